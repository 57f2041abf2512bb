// Controller: the version check and the notice worker, and the notice state they fill.

#include "shell/maker_notices.h"

#include <QThread>

namespace vantuo {

namespace {
// Runs the version check and the notice fetch on worker threads and applies their results on the
// window's thread. Workers get copies of what they need and reach this object's state only through
// tasks given to HandOver, so shown_, the pass counters and workers_ need no lock.
constexpr LogColor kGreen = 0x00FF00;
}  // namespace

MakerNotices::MakerNotices(const Settings& settings, std::function<ProxySettings()> proxy, MakerNoticeView view,
                           QObject* parent)
    : QObject(parent), settings_(settings), proxy_(std::move(proxy)), view_(std::move(view)) {}

MakerNotices::~MakerNotices() {
  for (QThread* worker : std::as_const(workers_)) {
    // Worker code holds this, so it must end before the members go. Threads still listed are
    // deleted here, as their finished handler can no longer run.
    worker->wait();
    delete worker;
  }
}

MakerSite MakerNotices::Site() const { return MakerSite::FromSettings(settings_, proxy_ ? proxy_() : ProxySettings{}); }

void MakerNotices::ShowBuiltIn(const QString& text) {
  shown_ = {text, settings_.Text(keys::kMakerHome).trimmed(), kGreen, kBlack};
  view_.showNotice(shown_);
}

void MakerNotices::CheckVersionAtStart() {
  // Read before the launch because Site() calls proxy_, which belongs to the window's thread.
  const MakerSite site = Site();
  if (site.base.isEmpty()) return;
  Launch([this, site] {
    if (CheckVersion(site) != VersionCheck::Other) return;
    HandOver([this, home = site.home] {
      view_.showMessage(kUpdateMessage);
      if (!home.isEmpty()) view_.openAddress(home);
    });
  });
}

void MakerNotices::StartPass() {
  const MakerSite site = Site();
  if (site.base.isEmpty()) return;
  const quint64 pass = ++passesStarted_;
  // The text is copied since shown_ may change while the worker runs; TakeOver compares again on
  // arrival.
  Launch([this, site, pass, shownText = shown_.text] {
    if (CheckVersion(site) == VersionCheck::Other) {
      HandOver([this] { view_.log(kUpdateMessage, kParkingPane, kRed); });
    }
    const NoticeRead read = FetchNotice(site, shownText);
    if (read.status == NoticeFetch::New) HandOver([this, pass, notice = read.notice] { TakeOver(pass, notice); });
  });
}

void MakerNotices::TakeOver(quint64 pass, const MakerNotice& notice) {
  // If pass 2 was shown first, a late notice from pass 1 is dropped, as 1 < 2.
  if (pass < lastShownPass_ || notice.text == shown_.text) return;
  lastShownPass_ = pass;
  shown_ = notice;
  view_.showNotice(shown_);
}

void MakerNotices::Launch(std::function<void()> work) {
  QThread* worker = QThread::create(std::move(work));
  workers_.append(worker);
  // Connected before start, so even a very short run is noticed; this as context runs the handler
  // on the object's own thread.
  connect(worker, &QThread::finished, this, [this, worker] {
    workers_.removeOne(worker);
    worker->deleteLater();
  });
  worker->start();
}

// The workers never outlive this object (the destructor waits for them), so
// the queued task always finds it; a task still queued when it goes is dropped.
void MakerNotices::HandOver(std::function<void()> task) {
  QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

}  // namespace vantuo

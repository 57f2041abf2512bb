#include "cli/console_notices.h"

#include "cli/console_host.h"
#include "notify/notices.h"

#include <QMutexLocker>

namespace vantuo::cli {

void ErrNoticeSink::Deliver(const Notice& notice) {
  const QMutexLocker lock(&lock_);
  err_ << "vantuo-cli: notice " << NoticeEventName(notice.event) << ": " << NoticeText(notice) << '\n';
  err_.flush();
}

ConsoleNotices::ConsoleNotices(EngineServices& engine, QTextStream& err) : engine_(engine), errSink_(err) {
  engine_.history().AddNoticeSink(&errSink_);
  for (const QString& problem : engine_.channelProblems()) err << "vantuo-cli: " << problem << '\n';
  if (engine_.digestTimeInvalid()) {
    err << "vantuo-cli: notify/digest_time is no time of day (HH:mm); no daily digest is sent\n";
  }
  err.flush();
}

ConsoleNotices::~ConsoleNotices() { engine_.history().RemoveNoticeSink(&errSink_); }

void ConsoleNotices::Attach(ConsoleHost& host) {
  host.SetRecorder(&engine_.history());
  if (auto listener = engine_.SummaryListener()) host.SetSummaryListener(std::move(listener));
}

}  // namespace vantuo::cli

#include "logs/log_file.h"

#include "logs/qt_messages.h"
#include "platform/data_file.h"
#include "run/log_colors.h"

#include <QDir>
#include <QMutexLocker>
#include <QObject>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>

namespace vantuo {
namespace {

constexpr int kRecentLines = 5;  // RemoveRecentLogLines looks this far up
constexpr int kRotationCheckMs = 60 * 1000;

QString PaneName(int channel) {
  switch (channel) {
    case kParkingPane: return QStringLiteral("停车");
    case kHousePane: return QStringLiteral("住房");
    default: return QStringLiteral("收获");
  }
}

QString OutcomeWord(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::Finished: return QStringLiteral("finished");
    case RunOutcome::Stopped: return QStringLiteral("stopped");
    case RunOutcome::Failed: return QStringLiteral("failed");
  }
  return {};
}

// One line in the file, whatever the text holds.
QString OneLine(QString text) {
  return text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

}  // namespace

LogFile::LogFile(const QString& dataFolder, const Settings& settings, const Clock& clock, NoticeSink* trouble)
    : folder_(QDir(dataFolder).filePath(QStringLiteral("logs"))),
      keepDays_(settings.Number(keys::kLogKeepDays)),
      clock_(clock),
      trouble_(trouble) {
  const QMutexLocker guard(&lock_);
  Prune(clock_.LocalTime().date());
}

LogFile::~LogFile() {
  StopRoutingQtMessagesTo(this);
  Flush();
}

QString LogFile::FileName(const QDate& date) {
  return QStringLiteral("vantuo-") + date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log");
}

QString LogFile::SummaryText(const RunSummary& summary) {
  QString text = RunKindName(summary.kind) + QStringLiteral(" run ") + OutcomeWord(summary.outcome) +
                 QStringLiteral(": %1 accounts served, %2 log-ins failed, %3 requests sent")
                     .arg(summary.accountsServed)
                     .arg(summary.loginsFailed)
                     .arg(summary.requestsSent);
  if (summary.moneyGained) text += QStringLiteral(", money gained %1").arg(*summary.moneyGained);
  // The duration is given in seconds with one decimal: 12345 ms reads "12.3 s".
  return text + QStringLiteral(", %1 s").arg(static_cast<double>(summary.durationMs) / 1000.0, 0, 'f', 1);
}

std::optional<LogFile::Line> LogFile::ParseLine(const QString& line) {
  // The tag ends at the first bar and the text may hold more of them: "run| a|b" after the time
  // gives the tag "run" and the text "a|b".
  static const QRegularExpression pattern(
      QStringLiteral("^(\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}) ([^|]+)\\| (.*)$"));
  const QRegularExpressionMatch match = pattern.match(line);
  if (!match.hasMatch()) return std::nullopt;
  const QDateTime at = QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  // The pattern checks digits only, so a month of 13 gets this far and is rejected here.
  if (!at.isValid()) return std::nullopt;
  return Line{at, match.captured(2), match.captured(3)};
}

void LogFile::Append(const QString& text, int channel) { Add(channel, PaneName(channel), text); }

void LogFile::Summary(const RunSummary& summary) { Add(-1, QStringLiteral("run"), SummaryText(summary)); }

void LogFile::Note(const QString& text) { Add(-1, QStringLiteral("service"), text); }

void LogFile::AddNotice(const Notice& notice) {
  Add(-1, QStringLiteral("notice"), NoticeEventName(notice.event) + QStringLiteral(": ") + NoticeText(notice));
}

void LogFile::NoticeNote(const QString& text) { Add(-1, QStringLiteral("notice"), text); }

void LogFile::Add(int channel, const QString& tag, const QString& text) {
  {
    const QMutexLocker guard(&lock_);
    pending_.push_back({clock_.LocalTime(), channel, tag, text});
    WriteFinished(false);
  }
  TellRefusal();
}

void LogFile::QtMessage(const QString& text) {
  constexpr int kLongestWaitMs = 100;
  if (!lock_.tryLock(kLongestWaitMs)) return;
  pending_.push_back({clock_.LocalTime(), -1, QStringLiteral("qt"), text});
  WriteFinished(false);
  lock_.unlock();
}

void LogFile::TellRefusal() {
  std::optional<Notice> notice;
  {
    const QMutexLocker guard(&lock_);
    notice.swap(refusal_);
  }
  if (notice && trouble_) trouble_->Deliver(*notice);
}

void LogFile::Refuse(const QString& path, const QDate& date) {
  if (date == refusedOn_) return;
  refusedOn_ = date;
  refusal_ = Notice{NoticeEvent::FileRefused, QString(), std::nullopt, clock_.LocalTime().toSecsSinceEpoch(),
                    NotRegularFileText(path) + QStringLiteral("; its lines are not kept")};
}

void LogFile::RemoveLast() {
  const QMutexLocker guard(&lock_);
  // Searching from the back finds the newest parking line and passes over lines of other channels.
  // A line already written is no longer in the queue and stays in the file.
  const auto last = std::find_if(pending_.rbegin(), pending_.rend(),
                                 [](const Entry& entry) { return entry.channel == kParkingPane; });
  // A reverse iterator's base() points one element further on, so stepping once first yields the
  // forward iterator to the found line itself.
  if (last != pending_.rend()) pending_.erase(std::next(last).base());
}

// As the pane does it: of its last five lines, from the last one upwards,
// every line that holds fragment.
void LogFile::RemoveRecent(const QString& fragment) {
  const QMutexLocker guard(&lock_);
  int looked = 0;
  for (auto it = pending_.end(); it != pending_.begin() && looked < kRecentLines;) {
    --it;
    if (it->channel != kParkingPane) continue;
    ++looked;
    // The count above includes lines that do not match. erase() returns the element after the
    // removed one, and the next step back from there reaches the line before it, so none is
    // skipped.
    if (it->text.contains(fragment)) it = pending_.erase(it);
  }
}

void LogFile::RunBegan(RunKind kind) {
  const QMutexLocker guard(&lock_);
  if (kind == RunKind::Parking) ++parkingRuns_;
}

void LogFile::RunEnded(RunKind kind) {
  {
    const QMutexLocker guard(&lock_);
    if (kind == RunKind::Parking) parkingRuns_ = std::max(0, parkingRuns_ - 1);
    WriteFinished(false);
  }
  TellRefusal();
}

void LogFile::Flush() {
  {
    const QMutexLocker guard(&lock_);
    WriteFinished(true);
  }
  TellRefusal();
}

void LogFile::AddSecrets(const QStringList& secrets) {
  const QMutexLocker guard(&lock_);
  secrets_.Add(secrets);
}

// Lets old files go even on a day when nothing is logged. After the close, the next written line
// reopens a file through OpenFileOf().
void LogFile::RotateIfNewDay() {
  const QMutexLocker guard(&lock_);
  const QDate today = clock_.LocalTime().date();
  if (today == prunedOn_) return;
  file_.close();
  Prune(today);
}

// The lines no pane edit can reach any more go to the file: while a parking
// run is active, the last kHeldParkingLines lines of the parking pane and
// everything after the first of them wait.
void LogFile::WriteFinished(bool everything) {
  // Starting at the end means that nothing is held. If two parking lines were to be held in the
  // queue P1 H1 P2 H2 P3, firstHeld would stop at P2: P1 and H1 are written, and H2 waits although
  // it is no parking line, which keeps the file in order.
  auto firstHeld = pending_.end();
  if (!everything && parkingRuns_ > 0) {
    int seen = 0;
    for (auto it = pending_.end(); it != pending_.begin() && seen < kHeldParkingLines;) {
      --it;
      if (it->channel != kParkingPane) continue;
      firstHeld = it;
      ++seen;
    }
  }
  // Covers an empty queue as well as one that is held from its first line.
  if (firstHeld == pending_.begin()) return;
  for (auto it = pending_.begin(); it != firstHeld; ++it) Write(*it);
  pending_.erase(pending_.begin(), firstHeld);
  file_.flush();
}

// A line that cannot be written is lost, as a pane line that cannot be shown.
void LogFile::Write(const Entry& entry) {
  if (!OpenFileOf(entry.at.date())) return;
  const QString line = entry.at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char(' ') + entry.tag +
                       QStringLiteral("| ") + secrets_.Masked(OneLine(entry.text)) + QLatin1Char('\n');
  file_.write(line.toUtf8());
}

bool LogFile::OpenFileOf(const QDate& date) {
  if (file_.isOpen() && date == fileDate_) return true;
  file_.close();
  if (date != prunedOn_) Prune(date);
  if (!EnsureOwnerOnlyFolder(folder_)) return false;
  if (!IsRealFolder(folder_)) {
    Refuse(folder_, date);
    return false;
  }
  const QString path = QDir(folder_).filePath(FileName(date));
  DataFileOpening opening = OpenDataFile(path, DataFileAccess::AppendOrCreate);
  if (opening.result == DataFileOpen::NotRegular) Refuse(path, date);
  // Also a file that was wider before is made owner-only.
  if (opening.result != DataFileOpen::Opened || !MakeOwnerOnly(opening.handle)) return false;
  if (!file_.open(opening.handle.Release(), QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
    return false;
  }
  fileDate_ = date;
  return true;
}

// Deletes the files of the days before the keepDays days that end today;
// other files in the folder are left alone.
void LogFile::Prune(const QDate& today) {
  prunedOn_ = today;
  const QDir folder(folder_);
  if (!folder.exists()) return;
  static const QRegularExpression pattern(QStringLiteral("^vantuo-(\\d{4}-\\d{2}-\\d{2})\\.log$"));
  // With 7 days kept and today the 10th, the oldest day kept is the 4th, so today counts as one of
  // the seven.
  const QDate oldestKept = today.addDays(1 - keepDays_);
  for (const QString& name : folder.entryList({QStringLiteral("vantuo-*.log")}, QDir::Files)) {
    const QRegularExpressionMatch match = pattern.match(name);
    // The wildcard above also lets through names with other text in the date's place; those are
    // skipped here.
    if (!match.hasMatch()) continue;
    const QDate date = QDate::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd"));
    if (date.isValid() && date < oldestKept) QFile::remove(folder.filePath(name));
  }
}

// The timer belongs to owner and stops with it. The file is captured by reference, so it must
// outlive the timer.
void RotateDaily(LogFile& file, QObject* owner) {
  auto* timer = new QTimer(owner);
  QObject::connect(timer, &QTimer::timeout, owner, [&file] { file.RotateIfNewDay(); });
  timer->start(kRotationCheckMs);
}

}  // namespace vantuo

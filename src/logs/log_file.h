#pragma once

// The log files of both front ends: every pane line as the pane keeps it, in
// "logs/vantuo-YYYY-MM-DD.log" of the data folder, one line each: the date and
// time it was shown, the pane's name and the line. The run summaries and the
// service's own lines and the notices go there too, never into a pane.
//
// The parking run takes back lines it has just shown (RemoveLastLogLine,
// RemoveRecentLogLines), so while a parking run is active the newest lines of
// the parking pane are held back and the edits are applied to them; a line
// is written once it is too far back for an edit to reach, or when the
// parking run ends. Lines are written in the order the panes showed them, so
// lines of the other panes wait behind held ones.
//
// Files are owner-only (also one found wider); a file that is no regular file
// (a link, a FIFO, a directory) is never written, nor a logs folder that is a
// link, and trouble, when given, is told once a day with a FileRefused
// notice: the lines of that day are then lost, the run goes on. The files of days more than log/keep_days back are
// deleted when the log is made and at each new day. Known passwords are
// masked before a line reaches the file. Thread-safe.

#include "logs/secret_mask.h"
#include "platform/settings.h"
#include "run/clock.h"
#include "run/notice.h"
#include "run/run_summary.h"

#include <QDate>
#include <QFile>
#include <QMutex>
#include <QStringList>

#include <deque>
#include <optional>

class QObject;

namespace vantuo {

class LogFile {
 public:
  // Deep enough for every edit the parking run makes: a move takes back the
  // car's last line and looks five lines up for its older ones.
  static constexpr int kHeldParkingLines = 8;
  static constexpr qsizetype kShortestMaskedSecret = SecretMask::kShortestMaskedSecret;

  // The files go to dataFolder/logs, which is made (owner-only) with the first
  // line. keepDays: log/keep_days of settings. trouble, when given, outlives
  // the log and is never a sink that writes to this log.
  LogFile(const QString& dataFolder, const Settings& settings, const Clock& clock, NoticeSink* trouble = nullptr);
  ~LogFile();  // writes what is held
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // The pane events, in the order the panes carry them out. Lines the panes
  // drop never come here (see RunHost::AppendLog).
  void Append(const QString& text, int channel);
  void RemoveLast();                            // of the parking pane
  void RemoveRecent(const QString& fragment);  // of the parking pane
  void RunBegan(RunKind kind);
  void RunEnded(RunKind kind);

  // Lines of no pane: "run| " and the summary, "service| " and the text,
  // "notice| " and the notice's event and text.
  void Summary(const RunSummary& summary);
  void Note(const QString& text);
  void AddNotice(const Notice& notice);
  // "notice| " and the text: the delivery of the notices ("delivery failed: ...").
  void NoticeNote(const QString& text);
  // A message of Qt's own (see qt_messages.h), as a "qt| " line. Dropped
  // when the log is busy for long or the message arose inside it.
  void QtMessage(const QString& text);

  // Passwords that must never stand in a file; masked as "***".
  void AddSecrets(const QStringList& secrets);

  // At a new day: the next line starts the new file and old files go.
  void RotateIfNewDay();
  // Writes every held line (the program ends).
  void Flush();

  QString Folder() const { return folder_; }
  int KeepDays() const { return keepDays_; }
  static QString FileName(const QDate& date);  // "vantuo-2024-05-01.log"
  static QString SummaryText(const RunSummary& summary);

  // A line of a log file taken apart; nothing when it is no such line.
  struct Line {
    QDateTime at;
    QString tag;  // a pane's name, "run", "service" or "notice"
    QString text;
  };
  static std::optional<Line> ParseLine(const QString& line);

 private:
  struct Entry {
    QDateTime at;
    int channel;  // -1: no pane's
    QString tag;
    QString text;
  };

  void Add(int channel, const QString& tag, const QString& text);
  void TellRefusal();  // without lock_ held
  void Refuse(const QString& path, const QDate& date);
  void WriteFinished(bool everything);  // with lock_ held
  void Write(const Entry& entry);
  bool OpenFileOf(const QDate& date);
  void Prune(const QDate& today);

  const QString folder_;
  const int keepDays_;
  const Clock& clock_;
  NoticeSink* const trouble_;

  mutable QMutex lock_;
  std::deque<Entry> pending_;
  int parkingRuns_ = 0;
  SecretMask secrets_;
  QFile file_;
  QDate fileDate_;
  QDate prunedOn_;
  QDate refusedOn_;
  std::optional<Notice> refusal_;  // to be told once lock_ is released
};

// The notices of the run history as lines of the log file.
class LogFileNotices final : public NoticeSink {
 public:
  explicit LogFileNotices(LogFile& file) : file_(file) {}
  void Deliver(const Notice& notice) override { file_.AddNotice(notice); }

 private:
  LogFile& file_;
};

// Calls RotateIfNewDay every minute on the thread of owner (its event loop),
// so old files go soon after midnight even when no line is shown.
void RotateDaily(LogFile& file, QObject* owner);

}  // namespace vantuo

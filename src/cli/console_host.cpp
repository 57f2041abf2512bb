#include "cli/console_host.h"

#include "logs/log_file.h"

#include <QMutexLocker>

namespace vantuo::cli {
namespace {

QString PanePrefix(int channel) {
  switch (channel) {
    case kParkingPane: return QStringLiteral("停车| ");
    case kHousePane: return QStringLiteral("住房| ");
    default: return QStringLiteral("收获| ");
  }
}

// A tsv field cannot hold the separators themselves.
QString TsvField(QString text) {
  return text.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

}  // namespace

void ConsoleHost::DeliverLog(const QString& text, int channel, LogColor color) {
  const QMutexLocker lock(&lock_);
  const QString shown = secrets_.Masked(text);
  if (format_ == LogFormat::Text) {
    WriteLine(PanePrefix(channel) + shown);
  } else {
    WriteLine(QStringLiteral("append\t%1\t%2\t%3").arg(channel).arg(color).arg(TsvField(shown)));
  }
  if (logFile_) logFile_->Append(text, channel);
}

void ConsoleHost::RemoveLastLogLine() {
  const QMutexLocker lock(&lock_);
  if (format_ == LogFormat::Tsv) WriteLine(QStringLiteral("remove-last\t0"));
  if (logFile_) logFile_->RemoveLast();
}

void ConsoleHost::RemoveRecentLogLines(const QString& fragment) {
  const QMutexLocker lock(&lock_);
  if (format_ == LogFormat::Tsv) {
    WriteLine(QStringLiteral("remove-recent\t0\t") + TsvField(secrets_.Masked(fragment)));
  }
  if (logFile_) logFile_->RemoveRecent(fragment);
}

void ConsoleHost::NoteSecrets(const QStringList& secrets) {
  const QMutexLocker lock(&lock_);
  secrets_.Add(secrets);
  if (logFile_) logFile_->AddSecrets(secrets);
}

// The password of a manual run is known once its options are set.
void ConsoleHost::RunBegan(RunKind kind) {
  NoteSecrets({Options().manual.password});
  if (logFile_) logFile_->RunBegan(kind);
  if (hooks_.began) hooks_.began(kind);
}

void ConsoleHost::ArmCycle(RunKind kind) {
  if (hooks_.arm) hooks_.arm(kind);
}

void ConsoleHost::RunEnded(RunKind kind) {
  if (logFile_) logFile_->RunEnded(kind);
  if (hooks_.ended) hooks_.ended(kind);
}

void ConsoleHost::RunSummarised(const RunSummary& summary) {
  if (logFile_) logFile_->Summary(summary);
  if (hooks_.summarised) hooks_.summarised(summary);
}

// With lock_ held.
void ConsoleHost::WriteLine(const QString& line) {
  // Flushed line by line, so a reader on a pipe sees each event at once.
  out_ << line << '\n';
  out_.flush();
}

}  // namespace vantuo::cli

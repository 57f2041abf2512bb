/*
 * Keeps log lines, hook names and run summaries in memory for the tests to check. The data is
 * touched only under lock_, and the reading methods return copies, so a test can look at them
 * while another thread still reports.
 */
#include "support/recording_host.h"

#include <QMutexLocker>
#include <QRegularExpression>

namespace vantuo::testing {

namespace {
constexpr qsizetype kRecentLines = 5;
}

void RecordingHost::DeliverLog(const QString& text, int channel, LogColor color) {
  const QMutexLocker lock(&lock_);
  // The harvest pane is plain text: it keeps no colour.
  panes_[static_cast<size_t>(channel)].append({text, channel == kHarvestPane ? kBlack : color});
}

void RecordingHost::RemoveLastLogLine() {
  const QMutexLocker lock(&lock_);
  auto& pane = panes_[kParkingPane];
  if (!pane.isEmpty()) pane.removeLast();
}

void RecordingHost::RemoveRecentLogLines(const QString& fragment) {
  const QMutexLocker lock(&lock_);
  auto& pane = panes_[kParkingPane];
  const qsizetype first = std::max<qsizetype>(0, pane.size() - kRecentLines);
  // Goes backwards, so removing a line does not shift those still to be checked. With 8 lines, i
  // runs from 7 down to 3.
  for (qsizetype i = pane.size() - 1; i >= first; --i) {
    if (pane.at(i).text.contains(fragment)) pane.removeAt(i);
  }
}

void RecordingHost::Hook(const QString& name) {
  const QMutexLocker lock(&lock_);
  hooks_.append(name);
}

void RecordingHost::RunSummarised(const RunSummary& summary) {
  const QMutexLocker lock(&lock_);
  // The number of hooks so far is kept with the summary, which shows where it came among them.
  summaries_.append({summary, hooks_.size()});
}

QVector<QPair<RunSummary, qsizetype>> RecordingHost::Summaries() const {
  const QMutexLocker lock(&lock_);
  return summaries_;
}

QVector<PaneLine> RecordingHost::Pane(int channel) const {
  const QMutexLocker lock(&lock_);
  return panes_.at(static_cast<size_t>(channel));
}

QStringList RecordingHost::Texts(int channel) const {
  QStringList texts;
  for (const PaneLine& line : Pane(channel)) texts.append(WithoutStamp(line.text));
  return texts;
}

QStringList RecordingHost::Hooks() const {
  const QMutexLocker lock(&lock_);
  return hooks_;
}

QString WithoutStamp(const QString& line) {
  // Matches only at the start of the line: "[12:34:56]text" becomes "text".
  static const QRegularExpression stamp(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\]"));
  return QString(line).remove(stamp);
}

}  // namespace vantuo::testing

/*
 * Filters log lines before a host shows them, copies the options in and out under one lock, and
 * formats the time stamp.
 */
#include "run/run_host.h"

#include <QDateTime>
#include <QMutexLocker>

namespace vantuo {

namespace {
// RunContext::Log spends 10 characters of this on its stamp, which leaves 89 for the text.
constexpr qsizetype kLongestShownLine = 99;
}

bool RunHost::IsShownLine(const QString& text, int channel) {
  const bool knownPane = channel == kParkingPane || channel == kHousePane || channel == kHarvestPane;
  return knownPane && !text.isEmpty() && text.size() <= kLongestShownLine;
}

void RunHost::AppendLog(const QString& text, int channel, LogColor color) {
  if (IsShownLine(text, channel)) DeliverLog(text, channel, color);
}

RunOptions RunHost::Options() const {
  const QMutexLocker lock(&optionsLock_);
  return options_;
}

void RunHost::SetOptions(const RunOptions& options) {
  const QMutexLocker lock(&optionsLock_);
  options_ = options;
}

QString LogStamp(const QDateTime& localTime) {
  return localTime.toString(QStringLiteral("[HH:mm:ss]"));
}

}  // namespace vantuo

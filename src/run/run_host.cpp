#include "run/run_host.h"

#include <QDateTime>
#include <QMutexLocker>

namespace vantuo {

namespace {
constexpr qsizetype kLongestShownLine = 99;
const QChar kEllipsis(0x2026);
}  // namespace

bool RunHost::IsShownLine(const QString& text, int channel) {
  const bool knownPane = channel == kParkingPane || channel == kHousePane || channel == kHarvestPane;
  return knownPane && !text.isEmpty();
}

// A character outside the BMP is two UTF-16 units; the cut never splits one.
QString RunHost::ShownText(const QString& text) {
  if (text.size() <= kLongestShownLine) return text;
  qsizetype kept = kLongestShownLine - 1;
  if (text.at(kept - 1).isHighSurrogate()) --kept;
  return text.left(kept) + kEllipsis;
}

void RunHost::AppendLog(const QString& text, int channel, LogColor color) {
  if (IsShownLine(text, channel)) DeliverLog(ShownText(text), channel, color);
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

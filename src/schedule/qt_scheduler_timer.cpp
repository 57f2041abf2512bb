/*
 * Wraps a repeating QTimer: the handler is looked up at each timeout, so it may be set after
 * construction, and intervals are clamped to what QTimer's int can hold.
 */
#include "schedule/qt_scheduler_timer.h"

#include <algorithm>
#include <limits>

namespace vantuo {

QtSchedulerTimer::QtSchedulerTimer() {
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    if (handler_) handler_();
  });
}

void QtSchedulerTimer::OnTimeout(std::function<void()> handler) { handler_ = std::move(handler); }

void QtSchedulerTimer::Start(qint64 intervalMs) {
  const qint64 longest = std::numeric_limits<int>::max();
  timer_.start(static_cast<int>(std::clamp<qint64>(intervalMs, 0, longest)));
}

}  // namespace vantuo

/*
 * Fires scaled periods measured from one start time, so late wake-ups do not add up to drift.
 */
#include "schedule/scaled_scheduler_timer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantuo {
namespace {
constexpr qint64 kNsPerMs = 1'000'000;
}

ScaledSchedulerTimer::ScaledSchedulerTimer(double scale) : scale_(scale) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, [this] { FireDuePeriods(); });
}

void ScaledSchedulerTimer::Start(qint64 intervalMs) {
  const double scaledNs = std::max(0.0, static_cast<double>(intervalMs) * static_cast<double>(kNsPerMs) * scale_);
  // At least 1 ns, since FireDuePeriods divides by it; the upper bound leaves room for multiplying
  // by the period count.
  periodNs_ = std::clamp<qint64>(std::llround(std::min(scaledNs, 9e18)), 1, std::numeric_limits<qint64>::max() / 4);
  periodsFired_ = 0;
  active_ = true;
  ++generation_;
  sinceStart_.start();
  WaitForNextPeriod();
}

void ScaledSchedulerTimer::Stop() {
  active_ = false;
  ++generation_;
  timer_.stop();
}

void ScaledSchedulerTimer::FireDuePeriods() {
  const quint64 generation = generation_;
  // Fixed before the loop; periods that pass while handlers run wait for the next wake-up. With a
  // period of 100,000 ns, waking after 1 ms makes ten calls.
  const qint64 due = sinceStart_.nsecsElapsed() / periodNs_;
  while (active_ && generation == generation_ && periodsFired_ < due) {
    ++periodsFired_;
    if (handler_) handler_();
  }
  if (active_ && generation == generation_) WaitForNextPeriod();
}

// The wait is rounded up to whole milliseconds, so a wake-up never comes
// before the period's end.
void ScaledSchedulerTimer::WaitForNextPeriod() {
  const qint64 nextNs = (periodsFired_ + 1) * periodNs_;
  const qint64 waitNs = std::max<qint64>(0, nextNs - sinceStart_.nsecsElapsed());
  // A wait cut to the int limit wakes early, finds nothing due and waits again.
  const qint64 waitMs = std::min<qint64>((waitNs + kNsPerMs - 1) / kNsPerMs, std::numeric_limits<int>::max());
  timer_.start(static_cast<int>(waitMs));
}

}  // namespace vantuo

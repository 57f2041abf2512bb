#include "support/test_clock.h"

#include <algorithm>

namespace vantuo::testing {

void TestClock::Advance(qint64 ms) {
  const qint64 target = nowMs_ + ms;
  for (;;) {
    TestTimer* next = nullptr;
    for (TestTimer* timer : timers_) {
      if (timer->active_ && timer->deadlineMs_ <= target && (!next || timer->deadlineMs_ < next->deadlineMs_)) {
        next = timer;
      }
    }
    if (!next) break;
    nowMs_ = next->deadlineMs_;
    next->deadlineMs_ += next->intervalMs_;  // before the handler, which may restart it
    if (next->handler_) next->handler_();
  }
  nowMs_ = target;
}

TestTimer::~TestTimer() { std::erase(clock_.timers_, this); }

void TestTimer::Start(qint64 intervalMs) {
  active_ = true;
  intervalMs_ = std::max<qint64>(intervalMs, 1);
  deadlineMs_ = clock_.nowMs_ + intervalMs_;
}

}  // namespace vantuo::testing

#pragma once

#include "run/clock.h"
#include "schedule/scheduler.h"

#include <QDateTime>

#include <vector>

namespace vantuo::testing {

class TestTimer;

// A clock that moves only when the test says so, and fires the timers made on
// it in the order their deadlines fall (timers made earlier first on a tie).
class TestClock final : public Clock {
 public:
  explicit TestClock(QDateTime start) : start_(std::move(start)) {}

  qint64 UnixSeconds() const override { return LocalTime().toSecsSinceEpoch(); }
  QDateTime LocalTime() const override { return start_.addMSecs(nowMs_); }
  void Sleep(int ms) override { Advance(ms); }

  void Advance(qint64 ms);
  // The wall clock alone moves (set by hand, or a sleep of the machine that
  // the monotonic clock of the timers did not see): no timer fires.
  void Jump(qint64 ms) { start_ = start_.addMSecs(ms); }
  qint64 NowMs() const { return nowMs_; }

 private:
  friend class TestTimer;
  QDateTime start_;
  qint64 nowMs_ = 0;
  std::vector<TestTimer*> timers_;
};

class TestTimer final : public SchedulerTimer {
 public:
  explicit TestTimer(TestClock& clock) : clock_(clock) { clock_.timers_.push_back(this); }
  ~TestTimer() override;

  void OnTimeout(std::function<void()> handler) override { handler_ = std::move(handler); }
  void Start(qint64 intervalMs) override;
  void Stop() override { active_ = false; }
  bool IsActive() const override { return active_; }

 private:
  friend class TestClock;
  TestClock& clock_;
  std::function<void()> handler_;
  bool active_ = false;
  qint64 intervalMs_ = 0;
  qint64 deadlineMs_ = 0;
};

// A clock of the test's and the three timers of a scheduler on it (the
// one-second tick, the parking cycle, the start-up check).
struct SchedulerTestTime {
  explicit SchedulerTestTime(QDateTime start = QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0))) : clock(std::move(start)) {}

  TestClock clock;
  TestTimer second{clock};
  TestTimer parking{clock};
  TestTimer startup{clock};
};

}  // namespace vantuo::testing

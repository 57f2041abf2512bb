#include "schedule/scaled_scheduler_timer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

namespace vantuo {
namespace {

TEST(ScaledSchedulerTimer, EveryIntervalIsScaled) {
  struct Case {
    qint64 intervalMs;
    double scale;
    qint64 periodNs;
  };
  const Case cases[] = {
      {3'600'000, 0.0001, 360'000'000}, {1000, 0.0001, 100'000}, {1000, 1.0, 1'000'000'000},
      {1000, 0.001, 1'000'000},         {1000, 1e-9, 1},          {12LL * 3'600'000, 1000, 43'200'000'000'000'000},
  };
  for (const Case& c : cases) {
    ScaledSchedulerTimer timer(c.scale);
    timer.Start(c.intervalMs);
    EXPECT_EQ(timer.PeriodNs(), c.periodNs) << c.intervalMs << " x " << c.scale;
    timer.Stop();
  }
}

// Periods shorter than the event loop's millisecond are caught up, none
// before its end: the 2401st tenth of a millisecond is never reached before
// 240.1 ms.
TEST(ScaledSchedulerTimer, ShortPeriodsAreCaughtUpAndNeverEarly) {
  ScaledSchedulerTimer timer(0.0001);
  QEventLoop loop;
  int fired = 0;
  QElapsedTimer elapsed;
  qint64 reachedNs = 0;
  timer.OnTimeout([&] {
    if (++fired < 2401) return;
    reachedNs = elapsed.nsecsElapsed();
    timer.Stop();
    loop.quit();
  });
  QTimer::singleShot(60'000, &loop, &QEventLoop::quit);  // a bound, never reached
  elapsed.start();
  timer.Start(1000);
  loop.exec();
  EXPECT_EQ(fired, 2401);
  EXPECT_GE(reachedNs, 240'100'000);
  EXPECT_FALSE(timer.IsActive());
}

// Stopped inside its handler (the one-shot use of the parking cycle), it
// fires no more, even with periods still due.
TEST(ScaledSchedulerTimer, StoppedInItsHandlerItFiresNoMore) {
  ScaledSchedulerTimer timer(0.00001);  // 10 µs periods: dozens due per wake-up
  int fired = 0;
  timer.OnTimeout([&] {
    ++fired;
    timer.Stop();
  });
  timer.Start(1000);
  QEventLoop loop;
  QTimer::singleShot(50, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_EQ(fired, 1);
}

}  // namespace
}  // namespace vantuo

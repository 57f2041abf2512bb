#include "schedule/scheduler.h"
#include "support/test_clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace vantuo {
namespace {

using testing::TestClock;
using testing::TestTimer;

constexpr qint64 kHourMs = 3600 * 1000;

// The defaulted comparison lets a test compare the whole log at once, with text, pane and colour
// all having to match.
struct LoggedLine {
  QString text;
  int channel;
  LogColor color;
  bool operator==(const LoggedLine&) const = default;
};

class FakeOwner final : public SchedulerOwner {
 public:
  bool StartParkingRun(RunMode mode) override {
    parkingStarts.push_back(mode);
    return runsCanStart;
  }
  bool StartHouseRun() override {
    ++houseStarts;
    return runsCanStart;
  }
  void CheckSite() override { ++siteChecks; }
  void QueryClock() override { ++clockQueries; }
  void StartNoticeWorker() override { ++noticeWorkers; }
  StartupOptions ReadStartupOptions() override { return startupOptions; }
  void SelectPage(int page) override { pages.push_back(page); }
  void HideToTray() override { hidden = true; }
  void Log(const QString& text, int channel, LogColor color) override { lines.push_back({text, channel, color}); }
  void SchedulerChanged() override { ++changes; }

  bool runsCanStart = true;
  StartupOptions startupOptions;
  std::vector<RunMode> parkingStarts;
  int houseStarts = 0;
  int siteChecks = 0;
  int clockQueries = 0;
  int noticeWorkers = 0;
  std::vector<int> pages;
  bool hidden = false;
  std::vector<LoggedLine> lines;
  int changes = 0;  // each a repaint of what the window shows
};

class SchedulerTest : public ::testing::Test {
 protected:
  // The half second matters for all the counting below. Ticks fall on whole seconds, so from here
  // advancing by n seconds crosses exactly n ticks, with no doubt about one that falls on the
  // edge.
  void SetUp() override {
    scheduler.StartClock();
    scheduler.StartTimers();
    clock.Advance(500);  // between ticks, so no hook falls on a tick
  }

  const SchedulerView& view() const { return scheduler.View(); }
  void Ticks(qint64 count) { clock.Advance(count * 1000); }
  // The target is an absolute time on the test clock, not a distance, and must not lie in the
  // past.
  void AdvanceTo(qint64 ms) { clock.Advance(ms - clock.NowMs()); }

  // Plays a whole run that finished: the cycle is armed while the run is still active, as a real
  // run does it just before its end.
  void FinishParkingRun(bool loop, int hours) {
    scheduler.BeginParkingRun();
    scheduler.ArmParkingCycle(loop, hours);
    scheduler.EndParkingRun();
  }
  void FinishHouseRun(bool loop, int hours, bool moveHouse) {
    scheduler.BeginHouseRun();
    scheduler.ArmHouseCycle(loop, hours, moveHouse);
    scheduler.EndHouseRun();
  }
  // Ticks until the next house run starts; 0 when none starts within limit ticks.
  int TicksUntilHouseRun(int limit) {
    // Goes forward one tick at a time, so the number returned is exact and the clock stops right
    // after the start.
    const int before = owner.houseStarts;
    for (int tick = 1; tick <= limit; ++tick) {
      Ticks(1);
      if (owner.houseStarts > before) return tick;
    }
    return 0;
  }

  // The order of these members matters. The timers are built on the clock, and the scheduler takes
  // references to all that stands before it, so it has to be created last and destroyed first.
  TestClock clock{QDateTime(QDate(2024, 5, 1), QTime(8, 0, 0))};
  TestTimer secondTimer{clock};
  TestTimer parkingTimer{clock};
  TestTimer startupTimer{clock};
  FakeOwner owner;
  Scheduler scheduler{owner, clock, secondTimer, parkingTimer, startupTimer};
};

TEST(CountdownText, TwoDigitsForEachPart) {
  EXPECT_EQ(Scheduler::CountdownText(6 * 3600), QStringLiteral("06:00:00"));
  EXPECT_EQ(Scheduler::CountdownText(3599), QStringLiteral("00:59:59"));
  // Hours do not wrap at a day: 24 hours and 61 seconds give 24:01:01, not 00:01:01.
  EXPECT_EQ(Scheduler::CountdownText(24 * 3600 + 61), QStringLiteral("24:01:01"));
}

TEST_F(SchedulerTest, ArmingTheParkingCycleSetsCaptionAndCountdown) {
  struct Case {
    bool loop;
    int hours;
    QString caption;
    QString panelAfterTick;
  };
  // The first tick after arming still shows the full time, because only half a second has gone by.
  // Without the loop the caption falls back and no countdown appears.
  const Case cases[] = {
      {true, 6, QStringLiteral("结束自动"), QStringLiteral("停车倒计时: 06:00:00")},
      {true, 12, QStringLiteral("结束自动"), QStringLiteral("停车倒计时: 12:00:00")},
      {false, 6, QStringLiteral("自动执行"), QString()},
  };
  for (const Case& c : cases) {
    FakeOwner freshOwner;
    TestClock freshClock{QDateTime(QDate(2024, 5, 1), QTime(8, 0, 0))};
    TestTimer second{freshClock}, parking{freshClock}, startup{freshClock};
    Scheduler s{freshOwner, freshClock, second, parking, startup};
    s.StartTimers();
    freshClock.Advance(500);
    s.ParkingAutoClicked();
    s.BeginParkingRun();
    s.ArmParkingCycle(c.loop, c.hours);
    s.EndParkingRun();
    freshClock.Advance(1000);
    EXPECT_EQ(s.View().parkingButtonCaption, c.caption) << c.loop << c.hours;
    EXPECT_EQ(s.View().parkingPanel, c.panelAfterTick) << c.loop << c.hours;
    freshClock.Advance(13 * kHourMs);
    // The click made the first start and the expiry makes the second. The 6-hour case has no third
    // start within 13 hours, because the second run is never played to its end and so arms
    // nothing.
    EXPECT_EQ(freshOwner.parkingStarts.size(), c.loop ? 2u : 1u) << c.loop << c.hours;
  }
}

TEST_F(SchedulerTest, ParkingRunStartsAtTheExpiryOfTheArmedCycle) {
  scheduler.ParkingAutoClicked();
  ASSERT_EQ(owner.parkingStarts, std::vector<RunMode>{RunMode::Automatic});
  FinishParkingRun(true, 6);
  const qint64 armedAt = clock.NowMs();

  Ticks(1);
  EXPECT_EQ(view().parkingPanel, QStringLiteral("停车倒计时: 06:00:00"));
  // Tick n shows 21600 - (n - 1) seconds. The last tick before the expiry is number 21600, half a
  // second earlier, so the panel shows one second left.
  AdvanceTo(armedAt + 6 * kHourMs - 1);
  EXPECT_EQ(view().parkingPanel, QStringLiteral("停车倒计时: 00:00:01"));
  EXPECT_EQ(owner.parkingStarts.size(), 1u);

  // The start comes from the parking timer, exactly six hours after arming, and not from a second
  // tick, which is half a second away.
  clock.Advance(1);
  EXPECT_EQ(owner.parkingStarts, (std::vector<RunMode>{RunMode::Automatic, RunMode::Automatic}));
  EXPECT_EQ(view().parkingPanel, QStringLiteral("开始执行"));
  // The timer fires once for each arming, so another expiry needs the new run to arm it again.
  EXPECT_FALSE(parkingTimer.IsActive());
  Ticks(1);
  EXPECT_EQ(view().parkingPanel, QString());
}

// The wall clock moved on seven hours while the timers' monotonic clock did
// not (a sleep of the machine, the clock set by hand): each cycle that fell
// due runs once at the next tick, never a burst, and its own timer adds no
// second run later; a smaller jump shows in the countdown at once.
TEST_F(SchedulerTest, ACycleThatFellDueAcrossAClockJumpRunsOnceAtTheNextTick) {
  scheduler.ParkingAutoClicked();
  FinishParkingRun(true, 1);
  FinishHouseRun(true, 2, false);
  Ticks(10);
  clock.Jump(7 * kHourMs);
  EXPECT_EQ(owner.parkingStarts.size(), 1u);
  EXPECT_EQ(owner.houseStarts, 0);
  Ticks(1);
  EXPECT_EQ(owner.parkingStarts.size(), 2u);
  EXPECT_EQ(owner.houseStarts, 1);
  EXPECT_EQ(view().parkingPanel, QStringLiteral("开始执行"));
  clock.Advance(3 * kHourMs);  // past the timers' own deadlines
  EXPECT_EQ(owner.parkingStarts.size(), 2u);
  EXPECT_EQ(owner.houseStarts, 1);
}

TEST_F(SchedulerTest, TheCountdownsShowTheWallClockAfterAJumpForward) {
  scheduler.ParkingAutoClicked();
  FinishParkingRun(true, 3);
  FinishHouseRun(true, 3, false);
  Ticks(1);
  EXPECT_EQ(view().parkingPanel, QStringLiteral("停车倒计时: 03:00:00"));
  clock.Jump(kHourMs);
  Ticks(1);
  EXPECT_EQ(view().parkingPanel, QStringLiteral("停车倒计时: 01:59:59"));
  EXPECT_EQ(view().housePanel, QStringLiteral("住房倒计时: 01:59:59"));
  EXPECT_EQ(owner.parkingStarts.size(), 1u);
  EXPECT_EQ(owner.houseStarts, 0);
}

TEST_F(SchedulerTest, StoppingTheParkingCycleClearsPanelAndTimer) {
  scheduler.ParkingAutoClicked();
  FinishParkingRun(true, 1);
  // Lets a countdown appear first, so that the empty panel after the click proves it was cleared.
  Ticks(10);
  scheduler.ParkingAutoClicked();
  EXPECT_EQ(view().parkingButtonCaption, QStringLiteral("自动执行"));
  EXPECT_EQ(view().parkingPanel, QString());
  // Twice the armed hour passes, so a timer left running would have started a second run.
  clock.Advance(2 * kHourMs);
  EXPECT_EQ(owner.parkingStarts.size(), 1u);
  EXPECT_EQ(view().parkingPanel, QString());
}

TEST_F(SchedulerTest, FirstHouseRunOfACycleChoosesTheWaitThenTheHoursFollow) {
  struct Case {
    const char* name;
    bool moveHouse;
    std::vector<int> minutesLived;  // accounts refused a move in the first run
    int hours;
    int ticksToSecondRun;
  };
  // The tick counts are the wait in seconds plus one. Held back at 25 minutes, the wait is the
  // rest of the hour: 35 x 60 + 1 = 2101. With nobody held back the next tick is due, and without
  // house moving the chosen hours apply at once: 2 x 3600 + 1 = 7201.
  const Case cases[] = {
      {"held back 25 minutes", true, {25, 50}, 1, 2101},
      {"nobody held back", true, {}, 1, 1},
      {"no house moving", false, {25}, 2, 7201},
  };
  for (const Case& c : cases) {
    FakeOwner freshOwner;
    TestClock freshClock{QDateTime(QDate(2024, 5, 1), QTime(8, 0, 0))};
    TestTimer second{freshClock}, parking{freshClock}, startup{freshClock};
    Scheduler s{freshOwner, freshClock, second, parking, startup};
    s.StartTimers();
    freshClock.Advance(500);
    // The same count as TicksUntilHouseRun, but on this case's own clock and owner and not on the
    // fixture's.
    const auto ticksUntilRun = [&](int limit) {
      const int before = freshOwner.houseStarts;
      for (int tick = 1; tick <= limit; ++tick) {
        freshClock.Advance(1000);
        if (freshOwner.houseStarts > before) return tick;
      }
      return 0;
    };
    const auto finishRun = [&] {
      s.BeginHouseRun();
      for (int minutes : c.minutesLived) {
        // Minutes are passed on only until the cycle reports that it is synced, so the first
        // account decides. If the 50 counted instead of the 25, the wait would be 601 ticks.
        if (!s.houseCycle().Synced()) s.houseCycle().NoteMinutesLived(minutes);
      }
      s.ArmHouseCycle(true, c.hours, c.moveHouse);
      s.EndHouseRun();
    };

    s.HouseAutoClicked();
    ASSERT_EQ(freshOwner.houseStarts, 1) << c.name;
    finishRun();
    EXPECT_EQ(ticksUntilRun(8000), c.ticksToSecondRun) << c.name;
    EXPECT_EQ(s.View().housePanel, QStringLiteral("开始执行")) << c.name;

    // From the second run on the chosen hours set the wait, also in the cases where the first wait
    // was shorter.
    finishRun();
    freshClock.Advance(1000);
    EXPECT_EQ(s.View().housePanel,
              QStringLiteral("住房倒计时: ") + Scheduler::CountdownText(c.hours * 3600))
        << c.name;
    EXPECT_EQ(ticksUntilRun(8000), c.hours * 3600) << c.name;  // one tick already gone
  }
}

TEST_F(SchedulerTest, HouseCycleWithoutTheLoopBoxRestsIdleAndKeepsTheCaption) {
  scheduler.HouseAutoClicked();
  // With the loop on, these same arguments would make a run due on the next tick. With it off, two
  // hours of ticks bring none.
  FinishHouseRun(false, 1, true);
  EXPECT_EQ(view().houseButtonCaption, QStringLiteral("自动执行"));
  EXPECT_EQ(TicksUntilHouseRun(7200), 0);
  // -2 is the resting value: later ticks leave it alone, start nothing and show nothing.
  EXPECT_EQ(scheduler.HouseCountdown(), -2);
  EXPECT_EQ(view().housePanel, QString());
}

TEST_F(SchedulerTest, StoppingTheHouseCycleRestsAtMinusTwo) {
  scheduler.HouseAutoClicked();
  FinishHouseRun(true, 1, false);
  Ticks(5);
  // The first tick shows 01:00:00, so the fifth shows four seconds less.
  EXPECT_EQ(view().housePanel, QStringLiteral("住房倒计时: 00:59:56"));
  scheduler.HouseAutoClicked();
  EXPECT_EQ(view().houseButtonCaption, QStringLiteral("自动执行"));
  // The stop leaves -1 as a step on the way. The next tick empties the panel and moves on to -2,
  // where the countdown stays.
  EXPECT_EQ(scheduler.HouseCountdown(), -1);
  Ticks(1);
  EXPECT_EQ(view().housePanel, QString());
  EXPECT_EQ(scheduler.HouseCountdown(), -2);
  EXPECT_EQ(TicksUntilHouseRun(2 * 3600), 0);
  EXPECT_EQ(scheduler.HouseCountdown(), -2);
  EXPECT_EQ(owner.houseStarts, 1);
}

TEST_F(SchedulerTest, ParkingCycleDueDuringAManualRunStartsWhenThatRunEnds) {
  scheduler.ParkingAutoClicked();
  FinishParkingRun(true, 1);
  clock.Advance(kHourMs / 2);
  // An armed cycle that is still waiting does not block a manual run, and the manual run does not
  // cancel the cycle.
  ASSERT_TRUE(scheduler.StartManualParkingRun());
  scheduler.BeginParkingRun();

  // This is an hour and a half after arming, so the expiry fell inside the manual run. The start
  // is held back, not dropped, since two parking runs must not overlap.
  clock.Advance(kHourMs);
  EXPECT_EQ(owner.parkingStarts, (std::vector<RunMode>{RunMode::Automatic, RunMode::Manual}));
  EXPECT_EQ(view().parkingPanel, QString());  // "开始执行" was shown at the expiry, then cleared

  scheduler.EndParkingRun();
  EXPECT_EQ(owner.parkingStarts,
            (std::vector<RunMode>{RunMode::Automatic, RunMode::Manual, RunMode::Automatic}));
  // Busy again although the begin hook of the new run has not been called: the start itself takes
  // the controls.
  EXPECT_TRUE(scheduler.ParkingBusy());
  EXPECT_FALSE(view().parkingControlsEnabled);
}

TEST_F(SchedulerTest, NoManualRunWhileAParkingRunIsStartingOrActive) {
  scheduler.ParkingAutoClicked();  // started, its start hook not yet called
  EXPECT_FALSE(scheduler.StartManualParkingRun());
  scheduler.BeginParkingRun();
  EXPECT_FALSE(scheduler.StartManualParkingRun());
  scheduler.ParkingAutoClicked();  // the button is disabled: nothing happens
  scheduler.EndParkingRun();
  // The refused manual runs never reached the owner, so only the first start is on record.
  EXPECT_EQ(owner.parkingStarts, std::vector<RunMode>{RunMode::Automatic});
  EXPECT_TRUE(scheduler.StartManualParkingRun());
  EXPECT_EQ(owner.parkingStarts, (std::vector<RunMode>{RunMode::Automatic, RunMode::Manual}));
}

TEST_F(SchedulerTest, HouseCountdownDueBeforeThePreviousRunEndedWaitsForIt) {
  scheduler.HouseAutoClicked();
  scheduler.BeginHouseRun();
  scheduler.ArmHouseCycle(true, 1, true);  // nobody held back: due on the next tick
  // The run arms the next cycle before it ends, so a wait this short is over while the run is
  // still active. The panel already announces the start, but the owner is not asked yet.
  Ticks(1);
  EXPECT_EQ(owner.houseStarts, 1);
  EXPECT_EQ(view().housePanel, QStringLiteral("开始执行"));
  // The end hook makes up for the start that was held back, without waiting for another tick.
  scheduler.EndHouseRun();
  EXPECT_EQ(owner.houseStarts, 2);
  EXPECT_TRUE(scheduler.HouseBusy());
}

TEST_F(SchedulerTest, ControlsFollowTheActiveRuns) {
  scheduler.ParkingAutoClicked();
  EXPECT_FALSE(view().parkingControlsEnabled);
  EXPECT_TRUE(view().houseButtonEnabled);
  // The settings menu needs both kinds of run to be idle, while the parking controls and the house
  // button each follow their own kind only.
  EXPECT_FALSE(view().settingsMenuEnabled);
  scheduler.HouseAutoClicked();
  EXPECT_FALSE(view().houseButtonEnabled);
  FinishParkingRun(false, 6);
  EXPECT_TRUE(view().parkingControlsEnabled);
  EXPECT_FALSE(view().settingsMenuEnabled);  // the house run is still active
  // This run ends without arming a cycle, as one does that was stopped or failed. The controls
  // must come back all the same.
  scheduler.BeginHouseRun();
  scheduler.EndHouseRun();
  EXPECT_TRUE(view().houseButtonEnabled);
  EXPECT_TRUE(view().settingsMenuEnabled);
}

TEST_F(SchedulerTest, ARunThatCannotStartGivesTheControlsBack) {
  owner.runsCanStart = false;
  scheduler.ParkingAutoClicked();
  scheduler.HouseAutoClicked();
  EXPECT_FALSE(scheduler.StartManualParkingRun());
  // Both the automatic and the manual attempt reached the owner, so the first refusal had already
  // cleared the busy state. Otherwise the second would have been turned away earlier.
  EXPECT_EQ(owner.parkingStarts.size(), 2u);
  EXPECT_EQ(owner.houseStarts, 1);
  EXPECT_TRUE(view().parkingControlsEnabled);
  EXPECT_TRUE(view().houseButtonEnabled);
  EXPECT_TRUE(view().settingsMenuEnabled);
}

TEST_F(SchedulerTest, StartupCheckRepeatsEveryTenSecondsUntilTheSiteAnswers) {
  // Set after SetUp has started the timers and still obeyed later, so the options are not read at
  // that point.
  owner.startupOptions = {true, true, false};
  AdvanceTo(10000);
  ASSERT_EQ(owner.siteChecks, 1);
  scheduler.SiteCheckAnswered(false);
  AdvanceTo(20000);
  ASSERT_EQ(owner.siteChecks, 2);
  scheduler.SiteCheckAnswered(false);
  // Each failed check leaves one red line with its own time stamp and starts nothing.
  EXPECT_EQ(owner.lines, (std::vector<LoggedLine>{{QStringLiteral("[08:00:10]网络链接不正常"), kParkingPane, kRed},
                                                  {QStringLiteral("[08:00:20]网络链接不正常"), kParkingPane, kRed}}));
  EXPECT_TRUE(owner.parkingStarts.empty());
  EXPECT_EQ(owner.houseStarts, 0);

  // Both the 30-second and the 40-second mark are crossed here, but only the first starts a check,
  // which makes three and not four.
  AdvanceTo(40000);  // a check still waiting for its answer is not started again
  EXPECT_EQ(owner.siteChecks, 3);
  scheduler.SiteCheckAnswered(true);
  EXPECT_EQ(owner.parkingStarts, std::vector<RunMode>{RunMode::Automatic});
  EXPECT_EQ(owner.houseStarts, 1);
  // One good answer ends the checks: six more would fit in this minute.
  clock.Advance(60000);
  EXPECT_EQ(owner.siteChecks, 3);
  EXPECT_EQ(owner.lines.size(), 2u);
}

TEST_F(SchedulerTest, StartupOptionsOnceTheSiteAnswers) {
  struct Case {
    StartupOptions options;
    bool manualRunActive;
    std::vector<int> pages;
    size_t parkingStarts;  // the manual run included
    int houseStarts;
    bool hidden;
  };
  // Parking selects page 1 and the house page 2, in that order, so with both on the house page is
  // the one left showing. In the last case the single parking start is the manual run, and no page
  // is selected for the automatic one.
  const Case cases[] = {
      {{false, false, false}, false, {}, 0, 0, false},
      {{true, false, false}, false, {1}, 1, 0, false},
      {{false, true, true}, false, {2}, 0, 1, true},
      {{true, true, true}, false, {1, 2}, 1, 1, true},
      {{true, false, false}, true, {}, 1, 0, false},  // btnAuto disabled by the manual run
  };
  for (const Case& c : cases) {
    FakeOwner freshOwner;
    freshOwner.startupOptions = c.options;
    TestClock freshClock{QDateTime(QDate(2024, 5, 1), QTime(8, 0, 0))};
    TestTimer second{freshClock}, parking{freshClock}, startup{freshClock};
    Scheduler s{freshOwner, freshClock, second, parking, startup};
    s.StartTimers();
    // Started before the site answers, so the automatic parking start finds its button disabled.
    if (c.manualRunActive) s.StartManualParkingRun();
    freshClock.Advance(10000);
    s.SiteCheckAnswered(true);
    const auto label = ::testing::Message() << c.options.autoCar << c.options.autoHouse << c.options.autoMin
                                            << c.manualRunActive;
    EXPECT_EQ(freshOwner.pages, c.pages) << label;
    EXPECT_EQ(freshOwner.parkingStarts.size(), c.parkingStarts) << label;
    EXPECT_EQ(freshOwner.houseStarts, c.houseStarts) << label;
    EXPECT_EQ(freshOwner.hidden, c.hidden) << label;
  }
}

TEST_F(SchedulerTest, ClockGoesOnEachTickAndIsAskedAgainEvery600Ticks) {
  EXPECT_EQ(owner.clockQueries, 1);  // at start
  EXPECT_EQ(view().clockPanel, QStringLiteral("时间: 08:00:00"));
  // Two seconds before midnight, so two ticks must carry over into the next date as well.
  scheduler.SetBeijingClock(QDateTime(QDate(2024, 5, 1), QTime(23, 59, 58)));
  Ticks(2);
  EXPECT_EQ(view().clockPanel, QStringLiteral("时间: 00:00:00"));
  EXPECT_EQ(view().clockHint, QStringLiteral("北京时间: 2024-05-02 00:00:00"));

  // With the two ticks before, this makes 599, one short of the next query.
  Ticks(597);
  EXPECT_EQ(owner.clockQueries, 1);
  EXPECT_EQ(owner.noticeWorkers, 0);
  Ticks(1);  // the 600th tick asks again and goes on meanwhile
  EXPECT_EQ(owner.clockQueries, 2);
  EXPECT_EQ(owner.noticeWorkers, 1);
  // 600 ticks after 23:59:58. The clock keeps counting from the old answer until a new one comes.
  EXPECT_EQ(view().clockPanel, QStringLiteral("时间: 00:09:58"));
  // The new answer is five seconds ahead and replaces the counted time, so the next tick shows
  // 00:10:04.
  scheduler.SetBeijingClock(QDateTime(QDate(2024, 5, 2), QTime(0, 10, 3)));
  Ticks(1);
  EXPECT_EQ(view().clockPanel, QStringLiteral("时间: 00:10:04"));
  // With the tick before, this is the second full round of 600, which brings the third query.
  Ticks(599);
  EXPECT_EQ(owner.clockQueries, 3);
}

TEST_F(SchedulerTest, TrayIconBlinksWhileARunIsActive) {
  Ticks(1);
  EXPECT_TRUE(view().trayIconNormal);
  scheduler.HouseAutoClicked();
  std::vector<bool> phases;
  for (int i = 0; i < 4; ++i) {
    Ticks(1);
    phases.push_back(view().trayIconNormal);
  }
  // The icon changes on each tick and begins with the other picture, so the blinking shows from
  // the first tick of the run.
  EXPECT_EQ(phases, (std::vector<bool>{false, true, false, true}));
  // The fifth tick leaves the icon away from normal, so the click below has something to put
  // right.
  Ticks(1);
  scheduler.TrayIconClicked();
  EXPECT_TRUE(view().trayIconNormal);
  FinishHouseRun(false, 1, false);
  // Two ticks are checked because a blinking icon would be back to normal on every second one.
  Ticks(1);
  EXPECT_TRUE(view().trayIconNormal);
  Ticks(1);
  EXPECT_TRUE(view().trayIconNormal);
}

// Hidden, with nothing to do, the scheduler wakes about once a minute and
// at the house run's due second; while a run is active, every second; shown
// again, it has counted every second and ticks each one again.
TEST_F(SchedulerTest, HiddenItWakesOnlyForWhatComesDueAndLosesNoSecond) {
  scheduler.HouseAutoClicked();
  FinishHouseRun(true, 1, false);  // the next house run in 3601 ticks
  scheduler.SetHidden(true);
  const int idleBefore = owner.changes;
  EXPECT_EQ(TicksUntilHouseRun(8000), 3601);  // as when shown
  EXPECT_LE(owner.changes - idleBefore, 3601 / Scheduler::kHiddenWakeSeconds + 3);
  EXPECT_EQ(owner.clockQueries, 1 + 6);  // at start and every 600 ticks

  const int busyBefore = owner.changes;
  std::vector<bool> phases;
  for (int i = 0; i < 4; ++i) {
    Ticks(1);
    phases.push_back(view().trayIconNormal);
  }
  EXPECT_GE(owner.changes - busyBefore, 4);
  for (std::size_t i = 1; i < phases.size(); ++i) EXPECT_NE(phases.at(i), phases.at(i - 1));  // the tray icon blinks on

  FinishHouseRun(true, 1, false);
  Ticks(1800);
  scheduler.SetHidden(false);
  EXPECT_EQ(view().housePanel, QStringLiteral("住房倒计时: 00:30:01"));
  Ticks(1);
  EXPECT_EQ(view().housePanel, QStringLiteral("住房倒计时: 00:30:00"));
  const int shownBefore = owner.changes;
  Ticks(10);
  EXPECT_EQ(owner.changes - shownBefore, 10);
}

}  // namespace
}  // namespace vantuo

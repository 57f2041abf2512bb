#include "schedule/scheduler.h"

#include "run/run_host.h"

#include <algorithm>

namespace vantuo {

namespace {

// The captions are also state: a click on a button that shows 自动执行 starts its cycle, and with
// another caption it stops it. Changing one in the view changes what the next click does.
const QString kAutoStartCaption = QStringLiteral("自动执行");
const QString kAutoStopCaption = QStringLiteral("结束自动");
const QString kRunStartingText = QStringLiteral("开始执行");

constexpr int kAutoPage = 1;
constexpr int kHousePage = 2;
constexpr int kSecondsPerHour = 3600;

}  // namespace

Scheduler::Scheduler(SchedulerOwner& owner, const Clock& clock, SchedulerTimer& secondTimer,
                     SchedulerTimer& parkingTimer, SchedulerTimer& startupTimer)
    : owner_(owner),
      clock_(clock),
      secondTimer_(secondTimer),
      parkingTimer_(parkingTimer),
      startupTimer_(startupTimer) {
  view_.parkingButtonCaption = kAutoStartCaption;
  view_.houseButtonCaption = kAutoStartCaption;
  secondTimer_.OnTimeout([this] { Tick(); });
  parkingTimer_.OnTimeout([this] { ParkingTimerExpired(); });
  startupTimer_.OnTimeout([this] { StartupCheckDue(); });
}

Scheduler::~Scheduler() {
  for (SchedulerTimer* timer : {&secondTimer_, &parkingTimer_, &startupTimer_}) {
    timer->Stop();
    timer->OnTimeout(nullptr);
  }
}

// 3725 seconds give 1 hour, 125 / 60 = 2 minutes and 5 seconds, shown as 01:02:05.
QString Scheduler::CountdownText(int seconds) {
  const auto twoDigits = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
  return twoDigits(seconds / kSecondsPerHour) + QLatin1Char(':') +
         twoDigits(seconds % kSecondsPerHour / 60) + QLatin1Char(':') + twoDigits(seconds % 60);
}

// Local time fills the panel until the answer to the query replaces it.
void Scheduler::StartClock() {
  SetBeijingClock(clock_.LocalTime());
  owner_.QueryClock();
}

void Scheduler::SetBeijingClock(const QDateTime& time) {
  ShowClock(time);
  Changed();
}

void Scheduler::ShowClock(const QDateTime& time) {
  beijingClock_ = time;
  view_.clockPanel = QStringLiteral("时间: ") + beijingClock_.toString(QStringLiteral("HH:mm:ss"));
  view_.clockHint = QStringLiteral("北京时间: ") + beijingClock_.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void Scheduler::StartTimers() {
  secondTimer_.Start(kTickMs);
  startupTimer_.Start(kStartupCheckMs);
}

void Scheduler::Tick() {
  if (hidden_) {
    CatchUp();
    Changed();  // schedules the next wake
    return;
  }
  AdvanceClock(1);
  TickCountdowns();
  Changed();
}

// The countdowns' part of a tick. They follow the wall clock, so one tick
// after a long sleep brings them where a tick every second would have.
void Scheduler::TickCountdowns() {
  ShowParkingCountdown();
  // Due by the wall clock before its timer: the machine slept, or the clock jumped.
  if (parkingTimer_.IsActive() && parkingDueAt_ && WallMs() >= *parkingDueAt_) ParkingTimerExpired();
  ShowHouseCountdown();
  Blink();
}

void Scheduler::SetHidden(bool hidden) {
  if (hidden == hidden_) return;
  if (hidden) {
    hidden_ = true;
    tickBaseMs_ = WallMs();
    if (startupTimer_.IsActive()) startupTimer_.Start(qint64{kHiddenWakeSeconds} * 1000);
    Changed();
    return;
  }
  CatchUp();
  hidden_ = false;
  secondTimer_.Start(kTickMs);
  if (startupTimer_.IsActive()) startupTimer_.Start(kStartupCheckMs);
  Changed();
}

qint64 Scheduler::WallMs() const { return clock_.LocalTime().toMSecsSinceEpoch(); }

// Whole seconds, rounded down, as the ticks count them.
std::optional<qint64> Scheduler::WallSecondsLeft(const std::optional<qint64>& dueAt) const {
  if (!dueAt) return std::nullopt;
  const qint64 leftMs = *dueAt - WallMs();
  return leftMs >= 0 ? leftMs / 1000 : -1 - (-leftMs - 1) / 1000;
}

// The whole seconds gone by since the last tick go on the clock at once,
// and one tick of the countdowns follows (a clock set back counts none).
void Scheduler::CatchUp() {
  if (catchingUp_) return;
  const qint64 seconds = std::max<qint64>(0, (WallMs() - tickBaseMs_) / 1000);
  if (seconds == 0) {
    tickBaseMs_ = std::min(tickBaseMs_, WallMs());
    return;
  }
  catchingUp_ = true;
  tickBaseMs_ += seconds * 1000;
  AdvanceClock(seconds);
  TickCountdowns();
  catchingUp_ = false;
}

// The next wake: the next second while a run is active, else the tick on
// which the house run or the clock query falls, a minute at most.
void Scheduler::ScheduleHiddenWake() {
  qint64 seconds = kHiddenWakeSeconds;
  if (parkingBusy_ || houseBusy_) seconds = 1;
  if (houseCountdown_ > 0) seconds = std::min<qint64>(seconds, houseCountdown_);
  seconds = std::min<qint64>(seconds, std::max(1, kClockQueryTicks - clockTicks_));
  const qint64 sinceBase = std::max<qint64>(0, WallMs() - tickBaseMs_);
  secondTimer_.Start(std::max<qint64>(1, seconds * 1000 - sinceBase));
}

// The clock goes on by one second per tick (by the seconds caught up while
// hidden); every 600 ticks the time server is asked again (its answer
// replaces the clock when it comes) and the notice worker is started.
void Scheduler::AdvanceClock(qint64 seconds) {
  ShowClock(beijingClock_.addSecs(seconds));
  clockTicks_ += static_cast<int>(std::min<qint64>(seconds, kClockQueryTicks));
  if (clockTicks_ < kClockQueryTicks) return;
  clockTicks_ = 0;
  owner_.QueryClock();
  owner_.StartNoticeWorker();
}

void Scheduler::ShowParkingCountdown() {
  if (!parkingTimer_.IsActive()) {
    view_.parkingPanel.clear();
    return;
  }
  // The shown value leads the wall clock by the tick that shows it.
  if (const std::optional<qint64> left = WallSecondsLeft(parkingDueAt_); left && *left + 1 < parkingCountdown_) {
    parkingCountdown_ = static_cast<int>(std::max<qint64>(*left + 1, 0));
  }
  if (parkingCountdown_ > 0) view_.parkingPanel = QStringLiteral("停车倒计时: ") + CountdownText(parkingCountdown_);
  --parkingCountdown_;
}

// Any value below -1 is idle and left alone; -1 (stopped by the user) becomes
// idle on the next tick.
void Scheduler::ShowHouseCountdown() {
  if (houseCountdown_ < kHouseStopped) return;
  --houseCountdown_;
  if (const std::optional<qint64> left = WallSecondsLeft(houseDueAt_); left && houseCountdown_ > 0 &&
                                                                       *left < houseCountdown_) {
    houseCountdown_ = static_cast<int>(std::max<qint64>(*left, 0));
  }
  if (houseCountdown_ <= 0) houseDueAt_.reset();
  if (houseCountdown_ > 0) {
    view_.housePanel = QStringLiteral("住房倒计时: ") + CountdownText(houseCountdown_);
  } else if (houseCountdown_ == 0) {
    view_.housePanel = kRunStartingText;
    StartCycleHouseRun();
  } else {
    view_.housePanel.clear();
  }
}

void Scheduler::Blink() {
  // The icon alternates on each tick while a run is busy and returns to normal on the first idle
  // tick.
  if (parkingBusy_ || houseBusy_) {
    blinkPhase_ = !blinkPhase_;
  } else {
    blinkPhase_ = true;
  }
  view_.trayIconNormal = blinkPhase_;
}

void Scheduler::TrayIconClicked() {
  view_.trayIconNormal = true;
  Changed();
}

void Scheduler::ParkingTimerExpired() {
  parkingTimer_.Stop();  // it fires once per arming
  parkingDueAt_.reset();
  view_.parkingPanel = kRunStartingText;
  StartAutomaticParkingRun();
  Changed();
}

void Scheduler::StartAutomaticParkingRun() {
  // The timer can expire during a manual run. The due run is then remembered, not lost, and
  // EndParkingRun starts it; several due runs merge into one.
  if (parkingBusy_) {
    parkingRunDue_ = true;
    return;
  }
  parkingBusy_ = true;
  RefreshControls();
  // A failed start takes the busy flag back, or the controls would stay disabled.
  if (!owner_.StartParkingRun(RunMode::Automatic)) {
    parkingBusy_ = false;
    RefreshControls();
  }
}

void Scheduler::StartCycleHouseRun() {
  if (houseBusy_) {
    houseRunDue_ = true;
    return;
  }
  houseBusy_ = true;
  RefreshControls();
  if (!owner_.StartHouseRun()) {
    houseBusy_ = false;
    RefreshControls();
  }
}

void Scheduler::ParkingAutoClicked() {
  if (!view_.parkingControlsEnabled) return;
  view_.parkingPanel.clear();
  if (view_.parkingButtonCaption == kAutoStartCaption) {
    StartAutomaticParkingRun();
  } else {
    parkingTimer_.Stop();
    parkingDueAt_.reset();
    view_.parkingButtonCaption = kAutoStartCaption;
  }
  Changed();
}

bool Scheduler::StartManualParkingRun() {
  if (parkingBusy_) return false;
  parkingBusy_ = true;
  RefreshControls();
  const bool started = owner_.StartParkingRun(RunMode::Manual);
  if (!started) {
    parkingBusy_ = false;
    RefreshControls();
  }
  Changed();
  return started;
}

void Scheduler::HouseAutoClicked() {
  if (!view_.houseButtonEnabled) return;
  if (view_.houseButtonCaption == kAutoStartCaption) {
    houseCycle_.StartCycle();
    StartCycleHouseRun();
  } else {
    houseCountdown_ = kHouseStopped;
    houseDueAt_.reset();
    view_.houseButtonCaption = kAutoStartCaption;
  }
  Changed();
}

void Scheduler::BeginParkingRun() {
  parkingBusy_ = true;
  RefreshControls();
  Changed();
}

void Scheduler::ArmParkingCycle(bool loop, int hours) {
  if (loop) {
    parkingTimer_.Start(qint64{hours} * kSecondsPerHour * 1000);
    parkingCountdown_ = hours * kSecondsPerHour;
    parkingDueAt_ = WallMs() + qint64{parkingCountdown_} * 1000;
    view_.parkingButtonCaption = kAutoStopCaption;
  } else {
    parkingTimer_.Stop();
    parkingDueAt_.reset();
    view_.parkingButtonCaption = kAutoStartCaption;
  }
  Changed();
}

void Scheduler::EndParkingRun() {
  parkingBusy_ = false;
  // The held-over run starts before the refresh below, so the controls stay disabled if it is
  // under way.
  if (parkingRunDue_) {
    parkingRunDue_ = false;
    StartAutomaticParkingRun();
  }
  RefreshControls();
  Changed();
}

void Scheduler::BeginHouseRun() {
  houseBusy_ = true;
  RefreshControls();
  Changed();
}

// The first run of a cycle that moves house waits until every account held
// back in it has lived a full hour in its room; every later run waits the
// cycle length. The extra second is the tick that shows "开始执行".
void Scheduler::ArmHouseCycle(bool loop, int hours, bool moveHouseTicked) {
  if (!loop) return;
  if (!houseCycle_.Synced() && moveHouseTicked) {
    houseCountdown_ = kSecondsPerHour + 1 - houseCycle_.MinMinutesLived() * 60;
  } else {
    houseCountdown_ = hours * kSecondsPerHour + 1;
  }
  houseDueAt_ = WallMs() + qint64{houseCountdown_} * 1000;
  view_.houseButtonCaption = kAutoStopCaption;
  houseCycle_.MarkSynced();
  Changed();
}

void Scheduler::EndHouseRun() {
  houseBusy_ = false;
  if (houseRunDue_) {
    houseRunDue_ = false;
    StartCycleHouseRun();
  }
  RefreshControls();
  Changed();
}

void Scheduler::StartupCheckDue() {
  // The timer goes on firing until the site is reached, so a check still waiting for its answer
  // must not be doubled.
  if (siteCheckPending_ || siteAnswered_) return;
  siteCheckPending_ = true;
  owner_.CheckSite();
}

void Scheduler::Tell(const std::optional<Notice>& notice) {
  if (notice) owner_.Notify(*notice);
}

void Scheduler::LoginsAnswered(bool someLoggedIn) {
  const qint64 now = clock_.UnixSeconds();
  Tell(someLoggedIn ? siteWatch_.Answered(now) : siteWatch_.Failed(now));
}

void Scheduler::SiteCheckAnswered(bool reachable) {
  siteCheckPending_ = false;
  if (siteAnswered_) return;
  const qint64 now = clock_.UnixSeconds();
  Tell(reachable ? siteWatch_.Answered(now) : siteWatch_.Failed(now));
  if (!reachable) {
    owner_.Log(LogStamp(clock_.LocalTime()) + QStringLiteral("网络链接不正常"), kParkingPane, kRed);
    return;
  }
  siteAnswered_ = true;
  startupTimer_.Stop();
  ApplyStartupOptions();
  Changed();
}

void Scheduler::ApplyStartupOptions() {
  const StartupOptions options = owner_.ReadStartupOptions();
  if (options.autoCar && view_.parkingControlsEnabled && view_.parkingButtonCaption == kAutoStartCaption) {
    owner_.SelectPage(kAutoPage);
    if (keptParkingDue_ && *keptParkingDue_ > WallMs()) {
      ArmParkingUntil(*keptParkingDue_);
    } else {
      ParkingAutoClicked();
    }
  }
  if (options.autoHouse && view_.houseButtonEnabled && view_.houseButtonCaption == kAutoStartCaption) {
    owner_.SelectPage(kHousePage);
    if (keptHouseDue_ && *keptHouseDue_ > WallMs()) {
      ArmHouseUntil(*keptHouseDue_);
    } else {
      HouseAutoClicked();
    }
  }
  if (options.autoMin) owner_.HideToTray();
}

void Scheduler::ArmParkingUntil(qint64 dueMs) {
  const qint64 leftMs = dueMs - WallMs();
  parkingTimer_.Start(leftMs);
  parkingCountdown_ = static_cast<int>((leftMs + 999) / 1000);
  parkingDueAt_ = dueMs;
  view_.parkingButtonCaption = kAutoStopCaption;
}

// The cycle goes on where the earlier start left it: its first run is behind.
void Scheduler::ArmHouseUntil(qint64 dueMs) {
  houseCycle_.StartCycle();
  houseCycle_.MarkSynced();
  houseCountdown_ = static_cast<int>((dueMs - WallMs() + 999) / 1000);
  houseDueAt_ = dueMs;
  view_.houseButtonCaption = kAutoStopCaption;
}

void Scheduler::RefreshControls() {
  view_.parkingControlsEnabled = !parkingBusy_;
  view_.houseButtonEnabled = !houseBusy_;
  view_.settingsMenuEnabled = !parkingBusy_ && !houseBusy_;
}

// While hidden every change catches up first (a run's hooks may arm a
// countdown) and then sets the next wake.
void Scheduler::Changed() {
  if (hidden_ && !catchingUp_) {
    CatchUp();
    ScheduleHiddenWake();
  }
  owner_.SchedulerChanged();
}

}  // namespace vantuo

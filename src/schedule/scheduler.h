#pragma once

#include "run/clock.h"
#include "run/house_cycle_state.h"
#include "run/log_colors.h"
#include "run/notice.h"
#include "run/run_options.h"
#include "schedule/site_watch.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace vantuo {

// A timer as the scheduler sees it: once started it fires every interval until
// stopped. The window runs these on QTimer; the tests run them on a clock of
// their own.
class SchedulerTimer {
 public:
  virtual ~SchedulerTimer() = default;
  virtual void OnTimeout(std::function<void()> handler) = 0;
  virtual void Start(qint64 intervalMs) = 0;  // (re)starts counting from now
  virtual void Stop() = 0;
  virtual bool IsActive() const = 0;
};

// What the start-up check reads once the site answers.
struct StartupOptions {
  bool autoCar = false;
  bool autoHouse = false;
  bool autoMin = false;
};

// What the window shows of the scheduler.
struct SchedulerView {
  QString parkingPanel;  // status panel 0
  QString housePanel;    // status panel 1
  QString clockPanel;    // status panel 2
  QString clockHint;     // the status bar's hint
  QString parkingButtonCaption;  // btnAuto
  QString houseButtonCaption;    // btnHouseAuto
  bool parkingControlsEnabled = true;  // btnAuto, btnParking, btnPostCar, btnShow
  bool houseButtonEnabled = true;      // btnHouseAuto
  bool settingsMenuEnabled = true;     // "设置(&S)"
  bool trayIconNormal = true;          // false: the alternate image of the blinking
};

// What the scheduler asks of the window that owns it.
class SchedulerOwner {
 public:
  virtual ~SchedulerOwner() = default;
  // Start a run's worker; false when none could be started.
  virtual bool StartParkingRun(RunMode mode) = 0;
  virtual bool StartHouseRun() = 0;
  // Start the site check; its answer comes back through Scheduler::SiteCheckAnswered.
  virtual void CheckSite() = 0;
  // Start the time-server query; its answer comes back through Scheduler::SetBeijingClock.
  virtual void QueryClock() = 0;
  virtual void StartNoticeWorker() = 0;
  virtual StartupOptions ReadStartupOptions() = 0;
  virtual void SelectPage(int page) = 0;
  virtual void HideToTray() = 0;
  virtual void Log(const QString& text, int channel, LogColor color) = 0;
  // The view has changed.
  virtual void SchedulerChanged() = 0;
  // A notice of the scheduler's own (the site down for long, and back).
  virtual void Notify(const Notice&) {}
};

// The two repeating cycles, the one-second tick and the start-up check, without
// widgets: the window and vantuo-cli's "run" drive this one class. Everything
// here runs on the front end's thread (the window's, or the event loop of
// vantuo-cli); the run hooks reach it there.
//
// Two runs of one kind never share a session: a run is counted as active from
// the moment it is started (not only from its start hook), and a cycle that
// comes due while a run of its kind is active starts its run as soon as that
// run has ended.
class Scheduler {
 public:
  static constexpr int kTickMs = 1000;
  static constexpr int kStartupCheckMs = 10000;
  static constexpr int kClockQueryTicks = 600;
  static constexpr int kHouseStopped = -1;
  // The longest the tick sleeps while the window is hidden and no run is
  // active, and the start-up check's interval meanwhile.
  static constexpr int kHiddenWakeSeconds = 60;

  // The timers may outlive the scheduler (a front end may be given them) and
  // serve one scheduler at a time: it stops them and takes its handlers back
  // when it goes.
  Scheduler(SchedulerOwner& owner, const Clock& clock, SchedulerTimer& secondTimer,
            SchedulerTimer& parkingTimer, SchedulerTimer& startupTimer);
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // The clock from the local time at once; the time server is asked in the
  // background.
  void StartClock();
  // The one-second tick and the start-up check every 10 s.
  void StartTimers();

  // The window is hidden (in the tray or minimised) or shown again. Hidden
  // and with no run active, the tick sleeps until something comes due (the
  // house run's start, the clock query), a minute at most, and then catches
  // up the seconds the clock says have gone by; while a run is active it
  // ticks every second (the tray icon blinks). Shown, it ticks every second.
  void SetHidden(bool hidden);
  bool Hidden() const { return hidden_; }

  // Timer events.
  void Tick();
  void ParkingTimerExpired();
  void StartupCheckDue();

  // Due times an earlier start kept (Unix ms, wall clock): once the site
  // answers, a cycle whose kept time is still ahead is armed for what is
  // left instead of running at once; one that fell due meanwhile runs once.
  void SetKeptDueTimes(std::optional<qint64> parkingMs, std::optional<qint64> houseMs) {
    keptParkingDue_ = parkingMs;
    keptHouseDue_ = houseMs;
  }
  std::optional<qint64> ParkingDueAtMs() const { return parkingDueAt_; }
  std::optional<qint64> HouseDueAtMs() const { return houseDueAt_; }

  // notify/site_down_after_s: how long the site may not answer before it is a notice.
  void SetSiteDownAfter(qint64 seconds) { siteWatch_ = SiteWatch(seconds); }

  // Answers of the background work.
  void SiteCheckAnswered(bool reachable);
  // A run's log-ins: some succeeded (the site answers), or every one failed.
  void LoginsAnswered(bool someLoggedIn);
  void SetBeijingClock(const QDateTime& time);

  // Commands.
  void ParkingAutoClicked();
  bool CanStartParkingRun() const { return !parkingBusy_; }
  bool StartManualParkingRun();
  void HouseAutoClicked();
  void TrayIconClicked();

  // Run hooks, carried out on the user-interface thread.
  void BeginParkingRun();
  void ArmParkingCycle(bool loop, int hours);
  void EndParkingRun();
  void BeginHouseRun();
  void ArmHouseCycle(bool loop, int hours, bool moveHouseTicked);
  void EndHouseRun();

  const SchedulerView& View() const { return view_; }
  HouseCycleState& houseCycle() { return houseCycle_; }
  int HouseCountdown() const { return houseCountdown_; }
  int ParkingCountdown() const { return parkingCountdown_; }
  bool ParkingBusy() const { return parkingBusy_; }
  bool HouseBusy() const { return houseBusy_; }
  bool SiteAnswered() const { return siteAnswered_; }
  QDateTime BeijingClock() const { return beijingClock_; }

  // "HH:MM:SS" of a number of seconds, each part at least two digits.
  static QString CountdownText(int seconds);

 private:
  void StartAutomaticParkingRun();
  void StartCycleHouseRun();
  void TickCountdowns();
  void CatchUp();
  void ScheduleHiddenWake();
  void AdvanceClock(qint64 seconds);
  void ShowClock(const QDateTime& time);
  void ShowParkingCountdown();
  void ShowHouseCountdown();
  void Blink();
  void ApplyStartupOptions();
  void RefreshControls();
  void Changed();
  void Tell(const std::optional<Notice>& notice);
  qint64 WallMs() const;
  // Arms a cycle for the rest of a kept due time, without a run first.
  void ArmParkingUntil(qint64 dueMs);
  void ArmHouseUntil(qint64 dueMs);
  // The seconds left until dueAt by the wall clock, when it is set.
  std::optional<qint64> WallSecondsLeft(const std::optional<qint64>& dueAt) const;

  SchedulerOwner& owner_;
  const Clock& clock_;
  SchedulerTimer& secondTimer_;
  SchedulerTimer& parkingTimer_;
  SchedulerTimer& startupTimer_;

  SchedulerView view_;
  HouseCycleState houseCycle_;
  bool parkingBusy_ = false;
  bool houseBusy_ = false;
  bool parkingRunDue_ = false;  // the cycle came due while a run was active
  bool houseRunDue_ = false;
  int parkingCountdown_ = 0;
  int houseCountdown_ = kHouseStopped;
  bool blinkPhase_ = true;
  QDateTime beijingClock_;
  int clockTicks_ = 0;
  bool siteCheckPending_ = false;
  bool siteAnswered_ = false;
  SiteWatch siteWatch_;
  // When each armed cycle falls due by the wall clock (Unix milliseconds). The
  // timers count on the monotonic clock, which stands still while the
  // machine sleeps; every tick also looks at these, so a cycle that fell
  // due in a sleep or across a jump of the clock runs once at the next
  // tick, and the countdowns never show more than the wall clock leaves.
  std::optional<qint64> parkingDueAt_;
  std::optional<qint64> houseDueAt_;
  std::optional<qint64> keptParkingDue_;
  std::optional<qint64> keptHouseDue_;
  bool hidden_ = false;
  bool catchingUp_ = false;
  qint64 tickBaseMs_ = 0;  // while hidden: the moment up to which the ticks are done
};

}  // namespace vantuo

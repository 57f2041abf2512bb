#pragma once

// What the main window is built with (ShellServices) and the run starters it is given.

#include "games/built_in_games.h"
#include "history/history_store.h"
#include "logs/log_file.h"
#include "platform/settings.h"
#include "run/clock.h"
#include "run/game_module.h"
#include "run/run_host.h"
#include "run/worker_pool.h"
#include "schedule/scheduler.h"
#include "session/client_settings.h"
#include "storage/list_stores.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace vantuo {

// A kind of run as the main window starts it (the parking run, the house run,
// the selling job).
class RunStarter {
 public:
  virtual ~RunStarter() = default;
  // Starts a run with these accounts and goes on without waiting. False, and
  // nothing started, while a run of this kind is still active or when none
  // could be made.
  virtual bool Start(const ClientSettings& client, const AccountList& accounts) = 0;
  // Starts the one-off job of this kind (selling) and goes on without
  // waiting. False, and nothing started, while it is still active or when
  // the kind has no job.
  virtual bool StartJob(JobRequest) { return false; }
  virtual bool Running() const = 0;
  // Asks the active run, if any, to end at its next pause or between two
  // requests (the account it is in is logged out first).
  virtual void RequestStop() {}
};

// The clocks and timers the main window runs on. Each one left null is the
// program's own (the system clock; a QTimer on the window's thread), which the
// window makes and owns; each one given outlives the window, and a timer
// serves one window at a time. Tests give a clock and timers that move only
// when told.
struct ShellTime {
  const Clock* clock = nullptr;            // the scheduler's now: countdowns, the status bar's clock, notices
  Clock* workerClock = nullptr;            // the pauses of the window's workers, on their threads
  SchedulerTimer* secondTimer = nullptr;   // the one-second tick (and the hidden window's wakes)
  SchedulerTimer* parkingTimer = nullptr;  // the parking cycle's next run
  SchedulerTimer* startupTimer = nullptr;  // the start-up check until the site answers
};

// What the main window is built with. Functions left empty get the program's
// own: the desktop's tray, the site check and proxy discovery of the session, a detached process
// for the companion programs, the default web browser, a message box.
struct ShellServices {
  const Settings* settings = nullptr;  // required, outlives the window
  StorageLocation storage;             // where "config.db" lives
  AccountStore* accounts = nullptr;    // required, outlives the window
  HistoryStore* history = nullptr;     // where the runs are recorded; none: no history, no 统计 data
  LogFile* logFile = nullptr;          // where the pane lines are kept; none when null
  // The start-up options ("AutoCar", "AutoHouse", "AutoMin", "AddToolBar"): an
  // INI file, or when empty the user's settings of "QMV"/"vantuo".
  QString startupOptionsFile;
  // The INI file where the windows' places are kept; empty: not kept from
  // one start to the next.
  QString placesFile;
  // The folder of the companion programs; empty: the executable's folder.
  QString programFolder;
  ShellTime time;

  // The games the window lists (captions, positions, default ticks); empty:
  // the built-in games. makeRun plays the same list.
  GameList games;
  // The run of a kind (parking, house, selling), reporting to host; cycle is the
  // scheduler's house cycle, workers the window's worker pool.
  std::function<std::unique_ptr<RunStarter>(RunKind kind, RunHost& host, HouseCycleState& cycle, WorkerPool& workers)>
      makeRun;

  std::function<bool()> trayAvailable;  // whether the desktop shows tray icons
  std::function<ProxySettings()> discoverProxy;
  std::function<bool(const ClientSettings&)> checkSite;  // called on a worker
  std::function<bool(const QString& program, const QStringList& arguments, const QString& folder)> startProgram;
  std::function<void(const QString& address)> openAddress;
  std::function<void(const QString& text)> showMessage;  // an information box
  std::function<void(const QString& text)> showWarning;  // a warning box: something failed

  // A cycle run's summary, on the run's thread (the notice channels); none: not sent.
  std::function<void(const RunSummary&)> runSummarised;
  // "测试通知" of the settings menu, on a worker: a test notice through each
  // channel, one line per channel; none: the menu item is not shown.
  std::function<QStringList()> testNotices;
};

}  // namespace vantuo

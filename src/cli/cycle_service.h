#pragma once

// Controller of "vantuo-cli run": the window's scheduler driving the two
// cycles without a window. It starts the way the window starts with both
// start-up options on for the cycles whose loop box is ticked: the site check
// (repeated every 10 s until the site answers), then each such cycle at once.
// The runs' hooks come back from their threads to this thread through the
// hand-over, and the scheduler arms each cycle's next run by the window's
// rules. The saved run settings and the account list are read afresh before
// every run, and only read.

#include "cli/console_host.h"
#include "games/built_in_games.h"
#include "history/history_store.h"
#include "run/run_threads.h"
#include "run/worker_pool.h"
#include "schedule/scheduler.h"
#include "schedule/ui_hand_over.h"
#include "session/client_settings.h"
#include "storage/list_stores.h"
#include "storage/run_settings.h"

#include <QObject>

#include <array>

#include <functional>
#include <memory>

namespace vantuo::cli {

struct CycleServiceConfig {
  GameList games = &BuiltInGames;
  QString dataFolder;
  ClientSettings client;
  double pauseScale = 1.0;
  bool once = false;  // each cycle runs once; nothing is armed
  // Where the service's own notices go (the site down for long, a list that
  // cannot be read); called on the service's thread.
  std::function<void(const Notice&)> notify = nullptr;
  // Where the cycles' due times are kept across restarts (real hours only:
  // a scaled wait is no wall-clock time); null: not kept.
  HistoryStore* keptDueTimes = nullptr;
};

// The timers the scheduler runs on (vantuo-cli: scaled ones; tests: their own).
struct CycleServiceTimers {
  SchedulerTimer& second;
  SchedulerTimer& parking;
  SchedulerTimer& startup;
};

class CycleService final : private SchedulerOwner {
 public:
  // schedulerClock: the scheduler's; runClock: the runs' (their pauses).
  CycleService(ConsoleHost& host, const Clock& schedulerClock, Clock& runClock, const Settings& settings,
               CycleServiceConfig config, CycleServiceTimers timers);
  ~CycleService() override;
  CycleService(const CycleService&) = delete;
  CycleService& operator=(const CycleService&) = delete;

  // Reads the saved run settings and the lists; false when no loop box is
  // ticked, so there is nothing to run.
  bool Prepare();
  // The site check at once, then the cycles (on the event loop's thread).
  void Start();
  // --once: every run started has ended (its workers may still run).
  void OnAllRunsEnded(std::function<void()> done) { allRunsEnded_ = std::move(done); }
  // --once: the site did not answer the first check.
  void OnSiteDown(std::function<void()> down) { siteDown_ = std::move(down); }

  // Nothing more starts; the runs and workers are asked to end at their next
  // pause or check. Called on this object's thread.
  void RequestStop();
  // Waits for the runs and then for every worker. Called on this object's
  // thread once its event loop no longer runs.
  void Close();

  Scheduler& scheduler() { return scheduler_; }
  // The saved run settings as the last run start read them.
  const RunSettings& SavedSettings() const { return saved_; }

 private:
  // SchedulerOwner
  bool StartParkingRun(RunMode mode) override;
  bool StartHouseRun() override;
  void CheckSite() override;
  void QueryClock() override {}
  void StartNoticeWorker() override {}
  StartupOptions ReadStartupOptions() override;
  void SelectPage(int) override {}
  void HideToTray() override {}
  void Log(const QString& text, int channel, LogColor color) override;
  void SchedulerChanged() override {}
  void Notify(const Notice& notice) override;

  enum class ListState { Unknown, Read, Missing, Trouble };
  void ReadSavedState();
  bool ReadFresh(StorageResult status, const QString& path, ListState& state);
  bool Launch(GameRunThread& run, RunKind kind);
  void Began(RunKind kind);
  void Arm(RunKind kind);
  void Ended(RunKind kind);
  void Summarised(const RunSummary& summary);
  void KeepDueTime(RunKind kind);

  ConsoleHost& host_;
  const Settings& settings_;
  const CycleServiceConfig config_;
  const StorageLocation storage_;
  QObject context_;  // this thread's event queue, for the hand-over
  UiHandOver handOver_;
  Scheduler scheduler_;
  ListStores stores_;
  RunSettings saved_;
  AccountList accounts_;
  bool stopping_ = false;
  bool siteChecked_ = false;
  ListState runSettingsState_ = ListState::Unknown;
  std::array<ListState, 5> listStates_{};  // accounts, then the four friend lists
  GameRegistry lists_;  // the option lists: their positions and defaults
  std::function<void()> allRunsEnded_;
  std::function<void()> siteDown_;
  std::unique_ptr<WorkerPool> workers_;
  std::unique_ptr<TPostCarThread> parkingRun_;
  std::unique_ptr<THouseThread> houseRun_;
};

// The options a run of the service reads: every account ticked (as the window
// ticks them at start), the saved option ticks, loop boxes and hours.
RunOptions ServiceRunOptions(const GameRegistry& games, const RunSettings& saved, qsizetype accountCount);

}  // namespace vantuo::cli

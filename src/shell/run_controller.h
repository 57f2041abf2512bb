#pragma once

// Controller: the host the runs report to from their threads. It carries
// their lines and pane edits to the window's thread, turns their hooks into
// the scheduler's, and owns the runs and the worker pool, which end before
// it does. It knows no widgets: the window hands it the pane functions. What
// the panes show also goes to the log file, in the same order.

#include "logs/log_file.h"
#include "run/run_host.h"
#include "run/worker_pool.h"
#include "schedule/scheduler.h"
#include "schedule/ui_hand_over.h"
#include "shell/shell_services.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <set>

namespace vantuo {

// How the window shows what the runs send; called on the window's thread.
struct PaneSink {
  std::function<void(const QString& text, int channel, LogColor color)> show;
  std::function<void()> removeLast;
  std::function<void(const QString& fragment)> removeRecent;
};

class RunController final : public RunHost {
 public:
  // context: an object of the window's thread, used for its event queue.
  // logFile: none when null.
  RunController(QObject* context, Scheduler& scheduler, PaneSink panes, const Settings& settings, Clock& clock,
                LogFile* logFile = nullptr);
  ~RunController() override;

  // Makes the parking and the house run and the one-off jobs: selling,
  // invitations, approvals (none when makeRun is empty).
  void MakeRuns(const ShellServices& services);
  // Starts a run with the accounts as they are now; a run that follows at
  // once on the end of the one before is started as soon as that run's
  // thread is done. False when none could be started.
  bool StartParkingRun(const AccountList& accounts);
  bool StartHouseRun(const AccountList& accounts);
  // "停止": the active parking or house run ends soon, its workers (the
  // house run's garden workers) with it, as at a service stop. A cycle run
  // that ends so still arms its next run, so the countdown goes on. False
  // when no run of kind was active.
  bool StopRun(RunKind kind);
  // A stop of kind was asked for and its run has not ended yet.
  bool Stopping(RunKind kind) const { return stopping_.count(kind) != 0; }
  // The one-off job of kind with request and the client settings of now;
  // one still returning from its end hook is started when its thread is
  // done. False when none could be started.
  bool StartJob(RunKind kind, JobRequest request);
  bool CanStartJob(RunKind kind) const { return jobRuns_.count(kind) != 0; }
  // Told on the window's thread when the job of kind begins and ends (also
  // when a job that was to follow could not start after all).
  void WatchJob(RunKind kind, std::function<void(bool running)> watcher) { jobWatchers_[kind] = std::move(watcher); }

  void SetProxy(const ProxySettings& proxy) { proxy_ = proxy; }
  // Told of each run's summary on the run's thread (it may take its time there).
  void SetSummaryListener(std::function<void(const RunSummary&)> listener) { summaryListener_ = std::move(listener); }
  // Called on the window's thread once a run of a kind has ended.
  void SetRunEndedHandler(std::function<void(RunKind)> handler) { runEnded_ = std::move(handler); }
  ClientSettings ClientSettingsNow() const;

  // Nothing more is carried out for the runs; they and their workers are
  // asked to stop and waited for. Called by the window when it goes.
  void Close();

  // RunHost: carried out on the window's thread while the caller waits.
  void RemoveLastLogLine() override;
  void RemoveRecentLogLines(const QString& fragment) override;
  void RunBegan(RunKind kind) override;
  void ArmCycle(RunKind kind) override;
  void RunEnded(RunKind kind) override;
  void RunSummarised(const RunSummary& summary) override;

 protected:
  void DeliverLog(const QString& text, int channel, LogColor color) override;

 private:
  bool Launch(RunStarter* run, const AccountList& accounts, const std::function<void()>& notStarted);
  void ArmCycleNow(RunKind kind);
  void EndStop(RunKind kind);
  void TellJobWatcher(RunKind kind, bool running) const;
  void Show(const QString& text, int channel, LogColor color);

  QObject* context_;
  Scheduler& scheduler_;
  const PaneSink panes_;
  const Settings& settings_;
  LogFile* const logFile_;
  ProxySettings proxy_;
  std::function<void(RunKind)> runEnded_;
  std::function<void(const RunSummary&)> summaryListener_;
  UiHandOver handOver_;
  std::unique_ptr<WorkerPool> workers_;
  std::unique_ptr<RunStarter> parkingRun_;
  std::unique_ptr<RunStarter> houseRun_;
  std::map<RunKind, std::unique_ptr<RunStarter>> jobRuns_;
  std::map<RunKind, std::function<void(bool)>> jobWatchers_;
  std::set<RunKind> stopping_;  // a stop asked for, the run not ended yet
  std::set<RunKind> armed_;     // the active run has armed its cycle
};

}  // namespace vantuo

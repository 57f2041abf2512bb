// Controller: the runs' host on the window's thread, the runs and the worker pool it owns.

#include "shell/run_controller.h"

#include "games/house/house_state.h"
#include "session/site_session.h"

#include <QThread>
#include <QTimer>

namespace vantuo {
namespace {
// Starts runs for the window and carries what they report back to its thread. Launch and StartJob
// start a run at once, or try again after this many milliseconds while the previous one of that
// kind is still active. Log lines from other threads and summaries are posted without waiting;
// pane edits and the begin, arm and end hooks hold the run until the window's thread has carried
// them out. MakeRuns must come before a start can succeed, and Close takes things down in a fixed
// order.
constexpr int kRelaunchMs = 20;
}

RunController::RunController(QObject* context, Scheduler& scheduler, PaneSink panes, const Settings& settings,
                             Clock& clock, LogFile* logFile)
    : context_(context),
      scheduler_(scheduler),
      panes_(std::move(panes)),
      settings_(settings),
      logFile_(logFile),
      handOver_(context),
      workers_(std::make_unique<WorkerPool>(*this, clock, settings, 1.0)) {
  if (logFile_) RotateDaily(*logFile_, context_);
}

RunController::~RunController() { Close(); }

void RunController::MakeRuns(const ShellServices& services) {
  // Without a factory the run pointers stay null and the job map empty, so each start returns
  // false.
  if (!services.makeRun) return;
  parkingRun_ = services.makeRun(RunKind::Parking, *this, scheduler_.houseCycle(), *workers_);
  houseRun_ = services.makeRun(RunKind::House, *this, scheduler_.houseCycle(), *workers_);
  for (const RunKind kind : {RunKind::Selling, RunKind::Invitations, RunKind::Approvals}) {
    // A kind the factory gives nothing for gets no entry, which lets StartJob use a found entry
    // without a null check.
    if (auto run = services.makeRun(kind, *this, scheduler_.houseCycle(), *workers_)) jobRuns_[kind] = std::move(run);
  }
}

// A run waiting in a hook goes on at once, since nothing is carried out for
// it any more; then the runs and workers are stopped and joined.
void RunController::Close() {
  // Must come first: joining a run that still waits for this thread would block both for good.
  handOver_.Close();
  // The pool is already null when the destructor calls Close a second time.
  if (workers_) workers_->RequestStop();
  parkingRun_.reset();
  houseRun_.reset();
  jobRuns_.clear();
  // Goes last because the runs were given a reference to the pool.
  workers_.reset();
}

ClientSettings RunController::ClientSettingsNow() const {
  ClientSettings client = ReadClientSettings(settings_);
  client.proxy = proxy_;
  return client;
}

bool RunController::StartParkingRun(const AccountList& accounts) {
  // The callback serves a postponed start that fails later; an immediate failure shows in the
  // return value alone.
  return Launch(parkingRun_.get(), accounts, [this] { scheduler_.EndParkingRun(); });
}

bool RunController::StartHouseRun(const AccountList& accounts) {
  return Launch(houseRun_.get(), accounts, [this] { scheduler_.EndHouseRun(); });
}

bool RunController::StartJob(RunKind kind, JobRequest request) {
  const auto found = jobRuns_.find(kind);
  if (found == jobRuns_.end()) return false;
  RunStarter& run = *found->second;
  if (run.Running()) {
    // True here means accepted, not started. The retry repeats until the old run is done, and a
    // failure then reaches the watcher as false. With context_ as receiver, the timer call is
    // dropped if that object is destroyed.
    QTimer::singleShot(kRelaunchMs, context_, [this, kind, request = std::move(request)]() mutable {
      if (!StartJob(kind, std::move(request))) TellJobWatcher(kind, false);
    });
    return true;
  }
  // Filled in at the actual start, so a job that waited gets the settings of that moment.
  request.client = ClientSettingsNow();
  return run.StartJob(std::move(request));
}

void RunController::TellJobWatcher(RunKind kind, bool running) const {
  const auto watcher = jobWatchers_.find(kind);
  if (watcher != jobWatchers_.end() && watcher->second) watcher->second(running);
}

bool RunController::Launch(RunStarter* run, const AccountList& accounts, const std::function<void()>& notStarted) {
  if (!run) return false;
  // The log file gets the passwords before the run can write its first line.
  if (logFile_) logFile_->AddSecrets(accounts.passwords);
  if (!run->Running()) return run->Start(ClientSettingsNow(), accounts);
  // The accounts are copied and stay those of the request, whereas the client settings are read
  // again at each attempt.
  QTimer::singleShot(kRelaunchMs, context_, [this, run, accounts, notStarted] {
    if (!Launch(run, accounts, notStarted)) notStarted();
  });
  return true;
}

void RunController::DeliverLog(const QString& text, int channel, LogColor color) {
  if (QThread::currentThread() == context_->thread()) {
    Show(text, channel, color);
    return;
  }
  // Captures copies, because the calling thread goes on before the line is shown.
  handOver_.Post([this, text, channel, color] { Show(text, channel, color); });
}

void RunController::Show(const QString& text, int channel, LogColor color) {
  panes_.show(text, channel, color);
  if (logFile_) logFile_->Append(text, channel);
}

void RunController::RemoveLastLogLine() {
  handOver_.RunAndWait([this] {
    panes_.removeLast();
    if (logFile_) logFile_->RemoveLast();
  });
}

void RunController::RemoveRecentLogLines(const QString& fragment) {
  // A reference is enough for fragment, since the caller stays in this method until the wait ends.
  handOver_.RunAndWait([this, &fragment] {
    panes_.removeRecent(fragment);
    if (logFile_) logFile_->RemoveRecent(fragment);
  });
}

// The password a manual run was given is known once its options are set.
void RunController::RunBegan(RunKind kind) {
  handOver_.RunAndWait([this, kind] {
    if (logFile_) {
      logFile_->AddSecrets({Options().manual.password});
      logFile_->RunBegan(kind);
    }
    if (kind == RunKind::Parking) scheduler_.BeginParkingRun();
    if (kind == RunKind::House) scheduler_.BeginHouseRun();
    if (!IsCycle(kind)) TellJobWatcher(kind, true);
  });
}

// The loop box, its hours and "换住房" as the window shows them now (the
// options follow every change of the controls).
void RunController::ArmCycle(RunKind kind) {
  handOver_.RunAndWait([this, kind] {
    const RunOptions options = Options();
    const CycleOptions parking = options.Of(RunKind::Parking);
    const CycleOptions house = options.Of(RunKind::House);
    if (kind == RunKind::Parking) scheduler_.ArmParkingCycle(parking.loop, parking.loopHours);
    if (kind == RunKind::House) {
      scheduler_.ArmHouseCycle(house.loop, house.loopHours, options.Ticked(RunKind::House, house_options::kMoveHouse));
    }
  });
}

void RunController::RunSummarised(const RunSummary& summary) {
  handOver_.Post([this, summary] {
    if (logFile_) logFile_->Summary(summary);
    // Some log-in succeeding is the site answering; every one failing is not.
    if (summary.accountsServed > 0) scheduler_.LoginsAnswered(summary.loginsFailed < summary.accountsServed);
  });
}

void RunController::RunEnded(RunKind kind) {
  // The scheduler and the watcher learn of the end before runEnded_ is called. The run is still
  // inside this hook then, so a start made from the handler can find it running and go through the
  // retry timer.
  handOver_.RunAndWait([this, kind] {
    if (logFile_) logFile_->RunEnded(kind);
    if (kind == RunKind::Parking) scheduler_.EndParkingRun();
    if (kind == RunKind::House) scheduler_.EndHouseRun();
    if (!IsCycle(kind)) TellJobWatcher(kind, false);
    if (runEnded_) runEnded_(kind);
  });
}

}  // namespace vantuo

#include "cli/cycle_service.h"

#include "games/house/house_state.h"
#include "history/cycle_due.h"
#include "run/saved_options.h"
#include "session/site_session.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>

namespace vantuo::cli {
namespace {

// A run that follows at once on the end of the one before waits this long
// for that run's thread to be done.
constexpr int kRelaunchMs = 20;

}  // namespace

RunOptions ServiceRunOptions(const GameRegistry& games, const RunSettings& saved, qsizetype accountCount) {
  const auto cycleOf = [&](RunKind kind, const CycleSettings& cycle, const CycleHours& hours) {
    return CycleOptions{QVector<bool>(accountCount, true), games.TickedNames(kind, cycle.options), cycle.loop,
                        LoopHours(cycle.loopText, hours)};
  };
  RunOptions options;
  options.cycles[RunKind::Parking] = cycleOf(RunKind::Parking, saved.parking, kParkingHours);
  options.cycles[RunKind::House] = cycleOf(RunKind::House, saved.house, kHouseHours);
  return options;
}

CycleService::CycleService(ConsoleHost& host, const Clock& schedulerClock, Clock& runClock, const Settings& settings,
                           CycleServiceConfig config, CycleServiceTimers timers)
    : host_(host),
      settings_(settings),
      config_(std::move(config)),
      storage_(StorageLocation::InFolder(config_.dataFolder, settings)),
      handOver_(&context_),
      scheduler_(*this, schedulerClock, timers.second, timers.parking, timers.startup),
      stores_(storage_),
      workers_(std::make_unique<WorkerPool>(host, runClock, settings, config_.pauseScale)) {
  const GameEnvironment games{scheduler_.houseCycle(), workers_.get(), &stores_};
  lists_ = config_.games(games);
  saved_ = BlankRunSettings(lists_);
  parkingRun_ = std::make_unique<TPostCarThread>(config_.games(games), host, runClock, settings, config_.pauseScale);
  houseRun_ = std::make_unique<THouseThread>(config_.games(games), host, runClock, settings, config_.pauseScale);
  // The hooks reach the scheduler on this thread while the run waits.
  host_.SetHooks({[this](RunKind kind) { handOver_.RunAndWait([this, kind] { Began(kind); }); },
                  [this](RunKind kind) { handOver_.RunAndWait([this, kind] { Arm(kind); }); },
                  [this](RunKind kind) { handOver_.RunAndWait([this, kind] { Ended(kind); }); },
                  [this](const RunSummary& summary) {
                    handOver_.RunAndWait([this, summary] { Summarised(summary); });
                  }});
  scheduler_.SetSiteDownAfter(settings.Number(keys::kNotifySiteDownAfterS));
}

CycleService::~CycleService() {
  RequestStop();
  Close();
  host_.SetHooks({});
}

bool CycleService::Prepare() {
  ReadSavedState();
  const StartupOptions cycles = ReadStartupOptions();
  return cycles.autoCar || cycles.autoHouse;
}

void CycleService::Start() {
  if (config_.keptDueTimes && !config_.once) {
    scheduler_.SetKeptDueTimes(KeptCycleDue(*config_.keptDueTimes, RunKind::Parking),
                               KeptCycleDue(*config_.keptDueTimes, RunKind::House));
  }
  scheduler_.StartClock();
  scheduler_.StartTimers();
  scheduler_.StartupCheckDue();  // the first check at once, not after 10 s
}

// One list's read at a run's start: true when the run may use what it holds.
// A list that cannot be read, or that was read before and has gone, is
// emptied and told once, when it turns so; a list that never was is empty.
bool CycleService::ReadFresh(StorageResult status, const QString& path, ListState& state) {
  const ListState before = state;
  if (status == StorageResult::Done) {
    state = ListState::Read;
  } else if (status == StorageResult::NoFile && before != ListState::Read && before != ListState::Trouble) {
    state = ListState::Missing;
  } else {
    state = ListState::Trouble;
  }
  if (state == ListState::Trouble && before != ListState::Trouble) {
    const QString file = QFileInfo(path).fileName();
    const QString reason = status == StorageResult::NoFile ? file + QStringLiteral(" 已不存在，本次不登录任何帐户")
                                                    : file + QStringLiteral(" 无法读取，本次不登录任何帐户");
    Notify({NoticeEvent::ListUnreadable, QString(), std::nullopt, QDateTime::currentSecsSinceEpoch(), reason});
  }
  return state != ListState::Trouble;
}

// The saved run settings, the accounts and the friend lists as they are now.
// When any of them cannot be read (or has gone), the run logs in no one
// rather than play on what was read before. With no saved run settings the
// window's defaults stand, with the games' default ticks.
void CycleService::ReadSavedState() {
  bool usable = true;
  RunSettings saved = BlankRunSettings(lists_);  // as the window's controls start
  const StorageResult settingsStatus = LoadRunSettings(storage_, saved);
  usable = ReadFresh(settingsStatus, storage_.PathOf(kRunSettingsFileName), runSettingsState_) && usable;
  if (settingsStatus == StorageResult::Done) {
    saved_ = saved;
  } else if (settingsStatus == StorageResult::NoFile && runSettingsState_ == ListState::Missing) {
    TickDefaults(lists_, saved);
    saved_ = saved;
  }
  usable = ReadFresh(stores_.accounts.Load(), stores_.accounts.path(), listStates_[0]) && usable;
  usable = ReadFresh(stores_.slaveWhitelist.Load(), stores_.slaveWhitelist.path(), listStates_[1]) && usable;
  usable = ReadFresh(stores_.bitePriority.Load(), stores_.bitePriority.path(), listStates_[2]) && usable;
  usable = ReadFresh(stores_.biteRest.Load(), stores_.biteRest.path(), listStates_[3]) && usable;
  usable = ReadFresh(stores_.biteShield.Load(), stores_.biteShield.path(), listStates_[4]) && usable;
  if (listStates_[0] != ListState::Read) stores_.accounts.Replace({});
  if (listStates_[1] != ListState::Read) stores_.slaveWhitelist.Replace({});
  if (listStates_[2] != ListState::Read) stores_.bitePriority.Replace({});
  if (listStates_[3] != ListState::Read) stores_.biteRest.Replace({});
  if (listStates_[4] != ListState::Read) stores_.biteShield.Replace({});
  // A run still walking a longer list keeps every account ticked.
  const AccountList fresh = usable ? stores_.accounts.Snapshot() : AccountList();
  const qsizetype ticked = std::max(accounts_.count(), fresh.count());
  accounts_ = fresh;
  RunOptions options = ServiceRunOptions(lists_, saved_, ticked);
  options.runMode = RunMode::Automatic;
  host_.SetOptions(options);
  host_.NoteSecrets(stores_.accounts.Snapshot().passwords);
}

StartupOptions CycleService::ReadStartupOptions() {
  return {saved_.parking.loop, saved_.house.loop, false};
}

// On this thread: no run is active before the site has answered, and a stop
// is carried out once the check's request has ended.
void CycleService::CheckSite() {
  const bool reachable = CheckSiteReachable(config_.client);
  const bool first = !siteChecked_;
  siteChecked_ = true;
  if (stopping_) return;
  scheduler_.SiteCheckAnswered(reachable);
  if (!config_.once) return;
  if (!reachable && first && siteDown_) siteDown_();
  if (reachable && !scheduler_.ParkingBusy() && !scheduler_.HouseBusy() && allRunsEnded_) allRunsEnded_();
}

void CycleService::Log(const QString& text, int channel, LogColor color) { host_.AppendLog(text, channel, color); }

bool CycleService::StartParkingRun(RunMode) { return Launch(*parkingRun_, RunKind::Parking); }

bool CycleService::StartHouseRun() { return Launch(*houseRun_, RunKind::House); }

// A run's thread is still finishing when the scheduler starts the next run
// from that run's end hook; the start is tried again shortly.
bool CycleService::Launch(GameRunThread& run, RunKind kind) {
  if (stopping_) return false;
  if (!run.Running()) {
    ReadSavedState();
    return run.Start(config_.client, accounts_);
  }
  QTimer::singleShot(kRelaunchMs, &context_, [this, &run, kind] {
    if (Launch(run, kind)) return;
    if (kind == RunKind::Parking) scheduler_.EndParkingRun();
    if (kind == RunKind::House) scheduler_.EndHouseRun();
  });
  return true;
}

void CycleService::Began(RunKind kind) {
  if (kind == RunKind::Parking) scheduler_.BeginParkingRun();
  if (kind == RunKind::House) scheduler_.BeginHouseRun();
}

// The loop boxes and hours as the run's options hold them; with --once no
// cycle is armed.
void CycleService::Arm(RunKind kind) {
  const RunOptions options = host_.Options();
  if (kind == RunKind::Parking) {
    const CycleOptions parking = options.Of(RunKind::Parking);
    scheduler_.ArmParkingCycle(parking.loop && !config_.once, parking.loopHours);
  }
  if (kind == RunKind::House) {
    const CycleOptions house = options.Of(RunKind::House);
    scheduler_.ArmHouseCycle(house.loop && !config_.once, house.loopHours,
                             options.Ticked(RunKind::House, house_options::kMoveHouse));
  }
  KeepDueTime(kind);
}

void CycleService::KeepDueTime(RunKind kind) {
  if (!config_.keptDueTimes || config_.once) return;
  const std::optional<qint64> due =
      kind == RunKind::Parking ? scheduler_.ParkingDueAtMs() : scheduler_.HouseDueAtMs();
  KeepCycleDue(*config_.keptDueTimes, kind, due);
}

void CycleService::Ended(RunKind kind) {
  if (kind == RunKind::Parking) scheduler_.EndParkingRun();
  if (kind == RunKind::House) scheduler_.EndHouseRun();
  const bool idle = !scheduler_.ParkingBusy() && !scheduler_.HouseBusy();
  if (config_.once && idle && allRunsEnded_) allRunsEnded_();
}

// A run in which some log-in succeeded saw the site answer; one in which
// every log-in failed counts as the site not answering.
void CycleService::Summarised(const RunSummary& summary) {
  if (summary.accountsServed > 0) scheduler_.LoginsAnswered(summary.loginsFailed < summary.accountsServed);
}

void CycleService::Notify(const Notice& notice) {
  if (config_.notify) config_.notify(notice);
}

void CycleService::RequestStop() {
  stopping_ = true;
  handOver_.Close();  // a run waiting in a hook goes on at once
  parkingRun_->RequestStop();
  houseRun_->RequestStop();
  workers_->RequestStop();
}

// The workers last: a run may start one until it has ended.
void CycleService::Close() {
  parkingRun_->Wait();
  houseRun_->Wait();
  if (stopping_) workers_->RequestStop();
  workers_->WaitAll();
}

}  // namespace vantuo::cli

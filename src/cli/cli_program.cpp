#include "cli/cli_program.h"

#include "cli/console_host.h"
#include "cli/house_command.h"
#include "cli/parking_command.h"
#include "cli/service_command.h"
#include "cli/storage_commands.h"
#include "cli/systemd_unit.h"
#include "demosite/demo_site.h"
#include "games/built_in_games.h"
#include "logs/log_file.h"
#include "run/run_context.h"
#include "session/site_session.h"
#include "storage/list_stores.h"
#include "storage/run_settings.h"

#include <QDir>

namespace vantuo::cli {
namespace {

constexpr quint32 kDemoSeed = 1;
constexpr int kDemoAccounts = 5;

// Park and ticket; move house and send the pets to work; both cycles on.
RunSettings DemoRunSettings() {
  RunSettings run;
  run.parking.options[0] = run.parking.options[1] = true;
  run.house.options[0] = run.house.options[2] = true;
  return run;
}

ClientSettings ClientSettingsFrom(const Settings& settings, bool loopbackDemo) {
  ClientSettings client = ReadClientSettings(settings);
  // The demo site is on this computer: no proxy stands between.
  if (!loopbackDemo) client.proxy = DiscoverProxy();
  return client;
}

}  // namespace

CliProgram::CliProgram(CliOptions options, QTextStream& out, QTextStream& err)
    : options_(std::move(options)), out_(out), err_(err) {}

CliProgram::~CliProgram() = default;

int CliProgram::Run() {
  if (options_.demo && !StartDemo()) {
    err_ << "vantuo-cli: the demo site could not start\n";
    return 1;
  }
  if (!PrepareDataFolder()) return 1;
  const int status = options_.command.isEmpty() ? RunDemoTour() : Dispatch(options_.command);
  // A run that put nothing in the folder it made (a usage error, a refused
  // entry, a listing) leaves no folder behind either.
  if (!madeFolder_.isEmpty()) RemoveEmptyFoldersUpTo(dataFolder_, madeFolder_);
  return status;
}

bool CliProgram::StartDemo() {
  demo::DemoOptions demoOptions;
  demoOptions.seed = kDemoSeed;
  demoOptions.accountCount = kDemoAccounts;
  demoSite_ = std::make_unique<demo::DemoSite>(demoOptions);
  if (!demoSite_->Start()) return false;
  options_.site = demoSite_->root();
  if (options_.dataDir.isEmpty()) {
    demoFolder_ = std::make_unique<QTemporaryDir>();
    if (!demoFolder_->isValid()) return false;
    options_.dataDir = demoFolder_->path();
  }
  return true;
}

bool CliProgram::PrepareDataFolder() {
  const QString folder = DataFolderPath(options_.dataDir);
  if (DataFolderState(folder) == FolderState::Unusable) {
    err_ << "vantuo-cli: the data folder cannot be read\n";
    return false;
  }
  madeFolder_ = FirstMissingFolder(folder);
  dataFolder_ = ResolveDataFolder(options_.dataDir);
  if (dataFolder_.isEmpty()) {
    err_ << "vantuo-cli: the data folder cannot be used\n";
    return false;
  }
  settings_ = Settings(QDir(dataFolder_).filePath(QStringLiteral("vantuo.ini")));
  for (const QString& assignment : options_.settingOverrides) settings_.Override(assignment);
  if (!options_.site.isEmpty()) settings_.Set(keys::kSiteRoot, options_.site);

  // A fresh demo folder starts with the demo site's accounts, and run
  // settings that play what the tour plays.
  if (demoSite_ && demoFolder_) {
    const StorageLocation location = StorageLocation::InFolder(dataFolder_, settings_);
    AccountStore accounts(location);
    AccountList list;
    for (const demo::DemoAccount& account : demoSite_->Accounts()) list.Append(account.email, account.password);
    if (accounts.Save(list) != kStorageDone || SaveRunSettings(location, DemoRunSettings()) != kStorageDone) {
      err_ << "vantuo-cli: the demo accounts could not be written\n";
      return false;
    }
  }
  return true;
}

int CliProgram::Dispatch(const QStringList& command) {
  const QString& name = command.front();
  if (IsStorageCommand(name)) return RunStorageCommand(command, dataFolder_, settings_, out_, err_);
  if (name == QLatin1String("check-site")) {
    if (command.size() == 1) return RunCheckSite();
    err_ << "vantuo-cli: check-site takes no arguments\n";
    return 2;
  }
  if (name == QLatin1String("parking") || name == QLatin1String("house")) return RunGame(command);
  if (name == QLatin1String("run")) {
    return RunCyclesCommand(command, {dataFolder_, settings_, ClientSettingsFrom(settings_, demoSite_ != nullptr),
                                      options_.pauseScale, options_.logFormat, PaneLog(), out_, err_});
  }
  if (name == QLatin1String("service")) {
    return RunServiceUnitCommand(command, dataFolder_, demoSite_ != nullptr, out_, err_);
  }
  err_ << "vantuo-cli: unknown command " << name << " (vantuo-cli --help shows the usage)\n";
  return 2;
}

LogFile& CliProgram::PaneLog() {
  if (!logFile_) logFile_ = std::make_unique<LogFile>(dataFolder_, settings_, logClock_);
  return *logFile_;
}

int CliProgram::RunCheckSite() {
  ConsoleHost host(out_, options_.logFormat, &PaneLog());
  SystemClock clock;
  const RunContext context(host, clock, settings_, options_.pauseScale);
  if (CheckSiteReachable(ClientSettingsFrom(settings_, demoSite_ != nullptr))) return 0;
  context.Log(QStringLiteral("网络链接不正常"), kParkingPane, kRed);
  return 3;
}

int CliProgram::RunGame(const QStringList& command) {
  AccountStore accounts(StorageLocation::InFolder(dataFolder_, settings_));
  if (accounts.Load() == kStorageFailed) {
    err_ << "vantuo-cli: the account list cannot be read\n";
    return 1;
  }
  ConsoleHost host(out_, options_.logFormat, &PaneLog());
  host.NoteSecrets(accounts.Snapshot().passwords);
  SystemClock clock;
  RunContext context(host, clock, settings_, options_.pauseScale);
  const ClientSettings client = ClientSettingsFrom(settings_, demoSite_ != nullptr);
  HouseCycleState cycle;
  cycle.StartCycle();
  ListStores stores(StorageLocation::InFolder(dataFolder_, settings_));
  // The workers the games start are waited for before the command ends, so
  // that all their lines are printed.
  WorkerPool workers(host, clock, settings_, options_.pauseScale);
  const GameRegistry games = BuiltInGames({cycle, &workers, &stores});
  const int status = command.front() == QLatin1String("house")
                         ? RunHouseCommand(command, context, client, accounts.Snapshot(), games, err_)
                         : RunParkingCommand(command, context, client, accounts.Snapshot(), games, err_);
  workers.WaitAll();
  return status;
}

int CliProgram::RunDemoTour() {
  if (!demoSite_) {
    err_ << "vantuo-cli: no command given (vantuo-cli --help shows the usage)\n";
    return 2;
  }
  out_ << "demo site: " << demoSite_->root() << "\n";
  out_.flush();
  // Park and ticket, then move house and send the pets to work.
  const int parking = RunGame({QStringLiteral("parking"), QStringLiteral("--options"), QStringLiteral("11")});
  if (parking != 0) return parking;
  return RunGame({QStringLiteral("house"), QStringLiteral("--options"), QStringLiteral("101")});
}

}  // namespace vantuo::cli

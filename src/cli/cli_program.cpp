#include "cli/cli_program.h"

#include "cli/config_command.h"
#include "cli/console_host.h"
#include "cli/console_notices.h"
#include "cli/friends_commands.h"
#include "cli/history_commands.h"
#include "cli/house_command.h"
#include "cli/notify_commands.h"
#include "cli/options_command.h"
#include "cli/parking_command.h"
#include "cli/run_arguments.h"
#include "cli/sell_command.h"
#include "cli/service_command.h"
#include "cli/storage_commands.h"
#include "cli/systemd_unit.h"
#include "demosite/demo_launch.h"
#include "engine/engine_services.h"
#include "games/built_in_games.h"
#include "logs/log_file.h"
#include "logs/qt_messages.h"
#include "platform/data_file.h"
#include "run/run_context.h"
#include "run/saved_options.h"
#include "session/site_session.h"
#include "storage/run_settings.h"

#include <QDir>
#include <QUrl>

namespace vantuo::cli {
namespace {

// What the demo plays, as option digits in the window's order: park, ticket,
// start the team races, trade friends and refuel team-mates' cars; move house,
// send the pets to work, work the gardens (harvest, sow, steal, help) and bite
// friends. The tour's runs and a fresh demo folder's saved run settings alike.
const QString kDemoParkingOptions = QStringLiteral("1101110");
const QString kDemoHouseOptions = QStringLiteral("101101100101");

void TickDigits(const QString& digits, QVector<bool>& options) {
  for (qsizetype i = 0; i < digits.size() && i < options.size(); ++i) options[i] = digits.at(i) == QLatin1Char('1');
}

// The demo's options with both loop boxes ticked.
RunSettings DemoRunSettings(const GameRegistry& games) {
  RunSettings run = BlankRunSettings(games);
  TickDigits(kDemoParkingOptions, run.parking.options);
  TickDigits(kDemoHouseOptions, run.house.options);
  return run;
}

// The commands that play or write the lists hold the data folder's lock;
// the listings, the history's answers, the site check and the unit file never
// wait for it.
bool PlaysOrWrites(const QStringList& command) {
  if (command.isEmpty()) return true;  // the demo tour
  const QString& name = command.front();
  if (IsStorageCommand(name)) return !IsStorageListing(command);
  return name == QLatin1String("parking") || name == QLatin1String("house") || name == QLatin1String("sell") ||
         name == QLatin1String("run") || IsFriendsCommand(name);
}

}  // namespace

CliProgram::CliProgram(CliOptions options, QTextStream& out, QTextStream& err, GameList games)
    : options_(std::move(options)), out_(out), err_(err), games_(std::move(games)), lists_(games_({listsCycle_})) {}

CliProgram::~CliProgram() = default;

int CliProgram::Run() {
  if (const QString fault = lists_.Fault(); !fault.isEmpty()) {
    err_ << "vantuo-cli: the games do not fit together: " << fault << '\n';
    return 1;
  }
  if (options_.demo && !StartDemo()) {
    err_ << "vantuo-cli: the demo site could not start\n";
    return 1;
  }
  if (!PrepareDataFolder()) return 1;
  int status = kRan;
  if (!PlaysOrWrites(options_.command) || TakeFolderLock(&status)) {
    status = options_.command.isEmpty() ? RunDemoTour() : Dispatch(options_.command);
  }
  folderLock_.reset();  // its file goes before the folder is looked at
  // A run that put nothing in the folder it made (a usage error, a refused
  // entry, a listing) leaves no folder behind either.
  if (!madeFolder_.isEmpty()) RemoveEmptyFoldersUpTo(dataFolder_, madeFolder_);
  return status;
}

bool CliProgram::StartDemo() {
  demo_ = std::make_unique<DemoLaunch>();
  if (!demo_->Start(options_.dataDir)) return false;
  options_.site = demo_->siteRoot();
  options_.dataDir = demo_->dataDir();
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
  if (const QString refused = FirstRefusedDataFile(dataFolder_); !refused.isEmpty()) {
    err_ << "vantuo-cli: " << NotRegularFileText(refused) << "; the data folder cannot be used\n";
    return false;
  }
  settings_ = Settings(QDir(dataFolder_).filePath(kSettingsFileName));
  if (settings_.FileRefused()) {
    err_ << "vantuo-cli: " << NotRegularFileText(settings_.iniPath()) << "; the data folder cannot be used\n";
    return false;
  }
  for (const QString& assignment : options_.settingOverrides) settings_.Override(assignment);
  if (!options_.site.isEmpty()) settings_.Set(keys::kSiteRoot, options_.site);

  // A fresh demo folder starts with the demo site's accounts, and run
  // settings that play what the tour plays.
  if (demo_) {
    const StorageLocation location = StorageLocation::InFolder(dataFolder_, settings_);
    if (!demo_->FillFreshFolder(location) ||
        (demo_->MadeFolder() && SaveRunSettings(location, DemoRunSettings(lists_)) != StorageResult::Done)) {
      err_ << "vantuo-cli: the demo accounts could not be written\n";
      return false;
    }
  }
  return true;
}

bool CliProgram::TakeFolderLock(int* status) {
  folderLock_ = std::make_unique<DataFolderLock>(dataFolder_);
  switch (folderLock_->Take()) {
    case FolderLockResult::Taken: return true;
    case FolderLockResult::HeldByOther:
      err_ << "vantuo-cli: the data folder is in use by " << HolderText(folderLock_->holder()) << '\n';
      *status = kFolderInUse;
      break;
    case FolderLockResult::Failed:
      err_ << "vantuo-cli: the data folder cannot be locked (" << folderLock_->path() << ")\n";
      *status = 1;
      break;
  }
  err_.flush();
  folderLock_.reset();
  return false;
}

int CliProgram::Dispatch(const QStringList& command) {
  const QString& name = command.front();
  if (IsOptionsCommand(name)) return RunOptionsCommand(command, lists_, options_.logFormat, out_, err_);
  if (IsStorageCommand(name)) {
    const PasswordReader readPassword = ConsolePasswordReader(err_);
    return RunStorageCommand(command, dataFolder_, settings_, lists_,
                             {out_, err_, readPassword, options_.logFormat == LogFormat::Tsv});
  }
  if (IsHistoryCommand(name)) return RunHistoryCommand(command, dataFolder_, settings_, options_.logFormat, out_, err_);
  if (IsConfigCommand(name)) return RunConfigCommand(command, settings_, out_, err_);
  if (name == QLatin1String("check-site")) {
    if (command.size() == 1) return RunCheckSite();
    err_ << "vantuo-cli: check-site takes no arguments\n";
    return 2;
  }
  if (name == QLatin1String("parking") || name == QLatin1String("house") || name == QLatin1String("sell") ||
      IsFriendsCommand(name)) {
    return RunGame(command);
  }
  if (name == QLatin1String("run")) {
    return RunCyclesCommand(command,
                            {EngineSetupHere(), settings_, options_.pauseScale, options_.logFormat, PaneLog(), out_, err_});
  }
  if (IsNotifyCommand(name)) {
    return RunNotifyCommand(command, dataFolder_, settings_, ClientSettingsFor(settings_, demo_ != nullptr), out_, err_);
  }
  if (name == QLatin1String("service")) {
    const int status = RunServiceUnitCommand(
        command, {dataFolder_, options_.site, !options_.settingOverrides.isEmpty(), demo_ != nullptr}, out_, err_);
    // The unit makes the folder writable for the service, which needs it to exist.
    if (status == 0 && command.value(1) == QLatin1String("install")) madeFolder_.clear();
    return status;
  }
  err_ << "vantuo-cli: unknown command " << name << " (vantuo-cli --help shows the usage)\n";
  return 2;
}

EngineSetup CliProgram::EngineSetupHere() const { return {dataFolder_, games_, demo_ != nullptr}; }

LogFile& CliProgram::PaneLog() {
  if (!logFile_) {
    logFile_ = std::make_unique<LogFile>(dataFolder_, settings_, logClock_, &logTrouble_);
    RouteQtMessagesTo(logFile_.get());
  }
  return *logFile_;
}

int CliProgram::RunCheckSite() {
  const ClientSettings client = ClientSettingsFor(settings_, demo_ != nullptr);
  if (!SiteRootIsSet(client.siteRoot, err_)) return kUsageError;
  ConsoleHost host(out_, options_.logFormat, &PaneLog());
  SystemClock clock;
  const RunContext context(host, clock, settings_, options_.pauseScale);
  if (CheckSiteReachable(client)) {
    // A root may carry a user and password: they are no part of the answer.
    out_ << "the site answers: " << QUrl(client.siteRoot).toDisplayString(QUrl::RemoveUserInfo) << '\n';
    out_.flush();
    return 0;
  }
  context.Log(QStringLiteral("网络链接不正常"), kParkingPane, kRed);
  return 3;
}

int CliProgram::RunGame(const QStringList& command) {
  AccountStore accounts(StorageLocation::InFolder(dataFolder_, settings_));
  if (accounts.Load() == StorageResult::Failed) {
    err_ << "vantuo-cli: the account list cannot be read\n";
    return 1;
  }
  ConsoleHost host(out_, options_.logFormat, &PaneLog());
  host.NoteSecrets(accounts.Snapshot().passwords);
  // A password given on the command line is as secret as a stored one.
  if (const qsizetype at = command.indexOf(QStringLiteral("--password")); at >= 0 && at + 1 < command.size()) {
    host.NoteSecrets({command.at(at + 1)});
  }
  SystemClock clock;
  RunContext context(host, clock, settings_, options_.pauseScale);
  EngineServices engine(EngineSetupHere(), settings_, PaneLog());
  ConsoleNotices notices(engine, err_);
  notices.Attach(host);
  const ClientSettings client = engine.Client();
  HouseCycleState cycle;
  cycle.StartCycle();
  // The workers the games start are waited for before the command ends, so
  // that all their lines are printed.
  WorkerPool workers(host, clock, settings_, options_.pauseScale);
  const GameRegistry games = engine.Games({cycle, &workers, &engine.stores()});
  const QString& name = command.front();
  int status = kRan;
  if (name == QLatin1String("house")) {
    status = RunHouseCommand(command, context, client, accounts.Snapshot(), games, err_);
  } else if (name == QLatin1String("sell")) {
    status = RunSellCommand(command, context, client, accounts.Snapshot(), games, err_);
  } else if (IsFriendsCommand(name)) {
    status = RunFriendsCommand(command, context, client, accounts.Snapshot(), games, err_);
  } else {
    status = RunParkingCommand(command, context, client, accounts.Snapshot(), games, err_);
  }
  workers.WaitAll();
  engine.FinishNotices(kNoticeFinishMs);
  return status;
}

int CliProgram::RunDemoTour() {
  if (!demo_) {
    err_ << "vantuo-cli: no command given (vantuo-cli --help shows the usage)\n";
    return 2;
  }
  out_ << "demo site: " << demo_->siteRoot() << "\n";
  out_.flush();
  // The demo's parking and house runs; then the sale of the fruit; then the
  // first account accepts its waiting friend requests and invites friends of
  // friends.
  int outcome = RunGame({QStringLiteral("parking"), QStringLiteral("--options"), kDemoParkingOptions});
  if (outcome == 0) outcome = RunGame({QStringLiteral("house"), QStringLiteral("--options"), kDemoHouseOptions});
  if (outcome == 0) outcome = RunGame({QStringLiteral("sell")});
  // The demo account itself, whatever the data folder holds (its words never
  // reach a process list).
  const demo::DemoAccount first = demo_->site().Accounts().value(0);
  const QStringList account{QStringLiteral("--email"), first.email, QStringLiteral("--password"), first.password};
  if (outcome == 0) outcome = RunGame(QStringList{QStringLiteral("approve")} + account);
  if (outcome == 0) {
    outcome = RunGame(QStringList{QStringLiteral("invite")} + account +
                      QStringList{QStringLiteral("--message"), QStringLiteral("一起玩游戏吧")});
  }
  PrintDemoSiteSummary();
  return outcome;
}

// What the site received of the requests no pane line stands for one to one
// (comforts are never logged), so that the tour shows them all.
void CliProgram::PrintDemoSiteSummary() {
  const auto posts = [this](const char* path) {
    int count = 0;
    for (const demo::DemoRequest& request : demo_->site().Requests()) {
      if (request.method == QLatin1String("POST") && request.target == QLatin1String(path)) ++count;
    }
    return count;
  };
  out_ << "demo site received: " << posts("/slave/buy.php") << " purchase, " << posts("/slave/comfort1.php")
       << " comfort, " << posts("/parking/teamoil.php") << " refuel and " << posts("/parking/teambegin.php")
       << " race-start requests\n";
  out_.flush();
}

}  // namespace vantuo::cli

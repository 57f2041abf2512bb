// The desktop program: one instance per user, the main window in the tray.

#include "app/run_starters.h"
#include "history/notice_delivery.h"
#include "notify/channel_report.h"
#include "notify/daily_digest.h"
#include "notify/notice_channels.h"
#include "notify/notices.h"
#include "demosite/demo_launch.h"
#include "logs/qt_messages.h"
#include "platform/data_file.h"
#include "platform/data_folder_lock.h"
#include "platform/version.h"
#include "shell/about_window.h"
#include "shell/qt_translations.h"
#include "shell/single_instance.h"
#include "shell/tfr_bite1.h"
#include "shell/tfr_config.h"
#include "shell/tfr_friend_list.h"
#include "shell/tfr_main.h"
#include "shell/tfr_user.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QMessageBox>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <variant>

namespace {

using namespace vantuo;

struct ProgramOptions {
  QString dataFolder;
  QString site;
  QStringList assignments;
  bool demo = false;
};

const char kUsage[] =
    "usage: vantuo [--data-dir DIR] [--site URL] [--set group/key=value]... [--demo]\n"
    "       vantuo --help | --version\n"
    "The desktop program of 万拓网助手 in the tray. --data-dir: the data folder (default\n"
    "~/.local/share/vantuo); --site: the site's address for this run; --set: one setting for this\n"
    "run; --demo: the built-in demo site, in a fresh folder of demo accounts unless --data-dir is\n"
    "given. \"man vantuo\" tells the rest; vantuo-cli is the same engine without windows.\n";

// Qt's own options, which QApplication takes out of the arguments: accepted
// here so that the options are read before there is a QApplication.
const char* const kQtValueOptions[] = {"platform", "platformpluginpath", "platformtheme", "plugin", "style",
                                       "stylesheet", "session", "display", "geometry", "qwindowgeometry",
                                       "qwindowtitle", "qwindowicon", "name", "title", "qmljsdebugger"};
const char* const kQtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// Read before the window's application, which needs a display: --help,
// --version and a usage error (one line on standard error, exit 2) answer
// without one, over ssh and in scripts. Either the options or the exit status.
std::variant<ProgramOptions, int> ParseOptions(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  QCommandLineParser parser;
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
  const QCommandLineOption version(QStringLiteral("version"), QString());
  const QCommandLineOption dataDir(QStringLiteral("data-dir"), QString(), QStringLiteral("DIR"));
  const QCommandLineOption site(QStringLiteral("site"), QString(), QStringLiteral("URL"));
  const QCommandLineOption set(QStringLiteral("set"), QString(), QStringLiteral("group/key=value"));
  const QCommandLineOption demo(QStringLiteral("demo"), QString());
  parser.addOptions({help, version, dataDir, site, set, demo});
  for (const char* name : kQtValueOptions) {
    parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("VALUE")));
  }
  for (const char* name : kQtFlagOptions) parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString()));
  if (!parser.parse(arguments) || !parser.positionalArguments().isEmpty()) {
    const QString error = parser.errorText().isEmpty() ? QStringLiteral("unexpected argument") : parser.errorText();
    std::fprintf(stderr, "vantuo: %s (vantuo --help shows the usage)\n", error.toUtf8().constData());
    return 2;
  }
  if (parser.isSet(help)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (parser.isSet(version)) {
    std::printf("%s\n", VersionText().toUtf8().constData());
    return 0;
  }
  return ProgramOptions{parser.value(dataDir), parser.value(site), parser.values(set), parser.isSet(demo)};
}

// The demo site on 127.0.0.1 and its data folder.
std::unique_ptr<DemoLaunch> StartDemo(ProgramOptions& options) {
  auto demo = std::make_unique<DemoLaunch>();
  if (!demo->Start(options.dataFolder)) return nullptr;
  options.site = demo->siteRoot();
  options.dataFolder = demo->dataDir();
  return demo;
}

// The exit status when another program holds the data folder (as vantuo-cli's).
constexpr int kFolderInUse = 4;

// The data folder's lock, held while the window lives: the window plays and
// writes the lists. Refused: one line on standard error and a message box,
// then the program ends (it does not stay open read-only: every page of it
// can start a run or edit a list).
FolderLockResult TakeFolderLock(DataFolderLock& lock) {
  const FolderLockResult result = lock.Take();
  if (result == FolderLockResult::Taken) return result;
  const QString holder = result == FolderLockResult::HeldByOther ? HolderText(lock.holder()) : QString();
  QTextStream err(stderr);
  if (result == FolderLockResult::HeldByOther) {
    err << "vantuo: the data folder is in use by " << holder << Qt::endl;
    QMessageBox::warning(nullptr, kProductName,
                         QStringLiteral("数据文件夹正由 %1 使用，本程序退出。").arg(holder));
  } else {
    err << "vantuo: the data folder cannot be locked (" << lock.path() << ")" << Qt::endl;
    QMessageBox::critical(nullptr, kProductName, QStringLiteral("无法锁定数据文件夹。"));
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  std::variant<ProgramOptions, int> parsed = ParseOptions(argc, argv);
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  ProgramOptions& options = std::get<ProgramOptions>(parsed);
  RouteQtMessagesTo(nullptr);  // to the log file once it is made
  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("QMV"));
  QCoreApplication::setApplicationName(QStringLiteral("vantuo"));
  QApplication::setQuitOnLastWindowClosed(false);  // the window lives on in the tray
  QApplication::setFont(SongFont(12));
  InstallQtTranslations(app);
  std::unique_ptr<DemoLaunch> demo;
  if (options.demo && !(demo = StartDemo(options))) {
    QMessageBox::critical(nullptr, kProductName, QStringLiteral("演示站点无法启动。"));
    return 1;
  }
  // A demo in a fresh folder keeps everything there: its own instance lock,
  // start-up options and autostart entry, so it runs beside the real program
  // and leaves the user's own options alone.
  const bool demoFolder = demo && demo->MadeFolder();

  SingleInstance instance(demoFolder ? options.dataFolder : QString());
  if (!instance.Acquire()) {
    QMessageBox::information(nullptr, kProductName, kAlreadyRunningMessage);
    return 0;
  }

  const QString dataFolder = ResolveDataFolder(options.dataFolder);
  if (dataFolder.isEmpty()) {
    QMessageBox::critical(nullptr, kProductName, QStringLiteral("无法创建数据文件夹。"));
    return 1;
  }
  DataFolderLock folderLock(dataFolder);
  switch (TakeFolderLock(folderLock)) {
    case FolderLockResult::Taken: break;
    case FolderLockResult::HeldByOther: return kFolderInUse;
    case FolderLockResult::Failed: return 1;
  }
  if (const QString refused = FirstRefusedDataFile(dataFolder); !refused.isEmpty()) {
    QMessageBox::critical(nullptr, kProductName, NotRegularFileText(refused));
    return 1;
  }
  Settings settings(QDir(dataFolder).filePath(kSettingsFileName));
  for (const QString& assignment : options.assignments) settings.Override(assignment);
  if (!options.site.isEmpty()) settings.Set(keys::kSiteRoot, options.site);
  const StorageLocation location = StorageLocation::InFolder(dataFolder, settings);
  if (demo) {
    if (!demo->FillFreshFolder(location)) {
      QMessageBox::critical(nullptr, kProductName, QStringLiteral("无法写入演示帐户。"));
      return 1;
    }
    QTextStream out(stdout);  // told once the folder holds the demo accounts
    out << "demo site: " << demo->siteRoot() << "\ndata folder: " << dataFolder << Qt::endl;
  }
  ListStores stores(location);
  SystemClock runClock;
  LogFile logFile(dataFolder, settings, runClock);
  RouteQtMessagesTo(&logFile);
  // The run history, its notice channels and the notices' lines in the log
  // file live as long as the program (the sinks go after the store that lists them).
  LogFileNotices fileNotices(logFile);
  HistoryStore history(dataFolder);
  history.AddNoticeSink(&fileNotices);
  logFile.AddSecrets(NoticeChannelSecrets(settings));
  NoticeDeliveryOptions deliveryOptions;
  deliveryOptions.retrySeconds = NoticeRetryIntervals(settings);
  deliveryOptions.logLine = [&logFile](const QString& line) { logFile.NoticeNote(line); };
  ClientSettings noticeClient = ReadClientSettings(settings);
  if (!demo) noticeClient.proxy = DiscoverProxy();
  ClientSettings channelClient = noticeClient;
  channelClient.abandon = deliveryOptions.abandon;
  NoticeChannels channels = MakeNoticeChannels(settings, channelClient);
  for (const ChannelError& error : channels.errors) {
    logFile.NoticeNote(error.message + QStringLiteral("; the channel ") + error.channel + QStringLiteral(" sends nothing"));
  }
  NoticeDelivery delivery(history, std::move(channels.channels), std::move(deliveryOptions));
  const bool sendFailures = settings.Number(keys::kNotifyFailures) == 1;
  if (sendFailures) history.AddNoticeSink(&delivery);
  std::unique_ptr<DailyDigest> digest;
  if (const std::optional<QTime> at = DigestTime(settings);
      at && settings.Number(keys::kNotifyDailyDigest) == 1 && delivery.channelCount() > 0) {
    digest = std::make_unique<DailyDigest>(history, delivery, *at);
  }

  ShellServices services;
  services.settings = &settings;
  services.storage = location;
  services.accounts = &stores.accounts;
  services.history = &history;
  const QString startupOptionsFile = demoFolder ? QDir(dataFolder).filePath(QStringLiteral("startup.ini")) : QString();
  services.startupOptionsFile = startupOptionsFile;
  services.placesFile = QDir(dataFolder).filePath(QStringLiteral("places.ini"));
  if (demo) services.discoverProxy = [] { return ProxySettings{}; };  // the demo site is on this computer
  services.logFile = &logFile;
  if (settings.Number(keys::kNotifyRunSummary) == 1 && delivery.channelCount() > 0) {
    services.runSummarised = [&delivery](const RunSummary& summary) {
      if (IsCycle(summary.kind)) delivery.Deliver(RunSummaryNotice(summary, QDateTime::currentSecsSinceEpoch()));
    };
  }
  services.testNotices = [&settings, noticeClient] { return TestNoticeChannels(settings, noticeClient).lines; };
  const GameList games = &BuiltInGames;
  services.games = games;
  QtSchedulerTimer secondTimer, parkingTimer, startupTimer;  // the scheduler's, on this thread
  services.time = {&runClock, &runClock, &secondTimer, &parkingTimer, &startupTimer};
  services.makeRun = [games, &runClock, &settings, &stores](RunKind kind, RunHost& host, HouseCycleState& cycle,
                                                             WorkerPool& workers) -> std::unique_ptr<RunStarter> {
    return std::make_unique<GameRunStarter>(kind, games({cycle, &workers, &stores}), host, runClock, settings);
  };

  if (QTextStream err(stderr); !WindowGamesFit(services, err)) return 1;
  // The windows in their order; only the main window is shown. The dialogs
  // show their messages in message boxes.
  TfrMain window(std::move(services));
  const QString autostartFile = demoFolder ? QDir(dataFolder).filePath(QStringLiteral("autostart/vantuo.desktop"))
                                           : AutostartEntry::DefaultEntryFile();
  // The dialogs are made when their menu item is first used.
  using Window = TfrMain::Window;
  window.AttachWindowMaker(Window::About, [] { return std::make_unique<AboutWindow>(); });
  window.AttachWindowMaker(Window::Accounts, [&] {
    auto manager = std::make_unique<TfrUser>(stores.accounts, MessageFunction{}, &window);
    QObject::connect(manager.get(), &TfrUser::AccountsSaved, &window, &TfrMain::ReloadAccounts);
    return manager;
  });
  window.AttachWindowMaker(Window::StartupOptions, [&] {
    auto options = std::make_unique<TfrConfig>(
        StartupOptionsFile(startupOptionsFile, AutostartEntry(autostartFile, QCoreApplication::applicationFilePath())),
        MessageFunction{}, &window);
    QObject::connect(options.get(), &TfrConfig::InstallOptionChosen, &window, &TfrMain::SetAutoInstallApps);
    return options;
  });
  window.AttachWindowMaker(Window::SlaveWhitelist, [&] {
    return std::make_unique<TfrFriendList>(QStringLiteral("frSlave"), QStringLiteral("朋友买卖白名单"),
                                           FileOf(stores.slaveWhitelist), MessageFunction{}, &window);
  });
  window.AttachWindowMaker(Window::BitePriority, [&] {
    return std::make_unique<TfrFriendList>(QStringLiteral("frBite"), QStringLiteral("优先咬人白名单"),
                                           FileOf(stores.bitePriority), MessageFunction{}, &window);
  });
  window.AttachWindowMaker(Window::BiteRest, [&] {
    return std::make_unique<TfrFriendList>(QStringLiteral("frBite2"), QStringLiteral("咬人优先休息白名单"),
                                           FileOf(stores.biteRest), MessageFunction{}, &window);
  });
  window.AttachWindowMaker(Window::BiteShield,
                           [&] { return std::make_unique<TfrBite1>(stores.biteShield, MessageFunction{}, &window); });
  QObject::connect(&window, &TfrMain::Ended, &app, &QCoreApplication::quit, Qt::QueuedConnection);
  window.show();
  const int status = app.exec();

  // Exiting ends the program at once: runs still active stop where they are,
  // without waiting for the requests they have under way.
  delivery.Stop();  // the notices not sent yet stay queued for the next start
  instance.Release();
  logFile.Flush();  // the lines still held: the destructors are skipped
  folderLock.Release();
  if (demo) demo->RemoveFreshFolder();
  std::fflush(nullptr);
  std::_Exit(status);
}

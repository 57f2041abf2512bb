// The desktop program: one instance per user, the main window in the tray.

#include "app/run_starters.h"
#include "shell/about_window.h"
#include "shell/single_instance.h"
#include "shell/tfr_main.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>

namespace {

using namespace vantuo;

struct ProgramOptions {
  QString dataFolder;
  QString site;
  QStringList assignments;
};

ProgramOptions ParseOptions(const QApplication& app) {
  QCommandLineParser parser;
  parser.addHelpOption();
  const QCommandLineOption dataDir(QStringLiteral("data-dir"), QStringLiteral("Data folder."), QStringLiteral("DIR"));
  const QCommandLineOption site(QStringLiteral("site"), QStringLiteral("Site root address."), QStringLiteral("URL"));
  const QCommandLineOption set(QStringLiteral("set"), QStringLiteral("Overrides one setting for this run."),
                               QStringLiteral("group/key=value"));
  parser.addOptions({dataDir, site, set});
  parser.process(app);
  return {parser.value(dataDir), parser.value(site), parser.values(set)};
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("QMV"));
  QCoreApplication::setApplicationName(QStringLiteral("vantuo"));
  QApplication::setQuitOnLastWindowClosed(false);  // the window lives on in the tray
  QApplication::setFont(SongFont(12));
  const ProgramOptions options = ParseOptions(app);

  SingleInstance instance;
  if (!instance.Acquire()) {
    QMessageBox::information(nullptr, kProductName, kAlreadyRunningMessage);
    return 0;
  }

  const QString dataFolder = ResolveDataFolder(options.dataFolder);
  if (dataFolder.isEmpty()) {
    QMessageBox::critical(nullptr, kProductName, QStringLiteral("无法创建数据文件夹。"));
    return 1;
  }
  Settings settings(QDir(dataFolder).filePath(QStringLiteral("vantuo.ini")));
  for (const QString& assignment : options.assignments) settings.Override(assignment);
  if (!options.site.isEmpty()) settings.Set(keys::kSiteRoot, options.site);
  const StorageLocation location = StorageLocation::InFolder(dataFolder, settings);
  ListStores stores(location);
  SystemClock runClock;
  LogFile logFile(dataFolder, settings, runClock);

  ShellServices services;
  services.settings = &settings;
  services.storage = location;
  services.accounts = &stores.accounts;
  services.logFile = &logFile;
  services.makeRun = [&runClock, &settings, &stores](RunKind kind, RunHost& host, HouseCycleState& cycle,
                                                      WorkerPool& workers) -> std::unique_ptr<RunStarter> {
    return std::make_unique<GameRunStarter>(kind, BuiltInGames({cycle, &workers, &stores}), host, runClock, settings);
  };

  // The windows in their order; only the main window is shown.
  TfrMain window(std::move(services));
  AboutWindow about;
  window.AttachWindow(TfrMain::Window::About, &about);
  QObject::connect(&window, &TfrMain::Ended, &app, &QCoreApplication::quit, Qt::QueuedConnection);
  window.show();
  const int status = app.exec();

  // Exiting ends the program at once: runs still active stop where they are,
  // without waiting for the requests they have under way.
  instance.Release();
  logFile.Flush();  // the lines still held: the destructors are skipped
  std::fflush(nullptr);
  std::_Exit(status);
}

#pragma once

#include "cli/console_notices.h"
#include "cli/cli_options.h"
#include "games/built_in_games.h"
#include "logs/log_file.h"
#include "platform/data_folder_lock.h"
#include "platform/settings.h"
#include "run/clock.h"

#include <QTextStream>

#include <memory>

namespace vantuo {
class DemoLaunch;
}

namespace vantuo::cli {

// The headless program: sets up the data folder, the settings and (with
// --demo) the built-in demo site, then runs one command. Returns the exit
// status: 0 ran, 1 the data folder or a stored file could not be used, 2 a usage
// error or a refused entry, 3 the site check failed, 4 another program holds
// the data folder's lock.
inline constexpr int kFolderInUse = 4;

class CliProgram {
 public:
  // games: what the program plays (a test adds its own to the built-in ones).
  CliProgram(CliOptions options, QTextStream& out, QTextStream& err, GameList games = &BuiltInGames);
  ~CliProgram();
  CliProgram(const CliProgram&) = delete;
  CliProgram& operator=(const CliProgram&) = delete;

  int Run();

 private:
  bool StartDemo();
  bool PrepareDataFolder();
  int Dispatch(const QStringList& command);
  // The data folder's lock for a command that plays or writes the lists;
  // false, with its line on err, when another program holds it.
  bool TakeFolderLock(int* status);
  int RunCheckSite();
  int RunGame(const QStringList& command);
  int RunDemoTour();
  void PrintDemoSiteSummary();
  // What the engine's services are made of for this data folder.
  EngineSetup EngineSetupHere() const;
  // The log file of the pane lines, made at its first use.
  LogFile& PaneLog();

  CliOptions options_;
  QTextStream& out_;
  QTextStream& err_;
  const GameList games_;
  HouseCycleState listsCycle_;  // unused by the lists' registry, which plays nothing
  const GameRegistry lists_;    // the option lists: positions, counts and defaults
  QString dataFolder_;
  QString madeFolder_;  // the outermost folder this run made for the data folder; empty when none
  Settings settings_;
  std::unique_ptr<DemoLaunch> demo_;
  std::unique_ptr<DataFolderLock> folderLock_;
  SystemClock logClock_;
  ErrNoticeSink logTrouble_{err_};    // a log file refused: told on standard error
  std::unique_ptr<LogFile> logFile_;  // after the demo folder: it goes first
};

}  // namespace vantuo::cli

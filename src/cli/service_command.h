#pragma once

// The "run" command: both cycles from the saved run settings until a stop
// signal (or, with --once, until each has run once), the service's start and
// stop lines in the log file, and the stop line on standard error.

#include "cli/console_host.h"
#include "engine/engine_services.h"
#include "platform/settings.h"

#include <QStringList>
#include <QTextStream>

#include <optional>

namespace vantuo {
class LogFile;
}

namespace vantuo::cli {

struct RunRequest {
  bool once = false;
  double cycleScale = 1.0;
};

// The words after "run"; an error message when they are wrong.
std::optional<QString> ParseRunRequest(const QStringList& arguments, RunRequest& request);

// The highest --cycle-scale taken; the lowest is above 0.
inline constexpr double kLargestCycleScale = 1000;

struct ServiceSetup {
  EngineSetup engine;
  const Settings& settings;
  double pauseScale = 1.0;
  LogFormat logFormat = LogFormat::Text;
  LogFile& logFile;
  QTextStream& out;
  QTextStream& err;
};

// words: "run" and its arguments. Exit status 0 when stopped (by a signal, or
// with --once after every run), 2 for wrong words, 1 when the account list
// cannot be read, 3 when with --once the site did not answer.
int RunCyclesCommand(const QStringList& words, const ServiceSetup& setup);

QString RunUsage();

}  // namespace vantuo::cli

#pragma once

#include "cli/console_host.h"

#include <QStringList>

#include <optional>

namespace vantuo::cli {

// The global options that stand before the command.
struct CliOptions {
  QString dataDir;
  QString site;
  QStringList settingOverrides;  // "group/key=value"
  double pauseScale = 1.0;
  LogFormat logFormat = LogFormat::Text;
  bool demo = false;
  bool help = false;
  QStringList command;  // the command word and its own arguments
};

// Parses the arguments after the program name. On a usage error returns nothing
// and sets error to a one-line message.
std::optional<CliOptions> ParseCliOptions(const QStringList& arguments, QString* error);

QString UsageText();

}  // namespace vantuo::cli

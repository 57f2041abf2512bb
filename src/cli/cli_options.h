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
  bool version = false;
  QStringList command;  // the command word and its own arguments
};

// Parses the arguments after the program name. On a usage error returns nothing
// and sets error to a one-line message.
std::optional<CliOptions> ParseCliOptions(const QStringList& arguments, QString* error);

// The raw arguments after the program name, before anything decodes them: a
// one-line message naming the first one that is not valid UTF-8 by its
// position (it may be a password, so never by its text); empty when all are.
// Decoded, such an argument would silently become another text.
QString FirstArgumentNotUtf8(int argc, const char* const* argv);

// The highest --pause-scale taken.
inline constexpr double kLargestPauseScale = 1000;

QString UsageText();

}  // namespace vantuo::cli

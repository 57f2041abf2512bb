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

// A command's own "--name value" options and its plain words, in order.
class CommandArguments {
 public:
  // Options in valueOptions take a value; flagOptions take none.
  CommandArguments(const QStringList& words, const QStringList& valueOptions, const QStringList& flagOptions);

  bool ok() const { return error_.isEmpty(); }
  const QString& error() const { return error_; }
  const QStringList& words() const { return words_; }
  bool Has(const QString& option) const { return values_.contains(option); }
  QString Value(const QString& option) const { return values_.value(option); }

 private:
  QStringList words_;
  QHash<QString, QString> values_;
  QString error_;
};

QString UsageText();

}  // namespace vantuo::cli

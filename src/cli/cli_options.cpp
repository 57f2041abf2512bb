#include "cli/cli_options.h"

namespace vantuo::cli {

std::optional<CliOptions> ParseCliOptions(const QStringList& arguments, QString* error) {
  CliOptions options;
  auto fail = [error](const QString& message) -> std::optional<CliOptions> {
    *error = message;
    return std::nullopt;
  };
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& argument = arguments.at(i);
    if (!argument.startsWith(QLatin1String("--"))) {
      options.command = arguments.mid(i);
      break;
    }
    if (argument == QLatin1String("--demo")) {
      options.demo = true;
      continue;
    }
    if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
      options.help = true;
      continue;
    }
    if (i + 1 >= arguments.size()) return fail(argument + QStringLiteral(" needs a value"));
    const QString value = arguments.at(++i);
    if (argument == QLatin1String("--data-dir")) {
      options.dataDir = value;
    } else if (argument == QLatin1String("--site")) {
      options.site = value;
    } else if (argument == QLatin1String("--set")) {
      if (!value.contains(QLatin1Char('=')) || value.startsWith(QLatin1Char('='))) {
        return fail(QStringLiteral("--set takes group/key=value"));
      }
      options.settingOverrides << value;
    } else if (argument == QLatin1String("--pause-scale")) {
      bool ok = false;
      options.pauseScale = value.toDouble(&ok);
      if (!ok || options.pauseScale < 0) return fail(QStringLiteral("--pause-scale takes a number of 0 or more"));
    } else if (argument == QLatin1String("--log-format")) {
      if (value == QLatin1String("text")) {
        options.logFormat = LogFormat::Text;
      } else if (value == QLatin1String("tsv")) {
        options.logFormat = LogFormat::Tsv;
      } else {
        return fail(QStringLiteral("--log-format takes text or tsv"));
      }
    } else {
      return fail(QStringLiteral("unknown option ") + argument);
    }
  }
  if (options.command.isEmpty() && !options.demo && !options.help) return fail(QStringLiteral("no command given"));
  return options;
}

QString UsageText() {
  return QStringLiteral(
      "usage: vantuo-cli [--data-dir DIR] [--site URL] [--set group/key=value]... [--pause-scale F]\n"
      "                  [--log-format text|tsv] [--demo] COMMAND\n"
      "  parking [--accounts 0,2,...] [--options DIGITS] [--nickname TEXT]  one automatic parking run\n"
      "  parking --manual park|ticket|report --email E --password P\n"
      "  house   [--accounts 0,2,...] [--options DIGITS] [--price-level 1-5]\n"
      "  check-site                                      one start-up check of the site\n"
      "  accounts list | add E P | remove E | main E\n"
      "  list slave|bite|rest  list | add ID | remove ID\n"
      "  shield  list | add PROTECTED PROTECTOR | remove PROTECTED\n"
      "  settings show | set-parking DIGITS LOOP HOURS | set-house DIGITS LOOP HOURS\n"
      "With --demo and no command: a parking run and a house run on the built-in demo site.\n");
}

}  // namespace vantuo::cli

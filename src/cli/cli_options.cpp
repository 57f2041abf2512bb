#include "cli/cli_options.h"

#include "platform/settings.h"

#include <QByteArrayView>

#include <cmath>

namespace vantuo::cli {
namespace {

// Why an assignment may not stand; empty when it may.
QString SettingRefusal(const QString& assignment) {
  // Cuts at the first '=', so "a/b=c=d" gives key "a/b" and value "c=d". Without '=' eq is -1, and
  // "=5" gives 0; both are refused below. " =5" passes the position test and is caught by the
  // trimmed key being empty.
  const qsizetype eq = assignment.indexOf(QLatin1Char('='));
  const QString key = assignment.left(eq).trimmed();
  if (eq <= 0 || key.isEmpty()) return QStringLiteral("--set takes group/key=value");
  switch (CheckSetting(key, assignment.mid(eq + 1))) {
    case SettingCheck::Valid:
      return {};
    case SettingCheck::UnknownKey:
      return QStringLiteral("--set: unknown setting ") + key;
    case SettingCheck::NotANumber:
      return QStringLiteral("--set: ") + key + QStringLiteral(" takes a number");
    case SettingCheck::OutOfRange: {
      // Used without a null test, so CheckSetting may report OutOfRange just for keys that
      // FindSetting knows.
      const SettingEntry* entry = FindSetting(key);
      return QStringLiteral("--set: ") + key + QStringLiteral(" takes a number from %1 to %2").arg(entry->min).arg(entry->max);
    }
  }
  return {};
}

}  // namespace

std::optional<CliOptions> ParseCliOptions(const QStringList& arguments, QString* error) {
  CliOptions options;
  auto fail = [error](const QString& message) -> std::optional<CliOptions> {
    *error = message;
    return std::nullopt;
  };
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& argument = arguments.at(i);
    if (argument == QLatin1String("-h")) {
      options.help = true;
      continue;
    }
    if (!argument.startsWith(QLatin1String("--"))) {
      options.command = arguments.mid(i);
      break;
    }
    if (argument == QLatin1String("--demo")) {
      options.demo = true;
      continue;
    }
    if (argument == QLatin1String("--help")) {
      options.help = true;
      continue;
    }
    if (argument == QLatin1String("--version")) {
      options.version = true;
      continue;
    }
    if (i + 1 >= arguments.size()) return fail(argument + QStringLiteral(" needs a value"));
    const QString value = arguments.at(++i);
    if (argument == QLatin1String("--data-dir")) {
      if (value.isEmpty()) return fail(QStringLiteral("--data-dir takes a folder"));
      options.dataDir = value;
    } else if (argument == QLatin1String("--site")) {
      options.site = value;
    } else if (argument == QLatin1String("--set")) {
      if (const QString refusal = SettingRefusal(value); !refusal.isEmpty()) return fail(refusal);
      options.settingOverrides << value;
    } else if (argument == QLatin1String("--pause-scale")) {
      bool ok = false;
      options.pauseScale = value.toDouble(&ok);
      if (!ok || !std::isfinite(options.pauseScale) || options.pauseScale < 0 ||
          options.pauseScale > kLargestPauseScale) {
        return fail(QStringLiteral("--pause-scale takes a number from 0 to 1000"));
      }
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
  if (options.command.isEmpty() && !options.demo && !options.help && !options.version) return fail(QStringLiteral("no command given"));
  return options;
}

// Returns an empty string when all arguments are valid. Counting starts after the program name, so
// a bad second argument is reported as "argument 2".
QString FirstArgumentNotUtf8(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    if (!QByteArrayView(argv[i]).isValidUtf8()) {
      return QStringLiteral("argument %1 is not valid UTF-8").arg(i);
    }
  }
  return {};
}

QString UsageText() {
  return QStringLiteral(
      "usage: vantuo-cli [--data-dir DIR] [--site URL] [--set group/key=value]... [--pause-scale F]\n"
      "                  [--log-format text|tsv] [--demo] COMMAND\n"
      "       vantuo-cli --help | --version | COMMAND --help\n"
      "  parking [--accounts 0,2,...] [--options NAMES|DIGITS] [--nickname TEXT]  one automatic parking run\n"
      "  parking --manual park|ticket|report --email E [--password P]\n"
      "  house   [--accounts 0,2,...] [--options NAMES|DIGITS] [--price-level 1-5]\n"
      "  sell    [--accounts 0,2,...]                    sell the fruit stores\n"
      "  invite  --email E [--password P] [--message TEXT]  invite friends of friends\n"
      "  approve --email E [--password P]                accept the waiting friend requests\n"
      "  run     [--once] [--cycle-scale F]               both cycles from the saved run settings, until stopped\n"
      "  service install|remove [--name NAME]            a systemd user unit for run\n"
      "  check-site                                      one start-up check of the site\n"
      "  status                                          each account's last runs, cash, gains, failed log-ins\n"
      "  history [--days N] [--account E]                the account turns, newest first (7 days by default)\n"
      "  accounts list | add E | passwd E | remove E | main E   add and passwd ask for the password\n"
      "  list slave|bite|rest  list | add ID | remove ID\n"
      "  shield  list | add PROTECTED PROTECTOR | remove PROTECTED\n"
      "  settings show | set-parking OPTIONS LOOP HOURS | set-house OPTIONS LOOP HOURS\n"
      "                  OPTIONS: names (ticket,park) or digits; LOOP 1: run plays the cycle, 0: it does not\n"
      "  options                                         each cycle's options: digit position, name, caption\n"
      "  config  check | init                            read back or write vantuo.ini\n"
      "With --demo and no command: a parking run, a house run, a sale, and the first account's friend\n"
      "approvals and invitations on the built-in demo site. Without --password, parking --manual, invite\n"
      "and approve take the stored account's. \"man vantuo-cli\" tells every command, option, file,\n"
      "setting and exit status.\n");
}

}  // namespace vantuo::cli

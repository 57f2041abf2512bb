#include "cli/command_help.h"

#include "cli/friends_commands.h"
#include "cli/history_commands.h"
#include "cli/house_command.h"
#include "cli/parking_command.h"
#include "cli/sell_command.h"
#include "cli/service_command.h"
#include "cli/storage_commands.h"
#include "cli/systemd_unit.h"

namespace vantuo::cli {
namespace {

bool IsHelpWord(const QString& word) { return word == QLatin1String("--help") || word == QLatin1String("-h"); }

struct CommandHelpEntry {
  const char* name;
  QString (*usage)();
  const char* meaning;
};

QString AccountsUsage() { return StorageUsage(QStringLiteral("accounts")); }
QString ListUsage() { return StorageUsage(QStringLiteral("list")); }
QString ShieldUsage() { return StorageUsage(QStringLiteral("shield")); }
QString SettingsUsage() { return StorageUsage(QStringLiteral("settings")); }
QString CheckSiteUsage() { return QStringLiteral("usage: vantuo-cli check-site"); }
QString StatusUsage() { return QStringLiteral("usage: vantuo-cli status"); }
QString ConfigUsage() { return QStringLiteral("usage: vantuo-cli config check | init"); }
QString HistoryUsage() { return QStringLiteral("usage: vantuo-cli history [--days N] [--account E]"); }

// What each command does, after its usage; "man vantuo-cli" tells the rest.
const CommandHelpEntry kCommands[] = {
    {"parking", ParkingUsage,
     "One automatic parking run for the accounts (default: all) with the options as digits in the window's\n"
     "order (default: the saved run settings); --manual does one task for one account."},
    {"house", HouseUsage,
     "One house run (move house, work, gardens, bite) for the accounts; waits for its garden workers."},
    {"sell", SellUsage, "Sells the fruit stores of the accounts (\"全部出售\")."},
    {"invite", FriendsUsage,
     "invite: invites the friends of the account's friends (\"添加好友\"); approve: accepts its waiting\n"
     "friend requests (\"同意好友\"). Without --password, the stored account's password."},
    {"approve", FriendsUsage,
     "invite: invites the friends of the account's friends (\"添加好友\"); approve: accepts its waiting\n"
     "friend requests (\"同意好友\"). Without --password, the stored account's password."},
    {"run", RunUsage,
     "Both cycles from the saved run settings until SIGTERM or SIGINT; --once runs each ticked cycle once,\n"
     "--cycle-scale multiplies the waits between cycles."},
    {"service", ServiceUsage,
     "install writes a systemd user unit that runs \"vantuo-cli run\" with this program, this data folder and\n"
     "--site when given (--set is refused: write it into vantuo.ini); --name NAME makes vantuo-NAME.service\n"
     "for another data folder. remove deletes the unit and its enable link."},
    {"check-site", CheckSiteUsage,
     "One start-up check of the site: exit 0 when it answers, 3 after the red \"网络链接不正常\" line."},
    {"status", StatusUsage, "Each stored account's last runs, cash, gains and failed log-ins, from the run history."},
    {"history", HistoryUsage, "The account turns of the run history, newest first (7 days by default)."},
    {"accounts", AccountsUsage,
     "Shows and edits the stored account list; listings never show a password. add and passwd ask for the\n"
     "password on the terminal without echo, or read one line of standard input (--password-stdin)."},
    {"list", ListUsage,
     "Shows and edits the ID lists: slave (friend-trading whitelist), bite (bite priority), rest (rest first)."},
    {"shield", ShieldUsage, "Shows and edits the bite shield list (PROTECTED:PROTECTOR)."},
    {"settings", SettingsUsage,
     "Shows and sets the saved run settings of the two cycles: option digits, LOOP 1 to repeat, every HOURS."},
    {"config", ConfigUsage,
     "check reads vantuo.ini and names unknown keys (with the nearest known one), values out of range and\n"
     "values that would be misread (exit 0 clean, 1 not); init writes a commented vantuo.ini with every key,\n"
     "its default and its meaning, never over one that exists."},
};

}  // namespace

bool AsksForHelp(const QStringList& command) {
  if (command.size() < 2) return false;
  return IsHelpWord(command.at(1)) || IsHelpWord(command.back()) ||
         (command.size() > 2 && IsHelpWord(command.at(2)));
}

std::optional<QString> CommandHelp(const QString& name) {
  for (const CommandHelpEntry& entry : kCommands) {
    if (name == QLatin1String(entry.name)) {
      return entry.usage() + QLatin1Char('\n') + QString::fromUtf8(entry.meaning) + QLatin1Char('\n');
    }
  }
  return std::nullopt;
}

}  // namespace vantuo::cli

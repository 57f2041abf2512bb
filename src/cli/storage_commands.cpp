#include "cli/storage_commands.h"

#include "run/saved_options.h"
#include "storage/list_rules.h"
#include "storage/list_stores.h"
#include "storage/run_settings.h"

#include <QFileInfo>

#include <algorithm>

namespace vantuo::cli {
namespace {

constexpr int kRan = 0;
constexpr int kStoreFailed = 1;
constexpr int kRefused = 2;

const QString kAccountsUsage = QStringLiteral(
    "accounts list | add EMAIL [--password-stdin | --password P] | passwd EMAIL [--password-stdin | --password P] "
    "| remove EMAIL | main EMAIL");
const QString kListUsage = QStringLiteral("list slave|bite|rest list | add ID | remove ID");
const QString kShieldUsage = QStringLiteral("shield list | add PROTECTED PROTECTOR | remove PROTECTED");
const QString kSettingsUsage =
    QStringLiteral("settings show | set-parking DIGITS LOOP HOURS | set-house DIGITS LOOP HOURS");

QString Word(const char* text) { return QString::fromLatin1(text); }

class Command {
 public:
  Command(QStringList args, StorageLocation location, QTextStream& out, QTextStream& err,
          const PasswordReader& readPassword)
      : args_(std::move(args)), location_(std::move(location)), out_(out), err_(err), readPassword_(readPassword) {}

  bool Is(const char* verb, qsizetype argumentCount) const {
    return args_.value(0) == Word(verb) && args_.size() == argumentCount + 1;
  }
  QString Arg(qsizetype index) const { return args_.value(index); }  // 1: the first after the verb
  qsizetype ArgumentCount() const { return args_.size() - 1; }
  bool IsVerb(const char* verb) const { return args_.value(0) == Word(verb); }
  std::optional<QString> ReadPassword(PasswordSource source, const QString& email) const {
    return readPassword_(source, email);
  }
  const StorageLocation& location() const { return location_; }

  void Print(const QString& line) { out_ << line << QLatin1Char('\n'); }
  int Refuse(const QString& message) { return Report(message, kRefused); }
  int Usage(const QString& usage) { return Report(QStringLiteral("usage: vantuo-cli ") + usage, kRefused); }
  int CannotRead(const QString& path) { return Report(QStringLiteral("cannot read ") + path, kStoreFailed); }
  int CannotWrite(const QString& path) { return Report(QStringLiteral("cannot write ") + path, kStoreFailed); }

  // Loads a store; a missing file is an empty list.
  template <typename Store>
  bool Load(Store& store) {
    if (store.Load() != StorageResult::Failed) return true;
    CannotRead(store.path());
    return false;
  }

  template <typename Store>
  int Save(Store& store) {
    return store.Save() == StorageResult::Done ? kRan : CannotWrite(store.path());
  }

 private:
  int Report(const QString& line, int status) {
    err_ << line << QLatin1Char('\n');
    return status;
  }

  const QStringList args_;
  const StorageLocation location_;
  QTextStream& out_;
  QTextStream& err_;
  const PasswordReader& readPassword_;
};

int Refused(Command& command, AccountEdit result) { return command.Refuse(AccountEditMessage(result)); }
int Refused(Command& command, ListEdit result) { return command.Refuse(ListEditMessage(result)); }

// Loads the store, applies edit to its list and saves it when the edit was
// done; a refused edit leaves the file alone.
template <typename Store, typename Edit>
int EditAndSave(Command& command, Store& store, Edit&& edit) {
  if (!command.Load(store)) return kStoreFailed;
  const auto result = store.Edit(edit);
  return result == decltype(result)::Done ? command.Save(store) : Refused(command, result);
}

// The password of "add EMAIL ..." or "passwd EMAIL ...": after the e-mail
// nothing (asked on the terminal, or one line of standard input),
// "--password-stdin", "--password P", or (add only, as before) P alone.
// Nothing, with the reason told, when the words are wrong or no password came.
std::optional<QString> PasswordOf(Command& command, bool positionalAllowed) {
  const QString email = command.Arg(1).trimmed();
  const qsizetype count = command.ArgumentCount();
  std::optional<QString> password;
  if (count == 1) {
    password = command.ReadPassword(PasswordSource::TerminalOrStdin, email);
  } else if (count == 2 && command.Arg(2) == Word("--password-stdin")) {
    password = command.ReadPassword(PasswordSource::Stdin, email);
  } else if (count == 3 && command.Arg(2) == Word("--password")) {
    return command.Arg(3);
  } else if (count == 2 && positionalAllowed && !command.Arg(2).startsWith(Word("--"))) {
    return command.Arg(2);
  } else {
    command.Usage(kAccountsUsage);
    return std::nullopt;
  }
  if (!password) command.Refuse(QStringLiteral("vantuo-cli: no password given (an empty line or none)"));
  return password;
}

int AddAccountCommand(Command& command, AccountStore& store) {
  const QString email = command.Arg(1);
  // Refused before anything is asked or read when the e-mail itself is wrong.
  if (email.trimmed().isEmpty()) return Refused(command, AccountEdit::Incomplete);
  const std::optional<QString> password = PasswordOf(command, true);
  if (!password) return kRefused;
  AccountList probe;
  const AccountEdit entry = AddAccount(probe, email, *password);
  if (entry != AccountEdit::Done) return Refused(command, entry);
  return EditAndSave(command, store, [&](AccountList& accounts) { return AddAccount(accounts, email, *password); });
}

// The account must be there before a password is asked for.
int ChangePasswordCommand(Command& command, AccountStore& store) {
  const QString email = command.Arg(1).trimmed();
  if (!command.Load(store)) return kStoreFailed;
  if (!store.Snapshot().emails.contains(email)) return Refused(command, AccountEdit::NotFound);
  const std::optional<QString> password = PasswordOf(command, false);
  if (!password) return kRefused;
  return EditAndSave(command, store,
                     [&](AccountList& accounts) { return ChangePassword(accounts, email, *password); });
}

int MakeMainAccountCommand(Command& command, AccountStore& store) {
  const QString email = command.Arg(1).trimmed();
  if (!command.Load(store)) return kStoreFailed;
  const qsizetype index = store.Snapshot().emails.indexOf(email);
  if (index < 0) return Refused(command, AccountEdit::NotFound);
  if (index == 0) return kRan;
  return EditAndSave(command, store, [&](AccountList& accounts) { return MakeMainAccount(accounts, email); });
}

int RunAccounts(Command& command) {
  AccountStore store(command.location());
  if (command.Is("list", 0)) {
    if (!command.Load(store)) return kStoreFailed;
    for (const QString& email : store.Snapshot().emails) command.Print(email);
    return kRan;
  }
  const bool withPassword = command.ArgumentCount() >= 1 && command.ArgumentCount() <= 3;
  if (command.IsVerb("add") && withPassword) return AddAccountCommand(command, store);
  if (command.IsVerb("passwd") && withPassword) return ChangePasswordCommand(command, store);
  if (command.Is("remove", 1)) {
    const QString email = command.Arg(1).trimmed();
    return EditAndSave(command, store, [&](AccountList& accounts) { return RemoveAccount(accounts, email); });
  }
  if (command.Is("main", 1)) return MakeMainAccountCommand(command, store);
  return command.Usage(kAccountsUsage);
}

template <typename Format>
int RunIdList(Command& command) {
  ListStore<Format> store(command.location());
  if (command.Is("list", 0)) {
    if (!command.Load(store)) return kStoreFailed;
    for (const QString& id : store.Snapshot()) command.Print(id);
    return kRan;
  }
  const QString id = command.Arg(1).trimmed();
  if (command.Is("add", 1)) return EditAndSave(command, store, [&](FriendIdList& ids) { return AddFriendId(ids, id); });
  if (command.Is("remove", 1)) {
    return EditAndSave(command, store, [&](FriendIdList& ids) { return RemoveFriendId(ids, id); });
  }
  return command.Usage(kListUsage);
}

int RunList(const QStringList& words, const StorageLocation& location, QTextStream& out, QTextStream& err,
            const PasswordReader& readPassword) {
  Command command(words.mid(2), location, out, err, readPassword);
  const QString which = words.value(1);
  if (which == Word("slave")) return RunIdList<SlaveWhitelistFile>(command);
  if (which == Word("bite")) return RunIdList<BitePriorityFile>(command);
  if (which == Word("rest")) return RunIdList<BiteRestFile>(command);
  return command.Usage(kListUsage);
}

int RunShield(Command& command) {
  BiteShieldStore store(command.location());
  if (command.Is("list", 0)) {
    if (!command.Load(store)) return kStoreFailed;
    for (const ShieldGroup& group : store.Snapshot()) {
      for (const QString& protector : group.protectingIds) command.Print(group.protectedId + QLatin1Char(':') + protector);
    }
    return kRan;
  }
  const QString protectedId = command.Arg(1).trimmed();
  if (command.Is("add", 2)) {
    const QString protector = command.Arg(2).trimmed();
    return EditAndSave(command, store,
                       [&](BiteShieldGroups& groups) { return AddShield(groups, protectedId, protector); });
  }
  if (command.Is("remove", 1)) {
    return EditAndSave(command, store, [&](BiteShieldGroups& groups) { return RemoveShield(groups, protectedId); });
  }
  return command.Usage(kShieldUsage);
}

// The settings the program starts with: the saved ones, else (no file) the
// initial controls with the games' default ticks.
bool LoadSettings(Command& command, const GameRegistry& games, RunSettings& settings) {
  settings = BlankRunSettings(games);
  const StorageResult status = LoadRunSettings(command.location(), settings);
  if (status == StorageResult::Failed) {
    command.CannotRead(command.location().PathOf(kRunSettingsFileName));
    return false;
  }
  if (status != StorageResult::Done) TickDefaults(games, settings);
  return true;
}

bool IsHoursInRange(const QString& text, int maxHours) {
  const bool digitsOnly = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
  bool ok = false;
  const int hours = text.toInt(&ok, 10);
  return digitsOnly && ok && hours >= 1 && hours <= maxHours;
}

// DIGITS: "0"/"1" per option, at most one per option; LOOP "0" or "1"; HOURS a
// whole number within the range of the hours box.
bool ParseCycle(const Command& command, int optionCount, int maxHours, CycleSettings& cycle) {
  const QString digits = command.Arg(1);
  const QString loop = command.Arg(2);
  const QString hours = command.Arg(3);
  if (digits.size() > optionCount) return false;
  if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c == QLatin1Char('0') || c == QLatin1Char('1'); })) {
    return false;
  }
  if (loop != Word("0") && loop != Word("1")) return false;
  if (!IsHoursInRange(hours, maxHours)) return false;
  cycle.options = QVector<bool>(optionCount, false);
  for (qsizetype i = 0; i < digits.size(); ++i) cycle.options[i] = digits[i] == QLatin1Char('1');
  cycle.loop = loop == Word("1");
  cycle.loopText = QString::number(hours.toInt());
  return true;
}

int SetCycle(Command& command, const GameRegistry& games, bool parking) {
  CycleSettings cycle;
  const bool valid = parking ? ParseCycle(command, games.OptionCount(RunKind::Parking), kParkingHours.most, cycle)
                             : ParseCycle(command, games.OptionCount(RunKind::House), kHouseHours.most, cycle);
  if (!valid) return Refused(command, ListEdit::BadInput);
  RunSettings settings;
  if (!LoadSettings(command, games, settings)) return kStoreFailed;
  (parking ? settings.parking : settings.house) = cycle;
  if (SaveRunSettings(command.location(), settings) != StorageResult::Done) {
    return command.CannotWrite(command.location().PathOf(kRunSettingsFileName));
  }
  return kRan;
}

int RunSettingsCommand(Command& command, const GameRegistry& games) {
  if (command.Is("show", 0)) {
    RunSettings settings;
    if (!LoadSettings(command, games, settings)) return kStoreFailed;
    command.Print(QStringLiteral("autocar:") + SectionBody(settings.parking));
    command.Print(QStringLiteral("autohouse:") + SectionBody(settings.house));
    return kRan;
  }
  if (command.Is("set-parking", 3)) return SetCycle(command, games, true);
  if (command.Is("set-house", 3)) return SetCycle(command, games, false);
  return command.Usage(kSettingsUsage);
}

int Dispatch(const QStringList& words, const StorageLocation& location, const GameRegistry& games, QTextStream& out,
             QTextStream& err, const PasswordReader& readPassword) {
  const QString name = words.value(0);
  if (name == Word("list")) return RunList(words, location, out, err, readPassword);
  Command command(words.mid(1), location, out, err, readPassword);
  if (name == Word("accounts")) return RunAccounts(command);
  if (name == Word("shield")) return RunShield(command);
  return RunSettingsCommand(command, games);
}

}  // namespace

bool IsStorageCommand(const QString& name) {
  static const QStringList kNames = {Word("accounts"), Word("list"), Word("shield"), Word("settings")};
  return kNames.contains(name);
}

bool IsStorageListing(const QStringList& words) {
  const QString verb = words.value(0) == Word("list") ? words.value(2) : words.value(1);
  return verb == Word("list") || verb == Word("show");
}

int RunStorageCommand(const QStringList& words, const QString& dataFolder, const Settings& settings,
                      const GameRegistry& games, QTextStream& out, QTextStream& err,
                      const PasswordReader& readPassword) {
  int status = kRefused;
  if (!IsStorageCommand(words.value(0))) {
    err << QStringLiteral("not a storage command: ") << words.value(0) << QLatin1Char('\n');
  } else if (dataFolder.isEmpty() || !QFileInfo(dataFolder).isDir()) {
    err << QStringLiteral("cannot use the data folder ") << dataFolder << QLatin1Char('\n');
    status = kStoreFailed;
  } else {
    status = Dispatch(words, StorageLocation::InFolder(dataFolder, settings), games, out, err, readPassword);
  }
  out.flush();
  err.flush();
  return status;
}

}  // namespace vantuo::cli

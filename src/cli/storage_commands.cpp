#include "cli/storage_commands.h"

#include "cli/option_names.h"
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
const QString kSettingsUsage = QStringLiteral(
    "settings show | set-parking OPTIONS LOOP HOURS | set-house OPTIONS LOOP HOURS (OPTIONS: names, as vantuo-cli "
    "options lists them, separated by \",\", or digits; LOOP 1: vantuo-cli run plays the cycle every HOURS hours, "
    "0: it leaves it out)");

QString Word(const char* text) { return QString::fromLatin1(text); }

class Command {
 public:
  Command(QStringList args, StorageLocation location, const StorageCommandIo& io)
      : args_(std::move(args)), location_(std::move(location)), out_(io.out), err_(io.err), io_(io) {}

  bool Is(const char* verb, qsizetype argumentCount) const {
    return args_.value(0) == Word(verb) && args_.size() == argumentCount + 1;
  }
  QString Arg(qsizetype index) const { return args_.value(index); }  // 1: the first after the verb
  qsizetype ArgumentCount() const { return args_.size() - 1; }
  bool IsVerb(const char* verb) const { return args_.value(0) == Word(verb); }
  std::optional<QString> ReadPassword(PasswordSource source, const QString& email) const {
    return io_.readPassword(source, email);
  }
  bool tsv() const { return io_.tsvListings; }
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
  const StorageCommandIo& io_;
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

int RunList(const QStringList& words, const StorageLocation& location, const StorageCommandIo& io) {
  Command command(words.mid(2), location, io);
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

bool IsHoursInRange(const QString& text, int most) {
  const bool digitsOnly = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
  bool ok = false;
  const int hours = text.toInt(&ok, 10);
  return digitsOnly && ok && hours >= 1 && hours <= most;
}

// What the settings commands know of a cycle.
struct CycleKind {
  RunKind kind;
  const char* title;  // "parking", "house"
  const char* section;  // the saved file's section name
  CycleHours hours;     // the hours box's range and first value
  CycleSettings RunSettings::* cycle;
};
const CycleKind kParkingCycle{RunKind::Parking, "parking", "autocar", kParkingHours, &RunSettings::parking};
const CycleKind kHouseCycle{RunKind::House, "house", "autohouse", kHouseHours, &RunSettings::house};

// OPTIONS: option words or names separated by ",", or "0"/"1" per option (at
// most one per option; none at all ticks none); LOOP "0" or "1"; HOURS a whole
// number within the range of the hours box. Nothing, with the refusal told,
// otherwise.
std::optional<CycleSettings> ParseCycle(Command& command, const GameRegistry& games, const CycleKind& which) {
  const QString ticks = command.Arg(1);
  const QString loop = command.Arg(2);
  const QString hours = command.Arg(3);
  const qsizetype optionCount = games.Options(which.kind).size();
  CycleSettings cycle;
  cycle.options = QVector<bool>(optionCount, false);
  if (!ticks.isEmpty()) {
    QString error;
    const std::optional<QVector<bool>> parsed = ParseOptionTicks(ticks, games, which.kind, optionCount, &error);
    if (!parsed) {
      command.Refuse(QStringLiteral("输入有误！ ") + error);
      return std::nullopt;
    }
    cycle.options = *parsed;
  }
  if ((loop != Word("0") && loop != Word("1")) || !IsHoursInRange(hours, which.hours.most)) {
    command.Refuse(QStringLiteral("输入有误！ LOOP is 0 or 1, HOURS a whole number from 1 to %1").arg(which.hours.most));
    return std::nullopt;
  }
  cycle.loop = loop == Word("1");
  cycle.loopText = QString::number(hours.toInt());
  return cycle;
}

int SetCycle(Command& command, const GameRegistry& games, const CycleKind& which) {
  const std::optional<CycleSettings> cycle = ParseCycle(command, games, which);
  if (!cycle) return kRefused;
  RunSettings settings;
  if (!LoadSettings(command, games, settings)) return kStoreFailed;
  settings.*which.cycle = *cycle;
  if (SaveRunSettings(command.location(), settings) != StorageResult::Done) {
    return command.CannotWrite(command.location().PathOf(kRunSettingsFileName));
  }
  return kRan;
}

QString HoursInWords(int hours) {
  return hours == 1 ? QStringLiteral("every hour") : QStringLiteral("every %1 hours").arg(hours);
}

// A cycle in words: what `run` does with it, then each option with its tick.
void ShowCycle(Command& command, const GameRegistry& games, const CycleKind& which, const CycleSettings& cycle) {
  const int hours = LoopHours(cycle.loopText, which.hours);
  command.Print(QString::fromLatin1(which.title) +
                (cycle.loop ? QStringLiteral(" cycle: loop on, vantuo-cli run plays it ") + HoursInWords(hours)
                            : QStringLiteral(" cycle: loop off, vantuo-cli run leaves it out (hours: %1)").arg(hours)));
  for (const NamedOption& option : NamedOptions(games, which.kind)) {
    const bool ticked = RunOptions::Ticked(cycle.options, option.position - 1);
    command.Print(QStringLiteral("  %1 [%2] %3 %4")
                      .arg(option.position, 2)
                      .arg(ticked ? QLatin1Char('x') : QLatin1Char(' '))
                      .arg(option.word, -22)
                      .arg(option.caption));
  }
}

void ShowCycleTsv(Command& command, const GameRegistry& games, const CycleKind& which, const CycleSettings& cycle) {
  command.Print(QStringList{QString::fromLatin1(which.title), cycle.loop ? Word("1") : Word("0"),
                            QString::number(LoopHours(cycle.loopText, which.hours)),
                            TickedWords(games, which.kind, cycle.options),
                            QString::fromLatin1(which.section) + QLatin1Char(':') + SectionBody(cycle)}
                    .join(QLatin1Char('\t')));
}

int RunSettingsCommand(Command& command, const GameRegistry& games) {
  if (command.Is("show", 0)) {
    RunSettings settings;
    if (!LoadSettings(command, games, settings)) return kStoreFailed;
    if (command.tsv()) {
      command.Print(QStringLiteral("cycle\tloop\thours\tticked\tstored"));
      ShowCycleTsv(command, games, kParkingCycle, settings.parking);
      ShowCycleTsv(command, games, kHouseCycle, settings.house);
    } else {
      ShowCycle(command, games, kParkingCycle, settings.parking);
      ShowCycle(command, games, kHouseCycle, settings.house);
    }
    return kRan;
  }
  if (command.Is("set-parking", 3)) return SetCycle(command, games, kParkingCycle);
  if (command.Is("set-house", 3)) return SetCycle(command, games, kHouseCycle);
  return command.Usage(kSettingsUsage);
}

int Dispatch(const QStringList& words, const StorageLocation& location, const GameRegistry& games,
             const StorageCommandIo& io) {
  const QString name = words.value(0);
  if (name == Word("list")) return RunList(words, location, io);
  Command command(words.mid(1), location, io);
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
                      const GameRegistry& games, const StorageCommandIo& io) {
  int status = kRefused;
  if (!IsStorageCommand(words.value(0))) {
    io.err << QStringLiteral("not a storage command: ") << words.value(0) << QLatin1Char('\n');
  } else if (dataFolder.isEmpty() || !QFileInfo(dataFolder).isDir()) {
    io.err << QStringLiteral("cannot use the data folder ") << dataFolder << QLatin1Char('\n');
    status = kStoreFailed;
  } else {
    status = Dispatch(words, StorageLocation::InFolder(dataFolder, settings), games, io);
  }
  io.out.flush();
  io.err.flush();
  return status;
}

QString StorageUsage(const QString& name) {
  const QString& usage = name == QLatin1String("accounts") ? kAccountsUsage
                         : name == QLatin1String("list")   ? kListUsage
                         : name == QLatin1String("shield") ? kShieldUsage
                                                           : kSettingsUsage;
  return QStringLiteral("usage: vantuo-cli ") + usage;
}

}  // namespace vantuo::cli

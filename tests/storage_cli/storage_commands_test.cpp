#include "cli/storage_commands.h"

#include "games/built_in_games.h"
#include "run/saved_options.h"
#include "storage/list_stores.h"
#include "storage/run_settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace vantuo::cli {
namespace {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

struct Step {
  QStringList words;
  int exit;
  const char* out;  // whole standard output
  const char* err;  // whole standard error ("" for none; "*" for any one line; "TEXT*" one line that starts so)
};

struct Result {
  int exit;
  QString out;
  QString err;
};

// The built-in games, whose option lists the settings commands number.
const GameRegistry& Games() {
  static HouseCycleState cycle;
  static const GameRegistry games = BuiltInGames({cycle});
  return games;
}

// A reader with no password to give, as an empty standard input.
const PasswordReader kNoPassword = [](PasswordSource, const QString&) -> std::optional<QString> { return std::nullopt; };

Result RunCommand(const QStringList& words, const QString& folder, const Settings& settings = Settings(),
                  const PasswordReader& readPassword = kNoPassword, bool tsv = false) {
  QString out;
  QString err;
  QTextStream outStream(&out);
  QTextStream errStream(&err);
  const int exit = RunStorageCommand(words, folder, settings, Games(), {outStream, errStream, readPassword, tsv});
  return {exit, out, err};
}

// Splits at every space, so an argument that itself contains a space cannot be written this way.
// Such steps give their words one by one.
QStringList W(const char* line) { return S(line).split(QLatin1Char(' ')); }

void RunSteps(const std::vector<Step>& steps, const QString& folder, bool tsv = false) {
  for (const Step& step : steps) {
    const Result result = RunCommand(step.words, folder, Settings(), kNoPassword, tsv);
    const std::string context = step.words.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(result.exit, step.exit) << context;
    EXPECT_EQ(result.out, S(step.out)) << context;
    if (S(step.err).endsWith(QLatin1Char('*'))) {
      EXPECT_TRUE(result.err.endsWith(QLatin1Char('\n')) && result.err.count(QLatin1Char('\n')) == 1) << context;
      EXPECT_TRUE(result.err.startsWith(S(step.err).chopped(1))) << context << ": " << result.err.toStdString();
    } else {
      EXPECT_EQ(result.err, S(step.err)) << context;
    }
  }
}

TEST(StorageCommands, Names) {
  for (const char* name : {"accounts", "list", "shield", "settings"}) EXPECT_TRUE(IsStorageCommand(S(name)));
  // Names are compared with letter case, and an empty word is no command.
  for (const char* name : {"parking", "", "Accounts"}) EXPECT_FALSE(IsStorageCommand(S(name)));
}

TEST(StorageCommands, Accounts) {
  QTemporaryDir dir;
  RunSteps(
      {
          {W("accounts list"), 0, "", ""},
          {{S("accounts"), S("add"), S(" a@b.c "), S("secret1")}, 0, "", ""},
          {W("accounts add b@b.c p:w"), 0, "", ""},
          {W("accounts add a@b.c other"), 2, "", "添加失败！此帐户已经存在。\n"},
          {W("accounts add A@b.c pw"), 0, "", ""},  // letter case makes another account
          {{S("accounts"), S("add"), S("  "), S("pw")}, 2, "", "添加失败！Email和密码不能为空。\n"},
          {{S("accounts"), S("add"), S("c@b.c"), S("")}, 2, "", "添加失败！Email和密码不能为空。\n"},
          {W("accounts add c@b.c p>w"), 2, "", "输入有误！\n"},   // the file would cut it
          {W("accounts add c:d@b.c pw"), 2, "", "输入有误！\n"},
          {W("accounts list"), 0, "a@b.c\nb@b.c\nA@b.c\n", ""},
          {W("accounts main A@b.c"), 0, "", ""},
          {W("accounts list"), 0, "A@b.c\na@b.c\nb@b.c\n", ""},
          {W("accounts main A@b.c"), 0, "", ""},
          {W("accounts main nobody@b.c"), 2, "", "*"},
          {W("accounts remove a@b.c"), 0, "", ""},
          {W("accounts remove a@b.c"), 2, "", "*"},
          {W("accounts list"), 0, "A@b.c\nb@b.c\n", ""},
          {W("accounts"), 2, "", "*"},
          {W("accounts add onlyemail"), 2, "", "*"},
          {W("accounts list extra"), 2, "", "*"},
      },
      dir.path());

  AccountStore store(StorageLocation{dir.path(), kDefaultTeaDelta});
  ASSERT_EQ(LoadAccounts(store), StorageResult::Done);
  AccountList expected;
  expected.Append(S("A@b.c"), S("pw"));
  expected.Append(S("b@b.c"), S("p:w"));
  EXPECT_EQ(store.Snapshot(), expected);
}

TEST(StorageCommands, NoPasswordIsPrinted) {
  QTemporaryDir dir;
  ASSERT_EQ(RunCommand(W("accounts add a@b.c hunter2"), dir.path()).exit, 0);
  // These cover a normal listing, a refused duplicate, an unknown subcommand and an unknown
  // account. The duplicate has the password among its words, so a message that repeats its input
  // would be caught.
  for (const char* line : {"accounts list", "accounts add a@b.c hunter2", "accounts bogus", "accounts main x"}) {
    const Result result = RunCommand(W(line), dir.path());
    EXPECT_FALSE(result.out.contains(S("hunter2")) || result.err.contains(S("hunter2"))) << line;
  }
}

TEST(StorageCommands, FriendIdLists) {
  QTemporaryDir dir;
  // Entries are numbers from 1 to 2147483647, the largest signed 32-bit value, but they are kept
  // and compared as text. That is why 0012 and 12 stand side by side, and removing 12 leaves 0012
  // in place.
  RunSteps(
      {
          {W("list bite add 0012"), 0, "", ""},
          {W("list bite add 12"), 0, "", ""},   // not the same text
          {W("list bite add 0012"), 2, "", "已经添加过！\n"},
          {W("list bite add abc"), 2, "", "输入有误！\n"},
          {W("list bite add 0"), 2, "", "输入有误！\n"},
          {W("list bite add 2147483648"), 2, "", "输入有误！\n"},
          {W("list bite add 2147483647"), 0, "", ""},
          {W("list bite list"), 0, "0012\n12\n2147483647\n", ""},
          {W("list bite remove 12"), 0, "", ""},
          {W("list bite remove 12"), 2, "", "*"},
          {W("list bite list"), 0, "0012\n2147483647\n", ""},
          {W("list slave add 5"), 0, "", ""},
          {W("list rest add 6"), 0, "", ""},
          {W("list slave list"), 0, "5\n", ""},
          {W("list rest list"), 0, "6\n", ""},
          {W("list other list"), 2, "", "*"},
          {W("list bite"), 2, "", "*"},
      },
      dir.path());
  // Each of the three lists used has its own file, and the refused list name "other" has left none
  // behind.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
            QStringList({S("Bite.db"), S("Bite2.db"), S("Slave.db")}));
}

TEST(StorageCommands, DuplicateIsReportedBeforeTheNumberTest) {
  QTemporaryDir dir;
  SlaveWhitelistStore store(StorageLocation{dir.path(), kDefaultTeaDelta});
  ASSERT_EQ(store.Save({S("abc")}), StorageResult::Done);  // as a pasted entry could stand in the file
  RunSteps({{W("list slave add abc"), 2, "", "已经添加过！\n"}}, dir.path());
}

TEST(StorageCommands, Shield) {
  QTemporaryDir dir;
  // Each output line is one pair, so a group with several protectors takes several lines. Removing
  // 1 drops all three of its lines at once, and a second removal finds nothing. The refused steps
  // leave no trace in the listing.
  RunSteps(
      {
          {W("shield add 1 2"), 0, "", ""},
          {W("shield add 1 3"), 0, "", ""},  // joins the group of 1
          {W("shield add 1 3"), 0, "", ""},  // no duplicate test for protectors
          {W("shield add 4 5"), 0, "", ""},
          {W("shield add 2 9"), 2, "", "已经添加过！\n"},  // 2 stands as a protector
          {W("shield add 6 x"), 2, "", "输入有误！\n"},
          {W("shield add x 6"), 2, "", "输入有误！\n"},
          {W("shield add 1 -1"), 2, "", "输入有误！\n"},
          {W("shield list"), 0, "1:2\n1:3\n1:3\n4:5\n", ""},
          {W("shield remove 1"), 0, "", ""},
          {W("shield remove 1"), 2, "", "*"},
          {W("shield list"), 0, "4:5\n", ""},
          {W("shield add 4"), 2, "", "*"},
      },
      dir.path());
}

// tsv: one line per cycle with its loop box, hours, ticked options by name and
// the stored section.
TEST(StorageCommands, Settings) {
  QTemporaryDir dir;
  const char* header = "cycle\tloop\thours\tticked\tstored\n";
  const auto show = [header](const char* parking, const char* house) {
    return std::string(header) + parking + "\n" + house + "\n";
  };
  const std::string initial = show("parking\t1\t6\tpark\tautocar:1000000000000000000016",
                                   "house\t1\t1\tmove\tautohouse:1000000000000000000011");
  const std::string digits = show("parking\t1\t6\tpark,refuel\tautocar:1001000000000000000016",
                                  "house\t0\t24\twhitelist-only\tautohouse:00000000000001000000024");
  const std::string named = show("parking\t0\t12\tpark,ticket\tautocar:11000000000000000000012",
                                 "house\t1\t2\twork,steal,bite\tautohouse:0010001000010000000012");
  RunSteps(
      {
          // No file: the initial controls with "停车" and "换住房" ticked.
          {W("settings show"), 0, initial.c_str(), ""},
          {W("settings set-parking 1001 1 6"), 0, "", ""},
          {W("settings set-house 00000000000001 0 24"), 0, "", ""},
          {W("settings show"), 0, digits.c_str(), ""},
          {W("settings set-parking 10010001 1 6"), 2, "", "输入有误！ at most 7 digits\n"},  // 8 digits, 7 options
          {W("settings set-parking 1002 1 6"), 2, "", "输入有误！ no option is named 1002 (the parking options: *"},
          {W("settings set-parking 1 2 6"), 2, "", "输入有误！ LOOP is 0 or 1*"},
          {W("settings set-parking 1 1 13"), 2, "", "输入有误！ LOOP is 0 or 1, HOURS a whole number from 1 to 12\n"},
          {W("settings set-house 1 1 0"), 2, "", "输入有误！ LOOP*"},
          {W("settings set-house 1 1 25"), 2, "", "输入有误！ LOOP is 0 or 1, HOURS a whole number from 1 to 24\n"},
          {W("settings set-house 1 1"), 2, "", "*"},
          {W("settings set-house ticket 1 1"), 2, "", "输入有误！ no option is named ticket (the house options: *"},
          {W("settings set-parking park,,ticket 1 1"), 2, "", "输入有误！ an empty option name*"},
          {W("settings show"), 0, digits.c_str(), ""},
          // By name, in any order, short or whole.
          {W("settings set-parking ticket,parking.park 0 12"), 0, "", ""},
          {W("settings set-house bite,work,garden.steal 1 2"), 0, "", ""},
          {W("settings show"), 0, named.c_str(), ""},
      },
      dir.path(), true);

  RunSettings stored = BlankRunSettings(Games());
  ASSERT_EQ(LoadRunSettings(StorageLocation{dir.path(), kDefaultTeaDelta}, stored), StorageResult::Done);
  EXPECT_EQ(stored.house.loopText, S("2"));
  EXPECT_TRUE(stored.house.loop);
  EXPECT_FALSE(stored.parking.loop);

  // In words: what run does with each cycle, and every option with its tick.
  const Result words = RunCommand(W("settings show"), dir.path());
  const QStringList lines = words.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2 + 7 + 14) << words.out.toStdString();
  EXPECT_EQ(lines[0], S("parking cycle: loop off, vantuo-cli run leaves it out (hours: 12)"));
  EXPECT_EQ(lines[1], S("   1 [x] park                   停车"));
  EXPECT_EQ(lines[2], S("   2 [x] ticket                 贴条"));
  EXPECT_EQ(lines[3], S("   3 [ ] protect-main           主帐户保护"));
  EXPECT_EQ(lines[8], S("house cycle: loop on, vantuo-cli run plays it every 2 hours"));
  EXPECT_EQ(lines[9 + 2], S("   3 [x] work                   打工"));
  EXPECT_EQ(lines[9 + 13], S("  14 [ ] whitelist-only         只咬白名单"));
}

// Stored files that cannot be read, or a folder that cannot be used: status 1,
// and a file that could not be read is not overwritten.
TEST(StorageCommands, UnreadableStoreFails) {
  QTemporaryDir dir;
  const QByteArray garbage(300, '\x07');
  for (const char* name : {"user.db", "Bite.db", "Bite1.db", "config.db"}) {
    QFile file(dir.filePath(S(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(garbage);
  }
  // Adding and removing are included because they must read the old content before they save. If a
  // failed read were taken for an empty list, the save would replace the user's file.
  for (const char* line : {"accounts list", "accounts add a@b.c pw", "accounts remove a@b.c", "list bite list",
                           "list bite add 5", "shield add 1 2", "settings show", "settings set-parking 1 1 6"}) {
    const Result result = RunCommand(W(line), dir.path());
    EXPECT_EQ(result.exit, 1) << line;
    EXPECT_EQ(result.err.count(QLatin1Char('\n')), 1) << line;
  }
  for (const char* name : {"user.db", "Bite.db", "Bite1.db", "config.db"}) {
    QFile file(dir.filePath(S(name)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), garbage) << name;
  }

  // An existing folder without files is a valid start and lists nothing with status 0, so a folder
  // that cannot be used must not be mistaken for it.
  EXPECT_EQ(RunCommand(W("accounts list"), dir.filePath(S("missing"))).exit, 1);
  EXPECT_EQ(RunCommand(W("accounts list"), QString()).exit, 1);
  EXPECT_EQ(RunCommand(W("accounts list"), dir.filePath(S("user.db"))).exit, 1);  // a file, not a folder

  QTemporaryDir blocked;
  ASSERT_TRUE(QDir(blocked.path()).mkdir(S("Slave.db")));  // a folder where the file must go
  EXPECT_EQ(RunCommand(W("list slave add 5"), blocked.path()).exit, 1);
}

// The cipher constant comes from the settings: files written under one cannot
// be read under another.
TEST(StorageCommands, ConstantFromSettings) {
  QTemporaryDir dir;
  Settings other;
  other.Set(S("storage/delta"), S("0x12345679"));
  for (int i = 0; i < 40; ++i) {
    ASSERT_EQ(RunCommand({S("accounts"), S("add"), S("user%1@x.y").arg(i), S("pw")}, dir.path(), other).exit, 0);
  }
  EXPECT_EQ(RunCommand(W("accounts list"), dir.path()).exit, 1);
  const Result listed = RunCommand(W("accounts list"), dir.path(), other);
  EXPECT_EQ(listed.exit, 0);
  EXPECT_EQ(listed.out.count(QLatin1Char('\n')), 40);
}

}  // namespace
}  // namespace vantuo::cli

// Bad command lines: each refused with its exit status and one line saying
// why, and none of them leaves anything in the data folder.

#include "raw_process.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <unistd.h>

namespace vantuo {
namespace {

using testing::RawOutcome;
using testing::RunRaw;

// VANTUO_CLI_PROGRAM must be defined as a string literal when this is compiled. The tests start
// that program as a process of its own and judge it by its exit status, output and files.
const std::string kProgram = VANTUO_CLI_PROGRAM;

// Placeholders in the arguments: "{D}" an empty data folder that must stay
// empty, "{NEW}" a folder below it that does not exist yet, "{FILE}" a file
// elsewhere.
struct ArgumentsCase {
  // Printed beside a failed check, since all rows share one test.
  const char* name;
  std::vector<std::string> arguments;
  // 2 for a refused command line, 1 for a data folder that cannot be read, 0 for a line that is
  // taken.
  int exit;
  // Left empty, it demands that standard error be empty too, not that its text be ignored.
  std::string reason;  // the start of standard error's first line
};

// Without a line break indexOf() gives -1 and left() an empty array, so an unfinished line matches
// no reason.
std::string FirstLine(const QByteArray& text) { return text.left(text.indexOf('\n')).toStdString(); }

// Works on bytes, so the invalid UTF-8 in some rows gets through unchanged: with data "/tmp/x",
// "{D}/\xff" becomes "/tmp/x/\xff".
std::string Filled(std::string argument, const std::string& data, const std::string& file) {
  // The first pair spells out its type because the list's element type is deduced from it. {NEW}
  // lies two missing levels down, so creating even its parent would show in the data folder.
  for (const auto& [mark, value] : {std::pair<std::string, std::string>{"{D}", data},
                                    {"{NEW}", data + "/new/deeper"},
                                    {"{FILE}", file}}) {
    // Each search starts again at the front, so a value must not contain the mark it replaces, or
    // the loop would not end.
    for (size_t at = argument.find(mark); at != std::string::npos; at = argument.find(mark)) {
      argument.replace(at, mark.size(), value);
    }
  }
  return argument;
}

TEST(CliArguments, RefusedWithTheirReasonAndNothingWritten) {
  const std::string set = "--set";
  const std::string range = " takes a number from ";
  const ArgumentsCase cases[] = {
      {"InvalidUtf8DataDir", {"--data-dir", "{D}/\xff", "accounts", "list"}, 2,
       "vantuo-cli: argument 2 is not valid UTF-8"},
      {"InvalidUtf8Password", {"--data-dir", "{D}", "accounts", "add", "a@b.c", "pa\xffss"}, 2,
       "vantuo-cli: argument 6 is not valid UTF-8"},
      {"InvalidUtf8Email", {"--data-dir", "{D}", "accounts", "add", "\xc3(@b.c", "pw"}, 2,
       "vantuo-cli: argument 5 is not valid UTF-8"},
      {"OverlongUtf8", {"--data-dir", "{D}", "list", "slave", "add", "\xc0\xb1"}, 2,
       "vantuo-cli: argument 6 is not valid UTF-8"},
      {"Utf8Surrogate", {"--data-dir", "{D}", "accounts", "add", "a@b.c", "\xed\xa0\x80"}, 2,
       "vantuo-cli: argument 6 is not valid UTF-8"},
      {"EmptyDataDir", {"--data-dir", "", "accounts", "list"}, 2, "vantuo-cli: --data-dir takes a folder"},
      {"NoCommand", {"--data-dir", "{D}"}, 2, "vantuo-cli: no command given"},
      {"UnknownOption", {"--data-dir", "{D}", "--frob", "1", "accounts", "list"}, 2,
       "vantuo-cli: unknown option --frob"},
      {"UnknownCommand", {"--data-dir", "{NEW}", "frob"}, 2, "vantuo-cli: unknown command frob"},
      {"StorageCommandUsage", {"--data-dir", "{NEW}", "accounts", "frob"}, 2, "usage: vantuo-cli accounts"},
      {"RefusedEntry", {"--data-dir", "{NEW}", "accounts", "add", "a@b.c", ""}, 2,
       "添加失败！Email和密码不能为空。"},
      {"RunCommandUsage", {"--data-dir", "{NEW}", "parking", "--frob"}, 2, "unknown option --frob"},
      {"CheckSiteWithAnArgument", {"--data-dir", "{D}", "check-site", "extra"}, 2,
       "vantuo-cli: check-site takes no arguments"},
      {"SetUnknownKey", {"--data-dir", "{D}", set, "site/nope=1", "accounts", "list"}, 2,
       "vantuo-cli: --set: unknown setting site/nope"},
      {"SetWithoutKey", {"--data-dir", "{D}", set, "=1", "accounts", "list"}, 2,
       "vantuo-cli: --set takes group/key=value"},
      {"SetNotANumber", {"--data-dir", "{D}", set, "site/request_timeout_ms=soon", "accounts", "list"}, 2,
       "vantuo-cli: --set: site/request_timeout_ms takes a number"},
      {"SetZeroTimeOut", {"--data-dir", "{D}", set, "site/connect_timeout_ms=0", "accounts", "list"}, 2,
       "vantuo-cli: --set: site/connect_timeout_ms" + range + "1 to 2147483647"},
      {"SetZeroReplyCap", {"--data-dir", "{D}", set, "site/max_reply_bytes=0", "accounts", "list"}, 2,
       "vantuo-cli: --set: site/max_reply_bytes" + range + "65536 to 4194304"},
      {"SetScriptTimeOutNegative", {"--data-dir", "{D}", set, "script/timeout_ms=-1", "accounts", "list"}, 2,
       "vantuo-cli: --set: script/timeout_ms" + range + "1 to 2147483647"},
      {"SetDeltaPast32Bits", {"--data-dir", "{D}", set, "storage/delta=0x100000000", "accounts", "list"}, 2,
       "vantuo-cli: --set: storage/delta" + range + "0 to 4294967295"},
      {"PauseScaleNan", {"--data-dir", "{D}", "--pause-scale", "nan", "accounts", "list"}, 2,
       "vantuo-cli: --pause-scale takes a number from 0 to 1000"},
      {"PauseScaleInfinite", {"--data-dir", "{D}", "--pause-scale", "inf", "accounts", "list"}, 2,
       "vantuo-cli: --pause-scale takes a number from 0 to 1000"},
      {"PauseScaleNegative", {"--data-dir", "{D}", "--pause-scale", "-1", "accounts", "list"}, 2,
       "vantuo-cli: --pause-scale takes a number from 0 to 1000"},
      {"PauseScaleTooLarge", {"--data-dir", "{D}", "--pause-scale", "1000.5", "accounts", "list"}, 2,
       "vantuo-cli: --pause-scale takes a number from 0 to 1000"},
      {"RunCycleScaleZero", {"--data-dir", "{NEW}", "run", "--cycle-scale", "0"}, 2,
       "vantuo-cli: run: --cycle-scale takes a number above 0, up to 1000"},
      {"RunCycleScaleNan", {"--data-dir", "{NEW}", "run", "--cycle-scale", "nan"}, 2,
       "vantuo-cli: run: --cycle-scale takes a number above 0, up to 1000"},
      {"RunOnceTwice", {"--data-dir", "{NEW}", "run", "--once", "--once"}, 2, "vantuo-cli: run: --once given twice"},
      {"RunStrayWord", {"--data-dir", "{NEW}", "run", "hunter2"}, 2, "vantuo-cli: run: unexpected argument"},
      {"ServiceWithoutAction", {"--data-dir", "{NEW}", "service"}, 2,
       "usage: vantuo-cli service install|remove [--name NAME]"},
      {"ServiceUnknownAction", {"--data-dir", "{NEW}", "service", "frob"}, 2,
       "usage: vantuo-cli service install|remove [--name NAME]"},
      {"DataDirIsAFile", {"--data-dir", "{FILE}", "accounts", "list"}, 1,
       "vantuo-cli: the data folder cannot be read"},
      {"DataDirBelowAFile", {"--data-dir", "{FILE}/below", "accounts", "list"}, 1,
       "vantuo-cli: the data folder cannot be read"},
      // Well-formed lines that list nothing: taken, and still nothing written.
      {"ValidSettings",
       {"--data-dir", "{D}", set, "storage/delta=0x9E3779B9", set, "site/request_timeout_ms=2000", set,
        "site/root=", "accounts", "list"},
       0, ""},
      {"PauseScaleLimits", {"--data-dir", "{D}", "--pause-scale", "1000", "list", "slave", "list"}, 0, ""},
      {"MissingFolderListsNothing", {"--data-dir", "{NEW}", "--pause-scale", "0", "accounts", "list"}, 0, ""},
  };
  QTemporaryDir elsewhere;
  const std::string file = QFile::encodeName(elsewhere.filePath(QStringLiteral("file"))).toStdString();
  QFile(QString::fromStdString(file)).open(QIODevice::WriteOnly);

  for (const ArgumentsCase& c : cases) {
    QTemporaryDir data;
    const std::string folder = QFile::encodeName(data.path()).toStdString();
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments) arguments.push_back(Filled(argument, folder, file));

    const RawOutcome outcome = RunRaw(kProgram, arguments);

    EXPECT_EQ(outcome.exitCode, c.exit) << c.name;
    if (c.reason.empty()) {
      EXPECT_TRUE(outcome.err.isEmpty()) << c.name << ": " << outcome.err.toStdString();
    } else {
      EXPECT_EQ(FirstLine(outcome.err).substr(0, c.reason.size()), c.reason) << c.name;
    }
    EXPECT_TRUE(outcome.out.isEmpty()) << c.name;
    EXPECT_FALSE(outcome.err.contains("\xff")) << c.name;  // the argument is never echoed
    EXPECT_EQ(QDir(data.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList())
        << c.name;
  }
}

// A folder that exists but may not be listed is no empty list. Root may list
// anything: it runs the program as nobody, on a folder of nobody's.
TEST(CliArguments, AnUnreadableDataFolderIsAFailureNotAnEmptyList) {
  QTemporaryDir base;
  const QString locked = base.filePath(QStringLiteral("locked"));
  ASSERT_TRUE(QDir(base.path()).mkdir(QStringLiteral("locked")));
  std::vector<std::string> command;
  if (::geteuid() == 0) {
    // QTemporaryDir makes its folder for the owner alone. Others need read and search rights here,
    // or nobody would be stopped at this folder and never reach the locked one.
    QFile::setPermissions(base.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                           QFileDevice::ReadOther | QFileDevice::ExeOther);
    ASSERT_EQ(::chown(QFile::encodeName(locked).constData(), 65534, 65534), 0);
    // These are options for setpriv; "--" ends them, so that the program and its own options
    // follow untouched.
    command = {"--reuid=65534", "--regid=65534", "--clear-groups", "--", kProgram};
  } else {
    command = {kProgram};
  }
  // Done after the chown, and with no rights left even for the owner, so the user who runs the
  // program is refused on the folder itself.
  ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::Permissions()));
  for (const char* word : {"--data-dir", "", "accounts", "list"}) command.emplace_back(word);
  // Fills the empty word added above, third from the end in both forms: without root the command
  // has 5 words, and 5 - 3 = 2 is the one after --data-dir.
  command[command.size() - 3] = QFile::encodeName(locked).toStdString();

  // setpriv is given the whole command, the program included; run directly, the program is left
  // out of its own arguments.
  const RawOutcome outcome =
      ::geteuid() == 0 ? RunRaw("/usr/bin/setpriv", command) : RunRaw(kProgram, {command.begin() + 1, command.end()});

  // An empty list would exit with 0 and print nothing, as a missing folder does, so the status is
  // what tells the two apart.
  EXPECT_EQ(outcome.exitCode, 1) << outcome.err.toStdString();
  EXPECT_TRUE(outcome.err.contains("vantuo-cli: the data folder cannot be read")) << outcome.err.toStdString();
  EXPECT_TRUE(outcome.out.isEmpty());
}

}  // namespace
}  // namespace vantuo

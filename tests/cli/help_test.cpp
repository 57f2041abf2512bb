// Help and version: every form of -h/--help, for the program and for each
// command, prints the usage on standard output and exits 0, needing no data
// folder, no site and (for the desktop program) no display; a wrong word is
// still a usage error, exit 2 with its line on standard error.

#include "raw_process.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantuo {
namespace {

using testing::RawOutcome;
using testing::RunRaw;

struct HelpCase {
  std::vector<std::string> arguments;
  std::string firstLine;  // the start of standard output's first line
};

std::string FirstLine(const QByteArray& text) { return text.left(text.indexOf('\n')).toStdString(); }

std::string Joined(const std::vector<std::string>& words) {
  std::string joined;
  for (const std::string& word : words) joined += word + ' ';
  return joined;
}

TEST(Help, EveryFormPrintsTheUsageOnStandardOutputAndExitsZero) {
  const std::string program = "usage: vantuo-cli [--data-dir DIR]";
  const HelpCase cases[] = {
      {{"--help"}, program},
      {{"-h"}, program},
      {{"--demo", "--help"}, program},
      {{"parking", "--help"}, "usage: vantuo-cli parking "},
      {{"parking", "-h"}, "usage: vantuo-cli parking "},
      {{"parking", "--options", "11", "--help"}, "usage: vantuo-cli parking "},
      {{"house", "--help"}, "usage: vantuo-cli house "},
      {{"sell", "-h"}, "usage: vantuo-cli sell "},
      {{"invite", "--help"}, "usage: vantuo-cli invite "},
      {{"approve", "--help"}, "usage: vantuo-cli invite "},
      {{"run", "--help"}, "usage: vantuo-cli run "},
      {{"run", "--once", "-h"}, "usage: vantuo-cli run "},
      {{"service", "--help"}, "usage: vantuo-cli service "},
      {{"service", "install", "--help"}, "usage: vantuo-cli service "},
      {{"check-site", "--help"}, "usage: vantuo-cli check-site"},
      {{"status", "--help"}, "usage: vantuo-cli status"},
      {{"history", "--help"}, "usage: vantuo-cli history "},
      {{"history", "--days", "3", "--help"}, "usage: vantuo-cli history "},
      {{"accounts", "--help"}, "usage: vantuo-cli accounts "},
      {{"accounts", "add", "--help"}, "usage: vantuo-cli accounts "},
      {{"list", "slave", "--help"}, "usage: vantuo-cli list "},
      {{"list", "bite", "add", "-h"}, "usage: vantuo-cli list "},
      {{"shield", "-h"}, "usage: vantuo-cli shield "},
      {{"settings", "set-parking", "--help"}, "usage: vantuo-cli settings "},
      {{"config", "--help"}, "usage: vantuo-cli config "},
      {{"config", "init", "-h"}, "usage: vantuo-cli config "},
      {{"accounts", "passwd", "a@b.c", "--help"}, "usage: vantuo-cli accounts "},
  };
  QTemporaryDir base;
  const std::string data = QDir(base.path()).filePath(QStringLiteral("never")).toStdString();
  for (const HelpCase& c : cases) {
    std::vector<std::string> arguments{"--data-dir", data};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const RawOutcome outcome = RunRaw(VANTUO_CLI_PROGRAM, arguments);
    const std::string shown = Joined(c.arguments);
    EXPECT_EQ(outcome.exitCode, 0) << shown;
    EXPECT_EQ(FirstLine(outcome.out).substr(0, c.firstLine.size()), c.firstLine) << shown;
    EXPECT_TRUE(outcome.err.isEmpty()) << shown << outcome.err.toStdString();
  }
  EXPECT_TRUE(QDir(base.path()).isEmpty());  // help writes nothing
}

TEST(Help, WrongWordsBesideAHelpStayUsageErrors) {
  const std::vector<std::string> cases[] = {
      {"frob", "--help"},       // no such command
      {"--frob", "--help"},     // no such option
      {"service", "install", "--name", "a/b"},
  };
  QTemporaryDir data;
  for (const auto& words : cases) {
    std::vector<std::string> arguments{"--data-dir", data.path().toStdString()};
    arguments.insert(arguments.end(), words.begin(), words.end());
    const RawOutcome outcome = RunRaw(VANTUO_CLI_PROGRAM, arguments);
    EXPECT_EQ(outcome.exitCode, 2) << Joined(words);
    EXPECT_TRUE(outcome.out.isEmpty()) << Joined(words);
    EXPECT_TRUE(outcome.err.startsWith("vantuo-cli: ")) << Joined(words) << outcome.err.toStdString();
  }
}

// The one project version, with the git description of a build from a
// checkout in brackets.
void ExpectVersion(const std::string& program) {
  const RawOutcome outcome = RunRaw(program, {"--version"});
  EXPECT_EQ(outcome.exitCode, 0) << program << outcome.err.toStdString();
  EXPECT_TRUE(outcome.out.startsWith("vantuo " VANTUO_PROJECT_VERSION)) << outcome.out.toStdString();
  EXPECT_TRUE(outcome.out.endsWith('\n'));
  EXPECT_EQ(outcome.out.count('\n'), 1);
  EXPECT_TRUE(outcome.err.isEmpty());
}

TEST(Version, BothProgramsPrintTheProjectVersion) {
  ExpectVersion(VANTUO_CLI_PROGRAM);
#ifdef VANTUO_DESKTOP_PROGRAM
  ExpectVersion(VANTUO_DESKTOP_PROGRAM);
#endif
}

#ifdef VANTUO_DESKTOP_PROGRAM
// Without any display the window could not open: --help, --version and a
// usage error answer before it.
TEST(Help, TheDesktopProgramAnswersWithoutADisplay) {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  const QByteArray display = qgetenv("DISPLAY");
  qunsetenv("QT_QPA_PLATFORM");
  qunsetenv("DISPLAY");
  qunsetenv("WAYLAND_DISPLAY");
  for (const char* help : {"--help", "-h"}) {
    const RawOutcome outcome = RunRaw(VANTUO_DESKTOP_PROGRAM, {help});
    EXPECT_EQ(outcome.exitCode, 0) << help;
    EXPECT_TRUE(outcome.out.startsWith("usage: vantuo [--data-dir DIR]")) << outcome.out.toStdString();
  }
  ExpectVersion(VANTUO_DESKTOP_PROGRAM);
  for (const std::vector<std::string>& wrong :
       {std::vector<std::string>{"--frob"}, {"--data-dir"}, {"stray"}}) {
    const RawOutcome outcome = RunRaw(VANTUO_DESKTOP_PROGRAM, wrong);
    EXPECT_EQ(outcome.exitCode, 2) << Joined(wrong);
    EXPECT_TRUE(outcome.err.startsWith("vantuo: ")) << outcome.err.toStdString();
    EXPECT_EQ(outcome.err.count('\n'), 1) << outcome.err.toStdString();
  }
  qputenv("QT_QPA_PLATFORM", platform);
  if (!display.isEmpty()) qputenv("DISPLAY", display);
}
#endif

}  // namespace
}  // namespace vantuo

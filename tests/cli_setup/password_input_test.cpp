// Passwords that never stand on the command line: typed on a terminal with its
// echo off, or one line of standard input; stored, read back through a log-in
// on the demo site, and never shown.

#include "cli_setup/cli_setup_rig.h"
#include "cli_setup/terminal_process.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

namespace vantuo::testing {
namespace {

const std::string kProgram = VANTUO_CLI_PROGRAM;

// Everything under folder that is text: the log files.
QString LogText(const QString& folder) {
  QString text;
  QDirIterator files(folder + QStringLiteral("/logs"), QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    QFile file(files.next());
    if (file.open(QIODevice::ReadOnly)) text += QString::fromUtf8(file.readAll());
  }
  return text;
}

CliOutcome ParkingTurnOfTheFirstAccount(const CliSetupRig& rig) {
  return rig.Cli({QStringLiteral("--pause-scale"), QStringLiteral("0"), QStringLiteral("parking"),
                  QStringLiteral("--accounts"), QStringLiteral("0"), QStringLiteral("--options"), QStringLiteral("0")});
}

TEST(PasswordInput, AddWithThePasswordOnStandardInputLogsIn) {
  CliSetupRig rig;
  DemoParkingRig& site = rig.StartSite();
  const QString email = site.Email(0);
  const QString password = site.Account(0).password;
  const QString wrong = QStringLiteral("wrong+pw9");
  QString shown;
  const auto run = [&](const QStringList& command, const QByteArray& input = {}) {
    const CliOutcome outcome = rig.Cli(command, input);
    shown += outcome.out + outcome.err;
    return outcome;
  };

  // Standard input is no terminal here: one line of it is the password.
  const CliOutcome added = run({QStringLiteral("accounts"), QStringLiteral("add"), email}, password.toUtf8() + "\n");
  ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
  EXPECT_EQ(rig.Stored().passwords, QStringList{password});
  const CliOutcome loggedIn = ParkingTurnOfTheFirstAccount(rig);
  shown += loggedIn.out + loggedIn.err;
  EXPECT_TRUE(loggedIn.out.contains(QStringLiteral("登录成功:") + email)) << loggedIn.out.toStdString();
  // A manual run takes the stored password too.
  const CliOutcome manual = run({QStringLiteral("--pause-scale"), QStringLiteral("0"), QStringLiteral("parking"),
                                 QStringLiteral("--manual"), QStringLiteral("report"), QStringLiteral("--email"), email});
  ASSERT_EQ(manual.exitCode, 0) << manual.err.toStdString();
  EXPECT_TRUE(manual.out.contains(QStringLiteral("登录成功:") + email)) << manual.out.toStdString();

  // passwd the same way, and with --password-stdin (no line end needed).
  ASSERT_EQ(run({QStringLiteral("accounts"), QStringLiteral("passwd"), email, QStringLiteral("--password-stdin")},
                wrong.toUtf8())
                .exitCode,
            0);
  const CliOutcome refused = ParkingTurnOfTheFirstAccount(rig);
  shown += refused.out + refused.err;
  EXPECT_TRUE(refused.out.contains(QStringLiteral("登录失败"))) << refused.out.toStdString();
  ASSERT_EQ(run({QStringLiteral("accounts"), QStringLiteral("passwd"), email}, password.toUtf8() + "\r\n").exitCode, 0);
  EXPECT_TRUE(ParkingTurnOfTheFirstAccount(rig).out.contains(QStringLiteral("登录成功:") + email));

  // No password, or no such account: refused, nothing changed.
  const CliOutcome empty = run({QStringLiteral("accounts"), QStringLiteral("add"), QStringLiteral("b@x.y")}, "\n");
  EXPECT_EQ(empty.exitCode, 2);
  EXPECT_EQ(empty.err, QStringLiteral("vantuo-cli: no password given (an empty line or none)\n"));
  EXPECT_EQ(run({QStringLiteral("accounts"), QStringLiteral("passwd"), QStringLiteral("nobody@x.y")}, "pw\n").exitCode, 2);
  EXPECT_EQ(rig.Stored().emails, QStringList{email});
  EXPECT_EQ(rig.Stored().passwords, QStringList{password});

  EXPECT_FALSE(shown.contains(password)) << shown.toStdString();
  EXPECT_FALSE(shown.contains(wrong));
  const QString logs = LogText(rig.folder());
  EXPECT_FALSE(logs.isEmpty());
  EXPECT_FALSE(logs.contains(password));
  EXPECT_FALSE(logs.contains(wrong));
}

// The manual form keeps working: the password as a word of the command line.
TEST(PasswordInput, TheManualFormsKeepWorking) {
  CliSetupRig rig;
  ASSERT_EQ(rig.Cli({QStringLiteral("accounts"), QStringLiteral("add"), QStringLiteral("a@x.y"), QStringLiteral("pw1")})
                .exitCode,
            0);
  ASSERT_EQ(rig.Cli({QStringLiteral("accounts"), QStringLiteral("add"), QStringLiteral("b@x.y"), QStringLiteral("--password"),
                     QStringLiteral("pw2")})
                .exitCode,
            0);
  ASSERT_EQ(rig.Cli({QStringLiteral("accounts"), QStringLiteral("passwd"), QStringLiteral("a@x.y"),
                     QStringLiteral("--password"), QStringLiteral("pw3")})
                .exitCode,
            0);
  EXPECT_EQ(rig.Stored().passwords, (QStringList{QStringLiteral("pw3"), QStringLiteral("pw2")}));
  EXPECT_EQ(rig.Cli({QStringLiteral("accounts"), QStringLiteral("passwd"), QStringLiteral("a@x.y"), QStringLiteral("pw4")})
                .exitCode,
            2);  // passwd takes no bare password word
}

// On a terminal the password is asked for twice with the echo off: the
// terminal never shows it.
TEST(PasswordInput, OnATerminalThePasswordIsNotShown) {
  CliSetupRig rig;
  const std::string secret = "typed+secret7";
  const std::string folder = rig.folder().toStdString();
  const TerminalOutcome added =
      RunOnTerminal(kProgram, {"--data-dir", folder, "accounts", "add", "t@x.y"}, "password for ", {secret, secret});
  ASSERT_EQ(added.exitCode, 0) << added.shown;
  EXPECT_NE(added.shown.find("password for t@x.y: "), std::string::npos) << added.shown;
  EXPECT_NE(added.shown.find("password for t@x.y again: "), std::string::npos) << added.shown;
  EXPECT_EQ(added.shown.find(secret), std::string::npos) << added.shown;
  EXPECT_EQ(rig.Stored().passwords, QStringList{QString::fromStdString(secret)});

  const TerminalOutcome differ = RunOnTerminal(kProgram, {"--data-dir", folder, "accounts", "passwd", "t@x.y"},
                                               "password for ", {"new+one1", "new+one2"});
  EXPECT_EQ(differ.exitCode, 2) << differ.shown;
  EXPECT_NE(differ.shown.find("the two passwords differ"), std::string::npos) << differ.shown;
  EXPECT_EQ(differ.shown.find("new+one"), std::string::npos) << differ.shown;
  EXPECT_EQ(rig.Stored().passwords, QStringList{QString::fromStdString(secret)});

  // Ctrl+C at the prompt ends the command without a change, the echo put back first.
  const TerminalOutcome interrupted = RunOnTerminal(kProgram, {"--data-dir", folder, "accounts", "passwd", "t@x.y"},
                                                    "password for ", {"\x03"});
  EXPECT_EQ(interrupted.exitCode, 2) << interrupted.shown;
  EXPECT_NE(interrupted.shown.find("no password given"), std::string::npos) << interrupted.shown;
  EXPECT_EQ(rig.Stored().passwords, QStringList{QString::fromStdString(secret)});
}

}  // namespace
}  // namespace vantuo::testing

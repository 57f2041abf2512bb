// config check and config init as a person uses them, through the program.

#include "cli_setup/cli_setup_rig.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace vantuo::testing {
namespace {

QStringList W(std::initializer_list<const char*> words) {
  QStringList list;
  for (const char* word : words) list << QString::fromUtf8(word);
  return list;
}

TEST(ConfigCommand, CheckNamesATypoAndItsNearestKey) {
  CliSetupRig rig;
  rig.WriteIni("[site]\nrooot=http://127.0.0.1:8080\n[parking]\nticket_exempt_names=张三,李四\n[log]\nkeep_days=0\n");
  const CliOutcome check = rig.Cli(W({"config", "check"}));
  EXPECT_EQ(check.exitCode, 1);
  const QString path = rig.IniPath();
  // The findings come in file order with their line numbers. The unset site/root comes last and
  // has no number, as no line of the file holds it. All of this is the command's result, so it
  // goes to standard output and standard error stays empty.
  EXPECT_EQ(check.out, path + QStringLiteral(":2: unknown key site/rooot (nearest known key: site/root)\n") + path +
                           QStringLiteral(":4: parking/ticket_exempt_names is a list separated by \";\", not \",\"\n") +
                           path +
                           QStringLiteral(":6: log/keep_days is out of its range, 1 to 36500; the default is used\n") +
                           path +
                           QStringLiteral(": site/root is not set: the site's address, e.g. root=http://127.0.0.1:8080 "
                                          "in [site]\n"))
      << check.out.toStdString();
  EXPECT_TRUE(check.err.isEmpty()) << check.err.toStdString();
}

TEST(ConfigCommand, InitWithTheSiteThenCheckIsClean) {
  CliSetupRig rig;
  const CliOutcome init = rig.Cli(W({"--site", "http://127.0.0.1:8080", "config", "init"}));
  ASSERT_EQ(init.exitCode, 0) << init.err.toStdString();
  EXPECT_EQ(init.out, QStringLiteral("wrote ") + rig.IniPath() + QLatin1Char('\n'));
  // On Unix, Qt reports the current user's rights in the User flags besides the Owner ones, so
  // those are masked out first. What remains must be owner read and write alone (0600); a group or
  // other bit would still be there and fail the comparison.
  EXPECT_EQ(QFileInfo(rig.IniPath()).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
            QFile::ReadOwner | QFile::WriteOwner);
  const QString written = rig.ReadIni();
  EXPECT_TRUE(written.contains(QStringLiteral("\n[site]\n"))) << written.toStdString();
  // The newline in front ties the match to the start of a line, so a commented-out ";root=" would
  // not pass.
  EXPECT_TRUE(written.contains(QStringLiteral("\nroot=http://127.0.0.1:8080\n")));
  EXPECT_TRUE(written.contains(QStringLiteral("\n;keep_days=14\n")));
  EXPECT_TRUE(written.contains(QStringLiteral("\n;ticket_exempt_names=\n")));

  const CliOutcome check = rig.Cli(W({"config", "check"}));
  EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();
  // Only root counts as a setting: the other keys, such as keep_days, are written behind a
  // semicolon as comments.
  EXPECT_EQ(check.out, rig.IniPath() + QStringLiteral(": no problems (1 settings)\n"));

  // A second init leaves the file as it is.
  rig.WriteIni("[site]\nroot=http://mine\n");
  // The file was replaced with other text just before, so an init that wrote again would show up
  // in the comparison below.
  const CliOutcome again = rig.Cli(W({"config", "init"}));
  EXPECT_EQ(again.exitCode, 2);
  EXPECT_EQ(again.err, QStringLiteral("vantuo-cli: config init: ") + rig.IniPath() +
                           QStringLiteral(" exists already; it is left as it is\n"));
  EXPECT_EQ(rig.ReadIni(), QStringLiteral("[site]\nroot=http://mine\n"));
}

TEST(ConfigCommand, InitWithoutTheSiteThenTheUserSetsIt) {
  CliSetupRig rig;
  const CliOutcome init = rig.Cli(W({"config", "init"}));
  ASSERT_EQ(init.exitCode, 0) << init.err.toStdString();
  EXPECT_TRUE(init.out.contains(QStringLiteral("site/root is not set yet"))) << init.out.toStdString();
  EXPECT_EQ(rig.Cli(W({"config", "check"})).exitCode, 1);
  // 33 is the length of the expected text up to and including its colon; the explanation after it
  // is not compared.
  EXPECT_EQ(rig.Cli(W({"check-site"})).err.left(33), QStringLiteral("vantuo-cli: site/root is not set:"));

  QString text = rig.ReadIni();
  // Checked before the replacement, which would silently change nothing if the empty line were
  // absent and leave the failure to show up only at the later check.
  ASSERT_TRUE(text.contains(QStringLiteral("\nroot=\n")));
  text.replace(QStringLiteral("\nroot=\n"), QStringLiteral("\nroot=http://127.0.0.1:8080\n"));
  rig.WriteIni(text.toUtf8());
  const CliOutcome check = rig.Cli(W({"config", "check"}));
  EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();
}

TEST(ConfigCommand, UsageAndAMissingFile) {
  CliSetupRig rig;
  EXPECT_EQ(rig.Cli(W({"config"})).exitCode, 2);
  EXPECT_EQ(rig.Cli(W({"config", "frob"})).err, QStringLiteral("usage: vantuo-cli config check | init\n"));
  // With the address given by --site, a missing ini is reported but is no error, and the check
  // must not create the file.
  const CliOutcome missing = rig.Cli(W({"--site", "http://127.0.0.1:8080", "config", "check"}));
  EXPECT_EQ(missing.exitCode, 0);
  EXPECT_TRUE(missing.out.startsWith(rig.IniPath() + QStringLiteral(": no such file"))) << missing.out.toStdString();
  EXPECT_FALSE(QFileInfo::exists(rig.IniPath()));
}

}  // namespace
}  // namespace vantuo::testing

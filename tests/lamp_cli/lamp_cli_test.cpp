// The lamp game in a vantuo-cli of its own, as processes on a demo data
// folder: its digits in --options and in the settings commands, its ticks in
// the saved run settings, its lines in their place of the turn.

#include "support/program_run.h"

#include "demosite/demo_site.h"
#include "storage/list_stores.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Outcome = vantuo::testing::ProgramOutcome;

Outcome RunLampCli(const QStringList& arguments) {
  return vantuo::testing::RunProgram(QStringLiteral(VANTUO_LAMP_CLI), arguments);
}

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// The pane lines of one account's turn, without their stamps and panes.
QStringList Lines(const QString& out) {
  QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  for (QString& line : lines) line.remove(QRegularExpression(QStringLiteral("^.*\\[\\d\\d:\\d\\d:\\d\\d\\]")));
  return lines;
}

// The index of the first line starting with prefix; -1 when none.
qsizetype FirstStarting(const QStringList& lines, const QString& prefix) {
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (lines.at(i).startsWith(prefix)) return i;
  }
  return -1;
}

class LampCli : public ::testing::Test {
 protected:
  // A command on a data folder of the test's own.
  QStringList InFolder(const QStringList& command) const { return QStringList{S("--data-dir"), data_.path()} + command; }
  // A command on a fresh demo data folder, with its site's accounts.
  static QStringList Demo(const QStringList& command) {
    return QStringList{S("--demo"), S("--pause-scale"), S("0")} + command;
  }
  QTemporaryDir data_;
};

// "settings set-parking" takes an eighth digit and "set-house" a fifteenth;
// the stored sections hold them where the flags of today's options end.
TEST_F(LampCli, TheSettingsCommandsTakeTheLampsDigits) {
  ASSERT_EQ(RunLampCli(InFolder({S("settings"), S("set-parking"), S("00000001"), S("0"), S("3")})).exitCode, 0);
  ASSERT_EQ(RunLampCli(InFolder({S("settings"), S("set-house"), S("000000000000001"), S("1"), S("2")})).exitCode, 0);
  EXPECT_EQ(RunLampCli(InFolder({S("settings"), S("set-house"), S("0000000000000011"), S("1"), S("2")})).exitCode, 2);
  const Outcome shown = RunLampCli(InFolder({S("--log-format"), S("tsv"), S("settings"), S("show")}));
  ASSERT_EQ(shown.exitCode, 0) << shown.err.toStdString();
  EXPECT_EQ(shown.out, S("cycle\tloop\thours\tticked\tstored\n") +
                           S("parking\t0\t3\tlight\tautocar:00000001000000000000") + S("03\n") +
                           S("house\t1\t2\tdim\tautohouse:00000000000000100000") + S("12\n"));
  // By name, as `options` lists them, the lamp's options after the built-in ones.
  ASSERT_EQ(RunLampCli(InFolder({S("settings"), S("set-parking"), S("light,park"), S("1"), S("3")})).exitCode, 0);
  const Outcome named = RunLampCli(InFolder({S("--log-format"), S("tsv"), S("settings"), S("show")}));
  EXPECT_TRUE(named.out.contains(S("\nparking\t1\t3\tpark,light\tautocar:10000001000000000000") + S("13\n")))
      << named.out.toStdString();
  const Outcome options = RunLampCli({S("options")});
  EXPECT_TRUE(options.out.contains(S("\n   8  light "))) << options.out.toStdString();
  EXPECT_TRUE(options.out.contains(S("\n  15  dim "))) << options.out.toStdString();
}

// The lamp's step stands in its slot: after ticketing and before the team
// races in the parking run, after the work and before the bite in the house
// run; an unticked lamp logs nothing.
TEST_F(LampCli, TheLampRunsInItsPlaceOfTheTurn) {
  const Outcome parking = RunLampCli(Demo({S("parking"), S("--accounts"), S("0"), S("--options"), S("01001001")}));
  ASSERT_EQ(parking.exitCode, 0) << parking.err.toStdString();
  const QStringList parkingLines = Lines(parking.out);
  const qsizetype lamp = FirstStarting(parkingLines, S("点灯:"));
  ASSERT_GE(lamp, 0) << parking.out.toStdString();
  EXPECT_LT(parkingLines.indexOf(S("**********贴条结束**********")), lamp) << parking.out.toStdString();
  EXPECT_EQ(parkingLines.value(lamp + 1), S("启动赛车")) << parking.out.toStdString();

  const Outcome unlit = RunLampCli(Demo({S("parking"), S("--accounts"), S("0"), S("--options"), S("0100100")}));
  ASSERT_EQ(unlit.exitCode, 0);
  EXPECT_FALSE(unlit.out.contains(S("点灯:"))) << unlit.out.toStdString();

  const Outcome house = RunLampCli(Demo({S("house"), S("--accounts"), S("0"), S("--options"), S("001000000001001")}));
  ASSERT_EQ(house.exitCode, 0) << house.err.toStdString();
  const QStringList houseLines = Lines(house.out);
  const qsizetype dim = FirstStarting(houseLines, S("调暗:"));
  ASSERT_GE(dim, 0) << house.out.toStdString();
  EXPECT_EQ(houseLines.value(dim - 1), S("打工成功")) << house.out.toStdString();
  EXPECT_TRUE(houseLines.value(dim + 1).startsWith(S("咬["))) << house.out.toStdString();
}

// "run --once" on a data folder whose saved run settings tick the lamp in
// both cycles (written by the settings commands): the lamp's lines in their
// place of each cycle's turn.
TEST_F(LampCli, RunOnceReadsTheLampsSavedTicks) {
  vantuo::demo::DemoSite site(vantuo::demo::DemoOptions{.seed = 11, .accountCount = 1});
  ASSERT_TRUE(site.Start());
  vantuo::AccountList accounts;
  accounts.Append(site.Accounts().front().email, site.Accounts().front().password);
  ASSERT_EQ(vantuo::AccountStore(vantuo::StorageLocation{data_.path(), vantuo::kDefaultTeaDelta}).Save(accounts),
            vantuo::StorageResult::Done);
  ASSERT_EQ(RunLampCli(InFolder({S("settings"), S("set-parking"), S("00000001"), S("1"), S("6")})).exitCode, 0);
  ASSERT_EQ(RunLampCli(InFolder({S("settings"), S("set-house"), S("001000000000001"), S("1"), S("1")})).exitCode, 0);

  const Outcome run = RunLampCli(
      InFolder({S("--site"), site.root(), S("--pause-scale"), S("0"), S("run"), S("--once")}));
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QString email = accounts.emails.front();
  const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  QStringList parking;
  QStringList house;
  for (QString line : lines) {
    line.remove(QRegularExpression(QStringLiteral("\\[\\d\\d:\\d\\d:\\d\\d\\]")));
    if (line.startsWith(S("停车| "))) parking << line.mid(4);
    if (line.startsWith(S("住房| "))) house << line.mid(4);
  }
  // Nothing else is ticked on the parking list: the lamp is the turn's one step.
  EXPECT_EQ(parking.mid(1, 3), (QStringList{S("登录成功:") + email, S("点灯:") + email, S("退出成功")}))
      << run.out.toStdString();
  const qsizetype dim = house.indexOf(S("调暗:") + email);
  ASSERT_GT(dim, 0) << run.out.toStdString();
  EXPECT_EQ(house.value(dim - 1), S("打工成功")) << run.out.toStdString();
}

}  // namespace

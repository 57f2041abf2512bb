#include "support/game_runs.h"
#include "cli/parking_command.h"
#include "parking/parking_pages.h"
#include "support/option_names.h"
#include "support/recording_host.h"

#include <gtest/gtest.h>

namespace vantuo {
namespace {

namespace opt = testing::options;

using testing::FixedClock;
using testing::RecordingHost;

// Valid indices for --accounts are therefore 0 to 2. Each account has its own e-mail, so a failure
// line identifies it.
AccountList ThreeAccounts() {
  AccountList accounts;
  for (int i = 0; i < 3; ++i) accounts.Append(QStringLiteral("u%1@demo").arg(i), QStringLiteral("pw-secret-%1").arg(i));
  return accounts;
}

struct CommandResult {
  int status;
  QString err;
  QStringList lines;
  RunOptions options;
  QStringList hooks;
};

// A site root that refuses every request (nothing listens on port 9 of
// loopback), so each account turn ends at its log-in.
ClientSettings RefusingSite() {
  ClientSettings client;
  client.siteRoot = QStringLiteral("http://127.0.0.1:9");
  return client;
}

// Runs the command against the refusing site.
CommandResult RunCommand(const QStringList& arguments, RunOptions startOptions = {}) {
  RecordingHost host;
  host.SetOptions(startOptions);
  FixedClock clock;
  const Settings settings;
  RunContext context(host, clock, settings, 0.0);
  QString err;
  QTextStream errStream(&err);
  ParkingState state;
  const int status = cli::RunParkingCommand(QStringList{QStringLiteral("parking")} + arguments, context,
                                            RefusingSite(), ThreeAccounts(), testing::ParkingGames(state), errStream);
  errStream.flush();
  return {status, err, host.Texts(kParkingPane), host.Options(), host.Hooks()};
}

TEST(ParkingCommand, UsageErrors) {
  const QStringList cases[] = {
      {QStringLiteral("--accounts")},
      {QStringLiteral("--accounts"), QStringLiteral("3")},
      {QStringLiteral("--accounts"), QStringLiteral("0,x")},
      {QStringLiteral("--options"), QStringLiteral("102")},
      {QStringLiteral("--options"), QStringLiteral("ticket,move")},  // a house option
      {QStringLiteral("--options"), QStringLiteral("ticket,")},
      {QStringLiteral("--options"), QString(21, QLatin1Char('1'))},
      {QStringLiteral("--manual"), QStringLiteral("drive"), QStringLiteral("--email"), QStringLiteral("e"),
       QStringLiteral("--password"), QStringLiteral("p")},
      {QStringLiteral("--manual"), QStringLiteral("park"), QStringLiteral("--email"), QStringLiteral("e")},
      {QStringLiteral("--email"), QStringLiteral("e"), QStringLiteral("--password"), QStringLiteral("p")},
      {QStringLiteral("--manual"), QStringLiteral("park"), QStringLiteral("--accounts"), QStringLiteral("0"),
       QStringLiteral("--email"), QStringLiteral("e"), QStringLiteral("--password"), QStringLiteral("p")},
      {QStringLiteral("--fast")},
      {QStringLiteral("--accounts"), QStringLiteral("0"), QStringLiteral("--accounts"), QStringLiteral("1")},
      {QStringLiteral("--manual"), QStringLiteral("park"), QStringLiteral("--email"), QStringLiteral("e"),
       QStringLiteral("--password"), QStringLiteral("p"), QStringLiteral("pw-typed-here")},
      {QStringLiteral("--nickname")},
      {QStringLiteral("--manual"), QStringLiteral("park"), QStringLiteral("--email"), QStringLiteral("e"),
       QStringLiteral("--password"), QStringLiteral("p"), QStringLiteral("--nickname"), QStringLiteral("n")},
  };
  for (const QStringList& arguments : cases) {
    const CommandResult result = RunCommand(arguments);
    const std::string shown = arguments.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(result.status, 2) << shown;
    EXPECT_TRUE(result.err.contains(QStringLiteral("usage: vantuo-cli parking"))) << shown;
    EXPECT_FALSE(result.err.contains(QStringLiteral("pw-typed-here"))) << shown;
    EXPECT_TRUE(result.hooks.isEmpty()) << shown;  // no run started
  }
}

TEST(ParkingCommand, AutomaticRunOverTheChosenAccounts) {
  const struct {
    QStringList arguments;
    RunOptions start;
    QStringList served;
    QSet<QString> options;
  } cases[] = {
      {{}, {}, {QStringLiteral("u0@demo"), QStringLiteral("u1@demo"), QStringLiteral("u2@demo")},
       {opt::kPark}},
      {{QStringLiteral("--accounts"), QStringLiteral("0,2"), QStringLiteral("--options"), QStringLiteral("011")},
       {},
       {QStringLiteral("u0@demo"), QStringLiteral("u2@demo")},
       {opt::kTicket, opt::kProtectMainAccount}},
      {{QStringLiteral("--accounts"), QString()}, {}, {}, {opt::kPark}},
      // Names, short or whole, in any order: only those ticked.
      {{QStringLiteral("--accounts"), QStringLiteral("1"), QStringLiteral("--options"),
        QStringLiteral("protect-main,ticket")},
       {},
       {QStringLiteral("u1@demo")},
       {opt::kTicket, opt::kProtectMainAccount}},
      {{QStringLiteral("--accounts"), QStringLiteral("1"), QStringLiteral("--options"),
        QStringLiteral("trading.whitelist-only, start-races")},
       {},
       {QStringLiteral("u1@demo")},
       {opt::kStartRaces, opt::kWhitelistOnly}},
  };
  for (const auto& c : cases) {
    const CommandResult result = RunCommand(c.arguments, c.start);
    const std::string shown = c.arguments.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(result.status, 0) << shown;
    EXPECT_EQ(result.lines.filter(QStringLiteral("登录失败:")).replaceInStrings(QStringLiteral("登录失败:"), QString()),
              c.served)
        << shown;
    EXPECT_EQ(result.options.Of(RunKind::Parking).ticked, c.options) << shown;
    EXPECT_EQ(result.options.runMode, RunMode::Automatic) << shown;
    EXPECT_TRUE(result.hooks.contains(QStringLiteral("ArmParkingCycle"))) << shown;
  }
}

TEST(ParkingCommand, AutomaticRunKeepsTheSavedOptionsWithoutOptionDigits) {
  RunOptions saved;
  saved.Of(RunKind::Parking).ticked = {opt::kTicket};
  EXPECT_EQ(RunCommand({}, saved).options.Of(RunKind::Parking).ticked, saved.Of(RunKind::Parking).ticked);
}

// The nickname given is what the run reads, as typed (the pass trims it);
// without one the host's stays.
TEST(ParkingCommand, NicknameReachesTheRunsOptions) {
  RunOptions typed;
  typed.slaveNickname = QStringLiteral("小弟");
  // An empty nickname differs from an absent one: it replaces the host's value with an empty
  // string. The spaces and the ampersand check that the command passes the text on unchanged.
  const struct {
    QStringList arguments;
    RunOptions start;
    QString nickname;
  } cases[] = {
      {{}, {}, QStringLiteral("我的奴隶")},
      {{}, typed, QStringLiteral("小弟")},
      {{QStringLiteral("--nickname"), QStringLiteral(" 阿 B&C ")}, typed, QStringLiteral(" 阿 B&C ")},
      {{QStringLiteral("--nickname"), QString()}, {}, QString()},
  };
  for (const auto& c : cases) {
    const CommandResult result = RunCommand(c.arguments, c.start);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.options.slaveNickname, c.nickname) << c.nickname.toStdString();
  }
}

TEST(ParkingCommand, ManualRun) {
  const CommandResult empty = RunCommand({QStringLiteral("--manual"), QStringLiteral("report"), QStringLiteral("--email"),
                                   QStringLiteral("x@demo"), QStringLiteral("--password"), QString()});
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.lines, (QStringList{QStringLiteral("请输入Email和密码！")}));

  const CommandResult ticket = RunCommand({QStringLiteral("--manual"), QStringLiteral("ticket"), QStringLiteral("--email"),
                                    QStringLiteral(" x@demo "), QStringLiteral("--password"), QStringLiteral("pw-x")});
  EXPECT_EQ(ticket.status, 0);
  EXPECT_EQ(ticket.options.runMode, RunMode::Manual);
  EXPECT_EQ(ticket.options.manual.action, ManualAction::Ticket);
  EXPECT_EQ(ticket.lines.filter(QStringLiteral("登录失败:")), (QStringList{QStringLiteral("登录失败:x@demo")}));
  EXPECT_FALSE(ticket.hooks.contains(QStringLiteral("ArmParkingCycle")));
  for (const QString& line : ticket.lines) EXPECT_FALSE(line.contains(QStringLiteral("pw-x")));
}

}  // namespace
}  // namespace vantuo

#include "support/game_runs.h"
#include "cli/house_command.h"
#include "games/house/house_state.h"
#include "house/house_harness.h"
#include "support/option_names.h"

#include <gtest/gtest.h>

namespace vantuo {
namespace {

using testing::HouseTestHost;
using testing::StillClock;

AccountList ThreeAccounts() {
  AccountList accounts;
  // The common "pw-secret" part is what the run test searches the pane for, to prove that no
  // password is printed.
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
CommandResult RunCommand(const QStringList& arguments, const RunOptions& startOptions = {}) {
  HouseCycleState cycle;
  HouseTestHost host(cycle);
  host.SetOptions(startOptions);
  StillClock clock;
  const Settings settings;
  RunContext context(host, clock, settings, 0.0);
  QString err;
  QTextStream errStream(&err);
  HouseState state;
  const int status = cli::RunHouseCommand(QStringList{QStringLiteral("house")} + arguments, context, RefusingSite(),
                                          ThreeAccounts(), testing::HouseGames(state, cycle), errStream);
  errStream.flush();
  return {status, err, host.HouseTexts(), host.Options(), host.Hooks()};
}

QSet<QString> OptionTicks(const QStringList& ticked) { return testing::NameSet(ticked); }

TEST(HouseCommand, UsageErrors) {
  const QStringList cases[] = {
      {QStringLiteral("--accounts")},
      {QStringLiteral("--accounts"), QStringLiteral("3")},
      {QStringLiteral("--accounts"), QStringLiteral("0,x")},
      {QStringLiteral("--options"), QStringLiteral("102")},
      {QStringLiteral("--options"), QStringLiteral("work,ticket")},  // a parking option
      {QStringLiteral("--options"), QString()},
      {QStringLiteral("--options"), QString(21, QLatin1Char('1'))},
      {QStringLiteral("--price-level"), QStringLiteral("0")},
      {QStringLiteral("--price-level"), QStringLiteral("6")},
      {QStringLiteral("--price-level"), QStringLiteral("high")},
      {QStringLiteral("--manual"), QStringLiteral("park")},
      {QStringLiteral("--options"), QStringLiteral("1"), QStringLiteral("--options"), QStringLiteral("1")},
      {QStringLiteral("--accounts"), QStringLiteral("0"), QStringLiteral("pw-typed-here")},
  };
  for (const QStringList& arguments : cases) {
    const CommandResult result = RunCommand(arguments);
    const std::string shown = arguments.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(result.status, 2) << shown;
    EXPECT_TRUE(result.err.contains(QStringLiteral("usage: vantuo-cli house"))) << shown;
    EXPECT_FALSE(result.err.contains(QStringLiteral("pw-typed-here"))) << shown;
    EXPECT_TRUE(result.hooks.isEmpty()) << shown;  // no run started
  }
}

TEST(HouseCommand, RunsOverTheChosenAccountsWithTheChosenOptions) {
  RunOptions saved;
  saved.Of(RunKind::House).ticked = OptionTicks({testing::options::kWork});
  saved.stealPriceLevel = 2;
  const struct {
    QStringList arguments;
    RunOptions start;
    QStringList served;
    QSet<QString> options;
    int priceLevel;
  } cases[] = {
      {{}, {}, {QStringLiteral("u0@demo"), QStringLiteral("u1@demo"), QStringLiteral("u2@demo")},
       OptionTicks({testing::options::kMoveHouse}), 1},
      {{QStringLiteral("--accounts"), QStringLiteral("0,2"), QStringLiteral("--options"), QStringLiteral("0010001"),
        QStringLiteral("--price-level"), QStringLiteral("5")},
       {},
       {QStringLiteral("u0@demo"), QStringLiteral("u2@demo")},
       OptionTicks({testing::options::kWork, testing::options::kSteal}),
       5},
      {{QStringLiteral("--accounts"), QString()}, saved, {}, saved.Of(RunKind::House).ticked, 2},
      {{QStringLiteral("--accounts"), QStringLiteral("1"), QStringLiteral("--options"),
        QStringLiteral("steal,work,bite.whitelist-only")},
       {},
       {QStringLiteral("u1@demo")},
       OptionTicks({testing::options::kWork, testing::options::kSteal, testing::options::kBiteWhitelistOnly}),
       1},
  };
  for (const auto& c : cases) {
    const CommandResult result = RunCommand(c.arguments, c.start);
    const std::string shown = c.arguments.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(result.status, 0) << shown << result.err.toStdString();
    EXPECT_EQ(result.lines.filter(QStringLiteral("登录失败:")).replaceInStrings(QStringLiteral("登录失败:"), QString()),
              c.served)
        << shown;
    EXPECT_EQ(result.options.Of(RunKind::House).ticked, c.options) << shown;
    EXPECT_EQ(result.options.stealPriceLevel, c.priceLevel) << shown;
    EXPECT_EQ(result.hooks, (QStringList{QStringLiteral("BeginHouseRun"), QStringLiteral("ArmHouseCycle"),
                                         QStringLiteral("EndHouseRun")}))
        << shown;
    for (const QString& line : result.lines) EXPECT_FALSE(line.contains(QStringLiteral("pw-secret"))) << shown;
  }
}

}  // namespace
}  // namespace vantuo

#include "cli/console_host.h"
#include "demosite/demo_site.h"
#include "games/built_in_games.h"
#include "run/game_run.h"
#include "support/lamp_game.h"
#include "support/test_client.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace vantuo::cli {
namespace {

// The lamp game beside the built-in ones, in both cycles, on the console
// host, with nothing but its own option ticked: its line stands in its slot,
// between the log-in and the log-out.
TEST(ConsoleHost, PrintsATestGameOfBothCycles) {
  demo::DemoOptions demoOptions;
  demoOptions.seed = 3;
  demoOptions.accountCount = 1;
  demo::DemoSite site(demoOptions);
  ASSERT_TRUE(site.Start());
  AccountList accounts;
  accounts.Append(site.Accounts().front().email, site.Accounts().front().password);
  const QString email = accounts.emails.front();

  QString text;
  QTextStream out(&text);
  ConsoleHost host(out, LogFormat::Text);
  QList<RunKind> armed;
  host.SetArmHandler([&armed](RunKind kind) { armed << kind; });
  SystemClock clock;
  const Settings settings;
  HouseCycleState cycle;
  const GameRegistry games = testing::GamesWithLamp({cycle});
  RunOptions options;
  options.Of(RunKind::Parking).accounts = {true};
  options.Of(RunKind::House).accounts = {true};
  options.Of(RunKind::Parking).ticked = {testing::kLampLight};
  options.Of(RunKind::House).ticked = {testing::kLampDim};
  host.SetOptions(options);

  for (const RunKind kind : {RunKind::Parking, RunKind::House}) {
    RunContext context(host, clock, settings, 0.0);
    EXPECT_EQ(RunCycle(kind, context, TestClient(site.root()), games, accounts),
              RunOutcome::Finished);
  }
  out.flush();

  QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  for (QString& line : lines) line.remove(QRegularExpression(QStringLiteral("\\[\\d\\d:\\d\\d:\\d\\d\\]")));
  const QString separator(38, QLatin1Char('*'));
  QStringList expected;
  for (const auto& [pane, line] : {std::pair{QStringLiteral("停车| "), testing::LampLightLine(email)},
                                    std::pair{QStringLiteral("住房| "), testing::LampDimLine(email)}}) {
    expected << pane + separator << pane + QStringLiteral("登录成功:") + email << pane + line
             << pane + QStringLiteral("退出成功") << pane + separator;
  }
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(armed, (QList<RunKind>{RunKind::Parking, RunKind::House}));
}

}  // namespace
}  // namespace vantuo::cli

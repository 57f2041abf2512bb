// The garden inside house runs of the built-in games against the demo site:
// the options that choose who tends and who visits, and the workers the run
// leaves to the frame's pool.

#include "garden_run/garden_rig.h"
#include "games/built_in_games.h"
#include "games/house/house_state.h"
#include "run/game_run.h"
#include "support/option_names.h"

#include <gtest/gtest.h>

namespace vantuo::testing {
namespace {

using demo::CropStage;
namespace opt = testing::options;

constexpr int kCorn = 4;
constexpr int kPotato = 38;

TEST(GardenInTheHouseRun, WhoTendsAndWhoVisitsFriends) {
  const struct {
    const char* name;
    QStringList options;
    QList<int> tending;
    QList<int> stealing;
    QList<int> helping;
  } cases[] = {
      {"harvest, main account only", {opt::kHarvest, opt::kHarvestMainOnly}, {0}, {}, {}},
      {"harvest", {opt::kHarvest}, {0, 1, 2}, {}, {}},
      {"steal, main account only", {opt::kSteal, opt::kStealMainOnly}, {}, {0}, {}},
      {"steal, help main account only", {opt::kSteal, opt::kHelpFriends, opt::kHelpMainOnly}, {}, {0, 1, 2}, {0}},
      {"help", {opt::kHelpFriends}, {}, {}, {0, 1, 2}},
  };
  for (const auto& c : cases) {
    GardenRig rig(3);
    ASSERT_TRUE(rig.started());
    for (int i = 0; i < 3; ++i) {
      const QString gardener = QString::number(92000000 + i);
      rig.AddFriendGarden(i, gardener, QStringLiteral("园丁%1").arg(i));
      rig.Plant(gardener, {{1, kPotato, CropStage::Ripe}, {2, kCorn, CropStage::Growing}});
      rig.Shape([&gardener](demo::World& world, demo::GardenGame& game) { game.Garden(world, gardener)->plots[1].water = 2; });
      rig.Plant(rig.Uid(i), {{1, kCorn, CropStage::Ripe}});
    }
    rig.Tick(c.options);
    HouseCycleState cycle;
    {
      WorkerPool workers(rig.host, rig.clock, rig.settings, 0.0);
      const GameRegistry games = BuiltInGames({cycle, &workers, nullptr});
      AccountList accounts;
      for (int i = 0; i < 3; ++i) accounts.Append(rig.Email(i), rig.Password(i));

      EXPECT_EQ(RunCycle(RunKind::House, rig.context, rig.Client(), games, accounts), RunOutcome::Finished) << c.name;
      workers.WaitAll();
    }

    const QStringList house = rig.Lines(kHousePane);
    EXPECT_EQ(house.count(QStringLiteral("收20个玉米")), c.tending.size()) << c.name;
    const QStringList harvest = rig.Lines(kHarvestPane);
    for (int i = 0; i < 3; ++i) {
      const QString own = QLatin1Char('[') + rig.Email(i) + QLatin1Char(']');
      QStringList expected;
      if (c.stealing.contains(i)) expected << own + QStringLiteral("偷[园丁%1]3个土豆").arg(i);
      if (c.helping.contains(i)) expected << own + QStringLiteral("帮[园丁%1]浇水成功").arg(i);
      if (c.stealing.contains(i) || c.helping.contains(i)) expected << own + QStringLiteral("结束");
      QStringList lines = harvest;
      lines.removeIf([&own](const QString& line) { return !line.startsWith(own); });
      EXPECT_EQ(lines, expected) << c.name << " account " << i;
      EXPECT_EQ(house.count(QStringLiteral("登录成功:") + rig.Email(i)), 1) << c.name;
    }
    EXPECT_EQ(house.count(QStringLiteral("偷果实")), c.stealing.size()) << c.name;
    EXPECT_EQ(house.count(QStringLiteral("朋友花园帮忙")), c.helping.size()) << c.name;
  }
}

}  // namespace
}  // namespace vantuo::testing

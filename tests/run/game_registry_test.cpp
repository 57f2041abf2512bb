// The registry's option lists and slots: today's games numbered as the stored
// files number them, a game of the test's own after them, and the faults
// its check names.

#include "games/built_in_games.h"
#include "run/game_registry.h"
#include "run/saved_options.h"
#include "support/lamp_game.h"

#include <gtest/gtest.h>

namespace vantuo {
namespace {

using testing::GamesWithLamp;
using testing::LampGame;

GameRegistry BuiltIn() {
  static HouseCycleState cycle;
  return BuiltInGames({cycle});
}

GameRegistry WithLamp() {
  static HouseCycleState cycle;
  return GamesWithLamp({cycle});
}

QStringList Slots(const GameRegistry& games, RunKind kind) {
  QStringList slotOfEachStep;
  for (const StepSpec* step : games.Steps(kind)) slotOfEachStep << step->slot;
  slotOfEachStep.removeDuplicates();
  return slotOfEachStep;
}

// The captions in the order of the stored flags and typed digits, with the
// window's one default: "停车" and "换住房".
TEST(GameRegistry, TodaysGamesInTheStoredOrder) {
  const GameRegistry games = BuiltIn();
  EXPECT_EQ(games.Fault(), QString());
  EXPECT_EQ(games.OptionCaptions(RunKind::Parking).join(QLatin1Char(',')),
            QStringLiteral("停车,贴条,主帐户保护,加油,启动赛车,朋友买卖,只买白名单"));
  EXPECT_EQ(games.OptionCaptions(RunKind::House).join(QLatin1Char(',')),
            QStringLiteral("换住房,主帐户优先,打工,收获果实,只主帐户收,买种种地,偷果实,只偷高价菜,只主帐户偷,"
                           "朋友家帮忙,只主帐户帮,咬人,咬人保护,只咬白名单"));
  EXPECT_EQ(games.OptionNames(RunKind::Parking), TableOf(RunKind::Parking).options);
  EXPECT_EQ(games.OptionNames(RunKind::House), TableOf(RunKind::House).options);
  EXPECT_EQ(games.OptionCount(RunKind::Parking), 7);
  EXPECT_EQ(games.OptionCount(RunKind::House), 14);
  EXPECT_EQ(games.DefaultTicks(RunKind::Parking), (QVector<bool>{true, false, false, false, false, false, false}));
  EXPECT_EQ(games.DefaultTicks(RunKind::House).count(true), 1);
  EXPECT_TRUE(games.DefaultTicks(RunKind::House).front());
  EXPECT_EQ(games.OptionPosition(RunKind::House, QStringLiteral("bite.whitelist-only")), 13);
  EXPECT_EQ(games.OptionPosition(RunKind::Parking, QStringLiteral("bite.bite")), std::nullopt);
  EXPECT_EQ(Slots(games, RunKind::Parking), TableOf(RunKind::Parking).turnSlots);
  EXPECT_EQ(Slots(games, RunKind::House), TableOf(RunKind::House).turnSlots);
}

TEST(GameRegistry, TicksByPositionAndByNameAreOneAnother) {
  const GameRegistry games = WithLamp();
  const QVector<bool> ticks{false, true, false, false, false, false, false, true};
  const QSet<QString> names{QStringLiteral("parking.ticket"), testing::kLampLight};
  EXPECT_EQ(games.TickedNames(RunKind::Parking, ticks), names);
  EXPECT_EQ(games.TicksOf(RunKind::Parking, names), ticks);
  EXPECT_EQ(games.TickedNames(RunKind::Parking, {true}), QSet<QString>{QStringLiteral("parking.park")});
}

// A game of its own follows the built-in options and stands in its slot.
TEST(GameRegistry, AGameOfItsOwnFollowsTheBuiltInOnes) {
  const GameRegistry games = WithLamp();
  EXPECT_EQ(games.Fault(), QString());
  EXPECT_EQ(games.OptionCount(RunKind::Parking), 8);
  EXPECT_EQ(games.OptionCount(RunKind::House), 15);
  EXPECT_EQ(games.OptionCaptions(RunKind::Parking).last(), testing::kLampLightCaption);
  EXPECT_EQ(games.OptionCaptions(RunKind::House).last(), testing::kLampDimCaption);
  EXPECT_TRUE(games.DefaultTicks(RunKind::Parking).last());
  EXPECT_FALSE(games.DefaultTicks(RunKind::House).last());
  EXPECT_EQ(games.SlotOrder(RunKind::Parking),
            (QStringList{QStringLiteral("park"), QStringLiteral("ticket"), QStringLiteral("light-lamp"),
                         QStringLiteral("start-races"), QStringLiteral("friend-trading"), QStringLiteral("refuel")}));
  EXPECT_EQ(Slots(games, RunKind::House),
            (QStringList{QStringLiteral("move-house"), QStringLiteral("work"), QStringLiteral("dim-lamp"),
                         QStringLiteral("bite"), QStringLiteral("own-garden"), QStringLiteral("friend-gardens")}));

  RunSettings settings = BlankRunSettings(games);
  EXPECT_EQ(settings.parking.options.size(), 8);
  TickDefaults(games, settings);
  EXPECT_EQ(settings.parking.options, (QVector<bool>{true, false, false, false, false, false, false, true}));
  EXPECT_EQ(settings.house.options.count(true), 1);
}

// Two games placing a slot after one anchor keep their registration order.
TEST(GameRegistry, SlotsAfterOneAnchorKeepTheirOrder) {
  GameRegistry games;
  for (const char* name : {"first", "second"}) {
    GameModule module;
    module.id = QString::fromLatin1(name);
    module.turnSlots = {{RunKind::Parking, QString::fromLatin1(name), QStringLiteral("park")}};
    games.Register(module);
  }
  EXPECT_EQ(games.SlotOrder(RunKind::Parking).mid(0, 4),
            (QStringList{QStringLiteral("park"), QStringLiteral("first"), QStringLiteral("second"),
                         QStringLiteral("ticket")}));
}

TEST(GameRegistry, TheCheckNamesWhatDoesNotFit) {
  const auto withModule = [](std::function<void(GameModule&)> shape) {
    GameRegistry games = WithLamp();
    GameModule module;
    module.id = QStringLiteral("odd");
    shape(module);
    games.Register(module);
    return games;
  };
  const struct {
    const char* name;
    GameRegistry games;
    QString fault;
  } cases[] = {
      {"an option declared twice",
       withModule([](GameModule& m) { m.options = {{RunKind::House, QStringLiteral("parking.ticket"), QStringLiteral("x")}}; }),
       QStringLiteral("option declared twice: parking.ticket")},
      {"a table option without a game", [] {
         GameRegistry games;
         const GameRegistry all = BuiltIn();
         for (const GameModule& module : all.Modules()) {
           if (module.id != QLatin1String("team")) games.Register(module);
         }
         return games;
       }(),
       QStringLiteral("option of the parking table without a game: team.refuel")},
      {"more than twenty options",
       withModule([](GameModule& m) {
         for (int i = 0; i < 13; ++i) m.options.append({RunKind::Parking, QStringLiteral("odd.%1").arg(i), QString()});
       }),
       QStringLiteral("more than 20 parking options, from: odd.12")},
      {"a slot after an unknown slot",
       withModule([](GameModule& m) { m.turnSlots = {{RunKind::House, QStringLiteral("odd"), QStringLiteral("sleep")}}; }),
       QStringLiteral("slot odd placed after an unknown slot: sleep")},
      {"a slot declared twice",
       withModule([](GameModule& m) { m.turnSlots = {{RunKind::House, QStringLiteral("dim-lamp"), QStringLiteral("work")}}; }),
       QStringLiteral("slot declared twice: dim-lamp")},
      {"a step in an unknown slot",
       withModule([](GameModule& m) { m.steps = {{RunKind::Parking, QStringLiteral("nap"), {}, {}, {}}}; }),
       QStringLiteral("step of odd in an unknown slot: nap")},
  };
  for (const auto& c : cases) EXPECT_EQ(c.games.Fault(), c.fault) << c.name;
  // Twenty options in a list are fine.
  EXPECT_EQ(withModule([](GameModule& m) {
              for (int i = 0; i < 12; ++i) m.options.append({RunKind::Parking, QStringLiteral("odd.%1").arg(i), QString()});
            }).Fault(),
            QString());
}

}  // namespace
}  // namespace vantuo

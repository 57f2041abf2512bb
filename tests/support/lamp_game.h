#pragma once

// A game that exists only in the tests, the way a new game is written: one
// option on each cycle's list (ticked by default on the parking list, not on
// the house list), a slot of its own in each turn placed after a named
// built-in slot, and one step in each slot that logs a line with the
// account's e-mail. Its registration line is the test's own: nothing in
// src/ names it.

#include "games/built_in_games.h"
#include "run/game_module.h"

namespace vantuo::testing {

inline constexpr QLatin1String kLampLight{"lamp.light"};  // parking list, ticked by default
inline constexpr QLatin1String kLampDim{"lamp.dim"};      // house list
inline const QString kLampLightCaption = QStringLiteral("点灯");
inline const QString kLampDimCaption = QStringLiteral("调暗");

inline QString LampLightLine(const QString& email) { return QStringLiteral("点灯:") + email; }
inline QString LampDimLine(const QString& email) { return QStringLiteral("调暗:") + email; }

inline GameModule LampGame() {
  GameModule module;
  module.id = QStringLiteral("lamp");
  module.options = {{RunKind::Parking, kLampLight, kLampLightCaption, true},
                    {RunKind::House, kLampDim, kLampDimCaption, false}};
  module.turnSlots = {{RunKind::Parking, QStringLiteral("light-lamp"), QStringLiteral("ticket")},
                      {RunKind::House, QStringLiteral("dim-lamp"), QStringLiteral("work")}};
  const auto step = [](RunKind kind, QLatin1String option, std::function<QString(const QString&)> line) {
    return StepSpec{kind, kind == RunKind::Parking ? QStringLiteral("light-lamp") : QStringLiteral("dim-lamp"), {},
                    [kind, option](const RunOptions& options, const AccountPlay&) { return options.Ticked(kind, option); },
                    [line](AccountPlay& play) {
                      play.Log(line(play.email), kBlue);
                      return StepOutcome::Done;
                    }};
  };
  module.steps = {step(RunKind::Parking, kLampLight, &LampLightLine), step(RunKind::House, kLampDim, &LampDimLine)};
  return module;
}

// The built-in games and the lamp game after them: what a program with the
// lamp game's registration line would play.
inline GameRegistry GamesWithLamp(const GameEnvironment& environment) {
  GameRegistry games = BuiltInGames(environment);
  games.Register(LampGame());
  return games;
}

}  // namespace vantuo::testing

#pragma once

// A step-only game for the tests of the run frame: in both cycles, one step
// that is always wanted and logs a line with the account's e-mail. A game
// with options and slots of its own is the lamp game (lamp_game.h).

#include "run/game_module.h"

namespace vantuo::testing {

inline QString EchoLine(const QString& email) { return QStringLiteral("回声:") + email; }

inline GameModule EchoGame(std::function<void(AccountPlay&)> extra = {}) {
  GameModule module;
  module.id = QStringLiteral("echo");
  const auto echo = [extra](AccountPlay& play) {
    play.Log(EchoLine(play.email), kBlue);
    if (extra) extra(play);
    return StepOutcome::Done;
  };
  const auto always = [](const RunOptions&, const AccountPlay&) { return true; };
  module.steps = {{RunKind::Parking, QStringLiteral("refuel"), {}, always, echo},
                  {RunKind::House, QStringLiteral("work"), {}, always, echo}};
  return module;
}

}  // namespace vantuo::testing

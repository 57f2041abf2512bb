/*
 * Adds starting races and refuelling to the parking run as two optional steps. TeamModule() fills
 * a TeamSteps with the team-match walks and passes it to the overload that builds the module,
 * which also takes other actions.
 */
#include "games/team/team_module.h"

#include "games/team/team_match.h"

namespace vantuo {
namespace {

auto Ticked(QLatin1String option) {
  return [option](const RunOptions& options, const AccountPlay&) { return options.Ticked(RunKind::Parking, option); };
}

// An unset action gives an empty function instead of a wrapper that would throw when called. A set
// one reports Done however its walk went, since the actions return nothing.
std::function<StepOutcome(AccountPlay&)> Step(std::function<void(AccountPlay&)> action) {
  if (!action) return {};
  return [action = std::move(action)](AccountPlay& play) {
    action(play);
    return StepOutcome::Done;
  };
}

}  // namespace

GameModule TeamModule() {
  TeamSteps steps;
  steps.startTeamRaces = [](AccountPlay& play) {
    StartTeamRaces(play.session, play.context, play.email, play.password);
  };
  steps.refuelTeamCars = [](AccountPlay& play) {
    RefuelTeamCars(play.session, play.context, play.email, play.password);
  };
  return TeamModule(std::move(steps));
}

GameModule TeamModule(TeamSteps steps) {
  using namespace team_options;
  GameModule module;
  module.id = QStringLiteral("team");
  module.options = {
      {RunKind::Parking, kRefuel, QStringLiteral("加油")},
      {RunKind::Parking, kStartRaces, QStringLiteral("启动赛车")},
  };
  // Races are listed before refuelling; each action is moved out of steps once.
  module.steps = {
      {RunKind::Parking, QStringLiteral("start-races"), {}, Ticked(kStartRaces), Step(std::move(steps.startTeamRaces))},
      {RunKind::Parking, QStringLiteral("refuel"), {}, Ticked(kRefuel), Step(std::move(steps.refuelTeamCars))},
  };
  return module;
}

GameModule TeamGame(const GameEnvironment&) { return TeamModule(); }

}  // namespace vantuo

#include "games/team/team_module.h"

#include "games/parking/parking_module.h"
#include "games/team/team_match.h"

namespace vantuo {
namespace {

auto Ticked(int option) {
  return [option](const RunOptions& options, const AccountPlay&) {
    return RunOptions::Ticked(options.parkingOptions, option);
  };
}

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
  using namespace parking_options;
  GameModule module;
  module.id = QStringLiteral("team");
  module.options = {
      {RunKind::Parking, kRefuel, QStringLiteral("team.refuel"), QStringLiteral("加油")},
      {RunKind::Parking, kStartRaces, QStringLiteral("team.start-races"), QStringLiteral("启动赛车")},
  };
  module.steps = {
      {RunKind::Parking, StepSlot::StartRaces, {}, Ticked(kStartRaces), Step(std::move(steps.startTeamRaces))},
      {RunKind::Parking, StepSlot::Refuel, {}, Ticked(kRefuel), Step(std::move(steps.refuelTeamCars))},
  };
  return module;
}

}  // namespace vantuo

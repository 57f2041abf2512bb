#pragma once

// The team match of the parking game: refuelling team-mates' cars and
// starting the races. Its options are on the parking run's list; its steps
// are played in their slots when the team game is built in.

#include "run/game_module.h"

namespace vantuo {

struct TeamSteps {
  std::function<void(AccountPlay&)> startTeamRaces;
  std::function<void(AccountPlay&)> refuelTeamCars;
};

GameModule TeamModule(TeamSteps steps = {});

}  // namespace vantuo

#pragma once

// The team match of the parking game as the run frame plays it: refuelling
// team-mates' cars and starting the races. Its options are on the parking
// run's list; its steps take the slots "races" (after ticketing) and "refuel"
// (last of the turn). Each match page brings its own verify token, so the
// steps need nothing from the parking game's state.

#include "run/game_environment.h"
#include "run/game_module.h"

namespace vantuo {

// The names of the team game's options on the parking run's list.
namespace team_options {
inline constexpr QLatin1String kRefuel{"team.refuel"};
inline constexpr QLatin1String kStartRaces{"team.start-races"};
}  // namespace team_options

struct TeamSteps {
  std::function<void(AccountPlay&)> startTeamRaces;
  std::function<void(AccountPlay&)> refuelTeamCars;
};

// The team match with its real steps (games/team/team_match.h).
GameModule TeamModule();
// The same rows with the steps given; an empty step is not played.
GameModule TeamModule(TeamSteps steps);

// The module as this program registers it (src/games/CMakeLists.txt).
GameModule TeamGame(const GameEnvironment& environment);

}  // namespace vantuo

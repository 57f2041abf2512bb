#pragma once

// The house game as the run frame plays it: moving house (with a second pass
// for the accounts that did not move), the main account's house first, and
// sending the pet to work.

#include "games/house/house_state.h"
#include "run/game_environment.h"
#include "run/game_module.h"

#include <memory>

namespace vantuo {

const AppEntry& HouseApp();

// state (the status read last, MainFirstUid) is kept from run to run and
// touched only by the run's thread; cycle is shared with the scheduler and
// must outlive the module.
GameModule HouseModule(HouseCycleState& cycle, std::shared_ptr<HouseState> state = std::make_shared<HouseState>());

// The module as this program registers it (src/games/CMakeLists.txt).
GameModule HouseGame(const GameEnvironment& environment);

}  // namespace vantuo

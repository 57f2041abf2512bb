#pragma once

// The garden inside the house run: the own garden, and the workers that visit
// friends' gardens. Its options are on the house run's list; its steps are
// played in their slots when the garden game is built in.

#include "run/game_module.h"

namespace vantuo {

struct GardenSteps {
  std::function<void(AccountPlay&)> tendOwnGarden;
  // Starts the friends' garden worker of the account and returns at once.
  std::function<void(AccountPlay&, bool steal, bool help)> startFriendGardens;
};

GameModule GardenModule(GardenSteps steps = {});

}  // namespace vantuo

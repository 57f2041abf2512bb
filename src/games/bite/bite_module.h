#pragma once

// The bite game inside the house run. Its options are on the house run's
// list; its pass is played in its slot when the bite game is built in.

#include "run/game_module.h"

namespace vantuo {

const AppEntry& BiteApp();

GameModule BiteModule(std::function<void(AccountPlay&)> runBitePass = {});

}  // namespace vantuo

#pragma once

// Friends as the run frame plays them: two one-off jobs, the invitations
// ("添加好友") and the approvals ("同意好友"). No options, no application.

#include "run/game_environment.h"
#include "run/game_module.h"

namespace vantuo {

GameModule FriendsModule();

// The module as this program registers it (src/games/CMakeLists.txt).
GameModule FriendsGame(const GameEnvironment& environment);

}  // namespace vantuo

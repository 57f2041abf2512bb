#pragma once

// The games this program plays: every folder under src/games that declares
// itself a game (vantuo_game in its CMakeLists.txt), registered in the order
// of the folders' names. The build makes the list; nothing else names them.

#include "run/game_environment.h"
#include "run/game_registry.h"

#include <functional>

namespace vantuo {

// The games of a program as one registry, built for one environment: the
// built-in ones, or (in a test) those and a test's own.
using GameList = std::function<GameRegistry(const GameEnvironment& environment)>;

GameRegistry BuiltInGames(const GameEnvironment& environment);

}  // namespace vantuo

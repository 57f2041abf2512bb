#pragma once

// The whole of vantuo-cli's main: the arguments read, the usage or the
// program run with the games given. A test builds its own vantuo-cli from it
// with a game of its own beside the built-in ones.

#include "games/built_in_games.h"

namespace vantuo::cli {

int CliMain(int argc, char** argv, const GameList& games);

}  // namespace vantuo::cli

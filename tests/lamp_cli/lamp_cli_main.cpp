// vantuo-cli with the lamp game registered beside the built-in games: the one
// line a program with a new game adds.

#include "cli/cli_main.h"
#include "support/lamp_game.h"

int main(int argc, char** argv) { return vantuo::cli::CliMain(argc, argv, &vantuo::testing::GamesWithLamp); }

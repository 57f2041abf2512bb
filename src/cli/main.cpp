#include "cli/cli_main.h"

int main(int argc, char** argv) { return vantuo::cli::CliMain(argc, argv, &vantuo::BuiltInGames); }

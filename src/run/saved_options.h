#pragma once

// The saved run settings ("config.db") as the registered games number their
// options: the lists sized by the registry and its default ticks.

#include "run/game_registry.h"
#include "storage/run_settings.h"

namespace vantuo {

// As the window's controls start: every option of both lists unticked, both
// loop boxes ticked, the hours boxes' initial texts.
RunSettings BlankRunSettings(const GameRegistry& games);

// Ticks the games' defaults besides whatever is ticked already: what the
// window and the CLI do when no saved settings could be read.
void TickDefaults(const GameRegistry& games, RunSettings& settings);

}  // namespace vantuo

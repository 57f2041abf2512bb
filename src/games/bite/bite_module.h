#pragma once

// The bite game inside the house run: its application row, its three options
// on the house run's list, the lists it reads, and its pass in the bite slot
// (after moving and work, before the garden).

#include "run/game_environment.h"
#include "run/game_module.h"
#include "storage/list_stores.h"

#include <functional>

namespace vantuo {

// The names of the bite game's options on the house run's list.
namespace bite_options {
inline constexpr QLatin1String kBite{"bite.bite"};
inline constexpr QLatin1String kBiteShield{"bite.shield"};
inline constexpr QLatin1String kBiteWhitelistOnly{"bite.whitelist-only"};
}  // namespace bite_options

const AppEntry& BiteApp();

// The bite game as the program plays it, reading its lists from stores (no
// stores: empty lists). stores must outlive the module.
GameModule BiteModule(ListStores* stores);

// The same rows and options with runBitePass in the bite slot; an empty
// function leaves the slot unplayed.
GameModule BiteModule(std::function<void(AccountPlay&)> runBitePass);

// The module as this program registers it (src/games/CMakeLists.txt).
GameModule BiteGame(const GameEnvironment& environment);

}  // namespace vantuo

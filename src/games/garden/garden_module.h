#pragma once

// The garden as the run frame plays it: the own garden in the house run, the
// workers that visit friends' gardens (started by the house run, owned by the
// frame's worker pool), and the one-off job that sells the fruit stores. Its
// options are on the house run's list.

#include "run/game_environment.h"
#include "run/game_module.h"
#include "run/worker_pool.h"

namespace vantuo {

// The names of the garden game's options on the house run's list.
namespace garden_options {
inline constexpr QLatin1String kHarvest{"garden.harvest"};
inline constexpr QLatin1String kHarvestMainOnly{"garden.harvest-main-only"};
inline constexpr QLatin1String kBuySeedsAndSow{"garden.sow"};
inline constexpr QLatin1String kSteal{"garden.steal"};
inline constexpr QLatin1String kStealHighPriceOnly{"garden.steal-high-price-only"};
inline constexpr QLatin1String kStealMainOnly{"garden.steal-main-only"};
inline constexpr QLatin1String kHelpFriends{"garden.help"};
inline constexpr QLatin1String kHelpMainOnly{"garden.help-main-only"};
}  // namespace garden_options

// What the garden plays; an empty function leaves its step (or job) out.
struct GardenSteps {
  std::function<void(AccountPlay&)> tendOwnGarden;
  // Starts the friends' garden worker of the account and returns at once.
  std::function<void(AccountPlay&, bool steal, bool help)> startFriendGardens;
  std::function<void(RunContext&, const JobRequest&)> sellFruit;
};

// The garden of this program: TendOwnGarden, a worker of workers per account
// for the friends' gardens (left out without a pool), and SellFruit. workers
// must outlive the module.
GardenSteps PlayedGardenSteps(WorkerPool* workers);

GameModule GardenModule(GardenSteps steps = {});

// The module as this program registers it (src/games/CMakeLists.txt).
GameModule GardenGame(const GameEnvironment& environment);

}  // namespace vantuo

#pragma once

// The games this program plays, registered once; the desktop program and
// vantuo-cli build their runs from this registry.

#include "run/game_registry.h"
#include "run/house_cycle_state.h"
#include "run/worker_pool.h"
#include "storage/list_stores.h"

#include <functional>

namespace vantuo {

// What the games are built with. Everything here outlives the registry.
struct GameEnvironment {
  HouseCycleState& houseCycle;   // shared with the scheduler
  WorkerPool* workers = nullptr;  // owner of the background workers
  ListStores* stores = nullptr;   // the friend lists the games read
};

// The games of a program as one registry, built for one environment: the
// built-in ones, or (in a test) those and a test's own.
using GameList = std::function<GameRegistry(const GameEnvironment& environment)>;

GameRegistry BuiltInGames(const GameEnvironment& environment);

}  // namespace vantuo

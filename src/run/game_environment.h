#pragma once

// What the games of a program are built with: the objects their steps share
// with the front end. Every game folder makes its module from it.

#include "run/house_cycle_state.h"
#include "run/worker_pool.h"
#include "storage/list_stores.h"

namespace vantuo {

// Everything here outlives the registry built with it.
struct GameEnvironment {
  HouseCycleState& houseCycle;   // shared with the scheduler
  WorkerPool* workers = nullptr;  // owner of the background workers
  ListStores* stores = nullptr;   // the friend lists the games read
};

}  // namespace vantuo

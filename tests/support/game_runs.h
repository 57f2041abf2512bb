#pragma once

// Runs of the real games with some steps played by the test: the registry of
// the built-in modules, with the state the test holds and the test's actions
// in the slots of the games that are not part of the test.

#include "games/house/house_state.h"
#include "games/parking/parking_readers.h"
#include "run/game_registry.h"
#include "run/game_run.h"
#include "run/house_cycle_state.h"

#include <functional>

namespace vantuo::testing {

struct ParkingRunSteps {
  std::function<void(ParkingPlay&, const QString& email, const QString& password)> startTeamRaces;
  std::function<void(ParkingPlay&, const QString& email, const QString& password)> refuelTeamCars;
  std::function<int(ParkingPlay&)> runSlavePass;
};

// The parking run's games on state (which the test keeps).
GameRegistry ParkingGames(ParkingState& state, const ParkingRunSteps& steps = {});
RunOutcome RunParking(RunContext& context, const ClientSettings& client, ParkingState& state,
                      const AccountList& accounts, const ParkingRunSteps& steps = {});

struct HouseRunSteps {
  std::function<void(HousePlay&)> runBitePass;
  std::function<void(HousePlay&)> tendOwnGarden;
  std::function<void(HousePlay&, const QString& email, const QString& password, bool steal, bool help)>
      startFriendGardens;
};

GameRegistry HouseGames(HouseState& state, HouseCycleState& cycle, const HouseRunSteps& steps = {});
RunOutcome RunHouse(RunContext& context, const ClientSettings& client, HouseState& state, HouseCycleState& cycle,
                    const AccountList& accounts, const HouseRunSteps& steps = {});

}  // namespace vantuo::testing

/*
 * Builds the registries for the parking and house cycles from the real modules, puts the test's
 * callbacks into some of their slots, and runs a cycle over them. Each callback is wrapped in a
 * function that takes the general AccountPlay and makes the game's own play object from its
 * session, its context and the test's state. The wrappers refer to the state and the cycle, which
 * must outlive the registry, but copy the callbacks, so the steps may be a temporary.
 */
#include "support/game_runs.h"

#include "games/bite/bite_module.h"
#include "games/garden/garden_module.h"
#include "games/house/house_module.h"
#include "games/parking/parking_module.h"
#include "games/team/team_module.h"
#include "games/trading/trading_module.h"

#include <memory>

namespace vantuo::testing {
namespace {

// The test owns the state; the modules only borrow it.
template <typename State>
std::shared_ptr<State> Borrowed(State& state) {
  // The deleter does nothing, so the object stays alive when the last pointer goes.
  return std::shared_ptr<State>(&state, [](State*) {});
}

}  // namespace

GameRegistry ParkingGames(ParkingState& state, const ParkingRunSteps& steps) {
  const auto parkingAction = [&state](const auto& step) -> std::function<void(AccountPlay&)> {
    // An unset step must stay an empty function. A lambda around it would count as set and throw
    // std::bad_function_call when called.
    if (!step) return {};
    return [&state, step](AccountPlay& play) {
      ParkingPlay parking{play.session, play.context, state};
      step(parking, play.email, play.password);
    };
  };
  std::function<void(AccountPlay&)> slavePass;
  if (steps.runSlavePass) {
    slavePass = [&state, pass = steps.runSlavePass](AccountPlay& play) {
      ParkingPlay parking{play.session, play.context, state};
      // The count returned by the test's pass is dropped, as the slot takes no result.
      pass(parking);
    };
  }
  GameRegistry games;
  games.Register(ParkingModule(Borrowed(state)));
  games.Register(TeamModule({parkingAction(steps.startTeamRaces), parkingAction(steps.refuelTeamCars)}));
  games.Register(TradingModule(TradingSteps{slavePass}));
  return games;
}

RunOutcome RunParking(RunContext& context, const ClientSettings& client, ParkingState& state,
                      const AccountList& accounts, const ParkingRunSteps& steps) {
  return RunCycle(RunKind::Parking, context, client, ParkingGames(state, steps), accounts);
}

GameRegistry HouseGames(HouseState& state, HouseCycleState& cycle, const HouseRunSteps& steps) {
  const auto houseAction = [&state, &cycle](const std::function<void(HousePlay&)>& step)
      -> std::function<void(AccountPlay&)> {
    if (!step) return {};
    return [&state, &cycle, step](AccountPlay& play) {
      HousePlay house{play.session, play.context, state, cycle};
      step(house);
    };
  };
  GardenSteps garden;
  garden.tendOwnGarden = houseAction(steps.tendOwnGarden);
  if (steps.startFriendGardens) {
    // houseAction does not fit here, because this step also receives the account and the steal and
    // help flags.
    garden.startFriendGardens = [&state, &cycle, start = steps.startFriendGardens](AccountPlay& play, bool steal,
                                                                                   bool help) {
      HousePlay house{play.session, play.context, state, cycle};
      start(house, play.email, play.password, steal, help);
    };
  }
  GameRegistry games;
  games.Register(HouseModule(cycle, Borrowed(state)));
  games.Register(BiteModule(houseAction(steps.runBitePass)));
  games.Register(GardenModule(garden));
  return games;
}

RunOutcome RunHouse(RunContext& context, const ClientSettings& client, HouseState& state, HouseCycleState& cycle,
                    const AccountList& accounts, const HouseRunSteps& steps) {
  return RunCycle(RunKind::House, context, client, HouseGames(state, cycle, steps), accounts);
}

}  // namespace vantuo::testing

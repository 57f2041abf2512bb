#pragma once

// The parking game as the run frame plays it: parking the cars, ticketing the
// own lot, the report of a manual run, and the protection of the main
// account's cars.

#include "games/parking/parking_state.h"
#include "run/game_module.h"

#include <memory>

namespace vantuo {

// The option ticks of the parking run (clbFn), by index.
namespace parking_options {
inline constexpr int kPark = 0;
inline constexpr int kTicket = 1;
inline constexpr int kProtectMainAccount = 2;
inline constexpr int kRefuel = 3;
inline constexpr int kStartRaces = 4;
inline constexpr int kFriendTrading = 5;
inline constexpr int kWhitelistOnly = 6;
inline constexpr int kCount = 7;
}  // namespace parking_options

const AppEntry& ParkingApp();

// state (tokens, the main account's uid) is kept from run to run; it is
// touched only by the run's thread while a run is active.
GameModule ParkingModule(std::shared_ptr<ParkingState> state = std::make_shared<ParkingState>());

}  // namespace vantuo

#pragma once

// The parking game as the run frame plays it: parking the cars, ticketing the
// own lot, the report of a manual run, and the protection of the main
// account's cars.

#include "games/parking/parking_state.h"
#include "run/game_environment.h"
#include "run/game_module.h"

#include <memory>

namespace vantuo {

// The names of the parking game's options on the parking run's list.
namespace parking_options {
inline constexpr QLatin1String kPark{"parking.park"};
inline constexpr QLatin1String kTicket{"parking.ticket"};
inline constexpr QLatin1String kProtectMainAccount{"parking.protect-main"};
}  // namespace parking_options

const AppEntry& ParkingApp();

// state (tokens, the main account's uid) is kept from run to run; it is
// touched only by the run's thread while a run is active.
GameModule ParkingModule(std::shared_ptr<ParkingState> state = std::make_shared<ParkingState>());

// The module as this program registers it (src/games/CMakeLists.txt).
GameModule ParkingGame(const GameEnvironment& environment);

}  // namespace vantuo

/*
 * Fills the registry in a fixed order and hands each module only the parts of the environment it
 * works with, null pointers included.
 */
#include "games/built_in_games.h"

#include "games/bite/bite_module.h"
#include "games/friends/friends_module.h"
#include "games/garden/garden_module.h"
#include "games/house/house_module.h"
#include "games/parking/parking_module.h"
#include "games/team/team_module.h"
#include "games/trading/trading_module.h"

namespace vantuo {

GameRegistry BuiltInGames(const GameEnvironment& environment) {
  GameRegistry games;
  games.Register(ParkingModule());
  games.Register(TeamModule());
  // The whitelist is a member of the stores, so its address may be formed only when there are
  // stores.
  games.Register(TradingModule(environment.stores ? &environment.stores->slaveWhitelist : nullptr));
  games.Register(HouseModule(environment.houseCycle));
  games.Register(BiteModule(environment.stores));
  games.Register(GardenModule(PlayedGardenSteps(environment.workers)));
  games.Register(FriendsModule());
  return games;
}

}  // namespace vantuo

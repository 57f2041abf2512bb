/*
 * Builds the site's games and hands each to AddModule, which keeps it and runs its Install.
 */
#include "demosite/game_module.h"

#include "demosite/bite_game.h"
#include "demosite/demo_site.h"
#include "demosite/friends_game.h"
#include "demosite/garden_game.h"
#include "demosite/hit_counter.h"
#include "demosite/house_game.h"
#include "demosite/parking_game.h"
#include "demosite/team_game.h"
#include "demosite/trading_game.h"

namespace vantuo::demo {

void AddGameModules(DemoSite& site) {
  // One line per game.
  site.AddModule(std::make_unique<ParkingModule>());
  site.AddModule(std::make_unique<HitCounterModule>());
  site.AddModule(std::make_unique<HouseModule>());
  // GardenGame adds a page to the apps::kHouse application, and a later RegisterApp of that aid
  // would discard it, so the module registering the application must come earlier.
  site.AddModule(std::make_unique<GardenGame>());
  site.AddModule(std::make_unique<BiteModule>());
  site.AddModule(std::make_unique<TradingModule>());
  site.AddModule(std::make_unique<TeamModule>());
  site.AddModule(std::make_unique<FriendsGame>());
}

}  // namespace vantuo::demo

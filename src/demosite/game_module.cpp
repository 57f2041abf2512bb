#include "demosite/game_module.h"

#include "demosite/demo_site.h"

namespace vantuo::demo {

void AddGameModules([[maybe_unused]] DemoSite& site) {
  // One line per game, for example:
  // site.AddModule(std::make_unique<ParkingModule>());
}

}  // namespace vantuo::demo

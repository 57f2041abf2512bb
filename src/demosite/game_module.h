#pragma once

namespace vantuo::demo {

class DemoSite;

// A game of the demo site. Install adds the game's routes (DemoSite::Handle)
// and its application page (DemoSite::RegisterApp). The module keeps its own
// per-account state (for example a map keyed by uid) and reaches it only from
// its handlers, which run under the site's lock, or through
// DemoSite::WithWorld from outside.
class GameModule {
 public:
  virtual ~GameModule() = default;
  virtual void Install(DemoSite& site) = 0;
};

// Adds every game module of the demo site; DemoSite's constructor calls it.
// A new game is one line here.
void AddGameModules(DemoSite& site);

}  // namespace vantuo::demo

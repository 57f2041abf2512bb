/*
 * Describes the bite game as data for the house run: one application, three options, its lists and
 * a single step. BiteGame hands the environment's stores to one BiteModule overload, which wraps
 * RunBitePass in a function for the other, where the module is put together.
 */
#include "games/bite/bite_module.h"

#include "games/bite/bite_pass.h"

namespace vantuo {

const AppEntry& BiteApp() {
  static const AppEntry app{QStringLiteral("/!bite/index.php&"), true, QStringLiteral("/!bite/index.php"),
                            QStringLiteral("/app/install.php?aid=1048&isinstall=1")};
  return app;
}

GameModule BiteModule(ListStores* stores) {
  // Captures the bare pointer, and drops the pass's outcome: the step below reports Done even
  // after Failed or Stopped.
  return BiteModule([stores](AccountPlay& play) { RunBitePass(play, stores); });
}

GameModule BiteModule(std::function<void(AccountPlay&)> runBitePass) {
  using namespace bite_options;
  GameModule module;
  module.id = QStringLiteral("bite");
  module.apps = {{QStringLiteral("bite"), BiteApp()}};
  module.options = {
      {RunKind::House, kBite, QStringLiteral("咬人")},
      {RunKind::House, kBiteShield, QStringLiteral("咬人保护")},
      {RunKind::House, kBiteWhitelistOnly, QStringLiteral("只咬白名单")},
  };
  module.stores = {StoreKind::BitePriority, StoreKind::BiteRest, StoreKind::BiteShield};
  StepSpec bite{RunKind::House, QStringLiteral("bite"), QStringLiteral("bite"),
                [](const RunOptions& options, const AccountPlay&) {
                  // Looks at kBite alone; the pass itself reads the shield and whitelist options.
                  return options.Ticked(RunKind::House, kBite);
                },
                {}};
  if (runBitePass) {
    bite.play = [pass = std::move(runBitePass)](AccountPlay& play) {
      pass(play);
      return StepOutcome::Done;
    };
  }
  module.steps = {bite};
  return module;
}

GameModule BiteGame(const GameEnvironment& environment) { return BiteModule(environment.stores); }

}  // namespace vantuo

/*
 * Describes friend trading to the parking run as a module: its application, its two options, the
 * whitelist store it uses and a single step. TradingGame() picks the store from the environment,
 * one TradingModule() overload wraps the real pass around it, and the other builds the rows around
 * whatever pass it is given. The whitelist is read when the step is played, not when the module is
 * built.
 */
#include "games/trading/trading_module.h"

#include "games/trading/slave_buying.h"

namespace vantuo {
namespace {

// A failed load keeps the list as it was (also an empty one).
FriendIdList FreshWhitelist(SlaveWhitelistStore* store) {
  if (!store) return {};
  LoadSlaveWhitelist(*store);
  return store->Snapshot();
}

}  // namespace

const AppEntry& FriendTradingApp() {
  static const AppEntry app{QStringLiteral("/app/app.php?aid=1028"), false, QStringLiteral("/~slave/index.php"),
                            QStringLiteral("/app/install.php?aid=1028&isinstall=1")};
  return app;
}

GameModule TradingModule(SlaveWhitelistStore* whitelist) {
  TradingSteps steps;
  // The raw pointer is kept inside the module, so the store must live as long as the step can be
  // played.
  steps.runSlavePass = [whitelist](AccountPlay& play) {
    RunSlavePass(play.session, play.context, FreshWhitelist(whitelist));
  };
  return TradingModule(std::move(steps));
}

GameModule TradingModule(TradingSteps steps) {
  using namespace trading_options;
  GameModule module;
  module.id = QStringLiteral("trading");
  module.apps = {{QStringLiteral("trading"), FriendTradingApp()}};
  module.options = {
      {RunKind::Parking, kFriendTrading, QStringLiteral("朋友买卖")},
      {RunKind::Parking, kWhitelistOnly, QStringLiteral("只买白名单")},
  };
  module.stores = {StoreKind::SlaveWhitelist};
  StepSpec trade{RunKind::Parking, QStringLiteral("friend-trading"), QStringLiteral("trading"),
                 [](const RunOptions& options, const AccountPlay&) {
                   // Only the main tick decides whether the step runs; the whitelist-only tick is
                   // read inside the pass.
                   return options.Ticked(RunKind::Parking, kFriendTrading);
                 },
                 {}};
  if (steps.runSlavePass) {
    trade.play = [pass = std::move(steps.runSlavePass)](AccountPlay& play) {
      pass(play);
      // The step reports Done however the pass went, as the pass returns nothing.
      return StepOutcome::Done;
    };
  }
  module.steps = {trade};
  return module;
}

GameModule TradingGame(const GameEnvironment& environment) {
  return TradingModule(environment.stores ? &environment.stores->slaveWhitelist : nullptr);
}

}  // namespace vantuo

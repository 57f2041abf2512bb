#pragma once

// Friend trading (buying friends as slaves) inside the parking run. Its
// options are on the parking run's list; its step takes the "friend trading"
// slot of the turn, after the races and before refuelling, and enters the
// friend-trading application first when applications are added automatically.

#include "run/game_environment.h"
#include "run/game_module.h"
#include "storage/list_stores.h"

namespace vantuo {

// The names of the trading game's options on the parking run's list.
namespace trading_options {
inline constexpr QLatin1String kFriendTrading{"trading.friend-trading"};
inline constexpr QLatin1String kWhitelistOnly{"trading.whitelist-only"};
}  // namespace trading_options

const AppEntry& FriendTradingApp();

struct TradingSteps {
  std::function<void(AccountPlay&)> runSlavePass;
};

// Friend trading with its real pass (games/trading/slave_buying.h). Each pass
// loads the whitelist afresh from whitelist's file and works on a copy taken
// under the store's lock; without a store the whitelist is empty.
GameModule TradingModule(SlaveWhitelistStore* whitelist);
// The same rows with the pass given; an empty pass is not played.
GameModule TradingModule(TradingSteps steps);

// The module as this program registers it (src/games/CMakeLists.txt).
GameModule TradingGame(const GameEnvironment& environment);

}  // namespace vantuo

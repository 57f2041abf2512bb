#pragma once

// Friend trading (buying friends as slaves) inside the parking run. Its
// options are on the parking run's list; its step is played in its slot when
// the trading game is built in.

#include "run/game_module.h"

namespace vantuo {

const AppEntry& FriendTradingApp();

GameModule TradingModule(std::function<void(AccountPlay&)> runSlavePass = {});

}  // namespace vantuo

#pragma once

// Friend trading for one account inside the parking run: buying friends as
// slaves (whitelisted friends first), naming and treating each new slave, and
// comforting every slave the account holds.

#include "run/run_context.h"
#include "session/site_session.h"
#include "storage/records.h"

namespace vantuo {

// What a pass came to.
enum class SlavePassResult {
  NothingBought,  // -1: no purchase was counted, or the pass ended on a failure
  Bought,         // 3: at least one purchase was counted and logged
};

// The most slaves an account may hold; the home page shows how many it holds.
inline constexpr int kMostSlavesHeld = 9;

// One pass for the account logged in on session. whitelist is a copy of the
// friend-trading whitelist; the whitelist-only tick and the nickname are read
// from the host's options when they are needed. Logs "购买N个奴隶" when it
// bought; any failed request ends the pass silently, also before that line.
SlavePassResult RunSlavePass(SiteSession& session, RunContext& context, const FriendIdList& whitelist);

// The friend to buy: the first whitelisted one among offered (whitelist order
// wins over page order), else the first offered one unless whitelistOnly; empty
// when there is none.
QString ChooseSlave(const QStringList& offered, const FriendIdList& whitelist, bool whitelistOnly);

// The purchase limit of a home page: 9 minus the count it shows, 0 when it
// shows none or no number.
int PurchaseLimit(const QString& homePage);

}  // namespace vantuo

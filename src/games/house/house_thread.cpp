/*
 * Starts RunHouse on the run thread, in a closure that owns the settings and accounts.
 */
#include "games/house/house_thread.h"

namespace vantuo {

bool THouseThread::Start(const ClientSettings& client, AccountList accounts) {
  return thread_.Start([this, client, accounts = std::move(accounts)](RunContext& context) {
    RunHouse(context, client, state_, cycle_, accounts, steps_);
  });
}

}  // namespace vantuo

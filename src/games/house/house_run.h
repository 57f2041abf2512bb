#pragma once

#include "games/house/house_state.h"
#include "session/client_settings.h"
#include "storage/records.h"

#include <functional>

namespace vantuo {

// Account actions that other game modules add to the house run (the bite game,
// the own garden, the friends' gardens). A step that is not set is skipped, so
// its option does nothing; the bite application is entered only for a bite
// pass that is there.
struct HouseRunSteps {
  std::function<void(HousePlay&)> runBitePass;
  std::function<void(HousePlay&)> tendOwnGarden;
  // Starts the friends' garden worker of one account and returns at once.
  std::function<void(HousePlay&, const QString& email, const QString& password, bool steal, bool help)>
      startFriendGardens;
};

// One house run, start to end, on the calling thread. The account and option
// ticks and AutoInstallApps are read at the moments they are needed; accounts
// is the account list as it was when the run was started. The host's
// BeginHouseRun comes first and EndHouseRun last, on every path, with
// MainFirstUid cleared before it. A run that got to its end without a failure
// or a stop request arms the next cycle and then reports to the usage counter.
// Never throws.
void RunHouse(RunContext& context, const ClientSettings& client, HouseState& state, HouseCycleState& cycle,
              const AccountList& accounts, const HouseRunSteps& steps = {});

}  // namespace vantuo

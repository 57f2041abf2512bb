#pragma once

#include "games/parking/parking_readers.h"
#include "storage/records.h"

#include <functional>

namespace vantuo {

// Account actions that other game modules add to the parking run (team races,
// refuelling, friend trading). A step that is not set is skipped, so its option
// does nothing.
struct ParkingRunSteps {
  std::function<void(ParkingPlay&, const QString& email, const QString& password)> startTeamRaces;
  std::function<void(ParkingPlay&, const QString& email, const QString& password)> refuelTeamCars;
  std::function<int(ParkingPlay&)> runSlavePass;
};

// The option ticks of the parking run (clbFn), by index.
namespace parking_options {
inline constexpr int kPark = 0;
inline constexpr int kTicket = 1;
inline constexpr int kProtectMainAccount = 2;
inline constexpr int kRefuel = 3;
inline constexpr int kStartRaces = 4;
inline constexpr int kFriendTrading = 5;
inline constexpr int kWhitelistOnly = 6;
inline constexpr int kCount = 7;
}  // namespace parking_options

// One parking run, start to end, on the calling thread: the mode and the manual
// request are read from the host's options when it starts, the account and
// option ticks at the moments they are needed. accounts is the account list as
// it was when the run was started. The host's BeginParkingRun comes first and
// EndParkingRun last, on every path; an automatic run that was not stopped arms
// the next cycle, and every run that was not stopped reports to the usage
// counter. Never throws.
void RunParking(RunContext& context, const ClientSettings& client, ParkingState& state, const AccountList& accounts,
                const ParkingRunSteps& steps = {});

}  // namespace vantuo

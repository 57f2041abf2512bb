#pragma once

#include "games/house/house_state.h"

namespace vantuo {

// Sends the logged-in account's pet to work: the pet of the last radio button
// of the job list. Logs nothing.
//   3 the work request was sent
//   1 the job list offered no pet (nothing sent)
//   0 a request failed
int DoHouseWork(HousePlay& play);

}  // namespace vantuo

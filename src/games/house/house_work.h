#pragma once

#include "games/house/house_state.h"

namespace vantuo {

// Sends the logged-in account's pet to work: the pet of the last radio button
// of the job list. Logs nothing.
enum class WorkResult {
  Sent,
  NoPet,   // the job list offered none; nothing sent
  Failed,  // a request failed
};
WorkResult DoHouseWork(HousePlay& play);

}  // namespace vantuo

#pragma once

#include "games/parking/parking_readers.h"

namespace vantuo {

// Posts one move to "/parking/park.php"; true when the site accepted it. An
// answered request is followed by pauses of 1000 and 50 ms.
bool ParkCar(ParkingPlay& play, const QString& parkUid, const QString& parkid, const QString& carid,
             const QString& neighbor);

// Moves the logged-in account's movable cars one at a time into its friends'
// free spaces, best-earning lots and cars first, re-reading the home page after
// every move, and logs the moves and the money earned during the call.
// email and password are only tested for being non-empty: the account is
// logged in already.
enum class ParkingResult {
  Finished,     // also when email or password is empty
  NoFreeSpace,  // none found for the remaining cars
  GaveUp,       // unreadable home pages, or too many passes
  Interrupted,  // a value that should be a number was none, or a stop request
};
ParkingResult ParkAllCars(ParkingPlay& play, const QString& email, const QString& password);

// "车名[色]" as every line about a car starts.
QString CarText(const ParkingCar& car);

}  // namespace vantuo

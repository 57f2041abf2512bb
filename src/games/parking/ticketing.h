#pragma once

#include "games/parking/parking_readers.h"

#include <optional>

namespace vantuo {

// Posts one ticket to "/parking/post.php"; true when the site accepted it. An
// answered request is followed by a pause of 50 ms.
bool TicketCar(ParkingPlay& play, const QString& parkid);

// Tickets every ticketable car in the logged-in account's own lot, re-reading
// the lot after each ticket, and checks afterwards, with up to three retries,
// that none is left. email and password are only tested for being non-empty.
void TicketOwnLot(ParkingPlay& play, const QString& email, const QString& password);

// Writes the account's lot and cars into the parking pane; changes nothing.
void ShowParkingReport(ParkingPlay& play, const QString& email, const QString& password);

// A slot may be ticketed when a car stands there, its owner's name is not among
// exemptNames (";name1;name2;"), it is not the main account's car, and its space
// has none of bits 16 to 23 set. Nothing when the space id is no number.
std::optional<bool> IsTicketable(const OwnLotSlot& slot, const QString& exemptNames, const QString& mainAccountUid);

}  // namespace vantuo

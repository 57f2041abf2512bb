#pragma once

#include "games/house/house_state.h"

namespace vantuo {

// Reads the logged-in account's house status into play.state.houseStatus: the
// house page, the page of the friend's house it lives in (for the stay text),
// and the friend list the page's stay script names.
//   0 unreadable (a failed request before the friends were reached)
//   2 read, no friend listed
//   3 read, at least one friend listed
int ReadHouseStatus(HousePlay& play);

// Asks friendUid's house for a stay: through the house's own stay link, or
// else through the stay link of every room page that offers one. 3 when at
// least one stay request was sent, 0 otherwise; whether the site took the
// account is for the caller to read.
int StayAtFriend(HousePlay& play, const QString& friendUid);

// Moves the logged-in account into a friend's house, logging every step in the
// house pane:
//   3 done: moved, not allowed to move yet (lived there less than an hour), or
//     email or password empty
//   1 no friend's house took the account
//  -1 the status was unreadable, a number on the page was none, or a stop
//     request came
// email and password are only tested for being non-empty: the account is
// logged in already. A move marks the cycle synced; a refusal while it is not
// synced lowers its minute count to this account's minutes.
int MoveHouse(HousePlay& play, const QString& email, const QString& password);

// "/app/app.php?aid=1062&" and a fresh cache buster.
QString HousePagePath();

// Stay texts longer than this (20 characters or more) are not believed: the
// account counts as living nowhere.
inline constexpr qsizetype kLongestBelievedStay = 19;

}  // namespace vantuo

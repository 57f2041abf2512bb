#pragma once

#include "games/house/house_state.h"

namespace vantuo {

// Reads the logged-in account's house status into play.state.houseStatus: the
// house page, the page of the friend's house it lives in (for the stay text),
// and the friend list the page's stay script names.
enum class HouseRead {
  Unreadable,  // a failed request before the friends were reached
  NoFriendListed,
  FriendsListed,  // at least one
};
HouseRead ReadHouseStatus(HousePlay& play);

// Asks friendUid's house for a stay: through the house's own stay link, or
// else through the stay link of every room page that offers one. True when at
// least one stay request was sent; whether the site took the account is for
// the caller to read.
bool StayAtFriend(HousePlay& play, const QString& friendUid);

// Moves the logged-in account into a friend's house, logging every step in the
// house pane.
// email and password are only tested for being non-empty: the account is
// logged in already. A move marks the cycle synced; a refusal while it is not
// synced lowers its minute count to this account's minutes.
enum class MoveResult {
  Done,  // moved, not allowed to move yet (lived there less than an hour), or email or password empty
  NoHouseTookUs,
  Interrupted,  // the status was unreadable, a number on the page was none, or a stop request came
};
MoveResult MoveHouse(HousePlay& play, const QString& email, const QString& password);

// The readers of single pages, in time linear in the page.
// The token, the own uid and name, and the cash of the house page.
void ReadOwnHouseFacts(const QString& page, HouseStatus& status);
// The path (without its leading "/") of the friend list that the house page's
// stay script opens; empty when the page names none.
QString HouseFriendListPath(const QString& page);
// Appends the friends linked on the list page, in page order, skipping the own
// uid and uids listed already; true when at least one was added. A link whose
// uid or name would only end inside a later link has none.
bool ReadHouseFriends(const QString& list, HouseStatus& status);
// The room ids a friend's house page links, in page order.
QStringList HouseRoomIds(const QString& house, const QString& friendUid);

// "/app/app.php?aid=1062&" and a fresh cache buster.
QString HousePagePath();

// Stay texts longer than this (20 characters or more) are not believed: the
// account counts as living nowhere.
inline constexpr qsizetype kLongestBelievedStay = 19;

}  // namespace vantuo

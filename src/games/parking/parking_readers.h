#pragma once

#include "games/parking/parking_state.h"
#include "run/run_context.h"
#include "session/page_script.h"
#include "session/site_session.h"

#include <optional>

namespace vantuo {

// What the parking actions of one account work with: the run's session (logged
// in as the account), the run's context and the parking state.
struct ParkingPlay {
  SiteSession& session;
  RunContext& context;
  ParkingState& state;
  TurnTally* tally = nullptr;  // the turn's, for the run's history
};

// What a read of the parking home page found.
enum class HomeRead {
  Unreadable,
  NoCarMayMove,
  NoFriendWithFreeLot,
  Ready,  // movable cars and friends sorted, best first
};

// What a read of a friend's lot found.
enum class FriendLotRead {
  Failed,  // also for a neighbor flag other than "0" and "1", without a request
  NoFreeSpace,
  FreeSpace,  // at least one
};

// What a read of the own lot found.
enum class OwnLotRead {
  UnreadablePage,
  NoSlot,
  SlotsRead,  // at least one
};

// The readers. Each sends exactly one request (the home page with a fresh cache
// buster, or one friend lot) and reports what it found; a failure part way
// leaves the fields filled so far and ends the read with what was reached.
// ReadMyCars is true when the car list was read.
HomeRead ReadParkingState(ParkingPlay& play);
FriendLotRead ReadFriendLot(ParkingPlay& play, const QString& puid, const QString& neighbor);
OwnLotRead ReadOwnLot(ParkingPlay& play);
bool ReadMyCars(ParkingPlay& play);

// "/app/app.php?aid=1040&" and a fresh cache buster.
QString ParkingHomePath();
// "/parking/user.php" for "0", "/parking/neighbor.php" for "1", else empty.
QString FriendLotEndpoint(const QString& neighbor);

// The same reads on a page or reply already fetched; an empty optional is a
// failed request. nowUnixSeconds is the time the car ages are reckoned against.
HomeRead ReadParkingStateFromPage(const std::optional<QString>& page, ParkingState& state, qint64 nowUnixSeconds,
                                  const ScriptBounds& script);
FriendLotRead ReadFriendLotFromReply(const std::optional<QString>& reply, ParkingState& state);
OwnLotRead ReadOwnLotFromPage(const std::optional<QString>& page, ParkingState& state, const ScriptBounds& script);
bool ReadMyCarsFromPage(const std::optional<QString>& page, ParkingState& state, const ScriptBounds& script);

// The error number of a park or ticket reply: the text after `"errno":` up to
// ","; "0" means success.
QString ReplyErrno(const QString& reply);

// Cars that stood this long may be moved again.
inline constexpr qint64 kMinutesBeforeMove = 15;

}  // namespace vantuo

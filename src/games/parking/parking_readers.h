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

// The readers. Each sends exactly one request (the home page with a fresh cache
// buster, or one friend lot) and reports through its status; a failure part way
// leaves the fields filled so far and ends the read with the status reached.
//
// ReadParkingState: 0 unreadable, 1 no car may move, 2 no friend has a free lot,
//   3 ready (movable cars and friends sorted, best first).
// ReadFriendLot: 0 failed (also for a neighbor flag other than "0" and "1",
//   without a request), 2 read but no free space, 3 at least one free space.
// ReadOwnLot: 1 unreadable page, 3 at least one slot read, 0 otherwise.
// ReadMyCars: 3 read, 0 otherwise.
int ReadParkingState(ParkingPlay& play);
int ReadFriendLot(ParkingPlay& play, const QString& puid, const QString& neighbor);
int ReadOwnLot(ParkingPlay& play);
int ReadMyCars(ParkingPlay& play);

// "/app/app.php?aid=1040&" and a fresh cache buster.
QString ParkingHomePath();
// "/parking/user.php" for "0", "/parking/neighbor.php" for "1", else empty.
QString FriendLotEndpoint(const QString& neighbor);

// The same reads on a page or reply already fetched; an empty optional is a
// failed request. nowUnixSeconds is the time the car ages are reckoned against.
int ReadParkingStateFromPage(const std::optional<QString>& page, ParkingState& state,
                             qint64 nowUnixSeconds, const ScriptBounds& script);
int ReadFriendLotFromReply(const std::optional<QString>& reply, ParkingState& state);
int ReadOwnLotFromPage(const std::optional<QString>& page, ParkingState& state, const ScriptBounds& script);
int ReadMyCarsFromPage(const std::optional<QString>& page, ParkingState& state, const ScriptBounds& script);

// The error number of a park or ticket reply: the text after `"errno":` up to
// ","; "0" means success.
QString ReplyErrno(const QString& reply);

// Cars that stood this long may be moved again.
inline constexpr qint64 kMinutesBeforeMove = 15;

}  // namespace vantuo

#pragma once

#include <QHash>
#include <QString>
#include <deque>

#include "demosite/game_module.h"
#include "demosite/handler.h"
#include "demosite/parking_world.h"

namespace vantuo::demo {

// The parking game (抢车位) of the demo site:
//   "/app/app.php?aid=1040..." (and "/!parking/index.php") the home page;
//   "/parking/user.php", "/parking/neighbor.php" a friend's lot;
//   "/parking/park.php" moving a car, "/parking/post.php" a ticket.
// Every home page read gives the account a fresh verify token and a fresh
// token script; park, ticket and the friend lots accept the latest only.
// Everything public below runs under the site's lock: from outside a handler
// call it through DemoSite::WithWorld.
class ParkingModule final : public GameModule {
 public:
  void Install(DemoSite& site) override;

  ParkingWorld& parking() { return parking_; }
  const ParkingWorld& parking() const { return parking_; }
  // The seeded world again, its cars parked relative to the demo clock's now.
  void Reset(const World& world);

  // The tokens of the account's latest home page; empty before the first.
  struct PageTokens {
    QString verify;
    QString acc;
  };
  PageTokens TokensOf(const QString& uid) const { return tokens_.value(uid); }

  // --- Faults on demand ---

  // The next count requests to path (exact, e.g. "/parking/park.php") that
  // carry a session answer {"errno":error,...} and change nothing. error 0
  // queues nothing (AcceptWithoutEffectNext is the success that changes nothing).
  void RefuseNext(const QString& path, int count, int error);
  // The next count park or ticket requests to path that pass every check
  // answer errno 0 but change nothing: the car stays where it was.
  void AcceptWithoutEffectNext(const QString& path, int count);
  // The next count parking home pages hold none of the markers a client
  // looks for (the tokens stay as they were).
  void UnreadableHomeNext(int count);

 private:
  struct PathFault {
    QString path;
    int remaining = 0;
    int error = 0;
  };

  Reply HomePage(const Call& call);
  Reply FriendLot(const Call& call, bool neighborEndpoint);
  Reply Park(const Call& call);
  Reply Ticket(const Call& call);
  // The errno that refuses the request before the game looks at it: no
  // session, a queued refusal, a wrong verify or acc (when checkAcc).
  int GateRefusal(const Call& call, bool checkAcc);
  bool TakeWithoutEffect(const QString& path);
  // Takes one from the first fault queued for path; false when none is.
  static bool TakeFault(std::deque<PathFault>& faults, const QString& path, int* error);

  ParkingWorld parking_;
  QHash<QString, PageTokens> tokens_;  // by uid
  std::deque<PathFault> refusals_;
  std::deque<PathFault> withoutEffect_;
  int unreadableHomes_ = 0;
};

}  // namespace vantuo::demo

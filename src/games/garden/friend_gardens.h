#pragma once

// The friends' gardens of one account, visited by a worker of its own
// (THavestThread): its own session, the friends whose gardens have ripe crops,
// stealing, the friends' charity plots and help, all in the harvest pane.

#include "run/run_context.h"
#include "run/worker_pool.h"
#include "session/client_settings.h"

#include <QString>
#include <QVector>

#include <optional>

namespace vantuo {

// What the house run hands a worker when it starts it; the worker keeps its
// own copy, so the run's later accounts cannot change it.
struct FriendGardenOrder {
  QString email;
  QString password;
  bool steal = false;
  bool help = false;
};

// A friend of the list of friends with ripe crops.
struct GardenFriend {
  QString uid;
  QString realname;
  friend bool operator==(const GardenFriend&, const GardenFriend&) = default;
};

// The friends of a getfriendmature reply: those of "share", then those of
// "friend" (a friend in both comes twice). Nothing when the reply is no JSON
// object or lacks one of the two members. An element that is no object or
// names no uid is left out.
std::optional<QVector<GardenFriend>> ReadFriendsWithRipeCrops(const QString& reply);

// The reply of a friend's garden that marks it guarded: nothing is stolen there.
bool IsGuardedGarden(const QString& reply);

enum class FriendGardensResult {
  NoneWorked,  // no friend's garden was worked (-1)
  Worked,      // at least one was (3)
};

// Logs in with a session of its own, works the gardens of the friends with
// ripe crops, and logs out on every path (there is nothing to log out of
// after a failed log-in). A stop request ends it at its next pause.
FriendGardensResult VisitFriendGardens(RunContext& context, const ClientSettings& client, const FriendGardenOrder& order);

// The work of one friends' garden worker: the visit, then "[" + e-mail +
// "]结束" whatever happened.
struct THavestThread {
  ClientSettings client;
  FriendGardenOrder order;
  void operator()(RunContext& context) const;
};

// Starts the friends' garden worker of an account on a thread of workers and
// returns at once; false when no worker could be started (the pool is
// closing). Nobody waits for the worker but the pool.
bool StartFriendGardens(WorkerPool& workers, const ClientSettings& client, const FriendGardenOrder& order);

}  // namespace vantuo

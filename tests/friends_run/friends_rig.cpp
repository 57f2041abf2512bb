/*
 * Sets up a demo site with all seeded friendships removed, runs the friends jobs against it and
 * answers questions about the traffic it received. The constructor must succeed before anything
 * else is used, because Shape, and with it People and SetFriends, dereferences the game it looked
 * up; tests therefore check started() first. The query methods all filter the site's one list of
 * requests, in the order received, until a test clears it.
 */
#include "friends_run/friends_rig.h"

#include "games/friends/friends_module.h"

namespace vantuo::testing {

// A target without "?" comes back whole.
QString PathOf(const QString& target) { return target.section(QLatin1Char('?'), 0, 0); }

FriendsRig::FriendsRig(int accountCount) : site(demo::DemoOptions{.seed = 31, .accountCount = accountCount}) {
  started_ = site.Start();
  game_ = site.FindModule<demo::FriendsGame>();
  started_ = started_ && game_;
  site.WithWorld([this](demo::World& world) {
    if (game_) game_->RemoveAll();
    // A copy taken under the site's lock: later changes to the site's accounts do not reach Uid,
    // Email or Password.
    accounts_ = world.accounts();
  });
  context.SetPauseObserver([this](int ms) { pauses << ms; });
}

// Makes the people known but nobody's friend; People(901, 3) gives 901, 902 and 903.
QStringList FriendsRig::People(int first, int count) {
  QStringList uids;
  for (int i = 0; i < count; ++i) uids << QString::number(first + i);
  Shape([&uids](demo::World&, demo::FriendsGame& game) {
    for (const QString& uid : uids) game.AddPerson(uid, QStringLiteral("P") + uid);
  });
  return uids;
}

void FriendsRig::SetFriends(const QString& uid, const QStringList& friends) {
  Shape([&](demo::World&, demo::FriendsGame& game) { game.SetFriends(uid, friends); });
}

JobRequest FriendsRig::Request(int i, const QString& message) const {
  JobRequest request;
  request.client = Client();
  request.email = Email(i);
  request.password = Password(i);
  request.message = message;
  return request;
}

RunOutcome FriendsRig::Invite(const JobRequest& request) {
  GameRegistry games;
  games.Register(FriendsModule());
  return RunJob(RunKind::Invitations, context, games, request);
}

RunOutcome FriendsRig::Approve(const JobRequest& request) {
  GameRegistry games;
  games.Register(FriendsModule());
  return RunJob(RunKind::Approvals, context, games, request);
}

QStringList FriendsRig::Targets() const {
  QStringList targets;
  for (const demo::DemoRequest& request : site.Requests()) targets << request.method + QLatin1Char(' ') + request.target;
  return targets;
}

QStringList FriendsRig::Gets(const QString& path) const {
  QStringList targets;
  for (const demo::DemoRequest& request : site.Requests()) {
    if (request.method == QLatin1String("GET") && PathOf(request.target) == path) targets << request.target;
  }
  return targets;
}

// The method is not looked at, so a GET to the same path would add its body too.
QList<QByteArray> FriendsRig::BodiesOf(const QString& path) const {
  QList<QByteArray> bodies;
  for (const demo::DemoRequest& request : site.Requests()) {
    if (PathOf(request.target) == path) bodies << request.body;
  }
  return bodies;
}

int FriendsRig::CountOf(const QString& method, const QString& path) const {
  int count = 0;
  for (const demo::DemoRequest& request : site.Requests()) {
    if (request.method == method && PathOf(request.target) == path) ++count;
  }
  return count;
}

}  // namespace vantuo::testing

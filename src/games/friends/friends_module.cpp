#include "games/friends/friends_module.h"

#include "games/friends/friend_approvals.h"
#include "games/friends/friend_invitations.h"

namespace vantuo {

GameModule FriendsModule() {
  GameModule module;
  module.id = QStringLiteral("friends");
  module.jobs = {{RunKind::Invitations, &InviteFriendsOfFriends}, {RunKind::Approvals, &AcceptWaitingFriendRequests}};
  return module;
}

GameModule FriendsGame(const GameEnvironment&) { return FriendsModule(); }

}  // namespace vantuo

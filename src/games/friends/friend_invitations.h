#pragma once

// Friend invitations (TAddFriendThread's work): invitations to the friends of
// the account's friends who are not yet its friends, on a client of its own.

#include "run/game_module.h"

namespace vantuo {

// What one use of the invitations came to.
enum class InvitationResult {
  Sent,      // 3: at least one invitation went out
  NoneSent,  // -1: the log-in failed, or nobody was left to invite
  Failed,    // a request failed or the site sent a list without end: the command ended there
};

struct InvitationOutcome {
  InvitationResult result = InvitationResult::NoneSent;
  int count = 0;  // invitations sent, 0 to kMaxInvitations
};

inline constexpr int kMaxInvitations = 100;
// A friend list of more pages than this is taken as a site that repeats a
// page for ever: the command ends as after a failed request.
inline constexpr int kMaxListPages = 1000;
inline constexpr int kInvitationPauseMs = 1000;

// Logs in (three attempts), reads the own ID from the home page and the own
// friends over every page, then each friend's friends over every page, and
// invites each ID that is neither the own ID, nor a friend, nor invited
// already, with message after "content=+++". Pauses kInvitationPauseMs after
// each invitation; the kMaxInvitations-th, or a stop request, ends it at once.
// No log-out. Logs nothing.
InvitationOutcome SendFriendInvitations(RunContext& context, const ClientSettings& client, const QString& email,
                                        const QString& password, const QString& message);

// TAddFriendThread's job: request.email and request.message trimmed of spaces
// and control characters, request.password as it is. An empty e-mail or
// password logs "用户名和密码不能为空！" in red; otherwise the invitations are
// sent, and when some were the total line follows in red. Parking pane.
void InviteFriendsOfFriends(RunContext& context, const JobRequest& request);

}  // namespace vantuo

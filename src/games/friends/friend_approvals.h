#pragma once

// Friend approvals: every friend request waiting in the account's system
// messages accepted, page by page, on a client of its own.

#include "run/game_module.h"

namespace vantuo {

enum class ApprovalResult {
  Done,    // 3: logged in, every message page read, logged out
  Failed,  // -1: the log-in failed, a request failed or the pages did not end
};

// Message pages read at most in one use: a site that repeats a page for ever
// ends the command as a failed request does.
inline constexpr int kMaxMessagePages = 1000;
inline constexpr int kApprovalPauseMs = 1000;

// Logs in (three attempts), reads the message pages (offsets 0, 10, ...) while
// a page says "下一页", and accepts each waiting request with its message ID,
// logging "同意[ID]加为好友" in blue on the parking pane and pausing
// kApprovalPauseMs after each; a request met again in the same use is not
// accepted twice. Logs out at the end. A failure ends it silently, without the
// log-out; a stop request ends it after the log-out.
ApprovalResult AcceptFriendRequests(RunContext& context, const ClientSettings& client, const QString& email,
                                    const QString& password);

// The approval job (the "同意好友" button): request.email trimmed of spaces and
// control characters, request.password as it is; either empty: nothing at all.
void AcceptWaitingFriendRequests(RunContext& context, const JobRequest& request);

}  // namespace vantuo

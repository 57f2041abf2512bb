/*
 * Accepts an account's waiting friend requests over a session of its own: it logs in, walks the
 * message pages, confirms each request found and logs out. AcceptWaitingFriendRequests starts this
 * for a job and drops the result, while AcceptFriendRequests returns it to its caller.
 */
#include "games/friends/friend_approvals.h"

#include "games/friends/friend_pages.h"
#include "session/scraping.h"

#include <QSet>

namespace vantuo {
namespace {

class Approver {
 public:
  Approver(RunContext& context, const ClientSettings& client) : context_(context), session_(client) {}

  ApprovalResult Run(const QString& email, const QString& password) {
    if (!session_.Login(email, password)) return ApprovalResult::Failed;
    if (!AcceptAllPages()) return ApprovalResult::Failed;
    // The reply is ignored: the approvals are already made, so a failed log-out does not change
    // the result.
    session_.Get(QStringLiteral("/login/logout.php"));
    return ApprovalResult::Done;
  }

 private:
  // False when a request failed or the pages went on past the bound.
  bool AcceptAllPages() {
    for (int page = 0; page < kMaxMessagePages; ++page) {
      // A stop returns true like a finished walk, so Run still logs out and reports Done.
      if (context_.StopRequested()) return true;
      const std::optional<QString> text = session_.Get(MessagePagePath(page * kMessagesPerPage));
      if (!text) return false;
      for (const FriendRequest& request : ReadFriendRequests(*text)) {
        if (context_.StopRequested()) return true;
        // A message met again on a later page is passed over, so its request is not sent twice.
        // The ID is noted only after Accept succeeded.
        if (accepted_.contains(request.messageId)) continue;
        if (!Accept(request)) return false;
        accepted_.insert(request.messageId);
        context_.Log(QStringLiteral("同意[") + request.requesterId + QStringLiteral("]加为好友"), kParkingPane,
                     kBlue);
        context_.Pause(kApprovalPauseMs);
      }
      if (!HasNextPage(*text)) return true;
    }
    return false;
  }

  // The two IDs each stay in their own field, whatever the page put in them.
  bool Accept(const FriendRequest& request) {
    FormBody body;
    body.TypedLine(QStringLiteral("fuid"), request.requesterId)
        .Line(QStringLiteral("byname=&memo=&groups=&start=0&sysmsgtype=1&from=sysmsg"))
        .TypedLine(QStringLiteral("smid"), request.messageId);
    return session_.PostFormBody(QStringLiteral("/friend/editfriend.php"), body).has_value();
  }

  RunContext& context_;
  SiteSession session_;
  QSet<QString> accepted_;  // message IDs
};

}  // namespace

ApprovalResult AcceptFriendRequests(RunContext& context, const ClientSettings& client, const QString& email,
                                    const QString& password) {
  return Approver(context, client).Run(email, password);
}

void AcceptWaitingFriendRequests(RunContext& context, const JobRequest& request) {
  const QString email = TrimSpacesAndControls(request.email);
  // Without an e-mail or a password the job ends before any log-in. Only the e-mail is trimmed;
  // the password is used as given.
  if (email.isEmpty() || request.password.isEmpty()) return;
  AcceptFriendRequests(context, request.client, email, request.password);
}

}  // namespace vantuo

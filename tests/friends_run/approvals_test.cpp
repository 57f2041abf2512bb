// The approval job against the demo site's system messages.

#include "friends_run/friends_rig.h"
#include "games/friends/friend_approvals.h"
#include "games/friends/friends_module.h"
#include "run/run_threads.h"

#include <gtest/gtest.h>

namespace vantuo::testing {
namespace {

// Requests are compared by this path with the query cut off, so one constant covers the posts
// whatever their target carries after "?".
const QString kEditFriend = QStringLiteral("/friend/editfriend.php");
const QString kMessages = QStringLiteral("/msg/sys.php");
// The begin and end hooks are expected as a pair in this order, after a clean run and after a
// failed one alike.
const QStringList kApproveHooks{QStringLiteral("BeginApproveRun"), QStringLiteral("EndApproveRun")};

// The log text for one accepted request, without the time stamp that the pane puts in front.
QString Agreed(const QString& uid) { return QStringLiteral("同意[") + uid + QStringLiteral("]加为好友"); }

// The whole form body as the site receives it. It is compared byte for byte, so the order of the
// fields and the empty ones count as much as the uid and smid.
QByteArray Acceptance(const QString& uid, const QString& smid) {
  return "fuid=" + uid.toUtf8() + "&byname=&memo=&groups=&start=0&sysmsgtype=1&from=sysmsg&smid=" + smid.toUtf8();
}

// Account 0's messages, newest first: the first page holds two requests among
// eight notices, the second one more request.
class WaitingRequestsRig : public FriendsRig {
 public:
  // Messages are added oldest first, while the site lists them newest first. The eleven messages
  // therefore show as 902, seven notices, 901 and the welcome notice on the first page of ten,
  // which leaves 903 alone on the page at start=10.
  WaitingRequestsRig() {
    people = People(901, 3);
    Shape([this](demo::World&, demo::FriendsGame& game) {
      const QString me = Uid(0);
      smids << game.AddFriendRequest(me, people[2], QStringLiteral("P903请求加你为好友"));
      game.AddNotice(me, QStringLiteral("欢迎"));
      smids << game.AddFriendRequest(me, people[0], QStringLiteral("P901请求加你为好友"));
      for (int i = 0; i < 7; ++i) game.AddNotice(me, QStringLiteral("通知%1").arg(i));
      smids << game.AddFriendRequest(me, people[1], QStringLiteral("P902请求加你为好友"));
    });
  }
  QStringList people;
  QStringList smids;  // of the requests of 903, 901, 902
};

// Runs the job twice on one rig: the first run must accept all three requests in page order, the
// second must find nothing left to post.
TEST(FriendApprovals, AcceptsTheRequestsOfEveryMessagePageThenLogsOut) {
  WaitingRequestsRig rig;
  ASSERT_TRUE(rig.started());

  EXPECT_EQ(rig.Approve(rig.Request(0)), RunOutcome::Finished);

  // Newest first, so the people and smids run 902, 901, 903: smids[2] belongs to people[1],
  // smids[1] to people[0] and smids[0] to people[2].
  EXPECT_EQ(rig.BodiesOf(kEditFriend),
            (QList<QByteArray>{Acceptance(rig.people[1], rig.smids[2]), Acceptance(rig.people[0], rig.smids[1]),
                               Acceptance(rig.people[2], rig.smids[0])}));
  const QStringList targets = rig.Targets();
  // Comparing from the first message page onwards leaves the log-in traffic out. What remains
  // shows that a page's requests are posted before the next page is fetched.
  EXPECT_EQ(targets.mid(targets.indexOf(QStringLiteral("GET /msg/sys.php?type=1&start=0"))),
            (QStringList{QStringLiteral("GET /msg/sys.php?type=1&start=0"), QStringLiteral("POST /friend/editfriend.php"),
                         QStringLiteral("POST /friend/editfriend.php"), QStringLiteral("GET /msg/sys.php?type=1&start=10"),
                         QStringLiteral("POST /friend/editfriend.php"), QStringLiteral("GET /login/logout.php"),
                         QStringLiteral("GET /")}));  // where the log-out leads
  // The rig's clock stands still, so a stamp taken after the run equals the ones written during
  // it.
  const QString stamp = LogStamp(rig.clock.LocalTime());
  EXPECT_EQ(rig.host.Pane(kParkingPane),
            (QVector<PaneLine>{{stamp + Agreed(rig.people[1]), kBlue},
                               {stamp + Agreed(rig.people[0]), kBlue},
                               {stamp + Agreed(rig.people[2]), kBlue}}));
  // One pause per acceptance, the last one included.
  EXPECT_EQ(rig.pauses, (QVector<int>{1000, 1000, 1000}));
  EXPECT_EQ(rig.host.Hooks(), kApproveHooks);
  // An acceptance must make the friendship in both directions, so each pair is looked up both ways
  // round.
  rig.Shape([&rig](demo::World&, demo::FriendsGame& game) {
    for (const QString& uid : rig.people) {
      EXPECT_TRUE(game.AreFriends(rig.Uid(0), uid));
      EXPECT_TRUE(game.AreFriends(uid, rig.Uid(0)));
    }
  });

  // Nothing waits any more: the pages are read, nothing is posted.
  rig.site.ClearRequests();
  rig.Approve(rig.Request(0));
  EXPECT_EQ(rig.CountOf(QStringLiteral("POST"), kEditFriend), 0);
  // Accepting does not shorten the message list to a single page, so both pages are fetched again.
  EXPECT_EQ(rig.Gets(kMessages).size(), 2);
  // The pane keeps the lines of the first run, so three means that the second run added none.
  EXPECT_EQ(rig.Lines().size(), 3);
}

// The refusal comes before any traffic: the site sees no request and the pane stays empty, where
// the invitation job writes a red line for the same input.
TEST(FriendApprovals, AnEmptyEmailOrPasswordDoesNothingAtAll) {
  enum class Spoil { NoEmail, BlankEmail, NoPassword };
  for (const Spoil spoil : {Spoil::NoEmail, Spoil::BlankEmail, Spoil::NoPassword}) {
    WaitingRequestsRig rig;
    ASSERT_TRUE(rig.started());
    JobRequest request = rig.Request(0);
    if (spoil == Spoil::NoEmail) request.email.clear();
    // Only white space, which has to count as empty just like a cleared address.
    if (spoil == Spoil::BlankEmail) request.email = QStringLiteral("\t ");
    if (spoil == Spoil::NoPassword) request.password.clear();
    rig.Approve(request);
    EXPECT_TRUE(rig.Lines().isEmpty());
    EXPECT_TRUE(rig.site.Requests().isEmpty());
  }
}

// A failed log-in, a request that fails, and message pages without end end
// the command silently and without the log-out.
TEST(FriendApprovals, FailuresEndSilently) {
  // One request marker and one next-page link; served for every page, it offers the same request
  // again and always promises another page.
  const QString endless = QStringLiteral(
      "<a href=\"javascript:agreefriend(901, 71001);\">同意</a><a href=\"#\">下一页</a>");
  // Each row breaks one step of the run and gives the traffic and log lines that are left when the
  // job stops there.
  const struct {
    const char* name;
    std::function<void(WaitingRequestsRig&)> spoil;
    int lines;
    int posts;  // the site received
    int messagePages;
  } cases[] = {
      {"wrong password",
       [](WaitingRequestsRig& rig) {
         // The password changes on the site only. The rig holds its own copy of the accounts, so
         // the request still carries the old one and the log-in is refused.
         rig.Shape([&rig](demo::World& world, demo::FriendsGame&) { world.FindByUid(rig.Uid(0))->password = QStringLiteral("x"); });
       },
       0, 0, 0},
      {"first message page cut short",
       [](WaitingRequestsRig& rig) { rig.site.FailNext(kMessages, 1, demo::Fault::CutShort); }, 0, 0, 1},
      {"second acceptance cut short",
       [](WaitingRequestsRig& rig) {
         // The fault is armed in the pause after the first acceptance, so it hits the second post.
         // The site has received two posts by then, but only the acceptance with a whole reply is
         // logged.
         rig.context.SetPauseObserver([&rig](int) { rig.site.FailNext(kEditFriend, 1, demo::Fault::CutShort); });
       },
       1, 2, 1},
      {"second message page a server error",
       [](WaitingRequestsRig& rig) {
         rig.context.SetPauseObserver([&rig](int) {
           // Two posts are done once the first page is used up, so the fault meets the fetch of
           // the second page. That fetch still counts as a message page.
           if (rig.CountOf(QStringLiteral("POST"), kEditFriend) == 2) rig.site.FailNext(kMessages, 1, demo::Fault::ServerError);
         });
       },
       2, 2, 2},
      // Each request is accepted once; the pages are given up after a bound.
      {"a message page that repeats itself for ever",
       [&endless](WaitingRequestsRig& rig) {
         rig.site.Handle(QStringLiteral("GET"), kMessages, [&endless](const demo::Call&) { return demo::Reply::Page(endless); });
       },
       1, 1, kMaxMessagePages},
  };
  for (const auto& c : cases) {
    WaitingRequestsRig rig;
    ASSERT_TRUE(rig.started());
    c.spoil(rig);
    // A failure inside the job still gives Finished; only a requested stop gives another outcome
    // in these tests.
    EXPECT_EQ(rig.Approve(rig.Request(0)), RunOutcome::Finished) << c.name;
    EXPECT_EQ(rig.Lines().size(), c.lines) << c.name;
    EXPECT_EQ(rig.CountOf(QStringLiteral("POST"), kEditFriend), c.posts) << c.name;
    EXPECT_EQ(rig.Gets(kMessages).size(), c.messagePages) << c.name;
    EXPECT_EQ(rig.CountOf(QStringLiteral("GET"), QStringLiteral("/login/logout.php")), 0) << c.name;
    EXPECT_EQ(rig.host.Hooks(), kApproveHooks) << c.name;
  }
}

// Pages without markers accept nothing; the command still ends with its
// log-out. So does a stop, at the next pause.
TEST(FriendApprovals, NothingToAcceptAndAStop) {
  // The page holds neither a request marker nor a next-page link, so one fetch is enough and the
  // job goes on to its log-out.
  WaitingRequestsRig rig;
  ASSERT_TRUE(rig.started());
  rig.site.Handle(QStringLiteral("GET"), kMessages,
                  [](const demo::Call&) { return demo::Reply::Page(QStringLiteral("<p>系统繁忙</p>")); });
  rig.Approve(rig.Request(0));
  EXPECT_TRUE(rig.Lines().isEmpty());
  EXPECT_EQ(rig.Gets(kMessages).size(), 1);
  EXPECT_EQ(rig.CountOf(QStringLiteral("GET"), QStringLiteral("/login/logout.php")), 1);

  WaitingRequestsRig stopped;
  // The stop falls in the first pause, after the newest request, that of 902, was accepted and
  // logged. The other two stay untouched.
  stopped.context.SetPauseObserver([&stopped](int) { stopped.context.RequestStop(); });
  EXPECT_EQ(stopped.Approve(stopped.Request(0)), RunOutcome::Stopped);
  EXPECT_EQ(stopped.Lines(), QStringList{Agreed(stopped.people[1])});
  // Unlike a failure, a stop does not skip the log-out.
  EXPECT_EQ(stopped.CountOf(QStringLiteral("GET"), QStringLiteral("/login/logout.php")), 1);
}

// The approval on a thread of its own, as the window starts it.
TEST(FriendApprovals, TAgreeFriendThreadRunsTheJob) {
  WaitingRequestsRig rig;
  ASSERT_TRUE(rig.started());
  GameRegistry games;
  games.Register(FriendsModule());
  // The thread is given the rig's host, clock and settings but not rig.context, so the test looks
  // at the pane and the hooks and not at rig.pauses.
  TAgreeFriendThread thread(games, rig.host, rig.clock, rig.settings, 0.0);
  ASSERT_TRUE(thread.StartJob(rig.Request(0)));
  // The job writes to the host from its own thread, so the pane may be read only after this
  // returns.
  thread.Wait();
  EXPECT_EQ(rig.Lines().size(), 3);
  EXPECT_EQ(rig.host.Hooks(), kApproveHooks);
}

}  // namespace
}  // namespace vantuo::testing

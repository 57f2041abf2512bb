// The invitation job (TAddFriendThread's) against the demo site's friend pages.

#include "friends_run/friends_rig.h"
#include "games/friends/friend_invitations.h"
#include "games/friends/friends_module.h"
#include "run/run_threads.h"

#include <gtest/gtest.h>

namespace vantuo::testing {
namespace {

const QString kAddVerify = QStringLiteral("/friend/addverify.php");
const QString kFriendPage = QStringLiteral("/friend/");
// Expected after every run, including one refused for lack of an e-mail or password.
const QStringList kInviteHooks{QStringLiteral("BeginInviteRun"), QStringLiteral("EndInviteRun")};

// The one line a run logs, giving the number of invitations sent and not the names.
QString Total(int count) { return QStringLiteral("总计发出邀请，添加朋友%1个。").arg(count); }

// The three plus signs are sent raw in front of the message, whereas a plus inside the message
// travels as %2B. The content is passed already escaped.
QByteArray Invitation(const QString& uid, const QByteArray& content) {
  return "touid=" + uid.toUtf8() + "&content=+++" + content;
}

// Account 0 with two friends; the first lists the second, the own account and
// two others, the second one of those again and one more.
class TwoFriendsRig : public FriendsRig {
 public:
  // Gives each reason to skip somebody a case. From 501's list 503 and 504 remain; from 502's list
  // 504 was invited before, the own account and 501 drop out, and only 505 is new.
  TwoFriendsRig() {
    people = People(501, 5);  // friends 501, 502; others 503, 504, 505
    SetFriends(Uid(0), {people[0], people[1]});
    SetFriends(people[0], {people[2], Uid(0), people[1], people[3]});
    SetFriends(people[1], {people[3], Uid(0), people[4], people[0]});
  }
  QStringList people;
};

// Follows one normal run from the lists read to the posts, the log, the pauses and the site's own
// record.
TEST(FriendInvitations, InvitesEachNewFriendOfAFriendOnceNeitherFriendsNorItself) {
  TwoFriendsRig rig;
  ASSERT_TRUE(rig.started());

  EXPECT_EQ(rig.Invite(rig.Request(0, QStringLiteral("你好"))), RunOutcome::Finished);

  // The UTF-8 bytes of the two characters, each as a percent escape.
  const QByteArray hello = "%E4%BD%A0%E5%A5%BD";
  EXPECT_EQ(rig.BodiesOf(kAddVerify), (QList<QByteArray>{Invitation(rig.people[2], hello),
                                                          Invitation(rig.people[3], hello),
                                                          Invitation(rig.people[4], hello)}));
  // The own list is fetched once without a uid, then one page for each friend.
  EXPECT_EQ(rig.Gets(kFriendPage), (QStringList{QStringLiteral("/friend/"), QStringLiteral("/friend/?uid=501"),
                                                QStringLiteral("/friend/?uid=502")}));
  // The friends' lists are read whole before their invitations go out.
  const QStringList targets = rig.Targets();
  // The two posts between the friend pages are 503 and 504, the one after them is 505, so a
  // friend's list is worked off before the next friend is asked for.
  EXPECT_EQ(targets.mid(targets.indexOf(QStringLiteral("GET /friend/?uid=501"))),
            (QStringList{QStringLiteral("GET /friend/?uid=501"), QStringLiteral("POST /friend/addverify.php"),
                         QStringLiteral("POST /friend/addverify.php"), QStringLiteral("GET /friend/?uid=502"),
                         QStringLiteral("POST /friend/addverify.php")}));
  EXPECT_EQ(rig.CountOf(QStringLiteral("POST"), QStringLiteral("/login/login.php")), 1);
  // Both methods are counted so that a log-out of either kind would show; this job leaves the
  // session open, unlike the approval job.
  EXPECT_EQ(rig.CountOf(QStringLiteral("GET"), QStringLiteral("/login/logout.php")) +
                rig.CountOf(QStringLiteral("POST"), QStringLiteral("/login/logout.php")),
            0);
  const QVector<PaneLine> pane = rig.host.Pane(kParkingPane);
  ASSERT_EQ(pane.size(), 1);
  EXPECT_EQ(pane[0].text, LogStamp(rig.clock.LocalTime()) + Total(3));
  EXPECT_EQ(pane[0].color, kRed);
  // The pause follows each invitation, also the last one when the lists simply run out.
  EXPECT_EQ(rig.pauses, (QVector<int>{1000, 1000, 1000}));
  EXPECT_EQ(rig.host.Hooks(), kInviteHooks);
  // The site took them, each as a waiting request.
  rig.Shape([&rig](demo::World&, demo::FriendsGame& game) {
    EXPECT_EQ(game.invitations().size(), 3);
    // The site keeps the plus signs as they came and has decoded the message behind them.
    EXPECT_EQ(game.invitations().front(),
              (demo::RecordedInvitation{rig.Uid(0), rig.people[2], QStringLiteral("+++你好")}));
    // 504 stands in both friends' lists and must have received a request that still waits for an
    // answer.
    EXPECT_TRUE(game.MessagesOf(rig.people[3]).front().IsWaitingRequest());
  });
}

// The own ID among a friend's friends is never invited, even when it is
// missing from the account's own pages.
TEST(FriendInvitations, NobodyLeftToInviteLogsNothing) {
  FriendsRig rig;
  ASSERT_TRUE(rig.started());
  const QStringList people = rig.People(601, 2);
  rig.SetFriends(rig.Uid(0), {people[0]});
  // The list of 601 holds only the account itself and 601, who is a friend already, so every entry
  // is skipped.
  rig.SetFriends(people[0], {rig.Uid(0), people[0]});

  EXPECT_EQ(rig.Invite(rig.Request(0)), RunOutcome::Finished);
  EXPECT_EQ(rig.CountOf(QStringLiteral("POST"), kAddVerify), 0);
  // A total of nought is not logged.
  EXPECT_TRUE(rig.Lines().isEmpty());

  // Without a friend not even a friend's page is read.
  rig.site.ClearRequests();
  // The second run starts from an empty own list, so the fetch of that list is the only friend
  // page.
  rig.SetFriends(rig.Uid(0), {});
  rig.Invite(rig.Request(0));
  EXPECT_EQ(rig.Gets(kFriendPage), QStringList{QStringLiteral("/friend/")});
  EXPECT_TRUE(rig.Lines().isEmpty());
}

// The limit counts invitations over the whole run and cuts through the middle of a friend's list.
TEST(FriendInvitations, TheHundredthInvitationEndsTheCommand) {
  FriendsRig rig;
  ASSERT_TRUE(rig.started());
  const QStringList friends = rig.People(700, 2);
  rig.SetFriends(rig.Uid(0), friends);
  // 150 candidates from the first friend alone, enough to pass the limit before the second
  // friend's turn.
  rig.SetFriends(friends[0], rig.People(1000, 150));
  rig.SetFriends(friends[1], rig.People(2000, 10));

  rig.Invite(rig.Request(0));

  EXPECT_EQ(rig.CountOf(QStringLiteral("POST"), kAddVerify), 100);
  EXPECT_EQ(rig.Targets().last(), QStringLiteral("POST /friend/addverify.php"));
  // The first candidate is 1000, so the hundredth is 1099. With no message given, the field ends
  // after the plus signs.
  EXPECT_EQ(rig.BodiesOf(kAddVerify).last(), QByteArray("touid=1099&content=+++"));
  EXPECT_FALSE(rig.Gets(kFriendPage).contains(QStringLiteral("/friend/?uid=701")));
  EXPECT_EQ(rig.Lines(), QStringList{Total(100)});
  // Reaching the limit ends the run straight away, so a hundred posts leave 99 pauses, whereas a
  // run whose lists run out pauses after its last post too.
  EXPECT_EQ(rig.pauses.size(), 99);  // none after the last
}

// 95 friends come from "/friend/" and the pages at 40 and 80; a friend's list
// of 45 from its first page and the one at 40.
TEST(FriendInvitations, ListsAreReadOverEveryPage) {
  FriendsRig rig;
  ASSERT_TRUE(rig.started());
  // Just one of the 95 friends gets friends of its own, so each of the others costs a single page
  // and yields no candidate.
  const QStringList friends = rig.People(3000, 95);
  rig.SetFriends(rig.Uid(0), friends);
  rig.SetFriends(friends[0], rig.People(4000, 45));

  rig.Invite(rig.Request(0));

  const QStringList pages = rig.Gets(kFriendPage);
  // Three pages of the own list, one further page for 3000, and a first page for each of the 95
  // friends make 99.
  ASSERT_EQ(pages.size(), 3 + 1 + 95);
  const QString own = QStringLiteral("/friend/?uid=") + rig.Uid(0);
  // The own list is complete before the first friend is opened. Its first page needs no uid, but
  // the following ones name it.
  EXPECT_EQ(pages.mid(0, 5), (QStringList{QStringLiteral("/friend/"), own + QStringLiteral("&viewtype=&start=40"),
                                          own + QStringLiteral("&viewtype=&start=80"), QStringLiteral("/friend/?uid=3000"),
                                          QStringLiteral("/friend/?uid=3000&viewtype=&start=40")}));
  EXPECT_EQ(pages.last(), QStringLiteral("/friend/?uid=3094"));
  // All 45 come from 3000's list and stay below the limit of a hundred, so the run goes on to the
  // last friend.
  EXPECT_EQ(rig.CountOf(QStringLiteral("POST"), kAddVerify), 45);
  EXPECT_EQ(rig.Lines(), QStringList{Total(45)});
}

// The message goes trimmed after "+++"; Chinese text as UTF-8 escapes; "&",
// "=" and "+" escaped too, so that it stays one field.
TEST(FriendInvitations, TheMessageTravelsTrimmedInItsOwnField) {
  // Each row gives a message as typed and the bytes expected after the plus signs. Unescaped, the
  // text "a&touid=1+1" would add a second touid field to the form; escaped, it stays inside
  // content. A space inside the text becomes %20, not a plus.
  const struct {
    const char* name;
    QString message;
    QByteArray content;
  } cases[] = {
      {"spaces around", QStringLiteral("  hello  "), "hello"},
      {"tabs and line ends around, a space inside", QStringLiteral("\t hi there\r\n"), "hi%20there"},
      {"chinese", QStringLiteral(" 加个好友吧 "), "%E5%8A%A0%E4%B8%AA%E5%A5%BD%E5%8F%8B%E5%90%A7"},
      {"form syntax", QStringLiteral("a&touid=1+1"), "a%26touid%3D1%2B1"},
      {"site escapes", QStringLiteral("100% <b>"), "100%25%20%3Cb%3E"},
      {"empty", QString(), ""},
  };
  for (const auto& c : cases) {
    FriendsRig rig;
    ASSERT_TRUE(rig.started());
    const QStringList people = rig.People(801, 2);
    rig.SetFriends(rig.Uid(0), {people[0]});
    // A chain of account, 801 and 802 leaves exactly one person to invite, so each message shows
    // up in one body.
    rig.SetFriends(people[0], {people[1]});

    rig.Invite(rig.Request(0, c.message));

    EXPECT_EQ(rig.BodiesOf(kAddVerify), QList<QByteArray>{Invitation(people[1], c.content)}) << c.name;
  }
}

TEST(FriendInvitations, AnEmptyEmailOrPasswordIsRefusedInRed) {
  enum class Spoil { NoEmail, BlankEmail, NoPassword };
  for (const Spoil spoil : {Spoil::NoEmail, Spoil::BlankEmail, Spoil::NoPassword}) {
    FriendsRig rig;
    ASSERT_TRUE(rig.started());
    JobRequest request = rig.Request(0);
    if (spoil == Spoil::NoEmail) request.email.clear();
    // White space alone counts as no address.
    if (spoil == Spoil::BlankEmail) request.email = QStringLiteral(" \t");
    if (spoil == Spoil::NoPassword) request.password.clear();
    rig.Invite(request);
    // This line carries no time stamp, unlike the total at the end of a run.
    EXPECT_EQ(rig.host.Pane(kParkingPane), (QVector<PaneLine>{{QStringLiteral("用户名和密码不能为空！"), kRed}}));
    // The check comes before the log-in, so the site hears nothing.
    EXPECT_TRUE(rig.site.Requests().isEmpty());
    EXPECT_EQ(rig.host.Hooks(), kInviteHooks);
  }
}

// A log-in succeeds only on the site's "/home/"; three failures end the
// command silently.
TEST(FriendInvitations, LogIn) {
  // The number of posts tells the tries: a refused log-in is repeated until three are used up, a
  // good one ends the tries at once.
  const struct {
    const char* name;
    std::function<void(TwoFriendsRig&)> spoil;
    int posts;
    bool invited;
  } cases[] = {
      {"wrong password",
       [](TwoFriendsRig& rig) {
         // Changed on the site alone, so the password in the request, which comes from the rig's
         // copy, no longer fits.
         rig.Shape([&rig](demo::World& world, demo::FriendsGame&) { world.FindByUid(rig.Uid(0))->password = QStringLiteral("x"); });
       },
       3, false},
      {"home with a query",
       [](TwoFriendsRig& rig) {
         // The redirect leads to the home page, yet the added query makes it count as a failure:
         // the target has to match exactly.
         rig.site.Handle(QStringLiteral("POST"), QStringLiteral("/login/login.php"),
                         [](const demo::Call&) { return demo::Reply::Redirect(QStringLiteral("/home/?from=login")); });
       },
       3, false},
      {"answered at the third try",
       [](TwoFriendsRig& rig) { rig.site.FailNext(QStringLiteral("/login/login.php"), 2, demo::Fault::Unreadable); }, 3,
       true},
      {"at once", [](TwoFriendsRig&) {}, 1, true},
  };
  for (const auto& c : cases) {
    TwoFriendsRig rig;
    ASSERT_TRUE(rig.started());
    c.spoil(rig);
    rig.Invite(rig.Request(0));
    EXPECT_EQ(rig.CountOf(QStringLiteral("POST"), QStringLiteral("/login/login.php")), c.posts) << c.name;
    EXPECT_EQ(rig.Lines(), c.invited ? QStringList{Total(3)} : QStringList()) << c.name;
    // Without a log-in the job must not touch the friend pages at all.
    if (!c.invited) {
      EXPECT_TRUE(rig.Gets(kFriendPage).isEmpty()) << c.name;
    }
    EXPECT_EQ(rig.host.Hooks(), kInviteHooks) << c.name;
  }
}

// Pages without markers, a page that never ends and a request that fails end
// the command without a line; the frame's end hook still comes.
TEST(FriendInvitations, BadPagesAndFailedRequestsEndSilently) {
  // Makes a handler that serves a fixed page. The inner lambda holds its own copy of the text,
  // because the site calls it after this call has returned.
  const auto page = [](const QString& html) {
    return [html](const demo::Call&) { return demo::Reply::Page(html); };
  };
  // One list entry, for 501, and a link to a next page. Served for every friend page, it keeps the
  // reader on the own list, so no invitation goes out before the bound ends it.
  const QString endless = QStringLiteral(
      "<div class=\"l\" style=\"width:190px; height:90px; padding-top:15px; margin:0 10px 10px 0px; "
      "border-bottom:1px dashed #DEDEDE; position:relative;\"><a href=\"/home/?uid=501\">x</a></div>"
      "<a href=\"#\">下一页</a>");
  // Each row breaks the run at a later point. The counts show how far it came, though nothing is
  // logged even when invitations had gone out.
  const struct {
    const char* name;
    std::function<void(TwoFriendsRig&)> spoil;
    int invitations;  // the site took before the end
    int friendPages;  // -1: any number
  } cases[] = {
      {"home page without the own ID",
       [&](TwoFriendsRig& rig) { rig.site.Handle(QStringLiteral("GET"), QStringLiteral("/home/"), page(QStringLiteral("<p>首页</p>"))); },
       0, 0},
      {"friend pages without markers",
       [&](TwoFriendsRig& rig) { rig.site.Handle(QStringLiteral("GET"), kFriendPage, page(QStringLiteral("<p>系统繁忙</p>"))); },
       0, 1},
      // Given up after a bound of pages.
      {"a friend page that repeats itself for ever",
       [&](TwoFriendsRig& rig) { rig.site.Handle(QStringLiteral("GET"), kFriendPage, page(endless)); }, 0, kMaxListPages},
      // The site took the invitation but the reply broke off.
      {"the first invitation cut short",
       [](TwoFriendsRig& rig) { rig.site.FailNext(kAddVerify, 1, demo::Fault::CutShort); }, 1, 2},
      {"the second friend's page cut short",
       [](TwoFriendsRig& rig) {
         rig.context.SetPauseObserver([&rig](int) {
           // Two posts are done after 504, the last candidate of 501, so the next friend page is
           // that of 502. With the own list and 501's page before it, that makes three pages.
           if (rig.CountOf(QStringLiteral("POST"), kAddVerify) == 2) rig.site.FailNext(kFriendPage, 1, demo::Fault::CutShort);
         });
       },
       2, 3},
      {"the second friend's page a server error",
       [](TwoFriendsRig& rig) {
         rig.context.SetPauseObserver([&rig](int) {
           // The same moment as in the row above, but with an error status in place of a broken
           // reply; both must end the run alike.
           if (rig.CountOf(QStringLiteral("POST"), kAddVerify) == 2) rig.site.FailNext(kFriendPage, 1, demo::Fault::ServerError);
         });
       },
       2, 3},
  };
  for (const auto& c : cases) {
    TwoFriendsRig rig;
    ASSERT_TRUE(rig.started());
    c.spoil(rig);
    EXPECT_EQ(rig.Invite(rig.Request(0)), RunOutcome::Finished) << c.name;
    // A failure drops the total, whereas a stop still logs it.
    EXPECT_TRUE(rig.Lines().isEmpty()) << c.name;
    // Counts what the site recorded, so the invitation whose reply was cut short is included.
    EXPECT_EQ(rig.Shape([](demo::World&, demo::FriendsGame& game) { return game.invitations().size(); }), c.invitations)
        << c.name;
    if (c.friendPages >= 0) {
      EXPECT_EQ(rig.Gets(kFriendPage).size(), c.friendPages) << c.name;
    }
    EXPECT_EQ(rig.host.Hooks(), kInviteHooks) << c.name;
  }
}

// Every pause goes through the run context, so a stop request ends the
// command at the next one; what was sent is still counted.
TEST(FriendInvitations, AStopEndsTheCommandAtItsNextPause) {
  TwoFriendsRig rig;
  ASSERT_TRUE(rig.started());
  rig.context.SetPauseObserver([&rig](int ms) {
    // This observer notes the pause itself because it counts them to choose when to stop.
    rig.pauses << ms;
    if (rig.pauses.size() == 2) rig.context.RequestStop();
  });
  EXPECT_EQ(rig.Invite(rig.Request(0)), RunOutcome::Stopped);
  EXPECT_EQ(rig.CountOf(QStringLiteral("POST"), kAddVerify), 2);
  // The second pause comes after 504, so a stop there means that 502's page is no longer fetched.
  EXPECT_EQ(rig.Targets().last(), QStringLiteral("POST /friend/addverify.php"));
  // 503 and 504 went out before the stop, hence a total of two.
  EXPECT_EQ(rig.Lines(), QStringList{Total(2)});
}

TEST(FriendInvitations, TAddFriendThreadRunsTheJob) {
  TwoFriendsRig rig;
  ASSERT_TRUE(rig.started());
  GameRegistry games;
  games.Register(FriendsModule());
  // Built from the rig's host, clock and settings, without rig.context; the outcome is therefore
  // read from the host's pane and hooks.
  TAddFriendThread thread(games, rig.host, rig.clock, rig.settings, 0.0);
  ASSERT_TRUE(thread.StartJob(rig.Request(0)));
  // Has to come before the checks, since the job fills the pane from another thread.
  thread.Wait();
  EXPECT_EQ(rig.Lines(), QStringList{Total(3)});
  EXPECT_EQ(rig.host.Hooks(), kInviteHooks);
}

}  // namespace
}  // namespace vantuo::testing

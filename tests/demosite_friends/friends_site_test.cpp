// The demo site's friend pages and system messages, requested by hand: the
// pages carry what clients look for, and every post is checked on the site.

#include <gtest/gtest.h>

#include <memory>

#include "demosite/demo_site.h"
#include "demosite/friends_game.h"
#include "session/scraping.h"
#include "session/site_session.h"
#include "support/test_client.h"

// gtest finds PrintTo by the argument's namespace, so it has to sit where QString does, which is
// Qt's own namespace in builds that have one. Without it a failed comparison prints the text as a
// list of characters.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace vantuo::demo {
namespace {

// The two entry tags start alike and differ in the style, so the whole tag is matched. Counting
// one of them in a page counts its friend entries and tells which kind of list was served.
const QString kOwnEntry = QStringLiteral(
    "<div class=\"l\" style=\"width:190px; height:90px; padding-top:15px; margin:0 10px 10px 0px; "
    "border-bottom:1px dashed #DEDEDE; position:relative;\">");
const QString kTheirEntry = QStringLiteral(
    "<div class=\"l\" style=\"width:190px; padding:0px; padding-bottom:0; margin:0 10px 10px 0px; \">");
const QString kNext = QStringLiteral("下一页");

// A bare demo site of three accounts, account 0 logged in on session.
class SiteRig {
 public:
  explicit SiteRig(const QByteArray& charset = "utf-8") : site(DemoOptions{9, 3, charset}) {
    site.WithWorld([this](World&) { site.FindModule<FriendsGame>()->RemoveAll(); });
    EXPECT_TRUE(site.Start());
    accounts = site.Accounts();
    session = LoggedIn(0);
  }
  std::unique_ptr<SiteSession> LoggedIn(int i) {
    auto logged = std::make_unique<SiteSession>(TestClient(site.root()));
    EXPECT_TRUE(logged->Login(accounts[i].email, accounts[i].password));
    return logged;
  }
  template <class F>
  auto Friends(F&& f) {
    return site.WithWorld([&](World& world) { return f(*site.FindModule<FriendsGame>(), world); });
  }
  QString Uid(int i) const { return accounts[i].uid; }

  // Outlives session, which is declared later and so destroyed first.
  DemoSite site;
  QVector<DemoAccount> accounts;
  std::unique_ptr<SiteSession> session;
};

QStringList Numbers(int first, int count) {
  QStringList uids;
  for (int i = 0; i < count; ++i) uids << QString::number(first + i);
  return uids;
}

TEST(FriendsSite, TheHomePageLinksTheOwnProfile) {
  SiteRig rig;
  const std::optional<QString> home = rig.session->Get(QStringLiteral("/home/"));
  ASSERT_TRUE(home);
  EXPECT_EQ(ExtractBetween(*home, QStringLiteral("<a href=\"/set/detail.php?uid="), QStringLiteral("\"")), rig.Uid(0));
  const std::optional<QString> profile = rig.session->Get(QStringLiteral("/set/detail.php?uid=") + rig.Uid(0));
  ASSERT_TRUE(profile);
  EXPECT_TRUE(profile->contains(rig.accounts[0].name));
}

// 40 friends a page; "下一页" only while more follow; the own list and a
// friend's list each with their own entry markup, in GBK as in UTF-8.
TEST(FriendsSite, FriendPages) {
  for (const QByteArray& charset : {QByteArray("utf-8"), QByteArray("gbk")}) {
    SiteRig rig(charset);
    rig.Friends([&](FriendsGame& game, World&) {
      // People 5000 to 5044: the first page ends at 5039, and start=40 gives the remaining five,
      // 5040 to 5044. start counts friends, not pages.
      for (const QString& uid : Numbers(5000, 45)) game.AddPerson(uid, QStringLiteral("好友") + uid);
      game.SetFriends(rig.Uid(0), Numbers(5000, 45));
      // Account 0 lists 5000, yet 5000's page is expected to show just these three.
      game.SetFriends(QStringLiteral("5000"), Numbers(5001, 3));
    });
    const auto get = [&rig](const QString& target) { return rig.session->Get(target).value_or(QString()); };
    const QString first = get(QStringLiteral("/friend/"));
    EXPECT_EQ(first.count(kOwnEntry), 40) << charset.constData();
    EXPECT_TRUE(first.contains(QStringLiteral("<a href=\"/home/?uid=5039\"")));
    EXPECT_TRUE(first.contains(kNext));
    EXPECT_FALSE(first.contains(kTheirEntry));
    const QString second = get(QStringLiteral("/friend/?uid=") + rig.Uid(0) + QStringLiteral("&viewtype=&start=40"));
    EXPECT_EQ(second.count(kOwnEntry), 5);
    EXPECT_TRUE(second.contains(QStringLiteral("<a href=\"/home/?uid=5044\"")));
    EXPECT_FALSE(second.contains(kNext));
    const QString theirs = get(QStringLiteral("/friend/?uid=5000"));
    EXPECT_EQ(theirs.count(kTheirEntry), 3);
    EXPECT_EQ(theirs.count(kOwnEntry), 0);
    EXPECT_FALSE(theirs.contains(kNext));
    EXPECT_EQ(get(QStringLiteral("/friend/?uid=424242")).count(kTheirEntry), 0);
  }
}

// An invitation is refused for oneself, a friend, an unknown uid and a request
// already waiting; one that is taken waits in the invitee's messages until
// the invitee accepts it with its smid.
TEST(FriendsSite, InvitationsAndTheirAcceptance) {
  SiteRig rig;
  rig.Friends([&](FriendsGame& game, World&) {
    game.AddPerson(QStringLiteral("5100"), QStringLiteral("甲"));
    game.Befriend(rig.Uid(0), QStringLiteral("5100"));
  });
  const auto invite = [&rig](const QString& to) {
    return rig.session->PostForm(QStringLiteral("/friend/addverify.php"),
                                 {QStringLiteral("touid=") + to, QStringLiteral("content=+++hi")});
  };
  for (const QString& refused : {rig.Uid(0), QStringLiteral("5100"), QStringLiteral("424242"), QString()}) {
    // A refusal still comes back as an answer, so this checks the transport; the empty list of
    // invitations below is what proves the refusal.
    ASSERT_TRUE(invite(refused));
  }
  EXPECT_TRUE(rig.Friends([](FriendsGame& game, World&) { return game.invitations().isEmpty(); }));

  ASSERT_TRUE(invite(rig.Uid(1)));
  ASSERT_TRUE(invite(rig.Uid(1)));  // already waiting
  // Two posts leave one record, and the content is stored as sent. The invitee's page shows the
  // note as hi, without the leading pluses.
  EXPECT_EQ(rig.Friends([](FriendsGame& game, World&) { return game.invitations(); }),
            (QVector<RecordedInvitation>{{rig.Uid(0), rig.Uid(1), QStringLiteral("+++hi")}}));

  const std::unique_ptr<SiteSession> invitee = rig.LoggedIn(1);
  const QString page = invitee->Get(QStringLiteral("/msg/sys.php?type=1&start=0")).value_or(QString());
  // The invitation is this account's single message, since the rig removed what was there before,
  // so front() is the one wanted.
  const QString smid = rig.Friends([&rig](FriendsGame& game, World&) { return game.MessagesOf(rig.Uid(1)).front().smid; });
  EXPECT_TRUE(page.contains(QStringLiteral("<a href=\"javascript:agreefriend(") + rig.Uid(0) + QStringLiteral(", ") +
                            smid + QStringLiteral(");\"")))
      << page.toStdString();
  EXPECT_TRUE(page.contains(QStringLiteral("附言：hi")));

  const auto accept = [&invitee](const QString& fuid, const QString& id) {
    return invitee->PostForm(QStringLiteral("/friend/editfriend.php"),
                             {QStringLiteral("fuid=") + fuid + QStringLiteral("&byname=&memo=&groups="),
                              QStringLiteral("start=0&sysmsgtype=1&from=sysmsg&smid=") + id});
  };
  // Both values must fit one waiting message: the first try has the right smid with the wrong uid,
  // the second the right uid with an unknown smid. Neither makes a friendship.
  ASSERT_TRUE(accept(rig.Uid(2), smid));  // not the requester
  ASSERT_TRUE(accept(rig.Uid(0), smid + QLatin1Char('9')));  // no such message
  EXPECT_FALSE(rig.Friends([&rig](FriendsGame& game, World&) { return game.AreFriends(rig.Uid(0), rig.Uid(1)); }));
  ASSERT_TRUE(accept(rig.Uid(0), smid));
  // Acceptance works in both directions. The message stays in the list but stops waiting, so the
  // page shows it as accepted without the link.
  rig.Friends([&rig](FriendsGame& game, World&) {
    EXPECT_TRUE(game.AreFriends(rig.Uid(0), rig.Uid(1)));
    EXPECT_EQ(game.FriendsOf(rig.Uid(1)), QStringList{rig.Uid(0)});
    EXPECT_FALSE(game.MessagesOf(rig.Uid(1)).front().IsWaitingRequest());
  });
  const QString after = invitee->Get(QStringLiteral("/msg/sys.php?type=1&start=0")).value_or(QString());
  EXPECT_FALSE(after.contains(QStringLiteral("agreefriend(")));
  EXPECT_TRUE(after.contains(QStringLiteral("已同意")));
}

// Ten messages a page, newest first, "下一页" while more follow; accepted
// requests stay in their place.
TEST(FriendsSite, MessagePages) {
  SiteRig rig;
  rig.Friends([&](FriendsGame& game, World&) {
    // Added first, so it is the oldest of eleven messages. The ten notices fill the page at
    // start=0 and leave the request alone on start=10.
    game.AddFriendRequest(rig.Uid(0), rig.Uid(2), QStringLiteral("最早"));
    for (int i = 0; i < 10; ++i) game.AddNotice(rig.Uid(0), QStringLiteral("通知%1").arg(i));
  });
  const auto get = [&rig](int start) {
    return rig.session->Get(QStringLiteral("/msg/sys.php?type=1&start=%1").arg(start)).value_or(QString());
  };
  const QString first = get(0);
  EXPECT_TRUE(first.contains(QStringLiteral("通知9")));
  EXPECT_FALSE(first.contains(QStringLiteral("最早")));
  EXPECT_TRUE(first.contains(kNext));
  const QString second = get(10);
  EXPECT_EQ(second.count(QStringLiteral("agreefriend(")), 1);
  EXPECT_FALSE(second.contains(kNext));
  EXPECT_FALSE(rig.session->Get(QStringLiteral("/msg/sys.php?type=2&start=10")).value_or(QString()).contains(QStringLiteral("agreefriend(")));
}

// The world the demo starts with: the first account has friends of friends to
// invite and three waiting requests; friendships go both ways.
TEST(FriendsSite, TheDemoWorld) {
  // This site is not started: its world can be read through WithWorld without serving a page.
  DemoSite site(DemoOptions{1, 5});
  const QVector<DemoAccount> accounts = site.Accounts();
  site.WithWorld([&](World&) {
    const FriendsGame& game = *site.FindModule<FriendsGame>();
    const QString first = accounts[0].uid;
    const QStringList friends = game.FriendsOf(first);
    EXPECT_EQ(friends.size(), 4 + 4);
    QSet<QString> further;
    for (const QString& uid : friends) {
      for (const QString& theirs : game.FriendsOf(uid)) {
        EXPECT_TRUE(game.AreFriends(theirs, uid));
        // Leaves the people the first account could still invite. A set, because one person can be
        // a friend of several friends and must count once.
        if (theirs != first && !friends.contains(theirs)) further.insert(theirs);
      }
    }
    EXPECT_GE(further.size(), 10);
    int waiting = 0;
    for (const SystemMessage& message : game.MessagesOf(first)) waiting += message.IsWaitingRequest() ? 1 : 0;
    EXPECT_EQ(waiting, 3);
  });
}

}  // namespace
}  // namespace vantuo::demo

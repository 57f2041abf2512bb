/*
 * Runs ReadHouseStatus, StayAtFriend and DoHouseWork against a scripted game and checks what they
 * return, the state they leave and the exact requests they send. The tests start from StatusWorld,
 * adjust that copy where a case needs it, and hand it to a HouseHarness, which must log in as kMe
 * before the call under test gets harness.play(). Results are then read from harness.state and,
 * per path, from harness.RequestsTo. The StayAtFriend tests do not read the status first, so those
 * that expect a stay put the token into the state themselves.
 */
#include "games/house/house_moving.h"
#include "games/house/house_work.h"
#include "house/house_harness.h"

#include <gtest/gtest.h>

namespace vantuo {
namespace {

using namespace testing;

const QString kMe = QStringLiteral("me@demo");

// 小明 (uid 100) at home for two hours and a quarter; his friends 阿强 (201)
// and 阿珍 (202) have houses with a stay link each.
ScriptedHouseGame StatusWorld() {
  ScriptedHouseGame game;
  ScriptedHouseAccount me;
  me.uid = QStringLiteral("100");
  me.name = QStringLiteral("小明");
  // A host uid equal to the own uid means living at home; a test moves the account by overwriting
  // hostUid.
  me.hostUid = me.uid;
  // The own uid is deliberately among the links, because ReadHouseStatus has to drop it from the
  // friends.
  me.friendLinks = {QStringLiteral("100"), QStringLiteral("201"), QStringLiteral("202")};
  game.accounts.insert(kMe, me);
  // Only the owner name is set. The remaining defaults give a house that offers one stay, for room
  // 1, which the single-request StayAtFriend test relies on.
  game.houses.insert(QStringLiteral("201"), ScriptedHouse{.ownerName = QStringLiteral("阿强")});
  game.houses.insert(QStringLiteral("202"), ScriptedHouse{.ownerName = QStringLiteral("阿珍")});
  return game;
}

ScriptedReply Failed() { return {500, QStringLiteral("error"), {}}; }

// The vector comparison is order-sensitive, so this also fixes the order of the result: that of
// the links on the page.
const QVector<HouseFriend> kBothFriends = {{QStringLiteral("201"), QStringLiteral("阿强")},
                                           {QStringLiteral("202"), QStringLiteral("阿珍")}};

// The cases change only where the account lives and the stay text; token, name, cash and friends
// must come out the same each time. Living nowhere gives host uid "0", an empty host name and stay
// "0", even though the scripted account still holds a stay of 5小时0分.
TEST(ReadHouseStatus, WhereTheAccountLivesAndSinceWhen) {
  // 17 digits plus the two characters of 小时 make 19, the longest stay text that is kept. One digit
  // more makes 20, and the stay becomes "0" whether it was read at home or at a friend's house.
  const QString nineteen = QString(17, QLatin1Char('1')) + QStringLiteral("小时");
  const QString twenty = QString(18, QLatin1Char('1')) + QStringLiteral("小时");
  const struct {
    const char* name;
    QString hostUid;
    QString stay;
    QString expectedHostUid;
    QString expectedHostName;
    QString expectedStay;
  } cases[] = {
      {"at home", QStringLiteral("100"), QStringLiteral("2小时15分"), QStringLiteral("100"), QStringLiteral("小明"),
       QStringLiteral("2小时15分")},
      {"at home, minutes only", QStringLiteral("100"), QStringLiteral("35分"), QStringLiteral("100"),
       QStringLiteral("小明"), QStringLiteral("35分")},
      {"with a friend", QStringLiteral("201"), QStringLiteral("0小时35分"), QStringLiteral("201"),
       QStringLiteral("阿强"), QStringLiteral("0小时35分")},
      {"nowhere", QString(), QStringLiteral("5小时0分"), QStringLiteral("0"), QString(), QStringLiteral("0")},
      {"at home, 19 characters", QStringLiteral("100"), nineteen, QStringLiteral("100"), QStringLiteral("小明"),
       nineteen},
      {"at home, 20 characters", QStringLiteral("100"), twenty, QStringLiteral("100"), QStringLiteral("小明"),
       QStringLiteral("0")},
      {"with a friend, 20 characters", QStringLiteral("202"), twenty, QStringLiteral("202"), QStringLiteral("阿珍"),
       QStringLiteral("0")},
  };
  for (const auto& c : cases) {
    ScriptedHouseGame game = StatusWorld();
    // The game is built anew for each case, so neither host nor stay leaks into the next one.
    game.accounts[kMe].hostUid = c.hostUid;
    game.accounts[kMe].stay = c.stay;
    HouseHarness harness(game);
    ASSERT_TRUE(harness.LogIn(kMe));

    EXPECT_EQ(ReadHouseStatus(harness.play()), HouseRead::FriendsListed) << c.name;

    const HouseStatus& status = harness.state.houseStatus;
    // The token starts with the own uid: "100_tok100" gives ownUid "100".
    EXPECT_EQ(status.HouseVerify, QStringLiteral("100_tok100")) << c.name;
    EXPECT_EQ(status.ownUid, QStringLiteral("100")) << c.name;
    EXPECT_EQ(status.ownName, QStringLiteral("小明")) << c.name;
    EXPECT_EQ(status.cash, QStringLiteral("1200")) << c.name;
    EXPECT_EQ(status.hostUid, c.expectedHostUid) << c.name;
    EXPECT_EQ(status.hostName, c.expectedHostName) << c.name;
    EXPECT_EQ(status.stay, c.expectedStay) << c.name;
    EXPECT_EQ(status.friends, kBothFriends) << c.name;
    // Only a friend's house is read for the stay text.
    const QVector<SeenRequest> houseReads = harness.RequestsTo(QStringLiteral("/~house/index.php"));
    // Works because the friends' uids here begin with 2, the own uid with 1, and the "nowhere" uid
    // is empty. A new friend in the table needs a uid beginning with 2.
    const bool withFriend = c.hostUid.startsWith(QLatin1Char('2'));
    // Must be an ASSERT, since the first element is indexed just below.
    ASSERT_EQ(houseReads.size(), withFriend ? 1 : 0) << c.name;
    if (withFriend) {
      EXPECT_EQ(houseReads[0].query, QStringLiteral("_lgmode=pri&fuid=") + c.hostUid) << c.name;
    }
  }
}

// The own uid is dropped wherever it stands, empty uids are skipped, and a repeated uid counts
// once at its first position: 201, 202, 201 gives 201, 202. If nothing is left, the result is
// NoFriendListed.
TEST(ReadHouseStatus, FriendsAreTheLinkedUsersButTheAccountItself) {
  const struct {
    const char* name;
    QStringList links;
    HouseRead expectedStatus;
    QVector<HouseFriend> expectedFriends;
  } cases[] = {
      {"own uid first", {QStringLiteral("100"), QStringLiteral("201"), QStringLiteral("202")},
       HouseRead::FriendsListed, kBothFriends},
      {"own uid between", {QStringLiteral("201"), QStringLiteral("100"), QStringLiteral("202")},
       HouseRead::FriendsListed, kBothFriends},
      {"duplicates", {QStringLiteral("201"), QStringLiteral("202"), QStringLiteral("201")}, HouseRead::FriendsListed,
       kBothFriends},
      {"empty uid", {QString(), QStringLiteral("202")}, HouseRead::FriendsListed,
       {{QStringLiteral("202"), QStringLiteral("阿珍")}}},
      {"only the account", {QStringLiteral("100")}, HouseRead::NoFriendListed, {}},
      {"no link", {}, HouseRead::NoFriendListed, {}},
  };
  for (const auto& c : cases) {
    ScriptedHouseGame game = StatusWorld();
    game.accounts[kMe].friendLinks = c.links;
    HouseHarness harness(game);
    ASSERT_TRUE(harness.LogIn(kMe));
    // A stale friend is planted so that the cases prove the list is replaced, not appended to, and
    // is emptied when no friend remains.
    harness.state.houseStatus.friends = {{QStringLiteral("999"), QStringLiteral("旧")}};

    EXPECT_EQ(ReadHouseStatus(harness.play()), c.expectedStatus) << c.name;
    EXPECT_EQ(harness.state.houseStatus.friends, c.expectedFriends) << c.name;
  }
}

// A failed house page or friend's house ends the read as Unreadable before the friend list is
// requested. A failed friend list, or a page that loads but lacks the markers, gives
// NoFriendListed instead.
TEST(ReadHouseStatus, FailedRequestsAndPagesWithoutMarkers) {
  const QString bare = QStringLiteral("<html><body>系统维护中</body></html>");
  const struct {
    const char* name;
    // Returning a reply overrides the scripted one; returning nullopt lets the game answer as
    // usual.
    std::function<std::optional<ScriptedReply>(const SeenRequest&)> interfere;
    QString hostUid;
    HouseRead expectedStatus;
    // Tells apart the two ways to NoFriendListed: 1 when the list was requested and failed, 0 when
    // the page gave no reason to request it.
    int expectedListReads;
  } cases[] = {
      {"house page fails",
       [](const SeenRequest& r) { return IsHousePageRead(r) ? std::optional(Failed()) : std::nullopt; },
       QStringLiteral("100"), HouseRead::Unreadable, 0},
      {"friend's house fails",
       [](const SeenRequest& r) {
         return r.path == QLatin1String("/~house/index.php") ? std::optional(Failed()) : std::nullopt;
       },
       QStringLiteral("201"), HouseRead::Unreadable, 0},
      {"friend list fails",
       [](const SeenRequest& r) {
         return r.path == QLatin1String("/house/friendlist.php") ? std::optional(Failed()) : std::nullopt;
       },
       QStringLiteral("100"), HouseRead::NoFriendListed, 1},
      {"page without markers",
       [bare](const SeenRequest& r) {
         return IsHousePageRead(r) ? std::optional(ScriptedReply{200, bare, {}}) : std::nullopt;
       },
       QStringLiteral("100"), HouseRead::NoFriendListed, 0},
  };
  for (const auto& c : cases) {
    ScriptedHouseGame game = StatusWorld();
    game.accounts[kMe].hostUid = c.hostUid;
    game.interfere = c.interfere;
    HouseHarness harness(game);
    ASSERT_TRUE(harness.LogIn(kMe));
    harness.state.houseStatus.friends = {{QStringLiteral("999"), QStringLiteral("旧")}};

    EXPECT_EQ(ReadHouseStatus(harness.play()), c.expectedStatus) << c.name;
    EXPECT_EQ(harness.RequestsTo(QStringLiteral("/house/friendlist.php")).size(), c.expectedListReads) << c.name;
    // After Unreadable the friends are left unchecked; only NoFriendListed promises an empty list.
    if (c.expectedStatus == HouseRead::NoFriendListed) {
      EXPECT_TRUE(harness.state.houseStatus.friends.isEmpty()) << c.name;
    }
  }
}

// The token of an earlier page is kept when the page carries none; the own
// uid is always taken from the token held.
TEST(ReadHouseStatus, TokenSurvivesAPageWithoutOne) {
  ScriptedHouseGame game = StatusWorld();
  bool bare = false;
  // The flag is captured by reference so the page can change between two reads through the same
  // harness, whose state has to survive.
  game.interfere = [&bare](const SeenRequest& r) -> std::optional<ScriptedReply> {
    if (!bare || !IsHousePageRead(r)) return std::nullopt;
    return ScriptedReply{200, HouseStatusPage(QString(), QStringLiteral("小明"), QStringLiteral("1300"), QString()), {}};
  };
  HouseHarness harness(game);
  ASSERT_TRUE(harness.LogIn(kMe));
  ASSERT_EQ(ReadHouseStatus(harness.play()), HouseRead::FriendsListed);
  bare = true;

  EXPECT_EQ(ReadHouseStatus(harness.play()), HouseRead::FriendsListed);

  const HouseStatus& status = harness.state.houseStatus;
  EXPECT_EQ(status.HouseVerify, QStringLiteral("100_tok100"));
  EXPECT_EQ(status.ownUid, QStringLiteral("100"));
  // Cash going from 1200 to 1300 proves that the second page was really parsed and the token was
  // not kept merely because the read stopped early.
  EXPECT_EQ(status.cash, QStringLiteral("1300"));
  // Unlike the token, the host is not carried over: the first page had the account at home, the
  // second names no host.
  EXPECT_EQ(status.hostUid, QStringLiteral("0"));
  EXPECT_EQ(status.friends, kBothFriends);
}

TEST(StayAtFriend, HouseWithItsOwnStayLinkGetsOneRequest) {
  HouseHarness harness(StatusWorld());
  ASSERT_TRUE(harness.LogIn(kMe));
  // The request's verify field is this token, which ReadHouseStatus would otherwise have stored.
  harness.state.houseStatus.HouseVerify = QStringLiteral("100_tok100");

  EXPECT_TRUE(StayAtFriend(harness.play(), QStringLiteral("201")));

  const QVector<SeenRequest> stays = harness.RequestsTo(QStringLiteral("/house/stayhouse.php"));
  ASSERT_EQ(stays.size(), 1);
  EXPECT_EQ(stays[0].method, QStringLiteral("POST"));
  // tuid is the account's own uid, fuid the friend's.
  EXPECT_EQ(stays[0].body, QStringLiteral("verify=100_tok100&roomid=1&tuid=100&fuid=201&status=0"));
  const QVector<SeenRequest> houseReads = harness.RequestsTo(QStringLiteral("/~house/index.php"));
  ASSERT_EQ(houseReads.size(), 1);
  EXPECT_EQ(houseReads[0].query, QStringLiteral("_lgmode=pri&fuid=201"));
}

TEST(StayAtFriend, EveryRoomPageThatOffersAStayGetsARequest) {
  ScriptedHouseGame game = StatusWorld();
  game.houses[QStringLiteral("202")].rooms = {QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9")};
  // Room 8 exists but offers no stay, so its page must be read without a request following.
  game.houses[QStringLiteral("202")].roomsOffering = {QStringLiteral("7"), QStringLiteral("9")};
  HouseHarness harness(game);
  ASSERT_TRUE(harness.LogIn(kMe));
  harness.state.houseStatus.HouseVerify = QStringLiteral("100_tok100");

  EXPECT_TRUE(StayAtFriend(harness.play(), QStringLiteral("202")));

  QStringList pages;
  // The house page comes first, then the rooms in order. Reads and stays are collected separately,
  // so how they interleave is not checked.
  for (const SeenRequest& request : harness.RequestsTo(QStringLiteral("/~house/index.php"))) pages << request.query;
  EXPECT_EQ(pages, (QStringList{QStringLiteral("_lgmode=pri&fuid=202"), QStringLiteral("fuid=202&roomid=7"),
                                QStringLiteral("fuid=202&roomid=8"), QStringLiteral("fuid=202&roomid=9")}));
  QStringList stays;
  for (const SeenRequest& request : harness.RequestsTo(QStringLiteral("/house/stayhouse.php"))) stays << request.body;
  EXPECT_EQ(stays, (QStringList{QStringLiteral("verify=100_tok100&roomid=7&tuid=100&fuid=202&status=0"),
                                QStringLiteral("verify=100_tok100&roomid=9&tuid=100&fuid=202&status=0")}));
}

// The return value says whether any stay was sent. In the last case the page of room 8 fails after
// one request has gone out, and the result is still true.
TEST(StayAtFriend, NothingSentWhenNoStayIsOffered) {
  const struct {
    const char* name;
    ScriptedHouse house;
    bool roomPageFails;
    bool expectedSent;
    int expectedStays;
  } cases[] = {
      {"no stay link", ScriptedHouse{.offersStay = false}, false, false, 0},
      {"no room offers one", ScriptedHouse{.rooms = {QStringLiteral("7")}, .roomsOffering = {QStringLiteral("8")}},
       false, false, 0},
      {"a room page fails after one stay",
       ScriptedHouse{.rooms = {QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9")}}, true, true, 1},
  };
  for (const auto& c : cases) {
    ScriptedHouseGame game = StatusWorld();
    game.houses[QStringLiteral("201")] = c.house;
    if (c.roomPageFails) {
      game.interfere = [](const SeenRequest& r) -> std::optional<ScriptedReply> {
        // Matches the page of room 8 alone; the house page's query ends in fuid=201.
        if (r.query.endsWith(QLatin1String("roomid=8"))) return Failed();
        return std::nullopt;
      };
    }
    HouseHarness harness(game);
    ASSERT_TRUE(harness.LogIn(kMe));

    EXPECT_EQ(StayAtFriend(harness.play(), QStringLiteral("201")), c.expectedSent) << c.name;
    EXPECT_EQ(harness.RequestsTo(QStringLiteral("/house/stayhouse.php")).size(), c.expectedStays) << c.name;
  }
  // Here 404 is a uid with no scripted house, not a status code.
  HouseHarness unknown(StatusWorld());
  ASSERT_TRUE(unknown.LogIn(kMe));
  EXPECT_FALSE(StayAtFriend(unknown.play(), QStringLiteral("404")));
}

// One read of the job list supplies the pets, and only the last is sent: 11, 12, 13 posts
// petid=13. An empty list gives NoPet and an unreadable one Failed, both without a post. The
// verify value is JOB100, not the house token used for stays.
TEST(DoHouseWork, SendsTheLastPetOfTheJobList) {
  const struct {
    const char* name;
    QStringList pets;
    bool jobListFails;
    WorkResult expectedResult;
    QStringList expectedPosts;
  } cases[] = {
      {"three pets", {QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("13")}, false, WorkResult::Sent,
       {QStringLiteral("verify=JOB100&petid=13")}},
      {"one pet", {QStringLiteral("11")}, false, WorkResult::Sent, {QStringLiteral("verify=JOB100&petid=11")}},
      {"no pet", {}, false, WorkResult::NoPet, {}},
      {"job list fails", {QStringLiteral("11")}, true, WorkResult::Failed, {}},
  };
  for (const auto& c : cases) {
    ScriptedHouseGame game = StatusWorld();
    game.accounts[kMe].pets = c.pets;
    if (c.jobListFails) {
      game.interfere = [](const SeenRequest& r) -> std::optional<ScriptedReply> {
        if (r.query.contains(QLatin1String("jobslist"))) return Failed();
        return std::nullopt;
      };
    }
    HouseHarness harness(game);
    ASSERT_TRUE(harness.LogIn(kMe));

    EXPECT_EQ(DoHouseWork(harness.play()), c.expectedResult) << c.name;

    const QVector<SeenRequest> jobReads = harness.RequestsTo(QStringLiteral("/app/app.php"));
    // Holds for the failing case too, so a failed job list is not requested again.
    ASSERT_EQ(jobReads.size(), 1) << c.name;
    EXPECT_EQ(jobReads[0].query, QStringLiteral("aid=1062&url=jobslist.php")) << c.name;
    QStringList posts;
    for (const SeenRequest& request : harness.RequestsTo(QStringLiteral("/house/dojob.php"))) posts << request.body;
    EXPECT_EQ(posts, c.expectedPosts) << c.name;
    // The pane stays empty for every outcome, so the returned WorkResult is what tells a caller
    // how it went.
    EXPECT_TRUE(harness.host.HousePane().isEmpty()) << c.name;
  }
}

}  // namespace
}  // namespace vantuo

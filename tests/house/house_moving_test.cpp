/*
 * Checks MoveHouse by itself, one account turn at a time, against a scripted site. Most tests
 * alter the world from MovingWorld, run one Move, and then compare three things: the returned
 * result, the coloured pane lines and the stay requests the site received. The shared cycle is
 * checked as well, because a completed move marks it synced and a refusal for a short stay can
 * lower its minute count. A fresh harness per case keeps that state from leaking into the next
 * one.
 */
#include "games/house/house_moving.h"
#include "house/house_harness.h"

#include <gtest/gtest.h>

namespace vantuo {
namespace {

using namespace testing;

const QString kMe = QStringLiteral("me@demo");
const QString kStart = QStringLiteral("**********开始换房**********");
const QString kEnd = QStringLiteral("**********结束换房**********");

ScriptedHouse Refusing(const QString& name) { return ScriptedHouse{.ownerName = name, .takesGuests = false}; }

// 小明 (uid 100, 1200 元) at home for two hours and a quarter. His friends:
// 阿强 (201) takes guests and pays 50 元 on moving in; 阿珍 (202) and 阿华
// (203) take nobody.
ScriptedHouseGame MovingWorld() {
  ScriptedHouseGame game;
  ScriptedHouseAccount me;
  me.uid = QStringLiteral("100");
  me.name = QStringLiteral("小明");
  // A host uid equal to the own uid means the account is at home.
  me.hostUid = me.uid;
  // The account's own uid is among the links on purpose: the move must not count it as a friend.
  me.friendLinks = {QStringLiteral("100"), QStringLiteral("201"), QStringLiteral("202"), QStringLiteral("203")};
  game.accounts.insert(kMe, me);
  game.houses.insert(QStringLiteral("201"), ScriptedHouse{.ownerName = QStringLiteral("阿强"), .pay = 50});
  game.houses.insert(QStringLiteral("202"), Refusing(QStringLiteral("阿珍")));
  game.houses.insert(QStringLiteral("203"), Refusing(QStringLiteral("阿华")));
  return game;
}

QVector<HouseLine> Blue(const QStringList& texts) {
  QVector<HouseLine> lines;
  for (const QString& text : texts) lines.append({text, kBlue});
  return lines;
}

HouseLine Red(const QString& text) { return {text, kRed}; }

// One MoveHouse of me@demo in this world.
struct Move {
  explicit Move(ScriptedHouseGame game) : harness(std::move(game)) {}
  // The session is logged in as kMe whatever e-mail is passed on, so a test can hand MoveHouse an
  // empty e-mail or password while the site session is live. The check is an EXPECT because
  // GoogleTest's ASSERT macros cannot be used in a function that returns a value.
  MoveResult Run(const QString& email = kMe, const QString& password = QStringLiteral("pw")) {
    EXPECT_TRUE(harness.LogIn(kMe));
    return MoveHouse(harness.play(), email, password);
  }
  HouseHarness harness;
};

TEST(MoveHouse, MovesAndReportsTheProfit) {
  Move move(MovingWorld());

  EXPECT_EQ(move.Run(), MoveResult::Done);

  EXPECT_EQ(move.harness.host.HousePane(),
            Blue({QStringLiteral("姓    名:小明"), QStringLiteral("住    在:小明 [2小时15分]"),
                  QStringLiteral("我的现金:1200元"), kStart, QStringLiteral("换房成功"), kEnd,
                  QStringLiteral("住    在:阿强"), QStringLiteral("我的现金:1250元 [盈利:50元]")}));
  // The walk starts at a random friend, so 202 or 203 may have refused first; only the last
  // request is certain to be the one that succeeded.
  EXPECT_EQ(move.harness.StayTargets().last(), QStringLiteral("201"));
  EXPECT_TRUE(move.harness.cycle.Synced());
  // No refusal for a short stay happened, so the count is still at its starting value of 60.
  EXPECT_EQ(move.harness.cycle.MinMinutesLived(), 60);
}

TEST(MoveHouse, StayTexts) {
  // Exactly twenty characters, comma included: the length at which a stay text is no longer taken
  // as one and the account counts as living nowhere. The assertion stops an edit from shortening
  // the text below that limit unnoticed.
  const QString twenty = QStringLiteral("已经住了很久很久很久了，大约两小时十五分");
  ASSERT_GE(twenty.size(), 20);
  const struct {
    const char* name;
    QString hostUid;
    QString stay;
    QString livingLine;
    bool moves;
    int expectedMinutes;
  } cases[] = {
      {"two hours and a quarter", QStringLiteral("100"), QStringLiteral("2小时15分"),
       QStringLiteral("住    在:小明 [2小时15分]"), true, 60},
      {"35 minutes at a friend's", QStringLiteral("202"), QStringLiteral("0小时35分"),
       QStringLiteral("住    在:阿珍 [0小时35分]"), false, 35},
      {"35 minutes without hours", QStringLiteral("100"), QStringLiteral("35分"), QStringLiteral("住    在:小明 [35分]"),
       false, 60},
      {"minutes not a number", QStringLiteral("100"), QStringLiteral("0小时半分"),
       QStringLiteral("住    在:小明 [0小时半分]"), false, 60},
      {"nowhere", QString(), QStringLiteral("9小时0分"), QStringLiteral("目前露宿街头"), true, 60},
      {"20 characters", QStringLiteral("100"), twenty, QStringLiteral("目前露宿街头"), true, 60},
  };
  for (const auto& c : cases) {
    ScriptedHouseGame game = MovingWorld();
    game.accounts[kMe].hostUid = c.hostUid;
    game.accounts[kMe].stay = c.stay;
    Move move(game);

    EXPECT_EQ(move.Run(), MoveResult::Done) << c.name;

    const QVector<HouseLine> lines = move.harness.host.HousePane();
    ASSERT_GE(lines.size(), 4) << c.name;
    // The three status lines come first whether or not the move follows, so they are checked
    // before the cases part.
    EXPECT_EQ(lines.mid(0, 3), Blue({QStringLiteral("姓    名:小明"), c.livingLine, QStringLiteral("我的现金:1200元")}))
        << c.name;
    // A move adds the start line and ends on the profit line; a refusal adds one red line and
    // sends no stay request.
    if (c.moves) {
      EXPECT_EQ(lines.at(3), Blue({kStart}).front()) << c.name;
      EXPECT_EQ(lines.last().text, QStringLiteral("我的现金:1250元 [盈利:50元]")) << c.name;
    } else {
      EXPECT_EQ(lines.mid(3), (QVector<HouseLine>{Red(QStringLiteral("居住时间不满1小时不能换房"))})) << c.name;
      EXPECT_TRUE(move.harness.StayTargets().isEmpty()) << c.name;
    }
    // Only the cases that moved mark the cycle synced; a refusal returns Done as well, so the
    // result alone would not tell them apart.
    EXPECT_EQ(move.harness.cycle.Synced(), c.moves) << c.name;
    EXPECT_EQ(move.harness.cycle.MinMinutesLived(), c.expectedMinutes) << c.name;
  }
}

// The minute count keeps the smallest refusal of the cycle until it is synced.
TEST(MoveHouse, RefusalsLowerTheCycleMinutesOnlyWhileNotSynced) {
  // The first two cases hold the same stays in opposite order, so keeping merely the first or the
  // last value would fail one of them. In the third the cycle is synced beforehand and a stay of
  // 35 minutes leaves 60 untouched.
  const struct {
    const char* name;
    QStringList stays;  // one account after the other
    bool syncedBefore;
    int expectedMinutes;
  } cases[] = {
      {"35 then 50", {QStringLiteral("0小时35分"), QStringLiteral("0小时50分")}, false, 35},
      {"50 then 35", {QStringLiteral("0小时50分"), QStringLiteral("0小时35分")}, false, 35},
      {"synced", {QStringLiteral("0小时35分")}, true, 60},
  };
  for (const auto& c : cases) {
    ScriptedHouseGame game = MovingWorld();
    for (qsizetype i = 0; i < c.stays.size(); ++i) {
      // Each account is a copy of 小明 with its own uid and name, living with 201 for less than an
      // hour.
      ScriptedHouseAccount account = game.accounts[kMe];
      account.uid = QStringLiteral("11%1").arg(i);
      account.name = QStringLiteral("客%1").arg(i);
      account.hostUid = QStringLiteral("201");
      account.stay = c.stays.at(i);
      game.accounts.insert(QStringLiteral("a%1@demo").arg(i), account);
    }
    // One harness serves all accounts of a case, because the minimum is kept in its cycle across
    // their turns; each log-in switches the session to the next account.
    HouseHarness harness(game);
    if (c.syncedBefore) harness.cycle.MarkSynced();
    for (qsizetype i = 0; i < c.stays.size(); ++i) {
      const QString email = QStringLiteral("a%1@demo").arg(i);
      ASSERT_TRUE(harness.LogIn(email));
      EXPECT_EQ(MoveHouse(harness.play(), email, QStringLiteral("pw")), MoveResult::Done) << c.name;
    }
    EXPECT_EQ(harness.cycle.MinMinutesLived(), c.expectedMinutes) << c.name;
    EXPECT_EQ(harness.host.HouseTexts().count(QStringLiteral("居住时间不满1小时不能换房")), c.stays.size()) << c.name;
  }
}

TEST(MoveHouse, NoHouseTakesTheAccount) {
  const struct {
    const char* name;
    QStringList links;
    int expectedStays;
  } cases[] = {
      {"no friend", {QStringLiteral("100")}, 0},
      {"every friend refuses", {QStringLiteral("202"), QStringLiteral("203")}, 2},
  };
  for (const auto& c : cases) {
    ScriptedHouseGame game = MovingWorld();
    game.accounts[kMe].friendLinks = c.links;
    Move move(game);

    EXPECT_EQ(move.Run(), MoveResult::NoHouseTookUs) << c.name;

    const QVector<HouseLine> lines = move.harness.host.HousePane();
    // Three status lines, the start line, the red line and the end line; there is no second status
    // report because nothing moved.
    ASSERT_EQ(lines.size(), 6) << c.name;
    EXPECT_EQ(lines.at(3), Blue({kStart}).front()) << c.name;
    EXPECT_EQ(lines.at(4), Red(QStringLiteral("没有换房空位"))) << c.name;
    EXPECT_EQ(lines.at(5), Blue({kEnd}).front()) << c.name;
    EXPECT_EQ(move.harness.StayTargets().size(), c.expectedStays) << c.name;
    // A failed move must not count as the cycle's move.
    EXPECT_FALSE(move.harness.cycle.Synced()) << c.name;
  }
}

// Every friend once, in page order from a random one on, wrapping around.
TEST(MoveHouse, RandomWalkTriesEveryFriendOnceInTurn) {
  const QStringList friends = {QStringLiteral("202"), QStringLiteral("203"), QStringLiteral("204"),
                               QStringLiteral("205")};
  // The starting friend is random, and a start at the first one would show no wrapping, so the
  // walk is repeated in a fresh world several times.
  for (int round = 0; round < 8; ++round) {
    ScriptedHouseGame game = MovingWorld();
    game.accounts[kMe].friendLinks = friends;
    game.houses.insert(QStringLiteral("204"), Refusing(QStringLiteral("阿四")));
    game.houses.insert(QStringLiteral("205"), Refusing(QStringLiteral("阿五")));
    Move move(game);

    EXPECT_EQ(move.Run(), MoveResult::NoHouseTookUs);

    const QStringList tried = move.harness.StayTargets();
    // Must hold before tried.front() is read, and it also rules out a friend being skipped or
    // asked twice.
    ASSERT_EQ(tried.size(), friends.size());
    const qsizetype start = friends.indexOf(tried.front());
    // If the first request went to 204, at index 2, the expected order is 204, 205, 202, 203.
    for (qsizetype k = 0; k < friends.size(); ++k) EXPECT_EQ(tried.at(k), friends.at((start + k) % friends.size()));
  }
}

TEST(MoveHouse, MainAccountHouseFirst) {
  // When the main account's house is asked first and refuses, the ordinary walk still asks all
  // three friends, 203 included, which makes 1 + 3 = 4 requests. A uid that is the account's own,
  // its present host's or no friend's gets no request of its own, so only the 3 of the walk
  // remain.
  const struct {
    const char* name;
    QString mainFirstUid;
    bool mainTakesGuests;
    MoveResult expectedResult;
    int expectedStays;
    QString expectedFirstStay;
  } cases[] = {
      // 阿珍 (202) is the host he lives with now; only 阿华 (203) may take him.
      {"a friend", QStringLiteral("203"), true, MoveResult::Done, 1, QStringLiteral("203")},
      {"a friend that refuses", QStringLiteral("203"), false, MoveResult::NoHouseTookUs, 4, QStringLiteral("203")},
      {"the account itself", QStringLiteral("100"), false, MoveResult::NoHouseTookUs, 3, QString()},
      {"the present host", QStringLiteral("202"), false, MoveResult::NoHouseTookUs, 3, QString()},
      {"not a friend", QStringLiteral("999"), false, MoveResult::NoHouseTookUs, 3, QString()},
  };
  for (const auto& c : cases) {
    ScriptedHouseGame game = MovingWorld();
    game.accounts[kMe].hostUid = QStringLiteral("202");
    game.accounts[kMe].friendLinks = {QStringLiteral("202"), QStringLiteral("203"), QStringLiteral("204")};
    // 202 and 204 refuse in every case, so the outcome depends on this house alone.
    game.houses[QStringLiteral("203")].takesGuests = c.mainTakesGuests;
    game.houses.insert(QStringLiteral("204"), Refusing(QStringLiteral("阿四")));
    Move move(game);
    // Set by hand because no whole run is involved here; it must be in place before Run.
    move.harness.state.MainFirstUid = c.mainFirstUid;

    EXPECT_EQ(move.Run(), c.expectedResult) << c.name;

    const QStringList tried = move.harness.StayTargets();
    EXPECT_EQ(tried.size(), c.expectedStays) << c.name;
    // An empty expectation stands for a random start, which cannot be predicted. The second
    // condition keeps front() off an empty list after an earlier failed check.
    if (!c.expectedFirstStay.isEmpty() && !tried.isEmpty()) {
      EXPECT_EQ(tried.front(), c.expectedFirstStay) << c.name;
    }
    const QStringList texts = move.harness.host.HouseTexts();
    // Moving to the main account's house has its own success text, and the ordinary one must not
    // appear beside it.
    EXPECT_EQ(texts.contains(QStringLiteral("换住到主帐户房间成功")), c.expectedResult == MoveResult::Done) << c.name;
    EXPECT_FALSE(texts.contains(QStringLiteral("换房成功"))) << c.name;
  }
}

TEST(MoveHouse, BadInput) {
  const QString bare = QStringLiteral("<html><body>系统维护中</body></html>");
  const struct {
    const char* name;
    QString email;
    QString password;
    QString cash;
    QString stay;
    // Returning nullopt lets the scripted game answer as usual; a reply takes the place of the
    // game's answer.
    std::function<std::optional<ScriptedReply>(const SeenRequest&)> interfere;
    MoveResult expectedResult;
    QVector<HouseLine> expectedLines;
  } cases[] = {
      {"no e-mail", QString(), QStringLiteral("pw"), QStringLiteral("1200"), QStringLiteral("2小时15分"), {},
       MoveResult::Done,
       {Red(QStringLiteral("请输入Email和密码！"))}},
      {"no password", kMe, QString(), QStringLiteral("1200"), QStringLiteral("2小时15分"), {}, MoveResult::Done,
       {Red(QStringLiteral("请输入Email和密码！"))}},
      {"house page fails", kMe, QStringLiteral("pw"), QStringLiteral("1200"), QStringLiteral("2小时15分"),
       [](const SeenRequest& r) {
         return IsHousePageRead(r) ? std::optional(ScriptedReply{500, {}, {}}) : std::nullopt;
       },
       MoveResult::Interrupted, {}},
      {"page without markers", kMe, QStringLiteral("pw"), QStringLiteral("1200"), QStringLiteral("2小时15分"),
       [bare](const SeenRequest& r) {
         return IsHousePageRead(r) ? std::optional(ScriptedReply{200, bare, {}}) : std::nullopt;
       },
       MoveResult::Interrupted, Blue({QStringLiteral("姓    名:"), QStringLiteral("目前露宿街头"), QStringLiteral("我的现金:元")})},
      {"cash not a number", kMe, QStringLiteral("pw"), QStringLiteral("一千"), QStringLiteral("2小时15分"), {},
       MoveResult::Interrupted,
       Blue({QStringLiteral("姓    名:小明"), QStringLiteral("住    在:小明 [2小时15分]"), QStringLiteral("我的现金:一千元")})},
      {"hours not a number", kMe, QStringLiteral("pw"), QStringLiteral("1200"), QStringLiteral("两小时15分"), {},
       MoveResult::Interrupted,
       Blue({QStringLiteral("姓    名:小明"), QStringLiteral("住    在:小明 [两小时15分]")})},
  };
  for (const auto& c : cases) {
    ScriptedHouseGame game = MovingWorld();
    game.accounts[kMe].cash = c.cash;
    game.accounts[kMe].stay = c.stay;
    game.interfere = c.interfere;
    Move move(game);

    EXPECT_EQ(move.Run(c.email, c.password), c.expectedResult) << c.name;

    EXPECT_EQ(move.harness.host.HousePane(), c.expectedLines) << c.name;
    EXPECT_TRUE(move.harness.StayTargets().isEmpty()) << c.name;
    EXPECT_FALSE(move.harness.cycle.Synced()) << c.name;
    // Missing credentials must stop the turn before it reads any house page, even though the
    // session is logged in.
    if (c.email.isEmpty() || c.password.isEmpty()) {
      EXPECT_TRUE(move.harness.RequestsTo(QStringLiteral("/app/app.php")).isEmpty()) << c.name;
    }
  }
}

// After the stay the page shows a cash that is no number: the move happened,
// but the report fails.
TEST(MoveHouse, CashAfterTheMoveNotANumber) {
  ScriptedHouseGame game = MovingWorld();
  // With one willing friend the first stay request succeeds, so the page read after it is the
  // first one replaced.
  game.accounts[kMe].friendLinks = {QStringLiteral("201")};
  // The lambda refers to this variable, so it has to outlive the harness inside move.
  bool moved = false;
  game.interfere = [&moved](const SeenRequest& r) -> std::optional<ScriptedReply> {
    if (r.path == QLatin1String("/house/stayhouse.php")) moved = true;
    // House page reads before the stay request get the game's own answer, so the first status
    // report and its 1200 元 are normal.
    if (!moved || !IsHousePageRead(r)) return std::nullopt;
    return ScriptedReply{200,
                         HouseStatusPage(QStringLiteral("100_t"), QStringLiteral("小明"), QStringLiteral("许多"),
                                         LivingWithFriend(QStringLiteral("201"), QStringLiteral("阿强"))),
                         {}};
  };
  Move move(game);

  EXPECT_EQ(move.Run(), MoveResult::Interrupted);

  const QVector<HouseLine> lines = move.harness.host.HousePane();
  // Three status lines and the start line come first; the last four are compared below.
  ASSERT_EQ(lines.size(), 8);
  EXPECT_EQ(lines.mid(4), (QVector<HouseLine>{Blue({QStringLiteral("换房成功")}).front(), Blue({kEnd}).front(),
                                              Blue({QStringLiteral("住    在:阿强")}).front(),
                                              Red(QStringLiteral("换房失败"))}));
  // The account did move, but without a readable cash the turn does not get as far as marking the
  // cycle.
  EXPECT_FALSE(move.harness.cycle.Synced());
}

// A session the site dropped after the stay request: the rereads show the
// log-in page, so no try counts and no friend takes the account.
TEST(MoveHouse, SessionDroppedDuringTheMove) {
  ScriptedHouseGame game = MovingWorld();
  bool dropped = false;
  game.interfere = [&dropped](const SeenRequest& r) -> std::optional<ScriptedReply> {
    // The flag is set before the check below, so the stay request itself is already answered with
    // the redirect.
    if (r.path == QLatin1String("/house/stayhouse.php")) dropped = true;
    // The log-in page stays reachable; otherwise the redirect would lead back to itself.
    if (!dropped || r.path == QLatin1String("/login/")) return std::nullopt;
    return ScriptedReply{302, {}, QStringLiteral("/login/")};
  };
  Move move(game);

  EXPECT_EQ(move.Run(), MoveResult::NoHouseTookUs);

  EXPECT_EQ(move.harness.StayTargets().size(), 1);  // the later stays find no stay link either
  const QStringList texts = move.harness.host.HouseTexts();
  EXPECT_EQ(texts.mid(texts.size() - 2), (QStringList{QStringLiteral("没有换房空位"), kEnd}));
}

}  // namespace
}  // namespace vantuo

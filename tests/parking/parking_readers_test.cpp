/*
 * Checks how the parking readers turn pages and replies into ParkingState, and which status they
 * return. Most tests build a page from the page helpers, spoil or vary one detail, and pass the
 * text straight to a ...FromPage or ...FromReply function with a state of their own, so no request
 * is made. The last test runs the readers through a ParkingHarness and checks the requests they
 * send. Besides the status, several tests check what a failed or early-ending read leaves in the
 * state, since callers keep one state across reads.
 */
#include "games/parking/parking_readers.h"
#include "parking/parking_harness.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace vantuo {
namespace {

using namespace testing;

constexpr int kScriptMs = 5000;

const QString kUser = UserJson(QStringLiteral("100"), QStringLiteral("车主"), QStringLiteral("100"));
// The defaults leave full at 0, so this friend has a free lot and a page listing it gets past the
// friend check.
const QString kFriend = FriendJson({QStringLiteral("201"), QStringLiteral("张三")});

// A negative argument gives a time ahead of the clock: ParkedAgo(-3600) is kNow + 3600.
QString ParkedAgo(qint64 seconds) { return QString::number(kNow - seconds); }

// Passes the fixed kNow as the current time, so the parking ages in these tests are exact to the
// second.
HomeRead ReadState(const QString& page, ParkingState& state) {
  return ReadParkingStateFromPage(page, state, kNow, kScriptMs);
}

// Keeps the order of the list, so the same helper serves both order checks and membership checks.
QStringList CarIds(const QVector<MovableCar>& cars) {
  QStringList ids;
  for (const MovableCar& car : cars) ids << car.carid;
  return ids;
}

// The limit is 15 * 60 = 900 seconds and is inclusive: a car parked 899 seconds ago must stay, one
// parked 900 seconds ago may go. An empty park_real_name means the car is not parked, and then
// ctime does not count, even when it lies in the future. A parked car with a future ctime has a
// negative age and stays put. The last case shows that a quoted ctime is read like a number.
TEST(ReadParkingState, MovableAfterFifteenMinutesOrWhenUnparked) {
  const struct {
    const char* name;
    QString ctime;
    QString parkedAt;
    bool movable;
  } cases[] = {
      {"parked 14 minutes", ParkedAgo(14 * 60), QStringLiteral("李四"), false},
      {"parked 14:59", ParkedAgo(15 * 60 - 1), QStringLiteral("李四"), false},
      {"parked 15 minutes", ParkedAgo(15 * 60), QStringLiteral("李四"), true},
      {"parked long ago", QStringLiteral("0"), QStringLiteral("李四"), true},
      {"parked in the future", ParkedAgo(-3600), QStringLiteral("李四"), false},
      {"unparked just now", ParkedAgo(0), QString(), true},
      {"unparked in the future", ParkedAgo(-3600), QString(), true},
      {"ctime as a string", QStringLiteral("\"") + ParkedAgo(20 * 60) + QStringLiteral("\""), QStringLiteral("李四"),
       true},
  };
  for (const auto& c : cases) {
    // A second car that can always move keeps the status at 3.
    const QStringList cars = {CarJson({.carid = QStringLiteral("1"), .ctime = c.ctime, .park_real_name = c.parkedAt}),
                              CarJson({.carid = QStringLiteral("2"), .park_moneyminute = QStringLiteral("0")})};
    ParkingState state;
    EXPECT_EQ(ReadState(HomePage(kUser, cars, {kFriend}), state), HomeRead::Ready) << c.name;
    // Looks only for car 1, wherever the sort has put it, since car 2 is in the list in each case.
    EXPECT_EQ(CarIds(state.movableCars).contains(QStringLiteral("1")), c.movable) << c.name;
  }
}

// Pins the order of equal earners, which a stable sort would change. For 5, 5, 7 the first place
// is compared with each later car: B does not beat A, then C does and swaps with A, giving C, B,
// A, where a stable sort would give C, A, B. For 7, 5, 5 nothing swaps. In the third case "9"
// counts as a number and "x" ranks below 1, so C comes last: B, D, A, C.
TEST(ReadParkingState, SortsCarsByEarningsWithTheExchangeSort) {
  const struct {
    QStringList earnings;  // raw park_moneyminute of cars A, B, C... in page order
    QStringList order;
  } cases[] = {
      {{QStringLiteral("5"), QStringLiteral("5"), QStringLiteral("7")},
       {QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("A")}},
      {{QStringLiteral("7"), QStringLiteral("5"), QStringLiteral("5")},
       {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}},
      {{QStringLiteral("1"), QStringLiteral("\"9\""), QStringLiteral("\"x\""), QStringLiteral("3")},
       {QStringLiteral("B"), QStringLiteral("D"), QStringLiteral("A"), QStringLiteral("C")}},
  };
  for (const auto& c : cases) {
    QStringList cars;
    for (int i = 0; i < c.earnings.size(); ++i) {
      // The ids follow page order, A for the first car, so the expected order shows which car
      // moved where.
      cars << CarJson({.carid = QString(QLatin1Char('A' + i)), .park_moneyminute = c.earnings.at(i)});
    }
    ParkingState state;
    // All the cars are unparked by default, so each one is movable and the whole list takes part
    // in the sort.
    ASSERT_EQ(ReadState(HomePage(kUser, cars, {kFriend}), state), HomeRead::Ready);
    EXPECT_EQ(CarIds(state.movableCars), c.order) << c.earnings.join(QLatin1Char(',')).toStdString();
  }
}

// Friends 3 and 4 offer the most money, 90, but their full is 1, once as a number and once as a
// string, so they must be missing rather than first. The other three mix both notations for full
// and scenemoney and must still be ordered by value: 30, 20, 10.
TEST(ReadParkingState, ListsFriendsWhoseFullIsZeroAsStringOrNumber) {
  const QStringList friends = {
      FriendJson({QStringLiteral("1"), QStringLiteral("甲"), QStringLiteral("\"0\""), QStringLiteral("0"),
                  QStringLiteral("10")}),
      FriendJson({QStringLiteral("2"), QStringLiteral("乙"), QStringLiteral("0"), QStringLiteral("1"),
                  QStringLiteral("\"30\"")}),
      FriendJson({QStringLiteral("3"), QStringLiteral("丙"), QStringLiteral("1"), QStringLiteral("0"),
                  QStringLiteral("90")}),
      FriendJson({QStringLiteral("4"), QStringLiteral("丁"), QStringLiteral("\"1\""), QStringLiteral("0"),
                  QStringLiteral("90")}),
      FriendJson({QStringLiteral("5"), QStringLiteral("戊"), QStringLiteral("0"), QStringLiteral("0"),
                  QStringLiteral("20")}),
  };
  ParkingState state;
  ASSERT_EQ(ReadState(HomePage(kUser, {CarJson({.carid = QStringLiteral("1")})}, friends), state), HomeRead::Ready);
  QStringList listed;
  for (const ParkingFriend& f : state.parkingFriends) {
    // Joins the fields into one text per friend, so a single comparison covers content, order and
    // count.
    listed << f.uid + QLatin1Char('/') + f.real_name + QLatin1Char('/') + f.full + QLatin1Char('/') + f.neighbor +
                  QLatin1Char('/') + f.scenemoney;
  }
  // Best lots first; neighbor as its raw notation.
  EXPECT_EQ(listed, (QStringList{QStringLiteral("2/乙/0/1/30"), QStringLiteral("5/戊/0/0/20"),
                                 QStringLiteral("1/甲/0/0/10")}));
}

// Gives each car field a value different from its default, apart from neighbor, which CarJson
// fixes at 0. A field that was skipped or mixed up with another would therefore show.
TEST(ReadParkingState, FillsUserTokensAndCarFields) {
  const QString car = CarJson({.carid = QStringLiteral("11"),
                               .car_name = QStringLiteral("宝马"),
                               .park_uid = QStringLiteral("301"),
                               .parkid = QStringLiteral("9001"),
                               .ctime = ParkedAgo(3600),
                               .park_real_name = QStringLiteral("王五"),
                               .colour = QStringLiteral("16777215"),
                               .park_profit = QStringLiteral("45"),
                               .park_moneyminute = QStringLiteral("3")});
  ParkingState state;
  ASSERT_EQ(ReadState(HomePage(kUser, {car}, {kFriend}, {}, QStringLiteral("VX"), QStringLiteral("AX")), state),
      HomeRead::Ready);
  EXPECT_EQ(state.parkingTokens.Verify, QStringLiteral("VX"));
  EXPECT_EQ(state.parkingTokens.Acc, QStringLiteral("AX"));
  EXPECT_EQ(state.parkingUser.uid, QStringLiteral("100"));
  EXPECT_EQ(state.parkingUser.real_name, QStringLiteral("车主"));
  EXPECT_EQ(state.parkingUser.cash, QStringLiteral("100"));
  // Stops the test here if the list is empty, as front() needs an element.
  ASSERT_EQ(state.movableCars.size(), 1);
  const MovableCar& read = state.movableCars.front();
  // The colour expected here was never sent as a field of its own; it comes out of the
  // car_logo_flash path "/img/car/1-16777215.swf".
  EXPECT_EQ(QStringList({read.carid, read.car_name, read.park_uid, read.parkid, read.ctime, read.park_real_name,
                         read.neighbor, read.colour, read.park_profit, read.park_moneyminute}),
            QStringList({QStringLiteral("11"), QStringLiteral("宝马"), QStringLiteral("301"), QStringLiteral("9001"),
                         ParkedAgo(3600), QStringLiteral("王五"), QStringLiteral("0"), QStringLiteral("16777215"),
                         QStringLiteral("45"), QStringLiteral("3")}));
}

// Most cases start from one good page and break a single thing in a copy, since replace() changes
// the string it is called on. A missing token, missing or broken user data and a ctime that is no
// number make the page unreadable, while a missing friend list only counts as having no friend
// with a free lot. A scenemoney that is no number does no harm with one friend, where there is
// nothing to compare it with, but makes the page unreadable with two.
TEST(ReadParkingState, StatusOfEachKindOfPage) {
  const QString movable = CarJson({.carid = QStringLiteral("1")});
  // Parked at someone's lot with the default ctime of kNow, so its age is 0 seconds and it may not
  // move.
  const QString fresh = CarJson({.carid = QStringLiteral("2"), .park_real_name = QStringLiteral("李四")});
  const QString ready = HomePage(kUser, {movable}, {kFriend});
  const QString oddScene = FriendJson({QStringLiteral("7"), QStringLiteral("庚"), QStringLiteral("0"),
                                       QStringLiteral("0"), QStringLiteral("\"many\"")});
  const struct {
    const char* name;
    std::optional<QString> page;
    HomeRead status;
  } cases[] = {
      {"ready", ready, HomeRead::Ready},
      {"request failed", std::nullopt, HomeRead::Unreadable},
      {"empty reply", QString(), HomeRead::Unreadable},
      {"html error page", QStringLiteral("<html><body>500 Internal Server Error</body></html>"), HomeRead::Unreadable},
      {"no verify token", QString(ready).replace(QStringLiteral("g_verify"), QStringLiteral("x_verify")),
       HomeRead::Unreadable},
      {"no token script", QString(ready).replace(QStringLiteral("var  g"), QStringLiteral("var g")),
       HomeRead::Unreadable},
      {"token script gives nothing", HomePage(kUser, {movable}, {kFriend}, {}, QStringLiteral("V1"), QString()),
       HomeRead::Unreadable},
      {"no user data", QString(ready).replace(QStringLiteral("v_userdata"), QStringLiteral("v_other")),
       HomeRead::Unreadable},
      {"user data no object",
       QString(ready).replace(QStringLiteral("v_userdata = {"), QStringLiteral("v_userdata = {oops,")),
           HomeRead::Unreadable},
      {"no user", QString(ready).replace(QStringLiteral("\"user\""), QStringLiteral("\"owner\"")),
       HomeRead::Unreadable},
      {"ctime no number", HomePage(kUser, {CarJson({.carid = QStringLiteral("1"), .ctime = QStringLiteral("\"x\"")})},
                                   {kFriend}), HomeRead::Unreadable},
      {"no car may move", HomePage(kUser, {fresh}, {kFriend}), HomeRead::NoCarMayMove},
      {"no car at all", HomePage(kUser, {}, {kFriend}), HomeRead::NoCarMayMove},
      {"every lot full", HomePage(kUser, {movable}, {FriendJson({QStringLiteral("3"), QStringLiteral("丙"),
                                                                  QStringLiteral("1")})}),
                                                                      HomeRead::NoFriendWithFreeLot},
      {"no friend list", QString(ready).replace(QStringLiteral("var v_frienddata"), QStringLiteral("var other")),
       HomeRead::NoFriendWithFreeLot},
      {"one friend, scenemoney no number", HomePage(kUser, {movable}, {oddScene}), HomeRead::Ready},
      {"two friends, scenemoney no number", HomePage(kUser, {movable}, {kFriend, oddScene}), HomeRead::Unreadable},
  };
  for (const auto& c : cases) {
    // A new state for each case matters: tokens held from an earlier page would make the cases
    // without a token readable.
    ParkingState state;
    EXPECT_EQ(ReadParkingStateFromPage(c.page, state, kNow, kScriptMs), c.status) << c.name;
  }
}

// The read ends at the car check, before the friends are taken over. Friend 9 from an earlier read
// stays, although the page itself lists friend 201 with a free lot. A caller must not take
// parkingFriends for fresh after NoCarMayMove.
TEST(ReadParkingState, NoMovableCarLeavesFriendsUntouched) {
  ParkingState state;
  state.parkingFriends = {{QStringLiteral("9"), QStringLiteral("旧"), QStringLiteral("0"), QStringLiteral("0"),
                           QStringLiteral("1")}};
  const QString fresh = CarJson({.carid = QStringLiteral("2"), .park_real_name = QStringLiteral("李四")});
  ASSERT_EQ(ReadState(HomePage(kUser, {fresh}, {kFriend}), state), HomeRead::NoCarMayMove);
  // The size is checked first because front() on an empty list is undefined.
  ASSERT_EQ(state.parkingFriends.size(), 1);
  EXPECT_EQ(state.parkingFriends.front().uid, QStringLiteral("9"));
}

// One state goes through three reads, so their order counts. The two tokens behave differently
// when the page has them but they are empty: an empty verify text leaves the held Verify alone,
// while a script that returns nothing overwrites Acc.
TEST(ReadParkingState, TokensAreKeptUnlessThePageGivesNewOnes) {
  const QString car = CarJson({.carid = QStringLiteral("1")});
  ParkingState state;
  state.parkingTokens = {QStringLiteral("OLDV"), QStringLiteral("OLDA")};
  // A page without verify token and script is readable with the held tokens.
  QString bare = HomePage(kUser, {car}, {kFriend});
  // Renames both markers, so neither token can be found on the page, while the user data and
  // friend list stay intact.
  bare.replace(QStringLiteral("g_verify"), QStringLiteral("x_verify")).replace(QStringLiteral("var  g"),
                                                                               QStringLiteral("var x"));
  EXPECT_EQ(ReadState(bare, state), HomeRead::Ready);
  EXPECT_EQ(state.parkingTokens.Verify, QStringLiteral("OLDV"));
  EXPECT_EQ(state.parkingTokens.Acc, QStringLiteral("OLDA"));
  // A script that yields nothing empties Acc: that page and the next bare one are unreadable.
  EXPECT_EQ(ReadState(HomePage(kUser, {car}, {kFriend}, {}, QString(), QString()), state), HomeRead::Unreadable);
  EXPECT_EQ(state.parkingTokens.Verify, QStringLiteral("OLDV"));
  EXPECT_EQ(state.parkingTokens.Acc, QString());
  // The same page was readable at the start of this test; only the emptied Acc makes the
  // difference.
  EXPECT_EQ(ReadState(bare, state), HomeRead::Unreadable);
}

// A space is free when it has no car name and parkid & 0xFF0000 is 0. 65535 is 0xFFFF and lies
// below the mask, 65536 and 8388608 are its lowest and highest bits, and 16777216 is bit 24, just
// above it. 16842752 has bits 24 and 16 set, so the space is taken. The last case has a harmless
// parkid, 6, but a car name.
TEST(ReadFriendLot, FreeSpacesAreEmptyWithoutBitsSixteenToTwentyThree) {
  const struct {
    QString parkid;  // raw
    QString carName;
    bool free;
  } cases[] = {
      {QStringLiteral("5"), QString(), true},
      {QStringLiteral("\"65535\""), QString(), true},
      {QStringLiteral("65536"), QString(), false},
      {QStringLiteral("8388608"), QString(), false},
      {QStringLiteral("16777216"), QString(), true},
      {QStringLiteral("16842752"), QString(), false},
      {QStringLiteral("6"), QStringLiteral("奥迪"), false},
  };
  for (const auto& c : cases) {
    ParkingState state;
    // carid is "0" in each case, so only parkid and the car name can decide the result.
    const QString reply = FriendLot(QStringLiteral("201"), QStringLiteral("张三"),
                                    {SpaceJson(c.parkid, QStringLiteral("0"), c.carName)});
    EXPECT_EQ(ReadFriendLotFromReply(reply, state),
        c.free ? FriendLotRead::FreeSpace : FriendLotRead::NoFreeSpace) << c.parkid.toStdString();
    // The list must agree with the status: one entry when free, none when taken.
    EXPECT_EQ(state.freeSpaces.size(), c.free ? 1 : 0) << c.parkid.toStdString();
  }
}

// The counts tell a failed read from an empty lot. A failed reply leaves the old list as it was, a
// good reply without free spaces clears it. A parkid that is no number does not fail the reply:
// the free space before it is kept and the status is still FreeSpace.
TEST(ReadFriendLot, StatusOfEachKindOfReply) {
  const QString space = SpaceJson(QStringLiteral("7"));
  const struct {
    const char* name;
    std::optional<QString> reply;
    FriendLotRead status;
    qsizetype freeSpaces;
  } cases[] = {
      {"two free", FriendLot(QStringLiteral("1"), QStringLiteral("甲"), {space, SpaceJson(QStringLiteral("8"))}),
       FriendLotRead::FreeSpace, 2},
      {"none", FriendLot(QStringLiteral("1"), QStringLiteral("甲"), {}), FriendLotRead::NoFreeSpace, 0},
      {"request failed", std::nullopt, FriendLotRead::Failed, 9},
      {"empty reply", QString(), FriendLotRead::Failed, 9},
      {"no object", QStringLiteral("[1,2]"), FriendLotRead::Failed, 9},
      {"html page", QStringLiteral("<html>error</html>"), FriendLotRead::Failed, 9},
      {"no user uid", QStringLiteral("{\"user\":{\"real_name\":\"甲\"},\"parking\":[]}"), FriendLotRead::Failed, 9},
      {"no parking", QStringLiteral("{\"user\":{\"uid\":\"1\",\"real_name\":\"甲\"}}"), FriendLotRead::Failed, 9},
      {"free then bad parkid",
       FriendLot(QStringLiteral("1"), QStringLiteral("甲"), {space, SpaceJson(QStringLiteral("\"x\""))}),
           FriendLotRead::FreeSpace, 1},
  };
  for (const auto& c : cases) {
    ParkingState state;
    // Nine blank entries stand for an earlier read; no reply in the table has that many spaces, so
    // a 9 afterwards means the list was not touched.
    state.freeSpaces = QVector<FreeSpace>(9);
    EXPECT_EQ(ReadFriendLotFromReply(c.reply, state), c.status) << c.name;
    EXPECT_EQ(state.freeSpaces.size(), c.freeSpaces) << c.name;
  }
}

// The own lot has a fixed set of four slots, filled by position. The first page has two, so slots
// 0 and 1 are filled and the old car name in slot 3 must go, or a car that has left would still
// seem to be parked there. The read also takes over the user's cash.
TEST(ReadOwnLot, FillsFourSlotsAndClearsTheRest) {
  const QString page = HomePage(kUser, {}, {},
                                {SlotJson({.parkid = QStringLiteral("501"),
                                           .car_uid = QStringLiteral("300"),
                                           .car_real_name = QStringLiteral("李四"),
                                           .ctime = QStringLiteral("1699990000"),
                                           .car_name = QStringLiteral("法拉利"),
                                           .colour = QStringLiteral("16776960"),
                                           .car_profit = QStringLiteral("77")}),
                                 SlotJson({.parkid = QStringLiteral("502")})});
  ParkingState state;
  // Plants a leftover from an earlier read in a slot the page does not mention.
  state.ownLot[3].car_name = QStringLiteral("旧车");
  ASSERT_EQ(ReadOwnLotFromPage(page, state, kScriptMs), OwnLotRead::SlotsRead);
  const OwnLotSlot& first = state.ownLot[0];
  EXPECT_EQ(QStringList({first.parkid, first.car_uid, first.car_real_name, first.ctime, first.car_name, first.colour,
                         first.car_profit}),
            QStringList({QStringLiteral("501"), QStringLiteral("300"), QStringLiteral("李四"),
                         QStringLiteral("1699990000"), QStringLiteral("法拉利"), QStringLiteral("16776960"),
                         QStringLiteral("77")}));
  EXPECT_EQ(state.ownLot[1].parkid, QStringLiteral("502"));
  EXPECT_TRUE(state.ownLot[3].car_name.isEmpty());
  EXPECT_EQ(state.parkingUser.cash, QStringLiteral("100"));

  // One slot more than the lot can hold, with parkids 600 to 604: the fourth, 603, must end up in
  // the last place and the fifth must not replace it.
  QStringList five;
  for (int i = 0; i < 5; ++i) five << SlotJson({.parkid = QString::number(600 + i)});
  ASSERT_EQ(ReadOwnLotFromPage(HomePage(kUser, {}, {}, five), state, kScriptMs), OwnLotRead::SlotsRead);
  EXPECT_EQ(state.ownLot[3].parkid, QStringLiteral("603"));
}

// A page without the markers is unreadable, but one whose user data is present and cannot be
// parsed counts as NoSlot, the same as an empty or missing parking list. ReadParkingStateFromPage
// is stricter and calls such user data unreadable.
TEST(ReadOwnLot, Statuses) {
  const QString ready = HomePage(kUser, {}, {}, {SlotJson({.parkid = QStringLiteral("1")})});
  const struct {
    const char* name;
    std::optional<QString> page;
    OwnLotRead status;
  } cases[] = {
      {"ready", ready, OwnLotRead::SlotsRead},
      {"request failed", std::nullopt, OwnLotRead::UnreadablePage},
      {"no markers", QStringLiteral("<html></html>"), OwnLotRead::UnreadablePage},
      {"user data no object",
       QString(ready).replace(QStringLiteral("v_userdata = {"), QStringLiteral("v_userdata = {oops,")),
           OwnLotRead::NoSlot},
      {"empty lot", HomePage(kUser, {}, {}, {}), OwnLotRead::NoSlot},
      {"no parking list", QString(ready).replace(QStringLiteral("\"parking\""), QStringLiteral("\"other\"")),
       OwnLotRead::NoSlot},
  };
  for (const auto& c : cases) {
    ParkingState state;
    EXPECT_EQ(ReadOwnLotFromPage(c.page, state, kScriptMs), c.status) << c.name;
  }
}

// Car 1 was parked at kNow and could not be moved yet, but is listed all the same, and the cars
// keep their page order. The cash stays at 5 although the page says 100, unlike in the own-lot
// read. A page with no cars is a success that empties the list; only a page that cannot be read
// gives false.
TEST(ReadMyCars, ListsEveryCarAndLeavesTheUserAlone) {
  const QStringList cars = {CarJson({.carid = QStringLiteral("1"), .park_real_name = QStringLiteral("李四")}),
                            CarJson({.carid = QStringLiteral("2")})};
  ParkingState state;
  state.parkingUser.cash = QStringLiteral("5");
  ASSERT_TRUE(ReadMyCarsFromPage(HomePage(kUser, cars, {}), state, kScriptMs));
  EXPECT_EQ(CarIds(state.myCars), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
  EXPECT_EQ(state.parkingUser.cash, QStringLiteral("5"));
  EXPECT_TRUE(ReadMyCarsFromPage(HomePage(kUser, {}, {}), state, kScriptMs));
  EXPECT_TRUE(state.myCars.isEmpty());
  EXPECT_FALSE(ReadMyCarsFromPage(QStringLiteral("<html></html>"), state, kScriptMs));
}

// Over the wire: each read is one request, the home page with a cache buster,
// the friend lot at its endpoint with the verify token.
TEST(ParkingReaders, OneRequestPerRead) {
  ScriptedGame game;
  // One page is enough for the three home reads, because the last page repeats.
  game.homePages = {HomePage(kUser, {CarJson({.carid = QStringLiteral("1")})}, {kFriend})};
  game.lots = {{QStringLiteral("201"), FriendLot(QStringLiteral("201"), QStringLiteral("张三"), {SpaceJson(QStringLiteral("5"))})}};
  ParkingHarness harness(game);
  // Has to come first: it stores the verify token V1 that the friend-lot requests send.
  EXPECT_EQ(ReadParkingState(harness.play()), HomeRead::Ready);
  EXPECT_EQ(ReadOwnLot(harness.play()), OwnLotRead::NoSlot);  // no slot on this page
  EXPECT_TRUE(ReadMyCars(harness.play()));
  // The last argument is the friend's neighbor value in raw notation and picks the endpoint: 0
  // goes to user.php, 1 to neighbor.php.
  EXPECT_EQ(ReadFriendLot(harness.play(), QStringLiteral("201"), QStringLiteral("0")), FriendLotRead::FreeSpace);
  EXPECT_EQ(ReadFriendLot(harness.play(), QStringLiteral("201"), QStringLiteral("1")), FriendLotRead::FreeSpace);
  // Neither 2 nor a quoted "1" matches an endpoint, so both calls fail without sending anything,
  // which the request count below confirms.
  EXPECT_EQ(ReadFriendLot(harness.play(), QStringLiteral("201"), QStringLiteral("2")), FriendLotRead::Failed);
  EXPECT_EQ(ReadFriendLot(harness.play(), QStringLiteral("201"), QStringLiteral("\"1\"")), FriendLotRead::Failed);

  const QVector<SeenRequest> requests = harness.Requests();
  // Three home reads and two friend lots. The test stops here on another count, as the checks
  // below index up to 4.
  ASSERT_EQ(requests.size(), 5);
  // Anchored at both ends, so the query may hold nothing but the fixed aid and a t of one or two
  // digits.
  static const QRegularExpression home(QStringLiteral("^aid=1040&t=\\d{1,2}$"));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(requests[i].method, QStringLiteral("GET"));
    EXPECT_EQ(requests[i].path, QStringLiteral("/app/app.php"));
    EXPECT_TRUE(home.match(requests[i].query).hasMatch()) << requests[i].query.toStdString();
  }
  EXPECT_EQ(requests[3].path, QStringLiteral("/parking/user.php"));
  EXPECT_EQ(requests[3].query, QStringLiteral("verify=V1&puid=201&_="));
  EXPECT_EQ(requests[4].path, QStringLiteral("/parking/neighbor.php"));
  EXPECT_EQ(requests[4].query, QStringLiteral("verify=V1&puid=201&_="));
}

}  // namespace
}  // namespace vantuo

/*
 * Tests generated parking worlds, then the profit rule and the edits that shape a world by hand.
 * The generation tests build accounts and world from a seed and read them back through the lookups
 * (FindPlayer, CarsOf, CarAt) and through the raw player and car lists, so that the two views are
 * held against each other. The other tests fill in cars and players themselves, which lets them
 * state exact profits and occupancy. The current time goes in as an argument throughout, so no
 * result depends on the clock.
 */
#include "demosite/parking_world.h"

#include <gtest/gtest.h>

#include <QSet>

namespace vantuo::demo {
namespace {

constexpr qint64 kNow = 1700000000;

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// A car that stands nowhere may move at once. A parked one must have stood for kSecondsBeforeMove
// since ctime, and the exact second of the limit already counts.
bool Movable(const ParkingCar& car, qint64 now) { return !car.parked() || now - car.ctime >= kSecondsBeforeMove; }

// What every seeded world must offer a parking run: work to do, tickets to
// write, the spaces a client must leave alone, and a consistent state.
TEST(ParkingWorldGenerate, EverySeedGivesAWorldWithWork) {
  struct Case {
    quint32 seed;
    int accounts;
  };
  // The account counts cover the edges: with a single account (seed 3) there are no account
  // friends, so a ticketable car there can only belong to a player who is no account. The last
  // seed is the largest quint32.
  const Case cases[] = {{1, 5}, {2, 5}, {3, 1}, {4, 2}, {5, 30}, {6, 5}, {7, 3}, {8, 5}, {99, 12}, {0xFFFFFFFFu, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "seed " << c.seed << ", " << c.accounts << " accounts");
    const QVector<DemoAccount> accounts = MakeDemoAccounts(c.seed, c.accounts);
    const ParkingWorld world = ParkingWorld::Generate(c.seed, accounts, kNow);

    QSet<QString> accountUids;
    for (const DemoAccount& account : accounts) accountUids.insert(account.uid);
    int ticketable = 0;
    int reservedSpaces = 0;
    int neighbors = 0;
    for (const DemoAccount& account : accounts) {
      const ParkingPlayer* player = world.FindPlayer(account.uid);
      // An ASSERT, because the pointer is dereferenced right below; a failure ends the whole test,
      // later seeds included.
      ASSERT_NE(player, nullptr);
      EXPECT_EQ(player->name, account.name);
      EXPECT_EQ(player->spaces.size(), 4);
      EXPECT_GT(player->sceneMoney, 0);
      const QVector<const ParkingCar*> cars = world.CarsOf(account.uid);
      EXPECT_GE(cars.size(), 1);
      EXPECT_LE(cars.size(), 3);
      EXPECT_TRUE(Movable(*cars.first(), kNow)) << "the first car of every account can move";
      // Friends: every other account, then a few players who are no account.
      QSet<QString> friendAccounts;
      for (const ParkingFriendLink& link : player->friends) {
        ASSERT_NE(world.FindPlayer(link.uid), nullptr);
        EXPECT_NE(link.uid, account.uid);
        if (accountUids.contains(link.uid)) {
          friendAccounts.insert(link.uid);
          // Asks from the friend's side and compares with the flag on this side. Links to players
          // who are no account are only counted.
          EXPECT_EQ(world.IsNeighbor(link.uid, account.uid), link.neighbor) << "neighbourhood goes both ways";
        }
        neighbors += link.neighbor ? 1 : 0;
      }
      // The set drops repeats, so its size shows that each other account is linked. With 5
      // accounts it holds 4 uids, and the list below has 4 + 3 = 7 links.
      EXPECT_EQ(friendAccounts.size(), accounts.size() - 1);
      EXPECT_EQ(player->friends.size(), accounts.size() - 1 + 3);
      for (const qint64 parkid : player->spaces) {
        const ParkingCar* car = world.CarAt(account.uid, parkid);
        reservedSpaces += IsReservedSpace(parkid) ? 1 : 0;
        // Ticketable means someone else's car on a space that is not reserved. The null test comes
        // first because a space may be empty.
        if (car && !IsReservedSpace(parkid) && car->ownerUid != account.uid) ++ticketable;
      }
    }
    EXPECT_GT(ticketable, 0) << "some account has a car to ticket";
    EXPECT_GT(reservedSpaces, 0);
    // Links are counted per direction, so two accounts that are neighbours add 2.
    EXPECT_GE(neighbors, static_cast<int>(accounts.size()));
    // The first account's reserved space holds a car that must never be ticketed.
    const ParkingPlayer* first = world.FindPlayer(accounts.first().uid);
    EXPECT_TRUE(IsReservedSpace(first->spaces.last()));
    EXPECT_NE(world.CarAt(first->uid, first->spaces.last()), nullptr);

    // Consistency: one car per space at most, parked cars stand at spaces
    // that exist, parkids are unique, names carry no "}" that would cut a
    // flat object short, and logos carry the colour after their only "-".
    QSet<QPair<QString, qint64>> taken;
    QSet<qint64> parkids;
    for (const ParkingPlayer& player : world.players()) {
      // Checked before this player's own spaces are inserted, so the comparison is with the
      // players handled earlier; parkids must differ across the whole world, not just within a
      // lot.
      for (const qint64 parkid : player.spaces) EXPECT_FALSE(parkids.contains(parkid));
      for (const qint64 parkid : player.spaces) parkids.insert(parkid);
      EXPECT_FALSE(player.name.contains(QLatin1Char('}')));
    }
    for (const ParkingCar& car : world.cars()) {
      EXPECT_FALSE(car.name.contains(QLatin1Char('}')));
      EXPECT_EQ(car.logo.count(QLatin1Char('-')), 1) << car.logo.toStdString();
      EXPECT_TRUE(car.logo.endsWith(QLatin1String(".swf")));
      EXPECT_GE(car.moneyMinute, 1);
      EXPECT_LE(car.ctime, kNow);
      // A car that stands nowhere has no space to check, but the rules above hold for it too.
      if (!car.parked()) continue;
      EXPECT_TRUE(world.HasSpace(car.parkUid, car.parkid));
      EXPECT_NE(car.parkUid, car.ownerUid);
      EXPECT_FALSE(taken.contains({car.parkUid, car.parkid}));
      taken.insert({car.parkUid, car.parkid});
    }
  }
}

// Counts over ten seeds together, since one small world need not contain both kinds of car.
TEST(ParkingWorldGenerate, SomeCarsWaitAndSomeStandNowhere) {
  int waiting = 0;
  int nowhere = 0;
  for (quint32 seed = 1; seed <= 10; ++seed) {
    const QVector<DemoAccount> accounts = MakeDemoAccounts(seed, 5);
    const ParkingWorld world = ParkingWorld::Generate(seed, accounts, kNow);
    for (const DemoAccount& account : accounts) {
      for (const ParkingCar* car : world.CarsOf(account.uid)) {
        waiting += Movable(*car, kNow) ? 0 : 1;
        nowhere += car->parked() ? 0 : 1;
      }
    }
  }
  EXPECT_GT(waiting, 0);
  EXPECT_GT(nowhere, 0);
}

TEST(ParkingWorldGenerate, TheSeedFixesTheWorld) {
  const QVector<DemoAccount> accounts = MakeDemoAccounts(21, 5);
  const ParkingWorld a = ParkingWorld::Generate(21, accounts, kNow);
  EXPECT_EQ(ParkingWorld::Generate(21, accounts, kNow), a);
  // The accounts stay those of seed 21, so the difference has to come from the seed given to
  // Generate.
  EXPECT_FALSE(ParkingWorld::Generate(22, accounts, kNow) == a);

  // Another now shifts every time stamp and nothing else.
  ParkingWorld later = ParkingWorld::Generate(21, accounts, kNow + 3600);
  for (const ParkingCar& car : a.cars()) {
    ParkingCar* shifted = later.FindCar(car.carid);
    ASSERT_NE(shifted, nullptr);
    EXPECT_EQ(shifted->ctime, car.ctime + 3600);
    // Undoing the shift lets the comparison of the whole worlds below prove that nothing else
    // changed.
    shifted->ctime = car.ctime;
  }
  EXPECT_EQ(later, a);
}

// Started minutes earn nothing: 14:59 is 899 seconds, which holds 14 full minutes, so 14 * 7 = 98.
// A ctime in the future gives 0 and not a negative sum, and a car that stands nowhere earns 0
// however old its ctime is.
TEST(ParkingWorldRules, ProfitCountsWholeMinutesWhileParked) {
  struct Case {
    const char* what;
    bool parked;
    qint64 secondsAgo;
    qint64 expected;  // with 7 per minute
  };
  const Case cases[] = {
      {"just parked", true, 0, 0},        {"59 seconds", true, 59, 0},    {"one minute", true, 60, 7},
      {"14:59", true, 14 * 60 + 59, 98}, {"two hours", true, 7200, 840}, {"in the future", true, -600, 0},
      {"stands nowhere", false, 7200, 0},
  };
  for (const Case& c : cases) {
    ParkingCar car;
    car.moneyMinute = 7;
    car.ctime = kNow - c.secondsAgo;
    if (c.parked) {
      car.parkUid = QStringLiteral("1");
      car.parkid = 1001;
    }
    EXPECT_EQ(ParkingWorld::Profit(car, kNow), c.expected) << c.what;
  }
}

TEST(ParkingWorldShaping, CarsAndSpacesStayConsistent) {
  ParkingWorld world;
  const qint64 free = world.NewParkid();
  const qint64 reserved = world.NewParkid(true);
  EXPECT_FALSE(IsReservedSpace(free));
  EXPECT_TRUE(IsReservedSpace(reserved));
  // The low 16 bits differ as well, so the two ids are told apart by more than what marks a space
  // as reserved.
  EXPECT_NE(free & 0xFFFF, reserved & 0xFFFF);
  world.AddPlayer({QStringLiteral("1"), S("甲"), 100, 200, {free, reserved}, {}});
  world.AddPlayer({QStringLiteral("2"), S("乙"), 0, 300, {world.NewParkid()}, {{QStringLiteral("1"), true}}});

  // The car goes in without an id; AddCar returns the one it was given, or an empty string when it
  // refuses the car.
  const QString first = world.AddCar({{}, QStringLiteral("2"), S("奇瑞QQ"), CarLogo(QStringLiteral("qq"), 0), 3,
                                      QStringLiteral("1"), free, kNow - 60});
  ASSERT_FALSE(first.isEmpty());
  EXPECT_EQ(world.CarAt(QStringLiteral("1"), free)->carid, first);
  EXPECT_FALSE(world.IsFree(QStringLiteral("1"), free));
  EXPECT_FALSE(world.IsFree(QStringLiteral("1"), reserved)) << "a reserved space is never free";
  // Full although the reserved space is still empty: a space that is never free does not keep the
  // lot open.
  EXPECT_TRUE(world.LotFull(QStringLiteral("1")));

  // A second car for a taken space is refused whole; a reserved space may be shaped.
  EXPECT_TRUE(world.AddCar({{}, QStringLiteral("2"), S("红旗H7"), {}, 1, QStringLiteral("1"), free, kNow}).isEmpty());
  // 424242 is no space of this lot, so the car is refused as it is for a taken space. The next one
  // names no lot at all and is accepted, standing nowhere.
  EXPECT_TRUE(world.AddCar({{}, QStringLiteral("2"), S("红旗H7"), {}, 1, QStringLiteral("1"), 424242, kNow}).isEmpty());
  const QString second = world.AddCar({{}, QStringLiteral("2"), S("红旗H7"), {}, 1, {}, 0, kNow});
  EXPECT_EQ(world.cars().size(), 2);
  EXPECT_FALSE(world.Place(second, QStringLiteral("1"), free, kNow));
  EXPECT_TRUE(world.Place(second, QStringLiteral("1"), reserved, kNow));
  EXPECT_EQ(world.CarsOf(QStringLiteral("2")).size(), 2);

  // A lot that loses a space lets the car there stand nowhere.
  world.SetLot(QStringLiteral("1"), {reserved});
  EXPECT_FALSE(world.FindCar(first)->parked());
  // Losing the space leaves ctime as it was; only the place is cleared.
  EXPECT_EQ(world.FindCar(first)->ctime, kNow - 60);
  EXPECT_TRUE(world.FindCar(second)->parked());
  // Replacing a player keeps its cars and applies its new lot the same way.
  world.AddPlayer({QStringLiteral("1"), S("甲二"), 5, 200, {}, {}});
  EXPECT_EQ(world.FindPlayer(QStringLiteral("1"))->name, S("甲二"));
  EXPECT_FALSE(world.FindCar(second)->parked());
  world.RemoveCarsOf(QStringLiteral("2"));
  EXPECT_TRUE(world.cars().isEmpty());
}

}  // namespace
}  // namespace vantuo::demo

// Parking runs of one account against the demo site: what the client sends,
// what the site makes of it, and what the parking pane shows in the end.

#include <gtest/gtest.h>

#include <functional>

#include "parking_run/demo_parking_rig.h"
#include "support/option_names.h"

namespace vantuo {
namespace {

using namespace testing;

constexpr qint64 kRedCar = 16711680;
constexpr qint64 kWhiteCar = 16777215;
constexpr qint64 kGreenCar = 65280;  // a colour without a tag

QStringList Header(const QString& name, qint64 cash) {
  return {QStringLiteral("姓    名:") + name, QStringLiteral("我的现金:%1元").arg(cash),
          QStringLiteral("**********开始停车**********")};
}

QStringList Closing(qint64 cash, qint64 profit) {
  return {QStringLiteral("**********停车结束**********"),
          QStringLiteral("我的现金:%1元[盈利:%2元]").arg(cash).arg(profit)};
}

QStringList Repeated(const QStringList& items, int times) {
  QStringList repeated;
  for (int i = 0; i < times; ++i) repeated << items;
  return repeated;
}

QStringList RedLines(const RecordingHost& host) {
  QStringList red;
  for (const PaneLine& line : host.Pane(kParkingPane)) {
    if (line.color == kRed) red << WithoutStamp(line.text);
  }
  return red;
}

// Account 0 ("me") with car A, an 奥迪A6L that has stood an hour in a
// stranger's lot earning 7 a minute, and maybe car B, unparked, earning 3.
// Its only friend is account 1, whose lot has one free space between two
// taken ones and a reserved empty one.
struct OneSpaceScene {
  QString me, email, myName, buddy, buddyName, stranger;
  qint64 cash = 0;
  QVector<qint64> buddyLot;
  QString carA, carB;

  OneSpaceScene(DemoParkingRig& rig, bool secondCar) {
    rig.ClearAccount(0);
    rig.ClearAccount(1);
    me = rig.Uid(0);
    email = rig.Email(0);
    buddy = rig.Uid(1);
    stranger = rig.AddPlayer(QStringLiteral("900000003"), QStringLiteral("陌生人"));
    const QString visitor = rig.AddPlayer(QStringLiteral("900000002"), QStringLiteral("路人乙"));
    buddyLot = rig.NewLot(buddy, 4, {2});
    rig.AddCar(visitor, {QStringLiteral("奇瑞QQ"), 255, 4, buddy, buddyLot[0], 600});
    rig.AddCar(visitor, {QStringLiteral("奇瑞QQ"), 255, 4, buddy, buddyLot[3], 600});
    rig.SetFriends(me, {{buddy, false}});
    carA = rig.AddCar(me, {QStringLiteral("奥迪A6L"), kRedCar, 7, stranger, rig.LotOf(stranger)[0], 3600});
    if (secondCar) carB = rig.AddCar(me, {QStringLiteral("比亚迪F3"), kGreenCar, 3});
    myName = rig.NameOf(me);
    buddyName = rig.NameOf(buddy);
    cash = rig.Cash(me);
  }

  QString ParkA() const { return ParkBrief(buddy, buddyLot[1], carA); }
  QString MoveLineA() const {
    return QStringLiteral("奥迪A6L[红]:陌生人->") + buddyName + QStringLiteral("[盈利:420元]");
  }
};

struct Expected {
  QStringList game;  // home-page reads, lots, parks
  QStringList lines;
  QStringList red;
  std::vector<int> pauses;
  int logIns = 1;  // 2: ParkAllCars did not give 3, so the account got its second pass
};

// Automatic runs of account 0 with "停车" ticked.
TEST(ParkAllCarsOnDemoSite, Outcomes) {
  const struct {
    const char* name;
    bool secondCar;
    std::function<void(demo::ParkingModule&)> faults;
    std::function<Expected(const OneSpaceScene&)> expected;
  } cases[] = {
      {"one movable car and one free space", false, [](demo::ParkingModule&) {},
       [](const OneSpaceScene& s) {
         Expected e;
         e.game = {QStringLiteral("home"), QStringLiteral("lot ") + s.buddy, s.ParkA(), QStringLiteral("home")};
         e.lines =
             TurnLines(s.email, Header(s.myName, s.cash) + QStringList{s.MoveLineA()} + Closing(s.cash + 420, 420));
         e.pauses = {1000, 50};
         return e;
       }},
      {"first read unreadable, the second ready", false,
       [](demo::ParkingModule& parking) { parking.UnreadableHomeNext(1); },
       [](const OneSpaceScene& s) {
         Expected e;
         e.game = {QStringLiteral("home"), QStringLiteral("home"), QStringLiteral("lot ") + s.buddy, s.ParkA(),
                   QStringLiteral("home")};
         // No header; the profit is reckoned from the cash of the second read.
         e.lines = TurnLines(s.email, QStringList{s.MoveLineA()} + Closing(s.cash + 420, 420));
         e.pauses = {1000, 50};  // only unreadable re-reads are followed by a pause
         return e;
       }},
      {"ten re-reads without a free lot", true, [](demo::ParkingModule&) {},
       [](const OneSpaceScene& s) {
         Expected e;
         // B is left and the only free space is A's now.
         e.game =
             QStringList{QStringLiteral("home"), QStringLiteral("lot ") + s.buddy, s.ParkA(), QStringLiteral("home")} +
             Repeated({QStringLiteral("home")}, 10) + QStringList{QStringLiteral("home")};
         e.lines = TurnLines(s.email, Header(s.myName, s.cash) +
                                          QStringList{s.MoveLineA(), QStringLiteral("无有效空车位！")} +
                                          Closing(s.cash + 420, 420));
         e.lines += TurnLines(s.email, Header(s.myName, s.cash + 420) + QStringList{QStringLiteral("无有效空车位！")} +
                                           Closing(s.cash + 420, 0));
         e.red = {QStringLiteral("无有效空车位！"), QStringLiteral("无有效空车位！")};
         e.pauses = {1000, 50};
         e.pauses.insert(e.pauses.end(), 10, 1000);
         e.logIns = 2;
         return e;
       }},
      // The first read is not counted: after it, 120 unreadable re-reads each
      // wait 5 s, and the 121st gives up.
      {"unreadable home pages from the first read on", false,
       [](demo::ParkingModule& parking) { parking.UnreadableHomeNext(122); },
       [](const OneSpaceScene& s) {
         Expected e;
         e.game =
             Repeated({QStringLiteral("home")}, 122) +
             QStringList{QStringLiteral("home"), QStringLiteral("lot ") + s.buddy, s.ParkA(), QStringLiteral("home")};
         e.lines =
             TurnLines(s.email, {QStringLiteral("停车失败！")}) +
             TurnLines(s.email, Header(s.myName, s.cash) + QStringList{s.MoveLineA()} + Closing(s.cash + 420, 420));
         e.red = {QStringLiteral("停车失败！")};
         e.pauses = std::vector<int>(120, 5000);
         e.pauses.insert(e.pauses.end(), {1000, 50});
         e.logIns = 2;
         return e;
       }},
      {"61 passes", true,
       [](demo::ParkingModule& parking) { parking.AcceptWithoutEffectNext(QStringLiteral("/parking/park.php"), 61); },
       [](const OneSpaceScene& s) {
         Expected e;
         // A still stands at the stranger's, so every pass moves it again,
         // and the site accepts each move without carrying it out.
         e.game = QStringList{QStringLiteral("home")} +
                  Repeated({QStringLiteral("lot ") + s.buddy, s.ParkA(), QStringLiteral("home")}, 61);
         const QStringList giveUp = {QStringLiteral("停车失败！"),
                                     QStringLiteral("奥迪A6L[红]:陌生人[盈利:420元]:无法完成停车"),
                                     QStringLiteral("比亚迪F3:[盈利:0元]:无法完成停车")};
         e.lines = TurnLines(s.email, Header(s.myName, s.cash) + giveUp + Closing(s.cash, 0));
         // The second pass: the move is carried out, then B finds no space.
         e.game +=
             QStringList{QStringLiteral("home"), QStringLiteral("lot ") + s.buddy, s.ParkA(), QStringLiteral("home")} +
             Repeated({QStringLiteral("home")}, 10);
         e.lines += TurnLines(s.email, Header(s.myName, s.cash) +
                                           QStringList{s.MoveLineA(), QStringLiteral("无有效空车位！")} +
                                           Closing(s.cash + 420, 420));
         e.red = giveUp + QStringList{QStringLiteral("无有效空车位！")};
         for (int i = 0; i < 62; ++i) e.pauses.insert(e.pauses.end(), {1000, 50});
         e.pauses.insert(e.pauses.end(), 10, 1000);
         e.logIns = 2;
         return e;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DemoParkingRig rig;
    const OneSpaceScene scene(rig, c.secondCar);
    rig.Faults(c.faults);
    const Expected expected = c.expected(scene);

    rig.Run(rig.Automatic({0}, {testing::options::kPark}));

    const QString email = rig.Email(0);
    EXPECT_EQ(rig.GameTrace(), expected.game);
    EXPECT_EQ(rig.GameTraceOf(email), expected.game) << "every game request in the account's own session";
    if (expected.logIns == 1) {
      EXPECT_EQ(rig.Trace(), TurnTrace(email, expected.game));
    }
    EXPECT_EQ(rig.LogIns(email), expected.logIns);
    EXPECT_EQ(rig.Lines(), expected.lines);
    EXPECT_EQ(RedLines(rig.host), expected.red);
    EXPECT_EQ(rig.pauses, expected.pauses);
    EXPECT_EQ(rig.Cash(scene.me), scene.cash + 420);  // whatever happened, A moved once for real
  }
}

// Three unparked cars earning 5, 5 and 7, in page order A, B, C, are tried
// C, B, A: the site refuses the first two requests, so the one pass shows the
// whole order.
TEST(ParkAllCarsOnDemoSite, CarsAreTriedBestEarningFirstInExchangeSortOrder) {
  DemoParkingRig rig;
  rig.ClearAccount(0);
  rig.ClearAccount(1);
  const QString me = rig.Uid(0);
  const QString buddy = rig.Uid(1);
  const QVector<qint64> lot = rig.NewLot(buddy, 4, {3});
  rig.SetFriends(me, {{buddy, false}});
  const QString a = rig.AddCar(me, {QStringLiteral("大众帕萨特"), kWhiteCar, 5});
  const QString b = rig.AddCar(me, {QStringLiteral("丰田凯美瑞"), kWhiteCar, 5});
  const QString c = rig.AddCar(me, {QStringLiteral("本田雅阁"), kWhiteCar, 7});
  rig.Faults([](demo::ParkingModule& parking) { parking.RefuseNext(QStringLiteral("/parking/park.php"), 2, 9); });
  const qint64 cash = rig.Cash(me);
  const QString buddyName = rig.NameOf(buddy);

  rig.Run(rig.Automatic({0}, {testing::options::kPark}));

  const QString lotRead = QStringLiteral("lot ") + buddy;
  EXPECT_EQ(rig.GameTrace(),
            (QStringList{QStringLiteral("home"), lotRead, ParkBrief(buddy, lot[0], c), ParkBrief(buddy, lot[0], b),
                         ParkBrief(buddy, lot[0], a), QStringLiteral("home"), lotRead, ParkBrief(buddy, lot[1], c),
                         QStringLiteral("home"), lotRead, ParkBrief(buddy, lot[2], b), QStringLiteral("home")}));
  EXPECT_EQ(rig.Lines(),
            TurnLines(rig.Email(0),
                      Header(rig.NameOf(me), cash) +
                          QStringList{QStringLiteral("大众帕萨特[白]:->") + buddyName + QStringLiteral("[盈利:0元]"),
                                      QStringLiteral("本田雅阁[白]:->") + buddyName + QStringLiteral("[盈利:0元]"),
                                      QStringLiteral("丰田凯美瑞[白]:->") + buddyName + QStringLiteral("[盈利:0元]")} +
                          Closing(cash, 0)));
  EXPECT_EQ(rig.LogIns(rig.Email(0)), 1);
}

// The site accepts car A's move into friend F1's lot but does not carry it
// out, so the next page still shows A unparked. In the next pass A does not
// go to F1 again: at an ordinary friend the loop leaves the space as soon as it
// reaches A (car B, earlier in the list, is still tried at F1's next space),
// at a neighbour it leaves the whole lot. A then moves to F2, and the pane
// keeps only its newest line.
//
// B is shown unparked too, for the lot it has stood in for five minutes
// belongs to a player without a display name; the site refuses every move of
// B as too early, so B is left at the end.
TEST(ParkAllCarsOnDemoSite, AcceptedMoveThatDoesNotShowIsNotRepeated) {
  for (const bool neighbor : {false, true}) {
    SCOPED_TRACE(neighbor ? "neighbour" : "ordinary friend");
    DemoParkingRig rig;
    rig.ClearAccount(0);
    rig.ClearAccount(1);
    rig.ClearAccount(2);
    const QString me = rig.Uid(0);
    const QString f1 = neighbor ? rig.AddPlayer(QStringLiteral("900000001"), QStringLiteral("邻居甲")) : rig.Uid(1);
    const QString f2 = rig.Uid(2);
    rig.SetSceneMoney(f1, 900);
    rig.SetSceneMoney(f2, 500);
    const QVector<qint64> f1Lot = rig.NewLot(f1, 2);
    const QVector<qint64> f2Lot = rig.NewLot(f2, 1);
    rig.SetFriends(me, {{f2, false}, {f1, neighbor}});  // the best-earning lot comes first all the same
    const QString nameless = rig.AddPlayer(QStringLiteral("900000005"), QString());
    const QString b = rig.AddCar(me, {QStringLiteral("比亚迪F3"), kGreenCar, 9, nameless, rig.LotOf(nameless)[0], 300});
    const QString a = rig.AddCar(me, {QStringLiteral("奥迪A6L"), kRedCar, 3});
    rig.Faults(
        [](demo::ParkingModule& parking) { parking.AcceptWithoutEffectNext(QStringLiteral("/parking/park.php"), 1); });
    const qint64 cash = rig.Cash(me);

    rig.Run(rig.Manual(ManualAction::Park, rig.Email(0), rig.Account(0).password));

    const QString f1Read = (neighbor ? QStringLiteral("nlot ") : QStringLiteral("lot ")) + f1;
    QStringList expected = {
        QStringLiteral("home"), f1Read, ParkBrief(f1, f1Lot[0], b, neighbor), ParkBrief(f1, f1Lot[0], a, neighbor),
        QStringLiteral("home"), f1Read, ParkBrief(f1, f1Lot[0], b, neighbor)};
    if (!neighbor) expected << ParkBrief(f1, f1Lot[1], b);
    expected << QStringLiteral("lot ") + f2 << ParkBrief(f2, f2Lot[0], b) << ParkBrief(f2, f2Lot[0], a)
             << QStringLiteral("home");
    // Then F2 is full, and B is refused at F1 until the 61st pass gives up.
    expected += Repeated(
        {f1Read, ParkBrief(f1, f1Lot[0], b, neighbor), ParkBrief(f1, f1Lot[1], b, neighbor), QStringLiteral("home")},
        59);
    EXPECT_EQ(rig.GameTrace(), expected);
    EXPECT_EQ(rig.Car(a)->parkUid, f2);
    EXPECT_EQ(
        rig.Lines(),
        TurnLines(rig.Email(0),
                  Header(rig.NameOf(me), cash) +
                      QStringList{QStringLiteral("奥迪A6L[红]:->") + rig.NameOf(f2) + QStringLiteral("[盈利:0元]"),
                                  QStringLiteral("停车失败！"), QStringLiteral("比亚迪F3:[盈利:45元]:无法完成停车")} +
                      Closing(cash, 0)));
  }
}

}  // namespace
}  // namespace vantuo

// Ticketing and the parking report against the demo site.

#include <gtest/gtest.h>

#include <functional>

#include "parking_run/demo_parking_rig.h"
#include "support/option_names.h"

namespace vantuo {
namespace {

using namespace testing;

constexpr qint64 kBlueCar = 255;
constexpr qint64 kWhiteCar = 16777215;
constexpr qint64 kGreenCar = 65280;
constexpr qint64 kRedCar = 16711680;

QStringList Header(const QString& name, qint64 cash) {
  return {QStringLiteral("姓    名:") + name, QStringLiteral("我的现金:%1元").arg(cash),
          QStringLiteral("**********开始贴条**********")};
}

QStringList Closing(qint64 cash, qint64 profit) {
  return {QStringLiteral("**********贴条结束**********"),
          QStringLiteral("我的现金:%1元[盈利:%2元]").arg(cash).arg(profit)};
}

// Account 0's lot of four spaces, the last one reserved, and three players
// who are no accounts and whose cars may stand there.
struct LotScene {
  QString me, email, myName;
  QVector<qint64> lot;
  QString passerby, boss, other;  // 路人乙, 丁老板, 路人丙
  qint64 cash = 0;

  explicit LotScene(DemoParkingRig& rig) {
    rig.ClearAccount(0);
    me = rig.Uid(0);
    email = rig.Email(0);
    myName = rig.NameOf(me);
    lot = rig.LotOf(me);
    passerby = rig.AddPlayer(QStringLiteral("900000002"), QStringLiteral("路人乙"));
    boss = rig.AddPlayer(QStringLiteral("900000004"), QStringLiteral("丁老板"));
    other = rig.AddPlayer(QStringLiteral("900000006"), QStringLiteral("路人丙"));
    cash = rig.Cash(me);
  }
};

struct TicketCase {
  const char* name;
  QString exemptNames;
  // Puts cars into the lot and queues faults; returns the cars that must be
  // gone at the end and those that must still stand.
  std::function<std::pair<QStringList, QStringList>(DemoParkingRig&, const LotScene&)> shape;
  std::function<QStringList(const LotScene&)> game;
  std::function<QStringList(const LotScene&)> lines;
  QStringList red;
  int ticketsAnswered;  // each followed by a pause of 50 ms
};

// 路人乙's 奇瑞QQ in space 2 for 25 minutes at 4 a minute: a fine of 100.
QString Passerby(DemoParkingRig& rig, const LotScene& s) {
  return rig.AddCar(s.passerby, {QStringLiteral("奇瑞QQ"), kBlueCar, 4, s.me, s.lot[1], 25 * 60});
}
const QString kPasserbyLine = QStringLiteral("2号车位:路人乙:奇瑞QQ[蓝]:[盈利100元]");

// Automatic runs of account 0 with "贴条" ticked.
TEST(TicketOwnLotOnDemoSite, Outcomes) {
  const TicketCase cases[] = {
      {"two cars, the first ticket accepted but not carried out",
       QString(),
       [](DemoParkingRig& rig, const LotScene& s) {
         const QString x = Passerby(rig, s);
         const QString y = rig.AddCar(s.other, {QStringLiteral("红旗H7"), kWhiteCar, 9, s.me, s.lot[2], 30 * 60});
         rig.Faults([](demo::ParkingModule& parking) {
           parking.AcceptWithoutEffectNext(QStringLiteral("/parking/post.php"), 1);
         });
         return std::pair{QStringList{x, y}, QStringList{}};
       },
       // After every ticket the pass starts again from slot 0, so space 2 is
       // ticketed twice before space 3.
       [](const LotScene& s) {
         return QStringList{QStringLiteral("home"), TicketBrief(s.lot[1]),  QStringLiteral("home"),
                            TicketBrief(s.lot[1]),  QStringLiteral("home"), TicketBrief(s.lot[2]),
                            QStringLiteral("home"), QStringLiteral("home")};
       },
       // The second ticket of space 2 replaced the line of the first.
       [](const LotScene& s) {
         return Header(s.myName, s.cash) +
                QStringList{kPasserbyLine, QStringLiteral("3号车位:路人丙:红旗H7[白]:[盈利270元]")} +
                Closing(s.cash + 370, 370);
       },
       {},
       3},
      {"exempt owner and reserved space",
       QStringLiteral(";丁老板;"),
       [](DemoParkingRig& rig, const LotScene& s) {
         const QString exempt = rig.AddCar(s.boss, {QStringLiteral("别克君威"), kGreenCar, 2, s.me, s.lot[0], 3600});
         const QString x = Passerby(rig, s);
         const QString reserved = rig.AddCar(s.other, {QStringLiteral("红旗H7"), kWhiteCar, 9, s.me, s.lot[3], 3600});
         return std::pair{QStringList{x}, QStringList{exempt, reserved}};
       },
       [](const LotScene& s) {
         return QStringList{QStringLiteral("home"), TicketBrief(s.lot[1]), QStringLiteral("home"),
                            QStringLiteral("home")};
       },
       [](const LotScene& s) {
         return Header(s.myName, s.cash) + QStringList{kPasserbyLine} + Closing(s.cash + 100, 100);
       },
       {},
       1},
      {"no exempt names",
       QString(),
       [](DemoParkingRig& rig, const LotScene& s) {
         const QString boss = rig.AddCar(s.boss, {QStringLiteral("别克君威"), kGreenCar, 2, s.me, s.lot[0], 3600});
         const QString x = Passerby(rig, s);
         const QString reserved = rig.AddCar(s.other, {QStringLiteral("红旗H7"), kWhiteCar, 9, s.me, s.lot[3], 3600});
         return std::pair{QStringList{boss, x}, QStringList{reserved}};
       },
       [](const LotScene& s) {
         return QStringList{QStringLiteral("home"), TicketBrief(s.lot[0]),  QStringLiteral("home"),
                            TicketBrief(s.lot[1]),  QStringLiteral("home"), QStringLiteral("home")};
       },
       [](const LotScene& s) {
         return Header(s.myName, s.cash) +
                QStringList{QStringLiteral("1号车位:丁老板:别克君威:[盈利120元]"), kPasserbyLine} +
                Closing(s.cash + 220, 220);
       },
       {},
       2},
      {"ticket refused every time",
       QString(),
       [](DemoParkingRig& rig, const LotScene& s) {
         const QString x = Passerby(rig, s);
         rig.Faults(
             [](demo::ParkingModule& parking) { parking.RefuseNext(QStringLiteral("/parking/post.php"), 100, 99); });
         return std::pair{QStringList{}, QStringList{x}};
       },
       // Four ticket passes, each followed by the check's read.
       [](const LotScene& s) {
         QStringList game = {QStringLiteral("home")};
         for (int pass = 0; pass < 4; ++pass) game << TicketBrief(s.lot[1]) << QStringLiteral("home");
         return game;
       },
       [](const LotScene& s) {
         return Header(s.myName, s.cash) + QStringList{QStringLiteral("贴条失败！")} + Closing(s.cash, 0);
       },
       {QStringLiteral("贴条失败！")},
       4},
  };
  for (const TicketCase& c : cases) {
    SCOPED_TRACE(c.name);
    DemoParkingRig rig;
    rig.settings.Set(keys::kTicketExemptNames, c.exemptNames);
    const LotScene scene(rig);
    const auto [gone, staying] = c.shape(rig, scene);

    rig.Run(rig.Automatic({0}, {testing::options::kTicket}));

    EXPECT_EQ(rig.GameTraceOf(scene.email), c.game(scene));
    EXPECT_EQ(rig.Lines(), TurnLines(scene.email, c.lines(scene)));
    QStringList red;
    for (const PaneLine& line : rig.host.Pane(kParkingPane)) {
      if (line.color == kRed) red << WithoutStamp(line.text);
    }
    EXPECT_EQ(red, c.red);
    EXPECT_EQ(rig.pauses, std::vector<int>(static_cast<size_t>(c.ticketsAnswered), 50));
    for (const QString& carid : gone) EXPECT_FALSE(rig.Car(carid)->parked()) << carid.toStdString();
    for (const QString& carid : staying) EXPECT_EQ(rig.Car(carid)->parkUid, scene.me) << carid.toStdString();
  }
}

// The report reads the lot and the cars and changes nothing. The client's
// minutes and the site's earnings come from the same clock: a car parked half
// a minute ago shows 0 minutes and a profit of 0.
TEST(ShowParkingReportOnDemoSite, ListsTheLotAndTheCars) {
  DemoParkingRig rig;
  const LotScene scene(rig);
  const QString buddy = rig.Uid(1);
  const QString neighbor = rig.AddPlayer(QStringLiteral("900000001"), QStringLiteral("邻居甲"));
  rig.AddCar(scene.passerby, {QStringLiteral("奇瑞QQ"), kBlueCar, 4, scene.me, scene.lot[0], 30});
  rig.AddCar(scene.boss, {QStringLiteral("别克君威"), kGreenCar, 4, scene.me, scene.lot[1], 45 * 60});
  rig.AddCar(scene.me, {QStringLiteral("奥迪A6L"), kRedCar, 7, neighbor, rig.LotOf(neighbor)[0], 45 * 60 + 20});
  const QVector<qint64> buddyLot = rig.NewLot(buddy, 4);
  rig.AddCar(scene.me, {QStringLiteral("比亚迪F3"), kGreenCar, 9, buddy, buddyLot[2], 30});
  rig.AddCar(scene.me, {QStringLiteral("红旗H7"), kWhiteCar, 5, {}, 0, 600});  // ticketed ten minutes ago

  rig.Run(rig.Manual(ManualAction::Report, scene.email, rig.Account(0).password));

  EXPECT_EQ(rig.GameTrace(), (QStringList{QStringLiteral("home"), QStringLiteral("home")}));
  EXPECT_EQ(
      rig.Lines(),
      TurnLines(scene.email,
                {QStringLiteral("姓    名:") + scene.myName, QStringLiteral("我的现金:%1元").arg(scene.cash),
                 QStringLiteral("**********车位信息**********"), QStringLiteral("1号车位[路人乙]奇瑞QQ[蓝][获利:0元]"),
                 QStringLiteral("2号车位[丁老板]别克君威[获利:180元]"), QStringLiteral("**********停车信息**********"),
                 QStringLiteral("奥迪A6L[红]停[邻居甲]45分钟[盈利:315元]"),
                 QStringLiteral("比亚迪F3停[") + rig.NameOf(buddy) + QStringLiteral("]0分钟[盈利:0元]"),
                 QStringLiteral("红旗H7[白]:已经被贴条")}));
  EXPECT_EQ(rig.Cash(scene.me), scene.cash);
  EXPECT_TRUE(rig.pauses.empty());
}

}  // namespace
}  // namespace vantuo

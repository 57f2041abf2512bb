// Whole parking runs over several demo accounts: log-ins, the second pass,
// main-account protection, faults in the middle of a run, the usage counter.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <functional>

#include "demosite/hit_counter.h"
#include "parking_run/demo_parking_rig.h"
#include "support/option_names.h"

namespace vantuo {
namespace {

using namespace testing;

constexpr qint64 kRedCar = 16711680;
const QString kTooEarly = QStringLiteral("停车时间未满15分钟，不能更换车位！");

QStringList RedLines(const RecordingHost& host) {
  QStringList red;
  for (const PaneLine& line : host.Pane(kParkingPane)) {
    if (line.color == kRed) red << WithoutStamp(line.text);
  }
  return red;
}

// Account index with one unparked car and one friend, a player who is no
// account, with four free spaces: ParkAllCars moves the car and gives 3.
QString OneCarOneFriend(DemoParkingRig& rig, int index) {
  rig.ClearAccount(index);
  const QString lotOwner =
      rig.AddPlayer(QStringLiteral("90000001%1").arg(index), QStringLiteral("车位主%1").arg(index));
  rig.SetFriends(rig.Uid(index), {{lotOwner, false}});
  return rig.AddCar(rig.Uid(index), {QStringLiteral("奥迪A6L"), kRedCar, 7});
}

TEST(ParkingRunOnDemoSite, NoTickedAccountWritesNothingAndStillArms) {
  DemoParkingRig rig;
  RunOptions options = rig.Automatic({}, {testing::options::kPark, testing::options::kTicket});
  options.Of(RunKind::Parking).loop = true;

  rig.Run(options);

  EXPECT_TRUE(rig.Lines().isEmpty());
  EXPECT_EQ(rig.host.Hooks(), (QStringList{QStringLiteral("BeginParkingRun"), QStringLiteral("ArmParkingCycle"),
                                           QStringLiteral("EndParkingRun")}));
  EXPECT_TRUE(rig.Trace().isEmpty());
}

// The second account's password is wrong: three log-in attempts, a red line,
// no actions and no second pass; the third account, which has not installed
// the parking game yet, is served all the same.
TEST(ParkingRunOnDemoSite, FailedLogInInTheMiddle) {
  DemoParkingRig rig;
  for (int index = 0; index < 3; ++index) OneCarOneFriend(rig, index);
  rig.site.WithWorld([](demo::World& world) { world.accounts()[2].installedApps.remove(demo::apps::kParking); });
  AccountList accounts = rig.SiteAccounts();
  accounts.passwords[1] = QStringLiteral("wrong+pw1");
  RunOptions options = rig.Automatic({0, 1, 2}, {testing::options::kPark, testing::options::kTicket});
  options.autoInstallApps = true;

  rig.Run(options, accounts);

  const QString failed = rig.Email(1);
  EXPECT_EQ(rig.LogInOrder(), (QStringList{rig.Email(0), rig.Email(2)}));
  EXPECT_EQ(rig.Trace().count(QStringLiteral("login ") + failed), 3);
  const QStringList lines = rig.Lines();
  const qsizetype at = lines.indexOf(QStringLiteral("登录失败:") + failed);
  ASSERT_GT(at, 0);
  EXPECT_EQ(lines.mid(at - 1, 5), (QStringList{kSeparator, QStringLiteral("登录失败:") + failed, kSeparator, kSeparator,
                                               QStringLiteral("登录成功:") + rig.Email(2)}));
  EXPECT_EQ(rig.host.Pane(kParkingPane).at(at).color, kRed);
  EXPECT_EQ(lines.count(QStringLiteral("退出成功")), 2);
  EXPECT_EQ(lines.count(QStringLiteral("**********停车结束**********")), 2);
  EXPECT_EQ(lines.count(QStringLiteral("**********贴条结束**********")), 2);
  // The third account enters the game by installing it, then plays.
  const QStringList third = rig.TraceOf(rig.Email(2));
  ASSERT_GE(third.size(), 6);
  EXPECT_EQ(third.mid(0, 5),
            (QStringList{QStringLiteral("GET /home/"), QStringLiteral("home"), QStringLiteral("GET /app/install.php"),
                         QStringLiteral("home"), QStringLiteral("home")}));
  EXPECT_EQ(third.filter(QRegularExpression(QStringLiteral("^park "))).size(), 1);
  EXPECT_EQ(third.back(), QStringLiteral("logout"));
  EXPECT_TRUE(rig.site.Accounts()[2].installedApps.contains(demo::apps::kParking));
}

// Account 0 parks its car (3), account 1 finds no friend with a free lot (1),
// account 2's car stood only five minutes (3): only account 1 is served again.
TEST(ParkingRunOnDemoSite, SecondPassOnlyForAccountsThatDidNotFinish) {
  DemoParkingRig rig;
  const QString moved = OneCarOneFriend(rig, 0);
  rig.ClearAccount(1);
  rig.AddCar(rig.Uid(1), {QStringLiteral("比亚迪F3"), kRedCar, 3});
  const QString waiting = OneCarOneFriend(rig, 2);
  rig.Shape([&](demo::ParkingWorld& parking) {
    const QString lotOwner = parking.FindPlayer(rig.Uid(2))->friends.front().uid;
    parking.Place(waiting, lotOwner, parking.FindPlayer(lotOwner)->spaces.front(), kDemoNow - 5 * 60);
  });
  const qint64 cash1 = rig.Cash(rig.Uid(1));

  rig.Run(rig.Automatic({0, 1, 2}, {testing::options::kPark}));

  EXPECT_EQ(rig.LogInOrder(), (QStringList{rig.Email(0), rig.Email(1), rig.Email(2), rig.Email(1)}));
  EXPECT_FALSE(rig.Car(moved)->parkUid.isEmpty());
  EXPECT_EQ(rig.Car(waiting)->ctime, kDemoNow - 5 * 60);
  const QStringList secondPass =
      TurnLines(rig.Email(1),
                {QStringLiteral("姓    名:") + rig.NameOf(rig.Uid(1)), QStringLiteral("我的现金:%1元").arg(cash1),
                 QStringLiteral("**********开始停车**********"), QStringLiteral("无有效空车位！"),
                 QStringLiteral("**********停车结束**********"), QStringLiteral("我的现金:%1元[盈利:0元]").arg(cash1)});
  const QStringList lines = rig.Lines();
  EXPECT_EQ(lines.mid(lines.size() - secondPass.size()), secondPass);
  EXPECT_EQ(RedLines(rig.host),
            (QStringList{QStringLiteral("无有效空车位！"), kTooEarly, QStringLiteral("无有效空车位！")}));
}

// With "主帐户保护" ticked, the uid read for the first ticked account becomes
// MainAccountUid when the second begins, and the second then spares that
// account's car in its lot. With one ticked account nothing is recorded.
TEST(ParkingRunOnDemoSite, MainAccountUidIsRecordedWhenTheSecondTickedAccountBegins) {
  const struct {
    const char* name;
    QVector<int> ticked;
    bool recorded;
    QVector<int> ticketedSlots;  // of account 1's lot
  } cases[] = {
      {"two ticked accounts", {0, 1}, true, {1}},
      {"one ticked account", {1}, false, {0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DemoParkingRig rig;
    rig.ClearAccount(0);
    rig.ClearAccount(1);
    const QVector<qint64> lot = rig.LotOf(rig.Uid(1));
    const QString stranger = rig.AddPlayer(QStringLiteral("900000003"), QStringLiteral("陌生人"));
    const QString mains = rig.AddCar(rig.Uid(0), {QStringLiteral("奥迪A6L"), kRedCar, 7, rig.Uid(1), lot[0], 3600});
    rig.AddCar(stranger, {QStringLiteral("奇瑞QQ"), 255, 4, rig.Uid(1), lot[1], 3600});

    rig.Run(rig.Automatic(c.ticked, {testing::options::kTicket, testing::options::kProtectMainAccount}));

    EXPECT_EQ(rig.state.mainAccountUid, c.recorded ? rig.Uid(0) : QString());
    QStringList tickets;
    for (const int slot : c.ticketedSlots) tickets << TicketBrief(lot[slot]);
    EXPECT_EQ(rig.GameTraceOf(rig.Email(1)).filter(QStringLiteral("ticket ")), tickets);
    EXPECT_EQ(rig.Car(mains)->parkUid.isEmpty(), !c.recorded);
    EXPECT_FALSE(rig.Lines().contains(QStringLiteral("贴条失败！")));
  }
}

TEST(ParkingRunOnDemoSite, ManualRunWithoutEmailOrPasswordSendsNothing) {
  const struct {
    const char* name;
    ManualAction action;
    bool withEmail;
  } cases[] = {
      {"report without password", ManualAction::Report, true},
      {"park without e-mail", ManualAction::Park, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DemoParkingRig rig;
    const demo::DemoAccount& account = rig.Account(0);

    rig.Run(rig.Manual(c.action, c.withEmail ? account.email : QString(), c.withEmail ? QString() : account.password));

    EXPECT_EQ(rig.Lines(), (QStringList{QStringLiteral("请输入Email和密码！")}));
    EXPECT_EQ(RedLines(rig.host), rig.Lines());
    EXPECT_TRUE(rig.Trace().isEmpty());
    EXPECT_EQ(rig.host.Hooks(), (QStringList{QStringLiteral("BeginParkingRun"), QStringLiteral("EndParkingRun")}));
  }
}

// Faults of the site in the middle of a run end the account's turn or part of
// it; the run goes on with the next account, arms the cycle and gives the
// controls back.
TEST(ParkingRunOnDemoSite, FaultsInTheMiddleOfARun) {
  const struct {
    const char* name;
    std::function<void(DemoParkingRig&)> fault;
    QStringList red;  // of the whole run ("{email0}": account 0's e-mail); account 1 has no car, so it logs kTooEarly
    int firstLogIns;  // of account 0
  } cases[] = {
      {"session dropped at the park",
       [](DemoParkingRig& rig) { rig.site.FailNext(QStringLiteral("/parking/park.php"), 1, demo::Fault::DropSession); },
       // The pages of a lost session are the front page: unreadable, 121 times;
       // ticketing then finds the lot unreadable too. Account 0 comes again
       // in the second pass and parks.
       {QStringLiteral("停车失败！"), QStringLiteral("贴条发生错误！"), kTooEarly},
       2},
      {"session dropped at the ticket",
       [](DemoParkingRig& rig) {
         const QString stranger = rig.AddPlayer(QStringLiteral("900000003"), QStringLiteral("陌生人"));
         rig.AddCar(stranger, {QStringLiteral("奇瑞QQ"), 255, 4, rig.Uid(0), rig.LotOf(rig.Uid(0))[0], 3600});
         rig.site.FailNext(QStringLiteral("/parking/post.php"), 1, demo::Fault::DropSession);
       },
       {QStringLiteral("贴条发生错误！"), kTooEarly},
       1},
      {"error page for two home pages",
       [](DemoParkingRig& rig) { rig.site.FailNext(QStringLiteral("/app/app.php"), 2, demo::Fault::ServerError); },
       {kTooEarly},
       1},
      {"error page for the friend lot",
       [](DemoParkingRig& rig) { rig.site.FailNext(QStringLiteral("/parking/user.php"), 1, demo::Fault::ServerError); },
       {kTooEarly},
       1},
      {"error page at the log-in",
       [](DemoParkingRig& rig) { rig.site.FailNext(QStringLiteral("/login/login.php"), 1, demo::Fault::ServerError); },
       {QStringLiteral("登录失败:{email0}"), kTooEarly},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DemoParkingRig rig;
    const QString car = OneCarOneFriend(rig, 0);
    rig.ClearAccount(1);
    c.fault(rig);
    RunOptions options = rig.Automatic({0, 1}, {testing::options::kPark, testing::options::kTicket});
    options.Of(RunKind::Parking).loop = true;

    rig.Run(options);

    EXPECT_EQ(rig.host.Hooks(), (QStringList{QStringLiteral("BeginParkingRun"), QStringLiteral("ArmParkingCycle"),
                                             QStringLiteral("EndParkingRun")}));
    QStringList red = c.red;
    red.replaceInStrings(QStringLiteral("{email0}"), rig.Email(0));
    EXPECT_EQ(RedLines(rig.host), red);
    EXPECT_EQ(rig.LogIns(rig.Email(0)), c.firstLogIns);
    EXPECT_EQ(rig.LogIns(rig.Email(1)), 1);
    EXPECT_TRUE(rig.Lines().contains(QStringLiteral("登录成功:") + rig.Email(1)));
    EXPECT_EQ(rig.Car(car)->parkUid.isEmpty(), c.firstLogIns == 0);
  }
}

// Every run that ends reports one hit to the counter; with no counter host
// nothing is sent.
TEST(ParkingRunOnDemoSite, EveryFinishedRunReportsOnceToTheCounter) {
  const struct {
    const char* name;
    bool counterSet;
    std::function<RunOptions(const DemoParkingRig&)> options;
  } cases[] = {
      {"automatic", true,
       [](const DemoParkingRig& rig) {
         return rig.Automatic({0}, {testing::options::kPark, testing::options::kTicket});
       }},
      {"automatic without ticked accounts", true,
       [](const DemoParkingRig& rig) { return rig.Automatic({}, {testing::options::kPark}); }},
      {"manual ticket", true,
       [](const DemoParkingRig& rig) {
         return rig.Manual(ManualAction::Ticket, rig.Email(1), rig.Account(1).password);
       }},
      {"manual without password", true,
       [](const DemoParkingRig& rig) { return rig.Manual(ManualAction::Park, rig.Email(1), QString()); }},
      {"no counter host", false,
       [](const DemoParkingRig& rig) {
         return rig.Automatic({0}, {testing::options::kPark, testing::options::kTicket});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DemoParkingRig rig;
    if (c.counterSet) rig.CountOnSite(QStringLiteral("1234567"), QStringLiteral("7654321"));

    rig.Run(c.options(rig));

    const QStringList trace = rig.Trace();
    const int hits = rig.site.WithWorld([&rig](demo::World&) {
      return rig.site.FindModule<demo::HitCounterModule>()->Hits(QStringLiteral("1234567"), QStringLiteral("7654321"));
    });
    EXPECT_EQ(hits, c.counterSet ? 1 : 0);
    EXPECT_EQ(trace.filter(QStringLiteral("counter")).size(), c.counterSet ? 1 : 0);
    if (c.counterSet) {
      // The last request of the run, after the last log-out, with an empty form.
      ASSERT_FALSE(trace.isEmpty());
      EXPECT_EQ(trace.back(), QStringLiteral("counter i=1234567&c=7654321"));
      EXPECT_TRUE(rig.site.Requests().back().body.isEmpty());
      EXPECT_EQ(rig.site.Requests().back().user, QString());
    }
  }
}

}  // namespace
}  // namespace vantuo

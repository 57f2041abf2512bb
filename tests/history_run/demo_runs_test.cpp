// A parking run and a house run against the demo site, recorded through the
// frame: the history holds what the panes show (accounts, log-ins, cash
// before and after, the money of the profit lines) and never a password.

#include "demosite/house_game.h"
#include "history_run/pane_turns.h"
#include "parking_run/demo_parking_rig.h"
#include "support/option_names.h"
#include "support/test_client.h"

#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vantuo {
namespace {

using namespace testing;

constexpr qint64 kRedCar = 16711680;
const QString kWrongPassword = QStringLiteral("wrong+pw1");

void ExpectRowsMatchPane(const QVector<PaneTurn>& pane, const QVector<StoredTurn>& stored) {
  ASSERT_EQ(stored.size(), pane.size());
  for (qsizetype i = 0; i < pane.size(); ++i) {
    SCOPED_TRACE(pane.at(i).email.toStdString());
    EXPECT_EQ(stored.at(i).email, pane.at(i).email);
    EXPECT_EQ(stored.at(i).loggedIn, pane.at(i).loggedIn);
    EXPECT_EQ(stored.at(i).cashBefore, pane.at(i).cashBefore);
    EXPECT_EQ(stored.at(i).cashAfter, pane.at(i).cashAfter);
    EXPECT_EQ(stored.at(i).gained, pane.at(i).gained);
    if (pane.at(i).loggedIn) {
      EXPECT_NE(stored.at(i).outcome, QStringLiteral("login-failed"));
    } else {
      EXPECT_EQ(stored.at(i).outcome, QStringLiteral("login-failed"));
      EXPECT_EQ(stored.at(i).failure, QStringLiteral("登录失败"));
      EXPECT_EQ(stored.at(i).requests, 3);  // the log-in's three tries
    }
  }
}

void ExpectNoPassword(const HistoryStore& store, const AccountList& accounts) {
  const QByteArray bytes = HistoryBytes(store);
  ASSERT_FALSE(bytes.isEmpty());
  for (const QString& password : accounts.passwords) EXPECT_FALSE(bytes.contains(password.toUtf8())) << password.toStdString();
}

TEST(HistoryOfDemoRuns, AParkingRunWritesWhatItsPaneShows) {
  DemoParkingRig rig;
  QTemporaryDir folder;
  HistoryStore store(folder.path());
  rig.host.SetRecorder(&store);
  // Account 0: its car has stood in a stranger's lot for an hour and moves to
  // a friend's (profit); a stranger's car has stood in its lot for an hour
  // (a ticket's profit). Account 2: an unparked car, one friend.
  for (int index : {0, 2}) rig.ClearAccount(index);
  const QString stranger = rig.AddPlayer(QStringLiteral("900000091"), QStringLiteral("陌生人"));
  const QString buddy = rig.AddPlayer(QStringLiteral("900000092"), QStringLiteral("好友"));
  const QString other = rig.AddPlayer(QStringLiteral("900000093"), QStringLiteral("路人"));
  rig.SetFriends(rig.Uid(0), {{buddy, false}});
  rig.SetFriends(rig.Uid(2), {{buddy, false}});
  rig.AddCar(rig.Uid(0), {QStringLiteral("奥迪A6L"), kRedCar, 7, stranger, rig.LotOf(stranger)[0], 3600});
  rig.AddCar(other, {QStringLiteral("奇瑞QQ"), 255, 4, rig.Uid(0), rig.LotOf(rig.Uid(0))[0], 3600});
  rig.AddCar(rig.Uid(2), {QStringLiteral("比亚迪F3"), kRedCar, 3});
  AccountList accounts = rig.SiteAccounts();
  accounts.passwords[1] = kWrongPassword;

  rig.Run(rig.Automatic({0, 1, 2}, {testing::options::kPark, testing::options::kTicket}), accounts);

  const QVector<PaneTurn> pane = TurnsOfPane(rig.Lines());
  const QVector<StoredTurn> stored = StoredTurns(store);
  ExpectRowsMatchPane(pane, stored);
  ASSERT_EQ(pane.size(), 3);
  EXPECT_GE(pane.at(0).profitLines, 2);  // the parking and the ticketing pass
  EXPECT_GT(pane.at(0).gained, 0);
  EXPECT_EQ(stored.at(0).steps, QStringLiteral("park,ticket"));
  EXPECT_EQ(stored.at(0).outcome, QStringLiteral("ok"));
  // Every request the account's session sent, the log-in and log-out among them.
  EXPECT_GE(stored.at(0).requests, rig.GameTraceOf(rig.Email(0)).size() + 2);
  EXPECT_LE(stored.at(0).requests, rig.TraceOf(rig.Email(0)).size() + 3);

  const auto connection = store.Connect(HistoryConnection::Mode::ExistingOnly);
  QSqlQuery run(connection->db());
  ASSERT_TRUE(run.exec(QStringLiteral("SELECT kind, outcome, ended_at >= started_at FROM runs")) && run.next());
  EXPECT_EQ(run.value(0).toString(), QStringLiteral("parking"));
  EXPECT_EQ(run.value(1).toString(), QStringLiteral("finished"));
  EXPECT_TRUE(run.value(2).toBool());
  ExpectNoPassword(store, accounts);
}

const QString kFirstLandlord = QStringLiteral("90000001");   // one room
const QString kSecondLandlord = QStringLiteral("90000002");  // room 2 free
constexpr qint64 kNow = 1'700'000'000;

TEST(HistoryOfDemoRuns, AHouseRunWritesWhatItsPaneShows) {
  demo::DemoSite site(demo::DemoOptions{.seed = 11, .accountCount = 3});
  site.SetNow(kNow);
  ASSERT_TRUE(site.Start());
  auto* house = site.FindModule<demo::HouseModule>();
  ASSERT_NE(house, nullptr);
  const QVector<demo::DemoAccount> siteAccounts = site.Accounts();
  site.WithWorld([&](demo::World& world) {
    house->AddPerson(world, kFirstLandlord, QStringLiteral("房东甲"),
                     demo::DemoHouse{{demo::HouseRoom{QStringLiteral("1"), QStringLiteral("客房"), 5, 0}}, false, 25});
    house->AddPerson(world, kSecondLandlord, QStringLiteral("房东乙"),
                     demo::DemoHouse{{demo::HouseRoom{QStringLiteral("1"), QStringLiteral("主卧"), 2, 2},
                                      demo::HouseRoom{QStringLiteral("2"), QStringLiteral("次卧"), 3, 0}},
                                     true, 20});
    // Account 0 has lived long enough to move (a profit line); account 1 not.
    const int minutes[] = {150, 35, 150};
    for (int i = 0; i < 3; ++i) {
      const QString uid = siteAccounts.at(i).uid;
      house->LiveAt(world, uid, kFirstLandlord, QStringLiteral("1"), minutes[i]);
      house->Account(world, uid)->friends = {kSecondLandlord};
      house->Account(world, uid)->cash = 1200 + i;
    }
  });
  AccountList accounts;
  for (const demo::DemoAccount& account : siteAccounts) accounts.Append(account.email, account.password);
  accounts.passwords[2] = kWrongPassword;

  QTemporaryDir folder;
  HistoryStore store(folder.path());
  RecordingHost host;
  host.SetRecorder(&store);
  DemoSiteClock clock(site);
  Settings settings;
  RunContext context(host, clock, settings, 0.0);
  RunOptions options;
  options.Of(RunKind::House).accounts = {true, true, true};
  options.Of(RunKind::House).ticked = {testing::options::kMoveHouse, testing::options::kWork};
  host.SetOptions(options);
  HouseState state;
  HouseCycleState cycle;
  cycle.StartCycle();
  RunHouse(context, TestClient(site.root()), state, cycle, accounts);

  const QVector<PaneTurn> pane = TurnsOfPane(host.Texts(kHousePane));
  const QVector<StoredTurn> stored = StoredTurns(store);
  ExpectRowsMatchPane(pane, stored);
  ASSERT_EQ(pane.size(), 3);
  EXPECT_EQ(pane.at(0).profitLines, 1);
  EXPECT_EQ(pane.at(0).gained, 50);
  EXPECT_EQ(stored.at(0).cashBefore, 1200);
  EXPECT_EQ(stored.at(0).cashAfter, 1250);
  EXPECT_EQ(stored.at(0).steps, QStringLiteral("move-house,work"));
  EXPECT_EQ(pane.at(1).profitLines, 0);
  EXPECT_EQ(stored.at(1).cashBefore, 1201);
  EXPECT_EQ(stored.at(1).cashAfter, 1201);
  ExpectNoPassword(store, accounts);
}

}  // namespace
}  // namespace vantuo

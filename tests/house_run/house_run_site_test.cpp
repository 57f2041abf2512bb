/*
 * Runs whole house cycles against a demo site and checks both what the log pane shows and which
 * requests the site received. A test builds a DemoHouseRun, shapes the world with Place and Shape,
 * calls Run, then reads the pane through TurnOf and the site's record through RequestsOf and
 * Logins. The world has to be shaped before Run, because the pages the run reads are drawn from
 * it. Cycle, house state and host live in the fixture, so a second Run on it goes on from where
 * the first stopped.
 */
#include "demosite/demo_site.h"
#include "demosite/hit_counter.h"
#include "demosite/house_game.h"
#include "games/house/house_state.h"
#include "support/game_runs.h"
#include "house/house_test_host.h"
#include "support/option_names.h"
#include "support/test_client.h"

#include <gtest/gtest.h>

namespace vantuo {
namespace {

using demo::DemoHouse;
using demo::DemoSite;
using demo::HouseModule;
using demo::HouseRoom;
using demo::World;
using testing::ArmedCycle;
using testing::HouseLine;
using testing::HouseRunSteps;
using testing::RunHouse;
using testing::HouseTestHost;
using testing::StillClock;
namespace opt = testing::options;

// The same second that StillClock reports, so that the site and the run agree on the time; change
// the two together.
constexpr qint64 kNow = 1'700'000'000;
const QString kFirstLandlord = QStringLiteral("90000001");   // 房东甲: one room, 25 元 an hour
// This uid also stands as plain text in the expected stay body and room page target of
// StayTextsDecideWhoMoves.
const QString kSecondLandlord = QStringLiteral("90000002");  // 房东乙: room pages, room 1 full
// TurnOf looks for a pane line equal to this one as a whole. The banners around a move also begin
// with asterisks but hold text, so they do not end a turn.
const QString kSeparator = QString(38, QLatin1Char('*'));
const QString kCounterI = QStringLiteral("1234567");
const QString kCounterC = QStringLiteral("7654321");

// Ticks({1, 2}, 3) gives false, true, true. Each index must be below count, since nothing here
// checks it.
QVector<bool> Ticks(std::initializer_list<int> ticked, int count) {
  QVector<bool> ticks(count, false);
  for (const int i : ticked) ticks[i] = true;
  return ticks;
}

// A demo site whose house game has two landlords who are no account, and a
// house run against it as the window would start it: the cycle just started by
// hand, the counter on the demo site.
class DemoHouseRun {
 public:
  // The seed is fixed because tests rely on what it draws, such as account 1 starting without the
  // house application.
  explicit DemoHouseRun(int accountCount) : site_(demo::DemoOptions{.seed = 11, .accountCount = accountCount}) {
    site_.SetNow(kNow);  // before the house world is drawn
    started_ = site_.Start();
    house_ = site_.FindModule<HouseModule>();
    // The setting takes the site root without its scheme. The two ids set next are the pair that
    // CounterHits asks for.
    settings.Set(keys::kCounterHost, site_.root().mid(QStringLiteral("http://").size()));
    settings.Set(keys::kCounterI, kCounterI);
    settings.Set(keys::kCounterC, kCounterC);
    cycle.StartCycle();
    // Appended in the site's own order, so index i means the same person in Ticks, Place, Uid and
    // accounts.emails.
    for (const demo::DemoAccount& account : site_.Accounts()) accounts.Append(account.email, account.password);
    Shape([](World& world, HouseModule& house) {
      house.AddPerson(world, kFirstLandlord, QStringLiteral("房东甲"),
                      DemoHouse{{HouseRoom{QStringLiteral("1"), QStringLiteral("客房"), 5, 0}}, false, 25});
      // With two of two places taken in room 1, a stay here can be found only by going on to the
      // page of room 2.
      house.AddPerson(world, kSecondLandlord, QStringLiteral("房东乙"),
                      DemoHouse{{HouseRoom{QStringLiteral("1"), QStringLiteral("主卧"), 2, 2},
                                 HouseRoom{QStringLiteral("2"), QStringLiteral("次卧"), 3, 0}},
                                true, 20});
    });
  }

  // Covers both the server start and the module lookup; each test asserts it before it touches the
  // world.
  bool started() const { return started_ && house_; }
  QString Uid(int i) const { return site_.Accounts().at(i).uid; }
  QString Name(int i) const { return site_.Accounts().at(i).name; }

  // Changes the house world under the site's lock (f must not call back into
  // the site).
  template <typename F>
  void Shape(F&& f) {
    site_.WithWorld([&](World& world) { f(world, *house_); });
  }
  // Where account i lives (its own uid: at home; empty: nowhere), for how long,
  // with which friends and how much cash.
  void Place(int i, const QString& hostUid, const QString& roomId, int minutesLived, const QStringList& friends,
             qint64 cash = 1200) {
    // Read before Shape takes the lock, because Uid asks the site and the function given to Shape
    // must not.
    const QString uid = Uid(i);
    Shape([&](World& world, HouseModule& house) {
      house.LiveAt(world, uid, hostUid, roomId, minutesLived);
      house.Account(world, uid)->friends = friends;
      house.Account(world, uid)->cash = cash;
      // Without pets an account has no work to do and logs none. A test that wants work must
      // therefore add the pets after Place.
      house.Account(world, uid)->pets.clear();
    });
  }
  // Takes the value from the site's own world, so a test can spell out the exact request body it
  // expects.
  QString VerifyOf(int i) {
    const QString uid = Uid(i);
    QString verify;
    Shape([&](World& world, HouseModule& house) { verify = house.Account(world, uid)->verify; });
    return verify;
  }

  // The options go through the host, as RunHouse is not handed them. Each call gets a new client,
  // while state, cycle, accounts and host carry over.
  void Run(const RunOptions& options, const HouseRunSteps& steps = {}) {
    host.SetOptions(options);
    RunHouse(context, TestClient(site_.root()), state, cycle, accounts, steps);
  }

  // The requests of account i to path (the target before "?"), in order.
  QVector<demo::DemoRequest> RequestsOf(int i, const QString& path) const {
    QVector<demo::DemoRequest> matching;
    const QString email = site_.Accounts().at(i).email;
    for (const demo::DemoRequest& request : site_.Requests()) {
      if (request.user == email && request.target.section(QLatin1Char('?'), 0, 0) == path) matching.append(request);
    }
    return matching;
  }
  // The e-mail of every log-in, in order.
  QStringList Logins() const {
    QStringList emails;
    for (const demo::DemoRequest& request : site_.Requests()) {
      if (request.target != QLatin1String("/login/login.php")) continue;
      const QString body = QString::fromUtf8(request.body);
      // Takes the value of the first form field without decoding it: "a=b&c=d" gives "b". This
      // holds only while the client sends the e-mail as the first field.
      emails << body.section(QLatin1Char('&'), 0, 0).section(QLatin1Char('='), 1);
    }
    return emails;
  }
  // The count adds up over the fixture's life: one hit for each run, so two after two runs.
  int CounterHits() {
    return site_.WithWorld([this](World&) { return site_.FindModule<demo::HitCounterModule>()->Hits(kCounterI, kCounterC); });
  }
  DemoSite& site() { return site_; }

  // The order of these fields matters: host binds to cycle, and context is built from host, clock
  // and settings, so each must stand below what it needs.
  HouseCycleState cycle;
  HouseTestHost host{cycle};
  StillClock clock;
  Settings settings;
  RunContext context{host, clock, settings, 0.0};
  HouseState state;
  AccountList accounts;

 private:
  DemoSite site_;
  bool started_ = false;
  // Points at the module found in site_ and stays null when there is none, which started()
  // reports.
  HouseModule* house_ = nullptr;
};

// The cycle is set to loop, since HouseTestHost notes the armed state only then. Installing
// applications is on; a test that wants it off changes the result before Run.
RunOptions HouseOptions(const QVector<bool>& accounts, const QStringList& ticked) {
  RunOptions options;
  options.cycles[RunKind::House] = {accounts, testing::NameSet(ticked), true, 1};
  options.autoInstallApps = true;
  return options;
}

// The lines of one account's turn: from its log-in line to the separator after it.
QStringList TurnOf(const QStringList& pane, const QString& email) {
  // Finds only the first log-in of the account, so the turn of a second try is not seen here. The
  // log-in line itself is left out: index 0 is the name line and index 1 says where the account
  // lives.
  const qsizetype start = pane.indexOf(QStringLiteral("登录成功:") + email);
  if (start < 0) return {};
  const qsizetype end = pane.indexOf(kSeparator, start);
  return pane.mid(start + 1, end - start - 1);
}

// Five accounts cover the cases: 35 and 50 minutes with a friend and 35 minutes at home are held
// back, while one living nowhere and one after 150 minutes move.
TEST(HouseRunOnDemoSite, StayTextsDecideWhoMoves) {
  DemoHouseRun run(5);
  ASSERT_TRUE(run.started());
  run.Place(0, kFirstLandlord, QStringLiteral("1"), 35, {kSecondLandlord});
  run.Place(1, kFirstLandlord, QStringLiteral("1"), 50, {kSecondLandlord});
  run.Place(2, run.Uid(2), QString(), 35, {kSecondLandlord});
  run.Place(3, QString(), QString(), 0, {kSecondLandlord});
  run.Place(4, kFirstLandlord, QStringLiteral("1"), 150, {kSecondLandlord});

  run.Run(HouseOptions(Ticks({0, 1, 2, 3, 4}, 5), {opt::kMoveHouse}));

  const QStringList pane = run.host.HouseTexts();
  const QString refused = QStringLiteral("居住时间不满1小时不能换房");
  EXPECT_EQ(TurnOf(pane, run.accounts.emails[0]),
            (QStringList{QStringLiteral("姓    名:") + run.Name(0), QStringLiteral("住    在:房东甲 [0小时35分]"),
                         QStringLiteral("我的现金:1200元"), refused, QStringLiteral("退出成功")}));
  EXPECT_EQ(TurnOf(pane, run.accounts.emails[1]).at(1), QStringLiteral("住    在:房东甲 [0小时50分]"));
  // At home the page gives the stay as minutes alone, with a friend as hours and minutes. Both
  // forms have to be read as less than an hour.
  EXPECT_EQ(TurnOf(pane, run.accounts.emails[2]).at(1), QStringLiteral("住    在:") + run.Name(2) + QStringLiteral(" [35分]"));
  EXPECT_EQ(TurnOf(pane, run.accounts.emails[3]).at(1), QStringLiteral("目前露宿街头"));
  EXPECT_EQ(TurnOf(pane, run.accounts.emails[4]),
            (QStringList{QStringLiteral("姓    名:") + run.Name(4), QStringLiteral("住    在:房东甲 [2小时30分]"),
                         QStringLiteral("我的现金:1200元"), QStringLiteral("**********开始换房**********"),
                         QStringLiteral("换房成功"), QStringLiteral("**********结束换房**********"),
                         QStringLiteral("住    在:房东乙"), QStringLiteral("我的现金:1250元 [盈利:50元]"),
                         QStringLiteral("退出成功")}));
  // Counted over the whole pane, so an extra red line from any step of any account fails the test
  // too.
  int redLines = 0;
  for (const HouseLine& line : run.host.HousePane()) redLines += line.color == kRed ? 1 : 0;
  EXPECT_EQ(redLines, 3);
  // The first two refusals were before any move: the cycle's minimum is 35.
  EXPECT_EQ(run.cycle.MinMinutesLived(), 35);

  for (int i : {0, 1, 2}) EXPECT_TRUE(run.RequestsOf(i, QStringLiteral("/house/stayhouse.php")).isEmpty()) << i;
  for (int i : {3, 4}) {
    // Room 1 of 房东乙 is full; only the page of room 2 offers a stay.
    const auto stays = run.RequestsOf(i, QStringLiteral("/house/stayhouse.php"));
    ASSERT_EQ(stays.size(), 1) << i;
    // The whole body is compared, so the order of the fields counts as well. tuid is the account
    // that moves and fuid the owner of the house.
    EXPECT_EQ(stays[0].body, (QStringLiteral("verify=") + run.VerifyOf(i) + QStringLiteral("&roomid=2&tuid=") +
                              run.Uid(i) + QStringLiteral("&fuid=90000002&status=0"))
                                 .toUtf8())
        << i;
    // The page of the full room must have been opened too: this shows that the run looked at room
    // 1 and went on, rather than starting at room 2.
    QStringList roomPages;
    for (const auto& request : run.RequestsOf(i, QStringLiteral("/~house/index.php"))) roomPages << request.target;
    EXPECT_TRUE(roomPages.contains(QStringLiteral("/~house/index.php?fuid=90000002&roomid=1"))) << i;
  }
  // Account 1 had no application: the run installed the house game for it only.
  EXPECT_EQ(run.RequestsOf(1, QStringLiteral("/app/install.php")).size(), 1);
  EXPECT_TRUE(run.RequestsOf(0, QStringLiteral("/app/install.php")).isEmpty());
  // A move made the cycle synced: the next run comes after the loop length.
  EXPECT_TRUE(run.host.Armed()->synced);
  EXPECT_EQ(run.host.Hooks(), (QStringList{QStringLiteral("BeginHouseRun"), QStringLiteral("ArmHouseCycle"),
                                           QStringLiteral("EndHouseRun")}));
  EXPECT_EQ(run.CounterHits(), 1);
}

// Both accounts are under the hour, so nobody moves and the first arming notes the smaller stay,
// 20 of 45 and 20. The host then marks the cycle synced, so the second run arms as synced although
// again nobody moved.
TEST(HouseRunOnDemoSite, AccountsHeldBackArmTheShortWaitOnce) {
  DemoHouseRun run(2);
  ASSERT_TRUE(run.started());
  run.Place(0, kFirstLandlord, QStringLiteral("1"), 45, {kSecondLandlord});
  run.Place(1, kFirstLandlord, QStringLiteral("1"), 20, {kSecondLandlord});
  const RunOptions options = HouseOptions(Ticks({0, 1}, 2), {opt::kMoveHouse});

  run.Run(options);
  EXPECT_EQ(run.host.Armed(), (ArmedCycle{false, 20}));

  run.Run(options);
  EXPECT_TRUE(run.host.Armed()->synced);
  EXPECT_TRUE(run.RequestsOf(0, QStringLiteral("/house/stayhouse.php")).isEmpty());
  EXPECT_EQ(run.CounterHits(), 2);
}

// Account 0 unticked: account 1 is the first served; its house is the first
// that account 2 tries. The pets go to work.
TEST(HouseRunOnDemoSite, FirstServedAccountsHouseFirstAndWork) {
  DemoHouseRun run(3);
  ASSERT_TRUE(run.started());
  run.Place(1, run.Uid(1), QString(), 120, {kFirstLandlord});
  // The landlord stands before account 1 in this friend list. Trying account 1's house first can
  // therefore come only from the option, not from the order of the list.
  run.Place(2, run.Uid(2), QString(), 120, {kFirstLandlord, run.Uid(1)});
  const QString firstServed = run.Uid(1);
  // Gives account 1 a house with a free room for account 2 to move into. It has to follow Place,
  // which would clear the pets set here.
  run.Shape([&firstServed](World& world, HouseModule& house) {
    *house.House(world, firstServed) = DemoHouse{{HouseRoom{QStringLiteral("1"), QStringLiteral("客房"), 2, 0}}, false, 20};
    house.Account(world, firstServed)->pets = {{QStringLiteral("301"), QStringLiteral("小白"), 0, 0},
                                              {QStringLiteral("302"), QStringLiteral("旺财"), 0, 0},
                                              {QStringLiteral("303"), QStringLiteral("咪咪"), 0, 0}};
  });

  run.Run(HouseOptions(Ticks({1, 2}, 3), {opt::kMoveHouse, opt::kMainAccountFirst, opt::kWork}));

  const QStringList pane = run.host.HouseTexts();
  // The first served account has no earlier house to prefer, so it makes an ordinary move to its
  // only friend.
  EXPECT_TRUE(TurnOf(pane, run.accounts.emails[1]).contains(QStringLiteral("换房成功")));
  const QStringList second = TurnOf(pane, run.accounts.emails[2]);
  EXPECT_TRUE(second.contains(QStringLiteral("换住到主帐户房间成功")));
  EXPECT_TRUE(second.contains(QStringLiteral("住    在:") + run.Name(1)));
  const auto stays = run.RequestsOf(2, QStringLiteral("/house/stayhouse.php"));
  ASSERT_EQ(stays.size(), 1);
  // The ampersands on both sides keep the uid from matching as a part of a longer one.
  EXPECT_TRUE(stays[0].body.contains("&fuid=" + run.Uid(1).toUtf8() + "&")) << stays[0].body.toStdString();

  const auto jobs = run.RequestsOf(1, QStringLiteral("/house/dojob.php"));
  ASSERT_EQ(jobs.size(), 1);
  // Of the three pets only the last one listed, 303, is sent to work, in a single request.
  EXPECT_EQ(jobs[0].body, (QStringLiteral("verify=") + run.VerifyOf(1) + QStringLiteral("&petid=303")).toUtf8());
  EXPECT_TRUE(TurnOf(pane, run.accounts.emails[1]).contains(QStringLiteral("打工成功")));
  EXPECT_TRUE(run.RequestsOf(2, QStringLiteral("/house/dojob.php")).isEmpty());  // no pet
  EXPECT_FALSE(TurnOf(pane, run.accounts.emails[2]).contains(QStringLiteral("打工成功")));
  EXPECT_TRUE(run.Logins().indexOf(run.accounts.emails[0]) < 0);
  // The uid is kept for the length of one run only; left in place, it would carry over into the
  // next run's choice.
  EXPECT_TRUE(run.state.MainFirstUid.isEmpty());
}

// A session the site drops and a stay it refuses: both accounts get their
// second try at the end of the run and move then.
TEST(HouseRunOnDemoSite, DroppedSessionAndRefusedStayAreTriedAgain) {
  DemoHouseRun run(2);
  ASSERT_TRUE(run.started());
  run.Place(0, run.Uid(0), QString(), 120, {kFirstLandlord});
  run.Place(1, run.Uid(1), QString(), 120, {kFirstLandlord});
  // Account 0 is served first, so the dropped session is its own and it never gets to ask for a
  // stay. The one refusal set up next is therefore met by account 1.
  run.site().FailNext(QStringLiteral("/app/app.php"), 1, demo::Fault::DropSession);
  run.Shape([](World& world, HouseModule& house) { house.RefuseNextStays(world, 1); });
  RunOptions options = HouseOptions(Ticks({0, 1}, 2), {opt::kMoveHouse});
  options.autoInstallApps = false;
  const QString second = run.Uid(1);
  // With installing switched off, account 1 could not enter the game, so the application is put
  // straight into its list. Otherwise the refused stay would never be reached.
  run.Shape([&second](World& world, HouseModule&) { world.FindByUid(second)->installedApps.insert(demo::apps::kHouse); });

  run.Run(options);

  // The second tries come after every first try, not directly behind the failure.
  EXPECT_EQ(run.Logins(), (QStringList{run.accounts.emails[0], run.accounts.emails[1], run.accounts.emails[0],
                                       run.accounts.emails[1]}));
  const QStringList pane = run.host.HouseTexts();
  // Counted over the whole pane because TurnOf would show just the first, failed turn of each
  // account.
  EXPECT_EQ(pane.count(QStringLiteral("换房成功")), 2);
  EXPECT_EQ(pane.count(QStringLiteral("没有换房空位")), 1);
  EXPECT_EQ(run.RequestsOf(1, QStringLiteral("/house/stayhouse.php")).size(), 2);
  EXPECT_EQ(run.host.Hooks(), (QStringList{QStringLiteral("BeginHouseRun"), QStringLiteral("ArmHouseCycle"),
                                           QStringLiteral("EndHouseRun")}));
  EXPECT_EQ(run.CounterHits(), 1);
}

// Without AutoInstallApps no application is entered or installed: the account
// without the house game cannot move.
TEST(HouseRunOnDemoSite, NoApplicationEnteredWithoutAutoInstallApps) {
  DemoHouseRun run(2);
  ASSERT_TRUE(run.started());
  // Long enough at home and with a friend who has a free room: the missing application is the one
  // thing that holds this account back.
  run.Place(1, run.Uid(1), QString(), 120, {kFirstLandlord});
  RunOptions options = HouseOptions(Ticks({1}, 2), {opt::kMoveHouse, opt::kBite});
  options.autoInstallApps = false;

  run.Run(options);

  // Looks at the requests of the whole site, so an install or bite made under any account fails
  // the test.
  for (const demo::DemoRequest& request : run.site().Requests()) {
    EXPECT_FALSE(request.target.startsWith(QLatin1String("/app/install.php"))) << request.target.toStdString();
    EXPECT_FALSE(request.target.startsWith(QLatin1String("/!bite/"))) << request.target.toStdString();
  }
  EXPECT_FALSE(run.host.HouseTexts().contains(QStringLiteral("换房成功")));
  EXPECT_EQ(run.Logins(), (QStringList{run.accounts.emails[1], run.accounts.emails[1]}));  // and its second try
}

}  // namespace
}  // namespace vantuo

#include "games/parking/parking_module.h"
#include "support/game_runs.h"
#include "run/run_threads.h"
#include "parking/parking_harness.h"
#include "support/option_names.h"
#include "support/test_client.h"

#include <QThread>

#include <gtest/gtest.h>

#include <stdexcept>

namespace vantuo {
namespace {

namespace opt = testing::options;

using namespace testing;

const QString kSeparator = QString(38, QLatin1Char('*'));

QString UserPage(const QString& uid, const QStringList& lotSlots = {}) {
  // No car may move; the lot as given.
  return HomePage(UserJson(uid, QStringLiteral("用户") + uid, QStringLiteral("100")),
                  {CarJson({.carid = uid + QStringLiteral("1"), .park_real_name = QStringLiteral("某人")})},
                  {FriendJson({QStringLiteral("9"), QStringLiteral("友")})}, lotSlots);
}

// Differs from UserPage in two values: the car has no park_real_name set and the friend entry has
// a third value "1". An account that sees this page stays unfinished after a pass, while one that
// sees UserPage is done.
QString FullLotsPage(const QString& uid) {
  // A car may move but every friend's lot is full.
  return HomePage(UserJson(uid, QStringLiteral("用户") + uid, QStringLiteral("100")),
                  {CarJson({.carid = uid + QStringLiteral("1")})},
                  {FriendJson({QStringLiteral("9"), QStringLiteral("友"), QStringLiteral("1")})});
}

AccountList Accounts(int count) {
  AccountList accounts;
  for (int i = 0; i < count; ++i) {
    accounts.Append(QStringLiteral("user%1@demo").arg(i), QStringLiteral("pw-secret-%1").arg(i));
  }
  return accounts;
}

// Turns positions into flags: Ticks({0, 2}, 3) gives true, false, true. Each position must be
// below count, since the vector does not grow.
QVector<bool> Ticks(std::initializer_list<int> ticked, int count) {
  QVector<bool> ticks(count, false);
  for (const int i : ticked) ticks[i] = true;
  return ticks;
}

// Gives each address once, in the order of its first log-in, so a second pass over an account does
// not show here. Tests that look for repeats must read the forms themselves.
QStringList Logins(const ParkingHarness& harness) {
  QStringList emails;
  for (const QUrlQuery& form : harness.FormsTo(QStringLiteral("/login/login.php"))) {
    emails << form.queryItemValue(QStringLiteral("email"));
  }
  emails.removeDuplicates();  // a refused log-in is tried three times
  return emails;
}

// A harness whose run reports to the counter on its own site.
struct RunHarness {
  explicit RunHarness(ScriptedGame game) : harness(std::move(game)) {
    harness.settings.Set(keys::kCounterHost, harness.root().mid(QStringLiteral("http://").size()));
    harness.settings.Set(keys::kCounterI, QStringLiteral("1234567"));
    harness.settings.Set(keys::kCounterC, QStringLiteral("7654321"));
  }

  void Run(const RunOptions& options, const AccountList& accounts, const ParkingRunSteps& steps = {}) {
    harness.host.SetOptions(options);
    RunParking(harness.context, TestClient(harness.root()), harness.state, accounts, steps);
  }

  int CounterHits() const { return static_cast<int>(harness.RequestsTo(QStringLiteral("/counter.php")).size()); }

  ParkingHarness harness;
};

RunOptions Automatic(const QVector<bool>& accounts, const QStringList& parkingOptions) {
  RunOptions options;
  options.Of(RunKind::Parking).accounts = accounts;
  options.Of(RunKind::Parking).ticked = testing::NameSet(parkingOptions);
  options.autoInstallApps = false;
  return options;
}

TEST(ParkingRun, NoTickedAccountWritesNothingButStillArmsAndCounts) {
  RunHarness run{ScriptedGame{}};
  RecordingHost& host = run.harness.host;
  QStringList hooksAtCounter;
  run.harness.game().onCounterHit = [&hooksAtCounter, &host] { hooksAtCounter = host.Hooks(); };

  run.Run(Automatic(Ticks({}, 2), {opt::kPark, opt::kTicket}), Accounts(2));

  EXPECT_TRUE(Lines(host).isEmpty());
  EXPECT_EQ(host.Hooks(), (QStringList{QStringLiteral("BeginParkingRun"), QStringLiteral("ArmParkingCycle"),
                                       QStringLiteral("EndParkingRun")}));
  // The counter is reported after arming and before the controls come back.
  EXPECT_EQ(hooksAtCounter, (QStringList{QStringLiteral("BeginParkingRun"), QStringLiteral("ArmParkingCycle")}));
  const QVector<SeenRequest> requests = run.harness.Requests();
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(requests[0].method, QStringLiteral("POST"));
  EXPECT_EQ(requests[0].path, QStringLiteral("/counter.php"));
  EXPECT_EQ(requests[0].query, QStringLiteral("i=1234567&c=7654321"));
  EXPECT_TRUE(requests[0].body.isEmpty());
}

TEST(ParkingRun, FailedLogInSkipsTheAccountAndTheRunGoesOn) {
  const AccountList accounts = Accounts(3);
  ScriptedGame game;
  const QStringList lot = {SlotJson({.parkid = QStringLiteral("1")})};
  game.homePages = {UserPage(QStringLiteral("100"), lot)};
  game.refusedLogins = {accounts.emails[1]};
  RunHarness run(game);

  run.Run(Automatic(Ticks({0, 1, 2}, 3), {opt::kPark, opt::kTicket}), accounts);

  const QStringList lines = Lines(run.harness.host);
  const qsizetype failed = lines.indexOf(QStringLiteral("登录失败:user1@demo"));
  ASSERT_GT(failed, 0);
  EXPECT_EQ(lines.at(failed - 1), kSeparator);
  EXPECT_EQ(lines.at(failed + 1), kSeparator);
  EXPECT_EQ(lines.at(failed + 2), kSeparator);
  EXPECT_EQ(lines.at(failed + 3), QStringLiteral("登录成功:user2@demo"));
  EXPECT_EQ(run.harness.host.Pane(kParkingPane).at(failed).color, kRed);
  EXPECT_EQ(lines.count(QStringLiteral("退出成功")), 2);
  EXPECT_EQ(lines.count(QStringLiteral("**********停车结束**********")), 2);
  EXPECT_EQ(lines.count(QStringLiteral("**********贴条结束**********")), 2);
  // The refused account gets no second pass.
  EXPECT_EQ(Logins(run.harness), accounts.emails);
  for (const QString& line : lines) {
    for (const QString& password : accounts.passwords) EXPECT_FALSE(line.contains(password));
  }
  EXPECT_EQ(run.CounterHits(), 1);
}

TEST(ParkingRun, SecondPassOnlyForAccountsThatDidNotFinish) {
  const AccountList accounts = Accounts(3);
  ScriptedGame game;
  game.pagesOf = {{accounts.emails[0], {FullLotsPage(QStringLiteral("100"))}},
                  {accounts.emails[1], {UserPage(QStringLiteral("101"))}},
                  {accounts.emails[2], {FullLotsPage(QStringLiteral("102"))}}};
  RunHarness run(game);

  run.Run(Automatic(Ticks({0, 1, 2}, 3), {opt::kPark}), accounts);

  EXPECT_EQ(Logins(run.harness).size(), 3);
  QStringList logins;
  for (const QUrlQuery& form : run.harness.FormsTo(QStringLiteral("/login/login.php"))) {
    logins << form.queryItemValue(QStringLiteral("email"));
  }
  EXPECT_EQ(logins, (QStringList{accounts.emails[0], accounts.emails[1], accounts.emails[2], accounts.emails[0],
                                 accounts.emails[2]}));
  EXPECT_EQ(Lines(run.harness.host).count(QStringLiteral("无有效空车位！")), 4);
}

// The parking tick is read again for the second pass: unticked meanwhile, the
// unfinished account is not served again.
TEST(ParkingRun, NoSecondPassWhenParkingWasUntickedDuringTheRun) {
  ScriptedGame game;
  game.homePages = {FullLotsPage(QStringLiteral("100"))};
  RunHarness run(game);
  ParkingRunSteps steps;
  steps.startTeamRaces = [](ParkingPlay& play, const QString&, const QString&) {
    RunOptions changed = play.context.host().Options();
    changed.Of(RunKind::Parking).ticked.remove(opt::kPark);
    play.context.host().SetOptions(changed);
  };

  run.Run(Automatic(Ticks({0}, 1), {opt::kPark, opt::kStartRaces}), Accounts(1),
          steps);

  EXPECT_EQ(Lines(run.harness.host).count(QStringLiteral("无有效空车位！")), 1);
  EXPECT_EQ(run.harness.RequestsTo(QStringLiteral("/login/login.php")).size(), 1);
}

TEST(ParkingRun, MainAccountUidIsRecordedWhenTheSecondTickedAccountBegins) {
  const struct {
    const char* name;
    QVector<bool> accounts;
    QString mainAccountUid;
    QStringList ticketedByThird;
  } cases[] = {
      {"two ticked", Ticks({0, 2}, 3), QStringLiteral("100"), {QStringLiteral("702")}},
      {"one ticked", Ticks({2}, 3), QString(), {QStringLiteral("701"), QStringLiteral("702")}},
  };
  for (const auto& c : cases) {
    const AccountList accounts = Accounts(3);
    const QString mainsCar = SlotJson({.parkid = QStringLiteral("701"), .car_uid = QStringLiteral("100"),
                                       .car_real_name = QStringLiteral("用户100"), .car_name = QStringLiteral("主车")});
    const QString othersCar = SlotJson({.parkid = QStringLiteral("702"), .car_uid = QStringLiteral("555"),
                                        .car_real_name = QStringLiteral("某人"), .car_name = QStringLiteral("别车")});
    ScriptedGame game;
    game.pagesOf = {{accounts.emails[0], {UserPage(QStringLiteral("100"), {SlotJson({.parkid = QStringLiteral("1")})})}},
                    {accounts.emails[2], {UserPage(QStringLiteral("102"), {mainsCar, othersCar})}}};
    game.ticketErrno = [](const QUrlQuery&) { return 1; };  // the lot stays as it is
    RunHarness run(game);

    run.Run(Automatic(c.accounts, {opt::kTicket, opt::kProtectMainAccount}), accounts);

    EXPECT_EQ(run.harness.state.mainAccountUid, c.mainAccountUid) << c.name;
    QStringList ticketed;
    for (const QUrlQuery& form : run.harness.FormsTo(QStringLiteral("/parking/post.php"))) {
      ticketed << form.queryItemValue(QStringLiteral("parkid"));
    }
    ticketed.removeDuplicates();
    EXPECT_EQ(ticketed, c.ticketedByThird) << c.name;
  }
}

TEST(ParkingRun, ManualRunWithoutPasswordSendsNothing) {
  ScriptedGame game;
  RunHarness run(game);
  run.harness.settings.Set(keys::kCounterHost, QString());
  RunOptions options;
  options.runMode = RunMode::Manual;
  options.manual.action = ManualAction::Report;
  options.manual.email = QStringLiteral("user0@demo");

  run.Run(options, Accounts(1));

  EXPECT_EQ(Lines(run.harness.host), (QStringList{QStringLiteral("请输入Email和密码！")}));
  EXPECT_EQ(run.harness.host.Pane(kParkingPane).front().color, kRed);
  EXPECT_EQ(run.harness.host.Hooks(), (QStringList{QStringLiteral("BeginParkingRun"), QStringLiteral("EndParkingRun")}));
  EXPECT_TRUE(run.harness.Requests().isEmpty());
}

TEST(ParkingRun, ManualReportIsOneAccountTurn) {
  ScriptedGame game;
  game.homePages = {UserPage(QStringLiteral("100"), {SlotJson({.parkid = QStringLiteral("1")})})};
  RunHarness run(game);
  RunOptions options;
  options.runMode = RunMode::Manual;
  options.manual.action = ManualAction::Report;
  options.manual.email = QStringLiteral("someone@demo");
  options.manual.password = QStringLiteral("pw-secret");
  options.autoInstallApps = true;

  run.Run(options, Accounts(3));

  const QStringList lines = Lines(run.harness.host);
  ASSERT_GE(lines.size(), 5);
  EXPECT_EQ(lines.mid(0, 2), (QStringList{kSeparator, QStringLiteral("登录成功:someone@demo")}));
  EXPECT_EQ(lines.at(2), QStringLiteral("姓    名:用户100"));
  EXPECT_EQ(lines.mid(lines.size() - 2), (QStringList{QStringLiteral("退出成功"), kSeparator}));
  EXPECT_EQ(Logins(run.harness), (QStringList{QStringLiteral("someone@demo")}));
  // The parking application is entered after the log-in.
  const QVector<SeenRequest> requests = run.harness.Requests();
  ASSERT_GE(requests.size(), 3);
  EXPECT_TRUE(IsHomeRead(requests[2]));
  EXPECT_EQ(run.harness.host.Hooks(), (QStringList{QStringLiteral("BeginParkingRun"), QStringLiteral("EndParkingRun")}));
  EXPECT_EQ(run.CounterHits(), 1);
}

// A failure escaping an action ends the run quietly: the controls come back,
// but a run cut short is neither armed nor counted (as the house run).
TEST(ParkingRun, FailureInAnActionStillEndsTheRun) {
  ScriptedGame game;
  game.homePages = {UserPage(QStringLiteral("100"))};
  RunHarness run(game);
  ParkingRunSteps steps;
  steps.refuelTeamCars = [](ParkingPlay&, const QString&, const QString&) { throw std::runtime_error("boom"); };

  run.Run(Automatic(Ticks({0, 1}, 2), {opt::kRefuel}), Accounts(2), steps);

  EXPECT_EQ(run.harness.host.Hooks(), (QStringList{QStringLiteral("BeginParkingRun"), QStringLiteral("EndParkingRun")}));
  EXPECT_EQ(Logins(run.harness).size(), 1);
  EXPECT_EQ(run.CounterHits(), 0);
}

TEST(PostCarThread, RunsOneRunAtATimeAndStopsWhenDestroyed) {
  ScriptedGame game;
  game.homePages = {QStringLiteral("<html>busy</html>")};  // every read fails
  ParkingHarness harness(game);
  RunOptions options = Automatic(Ticks({0}, 1), {opt::kPark});
  harness.host.SetOptions(options);
  const ClientSettings client = TestClient(harness.root());
  SystemClock clock;
  {
    // Unstopped, the run would read 122 times, 100 ms apart.
    TPostCarThread thread(ParkingGames(harness.state), harness.host, clock, harness.settings, 0.02);
    ASSERT_TRUE(thread.Start(client, Accounts(1)));
    EXPECT_FALSE(thread.Start(client, Accounts(1)));
    while (harness.HomeReads() < 3) QThread::msleep(5);
    EXPECT_TRUE(thread.Running());
  }
  // Stopped: no arming, no counter, but the controls come back.
  EXPECT_EQ(harness.host.Hooks(), (QStringList{QStringLiteral("BeginParkingRun"), QStringLiteral("EndParkingRun")}));
  EXPECT_LT(harness.HomeReads(), 122);
}

TEST(PostCarThread, StartsAgainAfterARunEnded) {
  ScriptedGame game;
  game.homePages = {UserPage(QStringLiteral("100"))};
  ParkingHarness harness(game);
  harness.host.SetOptions(Automatic(Ticks({0}, 1), {opt::kPark}));
  const ClientSettings client = TestClient(harness.root());
  TPostCarThread thread(ParkingGames(harness.state), harness.host, harness.clock, harness.settings, 0.0);
  ASSERT_TRUE(thread.Start(client, Accounts(1)));
  thread.Wait();
  EXPECT_FALSE(thread.Running());
  ASSERT_TRUE(thread.Start(client, Accounts(1)));
  thread.Wait();
  EXPECT_EQ(harness.host.Hooks().count(QStringLiteral("EndParkingRun")), 2);
  EXPECT_EQ(harness.host.Hooks().count(QStringLiteral("ArmParkingCycle")), 2);
}

}  // namespace
}  // namespace vantuo

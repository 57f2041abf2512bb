#include "games/house/house_module.h"
#include "support/game_runs.h"
#include "run/run_threads.h"
#include "house/house_harness.h"
#include "support/option_names.h"

#include <QThread>

#include <gtest/gtest.h>

#include <stdexcept>

namespace vantuo {
namespace {

using namespace testing;
namespace opt = testing::options;

const QString kSeparator = QString(38, QLatin1Char('*'));
const QString kStranger = QStringLiteral("500");

QString Email(int i) { return QStringLiteral("user%1@demo").arg(i); }
QString Uid(int i) { return QStringLiteral("10%1").arg(i); }

AccountList Accounts(int count) {
  AccountList accounts;
  // The index in the password lets a test check that a step received the password belonging to its
  // e-mail.
  for (int i = 0; i < count; ++i) accounts.Append(Email(i), QStringLiteral("pw-secret-%1").arg(i));
  return accounts;
}

// count accounts, each at home for two hours and a quarter with 1200 元 and one
// friend: 阿五百 (500), a stranger whose house takes anyone and pays 50 元.
// Every account's house takes guests too.
ScriptedHouseGame RunWorld(int count) {
  ScriptedHouseGame game;
  for (int i = 0; i < count; ++i) {
    ScriptedHouseAccount account;
    account.uid = Uid(i);
    account.name = QStringLiteral("用户%1").arg(i);
    account.hostUid = account.uid;
    // The own uid is listed beside the stranger, who is thus the only candidate for a move.
    account.friendLinks = {account.uid, kStranger};
    account.pets = {QStringLiteral("7%1").arg(i)};
    game.accounts.insert(Email(i), account);
    game.houses.insert(account.uid, ScriptedHouse{.pay = 50});
  }
  game.houses.insert(kStranger, ScriptedHouse{.ownerName = QStringLiteral("阿五百"), .pay = 50});
  return game;
}

QVector<bool> Ticks(std::initializer_list<int> ticked, int count) {
  // One entry per account or option, all false at first; each ticked index must be below count.
  QVector<bool> ticks(count, false);
  for (const int i : ticked) ticks[i] = true;
  return ticks;
}

RunOptions HouseOptions(const QVector<bool>& accounts, const QStringList& ticked, int loopHours = 2) {
  RunOptions options;
  options.cycles[RunKind::House] = {accounts, testing::NameSet(ticked), true, loopHours};
  options.autoInstallApps = false;
  return options;
}

const QStringList kFullRun = {QStringLiteral("BeginHouseRun"), QStringLiteral("ArmHouseCycle"),
                              QStringLiteral("EndHouseRun")};
// A run that was stopped or failed skips the arming but still gives the controls back through
// EndHouseRun.
const QStringList kCutRun = {QStringLiteral("BeginHouseRun"), QStringLiteral("EndHouseRun")};

// A harness whose run reports to the counter on its own site; the cycle was
// just started by hand.
struct HouseRun {
  explicit HouseRun(ScriptedHouseGame game) : harness(std::move(game)) {
    harness.settings.Set(keys::kCounterHost, harness.root().mid(QStringLiteral("http://").size()));
    harness.settings.Set(keys::kCounterI, QStringLiteral("1234567"));
    harness.settings.Set(keys::kCounterC, QStringLiteral("7654321"));
    harness.cycle.StartCycle();
  }

  void Run(const RunOptions& options, const AccountList& accounts, const HouseRunSteps& steps = {}) {
    // RunHouse takes no options argument; it gets them from the host, so they must be set before
    // the call.
    harness.host.SetOptions(options);
    // Runs on the calling thread, so everything can be checked as soon as it returns.
    RunHouse(harness.context, harness.client(), harness.state, harness.cycle, accounts, steps);
  }

  int CounterHits() const { return static_cast<int>(harness.RequestsTo(QStringLiteral("/counter.php")).size()); }
  // The e-mail of every log-in post, in order (a refused log-in is tried three times).
  QStringList Logins() const {
    QStringList emails;
    for (const QUrlQuery& form : harness.FormsTo(QStringLiteral("/login/login.php"))) {
      emails << form.queryItemValue(QStringLiteral("email"));
    }
    return emails;
  }
  // With no log-in yet the index is -1, for which value() returns an empty string.
  QString LoggedIn() const { return Logins().value(Logins().size() - 1); }
  QStringList Texts() const { return harness.host.HouseTexts(); }

  HouseHarness harness;
};

TEST(HouseRun, NoTickedAccountArmsOneSecondThenTheLoopLength) {
  HouseRun run(RunWorld(2));
  QStringList hooksAtCounter;
  // Copies the hooks at the moment the counter is requested, which shows that the request falls
  // between arming and EndHouseRun.
  run.harness.game().onCounterHit = [&] { hooksAtCounter = run.harness.host.Hooks(); };
  const RunOptions options = HouseOptions(Ticks({}, 2), {opt::kMoveHouse}, 1);

  run.Run(options, Accounts(2));

  EXPECT_TRUE(run.Texts().isEmpty());
  EXPECT_EQ(run.harness.host.Hooks(), kFullRun);
  EXPECT_EQ(hooksAtCounter, kFullRun.mid(0, 2));
  // The flag is false because no account has moved in this cycle, and 60 is the untouched minute
  // count.
  EXPECT_EQ(run.harness.host.Armed(), (ArmedCycle{false, 60}));  // the first move comes in a second
  const QVector<SeenRequest> requests = run.harness.Requests();
  // Nobody is ticked, so no log-in is sent and the counter request stands alone.
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(requests[0].path, QStringLiteral("/counter.php"));
  EXPECT_EQ(requests[0].query, QStringLiteral("i=1234567&c=7654321"));

  // The second run uses the same cycle, and its arming differs only because the first one has
  // already happened.
  run.Run(options, Accounts(2));

  EXPECT_EQ(run.harness.host.Armed(), (ArmedCycle{true, 60}));  // then the loop length
}

TEST(HouseRun, FirstArmingWaitsForTheAccountsHeldBack) {
  const struct {
    const char* name;
    QStringList stays;
    QStringList options;
    bool loop;
    std::optional<ArmedCycle> expectedArming;
  } cases[] = {
      {"every account held back", {QStringLiteral("0小时20分"), QStringLiteral("0小时45分")}, {opt::kMoveHouse}, true,
       ArmedCycle{false, 20}},
      {"one account moves", {QStringLiteral("0小时20分"), QStringLiteral("2小时0分")}, {opt::kMoveHouse}, true,
       ArmedCycle{true, 20}},
      {"moving not ticked", {QStringLiteral("0小时20分"), QStringLiteral("0小时45分")}, {opt::kWork}, true,
       ArmedCycle{false, 60}},
      {"no loop", {QStringLiteral("0小时20分"), QStringLiteral("0小时45分")}, {opt::kMoveHouse}, false, std::nullopt},
  };
  for (const auto& c : cases) {
    ScriptedHouseGame game = RunWorld(2);
    for (int i = 0; i < 2; ++i) {
      game.accounts[Email(i)].hostUid = kStranger;
      game.accounts[Email(i)].stay = c.stays.at(i);
      game.accounts[Email(i)].friendLinks = {Uid(1 - i)};
    }
    HouseRun run(game);
    RunOptions options = HouseOptions(Ticks({0, 1}, 2), c.options);
    options.Of(RunKind::House).loop = c.loop;

    run.Run(options, Accounts(2));

    EXPECT_EQ(run.harness.host.Hooks(), kFullRun) << c.name;
    EXPECT_EQ(run.harness.host.Armed(), c.expectedArming) << c.name;
    EXPECT_EQ(run.CounterHits(), 1) << c.name;
  }
}

TEST(HouseRun, AccountTurnLines) {
  const struct {
    const char* name;
    QStringList pets;
    QStringList workLines;
  } cases[] = {
      {"a pet works", {QStringLiteral("71"), QStringLiteral("72")}, {QStringLiteral("打工成功")}},
      {"no pet", {}, {}},
  };
  for (const auto& c : cases) {
    ScriptedHouseGame game = RunWorld(1);
    game.accounts[Email(0)].pets = c.pets;
    HouseRun run(game);

    run.Run(HouseOptions(Ticks({0}, 1), {opt::kMoveHouse, opt::kWork}), Accounts(1));

    // A separator opens the turn and another closes it; the profit is 1250 - 1200 = 50.
    const QStringList expected = QStringList{kSeparator,
                                             QStringLiteral("登录成功:user0@demo"),
                                             QStringLiteral("姓    名:用户0"),
                                             QStringLiteral("住    在:用户0 [2小时15分]"),
                                             QStringLiteral("我的现金:1200元"),
                                             QStringLiteral("**********开始换房**********"),
                                             QStringLiteral("换房成功"),
                                             QStringLiteral("**********结束换房**********"),
                                             QStringLiteral("住    在:阿五百"),
                                             QStringLiteral("我的现金:1250元 [盈利:50元]")} +
                                 c.workLines + QStringList{QStringLiteral("退出成功"), kSeparator};
    EXPECT_EQ(run.Texts(), expected) << c.name;
    // Nothing failed, so no line may be red.
    for (const HouseLine& line : run.harness.host.HousePane()) EXPECT_EQ(line.color, kBlue) << c.name;
    EXPECT_EQ(run.harness.host.LinesOnOtherPanes(), 0) << c.name;
    EXPECT_EQ(run.harness.RequestsTo(QStringLiteral("/house/dojob.php")).size(), c.pets.isEmpty() ? 0 : 1) << c.name;
    EXPECT_EQ(run.Logins(), QStringList{Email(0)}) << c.name;
  }
}

// Accounts 1 and 2 ticked: account 1 is the first served, so its uid is
// MainFirstUid and account 2 tries account 1's house first.
TEST(HouseRun, FirstServedAccountsHouseComesFirst) {
  ScriptedHouseGame game = RunWorld(3);
  // All three houses take guests, so a move to account 1's house proves a preference and not a
  // lack of choice.
  game.accounts[Email(2)].friendLinks = {kStranger, Uid(1), QStringLiteral("600")};
  game.houses.insert(QStringLiteral("600"), ScriptedHouse{.ownerName = QStringLiteral("阿六百")});
  HouseRun run(game);
  QStringList mainFirstSeen;
  HouseRunSteps steps;
  // The bite step runs in each served account's turn, which makes it a convenient place to read
  // the shared state.
  steps.runBitePass = [&mainFirstSeen](HousePlay& play) { mainFirstSeen << play.state.MainFirstUid; };

  run.Run(HouseOptions(Ticks({1, 2}, 3), {opt::kMoveHouse, opt::kMainAccountFirst, opt::kBite}), Accounts(3), steps);

  EXPECT_EQ(mainFirstSeen, (QStringList{Uid(1), Uid(1)}));
  // Account 1 moves to its only friend, the stranger; account 2 then goes straight to account 1's
  // house.
  EXPECT_EQ(run.harness.StayTargets(), (QStringList{kStranger, Uid(1)}));
  EXPECT_EQ(run.Texts().count(QStringLiteral("换住到主帐户房间成功")), 1);
  EXPECT_EQ(run.Texts().count(QStringLiteral("换房成功")), 1);
  // The uid is valid for one run only and must not steer the next.
  EXPECT_TRUE(run.harness.state.MainFirstUid.isEmpty());
}

// Only the first ticked account may set MainFirstUid: when its log-in fails,
// nobody does.
TEST(HouseRun, FailedFirstLogInLeavesMainFirstUidEmpty) {
  ScriptedHouseGame game = RunWorld(3);
  // Account 2 can only move to account 1's house, so it goes there in any case; the ordinary
  // success text then shows that no main account was set.
  game.accounts[Email(2)].friendLinks = {Uid(1)};
  game.refuseLogin = [](const QString& email, int) { return email == Email(0); };
  HouseRun run(game);
  QStringList mainFirstSeen;
  HouseRunSteps steps;
  steps.runBitePass = [&mainFirstSeen](HousePlay& play) { mainFirstSeen << play.state.MainFirstUid; };

  run.Run(HouseOptions(Ticks({0, 1, 2}, 3), {opt::kMoveHouse, opt::kMainAccountFirst, opt::kBite}), Accounts(3),
          steps);

  // Two entries, since the step is not reached for the account whose log-in failed.
  EXPECT_EQ(mainFirstSeen, (QStringList{QString(), QString()}));
  EXPECT_FALSE(run.Texts().contains(QStringLiteral("换住到主帐户房间成功")));
  const QVector<HouseLine> pane = run.harness.host.HousePane();
  ASSERT_GE(pane.size(), 4);
  // The third separator closes the failed turn and the fourth opens the turn of account 1.
  EXPECT_EQ(pane.mid(0, 4), (QVector<HouseLine>{{kSeparator, kBlue},
                                                {QStringLiteral("登录失败:user0@demo"), kRed},
                                                {kSeparator, kBlue},
                                                {kSeparator, kBlue}}));
  // A failed log-in is no failed move: no second pass for it.
  EXPECT_EQ(run.Logins(), (QStringList{Email(0), Email(0), Email(0), Email(1), Email(2)}));
  EXPECT_EQ(run.harness.host.Hooks(), kFullRun);
}

TEST(HouseRun, RetryPassServesTheAccountsThatDidNotMove) {
  ScriptedHouseGame game = RunWorld(3);
  // Without friends accounts 0 and 2 cannot move, which marks them for the retry pass; account 1
  // has the stranger and moves at once.
  game.accounts[Email(0)].friendLinks = {};
  game.accounts[Email(2)].friendLinks = {};
  // Account 0 gets in once only.
  game.refuseLogin = [](const QString& email, int attempt) { return email == Email(0) && attempt > 0; };
  HouseRun run(game);

  run.Run(HouseOptions(Ticks({0, 1, 2}, 3), {opt::kMoveHouse}), Accounts(3));

  // The first pass logs in 0, 1 and 2. The retry pass tries account 0 three times in vain and
  // still goes on to account 2, while account 1 is left out because it moved.
  EXPECT_EQ(run.Logins(), (QStringList{Email(0), Email(1), Email(2), Email(0), Email(0), Email(0), Email(2)}));
  const QVector<HouseLine> pane = run.harness.host.HousePane();
  const qsizetype failed = pane.indexOf(HouseLine{QStringLiteral("登录失败:user0@demo"), kRed});
  // Has to be above 0 because the slice below starts one line earlier, at the separator.
  ASSERT_GT(failed, 0);
  const QStringList texts = run.Texts();
  EXPECT_EQ(texts.mid(failed - 1, 5), (QStringList{kSeparator, QStringLiteral("登录失败:user0@demo"), kSeparator,
                                                   kSeparator, QStringLiteral("登录成功:user2@demo")}));
  EXPECT_EQ(texts.mid(texts.size() - 4), (QStringList{QStringLiteral("没有换房空位"),
                                                      QStringLiteral("**********结束换房**********"),
                                                      QStringLiteral("退出成功"), kSeparator}));
  // Account 0 reports it once, having been refused the second time, and account 2 in both passes.
  EXPECT_EQ(texts.count(QStringLiteral("没有换房空位")), 3);
  EXPECT_EQ(run.harness.host.Hooks(), kFullRun);
  // The retry pass belongs to the same run, so the counter is requested only once.
  EXPECT_EQ(run.CounterHits(), 1);
}

// A retry mark holds whatever the account's tick is by then; the retry pass
// itself needs "换住房" still ticked.
TEST(HouseRun, RetryPassFollowsTheTicksOfTheMoment) {
  const struct {
    const char* name;
    bool untickAccount;
    bool untickMoving;
    QStringList expectedLogins;
  } cases[] = {
      {"account unticked", true, false, {Email(0), Email(0)}},
      {"moving unticked", false, true, {Email(0)}},
  };
  for (const auto& c : cases) {
    ScriptedHouseGame game = RunWorld(1);
    game.accounts[Email(0)].friendLinks = {};
    HouseRun run(game);
    HouseRunSteps steps;
    steps.runBitePass = [&c](HousePlay& play) {
      RunOptions changed = play.context.host().Options();
      if (c.untickAccount) changed.Of(RunKind::House).accounts[0] = false;
      if (c.untickMoving) changed.Of(RunKind::House).ticked.remove(opt::kMoveHouse);
      play.context.host().SetOptions(changed);
    };

    run.Run(HouseOptions(Ticks({0}, 1), {opt::kMoveHouse, opt::kBite}), Accounts(1), steps);

    EXPECT_EQ(run.Logins(), c.expectedLogins) << c.name;
  }
}

TEST(HouseRun, ApplicationsAreEnteredOnlyWithAutoInstallApps) {
  // The move alone reads the house page twice; entering the application first adds the third read.
  // The bite application is entered only if its step is supplied as well, as the middle case
  // shows.
  const struct {
    const char* name;
    bool autoInstall;
    bool bitePass;
    int expectedHouseReads;
    QStringList expectedInstalls;
    int expectedBiteEntries;
  } cases[] = {
      {"both applications", true, true, 3,
       {QStringLiteral("aid=1062&isinstall=1"), QStringLiteral("aid=1048&isinstall=1")}, 1},
      {"no bite pass yet", true, false, 3, {QStringLiteral("aid=1062&isinstall=1")}, 0},
      {"AutoInstallApps clear", false, true, 2, {}, 0},
  };
  for (const auto& c : cases) {
    HouseRun run(RunWorld(1));
    RunOptions options = HouseOptions(Ticks({0}, 1), {opt::kMoveHouse, opt::kBite});
    options.autoInstallApps = c.autoInstall;
    HouseRunSteps steps;
    int bitePasses = 0;
    // Without this assignment the step stays unset, which is how a run is told that there is no
    // bite pass.
    if (c.bitePass) steps.runBitePass = [&bitePasses](HousePlay&) { ++bitePasses; };

    run.Run(options, Accounts(1), steps);

    int houseReads = 0;
    int biteEntries = 0;
    for (const SeenRequest& request : run.harness.Requests()) {
      houseReads += IsHousePageRead(request) ? 1 : 0;
      biteEntries += request.path.startsWith(QLatin1String("/!bite/index.php&t=")) ? 1 : 0;
    }
    EXPECT_EQ(houseReads, c.expectedHouseReads) << c.name;
    EXPECT_EQ(biteEntries, c.expectedBiteEntries) << c.name;
    QStringList installs;
    for (const SeenRequest& request : run.harness.RequestsTo(QStringLiteral("/app/install.php"))) {
      installs << request.query;
    }
    EXPECT_EQ(installs, c.expectedInstalls) << c.name;
    // The step depends on its tick, not on AutoInstallApps: it runs in the last case as well.
    EXPECT_EQ(bitePasses, c.bitePass ? 1 : 0) << c.name;
  }
}

// The house entry page that links the installed game sends no install request.
TEST(HouseRun, InstalledHouseGameIsNotInstalledAgain) {
  HouseRun run(RunWorld(1));
  const QString root = run.harness.root();
  run.harness.game().interfere = [root](const SeenRequest& r) -> std::optional<ScriptedReply> {
    if (!IsHousePageRead(r)) return std::nullopt;
    // A link to the game itself, in place of the usual entry page, marks it as installed.
    return ScriptedReply{200, QStringLiteral("<a href=\"") + root + QStringLiteral("/!house/index.php?_lgmode=pri\">"), {}};
  };
  // No option is ticked, so the entry page is read because of AutoInstallApps alone.
  RunOptions options = HouseOptions(Ticks({0}, 1), {});
  options.autoInstallApps = true;

  run.Run(options, Accounts(1));

  EXPECT_TRUE(run.harness.RequestsTo(QStringLiteral("/app/install.php")).isEmpty());
  EXPECT_EQ(run.harness.Requests().size(), 6);  // log-in, home, entry, log-out, front page, counter
}

struct GardenCall {
  QString email;
  bool steal = false;
  bool help = false;
  // Needed to compare whole vectors of calls; it covers e-mail and both flags.
  bool operator==(const GardenCall&) const = default;
};

TEST(HouseRun, GardenStepsFollowTheOptions) {
  const struct {
    const char* name;
    QStringList options;
    QStringList expectedTended;
    QVector<GardenCall> expectedWorkers;
    QStringList expectedLines;
  } cases[] = {
      {"harvest, main account only", {opt::kHarvest, opt::kHarvestMainOnly}, {Email(0)}, {}, {}},
      {"harvest", {opt::kHarvest}, {Email(0), Email(1), Email(2)}, {}, {}},
      {"buy seeds", {opt::kBuySeedsAndSow}, {Email(0), Email(1), Email(2)}, {}, {}},
      {"main only, but buying seeds",
       {opt::kHarvest, opt::kHarvestMainOnly, opt::kBuySeedsAndSow},
       {Email(0), Email(1), Email(2)},
       {},
       {}},
      {"steal, main account only",
       {opt::kSteal, opt::kStealMainOnly},
       {},
       {{Email(0), true, false}},
       {QStringLiteral("偷果实")}},
      {"steal, help main account only",
       {opt::kSteal, opt::kHelpFriends, opt::kHelpMainOnly},
       {},
       {{Email(0), true, true}, {Email(1), true, false}, {Email(2), true, false}},
       {QStringLiteral("偷果实"), QStringLiteral("朋友花园帮忙"), QStringLiteral("偷果实"), QStringLiteral("偷果实")}},
      {"help", {opt::kHelpFriends}, {}, {{Email(0), false, true}, {Email(1), false, true}, {Email(2), false, true}},
       {QStringLiteral("朋友花园帮忙"), QStringLiteral("朋友花园帮忙"), QStringLiteral("朋友花园帮忙")}},
  };
  for (const auto& c : cases) {
    HouseRun run(RunWorld(3));
    QStringList tended;
    QVector<GardenCall> workers;
    HouseRunSteps steps;
    steps.tendOwnGarden = [&](HousePlay&) { tended << run.LoggedIn(); };
    steps.startFriendGardens = [&](HousePlay&, const QString& email, const QString& password, bool steal, bool help) {
      EXPECT_EQ(email, run.LoggedIn()) << c.name;
      EXPECT_EQ(password, QStringLiteral("pw-secret-") + email.mid(4, 1)) << c.name;
      workers.append({email, steal, help});
    };

    run.Run(HouseOptions(Ticks({0, 1, 2}, 3), c.options), Accounts(3), steps);

    EXPECT_EQ(tended, c.expectedTended) << c.name;
    EXPECT_EQ(workers, c.expectedWorkers) << c.name;
    QStringList gardenLines = run.Texts();
    gardenLines.removeIf([](const QString& line) {
      return line == kSeparator || line.startsWith(QStringLiteral("登录成功:")) || line == QStringLiteral("退出成功");
    });
    EXPECT_EQ(gardenLines, c.expectedLines) << c.name;
  }
}

// Until the garden and the bite game are there, their options do nothing.
TEST(HouseRun, OptionsWithoutTheirStepDoNothing) {
  HouseRun run(RunWorld(1));
  RunOptions options = HouseOptions(Ticks({0}, 1), {opt::kHarvest, opt::kBuySeedsAndSow, opt::kSteal,
                                                    opt::kHelpFriends, opt::kBite});
  // On, so that the bite application would be entered if its tick alone were enough.
  options.autoInstallApps = true;

  run.Run(options, Accounts(1));

  // No heading for stealing or helping may appear either, although both are ticked.
  EXPECT_EQ(run.Texts(), (QStringList{kSeparator, QStringLiteral("登录成功:user0@demo"), QStringLiteral("退出成功"),
                                      kSeparator}));
  for (const SeenRequest& request : run.harness.Requests()) {
    EXPECT_FALSE(request.path.contains(QLatin1String("bite"))) << request.path.toStdString();
  }
}

// Pages that fail or lack their markers, and a session the site dropped: each
// account ends its turn, the failed moves get their second try, the run ends
// as usual.
TEST(HouseRun, BrokenPagesAndADroppedSession) {
  HouseRun run(RunWorld(3));
  ScriptedHouseGame& game = run.harness.game();
  // The replies depend on who is logged in, which the scripted game tracks; the harness owns that
  // game, so the reference stays valid during the run.
  game.interfere = [&game](const SeenRequest& r) -> std::optional<ScriptedReply> {
    // Log-in requests pass untouched, so each account gets its turn and the redirect below has a
    // page to land on.
    if (r.path == QLatin1String("/login/login.php") || r.path == QLatin1String("/login/")) return std::nullopt;
    if (game.loggedIn == Email(0) && IsHousePageRead(r)) return ScriptedReply{500, {}, {}};
    // The site forgot account 1's session: every page sends it to the log-in.
    if (game.loggedIn == Email(1) && r.path != QLatin1String("/home/")) return ScriptedReply{302, {}, QStringLiteral("/login/")};
    return std::nullopt;
  };

  run.Run(HouseOptions(Ticks({0, 1, 2}, 3), {opt::kMoveHouse, opt::kWork}), Accounts(3));

  // Accounts 0 and 1 could not finish their moves and come back in the retry pass; account 2 moved
  // the first time.
  EXPECT_EQ(run.Logins(), (QStringList{Email(0), Email(1), Email(2), Email(0), Email(1)}));
  const QStringList texts = run.Texts();
  // Account 0 logs out in both passes and account 2 once.
  EXPECT_EQ(texts.count(QStringLiteral("退出成功")), 3);  // account 1's log-out lands on the log-in page
  EXPECT_EQ(texts.count(QStringLiteral("换房成功")), 1);
  // Account 2 works once, so account 0 adds a single line over its two turns.
  EXPECT_EQ(texts.count(QStringLiteral("打工成功")), 2);  // the dropped session has no job list
  // Five turns, three in the first pass and two in the retry pass, with two separators each.
  EXPECT_EQ(texts.count(kSeparator), 10);
  for (const HouseLine& line : run.harness.host.HousePane()) EXPECT_EQ(line.color, kBlue) << line.text.toStdString();
  EXPECT_EQ(run.harness.host.Hooks(), kFullRun);
  EXPECT_EQ(run.CounterHits(), 1);
}

// A failure escaping an account step ends the run: not armed, not counted, the
// controls come back and MainFirstUid is cleared.
TEST(HouseRun, FailureInAStepStillEndsTheRun) {
  HouseRun run(RunWorld(2));
  HouseRunSteps steps;
  // Thrown in the first account's turn, after MainFirstUid may have been set. RunHouse has to
  // absorb it, as the call below is expected to return normally.
  steps.runBitePass = [](HousePlay&) { throw std::runtime_error("boom"); };

  run.Run(HouseOptions(Ticks({0, 1}, 2), {opt::kMoveHouse, opt::kMainAccountFirst, opt::kBite}), Accounts(2), steps);

  EXPECT_EQ(run.harness.host.Hooks(), kCutRun);
  // The exception ends the whole run, not just one turn, so account 1 is never logged in.
  EXPECT_EQ(run.Logins(), QStringList{Email(0)});
  EXPECT_EQ(run.CounterHits(), 0);
  EXPECT_TRUE(run.harness.state.MainFirstUid.isEmpty());
}

TEST(HouseThread, RunsOneRunAtATimeAndStopsWhenDestroyed) {
  HouseHarness harness(RunWorld(2));
  harness.host.SetOptions(HouseOptions(Ticks({0, 1}, 2), {opt::kBite}));
  // Written by the worker and read by the test thread, hence atomic; the step refers to it, so it
  // is declared before the thread object.
  std::atomic<bool> entered{false};
  HouseRunSteps steps;
  // Keeps the run inside the first account's turn until a stop is requested, so the checks below
  // meet a run that is certainly in progress.
  steps.runBitePass = [&entered](HousePlay& play) {
    entered = true;
    while (!play.context.StopRequested()) QThread::msleep(1);
  };
  {
    // The block ends the thread object's life before the checks that follow; its destructor has to
    // stop the run and wait for it, or those checks would race with the worker.
    THouseThread thread(HouseGames(harness.state, harness.cycle, steps), harness.host, harness.clock, harness.settings, 0.0);
    ASSERT_TRUE(thread.Start(harness.client(), Accounts(2)));
    // A start during a run is refused and must not disturb the run under way.
    EXPECT_FALSE(thread.Start(harness.client(), Accounts(2)));
    while (!entered) QThread::msleep(1);
    EXPECT_TRUE(thread.Running());
  }
  // Stopped: the second account is not served, no arming, no counter, but the
  // controls come back.
  EXPECT_EQ(harness.host.Hooks(), kCutRun);
  EXPECT_EQ(harness.RequestsTo(QStringLiteral("/login/login.php")).size(), 1);
}

TEST(HouseThread, StartsAgainAfterARunEndedAndKeepsItsState) {
  HouseHarness harness(RunWorld(1));
  harness.host.SetOptions(HouseOptions(Ticks({0}, 1), {opt::kMoveHouse}));
  QString verifySeen;
  HouseRunSteps steps;
  // State and cycle belong to the harness and not to the thread object, so they carry over from
  // one run to the next.
  THouseThread thread(HouseGames(harness.state, harness.cycle, steps), harness.host, harness.clock, harness.settings, 0.0);
  ASSERT_TRUE(thread.Start(harness.client(), Accounts(1)));
  thread.Wait();
  EXPECT_FALSE(thread.Running());
  // Wait has returned and Running is false, which is the condition for a second start on the same
  // object.
  ASSERT_TRUE(thread.Start(harness.client(), Accounts(1)));
  thread.Wait();
  EXPECT_EQ(harness.host.Hooks(), kFullRun + kFullRun);
  EXPECT_EQ(harness.host.HouseTexts().count(QStringLiteral("换房成功")), 1);  // moved in the first run
  // Exactly one refusal: a stay that is too short returns Done, so the second run makes no retry
  // pass for it.
  EXPECT_EQ(harness.host.HouseTexts().count(QStringLiteral("居住时间不满1小时不能换房")), 1);
}

}  // namespace
}  // namespace vantuo

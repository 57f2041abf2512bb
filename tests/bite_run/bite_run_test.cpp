#include "demosite/bite_game.h"
#include "demosite/demo_site.h"
#include "games/built_in_games.h"
#include "games/house/house_state.h"
#include "run/game_run.h"
#include "storage/list_stores.h"
#include "support/recording_host.h"
#include "support/option_names.h"
#include "support/test_client.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <initializer_list>
#include <type_traits>
#include <ostream>

// Readable QStrings in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace vantuo {
namespace {

using demo::AcceptedBite;
using demo::BiteAccountState;
using demo::World;
namespace opt = testing::options;

// The site and the clock of the run both get this time, so times set relative to it, such as the
// start of a rest, mean the same to both.
constexpr qint64 kNow = 1'700'000'000;
// The pane line that closes an account's turn; TurnOf cuts there.
const QString kSeparator = QString(38, QLatin1Char('*'));

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// Friends who are no account of the site: the accounts bite them and rest in
// their rooms.
const QString kA = QStringLiteral("70000001");
const QString kB = QStringLiteral("70000002");
const QString kC = QStringLiteral("70000003");
const QString kD = QStringLiteral("70000004");
const QString kE = QStringLiteral("70000005");
// Globals of one file are initialised from top to bottom, so this list has to stay below the IDs
// it copies. The names below stand at the same indexes.
const QStringList kPeople = {kA, kB, kC, kD, kE};
const QStringList kNames = {S("阿甲"), S("阿乙"), S("阿丙"), S("阿丁"), S("阿戊")};

// Works for the five people only: for another ID indexOf gives -1, which at() does not accept.
QString NameOf(const QString& person) { return kNames.at(kPeople.indexOf(person)); }
// The number counts the bites of this pass, not of the day. A friend bitten once earlier today,
// whose second bite falls into the run, still gets the line with 1.
QString Bite1(const QString& person) { return S("咬[") + NameOf(person) + S("]1口"); }
QString Bite2(const QString& person) { return S("咬[") + NameOf(person) + S("]2口"); }
QString RestAt(const QString& person) { return S("去[") + NameOf(person) + S("]家休息"); }

// Sleep returns at once and the time does not move on. LocalTime is in UTC, so the date and hour
// do not depend on the time zone of the machine.
class StandingClock final : public Clock {
 public:
  qint64 UnixSeconds() const override { return kNow; }
  QDateTime LocalTime() const override { return QDateTime::fromSecsSinceEpoch(kNow, Qt::UTC); }
  void Sleep(int) override {}
};

// A demo site whose accounts start with no friend and no request, level 5 and
// stamina left, the five people above to befriend; the bite lists in a folder
// of their own; and house runs against it at pause scale 0, with every pause
// noted.
class DemoBiteRun {
 public:
  // If the folder or the site fails, the constructor returns early and leaves the accounts
  // unshaped, so each test asserts started() before anything else. Otherwise every account gets
  // the same plain state, and a test changes just what it is about.
  explicit DemoBiteRun(int accountCount = 2)
      : site_(demo::DemoOptions{.seed = 21, .accountCount = accountCount}),
        stores_(StorageLocation::InFolder(folder_.path(), settings)) {
    site_.SetNow(kNow);
    started_ = folder_.isValid() && site_.Start();
    bite_ = site_.FindModule<demo::BiteModule>();
    if (!started()) return;
    // Cuts the seven characters of the scheme from the root and keeps the rest, so the counter's
    // host is the demo site too.
    settings.Set(keys::kCounterHost, site_.root().mid(QStringLiteral("http://").size()));
    settings.Set(keys::kCounterI, QStringLiteral("1"));
    settings.Set(keys::kCounterC, QStringLiteral("2"));
    demoAccounts_ = site_.Accounts();
    for (const demo::DemoAccount& account : demoAccounts_) accounts.Append(account.email, account.password);
    Shape([](World& world, demo::BiteModule& bite) {
      for (qsizetype i = 0; i < kPeople.size(); ++i) bite.AddPerson(world, kPeople[i], kNames[i]);
    });
    for (int i = 0; i < accountCount; ++i) SetUp(i, 5, 10, {});
    // The observer gets the length asked for, not the scaled one: a pause of 1000 ms is noted as
    // 1000 although the scale is 0. It captures this, so the fixture must stay where it was built.
    context.SetPauseObserver([this](int ms) { pauses.append(ms); });
  }

  bool started() const { return started_ && bite_; }
  // Safe inside Shape: the accounts as the site made them.
  QString Uid(int i) const { return demoAccounts_.at(i).uid; }
  QString Email(int i) const { return demoAccounts_.at(i).email; }
  demo::DemoSite& site() { return site_; }

  // Passes on whatever f returns, also nothing at all. It dereferences bite_, so it may be called
  // only once the module has been found.
  template <typename F>
  std::invoke_result_t<F, World&, demo::BiteModule&> Shape(F&& f) {
    return site_.WithWorld([&](World& world) { return f(world, *bite_); });
  }
  // Replaces the whole state, so nothing from an earlier call survives, and the last two fields
  // start empty and zero. A test that needs an account already at rest sets that afterwards
  // through Shape.
  void SetUp(int i, int level, int stamina, const QStringList& friends, const QStringList& requests = {}) {
    const QString uid = Uid(i);
    Shape([&](World& world, demo::BiteModule& bite) {
      BiteAccountState& state = *bite.Account(world, uid);
      state = BiteAccountState{level, stamina, friends, requests, {}, 0};
    });
  }
  // Returns a copy taken at the time of the call; after a run it has to be asked for again.
  BiteAccountState State(int i) {
    const QString uid = Uid(i);
    return Shape([&](World& world, demo::BiteModule& bite) { return *bite.Account(world, uid); });
  }
  // Sets the site's count for today without adding an accepted bite, so these bites do not show up
  // in BittenBy.
  void Bitten(int i, const QString& target, int count) {
    const QString uid = Uid(i);
    Shape([&](World& world, demo::BiteModule& bite) { bite.SetBitesToday(world, uid, target, count); });
  }
  // One element for each accepted bite, in order: a friend bitten twice is in the list twice.
  QStringList BittenBy(int i) {
    const QString uid = Uid(i);
    return Shape([&](World&, demo::BiteModule& bite) {
      QStringList targets;
      for (const AcceptedBite& accepted : bite.Bites()) {
        if (accepted.biter == uid) targets << accepted.target;
      }
      return targets;
    });
  }
  QString Token(int i) {
    const QString uid = Uid(i);
    return Shape([&](World&, demo::BiteModule& bite) { return bite.TokenOf(uid); });
  }

  // The lists as the editors save them: in their files, which the pass loads.
  void SaveLists(const QStringList& priority, const QStringList& restFirst, const BiteShieldGroups& shields = {}) {
    ListStores editor(StorageLocation::InFolder(folder_.path(), settings));
    ASSERT_EQ(editor.bitePriority.Save(priority), StorageResult::Done);
    ASSERT_EQ(editor.biteRest.Save(restFirst), StorageResult::Done);
    ASSERT_EQ(editor.biteShield.Save(shields), StorageResult::Done);
  }

  // Account i alone is ticked; the house options ticked as given.
  static RunOptions Options(const QStringList& ticked, int accountCount = 2, int account = 0) {
    RunOptions options;
    CycleOptions& house = options.Of(RunKind::House);
    house.accounts = QVector<bool>(accountCount, false);
    house.accounts[account] = true;
    house.ticked = testing::NameSet(ticked);
    options.autoInstallApps = true;
    return options;
  }

  RunOutcome Run(const RunOptions& options, ListStores* stores) {
    host.SetOptions(options);
    HouseCycleState cycle;
    cycle.StartCycle();
    WorkerPool workers(host, clock, settings, 0.0);
    const GameRegistry games = BuiltInGames({cycle, &workers, stores});
    const RunOutcome outcome =
        RunCycle(RunKind::House, context, TestClient(site_.root()), games, accounts);
    workers.WaitAll();
    return outcome;
  }
  RunOutcome Run(const RunOptions& options) { return Run(options, &stores_); }

  // The lines of account i's turn after its log-in line, up to the separator.
  QStringList TurnOf(int i) const {
    const QStringList pane = host.Texts(kHousePane);
    const qsizetype start = pane.indexOf(S("登录成功:") + Email(i));
    if (start < 0) return {QStringLiteral("(no turn)")};
    const qsizetype end = pane.indexOf(kSeparator, start);
    return pane.mid(start + 1, end - start - 1);
  }
  // The requests of account i whose path (before "?") is path, in order.
  QVector<demo::DemoRequest> RequestsOf(int i, const QString& path) const {
    // The query is cut off before comparing, so a path matches with any parameters. Requests the
    // site could not assign to the account are left out; AllRequests counts those.
    QVector<demo::DemoRequest> matching;
    for (const demo::DemoRequest& request : site_.Requests()) {
      if (request.user == Email(i) && request.target.section(QLatin1Char('?'), 0, 0) == path) matching.append(request);
    }
    return matching;
  }
  // Requests to path from anybody, with a session or without.
  qsizetype AllRequests(const QString& path) const {
    // Compares the whole target, so a request with a query does not count here.
    qsizetype count = 0;
    for (const demo::DemoRequest& request : site_.Requests()) count += request.target == path ? 1 : 0;
    return count;
  }
  QList<QByteArray> Bodies(int i, const QString& path) const {
    QList<QByteArray> bodies;
    for (const demo::DemoRequest& request : RequestsOf(i, path)) bodies << request.body;
    return bodies;
  }
  // The paths account i asked for below "/~bite/", in order.
  QStringList BitePaths(int i) const {
    // Keeps the query, so the plain home page and the one opened for a friend can be told apart.
    QStringList paths;
    for (const demo::DemoRequest& request : site_.Requests()) {
      if (request.user == Email(i) && request.target.startsWith(QLatin1String("/~bite/"))) paths << request.target;
    }
    return paths;
  }

  Settings settings;
  testing::RecordingHost host;
  StandingClock clock;
  // Members are built in the order of their declaration, so this has to stay below the host, the
  // clock and the settings it is given.
  RunContext context{host, clock, settings, 0.0};
  AccountList accounts;
  QVector<int> pauses;

 private:
  // Declared before the stores, whose initialiser reads its path. Destruction runs the other way,
  // so the folder is removed after the stores are gone.
  QTemporaryDir folder_;
  demo::DemoSite site_;
  QVector<demo::DemoAccount> demoAccounts_;
  ListStores stores_;
  bool started_ = false;
  demo::BiteModule* bite_ = nullptr;
};

QByteArray Agree(const QString& id) { return (QStringLiteral("touid=") + id + QStringLiteral("&agree=1")).toUtf8(); }

TEST(BitePass, AcceptsEveryPendingRequestButTheNotice) {
  DemoBiteRun run;
  ASSERT_TRUE(run.started());
  // The notice with ID 0 stands between real requests, so it has to be skipped without ending the
  // loop: kB and kC behind it are still accepted.
  run.SetUp(0, 5, 10, {}, {kA, QStringLiteral("0"), kB, kC});

  run.Run(DemoBiteRun::Options({opt::kBite}));

  EXPECT_EQ(run.Bodies(0, QStringLiteral("/~bite/~agree.php")), (QList<QByteArray>{Agree(kA), Agree(kB), Agree(kC)}));
  EXPECT_EQ(run.State(0).requests, QStringList{QStringLiteral("0")});
  EXPECT_EQ(run.State(0).friends, (QStringList{kA, kB, kC}));
  // The new friends are bitten in the same pass.
  EXPECT_EQ(run.TurnOf(0), (QStringList{Bite1(kA), Bite1(kB), Bite1(kC), S("退出成功")}));
}

TEST(BitePass, SpentStaminaOnArrivalAcceptsThenRestsAndBitesNobody) {
  DemoBiteRun run;
  ASSERT_TRUE(run.started());
  run.SetUp(0, 5, 0, {kA, kB}, {kC});

  run.Run(DemoBiteRun::Options({opt::kBite}));

  // The request is accepted although no stamina is left, and the page of friends to bite is never
  // opened. The chosen friend's page is requested before the rest form is sent.
  EXPECT_EQ(run.BitePaths(0), (QStringList{QStringLiteral("/~bite/index.php"), QStringLiteral("/~bite/~agree.php"),
                                           QStringLiteral("/~bite/~restable.php"),
                                           QStringLiteral("/~bite/index.php?touid=") + kA,
                                           QStringLiteral("/~bite/~rest.php")}));
  EXPECT_EQ(run.TurnOf(0), (QStringList{RestAt(kA), S("退出成功")}));
  EXPECT_EQ(run.State(0).restingAt, kA);
  EXPECT_TRUE(run.BittenBy(0).isEmpty());
}

TEST(BitePass, RestingInARoomEndsThePassAfterTheRequests) {
  DemoBiteRun run;
  ASSERT_TRUE(run.started());
  // Stamina is left and there are friends to bite, so only the resting can be what ends the pass.
  run.SetUp(0, 5, 6, {kA, kB}, {kC});
  const QString me = run.Uid(0);
  run.Shape([&me](World& world, demo::BiteModule& bite) {
    BiteAccountState& state = *bite.Account(world, me);
    state.restingAt = kA;
    state.restStart = kNow - 3600;
  });

  run.Run(DemoBiteRun::Options({opt::kBite, opt::kBiteShield}));

  EXPECT_EQ(run.BitePaths(0), (QStringList{QStringLiteral("/~bite/index.php"), QStringLiteral("/~bite/~agree.php")}));
  EXPECT_EQ(run.TurnOf(0), QStringList{S("退出成功")});
  EXPECT_EQ(run.State(0).restingAt, kA);
}

TEST(BitePass, AProtectorShieldsEveryAccountItProtectsAndBitesNobody) {
  DemoBiteRun run(3);
  ASSERT_TRUE(run.started());
  run.SetUp(0, 5, 10, {kA, kB});
  const QString me = run.Uid(0);
  // Each group names a protected account first and then its protectors. This account stands second
  // in the group of account 1 and alone in that of account 2, so it sends two shields. The group
  // of kE names only kD and gives none.
  run.SaveLists({}, {},
                {{run.Uid(1), {kD, me}}, {run.Uid(2), {me}}, {kE, {kD}}});

  run.Run(DemoBiteRun::Options({opt::kBite, opt::kBiteShield}, 3));

  EXPECT_EQ(run.Bodies(0, QStringLiteral("/~bite/~shield.php")),
            (QList<QByteArray>{(QStringLiteral("touid=") + run.Uid(1) + QStringLiteral("&_=")).toUtf8(),
                               (QStringLiteral("touid=") + run.Uid(2) + QStringLiteral("&_=")).toUtf8()}));
  EXPECT_EQ(run.TurnOf(0), (QStringList{S("咬人保护大号"), S("咬人保护大号"), S("退出成功")}));
  // Friends, stamina and the bite option are all there, yet having shielded somebody keeps the
  // pass from even opening the list of friends.
  EXPECT_TRUE(run.RequestsOf(0, QStringLiteral("/~bite/~bitable.php")).isEmpty());
  EXPECT_EQ(run.Shape([&](World& world, demo::BiteModule& bite) { return bite.ShieldOf(world, run.Uid(2)); }), me);
}

TEST(BitePass, ShieldingOnlyWhereTheListNamesTheAccount) {
  DemoBiteRun run(3);
  ASSERT_TRUE(run.started());
  run.SetUp(0, 5, 10, {kA});
  // Account 0 is in no group here: account 2 is the protector and account 1 the protected one.
  run.SaveLists({}, {}, {{run.Uid(1), {run.Uid(2)}}});

  // The option on, no group naming the account: the pass goes on to biting.
  run.Run(DemoBiteRun::Options({opt::kBite, opt::kBiteShield}, 3));
  EXPECT_TRUE(run.RequestsOf(0, QStringLiteral("/~bite/~shield.php")).isEmpty());
  EXPECT_EQ(run.TurnOf(0), (QStringList{Bite1(kA), S("退出成功")}));

  // A group naming the account, the option off: no shield.
  DemoBiteRun off(3);
  ASSERT_TRUE(off.started());
  off.SetUp(0, 5, 10, {kA});
  // Now the group does name the account, but the shield option is not ticked below. Both are
  // needed for a shield.
  off.SaveLists({}, {}, {{off.Uid(1), {off.Uid(0)}}});
  off.Run(DemoBiteRun::Options({opt::kBite}, 3));
  EXPECT_TRUE(off.RequestsOf(0, QStringLiteral("/~bite/~shield.php")).isEmpty());
  EXPECT_EQ(off.BittenBy(0), QStringList{kA});
}

TEST(BitePass, BitesByLevelAndTodaysMarks) {
  const struct {
    int level;
    QStringList lines;
    QStringList bitten;
  } cases[] = {
      {9, {Bite1(kB), S("退出成功")}, {kB}},
      {10, {Bite1(kA), Bite1(kB), Bite2(kB), S("退出成功")}, {kA, kB, kB}},
  };
  for (const auto& c : cases) {
    DemoBiteRun run;
    ASSERT_TRUE(run.started());
    run.SetUp(0, c.level, 10, {kA, kB, kC});
    // With these marks level 9 leaves kA 0 bites, kB 1 and kC 0. Level 10 leaves kA 1, kB 2 and kC
    // 0, three bites and so three pauses.
    run.Bitten(0, kA, 1);
    run.Bitten(0, kC, 2);

    run.Run(DemoBiteRun::Options({opt::kBite}));

    EXPECT_EQ(run.TurnOf(0), c.lines) << c.level;
    EXPECT_EQ(run.BittenBy(0), c.bitten) << c.level;
    // 1000 ms after each bite, no other pause.
    EXPECT_EQ(run.pauses, QVector<int>(c.bitten.size(), 1000)) << c.level;
  }
}

TEST(BitePass, PriorityFriendsFirstAndWhitelistOnly) {
  const struct {
    const char* name;
    QStringList priority;
    bool whitelistOnly;
    QStringList bitten;
  } cases[] = {
      {"priority first", {kC, kA}, false, {kC, kA, kB}},
      {"no list: page order", {}, false, {kA, kB, kC}},
      {"whitelist only", {kC, kA}, true, {kC, kA}},
      {"whitelist only, empty list", {}, true, {}},
  };
  for (const auto& c : cases) {
    DemoBiteRun run;
    ASSERT_TRUE(run.started());
    run.SetUp(0, 5, 10, {kA, kB, kC});
    run.SaveLists(c.priority, {});

    // The whitelist is the priority list itself. With kC, kA on it, the page order kA, kB, kC
    // first becomes kC, kA, kB, and the option then drops kB.
    run.Run(c.whitelistOnly ? DemoBiteRun::Options({opt::kBite, opt::kBiteWhitelistOnly})
                            : DemoBiteRun::Options({opt::kBite}));

    EXPECT_EQ(run.BittenBy(0), c.bitten) << c.name;
    QStringList lines;
    for (const QString& target : c.bitten) lines << Bite1(target);
    // At level 5 each friend is bitten once at most, so every line is the one for a first bite.
    EXPECT_EQ(run.TurnOf(0), lines << S("退出成功")) << c.name;
    // Nobody to bite is no reason to rest.
    if (c.bitten.isEmpty()) {
      EXPECT_TRUE(run.RequestsOf(0, QStringLiteral("/~bite/~restable.php")).isEmpty()) << c.name;
    }
  }
}

TEST(BitePass, StaminaRunningOutStopsBitingAndRests) {
  DemoBiteRun run;
  ASSERT_TRUE(run.started());
  // Level 10 would allow two bites for each friend, but the stamina is enough for one. The second
  // bite of kA and all bites of kB and kE have to be left out.
  run.SetUp(0, 10, 1, {kA, kB, kE});

  run.Run(DemoBiteRun::Options({opt::kBite}));

  EXPECT_EQ(run.TurnOf(0), (QStringList{Bite1(kA), RestAt(kA), S("退出成功")}));
  // The single request shows that the pass stops by itself and does not run on into refusals by
  // the site.
  EXPECT_EQ(run.RequestsOf(0, QStringLiteral("/~bite/~bite.php")).size(), 1);
  EXPECT_EQ(run.State(0).restingAt, kA);
}

TEST(BitePass, RestsAtTheRestFirstFriend) {
  DemoBiteRun run;
  ASSERT_TRUE(run.started());
  // kE comes first on the page, so resting at kD can only come from the list.
  run.SetUp(0, 5, 0, {kE, kD});
  run.SaveLists({}, {kD});

  run.Run(DemoBiteRun::Options({opt::kBite}));

  EXPECT_EQ(run.TurnOf(0), (QStringList{RestAt(kD), S("退出成功")}));
  EXPECT_EQ(run.Bodies(0, QStringLiteral("/~bite/~rest.php")),
            QList<QByteArray>{(QStringLiteral("acc=") + run.Token(0) + QStringLiteral("&touid=") + kD).toUtf8()});
  EXPECT_EQ(run.State(0).restingAt, kD);
}

TEST(BitePass, AnEmptyRestablePageSendsNoRest) {
  DemoBiteRun run;
  ASSERT_TRUE(run.started());
  // No stamina and no friends: the pass looks for a place once, finds none and ends without a
  // line.
  run.SetUp(0, 5, 0, {});

  run.Run(DemoBiteRun::Options({opt::kBite}));

  EXPECT_EQ(run.RequestsOf(0, QStringLiteral("/~bite/~restable.php")).size(), 1);
  EXPECT_TRUE(run.RequestsOf(0, QStringLiteral("/~bite/~rest.php")).isEmpty());
  EXPECT_EQ(run.TurnOf(0), QStringList{S("退出成功")});
}

// The bite form byte for byte: the style page's token, the last style and the
// last position after it (the page shows last time's position above them). A
// style page without its token script: the pass sends the last token.
TEST(BitePass, BiteFormsCarryTheTokenAndTheLastChoices) {
  DemoBiteRun run;
  ASSERT_TRUE(run.started());
  run.SetUp(0, 10, 10, {kA, kB});
  run.Bitten(0, kA, 1);
  // kB's style page brings no token, so both bites of kB have to carry the one from kA's page.
  run.Shape([](World&, demo::BiteModule& bite) { bite.WithoutTokenScript(kB); });

  run.Run(DemoBiteRun::Options({opt::kBite}));

  const QString token = run.Token(0);  // kA's style page's
  // With an empty token the expected forms would also match forms sent without one, and the
  // comparison would prove nothing.
  ASSERT_FALSE(token.isEmpty());
  const auto form = [&token](const QString& id) {
    return (QStringLiteral("acc=") + token + QStringLiteral("&touid=") + id + QStringLiteral("&style=4&position=5"))
        .toUtf8();
  };
  // kA has one bite left after today's mark and kB has two, hence three forms, with kB's the same
  // both times.
  EXPECT_EQ(run.Bodies(0, QStringLiteral("/~bite/~bite.php")), (QList<QByteArray>{form(kA), form(kB), form(kB)}));
  EXPECT_EQ(run.BittenBy(0), (QStringList{kA, kB, kB}));
  EXPECT_EQ(run.TurnOf(0), (QStringList{Bite1(kA), Bite1(kB), Bite2(kB), S("退出成功")}));
}

// A failed request, a reply cut short or a session the site drops ends the
// pass without a line; the account's turn goes on with its log-out.
TEST(BitePass, FailuresEndThePassQuietly) {
  const struct {
    const char* name;
    const char* path;
    demo::Fault fault;
    int stamina;
    int bitePosts;
  } cases[] = {
      {"session dropped at the style page", "/~bite/~style.php", demo::Fault::DropSession, 10, 0},
      {"session dropped at the home page", "/~bite/index.php", demo::Fault::DropSession, 10, 0},
      {"bitable page cut short", "/~bite/~bitable.php", demo::Fault::CutShort, 10, 0},
      {"style page cut short", "/~bite/~style.php", demo::Fault::CutShort, 10, 0},
      {"bite refused by a server error", "/~bite/~bite.php", demo::Fault::ServerError, 10, 1},
      {"session dropped at the bite", "/~bite/~bite.php", demo::Fault::DropSession, 10, 1},
      {"rest refused by a server error", "/~bite/~rest.php", demo::Fault::ServerError, 0, 0},
      {"restable page cut short", "/~bite/~restable.php", demo::Fault::CutShort, 0, 0},
  };
  // The stamina picks the branch: 10 leads to the biting, 0 to the resting. A refused bite still
  // counts as one request, and as kB would be next, a count of 1 also shows that the pass did not
  // go on to the next friend.
  for (const auto& c : cases) {
    DemoBiteRun run;
    ASSERT_TRUE(run.started());
    run.SetUp(0, 5, c.stamina, {kA, kB});
    // Only the next request to the path fails, so whatever the pass sent after that would get a
    // normal answer and show up.
    run.site().FailNext(S(c.path), 1, c.fault);

    run.Run(DemoBiteRun::Options({opt::kBite}));

    EXPECT_EQ(run.TurnOf(0), QStringList{S("退出成功")}) << c.name;
    // Counted over all users, because once the session is dropped the site can no longer tell
    // whose request it is.
    EXPECT_EQ(run.AllRequests(QStringLiteral("/~bite/~bite.php")), c.bitePosts) << c.name;
    // The log-out is sent whether the site still knows the session or not.
    EXPECT_EQ(run.AllRequests(QStringLiteral("/login/logout.php")), 1) << c.name;
    // The third hook shows that the run as a whole still came to its regular end. value() gives an
    // empty text if there were fewer hooks.
    EXPECT_EQ(run.host.Hooks().value(2), QStringLiteral("EndHouseRun")) << c.name;
  }
}

// The bite application is entered before the pass when applications are added
// automatically: an account without it gets it installed and bites; without
// AutoInstallApps the game's pages offer the install only and nobody is
// bitten. The pass comes after moving and work.
TEST(BitePass, TheBiteApplicationAndThePlaceInTheTurn) {
  for (const bool autoInstall : {true, false}) {
    DemoBiteRun run;
    ASSERT_TRUE(run.started());
    run.SetUp(1, 5, 10, {kA});
    // The last two arguments tick the second account alone, the one whose friends were set up
    // above.
    RunOptions options = DemoBiteRun::Options({opt::kMoveHouse, opt::kWork, opt::kBite}, 2, 1);
    options.autoInstallApps = autoInstall;

    run.Run(options);

    // The targets of all requests in the order they arrived, so a smaller index means an earlier
    // request.
    QStringList targets;
    for (const demo::DemoRequest& request : run.site().Requests()) targets << request.target;
    // The number after t= varies, so the entry is found by pattern. A target that was never
    // requested has index -1.
    const qsizetype entry = targets.indexOf(QRegularExpression(QStringLiteral("^/!bite/index\\.php&t=\\d+$")));
    const qsizetype firstBitePage = targets.indexOf(QStringLiteral("/~bite/index.php"));
    const qsizetype work = targets.indexOf(QStringLiteral("/app/app.php?aid=1062&url=jobslist.php"));
    const QString install = QStringLiteral("/app/install.php?aid=1048&isinstall=1");
    if (autoInstall) {
      // The check for work >= 0 is needed, since a missing request has -1 and would count as
      // earlier than the others.
      EXPECT_TRUE(work >= 0 && work < entry && entry < firstBitePage) << work << " " << entry << " " << firstBitePage;
      EXPECT_TRUE(entry < targets.indexOf(install));
      EXPECT_EQ(run.BittenBy(1), QStringList{kA});
      EXPECT_TRUE(run.TurnOf(1).contains(Bite1(kA)));
    } else {
      EXPECT_LT(entry, 0);
      EXPECT_LT(targets.indexOf(install), 0);
      // The game's home page is requested even without the application, so it is the missing entry
      // and bites that tell the two cases apart.
      EXPECT_TRUE(work >= 0 && work < firstBitePage);
      EXPECT_TRUE(run.BittenBy(1).isEmpty());
      EXPECT_FALSE(run.TurnOf(1).contains(Bite1(kA)));
    }
  }
}

// Lists that cannot be read are empty lists; without stores too.
TEST(BitePass, WithoutListsPriorityAndShieldAreEmpty) {
  DemoBiteRun run;
  ASSERT_TRUE(run.started());
  run.SetUp(0, 5, 10, {kA, kB, kC});

  // The null pointer leaves the pass without any list. The friends stay in page order, and
  // although the shield option is ticked, no group names the account, so it goes on to bite.
  run.Run(DemoBiteRun::Options({opt::kBite, opt::kBiteShield}), nullptr);

  EXPECT_EQ(run.BittenBy(0), (QStringList{kA, kB, kC}));
}

}  // namespace
}  // namespace vantuo

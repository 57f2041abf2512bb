// The selling job against the demo site's garden, through the run frame.

#include "garden_run/garden_rig.h"
#include "games/garden/garden_module.h"
#include "run/run_threads.h"
#include "run/game_run.h"

#include <gtest/gtest.h>

namespace vantuo::testing {
namespace {

constexpr int kWatermelon = 23;  // 30 元 a fruit
constexpr int kCorn = 4;         // 2 元
constexpr int kPotato = 38;      // 3 元

// Three accounts whose stores a test fills, and a way to sell them through RunJob, so that the
// begin and end hooks are covered too. GardenRig::Sell calls SellFruit directly and goes round
// that frame.
class SellingRig : public GardenRig {
 public:
  SellingRig() : GardenRig(3) {}
  void Store(int i, const QMap<int, int>& fruit) {
    const QString uid = Uid(i);
    // Replaces the whole store, so an empty map clears whatever was there.
    Shape([&](demo::World& world, demo::GardenGame& game) { game.Garden(world, uid)->fruit = fruit; });
  }
  RunOutcome SellThroughTheFrame(const QVector<bool>& ticks) {
    GameRegistry games;
    games.Register(GardenModule(PlayedGardenSteps(nullptr)));
    JobRequest request;
    request.client = Client();
    // Accounts are appended in index order because accountTicks is matched to them by position.
    for (int i = 0; i < 3; ++i) request.accounts.Append(Email(i), Password(i));
    request.accountTicks = ticks;
    return RunJob(RunKind::Selling, context, games, request);
  }
  QString Sold(int i, const char* what) const {
    return QLatin1Char('[') + Email(i) + QLatin1Char(']') + QString::fromUtf8(what);
  }
  // Lists log-in attempts, not successes: a refused or repeated attempt adds its email as well.
  QStringList LoggedIn() const {
    QStringList emails;
    for (const demo::DemoRequest& request : site.Requests()) {
      if (request.target == QLatin1String("/login/login.php")) {
        // The email is the value of the first form field: the first section cuts at "&", the
        // second keeps what follows the "=".
        emails << QString::fromUtf8(request.body).section(QLatin1Char('&'), 0, 0).section(QLatin1Char('='), 1);
      }
    }
    return emails;
  }
};

// One run's hooks in order. The host keeps adding to its list, so two runs on one rig give this
// pair twice.
const QStringList kSellHooks{QStringLiteral("BeginSellRun"), QStringLiteral("EndSellRun")};

TEST(FruitSelling, SellsEveryTickedStoreAndSaysWhatItSold) {
  SellingRig rig;
  ASSERT_TRUE(rig.started());
  rig.Store(0, {{kWatermelon, 12}});
  rig.Store(1, {});  // empty: the site answers success with count 0
  rig.Store(2, {{kCorn, 5}, {kPotato, 3}});

  EXPECT_EQ(rig.SellThroughTheFrame({true, true, true}), RunOutcome::Finished);

  // 12 melons at 30 make 360; 5 corn at 2 and 3 potatoes at 3 make 8 fruit for 19. Account 1 sold
  // nothing and gets no line.
  EXPECT_EQ(rig.Lines(kHarvestPane), (QStringList{rig.Sold(0, "卖出12个，总计360元"), rig.Sold(2, "卖出8个，总计19元")}));
  EXPECT_TRUE(rig.Lines(kHousePane).isEmpty());
  EXPECT_EQ(rig.host.Hooks(), kSellHooks);
  const QByteArray t = rig.VerifyOf(0).toUtf8();
  // A single request with all=1 empties the store whatever it holds; num stays 1 although 12 fruit
  // are sold. The token is sent twice, and the comparison is exact, so the repetition belongs to
  // the expected body.
  EXPECT_EQ(rig.BodiesOf(0, GardenPath("sellfruit.php")), QList<QByteArray>{"verify=" + t + "&_=&verify=" + t + "&seedid=0&num=1&all=1"});
  // The empty store counts here too: its account is still served and logged out once.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rig.RequestsOf(i, QStringLiteral("/login/logout.php")).size(), 1) << i;
    EXPECT_TRUE(rig.Garden(rig.Uid(i)).fruit.isEmpty()) << i;
  }
  // The rig starts each garden with 100000, and the sale adds its 360.
  EXPECT_EQ(rig.Garden(rig.Uid(0)).money, 100000 + 360);
}

TEST(FruitSelling, OnlyTickedAccountsAndNoneAtAll) {
  SellingRig rig;
  ASSERT_TRUE(rig.started());
  rig.Store(0, {{kWatermelon, 1}});
  rig.Store(1, {{kWatermelon, 2}});

  rig.SellThroughTheFrame({false, true, false});
  EXPECT_EQ(rig.LoggedIn(), QStringList{rig.Email(1)});
  EXPECT_EQ(rig.Lines(kHarvestPane), QStringList{rig.Sold(1, "卖出2个，总计60元")});

  // Clears the requests but not the host's hooks, which is why the last check expects the pair
  // from both runs.
  rig.site.ClearRequests();
  // With nothing ticked the job sends no request at all, not even a log-in, but both hooks still
  // run.
  rig.SellThroughTheFrame({false, false, false});
  EXPECT_TRUE(rig.site.Requests().isEmpty());
  EXPECT_EQ(rig.host.Hooks(), kSellHooks + kSellHooks);
}

// A log-in that fails twice and then succeeds serves the account; one that
// fails for good, a garden page without a token, a refused sale and a count
// that is no number are silent, and the next account is served.
TEST(FruitSelling, SilentFailuresServeTheNextAccount) {
  // firstSold tells whether account 0 gets its line. Account 1 is expected to sell in all of these
  // cases.
  const struct {
    const char* name;
    std::function<void(SellingRig&)> spoil;
    bool firstSold;
  } cases[] = {
      {"log-in answered at the third try",
       [](SellingRig& rig) { rig.site.FailNext(QStringLiteral("/login/login.php"), 2, demo::Fault::Unreadable); }, true},
      {"log-in refused",
       [](SellingRig& rig) {
         rig.Shape([&rig](demo::World& world, demo::GardenGame&) { world.FindByUid(rig.Uid(0))->password = QStringLiteral("x"); });
       },
       false},
      {"no token", [](SellingRig& rig) { rig.site.FailNext(QStringLiteral("/app/app.php"), 1, demo::Fault::Unreadable); }, false},
      {"sale refused", [](SellingRig& rig) { rig.site.FailNext(GardenPath("sellfruit.php"), 1, demo::Fault::Unreadable); }, false},
      {"count no number",
       [](SellingRig& rig) {
         int calls = 0;
         // The counter lives in the handler itself, captured by value and kept between calls by
         // mutable. Call 1 is account 0 and gets "12x"; call 2 is account 1 and gets 3 for 90,
         // which matches its store of 3 melons at 30.
         rig.site.Handle(QStringLiteral("POST"), GardenPath("sellfruit.php"), [calls](const demo::Call&) mutable {
           return demo::Reply::Page(++calls == 1 ? QStringLiteral("<ret>succ</ret><num>12x</num><totalprice>360</totalprice>")
                                                 : QStringLiteral("<ret>succ</ret><num>3</num><totalprice>90</totalprice>"));
         });
       },
       false},
  };
  for (const auto& c : cases) {
    SellingRig rig;
    ASSERT_TRUE(rig.started());
    rig.Store(0, {{kWatermelon, 12}});
    rig.Store(1, {{kWatermelon, 3}});
    c.spoil(rig);

    EXPECT_EQ(rig.SellThroughTheFrame({true, true, false}), RunOutcome::Finished) << c.name;

    QStringList expected;
    if (c.firstSold) expected << rig.Sold(0, "卖出12个，总计360元");
    // Not conditional: the second sale is the proof that the first account's failure did not stop
    // the job.
    expected << rig.Sold(1, "卖出3个，总计90元");
    EXPECT_EQ(rig.Lines(kHarvestPane), expected) << c.name;
    EXPECT_EQ(rig.host.Hooks(), kSellHooks) << c.name;
  }
}

// The sale on its own thread, as the window starts it.
TEST(FruitSelling, TSellfruitThreadRunsTheJob) {
  SellingRig rig;
  ASSERT_TRUE(rig.started());
  rig.Store(2, {{kWatermelon, 2}});
  GameRegistry games;
  games.Register(GardenModule(PlayedGardenSteps(nullptr)));
  TSellfruitThread thread(games, rig.host, rig.clock, rig.settings, 0.0);
  JobRequest request;
  request.client = rig.Client();
  for (int i = 0; i < 3; ++i) request.accounts.Append(rig.Email(i), rig.Password(i));
  // Only the third account is ticked, so a line for account 2 also shows that ticks and accounts
  // stay aligned on this path.
  request.accountTicks = {false, false, true};

  ASSERT_TRUE(thread.StartJob(request));
  // The job runs on its own thread, so lines and hooks may be read only after this returns.
  thread.Wait();

  EXPECT_EQ(rig.Lines(kHarvestPane), QStringList{rig.Sold(2, "卖出2个，总计60元")});
  EXPECT_EQ(rig.host.Hooks(), kSellHooks);
}

// A request that fails ends the whole job: the account is logged out, the
// others are not served, and the end hook gives the button back.
TEST(FruitSelling, AFailedRequestEndsTheJob) {
  // The kind of fault matters, not the page: the same two pages answered with Unreadable in
  // SilentFailuresServeTheNextAccount cost one account its sale, while a ServerError stops the job
  // for all.
  for (const char* path : {"/app/app.php", "/house/garden/sellfruit.php"}) {
    SellingRig rig;
    ASSERT_TRUE(rig.started());
    rig.Store(0, {{kWatermelon, 12}});
    rig.Store(1, {{kWatermelon, 3}});
    rig.site.FailNext(QString::fromLatin1(path), 1, demo::Fault::ServerError);

    // The outcome is still Finished, so the caller cannot tell from it that accounts 1 and 2 were
    // left out.
    EXPECT_EQ(rig.SellThroughTheFrame({true, true, true}), RunOutcome::Finished) << path;

    EXPECT_EQ(rig.LoggedIn(), QStringList{rig.Email(0)}) << path;
    EXPECT_EQ(rig.RequestsOf(0, QStringLiteral("/login/logout.php")).size(), 1) << path;
    EXPECT_TRUE(rig.Lines(kHarvestPane).isEmpty()) << path;
    EXPECT_EQ(rig.host.Hooks(), kSellHooks) << path;
  }
}

}  // namespace
}  // namespace vantuo::testing

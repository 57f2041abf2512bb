// Friends' garden workers against the demo site's garden.

#include "garden_run/garden_rig.h"
#include "games/house/house_state.h"
#include "run/worker_pool.h"
#include "support/option_names.h"

#include <QThread>

#include <gtest/gtest.h>

namespace vantuo::testing {
namespace {

using demo::CropStage;
namespace opt = testing::options;

// The fruit counts fix the wording of the expected lines: a theft reads "3个土豆", "2个南瓜" or "2个火龙果",
// while a charity plot of tomatoes is harvested whole, as "18个番茄".
constexpr int kPotato = 38;      // 土豆, 20 fruit: 3 stolen at a time
constexpr int kPumpkin = 39;     // 南瓜, 16 fruit: 2
constexpr int kDragonFruit = 60; // 火龙果, 14 fruit: 2
constexpr int kTomato = 17;      // 番茄, 18 fruit
constexpr int kCorn = 4;

// BadInput spells this uid out inside a JSON reply, so the two must change together.
const QString kFriend = QStringLiteral("90000011");
const QString kFriendName = QStringLiteral("老王");
const QString kOtherFriend = QStringLiteral("90000012");
const QString kOtherName = QStringLiteral("阿梅");

// The rig with account 0's friend kFriend, whose garden grows corn everywhere
// but on the plots given.
class FriendGardenRig : public GardenRig {
 public:
  explicit FriendGardenRig(const QVector<Planted>& plots) : GardenRig(1) {
    AddFriendGarden(0, kFriend, kFriendName);
    PlantBusy(kFriend, plots);
  }
  // Covers plots 1 to 15, so that the plots a test does not name hold growing corn and add no
  // lines or requests of their own.
  void PlantBusy(const QString& uid, const QVector<Planted>& plots) {
    QVector<Planted> all;
    for (int n = 1; n <= 15; ++n) all.append({n, kCorn, CropStage::Growing});
    // Plot numbers start at 1 and vector positions at 0, so {7, kTomato, Ripe} replaces all[6]. An
    // n outside 1 to 15 would index past the vector.
    for (const Planted& plot : plots) all[plot.n - 1] = plot;
    Plant(uid, all);
  }
  template <class F>
  void ShapeGarden(const QString& uid, F&& f) {
    // f changes the site's own garden, not a copy such as Garden() returns. Its plots count from
    // 0: plots[1] is the plot that requests call farmnum=2.
    Shape([&](demo::World& world, demo::GardenGame& game) { f(*game.Garden(world, uid)); });
  }
  QString Own(const QString& text) const { return QLatin1Char('[') + Email(0) + QLatin1Char(']') + text; }
  QString End() const { return Own(QStringLiteral("结束")); }
  // The plots of the friend uid that havest requests named.
  QStringList HarvestedPlots(const QString& uid) const {
    // Collects what was asked for, granted or not: the refused third steal in TheDailyLimit is in
    // the list too.
    QStringList plots;
    for (const QByteArray& body : BodiesOf(0, GardenPath("havest.php"))) {
      // A body reads "fuid=90000011&farmnum=7&verify=...", so part 1 is "farmnum=7" and mid(8)
      // drops the eight characters of "farmnum=". The "&" after the uid keeps a longer uid with
      // the same beginning from matching.
      if (body.startsWith("fuid=" + uid.toUtf8() + "&")) plots << QString::fromUtf8(body.split('&').at(1).mid(8));
    }
    return plots;
  }
  // Every log-out the site received (the rig's only account; a dropped
  // session's log-out names no account).
  int Logouts() const {
    int logouts = 0;
    for (const demo::DemoRequest& request : site.Requests()) {
      logouts += request.target == QLatin1String("/login/logout.php") ? 1 : 0;
    }
    return logouts;
  }
};

TEST(FriendGardens, StealsRipeCropsByPriceLevel) {
  // A lower level lets more crops through: level 5 leaves the pumpkin alone, level 3 adds the
  // dragon fruit and level 1 the potato. With the option off the level is ignored, so level 5
  // takes all three there.
  const struct {
    const char* name;
    bool highPriceOnly;
    int level;
    QStringList stolen;
  } cases[] = {
      {"option 7 off", false, 5, {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}},
      {"level 5", true, 5, {QStringLiteral("2")}},
      {"level 3", true, 3, {QStringLiteral("2"), QStringLiteral("3")}},
      {"level 1", true, 1, {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}},
  };
  for (const auto& c : cases) {
    // A new rig for each case, because thefts, recorded requests and pane lines would carry over
    // into the next one.
    FriendGardenRig rig({{1, kPotato, CropStage::Ripe}, {2, kPumpkin, CropStage::Ripe}, {3, kDragonFruit, CropStage::Ripe}});
    ASSERT_TRUE(rig.started());
    if (c.highPriceOnly) {
      rig.Tick({opt::kSteal, opt::kStealHighPriceOnly}, c.level);
    } else {
      rig.Tick({opt::kSteal}, c.level);
    }

    rig.RunWorker(0, true, false);

    EXPECT_EQ(rig.HarvestedPlots(kFriend), c.stolen) << c.name;
    QStringList expected;
    const QStringList taken = {QStringLiteral("3个土豆"), QStringLiteral("2个南瓜"), QStringLiteral("2个火龙果")};
    // Plot "2" picks taken[1], "2个南瓜"; the list has to stay in plot order.
    for (const QString& plot : c.stolen) expected << rig.Own(QStringLiteral("偷[老王]") + taken.at(plot.toInt() - 1));
    expected << rig.End();
    EXPECT_EQ(rig.Lines(kHarvestPane), expected) << c.name;
    EXPECT_EQ(rig.Logouts(), 1) << c.name;
  }
}

TEST(FriendGardens, RequestBodies) {
  FriendGardenRig rig({{1, kPotato, CropStage::Ripe}});
  ASSERT_TRUE(rig.started());
  rig.ShapeGarden(kFriend, [](demo::DemoGarden& garden) { garden.plots[1].water = 2; });
  // Help is not ticked, yet plot 2 gets its water: whether a worker helps comes from the flag
  // passed to RunWorker, not from the option.
  rig.Tick({opt::kSteal});

  rig.RunWorker(0, true, true);

  const QByteArray v = rig.VerifyOf(0).toUtf8();
  const QByteArray f = kFriend.toUtf8();
  EXPECT_EQ(rig.BodiesOf(0, GardenPath("getfriendmature.php")), QList<QByteArray>{"verify=" + v + "&_="});
  // The account's own garden is asked for first, as fuid=0, then the friend's.
  // AnEmptyOwnRankBuysSeed24 depends on this order when it fails just the first reply.
  EXPECT_EQ(rig.BodiesOf(0, GardenPath("getconf.php")),
            (QList<QByteArray>{"verify=" + v + "&fuid=0", "verify=" + v + "&fuid=" + f}));
  EXPECT_EQ(rig.BodiesOf(0, GardenPath("havest.php")), QList<QByteArray>{"fuid=" + f + "&farmnum=1&verify=" + v + "&seedid=0"});
  EXPECT_EQ(rig.BodiesOf(0, GardenPath("water.php")), QList<QByteArray>{"fuid=" + f + "&farmnum=2&verify=" + v + "&seedid=0"});
  EXPECT_EQ(rig.Lines(kHarvestPane), (QStringList{rig.Own(QStringLiteral("偷[老王]3个土豆")),
                                                  rig.Own(QStringLiteral("帮[老王]浇水成功")), rig.End()}));
}

// Nothing is left to steal ("剩余：0"), or the account stole already
// ("已偷过"): no steal request. The friend is listed for a charity plot.
TEST(FriendGardens, NothingLeftOrStolenAlready) {
  FriendGardenRig rig({{1, kPotato, CropStage::Ripe}, {2, kPotato, CropStage::Ripe}, {6, kCorn, CropStage::Harvested}});
  ASSERT_TRUE(rig.started());
  const QString me = rig.Uid(0);
  rig.ShapeGarden(kFriend, [&me](demo::DemoGarden& garden) {
    // Ten of the potato's 20 fruit are gone, which is as much as the site lets friends take, so
    // the plot is ripe but has nothing to steal. Plot 2 is refused for the other reason: this
    // account is already among its thieves.
    garden.plots[0].stolen = 10;
    garden.plots[1].thieves.insert(me);
  });
  // Sowing is not ticked, so plot 6 puts the friend on the list without being worked and without
  // adding a line.
  rig.Tick({opt::kSteal});

  rig.RunWorker(0, true, false);

  // The own garden and the friend's. The second request shows that the friend was visited, so the
  // missing steal is the worker's decision and not a skipped visit.
  EXPECT_EQ(rig.RequestsOf(0, GardenPath("getconf.php")).size(), 2);
  EXPECT_TRUE(rig.RequestsOf(0, GardenPath("havest.php")).isEmpty());
  EXPECT_EQ(rig.Lines(kHarvestPane), QStringList{rig.End()});
}

TEST(FriendGardens, AGuardedGardenIsHelpedAndItsCharityPlotsWorked) {
  FriendGardenRig rig({{1, kPotato, CropStage::Ripe}, {7, kTomato, CropStage::Ripe}});
  ASSERT_TRUE(rig.started());
  rig.ShapeGarden(kFriend, [](demo::DemoGarden& garden) {
    // The guard rules out the ripe potato on plot 1 but not the charity plot 7, so 7 is the sole
    // harvest request.
    garden.guarded = true;
    garden.plots[1].water = 2;
  });
  rig.Tick({opt::kSteal, opt::kBuySeedsAndSow, opt::kHelpFriends});

  rig.RunWorker(0, true, true);

  EXPECT_EQ(rig.HarvestedPlots(kFriend), QStringList{QStringLiteral("7")});
  // Help comes before the charity work, and a charity plot goes through its steps in a fixed
  // order: harvest, plough, buy the seed, sow.
  EXPECT_EQ(rig.Lines(kHarvestPane),
            (QStringList{rig.Own(QStringLiteral("帮[老王]浇水成功")), rig.Own(QStringLiteral("收获[老王]爱心地18个番茄")),
                         rig.Own(QStringLiteral("耕[老王]爱心地成功")), rig.Own(QStringLiteral("买种成功")),
                         rig.Own(QStringLiteral("种[老王]爱心地成功")), rig.End()}));
  const QByteArray f = kFriend.toUtf8();
  // Seed 38 is the choice when the own garden's reply was read, with the rank of 3 that the rig
  // gives. Without that reply it is 24, as in AnEmptyOwnRankBuysSeed24.
  EXPECT_EQ(rig.BodiesOf(0, GardenPath("farmseed.php")),
            QList<QByteArray>{"verify=" + rig.VerifyOf(0).toUtf8() + "&fuid=" + f + "&farmnum=7&seedid=38"});
}

// The site answers the third steal with its daily limit: one line, no steal
// request after it in this visit (not in the next garden either), while help
// goes on as long as stealing stays ticked; unticked, the visit ends there.
TEST(FriendGardens, TheDailyLimit) {
  // The worker is ordered to steal in both rounds; the ticked option makes a difference only after
  // the site has refused.
  for (const bool stealTicked : {true, false}) {
    FriendGardenRig rig({{1, kPotato, CropStage::Ripe}, {2, kPotato, CropStage::Ripe}, {3, kPotato, CropStage::Ripe},
                         {4, kPotato, CropStage::Ripe}});
    ASSERT_TRUE(rig.started());
    rig.AddFriendGarden(0, kOtherFriend, kOtherName);
    rig.PlantBusy(kOtherFriend, {{1, kPotato, CropStage::Ripe}, {2, kPotato, CropStage::Growing}});
    // plots[4] is plot 5 here, and plots[1] below is the other friend's plot 2. Both hold growing
    // corn or potatoes, so their water can be told apart from the steals.
    rig.ShapeGarden(kFriend, [](demo::DemoGarden& garden) { garden.plots[4].water = 1; });
    rig.ShapeGarden(kOtherFriend, [](demo::DemoGarden& garden) { garden.plots[1].water = 1; });
    rig.Shape([](demo::World& world, demo::GardenGame& game) { game.SetDailyStealLimit(world, 2); });
    if (stealTicked) {
      rig.Tick({opt::kSteal, opt::kHelpFriends});
    } else {
      rig.Tick({opt::kHelpFriends});
    }

    rig.RunWorker(0, true, true);

    // With a limit of 2, plots 1 and 2 succeed, the request for plot 3 is refused, and the ripe
    // plot 4 is never asked for.
    EXPECT_EQ(rig.HarvestedPlots(kFriend), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_TRUE(rig.HarvestedPlots(kOtherFriend).isEmpty());
    QStringList expected{rig.Own(QStringLiteral("偷[老王]3个土豆")), rig.Own(QStringLiteral("偷[老王]3个土豆")),
                         rig.Own(QStringLiteral("今天不能再偷了"))};
    if (stealTicked) {
      expected << rig.Own(QStringLiteral("帮[老王]浇水成功")) << rig.Own(QStringLiteral("帮[阿梅]浇水成功"));
    }
    expected << rig.End();
    EXPECT_EQ(rig.Lines(kHarvestPane), expected) << stealTicked;
    EXPECT_EQ(rig.Logouts(), 1);
  }
}

TEST(FriendGardens, HelpWithoutStealing) {
  FriendGardenRig rig({{1, kPotato, CropStage::Ripe}});
  ASSERT_TRUE(rig.started());
  // Three waterings, one pest and two weeds still give one line per kind of help, in the order
  // water, vermin, grass.
  rig.ShapeGarden(kFriend, [](demo::DemoGarden& garden) {
    garden.plots[0].water = 3;
    garden.plots[0].vermin = 1;
    garden.plots[0].grass = 2;
  });
  rig.Tick({opt::kSteal, opt::kHelpFriends});

  // Stealing is ticked but the order says no, and the order wins: the ripe potato stays.
  rig.RunWorker(0, false, true);

  EXPECT_TRUE(rig.RequestsOf(0, GardenPath("havest.php")).isEmpty());
  EXPECT_EQ(rig.Lines(kHarvestPane),
            (QStringList{rig.Own(QStringLiteral("帮[老王]浇水成功")), rig.Own(QStringLiteral("帮[老王]捉虫成功")),
                         rig.Own(QStringLiteral("帮[老王]除草成功")), rig.End()}));
}

// A friend with ripe crops and charity work is in both lists: visited twice,
// stolen from once.
TEST(FriendGardens, AFriendInBothListsIsVisitedTwice) {
  FriendGardenRig rig({{1, kPotato, CropStage::Ripe}, {6, kCorn, CropStage::Harvested}});
  ASSERT_TRUE(rig.started());
  rig.Tick({opt::kSteal});

  rig.RunWorker(0, true, false);

  // The fuid in this body tells the friend's garden from the account's own, which is requested
  // with fuid=0 and must not be counted as a visit.
  const QByteArray friendConf = "verify=" + rig.VerifyOf(0).toUtf8() + "&fuid=" + kFriend.toUtf8();
  EXPECT_EQ(rig.BodiesOf(0, GardenPath("getconf.php")).count(friendConf), 2);
  EXPECT_EQ(rig.HarvestedPlots(kFriend), QStringList{QStringLiteral("1")});
}

// Without the own rank (its garden reply failed) a charity plot buys seed "24".
TEST(FriendGardens, AnEmptyOwnRankBuysSeed24) {
  FriendGardenRig rig({{6, kCorn, CropStage::Harvested}});
  ASSERT_TRUE(rig.started());
  rig.site.FailNext(GardenPath("getconf.php"), 1, demo::Fault::Unreadable);  // the own one comes first
  rig.Tick({opt::kBuySeedsAndSow});

  // Neither stealing nor helping is ordered. The charity plot is worked all the same, because that
  // depends on the sowing option.
  rig.RunWorker(0, false, false);

  EXPECT_EQ(rig.BodiesOf(0, GardenPath("buyseed.php")),
            QList<QByteArray>{"verify=" + rig.VerifyOf(0).toUtf8() + "&num=1&seedid=24"});
  EXPECT_EQ(rig.Lines(kHarvestPane),
            (QStringList{rig.Own(QStringLiteral("耕[老王]爱心地成功")), rig.Own(QStringLiteral("买种成功")),
                         rig.Own(QStringLiteral("种[老王]爱心地成功")), rig.End()}));
}

// Broken replies, a dropped session, a wrong password: the worker ends its
// visit, logs out when it was logged in, and always ends with its line.
TEST(FriendGardens, BadInput) {
  const auto replyWith = [](const QString& body) {
    // The body is captured by value: the handler answers during the run, long after the temporary
    // string passed in here is gone.
    return [body](const demo::Call&) { return demo::Reply::Page(body); };
  };
  // loggedIn decides whether one log-out or none is expected. friendVisited says whether a garden
  // request follows the one for the own garden.
  const struct {
    const char* name;
    std::function<void(GardenRig&)> spoil;
    bool loggedIn;
    bool friendVisited;
  } cases[] = {
      {"friend list no object",
       [&](GardenRig& rig) { rig.site.Handle(QStringLiteral("POST"), GardenPath("getfriendmature.php"), replyWith(QStringLiteral("[]"))); },
       true, false},
      {"friend list without friend",
       [&](GardenRig& rig) {
         // The friend's uid appears under "share" alone. Without a "friend" entry in the reply
         // nobody is visited, not even the friend who is named there.
         rig.site.Handle(QStringLiteral("POST"), GardenPath("getfriendmature.php"),
                         replyWith(QStringLiteral(R"({"share":[{"uid":"90000011","realname":"x"}]})")));
       },
       true, false},
      {"garden replies without success",
       [](GardenRig& rig) { rig.site.FailNext(GardenPath("getconf.php"), 2, demo::Fault::Unreadable); }, true, true},
      {"a garden reply cut short",
       [&](GardenRig& rig) {
         // The handler answers for the own garden and the friend's alike. The text breaks off
         // inside the first item, and the water count already in it must not lead to a help line.
         rig.site.Handle(QStringLiteral("POST"), GardenPath("getconf.php"),
                         replyWith(QStringLiteral("<root><ret>succ</ret><rank>3</rank><items><item><water>5</water><cropsid>10")));
       },
       true, true},
      {"session dropped", [](GardenRig& rig) { rig.site.FailNext(GardenPath("getfriendmature.php"), 1, demo::Fault::DropSession); },
       true, false},
      {"server error", [](GardenRig& rig) { rig.site.FailNext(GardenPath("getconf.php"), 2, demo::Fault::ServerError); },
       true, false},
      {"wrong password",
       [](GardenRig& rig) {
         // The password changes in the site's world only. The rig copied its accounts when it was
         // built, so the worker logs in with the old one.
         rig.Shape([&rig](demo::World& world, demo::GardenGame&) { world.FindByUid(rig.Uid(0))->password = QStringLiteral("changed"); });
       },
       false, false},
  };
  for (const auto& c : cases) {
    FriendGardenRig rig({{1, kPotato, CropStage::Ripe}});
    ASSERT_TRUE(rig.started());
    rig.Tick({opt::kSteal, opt::kHelpFriends, opt::kBuySeedsAndSow});
    c.spoil(rig);

    rig.RunWorker(0, true, true);

    EXPECT_EQ(rig.Lines(kHarvestPane), QStringList{rig.End()}) << c.name;
    EXPECT_EQ(rig.Logouts(), c.loggedIn ? 1 : 0) << c.name;
    EXPECT_TRUE(rig.RequestsOf(0, GardenPath("havest.php")).isEmpty()) << c.name;
    // The first request is for the own garden, so a second one means that the friend's was opened.
    // An unreadable own reply lets the visit go on, while a server error ends it there.
    EXPECT_EQ(rig.RequestsOf(0, GardenPath("getconf.php")).size() > 1, c.friendVisited) << c.name;
    if (!c.loggedIn) {
      for (const demo::DemoRequest& request : rig.site.Requests()) {
        EXPECT_FALSE(request.target.startsWith(QStringLiteral("/house/garden/"))) << c.name;
      }
    }
  }
}

// Workers belong to the pool: a stop request ends a visit at its next pause,
// and the worker still logs out and says it ended.
TEST(FriendGardens, AStopEndsAWorkerAtItsNextPause) {
  // The plain rig, since five friends are needed to make the visit long enough to be interrupted.
  GardenRig rig(1);
  ASSERT_TRUE(rig.started());
  for (int i = 0; i < 5; ++i) {
    const QString uid = QString::number(91000000 + i);
    rig.AddFriendGarden(0, uid, QStringLiteral("朋友%1").arg(i));
    rig.Plant(uid, {{1, kPotato, CropStage::Ripe}});
  }
  rig.Tick({opt::kSteal});
  // Each pause of 50 ms lasts 1 s here: a visit that did not stop takes 10 s.
  SystemClock clock;
  WorkerPool workers(rig.host, clock, rig.settings, 20.0);
  ASSERT_TRUE(StartFriendGardens(workers, rig.Client(), FriendGardenOrder{rig.Email(0), rig.Password(0), true, false}));
  while (rig.RequestsOf(0, GardenPath("getfriendmature.php")).isEmpty()) QThread::msleep(5);

  // The loop above has seen the friend list requested, so the stop reaches a visit under way and
  // not a worker that has yet to log in.
  workers.RequestStop();
  workers.WaitAll();

  EXPECT_LE(rig.RequestsOf(0, GardenPath("getconf.php")).size(), 2);  // the own and at most one friend's
  EXPECT_EQ(rig.RequestsOf(0, QStringLiteral("/login/logout.php")).size(), 1);
  // A theft from the first friend may or may not have come before the stop, so only the last line
  // is certain.
  EXPECT_EQ(rig.Lines(kHarvestPane).last(), QLatin1Char('[') + rig.Email(0) + QStringLiteral("]结束"));
}

}  // namespace
}  // namespace vantuo::testing

// The demo site's garden as a client meets it: its page and token, crops on
// the demo clock, the rules of stealing, charity plots, the seed shop and the
// fruit sale.

#include "demosite/demo_site.h"
#include "demosite/garden_game.h"
#include "session/scraping.h"
#include "session/site_session.h"
#include "support/test_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

namespace vantuo::demo {
namespace {

constexpr qint64 kNow = 1'700'000'000;
constexpr qint64 kHour = 3600;
const QString kGardener = QStringLiteral("93000001");

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// Looks for the exact tag, so a refusal, a page without ret and the (failed) text from Post all
// count as no success.
bool IsSuccess(const QString& reply) { return reply.contains(QLatin1String("<ret>succ</ret>")); }

// A whole garden reply around inner.
QString Xml(const QString& inner) {
  return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><root>") + inner + QStringLiteral("</root>");
}

// Two accounts with the house application and bare gardens of rank 3, friends
// of each other and of one gardener; a session per account.
class GardenSite : public ::testing::Test {
 protected:
  void SetUp() override {
    site.SetNow(kNow);
    ASSERT_TRUE(site.Start());
    game = site.FindModule<GardenGame>();
    ASSERT_NE(game, nullptr);
    site.WithWorld([this](World& world) {
      game->AddGardener(world, kGardener, S("花婶"));
      for (DemoAccount& account : world.accounts()) {
        account.installedApps.insert(apps::kHouse);
        game->ClearGarden(world, account.uid);
        DemoGarden* garden = game->Garden(world, account.uid);
        garden->rank = 3;
        garden->money = 1000;
        garden->friends.clear();
        for (const DemoAccount& other : world.accounts()) {
          if (other.uid != account.uid) garden->friends.append(other.uid);
        }
        garden->friends.append(kGardener);
      }
    });
    for (const DemoAccount& account : site.Accounts()) {
      uids.append(account.uid);
      auto session = std::make_unique<SiteSession>(TestClient(site.root()));
      ASSERT_TRUE(session->Login(account.email, account.password));
      sessions.push_back(std::move(session));
    }
  }

  // Runs f on the world and the game inside WithWorld and returns by value. GardenOf relies on
  // that to give a copy that does not follow later changes.
  template <class F>
  auto Shape(F&& f) {
    return site.WithWorld([this, &f](World& world) { return f(world, *game); });
  }
  DemoGarden GardenOf(const QString& uid) {
    return Shape([&uid](World& world, GardenGame& g) { return *g.Garden(world, uid); });
  }
  // Read anew for each Post, so the token sent is the account's current one.
  QString Verify(int i) { return GardenOf(uids.at(i)).verify; }
  void Plant(const QString& uid, int n, int seed, CropStage stage) {
    // ASSERT_TRUE leaves just the lambda: a planting that fails is reported, but the test goes on.
    Shape([&](World& world, GardenGame& g) { ASSERT_TRUE(g.Plant(world, uid, n, seed, stage)); });
  }
  // A garden request of account i with the form lines after its token.
  QString Post(int i, const char* name, const QStringList& form) {
    // The token goes first, then the caller's lines. A request without an answer gives a text that
    // holds no ret, which IsSuccess takes as failure and which shows up in the test's messages.
    return sessions.at(i)
        ->PostForm(QStringLiteral("/house/garden/") + QLatin1String(name), QStringList{QStringLiteral("verify=") + Verify(i)} + form)
        .value_or(QStringLiteral("(failed)"));
  }
  // fuid 0 means the account's own garden. seedid is 0 since harvesting, ploughing and caring work
  // on what the plot already holds.
  QString OnPlot(int i, const char* name, const QString& fuid, int n) {
    return Post(i, name, {QStringLiteral("fuid=") + fuid, QStringLiteral("farmnum=%1").arg(n), QStringLiteral("seedid=0")});
  }
  // The block of plot n in a garden reply.
  static QString Block(const QString& reply, int n) {
    QString rest = reply;
    // Plots count from 1 and must come in order, at least n of them. Each round drops the text up
    // to and including the next closing tag, which is 7 characters long; for n = 3 two plots are
    // dropped and the third is then extracted.
    for (int k = 1; k < n; ++k) rest = rest.mid(rest.indexOf(QStringLiteral("</item>")) + 7);
    return ExtractBetween(rest, QStringLiteral("<item>"), QStringLiteral("</item>"));
  }
  static QString Value(const QString& text, const QString& name) {
    return ExtractBetween(text, QLatin1Char('<') + name + QLatin1Char('>'), QStringLiteral("</") + name + QLatin1Char('>'));
  }
  QString Conf(int i, const QString& fuid) { return Post(i, "getconf.php", {QStringLiteral("fuid=") + fuid}); }

  DemoSite site{DemoOptions{.seed = 31, .accountCount = 2}};
  GardenGame* game = nullptr;
  QStringList uids;
  std::vector<std::unique_ptr<SiteSession>> sessions;
};

TEST_F(GardenSite, PageTokenSessionAndInstall) {
  const QString page = sessions.at(0)->Get(QStringLiteral("/app/app.php?aid=1062&url=garden/index.php&t=5")).value_or(QString());
  EXPECT_EQ(ExtractBetween(page, QStringLiteral("var g_verify = \""), QStringLiteral("\"")), Verify(0));
  EXPECT_NE(Verify(0), Verify(1));

  EXPECT_TRUE(IsSuccess(Conf(0, QStringLiteral("0"))));
  // Another account's token, no token, no session.
  EXPECT_EQ(sessions.at(0)->PostForm(QStringLiteral("/house/garden/getconf.php"),
                                     {QStringLiteral("verify=") + Verify(1), QStringLiteral("fuid=0")}),
            Xml(S("<ret>fail</ret><reason>验证失败，请刷新页面</reason>")));
  SiteSession stranger(TestClient(site.root()));
  const std::optional<QString> anonymous =
      stranger.PostForm(QStringLiteral("/house/garden/getconf.php"), {QStringLiteral("verify=") + Verify(0), QStringLiteral("fuid=0")});
  EXPECT_FALSE(anonymous.value_or(QString()).contains(QStringLiteral("<ret>")));
  EXPECT_EQ(stranger.FinalAddress(), site.root() + QStringLiteral("/"));

  // Without the house application the garden page is the install page.
  site.WithWorld([this](World& world) { world.FindByUid(uids.at(1))->installedApps.remove(apps::kHouse); });
  const QString install = sessions.at(1)->Get(QStringLiteral("/app/app.php?aid=1062&url=garden/index.php&t=5")).value_or(QString());
  EXPECT_FALSE(install.contains(QStringLiteral("g_verify")));
}

// An account the world gains later gets a bare garden the moment a friend
// looks at it, while the friend's own garden is in use.
TEST_F(GardenSite, AnAccountAddedLaterGetsABareGarden) {
  const QString late = QStringLiteral("12345678");
  site.WithWorld([&](World& world) {
    // Appended straight to the accounts, without a garden. The first getconf has to make one while
    // the viewer's garden is being used, so the making must not move or drop that garden; the
    // second round finds it in place.
    world.accounts().append(DemoAccount{QStringLiteral("late@vantuo.demo"), QStringLiteral("pw+late"), late, S("晚到"), {apps::kHouse}});
    game->Garden(world, uids.at(0))->friends.append(late);
  });
  for (int round = 0; round < 2; ++round) {
    const QString conf = Conf(0, late);
    EXPECT_TRUE(IsSuccess(conf)) << conf.toStdString();
    EXPECT_EQ(Value(Block(conf, 15), QStringLiteral("cropsid")), QStringLiteral("0"));
  }
  EXPECT_EQ(GardenOf(uids.at(0)).friends.last(), late);
}

TEST_F(GardenSite, CropsGrowRipenAndWitherOnTheDemoClock) {
  // cropsstatus runs 1 growing, 2 ripe, 3 harvested, with -1 for withered. The crop is ripe at
  // exactly 6 hours, its owner's harvest gives all 20 fruit, and ploughing empties the plot, which
  // then reads cropsid 0.
  Plant(uids.at(0), 1, 4, CropStage::Growing);  // 玉米: 6 hours
  const auto stage = [this] { return Value(Block(Conf(0, QStringLiteral("0")), 1), QStringLiteral("cropsstatus")); };
  EXPECT_EQ(stage(), QStringLiteral("1"));
  EXPECT_TRUE(Value(Block(Conf(0, QStringLiteral("0")), 1), QStringLiteral("crops")).contains(S("距离成熟：6小时0分")));
  site.Advance(6 * kHour);
  EXPECT_EQ(stage(), QStringLiteral("2"));
  EXPECT_EQ(OnPlot(0, "havest.php", QStringLiteral("0"), 1), Xml(S("<ret>succ</ret><num>20</num><seedname>玉米</seedname>")));
  EXPECT_EQ(stage(), QStringLiteral("3"));
  EXPECT_TRUE(IsSuccess(OnPlot(0, "plough.php", QStringLiteral("0"), 1)));
  EXPECT_EQ(Value(Block(Conf(0, QStringLiteral("0")), 1), QStringLiteral("cropsid")), QStringLiteral("0"));

  Plant(uids.at(0), 2, 4, CropStage::Ripe);
  site.Advance(48 * kHour);
  EXPECT_EQ(Value(Block(Conf(0, QStringLiteral("0")), 2), QStringLiteral("cropsstatus")), QStringLiteral("-1"));
  EXPECT_TRUE(IsSuccess(OnPlot(0, "plough.php", QStringLiteral("0"), 2)));
}

TEST_F(GardenSite, GrowingPlotsNeedCareAsTheClockMoves) {
  // Which plots come to need care is not fixed here, so all 15 are planted and at least one must
  // need water. Stopping at 18 of the 20 hours keeps the crops growing.
  for (int n = 1; n <= 15; ++n) Plant(uids.at(0), n, 23, CropStage::Growing);  // 西瓜: 20 hours
  const QString before = Conf(0, QStringLiteral("0"));
  site.Advance(18 * kHour);
  const QString after = Conf(0, QStringLiteral("0"));
  int needs = 0;
  for (int n = 1; n <= 15; ++n) {
    EXPECT_EQ(Value(Block(before, n), QStringLiteral("water")), QStringLiteral("5"));
    const QString block = Block(after, n);
    // 5 is full water. Care is requested just where the reply shows a need, because a plot at full
    // water refuses more.
    if (Value(block, QStringLiteral("water")) != QLatin1String("5")) {
      ++needs;
      EXPECT_TRUE(IsSuccess(OnPlot(0, "water.php", QStringLiteral("0"), n)));
    }
    if (Value(block, QStringLiteral("vermin")) != QLatin1String("0")) {
      EXPECT_TRUE(IsSuccess(OnPlot(0, "antivermin.php", QStringLiteral("0"), n)));
    }
    if (Value(block, QStringLiteral("grass")) != QLatin1String("0")) {
      EXPECT_TRUE(IsSuccess(OnPlot(0, "antigrass.php", QStringLiteral("0"), n)));
    }
  }
  EXPECT_GT(needs, 0);
  // Plot 1 either kept its full water or was refilled in the loop, so this request is refused in
  // both cases.
  EXPECT_EQ(OnPlot(0, "water.php", QStringLiteral("0"), 1).contains(QStringLiteral("<ret>succ</ret>")), false);
}

TEST_F(GardenSite, StealingIsLimitedPerCropPerDayAndByTheGuard) {
  Plant(uids.at(1), 1, 38, CropStage::Ripe);  // 土豆: 20 fruit, half may be stolen
  Plant(uids.at(1), 2, 38, CropStage::Ripe);
  Plant(uids.at(1), 3, 38, CropStage::Ripe);
  const QString friendUid = uids.at(1);
  // Half of the 20 fruit may be stolen, so 10 are on offer. One theft takes 3 and leaves 7 on
  // offer; the owner's harvest at the end still gets 20 - 3 = 17.
  EXPECT_TRUE(Value(Block(Conf(0, friendUid), 1), QStringLiteral("crops")).contains(S("剩余：10&lt;br")));
  EXPECT_EQ(OnPlot(0, "havest.php", friendUid, 1), Xml(S("<ret>succ</ret><stealnum>3</stealnum><seedname>土豆</seedname>")));
  const QString crops = Value(Block(Conf(0, friendUid), 1), QStringLiteral("crops"));
  EXPECT_TRUE(crops.contains(S("剩余：7&lt;br"))) << crops.toStdString();
  EXPECT_TRUE(crops.contains(S("已偷过")));
  EXPECT_EQ(OnPlot(0, "havest.php", friendUid, 1), Xml(S("<ret>fail</ret><reason>已经偷过了</reason>")));
  EXPECT_EQ(GardenOf(uids.at(0)).fruit.value(38), 3);

  // The theft from plot 1 is the day's first and plot 2 the second, so plot 3 meets the limit of
  // 2. A day later the count starts anew.
  Shape([](World& world, GardenGame& g) { g.SetDailyStealLimit(world, 2); });
  EXPECT_TRUE(IsSuccess(OnPlot(0, "havest.php", friendUid, 2)));
  EXPECT_EQ(OnPlot(0, "havest.php", friendUid, 3), Xml(S("<ret>fail</ret><reason>今天不能再偷了</reason>")));
  site.Advance(24 * kHour);  // the next day, the crops still ripe
  EXPECT_TRUE(IsSuccess(OnPlot(0, "havest.php", friendUid, 3)));

  Shape([&friendUid](World& world, GardenGame& g) { g.Garden(world, friendUid)->guarded = true; });
  // A fresh ripe plot, on a day with one of two thefts used, leaves the guard as the reason for
  // the refusal.
  Plant(friendUid, 4, 38, CropStage::Ripe);
  const QString guarded = Conf(0, friendUid);
  EXPECT_TRUE(guarded.contains(QStringLiteral("/garden/tools/f_cailaobo2.swf</careurl>")));
  EXPECT_FALSE(IsSuccess(OnPlot(0, "havest.php", friendUid, 4)));

  // The owner harvests what is left; nobody else's garden may be visited.
  EXPECT_EQ(OnPlot(1, "havest.php", QStringLiteral("0"), 1), Xml(S("<ret>succ</ret><num>17</num><seedname>土豆</seedname>")));
  EXPECT_FALSE(IsSuccess(Conf(0, QStringLiteral("99999999"))));
}

TEST_F(GardenSite, CharityPlotsAreWorkedByFriendsTheOthersOnlyByTheOwner) {
  const QString friendUid = uids.at(1);
  // Plot 6 is a charity plot: the visitor gets all 18 fruit, not a share, and may plough it. Plot
  // 1 is harvested too, yet ploughing it is refused to a friend.
  Plant(friendUid, 6, 17, CropStage::Ripe);       // 番茄: 18 fruit
  Plant(friendUid, 1, 17, CropStage::Harvested);  // a normal plot
  EXPECT_EQ(OnPlot(0, "havest.php", friendUid, 6), Xml(S("<ret>succ</ret><stealnum>18</stealnum><seedname>番茄</seedname>")));
  EXPECT_TRUE(IsSuccess(OnPlot(0, "plough.php", friendUid, 6)));
  EXPECT_FALSE(IsSuccess(OnPlot(0, "plough.php", friendUid, 1)));
  // Sowing needs a seed in the visitor's own store, so it fails until one is bought. One seed is
  // one sowing: the last try finds the plot taken and the store empty.
  EXPECT_FALSE(IsSuccess(Post(0, "farmseed.php", {QStringLiteral("fuid=") + friendUid, QStringLiteral("farmnum=6"), QStringLiteral("seedid=38")})));
  EXPECT_TRUE(IsSuccess(Post(0, "buyseed.php", {QStringLiteral("num=1"), QStringLiteral("seedid=38")})));
  EXPECT_TRUE(IsSuccess(Post(0, "farmseed.php", {QStringLiteral("fuid=") + friendUid, QStringLiteral("farmnum=6"), QStringLiteral("seedid=38")})));
  EXPECT_EQ(Value(Block(Conf(0, friendUid), 6), QStringLiteral("seedid")), QStringLiteral("38"));
  EXPECT_FALSE(IsSuccess(Post(0, "farmseed.php", {QStringLiteral("fuid=") + friendUid, QStringLiteral("farmnum=6"), QStringLiteral("seedid=38")})));
}

TEST_F(GardenSite, TheSeedShopAndTheRankProbe) {
  // rank and seed41 are separate conditions. Rank 3 is too low for 40 even with seed41 set, and
  // rank 4 cannot buy 41 without it. Seed 24 is sold even at rank 1. The last three rows use rank
  // 12, so that rank is not what refuses them.
  const struct {
    const char* name;
    int rank;
    bool seed41;
    qint64 money;
    const char* seed;
    bool sold;
  } cases[] = {
      {"rank 3 buys 38", 3, false, 1000, "38", true},
      {"rank 3 may not buy 40", 3, true, 1000, "40", false},
      {"rank 4 buys 40", 4, false, 1000, "40", true},
      {"41 only when unlocked", 4, false, 1000, "41", false},
      {"41 unlocked", 4, true, 1000, "41", true},
      {"24 for every rank", 1, false, 1000, "24", true},
      {"no money", 12, false, 10, "23", false},
      {"unknown seed", 12, false, 1000, "999", false},
      {"not a number", 12, false, 1000, "x", false},
  };
  for (const auto& c : cases) {
    Shape([&](World& world, GardenGame& g) {
      DemoGarden* garden = g.Garden(world, uids.at(0));
      garden->rank = c.rank;
      garden->seed41 = c.seed41;
      garden->money = c.money;
      // Without this a seed bought in an earlier case would show up in the store of a case that
      // must leave it empty.
      garden->seeds.clear();
    });
    const QString bought = Post(0, "buyseed.php", {QStringLiteral("num=1"), QStringLiteral("seedid=") + QString::fromUtf8(c.seed)});
    EXPECT_EQ(IsSuccess(bought), c.sold) << c.name << bought.toStdString();
    const QString store = Post(0, "myseedlist.php", {QStringLiteral("page=1")});
    EXPECT_TRUE(IsSuccess(store)) << c.name;
    EXPECT_EQ(store.contains(QStringLiteral("<item>")), c.sold) << c.name;
    if (c.sold) {
      EXPECT_EQ(Value(store, QStringLiteral("seedid")), QString::fromUtf8(c.seed)) << c.name;
    }
    // A harvest post with the token alone serves as a probe: the reply names seed 41 when it is
    // unlocked and 40 when not, whatever the rank.
    const QString probe = Post(0, "havest.php", {});
    EXPECT_TRUE(probe.contains(c.seed41 ? QStringLiteral("<seedid>41</seedid>") : QStringLiteral("<seedid>40</seedid>"))) << c.name;
  }
}

TEST_F(GardenSite, FriendsWithRipeCropsAndTheFruitSale) {
  // Ripe crops put an account in the friend list; the gardener's harvested charity plot, which a
  // visitor may plough, puts her in share. Each appears in one list.
  Plant(uids.at(1), 1, 38, CropStage::Ripe);      // something to steal
  Plant(kGardener, 7, 38, CropStage::Harvested);  // charity work only
  const std::optional<QString> list = sessions.at(0)->PostForm(QStringLiteral("/house/garden/getfriendmature.php"),
                                                               {QStringLiteral("verify=") + Verify(0) + QStringLiteral("&_=")});
  ASSERT_TRUE(list);
  const QJsonObject object = QJsonDocument::fromJson(list->toUtf8()).object();
  EXPECT_EQ(object.value(QStringLiteral("share")).toArray(),
            (QJsonArray{QJsonObject{{QStringLiteral("uid"), kGardener}, {QStringLiteral("realname"), S("花婶")}}}));
  const QJsonArray ripe = object.value(QStringLiteral("friend")).toArray();
  ASSERT_EQ(ripe.size(), 1);
  EXPECT_EQ(ripe.at(0).toObject().value(QStringLiteral("uid")).toString(), uids.at(1));

  // 12 + 5 gives the 17 in the reply. seedid 0 names no single crop and is refused until all=1 is
  // added; that refusal sold nothing, so the full 17 are still there.
  Shape([this](World& world, GardenGame& g) { g.Garden(world, uids.at(0))->fruit = {{23, 12}, {4, 5}}; });
  EXPECT_FALSE(IsSuccess(Post(0, "sellfruit.php", {QStringLiteral("seedid=0&num=1")})));
  const QString sold = Post(0, "sellfruit.php", {QStringLiteral("verify=") + Verify(0), QStringLiteral("seedid=0&num=1&all=1")});
  EXPECT_EQ(sold, Xml(QStringLiteral("<ret>succ</ret><num>17</num><totalprice>370</totalprice>")));
  // The sale pays exactly its total price. It also empties the fruit store, so the next sale
  // succeeds with 0 fruit and a price of 0.
  EXPECT_EQ(GardenOf(uids.at(0)).money, 1000 + 370);
  EXPECT_EQ(Post(0, "sellfruit.php", {QStringLiteral("seedid=0&num=1&all=1")}),
            Xml(QStringLiteral("<ret>succ</ret><num>0</num><totalprice>0</totalprice>")));
}

}  // namespace
}  // namespace vantuo::demo

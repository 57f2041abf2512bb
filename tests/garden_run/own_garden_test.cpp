// The own garden against the demo site's garden.

#include "garden_run/garden_rig.h"
#include "games/house/house_state.h"
#include "support/option_names.h"

#include <QMap>

#include <gtest/gtest.h>

namespace vantuo::testing {
namespace {

using demo::CropStage;
namespace opt = testing::options;

constexpr int kCorn = 4;        // 玉米, 20 fruit
constexpr int kTomato = 17;     // 番茄, 18 fruit
// Eggplant and pepper serve as stored seeds, not as crops: with both in the store, seed 16 is the
// one expected to be sown.
constexpr int kEggplant = 16;
constexpr int kPepper = 28;

// Every plot grows corn, but for the plots given: nothing to do elsewhere.
QVector<Planted> BusyGardenWith(const QVector<Planted>& plots) {
  // Fills plots 1 to 15, then lays the given ones over them at index n - 1, so plot 7 lands at
  // all[6]. A number outside 1 to 15 would index past the list; of two entries for one plot the
  // later one stays.
  QVector<Planted> all;
  for (int n = 1; n <= 15; ++n) all.append({n, kCorn, CropStage::Growing});
  for (const Planted& plot : plots) all[plot.n - 1] = plot;
  return all;
}

// The value of a form field in each body.
QStringList Field(const QList<QByteArray>& bodies, const QByteArray& name) {
  // Splits a body at '&' and takes what follows the name and '=': for farmnum, the item farmnum=2
  // gives 2. A body without the field adds nothing, so the result may be shorter than bodies.
  // Values are not percent-decoded.
  QStringList values;
  for (const QByteArray& body : bodies) {
    for (const QByteArray& item : body.split('&')) {
      if (item.startsWith(name + '=')) values << QString::fromUtf8(item.mid(name.size() + 1));
    }
  }
  return values;
}

// Pairs plots and seeds by position, which holds as long as every sowing body carries both fields
// once; farmnum=7 with seedid=38 becomes 7:38.
QStringList Sown(const QList<QByteArray>& bodies) {
  QStringList sown;
  const QStringList plots = Field(bodies, "farmnum");
  const QStringList seeds = Field(bodies, "seedid");
  for (qsizetype i = 0; i < plots.size() && i < seeds.size(); ++i) sown << plots.at(i) + QLatin1Char(':') + seeds.at(i);
  return sown;
}

TEST(OwnGarden, HarvestPloughSowByRankStoreAndOption) {
  const struct {
    const char* name;
    int rank;
    // Matters at rank 4 in these cases: 41 is bought when it is set, 40 when it is not.
    bool seed41;
    QVector<Planted> plots;
    QMap<int, int> store;
    bool sow;
    qint64 money;
    QStringList lines;
    // The seed of each buying request, refused ones too: with no money, plots 2 and 4 both ask for
    // 38, though the pane is expected to show one failure line.
    QStringList bought;
    QStringList sown;
  } cases[] = {
      {"rank 3 buys 38", 3, false, {{1, 0, CropStage::None}}, {}, true, 100000,
       {QStringLiteral("买种成功"), QStringLiteral("种地成功")}, {QStringLiteral("38")}, {QStringLiteral("1:38")}},
      {"rank 4 with 41", 4, true, {{1, 0, CropStage::None}}, {}, true, 100000,
       {QStringLiteral("买种成功"), QStringLiteral("种地成功")}, {QStringLiteral("41")}, {QStringLiteral("1:41")}},
      {"rank 4 without 41", 4, false, {{1, 0, CropStage::None}}, {}, true, 100000,
       {QStringLiteral("买种成功"), QStringLiteral("种地成功")}, {QStringLiteral("40")}, {QStringLiteral("1:40")}},
      {"ripe charity plot", 3, false, {{7, kTomato, CropStage::Ripe}}, {}, true, 100000,
       {QStringLiteral("收18个番茄[爱心地]"), QStringLiteral("耕地成功"), QStringLiteral("买种成功"), QStringLiteral("种地成功")},
       {QStringLiteral("38")}, {QStringLiteral("7:38")}},
      {"charity plots to plough and bare", 3, false, {{6, kCorn, CropStage::Harvested}, {10, 0, CropStage::None}}, {},
       true, 100000, {QStringLiteral("耕地成功")}, {}, {}},
      {"option 5 off", 3, false,
       {{2, kCorn, CropStage::Ripe}, {3, kCorn, CropStage::Withered}, {4, 0, CropStage::None}}, {}, false, 100000,
       {QStringLiteral("收20个玉米"), QStringLiteral("耕地成功"), QStringLiteral("耕地成功")}, {}, {}},
      {"ripe, ploughed and withered plots, option 5 on", 3, false,
       {{2, kCorn, CropStage::Ripe}, {3, kCorn, CropStage::Withered}}, {}, true, 100000,
       {QStringLiteral("收20个玉米"), QStringLiteral("耕地成功"), QStringLiteral("买种成功"), QStringLiteral("种地成功"),
        QStringLiteral("耕地成功"), QStringLiteral("买种成功"), QStringLiteral("种地成功")},
       {QStringLiteral("38"), QStringLiteral("38")}, {QStringLiteral("2:38"), QStringLiteral("3:38")}},
      {"seed store first", 3, false, {{5, 0, CropStage::None}}, {{kEggplant, 2}, {kPepper, 1}}, true, 100000,
       {QStringLiteral("种地成功")}, {}, {QStringLiteral("5:16")}},
      {"buying refused", 3, false, {{2, kCorn, CropStage::Ripe}, {4, 0, CropStage::None}}, {}, true, 0,
       {QStringLiteral("收20个玉米"), QStringLiteral("耕地成功"), QStringLiteral("买种失败")}, {QStringLiteral("38"), QStringLiteral("38")}, {}},
  };
  for (const auto& c : cases) {
    // A new rig per case, so the requests and pane lines checked below belong to this case alone.
    GardenRig rig(1);
    ASSERT_TRUE(rig.started());
    rig.Plant(rig.Uid(0), BusyGardenWith(c.plots));
    rig.Shape([&](demo::World& world, demo::GardenGame& game) {
      demo::DemoGarden* garden = game.Garden(world, rig.Uid(0));
      garden->rank = c.rank;
      garden->seed41 = c.seed41;
      garden->seeds = c.store;
      garden->money = c.money;
    });
    if (c.sow) {
      rig.Tick({opt::kHarvest, opt::kBuySeedsAndSow});
    } else {
      rig.Tick({opt::kHarvest});
    }

    EXPECT_EQ(rig.TendOwn(0), OwnGardenResult::Tended) << c.name;

    EXPECT_EQ(rig.Lines(kHousePane), c.lines) << c.name;
    EXPECT_EQ(Field(rig.BodiesOf(0, GardenPath("buyseed.php")), "seedid"), c.bought) << c.name;
    EXPECT_EQ(Sown(rig.BodiesOf(0, GardenPath("farmseed.php"))), c.sown) << c.name;
    // Without the sowing option the seed store is not even asked for its list.
    if (!c.sow) {
      EXPECT_TRUE(rig.RequestsOf(0, GardenPath("myseedlist.php")).isEmpty()) << c.name;
    }
    // The rank-4 probe: the token alone, once before each plot's own requests.
    const QByteArray probe = "verify=" + rig.VerifyOf(0).toUtf8();
    // count compares whole bodies, so a harvest of a ripe plot, whose body also carries fuid,
    // farmnum and seedid, does not add to the 15 probes.
    EXPECT_EQ(rig.BodiesOf(0, GardenPath("havest.php")).count(probe), c.rank == 4 ? 15 : 0) << c.name;
    for (const PaneLine& line : rig.host.Pane(kHousePane)) {
      // The raw pane text still has its stamp, hence endsWith instead of a comparison.
      EXPECT_EQ(line.color, line.text.endsWith(QStringLiteral("买种失败")) ? kRed : kBlue) << c.name;
    }
  }
}

// The form lines of each plot request, in the site's order.
TEST(OwnGarden, RequestBodies) {
  GardenRig rig(1);
  ASSERT_TRUE(rig.started());
  // One ripe plot leads through the whole chain: harvest, plough, seed list, purchase and sowing,
  // one request each.
  rig.Plant(rig.Uid(0), BusyGardenWith({{2, kCorn, CropStage::Ripe}}));
  // kHarvest is left unticked, yet the harvest request is still expected: this option does not
  // hold TendOwn back from harvesting.
  rig.Tick({opt::kBuySeedsAndSow});

  rig.TendOwn(0);

  const QByteArray v = rig.VerifyOf(0).toUtf8();
  // Bodies are compared byte for byte, so the order of the fields counts, and a list of one also
  // shows that no second request went out.
  EXPECT_EQ(rig.BodiesOf(0, GardenPath("getconf.php")), QList<QByteArray>{"verify=" + v + "&fuid=0"});
  EXPECT_EQ(rig.BodiesOf(0, GardenPath("havest.php")), QList<QByteArray>{"fuid=0&farmnum=2&verify=" + v + "&seedid=0"});
  EXPECT_EQ(rig.BodiesOf(0, GardenPath("plough.php")), QList<QByteArray>{"fuid=0&farmnum=2&verify=" + v + "&seedid=0"});
  EXPECT_EQ(rig.BodiesOf(0, GardenPath("myseedlist.php")), QList<QByteArray>{"verify=" + v + "&page=1"});
  EXPECT_EQ(rig.BodiesOf(0, GardenPath("buyseed.php")), QList<QByteArray>{"verify=" + v + "&num=1&seedid=38"});
  EXPECT_EQ(rig.BodiesOf(0, GardenPath("farmseed.php")), QList<QByteArray>{"verify=" + v + "&fuid=0&farmnum=2&seedid=38"});
  const QVector<demo::DemoRequest> pages = rig.RequestsOf(0, QStringLiteral("/app/app.php"));
  ASSERT_EQ(pages.size(), 1);
  EXPECT_TRUE(pages.front().target.startsWith(QStringLiteral("/app/app.php?aid=1062&url=garden/index.php&t=")));
  EXPECT_EQ(pages.front().method, QStringLiteral("GET"));
}

TEST(OwnGarden, CareWhereThePlotAsksForIt) {
  GardenRig rig(1);
  ASSERT_TRUE(rig.started());
  rig.Plant(rig.Uid(0), BusyGardenWith({}));
  rig.Shape([&](demo::World& world, demo::GardenGame& game) {
    demo::DemoGarden* garden = game.Garden(world, rig.Uid(0));
    garden->plots[0].water = 3;   // plot 1: water only
    garden->plots[8].vermin = 2;  // plot 9: pests and weeds
    garden->plots[8].grass = 1;
  });

  // No option is ticked in this test, and care is expected all the same.
  rig.TendOwn(0);

  // Plot order comes first, then pests before weeds within plot 9.
  EXPECT_EQ(rig.Lines(kHousePane),
            (QStringList{QStringLiteral("浇水成功"), QStringLiteral("捉虫成功"), QStringLiteral("除草成功")}));
  // One request per kind of care, although plot 1 has water 3 and plot 9 has vermin 2: the amounts
  // do not multiply the requests.
  EXPECT_EQ(Field(rig.BodiesOf(0, GardenPath("water.php")), "farmnum"), QStringList{QStringLiteral("1")});
  EXPECT_EQ(Field(rig.BodiesOf(0, GardenPath("antivermin.php")), "farmnum"), QStringList{QStringLiteral("9")});
  EXPECT_EQ(Field(rig.BodiesOf(0, GardenPath("antigrass.php")), "farmnum"), QStringList{QStringLiteral("9")});
}

// Plots without a block have empty texts: each asks for every kind of care
// and none is sown.
TEST(OwnGarden, AReplyOfTwelveBlocks) {
  GardenRig rig(1);
  ASSERT_TRUE(rig.started());
  QString blocks;
  // These twelve plots need nothing: the care requests expected below name 13 to 15 alone.
  for (int n = 1; n <= 12; ++n) {
    blocks += QStringLiteral(
        "<item><water>5</water><vermin>0</vermin><grass>0</grass><status>1</status><cropsid>1004</cropsid>"
        "<cropsstatus>1</cropsstatus><seedid>4</seedid><crops>玉米</crops></item>");
  }
  // Replaces the getconf.php reply alone; the other paths still answer from the demo garden.
  // blocks is captured by value because it is destroyed before the rig, whose site keeps the
  // handler.
  rig.site.Handle(QStringLiteral("POST"), GardenPath("getconf.php"), [blocks](const demo::Call&) {
    return demo::Reply::Page(QStringLiteral("<root><ret>succ</ret><rank>3</rank><items>") + blocks + QStringLiteral("</items></root>"));
  });
  // Both options are on, so the missing harvest and seed requests come from what the reply says,
  // not from an unticked option.
  rig.Tick({opt::kHarvest, opt::kBuySeedsAndSow});

  EXPECT_EQ(rig.TendOwn(0), OwnGardenResult::Tended);

  for (const char* path : {"water.php", "antivermin.php", "antigrass.php"}) {
    EXPECT_EQ(Field(rig.BodiesOf(0, GardenPath(path)), "farmnum"),
              (QStringList{QStringLiteral("13"), QStringLiteral("14"), QStringLiteral("15")}))
        << path;
  }
  for (const char* path : {"myseedlist.php", "buyseed.php", "farmseed.php", "havest.php", "plough.php"}) {
    EXPECT_TRUE(rig.RequestsOf(0, GardenPath(path)).isEmpty()) << path;
  }
  EXPECT_TRUE(rig.Lines(kHousePane).isEmpty());  // the demo garden's plots 13 to 15 need nothing
}

TEST(OwnGarden, NoTokenAFailedReplyAndAFailedRequest) {
  {
    GardenRig rig(1);
    ASSERT_TRUE(rig.started());
    // Without a readable garden page the round ends at once: there is no token to send as verify,
    // so getconf.php is not asked.
    rig.site.FailNext(QStringLiteral("/app/app.php"), 1, demo::Fault::Unreadable);
    EXPECT_EQ(rig.TendOwn(0), OwnGardenResult::NotTended);
    EXPECT_TRUE(rig.RequestsOf(0, GardenPath("getconf.php")).isEmpty());
  }
  {
    GardenRig rig(1);
    ASSERT_TRUE(rig.started());
    rig.Plant(rig.Uid(0), BusyGardenWith({{2, kCorn, CropStage::Ripe}}));
    // Here the page succeeds and the plot list is what cannot be read. Plot 2 is ripe, so a
    // harvest request would show up if the work went on.
    rig.site.FailNext(GardenPath("getconf.php"), 1, demo::Fault::Unreadable);
    EXPECT_EQ(rig.TendOwn(0), OwnGardenResult::NotTended);
    EXPECT_TRUE(rig.RequestsOf(0, GardenPath("havest.php")).isEmpty());
    EXPECT_TRUE(rig.Lines(kHousePane).isEmpty());
  }
  {
    // The plough of plot 2 fails: nothing more is sent.
    GardenRig rig(1);
    ASSERT_TRUE(rig.started());
    // Plot 3 is ripe as well, so that going on to the next plot would show as a second harvest.
    rig.Plant(rig.Uid(0), BusyGardenWith({{2, kCorn, CropStage::Ripe}, {3, kCorn, CropStage::Ripe}}));
    // Plot 2 also wants water, which would show as a watering request if care went on after the
    // failed plough.
    rig.Shape([&](demo::World& world, demo::GardenGame& game) { game.Garden(world, rig.Uid(0))->plots[1].water = 1; });
    rig.Tick({opt::kHarvest, opt::kBuySeedsAndSow});
    rig.site.FailNext(GardenPath("plough.php"), 1, demo::Fault::ServerError);
    // Still Tended: NotTended stands for a failure before the plots are reached, not for one in
    // the middle of them.
    EXPECT_EQ(rig.TendOwn(0), OwnGardenResult::Tended);
    EXPECT_EQ(rig.Lines(kHousePane), QStringList{QStringLiteral("收20个玉米")});
    EXPECT_EQ(rig.RequestsOf(0, GardenPath("havest.php")).size(), 1);
    EXPECT_TRUE(rig.RequestsOf(0, GardenPath("water.php")).isEmpty());
    EXPECT_TRUE(rig.RequestsOf(0, GardenPath("myseedlist.php")).isEmpty());
  }
}

}  // namespace
}  // namespace vantuo::testing

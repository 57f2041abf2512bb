#pragma once

#include <QHash>
#include <QMap>
#include <QRandomGenerator>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <functional>
#include <map>
#include <optional>

#include "demosite/game_module.h"
#include "demosite/handler.h"
#include "demosite/world.h"

namespace vantuo::demo {

// A seed the garden shop knows.
struct GardenSeed {
  int id = 0;
  QString name;
  int rank = 1;        // the garden rank that may buy it
  int price = 0;       // of one seed, in 元
  int fruitPrice = 0;  // of one fruit, in 元
  int growHours = 1;
  int yield = 10;  // fruit of a ripe crop
};

// Where a crop stands, as the garden reply writes it.
enum class CropStage {
  None,      // nothing planted
  Growing,   // "1"
  Ripe,      // "2"
  Harvested, // "3": to be ploughed
  Withered,  // "-1": left ripe too long, to be ploughed
};

struct GardenPlotState {
  bool open = true;  // may be sown
  int seedId = 0;    // 0: nothing planted
  qint64 plantedAt = 0;
  bool harvested = false;
  int stolen = 0;           // fruit stolen from the ripe crop
  QSet<QString> thieves;    // uids that stole from it
  int water = 5;            // 5: no watering needed
  int vermin = 0;
  int grass = 0;
};

// A garden of an account or of a gardener who is no account.
struct DemoGarden {
  QString verify;  // request token of its owner's garden pages
  int rank = 1;
  bool seed41 = false;  // the owner may buy seed 41 (what the rank-4 probe answers)
  bool guarded = false;
  qint64 money = 0;
  std::array<GardenPlotState, 15> plots;
  QMap<int, int> seeds;  // seed store: seed id to count
  QMap<int, int> fruit;  // fruit store: seed id to count
  QStringList friends;   // uids whose gardens the owner may visit, in list order
  qint64 stealDay = -1;  // the site's day of stealsToday
  int stealsToday = 0;
  qint64 refreshedAt = 0;  // demo-clock time water, pests and weeds were last drawn up to
};

// The garden of the house game (inside application 1062). Each demo account
// and a few gardeners who are no account have a garden of 15 plots; plots 6,
// 7, 10, 12 and 15 are charity plots that friends harvest, plough and sow.
// Crops ripen on the demo clock and wither when left ripe for two days; while
// the clock moves, plots dry out and catch pests and weeds. A friend may steal
// from a ripe crop of a normal plot once, up to half of it in all, and an
// account may steal a limited number of times a day (the site's day, UTC+8);
// guarded gardens refuse every steal. Every request checks the session and
// the garden token of the session's account and refuses what the game would.
//
// Pages and requests (all POST but the page; replies are XML-like text with
// <ret>succ</ret> or <ret>fail</ret><reason>...</reason>):
//   GET  /app/app.php?aid=1062&url=garden/index.php&t=N   the page: var g_verify = "...";
//   getconf.php      verify, fuid (0: own)       <rank>, <careurl>, 15 <item> blocks
//   havest.php       fuid, farmnum, verify, seedid   own: <num>,<seedname>; a friend's: <stealnum>,<seedname>
//                    verify alone: the rank-4 probe, <seedid>40|41</seedid>
//   plough.php, water.php, antivermin.php, antigrass.php   fuid, farmnum, verify, seedid
//   myseedlist.php   verify, page                <item><seedid>..</seedid>...</item> per seed held
//   farmseed.php     verify, fuid, farmnum, seedid
//   buyseed.php      verify, num, seedid
//   getfriendmature.php  verify, _              {"share":[{"uid","realname"}...],"friend":[...]}
//   sellfruit.php    verify, seedid, num, all=1  <num>, <totalprice>
//
// The garden world is drawn from the world's seed the first time it is
// needed, around World::Now() of that moment. The public calls shape it for
// tests and demos; call them only under the site's lock (DemoSite::WithWorld).
class GardenGame final : public GameModule {
 public:
  void Install(DemoSite& site) override;

  static QVector<GardenSeed> Seeds();
  static bool IsCharityPlot(int n);

  // The garden of uid (an account or a gardener); nullptr when it has none.
  DemoGarden* Garden(World& world, const QString& uid);
  // A gardener who is no account, with an empty garden (replacing one of the same uid).
  DemoGarden& AddGardener(World& world, const QString& uid, const QString& name);
  QString NameOf(World& world, const QString& uid);
  // Empties uid's garden: every plot open and bare, nothing to care for, both stores empty.
  void ClearGarden(World& world, const QString& uid);
  // Plants seedId on plot n (1 to 15) of uid's garden so that the crop is at
  // stage now (None: a bare plot, seedId unread), with nothing to care for.
  // False when there is no such garden, plot or seed.
  bool Plant(World& world, const QString& uid, int n, int seedId, CropStage stage);
  CropStage StageOf(World& world, const QString& uid, int n);
  // Steals an account may make per day (20 at start).
  void SetDailyStealLimit(World& world, int steals);
  // Every reply about a friend's garden is held back this long.
  void SetFriendGardenDelay(World& world, int ms);

 private:
  void EnsureWorld(World& world);
  void BuildWorld(World& world);
  DemoGarden& GardenOf(World& world, const DemoAccount& account);
  void Refresh(World& world, DemoGarden& garden);
  CropStage Stage(const World& world, const GardenPlotState& plot) const;

  Reply Page(const Call& call);
  Reply Conf(const Call& call, DemoGarden& own);
  Reply Harvest(const Call& call, DemoGarden& own);
  Reply Plough(const Call& call, DemoGarden& own);
  enum class CareKind { Water, Vermin, Grass };
  Reply Care(const Call& call, DemoGarden& own, CareKind kind);
  Reply SeedList(const Call& call, DemoGarden& own);
  Reply Sow(const Call& call, DemoGarden& own);
  Reply BuySeed(const Call& call, DemoGarden& own);
  Reply FriendsWithRipeCrops(const Call& call, DemoGarden& own);
  Reply SellFruit(const Call& call, DemoGarden& own);

  // The garden a request names with fuid, with the reason it is refused.
  struct Target {
    DemoGarden* garden = nullptr;
    QString uid;
    bool own = false;
    QString refusal;
  };
  Target TargetOf(const Call& call, DemoGarden& own);
  QString PlotXml(const World& world, const GardenPlotState& plot, const QString& viewerUid) const;
  int StealsLeftToday(const World& world, DemoGarden& garden);

  bool built_ = false;
  // By owner uid; a map, so that a garden stays where it is while others are
  // added (a handler holds its own garden while it looks up a friend's).
  std::map<QString, DemoGarden> gardens_;
  QHash<QString, QString> gardenerNames_;
  std::optional<QRandomGenerator> random_;
  int dailyStealLimit_ = 20;
  int friendGardenDelayMs_ = 0;
};

}  // namespace vantuo::demo

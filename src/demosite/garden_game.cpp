/*
 * Simulates the garden game: plots that are sown, tended, harvested, stolen from and ploughed. A
 * request first passes the wrapper made in Install, which checks session and token and brings the
 * caller's garden up to date; most handlers that work on a plot then let TargetOf pick the garden,
 * the caller's or a friend's, and answer in XML. A crop's stage is not stored but worked out from
 * its planting time and the demo clock. The gardens and the random generator come into being at
 * the first use, through EnsureWorld, so every path to them has to start there.
 */
#include "demosite/garden_game.h"

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <iterator>

#include "demosite/demo_site.h"

namespace vantuo::demo {
namespace {

// Keeps the garden's numbers apart from the other games' and the world's own.
constexpr quint32 kGardenStream = 0x6A7DE1u;

constexpr qint64 kSecondsPerHour = 3600;
constexpr qint64 kWitherSeconds = 48 * kSecondsPerHour;  // a ripe crop left this long withers
constexpr qint64 kCareTickSeconds = 2 * kSecondsPerHour;  // water, pests and weeds are drawn this often
constexpr qint64 kMostCareTicks = 24;                     // a long absence draws no more than this
// Shifts the clock so that a day ends at midnight in UTC+8; StealsLeftToday counts its days this
// way.
constexpr qint64 kUtc8Seconds = 8 * kSecondsPerHour;
constexpr qint64 kSecondsPerDay = 24 * kSecondsPerHour;
constexpr int kFullWater = 5;
// Plots are numbered 1 to 15 in requests and sit at index n - 1, so DemoGarden::plots must hold at
// least this many.
constexpr int kPlots = 15;
const QString kGardenUrl = QStringLiteral("garden/index.php");

// BuildWorld takes up to five names by index, so the list must not get shorter than that.
const char* const kGardenerNames[] = {"花婶", "老农张", "果园李", "菜园王", "种地刘", "小园丁"};

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// Inserts the inner text unchanged. Whoever builds it has to escape what could contain markup, as
// Refusal does with its reason.
QString Xml(const QString& inner) {
  return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><root>") + inner + QStringLiteral("</root>");
}

Reply XmlReply(const QString& inner) {
  Reply reply = Reply::Page(Xml(inner));
  reply.contentType = "text/xml";
  return reply;
}

Reply Success(const QString& inner = {}) { return XmlReply(QStringLiteral("<ret>succ</ret>") + inner); }

Reply Refusal(const QString& reason) {
  return XmlReply(QStringLiteral("<ret>fail</ret><reason>") + reason.toHtmlEscaped() + QStringLiteral("</reason>"));
}

// Does not escape the value, because some callers pass text that is escaped already; doing it here
// would escape that twice.
QString Element(const QString& name, const QString& value) {
  return QLatin1Char('<') + name + QLatin1Char('>') + value + QStringLiteral("</") + name + QLatin1Char('>');
}

QString Element(const QString& name, qint64 value) { return Element(name, QString::number(value)); }

// Returns a copy, since the list from Seeds() is a temporary that is gone after the loop.
std::optional<GardenSeed> FindSeed(int id) {
  for (const GardenSeed& seed : GardenGame::Seeds()) {
    if (seed.id == id) return seed;
  }
  return std::nullopt;
}

// A whole number of a form field; nothing for any other text.
std::optional<int> Number(const QString& text) {
  bool ok = false;
  // An empty field, trailing letters or a number too large for int make toInt fail, and the caller
  // gets nothing rather than 0.
  const int number = text.toInt(&ok, 10);
  if (!ok) return std::nullopt;
  return number;
}

// Plot n of a request (1 to 15).
std::optional<int> PlotNumber(const RequestView& request) {
  const std::optional<int> n = Number(request.Form(QStringLiteral("farmnum")));
  if (!n || *n < 1 || *n > kPlots) return std::nullopt;
  return n;
}

// Pads each 32-bit draw to eight hex digits, so the token is 16 characters long even when a draw
// is small: 0x1f becomes "0000001f".
QString DrawToken(QRandomGenerator& random) {
  return QString::number(random.generate(), 16).rightJustified(8, QLatin1Char('0')) +
         QString::number(random.generate(), 16).rightJustified(8, QLatin1Char('0'));
}

}  // namespace

// Plots, seed stores and fruit stores refer to these entries by id, so an id must keep its
// meaning. Id 0 has to stay unused, as it marks a bare plot.
QVector<GardenSeed> GardenGame::Seeds() {
  return {
      {1, S("白萝卜"), 1, 10, 1, 4, 20},  {2, S("胡萝卜"), 1, 12, 2, 5, 20},  {4, S("玉米"), 1, 20, 2, 6, 20},
      {16, S("茄子"), 5, 80, 8, 10, 18}, {17, S("番茄"), 7, 150, 12, 12, 18}, {18, S("豌豆"), 7, 160, 13, 12, 16},
      {23, S("西瓜"), 12, 400, 30, 20, 14}, {24, S("草莓"), 1, 60, 6, 8, 16}, {28, S("辣椒"), 6, 100, 9, 10, 18},
      {38, S("土豆"), 2, 30, 3, 6, 20},  {39, S("南瓜"), 3, 200, 20, 14, 16}, {40, S("苹果"), 4, 50, 5, 8, 18},
      {41, S("香蕉"), 4, 70, 7, 8, 18},  {60, S("火龙果"), 10, 300, 25, 16, 14},
  };
}

// On these plots a friend may harvest, plough and sow like the owner; on the others a friend can
// only steal and give care.
bool GardenGame::IsCharityPlot(int n) { return n == 6 || n == 7 || n == 10 || n == 12 || n == 15; }

void GardenGame::Install(DemoSite& site) {
  // Puts the garden inside the house application, so an account needs that application installed
  // to reach the page.
  site.RegisterAppPage(apps::kHouse, kGardenUrl, [this](const Call& call) { return Page(call); });
  // Every garden request needs a session and the token of its account's garden.
  const auto route = [this, &site](const char* name, std::function<Reply(const Call&, DemoGarden&)> handler) {
    site.Handle(QStringLiteral("POST"), QStringLiteral("/house/garden/") + QLatin1String(name),
                [this, handler = std::move(handler)](const Call& call) {
                  if (!call.account) return Reply::Redirect(QStringLiteral("/"));
                  DemoGarden& own = GardenOf(call.world, *call.account);
                  // The token is the one Page writes into g_verify. It is checked before Refresh,
                  // so a request with a wrong token leaves the plots as they were.
                  if (call.request.Form(QStringLiteral("verify")) != own.verify) return Refusal(S("验证失败，请刷新页面"));
                  // Handlers rely on the caller's garden being up to date here; a friend's garden
                  // is refreshed later, when it is looked up.
                  Refresh(call.world, own);
                  return handler(call, own);
                });
  };
  const auto member = [this](Reply (GardenGame::*handler)(const Call&, DemoGarden&)) {
    return [this, handler](const Call& call, DemoGarden& own) { return (this->*handler)(call, own); };
  };
  // The three care requests differ only in the field they restore, so one handler serves them with
  // the kind bound in.
  const auto care = [this](CareKind kind) {
    return [this, kind](const Call& call, DemoGarden& own) { return Care(call, own, kind); };
  };
  route("getconf.php", member(&GardenGame::Conf));
  route("havest.php", member(&GardenGame::Harvest));
  route("plough.php", member(&GardenGame::Plough));
  route("water.php", care(CareKind::Water));
  route("antivermin.php", care(CareKind::Vermin));
  route("antigrass.php", care(CareKind::Grass));
  route("myseedlist.php", member(&GardenGame::SeedList));
  route("farmseed.php", member(&GardenGame::Sow));
  route("buyseed.php", member(&GardenGame::BuySeed));
  route("getfriendmature.php", member(&GardenGame::FriendsWithRipeCrops));
  route("sellfruit.php", member(&GardenGame::SellFruit));
}

// --- World ---

void GardenGame::EnsureWorld(World& world) {
  // Building waits for the first use, so accounts added up to then are included. The flag is set
  // before BuildWorld runs, so a nested call would return at once instead of building again.
  if (built_) return;
  built_ = true;
  BuildWorld(world);
}

// Every account and a few gardeners get a garden in some state of the season:
// bare, growing, ripe (stolen from or not) or harvested plots, a little money,
// sometimes seeds in store. Friends are the other accounts and some of the
// gardeners.
void GardenGame::BuildWorld(World& world) {
  // Filled only here: random_ is empty until the world is built, and Refresh and the token draws
  // dereference it without a test.
  random_.emplace(world.seed() ^ kGardenStream);
  QRandomGenerator& random = *random_;
  const qint64 now = world.Now();
  const QVector<GardenSeed> seeds = Seeds();

  const auto drawGarden = [&](DemoGarden& garden) {
    garden.verify = DrawToken(random);
    garden.rank = 1 + static_cast<int>(random.bounded(12u));
    garden.seed41 = random.bounded(2u) == 1;
    garden.money = 200 + 10 * static_cast<qint64>(random.bounded(200u));
    // Care ticks count from this moment, so the drawn water, pests and weeds are not changed again
    // for time that passed before.
    garden.refreshedAt = now;
    for (GardenPlotState& plot : garden.plots) {
      const GardenSeed& seed = seeds.at(random.bounded(static_cast<quint32>(seeds.size())));
      const qint64 grow = seed.growHours * kSecondsPerHour;
      // Out of ten draws two leave the plot bare, three give a growing crop, four a ripe one and
      // one a harvested one.
      switch (random.bounded(10u)) {
        case 0: case 1: break;  // bare
        case 2: case 3: case 4:  // growing
          plot.seedId = seed.id;
          // The crop's age is at most one second short of its growing time, so it is still growing
          // now.
          plot.plantedAt = now - static_cast<qint64>(random.bounded(static_cast<quint32>(grow)));
          break;
        case 5: case 6: case 7: case 8:  // ripe
          plot.seedId = seed.id;
          // The crop has been ripe for less than 12 hours, a quarter of the 48 it lasts, so it
          // stays ripe for more than 36 hours unless the clock is moved.
          plot.plantedAt = now - grow - static_cast<qint64>(random.bounded(static_cast<quint32>(kWitherSeconds / 4)));
          break;
        default:  // harvested, waiting for the plough
          plot.seedId = seed.id;
          plot.plantedAt = now - grow;
          plot.harvested = true;
      }
      if (plot.seedId != 0 && !plot.harvested) {
        // Water starts at 3 to 5, and one plot in five has a pest, one in five a weed.
        plot.water = kFullWater - static_cast<int>(random.bounded(3u));
        plot.vermin = random.bounded(5u) == 0 ? 1 : 0;
        plot.grass = random.bounded(5u) == 0 ? 1 : 0;
      }
    }
    if (random.bounded(2u) == 1) garden.seeds.insert(seeds.at(random.bounded(static_cast<quint32>(seeds.size()))).id, 1 + static_cast<int>(random.bounded(3u)));
  };

  QStringList gardeners;
  QStringList names;
  for (const char* name : kGardenerNames) names.append(S(name));
  const int gardenerCount = 3 + static_cast<int>(random.bounded(3u));
  QSet<QString> taken;
  for (const DemoAccount& account : world.accounts()) taken.insert(account.uid);
  for (int i = 0; i < gardenerCount; ++i) {
    QString uid;
    do {
      // Draws an eight-digit uid from 30000000 to 89999999 and repeats while it belongs to an
      // account or an earlier gardener.
      uid = QString::number(30000000 + random.bounded(60000000u));
    } while (taken.contains(uid));
    taken.insert(uid);
    gardeners.append(uid);
    gardenerNames_.insert(uid, names.at(i));
    DemoGarden& garden = gardens_[uid];
    drawGarden(garden);
    // Just the gardeners are drawn a guard, one in three; accounts' gardens get none here. Harvest
    // refuses thefts from a guarded garden.
    garden.guarded = random.bounded(3u) == 0;
  }
  for (const DemoAccount& account : world.accounts()) {
    DemoGarden& garden = gardens_[account.uid];
    drawGarden(garden);
    // The garden keeps its own friend list, apart from the one FriendsGame holds: all other
    // accounts, then each gardener with a chance of two in three.
    for (const DemoAccount& other : world.accounts()) {
      if (other.uid != account.uid) garden.friends.append(other.uid);
    }
    for (const QString& gardener : gardeners) {
      if (random.bounded(3u) != 0) garden.friends.append(gardener);
    }
  }
}

DemoGarden& GardenGame::GardenOf(World& world, const DemoAccount& account) {
  EnsureWorld(world);
  auto found = gardens_.find(account.uid);
  if (found == gardens_.end()) {
    // An account the world gained after the garden world was drawn: a bare
    // garden without friends.
    DemoGarden garden;
    garden.verify = DrawToken(*random_);
    garden.refreshedAt = world.Now();
    // Handlers hold a reference to the caller's garden while a friend's may be added here, so
    // gardens_ must be a container whose references survive an insertion.
    found = gardens_.emplace(account.uid, garden).first;
  }
  return found->second;
}

// An account gets a garden on demand, so null comes back only for a uid that is neither an account
// nor a gardener.
DemoGarden* GardenGame::Garden(World& world, const QString& uid) {
  EnsureWorld(world);
  if (const DemoAccount* account = world.FindByUid(uid)) return &GardenOf(world, *account);
  const auto found = gardens_.find(uid);
  return found == gardens_.end() ? nullptr : &found->second;
}

// Replaces a garden the uid already had. It enters the gardener in no friend list, and TargetOf
// refuses the garden until an account has the uid among its friends.
DemoGarden& GardenGame::AddGardener(World& world, const QString& uid, const QString& name) {
  EnsureWorld(world);
  gardenerNames_.insert(uid, name);
  DemoGarden garden;
  garden.verify = DrawToken(*random_);
  garden.refreshedAt = world.Now();
  return gardens_.insert_or_assign(uid, garden).first->second;
}

QString GardenGame::NameOf(World& world, const QString& uid) {
  EnsureWorld(world);
  if (const DemoAccount* account = world.FindByUid(uid)) return account->name;
  return gardenerNames_.value(uid);
}

// Money, rank, friends and token stay. Moving refreshedAt to now keeps a crop planted next from
// catching pests and drought for the time before the clearing.
void GardenGame::ClearGarden(World& world, const QString& uid) {
  DemoGarden* garden = Garden(world, uid);
  if (!garden) return;
  garden->plots = {};
  garden->seeds.clear();
  garden->fruit.clear();
  garden->refreshedAt = world.Now();
}

bool GardenGame::Plant(World& world, const QString& uid, int n, int seedId, CropStage stage) {
  DemoGarden* garden = Garden(world, uid);
  if (!garden || n < 1 || n > kPlots) return false;
  GardenPlotState& plot = garden->plots[n - 1];
  // Clearing a plot ignores seedId, so any value will do for this stage.
  if (stage == CropStage::None) {
    plot = GardenPlotState{};
    return true;
  }
  const std::optional<GardenSeed> seed = FindSeed(seedId);
  if (!seed) return false;
  const qint64 grow = seed->growHours * kSecondsPerHour;
  plot = GardenPlotState{};
  plot.seedId = seedId;
  // A stage is made by dating the planting back, so the crop goes on ageing with the clock. For a
  // crop of 4 hours, ripe means planted 14400 seconds ago and withered 187200 seconds ago.
  // Harvested needs its flag as well, since Stage would otherwise call the crop ripe.
  switch (stage) {
    case CropStage::None: break;
    case CropStage::Growing: plot.plantedAt = world.Now(); break;
    case CropStage::Ripe: plot.plantedAt = world.Now() - grow; break;
    case CropStage::Harvested:
      plot.plantedAt = world.Now() - grow;
      plot.harvested = true;
      break;
    case CropStage::Withered: plot.plantedAt = world.Now() - grow - kWitherSeconds; break;
  }
  return true;
}

CropStage GardenGame::StageOf(World& world, const QString& uid, int n) {
  const DemoGarden* garden = Garden(world, uid);
  if (!garden || n < 1 || n > kPlots) return CropStage::None;
  return Stage(world, garden->plots.at(n - 1));
}

// Applies to all accounts, and thefts already made today still count. A negative limit becomes 0,
// which stops thefts but not the harvest of charity plots.
void GardenGame::SetDailyStealLimit(World& world, int steals) {
  EnsureWorld(world);
  dailyStealLimit_ = std::max(steals, 0);
}

void GardenGame::SetFriendGardenDelay(World& world, int ms) {
  EnsureWorld(world);
  friendGardenDelayMs_ = std::max(ms, 0);
}

CropStage GardenGame::Stage(const World& world, const GardenPlotState& plot) const {
  if (plot.seedId == 0) return CropStage::None;
  // Tested before the times, so a harvested plot stays harvested and does not wither.
  if (plot.harvested) return CropStage::Harvested;
  const std::optional<GardenSeed> seed = FindSeed(plot.seedId);
  // A seed id missing from the table counts as growing for one hour. The limits belong to the
  // later stage: at exactly ripeAt a crop is ripe, and 48 hours after that it is withered.
  const qint64 ripeAt = plot.plantedAt + (seed ? seed->growHours : 1) * kSecondsPerHour;
  const qint64 now = world.Now();
  if (now < ripeAt) return CropStage::Growing;
  if (now < ripeAt + kWitherSeconds) return CropStage::Ripe;
  return CropStage::Withered;
}

// While the demo clock moves, growing plots dry out and catch pests and weeds.
void GardenGame::Refresh(World& world, DemoGarden& garden) {
  const qint64 ticks = std::min((world.Now() - garden.refreshedAt) / kCareTickSeconds, kMostCareTicks);
  // Also covers a clock that was set back: nothing is drawn until it has passed refreshedAt by a
  // whole tick again.
  if (ticks <= 0) return;
  // Moves on by whole ticks and not to now, so that the rest is kept. After 5 hours two ticks are
  // drawn, and the fifth hour counts towards the next one.
  garden.refreshedAt += ticks * kCareTickSeconds;
  QRandomGenerator& random = *random_;
  for (qint64 tick = 0; tick < ticks; ++tick) {
    for (GardenPlotState& plot : garden.plots) {
      // The stage is taken at the present time for every tick, so a crop that has ripened
      // meanwhile gets none of them.
      if (Stage(world, plot) != CropStage::Growing) continue;
      // A tick costs one water with a chance of one in four and adds a pest or a weed with one in
      // eight each. Water stops at 0, the others at 3. Stage and Harvest read none of these, so
      // neglect does not slow a crop or cut its yield.
      if (random.bounded(4u) == 0) plot.water = std::max(plot.water - 1, 0);
      if (random.bounded(8u) == 0) plot.vermin = std::min(plot.vermin + 1, 3);
      if (random.bounded(8u) == 0) plot.grass = std::min(plot.grass + 1, 3);
    }
  }
}

int GardenGame::StealsLeftToday(const World& world, DemoGarden& garden) {
  // 57599 seconds falls on day 0 and 57600, which is 16:00 UTC, on day 1.
  const qint64 day = (world.Now() + kUtc8Seconds) / kSecondsPerDay;
  // Resets the count when the day changes, so it has to run before stealsToday is raised.
  if (garden.stealDay != day) {
    garden.stealDay = day;
    garden.stealsToday = 0;
  }
  // Goes below 0 when the limit was lowered after some thefts, so callers must test for 0 or less.
  return dailyStealLimit_ - garden.stealsToday;
}

// --- Page and requests ---

Reply GardenGame::Page(const Call& call) {
  // Relies on an account being there: the site draws application pages for an account that has the
  // application installed.
  DemoGarden& own = GardenOf(call.world, *call.account);
  const QString head = QStringLiteral("<script type=\"text/javascript\">\nvar g_verify = \"%1\";\n</script>\n").arg(own.verify);
  const QString body = S("<h2>我的花园</h2>\n<div id=\"garden\" class=\"garden\">%1</div>\n")
                           .arg(call.account->name.toHtmlEscaped());
  return Reply::Page(QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<title>%1</title>\n%2</head>\n<body>\n%3</body>\n</html>\n")
                         .arg(S("万拓网 - 买房子 - 花园"), head, body));
}

// When garden is null, refusal holds the reason, so callers must test garden before they use it.
// The uid "0" and the account's own both mean its own garden; a missing fuid is looked up as a
// friend and refused.
GardenGame::Target GardenGame::TargetOf(const Call& call, DemoGarden& own) {
  Target target;
  const QString fuid = call.request.Form(QStringLiteral("fuid"));
  if (fuid == QLatin1String("0") || fuid == call.account->uid) {
    target.garden = &own;
    target.uid = call.account->uid;
    target.own = true;
    return target;
  }
  // Only the caller's list decides, so the other garden need not list the caller.
  if (!own.friends.contains(fuid)) {
    target.refusal = S("对方不是你的好友");
    return target;
  }
  target.garden = Garden(call.world, fuid);
  target.uid = fuid;
  if (!target.garden) {
    target.refusal = S("对方还没有花园");
  } else {
    Refresh(call.world, *target.garden);
  }
  return target;
}

QString GardenGame::PlotXml(const World& world, const GardenPlotState& plot, const QString& viewerUid) const {
  const CropStage stage = Stage(world, plot);
  QString item = Element(QStringLiteral("water"), plot.water) + Element(QStringLiteral("vermin"), plot.vermin) +
                 Element(QStringLiteral("grass"), plot.grass) + Element(QStringLiteral("status"), plot.open ? 1 : 0);
  const std::optional<GardenSeed> seed = FindSeed(plot.seedId);
  // A bare plot is sent with cropsid 0 and without the crop elements; a seed id missing from the
  // table is shown the same way.
  if (stage == CropStage::None || !seed) return QStringLiteral("<item>") + item + Element(QStringLiteral("cropsid"), 0) + QStringLiteral("</item>");
  const char* stageText = stage == CropStage::Growing ? "1" : stage == CropStage::Ripe ? "2" : stage == CropStage::Harvested ? "3" : "-1";
  QString crops;
  if (stage == CropStage::Ripe) {
    // The crop text is HTML inside the XML, escaped as the site escapes it.
    const int stealable = std::max(seed->yield / 2 - plot.stolen, 0);
    // With a yield of 20 and 3 stolen, the text gives 17 as the yield and 7 as what is left to
    // steal, because friends can take at most half.
    crops = (seed->name + S("<br>产量：%1<br>剩余：%2<br>").arg(seed->yield - plot.stolen).arg(stealable) +
             (plot.thieves.contains(viewerUid) ? S("已偷过") : QString()))
                .toHtmlEscaped();
  } else if (stage == CropStage::Growing) {
    const qint64 left = plot.plantedAt + seed->growHours * kSecondsPerHour - world.Now();
    // Seconds are dropped: 9000 seconds left read as 2 hours and 30 minutes.
    crops = (seed->name + S("<br>距离成熟：%1小时%2分<br>").arg(left / kSecondsPerHour).arg(left % kSecondsPerHour / 60))
                .toHtmlEscaped();
  }
  // Adding 1000 keeps the crop's id apart from the 0 of a bare plot: seed 16 gives 1016. A
  // harvested or withered crop has an empty text.
  item += Element(QStringLiteral("cropsid"), 1000 + plot.seedId) + Element(QStringLiteral("cropsstatus"), QString::fromLatin1(stageText)) +
          Element(QStringLiteral("seedid"), plot.seedId) + Element(QStringLiteral("crops"), crops);
  return QStringLiteral("<item>") + item + QStringLiteral("</item>");
}

Reply GardenGame::Conf(const Call& call, DemoGarden& own) {
  const Target target = TargetOf(call, own);
  if (!target.garden) return Refusal(target.refusal);
  QString inner = Element(QStringLiteral("rank"), target.garden->rank) +
                  Element(QStringLiteral("careurl"), target.garden->guarded ? QStringLiteral("/garden/tools/f_cailaobo2.swf")
                                                                             : QStringLiteral("/garden/tools/f_cailaobo1.swf")) +
                  QStringLiteral("<items>");
  // The caller's uid goes along so that the text can say whether this very account has stolen from
  // the plot.
  for (const GardenPlotState& plot : target.garden->plots) inner += PlotXml(call.world, plot, call.account->uid);
  inner += QStringLiteral("</items>");
  Reply reply = Success(inner);
  // Only a look at another's garden is delayed; the account's own is answered without it.
  if (!target.own) reply.delayMs = friendGardenDelayMs_;
  return reply;
}

// With a plot: the owner harvests a ripe crop, a friend steals from a normal
// plot or harvests a charity plot. Without one: the rank-4 probe.
Reply GardenGame::Harvest(const Call& call, DemoGarden& own) {
  // The probe changes nothing. It is answered as a failure whose seedid says whether this garden
  // may buy seed 41, the flag BuySeed checks.
  if (!call.request.HasForm(QStringLiteral("farmnum"))) {
    return XmlReply(QStringLiteral("<ret>fail</ret><reason>") + S("请选择土地") + QStringLiteral("</reason>") +
                    Element(QStringLiteral("seedid"), own.seed41 ? 41 : 40));
  }
  const std::optional<int> n = PlotNumber(call.request);
  if (!n) return Refusal(S("参数错误"));
  const Target target = TargetOf(call, own);
  if (!target.garden) return Refusal(target.refusal);
  GardenPlotState& plot = target.garden->plots[*n - 1];
  const std::optional<GardenSeed> seed = FindSeed(plot.seedId);
  if (Stage(call.world, plot) != CropStage::Ripe || !seed) return Refusal(S("还没有成熟"));
  const int left = seed->yield - plot.stolen;
  // The fruit goes to the caller even from a friend's charity plot, and neither the guard nor the
  // daily limit applies there. The plot then needs Plough before it can be sown again.
  if (target.own || IsCharityPlot(*n)) {
    own.fruit[seed->id] += left;
    plot.harvested = true;
    const QString count = target.own ? Element(QStringLiteral("num"), left) : Element(QStringLiteral("stealnum"), left);
    return Success(count + Element(QStringLiteral("seedname"), seed->name));
  }
  if (target.garden->guarded) return Refusal(S("菜老伯正在看守，不能偷"));
  if (StealsLeftToday(call.world, own) <= 0) return Refusal(S("今天不能再偷了"));
  if (plot.thieves.contains(call.account->uid)) return Refusal(S("已经偷过了"));
  // All thieves together get at most half. With a yield of 20 each takes 3 (20 / 6) until 10 are
  // gone: 3, 3, 3 and 1, and the fifth is refused. A yield below 6 still gives 1 at a time.
  const int stealable = seed->yield / 2 - plot.stolen;
  if (stealable <= 0) return Refusal(S("已经被偷光了"));
  const int taken = std::min(stealable, std::max(seed->yield / 6, 1));
  plot.stolen += taken;
  // Bars this account from the same crop until the plot is ploughed; the count on the next line
  // belongs to the thief's own garden.
  plot.thieves.insert(call.account->uid);
  ++own.stealsToday;
  own.fruit[seed->id] += taken;
  return Success(Element(QStringLiteral("stealnum"), taken) + Element(QStringLiteral("seedname"), seed->name));
}

Reply GardenGame::Plough(const Call& call, DemoGarden& own) {
  const std::optional<int> n = PlotNumber(call.request);
  if (!n) return Refusal(S("参数错误"));
  const Target target = TargetOf(call, own);
  if (!target.garden) return Refusal(target.refusal);
  if (!target.own && !IsCharityPlot(*n)) return Refusal(S("只能耕自己的地和爱心地"));
  GardenPlotState& plot = target.garden->plots[*n - 1];
  const CropStage stage = Stage(call.world, plot);
  // A growing or ripe crop cannot be ploughed away, so a friend on a charity plot cannot destroy
  // one.
  if (stage != CropStage::Harvested && stage != CropStage::Withered) return Refusal(S("这块地不需要耕"));
  // Resets the fields one by one, so open keeps its value. plantedAt is left too, as it means
  // nothing while seedId is 0.
  plot.seedId = 0;
  plot.harvested = false;
  plot.stolen = 0;
  plot.thieves.clear();
  plot.water = kFullWater;
  plot.vermin = 0;
  plot.grass = 0;
  return Success();
}

Reply GardenGame::Care(const Call& call, DemoGarden& own, CareKind kind) {
  const std::optional<int> n = PlotNumber(call.request);
  if (!n) return Refusal(S("参数错误"));
  const Target target = TargetOf(call, own);
  if (!target.garden) return Refusal(target.refusal);
  // Care is open to friends on any plot, not just the charity ones, and does not ask for a stage,
  // so a bare plot can be watered too.
  GardenPlotState& plot = target.garden->plots[*n - 1];
  switch (kind) {
    case CareKind::Water:
      if (plot.water >= kFullWater) return Refusal(S("不需要浇水"));
      // Fills up in one go, from 2 straight to 5.
      plot.water = kFullWater;
      break;
    case CareKind::Vermin:
      if (plot.vermin <= 0) return Refusal(S("没有虫子"));
      plot.vermin = 0;
      break;
    case CareKind::Grass:
      if (plot.grass <= 0) return Refusal(S("没有杂草"));
      plot.grass = 0;
      break;
  }
  return Success();
}

Reply GardenGame::SeedList(const Call& call, DemoGarden& own) {
  // The whole store fits on page 1, so no other page is served.
  if (call.request.Form(QStringLiteral("page")) != QLatin1String("1")) return Refusal(S("参数错误"));
  QString items;
  for (auto it = own.seeds.cbegin(); it != own.seeds.cend(); ++it) {
    const std::optional<GardenSeed> seed = FindSeed(it.key());
    if (it.value() <= 0 || !seed) continue;
    items += QStringLiteral("<item>") + Element(QStringLiteral("seedid"), seed->id) +
             Element(QStringLiteral("seedname"), seed->name) + Element(QStringLiteral("num"), it.value()) +
             QStringLiteral("</item>");
  }
  return Success(QStringLiteral("<seeds>") + items + QStringLiteral("</seeds>"));
}

Reply GardenGame::Sow(const Call& call, DemoGarden& own) {
  const std::optional<int> n = PlotNumber(call.request);
  if (!n) return Refusal(S("参数错误"));
  const Target target = TargetOf(call, own);
  if (!target.garden) return Refusal(target.refusal);
  if (!target.own && !IsCharityPlot(*n)) return Refusal(S("只能种自己的地和爱心地"));
  GardenPlotState& plot = target.garden->plots[*n - 1];
  // A harvested plot still has its seedId and is refused here until it has been ploughed.
  if (!plot.open || plot.seedId != 0) return Refusal(S("这块地不能播种"));
  const std::optional<int> seedId = Number(call.request.Form(QStringLiteral("seedid")));
  if (!seedId || own.seeds.value(*seedId) <= 0) return Refusal(S("你没有这种种子"));
  // The seed comes from the caller's store, on a friend's charity plot as well. It is taken after
  // all the checks, so a refusal costs nothing, and the entry goes when its count reaches 0.
  if (--own.seeds[*seedId] == 0) own.seeds.remove(*seedId);
  plot = GardenPlotState{};
  plot.seedId = *seedId;
  plot.plantedAt = call.world.Now();
  return Success();
}

Reply GardenGame::BuySeed(const Call& call, DemoGarden& own) {
  const std::optional<int> count = Number(call.request.Form(QStringLiteral("num")));
  const std::optional<int> seedId = Number(call.request.Form(QStringLiteral("seedid")));
  const std::optional<GardenSeed> seed = seedId ? FindSeed(*seedId) : std::nullopt;
  // The 100 limits one purchase, not the store.
  if (!count || *count < 1 || *count > 100 || !seed) return Refusal(S("参数错误"));
  if (seed->rank > own.rank || (seed->id == 41 && !own.seed41)) return Refusal(S("等级不够，不能购买"));
  // Widened before the multiplication, so the product is formed in 64 bits.
  const qint64 cost = static_cast<qint64>(seed->price) * *count;
  if (own.money < cost) return Refusal(S("金钱不足"));
  own.money -= cost;
  own.seeds[seed->id] += *count;
  return Success();
}

Reply GardenGame::FriendsWithRipeCrops(const Call& call, DemoGarden& own) {
  QJsonArray share;
  QJsonArray ripe;
  for (const QString& uid : own.friends) {
    DemoGarden* garden = Garden(call.world, uid);
    if (!garden) continue;
    Refresh(call.world, *garden);
    bool charityWork = false;
    bool stealable = false;
    for (int n = 1; n <= kPlots; ++n) {
      const GardenPlotState& plot = garden->plots.at(n - 1);
      const CropStage stage = Stage(call.world, plot);
      const std::optional<GardenSeed> seed = FindSeed(plot.seedId);
      if (IsCharityPlot(n)) {
        // Ripe, harvested and withered plots all leave a friend something to do: harvest the
        // first, plough the others.
        charityWork = charityWork || stage == CropStage::Ripe || stage == CropStage::Harvested || stage == CropStage::Withered;
      } else if (stage == CropStage::Ripe && seed && !plot.thieves.contains(call.account->uid) &&
                 plot.stolen < seed->yield / 2) {
        // Follows Harvest's tests on the crop: with a yield of 20 a plot counts up to 9 stolen and
        // no longer at 10. A guard or a used-up daily limit does not hide the garden here, but
        // Harvest will refuse.
        stealable = true;
      }
    }
    const QJsonObject entry{{QStringLiteral("uid"), uid}, {QStringLiteral("realname"), NameOf(call.world, uid)}};
    // A friend can appear in both lists.
    if (charityWork) share.append(entry);
    if (stealable) ripe.append(entry);
  }
  const QJsonObject answer{{QStringLiteral("share"), share}, {QStringLiteral("friend"), ripe}};
  return Reply::Json(answer);
}

Reply GardenGame::SellFruit(const Call& call, DemoGarden& own) {
  if (call.request.Form(QStringLiteral("all")) != QLatin1String("1")) return Refusal(S("参数错误"));
  qint64 count = 0;
  qint64 total = 0;
  for (auto it = own.fruit.cbegin(); it != own.fruit.cend(); ++it) {
    const std::optional<GardenSeed> seed = FindSeed(it.key());
    count += it.value();
    // Fruit whose seed is missing from the table sells for 1 each, so it does not stay in the
    // store.
    total += static_cast<qint64>(it.value()) * (seed ? seed->fruitPrice : 1);
  }
  // Cleared after the sums are made, as the loop reads it. An empty store also succeeds, with 0
  // sold for 0.
  own.fruit.clear();
  own.money += total;
  return Success(Element(QStringLiteral("num"), count) + Element(QStringLiteral("totalprice"), total));
}

}  // namespace vantuo::demo

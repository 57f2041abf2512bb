#include "games/garden/own_garden.h"

#include "games/garden/garden_module.h"
#include "session/scraping.h"

namespace vantuo {
namespace {

bool SowingWanted(const AccountPlay& play) {
  return play.Options().Ticked(RunKind::House, garden_options::kBuySeedsAndSow);
}

bool ToBePloughed(const GardenPlot& plot) {
  return plot.cropsStatus == QLatin1String("3") || plot.cropsStatus == QLatin1String("-1");
}

// Keeps references to the play and to the requests, so it must not outlive the TendOwnGarden call
// that creates it. The rank is copied once and serves for all plots.
class OwnGarden {
 public:
  OwnGarden(AccountPlay& play, GardenRequests& garden, QString rank)
      : play_(play), garden_(garden), rank_(std::move(rank)), log_([&play](const QString& text, LogColor color) {
          play.Log(text, color);
        }) {}

  // False once a request failed.
  bool Work(int n, const GardenPlot& plot) {
    // The seed is settled before the plot's state is looked at. For rank "4" that costs one probe
    // per plot, even where nothing is sown; for other ranks it sends nothing.
    const std::optional<QString> seed = RankSeed();
    if (!seed) return false;
    // The three branches exclude each other: ripe crops are harvested, spent ones ploughed away,
    // and only an open plot without a seed is sown directly.
    if (plot.cropsStatus == QLatin1String("2")) {
      HarvestAndResow(n, *seed);
    } else if (ToBePloughed(plot)) {
      PloughAndResow(n, *seed);
    } else if (!IsCharityPlot(n) && plot.status == QLatin1String("1") && plot.seedId.isEmpty() && SowingWanted(play_)) {
      PlantPlot(garden_, QString(kOwnGarden), n, *seed, QuietSowing(), log_);
    }
    CareForPlot(garden_, QString(kOwnGarden), n, plot,
                {QStringLiteral("浇水成功"), QStringLiteral("捉虫成功"), QStringLiteral("除草成功")}, log_);
    // A refused harvest or sowing still gives true; only an ended visit stops the loop over the
    // plots.
    return !garden_.Ended();
  }

 private:
  // The seed a purchase buys, asked of the site for every plot when the rank
  // needs it; nothing when that request failed.
  std::optional<QString> RankSeed() {
    if (!RankNeedsProbe(rank_)) return SeedForRank(rank_);
    const std::optional<QString> probe = garden_.RankProbe();
    if (!probe) return std::nullopt;
    return SeedForRank(rank_, *probe);
  }

  void HarvestAndResow(int n, const QString& seed) {
    const std::optional<QString> harvest = garden_.OnPlot(PlotAction::Harvest, QString(kOwnGarden), n);
    if (!Succeeded(harvest)) return;
    QString line = QStringLiteral("收") + ExtractBetween(*harvest, QStringLiteral("<num>"), QStringLiteral("</num>")) +
                   QStringLiteral("个") +
                   ExtractBetween(*harvest, QStringLiteral("<seedname>"), QStringLiteral("</seedname>"));
    if (IsCharityPlot(n)) line += QStringLiteral("[爱心地]");
    play_.Log(line, kBlue);
    // The plot has to be ploughed before it can take a seed, so a refused plough leaves it unsown.
    if (!Plough(n)) return;
    // Charity plots are not excluded here, unlike on the other two ways to PlantPlot: once
    // harvested, they are sown again too.
    if (SowingWanted(play_)) {
      PlantPlot(garden_, QString(kOwnGarden), n, seed,
                {QStringLiteral("种地成功"), QStringLiteral("买种成功"), QStringLiteral("买种失败")}, log_);
    }
  }

  void PloughAndResow(int n, const QString& seed) {
    if (!Plough(n)) return;
    if (!IsCharityPlot(n) && SowingWanted(play_)) PlantPlot(garden_, QString(kOwnGarden), n, seed, QuietSowing(), log_);
  }

  bool Plough(int n) {
    if (!Succeeded(garden_.OnPlot(PlotAction::Plough, QString(kOwnGarden), n))) return false;
    play_.Log(QStringLiteral("耕地成功"), kBlue);
    return true;
  }

  // The third text is empty, so a refused purchase goes unlogged on these paths; only sowing after
  // a harvest reports it.
  static SowingLines QuietSowing() { return {QStringLiteral("种地成功"), QStringLiteral("买种成功"), {}}; }

  AccountPlay& play_;
  GardenRequests& garden_;
  const QString rank_;
  const GardenLog log_;
};

}  // namespace

void PlantPlot(GardenRequests& garden, const QString& fuid, int n, const QString& rankSeed, const SowingLines& lines,
               const GardenLog& log) {
  const auto logIf = [&log](const QString& text, LogColor color) {
    if (!text.isEmpty()) log(text, color);
  };
  const std::optional<QString> store = garden.SeedStore();
  if (!store) return;
  // A store reply that reports no success is treated like an empty store and leads to a purchase.
  if (IsGardenSuccess(*store) && store->contains(QLatin1String("<item>"))) {
    const QString stored = ExtractBetween(*store, QStringLiteral("<seedid>"), QStringLiteral("</seedid>"));
    if (Succeeded(garden.Sow(fuid, n, stored))) logIf(lines.sown, kBlue);
    // Returns even when the sowing was refused: with a seed in store, none is bought.
    return;
  }
  const std::optional<QString> bought = garden.BuySeed(rankSeed);
  if (!bought) return;
  if (!IsGardenSuccess(*bought)) {
    logIf(lines.buyingFailed, kRed);
    return;
  }
  logIf(lines.bought, kBlue);
  // Sows the bought seed by its id without reading the store again.
  if (Succeeded(garden.Sow(fuid, n, rankSeed))) logIf(lines.sown, kBlue);
}

void CareForPlot(GardenRequests& garden, const QString& fuid, int n, const GardenPlot& plot, const CareLines& lines,
                 const GardenLog& log, const std::function<void()>& beforeEach) {
  // Each test asks whether the text differs from its "nothing to do" value, so an empty text also
  // asks for care. Water "3", vermin "0" and grass "2" give a watering and a weeding. The entries
  // refer to the texts in lines, which outlive this call.
  const struct {
    bool wanted;
    PlotAction action;
    const QString& line;
  } care[] = {
      {plot.water != QLatin1String("5"), PlotAction::Water, lines.watered},
      {plot.vermin != QLatin1String("0"), PlotAction::KillVermin, lines.pestsRemoved},
      {plot.grass != QLatin1String("0"), PlotAction::PullWeeds, lines.weedsPulled},
  };
  for (const auto& step : care) {
    // Checking Ended here keeps beforeEach from running for a request that would no longer be
    // sent.
    if (!step.wanted || garden.Ended()) continue;
    if (beforeEach) beforeEach();
    if (Succeeded(garden.OnPlot(step.action, fuid, n))) log(step.line, kBlue);
  }
}

OwnGardenResult TendOwnGarden(AccountPlay& play) {
  GardenRequests garden(play.session, play.context);
  if (garden.OpenGarden() != GardenPageResult::Open) return OwnGardenResult::NotTended;
  const std::optional<QString> conf = garden.Conf(QString(kOwnGarden));
  if (!Succeeded(conf)) return OwnGardenResult::NotTended;
  const GardenReply reply = ReadGardenReply(*conf);
  OwnGarden own(play, garden, reply.rank);
  for (int n = 1; n <= kGardenPlots; ++n) {
    if (!own.Work(n, reply.plots.at(n - 1))) break;
  }
  return OwnGardenResult::Tended;
}

}  // namespace vantuo

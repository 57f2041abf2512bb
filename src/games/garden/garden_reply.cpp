/*
 * Turns the garden's XML-like answers into plain values, and answers questions about plots, seeds
 * and price levels from fixed tables. ReadGardenReply cuts the reply into item blocks and hands
 * each one to ReadPlot, which leaves every field as text. SeedNumber and StealableCount turn such
 * texts into numbers, with a fallback for text that is no number. Nothing here sends a request or
 * keeps results between calls.
 */
#include "games/garden/garden_reply.h"

#include "session/scraping.h"

#include <QStringList>
#include <QVector>

#include <algorithm>
#include <initializer_list>

namespace vantuo {
namespace {

const QString kItemStart = QStringLiteral("<item>");
const QString kItemEnd = QStringLiteral("</item>");

// The name is matched together with its brackets, so asking for "crops" does not stop at
// "<cropsid>" or "<cropsstatus>". A tag with attributes would not match.
QString Element(const QString& block, const QString& name) {
  return ExtractBetween(block, QLatin1Char('<') + name + QLatin1Char('>'), QStringLiteral("</") + name + QLatin1Char('>'));
}

GardenPlot ReadPlot(const QString& block) {
  GardenPlot plot;
  plot.water = Element(block, QStringLiteral("water"));
  plot.vermin = Element(block, QStringLiteral("vermin"));
  plot.grass = Element(block, QStringLiteral("grass"));
  plot.status = Element(block, QStringLiteral("status"));
  plot.cropsId = Element(block, QStringLiteral("cropsid"));
  // Leaving here keeps seedId empty for a plot without a crop, and OwnGarden::Work takes an empty
  // seedId as its sign that the plot can be sown.
  if (plot.cropsId == QLatin1String("0")) return plot;
  plot.cropsStatus = Element(block, QStringLiteral("cropsstatus"));
  plot.seedId = Element(block, QStringLiteral("seedid"));
  if (plot.cropsStatus == QLatin1String("1") || plot.cropsStatus == QLatin1String("2")) {
    plot.crops = Element(block, QStringLiteral("crops"));
  }
  return plot;
}

struct SeedRange {
  int first;
  int last;
};

// The seed ids a level names: never stolen, or (the highest level) the only
// ones stolen.
struct PriceLevel {
  int level;
  bool namesTheStolen;
  // An initializer_list only points at its numbers. They live as long as kPriceLevels because each
  // entry is braced in place at namespace scope; assigning a braced list to a PriceLevel inside a
  // function would leave it dangling.
  std::initializer_list<SeedRange> seeds;
};

const PriceLevel kPriceLevels[] = {
    {1, false, {{1, 3}, {36, 36}}},
    {2, false, {{1, 8}, {10, 13}, {27, 27}, {36, 38}, {48, 49}}},
    {3, false, {{1, 8}, {10, 13}, {15, 15}, {27, 28}, {36, 38}, {40, 41}, {48, 50}}},
    {4, false, {{1, 15}, {26, 28}, {36, 38}, {40, 41}, {48, 50}}},
    {5, true, {{17, 18}, {20, 25}, {29, 35}, {39, 39}, {42, 45}}},
};

}  // namespace

bool IsGardenSuccess(const QString& reply) { return reply.contains(QLatin1String("<ret>succ</ret>")); }

GardenReply ReadGardenReply(const QString& reply) {
  GardenReply garden;
  garden.rank = ExtractBetween(reply, QStringLiteral("<rank>"), QStringLiteral("</rank>"));
  // Walks the reply by position rather than cutting copies of it: from each
  // "<item>" to the end of the first "</item>" after it.
  qsizetype from = 0;
  // With fewer than fifteen blocks the remaining plots keep their empty texts.
  for (GardenPlot& plot : garden.plots) {
    const qsizetype start = reply.indexOf(kItemStart, from);
    if (start < 0) break;
    const qsizetype end = reply.indexOf(kItemEnd, start);
    // A block cut short runs to the end of the reply, and nothing follows it.
    const qsizetype blockEnd = end < 0 ? reply.size() : end + kItemEnd.size();
    plot = ReadPlot(reply.mid(start, blockEnd - start));
    from = blockEnd;
  }
  return garden;
}

bool IsCharityPlot(int n) { return n == 6 || n == 7 || n == 10 || n == 12 || n == 15; }

bool RankNeedsProbe(const QString& rank) { return rank == QLatin1String("4"); }

QString SeedForRank(const QString& rank, const QString& probeReply) {
  static const QVector<std::pair<QStringList, QString>> kSeeds = {
      {{QStringLiteral("1")}, QStringLiteral("4")},
      {{QStringLiteral("2"), QStringLiteral("3")}, QStringLiteral("38")},
      {{QStringLiteral("5")}, QStringLiteral("16")},
      {{QStringLiteral("6")}, QStringLiteral("28")},
      {{QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("11")},
       QStringLiteral("17")},
      {{QStringLiteral("12")}, QStringLiteral("23")},
  };
  if (RankNeedsProbe(rank)) {
    return probeReply.contains(QLatin1String("<seedid>41</seedid>")) ? QStringLiteral("41") : QStringLiteral("40");
  }
  for (const auto& [ranks, seed] : kSeeds) {
    if (ranks.contains(rank)) return seed;
  }
  // A rank outside the table, an empty one included, ends here.
  return QStringLiteral("24");
}

bool PassesPriceLevel(int level, const QString& seedId) {
  // Text that is no number counts as seed 1, which levels 1 to 4 name as not stolen and level 5
  // does not name, so it passes at no level.
  const int seed = SeedNumber(seedId);
  for (const PriceLevel& rule : kPriceLevels) {
    if (rule.level != level) continue;
    const bool named = std::any_of(rule.seeds.begin(), rule.seeds.end(),
                                   [seed](const SeedRange& range) { return seed >= range.first && seed <= range.last; });
    // At level 1, seed 2 lies in 1-3, so named is true against false and it is left alone, while
    // seed 5 passes. At level 5 the sense turns round: seed 20 is named and passes, seed 19 is not
    // and fails.
    return named == rule.namesTheStolen;
  }
  return false;
}

int SeedNumber(const QString& seedId) {
  bool ok = false;
  const int seed = seedId.toInt(&ok, 10);
  return ok ? seed : 1;
}

int StealableCount(const QString& crops) {
  bool ok = false;
  // The crop text carries escaped markup, hence the end marker: "剩余：12&lt;br" gives 12.
  const int count = ExtractBetween(crops, QStringLiteral("剩余："), QStringLiteral("&lt;br")).toInt(&ok, 10);
  return ok ? count : 0;
}

}  // namespace vantuo

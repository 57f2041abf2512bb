#pragma once

// The garden's replies as this program reads them (the XML-like garden reply
// of 15 plots, the numbers inside a crop text) and the garden's fixed tables:
// the charity plots, the seed bought for a garden rank, and the price levels
// that decide which ripe crops are worth stealing.

#include <QString>

#include <array>

namespace vantuo {

inline constexpr int kGardenPlots = 15;

// One plot as the garden reply describes it; every element as text, empty
// when the reply has no such element or no block for the plot.
struct GardenPlot {
  QString water;        // "5": no watering needed
  QString vermin;       // "0": no pests
  QString grass;        // "0": no weeds
  QString status;       // "1": open for sowing
  QString cropsId;      // "0": no crop (then the three below stay empty)
  QString cropsStatus;  // "2" ripe, "3" or "-1" to be ploughed, others growing
  QString seedId;
  QString crops;  // the crop's description; read only in crop states "1" and "2"
};

struct GardenReply {
  QString rank;
  std::array<GardenPlot, kGardenPlots> plots;  // plot n at index n - 1
};

// A garden request succeeded when its reply says so.
bool IsGardenSuccess(const QString& reply);

// The rank and the plots of a garden reply, block by block in plot order;
// blocks after the fifteenth are ignored.
GardenReply ReadGardenReply(const QString& reply);

// Plots 6, 7, 10, 12 and 15 (numbered from 1).
bool IsCharityPlot(int n);

// Rank "4" has two seeds; which one is asked of the site each time.
bool RankNeedsProbe(const QString& rank);
// The seed bought for a garden of rank; probeReply is the site's answer to the
// probe for rank "4" and is not read for other ranks.
QString SeedForRank(const QString& rank, const QString& probeReply = {});

// The price levels of "只偷高价菜" (1 "100元以上" to 5 "3000元以上").
inline constexpr int kLowestPriceLevel = 1;
inline constexpr int kHighestPriceLevel = 5;
// Whether a ripe crop of seedId is worth stealing at level; an unknown level
// lets nothing pass.
bool PassesPriceLevel(int level, const QString& seedId);

// A seed id as a number; 1 when it is none.
int SeedNumber(const QString& seedId);
// How much of a ripe crop may still be stolen: the number after "剩余：" in its
// crop text; 0 when there is none.
int StealableCount(const QString& crops);

}  // namespace vantuo

#pragma once

// The account's own garden, worked once per house run turn over the run's
// session, and sowing one plot (of the own garden or a friend's charity plot).

#include "games/garden/garden_reply.h"
#include "games/garden/garden_requests.h"
#include "run/account_play.h"

#include <functional>

namespace vantuo {

// A line of the garden, in the pane of whoever works it.
using GardenLog = std::function<void(const QString& text, LogColor color)>;

// What sowing a plot logs; an empty text logs nothing.
struct SowingLines {
  QString sown;          // the seed was sown
  QString bought;        // a seed was bought
  QString buyingFailed;  // in red: the site refused to sell the seed
};

// Sows plot n of garden fuid with the first seed of the account's seed store,
// or, when the store holds none, with one seed of rankSeed bought for it.
void PlantPlot(GardenRequests& garden, const QString& fuid, int n, const QString& rankSeed, const SowingLines& lines,
               const GardenLog& log);

// What caring for a plot logs after each request that succeeded.
struct CareLines {
  QString watered;
  QString pestsRemoved;
  QString weedsPulled;
};

// Waters plot n of garden fuid, removes its pests and pulls its weeds,
// wherever the plot asks for it; beforeEach runs before each request.
void CareForPlot(GardenRequests& garden, const QString& fuid, int n, const GardenPlot& plot, const CareLines& lines,
                 const GardenLog& log, const std::function<void()>& beforeEach = {});

enum class OwnGardenResult {
  NotTended,  // the garden page held no token or the garden reply was no success (-1)
  Tended,     // its plots were worked (3), perhaps cut short by a failed request
};

// Harvests, ploughs, sows (with "买种种地" ticked) and cares for plots 1 to 15
// of the logged-in account's own garden; its lines go to the run's pane.
OwnGardenResult TendOwnGarden(AccountPlay& play);

}  // namespace vantuo

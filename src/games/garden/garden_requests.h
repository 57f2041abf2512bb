#pragma once

// The requests of one garden visit over a logged-in session: the garden page
// and its token, and every garden request with its form lines in the order the
// site's pages send them. A request that fails (no answer, an HTTP error) or
// one asked for after a stop request ends the visit: from then on nothing more
// is sent and every request answers as failed.

#include "run/run_context.h"
#include "session/site_session.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vantuo {

// What a request on one plot does.
enum class PlotAction { Harvest, Plough, Water, KillVermin, PullWeeds };

// The fuid of the account's own garden.
inline constexpr QLatin1String kOwnGarden("0");

// What reading the garden page gave.
enum class GardenPageResult {
  Open,     // the token is known
  NoToken,  // the page held none
  Failed,   // the request failed; the visit is over
};

class GardenRequests {
 public:
  GardenRequests(SiteSession& session, const RunContext& context) : session_(session), context_(context) {}

  // Reads the garden page and keeps its token.
  GardenPageResult OpenGarden();
  const QString& verify() const { return verify_; }
  // A request failed or a stop was asked for: the visit is over.
  bool Ended() const { return ended_; }

  std::optional<QString> Conf(const QString& fuid);
  std::optional<QString> OnPlot(PlotAction action, const QString& fuid, int n);
  // The rank-4 probe: the token alone, posted to the harvest request.
  std::optional<QString> RankProbe();
  std::optional<QString> SeedStore();
  std::optional<QString> Sow(const QString& fuid, int n, const QString& seedId);
  std::optional<QString> BuySeed(const QString& seedId);
  // The friends whose gardens have ripe crops (JSON).
  std::optional<QString> FriendsWithRipeCrops();
  std::optional<QString> SellAllFruit();

 private:
  std::optional<QString> Post(const QString& path, const QStringList& form);

  SiteSession& session_;
  const RunContext& context_;
  QString verify_;
  bool ended_ = false;
};

// The garden page: path and query, with a fresh cache buster.
QString GardenPagePath();

// A request that got an answer saying it succeeded.
bool Succeeded(const std::optional<QString>& reply);

}  // namespace vantuo

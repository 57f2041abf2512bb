/*
 * Sends the requests of one garden visit and stops for good at the first that gets no answer.
 * OpenGarden has to come first, because it cuts from the page the token that the later forms
 * carry. Those forms all go through Post, which checks the ended flag and the stop request before
 * sending. An answer that reports no success leaves the visit open, so callers use Succeeded for
 * the outcome of a request and Ended for the state of the visit.
 */
#include "games/garden/garden_requests.h"

#include "games/garden/garden_reply.h"
#include "session/scraping.h"

namespace vantuo {
namespace {

QString PlotPath(PlotAction action) {
  // There is no default case, so a compiler that checks switches over enums can point out a
  // PlotAction added without a path.
  switch (action) {
    case PlotAction::Harvest: return QStringLiteral("/house/garden/havest.php");
    case PlotAction::Plough: return QStringLiteral("/house/garden/plough.php");
    case PlotAction::Water: return QStringLiteral("/house/garden/water.php");
    case PlotAction::KillVermin: return QStringLiteral("/house/garden/antivermin.php");
    case PlotAction::PullWeeds: return QStringLiteral("/house/garden/antigrass.php");
  }
  return {};
}

}  // namespace

QString GardenPagePath() { return QStringLiteral("/app/app.php?aid=1062&url=garden/index.php&") + MakeCacheBuster(); }

// The optional is tested first, so a missing answer is never dereferenced and simply counts as no
// success.
bool Succeeded(const std::optional<QString>& reply) { return reply && IsGardenSuccess(*reply); }

GardenPageResult GardenRequests::OpenGarden() {
  if (ended_ || context_.StopRequested()) {
    ended_ = true;
    return GardenPageResult::Failed;
  }
  const std::optional<QString> page = session_.Get(GardenPagePath());
  if (!page) {
    ended_ = true;
    return GardenPageResult::Failed;
  }
  verify_ = ExtractBetween(*page, QStringLiteral("var g_verify = \""), QStringLiteral("\""));
  // NoToken does not set ended_, so later requests would still go out, with an empty token. The
  // caller has to check the result before going on, as TendOwnGarden does.
  return verify_.isEmpty() ? GardenPageResult::NoToken : GardenPageResult::Open;
}

std::optional<QString> GardenRequests::Conf(const QString& fuid) {
  return Post(QStringLiteral("/house/garden/getconf.php"),
              {QStringLiteral("verify=") + verify_, QStringLiteral("fuid=") + fuid});
}

std::optional<QString> GardenRequests::OnPlot(PlotAction action, const QString& fuid, int n) {
  // The order of the list is the order of the form lines; here fuid leads and the token comes
  // third, unlike in Conf or Sow.
  return Post(PlotPath(action), {QStringLiteral("fuid=") + fuid, QStringLiteral("farmnum=") + QString::number(n),
                                 QStringLiteral("verify=") + verify_, QStringLiteral("seedid=0")});
}

std::optional<QString> GardenRequests::RankProbe() {
  return Post(PlotPath(PlotAction::Harvest), {QStringLiteral("verify=") + verify_});
}

std::optional<QString> GardenRequests::SeedStore() {
  // Only the first page is asked for, which is enough for PlantPlot, since it takes the first seed
  // listed.
  return Post(QStringLiteral("/house/garden/myseedlist.php"), {QStringLiteral("verify=") + verify_, QStringLiteral("page=1")});
}

std::optional<QString> GardenRequests::Sow(const QString& fuid, int n, const QString& seedId) {
  return Post(QStringLiteral("/house/garden/farmseed.php"),
              {QStringLiteral("verify=") + verify_, QStringLiteral("fuid=") + fuid,
               QStringLiteral("farmnum=") + QString::number(n), QStringLiteral("seedid=") + seedId});
}

std::optional<QString> GardenRequests::BuySeed(const QString& seedId) {
  return Post(QStringLiteral("/house/garden/buyseed.php"),
              {QStringLiteral("verify=") + verify_, QStringLiteral("num=1"), QStringLiteral("seedid=") + seedId});
}

// The form encoding leaves "&" and "=" after the first "=" as they are, so
// the one line is the body the site's page sends.
std::optional<QString> GardenRequests::FriendsWithRipeCrops() {
  return Post(QStringLiteral("/house/garden/getfriendmature.php"), {QStringLiteral("verify=") + verify_ + QStringLiteral("&_=")});
}

std::optional<QString> GardenRequests::SellAllFruit() {
  return Post(QStringLiteral("/house/garden/sellfruit.php"),
              {QStringLiteral("verify=") + verify_ + QStringLiteral("&_="), QStringLiteral("verify=") + verify_,
               QStringLiteral("seedid=0&num=1&all=1")});
}

std::optional<QString> GardenRequests::Post(const QString& path, const QStringList& form) {
  if (ended_ || context_.StopRequested()) {
    // A stop request is latched here, so Ended reports it and callers leave their loops.
    ended_ = true;
    return std::nullopt;
  }
  std::optional<QString> reply = session_.PostForm(path, form);
  // Only a missing answer ends the visit; a refusal is returned as text for the caller to judge.
  if (!reply) ended_ = true;
  return reply;
}

}  // namespace vantuo

#include "games/garden/friend_gardens.h"

#include "games/garden/garden_reply.h"
#include "games/garden/garden_requests.h"
#include "games/garden/own_garden.h"
#include "games/garden/garden_module.h"
#include "session/scraping.h"
#include "session/site_session.h"

namespace vantuo {
namespace {

// The site's pages wait this long before a friend's garden, a steal and each
// help request.
constexpr int kFriendPauseMs = 50;

const QString kDailyLimitAnswer = QStringLiteral("<ret>fail</ret><reason>今天不能再偷了</reason>");

// Appends the friends of one member's flat object list.
void AppendFriends(QString list, QVector<GardenFriend>& friends) {
  // The loop ends only because each call takes its element off the text; list is passed by value,
  // so the caller's text stays whole.
  while (const std::optional<FlatObject> element = TakeNextFlatObject(list)) {
    // An element that cannot be read as an object is passed over without ending the loop, so the
    // friends after it still count.
    if (!element->object) continue;
    const std::optional<QString> uid = JsonText(*element->object, QStringLiteral("uid"));
    if (!uid || uid->isEmpty()) continue;
    // A missing name does not drop the friend: the uid is enough for the requests, and the log
    // lines then show empty brackets.
    friends.append({*uid, JsonText(*element->object, QStringLiteral("realname")).value_or(QString())});
  }
}

// One visit of the friends' gardens over a logged-in session.
class FriendGardenVisit {
 public:
  FriendGardenVisit(SiteSession& session, RunContext& context, const FriendGardenOrder& order)
      : context_(context), order_(order), garden_(session, context) {}

  // Returns NoneWorked until one garden has been gone through to its last plot. When a later
  // garden ends the visit midway, the result of the earlier ones stands.
  FriendGardensResult Run() {
    FriendGardensResult result = FriendGardensResult::NoneWorked;
    if (garden_.OpenGarden() != GardenPageResult::Open) return result;
    const std::optional<QString> own = garden_.Conf(QString(kOwnGarden));
    // A failed read of the own garden does not stop the visit; the rank then stays empty and
    // RankSeed works with that.
    if (Succeeded(own)) ownRank_ = ExtractBetween(*own, QStringLiteral("<rank>"), QStringLiteral("</rank>"));
    const std::optional<QString> list = garden_.FriendsWithRipeCrops();
    if (!list) return result;
    const std::optional<QVector<GardenFriend>> friends = ReadFriendsWithRipeCrops(*list);
    if (!friends) return result;
    for (const GardenFriend& friendOf : *friends) {
      context_.Pause(kFriendPauseMs);
      const std::optional<QString> conf = garden_.Conf(friendOf.uid);
      // Asked before the reply is judged: once the requests have ended, the whole visit stops,
      // whereas a reply that is only no success costs just this friend.
      if (garden_.Ended()) return result;
      if (!Succeeded(conf)) continue;
      const bool guarded = IsGuardedGarden(*conf);
      // The plots are a snapshot from before any work here. Stealing, the charity plot work and
      // help on one plot are all decided by this same state, not by what the earlier steps
      // changed.
      const GardenReply reply = ReadGardenReply(*conf);
      for (int n = 1; n <= kGardenPlots; ++n) {
        // Plots count from 1 in the requests but from 0 in the reply, so plot 1 is entry 0 and the
        // last one is entry kGardenPlots - 1.
        if (!WorkPlot(friendOf, n, reply.plots.at(n - 1), guarded)) return result;
      }
      result = FriendGardensResult::Worked;
    }
    return result;
  }

 private:
  // False when the visit ends here.
  bool WorkPlot(const GardenFriend& friendOf, int n, const GardenPlot& plot, bool guarded) {
    if (order_.steal && !IsCharityPlot(n) && canSteal_ && !guarded && WorthStealing(plot)) {
      if (!Steal(friendOf, n)) return false;
    }
    const std::optional<QString> seed = RankSeed();
    if (!seed) return false;
    if (IsCharityPlot(n) && Ticked(garden_options::kBuySeedsAndSow)) WorkCharityPlot(friendOf, n, plot, *seed);
    if (order_.help) {
      CareForPlot(garden_, friendOf.uid, n, plot,
                  {Own(QStringLiteral("帮[") + friendOf.realname + QStringLiteral("]浇水成功")),
                   Own(QStringLiteral("帮[") + friendOf.realname + QStringLiteral("]捉虫成功")),
                   Own(QStringLiteral("帮[") + friendOf.realname + QStringLiteral("]除草成功"))},
                  Log(), [this] { context_.Pause(kFriendPauseMs); });
    }
    return !garden_.Ended();
  }

  bool WorthStealing(const GardenPlot& plot) const {
    if (plot.cropsStatus != QLatin1String("2") || plot.crops.contains(QStringLiteral("已偷过"))) return false;
    if (StealableCount(plot.crops) < 1) return false;
    const RunOptions options = context_.host().Options();
    return !options.Ticked(RunKind::House, garden_options::kStealHighPriceOnly) ||
           PassesPriceLevel(options.stealPriceLevel, plot.seedId);
  }

  // False when the visit ends here: a failed request, or the daily limit
  // reached while stealing is no longer ticked.
  bool Steal(const GardenFriend& friendOf, int n) {
    context_.Pause(kFriendPauseMs);
    const std::optional<QString> reply = garden_.OnPlot(PlotAction::Harvest, friendOf.uid, n);
    if (!reply) return false;
    if (IsGardenSuccess(*reply)) {
      Write(Own(QStringLiteral("偷[") + friendOf.realname + QStringLiteral("]") + Taken(*reply)), kBlue);
    } else if (reply->contains(kDailyLimitAnswer)) {
      Write(Own(QStringLiteral("今天不能再偷了")), kBlue);
      canSteal_ = false;
      if (!Ticked(garden_options::kSteal)) return false;
    }
    return true;
  }

  void WorkCharityPlot(const GardenFriend& friendOf, int n, const GardenPlot& plot, const QString& seed) {
    const QString& name = friendOf.realname;
    const SowingLines sowing{Own(QStringLiteral("种[") + name + QStringLiteral("]爱心地成功")), Own(QStringLiteral("买种成功")),
                             Own(QStringLiteral("买种失败"))};
    const SowingLines quietSowing{sowing.sown, sowing.bought, {}};
    const auto plough = [&] {
      if (!Succeeded(garden_.OnPlot(PlotAction::Plough, friendOf.uid, n))) return false;
      Write(Own(QStringLiteral("耕[") + name + QStringLiteral("]爱心地成功")), kBlue);
      return true;
    };
    if (plot.cropsStatus == QLatin1String("2")) {
      const std::optional<QString> harvest = garden_.OnPlot(PlotAction::Harvest, friendOf.uid, n);
      if (!Succeeded(harvest)) return;
      Write(Own(QStringLiteral("收获[") + name + QStringLiteral("]爱心地") + Taken(*harvest)), kBlue);
      if (plough()) PlantPlot(garden_, friendOf.uid, n, seed, sowing, Log());
    } else if (plot.cropsStatus == QLatin1String("3") || plot.cropsStatus == QLatin1String("-1")) {
      if (plough()) PlantPlot(garden_, friendOf.uid, n, seed, quietSowing, Log());
    } else if (plot.status == QLatin1String("1") && plot.seedId.isEmpty() && Ticked(garden_options::kBuySeedsAndSow)) {
      PlantPlot(garden_, friendOf.uid, n, seed, quietSowing, Log());
    }
  }

  // Empty only when a probe was needed and its request failed. A rank that settles the seed by
  // itself costs no request.
  std::optional<QString> RankSeed() {
    if (!RankNeedsProbe(ownRank_)) return SeedForRank(ownRank_);
    const std::optional<QString> probe = garden_.RankProbe();
    if (!probe) return std::nullopt;
    return SeedForRank(ownRank_, *probe);
  }

  // "N个NAME" of a harvest reply.
  static QString Taken(const QString& reply) {
    return ExtractBetween(reply, QStringLiteral("<stealnum>"), QStringLiteral("</stealnum>")) + QStringLiteral("个") +
           ExtractBetween(reply, QStringLiteral("<seedname>"), QStringLiteral("</seedname>"));
  }

  bool Ticked(QLatin1String option) const { return context_.host().Options().Ticked(RunKind::House, option); }
  QString Own(const QString& text) const { return QLatin1Char('[') + order_.email + QLatin1Char(']') + text; }
  void Write(const QString& text, LogColor color) const { context_.Log(text, kHarvestPane, color); }
  GardenLog Log() const {
    return [this](const QString& text, LogColor color) { Write(text, color); };
  }

  RunContext& context_;
  // Only a reference: the order must outlive the visit, which holds in VisitFriendGardens because
  // the visit is a temporary there.
  const FriendGardenOrder& order_;
  GardenRequests garden_;
  QString ownRank_;
  // Goes from true to false once and is never set back; a new visit starts with true again.
  bool canSteal_ = true;
};

}  // namespace

std::optional<QVector<GardenFriend>> ReadFriendsWithRipeCrops(const QString& reply) {
  const std::optional<QJsonObject> object = ParseJsonObject(reply);
  if (!object) return std::nullopt;
  const std::optional<QString> shared = JsonText(*object, QStringLiteral("share"));
  const std::optional<QString> ripe = JsonText(*object, QStringLiteral("friend"));
  // Only an absent member fails here. One that is present but lists no friends passes and adds
  // nothing.
  if (!shared || !ripe) return std::nullopt;
  QVector<GardenFriend> friends;
  AppendFriends(*shared, friends);
  AppendFriends(*ripe, friends);
  return friends;
}

bool IsGuardedGarden(const QString& reply) {
  // The closing tag belongs to the marker, so the file name counts only where it ends the careurl
  // element.
  return reply.contains(QLatin1String("/garden/tools/f_cailaobo2.swf</careurl>"));
}

FriendGardensResult VisitFriendGardens(RunContext& context, const ClientSettings& client, const FriendGardenOrder& order) {
  SiteSession session(client);
  if (!session.Login(order.email, order.password)) return FriendGardensResult::NoneWorked;
  const FriendGardensResult result = FriendGardenVisit(session, context, order).Run();
  session.Logout();
  return result;
}

void THavestThread::operator()(RunContext& context) const {
  VisitFriendGardens(context, client, order);
  context.Log(QLatin1Char('[') + order.email + QStringLiteral("]结束"), kHarvestPane, kBlue);
}

// Both arguments are copied into the value members of the worker's object, so the caller may
// change or drop its own while the worker runs.
bool StartFriendGardens(WorkerPool& workers, const ClientSettings& client, const FriendGardenOrder& order) {
  return workers.Start(THavestThread{client, order});
}

}  // namespace vantuo

/*
 * Answers the parking game's requests by joining the session, the page tokens and the simulated
 * ParkingWorld. Install seeds the world and registers the handlers. A client must read the home
 * page first, because that read stores the verify and acc tokens which GateRefusal compares in
 * later requests. Park and Ticket then ask the world for a refusal, change it if there is none,
 * and answer through ErrnoReply. Queued faults can interrupt this path at the gate, at the change
 * or at the home page. The handlers share parking_, tokens_ and the fault queues, which rely on
 * the site's lock.
 */
#include "demosite/parking_game.h"

#include <QStringList>
#include <algorithm>

#include "demosite/demo_site.h"
#include "demosite/pages.h"
#include "demosite/token_script.h"

namespace vantuo::demo {
namespace {

constexpr QLatin1String kFriendLotPath("/parking/user.php");
constexpr QLatin1String kNeighborLotPath("/parking/neighbor.php");
constexpr QLatin1String kParkPath("/parking/park.php");
constexpr QLatin1String kTicketPath("/parking/post.php");

QString JsonString(const QString& text) {
  QString quoted = QStringLiteral("\"");
  for (const QChar c : text) {
    if (c == QLatin1Char('"') || c == QLatin1Char('\\')) {
      quoted += QLatin1Char('\\');
      quoted += c;
    } else if (c.unicode() < 0x20) {
      quoted += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    } else {
      quoted += c;
    }
  }
  return quoted + QLatin1Char('"');
}

// A JSON object written member by member in the order given, compact (no
// spaces), the way the game's pages have it: clients cut some members out
// as text ("neighbor":1, up to the next ",").
class JsonMembers {
 public:
  JsonMembers& Text(const char* key, const QString& value) { return Raw(key, JsonString(value)); }
  JsonMembers& Number(const char* key, qint64 value) { return Raw(key, QString::number(value)); }
  // Inserts json as it stands, so the caller must pass a finished JSON value. Text and Number both
  // end here, which keeps the members in call order.
  JsonMembers& Raw(const char* key, const QString& json) {
    members_ << JsonString(QLatin1String(key)) + QLatin1Char(':') + json;
    return *this;
  }
  // Adds the other object's members after the ones already here; a key present in both would
  // appear twice.
  JsonMembers& Append(const JsonMembers& more) {
    members_ << more.members_;
    return *this;
  }
  QString Object() const { return QLatin1Char('{') + members_.join(QLatin1Char(',')) + QLatin1Char('}'); }

 private:
  QStringList members_;
};

QString JsonArray(const QStringList& elements) { return QLatin1Char('[') + elements.join(QLatin1Char(',')) + QLatin1Char(']'); }

// Every reply of the game's requests: errno first and never last, because
// clients cut it out between "errno": and the next ",".
Reply ErrnoReply(int error, const JsonMembers& more = {}) {
  // The error text follows errno even when more is empty, so a comma still comes after the number:
  // a plain success reads {"errno":0,"error":""}.
  JsonMembers reply;
  reply.Number("errno", error).Text("error", ParkingErrorMessage(error)).Append(more);
  return Reply::Json(reply.Object());
}

// An unknown uid gives an empty name rather than a failure.
QString NameOf(const ParkingWorld& parking, const QString& uid) {
  const ParkingPlayer* player = parking.FindPlayer(uid);
  return player ? player->name : QString();
}

// One of the account's cars, where it stands and what it has earned there.
QString CarJson(const ParkingWorld& parking, const ParkingCar& car, const QString& uid, qint64 now) {
  // A car that stands nowhere is written with park_uid "0", an empty place name, neighbor 0 and no
  // profit. The neighbor member is seen from uid, the car's owner, towards the lot. ctime is a
  // string here but a number in SpaceJson, so keep the two apart when changing either.
  JsonMembers json;
  json.Text("carid", car.carid)
      .Text("car_name", car.name)
      .Text("park_uid", car.parked() ? car.parkUid : QStringLiteral("0"))
      .Number("parkid", car.parkid)
      .Text("ctime", QString::number(car.ctime))
      .Text("park_real_name", car.parked() ? NameOf(parking, car.parkUid) : QString())
      .Number("neighbor", car.parked() && parking.IsNeighbor(uid, car.parkUid) ? 1 : 0)
      .Text("car_logo_flash", car.logo)
      .Number("park_profit", ParkingWorld::Profit(car, now))
      .Number("park_moneyminute", car.moneyMinute);
  return json.Object();
}

// One space of a lot and the car standing there, if any.
QString SpaceJson(const ParkingWorld& parking, const QString& lotUid, qint64 parkid, qint64 now) {
  // CarAt gives null for an empty space; the members below then fall back to "0", 0 or an empty
  // string, so an empty space has the same keys as a taken one.
  const ParkingCar* car = parking.CarAt(lotUid, parkid);
  JsonMembers json;
  json.Number("parkid", parkid)
      .Text("carid", car ? car->carid : QStringLiteral("0"))
      .Text("car_uid", car ? car->ownerUid : QStringLiteral("0"))
      .Text("car_real_name", car ? NameOf(parking, car->ownerUid) : QString())
      .Number("ctime", car ? car->ctime : 0)
      .Text("car_name", car ? car->name : QString())
      .Text("car_logo_flash", car ? car->logo : QString())
      .Number("car_profit", car ? ParkingWorld::Profit(*car, now) : 0);
  return json.Object();
}

QString LotJson(const ParkingWorld& parking, const ParkingPlayer& lotOwner, qint64 now) {
  QStringList spaces;
  for (const qint64 parkid : lotOwner.spaces) spaces << SpaceJson(parking, lotOwner.uid, parkid, now);
  return JsonArray(spaces);
}

// The data of the player's own home page: the player, the cars they own wherever these stand, and
// the spaces of their own lot with whoever stands there.
QString UserDataJson(const ParkingWorld& parking, const ParkingPlayer& player, qint64 now) {
  QStringList cars;
  for (const ParkingCar* car : parking.CarsOf(player.uid)) cars << CarJson(parking, *car, player.uid, now);
  JsonMembers user;
  user.Text("uid", player.uid).Text("real_name", player.name).Number("cash", player.cash);
  JsonMembers data;
  data.Raw("user", user.Object()).Raw("car", JsonArray(cars)).Raw("parking", LotJson(parking, player, now));
  return data.Object();
}

// The friends as the home page lists them. "full" comes as a string for the
// friends at even positions and as a number for the others, as the site's
// pages mix both; "full" and "neighbor" are never the last member.
QString FriendDataJson(const ParkingWorld& parking, const ParkingPlayer& player) {
  QStringList friends;
  for (const ParkingFriendLink& link : player.friends) {
    const ParkingPlayer* lotOwner = parking.FindPlayer(link.uid);
    // A link to a player the world does not have is skipped. It takes no position either, since
    // the alternation below counts the friends already written.
    if (!lotOwner) continue;
    const int full = parking.LotFull(link.uid) ? 1 : 0;
    JsonMembers json;
    json.Text("uid", lotOwner->uid).Text("real_name", lotOwner->name);
    // The size is read before this friend is added: the first friend sees 0 and gets a string such
    // as "full":"1", the second sees 1 and gets a number, "full":1.
    if (friends.size() % 2 == 0) {
      json.Text("full", QString::number(full));
    } else {
      json.Number("full", full);
    }
    json.Number("neighbor", link.neighbor ? 1 : 0).Text("scenemoney", QString::number(lotOwner->sceneMoney));
    friends << json.Object();
  }
  return JsonArray(friends);
}

// Joined with + instead of arg(), so a percent sign in the token script or in the data cannot be
// taken for a place marker. The data goes into the script as ready JSON, while the name in the
// body is HTML and is escaped there. _bodyonload runs after loading, when both data variables have
// been set.
QString HomeHtml(const QString& root, const QString& verify, const QString& tokenScript, const ParkingPlayer& player,
                 const QString& userData, const QString& friendData) {
  return QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<title>") + QString::fromUtf8("抢车位 - 万拓网") +
         QStringLiteral("</title>\n<script type=\"text/javascript\">\nvar g_verify = \"") + verify +
         QStringLiteral("\";\nvar g_appurl = \"") + root +
         QStringLiteral("/!parking/index.php\";\n</script>\n<script type=\"text/javascript\">\n") + tokenScript +
         QStringLiteral("function _bodyonload() {\n  parking_show(v_userdata, v_frienddata);\n}\n") +
         QStringLiteral("v_userdata = ") + userData + QStringLiteral(";\nvar v_frienddata = ") + friendData +
         QStringLiteral(";\n</script>\n</head>\n<body onload=\"_bodyonload()\">\n<h1><a href=\"") + root +
         QStringLiteral("/!parking/index.php\">") + QString::fromUtf8("抢车位") + QStringLiteral("</a></h1>\n<p>") +
         player.name.toHtmlEscaped() + QString::fromUtf8(" 现金: ") + QString::number(player.cash) +
         QString::fromUtf8("元</p>\n<div id=\"parking\"></div>\n</body>\n</html>\n");
}

QString DrawVerify(World& world) {
  // Two separate statements fix which draw becomes the high half. Each half is padded to eight hex
  // digits, so the token has 16: draws of 0x1A and 0xFF give 0000001a000000ff.
  const quint32 high = world.Draw();
  const quint32 low = world.Draw();
  return QStringLiteral("%1%2").arg(high, 8, 16, QLatin1Char('0')).arg(low, 8, 16, QLatin1Char('0'));
}

}  // namespace

// The world is seeded before the first handler is registered, so a request finds players to work
// with. The handlers capture this, so the module must live as long as the site can call them.
void ParkingModule::Install(DemoSite& site) {
  site.WithWorld([this](World& world) { Reset(world); });
  DemoApp app;
  for (const DemoApp& standard : StandardApps()) {
    if (standard.aid == apps::kParking) app = standard;
  }
  // One handler serves both the application page and the game's index path, so a read of either
  // replaces the account's tokens.
  const Handler home = [this](const Call& call) { return HomePage(call); };
  site.RegisterApp(app, home);
  site.Handle(QStringLiteral("GET"), app.indexPath, home);
  site.Handle(QStringLiteral("*"), QString(kFriendLotPath), [this](const Call& call) { return FriendLot(call, false); });
  site.Handle(QStringLiteral("*"), QString(kNeighborLotPath), [this](const Call& call) { return FriendLot(call, true); });
  site.Handle(QStringLiteral("POST"), QString(kParkPath), [this](const Call& call) { return Park(call); });
  site.Handle(QStringLiteral("POST"), QString(kTicketPath), [this](const Call& call) { return Ticket(call); });
}

// Clearing the tokens makes pages read earlier useless: their requests answer kWrongVerify until
// the home page is read again. Queued faults and the count of unreadable homes are kept.
void ParkingModule::Reset(const World& world) {
  parking_ = ParkingWorld::Generate(world.seed(), world.accounts(), world.Now());
  tokens_.clear();
}

void ParkingModule::RefuseNext(const QString& path, int count, int error) {
  // kOk must not enter this queue, because GateRefusal returns the queued number and its callers
  // would take 0 for a passed gate, with the token checks skipped.
  if (count > 0 && error != parking_errno::kOk) refusals_.push_back({path, count, error});
}

void ParkingModule::AcceptWithoutEffectNext(const QString& path, int count) {
  // The kOk stored here only fills the field; TakeWithoutEffect throws it away.
  if (count > 0) withoutEffect_.push_back({path, count, parking_errno::kOk});
}

// Calls add up, and a negative count adds nothing.
void ParkingModule::UnreadableHomeNext(int count) { unreadableHomes_ += std::max(count, 0); }

Reply ParkingModule::HomePage(const Call& call) {
  if (!call.account) return Reply::Redirect(QStringLiteral("/"));
  const ParkingPlayer* player = parking_.FindPlayer(call.account->uid);
  if (!player) return Reply::Page(UnreadablePage());
  // Checked before the draws below, so an unreadable page leaves the old tokens valid and uses up
  // no random numbers.
  if (unreadableHomes_ > 0) {
    --unreadableHomes_;
    return Reply::Page(UnreadablePage());
  }
  const TokenScript script = MakeTokenScript(call.world.Draw());
  // Creates the entry on the first read and overwrites it later, which is what ends the validity
  // of the previous page.
  PageTokens& tokens = tokens_[player->uid];
  tokens.verify = DrawVerify(call.world);
  tokens.acc = script.token;
  const qint64 now = call.world.Now();
  return Reply::Page(HomeHtml(call.world.root(), tokens.verify, script.script, *player,
                              UserDataJson(parking_, *player, now), FriendDataJson(parking_, *player)));
}

int ParkingModule::GateRefusal(const Call& call, bool checkAcc) {
  if (!call.account) return parking_errno::kNoSession;
  int refused = 0;
  // Taken after the session check and before the token checks: a request without a session does
  // not use up a queued refusal, but one with an outdated verify does.
  if (TakeFault(refusals_, call.request.path, &refused)) return refused;
  const PageTokens tokens = tokens_.value(call.account->uid);
  const RequestView& request = call.request;
  const QString verify = request.method == QLatin1String("POST") ? request.Form(QStringLiteral("verify"))
                                                                  : request.Query(QStringLiteral("verify"));
  // The empty test matters before the first home page: the stored token is then empty, and an
  // empty verify would otherwise match it.
  if (tokens.verify.isEmpty() || verify != tokens.verify) return parking_errno::kWrongVerify;
  if (checkAcc && (tokens.acc.isEmpty() || request.Form(QStringLiteral("acc")) != tokens.acc)) {
    return parking_errno::kWrongAcc;
  }
  return parking_errno::kOk;
}

bool ParkingModule::TakeFault(std::deque<PathFault>& faults, const QString& path, int* error) {
  for (auto it = faults.begin(); it != faults.end(); ++it) {
    // The first entry for the path wins and is used up before the next. With {2, A} and then {1,
    // B} queued, three requests get A, A and B.
    if (it->path != path) continue;
    *error = it->error;
    // This lowers remaining, not the iterator. erase invalidates the iterator, so the loop must be
    // left right after it, as the return does.
    if (--it->remaining <= 0) faults.erase(it);
    return true;
  }
  return false;
}

// Each call that finds an entry uses it up, so Park and Ticket ask only once the request has
// passed their checks.
bool ParkingModule::TakeWithoutEffect(const QString& path) {
  int unused = 0;
  return TakeFault(withoutEffect_, path, &unused);
}

Reply ParkingModule::FriendLot(const Call& call, bool neighborEndpoint) {
  // The if works because kOk is 0. Friend lots need the verify token only, hence the false.
  if (const int refused = GateRefusal(call, false)) return ErrnoReply(refused);
  const QString puid = call.request.Query(QStringLiteral("puid"));
  const ParkingFriendLink* link = parking_.FriendLink(call.account->uid, puid);
  const ParkingPlayer* lotOwner = parking_.FindPlayer(puid);
  if (!link || !lotOwner) return ErrnoReply(parking_errno::kNotAFriend);
  // A neighbour's lot must be asked for at the neighbour path and another friend's lot at the user
  // path; the wrong one is refused although the friendship exists.
  if (link->neighbor != neighborEndpoint) return ErrnoReply(parking_errno::kWrongNeighbor);
  JsonMembers user;
  user.Text("uid", lotOwner->uid).Text("real_name", lotOwner->name).Number("scenemoney", lotOwner->sceneMoney);
  JsonMembers lot;
  // A successful lot reply has no errno member, unlike the refusals above.
  lot.Raw("user", user.Object()).Raw("parking", LotJson(parking_, *lotOwner, call.world.Now()));
  return Reply::Json(lot.Object());
}

Reply ParkingModule::Park(const Call& call) {
  if (const int refused = GateRefusal(call, true)) return ErrnoReply(refused);
  const RequestView& request = call.request;
  const QString& uid = call.account->uid;
  const QString carid = request.Form(QStringLiteral("carid"));
  const QString lotUid = request.Form(QStringLiteral("park_uid"));
  const QString parkidText = request.Form(QStringLiteral("parkid"));
  const qint64 now = call.world.Now();
  const int refusal =
      parking_.ParkRefusal(uid, carid, lotUid, parkidText, request.Form(QStringLiteral("neighbor")), now);
  if (refusal != parking_errno::kOk) return ErrnoReply(refusal);
  ParkingPayout payout;
  // The conversion cannot fail here, since ParkRefusal has already parsed the same text. When the
  // change is skipped, payout keeps its initial values and the car stays put.
  if (!TakeWithoutEffect(request.path)) payout = parking_.Park(carid, lotUid, parkidText.toLongLong(), now);
  JsonMembers more;
  // cash is read after the move, so it already contains the money just earned. The player exists,
  // because ParkRefusal found a friend link in that player's list.
  more.Number("money", payout.money).Number("cash", parking_.FindPlayer(uid)->cash).Number("ctime", now);
  return ErrnoReply(payout.error, more);
}

Reply ParkingModule::Ticket(const Call& call) {
  if (const int refused = GateRefusal(call, true)) return ErrnoReply(refused);
  const QString& uid = call.account->uid;
  const QString parkidText = call.request.Form(QStringLiteral("parkid"));
  // The account can ticket in its own lot only: its uid is passed as the lot, and the request
  // supplies just the space.
  const int refusal = parking_.TicketRefusal(uid, parkidText);
  if (refusal != parking_errno::kOk) return ErrnoReply(refusal);
  ParkingPayout payout;
  if (!TakeWithoutEffect(call.request.path)) payout = parking_.Ticket(uid, parkidText.toLongLong(), call.world.Now());
  JsonMembers more;
  // Here too cash is read after the change, so the fine is included. TicketRefusal found the space
  // in this player's lot, so FindPlayer is not null.
  more.Number("money", payout.money).Number("cash", parking_.FindPlayer(uid)->cash);
  return ErrnoReply(payout.error, more);
}

}  // namespace vantuo::demo

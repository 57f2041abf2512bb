/*
 * Turns the parking pages and replies into the fields of ParkingState. The readers that take a
 * ParkingPlay fetch one text and hand it to their FromPage or FromReply counterpart, which parses
 * it and sends nothing. Home pages first pass through ReadHomePage, which renews the tokens and
 * cuts out the embedded user data. A friend-lot request sends the verify token, so a home page has
 * to be read before it. Fields are filled in order, so a failed read can leave new values beside
 * those of an earlier read.
 */
#include "games/parking/parking_readers.h"

#include "games/parking/exchange_sort.h"
#include "platform/settings.h"
#include "session/page_script.h"
#include "session/scraping.h"

#include <QJsonObject>

#include <utility>

namespace vantuo {
namespace {

// The JSON object the home page embeds, when the page is readable at all.
struct HomePage {
  bool readable = false;
  std::optional<QJsonObject> data;  // empty when readable but no JSON object
};

// Takes the tokens off the page (each only when the page yields one) and cuts
// out the user data. The page counts as readable with tokens held from an
// earlier page.
HomePage ReadHomePage(const std::optional<QString>& page, ParkingTokens& tokens, const ScriptBounds& script) {
  if (!page) return {};
  const QString verify = ExtractBetween(*page, QStringLiteral("g_verify = \""), QStringLiteral("\";"));
  if (!verify.isEmpty()) tokens.Verify = verify;
  const AccToken acc = ComputeAccToken(*page, QStringLiteral("function _bodyonload()"), script);
  if (acc.found) tokens.Acc = acc.token;
  // A view of the object, whose closing "}" is the first character of the
  // end marker: no copy of what may be most of the page.
  QStringView data = ViewBetween(*page, u"v_userdata = ", u"};");
  // A null view has no text behind it to extend over; it stays empty and fails the "{" test below.
  // For `v_userdata = {"a":1};` the view `{"a":1` grows to `{"a":1}`. It points into the page, so
  // it is parsed before this function returns.
  if (data.data()) data = QStringView(data.data(), data.size() + 1);
  HomePage home;
  // Readable does not mean parsed: text that starts with "{" but is no valid object leaves data
  // empty. ReadOwnLotFromPage reports the two cases differently, the other readers treat them
  // alike.
  home.readable = !tokens.Verify.isEmpty() && !tokens.Acc.isEmpty() && data.startsWith(QLatin1Char('{'));
  if (home.readable) home.data = ParseJsonObject(data);
  return home;
}

// A member as text; empty when the object lacks it.
QString Member(const QJsonObject& object, const QString& key) { return JsonText(object, key).value_or(QString()); }

// Fails only without a user object, and then leaves user as it was. A missing member just gives an
// empty field.
bool ReadUser(const QJsonObject& data, ParkingUser& user) {
  const std::optional<QJsonObject> object = JsonObject(data, QStringLiteral("user"));
  if (!object) return false;
  user.uid = Member(*object, QStringLiteral("uid"));
  user.real_name = Member(*object, QStringLiteral("real_name"));
  user.cash = Member(*object, QStringLiteral("cash"));
  return true;
}

// Never fails: a missing member becomes empty text. Whether ctime is a number is checked by
// ReadMovableCars, so the plain car list accepts cars without that test.
ParkingCar CarFrom(const QJsonObject& object) {
  ParkingCar car;
  car.carid = Member(object, QStringLiteral("carid"));
  car.car_name = Member(object, QStringLiteral("car_name"));
  car.park_uid = Member(object, QStringLiteral("park_uid"));
  car.parkid = Member(object, QStringLiteral("parkid"));
  car.ctime = Member(object, QStringLiteral("ctime"));
  car.park_real_name = Member(object, QStringLiteral("park_real_name"));
  car.neighbor = Member(object, QStringLiteral("neighbor"));
  car.colour = ColourCodeOfLogo(Member(object, QStringLiteral("car_logo_flash")));
  car.park_profit = Member(object, QStringLiteral("park_profit"));
  car.park_moneyminute = Member(object, QStringLiteral("park_moneyminute"));
  return car;
}

// The "full" member in its raw notation: a string is cut at `",`, a number at ",".
QString RawFull(const QString& raw) {
  // Both `"full":"0",` and `"full":0,` give 0. The quoted form is tested first because the bare
  // cut would keep the quotes, and `"0"` with quotes does not equal the 0 ReadParkingFriends looks
  // for.
  const QString quoted = QStringLiteral("\"full\":\"");
  if (raw.contains(quoted)) return ExtractBetween(raw, quoted, QStringLiteral("\","));
  return ExtractBetween(raw, QStringLiteral("\"full\":"), QStringLiteral(","));
}

// Fills MovableCars from the car list; false when a car is unreadable.
bool ReadMovableCars(const QJsonObject& data, ParkingState& state, qint64 nowUnixSeconds) {
  const std::optional<QVector<std::optional<QJsonObject>>> cars = FlatObjectsIn(data, QStringLiteral("car"));
  if (!cars) return false;
  // Cleared once the car list is found, so a page without one keeps the earlier cars. An
  // unreadable car further on leaves the cars before it, still unsorted.
  state.movableCars.clear();
  for (const std::optional<QJsonObject>& object : *cars) {
    if (!object) return false;
    ParkingCar car = CarFrom(*object);
    const std::optional<qint64> ctime = WholeNumber(car.ctime);
    if (!ctime) return false;
    // A car parked 14 minutes 59 seconds ago counts 14 minutes and stays; at 15 minutes it may
    // move. A car with no lot owner's name may move at any age, but its ctime must have passed the
    // check above.
    const bool movable = MinutesSince(*ctime, nowUnixSeconds) >= kMinutesBeforeMove || car.park_real_name.isEmpty();
    if (movable) state.movableCars.append(std::move(car));
  }
  // One key per car, in the same order, as the sort pairs them by index. Earnings that are no
  // number count as 0 here, while a friend's scenemoney that is no number fails the read.
  QVector<qint64> earnings;
  for (const MovableCar& car : std::as_const(state.movableCars)) {
    earnings.append(WholeNumber(car.park_moneyminute).value_or(0));
  }
  // Equal earnings do not keep page order: cars A and B at 5 and C at 9 end as C, B, A.
  ExchangeSortDescending(state.movableCars, earnings);
  return true;
}

// Fills ParkingFriends with the friends whose lot is not full; false when a
// listed friend is unreadable.
bool ReadParkingFriends(const QString& page, ParkingState& state) {
  QString rest = ExtractBetween(page, QStringLiteral("var v_frienddata = "), QStringLiteral("];"));
  state.parkingFriends.clear();
  while (const std::optional<QString> text = TakeNextFlatText(rest)) {
    const QString full = RawFull(*text);
    // Other text, even empty, skips the friend before parsing, so a malformed entry fails the read
    // only if its lot shows room.
    if (full != QLatin1String("0")) continue;
    const std::optional<QJsonObject> object = ParseJsonObject(*text);  // only for a friend that is listed
    if (!object) return false;
    ParkingFriend parkingFriend;
    parkingFriend.uid = Member(*object, QStringLiteral("uid"));
    parkingFriend.real_name = Member(*object, QStringLiteral("real_name"));
    parkingFriend.scenemoney = Member(*object, QStringLiteral("scenemoney"));
    parkingFriend.full = full;
    // Cut from the raw text, since FriendLotEndpoint compares with a bare 0 or 1.
    parkingFriend.neighbor = ExtractBetween(*text, QStringLiteral("\"neighbor\":"), QStringLiteral(","));
    state.parkingFriends.append(std::move(parkingFriend));
  }
  return true;
}

bool SortFriendsByScene(ParkingState& state) {
  // A single friend needs no order, so its scenemoney is not checked. From two friends on, one
  // value that is no number fails the read and leaves the list in page order.
  if (state.parkingFriends.size() < 2) return true;
  QVector<qint64> scenes;
  for (const ParkingFriend& parkingFriend : std::as_const(state.parkingFriends)) {
    const std::optional<qint64> scene = WholeNumber(parkingFriend.scenemoney);
    if (!scene) return false;
    scenes.append(*scene);
  }
  ExchangeSortDescending(state.parkingFriends, scenes);
  return true;
}

ScriptBounds ScriptBoundsOf(const RunContext& context) { return ScriptBoundsFrom(context.settings()); }

}  // namespace

QString ParkingHomePath() { return QStringLiteral("/app/app.php?aid=1040&") + MakeCacheBuster(); }

QString FriendLotEndpoint(const QString& neighbor) {
  if (neighbor == QLatin1String("0")) return QStringLiteral("/parking/user.php");
  if (neighbor == QLatin1String("1")) return QStringLiteral("/parking/neighbor.php");
  return {};
}

QString ReplyErrno(const QString& reply) {
  return ExtractBetween(reply, QStringLiteral("\"errno\":"), QStringLiteral(","));
}

HomeRead ReadParkingStateFromPage(const std::optional<QString>& page, ParkingState& state, qint64 nowUnixSeconds,
                                  const ScriptBounds& script) {
  const HomePage home = ReadHomePage(page, state.parkingTokens, script);
  // data is set only when a page was there, which is what allows *page to be used further down.
  if (!home.data) return HomeRead::Unreadable;
  if (!ReadUser(*home.data, state.parkingUser)) return HomeRead::Unreadable;
  if (!ReadMovableCars(*home.data, state, nowUnixSeconds)) return HomeRead::Unreadable;
  // Ends before the friend list is touched, so parkingFriends still holds an earlier read after
  // NoCarMayMove.
  if (state.movableCars.isEmpty()) return HomeRead::NoCarMayMove;
  if (!ReadParkingFriends(*page, state)) return HomeRead::Unreadable;
  if (state.parkingFriends.isEmpty()) return HomeRead::NoFriendWithFreeLot;
  if (!SortFriendsByScene(state)) return HomeRead::Unreadable;
  return HomeRead::Ready;
}

FriendLotRead ReadFriendLotFromReply(const std::optional<QString>& reply, ParkingState& state) {
  if (!reply) return FriendLotRead::Failed;
  const std::optional<QJsonObject> lot = ParseJsonObject(*reply);
  if (!lot) return FriendLotRead::Failed;
  const std::optional<QJsonObject> owner = JsonObject(*lot, QStringLiteral("user"));
  const std::optional<QVector<std::optional<QJsonObject>>> spaces = FlatObjectsIn(*lot, QStringLiteral("parking"));
  if (!owner || !spaces) return FriendLotRead::Failed;
  // The owner's members need only be present; their values are not kept.
  if (!owner->contains(QStringLiteral("uid")) || !owner->contains(QStringLiteral("real_name"))) {
    return FriendLotRead::Failed;
  }
  FriendLotRead status = FriendLotRead::NoFreeSpace;
  // A reply that fails the checks above leaves the spaces of the lot read before, so freeSpaces
  // belongs to this friend only when the result is not Failed.
  state.freeSpaces.clear();
  for (const std::optional<QJsonObject>& object : *spaces) {
    // An unreadable entry ends the read but keeps what was found: one free space before it still
    // gives FreeSpace.
    if (!object) return status;
    FreeSpace space;
    space.parkid = Member(*object, QStringLiteral("parkid"));
    space.carid = Member(*object, QStringLiteral("carid"));
    space.car_name = Member(*object, QStringLiteral("car_name"));
    if (!space.car_name.isEmpty()) continue;
    const std::optional<qint64> parkid = WholeNumber(space.parkid);
    if (!parkid) return status;
    // Id 65536 has bit 16 set and is skipped; 65535 lies below those bits and 16777216 above them,
    // so both pass.
    if (HasReservedBits(*parkid)) continue;
    state.freeSpaces.append(std::move(space));
    status = FriendLotRead::FreeSpace;
  }
  return status;
}

OwnLotRead ReadOwnLotFromPage(const std::optional<QString>& page, ParkingState& state, const ScriptBounds& script) {
  const HomePage home = ReadHomePage(page, state.parkingTokens, script);
  if (!home.readable) return OwnLotRead::UnreadablePage;
  // From here on a failure gives NoSlot and leaves ownLot as it was, because the slots are emptied
  // only after the list is found.
  if (!home.data || !ReadUser(*home.data, state.parkingUser)) return OwnLotRead::NoSlot;
  const std::optional<QVector<std::optional<QJsonObject>>> spaces =
      FlatObjectsIn(*home.data, QStringLiteral("parking"));
  if (!spaces) return OwnLotRead::NoSlot;
  // A slot the reply does not fill is empty rather than a stale car.
  state.ownLot.fill(OwnLotSlot{});
  OwnLotRead status = OwnLotRead::NoSlot;
  // The position in the page's list is the slot number; entries after the fourth are ignored. If
  // the third is unreadable, the first two stay filled and the result is SlotsRead.
  for (int k = 0; k < kOwnLotSlots && k < spaces->size(); ++k) {
    const std::optional<QJsonObject>& element = (*spaces)[k];
    if (!element) break;
    const QJsonObject& object = *element;
    OwnLotSlot& slot = state.ownLot[static_cast<size_t>(k)];
    slot.parkid = Member(object, QStringLiteral("parkid"));
    slot.car_uid = Member(object, QStringLiteral("car_uid"));
    slot.car_real_name = Member(object, QStringLiteral("car_real_name"));
    slot.ctime = Member(object, QStringLiteral("ctime"));
    slot.car_name = Member(object, QStringLiteral("car_name"));
    slot.colour = ColourCodeOfLogo(Member(object, QStringLiteral("car_logo_flash")));
    slot.car_profit = Member(object, QStringLiteral("car_profit"));
    // Set for an empty space too: it tells that an entry was read, not that a car stands there.
    status = OwnLotRead::SlotsRead;
  }
  return status;
}

// Keeps the cars in page order, whatever their age, and does not update parkingUser.
bool ReadMyCarsFromPage(const std::optional<QString>& page, ParkingState& state, const ScriptBounds& script) {
  const HomePage home = ReadHomePage(page, state.parkingTokens, script);
  if (!home.data) return false;
  const std::optional<QVector<std::optional<QJsonObject>>> cars = FlatObjectsIn(*home.data, QStringLiteral("car"));
  if (!cars) return false;
  state.myCars.clear();
  for (const std::optional<QJsonObject>& object : *cars) {
    if (!object) return false;
    state.myCars.append(CarFrom(*object));
  }
  return true;
}

HomeRead ReadParkingState(ParkingPlay& play) {
  const std::optional<QString> page = play.session.Get(ParkingHomePath());
  // The clock is read after the page has arrived, so the time the request took counts towards the
  // car ages.
  return ReadParkingStateFromPage(page, play.state, play.context.clock().UnixSeconds(),
                                  ScriptBoundsOf(play.context));
}

FriendLotRead ReadFriendLot(ParkingPlay& play, const QString& puid, const QString& neighbor) {
  const QString endpoint = FriendLotEndpoint(neighbor);
  // An unknown neighbor flag stops here, before a request is sent.
  if (endpoint.isEmpty()) return FriendLotRead::Failed;
  const QString query = QStringLiteral("?verify=") + play.state.parkingTokens.Verify + QStringLiteral("&puid=") +
                        puid + QStringLiteral("&_=");
  return ReadFriendLotFromReply(play.session.Get(endpoint + query), play.state);
}

OwnLotRead ReadOwnLot(ParkingPlay& play) {
  return ReadOwnLotFromPage(play.session.Get(ParkingHomePath()), play.state, ScriptBoundsOf(play.context));
}

// Fetches the home page anew even right after ReadOwnLot, which reads the same path but keeps no
// page.
bool ReadMyCars(ParkingPlay& play) {
  return ReadMyCarsFromPage(play.session.Get(ParkingHomePath()), play.state, ScriptBoundsOf(play.context));
}

}  // namespace vantuo

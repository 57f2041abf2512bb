/*
 * Builds the pages and replies of the parking site as plain text, from the inside out: small
 * helpers make quoted strings, members, objects and arrays, and the public functions nest them
 * into cars, friends, slots, lots and a whole home page. Callers make the inner pieces first and
 * pass the finished strings on. Nothing is parsed or checked on the way, so a test can put a
 * malformed value into an otherwise good page.
 */
#include "parking/parking_pages.h"

namespace vantuo::testing {
namespace {

// Adds the quotes but escapes nothing, so the text must hold no quote or backslash of its own if
// the JSON is to stay valid.
QString Quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// The value goes in untouched, so the caller picks its JSON type: 5 stays a number, while
// Quoted("5") makes a string.
QString Member(const QString& key, const QString& rawValue) { return Quoted(key) + QLatin1Char(':') + rawValue; }

QString Object(const QStringList& members) { return QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}'); }

// An empty list gives [], which is how a page without cars, friends or slots is made.
QString Array(const QStringList& elements) { return QLatin1Char('[') + elements.join(QLatin1Char(',')) + QLatin1Char(']'); }

// The colour travels only inside the file name: 255 becomes "/img/car/1-255.swf", and a reader has
// to cut it out again.
QString Logo(const QString& colour) { return Quoted(QStringLiteral("/img/car/1-") + colour + QStringLiteral(".swf")); }

}  // namespace

QString CarJson(const PageCar& car) {
  return Object({
      Member(QStringLiteral("carid"), Quoted(car.carid)),
      Member(QStringLiteral("car_name"), Quoted(car.car_name)),
      Member(QStringLiteral("park_uid"), Quoted(car.park_uid)),
      Member(QStringLiteral("parkid"), Quoted(car.parkid)),
      Member(QStringLiteral("ctime"), car.ctime),
      Member(QStringLiteral("park_real_name"), Quoted(car.park_real_name)),
      Member(QStringLiteral("neighbor"), QStringLiteral("0")),
      Member(QStringLiteral("car_logo_flash"), Logo(car.colour)),
      Member(QStringLiteral("park_profit"), Quoted(car.park_profit)),
      Member(QStringLiteral("park_moneyminute"), car.park_moneyminute),
  });
}

QString FriendJson(const PageFriend& parkingFriend) {
  return Object({
      Member(QStringLiteral("uid"), Quoted(parkingFriend.uid)),
      Member(QStringLiteral("real_name"), Quoted(parkingFriend.real_name)),
      Member(QStringLiteral("full"), parkingFriend.full),
      Member(QStringLiteral("neighbor"), parkingFriend.neighbor),
      Member(QStringLiteral("scenemoney"), parkingFriend.scenemoney),
  });
}

// ctime goes in unquoted, unlike the other slot values, so it must already be JSON notation.
QString SlotJson(const PageSlot& slot) {
  return Object({
      Member(QStringLiteral("parkid"), Quoted(slot.parkid)),
      Member(QStringLiteral("car_uid"), Quoted(slot.car_uid)),
      Member(QStringLiteral("car_real_name"), Quoted(slot.car_real_name)),
      Member(QStringLiteral("ctime"), slot.ctime),
      Member(QStringLiteral("car_name"), Quoted(slot.car_name)),
      Member(QStringLiteral("car_logo_flash"), Logo(slot.colour)),
      Member(QStringLiteral("car_profit"), Quoted(slot.car_profit)),
  });
}

QString UserJson(const QString& uid, const QString& realName, const QString& rawCash) {
  return Object({Member(QStringLiteral("uid"), Quoted(uid)), Member(QStringLiteral("real_name"), Quoted(realName)),
                 Member(QStringLiteral("cash"), rawCash)});
}

QString HomePage(const QString& user, const QStringList& cars, const QStringList& friends, const QStringList& lotSlots,
                 const QString& verify, const QString& accValue) {
  const QString data = Object({Member(QStringLiteral("user"), user), Member(QStringLiteral("car"), Array(cars)),
                               Member(QStringLiteral("parking"), Array(lotSlots))});
  // The exact spelling matters, because tests spoil one marker at a time by replacing text. The
  // two spaces in "var  g" keep such a replacement from touching "var g_verify". With an empty
  // accValue the script still runs, but acc() returns "".
  return QStringLiteral("<html><head><script type=\"text/javascript\">\n") +
         QStringLiteral("var g_verify = \"") + verify + QStringLiteral("\";\n") +
         QStringLiteral("var  g = \"") + accValue + QStringLiteral("\";\nfunction  acc() { return g; }\n") +
         QStringLiteral("function _bodyonload() { }\n") +
         QStringLiteral("v_userdata = ") + data + QStringLiteral(";\n") +
         QStringLiteral("var v_frienddata = ") + Array(friends) + QStringLiteral(";\n") +
         QStringLiteral("</script></head><body></body></html>");
}

QString FriendLot(const QString& uid, const QString& realName, const QStringList& spaces) {
  return Object({Member(QStringLiteral("user"),
                        Object({Member(QStringLiteral("uid"), Quoted(uid)),
                                Member(QStringLiteral("real_name"), Quoted(realName))})),
                 Member(QStringLiteral("parking"), Array(spaces))});
}

// parkid is raw, so a test can send it as a number, a quoted number or a quoted word.
QString SpaceJson(const QString& parkid, const QString& carid, const QString& carName) {
  return Object({Member(QStringLiteral("parkid"), parkid), Member(QStringLiteral("carid"), Quoted(carid)),
                 Member(QStringLiteral("car_name"), Quoted(carName))});
}

QString ErrnoReply(int error) {
  return QStringLiteral("{\"errno\":%1,\"error\":\"\"}").arg(error);
}

}  // namespace vantuo::testing

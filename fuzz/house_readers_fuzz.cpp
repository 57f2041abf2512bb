// Feeds arbitrary pages to the house page readers. Besides crashes, memory
// errors and hangs it stops on broken promises:
//   - the friend list holds no empty uid, not the own uid, no uid twice, and
//     every uid and name is text of the page;
//   - a friend list read again adds nobody;
//   - the room ids are in page order, each text of the page.

#include "games/house/house_moving.h"

#include <QSet>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace vantuo;

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString page = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  HouseStatus status;
  ReadOwnHouseFacts(page, status);
  Require(status.HouseVerify.isEmpty() || page.contains(status.HouseVerify));
  const QString listPath = HouseFriendListPath(page);
  Require(listPath.isEmpty() || page.contains(listPath));

  const bool found = ReadHouseFriends(page, status);
  Require(found == !status.friends.isEmpty());
  QSet<QString> seen;
  for (const HouseFriend& listed : std::as_const(status.friends)) {
    Require(!listed.uid.isEmpty() && listed.uid != status.ownUid && !seen.contains(listed.uid));
    Require(page.contains(listed.uid) && page.contains(listed.name));
    seen.insert(listed.uid);
  }
  Require(!ReadHouseFriends(page, status));

  const QString friendUid = status.friends.isEmpty() ? QStringLiteral("1") : status.friends.front().uid;
  qsizetype from = 0;
  for (const QString& room : HouseRoomIds(page, friendUid)) {
    const qsizetype at = page.indexOf(room, from);
    Require(at >= 0);
    from = at;
  }
  return 0;
}

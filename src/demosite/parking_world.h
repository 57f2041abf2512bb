#pragma once

#include <QString>
#include <QVector>

#include "demosite/world.h"

namespace vantuo::demo {

// Bits 16 to 23 of a parkid mark a space where nobody may park and nobody may
// be ticketed (a space the game keeps for itself).
inline constexpr qint64 kReservedSpaceBits = 0xFF0000;
inline bool IsReservedSpace(qint64 parkid) { return (parkid & kReservedSpaceBits) != 0; }

// A car may leave its space once it has stood there this long.
inline constexpr qint64 kSecondsBeforeMove = 15 * 60;

// The numbers park.php, post.php and the friend lots answer in "errno".
namespace parking_errno {
inline constexpr int kOk = 0;
inline constexpr int kNoSession = 1;
inline constexpr int kWrongVerify = 2;
inline constexpr int kWrongAcc = 3;
inline constexpr int kNotYourCar = 4;
inline constexpr int kNotAFriend = 5;
inline constexpr int kWrongNeighbor = 6;  // the neighbour flag or endpoint does not fit the friend
inline constexpr int kNoSuchSpace = 7;
inline constexpr int kReservedSpace = 8;
inline constexpr int kSpaceTaken = 9;
inline constexpr int kTooSoon = 10;        // the car has stood less than 15 minutes
inline constexpr int kAlreadyThere = 11;   // the car already stands in that lot
inline constexpr int kNoCarThere = 12;
inline constexpr int kOwnCar = 13;
}  // namespace parking_errno

// The message the site sends along with an errno; a number it does not know
// gets the busy message.
QString ParkingErrorMessage(int error);

struct ParkingCar {
  QString carid;
  QString ownerUid;
  QString name;  // model name
  QString logo;  // "car_logo_flash": "/img/car/<model>-<colour>.swf"
  qint64 moneyMinute = 0;
  QString parkUid;  // owner of the lot it stands in; empty when it stands nowhere
  qint64 parkid = 0;
  qint64 ctime = 0;  // when it was parked there, or when it last left a lot

  bool parked() const { return !parkUid.isEmpty(); }
  friend bool operator==(const ParkingCar&, const ParkingCar&) = default;
};

struct ParkingFriendLink {
  QString uid;
  bool neighbor = false;
  friend bool operator==(const ParkingFriendLink&, const ParkingFriendLink&) = default;
};

// An account, or a friend of the accounts who is no account of the site.
struct ParkingPlayer {
  QString uid;
  QString name;
  qint64 cash = 0;
  qint64 sceneMoney = 0;               // the earning level of the lot
  QVector<qint64> spaces;              // the lot's parkids, in lot order
  QVector<ParkingFriendLink> friends;  // in the order the home page lists them
  friend bool operator==(const ParkingPlayer&, const ParkingPlayer&) = default;
};

// What a park or a ticket paid out.
struct ParkingPayout {
  int error = parking_errno::kOk;
  qint64 money = 0;  // the car's earnings at the space it left (park) or the fine (ticket)
};

// "/img/car/<model>-<colour>.swf", the logo form the pages carry.
QString CarLogo(const QString& model, qint64 colour);

// The parking game's state: players with their lots, friends and cash, and
// every car with the space it stands in. A space's occupant is the car that
// names it, so a lot and its cars never disagree.
class ParkingWorld {
 public:
  // The world a seed gives for these accounts: every account with one to
  // three cars, a lot of four spaces and the other accounts plus a few other
  // players as friends; cars parked up to hours before now.
  static ParkingWorld Generate(quint32 seed, const QVector<DemoAccount>& accounts, qint64 now);

  const QVector<ParkingPlayer>& players() const { return players_; }
  const QVector<ParkingCar>& cars() const { return cars_; }
  ParkingPlayer* FindPlayer(const QString& uid);
  const ParkingPlayer* FindPlayer(const QString& uid) const;
  ParkingCar* FindCar(const QString& carid);
  const ParkingCar* FindCar(const QString& carid) const;
  // The owner's cars in page order.
  QVector<const ParkingCar*> CarsOf(const QString& ownerUid) const;
  const ParkingCar* CarAt(const QString& lotUid, qint64 parkid) const;
  const ParkingFriendLink* FriendLink(const QString& uid, const QString& friendUid) const;
  bool HasSpace(const QString& lotUid, qint64 parkid) const;
  // A space one may park in: it exists, is not reserved, and no car stands there.
  bool IsFree(const QString& lotUid, qint64 parkid) const;
  bool LotFull(const QString& lotUid) const;  // no free space
  // parkUid's owner as the car's owner sees it: a neighbour or not.
  bool IsNeighbor(const QString& uid, const QString& friendUid) const;

  // --- Shaping the world (the seed's world, or a test's) ---

  // Adds a player, or replaces the one of the same uid (its cars stay).
  void AddPlayer(const ParkingPlayer& player);
  // Cars standing at spaces the lot loses then stand nowhere (ctime kept).
  void SetLot(const QString& uid, const QVector<qint64>& spaces);
  void SetFriends(const QString& uid, const QVector<ParkingFriendLink>& friends);
  // A parkid no space has yet; reserved gives it some of bits 16 to 23.
  qint64 NewParkid(bool reserved = false);
  // Adds the car (a carid is made when it has none) and returns its carid.
  // When it names a space, that space must exist and be empty (reserved
  // spaces are allowed); otherwise nothing is added and the result is empty.
  QString AddCar(ParkingCar car);
  void RemoveCar(const QString& carid);
  void RemoveCarsOf(const QString& ownerUid);
  // Puts the car at the space (reserved ones too); false when the car or the
  // space does not exist or another car stands there.
  bool Place(const QString& carid, const QString& lotUid, qint64 parkid, qint64 ctime);
  void Unpark(const QString& carid, qint64 ctime);

  // --- The game's rules ---

  // What the car has earned at its space: park_moneyminute for every whole
  // minute since ctime; 0 for a car that stands nowhere.
  static qint64 Profit(const ParkingCar& car, qint64 now);
  // Why the account may not move carid to the space; kOk when it may.
  // neighbor is the flag the request carries ("0" or "1").
  int ParkRefusal(const QString& uid, const QString& carid, const QString& lotUid, const QString& parkidText,
                  const QString& neighbor, qint64 now) const;
  // Moves the car (after ParkRefusal gave kOk): its owner cashes what it
  // earned at the space it leaves.
  ParkingPayout Park(const QString& carid, const QString& lotUid, qint64 parkid, qint64 now);
  // Why the account may not ticket the car at parkidText in its own lot.
  int TicketRefusal(const QString& uid, const QString& parkidText) const;
  // Sends the car away (after TicketRefusal gave kOk): the lot owner takes
  // what it had earned there as the fine, its owner gets nothing.
  ParkingPayout Ticket(const QString& uid, qint64 parkid, qint64 now);

  friend bool operator==(const ParkingWorld&, const ParkingWorld&) = default;

 private:
  QVector<ParkingPlayer> players_;
  QVector<ParkingCar> cars_;
  qint64 nextParkid_ = 1001;
  qint64 nextCarid_ = 50001;
};

}  // namespace vantuo::demo

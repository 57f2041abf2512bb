#pragma once

#include "games/common/pane_logger.h"

#include <QString>
#include <QVector>

#include <array>
#include <optional>

namespace vantuo {

// The tokens the game pages carry; kept across reads and accounts, replaced only
// when a page yields new ones.
struct ParkingTokens {
  QString Verify;  // the page's verify token
  QString Acc;     // the value of the page's acc() script
};

// The logged-in account as its parking home page shows it.
struct ParkingUser {
  QString uid;
  QString real_name;
  QString cash;  // whole 元, as text
};

// A car of the account. All fields are text as the page gives them; colour is
// the code cut out of the logo file name (see CarColourTag).
struct ParkingCar {
  QString carid;
  QString car_name;
  QString park_uid;        // owner of the lot it stands in
  QString parkid;          // the space it stands in
  QString ctime;           // Unix seconds of its parking
  QString park_real_name;  // that lot owner's name; empty when not parked
  QString neighbor;
  QString colour;
  QString park_profit;
  QString park_moneyminute;
};
using MovableCar = ParkingCar;
using MyCar = ParkingCar;

// A friend whose lot is not full.
struct ParkingFriend {
  QString uid;
  QString real_name;
  QString full;      // "0" for every listed friend
  QString neighbor;  // raw JSON notation: "0" an ordinary friend, "1" a neighbour
  QString scenemoney;
};

// A free space of the friend lot read last.
struct FreeSpace {
  QString parkid;
  QString carid;
  QString car_name;
};

// One space of the account's own lot.
struct OwnLotSlot {
  QString parkid;
  QString car_uid;        // owner of the car standing there
  QString car_real_name;  // that owner's name
  QString ctime;
  QString car_name;  // empty for an empty space
  QString colour;
  QString car_profit;
};

inline constexpr int kOwnLotSlots = 4;

// The parking state of the account being played. The readers overwrite their
// parts; nothing is cleared between accounts. It lives as long as the program
// (the tokens and the main account's uid carry over from run to run), and only
// one parking run at a time works on it.
struct ParkingState {
  ParkingTokens parkingTokens;
  ParkingUser parkingUser;
  QVector<MovableCar> movableCars;
  QVector<ParkingFriend> parkingFriends;
  QVector<FreeSpace> freeSpaces;
  std::array<OwnLotSlot, kOwnLotSlots> ownLot;
  QVector<MyCar> myCars;

  // The subject of the last result line of the parking pane: the car moved last
  // (parking) or the slot ticketed last (ticketing).
  QString lastLoggedKey;
  // The main account's uid once a run with main-account protection has recorded
  // it; never cleared afterwards.
  QString mainAccountUid;
};


// The colour code of a car: the text between the first "-" and the following
// ".swf" of its logo file name.
QString ColourCodeOfLogo(const QString& carLogoFlash);

// "[黑]", "[蓝]", "[银]", "[红]", "[黄]", "[白]" for the six known codes
// (0xRRGGBB in decimal), empty for any other.
QString CarColourTag(const QString& colour);

// Whole minutes from ctime to now, both Unix seconds; truncated toward zero,
// negative when ctime lies in the future.
qint64 MinutesSince(qint64 ctime, qint64 nowUnixSeconds);

// Bits 16 to 23 of a space id mark a space that takes no car and is never
// ticketed.
inline bool HasReservedBits(qint64 parkid) { return ((parkid >> 16) & 0xFF) != 0; }

}  // namespace vantuo

#pragma once

#include "run/clock.h"

#include <QString>
#include <QStringList>

namespace vantuo::testing {

// The fixed "now" of the parking tests (Unix seconds).
inline constexpr qint64 kNow = 1'700'000'000;

// A clock that stands still at a Unix time and shows it as UTC, so that a
// reading that took the local clock for UTC+8 would be eight hours off.
class FixedClock final : public Clock {
 public:
  explicit FixedClock(qint64 unixSeconds = kNow) : unixSeconds_(unixSeconds) {}
  qint64 UnixSeconds() const override { return unixSeconds_; }
  QDateTime LocalTime() const override { return QDateTime::fromSecsSinceEpoch(unixSeconds_, Qt::UTC); }
  void Sleep(int) override {}

 private:
  qint64 unixSeconds_;
};

// Page pieces in the site's own forms. Values marked raw are JSON notation
// (a number as 5, a string as "5").
struct PageCar {
  QString carid{};
  QString car_name = QStringLiteral("奔驰");
  QString park_uid = QStringLiteral("0");
  QString parkid = QStringLiteral("0");
  QString ctime = QString::number(kNow);  // raw
  QString park_real_name{};
  QString colour = QStringLiteral("16711680");
  QString park_profit = QStringLiteral("0");
  QString park_moneyminute = QStringLiteral("1");  // raw
};
QString CarJson(const PageCar& car);

struct PageFriend {
  QString uid{};
  QString real_name{};
  QString full = QStringLiteral("0");        // raw
  QString neighbor = QStringLiteral("0");    // raw
  QString scenemoney = QStringLiteral("10");  // raw
};
QString FriendJson(const PageFriend& parkingFriend);

struct PageSlot {
  QString parkid{};
  QString car_uid = QStringLiteral("0");
  QString car_real_name{};
  QString ctime = QString::number(kNow);
  QString car_name{};
  QString colour = QStringLiteral("255");
  QString car_profit = QStringLiteral("0");
};
QString SlotJson(const PageSlot& slot);

QString UserJson(const QString& uid, const QString& realName, const QString& rawCash);

// The parking home page: verify token, the token script whose acc() gives
// accValue, the user data and the friend list.
QString HomePage(const QString& user, const QStringList& cars, const QStringList& friends,
                 const QStringList& lotSlots = {}, const QString& verify = QStringLiteral("V1"),
                 const QString& accValue = QStringLiteral("ACC1"));

// A friend lot reply.
QString FriendLot(const QString& uid, const QString& realName, const QStringList& spaces);
QString SpaceJson(const QString& parkid, const QString& carid = QStringLiteral("0"),
                  const QString& carName = QString());

// A park or ticket reply.
QString ErrnoReply(int error);

}  // namespace vantuo::testing

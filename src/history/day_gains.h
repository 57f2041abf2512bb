#pragma once

// Each account's money gained per UTC day over its last days, kept in its
// row as "DAY:GAINED,..." (DAY: Unix seconds / 86400), so that the gains of
// the last 24 hours and 7 days need the turns of one partial day only.

#include <QString>
#include <QVector>

#include <utility>

namespace vantuo {

// Days kept: the newest and the seven before it.
inline constexpr qint64 kGainDaysKept = 8;

using DayGains = QVector<std::pair<qint64, qint64>>;  // (day, gained), oldest first

DayGains ParseDayGains(QStringView text);
QString FormatDayGains(const DayGains& days);
// Adds a turn's money to its day; days more than seven before the newest go.
DayGains AddDayGain(DayGains days, qint64 day, qint64 gained);
// The money of the days from..to, both included.
qint64 SumDayGains(const DayGains& days, qint64 from, qint64 to);

inline qint64 UtcDay(qint64 unixSeconds) {
  return unixSeconds >= 0 ? unixSeconds / 86400 : (unixSeconds - 86399) / 86400;
}

}  // namespace vantuo

/*
 * Keeps an account's daily gains as a short list of day and money pairs, read from and written to
 * one text column. The parser sorts by day, and adding a gain relies on that order to find the
 * newest day and cut the oldest ones.
 */
#include "history/day_gains.h"

#include <algorithm>

namespace vantuo {

DayGains ParseDayGains(QStringView text) {
  DayGains days;
  for (const QStringView entry : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const qsizetype colon = entry.indexOf(QLatin1Char(':'));
    // A colon at 0 means the day is missing and -1 means there is no colon; such entries are
    // skipped and the rest still count.
    if (colon <= 0) continue;
    bool dayOk = false;
    bool gainOk = false;
    const qint64 day = entry.left(colon).toLongLong(&dayOk);
    const qint64 gained = entry.mid(colon + 1).toLongLong(&gainOk);
    if (dayOk && gainOk) days.append({day, gained});
  }
  std::sort(days.begin(), days.end());
  return days;
}

QString FormatDayGains(const DayGains& days) {
  QString text;
  for (const auto& [day, gained] : days) {
    if (!text.isEmpty()) text += QLatin1Char(',');
    text += QString::number(day) + QLatin1Char(':') + QString::number(gained);
  }
  return text;
}

DayGains AddDayGain(DayGains days, qint64 day, qint64 gained) {
  const auto at = std::find_if(days.begin(), days.end(), [day](const auto& entry) { return entry.first == day; });
  if (at != days.end()) {
    at->second += gained;
  } else {
    days.append({day, gained});
    std::sort(days.begin(), days.end());
  }
  // The list holds at least the day just added, so last() exists. With 20000 as newest day, 19993
  // stays and 19992 goes; an added day older than that is cut at once.
  const qint64 oldestKept = days.last().first - (kGainDaysKept - 1);
  days.erase(std::remove_if(days.begin(), days.end(), [oldestKept](const auto& entry) { return entry.first < oldestKept; }),
             days.end());
  return days;
}

qint64 SumDayGains(const DayGains& days, qint64 from, qint64 to) {
  qint64 sum = 0;
  for (const auto& [day, gained] : days) {
    if (day >= from && day <= to) sum += gained;
  }
  return sum;
}

}  // namespace vantuo

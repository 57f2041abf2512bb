/*
 * Splits stay texts into hours and minutes by their marks: "2小时15分" gives 2 and 15.
 */
#include "games/house/house_state.h"

#include "session/scraping.h"

#include <algorithm>
#include <limits>

namespace vantuo {
namespace {
const QString kHoursMark = QStringLiteral("小时");
const QString kMinutesMark = QStringLiteral("分");
}  // namespace

std::optional<qint64> StayHours(const QString& stay) {
  const qsizetype mark = stay.indexOf(kHoursMark);
  // "35分" ends here as 0 hours, distinct from the empty result for an unreadable number.
  if (mark < 0) return 0;
  return WholeNumber(stay.left(mark));
}

std::optional<int> StayMinutes(const QString& stay) {
  if (!stay.contains(kHoursMark) || !stay.contains(kMinutesMark)) return std::nullopt;
  const std::optional<qint64> minutes = WholeNumber(ExtractBetween(stay, kHoursMark, kMinutesMark));
  // A full hour stands in for unreadable minutes, so they cannot lower the cycle's minimum.
  if (!minutes) return HouseCycleState::kFullHourMinutes;
  // Above a full hour a count never lowers the cycle's minimum: cap it there.
  return static_cast<int>(std::clamp<qint64>(*minutes, std::numeric_limits<int>::min(),
                                             HouseCycleState::kFullHourMinutes));
}

}  // namespace vantuo

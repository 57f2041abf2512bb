/*
 * Turns the car fields read from the game pages into a colour tag and an age in minutes; the
 * functions keep no state.
 */
#include "games/parking/parking_state.h"

#include "session/scraping.h"

namespace vantuo {

QString ColourCodeOfLogo(const QString& carLogoFlash) {
  return ExtractBetween(carLogoFlash, QStringLiteral("-"), QStringLiteral(".swf"));
}

QString CarColourTag(const QString& colour) {
  struct Tag {
    const char16_t* code;
    const char16_t* tag;
  };
  static constexpr Tag kTags[] = {
      {u"0", u"[黑]"},        {u"255", u"[蓝]"},      {u"13421772", u"[银]"},
      {u"16711680", u"[红]"}, {u"16776960", u"[黄]"}, {u"16777215", u"[白]"},
  };
  for (const Tag& tag : kTags) {
    if (colour == QStringView(tag.code)) return QString::fromUtf16(tag.tag);
  }
  return {};
}

// With ctime 1000, now 1119 gives 119 / 60 = 1, and now 941 gives -59 / 60 = 0 rather than -1.
qint64 MinutesSince(qint64 ctime, qint64 nowUnixSeconds) { return (nowUnixSeconds - ctime) / 60; }

}  // namespace vantuo

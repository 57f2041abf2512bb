/*
 * Checks the small pure helpers of the parking state with tables of inputs and results, mostly at
 * the edges: colour codes, minutes passed, space ids and number parsing.
 */
#include "games/parking/parking_state.h"

#include <gtest/gtest.h>

namespace vantuo {
namespace {

// Codes are matched as text, not as numbers: "00" and a code with a trailing space get no tag,
// just like an unlisted code.
TEST(CarColourTag, KnownCodesAndOthers) {
  const struct {
    const char* code;
    QString tag;
  } cases[] = {
      {"0", QStringLiteral("[黑]")},        {"255", QStringLiteral("[蓝]")},
      {"13421772", QStringLiteral("[银]")}, {"16711680", QStringLiteral("[红]")},
      {"16776960", QStringLiteral("[黄]")}, {"16777215", QStringLiteral("[白]")},
      {"65280", QString()},                 {"", QString()},
      {"00", QString()},                    {"16711680 ", QString()},
  };
  for (const auto& c : cases) EXPECT_EQ(CarColourTag(QString::fromLatin1(c.code)), c.tag) << c.code;
}

// The first dash counts, so "a-b-255.swf" gives "b-255". Without a dash the result is empty.
TEST(ColourCodeOfLogo, TextBetweenFirstDashAndSwf) {
  EXPECT_EQ(ColourCodeOfLogo(QStringLiteral("/img/car/12-16711680.swf")), QStringLiteral("16711680"));
  EXPECT_EQ(ColourCodeOfLogo(QStringLiteral("/img/a-b-255.swf")), QStringLiteral("b-255"));
  EXPECT_EQ(ColourCodeOfLogo(QStringLiteral("/img/car/16711680.swf")), QString());
  EXPECT_EQ(ColourCodeOfLogo(QStringLiteral("null")), QString());
}

// Times read from the site are Unix seconds and are compared with the Unix
// time itself, whatever zone the computer's clock runs on.
TEST(MinutesSince, WholeMinutesTowardZero) {
  // A negative ago is a time still to come. Division cuts toward zero, so 899 seconds give 14
  // minutes and -61 gives -1, not -2.
  const qint64 now = 1'700'000'000;
  const struct {
    qint64 ago;
    qint64 minutes;
  } cases[] = {
      {0, 0}, {59, 0}, {60, 1}, {14 * 60 + 59, 14}, {15 * 60, 15}, {-59, 0}, {-60, -1}, {-61, -1}, {8 * 3600, 480},
  };
  for (const auto& c : cases) EXPECT_EQ(MinutesSince(now - c.ago, now), c.minutes) << c.ago;
}

// The mask is 0xFF0000. 0x1000000 sets bit 24 alone and is not reserved; 0x1010000 also sets bit
// 16 and is.
TEST(HasReservedBits, OnlyBitsSixteenToTwentyThree) {
  const struct {
    qint64 parkid;
    bool reserved;
  } cases[] = {
      {0, false},        {65535, false},      {65536, true},       {0x800000, true},
      {0xFF0000, true},  {0x1000000, false},  {0x1000001, false},  {0x1010000, true},
  };
  for (const auto& c : cases) EXPECT_EQ(HasReservedBits(c.parkid), c.reserved) << c.parkid;
}

// Text that is not wholly a decimal integer gives nullopt rather than 0 or a cut-off value.
TEST(WholeNumber, DecimalOnly) {
  EXPECT_EQ(WholeNumber(QStringLiteral("120")), 120);
  EXPECT_EQ(WholeNumber(QStringLiteral("-5")), -5);
  EXPECT_EQ(WholeNumber(QStringLiteral("")), std::nullopt);
  EXPECT_EQ(WholeNumber(QStringLiteral("12.5")), std::nullopt);
  EXPECT_EQ(WholeNumber(QStringLiteral("null")), std::nullopt);
  EXPECT_EQ(WholeNumber(QStringLiteral("0x10")), std::nullopt);
}

}  // namespace
}  // namespace vantuo

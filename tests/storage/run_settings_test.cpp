#include "storage/run_settings.h"

#include "stored_files.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vantuo {
namespace {

using testing::AssembleContainer;

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// The lengths of today's two option lists: 停车 ... 只买白名单, 换住房 ... 只咬白名单.
constexpr int kParkingOptionCount = 7;
constexpr int kHouseOptionCount = 14;

RunSettings Blank() {
  RunSettings settings;
  settings.parking.options = QVector<bool>(kParkingOptionCount, false);
  settings.house.options = QVector<bool>(kHouseOptionCount, false);
  return settings;
}

const QByteArray kConfigHeader = QByteArrayLiteral("abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMN");

class RunSettingsFile : public ::testing::Test {
 protected:
  StorageLocation Location() const { return {dir_.path(), kDefaultTeaDelta}; }
  void PutText(const QByteArray& plain) {
    testing::WriteBytes(dir_.filePath(kRunSettingsFileName),
                        AssembleContainer(kConfigHeader, kConfigHeader.mid(15, 16), plain, kDefaultTeaDelta));
  }
  static RunSettings AllTicked() {
    RunSettings settings = Blank();
    settings.parking = {QVector<bool>(kParkingOptionCount, true), true, S("9")};
    settings.house = {QVector<bool>(kHouseOptionCount, true), true, S("9")};
    return settings;
  }

  QTemporaryDir dir_;
};

TEST(SectionBody, TwentyFlagsThenTheCycle) {
  CycleSettings parking{QVector<bool>(kParkingOptionCount, false), true, S("6")};
  parking.options[0] = parking.options[3] = true;  // "停车", "加油"
  // Parking has seven options, so thirteen zeros fill the field up to twenty. The loop flag then
  // sits at index 20 and the hours start at index 21.
  EXPECT_EQ(SectionBody(parking), S("10010000000000000000") + S("1") + S("6"));

  CycleSettings house{QVector<bool>(kHouseOptionCount, false), false, S("24")};
  house.options[13] = true;  // "只咬白名单"
  EXPECT_EQ(SectionBody(house), S("00000000000001000000") + S("0") + S("24"));
}

TEST(SectionBody, AppliesCharacterByCharacter) {
  struct Case {
    const char* body;
    QVector<bool> options;
    bool loop;
    const char* loopText;
  };
  // Only "1" means true; "x" reads as false in an option and in the loop flag. A body that ends
  // early clears the rest: "1" alone sets the first option, turns the loop off and empties the
  // hours.
  const Case cases[] = {
      {"1", {true, false, false, false, false, false, false}, false, ""},
      {"0100000000000000000017", {false, true, false, false, false, false, false}, true, "7"},
      {"x1111110000000000000x12", {false, true, true, true, true, true, true}, false, "12"},
  };
  for (const Case& c : cases) {
    CycleSettings cycle{QVector<bool>(kParkingOptionCount, true), true, S("9")};
    ApplySectionBody(S(c.body), cycle);
    EXPECT_EQ(cycle.options, c.options) << c.body;
    EXPECT_EQ(cycle.loop, c.loop) << c.body;
    EXPECT_EQ(cycle.loopText, S(c.loopText)) << c.body;
  }
}

TEST_F(RunSettingsFile, SavedSettingsLoadBack) {
  RunSettings saved = Blank();
  saved.parking.options[1] = saved.parking.options[6] = true;
  saved.parking.loopText = S("12");
  saved.house.options[11] = true;
  saved.house.loop = false;
  saved.house.loopText = S("24");
  ASSERT_EQ(SaveRunSettings(Location(), saved), StorageResult::Done);
  const QByteArray first = testing::ReadBytes(dir_.filePath(kRunSettingsFileName));
  ASSERT_EQ(SaveRunSettings(Location(), saved), StorageResult::Done);
  EXPECT_NE(testing::ReadBytes(dir_.filePath(kRunSettingsFileName)), first);

  RunSettings loaded = AllTicked();
  ASSERT_EQ(LoadRunSettings(Location(), loaded), StorageResult::Done);
  EXPECT_EQ(loaded, saved);
}

// Files that fail: what each leaves applied, before the window ticks the
// games' defaults.
TEST_F(RunSettingsFile, FailedLoads) {
  RunSettings parkingOnly = AllTicked();
  parkingOnly.parking = {{true, false, false, true, false, false, false}, true, S("6")};
  struct Case {
    const char* name;
    QByteArray plain;  // empty: no file
    StorageResult status;
    RunSettings after;
  };
  const Case cases[] = {
      {"no file", {}, StorageResult::NoFile, AllTicked()},
      {"no house section", "<autocar:1001000000000000000016>", StorageResult::Failed, parkingOnly},
      {"empty parking section", "<autocar:><autohouse:1>", StorageResult::Failed, AllTicked()},
      {"no sections", "<x:1>", StorageResult::Failed, AllTicked()},
  };
  for (const Case& c : cases) {
    QFile::remove(dir_.filePath(kRunSettingsFileName));
    if (!c.plain.isEmpty()) PutText(c.plain);
    RunSettings settings = AllTicked();
    EXPECT_EQ(LoadRunSettings(Location(), settings), c.status) << c.name;
    EXPECT_EQ(settings, c.after) << c.name;
  }
}

TEST_F(RunSettingsFile, MoreThanTwentyOptionsAreNotSaved) {
  RunSettings settings = Blank();
  settings.house.options.resize(21);
  EXPECT_EQ(SaveRunSettings(Location(), settings), StorageResult::Failed);
  EXPECT_FALSE(QFile::exists(dir_.filePath(kRunSettingsFileName)));
}

}  // namespace
}  // namespace vantuo

namespace vantuo {
namespace {

// The hours box keeps a number within its range; a text that is no number
// leaves the box's initial value.
TEST(LoopHours, AsTheHoursBoxShowsTheSavedText) {
  struct Case {
    const char* text;
    int most;
    int hours;
  };
  const Case cases[] = {{"6", 12, 6}, {" 3 ", 12, 3}, {"0", 12, 1}, {"99", 24, 24}, {"-2", 24, 1},
                        {"", 12, 6},  {"x", 12, 6},   {"1.5", 12, 6}};
  for (const Case& c : cases) EXPECT_EQ(LoopHours(QString::fromUtf8(c.text), CycleHours{6, c.most}), c.hours) << c.text;
}

}  // namespace
}  // namespace vantuo

// The garden reply reader and the garden's tables.

#include "games/garden/friend_gardens.h"
#include "games/garden/garden_reply.h"

#include <gtest/gtest.h>

namespace vantuo {
namespace {

// Wraps the elements of one plot the way the reply does; the order of the blocks decides the
// plot's index.
QString Block(const QString& inner) { return QStringLiteral("<item>") + inner + QStringLiteral("</item>"); }

// Three plots in different states show which elements are read in each: ripe gives all of them,
// growing lacks the crop text, bare lacks everything after the crop id.
TEST(GardenReply, ReadsRankAndPlotsInOrder) {
  const QString ripe = Block(QStringLiteral(
      "<water>4</water><vermin>1</vermin><grass>0</grass><status>1</status><cropsid>1038</cropsid>"
      "<cropsstatus>2</cropsstatus><seedid>38</seedid><crops>土豆&lt;br&gt;剩余：7&lt;br&gt;</crops>"));
  const QString growing = Block(QStringLiteral(
      "<water>5</water><vermin>0</vermin><grass>2</grass><status>1</status><cropsid>1017</cropsid>"
      "<cropsstatus>0</cropsstatus><seedid>17</seedid><crops>番茄</crops>"));
  // A bare plot: the crop elements after a "0" crop id are not read.
  const QString bare = Block(QStringLiteral(
      "<water>5</water><vermin>0</vermin><grass>0</grass><status>1</status><cropsid>0</cropsid>"
      "<cropsstatus>3</cropsstatus><seedid>9</seedid><crops>x</crops>"));
  const GardenReply reply =
      ReadGardenReply(QStringLiteral("<ret>succ</ret><rank>7</rank><items>") + ripe + growing + bare + QStringLiteral("</items>"));

  EXPECT_EQ(reply.rank, QStringLiteral("7"));
  const GardenPlot& first = reply.plots.at(0);
  EXPECT_EQ(first.water, QStringLiteral("4"));
  EXPECT_EQ(first.vermin, QStringLiteral("1"));
  EXPECT_EQ(first.cropsStatus, QStringLiteral("2"));
  EXPECT_EQ(first.seedId, QStringLiteral("38"));
  // The text comes back with its escapes untouched. StealableCount looks for the escaped form, so
  // unescaping it here would hide the end of the number.
  EXPECT_EQ(first.crops, QStringLiteral("土豆&lt;br&gt;剩余：7&lt;br&gt;"));
  EXPECT_EQ(reply.plots.at(1).grass, QStringLiteral("2"));
  EXPECT_EQ(reply.plots.at(1).crops, QString());  // growing in state "0": the text is not read
  const GardenPlot& third = reply.plots.at(2);
  EXPECT_EQ(third.cropsId, QStringLiteral("0"));
  // Comparing with QString() accepts a null and an empty string alike, so these checks say that
  // nothing was read but not which of the two is stored.
  EXPECT_EQ(third.cropsStatus, QString());
  EXPECT_EQ(third.seedId, QString());
  EXPECT_EQ(third.crops, QString());
  // The table has its full size whatever the reply holds; plots without a block stay empty.
  for (int i = 3; i < kGardenPlots; ++i) EXPECT_EQ(reply.plots.at(i).water, QString()) << i;
}

// Each element is read inside its own block: a block without an element does
// not borrow it from the next one. A block cut short ends the table; blocks
// after the fifteenth are ignored.
TEST(GardenReply, MissingElementsBlocksCutShortAndSurplusBlocks) {
  // The first block has no water while the second has 3. A search that ran past the end of the
  // block would give plot 0 the value 3.
  QString reply = QStringLiteral("<ret>succ</ret>") + Block(QStringLiteral("<vermin>0</vermin>")) +
                  Block(QStringLiteral("<water>3</water>"));
  GardenReply read = ReadGardenReply(reply);
  EXPECT_EQ(read.rank, QString());
  EXPECT_EQ(read.plots.at(0).water, QString());
  EXPECT_EQ(read.plots.at(1).water, QStringLiteral("3"));

  // The second block has no closing tag. Its finished water element is still read, the opened
  // grass is not, and plot 2 stays empty.
  read = ReadGardenReply(Block(QStringLiteral("<water>1</water>")) + QStringLiteral("<item><water>2</water><grass>"));
  EXPECT_EQ(read.plots.at(0).water, QStringLiteral("1"));
  EXPECT_EQ(read.plots.at(1).water, QStringLiteral("2"));
  EXPECT_EQ(read.plots.at(1).grass, QString());
  EXPECT_EQ(read.plots.at(2).water, QString());

  QString many;
  // Block n carries the water value n, so a value found at index i must be i + 1; index 14 has to
  // hold 15 and not something from the two surplus blocks.
  for (int i = 1; i <= 17; ++i) many += Block(QStringLiteral("<water>%1</water>").arg(i));
  read = ReadGardenReply(many);
  EXPECT_EQ(read.plots.at(14).water, QStringLiteral("15"));
}

TEST(GardenTables, CharityPlots) {
  QList<int> charity;
  // Plots are numbered from 1 here, unlike the table's index. The range goes one step beyond the
  // fifteen plots at both ends.
  for (int n = 0; n <= 16; ++n) {
    if (IsCharityPlot(n)) charity << n;
  }
  EXPECT_EQ(charity, (QList<int>{6, 7, 10, 12, 15}));
}

// The rank is compared as text: "04" and " 3" match no entry and get seed 24, as do an empty rank
// and 13. The probe reply matters for rank 4 alone, where seed 41 in it gives 41 and otherwise 40
// is used; rank 5 gets 16 in spite of the same probe.
TEST(GardenTables, SeedForRank) {
  const struct {
    const char* rank;
    const char* probe;
    const char* seed;
  } cases[] = {
      {"1", "", "4"},    {"2", "", "38"},   {"3", "", "38"},   {"4", "", "40"},
      {"4", "<ret>fail</ret><seedid>41</seedid>", "41"},       {"4", "<seedid>40</seedid>", "40"},
      {"5", "<seedid>41</seedid>", "16"},   {"6", "", "28"},   {"7", "", "17"},
      {"11", "", "17"},  {"12", "", "23"},  {"13", "", "24"},  {"", "", "24"},
      {"04", "", "24"},  {" 3", "", "24"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SeedForRank(QString::fromUtf8(c.rank), QString::fromUtf8(c.probe)), QString::fromUtf8(c.seed))
        << c.rank << " / " << c.probe;
  }
  // Has to agree with SeedForRank about which rank depends on the probe: a yes for 4, a no for 5.
  EXPECT_TRUE(RankNeedsProbe(QStringLiteral("4")));
  EXPECT_FALSE(RankNeedsProbe(QStringLiteral("5")));
}

// The levels are separate sets of seeds, not rising limits. Level 2 refuses 8, takes 9, refuses 13
// and takes 14 again, and seed 60 passes level 3 but not level 5. Levels 0 and 6 refuse seed 39,
// which levels 2, 4 and 5 accept.
TEST(GardenTables, PriceLevels) {
  const struct {
    int level;
    const char* seed;
    bool stolen;
  } cases[] = {
      {1, "1", false},  {1, "3", false},  {1, "36", false}, {1, "4", true},   {1, "37", true},
      {1, "x", false},  // not a number: seed 1
      {2, "8", false},  {2, "9", true},   {2, "13", false}, {2, "14", true},  {2, "27", false},
      {2, "38", false}, {2, "39", true},  {2, "49", false}, {2, "50", true},
      {3, "15", false}, {3, "14", true},  {3, "28", false}, {3, "40", false}, {3, "41", false},
      {3, "50", false}, {3, "51", true},  {3, "60", true},  {3, "999", true},
      {4, "15", false}, {4, "16", true},  {4, "26", false}, {4, "29", true},  {4, "39", true},
      {4, "41", false}, {4, "42", true},
      {5, "17", true},  {5, "19", false}, {5, "20", true},  {5, "25", true},  {5, "26", false},
      {5, "29", true},  {5, "35", true},  {5, "38", false}, {5, "39", true},  {5, "42", true},
      {5, "45", true},  {5, "46", false}, {5, "60", false},
      {0, "39", false}, {6, "39", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PassesPriceLevel(c.level, QString::fromUtf8(c.seed)), c.stolen) << "level " << c.level << " seed " << c.seed;
  }
}

TEST(GardenTables, NumbersInsideTexts) {
  EXPECT_EQ(SeedNumber(QStringLiteral("38")), 38);
  EXPECT_EQ(SeedNumber(QString()), 1);
  // The whole text has to be a number; a leading digit is not enough, and the fallback is seed 1.
  EXPECT_EQ(SeedNumber(QStringLiteral("3x")), 1);
  // The number must stand between the label and the escaped "&lt;br". The first row gives 12; a
  // missing label, a missing end or words in place of digits all give 0, the same as a true 0.
  const struct {
    const char* crops;
    int count;
  } cases[] = {
      {"番茄&lt;br&gt;剩余：12&lt;br&gt;", 12},
      {"剩余：0&lt;br", 0},
      {"剩余：很多&lt;br", 0},
      {"剩余：5", 0},  // no end marker
      {"番茄", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(StealableCount(QString::fromUtf8(c.crops)), c.count) << c.crops;
}

// Entries keep their order, those of "share" before those of "friend", and 11 appears twice
// because repeats are not removed. An entry without a uid is dropped, one without a name is kept,
// and a uid may be a number or a text.
TEST(FriendList, ShareFirstThenFriendAndBrokenReplies) {
  const std::optional<QVector<GardenFriend>> friends = ReadFriendsWithRipeCrops(QStringLiteral(
      R"({"share":[{"uid":"11","realname":"甲"},{"uid":22,"realname":"乙"}],"friend":[{"uid":"11","realname":"甲"},{"realname":"无"},{"uid":"33"}]})"));
  // The list is dereferenced below, so an unreadable reply must end the test here.
  ASSERT_TRUE(friends);
  EXPECT_EQ(*friends, (QVector<GardenFriend>{{QStringLiteral("11"), QStringLiteral("甲")},
                                             {QStringLiteral("22"), QStringLiteral("乙")},
                                             {QStringLiteral("11"), QStringLiteral("甲")},
                                             {QStringLiteral("33"), QString()}}));

  const char* broken[] = {
      "",
      "[]",
      "not json",
      R"({"share":[]})",
      R"({"friend":[]})",
      R"({"share":[{"uid":"1"}],"friend":)",
  };
  // No value means that the reply could not be used, which callers can tell from an empty list.
  // Leaving out either key is enough for that, as is text cut off halfway.
  for (const char* reply : broken) EXPECT_FALSE(ReadFriendsWithRipeCrops(QString::fromUtf8(reply))) << reply;
  // Both keys are present, and an empty string in place of an array reads as no entries, so this
  // is a valid empty list.
  const std::optional<QVector<GardenFriend>> empty = ReadFriendsWithRipeCrops(QStringLiteral(R"({"share":"","friend":[]})"));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->isEmpty());
}

TEST(FriendList, GuardMarker) {
  // The digit in the file name decides between the first two texts. The third has the right name
  // but no careurl element around it, so the path alone does not count.
  EXPECT_TRUE(IsGuardedGarden(QStringLiteral("<careurl>/garden/tools/f_cailaobo2.swf</careurl>")));
  EXPECT_FALSE(IsGuardedGarden(QStringLiteral("<careurl>/garden/tools/f_cailaobo1.swf</careurl>")));
  EXPECT_FALSE(IsGuardedGarden(QStringLiteral("/garden/tools/f_cailaobo2.swf")));
}

}  // namespace
}  // namespace vantuo

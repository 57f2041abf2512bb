/*
 * Feeds hand-written page text to the functions that read the bite game's pages and checks what
 * they return, without a site or a network. Helpers build the input from plain IDs or in the
 * markup of the pages, and many results are reduced to lists of IDs before they are compared. The
 * functions build on one another: the level read from the home page decides how many bites a mark
 * of today leaves, and that number decides which friend entries become targets. Broken and cut-off
 * pages are part of the input, and they must give empty or shorter results.
 */
#include "games/bite/bite_pages.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>

namespace vantuo {

// GoogleTest finds PrintTo by argument-dependent lookup, so both printers stand in the namespace
// of the types. In the unnamed namespace below they would not be found, and a failure would show
// raw bytes.
void PrintTo(const BiteFriend& f, std::ostream* out) {
  *out << "{" << f.id.toStdString() << ", " << f.name.toStdString() << ", " << f.bites << "}";
}
void PrintTo(const BiteChoice& c, std::ostream* out) {
  *out << "{" << c.style.toStdString() << ", " << c.position.toStdString() << "}";
}

namespace {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

QStringList L(std::initializer_list<const char*> texts) {
  QStringList list;
  for (const char* text : texts) list << S(text);
  return list;
}

QStringList Ids(const QVector<BiteFriend>& friends) {
  QStringList ids;
  for (const BiteFriend& f : friends) ids << f.id;
  return ids;
}

// The name is the ID with its index appended, so C, A becomes C named C0 and A named A1. Each
// friend gets one bite, a number the ordering tests do not look at.
QVector<BiteFriend> FriendsOf(const QStringList& ids) {
  QVector<BiteFriend> friends;
  for (qsizetype i = 0; i < ids.size(); ++i) friends.append({ids[i], ids[i] + QString::number(i), 1});
  return friends;
}

// One entry as the bite pages write it; mark stands beside the name.
QString Entry(const char* id, const char* name, const char* mark = "") {
  // The three-argument arg() replaces all markers in one pass, so a name that held a %3 would stay
  // as it is. The mark goes into a second inner div behind the link's, which means a reader that
  // stopped at the end of the link's div would miss it.
  return S("<div class=\"f\"><div class=\"l\" style=\"width:8em;\"><a href=\"javascript:gotoUser(%1);\" "
           "class=\"sl\">%2</a></div><div class=\"r\">%3</div><div class=\"c\"></div></div>\n")
      .arg(S(id), S(name), S(mark));
}

TEST(MoveToFront, Table) {
  const struct {
    const char* name;
    QStringList page;
    QStringList order;
    QStringList expected;
  } cases[] = {
      {"priority friends first, in the list's order", L({"A", "B", "C"}), L({"C", "A"}), L({"C", "A", "B"})},
      {"empty list keeps the page order", L({"A", "B", "C"}), {}, L({"A", "B", "C"})},
      {"IDs not on the page change nothing", L({"A", "B"}), L({"X", "B", "Y"}), L({"B", "A"})},
      {"all listed", L({"A", "B", "C"}), L({"B", "C", "A"}), L({"B", "C", "A"})},
      {"an ID twice on the list counts where it comes first", L({"A", "B", "C"}), L({"C", "A", "C"}), L({"C", "A", "B"})},
      {"the others keep their page order", L({"D", "A", "E", "B", "C"}), L({"B"}), L({"B", "D", "A", "E", "C"})},
      {"exact comparison", L({"1", "01", "10"}), L({"01"}), L({"01", "1", "10"})},
      {"no entries", {}, L({"A"}), L({})},
  };
  // MoveToFront works in place, so each case gets a freshly built vector.
  for (const auto& c : cases) {
    QVector<BiteFriend> friends = FriendsOf(c.page);
    MoveToFront(friends, c.order);
    EXPECT_EQ(Ids(friends), c.expected) << c.name;
  }
  // Entries of one ID keep their order among themselves.
  QVector<BiteFriend> twice = {{QStringLiteral("X"), QStringLiteral("x"), 1},
                               {QStringLiteral("A"), QStringLiteral("first"), 1},
                               {QStringLiteral("A"), QStringLiteral("second"), 2}};
  // Both entries with ID A have to move ahead of X. Taking them one by one to index 0 would turn
  // them round and put "second" first.
  MoveToFront(twice, {QStringLiteral("A")});
  EXPECT_EQ(twice.at(0).name, QStringLiteral("first"));
  EXPECT_EQ(twice.at(1).name, QStringLiteral("second"));
  EXPECT_EQ(twice.at(2).name, QStringLiteral("x"));
}

TEST(OnlyListed, KeepsTheOrderItIsGiven) {
  // The list is a filter here and gives no order: the page has C, A, B, the list A, C, and C, A is
  // left.
  EXPECT_EQ(Ids(OnlyListed(FriendsOf(L({"C", "A", "B"})), L({"A", "C"}))), L({"C", "A"}));
  // An empty list leaves nobody, unlike in MoveToFront, where it changes nothing.
  EXPECT_TRUE(OnlyListed(FriendsOf(L({"A", "B"})), {}).isEmpty());
}

TEST(BiteHomePage, RequestsStateOwnIdAndLevel) {
  // The uid and the level have spaces around them that must not reach the result. Request 501 has
  // two links and is listed once, and 502 has no agree link and still counts. The 0 is a notice,
  // and "503&x=1" is no number, so both are left out.
  const QString home =
      S("<div class=\"me\"><a href=\"/home/?uid= 123 \" class=\"sl2\">我</a></div>"
        "<div><span>状态：</span><i class=\"cb1\" style=\"width:17em;\">体力已耗尽</i></div>"
        "<div><span>级别：</span><em> 12 </em></div>"
        "<li><a href=\"javascript:agree(501);\">同意</a> <a href=\"javascript:disagree(501);\">拒绝</a></li>"
        "<li><a href=\"javascript:disagree(0);\">知道了</a></li>"
        "<li><a href=\"javascript:disagree(502);\">拒绝</a></li>"
        "<li><a href=\"javascript:disagree(503&x=1);\">拒绝</a></li>"
        "<li><a href=\"javascript:disagree(504);\">拒绝</a></li>");
  EXPECT_EQ(RequestsToAccept(home), L({"501", "502", "504"}));
  EXPECT_TRUE(StaminaSpent(home));
  EXPECT_FALSE(RestingInARoom(home));
  EXPECT_EQ(OwnId(home), QStringLiteral("123"));
  EXPECT_EQ(BiteLevel(home), 12);

  // The words about the stamina are the same as above, but the bar is 10em wide instead of 17em.
  // The name in the resting sentence is a link, so the words before and after it are not adjacent
  // in the markup.
  const QString resting = S("<i class=\"cb1\" style=\"width:10em;\">体力已耗尽</i><div>正在<a>阿狼</a>的房间休息</div>");
  EXPECT_FALSE(StaminaSpent(resting));  // the marker is the whole bar of a spent stamina
  EXPECT_TRUE(RestingInARoom(resting));
  EXPECT_TRUE(RequestsToAccept(resting).isEmpty());
  EXPECT_TRUE(OwnId(resting).isEmpty());
}

// The number has to be the whole content of the element: "9级" gives 0, not 9, and 99999999999
// gives 0 because it does not fit a 32-bit int. A level of 0 does not stop the biting, since
// BitesAllowed treats it like the other levels below 10.
TEST(BiteHomePage, LevelIsZeroWhenMissingOrNoNumber) {
  const struct {
    const char* page;
    int level;
  } cases[] = {
      {"<span>级别：</span><em>9</em>", 9},
      {"<span>级别：</span><em>10</em>", 10},
      {"", 0},
      {"<span>级别：</span><em></em>", 0},
      {"<span>级别：</span><em>十</em>", 0},
      {"<span>级别：</span><em>9级</em>", 0},
      {"<span>级别：</span><em>99999999999</em>", 0},
      {"<span>级别：</span><em>12", 0},  // cut short before its end
  };
  for (const auto& c : cases) EXPECT_EQ(BiteLevel(S(c.page)), c.level) << c.page;
}

// Below level 10 a friend may be bitten once a day, from level 10 on twice. At level 10 the mark
// of one bite leaves 1 and the mark of two leaves 0; at level 9 either mark leaves 0.
TEST(BitesAllowed, ByLevelAndTheMarksOfToday) {
  const struct {
    int level;
    const char* text;
    int bites;
  } cases[] = {
      {9, "", 1},          {9, "今天咬过1次了", 0}, {9, "今天咬过2次了", 0},
      {0, "咬他", 1},       {10, "", 2},            {10, "今天咬过1次了", 1},
      {10, "今天咬过2次了", 0}, {15, "今天咬过", 2},   // a mark without a count counts from level 10 on
  };
  for (const auto& c : cases) EXPECT_EQ(BitesAllowed(c.level, S(c.text)), c.bites) << c.level << " " << c.text;
}

TEST(ReadFriendEntries, EntriesInPageOrderEachWithItsOwnText) {
  const QString page = S("<h3>可以咬的朋友</h3>") + Entry("11", "阿甲") + Entry("12", "阿乙", "今天咬过1次了") +
                       Entry("13", "阿丙", "今天咬过2次了");
  const QVector<FriendEntry> entries = ReadFriendEntries(page);
  // An ASSERT, because the lines below index the list and would read out of range if it were
  // shorter.
  ASSERT_EQ(entries.size(), 3);
  EXPECT_EQ(entries[1].id, QStringLiteral("12"));
  EXPECT_EQ(entries[1].name, S("阿乙"));
  EXPECT_TRUE(entries[1].text.contains(S("今天咬过1次了")));
  EXPECT_FALSE(entries[0].text.contains(S("今天咬过")));  // the next entry's mark is not its own

  // At level 9 the marks of 12 and 13 leave no bite, so only 11 remains. At level 10 friend 11 has
  // two bites, 12 has one left and 13 none, and a friend with none left is dropped.
  EXPECT_EQ(BiteTargets(page, 9), (QVector<BiteFriend>{{S("11"), S("阿甲"), 1}}));
  EXPECT_EQ(BiteTargets(page, 10), (QVector<BiteFriend>{{S("11"), S("阿甲"), 2}, {S("12"), S("阿乙"), 1}}));
  // Bites do not matter for resting: 13, already bitten twice, is still a place, and the bite
  // count stays 0.
  EXPECT_EQ(RestPlaces(page),
            (QVector<BiteFriend>{{S("11"), S("阿甲"), 0}, {S("12"), S("阿乙"), 0}, {S("13"), S("阿丙"), 0}}));
}

TEST(ReadFriendEntries, BadInputEndsTheReading) {
  // The start of an entry up to where its ID begins, so that a case can break off at any point
  // after it.
  const QString mark = S("<div class=\"l\" style=\"width:8em;\"><a href=\"javascript:gotoUser(");
  const struct {
    const char* name;
    QString page;
    QStringList ids;
  } cases[] = {
      {"no entries", S("<p>还没有可以咬的朋友</p>"), {}},
      {"empty page", QString(), {}},
      // The reading would stay on this entry for ever if it did not move on.
      {"an entry without a closing div ends the page", Entry("11", "甲") + mark + S("12);\" class=\"sl\">乙</a>"),
       L({"11", "12"})},
      {"cut short inside the ID", Entry("11", "甲") + mark + S("1"), L({"11"})},
      {"cut short right after the mark", mark, {}},
      {"an ID that is no number", Entry("x1", "甲") + Entry("12", "乙"), L({"12"})},
      {"an empty ID", Entry("", "甲") + Entry("12", "乙"), L({"12"})},
      // The first entry runs up to the first "</div>" and takes the second with it.
      {"an entry without its ID end before the next entry", mark + mark + S("13);\" class=\"sl\">丙</a></div>"), {}},
  };
  for (const auto& c : cases) {
    QStringList ids;
    for (const FriendEntry& entry : ReadFriendEntries(c.page)) ids << entry.id;
    EXPECT_EQ(ids, c.ids) << c.name;
  }
  // A name without its end: empty, and the line breaks of a name are gone.
  EXPECT_EQ(ReadFriendEntries(mark + S("12);\" class=\"sl\">乙")).value(0).name, QString());
  // The line break inside the name comes back as a space. value(0) yields a default entry if
  // nothing was read, so a failed reading fails the comparison instead of indexing out of range.
  EXPECT_EQ(ReadFriendEntries(Entry("12", "阿\n乙")).value(0).name, S("阿 乙"));
}

// The position is looked for behind the last style. In the first case that style is 4, the
// positions after it are 1 and 5, and 5 wins; the 9 above the styles is ignored. Without any style
// the whole page is searched, which gives 6.
TEST(ReadBiteChoice, LastStyleAndTheLastPositionAfterIt) {
  const struct {
    const char* name;
    const char* page;
    const char* style;
    const char* position;
  } cases[] = {
      {"last of each",
       "<input type=radio name=position value=\"9\" disabled>"
       "<input type=radio name=style value=\"1\"><input type=radio name=style value=\"4\">"
       "<input type=radio name=position value=\"1\"><input type=radio name=position value=\"5\">",
       "4", "5"},
      {"positions only before the last style",
       "<input type=radio name=position value=\"2\"><input type=radio name=style value=\"3\">",
       "3", ""},
      {"positions between styles do not count",
       "<input type=radio name=style value=\"1\"><input type=radio name=position value=\"2\">"
       "<input type=radio name=style value=\"3\"><input type=radio name=position value=\"4\">",
       "3", "4"},
      {"no style: the last position of the page",
       "<input type=radio name=position value=\"2\"><input type=radio name=position value=\"6\">", "", "6"},
      {"nothing", "<p>只能咬好友。</p>", "", ""},
      {"a value without its closing quote", "<input type=radio name=style value=\"7", "", ""},
  };
  // The parentheses around the braced value are needed: the preprocessor would otherwise split the
  // macro's arguments at the comma inside the braces.
  for (const auto& c : cases) EXPECT_EQ(ReadBiteChoice(S(c.page)), (BiteChoice{S(c.style), S(c.position)})) << c.name;
}

}  // namespace
}  // namespace vantuo

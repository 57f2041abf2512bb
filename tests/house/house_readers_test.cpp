/*
 * Feeds short HTML fragments to the two page readers, ReadHouseFriends and HouseRoomIds, and
 * compares what they extract. The cases centre on links that are repeated, foreign or cut short,
 * where a search for the closing mark could run on into the next link.
 */
#include "games/house/house_moving.h"

#include <gtest/gtest.h>

#include <ostream>

namespace vantuo {

// Lets GoogleTest print uid and name when a comparison fails. It stays outside the unnamed
// namespace so that argument-dependent lookup finds it.
inline void PrintTo(const HouseFriend& listed, std::ostream* out) {
  *out << '(' << listed.uid.toStdString() << ", " << listed.name.toStdString() << ')';
}

namespace {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// Stops right after the opening parenthesis; the caller supplies the uid and the rest, so a case
// can cut the link off anywhere.
QString Link(const char* uidAndRest) { return S("<a href=\"javascript:gotoUser(") + S(uidAndRest); }

TEST(ReadHouseFriends, Cases) {
  struct Case {
    const char* name;
    QString list;
    QVector<HouseFriend> friends;
  };
  const Case cases[] = {
      {"InPageOrderWithoutDuplicatesOrTheOwnUid",
       Link("7);\">甲</a>") + Link("5);\">自己</a>") + Link("9);\">乙</a>") + Link("7);\">又甲</a>"),
       {{S("7"), S("甲")}, {S("9"), S("乙")}}},
      {"EmptyUidSkipped", Link(");\">无</a>") + Link("8);\">丙</a>"), {{S("8"), S("丙")}}},
      {"NameOfTheLastLinkRunsToTheEnd", Link("8);\">丙</a> tail"), {{S("8"), S("丙")}}},
      {"NoLinks", S("<html>nothing</html>"), {}},
      // A link cut short: its uid would only end inside the next link, so it has
      // none; the next link is read as it stands.
      {"UidEndingInTheNextLink", Link("7") + Link("8);\">丙</a>"), {{S("8"), S("丙")}}},
      {"NameEndingInTheNextLink", Link("7);\">甲") + Link("8);\">丙</a>"), {{S("7"), QString()}, {S("8"), S("丙")}}},
  };
  for (const Case& c : cases) {
    HouseStatus status;
    status.ownUid = S("5");
    // The return value says whether any friend was found.
    EXPECT_EQ(ReadHouseFriends(c.list, status), !c.friends.isEmpty()) << c.name;
    EXPECT_EQ(status.friends, c.friends) << c.name;
  }
}

TEST(HouseRoomIds, Cases) {
  const QString room = S("<a href=\"/~house/index.php?fuid=42&roomid=");
  struct Case {
    const char* name;
    QString house;
    QStringList ids;
  };
  const Case cases[] = {
      {"InPageOrder", room + S("1\">一</a>") + room + S("2\">二</a>"), {S("1"), S("2")}},
      {"OtherFriendsRoomsLeftOut", S("<a href=\"/~house/index.php?fuid=43&roomid=9\">") + room + S("3\">"), {S("3")}},
      {"NoEndGivesAnEmptyId", room + S("1"), {QString()}},
      {"EndOnlyInTheNextLink", room + S("1") + room + S("2\">"), {QString(), S("2")}},
  };
  for (const Case& c : cases) EXPECT_EQ(HouseRoomIds(c.house, S("42")), c.ids) << c.name;
}

}  // namespace
}  // namespace vantuo

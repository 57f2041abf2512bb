// Reading the friends commands' pages: broken and hostile markup included.

#include "games/friends/friend_pages.h"

#include <gtest/gtest.h>

// GoogleTest finds PrintTo by the namespace of its argument, so it must stand in QString's own,
// which these macros open when Qt is built inside a namespace. With it, failed comparisons show
// readable text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace vantuo {
namespace {

// The reader tells entries by this exact style text, so any changed blank would stop them from
// being found. Own lists and friends' lists use different texts.
const QString kOwnStart = QStringLiteral(
    "<div class=\"l\" style=\"width:190px; height:90px; padding-top:15px; margin:0 10px 10px 0px; "
    "border-bottom:1px dashed #DEDEDE; position:relative;\">");
const QString kTheirStart = QStringLiteral(
    "<div class=\"l\" style=\"width:190px; padding:0px; padding-bottom:0; margin:0 10px 10px 0px; \">");

QString Link(const char* uid) { return QStringLiteral("<a href=\"/home/?uid=%1\">x</a>").arg(QLatin1String(uid)); }
QString Entry(const QString& start, const char* uid) { return start + Link(uid) + QStringLiteral("</div>"); }

// The ID counts only when its closing quote follows, so a page cut off in the middle gives an
// empty ID and not a shortened one.
TEST(FriendPages, OwnIdFromTheHomePage) {
  EXPECT_EQ(OwnIdOf(QStringLiteral("<p><a href=\"/set/detail.php?uid=123\">me</a>")), QStringLiteral("123"));
  EXPECT_EQ(OwnIdOf(QStringLiteral("<p><a href=\"/set/detail.php?uid=123")), QString());
  EXPECT_EQ(OwnIdOf(QStringLiteral("<p>帐号 123</p>")), QString());
}

TEST(FriendPages, EntriesOfAFriendListPage) {
  const QString next = QStringLiteral("<a href=\"/friend/?uid=1&start=40\">下一页</a>");
  // The link to 9 stands before the first entry and is not read. The search for an entry's link
  // does not stop at the next entry, so two starts followed by one link to 12 give 12 twice;
  // repeats are kept.
  const struct {
    const char* name;
    QString page;
    FriendList list;
    QStringList ids;
    bool nextPage;
  } cases[] = {
      {"own page with a next page", Link("9") + Entry(kOwnStart, "11") + Entry(kOwnStart, "12") + next,
       FriendList::Own, {QStringLiteral("11"), QStringLiteral("12")}, true},
      {"a friend's page, last page", Entry(kTheirStart, "21") + Entry(kTheirStart, "22"), FriendList::OfFriend,
       {QStringLiteral("21"), QStringLiteral("22")}, false},
      {"the other kind's markup is no entry", Entry(kTheirStart, "21") + next, FriendList::Own, {}, true},
      // Only the text after the last entry start counts for the next page.
      {"next page before the last entry", Entry(kOwnStart, "11") + next + Entry(kOwnStart, "12"), FriendList::Own,
       {QStringLiteral("11"), QStringLiteral("12")}, false},
      {"an entry without a link of its own takes the next one", kOwnStart + Entry(kOwnStart, "12"), FriendList::Own,
       {QStringLiteral("12"), QStringLiteral("12")}, false},
      {"no link after the last entries", Entry(kOwnStart, "11") + kOwnStart + kOwnStart, FriendList::Own,
       {QStringLiteral("11")}, false},
      {"a link without its closing quote", kOwnStart + QStringLiteral("<a href=\"/home/?uid=13"), FriendList::Own,
       {}, false},
      {"an empty ID is left out", kOwnStart + QStringLiteral("<a href=\"/home/?uid=\">") + next, FriendList::Own, {},
       true},
      {"no markers at all", QStringLiteral("<html>系统繁忙</html>"), FriendList::Own, {}, false},
  };
  for (const auto& c : cases) {
    const FriendListPage read = ReadFriendListPage(c.page, c.list);
    EXPECT_EQ(read.ids, c.ids) << c.name;
    EXPECT_EQ(read.nextPage, c.nextPage) << c.name;
  }
}

// Both IDs must be there after trimming, so " 102 ,\t7002 " gives 102 and 7002, while an empty
// half drops the request. The call must end in ");", so a bare ")" yields nothing.
TEST(FriendPages, WaitingRequestsOfAMessagePage) {
  const auto request = [](const char* inside) {
    return QStringLiteral("<a href=\"javascript:agreefriend(%1);\">同意</a>").arg(QLatin1String(inside));
  };
  const struct {
    const char* name;
    QString page;
    QVector<FriendRequest> requests;
  } cases[] = {
      {"two requests, blanks trimmed", request("101, 7001") + QStringLiteral("<p>x</p>") + request(" 102 ,\t7002 "),
       {{QStringLiteral("101"), QStringLiteral("7001")}, {QStringLiteral("102"), QStringLiteral("7002")}}},
      {"no request", QStringLiteral("<p>欢迎</p>"), {}},
      {"no comma", QStringLiteral("<a href=\"javascript:agreefriend(101);\">"), {}},
      {"no end of the call", QStringLiteral("<a href=\"javascript:agreefriend(101, 7001)\">"), {}},
      {"empty requester", request(" , 7001"), {}},
      {"empty message ID", request("101, "), {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadFriendRequests(c.page), c.requests) << c.name;
  EXPECT_TRUE(HasNextPage(QStringLiteral("<a>下一页</a>")));
  // This label means the previous page and differs from the next page's in one character, so the
  // whole label has to match.
  EXPECT_FALSE(HasNextPage(QStringLiteral("<a>上一页</a>")));
}

// IDs read from pages go into the query made safe; the pages' own digits stay.
TEST(FriendPages, Addresses) {
  // The first page of the own list leaves the given ID out; later pages need it along with the
  // offset.
  EXPECT_EQ(FriendListPath(FriendList::Own, QStringLiteral("7"), 0), QStringLiteral("/friend/"));
  EXPECT_EQ(FriendListPath(FriendList::Own, QStringLiteral("7"), 40), QStringLiteral("/friend/?uid=7&viewtype=&start=40"));
  EXPECT_EQ(FriendListPath(FriendList::OfFriend, QStringLiteral("9"), 0), QStringLiteral("/friend/?uid=9"));
  EXPECT_EQ(FriendListPath(FriendList::OfFriend, QStringLiteral("9"), 80), QStringLiteral("/friend/?uid=9&viewtype=&start=80"));
  // Escaping turns "&", "=" and "#" into %26, %3D and %23, so the text stays one value and cannot
  // add a second start or cut the query short.
  EXPECT_EQ(FriendListPath(FriendList::OfFriend, QStringLiteral("9&start=0#"), 0), QStringLiteral("/friend/?uid=9%26start%3D0%23"));
  // Unlike the friend list, this address spells out an offset of 0.
  EXPECT_EQ(MessagePagePath(0), QStringLiteral("/msg/sys.php?type=1&start=0"));
  EXPECT_EQ(MessagePagePath(20), QStringLiteral("/msg/sys.php?type=1&start=20"));
}

}  // namespace
}  // namespace vantuo

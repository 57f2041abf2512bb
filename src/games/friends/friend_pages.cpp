#include "games/friends/friend_pages.h"

#include "session/scraping.h"

namespace vantuo {
namespace {

const QString& EntryStart(FriendList list) {
  static const QString own = QStringLiteral(
      "<div class=\"l\" style=\"width:190px; height:90px; padding-top:15px; margin:0 10px 10px 0px; "
      "border-bottom:1px dashed #DEDEDE; position:relative;\">");
  static const QString ofFriend = QStringLiteral(
      "<div class=\"l\" style=\"width:190px; padding:0px; padding-bottom:0; margin:0 10px 10px 0px; \">");
  return list == FriendList::Own ? own : ofFriend;
}

const QString& NextPageMarker() {
  static const QString marker = QStringLiteral("下一页");
  return marker;
}

// The text between from and the next occurrence of end's marker; empty when
// there is none. Positions only grow from call to call (see MarkerCursor).
QString TextUpTo(const QString& text, qsizetype from, MarkerCursor& end) {
  const qsizetype at = end.NextFrom(from);
  return at < 0 ? QString() : text.mid(from, at - from);
}

}  // namespace

QString OwnIdOf(const QString& homePage) {
  return ExtractBetween(homePage, QStringLiteral("<a href=\"/set/detail.php?uid="), QStringLiteral("\""));
}

// The page is walked once: each search starts where the one before it hit, so
// a page full of markers costs no more than one pass.
FriendListPage ReadFriendListPage(const QString& page, FriendList list) {
  FriendListPage read;
  MarkerCursor entries(page, EntryStart(list));
  MarkerCursor links(page, QStringLiteral("<a href=\"/home/?uid="));
  MarkerCursor quotes(page, QStringLiteral("\""));
  qsizetype rest = 0;  // where the text left after the entries read so far begins
  for (qsizetype entry = entries.NextFrom(0); entry >= 0; entry = entries.NextFrom(rest)) {
    rest = entry + 1;
    const qsizetype link = links.NextFrom(rest);
    if (link < 0) continue;
    const QString id = TextUpTo(page, link + links.markerSize(), quotes);
    if (!id.isEmpty()) read.ids << id;
  }
  read.nextPage = page.indexOf(NextPageMarker(), rest) >= 0;
  return read;
}

QVector<FriendRequest> ReadFriendRequests(const QString& messagePage) {
  QVector<FriendRequest> requests;
  MarkerCursor starts(messagePage, QStringLiteral("<a href=\"javascript:agreefriend("));
  MarkerCursor commas(messagePage, QStringLiteral(","));
  MarkerCursor ends(messagePage, QStringLiteral(");\""));
  qsizetype from = 0;
  for (qsizetype start = starts.NextFrom(0); start >= 0; start = starts.NextFrom(from)) {
    from = start + 2;
    // The request marker holds no ",": the first one after it ends the requester.
    const qsizetype idStart = start + starts.markerSize();
    const qsizetype comma = commas.NextFrom(idStart);
    if (comma < 0) continue;
    const QString requester = TrimSpacesAndControls(messagePage.mid(idStart, comma - idStart));
    const QString message = TrimSpacesAndControls(TextUpTo(messagePage, comma + 1, ends));
    if (!requester.isEmpty() && !message.isEmpty()) requests.append({requester, message});
  }
  return requests;
}

bool HasNextPage(const QString& page) { return page.contains(NextPageMarker()); }

QString FriendListPath(FriendList list, const QString& ownerId, int offset) {
  if (list == FriendList::Own && offset == 0) return QStringLiteral("/friend/");
  const QString first = QStringLiteral("/friend/?uid=") + QueryValue(ownerId);
  if (offset == 0) return first;
  return first + QStringLiteral("&viewtype=&start=") + QString::number(offset);
}

QString MessagePagePath(int offset) { return QStringLiteral("/msg/sys.php?type=1&start=") + QString::number(offset); }

}  // namespace vantuo

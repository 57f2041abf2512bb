#pragma once

// Reading the pages of the friends commands: the own ID on the home page, the
// IDs of a friend list page, the waiting friend requests of a system message
// page; and the addresses of those pages. Pure functions over page text.

#include <QString>
#include <QStringList>
#include <QVector>

namespace vantuo {

// Whose friends a friend list page shows; each kind has its own entry markup.
enum class FriendList {
  Own,       // the logged-in account's friends ("/friend/")
  OfFriend,  // another account's friends ("/friend/?uid=F")
};

// Friends on one page, and a page and message page as many entries further on.
inline constexpr int kFriendsPerPage = 40;
inline constexpr int kMessagesPerPage = 10;

// The own ID: the text after `<a href="/set/detail.php?uid=` up to the next
// `"`; empty when the link is missing.
QString OwnIdOf(const QString& homePage);

struct FriendListPage {
  QStringList ids;        // in page order; entries without an ID are left out
  bool nextPage = false;  // "下一页" after the last entry start
};

// The entries of one friend list page: each entry start is followed by the
// first `<a href="/home/?uid=` link after it, up to `"`, the entry's ID.
FriendListPage ReadFriendListPage(const QString& page, FriendList list);

// One waiting friend request of a system message page.
struct FriendRequest {
  QString requesterId;
  QString messageId;
  bool operator==(const FriendRequest&) const = default;
};

// The waiting requests of a message page, each
// `<a href="javascript:agreefriend(` requester "," message `);"`, both trimmed.
// Requests missing either ID are left out.
QVector<FriendRequest> ReadFriendRequests(const QString& messagePage);

// "下一页" anywhere on the page.
bool HasNextPage(const QString& page);

// The page of a friend list at offset (0, 40, 80, ...): the first page of the
// own list is "/friend/", the others and every page of a friend's list go by
// the owner's ID. ownerId is made safe for the query.
QString FriendListPath(FriendList list, const QString& ownerId, int offset);
// "/msg/sys.php?type=1&start=" offset (0, 10, 20, ...).
QString MessagePagePath(int offset);

}  // namespace vantuo

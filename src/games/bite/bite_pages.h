#pragma once

// Reading the bite game's pages by their markers: the pending requests and the
// account's state on its home page, the friend entries of the bitable and
// restable pages, the bites a friend may still take today, the style and
// position a bite is sent with; and the ordering of entries by a list of IDs.

#include <QString>
#include <QStringList>
#include <QVector>

namespace vantuo {

// A friend of a bitable or restable page.
struct BiteFriend {
  QString id;
  QString name;   // as the page writes it
  int bites = 0;  // bitable page: 1 or 2 once decided; restable page: 0
  friend bool operator==(const BiteFriend&, const BiteFriend&) = default;
};

// User IDs are decimal digits: an ID a page writes otherwise is not used, so
// that no page text can add to the requests an ID is sent in.
bool IsSiteId(const QString& id);

// The IDs of the pending requests of the home page, in page order, without
// the "0" the page shows for a request that cannot be accepted.
QStringList RequestsToAccept(const QString& home);

bool StaminaSpent(const QString& home);
// The account rests in a friend's room.
bool RestingInARoom(const QString& home);
// The account's own user ID, trimmed; empty without one.
QString OwnId(const QString& home);
// The account's level; 0 when the page shows none or no decimal number.
int BiteLevel(const QString& home);

// One entry of a friend list page: the friend, and the entry's text from its
// start up to the entry's end marker (the rest of the page when it has none).
struct FriendEntry {
  QString id;
  QString name;
  QString text;
};

// The entries of a bitable or restable page in page order. Every entry moves
// the reading on past the first "</div>" after its start, and an entry
// without one ends the reading. Entries without a usable ID are left out;
// line breaks in a name become spaces.
QVector<FriendEntry> ReadFriendEntries(const QString& page);

// How often a friend may still be bitten today by an account of level, by the
// marks of its bitable entry: 0, 1 or 2.
int BitesAllowed(int level, const QString& entryText);

// The friends of a bitable page that may still be bitten, in page order, with
// their bites.
QVector<BiteFriend> BiteTargets(const QString& bitablePage, int level);

// The friends of a restable page, in page order.
QVector<BiteFriend> RestPlaces(const QString& restablePage);

// What a bite is sent with: the last style input of the style page, and the
// last position input after it (after the start of the page without a style
// input). Empty texts for inputs that are missing.
struct BiteChoice {
  QString style;
  QString position;
  friend bool operator==(const BiteChoice&, const BiteChoice&) = default;
};
BiteChoice ReadBiteChoice(const QString& stylePage);

// Brings the friends whose IDs are on order (exact comparison) to the front,
// grouped in the order of order; the others follow in the order they had.
// Friends of one ID keep their order among themselves.
void MoveToFront(QVector<BiteFriend>& friends, const QStringList& order);

// The friends whose IDs are on ids, in the order they had.
QVector<BiteFriend> OnlyListed(const QVector<BiteFriend>& friends, const QStringList& ids);

}  // namespace vantuo

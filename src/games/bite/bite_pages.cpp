/*
 * Turns page text into the values a bite pass needs by searching for exact marker strings instead
 * of parsing HTML. Both friend lists go through ReadFriendEntries; BiteTargets then adds a bite
 * count from each entry's text. A missing marker gives an ordinary value, such as an empty text or
 * 0, and no error, so a change in the site's markup shows up as missing data.
 */
#include "games/bite/bite_pages.h"

#include "session/scraping.h"

#include <algorithm>

namespace vantuo {
namespace {

QString RequestMark() { return QStringLiteral("<a href=\"javascript:disagree("); }
QString IdEnd() { return QStringLiteral(");\""); }
QString StaminaSpentMark() {
  return QStringLiteral("<span>状态：</span><i class=\"cb1\" style=\"width:17em;\">体力已耗尽");
}
QString EntryMark() { return QStringLiteral("<div class=\"l\" style=\"width:8em;\"><a href=\"javascript:gotoUser("); }
QString NameMark() { return QStringLiteral("class=\"sl\">"); }
QString EntryEnd() { return QStringLiteral("<div class=\"c\"></div>"); }
QString StyleMark() { return QStringLiteral("<input type=radio name=style value=\""); }
QString PositionMark() { return QStringLiteral("<input type=radio name=position value=\""); }

// The value of the last input of mark in text; empty without one.
QString LastValue(const QString& text, const QString& mark) {
  const qsizetype at = text.lastIndexOf(mark);
  // Cutting at the last mark makes the extraction start there: with inputs valued "1" and "2" the
  // result is "2".
  return at < 0 ? QString() : ExtractBetween(text.sliced(at), mark, QStringLiteral("\""));
}

QVector<BiteFriend> Friends(const QVector<FriendEntry>& entries) {
  QVector<BiteFriend> friends;
  for (const FriendEntry& entry : entries) friends.append({entry.id, entry.name, 0});
  return friends;
}

}  // namespace

// The range admits ASCII digits only, where QChar::isDigit would also accept digits of other
// scripts. The empty text needs its own test because all_of is true for an empty range.
bool IsSiteId(const QString& id) {
  return !id.isEmpty() && std::all_of(id.cbegin(), id.cend(), [](QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
  });
}

QStringList RequestsToAccept(const QString& home) {
  const QString mark = RequestMark();
  QStringList ids;
  // Each search resumes behind the mark just found, so the loop moves on even when the ID is
  // refused. Marks with the IDs 12 and 0 give just "12".
  for (qsizetype at = home.indexOf(mark); at >= 0; at = home.indexOf(mark, at + mark.size())) {
    const QString id = ExtractBetween(QStringView(home).sliced(at), mark, IdEnd());
    if (IsSiteId(id) && id != QLatin1String("0")) ids.append(id);
  }
  return ids;
}

bool StaminaSpent(const QString& home) { return home.contains(StaminaSpentMark()); }

bool RestingInARoom(const QString& home) { return home.contains(QStringLiteral("的房间休息")); }

QString OwnId(const QString& home) {
  return ExtractBetween(home, QStringLiteral("<a href=\"/home/?uid="), QStringLiteral("\"")).trimmed();
}

int BiteLevel(const QString& home) {
  const QString text =
      ExtractBetween(home, QStringLiteral("<span>级别：</span><em>"), QStringLiteral("</em>")).trimmed();
  bool ok = false;
  const int level = text.toInt(&ok, 10);
  // Text with anything but a number, such as "12x", fails to convert and gives 0, which
  // BitesAllowed treats as a level below 10.
  return ok ? level : 0;
}

QVector<FriendEntry> ReadFriendEntries(const QString& page) {
  const QString mark = EntryMark();
  const QString close = QStringLiteral("</div>");
  QVector<FriendEntry> entries;
  qsizetype from = 0;
  while (from < page.size()) {
    const qsizetype at = page.indexOf(mark, from);
    if (at < 0) break;
    // Views into the page: an entry costs its own text, not the rest of the page.
    const QStringView rest = QStringView(page).sliced(at);
    FriendEntry entry;
    entry.id = ExtractBetween(rest, mark, IdEnd());
    entry.name = ExtractBetween(rest, NameMark(), QStringLiteral("</a>"));
    entry.name.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Cutting at the end marker keeps the next friend's "bitten today" marks out of this entry's
    // text.
    const qsizetype end = rest.indexOf(EntryEnd());
    entry.text = (end < 0 ? rest : rest.first(end)).toString();
    if (IsSiteId(entry.id)) entries.append(entry);
    // The first "</div>" after the start lies beyond the mark, so the reading
    // always moves on; without one the page is read to its end.
    const qsizetype closing = rest.indexOf(close);
    if (closing < 0) break;
    // Resumes just behind the "</" of that closing tag: with at 100 and closing 80 the tag starts
    // at 180 and the search goes on from 182. The entry mark begins with "<div", so none can start
    // in the part skipped of the tag.
    from = at + closing + 2;
  }
  return entries;
}

int BitesAllowed(int level, const QString& entryText) {
  // Below level 10 one bite a day is allowed, so the bare mark without a count is enough to
  // refuse. From level 10 it is two: an entry marked as bitten once gives 1 at level 12 but 0 at
  // level 9.
  if (level < 10) return entryText.contains(QStringLiteral("今天咬过")) ? 0 : 1;
  if (entryText.contains(QStringLiteral("今天咬过2次了"))) return 0;
  return entryText.contains(QStringLiteral("今天咬过1次了")) ? 1 : 2;
}

QVector<BiteFriend> BiteTargets(const QString& bitablePage, int level) {
  QVector<BiteFriend> targets;
  for (const FriendEntry& entry : ReadFriendEntries(bitablePage)) {
    const int bites = BitesAllowed(level, entry.text);
    if (bites > 0) targets.append({entry.id, entry.name, bites});
  }
  return targets;
}

QVector<BiteFriend> RestPlaces(const QString& restablePage) { return Friends(ReadFriendEntries(restablePage)); }

BiteChoice ReadBiteChoice(const QString& stylePage) {
  const qsizetype lastStyle = stylePage.lastIndexOf(StyleMark());
  const QString afterStyle = lastStyle < 0 ? stylePage : stylePage.sliced(lastStyle);
  return {LastValue(stylePage, StyleMark()), LastValue(afterStyle, PositionMark())};
}

void MoveToFront(QVector<BiteFriend>& friends, const QStringList& order) {
  // Walks order backwards because each partition puts its friend before those moved earlier.
  // Friends 1, 2, 3, 4 with order 3, 1 stay as they are for 1, then become 3, 1, 2, 4. IDs without
  // a friend change nothing, and a repeated ID counts at its earliest place.
  for (auto id = order.crbegin(); id != order.crend(); ++id) {
    std::stable_partition(friends.begin(), friends.end(), [&id](const BiteFriend& f) { return f.id == *id; });
  }
}

// The order comes from friends, so a preceding MoveToFront is kept; empty ids give an empty
// result.
QVector<BiteFriend> OnlyListed(const QVector<BiteFriend>& friends, const QStringList& ids) {
  QVector<BiteFriend> listed;
  for (const BiteFriend& f : friends) {
    if (ids.contains(f.id)) listed.append(f);
  }
  return listed;
}

}  // namespace vantuo

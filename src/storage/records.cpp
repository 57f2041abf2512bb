#include "storage/records.h"

#include <functional>

namespace vantuo {
namespace {

const QChar kOpen = QLatin1Char('<');
const QChar kClose = QLatin1Char('>');
const QChar kSeparator = QLatin1Char(':');

// The next position of one character at or after a position that only moves
// forward. Remembering the last answer keeps a whole walk linear even in a text
// where a marker is missing and every record would search to the end again.
class ForwardFind {
 public:
  ForwardFind(const QString& text, QChar c) : text_(text), c_(c) {}

  qsizetype From(qsizetype from) {
    if (searched_ && from >= lastFrom_ && (found_ < 0 || found_ >= from)) return found_;
    lastFrom_ = from;
    found_ = text_.indexOf(c_, from);
    searched_ = true;
    return found_;
  }

 private:
  const QString& text_;
  const QChar c_;
  bool searched_ = false;
  qsizetype lastFrom_ = 0;
  qsizetype found_ = -1;
};

QString Between(const QString& text, qsizetype openAt, qsizetype closeAt) {
  return closeAt < 0 ? QString() : text.mid(openAt + 1, closeAt - openAt - 1);
}

// Walks the records of a text: a record starts at the next "<"; afterwards the
// walk goes on after the first ">" that follows that "<" (or just after the "<"
// when there is none). Fields, as the text after the "<" up to a marker (empty
// when the marker is missing):
//   one field:   up to the first ">";
//   two fields:  up to the first ":", then from there up to the next ">".
void WalkRecords(const QString& text, const std::function<void(const QString&)>& oneField,
                 const std::function<void(const QString&, const QString&)>& twoFields) {
  ForwardFind nextOpen(text, kOpen);
  ForwardFind nextSeparator(text, kSeparator);
  ForwardFind nextCloseAfterSeparator(text, kClose);
  ForwardFind nextCloseAfterOpen(text, kClose);
  qsizetype pos = 0;
  while (true) {
    const qsizetype open = nextOpen.From(pos);
    if (open < 0) break;
    const qsizetype close = nextCloseAfterOpen.From(open + 1);
    if (oneField) {
      oneField(Between(text, open, close));
    } else {
      const qsizetype separator = nextSeparator.From(open + 1);
      const qsizetype secondClose = separator < 0 ? -1 : nextCloseAfterSeparator.From(separator + 1);
      twoFields(Between(text, open, separator), Between(text, separator, secondClose));
    }
    pos = close < 0 ? open + 1 : close + 1;
  }
}

void AppendRecord(QString& text, const QString& field) {
  text.append(kOpen).append(field).append(kClose);
}

void AppendRecord(QString& text, const QString& first, const QString& second) {
  text.append(kOpen).append(first).append(kSeparator).append(second).append(kClose);
}

}  // namespace

bool IsValidFriendId(const QString& id) {
  if (id.isEmpty()) return false;
  for (const QChar c : id) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  }
  bool ok = false;
  const qulonglong value = id.toULongLong(&ok, 10);
  return ok && value >= 1 && value <= 2147483647ULL;
}

QString AccountRecords(const AccountList& accounts) {
  qsizetype length = 0;
  for (qsizetype i = 0; i < accounts.count(); ++i) length += 3 + accounts.emails[i].size() + accounts.passwords.value(i).size();
  QString text;
  text.reserve(length);
  for (qsizetype i = 0; i < accounts.count(); ++i) AppendRecord(text, accounts.emails[i], accounts.passwords.value(i));
  return text;
}

AccountList ParseAccountRecords(const QString& text) {
  AccountList accounts;
  WalkRecords(text, {}, [&](const QString& email, const QString& password) { accounts.Append(email, password); });
  return accounts;
}

QString IdRecords(const FriendIdList& ids) {
  QString text;
  for (const QString& id : ids) AppendRecord(text, id);
  return text;
}

FriendIdList ParseIdRecords(const QString& text) {
  FriendIdList ids;
  WalkRecords(text, [&](const QString& id) { ids.append(id); }, {});
  return ids;
}

QString ShieldRecords(const BiteShieldGroups& groups) {
  QString text;
  for (const ShieldGroup& group : groups) {
    for (const QString& protecting : group.protectingIds) AppendRecord(text, group.protectedId, protecting);
  }
  return text;
}

BiteShieldGroups ParseShieldRecords(const QString& text) {
  BiteShieldGroups groups;
  WalkRecords(text, {}, [&](const QString& protectedId, const QString& protecting) {
    if (groups.isEmpty() || groups.last().protectedId != protectedId) groups.append({protectedId, {}});
    groups.last().protectingIds.append(protecting);
  });
  return groups;
}

}  // namespace vantuo

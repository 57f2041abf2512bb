#include "storage/list_rules.h"

#include <algorithm>

namespace vantuo {
namespace {

// One such character makes the whole text unreadable as a container, so it must be refused before
// it enters a list. A space (0x20) passes.
bool HasControlCharacter(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

// An account the file can give back as it was entered: the e-mail ends at the
// first ":" of its record and the password at the first ">".
bool FitsAccountRecord(const QString& email, const QString& password) {
  // With e-mail "a:b" and password "c" the record "<a:b:c>" would read back as "a" and "b:c". A
  // ":" in the password is harmless, since only the first one separates.
  return !email.contains(QLatin1Char(':')) && !email.contains(QLatin1Char('>')) &&
         !password.contains(QLatin1Char('>')) && !HasControlCharacter(email) && !HasControlCharacter(password);
}

}  // namespace

QString ListEditMessage(ListEdit result) {
  switch (result) {
    case ListEdit::Done: return {};
    case ListEdit::AlreadyAdded: return QStringLiteral("已经添加过！");
    case ListEdit::BadInput: return QStringLiteral("输入有误！");
    case ListEdit::NotFound: return QStringLiteral("没有此ID！");
    case ListEdit::NoTarget: return QStringLiteral("请选择要保护的对象！");
  }
  // Reached only by a value outside the enumerators.
  return {};
}

ListEdit AddFriendId(FriendIdList& ids, const QString& id) {
  // Compares the text, not the number, so "7" and "007" can stand side by side.
  if (ids.contains(id)) return ListEdit::AlreadyAdded;
  if (!IsValidFriendId(id)) return ListEdit::BadInput;
  ids.append(id);
  return ListEdit::Done;
}

ListEdit RemoveFriendId(FriendIdList& ids, const QString& id) {
  // There is no number test, so an odd entry loaded from a file can still be removed.
  return ids.removeAll(id) > 0 ? ListEdit::Done : ListEdit::NotFound;
}

bool MoveUp(QStringList& entries, qsizetype index) {
  if (index <= 0 || index >= entries.size()) return false;
  entries.swapItemsAt(index, index - 1);
  return true;
}

bool MoveDown(QStringList& entries, qsizetype index) {
  // Also covers the empty list: index 0 gives 1 >= 0.
  if (index < 0 || index + 1 >= entries.size()) return false;
  entries.swapItemsAt(index, index + 1);
  return true;
}

bool StandsInShieldTree(const BiteShieldGroups& groups, const QString& id) {
  return std::any_of(groups.begin(), groups.end(), [&](const ShieldGroup& group) {
    return group.protectedId == id || group.protectingIds.contains(id);
  });
}

ListEdit AddShield(BiteShieldGroups& groups, const QString& protectedId, const QString& protector) {
  const auto group =
      std::find_if(groups.begin(), groups.end(), [&](const ShieldGroup& g) { return g.protectedId == protectedId; });
  if (group == groups.end()) {
    // No group has this protected ID, so a hit here means it stands among the protecting IDs of
    // some group.
    if (StandsInShieldTree(groups, protectedId)) return ListEdit::AlreadyAdded;
    // Both IDs are tested before the append, so a bad protector leaves no empty group behind.
    if (!IsValidFriendId(protectedId) || !IsValidFriendId(protector)) return ListEdit::BadInput;
    groups.append({protectedId, {protector}});
    return ListEdit::Done;
  }
  if (!IsValidFriendId(protector)) return ListEdit::BadInput;
  group->protectingIds.append(protector);
  return ListEdit::Done;
}

ListEdit AddProtectedId(BiteShieldGroups& groups, const QString& id) {
  if (StandsInShieldTree(groups, id)) return ListEdit::AlreadyAdded;
  if (!IsValidFriendId(id)) return ListEdit::BadInput;
  // The group has no protecting ID yet, and ShieldRecords writes nothing for it until
  // AddProtectingId adds one.
  groups.append({id, {}});
  return ListEdit::Done;
}

ListEdit AddProtectingId(BiteShieldGroups& groups, qsizetype group, const QString& id) {
  if (group < 0 || group >= groups.size()) return ListEdit::NoTarget;
  if (!IsValidFriendId(id)) return ListEdit::BadInput;
  groups[group].protectingIds.append(id);
  return ListEdit::Done;
}

ListEdit RemoveShield(BiteShieldGroups& groups, const QString& protectedId) {
  // Several groups can carry the same ID, because parsing joins only adjacent records:
  // "<1:2><3:4><1:5>" gives the groups 1, 3, 1.
  return groups.removeIf([&](const ShieldGroup& g) { return g.protectedId == protectedId; }) > 0 ? ListEdit::Done
                                                                                                  : ListEdit::NotFound;
}

QString AccountEditMessage(AccountEdit result) {
  switch (result) {
    case AccountEdit::Done: return {};
    case AccountEdit::Incomplete: return QStringLiteral("添加失败！Email和密码不能为空。");
    case AccountEdit::Exists: return QStringLiteral("添加失败！此帐户已经存在。");
    case AccountEdit::BadInput: return QStringLiteral("输入有误！");
    case AccountEdit::NotFound: return QStringLiteral("没有此帐户！");
  }
  return {};
}

AccountEdit AddAccount(AccountList& accounts, const QString& email, const QString& password) {
  // The trimmed form is what gets tested, compared and stored. A password made of spaces counts as
  // present.
  const QString trimmed = email.trimmed();
  if (trimmed.isEmpty() || password.isEmpty()) return AccountEdit::Incomplete;
  if (!FitsAccountRecord(trimmed, password)) return AccountEdit::BadInput;
  if (accounts.emails.contains(trimmed)) return AccountEdit::Exists;
  accounts.Append(trimmed, password);
  return AccountEdit::Done;
}

AccountEdit RemoveAccount(AccountList& accounts, const QString& email) {
  bool any = false;
  // Runs backwards so that a removal shifts only entries already visited. Both lists lose the same
  // index, which keeps each e-mail beside its password.
  for (qsizetype i = accounts.count() - 1; i >= 0; --i) {
    if (accounts.emails[i] != email) continue;
    accounts.emails.removeAt(i);
    accounts.passwords.removeAt(i);
    any = true;
  }
  return any ? AccountEdit::Done : AccountEdit::NotFound;
}

AccountEdit MakeMainAccount(AccountList& accounts, const QString& email) {
  const qsizetype at = accounts.emails.indexOf(email);
  if (at < 0) return AccountEdit::NotFound;
  // Both lists must make the same move, or passwords would belong to other accounts. With at == 0
  // nothing changes.
  accounts.emails.move(at, 0);
  accounts.passwords.move(at, 0);
  return AccountEdit::Done;
}

AccountEdit ChangePassword(AccountList& accounts, const QString& email, const QString& password) {
  const QString trimmed = email.trimmed();
  if (trimmed.isEmpty() || password.isEmpty()) return AccountEdit::Incomplete;
  if (!FitsAccountRecord(trimmed, password)) return AccountEdit::BadInput;
  bool any = false;
  for (qsizetype i = 0; i < accounts.count(); ++i) {
    if (accounts.emails.at(i) != trimmed) continue;
    accounts.passwords[i] = password;
    any = true;
  }
  return any ? AccountEdit::Done : AccountEdit::NotFound;
}

}  // namespace vantuo

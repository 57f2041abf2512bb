#pragma once

// The rules of the account manager and the list editors, apart from any
// window: what may be added, the duplicate test, moving entries, the
// protection groups. The dialogs and vantuo-cli both edit through these.

#include "storage/records.h"

#include <QString>

namespace vantuo {

enum class ListEdit {
  Done,
  AlreadyAdded,  // "已经添加过！" — tested before the input itself
  BadInput,      // "输入有误！"
  NotFound,
  NoTarget,      // "请选择要保护的对象！" — a protecting ID needs a protected ID to go under
};

// The message box text of a refused edit; empty for Done.
QString ListEditMessage(ListEdit result);

// Appends id (as typed) unless the list holds it already or it is no friend ID.
ListEdit AddFriendId(FriendIdList& ids, const QString& id);
// Removes every entry equal to id.
ListEdit RemoveFriendId(FriendIdList& ids, const QString& id);

// Swaps the entry at index with the one above (below); false at the edge.
bool MoveUp(QStringList& entries, qsizetype index);
bool MoveDown(QStringList& entries, qsizetype index);

// A new protected ID must not stand anywhere in the tree yet (as protected or
// protecting); a protector joins an existing protected ID without a
// duplicate test.
ListEdit AddShield(BiteShieldGroups& groups, const QString& protectedId, const QString& protector);
ListEdit RemoveShield(BiteShieldGroups& groups, const QString& protectedId);
bool StandsInShieldTree(const BiteShieldGroups& groups, const QString& id);

// The protection editor's two additions, one node at a time: a protected ID
// on its own (the duplicate test over the whole tree first, then the number
// test), and a protecting ID under the group at index (no duplicate test;
// NoTarget when there is no such group, tested before the number).
ListEdit AddProtectedId(BiteShieldGroups& groups, const QString& id);
ListEdit AddProtectingId(BiteShieldGroups& groups, qsizetype group, const QString& id);

enum class AccountEdit {
  Done,
  Incomplete,  // "添加失败！Email和密码不能为空。"
  Exists,      // "添加失败！此帐户已经存在。"
  BadInput,    // the file could not give it back as entered
  NotFound,    // "没有此帐户！"
};

QString AccountEditMessage(AccountEdit result);

// email is taken trimmed, the password as typed.
AccountEdit AddAccount(AccountList& accounts, const QString& email, const QString& password);
AccountEdit RemoveAccount(AccountList& accounts, const QString& email);
// Moves the account to the front, the others keeping their order.
AccountEdit MakeMainAccount(AccountList& accounts, const QString& email);
// Gives every entry of the account (email trimmed) the new password, as typed.
AccountEdit ChangePassword(AccountList& accounts, const QString& email, const QString& password);

}  // namespace vantuo

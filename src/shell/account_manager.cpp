// Controller of the account manager: the store changes behind TfrUser.

#include "shell/account_manager.h"

namespace vantuo {

QStringList AccountManager::Reload() { return file_.Load().emails; }

AccountEdit AccountManager::Add(const QString& email, const QString& password) {
  return store_.Edit([&](AccountList& accounts) { return AddAccount(accounts, email, password); });
}

void AccountManager::DeleteRows(const QVector<bool>& checked) {
  store_.Edit([&](AccountList& accounts) {
    // Going from the end keeps the rows still to be visited in place: with rows 1 and 3 checked, 3
    // goes first and 1 is still row 1. The smaller of both sizes keeps the index valid in each
    // list.
    for (qsizetype row = std::min(checked.size(), accounts.count()) - 1; row >= 0; --row) {
      if (!checked.at(row)) continue;
      accounts.emails.removeAt(row);
      accounts.passwords.removeAt(row);
    }
  });
}

bool AccountManager::MakeMain(int row) {
  return store_.Edit([row](AccountList& accounts) {
    if (row <= 0 || row >= accounts.count()) return false;
    // Both lists make the same move, since an account is its e-mail and password at one index.
    accounts.emails.move(row, 0);
    accounts.passwords.move(row, 0);
    return true;
  });
}

}  // namespace vantuo

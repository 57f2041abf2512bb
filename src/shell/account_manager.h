#pragma once

// Controller of the account manager: every change goes straight into the
// account store's list, under its lock, and the file is written when the
// dialog closes. Runs never see these changes half-way: each run walks the
// copy of the accounts it was started with, and the main window starts its
// runs with the list it shows (rebuilt only when the dialog has closed).

#include "shell/editor_file.h"
#include "storage/list_rules.h"

#include <QVector>

namespace vantuo {

class AccountManager {
 public:
  explicit AccountManager(AccountStore& store) : store_(store), file_(store) {}

  // Reads "user.db" into the store; the e-mails to list.
  QStringList Reload();
  // The e-mail trimmed, the password as typed.
  AccountEdit Add(const QString& email, const QString& password);
  // Removes the accounts whose rows are checked, from the last row to the first.
  void DeleteRows(const QVector<bool>& checked);
  // Moves the account of row to the front, the ones before it keeping their
  // order; false (nothing changes) for the first row or no row.
  bool MakeMain(int row);
  // Writes "user.db" (see EditorFile); its status.
  StorageResult Close() { return file_.Close(); }

  QStringList Emails() const { return store_.Snapshot().emails; }

 private:
  AccountStore& store_;
  EditorFile<AccountStore> file_;
};

}  // namespace vantuo

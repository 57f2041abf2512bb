#pragma once

// View: the account manager `TfrUser` ("帐户管理"): add an account, delete
// the checked ones, make the selected one the main account. Its controller
// (AccountManager) changes the account store; each showing starts from
// "user.db", and closing writes it and then tells the main window, which
// rebuilds its account lists.

#include "shell/account_manager.h"
#include "shell/dialog_frame.h"

#include <QWidget>

class QLineEdit;
class QPushButton;

namespace vantuo {

class CheckListBox;

class TfrUser final : public QWidget {
  Q_OBJECT

 public:
  TfrUser(AccountStore& store, MessageFunction showMessage, QWidget* owner = nullptr);

 signals:
  // "user.db" has been written (or the attempt made): the main window reloads it.
  void AccountsSaved();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Reload();
  void Add();
  void DeleteChecked();
  void MakeMain();

  AccountManager accounts_;
  MessageFunction showMessage_;
  QWidget* owner_;
  QLineEdit* edtUser_;
  QLineEdit* edtPsd_;
  QPushButton* btnAdd_;
  CheckListBox* clbUser_;
  QPushButton* btnTop_;
  QPushButton* btnAll_;
  QPushButton* btnDel_;
};

}  // namespace vantuo

// View: the account manager dialog and its commands.

#include "shell/tfr_user.h"

#include "shell/check_list_box.h"
#include "shell/named_button.h"
#include "shell/password_box.h"
#include "shell/window_places.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace vantuo {

TfrUser::TfrUser(AccountStore& store, MessageFunction showMessage, QWidget* owner)
    : accounts_(store),
      showMessage_(MessageOrBox(std::move(showMessage), this)),
      owner_(owner),
      edtUser_(new QLineEdit(this)),
      edtPsd_(new QLineEdit(this)),
      btnAdd_(NamedButton(QStringLiteral("添加"), QStringLiteral("btnAdd"), this)),
      clbUser_(new CheckListBox(this)),
      btnTop_(NamedButton(QStringLiteral("设为主帐户"), QStringLiteral("btnTop"), this)),
      btnAll_(NamedButton(QStringLiteral("全选"), QStringLiteral("btnAll"), this)),
      btnDel_(NamedButton(QStringLiteral("删除"), QStringLiteral("btnDel"), this)) {
  SetUpDialogWindow(*this, QStringLiteral("frUser"), QStringLiteral("帐户管理"));
  edtUser_->setObjectName(QStringLiteral("edtUser"));
  edtPsd_->setObjectName(QStringLiteral("edtPsd"));
  MakePasswordBox(*edtPsd_);
  clbUser_->setObjectName(QStringLiteral("clbUser"));
  clbUser_->setFixedSize(260, 200);
  btnAdd_->setDefault(true);

  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("Email:"), this), 0, 0);
  grid->addWidget(edtUser_, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("密码:"), this), 1, 0);
  grid->addWidget(edtPsd_, 1, 1);
  grid->addWidget(btnAdd_, 1, 2);
  grid->addWidget(clbUser_, 2, 0, 4, 2);
  grid->addWidget(btnTop_, 2, 2);
  grid->addWidget(btnAll_, 3, 2);
  grid->addWidget(btnDel_, 4, 2);
  grid->setRowStretch(5, 1);
  FixSize(*this);

  connect(btnAdd_, &QPushButton::clicked, this, &TfrUser::Add);
  // The default button: Enter in either box adds.
  connect(edtUser_, &QLineEdit::returnPressed, btnAdd_, &QPushButton::click);
  connect(edtPsd_, &QLineEdit::returnPressed, btnAdd_, &QPushButton::click);
  connect(btnDel_, &QPushButton::clicked, this, &TfrUser::DeleteChecked);
  connect(btnTop_, &QPushButton::clicked, this, &TfrUser::MakeMain);
  connect(btnAll_, &QPushButton::clicked, this, [this] { clbUser_->SetAllChecked(true); });
}

void TfrUser::showEvent(QShowEvent* event) {
  if (!event->spontaneous()) {
    Reload();
    PlaceOn(*this, owner_);
  }
  QWidget::showEvent(event);
}

// Closing always writes, changed or not; a failed save is not shown.
void TfrUser::closeEvent(QCloseEvent* event) {
  accounts_.Close();
  QWidget::closeEvent(event);
  emit AccountsSaved();
}

void TfrUser::Reload() {
  clbUser_->clear();
  for (const QString& email : accounts_.Reload()) clbUser_->AddCheckItem(email);
}

void TfrUser::Add() {
  const AccountEdit result = accounts_.Add(edtUser_->text(), edtPsd_->text());
  // A refused entry stays in both boxes so that it can be corrected.
  if (result != AccountEdit::Done) {
    showMessage_(AccountEditMessage(result));
    return;
  }
  // Relies on a successful Add putting the new account last.
  clbUser_->AddCheckItem(accounts_.Emails().last());
  edtUser_->clear();
  edtPsd_->clear();
}

void TfrUser::DeleteChecked() {
  const QVector<bool> checked = clbUser_->CheckedStates();
  accounts_.DeleteRows(checked);
  // Bottom up, because removing a row shifts those below it. With rows 1 and 2 of four checked,
  // going upwards would remove row 1, then take old row 3 for row 2.
  for (int row = clbUser_->count() - 1; row >= 0; --row) {
    // takeItem gives up ownership, so the item has to be deleted here.
    if (checked.at(row)) delete clbUser_->takeItem(row);
  }
}

void TfrUser::MakeMain() {
  const QList<QListWidgetItem*> selected = clbUser_->selectedItems();
  const int row = selected.isEmpty() ? -1 : clbUser_->row(selected.front());
  if (!accounts_.MakeMain(row)) return;
  clbUser_->MoveRow(row, 0);  // with its check mark
}

}  // namespace vantuo

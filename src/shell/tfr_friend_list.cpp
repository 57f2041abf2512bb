// View: the flat friend-ID list editor behind the three friend-list windows.

#include "shell/tfr_friend_list.h"

#include "shell/check_list_box.h"
#include "shell/named_button.h"
#include "shell/window_places.h"
#include "storage/list_rules.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace vantuo {

namespace {


// Edits a flat list of friend IDs for which the list box is the only working copy. Showing fills
// it through the load function, and closing passes its texts to the close function. Adding and
// moving run the list rules on a copy from Ids and then bring the rows into line. Check marks
// choose the rows to delete, while the selection chooses the row to move.
int SelectedRow(const CheckListBox& list) {
  const QList<QListWidgetItem*> selected = list.selectedItems();
  return selected.isEmpty() ? -1 : list.row(selected.front());
}

}  // namespace

TfrFriendList::TfrFriendList(const QString& objectName, const QString& caption, FriendListFile file,
                             MessageFunction showMessage, QWidget* owner)
    : file_(std::move(file)),
      showMessage_(MessageOrBox(std::move(showMessage), this)),
      owner_(owner),
      keys_(new IdKeyFilter(this)),
      edtUid_(new QLineEdit(this)),
      btnAdd_(NamedButton(QStringLiteral("添加"), QStringLiteral("btnAdd"), this)),
      clbUid_(new CheckListBox(this)),
      btnDel_(NamedButton(QStringLiteral("删除"), QStringLiteral("btnDel"), this)),
      btnUp_(NamedButton(QStringLiteral("上移"), QStringLiteral("btnUp"), this)),
      btnDown_(NamedButton(QStringLiteral("下移"), QStringLiteral("btnDown"), this)) {
  SetUpDialogWindow(*this, objectName, caption);
  edtUid_->setObjectName(QStringLiteral("edtUid"));
  clbUid_->setObjectName(QStringLiteral("clbUid"));
  keys_->Watch(edtUid_);

  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("朋友ID："), this), 0, 0);
  grid->addWidget(edtUid_, 0, 1);
  grid->addWidget(btnAdd_, 0, 2);
  grid->addWidget(clbUid_, 1, 0, 4, 2);
  grid->addWidget(btnDel_, 1, 2);
  grid->addWidget(btnUp_, 2, 2);
  grid->addWidget(btnDown_, 3, 2);
  grid->setRowStretch(4, 1);
  clbUid_->setFixedSize(220, 240);
  FixSize(*this);

  connect(btnAdd_, &QPushButton::clicked, this, &TfrFriendList::Add);
  connect(edtUid_, &QLineEdit::returnPressed, btnAdd_, &QPushButton::click);
  connect(btnDel_, &QPushButton::clicked, this, &TfrFriendList::DeleteChecked);
  connect(btnUp_, &QPushButton::clicked, this, [this] { Move(true); });
  connect(btnDown_, &QPushButton::clicked, this, [this] { Move(false); });
}

FriendIdList TfrFriendList::Ids() const {
  FriendIdList ids;
  for (int row = 0; row < clbUid_->count(); ++row) ids.append(clbUid_->item(row)->text());
  return ids;
}

// A window brought back by the window manager (spontaneous) keeps its edits;
// only a real showing starts from the file.
void TfrFriendList::showEvent(QShowEvent* event) {
  if (!event->spontaneous()) {
    Reload();
    PlaceOn(*this, owner_);
  }
  QWidget::showEvent(event);
}

void TfrFriendList::closeEvent(QCloseEvent* event) {
  file_.close(Ids());  // a failed save is not shown
  QWidget::closeEvent(event);
}

void TfrFriendList::Reload() {
  // Without this, each new showing would append the file's IDs to the rows left from the last one.
  clbUid_->clear();
  for (const QString& id : file_.load()) clbUid_->AddCheckItem(id);
}

void TfrFriendList::Add() {
  FriendIdList ids = Ids();
  const ListEdit result = AddFriendId(ids, edtUid_->text().trimmed());
  if (result != ListEdit::Done) {
    showMessage_(ListEditMessage(result));
    return;
  }
  // The rule worked on a copy, so the box still lacks the new ID, taken here from the copy's end.
  // Adding one row instead of refilling the box keeps the other rows' check marks.
  clbUid_->AddCheckItem(ids.last());
  edtUid_->clear();
}

void TfrFriendList::DeleteChecked() {
  // Runs from the last row up because taking a row shifts those after it. With rows 1 and 2
  // checked, a forward loop would take row 1, find the old row 2 in its place and step past it.
  for (int row = clbUid_->count() - 1; row >= 0; --row) {
    // takeItem hands the item over to the caller, so it has to be deleted here.
    if (clbUid_->IsChecked(row)) delete clbUid_->takeItem(row);
  }
}

// The item moves with its check mark, so that a later 删除 takes the IDs
// that were ticked.
void TfrFriendList::Move(bool up) {
  const int row = SelectedRow(*clbUid_);
  FriendIdList ids = Ids();
  if (!(up ? MoveUp(ids, row) : MoveDown(ids, row))) return;
  clbUid_->MoveRow(row, up ? row - 1 : row + 1);
}

}  // namespace vantuo

// View: the bite protection editor, its tree and its add and delete commands.

#include "shell/tfr_bite1.h"

#include "shell/named_button.h"
#include "shell/window_places.h"
#include "storage/list_rules.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>

namespace vantuo {

namespace {


// Edits an in-memory copy of groups, each a protected ID with the IDs that guard it. Every change
// goes into groups_ first and the whole tree is then rebuilt from it, so positions in the tree
// equal indexes in groups_. SelectedPlace turns the selection into such indexes and ShowGroups
// turns them back into a selection. A real showing loads the groups, and closing hands them to the
// file.
QLineEdit* IdBox(const QString& name, QWidget* parent) {
  auto* box = new QLineEdit(parent);
  box->setObjectName(name);
  return box;
}

}  // namespace

TfrBite1::TfrBite1(BiteShieldStore& store, MessageFunction showMessage, QWidget* owner)
    : file_(store),
      showMessage_(MessageOrBox(std::move(showMessage), this)),
      owner_(owner),
      keys_(new IdKeyFilter(this)),
      tvShield_(new QTreeWidget(this)),
      edtBite_(IdBox(QStringLiteral("edtBite"), this)),
      btnBite_(NamedButton(QStringLiteral("添加"), QStringLiteral("btnBite"), this)),
      edtShield_(IdBox(QStringLiteral("edtShield"), this)),
      btnShield_(NamedButton(QStringLiteral("添加"), QStringLiteral("btnShield"), this)),
      btnDel_(NamedButton(QStringLiteral("删除"), QStringLiteral("btnDel"), this)) {
  SetUpDialogWindow(*this, QStringLiteral("frBite1"), QStringLiteral("咬人保护设置"));
  tvShield_->setObjectName(QStringLiteral("tvShield"));
  tvShield_->setHeaderHidden(true);
  tvShield_->setColumnCount(1);
  tvShield_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tvShield_->setItemsExpandable(false);  // always expanded
  tvShield_->setRootIsDecorated(true);
  // SelectedPlace reads only the first selected item, so the tree must not allow more than one.
  tvShield_->setSelectionMode(QAbstractItemView::SingleSelection);
  tvShield_->setFixedSize(220, 260);
  keys_->Watch(edtBite_);
  keys_->Watch(edtShield_);

  auto* grid = new QGridLayout(this);
  grid->addWidget(tvShield_, 0, 0, 6, 1);
  grid->addWidget(new QLabel(QStringLiteral("被保护用户ID"), this), 0, 1, 1, 2);
  grid->addWidget(edtBite_, 1, 1);
  grid->addWidget(btnBite_, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("保护用户ID"), this), 2, 1, 1, 2);
  grid->addWidget(edtShield_, 3, 1);
  grid->addWidget(btnShield_, 3, 2);
  grid->addWidget(btnDel_, 4, 2);
  // The empty sixth row takes spare height, which keeps the boxes and buttons together at the top
  // beside the tree.
  grid->setRowStretch(5, 1);
  FixSize(*this);

  connect(btnBite_, &QPushButton::clicked, this, &TfrBite1::AddProtected);
  connect(btnShield_, &QPushButton::clicked, this, &TfrBite1::AddProtecting);
  connect(btnDel_, &QPushButton::clicked, this, &TfrBite1::DeleteSelected);
}

void TfrBite1::showEvent(QShowEvent* event) {
  if (!event->spontaneous()) {
    groups_ = file_.Load();
    ShowGroups({});
    PlaceOn(*this, owner_);
  }
  QWidget::showEvent(event);
}

void TfrBite1::closeEvent(QCloseEvent* event) {
  file_.Close(groups_);  // a failed save is not shown
  QWidget::closeEvent(event);
}

void TfrBite1::AddProtected() {
  const ListEdit result = AddProtectedId(groups_, edtBite_->text().trimmed());
  if (result != ListEdit::Done) {
    showMessage_(ListEditMessage(result));
    return;
  }
  // The place is read before ShowGroups clears the tree, so the same indexes can be selected
  // again. On a refusal above, the typed text stays in the box to be corrected.
  ShowGroups(SelectedPlace());
  edtBite_->clear();
}

void TfrBite1::AddProtecting() {
  const NodePlace selected = SelectedPlace();
  // With the second group's protected ID selected, {1, -1} gives group 1; with its first
  // protecting ID selected, {1, 0} gives -1.
  const int group = selected.child < 0 ? selected.group : -1;  // a protecting ID is no target
  const ListEdit result = AddProtectingId(groups_, group, edtShield_->text().trimmed());
  if (result != ListEdit::Done) {
    showMessage_(ListEditMessage(result));
    return;
  }
  ShowGroups(selected);
  edtShield_->clear();
}

// A protected ID goes with its protecting IDs.
void TfrBite1::DeleteSelected() {
  const NodePlace selected = SelectedPlace();
  if (selected.group < 0) return;
  if (selected.child < 0) {
    // {1, -1} removes the whole second group, while {1, 0} removes just its first protecting ID.
    groups_.removeAt(selected.group);
  } else {
    groups_[selected.group].protectingIds.removeAt(selected.child);
  }
  ShowGroups({});
}

TfrBite1::NodePlace TfrBite1::SelectedPlace() const {
  const QList<QTreeWidgetItem*> selected = tvShield_->selectedItems();
  if (selected.isEmpty()) return {};
  QTreeWidgetItem* node = selected.front();
  // The tree has two levels, so a node with a parent is a protecting ID.
  if (QTreeWidgetItem* parent = node->parent()) {
    return {tvShield_->indexOfTopLevelItem(parent), parent->indexOfChild(node)};
  }
  return {tvShield_->indexOfTopLevelItem(node), -1};
}

void TfrBite1::ShowGroups(NodePlace select) {
  tvShield_->clear();
  for (const ShieldGroup& group : groups_) {
    auto* top = new QTreeWidgetItem(tvShield_, {group.protectedId});
    for (const QString& protecting : group.protectingIds) new QTreeWidgetItem(top, {protecting});
  }
  tvShield_->expandAll();
  // The default place {-1, -1} ends here with nothing selected, as does a group index past the
  // end.
  if (select.group < 0 || select.group >= tvShield_->topLevelItemCount()) return;
  QTreeWidgetItem* node = tvShield_->topLevelItem(select.group);
  // For an index out of range child() returns null, which the test below catches.
  if (select.child >= 0) node = node->child(select.child);
  if (node) tvShield_->setCurrentItem(node);
}

}  // namespace vantuo

// View: the check list's items, its select-all and clear-all keys and its double click.

#include "shell/check_list_box.h"

#include <QKeyEvent>
#include <QSignalBlocker>

namespace vantuo {

CheckListBox::CheckListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  connect(this, &QListWidget::itemChanged, this, &CheckListBox::ChecksChanged);
}

void CheckListBox::AddCheckItem(const QString& text, bool checked) {
  auto* item = new QListWidgetItem(text);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  // Set before the item joins the list, so filling the list does not emit ChecksChanged for each
  // item.
  item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  addItem(item);
}

bool CheckListBox::IsChecked(int row) const {
  // item gives null for a row out of range, which then reads as unchecked.
  const QListWidgetItem* it = item(row);
  return it && it->checkState() == Qt::Checked;
}

void CheckListBox::SetChecked(int row, bool checked) {
  if (QListWidgetItem* it = item(row)) it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void CheckListBox::SetAllChecked(bool checked) {
  {
    // Without the blocker each row that changes would emit ChecksChanged through itemChanged. The
    // inner scope ends the blocking before the single signal below, which is sent even when no row
    // changed.
    const QSignalBlocker blocker(this);
    for (int row = 0; row < count(); ++row) SetChecked(row, checked);
  }
  viewport()->update();
  emit ChecksChanged();
}

QVector<bool> CheckListBox::CheckedStates() const {
  QVector<bool> states;
  states.reserve(count());
  for (int row = 0; row < count(); ++row) states.append(IsChecked(row));
  return states;
}

void CheckListBox::MoveRow(int from, int to) {
  if (from < 0 || from >= count() || to < 0 || to >= count() || from == to) return;
  QListWidgetItem* moved = takeItem(from);
  insertItem(to, moved);
  setCurrentRow(to);
}

void CheckListBox::keyPressEvent(QKeyEvent* event) {
  // The modifiers must be exactly Ctrl, so Ctrl+Shift+A, like other keys, goes to the list's own
  // handling.
  if (event->modifiers() == Qt::ControlModifier && (event->key() == Qt::Key_A || event->key() == Qt::Key_Z)) {
    SetAllChecked(event->key() == Qt::Key_A);
    event->accept();
    return;
  }
  QListWidget::keyPressEvent(event);
}

void CheckListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  // The list handles the click first, so receivers of DoubleClicked see the selection it leaves.
  QListWidget::mouseDoubleClickEvent(event);
  emit DoubleClicked();
}

}  // namespace vantuo

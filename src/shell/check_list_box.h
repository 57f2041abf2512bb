#pragma once

#include <QListWidget>
#include <QVector>

namespace vantuo {

// A list whose items carry check boxes. Ctrl+A checks every item, Ctrl+Z
// unchecks every item; a double click anywhere on the list is reported, item
// or not.
class CheckListBox final : public QListWidget {
  Q_OBJECT

 public:
  explicit CheckListBox(QWidget* parent = nullptr);

  void AddCheckItem(const QString& text, bool checked = false);
  bool IsChecked(int row) const;
  void SetChecked(int row, bool checked);
  void SetAllChecked(bool checked);
  QVector<bool> CheckedStates() const;
  // Moves the item of row from to row to, with its check mark, and makes it
  // the current one.
  void MoveRow(int from, int to);

 signals:
  void ChecksChanged();
  void DoubleClicked();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};

}  // namespace vantuo

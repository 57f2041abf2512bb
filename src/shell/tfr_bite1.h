#pragma once

// View: the bite protection editor `TfrBite1` ("咬人保护设置"): the tree of
// protected IDs, each with the IDs that protect it, and two boxes to add
// either. It edits its own copy of the groups and shows it as the tree; the
// file is read when it is shown and written when it closes (see EditorFile),
// where a protected ID without protecting IDs is not written.

#include "shell/dialog_frame.h"
#include "shell/editor_file.h"

#include <QWidget>

class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace vantuo {

class TfrBite1 final : public QWidget {
  Q_OBJECT

 public:
  TfrBite1(BiteShieldStore& store, MessageFunction showMessage, QWidget* owner = nullptr);

  const BiteShieldGroups& Groups() const { return groups_; }
  bool PasteFlag() const { return keys_->PasteFlag(); }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // A node of the tree: its group and, for a protecting ID, its place in the group.
  struct NodePlace {
    int group = -1;
    int child = -1;  // -1: the protected ID itself
  };

  void AddProtected();
  void AddProtecting();
  void DeleteSelected();
  NodePlace SelectedPlace() const;
  void ShowGroups(NodePlace select);

  EditorFile<BiteShieldStore> file_;
  MessageFunction showMessage_;
  QWidget* owner_;
  IdKeyFilter* keys_;
  BiteShieldGroups groups_;
  QTreeWidget* tvShield_;
  QLineEdit* edtBite_;
  QPushButton* btnBite_;
  QLineEdit* edtShield_;
  QPushButton* btnShield_;
  QPushButton* btnDel_;
};

}  // namespace vantuo

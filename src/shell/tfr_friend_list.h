#pragma once

// View: the flat friend-ID list editor, one class for its three windows
// (`TfrSlave` "朋友买卖白名单", `TfrBite` "优先咬人白名单", `TfrBite2`
// "咬人优先休息白名单"). Each showing starts from the list's file, every
// change stays in the list box, and closing writes the list back (see
// EditorFile). The rules of adding and moving are those of storage/list_rules.

#include "shell/dialog_frame.h"
#include "shell/editor_file.h"
#include "storage/records.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;

namespace vantuo {

class CheckListBox;

// One list file as the editor sees it: load it (the list to show) and write
// the edited list when the editor closes.
struct FriendListFile {
  std::function<FriendIdList()> load;
  std::function<StorageResult(FriendIdList)> close;
};

template <typename Store>
FriendListFile FileOf(Store& store) {
  auto file = std::make_shared<EditorFile<Store>>(store);
  return {[file] { return file->Load(); }, [file](FriendIdList list) { return file->Close(std::move(list)); }};
}

class TfrFriendList final : public QWidget {
  Q_OBJECT

 public:
  // objectName "frSlave", "frBite" or "frBite2"; owner: the main window it
  // is centred on.
  TfrFriendList(const QString& objectName, const QString& caption, FriendListFile file, MessageFunction showMessage,
                QWidget* owner = nullptr);

  // The texts of the list box, in order.
  FriendIdList Ids() const;
  bool PasteFlag() const { return keys_->PasteFlag(); }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Reload();
  void Add();
  void DeleteChecked();
  void Move(bool up);

  FriendListFile file_;
  MessageFunction showMessage_;
  QWidget* owner_;
  IdKeyFilter* keys_;
  QLineEdit* edtUid_;
  QPushButton* btnAdd_;
  CheckListBox* clbUid_;
  QPushButton* btnDel_;
  QPushButton* btnUp_;
  QPushButton* btnDown_;
};

}  // namespace vantuo

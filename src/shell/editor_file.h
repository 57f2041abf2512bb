#pragma once

// Controller: how an editor dialog loads its list file when it is shown and
// writes it when it closes. The dialog shows the file's list, or an empty
// list when there is no file or it cannot be read. Closing writes, changed or
// not, with one exception: a file that could not be read is not replaced by
// the empty list it was shown as, so closing an editor the user did not touch
// never destroys a list that only needs mending (another cipher constant, a
// disk error); a list the user filled replaces it.

#include "storage/list_stores.h"

#include <utility>

namespace vantuo {

template <typename Store>
class EditorFile {
 public:
  using List = typename Store::List;

  explicit EditorFile(Store& store) : store_(store) {}

  // Loads the file; the list to show, which is also the store's list now.
  List Load() {
    const StorageResult status = store_.Load();
    unreadable_ = status == StorageResult::Failed;
    if (status != StorageResult::Done) store_.Replace(List{});  // a failed load leaves the old list in the store
    return store_.Snapshot();
  }

  // Replaces the store's list with list and writes it (except as above):
  // StorageResult::Done when written or kept, else StorageResult::Failed.
  StorageResult Close(List list) {
    if (KeepsUnreadableFile(list)) {
      store_.Replace(std::move(list));
      return StorageResult::Done;
    }
    return store_.Save(std::move(list));
  }

  // Writes the store's list as the dialog left it (the account manager edits
  // the store itself), except as above.
  StorageResult Close() {
    if (KeepsUnreadableFile(store_.Snapshot())) return StorageResult::Done;
    return store_.Save();
  }

  bool unreadable() const { return unreadable_; }

 private:
  bool KeepsUnreadableFile(const List& list) const { return unreadable_ && list == List{}; }

  Store& store_;
  bool unreadable_ = false;
};

}  // namespace vantuo

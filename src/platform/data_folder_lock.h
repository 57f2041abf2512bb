#pragma once

// The one-runner lock of a data folder: "vantuo.lock" in the folder, a
// QLockFile held by every program that plays or writes the lists (the window,
// vantuo-cli run, the one-off game commands, the list edits) for as long as
// it does. A lock left by a process that has ended (killed, crashed) is taken
// over; one held by a live process is refused at once, naming its holder.

#include <QLockFile>
#include <QString>

#include <memory>

namespace vantuo {

inline const QString kDataFolderLockName = QStringLiteral("vantuo.lock");

enum class FolderLockResult {
  Taken,
  HeldByOther,  // a live process holds it: holder() names it
  Failed,       // the lock file cannot be made (a read-only folder, ...)
};

struct FolderLockHolder {
  QString program;  // the holder's program file name, e.g. "vantuo-cli"; empty when unknown
  qint64 pid = 0;   // 0 when unknown
};

class DataFolderLock {
 public:
  explicit DataFolderLock(const QString& folder);
  ~DataFolderLock();
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

  // Never waits for a live holder.
  FolderLockResult Take();
  // Who holds it, read after Take() answered HeldByOther.
  const FolderLockHolder& holder() const { return holder_; }
  bool IsHeld() const { return lock_->isLocked(); }
  void Release() { lock_->unlock(); }
  const QString& path() const { return path_; }

 private:
  const QString path_;
  std::unique_ptr<QLockFile> lock_;
  FolderLockHolder holder_;
};

// "vantuo-cli (pid 1234)", or "another program" when the holder is unknown.
QString HolderText(const FolderLockHolder& holder);

}  // namespace vantuo

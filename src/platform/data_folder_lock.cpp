#include "platform/data_folder_lock.h"

#include "platform/data_file.h"

#include <QDir>

namespace vantuo {

DataFolderLock::DataFolderLock(const QString& folder)
    : path_(QDir(folder).filePath(kDataFolderLockName)), lock_(std::make_unique<QLockFile>(path_)) {
  // A runner holds it for weeks: only a lock of a process that has ended is stale.
  lock_->setStaleLockTime(0);
}

DataFolderLock::~DataFolderLock() = default;

FolderLockResult DataFolderLock::Take() {
  if (lock_->isLocked()) return FolderLockResult::Taken;
  // QLockFile reads a lock it finds: a FIFO there would hold it for ever.
  if (LookAtDataFile(path_).kind == DataFileKind::NotRegular) return FolderLockResult::Failed;
  if (lock_->tryLock(0)) return FolderLockResult::Taken;
  if (lock_->error() != QLockFile::LockFailedError) return FolderLockResult::Failed;
  holder_ = {};
  QString hostname;
  QString program;
  qint64 pid = 0;
  if (lock_->getLockInfo(&pid, &hostname, &program)) holder_ = {program, pid};
  return FolderLockResult::HeldByOther;
}

QString HolderText(const FolderLockHolder& holder) {
  if (holder.pid <= 0) return QStringLiteral("another program");
  const QString program = holder.program.isEmpty() ? QStringLiteral("a program") : holder.program;
  return program + QStringLiteral(" (pid ") + QString::number(holder.pid) + QLatin1Char(')');
}

}  // namespace vantuo

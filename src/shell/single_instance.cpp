// The guard against a second instance: its lock file.

#include "shell/single_instance.h"

#include <QDir>
#include <QStandardPaths>

namespace vantuo {

namespace {

QString RuntimeFolder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) folder = QDir::tempPath();
  return folder;
}

}  // namespace

SingleInstance::SingleInstance(const QString& folder)
    : path_(QDir(folder.isEmpty() ? RuntimeFolder() : folder).filePath(QStringLiteral("QMV_vantuo.lock"))),
      lock_(std::make_unique<QLockFile>(path_)) {
  lock_->setStaleLockTime(0);  // held for days: only a lock of an ended program is stale
}

bool SingleInstance::Acquire() { return lock_->tryLock(0); }

void SingleInstance::Release() { lock_->unlock(); }

}  // namespace vantuo

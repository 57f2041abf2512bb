#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

namespace vantuo {

inline const QString kAlreadyRunningMessage = QStringLiteral("该程序已经运行！");

// The guard against a second instance: a lock file "QMV_vantuo.lock" in the
// user's runtime folder, held for as long as the program runs. A lock left by
// a program that has ended is taken over.
class SingleInstance {
 public:
  // folder empty: the runtime folder of the user.
  explicit SingleInstance(const QString& folder = QString());

  // False when another instance holds the lock (or the lock cannot be made).
  bool Acquire();
  void Release();
  QString path() const { return path_; }

 private:
  QString path_;
  std::unique_ptr<QLockFile> lock_;
};

}  // namespace vantuo

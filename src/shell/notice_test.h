#pragma once

// Controller of the settings menu's "测试通知": runs the test of the notice
// channels on a worker (the channels take seconds at worst) and shows its
// lines in a message on the window's thread. One test at a time.

#include <QObject>
#include <QStringList>

#include <functional>

class QThread;

namespace vantuo {

class NoticeTest final : public QObject {
 public:
  // test: on the worker; show: on this object's thread; running: told when a
  // test begins (true) and when its lines are shown (false).
  NoticeTest(std::function<QStringList()> test, std::function<void(const QString&)> show,
             std::function<void(bool)> running, QObject* parent = nullptr);
  ~NoticeTest() override;  // waits for a test under way

  // Starts a test unless one is under way; false then.
  bool Start();

 private:
  const std::function<QStringList()> test_;
  const std::function<void(const QString&)> show_;
  const std::function<void(bool)> running_;
  QThread* worker_ = nullptr;
};

}  // namespace vantuo

#include "shell/notice_test.h"

#include <QThread>

namespace vantuo {

NoticeTest::NoticeTest(std::function<QStringList()> test, std::function<void(const QString&)> show,
                       std::function<void(bool)> running, QObject* parent)
    : QObject(parent), test_(std::move(test)), show_(std::move(show)), running_(std::move(running)) {}

NoticeTest::~NoticeTest() {
  if (worker_) {
    worker_->wait();
    delete worker_;
  }
}

bool NoticeTest::Start() {
  if (worker_ || !test_) return false;
  if (running_) running_(true);
  // The lines come back through this object's event queue; the destructor
  // waits for the worker, so the queued call never finds it gone.
  worker_ = QThread::create([this] {
    const QStringList lines = test_();
    QMetaObject::invokeMethod(
        this,
        [this, lines] {
          if (show_) show_(lines.join(QLatin1Char('\n')));
          if (running_) running_(false);
        },
        Qt::QueuedConnection);
  });
  connect(worker_, &QThread::finished, this, [this] {
    worker_->deleteLater();
    worker_ = nullptr;
  });
  worker_->start();
  return true;
}

}  // namespace vantuo

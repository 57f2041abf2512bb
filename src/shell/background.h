#pragma once

#include <QObject>
#include <QThread>

#include <functional>
#include <memory>

namespace vantuo {

// Runs work on a thread of its own and hands its result to done on the thread
// of receiver, which never waits for it. When receiver is gone by then, the
// result is dropped. A worker still running when the program ends is left to
// the end of the process.
template <typename Result>
void RunInBackground(QObject* receiver, std::function<Result()> work, std::function<void(Result)> done) {
  auto result = std::make_shared<Result>();
  QThread* thread = QThread::create([result, work = std::move(work)] { *result = work(); });
  QObject::connect(thread, &QThread::finished, receiver, [result, done = std::move(done)] { done(*result); });
  QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  thread->start();
}

}  // namespace vantuo

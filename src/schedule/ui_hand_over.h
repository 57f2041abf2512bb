#pragma once

#include <QObject>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace vantuo {

// Carries work from worker threads to the thread of a context object, through
// that thread's event queue, so that the work of one worker is carried out in
// the order the worker handed it over.
//
// Once closed nothing more is carried out and a worker waiting for its work
// returns at once, so the owner can stop and wait for its workers without
// waiting for itself.
class UiHandOver {
 public:
  explicit UiHandOver(QObject* context);
  UiHandOver(const UiHandOver&) = delete;
  UiHandOver& operator=(const UiHandOver&) = delete;

  // Queued; the caller goes on.
  void Post(std::function<void()> task);
  // Carried out on the context's thread while the caller waits; at once when
  // called on that thread.
  void RunAndWait(const std::function<void()>& task);
  // Called on the context's thread.
  void Close();

 private:
  struct State {
    mutable std::mutex lock;
    std::condition_variable finished;
    bool closed = false;
  };
  static bool IsClosed(const State& state);

  QObject* context_;
  std::shared_ptr<State> state_;
};

}  // namespace vantuo

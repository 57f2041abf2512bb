#include "schedule/ui_hand_over.h"

#include <QThread>

namespace vantuo {

UiHandOver::UiHandOver(QObject* context) : context_(context), state_(std::make_shared<State>()) {}

bool UiHandOver::IsClosed(const State& state) {
  const std::lock_guard guard(state.lock);
  return state.closed;
}

void UiHandOver::Close() {
  {
    const std::lock_guard guard(state_->lock);
    state_->closed = true;
  }
  state_->finished.notify_all();
}

void UiHandOver::Post(std::function<void()> task) {
  const std::lock_guard guard(state_->lock);
  if (state_->closed) return;
  QMetaObject::invokeMethod(
      context_,
      [state = state_, task = std::move(task)] {
        if (!IsClosed(*state)) task();
      },
      Qt::QueuedConnection);
}

void UiHandOver::RunAndWait(const std::function<void()>& task) {
  if (QThread::currentThread() == context_->thread()) {
    if (!IsClosed(*state_)) task();
    return;
  }
  auto done = std::make_shared<bool>(false);
  std::unique_lock guard(state_->lock);
  if (state_->closed) return;
  QMetaObject::invokeMethod(
      context_,
      [state = state_, task, done] {
        if (!IsClosed(*state)) task();
        {
          const std::lock_guard finishedGuard(state->lock);
          *done = true;
        }
        state->finished.notify_all();
      },
      Qt::QueuedConnection);
  state_->finished.wait(guard, [&] { return *done || state_->closed; });
}

}  // namespace vantuo

/*
 * Runs one body at a time on its own thread, each with a new context through which it can be
 * stopped.
 */
#include "run/run_thread.h"

#include <system_error>

namespace vantuo {

RunThread::~RunThread() {
  RequestStop();
  Wait();
}

bool RunThread::Start(std::function<void(RunContext&)> body) {
  const std::lock_guard guard(threadLock_);
  if (running_.load()) return false;
  // Assigning to a thread that is still joinable would terminate the program.
  if (thread_.joinable()) thread_.join();  // the previous run has ended already
  RunContext* context = nullptr;
  {
    const std::lock_guard contextGuard(contextLock_);
    context_ = std::make_unique<RunContext>(host_, clock_, settings_, pauseScale_);
    context = context_.get();
  }
  // Set before the thread exists; set afterwards, it could overwrite the false of a body that
  // ended quickly.
  running_.store(true);
  try {
    thread_ = std::thread([this, body = std::move(body), context] {
      body(*context);
      running_.store(false);
    });
  } catch (const std::system_error&) {  // no thread could be made
    running_.store(false);
    return false;
  }
  return true;
}

void RunThread::RequestStop() {
  const std::lock_guard guard(contextLock_);
  if (context_) context_->RequestStop();
}

void RunThread::Wait() {
  const std::lock_guard guard(threadLock_);
  if (thread_.joinable()) thread_.join();
}

}  // namespace vantuo

/*
 * Runs several workers at once, each with its own thread and context in one list guarded by lock_.
 * A worker marks itself finished as its last act; later starts reap such entries, and WaitAll
 * joins whatever is left.
 */
#include "run/worker_pool.h"

#include <system_error>

namespace vantuo {

WorkerPool::~WorkerPool() {
  {
    const std::lock_guard guard(lock_);
    // Closing comes first, so a worker that calls Start during shutdown cannot add another one
    // behind the stop request.
    closing_ = true;
  }
  RequestStop();
  WaitAll();
}

bool WorkerPool::Start(std::function<void(RunContext&)> work) {
  const std::lock_guard guard(lock_);
  if (closing_) return false;
  ReapFinished();
  // The thread keeps a reference to this entry, which holds because a list never moves its
  // elements.
  Worker& worker = workers_.emplace_back();
  worker.context = std::make_unique<RunContext>(host_, clock_, settings_, pauseScale_);
  try {
    worker.thread = std::thread([this, &worker, work = std::move(work)] {
      try {
        work(*worker.context);
      } catch (...) {  // a worker's failure ends only that worker
      }
      // Start holds the same lock until the thread handle is stored, so no entry is finished
      // before it can be joined.
      const std::lock_guard done(lock_);
      worker.finished = true;
      finished_.notify_all();
    });
  } catch (const std::system_error&) {
    workers_.pop_back();
    return false;
  }
  return true;
}

void WorkerPool::RequestStop() {
  const std::lock_guard guard(lock_);
  for (Worker& worker : workers_) worker.context->RequestStop();
}

void WorkerPool::WaitAll() {
  std::unique_lock guard(lock_);
  finished_.wait(guard, [this] { return AllFinished(); });
  // Every thread is past its last use of the pool; joining returns at once.
  for (Worker& worker : workers_) {
    if (worker.thread.joinable()) worker.thread.join();
  }
  workers_.clear();
}

int WorkerPool::Active() const {
  const std::lock_guard guard(lock_);
  int active = 0;
  for (const Worker& worker : workers_) active += worker.finished ? 0 : 1;
  return active;
}

bool WorkerPool::AllFinished() const {
  for (const Worker& worker : workers_) {
    if (!worker.finished) return false;
  }
  return true;
}

void WorkerPool::ReapFinished() {
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (!it->finished) {
      ++it;
      continue;
    }
    if (it->thread.joinable()) it->thread.join();
    it = workers_.erase(it);
  }
}

}  // namespace vantuo

#pragma once

// A stop request that a waiting thread notices at once: the run or worker that
// owns it checks it between steps and sleeps on it, so a stop cuts a pause
// short instead of waiting for it to run out.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vantuo {

class StopSignal {
 public:
  void Request() {
    {
      const std::lock_guard lock(mutex_);
      requested_.store(true);
    }
    changed_.notify_all();
  }
  bool Requested() const { return requested_.load(); }

  // Sleeps for ms or until a stop is requested, whichever comes first.
  // True when it slept the whole time.
  bool SleepFor(int ms) const {
    std::unique_lock lock(mutex_);
    return !changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return requested_.load(); });
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::atomic<bool> requested_{false};
};

}  // namespace vantuo

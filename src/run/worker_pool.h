#pragma once

// Background workers that outlive the account turn that started them (the
// friends' garden workers). The pool owns their threads: a stop request ends
// each at its next check or pause, the headless front end waits for all of
// them before it exits, and destroying the pool stops and joins them, so no
// worker is ever left running with what it uses gone.

#include "platform/settings.h"
#include "run/clock.h"
#include "run/run_context.h"
#include "run/run_host.h"

#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace vantuo {

class WorkerPool {
 public:
  WorkerPool(RunHost& host, Clock& clock, const Settings& settings, double pauseScale)
      : host_(host), clock_(clock), settings_(settings), pauseScale_(pauseScale) {}
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Runs work on a thread of its own with a fresh context; false when no
  // thread could be made or the pool is shutting down. work must not throw.
  bool Start(std::function<void(RunContext&)> work);
  // Asks every worker running now to end soon.
  void RequestStop();
  // Waits until every worker has ended, those started meanwhile included.
  void WaitAll();
  int Active() const;

 private:
  struct Worker {
    std::unique_ptr<RunContext> context;
    std::thread thread;
    bool finished = false;
  };
  void ReapFinished();  // with lock_ held
  bool AllFinished() const;  // with lock_ held

  RunHost& host_;
  Clock& clock_;
  const Settings& settings_;
  const double pauseScale_;

  mutable std::mutex lock_;
  std::condition_variable finished_;
  std::list<Worker> workers_;
  bool closing_ = false;
};

}  // namespace vantuo

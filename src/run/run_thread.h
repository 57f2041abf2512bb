#pragma once

#include "platform/settings.h"
#include "run/clock.h"
#include "run/run_context.h"
#include "run/run_host.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace vantuo {

// The thread of one kind of run. The front end starts a run and goes on without
// waiting; the run reports through the host and ends by itself. At most one run
// is active at a time, each with a fresh RunContext.
//
// Destroying the object asks an active run to stop (it ends at its next check:
// after the request or pause under way) and waits for it, so the thread never
// outlives what it uses. The host, clock and settings must outlive this object;
// a host whose hooks wait for the destroying thread must stop waiting before.
class RunThread {
 public:
  RunThread(RunHost& host, Clock& clock, const Settings& settings, double pauseScale)
      : host_(host), clock_(clock), settings_(settings), pauseScale_(pauseScale) {}
  ~RunThread();
  RunThread(const RunThread&) = delete;
  RunThread& operator=(const RunThread&) = delete;

  // Runs body on a new thread. False, and nothing started, while a run is
  // active or when no thread can be made.
  bool Start(std::function<void(RunContext&)> body);
  bool Running() const { return running_.load(); }
  // Asks the active run, if any, to end soon.
  void RequestStop();
  // Waits until no run is active (the headless front end; tests). A Start from
  // another thread waits meanwhile.
  void Wait();

 private:
  RunHost& host_;
  Clock& clock_;
  const Settings& settings_;
  const double pauseScale_;

  std::mutex threadLock_;  // guards thread_; held while joining
  std::thread thread_;
  std::mutex contextLock_;  // guards context_, so that a stop request never waits for a join
  std::unique_ptr<RunContext> context_;  // of the latest run
  std::atomic<bool> running_{false};
};

}  // namespace vantuo

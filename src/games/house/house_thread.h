#pragma once

#include "games/house/house_run.h"
#include "platform/settings.h"
#include "run/clock.h"
#include "run/house_cycle_state.h"
#include "run/run_host.h"
#include "session/client_settings.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace vantuo {

// The house run's thread. The front end starts a run and goes on without
// waiting; the run reports through the host and ends by itself. At most one
// run is active at a time. The house state (the status read last, with its
// token) lives here from run to run; the cycle values belong to the front end,
// which resets them on a manual start and reads them when the run arms the
// next cycle.
//
// Destroying the object asks an active run to stop (it ends at its next check:
// after the request under way) and waits for it, so the thread never outlives
// what it uses. The host, clock, settings and cycle values must outlive this
// object; a host whose hooks wait for the destroying thread must stop waiting
// before.
class THouseThread {
 public:
  THouseThread(RunHost& host, Clock& clock, const Settings& settings, HouseCycleState& cycle,
               double pauseScale = 1.0, HouseRunSteps steps = {});
  ~THouseThread();
  THouseThread(const THouseThread&) = delete;
  THouseThread& operator=(const THouseThread&) = delete;

  // Starts a run with these accounts, the list as it is now (a copy: later
  // edits do not reach the run). False, and nothing started, while a run is
  // active.
  bool Start(const ClientSettings& client, AccountList accounts);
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
  HouseCycleState& cycle_;
  const double pauseScale_;
  const HouseRunSteps steps_;

  std::mutex threadLock_;  // guards thread_; held while joining
  std::thread thread_;
  std::mutex contextLock_;  // guards context_, so that a stop request never waits for a join
  std::unique_ptr<RunContext> context_;  // of the latest run
  std::atomic<bool> running_{false};
  HouseState state_;  // touched only by the run's thread while a run is active
};

}  // namespace vantuo

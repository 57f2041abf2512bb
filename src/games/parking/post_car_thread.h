#pragma once

#include "games/parking/parking_run.h"
#include "run/run_thread.h"
#include "session/client_settings.h"

namespace vantuo {

// The parking run's thread (see RunThread: at most one run at a time, never
// waited for by the front end, stopped and joined on destruction). The parking
// state (tokens, the main account's uid) lives here from run to run.
class TPostCarThread {
 public:
  TPostCarThread(RunHost& host, Clock& clock, const Settings& settings, double pauseScale = 1.0,
                 ParkingRunSteps steps = {})
      : steps_(std::move(steps)), thread_(host, clock, settings, pauseScale) {}

  // Starts a run with these accounts, the list as it is now (a copy: later
  // edits do not reach the run). False, and nothing started, while a run is
  // active.
  bool Start(const ClientSettings& client, AccountList accounts);
  bool Running() const { return thread_.Running(); }
  void RequestStop() { thread_.RequestStop(); }
  void Wait() { thread_.Wait(); }

 private:
  const ParkingRunSteps steps_;
  ParkingState state_;  // touched only by the run's thread while a run is active
  RunThread thread_;    // last: joined before the state it runs on goes
};

}  // namespace vantuo

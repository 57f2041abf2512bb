#pragma once

#include "games/house/house_run.h"
#include "run/house_cycle_state.h"
#include "run/run_thread.h"
#include "session/client_settings.h"

namespace vantuo {

// The house run's thread (see RunThread: at most one run at a time, never
// waited for by the front end, stopped and joined on destruction). The house
// state (the status read last, with its token) lives here from run to run; the
// cycle values belong to the front end, which resets them on a manual start and
// reads them when the run arms the next cycle. They must outlive this object.
class THouseThread {
 public:
  THouseThread(RunHost& host, Clock& clock, const Settings& settings, HouseCycleState& cycle,
               double pauseScale = 1.0, HouseRunSteps steps = {})
      : cycle_(cycle), steps_(std::move(steps)), thread_(host, clock, settings, pauseScale) {}

  // Starts a run with these accounts, the list as it is now (a copy: later
  // edits do not reach the run). False, and nothing started, while a run is
  // active.
  bool Start(const ClientSettings& client, AccountList accounts);
  bool Running() const { return thread_.Running(); }
  void RequestStop() { thread_.RequestStop(); }
  void Wait() { thread_.Wait(); }

 private:
  HouseCycleState& cycle_;
  const HouseRunSteps steps_;
  HouseState state_;  // touched only by the run's thread while a run is active
  RunThread thread_;  // last: joined before the state it runs on goes
};

}  // namespace vantuo

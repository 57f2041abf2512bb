#pragma once

// The thread of one kind of run (see RunThread: at most one run at a time,
// never waited for by the front end, stopped and joined on destruction). The
// games' state lives in their registered modules from run to run.

#include "run/game_run.h"
#include "run/run_thread.h"

namespace vantuo {

class GameRunThread {
 public:
  GameRunThread(RunKind kind, GameRegistry games, RunHost& host, Clock& clock, const Settings& settings,
                double pauseScale = 1.0)
      : kind_(kind), games_(std::move(games)), thread_(host, clock, settings, pauseScale) {}

  // Starts a cycle run with these accounts, the list as it is now (a copy:
  // later edits do not reach the run). False, and nothing started, while a
  // run is active.
  bool Start(const ClientSettings& client, AccountList accounts) {
    return thread_.Start([this, client, accounts = std::move(accounts)](RunContext& context) {
      RunCycle(kind_, context, client, games_, accounts);
    });
  }
  // Starts a one-off job.
  bool StartJob(JobRequest request) {
    return thread_.Start([this, request = std::move(request)](RunContext& context) {
      RunJob(kind_, context, games_, request);
    });
  }
  bool Running() const { return thread_.Running(); }
  void RequestStop() { thread_.RequestStop(); }
  void Wait() { thread_.Wait(); }
  RunKind kind() const { return kind_; }

 private:
  const RunKind kind_;
  const GameRegistry games_;
  RunThread thread_;  // last: joined before the games it runs go
};

}  // namespace vantuo

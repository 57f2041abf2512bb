#pragma once

// The runs of the desktop program: each kind on its own GameRunThread, playing
// the built-in games.

#include "games/built_in_games.h"
#include "run/game_run_thread.h"
#include "shell/shell_services.h"

namespace vantuo {

class GameRunStarter final : public RunStarter {
 public:
  GameRunStarter(RunKind kind, GameRegistry games, RunHost& host, Clock& clock, const Settings& settings)
      : thread_(kind, std::move(games), host, clock, settings) {}

  bool Start(const ClientSettings& client, const AccountList& accounts) override {
    return thread_.Start(client, accounts);
  }
  bool StartJob(JobRequest request) override { return thread_.StartJob(std::move(request)); }
  bool Running() const override { return thread_.Running(); }
  void RequestStop() override { thread_.RequestStop(); }

 private:
  GameRunThread thread_;
};

}  // namespace vantuo

#pragma once

// The threads of the two cycles, by the names the rest of the program knows
// them by. Both are the frame's GameRunThread for their kind.

#include "run/game_run_thread.h"

namespace vantuo {

// The parking run (automatic or manual).
class TPostCarThread final : public GameRunThread {
 public:
  TPostCarThread(GameRegistry games, RunHost& host, Clock& clock, const Settings& settings, double pauseScale = 1.0)
      : GameRunThread(RunKind::Parking, std::move(games), host, clock, settings, pauseScale) {}
};

// The house run.
class THouseThread final : public GameRunThread {
 public:
  THouseThread(GameRegistry games, RunHost& host, Clock& clock, const Settings& settings, double pauseScale = 1.0)
      : GameRunThread(RunKind::House, std::move(games), host, clock, settings, pauseScale) {}
};

}  // namespace vantuo

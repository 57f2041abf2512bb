#pragma once

// The threads of the two cycles and of the one-off jobs, by the names the rest
// of the program knows them by. Each is the frame's GameRunThread for its kind.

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

// The fruit sale (one-off: StartJob).
class TSellfruitThread final : public GameRunThread {
 public:
  TSellfruitThread(GameRegistry games, RunHost& host, Clock& clock, const Settings& settings, double pauseScale = 1.0)
      : GameRunThread(RunKind::Selling, std::move(games), host, clock, settings, pauseScale) {}
};

// The friend invitations (one-off: StartJob).
class TAddFriendThread final : public GameRunThread {
 public:
  TAddFriendThread(GameRegistry games, RunHost& host, Clock& clock, const Settings& settings, double pauseScale = 1.0)
      : GameRunThread(RunKind::Invitations, std::move(games), host, clock, settings, pauseScale) {}
};

// The friend approvals (one-off: StartJob), on a thread of their own as the
// invitations are, so that the window stays responsive between the pauses.
class TAgreeFriendThread final : public GameRunThread {
 public:
  TAgreeFriendThread(GameRegistry games, RunHost& host, Clock& clock, const Settings& settings, double pauseScale = 1.0)
      : GameRunThread(RunKind::Approvals, std::move(games), host, clock, settings, pauseScale) {}
};

}  // namespace vantuo

#pragma once

// The threads of the two cycles and of the one-off jobs, by the names the rest
// of the program knows them by. Each is the frame's GameRunThread for its kind.

#include "run/game_run_thread.h"

namespace vantuo {

// The frame's run thread fixed to one kind of run.
template <RunKind kKind>
class KindRunThread final : public GameRunThread {
 public:
  KindRunThread(GameRegistry games, RunHost& host, Clock& clock, const Settings& settings, double pauseScale = 1.0)
      : GameRunThread(kKind, std::move(games), host, clock, settings, pauseScale) {}
};

using TPostCarThread = KindRunThread<RunKind::Parking>;  // the parking run (automatic or manual)
using THouseThread = KindRunThread<RunKind::House>;      // the house run
using TSellfruitThread = KindRunThread<RunKind::Selling>;  // the fruit sale (one-off: StartJob)
using TAddFriendThread = KindRunThread<RunKind::Invitations>;  // the friend invitations (one-off: StartJob)
// The friend approvals (one-off: StartJob), on a thread of their own as the
// invitations are, so that the window stays responsive between the pauses.
using TAgreeFriendThread = KindRunThread<RunKind::Approvals>;

}  // namespace vantuo

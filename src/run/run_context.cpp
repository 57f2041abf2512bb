/*
 * Scales a requested pause and sleeps it on the clock, where a stop cuts it short.
 */
#include "run/run_context.h"

#include <cmath>

namespace vantuo {

void RunContext::Pause(int ms) {
  if (pauseObserver_) pauseObserver_(ms);
  if (StopRequested()) return;
  const double scaled = std::max(0.0, ms * pauseScale_);
  clock_.SleepUnlessStopped(static_cast<int>(std::lround(scaled)), stop_);
}

}  // namespace vantuo

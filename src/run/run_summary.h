#pragma once

// What one cycle run did, gathered by the run frame and handed to the host at
// the run's end: the figures of the summary line in the log file. Never shown
// in a pane.

#include "run/run_kind.h"
#include "run/run_record.h"

#include <QtGlobal>

#include <optional>

namespace vantuo {

struct RunSummary {
  RunKind kind = RunKind::Parking;
  RunOutcome outcome = RunOutcome::Failed;
  int accountsServed = 0;  // turns of the main pass (or the one manual turn)
  int loginsFailed = 0;    // in every pass
  qint64 requestsSent = 0;  // by the run's own session
  std::optional<qint64> moneyGained;  // only when a step knew it
  qint64 durationMs = 0;
};

}  // namespace vantuo

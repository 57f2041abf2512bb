#pragma once

// The due times of the service's cycles kept in history.sqlite (cycle_due):
// written when a cycle is armed, read at the next start, so that a restart
// neither plays a cycle again before its time nor forgets one that fell due
// while the program was stopped. Wall-clock times in Unix milliseconds.

#include "history/history_store.h"
#include "run/run_kind.h"

#include <optional>

namespace vantuo {

// Nothing when none is kept (or the file cannot be read).
std::optional<qint64> KeptCycleDue(HistoryStore& store, RunKind kind);
// dueAt empty: the cycle is not armed any more. False when the file failed.
bool KeepCycleDue(HistoryStore& store, RunKind kind, std::optional<qint64> dueAt);

}  // namespace vantuo

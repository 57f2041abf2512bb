#pragma once

// The run frame: one run of a kind, start to end, on the calling thread, the
// same for every game and both front ends.
//
// The host's RunBegan comes first and RunEnded last, on every path. A cycle
// run (parking, house) that got to its end without a stop request and without
// a failure escaping a step arms its next run (an automatic parking run only;
// a manual one does not) and is reported to the usage counter. Never throws.
//
// With a recorder on the host, the run and each account turn are recorded:
// the run after RunBegan, its end before RunEnded, each turn when it is over.

#include "run/game_registry.h"
#include "run/run_record.h"
#include "run/run_summary.h"
#include "session/client_settings.h"
#include "storage/records.h"

namespace vantuo {

// An automatic run: every ticked account in list order, its steps in slot
// order, then a second pass for the accounts a step left unfinished. A
// manual parking run (RunOptions::runMode): one turn of the typed-in account
// with the steps of its action. accounts is the list as it was when the run
// was started; the ticks are read at the moments they are needed.
RunOutcome RunCycle(RunKind kind, RunContext& context, const ClientSettings& client, const GameRegistry& games,
                    const AccountList& accounts);

// A one-off job of kind (selling, invitations, approvals), between the
// host's RunBegan and RunEnded. Without a registered job only the two hooks
// are called.
RunOutcome RunJob(RunKind kind, RunContext& context, const GameRegistry& games, const JobRequest& request);

// The account ticks of a kind's account list.
QVector<bool> AccountTicksOf(RunKind kind, const RunOptions& options);

}  // namespace vantuo

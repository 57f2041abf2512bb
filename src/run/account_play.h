#pragma once

// What a game step works with during one account's turn: the session of the
// run (logged in as the account), the run's context, and who the account is.

#include "run/run_context.h"
#include "run/run_kind.h"
#include "run/run_record.h"
#include "session/site_session.h"

#include <QString>

namespace vantuo {

struct AccountPlay {
  SiteSession& session;
  RunContext& context;
  RunKind kind;
  QString email;
  QString password;
  qsizetype accountIndex = -1;  // in the account list; -1 for an account typed in by hand
  int served = 0;               // accounts of this pass served before this one
  bool secondPass = false;      // the pass over the accounts a step left unfinished
  TurnTally* tally = nullptr;   // what the steps tell the run's history; null outside a framed turn

  bool IsMainAccount() const { return accountIndex == 0; }
  // The option states of this moment.
  RunOptions Options() const { return context.host().Options(); }
  // A stamped line in the pane of the run.
  void Log(const QString& text, LogColor color) const { context.Log(text, PaneOf(kind), color); }
};

}  // namespace vantuo

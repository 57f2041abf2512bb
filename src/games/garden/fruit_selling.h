#pragma once

// Selling the fruit store (TSellfruitThread's work): every ticked account in
// turn, each with a session of its own, its whole store sold at once.

#include "run/game_module.h"

namespace vantuo {

// TSellfruitThread's job: sells the fruit store of each account of request.accounts whose tick in
// request.accountTicks is set, in list order, and logs what each sold in the
// harvest pane. A failed log-in skips the account silently; a failed request
// ends the whole job (the account is logged out first).
void SellFruit(RunContext& context, const JobRequest& request);

}  // namespace vantuo

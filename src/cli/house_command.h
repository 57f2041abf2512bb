#pragma once

#include "run/game_registry.h"
#include "run/run_context.h"
#include "session/client_settings.h"
#include "storage/records.h"

#include <QStringList>
#include <QTextStream>

namespace vantuo::cli {

// One house run on the calling thread:
//   house [--accounts 0,2,...] [--options DIGITS] [--price-level 1-5]
// words: "house" and its arguments. --accounts: indices into accounts (default
// all of them; an empty value ticks none). --options: one digit per option in
// the order of the option list, "1" ticked (default: the host's current
// options, else the option list's defaults). --price-level: the steal price
// level (default: the host's). games: the registry the run plays; its house
// game holds the cycle the run belongs to. The run's lines go to the
// context's host.
// Exit status: 0 the run ran (whatever the site answered); 2 a usage error, with
// one line on err (it never repeats an argument's value).
int RunHouseCommand(const QStringList& words, RunContext& context, const ClientSettings& client,
                    const AccountList& accounts, const GameRegistry& games, QTextStream& err);

QString HouseUsage();

}  // namespace vantuo::cli

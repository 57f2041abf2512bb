#pragma once

#include "run/game_registry.h"
#include "run/run_context.h"
#include "session/client_settings.h"
#include "storage/records.h"

#include <QStringList>
#include <QTextStream>

namespace vantuo::cli {

// One selling job on the calling thread, as "全部出售" starts it:
//   sell [--accounts 0,2,...]
// words: "sell" and its arguments. --accounts: indices into accounts (default
// all of them; an empty value ticks none): the accounts whose fruit store is
// sold. games: the registry whose selling job runs. The job's lines go to the
// context's host.
// Exit status: 0 the job ran (whatever the site answered); 2 a usage error, with
// one line on err (it never repeats an argument's value).
int RunSellCommand(const QStringList& words, RunContext& context, const ClientSettings& client,
                   const AccountList& accounts, const GameRegistry& games, QTextStream& err);

QString SellUsage();

}  // namespace vantuo::cli

#pragma once

#include "run/game_registry.h"
#include "run/run_context.h"
#include "session/client_settings.h"
#include "storage/records.h"

#include <QStringList>
#include <QTextStream>

namespace vantuo::cli {

// One parking run on the calling thread:
//   parking [--accounts 0,2,...] [--options DIGITS] [--nickname TEXT]  automatic
//   parking --manual park|ticket|report --email E --password P  manual
// words: "parking" and its arguments. --accounts: indices into accounts (default
// all of them; an empty value ticks none). --options: one digit per option in
// the order of the option list, "1" ticked (default: the host's current
// options, else the option list's defaults). --nickname: what friend trading
// names a new slave (default: the host's current nickname, "我的奴隶" unless
// set). games: the registry the run plays. The run's lines go to the
// context's host.
// Exit status: 0 the run ran (whatever the site answered); 2 a usage error, with
// one line on err (it never repeats an argument's value).
int RunParkingCommand(const QStringList& words, RunContext& context, const ClientSettings& client,
                      const AccountList& accounts, const GameRegistry& games, QTextStream& err);

QString ParkingUsage();

}  // namespace vantuo::cli

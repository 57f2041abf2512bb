#pragma once

#include "run/game_registry.h"
#include "run/run_context.h"
#include "session/client_settings.h"
#include "storage/records.h"

#include <QStringList>
#include <QTextStream>

namespace vantuo::cli {

// One friends job on the calling thread, as "添加好友" and "同意好友" start it:
//   invite  --email E [--password P] [--message TEXT]
//   approve --email E [--password P]
// words: the command's name and its arguments. Without --password the
// password is the stored account's whose e-mail is E (after trimming), so that
// no password has to stand in the process list. The job's lines go to the
// context's host (the parking pane).
// Exit status: 0 the job ran (whatever the site answered); 2 a usage error, or
// an e-mail of no stored account without --password, with one line on err (it
// never repeats an argument's value).
int RunFriendsCommand(const QStringList& words, RunContext& context, const ClientSettings& client,
                      const AccountList& accounts, const GameRegistry& games, QTextStream& err);

bool IsFriendsCommand(const QString& name);
QString FriendsUsage();

}  // namespace vantuo::cli

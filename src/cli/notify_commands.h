#pragma once

// "vantuo-cli notify list | test [CHANNEL] | digest [CHANNEL]": the notice
// channels the settings switch on, named without their secrets; a test
// notice, or today's digest of the run history, through each (or the one
// named), one line per channel: "CHANNEL: ok" or the reason. Exit status 0
// when every channel took it, 1 otherwise, 2 a usage error.

#include "platform/settings.h"
#include "session/client_settings.h"

#include <QStringList>
#include <QTextStream>

namespace vantuo::cli {

bool IsNotifyCommand(const QString& name);
int RunNotifyCommand(const QStringList& command, const QString& dataFolder, const Settings& settings,
                     const ClientSettings& client, QTextStream& out, QTextStream& err);

}  // namespace vantuo::cli

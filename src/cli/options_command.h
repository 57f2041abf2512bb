#pragma once

// `vantuo-cli options`: each cycle's options with their digit position, the
// name --options and settings set-* take, and their caption in the window.

#include "cli/console_host.h"
#include "run/game_registry.h"

#include <QStringList>
#include <QTextStream>

namespace vantuo::cli {

bool IsOptionsCommand(const QString& name);

// Exit status 0, or 2 with arguments.
int RunOptionsCommand(const QStringList& words, const GameRegistry& games, LogFormat format, QTextStream& out,
                      QTextStream& err);

}  // namespace vantuo::cli

#pragma once

// The help of each command: "vantuo-cli COMMAND --help" and its forms.

#include <QString>
#include <QStringList>

#include <optional>

namespace vantuo::cli {

// Whether the command's words ask for its help: "-h" or "--help" right after
// the command, after its sub-command ("accounts add --help", "list slave
// --help"), or as the last word.
bool AsksForHelp(const QStringList& command);

// The help of the command named by its word; nothing for no such command.
std::optional<QString> CommandHelp(const QString& name);

}  // namespace vantuo::cli

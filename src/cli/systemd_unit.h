#pragma once

// The systemd user unit that runs "vantuo-cli run" unattended: its text, its
// place, and the "service install" and "service remove" commands.

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <optional>

namespace vantuo::cli {

inline const QString kServiceUnitName = QStringLiteral("vantuo.service");

// One argument of an Exec line, written so that systemd reads it back as it
// is: in double quotes, with "\" and the quote escaped, and "%" and "$"
// doubled (no specifier, no variable). Nothing for a text systemd cannot
// carry on one line (a control character).
std::optional<QString> SystemdArgument(const QString& text);

// The unit: ExecStart is program --data-dir dataFolder run, restarted when
// it fails. Nothing when a path cannot stand in a unit.
std::optional<QString> ServiceUnitText(const QString& program, const QString& dataFolder);

// "$XDG_CONFIG_HOME/systemd/user" (an absolute XDG_CONFIG_HOME only), else
// "~/.config/systemd/user".
QString UserUnitFolder();

// "service install" / "service remove"; exit status as every command's.
// demo: the data folder is the demo's temporary one, which no unit may name.
int RunServiceUnitCommand(const QStringList& words, const QString& dataFolder, bool demo, QTextStream& out,
                          QTextStream& err);

}  // namespace vantuo::cli

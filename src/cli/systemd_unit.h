#pragma once

// The systemd user unit that runs "vantuo-cli run" unattended: its text, its
// place, and the "service install" and "service remove" commands.

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <optional>

namespace vantuo::cli {

// One argument of an Exec line, written so that systemd reads it back as it
// is: in double quotes, with "\" and the quote escaped, and "%" and "$"
// doubled (no specifier, no variable). Nothing for a text systemd cannot
// carry on one line (a control character).
std::optional<QString> SystemdArgument(const QString& text);

// One path of a path list such as ReadWritePaths=, which expands specifiers
// but no variables: quoted and escaped as above, "%" doubled, "$" as it is.
std::optional<QString> SystemdPathArgument(const QString& text);

// What the unit runs: the program on a data folder, against a site when one
// was given (empty: the site of the folder's vantuo.ini).
struct ServiceTarget {
  QString program;
  QString dataFolder;
  QString site;
};

// The unit: ExecStart is program --data-dir dataFolder [--site URL] run,
// restarted when it fails, shut away from what it needs not. Nothing when a
// path cannot stand in a unit.
std::optional<QString> ServiceUnitText(const ServiceTarget& target, const QString& removeCommand);

// Whether systemd can name this file as the program of an Exec line: an
// absolute path without a quote, a backslash, a "$" or a control character.
bool IsNameableProgram(const QString& path);

// "vantuo.service", or "vantuo-NAME.service" for a named service; nothing when
// the name is not letters, digits, "-" and "_".
std::optional<QString> ServiceUnitName(const QString& name);

// "$XDG_CONFIG_HOME/systemd/user" (an absolute XDG_CONFIG_HOME only), else
// "~/.config/systemd/user".
QString UserUnitFolder();

// What "service install" gets from the global options.
struct ServiceCommandContext {
  QString dataFolder;
  QString site;            // --site: carried into the unit
  bool overrides = false;  // --set given: refused, a value may be a secret
  bool demo = false;       // the demo's temporary folder, which no unit may name
};

// "service install|remove [--name NAME]"; exit status as every command's: 0
// done, 2 wrong words or a unit that cannot be written for these paths, 1 the
// unit file cannot be written or deleted.
int RunServiceUnitCommand(const QStringList& words, const ServiceCommandContext& context, QTextStream& out,
                          QTextStream& err);

QString ServiceUsage();

}  // namespace vantuo::cli

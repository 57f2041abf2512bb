#pragma once

// Reads a password for the account commands without it standing on the
// command line: from the terminal with its echo turned off, or as one line of
// standard input when that is no terminal (or --password-stdin asks for it).

#include <QString>
#include <QTextStream>

#include <functional>
#include <optional>

namespace vantuo::cli {

enum class PasswordSource {
  TerminalOrStdin,  // the terminal when standard input is one, else one line of it
  Stdin,            // one line of standard input, whatever it is
};

// Asks for the password of email; nothing when none was given (end of input,
// an empty line, two different answers on the terminal). Prompts go to err.
using PasswordReader = std::function<std::optional<QString>(PasswordSource source, const QString& email)>;

// The reader of this process's standard input and terminal.
PasswordReader ConsolePasswordReader(QTextStream& err);

}  // namespace vantuo::cli

#include "cli/password_input.h"

#include <QByteArrayView>

#include <array>
#include <string>

#include <csignal>

#include <termios.h>
#include <unistd.h>

namespace vantuo::cli {
namespace {

// The terminal's echo off for as long as this lives, and back as it was after.
class EchoOff {
 public:
  EchoOff() {
    if (::tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;  // the Enter still shows, so the next line starts on its own
    active_ = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
  }
  ~EchoOff() {
    if (active_) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

  bool active() const { return active_; }

 private:
  termios saved_{};
  bool active_ = false;
};

// While a prompt waits with the echo off, an interrupt or hang-up ends the
// read (EINTR) instead of the process, so that the echo is put back before the
// program ends; the actions before are put back after.
class InterruptibleRead {
 public:
  InterruptibleRead() {
    struct sigaction interrupt {};
    interrupt.sa_handler = [](int) {};  // no SA_RESTART: the read returns EINTR
    sigemptyset(&interrupt.sa_mask);
    for (size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &interrupt, &saved_[i]);
  }
  ~InterruptibleRead() {
    for (size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &saved_[i], nullptr);
  }
  InterruptibleRead(const InterruptibleRead&) = delete;
  InterruptibleRead& operator=(const InterruptibleRead&) = delete;

 private:
  static constexpr std::array<int, 4> kSignals{SIGINT, SIGQUIT, SIGTERM, SIGHUP};
  std::array<struct sigaction, 4> saved_{};
};

// One line of standard input without its line end; nothing at its end, an
// empty text for a line that is no UTF-8. Read
// byte by byte from the descriptor, so nothing after the line is taken from
// a pipe that another reader shares.
std::optional<QString> ReadLine() {
  std::string line;
  char byte = 0;
  bool any = false;
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
    if (got < 0) return std::nullopt;  // interrupted, or no input to read
    if (got == 0) break;
    any = true;
    if (byte == '\n') break;
    line += byte;
  }
  if (!any) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // Decoded, invalid bytes would silently become another password.
  if (!QByteArrayView(line.data(), static_cast<qsizetype>(line.size())).isValidUtf8()) return QString();
  return QString::fromStdString(line);
}

std::optional<QString> NonEmpty(std::optional<QString> text) {
  if (!text || text->isEmpty()) return std::nullopt;
  return text;
}

std::optional<QString> AskOnTerminal(const QString& email, QTextStream& err) {
  const InterruptibleRead interruptible;
  const EchoOff echoOff;
  if (!echoOff.active()) return std::nullopt;
  err << "password for " << email << ": ";
  err.flush();
  const std::optional<QString> first = NonEmpty(ReadLine());
  if (!first) {
    err << '\n';  // the prompt's line ends; nothing was typed into it
    err.flush();
    return std::nullopt;
  }
  err << "password for " << email << " again: ";
  err.flush();
  const std::optional<QString> second = ReadLine();
  if (second != first) {
    err << "vantuo-cli: the two passwords differ\n";
    err.flush();
    return std::nullopt;
  }
  return first;
}

}  // namespace

PasswordReader ConsolePasswordReader(QTextStream& err) {
  return [&err](PasswordSource source, const QString& email) -> std::optional<QString> {
    if (source == PasswordSource::TerminalOrStdin && ::isatty(STDIN_FILENO) == 1) return AskOnTerminal(email, err);
    return NonEmpty(ReadLine());
  };
}

}  // namespace vantuo::cli

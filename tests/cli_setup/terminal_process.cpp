/*
 * Forks a child onto a new pseudo-terminal, then reads what it shows and answers its prompts from
 * the parent. The reading loop ends when the terminal closes or the deadline passes. After that
 * the child is reaped, by force if it lingers, so no process outlives the call.
 */
#include "cli_setup/terminal_process.h"

#include <chrono>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantuo::testing {

TerminalOutcome RunOnTerminal(const std::string& program, const std::vector<std::string>& arguments,
                              const std::string& prompt, const std::vector<std::string>& lines) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  int terminal = -1;
  const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child < 0) return {};
  if (child == 0) {
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  TerminalOutcome outcome;
  size_t typed = 0;
  size_t promptsSeen = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd wait{terminal, POLLIN, 0};
    // The short timeout brings the loop back to its deadline even when the program stays silent.
    if (::poll(&wait, 1, 100) <= 0) continue;
    char buffer[512];
    const ssize_t got = ::read(terminal, buffer, sizeof buffer);
    if (got <= 0) break;  // EIO: the program has ended and closed the terminal
    outcome.shown.append(buffer, static_cast<size_t>(got));
    // The whole text is searched again after each read, since a prompt may arrive split over two
    // reads.
    for (size_t at = outcome.shown.find(prompt); at != std::string::npos; at = outcome.shown.find(prompt, at + 1)) {
      // Prompts already answered are skipped: with typed at 1, the first match is passed over and
      // the second gets lines[1].
      if (++promptsSeen <= typed) continue;
      if (typed < lines.size()) {
        const std::string line = lines[typed] + "\n";
        if (::write(terminal, line.data(), line.size()) != static_cast<ssize_t>(line.size())) break;
      }
      ++typed;
    }
    promptsSeen = 0;
  }
  // The terminal closes as the program ends; its exit follows at once.
  int status = 0;
  pid_t ended = 0;
  // Waits up to 500 times 10 ms, about 5 s, before the child is killed.
  for (int i = 0; i < 500 && (ended = ::waitpid(child, &status, WNOHANG)) == 0; ++i) ::usleep(10'000);
  if (ended == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    // Marks a killed child, so that exitCode keeps its -1.
    status = -1;
  }
  ::close(terminal);
  if (status != -1 && WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
  return outcome;
}

}  // namespace vantuo::testing

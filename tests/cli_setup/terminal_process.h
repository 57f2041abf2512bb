#pragma once

// A program run on a pseudo-terminal of its own, as a person at a terminal runs
// it: whatever the terminal shows is collected, and lines are typed when the
// program has asked for them.

#include <string>
#include <vector>

namespace vantuo::testing {

struct TerminalOutcome {
  int exitCode = -1;  // -1: did not end normally, or could not be started
  std::string shown;  // everything the terminal showed, echo included
};

// Runs program with arguments; each time the terminal shows prompt again,
// types the next of lines and Enter. Gives up after 20 s.
TerminalOutcome RunOnTerminal(const std::string& program, const std::vector<std::string>& arguments,
                              const std::string& prompt, const std::vector<std::string>& lines);

}  // namespace vantuo::testing

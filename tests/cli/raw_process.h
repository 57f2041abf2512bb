#pragma once

#include <QByteArray>

#include <string>
#include <vector>

namespace vantuo::testing {

struct RawOutcome {
  int exitCode = -1;  // -1: did not end normally
  QByteArray out;
  QByteArray err;
};

// Runs program with these exact argument bytes (no decoding, no shell, the
// environment inherited), its output collected in files, and waits for it.
RawOutcome RunRaw(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace vantuo::testing

#pragma once

#include <QString>

namespace vantuo {

inline constexpr int kDefaultScriptTimeoutMs = 5000;

// Runs code as a statement in a fresh script engine, then evaluates expression
// and returns its value as text. A script error, an undefined or null value, or
// a script that runs longer than timeoutMs (interrupted by a watchdog) yields
// empty text.
QString EvalPageScript(const QString& code, const QString& expression,
                       int timeoutMs = kDefaultScriptTimeoutMs);

struct AccToken {
  bool found = false;  // the page held a token script
  QString token;       // its value; may be empty even when found
};

// Computes the request token "acc" the way the game page does in the browser:
// the script block from "var  g" to endMarker that defines "function  acc()".
AccToken ComputeAccToken(const QString& page, const QString& endMarker,
                         int timeoutMs = kDefaultScriptTimeoutMs);

}  // namespace vantuo

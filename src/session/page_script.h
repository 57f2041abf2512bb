#pragma once

// Page JavaScript: evaluated in this process on Duktape, bounded in time, in
// memory and in depth, each evaluation in a fresh global environment; and the
// request token "acc" computed with it.

#include "platform/work_bounds.h"

#include <QString>

namespace vantuo {

class Settings;

// "script/timeout_ms" and "script/max_memory_mb"; a bound that is not a
// positive number is the default, a memory bound is held within
// kMinScriptMemoryMb..kMaxScriptMemoryMb.
ScriptBounds ScriptBoundsFrom(const Settings& settings);

enum class ScriptOutcome {
  Value,        // a string or a number, as text
  NoValue,      // undefined, null, an object, a boolean...: empty text
  Threw,        // a syntax error, a script error, a thrown value, too deep a nesting
  TimedOut,     // the time bound passed
  OutOfMemory,  // the heap bound refused an allocation the script needed
  NoEngine,     // no engine could be made within the memory bound
};

struct ScriptResult {
  ScriptOutcome outcome = ScriptOutcome::NoEngine;
  QString text;  // empty unless the outcome is Value
};

// Runs code as the global code of a page and then evaluates expression in the
// same global environment, on the calling thread's engine (made on its first
// evaluation, kept until the thread ends, replaced after one that broke a
// bound). Every evaluation starts from a fresh set of globals and built-ins:
// nothing code declares, sets or replaces reaches the next one.
ScriptResult EvaluatePageScript(const QString& code, const QString& expression, const ScriptBounds& bounds = {});

// The text of EvaluatePageScript: empty for anything but a string or a
// number, for a script error, and when a bound was broken.
QString EvalPageScript(const QString& code, const QString& expression, const ScriptBounds& bounds = {});

struct AccToken {
  bool found = false;  // the page held a token script
  QString token;       // its value; may be empty even when found
};

// Computes the request token "acc" the way the game page does in the browser:
// the script block from "var  g" to endMarker that defines "function  acc()".
AccToken ComputeAccToken(const QString& page, const QString& endMarker, const ScriptBounds& bounds = {});

}  // namespace vantuo

#pragma once

// Page JavaScript: evaluated in a helper process kept for the calling thread
// (vantuo-script-helper), bounded in time and in memory, and the request token
// "acc" computed with it.

#include <QString>

#include <memory>
#include <string>

namespace vantuo {

class Settings;

inline constexpr int kDefaultScriptTimeoutMs = 5000;
inline constexpr int kDefaultScriptMemoryMb = 512;
// The helper itself (Qt and its engine) needs this much address space.
inline constexpr int kMinScriptMemoryMb = 128;

// The bounds of one evaluation: the time from handing the script over to
// having its answer, and the address space of the helper that runs it (raised
// to kMinScriptMemoryMb when lower).
struct ScriptBounds {
  // Not explicit, so that callers that only set the time bound pass just that.
  ScriptBounds(int timeoutMs = kDefaultScriptTimeoutMs,  // NOLINT(google-explicit-constructor)
               int maxMemoryMb = kDefaultScriptMemoryMb)
      : timeoutMs(timeoutMs), maxMemoryMb(maxMemoryMb) {}

  int timeoutMs;
  int maxMemoryMb;
};

// "script/timeout_ms" and "script/max_memory_mb"; a bound that is not a
// positive number is the default, a memory bound below the least the helper
// needs is that least.
ScriptBounds ScriptBoundsFrom(const Settings& settings);

enum class ScriptOutcome {
  Value,              // a string or a number, as text
  NoValue,            // undefined, null, an object, a boolean...: empty text
  Threw,              // a script error or a thrown value
  TimedOut,           // no answer within the time bound; the helper was killed
  OutOfMemory,        // the helper ran out of its address space
  HelperDied,         // the helper ended (or spoke nonsense) without an answer
  HelperUnavailable,  // no helper could be started
};

struct ScriptResult {
  ScriptOutcome outcome = ScriptOutcome::HelperUnavailable;
  QString text;  // empty unless the outcome is Value
};

// Keeps one helper process, started on first use and started anew when it
// broke a bound or died; the helper goes (killed and reaped) with the
// evaluator. Belongs to one thread: the helper ends with the thread that
// started it.
class PageScriptEvaluator {
 public:
  // The helper beside the running program, else the one this build made.
  PageScriptEvaluator();
  explicit PageScriptEvaluator(std::string helperPath);
  ~PageScriptEvaluator();
  PageScriptEvaluator(const PageScriptEvaluator&) = delete;
  PageScriptEvaluator& operator=(const PageScriptEvaluator&) = delete;

  // Runs code as a statement and then evaluates expression, both in one
  // function scope of their own; nothing they declare or leave on the global
  // object reaches the next evaluation.
  ScriptResult Evaluate(const QString& code, const QString& expression, const ScriptBounds& bounds);

  // The running helper's process id, 0 when there is none (for measurements).
  qint64 helperPid() const;

 private:
  class Helper;
  void StartHelper(int maxMemoryMb);

  const std::string helperPath_;
  std::unique_ptr<Helper> helper_;
  bool warnedUnavailable_ = false;
};

// The calling thread's evaluator, made on first use and gone with the thread.
PageScriptEvaluator& ThisThreadsScriptEvaluator();

// The text of expression after code, on the calling thread's evaluator: empty
// for anything but a string or a number, for a script error, and when a bound
// was broken.
QString EvalPageScript(const QString& code, const QString& expression, const ScriptBounds& bounds = {});

struct AccToken {
  bool found = false;  // the page held a token script
  QString token;       // its value; may be empty even when found
};

// Computes the request token "acc" the way the game page does in the browser:
// the script block from "var  g" to endMarker that defines "function  acc()".
AccToken ComputeAccToken(const QString& page, const QString& endMarker, const ScriptBounds& bounds = {});

}  // namespace vantuo

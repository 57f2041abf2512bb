#pragma once

// Page JavaScript: evaluated in helper processes kept for the whole program
// (vantuo-script-helper), bounded in time and in memory, and the request token
// "acc" computed with it.

#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vantuo {

class Settings;

inline constexpr int kDefaultScriptTimeoutMs = 5000;
inline constexpr int kDefaultScriptMemoryMb = 512;
// The helper itself (Qt and its engine) needs this much address space.
inline constexpr int kMinScriptMemoryMb = 128;
// Helpers an evaluator runs at most at once: an evaluation is short, so one
// mostly serves every thread; a second serves while the first is held up by
// a script that runs to its time bound.
inline constexpr int kMaxScriptHelpers = 2;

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

// Keeps helper processes for the threads that evaluate scripts. Each
// evaluation has a helper to itself; helpers are started on first need (at
// most maxHelpers at once; an evaluation that finds them all busy waits for
// one), kept between evaluations, and replaced at once when one broke a bound
// or died. The helpers go (killed and reaped) with the evaluator. Thread-safe.
class PageScriptEvaluator {
 public:
  // The helper beside the running program, else the one this build made.
  explicit PageScriptEvaluator(int maxHelpers = kMaxScriptHelpers);
  explicit PageScriptEvaluator(std::string helperPath, int maxHelpers = kMaxScriptHelpers);
  ~PageScriptEvaluator();
  PageScriptEvaluator(const PageScriptEvaluator&) = delete;
  PageScriptEvaluator& operator=(const PageScriptEvaluator&) = delete;

  // Runs code as a statement and then evaluates expression, both in one
  // function scope of their own; nothing they declare or leave on the global
  // object reaches the next evaluation.
  ScriptResult Evaluate(const QString& code, const QString& expression, const ScriptBounds& bounds);

  // The process id of the helper the next evaluation takes (the one that
  // finished last), 0 when none is waiting (for tests and measurements).
  qint64 helperPid() const;

 private:
  class Helper;
  class Launcher;

  // A waiting helper with the given memory bound, or one started for the
  // caller; null when none could be started.
  std::unique_ptr<Helper> TakeHelper(int maxMemoryMb);
  // Hands a helper back for the next evaluation; null gives up the place of
  // one that is gone.
  void GiveBack(std::unique_ptr<Helper> helper);

  const std::string helperPath_;
  const int maxHelpers_;
  std::atomic<bool> warnedUnavailable_{false};
  const std::unique_ptr<Launcher> launcher_;  // declared before the helpers, so it goes after them
  mutable std::mutex mutex_;
  std::condition_variable helperWaiting_;
  std::vector<std::unique_ptr<Helper>> waiting_;  // the one that finished last at the back
  int helpers_ = 0;                               // waiting, evaluating or starting
};

// The program's evaluator, made on first use and kept to the end of the
// process.
PageScriptEvaluator& ProgramScriptEvaluator();

// The text of expression after code, on the program's evaluator: empty for
// anything but a string or a number, for a script error, and when a bound was
// broken.
QString EvalPageScript(const QString& code, const QString& expression, const ScriptBounds& bounds = {});

struct AccToken {
  bool found = false;  // the page held a token script
  QString token;       // its value; may be empty even when found
};

// Computes the request token "acc" the way the game page does in the browser:
// the script block from "var  g" to endMarker that defines "function  acc()".
AccToken ComputeAccToken(const QString& page, const QString& endMarker, const ScriptBounds& bounds = {});

}  // namespace vantuo

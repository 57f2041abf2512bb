// Page scripts on Duktape, compiled into the program with its own
// configuration (cmake/Duktape.cmake): one kept heap per evaluating thread, a
// fresh global environment per evaluation, and the bounds of an evaluation
// (time, heap memory, C stack); and the "acc" token computed with them.
#include "session/page_script.h"

#include "platform/settings.h"
#include "session/script_heap.h"
#include "session/scraping.h"

#include <duktape.h>
#include <pthread.h>

#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace vantuo {
namespace {

using Clock = std::chrono::steady_clock;

// Room left on a thread's C stack below the deepest point Duktape may reach:
// between two of its checks it runs a few frames of its own and of the C
// library.
constexpr std::size_t kStackReserveBytes = 256 * 1024;

// The lowest address Duktape may reach on this thread's stack, null when the
// stack is not known (then only Duktape's recursion counts bound it).
thread_local const char* stackFloor = nullptr;

const char* StackFloorOfThisThread() {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return nullptr;
  void* low = nullptr;
  std::size_t size = 0;
  const bool known = pthread_attr_getstack(&attributes, &low, &size) == 0 && size > 2 * kStackReserveBytes;
  pthread_attr_destroy(&attributes);
  return known ? static_cast<const char*>(low) + kStackReserveBytes : nullptr;
}

// What an evaluation may still spend, and what it broke; the heap's user
// data, read by the allocator and by the executor's time-out check.
struct HeapBudget {
  ScriptHeapMemory memory;
  Clock::time_point deadline = Clock::time_point::max();
  bool timedOut = false;
  unsigned nativeChecks = 0;  // the built-ins' loops ask the clock at every 1024th
};

void* Allocate(void* udata, duk_size_t size) { return static_cast<HeapBudget*>(udata)->memory.Allocate(size); }
void* Reallocate(void* udata, void* block, duk_size_t size) {
  return static_cast<HeapBudget*>(udata)->memory.Reallocate(block, size);
}
void Free(void* udata, void* block) { static_cast<HeapBudget*>(udata)->memory.Free(block); }

// A heap that holds more than this after an evaluation gives it back: made
// anew on the next one. A kept heap holds a few hundred kB between
// evaluations.
constexpr std::size_t kMostKeptHeapBytes = 16u << 20;

// Only an error outside every protected call ends up here, which this file
// never makes: a fault in the program, not in a page.
[[noreturn]] void Fatal(void*, const char* message) {
  std::fprintf(stderr, "vantuo: the script engine failed: %s\n", message ? message : "");
  std::abort();
}

// Duktape's strings are CESU-8: each UTF-16 unit on its own, so that a
// surrogate pair counts as two characters, as the language has it.
std::string ToEngineText(const QString& text) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(text.size()) + 16);
  for (const QChar ch : text) {
    const char16_t unit = ch.unicode();
    if (unit < 0x80) {
      bytes += static_cast<char>(unit);
    } else if (unit < 0x800) {
      bytes += static_cast<char>(0xC0 | (unit >> 6));
      bytes += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
      bytes += static_cast<char>(0xE0 | (unit >> 12));
      bytes += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      bytes += static_cast<char>(0x80 | (unit & 0x3F));
    }
  }
  return bytes;
}

// Back from CESU-8, also reading the four-byte form Duktape makes of code
// points beyond the first plane.
QString FromEngineText(const char* data, std::size_t size) {
  QString text;
  text.reserve(static_cast<qsizetype>(size));
  const auto* at = reinterpret_cast<const unsigned char*>(data);
  const auto* const end = at + size;
  while (at < end) {
    const unsigned lead = *at++;
    const int more = lead < 0x80 ? 0 : lead < 0xC0 ? -1 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : lead < 0xF8 ? 3 : -1;
    char32_t point = more <= 0 ? lead : lead & (0x3Fu >> more);
    bool valid = more >= 0;
    for (int i = 0; valid && i < more; ++i) {
      valid = at < end && (*at & 0xC0) == 0x80;
      if (valid) point = (point << 6) | (*at++ & 0x3F);
    }
    if (!valid || point > 0x10FFFF) {
      text += QChar(QChar::ReplacementCharacter);
    } else if (point > 0xFFFF) {
      text += QChar(QChar::highSurrogate(point));
      text += QChar(QChar::lowSurrogate(point));
    } else {
      text += QChar(static_cast<char16_t>(point));
    }
  }
  return text;
}

// One evaluation as the engine sees it: its sources in, its answer out.
struct Job {
  std::string code;
  std::string expression;
  bool ran = false;  // the code and the expression finished without an error
  ScriptResult result;
};

// The answer of the value on top of the page thread's stack.
void TakeAnswer(duk_context* page, Job& job) {
  job.result.outcome = ScriptOutcome::NoValue;
  duk_size_t length = 0;
  const char* text = nullptr;
  if (duk_is_string(page, -1)) {
    text = duk_get_lstring(page, -1, &length);
  } else if (duk_is_number(page, -1)) {
    text = duk_safe_to_lstring(page, -1, &length);  // as the language writes numbers
  }
  if (!text) return;
  job.result = {ScriptOutcome::Value, FromEngineText(text, length)};
}

// Takes the globals a browser lacks from a fresh global environment. Without
// the Duktape object a script cannot set a finalizer either, so no script code
// runs outside an evaluation (in a collection or at the heap's end).
void RemoveEngineGlobals(duk_context* page) {
  duk_push_global_object(page);
  duk_del_prop_string(page, -1, "Duktape");
  duk_del_prop_string(page, -1, "CBOR");
  duk_pop(page);
}

// Runs in a protected call on the heap's first thread: a new thread with a
// fresh global environment runs the code as global code (this is the global
// object), then the expression as global eval code.
duk_ret_t RunInFreshGlobals(duk_context* heap, void* udata) {
  Job& job = *static_cast<Job*>(udata);
  duk_push_thread_new_globalenv(heap);
  duk_context* const page = duk_get_context(heap, -1);
  RemoveEngineGlobals(page);
  if (duk_pcompile_lstring(page, 0, job.code.data(), job.code.size()) != 0) return 0;
  duk_push_global_object(page);
  if (duk_pcall_method(page, 0) != DUK_EXEC_SUCCESS) return 0;
  duk_pop(page);
  if (duk_peval_lstring(page, job.expression.data(), job.expression.size()) != 0) return 0;
  job.ran = true;
  TakeAnswer(page, job);
  return 0;
}

struct HeapDeleter {
  void operator()(duk_context* heap) const { duk_destroy_heap(heap); }
};

// A thread's engine: one Duktape heap and what bounds it.
class Engine {
 public:
  ScriptResult Evaluate(const QString& code, const QString& expression, const ScriptBounds& bounds) {
    Job job{ToEngineText(code), ToEngineText(expression), false, {}};
    budget_.memory.SetLimit(
        static_cast<std::size_t>(std::clamp(bounds.maxMemoryMb, kMinScriptMemoryMb, kMaxScriptMemoryMb)) << 20);
    budget_.memory.ClearRefused();
    budget_.deadline = Clock::now() + std::chrono::milliseconds(std::max(bounds.timeoutMs, 0));
    budget_.timedOut = false;
    if (!heap_) heap_.reset(duk_create_heap(Allocate, Reallocate, Free, &budget_, Fatal));
    if (!heap_) return {ScriptOutcome::NoEngine, {}};

    duk_safe_call(heap_.get(), RunInFreshGlobals, &job, 0, 1);
    // Outside the evaluation nothing may throw for its time: a property
    // read past this point is the program's own.
    const bool timedOut = budget_.timedOut;
    budget_.deadline = Clock::time_point::max();
    budget_.timedOut = false;
    duk_set_top(heap_.get(), 0);  // the page's thread and all it made are garbage now
    // Collected at once: the global environment is one cycle, which counting
    // references never frees; the next evaluation so builds its own in the
    // memory this one left, still in the cache, and the heap stays small.
    duk_gc(heap_.get(), 0);

    // A heap that broke a bound may hold all it was allowed; the next
    // evaluation starts on a new one.
    const bool refused = budget_.memory.refused();
    if (timedOut || refused || budget_.memory.taken() > kMostKeptHeapBytes) {
      heap_.reset();
      budget_.memory.ReleaseAll();
    }
    if (job.ran) return job.result;
    if (timedOut) return {ScriptOutcome::TimedOut, {}};
    if (refused) return {ScriptOutcome::OutOfMemory, {}};
    return {ScriptOutcome::Threw, {}};
  }

 private:
  HeapBudget budget_;  // before the heap, which frees into it as it goes
  std::unique_ptr<duk_context, HeapDeleter> heap_;
};

Engine& ThisThreadsEngine() {
  thread_local Engine engine;
  return engine;
}

}  // namespace

ScriptResult EvaluatePageScript(const QString& code, const QString& expression, const ScriptBounds& bounds) {
  if (!stackFloor) stackFloor = StackFloorOfThisThread();
  return ThisThreadsEngine().Evaluate(code, expression, bounds);
}

QString EvalPageScript(const QString& code, const QString& expression, const ScriptBounds& bounds) {
  return EvaluatePageScript(code, expression, bounds).text;
}

ScriptBounds ScriptBoundsFrom(const Settings& settings) {
  const int timeoutMs = settings.Number(keys::kScriptTimeoutMs);
  const int maxMemoryMb = settings.Number(keys::kScriptMaxMemoryMb);
  return {timeoutMs > 0 ? timeoutMs : kDefaultScriptTimeoutMs,
          maxMemoryMb > 0 ? std::clamp(maxMemoryMb, kMinScriptMemoryMb, kMaxScriptMemoryMb) : kDefaultScriptMemoryMb};
}

AccToken ComputeAccToken(const QString& page, const QString& endMarker, const ScriptBounds& bounds) {
  const QString block = ExtractBlockContaining(page, QStringLiteral("var  g"), endMarker,
                                               QStringLiteral("function  acc()"));
  if (block.isEmpty()) return {};
  return {true, EvalPageScript(block + QStringLiteral("acc=acc();"), QStringLiteral("acc"), bounds)};
}

}  // namespace vantuo

// The two checks Duktape makes through this program's configuration.
extern "C" int vantuo_duk_time_is_up(void* udata) {
  auto* budget = static_cast<vantuo::HeapBudget*>(udata);
  // Once up, up until the evaluation has unwound: a catch must not go on.
  if (!budget->timedOut && vantuo::Clock::now() >= budget->deadline) budget->timedOut = true;
  return budget->timedOut ? 1 : 0;
}

extern "C" int vantuo_duk_native_time_is_up(void* udata) {
  auto* budget = static_cast<vantuo::HeapBudget*>(udata);
  if (budget->timedOut) return 1;
  if ((++budget->nativeChecks & 1023u) != 0) return 0;
  return vantuo_duk_time_is_up(udata);
}

extern "C" int vantuo_duk_stack_is_low(void) {
  const char* const here = static_cast<const char*>(__builtin_frame_address(0));
  return vantuo::stackFloor && here < vantuo::stackFloor ? 1 : 0;
}

#include "session/page_script.h"

#include "platform/settings.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace vantuo {
namespace {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

TEST(EvalPageScript, Cases) {
  struct Case {
    const char* code;
    const char* expression;
    const char* expected;
  };
  const Case cases[] = {
      {"var a = 6 * 7;", "a", "42"},
      {"var s = 'ab' + 'cd';", "s.toUpperCase()", "ABCD"},
      {"throw new Error('x');", "1", ""},
      {"throw 5;", "1", ""},
      {"var a = 1;", "b.c", ""},      // reference error in the expression
      {"var a = ;", "1", ""},         // syntax error
      {"var u;", "u", ""},            // undefined
      {"var n = null;", "n", ""},
      {"var z = '';", "z", ""},
      {"function f(){return '车'+1}", "f()", "车1"},
      {"var x = 1.5;", "x * 2", "3"},      // numbers as JavaScript writes them
      {"var b = true;", "b", ""},          // only strings and numbers are text
      {"var o = {a: 1};", "o", ""},
      {"var s = new String('boxed');", "s", ""},
      {"return 'early';", "1", ""},       // global code, where return is a syntax error
      {"}); (function(){", "1", ""},
      {"var a = 1;", "a; var b = 2; b + a", "3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EvalPageScript(S(c.code), S(c.expression)), S(c.expected)) << c.code;
  }
}

TEST(EvalPageScript, TheTopOfThePageCodeIsTheGlobalObject) {
  EXPECT_EQ(EvalPageScript(S("var g_t = 't'; function acc() { return 1; }"),
                           S("'' + (this.g_t === g_t) + (this.acc === acc) + (this === globalThis)")),
            S("truetruetrue"));
  EXPECT_EQ(EvalPageScript(S("var probe = this;"), S("probe === this ? typeof probe.Math : 'no'")), S("object"));
}

TEST(EvalPageScript, NoStateSurvivesBetweenCalls) {
  struct Case {
    const char* code;   // leaves something behind, and yields "1"
    const char* probe;  // an expression that sees what was left
    const char* clean;  // its value on a clean engine
  };
  const Case cases[] = {
      {"var kept = 'yes';", "typeof kept", "undefined"},
      {"undeclared = 'yes';", "typeof undeclared", "undefined"},
      {"this.viaThis = 1;", "typeof viaThis", "undefined"},
      {"acc = function(){ return 'stale'; };", "typeof acc", "undefined"},
      {"Math = null;", "typeof Math.max", "function"},
      {"Math.floor = function(){ return 7; };", "Math.floor(2.5)", "2"},
      {"String.prototype.charCodeAt = function(){ return 7; };", "'a'.charCodeAt(0)", "97"},
      {"Array.prototype.join = function(){ return 'j'; };", "[1, 2].join('-')", "1-2"},
      {"Object.keys = function(){ return []; };", "Object.keys({a: 1}).length", "1"},
      {"JSON.stringify = function(){ return 's'; };", "JSON.stringify([1])", "[1]"},
      {"Object.prototype.extra = 'x';", "typeof ({}).extra", "undefined"},
      {"String = function(){ return 'forged'; };", "String(5)", "5"},
      {"Object.defineProperty(this, 'fixed', {value: 2, configurable: false});", "typeof fixed", "undefined"},
      {"Object.defineProperty(this, 'JSON', {get: function(){ return 'forged'; }});", "typeof JSON.parse", "function"},
      {"delete this.parseInt;", "parseInt('12')", "12"},
      {"Object.freeze(Object.prototype); Object.freeze(this);", "(function(){ x = 1; return '' + x; })()", "1"},
      {"throw 'x';", "typeof Math", "object"},
  };
  for (const Case& c : cases) {
    EvalPageScript(S(c.code), S("1"));
    EXPECT_EQ(EvalPageScript(S(""), S(c.probe)), S(c.clean)) << c.code;
  }
}

TEST(EvalPageScript, EachOutcome) {
  struct Case {
    const char* code;
    ScriptBounds bounds;
    ScriptOutcome outcome;
  };
  const Case cases[] = {
      {"var a = 'x';", {1000}, ScriptOutcome::Value},
      {"var a;", {1000}, ScriptOutcome::NoValue},
      {"var a = missing;", {1000}, ScriptOutcome::Threw},
      {"var a = ;", {1000}, ScriptOutcome::Threw},
      {"var a = 'x'.repeat(1 << 29);", {5000}, ScriptOutcome::OutOfMemory},
      {"var a = 'x'.repeat(1 << 22);", {5000, 4}, ScriptOutcome::OutOfMemory},  // 4 MB of text in a 4 MB heap
      {"var a = 'x'.repeat(1 << 22);", {5000, 16}, ScriptOutcome::Value},
      {"var a = []; for (;;) a.push([a.length]);", {5000, 8}, ScriptOutcome::OutOfMemory},
      {"for (var a = 0;;) {}", {200}, ScriptOutcome::TimedOut},
      {"for (;;) { try { for (;;) {} } catch (e) {} }", {200}, ScriptOutcome::TimedOut},
      {"for (;;) { try { for (;;) {} } finally { var a = 'x'; } }", {200}, ScriptOutcome::TimedOut},
      {"function f() { return 1 + f(); } f();", {5000}, ScriptOutcome::Threw},  // the call stack's bound
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EvaluatePageScript(S(c.code), S("a"), c.bounds).outcome, c.outcome) << c.code;
    EXPECT_EQ(EvalPageScript(S("var a = 6 * 7;"), S("a")), S("42")) << "after " << c.code;
  }
}

TEST(EvalPageScript, ARunawayScriptIsInterruptedWithinTheBound) {
  QElapsedTimer timer;
  timer.start();
  EXPECT_EQ(EvalPageScript(S("while(true){}"), S("1"), 300), QString());
  EXPECT_LT(timer.elapsed(), 300 + 1000);
}

// Threads that evaluate at once, each its own scripts on its own engine, while
// one thread's script runs to its time bound: every answer is the one to its
// own script, and the thread whose script was stopped gets right answers
// again.
TEST(EvalPageScript, ThreadsEvaluatingAtOnceEachGetTheirOwnAnswers) {
  constexpr int kThreads = 4;
  constexpr int kCallsEach = 50;
  std::vector<int> wrong(kThreads, 0);
  ScriptOutcome runaway = ScriptOutcome::Value;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      if (t == 0) runaway = EvaluatePageScript(S("while(true){}"), S("1"), 300).outcome;
      for (int i = 0; i < kCallsEach; ++i) {
        const QString value = QString::number(t * 1000 + i);
        const ScriptResult result = EvaluatePageScript(S("var a = ") + value + S(";"), S("'' + a"));
        if (result.outcome != ScriptOutcome::Value || result.text != value) ++wrong[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
  EXPECT_EQ(runaway, ScriptOutcome::TimedOut);
}

TEST(ScriptBoundsFrom, TheSettingsOrTheDefaults) {
  struct Case {
    const char* timeout;  // nullptr: not set
    const char* memory;
    int timeoutMs;
    int maxMemoryMb;
  };
  const Case cases[] = {
      {nullptr, nullptr, kDefaultScriptTimeoutMs, kDefaultScriptMemoryMb},
      {"2000", "256", 2000, 256},
      {"0", "-5", kDefaultScriptTimeoutMs, kDefaultScriptMemoryMb},
      {"soon", "much", kDefaultScriptTimeoutMs, kDefaultScriptMemoryMb},
      {"1", "4", 1, kMinScriptMemoryMb},
      {"1", "3", 1, kDefaultScriptMemoryMb},  // out of the setting's range
      {"1", "4097", 1, kDefaultScriptMemoryMb},
  };
  for (const Case& c : cases) {
    Settings settings;
    if (c.timeout) settings.Set(keys::kScriptTimeoutMs, S(c.timeout));
    if (c.memory) settings.Set(keys::kScriptMaxMemoryMb, S(c.memory));
    const ScriptBounds bounds = ScriptBoundsFrom(settings);
    EXPECT_EQ(bounds.timeoutMs, c.timeoutMs) << (c.timeout ? c.timeout : "unset");
    EXPECT_EQ(bounds.maxMemoryMb, c.maxMemoryMb) << (c.memory ? c.memory : "unset");
  }
}

TEST(ScriptBoundsFrom, TheDefaultsAreTheSettingsDefaults) {
  EXPECT_EQ(Settings::DefaultOf(keys::kScriptTimeoutMs), QString::number(kDefaultScriptTimeoutMs));
  EXPECT_EQ(Settings::DefaultOf(keys::kScriptMaxMemoryMb), QString::number(kDefaultScriptMemoryMb));
}

TEST(ComputeAccToken, EvaluatesTheBlockThatDefinesAcc) {
  const QString page = S(
      "<script>\n"
      "var  g_seed = 17;\n"
      "function  acc() { var s = ''; for (var i = 0; i < 4; ++i) s += String.fromCharCode(97 + (g_seed * (i + 3)) % 26); return s + g_seed; }\n"
      "function _bodyonload() {}\n</script>");
  const AccToken token = ComputeAccToken(page, S("function _bodyonload()"));
  EXPECT_TRUE(token.found);
  // 17*3=51%26=25 z, 17*4=68%26=16 q, 17*5=85%26=7 h, 17*6=102%26=24 y
  EXPECT_EQ(token.token, S("zqhy17"));
}

TEST(ComputeAccToken, APageThatRedefinesAccOrLeavesGlobalsDoesNotChangeTheNextToken) {
  const QString end = S("function _bodyonload()");
  const QString next = S("var  g_n = 3;\nfunction  acc() { return (typeof g_left) + (typeof g_x) + g_n; }\n") + end;
  const QString expected = S("undefinedundefined3");
  ASSERT_EQ(ComputeAccToken(next, end).token, expected);
  struct Case {
    const char* page;
    const char* token;  // as a browser computes it
  };
  const Case leaving[] = {
      {"var  g_x = 1;\nfunction  acc() { g_left = 1; return 'a'; }\n", "a"},
      {"var  g_x = 1;\nfunction  acc() { return 'a'; }\nthis.acc = function() { return 'b'; };\n", "b"},
      {"var  g_x = 1;\nfunction  acc() { g_n = 99; return 'a'; }\n", "a"},
  };
  for (const Case& c : leaving) {
    EXPECT_EQ(ComputeAccToken(S(c.page) + end, end).token, S(c.token)) << c.page;
    EXPECT_EQ(ComputeAccToken(next, end).token, expected) << c.page;
  }
}

TEST(ComputeAccToken, PageWithoutTheScriptIsNotFound) {
  const AccToken token = ComputeAccToken(S("<html>function  acc(){}</html>"), S("function _bodyonload()"));
  EXPECT_FALSE(token.found);
  EXPECT_TRUE(token.token.isEmpty());
}

TEST(ComputeAccToken, AScriptThatFailsIsFoundWithAnEmptyToken) {
  const AccToken token = ComputeAccToken(S("var  g=1; function  acc(){ return missing(); }END"), S("END"));
  EXPECT_TRUE(token.found);
  EXPECT_TRUE(token.token.isEmpty());
}

}  // namespace
}  // namespace vantuo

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
      {"return 'early';", "1", "early"},   // each script is a function body
      {"}); (function(){", "1", ""},      // and cannot step out of it
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EvalPageScript(S(c.code), S(c.expression)), S(c.expected)) << c.code;
  }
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
      {"String = function(){ return 'forged'; };", "String(5)", "5"},
      {"Object.defineProperty(this, 'fixed', {value: 2, configurable: false});", "typeof fixed", "undefined"},
      {"Object.defineProperty(this, 'JSON', {get: function(){ return 'forged'; }});", "typeof JSON.parse", "function"},
      {"delete this.parseInt;", "parseInt('12')", "12"},
      {"throw 'x';", "typeof Math", "object"},
  };
  for (const Case& c : cases) {
    EvalPageScript(S(c.code), S("1"));
    EXPECT_EQ(EvalPageScript(S(""), S(c.probe)), S(c.clean)) << c.code;
  }
}

TEST(EvalPageScript, TheHelperIsKeptAndReplacedOnlyWhenABoundIsBroken) {
  PageScriptEvaluator evaluator;
  EXPECT_EQ(evaluator.Evaluate(S("var a = 1;"), S("a"), {}).outcome, ScriptOutcome::Value);
  const qint64 helper = evaluator.helperPid();
  EXPECT_NE(helper, 0);
  for (int i = 0; i < 20; ++i) evaluator.Evaluate(S("throw new Error('x');"), S("1"), {});
  EXPECT_EQ(evaluator.helperPid(), helper);

  EXPECT_EQ(evaluator.Evaluate(S("while(true){}"), S("1"), 300).outcome, ScriptOutcome::TimedOut);
  EXPECT_NE(evaluator.helperPid(), helper);
  EXPECT_EQ(evaluator.Evaluate(S("var a = 2;"), S("a"), {}).text, S("2"));
}

// Threads that evaluate at once, each its own scripts, on one evaluator with
// one helper or more, while one thread's script may run to its time bound:
// every answer is the one to its own script, and the thread whose script was
// stopped gets right answers again.
TEST(PageScriptEvaluator, ThreadsEvaluatingAtOnceEachGetTheirOwnAnswers) {
  struct Case {
    int maxHelpers;
    bool runaway;  // the first thread starts with a script that never ends
  };
  constexpr int kThreads = 4;
  constexpr int kCallsEach = 25;
  for (const Case c : {Case{1, false}, Case{kMaxScriptHelpers, false}, Case{1, true}, Case{kMaxScriptHelpers, true}}) {
    PageScriptEvaluator evaluator(c.maxHelpers);
    std::vector<int> wrong(kThreads, 0);
    std::vector<ScriptOutcome> firstOutcome(kThreads, ScriptOutcome::Value);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        if (c.runaway && t == 0) firstOutcome[t] = evaluator.Evaluate(S("while(true){}"), S("1"), 300).outcome;
        for (int i = 0; i < kCallsEach; ++i) {
          const QString value = QString::number(t * 1000 + i);
          const ScriptResult result = evaluator.Evaluate(S("var a = ") + value + S(";"), S("'' + a"), {});
          if (result.outcome != ScriptOutcome::Value || result.text != value) ++wrong[t];
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int>(kThreads, 0)) << c.maxHelpers << (c.runaway ? " with a runaway" : "");
    EXPECT_EQ(firstOutcome[0], c.runaway ? ScriptOutcome::TimedOut : ScriptOutcome::Value) << c.maxHelpers;
  }
}

// The helper is started for whichever thread needs it first; it goes on
// serving the others once that thread has ended.
TEST(PageScriptEvaluator, AHelperOutlivesTheThreadItWasStartedFor) {
  PageScriptEvaluator evaluator;
  std::thread first([&evaluator] { evaluator.Evaluate(S("var a = 1;"), S("a"), {}); });
  first.join();
  const qint64 helper = evaluator.helperPid();
  ASSERT_NE(helper, 0);
  for (int i = 0; i < 20; ++i) {
    const ScriptResult result = evaluator.Evaluate(S("var a = 2;"), S("a"), {});
    EXPECT_EQ(result.outcome, ScriptOutcome::Value) << i;
    EXPECT_EQ(result.text, S("2")) << i;
  }
  EXPECT_EQ(evaluator.helperPid(), helper);
}

TEST(EvalPageScript, WithoutAWorkingHelperEveryAnswerIsEmpty) {
  for (const char* path : {"/nonexistent/vantuo-script-helper", "/bin/false", "/bin/true"}) {
    PageScriptEvaluator evaluator{std::string(path)};
    for (int attempt = 0; attempt < 2; ++attempt) {
      const ScriptResult result = evaluator.Evaluate(S("var a = 1;"), S("a"), {});
      EXPECT_EQ(result.outcome, ScriptOutcome::HelperUnavailable) << path;
      EXPECT_EQ(result.text, QString()) << path;
    }
  }
}

TEST(EvalPageScript, EachOutcome) {
  PageScriptEvaluator evaluator;
  struct Case {
    const char* code;
    int timeoutMs;
    ScriptOutcome outcome;
  };
  const Case cases[] = {
      {"var a = 'x';", 1000, ScriptOutcome::Value},
      {"var a;", 1000, ScriptOutcome::NoValue},
      {"var a = missing;", 1000, ScriptOutcome::Threw},
      {"var a = ;", 1000, ScriptOutcome::Threw},
      {"var a = 'x'.repeat(1 << 29);", 5000, ScriptOutcome::OutOfMemory},
      {"for (var a = 0;;) {}", 200, ScriptOutcome::TimedOut},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(evaluator.Evaluate(S(c.code), S("a"), c.timeoutMs).outcome, c.outcome) << c.code;
  }
}

TEST(EvalPageScript, ARunawayScriptIsInterruptedWithinTheBound) {
  QElapsedTimer timer;
  timer.start();
  EXPECT_EQ(EvalPageScript(S("while(true){}"), S("1"), 300), QString());
  EXPECT_LT(timer.elapsed(), 300 + 1000);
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
      {"1", "16", 1, kMinScriptMemoryMb},  // the helper cannot start in less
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
  const char* const leaving[] = {
      "var  g_x = 1;\nfunction  acc() { g_left = 1; return 'a'; }\n",
      "var  g_x = 1;\nfunction  acc() { return 'a'; }\nthis.acc = function() { return 'stale'; };\n",
      "var  g_x = 1;\nfunction  acc() { g_n = 99; return 'a'; }\n",
  };
  for (const char* page : leaving) {
    EXPECT_EQ(ComputeAccToken(S(page) + end, end).token, S("a")) << page;
    EXPECT_EQ(ComputeAccToken(next, end).token, expected) << page;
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

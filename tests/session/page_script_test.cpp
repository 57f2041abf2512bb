#include "session/page_script.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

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
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EvalPageScript(S(c.code), S(c.expression)), S(c.expected)) << c.code;
  }
}

TEST(EvalPageScript, NoStateSurvivesBetweenCalls) {
  EXPECT_EQ(EvalPageScript(S("var kept = 'yes';"), S("kept")), S("yes"));
  EXPECT_EQ(EvalPageScript(S(""), S("typeof kept")), S("undefined"));
}

TEST(EvalPageScript, ARunawayScriptIsInterruptedWithinTheBound) {
  QElapsedTimer timer;
  timer.start();
  EXPECT_EQ(EvalPageScript(S("while(true){}"), S("1"), 300), QString());
  EXPECT_LT(timer.elapsed(), 300 + 1000);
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

#include "session/plain_script.h"

#include "demosite/token_script.h"
#include "session/page_script.h"

#include <gtest/gtest.h>

#include <optional>

namespace vantuo {
namespace {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

QString Describe(const std::optional<ScriptResult>& result) {
  if (!result) return S("(declined)");
  return (result->outcome == ScriptOutcome::Value ? S("value ") : S("no value ")) + result->text;
}

// Token scripts of the demo site, whose tokens the site computes itself, come
// out the same without the helper.
TEST(PlainScript, DemoTokenScriptsGiveTheSiteTokens) {
  for (quint32 seed = 1; seed <= 2000; ++seed) {
    const demo::TokenScript script = demo::MakeTokenScript(seed);
    const std::optional<ScriptResult> result = EvaluatePlainScript(script.script + S("acc=acc();"), S("acc"));
    ASSERT_TRUE(result.has_value()) << "seed " << seed << "\n" << script.script.toStdString();
    EXPECT_EQ(result->outcome, ScriptOutcome::Value);
    ASSERT_EQ(result->text, script.token) << "seed " << seed << "\n" << script.script.toStdString();
  }
}

// Each case runs here and in the helper's engine: whatever is not declined
// must give the engine's answer; the cases marked plain must not be declined.
TEST(PlainScript, AgreesWithTheEngine) {
  struct Case {
    const char* code;
    const char* expression;
    bool plain;  // runs here
  };
  const Case cases[] = {
      // numbers as text
      {"var a = 0.1 + 0.2;", "a", true},
      {"var a = 1e21;", "a", true},
      {"var a = 123456789012345680000;", "a", true},
      {"var a = 1e-7;", "a", true},
      {"var a = 0.000001;", "a", true},
      {"var a = -0;", "a", true},
      {"var a = 1 / 3;", "a", true},
      {"var a = -1 / 0;", "a", true},
      {"var a = 0 / 0;", "'' + a", true},
      {"var a = 255;", "a.toString(16) + a.toString(2) + (-255).toString(36)", true},
      {"var a = 2.5;", "a.toString(10) + (1.5e300).toString()", true},
      {"var a = 0x1F + .5 + 1.;", "a", true},
      // strings
      {"var s = 'abcdef';", "s.substring(4, 1) + s.substring(-3) + s.substring(NaN, 2) + s.substring(2, 99)", true},
      {"var s = 'abcdef';", "s.substr(-2) + s.substr(1, 2) + s.substr(3, -1) + s.substr(9)", true},
      {"var s = 'abcdef';", "s.slice(-4, -1) + s.slice(2) + s.slice(4, 2)", true},
      {"var s = 'abc';", "s.charAt(1) + s.charAt(5) + s.charCodeAt(0) + s.charCodeAt(-1) + s.charCodeAt()", true},
      {"var s = 'a,b,,c';", "s.split(',').length + '|' + s.split('').join('-') + '|' + ''.split('').length", true},
      {"var s = 'a,b';", "s.split().length + s.split(',', undefined).join(';') + ''.split(',').length", true},
      {"var s = 'banana';", "s.indexOf('an') + ',' + s.indexOf('an', 2) + ',' + s.indexOf('x') + ',' + s.indexOf('', 99)", true},
      {"var s = 'x';", "s.concat(1, null, undefined, true, [2, 3])", true},
      {"var s = '车\\u0041\\x42\\'\\\"\\n';", "s + s.length", true},
      {"var s = 'abc';", "s[1] + s[7] + s.length", true},
      // conversions
      {"var a = '5' * '4' + ('3' - 1) + (+'  12  ') + (+'') + (+'1e3') + (+'1.') + (+'.5');", "a", true},
      {"var a = +'abc';", "'' + a + (+'1_0') + (+'1e') + (+'-Infinity')", true},
      {"var a = [1, 2] + 1;", "a + [] + [null, undefined, 3]", true},
      {"var a = true + 1 + null;", "a + ('' + true) + (undefined + 1)", true},
      // equality and order
      {"var r = '';", "'' + ('1' == 1) + (null == undefined) + (null == 0) + ('' == 0) + (true == '1') + (NaN == NaN)", true},
      {"var r = '';", "'' + ('1' === 1) + (-0 === 0) + ('a' !== 'a') + (undefined === undefined)", true},
      {"var r = '';", "'' + ('b' > 'a') + ('B' < 'a') + ('10' < '9') + ('10' < 9) + (1 < NaN) + (1 >= NaN) + ('a' <= 'a')", true},
      {"var a = '\\uE000', b = '\\uD83D\\uDE00';", "'' + (a < b) + (a > b) + (b < 'z')", true},
      // bits
      {"var a = 4294967297 | 0;", "a + ',' + (-1 >>> 0) + ',' + (1 << 31) + ',' + (-8 >> 1) + ',' + (5 ^ 3) + ',' + ~5.7", true},
      {"var a = 1 << 33;", "a + (1e21 | 0) + (-1.5 & 7)", true},
      {"var a = 7 % -3;", "a + ',' + (-7 % 3) + ',' + (5.5 % 2) + ',' + (1 % 0)", true},
      // operators and statements
      {"var a = 1, b = a++ + ++a;", "a + ',' + b + ',' + (a--) + ',' + (--a)", true},
      {"var s = '9';", "s++ + ',' + s", true},
      {"var a = 0 || 'x' && '';", "'[' + a + ']' + (null || 0) + (1 && 2)", true},
      {"var a = 1 ? 2 ? 'p' : 'q' : 'r';", "a", true},
      {"var a = (1, 2, 3);", "a", true},
      {"var t = ''; for (var i = 0; i < 10; i++) { if (i % 3 == 0) continue; if (i > 7) break; t += i; }", "t", true},
      {"var t = 0, i = 5; while (i) { t += i--; }", "t", true},
      {"var t = 'ab'; t += (t = 'x');", "t", true},
      {"var a = ['x']; a[0] += (a[0] = 'y');", "a[0]", true},
      {"var a = [3, 1, 2]; a[3] = 9; a[0] += 1;", "a.join('') + a.length + a.reverse().join('') + a.push(5, 6)", true},
      // functions and scopes
      {"function f(n) { return n <= 1 ? 1 : n * f(n - 1); }", "f(10)", true},
      {"var a = g(); function g() { return 'hoisted'; }", "a", true},
      {"function f() { v = 'set'; return typeofless; var typeofless = 1; }", "'' + f() + v", true},
      {"var k = function (x) { var y = x * 2; return function (z) { return y + z; }; };", "k(3)(4)", true},
      {"function f(a, b) { return '' + a + b; }", "f(1)", true},
      {"function f() { return\n1; }", "'' + f()", true},
      {"var a = 1\nvar b = a\n++a", "a + ',' + b", true},

      {"function acc() { return 'old'; } acc = acc();", "acc", true},
      // no value
      {"var a;", "a", true},
      {"var a = [1];", "a", true},
      {"var a = true;", "a", true},
      {"function f() {}", "f", true},
      // left to the engine
      {"var a = 'x'.toUpperCase();", "a", false},
      {"var a = String.fromCharCode(65);", "a", false},
      {"var o = {a: 1};", "o.a", false},
      {"var a = /x/.test('x');", "'' + a", false},
      {"var a = typeof b;", "a", false},
      {"var a = new Array(3);", "a.length", false},
      {"throw 1;", "1", false},
      {"var a = missing;", "a", false},
      {"var a = 1;", "b", false},
      {"return 'early';", "1", false},
      {"var a = 017;", "a", false},
      {"var a = '\\101';", "a", false},
      {"var a = [1,,2];", "a.length", false},
      {"var a = +'0x1A';", "a", false},
      {"var a = 0.5.toString(2);", "a", false},
      {"var a = 'abc'.split('', 2);", "a.length", false},
      {"label: for (;;) break label;", "1", false},
      {"var a = `t`;", "a", false},
      {"undefined = 1;", "1", false},
      {"break;", "1", false},
      {"var a = 1; // engines differ on where U+2028 ends a line\u2028a = 2;", "a", false},
      {"function f() { return /*\u2029*/ 1; }", "'' + f()", false},
      {"'use strict'; x = 1;", "x", false},
      {"function f() { 'use strict'; y = 1; } f();", "y", false},
  };
  PageScriptEvaluator engine;
  for (const Case& c : cases) {
    const std::optional<ScriptResult> plain = EvaluatePlainScript(S(c.code), S(c.expression));
    const ScriptResult reference = engine.Evaluate(S(c.code), S(c.expression), {});
    EXPECT_EQ(plain.has_value(), c.plain) << c.code << " => " << c.expression;
    if (!plain) continue;
    EXPECT_EQ(Describe(plain), Describe(reference)) << c.code << " => " << c.expression;
  }
}

// Scripts that never end, grow without end or nest without end are given up
// here soon, and go to the helper with its bounds.
TEST(PlainScript, RunawayScriptsAreDeclined) {
  const QString deep = QString(20000, QLatin1Char('(')) + S("1") + QString(20000, QLatin1Char(')'));
  const QString deepArrays = QString(20000, QLatin1Char('[')) + QString(20000, QLatin1Char(']'));
  const QString deepBlocks = QString(20000, QLatin1Char('{')) + QString(20000, QLatin1Char('}'));
  struct Case {
    QString code;
    QString expression;
  };
  const Case cases[] = {
      {S("while(true){}"), S("1")},
      {S("for(;;);"), S("1")},
      {S("var s = 'x'; for (;;) s += s;"), S("s")},
      {S("var s = 'x'; while (true) s = s + s;"), S("s")},
      {S("var a = []; for (;;) a.push(a.length);"), S("1")},
      {S("var a = [], t = 'x'; for (;;) { a.push(t); t += 'x'; }"), S("1")},
      {S("var a = ['x']; for (;;) a.push(a.join('yyyyyyyy'));"), S("1")},
      {S("var a = 'ab'.split(''); for (;;) a = (a + a).split('');"), S("1")},
      {S("function f() { return f(); }"), S("f()")},
      {S("function f() { for (;;) {} }"), S("f()")},
      {S("var a = [1]; a.push(a);"), S("a + ''")},
      {S("var a = 1;"), deep},
      {S("var a = ") + deepArrays + S(";"), S("1")},
      {deepBlocks, S("1")},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(EvaluatePlainScript(c.code, c.expression).has_value()) << c.code.left(60).toStdString();
  }
}

}  // namespace
}  // namespace vantuo

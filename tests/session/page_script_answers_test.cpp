// The engine's answers as a standard engine gives them: the demo site's token
// scripts with the tokens the site works out itself, a table of cases whose
// expected values are V8's (node), the same comparison made live against node
// on generated token-shaped scripts, and input that nests or chains too deep
// for a recursive reader.
#include "demosite/token_script.h"
#include "session/page_script.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace vantuo {
namespace {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

TEST(PageScriptAnswers, DemoTokenScriptsGiveTheSiteTokens) {
  for (quint32 seed = 1; seed <= 2000; ++seed) {
    const demo::TokenScript script = demo::MakeTokenScript(seed);
    const ScriptResult result = EvaluatePageScript(script.script + S("acc=acc();"), S("acc"));
    EXPECT_EQ(result.outcome, ScriptOutcome::Value) << seed;
    ASSERT_EQ(result.text, script.token) << "seed " << seed << "\n" << script.script.toStdString();
  }
}

// The code runs as a page's global code, then the expression; the expected
// text is what node answers to the same pair in a fresh context.
TEST(PageScriptAnswers, AsAStandardEngine) {
  struct Case {
    const char* code;
    const char* expression;
    const char* expected;
  };
  const Case cases[] = {
      {"var a = 0.1 + 0.2;", "a", "0.30000000000000004"},
      {"var a = 1e21;", "a", "1e+21"},
      {"var a = 123456789012345680000;", "a", "123456789012345680000"},
      {"var a = 1e-7;", "a", "1e-7"},
      {"var a = 0.000001;", "a", "0.000001"},
      {"var a = -0;", "a", "0"},
      {"var a = 1 / 3;", "a", "0.3333333333333333"},
      {"var a = -1 / 0;", "a", "-Infinity"},
      {"var a = 0 / 0;", "'' + a", "NaN"},
      {"var a = 255;", "a.toString(16) + a.toString(2) + (-255).toString(36)", "ff11111111-73"},
      {"var a = 2.5;", "a.toString(10) + (1.5e300).toString()", "2.51.5e+300"},
      {"var a = 0x1F + .5 + 1.;", "a", "32.5"},
      {"var s = 'abcdef';", "s.substring(4, 1) + s.substring(-3) + s.substring(NaN, 2) + s.substring(2, 99)", "bcdabcdefabcdef"},
      {"var s = 'abcdef';", "s.substr(-2) + s.substr(1, 2) + s.substr(3, -1) + s.substr(9)", "efbc"},
      {"var s = 'abcdef';", "s.slice(-4, -1) + s.slice(2) + s.slice(4, 2)", "cdecdef"},
      {"var s = 'abc';", "s.charAt(1) + s.charAt(5) + s.charCodeAt(0) + s.charCodeAt(-1) + s.charCodeAt()", "b97NaN97"},
      {"var s = 'a,b,,c';", "s.split(',').length + '|' + s.split('').join('-') + '|' + ''.split('').length", "4|a-,-b-,-,-c|0"},
      {"var s = 'a,b';", "s.split().length + s.split(',', undefined).join(';') + ''.split(',').length", "1a;b1"},
      {"var s = 'banana';", "s.indexOf('an') + ',' + s.indexOf('an', 2) + ',' + s.indexOf('x') + ',' + s.indexOf('', 99)", "1,3,-1,6"},
      {"var s = 'x';", "s.concat(1, null, undefined, true, [2, 3])", "x1nullundefinedtrue2,3"},
      {"var s = '车\\u0041\\x42\\'\\\"\\n';", "s + s.length", "车AB'\"\n6"},
      {"var s = 'abc';", "s[1] + s[7] + s.length", "bundefined3"},
      {"var a = '5' * '4' + ('3' - 1) + (+'  12  ') + (+'') + (+'1e3') + (+'1.') + (+'.5');", "a", "1035.5"},
      {"var a = +'abc';", "'' + a + (+'1_0') + (+'1e') + (+'-Infinity')", "NaNNaNNaN-Infinity"},
      {"var a = [1, 2] + 1;", "a + [] + [null, undefined, 3]", "1,21,,3"},
      {"var a = true + 1 + null;", "a + ('' + true) + (undefined + 1)", "2trueNaN"},
      {"var r = '';", "'' + ('1' == 1) + (null == undefined) + (null == 0) + ('' == 0) + (true == '1') + (NaN == NaN)", "truetruefalsetruetruefalse"},
      {"var r = '';", "'' + ('1' === 1) + (-0 === 0) + ('a' !== 'a') + (undefined === undefined)", "falsetruefalsetrue"},
      {"var r = '';", "'' + ('b' > 'a') + ('B' < 'a') + ('10' < '9') + ('10' < 9) + (1 < NaN) + (1 >= NaN) + ('a' <= 'a')", "truetruetruefalsefalsefalsetrue"},
      {"var a = '\\uE000', b = '\\uD83D\\uDE00';", "'' + (a < b) + (a > b) + (b < 'z')", "falsetruefalse"},
      {"var a = 4294967297 | 0;", "a + ',' + (-1 >>> 0) + ',' + (1 << 31) + ',' + (-8 >> 1) + ',' + (5 ^ 3) + ',' + ~5.7", "1,4294967295,-2147483648,-4,6,-6"},
      {"var a = 1 << 33;", "a + (1e21 | 0) + (-1.5 & 7)", "-559939575"},
      {"var a = 7 % -3;", "a + ',' + (-7 % 3) + ',' + (5.5 % 2) + ',' + (1 % 0)", "1,-1,1.5,NaN"},
      {"var a = 1, b = a++ + ++a;", "a + ',' + b + ',' + (a--) + ',' + (--a)", "3,4,3,1"},
      {"var s = '9';", "s++ + ',' + s", "9,10"},
      {"var a = 0 || 'x' && '';", "'[' + a + ']' + (null || 0) + (1 && 2)", "[]02"},
      {"var a = 1 ? 2 ? 'p' : 'q' : 'r';", "a", "p"},
      {"var a = (1, 2, 3);", "a", "3"},
      {"var t = ''; for (var i = 0; i < 10; i++) { if (i % 3 == 0) continue; if (i > 7) break; t += i; }", "t", "12457"},
      {"var t = 0, i = 5; while (i) { t += i--; }", "t", "15"},
      {"var t = 'ab'; t += (t = 'x');", "t", "abx"},
      {"var a = ['x']; a[0] += (a[0] = 'y');", "a[0]", "xy"},
      {"var a = [3, 1, 2]; a[3] = 9; a[0] += 1;", "a.join('') + a.length + a.reverse().join('') + a.push(5, 6)", "4129492146"},
      {"function f(n) { return n <= 1 ? 1 : n * f(n - 1); }", "f(10)", "3628800"},
      {"var a = g(); function g() { return 'hoisted'; }", "a", "hoisted"},
      {"function f() { v = 'set'; return typeofless; var typeofless = 1; }", "'' + f() + v", "undefinedset"},
      {"var k = function (x) { var y = x * 2; return function (z) { return y + z; }; };", "k(3)(4)", "10"},
      {"function f(a, b) { return '' + a + b; }", "f(1)", "1undefined"},
      {"function f() { return\n1; }", "'' + f()", "undefined"},
      {"var a = 1\nvar b = a\n++a", "a + ',' + b", "2,1"},
      {"function acc() { return 'old'; } acc = acc();", "acc", "old"},
      {"var a;", "a", ""},
      {"var a = [1];", "a", ""},
      {"var a = true;", "a", ""},
      {"function f() {}", "f", ""},
      {"var a = 'x'.toUpperCase();", "a", "X"},
      {"var a = String.fromCharCode(65);", "a", "A"},
      {"var o = {a: 1};", "o.a", "1"},
      {"var a = /x/.test('x');", "'' + a", "true"},
      {"var a = typeof b;", "a", "undefined"},
      {"var a = new Array(3);", "a.length", "3"},
      {"throw 1;", "1", ""},
      {"var a = missing;", "a", ""},
      {"var a = 1;", "b", ""},
      {"return 'early';", "1", ""},
      {"var a = 017;", "a", "15"},
      {"var a = '\\101';", "a", "A"},
      {"var a = [1,,2];", "a.length", "3"},
      {"var a = +'0x1A';", "a", "26"},
      {"var a = 0.5.toString(2);", "a", "0.1"},
      {"var a = 'abc'.split('', 2);", "a.length", "2"},
      {"label: for (;;) break label;", "1", "1"},
      {"undefined = 1;", "1", "1"},
      {"break;", "1", ""},
      {"var a = 1; // engines differ on where U+2028 ends a line\u2028a = 2;", "a", "2"},
      {"function f() { return /*\u2029*/ 1; }", "'' + f()", "undefined"},
      {"'use strict'; x = 1;", "x", ""},
      {"function f() { 'use strict'; y = 1; } f();", "y", ""},
      // where the engines this program had before disagreed
      {"var a = 1/(0*-1);", "'' + a", "-Infinity"},
      {"var a = 'abcdef'.substr(2, undefined);", "a", "cdef"},
      {"var a = ''.indexOf('');", "a", "0"},
      {"var\uFEFFa = 1;", "a", "1"},
      {"function f() { return /*\n*/ 1; }", "'' + f()", "undefined"},
      {"var a = String.fromCharCode(0x10041);", "a", "A"},
      {"var a = JSON.stringify('\\u2028');", "a.length", "3"},
      {"var a = [1, 2, 3]; a.splice(1);", "a.join()", "1"},
      {"var s = '\\uD83D\\uDE00';", "s.length + s.charCodeAt(1).toString(16)", "2de00"},
      {"var s = '车马';", "s + s.length + encodeURIComponent(s)", "车马2%E8%BD%A6%E9%A9%AC"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EvalPageScript(S(c.code), S(c.expression)), S(c.expected)) << c.code << " => " << c.expression;
  }
}

// Syntax this engine does not read (it reads ES5.1 and parts of later
// editions): no answer, where V8 gives one. Pages of the site use none of it.
TEST(PageScriptAnswers, SyntaxBeyondTheEngineGivesNothing) {
  for (const char* code : {"var a = `t`;", "let a = 1;", "var a = (() => 1)();", "class A {} var a = 1;"}) {
    EXPECT_EQ(EvaluatePageScript(S(code), S("'' + a")).outcome, ScriptOutcome::Threw) << code;
  }
}

// A token-shaped script: a few variables and "function  acc()" that works a
// text and a number through a random chain of the steps pages take, with no
// step whose last digit the language leaves to the engine.
QString GeneratedTokenScript(std::mt19937& random) {
  const char* const steps[] = {
      "n = (n * 31 + r.charCodeAt(i % r.length)) % 65521;",
      "r = r + String.fromCharCode(65 + n % 26);",
      "r = r.split('').reverse().join('');",
      "r = r.substr(1, 9) + r.slice(-4) + r.substring(7, 3);",
      "n = n ^ (n << 3) & 0xffff | 1;",
      "n = Math.floor(n / 3) + (n >>> 2) - (-n >> 1);",
      "r = r + n.toString(36) + (n % 97).toString(2);",
      "r = r.replace(/[aeiouAEIOU0-4]/g, 'x');",
      "n = parseInt(r.substr(0, 3), 36) || n;",
      "r = r.length > 40 ? r.substring(5, 30) : r + r;",
      "n = n + r.indexOf(String.fromCharCode(97 + n % 26)) + r.lastIndexOf('x');",
      "r = (n % 2 ? r.toUpperCase() : r.toLowerCase());",
      "r = r + (n / 7).toFixed(3) + (n / 8) + (n / 3);",
      "r = r + [n % 10, n % 7, n % 13, 'b', 'a'].sort().join('');",
      "r = r.charAt(n % r.length) + r + r.charAt(r.length);",
      "n = -n; r = r + (n % 7) + Math.abs(n) % 5; n = -n;",
      "r = r + JSON.stringify({a: n % 100, b: r.length, c: [r.charAt(2)]});",
      "r = r + escape(r.substr(0, 4)) + (n * 1e-9) + (n * 1e18);",
      "n = Math.max(n % 50, r.length) * Math.min(3, n % 4) + Math.round(n / 10);",
      "var t = ''; for (var j = 0; j < r.length; j += 3) t += r.charAt(j); r = t + r.length;",
  };
  const auto pick = [&random](int count) { return static_cast<int>(random() % static_cast<unsigned>(count)); };
  QString script = QStringLiteral("var  g_s = \"%1\";\nvar  g_n = %2;\nfunction  acc() {\n  var r = g_s, n = g_n, i = 0;\n")
                       .arg(QString::number(random(), 36), QString::number(pick(100000)));
  const int count = 3 + pick(6);
  for (int k = 0; k < count; ++k) {
    script += QStringLiteral("  i = %1;\n  ").arg(pick(50)) + S(steps[pick(static_cast<int>(std::size(steps)))]) +
              QLatin1Char('\n');
  }
  script += pick(4) == 0 ? QStringLiteral("  return n;\n}\n") : QStringLiteral("  return r + n;\n}\n");
  return script + QStringLiteral("acc=acc();");
}

// node's answers to scripts, in order: the global acc as text, empty for
// anything else. Empty when node cannot be run.
QStringList NodeAnswers(const QStringList& scripts) {
  const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
  if (node.isEmpty()) return {};
  QProcess process;
  process.start(node, {QStringLiteral("-e"), QStringLiteral(R"(
    const vm = require('vm');
    const scripts = JSON.parse(require('fs').readFileSync(0, 'utf8'));
    process.stdout.write(JSON.stringify(scripts.map((code) => {
      try {
        const context = vm.createContext({});
        vm.runInContext(code, context, {timeout: 2000});
        const acc = context.acc;
        return typeof acc === 'string' ? acc : typeof acc === 'number' ? String(acc) : '';
      } catch (e) { return ''; }
    })));)")});
  process.write(QJsonDocument(QJsonArray::fromStringList(scripts)).toJson(QJsonDocument::Compact));
  process.closeWriteChannel();
  if (!process.waitForFinished(60000) || process.exitCode() != 0) return {};
  QStringList answers;
  for (const auto& answer : QJsonDocument::fromJson(process.readAllStandardOutput()).array()) {
    answers << answer.toString();
  }
  return answers.size() == scripts.size() ? answers : QStringList();
}

TEST(PageScriptAnswers, AsNodeOnGeneratedTokenScripts) {
  std::mt19937 random(20270104);
  QStringList scripts;
  for (int i = 0; i < 300; ++i) scripts << GeneratedTokenScript(random);
  for (quint32 seed = 5001; seed <= 5100; ++seed) scripts << demo::MakeTokenScript(seed).script + S("acc=acc();");
  const QStringList expected = NodeAnswers(scripts);
  if (expected.isEmpty()) GTEST_SKIP() << "node is not available";
  int empty = 0;
  for (qsizetype i = 0; i < scripts.size(); ++i) {
    if (expected[i].isEmpty()) ++empty;
    EXPECT_EQ(EvalPageScript(scripts[i], S("acc")), expected[i]) << scripts[i].toStdString();
  }
  EXPECT_LT(empty, 10);  // the scripts compute tokens, not errors
}

// Nesting and chains that a reader recursing on the C stack cannot take: each
// gives its value or empty text, and the engine goes on answering.
TEST(PageScriptAnswers, DeepOrLongInputGivesTheValueOrNothing) {
  const auto repeated = [](const char* piece, int times) {
    QString text;
    for (int i = 0; i < times; ++i) text += S(piece);
    return text;
  };
  struct Case {
    QString code;
    QString value;  // the answer when the engine can give one
  };
  const Case cases[] = {
      {S("function  acc(){ return 1") + repeated("+1", 24999) + S("; } acc=acc();"), S("25000")},
      {S("var a = [[0]]; a[0][0] = a; function  acc(){ return a") + repeated("[0]", 30000) + S(" === a ? 'y' : 'n'; } acc=acc();"),
       S("y")},
      {S("acc = ") + QString(20000, QLatin1Char('(')) + S("'p'") + QString(20000, QLatin1Char(')')) + S(";"), S("p")},
      {S("acc = ") + QString(20000, QLatin1Char('[')) + QString(20000, QLatin1Char(']')) + S(".length;"), S("1")},
      {QString(20000, QLatin1Char('{')) + QString(20000, QLatin1Char('}')) + S("acc = 'b';"), S("b")},
      {S("acc = 'a'") + repeated(" || 'b'", 30000) + S(";"), S("a")},
      {S("acc = ''") + repeated(".concat('c')", 20000) + S(".length;"), S("20000")},
      {S("acc = ") + repeated("!", 30000) + S("0 ? 'f' : 't';"), S("f")},
      {S("acc = ") + repeated("-", 30001) + S("1;"), S("-1")},
      {S("acc = ") + repeated("function(){ return ", 5000) + S("'f'") + repeated("}()", 5000) + S(";"), S("f")},
      {S("acc = JSON.parse('") + QString(100000, QLatin1Char('[')) + QString(100000, QLatin1Char(']')) + S("').length;"),
       S("1")},
      {S("acc = new RegExp('") + QString(50000, QLatin1Char('(')) + S("a") + QString(50000, QLatin1Char(')')) +
           S("').test('a') ? 'r' : '';"),
       S("r")},
      {S("function f(n) { return n ? f(n - 1) : 'd'; } acc = f(1000000);"), S("d")},
      {S("var a = []; for (var i = 0; i < 100000; i++) a = [a]; acc = JSON.stringify(a).length;"), QString()},
      {S("var a = []; for (var i = 0; i < 100000; i++) a = [a]; acc = String(a);"), QString()},
      {S("var o = {}; for (var i = 0; i < 20000; i++) o = {toString: (function (p) { return function () { return '' + p; }; })(o)};"
         " acc = '' + o;"),
       QString()},
  };
  for (const Case& c : cases) {
    const QString answer = EvalPageScript(c.code, S("acc"));
    EXPECT_TRUE(answer.isEmpty() || answer == c.value) << c.code.left(80).toStdString() << " => " << answer.left(80).toStdString();
    EXPECT_EQ(EvalPageScript(S("var a = 6 * 7;"), S("a")), S("42")) << c.code.left(80).toStdString();
  }
}

}  // namespace
}  // namespace vantuo

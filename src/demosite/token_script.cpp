/*
 * Turns a seed into a small JavaScript program and, in parallel, into the text that program's
 * acc() returns. DrawValues picks the constants and DrawSteps the chain of operations;
 * MakeTokenScript then walks the chain once, adding each step's JavaScript from StepScript while
 * ApplyStep performs the same step on the C++ string. The two switches must stay equivalent, or
 * the token no longer matches what a client computes. A single generator feeds all draws in a
 * fixed order, so adding or moving a draw changes the output for existing seeds.
 */
#include "demosite/token_script.h"

#include <QRandomGenerator>
#include <QStringList>
#include <QVector>
#include <algorithm>
#include <iterator>

namespace vantuo::demo {
namespace {

constexpr QLatin1String kAlphabet("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");

// The numbers a script is made of. Every value stays small enough that the
// arithmetic below is exact in JavaScript doubles and in C++ ints alike.
struct ScriptValues {
  QString alphabet;  // kAlphabet shuffled
  QString start;     // the text the token grows from
  // Never empty as drawn (3 to 7 keys), which the modulo in Step::Map depends on.
  QVector<int> keys;
  int multiplier = 1;
  int shift = 0;
  int length = 0;  // of the token
};

// Each step is a few lines of the script and the same computation here.
enum class Step { Map, Reverse, Rotate, Checksum, Fold, KeySum };
// DrawSteps picks from this list, so a new Step is drawn only once it also stands here.
constexpr Step kSteps[] = {Step::Map, Step::Reverse, Step::Rotate, Step::Checksum, Step::Fold, Step::KeySum};

// Needs low <= high. For 10 and 16 the generator is asked for 0..6, giving 10..16.
int Bounded(QRandomGenerator& random, int low, int high) {  // low..high inclusive
  return low + static_cast<int>(random.bounded(static_cast<quint32>(high - low + 1)));
}

ScriptValues DrawValues(QRandomGenerator& random) {
  ScriptValues values;
  values.alphabet = QString(kAlphabet);
  // Shuffles from the end: position i swaps with one in 0..i, so the alphabet keeps its 62
  // distinct characters.
  for (qsizetype i = values.alphabet.size() - 1; i > 0; --i) {
    const auto j = static_cast<qsizetype>(random.bounded(static_cast<quint32>(i + 1)));
    std::swap(values.alphabet[i], values.alphabet[j]);
  }
  const int startLength = Bounded(random, 10, 16);
  // 61 is the last index of kAlphabet; both change together.
  for (int i = 0; i < startLength; ++i) values.start += kAlphabet.at(Bounded(random, 0, 61));
  const int keyCount = Bounded(random, 3, 7);
  for (int i = 0; i < keyCount; ++i) values.keys.append(Bounded(random, 1, 997));
  values.multiplier = Bounded(random, 2, 61);
  values.shift = Bounded(random, 1, 40);
  values.length = Bounded(random, 12, 24);
  return values;
}

QVector<Step> DrawSteps(QRandomGenerator& random) {
  // Always one Map, so that the alphabet, the keys and the multiplier count.
  QVector<Step> steps{Step::Map};
  // Gives chains of three to five steps. Kinds may repeat, and further Maps can turn up beside the
  // guaranteed one.
  const int more = Bounded(random, 2, 4);
  for (int i = 0; i < more; ++i) steps.append(kSteps[random.bounded(static_cast<quint32>(std::size(kSteps)))]);
  std::shuffle(steps.begin(), steps.end(), random);
  return steps;
}

// Needs a non-empty r. The start text has at least 10 characters and no step shortens it, so this
// holds along the whole chain.
QString ApplyStep(Step step, const QString& r, const ScriptValues& v) {
  switch (step) {
    case Step::Map: {
      QString t;
      for (qsizetype i = 0; i < r.size(); ++i) {
        // With "A" (65) at i = 0, multiplier 2 and key 5, c is 135, and 135 % 62 picks alphabet
        // position 11. The characters are ASCII throughout, so unicode() and charCodeAt agree.
        const qsizetype c = r.at(i).unicode() * v.multiplier + v.keys.at(i % v.keys.size()) + i;
        t += v.alphabet.at(c % v.alphabet.size());
      }
      return t;
    }
    case Step::Reverse: {
      QString t = r;
      std::reverse(t.begin(), t.end());
      return t;
    }
    case Step::Rotate: {
      // A shift may exceed the length: 23 on 10 characters rotates by 3.
      const qsizetype i = v.shift % r.size();
      return r.mid(i) + r.left(i);
    }
    case Step::Checksum: {
      int h = 0;
      // The modulo on each round keeps h below 65521, so h * 31 plus a character stays near two
      // million.
      for (const QChar c : r) h = (h * 31 + c.unicode()) % 65521;
      return r + QString::number(h, 16);
    }
    case Step::Fold: {
      QString t;
      // Even positions first, then odd ones: "abcde" becomes "acebd".
      for (qsizetype i = 0; i < r.size(); i += 2) t += r.at(i);
      for (qsizetype i = 1; i < r.size(); i += 2) t += r.at(i);
      return t;
    }
    case Step::KeySum: {
      int h = 0;
      for (const int key : v.keys) h += key;
      return r + v.alphabet.at(h % v.alphabet.size());
    }
  }
  return r;
}

// The fragments share r, t, i, c and h, which MakeTokenScript declares at the top of acc(), and
// leave their result in r for the next fragment.
QString StepScript(Step step) {
  switch (step) {
    case Step::Map:
      return QStringLiteral(
          "  t = \"\";\n"
          "  for (i = 0; i < r.length; i++) {\n"
          "    c = r.charCodeAt(i) * g_m + g_k[i % g_k.length] + i;\n"
          "    t += g_a.charAt(c % g_a.length);\n"
          "  }\n"
          "  r = t;\n");
    case Step::Reverse:
      return QStringLiteral("  r = r.split(\"\").reverse().join(\"\");\n");
    case Step::Rotate:
      return QStringLiteral(
          "  i = g_n % r.length;\n"
          "  r = r.substring(i) + r.substring(0, i);\n");
    case Step::Checksum:
      return QStringLiteral(
          "  h = 0;\n"
          "  for (i = 0; i < r.length; i++) h = (h * 31 + r.charCodeAt(i)) % 65521;\n"
          "  r = r + h.toString(16);\n");
    case Step::Fold:
      return QStringLiteral(
          "  t = \"\";\n"
          "  for (i = 0; i < r.length; i += 2) t += r.charAt(i);\n"
          "  for (i = 1; i < r.length; i += 2) t += r.charAt(i);\n"
          "  r = t;\n");
    case Step::KeySum:
      return QStringLiteral(
          "  h = 0;\n"
          "  for (i = 0; i < g_k.length; i++) h += g_k[i];\n"
          "  r = r + g_a.charAt(h % g_a.length);\n");
  }
  return {};
}

QStringList VariableLines(const ScriptValues& v, QRandomGenerator& random) {
  QStringList keys;
  for (const int key : v.keys) keys << QString::number(key);
  QStringList lines{
      QStringLiteral("var  g_a = \"%1\";\n").arg(v.alphabet),
      QStringLiteral("var  g_s = \"%1\";\n").arg(v.start),
      QStringLiteral("var  g_k = [%1];\n").arg(keys.join(QLatin1Char(','))),
      QStringLiteral("var  g_m = %1;\n").arg(v.multiplier),
      QStringLiteral("var  g_n = %1;\n").arg(v.shift),
  };
  // The declarations hold only literals and never refer to one another, so their order is free.
  std::shuffle(lines.begin(), lines.end(), random);
  return lines;
}

}  // namespace

TokenScript MakeTokenScript(quint32 seed) {
  QRandomGenerator random(seed);
  const ScriptValues values = DrawValues(random);
  const QVector<Step> steps = DrawSteps(random);

  TokenScript result;
  result.script = VariableLines(values, random).join(QString());
  result.script += QStringLiteral(
      "function  acc() {\n"
      "  var r = g_s, t = \"\", i = 0, c = 0, h = 0;\n");
  QString token = values.start;
  for (const Step step : steps) {
    result.script += StepScript(step);
    token = ApplyStep(step, token, values);
  }
  result.script += QStringLiteral("  return r.substring(0, %1);\n}\n").arg(values.length);
  // left() and substring() both return the whole text when it is shorter than the limit, so a
  // 10-character chain with length 24 still agrees on both sides.
  result.token = token.left(values.length);
  return result;
}

}  // namespace vantuo::demo

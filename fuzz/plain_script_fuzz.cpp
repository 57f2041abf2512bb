// Feeds arbitrary text to the plain-script interpreter: the input up to its
// first NUL is the code, the rest the expression. Besides crashes, memory
// errors and hangs (every run here is bounded) it stops on a wrong answer:
// whatever the interpreter does not decline must be what the script helper's
// engine answers to the same script (a fresh engine's answer decides).

#include "session/page_script.h"
#include "session/plain_script.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

using namespace vantuo;

QString Describe(const ScriptResult& result) {
  return (result.outcome == ScriptOutcome::Value ? QStringLiteral("value ") : QStringLiteral("no value ")) +
         result.text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const qsizetype cut = input.indexOf('\0');
  const QString code = QString::fromUtf8(cut < 0 ? input : input.left(cut));
  const QString expression = QString::fromUtf8(cut < 0 ? QByteArray("1") : input.mid(cut + 1));
  const std::optional<ScriptResult> plain = EvaluatePlainScript(code, expression);
  if (!plain) return 0;
  static PageScriptEvaluator engine(1);
  const ScriptResult reference = engine.Evaluate(code, expression, ScriptBounds(2000));
  // A script the engine could not finish in time says nothing either way.
  if (reference.outcome == ScriptOutcome::TimedOut || reference.outcome == ScriptOutcome::OutOfMemory) return 0;
  if (Describe(*plain) == Describe(reference)) return 0;
  // The kept engine has been seen to answer differently after some history
  // of evaluations; the verdict is a fresh engine's.
  PageScriptEvaluator fresh(1);
  const ScriptResult freshReference = fresh.Evaluate(code, expression, ScriptBounds(2000));
  if (Describe(*plain) == Describe(freshReference)) {
    std::fprintf(stderr, "kept engine differed: %s / fresh engine and plain: %s\n", qPrintable(Describe(reference)),
                 qPrintable(Describe(freshReference)));
    return 0;
  }
  std::fprintf(stderr, "plain: %s\nengine: %s\n", qPrintable(Describe(*plain)), qPrintable(Describe(freshReference)));
  std::abort();
}

// Feeds arbitrary text to the page-script engine, two ways: as the code of an
// evaluation (the input up to its first NUL; the rest is the expression), and
// as the script block of a page whose "acc" token is computed. Every run is
// bounded in time and in heap memory; the fuzzer's own limits catch a run that
// escapes its bounds, and its sanitizers a crash or a memory fault. After a
// run, however it ended, the thread's engine must still answer a plain script.

#include "session/page_script.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace vantuo;

// Short bounds, so that a runaway input costs the fuzzer little.
const ScriptBounds kBounds(500, 32);

void StopUnless(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const qsizetype cut = input.indexOf('\0');
  const QString code = QString::fromUtf8(cut < 0 ? input : input.left(cut));
  const QString expression = QString::fromUtf8(cut < 0 ? QByteArray("1") : input.mid(cut + 1));

  const ScriptResult result = EvaluatePageScript(code, expression, kBounds);
  StopUnless(result.outcome == ScriptOutcome::Value || result.text.isEmpty(), "text without a value");

  const QString end = QStringLiteral("function _bodyonload()");
  const QString page = QStringLiteral("<script>\nvar  g = 1;\nfunction  acc() {}\n") + code + end;
  ComputeAccToken(page, end, kBounds);

  StopUnless(EvalPageScript(QStringLiteral("var a = 6 * 7;"), QStringLiteral("a"), kBounds) == QStringLiteral("42"),
             "the engine gave a wrong answer after the input");
  return 0;
}

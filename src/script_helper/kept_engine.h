#pragma once

// The script helper's engine: one QJSEngine kept between evaluations. Each
// script runs in its own function scope, so its declarations die with the
// call; what it does to the global object (a new or changed property, an
// undeclared variable assigned) is put back afterwards.

#include "script_helper/script_wire.h"

#include <QJSEngine>
#include <QJSValue>
#include <QString>

namespace vantuo {

class KeptEngine {
 public:
  // Evaluations after which an engine makes way for a fresh one, bounding
  // what a script can leave behind where the globals' restoration does not
  // reach (the built-in prototypes).
  static constexpr int kMaxEvaluations = 1000;

  KeptEngine();
  KeptEngine(const KeptEngine&) = delete;
  KeptEngine& operator=(const KeptEngine&) = delete;

  // Runs code, then the expression, in one function scope; a string or a
  // number comes back as text, anything else as NoValue, an exception as Threw.
  script_wire::Reply Evaluate(const QString& code, const QString& expression);

  // True when the engine is not to be used again: a script threw, its global
  // object could not be put back, or it has done kMaxEvaluations.
  bool spent() const { return spent_ || evaluations_ >= kMaxEvaluations; }

 private:
  QJSEngine engine_;
  QJSValue run_;      // (code, expression) -> text, null (no value) or false (threw)
  QJSValue restore_;  // () -> true when the global object is as it was made
  int evaluations_ = 0;
  bool spent_ = false;
};

}  // namespace vantuo

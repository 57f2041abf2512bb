#pragma once

// Plain scripts run right here, without the script helper: token scripts are
// a few variables, a function and some loops over strings, and the helper's
// engine spends far more compiling them than they take to run. What goes
// beyond plain scripts (see plain_script_syntax.h), or beyond the bounds of a
// run here (steps, memory, calls), is declined, and the helper evaluates it
// with its own bounds; a script's answer is the same either way.

#include "session/page_script.h"

#include <QString>

#include <optional>

namespace vantuo {

// The result of expression after code, both run in one function scope, or
// nothing when they are left to the helper. Only Value and NoValue come back:
// a script that would throw is declined too.
std::optional<ScriptResult> EvaluatePlainScript(const QString& code, const QString& expression);

}  // namespace vantuo

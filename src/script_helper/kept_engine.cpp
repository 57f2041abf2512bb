// Runs page scripts on a kept engine and puts its global object back after each.
#include "script_helper/kept_engine.h"

namespace vantuo {
namespace {

// Made once per engine, before any page script runs: every built-in it uses is
// taken then, so that a script replacing Function or Object.defineProperty
// changes nothing here. Strict, so that the page script (a sloppy function)
// cannot reach these functions through "caller".
constexpr char16_t kKitSource[] = uR"JS(
(function (global) {
  "use strict";
  var makeFunction = Function;
  var ownNames = Object.getOwnPropertyNames;
  var define = Object.defineProperty;
  var sameValue = Object.is;
  var isExtensible = Object.isExtensible;
  var prototypeOf = Object.getPrototypeOf;
  var made = ownNames(global);
  var values = [];
  var isMade = Object.create(null);
  var prototype = prototypeOf(global);
  for (var k = 0; k < made.length; ++k) {
    // Fixed in place, a built-in can still be given another value, but can
    // no longer be removed or turned into an accessor: comparing the values
    // then finds every change, and none of them runs script code.
    define(global, made[k], {configurable: false});
    values[k] = global[made[k]];
    isMade[made[k]] = true;
  }

  return {
    run: function (code, expression) {
      var value;
      try {
        value = makeFunction(code + "\n;return (" + expression + "\n);")();
      } catch (thrown) {
        return false;
      }
      var type = typeof value;
      if (type === "string") return value;
      if (type === "number") return "" + value;
      return null;
    },
    restore: function () {
      var clean = isExtensible(global) && prototypeOf(global) === prototype;
      var names = ownNames(global), i;
      // The built-ins cannot go, so the same count means nothing was added.
      // What was added is deleted, and the engine is still replaced: after
      // globals came and went, it has been seen to read a global the next
      // script set as undefined.
      if (names.length !== made.length) {
        clean = false;
        for (i = 0; i < names.length; ++i) {
          if (names[i] in isMade) continue;
          try { delete global[names[i]]; } catch (refused) { clean = false; }
        }
      }
      for (i = 0; i < made.length; ++i) {
        if (sameValue(global[made[i]], values[i])) continue;
        try { global[made[i]] = values[i]; } catch (refused) { clean = false; }
      }
      return clean;
    }
  };
})(this)
)JS";

QString KitSource() {
  return QString::fromUtf16(kKitSource, static_cast<qsizetype>(std::size(kKitSource)) - 1);
}

}  // namespace

KeptEngine::KeptEngine() {
  const QJSValue kit = engine_.evaluate(KitSource());
  run_ = kit.property(QStringLiteral("run"));
  restore_ = kit.property(QStringLiteral("restore"));
  spent_ = !run_.isCallable() || !restore_.isCallable();
}

script_wire::Reply KeptEngine::Evaluate(const QString& code, const QString& expression) {
  using script_wire::Verdict;
  ++evaluations_;
  if (spent_) return {Verdict::Threw, {}};
  // The kit catches what the script throws; what escapes it (an exception
  // thrown while handling another, say) comes back as the call's value.
  const QJSValue value = run_.call({QJSValue(code), QJSValue(expression)});
  const bool escaped = engine_.hasError() || value.isError();
  if (engine_.hasError()) engine_.catchError();
  const QJSValue restored = restore_.call();
  if (engine_.hasError()) engine_.catchError();
  if (!restored.isBool() || !restored.toBool()) spent_ = true;

  if (escaped || value.isBool()) {
    spent_ = true;
    return {Verdict::Threw, {}};
  }
  if (!value.isString()) return {Verdict::NoValue, {}};
  QString text = value.toString();
  if (text.size() > script_wire::kMaxReplyTextUnits) return {Verdict::NoValue, {}};
  return {Verdict::Value, std::move(text)};
}

}  // namespace vantuo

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
  var describe = Object.getOwnPropertyDescriptor;
  var define = Object.defineProperty;
  var sameValue = Object.is;
  var hasOwn = Function.prototype.call.bind(Object.prototype.hasOwnProperty);
  var made = ownNames(global);
  var saved = Object.create(null);
  for (var k = 0; k < made.length; ++k) {
    // Without a prototype, a property a script adds to Object.prototype
    // cannot slip into the descriptor when it is put back.
    saved[made[k]] = Object.setPrototypeOf(describe(global, made[k]), null);
  }

  function unchanged(now, was) {
    return now !== undefined && hasOwn(now, "value") && sameValue(now.value, was.value) &&
           now.writable === was.writable && now.enumerable === was.enumerable &&
           now.configurable === was.configurable;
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
      var clean = true, names = ownNames(global), i, name;
      for (i = 0; i < names.length; ++i) {
        name = names[i];
        if (name in saved) continue;
        try { delete global[name]; } catch (refused) { clean = false; }
      }
      for (i = 0; i < made.length; ++i) {
        name = made[i];
        if (unchanged(describe(global, name), saved[name])) continue;
        try { define(global, name, saved[name]); } catch (refused) { clean = false; }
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

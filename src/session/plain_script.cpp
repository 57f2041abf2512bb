// Runs the tree of a plain script: a tree-walking interpreter with JavaScript's
// values and conversions for what plain scripts use. Every step, every string
// and array element made and every call is counted against fixed bounds, so a
// run here ends soon whatever the script; past a bound, or at anything whose
// meaning it does not follow exactly, the run is given up and the script goes
// to the helper.
#include "session/plain_script.h"

#include "script_helper/script_wire.h"
#include "session/plain_script_syntax.h"

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <deque>
#include <exception>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vantuo {
namespace plain_script {
namespace {

// Token scripts take a few thousand steps and a few kilobytes; these bounds
// keep a run here within milliseconds and megabytes whatever the script does.
constexpr qint64 kMaxSteps = 500'000;
constexpr qint64 kMaxUnits = 4'000'000;  // two bytes each: string code units, and the rest as below
// An array element, a binding, a scope or a function value, in units: about
// what each takes in memory, so that the bound holds for memory whatever the
// script makes.
constexpr qint64 kSlotUnits = 32;
constexpr int kMaxCallDepth = 16;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct Declined {};  // thrown to give the script up; caught in EvaluatePlainScript

[[noreturn]] void Decline() { throw Declined{}; }

struct ArrayObject;
struct Closure;
struct Undefined {};
struct Null {};
using Value = std::variant<Undefined, Null, bool, double, QString, ArrayObject*, const Closure*>;

struct ArrayObject {
  std::vector<Value> elements;
};

struct Scope {
  std::vector<std::pair<NameId, Value>> bindings;
  Scope* parent = nullptr;

  Value* Own(NameId name) {
    for (auto& [bound, value] : bindings) {
      if (bound == name) return &value;
    }
    return nullptr;
  }
};

struct Closure {
  const Function* function;
  Scope* scope;
};

enum class Flow { Normal, Return, Break, Continue };

// ---- conversions, as JavaScript makes them -------------------------------

bool IsNullish(const Value& value) {
  return std::holds_alternative<Undefined>(value) || std::holds_alternative<Null>(value);
}

bool Truthy(const Value& value) {
  if (const bool* flag = std::get_if<bool>(&value)) return *flag;
  if (const double* number = std::get_if<double>(&value)) return *number != 0 && !std::isnan(*number);
  if (const QString* text = std::get_if<QString>(&value)) return !text->isEmpty();
  return !IsNullish(value);
}

std::u16string_view View(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.constData()), static_cast<size_t>(text.size())};
}

bool IsAsciiSpace(char16_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A numeral of StringToNumber's decimal form: sign, digits with at most one
// point, an exponent.
bool IsDecimalNumeral(std::u16string_view text) {
  size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  size_t digits = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at, ++digits;
  if (at < text.size() && text[at] == '.') {
    ++at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at, ++digits;
  }
  if (digits == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const size_t exponentStart = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    if (at == exponentStart) return false;
  }
  return at == text.size();
}

double StringToNumber(const QString& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  for (qsizetype i = 0; i < text.size(); ++i) {
    // Unicode spaces and the other numeral forms go to the helper.
    if (text.at(i).unicode() > 0x7F) Decline();
  }
  while (begin < end && IsAsciiSpace(text.at(begin).unicode())) ++begin;
  while (end > begin && IsAsciiSpace(text.at(end - 1).unicode())) --end;
  const std::u16string_view numeral = View(text).substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin));
  if (numeral.empty()) return 0;
  if (numeral == u"Infinity" || numeral == u"+Infinity") return kInfinity;
  if (numeral == u"-Infinity") return -kInfinity;
  if (numeral.size() > 1 && numeral[0] == '0' && numeral[1] > '9') Decline();  // 0x, 0o, 0b
  if (!IsDecimalNumeral(numeral)) return kNaN;
  std::string ascii(numeral.begin() + (numeral[0] == '+' ? 1 : 0), numeral.end());
  if (ascii.front() == '.' || (ascii.front() == '-' && ascii.size() > 1 && ascii[1] == '.')) {
    ascii.insert(ascii.front() == '-' ? 1 : 0, "0");
  }
  double value = 0;
  const auto [stop, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  if (stop != ascii.data() + ascii.size()) Decline();
  if (error == std::errc::result_out_of_range) Decline();  // overflow and underflow alike
  return value;
}

// Number::toString: the shortest digits that read back as the same number,
// placed as JavaScript places them.
QString NumberToString(double number) {
  if (std::isnan(number)) return QStringLiteral("NaN");
  if (number == 0) return QStringLiteral("0");
  if (std::isinf(number)) return number > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, std::abs(number),
                                          std::chars_format::scientific);
  if (error != std::errc()) Decline();
  const std::string scientific(buffer, end);  // "d.ddde+XX"
  const size_t e = scientific.find('e');
  std::string digits = scientific.substr(0, e);
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  const int k = static_cast<int>(digits.size());
  const int n = std::stoi(scientific.substr(e + 1)) + 1;  // the point sits after n digits
  std::string text = number < 0 ? "-" : "";
  if (k <= n && n <= 21) {
    text += digits + std::string(static_cast<size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    text += digits.substr(0, static_cast<size_t>(n)) + "." + digits.substr(static_cast<size_t>(n));
  } else if (-6 < n && n <= 0) {
    text += "0." + std::string(static_cast<size_t>(-n), '0') + digits;
  } else {
    text += digits.substr(0, 1);
    if (k > 1) text += "." + digits.substr(1);
    text += (n - 1 >= 0 ? "e+" : "e-") + std::to_string(std::abs(n - 1));
  }
  return QString::fromLatin1(text);
}

// Only whole numbers below 2^53 are written in another radix here: engines
// differ on the digits of fractions.
QString IntegerToString(double number, int radix) {
  constexpr double kExactIntegers = 9007199254740992.0;  // 2^53
  if (!std::isfinite(number) || number != std::trunc(number) || std::abs(number) >= kExactIntegers) Decline();
  if (number == 0) return QStringLiteral("0");
  auto magnitude = static_cast<std::uint64_t>(std::abs(number));
  std::string digits;
  while (magnitude > 0) {
    digits += "0123456789abcdefghijklmnopqrstuvwxyz"[magnitude % static_cast<std::uint64_t>(radix)];
    magnitude /= static_cast<std::uint64_t>(radix);
  }
  if (number < 0) digits += '-';
  std::reverse(digits.begin(), digits.end());
  return QString::fromLatin1(digits);
}

double ToIntegerOrInfinity(double number) { return std::isnan(number) ? 0 : std::trunc(number); }

std::uint32_t ToUint32(double number) {
  if (std::isnan(number) || std::isinf(number)) return 0;
  const double wrapped = std::fmod(std::trunc(number), 4294967296.0);
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(wrapped < 0 ? wrapped + 4294967296.0 : wrapped));
}

std::int32_t ToInt32(double number) { return static_cast<std::int32_t>(ToUint32(number)); }

// ---- the interpreter ------------------------------------------------------

class Interpreter {
 public:
  explicit Interpreter(const Program& program) : names_(program.names) {}

  std::optional<ScriptResult> Run(const Program& program) {
    Scope& global = NewScope(nullptr);
    const Closure main{program.main, &global};
    Scope& scope = EnterFunction(main, {});
    for (const Node* statement : program.main->body) ExpectNormal(Execute(*statement, scope));
    const Value result = Evaluate(*program.result, scope);
    if (const QString* text = std::get_if<QString>(&result)) {
      if (text->size() > script_wire::kMaxReplyTextUnits) Decline();  // the helper says more of it
      return ScriptResult{ScriptOutcome::Value, *text};
    }
    if (const double* number = std::get_if<double>(&result)) {
      return ScriptResult{ScriptOutcome::Value, NumberToString(*number)};
    }
    return ScriptResult{ScriptOutcome::NoValue, {}};
  }

 private:
  // ---- bounds and the things a run makes, freed with the interpreter ----

  void Step() {
    if (++steps_ > kMaxSteps) Decline();
  }
  void Spend(qint64 units) {
    units_ += units;
    if (units_ > kMaxUnits) Decline();
  }
  Scope& NewScope(Scope* parent) {
    Spend(kSlotUnits);
    Scope& scope = scopes_.emplace_back();
    scope.parent = parent;
    return scope;
  }
  ArrayObject* NewArray(std::vector<Value> elements) {
    Spend((1 + static_cast<qint64>(elements.size())) * kSlotUnits);
    arrays_.push_back({std::move(elements)});
    return &arrays_.back();
  }
  const Closure* NewClosure(const Function* function, Scope* scope) {
    Spend(kSlotUnits);
    closures_.push_back({function, scope});
    return &closures_.back();
  }
  QString Made(QString text) {
    Spend(text.size());
    return text;
  }

  // ---- names ----

  static Value* Find(Scope& scope, NameId name) {
    for (Scope* at = &scope; at != nullptr; at = at->parent) {
      if (Value* value = at->Own(name)) return value;
    }
    return nullptr;
  }

  static Scope& Global(Scope& scope) {
    Scope* at = &scope;
    while (at->parent != nullptr) at = at->parent;
    return *at;
  }

  // The global names a script may read without setting them; none of them
  // can be set.
  std::optional<Value> BuiltinValue(NameId name) const {
    const QString& text = names_[static_cast<size_t>(name)];
    if (text == u"undefined") return Undefined{};
    if (text == u"NaN") return kNaN;
    if (text == u"Infinity") return kInfinity;
    return std::nullopt;
  }

  Value Read(Scope& scope, NameId name) {
    if (const Value* value = Find(scope, name)) return *value;
    if (std::optional<Value> builtin = BuiltinValue(name)) return *std::move(builtin);
    Decline();  // a name the script never set: an error, or one of the page's
  }

  // An assignment to a name declared nowhere makes it global, as in the
  // browser (the evaluation's global object is thrown away with it).
  void Write(Scope& scope, NameId name, Value value) {
    if (Value* slot = Find(scope, name)) {
      *slot = std::move(value);
      return;
    }
    if (BuiltinValue(name)) Decline();
    Spend(kSlotUnits);
    Global(scope).bindings.emplace_back(name, std::move(value));
  }

  // ---- functions ----

  Scope& EnterFunction(const Closure& closure, std::span<const Value> arguments) {
    const Function& function = *closure.function;
    Scope& scope = NewScope(closure.scope);
    for (size_t i = 0; i < function.params.size(); ++i) {
      Bind(scope, function.params[i], i < arguments.size() ? arguments[i] : Value(Undefined{}));
    }
    for (const Function* declared : function.functions) Bind(scope, declared->name, NewClosure(declared, &scope));
    for (const NameId name : function.vars) {
      if (scope.Own(name) == nullptr) Bind(scope, name, Undefined{});
    }
    return scope;
  }

  void Bind(Scope& scope, NameId name, Value value) {
    Spend(kSlotUnits);
    if (Value* slot = scope.Own(name)) {
      *slot = std::move(value);
    } else {
      scope.bindings.emplace_back(name, std::move(value));
    }
  }

  Value Call(const Closure& closure, std::span<const Value> arguments) {
    if (callDepth_ >= kMaxCallDepth) Decline();
    ++callDepth_;
    Scope& scope = EnterFunction(closure, arguments);
    Value result = Undefined{};
    for (const Node* statement : closure.function->body) {
      const Flow flow = Execute(*statement, scope);
      if (flow == Flow::Return) {
        result = std::exchange(returned_, Undefined{});
        break;
      }
      ExpectNormal(flow);
    }
    --callDepth_;
    return result;
  }

  // A break or continue that reaches a function's body has no loop to leave:
  // a syntax error in JavaScript.
  static void ExpectNormal(Flow flow) {
    if (flow != Flow::Normal) Decline();
  }

  // ---- statements ----

  Flow Execute(const Node& node, Scope& scope) {
    Step();
    switch (node.kind) {
      case NodeKind::Var:
        for (size_t i = 0; i < node.names.size(); ++i) {
          if (node.kids[i] != nullptr) Write(scope, node.names[i], Evaluate(*node.kids[i], scope));
        }
        return Flow::Normal;
      case NodeKind::ExpressionStatement:
        Evaluate(*node.kids[0], scope);
        return Flow::Normal;
      case NodeKind::Block:
        for (const Node* statement : node.kids) {
          if (const Flow flow = Execute(*statement, scope); flow != Flow::Normal) return flow;
        }
        return Flow::Normal;
      case NodeKind::If:
        if (Truthy(Evaluate(*node.kids[0], scope))) return Execute(*node.kids[1], scope);
        return node.kids.size() > 2 ? Execute(*node.kids[2], scope) : Flow::Normal;
      case NodeKind::For:
        return ExecuteFor(node, scope);
      case NodeKind::While:
        while (Truthy(Evaluate(*node.kids[0], scope))) {
          const Flow flow = Execute(*node.kids[1], scope);
          if (flow == Flow::Break) break;
          if (flow == Flow::Return) return flow;
        }
        return Flow::Normal;
      case NodeKind::Return:
        returned_ = node.kids.empty() ? Value(Undefined{}) : Evaluate(*node.kids[0], scope);
        return Flow::Return;
      case NodeKind::Break:
        return Flow::Break;
      case NodeKind::Continue:
        return Flow::Continue;
      case NodeKind::Empty:
        return Flow::Normal;
      default:
        Decline();
    }
  }

  Flow ExecuteFor(const Node& node, Scope& scope) {
    const Node* initialiser = node.kids[0];
    const Node* condition = node.kids[1];
    const Node* update = node.kids[2];
    if (initialiser != nullptr) {
      if (initialiser->kind == NodeKind::Var) {
        Execute(*initialiser, scope);
      } else {
        Evaluate(*initialiser, scope);
      }
    }
    while (condition == nullptr || Truthy(Evaluate(*condition, scope))) {
      const Flow flow = Execute(*node.kids[3], scope);
      if (flow == Flow::Break) break;
      if (flow == Flow::Return) return flow;
      if (update != nullptr) Evaluate(*update, scope);
    }
    return Flow::Normal;
  }

  // ---- expressions ----

  Value Evaluate(const Node& node, Scope& scope) {
    Step();
    switch (node.kind) {
      case NodeKind::Number:
        return node.number;
      case NodeKind::String:
        return node.text;
      case NodeKind::Boolean:
        return node.number != 0;
      case NodeKind::Null:
        return Null{};
      case NodeKind::Array: {
        std::vector<Value> elements;
        elements.reserve(node.kids.size());
        for (const Node* kid : node.kids) elements.push_back(Evaluate(*kid, scope));
        return NewArray(std::move(elements));
      }
      case NodeKind::Name:
        return Read(scope, node.name);
      case NodeKind::Member:
        return Length(Evaluate(*node.kids[0], scope), node.property);
      case NodeKind::Index: {
        const Value object = Evaluate(*node.kids[0], scope);
        return Element(object, Evaluate(*node.kids[1], scope));
      }
      case NodeKind::Call:
        return EvaluateCall(node, scope);
      case NodeKind::Unary:
        return Unary(node.op, Evaluate(*node.kids[0], scope));
      case NodeKind::Binary: {
        const Value left = Evaluate(*node.kids[0], scope);
        return Binary(node.op, left, Evaluate(*node.kids[1], scope));
      }
      case NodeKind::Logical: {
        Value left = Evaluate(*node.kids[0], scope);
        if (Truthy(left) == (node.op == Op::Or)) return left;
        return Evaluate(*node.kids[1], scope);
      }
      case NodeKind::Conditional:
        return Evaluate(*node.kids[Truthy(Evaluate(*node.kids[0], scope)) ? 1 : 2], scope);
      case NodeKind::Assign:
        return Assign(node, scope);
      case NodeKind::Update:
        return Update(node, scope);
      case NodeKind::Comma: {
        Value last;
        for (const Node* kid : node.kids) last = Evaluate(*kid, scope);
        return last;
      }
      case NodeKind::FunctionValue:
        return NewClosure(node.function, &scope);
      default:
        Decline();
    }
  }

  // The only property read here besides elements and methods.
  static Value Length(const Value& object, Property property) {
    if (property != Property::Length) Decline();
    if (const QString* text = std::get_if<QString>(&object)) return static_cast<double>(text->size());
    if (ArrayObject* const* array = std::get_if<ArrayObject*>(&object)) {
      return static_cast<double>((*array)->elements.size());
    }
    Decline();
  }

  // An index that is a whole number; any other key names a property.
  static std::optional<qsizetype> ArrayIndex(const Value& key) {
    const double* number = std::get_if<double>(&key);
    if (number == nullptr) Decline();  // "length", "0", ...: looked up by name
    if (*number < 0 || *number != std::trunc(*number) || *number >= 4294967295.0) return std::nullopt;
    return static_cast<qsizetype>(*number);
  }

  Value Element(const Value& object, const Value& key) {
    const std::optional<qsizetype> index = ArrayIndex(key);
    if (const QString* text = std::get_if<QString>(&object)) {
      if (!index || *index >= text->size()) return Undefined{};
      return Made(QString(text->at(*index)));
    }
    if (ArrayObject* const* array = std::get_if<ArrayObject*>(&object)) {
      const auto& elements = (*array)->elements;
      if (!index || *index >= static_cast<qsizetype>(elements.size())) return Undefined{};
      return elements[static_cast<size_t>(*index)];
    }
    Decline();  // an element of undefined is an error; of a number, a property
  }

  // Writes an array element at most one past the end (no holes).
  void WriteElement(const Value& object, const Value& key, Value value) {
    ArrayObject* const* array = std::get_if<ArrayObject*>(&object);
    const std::optional<qsizetype> index = ArrayIndex(key);
    if (array == nullptr || !index) Decline();
    auto& elements = (*array)->elements;
    if (*index < static_cast<qsizetype>(elements.size())) {
      elements[static_cast<size_t>(*index)] = std::move(value);
    } else if (*index == static_cast<qsizetype>(elements.size())) {
      Spend(kSlotUnits);
      elements.push_back(std::move(value));
    } else {
      Decline();
    }
  }

  Value Assign(const Node& node, Scope& scope) {
    const Node& target = *node.kids[0];
    if (target.kind == NodeKind::Name) return AssignName(node, scope);
    if (target.kind != NodeKind::Index) Decline();  // "a.length = ..." and the like
    const Value object = Evaluate(*target.kids[0], scope);
    const Value key = Evaluate(*target.kids[1], scope);
    if (node.op == Op::None) {
      Value value = Evaluate(*node.kids[1], scope);
      WriteElement(object, key, value);
      return value;
    }
    const Value before = Element(object, key);  // read before the right side runs
    Value value = Binary(node.op, before, Evaluate(*node.kids[1], scope));
    WriteElement(object, key, value);
    return value;
  }

  Value AssignName(const Node& node, Scope& scope) {
    const NameId name = node.kids[0]->name;
    if (node.op == Op::None) {
      Value value = Evaluate(*node.kids[1], scope);
      Write(scope, name, value);
      return value;
    }
    QString old;  // the text before "+=", kept only to tell if it is still there
    Value before = Read(scope, name);
    const bool appending = node.op == Op::Add && std::holds_alternative<QString>(before);
    if (appending) old = std::get<QString>(before);
    const Value operand = Evaluate(*node.kids[1], scope);
    if (appending && !std::holds_alternative<ArrayObject*>(operand) &&
        !std::holds_alternative<const Closure*>(operand)) {
      // "t += c" on a text held nowhere else grows it in place instead of
      // copying it on every turn of a loop.
      Value* slot = Find(scope, name);
      QString* text = slot != nullptr ? std::get_if<QString>(slot) : nullptr;
      if (text != nullptr && text->isSharedWith(old)) {
        const QString tail = ToString(operand);
        before = Undefined{};
        old = QString();
        // Still held elsewhere (in an array, say), the text is copied first.
        Spend(tail.size() + (text->isDetached() ? 0 : text->size()));
        text->append(tail);
        return *text;
      }
    }
    Value value = Binary(node.op, before, operand);
    Write(scope, name, value);
    return value;
  }

  Value Update(const Node& node, Scope& scope) {
    const Node& target = *node.kids[0];
    const double step = node.op == Op::Increment ? 1 : -1;
    if (target.kind == NodeKind::Name) {
      const double old = ToNumber(Read(scope, target.name));
      Write(scope, target.name, old + step);
      return node.prefix ? old + step : old;
    }
    if (target.kind != NodeKind::Index) Decline();
    const Value object = Evaluate(*target.kids[0], scope);
    const Value key = Evaluate(*target.kids[1], scope);
    const double old = ToNumber(Element(object, key));
    WriteElement(object, key, old + step);
    return node.prefix ? old + step : old;
  }

  Value EvaluateCall(const Node& node, Scope& scope) {
    const Node& callee = *node.kids[0];
    if (callee.kind == NodeKind::Member) {
      const Value receiver = Evaluate(*callee.kids[0], scope);
      const std::vector<Value> arguments = EvaluateArguments(node, scope);
      return CallMethod(receiver, callee.property, arguments);
    }
    const Value function = Evaluate(callee, scope);
    const std::vector<Value> arguments = EvaluateArguments(node, scope);
    const Closure* const* closure = std::get_if<const Closure*>(&function);
    if (closure == nullptr) Decline();  // calling what is no function is an error
    return Call(**closure, arguments);
  }

  std::vector<Value> EvaluateArguments(const Node& call, Scope& scope) {
    std::vector<Value> arguments;
    arguments.reserve(call.kids.size() - 1);
    for (size_t i = 1; i < call.kids.size(); ++i) arguments.push_back(Evaluate(*call.kids[i], scope));
    return arguments;
  }

  static const Value& Argument(std::span<const Value> arguments, size_t i) {
    static const Value kUndefined = Undefined{};
    return i < arguments.size() ? arguments[i] : kUndefined;
  }

  Value CallMethod(const Value& receiver, Property method, std::span<const Value> arguments) {
    if (const QString* text = std::get_if<QString>(&receiver)) return StringMethod(*text, method, arguments);
    if (ArrayObject* const* array = std::get_if<ArrayObject*>(&receiver)) {
      return ArrayMethod(**array, method, arguments);
    }
    if (const double* number = std::get_if<double>(&receiver)) {
      if (method != Property::ToString) Decline();
      const Value& radixArgument = Argument(arguments, 0);
      if (std::holds_alternative<Undefined>(radixArgument)) return Made(NumberToString(*number));
      const double radix = ToIntegerOrInfinity(ToNumber(radixArgument));
      if (radix < 2 || radix > 36) Decline();  // a RangeError
      return Made(radix == 10 ? NumberToString(*number) : IntegerToString(*number, static_cast<int>(radix)));
    }
    Decline();
  }

  // A position argument, whole and clamped to 0..size.
  double Position(const Value& argument, qsizetype size) {
    return std::clamp(ToIntegerOrInfinity(ToNumber(argument)), 0.0, static_cast<double>(size));
  }
  // A position counted from the end when negative, as slice and substr take it.
  double RelativePosition(const Value& argument, qsizetype size) {
    const double position = ToIntegerOrInfinity(ToNumber(argument));
    const double length = static_cast<double>(size);
    return position < 0 ? std::max(length + position, 0.0) : std::min(position, length);
  }

  Value StringMethod(const QString& text, Property method, std::span<const Value> arguments) {
    const qsizetype size = text.size();
    const auto mid = [&](double from, double to) {
      return Made(text.mid(static_cast<qsizetype>(from), static_cast<qsizetype>(std::max(to - from, 0.0))));
    };
    switch (method) {
      case Property::CharAt:
      case Property::CharCodeAt: {
        const double position = ToIntegerOrInfinity(ToNumber(Argument(arguments, 0)));
        const bool inside = position >= 0 && position < static_cast<double>(size);
        if (method == Property::CharAt) {
          return inside ? Made(QString(text.at(static_cast<qsizetype>(position)))) : QString();
        }
        return inside ? static_cast<double>(text.at(static_cast<qsizetype>(position)).unicode()) : kNaN;
      }
      case Property::Substring: {
        const double start = Position(Argument(arguments, 0), size);
        const Value& endArgument = Argument(arguments, 1);
        const double end = std::holds_alternative<Undefined>(endArgument) ? static_cast<double>(size)
                                                                           : Position(endArgument, size);
        return mid(std::min(start, end), std::max(start, end));
      }
      case Property::Slice: {
        const double start = RelativePosition(Argument(arguments, 0), size);
        const Value& endArgument = Argument(arguments, 1);
        const double end = std::holds_alternative<Undefined>(endArgument) ? static_cast<double>(size)
                                                                           : RelativePosition(endArgument, size);
        return mid(start, end);
      }
      case Property::Substr: {
        const double start = RelativePosition(Argument(arguments, 0), size);
        const Value& lengthArgument = Argument(arguments, 1);
        const double length = std::holds_alternative<Undefined>(lengthArgument)
                                  ? static_cast<double>(size)
                                  : ToIntegerOrInfinity(ToNumber(lengthArgument));
        return mid(start, std::min(start + std::max(length, 0.0), static_cast<double>(size)));
      }
      case Property::IndexOf: {
        const QString search = ToString(Argument(arguments, 0));
        const double from = Position(Argument(arguments, 1), size);
        return static_cast<double>(text.indexOf(search, static_cast<qsizetype>(from)));
      }
      case Property::Split:
        return Split(text, arguments);
      case Property::Concat: {
        QString joined = text;
        for (const Value& argument : arguments) joined += ToString(argument);
        return Made(std::move(joined));
      }
      case Property::ToString:
        return text;
      default:
        Decline();
    }
  }

  Value Split(const QString& text, std::span<const Value> arguments) {
    const Value& separatorArgument = Argument(arguments, 0);
    if (!std::holds_alternative<Undefined>(Argument(arguments, 1))) Decline();  // a limit
    std::vector<Value> parts;
    if (std::holds_alternative<Undefined>(separatorArgument)) {
      parts.emplace_back(text);
      return NewArray(std::move(parts));
    }
    const QString separator = ToString(separatorArgument);
    // Paid for before the parts are made, so that a split past the bound
    // never makes them.
    const qsizetype count = separator.isEmpty() ? text.size() : text.count(separator) + 1;
    Spend(text.size() + count * kSlotUnits);
    if (separator.isEmpty()) {
      parts.reserve(static_cast<size_t>(text.size()));
      for (const QChar c : text) parts.emplace_back(QString(c));
    } else {
      for (QString& part : text.split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive)) {
        parts.emplace_back(std::move(part));
      }
    }
    return NewArray(std::move(parts));
  }

  Value ArrayMethod(ArrayObject& array, Property method, std::span<const Value> arguments) {
    if (method == Property::Join || method == Property::ToString) {
      const Value& separatorArgument = method == Property::Join ? Argument(arguments, 0) : Value(Undefined{});
      const QString separator = std::holds_alternative<Undefined>(separatorArgument) ? QStringLiteral(",")
                                                                                     : ToString(separatorArgument);
      return Made(Join(array, separator));
    }
    if (method == Property::Reverse) {
      std::reverse(array.elements.begin(), array.elements.end());
      return &array;
    }
    if (method == Property::Push) {
      Spend(static_cast<qint64>(arguments.size()) * kSlotUnits);
      array.elements.insert(array.elements.end(), arguments.begin(), arguments.end());
      return static_cast<double>(array.elements.size());
    }
    Decline();
  }

  QString Join(const ArrayObject& array, const QString& separator) {
    QString joined;
    for (size_t i = 0; i < array.elements.size(); ++i) {
      if (i > 0) joined += separator;
      const Value& element = array.elements[i];
      // Nested arrays (and arrays holding themselves) go to the helper.
      if (std::holds_alternative<ArrayObject*>(element)) Decline();
      if (!IsNullish(element)) joined += ToString(element);
      if (joined.size() > kMaxUnits) Decline();
    }
    return joined;
  }

  QString ToString(const Value& value) {
    if (const QString* text = std::get_if<QString>(&value)) return *text;
    if (const double* number = std::get_if<double>(&value)) return NumberToString(*number);
    if (const bool* flag = std::get_if<bool>(&value)) return *flag ? QStringLiteral("true") : QStringLiteral("false");
    if (std::holds_alternative<Undefined>(value)) return QStringLiteral("undefined");
    if (std::holds_alternative<Null>(value)) return QStringLiteral("null");
    if (ArrayObject* const* array = std::get_if<ArrayObject*>(&value)) return Join(**array, QStringLiteral(","));
    Decline();  // a function's text
  }

  double ToNumber(const Value& value) {
    if (const double* number = std::get_if<double>(&value)) return *number;
    if (const QString* text = std::get_if<QString>(&value)) return StringToNumber(*text);
    if (const bool* flag = std::get_if<bool>(&value)) return *flag ? 1 : 0;
    if (std::holds_alternative<Undefined>(value)) return kNaN;
    if (std::holds_alternative<Null>(value)) return 0;
    return StringToNumber(ToString(value));
  }

  // Arrays become their text, as their valueOf gives no primitive.
  Value ToPrimitive(const Value& value) {
    if (std::holds_alternative<ArrayObject*>(value)) return Made(ToString(value));
    if (std::holds_alternative<const Closure*>(value)) Decline();
    return value;
  }

  Value Unary(Op op, const Value& operand) {
    switch (op) {
      case Op::Not:
        return !Truthy(operand);
      case Op::BitNot:
        return static_cast<double>(~ToInt32(ToNumber(operand)));
      case Op::Negate:
        return -ToNumber(operand);
      case Op::Plus:
        return ToNumber(operand);
      default:
        Decline();
    }
  }

  static bool StrictlyEqual(const Value& left, const Value& right) {
    if (left.index() != right.index()) return false;
    if (const double* number = std::get_if<double>(&left)) return *number == std::get<double>(right);
    if (const QString* text = std::get_if<QString>(&left)) return *text == std::get<QString>(right);
    if (const bool* flag = std::get_if<bool>(&left)) return *flag == std::get<bool>(right);
    if (ArrayObject* const* array = std::get_if<ArrayObject*>(&left)) return *array == std::get<ArrayObject*>(right);
    if (const Closure* const* closure = std::get_if<const Closure*>(&left)) {
      return *closure == std::get<const Closure*>(right);
    }
    return true;  // undefined or null on both sides
  }

  bool LooselyEqual(const Value& left, const Value& right) {
    if (left.index() == right.index()) return StrictlyEqual(left, right);
    if (IsNullish(left) || IsNullish(right)) return IsNullish(left) && IsNullish(right);
    const auto isObject = [](const Value& value) {
      return std::holds_alternative<ArrayObject*>(value) || std::holds_alternative<const Closure*>(value);
    };
    if (isObject(left) || isObject(right)) Decline();
    // Numbers, strings and booleans of different kinds compare as numbers.
    return ToNumber(left) == ToNumber(right);
  }

  Value Binary(Op op, const Value& left, const Value& right) {
    switch (op) {
      case Op::Add: {
        const Value a = ToPrimitive(left);
        const Value b = ToPrimitive(right);
        if (std::holds_alternative<QString>(a) || std::holds_alternative<QString>(b)) {
          return Made(ToString(a) + ToString(b));
        }
        return ToNumber(a) + ToNumber(b);
      }
      case Op::Subtract: return ToNumber(left) - ToNumber(right);
      case Op::Multiply: return ToNumber(left) * ToNumber(right);
      case Op::Divide: return ToNumber(left) / ToNumber(right);
      case Op::Remainder: return std::fmod(ToNumber(left), ToNumber(right));
      case Op::BitAnd: return static_cast<double>(ToInt32(ToNumber(left)) & ToInt32(ToNumber(right)));
      case Op::BitOr: return static_cast<double>(ToInt32(ToNumber(left)) | ToInt32(ToNumber(right)));
      case Op::BitXor: return static_cast<double>(ToInt32(ToNumber(left)) ^ ToInt32(ToNumber(right)));
      case Op::ShiftLeft:
        return static_cast<double>(static_cast<std::int32_t>(ToUint32(ToNumber(left)) << ShiftCount(right)));
      case Op::ShiftRight:
        return static_cast<double>(ToInt32(ToNumber(left)) >> ShiftCount(right));
      case Op::ShiftRightUnsigned:
        return static_cast<double>(ToUint32(ToNumber(left)) >> ShiftCount(right));
      case Op::StrictEqual: return StrictlyEqual(left, right);
      case Op::StrictNotEqual: return !StrictlyEqual(left, right);
      case Op::Equal: return LooselyEqual(left, right);
      case Op::NotEqual: return !LooselyEqual(left, right);
      case Op::Less: case Op::Greater: case Op::LessEqual: case Op::GreaterEqual:
        return Compare(op, ToPrimitive(left), ToPrimitive(right));
      default:
        Decline();
    }
  }

  std::uint32_t ShiftCount(const Value& count) { return ToUint32(ToNumber(count)) & 31; }

  bool Compare(Op op, const Value& left, const Value& right) {
    const QString* a = std::get_if<QString>(&left);
    const QString* b = std::get_if<QString>(&right);
    if (a != nullptr && b != nullptr) {  // by UTF-16 code units, surrogates as they are
      const int order = View(*a).compare(View(*b));
      switch (op) {
        case Op::Less: return order < 0;
        case Op::Greater: return order > 0;
        case Op::LessEqual: return order <= 0;
        default: return order >= 0;
      }
    }
    const double x = ToNumber(left);
    const double y = ToNumber(right);
    switch (op) {  // false whenever one is NaN
      case Op::Less: return x < y;
      case Op::Greater: return x > y;
      case Op::LessEqual: return x <= y;
      default: return x >= y;
    }
  }

  const std::vector<QString>& names_;
  std::deque<Scope> scopes_;
  std::deque<ArrayObject> arrays_;
  std::deque<Closure> closures_;
  Value returned_;
  qint64 steps_ = 0;
  qint64 units_ = 0;
  int callDepth_ = 0;
};

}  // namespace
}  // namespace plain_script

std::optional<ScriptResult> EvaluatePlainScript(const QString& code, const QString& expression) {
  const std::optional<plain_script::Program> program = plain_script::ParsePlainScript(code, expression);
  if (!program) return std::nullopt;
  try {
    plain_script::Interpreter interpreter(*program);
    return interpreter.Run(*program);
  } catch (const plain_script::Declined&) {
    return std::nullopt;
  } catch (const std::exception&) {  // out of memory, say: the helper has bounds for that
    return std::nullopt;
  }
}

}  // namespace vantuo

#pragma once

// The syntax of plain scripts: the small part of JavaScript that token scripts
// are written in (variables, numbers, strings, arrays, functions, loops and
// the usual operators), read into a tree that plain_script.cpp runs. Whatever
// lies outside it (objects, regular expressions, exceptions, `new`, `this`,
// getters, ...) makes the reading fail, and the script goes to the helper.

#include <QString>

#include <deque>
#include <optional>
#include <vector>

namespace vantuo::plain_script {

enum class Op {
  None,
  // binary, in the order of their precedence groups
  Or, And, BitOr, BitXor, BitAnd,
  Equal, NotEqual, StrictEqual, StrictNotEqual,
  Less, Greater, LessEqual, GreaterEqual,
  ShiftLeft, ShiftRight, ShiftRightUnsigned,
  Add, Subtract, Multiply, Divide, Remainder,
  // unary
  Not, BitNot, Negate, Plus,
  // update
  Increment, Decrement,
};

enum class NodeKind {
  // expressions
  Number, String, Boolean, Null, Array, Name, Member, Index, Call,
  Unary, Binary, Logical, Conditional, Assign, Update, Comma, FunctionValue,
  // statements
  Var, ExpressionStatement, Block, If, For, While, Return, Break, Continue, Empty,
};

// The properties plain scripts read: a length, and the methods of strings,
// arrays and numbers they call. Any other name is Other.
enum class Property {
  Other, Length,
  CharAt, CharCodeAt, Substring, Substr, Slice, IndexOf, Split, Concat,  // strings
  Join, Reverse, Push,                                                  // arrays
  ToString,                                                             // all three
};

struct Function;

// Names are numbered per program: the same name, the same number.
using NameId = int;

// One node of the tree; which fields count depends on its kind.
struct Node {
  NodeKind kind = NodeKind::Empty;
  Op op = Op::None;              // Unary, Binary, Logical, Assign (None for "="), Update
  bool prefix = false;           // Update
  double number = 0;             // Number; Boolean (0 or 1)
  QString text;                  // String
  NameId name = -1;              // Name
  Property property = Property::Other;  // Member
  std::vector<const Node*> kids; // operands, elements, arguments (callee first), statements
  // Var: one name per initialiser in kids (null where a name has none).
  std::vector<NameId> names;
  const Function* function = nullptr;  // FunctionValue
};

struct Function {
  NameId name = -1;  // none for an anonymous function value
  std::vector<NameId> params;
  std::vector<NameId> vars;                 // every `var` of its body, hoisted
  std::vector<const Function*> functions;   // its function declarations, hoisted
  std::vector<const Node*> body;
};

// A parsed script, owning its tree. `main` is the code run as the body of one
// function, which then returns the expression.
struct Program {
  std::vector<QString> names;  // by NameId
  std::deque<Node> nodes;
  std::deque<Function> functions;
  const Function* main = nullptr;
  const Node* result = nullptr;
};

// The tree of code followed by expression, or nothing when either goes beyond
// plain scripts or nests deeper than a bound.
std::optional<Program> ParsePlainScript(const QString& code, const QString& expression);

}  // namespace vantuo::plain_script

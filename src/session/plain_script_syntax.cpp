// Reads plain scripts: a lexer pulled one token at a time by a recursive
// descent parser. Anything it does not know ends the reading: a construct read
// wrongly would give a wrong token, one not read at all only costs a trip to
// the script helper.
#include "session/plain_script_syntax.h"

#include <QStringView>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace vantuo::plain_script {
namespace {

// Nesting of expressions and statements; deeper scripts go to the helper.
constexpr int kMaxDepth = 64;

struct NotPlain {};  // thrown to end the reading; caught in ParsePlainScript

[[noreturn]] void Refuse() { throw NotPlain{}; }

enum class TokenKind { Name, Number, String, Punctuator, End };

struct Token {
  TokenKind kind = TokenKind::End;
  std::u16string_view spelling;  // a name or a punctuator as written
  QString value;                 // a string's value
  double number = 0;
  bool newlineBefore = false;
};

// Longest first, so that the first match is the one meant.
constexpr std::u16string_view kPunctuators[] = {
    u">>>=", u"===", u"!==", u">>>", u"<<=", u">>=", u"==", u"!=", u"<=", u">=", u"&&", u"||",
    u"++", u"--", u"+=", u"-=", u"*=", u"/=", u"%=", u"&=", u"|=", u"^=", u"<<", u">>",
    u"{", u"}", u"(", u")", u"[", u"]", u";", u",", u"<", u">", u"+", u"-", u"*", u"/",
    u"%", u"&", u"|", u"^", u"!", u"~", u"?", u":", u"="};

// Names that stand for what plain scripts leave to the helper: keywords of
// other statements and operators, and names with a meaning of their own in
// some places. Sorted, for a binary search.
constexpr std::u16string_view kNamesLeftToHelper[] = {
    u"arguments", u"async", u"await",   u"case",    u"catch",      u"class",  u"const",  u"debugger", u"default",
    u"delete",    u"do",    u"else",    u"enum",    u"eval",       u"export", u"extends", u"finally", u"get",
    u"import",    u"in",    u"instanceof", u"let",  u"new",        u"of",     u"set",    u"static",   u"super",
    u"switch",    u"this",  u"throw",   u"try",     u"typeof",     u"void",   u"with",   u"yield"};

// The keywords of what plain scripts do say; sorted as well.
constexpr std::u16string_view kKeywords[] = {u"break", u"continue", u"false", u"for",    u"function", u"if",
                                             u"null",  u"return",   u"true",  u"var",    u"while"};

const char16_t* Chars(QStringView text) { return reinterpret_cast<const char16_t*>(text.data()); }

QString ToQString(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

static_assert(std::is_sorted(std::begin(kNamesLeftToHelper), std::end(kNamesLeftToHelper)));
static_assert(std::is_sorted(std::begin(kKeywords), std::end(kKeywords)));

template <size_t N>
bool IsAmong(std::u16string_view name, const std::u16string_view (&sorted)[N]) {
  return std::binary_search(std::begin(sorted), std::end(sorted), name);
}

constexpr std::pair<std::u16string_view, Property> kProperties[] = {
    {u"length", Property::Length},       {u"charAt", Property::CharAt},   {u"charCodeAt", Property::CharCodeAt},
    {u"substring", Property::Substring}, {u"substr", Property::Substr},   {u"slice", Property::Slice},
    {u"indexOf", Property::IndexOf},     {u"split", Property::Split},     {u"concat", Property::Concat},
    {u"join", Property::Join},           {u"reverse", Property::Reverse}, {u"push", Property::Push},
    {u"toString", Property::ToString}};

Property PropertyNamed(std::u16string_view name) {
  for (const auto& [text, property] : kProperties) {
    if (name == text) return property;
  }
  return Property::Other;
}

bool IsLineTerminator(char16_t c) { return c == '\n' || c == '\r'; }
// U+2028 and U+2029 end lines in JavaScript, but not in every engine alike.
bool IsUnicodeLineBreak(char16_t c) { return c == 0x2028 || c == 0x2029; }
bool IsNameStart(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$'; }
bool IsDigit(char16_t c) { return c >= '0' && c <= '9'; }
bool IsNamePart(char16_t c) { return IsNameStart(c) || IsDigit(c); }
int HexValue(char16_t c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class Lexer {
 public:
  explicit Lexer(QStringView source) : source_(source) {}

  Token Next() {
    Token token;
    token.newlineBefore = SkipSpaceAndComments();
    if (at_ >= source_.size()) return token;
    const char16_t c = source_[at_].unicode();
    if (IsNameStart(c)) {
      token.kind = TokenKind::Name;
      const qsizetype start = at_;
      while (at_ < source_.size() && IsNamePart(source_[at_].unicode())) ++at_;
      token.spelling = std::u16string_view(Chars(source_) + start, static_cast<size_t>(at_ - start));
      return token;
    }
    if (IsDigit(c) || (c == '.' && at_ + 1 < source_.size() && IsDigit(source_[at_ + 1].unicode()))) {
      token.kind = TokenKind::Number;
      token.number = ReadNumber();
      return token;
    }
    if (c == '"' || c == '\'') {
      token.kind = TokenKind::String;
      token.value = ReadString(c);
      return token;
    }
    if (c == '.') {
      ++at_;
      token.kind = TokenKind::Punctuator;
      token.spelling = u".";
      return token;
    }
    for (const std::u16string_view punctuator : kPunctuators) {
      if (punctuator.front() != c) continue;
      if (Rest().starts_with(punctuator)) {
        at_ += static_cast<qsizetype>(punctuator.size());
        token.kind = TokenKind::Punctuator;
        token.spelling = punctuator;
        return token;
      }
    }
    Refuse();  // a backtick, a backslash, a non-ASCII name, ...
  }

 private:
  // True when a line ended on the way: the end of a statement may then be
  // left unmarked.
  bool SkipSpaceAndComments() {
    bool newline = false;
    while (at_ < source_.size()) {
      const char16_t c = source_[at_].unicode();
      if (IsUnicodeLineBreak(c)) Refuse();  // engines differ on where these end a line
      if (IsLineTerminator(c)) {
        newline = true;
        ++at_;
      } else if (c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == 0xA0 || c == 0xFEFF) {
        ++at_;
      } else if (c == '/' && at_ + 1 < source_.size() && source_[at_ + 1] == u'/') {
        while (at_ < source_.size() && !IsLineTerminator(source_[at_].unicode())) {
          if (IsUnicodeLineBreak(source_[at_].unicode())) Refuse();
          ++at_;
        }
      } else if (c == '/' && at_ + 1 < source_.size() && source_[at_ + 1] == u'*') {
        const qsizetype end = source_.indexOf(u"*/", at_ + 2);
        if (end < 0) Refuse();
        const QStringView comment = source_.sliced(at_, end - at_);
        for (const QChar inside : comment) {
          if (IsUnicodeLineBreak(inside.unicode())) Refuse();
          if (IsLineTerminator(inside.unicode())) newline = true;
        }
        at_ = end + 2;
      } else if (c == '<' && source_.sliced(at_).startsWith(u"<!--")) {
        Refuse();  // an HTML comment, which browsers read as a line comment
      } else {
        break;
      }
    }
    return newline;
  }

  double ReadNumber() {
    const qsizetype start = at_;
    if (source_[at_] == u'0' && at_ + 1 < source_.size() && (source_[at_ + 1] == u'x' || source_[at_ + 1] == u'X')) {
      at_ += 2;
      double value = 0;
      const qsizetype digits = at_;
      while (at_ < source_.size() && HexValue(source_[at_].unicode()) >= 0) {
        value = value * 16 + HexValue(source_[at_].unicode());
        ++at_;
      }
      // Beyond 2^53 the sum above would round differently from JavaScript.
      if (at_ == digits || at_ - digits > 13) Refuse();
      if (at_ < source_.size() && IsNamePart(source_[at_].unicode())) Refuse();
      return value;
    }
    // Legacy octal ("017") and "08"-style literals read differently per mode.
    if (source_[at_] == u'0' && at_ + 1 < source_.size() && IsDigit(source_[at_ + 1].unicode())) Refuse();
    while (at_ < source_.size() && IsDigit(source_[at_].unicode())) ++at_;
    if (at_ < source_.size() && source_[at_] == u'.') {
      ++at_;
      while (at_ < source_.size() && IsDigit(source_[at_].unicode())) ++at_;
    }
    if (at_ < source_.size() && (source_[at_] == u'e' || source_[at_] == u'E')) {
      ++at_;
      if (at_ < source_.size() && (source_[at_] == u'+' || source_[at_] == u'-')) ++at_;
      if (at_ >= source_.size() || !IsDigit(source_[at_].unicode())) Refuse();
      while (at_ < source_.size() && IsDigit(source_[at_].unicode())) ++at_;
    }
    if (at_ < source_.size() && IsNamePart(source_[at_].unicode())) Refuse();  // "3in", "1n"
    const std::string text = source_.sliced(start, at_ - start).toLatin1().toStdString();
    double value = 0;
    // from_chars rounds to nearest, as JavaScript does; it has no leading ".".
    const std::string parsed = text.front() == '.' ? "0" + text : text;
    const auto [end, error] = std::from_chars(parsed.data(), parsed.data() + parsed.size(), value);
    if (error != std::errc() || end != parsed.data() + parsed.size()) Refuse();
    return value;
  }

  QString ReadString(char16_t quote) {
    ++at_;
    QString value;
    while (true) {
      if (at_ >= source_.size()) Refuse();
      const char16_t c = source_[at_++].unicode();
      if (c == quote) return value;
      if (IsLineTerminator(c) || IsUnicodeLineBreak(c)) Refuse();
      if (c != '\\') {
        value += QChar(c);
        continue;
      }
      if (at_ >= source_.size()) Refuse();
      const char16_t e = source_[at_++].unicode();
      switch (e) {
        case 'n': value += u'\n'; break;
        case 't': value += u'\t'; break;
        case 'r': value += u'\r'; break;
        case 'b': value += u'\b'; break;
        case 'f': value += u'\f'; break;
        case 'v': value += u'\v'; break;
        case '0':
          if (at_ < source_.size() && IsDigit(source_[at_].unicode())) Refuse();  // an octal escape
          value += QChar(0);
          break;
        case 'x': value += QChar(ReadHex(2)); break;
        case 'u': value += QChar(ReadHex(4)); break;
        default:
          // Octal escapes, "\u{...}" (read above as needing four digits) and
          // line continuations go to the helper; any other character stands
          // for itself.
          if (IsDigit(e) || IsLineTerminator(e) || IsUnicodeLineBreak(e)) Refuse();
          value += QChar(e);
      }
    }
  }

  char16_t ReadHex(int digits) {
    int value = 0;
    for (int i = 0; i < digits; ++i) {
      if (at_ >= source_.size()) Refuse();
      const int digit = HexValue(source_[at_++].unicode());
      if (digit < 0) Refuse();
      value = value * 16 + digit;
    }
    return static_cast<char16_t>(value);
  }

  std::u16string_view Rest() const {
    return {Chars(source_) + at_, static_cast<size_t>(source_.size() - at_)};
  }

  QStringView source_;
  qsizetype at_ = 0;
};

struct BinaryOperator {
  std::u16string_view text;
  Op op;
  int precedence;
};

constexpr BinaryOperator kBinaryOperators[] = {
    {u"||", Op::Or, 1},           {u"&&", Op::And, 2},
    {u"|", Op::BitOr, 3},         {u"^", Op::BitXor, 4},
    {u"&", Op::BitAnd, 5},        {u"==", Op::Equal, 6},
    {u"!=", Op::NotEqual, 6},     {u"===", Op::StrictEqual, 6},
    {u"!==", Op::StrictNotEqual, 6}, {u"<", Op::Less, 7},
    {u">", Op::Greater, 7},       {u"<=", Op::LessEqual, 7},
    {u">=", Op::GreaterEqual, 7}, {u"<<", Op::ShiftLeft, 8},
    {u">>", Op::ShiftRight, 8},   {u">>>", Op::ShiftRightUnsigned, 8},
    {u"+", Op::Add, 9},           {u"-", Op::Subtract, 9},
    {u"*", Op::Multiply, 10},     {u"/", Op::Divide, 10},
    {u"%", Op::Remainder, 10},
};

struct AssignOperator {
  std::u16string_view text;
  Op op;
};

constexpr AssignOperator kAssignOperators[] = {
    {u"=", Op::None},           {u"+=", Op::Add},         {u"-=", Op::Subtract},
    {u"*=", Op::Multiply},      {u"/=", Op::Divide},      {u"%=", Op::Remainder},
    {u"<<=", Op::ShiftLeft},    {u">>=", Op::ShiftRight}, {u">>>=", Op::ShiftRightUnsigned},
    {u"&=", Op::BitAnd},        {u"|=", Op::BitOr},       {u"^=", Op::BitXor},
};

// The numbers of the names a program uses, kept across the code and the
// expression. Keys view the texts in Program::names, which stay where they
// are when that vector grows.
class NameTable {
 public:
  explicit NameTable(Program& program) : program_(program) {}

  NameId Intern(std::u16string_view spelling) {
    if (const auto known = ids_.find(spelling); known != ids_.end()) return known->second;
    const auto id = static_cast<NameId>(program_.names.size());
    program_.names.push_back(ToQString(spelling));
    const QString& stored = program_.names.back();
    ids_.emplace(std::u16string_view(Chars(stored), static_cast<size_t>(stored.size())), id);
    return id;
  }

 private:
  Program& program_;
  std::unordered_map<std::u16string_view, NameId> ids_;
};

class Parser {
 public:
  Parser(Program& program, NameTable& names, QStringView source) : program_(program), names_(names), lexer_(source) {
    Advance();
  }

  // The body of the function that runs the code: statements to the end.
  Function& ParseMain() {
    Function& main = NewFunction();
    functions_.push_back(&main);
    while (token_.kind != TokenKind::End) main.body.push_back(ParseStatement(true));
    functions_.pop_back();
    return main;
  }

  // The returned expression, read inside main (whose variables it sees).
  const Node* ParseResult(Function& main) {
    functions_.push_back(&main);
    const Node* result = ParseExpression();
    if (token_.kind != TokenKind::End) Refuse();
    functions_.pop_back();
    return result;
  }

 private:
  // Depth of nesting, bounded so that a deeply nested script cannot exhaust
  // the stack here or when it runs.
  class Nested {
   public:
    explicit Nested(Parser& parser) : parser_(parser) {
      if (++parser_.depth_ > kMaxDepth) Refuse();
    }
    ~Nested() { --parser_.depth_; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;

   private:
    Parser& parser_;
  };

  Node& NewNode(NodeKind kind) {
    Node& node = program_.nodes.emplace_back();
    node.kind = kind;
    return node;
  }
  Function& NewFunction() { return program_.functions.emplace_back(); }

  void Advance() { token_ = lexer_.Next(); }
  bool IsPunctuator(std::u16string_view text) const {
    return token_.kind == TokenKind::Punctuator && token_.spelling == text;
  }
  bool IsName(std::u16string_view text) const { return token_.kind == TokenKind::Name && token_.spelling == text; }
  void Expect(std::u16string_view text) {
    if (!IsPunctuator(text)) Refuse();
    Advance();
  }
  NameId ExpectIdentifier() {
    if (token_.kind != TokenKind::Name || IsAmong(token_.spelling, kKeywords) ||
        IsAmong(token_.spelling, kNamesLeftToHelper)) {
      Refuse();
    }
    const NameId name = names_.Intern(token_.spelling);
    Advance();
    return name;
  }

  // A statement ends with ";", before "}", at the end, or at a line break.
  void EndStatement() {
    if (IsPunctuator(u";")) {
      Advance();
      return;
    }
    if (IsPunctuator(u"}") || token_.kind == TokenKind::End || token_.newlineBefore) return;
    Refuse();
  }

  const Node* ParseStatement(bool functionLevel) {
    const Nested nested(*this);
    if (IsPunctuator(u"{")) return ParseBlock();
    if (IsPunctuator(u";")) {
      Advance();
      return &NewNode(NodeKind::Empty);
    }
    if (token_.kind == TokenKind::Name) {
      if (token_.spelling == u"var") return ParseVar(true);
      if (token_.spelling == u"function") {
        // Declarations inside blocks mean different things in different
        // engines and modes.
        if (!functionLevel) Refuse();
        ParseFunctionDeclaration();
        return &NewNode(NodeKind::Empty);
      }
      if (token_.spelling == u"if") return ParseIf();
      if (token_.spelling == u"for") return ParseFor();
      if (token_.spelling == u"while") return ParseWhile();
      if (token_.spelling == u"return") return ParseReturn();
      if (token_.spelling == u"break" || token_.spelling == u"continue") return ParseJump();
    }
    Node& statement = NewNode(NodeKind::ExpressionStatement);
    const Node* expression = ParseExpression();
    // Strict code turns some of what is read here (an assignment to an
    // undeclared name, say) into errors.
    if (expression->kind == NodeKind::String && expression->text == u"use strict") Refuse();
    statement.kids.push_back(expression);
    EndStatement();
    return &statement;
  }

  const Node* ParseBlock() {
    Expect(u"{");
    Node& block = NewNode(NodeKind::Block);
    while (!IsPunctuator(u"}")) {
      if (token_.kind == TokenKind::End) Refuse();
      block.kids.push_back(ParseStatement(false));
    }
    Advance();
    return &block;
  }

  // "var a = 1, b;" as one node; with endStatement false, the head of a for.
  const Node* ParseVar(bool endStatement) {
    Advance();
    Node& declaration = NewNode(NodeKind::Var);
    while (true) {  // one declarator per turn
      const NameId name = ExpectIdentifier();
      functions_.back()->vars.push_back(name);
      const Node* initialiser = nullptr;
      if (IsPunctuator(u"=")) {
        Advance();
        initialiser = ParseAssignment();
      }
      declaration.names.push_back(name);
      declaration.kids.push_back(initialiser);
      if (!IsPunctuator(u",")) break;
      Advance();
    }
    if (endStatement) EndStatement();
    return &declaration;
  }

  void ParseFunctionDeclaration() {
    Advance();
    const NameId name = ExpectIdentifier();
    Function& function = ParseFunctionRest(name);
    functions_.back()->functions.push_back(&function);
  }

  // From the parameter list to the closing brace.
  Function& ParseFunctionRest(NameId name) {
    Function& function = NewFunction();
    function.name = name;
    Expect(u"(");
    while (!IsPunctuator(u")")) {
      function.params.push_back(ExpectIdentifier());
      if (!IsPunctuator(u")")) Expect(u",");
    }
    Advance();
    Expect(u"{");
    functions_.push_back(&function);
    while (!IsPunctuator(u"}")) {
      if (token_.kind == TokenKind::End) Refuse();
      function.body.push_back(ParseStatement(true));
    }
    functions_.pop_back();
    Advance();
    return function;
  }

  const Node* ParseIf() {
    Advance();
    Node& node = NewNode(NodeKind::If);
    node.kids.push_back(ParseCondition());
    node.kids.push_back(ParseStatement(false));
    if (IsName(u"else")) {
      Advance();
      node.kids.push_back(ParseStatement(false));
    }
    return &node;
  }

  // kids: initialiser, condition, update (each may be null), body.
  const Node* ParseFor() {
    Advance();
    Node& node = NewNode(NodeKind::For);
    Expect(u"(");
    if (IsName(u"var")) {
      node.kids.push_back(ParseVar(false));
    } else {
      node.kids.push_back(IsPunctuator(u";") ? nullptr : ParseExpression());
    }
    Expect(u";");  // "for (x in y)" and "for (x of y)" end here
    node.kids.push_back(IsPunctuator(u";") ? nullptr : ParseExpression());
    Expect(u";");
    node.kids.push_back(IsPunctuator(u")") ? nullptr : ParseExpression());
    Expect(u")");
    node.kids.push_back(ParseStatement(false));
    return &node;
  }

  const Node* ParseWhile() {
    Advance();
    Node& node = NewNode(NodeKind::While);
    node.kids.push_back(ParseCondition());
    node.kids.push_back(ParseStatement(false));
    return &node;
  }

  // "(" expression ")", as after "if" and "while".
  const Node* ParseCondition() {
    Expect(u"(");
    const Node* condition = ParseExpression();
    Expect(u")");
    return condition;
  }

  const Node* ParseReturn() {
    // The code runs as a function body, where a return would skip the result.
    if (functions_.size() < 2) Refuse();
    Advance();
    Node& node = NewNode(NodeKind::Return);
    const bool bare = IsPunctuator(u";") || IsPunctuator(u"}") || token_.kind == TokenKind::End ||
                      token_.newlineBefore;
    if (!bare) node.kids.push_back(ParseExpression());
    EndStatement();
    return &node;
  }

  // Outside a loop these are errors the helper reports; labels go there too.
  const Node* ParseJump() {
    Node& node = NewNode(token_.spelling == u"break" ? NodeKind::Break : NodeKind::Continue);
    Advance();
    if (token_.kind == TokenKind::Name && !token_.newlineBefore) Refuse();
    EndStatement();
    return &node;
  }

  const Node* ParseExpression() {
    const Node* first = ParseAssignment();
    if (!IsPunctuator(u",")) return first;
    Node& comma = NewNode(NodeKind::Comma);
    comma.kids.push_back(first);
    while (IsPunctuator(u",")) {
      Advance();
      comma.kids.push_back(ParseAssignment());
    }
    return &comma;
  }

  const Node* ParseAssignment() {
    const Nested nested(*this);
    const Node* target = ParseConditional();
    if (token_.kind != TokenKind::Punctuator) return target;
    for (const AssignOperator& assign : kAssignOperators) {
      if (token_.spelling != assign.text) continue;
      if (!IsAssignable(*target)) Refuse();
      Advance();
      Node& node = NewNode(NodeKind::Assign);
      node.op = assign.op;
      node.kids = {target, ParseAssignment()};
      return &node;
    }
    return target;
  }

  static bool IsAssignable(const Node& node) {
    return node.kind == NodeKind::Name || node.kind == NodeKind::Member || node.kind == NodeKind::Index;
  }

  const Node* ParseConditional() {
    const Node* condition = ParseBinary(1);
    if (!IsPunctuator(u"?")) return condition;
    Advance();
    Node& node = NewNode(NodeKind::Conditional);
    node.kids.push_back(condition);
    node.kids.push_back(ParseAssignment());
    Expect(u":");
    node.kids.push_back(ParseAssignment());
    return &node;
  }

  const BinaryOperator* CurrentBinary() const {
    if (token_.kind != TokenKind::Punctuator) return nullptr;
    for (const BinaryOperator& binary : kBinaryOperators) {
      if (token_.spelling == binary.text) return &binary;
    }
    return nullptr;
  }

  // Operators of at least minPrecedence, all of them left-associative.
  const Node* ParseBinary(int minPrecedence) {
    const Nested nested(*this);
    const Node* left = ParseUnary();
    while (const BinaryOperator* binary = CurrentBinary()) {
      if (binary->precedence < minPrecedence) break;
      Advance();
      Node& node = NewNode(binary->op == Op::Or || binary->op == Op::And ? NodeKind::Logical : NodeKind::Binary);
      node.op = binary->op;
      node.kids = {left, ParseBinary(binary->precedence + 1)};
      left = &node;
    }
    return left;
  }

  const Node* ParseUnary() {
    const Nested nested(*this);
    static constexpr std::pair<std::u16string_view, Op> kUnary[] = {
        {u"!", Op::Not}, {u"~", Op::BitNot}, {u"-", Op::Negate}, {u"+", Op::Plus}};
    if (token_.kind == TokenKind::Punctuator) {
      for (const auto& [text, op] : kUnary) {
        if (token_.spelling != text) continue;
        Advance();
        Node& node = NewNode(NodeKind::Unary);
        node.op = op;
        node.kids.push_back(ParseUnary());
        return &node;
      }
      if (IsPunctuator(u"++") || IsPunctuator(u"--")) {
        const Op op = token_.spelling == u"++" ? Op::Increment : Op::Decrement;
        Advance();
        const Node* target = ParseUnary();
        if (!IsAssignable(*target)) Refuse();
        Node& node = NewNode(NodeKind::Update);
        node.op = op;
        node.prefix = true;
        node.kids.push_back(target);
        return &node;
      }
    }
    const Node* operand = ParseCallOrMember();
    // A "++" on the next line starts the next statement.
    if ((IsPunctuator(u"++") || IsPunctuator(u"--")) && !token_.newlineBefore) {
      if (!IsAssignable(*operand)) Refuse();
      Node& node = NewNode(NodeKind::Update);
      node.op = token_.spelling == u"++" ? Op::Increment : Op::Decrement;
      node.kids.push_back(operand);
      Advance();
      return &node;
    }
    return operand;
  }

  const Node* ParseCallOrMember() {
    const Node* node = ParsePrimary();
    while (true) {
      if (IsPunctuator(u".")) {
        Advance();
        if (token_.kind != TokenKind::Name) Refuse();
        Node& member = NewNode(NodeKind::Member);
        member.property = PropertyNamed(token_.spelling);
        member.kids.push_back(node);
        Advance();
        node = &member;
      } else if (IsPunctuator(u"[")) {
        Advance();
        Node& index = NewNode(NodeKind::Index);
        index.kids = {node, ParseExpression()};
        Expect(u"]");
        node = &index;
      } else if (IsPunctuator(u"(")) {
        Advance();
        Node& call = NewNode(NodeKind::Call);
        call.kids.push_back(node);
        while (!IsPunctuator(u")")) {
          call.kids.push_back(ParseAssignment());
          if (!IsPunctuator(u")")) Expect(u",");
        }
        Advance();
        node = &call;
      } else {
        return node;
      }
    }
  }

  const Node* ParsePrimary() {
    const Nested nested(*this);
    switch (token_.kind) {
      case TokenKind::Number: {
        Node& node = NewNode(NodeKind::Number);
        node.number = token_.number;
        Advance();
        return &node;
      }
      case TokenKind::String: {
        Node& node = NewNode(NodeKind::String);
        node.text = token_.value;
        Advance();
        return &node;
      }
      case TokenKind::Name:
        return ParseNamePrimary();
      case TokenKind::Punctuator:
        if (IsPunctuator(u"(")) {
          Advance();
          const Node* inner = ParseExpression();
          Expect(u")");
          return inner;
        }
        if (IsPunctuator(u"[")) return ParseArrayLiteral();
        break;
      case TokenKind::End:
        break;
    }
    Refuse();  // "{" (an object), "/" (a regular expression), ...
  }

  const Node* ParseNamePrimary() {
    if (token_.spelling == u"true" || token_.spelling == u"false") {
      Node& node = NewNode(NodeKind::Boolean);
      node.number = token_.spelling == u"true" ? 1 : 0;
      Advance();
      return &node;
    }
    if (token_.spelling == u"null") {
      Advance();
      return &NewNode(NodeKind::Null);
    }
    if (token_.spelling == u"function") {
      Advance();
      // A named function value sees its own name; that is left to the helper.
      if (token_.kind == TokenKind::Name) Refuse();
      Node& node = NewNode(NodeKind::FunctionValue);
      node.function = &ParseFunctionRest(-1);
      return &node;
    }
    Node& node = NewNode(NodeKind::Name);
    node.name = ExpectIdentifier();
    return &node;
  }

  // Holes ("[1,,2]") go to the helper; a trailing comma is allowed.
  const Node* ParseArrayLiteral() {
    Advance();
    Node& node = NewNode(NodeKind::Array);
    while (!IsPunctuator(u"]")) {
      if (IsPunctuator(u",")) Refuse();
      node.kids.push_back(ParseAssignment());
      if (!IsPunctuator(u"]")) Expect(u",");
    }
    Advance();
    return &node;
  }

  Program& program_;
  NameTable& names_;
  Lexer lexer_;
  Token token_;
  std::vector<Function*> functions_;  // the function being read, innermost last
  int depth_ = 0;
};

}  // namespace

std::optional<Program> ParsePlainScript(const QString& code, const QString& expression) {
  Program program;
  try {
    NameTable names(program);
    Function* main = nullptr;
    {
      Parser parser(program, names, code);
      main = &parser.ParseMain();
    }
    Parser parser(program, names, expression);
    program.result = parser.ParseResult(*main);
    program.main = main;
  } catch (const NotPlain&) {
    return std::nullopt;
  }
  return program;
}

}  // namespace vantuo::plain_script

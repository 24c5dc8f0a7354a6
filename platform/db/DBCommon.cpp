// The filter expression parser: text -> parse tree -> the binary filter data.
#include "db/DBCommon.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "db/detail/DBMessages.h"
#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"
#include "rtl/Utf8.h"

namespace {
// Turns a filter's text into a flat block of bytes and reads names and constants back out of such
// a block. Parser is a recursive descent parser with one token of lookahead: each grammar level
// calls the next tighter one, and nodes are typed against the dataset's fields as they are made.
// Writer then flattens the tree into a node area and a literal area, in which 16-bit offsets take
// the place of pointers. TExprParser::Build runs the two in turn and puts a header in front. The
// ExprLiteralString and ExprConstValue functions work on the finished bytes alone and must agree
// with the value layouts chosen while parsing.
const char* const SExprTermination = "Filter expression incorrectly terminated";
const char* const SExprNameError = "Unterminated field name";
const char* const SExprStringError = "Unterminated string constant";
const char* const SExprInvalidChar = "Invalid filter expression character: '%s'";
const char* const SExprNoRParen = "')' expected but %s found";
const char* const SExprNoRParenOrComma = "')' or ',' expected but %s found";
const char* const SExprNoLParen = "'(' expected but %s found";
const char* const SExprExpected = "Expression expected but %s found";
const char* const SExprBadField = "Field '%s' cannot be used in a filter expression";
const char* const SExprBadNullTest = "NULL only allowed with '=' and '<>'";
const char* const SExprNotBoolean = "Field '%s' is not of type Boolean";
const char* const SExprTypeMis = "Type mismatch in expression";
const char* const SExprEmptyInList = "IN predicate list may not be empty";
const char* const SExprNothing = "nothing";
const char* const SExprTooLong = "Filter expression is too long";

enum TTokenKind { tokEnd, tokName, tokString, tokNumber, tokSymbol };

struct Token {
  // Next() resets the token to this default, so running out of text needs no further step to
  // report the end.
  TTokenKind kind = tokEnd;
  String text;    // the name, the string's value, the number or the symbol
  // Set for names written in brackets or double quotes. Such a name is never taken as a keyword,
  // as TRUE or FALSE, or as a function, so a field called [Not] can still be used.
  bool quotedName = false;
};

// Bytes from 0x80 up count as letters, so UTF-8 names pass through whole without being decoded.
// The parameter is unsigned because the character class functions are undefined for negative
// values.
bool IsNameStart(unsigned char c) { return c >= 0x80 || std::isalpha(c) || c == '_'; }
bool IsNameChar(unsigned char c) { return c >= 0x80 || std::isalnum(c) || c == '_' || c == '.' || c == '$'; }

bool IsStringType(TFieldType t) {
  return t == ftString || t == ftFixedChar || t == ftWideString || t == ftMemo || t == ftFmtMemo || t == ftGuid;
}
bool IsDateType(TFieldType t) { return t == ftDate || t == ftTime || t == ftDateTime; }
bool IsNumericType(TFieldType t) {
  return t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc || t == ftLargeint || t == ftFloat ||
         t == ftCurrency || t == ftBCD || t == ftFMTBcd;
}
}  // namespace

// One node of the parse tree, owning its operands through args. The class in cls decides which of
// the other fields carry meaning; the rest keep their defaults.
struct TExprParser::Node {
  TNodeClass cls = nodeNULL;
  TCANOperator op = coNOTDEFINED;
  std::vector<std::unique_ptr<Node>> args;
  // field
  String name;
  // Stays 0, with the type ftUnknown, when the parser has no dataset to look the field up in.
  int32_t fieldNo = 0;
  TFieldType fieldType = ftUnknown;
  // constant
  TFieldType dataType = ftUnknown;
  // The constant's bytes exactly as they go to the literal area; for a string they include the
  // closing zero.
  std::vector<uint8_t> value;
  String text;  // a string constant's text (kept for typing against a field)
  // compare
  bool caseInsensitive = false;
  // Length of the prefix to compare, or 0 when the whole string counts.
  uint16_t partialLen = 0;
};

namespace {
using Node = TExprParser::Node;
using NodePtr = std::unique_ptr<Node>;

NodePtr MakeNode(TNodeClass cls, TCANOperator op) {
  auto n = std::make_unique<Node>();
  n->cls = cls;
  n->op = op;
  return n;
}

// Copies a value's bytes in memory order. ExprConstValue reads them back with memcpy into a
// variable of the same type, so the type used here and the one read there must change together.
template <class T>
std::vector<uint8_t> Bytes(const T& v) {
  std::vector<uint8_t> b(sizeof(T));
  std::memcpy(b.data(), &v, sizeof(T));
  return b;
}

// Keeps the text twice: in value with a closing zero for the output, and in text so that
// TypeConstant can still convert it. The node is made outside New(), so a caller that adds it to
// the tree has to call Count() itself.
NodePtr StringConst(const String& s) {
  NodePtr n = MakeNode(nodeCONST, coCONST2);
  n->dataType = ftString;
  n->text = s;
  n->value.assign(s.begin(), s.end());
  n->value.push_back(0);
  return n;
}

class Parser {
public:
  Parser(TDataSet* ds, const String& text, TFilterOptions options, TParserOptions parserOptions)
      : FDataSet(ds), FText(text), FOptions(options), FParserOptions(parserOptions) {}

  NodePtr Parse() {
    // Loads the first token. From here on, each grammar method starts with its first token in
    // FToken and leaves the first token after its part there.
    Next();
    if (FToken.kind == tokEnd) DatabaseErrorFmt(SExprExpected, {String(SExprNothing)});
    NodePtr root = Logical(OrExpr());
    // The grammar stops at the first token it can't use, so leftovers show up here. In "A = 1 = 2"
    // the second "=" is such a token, because Compare() takes one comparison and doesn't chain.
    if (FToken.kind != tokEnd) DatabaseError(SExprTermination);
    return root;
  }

private:
  // Every node of the written expression takes at least 10 of its 64 KiB: a tree of more nodes is
  // refused while it is made, before a long expression ("1 + 1 + ...") builds a tree as deep as the
  // text is long (the tree is written and freed a level of recursion per node).
  static constexpr size_t kMaxNodes = (0xFFFF - CANEXPRSIZE) / 10;
  // A nested part ("(", NOT, a sign, a function's arguments) is parsed a few calls deeper than the part
  // around it: past this many levels the expression is refused before the stack runs out.
  static constexpr int kMaxNesting = 256;

  void Count() {
    if (++FNodes > kMaxNodes) DatabaseError(SExprTooLong);
  }
  NodePtr New(TNodeClass cls, TCANOperator op) {
    Count();
    return MakeNode(cls, op);
  }
  // Holds one level of nesting for as long as it lives, so the depth is given back on a return and
  // on an exception alike. When the constructor refuses, it has not yet raised the depth, and no
  // destructor runs to lower it.
  class Nested {
  public:
    explicit Nested(Parser& parser) : FParser(parser) {
      if (FParser.FDepth == kMaxNesting) DatabaseError(SExprTooLong);
      ++FParser.FDepth;
    }
    ~Nested() { --FParser.FDepth; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;

  private:
    Parser& FParser;
  };

  // --- tokens ---
  void Next() {
    // Cleared first, so that the quotedName flag of the token before can't leak into this one.
    FToken = Token();
    size_t n = FText.size();
    while (FPos < n && static_cast<unsigned char>(FText[FPos]) <= ' ') ++FPos;
    if (FPos >= n) return;
    unsigned char c = static_cast<unsigned char>(FText[FPos]);
    if (c == '\'') {
      String s;
      size_t p = FPos + 1;
      for (;;) {
        if (p >= n) DatabaseError(SExprStringError);
        if (FText[p] == '\'') {
          // A doubled quote stands for one quote inside the string: 'It''s' gives It's. A single
          // one ends it.
          if (p + 1 < n && FText[p + 1] == '\'') {
            s += '\'';
            p += 2;
            continue;
          }
          break;
        }
        s += FText[p++];
      }
      FPos = p + 1;
      FToken.kind = tokString;
      FToken.text = s;
    } else if (c == '[' || c == '"') {
      char close = c == '[' ? ']' : '"';
      // The name runs to the first closing character and has no escape for it, so it may hold
      // spaces and operators but not its own closing mark.
      size_t p = FText.find(close, FPos + 1);
      if (p == String::npos) DatabaseError(SExprNameError);
      FToken.kind = tokName;
      FToken.text = FText.substr(FPos + 1, p - FPos - 1);
      FToken.quotedName = true;
      FPos = p + 1;
    } else if (std::isdigit(c) || (c == '.' && FPos + 1 < n && std::isdigit(static_cast<unsigned char>(FText[FPos + 1])))) {
      size_t p = FPos;
      while (p < n && (std::isdigit(static_cast<unsigned char>(FText[p])) || FText[p] == '.')) ++p;
      // The exponent is taken only when a digit follows it. "12e+3" is one number, while in "12e+"
      // the number ends at 12 and "e" starts a name.
      if (p < n && (FText[p] == 'e' || FText[p] == 'E')) {
        size_t q = p + 1;
        if (q < n && (FText[q] == '+' || FText[q] == '-')) ++q;
        if (q < n && std::isdigit(static_cast<unsigned char>(FText[q]))) {
          p = q;
          while (p < n && std::isdigit(static_cast<unsigned char>(FText[p]))) ++p;
        }
      }
      FToken.kind = tokNumber;
      FToken.text = FText.substr(FPos, p - FPos);
      FPos = p;
    } else if (IsNameStart(c)) {
      size_t p = FPos;
      while (p < n && IsNameChar(static_cast<unsigned char>(FText[p]))) ++p;
      FToken.kind = tokName;
      FToken.text = FText.substr(FPos, p - FPos);
      FPos = p;
    } else {
      // Two-character symbols are tried before single ones, otherwise "<=" would split into "<"
      // and "=". "!=" is turned into "<>" here, so the grammar knows one spelling of not equal.
      static const char* const two[] = {"<>", "<=", ">=", "!="};
      for (const char* t : two)
        if (FText.compare(FPos, 2, t) == 0) {
          FToken.kind = tokSymbol;
          FToken.text = std::strcmp(t, "!=") == 0 ? "<>" : t;
          FPos += 2;
          return;
        }
      // strchr also finds the closing zero of its list, which is why c itself is tested too.
      if (std::strchr("=<>()+-*/,", static_cast<char>(c)) && c) {
        FToken.kind = tokSymbol;
        FToken.text = String(1, static_cast<char>(c));
        ++FPos;
        return;
      }
      // Takes the whole UTF-8 unit, so the message doesn't show a character cut in the middle.
      size_t len = Utf8UnitLength(FText, FPos);
      DatabaseErrorFmt(SExprInvalidChar, {FText.substr(FPos, len)});
    }
  }

  bool IsKeyword(const char* kw) const {
    return FToken.kind == tokName && !FToken.quotedName && SameText(FToken.text, kw);
  }
  bool IsSymbol(const char* s) const { return FToken.kind == tokSymbol && FToken.text == s; }

  String TokenDescription() const {
    switch (FToken.kind) {
      case tokEnd: return SExprNothing;
      case tokString: return "'" + FToken.text + "'";
      default: return "'" + FToken.text + "'";
    }
  }

  // --- grammar ---
  NodePtr OrExpr() {
    NodePtr left = AndExpr();
    while (IsKeyword("OR")) {
      Next();
      NodePtr right = AndExpr();
      // Logical() is applied once an OR is really there. A lone operand goes back untouched, so a
      // bare field in parentheses or as a function argument remains a value: "A OR B" becomes (A =
      // TRUE) OR (B = TRUE), but UPPER(A) keeps A.
      left = Binary(coOR, Logical(std::move(left)), Logical(std::move(right)));
    }
    return left;
  }

  NodePtr AndExpr() {
    NodePtr left = NotExpr();
    while (IsKeyword("AND")) {
      Next();
      NodePtr right = NotExpr();
      left = Binary(coAND, Logical(std::move(left)), Logical(std::move(right)));
    }
    return left;
  }

  NodePtr NotExpr() {
    if (IsKeyword("NOT")) {
      Next();
      Nested nested(*this);
      // NOT takes a whole comparison as its operand, so "NOT A = 1" means NOT (A = 1). Recursing
      // into NotExpr() also allows NOT NOT.
      NodePtr operand = Logical(NotExpr());
      NodePtr n = New(nodeUNARY, coNOT);
      n->args.push_back(std::move(operand));
      return n;
    }
    return Compare();
  }

  NodePtr Compare() {
    NodePtr left = Additive();
    static const struct {
      const char* sym;
      TCANOperator op;
    } ops[] = {{"=", coEQ}, {"<>", coNE}, {"<", coLT}, {">", coGT}, {"<=", coLE}, {">=", coGE}};
    for (const auto& o : ops) {
      if (!IsSymbol(o.sym)) continue;
      Next();
      // NULL is reserved and Factor() would refuse it, so it has to be caught before the right
      // side is parsed. "= NULL" and "<> NULL" become the same blank tests as IS NULL and IS NOT
      // NULL.
      if (IsKeyword("NULL")) {
        if (o.op != coEQ && o.op != coNE) DatabaseError(SExprBadNullTest);
        Next();
        NodePtr n = New(nodeUNARY, o.op == coEQ ? coISBLANK : coNOTBLANK);
        n->args.push_back(std::move(left));
        return n;
      }
      NodePtr right = Additive();
      return Comparison(o.op, std::move(left), std::move(right));
    }
    if (IsKeyword("IS")) {
      Next();
      bool negate = false;
      if (IsKeyword("NOT")) {
        negate = true;
        Next();
      }
      if (!IsKeyword("NULL")) DatabaseErrorFmt(SExprExpected, {TokenDescription()});
      Next();
      NodePtr n = New(nodeUNARY, negate ? coNOTBLANK : coISBLANK);
      n->args.push_back(std::move(left));
      return n;
    }
    bool negate = false;
    // After an operand, NOT can only introduce LIKE or IN. The positive test is built first and
    // wrapped in a NOT node at the end.
    if (IsKeyword("NOT")) {
      negate = true;
      Next();
      if (!IsKeyword("LIKE") && !IsKeyword("IN")) DatabaseErrorFmt(SExprExpected, {TokenDescription()});
    }
    NodePtr result;
    if (IsKeyword("LIKE")) {
      Next();
      NodePtr right = Additive();
      result = Comparison(coLIKE, std::move(left), std::move(right));
    } else if (IsKeyword("IN")) {
      Next();
      if (!IsSymbol("(")) DatabaseErrorFmt(SExprNoLParen, {TokenDescription()});
      Next();
      if (IsSymbol(")")) DatabaseError(SExprEmptyInList);
      NodePtr list = New(nodeLISTELEM, coLISTELEM2);
      for (;;) {
        NodePtr item = Additive();
        // Each item is typed against the left side on its own, so in a test on a date field every
        // quoted date is converted. This must happen while left still owns its node, before
        // Binary() takes it over.
        TypeConstant(*item, left.get());
        list->args.push_back(std::move(item));
        if (IsSymbol(",")) {
          Next();
          continue;
        }
        if (!IsSymbol(")")) DatabaseErrorFmt(SExprNoRParenOrComma, {TokenDescription()});
        Next();
        break;
      }
      result = Binary(coIN, std::move(left), std::move(list));
    } else {
      return left;
    }
    if (negate) {
      NodePtr n = New(nodeUNARY, coNOT);
      n->args.push_back(std::move(result));
      return n;
    }
    return result;
  }

  NodePtr Additive() {
    NodePtr left = Term();
    while (IsSymbol("+") || IsSymbol("-")) {
      TCANOperator op = IsSymbol("+") ? coADD : coSUB;
      Next();
      // Each result becomes the left operand of the next, so operators of one level group from the
      // left: "10 - 4 - 3" is (10 - 4) - 3. Term() works the same way and binds tighter because it
      // is called from here.
      left = Binary(op, std::move(left), Term());
    }
    return left;
  }

  NodePtr Term() {
    NodePtr left = Factor();
    while (IsSymbol("*") || IsSymbol("/")) {
      TCANOperator op = IsSymbol("*") ? coMUL : coDIV;
      Next();
      left = Binary(op, std::move(left), Factor());
    }
    return left;
  }

  NodePtr Factor() {
    // The sign stays a node of its own over the operand and isn't folded into the constant. It
    // binds tighter than "*", so "-2 * 3" is (-2) * 3.
    if (IsSymbol("-")) {
      Next();
      Nested nested(*this);
      NodePtr operand = Factor();
      NodePtr n = New(nodeUNARY, coMINUS);
      n->args.push_back(std::move(operand));
      return n;
    }
    if (IsSymbol("(")) {
      Next();
      Nested nested(*this);
      NodePtr inner = OrExpr();
      if (!IsSymbol(")")) DatabaseErrorFmt(SExprNoRParen, {TokenDescription()});
      Next();
      return inner;
    }
    switch (FToken.kind) {
      case tokString: {
        // StringConst() doesn't count its node, so it is counted here.
        Count();
        NodePtr n = StringConst(FToken.text);
        Next();
        return n;
      }
      case tokNumber: {
        NodePtr n = NumberConst(FToken.text);
        Next();
        return n;
      }
      case tokName: {
        if (!FToken.quotedName && (SameText(FToken.text, "TRUE") || SameText(FToken.text, "FALSE"))) {
          NodePtr n = New(nodeCONST, coCONST2);
          n->dataType = ftBoolean;
          n->value = Bytes<uint16_t>(SameText(FToken.text, "TRUE") ? 1 : 0);
          Next();
          return n;
        }
        // A reserved word here means that an operand is missing, as in "A = AND". Without this
        // test it would be looked up as a field name.
        if (!FToken.quotedName && IsReserved(FToken.text)) DatabaseErrorFmt(SExprExpected, {TokenDescription()});
        String name = FToken.text;
        bool quoted = FToken.quotedName;
        Next();
        // The token after the name decides between function and field, which is why the name is
        // saved before Next() replaces it.
        if (!quoted && IsSymbol("(")) return Function(name);
        return FieldNode(name);
      }
      default:
        DatabaseErrorFmt(SExprExpected, {TokenDescription()});
    }
  }

  static bool IsReserved(const String& s) {
    static const char* const words[] = {"AND", "OR", "NOT", "IS", "NULL", "IN", "LIKE"};
    for (const char* w : words)
      if (SameText(s, w)) return true;
    return false;
  }

  // Entered with the opening parenthesis as the current token. UPPER and LOWER with one argument
  // become unary operators, which Comparison() recognises as strings. Any other call becomes a
  // function node under its upper-case name, its operand being the single argument itself or a
  // list of none, two or more. Function names aren't checked here.
  NodePtr Function(const String& name) {
    Next();  // "("
    Nested nested(*this);
    std::vector<NodePtr> args;
    if (!IsSymbol(")")) {
      for (;;) {
        args.push_back(OrExpr());
        if (IsSymbol(",")) {
          Next();
          continue;
        }
        if (!IsSymbol(")")) DatabaseErrorFmt(SExprNoRParenOrComma, {TokenDescription()});
        break;
      }
    }
    Next();  // ")"
    String upper = UpperCase(name);
    if ((upper == "UPPER" || upper == "LOWER") && args.size() == 1) {
      NodePtr n = New(nodeUNARY, upper == "UPPER" ? coUPPER : coLOWER);
      n->args.push_back(std::move(args[0]));
      return n;
    }
    NodePtr n = New(nodeFUNC, coFUNC2);
    n->name = upper;
    if (args.size() == 1) {
      n->args.push_back(std::move(args[0]));
    } else {
      NodePtr list = New(nodeLISTELEM, coLISTELEM2);
      for (auto& a : args) list->args.push_back(std::move(a));
      n->args.push_back(std::move(list));
    }
    return n;
  }

  // With a dataset, the field must exist and be a data or internally calculated one, and the node
  // takes the field's own spelling of the name, its number and its type. Without one, the name is
  // kept as written and its type stays unknown.
  NodePtr FieldNode(const String& name) {
    NodePtr n = New(nodeFIELD, coFIELD2);
    n->name = name;
    if (FDataSet) {
      TField* f = FDataSet->FindField(name);
      if (!f) DatabaseErrorFmt(SFieldNotFound, {name});
      if (f->FieldKind() != fkData && f->FieldKind() != fkInternalCalc) DatabaseErrorFmt(SExprBadField, {name});
      n->name = f->FieldName();
      n->fieldNo = f->FieldNo();
      n->fieldType = f->DataType();
    }
    return n;
  }

  NodePtr NumberConst(const String& text) {
    NodePtr n = New(nodeCONST, coCONST2);
    bool integral = text.find_first_of(".eE") == String::npos;
    int64_t i64 = 0;
    // Whole numbers that fit 32 bits stay integers and the others become doubles: 2147483647 is
    // ftInteger, 2147483648 is ftFloat. As the sign is parsed apart, -2147483648 is a minus over a
    // double.
    if (integral && TryStrToInt64(text, i64) && i64 >= INT32_MIN && i64 <= INT32_MAX) {
      n->dataType = ftInteger;
      n->value = Bytes<int32_t>(static_cast<int32_t>(i64));
    } else {
      TFormatSettings fs = FormatSettings();
      // Numbers written in the expression use a point whatever the user's settings are, since the
      // tokenizer accepts no other separator.
      fs.DecimalSeparator = '.';
      double d;
      if (!TryStrToFloat(text, d, fs)) DatabaseErrorFmt(SExprExpected, {"'" + text + "'"});
      n->dataType = ftFloat;
      n->value = Bytes<double>(d);
    }
    n->text = text;
    return n;
  }

  // A bare Boolean field stands for "field = TRUE"; any other bare field is an error.
  NodePtr Logical(NodePtr n) {
    // Only a node that is itself a field is changed; comparisons, constants and arithmetic pass
    // through as they are. Without a dataset the type is unknown, and the field is taken to be
    // Boolean.
    if (n->cls != nodeFIELD) return n;
    if (FDataSet && n->fieldType != ftBoolean) DatabaseErrorFmt(SExprNotBoolean, {n->name});
    NodePtr t = New(nodeCONST, coCONST2);
    t->dataType = ftBoolean;
    t->value = Bytes<uint16_t>(1);
    return Binary(coEQ, std::move(n), std::move(t));
  }

  NodePtr Binary(TCANOperator op, NodePtr left, NodePtr right) {
    NodePtr n = New(nodeBINARY, op);
    n->args.push_back(std::move(left));
    n->args.push_back(std::move(right));
    return n;
  }

  // Gives a string constant the type of the field it is compared with (dates, numbers, Booleans).
  void TypeConstant(Node& c, const Node* other) {
    // Acts on string constants facing a field and on nothing else. A constant that was already
    // converted is no longer ftString, so a second call leaves it alone.
    if (!other || other->cls != nodeFIELD || c.cls != nodeCONST || c.dataType != ftString) return;
    TFieldType t = other->fieldType;
    try {
      // The layout depends on the type: a date is a 32-bit day number, a time is 32-bit
      // milliseconds since midnight, and a date with time is a double in milliseconds.
      // ExprConstValue reverses each of these.
      if (IsDateType(t)) {
        TDateTime dt = t == ftDate ? StrToDate(c.text) : t == ftTime ? StrToTime(c.text) : StrToDateTime(c.text);
        TTimeStamp ts = DateTimeToTimeStamp(dt);
        c.dataType = t;
        if (t == ftDate) c.value = Bytes<int32_t>(ts.Date);
        else if (t == ftTime) c.value = Bytes<int32_t>(ts.Time);
        else c.value = Bytes<double>(TimeStampToMSecs(ts));
      } else if (t == ftBoolean) {
        if (SameText(c.text, "TRUE") || SameText(c.text, "FALSE")) {
          c.dataType = ftBoolean;
          c.value = Bytes<uint16_t>(SameText(c.text, "TRUE") ? 1 : 0);
        } else {
          DatabaseError(SExprTypeMis);
        }
      } else if (IsNumericType(t)) {
        double d;
        // No format settings are passed here, unlike in NumberConst(), where the decimal point is
        // fixed.
        if (!TryStrToFloat(c.text, d)) DatabaseError(SExprTypeMis);
        c.dataType = ftFloat;
        c.value = Bytes<double>(d);
      }
    } catch (EConvertError& e) {
      DatabaseError(e.Message());
    }
  }

  NodePtr Comparison(TCANOperator op, NodePtr left, NodePtr right) {
    // Either side may hold the constant, so both directions are tried. This comes before the
    // string test below: a quoted date facing a date field is by then a date and neither case nor
    // "*" applies to it.
    TypeConstant(*right, left.get());
    TypeConstant(*left, right.get());
    auto isStringOperand = [](const Node& n) {
      return (n.cls == nodeCONST && n.dataType == ftString) || (n.cls == nodeFIELD && IsStringType(n.fieldType)) ||
             (n.cls == nodeUNARY && (n.op == coUPPER || n.op == coLOWER));
    };
    bool stringCompare = isStringOperand(*left) || isStringOperand(*right);
    uint16_t partial = 0;
    // A trailing "*" asks for a prefix match in = and <>, unless foNoPartialCompare is set: Name =
    // 'Smi*' is stored as 'Smi' with a partial length of 3. LIKE keeps its pattern unchanged.
    if ((op == coEQ || op == coNE) && !FOptions.Contains(foNoPartialCompare)) {
      for (Node* c : {right.get(), left.get()}) {
        if (c->cls == nodeCONST && c->dataType == ftString && !c->text.empty() && c->text.back() == '*') {
          // The shortened text is copied out before the node is overwritten in place. The node
          // keeps its position in the tree and adds nothing to the count.
          String head = c->text.substr(0, c->text.size() - 1);
          *c = std::move(*StringConst(head));
          partial = static_cast<uint16_t>(Utf8Length(head));
          break;
        }
      }
    }
    bool caseInsensitive = FOptions.Contains(foCaseInsensitive) && stringCompare;
    // A compare node is used just where its two extra settings matter. Other cases, including <
    // and > on strings, become plain binary nodes.
    if ((op == coEQ || op == coNE || op == coLIKE) && stringCompare && (caseInsensitive || partial > 0)) {
      NodePtr n = New(nodeCOMPARE, op);
      n->caseInsensitive = caseInsensitive;
      n->partialLen = partial;
      n->args.push_back(std::move(left));
      n->args.push_back(std::move(right));
      return n;
    }
    return Binary(op, std::move(left), std::move(right));
  }

  // Borrowed, and may be null; fields are then neither looked up nor checked.
  TDataSet* FDataSet;
  String FText;
  TFilterOptions FOptions;
  TParserOptions FParserOptions;
  size_t FPos = 0;
  Token FToken;
  size_t FNodes = 0;
  int FDepth = 0;
};

// Serialises the tree: the root first, each node followed by the nodes it refers to.
class Writer {
public:
  std::vector<uint8_t> nodes;
  std::vector<uint8_t> literals;
  uint16_t count = 0;

  // Writes a node and everything below it, and returns the node's offset within the node area. For
  // A = 1 the comparison takes 12 bytes at 0, the field 12 at 12 and the constant 14 at 24, so the
  // area is 38 bytes long with a count of 3.
  uint16_t Put(const Node& n) {
    // The number of 16-bit operands after the 8-byte head. It has to match what the second switch
    // pushes, because the space is reserved before the operands are known.
    size_t operands = 0;
    switch (n.cls) {
      case nodeUNARY: operands = 1; break;
      case nodeBINARY: operands = 2; break;
      case nodeCOMPARE: operands = 4; break;
      case nodeFIELD: operands = 2; break;
      case nodeCONST: operands = 3; break;
      case nodeFUNC: operands = 2; break;
      case nodeLISTELEM: operands = 1 + n.args.size(); break;
      default: break;
    }
    size_t at = nodes.size();
    // Keeps every offset that Put() returns within 16 bits.
    if (at + 8 + 2 * operands > 0xFFFF) DatabaseError(SExprTooLong);
    // The node's space is claimed before its children are written, which puts the root at offset 0
    // and parents ahead of their children.
    nodes.resize(at + 8 + 2 * operands, 0);
    ++count;
    PutU32(at, n.cls);
    PutU32(at + 4, n.op);
    // The operands are gathered first and stored once the children are done. The recursion grows
    // the vector and may move it, so only the offset stays valid, not a pointer into it.
    std::vector<uint16_t> ops;
    switch (n.cls) {
      case nodeUNARY:
        ops.push_back(Put(*n.args[0]));
        break;
      case nodeBINARY:
        ops.push_back(Put(*n.args[0]));
        ops.push_back(Put(*n.args[1]));
        break;
      case nodeCOMPARE:
        // The first two operands are plain values, the case flag and the prefix length; the node
        // offsets come after them.
        ops.push_back(n.caseInsensitive ? 1 : 0);
        ops.push_back(n.partialLen);
        ops.push_back(Put(*n.args[0]));
        ops.push_back(Put(*n.args[1]));
        break;
      case nodeFIELD:
        ops.push_back(static_cast<uint16_t>(n.fieldNo));
        ops.push_back(Literal(n.name.data(), n.name.size(), true));
        break;
      case nodeCONST:
        ops.push_back(n.dataType);
        ops.push_back(static_cast<uint16_t>(n.value.size()));
        // No zero is added here: a string constant already carries its own, and binary values have
        // a stated size.
        ops.push_back(Literal(n.value.data(), n.value.size(), false));
        break;
      case nodeFUNC:
        ops.push_back(Literal(n.name.data(), n.name.size(), true));
        ops.push_back(n.args.empty() ? Put(*MakeNode(nodeLISTELEM, coLISTELEM2)) : Put(*n.args[0]));
        break;
      case nodeLISTELEM:
        // The item count comes first, so a reader knows how many offsets follow. A list of three
        // items takes 8 + 2 * 4 = 16 bytes.
        ops.push_back(static_cast<uint16_t>(n.args.size()));
        for (const auto& a : n.args) ops.push_back(Put(*a));
        break;
      default:
        break;
    }
    for (size_t i = 0; i < ops.size(); ++i) PutU16(at + 8 + 2 * i, ops[i]);
    return static_cast<uint16_t>(at);
  }

private:
  void PutU16(size_t at, uint16_t v) {
    nodes[at] = static_cast<uint8_t>(v);
    nodes[at + 1] = static_cast<uint8_t>(v >> 8);
  }
  void PutU32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) nodes[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  // Appends to the literal area and returns the offset from its start. An offset past 16 bits
  // would be cut off here, but Build() then refuses the whole expression because its total is too
  // large.
  uint16_t Literal(const void* data, size_t size, bool terminate) {
    size_t at = literals.size();
    auto* b = static_cast<const uint8_t*>(data);
    literals.insert(literals.end(), b, b + size);
    if (terminate) literals.push_back(0);
    return static_cast<uint16_t>(at);
  }
};
}  // namespace

TExprParser::TExprParser(TDataSet* dataSet, const String& text, TFilterOptions options, TParserOptions parserOptions,
                         const String& fieldName, void*, const TFieldMap*)
    : FDataSet(dataSet), FText(text), FOptions(options), FParserOptions(parserOptions), FFieldName(fieldName) {
  Build();
}

TExprParser::~TExprParser() = default;

void TExprParser::SetExprParams(const String& text, TFilterOptions options, TParserOptions parserOptions,
                                const String& fieldName) {
  FText = text;
  FOptions = options;
  FParserOptions = parserOptions;
  FFieldName = fieldName;
  Build();
}

// Parses and writes everything into local storage and replaces FFilterData in the last step. When
// the expression is refused, the exception leaves the previous filter data as it was.
void TExprParser::Build() {
  Parser parser(FDataSet, FText, FOptions, FParserOptions);
  NodePtr root = parser.Parse();
  Writer w;
  w.Put(*root);
  size_t literalStart = CANEXPRSIZE + w.nodes.size();
  size_t total = literalStart + w.literals.size();
  // The total is stored in 16 bits. As it covers header, nodes and literals together, this test
  // also bounds each offset written before.
  if (total > 0xFFFF) DatabaseError(SExprTooLong);
  std::vector<uint8_t> data(total);
  auto put = [&](size_t at, uint16_t v) {
    data[at] = static_cast<uint8_t>(v);
    data[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  // The header is a row of 16-bit values, low byte first: version, total size, node count, header
  // size and start of the literals. Node offsets count from the end of the header, literal offsets
  // from literalStart.
  put(0, CANEXPRVERSION);
  put(2, static_cast<uint16_t>(total));
  put(4, w.count);
  put(6, CANEXPRSIZE);
  put(8, static_cast<uint16_t>(literalStart));
  std::memcpy(data.data() + CANEXPRSIZE, w.nodes.data(), w.nodes.size());
  if (!w.literals.empty()) std::memcpy(data.data() + literalStart, w.literals.data(), w.literals.size());
  FFilterData = std::move(data);
}

// Reads a name or string up to its closing zero. The end of the data stops it as well, and an
// offset beyond the end gives an empty string.
String ExprLiteralString(const std::vector<uint8_t>& data, uint16_t literalOffset) {
  size_t at = ExprLiteralStart(data) + literalOffset;
  String s;
  while (at < data.size() && data[at]) s += static_cast<char>(data[at++]);
  return s;
}

// Turns a constant node back into a value; node is an offset as returned by Writer::Put(). The
// three operands are type, size and literal offset. Types the parser doesn't write as constants
// end in an error, apart from ftFixedChar, which is read like a string.
Variant ExprConstValue(const std::vector<uint8_t>& data, uint16_t node) {
  auto type = static_cast<TFieldType>(ExprNodeOperand(data, node, 0));
  uint16_t size = ExprNodeOperand(data, node, 1);
  size_t at = ExprLiteralStart(data) + ExprNodeOperand(data, node, 2);
  if (at + size > data.size()) DatabaseError("Incorrectly formed filter expression");
  const uint8_t* p = data.data() + at;
  switch (type) {
    case ftString:
    case ftFixedChar:
      // The stored size includes the closing zero, which is left out: 'Smi' is stored as 4 bytes
      // and gives 3 characters.
      return Variant(String(reinterpret_cast<const char*>(p), size ? size - 1 : 0));
    case ftInteger: {
      int32_t v;
      // Literals are packed without padding, so a number may start at any offset. Copying it out
      // avoids an unaligned read.
      std::memcpy(&v, p, 4);
      return Variant(v);
    }
    case ftFloat: {
      double v;
      std::memcpy(&v, p, 8);
      return Variant(v);
    }
    case ftBoolean: {
      uint16_t v;
      std::memcpy(&v, p, 2);
      return Variant(v != 0);
    }
    case ftDate: {
      int32_t v;
      std::memcpy(&v, p, 4);
      // A date has no time of day, so the time part of the stamp is zero.
      return VarFromDateTime(TimeStampToDateTime(TTimeStamp{0, v}));
    }
    case ftTime: {
      int32_t v;
      std::memcpy(&v, p, 4);
      // A time is a fraction of a day: 43200000 ms / 86400000 gives 0.5, which is noon.
      return VarFromDateTime(static_cast<double>(v) / MSecsPerDay);
    }
    case ftDateTime: {
      double v;
      std::memcpy(&v, p, 8);
      return VarFromDateTime(TimeStampToDateTime(MSecsToTimeStamp(v)));
    }
    default:
      DatabaseError("Incorrectly formed filter expression");
  }
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TExprParser)

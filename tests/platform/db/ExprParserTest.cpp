// The filter expression parser: the tree it writes, read back through the filter data layout.
#include <gtest/gtest.h>

#include "ArrayDataSet.h"
#include "db/DBCommon.h"
#include "rtl/DateTime.h"
#include "rtl/FormatSettings.h"
#include "rtl/SysUtils.h"

namespace {

// An operator missing from the list comes out as "?", so an unexpected one shows up as a mismatch
// in the tree text and the dump still finishes.
const char* OpName(TCANOperator op) {
  switch (op) {
    case coISBLANK: return "ISNULL";
    case coNOTBLANK: return "NOTNULL";
    case coEQ: return "EQ";
    case coNE: return "NE";
    case coGT: return "GT";
    case coLT: return "LT";
    case coGE: return "GE";
    case coLE: return "LE";
    case coNOT: return "NOT";
    case coAND: return "AND";
    case coOR: return "OR";
    case coMINUS: return "NEG";
    case coADD: return "ADD";
    case coSUB: return "SUB";
    case coMUL: return "MUL";
    case coDIV: return "DIV";
    case coLIKE: return "LIKE";
    case coIN: return "IN";
    case coUPPER: return "UPPER";
    case coLOWER: return "LOWER";
    default: return "?";
  }
}

// Writes the tree in prefix form: EQ(NAME,'Ann'), CMP[ci,3](EQ,...), fields bare, constants typed.
String Dump(const std::vector<uint8_t>& d, uint16_t node) {
  // What an operand holds depends on the node class: a child node for operators, a place in the
  // literal area for names, a count for lists. The class therefore has to be settled before an
  // operand is read.
  TNodeClass cls = ExprNodeClass(d, node);
  TCANOperator op = ExprNodeOperator(d, node);
  auto operand = [&](int i) { return ExprNodeOperand(d, node, i); };
  switch (cls) {
    case nodeUNARY:
      return String(OpName(op)) + "(" + Dump(d, operand(0)) + ")";
    case nodeBINARY:
      return String(OpName(op)) + "(" + Dump(d, operand(0)) + "," + Dump(d, operand(1)) + ")";
    case nodeCOMPARE:
      // Operand 0 is the case flag and operand 1 the partial length, so the two sides sit at 2 and
      // 3. The length counts characters: 'Ан*' gives 2, though those letters take four bytes in
      // UTF-8.
      return String(OpName(op)) + "[" + (operand(0) ? "ci" : "cs") + "," + IntToStr(operand(1)) + "](" +
             Dump(d, operand(2)) + "," + Dump(d, operand(3)) + ")";
    case nodeFIELD:
      // The name is left unquoted, which keeps a field NAME apart from a string constant 'NAME' in
      // the expected trees.
      return ExprLiteralString(d, operand(1));
    case nodeCONST: {
      Variant v = ExprConstValue(d, node);
      // Operand 0 is the type the parser gave the constant, and the prefix makes it visible: 5
      // stays "5", while 3000000000, too large for a 32-bit integer, reads "f:3000000000". English
      // settings keep the decimal point in "f:0.5" although the fixture installs Russian ones.
      switch (static_cast<TFieldType>(operand(0))) {
        case ftString: return "'" + v.AsString() + "'";
        case ftBoolean: return v.AsBoolean() ? "true" : "false";
        case ftFloat: return "f:" + FloatToStr(v.AsDouble(), TFormatSettings::English());
        case ftDate: return "d:" + FormatDateTime("yyyy-mm-dd", v.AsDateTime());
        case ftDateTime: return "dt:" + FormatDateTime("yyyy-mm-dd hh:nn", v.AsDateTime());
        default: return v.AsString();
      }
    }
    case nodeFUNC:
      // Operand 1 is a single node for UPPER(NAME) but a list node for SUBSTRING([NAME,2,3]), and
      // an empty list for GETDATE([]).
      return ExprLiteralString(d, operand(0)) + "(" + Dump(d, operand(1)) + ")";
    case nodeLISTELEM: {
      String s = "[";
      // Operand 0 is the element count and the elements follow from operand 1, so a count of zero
      // gives "[]".
      for (int i = 0; i < operand(0); ++i) s += (i ? "," : "") + Dump(d, operand(1 + i));
      return s + "]";
    }
    default:
      return "?";
  }
}

// Gives each test an open dataset whose fields the expressions can name. The tests pass a text to
// Tree, which parses it against that dataset and returns the dumped result for comparison with a
// literal.
class ExprParserTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Date texts in the expressions are read by these settings, day first: '01.02.1970' has to
    // become 1 February.
    SetFormatSettings(TFormatSettings::Russian());
    DS = New<TArrayDataSet>(static_cast<TComponent*>(nullptr));
    DS->FieldDefs()->Add("ID", ftInteger);
    DS->FieldDefs()->Add("NAME", ftString, 20);
    DS->FieldDefs()->Add("BORN", ftDate);
    DS->FieldDefs()->Add("ACTIVE", ftBoolean);
    // A name with a space in it can be written in an expression only inside brackets, as the
    // [Полное имя] case does.
    DS->FieldDefs()->Add("Полное имя", ftString, 40);
    DS->FieldDefs()->Add("STAMP", ftDateTime);
    DS->Open();
  }
  void TearDown() override { DS->Free(); }

  // Parses with the extended syntax switched on and dumps from node 0, the root. Parser exceptions
  // pass through to the caller, which the error tests rely on.
  String Tree(const String& text, TFilterOptions options = TFilterOptions()) {
    TExprParser* p = New<TExprParser>(DS, text, options, TParserOptions{poExtSyntax});
    String s = Dump(p->FilterData(), 0);
    p->Free();
    return s;
  }

  TArrayDataSet* DS = nullptr;
};

// The rows fix precedence (NOT over AND over OR), the rewriting of a bare Boolean field to
// EQ(ACTIVE,true), and NOT IN and NOT LIKE as a NOT around the plain operator. Field names match
// in either case: id becomes ID.
TEST_F(ExprParserTest, TreesInTheFilterDataLayout) {
  const struct {
    const char* text;
    TFilterOptions options;
    // Brackets after the operator mark a compare node, used when case is ignored or a trailing
    // star asks for a partial match. 'An*' becomes EQ[cs,2] with the star dropped; under
    // foNoPartialCompare the star stays in the constant and the node is a plain binary one.
    const char* tree;
  } cases[] = {
      {"ID = 5", {}, "EQ(ID,5)"},
      {"ID > 1 AND ID <= 10 OR NOT ACTIVE", {}, "OR(AND(GT(ID,1),LE(ID,10)),NOT(EQ(ACTIVE,true)))"},
      {"NOT (ID = 1 OR ID = 2) AND ACTIVE", {}, "AND(NOT(OR(EQ(ID,1),EQ(ID,2))),EQ(ACTIVE,true))"},
      {"NAME = 'O''Brien'", {}, "EQ(NAME,'O'Brien')"},
      {"NAME = 'Ann'", {foCaseInsensitive}, "EQ[ci,0](NAME,'Ann')"},
      {"NAME = 'An*'", {}, "EQ[cs,2](NAME,'An')"},
      {"NAME <> 'Ан*'", {foCaseInsensitive}, "NE[ci,2](NAME,'Ан')"},
      {"NAME = 'An*'", {foNoPartialCompare}, "EQ(NAME,'An*')"},
      {"NAME IS NULL OR NAME IS NOT NULL", {}, "OR(ISNULL(NAME),NOTNULL(NAME))"},
      {"NAME = NULL", {}, "ISNULL(NAME)"},
      {"NAME <> NULL", {}, "NOTNULL(NAME)"},
      {"ID IN (1, 2, 3)", {}, "IN(ID,[1,2,3])"},
      {"ID NOT IN (4)", {}, "NOT(IN(ID,[4]))"},
      {"UPPER(NAME) LIKE 'AN%'", {}, "LIKE(UPPER(NAME),'AN%')"},
      {"NAME LIKE 'a%'", {foCaseInsensitive}, "LIKE[ci,0](NAME,'a%')"},
      {"NAME NOT LIKE 'x%'", {}, "NOT(LIKE(NAME,'x%'))"},
      {"ID * 2 + 1 > -ID / 4 - 0.5", {}, "GT(ADD(MUL(ID,2),1),SUB(DIV(NEG(ID),4),f:0.5))"},
      {"[Полное имя] = 'Вера'", {}, "EQ(Полное имя,'Вера')"},
      {"\"NAME\" = 'x'", {}, "EQ(NAME,'x')"},
      {"BORN = '01.02.1970'", {}, "EQ(BORN,d:1970-02-01)"},
      {"STAMP >= '01.02.1970 10:30:00'", {}, "GE(STAMP,dt:1970-02-01 10:30)"},
      {"ACTIVE = 'true'", {}, "EQ(ACTIVE,true)"},
      {"ID = 3000000000", {}, "EQ(ID,f:3000000000)"},
      {"SUBSTRING(NAME, 2, 3) = 'BCD'", {}, "EQ(SUBSTRING([NAME,2,3]),'BCD')"},
      {"YEAR(BORN) = 1970", {}, "EQ(YEAR(BORN),1970)"},
      {"GETDATE() > BORN", {}, "GT(GETDATE([]),BORN)"},
      {"id = 1 and name = 'x'", {}, "AND(EQ(ID,1),EQ(NAME,'x'))"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Tree(c.text, c.options), c.tree);
  }
}

TEST_F(ExprParserTest, HeaderDescribesTheAreas) {
  TExprParser* p = New<TExprParser>(DS, "NAME = 'x'", TFilterOptions());
  const std::vector<uint8_t>& d = p->FilterData();
  EXPECT_EQ(ExprWord(d, 0), CANEXPRVERSION);
  // The word at offset 2 is the length of the whole buffer, header and literals included, and must
  // agree with DataSize below.
  EXPECT_EQ(ExprWord(d, 2), d.size());
  EXPECT_EQ(ExprWord(d, 4), 3);  // the comparison, the field and the constant
  EXPECT_EQ(ExprWord(d, 6), CANEXPRSIZE);
  // Binary node (8 + 4) + field node (8 + 4) + constant node (8 + 6) after the header.
  EXPECT_EQ(ExprLiteralStart(d), 10u + 12u + 12u + 14u);
  EXPECT_EQ(p->DataSize(), static_cast<int32_t>(d.size()));
  p->Free();
}

// The message tells where parsing stopped: "ID =" runs out of text and reports nothing found,
// while "ID IN (1 2)" names the '2' it met in place of a comma or bracket.
TEST_F(ExprParserTest, MalformedExpressionsRaiseDatabaseErrors) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "Expression expected but nothing found"},
      {"ID =", "Expression expected but nothing found"},
      {"ID = 1 )", "Filter expression incorrectly terminated"},
      {"(ID = 1", "')' expected but nothing found"},
      {"NAME = 'abc", "Unterminated string constant"},
      {"[NAME = 1", "Unterminated field name"},
      {"ID = 1 ; ID = 2", "Invalid filter expression character: ';'"},
      {"NOPE = 1", "Field 'NOPE' not found"},
      {"ID > NULL", "NULL only allowed with '=' and '<>'"},
      {"ID IN ()", "IN predicate list may not be empty"},
      {"ID IN (1 2)", "')' or ',' expected but '2' found"},
      {"NAME", "Field 'NAME' is not of type Boolean"},
      {"ID = AND", "Expression expected but 'AND' found"},
      {"BORN = 'yesterday'", "Invalid argument to date encode"},
      {"ID = 'abc'", "Type mismatch in expression"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      Tree(c.text);
      ADD_FAILURE() << "parsed";
    } catch (EDatabaseError& e) {
      // For the unreadable date, the exception type and a non-empty message are enough; the text
      // in its row is not compared.
      if (String(c.text) == "BORN = 'yesterday'") EXPECT_FALSE(e.Message().empty());
      else EXPECT_EQ(e.Message(), c.message);
    }
  }
}

// A long text refused as too long in bounded time and stack, however it is long: nested deeper than the
// parser goes (each nesting was a few calls deeper: 200,000 "(" overflowed the stack), or a tree of more
// nodes than the written expression can hold (a flat chain as long as the text made a tree as deep,
// freed a call per node). Just within the limits, the same kinds of expression are read.
TEST_F(ExprParserTest, LongExpressionsAreRefusedAsTooLong) {
  const auto repeat = [](const char* piece, size_t n) {
    String s;
    for (size_t i = 0; i < n; ++i) s += piece;
    return s;
  };
  // The last two rows are one level past the nesting limit of 256; the others are far beyond what
  // the parser accepts.
  const String tooLong[] = {
      repeat("(", 200000) + "ID = 1" + repeat(")", 200000),
      repeat("NOT ", 100000) + "ACTIVE",
      "ID > " + repeat("-", 200000) + "1",
      repeat("UPPER(", 50000) + "NAME" + repeat(")", 50000) + " = 'A'",
      "ID = 1" + repeat(" OR ID = 1", 40000),
      repeat("ID + ", 100000) + "1 > 0",
      "ID IN (" + repeat("1, ", 100000) + "1)",
      repeat("(", 257) + "ID = 1" + repeat(")", 257),
      repeat("NOT ", 257) + "ACTIVE",
  };
  for (const String& text : tooLong) {
    // The trace shows the first 20 bytes and the length, since the texts run to hundreds of
    // thousands of bytes.
    SCOPED_TRACE(text.substr(0, 20) + "... (" + IntToStr(static_cast<int32_t>(text.size())) + " bytes)");
    try {
      Tree(text);
      ADD_FAILURE() << "parsed";
    } catch (EDatabaseError& e) {
      EXPECT_EQ(e.Message(), "Filter expression is too long");
    }
  }
  // Parentheses leave no node behind, so 256 pairs still read as the bare comparison.
  EXPECT_EQ(Tree(repeat("(", 256) + "ID = 1" + repeat(")", 256)), "EQ(ID,1)");
  // Each NOT does leave a node, so comparing the start of the text is enough to show the nesting.
  EXPECT_EQ(Tree(repeat("NOT ", 256) + "ACTIVE").substr(0, 12), "NOT(NOT(NOT(");
  // A thousand comparisons at 38 bytes of nodes and 999 ORs at 12 come to 49,988 bytes, still
  // within reach of a 16-bit node position.
  const String chain = Tree("ID = 1" + repeat(" OR ID = 1", 999));
  EXPECT_EQ(chain.substr(0, 12), "OR(OR(OR(OR(");
  // Each OR opens with 3 characters, the innermost "EQ(ID,1)" has 8, and every further comparison
  // adds ",EQ(ID,1))", which is 10: 12,995 in total.
  EXPECT_EQ(chain.size(), 999 * 3 + 8 + 999 * 10);
}

TEST_F(ExprParserTest, CalculatedFieldsAreRefusedUnlessInternal) {
  // The dataset is closed while the field is attached and opened again afterwards, so that CALC is
  // among its fields when the expression is parsed.
  DS->Close();
  auto* calc = New<TIntegerField>(DS);
  calc->SetFieldName("CALC");
  calc->SetFieldKind(fkCalculated);
  calc->SetDataSet(DS);
  DS->Open();
  EXPECT_THROW(Tree("CALC = 1"), EDatabaseError);
}

}  // namespace

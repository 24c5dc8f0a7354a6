/*
 * Runs TFIBQuery against a scratch Firebird database and checks what the server receives and what
 * comes back: typed parameters and fields, the scan and rewriting of SQL text, cursors,
 * transactions and row counts. QueryTest runs once per SQL dialect on a table with a column of
 * nearly every type, while the smaller fixtures build a table for one concern. The usual path is
 * to set the text, prepare, fill the parameters, execute, then read the fields of the current row.
 * Row counts are also tested below the query, by feeding ParseRecordsInfo and ReadRecordsInfo
 * real, damaged and invented server answers. Tables are committed before rows go into them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "FIBDatabaseTest.h"
#include "MutationLoop.h"
#include "dbaccess/FIBConditions.h"
#include "dbaccess/FIBDecimals.h"
#include "dbaccess/StrUtil.h"
#include "dbaccess/ZAZQuery.h"
#include "rtl/DateTime.h"
#include "rtl/FMTBcd.h"
#include "rtl/Filer.h"
#include "rtl/FormatSettings.h"
#include "rtl/ScopeExit.h"
#include "rtl/SysUtils.h"

namespace {

// One connection per dialect with a table of every column type.
class QueryTest : public scratch::DatabaseTest, public ::testing::WithParamInterface<int> {
protected:
  Owned Own;

  // Dialect 1 has neither BIGINT nor a separate TIME type, so BI shrinks to nine digits there and
  // TM is left out; B exists in dialect 3 alone. Tests that touch these columns must ask D3()
  // first.
  void SetUp() override {
    const int dialect = GetParam();
    OpenScratch("q.fdb", dialect);
    const String bigint = dialect == 3 ? "BIGINT" : "NUMERIC(9,0)";
    const String times = dialect == 3 ? "DT DATE, TM TIME, " : "DT DATE, ";
    ExecSQL(DB, TR,
            "CREATE TABLE ALLT (ID INTEGER NOT NULL PRIMARY KEY, S SMALLINT, I INTEGER, BI " + bigint +
                ", N2 NUMERIC(18,2), N4 NUMERIC(9,4), D DOUBLE PRECISION, F FLOAT, " + times +
                "TS TIMESTAMP, VC VARCHAR(40), CH CHAR(10), BL BLOB SUB_TYPE TEXT, BB BLOB" +
                (dialect == 3 ? ", B BOOLEAN" : "") + ")");
    // Firebird carries out table creation at commit, so the table can be used only from the next
    // transaction on. That transaction is started here and the test bodies rely on finding it
    // active.
    TR->Commit();
    TR->StartTransaction();
  }

  // Hides the fixture's own NewQuery so that every query of these tests is named Q1. The name
  // matters: tests of error texts look for "Q1" in the message.
  TFIBQuery* NewQuery(const String& sql) { return scratch::DatabaseTest::NewQuery(sql, "Q1"); }
  bool D3() const { return GetParam() == 3; }
};

TEST_P(QueryTest, EveryTypeWrittenThroughParametersAndReadBack) {
  TFIBQuery* ins = NewQuery(
      D3() ? "insert into ALLT (ID, S, I, BI, N2, N4, D, F, DT, TM, TS, VC, CH, BL, BB, B) values "
             "(:ID, :S, :I, :BI, :N2, :N4, :D, :F, :DT, :TM, :TS, :VC, :CH, :BL, :BB, :B)"
           : "insert into ALLT (ID, S, I, BI, N2, N4, D, F, DT, TS, VC, CH, BL, BB) values "
             "(:ID, :S, :I, :BI, :N2, :N4, :D, :F, :DT, :TS, :VC, :CH, :BL, :BB)");
  // A leap day with a time that ends in a quarter of a second, so that a lost day or lost
  // milliseconds would show when the value is read back.
  const TDateTime ts = EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 30, 250);
  ins->ParamByName("ID")->SetAsInteger(1);
  ins->ParamByName("S")->SetAsShort(-7);
  ins->ParamByName("I")->SetAsInteger(2000000000);
  // 9000000000000000001 is far above 2^53, so a detour through a double would lose its last digit.
  // The dialect 1 column is NUMERIC(9,0), hence the nine-digit value there.
  ins->ParamByName("BI")->SetAsInt64(D3() ? 9000000000000000001LL : 123456789);
  ins->ParamByName("N2")->SetAsCurrency(Currency::FromScaled(-15500));  // -1.55
  TBcd bcd;
  ScaledInt64ToBcd(4, bcd, 12345678);  // 1234.5678
  ins->ParamByName("N4")->SetAsBcd(bcd);
  ins->ParamByName("D")->SetAsDouble(2.5e10);
  ins->Prepare();  // the server's type decides how the text of a number is sent
  ins->ParamByName("F")->SetAsString("1,5");
  // A dialect 1 DATE also holds a time of day. The value is read back below as whole days in both
  // dialects, which shows that SetAsDate drops 13:45:30 before the server sees it.
  ins->ParamByName("DT")->SetAsDate(ts);
  if (D3()) ins->ParamByName("TM")->SetAsTime(0.5);
  ins->ParamByName("TS")->SetAsDateTime(ts);
  ins->ParamByName("VC")->SetAsString("Привет, мир");
  ins->ParamByName("CH")->SetAsString("абв");
  ins->ParamByName("BL")->SetAsString("Текст блоба");
  // 40000 bytes are more than a VARCHAR can carry, so this value can reach the row only as blob
  // contents.
  ins->ParamByName("BB")->SetAsString(String(40000, 'x'));
  if (D3()) ins->ParamByName("B")->SetAsBoolean(true);
  ins->ExecQuery();
  EXPECT_EQ(ins->GetRowsAffected(), 1);
  EXPECT_EQ(ins->SQLType(), SQLInsert);

  // A second row of NULLs through a variant.
  ins->ParamByName("ID")->SetAsVariant(Variant(2));
  for (const char* n : {"S", "I", "BI", "N2", "N4", "D", "F", "DT", "TS", "VC", "CH", "BL", "BB"})
    ins->ParamByName(n)->SetAsVariant(Null());
  if (D3()) {
    ins->ParamByName("TM")->SetIsNull(true);
    ins->ParamByName("B")->SetAsVariant(Null());
  }
  ins->ExecQuery();

  TFIBQuery* sel = NewQuery("select * from ALLT order by ID");
  sel->ExecQuery();
  // ExecQuery has already fetched the first row of the select, which is why the count is 1 and the
  // fields can be read without a FetchNext.
  ASSERT_FALSE(sel->Eof());
  EXPECT_EQ(sel->RecordCount(), 1);
  EXPECT_EQ(sel->FieldByName("S")->GetAsInteger(), -7);
  EXPECT_EQ(sel->FieldByName("I")->GetAsInt64(), 2000000000);
  EXPECT_EQ(sel->FieldByName("BI")->GetAsInt64(), D3() ? 9000000000000000001LL : 123456789);
  TFIBXSQLVAR* n2 = sel->FieldByName("N2");
  // Reading as an integer cuts the fraction towards zero: -1.55 gives -1, where rounding either to
  // the nearest or downwards would give -2.
  EXPECT_EQ(n2->GetAsInt64(), -1);
  EXPECT_EQ(n2->GetAsInteger(), -1);
  EXPECT_DOUBLE_EQ(n2->GetAsDouble(), -1.55);
  EXPECT_EQ(n2->GetAsCurrency().Value, -15500);
  // The expected text is made from the stored digits, -155 with two decimals, by the library's own
  // formatter, so the check does not depend on which decimal separator is in force.
  EXPECT_EQ(n2->GetAsString(), ScaledInt64ToStr(2, -155));
  // Dialect 3 stores NUMERIC(18,2) as a 64-bit integer with scale -2. Dialect 1 keeps a NUMERIC of
  // more than nine digits as a DOUBLE PRECISION, so type and scale are checked for dialect 3
  // alone.
  if (D3()) {
    EXPECT_EQ(n2->GetSQLType(), SQLTypeInt64);
    EXPECT_EQ(n2->GetSQLScale(), -2);
    EXPECT_EQ(BcdToStrDot(sel->FieldByName("N4")->GetAsBcd()), "1234.5678");
  }
  EXPECT_NEAR(sel->FieldByName("N4")->GetAsDouble(), 1234.5678, 1e-9);
  EXPECT_DOUBLE_EQ(sel->FieldByName("D")->GetAsDouble(), 2.5e10);
  EXPECT_FLOAT_EQ(sel->FieldByName("F")->GetAsFloat(), 1.5f);
  EXPECT_DOUBLE_EQ(sel->FieldByName("DT")->GetAsDateTime(), D3() ? std::trunc(ts) : std::trunc(ts));
  EXPECT_NEAR(sel->FieldByName("TS")->GetAsDateTime(), ts, 1e-8);
  if (D3()) {
    EXPECT_DOUBLE_EQ(sel->FieldByName("TM")->GetAsDateTime(), 0.5);
  }
  EXPECT_EQ(sel->FieldByName("VC")->GetAsString(), "Привет, мир");
  // CHAR(10) comes back padded with blanks, so only the start is compared; the three Cyrillic
  // letters take six bytes in UTF-8.
  EXPECT_EQ(sel->FieldByName("CH")->GetAsString().substr(0, 6), "абв");
  EXPECT_EQ(sel->FieldByName("BL")->GetAsString(), "Текст блоба");
  EXPECT_EQ(sel->FieldByName("BB")->GetAsString(), String(40000, 'x'));
  EXPECT_EQ(VarToStr(sel->FieldByName("VC")->GetAsVariant()), "Привет, мир");
  if (D3()) {
    TFIBXSQLVAR* b = sel->FieldByName("B");
    EXPECT_TRUE(b->GetSQLType() == SQLTypeBoolean64 || b->GetSQLType() == SQLTypeBoolean);
    EXPECT_TRUE(b->GetAsBoolean());
    EXPECT_EQ(b->GetAsString(), "True");
    EXPECT_TRUE(b->GetAsVariant().AsBoolean());
  }
  // The row holds a blob's identifier rather than its contents, and GetAsQuad gives that
  // identifier as it stands.
  const fbapi::ISC_QUAD blobId = sel->FieldByName("BL")->GetAsQuad();
  EXPECT_TRUE(blobId.gds_quad_high != 0 || blobId.gds_quad_low != 0);

  ASSERT_NE(sel->FetchNext(), nullptr);
  // Starts at 1 because column 0 is the key, the one column of this row with a value. A null reads
  // as a null variant but as an empty text, so GetIsNull is needed to tell it from a stored empty
  // string.
  for (int32_t i = 1; i < sel->GetFieldCount(); ++i) {
    TFIBXSQLVAR* v = sel->GetFieldByIndex(i);
    EXPECT_TRUE(v->GetIsNull()) << v->Name();
    EXPECT_TRUE(VarIsNull(v->GetAsVariant())) << v->Name();
    EXPECT_EQ(v->GetAsString(), "") << v->Name();
  }
  // Fetching past the last row gives nullptr and sets Eof. Doing it again is allowed, and the
  // count stays at the two rows really read.
  EXPECT_EQ(sel->FetchNext(), nullptr);
  EXPECT_TRUE(sel->Eof());
  EXPECT_EQ(sel->FetchNext(), nullptr);
  EXPECT_EQ(sel->RecordCount(), 2);
}

TEST_P(QueryTest, BlobIdentifiersCopiedBetweenRows) {
  TFIBQuery* ins = NewQuery("insert into ALLT (ID, BL) values (:ID, :BL)");
  ins->ParamByName("ID")->SetAsInteger(1);
  ins->ParamByName("BL")->SetAsString("первый");
  ins->ExecQuery();
  TFIBQuery* sel = NewQuery("select BL from ALLT where ID = 1");
  sel->ExecQuery();
  // The identifier is copied out by value, so it outlives the cursor closed on the next line.
  const fbapi::ISC_QUAD id = sel->FieldByName("BL")->GetAsQuad();
  sel->CloseCursor();
  ins->ParamByName("ID")->SetAsInteger(2);
  // The parameter gets the identifier of row 1's blob in place of any contents. Executing the
  // insert must leave row 2 with a blob that reads the same text.
  ins->ParamByName("BL")->SetAsQuad(id);
  ins->ExecQuery();
  TFIBQuery* check = NewQuery("select BL from ALLT where ID = 2");
  check->ExecQuery();
  EXPECT_EQ(check->FieldByName("BL")->GetAsString(), "первый");
}

TEST_P(QueryTest, FirstRowOnExecuteAndNullsBeforeFetch) {
  ExecSQL(DB, TR, "insert into ALLT (ID, I) values (1, 10)");
  ExecSQL(DB, TR, "insert into ALLT (ID, I) values (2, 20)");
  TFIBQuery* q = NewQuery("select I from ALLT order by ID");
  q->ExecQuery();
  EXPECT_EQ(q->RecordCount(), 1);
  EXPECT_EQ(q->Fields(0)->GetAsInteger(), 10);
  q->CloseCursor();
  // Without the automatic first fetch the cursor is open but stands before the first row: fields
  // read as null and the count is 0 until FetchNext is called.
  q->SetGoToFirstRecordOnExecute(false);
  q->ExecQuery();
  EXPECT_TRUE(q->Fields(0)->GetIsNull());
  EXPECT_EQ(q->RecordCount(), 0);
  ASSERT_NE(q->FetchNext(), nullptr);
  EXPECT_EQ(q->Fields(0)->GetAsInteger(), 10);
}

TEST_P(QueryTest, NamedParametersRepeatedAndNullRewrites) {
  ExecSQL(DB, TR, "insert into ALLT (ID, I, S) values (1, 5, 5)");
  ExecSQL(DB, TR, "insert into ALLT (ID, I, S) values (2, NULL, NULL)");
  ExecSQL(DB, TR, "insert into ALLT (ID, I, S) values (3, 7, 5)");
  TFIBQuery* q = NewQuery("select ID from ALLT where I = :A and S = :A order by ID");
  // A name used twice makes two entries, one for each place in the text, and a value set through
  // one of them shows in the other. With 5 in both places just row 1 matches, since row 3 has I =
  // 7 and row 2 holds nulls.
  ASSERT_EQ(q->Params()->Count(), 2);
  EXPECT_EQ(q->Params()->GetVar(0)->Name(), "A");
  EXPECT_EQ(q->Params()->GetVar(1)->Name(), "A");
  q->Params()->GetVar(1)->SetAsInteger(5);
  EXPECT_EQ(q->Params()->GetVar(0)->GetAsInteger(), 5);
  q->ExecQuery();
  EXPECT_EQ(q->FieldByName("ID")->GetAsInteger(), 1);
  EXPECT_EQ(q->FetchNext(), nullptr);

  TFIBQuery* n = NewQuery("select ID from ALLT where I = :p order by ID");
  // In SQL "I = NULL" is true for no row, so a comparison with a null parameter is sent as IS NULL
  // and finds row 2. The rewriting is not final: once the parameter is 7 again, the same query
  // compares normally and finds row 3.
  n->ParamByName("p")->SetIsNull(true);
  n->ExecQuery();
  EXPECT_NE(n->ExecText().find(" IS NULL "), String::npos);
  EXPECT_EQ(n->FieldByName("ID")->GetAsInteger(), 2);
  n->CloseCursor();
  n->ParamByName("p")->SetAsInteger(7);
  n->ExecQuery();
  EXPECT_EQ(n->FieldByName("ID")->GetAsInteger(), 3);

  // The rewriting covers "=", "<>" and "!=" where the parameter is the whole right side, brackets
  // allowed. ">=" has no form with NULL, and in ":p + 1" the parameter is only part of the
  // operand, so both go to the server as comparisons.
  struct Case {
    const char* sql;
    const char* expected;  // part of the text sent; empty: not rewritten
  } cases[] = {
      {"select ID from ALLT where I <> :p", " IS NOT NULL "},
      {"select ID from ALLT where I != :p", " IS NOT NULL "},
      {"select ID from ALLT where I >= :p", ""},
      {"select ID from ALLT where I = :p + 1", ""},
      {"select ID from ALLT where I = (:p)", " IS NULL "},
      {"select ID from ALLT where (I = (:p)) or ID = 1", " IS NULL "},
  };
  for (const Case& c : cases) {
    TFIBQuery* r = NewQuery(c.sql);
    // Looked up as "P" although the text says ":p": unquoted parameter names are found whatever
    // their case.
    r->ParamByName("P")->SetIsNull(true);
    r->Prepare();
    if (*c.expected) {
      EXPECT_NE(r->ExecText().find(c.expected), String::npos) << c.sql << " -> " << r->ExecText();
      // Once the comparison has become IS NULL or IS NOT NULL, no parameter marker may be left
      // over in the text sent.
      EXPECT_EQ(r->ExecText().find(':'), String::npos) << r->ExecText();
    } else {
      EXPECT_EQ(r->ExecText().find("NULL"), String::npos) << c.sql << " -> " << r->ExecText();
    }
    r->ExecQuery();  // the server accepts the text
  }
  TFIBQuery* keep = NewQuery("select ID from ALLT where I = :p");
  // The option turns the rewriting off. The null then travels as a value, the comparison is true
  // for no row, and the query is at its end at once.
  keep->SetOptions(TpZAZQueryOptions{qoNoForceIsNull});
  keep->ParamByName("P")->SetIsNull(true);
  keep->ExecQuery();
  EXPECT_EQ(keep->ExecText().find("NULL"), String::npos);
  EXPECT_TRUE(keep->Eof());
}

TEST_P(QueryTest, MacrosReplaceTextAndPrepareAgain) {
  ExecSQL(DB, TR, "insert into ALLT (ID, I, VC) values (1, 5, 'it''s')");
  // A macro stands between "@@" and "@", and what follows "%" is its default, so this one is named
  // cols and becomes "*" while no value is set. It is listed among the parameters, marked by
  // IsMacro.
  TFIBQuery* q = NewQuery("select @@cols%*@ from ALLT");
  ASSERT_EQ(q->Params()->Count(), 1);
  EXPECT_TRUE(q->Params()->GetVar(0)->IsMacro);
  q->ExecQuery();
  EXPECT_EQ(TrimStr(q->ExecText()), "select * from ALLT");
  EXPECT_GT(q->GetFieldCount(), 3);
  q->CloseCursor();
  // A macro's value becomes part of the statement itself, so a new one needs a new prepare. The
  // column count dropping to 2 shows that the old description was not kept.
  q->ParamByName("COLS")->SetAsString("ID, I");
  q->ExecQuery();
  EXPECT_EQ(q->GetFieldCount(), 2);
  EXPECT_EQ(q->FieldByName("I")->GetAsInteger(), 5);

  // The "#" after "%" asks for the value as a quoted string literal. A quote inside is doubled, so
  // it's is sent as 'it''s' and matches the stored row; without the doubling the literal would end
  // early.
  TFIBQuery* quoted = NewQuery("select ID from ALLT where VC = @@v%#abc@");
  quoted->ExecQuery();
  EXPECT_NE(quoted->ExecText().find("'abc'"), String::npos);
  EXPECT_TRUE(quoted->Eof());
  quoted->CloseCursor();
  quoted->ParamByName("V")->SetAsString("it's");
  quoted->ExecQuery();
  EXPECT_NE(quoted->ExecText().find("'it''s'"), String::npos);
  EXPECT_EQ(quoted->FieldByName("ID")->GetAsInteger(), 1);
}

TEST_P(QueryTest, ValuesSurviveTextChangesAndQuotedNames) {
  TFIBQuery* q = NewQuery("select * from ALLT where ID = :a");
  q->ParamByName("A")->SetAsInteger(42);
  // Setting new text scans it again and builds new parameters, with values carried over by name: A
  // keeps 42, and B, which did not exist before, starts as null.
  q->SQL()->SetText("select * from ALLT where ID = :a and I = :b");
  EXPECT_EQ(q->ParamByName("A")->GetAsInteger(), 42);
  EXPECT_TRUE(q->ParamByName("B")->GetIsNull());
  // A quoted parameter name keeps its case and its space. The stored name has no quotes, while the
  // lookup here passes them along.
  TFIBQuery* quoted = NewQuery("select * from ALLT where ID = :\"my Param\"");
  ASSERT_EQ(quoted->Params()->Count(), 1);
  EXPECT_EQ(quoted->Params()->GetVar(0)->Name(), "my Param");
  EXPECT_NE(quoted->FindParam("\"my Param\""), nullptr);
  // A minus sign followed by a parameter must not be taken for the start of a "--" comment, or P
  // would not be found.
  TFIBQuery* minus = NewQuery("select ID from ALLT where I = 10 - :p");
  EXPECT_NE(minus->FindParam("P"), nullptr);
}

TEST_P(QueryTest, ScanErrors) {
  // Starts from text that scans without error, so that the message caught in the loop comes from
  // the new text.
  TFIBQuery* q = NewQuery("select 1 from RDB$DATABASE");
  struct Case {
    const char* sql;
    const char* message;
  } cases[] = {{"select * from ALLT where ID = :A and VC = 'abc", "EOF in string detected"},
               {"select * from ALLT where ID = :A /* where", "EOF in comment detected"},
               {"select * from ALLT where ID = ? ", "Parameter name expected"}};
  for (const Case& c : cases) {
    // The error comes while the text is being set, since the scan for parameters runs then;
    // nothing has been prepared or sent to the server.
    const String msg = RaisedMessage([&] { q->SQL()->SetText(c.sql); });
    EXPECT_NE(msg.find(c.message), String::npos) << c.sql << ": " << msg;
    EXPECT_NE(msg.find("SQL Parse Error in :Q1"), String::npos) << msg;
  }
}

TEST_P(QueryTest, ExecuteBlockBodyKeepsItsVariables) {
  // Two places read ":x", but only the one in the header is a parameter of the statement. The one
  // in the body is a variable of the block and must reach the server untouched, hence a count of 1
  // and a result of 41 + 1 = 42.
  TFIBQuery* q = NewQuery("execute block (x integer = :x) returns (y integer) as begin y = :x + 1; suspend; end");
  ASSERT_EQ(q->Params()->Count(), 1);
  q->ParamByName("X")->SetAsInteger(41);
  q->ExecQuery();
  EXPECT_EQ(q->FieldByName("Y")->GetAsInteger(), 42);
}

TEST_P(QueryTest, ExecuteProcedureOutputs) {
  ExecSQL(DB, TR, "create procedure P2 (A integer) returns (B integer, C varchar(10)) as begin B = A * 2; C = 'ок'; end");
  // The procedure exists for later statements only after this commit, and the query needs a new
  // active transaction.
  TR->Commit();
  TR->StartTransaction();
  TFIBQuery* q = NewQuery("execute procedure P2 :A");
  q->ParamByName("A")->SetAsInteger(21);
  q->ExecQuery();
  EXPECT_EQ(q->SQLType(), SQLExecProcedure);
  EXPECT_EQ(q->FieldByName("B")->GetAsInteger(), 42);
  // ParamByName also finds an output of the procedure: C is no parameter in the text, which has
  // just A, yet its returned value is read through it.
  EXPECT_EQ(q->ParamByName("C")->GetAsString(), "ок");
}

TEST_P(QueryTest, AliasesNamesPlanAndRowsAffected) {
  for (int i = 1; i <= 5; ++i) ExecSQL(DB, TR, "insert into ALLT (ID, I) values (" + IntToStr(i) + ", 1)");
  TFIBQuery* q = NewQuery("select a.ID as NAME, a.I as NAME, 1, 2, 3 from ALLT a where a.ID = 1");
  q->Prepare();
  ASSERT_EQ(q->GetFieldCount(), 5);
  EXPECT_EQ(q->Fields(0)->Name(), "NAME");
  // Field names must be unique for a lookup by name, so the second column with the alias NAME gets
  // a number added and becomes NAME1.
  EXPECT_EQ(q->Fields(1)->Name(), "NAME1");
  EXPECT_EQ(q->Fields(2)->Name().substr(0, 2), D3() ? "CO" : "CO");  // server alias of a constant
  // ID is the primary key, so a plan for "ID = 1" is expected to go through its index.
  EXPECT_NE(q->GetPlan().find("INDEX"), String::npos) << q->GetPlan();
  EXPECT_EQ(q->GetPlan().substr(0, 4), "PLAN");
  EXPECT_EQ(q->FieldRelationAlias(0), "A");
  // Finds a column by the table and column it comes from, which works here although both selected
  // columns carry the alias NAME.
  EXPECT_NE(q->FieldByOrigin("ALLT", "I"), nullptr);
  EXPECT_THROW(q->FieldByName("MISSING"), EFIBClientError);
  TFIBQuery* u = NewQuery("update ALLT set I = 2 where ID > 2");
  u->ExecQuery();
  // Of the rows 1 to 5, the condition ID > 2 takes in 3, 4 and 5.
  EXPECT_EQ(u->GetRowsAffected(), 3);
  TFIBQuery* d = NewQuery("delete from ALLT where ID = 1");
  d->ExecQuery();
  EXPECT_EQ(d->GetRowsAffected(), 1);
  // The main table can be asked for without executing the statement, and no row is changed here.
  EXPECT_EQ(NewQuery("update ALLT set I = 1")->GetMainTable(), "ALLT");
}

// Numeric variants reach a scaled 64-bit column with every digit: decimals (FMTBcd), 64-bit and unsigned
// 32-bit integers, Currency and text. A double at the ends of the column is brought to its scale here, not by
// the server, whose double arithmetic rounds past the end and stores the value with the other sign.
class ParamVariantsTest : public scratch::DatabaseTest {
protected:
  void SetUp() override {
    OpenScratch("pv.fdb");
    ExecCommitted("CREATE TABLE PV (ID INTEGER NOT NULL PRIMARY KEY, N2 NUMERIC(18,2), N6 NUMERIC(18,6), BI BIGINT)");
  }
  // The column's digits, "<null>" for null, "-" for no row.
  String Stored(int32_t id, const char* column) {
    // Runs in the same transaction as the insert, so it sees rows that are not committed yet. The
    // cursor is closed before the text is handed back, as this is called several times for each
    // row.
    TFIBQuery* q = NewQuery("SELECT " + String(column) + " FROM PV WHERE ID = " + IntToStr(id));
    q->ExecQuery();
    const String v = q->Eof() ? String("-") : q->Fields(0)->GetIsNull() ? String("<null>") : BcdToStrDot(q->Fields(0)->GetAsBcd());
    q->CloseCursor();
    return v;
  }
};

TEST_F(ParamVariantsTest, NumericVariantsArriveWithEveryDigit) {
  // Fixed English settings make the point the decimal separator when the test's own texts are
  // parsed, whatever the process uses.
  const TFormatSettings en = TFormatSettings::English();
  auto bcd = [&](const char* text) { return VarFMTBcdCreate(StrToBcd(text, en)); };
  // Each case fills the three columns and gives the digits expected in them. The first two are the
  // very ends of a 64-bit integer at scales 2, 6 and 0. Currency holds four decimals, so its
  // largest value, 922337203685477.5807, arrives in the two decimals of N2 as 922337203685477.58.
  // 9007199254740993 is 2^53 + 1, which a double cannot hold.
  struct Case {
    Variant N2, N6, BI;
    const char *E2, *E6, *EB;
  } cases[] = {
      {bcd("92233720368547758.07"), bcd("9223372036854.775807"), Variant(INT64_MAX), "92233720368547758.07",
       "9223372036854.775807", "9223372036854775807"},
      {bcd("-92233720368547758.08"), bcd("-9223372036854.775808"), Variant(INT64_MIN), "-92233720368547758.08",
       "-9223372036854.775808", "-9223372036854775808"},
      {Variant(Currency::FromScaled(INT64_MAX)), Variant(Currency::FromScaled(123456)), Variant(uint32_t{4294967295}),
       "922337203685477.58", "12.3456", "4294967295"},
      {Variant("1000000000000000.01"), Variant("0.000001"), Variant("9007199254740993"), "1000000000000000.01",
       "0.000001", "9007199254740993"},
      {bcd("1.2500000000000000000000000"), bcd("0.0000010000000000000000000"), bcd("9007199254740993"), "1.25",
       "0.000001", "9007199254740993"},
      // A double arrives as the decimal it shows (9223372036854.775), not as its binary value
      // (9223372036854.775390625).
      {Variant(92233720368547.75), Variant(9223372036854.7754), Variant(-9.2e18), "92233720368547.75",
       "9223372036854.775", "-9200000000000000000"},
  };
  TFIBQuery* ins = NewQuery("INSERT INTO PV VALUES (:ID, :N2, :N6, :BI)");
  // Preparing first gives the parameters the column types and scales, which the values set below
  // are fitted to.
  ins->Prepare();
  int32_t id = 0;
  for (const Case& c : cases) {
    ++id;
    ins->ParamByName("ID")->SetAsInteger(id);
    ins->ParamByName("N2")->SetAsVariant(c.N2);
    ins->ParamByName("N6")->SetAsVariant(c.N6);
    ins->ParamByName("BI")->SetAsVariant(c.BI);
    ins->ExecQuery();
    EXPECT_EQ(Stored(id, "N2"), c.E2) << id;
    EXPECT_EQ(Stored(id, "N6"), c.E6) << id;
    EXPECT_EQ(Stored(id, "BI"), c.EB) << id;
  }
  // A double past the column is refused as it is set, and again when the statement is executed anyway;
  // nothing is stored.
  ins->ParamByName("ID")->SetAsInteger(99);
  ins->ParamByName("N2")->SetIsNull(true);
  // At scale 6 this value needs about 9223372036854777300, above the largest 64-bit integer,
  // 9223372036854775807, so it cannot be stored in N6.
  EXPECT_THROW(ins->ParamByName("N6")->SetAsVariant(Variant(9223372036854.7773)), EFIBClientError);
  ins->ParamByName("BI")->SetIsNull(true);
  EXPECT_THROW(ins->ExecQuery(), EFIBError);
  // "-" means that no row with this ID exists, unlike "<null>", which would mean a row without a
  // value.
  EXPECT_EQ(Stored(99, "N6"), "-");
}

// A statement's current row and its parameters go to another statement's parameters (AssignSQLObjectParams)
// as they hold them: a NUMERIC(18,18) or (18,6) whole, a TIMESTAMP and a TIME to the tenth of a millisecond,
// where a variant would carry a double and whole milliseconds. Read back on a connection of its own.
class ExactCopyTest : public scratch::DatabaseTest {
protected:
  // The values fill their columns to the last digit: eighteen decimals in NF, eighteen digits in
  // NU, and times with four decimals of a second. A copy that goes through a double or whole
  // milliseconds would differ.
  void SetUp() override {
    OpenScratch("ec.fdb");
    ExecCommitted("CREATE TABLE EC (ID INTEGER NOT NULL PRIMARY KEY, NF NUMERIC(18,18), NU NUMERIC(18,6), "
                  "TS TIMESTAMP, TM TIME)");
    ExecCommitted("INSERT INTO EC VALUES (1, 0.999999999999999999, 123456789012.345678, "
                  "'2024-02-29 12:34:56.7891', '23:59:59.9999')");
  }
};

TEST_F(ExactCopyTest, ARowAndParametersGoToAnotherStatementAsTheyHoldThem) {
  TFIBQuery* row = NewQuery("SELECT NF, NU, TS, TM FROM EC WHERE ID = 1");
  row->ExecQuery();
  TFIBQuery* fromRow = NewQuery("INSERT INTO EC (ID, NF, NU, TS, TM) VALUES (2, :NF, :NU, :TS, :TM)");
  // The target is prepared before the copy, so its parameters already have the server's types for
  // the columns when the values arrive.
  fromRow->Prepare();
  // Values are matched by name: the field NF goes to :NF, and so on. The source cursor has to stay
  // open on its row until they have been taken over.
  AssignSQLObjectParams(fromRow, {row});
  fromRow->ExecQuery();
  row->CloseCursor();
  // Parameters of a statement that is never run: the values set on them go on as set.
  TFIBQuery* params = NewQuery("SELECT 1 FROM RDB$DATABASE WHERE :PNF = :PNU");
  // These names differ from the columns they end up in; what links the two statements is that both
  // use :PNF and :PNU.
  params->ParamByName("PNF")->SetAsBcd(StrToBcd("0.999999999999999999", TFormatSettings::English()));
  params->ParamByName("PNU")->SetAsBcd(StrToBcd("123456789012.345678", TFormatSettings::English()));
  TFIBQuery* fromParams = NewQuery("INSERT INTO EC (ID, NF, NU) VALUES (3, :PNF, :PNU)");
  fromParams->Prepare();
  AssignSQLObjectParams(fromParams, {params});
  fromParams->ExecQuery();
  // The second connection has its own transaction and sees the rows only once they are committed.
  TR->Commit();

  TFIBDatabase* db2 = NewDatabase(DB->DBName(), "DB2");
  TFIBTransaction* tr2 = NewTransaction(db2, "TR2");
  Owned own;
  own(db2);
  own(tr2);
  db2->Open();
  tr2->StartTransaction();
  auto* sel = own(New<TFIBQuery>(nullptr));
  sel->SetDatabase(db2);
  sel->SetTransaction(tr2);
  // The casts let the server write the values as text, so the comparison does not pass through the
  // client's own reading of numbers and times.
  sel->SQL()->SetText("SELECT ID, CAST(NF AS VARCHAR(40)), CAST(NU AS VARCHAR(40)), CAST(TS AS VARCHAR(40)), "
                      "CAST(TM AS VARCHAR(40)) FROM EC ORDER BY ID");
  sel->ExecQuery();
  std::vector<String> rows;
  // ExecQuery already stands on the first row, so each row is read before the next is fetched. The
  // nulls in TS and TM of row 3 read as empty texts, which is why its expected line ends in bare
  // separators.
  for (; !sel->Eof(); sel->FetchNext()) {
    String r;
    for (int32_t i = 0; i < 5; ++i) r += (i ? " | " : "") + sel->Fields(i)->GetAsString();
    rows.push_back(r);
  }
  sel->CloseCursor();
  tr2->Commit();
  db2->Close();
  EXPECT_EQ(rows, (std::vector<String>{
                      "1 | 0.999999999999999999 | 123456789012.345678 | 2024-02-29 12:34:56.7891 | 23:59:59.9999",
                      "2 | 0.999999999999999999 | 123456789012.345678 | 2024-02-29 12:34:56.7891 | 23:59:59.9999",
                      "3 | 0.999999999999999999 | 123456789012.345678 |  | ",
                  }));
}

// The server's answer about the rows a statement touched, read from the bytes it gave and from damaged
// copies of them. Each answer lies in a buffer of its own size, so that a read past it is seen.
class RecordsInfoTest : public scratch::DatabaseTest {
protected:
  // Five rows with I = 0 are the common start: the tests take their expected counts from the
  // condition on ID, as in ID > 2, which touches three rows.
  void SetUp() override {
    OpenScratch("ri.fdb");
    Exec("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, I INTEGER)");
    TR->Commit();
    TR->StartTransaction();
    for (int i = 1; i <= 5; ++i) Exec("INSERT INTO T (ID, I) VALUES (" + IntToStr(i) + ", 0)");
  }

  // The answer to isc_info_sql_records for an executed statement, up to and with its end item.
  std::string RealAnswer(TFIBQuery* q) {
    // Asks the client library directly, without the query's own reading of the answer, to get the
    // raw bytes that the damaged copies are made from.
    char item = isc_info_sql_records;
    char buffer[255] = {};
    isc_stmt_handle handle = q->Handle();
    if (DB->ClientLibrary()->isc_dsql_sql_info(StatusVector(), &handle, 1, &item, sizeof buffer, buffer))
      RaiseServerError(DB->ClientLibrary(), nullptr);
    // Skips the records item and its two length bytes, then goes from count to count: one byte of
    // item, two of length, then the number. A count of four bytes makes a step of 3 + 4 = 7. Only
    // the low length byte is used, which is enough for numbers this short.
    size_t n = 3;
    while (n < sizeof buffer && buffer[n] != isc_info_end) n += 3 + static_cast<uint8_t>(buffer[n + 1]);
    return std::string(buffer, std::min(n + 1, sizeof buffer));
  }

  // The bytes are copied into a vector of exactly their length, so nothing readable of the test's
  // own lies behind them as it would in a larger buffer.
  TFIBRecordsInfo Parse(const std::string& answer) {
    std::vector<char> own(answer.begin(), answer.end());
    return ParseRecordsInfo(DB->ClientLibrary(), own.data(), own.size());
  }

  // Asks the server about an executed statement as GetRowsAffected does, starting with `first` bytes; the
  // sizes asked for and the first byte of each answer are kept.
  TFIBRecordsInfo AskServer(TFIBQuery* q, size_t first, std::vector<std::pair<size_t, char>>& asks) {
    isc_stmt_handle handle = q->Handle();
    IIBClientLibrary* lib = DB->ClientLibrary();
    // ReadRecordsInfo owns the buffer and decides on its size; the callback just fills it. It may
    // be called several times for one result, so it must not rely on the buffer of an earlier
    // call.
    return ReadRecordsInfo(lib, first, [&](char* buffer, size_t size) {
      char item = isc_info_sql_records;
      // The library takes the size as a signed short, so a size above 32767 would not come through
      // this cast as itself.
      if (lib->isc_dsql_sql_info(StatusVector(), &handle, 1, &item, static_cast<short>(size), buffer))
        RaiseServerError(lib, nullptr);
      // Noted after the call, so the byte kept is the server's and tells a cut answer from a
      // complete one.
      asks.emplace_back(size, buffer[0]);
    });
  }
};

TEST_F(RecordsInfoTest, CountsAreReadFromTheServersAnswerAndDamagedAnswersRefused) {
  TFIBQuery* u = NewQuery("UPDATE T SET I = 1 WHERE ID > 2");
  u->ExecQuery();
  EXPECT_EQ(u->GetRowsAffected(), 3);
  const std::string real = RealAnswer(u);
  ASSERT_EQ(real[0], isc_info_sql_records);
  ASSERT_EQ(real.back(), isc_info_end);
  const TFIBRecordsInfo counts = Parse(real);
  EXPECT_EQ(counts.Updated, 3);
  EXPECT_EQ(counts.Inserted, 0);
  EXPECT_EQ(counts.Deleted, 0);

  // 23 (records), the answer's own length, then items of 13 to 16: a length of two bytes and the number.
  const std::string head("\x17\x00\x00", 3);
  // The item 0x0F is the count of updated rows, then the length 4 and the number 3, low byte
  // first. The head before it announces a length of 0 although items follow, and the counts are
  // read all the same: the items are bounded by the bytes present.
  const std::string updated3("\x0F\x04\x00\x03\x00\x00\x00", 7);
  // The cases differ in where the bytes stop making sense. A missing end item is accepted when the
  // answer ends right after a whole count, while a number or length cut in the middle is refused.
  // 0xC8 announces 200 bytes where 5 are left, and 0xFF 0xFF is -1 as a signed two-byte length.
  const struct {
    const char* What;
    std::string Answer;
    int64_t Updated;  // -1: refused with client error 0
  } cases[] = {
      {"only the end", std::string(1, isc_info_end), 0},
      {"nothing at all", std::string(), 0},
      {"one count and the end", head + updated3 + "\x01", 3},
      {"one count filling the answer", head + updated3, 3},
      {"a count of one byte", head + std::string("\x0F\x01\x00\x09\x01", 5), 9},
      {"another answer", std::string("\x16\x00\x00\x01", 4), -1},
      {"an item that is not a count", head + std::string("\x11\x04\x00\x03\x00\x00\x00\x01", 8), -1},
      {"a number cut short", head + updated3.substr(0, 5), -1},
      {"a number one byte short", head + updated3.substr(0, 6), -1},
      {"a length past the answer", head + std::string("\x0F\xC8\x00\x03\x00\x00\x00\x01", 8), -1},
      {"a negative length", head + std::string("\x0F\xFF\xFF\x03\x00\x00\x00\x01", 8), -1},
      {"an item without its length", head + updated3 + "\x0E", -1},
      {"an item with half its length", head + updated3 + std::string("\x0E\x04", 2), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    if (c.Updated >= 0) {
      EXPECT_EQ(Parse(c.Answer).Updated, c.Updated);
      // Zero means that the answer was complete and no larger buffer is asked for.
      EXPECT_EQ(Parse(c.Answer).Wanted, 0u);
    } else {
      EXPECT_THROW(Parse(c.Answer), EFIBClientError);
      EXPECT_EQ(RaisedMessage([&] { Parse(c.Answer); }), "Unknown error.");
    }
  }

  // Damaged copies of the server's own answers are read, refused or asked for again, never read past.
  TFIBQuery* d = NewQuery("DELETE FROM T WHERE ID = 1");
  d->ExecQuery();
  // The answers to an update and to a delete are the starting points. The results of the parsing
  // are dropped, because a damaged answer may still be readable with other numbers.
  for (const std::string& answer : {real, RealAnswer(d)})
    mutation::Run(answer, [&](const std::string& input) { Parse(input); }, {2000});
}

// An answer that did not fit its buffer gives no counts, only the size to ask again with: the server's
// truncation mark, or a records item that announces more than the buffer holds after it.
TEST_F(RecordsInfoTest, AnswersThatDidNotFitAskForMoreRoom) {
  // The size wanted is the announced length plus 3 bytes for the item and its length and 1 for the
  // end item: 0x1C is 28 and gives 32, 8 gives 12, and 65535 gives 65539. Without a readable
  // length the answer says only that more is needed.
  const struct {
    const char* What;
    std::string Answer;
    size_t Wanted;  // 0: the size plus one at least
  } cases[] = {
      {"the truncation mark alone", std::string(1, isc_info_truncated), 0},
      {"the truncation mark in a buffer", std::string("\x02\x00\x00\x00\x00\x00\x00\x00", 8), 0},
      {"a records item without its length", std::string(1, isc_info_sql_records), 0},
      {"a records item with half its length", std::string("\x17\x1C", 2), 0},
      {"a records item cut after its first count", std::string("\x17\x1C\x00\x0D\x04\x00\x00\x00\x00\x00", 10), 32},
      {"a records item one byte short", std::string("\x17\x08\x00\x0F\x04\x00\x03\x00\x00\x00", 10), 12},
      {"the largest length announced", std::string("\x17\xFF\xFF\x0F\x04\x00\x03\x00\x00\x00\x01", 11), 65539},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const TFIBRecordsInfo counts = Parse(c.Answer);
    EXPECT_EQ(counts.Updated, 0);
    // No size was announced here, so the one rule is that it must grow; otherwise the next ask
    // would fail in the same way.
    if (c.Wanted == 0)
      EXPECT_GT(counts.Wanted, c.Answer.size());
    else
      EXPECT_EQ(counts.Wanted, c.Wanted);
  }
  // The same count with the room it announced is read.
  EXPECT_EQ(Parse(std::string("\x17\x07\x00\x0F\x04\x00\x03\x00\x00\x00\x01", 11)).Updated, 3);
}

// The server itself, asked into a buffer too small for its answer, marks the answer as cut; the counts are
// asked for again into larger buffers until the answer fits.
TEST_F(RecordsInfoTest, ServersCutAnswerIsAskedForAgain) {
  TFIBQuery* u = NewQuery("UPDATE T SET I = 2 WHERE ID <= 4");
  u->ExecQuery();
  EXPECT_EQ(u->GetRowsAffected(), 4);
  std::vector<std::pair<size_t, char>> asks;
  // Eight bytes cannot hold the header and a count, as a header of three and one count of seven
  // already make ten, so the first answer has to be a cut one.
  const TFIBRecordsInfo counts = AskServer(u, 8, asks);
  EXPECT_EQ(counts.Updated, 4);
  EXPECT_EQ(counts.Inserted, 0);
  ASSERT_GE(asks.size(), 2u);
  EXPECT_EQ(asks.front(), (std::pair<size_t, char>{8, isc_info_truncated}));
  EXPECT_EQ(asks.back().second, isc_info_sql_records);
  // At least doubling the buffer each time keeps the number of asks small even when the server
  // never says how much it needs.
  for (size_t i = 1; i < asks.size(); ++i) EXPECT_GE(asks[i].first, 2 * asks[i - 1].first);
  // From a buffer of one byte on, too.
  asks.clear();
  EXPECT_EQ(AskServer(u, 1, asks).Updated, 4);
  EXPECT_EQ(asks.back().second, isc_info_sql_records);
}

// A server that keeps saying its answer does not fit is asked a few times into growing buffers, never more
// than an information call takes, and then refused with the clear error; an announced length is asked for
// at once.
TEST_F(RecordsInfoTest, AskingAgainIsBounded) {
  // No statement is executed in this test: the answers are made up in the callback, so the library
  // is not asked for any row counts.
  IIBClientLibrary* lib = DB->ClientLibrary();
  const std::string complete("\x17\x07\x00\x0F\x04\x00\x09\x00\x00\x00\x01", 11);
  // Each entry is a server that can never be satisfied, given as a function from the size offered
  // to the answer.
  const struct {
    const char* What;
    std::function<std::string(size_t)> Answer;  // the answer to an ask of that size
  } servers[] = {
      {"always the truncation mark", [](size_t) { return std::string(1, isc_info_truncated); }},
      {"always the largest length", [](size_t) { return std::string("\x17\xFF\xFF\x01", 4); }},
      {"always a little more than the room", [](size_t size) {
         // Announcing size - 2 bytes makes the whole answer 3 + (size - 2) + 1 = size + 2, two
         // more than offered, whatever that size is. The length is written low byte first.
         const size_t more = size - 2;
         return std::string{isc_info_sql_records, static_cast<char>(more & 0xFF), static_cast<char>(more >> 8)};
       }},
  };
  for (const auto& s : servers) {
    SCOPED_TRACE(s.What);
    std::vector<size_t> sizes;
    auto ask = [&](char* buffer, size_t size) {
      // Were the asking unbounded, the test ends here rather than never.
      if (sizes.size() >= 100) throw Exception("asked 100 times");
      sizes.push_back(size);
      const std::string answer = s.Answer(size);
      // Copies no more than the buffer holds, since an answer may be longer than the size asked
      // with.
      std::memcpy(buffer, answer.data(), std::min(size, answer.size()));
    };
    EXPECT_EQ(RaisedMessage([&] { ReadRecordsInfo(lib, 255, ask); }), "Unknown error.");
    EXPECT_THROW(ReadRecordsInfo(lib, 255, ask), EFIBClientError);
    ASSERT_FALSE(sizes.empty());
    // Both checks above run the whole series and add to the same vector, so the bound is nine asks
    // for each of them.
    EXPECT_LE(sizes.size(), 2 * 9u);
    // The last resort is an ask of the largest permitted size. It must be reached before giving up
    // and never passed.
    EXPECT_EQ(*std::max_element(sizes.begin(), sizes.end()), kLargestInfoAnswer);
  }
  // A first answer that announces more than twice what a buffer of 255 holds: the next ask has room for it.
  std::vector<size_t> sizes;
  EXPECT_EQ(ReadRecordsInfo(lib, 255,
                            [&](char* buffer, size_t size) {
                              sizes.push_back(size);
                              const std::string answer =
                                  sizes.size() == 1 ? std::string("\x17\x00\x03", 3) : complete;
                              std::memcpy(buffer, answer.data(), answer.size());
                            })
                .Updated,
            9);
  // The first answer announces 0x0300 = 768 bytes. With 3 for the header and 1 for the end item
  // that makes 772, more than the 510 that doubling would give, so the second ask goes straight
  // there.
  EXPECT_EQ(sizes, (std::vector<size_t>{255, 3 + 768 + 1}));
}

TEST_P(QueryTest, TextChangeWhileOpenRefusedAndCursorRules) {
  ExecSQL(DB, TR, "insert into ALLT (ID) values (1)");
  TFIBQuery* q = NewQuery("select ID from ALLT");
  q->ExecQuery();
  // While the cursor is open its fields describe the old statement, so new text is refused and the
  // old text must still be in place afterwards.
  const String msg = RaisedMessage([&] { q->SQL()->SetText("select 2 from ALLT"); });
  EXPECT_NE(msg.find("Can't change sql text because Q1 dataset open."), String::npos) << msg;
  EXPECT_EQ(TrimStr(q->SQL()->Text()), "select ID from ALLT");
  // A commit with retaining keeps the transaction and its cursors alive, whereas a plain commit
  // ends both. The query has to notice the latter by itself and report that it is closed.
  TR->CommitRetaining();
  EXPECT_TRUE(q->Open());
  TR->Commit();
  EXPECT_FALSE(q->Open());
  // With a transaction active again, the error from the fetch can only be about the closed cursor.
  TR->StartTransaction();
  const String fetchMsg = RaisedMessage([&] { q->FetchNext(); });
  EXPECT_NE(fetchMsg.find("Can't fetch next record because Q1 dataset closed."), String::npos) << fetchMsg;
  // Text of blanks alone can be set, but preparing it raises an error.
  TFIBQuery* empty = NewQuery("  ");
  EXPECT_NE(RaisedMessage([&] { empty->Prepare(); }).find("Prepare"), String::npos);
}

TEST_P(QueryTest, FreeHandleAfterExecuteAndAutoCommit) {
  TFIBQuery* q = NewQuery("insert into ALLT (ID) values (:ID)");
  q->SetOptions(TpZAZQueryOptions{qoFreeHandleAfterExecute, qoAutoCommit});
  // With automatic commit the transaction's timeout action decides how to commit. Retaining leaves
  // it active, so the second insert and the count below can go on without starting a new one.
  TR->SetTimeoutAction(TACommitRetaining);
  q->ParamByName("ID")->SetAsInteger(1);
  q->ExecQuery();
  // The handle is gone after each run, yet the parameters remain: the second ExecQuery prepares
  // again and takes the new ID.
  EXPECT_FALSE(q->Prepared());
  EXPECT_TRUE(TR->Active());  // committed with retaining
  q->ParamByName("ID")->SetAsInteger(2);
  q->ExecQuery();
  TFIBQuery* c = NewQuery("select count(*) from ALLT");
  c->ExecQuery();
  EXPECT_EQ(c->Fields(0)->GetAsInteger(), 2);
}

TEST_P(QueryTest, SelectForUpdateGetsCursorName) {
  ExecSQL(DB, TR, "insert into ALLT (ID) values (1)");
  TFIBQuery* q = NewQuery("select ID from ALLT for update");
  q->ExecQuery();
  EXPECT_EQ(q->SQLType(), SQLSelectForUpdate);
  // A select for update needs a cursor name, by which other statements can refer to its current
  // row.
  ASSERT_EQ(q->CursorName().size(), 10u);
  const String name = q->CursorName();
  q->CloseCursor();
  // Freeing the handle does not drop the name: after a new prepare the query has the same one, so
  // statements that mention it stay valid.
  q->FreeHandle();
  q->Prepare();
  EXPECT_EQ(q->CursorName(), name);
}

TEST_P(QueryTest, DbKeyTextShorterThanTheKeyRefused) {
  ExecSQL(DB, TR, "insert into ALLT (ID, I) values (1, 9)");
  TFIBQuery* k = NewQuery("select RDB$DB_KEY from ALLT");
  k->ExecQuery();
  const String key = k->Fields(0)->GetAsString();
  // A table's row key is eight raw bytes rather than readable text, so its length is fixed and it
  // may hold bytes of any value.
  ASSERT_EQ(key.size(), 8u);
  // An entry described as the key takes exactly the key's bytes; a shorter text is refused.
  TFIBXSQLVAR* column = k->Fields(0);
  ASSERT_EQ(column->GetSQLName(), "DB_KEY");
  EXPECT_THROW(column->SetAsString("abc"), EFIBClientError);
  // A longer text is cut to the eight bytes of the key, so the added "tail" is lost and the
  // original key reads back.
  column->SetAsString(key + "tail");
  EXPECT_EQ(column->GetSQLLen(), 8);
  EXPECT_EQ(column->GetAsString(), key);
  TFIBQuery* q = NewQuery("select I from ALLT where RDB$DB_KEY = :K");
  q->ParamByName("K")->SetAsString(key);
  q->ExecQuery();
  EXPECT_EQ(q->Fields(0)->GetAsInteger(), 9);
}

TEST_P(QueryTest, EmptyTextByServerType) {
  TFIBQuery* ins = NewQuery("insert into ALLT (ID, I, DT, VC) values (1, :I, :DT, :VC)");
  // What an empty text means depends on the server's type, known only after the prepare: for a
  // number or a date it becomes null, for a VARCHAR it stays an empty string.
  ins->Prepare();
  ins->ParamByName("I")->SetAsString("");
  ins->ParamByName("DT")->SetAsString("");
  ins->ParamByName("VC")->SetAsString("");
  EXPECT_TRUE(ins->ParamByName("I")->GetIsNull());
  EXPECT_TRUE(ins->ParamByName("DT")->GetIsNull());
  EXPECT_FALSE(ins->ParamByName("VC")->GetIsNull());
  ins->ExecQuery();
  TFIBQuery* sel = NewQuery("select I, DT, VC from ALLT");
  sel->ExecQuery();
  EXPECT_TRUE(sel->Fields(0)->GetIsNull());
  EXPECT_TRUE(sel->Fields(1)->GetIsNull());
  EXPECT_FALSE(sel->Fields(2)->GetIsNull());
  EXPECT_EQ(sel->Fields(2)->GetAsString(), "");
}

// A text longer than a VARCHAR can carry (32767 bytes) stored into a parameter the server described as
// a VARCHAR is held as the contents of a text blob.
TEST_P(QueryTest, TextsBeyondTheVarcharLimitTravelAsBlobContents) {
  TFIBQuery* ins = NewQuery("insert into ALLT (ID, VC) values (1, :VC)");
  ins->Prepare();
  ASSERT_EQ(ins->ParamByName("VC")->GetSQLType(), SQL_VARYING);
  // 32768 bytes, one more than the limit. The different last letter would reveal a text that was
  // cut at 32767.
  const String beyond = String(32767, 'b') + "z";
  ins->ParamByName("VC")->SetAsString(beyond);
  EXPECT_EQ(ins->ParamByName("VC")->GetSQLType(), SQL_BLOB);
  EXPECT_EQ(ins->ParamByName("VC")->GetAsString(), beyond);
  // The server reads it as text: compared with a VARCHAR column it matches nothing, or (the engine's
  // choice, by the connection's character set) refuses the text as too long for the column; never as a
  // blob it has no filter to read as text.
  TFIBQuery* cmp = NewQuery("select count(*) from ALLT where VC = :VC");
  cmp->Prepare();
  cmp->ParamByName("VC")->SetAsString(beyond);
  // Either outcome passes: no match, or an error that speaks of truncation. An error about a
  // missing filter fails the test, as it would mean that the blob was not sent as text.
  try {
    cmp->ExecQuery();
    EXPECT_EQ(cmp->Fields(0)->GetAsInteger(), 0);
  } catch (const EFIBError& e) {
    EXPECT_EQ(e.Message().find("filter not found"), String::npos) << e.Message();
    EXPECT_NE(e.Message().find("truncation"), String::npos) << e.Message();
  }
  // A shorter text stored afterwards reaches the VARCHAR column: nothing of the long one is sent.
  ins->ParamByName("VC")->SetAsString("short");
  ins->ExecQuery();
  TFIBQuery* sel = NewQuery("select VC from ALLT where ID = 1");
  sel->ExecQuery();
  EXPECT_EQ(sel->Fields(0)->GetAsString(), "short");
  // The longest text a VARCHAR carries stays a text.
  TFIBQuery* longest = NewQuery("insert into ALLT (ID, VC) values (2, :VC)");
  longest->Prepare();
  longest->ParamByName("VC")->SetAsString(String(32767, 'a'));
  // A parameter described as SQL_VARYING is held as SQL_TEXT once a text of up to 32767 bytes is
  // stored in it; the point here is that it is no blob.
  EXPECT_EQ(longest->ParamByName("VC")->GetSQLType(), SQL_TEXT);
}

TEST_P(QueryTest, StartsItsTransactionRunsDDLAndKeepsConditionsAcrossOrderChanges) {
  // Ends the transaction started by the fixture, so that the option set below has something to do:
  // ExecQuery must start one itself.
  TR->Commit();
  TFIBQuery* ddl = NewQuery("create table EXTRA (K integer)");
  ddl->SetOptions(TpZAZQueryOptions{qoStartTransaction});
  ddl->ExecQuery();
  EXPECT_TRUE(TR->Active());
  EXPECT_EQ(ddl->SQLType(), SQLDDL);
  TR->Commit();
  TR->StartTransaction();
  ExecSQL(DB, TR, "insert into EXTRA (K) values (1)");
  ExecSQL(DB, TR, "insert into EXTRA (K) values (2)");
  ExecSQL(DB, TR, "insert into EXTRA (K) values (3)");
  TFIBQuery* q = NewQuery("select K from EXTRA where K > 0 or K < -5");
  // The condition has to apply to the whole WHERE clause, as in (K > 0 or K < -5) and K < 3, which
  // leaves 2 and 1. Added without brackets, "and" would bind to K < -5 alone and the row with 3
  // would come too.
  q->Conditions()->AddCondition("SMALL", "K < 3", true);
  q->Conditions()->Apply();
  // Set while the condition is applied. Changing the order must neither drop the condition nor be
  // lost itself when the condition is cancelled further down.
  q->SetOrderClause("K desc");
  EXPECT_TRUE(q->Conditions()->Applied());
  q->ExecQuery();
  EXPECT_EQ(q->Fields(0)->GetAsInteger(), 2);
  ASSERT_NE(q->FetchNext(), nullptr);
  EXPECT_EQ(q->Fields(0)->GetAsInteger(), 1);
  EXPECT_EQ(q->FetchNext(), nullptr);
  q->CloseCursor();
  // Takes the condition out of the text again; the new order stays, so the first row is now 3.
  q->Conditions()->CancelApply();
  EXPECT_NE(q->SQL()->Text().find("K desc"), String::npos);
  q->ExecQuery();
  EXPECT_EQ(q->Fields(0)->GetAsInteger(), 3);
}

TEST_P(QueryTest, ParametersFilledFromAnotherStatementsFields) {
  ExecSQL(DB, TR, "insert into ALLT (ID, I, VC) values (1, 7, 'семь')");
  TFIBQuery* src = NewQuery("select I, VC from ALLT");
  src->ExecQuery();
  // The parameter :NEW_I has no field of its own name in the source and is filled from I: the
  // prefix NEW_ is left out when names are matched.
  TFIBQuery* dst = NewQuery("insert into ALLT (ID, I, VC) values (2, :NEW_I, :VC)");
  ISQLObject* target = dst;
  AssignSQLObjectParams(target, {static_cast<ISQLObject*>(src)});
  EXPECT_EQ(target->ParamCount(), 2);
  EXPECT_EQ(VarToStr(target->ParamValue("VC")), "семь");
  dst->ExecQuery();
  TFIBQuery* check = NewQuery("select I, VC from ALLT where ID = 2");
  check->ExecQuery();
  ISQLObject* result = check;
  EXPECT_EQ(result->FieldValue(0, false).AsInteger(), 7);
  EXPECT_EQ(VarToStr(result->FieldValue("VC", false)), "семь");
  int32_t index = -1;
  // Also hands back the position of the field, counted from 0, so VC as the second column gives 1.
  EXPECT_TRUE(result->FieldExist("VC", index));
  EXPECT_EQ(index, 1);
}

// The library's statement defaults reach only a statement newly placed in a designer: one made by code keeps
// the published defaults, and one read from a stream (in the designer too) what was stored.
TEST(StatementDefaults, OnlyANewStatementInTheDesignerTakesThem) {
  // The defaults are global variables, so they are saved first and put back by the guard even when
  // an assertion leaves the test early. Without that, statements made by later tests would start
  // with the altered values.
  const bool paramCheck = DefaultParamCheck, firstRecord = DefaultGoToFirstRecordOnExecute;
  const TpZAZQueryOptions options = DefaultQueryOptions;
  ScopeExit restore{[&] {
    DefaultParamCheck = paramCheck;
    DefaultGoToFirstRecordOnExecute = firstRecord;
    DefaultQueryOptions = options;
  }};
  // All three are set to differ from the published defaults, so each case shows clearly which
  // source a statement took its values from.
  DefaultParamCheck = false;
  DefaultGoToFirstRecordOnExecute = false;
  DefaultQueryOptions = {qoAutoCommit, qoNoForceIsNull};
  enum Way { MadeByCode, PlacedInDesigner, ReadInDesigner };
  struct Case {
    Way How;
    bool ParamCheck, FirstRecord;
    TpZAZQueryOptions Options;
  } const cases[] = {
      {MadeByCode, true, true, {}},
      {PlacedInDesigner, false, false, {qoAutoCommit, qoNoForceIsNull}},
      {ReadInDesigner, true, true, {qoTrimCharFields}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.How));
    TComponent* form = New<TComponent>(nullptr);
    // Freeing the form also frees the query it owns, whichever way that was made.
    ScopeExit freeForm{[&] { form->Free(); }};
    // Must come before the query is made or read: the form's design state is what marks a
    // statement as placed in a designer.
    if (c.How != MadeByCode) form->SetDesigning(true);
    TFIBQuery* q = nullptr;
    if (c.How == ReadInDesigner) {
      // The text stores one option and nothing else. The other properties must then have their
      // published defaults, not the altered library ones, although the form is in the designer.
      ReadComponentFromText("object Form1: TComponent\n  object Q1: TFIBQuery\n    qoTrimCharFields = True\n  end\nend\n",
                            form);
      q = dynamic_cast<TFIBQuery*>(form->FindComponent("Q1"));
      ASSERT_NE(q, nullptr);
      ASSERT_TRUE(q->ComponentState().Contains(csDesigning));
    } else {
      q = New<TFIBQuery>(form);
    }
    EXPECT_EQ(q->ParamCheck(), c.ParamCheck);
    EXPECT_EQ(q->GoToFirstRecordOnExecute(), c.FirstRecord);
    EXPECT_EQ(q->Options(), c.Options);
    // The scan follows ParamCheck: a statement without it takes its text as it stands.
    q->SQL()->SetText("select 1 from RDB$DATABASE where 1 = :P");
    EXPECT_EQ(q->Params()->Count(), c.ParamCheck ? 1 : 0);
  }
}

// Each QueryTest runs twice, and the suffix Dialect1 or Dialect3 in the test's name tells which
// run failed.
INSTANTIATE_TEST_SUITE_P(Dialects, QueryTest, ::testing::Values(1, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return "Dialect" + std::to_string(info.param); });

}  // namespace

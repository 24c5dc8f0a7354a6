// Array columns against an embedded database: descriptors and bounds, whole slices written and read back
// for each element kind, null arrays, partial values and the values a column refuses.
#include <gtest/gtest.h>

#include <ibase.h>

#include <dlfcn.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "FIBDatabaseTest.h"
#include "MutationLoop.h"
#include "dbaccess/FIBArray.h"
#include "dbaccess/ZAZQuery.h"
#include "rtl/DateTime.h"

namespace {

class ArrayColumnsTest : public scratch::DatabaseTest {
protected:
  Owned Own;
  // The table the helpers below work on; its row 1 is the one written and read.
  String Table = "ARR";

  void SetUp() override {
    OpenScratch("a.fdb");
    ExecSQL(DB, TR,
            "CREATE TABLE ARR (ID INTEGER NOT NULL PRIMARY KEY, IA INTEGER[1:3], NA NUMERIC(9,2)[0:1, 1:2], "
            "VA VARCHAR(10)[2], BA NUMERIC(18,2)[1:2], DA DATE[1:2], TA TIMESTAMP[1:2], IM INTEGER[1:3, 0:1])");
    TR->Commit();
    TR->StartTransaction();
    ExecSQL(DB, TR, "INSERT INTO ARR (ID) VALUES (1)");
  }

  TpZAZArray* Accessor(const String& column) {
    return Own(New<TpZAZArray>(DB->ClientLibrary(), nullptr, DB->HandleAddress(), TR->HandleAddress(), Table,
                               column));
  }

  // Writes the value as a new slice and stores its identifier in row 1 (a parameter of the array type,
  // straight through the client API), then commits.
  void Store(TpZAZArray* a, const Variant& value) {
    fbapi::ISC_QUAD id{};
    a->PutValues(value, id, DB->HandleAddress(), TR->HandleAddress());
    fbapi::XSQLDA* in = static_cast<fbapi::XSQLDA*>(std::calloc(1, fbapi::XsqldaLength(1)));
    in->version = SQLDA_VERSION1;
    in->sqln = in->sqld = 1;
    in->sqlvar[0].sqltype = SQL_ARRAY;
    in->sqlvar[0].sqllen = sizeof id;
    in->sqlvar[0].sqldata = reinterpret_cast<ISC_SCHAR*>(&id);
    const String sql = "UPDATE " + Table + " SET " + a->FieldName() + " = ? WHERE ID = 1";
    const ISC_STATUS status = DB->ClientLibrary()->isc_dsql_execute_immediate(
        StatusVector(), DB->HandleAddress(), TR->HandleAddress(), static_cast<unsigned short>(0), sql.c_str(),
        static_cast<unsigned short>(3), in);
    std::free(in);
    if (status) RaiseServerError(DB->ClientLibrary(), nullptr);
    TR->CommitRetaining();
  }

  // Row 1's column as read from the server through a fresh accessor.
  Variant Load(const String& column, bool* isNull = nullptr) {
    TFIBQuery* q = NewQuery("SELECT " + column + " FROM " + Table + " WHERE ID = 1");
    q->ExecQuery();
    const fbapi::ISC_QUAD id = q->Fields(0)->GetAsQuad();
    if (isNull) *isNull = q->Fields(0)->GetIsNull();
    q->CloseCursor();
    Variant v;
    Accessor(column)->ReadSlice(id, v, DB->HandleAddress(), TR->HandleAddress());
    return v;
  }
};

TEST_F(ArrayColumnsTest, DescriptorGivesBoundsElementTypesAndSliceSizes) {
  struct Case {
    const char* Column;
    TFieldType Type;
    std::vector<std::pair<int32_t, int32_t>> Bounds;
    int32_t SliceSize;
  };
  const Case cases[] = {
      {"IA", ftInteger, {{1, 3}}, 12},
      {"NA", ftBCD, {{0, 1}, {1, 2}}, 16},
      {"BA", ftBCD, {{1, 2}}, 16},
      {"DA", ftDate, {{1, 2}}, 8},
      {"TA", ftDateTime, {{1, 2}}, 16},
      {"IM", ftInteger, {{1, 3}, {0, 1}}, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Column);
    TpZAZArray* a = Accessor(c.Column);
    EXPECT_EQ(a->ElementFieldType(), c.Type);
    ASSERT_EQ(a->DimensionCount(), static_cast<int32_t>(c.Bounds.size()));
    for (size_t i = 0; i < c.Bounds.size(); ++i) EXPECT_EQ(a->DimensionBounds(static_cast<int32_t>(i)), c.Bounds[i]);
    EXPECT_EQ(a->SliceSize(), c.SliceSize);
  }
  // Text elements carry two more bytes when varying, and the slice two more again.
  TpZAZArray* va = Accessor("VA");
  EXPECT_EQ(va->ElementFieldType(), ftString);
  EXPECT_EQ(va->DimensionBounds(0), std::make_pair(1, 2));
  EXPECT_EQ(va->SliceSize(), va->ElementStride() * 2 + 2);
  EXPECT_EQ(va->ElementStride(), va->Descriptor().array_desc_length + 2);

  const String msg = RaisedMessage([&] { Accessor("IA")->DimensionBounds(1); });
  EXPECT_EQ(msg, R"(Dimension 1 don't exist in "ARR.IA" )");
  EXPECT_EQ(ClientErrorCode([&] { Accessor("IA")->DimensionBounds(-1); }), 60);
}

TEST_F(ArrayColumnsTest, UnknownColumnRaisesTheServerError) {
  EXPECT_THROW(Accessor("NOPE"), EFIBInterBaseError);
}

TEST_F(ArrayColumnsTest, IntegerArrayRoundTripsWithItsBounds) {
  TpZAZArray* a = Accessor("IA");
  Variant v = VarArrayCreate({1, 3}, varVariant);
  VarArrayPut(v, 10, {1});
  VarArrayPut(v, -20, {2});
  VarArrayPut(v, 2147483647, {3});
  Store(a, v);
  const Variant r = Load("IA");
  ASSERT_EQ(VarArrayDimCount(r), 1);
  EXPECT_EQ(VarArrayLowBound(r, 1), 1);
  EXPECT_EQ(VarArrayHighBound(r, 1), 3);
  EXPECT_EQ(VarArrayGet(r, {1}).AsInteger(), 10);
  EXPECT_EQ(VarArrayGet(r, {2}).AsInteger(), -20);
  EXPECT_EQ(VarArrayGet(r, {3}).AsInteger(), 2147483647);
}

TEST_F(ArrayColumnsTest, TwoDimensionalArraysKeepTheLastDimensionFastest) {
  // Element [i, j] of INTEGER[1:3, 0:1] holds 10 * i + j; the server's own subscript confirms the layout.
  TpZAZArray* a = Accessor("IM");
  Variant v = VarArrayCreate({1, 3, 0, 1}, varInteger);
  for (int i = 1; i <= 3; ++i)
    for (int j = 0; j <= 1; ++j) VarArrayPut(v, 10 * i + j, {i, j});
  Store(a, v);
  TFIBQuery* q = NewQuery("SELECT IM[2, 1], IM[3, 0] FROM ARR WHERE ID = 1");
  q->ExecQuery();
  EXPECT_EQ(q->Fields(0)->GetAsInteger(), 21);
  EXPECT_EQ(q->Fields(1)->GetAsInteger(), 30);
  q->CloseCursor();
  const Variant r = Load("IM");
  ASSERT_EQ(VarArrayDimCount(r), 2);
  EXPECT_EQ(VarArrayLowBound(r, 2), 0);
  EXPECT_EQ(VarArrayHighBound(r, 2), 1);
  for (int i = 1; i <= 3; ++i)
    for (int j = 0; j <= 1; ++j) EXPECT_EQ(VarArrayGet(r, {i, j}).AsInteger(), 10 * i + j);
}

TEST_F(ArrayColumnsTest, ScaledNumbersReadAsDecimalsAndRoundHalfToEven) {
  TpZAZArray* na = Accessor("NA");
  Variant v = VarArrayCreate({0, 1, 1, 2}, varVariant);
  VarArrayPut(v, 12.34, {0, 1});
  VarArrayPut(v, -0.5, {0, 2});
  VarArrayPut(v, 7.01, {1, 1});
  VarArrayPut(v, 1000000.0, {1, 2});
  Store(na, v);
  TFIBQuery* q = NewQuery("SELECT NA[0, 1] FROM ARR WHERE ID = 1");
  q->ExecQuery();
  EXPECT_DOUBLE_EQ(q->Fields(0)->GetAsDouble(), 12.34);
  q->CloseCursor();
  const Variant r = Load("NA");
  EXPECT_DOUBLE_EQ(VarArrayGet(r, {0, 1}).AsDouble(), 12.34);
  EXPECT_DOUBLE_EQ(VarArrayGet(r, {0, 2}).AsDouble(), -0.5);
  EXPECT_DOUBLE_EQ(VarArrayGet(r, {1, 1}).AsDouble(), 7.01);
  EXPECT_DOUBLE_EQ(VarArrayGet(r, {1, 2}).AsDouble(), 1000000.0);

  TpZAZArray* ba = Accessor("BA");
  Store(ba, VarArrayOf({0.125, 0.375}));
  const Variant b = Load("BA");
  EXPECT_DOUBLE_EQ(VarArrayGet(b, {1}).AsDouble(), 0.12);
  EXPECT_DOUBLE_EQ(VarArrayGet(b, {2}).AsDouble(), 0.38);
}

TEST_F(ArrayColumnsTest, TextElementsRoundTripIncludingCyrillic) {
  const String cases[][2] = {{"ab", ""}, {"Привет", "мир"}, {"0123456789", "x"}};
  TpZAZArray* a = Accessor("VA");
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    Store(a, VarArrayOf({Variant(c[0]), Variant(c[1])}));
    const Variant r = Load("VA");
    EXPECT_EQ(VarArrayGet(r, {1}).AsString(), c[0]);
    EXPECT_EQ(VarArrayGet(r, {2}).AsString(), c[1]);
    // The server sees exactly the texts written, a full-length one included.
    TFIBQuery* q = NewQuery("SELECT VA[1], CHAR_LENGTH(VA[2]) FROM ARR WHERE ID = 1");
    q->ExecQuery();
    EXPECT_EQ(q->Fields(0)->GetAsString(), c[0]);
    EXPECT_EQ(q->Fields(1)->GetAsInteger(), static_cast<int32_t>(WideString(VarToWideStr(c[1])).size()));
    q->CloseCursor();
  }
}

TEST_F(ArrayColumnsTest, DatesAndTimestampsRoundTripAndNullDatesWriteTheZeroDay) {
  const TDateTime day = EncodeDate(2024, 2, 29);
  const TDateTime stamp = EncodeDate(1999, 12, 31) + EncodeTime(23, 59, 58, 0);
  Store(Accessor("DA"), VarArrayOf({Variant::FromDateTime(day), Variant::Null()}));
  Store(Accessor("TA"), VarArrayOf({Variant::FromDateTime(stamp), Variant::Null()}));
  const Variant d = Load("DA");
  EXPECT_DOUBLE_EQ(VarArrayGet(d, {1}).AsDateTime(), day);
  EXPECT_DOUBLE_EQ(VarArrayGet(d, {2}).AsDateTime(), EncodeDate(1858, 11, 17));
  const Variant t = Load("TA");
  EXPECT_NEAR(VarArrayGet(t, {1}).AsDateTime(), stamp, 1e-8);
  EXPECT_DOUBLE_EQ(VarArrayGet(t, {2}).AsDateTime(), EncodeDate(1858, 11, 17));
}

TEST_F(ArrayColumnsTest, NullColumnReadsNullElementsWithTheColumnsBounds) {
  bool isNull = false;
  const Variant r = Load("NA", &isNull);
  EXPECT_TRUE(isNull);
  ASSERT_EQ(VarArrayDimCount(r), 2);
  EXPECT_EQ(VarArrayLowBound(r, 1), 0);
  EXPECT_EQ(VarArrayHighBound(r, 2), 2);
  for (int i = 0; i <= 1; ++i)
    for (int j = 1; j <= 2; ++j) EXPECT_TRUE(VarIsNull(VarArrayGet(r, {i, j})));
}

TEST_F(ArrayColumnsTest, ShortValuesFillFromTheStartAndEmptyElementsStayZero) {
  Variant v = VarArrayCreate({0, 1}, varVariant);  // element 1 stays Empty
  VarArrayPut(v, 5, {0});
  Store(Accessor("IA"), v);
  const Variant r = Load("IA");
  EXPECT_EQ(VarArrayGet(r, {1}).AsInteger(), 5);
  EXPECT_EQ(VarArrayGet(r, {2}).AsInteger(), 0);
  EXPECT_EQ(VarArrayGet(r, {3}).AsInteger(), 0);
}

TEST_F(ArrayColumnsTest, ValuesTheColumnCannotHoldAreRefusedBeforeAnyWrite) {
  fbapi::ISC_QUAD id{};
  auto put = [&](const char* column, const Variant& v) {
    return [this, &id, column, v]() {
      fbapi::ISC_QUAD target{};
      Accessor(column)->PutValues(v, target, DB->HandleAddress(), TR->HandleAddress());
      id = target;
    };
  };
  // More dimensions than the column.
  EXPECT_EQ(ClientErrorCode(put("IA", VarArrayCreate({1, 3, 1, 1}, varInteger))), 60);
  // More elements than the column.
  EXPECT_NE(RaisedMessage(put("IA", VarArrayOf({1, 2, 3, 4}))), "");
  // A text longer than an element.
  EXPECT_NE(RaisedMessage(put("VA", VarArrayOf({Variant(String(200, 'x'))}))), "");
  // A text that is not a number for a numeric element.
  EXPECT_THROW(put("NA", VarArrayOf({Variant("abc")}))(), Exception);
  EXPECT_EQ(id.gds_quad_high, 0);
  EXPECT_EQ(id.gds_quad_low, 0u);
}

// A number past a SMALLINT or INTEGER element's integer (scaled for NUMERIC), or past what a FLOAT element
// holds, is refused naming the column, with nothing written; the ends that fit go in and read back. Cut to 16 or 32 bits it stored another
// number: 32768 as -32768, 21474836.48 as -21474836.48.
TEST_F(ArrayColumnsTest, NumbersPastAnElementsIntegerAreRefusedBeforeAnyWrite) {
  ExecSQL(DB, TR, "CREATE TABLE NUMS (ID INTEGER NOT NULL PRIMARY KEY, S SMALLINT[1:2], NS NUMERIC(4,1)[1:2], "
                  "NL NUMERIC(9,2)[1:2], F FLOAT[1:2])");
  TR->Commit();
  TR->StartTransaction();
  ExecSQL(DB, TR, "INSERT INTO NUMS (ID) VALUES (1)");
  Table = "NUMS";
  const struct {
    const char* column;
    Variant least, greatest;  // the ends the element holds
    Variant below, above;     // just past them
    String leastText;         // the ends as read back
    String greatestText;
  } cases[] = {
      {"S", Variant(-32768), Variant(32767), Variant(-32769), Variant(32768), "-32768", "32767"},
      {"NS", Variant(-3276.8), Variant(3276.7), Variant(-3276.9), Variant(3276.8), "-3276,8", "3276,7"},
      {"NL", Variant(-21474836.48), Variant(21474836.47), Variant(-21474836.49), Variant(21474836.48),
       "-21474836,48", "21474836,47"},
      {"F", Variant(-double{FLT_MAX}), Variant(double{FLT_MAX}), Variant(-1e39), Variant(1e39),
       VarToStr(Variant(-double{FLT_MAX})), VarToStr(Variant(double{FLT_MAX}))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column);
    for (const Variant& past : {c.below, c.above}) {
      fbapi::ISC_QUAD id{};
      const String message = RaisedMessage([&] {
        Accessor(c.column)->PutValues(VarArrayOf({Variant(1), past}), id, DB->HandleAddress(), TR->HandleAddress());
      });
      EXPECT_EQ(message, "Value out of range for an element of array NUMS." + String(c.column) + ": " + VarToStr(past));
      EXPECT_EQ(id.gds_quad_high, 0);
      EXPECT_EQ(id.gds_quad_low, 0u);
    }
    Store(Accessor(c.column), VarArrayOf({c.least, c.greatest}));
    const Variant r = Load(c.column);
    EXPECT_EQ(VarToStr(VarArrayGet(r, {1})), c.leastText);
    EXPECT_EQ(VarToStr(VarArrayGet(r, {2})), c.greatestText);
  }
}

// A dimension that ends at the top of the integer range (the engine takes INTEGER[2147483645:2147483647]):
// a null column reads as Null elements with those bounds, a written one reads back where the engine's own
// subscripts find it, through an accessor and through a statement's column and parameter.
TEST_F(ArrayColumnsTest, BoundsAtTheTopOfTheIntegerRangeAreReadAndWritten) {
  ExecSQL(DB, TR,
          "CREATE TABLE TOPS (ID INTEGER NOT NULL PRIMARY KEY, T INTEGER[2147483645:2147483647], "
          "B INTEGER[-2147483647:-2147483646, 2147483646:2147483647])");
  TR->Commit();
  TR->StartTransaction();
  ExecSQL(DB, TR, "INSERT INTO TOPS (ID) VALUES (1)");
  Table = "TOPS";
  TpZAZArray* t = Accessor("T");
  EXPECT_EQ(t->DimensionBounds(0), std::make_pair(2147483645, 2147483647));
  EXPECT_EQ(t->ElementCount(), 3);
  bool isNull = false;
  const Variant empty = Load("T", &isNull);
  EXPECT_TRUE(isNull);
  ASSERT_EQ(VarArrayDimCount(empty), 1);
  EXPECT_EQ(VarArrayLowBound(empty, 1), 2147483645);
  EXPECT_EQ(VarArrayHighBound(empty, 1), 2147483647);
  for (int32_t i : {2147483645, 2147483646, 2147483647}) EXPECT_TRUE(VarIsNull(VarArrayGet(empty, {i})));

  Variant v = VarArrayCreate({2147483645, 2147483647}, varVariant);
  VarArrayPut(v, 45, {2147483645});
  VarArrayPut(v, 47, {2147483647});
  Store(t, v);
  // The engine's lowest subscript is -2147483647: 2147483648 is not a literal it takes.
  Variant b = VarArrayCreate({-2147483647, -2147483646, 2147483646, 2147483647}, varVariant);
  VarArrayPut(b, -1, {-2147483647, 2147483647});
  VarArrayPut(b, -2, {-2147483646, 2147483646});
  Store(Accessor("B"), b);
  TFIBQuery* q = NewQuery("SELECT T[2147483645], T[2147483646], T[2147483647], B[-2147483647, 2147483647], "
                          "B[-2147483646, 2147483646], B[-2147483647, 2147483646] FROM TOPS WHERE ID = 1");
  q->ExecQuery();
  const int32_t expected[] = {45, 0, 47, -1, -2, 0};
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(q->Fields(i)->GetAsInteger(), expected[i]) << i;
  q->CloseCursor();
  const Variant back = Load("T");
  EXPECT_EQ(VarArrayHighBound(back, 1), 2147483647);
  EXPECT_EQ(VarArrayGet(back, {2147483647}).AsInteger(), 47);
  EXPECT_EQ(VarArrayGet(back, {2147483646}).AsInteger(), 0);
  const Variant bBack = Load("B");
  EXPECT_EQ(VarArrayLowBound(bBack, 1), -2147483647);
  EXPECT_EQ(VarArrayHighBound(bBack, 1), -2147483646);
  EXPECT_EQ(VarArrayHighBound(bBack, 2), 2147483647);
  EXPECT_EQ(VarArrayGet(bBack, {-2147483647, 2147483647}).AsInteger(), -1);
  EXPECT_EQ(VarArrayGet(bBack, {-2147483646, 2147483646}).AsInteger(), -2);

  // A statement's parameter writes it for its column, and its result column reads it.
  TFIBQuery* update = NewQuery("UPDATE TOPS SET T = :T WHERE ID = 1");
  Variant w = VarArrayCreate({2147483645, 2147483647}, varVariant);
  VarArrayPut(w, 7, {2147483646});
  WriteArrayParam(update->ParamByName("T"), "TOPS", "T", w);
  update->ExecQuery();
  TFIBQuery* read = NewQuery("SELECT T FROM TOPS WHERE ID = 1");
  read->ExecQuery();
  EXPECT_EQ(read->Fields(0)->GetArraySize(), 12);
  const Variant column = ReadArrayColumn(read->Fields(0));
  EXPECT_EQ(VarArrayGet(column, {2147483646}).AsInteger(), 7);
  EXPECT_EQ(VarArrayGet(column, {2147483647}).AsInteger(), 0);
  read->CloseCursor();
}

// An array whose slice the client carries but whose elements are more than one variant array holds is
// refused by name and size before anything is read.
TEST_F(ArrayColumnsTest, MoreElementsThanAVariantArrayHoldsAreRefusedByName) {
  ExecSQL(DB, TR, "CREATE TABLE LONGS (ID INTEGER NOT NULL PRIMARY KEY, L SMALLINT[1:300000000])");
  TR->Commit();
  TR->StartTransaction();
  ExecSQL(DB, TR, "INSERT INTO LONGS (ID) VALUES (1)");
  Table = "LONGS";
  TpZAZArray* l = Accessor("L");
  EXPECT_EQ(l->SliceSize(), 600000000);
  Variant values;
  EXPECT_EQ(RaisedMessage([&] { l->ReadSlice(fbapi::ISC_QUAD{}, values, DB->HandleAddress(), TR->HandleAddress()); }),
            "Array LONGS.L is too large to be held: it has 300000000 elements, a variant array holds at most "
            "268435456");
  EXPECT_TRUE(VarIsEmpty(values));
}

TEST_F(ArrayColumnsTest, ArraysBeyondTheDescriptorsSixteenBitsAreSizedAsTheEngineMeansThem) {
  ExecSQL(DB, TR,
          "CREATE TABLE HUGE (ID INTEGER NOT NULL PRIMARY KEY, WRAP INTEGER[40000], SQUARE INTEGER[40000, 40000], "
          "WIDE CHAR(32767)[32767, 32767] CHARACTER SET NONE, "
          "CUBE INTEGER[-32768:32767, -32768:32767, 1:4])");
  TR->Commit();
  TR->StartTransaction();
  ExecSQL(DB, TR, "INSERT INTO HUGE (ID) VALUES (1)");
  auto accessor = [&](const char* column) {
    return Own(New<TpZAZArray>(DB->ClientLibrary(), nullptr, DB->HandleAddress(), TR->HandleAddress(),
                               String("HUGE"), String(column)));
  };
  // 40000 comes in the descriptor's 16 bits as -25536.
  TpZAZArray* wrap = accessor("WRAP");
  EXPECT_EQ(wrap->DimensionBounds(0), std::make_pair(1, 40000));
  EXPECT_EQ(wrap->SliceSize(), 160000);
  // Its slice fits, and moves whole although the descriptor's 16 bits cannot describe it.
  EXPECT_TRUE(wrap->BoundsBeyondDescriptor());
  {
    Variant values = VarArrayCreate({1, 40000}, varVariant);
    VarArrayPut(values, 7, {40000});
    Table = "HUGE";
    Store(wrap, values);
    const Variant back = Load("WRAP");
    EXPECT_EQ(VarArrayHighBound(back, 1), 40000);
    EXPECT_EQ(VarArrayGet(back, {40000}).AsInteger(), 7);
  }
  const struct {
    const char* Column;
    std::vector<std::pair<int32_t, int32_t>> Bounds;
    int64_t SliceSize;
  } cases[] = {
      {"SQUARE", {{1, 40000}, {1, 40000}}, int64_t{4} * 40000 * 40000},
      {"WIDE", {{1, 32767}, {1, 32767}}, int64_t{32767} * 32767 * 32767},
      {"CUBE", {{-32768, 32767}, {-32768, 32767}, {1, 4}}, int64_t{4} * 65536 * 65536 * 4},
  };
  TFIBQuery* q = NewQuery("SELECT SQUARE, WIDE, CUBE FROM HUGE WHERE ID = 1");
  q->ExecQuery();
  for (int32_t i = 0; i < 3; ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.Column);
    TpZAZArray* a = accessor(c.Column);
    ASSERT_EQ(a->DimensionCount(), static_cast<int32_t>(c.Bounds.size()));
    for (size_t d = 0; d < c.Bounds.size(); ++d) EXPECT_EQ(a->DimensionBounds(static_cast<int32_t>(d)), c.Bounds[d]);
    EXPECT_EQ(a->SliceSize(), c.SliceSize);
    EXPECT_EQ(q->Fields(i)->GetArraySize(), c.SliceSize);
    // No slice of that size can be carried: reading and writing are refused with the column and its size
    // before anything is allocated or sent.
    const String expected = "Array HUGE." + String(c.Column) + " is too large to be held: its slice has " +
                            std::to_string(c.SliceSize) + " bytes";
    EXPECT_EQ(RaisedMessage([&] { ReadArrayColumn(q->Fields(i)); }), expected);
    Variant values;
    EXPECT_EQ(RaisedMessage([&] { a->ReadSlice(fbapi::ISC_QUAD{}, values, DB->HandleAddress(), TR->HandleAddress()); }),
              expected);
    fbapi::ISC_QUAD id{};
    EXPECT_EQ(RaisedMessage([&] { a->PutValues(VarArrayOf({1}), id, DB->HandleAddress(), TR->HandleAddress()); }),
              expected);
    EXPECT_EQ(id.gds_quad_high, 0);
    EXPECT_EQ(id.gds_quad_low, 0u);
  }
  q->CloseCursor();
}

// Columns whose bounds go past what the descriptor's 16 bits carry (40000 comes as -25536, 70000 as 4464,
// -40000 as 25536): the accessor has the engine's bounds, and elements written at the ends and across the
// 16-bit edges land at the indices the engine means, as its own subscripts show, and read back there; the
// elements between stay zero.
TEST_F(ArrayColumnsTest, BoundsBeyondTheDescriptorMoveTheElementsTheEngineHolds) {
  ExecSQL(DB, TR,
          "CREATE TABLE WRAPS (ID INTEGER NOT NULL PRIMARY KEY, W INTEGER[40000], S SMALLINT[1:40000], "
          "M INTEGER[2, 40000], C CHAR(3)[32760:40000], V VARCHAR(5)[40000], N NUMERIC(9,2)[32768:40000], "
          "F DOUBLE PRECISION[0:40000, 1:2], D DATE[40000], B INTEGER[70000], G INTEGER[-40000:-32769])");
  TR->Commit();
  TR->StartTransaction();
  ExecSQL(DB, TR, "INSERT INTO WRAPS (ID) VALUES (1)");
  Table = "WRAPS";
  struct Element {
    std::vector<int32_t> Index;
    Variant Value;     // Empty: not written
    Variant Expected;  // as the engine's subscript gives it, and as read back
  };
  struct Case {
    const char* Column;
    std::vector<std::pair<int32_t, int32_t>> Bounds;
    std::vector<Element> Elements;
    Variant Fill = Variant();  // written to every element first when not Empty
  };
  const Variant day = Variant::FromDateTime(EncodeDate(2024, 2, 29));
  const Case cases[] = {
      {"W", {{1, 40000}},
       {{{1}, 1, 1}, {{32767}, -32767, -32767}, {{32768}, 32768, 32768}, {{40000}, 2147483647, 2147483647},
        {{2}, Variant(), 0}, {{39999}, Variant(), 0}}},
      {"S", {{1, 40000}}, {{{1}, -1, -1}, {{32767}, 32767, 32767}, {{32768}, -32768, -32768}, {{40000}, 40, 40}}},
      {"M", {{1, 2}, {1, 40000}},
       {{{1, 1}, 11, 11}, {{1, 40000}, 140000, 140000}, {{2, 1}, 21, 21}, {{2, 32767}, 232767, 232767},
        {{2, 32768}, 232768, 232768}, {{2, 40000}, 240000, 240000}, {{1, 32768}, Variant(), 0}}},
      // The server takes a UTF8 CHAR(3) element's 12 bytes as that many characters, zero bytes too: every
      // element is written in full, with four-byte characters.
      {"C", {{32760, 40000}},
       {{{32760}, "𝔞𝔟𝔠", "𝔞𝔟𝔠"}, {{32767}, "𝔡𝔢𝔣", "𝔡𝔢𝔣"}, {{32768}, "𝔤𝔥𝔦", "𝔤𝔥𝔦"}, {{40000}, "𝔵𝔶𝔷", "𝔵𝔶𝔷"},
        {{32769}, Variant(), "𝔬𝔬𝔬"}},
       "𝔬𝔬𝔬"},
      {"V", {{1, 40000}}, {{{1}, "Ёж", "Ёж"}, {{32767}, "12345", "12345"}, {{32768}, "мир", "мир"}, {{40000}, "край", "край"}}},
      {"N", {{32768, 40000}}, {{{32768}, 12.34, 12.34}, {{40000}, -0.5, -0.5}, {{32769}, Variant(), 0}}},
      {"F", {{0, 40000}, {1, 2}}, {{{0, 1}, 0.25, 0.25}, {{32768, 2}, -1.5, -1.5}, {{40000, 2}, 3.0, 3.0}}},
      {"D", {{1, 40000}}, {{{32768}, day, day}, {{40000}, day, day}}},
      {"B", {{1, 70000}}, {{{4464}, 4464, 4464}, {{4465}, 4465, 4465}, {{70000}, 70000, 70000}}},
      {"G", {{-40000, -32769}}, {{{-40000}, -40000, -40000}, {{-32769}, -32769, -32769}, {{-32768 - 1000}, Variant(), 0}}},
  };
  auto same = [](const Variant& got, const Variant& expected) {
    if (VarIsStr(expected)) return got.AsString() == expected.AsString();
    if (VarType(expected) == varDate) return got.AsDateTime() == expected.AsDateTime();
    return std::abs(got.AsDouble() - expected.AsDouble()) < 1e-9;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Column);
    TpZAZArray* a = Accessor(c.Column);
    ASSERT_EQ(a->DimensionCount(), static_cast<int32_t>(c.Bounds.size()));
    for (size_t d = 0; d < c.Bounds.size(); ++d) EXPECT_EQ(a->DimensionBounds(static_cast<int32_t>(d)), c.Bounds[d]);
    EXPECT_TRUE(a->BoundsBeyondDescriptor());
    std::vector<int32_t> flat;
    for (const auto& [lower, upper] : c.Bounds) flat.insert(flat.end(), {lower, upper});
    Variant values = VarArrayCreate(flat, varVariant);
    if (!VarIsEmpty(c.Fill))
      for (int32_t i = c.Bounds[0].first; i <= c.Bounds[0].second; ++i) VarArrayPut(values, c.Fill, {i});
    for (const Element& e : c.Elements)
      if (!VarIsEmpty(e.Value)) VarArrayPut(values, e.Value, e.Index);
    Store(a, values);

    // The engine's own subscripts, in 32 bits.
    String sql = "SELECT ";
    for (size_t i = 0; i < c.Elements.size(); ++i) {
      String index;
      for (int32_t k : c.Elements[i].Index) index += (index.empty() ? "" : ", ") + IntToStr(k);
      sql += (i ? ", " : "") + String(c.Column) + "[" + index + "]";
    }
    TFIBQuery* q = NewQuery(sql + " FROM WRAPS WHERE ID = 1");
    q->ExecQuery();
    for (size_t i = 0; i < c.Elements.size(); ++i) {
      const Variant got = q->Fields(static_cast<int32_t>(i))->GetAsVariant();
      EXPECT_TRUE(same(got, c.Elements[i].Expected)) << i << ": " << VarToStr(got);
    }
    q->CloseCursor();

    // Read back whole, with the column's bounds.
    const Variant back = Load(c.Column);
    ASSERT_EQ(VarArrayDimCount(back), static_cast<int32_t>(c.Bounds.size()));
    for (size_t d = 0; d < c.Bounds.size(); ++d) {
      EXPECT_EQ(VarArrayLowBound(back, static_cast<int32_t>(d) + 1), c.Bounds[d].first);
      EXPECT_EQ(VarArrayHighBound(back, static_cast<int32_t>(d) + 1), c.Bounds[d].second);
    }
    for (size_t i = 0; i < c.Elements.size(); ++i) {
      const Variant got = VarArrayGet(back, c.Elements[i].Index);
      EXPECT_TRUE(same(got, c.Elements[i].Expected)) << i << ": " << VarToStr(got);
    }
  }

  // A statement's result column reads it through its own accessor; a parameter writes it for its column.
  TFIBQuery* update = NewQuery("UPDATE WRAPS SET W = :W WHERE ID = 1");
  Variant w = VarArrayCreate({1, 40000}, varVariant);
  VarArrayPut(w, 5, {32768});
  WriteArrayParam(update->ParamByName("W"), "WRAPS", "W", w);
  update->ExecQuery();
  TFIBQuery* q = NewQuery("SELECT W, W[32768] FROM WRAPS WHERE ID = 1");
  q->ExecQuery();
  EXPECT_EQ(q->Fields(1)->GetAsInteger(), 5);
  EXPECT_EQ(q->Fields(0)->GetArraySize(), 160000);
  const Variant column = ReadArrayColumn(q->Fields(0));
  EXPECT_EQ(VarArrayGet(column, {32768}).AsInteger(), 5);
  EXPECT_EQ(VarArrayGet(column, {1}).AsInteger(), 0);
  q->CloseCursor();
}

// The slice description the accessor writes for bounds beyond the descriptor is the one the client itself
// generates from a descriptor, byte for byte, for every ordinary column; and for a wrapped bound it carries
// the bound in 32 bits where the client's carries the wrapped one.
TEST_F(ArrayColumnsTest, SliceDescriptionsAreTheClientsOwnForOrdinaryBounds) {
  using GenSdl = ISC_STATUS (*)(ISC_STATUS*, const fbapi::ISC_ARRAY_DESC*, ISC_SHORT*, ISC_UCHAR*, ISC_SHORT*);
  void* client = dlopen(DB->ClientLibrary()->GetLibraryName().c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(client, nullptr);
  auto gen = reinterpret_cast<GenSdl>(dlsym(client, "isc_array_gen_sdl"));
  ASSERT_NE(gen, nullptr);
  auto clients = [&](const TpZAZArray* a) {
    std::vector<uint8_t> sdl(512);
    ISC_SHORT capacity = static_cast<ISC_SHORT>(sdl.size()), length = 0;
    if (gen(StatusVector(), &a->Descriptor(), &capacity, sdl.data(), &length)) ADD_FAILURE() << "isc_array_gen_sdl";
    sdl.resize(static_cast<size_t>(length));
    return sdl;
  };
  for (const char* column : {"IA", "NA", "VA", "BA", "DA", "TA", "IM"}) {
    SCOPED_TRACE(column);
    TpZAZArray* a = Accessor(column);
    EXPECT_FALSE(a->BoundsBeyondDescriptor());
    EXPECT_EQ(a->SliceDescription(), clients(a));
  }
  dlclose(client);

  ExecSQL(DB, TR, "CREATE TABLE WRAPS (ID INTEGER NOT NULL PRIMARY KEY, W INTEGER[40000])");
  TR->Commit();
  TR->StartTransaction();
  Table = "WRAPS";
  const std::vector<uint8_t> sdl = Accessor("W")->SliceDescription();
  // do1 over dimension 0 to the long literal 40000 (low byte first), where the client's has -25536.
  const std::vector<uint8_t> loop = {isc_sdl_do1, 0, isc_sdl_long_integer, 0x40, 0x9c, 0x00, 0x00};
  EXPECT_NE(std::search(sdl.begin(), sdl.end(), loop.begin(), loop.end()), sdl.end());
}

// The engine's catalogue rows give the bounds only when they are the descriptor's dimensions, once each,
// agreeing with what its 16 bits carry.
TEST(EngineArrayBounds, TakenOnlyWhenTheyAreTheDescriptorsDimensions) {
  fbapi::ISC_ARRAY_DESC desc{};
  desc.array_desc_dimensions = 2;
  desc.array_desc_bounds[0] = {1, -25536};   // [1:40000]
  desc.array_desc_bounds[1] = {25536, 1};    // [-40000:1]
  using Rows = std::vector<std::array<int32_t, 3>>;
  using Bounds = std::vector<std::pair<int32_t, int32_t>>;
  const struct {
    const char* Name;
    Rows Catalogue;
    Bounds Expected;
  } cases[] = {
      {"both", {{0, 1, 40000}, {1, -40000, 1}}, {{1, 40000}, {-40000, 1}}},
      {"any order", {{1, -40000, 1}, {0, 1, 40000}}, {{1, 40000}, {-40000, 1}}},
      {"one missing", {{0, 1, 40000}}, {}},
      {"one more", {{0, 1, 40000}, {1, -40000, 1}, {2, 1, 1}}, {}},
      {"twice", {{0, 1, 40000}, {0, 1, 40000}}, {}},
      {"beyond the dimensions", {{0, 1, 40000}, {2, -40000, 1}}, {}},
      {"negative dimension", {{0, 1, 40000}, {-1, -40000, 1}}, {}},
      {"other low bits", {{0, 1, 40001}, {1, -40000, 1}}, {}},
      {"lower above upper", {{0, 40000, 1}, {1, -40000, 1}}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(EngineArrayBounds(desc, c.Catalogue), c.Expected) << c.Name;
  desc.array_desc_dimensions = 17;
  EXPECT_TRUE(EngineArrayBounds(desc, Rows(17, {0, 1, 1})).empty());
  desc.array_desc_dimensions = 0;
  EXPECT_TRUE(EngineArrayBounds(desc, Rows{}).empty());
}

// Damaged catalogue rows (each three 32-bit numbers): taken or refused, never bounds the descriptor
// does not carry.
TEST(EngineArrayBounds, DamagedRowsNeverGiveOtherBounds) {
  fbapi::ISC_ARRAY_DESC desc{};
  desc.array_desc_dimensions = 3;
  desc.array_desc_bounds[0] = {1, -25536};
  desc.array_desc_bounds[1] = {25536, 1};
  desc.array_desc_bounds[2] = {-32768, 32767};
  const int32_t valid[] = {0, 1, 40000, 1, -40000, 1, 2, -32768, 32767};
  const std::string bytes(reinterpret_cast<const char*>(valid), sizeof valid);
  mutation::Run(bytes, [&](const std::string& input) {
    std::vector<std::array<int32_t, 3>> rows(input.size() / 12);
    if (!rows.empty()) std::memcpy(rows.data(), input.data(), rows.size() * 12);
    const auto bounds = EngineArrayBounds(desc, rows);
    if (bounds.empty()) return;
    ASSERT_EQ(bounds.size(), 3u);
    for (size_t d = 0; d < 3; ++d) {
      EXPECT_LE(bounds[d].first, bounds[d].second);
      EXPECT_EQ(static_cast<int16_t>(bounds[d].first), desc.array_desc_bounds[d].array_bound_lower);
      EXPECT_EQ(static_cast<int16_t>(bounds[d].second), desc.array_desc_bounds[d].array_bound_upper);
    }
  });
}

}  // namespace

namespace {

TEST_F(ArrayColumnsTest, ResultColumnsReadTheirArraysThroughTheStatement) {
  Store(Accessor("IM"), VarArrayOf({1, 2}));
  TFIBQuery* q = NewQuery("SELECT IM, IA, ID FROM ARR WHERE ID = 1");
  q->ExecQuery();
  const Variant im = ReadArrayColumn(q->Fields(0));
  EXPECT_EQ(VarArrayGet(im, {1, 0}).AsInteger(), 1);
  EXPECT_EQ(VarArrayGet(im, {1, 1}).AsInteger(), 2);
  EXPECT_EQ(VarArrayGet(im, {3, 1}).AsInteger(), 0);
  // A null column: its bounds with Null elements.
  const Variant ia = ReadArrayColumn(q->Fields(1));
  EXPECT_EQ(VarArrayHighBound(ia, 1), 3);
  EXPECT_TRUE(VarIsNull(VarArrayGet(ia, {2})));
  // A column that is no array.
  EXPECT_EQ(ClientErrorCode([&] { ReadArrayColumn(q->Fields(2)); }), 59);
  q->CloseCursor();
}

}  // namespace

namespace {

// Preparing gives each ARRAY result column its accessor: the column tells its array's size, and a value
// written through it becomes a new array whose identifier the column takes. Parameters and other columns
// have none.
TEST_F(ArrayColumnsTest, ArrayResultColumnsCarryTheirAccessorFromPreparing) {
  TFIBQuery* q = NewQuery("SELECT IA, IM, VA, ID FROM ARR WHERE ID = :ID");
  q->Prepare();
  EXPECT_EQ(q->Fields(0)->GetArraySize(), 12);
  EXPECT_EQ(q->Fields(1)->GetArraySize(), 24);
  EXPECT_EQ(q->Fields(2)->GetArraySize(), Accessor("VA")->SliceSize());
  EXPECT_EQ(ClientErrorCode([&] { q->Fields(3)->GetArraySize(); }), 59);
  EXPECT_EQ(ClientErrorCode([&] { q->ParamByName("ID")->GetArraySize(); }), 59);
  EXPECT_EQ(ClientErrorCode([&] { q->ParamByName("ID")->SetArrayValue(VarArrayOf({1})); }), 59);
  TpZAZArray* ia = q->Fields(0)->ArrayAccessor();
  ASSERT_NE(ia, nullptr);
  EXPECT_EQ(ia->TableName(), "ARR");
  EXPECT_EQ(ia->FieldName(), "IA");

  // Written through the column of a fetched row, the column holds the new array's identifier; stored in
  // the row (a new identifier serves one statement), the array reads back.
  q->ParamByName("ID")->SetAsInteger(1);
  q->ExecQuery();
  const fbapi::ISC_QUAD before = q->Fields(0)->GetAsQuad();
  q->Fields(0)->SetArrayValue(VarArrayOf({4, 5, 6}));
  EXPECT_FALSE(q->Fields(0)->GetIsNull());
  const fbapi::ISC_QUAD id = q->Fields(0)->GetAsQuad();
  EXPECT_FALSE(id.gds_quad_high == before.gds_quad_high && id.gds_quad_low == before.gds_quad_low);
  q->CloseCursor();
  TFIBQuery* update = NewQuery("UPDATE ARR SET IA = :A WHERE ID = 1");
  update->Prepare();
  update->ParamByName("A")->SetAsQuad(id);
  update->ExecQuery();
  TR->CommitRetaining();
  const Variant back = Load("IA");
  EXPECT_EQ(VarArrayGet(back, {1}).AsInteger(), 4);
  EXPECT_EQ(VarArrayGet(back, {3}).AsInteger(), 6);

  // Prepared again for other columns: the accessor follows the column at its place.
  q->SQL()->SetText("SELECT ID, DA FROM ARR");
  q->Prepare();
  EXPECT_EQ(q->Fields(0)->ArrayAccessor(), nullptr);
  ASSERT_NE(q->Fields(1)->ArrayAccessor(), nullptr);
  EXPECT_EQ(q->Fields(1)->ArrayAccessor()->FieldName(), "DA");
  EXPECT_EQ(q->Fields(1)->GetArraySize(), 8);
}

TEST_F(ArrayColumnsTest, ParametersTakeAWholeArrayForTheNamedColumn) {
  TFIBQuery* q = NewQuery("UPDATE ARR SET VA = :V, IA = :I WHERE ID = 1");
  WriteArrayParam(q->ParamByName("V"), "ARR", "VA", VarArrayOf({Variant("Ёж"), Variant("b")}));
  WriteArrayParam(q->ParamByName("I"), "ARR", "IA", VarArrayOf({7, 8, 9}));
  q->ExecQuery();
  TR->CommitRetaining();
  TFIBQuery* s = NewQuery("SELECT VA[1], IA[2] FROM ARR WHERE ID = 1");
  s->ExecQuery();
  EXPECT_EQ(s->Fields(0)->GetAsString(), "Ёж");
  EXPECT_EQ(s->Fields(1)->GetAsInteger(), 8);
  s->CloseCursor();
  // Null sets the parameter null, the column's array goes. (A new array's identifier serves one statement
  // only, so the other parameter is set again too.)
  WriteArrayParam(q->ParamByName("V"), "ARR", "VA", Variant::Null());
  WriteArrayParam(q->ParamByName("I"), "ARR", "IA", Variant::Null());
  q->ExecQuery();
  bool isNull = false;
  Load("IA", &isNull);
  EXPECT_TRUE(isNull);
}

}  // namespace

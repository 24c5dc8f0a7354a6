// Array fields of the SQL dataset against an embedded database: the field's array read whole, a new array
// written while editing and posted through the modify statement, and a null array.
#include <gtest/gtest.h>

#include "datasets/ZAZDataSet.h"
#include "dbaccess/ZAZQuery.h"
#include "rtl/StringLists.h"

#include "ScratchDatabase.h"

namespace {

class ArrayFields : public scratch::DatabaseTest {
protected:
  TFIBDataSet* DS = nullptr;

  void SetUp() override {
    OpenScratch("arr.fdb");
    DB->SetName("Database");
    Exec("CREATE TABLE ARR (ID INTEGER NOT NULL PRIMARY KEY, IA INTEGER[1:3], VA VARCHAR(10)[2])");
    TR->Commit();
    TR->StartTransaction();
    Exec("INSERT INTO ARR (ID) VALUES (1)");
    TR->CommitRetaining();
    DS = New<TFIBDataSet>(nullptr);
    DS->SetName("qArr");
    DS->SetDatabase(DB);
    DS->SetTransaction(TR);
    DS->SelectSQL()->SetText("SELECT ID, IA, VA FROM ARR ORDER BY ID");
    DS->UpdateSQL()->SetText("UPDATE ARR SET IA = ?IA, VA = ?VA WHERE ID = ?OLD_ID");
  }

  void TearDown() override { DS->Free(); }

  Variant Values(const char* field) {
    Variant v;
    DS->GetArrayFieldValues(DS->FieldByName(field), v);
    return v;
  }
};

TEST_F(ArrayFields, EditedArraysArePostedAndReadBack) {
  DS->Open();
  // A null array: the column's bounds with Null elements.
  const Variant empty = Values("IA");
  ASSERT_EQ(VarArrayDimCount(empty), 1);
  EXPECT_EQ(VarArrayLowBound(empty, 1), 1);
  EXPECT_TRUE(VarIsNull(VarArrayGet(empty, {3})));
  // Not editing: nothing is written.
  DS->SetArrayFieldValues(DS->FieldByName("IA"), VarArrayOf({1, 2, 3}));
  EXPECT_TRUE(DS->FieldByName("IA")->IsNull());

  DS->Edit();
  DS->SetArrayFieldValues(DS->FieldByName("IA"), VarArrayOf({4, 5, 6}));
  DS->SetArrayFieldValues(DS->FieldByName("VA"), VarArrayOf({Variant("Щука"), Variant("ok")}));
  DS->Post();
  TR->CommitRetaining();

  auto* q = New<TFIBQuery>(nullptr);
  q->SetDatabase(DB);
  q->SetTransaction(TR);
  q->SQL()->SetText("SELECT IA[3], VA[1] FROM ARR WHERE ID = 1");
  q->ExecQuery();
  EXPECT_EQ(q->Fields(0)->GetAsInteger(), 6);
  EXPECT_EQ(q->Fields(1)->GetAsString(), "Щука");
  q->CloseCursor();
  q->Free();

  DS->Close();
  DS->Open();
  const Variant ia = Values("IA");
  EXPECT_EQ(VarArrayGet(ia, {1}).AsInteger(), 4);
  EXPECT_EQ(VarArrayGet(ia, {3}).AsInteger(), 6);
  EXPECT_EQ(VarArrayGet(Values("VA"), {2}).AsString(), "ok");
  EXPECT_TRUE(VarIsType(Values("ID"), varBoolean));  // no array behind the field

  // Null clears the array.
  DS->Edit();
  DS->SetArrayFieldValues(DS->FieldByName("IA"), Variant::Null());
  DS->Post();
  EXPECT_TRUE(DS->FieldByName("IA")->IsNull());
  EXPECT_TRUE(VarIsNull(VarArrayGet(Values("IA"), {1})));
}

// Columns whose bounds the client's 16-bit array descriptor cannot carry (40000 comes as -25536): edited
// through the dataset, the elements at the ends and across the 16-bit edge land where the engine's own
// subscripts find them, and read back there.
TEST_F(ArrayFields, ArraysBeyondSixteenBitBoundsArePostedAndReadBack) {
  Exec("CREATE TABLE WIDE (ID INTEGER NOT NULL PRIMARY KEY, W INTEGER[40000], M INTEGER[2, 40000], "
       "V VARCHAR(5)[32760:40000])");
  TR->Commit();
  TR->StartTransaction();
  Exec("INSERT INTO WIDE (ID) VALUES (1)");
  TR->CommitRetaining();
  DS->SelectSQL()->SetText("SELECT ID, W, M, V FROM WIDE");
  DS->UpdateSQL()->SetText("UPDATE WIDE SET W = ?W, M = ?M, V = ?V WHERE ID = ?OLD_ID");
  DS->Open();
  Variant w = VarArrayCreate({1, 40000}, varVariant);
  Variant m = VarArrayCreate({1, 2, 1, 40000}, varVariant);
  Variant v = VarArrayCreate({32760, 40000}, varVariant);
  const int32_t ends[] = {1, 32767, 32768, 40000};
  for (int32_t i : ends) {
    VarArrayPut(w, i, {i});
    VarArrayPut(m, -i, {2, i});
  }
  VarArrayPut(v, "Ёж", {32760});
  VarArrayPut(v, "край", {40000});
  DS->Edit();
  DS->SetArrayFieldValues(DS->FieldByName("W"), w);
  DS->SetArrayFieldValues(DS->FieldByName("M"), m);
  DS->SetArrayFieldValues(DS->FieldByName("V"), v);
  DS->Post();
  TR->CommitRetaining();

  auto* q = New<TFIBQuery>(nullptr);
  q->SetDatabase(DB);
  q->SetTransaction(TR);
  q->SQL()->SetText("SELECT W[1], W[32767], W[32768], W[40000], M[2, 32768], M[2, 40000], M[1, 40000], V[32760], "
                    "V[40000], W[2] FROM WIDE WHERE ID = 1");
  q->ExecQuery();
  EXPECT_EQ(q->Fields(0)->GetAsInteger(), 1);
  EXPECT_EQ(q->Fields(1)->GetAsInteger(), 32767);
  EXPECT_EQ(q->Fields(2)->GetAsInteger(), 32768);
  EXPECT_EQ(q->Fields(3)->GetAsInteger(), 40000);
  EXPECT_EQ(q->Fields(4)->GetAsInteger(), -32768);
  EXPECT_EQ(q->Fields(5)->GetAsInteger(), -40000);
  EXPECT_EQ(q->Fields(6)->GetAsInteger(), 0);
  EXPECT_EQ(q->Fields(7)->GetAsString(), "Ёж");
  EXPECT_EQ(q->Fields(8)->GetAsString(), "край");
  EXPECT_EQ(q->Fields(9)->GetAsInteger(), 0);
  q->CloseCursor();
  q->Free();

  DS->Close();
  DS->Open();
  const Variant wBack = Values("W");
  EXPECT_EQ(VarArrayHighBound(wBack, 1), 40000);
  const Variant mBack = Values("M");
  EXPECT_EQ(VarArrayHighBound(mBack, 2), 40000);
  for (int32_t i : ends) {
    EXPECT_EQ(VarArrayGet(wBack, {i}).AsInteger(), i);
    EXPECT_EQ(VarArrayGet(mBack, {2, i}).AsInteger(), -i);
    EXPECT_EQ(VarArrayGet(mBack, {1, i}).AsInteger(), 0);
  }
  const Variant vBack = Values("V");
  EXPECT_EQ(VarArrayLowBound(vBack, 1), 32760);
  EXPECT_EQ(VarArrayGet(vBack, {32760}).AsString(), "Ёж");
  EXPECT_EQ(VarArrayGet(vBack, {40000}).AsString(), "край");
  EXPECT_EQ(VarArrayGet(vBack, {32768}).AsString(), "");

  // Written again over the array it holds, twice, the second time right after the first post: the field
  // takes a whole new array each time.
  Variant again = VarArrayCreate({1, 40000}, varVariant);
  for (int32_t value : {7, 8}) {
    VarArrayPut(again, value, {40000});
    DS->Edit();
    DS->SetArrayFieldValues(DS->FieldByName("W"), again);
    DS->Post();
    TR->CommitRetaining();
  }
  DS->Close();
  DS->Open();
  const Variant wAgain = Values("W");
  EXPECT_EQ(VarArrayGet(wAgain, {40000}).AsInteger(), 8);
  EXPECT_EQ(VarArrayGet(wAgain, {1}).AsInteger(), 0);
  EXPECT_EQ(VarArrayGet(Values("M"), {2, 40000}).AsInteger(), -40000);
}

// A column whose dimension ends at the top of the integer range: its null array reads with those bounds,
// and an array written while editing is posted and read back at the last subscript.
TEST_F(ArrayFields, BoundsAtTheTopOfTheIntegerRangeArePostedAndReadBack) {
  Exec("CREATE TABLE TOPS (ID INTEGER NOT NULL PRIMARY KEY, T INTEGER[2147483645:2147483647])");
  TR->Commit();
  TR->StartTransaction();
  Exec("INSERT INTO TOPS (ID) VALUES (1)");
  TR->CommitRetaining();
  DS->SelectSQL()->SetText("SELECT ID, T FROM TOPS");
  DS->UpdateSQL()->SetText("UPDATE TOPS SET T = ?T WHERE ID = ?OLD_ID");
  DS->Open();
  const Variant empty = Values("T");
  ASSERT_EQ(VarArrayDimCount(empty), 1);
  EXPECT_EQ(VarArrayLowBound(empty, 1), 2147483645);
  EXPECT_EQ(VarArrayHighBound(empty, 1), 2147483647);
  EXPECT_TRUE(VarIsNull(VarArrayGet(empty, {2147483647})));
  Variant t = VarArrayCreate({2147483645, 2147483647}, varVariant);
  VarArrayPut(t, 5, {2147483645});
  VarArrayPut(t, 7, {2147483647});
  DS->Edit();
  DS->SetArrayFieldValues(DS->FieldByName("T"), t);
  DS->Post();
  TR->CommitRetaining();
  auto* q = New<TFIBQuery>(nullptr);
  q->SetDatabase(DB);
  q->SetTransaction(TR);
  q->SQL()->SetText("SELECT T[2147483645], T[2147483646], T[2147483647] FROM TOPS WHERE ID = 1");
  q->ExecQuery();
  EXPECT_EQ(q->Fields(0)->GetAsInteger(), 5);
  EXPECT_EQ(q->Fields(1)->GetAsInteger(), 0);
  EXPECT_EQ(q->Fields(2)->GetAsInteger(), 7);
  q->CloseCursor();
  q->Free();
  DS->Close();
  DS->Open();
  const Variant back = Values("T");
  EXPECT_EQ(VarArrayHighBound(back, 1), 2147483647);
  EXPECT_EQ(VarArrayGet(back, {2147483647}).AsInteger(), 7);
  EXPECT_EQ(VarArrayGet(back, {2147483646}).AsInteger(), 0);
}

}  // namespace

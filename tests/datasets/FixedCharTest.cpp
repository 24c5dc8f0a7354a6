// CHAR(n) columns of a UTF8 database in the dataset: n characters, not the padded bytes the server sends,
// so a one-character flag compares equal to its value ("F", not "F   ").
#include <gtest/gtest.h>

#include "datasets/ZAZDataSet.h"
#include "dbaccess/FIBErrors.h"
#include "rtl/StringLists.h"

#include "ScratchDatabase.h"

namespace {

class FixedChar : public scratch::DatabaseTest {
protected:
  void SetUp() override {
    OpenScratch("c.fdb", 1);
    Exec("CREATE TABLE C (ID INTEGER NOT NULL PRIMARY KEY, FLAG CHAR(1), C3 CHAR(3), CY CHAR(3), "
         "W CHAR(2) CHARACTER SET WIN1251, L CHAR(10))");
    TR->Commit();
    TR->StartTransaction();
    Exec("INSERT INTO C VALUES (1, 'F', 'a', 'Жу', 'Я', 'x')");
    Exec("INSERT INTO C VALUES (2, 'T', 'b c', 'ё', NULL, 'y z')");
    DS = New<TFIBDataSet>(nullptr);
    DS->SetDatabase(DB);
    DS->SetTransaction(TR);
    DS->SelectSQL()->SetText("SELECT * FROM C ORDER BY ID");
    DS->UpdateSQL()->SetText("UPDATE C SET FLAG = ?FLAG, C3 = ?C3 WHERE ID = ?OLD_ID");
    DS->RefreshSQL()->SetText("SELECT * FROM C WHERE ID = ?OLD_ID");
  }
  void TearDown() override { DS->Free(); }
  TFIBDataSet* DS = nullptr;
};

TEST_F(FixedChar, ValuesAreTheirCharactersWithBlanksWithinTheLength) {
  TpZAZDsOptions options = DS->Options();
  options.Exclude(poTrimCharFields);
  DS->SetOptions(options);
  DS->Open();
  EXPECT_EQ(DS->FieldByName("FLAG")->AsString(), "F");
  EXPECT_EQ(DS->FieldByName("FLAG")->Value(), Variant(String("F")));
  EXPECT_EQ(DS->FieldByName("C3")->AsString(), "a  ");
  EXPECT_EQ(DS->FieldByName("CY")->AsString(), "Жу ");
  // A long column is kept in the cache without its trailing blanks.
  EXPECT_EQ(DS->FieldByName("L")->AsString(), "x");
  EXPECT_EQ(DS->FieldByName("W")->AsString(), "Я ");
  DS->Next();
  EXPECT_EQ(DS->FieldByName("FLAG")->AsString(), "T");
  EXPECT_EQ(DS->FieldByName("C3")->AsString(), "b c");
  EXPECT_EQ(DS->FieldByName("CY")->AsString(), "ё  ");
  EXPECT_EQ(DS->FieldByName("L")->AsString(), "y z");
  EXPECT_TRUE(DS->FieldByName("W")->IsNull());
}

TEST_F(FixedChar, TrimmedOptionLocateAndAPostedFlag) {
  DS->SetOptions(DS->Options() + poTrimCharFields);
  DS->Open();
  EXPECT_EQ(DS->FieldByName("C3")->AsString(), "a");
  EXPECT_TRUE(DS->Locate("FLAG", Variant(String("T")), {}));
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 2);
  DS->Edit();
  DS->FieldByName("FLAG")->SetAsString("F");
  DS->Post();
  EXPECT_EQ(DS->FieldByName("FLAG")->AsString(), "F") << "after the refresh";
  DS->Close();
  DS->Open();
  DS->Last();
  EXPECT_EQ(DS->FieldByName("FLAG")->AsString(), "F");
}

// A persistent text field of another length than its column takes the column's when the dataset opens
// (CY is a CHAR(3)): one of Size 1 shows "Жу", not "Ж". One resized while the dataset stays prepared: wider,
// it takes no text its column cannot hold ("aЖЖЖЖЖЖ" is refused, the field keeps its value); narrower, its
// values are refused with client error 74 instead of being shown cut.
TEST_F(FixedChar, AFieldOfAnotherSizeTakesItsColumnsOrIsRefused) {
  DS->SetName("qChars");
  DS->SetOptions(DS->Options() + poTrimCharFields);
  auto* id = New<TFIBIntegerField>(DS);
  id->SetFieldName("ID");
  id->SetDataSet(DS);
  auto* cy = New<TFIBStringField>(DS);
  cy->SetFieldName("CY");
  cy->SetSize(1);
  cy->SetDataSet(DS);
  DS->Open();
  EXPECT_EQ(cy->Size(), 3);
  EXPECT_EQ(cy->AsString(), "Жу");
  DS->Close();
  cy->SetSize(20);
  DS->Open();
  DS->Edit();
  try {
    cy->SetAsString("aЖЖЖЖЖЖ");
    ADD_FAILURE() << "a CHAR(3) took seven characters";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(e.Message().find("'CY': its column holds 3 characters, the text has 7"), String::npos) << e.Message();
  }
  EXPECT_EQ(cy->AsString(), "Жу");
  // Four bytes are few for the column's twelve, four characters too many for its three.
  try {
    cy->SetAsString("abcd");
    ADD_FAILURE() << "a CHAR(3) took four characters";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(e.Message().find("'CY': its column holds 3 characters, the text has 4"), String::npos) << e.Message();
  }
  cy->SetAsString("aЖЖ");
  EXPECT_EQ(cy->AsString(), "aЖЖ");
  DS->Cancel();
  DS->Close();
  cy->SetSize(2);
  DS->Open();
  try {
    (void)cy->AsString();
    ADD_FAILURE() << "a field of Size 2 read a CHAR(3)";
  } catch (const EFIBClientError& e) {
    EXPECT_EQ(e.SQLCode(), 74);
    EXPECT_EQ(e.Message(), "Field Size too small. Field qChars.CY");
  }
}

}  // namespace

// A DB text editor over a SQL dataset's text column of a UTF8 database on the headless screen: what the
// user types reaches the server and reads back on a second connection.

#include <gtest/gtest.h>

#include "../../support/ScratchDatabase.h"
#include "EditorScreen.h"
#include "datasets/pZAZDataSet.h"
#include "db/DB.h"
#include "dbaccess/pZAZDataInfo.h"
#include "ui/editors-more/cxDBEdit.h"
#include "winapi/Headless.h"

namespace {

String RepeatedText(const String& s, int n) {
  String out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

class DBEditDatabaseTest : public EditorScreenTest {
protected:
  DBEditDatabaseTest() : EditorScreenTest({&cxDBEditUnit}) {}
  void SetUp() override {
    EditorScreenTest::SetUp();
    Path = Dir.File("names.fdb");
    scratch::CreateDatabase(Path);
    DB = New<TFIBDatabase>(nullptr);
    scratch::Configure(DB, Path);
    TR = New<TFIBTransaction>(nullptr);
    TR->SetDefaultDatabase(DB);
    DB->Open();
    TR->StartTransaction();
    scratch::Exec(DB, TR, "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20) CHARACTER SET UTF8)");
    TR->Commit();
    TR->StartTransaction();
    scratch::Exec(DB, TR, "INSERT INTO T (ID, NAME) VALUES (1, 'x')");
    TR->Commit();
    TR->StartTransaction();
    DS = New<TpZAZDataSet>(nullptr);
    DS->SetDatabase(DB);
    DS->SetTransaction(TR);
    DS->SelectSQL()->SetText("SELECT ID, NAME FROM T ORDER BY ID");
    DS->UpdateSQL()->SetText("UPDATE T SET NAME = ?NAME WHERE ID = ?OLD_ID");
    DS->RefreshSQL()->SetText("SELECT ID, NAME FROM T WHERE ID = ?OLD_ID");
    Source = New<TDataSource>(Form);
    Source->SetDataSet(DS);
  }
  void TearDown() override {
    DS->Free();
    ListTableInfo()->RemoveDatabase(DB);
    if (TR->InTransaction()) TR->Rollback();
    DB->Close();
    TR->Free();
    DB->Free();
    EditorScreenTest::TearDown();
  }
  // The column's value as a second connection reads it.
  String Stored() {
    auto* db = New<TFIBDatabase>(nullptr);
    scratch::Configure(db, Path);
    auto* tr = New<TFIBTransaction>(nullptr);
    tr->SetDefaultDatabase(db);
    db->Open();
    tr->StartTransaction();
    auto* q = New<TFIBQuery>(nullptr);
    q->SetDatabase(db);
    q->SetTransaction(tr);
    q->SQL()->SetText("SELECT NAME FROM T WHERE ID = 1");
    q->ExecQuery();
    const String value = q->Fields(0)->GetAsString();
    q->Free();
    tr->Commit();
    tr->Free();
    ListTableInfo()->RemoveDatabase(db);
    db->Close();
    db->Free();
    return value;
  }

  // An editor bound to NAME takes 20 Cyrillic letters or 20 characters of 4 bytes and not the 21st, and
  // all 20 reach the server.
  void TypesAndStoresTwentyOfAnyWidth() {
    auto* edit = New<TcxDBTextEdit>(Form);
    edit->SetParent(Form);
    edit->SetBounds(10, 10, 300, 21);
    edit->DataBinding()->SetDataField("NAME");
    edit->DataBinding()->SetDataSource(Source);
    Idle();
    EXPECT_EQ(edit->ActiveProperties()->MaxLength(), 20);
    TField* name = DS->FieldByName("NAME");
    for (const char* c : {"Ж", "\U0001F600"}) {
      SCOPED_TRACE(c);
      edit->SetFocus();
      Idle();
      edit->SelectAll();
      headless::TypeText(RepeatedText(c, 21).c_str());
      Idle();
      EXPECT_EQ(edit->Text(), RepeatedText(c, 20));
      DS->Post();
      EXPECT_EQ(name->AsString(), RepeatedText(c, 20));
      TR->CommitRetaining();
      EXPECT_EQ(Stored(), RepeatedText(c, 20));
    }
  }

  scratch::Folder Dir{"vorn-ui-dbedit-db"};
  String Path;
  TFIBDatabase* DB = nullptr;
  TFIBTransaction* TR = nullptr;
  TpZAZDataSet* DS = nullptr;
  TDataSource* Source = nullptr;
};

// A field of Size 20 over a VARCHAR(20) of UTF8 (80 bytes).
TEST_F(DBEditDatabaseTest, AFieldOfTwentyCharactersTakesAndStoresTwentyOfAnyWidth) {
  auto* id = New<TFIBIntegerField>(DS);
  id->SetFieldName("ID");
  id->SetDataSet(DS);
  auto* name = New<TFIBStringField>(DS);
  name->SetFieldName("NAME");
  name->SetSize(20);
  name->SetDataSet(DS);
  DS->Open();
  TypesAndStoresTwentyOfAnyWidth();
}

// The field the dataset makes for the column itself counts its 20 characters, not its 80 bytes.
TEST_F(DBEditDatabaseTest, TheDefaultFieldOfAVarcharOfTwentyTakesAndStoresTwentyOfAnyWidth) {
  DS->Open();
  EXPECT_EQ(DS->FieldByName("NAME")->Size(), 20);
  TypesAndStoresTwentyOfAnyWidth();
}

}  // namespace

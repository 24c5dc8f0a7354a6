// The default text field of a SQL dataset counts the column's characters: a VARCHAR(20) in UTF8 is a field
// of Size 20 (not the 80 bytes its descriptor gives), whatever character set the column has, and a value
// of that many of the set's widest characters goes to the server whole and comes back whole.
#include <gtest/gtest.h>

#include "datasets/ZAZDataSet.h"
#include "rtl/StringLists.h"
#include "rtl/Utf8.h"

#include "ScratchDatabase.h"

namespace {

String Repeated(const String& s, int n) {
  String out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

struct TextColumn {
  const char* Name;
  const char* Type;
  int Length;         // declared, in characters
  const char* Widest;  // the widest character the column's set holds, as UTF-8
};

// NONE and OCTETS hold bytes: a character of theirs is one byte.
const TextColumn kColumns[] = {
    {"V_UTF8", "VARCHAR(20) CHARACTER SET UTF8", 20, "\U0001F600"},
    {"C_UTF8", "CHAR(5) CHARACTER SET UTF8", 5, "\U0001F600"},
    {"V_WIN", "VARCHAR(20) CHARACTER SET WIN1251", 20, "Ж"},
    {"C_WIN", "CHAR(7) CHARACTER SET WIN1251", 7, "Ж"},
    {"V_NONE", "VARCHAR(20) CHARACTER SET NONE", 20, "z"},
    {"C_NONE", "CHAR(6) CHARACTER SET NONE", 6, "z"},
    {"V_FSS", "VARCHAR(20) CHARACTER SET UNICODE_FSS", 20, "€"},
    {"C_FSS", "CHAR(4) CHARACTER SET UNICODE_FSS", 4, "€"},
    {"V_OCT", "VARCHAR(20) CHARACTER SET OCTETS", 20, "q"},
    {"C_OCT", "CHAR(8) CHARACTER SET OCTETS", 8, "q"},
};

class TextSize : public scratch::DatabaseTest {
protected:
  void SetUp() override {
    OpenScratch("sizes.fdb");
    String create = "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY";
    String columns = "ID";
    String params = "?ID";
    for (const auto& c : kColumns) {
      create += String(", ") + c.Name + " " + c.Type;
      columns += String(", ") + c.Name;
      params += String(", ?") + c.Name;
    }
    ExecCommitted(create + ")");
    DS = New<TFIBDataSet>(nullptr);
    FKept.push_back(DS);
    DS->SetDatabase(DB);
    DS->SetTransaction(TR);
    DS->SelectSQL()->SetText("SELECT " + columns + " FROM T ORDER BY ID");
    DS->InsertSQL()->SetText("INSERT INTO T (" + columns + ") VALUES (" + params + ")");
    DS->RefreshSQL()->SetText("SELECT " + columns + " FROM T WHERE ID = ?ID");
  }
  // The column's value and its length in characters as a second connection reads them.
  std::pair<String, int> Stored(const String& column) {
    auto* db = New<TFIBDatabase>(nullptr);
    scratch::Configure(db, Dir.File("sizes.fdb"));
    auto* tr = New<TFIBTransaction>(nullptr);
    tr->SetDefaultDatabase(db);
    db->Open();
    tr->StartTransaction();
    auto* q = New<TFIBQuery>(nullptr);
    q->SetDatabase(db);
    q->SetTransaction(tr);
    q->SQL()->SetText("SELECT " + column + ", CHAR_LENGTH(" + column + ") FROM T WHERE ID = 1");
    q->ExecQuery();
    const std::pair<String, int> result{q->Fields(0)->GetAsString(), q->Fields(1)->GetAsInteger()};
    q->Free();
    tr->Commit();
    tr->Free();
    db->Close();
    db->Free();
    return result;
  }
  TFIBDataSet* DS = nullptr;
};

TEST_F(TextSize, DefaultFieldsCountTheColumnsCharactersAndHoldThemWhole) {
  DS->Open();
  for (const auto& c : kColumns) {
    SCOPED_TRACE(c.Name);
    TField* f = DS->FieldByName(c.Name);
    EXPECT_EQ(f->Size(), c.Length);
  }
  DS->Append();
  DS->FieldByName("ID")->SetAsInteger(1);
  for (const auto& c : kColumns) {
    SCOPED_TRACE(c.Name);
    TField* f = DS->FieldByName(c.Name);
    // One more than the column holds is refused, never stored cut; that many go in whole.
    EXPECT_THROW(f->SetAsString(Repeated(c.Widest, c.Length + 1)), EDatabaseError);
    EXPECT_TRUE(f->IsNull());
    f->SetAsString(Repeated(c.Widest, c.Length));
    EXPECT_EQ(f->AsString(), Repeated(c.Widest, c.Length));
  }
  DS->Post();
  TR->Commit();
  for (const auto& c : kColumns) {
    SCOPED_TRACE(c.Name);
    const auto [value, length] = Stored(c.Name);
    EXPECT_EQ(value, Repeated(c.Widest, c.Length));
    EXPECT_EQ(length, c.Length);
  }
  // And the dataset reads them back whole, with and without trimming the blanks of CHAR columns.
  for (const bool trim : {true, false}) {
    SCOPED_TRACE(trim ? "trimmed" : "untrimmed");
    DS->Close();
    DS->SetOptions(trim ? DS->Options() + poTrimCharFields : DS->Options() - poTrimCharFields);
    TR->StartTransaction();
    DS->Open();
    for (const auto& c : kColumns) {
      SCOPED_TRACE(c.Name);
      EXPECT_EQ(DS->FieldByName(c.Name)->AsString(), Repeated(c.Widest, c.Length));
    }
    TR->Commit();
  }
}

}  // namespace

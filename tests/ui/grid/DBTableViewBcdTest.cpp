// Exact decimals in the DB table view over an SQL dataset on the embedded engine: a NUMERIC(18,s) column
// read as a BCD field shows in its cells the field's own display text with every digit (at the ends of its
// 64 bits, past what a Currency holds, and NULL as an empty cell), with the dataset's number formats and
// without; a value typed into a cell's editor is posted as typed, and a second connection reads it so.
#include <gtest/gtest.h>

#include <string>

#include "GridSuiteDatabase.h"
#include "GridTestSupport.h"
#include "ScratchDatabase.h"
#include "datasets/pZAZDataSet.h"
#include "dbaccess/pZAZDataInfo.h"
#include "rtl/FormatSettings.h"
#include "rtl/SysUtils.h"
#include "ui/editors/cxTextEdit.h"
#include "ui/grid/cxGridCustomTableController.h"
#include "ui/grid/cxGridDBTableView.h"
#include "ui/grid/cxGridTableViewInfo.h"

namespace grid_test {
namespace {

struct TBcdColumn {
  const char* Name;
  int32_t Scale;
};
constexpr TBcdColumn kBcdColumns[] = {{"S6", 6}, {"S4", 4}, {"S2", 2}, {"S0", 0}};

// The rows (ID 1..4) as the server writes their values; nullptr is NULL.
const char* const kBcdRows[][4] = {
    {"123456789012.123456", "922337203685477.5807", "92233720368547758.07", "9223372036854775807"},
    {"-9223372036854.775807", "-922337203685477.5807", "-92233720368547758.07", "-9223372036854775807"},
    {nullptr, nullptr, nullptr, nullptr},
    {"0.000001", "0.0001", "0.01", "1"},
};

// A server text in the locale's decimal separator, as a user types it.
String LocaleDecimal(const String& AServerText) {
  String r = AServerText;
  for (char& ch : r)
    if (ch == '.') ch = FormatSettings().DecimalSeparator;
  return r;
}

class DBTableViewBcd : public GridTest {
protected:
  static inline GridSuiteDatabase Database;
  static inline String Path;

  static void SetUpTestSuite() {
    Database.Open("vorn-ui-grid-bcd", "bcd.fdb",
                  {"CREATE TABLE N (ID INTEGER NOT NULL PRIMARY KEY, S6 NUMERIC(18,6), S4 NUMERIC(18,4), "
                   "S2 NUMERIC(18,2), S0 NUMERIC(18,0))"});
    Path = Database.Dir->File("bcd.fdb");
  }
  static void TearDownTestSuite() { Database.Close(); }

  void SetUp() override {
    GridTest::SetUp();
    TR()->StartTransaction();
    scratch::Exec(DB(), TR(), "DELETE FROM N");
    for (int32_t r = 0; r < 4; ++r) {
      String values = std::to_string(r + 1);
      for (const char* v : kBcdRows[r]) values += String(", ") + (v ? v : "NULL");
      scratch::Exec(DB(), TR(), "INSERT INTO N (ID, S6, S4, S2, S0) VALUES (" + values + ")");
    }
    DataSet = New<TpZAZDataSet>(nullptr);
    DataSet->SetDatabase(DB());
    DataSet->SetTransaction(TR());
    TpPrepareOptions o = DataSet->PrepareOptions();
    o.Include(psSQLINT64ToBCD);
    DataSet->SetPrepareOptions(o);
    DataSet->SelectSQL()->SetText("SELECT ID, S6, S4, S2, S0 FROM N ORDER BY ID");
    DataSet->UpdateSQL()->SetText("UPDATE N SET S6 = ?S6, S4 = ?S4, S2 = ?S2, S0 = ?S0 WHERE ID = ?OLD_ID");
    DataSet->RefreshSQL()->SetText("SELECT ID, S6, S4, S2, S0 FROM N WHERE ID = ?OLD_ID");
    Source = New<TDataSource>(Form);
    Source->SetDataSet(DataSet);
    DataSet->Open();
    Grid = MakeGrid(700, 200);
    View = New<TcxGridDBTableView>(Form);
    View->SetParentComponent(Grid);
    for (const TBcdColumn& c : kBcdColumns) {
      TcxGridDBColumn* column = View->CreateColumn();
      column->DataBinding()->SetFieldName(c.Name);
      column->SetWidth(160);
      Columns.push_back(column);
    }
    AddLevel(Grid, View);
    View->DataController()->SetDataSource(Source);
    // As the program's grids: each change of a row is posted at once.
    TcxDataControllerOptions options = View->DataController()->Options();
    options.Include(dcoImmediatePost);
    View->DataController()->SetOptions(options);
    Form->Show();
    Idle();
  }
  void TearDown() override {
    GridTest::TearDown();
    DataSet->Free();
    if (TR()->InTransaction()) TR()->Rollback();
  }

  static TFIBDatabase* DB() { return Database.DB; }
  static TFIBTransaction* TR() { return Database.TR; }

  TcxGridTableViewInfo* Info() { return static_cast<TcxGridTableViewInfo*>(View->ViewInfo()); }
  TcxCustomGridTableController* Controller() { return static_cast<TcxCustomGridTableController*>(View->Controller()); }
  String CellText(int32_t ARow, TcxGridColumn* AColumn) {
    return Info()->RowsViewInfo()->DataRows(ARow)->Cells(AColumn->VisibleIndex())->Text();
  }

  // Every cell's text against its field's display text, row by row.
  void ExpectCellsShowTheFields() {
    ASSERT_EQ(Info()->RecordsViewInfo()->Count(), 4);
    DataSet->DisableControls();
    int32_t r = 0;
    for (DataSet->First(); !DataSet->Eof(); DataSet->Next(), ++r)
      for (TcxGridDBColumn* column : Columns) {
        TField* f = DataSet->FieldByName(column->DataBinding()->FieldName());
        SCOPED_TRACE(f->FieldName() + " of row " + std::to_string(r));
        EXPECT_EQ(CellText(r, column), f->DisplayText());
      }
    DataSet->EnableControls();
  }

  // What a second connection reads of a column of a row: the server's text, "NULL" for NULL.
  String Stored(int32_t AId, const char* AColumn) {
    TFIBDatabase* db = New<TFIBDatabase>(nullptr);
    TFIBTransaction* tr = New<TFIBTransaction>(nullptr);
    TFIBQuery* q = New<TFIBQuery>(nullptr);
    String r;
    try {
      scratch::Configure(db, Path);
      tr->SetDefaultDatabase(db);
      db->Open();
      tr->StartTransaction();
      q->SetDatabase(db);
      q->SetTransaction(tr);
      q->SQL()->SetText(String("SELECT CAST(") + AColumn + " AS VARCHAR(40)) FROM N WHERE ID = " + std::to_string(AId));
      q->ExecQuery();
      const Variant v = q->Eof() ? Variant::Null() : q->Fields(0)->GetAsVariant();
      r = VarIsNull(v) ? String("NULL") : VarToStr(v);
      tr->Commit();
    } catch (...) {
      r = "(failed)";
    }
    q->Free();
    ListTableInfo()->RemoveDatabase(db);
    if (tr->InTransaction()) tr->Rollback();
    db->Close();
    tr->Free();
    db->Free();
    return r;
  }

  TpZAZDataSet* DataSet = nullptr;
  TDataSource* Source = nullptr;
  TcxGrid* Grid = nullptr;
  TcxGridDBTableView* View = nullptr;
  std::vector<TcxGridDBColumn*> Columns;
};

TEST_F(DBTableViewBcd, CellsShowTheFieldsOwnTextsEveryDigit) {
  ASSERT_FALSE(static_cast<TNumericField*>(DataSet->FieldByName("S6"))->DisplayFormat().empty());
  {
    SCOPED_TRACE("the dataset's formats");
    ExpectCellsShowTheFields();
  }
  for (const TBcdColumn& c : kBcdColumns) {
    auto* f = static_cast<TNumericField*>(DataSet->FieldByName(c.Name));
    f->SetDisplayFormat("");
    f->SetEditFormat("");
  }
  Idle();
  {
    SCOPED_TRACE("no formats");
    ExpectCellsShowTheFields();
  }
  EXPECT_EQ(CellText(0, Columns[0]), LocaleDecimal("123456789012.123456"));
  EXPECT_EQ(CellText(0, Columns[2]), LocaleDecimal("92233720368547758.07"));
  EXPECT_EQ(CellText(2, Columns[0]), String());
}

// A value typed into a cell's editor (the old text selected and replaced) is posted by Enter as typed,
// with the dataset's number formats and without; an emptied cell posts NULL.
TEST_F(DBTableViewBcd, ATypedValueIsPostedAsTyped) {
  const struct {
    int32_t Column;
    const char* Value;  // the server's text; empty for NULL
  } cases[] = {
      {0, "123456789012.123456"}, {0, "-9223372036854.775808"}, {1, "922337203685477.5807"},
      {1, "-922337203685477.5808"}, {2, "92233720368547758.07"}, {3, "9223372036854775807"},
      {3, "-9223372036854775808"}, {0, ""},
  };
  for (const bool formats : {true, false}) {
    if (!formats)
      for (const TBcdColumn& c : kBcdColumns) {
        auto* f = static_cast<TNumericField*>(DataSet->FieldByName(c.Name));
        f->SetDisplayFormat("");
        f->SetEditFormat("");
      }
    for (const auto& k : cases) {
      TcxGridDBColumn* column = Columns[static_cast<size_t>(k.Column)];
      const char* name = kBcdColumns[k.Column].Name;
      SCOPED_TRACE(String(name) + " " + k.Value + (formats ? " (the dataset's formats)" : " (no formats)"));
      View->Site()->SetFocus();
      Controller()->SetFocusedRecordIndex(3);
      column->SetFocused(true);
      Controller()->EditingController()->ShowEdit(column);
      Idle();
      auto* edit = dynamic_cast<TcxCustomTextEdit*>(Controller()->EditingController()->Edit());
      ASSERT_NE(edit, nullptr);
      ASSERT_TRUE(column->Editing());
      edit->SelectAll();
      headless::KeyPress(VK_DELETE);
      Idle();
      headless::TypeText(LocaleDecimal(k.Value).c_str());
      Idle();
      headless::KeyPress(VK_RETURN);
      Idle();
      ASSERT_FALSE(column->Editing());
      ASSERT_EQ(DataSet->State(), dsBrowse) << "Enter posted the row";
      TR()->CommitRetaining();
      EXPECT_EQ(Stored(4, name), *k.Value ? String(k.Value) : String("NULL"));
      EXPECT_EQ(CellText(3, column), DataSet->FieldByName(name)->DisplayText());
    }
  }
}

}  // namespace
}  // namespace grid_test

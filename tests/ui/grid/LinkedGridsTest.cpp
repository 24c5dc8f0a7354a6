// Two DB table views, each in a grid of its own, over a master and a detail SQL dataset on the embedded engine:
// the detail dataset follows the master's current row through its data source (it closes and reopens inside
// DisableControls and EnableControls). Clicking the masters one by one, every paint of the detail grid shows the
// clicked master's rows; F2 with typing and Ctrl+Del on a detail row act on that row, read back on a second
// connection, every other row as it was. The master keys are INTEGER, BIGINT past 2^53 and NUMERIC(18,6) values
// a double cannot tell apart.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "GridSuiteDatabase.h"
#include "GridTestSupport.h"
#include "datasets/pZAZDataSet.h"
#include "dbaccess/ZAZQuery.h"
#include "ui/grid/cxGridCustomTableController.h"
#include "ui/grid/cxGridDBTableView.h"
#include "ui/grid/cxGridTableRows.h"
#include "ui/grid/cxGridTableView.h"
#include "ui/grid/cxGridTableViewInfo.h"

namespace grid_test {
namespace {

// The detail select by the master key it follows: the parameter takes the master's field of its name.
struct TLinkKind {
  const char* Name;
  const char* DetailSelect;
};
const TLinkKind kLinks[] = {
    {"Integer", "SELECT ID, MID, TXT FROM DT WHERE MID = :ID ORDER BY ID"},
    {"BigintPast2To53", "SELECT ID, MID, TXT FROM DT WHERE MB = :B ORDER BY ID"},
    {"Numeric18_6", "SELECT ID, MID, TXT FROM DT WHERE MN = :N ORDER BY ID"},
};

// Masters 1 and 2 hold BIGINT and NUMERIC(18,6) keys that read as the same double.
const char* const kMasters[] = {"1, 9007199254740993, 123456789012.345678, 'm1'",
                                "2, 9007199254740992, 123456789012.345677, 'm2'",
                                "3, 9223372036854775807, -999999999999.999999, 'm3'"};
// Detail rows: id, master.
const int kDetails[][2] = {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 2}, {6, 3}};
const char* const kMasterKeys[] = {"", "1, 9007199254740993, 123456789012.345678", "2, 9007199254740992, 123456789012.345677",
                                   "3, 9223372036854775807, -999999999999.999999"};

void PrintTo(const TLinkKind& AKind, std::ostream* AOut) { *AOut << AKind.Name; }

std::vector<int> DetailIdsOf(int AMaster) {
  std::vector<int> ids;
  for (const auto& d : kDetails)
    if (d[1] == AMaster) ids.push_back(d[0]);
  return ids;
}

// The question before a delete, answered yes; what it asked is kept.
struct TAsked {
  static inline std::vector<String> Texts;
  static bool Yes(const String&, const String& AText) {
    Texts.push_back(AText);
    return true;
  }
};

class LinkedGrids : public GridTest, public ::testing::WithParamInterface<TLinkKind> {
protected:
  static inline GridSuiteDatabase Database;

  static void SetUpTestSuite() {
    Database.Open("vorn-ui-grid-linked", "linked.fdb",
                  {"CREATE TABLE M (ID INTEGER NOT NULL PRIMARY KEY, B BIGINT, N NUMERIC(18,6), NAME VARCHAR(20))",
                   "CREATE TABLE DT (ID INTEGER NOT NULL PRIMARY KEY, MID INTEGER, MB BIGINT, MN NUMERIC(18,6), "
                   "TXT VARCHAR(20))"});
  }
  static void TearDownTestSuite() { Database.Close(); }

  void SetUp() override {
    GridTest::SetUp();
    TAsked::Texts.clear();
    SavedConfirm = SetGridConfirmDeleteFunc(&TAsked::Yes);
    SavedOnException = Application->OnException;
    Application->OnException = TExceptionEvent([this](TObject*, Exception* E) { Errors.push_back(E->Message()); });
    TFIBTransaction* tr = Database.TR;
    tr->StartTransaction();
    scratch::Exec(Database.DB, tr, "DELETE FROM DT");
    scratch::Exec(Database.DB, tr, "DELETE FROM M");
    for (const char* m : kMasters) scratch::Exec(Database.DB, tr, String("INSERT INTO M VALUES (") + m + ")");
    for (const auto& d : kDetails)
      scratch::Exec(Database.DB, tr,
                    "INSERT INTO DT VALUES (" + std::to_string(d[0]) + ", " + String(kMasterKeys[d[1]]) + ", 'of m" +
                        std::to_string(d[1]) + "')");
    tr->Commit();
    // The grids' own connection, as a program has it; the checks read through the suite's.
    Conn = New<TComponent>(nullptr);
    DB = New<TFIBDatabase>(Conn);
    scratch::Configure(DB, Database.DB->DBName());
    TR = New<TFIBTransaction>(Conn);
    TR->SetDefaultDatabase(DB);
    DB->Open();
    TR->StartTransaction();

    Form->SetBounds(20, 20, 600, 420);
    MasterSet = New<TpZAZDataSet>(Form);
    MasterSet->SetDatabase(DB);
    MasterSet->SetTransaction(TR);
    MasterSet->SelectSQL()->SetText("SELECT * FROM M ORDER BY ID");
    MasterSource = New<TDataSource>(Form);
    MasterSource->SetDataSet(MasterSet);
    DetailSet = New<TpZAZDataSet>(Form);
    DetailSet->SetDatabase(DB);
    DetailSet->SetTransaction(TR);
    DetailSet->SelectSQL()->SetText(GetParam().DetailSelect);
    DetailSet->UpdateSQL()->SetText("UPDATE DT SET TXT = ?TXT WHERE ID = ?OLD_ID");
    DetailSet->DeleteSQL()->SetText("DELETE FROM DT WHERE ID = ?OLD_ID");
    DetailSet->RefreshSQL()->SetText("SELECT ID, MID, TXT FROM DT WHERE ID = ?OLD_ID");
    DetailSet->SetAutoCommit(true);
    DetailSet->SetDataSource(MasterSource);
    auto* detailSource = New<TDataSource>(Form);
    detailSource->SetDataSet(DetailSet);
    MasterSet->Open();
    DetailSet->Open();

    MasterView = NewGridView(0, 160, MasterSource, {"ID", "B", "N", "NAME"});
    DetailView = NewGridView(170, 200, detailSource, {"ID", "MID", "TXT"});
    DetailView->SetOnCustomDrawCell(TcxGridTableDataCellCustomDrawEvent(
        [this](TcxCustomGridTableView*, TcxCanvas*, TcxGridTableDataCellViewInfo* ACell, bool&) {
          if (ACell->Item()->Index() != 0) return;
          String text;
          ACell->GetText(text);
          Painted.insert(std::atoi(text.c_str()));
        }));
    Idle();
  }
  void TearDown() override {
    Application->OnException = SavedOnException;
    SetGridConfirmDeleteFunc(SavedConfirm);
    GridTest::TearDown();
    if (TR && TR->InTransaction()) TR->Rollback();
    if (DB) DB->Close();
    if (Conn) Conn->Free();
  }

  TcxGridDBTableView* NewGridView(int32_t ATop, int32_t AHeight, TDataSource* ASource,
                                  std::initializer_list<const char*> AFields) {
    TcxGrid* grid = MakeGrid(560, AHeight);
    grid->SetTop(ATop);
    auto* view = New<TcxGridDBTableView>(Form);
    view->SetParentComponent(grid);
    AddLevel(grid, view);
    view->DataController()->SetDataSource(ASource);
    for (const char* name : AFields) {
      TcxGridDBColumn* column = view->CreateColumn();
      column->DataBinding()->SetFieldName(name);
      column->SetWidth(130);
    }
    return view;
  }
  static TcxGridTableViewInfo* Info(TcxGridDBTableView* AView) {
    return static_cast<TcxGridTableViewInfo*>(AView->ViewInfo());
  }
  // A click in the middle of a cell of a shown row.
  void ClickCell(TcxGridDBTableView* AView, int32_t ARow, int32_t AColumn) {
    TcxGridDataRowViewInfo* row = Info(AView)->RowsViewInfo()->DataRows(ARow);
    ASSERT_NE(row, nullptr);
    const RECT r = row->Cells(AColumn)->Bounds();
    const POINT p = AView->Site()->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    headless::Click(p.x, p.y);
    Idle();
  }
  static void Tap(int AKey, bool ACtrl = false) {
    if (ACtrl) headless::KeyDown(VK_CONTROL);
    headless::KeyPress(AKey);
    if (ACtrl) headless::KeyUp(VK_CONTROL);
    Idle();
  }
  // The detail rows the view holds, by id, in row order.
  std::vector<int> ShownDetailIds() {
    std::vector<int> ids;
    TcxCustomDataController* dc = DetailView->DataController();
    for (int32_t row = 0; row < dc->GetRowCount(); ++row) ids.push_back(dc->GetValue(dc->GetRowInfo(row).RecordIndex, 0).AsInteger());
    return ids;
  }
  int FocusedDetailId() {
    TcxCustomDataController* dc = DetailView->DataController();
    const int32_t record = dc->GetFocusedRecordIndex();
    return record < 0 ? -1 : dc->GetValue(record, 0).AsInteger();
  }
  // The detail table as stored, read on the suite's own connection: id to text.
  std::map<int, std::string> Stored() {
    std::map<int, std::string> rows;
    TFIBTransaction* tr = Database.TR;
    tr->StartTransaction();
    TFIBQuery* q = New<TFIBQuery>(nullptr);
    q->SetDatabase(Database.DB);
    q->SetTransaction(tr);
    q->SQL()->SetText("SELECT ID, TXT FROM DT ORDER BY ID");
    q->ExecQuery();
    for (; !q->Eof(); q->FetchNext()) rows[q->Fields(0)->GetAsVariant().AsInteger()] = q->Fields(1)->GetAsVariant().AsString();
    q->Free();
    tr->Commit();
    return rows;
  }

  TComponent* Conn = nullptr;
  TFIBDatabase* DB = nullptr;
  TFIBTransaction* TR = nullptr;
  TpZAZDataSet* MasterSet = nullptr;
  TpZAZDataSet* DetailSet = nullptr;
  TDataSource* MasterSource = nullptr;
  TcxGridDBTableView* MasterView = nullptr;
  TcxGridDBTableView* DetailView = nullptr;
  std::set<int> Painted;
  TcxGridConfirmDeleteFunc SavedConfirm = nullptr;
  TExceptionEvent SavedOnException;
  std::vector<String> Errors;
};

TEST_P(LinkedGrids, TheDetailGridShowsTheClickedMastersRowsAndItsKeysActOnTheRowShown) {
  ASSERT_EQ(ShownDetailIds(), DetailIdsOf(1));
  // Each master clicked, then the first again: every paint of the detail grid shows that master's rows.
  for (int master : {2, 3, 1, 2}) {
    SCOPED_TRACE("master " + std::to_string(master));
    Painted.clear();
    ClickCell(MasterView, master - 1, 3);
    UpdateWindow(DetailView->Site()->Handle());
    Idle();
    ASSERT_EQ(MasterSet->FieldByName("ID")->AsInteger(), master);
    const std::vector<int> expected = DetailIdsOf(master);
    EXPECT_EQ(ShownDetailIds(), expected);
    EXPECT_EQ(Painted, std::set<int>(expected.begin(), expected.end()));
  }
  const std::map<int, std::string> before = Stored();
  // Master 2 shows rows 3, 4 and 5: the middle one is edited, the last one deleted.
  ClickCell(DetailView, 1, 2);
  ASSERT_EQ(FocusedDetailId(), 4);
  Tap(VK_F2);
  ASSERT_TRUE(DetailView->Columns(2)->Editing());
  Tap(VK_END);
  headless::TypeText("ed");
  Idle();
  // The row left: the edit posted.
  Tap(VK_DOWN);
  EXPECT_EQ(DetailSet->State(), dsBrowse);
  EXPECT_EQ(ShownDetailIds(), DetailIdsOf(2));
  ClickCell(DetailView, 2, 2);
  ASSERT_EQ(FocusedDetailId(), 5);
  Tap(VK_DELETE, true);
  EXPECT_EQ(TAsked::Texts, std::vector<String>{"Удалить запись?"});
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? String() : Errors[0]);
  std::map<int, std::string> expected = before;
  expected[4] = "of m2ed";
  expected.erase(5);
  EXPECT_EQ(Stored(), expected);
  EXPECT_EQ(ShownDetailIds(), (std::vector<int>{3, 4}));
}

INSTANTIATE_TEST_SUITE_P(Keys, LinkedGrids, ::testing::ValuesIn(kLinks),
                         [](const ::testing::TestParamInfo<TLinkKind>& AInfo) { return std::string(AInfo.param.Name); });

}  // namespace
}  // namespace grid_test

// A master row over SQL datasets on the embedded engine: expanding it shows the detail rows of that master
// read from the server.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "Artifacts.h"
#include "GridSuiteDatabase.h"
#include "GridTestSupport.h"
#include "datasets/pZAZDataSet.h"
#include "dbaccess/pZAZDataInfo.h"
#include "ui/grid/cxGridDBTableView.h"
#include "ui/grid/cxGridMasterDataRow.h"
#include "ui/grid/cxGridTableView.h"
#include "ui/grid/cxGridTableViewInfo.h"

namespace grid_test {
namespace {

// Checks a master-detail grid against a real SQL server rather than in-memory data. The suite
// creates one database, fills a master and a detail table and commits them. Each test then opens
// its own transaction, datasets and views on that data, and closes them again in its teardown. The
// test expands a master row with a mouse click, compares the detail rows with those inserted, and
// reads pixels back to see how the neighbouring rows are drawn.
class MasterRowsFirebird : public GridTest {
protected:
  static inline GridSuiteDatabase Database;
  // Both pointers are taken from Database, so they are usable only between the suite's setup and
  // its teardown.
  static inline TFIBDatabase* DB = nullptr;
  static inline TFIBTransaction* TR = nullptr;

  static void SetUpTestSuite() {
    Database.Open("vorn-ui-grid-master", "masters.fdb",
                  {"CREATE TABLE M (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))",
                   "CREATE TABLE D (ID INTEGER NOT NULL PRIMARY KEY, MID INTEGER, TXT VARCHAR(20))"});
    DB = Database.DB;
    TR = Database.TR;
    TR->StartTransaction();
    for (int i = 1; i <= 3; ++i)
      scratch::Exec(DB, TR, "INSERT INTO M VALUES (" + std::to_string(i) + ", 'project" + std::to_string(i) + "')");
    int id = 1;
    // Detail IDs run on across masters: master 1 gets ID 1, master 2 gets IDs 2 to 4, master 3
    // gets ID 5. The texts join both numbers, as in backup2.3.
    for (int mid : {1, 2, 2, 2, 3}) {
      scratch::Exec(DB, TR, "INSERT INTO D VALUES (" + std::to_string(id) + ", " + std::to_string(mid) + ", 'backup" +
                                std::to_string(mid) + "." + std::to_string(id) + "')");
      ++id;
    }
    // The commit keeps the rows through the rollback that ends each test, and leaves TR free for
    // SetUp to start again.
    TR->Commit();
  }
  static void TearDownTestSuite() { Database.Close(); }

  void SetUp() override {
    GridTest::SetUp();
    TR->StartTransaction();
    Grid = MakeGrid(420, 320);
    Master = NewView("SELECT ID, NAME FROM M ORDER BY ID", {"ID", "NAME"});
    Master->DataController()->SetKeyFieldNames("ID");
    Top = AddLevel(Grid, Master);
    // ID and MID are selected for the key and the link to the master although only TXT gets a
    // column, so TXT is column 0 of the detail.
    Detail = NewView("SELECT ID, MID, TXT FROM D ORDER BY MID, ID", {"TXT"});
    Detail->DataController()->SetKeyFieldNames("ID");
    Detail->DataController()->SetMasterKeyFieldNames("ID");
    Detail->DataController()->SetDetailKeyFieldNames("MID");
    AddLevel(Top, Detail);
    Idle();
    // Start from closed rows, since a click on the button of an open row would collapse it.
    Master->DataController()->CollapseDetails();
    Idle();
  }
  void TearDown() override {
    GridTest::TearDown();
    // The datasets were created without an owner, so they are freed by hand, before the
    // transaction they read through is rolled back.
    for (TpZAZDataSet* set : Sets) set->Free();
    Sets.clear();
    if (TR->InTransaction()) TR->Rollback();
  }
  // Columns are created in the order of AFields, which fixes the cell indexes the test uses.
  TcxGridDBTableView* NewView(const String& ASelect, std::initializer_list<const char*> AFields) {
    auto* set = New<TpZAZDataSet>(nullptr);
    Sets.push_back(set);
    set->SetDatabase(DB);
    set->SetTransaction(TR);
    set->SelectSQL()->SetText(ASelect);
    auto* source = New<TDataSource>(Form);
    source->SetDataSet(set);
    set->Open();
    auto* view = New<TcxGridDBTableView>(Form);
    view->SetParentComponent(Grid);
    for (const char* name : AFields) view->CreateColumn()->DataBinding()->SetFieldName(name);
    view->DataController()->SetDataSource(source);
    return view;
  }
  // Gives null when the item is not a master row.
  TcxGridMasterDataRowViewInfo* Row(int32_t AIndex) {
    auto* info = static_cast<TcxGridTableViewInfo*>(Master->ViewInfo());
    return dynamic_cast<TcxGridMasterDataRowViewInfo*>(info->RowsViewInfo()->Items(AIndex));
  }

  std::vector<TpZAZDataSet*> Sets;
  TcxGrid* Grid = nullptr;
  TcxGridDBTableView* Master = nullptr;
  TcxGridDBTableView* Detail = nullptr;
  TcxGridLevel* Top = nullptr;
};

TEST_F(MasterRowsFirebird, ClickingAProjectsExpandButtonShowsItsBackupsFromTheServer) {
  ASSERT_EQ(Master->ViewData()->RecordCount(), 3);
  ASSERT_NE(Row(1), nullptr);
  const RECT button = Row(1)->ExpandButtonRect();
  // The button's bounds are relative to the site, while the click takes screen coordinates.
  const POINT p = Master->Site()->ClientToScreen(POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2});
  headless::Click(p.x, p.y);
  Idle();
  auto* record = static_cast<TcxGridMasterDataRow*>(Master->ViewData()->GetRecord(1));
  ASSERT_TRUE(record->GetExpanded());
  auto* detail = dynamic_cast<TcxGridDBTableView*>(record->ActiveDetailGridView());
  ASSERT_NE(detail, nullptr);
  TcxCustomDataController* dc = detail->DataController();
  ASSERT_EQ(dc->GetRowCount(), 3);
  // Row 0 must read backup2.2 and row 2 backup2.4. The row number is first turned into a record
  // index, as the two need not agree.
  for (int32_t r = 0; r < 3; ++r)
    EXPECT_EQ(dc->GetDisplayText(dc->GetRowInfo(r).RecordIndex, 0), String("backup2.") + std::to_string(r + 2));
  EXPECT_EQ(detail->Site()->Parent(), Master->Site());
  EXPECT_EQ(detail->Site()->Top(), Row(1)->Bounds().top + Row(1)->DataHeight() + 1);
  EXPECT_TRUE(Row(1)->DetailsSiteViewInfo()->FullyVisible());
  // The projects' names show at the left of their cells, the numbers at the right of theirs.
  UpdateWindow(Master->Site()->Handle());
  Idle();
  // The collapsed rows on either side of the expanded one.
  for (int32_t r : {0, 2}) {
    SCOPED_TRACE(r);
    const HWND site = Master->Site()->Handle();
    // Returns the first and last pixel columns that differ from the background, sampled at the
    // cell's inner top left corner. A blank cell gives left greater than right, because the search
    // starts with the two crossed.
    auto ink = [&](TcxCustomGridCellViewInfo* ACell) {
      RECT c = ACell->ContentBounds();
      InflateRect(&c, -1, -1);
      const uint32_t paper = headless::Pixel(site, c.left, c.top);
      int32_t left = c.right, right = c.left - 1;
      for (int32_t y = c.top; y < c.bottom; ++y)
        for (int32_t x = c.left; x < c.right; ++x)
          if (headless::Pixel(site, x, y) != paper) left = std::min(left, x), right = std::max(right, x);
      return std::make_pair(left, right);
    };
    const auto [idLeft, idRight] = ink(Row(r)->Cells(0));
    const auto [nameLeft, nameRight] = ink(Row(r)->Cells(1));
    const RECT id = Row(r)->Cells(0)->ContentBounds(), name = Row(r)->Cells(1)->ContentBounds();
    EXPECT_GE(idRight, id.right - 5);
    EXPECT_GT(idLeft, (id.left + id.right) / 2);
    ASSERT_LE(nameLeft, nameRight) << "the name is drawn";
    EXPECT_LE(nameLeft, name.left + 5);
    EXPECT_GT(nameRight - nameLeft, 25) << "the whole name, not a cut piece";
  }
  // The row below starts where the expanded row, details included, ends.
  EXPECT_EQ(Row(2)->Bounds().top, Row(1)->Bounds().bottom);
  EXPECT_TRUE(headless::SavePng(Grid->Handle(), ArtifactPath("master-row-firebird.png").c_str()));
}

}  // namespace
}  // namespace grid_test

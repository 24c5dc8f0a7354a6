// A grid-mode view over 100,000 rows of a server table (the embedded engine): the vertical scroll bar stands
// for the dataset's record numbers, the dataset moves once, when the thumb is let go, and a page or a line of
// the bar moves it by the rows that show.
#include <gtest/gtest.h>

#include <string>

#include "GridSuiteDatabase.h"
#include "GridTestSupport.h"
#include "ScratchDatabase.h"
#include "datasets/pZAZDataSet.h"
#include "ui/grid/cxGridCustomTableController.h"
#include "ui/grid/cxGridDBTableView.h"
#include "ui/grid/cxGridTableViewInfo.h"

namespace grid_test {
namespace {

class GridModeScrollBarTest : public GridTest {
protected:
  static constexpr int32_t kRows = 100000;
  static inline GridSuiteDatabase Database;

  static void SetUpTestSuite() {
    Database.Open("vorn-ui-grid-recno", "rows.fdb", {"CREATE TABLE R (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30))"});
    Database.TR->StartTransaction();
    scratch::Exec(Database.DB, Database.TR,
                  "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= " + std::to_string(kRows) +
                      ") DO BEGIN INSERT INTO R VALUES (:I, 'row ' || :I); I = I + 1; END END");
    Database.TR->Commit();
  }
  static void TearDownTestSuite() { Database.Close(); }

  void SetUp() override {
    GridTest::SetUp();
    Database.TR->StartTransaction();
    DataSet = New<TpZAZDataSet>(nullptr);
    DataSet->SetDatabase(Database.DB);
    DataSet->SetTransaction(Database.TR);
    // The server counts the rows: the bar's range needs no fetch of them all.
    TpPrepareOptions options = DataSet->PrepareOptions();
    options.Include(psAskRecordCount);
    DataSet->SetPrepareOptions(options);
    DataSet->SelectSQL()->SetText("SELECT ID, NAME FROM R ORDER BY ID");
    Source = New<TDataSource>(Form);
    Source->SetDataSet(DataSet);
    DataSet->Open();
    Grid = MakeGrid(400, 260);
    View = New<TcxGridDBTableView>(Form);
    View->SetParentComponent(Grid);
    Id = View->CreateColumn();
    Id->DataBinding()->SetFieldName("ID");
    View->CreateColumn()->DataBinding()->SetFieldName("NAME");
    AddLevel(Grid, View);
    View->DataController()->DataModeController()->SetGridMode(true);
    View->DataController()->SetDataSource(Source);
    Idle();
    Advance(20);
  }
  void TearDown() override {
    GridTest::TearDown();
    DataSet->Free();
    if (Database.TR->InTransaction()) Database.TR->Rollback();
  }

  TcxCustomGridTableController* Controller() { return static_cast<TcxCustomGridTableController*>(View->Controller()); }
  TcxScrollBar* Bar() { return View->Site()->VScrollBar(); }
  int32_t CurrentId() { return DataSet->FieldByName("ID")->AsInteger(); }
  // The IDs of the first and the last row the view shows now.
  std::pair<int32_t, int32_t> ShownIds() {
    auto* info = static_cast<TcxGridTableViewInfo*>(View->ViewInfo());
    TcxGridRowsViewInfo* rows = info->RowsViewInfo();
    if (!rows || rows->Count() == 0) return {-1, -1};
    auto id = [&](int32_t APos) { return rows->Items(APos)->GridRecord()->GetValue(Id->Index()).AsInteger(); };
    return {id(0), id(rows->FullyVisibleCount() - 1)};
  }
  // Presses the thumb and drags it to the bar's Y (its client coordinates); with ARelease the button goes up.
  void DragThumbTo(int32_t AY, bool ARelease = true) {
    TcxScrollBar* bar = Bar();
    const RECT thumb = bar->ThumbRect();
    const int32_t x = (thumb.left + thumb.right) / 2;
    MoveTo(bar, x, (thumb.top + thumb.bottom) / 2);
    headless::MouseDown(VK_LBUTTON);
    Idle();
    MoveTo(bar, x, AY);
    if (!ARelease) return;
    headless::MouseUp(VK_LBUTTON);
    Idle();
  }

  TpZAZDataSet* DataSet = nullptr;
  TDataSource* Source = nullptr;
  TcxGrid* Grid = nullptr;
  TcxGridDBTableView* View = nullptr;
  TcxGridDBColumn* Id = nullptr;
};

TEST_F(GridModeScrollBarTest, DraggingTheThumbToTheMiddleShowsTheMiddleRecordAndToTheTopRecordOne) {
  TcxGridDBDataController* dc = View->DataController();
  ASSERT_TRUE(dc->UsesRecNoScrolling());
  TcxScrollBar* bar = Bar();
  ASSERT_TRUE(bar->Visible());
  const int32_t shown = static_cast<TcxGridTableViewInfo*>(View->ViewInfo())->RowsViewInfo()->FullyVisibleCount();
  ASSERT_GT(shown, 3);
  // The bar stands for record numbers: its range is every row and its page the rows shown.
  EXPECT_EQ(Controller()->GetScrollBarRange(), dc->GetScrollBarRecordCount());
  EXPECT_EQ(bar->Max(), Controller()->GetScrollBarRange() - 1);
  EXPECT_EQ(bar->PageSize(), shown);
  EXPECT_EQ(bar->Position(), 0);
  EXPECT_LT(dc->GetRecordCount(), 100) << "only a window of the rows is loaded";

  // While the thumb is dragged the dataset stays; it moves once, when the thumb is let go.
  const RECT up = bar->FirstArrowRect();
  const RECT down = bar->SecondArrowRect();
  const RECT thumb = bar->ThumbRect();
  const int32_t middle = (up.bottom + down.top) / 2;
  DragThumbTo(middle, false);
  EXPECT_EQ(CurrentId(), 1) << "tracking does not move a grid-mode dataset";
  EXPECT_GT(bar->Position(), 0);
  headless::MouseUp(VK_LBUTTON);
  Idle();
  const int32_t position = bar->Position();
  EXPECT_NEAR(position, kRows / 2, kRows / 50) << "the thumb in the middle stands for the middle record";
  EXPECT_EQ(CurrentId(), position + 1) << "position p is record number p + 1";
  EXPECT_EQ(dc->GetRecNo(), position + 1);
  const auto [first, last] = ShownIds();
  EXPECT_LE(first, position + 1);
  EXPECT_GE(last, position + 1) << "the view shows the record the thumb stands for";
  EXPECT_EQ(last - first + 1, shown);
  EXPECT_EQ(Controller()->GetScrollBarPos(), position);
  EXPECT_LT(dc->GetRecordCount(), 100) << "still only a window";

  // The thumb back at the top: record 1.
  DragThumbTo(up.bottom + (thumb.bottom - thumb.top) / 2 - 20);
  EXPECT_EQ(bar->Position(), 0);
  EXPECT_EQ(CurrentId(), 1);
  EXPECT_EQ(ShownIds().first, 1);
}

TEST_F(GridModeScrollBarTest, PagesAndLinesOfTheBarMoveByTheRowsThatShowAndTheEndIsTheLastRecord) {
  TcxScrollBar* bar = Bar();
  const RECT down = bar->SecondArrowRect();
  const int32_t shown = static_cast<TcxGridTableViewInfo*>(View->ViewInfo())->RowsViewInfo()->FullyVisibleCount();
  // A press on the track below the thumb: a page.
  const RECT thumb = bar->ThumbRect();
  MoveTo(bar, (thumb.left + thumb.right) / 2, thumb.bottom + 5);
  headless::MouseDown(VK_LBUTTON);
  Idle();
  headless::MouseUp(VK_LBUTTON);
  Idle();
  EXPECT_GE(CurrentId(), shown) << "a page down moves the dataset by about a page";
  EXPECT_EQ(bar->Position(), CurrentId() - 1);
  // The arrow: one record on.
  const int32_t before = CurrentId();
  MoveTo(bar, (down.left + down.right) / 2, (down.top + down.bottom) / 2);
  headless::MouseDown(VK_LBUTTON);
  Idle();
  headless::MouseUp(VK_LBUTTON);
  Idle();
  EXPECT_EQ(CurrentId(), before + 1);
  EXPECT_EQ(bar->Position(), CurrentId() - 1);
  // The thumb at the bottom: the last rows.
  DragThumbTo(down.top - 1);
  EXPECT_EQ(bar->Position(), bar->Max() - bar->PageSize() + 1) << "the thumb at the end of its track";
  EXPECT_EQ(CurrentId(), kRows);
  EXPECT_EQ(ShownIds().second, kRows);
  EXPECT_EQ(bar->Position(), CurrentId() - 1);
}

}  // namespace
}  // namespace grid_test

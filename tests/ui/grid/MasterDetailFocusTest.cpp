// The keyboard focus across a master view and the detail views of its expanded rows (Up and Down go into and
// out of the details, a focused detail focuses its master row, the selection follows the focus from view to
// view), the extra scroll position for a last row whose details are cut, and opening a master row or one of
// its detail tabs by resting a drag on it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Artifacts.h"
#include "GridTestSupport.h"
#include "memdata/dxmdaset.h"
#include "ui/grid/cxGridCustomTableController.h"
#include "ui/grid/cxGridDBTableView.h"
#include "ui/grid/cxGridMasterDataRow.h"
#include "ui/grid/cxGridTableController.h"
#include "ui/grid/cxGridTableDragAndDrop.h"
#include "ui/grid/cxGridTableView.h"
#include "ui/grid/cxGridTableViewInfo.h"

namespace grid_test {
namespace {

// Four masters over in-memory data: master 1 has three details, master 2 one, master 3 none, master 4 two.
class MasterDetailFocusTest : public GridTest {
protected:
  void SetUp() override {
    GridTest::SetUp();
    Masters = NewMemData({{"ID", 0}, {"NAME", 20}});
    for (int i = 1; i <= 4; ++i) AppendRow(Masters, {std::to_string(i), "master" + std::to_string(i)});
    Details = NewMemData({{"ID", 0}, {"MID", 0}, {"TXT", 20}});
    int id = 1;
    for (int mid : {1, 1, 1, 2, 4, 4}) {
      AppendRow(Details, {std::to_string(id), std::to_string(mid), "d" + std::to_string(mid) + "." + std::to_string(id)});
      ++id;
    }
    // Inside the form's client area: focusing a detail low in the grid must not scroll the form.
    Grid = MakeGrid(420, 340);
    Master = NewDBView(Masters, {"ID", "NAME"});
    Master->DataController()->SetKeyFieldNames("ID");
    Top = AddLevel(Grid, Master);
    Detail = NewDBView(Details, {"ID", "TXT"});
    Detail->DataController()->SetKeyFieldNames("ID");
    Detail->DataController()->SetMasterKeyFieldNames("ID");
    Detail->DataController()->SetDetailKeyFieldNames("MID");
    Child = AddLevel(Top, Detail);
    Child->SetCaption("Details");
    Idle();
    Master->DataController()->CollapseDetails();
    Idle();
  }

  TdxMemData* NewMemData(std::vector<std::pair<const char*, int>> AFields) {
    auto* data = New<TdxMemData>(Form);
    for (auto [name, size] : AFields) {
      TField* f = size ? static_cast<TField*>(New<TStringField>(data)) : static_cast<TField*>(New<TIntegerField>(data));
      f->SetFieldName(name);
      if (size) f->SetSize(size);
      f->SetDataSet(data);
    }
    data->Open();
    return data;
  }
  static void AppendRow(TdxMemData* AData, std::vector<std::string> AValues) {
    AData->Append();
    const int32_t first = AData->Fields()->Count() - static_cast<int32_t>(AValues.size());
    for (size_t i = 0; i < AValues.size(); ++i) AData->Fields()->Fields(first + static_cast<int32_t>(i))->SetAsString(AValues[i]);
    AData->Post();
  }
  TcxGridDBTableView* NewDBView(TdxMemData* AData, std::vector<const char*> AFields) {
    auto* source = New<TDataSource>(Form);
    source->SetDataSet(AData);
    auto* view = New<TcxGridDBTableView>(Form);
    view->SetParentComponent(Grid);
    for (const char* name : AFields) view->CreateColumn()->DataBinding()->SetFieldName(name);
    view->DataController()->SetDataSource(source);
    return view;
  }

  TcxGridTableViewInfo* Info() { return static_cast<TcxGridTableViewInfo*>(Master->ViewInfo()); }
  TcxGridMasterDataRowViewInfo* Row(int32_t AIndex) {
    return dynamic_cast<TcxGridMasterDataRowViewInfo*>(Info()->RowsViewInfo()->Items(AIndex));
  }
  TcxGridMasterDataRow* Record(int32_t AIndex) {
    return dynamic_cast<TcxGridMasterDataRow*>(Master->ViewData()->GetRecord(AIndex));
  }
  TcxGridDBTableView* DetailOf(int32_t AIndex) {
    return dynamic_cast<TcxGridDBTableView*>(Record(AIndex)->ActiveDetailGridView());
  }
  static TcxCustomGridTableController* ControllerOf(TcxCustomGridView* AView) {
    return static_cast<TcxCustomGridTableController*>(AView->Controller());
  }
  static POINT Center(const RECT& R) { return POINT{(R.left + R.right) / 2, (R.top + R.bottom) / 2}; }
  void Key(int AKey) {
    headless::KeyPress(AKey);
    Idle();
  }
  void ShiftKey(int AKey) {
    headless::KeyDown(VK_SHIFT);
    headless::KeyPress(AKey);
    headless::KeyUp(VK_SHIFT);
    Idle();
  }
  // Gives the master's site the keyboard and focuses master row ARow.
  void FocusMasterRow(int32_t ARow) {
    Master->Site()->SetFocus();
    Idle();
    ControllerOf(Master)->SetFocusedRecordIndex(ARow);
    Idle();
    ASSERT_EQ(Grid->FocusedView(), Master);
    ASSERT_EQ(GetFocus(), Master->Site()->Handle());
  }
  // The ID column's text of a detail view's focused row.
  static String FocusedText(TcxGridDBTableView* AView) {
    TcxCustomGridRecord* record = ControllerOf(AView)->FocusedRecord();
    return record ? record->GetDisplayText(1) : String();
  }

  TdxMemData* Masters = nullptr;
  TdxMemData* Details = nullptr;
  TcxGrid* Grid = nullptr;
  TcxGridDBTableView* Master = nullptr;
  TcxGridDBTableView* Detail = nullptr;
  TcxGridLevel* Top = nullptr;
  TcxGridLevel* Child = nullptr;
};

TEST_F(MasterDetailFocusTest, DownFromTheLastMasterRowEntersItsExpandedDetailAndUpLeavesIt) {
  Record(3)->Expand(false);
  Idle();
  FocusMasterRow(3);
  Key(VK_DOWN);
  TcxGridDBTableView* detail = DetailOf(3);
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(Grid->FocusedView(), detail) << "Down went into the details of master 4";
  EXPECT_EQ(GetFocus(), detail->Site()->Handle()) << "and the keyboard with it";
  EXPECT_EQ(ControllerOf(detail)->FocusedRecordIndex(), 0);
  EXPECT_EQ(FocusedText(detail), String("d4.5"));
  EXPECT_EQ(ControllerOf(Master)->FocusedRecordIndex(), 3) << "its master row stays the focused one";
  EXPECT_TRUE(headless::SavePng(Grid->Handle(), ArtifactPath("master-detail-focus-in-detail.png").c_str()));

  // Down moves on inside the detail; past its last record, with no master row after, the focus stays.
  Key(VK_DOWN);
  EXPECT_EQ(FocusedText(detail), String("d4.6"));
  Key(VK_DOWN);
  EXPECT_EQ(Grid->FocusedView(), detail);
  EXPECT_EQ(FocusedText(detail), String("d4.6"));

  // Up back to the detail's first record, then out of it onto the master row.
  Key(VK_UP);
  EXPECT_EQ(FocusedText(detail), String("d4.5"));
  Key(VK_UP);
  EXPECT_EQ(Grid->FocusedView(), Master) << "Up from the detail's first record leaves it";
  EXPECT_EQ(GetFocus(), Master->Site()->Handle());
  EXPECT_EQ(ControllerOf(Master)->FocusedRecordIndex(), 3);
  Key(VK_UP);
  EXPECT_EQ(ControllerOf(Master)->FocusedRecordIndex(), 2);
  // With Shift the keys stay among the master rows: past master 4 nothing follows.
  ShiftKey(VK_DOWN);
  ShiftKey(VK_DOWN);
  EXPECT_EQ(Grid->FocusedView(), Master);
  EXPECT_EQ(ControllerOf(Master)->FocusedRecordIndex(), 3);
}

TEST_F(MasterDetailFocusTest, UpOntoAnExpandedMasterRowEntersItsLastDetailRecordAndDownOutOfItGoesToTheNextMaster) {
  Record(0)->Expand(false);
  Idle();
  FocusMasterRow(1);
  Key(VK_UP);
  TcxGridDBTableView* detail = DetailOf(0);
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(Grid->FocusedView(), detail);
  EXPECT_EQ(FocusedText(detail), String("d1.3")) << "the last of master 1's details";
  EXPECT_EQ(ControllerOf(Master)->FocusedRecordIndex(), 0) << "the detail's master row follows";
  Key(VK_DOWN);
  EXPECT_EQ(Grid->FocusedView(), Master) << "past the detail's last record the master goes on";
  EXPECT_EQ(ControllerOf(Master)->FocusedRecordIndex(), 1);
}

TEST_F(MasterDetailFocusTest, ClickingIntoADetailFocusesItsMasterRowAndTheSelectionFollowsTheFocus) {
  Master->OptionsSelection()->SetMultiSelect(true);
  Detail->OptionsSelection()->SetMultiSelect(true);
  Record(0)->Expand(false);
  Record(3)->Expand(false);
  Idle();
  FocusMasterRow(3);
  ControllerOf(Master)->SelectFocusedRecordOnly();
  ASSERT_TRUE(Master->DataController()->IsRowSelected(3));

  // Down into master 4's details: the master row left behind is unselected, the detail's record is the
  // only selected one there and the anchor of its next range.
  Key(VK_DOWN);
  TcxGridDBTableView* detail4 = DetailOf(3);
  ASSERT_EQ(Grid->FocusedView(), detail4);
  EXPECT_EQ(Master->DataController()->GetSelectedCount(), 0) << "unselected on exit";
  EXPECT_EQ(detail4->DataController()->GetSelectedCount(), 1);
  EXPECT_TRUE(detail4->DataController()->IsRowSelected(0));
  EXPECT_EQ(detail4->DataController()->GetSelectionAnchorRowIndex(), 0);
  ShiftKey(VK_DOWN);
  EXPECT_EQ(detail4->DataController()->GetSelectedCount(), 2) << "the range runs from that anchor";

  // A click into master 1's details makes master 1 the focused master row, without taking the focus.
  TcxGridDBTableView* detail1 = DetailOf(0);
  ASSERT_NE(detail1, nullptr);
  auto* rows = static_cast<TcxGridTableViewInfo*>(detail1->ViewInfo())->RowsViewInfo();
  const POINT cell = Center(rows->DataRows(1)->Cells(1)->Bounds());
  const POINT screen = detail1->Site()->ClientToScreen(cell);
  headless::Click(screen.x, screen.y);
  Idle();
  EXPECT_EQ(Grid->FocusedView(), detail1);
  EXPECT_EQ(ControllerOf(detail1)->FocusedRecordIndex(), 1);
  EXPECT_EQ(ControllerOf(Master)->FocusedRecordIndex(), 0) << "the master row of the focused detail";
  EXPECT_EQ(Grid->FocusedView(), detail1) << "the master row followed without taking the focus back";
}

TEST_F(MasterDetailFocusTest, ALastRowWhoseDetailsAreCutAddsOneScrollPositionAndIsNotFullyVisible) {
  Grid->SetBounds(Grid->Left(), Grid->Top(), 420, 140);
  Record(3)->Expand(false);
  Idle();
  auto* controller = static_cast<TcxGridTableController*>(Master->Controller());
  controller->SetTopRecordIndex(100);
  Idle();
  TcxGridDBTableView* detail = DetailOf(3);
  ASSERT_NE(detail, nullptr);
  ASSERT_FALSE(detail->Controller()->IsDataFullyVisible(true)) << "the details of master 4 are cut";
  const int32_t top = controller->TopRecordIndex();
  // Without the cut detail the range would be the four rows; the last row gets one position more.
  ASSERT_TRUE(controller->IsLastRowDetailPartlyVisible(true));
  EXPECT_EQ(controller->GetScrollBarRange(), 4 + 1);
  EXPECT_EQ(Master->Site()->VScrollBar()->Max(), 4 + 1 - 1) << "the bar shows the extra position";
  EXPECT_EQ(controller->GetMaxTopRecordIndex(), top + 1);
  EXPECT_FALSE(controller->IsDataFullyVisible(true));
  // Collapsed, the rows are what they seem.
  Record(3)->Collapse(false);
  Idle();
  EXPECT_FALSE(controller->IsLastRowDetailPartlyVisible(true));
  EXPECT_EQ(controller->GetScrollBarRange(), 4);
}

// ---- resting a drag on a collapsed master row opens it ----------------------------------------------------------

TEST_F(MasterDetailFocusTest, DraggingAColumnHeaderOverACollapsedMasterRowOpensItAfterTheWait) {
  ASSERT_EQ(Grid->DragOpeningWaitTime(), 800);
  const RECT header = Info()->HeaderViewInfo()->Items(1)->Bounds();
  const POINT button = Center(Row(1)->ExpandButtonRect());
  Advance(1000);
  MoveTo(Master->Site(), Center(header).x, Center(header).y);
  headless::MouseDown(VK_LBUTTON);
  Idle();
  MoveTo(Master->Site(), Center(header).x + 8, Center(header).y + 8);
  MoveTo(Master->Site(), button.x, button.y);
  ASSERT_NE(dynamic_cast<TcxGridColumnHeaderMovingObject*>(Master->Site()->DragAndDropObject()), nullptr)
      << "the header is being dragged";
  ASSERT_TRUE(Grid->Controller()->DragOpenWaiting());
  auto* info = dynamic_cast<TcxGridDragOpenInfoExpand*>(Grid->Controller()->DragOpenInfo());
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->GridRecord(), Record(1));
  // Small moves over the same button keep the wait running from where it started.
  Advance(400);
  MoveTo(Master->Site(), button.x + 1, button.y);
  Advance(390);
  EXPECT_FALSE(Record(1)->GetExpanded()) << "not before 800 ms";
  Advance(20);
  EXPECT_TRUE(Record(1)->GetExpanded()) << "master 2 opened under the resting drag";
  EXPECT_FALSE(Grid->Controller()->DragOpenWaiting()) << "the wait ends with its run";
  EXPECT_FALSE(Record(0)->GetExpanded());
  // Leaving the button for the header stops any wait; the drag goes on and is let go where it began.
  MoveTo(Master->Site(), Center(header).x, Center(header).y);
  EXPECT_FALSE(Grid->Controller()->DragOpenWaiting());
  headless::MouseUp(VK_LBUTTON);
  Idle();
  EXPECT_EQ(Master->Columns(1)->DataBinding()->FieldName(), String("NAME"));
}

TEST_F(MasterDetailFocusTest, MovingOnBeforeTheWaitEndsOpensNothingAndDragOpeningOffWaitsForNothing) {
  const RECT header = Info()->HeaderViewInfo()->Items(1)->Bounds();
  Advance(1000);
  MoveTo(Master->Site(), Center(header).x, Center(header).y);
  headless::MouseDown(VK_LBUTTON);
  Idle();
  MoveTo(Master->Site(), Center(header).x + 8, Center(header).y + 8);
  const POINT first = Center(Row(1)->ExpandButtonRect());
  MoveTo(Master->Site(), first.x, first.y);
  Advance(500);
  const POINT second = Center(Row(3)->ExpandButtonRect());
  MoveTo(Master->Site(), second.x, second.y);
  Advance(500);
  EXPECT_FALSE(Record(1)->GetExpanded()) << "the drag moved on to another row";
  EXPECT_FALSE(Record(3)->GetExpanded()) << "the wait began again there";
  Advance(310);
  EXPECT_TRUE(Record(3)->GetExpanded());
  headless::KeyPress(VK_ESCAPE);
  headless::MouseUp(VK_LBUTTON);
  Idle();

  Master->OptionsBehavior()->SetDragOpening(false);
  Advance(1000);
  MoveTo(Master->Site(), Center(header).x, Center(header).y);
  headless::MouseDown(VK_LBUTTON);
  Idle();
  MoveTo(Master->Site(), Center(header).x + 8, Center(header).y + 8);
  const POINT button = Center(Row(1)->ExpandButtonRect());
  MoveTo(Master->Site(), button.x, button.y);
  EXPECT_FALSE(Grid->Controller()->DragOpenWaiting());
  Advance(1000);
  EXPECT_FALSE(Record(1)->GetExpanded());
  headless::KeyPress(VK_ESCAPE);
  headless::MouseUp(VK_LBUTTON);
  Idle();
}

// A second detail level: a drag resting on a master row's other detail tab shows that level.
TEST_F(MasterDetailFocusTest, ADragRestingOnAMasterRowsDetailTabShowsThatDetail) {
  TdxMemData* notes = NewMemData({{"ID", 0}, {"MID", 0}, {"NOTE", 20}});
  AppendRow(notes, {"1", "1", "first note"});
  TcxGridDBTableView* notesView = NewDBView(notes, {"NOTE"});
  notesView->DataController()->SetKeyFieldNames("ID");
  notesView->DataController()->SetMasterKeyFieldNames("ID");
  notesView->DataController()->SetDetailKeyFieldNames("MID");
  TcxGridLevel* notesLevel = AddLevel(Top, notesView);
  notesLevel->SetCaption("Notes");
  Top->Options()->SetDetailTabsPosition(dtpTop);
  Idle();
  Master->DataController()->CollapseDetails();
  Record(0)->Expand(false);
  Idle();
  TcxCustomGridDetailsSiteTabsViewInfo* tabs = Row(0)->DetailsSiteViewInfo()->TabsViewInfo();
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->Count(), 2);
  const POINT tab = Center(tabs->Tabs(1)->Bounds());
  const RECT header = Info()->HeaderViewInfo()->Items(1)->Bounds();
  Advance(1000);
  MoveTo(Master->Site(), Center(header).x, Center(header).y);
  headless::MouseDown(VK_LBUTTON);
  Idle();
  MoveTo(Master->Site(), Center(header).x + 8, Center(header).y + 8);
  MoveTo(Master->Site(), tab.x, tab.y);
  auto* info = dynamic_cast<TcxGridDragOpenInfoMasterDataRowTab*>(Grid->Controller()->DragOpenInfo());
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->GridRow(), Record(0));
  EXPECT_EQ(info->Level(), notesLevel);
  Advance(810);
  EXPECT_EQ(Record(0)->ActiveDetailIndex(), 1) << "the notes show in master 1's details";
  headless::KeyPress(VK_ESCAPE);
  headless::MouseUp(VK_LBUTTON);
  Idle();
}

}  // namespace
}  // namespace grid_test

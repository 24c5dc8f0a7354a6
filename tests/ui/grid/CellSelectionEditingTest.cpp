// Cell multi-selection (whole columns across the selected rows, chosen with Shift and the arrows, copied to
// the clipboard cell by cell), scrolling a focused column into view sideways with the in-place editor over
// the cell that shows, and the rules of in-place editing: no editor for a cut cell, none without the focus,
// none for a cell off screen, and none by a click after a failed exit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Artifacts.h"
#include "GridTestSupport.h"
#include "forms/Clipbrd.h"
#include "forms/StdCtrls.h"
#include "ui/editors/cxTextEdit.h"
#include "ui/grid/cxGridCustomTableController.h"
#include "ui/grid/cxGridTableController.h"
#include "ui/grid/cxGridTableView.h"
#include "ui/grid/cxGridTableViewInfo.h"

namespace grid_test {
namespace {

class CellSelectionEditingTest : public GridTest {
protected:
  void SetUp() override {
    GridTest::SetUp();
    Grid = MakeGrid(400, 300);
    View = New<TcxGridTableView>(Form);
    View->SetParentComponent(Grid);
    for (const char* caption : {"Name", "Size", "City"}) View->CreateColumn()->SetCaption(caption);
    AddLevel(Grid, View);
    View->OptionsView()->SetGroupByBox(false);
  }
  void Fill(const std::vector<std::vector<String>>& ARows) {
    TcxCustomDataController* dc = View->DataController();
    dc->BeginUpdate();
    dc->SetRecordCount(static_cast<int32_t>(ARows.size()));
    for (size_t r = 0; r < ARows.size(); ++r)
      for (size_t c = 0; c < ARows[r].size(); ++c) dc->SetValue(static_cast<int32_t>(r), static_cast<int32_t>(c), ARows[r][c]);
    dc->EndUpdate();
    Idle();
  }
  TcxGridTableController* Controller() { return static_cast<TcxGridTableController*>(View->Controller()); }
  TcxGridTableViewInfo* Info() { return static_cast<TcxGridTableViewInfo*>(View->ViewInfo()); }
  TcxGridDataRowViewInfo* DataRow(int32_t ARow) { return Info()->RowsViewInfo()->DataRows(ARow - Controller()->TopRecordIndex()); }
  RECT HeaderCell(TcxGridColumn* AColumn) {
    TcxGridHeaderViewInfo* header = Info()->HeaderViewInfo();
    for (int32_t i = 0; i < header->Count(); ++i)
      if (header->Items(i)->Column() == AColumn) return header->Items(i)->Bounds();
    return RECT{};
  }
  static POINT Center(const RECT& R) { return POINT{(R.left + R.right) / 2, (R.top + R.bottom) / 2}; }
  void Press(int AKey, std::initializer_list<int> AModifiers = {}) {
    for (int m : AModifiers) headless::KeyDown(m);
    headless::KeyPress(AKey);
    for (int m : AModifiers) headless::KeyUp(m);
    Idle();
  }
  void FocusSite() {
    View->Site()->SetFocus();
    Idle();
    ASSERT_EQ(GetFocus(), View->Site()->Handle());
  }
  uint32_t SitePixel(POINT P) {
    UpdateWindow(View->Site()->Handle());
    Idle();
    return headless::Pixel(View->Site()->Handle(), P.x, P.y);
  }
  std::vector<TcxGridColumn*> SelectedColumns() {
    std::vector<TcxGridColumn*> result;
    for (int32_t i = 0; i < Controller()->SelectedColumnCount(); ++i) result.push_back(Controller()->SelectedColumns(i));
    return result;
  }

  TcxGrid* Grid = nullptr;
  TcxGridTableView* View = nullptr;
};

const std::vector<std::vector<String>> kCities = {
    {"beta", "2", "Riga"}, {"alpha", "10", "Oslo"}, {"gamma", "1", "Riga"}, {"delta", "5", "Oslo"}};

// ---- cell multi-selection -------------------------------------------------------------------------------------

TEST_F(CellSelectionEditingTest, ShiftRightSelectsColumnsShiftDownRowsAndCtrlCCopiesExactlyThoseCells) {
  Fill(kCities);
  View->OptionsSelection()->SetCellMultiSelect(true);
  View->OptionsData()->SetEditing(false);
  View->OptionsView()->SetIndicator(true);
  Idle();
  FocusSite();
  // A click on "alpha": its row and its column are the selection.
  const POINT alpha = View->Site()->ClientToScreen(Center(DataRow(1)->Cells(0)->Bounds()));
  headless::Click(alpha.x, alpha.y);
  Idle();
  ASSERT_EQ(Controller()->FocusedRecordIndex(), 1);
  ASSERT_EQ(Controller()->FocusedItem(), View->Columns(0));
  EXPECT_EQ(SelectedColumns(), std::vector<TcxGridColumn*>{View->Columns(0)});
  EXPECT_EQ(Controller()->CellSelectionAnchor(), View->Columns(0));

  Press(VK_RIGHT, {VK_SHIFT});
  EXPECT_EQ(Controller()->FocusedItem(), View->Columns(1));
  EXPECT_EQ(SelectedColumns(), (std::vector<TcxGridColumn*>{View->Columns(0), View->Columns(1)}));
  EXPECT_TRUE(View->Columns(1)->Selected());
  EXPECT_FALSE(View->Columns(2)->Selected());
  Press(VK_DOWN, {VK_SHIFT});
  TcxCustomDataController* dc = View->DataController();
  EXPECT_EQ(dc->GetSelectedCount(), 2);
  EXPECT_TRUE(dc->IsRowSelected(1));
  EXPECT_TRUE(dc->IsRowSelected(2));
  EXPECT_EQ(SelectedColumns().size(), 2u) << "moving down keeps the columns";

  Press('C', {VK_CONTROL});
  EXPECT_EQ(Clipboard()->AsText(), "Name\tSize\r\nalpha\t10\r\ngamma\t1\r\n");

  // Selected cells are painted as selected; the third column of the same rows is not.
  TcxCustomLookAndFeelPainterClass painter = View->LookAndFeelPainter();
  const RECT size1 = DataRow(1)->Cells(1)->Bounds();
  const RECT city1 = DataRow(1)->Cells(2)->Bounds();
  const RECT size3 = DataRow(3)->Cells(1)->Bounds();
  EXPECT_EQ(SitePixel(POINT{size1.right - 4, size1.top + 3}), Rgb(painter->DefaultSelectionColor()));
  EXPECT_EQ(SitePixel(POINT{city1.right - 4, city1.top + 3}), Rgb(clWindow));
  EXPECT_EQ(SitePixel(POINT{size3.right - 4, size3.top + 3}), Rgb(clWindow));
  EXPECT_TRUE(headless::SavePng(View->Site()->Handle(), ArtifactPath("cell-multi-select.png").c_str()));

  // Shift+Left narrows the range back to the anchor; a plain arrow keeps one cell.
  Press(VK_LEFT, {VK_SHIFT});
  EXPECT_EQ(SelectedColumns(), std::vector<TcxGridColumn*>{View->Columns(0)});
  Press(VK_RIGHT);
  EXPECT_EQ(SelectedColumns(), std::vector<TcxGridColumn*>{View->Columns(1)});
  EXPECT_EQ(dc->GetSelectedCount(), 1);
  EXPECT_EQ(Controller()->CellSelectionAnchor(), View->Columns(1));

  // A click on a row indicator selects the row across all columns.
  TcxGridIndicatorRowItemViewInfo* indicator = DataRow(3)->IndicatorItem();
  ASSERT_NE(indicator, nullptr);
  const POINT mark = View->Site()->ClientToScreen(Center(indicator->Bounds()));
  headless::Click(mark.x, mark.y);
  Idle();
  EXPECT_EQ(Controller()->SelectedColumnCount(), 3);
  EXPECT_TRUE(dc->IsRowSelected(3));
  Press('C', {VK_CONTROL});
  EXPECT_EQ(Clipboard()->AsText(), "Name\tSize\tCity\r\ndelta\t5\tOslo\r\n");
}

TEST_F(CellSelectionEditingTest, ColumnSelectionOperationsKeepTheListAndTheFlagsTogether) {
  Fill(kCities);
  View->OptionsSelection()->SetCellMultiSelect(true);
  TcxGridTableController* controller = Controller();
  controller->SelectColumns(View->Columns(2), View->Columns(1));
  EXPECT_EQ(SelectedColumns(), (std::vector<TcxGridColumn*>{View->Columns(1), View->Columns(2)})) << "either order";
  controller->SelectColumns(nullptr, View->Columns(1));
  EXPECT_EQ(SelectedColumns(), (std::vector<TcxGridColumn*>{View->Columns(0), View->Columns(1)})) << "nil: the first";
  controller->SelectAllColumns();
  EXPECT_EQ(controller->SelectedColumnCount(), 3);
  controller->ClearColumnSelection();
  EXPECT_EQ(controller->SelectedColumnCount(), 0);
  for (int32_t i = 0; i < 3; ++i) EXPECT_FALSE(View->Columns(i)->Selected()) << i;
  View->Columns(2)->SetSelected(true);
  EXPECT_EQ(SelectedColumns(), std::vector<TcxGridColumn*>{View->Columns(2)}) << "the flag fills the list";
  // Ctrl+A selects every row and column; clearing the selection clears the columns too.
  controller->SelectAll();
  EXPECT_EQ(controller->SelectedColumnCount(), 3);
  EXPECT_EQ(View->DataController()->GetSelectedCount(), 4);
  controller->ClearSelection();
  EXPECT_EQ(controller->SelectedColumnCount(), 0);
  // Focusing a column by code makes it the only selected one and the anchor.
  View->Columns(1)->MakeFocused();
  EXPECT_EQ(SelectedColumns(), std::vector<TcxGridColumn*>{View->Columns(1)});
  EXPECT_EQ(controller->CellSelectionAnchor(), View->Columns(1));
  // A hidden anchor gives way to the focused column; a freed column leaves the list.
  View->Columns(2)->SetSelected(true);
  View->Columns(2)->MakeFocused();
  controller->SetCellSelectionAnchor(View->Columns(0));
  View->Columns(0)->SetVisible(false);
  EXPECT_EQ(controller->CellSelectionAnchor(), View->Columns(2));
  View->Columns(2)->Free();
  EXPECT_EQ(controller->SelectedColumnCount(), 0);
  EXPECT_FALSE(controller->SupportsAdditiveSelection());
  EXPECT_FALSE(controller->SupportsRecordSelectionToggling());
  EXPECT_TRUE(controller->SupportsPullFocusing());
}

// ---- a focused column scrolled into view ------------------------------------------------------------------------

class ColumnIntoViewTest : public CellSelectionEditingTest {
protected:
  void SetUp() override {
    CellSelectionEditingTest::SetUp();
    for (const char* caption : {"Four", "Five", "Six"}) View->CreateColumn()->SetCaption(caption);
    for (int32_t i = 0; i < View->ColumnCount(); ++i) {
      View->Columns(i)->SetWidth(100);
      View->Columns(i)->SetPropertiesClass(TcxTextEditProperties::StaticClass());
    }
    Grid->SetBounds(Grid->Left(), Grid->Top(), 330, 200);
    TcxCustomDataController* dc = View->DataController();
    dc->SetRecordCount(5);
    for (int32_t r = 0; r < 5; ++r)
      for (int32_t c = 0; c < 6; ++c) dc->SetValue(r, c, String("r" + std::to_string(r) + "c" + std::to_string(c)));
    Idle();
  }
};

TEST_F(ColumnIntoViewTest, TabIntoAColumnOffScreenScrollsItIntoViewAndTheEditorSitsOverTheVisibleCell) {
  View->OptionsBehavior()->SetFocusCellOnTab(true);
  View->OptionsBehavior()->SetAlwaysShowEditor(true);
  FocusSite();
  Controller()->SetFocusedRecordIndex(1);
  View->Columns(0)->SetFocused(true);
  View->Columns(0)->SetEditing(true);
  Idle();
  TcxGridEditingController* editing = Controller()->EditingController();
  ASSERT_TRUE(View->Columns(0)->Editing());
  const RECT area = Info()->RowsClientBounds();
  EXPECT_EQ(Controller()->LeftPos(), 0);
  for (int32_t i = 1; i <= 4; ++i) Press(VK_TAB);
  ASSERT_EQ(Controller()->FocusedItem(), View->Columns(4));
  // Column 5 (left 400, right 500) ends at the data area's right edge: the view scrolled by what stuck out.
  const RECT cell = HeaderCell(View->Columns(4));
  EXPECT_EQ(cell.right, area.right);
  EXPECT_EQ(Controller()->LeftPos(), 500 - (area.right - area.left));
  ASSERT_TRUE(View->Columns(4)->Editing());
  TcxCustomEdit* edit = editing->Edit();
  ASSERT_NE(edit, nullptr);
  const RECT editCell = Info()->FindDataCell(View->ViewData()->GetRecord(1), View->Columns(4))->GetEditBounds();
  EXPECT_EQ(edit->BoundsRect().left, editCell.left);
  EXPECT_EQ(edit->BoundsRect().top, editCell.top);
  EXPECT_EQ(edit->BoundsRect().right, editCell.right);
  EXPECT_EQ(edit->BoundsRect().bottom, editCell.bottom);
  EXPECT_GE(edit->Left(), area.left);
  EXPECT_LE(edit->Left() + edit->Width(), area.right) << "the editor lies over the cell that shows";
  EXPECT_EQ(edit->EditValue().AsString(), "r1c4");
  EXPECT_TRUE(headless::SavePng(View->Site()->Handle(), ArtifactPath("column-into-view-editor.png").c_str()));

  // Shift+Tab back to the first column: the left edges meet.
  for (int32_t i = 1; i <= 4; ++i) Press(VK_TAB, {VK_SHIFT});
  ASSERT_EQ(Controller()->FocusedItem(), View->Columns(0));
  EXPECT_EQ(Controller()->LeftPos(), 0);
  EXPECT_EQ(HeaderCell(View->Columns(0)).left, area.left);
}

TEST_F(ColumnIntoViewTest, RightToAColumnCutAtTheEdgeShowsItWholeAndAColumnWiderThanTheViewShowsItsLeft) {
  FocusSite();
  View->OptionsData()->SetEditing(false);
  Controller()->SetFocusedRecordIndex(0);
  View->Columns(2)->SetFocused(true);
  Idle();
  const RECT area = Info()->RowsClientBounds();
  ASSERT_GT(300 + 100, area.right) << "the fourth column is cut at the right";
  EXPECT_EQ(Controller()->LeftPos(), 0);
  Press(VK_RIGHT);
  ASSERT_EQ(Controller()->FocusedItem(), View->Columns(3));
  EXPECT_EQ(HeaderCell(View->Columns(3)).right, area.right) << "shown whole, its right edge at the area's";
  // A column wider than the data area cannot show whole: lying wholly right of the area, it comes in with
  // its left edge at the area's left.
  View->Columns(0)->SetFocused(true);
  Idle();
  ASSERT_EQ(Controller()->LeftPos(), 0);
  View->Columns(4)->SetWidth(600);
  Idle();
  View->Columns(4)->SetFocused(true);
  Idle();
  EXPECT_EQ(HeaderCell(View->Columns(4)).left, area.left);
  // Partly shown already, it stays where it is.
  Controller()->SetLeftPos(Controller()->LeftPos() - 100);
  View->Columns(3)->SetFocused(true);
  View->Columns(4)->SetFocused(true);
  Idle();
  EXPECT_EQ(HeaderCell(View->Columns(4)).left, area.left + 100);
  // Back left: the fourth column's left edge comes to the area's left.
  Press(VK_LEFT);
  EXPECT_EQ(HeaderCell(View->Columns(3)).left, area.left);
}

// ---- the rules of in-place editing --------------------------------------------------------------------------------

TEST_F(ColumnIntoViewTest, AnEditorOpensOnlyOverAWholeCellOnScreenAndOnlyWhileTheGridHasTheFocus) {
  FocusSite();
  Controller()->SetFocusedRecordIndex(1);
  // A column wider than the view is shown from its left edge: its right part stays cut.
  TcxGridColumn* wide = View->Columns(2);
  wide->SetWidth(400);
  wide->SetFocused(true);
  Idle();
  ASSERT_NE(wide->GetFocusedCellViewInfo(), nullptr);
  EXPECT_TRUE(wide->IsFocusedCellPartlyVisible());
  EXPECT_TRUE(wide->CanEdit()) << "it is on screen";
  wide->SetEditing(true);
  EXPECT_FALSE(wide->Editing()) << "a cut cell is not edited";
  wide->SetWidth(100);
  // Scrolled out of view entirely, the first column's cell cannot be edited at all.
  TcxGridColumn* first = View->Columns(0);
  first->SetFocused(true);
  Idle();
  ASSERT_EQ(Controller()->LeftPos(), 0);
  EXPECT_FALSE(first->IsFocusedCellPartlyVisible());
  EXPECT_TRUE(first->CanEdit());
  Controller()->SetLeftPos(250);
  Idle();
  EXPECT_EQ(first->GetFocusedCellViewInfo(), nullptr);
  EXPECT_FALSE(first->CanEdit());
  Controller()->SetLeftPos(0);
  Idle();
  // Not while another control has the keyboard.
  auto* other = New<TEdit>(Form);
  other->SetParent(Form);
  other->SetBounds(0, 250, 80, 20);
  other->SetFocus();
  Idle();
  first->SetEditing(true);
  EXPECT_FALSE(first->Editing()) << "the grid does not hold the focus";
  FocusSite();
  first->SetEditing(true);
  EXPECT_TRUE(first->Editing());
  // Scrolled away while editing, the editor waits off the view with its value.
  TcxCustomEdit* edit = Controller()->EditingController()->Edit();
  ASSERT_NE(edit, nullptr);
  Controller()->SetLeftPos(250);
  Idle();
  EXPECT_TRUE(first->Editing());
  EXPECT_EQ(edit->Left(), 30000);
  EXPECT_EQ(edit->EditValue().AsString(), "r1c0");
}

TEST_F(ColumnIntoViewTest, AfterAFailedExitAClickDoesNotStartEditingUntilALeaveSucceeds) {
  // The column keeps numbers: a text the editor takes is refused when it is written into the record.
  TcxGridColumn* name = View->Columns(0);
  name->DataBinding()->SetValueType("TcxIntegerValueType");
  std::vector<String> errors;
  TExceptionEvent saved = Application->OnException;
  Application->OnException = TExceptionEvent([&](TObject*, Exception* E) { errors.push_back(E->Message()); });
  auto* other = New<TEdit>(Form);
  other->SetParent(Form);
  other->SetBounds(0, 250, 80, 20);
  FocusSite();
  Controller()->SetFocusedRecordIndex(0);
  name->SetFocused(true);
  name->SetEditing(true);
  TcxGridEditingController* editing = Controller()->EditingController();
  TcxCustomEdit* edit = editing->Edit();
  ASSERT_NE(edit, nullptr);
  edit->SetFocus();
  Idle();
  edit->SetEditValue(Variant(String("not a number")));
  edit->SetModifiedAfterEnter(true);
  int presses = 0;
  edit->OnMouseDown = TMouseEvent([&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { ++presses; });
  // Leaving by focus fails: the editor keeps the focus and remembers the error.
  other->SetFocus();
  Idle();
  Application->OnException = saved;
  EXPECT_TRUE(name->Editing());
  EXPECT_TRUE(editing->ErrorOnExit());
  EXPECT_FALSE(errors.empty());
  const RECT cell = Info()->FindDataCell(View->ViewData()->GetRecord(0), name)->GetEditBounds();
  editing->ShowEditByMouse(name, TShiftState{ssLeft}, cell.left + 5, cell.top + 3);
  EXPECT_EQ(presses, 0) << "no click is replayed into the editor while the error stands";
  // A good value leaves; the next click starts editing again.
  edit->SetEditValue(Variant(String("12")));
  edit->SetModifiedAfterEnter(true);
  editing->HideEdit(true);
  EXPECT_FALSE(editing->ErrorOnExit());
  FocusSite();
  name->SetEditing(true);
  ASSERT_EQ(editing->Edit(), edit);
  editing->ShowEditByMouse(name, TShiftState{ssLeft}, cell.left + 5, cell.top + 3);
  EXPECT_EQ(presses, 1);
  edit->OnMouseDown = TMouseEvent();
}

}  // namespace
}  // namespace grid_test

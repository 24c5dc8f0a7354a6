// The table view's painting over an unbound view: the focus frame of the focused row and of the focused
// cell (and how it leaves with the focus), Office11 group rows, group row sizing, the order in which the
// header, footer and indicator paint their cells, the cells' own say in their selection, and a wide view
// that makes only the cells the site shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "Artifacts.h"
#include "GridTestSupport.h"
#include "forms/StdCtrls.h"
#include "rtl/ScopeExit.h"
#include "ui/base/dxOffice11.h"
#include "ui/data/cxCustomData.h"
#include "ui/grid/cxGridCustomTableController.h"
#include "ui/grid/cxGridTableController.h"
#include "ui/grid/cxGridTableDragAndDrop.h"
#include "ui/grid/cxGridTableIndicator.h"
#include "ui/grid/cxGridTableView.h"
#include "ui/grid/cxGridTableViewInfo.h"
#include "winapi/UxTheme.h"

namespace grid_test {
namespace {

uint32_t Inverse(uint32_t APixel) { return ~APixel & 0xFFFFFFu; }

class TablePaintTest : public GridTest {
protected:
  void SetUp() override {
    GridTest::SetUp();
    Grid = MakeGrid(400, 300);
    View = New<TcxGridTableView>(Form);
    View->SetParentComponent(Grid);
    for (const char* caption : {"Name", "Size", "City"}) View->CreateColumn()->SetCaption(caption);
    AddLevel(Grid, View);
    // Somewhere else for the focus to go.
    Other = New<TEdit>(Form);
    Other->SetParent(Form);
    Other->SetBounds(10, 330, 100, 22);
  }
  // ACount rows: ("name<i>", "<i>", one of three cities).
  void FillRows(int32_t ACount) {
    static const char* const kCities[] = {"Oslo", "Riga", "Turku"};
    TcxCustomDataController* dc = View->DataController();
    dc->BeginUpdate();
    dc->SetRecordCount(ACount);
    for (int32_t r = 0; r < ACount; ++r) {
      dc->SetValue(r, 0, String("name") + std::to_string(r));
      dc->SetValue(r, 1, std::to_string(r));
      dc->SetValue(r, 2, String(kCities[r % 3]));
    }
    dc->EndUpdate();
    Idle();
  }
  TcxGridTableViewInfo* Info() { return static_cast<TcxGridTableViewInfo*>(View->ViewInfo()); }
  TcxGridTableController* Controller() { return static_cast<TcxGridTableController*>(View->Controller()); }
  TcxCustomGridRowViewInfo* Row(int32_t AIndex) {
    return static_cast<TcxCustomGridRowViewInfo*>(Info()->RowsViewInfo()->Items(AIndex));
  }
  HWND Site() { return View->Site()->Handle(); }
  void Repaint() {
    InvalidateRect(Site(), nullptr, FALSE);
    UpdateWindow(Site());
    Idle();
  }
  uint32_t Pixel(int32_t X, int32_t Y) { return headless::Pixel(Site(), X, Y); }
  // How many pixels of the line Y from ALeft to ARight are the inverse of the pixel under them: a focus
  // frame's top edge over a plain fill (the dotted frame inverts every other pixel, the unfocused frame all).
  int InvertedOver(int32_t Y, int32_t ALeft, int32_t ARight) {
    int count = 0;
    for (int32_t x = ALeft; x < ARight; ++x) count += Pixel(x, Y) == Inverse(Pixel(x, Y + 1));
    return count;
  }
  static POINT Center(const RECT& R) { return POINT{(R.left + R.right) / 2, (R.top + R.bottom) / 2}; }

  TcxGrid* Grid = nullptr;
  TcxGridTableView* View = nullptr;
  TEdit* Other = nullptr;
};

// ---- the focus frame -----------------------------------------------------------------------------------------------

TEST_F(TablePaintTest, TheFocusedRowShowsItsFrameAndLosesItOnExitUnderHideFocusRectOnExit) {
  FillRows(6);
  Grid->SetFocus();
  Controller()->SetFocusedRecordIndex(2);
  Idle();
  TcxCustomGridRowViewInfo* row = Row(2);
  // The row selects as a whole (cell selection inverted by default): the frame runs round its cells, inside
  // the grid lines the rows draw after it.
  ASSERT_TRUE(row->SelectsWholeRecord());
  const RECT frame = row->GetFocusRectBounds();
  EXPECT_EQ(frame.left, row->Bounds().left);
  EXPECT_EQ(frame.top, row->Bounds().top);
  EXPECT_EQ(frame.right, row->Bounds().right - 1);
  EXPECT_EQ(frame.bottom, row->Bounds().bottom - 1);
  Repaint();
  const int32_t width = frame.right - frame.left;
  // The dotted frame: every other pixel of its edge (less the grid-line crossings, plus what its side edges
  // invert below the corners), on the focused row only.
  const int dotted = InvertedOver(frame.top, frame.left, frame.right);
  EXPECT_GE(dotted, width / 2 - 4);
  EXPECT_LE(dotted, width / 2 + 3);
  EXPECT_EQ(InvertedOver(Row(1)->Bounds().top, frame.left, frame.right), 0) << "no frame on another row";
  EXPECT_TRUE(headless::SavePng(Site(), ArtifactPath("table-view-focus-frame.png").c_str()));

  // The focus leaves the grid: with HideFocusRectOnExit (the default) the frame goes with it.
  ASSERT_TRUE(View->OptionsSelection()->HideFocusRectOnExit());
  Other->SetFocus();
  Idle();
  Repaint();
  EXPECT_EQ(InvertedOver(Row(2)->GetFocusRectBounds().top, frame.left, frame.right), 0);
  // Without the option the row keeps an inverted frame while the grid is not focused...
  View->OptionsSelection()->SetHideFocusRectOnExit(false);
  Idle();
  Repaint();
  const RECT kept = Row(2)->GetFocusRectBounds();
  EXPECT_GE(InvertedOver(kept.top, kept.left, kept.right), width - 6) << "every pixel but the grid-line crossings";
  EXPECT_TRUE(headless::SavePng(Site(), ArtifactPath("table-view-focus-frame-unfocused.png").c_str()));
  // ...and the dotted one again once it comes back.
  Grid->SetFocus();
  Idle();
  Repaint();
  EXPECT_LE(InvertedOver(Row(2)->GetFocusRectBounds().top, frame.left, frame.right), width / 2 + 3);
  EXPECT_GE(InvertedOver(Row(2)->GetFocusRectBounds().top, frame.left, frame.right), width / 2 - 4);
  // OptionsView.FocusRect off: no frame at all.
  View->OptionsView()->SetFocusRect(false);
  Idle();
  Repaint();
  EXPECT_EQ(InvertedOver(Row(2)->GetFocusRectBounds().top, frame.left, frame.right), 0);
}

TEST_F(TablePaintTest, AFocusedCellFramesItsContentAndNotItsRow) {
  View->OptionsSelection()->SetInvertSelect(false);
  FillRows(6);
  Grid->SetFocus();
  Controller()->SetFocusedRecordIndex(1);
  Controller()->SetFocusedItem(View->Columns(1));
  Idle();
  auto* row = static_cast<TcxGridDataRowViewInfo*>(Row(1));
  EXPECT_FALSE(row->SelectsWholeRecord());
  Repaint();
  const RECT cell = row->Cells(1)->ContentBounds();
  const int32_t width = cell.right - cell.left;
  const int dotted = InvertedOver(cell.top, cell.left, cell.right);
  EXPECT_GE(dotted, width / 2 - 1);
  EXPECT_LE(dotted, width / 2 + 3);
  // No frame over the other cells of the row.
  const RECT first = row->Cells(0)->ContentBounds();
  EXPECT_EQ(InvertedOver(first.top, first.left, first.right), 0);
  // The cell's frame also leaves with the focus under HideFocusRectOnExit.
  Other->SetFocus();
  Idle();
  Repaint();
  const RECT after = static_cast<TcxGridDataRowViewInfo*>(Row(1))->Cells(1)->ContentBounds();
  EXPECT_EQ(InvertedOver(after.top, after.left, after.right), 0);
  View->OptionsSelection()->SetHideFocusRectOnExit(false);
  Idle();
  Repaint();
  const RECT inverted = static_cast<TcxGridDataRowViewInfo*>(Row(1))->Cells(1)->ContentBounds();
  EXPECT_EQ(InvertedOver(inverted.top, inverted.left, inverted.right), width - 2) << "all but the corners";
}

// ---- Office11 group rows -------------------------------------------------------------------------------------------

TEST_F(TablePaintTest, Office11GroupRowsPutTheirCaptionOverATwoPixelLineWithoutASeparator) {
  Grid->LookAndFeel()->SetKind(lfOffice11);
  View->OptionsView()->SetIndicator(true);
  View->OptionsView()->SetRowSeparatorWidth(3);
  FillRows(6);
  View->Columns(2)->SetGroupIndex(0);
  View->DataController()->Groups()->FullExpand();
  Idle();
  const int32_t standardHeight = Row(0)->GetHeight();
  View->OptionsView()->SetGroupRowStyle(grsOffice11);
  Idle();
  auto* group = dynamic_cast<TcxGridGroupRowViewInfo*>(Row(0));
  ASSERT_NE(group, nullptr);
  TcxGridGroupCellViewInfo* cell = group->GroupCell();
  const int32_t fontHeight = Info()->GetFontHeight(cell->Params().Font);
  const int32_t line = std::max(fontHeight, View->LookAndFeelPainter()->ExpandButtonExtent()) + 4;
  // Twice a group line plus the 2-pixel group line; no separator band under the group row, while the data
  // rows keep theirs.
  EXPECT_EQ(group->GetHeight(), 2 * line + 2);
  EXPECT_EQ(standardHeight, line + 1 + 3) << "a single line, its grid line and the separator";
  EXPECT_EQ(cell->Bounds().bottom, group->Bounds().bottom);
  EXPECT_EQ(Row(1)->Bounds().top, group->Bounds().bottom);
  EXPECT_EQ(Row(1)->SeparatorWidth(), 3);
  // One grouped column: the Office11 rows take no level indent.
  EXPECT_EQ(Info()->GetLevelIndentsWidth(), 0);
  EXPECT_EQ(static_cast<TcxGridDataRowViewInfo*>(Row(1))->Cells(0)->Bounds().left, Row(1)->Bounds().left);
  EXPECT_EQ(cell->AlignmentVert(), vaBottom);
  // The expand button sits in the caption's line at the bottom, left of the caption.
  const RECT button = group->GetExpandButtonBounds();
  const int32_t lineBottom = cell->Bounds().bottom - 2;
  EXPECT_EQ(button.top, lineBottom - line + (line - (button.bottom - button.top)) / 2);
  EXPECT_LT(button.right, cell->TextAreaBounds().left);
  EXPECT_EQ(Info()->GetHitTest(Center(button))->GetHitTestCode(), htExpandButton);

  Controller()->SetFocusedRecordIndex(1);
  Idle();
  Repaint();
  group = dynamic_cast<TcxGridGroupRowViewInfo*>(Row(0));
  cell = group->GroupCell();
  const RECT b = cell->Bounds();
  const uint32_t groupLine = Rgb(Office11GroupLineColor());
  const uint32_t background = Rgb(cell->Params().Color);
  // The two bottom lines of the caption are the group line, from the level indents to the right edge; the
  // line above them is the caption's background.
  for (int32_t x : {b.left, b.left + 30, b.right - 2}) {
    EXPECT_EQ(Pixel(x, b.bottom - 1), groupLine) << x;
    EXPECT_EQ(Pixel(x, b.bottom - 2), groupLine) << x;
    EXPECT_EQ(Pixel(x, b.bottom - 3), background) << x;
  }
  // The caption's ink lies in its line at the bottom half of the row, none in the upper half.
  const RECT text = cell->TextAreaBounds();
  int upper = 0, lower = 0;
  for (int32_t y = b.top; y < b.bottom - 2; ++y)
    for (int32_t x = text.left; x < text.left + 60; ++x)
      if (Pixel(x, y) != background) (y < lineBottom - line ? upper : lower) += 1;
  EXPECT_EQ(upper, 0);
  EXPECT_GT(lower, 20);
  EXPECT_EQ(Pixel(button.left - 1, b.top + 2), background) << "the upper half stays empty";
  EXPECT_NE(Pixel(Center(button).x, Center(button).y), background) << "the button is drawn";
  EXPECT_TRUE(headless::SavePng(Site(), ArtifactPath("table-view-office11-group-rows.png").c_str()));

  // The standard style again: the caption in the middle of a single line, closed by the grid line.
  View->OptionsView()->SetGroupRowStyle(grsStandard);
  Idle();
  group = dynamic_cast<TcxGridGroupRowViewInfo*>(Row(0));
  EXPECT_EQ(group->GroupCell()->AlignmentVert(), vaCenter);
  EXPECT_EQ(group->GetHeight(), Info()->RowsViewInfo()->CalculateGroupRowDefaultHeight(false) + 3);
  EXPECT_EQ(group->GroupCell()->Bounds().bottom, group->Bounds().bottom - 3) << "the separator under it";
}

TEST_F(TablePaintTest, DraggingAGroupRowsEdgeStoresTheCaptionHeightWhenGroupRowSizingIsOn) {
  View->OptionsView()->SetIndicator(true);
  FillRows(6);
  View->Columns(2)->SetGroupIndex(0);
  Idle();
  auto* info = Info();
  TcxCustomGridRowViewInfo* group = Row(0);
  const RECT indicator = group->IndicatorItem()->Bounds();
  const int32_t x = (indicator.left + indicator.right) / 2;
  auto code = [&](int32_t y) { return info->GetHitTest(POINT{x, y})->GetHitTestCode(); };
  EXPECT_NE(code(group->Bounds().bottom - 2), htRowSizingEdge) << "sizing needs GroupRowSizing";
  View->OptionsCustomize()->SetGroupRowSizing(true);
  Idle();
  group = Row(0);
  const int32_t height = group->GetHeight();
  const int32_t bottom = group->Bounds().bottom;
  EXPECT_EQ(code(bottom - 2), htRowSizingEdge);
  Advance(1000);
  MoveTo(View->Site(), x, bottom - 1);
  headless::MouseDown(VK_LBUTTON);
  Idle();
  MoveTo(View->Site(), x, bottom - 1 + 9);
  auto* sizing = dynamic_cast<TcxGridRowSizingObject*>(View->Site()->DragAndDropObject());
  ASSERT_NE(sizing, nullptr);
  EXPECT_EQ(sizing->GetCurrentSize(), height + 9);
  headless::MouseUp(VK_LBUTTON);
  Idle();
  EXPECT_EQ(View->OptionsView()->GroupRowHeight(), height + 9 - Row(0)->GetBottomPartHeight());
  EXPECT_EQ(Row(0)->GetHeight(), height + 9);
  EXPECT_EQ(Row(1)->GetHeight(), height + 9) << "every group row takes the stored height";
  // Dragged far up, the height stops at the smallest group row.
  Advance(1000);
  const int32_t bottom2 = Row(0)->Bounds().bottom;
  MoveTo(View->Site(), x, bottom2 - 1);
  headless::MouseDown(VK_LBUTTON);
  Idle();
  MoveTo(View->Site(), x, bottom2 - 60);
  headless::MouseUp(VK_LBUTTON);
  Idle();
  EXPECT_EQ(View->OptionsView()->GroupRowHeight(), Info()->RowsViewInfo()->CalculateGroupRowDefaultHeight(true));
}

// A double click on a row's sizing edge in the indicator returns the rows of its kind to the height their
// contents give (the stored height goes back to 0); a double click elsewhere in the indicator, or where
// the kind cannot be sized, keeps the stored height.
TEST_F(TablePaintTest, ADoubleClickOnARowsSizingEdgeReturnsItToItsDefaultHeight) {
  struct Case {
    const char* Name;
    bool Group;
    bool Sizing;
    bool OnEdge;
    bool Restored;
  };
  const Case cases[] = {
      {"data row edge", false, true, true, true},         {"group row edge", true, true, true, true},
      {"data row middle", false, true, false, false},     {"group row middle", true, true, false, false},
      {"data row, no sizing", false, false, true, false}, {"group row, no sizing", true, false, true, false},
  };
  View->OptionsView()->SetIndicator(true);
  FillRows(6);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    View->Columns(2)->SetGroupIndex(c.Group ? 0 : -1);
    View->OptionsCustomize()->SetDataRowSizing(!c.Group && c.Sizing);
    View->OptionsCustomize()->SetGroupRowSizing(c.Group && c.Sizing);
    View->OptionsView()->SetDataRowHeight(0);
    View->OptionsView()->SetGroupRowHeight(0);
    Idle();
    const int32_t natural = Row(0)->GetHeight();
    if (c.Group)
      View->OptionsView()->SetGroupRowHeight(40);
    else
      View->OptionsView()->SetDataRowHeight(40);
    Idle();
    const int32_t stored = Row(0)->GetHeight();
    ASSERT_GT(stored, natural);
    ASSERT_EQ(dynamic_cast<TcxGridGroupRowViewInfo*>(Row(0)) != nullptr, c.Group);
    const RECT indicator = Row(0)->IndicatorItem()->Bounds();
    const int32_t x = (indicator.left + indicator.right) / 2;
    const int32_t y = c.OnEdge ? Row(0)->Bounds().bottom - 1 : (indicator.top + indicator.bottom) / 2;
    Advance(1000);
    headless::DoubleClickAt(Site(), x, y);
    Idle();
    const int32_t height = c.Group ? View->OptionsView()->GroupRowHeight() : View->OptionsView()->DataRowHeight();
    EXPECT_EQ(height, c.Restored ? 0 : 40);
    EXPECT_EQ(Row(0)->GetHeight(), c.Restored ? natural : stored);
    EXPECT_EQ(Row(1)->GetHeight(), Row(0)->GetHeight()) << "every row of the kind";
    EXPECT_EQ(View->Site()->DragAndDropState(), ddIdle);
  }
}

// The indicator's header cell is part of the header and paints with Styles.Header; its row cells paint with
// Styles.Indicator.
TEST_F(TablePaintTest, TheIndicatorsHeaderCellTakesTheHeaderStyleAndItsRowsTheIndicatorStyle) {
  View->OptionsView()->SetIndicator(true);
  FillRows(6);
  auto* repository = New<TcxStyleRepository>(Form);
  auto colour = [&](TColor AColor) {
    auto* style = static_cast<TcxStyle*>(repository->CreateStyle(TcxStyle::StaticClass()));
    style->SetColor(AColor);
    return style;
  };
  View->Styles()->SetHeader(colour(clRed));
  View->Styles()->SetIndicator(colour(clBlue));
  Idle();
  Repaint();
  TcxGridIndicatorViewInfo* indicator = Info()->IndicatorViewInfo();
  TcxCustomGridIndicatorItemViewInfo* header = nullptr;
  for (int32_t i = 0; i < indicator->Count(); ++i)
    if (auto* item = dynamic_cast<TcxGridIndicatorHeaderItemViewInfo*>(indicator->Items(i))) header = item;
  ASSERT_NE(header, nullptr);
  TcxCustomGridIndicatorItemViewInfo* row = static_cast<TcxGridDataRowViewInfo*>(Row(2))->IndicatorItem();
  struct Case {
    const char* Name;
    TcxCustomGridIndicatorItemViewInfo* Cell;
    TColor Color;
  };
  const Case cases[] = {{"header cell", header, clRed}, {"row cell", row, clBlue}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Cell->Params().Color, c.Color);
    const POINT centre = Center(c.Cell->Bounds());
    EXPECT_EQ(Pixel(centre.x, centre.y), Rgb(c.Color));
  }
}

TEST_F(TablePaintTest, RowsScrolledUnderASizingDragLeaveNoMarkBehind) {
  View->OptionsView()->SetIndicator(true);
  View->OptionsCustomize()->SetDataRowSizing(true);
  FillRows(40);
  Grid->SetFocus();
  Idle();
  Repaint();
  std::vector<uint32_t> fresh;
  // Right of the indicator column (its focused-row glyph follows the focus, not the drag), where the
  // sizing line runs across the rows.
  const int32_t right = static_cast<TcxGridDataRowViewInfo*>(Row(0))->IndicatorItem()->Bounds().right;
  RECT area{};
  GetClientRect(Site(), &area);
  area.left = right;
  auto grab = [&](std::vector<uint32_t>& APixels) {
    APixels.clear();
    for (int32_t y = area.top; y < area.bottom; ++y)
      for (int32_t x = area.left; x < area.right; ++x) APixels.push_back(Pixel(x, y));
  };
  // The cases: records scrolled under the drag (the sized row stays in view, or scrolls away).
  for (int32_t delta : {1, 2}) {
    SCOPED_TRACE(delta);
    Controller()->SetTopRecordIndex(0);
    Idle();
    Repaint();
    TcxCustomGridRowViewInfo* row = Row(1);
    const RECT indicator = static_cast<TcxGridDataRowViewInfo*>(row)->IndicatorItem()->Bounds();
    const int32_t x = (indicator.left + indicator.right) / 2;
    const int32_t bottom = row->Bounds().bottom;
    Advance(1000);
    MoveTo(View->Site(), x, bottom - 1);
    headless::MouseDown(VK_LBUTTON);
    Idle();
    MoveTo(View->Site(), x, bottom - 1 + 12);
    ASSERT_NE(dynamic_cast<TcxGridRowSizingObject*>(View->Site()->DragAndDropObject()), nullptr);
    // The rows move under the drag (a new record, a key): the picture is moved, not painted anew.
    ASSERT_TRUE(View->CanOffset(delta));
    Controller()->SetTopRecordIndex(delta);
    UpdateWindow(Site());
    Idle();
    // The drag is cancelled: its mark goes from where it is drawn, and nothing of it stays.
    headless::KeyPress(VK_ESCAPE);
    Idle();
    headless::MouseUp(VK_LBUTTON);
    Idle();
    ASSERT_EQ(View->Site()->DragAndDropState(), ddIdle);
    std::vector<uint32_t> left;
    grab(left);
    Repaint();
    grab(fresh);
    ASSERT_EQ(left.size(), fresh.size());
    size_t differing = 0;
    RECT where{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    const size_t width = static_cast<size_t>(area.right - area.left);
    for (size_t i = 0; i < left.size(); ++i) {
      if (left[i] == fresh[i]) continue;
      ++differing;
      const int32_t px = area.left + static_cast<int32_t>(i % width);
      const int32_t py = area.top + static_cast<int32_t>(i / width);
      where = RECT{std::min(where.left, px), std::min(where.top, py), std::max(where.right, px + 1), std::max(where.bottom, py + 1)};
    }
    EXPECT_EQ(differing, 0u) << "the pixels after the drag are those of a fresh painting; they differ in (" << where.left
                             << ", " << where.top << ")-(" << where.right << ", " << where.bottom << ")";
    EXPECT_EQ(View->OptionsView()->DataRowHeight(), 0) << "a cancelled drag sizes nothing";
  }
}

// ---- the painters' order ---------------------------------------------------------------------------------------------

TEST_F(TablePaintTest, HeaderFooterAndIndicatorPaintTheirCellsFirstAsTheLookAndFeelSays) {
  View->OptionsView()->SetIndicator(true);
  View->OptionsView()->SetFooter(true);
  View->DataController()->Summary()->FooterSummaryItems()->Add(View->Columns(1), spFooter, skCount);
  FillRows(4);
  TcxCanvas* canvas = Info()->Canvas();
  struct Case {
    const char* Name;
    bool Native;
    bool CellsFirst;
  };
  // The themed look needs the window system's visual styles: switched on for this test, off after it.
  winapi::SetThemeActive(true);
  Idle();
  ScopeExit themesOff([] {
    winapi::SetThemeActive(false);
    headless::RunUntilIdle();
  });
  const Case cases[] = {{"standard", false, true}, {"themed", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Grid->LookAndFeel()->SetNativeStyle(c.Native);
    Idle();
    ASSERT_EQ(View->LookAndFeelPainter() == TcxWinXPLookAndFeelPainter::Instance(), c.Native);
    TcxGridTableViewInfo* info = Info();
    TcxCustomLookAndFeelPainterClass painter = View->LookAndFeelPainter();
    EXPECT_EQ(painter->HeaderDrawCellsFirst(), c.CellsFirst);
    EXPECT_EQ(painter->FooterDrawCellsFirst(), c.CellsFirst);
    EXPECT_TRUE(painter->IndicatorDrawItemsFirst());
    TcxGridHeaderPainter header(canvas, info->HeaderViewInfo());
    TcxGridFooterPainter footer(canvas, info->FooterViewInfo());
    TcxGridIndicatorPainter indicator(canvas, info->IndicatorViewInfo());
    TcxGridGroupByBoxPainter box(canvas, info->GroupByBoxViewInfo());
    EXPECT_EQ(header.DrawItemsFirst(), c.CellsFirst);
    EXPECT_EQ(footer.DrawItemsFirst(), c.CellsFirst);
    EXPECT_TRUE(indicator.DrawItemsFirst());
    EXPECT_TRUE(box.DrawItemsFirst()) << "the group-by box keeps the container's order";
    // Either order leaves the cells visible: the captions and the footer's count are drawn.
    Repaint();
    const RECT caption = info->HeaderViewInfo()->Items(0)->TextAreaBounds();
    const uint32_t face = Pixel(caption.right - 1, caption.bottom - 1);
    int ink = 0;
    for (int32_t y = caption.top; y < caption.bottom; ++y)
      for (int32_t x = caption.left; x < caption.left + 20; ++x) ink += Pixel(x, y) != face;
    EXPECT_GT(ink, 10);
  }
}

// ---- cells' say in their selection -----------------------------------------------------------------------------------

// A cell of a record that is neither a data cell nor a caption (the like of a master row's button column).
class TPlainRecordCell : public TcxGridTableCellViewInfo {
  RTL_CLASS(TPlainRecordCell, TcxGridTableCellViewInfo)
public:
  using TcxGridTableCellViewInfo::TcxGridTableCellViewInfo;
  int32_t CalculateHeight() override { return 10; }
  int32_t CalculateWidth() override { return 10; }
  TClass GetHitTestClass() override { return TcxGridRecordHitTest::StaticClass(); }
};
RTL_DEFINE_CLASS(TPlainRecordCell)

TEST_F(TablePaintTest, DrawCellSelectedAsksTheCellWhetherItShowsSelection) {
  View->OptionsSelection()->SetInvertSelect(false);
  FillRows(6);
  View->Columns(2)->SetGroupIndex(0);
  View->DataController()->Groups()->FullExpand();
  Grid->SetFocus();
  Controller()->SetFocusedRecordIndex(0);
  Controller()->SetFocusedItem(View->Columns(0));
  Idle();
  TcxCustomGridRecord* groupRecord = View->ViewData()->GetRecord(0);
  ASSERT_TRUE(groupRecord->GetSelected());
  auto* group = dynamic_cast<TcxGridGroupRowViewInfo*>(Row(0));
  ASSERT_NE(group, nullptr);
  // Without a cell the cell-selection rules decide: no focused cell in a group row, so not selected.
  EXPECT_FALSE(View->DrawCellSelected(groupRecord, nullptr, true, nullptr));
  // The caption shows the record's selection whatever those rules say.
  EXPECT_TRUE(View->DrawCellSelected(groupRecord, nullptr, true, group->GroupCell()));
  // A record cell that shows no selection never does.
  auto* plain = New<TPlainRecordCell>(Info(), groupRecord);
  EXPECT_FALSE(View->DrawCellSelected(groupRecord, nullptr, true, plain));
  plain->Free();
  // Data cells: the rules (only the focused cell under CellSelect without MultiSelect).
  Controller()->SetFocusedRecordIndex(1);
  Idle();
  auto* data = static_cast<TcxGridDataRowViewInfo*>(Row(1));
  TcxCustomGridRecord* dataRecord = data->GridRecord();
  EXPECT_TRUE(View->DrawCellSelected(dataRecord, View->Columns(0), true, data->Cells(0)));
  EXPECT_FALSE(View->DrawCellSelected(dataRecord, View->Columns(1), true, data->Cells(1)));

  // HideSelection: an unfocused grid shows the selected group row in its group colours.
  Controller()->SetFocusedRecordIndex(0);
  View->OptionsSelection()->SetHideSelection(true);
  Other->SetFocus();
  Idle();
  Repaint();
  group = dynamic_cast<TcxGridGroupRowViewInfo*>(Row(0));
  EXPECT_FALSE(View->DrawCellSelected(groupRecord, nullptr, true, group->GroupCell()));
  TcxViewParamsRec groupParams;
  View->Styles()->ResolveViewParams(TcxGridTableViewStyles::vsGroup, groupRecord, nullptr, groupParams);
  const RECT b = group->GroupCell()->Bounds();
  EXPECT_EQ(Pixel(b.right - 4, b.top + 2), Rgb(groupParams.Color));
  Grid->SetFocus();
  Idle();
  Repaint();
  EXPECT_NE(Pixel(Row(0)->Bounds().right - 4, Row(0)->Bounds().top + 2), Rgb(groupParams.Color)) << "selected again";
}

// ---- a wide view ------------------------------------------------------------------------------------------------------

TEST_F(TablePaintTest, AWideViewMakesOnlyTheCellsOfTheColumnsInViewAndFollowsASidewaysScroll) {
  for (int32_t i = 3; i < 40; ++i) View->CreateColumn()->SetCaption(String("C") + std::to_string(i));
  for (int32_t i = 0; i < 40; ++i) View->Columns(i)->SetWidth(60);
  FillRows(8);
  for (int32_t r = 0; r < 8; ++r)
    for (int32_t i = 3; i < 40; ++i) View->DataController()->SetValue(r, i, String("v") + std::to_string(i));
  Idle();
  auto visibleHeaders = [&] {
    std::vector<int32_t> result;
    TcxGridHeaderViewInfo* header = Info()->HeaderViewInfo();
    for (int32_t i = 0; i < header->Count(); ++i)
      if (header->Items(i)->Visible()) result.push_back(i);
    return result;
  };
  auto madeCells = [&](TcxGridDataRowViewInfo* ARow) {
    std::vector<int32_t> result;
    for (int32_t i = 0; i < ARow->CellCount(); ++i)
      if (ARow->Cells(i)) result.push_back(i);
    return result;
  };
  auto check = [&](const char* AWhen) {
    SCOPED_TRACE(AWhen);
    const std::vector<int32_t> shown = visibleHeaders();
    ASSERT_FALSE(shown.empty());
    EXPECT_LE(shown.size(), 8u) << "a 400-pixel site shows at most 8 of the 40 columns";
    TcxGridHeaderViewInfo* header = Info()->HeaderViewInfo();
    for (int32_t r = 0; r < 8; ++r) {
      auto* row = static_cast<TcxGridDataRowViewInfo*>(Row(r));
      ASSERT_EQ(row->CellCount(), 40);
      EXPECT_EQ(madeCells(row), shown) << "row " << r;
      for (int32_t i : shown) {
        EXPECT_EQ(row->Cells(i)->Bounds().right, header->Items(i)->Bounds().right) << i;
        EXPECT_EQ(row->GetCellViewInfoByItem(View->VisibleColumns(i)), row->Cells(i));
      }
    }
    // The cells paint their values where their headers are.
    Repaint();
    const int32_t whole = shown.size() > 1 ? shown[1] : shown[0];
    const RECT text = static_cast<TcxGridDataRowViewInfo*>(Row(3))->Cells(whole)->Bounds();
    const uint32_t paper = Pixel(text.right - 3, text.top + 2);
    int ink = 0;
    for (int32_t y = text.top; y < text.bottom - 1; ++y)
      for (int32_t x = text.left; x < std::min<int32_t>(text.right - 1, Info()->ClientBounds().right); ++x)
        ink += Pixel(x, y) != paper;
    EXPECT_GT(ink, 5);
  };
  check("at the left");
  EXPECT_EQ(static_cast<TcxGridDataRowViewInfo*>(Row(0))->GetCellViewInfoByItem(View->Columns(30)), nullptr);
  // Sideways by pixels (the picture moves) and far right (a new layout): the cells follow the headers.
  ASSERT_TRUE(Controller()->CanOffsetHorizontally());
  Controller()->SetLeftPos(130);
  Idle();
  check("130 pixels right");
  Controller()->SetLeftPos(1500);
  Idle();
  check("1500 pixels right");
  EXPECT_EQ(static_cast<TcxGridDataRowViewInfo*>(Row(0))->Cells(0), nullptr);
  EXPECT_TRUE(headless::SavePng(Site(), ArtifactPath("table-view-wide-scrolled.png").c_str()));
  // A click on a cell that came into view focuses it and opens no cell of another column.
  const RECT target = static_cast<TcxGridDataRowViewInfo*>(Row(2))->Cells(visibleHeaders()[1])->Bounds();
  const TcxGridColumn* column = View->VisibleColumns(visibleHeaders()[1]);
  Controller()->MouseDown(mbLeft, {}, Center(target).x, Center(target).y);
  Controller()->MouseUp(mbLeft, {}, Center(target).x, Center(target).y);
  Idle();
  EXPECT_EQ(Controller()->FocusedItem(), column);
  EXPECT_EQ(Controller()->FocusedRecordIndex(), 2);
}

TEST_F(TablePaintTest, RowsOfAViewWithoutVisibleColumnsAreBandsClosedByTheirGridLine) {
  View->OptionsView()->SetColumnAutoWidth(true);
  FillRows(4);
  for (int32_t i = 0; i < 3; ++i) View->Columns(i)->SetVisible(false);
  Grid->SetFocus();
  Controller()->SetFocusedRecordIndex(1);
  Idle();
  Repaint();
  const RECT rowsArea = Info()->RowsClientBounds();
  for (int32_t r : {0, 1}) {
    SCOPED_TRACE(r);
    auto* row = static_cast<TcxGridDataRowViewInfo*>(Row(r));
    ASSERT_EQ(row->CellCount(), 0);
    TcxGridDataRowCellsAreaViewInfo* band = row->CellsArea();
    ASSERT_TRUE(band->Visible());
    EXPECT_TRUE(EqualRect(&band->Bounds(), &row->CellsAreaBounds()));
    EXPECT_EQ(band->Bounds().left, rowsArea.left);
    EXPECT_EQ(band->Bounds().right, rowsArea.right);
    const RECT b = band->Bounds();
    const int32_t x = (b.left + b.right) / 2;
    EXPECT_EQ(Pixel(x, b.bottom - 1), Rgb(Info()->GetGridLineColor())) << "the bottom grid line";
    // The focused row's band takes the selection's colour, the other the content's.
    EXPECT_EQ(Pixel(x, (b.top + b.bottom) / 2), Rgb(r == 1 ? clHighlight : clWindow));
    EXPECT_EQ(Info()->GetHitTest(POINT{x, (b.top + b.bottom) / 2})->GetHitTestCode(), htRecord);
  }
  EXPECT_TRUE(headless::SavePng(Site(), ArtifactPath("table-view-without-columns.png").c_str()));
  View->Columns(1)->SetVisible(true);
  Idle();
  EXPECT_FALSE(static_cast<TcxGridDataRowViewInfo*>(Row(0))->CellsArea()->Visible()) << "cells again";
}

// ---- what the suite's own pictures showed ------------------------------------------------------------------------

TEST_F(TablePaintTest, TheIndicatorBesideAGroupFooterShowsTheRowsCellInEveryLookAlsoWhenScrolled) {
  View->OptionsView()->SetIndicator(true);
  View->OptionsView()->SetGroupFooters(gfVisibleWhenExpanded);
  View->DataController()->Summary()->DefaultGroupSummaryItems()->Add(View->Columns(1), spFooter, skCount);
  FillRows(24);
  View->Columns(2)->SetGroupIndex(0);
  View->DataController()->Groups()->FullExpand();
  Idle();
  // Beside every group footer on screen the indicator shows its row's cell, not the view's background.
  auto check = [&](const char* AWhen) {
    SCOPED_TRACE(AWhen);
    Repaint();
    const RECT indicator = Info()->IndicatorViewInfo()->Bounds();
    const RECT rowsArea = Info()->RowsClientBounds();
    const uint32_t background = Rgb(Info()->GetBackgroundColor());
    int footers = 0;
    for (int32_t i = 0; i < Info()->RowsViewInfo()->Count(); ++i) {
      TcxCustomGridRowViewInfo* row = Row(i);
      if (!row->Calculated() || row->FooterCount() == 0) continue;
      const RECT footer = row->Footers(0)->Bounds();
      if (footer.bottom > rowsArea.bottom) continue;
      ++footers;
      EXPECT_EQ(row->IndicatorItem()->Bounds().bottom, row->Bounds().bottom) << "the row's cell runs down beside it";
      // Round the summary cell, inside its spacing, the footer's own colour (nothing left of what lay there).
      const RECT cell = row->Footers(0)->Items(1)->Bounds();
      if (View->LookAndFeelPainter()->FooterCellSpacing() > 0) {
        for (int32_t x = cell.left + 2; x < cell.right - 2; x += 3)
          EXPECT_EQ(Pixel(x, cell.bottom - 1), Rgb(row->Footers(0)->Params().Color)) << "row " << i << ", x " << x;
      }
      for (int32_t y = footer.top; y < footer.bottom; ++y)
        EXPECT_NE(Pixel((indicator.left + indicator.right) / 2, y), background) << "row " << i << ", y " << y;
    }
    EXPECT_GT(footers, 0);
  };
  struct {
    TcxLookAndFeelKind Kind;
    const char* Name;
  } kinds[] = {{lfStandard, "standard"}, {lfFlat, "flat"}, {lfUltraFlat, "ultraflat"}, {lfOffice11, "office11"}};
  for (const auto& k : kinds) {
    Grid->LookAndFeel()->SetKind(k.Kind);
    Idle();
    check(k.Name);
  }
  // Scrolled by rows (the picture moves) and by a page (a new layout).
  ASSERT_TRUE(View->CanOffset(3));
  Controller()->SetTopRecordIndex(3);
  Idle();
  check("three rows down");
  Controller()->SetTopRecordIndex(Controller()->TopRecordIndex() + Info()->RowsViewInfo()->FullyVisibleCount() + 2);
  Idle();
  check("a page down");
  EXPECT_TRUE(headless::SavePng(Site(), ArtifactPath("table-view-indicator-group-footers.png").c_str()));
}

// The columns of a cell's text area that hold ink (relative to its left edge), over the header face.
std::vector<int32_t> CaptionInk(HWND ASite, const RECT& AText, int32_t ARight, int32_t& ATop, int32_t& ABottom) {
  const uint32_t face = headless::Pixel(ASite, AText.left, AText.top);
  std::vector<int32_t> columns;
  ATop = INT32_MAX;
  ABottom = INT32_MIN;
  for (int32_t x = AText.left; x < ARight; ++x) {
    bool ink = false;
    for (int32_t y = AText.top; y < AText.bottom; ++y)
      if (headless::Pixel(ASite, x, y) != face) {
        ink = true;
        ATop = std::min(ATop, y);
        ABottom = std::max(ABottom, y);
      }
    if (ink) columns.push_back(x - AText.left);
  }
  return columns;
}

TEST_F(TablePaintTest, AHeaderCaptionUsesTheSortingMarksFreeMarginInsteadOfBeingCutOrWrappedThere) {
  View->Columns(1)->SetCaption("Name");
  View->Columns(1)->SetWidth(150);
  View->Columns(0)->SetSortOrder(soAscending);
  FillRows(3);
  // A width at which the caption is 2 pixels wider than its text area before the mark.
  TcxGridColumnHeaderViewInfo* cell = Info()->HeaderViewInfo()->Items(0);
  const int32_t need = cell->TextWidth();
  const int32_t area = cell->TextAreaBounds().right - cell->TextAreaBounds().left;
  View->Columns(0)->SetWidth(View->Columns(0)->Width() + need - 2 - area);
  Idle();
  for (int32_t headerHeight : {0, 40}) {
    SCOPED_TRACE(headerHeight);
    View->OptionsView()->SetHeaderHeight(headerHeight);
    Idle();
    Repaint();
    TcxGridColumnHeaderViewInfo* sorted = Info()->HeaderViewInfo()->Items(0);
    TcxGridColumnHeaderViewInfo* reference = Info()->HeaderViewInfo()->Items(1);
    ASSERT_EQ(sorted->TextWidth(), need);
    ASSERT_EQ(sorted->TextAreaBounds().right - sorted->TextAreaBounds().left, need - 2);
    const RECT mark = sorted->SortingMarkBounds();
    int32_t top = 0, bottom = 0, refTop = 0, refBottom = 0;
    // Up to the mark itself (it lies in the middle of its area): the same ink as the same caption with room.
    const std::vector<int32_t> ink = CaptionInk(Site(), sorted->TextAreaBounds(), mark.left + 2, top, bottom);
    const std::vector<int32_t> whole =
        CaptionInk(Site(), reference->TextAreaBounds(), reference->TextAreaBounds().right, refTop, refBottom);
    EXPECT_EQ(ink, whole) << "the whole caption, its last letter not cut";
    EXPECT_EQ(bottom - top, refBottom - refTop) << "on one line, not wrapped inside the word";
  }
  EXPECT_TRUE(headless::SavePng(Site(), ArtifactPath("table-view-header-caption-by-sorting-mark.png").c_str()));
}

TEST_F(TablePaintTest, AGroupByBoxHintWiderThanTheBoxEndsInAnEllipsis) {
  Grid->SetBounds(Grid->Left(), Grid->Top(), 230, 200);
  FillRows(3);
  TcxGridGroupByBoxViewInfo* box = Info()->GroupByBoxViewInfo();
  const RECT text = box->TextAreaBounds();
  ASSERT_GT(box->TextWidth(), text.right - text.left) << "the hint does not fit";
  Repaint();
  const uint32_t paper = Pixel(text.right - 1, text.top + 1);
  int32_t last = text.left - 1;
  for (int32_t x = text.left; x < text.right; ++x)
    for (int32_t y = text.top; y < text.bottom; ++y)
      if (Pixel(x, y) != paper) last = std::max(last, x);
  ASSERT_GT(last, text.left);
  // The last 8 columns of ink: the three dots of the ellipsis, on one short band of rows.
  int32_t top = INT32_MAX, bottom = INT32_MIN;
  for (int32_t x = last - 7; x <= last; ++x)
    for (int32_t y = text.top; y < text.bottom; ++y)
      if (Pixel(x, y) != paper) top = std::min(top, y), bottom = std::max(bottom, y);
  EXPECT_LE(bottom - top, 2);
  EXPECT_TRUE(headless::SavePng(Site(), ArtifactPath("table-view-group-by-box-hint.png").c_str()));
}

TEST_F(TablePaintTest, AnOffice11SortingMarkShowsBothItsEdges) {
  Grid->LookAndFeel()->SetKind(lfOffice11);
  View->Columns(0)->SetWidth(120);
  View->Columns(1)->SetWidth(120);
  View->Columns(0)->SetSortOrder(soAscending);
  View->Columns(1)->SetSortOrder(soDescending);
  FillRows(3);
  Repaint();
  auto* office11 = dynamic_cast<const TcxOffice11LookAndFeelPainter*>(View->LookAndFeelPainter());
  ASSERT_NE(office11, nullptr);
  const uint32_t dark = Rgb(office11->SchemeColor151());
  const uint32_t light = Rgb(office11->SchemeColor152());
  for (int32_t i : {0, 1}) {
    SCOPED_TRACE(i);
    const RECT mark = Info()->HeaderViewInfo()->Items(i)->SortingMarkBounds();
    const int32_t middle = (mark.left + mark.right) / 2;
    // The edges that rise to the apex, on rows other than the base: the shaded one dark left of the middle,
    // the lit one in the header's light line colour right of it, which stands out from the header's face.
    std::vector<int32_t> rows;
    for (int32_t y = mark.top; y < mark.bottom; ++y)
      for (int32_t x = mark.left; x < mark.right; ++x)
        if (Pixel(x, y) == dark) {
          rows.push_back(y);
          break;
        }
    ASSERT_GE(rows.size(), 5u);
    const int32_t base = i == 0 ? rows.back() : rows.front();
    int left = 0, right = 0;
    for (int32_t y = mark.top; y < mark.bottom; ++y) {
      if (y == base) continue;
      for (int32_t x = mark.left; x < mark.right; ++x)
        if (Pixel(x, y) == (x < middle ? dark : light)) (x < middle ? left : right) += 1;
    }
    EXPECT_GE(left, 3);
    EXPECT_GE(right, 3) << "the lit edge is missing";
    EXPECT_NE(Pixel(mark.left, mark.top), light) << "the lit edge would vanish into the face";
  }
  EXPECT_TRUE(headless::SavePng(Site(), ArtifactPath("table-view-office11-sorting-marks.png").c_str()));
}

}  // namespace
}  // namespace grid_test

// The table view's layout and painting over an unbound view: the parts stacked around the rows (group-by
// box, header, footer), the indicator column, group rows with their expand buttons, the empty view's text,
// scrolling by rows, pages and pixels through the rows controller, sorting by header clicks with the mouse,
// and pictures of the whole view in every look-and-feel kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Artifacts.h"
#include "GridTestSupport.h"
#include "forms/StdCtrls.h"
#include "rtl/ScopeExit.h"
#include "ui/data/cxCustomData.h"
#include "ui/data/cxFilter.h"
#include "ui/editors/cxTextEdit.h"
#include "ui/grid/cxGridCustomTableController.h"
#include "ui/grid/cxGridTableController.h"
#include "ui/grid/cxGridTableCustomization.h"
#include "ui/grid/cxGridTableView.h"
#include "ui/grid/cxGridTableViewInfo.h"

namespace grid_test {
namespace {

class TableLayoutTest : public GridTest {
protected:
  void SetUp() override {
    GridTest::SetUp();
    Grid = MakeGrid(400, 300);
    View = New<TcxGridTableView>(Form);
    View->SetParentComponent(Grid);
    for (const char* caption : {"Name", "Size", "City"}) View->CreateColumn()->SetCaption(caption);
    AddLevel(Grid, View);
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
  // The rows view info is made again by every layout: never keep it across one.
  TcxGridDataRowViewInfo* Row(int32_t AIndex) { return Info()->RowsViewInfo()->DataRows(AIndex); }
  TcxGridTableController* Controller() { return static_cast<TcxGridTableController*>(View->Controller()); }
  HWND Site() { return View->Site()->Handle(); }
  void Key(uint16_t AKey, TShiftState AShift = {}) {
    uint16_t key = AKey;
    Controller()->KeyDown(key, AShift);
    Idle();
  }
  int32_t HitCode(POINT P) {
    TcxCustomGridHitTest* hit = Info()->GetHitTest(P);
    return hit ? hit->GetHitTestCode() : htError;
  }
  static POINT Center(const RECT& R) { return POINT{(R.left + R.right) / 2, (R.top + R.bottom) / 2}; }
  int DarkPixels(RECT R) {
    UpdateWindow(Site());
    Idle();
    int dark = 0;
    for (int32_t y = R.top; y < R.bottom; ++y)
      for (int32_t x = R.left; x < R.right; ++x) dark += headless::Pixel(Site(), x, y) == 0x000000u;
    return dark;
  }
  // The pixels of R that differ from AColor.
  int InkPixels(RECT R, uint32_t AColor) {
    UpdateWindow(Site());
    Idle();
    int ink = 0;
    for (int32_t y = R.top; y < R.bottom; ++y)
      for (int32_t x = R.left; x < R.right; ++x) ink += headless::Pixel(Site(), x, y) != AColor;
    return ink;
  }
  void Click(POINT P, TShiftState AShift = {}) {
    Controller()->MouseDown(mbLeft, AShift, P.x, P.y);
    Controller()->MouseUp(mbLeft, AShift, P.x, P.y);
    Idle();
  }

  TcxGrid* Grid = nullptr;
  TcxGridTableView* View = nullptr;
};

// ---- parts and indicator -----------------------------------------------------------------------------------------

TEST_F(TableLayoutTest, PartsStackAroundTheRowsAndTheIndicatorStandsLeftOfThem) {
  View->OptionsView()->SetIndicator(true);
  View->OptionsView()->SetFooter(true);
  FillRows(5);
  TcxGridTableViewInfo* info = Info();
  const RECT client = info->BaseClientBounds();
  TcxGridGroupByBoxViewInfo* box = info->GroupByBoxViewInfo();
  TcxGridHeaderViewInfo* header = info->HeaderViewInfo();
  TcxGridFooterViewInfo* footer = info->FooterViewInfo();
  TcxGridIndicatorViewInfo* indicator = info->IndicatorViewInfo();
  const int32_t indicatorWidth = View->OptionsView()->IndicatorWidth();
  // The group-by box spans the client width at the very top: its hint's text height plus 22.
  EXPECT_EQ(box->Bounds().top, client.top);
  EXPECT_EQ(box->Bounds().left, client.left);
  EXPECT_EQ(box->Bounds().right, client.right);
  EXPECT_EQ(box->Height(), info->GetFontHeight(box->Params().Font) + 22);
  EXPECT_EQ(box->Text(), String(scxGridGroupByBoxCaption));
  // The header lies under it, right of the indicator, as wide as the columns.
  EXPECT_EQ(header->Bounds().top, box->Bounds().bottom);
  EXPECT_EQ(header->Bounds().left, client.left + indicatorWidth);
  EXPECT_EQ(header->Bounds().right - header->Bounds().left, 3 * View->Columns(0)->Width());
  // The rows start under the header; the footer closes the client area at the bottom.
  const RECT rows = info->RowsClientBounds();
  EXPECT_EQ(rows.top, header->Bounds().bottom);
  EXPECT_EQ(rows.left, client.left + indicatorWidth);
  EXPECT_EQ(footer->Bounds().bottom, client.bottom);
  EXPECT_EQ(footer->Bounds().top, rows.bottom);
  EXPECT_EQ(footer->Height(), footer->GetBorderWidth(bTop) + footer->ItemHeight() + footer->GetBorderWidth(bBottom) +
                                  footer->SeparatorWidth());
  // The indicator runs from the header's top to the footer's bottom with a cell per row.
  EXPECT_EQ(indicator->Bounds().left, client.left);
  EXPECT_EQ(indicator->GetWidth(), indicatorWidth);
  EXPECT_EQ(indicator->Bounds().top, header->Bounds().top);
  EXPECT_EQ(indicator->Bounds().bottom, footer->Bounds().bottom);
  TcxGridRowsViewInfo* rowsInfo = info->RowsViewInfo();
  ASSERT_EQ(rowsInfo->Count(), 5);
  auto* row2 = static_cast<TcxCustomGridRowViewInfo*>(rowsInfo->Items(2));
  ASSERT_NE(row2->IndicatorItem(), nullptr);
  EXPECT_EQ(row2->IndicatorItem()->Bounds().top, row2->Bounds().top);
  EXPECT_EQ(row2->IndicatorItem()->GetHeight(), row2->GetHeight());

  // Hit tests for every area.
  struct {
    POINT P;
    int32_t Code;
  } cases[] = {
      {POINT{client.right - 20, box->Bounds().top + 5}, htGroupByBox},
      {Center(header->Items(1)->Bounds()), htColumnHeader},
      {POINT{header->Bounds().right + 10, header->Bounds().top + 3}, htNone},
      {Center(row2->IndicatorItem()->Bounds()), htRowIndicator},
      {POINT{indicator->Bounds().left + 3, indicator->Bounds().top + 3}, htIndicator},
      {Center(rowsInfo->DataRows(2)->Cells(1)->Bounds()), htCell},
      {POINT{footer->Bounds().left + 5, footer->Bounds().top + 5}, htFooter},
  };
  for (const auto& c : cases) EXPECT_EQ(HitCode(c.P), c.Code) << c.P.x << "," << c.P.y;
  auto* rowHit = dynamic_cast<TcxGridRowIndicatorHitTest*>(info->GetHitTest(Center(row2->IndicatorItem()->Bounds())));
  ASSERT_NE(rowHit, nullptr);
  EXPECT_EQ(rowHit->GridRecord(), View->ViewData()->GetRecord(2));
  auto* headerHit = dynamic_cast<TcxGridColumnHeaderHitTest*>(info->GetHitTest(Center(header->Items(1)->Bounds())));
  ASSERT_NE(headerHit, nullptr);
  EXPECT_EQ(headerHit->Column(), View->Columns(1));
  EXPECT_EQ(headerHit->ColumnContainerKind(), ccHeader);

  // The sizing band straddles each header cell's right edge, also past the last one.
  const RECT h0 = header->Items(0)->Bounds();
  auto* edge = dynamic_cast<TcxGridColumnHeaderHorzSizingEdgeHitTest*>(info->GetHitTest(POINT{h0.right + 2, h0.top + 5}));
  ASSERT_NE(edge, nullptr);
  EXPECT_EQ(edge->Column(), View->Columns(0));
  EXPECT_EQ(edge->GetCursor(), crcxGridHorzSize);
  // Inside the band comes the filter button, then the header itself.
  EXPECT_EQ(HitCode(POINT{h0.right - 6, h0.top + 5}), htColumnHeaderFilterButton);
  EXPECT_EQ(HitCode(POINT{h0.right - 24, h0.top + 5}), htColumnHeader);
  const RECT h2 = header->Items(2)->Bounds();
  EXPECT_EQ(HitCode(POINT{h2.right + 2, h2.top + 5}), htColumnHeaderHorzSizingEdge);

  // The indicator shows the arrow beside the focused row only.
  Controller()->SetFocusedRecordIndex(2);
  Idle();
  row2 = static_cast<TcxCustomGridRowViewInfo*>(Info()->RowsViewInfo()->Items(2));
  EXPECT_EQ(row2->IndicatorItem()->GetIndicatorKind(), iiArrow);
  EXPECT_EQ(static_cast<TcxCustomGridRowViewInfo*>(Info()->RowsViewInfo()->Items(1))->IndicatorItem()->GetIndicatorKind(),
            iiNone);
}

TEST_F(TableLayoutTest, HiddenPartsTakeNoRoomAndAutoWidthFillsTheClientWidth) {
  View->OptionsView()->SetGroupByBox(false);
  View->OptionsView()->SetHeader(false);
  View->OptionsView()->SetColumnAutoWidth(true);
  View->Columns(0)->SetWidth(100);
  FillRows(3);
  TcxGridTableViewInfo* info = Info();
  const RECT client = info->BaseClientBounds();
  EXPECT_EQ(info->RowsClientBounds().top, client.top);
  // Without a header the cells still take the header's auto widths, which fill the client width exactly.
  TcxGridDataRowViewInfo* row = info->RowsViewInfo()->DataRows(0);
  ASSERT_EQ(row->CellCount(), 3);
  EXPECT_EQ(row->Cells(0)->Bounds().left, client.left);
  EXPECT_EQ(row->Cells(2)->Bounds().right, client.right);
  EXPECT_GT(row->Cells(0)->GetWidth(), row->Cells(1)->GetWidth()) << "in proportion to the widths";
  EXPECT_EQ(HitCode(POINT{client.left + 3, client.top + 3}), htCell);
}

TEST_F(TableLayoutTest, GridLinesFollowTheOptionAndNoneLeavesTheCellsUnlined) {
  FillRows(3);
  struct {
    TcxGridLines Lines;
    bool Right, Bottom;
  } cases[] = {{glBoth, true, true}, {glVertical, true, false}, {glHorizontal, false, true}, {glNone, false, false}};
  for (const auto& c : cases) {
    View->OptionsView()->SetGridLines(c.Lines);
    Idle();
    const RECT cell = Info()->RowsViewInfo()->DataRows(1)->Cells(0)->Bounds();
    const uint32_t line = Rgb(Info()->GetGridLineColor());
    UpdateWindow(Site());
    Idle();
    EXPECT_EQ(headless::Pixel(Site(), cell.right - 1, cell.top + 3) == line, c.Right) << c.Lines;
    EXPECT_EQ(headless::Pixel(Site(), cell.left + 40, cell.bottom - 1) == line, c.Bottom) << c.Lines;
  }
}

// ---- grouping -----------------------------------------------------------------------------------------------------

TEST_F(TableLayoutTest, ThreeGroupedColumnsOfHeaderHeight19MakeAGroupByBox53High) {
  FillRows(6);
  View->Columns(2)->SetGroupIndex(0);
  View->Columns(1)->SetGroupIndex(1);
  View->Columns(0)->SetGroupIndex(2);
  Idle();
  TcxGridGroupByBoxViewInfo* box = Info()->GroupByBoxViewInfo();
  ASSERT_EQ(box->Count(), 3);
  ASSERT_EQ(box->ItemHeight(), 19) << "the test font's header cell";
  // 9 x 4 + 1 + 16: half a cell per grouped column and one more, the odd pixel, and the margins.
  EXPECT_EQ(box->Height(), 53);
  // A staircase: each cell half a cell (9 pixels) lower and 4 pixels right of the one before.
  EXPECT_EQ(box->Items(2)->Bounds().top - box->Items(0)->Bounds().top, 18);
  EXPECT_EQ(box->Items(1)->Bounds().left, box->Items(0)->Bounds().right + 4);
  EXPECT_EQ(box->Items(2)->Bounds().left, box->Items(1)->Bounds().right + 4);
}

TEST_F(TableLayoutTest, GroupRowsShowTheirCaptionBehindAnExpandButtonThatAClickToggles) {
  FillRows(6);
  View->Columns(2)->SetGroupIndex(0);
  Idle();
  TcxGridTableViewInfo* info = Info();
  // One grouped column: the box is (H div 2) * 2 + H mod 2 + 16 high and shows the column's cell.
  TcxGridGroupByBoxViewInfo* box = info->GroupByBoxViewInfo();
  ASSERT_EQ(box->Count(), 1);
  const int32_t h = box->ItemHeight();
  EXPECT_EQ(box->Height(), (h / 2) * 2 + h % 2 + 16);
  EXPECT_EQ(box->Items(0)->Bounds().left, box->Bounds().left + 6);
  EXPECT_EQ(box->Items(0)->Bounds().top, box->Bounds().top + 8);
  EXPECT_EQ(box->Text(), String());
  EXPECT_EQ(HitCode(Center(box->Items(0)->Bounds())), htColumnHeader);

  TcxGridRowsViewInfo* rows = info->RowsViewInfo();
  ASSERT_EQ(rows->Count(), 3) << "three collapsed groups";
  auto* group = dynamic_cast<TcxGridGroupRowViewInfo*>(rows->Items(0));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->Text(), String("City : Oslo"));
  EXPECT_EQ(group->GetHeight(), rows->GroupRowHeight());
  EXPECT_EQ(info->GetLevelIndentsWidth(), info->LevelIndent());
  // A click on the expand button expands the group; its data rows start right of one level indent.
  const RECT button = group->GetExpandButtonBounds();
  EXPECT_EQ(HitCode(Center(button)), htExpandButton);
  Click(Center(button));
  rows = Info()->RowsViewInfo();
  ASSERT_EQ(rows->Count(), 5);
  EXPECT_TRUE(View->ViewData()->GetRecord(0)->GetExpanded());
  TcxGridDataRowViewInfo* data = rows->DataRows(1);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->Cells(0)->Bounds().left, data->Bounds().left + Info()->LevelIndent());
  EXPECT_EQ(HitCode(POINT{data->Bounds().left + 2, data->Bounds().top + 2}), htRowLevelIndent);
  EXPECT_EQ(data->Cells(0)->Text(), String("name0"));
}

TEST_F(TableLayoutTest, TheViewsCustomDrawOfGroupCellsDrawsTheCaptionOrLendsItsColours) {
  FillRows(6);
  View->Columns(2)->SetGroupIndex(0);
  Idle();
  auto group = [&](int32_t AIndex) { return static_cast<TcxGridGroupRowViewInfo*>(Info()->RowsViewInfo()->Items(AIndex)); };
  // The caption right of the expand button's indent: what a handler draws, away from the button.
  auto caption = [&](int32_t AIndex) {
    RECT r = group(AIndex)->GroupCell()->Bounds();
    r.left += Info()->LevelIndent();
    r.bottom -= 1;
    return r;
  };
  auto pixels = [&](const RECT& R) {
    UpdateWindow(Site());
    Idle();
    std::vector<uint32_t> p;
    for (int32_t y = R.top; y < R.bottom; ++y)
      for (int32_t x = R.left; x < R.right; ++x) p.push_back(headless::Pixel(Site(), x, y));
    return p;
  };
  const std::vector<uint32_t> oslo = pixels(caption(0));
  std::vector<String> calls;
  View->OnCustomDrawGroupCell = TcxGridTableCellCustomDrawEvent(
      [&](TcxGridTableView*, TcxCanvas* ACanvas, TcxGridTableCellViewInfo* ACell, bool& ADone) {
        auto* cell = static_cast<TcxGridGroupCellViewInfo*>(ACell);
        EXPECT_EQ(cell->GridRecord(), cell->RowViewInfo()->GridRecord());
        const RECT bounds = cell->RowViewInfo()->CellBounds();
        EXPECT_TRUE(EqualRect(&cell->Bounds(), &bounds));
        calls.push_back(cell->Text());
        if (cell->Text() == String("City : Riga")) {
          ACanvas->SetBrushColor(clFuchsia);
          ACanvas->FillRect(cell->Bounds());
          ADone = true;
        } else if (cell->Text() == String("City : Turku")) {
          ACanvas->SetBrushColor(clYellow);
        }
      });
  InvalidateRect(Site(), nullptr, FALSE);
  const std::vector<uint32_t> osloAfter = pixels(caption(0));
  EXPECT_EQ(calls, (std::vector<String>{"City : Oslo", "City : Riga", "City : Turku"}));
  EXPECT_EQ(osloAfter, oslo) << "not Done, nothing changed: the default caption";
  const std::vector<uint32_t> riga = pixels(caption(1));
  EXPECT_EQ(std::count(riga.begin(), riga.end(), Rgb(clFuchsia)), static_cast<std::ptrdiff_t>(riga.size()))
      << "Done: the handler's picture only, no caption text";
  const std::vector<uint32_t> turku = pixels(caption(2));
  const auto yellow = std::count(turku.begin(), turku.end(), Rgb(clYellow));
  EXPECT_GT(yellow, static_cast<std::ptrdiff_t>(turku.size()) / 2) << "the default caption on the handler's colour";
  EXPECT_LT(yellow, static_cast<std::ptrdiff_t>(turku.size())) << "with its text";
  EXPECT_TRUE(headless::SavePng(Site(), ArtifactPath("table-view-custom-draw-group-cells.png").c_str()));
}

// ---- scrolling ------------------------------------------------------------------------------------------------------

TEST_F(TableLayoutTest, PagesAreMeasuredAndScrollingKeepsTheFocusedRowInView) {
  FillRows(100);
  TcxGridTableController* controller = Controller();
  TcxGridRowsViewInfo* rows = Info()->RowsViewInfo();
  const int32_t fully = rows->FullyVisibleCount();
  const RECT area = Info()->RowsClientBounds();
  EXPECT_EQ(fully, (area.bottom - area.top) / rows->DataRowHeight());
  EXPECT_EQ(controller->GetPageRecordCount(0, true), fully);
  EXPECT_GT(rows->Count(), fully) << "a partly visible row below the last whole one";

  controller->FocusFirstRecord();
  Key(VK_NEXT);
  EXPECT_EQ(controller->FocusedRecordIndex(), fully - 1) << "the last whole row of the page";
  EXPECT_EQ(controller->TopRecordIndex(), 0);
  Key(VK_DOWN);
  EXPECT_EQ(controller->FocusedRecordIndex(), fully);
  EXPECT_EQ(controller->TopRecordIndex(), 1) << "one row scrolled to keep the focused row whole";
  Key(VK_END, TShiftState{ssCtrl});
  EXPECT_EQ(controller->FocusedRecordIndex(), 99);
  EXPECT_EQ(controller->TopRecordIndex(), 100 - fully);
  EXPECT_FALSE(controller->CanScrollData(4));
  Key(VK_HOME, TShiftState{ssCtrl});
  EXPECT_EQ(controller->FocusedRecordIndex(), 0);
  EXPECT_EQ(controller->TopRecordIndex(), 0);
  EXPECT_FALSE(controller->CanScrollData(3));

  // The scroll bar: a line and a page down; the top record index is the thumb's position.
  int32_t pos = 0;
  controller->Scroll(sbVertical, scLineDown, pos);
  Idle();
  EXPECT_EQ(pos, 1);
  controller->Scroll(sbVertical, scPageDown, pos);
  Idle();
  EXPECT_EQ(pos, 1 + fully - 1);
  EXPECT_EQ(Info()->RowsViewInfo()->Items(0)->GridRecord()->Index(), pos) << "the rows follow the top record";
  pos = 1000;
  controller->Scroll(sbVertical, scTrack, pos);
  Idle();
  EXPECT_EQ(pos, 100 - fully) << "clamped so that the last page is full";
  controller->Scroll(sbVertical, scPageUp, pos);
  Idle();
  EXPECT_EQ(pos, 100 - fully - (fully - 1));
}

// A view scrolled to its end stays at its end when the grid grows: the rows above come into view and the
// records area stays filled at every size (until every row fits and the first row is the top one). Shrinking
// keeps the top record. The sizes run as a window maximised and restored would take them.
TEST_F(TableLayoutTest, ViewAtItsEndFillsTheRecordsAreaWhenTheGridGrows) {
  constexpr int32_t kRows = 301;
  FillRows(kRows);
  Key(VK_END, TShiftState{ssCtrl});
  ASSERT_EQ(Controller()->FocusedRecordIndex(), kRows - 1);
  const int32_t rowHeight = Info()->RowsViewInfo()->DataRowHeight();
  struct Case {
    int32_t Height;
    bool Grows;
  };
  const Case cases[] = {{400, true}, {700, true}, {2000, true}, {1000, false}, {rowHeight * kRows + 200, true},
                        {300, false}};
  int32_t previousTop = Controller()->TopRecordIndex();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Height);
    Grid->SetBounds(10, 10, 400, c.Height);
    Idle();
    TcxGridRowsViewInfo* rows = Info()->RowsViewInfo();
    const RECT area = Info()->RowsClientBounds();
    const int32_t fully = rows->FullyVisibleCount();
    ASSERT_GT(fully, 0);
    if (c.Grows) {
      EXPECT_EQ(fully, std::min(kRows, (area.bottom - area.top) / rowHeight));
      EXPECT_EQ(Controller()->TopRecordIndex(), std::max(0, kRows - fully));
      // The last row shows whole, and no room for another row is left below it (unless all rows fit).
      TcxGridDataRowViewInfo* last = rows->DataRows(rows->Count() - 1);
      ASSERT_NE(last, nullptr);
      EXPECT_EQ(last->GridRecord()->Index(), kRows - 1);
      EXPECT_LE(last->Bounds().bottom, area.bottom);
      if (Controller()->TopRecordIndex() > 0) {
        EXPECT_LT(area.bottom - last->Bounds().bottom, rowHeight);
      }
    } else {
      EXPECT_EQ(Controller()->TopRecordIndex(), previousTop);
    }
    EXPECT_EQ(rows->Items(0)->GridRecord()->Index(), Controller()->TopRecordIndex()) << "the rows follow the top record";
    // What the size change painted is what the layout paints whole (no pixels of the old picture left).
    const RECT shown{0, 0, View->Site()->ClientWidth(), std::min(View->Site()->ClientHeight(), 800)};
    UpdateWindow(Site());
    Idle();
    std::vector<uint32_t> painted;
    for (int32_t y = shown.top; y < shown.bottom; y += 3)
      for (int32_t x = shown.left; x < shown.right; x += 3) painted.push_back(headless::Pixel(Site(), x, y));
    InvalidateRect(Site(), nullptr, TRUE);
    UpdateWindow(Site());
    Idle();
    size_t i = 0, differ = 0;
    for (int32_t y = shown.top; y < shown.bottom; y += 3)
      for (int32_t x = shown.left; x < shown.right; x += 3) differ += headless::Pixel(Site(), x, y) != painted[i++];
    EXPECT_EQ(differ, 0u);
    previousTop = Controller()->TopRecordIndex();
  }
}

TEST_F(TableLayoutTest, HorizontalScrollingMovesHeaderAndRowsButNotTheGroupByBox) {
  for (int32_t i = 0; i < 3; ++i) View->Columns(i)->SetWidth(200);
  FillRows(5);
  TcxGridTableController* controller = Controller();
  const RECT client = Info()->RowsClientBounds();
  const int32_t maxLeft = 600 - (client.right - client.left);
  controller->SetLeftPos(-5);
  EXPECT_EQ(controller->LeftPos(), 0);
  controller->SetLeftPos(100000);
  EXPECT_EQ(controller->LeftPos(), maxLeft);
  controller->SetLeftPos(50);
  Idle();
  TcxGridTableViewInfo* info = Info();
  EXPECT_EQ(info->HeaderViewInfo()->Bounds().left, client.left - 50);
  EXPECT_EQ(info->RowsViewInfo()->DataRows(0)->Cells(0)->Bounds().left, client.left - 50);
  EXPECT_EQ(info->GroupByBoxViewInfo()->Bounds().left, info->BaseClientBounds().left);
  // Narrower columns pull the scroll position back to the new end.
  for (int32_t i = 0; i < 3; ++i) View->Columns(i)->SetWidth(120);
  Idle();
  EXPECT_EQ(controller->LeftPos(), 0);
  EXPECT_EQ(Info()->HeaderViewInfo()->Bounds().left, client.left);
  for (int32_t i = 0; i < 3; ++i) View->Columns(i)->SetWidth(200);
  // Right with the focus on the last cell scrolls by 10 pixels (focusing the cell showed it first).
  controller->FocusFirstRecord();
  controller->SetFocusedItem(View->Columns(2));
  controller->SetLeftPos(50);
  Idle();
  Key(VK_RIGHT);
  EXPECT_EQ(controller->LeftPos(), 60);
  Key(VK_LEFT);
  EXPECT_EQ(controller->FocusedItem(), View->Columns(1)) << "Left moves to the previous cell first";
}

// ---- header clicks ------------------------------------------------------------------------------------------------

TEST_F(TableLayoutTest, AClickOnAHeaderSortsAndADragDoesNot) {
  FillRows(12);
  TcxGridColumnHeaderViewInfo* cell = Info()->HeaderViewInfo()->Items(0);
  const POINT p = Center(cell->Bounds());
  // Under the mouse the header turns hot; it shows so only where the look tracks headers.
  Controller()->MouseMove({}, p.x, p.y);
  EXPECT_EQ(cell->State(), gcsHot);
  EXPECT_EQ(cell->PaintState(), View->LookAndFeelPainter()->HeaderHotTracking() ? cxbsHot : cxbsNormal);
  Controller()->MouseDown(mbLeft, {}, p.x, p.y);
  EXPECT_EQ(Controller()->PressedColumn(), View->Columns(0));
  EXPECT_EQ(Info()->HeaderViewInfo()->Items(0)->PaintState(), cxbsPressed);
  Controller()->MouseUp(mbLeft, {}, p.x + 1, p.y);
  Idle();
  EXPECT_EQ(Controller()->PressedColumn(), nullptr);
  EXPECT_EQ(View->Columns(0)->SortOrder(), soAscending);
  // The sorted header shows its mark; the caption keeps clear of it.
  cell = Info()->HeaderViewInfo()->Items(0);
  EXPECT_TRUE(cell->HasSortingMark());
  EXPECT_LE(cell->TextAreaBounds().right, cell->SortingMarkBounds().left);
  EXPECT_EQ(Info()->RowsViewInfo()->DataRows(1)->Cells(0)->Text(), String("name1"));
  EXPECT_EQ(Info()->RowsViewInfo()->DataRows(2)->Cells(0)->Text(), String("name10"));
  Click(p);
  EXPECT_EQ(View->Columns(0)->SortOrder(), soDescending);
  // A press that moves away before the release is a drag: no sorting.
  Controller()->MouseDown(mbLeft, {}, p.x, p.y);
  Controller()->MouseUp(mbLeft, {}, p.x + 30, p.y);
  Idle();
  EXPECT_EQ(View->Columns(0)->SortOrder(), soDescending);
  // A click on the sizing band between two headers does not sort.
  const RECT h1 = Info()->HeaderViewInfo()->Items(1)->Bounds();
  Click(POINT{h1.right + 1, h1.top + 4});
  EXPECT_EQ(View->Columns(1)->SortOrder(), soNone);
  // Shift adds a column, Ctrl removes it.
  Click(Center(Info()->HeaderViewInfo()->Items(2)->Bounds()), TShiftState{ssShift});
  EXPECT_EQ(View->Columns(0)->SortOrder(), soDescending);
  EXPECT_EQ(View->Columns(2)->SortOrder(), soAscending);
  Click(Center(Info()->HeaderViewInfo()->Items(0)->Bounds()), TShiftState{ssCtrl});
  EXPECT_EQ(View->Columns(0)->SortOrder(), soNone);
}

// ---- header areas: filter button and glyph ----------------------------------------------------------------------

TcxGridColumnHeaderFilterButtonViewInfo* DroppedDownButton = nullptr;
int DropDownCount = 0;

TEST_F(TableLayoutTest, AFilterButtonSitsRightInEveryFilterableHeaderAndAPressOpensTheDropDown) {
  FillRows(6);
  View->Columns(1)->SetSortOrder(soAscending);
  Idle();
  const POINT extent = View->LookAndFeelPainter()->FilterDropDownButtonExtent();
  for (int32_t i = 0; i < 3; ++i) {
    TcxGridColumnHeaderViewInfo* cell = Info()->HeaderViewInfo()->Items(i);
    TcxGridColumnHeaderFilterButtonViewInfo* button = cell->FilterButton();
    ASSERT_NE(button, nullptr) << i;
    const RECT b = button->Bounds(), content = cell->ContentBounds(), text = cell->TextAreaBounds();
    // At the right of the content, 15 wide, the whole height when the look gives no height.
    EXPECT_EQ(b.right, content.right) << i;
    EXPECT_EQ(b.right - b.left, extent.x) << i;
    if (extent.y == 0) {
      EXPECT_EQ(b.bottom - b.top, content.bottom - content.top) << i;
    }
    const RECT mark = cell->SortingMarkBounds();
    if (i == 1) {
      // The sorting mark comes next to the button's left, the caption keeps 2 pixels clear of both.
      EXPECT_EQ(mark.right, b.left);
      EXPECT_EQ(text.right, mark.left - 2);
    } else {
      EXPECT_EQ(mark.right, mark.left);
      EXPECT_EQ(text.right, b.left - 2) << i;
    }
    EXPECT_EQ(HitCode(Center(b)), htColumnHeaderFilterButton) << i;
    auto* hit = dynamic_cast<TcxCustomGridColumnHitTest*>(Info()->GetHitTest(Center(b)));
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->Column(), View->Columns(i));
    EXPECT_EQ(hit->ColumnContainerKind(), ccHeader);
  }
  // The best fit makes room for the caption, the button and the mark.
  TcxGridColumnHeaderViewInfo* sorted = Info()->HeaderViewInfo()->Items(1);
  EXPECT_EQ(sorted->GetBestFitWidth(), sorted->TextWidth() + 2 * sorted->GetFrameWidth() + 4 + extent.x +
                                           View->LookAndFeelPainter()->SortingMarkAreaSize().x + 2 -
                                           sorted->Overlap());

  // Hot under the mouse, pressed by a press that opens the drop-down and neither sorts nor presses the header.
  const TcxGridFilterPopupHooks savedHooks = GridFilterPopupHooks();
  ScopeExit unhook([savedHooks] { GridFilterPopupHooks() = savedHooks; });
  GridFilterPopupHooks().DropDown = [](TcxGridColumnHeaderFilterButtonViewInfo* AButton) {
    DroppedDownButton = AButton;
    ++DropDownCount;
  };
  TcxGridColumnHeaderFilterButtonViewInfo* button = Info()->HeaderViewInfo()->Items(0)->FilterButton();
  const POINT p = Center(button->Bounds());
  Controller()->MouseMove({}, p.x, p.y);
  EXPECT_EQ(button->PaintState(), cxbsHot);
  const int before = DropDownCount;
  Controller()->MouseDown(mbLeft, {}, p.x, p.y);
  EXPECT_EQ(DropDownCount, before + 1);
  EXPECT_EQ(DroppedDownButton, button);
  EXPECT_EQ(Controller()->PressedColumn(), nullptr);
  Controller()->MouseUp(mbLeft, {}, p.x, p.y);
  Idle();
  EXPECT_EQ(View->Columns(0)->SortOrder(), soNone);
  button = Info()->HeaderViewInfo()->Items(0)->FilterButton();
  EXPECT_EQ(button, DroppedDownButton) << "the button a drop-down is tied to outlives the layouts";
  EXPECT_EQ(button->PaintState(), cxbsPressed) << "pressed while its drop-down is open";
  // As the drop-down's owner: the whole header's width at the button's height, the column as item.
  RECT owner{};
  button->GetOwnerBounds(owner);
  const RECT cell0 = Info()->HeaderViewInfo()->Items(0)->Bounds();
  EXPECT_EQ(owner.left, cell0.left);
  EXPECT_EQ(owner.right, cell0.right);
  EXPECT_EQ(owner.top, button->Bounds().top);
  EXPECT_EQ(button->GetItem(), View->Columns(0));
  button->PopupClosed();
  EXPECT_EQ(button->PaintState(), cxbsNormal);

  // A filtered column shows an active button; it paints otherwise than an idle one.
  UpdateWindow(Site());
  Idle();
  const RECT idle = Info()->HeaderViewInfo()->Items(2)->FilterButton()->Bounds();
  std::vector<uint32_t> before2;
  for (int32_t y = idle.top; y < idle.bottom; ++y)
    for (int32_t x = idle.left; x < idle.right; ++x) before2.push_back(headless::Pixel(Site(), x, y));
  View->Columns(2)->DataBinding()->AddToFilter(nullptr, foEqual, Variant(String("Oslo")), "Oslo", true);
  View->DataController()->Filter()->SetActive(true);
  Idle();
  UpdateWindow(Site());
  Idle();
  EXPECT_TRUE(Info()->HeaderViewInfo()->Items(2)->FilterButton()->Active());
  EXPECT_FALSE(Info()->HeaderViewInfo()->Items(1)->FilterButton()->Active());
  int changed = 0, k = 0;
  for (int32_t y = idle.top; y < idle.bottom; ++y)
    for (int32_t x = idle.left; x < idle.right; ++x) changed += headless::Pixel(Site(), x, y) != before2[k++];
  EXPECT_GT(changed, 0);
  EXPECT_TRUE(headless::SavePng(Site(), ArtifactPath("table-view-filter-buttons.png").c_str()));

  // Without the view's filtering customization (or the column's filtering) there is no button.
  View->OptionsCustomize()->SetItemFiltering(false);
  Idle();
  EXPECT_EQ(Info()->HeaderViewInfo()->Items(0)->FilterButton(), nullptr);
  const RECT c0 = Info()->HeaderViewInfo()->Items(0)->ContentBounds();
  EXPECT_EQ(Info()->HeaderViewInfo()->Items(0)->TextAreaBounds().right, c0.right);
}

TEST_F(TableLayoutTest, AHeaderGlyphGoesWhereItsAlignmentsSayAndTheCaptionKeepsClearOfIt) {
  FillRows(3);
  View->OptionsCustomize()->SetItemFiltering(false);
  View->OptionsView()->SetHeaderHeight(40);
  std::unique_ptr<TBitmap, FreeDeleter> glyph(New<TBitmap>());
  glyph->SetSize(10, 8);
  glyph->Canvas()->Brush()->SetColor(clRed);
  glyph->Canvas()->FillRect(RECT{0, 0, 10, 8});
  // The bottom-left pixel names the transparent colour.
  glyph->Canvas()->SetPixels(0, 7, clWhite);
  TcxGridColumn* column = View->Columns(0);
  column->SetHeaderGlyph(glyph.get());
  column->SetSortOrder(soDescending);
  struct {
    TAlignment Horz;
    TcxAlignmentVert Vert;
  } cases[] = {{taLeftJustify, vaCenter}, {taRightJustify, vaTop}, {taCenter, vaBottom}};
  for (const auto& c : cases) {
    column->SetHeaderGlyphAlignmentHorz(c.Horz);
    column->SetHeaderGlyphAlignmentVert(c.Vert);
    column->SetHeaderAlignmentHorz(c.Horz == taCenter ? taCenter : taLeftJustify);
    Idle();
    TcxGridColumnHeaderViewInfo* cell = Info()->HeaderViewInfo()->Items(0);
    ASSERT_NE(cell->Glyph(), nullptr);
    const RECT g = cell->Glyph()->Bounds(), mark = cell->SortingMarkBounds(), text = cell->TextAreaBounds();
    const RECT content = cell->ContentBounds();
    EXPECT_EQ(g.right - g.left, 10);
    EXPECT_EQ(g.bottom - g.top, 8);
    // The mark stays at the right; the caption never overlaps mark or glyph.
    EXPECT_EQ(mark.right, content.right);
    EXPECT_LE(text.right, mark.left);
    EXPECT_TRUE(text.left >= g.right || text.right <= g.left) << c.Horz;
    switch (c.Horz) {
      case taLeftJustify: EXPECT_EQ(g.left, content.left); EXPECT_EQ(text.left, g.right + 2); break;
      case taRightJustify: EXPECT_EQ(g.right, mark.left); break;
      case taCenter: EXPECT_EQ(text.left, g.right); EXPECT_LE(text.right, g.right + cell->TextWidth()); break;
    }
    switch (c.Vert) {
      case vaTop: EXPECT_EQ(g.top, content.top); break;
      case vaBottom: EXPECT_EQ(g.bottom, content.bottom); break;
      case vaCenter: EXPECT_EQ(g.top, content.top + (content.bottom - content.top - 8) / 2); break;
    }
    UpdateWindow(Site());
    Idle();
    EXPECT_EQ(headless::Pixel(Site(), g.left + 5, g.top + 4), Rgb(clRed)) << c.Horz;
    if (c.Horz == taLeftJustify) {
      EXPECT_TRUE(headless::SavePng(Site(), ArtifactPath("table-view-header-glyph.png").c_str()));
    }
  }
  // Footer cells take no areas.
  View->OptionsView()->SetFooter(true);
  Idle();
  EXPECT_EQ(Info()->FooterViewInfo()->Items(0)->AreaCount(), 0);
}

TEST_F(TableLayoutTest, ARowThatEndsParentBlocksRunsItsSeparatorUnderTheirIndentsBelowTheirFooters) {
  View->OptionsView()->SetRowSeparatorWidth(3);
  View->OptionsView()->SetRowSeparatorColor(clRed);
  View->OptionsView()->SetGroupFooters(gfVisibleWhenExpanded);
  View->DataController()->Summary()->DefaultGroupSummaryItems()->Add(View->Columns(0), spFooter, skCount);
  FillRows(4);
  View->Columns(2)->SetGroupIndex(0);
  View->Columns(1)->SetGroupIndex(1);
  View->DataController()->Groups()->FullExpand();
  Idle();
  UpdateWindow(Site());
  Idle();
  TcxGridRowsViewInfo* rows = Info()->RowsViewInfo();
  int checked = 0;
  for (int32_t i = 0; i < rows->Count(); ++i) {
    auto* row = dynamic_cast<TcxGridDataRowViewInfo*>(rows->Items(i));
    if (!row || !row->Calculated() || row->Bounds().bottom > Info()->RowsClientBounds().bottom) continue;
    SCOPED_TRACE(i);
    const int32_t ended = row->GridRecord()->GetLastParentRecordCount();
    ASSERT_GE(ended, 1) << "every size group holds one row";
    const RECT sep = row->GetSeparatorBounds();
    EXPECT_EQ(sep.bottom - sep.top, 3);
    EXPECT_EQ(sep.bottom, row->Bounds().bottom);
    EXPECT_EQ(sep.left, row->ContentIndent() - ended * row->LevelIndent());
    // The footers of the ended blocks lie above the separator.
    ASSERT_EQ(row->FooterCount(), ended);
    EXPECT_EQ(row->Footers(row->FooterCount() - 1)->Bounds().bottom, sep.top);
    EXPECT_EQ(headless::Pixel(Site(), sep.left + 1, sep.top + 1), Rgb(clRed));
    // Left of it the still open block's indent goes on down to the row's bottom.
    if (sep.left > row->Bounds().left) {
      EXPECT_NE(headless::Pixel(Site(), sep.left - 3, sep.top + 1), Rgb(clRed));
    }
    ++checked;
  }
  EXPECT_GT(checked, 1);
  EXPECT_TRUE(headless::SavePng(Site(), ArtifactPath("table-view-separators-ended-blocks.png").c_str()));
}

// ---- cell merging -------------------------------------------------------------------------------------------------

TEST_F(TableLayoutTest, EqualNeighbouringCellsOfAMergingColumnShowAsOneCell) {
  FillRows(9);
  TcxGridColumn* city = View->Columns(2);
  city->Options()->SetCellMerging(true);
  city->SetSortOrder(soAscending);
  View->Columns(0)->SetSortOrder(soAscending);
  Idle();
  EXPECT_FALSE(city->CanEdit()) << "a merging column is not edited";
  // Sorted by city: Oslo x3, Riga x3, Turku x3; each block is one cell over three rows.
  const int32_t c = city->VisibleIndex();
  for (int32_t block = 0; block < 3; ++block) {
    SCOPED_TRACE(block);
    TcxGridDataCellViewInfo* top = Row(3 * block)->Cells(c);
    ASSERT_TRUE(top->IsMerging());
    EXPECT_FALSE(top->IsMerged());
    ASSERT_EQ(top->MergedCellCount(), 2);
    for (int32_t k = 1; k <= 2; ++k) {
      TcxGridDataCellViewInfo* covered = Row(3 * block + k)->Cells(c);
      EXPECT_EQ(top->MergedCells(k - 1), covered);
      EXPECT_EQ(covered->MergingCell(), top);
      EXPECT_FALSE(covered->CanPaint());
      // A point on the block belongs to the row of the cell that covers it.
      auto* hit = dynamic_cast<TcxGridRecordCellHitTest*>(Info()->GetHitTest(Center(covered->Bounds())));
      ASSERT_NE(hit, nullptr);
      EXPECT_EQ(hit->GridRecord(), Row(3 * block)->GridRecord());
    }
    EXPECT_EQ(top->Bounds().top, Row(3 * block)->Cells(0)->Bounds().top);
    EXPECT_EQ(top->Bounds().bottom, Row(3 * block + 2)->Cells(0)->Bounds().bottom);
    EXPECT_EQ(top->UnmergedHeight(), Row(3 * block)->Cells(0)->Bounds().bottom - top->Bounds().top);
    // Other columns do not merge.
    EXPECT_FALSE(Row(3 * block)->Cells(0)->IsMerging());
  }
  // Pixels: no grid line inside a block, one between blocks; the value shows once, at the block's top (the
  // editor's vertical alignment).
  UpdateWindow(Site());
  Idle();
  const RECT b0 = Row(0)->Cells(c)->Bounds();
  const RECT r0 = Row(0)->Cells(0)->Bounds();
  const uint32_t line = Rgb(Info()->GetGridLineColor());
  const int32_t x = (b0.left + b0.right) / 2 + 12;
  EXPECT_NE(headless::Pixel(Site(), x, r0.bottom - 1), line) << "inside the block";
  EXPECT_EQ(headless::Pixel(Site(), r0.left + 40, r0.bottom - 1), line) << "another column's row line";
  EXPECT_EQ(headless::Pixel(Site(), x, b0.bottom - 1), line) << "under the block";
  const RECT row0 = Row(0)->Cells(c)->Bounds();
  const int32_t rowHeight = r0.bottom - r0.top;
  EXPECT_GT(InkPixels(RECT{row0.left + 1, row0.top + 1, row0.right - 1, row0.top + rowHeight - 1}, Rgb(clWindow)), 0);
  EXPECT_EQ(InkPixels(RECT{row0.left + 1, row0.top + rowHeight, row0.right - 1, row0.bottom - 1}, Rgb(clWindow)), 0)
      << "the rows it covers show nothing of their own";
  EXPECT_TRUE(headless::SavePng(Site(), ArtifactPath("table-view-merged-cells.png").c_str()));

  // The focused row inside a block lends the block its selected look.
  Controller()->SetFocusedRecordIndex(Row(4)->GridRecord()->Index());
  Controller()->SetFocusedItem(View->Columns(0));
  Idle();
  TcxGridDataCellViewInfo* block = Row(3)->Cells(c);
  ASSERT_TRUE(block->IsMerging());
  EXPECT_EQ(block->Params().Color, Row(4)->Cells(1)->Params().Color);
  EXPECT_NE(block->Params().Color, Row(6)->Cells(c)->Params().Color);
  UpdateWindow(Site());
  Idle();
  // The focus change repaints the whole block, not only the focused row's part of it.
  const RECT whole = Row(3)->Cells(c)->Bounds();
  EXPECT_EQ(headless::Pixel(Site(), whole.right - 4, whole.bottom - 4), Rgb(block->Params().Color));
  EXPECT_EQ(headless::Pixel(Site(), whole.right - 4, whole.top + 3), Rgb(block->Params().Color));
  EXPECT_TRUE(headless::SavePng(Site(), ArtifactPath("table-view-merged-cells-focused.png").c_str()));

  // A visible preview (or row separators) stops the merging.
  View->OptionsView()->SetRowSeparatorWidth(2);
  Idle();
  EXPECT_FALSE(Row(0)->Cells(c)->IsMerging());
  EXPECT_EQ(Row(0)->Cells(c)->Bounds().bottom, Row(0)->Cells(0)->Bounds().bottom);
  EXPECT_TRUE(city->CanEdit());
}

// ---- quick customization ------------------------------------------------------------------------------------------

TEST_F(TableLayoutTest, WithQuickCustomizationTheIndicatorHeaderOffersTheColumnsPopup) {
  FillRows(3);
  auto headerCell = [&]() -> TcxGridIndicatorHeaderItemViewInfo* {
    TcxGridIndicatorViewInfo* indicator = Info()->IndicatorViewInfo();
    for (int32_t i = 0; i < indicator->Count(); ++i)
      if (auto* cell = dynamic_cast<TcxGridIndicatorHeaderItemViewInfo*>(indicator->Items(i))) return cell;
    return nullptr;
  };
  EXPECT_EQ(headerCell(), nullptr) << "no indicator by default";
  View->OptionsCustomize()->SetItemsQuickCustomization(true);
  Idle();
  // The button needs the column: the indicator shows without its own option.
  EXPECT_FALSE(View->OptionsView()->Indicator());
  EXPECT_EQ(Info()->IndicatorViewInfo()->GetWidth(), View->OptionsView()->IndicatorWidth());
  TcxGridIndicatorHeaderItemViewInfo* cell = headerCell();
  ASSERT_NE(cell, nullptr);
  const RECT r = cell->Bounds();
  EXPECT_EQ(r.top, Info()->HeaderViewInfo()->Bounds().top);
  String text;
  RECT area{};
  bool multiLine = true;
  ASSERT_TRUE(cell->NeedsHint(Center(r), text, area, multiLine));
  EXPECT_EQ(text, String("Щелкните здесь для выбора видимых столбцов"));
  EXPECT_EQ(area.top, r.top + (r.bottom - r.top) + 5);
  // The columns mark in the text colour: five strokes, the even ones led by a dot.
  UpdateWindow(Site());
  Idle();
  const uint32_t ink = Rgb(cell->Params().TextColor);
  const int32_t x = r.left + 3, y0 = (r.top + r.bottom - 9) / 2;
  for (int32_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(headless::Pixel(Site(), x + 4, y0 + 2 * i), ink);
    EXPECT_NE(headless::Pixel(Site(), x + 4, y0 + 2 * i + 1), ink);
    EXPECT_EQ(headless::Pixel(Site(), x, y0 + 2 * i) == ink, i % 2 == 0);
  }
  // Hot under the mouse; a press drops the columns popup down tied to the cell, which looks pressed until it
  // closes, also when a new layout makes a new cell while it is open.
  const POINT p = Center(r);
  Controller()->MouseMove({}, p.x, p.y);
  EXPECT_EQ(cell->ButtonState(), cxbsHot);
  Controller()->MouseDown(mbLeft, {}, p.x, p.y);
  Controller()->MouseUp(mbLeft, {}, p.x, p.y);
  Idle();
  ASSERT_TRUE(cell->IsDropDownWindowVisible());
  EXPECT_EQ(cell->GetDropDownWindow()->TiedCell(), cell);
  EXPECT_EQ(cell->ButtonState(), cxbsPressed);
  View->InvalidateLayout(true);
  Idle();
  cell = headerCell();
  EXPECT_EQ(cell->GetDropDownWindow()->TiedCell(), cell);
  EXPECT_EQ(cell->ButtonState(), cxbsPressed);
  EXPECT_TRUE(headless::SavePng(Site(), ArtifactPath("table-view-quick-customization.png").c_str()));
  headless::KeyPress(VK_ESCAPE);
  Idle();
  EXPECT_FALSE(cell->IsDropDownWindowVisible());
  EXPECT_EQ(cell->ButtonState(), cxbsNormal);
}

// ---- empty view and footer ------------------------------------------------------------------------------------------

TEST_F(TableLayoutTest, AnEmptyViewSaysSoInTheMiddleOfTheRowsArea) {
  Idle();
  EXPECT_TRUE(Info()->IsRecordsAreaEmpty());
  const RECT area = Info()->RowsClientBounds();
  const int32_t midY = (area.top + area.bottom) / 2;
  const uint32_t background = Rgb(View->LookAndFeelPainter()->DefaultContentColor());
  EXPECT_GT(InkPixels(RECT{area.left, midY - 10, area.right, midY + 10}, background), 20);
  EXPECT_EQ(InkPixels(RECT{area.left, area.bottom - 30, area.right, area.bottom - 2}, background), 0);
  EXPECT_TRUE(headless::SavePng(Site(), ArtifactPath("table-view-empty.png").c_str()));
  FillRows(1);
  EXPECT_FALSE(Info()->IsRecordsAreaEmpty());
  EXPECT_EQ(InkPixels(RECT{area.left + 200, midY - 10, area.right, midY + 10}, background), 0);
}

// A focused view without records shows where the focus is: a dotted frame one pixel inside the rows area
// (every other pixel inverted), drawn when the focus comes by Tab or by a click, gone when it leaves, and
// never with OptionsView.FocusRect off.
TEST_F(TableLayoutTest, AnEmptyViewShowsItsFocusInsideTheRowsArea) {
  auto* other = New<TEdit>(Form);
  other->SetParent(Form);
  other->SetBounds(450, 10, 80, 22);
  Idle();
  ASSERT_TRUE(Info()->IsRecordsAreaEmpty());
  const RECT area = Info()->RowsClientBounds();
  const RECT frame{area.left + 1, area.top + 1, area.right - 1, area.bottom - 1};
  const uint32_t background = Rgb(View->LookAndFeelPainter()->DefaultContentColor());
  // The pixels on the frame's edges and on the lines just outside and inside it that are not as expected.
  auto wrongPixels = [&](bool AShown) {
    UpdateWindow(Site());
    Idle();
    int wrong = 0;
    auto check = [&](int32_t x, int32_t y, bool onFrame) {
      const bool dot = AShown && onFrame && ((x + y) & 1) == 0;
      wrong += headless::Pixel(Site(), x, y) != (dot ? (background ^ 0xFFFFFFu) : background);
    };
    for (int32_t x = frame.left; x < frame.right; ++x) {
      check(x, frame.top, true);
      check(x, frame.bottom - 1, true);
      check(x, frame.bottom, false);
      check(x, frame.bottom - 2, x > frame.left && x < frame.right - 1 ? false : true);
    }
    for (int32_t y = frame.top + 1; y < frame.bottom - 1; ++y) {
      check(frame.left, y, true);
      check(frame.right - 1, y, true);
      check(frame.left - 1, y, false);
      check(frame.right, y, false);
    }
    return wrong;
  };
  EXPECT_EQ(wrongPixels(false), 0) << "unfocused: no frame";
  struct Step {
    const char* What;
    std::function<void()> Do;
    bool Shown;
  };
  const Step steps[] = {
      {"the grid focused", [&] { View->Site()->SetFocus(); }, true},
      {"the focus elsewhere", [&] { other->SetFocus(); }, false},
      {"a Tab back",
       [&] {
         headless::KeyPress(VK_TAB);
         Application->ProcessMessages();  // the form's dialog keys
         EXPECT_TRUE(View->Site()->Focused());
       },
       true},
      {"a click elsewhere", [&] { ClickAt(other, 5, 5); }, false},
      {"a click into the empty area", [&] { ClickAt(View->Site(), (area.left + area.right) / 2, area.bottom - 10); }, true},
      {"FocusRect off", [&] { View->OptionsView()->SetFocusRect(false); }, false},
      {"FocusRect on again", [&] { View->OptionsView()->SetFocusRect(true); }, true},
  };
  for (const Step& step : steps) {
    step.Do();
    Idle();
    EXPECT_EQ(wrongPixels(step.Shown), 0) << step.What;
  }
  EXPECT_TRUE(headless::SavePng(Site(), ArtifactPath("table-view-empty-focused.png").c_str()));
}

TEST_F(TableLayoutTest, FooterCellsShowTheFooterSummariesUnderTheirColumns) {
  View->OptionsView()->SetFooter(true);
  View->DataController()->Summary()->FooterSummaryItems()->Add(View->Columns(1), spFooter, skCount);
  FillRows(7);
  TcxGridFooterViewInfo* footer = Info()->FooterViewInfo();
  ASSERT_EQ(footer->Count(), 3);
  auto* cell = static_cast<TcxGridFooterCellViewInfo*>(footer->Items(1));
  EXPECT_EQ(cell->SummaryItemIndex(), 0);
  EXPECT_TRUE(cell->Visible());
  EXPECT_FALSE(footer->Items(0)->Visible()) << "no summary for the first column";
  EXPECT_EQ(cell->Text(), View->DataController()->Summary()->GetFooterSummaryText(0));
  EXPECT_NE(cell->Text().find('7'), String::npos);
  TcxGridColumnHeaderViewInfo* header = Info()->HeaderViewInfo()->Items(1);
  EXPECT_EQ(cell->Bounds().left, header->Bounds().left + header->Overlap());
  EXPECT_EQ(HitCode(Center(cell->Bounds())), htFooterCell);
}

// ---- preview -------------------------------------------------------------------------------------------------------

TEST_F(TableLayoutTest, APreviewLineRunsUnderTheCellsOfEachRow) {
  FillRows(3);
  View->DataController()->SetValue(1, 2, String("a folder name long enough to wrap over more than one line of the preview band"));
  TcxGridPreview* preview = View->Preview();
  preview->SetColumn(View->Columns(2));
  preview->SetVisible(true);
  preview->SetAutoHeight(false);
  preview->SetMaxLineCount(2);
  Idle();
  TcxGridRowsViewInfo* rows = Info()->RowsViewInfo();
  TcxGridDataRowViewInfo* row = rows->DataRows(0);
  ASSERT_NE(row->Preview(), nullptr);
  const int32_t line = Info()->GetFontHeight(row->Preview()->Params().Font);
  EXPECT_EQ(row->Preview()->GetHeight(), 2 * line + 4 + 1) << "two lines, the offsets and the grid line";
  EXPECT_EQ(row->GetHeight(), rows->DataRowHeight() + row->Preview()->GetHeight());
  EXPECT_EQ(row->Preview()->Bounds().top, row->Cells(0)->Bounds().bottom);
  EXPECT_EQ(row->Preview()->Bounds().right, row->Bounds().right);
  EXPECT_EQ(row->Preview()->TextAreaBounds().left, row->Preview()->Bounds().left + preview->LeftIndent() - 2 + 2);
  EXPECT_EQ(row->Preview()->Text(), String("Oslo"));
  EXPECT_EQ(HitCode(Center(row->Preview()->Bounds())), htPreview);
  // With automatic heights a short text takes one line and a long one wraps, up to MaxLineCount.
  preview->SetAutoHeight(true);
  Idle();
  rows = Info()->RowsViewInfo();
  EXPECT_EQ(rows->DataRows(0)->Preview()->GetHeight(), line + 4 + 1);
  EXPECT_EQ(rows->DataRows(1)->Preview()->GetHeight(), 2 * line + 4 + 1);
  EXPECT_TRUE(headless::SavePng(Site(), ArtifactPath("table-view-preview.png").c_str()));
}

// ---- the new-item row ------------------------------------------------------------------------------------------------

TEST_F(TableLayoutTest, TheNewItemRowInvitesUnderTheHeaderAndShowsCellsOnceFocused) {
  View->OptionsView()->SetIndicator(true);
  View->OptionsView()->SetNewItemRow(true);
  FillRows(4);
  TcxGridRowsViewInfo* rows = Info()->RowsViewInfo();
  TcxGridNewItemRowViewInfo* newRow = rows->NewItemRow();
  ASSERT_NE(newRow, nullptr);
  const RECT header = Info()->HeaderViewInfo()->Bounds();
  EXPECT_EQ(newRow->Bounds().top, header.bottom);
  EXPECT_EQ(newRow->GetHeight(), rows->DataRowHeight() + View->OptionsView()->NewItemRowSeparatorWidth());
  EXPECT_EQ(rows->Items(0)->Bounds().top, newRow->Bounds().bottom) << "the rows start below it";
  EXPECT_TRUE(newRow->ShowsInfoText());
  EXPECT_EQ(newRow->Text(), String(scxGridNewItemRowInfoText));
  EXPECT_EQ(newRow->IndicatorItem()->GetIndicatorKind(), iiInsert);
  const RECT textArea = newRow->TextAreaBounds();
  EXPECT_GT(InkPixels(textArea, Rgb(newRow->Params().Color)), 20) << "the info text";
  // A click on it focuses the new-item record; then it shows its cells instead of the text.
  TcxCustomGridHitTest* hit = Info()->GetHitTest(Center(textArea));
  ASSERT_NE(dynamic_cast<TcxGridRecordHitTest*>(hit), nullptr);
  EXPECT_TRUE(static_cast<TcxGridRecordHitTest*>(hit)->GridRecord()->IsNewItemRecord());
  Click(Center(textArea));
  newRow = Info()->RowsViewInfo()->NewItemRow();
  EXPECT_TRUE(newRow->GridRecord()->Focused());
  EXPECT_FALSE(newRow->ShowsInfoText());
  EXPECT_EQ(newRow->Text(), String());
  EXPECT_TRUE(headless::SavePng(Site(), ArtifactPath("table-view-new-item-row.png").c_str()));
  // Down leaves it for the top row; Up on the top row climbs back into it; Page Up goes no higher.
  Key(VK_DOWN);
  EXPECT_FALSE(Info()->RowsViewInfo()->NewItemRow()->GridRecord()->Focused());
  EXPECT_EQ(Controller()->FocusedRecordIndex(), 0);
  Key(VK_DOWN);
  EXPECT_EQ(Controller()->FocusedRecordIndex(), 1);
  Key(VK_UP);
  Key(VK_UP);
  EXPECT_TRUE(Info()->RowsViewInfo()->NewItemRow()->GridRecord()->Focused());
  Key(VK_PRIOR);
  EXPECT_TRUE(Info()->RowsViewInfo()->NewItemRow()->GridRecord()->Focused());
  Key(VK_NEXT);
  EXPECT_EQ(Controller()->FocusedRecordIndex(), 0);
}

// ---- the in-place editor --------------------------------------------------------------------------------------------

TEST_F(TableLayoutTest, TheInPlaceEditorLiesOverItsCellAndFollowsItWhenTheRowsScroll) {
  FillRows(60);
  TcxGridColumn* size = View->Columns(1);
  size->SetPropertiesClass(TcxTextEditProperties::StaticClass());
  View->Site()->SetFocus();
  Controller()->SetFocusedRecordIndex(3);
  Controller()->SetFocusedItem(size);
  Idle();
  size->SetEditing(true);
  Idle();
  TcxCustomEdit* edit = Controller()->EditingController()->Edit();
  ASSERT_NE(edit, nullptr);
  auto cellBounds = [&] { return Info()->RowsViewInfo()->DataRows(3 - Controller()->TopRecordIndex())->Cells(1)->GetEditBounds(); };
  RECT cell = cellBounds();
  EXPECT_EQ(edit->Left(), cell.left);
  EXPECT_EQ(edit->Top(), cell.top);
  EXPECT_EQ(edit->Width(), cell.right - cell.left);
  EXPECT_EQ(edit->Height(), cell.bottom - cell.top);
  UpdateWindow(Site());
  Idle();
  EXPECT_TRUE(headless::SavePng(Site(), ArtifactPath("table-view-editor.png").c_str()));
  // One row down: the editor moves up with its cell.
  Controller()->SetTopRecordIndex(1);
  Idle();
  cell = cellBounds();
  EXPECT_EQ(edit->Top(), cell.top);
  // Scrolled out of the rows area: the editor waits far right of the site, off the view.
  Controller()->SetTopRecordIndex(20);
  Idle();
  EXPECT_EQ(edit->Left(), 30000);
}

// ---- row separators and the closing grid line ----------------------------------------------------------------------

TEST_F(TableLayoutTest, RowSeparatorsLieUnderEveryRowAndVerticalGridLinesCloseTheLastRow) {
  FillRows(5);
  const int32_t plain = Info()->RowsViewInfo()->DataRows(0)->GetHeight();
  View->OptionsView()->SetRowSeparatorWidth(3);
  View->OptionsView()->SetRowSeparatorColor(clRed);
  Idle();
  for (int32_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    TcxGridDataRowViewInfo* row = Row(i);
    EXPECT_EQ(row->GetHeight(), plain + 3);
    const RECT band = row->GetSeparatorBounds();
    EXPECT_EQ(band.bottom, row->Bounds().bottom);
    EXPECT_EQ(band.top, row->Bounds().bottom - 3);
    EXPECT_EQ(row->Cells(0)->Bounds().bottom, band.top) << "the cells end above it";
    if (i < 4) {
      EXPECT_EQ(Row(i + 1)->Bounds().top, band.bottom);
    }
    // The band is painted in the separator colour across the row.
    EXPECT_EQ(InkPixels(band, 0xFF0000), 0);
  }
  UpdateWindow(Site());
  Idle();
  EXPECT_TRUE(headless::SavePng(Site(), ArtifactPath("table-view-separators.png").c_str()));

  // Vertical grid lines only: the cells have no bottom borders; the last row closes the grid with one line,
  // unless a separator does.
  View->OptionsView()->SetGridLines(glVertical);
  Idle();
  EXPECT_FALSE(Row(4)->HasLastHorzGridLine()) << "the separator closes it";
  View->OptionsView()->SetRowSeparatorWidth(0);
  Idle();
  const int32_t height = Row(0)->GetHeight();
  EXPECT_FALSE(Row(3)->HasLastHorzGridLine());
  ASSERT_TRUE(Row(4)->HasLastHorzGridLine());
  EXPECT_EQ(Row(4)->GetHeight(), height + 1);
  const RECT line = Row(4)->LastHorzGridLineBounds();
  EXPECT_EQ(line.bottom - line.top, 1);
  EXPECT_EQ(line.bottom, Row(4)->Bounds().bottom);
  const TColor gridLine = ColorToRGB(View->OptionsView()->GetGridLineColor());
  const uint32_t rgb = ((gridLine & 0xFF) << 16) | (gridLine & 0xFF00) | ((gridLine >> 16) & 0xFF);
  const RECT inner{line.left + 20, line.top, line.right - 20, line.bottom};
  EXPECT_EQ(InkPixels(inner, rgb), 0) << "drawn in the grid line colour";
  // Adding a row makes the new last row close the grid instead.
  View->DataController()->SetRecordCount(6);
  Idle();
  EXPECT_FALSE(Row(4)->HasLastHorzGridLine());
  EXPECT_TRUE(Row(5)->HasLastHorzGridLine());
  View->OptionsView()->SetGridLines(glBoth);
  Idle();
  EXPECT_FALSE(Row(5)->HasLastHorzGridLine()) << "the cells' own bottom borders close it";
}

// ---- scrolling the picture ------------------------------------------------------------------------------------------

TEST_F(TableLayoutTest, AShortScrollMovesTheRowsAndThePictureALongOneLaysOutAgain) {
  FillRows(60);
  UpdateWindow(Site());
  Idle();
  const int32_t shown = Info()->RecordsViewInfo()->Count();
  ASSERT_GT(shown, 5);
  EXPECT_TRUE(View->CanOffset(1));
  EXPECT_TRUE(View->CanOffset(-(shown - 1)));
  EXPECT_FALSE(View->CanOffset(shown)) << "as many records as are shown: nothing to keep";
  Grid->BeginUpdate();
  EXPECT_FALSE(View->CanOffset(1)) << "not inside an update bracket";
  Grid->EndUpdate();
  Idle();

  // Two rows down: the row view infos that stay are the same objects, moved up by two rows.
  TcxGridDataRowViewInfo* kept = Row(3);
  const RECT keptWas = kept->Bounds();
  const int32_t rowHeight = Row(1)->Bounds().top - Row(0)->Bounds().top;
  Controller()->SetTopRecordIndex(2);
  EXPECT_EQ(Row(1), kept);
  EXPECT_EQ(kept->Bounds().top, keptWas.top - 2 * rowHeight);
  EXPECT_EQ(Info()->RecordsViewInfo()->ItemsOffset(), 2 * rowHeight);
  EXPECT_EQ(Row(0)->GridRecord()->Index(), 2);
  // The moved picture is what a full repaint paints.
  UpdateWindow(Site());
  Idle();
  const RECT area = Info()->RowsClientBounds();
  auto pixels = [&] {
    std::vector<uint32_t> r;
    for (int32_t y = area.top; y < area.bottom; ++y)
      for (int32_t x = 0; x < area.right; ++x) r.push_back(headless::Pixel(Site(), x, y));
    return r;
  };
  const std::vector<uint32_t> scrolled = pixels();
  InvalidateRect(Site(), nullptr, TRUE);
  UpdateWindow(Site());
  Idle();
  EXPECT_EQ(scrolled, pixels());
  // Back up by one row: a new row view info comes in at the top, the others move down.
  Controller()->SetTopRecordIndex(1);
  EXPECT_EQ(Row(2), kept);
  EXPECT_EQ(Row(0)->GridRecord()->Index(), 1);
  UpdateWindow(Site());
  Idle();
  const std::vector<uint32_t> back = pixels();
  InvalidateRect(Site(), nullptr, TRUE);
  UpdateWindow(Site());
  Idle();
  EXPECT_EQ(back, pixels());
  // A page and more: everything is laid out again.
  Controller()->SetTopRecordIndex(1 + shown);
  Idle();
  EXPECT_EQ(Row(0)->GridRecord()->Index(), 1 + shown);
  // Rows with heights of their own are never moved, only laid out again.
  View->OptionsView()->SetCellAutoHeight(true);
  Idle();
  EXPECT_FALSE(View->CanOffset(1));
}

TEST_F(TableLayoutTest, AHorizontalScrollMovesThePictureAndMatchesAFreshLayout) {
  View->OptionsView()->SetIndicator(true);
  View->OptionsView()->SetFooter(true);
  View->OptionsView()->SetGroupFooters(gfVisibleWhenExpanded);
  View->DataController()->Summary()->FooterSummaryItems()->Add(View->Columns(1), spFooter, skCount);
  View->DataController()->Summary()->DefaultGroupSummaryItems()->Add(View->Columns(1), spFooter, skCount);
  for (int32_t i = 0; i < 3; ++i) View->Columns(i)->SetWidth(170);
  FillRows(12);
  View->Columns(2)->SetGroupIndex(0);
  View->DataController()->Groups()->FullExpand();
  Controller()->SetFocusedRecordIndex(2);
  Idle();
  UpdateWindow(Site());
  Idle();
  ASSERT_TRUE(Controller()->CanOffsetHorizontally());
  auto pixels = [&] {
    std::vector<uint32_t> r;
    const RECT client = Info()->ClientBounds();
    for (int32_t y = client.top; y < client.bottom; ++y)
      for (int32_t x = client.left; x < client.right; ++x) r.push_back(headless::Pixel(Site(), x, y));
    return r;
  };
  for (int32_t step : {37, 60, -23, -74}) {
    SCOPED_TRACE(step);
    TcxGridRowsViewInfo* rowsBefore = Info()->RowsViewInfo();
    TcxCustomGridRecordViewInfo* firstRow = rowsBefore->Items(0);
    const RECT header0 = Info()->HeaderViewInfo()->Items(0)->Bounds();
    const int32_t was = Controller()->LeftPos();
    Controller()->SetLeftPos(was + step);
    const int32_t moved = was - Controller()->LeftPos();
    EXPECT_EQ(moved, -step);
    // No new layout: the same row view infos, moved.
    EXPECT_EQ(Info()->RowsViewInfo(), rowsBefore);
    EXPECT_EQ(rowsBefore->Items(0), firstRow);
    EXPECT_EQ(Info()->HeaderViewInfo()->Items(0)->Bounds().left, header0.left + moved);
    UpdateWindow(Site());
    Idle();
    const std::vector<uint32_t> scrolled = pixels();
    // A fresh layout at the same position paints the same picture.
    View->InvalidateLayout(true);
    Idle();
    UpdateWindow(Site());
    Idle();
    EXPECT_NE(Info()->RowsViewInfo()->Items(0), nullptr);
    EXPECT_EQ(scrolled, pixels());
  }
  Controller()->SetLeftPos(45);
  UpdateWindow(Site());
  Idle();
  EXPECT_TRUE(headless::SavePng(Site(), ArtifactPath("table-view-horizontal-offset.png").c_str()));
  // The new-item row's centred text would move: such a view is laid out again.
  View->OptionsView()->SetNewItemRow(true);
  Idle();
  EXPECT_FALSE(Controller()->CanOffsetHorizontally());
}

TEST_F(TableLayoutTest, TheViewsOnGetCellHeightGivesRowsHeightsOfTheirOwn) {
  FillRows(6);
  const int32_t common = Row(0)->Bounds().bottom - Row(0)->Bounds().top;
  EXPECT_FALSE(Info()->RowsViewInfo()->HasVariableRecordHeight());
  // Record 1's "Size" cell asks for 40 pixels, every cell of record 3 for 6.
  View->SetOnGetCellHeight(TcxGridGetCellHeightEvent([](TcxCustomGridTableView*, TcxCustomGridRecord* ARecord,
                                                        TcxCustomGridTableItem* AItem, TcxCustomGridCellViewInfo*,
                                                        int32_t& AHeight) {
    if (ARecord->RecordIndex() == 1 && AItem->Index() == 1) AHeight = 40;
    if (ARecord->RecordIndex() == 3) AHeight = 6;
  }));
  Idle();
  EXPECT_TRUE(Info()->RowsViewInfo()->HasVariableRecordHeight());
  auto height = [&](int32_t ARow) { return Row(ARow)->Bounds().bottom - Row(ARow)->Bounds().top; };
  EXPECT_EQ(height(0), common);
  EXPECT_EQ(height(1), 40);
  EXPECT_EQ(Row(1)->Cells(1)->Bounds().bottom - Row(1)->Cells(1)->Bounds().top, 40);
  EXPECT_EQ(Row(1)->Cells(0)->Bounds().bottom - Row(1)->Cells(0)->Bounds().top, 40) << "the row's cells share its height";
  EXPECT_LT(height(3), common) << "with a handler rows may be lower than the common height";
  EXPECT_EQ(Row(2)->Bounds().top, Row(1)->Bounds().bottom);
  // A set DataRowHeight does not override the handler.
  View->OptionsView()->SetDataRowHeight(30);
  Idle();
  EXPECT_TRUE(Info()->RowsViewInfo()->HasVariableRecordHeight());
  View->SetOnGetCellHeight(TcxGridGetCellHeightEvent());
  Idle();
  EXPECT_FALSE(Info()->RowsViewInfo()->HasVariableRecordHeight());
  EXPECT_EQ(height(1), height(3));
}

// ---- group footers ---------------------------------------------------------------------------------------------------

TEST_F(TableLayoutTest, GroupFootersCloseEachGroupWithItsSummaries) {
  View->OptionsView()->SetGroupFooters(gfVisibleWhenExpanded);
  View->DataController()->Summary()->DefaultGroupSummaryItems()->Add(View->Columns(1), spFooter, skCount);
  FillRows(9);
  View->Columns(2)->SetGroupIndex(0);
  View->DataController()->Groups()->FullExpand();
  Idle();
  TcxGridRowsViewInfo* rows = Info()->RowsViewInfo();
  // Rows: group, 3 data rows, group, ...; only the last data row of each group carries a footer.
  auto* first = static_cast<TcxCustomGridRowViewInfo*>(rows->Items(1));
  auto* last = static_cast<TcxCustomGridRowViewInfo*>(rows->Items(3));
  EXPECT_EQ(first->FooterCount(), 0);
  ASSERT_EQ(last->FooterCount(), 1);
  TcxGridRowFooterViewInfo* footer = last->Footers(0);
  EXPECT_EQ(footer->GroupLevel(), 0);
  EXPECT_EQ(footer->Bounds().left, last->Bounds().left + Info()->LevelIndent());
  EXPECT_EQ(footer->Bounds().bottom, last->Bounds().bottom);
  EXPECT_EQ(last->GetHeight(), rows->DataRowHeight() + footer->GetHeight());
  EXPECT_EQ(rows->Items(4)->Bounds().top, last->Bounds().bottom) << "the next group row starts below the footer";
  auto* cell = static_cast<TcxGridFooterCellViewInfo*>(footer->Items(1));
  EXPECT_TRUE(cell->Visible());
  EXPECT_NE(cell->Text().find('3'), String::npos) << "three rows in the group";
  EXPECT_FALSE(footer->Items(0)->Visible());
  EXPECT_EQ(HitCode(Center(cell->Bounds())), htGroupFooterCell);
  EXPECT_EQ(HitCode(POINT{footer->Bounds().left + 3, footer->Bounds().top + 3}), htGroupFooter);
  EXPECT_TRUE(headless::SavePng(Site(), ArtifactPath("table-view-group-footers.png").c_str()));
  // Always visible: collapsed groups show their footer too, at the group row's own indent.
  View->OptionsView()->SetGroupFooters(gfAlwaysVisible);
  View->DataController()->Groups()->FullCollapse();
  Idle();
  auto* group = static_cast<TcxCustomGridRowViewInfo*>(Info()->RowsViewInfo()->Items(0));
  ASSERT_EQ(group->FooterCount(), 1);
  EXPECT_EQ(group->Footers(0)->Bounds().left, group->Bounds().left);
}

// ---- pictures -----------------------------------------------------------------------------------------------------

TEST_F(TableLayoutTest, PicturesOfAGroupedViewWithFooterIndicatorPreviewAndFocusedRowInEveryLook) {
  View->OptionsView()->SetIndicator(true);
  View->OptionsView()->SetFooter(true);
  View->OptionsView()->SetGroupFooters(gfVisibleWhenExpanded);
  View->DataController()->Summary()->FooterSummaryItems()->Add(View->Columns(1), spFooter, skCount);
  View->DataController()->Summary()->DefaultGroupSummaryItems()->Add(View->Columns(1), spFooter, skCount);
  TcxGridColumn* note = View->CreateColumn();
  note->SetCaption("Note");
  FillRows(9);
  for (int32_t r = 0; r < 9; ++r) View->DataController()->SetValue(r, note->Index(), String("note of row ") + std::to_string(r));
  View->Columns(0)->SetSortOrder(soAscending);
  View->Columns(2)->SetGroupIndex(0);
  View->DataController()->Groups()->FullExpand();
  // A one-line preview of the note under every row.
  View->Preview()->SetColumn(note);
  View->Preview()->SetVisible(true);
  View->Preview()->SetAutoHeight(false);
  View->Preview()->SetMaxLineCount(1);
  Controller()->SetFocusedRecordIndex(2);
  Controller()->SetFocusedItem(View->Columns(1));
  Idle();
  struct {
    TcxLookAndFeelKind Kind;
    const char* Name;
  } kinds[] = {{lfStandard, "standard"}, {lfFlat, "flat"}, {lfUltraFlat, "ultraflat"}, {lfOffice11, "office11"}};
  for (const auto& k : kinds) {
    Grid->LookAndFeel()->SetKind(k.Kind);
    Idle();
    TcxGridTableViewInfo* info = Info();
    TcxGridRowsViewInfo* rows = info->RowsViewInfo();
    ASSERT_GE(rows->Count(), 4) << k.Name;
    // The focused data row's cells take the selection colour; the group row its group colour.
    auto* focused = rows->DataRows(2);
    ASSERT_NE(focused, nullptr) << k.Name;
    UpdateWindow(Site());
    Idle();
    const RECT c = focused->Cells(0)->Bounds();
    EXPECT_NE(headless::Pixel(Site(), c.right - 4, c.top + 3), Rgb(clWindow)) << k.Name << ": selected look";
    auto* group = dynamic_cast<TcxGridGroupRowViewInfo*>(rows->Items(0));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(headless::Pixel(Site(), group->Bounds().right - 4, group->Bounds().top + 3), Rgb(group->Params().Color))
        << k.Name;
    EXPECT_TRUE(headless::SavePng(Site(), ArtifactPath(std::string("table-view-") + k.Name + ".png").c_str()));
  }
}

}  // namespace
}  // namespace grid_test

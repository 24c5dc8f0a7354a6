// The lookup grid over a plain data controller on the headless screen: keys, header-click sorting,
// auto-scroll on the test clock (one row per tick both ways), layout (top row, visible rows, column
// widths, row height per grid lines) and painting checked by pixels.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "EditorScreen.h"
#include "ui/base/cxLookAndFeelPainters.h"
#include "ui/data/cxData.h"
#include "ui/editors-more/cxLookupGrid.h"
#include "winapi/Headless.h"

namespace {

uint32_t Rgb(TColor AColor) {
  const TColor c = ColorToRGB(AColor);
  return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

class LookupGridTest : public EditorScreenTest {
protected:
  void SetUp() override {
    EditorScreenTest::SetUp();
    Grid = New<TcxCustomLookupGrid>(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(10, 10, 200, 150);
    Grid->SetIsPopupControl(true);
    for (const char* caption : {"Name", "Code"}) {
      TcxLookupGridColumn* column = Grid->Columns()->Add();
      column->SetCaption(caption);
      DC()->ChangeValueTypeClass(column->Index(), TcxStringValueType::StaticClass());
    }
    Fill(30);
    Idle();
  }
  TcxCustomDataController* DC() const { return Grid->DataController(); }
  void Fill(int32_t ACount) {
    DC()->BeginUpdate();
    DC()->SetRecordCount(ACount);
    for (int32_t r = 0; r < ACount; ++r) {
      // Names descend so that sorting visibly reorders the rows.
      DC()->SetValue(r, 0, Variant(String("Row ") + IntToStr(100 - r)));
      DC()->SetValue(r, 1, Variant(IntToStr(r % 3)));
    }
    DC()->EndUpdate();
  }
  void Press(uint16_t AKey) {
    Grid->SetFocus();
    headless::KeyPress(AKey);
    Idle();
  }
  POINT Screen(int32_t X, int32_t Y) const { return Grid->ClientToScreen(POINT{X, Y}); }
  TcxCustomLookupGrid* Grid = nullptr;
};

TEST_F(LookupGridTest, RowsColumnsAndRowHeightPerGridLines) {
  TcxLookupGridViewInfo* vi = Grid->ViewInfo();
  const int32_t minHeight = vi->RowMinHeight();
  struct Case {
    TcxGridLines Lines;
    int32_t Extra;
  };
  for (const Case& c : {Case{glBoth, 1}, Case{glHorizontal, 1}, Case{glVertical, 0}, Case{glNone, 0}}) {
    Grid->Options()->SetGridLines(c.Lines);
    EXPECT_EQ(Grid->RowHeight(), minHeight + c.Extra) << int(c.Lines);
  }
  Grid->Options()->SetGridLines(glBoth);
  // Room for the rows: visible ones fill the rows area, the last may be partly visible.
  const int32_t room = (vi->RowsRect.bottom - vi->RowsRect.top) / Grid->RowHeight();
  EXPECT_EQ(Grid->VisibleRowCount(), room);
  EXPECT_EQ(Grid->GetHeightForRows(4), 4 * Grid->RowHeight() + Grid->HeaderHeight());
  // A height between whole rows snaps down to the last whole row; at least one row.
  EXPECT_EQ(Grid->FitHeightToRows(Grid->GetHeightForRows(4) + Grid->RowHeight() - 1), Grid->GetHeightForRows(4));
  EXPECT_EQ(Grid->FitHeightToRows(3), Grid->GetHeightForRows(1));
}

TEST_F(LookupGridTest, FewRowsKeepTheTopAndScrollingDoesNotMoveIt) {
  Fill(3);
  Idle();
  EXPECT_EQ(Grid->TopRowIndex(), 0);
  EXPECT_EQ(Grid->VisibleRowCount(), 3);
  int32_t pos = 0;
  Grid->Scroll(sbVertical, scLineDown, pos);
  EXPECT_EQ(Grid->TopRowIndex(), 0);
  // The last page stays full: asking for a top near the end gives the top of the last full page.
  Fill(30);
  Idle();
  Grid->SetTopRowIndex(29);
  EXPECT_EQ(Grid->TopRowIndex(), 30 - Grid->VisibleRowCount());
}

TEST_F(LookupGridTest, ScrollBarCodesOutsideGridMode) {
  // Outside grid mode the list follows the thumb while it is dragged; letting it go changes nothing more.
  ASSERT_FALSE(DC()->IsGridMode());
  const int32_t page = std::max(Grid->VisibleRowCount() - 1, 1);
  struct Case {
    TScrollCode Code;
    int32_t Pos, Top;
  };
  const Case cases[] = {{scLineDown, 0, 1}, {scPageDown, 0, 1 + page}, {scLineUp, 0, page}, {scTrack, 7, 7},
                        {scPosition, 3, 7}, {scPageUp, 0, std::max(7 - page, 0)}};
  for (const Case& c : cases) {
    int32_t pos = c.Pos;
    Grid->Scroll(sbVertical, c.Code, pos);
    EXPECT_EQ(Grid->TopRowIndex(), c.Top) << int(c.Code);
    EXPECT_EQ(pos, Grid->TopRowIndex()) << int(c.Code);
  }
}

TEST_F(LookupGridTest, ALookChangeLaysTheGridOutAgain) {
  // A grid with a border of its own (not a popup), scrolled to its end: a look with a thinner border
  // leaves room for more rows, and the last page must stay full at once, not only after a repaint.
  Grid->SetIsPopupControl(false);
  TcxLookAndFeel* look = Grid->LookAndFeel();
  TcxLookupGridViewInfo* vi = Grid->ViewInfo();
  auto roomFor = [&](TcxLookAndFeelKind AKind) {
    look->SetKind(AKind);
    vi->Calculate();
    return vi->VisibleRowCount;
  };
  // A height at which the two looks hold a different number of whole rows.
  int32_t height = 0, ultraFlatRows = 0;
  for (int32_t h = 100; h < 200 && height == 0; ++h) {
    Grid->SetBounds(10, 10, 200, h);
    const int32_t standard = roomFor(lfStandard);
    ultraFlatRows = roomFor(lfUltraFlat);
    if (ultraFlatRows != standard) height = h;
  }
  ASSERT_NE(height, 0);
  look->SetKind(lfStandard);
  Idle();
  const int32_t standardRows = Grid->VisibleRowCount();
  Grid->SetTopRowIndex(29);
  ASSERT_EQ(Grid->TopRowIndex(), 30 - standardRows);
  look->SetKind(lfUltraFlat);
  EXPECT_EQ(vi->BorderSize, Grid->GetPainter()->ControlBorderWidth());
  EXPECT_EQ(Grid->VisibleRowCount(), ultraFlatRows);
  EXPECT_EQ(Grid->TopRowIndex(), 30 - ultraFlatRows);
  ASSERT_FALSE(vi->Rows.empty());
  EXPECT_EQ(vi->Rows.back().RowIndex, 29);
}

TEST_F(LookupGridTest, ColumnWidthsShrinkToTheGridButNotBelowMinWidth) {
  Grid->SetBounds(10, 10, 120, 150);
  Grid->Columns()->Items(0)->SetWidth(100);
  Grid->Columns()->Items(1)->SetWidth(100);
  Grid->Columns()->Items(1)->SetMinWidth(90);
  Idle();
  const auto& cols = Grid->ViewInfo()->Columns;
  ASSERT_EQ(cols.size(), 2u);
  EXPECT_GE(cols[1].Bounds.right - cols[1].Bounds.left, 90);
  EXPECT_GE(cols[0].Bounds.right - cols[0].Bounds.left, 20);
  // A MinWidth raised above the width raises the width.
  TcxLookupGridColumn* column = Grid->Columns()->Items(0);
  column->SetWidth(50);
  column->SetMinWidth(70);
  EXPECT_EQ(column->Width(), 70);
  column->SetWidth(10);
  EXPECT_EQ(column->Width(), 70);
  column->SetMinWidth(-5);
  EXPECT_EQ(column->MinWidth(), 0);
}

TEST_F(LookupGridTest, KeysMoveTheFocusedRow) {
  Grid->SetFocusedRowIndex(0);
  const int32_t visible = Grid->VisibleRowCount();
  struct Step {
    uint16_t Key;
    int32_t Row;
  };
  const Step steps[] = {
      {VK_DOWN, 1}, {VK_DOWN, 2}, {VK_UP, 1}, {VK_NEXT, visible - 1}, {VK_NEXT, 2 * visible - 2},
      {VK_PRIOR, 2 * visible - 2 - (visible - 1)}, {VK_END, 29}, {VK_HOME, 0}, {VK_UP, 0},
  };
  for (const Step& s : steps) {
    Press(s.Key);
    EXPECT_EQ(Grid->FocusedRowIndex(), s.Row) << s.Key;
    EXPECT_GE(Grid->FocusedRowIndex(), Grid->TopRowIndex());
    EXPECT_LT(Grid->FocusedRowIndex(), Grid->TopRowIndex() + visible);
  }
}

TEST_F(LookupGridTest, EnterClosesUpAcceptingOnlyAFocusedRow) {
  std::vector<bool> closes;
  Grid->OnCloseUp = [&](TObject*, bool AAccept) { closes.push_back(AAccept); };
  DC()->ChangeFocusedRowIndex(-1);
  Press(VK_RETURN);
  Grid->SetFocusedRowIndex(3);
  Press(VK_RETURN);
  EXPECT_EQ(closes, (std::vector<bool>{false, true}));
}

TEST_F(LookupGridTest, HeaderClickSorting) {
  TcxLookupGridColumn* name = Grid->Columns()->Items(0);
  TcxLookupGridColumn* code = Grid->Columns()->Items(1);
  Grid->HeaderClick(name, {});
  EXPECT_EQ(name->SortOrder(), soAscending);
  EXPECT_EQ(VarToStr(DC()->GetValue(DC()->GetRowInfo(0).RecordIndex, 0)), "Row 100");
  Grid->HeaderClick(name, {});
  EXPECT_EQ(name->SortOrder(), soDescending);
  // Shift keeps the other column's sorting; a plain click replaces it; Ctrl removes this column's.
  Grid->HeaderClick(code, {ssShift});
  EXPECT_EQ(name->SortOrder(), soDescending);
  EXPECT_EQ(code->SortOrder(), soAscending);
  Grid->HeaderClick(code, {ssCtrl});
  EXPECT_EQ(code->SortOrder(), soNone);
  EXPECT_EQ(name->SortOrder(), soDescending);
  Grid->HeaderClick(code, {});
  EXPECT_EQ(name->SortOrder(), soNone);
  EXPECT_EQ(code->SortOrder(), soAscending);
  // A column that does not sort, or a grid without column sorting, ignores the click.
  name->SetSorting(false);
  Grid->HeaderClick(name, {});
  EXPECT_EQ(name->SortOrder(), soNone);
  name->SetSorting(true);
  Grid->Options()->SetColumnSorting(false);
  Grid->HeaderClick(name, {});
  EXPECT_EQ(name->SortOrder(), soNone);
}

// The sort options are the data controller's: AnsiSort (and CaseInsensitive) compare by the locale's
// rules, so a lower-case name is not pushed behind every capital and "ё" counts as "е" ("ёж" before
// "ель"), where byte order puts it after "я".
TEST_F(LookupGridTest, AnsiSortAndCaseInsensitiveOrderTheSortedRows) {
  const std::vector<const char*> names{"ель", "Banana", "ёж", "apple", "жук"};
  DC()->BeginUpdate();
  DC()->SetRecordCount(static_cast<int32_t>(names.size()));
  for (size_t r = 0; r < names.size(); ++r) DC()->SetValue(static_cast<int32_t>(r), 0, Variant(String(names[r])));
  DC()->EndUpdate();
  TcxLookupGridColumn* name = Grid->Columns()->Items(0);
  auto sorted = [&] {
    Grid->HeaderClick(name, {});
    if (name->SortOrder() != soAscending) Grid->HeaderClick(name, {});
    std::vector<std::string> rows;
    for (int32_t i = 0; i < DC()->GetRowCount(); ++i)
      rows.push_back(VarToStr(DC()->GetValue(DC()->GetRowInfo(i).RecordIndex, 0)));
    return rows;
  };
  struct Case {
    bool Ansi, CaseInsensitive;
    std::vector<std::string> Rows;
  };
  const Case cases[] = {
      {false, false, {"Banana", "apple", "ель", "жук", "ёж"}},
      {true, false, {"apple", "Banana", "ёж", "ель", "жук"}},
      {true, true, {"apple", "Banana", "ёж", "ель", "жук"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Ansi) + std::to_string(c.CaseInsensitive));
    Grid->Options()->SetAnsiSort(c.Ansi);
    Grid->Options()->SetCaseInsensitive(c.CaseInsensitive);
    EXPECT_EQ(DC()->GetOptions().Contains(dcoAnsiSort), c.Ansi);
    EXPECT_EQ(sorted(), c.Rows);
  }
}

TEST_F(LookupGridTest, HeaderPressSortsByMouse) {
  const TcxLookupGridColumnViewInfo& header = Grid->ViewInfo()->Columns[0];
  const POINT p = Screen((header.Bounds.left + header.Bounds.right) / 2, (header.Bounds.top + header.Bounds.bottom) / 2);
  headless::Click(p.x, p.y);
  Idle();
  EXPECT_EQ(Grid->Columns()->Items(0)->SortOrder(), soAscending);
}

TEST_F(LookupGridTest, AutoScrollMovesOneRowPerTickBothWays) {
  TcxLookupGridViewInfo* vi = Grid->ViewInfo();
  const int32_t visible = Grid->VisibleRowCount();
  Grid->SetTopRowIndex(10);
  Idle();
  ASSERT_EQ(Grid->TopRowIndex(), 10);
  // Press a visible row, then drag below the rows.
  const TcxLookupGridRowViewInfo& row = vi->Rows[1];
  POINT p = Screen(20, (row.Bounds.top + row.Bounds.bottom) / 2);
  headless::MouseMove(p.x, p.y);
  headless::MouseDown();
  Idle();
  ASSERT_TRUE(Grid->RowPressed());
  p = Screen(20, vi->VisibleRowsRect.bottom + 5);
  headless::MouseMove(p.x, p.y);
  Idle();
  ASSERT_EQ(Grid->ScrollMode(), 1);
  std::vector<int32_t> tops;
  for (int tick = 0; tick < 3; ++tick) {
    headless::AdvanceClock(50);
    Idle();
    tops.push_back(Grid->TopRowIndex());
  }
  EXPECT_EQ(tops, (std::vector<int32_t>{11, 12, 13}));
  EXPECT_EQ(Grid->FocusedRowIndex(), 13 + visible - 1);
  // Above the rows it goes back one row per tick.
  p = Screen(20, vi->RowsRect.top - 3);
  headless::MouseMove(p.x, p.y);
  Idle();
  ASSERT_EQ(Grid->ScrollMode(), -1);
  tops.clear();
  for (int tick = 0; tick < 3; ++tick) {
    headless::AdvanceClock(50);
    Idle();
    tops.push_back(Grid->TopRowIndex());
  }
  EXPECT_EQ(tops, (std::vector<int32_t>{12, 11, 10}));
  EXPECT_EQ(Grid->FocusedRowIndex(), 10);
  // Less than a tick does nothing; the release stops it and closes up accepting (released over no row).
  headless::AdvanceClock(20);
  Idle();
  EXPECT_EQ(Grid->TopRowIndex(), 10);
  std::vector<bool> closes;
  Grid->OnCloseUp = [&](TObject*, bool AAccept) { closes.push_back(AAccept); };
  headless::MouseUp();
  Idle();
  EXPECT_EQ(Grid->ScrollMode(), 0);
  EXPECT_EQ(Grid->ScrollTimer(), nullptr);
  EXPECT_EQ(closes, (std::vector<bool>{false}));
}

TEST_F(LookupGridTest, PaintsLinesSelectionAndFocusedColumnByPixels) {
  Grid->Options()->SetRowSelect(false);
  Grid->SetFocusedRowIndex(2);
  Grid->SetFocusedSelected(true);
  Grid->SetFocusedColumn(Grid->Columns()->Items(1));
  Grid->Invalidate();
  Idle();
  TcxLookupGridViewInfo* vi = Grid->ViewInfo();
  const TcxLookupGridRowViewInfo& focused = vi->Rows[2];
  const TcxLookupGridRowViewInfo& plain = vi->Rows[4];
  const HWND h = Grid->Handle();
  const uint32_t line = Rgb(clBtnFace);
  const uint32_t window = Rgb(clWindow);
  const uint32_t selection = Rgb(Grid->GetPainter()->DefaultSelectionColor());
  struct Probe {
    const char* What;
    int32_t X, Y;
    uint32_t Color;
  };
  const int32_t midX0 = (plain.Cells[0].Bounds.left + plain.Cells[0].Bounds.right) / 2 + 20;
  const Probe probes[] = {
      {"horizontal line under a row", midX0, plain.Bounds.bottom - 1, line},
      {"vertical line right of the first cell", plain.VertLines[0], plain.Bounds.top + 3, line},
      {"plain cell background", plain.Cells[0].Bounds.right - 3, plain.Bounds.top + 3, window},
      {"selected row, other column", focused.Cells[0].Bounds.right - 3, focused.Bounds.top + 3, selection},
      {"selected row, focused column keeps content colour", focused.Cells[1].Bounds.right - 3,
       focused.Bounds.top + 3, window},
  };
  for (const Probe& p : probes) EXPECT_EQ(headless::Pixel(h, p.X, p.Y), p.Color) << p.What;

  Grid->Options()->SetGridLines(glNone);
  Idle();
  const TcxLookupGridRowViewInfo& row = Grid->ViewInfo()->Rows[4];
  EXPECT_TRUE(row.VertLines.empty());
  EXPECT_EQ(headless::Pixel(h, midX0, row.Bounds.bottom - 1), window);

  // Below the last of few rows lies the empty area in the grid's colour.
  Grid->SetColor(clInfoBk);
  Fill(3);
  Idle();
  EXPECT_EQ(headless::Pixel(h, midX0, Grid->ViewInfo()->EmptyAreaBottom.top + 4), Rgb(clInfoBk));
}

}  // namespace

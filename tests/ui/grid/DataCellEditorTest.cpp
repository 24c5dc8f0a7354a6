// Data cells through their editors: a check box column paints the check, a text column paints its text as
// the plain cell did, and a click on a cell focuses it and opens the in-place editor over it (a check box
// cell toggles at once), up to the value in an in-memory dataset, driven by real mouse and key messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "Artifacts.h"
#include "GridTestSupport.h"
#include "forms/StdCtrls.h"
#include "rtl/Utf8.h"
#include "ui/data/cxCustomData.h"
#include "ui/editors-more/cxCheckBox.h"
#include "ui/editors-more/cxRadioGroup.h"
#include "ui/editors/cxEditTextUtils.h"
#include "ui/editors/cxTextEdit.h"
#include "memdata/dxmdaset.h"
#include "ui/grid/cxGridCustomTableController.h"
#include "ui/grid/cxGridDBTableView.h"
#include "ui/grid/cxGridTableController.h"
#include "ui/grid/cxGridTableView.h"
#include "ui/grid/cxGridTableViewInfo.h"
#include "ui/grid/cxStyles.h"

namespace grid_test {
namespace {

class DataCellEditorTest : public GridTest {
protected:
  void SetUp() override {
    GridTest::SetUp();
    Grid = MakeGrid(400, 200);
    View = New<TcxGridTableView>(Form);
    View->SetParentComponent(Grid);
    Text = View->CreateColumn();
    Text->SetCaption("Name");
    Text->SetPropertiesClass(TcxTextEditProperties::StaticClass());
    Check = View->CreateColumn();
    Check->SetCaption("Done");
    Check->SetPropertiesClass(TcxCheckBoxProperties::StaticClass());
    Plain = View->CreateColumn();
    Plain->SetCaption("Plain");
    for (TcxGridColumn* column : {Text, Check, Plain}) column->SetWidth(100);
    AddLevel(Grid, View);
    TcxCustomDataController* dc = View->DataController();
    dc->BeginUpdate();
    dc->SetRecordCount(4);
    for (int32_t r = 0; r < 4; ++r) {
      dc->SetValue(r, Text->Index(), String("name") + std::to_string(r));
      dc->SetValue(r, Check->Index(), r % 2 == 1);
      dc->SetValue(r, Plain->Index(), String("name") + std::to_string(r));
    }
    dc->EndUpdate();
    Idle();
  }
  TcxGridTableViewInfo* Info() { return static_cast<TcxGridTableViewInfo*>(View->ViewInfo()); }
  TcxGridDataCellViewInfo* Cell(int32_t ARow, TcxGridColumn* AColumn) {
    return Info()->RowsViewInfo()->DataRows(ARow)->Cells(AColumn->VisibleIndex());
  }
  HWND Site() { return View->Site()->Handle(); }
  void Paint() {
    InvalidateRect(Site(), nullptr, FALSE);
    UpdateWindow(Site());
    Idle();
  }
  // The pixels of R, row by row.
  std::vector<uint32_t> Pixels(const RECT& R) {
    std::vector<uint32_t> r;
    for (int32_t y = R.top; y < R.bottom; ++y)
      for (int32_t x = R.left; x < R.right; ++x) r.push_back(headless::Pixel(Site(), x, y));
    return r;
  }
  // The smallest rectangle holding every pixel of R that is not AColor.
  RECT InkBounds(const RECT& R, uint32_t AColor) {
    RECT r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int32_t y = R.top; y < R.bottom; ++y)
      for (int32_t x = R.left; x < R.right; ++x)
        if (headless::Pixel(Site(), x, y) != AColor)
          r = RECT{std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1), std::max(r.bottom, y + 1)};
    return r;
  }
  int Count(const RECT& R, uint32_t AColor) {
    int n = 0;
    for (uint32_t p : Pixels(R)) n += p == AColor;
    return n;
  }

  TcxGrid* Grid = nullptr;
  TcxGridTableView* View = nullptr;
  TcxGridColumn* Text = nullptr;
  TcxGridColumn* Check = nullptr;
  TcxGridColumn* Plain = nullptr;
};

TEST_F(DataCellEditorTest, ACheckColumnPaintsTheCheckAndATextColumnLooksAsThePlainCell) {
  Paint();
  // The check column's cells carry no text: the check box view info shows the state.
  for (int32_t row = 0; row < 4; ++row) {
    SCOPED_TRACE(row);
    TcxGridDataCellViewInfo* check = Cell(row, Check);
    EXPECT_TRUE(check->Text().empty()) << check->Text();
    auto* box = dynamic_cast<TcxCustomCheckBoxViewInfo*>(check->EditViewInfo());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->State, row % 2 == 1 ? cbsChecked : cbsUnchecked);
    EXPECT_EQ(Cell(row, Text)->Text(), String("name") + std::to_string(row));
  }
  // Rows 2 and 3 (not focused): the checked cell has more dark ink (the mark) than the unchecked one; both
  // show the box's frame centred in the cell, and nothing at the cell's left and right ends.
  const RECT unchecked = Cell(2, Check)->GetEditCellBounds();
  const RECT checked = Cell(3, Check)->GetEditCellBounds();
  const int inkUnchecked = static_cast<int>(Pixels(unchecked).size()) - Count(unchecked, 0xFFFFFF);
  const int inkChecked = static_cast<int>(Pixels(checked).size()) - Count(checked, 0xFFFFFF);
  EXPECT_GT(inkUnchecked, 20) << "the frame of the box";
  EXPECT_GT(inkChecked, inkUnchecked + 8) << "the mark";
  for (const RECT& cell : {unchecked, checked}) {
    const RECT left{cell.left, cell.top, cell.left + 30, cell.bottom};
    const RECT right{cell.right - 30, cell.top, cell.right, cell.bottom};
    EXPECT_EQ(Count(left, 0xFFFFFF), static_cast<int>(Pixels(left).size())) << "no text at the left";
    EXPECT_EQ(Count(right, 0xFFFFFF), static_cast<int>(Pixels(right).size()));
  }
  // A text cell through its editor puts its text where the plain cell painter did: from the left of the
  // cell's text area, centred in its height.
  for (int32_t row : {2, 3}) {
    SCOPED_TRACE(row);
    TcxGridDataCellViewInfo* cell = Cell(row, Text);
    const RECT area = cell->TextAreaBounds();
    const RECT ink = InkBounds(cell->GetEditCellBounds(), 0xFFFFFF);
    EXPECT_GE(ink.left - area.left, 0);
    EXPECT_LE(ink.left - area.left, 1);
    EXPECT_LE(std::abs((ink.top + ink.bottom) - (area.top + area.bottom)), 2) << "centred";
    EXPECT_LT(ink.right, area.left + 60) << "one short line in the cell's font";
  }
  EXPECT_TRUE(headless::SavePng(Site(), ArtifactPath("table-view-check-column.png").c_str()));
}

TEST_F(DataCellEditorTest, ACellFollowsTheValueAndTheColumnsProperties) {
  View->DataController()->SetValue(2, Check->Index(), true);
  Idle();
  auto* box = dynamic_cast<TcxCustomCheckBoxViewInfo*>(Cell(2, Check)->EditViewInfo());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->State, cbsChecked);
  // Other properties: the cells take the new editor's picture; none: the cells paint plain text.
  Check->SetPropertiesClass(TcxTextEditProperties::StaticClass());
  Idle();
  EXPECT_TRUE(dynamic_cast<TcxCustomTextEditViewInfo*>(Cell(2, Check)->EditViewInfo()));
  EXPECT_FALSE(dynamic_cast<TcxCustomCheckBoxViewInfo*>(Cell(2, Check)->EditViewInfo()));
  EXPECT_FALSE(Cell(2, Check)->Text().empty());
  Paint();
}

TEST_F(DataCellEditorTest, WithCellAutoHeightEachRowIsAsHighAsItsTallestCellAndTheHeightIsCached) {
  const int32_t common = Info()->RowsViewInfo()->DataRows(0)->GetHeight();
  View->DataController()->SetValue(1, Text->Index(), String("a long name that needs several lines here"));
  Text->SetWidth(80);
  View->OptionsView()->SetCellAutoHeight(true);
  Idle();
  TcxGridRowsViewInfo* rows = Info()->RowsViewInfo();
  EXPECT_EQ(rows->DataRows(0)->GetHeight(), common) << "one line: the common height";
  const int32_t tall = rows->DataRows(1)->GetHeight();
  EXPECT_GT(tall, common + 10) << "the long text wraps";
  EXPECT_EQ(rows->DataRows(2)->Bounds().top, rows->DataRows(1)->Bounds().bottom);
  // Every cell of the row is as high as the row's cells; the text wraps inside the cell.
  EXPECT_EQ(Cell(1, Check)->Bounds().bottom - Cell(1, Check)->Bounds().top,
            Cell(1, Text)->Bounds().bottom - Cell(1, Text)->Bounds().top);
  auto* item = dynamic_cast<TcxCustomGridTableViewInfoCacheItem*>(View->ViewInfoCache()->GetItem(1));
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->IsHeightAssigned());
  EXPECT_EQ(item->Height(), tall);
  Paint();
  EXPECT_TRUE(headless::SavePng(Site(), ArtifactPath("table-view-auto-height.png").c_str()));
  // A shorter value: the row's height is measured again.
  View->DataController()->SetValue(1, Text->Index(), String("short"));
  Idle();
  EXPECT_EQ(Info()->RowsViewInfo()->DataRows(1)->GetHeight(), common) << "a changed value is measured again";
  View->DataController()->SetValue(1, Text->Index(), String("a long name that needs several lines here"));
  Idle();
  EXPECT_EQ(Info()->RowsViewInfo()->DataRows(1)->GetHeight(), tall);
  // A wider column: the size change forgets the cached heights and the text needs fewer lines.
  Text->SetWidth(300);
  Idle();
  EXPECT_LT(Info()->RowsViewInfo()->DataRows(1)->GetHeight(), tall);
  // Off again: one common height.
  View->OptionsView()->SetCellAutoHeight(false);
  Idle();
  EXPECT_EQ(Info()->RowsViewInfo()->DataRows(1)->GetHeight(), common);
}

TEST_F(DataCellEditorTest, WithCellAutoHeightAHugeTextMakesARowAsHighAsTheGridAndIsLaidOutOnlyThatFar) {
  String huge;
  while (huge.size() < 2u * 1024 * 1024) huge += "lorem ipsum dolor sit amet ";
  const String long40k = huge.substr(0, 40 * 1024);
  Text->SetWidth(80);
  View->OptionsView()->SetCellAutoHeight(true);
  TcxCustomDataController* dc = View->DataController();
  dc->SetValue(1, Text->Index(), long40k);
  Idle();
  TcxGridRowsViewInfo* rows = Info()->RowsViewInfo();
  const int32_t capped = rows->DataRows(1)->GetHeight();
  const int32_t grid = Grid->ClientHeight();
  // Forty kilobytes in 80 pixels are thousands of lines: the row takes the lines the grid can show.
  EXPECT_GE(capped, grid);
  EXPECT_LT(capped, grid + 3 * Info()->GetFontHeight(Cell(1, Text)->Params().Font));
  const uint64_t before = EditTextBrokenBytes();
  dc->SetValue(1, Text->Index(), huge);
  Idle();
  Paint();
  EXPECT_EQ(Info()->RowsViewInfo()->DataRows(1)->GetHeight(), capped) << "two megabytes: the same height";
  EXPECT_LT(EditTextBrokenBytes() - before, 256u * 1024) << "laid out only as far as it can be shown";
  // A text that fits keeps its own height.
  dc->SetValue(1, Text->Index(), String("a long name that needs several lines here"));
  Idle();
  EXPECT_LT(Info()->RowsViewInfo()->DataRows(1)->GetHeight(), grid / 2);
}

// Rows taller than the grid page one by one. A page down lays the view out once: what shows proves that the
// rows to the end do not fit below the top record, so they are not laid out to check the new top. A page
// up lays out the rows above only as far as they fit, not back to the view's end. The top still stops at
// the last row.
TEST_F(DataCellEditorTest, WithCellAutoHeightAPageOfOneTallRowLaysTheViewOutOnlyAsFarAsItNeeds) {
  String tall;
  while (tall.size() < 8 * 1024) tall += "lorem ipsum dolor sit amet ";
  Text->SetWidth(80);
  View->OptionsView()->SetCellAutoHeight(true);
  TcxCustomDataController* dc = View->DataController();
  for (int32_t r = 0; r < 4; ++r) dc->SetValue(r, Text->Index(), tall);
  Idle();
  auto* controller = static_cast<TcxGridTableController*>(View->Controller());
  ASSERT_EQ(controller->TopRecordIndex(), 0);
  ASSERT_EQ(Info()->RowsViewInfo()->FullyVisibleCount(), 1);
  for (int32_t top = 1; top <= 3; ++top) {
    const uint32_t before = Info()->CalculationCount();
    controller->ShowNextPage();
    Idle();
    EXPECT_EQ(controller->TopRecordIndex(), top);
    EXPECT_EQ(Info()->CalculationCount() - before, 1u) << "down to " << top;
  }
  controller->ShowNextPage();
  Idle();
  EXPECT_EQ(controller->TopRecordIndex(), 3) << "the last row stays on top";
  controller->ShowPrevPage();
  Idle();
  ASSERT_EQ(controller->TopRecordIndex(), 2);
  const uint32_t before = Info()->CalculationCount();
  controller->ShowPrevPage();
  Idle();
  EXPECT_EQ(controller->TopRecordIndex(), 1);
  // The row above, the layout back at the top row, and the layout of the new page.
  EXPECT_LE(Info()->CalculationCount() - before, 3u);
}

// ---- custom drawing ---------------------------------------------------------------------------------------------

TEST_F(DataCellEditorTest, AHotTrackableCellFollowsTheMouseThroughItsEditorPicture) {
  Paint();
  auto* controller = View->Controller();
  TcxGridDataCellViewInfo* cell = Cell(2, Check);
  ASSERT_TRUE(cell->IsHotTrackable()) << "a check box works by single clicks (ImmediateEditor)";
  EXPECT_FALSE(Cell(2, Plain)->IsHotTrackable());
  auto* box = dynamic_cast<TcxCustomCheckBoxViewInfo*>(cell->EditViewInfo());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->CheckBoxState, ecsNormal);
  const RECT r = cell->GetEditCellBounds();
  const std::vector<uint32_t> idle = Pixels(r);
  // The mouse over the check: the picture turns hot and the cell repaints so.
  const POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  controller->MouseMove({}, centre.x, centre.y);
  cell = Cell(2, Check);
  box = dynamic_cast<TcxCustomCheckBoxViewInfo*>(cell->EditViewInfo());
  EXPECT_EQ(cell->State(), gcsHot);
  EXPECT_EQ(box->CheckBoxState, ecsHot);
  UpdateWindow(Site());
  Idle();
  const std::vector<uint32_t> hot = Pixels(r);
  EXPECT_NE(hot, idle) << "the hot check box paints otherwise";
  // The mouse leaves: back to the normal picture.
  cell->MouseLeave();
  EXPECT_EQ(cell->State(), gcsNormal);
  EXPECT_EQ(box->CheckBoxState, ecsNormal);
  UpdateWindow(Site());
  Idle();
  EXPECT_EQ(Pixels(r), idle);
}

TEST_F(DataCellEditorTest, ACutTextAsksForAHintOnlyWithCellHints) {
  Text->SetWidth(30);
  Idle();
  TcxGridDataCellViewInfo* narrow = Cell(1, Text);
  TcxGridDataCellViewInfo* wide = Cell(1, Plain);
  const RECT n = narrow->Bounds(), w = wide->Bounds();
  String text;
  RECT area{};
  bool multiLine = true;
  EXPECT_FALSE(narrow->HasHint());
  EXPECT_FALSE(narrow->NeedsHint(POINT{n.left + 5, n.top + 5}, text, area, multiLine)) << "CellHints is off";
  View->OptionsBehavior()->SetCellHints(true);
  Idle();
  narrow = Cell(1, Text);
  wide = Cell(1, Plain);
  EXPECT_TRUE(narrow->HasHint());
  ASSERT_TRUE(narrow->NeedsHint(POINT{n.left + 5, n.top + 5}, text, area, multiLine));
  EXPECT_EQ(text, String("name1"));
  EXPECT_FALSE(multiLine);
  EXPECT_GE(area.left, n.left);
  EXPECT_FALSE(wide->NeedsHint(POINT{w.left + 5, w.top + 5}, text, area, multiLine)) << "the text fits";
}

TEST_F(DataCellEditorTest, TheIncrementalSearchHighlightsAsManyCharactersAsTheSearchTextHas) {
  View->OptionsBehavior()->SetIncSearch(true);
  auto* controller = View->Controller();
  controller->SetFocusedRecordIndex(1);
  // With cell selection the focused item is the one searched in.
  controller->SetFocusedItem(Text);
  Idle();
  Paint();
  const RECT r = Cell(2, Text)->GetEditCellBounds();
  const std::vector<uint32_t> before = Pixels(r);
  struct {
    const char* Search;
    int32_t Length;
  } cases[] = {{"n", 1}, {"name", 4}, {"name2", 5}};
  for (const auto& c : cases) {
    controller->SetIncSearchingText(c.Search);
    Idle();
    ASSERT_EQ(controller->FocusedRecordIndex(), c.Length == 5 ? 2 : 1) << c.Search;
    const int32_t row = controller->FocusedRecordIndex();
    TcxGridDataCellViewInfo* cell = Cell(row, Text);
    EXPECT_TRUE(cell->IsIncSearchCell()) << c.Search;
    EXPECT_FALSE(Cell(row, Plain)->IsIncSearchCell()) << "only the searched item";
    EXPECT_FALSE(Cell(row == 1 ? 2 : 1, Text)->IsIncSearchCell()) << "only the focused record";
    auto* text = dynamic_cast<TcxCustomTextEditViewInfo*>(cell->EditViewInfo());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->SelStart, 0);
    EXPECT_EQ(text->SelLength, c.Length) << c.Search;
    if (row == 2) {
      // The highlight covers the searched characters: the cell paints otherwise than unsearched.
      Paint();
      EXPECT_NE(Pixels(r), before);
      EXPECT_TRUE(headless::SavePng(Site(), ArtifactPath("table-view-inc-search.png").c_str()));
    }
  }
  // A cancelled search highlights nothing.
  controller->CancelIncSearching();
  Idle();
  auto* text = dynamic_cast<TcxCustomTextEditViewInfo*>(Cell(2, Text)->EditViewInfo());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->SelLength, 0);
}

TEST_F(DataCellEditorTest, TypedSearchCountsCharactersAndBackspaceTakesOneCharacterOff) {
  // Russian letters take two bytes, the faces four: the search text grows and shrinks by characters, and
  // the found cell lights exactly the characters searched.
  const char* values[] = {"альфа", "бэтмен", "бэк", "\U0001F600\U0001F603 смайл"};
  TcxCustomDataController* dc = View->DataController();
  for (int32_t r = 0; r < 4; ++r) dc->SetValue(r, Text->Index(), String(values[r]));
  TcxStyle* lime = static_cast<TcxStyle*>(New<TcxStyleRepository>(Form)->CreateStyle(TcxStyle::StaticClass()));
  lime->SetColor(clLime);
  View->Styles()->SetIncSearch(lime);
  View->OptionsBehavior()->SetIncSearch(true);
  auto* controller = View->Controller();
  View->Site()->SetFocus();
  controller->SetFocusedRecordIndex(0);
  controller->SetFocusedItem(Text);
  Idle();
  // The width of the lime highlight in a cell, and the width of a cell's first characters.
  auto limeWidth = [&](TcxGridDataCellViewInfo* ACell) {
    const RECT r = ACell->GetEditCellBounds();
    int32_t left = INT32_MAX, right = INT32_MIN;
    for (int32_t y = r.top; y < r.bottom; ++y)
      for (int32_t x = r.left; x < r.right; ++x)
        if (headless::Pixel(Site(), x, y) == 0x00FF00) left = std::min(left, x), right = std::max(right, x + 1);
    return right > left ? right - left : 0;
  };
  auto prefixWidth = [&](TcxGridDataCellViewInfo* ACell, int32_t ACount) {
    auto* text = dynamic_cast<TcxCustomTextEditViewInfo*>(ACell->EditViewInfo());
    const String prefix = Utf8Copy(ACell->Text(), 1, ACount);
    HDC dc = GetDC(Site());
    HGDIOBJ old = SelectObject(dc, text->Font->Handle());
    SIZE size{};
    GetTextExtentPoint32(dc, prefix.c_str(), static_cast<int>(prefix.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(Site(), dc);
    return static_cast<int32_t>(size.cx);
  };
  struct Step {
    const char* Typed;  // nullptr: Backspace
    const char* Search;
    int32_t Row;
  } steps[] = {{"б", "б", 1},
               {"э", "бэ", 1},
               {"к", "бэк", 2},
               {nullptr, "бэ", 2},
               {nullptr, "б", 2},
               {nullptr, "", 2},
               {"\U0001F600", "\U0001F600", 3},
               {"\U0001F603", "\U0001F600\U0001F603", 3},
               {nullptr, "\U0001F600", 3}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.Typed ? step.Typed : "Backspace");
    if (step.Typed)
      headless::TypeText(step.Typed);
    else
      headless::KeyPress(VK_BACK);
    Idle();
    const String search = step.Search;
    EXPECT_EQ(dc->Search()->GetSearchText(), search);
    EXPECT_EQ(controller->IsIncSearching(), !search.empty());
    ASSERT_EQ(controller->FocusedRecordIndex(), step.Row);
    TcxGridDataCellViewInfo* cell = Cell(step.Row, Text);
    auto* text = dynamic_cast<TcxCustomTextEditViewInfo*>(cell->EditViewInfo());
    ASSERT_NE(text, nullptr);
    const int32_t length = Utf8Length(search);
    EXPECT_EQ(text->SelLength, length);
    Paint();
    EXPECT_EQ(limeWidth(cell), length ? prefixWidth(cell, length) : 0) << "the lit characters";
  }
  EXPECT_TRUE(headless::SavePng(Site(), ArtifactPath("table-view-inc-search-faces.png").c_str()));
}

TEST_F(DataCellEditorTest, DataCellsRunTheItemsCustomDrawBeforeTheViewsAndDoneKeepsTheDefaultPictureOff) {
  Paint();
  // What the cells look like without handlers: a handler that changes nothing must leave them so.
  const std::vector<uint32_t> textRow0 = Pixels(Cell(0, Text)->GetEditCellBounds());
  const std::vector<uint32_t> checkRow1 = Pixels(Cell(1, Check)->GetEditCellBounds());
  const std::vector<uint32_t> plainRow2 = Pixels(Cell(2, Plain)->ContentBounds());
  const TColor textRow3Background = Cell(3, Text)->EditViewInfo()->BackgroundColor;

  std::vector<String> calls;
  auto name = [](TcxGridTableDataCellViewInfo* ACell) {
    return ACell->Item()->Caption() + " " + IntToStr(ACell->GridRecord()->Index());
  };
  Text->OnCustomDrawCell = TcxGridTableDataCellCustomDrawEvent(
      [&](TcxCustomGridTableView*, TcxCanvas* ACanvas, TcxGridTableDataCellViewInfo* ACell, bool& ADone) {
        calls.push_back("item " + name(ACell));
        if (ACell->GridRecord()->Index() != 1) return;
        ACanvas->SetBrushColor(clRed);
        ACanvas->FillRect(ACell->Bounds());
        ADone = true;
      });
  View->SetOnCustomDrawCell(TcxGridTableDataCellCustomDrawEvent(
      [&](TcxCustomGridTableView*, TcxCanvas* ACanvas, TcxGridTableDataCellViewInfo* ACell, bool& ADone) {
        calls.push_back("view " + name(ACell));
        const int32_t row = ACell->GridRecord()->Index();
        if (ACell->Item() == Check && row == 2) {
          ACanvas->SetBrushColor(clBlue);
          ACanvas->FillRect(ACell->Bounds());
          ADone = true;
        }
        // Row 3 only changes the colours: the default picture paints with them.
        if (row == 3 && ACell->Item() != Check) {
          ACanvas->SetBrushColor(clYellow);
          ACanvas->Font()->SetColor(clGreen);
        }
      }));
  calls.clear();
  Paint();

  // Row by row, cell by cell: the item's handler first; the view's only when the item's left Done unset.
  std::vector<String> expected;
  for (int32_t row = 0; row < 4; ++row) {
    expected.push_back("item Name " + IntToStr(row));
    if (row != 1) expected.push_back("view Name " + IntToStr(row));
    expected.push_back("view Done " + IntToStr(row));
    expected.push_back("view Plain " + IntToStr(row));
  }
  EXPECT_EQ(calls, expected);

  // Done: the handler's fill only, no text, no check box.
  const RECT red = Cell(1, Text)->GetEditCellBounds();
  EXPECT_EQ(Count(red, Rgb(clRed)), static_cast<int>(Pixels(red).size()));
  const RECT blue = Cell(2, Check)->GetEditCellBounds();
  EXPECT_EQ(Count(blue, Rgb(clBlue)), static_cast<int>(Pixels(blue).size()));
  // Not Done and nothing changed: the default picture.
  EXPECT_EQ(Pixels(Cell(0, Text)->GetEditCellBounds()), textRow0);
  EXPECT_EQ(Pixels(Cell(1, Check)->GetEditCellBounds()), checkRow1);
  EXPECT_EQ(Pixels(Cell(2, Plain)->ContentBounds()), plainRow2);
  // Not Done with other colours: the default picture in them, through the editor and the plain cell alike.
  for (TcxGridColumn* column : {Text, Plain}) {
    SCOPED_TRACE(column->Caption());
    const RECT cell = Cell(3, column)->ContentBounds();
    const int yellow = Count(cell, Rgb(clYellow));
    const int green = Count(cell, Rgb(clGreen));
    EXPECT_GT(green, 5) << "the text in the handler's colour";
    EXPECT_GT(yellow, static_cast<int>(Pixels(cell).size()) / 2) << "the handler's background";
  }
  // The handlers' colours served one painting: the editor picture keeps its own.
  EXPECT_EQ(Cell(3, Text)->EditViewInfo()->BackgroundColor, textRow3Background);
  EXPECT_TRUE(headless::SavePng(Site(), ArtifactPath("table-view-custom-draw-cells.png").c_str()));
}

// ---- the main road over an in-memory dataset --------------------------------------------------------------------

class DataCellEditingMemTest : public GridTest {
protected:
  void SetUp() override {
    GridTest::SetUp();
    Data = New<TdxMemData>(Form);
    AddField<TIntegerField>("ID");
    AddField<TStringField>("NAME", 20);
    AddField<TBooleanField>("DONE");
    Data->Open();
    for (int i = 1; i <= 4; ++i) {
      Data->Append();
      Data->FieldByName("ID")->SetAsInteger(i);
      Data->FieldByName("NAME")->SetAsString("db" + std::to_string(i));
      Data->FieldByName("DONE")->SetAsBoolean(false);
      Data->Post();
    }
    Data->First();
    Source = New<TDataSource>(Form);
    Source->SetDataSet(Data);
    Grid = MakeGrid(400, 200);
    View = New<TcxGridDBTableView>(Form);
    View->SetParentComponent(Grid);
    Name = View->CreateColumn();
    Name->DataBinding()->SetFieldName("NAME");
    Name->SetWidth(150);
    Done = View->CreateColumn();
    Done->DataBinding()->SetFieldName("DONE");
    Done->SetPropertiesClass(TcxCheckBoxProperties::StaticClass());
    static_cast<TcxCheckBoxProperties*>(Done->Properties())->SetImmediatePost(true);
    Done->SetWidth(60);
    AddLevel(Grid, View);
    View->DataController()->SetDataSource(Source);
    // As the program's file grids: each change of a row is posted at once.
    TcxDataControllerOptions options = View->DataController()->Options();
    options.Include(dcoImmediatePost);
    View->DataController()->SetOptions(options);
    Form->Show();
    Idle();
  }
  template <class F>
  F* AddField(const String& AName, int32_t ASize = 0) {
    F* f = New<F>(Data);
    f->SetFieldName(AName);
    if (ASize) f->SetSize(ASize);
    f->SetDataSet(Data);
    return f;
  }
  TcxGridTableViewInfo* Info() { return static_cast<TcxGridTableViewInfo*>(View->ViewInfo()); }
  TcxGridDataCellViewInfo* Cell(int32_t ARow, TcxGridColumn* AColumn) {
    return Info()->RowsViewInfo()->DataRows(ARow)->Cells(AColumn->VisibleIndex());
  }
  TcxCustomGridTableController* Controller() { return static_cast<TcxCustomGridTableController*>(View->Controller()); }
  TcxGridEditingController* Editing() { return Controller()->EditingController(); }
  HWND Site() { return View->Site()->Handle(); }
  // A real click in the middle of a cell: the press is handled before the button comes up, as by a hand.
  void ClickCell(int32_t ARow, TcxGridColumn* AColumn) {
    const RECT r = Cell(ARow, AColumn)->Bounds();
    const POINT p = View->Site()->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    headless::MouseMove(p.x, p.y);
    Idle();
    headless::MouseDown();
    Idle();
    headless::MouseUp();
    Idle();
  }
  String FieldAt(int AId, const char* AField) {
    TBookmark saved = Data->GetBookmark();
    Data->DisableControls();
    String r;
    if (Data->Locate("ID", Variant(AId), {})) r = Data->FieldByName(AField)->AsString();
    Data->GotoBookmark(saved);
    Data->FreeBookmark(saved);
    Data->EnableControls();
    return r;
  }

  TdxMemData* Data = nullptr;
  TDataSource* Source = nullptr;
  TcxGrid* Grid = nullptr;
  TcxGridDBTableView* View = nullptr;
  TcxGridDBColumn* Name = nullptr;
  TcxGridDBColumn* Done = nullptr;
};

TEST_F(DataCellEditingMemTest, AClickOnATextCellOpensTheEditorOverItTypingAndEnterPostTheValue) {
  ClickCell(2, Name);
  EXPECT_EQ(Controller()->FocusedRecordIndex(), 2);
  EXPECT_EQ(Controller()->FocusedItem(), Name);
  ASSERT_TRUE(Name->Editing()) << "a click on a text cell opens its editor on the release";
  TcxCustomEdit* edit = Editing()->Edit();
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(dynamic_cast<TcxCustomTextEdit*>(edit));
  // The editor lies over the cell, inside its grid lines.
  const RECT cell = Cell(2, Name)->GetEditBounds();
  EXPECT_EQ(edit->Left(), cell.left);
  EXPECT_EQ(edit->Top(), cell.top);
  EXPECT_EQ(edit->Width(), cell.right - cell.left);
  EXPECT_EQ(edit->Height(), cell.bottom - cell.top);
  EXPECT_TRUE(edit->Focused());
  UpdateWindow(Site());
  Idle();
  EXPECT_TRUE(headless::SavePng(Site(), ArtifactPath("table-view-editor-over-cell.png").c_str()));
  // The row the focus left is laid out again: none of its cells keeps the focused look.
  for (TcxGridColumn* column : {static_cast<TcxGridColumn*>(Name), static_cast<TcxGridColumn*>(Done)})
    EXPECT_EQ(Cell(0, column)->Params().Color, clWindow) << column->Caption();

  headless::KeyPress(VK_END);
  headless::TypeText("x");
  Idle();
  headless::KeyPress(VK_RETURN);
  Idle();
  EXPECT_FALSE(Name->Editing());
  EXPECT_EQ(Data->State(), dsBrowse) << "Enter posted the row";
  EXPECT_EQ(FieldAt(3, "NAME"), String("db3x"));
  EXPECT_EQ(Cell(2, Name)->Text(), String("db3x"));
}

TEST_F(DataCellEditingMemTest, AnyTypedLetterOpensTheEditorWithItAndControlCharactersOpenNone) {
  // Keys arrive as code points: a Russian letter opens the editor as a Latin one does, whatever its value.
  struct Case {
    const char* Typed;
    bool Opens;
  };
  const Case cases[] = {{"x", true},          {"Ж", true},        {"ё", true},         {"é", true},
                        {"\u00c5", true},     {"\U0001F600", true}, {"\u00a0", true},  {"\x7f", false},
                        {"\u0085", false},    {"\u009f", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Typed);
    View->Site()->SetFocus();
    Controller()->SetFocusedRecordIndex(1);
    Name->SetFocused(true);
    Idle();
    ASSERT_FALSE(Name->Editing());
    headless::TypeText(c.Typed);
    Idle();
    EXPECT_EQ(Name->Editing(), c.Opens);
    if (!c.Opens) continue;
    TcxCustomEdit* edit = Editing()->Edit();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->DisplayText(), String(c.Typed)) << "the letter is the editor's first input";
    headless::KeyPress(VK_ESCAPE);
    Idle();
    headless::KeyPress(VK_ESCAPE);
    Idle();
    ASSERT_FALSE(Name->Editing());
  }
  EXPECT_EQ(FieldAt(2, "NAME"), String("db2")) << "nothing was posted";
}

TEST_F(DataCellEditingMemTest, TheEditorLooksAsItsCellAndTheFocusLeavingItLeavesTheGrid) {
  // The column's own content style: the editor over its cell shows the same colours and font.
  auto* repository = New<TcxStyleRepository>(Form);
  auto* content = static_cast<TcxStyle*>(repository->CreateStyle(TcxStyle::StaticClass()));
  content->SetColor(clYellow);
  content->SetTextColor(clMaroon);
  TFont bold;
  bold.Assign(Grid->Font());
  bold.SetStyle(TFontStyles{fsBold});
  content->SetFont(&bold);
  Name->Styles()->SetContent(content);
  auto* other = New<TEdit>(Form);
  other->SetParent(Form);
  other->SetBounds(10, 230, 100, 22);
  Idle();
  ClickCell(2, Name);
  ASSERT_TRUE(Name->Editing());
  TcxCustomEdit* edit = Editing()->Edit();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->Style()->Color(), clYellow) << "the cell's colour, not the selection's";
  EXPECT_EQ(edit->Style()->GetVisibleFont()->Color(), clMaroon);
  EXPECT_TRUE(edit->Style()->GetVisibleFont()->Style().Contains(fsBold));
  ASSERT_TRUE(edit->Focused());
  ASSERT_TRUE(Grid->ReportedFocus());
  EXPECT_TRUE(View->IsControlFocused());

  // The focus goes from the editor to the next control of the form: the grid hears of it and the view
  // paints its selection inactive.
  other->SetFocus();
  Idle();
  EXPECT_FALSE(Name->Editing());
  EXPECT_FALSE(Grid->ReportedFocus()) << "the editor's focus change reached the grid";
  EXPECT_FALSE(View->IsControlFocused());
}

TEST_F(DataCellEditingMemTest, EscapeCancelsTheTypedText) {
  ClickCell(1, Name);
  ASSERT_TRUE(Name->Editing());
  headless::TypeText("zz");
  Idle();
  headless::KeyPress(VK_ESCAPE);
  Idle();
  EXPECT_FALSE(Name->Editing());
  headless::KeyPress(VK_ESCAPE);
  Idle();
  EXPECT_EQ(Data->State(), dsBrowse);
  EXPECT_EQ(FieldAt(2, "NAME"), String("db2"));
  EXPECT_EQ(Cell(1, Name)->Text(), String("db2"));
}

TEST_F(DataCellEditingMemTest, AClickOnACheckCellTogglesItAndPostsAtOnce) {
  ClickCell(1, Done);
  EXPECT_EQ(Controller()->FocusedRecordIndex(), 1);
  EXPECT_EQ(Controller()->FocusedItem(), Done);
  EXPECT_EQ(FieldAt(2, "DONE"), String("True")) << "the click flipped the value";
  EXPECT_EQ(Data->State(), dsBrowse) << "and posted it";
  auto* box = dynamic_cast<TcxCustomCheckBoxViewInfo*>(Cell(1, Done)->EditViewInfo());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->State, cbsChecked);
  // A second click on the same cell flips it back.
  ClickCell(1, Done);
  EXPECT_EQ(FieldAt(2, "DONE"), String("False"));
  // Another row's check: the focus moves there and only that row changes.
  ClickCell(3, Done);
  EXPECT_EQ(Controller()->FocusedRecordIndex(), 3);
  EXPECT_EQ(FieldAt(4, "DONE"), String("True"));
  EXPECT_EQ(FieldAt(2, "DONE"), String("False"));
}

TEST_F(DataCellEditingMemTest, WithoutImmediateEditorASecondClickOpensTheEditorAfterTheDoubleClickTime) {
  View->OptionsBehavior()->SetImmediateEditor(false);
  ClickCell(2, Name);
  EXPECT_EQ(Controller()->FocusedItem(), Name);
  EXPECT_FALSE(Name->Editing()) << "a click on an unfocused cell only focuses it";
  Advance(GetDoubleClickTime() + 10);
  EXPECT_FALSE(Name->Editing());
  ClickCell(2, Name);
  EXPECT_FALSE(Name->Editing()) << "not before the double-click time";
  EXPECT_TRUE(Editing()->IsEditShowingPending());
  Advance(GetDoubleClickTime() + 10);
  EXPECT_TRUE(Name->Editing());
}

TEST_F(DataCellEditingMemTest, AShiftClickFocusesButOpensNoEditor) {
  View->OptionsSelection()->SetMultiSelect(false);
  headless::KeyDown(VK_SHIFT);
  ClickCell(2, Done);
  headless::KeyUp(VK_SHIFT);
  Idle();
  EXPECT_EQ(Controller()->FocusedRecordIndex(), 2);
  EXPECT_FALSE(Done->Editing());
  EXPECT_EQ(FieldAt(3, "DONE"), String("False")) << "no toggle";
}

// ---- a radio group column ---------------------------------------------------------------------------------------

// A column of backup modes chosen by a radio group (three buttons in one row), before a name column, over an
// in-memory dataset whose rows are posted at once; a check box after the grid stands for the next control of
// the form.
class RadioGroupCellTest : public GridTest {
protected:
  void SetUp() override {
    GridTest::SetUp();
    Data = New<TdxMemData>(Form);
    for (const char* name : {"ID", "MODE", "NAME"}) {
      TField* f = std::string(name) == "ID" ? static_cast<TField*>(New<TIntegerField>(Data))
                                            : static_cast<TField*>(New<TStringField>(Data));
      f->SetFieldName(name);
      if (std::string(name) != "ID") f->SetSize(20);
      f->SetDataSet(Data);
    }
    Data->Open();
    for (int i = 1; i <= 4; ++i) {
      Data->Append();
      Data->FieldByName("ID")->SetAsInteger(i);
      Data->FieldByName("MODE")->SetAsString("Полная");
      Data->FieldByName("NAME")->SetAsString("db" + std::to_string(i));
      Data->Post();
    }
    Data->First();
    Source = New<TDataSource>(Form);
    Source->SetDataSet(Data);
    Grid = MakeGrid(460, 200);
    View = New<TcxGridDBTableView>(Form);
    View->SetParentComponent(Grid);
    Mode = View->CreateColumn();
    Mode->DataBinding()->SetFieldName("MODE");
    Mode->SetPropertiesClass(TcxRadioGroupProperties::StaticClass());
    auto* radio = static_cast<TcxRadioGroupProperties*>(Mode->Properties());
    for (const char* caption : {"Полная", "Данные", "Проверка"}) radio->Items()->Add()->SetCaption(caption);
    radio->SetColumns(3);
    radio->SetImmediatePost(true);
    Mode->SetWidth(300);
    Name = View->CreateColumn();
    Name->DataBinding()->SetFieldName("NAME");
    Name->SetWidth(100);
    AddLevel(Grid, View);
    View->DataController()->SetDataSource(Source);
    TcxDataControllerOptions options = View->DataController()->Options();
    options.Include(dcoImmediatePost);
    View->DataController()->SetOptions(options);
    Next = New<TcxCheckBox>(Form);
    Next->SetParent(Form);
    Next->SetBounds(10, Grid->Top() + Grid->Height() + 10, 120, 21);
    Form->Show();
    Idle();
  }
  TcxGridTableViewInfo* Info() { return static_cast<TcxGridTableViewInfo*>(View->ViewInfo()); }
  TcxGridDataCellViewInfo* Cell(int32_t ARow, TcxGridColumn* AColumn) {
    return Info()->RowsViewInfo()->DataRows(ARow)->Cells(AColumn->VisibleIndex());
  }
  TcxCustomGridTableController* Controller() { return static_cast<TcxCustomGridTableController*>(View->Controller()); }
  TcxCustomRadioGroup* Editor() {
    return dynamic_cast<TcxCustomRadioGroup*>(Controller()->EditingController()->Edit());
  }
  // A real click on the cell's button AButton (of three in one row), a little right of its glyph.
  void ClickButton(int32_t ARow, int32_t AButton) {
    const RECT r = Cell(ARow, Mode)->Bounds();
    const int32_t width = (r.right - r.left) / 3;
    const POINT p = View->Site()->ClientToScreen(POINT{r.left + width * AButton + 20, (r.top + r.bottom) / 2});
    headless::MouseMove(p.x, p.y);
    Idle();
    headless::MouseDown();
    Idle();
    headless::MouseUp();
    Idle();
  }
  String ModeOf(int AId) {
    TBookmark saved = Data->GetBookmark();
    Data->DisableControls();
    String r;
    if (Data->Locate("ID", Variant(AId), {})) r = Data->FieldByName("MODE")->AsString();
    Data->GotoBookmark(saved);
    Data->FreeBookmark(saved);
    Data->EnableControls();
    return r;
  }
  // Whether the keyboard focus is inside the open radio group (on one of its buttons).
  bool FocusInEditor() {
    TcxCustomRadioGroup* editor = Editor();
    if (!editor) return false;
    for (int32_t i = 0; i < editor->ButtonCount(); ++i)
      if (editor->Buttons(i)->Focused()) return true;
    return editor->Focused();
  }

  TdxMemData* Data = nullptr;
  TDataSource* Source = nullptr;
  TcxGrid* Grid = nullptr;
  TcxGridDBTableView* View = nullptr;
  TcxGridDBColumn* Mode = nullptr;
  TcxGridDBColumn* Name = nullptr;
  TcxCheckBox* Next = nullptr;
};

TEST_F(RadioGroupCellTest, AClickOnAButtonOfTheCellChoosesItAndPostsAtOnce) {
  // The press is replayed on the button under it, which chooses its item as it takes the focus; the value is
  // posted while the grid is still showing the editor, and the records renewed by the post are not touched.
  ClickButton(1, 2);
  EXPECT_EQ(Controller()->FocusedRecordIndex(), 1);
  EXPECT_EQ(Controller()->FocusedItem(), Mode);
  EXPECT_EQ(ModeOf(2), String("Проверка"));
  EXPECT_EQ(Data->State(), dsBrowse);
  EXPECT_EQ(ModeOf(1), String("Полная"));
  auto* painted = dynamic_cast<TcxCustomRadioGroupViewInfo*>(Cell(1, Mode)->EditViewInfo());
  ASSERT_NE(painted, nullptr);
  EXPECT_EQ(painted->ItemIndex, 2);
  // A click on another row's first button chooses there and leaves the first row's choice alone.
  ClickButton(3, 1);
  EXPECT_EQ(Controller()->FocusedRecordIndex(), 3);
  EXPECT_EQ(ModeOf(4), String("Данные"));
  EXPECT_EQ(ModeOf(2), String("Проверка"));
}

TEST_F(RadioGroupCellTest, ArrowsMoveAmongTheButtonsAndAnArrowTheGroupCannotUseGoesToTheGrid) {
  // The choice is written when the row is left.
  static_cast<TcxRadioGroupProperties*>(Mode->Properties())->SetImmediatePost(false);
  ClickButton(1, 1);
  // The editor stays open with the focus on the chosen button: the grid counts a focused button as its
  // editor having the keyboard.
  ASSERT_TRUE(Mode->Editing());
  ASSERT_NE(Editor(), nullptr);
  EXPECT_TRUE(Editor()->Buttons(1)->Focused());
  EXPECT_TRUE(Editor()->Focused());
  ASSERT_NE(Editor(), nullptr);
  ASSERT_EQ(Editor()->ItemIndex(), 1);
  struct Step {
    uint16_t Key;
    int32_t ItemIndex;
    const char* Stored;
  };
  // Left and right walk the row of buttons, choosing as they go; at an end the key does nothing.
  const Step steps[] = {{VK_RIGHT, 2, "Проверка"}, {VK_RIGHT, 2, "Проверка"}, {VK_LEFT, 1, "Данные"},
                        {VK_LEFT, 0, "Полная"},    {VK_LEFT, 0, "Полная"},    {VK_RIGHT, 1, "Данные"}};
  for (const Step& s : steps) {
    headless::KeyPress(s.Key);
    Idle();
    ASSERT_NE(Editor(), nullptr) << s.Key;
    EXPECT_EQ(Editor()->ItemIndex(), s.ItemIndex) << s.Key;
    EXPECT_TRUE(FocusInEditor()) << s.Key;
    EXPECT_EQ(Controller()->FocusedRecordIndex(), 1) << s.Key;
    EXPECT_EQ(VarToStr(Editor()->EditValue()), String(s.Stored)) << s.Key;
  }
  EXPECT_FALSE(Next->Focused());
  // One row of buttons: Down has no button below, so it goes on to the grid, which moves to the next row
  // and keeps what was chosen.
  headless::KeyPress(VK_DOWN);
  Idle();
  EXPECT_EQ(Controller()->FocusedRecordIndex(), 2);
  EXPECT_EQ(Controller()->FocusedItem(), Mode);
  EXPECT_EQ(ModeOf(2), String("Данные"));
  EXPECT_EQ(ModeOf(3), String("Полная"));
  EXPECT_FALSE(Next->Focused());
  headless::KeyPress(VK_UP);
  Idle();
  EXPECT_EQ(Controller()->FocusedRecordIndex(), 1);
}

TEST_F(RadioGroupCellTest, TabStaysWithTheGridAndMovesToTheNextCellWhenTheViewSaysSo) {
  static_cast<TcxRadioGroupProperties*>(Mode->Properties())->SetImmediatePost(false);
  ClickButton(0, 0);
  ASSERT_NE(Editor(), nullptr);
  // The buttons take Tab themselves, so the form does not move on to its next control.
  headless::KeyPress(VK_TAB);
  Idle();
  EXPECT_FALSE(Next->Focused());
  EXPECT_TRUE(FocusInEditor());
  EXPECT_EQ(Controller()->FocusedItem(), Mode);
  EXPECT_EQ(Editor()->ItemIndex(), 0);
  // With FocusCellOnTab the grid takes the Tab the group does not use: the next cell of the row.
  View->OptionsBehavior()->SetFocusCellOnTab(true);
  headless::KeyPress(VK_TAB);
  Idle();
  EXPECT_FALSE(Next->Focused());
  EXPECT_EQ(Controller()->FocusedRecordIndex(), 0);
  EXPECT_EQ(Controller()->FocusedItem(), Name);
  // Shift+Tab comes back to the radio group's cell.
  headless::KeyDown(VK_SHIFT);
  headless::KeyPress(VK_TAB);
  headless::KeyUp(VK_SHIFT);
  Idle();
  EXPECT_EQ(Controller()->FocusedItem(), Mode);
  EXPECT_FALSE(Next->Focused());
}

}  // namespace
}  // namespace grid_test

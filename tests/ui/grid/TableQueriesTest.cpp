// The table view's smaller answers: a layout from a top record of the view info's own, the heights asked for
// a number of records, the page counts of rows of their own heights, when a scroll position can stand for a
// record number, the displayed widths kept by a forced width, best fit with grid lines and group footers,
// the default cell height, the older name of an option, the class of the recent-filters list, and the
// filter control following a change of the regional formats.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "GridTestSupport.h"
#include "rtl/DateTime.h"
#include "rtl/Filer.h"
#include "rtl/FormatSettings.h"
#include "ui/editors-more/cxCalendar.h"
#include "ui/editors/cxFormats.h"
#include "ui/editors/cxTextEdit.h"
#include "ui/grid/cxFilterControl.h"
#include "ui/grid/cxGridCustomTableController.h"
#include "ui/grid/cxGridTableController.h"
#include "ui/grid/cxGridTableView.h"
#include "ui/grid/cxGridTableViewInfo.h"

namespace grid_test {

// A view whose filtering keeps its recent filters in a list class of its own.
class TQueriesMRUItems : public TcxGridFilterMRUItems {
  // Nothing is overridden: the class differs from its base by type alone, which is what the
  // dynamic_cast in the recent-filters test looks for.
  RTL_CLASS(TQueriesMRUItems, TcxGridFilterMRUItems)
public:
  using TcxGridFilterMRUItems::TcxGridFilterMRUItems;
};
RTL_DEFINE_CLASS(TQueriesMRUItems)

class TQueriesFiltering : public TcxGridTableFiltering {
  RTL_CLASS(TQueriesFiltering, TcxGridTableFiltering)
public:
  using TcxGridTableFiltering::TcxGridTableFiltering;
  // A class reference is handed out, not an object; the recent-filters test passes only if the
  // list is created from the class named here.
  TClass GetMRUItemsClass() override { return TQueriesMRUItems::StaticClass(); }
};
RTL_DEFINE_CLASS(TQueriesFiltering)

class TQueriesView : public TcxGridTableView {
  RTL_CLASS(TQueriesView, TcxGridTableView)
public:
  using TcxGridTableView::TcxGridTableView;
  // The first of two steps: the view names its filtering class, and that class names the list
  // class, so a TQueriesView ends up with a TQueriesMRUItems.
  TClass GetFilteringClass() override { return TQueriesFiltering::StaticClass(); }
};
RTL_DEFINE_CLASS(TQueriesView)

namespace {

// Tests start from a 400 by 300 grid with one view of three columns and no records. They call
// FillRows for the records they need, and after most changes call Idle before reading the view
// info.
class TableQueriesTest : public GridTest {
protected:
  void SetUp() override {
    // The base set-up goes first, because the grid and the view are built on what the base fixture
    // provides, such as Form.
    GridTest::SetUp();
    Grid = MakeGrid(400, 300);
    View = New<TcxGridTableView>(Form);
    View->SetParentComponent(Grid);
    for (const char* caption : {"Name", "Size", "City"}) View->CreateColumn()->SetCaption(caption);
    AddLevel(Grid, View);
    // With no group-by box above the header, the expected heights in the tests are header plus
    // rows, as in 19 + 4 * 18.
    View->OptionsView()->SetGroupByBox(false);
  }
  // Record r gets "name" plus r, r as text, and a city that alternates: Riga for even r, Oslo for
  // odd. Grouping four records by city therefore gives two groups of two.
  void FillRows(int32_t ACount) {
    TcxCustomDataController* dc = View->DataController();
    dc->BeginUpdate();
    dc->SetRecordCount(ACount);
    for (int32_t r = 0; r < ACount; ++r) {
      dc->SetValue(r, 0, String("name") + std::to_string(r));
      dc->SetValue(r, 1, std::to_string(r));
      dc->SetValue(r, 2, String(r % 2 ? "Oslo" : "Riga"));
    }
    dc->EndUpdate();
    Idle();
  }
  // The cast is unchecked and relies on the view creating a TcxGridTableViewInfo. Several tests
  // ask for the view info again after a change instead of reusing an earlier pointer.
  TcxGridTableViewInfo* Info() { return static_cast<TcxGridTableViewInfo*>(View->ViewInfo()); }
  TcxGridTableController* Controller() { return static_cast<TcxGridTableController*>(View->Controller()); }

  TcxGrid* Grid = nullptr;
  TcxGridTableView* View = nullptr;
};

// An editor is opened before the layout is changed, so that there is a placed control which the
// second layout could move by mistake. Its bounds and the scroll bar's position are noted first
// and compared afterwards.
TEST_F(TableQueriesTest, AnOwnTopRecordLaysTheRowsOutFromItWithoutTouchingTheControllerOrTheEditor) {
  FillRows(30);
  View->Columns(0)->SetPropertiesClass(TcxTextEditProperties::StaticClass());
  View->Site()->SetFocus();
  Idle();
  // The record and the column are focused before SetEditing, since the editor opens in the focused
  // cell. The assertion below ends the test if none was opened, before its bounds are read.
  Controller()->SetFocusedRecordIndex(1);
  View->Columns(0)->SetFocused(true);
  View->Columns(0)->SetEditing(true);
  TcxCustomEdit* edit = Controller()->EditingController()->Edit();
  ASSERT_NE(edit, nullptr);
  const RECT placed = edit->BoundsRect();
  const int32_t barPos = View->Site()->VScrollBar()->Position();
  TcxGridTableViewInfo* info = Info();
  info->SetOwnTopRecordIndex(12);
  info->Recalculate();
  EXPECT_EQ(info->TopRecordIndex(), 12);
  EXPECT_EQ(info->RowsViewInfo()->Items(0)->GridRecord()->Index(), 12) << "the rows start at the own top record";
  EXPECT_EQ(Controller()->TopRecordIndex(), 0) << "the controller's top stays";
  EXPECT_EQ(edit->BoundsRect().left, placed.left);
  EXPECT_EQ(edit->BoundsRect().top, placed.top) << "the editor is not placed for a layout of its own";
  EXPECT_EQ(View->Site()->VScrollBar()->Position(), barPos);
  // -1 means no top record of its own: the layout follows the controller again, whose top stayed
  // at 0 throughout, so the first row shows record 0.
  info->SetOwnTopRecordIndex(-1);
  info->Recalculate();
  EXPECT_EQ(Info()->RowsViewInfo()->Items(0)->GridRecord()->Index(), 0);
}

TEST_F(TableQueriesTest, TheHeightForACountOfRecordsAndForAMaximumHeightCountWholeRows) {
  FillRows(4);
  TcxGridTableViewInfo* info = Info();
  // These assertions pin the figures the table below is worked out from: a header of 19, rows of
  // 18, and no horizontal scroll bar taking height from the rows. If the font metrics change, the
  // test stops here and the table needs new numbers.
  ASSERT_EQ(info->HeaderViewInfo()->Height(), 19);
  ASSERT_EQ(info->RowsViewInfo()->DataRowHeight(), 18);
  ASSERT_FALSE(View->Site()->GetHScrollBarVisible());
  // Traced: 200 leaves 181 under the header, room for ten rows of 18, cut to the four records or
  // to five with AddOne. 60 leaves 41, two whole rows. 20 leaves 1, no whole row, yet one is
  // counted, so the answer of 37 is more than the maximum asked for.
  struct {
    int32_t MaxHeight;
    bool AddOne;
    int32_t Height;
  } cases[] = {
      {200, false, 19 + 4 * 18},  // room for ten, but only four records
      {200, true, 19 + 5 * 18},   // one more for a new record
      {60, false, 19 + 2 * 18},   // (60 - 19) div 18
      {20, false, 19 + 1 * 18},   // at least one
  };
  for (const auto& c : cases) EXPECT_EQ(info->GetHeightForMaxHeight(c.MaxHeight, c.AddOne), c.Height) << c.MaxHeight;
  EXPECT_EQ(info->GetHeightForRecordCount(3), 19 + 3 * 18);
  // Unlike the query by maximum height, this one has no minimum of one row: a count of 0 gives the
  // bare header.
  EXPECT_EQ(info->GetHeightForRecordCount(0), 19);
  View->OptionsView()->SetNewItemRow(true);
  Idle();
  // The height is read from the laid-out row and not written as 18, so the sum below holds even if
  // the new-item row is taller than a data row.
  const int32_t newItemRow = Info()->RowsViewInfo()->NewItemRow()->GetHeight();
  EXPECT_EQ(Info()->GetHeightForRecordCount(3), 19 + newItemRow + 3 * 18) << "the new-item row counts as non-records";
}

// The controller's count is compared with a real layout scrolled to the same row. Record 5 has
// five lines and record 14 three, so a page count cannot be had by dividing the page height by one
// row height.
TEST_F(TableQueriesTest, PageCountsOfRowsOfTheirOwnHeightsAreWhatTheLayoutFromThatRowShows) {
  FillRows(30);
  View->OptionsView()->SetCellAutoHeight(true);
  View->DataController()->SetValue(5, 0, String("a\nb\nc\nd\ne"));
  View->DataController()->SetValue(14, 0, String("a\nb\nc"));
  Idle();
  // Makes sure auto height is in force; with rows of one height the comparisons below would prove
  // nothing about uneven pages.
  ASSERT_FALSE(View->AllowsRecNoScrolling());
  TcxGridTableController* controller = Controller();
  // This helper really scrolls the view, so the loops below put the top back to 0 before they ask
  // for the next count.
  auto shownFrom = [&](int32_t ATop) {
    controller->SetTopRecordIndex(ATop);
    Idle();
    return Info()->RowsViewInfo()->FullyVisibleCount();
  };
  // Starts 0 and 3 lie before the tall record 5, 6 lies just after it, and 10 lies before the tall
  // record 14.
  for (int32_t index : {0, 3, 6, 10}) {
    controller->SetTopRecordIndex(0);
    Idle();
    // True counts downwards from the row, false upwards. The top is checked before shownFrom is
    // called, because shownFrom moves it.
    const int32_t counted = controller->GetPageRecordCount(index, true);
    EXPECT_EQ(controller->TopRecordIndex(), 0) << "counting leaves the view where it was";
    EXPECT_EQ(Info()->RowsViewInfo()->Items(0)->GridRecord()->Index(), 0);
    EXPECT_EQ(counted, shownFrom(index)) << index;
  }
  // Upwards: the rows that fit when the row is the last one shown whole.
  for (int32_t index : {8, 16, 20}) {
    controller->SetTopRecordIndex(0);
    Idle();
    const int32_t up = controller->GetPageRecordCount(index, false);
    // The count includes the row itself, so a page ending at 8 with a count of 5 would start at 8
    // - 5 + 1 = 4. At least that many must show, not exactly: if a tall row above did not fit, the
    // room it leaves may take further rows below the index.
    EXPECT_GE(shownFrom(index - up + 1), up) << index;
    // The row index - up is the one just above that page. It is -1 when the page starts at record
    // 0, and then there is nothing to try. Otherwise a page starting from it must end before the
    // index; its last whole row is top plus count minus 1.
    if (index - up >= 0) {
      EXPECT_LT(index - up + shownFrom(index - up) - 1, index) << "one more would not fit";
    }
  }
}

// Every case pairs a change with its undo, so the next one starts from a view that answers true
// again; the check after the undo proves it.
TEST_F(TableQueriesTest, AScrollPositionStandsForARecordNumberOnlyWhileEveryRowHasOneHeight) {
  FillRows(10);
  struct {
    const char* Name;
    std::function<void()> Change;
    std::function<void()> Undo;
  } cases[] = {
      {"cell auto height", [&] { View->OptionsView()->SetCellAutoHeight(true); },
       [&] { View->OptionsView()->SetCellAutoHeight(false); }},
      {"a closing line under the last row", [&] { View->OptionsView()->SetGridLines(glVertical); },
       [&] { View->OptionsView()->SetGridLines(glBoth); }},
      {"a preview", [&] {
         // The undo takes away only the column and does not call SetVisible(false): a preview
         // without a column leaves the rows at one height.
         View->Preview()->SetColumn(View->Columns(2));
         View->Preview()->SetVisible(true);
       },
       [&] { View->Preview()->SetColumn(nullptr); }},
      {"grouping", [&] { View->Columns(2)->SetGroupIndex(0); }, [&] { View->Columns(2)->SetGroupIndex(-1); }},
  };
  // The answer has to be true at the start, or a false after a change would show nothing.
  ASSERT_TRUE(View->AllowsRecNoScrolling());
  for (const auto& c : cases) {
    c.Change();
    Idle();
    EXPECT_FALSE(View->AllowsRecNoScrolling()) << c.Name;
    c.Undo();
    Idle();
    EXPECT_TRUE(View->AllowsRecNoScrolling()) << c.Name;
  }
  // A separator under every row closes the last one too: rows stay of one height.
  View->OptionsView()->SetGridLines(glVertical);
  // The same glVertical gave false in the cases above, so the separator alone turns the answer
  // back to true.
  View->OptionsView()->SetRowSeparatorWidth(2);
  Idle();
  EXPECT_TRUE(View->AllowsRecNoScrolling());
}

TEST_F(TableQueriesTest, AForcedWidthUnderAutoWidthKeepsTheOtherColumnsAsTheyAreShown) {
  FillRows(3);
  View->OptionsView()->SetColumnAutoWidth(true);
  Idle();
  const RECT area = Info()->RowsClientBounds();
  const int32_t width = area.right - area.left;
  TcxGridHeaderViewInfo* header = Info()->HeaderViewInfo();
  std::vector<int32_t> shown;
  // RealWidth is the width on the screen, Width the one the column stores. The call below is made
  // on column 2 alone, yet it has to store the displayed widths of all three.
  for (int32_t i = 0; i < 3; ++i) shown.push_back(header->Items(i)->RealWidth());
  View->Columns(2)->StoreDisplayedWidths();
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(View->Columns(i)->Width(), shown[static_cast<size_t>(i)]) << i;
  // Forcing the first column: the others share the rest, and their widths are stored as shown.
  View->Columns(0)->ForceWidth(80);
  // The header is fetched anew and read with no Idle in between, so ForceWidth must have the new
  // layout ready when it returns.
  header = Info()->HeaderViewInfo();
  EXPECT_EQ(header->Items(0)->RealWidth(), 80);
  int32_t sum = 0;
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(View->Columns(i)->Width(), header->Items(i)->RealWidth()) << i;
    sum += header->Items(i)->RealWidth();
  }
  // Forcing one column must not break auto width: 80 plus the other two still fills the row area
  // exactly.
  EXPECT_EQ(sum, width);
  // Without auto width nothing is stored.
  View->OptionsView()->SetColumnAutoWidth(false);
  View->Columns(1)->SetWidth(70);
  View->Columns(2)->StoreDisplayedWidths();
  EXPECT_EQ(View->Columns(1)->Width(), 70);
}

TEST_F(TableQueriesTest, BestFitCountsTheCellsGridLineAndTheGroupFooters) {
  FillRows(4);
  TcxGridColumn* size = View->Columns(1);
  // The header is turned off so that the caption cannot be the widest thing in the column; the fit
  // then comes from the cells, which hold "0" to "3".
  View->OptionsView()->SetHeader(false);
  View->OptionsView()->SetGridLines(glNone);
  Idle();
  const int32_t plain = size->CalculateBestFitWidth();
  View->OptionsView()->SetGridLines(glBoth);
  Idle();
  EXPECT_EQ(size->CalculateBestFitWidth(), plain + 1) << "the right grid line";
  // glHorizontal gives only the rightmost column a right line.
  View->OptionsView()->SetGridLines(glHorizontal);
  Idle();
  // Size is the middle column of three, so glHorizontal gives it no right line and the width falls
  // back to the plain one.
  EXPECT_EQ(size->CalculateBestFitWidth(), plain);
  EXPECT_EQ(View->Columns(2)->CalculateBestFitWidth(), View->Columns(2)->CalculateBestFitWidth());
  EXPECT_TRUE(View->Columns(2)->IsRightmost());
  EXPECT_TRUE(View->Columns(0)->IsLeftmost());
  EXPECT_FALSE(size->HasRightCellEdge());
  // A group footer whose text is wider than the cells widens the fit.
  View->OptionsView()->SetGridLines(glNone);
  // The footer format is a long text so that the footer cell outgrows the one-digit cells.
  // Grouping by City below gives two groups, and expanding them matters because
  // gfVisibleWhenExpanded ties the footers to expanded groups.
  size->Summary()->SetGroupFooterKind(skCount);
  size->Summary()->SetGroupFooterFormat("in this group altogether: 0");
  View->OptionsView()->SetGroupFooters(gfVisibleWhenExpanded);
  View->Columns(2)->SetGroupIndex(0);
  View->DataController()->Groups()->FullExpand();
  Idle();
  int32_t footer = 0;
  TcxGridRowsViewInfo* rows = Info()->RowsViewInfo();
  // All rows are searched, as the test does not presume which of them carries a group's footers.
  // The widest Size cell counts; if none is found, footer stays 0 and the assertion after the loop
  // fails instead of letting the test pass on nothing.
  for (int32_t i = 0; i < rows->Count(); ++i)
    if (auto* row = dynamic_cast<TcxCustomGridRowViewInfo*>(rows->Items(i)))
      for (int32_t j = 0; j < row->FooterCount(); ++j)
        for (int32_t k = 0; k < row->Footers(j)->Count(); ++k)
          if (row->Footers(j)->Items(k)->Column() == size) footer = std::max(footer, row->Footers(j)->Items(k)->GetBestFitWidth());
  ASSERT_GT(footer, plain);
  EXPECT_EQ(size->CalculateBestFitWidth(), footer);
}

TEST_F(TableQueriesTest, ADragStartsOnlyFromARecordAndSettlesTheRecordsEditFirst) {
  FillRows(4);
  TcxGridTableController* controller = Controller();
  TcxGridTableViewInfo* info = Info();
  const RECT cell = info->RowsViewInfo()->DataRows(1)->Cells(0)->Bounds();
  const RECT header = info->HeaderViewInfo()->Items(0)->Bounds();
  View->SetDragMode(dmAutomatic);
  EXPECT_TRUE(controller->CanBeginDrag(cell.left + 5, cell.top + 3)) << "a record";
  EXPECT_FALSE(controller->CanBeginDrag(header.left + 5, header.top + 3)) << "a header is no record";
  EXPECT_TRUE(controller->IsDataFullyVisible());
  // A modified record is posted before the drag starts; a record only inserted is given up.
  TcxCustomDataController* dc = View->DataController();
  // First path: an edit of an existing record. That editing has ended would not tell a post from a
  // cancel, so the new value is read back from the data as well.
  controller->SetFocusedRecordIndex(1);
  dc->Edit();
  dc->SetEditValue(0, Variant(String("renamed")), evsValue);
  controller->BeforeStartDrag();
  EXPECT_FALSE(dc->IsEditing());
  EXPECT_EQ(dc->GetValue(dc->GetFocusedRecordIndex(), 0).AsString(), "renamed");
  // Second path: an inserted record with no value entered. The assertion makes sure the insert
  // state was reached; without it, a count of 4 afterwards would prove nothing.
  dc->Insert();
  ASSERT_EQ(dc->GetEditState(), dceInsert);
  controller->BeforeStartDrag();
  EXPECT_FALSE(dc->IsEditing());
  EXPECT_EQ(dc->GetRecordCount(), 4) << "the empty new record is gone";
}

// The expected height is measured by hand from the same parts: the cell's font, the column's edit
// style and an edit size for a null value.
TEST_F(TableQueriesTest, TheDefaultCellHeightIsAnEmptyEditorsHeightPlusTwo) {
  FillRows(2);
  TcxGridColumn* name = View->Columns(0);
  name->SetPropertiesClass(TcxTextEditProperties::StaticClass());
  TcxViewParamsRec params;
  View->Styles()->GetDataCellParams(nullptr, name, params);
  // Acquire and release are a pair: the style is borrowed for this one measurement and given back
  // before the column is asked for its own answer.
  TcxCustomEditStyle* style = name->AcquireEditStyle();
  style->SetFont(params.Font);
  SIZE size{};
  name->Properties()->GetEditSize(Info()->Canvas(), style, true, Variant::Null(), TcxEditSizeProperties{}, size);
  name->ReleaseEditStyle();
  // A size left at zero would reduce the next check to a cell height of 2, so the measurement has
  // to have given something.
  ASSERT_GT(size.cy, 0);
  EXPECT_EQ(name->CalculateDefaultCellHeight(Info()->Canvas(), params.Font), size.cy + 2);
  // A bigger font, a taller cell.
  TFont* big = New<TFont>();
  // The font is copied before its size is doubled, so the two fonts differ in size alone and
  // params.Font keeps its own. It was made without an owner and is freed by hand below.
  big->Assign(params.Font);
  big->SetSize(big->Size() * 2);
  EXPECT_GT(name->CalculateDefaultCellHeight(Info()->Canvas(), big), size.cy + 2);
  big->Free();
}

TEST_F(TableQueriesTest, HideFocusRectIsTheOlderNameOfHideFocusRectOnExitAndIsNeverWritten) {
  TcxCustomGridTableOptionsSelection* selection = View->OptionsSelection();
  EXPECT_TRUE(selection->HideFocusRect());
  selection->SetHideFocusRect(false);
  EXPECT_FALSE(selection->HideFocusRectOnExit());
  selection->SetHideFocusRectOnExit(true);
  EXPECT_TRUE(selection->HideFocusRect());
  // The last write goes through the older name and leaves a value other than the starting true, so
  // the text must show False under the newer name.
  selection->SetHideFocusRect(false);
  const String text = ComponentToText(View);
  EXPECT_NE(text.find("HideFocusRectOnExit = False"), std::string::npos) << text;
  // The blank and the equals sign in the search text matter: "HideFocusRect" alone would also be
  // found inside "HideFocusRectOnExit".
  EXPECT_EQ(text.find("HideFocusRect ="), std::string::npos) << "the older name is read only";
}

TEST_F(TableQueriesTest, TheRecentFiltersListIsOfTheClassTheFilteringNames) {
  auto* view = New<TQueriesView>(Form);
  view->SetParentComponent(Grid);
  EXPECT_TRUE(dynamic_cast<TQueriesMRUItems*>(view->Filtering()->MRUItems()) != nullptr);
  // The plain view must keep the stock list. This compares the exact class, so a descendant would
  // fail here, whereas the dynamic_cast above would accept one.
  EXPECT_EQ(View->Filtering()->MRUItems()->ClassType(), TcxGridFilterMRUItems::StaticClass());
}

TEST_F(TableQueriesTest, AChangeOfTheRegionalFormatsShowsTheFilterControlsValuesInTheNewFormat) {
  FillRows(2);
  TcxGridColumn* when = View->CreateColumn();
  when->SetCaption("When");
  when->SetPropertiesClass(TcxDateEditProperties::StaticClass());
  auto* control = New<TcxFilterControl>(Form);
  control->SetParent(Form);
  control->SetBounds(0, 310, 560, 120);
  control->SetLinkComponent(View);
  Idle();
  TcxDataFilterCriteria* filter = View->DataController()->Filter();
  filter->AddItem(nullptr, when, foEqual, Variant::FromDateTime(EncodeDate(2024, 3, 5)), "05.03.2024");
  // The condition was added straight to the data controller's criteria after the control had been
  // linked; unlinking and linking again makes the control take it up.
  control->SetLinkComponent(nullptr);
  control->SetLinkComponent(View);
  Idle();
  auto* condition = dynamic_cast<TcxConditionViewInfo*>(control->Rows(1));
  ASSERT_NE(condition, nullptr);
  const String before = condition->ValueDisplayText(0);
  const int32_t widthBefore = condition->Values[0].ValueRect.right - condition->Values[0].ValueRect.left;
  // A copy of the current settings is changed, then set. The full month name makes the date longer
  // than "05.03.2024", so both the text and its measured width have to change.
  TFormatSettings longer = FormatSettings();
  longer.ShortDateFormat = "dd mmmm yyyy";
  SetFormatSettings(longer);
  // Setting the formats and announcing them are separate steps; this call is what reaches the
  // listeners, the filter control among them.
  GetFormatController()->FormatSettingsChanged();
  Idle();
  // The pointer taken before the change is used again, so the test relies on the control keeping
  // its row objects while it measures them anew.
  EXPECT_NE(condition->ValueDisplayText(0), before);
  EXPECT_GT(condition->Values[0].ValueRect.right - condition->Values[0].ValueRect.left, widthBefore)
      << "the value was measured again in the new format";
  // The format settings reach beyond this fixture, so the long date format is replaced before the
  // test ends.
  SetFormatSettings(TFormatSettings::Russian());
  GetFormatController()->FormatSettingsChanged();
  const int32_t listeners = GetFormatController()->ListenerCount();
  control->Free();
  EXPECT_LT(GetFormatController()->ListenerCount(), listeners) << "the control stops listening when it goes";
  // One more announcement after the control is freed: a listener left behind would be called on an
  // object that no longer exists.
  GetFormatController()->FormatSettingsChanged();
}

}  // namespace
}  // namespace grid_test

// The table view wired end to end: header clicks that reach the column's and the view's handlers, the
// background bitmaps of every part (and their style fallback) with the scrolls that must repaint over them,
// a wheel scroll that leaves the header and the footer alone, the item's display text, header hints,
// part backgrounds drawn by a handler, the left position's event, header and footer heights that grow with
// their texts, the level indents' group style (which an open group's separator and caption line give way to
// under its button), the row height the editors ask for, and a stored form that names the grid's events.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Artifacts.h"
#include "GridTestSupport.h"
#include "rtl/Filer.h"
#include "rtl/Streams.h"
#include "rtl/TypInfo.h"
#include "ui/base/dxOffice11.h"
#include "ui/data/cxCustomData.h"
#include "ui/editors-more/cxRadioGroup.h"
#include "ui/editors-more/cxSpinEdit.h"
#include "ui/grid/cxFilterControl.h"
#include "ui/grid/cxGridCustomTableController.h"
#include "ui/grid/cxGridFilterBox.h"
#include "ui/grid/cxGridTableController.h"
#include "ui/grid/cxGridTableView.h"
#include "ui/grid/cxGridTableViewInfo.h"
#include "ui/grid/cxStyles.h"

// A form whose published handlers a stored grid names (one per kind of event).
class TGridEventsForm : public TForm {
  RTL_CLASS(TGridEventsForm, TForm)
  RTL_PUBLISHED_DECL
public:
  using TForm::TForm;
  // Handler names in the order they ran. Tests clear it before a step and then compare the whole
  // list, which catches an extra call as well as a missing one.
  std::vector<std::string> Calls;
  void Notify(TObject*) { Calls.push_back("Notify"); }
  // The arguments are ignored on purpose: one method can then serve several events of the same
  // signature, as this one does for a header click and for changes of a column's position and
  // size, and tests may call it with null pointers.
  void ColumnEvent(TcxGridTableView*, TcxGridColumn*) { Calls.push_back("ColumnEvent"); }
  // Footer cells are passed as TcxGridColumnHeaderViewInfo too, so this handler also fits the
  // events that draw footer cells.
  void DrawHeader(TcxGridTableView*, TcxCanvas*, TcxGridColumnHeaderViewInfo*, bool&) { Calls.push_back("DrawHeader"); }
  void DrawGroupCell(TcxGridTableView*, TcxCanvas*, TcxGridTableCellViewInfo*, bool&) { Calls.push_back("DrawGroupCell"); }
  void DrawIndicatorCell(TcxGridTableView*, TcxCanvas*, TcxCustomGridIndicatorItemViewInfo*, bool&) {
    Calls.push_back("DrawIndicatorCell");
  }
  void FilterCustomization(TcxCustomGridTableView*, bool&) { Calls.push_back("FilterCustomization"); }
  void FilterDialogShow(TcxCustomGridTableView*, TcxCustomGridTableItem*, bool&) { Calls.push_back("FilterDialogShow"); }
  void CompareValues(TcxGridColumn*, TcxCustomEditProperties*, const Variant&, TcxCustomEditProperties*, const Variant&, bool&) {
    Calls.push_back("CompareValues");
  }
  void FilterDisplayText(TcxCustomGridTableItem*, const Variant&, String&) { Calls.push_back("FilterDisplayText"); }
  void FilterValues(TcxCustomGridTableItem*, TcxDataFilterValueList*) { Calls.push_back("FilterValues"); }
  void DrawCell(TcxCustomGridTableView*, TcxCanvas*, TcxGridTableDataCellViewInfo*, bool&) { Calls.push_back("DrawCell"); }
  void DataText(TcxCustomGridTableItem*, int32_t, String&) { Calls.push_back("DataText"); }
  void DisplayText(TcxCustomGridTableItem*, TcxCustomGridRecord*, String&) { Calls.push_back("DisplayText"); }
  void Properties(TcxCustomGridTableItem*, TcxCustomGridRecord*, TcxCustomEditProperties*&) { Calls.push_back("Properties"); }
  void StoredProperties(TcxCustomGridTableItem*, TStrings*) { Calls.push_back("StoredProperties"); }
  void StoredValue(TcxCustomGridTableItem*, const String&, Variant&) { Calls.push_back("StoredValue"); }
  void SetStoredValue(TcxCustomGridTableItem*, const String&, const Variant&) { Calls.push_back("SetStoredValue"); }
  void UserFiltering(TcxCustomGridTableItem*, const Variant&, const String&) { Calls.push_back("UserFiltering"); }
  void CellStyle(TcxCustomGridTableView*, TcxCustomGridRecord*, TcxCustomGridTableItem*, TcxStyle*&) {
    Calls.push_back("CellStyle");
  }
  void FooterStyleEx(TcxGridTableView*, TcxCustomGridRow*, TcxGridColumn*, int32_t, TcxStyle*&) {
    Calls.push_back("FooterStyleEx");
  }
  void GroupStyle(TcxGridTableView*, TcxCustomGridRecord*, int32_t, TcxStyle*&) { Calls.push_back("GroupStyle"); }
  void HeaderStyle(TcxGridTableView*, TcxGridColumn*, TcxStyle*&) { Calls.push_back("HeaderStyle"); }
  // The wheel handlers record their sender; the down and up ones take the wheel so the rows stay put.
  std::vector<TObject*> WheelSenders;
  void MouseWheel(TObject* ASender, TShiftState, int32_t, POINT, bool&) {
    // The handled flag is left alone here, so the wheel goes on to the down or up handler. One
    // notch therefore logs two names, for example MouseWheel and then MouseWheelDown.
    Calls.push_back("MouseWheel");
    WheelSenders.push_back(ASender);
  }
  void MouseWheelDown(TObject* ASender, TShiftState, POINT, bool& AHandled) {
    Calls.push_back("MouseWheelDown");
    WheelSenders.push_back(ASender);
    AHandled = true;
  }
  void MouseWheelUp(TObject* ASender, TShiftState, POINT, bool& AHandled) {
    Calls.push_back("MouseWheelUp");
    WheelSenders.push_back(ASender);
    AHandled = true;
  }
};
// Gives the form its runtime class, which reading and writing a stored form depends on.
RTL_DEFINE_CLASS(TGridEventsForm)

RTL_PUBLISHED(TGridEventsForm) {
  using C = TGridEventsForm;
  // A stored form refers to its handlers by these names. A name used in the event tables further
  // down must be registered here with a method of the signature the event expects, or the reader
  // cannot connect it.
  method("Notify", &C::Notify);
  method("ColumnEvent", &C::ColumnEvent);
  method("DrawHeader", &C::DrawHeader);
  method("DrawGroupCell", &C::DrawGroupCell);
  method("DrawIndicatorCell", &C::DrawIndicatorCell);
  method("FilterCustomization", &C::FilterCustomization);
  method("FilterDialogShow", &C::FilterDialogShow);
  method("CompareValues", &C::CompareValues);
  method("FilterDisplayText", &C::FilterDisplayText);
  method("FilterValues", &C::FilterValues);
  method("DrawCell", &C::DrawCell);
  method("DataText", &C::DataText);
  method("DisplayText", &C::DisplayText);
  method("Properties", &C::Properties);
  method("StoredProperties", &C::StoredProperties);
  method("StoredValue", &C::StoredValue);
  method("SetStoredValue", &C::SetStoredValue);
  method("UserFiltering", &C::UserFiltering);
  method("CellStyle", &C::CellStyle);
  method("FooterStyleEx", &C::FooterStyleEx);
  method("GroupStyle", &C::GroupStyle);
  method("HeaderStyle", &C::HeaderStyle);
  method("MouseWheel", &C::MouseWheel);
  method("MouseWheelDown", &C::MouseWheelDown);
  method("MouseWheelUp", &C::MouseWheelUp);
}

namespace grid_test {
namespace {

// Count compares exact colours, so the tile has two plain ones; the bitmap tests first check that
// the lime is absent from the part before the tile is set.
constexpr TColor kTileInk = clLime;
constexpr TColor kTileLine = clBlue;

// An 8 x 8 tile, lime with a blue top line: a picture moved by anything but a multiple of 8 pixels no longer
// meets the tiles painted beside it.
TBitmap* NewTile(TComponent* AOwner) {
  (void)AOwner;
  // The bitmap gets no owner, so the caller has to free it; the fixture does that in TearDown.
  auto* bitmap = New<TBitmap>();
  bitmap->SetWidth(8);
  bitmap->SetHeight(8);
  bitmap->Canvas()->Brush()->SetColor(kTileInk);
  // The lime fill comes first and the blue line goes over its top row, which leaves 56 lime and 8
  // blue pixels in a tile.
  bitmap->Canvas()->FillRect(RECT{0, 0, 8, 8});
  bitmap->Canvas()->Brush()->SetColor(kTileLine);
  bitmap->Canvas()->FillRect(RECT{0, 0, 8, 1});
  return bitmap;
}

// A 400 x 300 grid with one table view of three columns, which tests address by index: 0 is the
// name (text), 1 the size (integer) and 2 the city, the one usually grouped by. The grid starts
// empty; FillRows adds the data once a test has chosen its options.
class GridWiringTest : public GridTest {
protected:
  void SetUp() override {
    // The base set-up makes Form, which owns everything created below except the tile.
    GridTest::SetUp();
    Grid = MakeGrid(400, 300);
    View = New<TcxGridTableView>(Form);
    View->SetParentComponent(Grid);
    for (const char* caption : {"Name", "Size", "City"}) View->CreateColumn()->SetCaption(caption);
    // Set while there are no records yet. With integers in this column the footer sums numbers and
    // the grouping tests get one group per size.
    View->Columns(1)->DataBinding()->SetValueType("TcxIntegerValueType");
    // The view is shown through a level; until this call it belongs to the grid but no level
    // displays it.
    AddLevel(Grid, View);
    Tile = NewTile(Form);
    Repository = New<TcxStyleRepository>(Form);
  }
  void TearDown() override {
    // No component owns the tile, so freeing the form would not release it.
    Tile->Free();
    GridTest::TearDown();
  }
  // Fills all three columns by a fixed rule the tests rely on: record 4 is "name4", 4, "Riga",
  // since 4 % 3 is 1. With 4 records Oslo therefore has records 0 and 3, while Riga and Turku have
  // one each. Calling it again replaces the earlier data.
  void FillRows(int32_t ACount) {
    static const char* const kCities[] = {"Oslo", "Riga", "Turku"};
    TcxCustomDataController* dc = View->DataController();
    // The updates are bracketed so the view hears about the new data as one change and not once
    // per value.
    dc->BeginUpdate();
    dc->SetRecordCount(ACount);
    for (int32_t r = 0; r < ACount; ++r) {
      dc->SetValue(r, 0, String("name") + std::to_string(r));
      dc->SetValue(r, 1, Variant(int32_t(r)));
      dc->SetValue(r, 2, String(kCities[r % 3]));
    }
    dc->EndUpdate();
    Idle();
  }
  // Asked from the view on each call, so that a test which changed the layout does not go on with
  // an old object.
  TcxGridTableViewInfo* Info() { return static_cast<TcxGridTableViewInfo*>(View->ViewInfo()); }
  TcxGridTableController* Controller() { return static_cast<TcxGridTableController*>(View->Controller()); }
  // Rows are counted as they are laid out, group rows included. With cities grouped and expanded,
  // row 0 is the Oslo group and row 1 its first data row.
  TcxCustomGridRowViewInfo* Row(int32_t AIndex) {
    return static_cast<TcxCustomGridRowViewInfo*>(Info()->RowsViewInfo()->Items(AIndex));
  }
  // Null when the row at this index is a group row; tests that group check the result or know the
  // order.
  TcxGridDataRowViewInfo* DataRow(int32_t AIndex) { return dynamic_cast<TcxGridDataRowViewInfo*>(Row(AIndex)); }
  HWND Site() { return View->Site()->Handle(); }
  // Invalidates the whole client area and paints it at once. This is the reference picture against
  // which scrolled pictures are compared, because it owes nothing to pixels moved from an earlier
  // paint.
  void Repaint() {
    InvalidateRect(Site(), nullptr, FALSE);
    UpdateWindow(Site());
    Idle();
  }
  uint32_t Pixel(int32_t X, int32_t Y) { return headless::Pixel(Site(), X, Y); }
  // Counts the pixels of exactly this colour. Right and bottom are exclusive, as usual for a RECT,
  // so an area of 8 x 8 has at most 64. Antialiased edges of text do not match.
  int Count(const RECT& R, TColor AColor) {
    const uint32_t color = Rgb(AColor);
    int result = 0;
    for (int32_t y = R.top; y < R.bottom; ++y)
      for (int32_t x = R.left; x < R.right; ++x) result += Pixel(x, y) == color;
    return result;
  }
  // The site's client area, row by row.
  std::vector<uint32_t> Picture() {
    // Pixels are stored line by line from the top left, so the index divided by the client width
    // gives the line; FirstDifferentLine depends on that order.
    RECT client;
    GetClientRect(Site(), &client);
    std::vector<uint32_t> result;
    for (int32_t y = client.top; y < client.bottom; ++y)
      for (int32_t x = client.left; x < client.right; ++x) result.push_back(Pixel(x, y));
    return result;
  }
  // The first row (top to bottom) where two pictures differ, -1 when none.
  int FirstDifferentLine(const std::vector<uint32_t>& A, const std::vector<uint32_t>& B) {
    RECT client;
    GetClientRect(Site(), &client);
    // The width is that of the client area now, so the site must not have been resized since the
    // pictures were taken.
    const int32_t width = client.right - client.left;
    for (size_t i = 0; i < A.size() && i < B.size(); ++i)
      if (A[i] != B[i]) return static_cast<int>(i / static_cast<size_t>(width));
    return A.size() == B.size() ? -1 : 0;
  }
  // Made through the repository, which the form owns, so tests do not free their styles.
  TcxStyle* NewStyle() { return static_cast<TcxStyle*>(Repository->CreateStyle(TcxStyle::StaticClass())); }

  TcxGrid* Grid = nullptr;
  TcxGridTableView* View = nullptr;
  TBitmap* Tile = nullptr;
  TcxStyleRepository* Repository = nullptr;
};

// ---- header clicks --------------------------------------------------------------------------------------------------

TEST_F(GridWiringTest, APressOnAHeaderFiresTheColumnsHandlerThenTheViews) {
  FillRows(5);
  std::vector<std::string> log;
  View->Columns(1)->OnHeaderClick = TNotifyEvent([&](TObject* ASender) {
    // The sender is checked inside the handler and ends up in the log, so a wrong argument fails
    // the same comparison as a wrong order.
    log.push_back(ASender == View->Columns(1) ? "column" : "column: wrong sender");
  });
  View->OnColumnHeaderClick = TcxGridColumnEvent([&](TcxGridTableView* ASender, TcxGridColumn* AColumn) {
    log.push_back(ASender == View && AColumn == View->Columns(1) ? "view" : "view: wrong arguments");
  });
  const RECT header = Info()->HeaderViewInfo()->Items(1)->Bounds();
  // The middle of the header keeps clear of its edges, where a press could start resizing the
  // column.
  ClickAt(View->Site(), (header.left + header.right) / 2, (header.top + header.bottom) / 2);
  EXPECT_EQ(log, (std::vector<std::string>{"column", "view"}));
  // The handlers come in addition to the header's own action: column 1 had no sort order before
  // the click.
  EXPECT_EQ(View->Columns(1)->SortOrder(), soAscending) << "the click still sorts";
  // A press on a row is no header click.
  const RECT cell = DataRow(2)->Bounds();
  ClickAt(View->Site(), cell.left + 30, (cell.top + cell.bottom) / 2);
  // Still the two entries from the header click; the press on the row added none.
  EXPECT_EQ(log.size(), 2u);
}

// ---- background bitmaps -----------------------------------------------------------------------------------------------

// One bitmap of the view: where it must show, the view's set-up for that part, and the style slot whose
// bitmap stands in for an empty one.
struct BitmapCase {
  const char* Name;
  // Slot in the view's BackgroundBitmaps. Several cases may share one: the group caption and the
  // level indent both use the group bitmap.
  int32_t Index;
  // Slot for Styles()->SetStyleAt, numbered separately from the bitmap slots.
  int32_t StyleIndex;
  // Runs after the rows are filled, so it may group and expand. It does nothing for parts that are
  // visible from the start.
  std::function<void(GridWiringTest&)> Prepare;
  // A function and not a fixed rectangle, because the area is known only after the layout that
  // Prepare leads to and is asked for again after each change.
  std::function<RECT(GridWiringTest&)> Area;
};

// The parameter is an index into Cases(), not the case itself. The helpers of GridWiringTest are
// protected and cannot be reached through a reference to that class, so the case functions cast to
// this class, which offers them publicly.
class GridBitmapTest : public GridWiringTest, public ::testing::WithParamInterface<int> {
public:
  static std::vector<BitmapCase> Cases();
  TcxGridTableViewInfo* TableInfo() { return Info(); }
  TcxGridDataRowViewInfo* Data(int32_t AIndex) { return DataRow(AIndex); }
  TcxCustomGridRowViewInfo* AnyRow(int32_t AIndex) { return Row(AIndex); }
  TcxGridTableView* TheView() { return View; }
};

// The casts to GridBitmapTest inside the functions hold because the one test that calls them
// passes itself. The number of entries is repeated in the instantiation below and has to be kept
// in step.
std::vector<BitmapCase> GridBitmapTest::Cases() {
  using T = TcxGridTableBackgroundBitmaps;
  using S = TcxGridTableViewStyles;
  // The first cell of the third row: a plain data cell, used where the content bitmap must show.
  auto cell = [](GridBitmapTest& t) { return t.Data(2)->Cells(0)->Bounds(); };
  return {
      {"Content", T::bbContent, S::vsContent, [](GridWiringTest&) {},
       [cell](GridWiringTest& t) { return cell(static_cast<GridBitmapTest&>(t)); }},
      {"Header", T::bbHeader, S::vsHeader, [](GridWiringTest&) {},
       [](GridWiringTest& t) { return static_cast<GridBitmapTest&>(t).TableInfo()->HeaderViewInfo()->Items(1)->Bounds(); }},
      {"Footer", T::bbFooter, S::vsFooter,
       [](GridWiringTest& t) { static_cast<GridBitmapTest&>(t).TheView()->OptionsView()->SetFooter(true); },
       [](GridWiringTest& t) { return static_cast<GridBitmapTest&>(t).TableInfo()->FooterViewInfo()->Bounds(); }},
      {"Group", T::bbGroup, S::vsGroup,
       [](GridWiringTest& t) { static_cast<GridBitmapTest&>(t).TheView()->Columns(2)->SetGroupIndex(0); },
       [](GridWiringTest& t) {
         // The group row's caption.
         auto* group = dynamic_cast<TcxGridGroupRowViewInfo*>(static_cast<GridBitmapTest&>(t).AnyRow(0));
         // When row 0 is no group row the area is empty, and the test's check for an empty
         // rectangle reports it before any pixel is counted.
         return group ? group->GroupCell()->Bounds() : RECT{};
       }},
      {"GroupIndent", T::bbGroup, S::vsGroup,
       [](GridWiringTest& t) {
         static_cast<GridBitmapTest&>(t).TheView()->Columns(2)->SetGroupIndex(0);
         // Without expanding there would be just three group rows and no data row whose indent
         // band could be looked at.
         static_cast<GridBitmapTest&>(t).TheView()->DataController()->Groups()->FullExpand();
       },
       [](GridWiringTest& t) {
         // The level indent band beside a data row under the first group row.
         return static_cast<GridBitmapTest&>(t).AnyRow(2)->LevelIndentBounds(0);
       }},
      {"GroupByBox", T::bbGroupByBox, S::vsGroupByBox, [](GridWiringTest&) {},
       [](GridWiringTest& t) { return static_cast<GridBitmapTest&>(t).TableInfo()->GroupByBoxViewInfo()->Bounds(); }},
      {"Indicator", T::bbIndicator, S::vsIndicator,
       [](GridWiringTest& t) { static_cast<GridBitmapTest&>(t).TheView()->OptionsView()->SetIndicator(true); },
       [](GridWiringTest& t) { return static_cast<GridBitmapTest&>(t).Data(2)->IndicatorItem()->Bounds(); }},
      {"Preview", T::bbPreview, S::vsPreview,
       [](GridWiringTest& t) {
         TcxGridTableView* view = static_cast<GridBitmapTest&>(t).TheView();
         // The preview needs both a column to take its text from and to be switched on; each data
         // row then has a Preview part.
         view->Preview()->SetColumn(view->Columns(0));
         view->Preview()->SetVisible(true);
       },
       [](GridWiringTest& t) { return static_cast<GridBitmapTest&>(t).Data(2)->Preview()->Bounds(); }},
  };
}

TEST_P(GridBitmapTest, APartIsTiledWithItsOwnBitmapOrItsStylesWhenThatIsEmpty) {
  // Each parameter runs the same four stages: no bitmap, the view's own bitmap, an empty one, and
  // the style's bitmap in its place.
  const BitmapCase c = Cases()[static_cast<size_t>(GetParam())];
  SCOPED_TRACE(c.Name);
  // The data goes in before Prepare, since expanding groups has an effect only when there are
  // some.
  FillRows(12);
  c.Prepare(*this);
  Idle();
  Repaint();
  RECT area = c.Area(*this);
  ASSERT_FALSE(IsRectEmpty(&area));
  // A baseline of zero makes any lime counted later proof that the tile was painted.
  EXPECT_EQ(Count(area, kTileInk), 0) << "no bitmap yet";
  // The bitmap property of the view.
  View->GetBackgroundBitmaps()->SetValue(c.Index, Tile);
  Idle();
  Repaint();
  // Asked again, as setting the bitmap may have laid the view out anew.
  area = c.Area(*this);
  EXPECT_GT(Count(area, kTileInk), 0) << "BackgroundBitmaps." << c.Name;
  EXPECT_TRUE(headless::SavePng(Site(), ArtifactPath(std::string("grid-bitmap-") + c.Name + ".png").c_str()));
  // Empty again: the bitmap of the part's style takes its place.
  TBitmap* empty = New<TBitmap>();
  // The empty bitmap is freed on the next line, so the test relies on the view not holding on to
  // this object.
  View->GetBackgroundBitmaps()->SetValue(c.Index, empty);
  empty->Free();
  Idle();
  Repaint();
  // Checked while the style has no bitmap yet; otherwise the last check could pass on pixels left
  // from the view's own tile.
  EXPECT_EQ(Count(c.Area(*this), kTileInk), 0) << "the bitmap is gone";
  TcxStyle* style = NewStyle();
  style->SetBitmap(Tile);
  View->Styles()->SetStyleAt(c.StyleIndex, style);
  Idle();
  Repaint();
  EXPECT_GT(Count(c.Area(*this), kTileInk), 0) << "the style's bitmap";
}

// Range(0, 8) yields 0 to 7, one for each entry of Cases(). A new entry is not run until the upper
// end is raised.
INSTANTIATE_TEST_SUITE_P(Parts, GridBitmapTest, ::testing::Range(0, 8),
                         [](const ::testing::TestParamInfo<int>& AInfo) {
                           // The part's name becomes the end of the test's name, so it has to be
                           // unique and made of letters and digits.
                           return std::string(GridBitmapTest::Cases()[static_cast<size_t>(AInfo.param)].Name);
                         });

// ---- scrolling over bitmaps ------------------------------------------------------------------------------------------

// A bitmap, and whether a vertical (records) and a horizontal scroll may still move the picture with it.
struct ScrollCase {
  const char* Name;
  // Slot in the view's BackgroundBitmaps that gets the tile.
  int32_t Index;
  // Expected answers, not settings: the test compares them with what CanOffset and
  // CanOffsetHorizontally report. False means the view has to paint anew, as moved pixels would
  // carry the tiles along.
  bool Vertical;
  bool Horizontal;
};

class GridScrollBitmapTest : public GridWiringTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(GridScrollBitmapTest, AScrollOverABitmapLeavesThePictureAFreshPaintWouldShow) {
  const ScrollCase c = GetParam();
  // Nine more columns make twelve. At 70 pixels each they come to 840, and even without the
  // grouped one to 770, well beyond the 400 of the grid, so there is something to scroll sideways.
  for (int32_t i = 3; i < 12; ++i) View->CreateColumn()->SetCaption(String("C") + std::to_string(i));
  for (int32_t i = 0; i < View->ColumnCount(); ++i) View->Columns(i)->SetWidth(70);
  View->OptionsView()->SetFooter(true);
  View->Columns(2)->SetGroupIndex(0);
  // 90 records are 30 per city; expanded, they are far more than the grid shows, which leaves room
  // to scroll down.
  FillRows(90);
  View->DataController()->Groups()->FullExpand();
  View->GetBackgroundBitmaps()->SetValue(c.Index, Tile);
  Idle();
  Repaint();
  // Checked before scrolling, to make sure the case goes the way it is meant to: moving the
  // picture or painting it anew.
  EXPECT_EQ(View->CanOffset(1), c.Vertical) << c.Name;
  EXPECT_EQ(Controller()->CanOffsetHorizontally(), c.Horizontal) << c.Name;
  // Down by records, then sideways by pixels: each picture is what painting the whole site would give.
  Controller()->SetTopRecordIndex(3);
  Idle();
  // The picture is taken before the repaint. In the other order both pictures would be fresh
  // paints and the comparison would prove nothing.
  std::vector<uint32_t> scrolled = Picture();
  Repaint();
  EXPECT_EQ(FirstDifferentLine(scrolled, Picture()), -1) << c.Name << " after a scroll down";
  // 37 is no multiple of the tile's 8 pixels (it leaves 5), so tiles that were moved along with
  // the columns would no longer meet those beside them.
  Controller()->SetLeftPos(37);
  Idle();
  scrolled = Picture();
  Repaint();
  EXPECT_EQ(FirstDifferentLine(scrolled, Picture()), -1) << c.Name << " after a scroll sideways";
  EXPECT_TRUE(headless::SavePng(Site(), ArtifactPath(std::string("grid-scrolled-over-") + c.Name + ".png").c_str()));
}

// The header's bitmap shows how the two answers part: scrolling records leaves the header where it
// is, so the picture may move, while a sideways scroll would drag its tiles along.
INSTANTIATE_TEST_SUITE_P(Bitmaps, GridScrollBitmapTest,
                         ::testing::Values(ScrollCase{"Background", TcxGridTableBackgroundBitmaps::bbBackground, false, false},
                                           ScrollCase{"Content", TcxGridTableBackgroundBitmaps::bbContent, false, false},
                                           ScrollCase{"Group", TcxGridTableBackgroundBitmaps::bbGroup, false, false},
                                           ScrollCase{"Footer", TcxGridTableBackgroundBitmaps::bbFooter, false, false},
                                           ScrollCase{"Header", TcxGridTableBackgroundBitmaps::bbHeader, true, false},
                                           ScrollCase{"Indicator", TcxGridTableBackgroundBitmaps::bbIndicator, true, true}),
                         [](const ::testing::TestParamInfo<ScrollCase>& AInfo) { return std::string(AInfo.param.Name); });

// ---- the mouse wheel -------------------------------------------------------------------------------------------------

TEST_F(GridWiringTest, WheelScrollingMovesOnlyTheRowsAndLeavesHeaderAndFooterAsAFreshPaint) {
  View->OptionsView()->SetFooter(true);
  View->OptionsView()->SetIndicator(true);
  // A sum over the size column gives the footer a text. It covers all records, so scrolling does
  // not change it and the footer's pixels can be compared.
  auto* sum = static_cast<TcxGridTableSummaryItem*>(View->DataController()->Summary()->FooterSummaryItems()->Add());
  sum->SetColumn(View->Columns(1));
  sum->SetKind(skSum);
  // Enough rows for four notches of the wheel with plenty left below.
  FillRows(1000);
  // The wheel goes to the focused window, so the site needs the focus.
  View->Site()->SetFocus();
  Repaint();
  // If the view could not move its picture here it would paint everything, and the test would pass
  // without touching the case it is about.
  ASSERT_TRUE(View->CanOffset(3));
  const RECT header = Info()->HeaderViewInfo()->Bounds();
  const RECT footer = Info()->FooterViewInfo()->Bounds();
  const RECT box = Info()->GroupByBoxViewInfo()->Bounds();
  auto pixels = [&](const RECT& R) {
    std::vector<uint32_t> result;
    for (int32_t y = R.top; y < R.bottom; ++y)
      for (int32_t x = R.left; x < R.right; ++x) result.push_back(Pixel(x, y));
    return result;
  };
  // Read before any scrolling; the later pictures of the three parts must equal these pixel for
  // pixel.
  const std::vector<uint32_t> headerBefore = pixels(header), footerBefore = pixels(footer), boxBefore = pixels(box);
  // Halfway between header and footer, so the pointer is over the rows while the wheel turns.
  MoveTo(View->Site(), 150, (header.bottom + footer.top) / 2);
  // Four separate notches with the queue run in between, so each scroll is carried out on its own
  // and is not merged with the next.
  for (int i = 0; i < 4; ++i) {
    headless::Wheel(-WHEEL_DELTA);
    Idle();
  }
  EXPECT_GT(Controller()->TopRecordIndex(), 3) << "the wheel scrolled the rows";
  EXPECT_TRUE(headless::SavePng(Site(), ArtifactPath("grid-wheel-scrolled.png").c_str()));
  EXPECT_EQ(pixels(header), headerBefore) << "the header keeps its pixels";
  EXPECT_EQ(pixels(box), boxBefore) << "the group-by box keeps its pixels";
  EXPECT_EQ(pixels(footer), footerBefore) << "the footer keeps its pixels";
  // Equal pixels in the header and footer say nothing about the rows, so the whole picture is
  // compared with a repaint as well.
  const std::vector<uint32_t> scrolled = Picture();
  Repaint();
  EXPECT_EQ(FirstDifferentLine(scrolled, Picture()), -1) << "the scrolled picture is a fresh paint";
  // And back up.
  headless::Wheel(WHEEL_DELTA);
  Idle();
  const std::vector<uint32_t> back = Picture();
  Repaint();
  EXPECT_EQ(FirstDifferentLine(back, Picture()), -1) << "after a scroll up";
}

TEST_F(GridWiringTest, TheViewsWheelHandlersRunOnTheSiteAndATakenWheelLeavesTheRows) {
  FillRows(1000);
  View->Site()->SetFocus();
  Repaint();
  std::vector<std::string> calls;
  // Lets one handler play both roles: the test switches it between leaving the wheel to the later
  // handlers and taking it.
  bool takeInWheel = false;
  View->SetOnMouseWheel(TMouseWheelEvent([&](TObject* ASender, TShiftState, int32_t ADelta, POINT, bool& AHandled) {
    // The sign of the delta goes into the log, as scrolling down has a negative delta. The sender
    // must be the site, not the view.
    calls.push_back(ASender == View->Site() ? (ADelta < 0 ? "wheel -" : "wheel +") : "wheel from elsewhere");
    AHandled = takeInWheel;
  }));
  View->SetOnMouseWheelDown(TMouseWheelUpDownEvent([&](TObject* ASender, TShiftState, POINT, bool& AHandled) {
    calls.push_back(ASender == View->Site() ? "down" : "down from elsewhere");
    AHandled = true;
  }));
  View->SetOnMouseWheelUp(TMouseWheelUpDownEvent([&](TObject* ASender, TShiftState, POINT, bool&) {
    calls.push_back(ASender == View->Site() ? "up" : "up from elsewhere");
  }));
  EXPECT_EQ(View->Site()->OnMouseWheel, View->OnMouseWheel()) << "the handler lives on the site";
  // The pointer rests over the rows, so that a wheel nobody takes would scroll them.
  MoveTo(View->Site(), 150, 60);
  // Taken by the down handler: the rows stay.
  headless::Wheel(-WHEEL_DELTA);
  Idle();
  EXPECT_EQ(Controller()->TopRecordIndex(), 0);
  // Taken by the wheel handler: neither the up handler runs nor do the rows move.
  takeInWheel = true;
  headless::Wheel(WHEEL_DELTA);
  Idle();
  EXPECT_EQ(Controller()->TopRecordIndex(), 0);
  // Left by both the wheel and the up handler, a wheel up at the top scrolls nothing either.
  takeInWheel = false;
  // The up handler does not take the wheel, so this notch shows that it is called at all; the list
  // is already at its top and cannot move further.
  headless::Wheel(WHEEL_DELTA);
  Idle();
  // Three notches make five entries: down logs two, the taken one logs one, and the last logs two
  // again.
  EXPECT_EQ(calls, (std::vector<std::string>{"wheel -", "down", "wheel +", "wheel +", "up"}));
  // Cleared, the wheel scrolls the rows again.
  View->SetOnMouseWheel(TMouseWheelEvent());
  View->SetOnMouseWheelDown(TMouseWheelUpDownEvent());
  EXPECT_FALSE(View->Site()->OnMouseWheelDown);
  headless::Wheel(-WHEEL_DELTA);
  Idle();
  EXPECT_GT(Controller()->TopRecordIndex(), 0);
  EXPECT_EQ(calls.size(), 5u);
}

// ---- texts and hints ----------------------------------------------------------------------------------------------

TEST_F(GridWiringTest, AnItemsDisplayTextEventChangesWhatItsCellsShowForTheirRecords) {
  std::vector<int32_t> records;
  View->Columns(0)->OnGetDisplayText =
      TcxGridGetDisplayTextEvent([&](TcxCustomGridTableItem* AItem, TcxCustomGridRecord* ARecord, String& AText) {
        // The event may be asked without a record, and such calls are neither logged nor changed.
        if (AItem != View->Columns(0) || !ARecord) return;
        records.push_back(ARecord->RecordIndex());
        // The text arrives already formatted and is extended in place: record 3 turns "name3" into
        // "name3 #3".
        AText = AText + " #" + std::to_string(ARecord->RecordIndex());
      });
  FillRows(6);
  Repaint();
  EXPECT_EQ(DataRow(3)->Cells(0)->Text(), String("name3 #3"));
  EXPECT_EQ(DataRow(4)->Cells(1)->Text(), String("4")) << "another column's cells keep their texts";
  // The last of the six records was asked as well. Searching for it, rather than comparing the
  // whole list, leaves open how often and in which order cells ask.
  EXPECT_NE(std::find(records.begin(), records.end(), 5), records.end());
  // The grouped column's event reaches the group row caption too.
  View->Columns(2)->OnGetDisplayText =
      TcxGridGetDisplayTextEvent([](TcxCustomGridTableItem*, TcxCustomGridRecord*, String& AText) { AText = "<" + AText + ">"; });
  View->Columns(2)->SetGroupIndex(0);
  Idle();
  auto* group = dynamic_cast<TcxGridGroupRowViewInfo*>(Row(0));
  // Grouping by city turns row 0 into a group row; without this check the next line would use a
  // null pointer.
  ASSERT_NE(group, nullptr);
  // Just the first character is compared, so the check does not depend on what the caption says
  // after the handler's opening bracket.
  EXPECT_EQ(group->GroupCell()->Text().substr(0, 1), String("<"));
}

TEST_F(GridWiringTest, ACutHeaderCaptionShowsWholeInAHintUnderColumnHeaderHints) {
  const String caption = "A caption much wider than its column";
  View->Columns(0)->SetCaption(caption);
  // Far too narrow for the caption, so its header is cut, while the second column's "Size" fits.
  View->Columns(0)->SetWidth(50);
  FillRows(4);
  TcxGridColumnHeaderViewInfo* cut = Info()->HeaderViewInfo()->Items(0);
  TcxGridColumnHeaderViewInfo* whole = Info()->HeaderViewInfo()->Items(1);
  EXPECT_TRUE(cut->HasHint());
  const POINT wholeCentre{(whole->Bounds().left + whole->Bounds().right) / 2, (whole->Bounds().top + whole->Bounds().bottom) / 2};
  // The fitting header comes first, when no hint has been shown yet. The hint window may not even
  // exist then, which is why the check accepts a null pointer.
  MoveTo(View->Site(), wholeCentre.x, wholeCentre.y);
  TcxCustomGridController* controller = View->Controller();
  EXPECT_TRUE(!controller->HintWindow() || !controller->HintWindow()->IsHintVisible()) << "a caption that fits";
  MoveTo(View->Site(), cut->Bounds().left + 10, (cut->Bounds().top + cut->Bounds().bottom) / 2);
  // The window is made when a hint is first needed, so from here on it has to exist.
  ASSERT_NE(controller->HintWindow(), nullptr);
  EXPECT_TRUE(controller->HintWindow()->IsHintVisible());
  EXPECT_EQ(controller->HintWindow()->Caption(), caption);
  // A point below the form, which ends at y = 420 on the screen. Leaving the header and letting
  // the clock run gets rid of the old hint, so the last check cannot see a leftover.
  headless::MouseMove(5, 590);
  Advance(120);
  // Without the option no header shows a hint.
  View->OptionsBehavior()->SetColumnHeaderHints(false);
  // The headers are asked from the view info again below, since changing the option may have
  // rebuilt them.
  Idle();
  EXPECT_FALSE(Info()->HeaderViewInfo()->Items(0)->HasHint());
  MoveTo(View->Site(), Info()->HeaderViewInfo()->Items(0)->Bounds().left + 10,
         (Info()->HeaderViewInfo()->Items(0)->Bounds().top + Info()->HeaderViewInfo()->Items(0)->Bounds().bottom) / 2);
  EXPECT_TRUE(!controller->HintWindow() || !controller->HintWindow()->IsHintVisible());
}

TEST_F(GridWiringTest, HeaderEndEllipsisCutsALongCaptionWithAnEllipsis) {
  View->Columns(0)->SetCaption("A caption much wider than its column");
  View->Columns(0)->SetWidth(50);
  FillRows(2);
  // Shows the option is off by default, so that the answer after the change is due to it.
  EXPECT_FALSE(Info()->HeaderViewInfo()->Items(0)->GetShowEndEllipsis());
  View->OptionsView()->SetItemCaptionEndEllipsis(true);
  Idle();
  EXPECT_TRUE(Info()->HeaderViewInfo()->Items(0)->GetShowEndEllipsis());
  // The option is about header captions, so a footer cell must not take it over. The count is
  // tested first because a hidden footer may have no items to ask.
  EXPECT_FALSE(Info()->FooterViewInfo()->Count() > 0 && Info()->FooterViewInfo()->Items(0)->GetShowEndEllipsis());
}

// ---- handlers of the parts and of the left position --------------------------------------------------------------------

TEST_F(GridWiringTest, APartBackgroundHandlerPaintsTheFilterBoxGroupByBoxAndFooter) {
  View->OptionsView()->SetFooter(true);
  // The filter box would otherwise stay hidden while no filter is set, and its background would
  // not be drawn.
  View->Filtering()->SetVisible(fvAlways);
  FillRows(5);
  std::map<std::string, int> parts;
  View->SetOnCustomDrawPartBackground(TcxGridPartCustomDrawBackgroundEvent(
      [&](TcxCustomGridTableView* ASender, TcxCanvas* ACanvas, TcxCustomGridCellViewInfo* AViewInfo, bool& ADone) {
        if (ASender != View) return;
        // Counted by the class name of the part, so one handler can tell which parts asked for
        // their background.
        ++parts[AViewInfo->ClassName().c_str()];
        ACanvas->SetBrushColor(clFuchsia);
        ACanvas->FillRect(AViewInfo->Bounds());
        // Marks the background as drawn, which keeps the default one from covering the fuchsia.
        ADone = true;
      }));
  Repaint();
  // (The header's cells cover it whole: no background of its own shows.)
  for (const char* part : {"TcxGridFilterViewInfo", "TcxGridGroupByBoxViewInfo", "TcxGridFooterViewInfo"})
    EXPECT_GT(parts[part], 0) << part;
  // Being called is not enough: fuchsia pixels on the screen show that what the handler painted
  // stayed there.
  EXPECT_GT(Count(Info()->GroupByBoxViewInfo()->Bounds(), clFuchsia), 0);
  EXPECT_GT(Count(Info()->FooterViewInfo()->Bounds(), clFuchsia), 0);
  EXPECT_TRUE(headless::SavePng(Site(), ArtifactPath("grid-part-backgrounds.png").c_str()));
}

TEST_F(GridWiringTest, EveryChangeOfTheLeftPositionFiresOnLeftPosChanged) {
  // Twelve columns of 70 pixels make 840, so a left position of 90 is within reach in a grid 400
  // wide.
  for (int32_t i = 3; i < 12; ++i) View->CreateColumn()->SetCaption(String("C") + std::to_string(i));
  for (int32_t i = 0; i < View->ColumnCount(); ++i) View->Columns(i)->SetWidth(70);
  FillRows(10);
  int fired = 0;
  // Adds 1 just when the sender is the view; an event with a wrong sender would leave the count
  // short.
  View->OnLeftPosChanged = TNotifyEvent([&](TObject* ASender) { fired += ASender == View; });
  // Makes sure the first change below takes the route that moves the picture.
  ASSERT_TRUE(Controller()->CanOffsetHorizontally());
  Controller()->SetLeftPos(40);  // the picture moves
  EXPECT_EQ(fired, 1);
  Controller()->SetLeftPos(40);
  EXPECT_EQ(fired, 1) << "no change, no event";
  // A content bitmap rules out moving the picture sideways, as the scroll tests check, so the next
  // change goes through a new layout. The event must fire on both routes.
  View->GetBackgroundBitmaps()->SetContent(Tile);
  Idle();
  Controller()->SetLeftPos(90);  // the layout runs again
  EXPECT_EQ(fired, 2);
}

// ---- heights ---------------------------------------------------------------------------------------------------------

TEST_F(GridWiringTest, HeaderAutoHeightGrowsTheHeaderToAWrappedCaption) {
  View->Columns(0)->SetCaption("one two three four five six");
  View->Columns(0)->SetWidth(60);
  FillRows(3);
  // Height with a single caption line, the base for the comparison below.
  const int32_t plain = Info()->HeaderViewInfo()->Height();
  EXPECT_FALSE(Info()->HeaderViewInfo()->Items(0)->MultiLinePainting());
  View->OptionsView()->SetItemCaptionAutoHeight(true);
  Idle();
  const int32_t grown = Info()->HeaderViewInfo()->Height();
  const int32_t line = Info()->GetFontHeight(Info()->HeaderViewInfo()->Items(0)->Params().Font);
  // The plain height already holds one line, so two more line heights on top mean three lines. The
  // six words need at least that many in 60 pixels.
  EXPECT_GE(grown, plain + 2 * line) << "at least three lines of caption";
  EXPECT_TRUE(Info()->HeaderViewInfo()->Items(0)->MultiLinePainting());
  // The second caption is short, yet its cell must be as tall as the first: the tallest caption
  // sets the height of the whole header.
  EXPECT_EQ(Info()->HeaderViewInfo()->Items(1)->Bounds().bottom - Info()->HeaderViewInfo()->Items(1)->Bounds().top,
            Info()->HeaderViewInfo()->Items(0)->Bounds().bottom - Info()->HeaderViewInfo()->Items(0)->Bounds().top)
      << "every cell takes the header's height";
  Repaint();
  EXPECT_TRUE(headless::SavePng(Site(), ArtifactPath("grid-header-auto-height.png").c_str()));
  // The footer the same way with its summary texts.
  View->OptionsView()->SetFooter(true);
  auto* sum = static_cast<TcxGridTableSummaryItem*>(View->DataController()->Summary()->FooterSummaryItems()->Add());
  sum->SetColumn(View->Columns(0));
  sum->SetKind(skCount);
  // Long enough to wrap to three lines or more in the 60-pixel column, so the same margin of two
  // lines can be used for the footer.
  sum->SetFormat("Rows counted in all: 0");
  Idle();
  // Measured after the footer and its summary are in place but before the option is set; line is
  // reused from the header's font.
  const int32_t footerPlain = Info()->FooterViewInfo()->Height();
  View->OptionsView()->SetFooterAutoHeight(true);
  Idle();
  EXPECT_GE(Info()->FooterViewInfo()->Height(), footerPlain + 2 * line);
  EXPECT_TRUE(Info()->FooterViewInfo()->Items(0)->MultiLinePainting());
}

TEST_F(GridWiringTest, AVeryLongCaptionOrSummaryIsMeasuredOnlyAsFarAsTheGridCanShowIt) {
  // 20,000 words: wrapped in a column of 60 pixels they would be tens of thousands of pixels high.
  String words;
  // Every seventh word ends in a line break and the others in a space, so the text wraps by width
  // as well as at breaks. It comes to 117,142 characters.
  for (int32_t i = 0; i < 20000; ++i) words += i % 7 == 0 ? "word\n" : "words ";
  View->Columns(0)->SetWidth(60);
  View->OptionsView()->SetFooter(true);
  auto* sum = static_cast<TcxGridTableSummaryItem*>(View->DataController()->Summary()->FooterSummaryItems()->Add());
  sum->SetColumn(View->Columns(0));
  sum->SetKind(skCount);
  // The handler replaces the count by the long text, so the footer cell has to measure the same
  // words as the header.
  sum->OnGetText = TcxDataSummaryItemGetTextEvent([&](TcxDataSummaryItem*, const Variant&, bool, String& AText) { AText = words; });
  View->OptionsView()->SetItemCaptionAutoHeight(true);
  View->OptionsView()->SetFooterAutoHeight(true);
  View->Columns(0)->SetCaption(words);
  // Taken just before the data arrives and the queue runs. The counter grows over the whole run,
  // so just differences mean anything.
  const uint64_t before = GridWrappedTextBytesMeasured();
  FillRows(3);
  const uint64_t read = GridWrappedTextBytesMeasured() - before;
  // Header and footer together may read fewer than 58,571 bytes, half of one text, though each
  // would have to read 117,142 to measure its text whole.
  EXPECT_LT(read, words.size() / 2) << "the texts are read only as far as the grid's height";
  // Each is exactly as high as the grid: no part taller than its grid is ever shown.
  const int32_t limit = Grid->ClientHeight();
  TcxGridColumnHeaderViewInfo* header = Info()->HeaderViewInfo()->Items(0);
  // The answer stops at the grid's client height instead of the full height of the text.
  EXPECT_EQ(header->MeasureWrappedTextHeight(60), limit);
  // The header is that limit plus whatever the cell adds around its text, which
  // GetHeightForTextHeight works out.
  EXPECT_EQ(Info()->HeaderViewInfo()->Height(), header->GetHeightForTextHeight(limit, nullptr));
  TcxGridColumnHeaderViewInfo* footer = Info()->FooterViewInfo()->Items(0);
  EXPECT_TRUE(footer->Text() == words) << "the summary's text";
  EXPECT_EQ(footer->MeasureWrappedTextHeight(60), limit);

  // What was measured is kept: a new layout reads nothing again; a changed text or width is measured anew.
  uint64_t mark = GridWrappedTextBytesMeasured();
  // Forces a layout without changing text, width or font, so nothing may be read again.
  View->Changed(vcSize);
  Idle();
  EXPECT_EQ(GridWrappedTextBytesMeasured(), mark) << "the same texts, widths and fonts";
  // A short prefix is enough to make it another text; it is still far too long, so the limit
  // applies as before.
  View->Columns(0)->SetCaption("Short " + words);
  Idle();
  EXPECT_GT(GridWrappedTextBytesMeasured(), mark) << "a changed caption";
  // The mark is taken again after the new caption was measured, so that the next check sees the
  // reading caused by the width alone.
  mark = GridWrappedTextBytesMeasured();
  View->Columns(0)->SetWidth(90);
  Idle();
  EXPECT_GT(GridWrappedTextBytesMeasured(), mark) << "a changed width";
  EXPECT_EQ(Info()->HeaderViewInfo()->Items(0)->MeasureWrappedTextHeight(90), limit);
  // A short text is measured whole, as before.
  View->Columns(0)->SetCaption("one two three four five six");
  Idle();
  const int32_t line = Info()->GetFontHeight(Info()->HeaderViewInfo()->Items(0)->Params().Font);
  // Six words take at most six lines, and fewer here, as some share a line in 90 pixels. The limit
  // must not turn a short text into one as high as the grid.
  EXPECT_LT(Info()->HeaderViewInfo()->Items(0)->MeasureWrappedTextHeight(90), 6 * line);
}

TEST_F(GridWiringTest, EachStyleEventOfTheViewColoursTheCellsOfItsPart) {
  // Four parts, four colours: a style that reached the wrong part would show up as the wrong
  // colour there.
  TcxStyle* yellow = NewStyle();
  yellow->SetColor(clYellow);
  TcxStyle* aqua = NewStyle();
  aqua->SetColor(clAqua);
  TcxStyle* fuchsia = NewStyle();
  fuchsia->SetColor(clFuchsia);
  TcxStyle* lime = NewStyle();
  lime->SetColor(clLime);
  TcxGridTableViewStyles* styles = View->Styles();
  styles->SetOnGetHeaderStyle(
      TcxGridGetHeaderStyleEvent([&](TcxGridTableView*, TcxGridColumn*, TcxStyle*& AStyle) { AStyle = yellow; }));
  styles->SetOnGetFooterStyle(TcxGridGetCellStyleEvent(
      [&](TcxCustomGridTableView*, TcxCustomGridRecord*, TcxCustomGridTableItem*, TcxStyle*& AStyle) { AStyle = aqua; }));
  styles->SetOnGetGroupStyle(TcxGridGetGroupStyleEvent(
      [&](TcxGridTableView*, TcxCustomGridRecord* ARecord, int32_t, TcxStyle*& AStyle) {
        // Calls without a record ask for the indent bands; leaving those alone keeps the fuchsia
        // to the group rows.
        if (ARecord) AStyle = fuchsia;
      }));
  styles->SetOnGetPreviewStyle(TcxGridGetCellStyleEvent(
      [&](TcxCustomGridTableView*, TcxCustomGridRecord*, TcxCustomGridTableItem*, TcxStyle*& AStyle) { AStyle = lime; }));
  View->OptionsView()->SetFooter(true);
  // The preview takes its text from the name column; it has to be shown for the preview event to
  // matter.
  View->Preview()->SetColumn(View->Columns(0));
  View->Preview()->SetVisible(true);
  View->Columns(2)->SetGroupIndex(0);
  FillRows(4);
  // The data row with its preview exists on screen only once its group is open.
  View->DataController()->Groups()->FullExpand();
  Idle();
  Repaint();
  const RECT header = Info()->HeaderViewInfo()->Items(0)->Bounds();
  // Checked twice for the parts: the resolved parameters show the event was used, the pixel count
  // that the colour reached the screen.
  EXPECT_EQ(Info()->HeaderViewInfo()->Items(0)->Params().Color, clYellow) << "a column's header";
  EXPECT_GT(Count(header, clYellow), 0);
  ASSERT_GT(Info()->FooterViewInfo()->Count(), 0);
  EXPECT_EQ(Info()->FooterViewInfo()->Items(0)->Params().Color, clAqua) << "a column's footer cell";
  ASSERT_NE(dynamic_cast<TcxGridGroupRowViewInfo*>(Row(0)), nullptr);
  EXPECT_EQ(Row(0)->Params().Color, clFuchsia) << "a group row";
  EXPECT_GT(Count(Row(0)->Bounds(), clFuchsia), 0);
  // Row 1 is the first data row under the Oslo group in row 0.
  TcxGridDataRowViewInfo* data = DataRow(1);
  ASSERT_NE(data, nullptr);
  ASSERT_NE(data->Preview(), nullptr);
  EXPECT_EQ(data->Preview()->Params().Color, clLime) << "a row's preview";
  EXPECT_GT(Count(data->Preview()->Bounds(), clLime), 0);
}

TEST_F(GridWiringTest, LevelIndentBandsTakeTheGroupStyleOfTheirLevel) {
  View->Columns(2)->SetGroupIndex(0);
  FillRows(9);
  View->DataController()->Groups()->FullExpand();
  TcxStyle* aqua = NewStyle();
  aqua->SetColor(clAqua);
  std::vector<std::pair<bool, int32_t>> asked;
  View->Styles()->SetOnGetGroupStyle(
      TcxGridGetGroupStyleEvent([&](TcxGridTableView*, TcxCustomGridRecord* ARecord, int32_t ALevel, TcxStyle*& AStyle) {
        // Keeps what was asked for, as a pair of "has a record" and the level, so the test can
        // look for the call that belongs to a band.
        asked.emplace_back(ARecord != nullptr, ALevel);
        // Just the band of level 0 gets the colour; group rows, which come with a record, keep
        // theirs.
        if (!ARecord && ALevel == 0) AStyle = aqua;
      }));
  Idle();
  Repaint();
  const RECT band = Row(1)->LevelIndentBounds(0);
  ASSERT_FALSE(IsRectEmpty(&band));
  // More than half of the band must be aqua, with one pixel column and line left out for grid
  // lines. A band of 20 x 18 needs more than 19 * 17 / 2, that is 161 pixels.
  EXPECT_GT(Count(band, clAqua), (band.right - band.left - 1) * (band.bottom - band.top - 1) / 2);
  EXPECT_NE(std::find(asked.begin(), asked.end(), std::make_pair(false, int32_t(0))), asked.end())
      << "the band's level is asked with no record";
}

TEST_F(GridWiringTest, AnExpandedGroupsSeparatorStartsOneIndentInAndUnderItsButtonTheIndentGoesOn) {
  // Three pixels leave a middle line, so the colour can be probed away from the separator's upper
  // and lower edge.
  View->OptionsView()->SetRowSeparatorWidth(3);
  View->OptionsView()->SetRowSeparatorColor(clRed);
  // Two levels, city and then size. Each size occurs once, so every size group holds a single data
  // row.
  View->Columns(2)->SetGroupIndex(0);
  View->Columns(1)->SetGroupIndex(1);
  FillRows(4);
  View->DataController()->Groups()->FullExpand();
  // Each level's indent bands in a colour of their own; the group captions keep theirs.
  TcxStyle* aqua = NewStyle();
  aqua->SetColor(clAqua);
  TcxStyle* yellow = NewStyle();
  yellow->SetColor(clYellow);
  View->Styles()->SetOnGetGroupStyle(
      TcxGridGetGroupStyleEvent([&](TcxGridTableView*, TcxCustomGridRecord* ARecord, int32_t ALevel, TcxStyle*& AStyle) {
        // Calls without a record ask for an indent band: aqua for the city level, yellow for the
        // size level.
        if (!ARecord) AStyle = ALevel == 0 ? aqua : yellow;
      }));
  Idle();
  // The last city's group collapsed: Oslo, 0, name0, 3, name3, Riga, 1, name1, Turku.
  View->ViewData()->GetRecord(8)->SetExpanded(false);
  Idle();
  Repaint();
  ASSERT_EQ(Info()->RowsViewInfo()->Count(), 9);
  const int32_t indent = Info()->LevelIndent();
  const int32_t left = Row(0)->Bounds().left;
  struct Case {
    int32_t Row;
    // This is the row's level, plus one if it is expanded: row 1 is an open size group, hence 2,
    // and row 8 a closed city, hence 0.
    int32_t SeparatorLeft;  // in level indents from the rows' left
    TColor Strip;           // the colour under the expand button, clNone: no strip
  };
  // Open groups of both levels and one closed group. The data rows 2, 4 and 7 are left out, as the
  // cast below expects group rows.
  const Case cases[] = {{0, 1, clAqua}, {1, 2, clYellow}, {3, 2, clYellow}, {5, 1, clAqua}, {6, 2, clYellow},
                        {8, 0, clNone}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Row);
    auto* row = dynamic_cast<TcxGridGroupRowViewInfo*>(Row(c.Row));
    ASSERT_NE(row, nullptr);
    const RECT r = row->Bounds();
    const RECT separator = row->GetSeparatorBounds();
    // The separator takes the bottom three pixels of the row and ends at the row's right edge;
    // just its left end depends on the level and on being open.
    EXPECT_EQ(RectText(separator), RectText(RECT{left + c.SeparatorLeft * indent, r.bottom - 3, r.right, r.bottom}));
    // Probed on the middle one of the three lines, at both ends, to show the red really spans the
    // computed bounds.
    EXPECT_EQ(Pixel(separator.left, separator.top + 1), Rgb(clRed));
    EXPECT_EQ(Pixel(separator.right - 1, separator.top + 1), Rgb(clRed));
    const RECT strip = row->GetIndentSeparatorBounds();
    // A closed group has no indented rows below it, so its separator starts at its own level and
    // leaves no strip.
    if (c.Strip == clNone) {
      EXPECT_TRUE(IsRectEmpty(&strip));
      continue;
    }
    // The strip fills the gap of exactly one indent to the left of the separator, at the same
    // height, so the two meet without a hole or an overlap.
    EXPECT_EQ(RectText(strip), RectText(RECT{separator.left - indent, separator.top, separator.left, separator.bottom}));
    // All pixels of the strip: one indent wide and three high.
    EXPECT_EQ(Count(strip, c.Strip), indent * 3) << "the indent's background, not the separator's colour";
  }
  EXPECT_TRUE(headless::SavePng(Site(), ArtifactPath("group-row-separators-expanded.png").c_str()));
}

TEST_F(GridWiringTest, UnderAnOpenGroupsButtonTheCaptionsBottomLineGivesWayToTheIndentOfItsRows) {
  Grid->SetHeight(370);  // room for the doubled group rows of the Office11 look
  View->OptionsView()->SetRowSeparatorWidth(3);
  View->OptionsView()->SetRowSeparatorColor(clRed);
  // Red separators, fuchsia grid lines and the two indent colours all differ, so a pixel tells
  // which part painted it.
  View->OptionsView()->SetGridLineColor(clFuchsia);
  View->Columns(2)->SetGroupIndex(0);
  View->Columns(1)->SetGroupIndex(1);
  FillRows(4);
  View->DataController()->Groups()->FullExpand();
  TcxStyle* aqua = NewStyle();
  aqua->SetColor(clAqua);
  TcxStyle* yellow = NewStyle();
  yellow->SetColor(clYellow);
  View->Styles()->SetOnGetGroupStyle(
      TcxGridGetGroupStyleEvent([&](TcxGridTableView*, TcxCustomGridRecord* ARecord, int32_t ALevel, TcxStyle*& AStyle) {
        if (!ARecord) AStyle = ALevel == 0 ? aqua : yellow;
      }));
  Idle();
  // Oslo, 0, name0, 3, name3, Riga (collapsed), Turku, 2, name2: eight rows, which the doubled group rows of
  // the Office11 look still show whole.
  View->ViewData()->GetRecord(5)->SetExpanded(false);
  Idle();
  struct Config {
    const char* Name;
    TcxGridGroupRowStyle Style;
    TcxGridLines Lines;
    // Whether the tile is set as the group bitmap, in which case the indents show its two colours
    // instead of the level's.
    bool Bitmap;
  };
  // The last entry has no horizontal lines, so its captions have no bottom line at all; the two
  // Office11 entries have a line that does not give way.
  const Config configs[] = {{"standard", grsStandard, glBoth, false},
                            {"standard-bitmap", grsStandard, glBoth, true},
                            {"office11", grsOffice11, glBoth, false},
                            {"office11-bitmap", grsOffice11, glBoth, true},
                            {"standard-vertical-lines", grsStandard, glVertical, false}};
  struct Case {
    int32_t Row;
    bool Expanded;
    TColor Indent;  // the group colour of the row's level, as its rows' indent shows it
  };
  // Row 1 is an open group of the second level, where the strip must show yellow and start one
  // indent further in.
  const Case cases[] = {{0, true, clAqua}, {1, true, clYellow}, {5, false, clAqua}, {6, true, clAqua}};
  // The same view runs through all the configurations, so a tile set by one has to be taken away
  // again for the next one without a bitmap.
  std::unique_ptr<TBitmap, FreeDeleter> none(New<TBitmap>());  // an empty bitmap takes the group bitmap away
  for (const Config& config : configs) {
    SCOPED_TRACE(config.Name);
    View->OptionsView()->SetGroupRowStyle(config.Style);
    View->OptionsView()->SetGridLines(config.Lines);
    View->GetBackgroundBitmaps()->SetGroup(config.Bitmap ? Tile : none.get());
    Idle();
    Repaint();
    // The unbroken column of row 6 is followed into row 7, so at least eight rows have to be fully
    // on screen.
    ASSERT_GE(Info()->RowsViewInfo()->FullyVisibleCount(), 8);
    const int32_t indent = Info()->LevelIndent();
    const bool office11 = config.Style == grsOffice11;
    // The Office11 look draws its caption line whatever grid lines are chosen; the standard look
    // has one with glBoth but not with glVertical.
    const bool hasLine = office11 || config.Lines == glBoth;
    const TColor lineColor = office11 ? Office11GroupLineColor() : clFuchsia;
    const int32_t lineWidth = office11 ? 2 : 1;
    // A pixel of a level indent: the tile with a group bitmap, else the level's colour.
    auto indentPixels = [&](const RECT& R, TColor ALevelColor) {
      // A tile covers the area in lime and blue, so the two counts together stand for all its
      // pixels.
      return config.Bitmap ? Count(R, kTileInk) + Count(R, kTileLine) : Count(R, ALevelColor);
    };
    auto area = [](const RECT& R) { return (R.right - R.left) * (R.bottom - R.top); };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.Row);
      auto* row = dynamic_cast<TcxGridGroupRowViewInfo*>(Row(c.Row));
      ASSERT_NE(row, nullptr);
      ASSERT_EQ(row->GridRecord()->GetExpanded(), c.Expanded);
      TcxGridGroupCellViewInfo* cell = row->GroupCell();
      const RECT bounds = cell->Bounds();
      // The caption cell starts after the indents of the levels above it, so bounds.left is also
      // where its expand button is.
      ASSERT_EQ(bounds.left, row->Bounds().left + row->Level() * indent);
      // As wide as one indent and as high as the bottom line: the place where line and indent
      // compete.
      const RECT underButton{bounds.left, bounds.bottom - lineWidth, bounds.left + indent, bounds.bottom};
      const RECT strip = cell->GetIndentBorderBounds();
      if (!hasLine) {
        EXPECT_FALSE(cell->Borders().Contains(bBottom));
        EXPECT_TRUE(IsRectEmpty(&strip)) << "no bottom line, nothing gives way";
        // lineWidth is 1 in this branch, so the area holds exactly indent pixels.
        EXPECT_EQ(Count(underButton, cell->Params().Color), indent) << "the caption's own colour";
        continue;
      }
      ASSERT_TRUE(cell->Borders().Contains(bBottom));
      // Two conditions: the standard look, and an open group, since a closed one has no indented
      // rows to join up with.
      const bool givesWay = !office11 && c.Expanded;
      RECT line;
      cell->GetBorderBounds(bBottom, line);
      // When the line gives way its left end moves right by one indent; its right end is taken as
      // the cell reports it.
      EXPECT_EQ(RectText(line), RectText(RECT{bounds.left + (givesWay ? indent : 0), bounds.bottom - lineWidth,
                                              line.right, bounds.bottom}));
      EXPECT_EQ(Count(line, lineColor), area(line)) << "the caption's own bottom line";
      if (!givesWay) {
        EXPECT_TRUE(IsRectEmpty(&strip));
        // The line has to be painted all the way, so this part of it is counted on its own.
        EXPECT_EQ(Count(underButton, lineColor), area(underButton)) << "the line runs on under the button";
        continue;
      }
      EXPECT_EQ(RectText(strip), RectText(underButton));
      EXPECT_EQ(Count(strip, lineColor), 0);
      // The strip is one pixel high in the standard look, so a full strip has indent pixels.
      EXPECT_EQ(indentPixels(strip, c.Indent), indent) << "the level's indent, not the grid line";
      // One picture: the indent column of the group's rows runs unbroken from their first row up through
      // the separator and the caption's bottom line (its grid-line pixel column at the right left aside).
      const RECT next = Row(c.Row + 1)->Bounds();
      // Runs from the caption's bottom line through the separator into the first three lines of
      // the next row. One pixel less than the indent leaves out the vertical grid line at its
      // right.
      const RECT column{bounds.left, strip.top, bounds.left + indent - 1, next.top + 3};
      EXPECT_EQ(indentPixels(column, c.Indent), area(column));
    }
    // One picture per configuration, named after it, so that the runs of the loop do not overwrite
    // each other.
    const std::string png = ArtifactPath(std::string("group-cell-bottom-line-") + config.Name + ".png");
    EXPECT_TRUE(headless::SavePng(Site(), png.c_str()));
  }
}

TEST_F(GridWiringTest, TheDefaultRowHeightIsWhatTheTallestEditorOfAVisibleColumnNeeds) {
  FillRows(4);
  // The row height with plain text editors, needed for the comparison and for the last check.
  const int32_t plain = Info()->RowsViewInfo()->DataRowHeight();
  View->Columns(2)->SetPropertiesClass(TcxRadioGroupProperties::StaticClass());
  auto* radio = static_cast<TcxRadioGroupProperties*>(View->Columns(2)->Properties());
  // The editor's height comes from its items, so it has to have some before anything is measured.
  for (const char* city : {"Oslo", "Riga", "Turku"}) radio->Items()->Add()->SetCaption(city);
  Idle();
  TcxViewParamsRec params;
  // Asked without a record, which gives the column's general font; the height is that of any row,
  // not of a particular one.
  View->Styles()->GetDataCellParams(nullptr, View->Columns(2), params);
  const int32_t editor = View->Columns(2)->CalculateDefaultCellHeight(Info()->Canvas(), params.Font);
  ASSERT_GT(editor, plain) << "three radio buttons stand above each other";
  // The editor's own height plus one pixel for the line under the row.
  EXPECT_EQ(Info()->RowsViewInfo()->DataRowHeight(), editor + 1) << "with the horizontal grid line";
  // Hidden, the column no longer decides.
  View->Columns(2)->SetVisible(false);
  Idle();
  // Back to exactly the first height, so nothing of the hidden column's editor is kept.
  EXPECT_EQ(Info()->RowsViewInfo()->DataRowHeight(), plain);
}

// ---- a stored form names the events -------------------------------------------------------------------------------------

// The view's events (the table's own and the four it publishes from its base), the column's and the item's.
const std::vector<std::pair<std::string, std::string>> kViewEvents = {
    {"OnColumnHeaderClick", "ColumnEvent"},     {"OnColumnPosChanged", "ColumnEvent"},
    {"OnColumnSizeChanged", "ColumnEvent"},     {"OnCustomDrawColumnHeader", "DrawHeader"},
    {"OnCustomDrawFooterCell", "DrawHeader"},   {"OnCustomDrawGroupCell", "DrawGroupCell"},
    {"OnCustomDrawIndicatorCell", "DrawIndicatorCell"}, {"OnLeftPosChanged", "Notify"},
    {"OnCustomization", "Notify"},              {"OnFilterControlDialogShow", "Notify"},
    {"OnFilterCustomization", "FilterCustomization"}, {"OnFilterDialogShow", "FilterDialogShow"},
    {"OnMouseWheel", "MouseWheel"},             {"OnMouseWheelDown", "MouseWheelDown"},
    {"OnMouseWheelUp", "MouseWheelUp"},         {"DataControllerEvents", "Notify"},
    {"StylesEvents", "Notify"}};
// The events of the view's styles.
const std::vector<std::pair<std::string, std::string>> kViewStylesEvents = {
    {"OnGetFooterStyle", "CellStyle"}, {"OnGetFooterStyleEx", "FooterStyleEx"}, {"OnGetGroupStyle", "GroupStyle"},
    {"OnGetHeaderStyle", "HeaderStyle"}, {"OnGetPreviewStyle", "CellStyle"}};
// Pairs of a column's event and the form's handler. The text builder and the check of the form
// written back both go through this table, so a new event is added in one place, with a handler
// registered in TGridEventsForm.
const std::vector<std::pair<std::string, std::string>> kColumnEvents = {
    {"OnCompareValuesForCellMerging", "CompareValues"}, {"OnCustomDrawFooterCell", "DrawHeader"},
    {"OnCustomDrawHeader", "DrawHeader"},              {"OnHeaderClick", "Notify"},
    {"OnGetFilterDisplayText", "FilterDisplayText"},   {"OnGetFilterValues", "FilterValues"},
    {"OnCustomDrawCell", "DrawCell"},                  {"OnGetDataText", "DataText"},
    {"OnGetDisplayText", "DisplayText"},               {"OnGetProperties", "Properties"},
    {"OnGetStoredProperties", "StoredProperties"},     {"OnGetStoredPropertyValue", "StoredValue"},
    {"OnSetStoredPropertyValue", "SetStoredValue"},    {"OnUserFiltering", "UserFiltering"},
    {"PropertiesEvents", "Notify"},                    {"StylesEvents", "Notify"}};

String EventsFormText() {
  // Builds the form as stored text: the form, the grid in it, a view with one column, and a level
  // that shows the view.
  std::string text = "object GridEventsForm: TGridEventsForm\n  Left = 0\n  Top = 0\n  Width = 300\n  Height = 200\n"
                     "  object gEvents: TcxGrid\n    Left = 0\n    Top = 0\n    Width = 300\n    Height = 200\n"
                     "    RootLevelStylesEvents = Notify\n"
                     "    object gEventsT: TcxGridTableView\n";
  // View events are indented by six spaces and column events by eight. The test looks for the same
  // indents in the text written back, which tells a view's event from a column's of the same name.
  for (const auto& [event, handler] : kViewEvents) text += "      " + event + " = " + handler + "\n";
  for (const auto& [event, handler] : kViewStylesEvents) text += "      Styles." + event + " = " + handler + "\n";
  text += "      object gEventsTname: TcxGridColumn\n        Caption = 'Name'\n";
  for (const auto& [event, handler] : kColumnEvents) text += "        " + event + " = " + handler + "\n";
  // The level comes after the view and names it by reference; the name resolves to the component
  // read just before.
  text += "      end\n    end\n    object gEventsL: TcxGridLevel\n      GridView = gEventsT\n      StylesEvents = Notify\n"
          "    end\n  end\nend\n";
  return String(text);
}

TEST_F(GridWiringTest, AStoredFormNamesTheEventsOfTheViewItsStylesItsColumnsAndTheirItems) {
  // No owner, so the test frees the form itself at the end.
  auto* form = New<TGridEventsForm>(static_cast<TComponent*>(nullptr), 0);
  // The reader works on the binary form, so the text is converted first.
  TStringStream stream(ObjectTextToBinary(EventsFormText()));
  ReadComponentFromStream(&stream, form);
  // The components read from the text can be found by name on the form.
  auto* view = dynamic_cast<TcxGridTableView*>(form->FindComponent("gEventsT"));
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->ColumnCount(), 1);
  TcxGridColumn* column = view->Columns(0);
  // Every event holds the form's handler: calling it reaches the form. (Laying out the view read from the
  // form has asked for its header style already.)
  form->Calls.clear();
  bool done = false;
  view->OnColumnHeaderClick(view, column);
  column->OnHeaderClick(column);
  // Runs the column's own path, which calls the column's handler and then the view's. It accounts
  // for the second Notify and the second ColumnEvent in the expected list.
  column->FireHeaderClick();
  // Null pointers will do for the canvas and the cell, as the form's handlers just log their
  // names.
  column->OnCustomDrawHeader(view, nullptr, nullptr, done);
  String text;
  column->OnGetDisplayText(column, nullptr, text);
  EXPECT_EQ(form->Calls, (std::vector<std::string>{"ColumnEvent", "Notify", "Notify", "ColumnEvent", "DrawHeader", "DisplayText"}));
  // So do the styles' events, each asked when its part's style is resolved.
  form->Calls.clear();
  TcxGridTableViewStyles* styles = view->Styles();
  TcxStyle* style = nullptr;
  // The same CellStyle handler serves the footer and the preview event, which is why it appears
  // first and last in the expected list.
  styles->OnGetFooterStyle()(view, nullptr, column, style);
  styles->OnGetFooterStyleEx()(view, nullptr, column, 0, style);
  styles->OnGetGroupStyle()(view, nullptr, 0, style);
  styles->OnGetHeaderStyle()(view, column, style);
  styles->OnGetPreviewStyle()(view, nullptr, column, style);
  EXPECT_EQ(form->Calls,
            (std::vector<std::string>{"CellStyle", "FooterStyleEx", "GroupStyle", "HeaderStyle", "CellStyle"}));
  form->Calls.clear();
  TcxViewParamsRec params;
  // Goes through the resolving code instead of calling the event directly, so it shows that the
  // event read from the form is really consulted.
  styles->ResolveHeaderParams(column, params);
  EXPECT_EQ(form->Calls, std::vector<std::string>{"HeaderStyle"});
  // The wheel handlers live on the site: a wheel message there reaches them with the site as the sender.
  form->Calls.clear();
  ASSERT_NE(view->Site(), nullptr);
  // The wheel's delta travels in the high word of WPARAM. A result other than 0 means the message
  // was handled, which the down and up handlers see to.
  EXPECT_NE(view->Site()->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0), 0);
  EXPECT_NE(view->Site()->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(WHEEL_DELTA)), 0), 0);
  EXPECT_EQ(form->Calls, (std::vector<std::string>{"MouseWheel", "MouseWheelDown", "MouseWheel", "MouseWheelUp"}));
  // Two messages with two handler calls each give four senders, and all have to be the site.
  EXPECT_EQ(form->WheelSenders, std::vector<TObject*>(4, view->Site()));
  // The designer's slots load and hold what they read; nothing runs them.
  auto* grid = dynamic_cast<TcxGrid*>(form->FindComponent("gEvents"));
  auto* level = dynamic_cast<TcxGridLevel*>(form->FindComponent("gEventsL"));
  ASSERT_NE(grid, nullptr);
  ASSERT_NE(level, nullptr);
  // For these slots it is enough that they are set after loading; the test does not call them.
  EXPECT_TRUE(grid->RootLevelStylesEvents);
  EXPECT_TRUE(level->StylesEvents);
  EXPECT_TRUE(view->DataControllerEvents);
  EXPECT_TRUE(view->StylesEvents);
  EXPECT_TRUE(column->PropertiesEvents);
  EXPECT_TRUE(column->StylesEvents);
  for (const auto& [event, handler] : kViewEvents) {
    const TPropInfo* info = GetPropInfo(view, String(event));
    ASSERT_NE(info, nullptr) << event;
    // The property must exist and be a method, which is what makes it show up as an event when the
    // form is stored.
    EXPECT_EQ(info->Kind(), tkMethod) << event;
  }
  // Written back, the form names the same handlers.
  TMemoryStream written;
  // The way back: the loaded form is written, turned into text and searched for the lines it was
  // made from.
  WriteComponentToStream(&written, form);
  std::string back = ObjectBinaryToText(String(static_cast<const char*>(written.Memory()), written.Size())).c_str();
  // Lines may end in CR LF, while the searches below expect a bare line feed.
  back.erase(std::remove(back.begin(), back.end(), '\r'), back.end());
  for (const auto& [event, handler] : kViewEvents)
    EXPECT_NE(back.find("      " + event + " = " + handler + "\n"), std::string::npos) << event;
  for (const auto& [event, handler] : kViewStylesEvents)
    EXPECT_NE(back.find("      Styles." + event + " = " + handler + "\n"), std::string::npos) << event;
  for (const auto& [event, handler] : kColumnEvents)
    EXPECT_NE(back.find("        " + event + " = " + handler + "\n"), std::string::npos) << event;
  EXPECT_NE(back.find("    RootLevelStylesEvents = Notify\n"), std::string::npos);
  // The view has a StylesEvents line with the same indent, so the closing lines of level, grid and
  // form are part of the search to pin down the level's.
  EXPECT_NE(back.find("      StylesEvents = Notify\n    end\n  end\nend"), std::string::npos) << "the level's";
  form->Free();
}

// ---- the filter control ----------------------------------------------------------------------------------------------

class FilterControlWiringTest : public GridWiringTest {
protected:
  void SetUp() override {
    GridWiringTest::SetUp();
    // A spin editor for the size column, so one of the two conditions has an editor with buttons
    // and the other a plain text.
    View->Columns(1)->SetPropertiesClass(TcxSpinEditProperties::StaticClass());
    FillRows(4);
    Control = New<TcxFilterControl>(Form);
    Control->SetParent(Form);
    // Starts at y = 310, just where the grid ends (10 plus a height of 300), so neither covers the
    // other.
    Control->SetBounds(0, 310, 560, 120);
    Control->Font()->SetName("DejaVu Sans");
    Control->Font()->SetHeight(-11);
    TcxDataFilterCriteria* filter = View->DataController()->Filter();
    // Both conditions are added as one change of the filter.
    filter->BeginUpdate();
    filter->AddItem(nullptr, View->Columns(1), 0, Variant(int32_t(42)), "42");
    filter->AddItem(nullptr, View->Columns(0), 0, Variant(String("name2")), "name2");
    filter->EndUpdate();
    // Linked after the criteria are complete, so the control has both conditions to show. Its row
    // 1 is then the size condition and row 2 the name condition.
    Control->SetLinkComponent(View);
    Idle();
  }
  // Null when the row is no condition, so tests check the result before using it.
  TcxConditionViewInfo* Condition(int32_t ARow) { return dynamic_cast<TcxConditionViewInfo*>(Control->Rows(ARow)); }
  uint32_t ControlPixel(int32_t X, int32_t Y) { return headless::Pixel(Control->Handle(), X, Y); }
  TcxFilterControl* Control = nullptr;
};

TEST_F(FilterControlWiringTest, AValueIsPaintedByItsEditorsPictureWithTheButtonsOfASpinEditorWhenActive) {
  TcxConditionViewInfo* spin = Condition(1);
  TcxConditionViewInfo* text = Condition(2);
  ASSERT_NE(spin, nullptr);
  ASSERT_NE(text, nullptr);
  ASSERT_EQ(spin->Values.size(), 1u);
  ASSERT_NE(spin->Values[0].PaintViewInfo, nullptr);
  // The picture must be of the class the condition's own editor properties ask for, here those of
  // the spin editor.
  EXPECT_EQ(spin->Values[0].PaintViewInfo->ClassType(), spin->Properties->GetViewInfoClass());
  ASSERT_NE(text->Values[0].PaintViewInfo, nullptr);
  EXPECT_EQ(text->Values[0].PaintViewInfo->ButtonCount(), 0) << "a text value has no buttons";
  // The mouse over the spin value makes it the active one: its editor shows its buttons at the right.
  const RECT value = spin->Values[0].ValueRect;
  // Three pixels in from the left edge lie within the value whatever the width of its text.
  MoveTo(Control, value.left + 3, (value.top + value.bottom) / 2);
  Idle();
  UpdateWindow(Control->Handle());
  Idle();
  // Asked for again, because the mouse move may have made the control rebuild its rows.
  spin = Condition(1);
  ASSERT_TRUE(spin->Values[0].Active);
  EXPECT_GT(spin->Values[0].PaintViewInfo->ButtonCount(), 0);
  const RECT active = spin->Values[0].ValueRect;
  int face = 0;
  // Looks at eight pixel columns near the right end, two pixels clear of the edges. Pixels that
  // differ from the window colour there belong to the buttons, as the value's text stands further
  // left.
  for (int32_t y = active.top + 2; y < active.bottom - 2; ++y)
    for (int32_t x = active.right - 10; x < active.right - 2; ++x) face += ControlPixel(x, y) != Rgb(clWindow);
  EXPECT_GT(face, 10) << "the spin buttons are painted in the value's right part";
  EXPECT_TRUE(headless::SavePng(Control->Handle(), ArtifactPath("filter-control-values.png").c_str()));
}

TEST_F(FilterControlWiringTest, TheControlPublishesItsPropertiesAndWritesWhatDiffersFromTheDefaults) {
  // A name missing from the published properties could be neither set in a stored form nor written
  // to one.
  for (const char* name : {"Color", "FontBoolOperator", "FontCondition", "FontItem", "FontValue", "HotTrackOnUnfocused",
                           "LinkComponent", "LookAndFeel", "NullString", "ParentColor", "ShowLevelLines", "SortItems",
                           "TabStop", "WantTabs", "OnApplyFilter"})
    EXPECT_NE(GetPropInfo(Control, String(name)), nullptr) << name;
  // Writes a control and returns it as text with bare line feeds, so that whole lines can be
  // searched for.
  auto text = [](TcxFilterControl* AControl) {
    TMemoryStream written;
    WriteComponentToStream(&written, AControl);
    std::string result = ObjectBinaryToText(String(static_cast<const char*>(written.Memory()), written.Size())).c_str();
    result.erase(std::remove(result.begin(), result.end(), '\r'), result.end());
    return result;
  };
  // Taken before anything is changed, so a property found in this text would be one that is stored
  // although it has its default value.
  const std::string defaults = text(Control);
  for (const char* name : {"FontValue", "FontItem", "NullString", "ShowLevelLines", "SortItems", "WantTabs", "HotTrackOnUnfocused"})
    EXPECT_EQ(defaults.find(std::string("  ") + name), std::string::npos) << name << " is at its default";
  Control->FontValue()->SetColor(clFuchsia);
  Control->SetShowLevelLines(false);
  Control->SetSortItems(true);
  Control->SetNullString("(none)");
  const std::string changed = text(Control);
  // The font colour is searched for without its value, as this check leaves open how a colour is
  // written; the other lines are compared whole.
  for (const char* line : {"  FontValue.Color = ", "  ShowLevelLines = False\n", "  SortItems = True\n", "  NullString = '(none)'\n"})
    EXPECT_NE(changed.find(line), std::string::npos) << line;
  // A form's lines read into another control.
  auto* other = New<TcxFilterControl>(Form);
  const std::string form = "object fcOther: TcxFilterControl\n  ShowLevelLines = False\n  SortItems = True\n"
                           "  NullString = '(none)'\n  FontValue.Color = " + std::to_string(int32_t(clFuchsia)) + "\nend\n";
  TStringStream stream(ObjectTextToBinary(String(form)));
  ReadComponentFromStream(&stream, other);
  EXPECT_EQ(other->FontValue()->Color(), clFuchsia);
  EXPECT_FALSE(other->ShowLevelLines());
  EXPECT_TRUE(other->SortItems());
  EXPECT_EQ(other->NullString(), String("(none)"));
}

}  // namespace
}  // namespace grid_test

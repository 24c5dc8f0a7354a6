// The filter box of a table view: when it shows, its text, its buttons' places and actions by real clicks,
// and the list of recently used filters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Artifacts.h"
#include "GridTestSupport.h"
#include "ui/data/cxCustomData.h"
#include "ui/grid/cxGridCustomTableController.h"
#include "ui/grid/cxGridFilterBox.h"
#include "ui/grid/cxGridFilterPopup.h"
#include "ui/grid/cxGridTableView.h"
#include "ui/grid/cxGridTableViewInfo.h"

namespace grid_test {
namespace {

// Builds a grid with a two-column, three-row table view for each test and drives its filter box by
// conditions set in code and by simulated clicks and keys. A condition goes into the data
// controller's filter criteria. The tests then read the outcome back from two sides: the box's
// view info (visibility, text, button bounds and states) and the controller's row count. Helpers
// call Idle() before reading layout and after input, so checks see the settled state.
class FilterBoxTest : public GridTest {
protected:
  void SetUp() override {
    GridTest::SetUp();
    Grid = MakeGrid(420, 240);
    View = New<TcxGridTableView>(Form);
    View->SetParentComponent(Grid);
    for (const char* caption : {"Name", "City"}) View->CreateColumn()->SetCaption(caption);
    AddLevel(Grid, View);
    TcxCustomDataController* dc = View->DataController();
    const char* rows[][2] = {{"beta", "Riga"}, {"alpha", "Oslo"}, {"gamma", "Riga"}};
    // Two rows hold Riga and one holds Oslo, so the row count alone tells which filter is in
    // force: 2 for Riga, 1 for Oslo, 3 for none.
    dc->BeginUpdate();
    dc->SetRecordCount(3);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 2; ++c) dc->SetValue(r, c, Variant(String(rows[r][c])));
    dc->EndUpdate();
    Idle();
  }
  TcxDataFilterCriteria* Filter() { return View->DataController()->Filter(); }
  // Fetches the view info anew on each call, after Idle(), so bounds and visibility reflect the
  // latest change. The casts are unchecked and rely on View being a table view.
  TcxGridFilterViewInfo* Box() {
    Idle();
    auto* info = static_cast<TcxCustomGridTableViewInfo*>(View->ViewInfo());
    return static_cast<TcxGridFilterViewInfo*>(info->FilterViewInfo());
  }
  // Indexes as the tests use them: 0 closes, 1 is the check box, 2 customizes, 3 is the arrow of
  // the recent filters list.
  TcxCustomGridFilterButtonViewInfo* Button(int32_t AIndex) { return Box()->ButtonsViewInfo()->Items(AIndex); }
  // Replaces the filter instead of adding to it: Clear() runs first, so Riga followed by Oslo
  // leaves only the Oslo condition.
  void FilterCity(const char* ACity) {
    Filter()->BeginUpdate();
    Filter()->Clear();
    Filter()->AddItem(nullptr, View->Columns(1), 0, Variant(String(ACity)), ACity);
    Filter()->SetActive(true);
    Filter()->EndUpdate();
    Idle();
  }
  // R must be in the client coordinates of the view's site, because its midpoint is sent to that
  // window unconverted.
  void ClickCenter(const RECT& R) {
    headless::ClickAt(View->Site()->Handle(), (R.left + R.right) / 2, (R.top + R.bottom) / 2);
    Idle();
  }

  TcxGrid* Grid = nullptr;
  TcxGridTableView* View = nullptr;
};

TEST_F(FilterBoxTest, ShownOnlyWithConditionsAndTheCloseButtonClearsTheFilter) {
  EXPECT_FALSE(Box()->IsShown());
  EXPECT_EQ(Box()->Height(), 0);
  FilterCity("Riga");
  ASSERT_TRUE(Box()->IsShown());
  EXPECT_GT(Box()->Height(), 0);
  const RECT site = View->Site()->ClientRect();
  EXPECT_EQ(Box()->Bounds().bottom, site.bottom) << "below the records by default";
  String text;
  Box()->GetText(text);
  EXPECT_EQ(text, Filter()->GetFilterCaption());
  EXPECT_EQ(View->DataController()->GetRowCount(), 2);
  // Closing removes the conditions themselves, so the box has nothing to show and all three rows
  // return.
  ClickCenter(Button(0)->Bounds());
  EXPECT_TRUE(Filter()->IsEmpty());
  EXPECT_FALSE(Box()->IsShown());
  EXPECT_EQ(View->DataController()->GetRowCount(), 3);
}

TEST_F(FilterBoxTest, AlwaysVisibleWithoutConditionsShowsTheEmptyTextAndOnlyTheCustomizeButton) {
  View->Filtering()->SetVisible(fvAlways);
  View->Filtering()->SetPosition(fpTop);
  ASSERT_TRUE(Box()->IsShown());
  EXPECT_EQ(Box()->Bounds().top, 0) << "above the records";
  String text;
  Box()->GetText(text);
  EXPECT_EQ(text, String("<Фильтр пуст>"));
  EXPECT_FALSE(Button(0)->GetVisible());
  EXPECT_FALSE(Button(1)->GetVisible());
  EXPECT_TRUE(Button(2)->GetVisible());
  Button(2)->GetText(text);
  EXPECT_EQ(text, String("Настроить..."));
  EXPECT_FALSE(Button(3)->GetVisible()) << "no recently used filters";
  // Allows one pixel of slack around the 4-pixel right margin: in a box ending at 400 the button
  // must end at 395 or later.
  EXPECT_GE(Button(2)->Bounds().right, Box()->Bounds().right - 4 - 1);
  View->Filtering()->SetCustomizeDialog(false);
  EXPECT_FALSE(Button(2)->GetVisible());
}

TEST_F(FilterBoxTest, TheCheckBoxSwitchesTheFilterOffAndKeepsItsConditions) {
  FilterCity("Oslo");
  EXPECT_EQ(View->DataController()->GetRowCount(), 1);
  // Unlike the close button, this only deactivates the filter. The condition stays, so the second
  // click can bring the single Oslo row back.
  ClickCenter(Button(1)->Bounds());
  EXPECT_FALSE(Filter()->Active());
  EXPECT_FALSE(Filter()->IsEmpty());
  EXPECT_TRUE(Box()->IsShown()) << "the filter still has conditions";
  EXPECT_EQ(View->DataController()->GetRowCount(), 3);
  ClickCenter(Button(1)->Bounds());
  EXPECT_TRUE(Filter()->Active());
  EXPECT_EQ(View->DataController()->GetRowCount(), 1);
}

TEST_F(FilterBoxTest, LeftButtonsAndTheTextAreaFollowTheLookAndFeelSizes) {
  FilterCity("Riga");
  TcxCustomLookAndFeelPainterClass painter = View->LookAndFeelPainter();
  // Sizes come from the painter, so the sums hold for any look. With a 12-pixel close button and a
  // 13-pixel check box, the buttons start at 4 and 20, their area is 37 wide and the text area
  // starts at 42, all from the box's left edge.
  const int32_t close = painter->SmallCloseButtonExtent().x;
  const int32_t check = painter->CheckBoxExtent().x;
  const RECT box = Box()->Bounds();
  EXPECT_EQ(Button(0)->Bounds().left, box.left + 4);
  EXPECT_EQ(Button(1)->Bounds().left, box.left + 4 + close + 4);
  EXPECT_EQ(Box()->ButtonsViewInfo()->GetWidth(false), 4 + close + 4 + check + 4);
  RECT textArea;
  Box()->GetTextAreaBounds(textArea);
  // The cell's own 2-pixel text margin, the left buttons, then 3 pixels more.
  EXPECT_EQ(textArea.left, box.left + 2 + (4 + close + 4 + check + 4) + 3);
}

TEST_F(FilterBoxTest, TheDropDownListsRecentFiltersAndPickingOneAppliesIt) {
  // Each filter is recorded while in force. Oslo comes last and stays active, which leaves Riga as
  // the one entry to offer.
  FilterCity("Riga");
  View->Filtering()->AddFilterToMRUItems();
  FilterCity("Oslo");
  View->Filtering()->AddFilterToMRUItems();
  Idle();
  ASSERT_TRUE(View->Filtering()->HasVisibleMRUItems());
  TcxCustomGridFilterButtonViewInfo* dropDown = Button(3);
  ASSERT_TRUE(dropDown->GetVisible());
  RECT text;
  Box()->GetTextBounds(text);
  EXPECT_EQ(dropDown->Bounds().left, text.right + 9) << "the arrow follows the text at 9 pixels";
  ClickCenter(dropDown->Bounds());
  TcxGridFilterMRUItemsPopup* popup = View->Controller()->FilterMRUItemsPopup();
  ASSERT_TRUE(popup->Visible());
  // Button(3) is asked for again, so the check does not depend on the earlier pointer outliving
  // the click.
  EXPECT_EQ(Button(3)->State(), gcsPressed) << "pressed while the list is up";
  TcxGridPopupListBox* list = popup->ListBox();
  ASSERT_EQ(list->Count(), 1) << "the filter in force is not offered";
  EXPECT_NE(list->Items()->Strings(0).find("Riga"), std::string::npos) << list->Items()->Strings(0);
  // The listed text starts under the filter text; lines are the text's height plus 2 above and below.
  RECT window{};
  // The window rectangle is in screen coordinates and the text bounds are in the site's, hence the
  // conversion before comparing.
  GetWindowRect(popup->Handle(), &window);
  EXPECT_EQ(window.left + popup->GetClientOffset(bLeft) + popup->GetTextOffset(),
            View->Site()->ClientToScreen(POINT{text.left, 0}).x);
  EXPECT_EQ(list->ItemHeight(), list->GetItemHeight());
  EXPECT_TRUE(headless::SavePng(nullptr, ArtifactPath("filter-mru-dropdown.png").c_str()));
  // A release over the line picks it.
  TcxCustomInnerListBox* inner = list->InnerListBox();
  // Item rectangles are relative to the inner list box, so the click is sent to that control and
  // not to the site.
  const RECT line = inner->ItemRect(0);
  ClickAt(inner, line.left + 5, (line.top + line.bottom) / 2);
  // The popup and list pointers are used again after closing, so this relies on the controller
  // keeping the popup alive while hidden.
  EXPECT_FALSE(popup->Visible());
  EXPECT_NE(Filter()->GetFilterCaption().find("Riga"), std::string::npos);
  EXPECT_EQ(View->DataController()->GetRowCount(), 2);
  EXPECT_EQ(Button(3)->State(), gcsNormal) << "the arrow is normal again after the list";
  EXPECT_NE(View->Filtering()->MRUItems()->Items(0)->Filter()->GetFilterCaption().find("Riga"), std::string::npos)
      << "the picked filter is the most recent again";
  // The text is the list's second handle; Escape closes the list.
  Box()->GetTextBounds(text);
  // Riga is now in force, so the reopened list must offer Oslo. The text bounds were read again
  // because the caption changed.
  ClickCenter(text);
  EXPECT_TRUE(popup->Visible());
  EXPECT_NE(list->Items()->Strings(0).find("Oslo"), std::string::npos);
  headless::KeyPress(VK_ESCAPE);
  Idle();
  EXPECT_FALSE(popup->Visible());
  EXPECT_EQ(Box()->State(), gcsNormal);
  EXPECT_EQ(Button(3)->State(), gcsNormal);
}

TEST_F(FilterBoxTest, TheArrowFollowsAShortTextAtNinePixelsAndStaysLeftOfTheCustomizeButtonForALongOne) {
  FilterCity("Riga");
  View->Filtering()->AddFilterToMRUItems();
  FilterCity("Oslo");
  View->Filtering()->AddFilterToMRUItems();
  RECT text;
  Box()->GetTextBounds(text);
  ASSERT_TRUE(Button(3)->GetVisible());
  EXPECT_EQ(Button(3)->Bounds().left, text.right + 9);
  // Narrow: the text reaches the arrow's own place, 4 pixels left of the customize button.
  Grid->SetBounds(Grid->Left(), Grid->Top(), 170, 240);
  Box()->GetTextBounds(text);
  // With the customize button at 100 and an arrow 16 wide, the place is 80. A text ending at 75
  // would want the arrow at 84, so it is held at 80. The assertion first proves the text is long
  // enough for this case.
  const int32_t place = Button(2)->Bounds().left - 4 - (Button(3)->Bounds().right - Button(3)->Bounds().left);
  ASSERT_GT(text.right + 9, place);
  EXPECT_EQ(Button(3)->Bounds().left, place);
}

TEST_F(FilterBoxTest, Picture) {
  FilterCity("Riga");
  // Riga must be recorded and then replaced by Oslo, since the filter in force is not offered and
  // the arrow needs an entry to list.
  View->Filtering()->AddFilterToMRUItems();
  FilterCity("Oslo");
  Idle();
  View->Site()->Repaint();
  Idle();
  const RECT box = Box()->Bounds();
  // Right of the arrow and left of the customize button: the filter box colour of the look and feel.
  EXPECT_EQ(headless::Pixel(View->Site()->Handle(), box.right - 120, box.top + 3),
            Rgb(View->LookAndFeelPainter()->DefaultFilterBoxColor()));
  EXPECT_TRUE(headless::SavePng(View->Site()->Handle(), ArtifactPath("filter-box.png").c_str()));
}

}  // namespace
}  // namespace grid_test

// The table view's filter drop-downs driven by real mouse and key messages on the headless screen: a
// column's list of values opened from its header's filter button, and the filter box's recent filters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Artifacts.h"
#include "GridTestSupport.h"
#include "ui/data/cxCustomData.h"
#include "ui/grid/cxGridCustomTableController.h"
#include "ui/grid/cxGridFilterBox.h"
#include "ui/grid/cxGridFilterPopup.h"
#include "ui/grid/cxGridTableController.h"
#include "ui/grid/cxGridTableView.h"
#include "ui/grid/cxGridTableViewInfo.h"

namespace grid_test {
namespace {

class FilterPopupTest : public GridTest {
protected:
  void SetUp() override {
    GridTest::SetUp();
    Grid = MakeGrid(420, 260);
    View = New<TcxGridTableView>(Form);
    View->SetParentComponent(Grid);
    for (const char* caption : {"Name", "City"}) {
      TcxGridColumn* column = View->CreateColumn();
      column->SetCaption(caption);
      column->SetWidth(120);
    }
    AddLevel(Grid, View);
    // Names that hold a quote and the LIKE wildcards, one blank city.
    const char* rows[][2] = {{"O'Brien", "Riga"}, {"100%", "Oslo"}, {"a_b", "Riga"},
                             {"axb", "Oslo"},     {"a%b", ""},      {"abb", "Riga"}};
    TcxCustomDataController* dc = View->DataController();
    dc->BeginUpdate();
    dc->SetRecordCount(6);
    for (int r = 0; r < 6; ++r) {
      dc->SetValue(r, 0, Variant(String(rows[r][0])));
      dc->SetValue(r, 1, *rows[r][1] ? Variant(String(rows[r][1])) : Null());
    }
    dc->EndUpdate();
    Idle();
  }
  TcxGridTableController* Controller() { return static_cast<TcxGridTableController*>(View->Controller()); }
  TcxGridTableViewInfo* Info() { return static_cast<TcxGridTableViewInfo*>(View->ViewInfo()); }
  TcxDataFilterCriteria* Filter() { return View->DataController()->Filter(); }
  TcxGridColumnHeaderFilterButtonViewInfo* Button(int32_t AColumn) {
    Idle();
    return Info()->HeaderViewInfo()->Items(AColumn)->FilterButton();
  }
  TcxGridFilterPopup* Popup() { return Controller()->FilterPopup(); }
  // Presses and releases the column's filter button.
  void OpenDropDown(int32_t AColumn) {
    const RECT b = Button(AColumn)->Bounds();
    ClickAt(View->Site(), (b.left + b.right) / 2, (b.top + b.bottom) / 2);
  }
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    TStrings* items = Popup()->ListBox()->Items();
    for (int32_t i = 0; i < items->Count(); ++i) lines.push_back(items->Strings(i));
    return lines;
  }
  int32_t LineOf(const char* AText) {
    TStrings* items = Popup()->ListBox()->Items();
    for (int32_t i = 0; i < items->Count(); ++i)
      if (items->Strings(i) == AText) return i;
    return -1;
  }
  // Moves over the line (it becomes the selected one) and lets the button go there.
  void PickLine(int32_t AIndex) {
    ASSERT_GE(AIndex, 0);
    TcxCustomInnerListBox* inner = Popup()->ListBox()->InnerListBox();
    const RECT r = inner->ItemRect(AIndex);
    MoveTo(inner, r.left + 5, (r.top + r.bottom) / 2);
    EXPECT_EQ(Popup()->ListBox()->ItemIndex(), AIndex) << "the line under the mouse is selected";
    headless::MouseDown(VK_LBUTTON);
    Idle();
    headless::MouseUp(VK_LBUTTON);
    Idle();
  }
  std::vector<std::string> VisibleNames() {
    std::vector<std::string> names;
    TcxCustomDataController* dc = View->DataController();
    for (int32_t row = 0; row < dc->GetRowCount(); ++row) {
      TcxRowInfo info = dc->GetRowInfo(row);
      names.push_back(VarToStr(dc->GetValue(info.RecordIndex, 0)));
    }
    return names;
  }

  TcxGrid* Grid = nullptr;
  TcxGridTableView* View = nullptr;
};

TEST_F(FilterPopupTest, TheButtonOpensTheColumnsValuesRightAlignedUnderTheHeaderAndLooksPressedMeanwhile) {
  EXPECT_FALSE(Controller()->HasFilterPopup()) << "made on first use";
  OpenDropDown(1);
  TcxGridFilterPopup* popup = Popup();
  ASSERT_TRUE(popup->Visible());
  EXPECT_EQ(Lines(), (std::vector<std::string>{"(Все)", "(Выбор...)", "(Пустые)", "(Непустые)", "Oslo", "Riga"}));
  EXPECT_EQ(Button(1)->PaintState(), cxbsPressed) << "pressed while its drop-down is open";
  // Right edge at the header cell's, just below the button; never narrower than the cell.
  const RECT cell = Info()->HeaderViewInfo()->Items(1)->Bounds();
  const POINT rightBelow = View->Site()->ClientToScreen(POINT{cell.right, Button(1)->Bounds().bottom});
  RECT bounds{};
  GetWindowRect(popup->Handle(), &bounds);
  EXPECT_EQ(bounds.right, rightBelow.x);
  EXPECT_EQ(bounds.top, rightBelow.y);
  EXPECT_GE(bounds.right - bounds.left, cell.right - cell.left);
  // Every line as high as the text; the list as high as its lines.
  TcxGridFilterPopupListBox* list = popup->ListBox();
  EXPECT_EQ(list->ItemHeight(), list->GetItemHeight());
  EXPECT_EQ(list->Height(), 6 * list->GetItemHeight());

  // Escape closes it; the button is normal again and the list emptied.
  headless::KeyPress(VK_ESCAPE);
  Idle();
  EXPECT_FALSE(popup->Visible());
  EXPECT_EQ(list->Count(), 0);
  EXPECT_EQ(Button(1)->PaintState(), cxbsNormal);
}

TEST_F(FilterPopupTest, WhileItsDropDownIsOpenTheViewCountsAsFocusedAndKeepsItsActiveSelection) {
  View->Site()->SetFocus();
  Controller()->SetFocusedRecordIndex(2);
  Idle();
  TcxCustomGridRecord* record = Controller()->FocusedRecord();
  ASSERT_TRUE(View->IsControlFocused());
  OpenDropDown(1);
  ASSERT_TRUE(Popup()->Visible());
  // The user works in the view's own drop-down: its selection keeps the active colours meanwhile.
  EXPECT_TRUE(View->IsControlFocused());
  EXPECT_TRUE(View->DrawRecordActive(record));
  headless::KeyPress(VK_ESCAPE);
  Idle();
  EXPECT_FALSE(Popup()->Visible());
  EXPECT_TRUE(View->IsControlFocused()) << "the grid has the focus again";
}

TEST_F(FilterPopupTest, PickingEntriesFiltersByEqualityBlanksAndAllAndRemembersTheValues) {
  OpenDropDown(1);
  PickLine(LineOf("Riga"));
  EXPECT_FALSE(Popup()->Visible());
  EXPECT_TRUE(Filter()->Active());
  EXPECT_EQ(VisibleNames(), (std::vector<std::string>{"O'Brien", "a_b", "abb"}));
  TcxFilterCriteriaItem* condition = Filter()->FindItemByItemLink(View->Columns(1));
  ASSERT_NE(condition, nullptr);
  EXPECT_EQ(condition->OperatorKind(), foEqual);
  EXPECT_EQ(View->Filtering()->MRUItems()->Count(), 1) << "the view's filter is remembered";

  // Opened again: the value picked lately heads the list above a separator, and that recent entry is the
  // preselected line for the filter's value.
  OpenDropDown(1);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Riga", "", "(Все)", "(Выбор...)", "(Пустые)", "(Непустые)", "Oslo",
                                               "Riga"}));
  EXPECT_EQ(Popup()->ListBox()->ItemIndex(), 0);
  EXPECT_TRUE(Popup()->ListBox()->IsSeparator(1));
  // Blanks: one record with no city; the condition is the only one of the column.
  PickLine(LineOf("(Пустые)"));
  EXPECT_EQ(VisibleNames(), (std::vector<std::string>{"a%b"}));
  EXPECT_EQ(Filter()->Root()->Count(), 1);
  OpenDropDown(1);
  PickLine(LineOf("(Непустые)"));
  EXPECT_EQ(VisibleNames().size(), 5u);
  // Oslo, then Riga from the recent values: Riga moves to the front and is not listed twice.
  OpenDropDown(1);
  PickLine(LineOf("Oslo"));
  OpenDropDown(1);
  EXPECT_EQ(Lines()[0], "Oslo") << "most recent first";
  EXPECT_EQ(Lines()[1], "Riga");
  EXPECT_TRUE(Popup()->ListBox()->IsSeparator(2));
  PickLine(1);
  EXPECT_EQ(VisibleNames(), (std::vector<std::string>{"O'Brien", "a_b", "abb"}));
  TcxGridFilterMRUValueItems* recent = View->Columns(1)->DataBinding()->FilterMRUValueItems();
  ASSERT_EQ(recent->Count(), 2);
  EXPECT_EQ(VarToStr(recent->Items(0)->Value), "Riga");

  // "(Все)" drops the column's conditions and leaves the filter's active flag as it was.
  OpenDropDown(1);
  PickLine(LineOf("(Все)"));
  EXPECT_EQ(Filter()->FindItemByItemLink(View->Columns(1)), nullptr);
  EXPECT_TRUE(Filter()->Active());
  EXPECT_EQ(VisibleNames().size(), 6u);
}

TEST_F(FilterPopupTest, AValueWithAQuoteOrAWildcardMatchesOnlyItself) {
  for (const char* name : {"O'Brien", "100%", "a_b", "a%b"}) {
    OpenDropDown(0);
    PickLine(LineOf(name));
    EXPECT_EQ(VisibleNames(), std::vector<std::string>{name}) << name;
  }
}

TEST_F(FilterPopupTest, KeysMoveAndPickAndTheOwnerButtonsGoingClosesIt) {
  OpenDropDown(0);
  ASSERT_TRUE(Popup()->Visible());
  const int32_t target = LineOf("axb");
  Popup()->ListBox()->SetItemIndex(target - 1);
  headless::KeyPress(VK_DOWN);
  Idle();
  EXPECT_EQ(Popup()->ListBox()->ItemIndex(), target);
  headless::KeyPress(VK_RETURN);
  Idle();
  EXPECT_FALSE(Popup()->Visible());
  EXPECT_EQ(VisibleNames(), (std::vector<std::string>{"axb"}));

  // The view going away with its drop-down open frees the drop-down with it.
  OpenDropDown(0);
  ASSERT_TRUE(Popup()->Visible());
  FreeAndNil(Grid);
  View = nullptr;
  Idle();
}

TEST_F(FilterPopupTest, TheDropDownWithRecentValuesAsAPicture) {
  for (const char* name : {"abb", "a_b"}) {
    OpenDropDown(0);
    PickLine(LineOf(name));
  }
  OpenDropDown(0);
  ASSERT_TRUE(Popup()->Visible());
  const int32_t first = LineOf("(Все)");
  TcxCustomInnerListBox* inner = Popup()->ListBox()->InnerListBox();
  const RECT r = inner->ItemRect(first + 3);
  MoveTo(inner, r.left + 5, (r.top + r.bottom) / 2);
  EXPECT_TRUE(headless::SavePng(nullptr, ArtifactPath("column-filter-dropdown.png").c_str()));
  // The separator's two lines in the button-shadow colour, 2 pixels apart.
  EXPECT_EQ(Lines()[0], "a_b");
  EXPECT_EQ(Lines()[1], "abb");
  const int32_t sep = 2;
  ASSERT_TRUE(Popup()->ListBox()->IsSeparator(sep));
  const RECT s = inner->ItemRect(sep);
  const POINT mid{(s.left + s.right) / 2, (s.top + s.bottom) / 2 - 1};
  const uint32_t shadow = Rgb(clBtnShadow);
  EXPECT_EQ(headless::Pixel(inner->Handle(), mid.x, mid.y), shadow);
  EXPECT_EQ(headless::Pixel(inner->Handle(), mid.x, mid.y + 2), shadow);
  EXPECT_NE(headless::Pixel(inner->Handle(), mid.x, mid.y + 1), shadow);
  headless::KeyPress(VK_ESCAPE);
  Idle();
}

}  // namespace
}  // namespace grid_test

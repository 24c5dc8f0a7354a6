// The table view's customization windows driven by real mouse messages on the headless screen: the form
// that lists the hidden columns (its place and layout, dragging a line back into the header, dragging a
// header into it, closing it) and the check popup that shows and hides columns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Artifacts.h"
#include "GridTestSupport.h"
#include "rtl/ScopeExit.h"
#include "rtl/SysUtils.h"
#include "ui/base/cxGraphics.h"
#include "ui/editors-more/cxCheckListBox.h"
#include "ui/grid/cxGridCustomTableController.h"
#include "ui/grid/cxGridCustomization.h"
#include "ui/grid/cxGridTableController.h"
#include "ui/grid/cxGridTableCustomization.h"
#include "ui/grid/cxGridTableDragAndDrop.h"
#include "ui/grid/cxGridTableView.h"
#include "ui/grid/cxGridTableViewInfo.h"
#include "ui/pagecontrol/cxPC.h"

namespace grid_test {
namespace {

// Works the customization form and the column popup with mouse and key input on a headless screen,
// then checks the view's state, real window rectangles and pixels. The base fixture builds six
// columns: Name and Size are shown, the other four hidden. QuickCustomizationTest adds the option
// that puts the popup on the indicator's header. The view's events are gathered in Moved and
// CustomizationEvents. Input takes effect as messages are processed, so a drag goes in a fixed
// order: press, a short move past the drag threshold, a move to the target, checks while the
// object is alive, release, Idle.
class CustomizationTest : public GridTest {
protected:
  void SetUp() override {
    GridTest::SetUp();
    Grid = MakeGrid(400, 300);
    View = New<TcxGridTableView>(Form);
    View->SetParentComponent(Grid);
    // The order matters: column 0 is Name, which receives the two records' values, and the popup
    // lists its lines in this order, while the form sorts its own.
    for (const char* caption : {"Name", "Size", "City", "Area", "Secret", "Fixed"}) {
      TcxGridColumn* column = View->CreateColumn();
      column->SetCaption(caption);
      column->SetWidth(100);
    }
    AddLevel(Grid, View);
    View->OptionsView()->SetGroupByBox(true);
    for (const char* hidden : {"City", "Area", "Secret", "Fixed"}) Column(hidden)->SetVisible(false);
    // Secret and Fixed are hidden like City and Area but differ in one setting each. The Hidden
    // flag keeps Secret out of both the form and the popup; being unmovable keeps Fixed out of the
    // form only.
    Column("Secret")->SetHidden(true);
    Column("Fixed")->Options()->SetMoving(false);
    TcxCustomDataController* dc = View->DataController();
    dc->SetRecordCount(2);
    dc->SetValue(0, 0, String("a"));
    dc->SetValue(1, 0, String("b"));
    // Connected after the columns are arranged, so the hiding above does not count as a move.
    View->OnColumnPosChanged = TcxGridColumnEvent([this](TcxGridTableView*, TcxGridColumn* AColumn) { Moved.push_back(AColumn); });
    View->SetOnCustomization(TNotifyEvent([this](TObject*) { ++CustomizationEvents; }));
    Idle();
  }
  void TearDown() override {
    // Ends customizing while the view still exists. A test that frees the view or the grid must
    // set View to null, or this would use a dead object.
    if (View) Controller()->SetCustomizing(false);
    Idle();
    GridTest::TearDown();
  }
  // Looks up by the current caption, so a renamed column is no longer found under its old name and
  // the result is null.
  TcxGridColumn* Column(const char* ACaption) {
    for (int32_t i = 0; i < View->ColumnCount(); ++i)
      if (View->Columns(i)->Caption() == ACaption) return View->Columns(i);
    return nullptr;
  }
  TcxGridTableController* Controller() { return static_cast<TcxGridTableController*>(View->Controller()); }
  TcxGridTableViewInfo* Info() { return static_cast<TcxGridTableViewInfo*>(View->ViewInfo()); }
  // The Idle lets the form appear before a test measures or clicks it. The pointer belongs to the
  // controller and is asked for again after each opening.
  TcxCustomGridTableCustomizationForm* OpenForm() {
    Controller()->SetCustomizing(true);
    Idle();
    return Controller()->CustomizationForm();
  }
  std::vector<String> ListTexts(TcxCustomGridTableItemsListBox* AList) {
    std::vector<String> texts;
    for (int32_t i = 0; i < AList->Count(); ++i) texts.push_back(AList->Items()->Strings(i));
    return texts;
  }
  // In the site's client coordinates, as MoveTo on the site expects. A column without a header
  // cell, such as a hidden one, gives an empty rectangle whose centre is (0, 0), so the column
  // must be visible and the layout up to date.
  RECT HeaderCell(TcxGridColumn* AColumn) {
    TcxGridHeaderViewInfo* header = Info()->HeaderViewInfo();
    for (int32_t i = 0; i < header->Count(); ++i)
      if (header->Items(i)->Column() == AColumn) return header->Items(i)->Bounds();
    return RECT{};
  }
  static POINT Centre(const RECT& R) { return POINT{(R.left + R.right) / 2, (R.top + R.bottom) / 2}; }
  // The whole window with its frame, in screen coordinates.
  static RECT ScreenRect(TWinControl* AControl) {
    RECT r{};
    GetWindowRect(AControl->Handle(), &r);
    return r;
  }

  TcxGrid* Grid = nullptr;
  TcxGridTableView* View = nullptr;
  std::vector<TcxGridColumn*> Moved;
  int CustomizationEvents = 0;
};

TEST_F(CustomizationTest, TheFormOpensAtTheSitesCornerBelowTheHeaderTopAndListsTheHiddenMovableColumnsSorted) {
  TcxCustomGridTableCustomizationForm* form = OpenForm();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(Controller()->Customizing());
  EXPECT_EQ(CustomizationEvents, 1);
  EXPECT_EQ(form->ClassType(), TcxGridTableCustomizationForm::StaticClass());
  EXPECT_EQ(form->Caption(), "Настройка");
  EXPECT_EQ(form->BorderStyle(), bsSizeToolWin);
  ASSERT_NE(form->ItemsPage(), nullptr);
  EXPECT_EQ(form->ItemsPage()->Caption(), "Столбцы");
  EXPECT_TRUE(form->ItemsPage()->TabVisible());
  EXPECT_EQ(GetWindow(form->Handle(), GW_OWNER), Form->Handle()) << "owned through the grid's site by its form";

  // 180 by 300 with its right edge at the site's right; its top, above the header, moved down to it.
  TcxGridSite* site = View->Site();
  // The grid is 300 high and so is the form. Hung from the site's bottom right corner, the form
  // would start at or above the site's top, while the header lies lower, under the group-by box.
  // That is why the expected top is the header's and not the corner less 300.
  const POINT corner = site->ClientToScreen(POINT{site->ClientWidth(), site->ClientHeight()});
  const int32_t headerTop = site->ClientToScreen(POINT{0, Info()->HeaderViewInfo()->Bounds().top}).y;
  const RECT bounds = ScreenRect(form);
  struct Row { const char* what; int32_t got, want; };
  // Integer division: a font height of 13 gives an offset of 2 and a second offset of 4.
  const int32_t offset = TcxScreenCanvas().FontHeight(form->Font()) / 6;
  const RECT client = form->ClientRect();
  const RECT pages = form->PageControl()->BoundsRect();
  TcxCustomGridTableItemsListBox* list = form->ItemsListBox();
  // The header frame above and below, the text, and 4 pixels of room: a frame of 2 and a font
  // height of 13 give 4 + 13 + 4 = 21.
  const int32_t lineHeight = 2 * View->LookAndFeelPainter()->HeaderFrameWidth() + TcxScreenCanvas().FontHeight(list->Font()) + 4;
  // A table of EXPECTs, so a shifted layout reports all the wrong edges by name in one run.
  for (const Row& row : {Row{"form right", bounds.right, corner.x}, Row{"form width", bounds.right - bounds.left, 180},
                         Row{"form top", bounds.top, headerTop}, Row{"form height", bounds.bottom - bounds.top, 300},
                         Row{"offset", form->Offset(), offset}, Row{"second offset", form->SecondOffset(), 2 * offset},
                         Row{"pages left", pages.left, client.left + offset}, Row{"pages top", pages.top, client.top + offset},
                         Row{"pages right", pages.right, client.right - offset},
                         Row{"pages bottom", pages.bottom, client.bottom - offset},
                         Row{"line height", list->ItemHeight(), lineHeight}})
    EXPECT_EQ(row.got, row.want) << row.what;
  EXPECT_EQ(ListTexts(list), (std::vector<String>{"Area", "City"})) << "neither Hidden nor unmovable columns";
  // City was created before Area but sorts after it, so the line must lead back to its column by
  // more than creation order.
  EXPECT_EQ(list->ItemOf(1), Column("City"));

  // The list follows the view: a column hidden elsewhere joins it, a caption change shows.
  Column("Size")->SetVisible(false);
  Column("Area")->SetCaption("Zone");
  // The new caption moves the former Area from first place to last. There is no Idle before this
  // check, so the list must be up to date as soon as the setters return.
  EXPECT_EQ(ListTexts(list), (std::vector<String>{"City", "Size", "Zone"}));

  // The picture shows what the form shows once it has taken the changes in: three lines, each a header
  // face with its caption, and the list's background under them.
  Idle();
  // Pixels can only be read once the list has painted, so the pending paint is forced through
  // here.
  UpdateWindow(list->InnerListBox()->Handle());
  Idle();
  // Takes the list's own coordinates and reads the pixel from the whole screen, which a null
  // window stands for.
  auto screenPixel = [&](int32_t X, int32_t Y) {
    const POINT p = list->ClientToScreen(POINT{X, Y});
    return headless::Pixel(nullptr, p.x, p.y);
  };
  const uint32_t face = Rgb(View->LookAndFeelPainter()->DefaultHeaderColor());
  for (int32_t i = 0; i < 3; ++i) {
    const RECT r = list->ItemRect(i);
    // Sampled near the right end of the line, clear of the short captions, so the pixel shows the
    // plain face.
    EXPECT_EQ(screenPixel(r.right - 4, (r.top + r.bottom) / 2), face) << "line " << i;
  }
  // The third line came with the changes: its caption is drawn.
  const RECT third = list->ItemRect(2);
  int ink = 0;
  // Counts the pixels that differ from the face in a strip at the caption's start. The inset of 2
  // keeps away from the line's edges, which would otherwise count as ink.
  for (int32_t y = third.top + 2; y < third.bottom - 2; ++y)
    for (int32_t x = third.left + 2; x < third.left + 40; ++x) ink += screenPixel(x, y) != face;
  EXPECT_GT(ink, 10) << "the caption of the third line";
  EXPECT_TRUE(headless::SavePng(nullptr, ArtifactPath("customization-form.png").c_str()));
}

TEST_F(CustomizationTest, ALineDraggedFromTheFormIntoTheHeaderShowsTheColumnThere) {
  TcxCustomGridTableCustomizationForm* form = OpenForm();
  ASSERT_NE(form, nullptr);
  TcxCustomGridTableItemsListBox* list = form->ItemsListBox();
  ASSERT_EQ(list->IndexOfItem(Column("City")), 1);
  const RECT line = list->ItemRect(1);
  const POINT press = Centre(line);
  Advance(1000);
  MoveTo(list, press.x, press.y);
  headless::MouseDown(VK_LBUTTON);
  Idle();
  EXPECT_EQ(list->ItemIndex(), 1) << "the press selects the line";
  MoveTo(list, press.x + 8, press.y + 8);
  // The press was in the form's list, yet the drag object lives on the view's site, as it does for
  // a header drag. The cast gives null when there is no drag or one of another kind.
  auto* moving = dynamic_cast<TcxGridColumnHeaderMovingObject*>(View->Site()->DragAndDropObject());
  ASSERT_NE(moving, nullptr) << "leaving the drag threshold starts the grid's drag";
  EXPECT_EQ(moving->Column(), Column("City"));
  EXPECT_EQ(moving->SourceItemContainerKind(), ccCustomizationForm);
  // Over the header between Name and Size.
  const RECT name = HeaderCell(Column("Name"));
  MoveTo(View->Site(), name.right - 10, Centre(name).y);
  EXPECT_EQ(moving->DestItemContainerKind(), ccHeader);
  ASSERT_NE(moving->DestZone(), nullptr);
  // The pointer is 10 pixels short of Name's right edge, so the drop goes after Name: index 1,
  // where Size stands until then.
  EXPECT_EQ(moving->DestZone()->ItemIndex, 1);
  EXPECT_TRUE(moving->ArrowsVisible());
  ASSERT_TRUE(moving->ImageVisible());
  RECT image{};
  GetWindowRect(moving->ImageWindowHandle(), &image);
  EXPECT_EQ(image.right - image.left, line.right - line.left) << "the picture is the line";
  EXPECT_EQ(image.bottom - image.top, line.bottom - line.top);
  EXPECT_TRUE(headless::SavePng(nullptr, ArtifactPath("customization-form-drag.png").c_str()));
  headless::MouseUp(VK_LBUTTON);
  Idle();
  EXPECT_TRUE(Column("City")->Visible());
  // Guards the index below. Name, City and Size should now be visible in that order.
  ASSERT_GE(View->VisibleColumnCount(), 3);
  EXPECT_EQ(View->VisibleColumns(1), Column("City")) << "shown where it was dropped";
  // One entry only: the drop reports the column once, although it changes both its visibility and
  // its place.
  EXPECT_EQ(Moved, std::vector<TcxGridColumn*>{Column("City")});
  EXPECT_EQ(ListTexts(list), (std::vector<String>{"Area"}));
}

TEST_F(CustomizationTest, ALineDroppedInTheGroupByBoxGroupsByTheColumn) {
  TcxCustomGridTableCustomizationForm* form = OpenForm();
  ASSERT_NE(form, nullptr);
  TcxCustomGridTableItemsListBox* list = form->ItemsListBox();
  const POINT press = Centre(list->ItemRect(list->IndexOfItem(Column("City"))));
  Advance(1000);
  MoveTo(list, press.x, press.y);
  headless::MouseDown(VK_LBUTTON);
  Idle();
  MoveTo(list, press.x, press.y + 8);
  const RECT box = Info()->GroupByBoxViewInfo()->Bounds();
  // Nothing is grouped yet, so the drop makes City the first grouping level, index 0.
  MoveTo(View->Site(), box.left + 30, Centre(box).y);
  auto* moving = dynamic_cast<TcxGridColumnHeaderMovingObject*>(View->Site()->DragAndDropObject());
  ASSERT_NE(moving, nullptr);
  EXPECT_EQ(moving->DestItemContainerKind(), ccGroupByBox);
  EXPECT_TRUE(moving->ArrowsVisible());
  headless::MouseUp(VK_LBUTTON);
  Idle();
  EXPECT_EQ(Column("City")->GroupIndex(), 0);
  EXPECT_EQ(Moved, std::vector<TcxGridColumn*>{Column("City")});
}

// While the form is open a header is put away by dragging it onto the form or out of the grid, whether
// or not ColumnHiding is on; a column that cannot be hidden (the only visible one) is refused there with
// the no-drop cursor and stays.
TEST_F(CustomizationTest, WhileTheFormIsOpenAHeaderDraggedOntoItOrOutOfTheGridHidesTheColumn) {
  TcxCustomGridTableCustomizationForm* form = OpenForm();
  ASSERT_NE(form, nullptr);
  const RECT formRect = ScreenRect(form);
  // Both drop points are in the site's client coordinates, because the moves below go through the
  // site even when the target lies outside it.
  const POINT formCentre = View->Site()->ScreenToClient(Centre(formRect));
  const POINT outside{40, Info()->ClientBounds().bottom + 40};
  // The form is 180 wide with its right edge at the site's right, so in a grid 400 wide its left
  // edge is at roughly 220, well to the right of x = 40.
  ASSERT_LT(View->Site()->ClientToScreen(outside).x, formRect.left) << "the point outside the grid is not over the form";
  struct Case {
    const char* what;
    bool hiding;        // OptionsCustomize.ColumnHiding
    const char* column; // the header dragged
    bool sizeShown;     // Size is visible before the drag (else Name is the only visible column)
    bool ontoForm;      // dropped onto the form, else outside the grid
    TcxGridColumnContainerKind kind;
    TCursor cursor;
    // The expected end state, and also what CanRemove must answer before the button is released.
    bool hidden;
  };
  // The first four rows give the same results with ColumnHiding off and on, which shows that the
  // option has no say while the form is open. In the last two the refused column reports ccNone
  // even over the form, so the container kind alone does not tell where the pointer is.
  const Case cases[] = {
      {"onto the form, ColumnHiding off", false, "Size", true, true, ccCustomizationForm, crArrow, true},
      {"out of the grid, ColumnHiding off", false, "Size", true, false, ccNone, crcxRemove, true},
      {"onto the form, ColumnHiding on", true, "Size", true, true, ccCustomizationForm, crArrow, true},
      {"out of the grid, ColumnHiding on", true, "Size", true, false, ccNone, crcxRemove, true},
      {"the only visible column onto the form", false, "Name", false, true, ccNone, crcxNoDrop, false},
      {"the only visible column out of the grid", true, "Name", false, false, ccNone, crcxNoDrop, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    View->OptionsCustomize()->SetItemHiding(c.hiding);
    // An earlier case may have put Size away, so each case sets it again. Moved is cleared
    // afterwards, so that only the drag's own report is compared.
    Column("Size")->SetVisible(c.sizeShown);
    Moved.clear();
    Idle();
    TcxGridColumn* column = Column(c.column);
    // Read after the Idle, since changing Size's visibility lays the header out anew.
    const RECT cell = HeaderCell(column);
    const POINT drop = c.ontoForm ? formCentre : outside;
    // Puts a second between this press and the one of the case before, longer than the usual
    // double-click time, so the two are not taken as a pair.
    Advance(1000);
    MoveTo(View->Site(), Centre(cell).x, Centre(cell).y);
    headless::MouseDown(VK_LBUTTON);
    Idle();
    // The first move passes the drag threshold and creates the drag object; the second carries it
    // to the target.
    MoveTo(View->Site(), Centre(cell).x + 8, Centre(cell).y + 8);
    MoveTo(View->Site(), drop.x, drop.y);
    auto* moving = dynamic_cast<TcxGridColumnHeaderMovingObject*>(View->Site()->DragAndDropObject());
    ASSERT_NE(moving, nullptr);
    // These checks come before the release, because the drag object and its cursor belong to the
    // running drag.
    EXPECT_EQ(moving->DestItemContainerKind(), c.kind);
    EXPECT_EQ(moving->CanRemove(), c.hidden);
    EXPECT_FALSE(moving->ArrowsVisible());
    EXPECT_EQ(Screen->Cursor(), c.cursor);
    headless::MouseUp(VK_LBUTTON);
    Idle();
    EXPECT_EQ(column->Visible(), !c.hidden);
    EXPECT_EQ(Moved, c.hidden ? std::vector<TcxGridColumn*>{column} : std::vector<TcxGridColumn*>{});
    EXPECT_EQ(form->ItemsListBox()->IndexOfItem(column) >= 0, c.hidden) << "the form lists what was put away";
  }
}

TEST_F(CustomizationTest, ClosingTheFormOrHidingTheGridEndsCustomizing) {
  TcxCustomGridTableCustomizationForm* form = OpenForm();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->TimerRunning());
  form->Close();
  Idle();
  EXPECT_FALSE(Controller()->Customizing());
  // One event for the opening and one for the closing.
  EXPECT_EQ(CustomizationEvents, 2);

  // Every opening starts at the same place; the check hides the form and ends customizing with the grid.
  form = OpenForm();
  ASSERT_NE(form, nullptr);
  Grid->SetVisible(false);
  // Hiding the grid does not end customizing by itself here: the form's timer has to notice it, so
  // the clock must move on, not just the message queue.
  Advance(150);
  EXPECT_FALSE(Controller()->Customizing());
  // Two openings and two endings, whether by Close or by the timer.
  EXPECT_EQ(CustomizationEvents, 4);
  Grid->SetVisible(true);
  Idle();
}

class QuickCustomizationTest : public CustomizationTest {
protected:
  void SetUp() override {
    CustomizationTest::SetUp();
    View->OptionsCustomize()->SetItemsQuickCustomization(true);
    Idle();
  }
  // Has the name of the base fixture's HeaderCell and so hides it: tests of this class cannot ask
  // for a column's header rectangle by the plain name. The indicator may be absent, which gives
  // null. Ask again after a column changes, because the cells are made anew with the layout.
  TcxGridIndicatorHeaderItemViewInfo* HeaderCell() {
    TcxGridIndicatorViewInfo* indicator = Info()->IndicatorViewInfo();
    for (int32_t i = 0; indicator && i < indicator->Count(); ++i)
      if (auto* cell = dynamic_cast<TcxGridIndicatorHeaderItemViewInfo*>(indicator->Items(i))) return cell;
    return nullptr;
  }
  // Asking the controller for the popup makes it if there is none yet. A test that wants to know
  // whether it exists must ask HasItemsCustomizationPopup before calling this.
  TcxGridColumnsCustomizationPopup* Popup() {
    return dynamic_cast<TcxGridColumnsCustomizationPopup*>(Controller()->ItemsCustomizationPopup());
  }
  // Presses and releases the indicator's header cell.
  void ClickHeaderCell() {
    // A failed ASSERT leaves only this helper and the calling test goes on, so tests check the
    // popup again after the click.
    ASSERT_NE(HeaderCell(), nullptr);
    const POINT p = Centre(HeaderCell()->Bounds());
    ClickAt(View->Site(), p.x, p.y);
  }
  // Gives the caption and the check state, as in "Size +". Closing the popup empties the list, so
  // this is for use while it is open.
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    TcxCheckListBoxItems* items = Popup()->CheckListBox()->Items();
    for (int32_t i = 0; i < items->Count(); ++i)
      lines.push_back(std::string(items->GetItem(i)->Text()) + (items->GetItem(i)->Checked() ? " +" : " -"));
    return lines;
  }
};

TEST_F(QuickCustomizationTest, APressOnTheIndicatorsHeaderDropsDownAPopupOfTheColumnsChecksUnderTheCell) {
  ASSERT_NE(HeaderCell(), nullptr);
  EXPECT_TRUE(HeaderCell()->HasHint()) << "the hint comes with the option";
  EXPECT_FALSE(Controller()->HasItemsCustomizationPopup()) << "made on first use";
  ClickHeaderCell();
  TcxGridColumnsCustomizationPopup* popup = Popup();
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(popup->Visible());
  EXPECT_EQ(popup->TiedCell(), HeaderCell());
  // Fixed is here though the form leaves it out: a check can show or hide a column that cannot be
  // moved.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Name +", "Size +", "City -", "Area -", "Fixed -"}))
      << "every column but the Hidden one, in column order";
  // Under the cell, its left edge at the cell's; as high as the five lines, as wide as the widest.
  const RECT cell = HeaderCell()->Bounds();
  const POINT below = View->Site()->ClientToScreen(POINT{cell.left, cell.bottom});
  RECT bounds{};
  GetWindowRect(popup->Handle(), &bounds);
  TcxCheckListBox* list = popup->CheckListBox();
  struct Row { const char* what; int32_t got, want; };
  // With all five lines in view the list is just as wide as its widest item. The test with a
  // limited line count adds the scroll bar's width to the same formula.
  for (const Row& row : {Row{"left", bounds.left, below.x}, Row{"top", bounds.top, below.y},
                         Row{"list width", list->Width(), list->GetMaxItemWidth()},
                         Row{"list height", list->Height(), list->GetHeightForItemCount(5)},
                         Row{"popup width", bounds.right - bounds.left, list->Width() + popup->GetHorzBordersWidth()}})
    EXPECT_EQ(row.got, row.want) << row.what;
  EXPECT_TRUE(headless::SavePng(nullptr, ArtifactPath("customization-popup.png").c_str()));

  // Unchecking Size by a click on its check hides the column and reports it; the popup stays up and the
  // new header cell takes it over.
  auto clickCheck = [&](int32_t AIndex) {
    TcxCustomInnerCheckListBox* inner = popup->CheckListBox()->InnerCheckListBox();
    const POINT c = Centre(inner->GetCheckRect(inner->ItemRect(AIndex), false));
    ClickAt(inner, c.x, c.y);
  };
  clickCheck(1);
  EXPECT_FALSE(Column("Size")->Visible());
  EXPECT_EQ(Moved, std::vector<TcxGridColumn*>{Column("Size")});
  EXPECT_TRUE(popup->Visible());
  // HeaderCell() finds the cell anew here. Hiding Size has replaced the one that was clicked, so
  // the popup must not hold on to the old cell.
  EXPECT_EQ(popup->TiedCell(), HeaderCell());
  EXPECT_EQ(HeaderCell()->State(), gcsPressed);
  // Checking City shows it.
  clickCheck(2);
  EXPECT_TRUE(Column("City")->Visible());

  // Escape closes it; the list is emptied and the cell is normal again.
  headless::KeyPress(VK_ESCAPE);
  Idle();
  EXPECT_FALSE(popup->Visible());
  EXPECT_EQ(popup->CheckListBox()->Items()->Count(), 0);
  EXPECT_EQ(HeaderCell()->State(), gcsNormal);
}

TEST_F(QuickCustomizationTest, TheDropDownCountLimitsTheLinesAndAddsTheScrollBarWidth) {
  View->OptionsCustomize()->SetItemsQuickCustomizationMaxDropDownCount(2);
  View->OptionsCustomize()->SetItemsQuickCustomization(false);
  // The indicator is turned on by itself, so that there is a header cell to press while the quick
  // customization option is off.
  View->OptionsView()->SetIndicator(true);
  Idle();
  EXPECT_FALSE(HeaderCell() && HeaderCell()->HasHint());
  ClickHeaderCell();
  EXPECT_FALSE(Controller()->HasItemsCustomizationPopup()) << "without the option a press opens nothing";
  View->OptionsCustomize()->SetItemsQuickCustomization(true);
  Idle();
  ClickHeaderCell();
  ASSERT_TRUE(Popup()->Visible());
  TcxCheckListBox* list = Popup()->CheckListBox();
  // Two of the five lines fit.
  EXPECT_EQ(list->Height(), list->GetHeightForItemCount(2));
  // The remaining three need scrolling, and the bar's width is added so that it does not cover the
  // widest line.
  EXPECT_EQ(list->Width(), list->GetMaxItemWidth() + GetSystemMetrics(SM_CXVSCROLL));
  Popup()->CloseUp(false);
  Idle();
}

TEST_F(CustomizationTest, TheLinesFollowTheGridsLookAndFeel) {
  TcxCustomGridTableCustomizationForm* form = OpenForm();
  ASSERT_NE(form, nullptr);
  TcxCustomGridTableItemsListBox* list = form->ItemsListBox();
  std::vector<std::vector<uint32_t>> firstLinePixels;
  // The order matters for the comparison after the loop: index 0 is the standard look and index 3
  // Office11.
  for (TcxLookAndFeelKind kind : {lfStandard, lfFlat, lfUltraFlat, lfOffice11}) {
    Grid->LookAndFeel()->SetKind(kind);
    Idle();
    const int32_t frame = View->LookAndFeelPainter()->HeaderFrameWidth();
    // The frame width comes from the painter of the current kind, so the lines must be measured
    // again when the look changes.
    EXPECT_EQ(list->ItemHeight(), 2 * frame + TcxScreenCanvas().FontHeight(list->Font()) + 4) << int(kind);
    // The list's frame: a single border for thick borders, else a pixel of sunken edge round the client.
    auto* inner = static_cast<TcxCustomGridTableItemsInnerListBox*>(list->InnerListBox());
    const bool thick = View->LookAndFeelPainter()->ControlBorderWidth() > 1;
    EXPECT_EQ(inner->BorderStyle(), thick ? bsSingle : bsNone) << int(kind);
    EXPECT_EQ(inner->HasThinFrame(), !thick) << int(kind);
    if (!thick) {
      RECT window{}, client{};
      GetWindowRect(inner->Handle(), &window);
      GetClientRect(inner->Handle(), &client);
      // One pixel of edge on either side: a window 100 wide leaves a client area of 98.
      EXPECT_EQ(client.right, window.right - window.left - 2) << int(kind);
      EXPECT_EQ(client.bottom, window.bottom - window.top - 2) << int(kind);
      // The left column of pixels is the shadow and the right one the highlight, which makes the
      // edge look sunken. A rectangle's right side is exclusive, so the last column is right - 1.
      EXPECT_EQ(headless::Pixel(nullptr, window.left, window.top + 5), Rgb(clBtnShadow)) << int(kind);
      EXPECT_EQ(headless::Pixel(nullptr, window.right - 1, window.bottom - 5), Rgb(clBtnHighlight)) << int(kind);
    }
    // A column of pixels down the first line: the header face as each painter draws it.
    std::vector<uint32_t> column;
    // Reads the line from top to bottom at x = 10, so the frame as well as the face goes into the
    // comparison.
    for (int32_t y = 0; y < list->ItemHeight(); ++y) {
      const POINT p = inner->ClientToScreen(POINT{10, y});
      column.push_back(headless::Pixel(nullptr, p.x, p.y));
    }
    firstLinePixels.push_back(column);
  }
  EXPECT_NE(firstLinePixels[0], firstLinePixels[3]) << "the standard and Office11 headers differ";
  EXPECT_TRUE(headless::SavePng(nullptr, ArtifactPath("customization-form-office11.png").c_str()));
}

TEST_F(CustomizationTest, TheFormHidesWhileTheProgramIsMinimisedAndReturnsWithoutTheFocus) {
  TCustomForm* savedMain = Application->MainForm();
  // The test's form must count as the main form, so that minimising it stands for minimising the
  // program. The old one is put back even when an ASSERT leaves the test early.
  Application->SetMainForm(Form);
  ScopeExit restoreMain([&] { Application->SetMainForm(savedMain); });
  TcxCustomGridTableCustomizationForm* form = OpenForm();
  ASSERT_NE(form, nullptr);
  // Moves the focus from the customization form to the grid, so the window remembered below is not
  // the form that is about to be hidden and shown.
  View->Site()->SetFocus();
  Idle();
  const HWND active = GetActiveWindow();
  ShowWindow(Form->Handle(), SW_MINIMIZE);
  // The form's timer does the hiding and the showing, so time has to pass after each change of
  // state.
  Advance(150);
  EXPECT_FALSE(IsWindowVisible(form->Handle()));
  EXPECT_TRUE(Controller()->Customizing()) << "still customizing";
  ShowWindow(Form->Handle(), SW_RESTORE);
  Advance(150);
  EXPECT_TRUE(IsWindowVisible(form->Handle()));
  EXPECT_EQ(GetActiveWindow(), active) << "shown again without activation";
}

TEST_F(CustomizationTest, EscapeInTheFormsListCancelsALineDrag) {
  TcxCustomGridTableCustomizationForm* form = OpenForm();
  ASSERT_NE(form, nullptr);
  TcxCustomGridTableItemsListBox* list = form->ItemsListBox();
  const POINT press = Centre(list->ItemRect(0));
  Advance(1000);
  MoveTo(list, press.x, press.y);
  headless::MouseDown(VK_LBUTTON);
  Idle();
  MoveTo(list, press.x, press.y + 8);
  ASSERT_NE(View->Site()->DragAndDropObject(), nullptr);
  EXPECT_EQ(View->Site()->DragAndDropState(), ddActive);
  const RECT name = HeaderCell(Column("Name"));
  // The same spot that accepts a drop in the header test, so without the Escape the release would
  // show Area there.
  MoveTo(View->Site(), name.right - 10, Centre(name).y);
  headless::KeyPress(VK_ESCAPE);
  Idle();
  EXPECT_EQ(View->Site()->DragAndDropState(), ddIdle);
  // The button is still down after the Escape; letting it go must not finish the cancelled drag.
  headless::MouseUp(VK_LBUTTON);
  Idle();
  EXPECT_FALSE(Column("Area")->Visible()) << "a cancelled drag drops nothing";
  EXPECT_TRUE(Moved.empty());
}

// An owner that wants its popup closed when it lets go of it.
struct TClosingOwner : IcxCustomGridPopupOwner {
  // In the site's client coordinates; the popup is placed from the left and bottom edges.
  RECT Bounds{};
  int Closed = 0;
  // The answer that makes SetOwner(nullptr) close an open popup.
  bool ClosePopupWhenNilOwner() override { return true; }
  RECT GetOwnerBounds() override { return Bounds; }
  void PopupClosed() override { ++Closed; }
};

TEST_F(QuickCustomizationTest, AnOwnerThatAsksForItClosesThePopupWhenItLetsGo) {
  TClosingOwner owner;
  owner.Bounds = RECT{100, 40, 180, 60};
  TcxGridColumnsCustomizationPopup* popup = Popup();
  // The owner comes first, because the popup takes its place from the owner's bounds when it
  // opens. It is a local of this test, so the popup has to let go of it before the test ends.
  popup->SetOwner(&owner);
  popup->Popup();
  Idle();
  ASSERT_TRUE(popup->Visible());
  RECT bounds{};
  GetWindowRect(popup->Handle(), &bounds);
  // The left edge 100 and the bottom edge 60 of the bounds given above.
  const POINT below = View->Site()->ClientToScreen(POINT{100, 60});
  EXPECT_EQ(bounds.left, below.x) << "under the owner's bounds";
  EXPECT_EQ(bounds.top, below.y);
  popup->SetOwner(nullptr);
  Idle();
  EXPECT_FALSE(popup->Visible());
  EXPECT_EQ(owner.Closed, 0) << "the owner that let go is not told";
}

TEST_F(QuickCustomizationTest, AViewOfManyColumnsListsThemAll) {
  // More columns than the check list's integer value format could hold.
  for (int32_t i = 0; i < 70; ++i) View->CreateColumn()->SetCaption(String("C") + IntToStr(i));
  Idle();
  ClickHeaderCell();
  ASSERT_TRUE(Popup()->Visible());
  // The 70 new columns and five of the fixture's six; Secret stays out.
  EXPECT_EQ(Popup()->CheckListBox()->Items()->Count(), 75);
  Popup()->CloseUp(false);
  Idle();
}

TEST_F(CustomizationTest, TheLayoutCustomizationRequestOpensTheForm) {
  ASSERT_TRUE(View->HasLayoutCustomization());
  // The view's general request must end in the same customizing state that the controller's own
  // switch gives.
  View->ShowLayoutCustomization();
  Idle();
  ASSERT_TRUE(Controller()->Customizing());
  EXPECT_TRUE(IsWindowVisible(Controller()->CustomizationForm()->Handle()));
}

TEST_F(QuickCustomizationTest, TheFormAndThePopupGoWithTheGrid) {
  ClickHeaderCell();
  ASSERT_TRUE(Popup()->Visible());
  OpenForm();
  ASSERT_TRUE(Controller()->Customizing());
  // The handles are copied while the controller is still there, since it goes with the grid and
  // the windows could not be asked for afterwards.
  HWND form = Controller()->CustomizationForm()->Handle(), popup = Popup()->Handle();
  Grid->Free();
  Grid = nullptr;
  // The view went with the grid. TearDown tests this pointer before it touches the controller.
  View = nullptr;
  Idle();
  // IsWindow asks whether the window still exists, so a form that was merely hidden would fail
  // here.
  EXPECT_FALSE(IsWindow(form));
  EXPECT_FALSE(IsWindow(popup));
}

TEST_F(CustomizationTest, TheFormGoesWithItsView) {
  OpenForm();
  ASSERT_TRUE(Controller()->Customizing());
  HWND window = Controller()->CustomizationForm()->Handle();
  // Only the view goes and the grid stays, so the form must be tied to the view's life and not
  // just to the grid's.
  View->Free();
  View = nullptr;
  Idle();
  EXPECT_FALSE(IsWindow(window));
}

}  // namespace
}  // namespace grid_test

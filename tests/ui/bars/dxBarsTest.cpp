// Bars: their settings, docking, floating and the window that exists exactly while a bar is visible; and
// the docks' zones and row layout, pinned with test bars of plain lengths (see BarsSupport.h).

#include "BarsSupport.h"

using namespace bars_test;

namespace {

// Each test starts with one manager and one empty dock placed on the base fixture's form, and
// DockedBar fills that dock. Most expected numbers follow from two sums: a docked bar with the
// default border is as long as its links together plus 4, and a single line of items makes it 24
// thick, 20 for the items and 4 for the border.
class BarsDockTest : public BarsTest {
protected:
  void SetUp() override {
    BarsTest::SetUp();
    Manager = MakeManager();
    Dock = New<TdxBarDockControl>(Form);
    Dock->SetName("dxBarDockControl1");
    Dock->SetParent(Form);
    Dock->SetBarManager(Manager);
    Idle();
  }
  // A bar in the placed dock whose links have the given lengths.
  // AOwnRow: the bar starts a row of its own at ARow (otherwise it joins row ARow, the last row at most).
  TdxBar* DockedBar(const char* ACaption, std::initializer_list<intptr_t> ALengths, int32_t ALeft = 0,
                    int32_t ARow = 0, bool AOwnRow = false) {
    TdxBar* bar = Manager->Bars()->Add();
    bar->SetCaption(ACaption);
    for (intptr_t length : ALengths) {
      // Counter runs on across the bars of a test, so two items never get the same name even when
      // bars share a caption.
      auto* item = MakeItem(Manager, (std::string("bb") + ACaption + std::to_string(++Counter)).c_str(), 0, length);
      bar->ItemLinks()->AddItem(item);
    }
    // The placement is stored while the bar is still hidden, and showing comes last, so the first
    // layout already finds the links, the place and the row it has to work with.
    bar->SetDockedLeft(ALeft);
    bar->SetRow(ARow);
    bar->SetOneOnRow(AOwnRow);
    bar->SetDockControl(Dock);
    bar->SetVisible(true);
    return bar;
  }
  TdxBarManager* Manager = nullptr;
  TdxBarDockControl* Dock = nullptr;
  int Counter = 0;
};

// ---- bars ---------------------------------------------------------------------------------------------------------

TEST_F(BarsDockTest, WindowExistsExactlyWhileTheBarIsVisible) {
  // The row count follows the window: hiding the one bar takes its row away as well, and showing
  // it again brings both back.
  TdxBar* bar = DockedBar("Tools", {30});
  ASSERT_NE(Window(bar), nullptr);
  EXPECT_EQ(Window(bar)->Parent(), Dock);
  EXPECT_EQ(Window(bar)->Bar(), bar);
  EXPECT_EQ(BarControlCount(), 1);
  bar->SetVisible(false);
  EXPECT_EQ(bar->GetControl(), nullptr);
  EXPECT_EQ(BarControlCount(), 0);
  EXPECT_EQ(Dock->GetRowCount(), 0);
  bar->SetVisible(true);
  EXPECT_NE(bar->GetControl(), nullptr);
  EXPECT_EQ(Dock->GetRowCount(), 1);
}

TEST_F(BarsDockTest, HidingStoresTheDockedPlacement) {
  const int32_t l = Dock->ClientWidth();
  TdxBar* a = DockedBar("A", {30}, 0, 0);
  // Asked for a place past the row's end, the bar stands at the end; hiding records where it stood.
  TdxBar* b = DockedBar("B", {40}, l - 10, 1, true);
  (void)a;
  EXPECT_EQ(Dock->GetRowCount(), 2);
  b->SetVisible(false);
  EXPECT_EQ(b->DockedLeft(), l - 44);
  EXPECT_EQ(b->Row(), 1);
  EXPECT_TRUE(b->OneOnRow());
  EXPECT_EQ(b->DockedDockControl(), Dock);
  EXPECT_EQ(b->DockedDockingStyle(), dsTop);
}

TEST_F(BarsDockTest, CaptionIsUniqueAndNamesTheBar) {
  TdxBar* a = Manager->Bars()->Add();
  TdxBar* b = Manager->Bars()->Add();
  a->SetCaption("Main Menu");
  EXPECT_EQ(a->Name(), "MainMenu");
  // A caption already in use is refused without an exception, and the bar keeps the empty one it
  // had. The names are made from captions by dropping what an identifier can't hold, here the
  // blank and the ampersand.
  b->SetCaption("Main Menu");
  EXPECT_EQ(b->Caption(), "");
  b->SetCaption("&Tools");
  EXPECT_EQ(b->Name(), "Tools");
  EXPECT_EQ(Manager->FindBarByCaption("&Tools"), b);
  EXPECT_EQ(Manager->FindBarByName("MainMenu"), a);
  // Asking for a unique name changes no bar. "Tools" is b's name by now, so the first free number
  // is added.
  EXPECT_EQ(Manager->Bars()->MakeUniqueName("Tools"), "Tools1");
}

TEST_F(BarsDockTest, MainMenuMovesBetweenBarsAndStaysMultiLine) {
  TdxBar* a = Manager->Bars()->Add();
  TdxBar* b = Manager->Bars()->Add();
  // Being the main menu switches the whole-row and multi-line settings on, and while it lasts a
  // request to turn multi-line off has no effect.
  a->SetIsMainMenu(true);
  EXPECT_TRUE(a->WholeRow());
  EXPECT_TRUE(a->MultiLine());
  a->SetMultiLine(false);
  EXPECT_TRUE(a->MultiLine());
  // There is one main menu per manager: naming b takes the role from a together with the two
  // settings that came with it.
  b->SetIsMainMenu(true);
  EXPECT_FALSE(a->IsMainMenu());
  EXPECT_FALSE(a->MultiLine());
  EXPECT_FALSE(a->WholeRow());
  EXPECT_EQ(Manager->MainMenuBar(), b);
  EXPECT_FALSE(b->CanClose());
  // Freeing the main menu bar must clear the manager's pointer to it, or MainMenuBar would answer
  // a freed bar.
  b->Free();
  EXPECT_EQ(Manager->MainMenuBar(), nullptr);
}

TEST_F(BarsDockTest, ClampedAndRefusedValues) {
  TdxBar* bar = Manager->Bars()->Add();
  bar->SetDockedLeft(-4);
  bar->SetDockedTop(-1);
  bar->SetRow(-2);
  EXPECT_EQ(bar->DockedLeft(), 0);
  EXPECT_EQ(bar->DockedTop(), 0);
  EXPECT_EQ(bar->Row(), 0);
  // A dock that belongs to another manager is refused by both setters, and the bar's dock stays
  // null. The second form exists just to supply such a dock.
  auto* otherForm = New<TForm>(Application, 0);
  auto* otherManager = New<TdxBarManager>(otherForm);
  auto* foreign = New<TdxBarDockControl>(otherForm);
  foreign->SetParent(otherForm);
  foreign->SetBarManager(otherManager);
  bar->SetDockControl(foreign);
  EXPECT_EQ(bar->DockControl(), nullptr);
  bar->SetDockedDockControl(foreign);
  EXPECT_EQ(bar->DockedDockControl(), nullptr);
  // The form owns the other manager and the foreign dock, so they go with it.
  otherForm->Free();
}

TEST_F(BarsDockTest, AssignCopiesTheEffectiveDockedStyle) {
  TdxBar* source = Manager->Bars()->Add();
  source->SetCaption("Source");
  // The stored style says left, but the dock set next is aligned to the top and outweighs it.
  // Assign must hand over the style in effect, dsTop, since the copy would otherwise hold a style
  // that contradicts its dock.
  source->SetDockedDockingStyle(dsLeft);
  source->SetDockedDockControl(Dock);  // aligned to the top
  source->SetFloatLeft(5);
  source->SetAllowClose(false);
  source->SetBorderStyle(bbsNone);
  TdxBar* target = Manager->Bars()->Add();
  target->Assign(source);
  EXPECT_EQ(target->DockedDockingStyle(), dsTop);
  EXPECT_EQ(target->DockedDockControl(), Dock);
  EXPECT_EQ(target->FloatLeft(), 5);
  EXPECT_FALSE(target->AllowClose());
  EXPECT_EQ(target->BorderStyle(), bbsSingle);  // not copied
  EXPECT_EQ(target->Caption(), "");              // taken by the source
}

TEST_F(BarsDockTest, DockingStyleMovesTheBarBetweenDocks) {
  TdxBar* bar = DockedBar("Tools", {30});
  std::vector<TdxBarDockingStyle> events;
  // The handler is set after DockedBar, so the first docking isn't recorded. It reads the style at
  // the time of the call, which proves that the bar already has its new style when the event is
  // raised.
  Manager->OnBarDockingStyleChange =
      TdxBarEvent([&](TdxBarManager*, TdxBar* b) { events.push_back(b->GetDockingStyle()); });
  bar->SetDockingStyle(dsLeft);
  // A style set without a dock sends the bar to the manager's own dock of that side. DockControl
  // answers null then, though the window does have that dock as its parent.
  EXPECT_EQ(bar->DockControl(), nullptr);
  EXPECT_EQ(bar->GetDockingStyle(), dsLeft);
  EXPECT_EQ(Window(bar)->Parent(), Manager->Bars()->DockControls(dsLeft));
  EXPECT_EQ(Dock->GetRowCount(), 0);
  // ChangeDocking sets style and dock in one step and raises one event for both, so the list ends
  // with a single dsTop.
  bar->ChangeDocking(dsTop, Dock);
  EXPECT_EQ(bar->DockControl(), Dock);
  EXPECT_EQ(Window(bar)->Parent(), Dock);
  EXPECT_EQ(events, (std::vector<TdxBarDockingStyle>{dsLeft, dsTop}));
  EXPECT_FALSE(bar->IsDockable() == false);
  bar->SetNotDocking(dxBarAllDockingStyles);
  EXPECT_FALSE(bar->IsDockable());
}

TEST_F(BarsDockTest, FloatingBarOfAnInactiveFormStaysHidden) {
  TdxBar* bar = Manager->Bars()->Add();
  bar->SetFloatLeft(300);
  bar->SetFloatTop(200);
  auto* other = New<TForm>(Application, 0);
  other->SetBounds(500, 300, 100, 100);
  // Showing a second form takes the activation from the bar's form, which is the condition this
  // test needs; the assertion below checks that it really happened.
  other->Show();
  Idle();
  ASSERT_FALSE(Form->Active());
  bar->SetVisible(true);
  // The bar counts as visible and has its window; it is the window that stays hidden on screen.
  // Code that asks for the control must therefore not take its existence as a sign that the user
  // sees the bar.
  ASSERT_NE(Window(bar), nullptr);
  EXPECT_FALSE(IsWindowVisible(Window(bar)->Handle()));
  bar->SetVisible(false);
  // The flag is changed while the bar has no window, so the next show creates one under the new
  // rule: during customizing a floating bar appears even if its form is inactive.
  Manager->SetCustomizingFlag(true);
  bar->SetVisible(true);
  EXPECT_TRUE(IsWindowVisible(Window(bar)->Handle()));
  EXPECT_EQ(Window(bar)->Left(), 300);
  bar->SetVisible(false);
  EXPECT_EQ(bar->FloatLeft(), 300);
  Manager->SetCustomizingFlag(false);
}

// Switching HideFloatingBarsWhenInactive runs the floating bars' rule again at once: off, the bars of the
// inactive form show; on again, they hide.
TEST_F(BarsDockTest, HideFloatingBarsWhenInactiveAppliesAtOnce) {
  TdxBar* bar = Manager->Bars()->Add();
  bar->SetFloatLeft(300);
  bar->SetFloatTop(200);
  auto* other = New<TForm>(Application, 0);
  other->SetBounds(500, 300, 100, 100);
  other->Show();
  Idle();
  ASSERT_FALSE(Form->Active());
  bar->SetVisible(true);
  ASSERT_NE(Window(bar), nullptr);
  ASSERT_FALSE(IsWindowVisible(Window(bar)->Handle()));
  Manager->SetHideFloatingBarsWhenInactive(false);
  EXPECT_TRUE(IsWindowVisible(Window(bar)->Handle()));
  Manager->SetHideFloatingBarsWhenInactive(true);
  EXPECT_FALSE(IsWindowVisible(Window(bar)->Handle()));
  other->Free();
}

// The manager's update lock holds the bars' rebuilds: a docked and a floating bar asked to rebuild while
// it is on are rebuilt once when it ends.
TEST_F(BarsDockTest, UpdateLockHoldsTheBarsRebuildsUntilItEnds) {
  TdxBar* docked = DockedBar("Docked", {30, 40});
  TdxBar* floating = Manager->Bars()->Add();
  floating->SetCaption("Floating");
  floating->ItemLinks()->AddItem(MakeItem(Manager, "bbFloat", 0, 30));
  floating->SetFloatLeft(300);
  floating->SetFloatTop(200);
  // With the default setting the floating bar's window could stay hidden on an inactive form;
  // switching it off keeps the activation out of this test.
  Manager->SetHideFloatingBarsWhenInactive(false);
  floating->SetVisible(true);
  Idle();
  auto* dockedWindow = dynamic_cast<TTestBarControl*>(Window(docked));
  auto* floatingWindow = dynamic_cast<TTestBarControl*>(Window(floating));
  ASSERT_NE(dockedWindow, nullptr);
  ASSERT_NE(floatingWindow, nullptr);
  // The counts are taken after Idle, so rebuilds still due from showing the bars can't be mistaken
  // for ones that slipped through the lock.
  const int dockedBefore = dockedWindow->Rebuilds, floatingBefore = floatingWindow->Rebuilds;
  Manager->SetUpdateLock(true);
  // Two changes per bar are made under the lock, so that a rebuild per change (+2) can be told
  // from the single one expected at its end (+1).
  for (TdxBar* bar : {docked, floating}) {
    bar->SetColor(clRed);
    bar->SetShowMark(false);
  }
  EXPECT_EQ(dockedWindow->Rebuilds, dockedBefore);
  EXPECT_EQ(floatingWindow->Rebuilds, floatingBefore);
  Manager->SetUpdateLock(false);
  EXPECT_EQ(dockedWindow->Rebuilds, dockedBefore + 1);
  EXPECT_EQ(floatingWindow->Rebuilds, floatingBefore + 1);
  // Unlocked, a change rebuilds at once.
  docked->SetShowMark(true);
  EXPECT_EQ(dockedWindow->Rebuilds, dockedBefore + 2);
}

TEST_F(BarsDockTest, BarEventsReachTheManager) {
  std::vector<std::string> events;
  Manager->OnBarAdd = TdxBarEvent([&](TdxBarManager*, TdxBar*) { events.push_back("add"); });
  Manager->OnBarDelete = TdxBarEvent([&](TdxBarManager*, TdxBar*) { events.push_back("delete"); });
  Manager->OnBarVisibleChange = TdxBarEvent([&](TdxBarManager*, TdxBar* b) {
    events.push_back(b->Visible() ? "shown" : "hidden");
  });
  TdxBar* bar = Manager->Bars()->Add();
  bar->SetDockingStyle(dsTop);
  bar->SetVisible(true);
  // Freeing a visible bar reports the deletion first and the hiding second. The second handler
  // still reads Visible from the bar, so the bar must remain usable until that event has been
  // raised.
  bar->Free();
  EXPECT_EQ(events, (std::vector<std::string>{"add", "shown", "delete", "hidden"}));
}

TEST_F(BarsDockTest, ExtraSizesAroundTheItems) {
  TdxBar* bar = Manager->Bars()->Add();
  EXPECT_EQ(bar->GetExtraWidth(dsTop), 4);
  EXPECT_EQ(bar->GetExtraHeight(dsTop), 4);
  // A floating bar has the system's sizing frame on both sides in place of the docked border, so
  // its extra width depends on the machine's metrics.
  EXPECT_EQ(bar->GetExtraWidth(dsNone), 2 * GetSystemMetrics(SM_CXFRAME));
  bar->SetBorderStyle(bbsNone);
  EXPECT_EQ(bar->GetExtraWidth(dsTop), 0);
  // Whole row alone isn't enough; the bar must also be docked at the bottom to count as a bottom
  // whole-row bar.
  bar->SetWholeRow(true);
  EXPECT_TRUE(bar->IsBottomWholeRow() == false);
  bar->SetDockingStyle(dsBottom);
  EXPECT_TRUE(bar->IsBottomWholeRow());
  // The border is still off here, so these extras belong to the bottom row alone: 2 in height, and
  // in width the room of the size grip, as wide as a scroll bar's arrow.
  EXPECT_EQ(bar->GetExtraHeight(dsBottom), 2);
  EXPECT_TRUE(bar->HasSizeGrip());
  EXPECT_EQ(bar->GetExtraWidth(dsBottom), GetSystemMetrics(SM_CXHSCROLL));
  bar->SetSizeGrip(false);
  EXPECT_FALSE(bar->HasSizeGrip());
}

// ---- the row layout -------------------------------------------------------------------------------------------

TEST_F(BarsDockTest, EnoughRoomKeepsStoredPositions) {
  TdxBar* a = DockedBar("A", {30, 40}, 0);
  TdxBar* b = DockedBar("B", {50}, 200);
  EXPECT_EQ(Dock->GetRowCount(), 1);
  // Bounds reads left, top, right, bottom. A ends at 30 + 40 + 4 = 74, and B, 54 long, runs from
  // 200 to 254, so the gap between them is kept.
  EXPECT_EQ(Bounds(Window(a)), "0,0,74,24");
  EXPECT_EQ(Bounds(Window(b)), "200,0,254,24");
  EXPECT_EQ(Dock->ClientHeight(), 24);
  EXPECT_FALSE(Window(a)->Truncated);
  EXPECT_GT(Window(a)->ItemRectCalcs, 0);
}

TEST_F(BarsDockTest, BarsPastTheRowEndMoveBack) {
  const int32_t l = Dock->ClientWidth();
  TdxBar* a = DockedBar("A", {30}, 0);
  TdxBar* b = DockedBar("B", {60}, l - 10);
  // B needs 60 + 4 = 64, so it is moved back to l - 64 at full length rather than cut off. There
  // is room enough before it, as A ends at 34.
  EXPECT_EQ(Bounds(Window(b)), std::to_string(l - 64) + ",0," + std::to_string(l) + ",24");
  (void)a;
}

TEST_F(BarsDockTest, TooLittleRoomTruncatesFromTheLastBar) {
  const int32_t l = Dock->ClientWidth();
  // Half the row has to exceed the minimum length of 115, or the widths expected below could not
  // be reached. A row over 300 gives at least 150.
  ASSERT_GT(l, 300);
  // Each bar is longer than half the row: full 4 + 2/3 of the row, minimum 4 + 100 + 11.
  const intptr_t rest = (l * 2 / 3) - 100;
  TdxBar* a = DockedBar("A", {100, rest}, 0);
  TdxBar* b = DockedBar("B", {100, rest}, l / 2);
  // With a row of 600, rest is 300 and each bar wants 404, 808 together. B stays at 300 and is cut
  // to the 300 behind it, and A gets the 300 before it, both well over 115.
  TTestBarControl* wa = Window(a);
  TTestBarControl* wb = Window(b);
  EXPECT_EQ(wa->MinLength, 115);
  EXPECT_EQ(wa->FullLength, static_cast<int32_t>(104 + rest));
  EXPECT_TRUE(wb->Truncated);
  EXPECT_TRUE(wa->Truncated);
  // The last bar keeps the room behind its stored place; the first takes what is left before it.
  EXPECT_EQ(wb->Left(), l / 2);
  EXPECT_EQ(wb->Left() + wb->Width(), l);
  EXPECT_EQ(wa->Left(), 0);
  EXPECT_EQ(wa->Width(), l / 2);
  EXPECT_GE(wb->Width(), wb->MinLength);
}

TEST_F(BarsDockTest, NoBarIsShortenedBelowItsMinimum) {
  const int32_t l = Dock->ClientWidth();
  // The first link alone is as long as the row, so each bar's minimum is already wider than the
  // dock. The row can't fit then, and the layout must let it run past the end rather than go below
  // a minimum.
  TdxBar* a = DockedBar("A", {static_cast<intptr_t>(l), 50}, 0);
  TdxBar* b = DockedBar("B", {static_cast<intptr_t>(l), 50}, l - 5);
  EXPECT_GE(Window(a)->Width(), Window(a)->MinLength);
  EXPECT_GE(Window(b)->Width(), Window(b)->MinLength);
  EXPECT_EQ(Window(b)->Width(), Window(b)->MinLength);
}

TEST_F(BarsDockTest, WholeRowBarsTakeARowOfTheirOwn) {
  TdxBar* a = DockedBar("A", {30}, 0, 0);
  TdxBar* menu = Manager->Bars()->Add();
  menu->SetWholeRow(true);
  menu->ItemLinks()->AddItem(MakeItem(Manager, "bbMenu", 0, 40));
  // The menu asks for row 0, which A holds. It gets a new row in front of A's, and A moves down by
  // one thickness to 24.
  menu->SetRow(0);
  menu->SetDockControl(Dock);
  menu->SetVisible(true);
  ASSERT_EQ(Dock->GetRowCount(), 2);
  EXPECT_EQ(Dock->GetRow(0)->GetColumn(0)->BarControl(), menu->GetControl());
  EXPECT_EQ(Bounds(menu->GetControl()), "0,0," + std::to_string(Dock->ClientWidth()) + ",24");
  EXPECT_EQ(Window(a)->Top(), 24);
  // A bar put into the whole-row bar's row gets a new row.
  TdxBar* b = DockedBar("B", {30}, 100, 0);
  // B can't join the menu's row, so there are now three rows with one bar each, and 3 x 24 gives
  // the dock's height of 72.
  EXPECT_EQ(Dock->GetRowCount(), 3);
  EXPECT_EQ(Dock->GetRow(0)->GetColumnCount(), 1);
  (void)b;
  EXPECT_EQ(Dock->ClientHeight(), 72);
}

TEST_F(BarsDockTest, RestSpaceBarsFillTheRow) {
  TdxBar* a = DockedBar("A", {30}, 0);
  TdxBar* b = DockedBar("B", {30}, 100);
  // A alone would be 30 + 4 = 34 long. Using the rest space it stretches up to B's stored place at
  // 100, and B isn't moved.
  a->SetUseRestSpace(true);
  Dock->UpdateLayout();
  EXPECT_EQ(Window(a)->Left(), 0);
  EXPECT_EQ(Window(a)->Width(), 100);
  (void)b;
}

TEST_F(BarsDockTest, MultiLineBarsWrapAndTheRowTakesTheThickest) {
  const int32_t l = Dock->ClientWidth();
  TdxBar* menu = Manager->Bars()->Add();
  // This is what makes the bar multi-line here; without it the three links would stay on one line
  // and the bar would be 24 high.
  menu->SetIsMainMenu(true);
  for (int i = 0; i < 3; ++i) menu->ItemLinks()->AddItem(MakeItem(Manager, ("bbM" + std::to_string(i)).c_str(), 0, l / 2));
  menu->SetDockControl(Dock);
  menu->SetVisible(true);
  // Three links of half a row wrap into two lines of 20.
  EXPECT_EQ(menu->GetControl()->Height(), 44);
  EXPECT_EQ(Dock->ClientHeight(), 44);
}

TEST_F(BarsDockTest, EmptyDockShrinksToNothingAtRunTime) {
  // The height set from outside doesn't last, because the dock takes its size from its rows, and
  // with no rows that is 0.
  Dock->SetHeight(50);
  Idle();
  EXPECT_EQ(Dock->ClientHeight(), 0);
  TdxBar* bar = DockedBar("A", {30});
  EXPECT_EQ(Dock->ClientHeight(), 24);
  bar->SetVisible(false);
  EXPECT_EQ(Dock->Height(), 0);
}

TEST_F(BarsDockTest, EmptyDockKeepsThreePixelsAtDesignTime) {
  auto* form = New<TForm>(Application, 0);
  // The form is put in design state before the manager and dock are created, so that they take the
  // state over from their owner.
  form->SetDesigning(true);
  form->Show();
  auto* m = New<TdxBarManager>(form);
  auto* dock = New<TdxBarDockControl>(form);
  dock->SetParent(form);
  dock->SetBarManager(m);
  dock->SetHeight(40);
  Idle();
  EXPECT_EQ(dock->ClientHeight(), 3);
  dock->SetAllowZeroSizeInDesignTime(true);
  Idle();
  EXPECT_EQ(dock->ClientHeight(), 0);
  form->Free();
}

TEST_F(BarsDockTest, SunkenBorderAddsTwoPixels) {
  Manager->SetSunkenBorder(true);
  EXPECT_TRUE(Dock->GetSunkenBorder());
  // The border adds nothing to an empty dock, which stays at 0. Once it holds a bar, the height is
  // 24 + 2 = 26, while the client area keeps the 24 of the row.
  EXPECT_EQ(Dock->Height(), 0);
  DockedBar("A", {30});
  EXPECT_EQ(Dock->Height(), 26);
  EXPECT_EQ(Dock->ClientHeight(), 24);
  // With its own setting switched on, the dock no longer follows the manager, whose sunken border
  // is still on.
  Dock->SetUseOwnSunkenBorder(true);
  Dock->SetSunkenBorder(false);
  EXPECT_EQ(Dock->Height(), 24);
}

TEST_F(BarsDockTest, UnalignedDockLaysOutLikeATopDock) {
  Dock->SetAlign(dalNone);
  Dock->SetBounds(0, 100, 300, 10);
  EXPECT_EQ(Dock->GetDockingStyle(), dsTop);
  TdxBar* a = DockedBar("A", {30}, 0);
  TdxBar* b = DockedBar("B", {30}, 60);
  // The bars' places are relative to the dock, so their top is 0 although the dock itself stands
  // at 100. Its height of 10 grows to the row's 24.
  EXPECT_EQ(Bounds(Window(a)), "0,0,34,24");
  EXPECT_EQ(Bounds(Window(b)), "60,0,94,24");
  EXPECT_EQ(Dock->Height(), 24);
}

TEST_F(BarsDockTest, ImplicitRightDockKeepsItsOuterEdge) {
  TdxBar* bar = Manager->Bars()->Add();
  bar->ItemLinks()->AddItem(MakeItem(Manager, "bbA", 0, 40));
  bar->SetDockingStyle(dsRight);
  bar->SetVisible(true);
  TdxDockControl* right = Manager->Bars()->DockControls(dsRight);
  // On a side dock the two measures change places: the thickness of 24 is the width, and the
  // length, 40 + 4 = 44, is the height. The dock has to move its left edge as it grows, so that
  // its right edge stays on the form's border.
  EXPECT_EQ(right->Width(), 24);
  EXPECT_EQ(right->Left() + right->Width(), Form->ClientWidth());
  EXPECT_EQ(Bounds(bar->GetControl()), "0,0,24,44");
}

TEST_F(BarsDockTest, InsertZonesAndRowsFromPoints) {
  DockedBar("A", {30}, 0, 0);
  DockedBar("B", {30}, 0, 1, true);
  ASSERT_EQ(Dock->GetRowCount(), 2);
  int32_t lo, hi, band;
  // A zone's band is where its new-row part begins, 9 past the zone's start: -23 + 9 = -14 above
  // the first row, and 24 + 9 = 33 in row 1. Index -1 is the zone before the first row, and 2, the
  // row count, the one after the last.
  Dock->GetInsertZone(-1, lo, hi, band);
  EXPECT_EQ(lo, -23);
  EXPECT_EQ(band, -14);
  Dock->GetInsertZone(1, lo, hi, band);
  EXPECT_EQ(lo, 24);
  EXPECT_EQ(hi, 48);
  EXPECT_EQ(band, 33);
  Dock->GetInsertZone(2, lo, hi, band);
  EXPECT_EQ(lo, 48);
  // Before the band a point means the zone's own row, on it a new row behind that one, and past it
  // the next row. So 2 joins row 0, 10 opens a new row 1, and 20 joins row 1 though it lies within
  // row 0's 24 pixels. After the last row there is none to join, so 44 and 100 both open row 2.
  struct Case {
    int32_t Across;
    int32_t Row;
    bool NewRow;
  } cases[] = {
      {-20, -1, false}, {-12, 0, true}, {-3, 0, false}, {2, 0, false},  {10, 1, true}, {20, 1, false},
      {30, 1, false},   {35, 2, true},  {44, 2, true},  {52, 2, true},  {100, 2, true},
  };
  for (const Case& c : cases) {
    bool newRow = false;
    EXPECT_EQ(Dock->RowFromPoint(c.Across, newRow), c.Row) << c.Across;
    EXPECT_EQ(newRow, c.NewRow) << c.Across;
  }
}

TEST_F(BarsDockTest, DroppingABarAtAPointPicksRowAndColumn) {
  TdxBar* a = DockedBar("A", {30}, 0, 0);
  TdxBar* b = DockedBar("B", {30}, 0, 1, true);
  TdxBar* c = DockedBar("C", {30}, 300, 1);
  // Into the row of B and C (A's own row goes when A leaves it), between them.
  Dock->MoveBar(a->GetControl(), Dock->ClientToScreen(POINT{150, 5}));
  ASSERT_EQ(Dock->GetRowCount(), 1);
  EXPECT_EQ(Dock->GetRow(0)->GetColumn(0)->BarControl(), b->GetControl());
  EXPECT_EQ(Dock->GetRow(0)->GetColumn(1)->BarControl(), a->GetControl());
  EXPECT_EQ(Dock->GetRow(0)->GetColumn(2)->BarControl(), c->GetControl());
  // The drop point's x becomes the bar's place, and the column follows from it: B starts at 0, A
  // at 150 and C at 300.
  EXPECT_EQ(a->GetControl()->Left(), 150);
  // Onto the new-row band above the row.
  Dock->MoveBar(a->GetControl(), Dock->ClientToScreen(POINT{10, -12}));
  ASSERT_EQ(Dock->GetRowCount(), 2);
  EXPECT_EQ(Dock->GetRow(0)->GetColumn(0)->BarControl(), a->GetControl());
}

TEST_F(BarsDockTest, SnapToRowAimsAtTheRowsMiddle) {
  DockedBar("A", {30}, 0, 0);
  const POINT snapped = Dock->SnapToRow(0, false, Dock->ClientToScreen(POINT{40, 90}));
  const POINT client = Dock->ScreenToClient(snapped);
  EXPECT_EQ(client.x, 40);
  // The flag starts with the opposite of the expected answer, so the check fails if RowFromPoint
  // leaves it untouched. The second call finds it false and must set it.
  bool newRow = true;
  EXPECT_EQ(Dock->RowFromPoint(client.y, newRow), 0);
  EXPECT_FALSE(newRow);
  // SnapToRow keeps the x and replaces the y, here 90 and far below the row, with one that
  // RowFromPoint reads back as the row and kind asked for. The two must agree, or a snapped bar
  // would land in another row.
  const POINT own = Dock->ScreenToClient(Dock->SnapToRow(0, true, Dock->ClientToScreen(POINT{40, 90})));
  EXPECT_EQ(Dock->RowFromPoint(own.y, newRow), 0);
  EXPECT_TRUE(newRow);
}

TEST_F(BarsDockTest, RemovingADockHidesItsBars) {
  TdxBar* bar = DockedBar("A", {30});
  Dock->Free();
  // The fixture's pointer is cleared because the dock it named no longer exists.
  Dock = nullptr;
  EXPECT_EQ(bar->DockControl(), nullptr);
  EXPECT_FALSE(bar->Visible());
  // The freed dock has left the manager's list; 4 is the count without a placed dock.
  EXPECT_EQ(Manager->GetDockControlCount(), 4);
}

}  // namespace

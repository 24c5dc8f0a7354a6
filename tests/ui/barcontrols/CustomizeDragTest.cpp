// Customizing mode, the toolbars popup and the customizing drag of links, driven by real mouse and key
// messages.

#include <gtest/gtest.h>

#include "BarControlsSupport.h"
#include "rtl/ScopeExit.h"
#include "ui/barcontrols/dxBarSubMenu.h"
#include "ui/barcontrols/dxBarToolbarsPopup.h"
#include "ui/bars/dxBarCommon.h"

namespace {

using barcontrols_test::ToolbarTest;

// Drives customizing mode on tool bars by synthetic input and judges the result by the links a bar
// holds afterwards. A test builds its bars, calls SetCustomizing(true) and Idle, then clicks or
// drags at screen points worked out from the current layout. Points are taken afresh after a drag,
// because moving a link shifts its neighbours.
class CustomizeDragTest : public ToolbarTest {
protected:
  // Reads the captions in link order, so one comparison checks which links a bar holds as well as
  // their sequence.
  static std::vector<std::string> Captions(TdxBar* ABar) {
    std::vector<std::string> result;
    for (int32_t i = 0; i < ABar->ItemLinks()->Count(); ++i)
      result.push_back(ABar->ItemLinks()->Items(i)->Item()->Caption().c_str());
    return result;
  }
  // Turns form client coordinates into a screen point; the drags use (300, 200) as a drop place
  // away from the bars.
  POINT FormPoint(int X, int Y) const { return Form->ClientToScreen(POINT{X, Y}); }
  static POINT Offset(POINT P, int DX, int DY) { return POINT{P.x + DX, P.y + DY}; }
  // Each name serves as the caption too, which lets the tests compare Captions with the names
  // given here.
  std::vector<TdxBarItem*> Named(std::initializer_list<const char*> ANames) {
    std::vector<TdxBarItem*> items;
    for (const char* name : ANames) items.push_back(Button(name, name));
    return items;
  }
};

TEST_F(CustomizeDragTest, CustomizingModeShowsOnTheManagerAndClicksSelectInsteadOfRunning) {
  TdxBar* bar = Toolbar("Edit", Named({"bbCut", "bbCopy"}));
  int clicks = 0;
  // Counts runs of the button; the count must stay 0 while customizing and reach 1 from the same
  // click afterwards, proving that the point does hit the button.
  bar->ItemLinks()->Items(0)->Item()->OnClick = TNotifyEvent([&](TObject*) { ++clicks; });
  Manager->SetCustomizing(true);
  Idle();
  EXPECT_TRUE(Manager->IsCustomizing());
  const POINT at = Centre(bar, 0);
  headless::Click(at.x, at.y);
  Idle();
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(Manager->SelectedControl(), Control(bar, 0));
  Manager->SetCustomizing(false);
  Idle();
  EXPECT_FALSE(Manager->IsCustomizing());
  headless::Click(at.x, at.y);
  Idle();
  EXPECT_EQ(clicks, 1);
}

// A click on a sub-item of a tool bar selects it and opens its menu (the menu shows customizable lines); a
// second click on it closes the menu again and keeps the selection.
TEST_F(CustomizeDragTest, ClickOnASubItemSelectsItAndOpensItsMenu) {
  auto* more = Make<TdxBarSubItem>("siMore", "More");
  more->ItemLinks()->AddItem(Button("bbPaste", "Paste"));
  TdxBar* bar = Toolbar("Edit", {Button("bbCut", "Cut"), more});
  Manager->SetCustomizing(true);
  Idle();
  const POINT at = Centre(bar, 1);
  // Moves the headless clock on before the click, so that it stands apart in time from earlier
  // input.
  headless::AdvanceClock(1000);
  headless::Click(at.x, at.y);
  Idle();
  EXPECT_EQ(Manager->SelectedControl(), Control(bar, 1));
  auto* menu = dynamic_cast<TdxBarSubMenuControl*>(more->ItemLinks()->BarControl());
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(IsWindowVisible(menu->Handle()));
  EXPECT_TRUE(menu->IsCustomizing());
  // Opening the menu must not leave the mouse captured, as a drag still in progress would.
  EXPECT_EQ(GetCapture(), nullptr);

  headless::AdvanceClock(1000);
  headless::Click(at.x, at.y);
  Idle();
  EXPECT_EQ(more->ItemLinks()->BarControl(), nullptr);
  EXPECT_EQ(Manager->SelectedControl(), Control(bar, 1));

  // A click on another link closes the menu; a click back on the sub-item opens it once more.
  headless::Click(at.x, at.y);
  Idle();
  ASSERT_NE(more->ItemLinks()->BarControl(), nullptr);
  const POINT cut = Centre(bar, 0);
  headless::AdvanceClock(1000);
  headless::Click(cut.x, cut.y);
  Idle();
  EXPECT_EQ(Manager->SelectedControl(), Control(bar, 0));
  EXPECT_EQ(more->ItemLinks()->BarControl(), nullptr);
  headless::AdvanceClock(1000);
  headless::Click(at.x, at.y);
  Idle();
  EXPECT_NE(more->ItemLinks()->BarControl(), nullptr);
}

TEST_F(CustomizeDragTest, LinkDraggedOffItsBarGoesAwayAndWithCtrlStays) {
  TdxBar* bar = Toolbar("Edit", Named({"bbCut", "bbCopy", "bbPaste"}));
  Manager->SetCustomizing(true);
  Idle();
  // The last argument holds Ctrl during the drag. The path first moves 10 pixels both ways from
  // the centre, then goes on to the form; the link stays although it is dropped off the bar.
  DragLink(Centre(bar, 1), {Offset(Centre(bar, 1), 10, 10), FormPoint(300, 200)}, true);
  EXPECT_EQ(Captions(bar), (std::vector<std::string>{"bbCut", "bbCopy", "bbPaste"}));
  EXPECT_FALSE(Manager->IsDraggingItem());
  // The same path without Ctrl removes "bbCopy", so the key alone accounts for the difference.
  // Capture and cursor must be back to normal afterwards.
  DragLink(Centre(bar, 1), {Offset(Centre(bar, 1), 10, 10), FormPoint(300, 200)});
  EXPECT_EQ(Captions(bar), (std::vector<std::string>{"bbCut", "bbPaste"}));
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(Screen->Cursor(), crDefault);
}

TEST_F(CustomizeDragTest, EscapeEndsTheDragWithoutChange) {
  TdxBar* bar = Toolbar("Edit", Named({"bbCut", "bbCopy"}));
  Manager->SetCustomizing(true);
  Idle();
  const POINT from = Centre(bar, 0);
  // Queued before the button goes down, so that Escape is ready when the program falls idle during
  // the drag.
  headless::WhenIdle([] { headless::KeyDown(VK_ESCAPE); });
  headless::MouseMove(from.x, from.y);
  headless::MouseDown();
  headless::MouseMove(FormPoint(300, 200).x, FormPoint(300, 200).y);
  Idle();
  // Drops the step if it has not run, so that it cannot press Escape later on.
  headless::ClearIdleSteps();
  // The idle step sends just the key down; its release, and then that of the mouse button, follow
  // here. The button comes up at a point off the bar, where an uncancelled drag would have removed
  // "bbCut".
  headless::KeyUp(VK_ESCAPE);
  headless::MouseUp();
  Idle();
  EXPECT_EQ(Captions(bar), (std::vector<std::string>{"bbCut", "bbCopy"}));
  EXPECT_FALSE(Manager->IsDraggingItem());
}

TEST_F(CustomizeDragTest, LinkMovesFromOneBarToAnotherAndCtrlCopiesIt) {
  TdxBar* edit = Toolbar("Edit", Named({"bbCut", "bbCopy"}));
  TdxBar* file = Toolbar("File", Named({"bbOpen", "bbSave"}), {}, dsBottom);
  Manager->SetCustomizing(true);
  Idle();
  // Onto the left half of "bbSave": the link lands before it.
  const RECT save = ItemRect(file, 1);
  // Three pixels inside the left edge is well within the left half, at mid height.
  const POINT onSave = Window(file)->ClientToScreen(POINT{save.left + 3, (save.top + save.bottom) / 2});
  DragLink(Centre(edit, 0), {Offset(Centre(edit, 0), 0, 20), onSave});
  EXPECT_EQ(Captions(edit), (std::vector<std::string>{"bbCopy"}));
  EXPECT_EQ(Captions(file), (std::vector<std::string>{"bbOpen", "bbCut", "bbSave"}));
  // The selection follows the moved link to its new place, index 1 of the other bar.
  EXPECT_EQ(Manager->SelectedControl(), Control(file, 1));
  // With Ctrl the link is copied onto the right half of "bbOpen": after it.
  const RECT open = ItemRect(file, 0);
  const POINT onOpen = Window(file)->ClientToScreen(POINT{open.right - 3, (open.top + open.bottom) / 2});
  // "bbCut" has left the first bar, so index 0 there is now "bbCopy". Its copy lands between
  // "bbOpen" and "bbCut", and the source bar keeps its link.
  DragLink(Centre(edit, 0), {Offset(Centre(edit, 0), 0, 20), onOpen}, true);
  EXPECT_EQ(Captions(edit), (std::vector<std::string>{"bbCopy"}));
  EXPECT_EQ(Captions(file), (std::vector<std::string>{"bbOpen", "bbCopy", "bbCut", "bbSave"}));
}

TEST_F(CustomizeDragTest, DragOnItsOwnPlaceSetsTheGroupMarkPastThreePixels) {
  TdxBar* bar = Toolbar("Edit", GlyphButtons(3));
  Manager->SetCustomizing(true);
  Idle();
  // Held across all three drags: the link must stay the same object on the bar, with just its mark
  // changing.
  TdxBarItemLink* link = bar->ItemLinks()->Items(1);
  // A shift of 3 pixels is still too small and leaves the mark off; the next drag, of 4, sets it.
  DragLink(Centre(bar, 1), {Offset(Centre(bar, 1), 3, 0)});
  EXPECT_FALSE(link->BeginGroup());
  DragLink(Centre(bar, 1), {Offset(Centre(bar, 1), 4, 0)});
  EXPECT_TRUE(link->BeginGroup());
  // Back towards the start clears it again.
  DragLink(Centre(bar, 1), {Offset(Centre(bar, 1), -4, 0)});
  EXPECT_FALSE(link->BeginGroup());
  EXPECT_EQ(bar->ItemLinks()->Count(), 3);
}

TEST_F(CustomizeDragTest, MovedLinkHandsItsGroupMarkToTheNextLink) {
  // The {1} starts a group at "bbCopy". Once that link is dragged away "bbPaste" moves up to index
  // 1 and must carry the mark, or the separator would vanish with the link.
  TdxBar* bar = Toolbar("Edit", Named({"bbCut", "bbCopy", "bbPaste"}), {1});
  Manager->SetCustomizing(true);
  Idle();
  DragLink(Centre(bar, 1), {Offset(Centre(bar, 1), 0, 20), FormPoint(300, 200)});
  ASSERT_EQ(Captions(bar), (std::vector<std::string>{"bbCut", "bbPaste"}));
  EXPECT_TRUE(bar->ItemLinks()->Items(1)->BeginGroup());
}

TEST_F(CustomizeDragTest, InsertMarkInvertsAndDrawingTwiceErases) {
  TdxBar* bar = Toolbar("Edit", GlyphButtons(3));
  Manager->SetCustomizing(true);
  Idle();
  const RECT r = ItemRect(bar, 1);
  // Samples a point 2 pixels inside the link's left edge, where the mark is expected; the same
  // point is read after each drawing.
  const uint32_t before = Pixel(bar, r.left + 2, (r.top + r.bottom) / 2);
  DrawInsertMark(Control(bar, 1), false, false, true);
  const uint32_t marked = Pixel(bar, r.left + 2, (r.top + r.bottom) / 2);
  // Inversion flips the 24 colour bits and the mask drops the byte above them: 0xF0F0F0 would
  // become 0x0F0F0F.
  EXPECT_EQ(marked, ~before & 0xFFFFFF);
  DrawInsertMark(Control(bar, 1), false, false, true);
  EXPECT_EQ(Pixel(bar, r.left + 2, (r.top + r.bottom) / 2), before);
}

// The popup's lines while it is open: captions, and whether each is down and enabled.
struct PopupLine {
  // The defaulted comparison goes member by member, so whole lists of lines can be compared at
  // once.
  std::string Caption;
  bool Down;
  bool Enabled;
  bool operator==(const PopupLine&) const = default;
};

class ToolbarsPopupTest : public CustomizeDragTest {
protected:
  // Right-clicks at AAt; inside the popup's loop records its lines and clicks the line AClick (or closes
  // it with Escape when AClick is negative).
  std::vector<PopupLine> RightClick(POINT AAt, int AClick) {
    std::vector<PopupLine> lines;
    // The step fills a local of RightClick by reference, so it must not outlive the call;
    // ClearIdleSteps before the return sees to that.
    headless::WhenIdle([&lines, AClick] {
      TCustomdxBarControl* menu = GetActiveBarControl();
      // With no menu open the list stays empty, and the caller's comparison fails instead of the
      // step crashing.
      if (!menu || !menu->ItemLinks()) return;
      for (int32_t i = 0; i < menu->ItemLinks()->Count(); ++i) {
        TdxBarItem* item = menu->ItemLinks()->Items(i)->Item();
        auto* button = dynamic_cast<TdxBarButton*>(item);
        // An item that is not a button is recorded as not down.
        lines.push_back({item->Caption().c_str(), button && button->Down(), item->Enabled()});
      }
      // The lines are recorded before the click, so they show the state the popup opened with, not
      // the one the click brings about. AClick must be below the number of lines.
      if (AClick >= 0) {
        const RECT r = menu->ItemLinks()->Items(AClick)->ItemRect();
        const POINT p = menu->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        headless::Click(p.x, p.y);
      } else {
        headless::KeyPress(VK_ESCAPE);
      }
    });
    headless::AdvanceClock(1000);
    headless::MouseMove(AAt.x, AAt.y);
    headless::MouseDown(VK_RBUTTON);
    headless::MouseUp(VK_RBUTTON);
    Idle();
    headless::ClearIdleSteps();
    return lines;
  }
};

TEST_F(ToolbarsPopupTest, ListsClosableShownBarsAndTogglesTheClickedOne) {
  TdxBar* menuBar = Toolbar("Main", Named({"bbFile"}));
  menuBar->SetIsMainMenu(true);
  TdxBar* edit = Toolbar("Edit", Named({"bbCut"}));
  TdxBar* fixed = Toolbar("Fixed", Named({"bbFix"}));
  fixed->SetAllowClose(false);
  TdxBar* hidden = Toolbar("Secret", Named({"bbHid"}));
  hidden->SetHidden(true);
  TdxBar* off = Toolbar("Off", Named({"bbOff"}));
  off->SetVisible(false);
  Idle();
  auto lines = RightClick(Centre(edit, 0), 1);
  // "Off" is listed as not down even though the click makes it visible. The main menu, the bar
  // that may not be closed and the hidden bar are left out, while an invisible bar stays listed so
  // that it can be shown again.
  const std::vector<PopupLine> expected{{"Edit", true, true}, {"Off", false, true}, {"&Настроить...", false, true}};
  EXPECT_EQ(lines, expected);
  EXPECT_TRUE(off->Visible());
  // Clicking the customize entry switches customizing on.
  lines = RightClick(Centre(edit, 0), 2);
  EXPECT_TRUE(Manager->IsCustomizing());
  Manager->SetCustomizing(false);
  Idle();
  Manager->SetCanCustomize(false);
  lines = RightClick(Centre(edit, 0), 0);
  EXPECT_EQ(lines, (std::vector<PopupLine>{{"Edit", true, true}, {"Off", true, true}}));
  EXPECT_FALSE(edit->Visible());
  (void)hidden;
}

// The customize entry and the entries of the bars keep their tags (1000 and the bar's index), yet the bar at
// index 1000 is toggled by its entry, not taken for the customize entry.
TEST_F(ToolbarsPopupTest, TheEntryOfTheThousandthBarTogglesItsBar) {
  // The bound is inclusive: 1001 bars are added, so that index 1000 exists.
  for (int32_t i = 0; i <= 1000; ++i) {
    TdxBar* bar = Manager->Bars()->Add();
    bar->SetVisible(false);
  }
  TdxBar* target = Manager->Bars()->Items(1000);
  auto* menu = New<TdxBarPopupMenu>(Form);
  // Frees the menu also when a failed ASSERT leaves the test early.
  ScopeExit freeMenu([&] { menu->Free(); });
  menu->SetBarManager(Manager);
  // Fills the links directly without opening a window; the entries are then run through Click.
  ShowToolbarsPopup(Manager, menu->ItemLinks());
  TdxBarItem* entry = nullptr;
  TdxBarItem* customize = nullptr;
  for (int32_t i = 0; i < menu->ItemLinks()->Count(); ++i) {
    TdxBarItem* item = menu->ItemLinks()->Items(i)->Item();
    // Both entries sought carry tag 1000, so the caption has to tell them apart; the conditional
    // picks which of the two pointers is assigned.
    if (item->Tag() != 1000) continue;
    (item->Caption() == "&Настроить..." ? customize : entry) = item;
  }
  ASSERT_NE(entry, nullptr);
  ASSERT_NE(customize, nullptr);
  // The bar's entry goes first, while customizing is still off, so a mix-up with the customize
  // entry would show at once.
  entry->Click();
  EXPECT_TRUE(target->Visible());
  EXPECT_FALSE(Manager->IsCustomizing());
  customize->Click();
  EXPECT_TRUE(Manager->IsCustomizing());
  Manager->SetCustomizing(false);
  Idle();
}

}  // namespace

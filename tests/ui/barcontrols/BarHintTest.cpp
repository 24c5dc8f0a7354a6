// The hint of the bars on the headless backend: its timing on the test clock (first delay, automatic hide,
// quick re-hint), its text (short part, shortcut), disabled items, placing near the work area's bottom,
// no item hints in open menus, and the menu's own hints for the expand button.

#include "BarControlsSupport.h"
#include "rtl/ScopeExit.h"
#include "ui/barcontrols/dxBarSubMenu.h"
#include "ui/bars/dxBarCommon.h"

using namespace barcontrols_test;

namespace {

class BarHintTest : public ToolbarTest {
protected:
  void SetUp() override {
    ToolbarTest::SetUp();
    Open = Button("bbOpen", "Open");
    Open->SetHint("Open a file|Opens a file from the disk");
    Open->SetShortCut(ShortCut(VK_F3, {}));
    Save = Button("bbSave", "Save");
    Save->SetHint("Save the file");
    Bar = Toolbar("Tools", {Open, Save});
    MoveTo(POINT{600, 250});
  }
  static void MoveTo(POINT P) {
    headless::MouseMove(P.x, P.y);
    Idle();
  }
  static void Wait(uint32_t AMs) {
    headless::AdvanceClock(AMs);
    Idle();
  }
  static bool HintShown() { return IsBarHintVisible(); }
  static String HintText() { return BarHintWindow()->Text(); }
  static RECT HintRect() {
    RECT r;
    GetWindowRect(BarHintWindow()->Handle(), &r);
    return r;
  }
  TdxBarButton* Open = nullptr;
  TdxBarButton* Save = nullptr;
  TdxBar* Bar = nullptr;
};

TEST_F(BarHintTest, RestingOnAButtonShowsItsShortHintAfterASecondAndHidesItTenSecondsLater) {
  const POINT p = Centre(Bar, 0);
  MoveTo(p);
  Wait(999);
  EXPECT_FALSE(HintShown());
  Wait(2);
  ASSERT_TRUE(HintShown());
  EXPECT_EQ(HintText(), "Open a file");
  // Below the cursor by 20 pixels, sized for the text with 3 pixels on each side.
  const RECT r = HintRect();
  EXPECT_EQ(r.left, p.x);
  EXPECT_EQ(r.top, p.y + 20);
  EXPECT_GT(r.right - r.left, 6);
  Wait(9998);
  EXPECT_TRUE(HintShown());
  Wait(3);
  EXPECT_FALSE(HintShown());
}

TEST_F(BarHintTest, NextButtonReplacesTheHintAtOnceAndTheQuickWindowLastsFourHundredMilliseconds) {
  MoveTo(Centre(Bar, 0));
  Wait(1001);
  ASSERT_TRUE(HintShown());
  MoveTo(Centre(Bar, 1));
  EXPECT_TRUE(HintShown());
  EXPECT_EQ(HintText(), "Save the file");
  // Off the bar the hint goes; back on a button within 400 ms it comes at once.
  MoveTo(POINT{600, 250});
  EXPECT_FALSE(HintShown());
  Wait(300);
  MoveTo(Centre(Bar, 0));
  EXPECT_TRUE(HintShown());
  EXPECT_EQ(HintText(), "Open a file");
  // Later than that it takes the full delay again.
  MoveTo(POINT{600, 250});
  Wait(401);
  MoveTo(Centre(Bar, 1));
  EXPECT_FALSE(HintShown());
  Wait(1001);
  EXPECT_TRUE(HintShown());
}

TEST_F(BarHintTest, TextFollowsTheShortcutAndDisabledSettings) {
  struct Case {
    bool ShowShortCut;
    bool AppShortCuts;  // the application's switch for every hint
    bool Enabled;
    bool ForDisabled;
    const char* Expected;  // nullptr: no hint
  };
  const Case cases[] = {
      {true, false, true, true, "Open a file (F3)"},
      {false, false, true, true, "Open a file"},
      {false, true, true, true, "Open a file (F3)"},
      {true, true, true, true, "Open a file (F3)"},
      {false, false, false, true, "Open a file"},
      {false, false, false, false, nullptr},
  };
  ScopeExit restore([] { Application->SetHintShortCuts(false); });
  for (const Case& c : cases) {
    Manager->SetShowShortCutInHint(c.ShowShortCut);
    Application->SetHintShortCuts(c.AppShortCuts);
    Manager->SetShowHintForDisabledItems(c.ForDisabled);
    Open->SetEnabled(c.Enabled);
    Idle();
    MoveTo(Centre(Bar, 0));
    Wait(1001);
    if (c.Expected) {
      EXPECT_TRUE(HintShown()) << c.Expected;
      if (HintShown()) {
        EXPECT_EQ(HintText(), c.Expected) << c.ShowShortCut << c.AppShortCuts;
      }
    } else {
      EXPECT_FALSE(HintShown());
    }
    MoveTo(POINT{600, 250});
    Wait(500);
  }
  // A button without a shortcut gets nothing appended by either switch.
  Application->SetHintShortCuts(true);
  MoveTo(Centre(Bar, 1));
  Wait(1001);
  ASSERT_TRUE(HintShown());
  EXPECT_EQ(HintText(), "Save the file");
}

TEST_F(BarHintTest, NearTheBottomOfTheWorkAreaTheHintGoesAboveTheCursor) {
  Bar->SetDockingStyle(dsBottom);
  Form->SetBounds(20, 0, 640, GetWorkAreaAtPoint(POINT{0, 0}).bottom);
  Idle();
  const POINT p = Centre(Bar, 0);
  MoveTo(p);
  Wait(1001);
  ASSERT_TRUE(HintShown());
  const RECT r = HintRect();
  EXPECT_EQ(r.top, p.y - (r.bottom - r.top));  // Point.Y - height - 20, with Point 20 below the cursor
  EXPECT_LE(r.bottom, GetWorkAreaAtPoint(p).bottom);
}

class MenuHintTest : public BarHintTest {
protected:
  void SetUp() override {
    BarHintTest::SetUp();
    File = Make<TdxBarSubItem>("bsFile", "&File");
    for (const char* name : {"bbNew", "bbClose", "bbQuit"}) {
      TdxBarButton* b = Button(name, name + 2);
      b->SetHint(String(name + 2) + " hint");
      File->ItemLinks()->AddItem(b);
    }
    MainMenu = Toolbar("Main", {File});
    MainMenu->SetIsMainMenu(true);
    Idle();
  }
  TdxBarSubMenuControl* FileMenu() const { return AsSubMenu(File->ItemLinks()->BarControl()); }
  TdxBarSubItem* File = nullptr;
  TdxBar* MainMenu = nullptr;
};

TEST_F(MenuHintTest, LinesOfAnOpenMenuShowNoHint) {
  headless::Click(Centre(MainMenu, 0).x, Centre(MainMenu, 0).y);
  Idle();
  TdxBarSubMenuControl* menu = FileMenu();
  ASSERT_TRUE(menu && menu->HandleAllocated());
  const RECT line = File->ItemLinks()->Items(1)->ItemRect();
  MoveTo(menu->ClientToScreen(POINT{(line.left + line.right) / 2, (line.top + line.bottom) / 2}));
  EXPECT_EQ(menu->SelectedControl(), File->ItemLinks()->Items(1)->Control());
  Wait(1500);
  EXPECT_FALSE(HintShown());
}

TEST_F(MenuHintTest, ExpandButtonExplainsItselfWhenMenusDoNotExpandByThemselves) {
  Manager->SetMenusShowRecentItemsFirst(true);
  Manager->SetShowFullMenusAfterDelay(false);
  File->ItemLinks()->Items(2)->SetMostRecentlyUsed(false);
  headless::Click(Centre(MainMenu, 0).x, Centre(MainMenu, 0).y);
  Idle();
  TdxBarSubMenuControl* menu = FileMenu();
  ASSERT_TRUE(menu && menu->HasMark());
  const RECT button = menu->GetExpandButtonRect();
  const POINT onButton = menu->ClientToScreen(POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2});
  MoveTo(onButton);
  EXPECT_EQ(menu->MarkState(), 1);
  EXPECT_FALSE(HintShown());
  Wait(1001);
  ASSERT_TRUE(HintShown());
  EXPECT_EQ(HintText(), "Развернуть (Ctrl-Down)");
  EXPECT_TRUE(headless::SavePng(nullptr, Artifact("barcontrols-menu-hint.png").c_str()));
  // Back on a line the hint goes.
  const RECT line = File->ItemLinks()->Items(0)->ItemRect();
  MoveTo(menu->ClientToScreen(POINT{(line.left + line.right) / 2, (line.top + line.bottom) / 2}));
  EXPECT_FALSE(HintShown());
  // A click on the button expands the menu, and no hint stays behind.
  MoveTo(onButton);
  headless::Click(onButton.x, onButton.y);
  Idle();
  EXPECT_FALSE(menu->HasMark());
  EXPECT_FALSE(HintShown());
}

TEST_F(BarHintTest, TheLastManagerTakesTheHintWindowWithIt) {
  MoveTo(Centre(Bar, 0));
  Wait(1001);
  ASSERT_TRUE(HintShown());
  Manager->Free();
  Manager = nullptr;
  EXPECT_EQ(BarHintWindow(), nullptr);
  Wait(20000);  // no timer of the gone manager fires
}

}  // namespace

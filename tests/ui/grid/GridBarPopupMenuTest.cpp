// A bar manager's popup menu as the grid's popup menu: the grid takes it (a popup menu of the suite), a right
// click on the grid and Shift+F10 open it at the pointer or at the grid, in its own font and with its bar
// strip painted by its OnPaintBar; its shortcuts reach its items from the grid.

#include "Artifacts.h"
#include "GridTestSupport.h"
#include "forms/Menus.h"
#include "ui/barcontrols/dxBarControls.h"
#include "ui/barcontrols/dxBarItems.h"
#include "ui/barcontrols/dxBarSubMenu.h"
#include "ui/bars/dxBar.h"

namespace grid_test {
namespace {

class GridBarPopupMenuTest : public GridTest {
protected:
  void SetUp() override {
    GridTest::SetUp();
    units_test::StartCaseUnits({&dxBarControlsUnit});
    Manager = New<TdxBarManager>(Form);
    Manager->SetStyle(bmsFlat);
    Grid = MakeGrid(300, 200);
    View = MakeView(Grid);
    AddLevel(Grid, View);
    Fill(View, {"один", "два", "три"});
    Menu = New<TdxBarPopupMenu>(Form);
    Menu->SetBarSize(18);
    for (const char* caption : {"Копировать", "Удалить"}) {
      auto* button = New<TdxBarButton>(Form);
      button->SetCaption(caption);
      button->OnClick = TNotifyEvent([this, caption](TObject*) { Clicked.push_back(caption); });
      Menu->ItemLinks()->AddItem(button);
      Buttons.push_back(button);
    }
    Buttons[1]->SetShortCut(ShortCut(VK_DELETE, {ssCtrl}));
    Menu->OnPaintBar = TdxBarPaintSubMenuBarEvent([this](TObject* ASender, TCanvas* ACanvas, RECT R) {
      EXPECT_EQ(ASender, Menu);
      Strips.push_back(R);
      ACanvas->Brush()->SetColor(static_cast<TColor>(RGB(0, 128, 64)));
      ACanvas->FillRect(R);
    });
    // A font of the menu's own.
    Menu->Font()->SetName("DejaVu Sans");
    Menu->Font()->SetHeight(-17);
    Idle();
  }
  // Opens the menu with AOpen (the menu runs its own loop), looks at it while it shows, then closes it.
  void WhileShown(const std::function<void()>& AOpen, const std::function<void(TdxBarSubMenuControl*)>& ALook) {
    bool shown = false;
    headless::WhenIdle([&] {
      auto* window = dynamic_cast<TdxBarSubMenuControl*>(Menu->SubMenuControl());
      shown = window && Menu->IsShowing();
      if (shown) ALook(window);
      headless::KeyPress(VK_ESCAPE);
    });
    AOpen();
    Idle();
    headless::ClearIdleSteps();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(Menu->IsShowing());
  }

  TdxBarManager* Manager = nullptr;
  TcxGrid* Grid = nullptr;
  TTestView* View = nullptr;
  TdxBarPopupMenu* Menu = nullptr;
  std::vector<TdxBarButton*> Buttons;
  std::vector<std::string> Clicked;
  std::vector<RECT> Strips;
};

TEST_F(GridBarPopupMenuTest, RightClickAndShiftF10OpenTheMenuInItsOwnFontWithItsBarStrip) {
  // The grid takes the bar menu as a popup menu of the suite.
  Grid->SetPopupMenu(Menu);
  ASSERT_EQ(Grid->PopupMenu(), Menu);
  ASSERT_TRUE(Menu->UseOwnFont());
  // A right click in the grid opens the menu at the pointer.
  const POINT at = Grid->ClientToScreen(POINT{120, 80});
  WhileShown(
      [&] {
        headless::MouseMove(at.x, at.y);
        headless::MouseDown(VK_RBUTTON);
        headless::MouseUp(VK_RBUTTON);
        Idle();
      },
      [&](TdxBarSubMenuControl* AWindow) {
        RECT w{};
        GetWindowRect(AWindow->Handle(), &w);
        EXPECT_EQ(w.left, at.x);
        EXPECT_EQ(w.top, at.y);
        // Its own font: the window draws with the menu's font handle, and its lines are as high as that
        // font makes them.
        EXPECT_EQ(AWindow->GetFontHandle(), Menu->FontHandle());
        EXPECT_GE(AWindow->LineHeight(), 17);
        // The strip is the menu's BarSize wide, at the left, painted by OnPaintBar.
        ASSERT_FALSE(Strips.empty());
        const RECT strip = Strips.back();
        EXPECT_EQ(strip.right - strip.left, 18);
        const POINT centre = AWindow->ClientToScreen(POINT{(strip.left + strip.right) / 2, (strip.top + strip.bottom) / 2});
        EXPECT_EQ(headless::Pixel(AWindow->Handle(), centre.x - w.left, centre.y - w.top) & 0xFFFFFF, 0x008040u);
        // The lines begin right of the strip.
        const RECT line = Menu->ItemLinks()->Items(0)->ItemRect();
        EXPECT_GE(line.left, strip.right);
        headless::SavePng(AWindow->Handle(), ArtifactPath("grid-bar-popup-menu.png").c_str());
      });
  EXPECT_TRUE(Clicked.empty());

  // Shift+F10 with the grid focused opens it at the grid's top-left corner; a click on a line runs it.
  View->Site()->SetFocus();
  Idle();
  Strips.clear();
  headless::WhenIdle([&] {
    ASSERT_TRUE(Menu->IsShowing());
    TCustomdxBarControl* window = Menu->SubMenuControl();
    RECT w{};
    GetWindowRect(window->Handle(), &w);
    const POINT origin = Grid->ClientToScreen(POINT{0, 0});
    EXPECT_LE(std::abs(w.left - origin.x), 12);
    const RECT line = Menu->ItemLinks()->Items(0)->ItemRect();
    const POINT p = window->ClientToScreen(POINT{(line.left + line.right) / 2, (line.top + line.bottom) / 2});
    headless::AdvanceClock(1000);
    headless::Click(p.x, p.y);
  });
  headless::KeyDown(VK_SHIFT);
  headless::KeyPress(VK_F10);
  headless::KeyUp(VK_SHIFT);
  Idle();
  headless::ClearIdleSteps();
  EXPECT_FALSE(Strips.empty());
  EXPECT_EQ(Clicked, std::vector<std::string>{"Копировать"});
  EXPECT_FALSE(Menu->IsShowing());
}

// The menu's shortcuts as a popup menu of the suite: a key message with the item's shortcut runs it.
TEST_F(GridBarPopupMenuTest, ShortcutsOfTheMenuReachItsItemsThroughTheGrid) {
  Grid->SetPopupMenu(Menu);
  TMessage key{};
  key.Msg = WM_KEYDOWN;
  key.WParam = VK_DELETE;
  headless::KeyDown(VK_CONTROL);
  Idle();
  EXPECT_TRUE(IsPopupMenuShortCut(Menu, key));
  headless::KeyUp(VK_CONTROL);
  Idle();
  EXPECT_EQ(Clicked, std::vector<std::string>{"Удалить"});
  // Without Ctrl it is no shortcut of the menu.
  EXPECT_FALSE(IsPopupMenuShortCut(Menu, key));
  EXPECT_EQ(Clicked.size(), 1u);
}

}  // namespace
}  // namespace grid_test

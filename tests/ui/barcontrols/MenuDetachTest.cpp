// Detaching on the headless backend: the strip above a Detachable sub-item's menu with its hint, the drag
// loop that floats the sub-item's DetachingBar under the pointer, and the ways back: dropping on the strip,
// Escape, and a DetachingBar that is the menu's own tool bar.

#include "BarControlsSupport.h"
#include "ui/barcontrols/dxBarSubMenu.h"

using namespace barcontrols_test;

namespace {

// Works the detach strip of a Tools menu with simulated mouse and keys, and checks whether the
// menu or its floating bar is showing. The fixture gives the sub-item and a hidden bar the same
// buttons and ties them together through the bar's index. A drag test opens the menu, moves onto
// the strip, queues its later input with WhenIdle and only then presses the button. That order
// matters, because the drag runs its own loop while the press is handled, and the queued steps are
// what move or end it.
class MenuDetachTest : public ToolbarTest {
protected:
  void SetUp() override {
    ToolbarTest::SetUp();
    Tools = Make<TdxBarSubItem>("bsTools", "&Tools");
    for (const char* name : {"bbCut", "bbCopy", "bbPaste"}) Lines.push_back(Button(name, name + 2));
    for (TdxBarButton* b : Lines) Tools->ItemLinks()->AddItem(b);
    MainMenu = Toolbar("Main", {Tools, Button("bbHelp", "Help")});
    MainMenu->SetIsMainMenu(true);
    ToolsBar = Manager->Bars()->Add();
    ToolsBar->SetCaption("Tools");
    for (TdxBarButton* b : Lines) ToolsBar->ItemLinks()->AddItem(b);
    ToolsBar->SetDockingStyle(dsNone);
    // Hidden from the start, so when BarShown() is true a drag must have shown the bar.
    ToolsBar->SetVisible(false);
    Tools->SetDetachable(true);
    // The bar is named by its index in the manager, so it has to be added before this call.
    Tools->SetDetachingBar(ToolsBar->Index());
    Tools->OnDetaching = TNotifyEvent([this](TObject*) { ++Detachings; });
    Idle();
  }
  TdxBarSubMenuControl* Menu() const { return AsSubMenu(Tools->ItemLinks()->BarControl()); }
  // HandleAllocated() is tested before Handle(), so the handle is read only from a control that
  // already has its window.
  bool MenuShown() const { return Menu() && Menu()->HandleAllocated() && IsWindowVisible(Menu()->Handle()); }
  bool BarShown() const {
    TCustomdxBarControl* w = ToolsBar->GetControl();
    return ToolsBar->Visible() && w && w->HandleAllocated() && IsWindowVisible(w->Handle());
  }
  void OpenTools() {
    headless::Click(Centre(MainMenu, 0).x, Centre(MainMenu, 0).y);
    Idle();
  }
  // The middle of the strip in screen coordinates, with the pointer moved there.
  POINT OnStrip() {
    // The strip's rectangle is relative to the window's corner, not the client area, so the window
    // position is added by hand. With the window at (100, 50) and a strip from (1, 1) to (101, 9),
    // the point is (151, 55). The menu must be open, since Menu() is used unchecked.
    RECT strip = Menu()->GetDetachStripWindowRect();
    RECT window;
    GetWindowRect(Menu()->Handle(), &window);
    const POINT p{window.left + (strip.left + strip.right) / 2, window.top + (strip.top + strip.bottom) / 2};
    headless::MouseMove(p.x, p.y);
    Idle();
    return p;
  }
  TdxBarSubItem* Tools = nullptr;
  std::vector<TdxBarButton*> Lines;
  TdxBar* MainMenu = nullptr;
  TdxBar* ToolsBar = nullptr;
  int Detachings = 0;
};

TEST_F(MenuDetachTest, StripSitsAboveTheLinesAndExplainsItself) {
  OpenTools();
  ASSERT_TRUE(MenuShown());
  TdxBarSubMenuControl* menu = Menu();
  ASSERT_TRUE(menu->HasDetachStrip());
  const RECT strip = menu->GetDetachStripWindowRect();
  EXPECT_GT(strip.bottom - strip.top, 2);
  RECT window, client;
  GetWindowRect(menu->Handle(), &window);
  GetClientRect(menu->Handle(), &client);
  const POINT origin = menu->ClientToScreen(POINT{0, 0});
  // The client area starts below the strip.
  EXPECT_GE(origin.y - window.top, strip.bottom);
  // The client rectangle starts at 0, so client.bottom is its height; the window adds two pixels
  // and the strip.
  EXPECT_EQ(window.bottom - window.top, client.bottom + 2 + Manager->PainterClass()->GetDetachCaptionHeight(menu));
  OnStrip();
  EXPECT_TRUE(menu->DetachHot());
  // Moves the test clock on instead of waiting, so that the hint's delay has passed.
  headless::AdvanceClock(1001);
  Idle();
  ASSERT_TRUE(IsBarHintVisible());
  EXPECT_EQ(BarHintWindow()->Text(), "Drag to make this menu float");
  // The hint shows beside the menu, not over its lines.
  RECT hint, overlap;
  GetWindowRect(BarHintWindow()->Handle(), &hint);
  EXPECT_FALSE(IntersectRect(&overlap, &hint, &window));
  EXPECT_EQ(hint.left, window.right + 2);
  ASSERT_TRUE(headless::SavePng(nullptr, Artifact("barcontrols-menu-detach-strip.png").c_str()));
  // On a line the strip is no longer hot and the hint goes.
  const RECT line = Tools->ItemLinks()->Items(0)->ItemRect();
  // Lines are in client coordinates, unlike the strip, so ClientToScreen is right here.
  const POINT p = menu->ClientToScreen(POINT{(line.left + line.right) / 2, (line.top + line.bottom) / 2});
  headless::MouseMove(p.x, p.y);
  Idle();
  EXPECT_FALSE(menu->DetachHot());
  EXPECT_FALSE(IsBarHintVisible());
}

TEST_F(MenuDetachTest, DraggingTheStripOffFloatsTheBarUnderThePointer) {
  OpenTools();
  ASSERT_TRUE(MenuShown());
  const POINT start = OnStrip();
  bool menuGoneWhileDragging = false, barShownWhileDragging = false;
  const POINT drop{start.x + 300, start.y + 250};
  headless::WhenIdle([&] { headless::MouseMove(start.x + 200, start.y + 200); });
  // Samples the state in the middle of the drag, with the button still down; checks after the drop
  // could not tell when the menu closed or the bar appeared.
  headless::WhenIdle([&] {
    menuGoneWhileDragging = !MenuShown();
    barShownWhileDragging = BarShown();
    headless::MouseMove(drop.x, drop.y);
  });
  headless::WhenIdle([] { headless::MouseUp(); });
  // The press comes after all three steps are queued: move away, sample and move to the drop
  // point, release. Without the last one nothing would end the drag.
  headless::MouseDown();
  Idle();
  EXPECT_EQ(Detachings, 1);
  EXPECT_TRUE(menuGoneWhileDragging);
  EXPECT_TRUE(barShownWhileDragging);
  ASSERT_TRUE(BarShown());
  EXPECT_EQ(ToolsBar->DockingStyle(), dsNone);
  EXPECT_FALSE(MenuShown());
  EXPECT_EQ(GetActiveBarControl(), nullptr);
  EXPECT_FALSE(Manager->Detaching());
  // The pointer holds the bar at the middle of its width, half a caption below its top.
  RECT r;
  GetWindowRect(ToolsBar->GetControl()->Handle(), &r);
  EXPECT_EQ((r.left + r.right) / 2, drop.x);
  // With a caption 18 high and a drop at y = 400, the bar's top is at 391.
  EXPECT_EQ(r.top, drop.y - Manager->PainterClass()->GetCaptionHeight() / 2);
  EXPECT_EQ(GetCapture(), nullptr);
  ASSERT_TRUE(headless::SavePng(nullptr, Artifact("barcontrols-menu-detached.png").c_str()));
}

TEST_F(MenuDetachTest, BackOnTheStripOrEscapeReopensTheMenuAndLeavesNoBar) {
  for (int way = 0; way < 2; ++way) {
    OpenTools();
    ASSERT_TRUE(MenuShown()) << way;
    const POINT start = OnStrip();
    headless::WhenIdle([&] { headless::MouseMove(start.x + 200, start.y + 200); });
    if (way == 0) {
      headless::WhenIdle([&] { headless::MouseMove(start.x + 5, start.y + 3); });  // inside the 15-pixel zone
    } else {
      headless::WhenIdle([] { headless::KeyPress(VK_ESCAPE); });
    }
    headless::MouseDown();
    Idle();
    // Both ways end the drag with the button still down, so it is released here before the next
    // round.
    headless::MouseUp();
    Idle();
    EXPECT_FALSE(BarShown()) << way;
    EXPECT_TRUE(MenuShown()) << way;
    EXPECT_FALSE(Manager->Detaching());
    // Closes the reopened menu so that the second round starts from the same state as the first.
    headless::Click(Form->Left() + 500, Form->Top() + 250);
    Idle();
    EXPECT_FALSE(MenuShown());
  }
}

TEST_F(MenuDetachTest, DetachingBarOfTheMenusOwnToolbarStartsNoDrag) {
  // Replaces the fixture's floating bar with the bar the menu itself opens from.
  Tools->SetDetachingBar(MainMenu->Index());
  OpenTools();
  ASSERT_TRUE(MenuShown());
  OnStrip();
  headless::MouseDown();
  Idle();
  headless::MouseUp();
  Idle();
  // The event still fires once, although no drag follows and the menu stays open.
  EXPECT_EQ(Detachings, 1);
  EXPECT_FALSE(Manager->Detaching());
  EXPECT_TRUE(MenuShown());
  EXPECT_EQ(headless::PendingIdleSteps(), 0);
}

}  // namespace

namespace {

TEST_F(MenuDetachTest, QuitDuringTheDragEndsItAndIsKeptForTheProgramsLoop) {
  OpenTools();
  ASSERT_TRUE(MenuShown());
  const POINT start = OnStrip();
  headless::WhenIdle([&] { headless::MouseMove(start.x + 200, start.y + 200); });
  // The quit message arrives inside the drag's own loop, which has to end the drag and still pass
  // the message on.
  headless::WhenIdle([] { PostQuitMessage(0); });
  headless::MouseDown();
  // Run directly instead of through Idle() because the return value tells whether the quit message
  // reached the outer loop.
  const bool quitKept = headless::RunUntilIdle();
  EXPECT_TRUE(quitKept);
  EXPECT_FALSE(BarShown());  // not dropped: the bar goes again
  EXPECT_FALSE(Manager->Detaching());
  EXPECT_EQ(GetCapture(), nullptr);
  // The quit ended the drag without a release, so the simulated button is still down.
  headless::MouseUp();
  Idle();
}

}  // namespace

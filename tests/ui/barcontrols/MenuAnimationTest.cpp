// The menu animation on the test clock: the frame geometry, a menu unfolding frame by frame from its
// corner, a key ending the animation at once, a second animation ending the first cleanly, a release on
// another bar left alone while a menu grows, a popup menu opened upwards sliding out from its bottom edge,
// and the kinds that show a menu at once.

#include "BarControlsSupport.h"
#include "ui/barcontrols/dxBarSubMenu.h"

using namespace barcontrols_test;

namespace {

TEST(MenuAnimationFrames, UnfoldAndSlideGrowFromTheAnchorCorner) {
  struct Case {
    TdxBarMenuAnimations Kind;
    int32_t Width, Height, Frames;
    SIZE First;
  };
  const Case cases[] = {
      {maUnfold, 120, 200, 15, SIZE{8, 88}},   // taller than wide: both sides grow by 8 from 8 x 88
      {maUnfold, 200, 120, 15, SIZE{88, 8}},   // wider than tall
      {maUnfold, 100, 100, 12, SIZE{8, 8}},
      {maSlide, 150, 170, 10, SIZE{150, 17}},  // only the height grows, by 17
  };
  for (const Case& c : cases) {
    const int32_t frames = MenuAnimationFrameCount(c.Kind, c.Width, c.Height);
    EXPECT_EQ(frames, c.Frames) << c.Width << "x" << c.Height;
    const SIZE first = CalcMenuAnimationFrame(c.Kind, c.Width, c.Height, 1);
    EXPECT_EQ(first.cx, c.First.cx);
    EXPECT_EQ(first.cy, c.First.cy);
    for (int32_t i = 2; i <= frames; ++i) {
      const SIZE a = CalcMenuAnimationFrame(c.Kind, c.Width, c.Height, i - 1), b = CalcMenuAnimationFrame(c.Kind, c.Width, c.Height, i);
      EXPECT_EQ(b.cy - a.cy, c.Kind == maSlide ? 17 : 8);
      EXPECT_EQ(b.cx - a.cx, c.Kind == maSlide ? 0 : 8);
      EXPECT_LE(b.cx, c.Width);
      EXPECT_LE(b.cy, c.Height);
    }
  }
  const SIZE last = CalcMenuAnimationFrame(maUnfold, 120, 200, 15);
  EXPECT_EQ(last.cx, 120);
  EXPECT_EQ(last.cy, 200);
}

class MenuAnimationTest : public ToolbarTest {
protected:
  void SetUp() override {
    ToolbarTest::SetUp();
    File = Make<TdxBarSubItem>("bsFile", "&File");
    More = Make<TdxBarSubItem>("bsMore", "&More");
    for (const char* name : {"bbNew", "bbOpen", "bbSave", "bbPrint"}) File->ItemLinks()->AddItem(Button(name, name + 2));
    File->ItemLinks()->AddItem(More, true);
    for (const char* name : {"bbDeep", "bbDeeper"}) More->ItemLinks()->AddItem(Button(name, name + 2));
    MainMenu = Toolbar("Main", {File});
    MainMenu->SetIsMainMenu(true);
    Idle();
  }
  static TdxBarSubMenuControl* MenuOf(TCustomdxBarSubItem* AItem) { return AsSubMenu(AItem->ItemLinks()->BarControl()); }
  static RECT WindowRect(TCustomdxBarControl* AWindow) {
    RECT r;
    GetWindowRect(AWindow->Handle(), &r);
    return r;
  }
  void ClickFile() {
    headless::MouseMove(600, 400);
    Idle();
    headless::Click(Centre(MainMenu, 0).x, Centre(MainMenu, 0).y);
    Idle();
  }
  // The window rectangle of the File menu shown without animation.
  RECT PlainFileMenuRect() {
    Manager->SetMenuAnimations(maNone);
    ClickFile();
    const RECT r = WindowRect(MenuOf(File));
    CloseByClickOutside();
    return r;
  }
  void CloseByClickOutside() {
    headless::Click(Form->Left() + 500, Form->Top() + 250);
    Idle();
  }
  static void Tick() {
    headless::AdvanceClock(kMenuAnimationFrameElapse);
    Idle();
  }
  TdxBarSubItem* File = nullptr;
  TdxBarSubItem* More = nullptr;
  TdxBar* MainMenu = nullptr;
};

TEST_F(MenuAnimationTest, UnfoldGrowsFrameByFrameFromTheTopLeftCornerAndThenPaintsTheShadow) {
  const RECT full = PlainFileMenuRect();
  const int32_t frame = 2;  // the menu's one-pixel border on each side
  const int32_t cw = full.right - full.left - frame, ch = full.bottom - full.top - frame;
  Manager->SetMenuAnimations(maUnfold);
  ClickFile();
  TdxBarSubMenuControl* menu = MenuOf(File);
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(menu->IsAnimating());
  EXPECT_FALSE(menu->NeedsShadow());
  const int32_t frames = MenuAnimationFrameCount(maUnfold, cw, ch);
  ASSERT_GT(frames, 2);
  for (int32_t i = 1; i <= frames; ++i) {
    Tick();
    ASSERT_TRUE(menu->IsAnimating()) << i;
    const SIZE size = CalcMenuAnimationFrame(maUnfold, cw, ch, i);
    const RECT r = WindowRect(menu);
    EXPECT_EQ(r.left, full.left) << i;
    EXPECT_EQ(r.top, full.top) << i;
    EXPECT_EQ(r.right - r.left, size.cx + frame) << i;
    EXPECT_EQ(r.bottom - r.top, size.cy + frame) << i;
  }
  Tick();
  EXPECT_FALSE(menu->IsAnimating());
  EXPECT_FALSE(menu->Animate);
  const RECT r = WindowRect(menu);
  EXPECT_EQ(r.right, full.right);
  EXPECT_EQ(r.bottom, full.bottom);
  ASSERT_NE(menu->Shadow(), nullptr);
  EXPECT_TRUE(menu->NeedsShadow());
}

TEST_F(MenuAnimationTest, KeyDuringTheUnfoldEndsItAndTheFullMenuHandlesTheKey) {
  const RECT full = PlainFileMenuRect();
  Manager->SetMenuAnimations(maUnfold);
  ClickFile();
  TdxBarSubMenuControl* menu = MenuOf(File);
  ASSERT_TRUE(menu && menu->IsAnimating());
  Tick();
  Tick();
  headless::KeyPress(VK_DOWN);
  Idle();
  EXPECT_FALSE(menu->IsAnimating());
  const RECT r = WindowRect(menu);
  EXPECT_EQ(r.right - r.left, full.right - full.left);
  EXPECT_EQ(r.bottom - r.top, full.bottom - full.top);
  EXPECT_EQ(menu->SelectedControl(), File->ItemLinks()->Items(0)->Control());
}

TEST_F(MenuAnimationTest, SecondAnimationEndsTheFirstAtItsFullSizeBeforeItStarts) {
  const RECT full = PlainFileMenuRect();
  Manager->SetMenuAnimations(maSlide);
  ClickFile();
  TdxBarSubMenuControl* file = MenuOf(File);
  ASSERT_TRUE(file && file->IsAnimating());
  Tick();
  // The sub-menu opens while its parent still slides out (as a click on its line would open it).
  TdxBarItemControl* moreLine = File->ItemLinks()->Items(4)->Control();
  file->SelectControl(moreLine);
  moreLine->Activate(true);
  Idle();
  TdxBarSubMenuControl* more = MenuOf(More);
  ASSERT_NE(more, nullptr);
  EXPECT_FALSE(file->IsAnimating());
  EXPECT_FALSE(file->Animate);
  EXPECT_TRUE(more->IsAnimating());
  RECT r = WindowRect(file);
  EXPECT_EQ(r.bottom - r.top, full.bottom - full.top);
  // The first menu kept its lines laid out for its full size (not for the frame it was cut short at).
  const RECT line = File->ItemLinks()->Items(0)->ItemRect();
  EXPECT_GT(line.bottom, line.top);
  EXPECT_EQ(file->TopIndex(), 0);
  // The second runs to its end on the clock; timers of the first one fire no more.
  for (int i = 0; i < 20 && more->IsAnimating(); ++i) Tick();
  EXPECT_FALSE(more->IsAnimating());
  r = WindowRect(file);
  EXPECT_EQ(r.bottom - r.top, full.bottom - full.top);
  EXPECT_GT(WindowRect(more).bottom - WindowRect(more).top, 17);
}

TEST_F(MenuAnimationTest, ClosingAGrowingMenuEndsItsAnimation) {
  Manager->SetMenuAnimations(maUnfold);
  ClickFile();
  ASSERT_TRUE(MenuOf(File) && MenuOf(File)->IsAnimating());
  Tick();
  headless::Click(Form->Left() + 500, Form->Top() + 250);
  Idle();
  EXPECT_EQ(MenuOf(File), nullptr);
  for (int i = 0; i < 30; ++i) Tick();  // no frame of the gone menu runs
}

// A left button going up over another bar, on no item of it, closes the open menus as a press there would,
// but not while a menu is still growing: the press on the main menu opens the menu, the pointer moves on
// to the other tool bar with the button held, and the release there leaves the menu to finish growing.
TEST_F(MenuAnimationTest, ReleaseOnAnotherBarClosesTheMenusOnlyOnceNoneIsGrowing) {
  TdxBar* tools = Toolbar("Tools", {Button("bbTool", "Tool")});
  TdxBarControl* toolsWindow = Window(tools);
  ASSERT_NE(toolsWindow, nullptr);
  RECT toolsRect;
  GetWindowRect(toolsWindow->Handle(), &toolsRect);
  // The tool bar's grip: on the bar's window, over none of its items.
  const POINT grip{toolsRect.left + 3, (toolsRect.top + toolsRect.bottom) / 2};
  ASSERT_EQ(WindowFromPoint(grip), toolsWindow->Handle());
  ASSERT_EQ(toolsWindow->GetItemControlAt(toolsWindow->ScreenToClient(grip)), nullptr);
  struct Case {
    TdxBarMenuAnimations Kind;
    bool StaysOpen;
  };
  for (const Case& c : {Case{maNone, false}, Case{maUnfold, true}, Case{maSlide, true}}) {
    SCOPED_TRACE(int(c.Kind));
    Manager->SetMenuAnimations(c.Kind);
    headless::AdvanceClock(1000);  // no double click with the last round's press
    headless::MouseMove(Centre(MainMenu, 0).x, Centre(MainMenu, 0).y);
    Idle();
    headless::MouseDown();
    Idle();
    TdxBarSubMenuControl* menu = MenuOf(File);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->IsAnimating(), c.Kind != maNone);
    headless::MouseMove(grip.x, grip.y);
    Idle();
    headless::MouseUp();
    Idle();
    if (!c.StaysOpen) {
      EXPECT_EQ(MenuOf(File), nullptr);
      EXPECT_EQ(GetActiveBarControl(), nullptr);
      continue;
    }
    ASSERT_EQ(MenuOf(File), menu);
    EXPECT_TRUE(menu->IsAnimating());
    // It grows to its end, and then a release there is a press again: the menus close.
    for (int i = 0; i < 40 && menu->IsAnimating(); ++i) Tick();
    EXPECT_FALSE(menu->IsAnimating());
    ASSERT_EQ(MenuOf(File), menu);
    EXPECT_TRUE(IsWindowVisible(menu->Handle()));
    headless::MouseUp();
    Idle();
    EXPECT_EQ(MenuOf(File), nullptr);
    EXPECT_EQ(GetActiveBarControl(), nullptr);
  }
}

TEST_F(MenuAnimationTest, PopupOpenedUpwardsSlidesOutWithItsBottomEdgeInPlace) {
  Manager->SetMenuAnimations(maSlide);
  auto* popup = New<TdxBarPopupMenu>(Form);
  for (int i = 0; i < 3; ++i) popup->ItemLinks()->AddItem(File->ItemLinks()->Items(i)->Item());
  popup->SetDropDown(true);
  popup->Popup(500, 690);
  Idle();
  auto* menu = AsSubMenu(popup->SubMenuControl());
  ASSERT_TRUE(menu && menu->IsAnimating());
  Tick();
  RECT r = WindowRect(menu);
  EXPECT_EQ(r.bottom, 690);
  EXPECT_EQ(r.bottom - r.top, 17 + 2);
  Tick();
  r = WindowRect(menu);
  EXPECT_EQ(r.bottom, 690);
  EXPECT_EQ(r.bottom - r.top, 34 + 2);
  for (int i = 0; i < 20 && menu->IsAnimating(); ++i) Tick();
  EXPECT_EQ(WindowRect(menu).bottom, 690);
  headless::KeyPress(VK_ESCAPE);
  Idle();
}

TEST_F(MenuAnimationTest, FadeNoneAndMenusWithoutLinesShowAtOnce) {
  for (TdxBarMenuAnimations kind : {maNone, maFade}) {
    Manager->SetMenuAnimations(kind);
    ClickFile();
    ASSERT_NE(MenuOf(File), nullptr);
    EXPECT_FALSE(MenuOf(File)->IsAnimating()) << int(kind);
    EXPECT_TRUE(IsWindowVisible(MenuOf(File)->Handle()));
    CloseByClickOutside();
  }
  Manager->SetMenuAnimations(maUnfold);
  auto* popup = New<TdxBarPopupMenu>(Form);
  popup->SetDropDown(true);
  popup->Popup(300, 300);
  Idle();
  auto* menu = AsSubMenu(popup->SubMenuControl());
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(menu->IsAnimating());
  headless::KeyPress(VK_ESCAPE);
  Idle();
}

}  // namespace

// Floating and docking a tool bar by a double click on its grip or caption, the floating bar's position
// written back and kept on screen, and its close button.

#include "BarControlsSupport.h"
#include "forms/ExtCtrls.h"

using namespace barcontrols_test;

namespace {

class ToolbarDockingTest : public ToolbarTest {
protected:
  static std::vector<TdxBarItem*> ItemsOf(TdxBar* ABar) {
    std::vector<TdxBarItem*> items;
    for (int32_t i = 0; i < ABar->ItemLinks()->Count(); ++i) items.push_back(ABar->ItemLinks()->Items(i)->Item());
    return items;
  }
  // Every link of the bar shows in its window through a control of its item.
  static void ExpectShown(TdxBar* ABar, const std::vector<TdxBarItem*>& AItems) {
    ASSERT_EQ(ItemsOf(ABar), AItems);
    for (int32_t i = 0; i < ABar->ItemLinks()->Count(); ++i) {
      TdxBarItemControl* c = Control(ABar, i);
      ASSERT_NE(c, nullptr) << i;
      EXPECT_EQ(c->Parent(), Window(ABar)) << i;
      const RECT r = ItemRect(ABar, i);
      EXPECT_FALSE(IsRectEmpty(&r)) << i;
    }
  }
  static void DoubleClickGrip(TdxBar* ABar) {
    headless::DoubleClickAt(Window(ABar)->Handle(), -3, 8);
    Idle();
  }
  static void DoubleClickCaption(TdxBar* ABar) {
    TdxBarControl* window = Window(ABar);
    RECT caption = window->GetCaptionRect();
    const POINT offset = window->GetClientOffset();
    headless::DoubleClickAt(window->Handle(), caption.left + 6 - offset.x, caption.top + 4 - offset.y);
    Idle();
  }
};

TEST_F(ToolbarDockingTest, FloatingAndDockingAgainKeepTheItems) {
  TdxBar* bar = Toolbar("Edit", GlyphButtons(4), {2});
  const std::vector<TdxBarItem*> items = ItemsOf(bar);
  bar->SetFloatLeft(150);
  bar->SetFloatTop(120);
  ASSERT_NE(Window(bar)->Parent(), nullptr);
  DoubleClickGrip(bar);
  ASSERT_EQ(bar->GetDockingStyle(), dsNone);
  TdxBarControl* window = Window(bar);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Parent(), nullptr);
  EXPECT_TRUE(IsWindowVisible(window->Handle()));
  RECT w;
  GetWindowRect(window->Handle(), &w);
  EXPECT_EQ(w.left, 150);
  EXPECT_EQ(w.top, 120);
  ExpectShown(bar, items);
  EXPECT_TRUE(ItemRect(bar, 2).top == ItemRect(bar, 0).top);  // one row: the bar never floated before
  // Back where it was docked.
  DoubleClickCaption(bar);
  ASSERT_EQ(bar->GetDockingStyle(), dsTop);
  window = Window(bar);
  EXPECT_EQ(window->DockControl(), Manager->Bars()->DockControls(dsTop));
  EXPECT_EQ(window->DockingStyle(), dsTop);
  ExpectShown(bar, items);
  // And floats again at the place and width it had.
  DoubleClickGrip(bar);
  GetWindowRect(Window(bar)->Handle(), &w);
  EXPECT_EQ(w.left, 150);
  ExpectShown(bar, items);
}

TEST_F(ToolbarDockingTest, BarNeverDockedGoesToANewLastRowOfTheTopDock) {
  TdxBar* docked = Toolbar("Docked", GlyphButtons(2));
  TdxBar* floating = FloatingBar("Floating", {GlyphButton("bbF1"), GlyphButton("bbF2")}, {}, 0);
  TdxDockControl* top = Manager->Bars()->DockControls(dsTop);
  ASSERT_EQ(top->GetRowCount(), 1);
  DoubleClickCaption(floating);
  ASSERT_EQ(floating->GetDockingStyle(), dsTop);
  EXPECT_EQ(top->GetRowCount(), 2);
  int32_t row = -1, col = -1;
  ASSERT_TRUE(top->FindBarControl(Window(floating), row, col));
  EXPECT_EQ(row, 1);
  EXPECT_TRUE(floating->OneOnRow());
  EXPECT_TRUE(top->FindBarControl(Window(docked), row, col));
  EXPECT_EQ(row, 0);
}

TEST_F(ToolbarDockingTest, BarThatMayNotFloatStaysDocked) {
  TdxBar* bar = Toolbar("Fixed", GlyphButtons(2));
  bar->SetNotDocking(TdxBarDockingStyles{dsNone});
  Idle();
  DoubleClickGrip(bar);
  EXPECT_EQ(bar->GetDockingStyle(), dsTop);
}

TEST_F(ToolbarDockingTest, FloatingPositionIsWrittenBackAndKeptOnScreen) {
  TdxBar* bar = FloatingBar("Moved", GlyphButtons(3), {}, 0);
  TdxBarControl* window = Window(bar);
  SetWindowPos(window->Handle(), nullptr, 210, 160, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  Idle();
  EXPECT_EQ(bar->FloatLeft(), 210);
  EXPECT_EQ(bar->FloatTop(), 160);
  EXPECT_EQ(bar->FloatClientWidth(), window->ClientWidth());
  // Entirely left of the screen: back to the work area's left edge (the other coordinate as asked).
  SetCursorPos(500, 300);
  SetWindowPos(window->Handle(), nullptr, -900, 180, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  Idle();
  RECT w;
  GetWindowRect(window->Handle(), &w);
  const RECT work = GetWorkAreaAtPoint(POINT{500, 300});
  EXPECT_EQ(w.left, work.left);
  EXPECT_EQ(w.top, 180);
  SetWindowPos(window->Handle(), nullptr, 100, 5000, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  Idle();
  GetWindowRect(window->Handle(), &w);
  EXPECT_EQ(w.bottom, work.bottom);
}

TEST_F(ToolbarDockingTest, CloseButtonHidesTheBarOnlyWhenReleasedOnIt) {
  TdxBar* bar = FloatingBar("Closing", GlyphButtons(3), {}, 0);
  std::vector<TdxBar*> closed;
  Manager->OnBarClose = TdxBarEvent([&](TdxBarManager*, TdxBar* b) { closed.push_back(b); });
  TdxBarControl* window = Window(bar);
  const RECT close = window->GetCloseButtonRect();
  const POINT on = window->ClientToScreen(POINT{(close.left + close.right) / 2, (close.top + close.bottom) / 2});
  // Pressed, moved off, released: cancelled.
  headless::MouseMove(on.x, on.y);
  headless::MouseDown();
  headless::MouseMove(on.x - 60, on.y + 30);
  headless::MouseUp();
  Idle();
  EXPECT_TRUE(bar->Visible());
  EXPECT_TRUE(closed.empty());
  EXPECT_EQ(Window(bar)->CloseButtonState(), 0);
  headless::AdvanceClock(1000);  // not a double click
  headless::Click(on.x, on.y);
  Idle();
  EXPECT_FALSE(bar->Visible());
  EXPECT_EQ(bar->GetControl(), nullptr);
  EXPECT_EQ(closed, std::vector<TdxBar*>{bar});
}

TEST_F(ToolbarDockingTest, CloseButtonIsHotUnderThePointer) {
  TdxBar* bar = FloatingBar("Hot", GlyphButtons(3), {}, 0);
  TdxBarControl* window = Window(bar);
  const RECT close = window->GetCloseButtonRect();
  const POINT on = window->ClientToScreen(POINT{(close.left + close.right) / 2, (close.top + close.bottom) / 2});
  headless::MouseMove(on.x, on.y);
  Idle();
  EXPECT_EQ(window->CloseButtonState(), 1);
  headless::MouseMove(on.x - 60, on.y + 20);
  Idle();
  EXPECT_EQ(window->CloseButtonState(), 0);
}

}  // namespace

namespace {

// The drag loop runs inside the press on the grip: the moves and the release are queued for it.
class BarDragTest : public ToolbarTest {
protected:
  static POINT GripOf(TdxBar* ABar) { return Window(ABar)->ClientToScreen(POINT{-3, 8}); }
  // Presses at AFrom and, inside the loop, moves through APath (advancing the clock by AWait after each
  // move) and releases at the last point.
  static void Drag(POINT AFrom, const std::vector<POINT>& APath, uint32_t AWait = 0, bool ACtrl = false) {
    if (ACtrl) headless::WhenIdle([] { headless::KeyDown(VK_CONTROL); });
    for (const POINT& p : APath) {
      headless::WhenIdle([p] { headless::MouseMove(p.x, p.y); });
      if (AWait) headless::WhenIdle([AWait] { headless::AdvanceClock(AWait); });
    }
    headless::WhenIdle([] { headless::MouseUp(); });
    headless::MouseMove(AFrom.x, AFrom.y);
    headless::MouseDown();
    Idle();
    headless::ClearIdleSteps();
    if (ACtrl) {
      headless::KeyUp(VK_CONTROL);
      Idle();
    }
  }
  POINT FormPoint(int X, int Y) const { return Form->ClientToScreen(POINT{X, Y}); }
};

TEST_F(BarDragTest, BarDraggedFromTheTopDockToTheLeftDockAndFloated) {
  TdxBar* bar = Toolbar("Edit", GlyphButtons(3));
  ASSERT_EQ(bar->GetDockingStyle(), dsTop);
  // Into the left dock's zone, well below the top dock's.
  Drag(GripOf(bar), {FormPoint(6, 160)});
  ASSERT_EQ(bar->GetDockingStyle(), dsLeft);
  EXPECT_EQ(Window(bar)->DockControl(), Manager->Bars()->DockControls(dsLeft));
  EXPECT_FALSE(Manager->Bars()->Dragging());
  EXPECT_EQ(GetCapture(), nullptr);
  // Out into the middle of the form: it floats there.
  const POINT grip = Window(bar)->ClientToScreen(POINT{8, -3});
  Drag(grip, {FormPoint(250, 150), FormPoint(300, 160)});
  ASSERT_EQ(bar->GetDockingStyle(), dsNone);
  TdxBarControl* window = Window(bar);
  EXPECT_EQ(window->Parent(), nullptr);
  EXPECT_TRUE(IsWindowVisible(window->Handle()));
  RECT w;
  GetWindowRect(window->Handle(), &w);
  EXPECT_LT(std::abs(w.left - FormPoint(300, 160).x), 40);
}

TEST_F(BarDragTest, FloatingBarDocksOnlyAfterTheDelayAndCtrlKeepsItFloating) {
  TdxBar* bar = FloatingBar("Float", GlyphButtons(2), {}, 200);
  TdxBarControl* window = Window(bar);
  RECT caption = window->GetCaptionRect();
  const POINT offset = window->GetClientOffset();
  const POINT on = window->ClientToScreen(POINT{caption.left + 6 - offset.x, caption.top + 4 - offset.y});
  // Over the top dock without waiting: still floating.
  Drag(on, {FormPoint(200, 4), FormPoint(300, 200)});
  EXPECT_EQ(bar->GetDockingStyle(), dsNone);
  // Ctrl held: waiting over the dock keeps it floating.
  window = Window(bar);
  caption = window->GetCaptionRect();
  const POINT on1 = window->ClientToScreen(POINT{caption.left + 6 - offset.x, caption.top + 4 - offset.y});
  Drag(on1, {FormPoint(200, 4)}, 30, true);
  EXPECT_EQ(bar->GetDockingStyle(), dsNone);
  // Waiting over the top dock docks it.
  window = Window(bar);
  caption = window->GetCaptionRect();
  const POINT on2 = window->ClientToScreen(POINT{caption.left + 6 - offset.x, caption.top + 4 - offset.y});
  Drag(on2, {FormPoint(200, 4)}, 30);
  EXPECT_EQ(bar->GetDockingStyle(), dsTop);
}

// Escape ends the drag with the bar where the last step put it: it does not go back to where the drag
// began.
TEST_F(BarDragTest, EscapeLeavesTheBarWhereTheLastStepPutIt) {
  TdxBar* first = Toolbar("First", {Button("bbFirst", "Первая")});
  TdxBar* bar = Toolbar("Edit", GlyphButtons(3));
  ASSERT_EQ(bar->GetDockingStyle(), dsTop);
  // Into the left dock, then Escape with the button still held.
  headless::WhenIdle([this] { headless::MouseMove(FormPoint(6, 160).x, FormPoint(6, 160).y); });
  headless::WhenIdle([] {
    headless::KeyDown(VK_ESCAPE);
    headless::KeyUp(VK_ESCAPE);
  });
  const POINT grip = GripOf(bar);
  headless::MouseMove(grip.x, grip.y);
  headless::MouseDown();
  Idle();
  headless::ClearIdleSteps();
  headless::MouseUp();
  Idle();
  EXPECT_FALSE(Manager->Bars()->Dragging());
  EXPECT_EQ(GetCapture(), nullptr);
  ASSERT_EQ(bar->GetDockingStyle(), dsLeft);
  EXPECT_EQ(Window(bar)->DockControl(), Manager->Bars()->DockControls(dsLeft));
  EXPECT_TRUE(IsWindowVisible(Window(bar)->Handle()));
  EXPECT_EQ(first->GetDockingStyle(), dsTop);

  // A floating bar dragged over the top dock, docked there by the wait, stays docked after Escape.
  TdxBar* floating = FloatingBar("Float", {Button("bbFloat", "Плавающая")}, {}, 200);
  TdxBarControl* window = Window(floating);
  const RECT caption = window->GetCaptionRect();
  const POINT offset = window->GetClientOffset();
  const POINT on = window->ClientToScreen(POINT{caption.left + 6 - offset.x, caption.top + 4 - offset.y});
  headless::WhenIdle([this] { headless::MouseMove(FormPoint(200, 200).x, FormPoint(200, 200).y); });
  headless::WhenIdle([] { headless::AdvanceClock(30); });
  headless::WhenIdle([this] { headless::MouseMove(FormPoint(200, 4).x, FormPoint(200, 4).y); });
  headless::WhenIdle([] { headless::AdvanceClock(30); });
  headless::WhenIdle([] { headless::KeyDown(VK_ESCAPE); });
  headless::MouseMove(on.x, on.y);
  headless::MouseDown();
  Idle();
  headless::ClearIdleSteps();
  headless::KeyUp(VK_ESCAPE);
  headless::MouseUp();
  Idle();
  EXPECT_EQ(floating->GetDockingStyle(), dsTop);
  EXPECT_FALSE(Manager->Bars()->Dragging());

  // Dragged off the dock to float and Escape: it floats where the pointer left it.
  const POINT gripAgain = GripOf(floating);
  const POINT far = FormPoint(260, 220);
  headless::WhenIdle([far] { headless::MouseMove(far.x, far.y); });
  headless::WhenIdle([] {
    headless::KeyDown(VK_ESCAPE);
    headless::KeyUp(VK_ESCAPE);
  });
  headless::MouseMove(gripAgain.x, gripAgain.y);
  headless::MouseDown();
  Idle();
  headless::ClearIdleSteps();
  headless::MouseUp();
  Idle();
  ASSERT_EQ(floating->GetDockingStyle(), dsNone);
  RECT after{};
  GetWindowRect(Window(floating)->Handle(), &after);
  EXPECT_LE(after.left, far.x);
  EXPECT_LE(after.top, far.y);
  EXPECT_GT(after.right, far.x);
  EXPECT_GT(after.bottom, far.y);
}

// A docked bar too long for its dock shows truncated; dragged along its row it keeps the point where it was
// grabbed under the pointer, whatever its full length.
TEST_F(BarDragTest, TruncatedDockedBarKeepsItsGrabPointUnderThePointer) {
  Toolbar("Short", GlyphButtons(3));
  TdxBar* bar = Manager->Bars()->Add();
  bar->SetCaption("Long");
  for (int i = 0; i < 30; ++i) bar->ItemLinks()->AddItem(GlyphButton(("bbL" + std::to_string(i)).c_str()));
  bar->SetRow(0);
  bar->SetDockedLeft(200);
  bar->SetDockingStyle(dsTop);
  bar->SetVisible(true);
  Idle();
  ASSERT_TRUE(Window(bar)->Truncated);
  RECT start{};
  GetWindowRect(Window(bar)->Handle(), &start);
  const POINT grip = GripOf(bar);
  std::vector<POINT> grabs;
  std::vector<LONG> lefts;
  const std::vector<int> steps{5, -3, -6};
  for (int step : steps) {
    headless::WhenIdle([=] { headless::MouseMove(grip.x + step, grip.y); });
    headless::WhenIdle([&] {
      grabs.push_back(Window(bar)->GetDragGrabPoint(dsTop));
      RECT w{};
      GetWindowRect(Window(bar)->Handle(), &w);
      lefts.push_back(w.left);
    });
  }
  headless::WhenIdle([] { headless::MouseUp(); });
  headless::MouseMove(grip.x, grip.y);
  headless::MouseDown();
  Idle();
  headless::ClearIdleSteps();
  ASSERT_EQ(lefts.size(), steps.size());
  // Moved left the bar follows the pointer pixel for pixel; moved right it stays, the row being full.
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(grabs[i].x, grip.x - start.left) << steps[i];
    EXPECT_EQ(lefts[i], start.left + std::min(steps[i], 0)) << steps[i];
  }
  EXPECT_EQ(bar->GetDockingStyle(), dsTop);
}

// A dock placed on the form takes a bar dragged over it only while it allows docking.
TEST_F(BarDragTest, PlacedDockTakesABarOnlyWhileItAllowsDocking) {
  auto* panel = New<TPanel>(Form);
  panel->SetParent(Form);
  panel->SetBounds(200, 120, 260, 100);
  auto* dock = New<TdxBarDockControl>(Form);
  dock->SetName("dxBarDockControl1");
  dock->SetParent(panel);
  dock->SetBarManager(Manager);
  dock->SetAlign(dalTop);
  Idle();
  for (bool allow : {false, true}) {
    SCOPED_TRACE(allow);
    dock->SetAllowDocking(allow);
    TdxBar* bar = FloatingBar(allow ? "Float2" : "Float1", {Button(allow ? "bbF2" : "bbF1", "Плавающая")}, {}, 200);
    TdxBarControl* window = Window(bar);
    const RECT caption = window->GetCaptionRect();
    const POINT offset = window->GetClientOffset();
    const POINT on = window->ClientToScreen(POINT{caption.left + 6 - offset.x, caption.top + 4 - offset.y});
    const POINT over = panel->ClientToScreen(POINT{40, 4});
    TdxBarDockingStyle style = dsNone;
    TdxDockControl* found = nullptr;
    Manager->Bars()->FindDockAt(bar, over, style, found);
    EXPECT_EQ(found == dock, allow);
    Drag(on, {POINT{over.x - 20, over.y + 40}, over}, 30);
    EXPECT_EQ(bar->GetDockingStyle(), allow ? dsTop : dsNone);
    EXPECT_EQ(Window(bar)->DockControl() == dock, allow);
  }
}

TEST_F(BarDragTest, BarThatMayNotDockAnywhereStartsNoLoop) {
  TdxBar* bar = Toolbar("Main", GlyphButtons(2));
  bar->SetNotDocking(TdxBarDockingStyles{dsNone, dsLeft, dsTop, dsRight, dsBottom});
  Idle();
  Drag(GripOf(bar), {FormPoint(6, 160)});
  EXPECT_EQ(bar->GetDockingStyle(), dsTop);
  EXPECT_FALSE(Manager->Bars()->Dragging());
}

}  // namespace

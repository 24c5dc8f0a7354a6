/*
 * Drives a control base class on a headless screen and checks its focus, dialog keys, context
 * menus, scroll bars, middle-button scrolling, drag-and-drop and drag pictures. Derived test
 * controls answer the base's virtual questions from plain fields, which a case sets before it
 * sends input or asks for a new layout. What the base calls back is recorded in vectors or in one
 * shared string log, and the cases compare the order as well as the content. Steps that must
 * happen while a mouse press is still being handled are queued beforehand with WhenIdle.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "cxControlSupport.h"
#include "forms/ExtCtrls.h"

using namespace uibase_test;

namespace {

// One log for the whole process, so that handlers and drag objects can write to it without a
// pointer to the fixture. It outlives a case, which is why SetUp clears it.
std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

// A control whose content has a size of its own, so that its bars follow it.
class TTestControl : public TcxControl {
  RTL_CLASS(TTestControl, TcxControl)
public:
  using TcxControl::TcxControl;
  // Plain fields: changing one moves no bar until ClientAreaChanged asks for a new layout.
  int ContentW = 0, ContentH = 0;
  bool AllowHide = true;
  bool HideBoth = false;
  bool Reserves = false;      // leaves room for a bar the other kind does not show yet
  bool Refuses = false;       // focus never arrives
  bool Unfocused = false;     // AllowUnfocusedMouseDown
  bool Oscillates = false;    // needs a vertical bar only while it has none
  bool DragAtPress = false;
  // The bar kind and code of each Scroll call, in order of arrival. The position is not kept.
  std::vector<std::pair<TScrollBarKind, TScrollCode>> Scrolls;

  bool HasFocus() override { return !Refuses && TcxControl::HasFocus(); }
  bool AllowUnfocusedMouseDown() override { return Unfocused; }
  bool AllowsHidingBothScrollBars(TScrollBarKind) override { return HideBoth; }
  bool StartsDragAndDropAt(POINT) override { return DragAtPress; }
  // APos is left as it came, so the cases judge scrolling by the codes alone.
  void Scroll(TScrollBarKind AKind, TScrollCode ACode, int32_t& APos) override {
    Scrolls.emplace_back(AKind, ACode);
    (void)APos;
  }
  // The answer depends on which bars are visible at the moment of the call, so a layout that shows
  // or hides a bar can get a different answer the next time.
  void ComputeScrollBarsData() override {
    RECT r = ContentRect();
    if (Oscillates) {
      // The range 0..49 holds 50 units. With the bar visible the page of 100 covers them and the
      // bar is not needed; with it hidden the page of 10 does not and it is. Neither state agrees
      // with its own answer.
      int page = VScrollBar()->Visible() ? 100 : 10;
      SetScrollBarInfo(sbVertical, 0, 49, 1, page, 0, true, true);
      return;
    }
    // With Reserves set and no vertical bar shown, the page shrinks by that bar's width: in a 200
    // wide client area, content of 190 then fails to fit if the bar is wider than 10. The range's
    // end is inclusive, hence ContentW - 1.
    const int w = r.right - r.left - (Reserves && !GetVScrollBarVisible() ? VScrollBar()->Width() : 0);
    SetScrollBarInfo(sbHorizontal, 0, ContentW - 1, 1, w, 0, true, AllowHide);
    // Read again, so that the height reflects whatever the horizontal bar's new settings did to
    // the content area.
    r = ContentRect();
    const int h = r.bottom - r.top - (Reserves && !GetHScrollBarVisible() ? HScrollBar()->Height() : 0);
    SetScrollBarInfo(sbVertical, 0, ContentH - 1, 1, h, 0, true, AllowHide);
  }
};
RTL_DEFINE_CLASS(TTestControl)

// A suite menu that records where it was asked to open.
class TTestMenu : public TComponent, public IcxPopupMenuSupport {
  RTL_CLASS(TTestMenu, TComponent)
public:
  using TComponent::TComponent;
  bool IsShortCut(TMessage&) override { return false; }
  void Popup(int32_t X, int32_t Y) override { At.push_back(POINT{X, Y}); }
  // Offers no interface by this route and clears the result, so a caller is not left with a stale
  // pointer.
  int32_t QueryInterface(const TGUID&, void** obj) override {
    *obj = nullptr;
    return RTL_E_NOINTERFACE;
  }
  // The fixed -1 means that references are not counted: the menu's life belongs to the component
  // that owns it, here the form.
  int32_t _AddRef() override { return -1; }
  int32_t _Release() override { return -1; }
  std::vector<POINT> At;
};
RTL_DEFINE_CLASS(TTestMenu)

class cxControlTest : public ControlTest {
protected:
  // The base SetUp must run first because it creates the form that owns and parents the control.
  // The size of 200 x 150 is what the layout cases below calculate with.
  void SetUp() override {
    ControlTest::SetUp();
    Log().clear();
    Control = New<TTestControl>(Form);
    Control->SetParent(Form);
    Control->SetBounds(10, 10, 200, 150);
    Idle();
  }
  TTestControl* Control = nullptr;
};

TEST_F(cxControlTest, FreedInsideItsOwnMouseHandlerFinishesSafely) {
  // The link notices the object's end, so the case can ask about the control without touching the
  // freed pointer.
  TObjectLink<TTestControl> link(Control);
  Control->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int32_t, int32_t) {
    Log().push_back("down");
    // Free runs while the control's own press handling is still on the stack, so the code that
    // called the handler has to get back out without using the object.
    Control->Free();
  };
  Press(Control, 20, 20);
  // The button comes up when the control is already gone. Nothing may be added to the log by that.
  Release();
  EXPECT_FALSE(link.Assigned());
  EXPECT_EQ(Log(), std::vector<std::string>{"down"});
}

TEST_F(cxControlTest, ClickThatGetsNoFocusReleasesTheCaptureAndFiresNothing) {
  Control->OnMouseDown = [](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { Log().push_back("down"); };
  // HasFocus now answers false even after the control has asked for the focus, which is how the
  // press sees a refusal.
  Control->Refuses = true;
  Press(Control, 20, 20);
  EXPECT_TRUE(Log().empty());
  // A capture left behind would keep sending mouse input to a control that ignored the press.
  EXPECT_NE(GetCapture(), Control->Handle());
  EXPECT_FALSE(Control->MouseButtonPressed());
  Release();
  // A control that accepts presses without the focus still hears them.
  Control->Unfocused = true;
  // Refuses is still true here, so the press gets through on AllowUnfocusedMouseDown alone.
  Press(Control, 20, 20);
  EXPECT_EQ(Log(), std::vector<std::string>{"down"});
  EXPECT_TRUE(Control->MouseButtonPressed());
  Release();
  EXPECT_FALSE(Control->MouseButtonPressed());
}

TEST_F(cxControlTest, DialogCodesFollowTheWantedKeysAndDropTabWhileCtrlIsDown) {
  struct Case {
    TcxControlKeys keys;
    bool ctrl;
    LRESULT code;
  } cases[] = {
      {{}, false, 0},
      {{ckArrows}, false, DLGC_WANTARROWS},
      {{ckTab}, false, DLGC_WANTTAB},
      {{ckTab}, true, 0},
      {{ckAllKeys, ckArrows, ckChars, ckTab}, false, DLGC_WANTALLKEYS + DLGC_WANTARROWS + DLGC_WANTCHARS + DLGC_WANTTAB},
      {{ckAllKeys, ckArrows, ckChars, ckTab}, true, DLGC_WANTALLKEYS + DLGC_WANTARROWS + DLGC_WANTCHARS},
  };
  for (const Case& c : cases) {
    Control->SetKeys(c.keys);
    // Ctrl has to be down while the message is handled, since the answer depends on the key's
    // state then and not on the message's parameters. It is released again so that the next case
    // starts without it.
    if (c.ctrl) headless::KeyDown(VK_CONTROL);
    EXPECT_EQ(SendMessage(Control->Handle(), WM_GETDLGCODE, 0, 0), c.code) << c.ctrl;
    if (c.ctrl) headless::KeyUp(VK_CONTROL);
    Idle();
  }
}

TEST_F(cxControlTest, KeyboardContextMenuOpensAtTheClientOrigin) {
  auto* menu = New<TTestMenu>(Form);
  Control->SetPopupMenu(menu);
  ASSERT_EQ(Control->PopupMenu(), menu);
  EXPECT_EQ(Control->GetPopupMenu(), nullptr);  // the platform never sees a suite menu
  // Coordinates of (-1, -1) are the Windows convention for a context menu asked for from the
  // keyboard, where there is no mouse position to use.
  SendMessage(Control->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Control->Handle()), MAKELPARAM(-1, -1));
  POINT origin = Control->ClientToScreen(POINT{0, 0});
  ASSERT_EQ(menu->At.size(), 1u);
  EXPECT_EQ(menu->At[0].x, origin.x);
  EXPECT_EQ(menu->At[0].y, origin.y);
  // From the mouse: at the mouse; outside the client area: not opened.
  POINT p = Control->ClientToScreen(POINT{30, 40});
  SendMessage(Control->Handle(), WM_CONTEXTMENU, 0, MAKELPARAM(p.x, p.y));
  ASSERT_EQ(menu->At.size(), 2u);
  EXPECT_EQ(menu->At[1].x, p.x);
  // Neither a popup menu nor a suite menu: stored as nil.
  auto* other = New<TPanel>(Form);
  Control->SetPopupMenu(other);
  EXPECT_EQ(Control->PopupMenu(), nullptr);
}

TEST_F(cxControlTest, BarsAppearFitAndLeaveTheContentTheRestOfTheClientArea) {
  struct Case {
    int w, h;
    TScrollStyle style;
    bool hideBoth;
    bool reserves;
    bool hVisible, vVisible, grip;
  } cases[] = {
      {100, 100, ssBoth, false, false, false, false, false},
      {100, 400, ssBoth, false, false, false, true, false},
      {400, 100, ssBoth, false, false, true, false, false},
      {400, 400, ssBoth, false, false, true, true, true},
      {400, 400, ssVertical, false, false, false, true, false},
      // The horizontal bar takes the room that makes the vertical one necessary.
      {210, 140, ssBoth, false, false, true, true, true},
      {100, 140, ssBoth, false, false, false, false, false},
      // A descendant that keeps room for the other bar asks for both where neither is needed once the
      // other is gone: with hiding both allowed they go together, unless one is needed on its own.
      {190, 140, ssBoth, false, true, true, true, true},
      {190, 140, ssBoth, true, true, false, false, false},
      {210, 140, ssBoth, true, true, true, true, true},
      {190, 160, ssBoth, true, true, true, true, true},
  };
  // All cases share one control, so each layout starts from the bars the previous case left. For
  // 210 x 140 in 200 x 150, the width needs the horizontal bar, and 140 no longer fits once that
  // bar takes more than 10 of the height. With room reserved, 190 x 140 needs neither bar by
  // itself, while 190 x 160 needs the vertical one because 160 exceeds 150.
  for (const Case& c : cases) {
    Control->ContentW = c.w;
    Control->ContentH = c.h;
    Control->HideBoth = c.hideBoth;
    Control->Reserves = c.reserves;
    Control->SetScrollBars(c.style);
    // The fields above do not announce their change, so the layout is requested here.
    Control->ClientAreaChanged();
    EXPECT_EQ(Control->HScrollBar()->Visible(), c.hVisible) << c.w << "x" << c.h;
    EXPECT_EQ(Control->VScrollBar()->Visible(), c.vVisible) << c.w << "x" << c.h;
    // In the table the grip is expected exactly where both bars are, as it fills the corner
    // between them.
    EXPECT_EQ(Control->SizeGrip()->Visible(), c.grip) << c.w << "x" << c.h;
    RECT content = Control->ContentRect();
    if (c.vVisible) {
      // A RECT's right edge is exclusive, so equality means that the bar starts on the first
      // column after the content, with no gap or overlap.
      EXPECT_EQ(Control->VScrollBar()->Left(), content.right);
      EXPECT_EQ(content.right, 200 - GetSystemMetrics(SM_CXVSCROLL));
    }
    if (c.hVisible) {
      EXPECT_EQ(Control->HScrollBar()->Top(), content.bottom);
    }
  }
}

TEST_F(cxControlTest, ExactFitHidesABarThatMayHideAndDisablesOneThatMayNot) {
  Control->ContentW = 100;
  // With bars that never hide, the horizontal one stays (disabled) and leaves exactly this much height.
  Control->ContentH = 150 - GetSystemMetrics(SM_CYHSCROLL);
  Control->ClientAreaChanged();
  EXPECT_FALSE(Control->VScrollBar()->Visible());
  // Now the horizontal bar stays even though 100 fits the width, and the height left over equals
  // ContentH. A page as large as the range leaves nothing to scroll, so both bars are shown but
  // disabled.
  Control->AllowHide = false;
  Control->ClientAreaChanged();
  EXPECT_TRUE(Control->VScrollBar()->Visible());
  EXPECT_FALSE(Control->VScrollBar()->Enabled());
  EXPECT_TRUE(Control->HScrollBar()->Visible());
  EXPECT_FALSE(Control->HScrollBar()->Enabled());
}

TEST_F(cxControlTest, OscillatingLayoutSettlesWithTheBarShownDisabled) {
  Control->Oscillates = true;
  // The layout must come to an end although the answers never agree. It settles on the visible
  // bar, and there the page of 100 covers the 50 units, which is why the bar is disabled.
  Control->ClientAreaChanged();
  EXPECT_TRUE(Control->VScrollBar()->Visible());
  EXPECT_FALSE(Control->VScrollBar()->Enabled());
}

TEST_F(cxControlTest, WheelAndBarsReachScroll) {
  Control->ContentW = 100;
  Control->ContentH = 1000;
  Control->ClientAreaChanged();
  Control->SetFocus();
  // No direction must produce no Scroll call at all, not even an end code.
  Control->ScrollInDirection(dirNone);
  EXPECT_TRUE(Control->Scrolls.empty());
  MoveTo(Control, 20, 20);
  // One notch toward the user, which scrolls down.
  headless::Wheel(-120);
  Idle();
  UINT lines = 3;
  // The number of lines per notch is a user setting, so it is read and not assumed. One notch is
  // expected to arrive as that many separate line steps.
  SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  ASSERT_EQ(Control->Scrolls.size(), lines);
  EXPECT_EQ(Control->Scrolls[0], std::make_pair(sbVertical, scLineDown));
  Control->Scrolls.clear();
  TcxControlScrollBar* bar = Control->VScrollBar();
  // The point is in the bar's own coordinates, near its top, and so hits the up arrow.
  Press(bar, 2, 3);
  Release();
  ASSERT_FALSE(Control->Scrolls.empty());
  EXPECT_EQ(Control->Scrolls[0], std::make_pair(sbVertical, scLineUp));
  // Just the first and last codes are checked, which leaves room for repeated steps while the
  // button is held.
  EXPECT_EQ(Control->Scrolls.back(), std::make_pair(sbVertical, scEndScroll));
}

TEST_F(cxControlTest, SystemMetricsChangeBringsTheBarsBackToTheSystemWidth) {
  Control->ContentW = 400;
  Control->ContentH = 400;
  Control->ClientAreaChanged();
  int system = GetSystemMetrics(SM_CXVSCROLL);
  Control->VScrollBar()->SetWidth(system + 9);  // as if the system size had been different until now
  // The message goes to the settings controller's window and not to the control, so the case
  // covers the way from there to the control's bars.
  SendMessage(cxSettingsController()->Window(), WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, 0);
  Idle();
  EXPECT_EQ(Control->VScrollBar()->Width(), system);
  // The bar's width alone is not enough: the layout must be redone too, or the content would still
  // end where the wider bar began.
  EXPECT_EQ(Control->ContentRect().right, 200 - system);
  EXPECT_EQ(Control->VScrollBar()->Left(), 200 - system);
}

// ---- drag-and-drop inside the control ------------------------------------------------------------------

class TTestDragObject : public TcxDragAndDropObject {
  RTL_CLASS(TTestDragObject, TcxDragAndDropObject)
public:
  // Constructor and destructor both write to the log, so the cases can tell when the control
  // creates the drag object and that it frees it.
  explicit TTestDragObject(TcxControl* AControl) : TcxDragAndDropObject(AControl) { Log().push_back("create"); }
  ~TTestDragObject() override { Log().push_back("free"); }

protected:
  void DragDropStarted() override { Log().push_back("started"); }
  // Acceptance is set before the inherited method runs, so the base works with an accepted move.
  void DragDropMoved(POINT P, bool& AAccepted) override {
    AAccepted = true;
    Log().push_back("moved");
    TcxDragAndDropObject::DragDropMoved(P, AAccepted);
  }
  // AAccepted tells a release from a cancel: after Esc it is false even though the moves before it
  // were accepted.
  void DragDropFinished(bool AAccepted) override { Log().push_back(AAccepted ? "accepted" : "cancelled"); }
};
RTL_DEFINE_CLASS(TTestDragObject)

TEST_F(cxControlTest, DragStateMachine) {
  Control->DragAtPress = true;
  Control->SetDragAndDropObjectClass(TTestDragObject::StaticClass());
  // Press and release in place: pending, then idle, with nothing but the object's life.
  Press(Control, 50, 50);
  // The drag object exists from the press on, before it is known whether a drag will follow. That
  // is why a mere click still logs its creation and its end.
  EXPECT_EQ(Control->DragAndDropState(), ddPending);
  Release();
  EXPECT_EQ(Control->DragAndDropState(), ddIdle);
  EXPECT_EQ(Log(), (std::vector<std::string>{"create", "free"}));
  // Leaving the threshold starts it; moves follow; the release accepts it.
  Log().clear();
  Advance(1000);  // not a double click
  Press(Control, 50, 50);
  // One pixel on each axis stays within the threshold, so the state is unchanged and no move is
  // logged. The 20 pixels of the next move leave it.
  MoveTo(Control, 51, 51);
  EXPECT_EQ(Control->DragAndDropState(), ddPending);
  MoveTo(Control, 70, 50);
  EXPECT_EQ(Control->DragAndDropState(), ddActive);
  MoveTo(Control, 80, 50);
  Release();
  // The move that starts it is also its first move.
  EXPECT_EQ(Log(), (std::vector<std::string>{"create", "started", "moved", "moved", "accepted", "free"}));
  // Esc cancels and gives the screen its cursor back.
  Log().clear();
  // Gives the cursor a known value, so that the check after Esc compares with something this case
  // has set.
  Screen->SetCursor(crDefault);
  Advance(1000);
  Press(Control, 50, 50);
  MoveTo(Control, 70, 50);
  MoveTo(Control, 80, 50);
  EXPECT_EQ(Screen->Cursor(), crDrag);
  headless::KeyPress(VK_ESCAPE);
  Idle();
  EXPECT_EQ(Control->DragAndDropState(), ddIdle);
  EXPECT_EQ(Screen->Cursor(), crDefault);
  // Only the end of the log matters here: the cancel must be reported before the object is freed.
  EXPECT_EQ(Log().back(), "free");
  EXPECT_EQ(Log()[Log().size() - 2], "cancelled");
  // Esc ended the drag with the button still down, so it is released here to leave no pressed
  // button behind.
  Release();
}

TEST(cxMiddleScroll, SpeedTable) {
  const POINT anchor{400, 300};
  const RECT screen{0, 0, 800, 600};
  struct Case {
    POINT p;
    bool h, v;
    TcxScrollDirection dir;
    int speed;
  } cases[] = {
      {{400, 310}, true, true, dirNone, 0},   // inside the 32 x 32 square
      {{400, 390}, true, true, dirDown, 12},  // 90 below: (90 - 16) / 5 + 1 = 15, capped
      {{400, 317}, true, true, dirDown, 1},
      {{400, 330}, true, true, dirDown, 3},
      {{400, 250}, true, true, dirUp, 7},
      {{340, 310}, true, true, dirLeft, 9},
      {{700, 300}, false, true, dirNone, 0},  // vertical only: sideways never leaves the zone
      {{430, 300}, true, false, dirRight, 3},
      {{430, 340}, true, true, dirDown, 5},   // |dy| >= |dx|: vertical
  };
  // The square reaches 16 pixels from the anchor, and each further 5 pixels add one to the speed,
  // with integer division. For 17 below that is 1 / 5 + 1 = 1, for 50 above 34 / 5 + 1 = 7, and
  // for 60 to the left 44 / 5 + 1 = 9.
  for (const Case& c : cases) {
    TcxScrollDirection dir;
    int speed;
    bool left;
    cxMiddleScrollSpeed(anchor, c.p, 32, c.h, c.v, screen, dir, speed, left);
    EXPECT_EQ(dir, c.dir) << c.p.x << "," << c.p.y;
    EXPECT_EQ(speed, c.speed) << c.p.x << "," << c.p.y;
    // Leaving the zone counts only along an allowed axis, so it goes together with having a
    // direction.
    EXPECT_EQ(left, c.dir != dirNone);
  }
}

TEST_F(cxControlTest, MiddleButtonScrollsTowardTheMouseAndALeftClickEndsItUnseen) {
  Control->ContentW = 100;
  Control->ContentH = 1000;
  Control->ClientAreaChanged();
  Control->OnMouseDown = [](TObject*, TMouseButton b, TShiftState, int32_t, int32_t) {
    Log().push_back(b == mbLeft ? "left" : "other");
  };
  POINT at = ScreenPt(Control, 60, 60);
  // The three queued steps run in turn as the message queue falls idle, while the middle-button
  // scrolling is on. They must be queued before the press, because by the time Idle returns the
  // scrolling is already over.
  headless::WhenIdle([&] {
    EXPECT_TRUE(Control->ScrollingContent());
    headless::MouseMove(at.x, at.y + 90);  // speed 12: a step every 20 ms
  });
  headless::WhenIdle([&] { headless::AdvanceClock(100); });
  headless::WhenIdle([&] {
    // This click is meant to end the scrolling and be swallowed, so the control's own OnMouseDown
    // must not see it.
    headless::MouseDown(VK_LBUTTON);
    headless::MouseUp(VK_LBUTTON);
  });
  headless::MouseMove(at.x, at.y);
  headless::MouseDown(VK_MBUTTON);
  Idle();
  EXPECT_FALSE(Control->ScrollingContent());
  // 100 ms at one step every 20 ms gives 5 steps. Content 100 wide fits the control, so only the
  // vertical bar has anything to scroll.
  EXPECT_EQ(Control->Scrolls.size(), 5u);
  for (auto& s : Control->Scrolls) EXPECT_EQ(s, std::make_pair(sbVertical, scLineDown));
  headless::MouseUp(VK_MBUTTON);
  Idle();
  // Searches for the left press alone, since the middle press may have been logged as "other".
  EXPECT_TRUE(std::find(Log().begin(), Log().end(), "left") == Log().end());
}

}  // namespace

namespace {

class TTestChild : public TcxControlChildComponent {
  RTL_CLASS(TTestChild, TcxControlChildComponent)
public:
  using TcxControlChildComponent::TcxControlChildComponent;
  // Leaves a mark, so the case can see that CreateForControl has called it by the time it returns.
  void SetupDefaults() override { Defaults = true; }
  bool Defaults = false;
};
RTL_DEFINE_CLASS(TTestChild)

class TTestFontListener : public TInterfacedObject, public IcxFontListener {
  RTL_CLASS(TTestFontListener, TInterfacedObject)
  RTL_INTERFACES(IcxFontListener)
public:
  // Keeps the size at the moment of the notice, so a later font change cannot alter what was
  // recorded.
  void Changed(TObject*, TFont* AFont) override { Sizes.push_back(AFont->Size()); }
  std::vector<int> Sizes;
};
RTL_DEFINE_CLASS(TTestFontListener)

TEST_F(cxControlTest, ChildComponentsAndFontListeners) {
  auto* child = TcxControlChildComponent::CreateForControl<TTestChild>(Control);
  EXPECT_TRUE(child->Defaults);
  // Owner and parent differ: the form, which also owns the control, owns the child, while the
  // control is its parent component.
  EXPECT_EQ(child->Owner(), Form);
  EXPECT_EQ(child->GetParentComponent(), Control);
  EXPECT_TRUE(child->HasParent());
  child->Free();

  // The holder keeps a reference to the listener, so it is still there to be read after the
  // control has let go of it.
  IPtr<TTestFontListener> listener(New<TTestFontListener>());
  Control->AddFontListener(listener.get());
  Control->Font()->SetSize(13);
  Idle();
  Control->RemoveFontListener(listener.get());
  Control->Font()->SetSize(15);
  Idle();
  // A single 13 shows both that one change gives one notice and that the change to 15 came too
  // late for the removed listener.
  EXPECT_EQ(listener->Sizes, std::vector<int>{13});
}

TEST_F(cxControlTest, AutomaticDragWaitsForTheMouseToLeaveTheThreshold) {
  Control->SetDragMode(dmAutomatic);
  int starts = 0;
  Control->OnStartDrag = [&](TObject*, TDragObject*&) { ++starts; };
  POINT at = ScreenPt(Control, 50, 50);
  // Released in place: no drag.
  headless::WhenIdle([&] { headless::MouseUp(VK_LBUTTON); });
  // The release is already queued, because the press waits to see whether the mouse moves away or
  // the button comes up.
  headless::MouseMove(at.x, at.y);
  headless::MouseDown(VK_LBUTTON);
  Idle();
  EXPECT_EQ(starts, 0);
  EXPECT_FALSE(Dragging());
  // Lets enough time pass that the second press at the same spot is not taken for a double click.
  Advance(1000);
  // Moved beyond the threshold: the platform drag begins, with the suite's drag object.
  headless::WhenIdle([&] { headless::MouseMove(at.x + 20, at.y); });
  headless::MouseDown(VK_LBUTTON);
  Idle();
  EXPECT_EQ(starts, 1);
  ASSERT_TRUE(Dragging());
  // OnStartDrag leaves its drag object parameter alone, so the object found here is the one the
  // control supplies by default.
  EXPECT_TRUE(DragObject()->Is<TcxDragControlObject>());
  headless::MouseUp(VK_LBUTTON);
  Idle();
  EXPECT_FALSE(Dragging());
}

// A control whose drag shows a picture: red inside a white frame.
class TPictureControl : public TcxControl {
  RTL_CLASS(TPictureControl, TcxControl)
public:
  using TcxControl::TcxControl;
  // A size with a zero side means that there is no picture.
  POINT Size{30, 20};
  std::vector<RECT> Drawn;
  bool HasDragImages() override { return true; }
  void GetDragImagesSize(POINT& ASize) override { ASize = Size; }
  // Each call is recorded, which lets the case count how often the picture is really drawn. The
  // white frame goes on last, over the edge of the red fill.
  void DrawDragImage(TcxCanvas* ACanvas, const RECT& R) override {
    Drawn.push_back(R);
    ACanvas->SetBrushColor(clRed);
    ACanvas->FillRect(R);
    ACanvas->FrameRect(R, clWhite);
  }
};
RTL_DEFINE_CLASS(TPictureControl)

TEST_F(cxControlTest, DragPictureIsDrawnOnceADragAndOnlyByControlsThatHaveOne) {
  EXPECT_EQ(Control->GetDragImages(), nullptr) << "the base has no drag picture";
  EXPECT_FALSE(Control->ControlStyle().Contains(csDisplayDragImage));

  auto* pictured = New<TPictureControl>(Form);
  pictured->SetParent(Form);
  pictured->SetBounds(220, 10, 100, 100);
  Idle();
  EXPECT_TRUE(pictured->ControlStyle().Contains(csDisplayDragImage));
  TcxDragImageList* list = pictured->GetDragImages();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Width(), 30);
  EXPECT_EQ(list->Height(), 20);
  EXPECT_EQ(list->Count(), 1);
  ASSERT_EQ(pictured->Drawn.size(), 1u);
  EXPECT_EQ(pictured->Drawn[0].right, 30);
  EXPECT_EQ(pictured->Drawn[0].bottom, 20);
  // The second call returns the same list and Drawn stays at 1, so the picture is kept and not
  // redrawn.
  EXPECT_EQ(pictured->GetDragImages(), list) << "one picture a drag";
  EXPECT_EQ(pictured->Drawn.size(), 1u);

  // The picture keeps its inside; the frame's colour (the picture's transparent colour) lets the ground through.
  std::unique_ptr<TBitmap> ground(New<TBitmap>());
  ground->SetSize(30, 20);
  ground->Canvas()->Brush()->SetColor(clLime);
  ground->Canvas()->FillRect(RECT{0, 0, 30, 20});
  list->Draw(ground->Canvas(), 0, 0, 0);
  // The middle of the picture is red and covers the lime. The corner lies on the white frame, so
  // the lime shows there.
  EXPECT_EQ(Px(ground.get(), 15, 10), Rgb(255, 0, 0));
  EXPECT_EQ(Px(ground.get(), 0, 0), Rgb(0, 255, 0));

  // The drag's end frees the list; the next drag draws its picture again.
  pictured->SetDragMode(dmAutomatic);
  POINT at = ScreenPt(pictured, 50, 50);
  headless::MouseMove(at.x, at.y);
  headless::WhenIdle([&] { headless::MouseMove(at.x + 20, at.y); });
  headless::MouseDown(VK_LBUTTON);
  Idle();
  ASSERT_TRUE(Dragging());
  headless::MouseUp(VK_LBUTTON);
  Idle();
  EXPECT_FALSE(Dragging());
  ASSERT_NE(pictured->GetDragImages(), nullptr);
  // The drag above used the list that already existed, which left the count at 1. The second
  // drawing comes from the GetDragImages call just before this line, after the drag's end had
  // dropped that list.
  EXPECT_EQ(pictured->Drawn.size(), 2u);

  // Without a size there is no picture to hand out.
  pictured->DoEndDragPublic(nullptr, 0, 0);
  // The size is changed after the end of the drag has dropped the list, since a list still held
  // would be returned without asking for the size again.
  pictured->Size = POINT{0, 20};
  EXPECT_EQ(pictured->GetDragImages(), nullptr);
}

}  // namespace

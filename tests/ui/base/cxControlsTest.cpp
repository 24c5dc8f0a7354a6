/*
 * Runs a set of GUI support routines (a timer, mouse tracking, cursors, popup menus, window and
 * input helpers) against a simulated desktop. The fixture starts a headless 800x600 desktop and
 * the units for each case, then shows a form holding a panel that records the mouse messages it
 * gets. Time and pointer move only when a case says so, and the helpers then drain the message
 * queue, so timers and tracking checks have run before the expectations are read. Fake callers and
 * menus record the calls made on them. The desktop has to exist before the units start and outlive
 * them.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "UnitsEnvironment.h"
#include "forms/ExtCtrls.h"
#include "forms/Forms.h"
#include "forms/Menus.h"
#include "rtl/FormatSettings.h"
#include "ui/base/cxControls.h"
#include "winapi/Headless.h"
#include "winapi/WinGdi.h"

namespace {

// A panel that counts what the tracking sends it.
class TTrackedPanel : public TPanel {
  RTL_CLASS(TTrackedPanel, TPanel)
public:
  using TPanel::TPanel;
  // Records the message before the base class handles it, so the counts do not depend on what the
  // base does with it.
  void WndProc(TMessage& m) override {
    if (m.Msg == CM_MOUSELEAVE) ++MouseLeaves;
    // WM_MOUSEMOVE carries client coordinates in LParam; the two macros sign-extend them, so a
    // point left of or above the panel would stay negative.
    if (m.Msg == WM_MOUSEMOVE) Moves.push_back(POINT{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)});
    inherited::WndProc(m);
  }
  int MouseLeaves = 0;
  std::vector<POINT> Moves;
};
RTL_DEFINE_CLASS(TTrackedPanel)

class TTestCaller : public TInterfacedObject, public IcxMouseTrackingCaller {
  RTL_CLASS(TTestCaller, TInterfacedObject)
  RTL_INTERFACES(IcxMouseTrackingCaller)
public:
  // Counts first, then may end its own tracking while the tracking code is still inside this call.
  // That re-entry is what StopItself exists to exercise.
  void MouseLeave() override {
    ++Leaves;
    if (StopItself) StopMouseTracking(this);
  }
  int Leaves = 0;
  bool StopItself = false;
};
RTL_DEFINE_CLASS(TTestCaller)

// A caller that decides by itself what lies inside.
class TAreaCaller : public TTestCaller, public IcxMouseTrackingArea {
  RTL_CLASS(TAreaCaller, TTestCaller)
  RTL_INTERFACES(IcxMouseTrackingArea)
public:
  // The answer comes from Inside alone, so a case can put the caller "inside" or "outside" without
  // moving the pointer.
  bool PtInArea(POINT P) override {
    Asked.push_back(P);
    return Inside;
  }
  bool Inside = true;
  // One entry per question, so the size serves as the number of checks made and back() as the
  // latest point.
  std::vector<POINT> Asked;
};
RTL_DEFINE_CLASS(TAreaCaller)

class cxControlsTest : public ::testing::Test {
protected:
  // The form covers screen 100..400 by 100..300, so points such as (5, 5) or (790, 590) miss it.
  // The panel is 100x50 at (10, 10) in the form, which gives the rectangles and edges used in the
  // cases.
  void SetUp() override {
    headless::Init(800, 600);
    units_test::StartCaseUnits();
    Form = New<TForm>(Application, 0);
    Form->SetBounds(100, 100, 300, 200);
    Panel = New<TTrackedPanel>(Form);
    Panel->SetParent(Form);
    Panel->SetBounds(10, 10, 100, 50);
    Form->Show();
    // Handles the messages caused by showing the form now, so that they do not mix with those a
    // case provokes.
    headless::RunUntilIdle();
  }
  // The form and panel are not freed here: finishing the units does that, which is why a case that
  // finishes them early must drop its Panel pointer.
  void TearDown() override {
    units_test::FinishCaseUnits();
    headless::Shutdown();
  }
  static void MoveTo(POINT screen) {
    headless::MouseMove(screen.x, screen.y);
    headless::RunUntilIdle();
  }
  // Moves the simulated clock, not real time, so a case can stop one millisecond short of a tick
  // and then step onto it.
  static void Advance(uint32_t ms) {
    headless::AdvanceClock(ms);
    headless::RunUntilIdle();
  }
  // Converts through the live panel at the moment of the call. Cases that have lost the panel use
  // literal screen points instead.
  POINT PanelPoint(int x, int y) { return Panel->ClientToScreen(POINT{x, y}); }

  TForm* Form = nullptr;
  TTrackedPanel* Panel = nullptr;
};

// ---- timer -------------------------------------------------------------------------------------------

TEST_F(cxControlsTest, TimerStartsOnlyWithAHandlerAndKeepsItsPhaseForTheSameInterval) {
  auto* timer = New<TcxTimer>(nullptr);
  int ticks = 0;
  // Nothing has disabled the timer; the missing handler alone keeps it from running.
  EXPECT_FALSE(timer->Running());
  // Time spent without a handler must not count towards the first tick, which comes 1000 ms after
  // the handler is set and not at once.
  Advance(2000);
  timer->SetOnTimer([&ticks](TObject* sender) {
    EXPECT_NE(sender, nullptr);
    ++ticks;
  });
  EXPECT_TRUE(timer->Running());
  Advance(999);
  EXPECT_EQ(ticks, 0);
  Advance(1);
  EXPECT_EQ(ticks, 1);
  // Stops 600 ms into the second period. If one of the three calls below restarted the timer, the
  // 400 ms that follow would end too early for the second tick.
  Advance(600);
  timer->SetInterval(1000);  // the same value: no restart
  timer->SetInterval(0);     // ignored
  timer->SetInterval(-5);    // ignored
  EXPECT_EQ(timer->Interval(), 1000);
  Advance(400);
  EXPECT_EQ(ticks, 2);
  // Again 600 ms into a period, already longer than the new interval of 500. The tick still waits
  // for 500 ms from the change, so elapsed time is not carried over.
  Advance(600);
  timer->SetInterval(500);  // another value: a full interval from now
  Advance(499);
  EXPECT_EQ(ticks, 2);
  Advance(1);
  EXPECT_EQ(ticks, 3);
  timer->SetEnabled(false);
  EXPECT_FALSE(timer->Running());
  Advance(2000);
  EXPECT_EQ(ticks, 3);
  timer->Free();
}

// Both timers fall due at the same moments, so one disappears while the other also has a tick to
// deliver. The survivor must still tick at 10, 20 and 30 ms. Only that one is freed at the end,
// since the first is gone by then.
TEST_F(cxControlsTest, TimerMayFreeItselfInItsHandler) {
  auto* timer = New<TcxTimer>(nullptr);
  auto* other = New<TcxTimer>(nullptr);
  int otherTicks = 0;
  timer->SetInterval(10);
  other->SetInterval(10);
  timer->SetOnTimer([timer](TObject*) { timer->Free(); });
  other->SetOnTimer([&otherTicks](TObject*) { ++otherTicks; });
  Advance(30);
  EXPECT_EQ(otherTicks, 3);
  other->Free();
}

// ---- mouse tracking ----------------------------------------------------------------------------------

TEST_F(cxControlsTest, LeavingTheTrackedRectCallsMouseLeaveOnceAndEndsTracking) {
  IPtr<TTestCaller> caller(New<TTestCaller>());
  MoveTo(PanelPoint(50, 25));
  // A repeated start for the same caller must not add a second entry; otherwise the count would be
  // 2 and the leave could be reported twice.
  StartMouseTracking(Panel, RECT{0, 0, 100, 50}, caller.get());
  StartMouseTracking(Panel, RECT{0, 0, 100, 50}, caller.get());
  EXPECT_EQ(MouseTrackingCount(), 1);
  EXPECT_TRUE(IsMouseTracking(caller.get()));
  Advance(55);
  EXPECT_EQ(caller->Leaves, 0);
  MoveTo(POINT{5, 5});
  Advance(10);
  EXPECT_EQ(caller->Leaves, 1);
  // The pointer left the panel itself and not just the tracked rectangle, so the control gets
  // CM_MOUSELEAVE as well.
  EXPECT_EQ(Panel->MouseLeaves, 1);
  EXPECT_FALSE(IsMouseTracking(caller.get()));
  Advance(100);
  EXPECT_EQ(caller->Leaves, 1);
  EXPECT_EQ(caller->RefCount(), 1);  // the entry let go of the caller
}

// The caller and the control are told on different conditions. Point (20, 5) is outside the 20x20
// rectangle but still on the 100x50 panel, so the caller hears of a leave and the panel does not.
TEST_F(cxControlsTest, LeavingOnlyTheTrackedPartTellsTheCallerButNotTheControl) {
  IPtr<TTestCaller> caller(New<TTestCaller>());
  MoveTo(PanelPoint(5, 5));
  StartMouseTracking(Panel, RECT{0, 0, 20, 20}, caller.get());
  MoveTo(PanelPoint(20, 5));  // the right edge lies outside
  Advance(10);
  EXPECT_EQ(caller->Leaves, 1);
  EXPECT_EQ(Panel->MouseLeaves, 0);
}

TEST_F(cxControlsTest, AnAreaCallerDecidesWithClientPoints) {
  IPtr<TAreaCaller> caller(New<TAreaCaller>());
  MoveTo(PanelPoint(30, 40));
  // The 1x1 rectangle does not contain (30, 40), so a plain caller would be told to leave at once.
  // Zero leaves shows that PtInArea replaces the rectangle test.
  StartMouseTracking(Panel, RECT{0, 0, 1, 1}, caller.get());
  Advance(10);
  EXPECT_EQ(caller->Leaves, 0);
  ASSERT_FALSE(caller->Asked.empty());
  EXPECT_EQ(caller->Asked.back().x, 30);
  EXPECT_EQ(caller->Asked.back().y, 40);
  caller->Inside = false;
  caller->StopItself = true;  // stopping from inside MouseLeave is fine
  // The pointer has not moved, so this leave needs another check to run before the checks go to
  // rest. The resting case below allows for up to two such checks.
  Advance(10);
  EXPECT_EQ(caller->Leaves, 1);
  // StopMouseTracking ran inside MouseLeave, at the moment when the leave itself was ending the
  // entry. It must be gone once, with no second leave.
  EXPECT_EQ(MouseTrackingCount(), 0);
}

TEST_F(cxControlsTest, AnAreaCallerWithoutAControlIsOutside) {
  IPtr<TAreaCaller> caller(New<TAreaCaller>());
  // The rectangle covers the whole desktop and Inside is true, yet the caller is told to leave.
  // PtInArea takes client points, and with no control there is no client area to convert to, so it
  // is not even asked.
  StartMouseTracking(nullptr, RECT{0, 0, 800, 600}, caller.get());
  Advance(10);
  EXPECT_EQ(caller->Leaves, 1);
  EXPECT_TRUE(caller->Asked.empty());
}

// The checks run while the pointer moves and rest while it stays: a second at rest costs no check, and so
// does a change of the caller's mind meanwhile; the next mouse message wakes them, and so does the pointer's
// going from the window it rests on to no window of the program at all.
TEST_F(cxControlsTest, ChecksRestWhileThePointerStaysAndWakeAtTheNextMouseMessageOrItsLeaving) {
  {
    // At rest over the form's caption, where no window has its client area, the checks rest as well.
    IPtr<TAreaCaller> caller(New<TAreaCaller>());
    MoveTo(POINT{Form->Left() + 60, Form->Top() + 6});
    // Guards the premise of this block: if the caption were thinner than 6 pixels the point would
    // be in the client area and the case would test something else.
    ASSERT_NE(SendMessage(Form->Handle(), WM_NCHITTEST, 0, MAKELPARAM(Form->Left() + 60, Form->Top() + 6)), HTCLIENT);
    StartMouseTracking(Panel, RECT{0, 0, 1, 1}, caller.get());
    Advance(1000);
    EXPECT_LE(caller->Asked.size(), 2u) << "checks during a second at rest over the caption";
    // Ends this entry by hand: the pointer never left, so it would otherwise stay in the list,
    // hold the caller and spoil the count of 0 at the end.
    StopMouseTracking(caller.get());
  }
  IPtr<TAreaCaller> caller(New<TAreaCaller>());
  MoveTo(PanelPoint(30, 20));
  StartMouseTracking(Panel, RECT{0, 0, 1, 1}, caller.get());
  Advance(1000);
  EXPECT_LE(caller->Asked.size(), 2u) << "checks during a second at rest";
  // Each wake-up is measured from a fresh count: at least one new check must follow, and at most
  // two before the checks rest again.
  size_t before = caller->Asked.size();
  MoveTo(PanelPoint(31, 20));
  Advance(1000);
  EXPECT_GT(caller->Asked.size(), before) << "a move over the panel wakes the checks";
  EXPECT_LE(caller->Asked.size(), before + 2);
  before = caller->Asked.size();
  headless::MouseDown(VK_LBUTTON);
  headless::MouseUp(VK_LBUTTON);
  Advance(1000);
  EXPECT_GT(caller->Asked.size(), before) << "a click where the pointer rests wakes them";
  EXPECT_LE(caller->Asked.size(), before + 2);
  // The second that has just passed put the checks to rest, so this change goes unseen until the
  // pointer moves away. In the area case above only 10 ms had passed and the change was still
  // noticed.
  caller->Inside = false;
  Advance(1000);
  EXPECT_EQ(caller->Leaves, 0) << "nothing is checked while the pointer rests";
  MoveTo(POINT{1, 1});  // over no window of the program
  Advance(10);
  EXPECT_EQ(caller->Leaves, 1);
  EXPECT_EQ(MouseTrackingCount(), 0);
}

// The entry outlives its control: the caller is still told once that the pointer left, while the
// CM_MOUSELEAVE that a live panel would get has nowhere to go.
TEST_F(cxControlsTest, TrackedControlFreedFirstIsNoLongerTouched) {
  IPtr<TTestCaller> caller(New<TTestCaller>());
  MoveTo(PanelPoint(5, 5));
  StartMouseTracking(Panel, RECT{0, 0, 20, 20}, caller.get());
  Panel->Free();
  Panel = nullptr;
  MoveTo(POINT{1, 1});
  Advance(10);
  EXPECT_EQ(caller->Leaves, 1);
}

TEST_F(cxControlsTest, FinalizingWithTrackedCallersFreesTheEntriesQuietly) {
  IPtr<TTestCaller> caller(New<TTestCaller>());
  IPtr<TTestCaller> another(New<TTestCaller>());
  MoveTo(PanelPoint(5, 5));
  StartMouseTracking(Panel, RECT{0, 0, 20, 20}, caller.get());
  StartMouseTracking(nullptr, RECT{0, 0, 800, 600}, another.get());
  // One reference is held by the IPtr and one by the tracking entry. Back at 1 after the units
  // finish, the entry must have released its own.
  EXPECT_EQ(caller->RefCount(), 2);
  Panel = nullptr;  // the forms unit frees the form with the panel
  EXPECT_NO_THROW(units_test::FinishCaseUnits());
  EXPECT_EQ(caller->RefCount(), 1);
  EXPECT_EQ(another->RefCount(), 1);
  MoveTo(POINT{1, 1});
  // Both callers would be due a check here if a timer had survived the finish; no leave may reach
  // them.
  Advance(50);
  EXPECT_EQ(caller->Leaves, 0);
  // The unit works again once restarted.
  units_test::StartCaseUnits();
  EXPECT_EQ(MouseTrackingCount(), 0);
  // Without a control the rectangle is taken in screen coordinates: the pointer at (1, 1) is
  // inside it, and (20, 20) is outside.
  StartMouseTracking(nullptr, RECT{0, 0, 10, 10}, caller.get());
  MoveTo(POINT{20, 20});
  Advance(10);
  EXPECT_EQ(caller->Leaves, 1);
}

// ---- cursors -----------------------------------------------------------------------------------------

TEST_F(cxControlsTest, HourglassNests) {
  Screen->SetCursor(crCross);
  // A pop with no push before it changes neither the cursor nor the nesting count, which must not
  // go below 0.
  PopHourglassCursor();
  EXPECT_EQ(Screen->Cursor(), crCross);
  EXPECT_EQ(HourglassNesting(), 0);
  PushHourglassCursor();
  EXPECT_EQ(Screen->Cursor(), crHourGlass);
  Screen->SetCursor(crIBeam);  // a change inside is not what the outermost pop restores
  // The inner pair ends with crIBeam, the cursor in force just before it. The pop that brings the
  // nesting back to 0 returns to crCross, the cursor from before the outermost push.
  PushHourglassCursor();
  PopHourglassCursor();
  EXPECT_EQ(Screen->Cursor(), crIBeam);
  PopHourglassCursor();
  EXPECT_EQ(Screen->Cursor(), crCross);
  PopHourglassCursor();
  EXPECT_EQ(Screen->Cursor(), crCross);
  EXPECT_EQ(HourglassNesting(), 0);
}

TEST_F(cxControlsTest, SuiteCursorsAreRegisteredWithTheirPictures) {
  std::set<HCURSOR> handles;
  // Relies on the cursor ids being consecutive from crcxDragCopy to crcxDrag. The set drops equal
  // handles, so 14 entries mean that no two ids share one.
  for (TCursor c = crcxDragCopy; c <= crcxDrag; ++c) {
    HCURSOR h = Screen->Cursors(c);
    ASSERT_NE(h, nullptr) << c;
    ASSERT_NE(h, Screen->Cursors(crDefault)) << c;
    handles.insert(h);
  }
  EXPECT_EQ(handles.size(), 14u);
  EXPECT_STREQ(cxCursorResourceName(crcxDragCopy), "CX_DRAGCOPYCURSOR");
  EXPECT_STREQ(cxCursorResourceName(crcxDrag), "CX_DRAGCURSOR");
  // An id without a picture and a name without a resource both give null rather than an exception.
  EXPECT_EQ(cxCursorResourceName(2114), nullptr);
  EXPECT_EQ(LoadcxCursor("CX_NOSUCHCURSOR"), nullptr);

  struct TPixel {
    TCursor Cursor;
    int X, Y;
    uint32_t Argb;
  };
  const TPixel pixels[] = {
      {crcxDrag, 0, 0, 0xFF000000},       {crcxDrag, 1, 2, 0xFFFFFFFF},        {crcxDrag, 31, 31, 0},
      {crcxDrag, 8, 18, 0xFF000000},      {crcxDrag, 12, 22, 0xFFFFFFFF},      {crcxDragCopy, 24, 26, 0xFF000000},
      {crcxNoDrop, 15, 15, 0xFF000000},   {crcxNoDrop, 0, 0, 0},               {crcxFullScroll, 15, 15, 0xFF000000},
      {crcxUpScroll, 15, 7, 0xFF000000},  {crcxUpScroll, 15, 23, 0xFFFFFFFF},  {crcxVertSize, 15, 3, 0xFF000000},
      {crcxHorzSize, 3, 15, 0xFF000000},  {crcxHorzSize, 15, 3, 0},
  };
  std::vector<uint32_t> argb(32 * 32);
  for (const auto& p : pixels) {
    int w = 0, h = 0;
    POINT hot{};
    ASSERT_TRUE(winapi::GetCursorImage(Screen->Cursors(p.Cursor), &w, &h, &hot, argb.data()));
    ASSERT_EQ(w, 32);
    ASSERT_EQ(h, 32);
    // The image is stored row by row, 32 pixels each: (24, 26) is at 26 * 32 + 24 = 856. A value
    // of 0 means a fully transparent pixel.
    EXPECT_EQ(argb[static_cast<size_t>(p.Y) * 32 + p.X], p.Argb) << p.Cursor << " at " << p.X << "," << p.Y;
  }
  POINT hot{};
  // Null is passed for the parts not wanted, so this call fetches the hot spot alone.
  winapi::GetCursorImage(Screen->Cursors(crcxDrag), nullptr, nullptr, &hot, nullptr);
  EXPECT_EQ(hot.x, 0);
  winapi::GetCursorImage(Screen->Cursors(crcxNoDrop), nullptr, nullptr, &hot, nullptr);
  EXPECT_EQ(hot.x, 15);
  EXPECT_EQ(hot.y, 15);
}

// ---- popup menus -------------------------------------------------------------------------------------

class TSuiteMenu : public TComponent, public IcxPopupMenuSupport {
  RTL_CLASS(TSuiteMenu, TComponent)
public:
  using TComponent::TComponent;
  // Refuses each interface asked for. The popup routines accept this menu all the same, so their
  // recognition of it does not rest on this answer.
  int32_t QueryInterface(const TGUID&, void** obj) override {
    *obj = nullptr;
    return RTL_E_NOINTERFACE;
  }
  // No references are counted; the form given as owner decides how long the menu lives.
  int32_t _AddRef() override { return -1; }
  int32_t _Release() override { return -1; }
  bool IsShortCut(TMessage&) override { return ShortCut; }
  void Popup(int32_t X, int32_t Y) override { PoppedAt.push_back(POINT{X, Y}); }
  bool ShortCut = true;
  std::vector<POINT> PoppedAt;
};
RTL_DEFINE_CLASS(TSuiteMenu)

TEST_F(cxControlsTest, PopupRoutinesAcceptSuiteMenusAndPlatformMenus) {
  auto* suiteMenu = New<TSuiteMenu>(Form);
  auto* platformMenu = New<TPopupMenu>(Form);
  // With AutoPopup off the platform menu is not shown, so the routine must report false although
  // it knows the type.
  platformMenu->SetAutoPopup(false);
  auto* other = New<TComponent>(Form);
  EXPECT_FALSE(PopupMenuAtPoint(Panel, nullptr, 1, 2));
  EXPECT_TRUE(PopupMenuAtPoint(Panel, suiteMenu, 30, 40));
  ASSERT_EQ(suiteMenu->PoppedAt.size(), 1u);
  EXPECT_EQ(suiteMenu->PoppedAt[0].x, 30);
  EXPECT_EQ(suiteMenu->PoppedAt[0].y, 40);
  EXPECT_FALSE(PopupMenuAtPoint(Panel, platformMenu, 30, 40));
  // A component that is neither kind of menu is turned down with false, just like null.
  EXPECT_FALSE(PopupMenuAtPoint(Panel, other, 30, 40));

  TMessage key{WM_KEYDOWN, 'Q', 0, 0};
  EXPECT_TRUE(IsPopupMenuShortCut(suiteMenu, key));
  suiteMenu->ShortCut = false;
  EXPECT_FALSE(IsPopupMenuShortCut(suiteMenu, key));
  EXPECT_FALSE(IsPopupMenuShortCut(nullptr, key));
  EXPECT_FALSE(IsPopupMenuShortCut(other, key));
}

TEST_F(cxControlsTest, PopupMenuHeightCountsVisibleItems) {
  auto* menu = New<TPopupMenu>(Form);
  const int32_t empty = CalcPopupMenuHeight(menu);
  EXPECT_EQ(empty, 4);
  for (int i = 0; i < 3; ++i) {
    auto* item = New<TMenuItem>(menu);
    item->SetCaption("Item");
    menu->Items()->Add(item);
  }
  const int32_t three = CalcPopupMenuHeight(menu);
  menu->Items()->Items(1)->SetVisible(false);
  const int32_t two = CalcPopupMenuHeight(menu);
  // Hiding one item of three removes exactly one row, so the row height is measured instead of
  // assumed. With rows of 17 pixels the heights would be 55 and 38, the fixed 4 being what the
  // empty menu showed.
  const int32_t itemHeight = three - two;
  EXPECT_GT(itemHeight, 8);
  EXPECT_EQ(three, 3 * itemHeight + 4);
}

// ---- window, monitor and input routines --------------------------------------------------------------

TEST_F(cxControlsTest, FitRectToWorkAreaShiftsWithoutResizing) {
  RECT area;
  GetMonitorWorkAreaAtPoint(POINT{10, 10}, area);
  // The cases need room for rectangles 100 pixels wide with space to spare.
  ASSERT_GT(area.right - area.left, 400);
  struct TCase {
    const char* Name;
    RECT In, Out;  // relative to the work area's top-left corner
  };
  const LONG w = area.right - area.left, h = area.bottom - area.top;
  // A rectangle that sticks out is moved back by the overhang: w - 50 to w + 50 passes the right
  // edge by 50 and becomes w - 100 to w. When the width w + 200 cannot fit, the left edge wins and
  // the right one stays outside.
  const TCase cases[] = {
      {"inside stays", {10, 10, 110, 60}, {10, 10, 110, 60}},
      {"past the right edge", {w - 50, 10, w + 50, 60}, {w - 100, 10, w, 60}},
      {"past the bottom", {10, h - 10, 110, h + 40}, {10, h - 50, 110, h}},
      {"before the top-left corner", {-20, -30, 80, 70}, {0, 0, 100, 100}},
      {"wider than the area keeps its left edge in", {-5, 0, w + 195, 10}, {0, 0, w + 200, 10}},
  };
  for (const auto& c : cases) {
    RECT r = c.In;
    // Moves the case to where the work area really begins and back afterwards, so the table holds
    // wherever a taskbar or monitor puts it.
    OffsetRect(&r, area.left, area.top);
    FitRectToWorkArea(r, POINT{area.left + 1, area.top + 1});
    OffsetRect(&r, -area.left, -area.top);
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}),
              (std::vector<LONG>{c.Out.left, c.Out.top, c.Out.right, c.Out.bottom}))
        << c.Name;
  }
}

TEST_F(cxControlsTest, CharacterKindsAndDragThreshold) {
  const char sep = FormatSettings().DecimalSeparator;
  struct TCase {
    char Ch;
    int32_t Kind;
    bool Expected;
  };
  // Kinds 0 to 2 build on each other: 0 takes digits and signs, 1 adds the decimal separator, 2
  // adds the exponent letter in either case. The separator is read from the settings so that the
  // table follows them.
  const TCase cases[] = {{'5', 0, true}, {'+', 0, true}, {'-', 3, true}, {sep, 0, false}, {sep, 1, true},
                         {sep, 2, true}, {'e', 1, false}, {'e', 2, true}, {'E', 2, true}, {'x', 2, false}};
  for (const auto& c : cases) EXPECT_EQ(IsNumericChar(c.Ch, c.Kind), c.Expected) << c.Ch << " kind " << c.Kind;
  EXPECT_TRUE(IsPrintableChar(U' '));
  EXPECT_FALSE(IsPrintableChar(U'\t'));
  EXPECT_TRUE(IsPrintableChar(U'я'));
  for (char32_t c : {U'\u00e9', U'\u00a0', U'\u0416', U'\U0001F600', U'\uFFFD'}) EXPECT_TRUE(IsPrintableChar(c)) << uint32_t(c);
  // These are DEL, two C1 controls, a surrogate and the first value past the Unicode range. They
  // are cast from numbers because a universal character name may not denote the last two.
  for (char32_t c : {char32_t(0x7F), char32_t(0x85), char32_t(0x9F), char32_t(0xD800), char32_t(0x110000)})
    EXPECT_FALSE(IsPrintableChar(c)) << uint32_t(c);
  EXPECT_EQ(TranslateKey(VK_RETURN), VK_RETURN);

  Mouse->SetDragThreshold(5);
  const POINT p{10, 10};
  // Both distances must be below the threshold: (14, 6) is 4 away on each axis and still within,
  // while 5 on one axis alone already counts as a drag.
  EXPECT_TRUE(IsWithinDragThreshold(p, 14, 6));
  EXPECT_FALSE(IsWithinDragThreshold(p, 15, 10));
  EXPECT_FALSE(IsWithinDragThreshold(p, 10, 5));
}

TEST_F(cxControlsTest, WindowRoutines) {
  EXPECT_TRUE(HasParentWithHandle(Panel));
  EXPECT_FALSE(HasParentWithHandle(Form));
  EXPECT_FALSE(IsLoadingComponent(Panel));

  MoveTo(PanelPoint(7, 9));
  // The move that placed the pointer was recorded too; clearing it leaves just the posted message
  // to count.
  Panel->Moves.clear();
  PostCursorMouseMove(Panel);
  headless::RunUntilIdle();
  ASSERT_EQ(Panel->Moves.size(), 1u);
  EXPECT_EQ(Panel->Moves[0].x, 7);
  EXPECT_EQ(Panel->Moves[0].y, 9);

  RECT r{0, 0, 10, 10};
  // A null target window stands for the screen, so the rectangle moves by the panel's origin and
  // keeps its size.
  MapRectBetweenWindows(Panel->Handle(), nullptr, r);
  const POINT origin = PanelPoint(0, 0);
  EXPECT_EQ(r.left, origin.x);
  EXPECT_EQ(r.bottom, origin.y + 10);
  POINT c;
  GetCursorScreenPos(c);
  EXPECT_EQ(c.x, PanelPoint(7, 9).x);
}

TEST_F(cxControlsTest, HotTrackingNeedsTheControlUnderTheCursorOnAnActiveForm) {
  MoveTo(PanelPoint(5, 5));
  EXPECT_TRUE(CanHotTrackControl(Panel));
  MoveTo(POINT{790, 590});
  EXPECT_FALSE(CanHotTrackControl(Panel));
  MoveTo(PanelPoint(5, 5));
  // The pointer is back over the panel, so the lost activation is the one thing that can turn the
  // answer to false.
  headless::SwitchToOtherApplication();
  headless::RunUntilIdle();
  EXPECT_FALSE(CanHotTrackControl(Panel));
}

}  // namespace

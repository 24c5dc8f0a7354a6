// The caret on the screen: an inverted bar over its window at its position and size, shown only while
// its window has the focus in the active window and its hide count is down, blinking on the test clock,
// and never left behind by a paint, a scroll, a move, a focus change or its destruction. The "EDIT"
// class shows it where typing goes.

#include <climits>
#include <cstdio>
#include <functional>
#include <string>

#include "CaretCheck.h"
#include "CtlSupport.h"

using namespace wt;

namespace {

constexpr COLORREF kFormBg = RGB(255, 255, 255);
constexpr RECT kPadRect{20, 30, 100, 90};  // the pad in the form's client area

uint32_t Px(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }
uint32_t Inverse(uint32_t p) { return ~p & 0x00FFFFFF; }
std::string Hex(uint32_t p) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%06X", p);
  return buf;
}

// A form painted white, with a "pad" child that paints each row in the colour `row` gives for it (its
// content scrolled by `scrolled` rows), and a second child that takes the focus away.
class Caret : public WinapiTest {
protected:
  void SetUp() override {
    WinapiTest::SetUp();
    row = [](int) { return RGB(250, 240, 200); };
    Solid("form", kFormBg);
    On("pad", [this](HWND h, UINT m, WPARAM, LPARAM, LRESULT& r) {
      if (m == WM_ERASEBKGND) return r = 1, true;
      if (m != WM_PAINT) return false;
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT c{};
      GetClientRect(h, &c);
      for (int y = 0; y < c.bottom; ++y) {
        HBRUSH b = CreateSolidBrush(row(y + scrolled));
        RECT line{0, y, c.right, y + 1};
        FillRect(dc, &line, b);
        DeleteObject(b);
      }
      EndPaint(h, &ps);
      return r = 0, true;
    });
    form = Make("form", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 300, 200);
    pad = Make("pad", WS_CHILD | WS_VISIBLE, kPadRect.left, kPadRect.top, kPadRect.right - kPadRect.left,
               kPadRect.bottom - kPadRect.top, form);
    other = Make("other", WS_CHILD | WS_VISIBLE, 200, 30, 40, 40, form);
    SetFocus(pad);
    Run();
  }
  // A window painted in one colour.
  void Solid(const std::string& name, COLORREF color) {
    On(name, [color](HWND h, UINT m, WPARAM, LPARAM, LRESULT& r) {
      if (m == WM_ERASEBKGND) return r = 1, true;
      if (m != WM_PAINT) return false;
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      HBRUSH b = CreateSolidBrush(color);
      RECT all{0, 0, 10000, 10000};
      FillRect(dc, &all, b);
      DeleteObject(b);
      EndPaint(h, &ps);
      return r = 0, true;
    });
  }
  void Repaint(HWND h) {
    InvalidateRect(h, nullptr, TRUE);
    UpdateWindow(h);
    Run();
  }
  void StartCaret(int x, int y, int w, int h) {
    ASSERT_TRUE(CreateCaret(pad, nullptr, w, h));
    ASSERT_TRUE(SetCaretPos(x, y));
    ASSERT_TRUE(ShowCaret(pad));
    Run();
  }
  // Every pixel of the pad's place in the form: the pad's rows (or the form's white where the pad is
  // hidden), inverted inside `bar` (pad coordinates; empty: no caret).
  ::testing::AssertionResult Shows(const RECT& bar, bool padShown = true) {
    for (int y = kPadRect.top; y < kPadRect.bottom; ++y)
      for (int x = kPadRect.left; x < kPadRect.right; ++x) {
        uint32_t under = padShown ? Px(row(y - kPadRect.top + scrolled)) : Px(kFormBg);
        POINT p{x - kPadRect.left, y - kPadRect.top};
        uint32_t want = PtInRect(&bar, p) ? Inverse(under) : under;
        uint32_t got = headless::Pixel(form, x, y);
        if (got != want)
          return ::testing::AssertionFailure() << "pixel " << p.x << "," << p.y << " of the pad is " << Hex(got)
                                               << ", not " << Hex(want);
      }
    return ::testing::AssertionSuccess();
  }

  std::function<COLORREF(int)> row;
  int scrolled = 0;
  HWND form = nullptr, pad = nullptr, other = nullptr;
};

const RECT kNoBar{0, 0, 0, 0};

TEST_F(Caret, BarInvertsWhatLiesUnderItOnAnyBackground) {
  struct Case {
    COLORREF background;
    uint32_t bar;
  } cases[] = {
      {RGB(255, 255, 255), 0x000000}, {RGB(0, 0, 0), 0xFFFFFF},       {RGB(10, 36, 106), 0xF5DB95},
      {RGB(212, 208, 200), 0x2B2F37}, {RGB(0, 128, 0), 0xFF7FFF},     {RGB(255, 255, 0), 0x0000FF},
      // greys near the middle, whose inverse would hardly differ, get black or white
      {RGB(128, 128, 128), 0x000000}, {RGB(127, 127, 127), 0xFFFFFF}, {RGB(150, 140, 120), 0x000000},
  };
  StartCaret(5, 3, 2, 10);
  for (const Case& c : cases) {
    row = [&](int) { return c.background; };
    Repaint(pad);
    const uint32_t bg = Px(c.background);
    struct Spot {
      int x, y;
      uint32_t want;
    } spots[] = {{5, 3, c.bar}, {6, 3, c.bar}, {5, 12, c.bar}, {6, 12, c.bar},  // the bar's corners
                 {4, 3, bg},    {7, 3, bg},    {5, 2, bg},     {5, 13, bg}};    // just outside
    for (const Spot& s : spots)
      EXPECT_EQ(Hex(headless::Pixel(pad, s.x, s.y)), Hex(s.want)) << Hex(bg) << " at " << s.x << "," << s.y;
  }
  EXPECT_TRUE(DestroyCaret());
  Run();
  EXPECT_TRUE(Shows(kNoBar));
}

TEST_F(Caret, ShowsOnlyInTheFocusedWindowOfTheActiveWindowWithTheHideCountDown) {
  HWND second = Make("second", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 400, 50, 200, 100);
  SetActiveWindow(form);
  SetFocus(pad);
  Run();
  const RECT bar{5, 3, 7, 13};
  StartCaret(5, 3, 2, 10);
  struct Step {
    const char* what;
    std::function<void()> act;
    bool shown;
    bool padShown;
  } steps[] = {
      {"created and shown", [] {}, true, true},
      {"hidden", [&] { HideCaret(pad); }, false, true},
      {"hidden twice", [&] { HideCaret(nullptr); }, false, true},
      {"shown once of twice", [&] { ShowCaret(pad); }, false, true},
      {"shown again", [&] { ShowCaret(nullptr); }, true, true},
      {"the focus in another child", [&] { SetFocus(other); }, false, true},
      {"the focus back", [&] { SetFocus(pad); }, true, true},
      {"another program active", [] { headless::SwitchToOtherApplication(); }, false, true},
      {"back, the focus given again", [&] { SetActiveWindow(form), SetFocus(pad); }, true, true},
      {"another window of ours active", [&] { SetActiveWindow(second); }, false, true},
      {"the form active again", [&] { SetActiveWindow(form), SetFocus(pad); }, true, true},
      {"the pad hidden", [&] { ShowWindow(pad, SW_HIDE); }, false, false},
      {"the pad shown", [&] { ShowWindow(pad, SW_SHOW), SetFocus(pad); }, true, true},
      {"the caret destroyed", [] { DestroyCaret(); }, false, true},
      {"shown after its end", [&] { ShowCaret(pad); }, false, true},
  };
  for (const Step& s : steps) {
    s.act();
    Run();
    EXPECT_TRUE(Shows(s.shown ? bar : kNoBar, s.padShown)) << s.what;
  }
  // A child floating on the desktop is never active: it may take the focus, never show the caret.
  SetParent(pad, nullptr);
  SetFocus(pad);
  ASSERT_TRUE(CreateCaret(pad, nullptr, 2, 10));
  SetCaretPos(5, 3);
  ShowCaret(pad);
  Run();
  ASSERT_EQ(GetFocus(), pad);
  ASSERT_EQ(GetActiveWindow(), form);
  EXPECT_EQ(Hex(headless::Pixel(pad, 5, 3)), Hex(Px(row(3))));
}

// A caret made and shown before its window may show it (another window active, the focus elsewhere, the
// window or its form hidden, another program active) shows, lit, once the window has the focus in the
// active window, and blinks from then on: whatever came first, the last of the conditions shows it.
TEST_F(Caret, MadeBeforeItsWindowMayShowItItShowsOnceTheLastConditionHolds) {
  HWND second = Make("second", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 400, 50, 200, 100);
  const RECT bar{5, 3, 7, 13};
  struct Case {
    const char* what;
    std::function<void()> before;  // what holds while the caret is made and shown
    std::function<void()> after;   // what makes the last condition hold
  } cases[] = {
      {"another window active", [&] { SetActiveWindow(second); }, [&] { SetFocus(pad); }},
      {"the focus in another child", [&] { SetFocus(other); }, [&] { SetFocus(pad); }},
      {"the window hidden", [&] { ShowWindow(pad, SW_HIDE); }, [&] { ShowWindow(pad, SW_SHOW), SetFocus(pad); }},
      {"the form hidden", [&] { ShowWindow(form, SW_HIDE); },
       [&] { ShowWindow(form, SW_SHOW), SetActiveWindow(form), SetFocus(pad); }},
      {"another program active", [] { headless::SwitchToOtherApplication(); },
       [&] { SetActiveWindow(form), SetFocus(pad); }},
      {"the focus set first, the activation after", [&] { SetActiveWindow(second); },
       [&] { SetFocus(pad), SetActiveWindow(form); }},
  };
  for (const Case& c : cases) {
    SetActiveWindow(form);
    SetFocus(other);
    Run();
    c.before();
    Run();
    ASSERT_TRUE(CreateCaret(pad, nullptr, 2, 10)) << c.what;
    ASSERT_TRUE(SetCaretPos(5, 3));
    ASSERT_TRUE(ShowCaret(pad));
    Run();
    headless::AdvanceClock(300);  // part of a blink before it may show
    c.after();
    Run();
    EXPECT_TRUE(Shows(bar)) << c.what;
    headless::AdvanceClock(530);
    EXPECT_TRUE(Shows(kNoBar)) << c.what << ": the blink's dark half";
    headless::AdvanceClock(530);
    EXPECT_TRUE(Shows(bar)) << c.what << ": lit again";
    DestroyCaret();
    Run();
  }
}

TEST_F(Caret, BlinksAtTheBlinkTimeOnTheTestClockAndShowsSteadyAfterEveryMove) {
  EXPECT_EQ(GetCaretBlinkTime(), 530u);
  StartCaret(5, 3, 1, 10);
  const RECT at5{5, 3, 6, 13}, at8{8, 3, 9, 13};
  const RECT* place = &at5;
  struct Phase {
    const char* what;
    std::function<void()> act;
    uint32_t advance;
    bool shown;
  } phases[] = {
      {"lit at first", [] {}, 529, true},
      {"dark after the blink time", [] {}, 1, false},
      {"dark until the next turn", [] {}, 529, false},
      {"lit again", [] {}, 1, true},
      {"lit within the phase", [] {}, 300, true},
      {"a move restarts the phase", [&] { SetCaretPos(8, 3), place = &at8; }, 529, true},
      {"then dark", [] {}, 1, false},
      {"a move in the dark shows it at once", [&] { SetCaretPos(5, 3), place = &at5; }, 0, true},
      {"hidden and shown again lit", [&] { HideCaret(pad), ShowCaret(pad); }, 529, true},
      {"no blink time: steady", [] { SetCaretBlinkTime(0); }, 2000, true},
      {"still steady", [] {}, 2777, true},
      {"an endless blink time: steady", [] { SetCaretBlinkTime(INFINITE); }, 5000, true},
      {"a short blink time", [] { SetCaretBlinkTime(200); }, 199, true},
      {"turns at its end", [] {}, 1, false},
      {"and back", [] {}, 200, true},
  };
  for (const Phase& p : phases) {
    p.act();
    Run();
    headless::AdvanceClock(p.advance);
    EXPECT_TRUE(Shows(p.shown ? *place : kNoBar)) << p.what;
  }
}

TEST_F(Caret, PaintsAndDrawingOverTheCaretLeaveNoTrail) {
  StartCaret(5, 3, 2, 10);
  const RECT bar{5, 3, 7, 13};
  // a paint in another colour: the caret inverts the new pixels
  row = [](int) { return RGB(255, 255, 0); };
  Repaint(pad);
  EXPECT_TRUE(Shows(bar));
  // drawing outside a paint, through a device context of the window and one of its parent
  row = [](int) { return RGB(0, 160, 0); };
  for (HWND through : {pad, form}) {
    HDC dc = GetDC(through);
    HBRUSH b = CreateSolidBrush(RGB(0, 160, 0));
    RECT all{0, 0, 1000, 1000};
    if (through == form) all = kPadRect;
    FillRect(dc, &all, b);
    DeleteObject(b);
    ReleaseDC(through, dc);
    EXPECT_TRUE(Shows(bar)) << (through == pad ? "pad" : "form");
  }
  // a device context kept across the loop: each drawing takes the caret out, the loop puts it back
  HDC kept = GetDC(pad);
  for (COLORREF c : {RGB(200, 0, 0), RGB(0, 0, 200)}) {
    row = [c](int) { return c; };
    HBRUSH b = CreateSolidBrush(c);
    RECT all{0, 0, 1000, 1000};
    FillRect(kept, &all, b);
    DeleteObject(b);
    Run();
    EXPECT_TRUE(Shows(bar));
  }
  ReleaseDC(pad, kept);
  HideCaret(pad);
  EXPECT_TRUE(Shows(kNoBar));
}

TEST_F(Caret, ScrollingMovesThePixelsUnderTheCaretButNotTheCaret) {
  row = [](int y) { return RGB((y * 5) & 0xFF, 40, 200); };
  Repaint(pad);
  StartCaret(5, 20, 2, 10);
  const RECT bar{5, 20, 7, 30};
  for (int step : {-10, 7, -3}) {
    ScrollWindowEx(pad, 0, step, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
    scrolled -= step;
    Run();
    EXPECT_TRUE(Shows(bar)) << "after a scroll by " << step;
  }
  HideCaret(pad);
  EXPECT_TRUE(Shows(kNoBar));
}

// A place and a size anywhere an int reaches: what falls inside the pad shows, the rest is cut off, and no
// sum overflows on the way.
TEST_F(Caret, PlacesAndSizesAtTheEndsOfTheIntRangeShowOnlyWhatFallsInsideTheWindow) {
  const int big = INT_MAX, low = INT_MIN;
  const int padW = kPadRect.right - kPadRect.left, padH = kPadRect.bottom - kPadRect.top;
  struct Case {
    int x, y, w, h;
    RECT shown;
  } cases[] = {
      {big, big, 2, 10, kNoBar},
      {big - 5, 3, big, 10, kNoBar},
      {3, big - 5, 2, big, kNoBar},
      {low, 3, big, 10, kNoBar},
      {-5, 3, big, 10, RECT{0, 3, padW, 13}},
      {5, -3, 2, big, RECT{5, 0, 7, padH}},
      {low, low, big, big, kNoBar},
      {5, 3, -4, 10, kNoBar},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(CreateCaret(pad, nullptr, c.w, c.h));
    ASSERT_TRUE(SetCaretPos(c.x, c.y));
    ASSERT_TRUE(ShowCaret(pad));
    Run();
    EXPECT_TRUE(Shows(c.shown)) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    ASSERT_TRUE(DestroyCaret());
    Run();
  }
}

TEST_F(Caret, FollowsItsWindowAndGoesWithIt) {
  StartCaret(5, 3, 2, 10);
  SetWindowPos(pad, nullptr, kPadRect.left + 40, kPadRect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  Run();
  // where the pad was shows the form, with no bar left over
  for (int y = kPadRect.top; y < kPadRect.bottom; ++y)
    for (int x = kPadRect.left; x < kPadRect.left + 40; ++x)
      ASSERT_EQ(headless::Pixel(form, x, y), Px(kFormBg)) << x << "," << y;
  EXPECT_EQ(headless::Pixel(form, kPadRect.left + 45, kPadRect.top + 3), Inverse(Px(row(3))));
  DestroyWindow(pad);
  Run();
  EXPECT_FALSE(ShowCaret(nullptr));  // the caret went with its window
  for (int y = kPadRect.top; y < kPadRect.bottom; ++y)
    for (int x = kPadRect.left; x < kPadRect.right + 40; ++x)
      ASSERT_EQ(headless::Pixel(form, x, y), Px(kFormBg)) << x << "," << y;
  // a caret in a window whose top-level window goes
  HWND lone = Make("lone", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 100, 80);
  SetFocus(lone);
  ASSERT_TRUE(CreateCaret(lone, nullptr, 1, 10));
  ShowCaret(lone);
  Run();
  DestroyWindow(lone);
  Run();
  EXPECT_FALSE(HideCaret(nullptr));
}

// ---- the "EDIT" class --------------------------------------------------------------------------------

class EditCaret : public CtlTest {};

TEST_F(EditCaret, TypingMovingSelectingAndScrollingShowTheCaretWithoutTrails) {
  HWND e = Child("EDIT", "", ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL, 10, 10, 200, 48);
  SetFocus(e);
  Run();
  EXPECT_TRUE(caret_check::ShowsCaret(e, 16)) << "focused";
  struct Step {
    const char* what;
    std::function<void()> act;
    bool shown;
  } steps[] = {
      {"typed", [] { headless::TypeText("abc def"); }, true},
      {"moved left", [] { Key(VK_LEFT), Key(VK_LEFT); }, true},
      {"a selection", [] { Chord(VK_SHIFT, VK_HOME); }, true},
      {"typed over it", [] { headless::TypeText("x"); }, true},
      {"more lines", [] { headless::TypeText("\r1\r2\r3\r4\r5"); }, true},
      {"scrolled away from the caret", [&] { SendMessage(e, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA * 2), 0); }, false},
      {"back to the caret", [] { Chord(VK_CONTROL, VK_END); }, true},
      {"clicked into the first visible line", [&] { ClickAt(e, 12, 4); }, true},
  };
  for (const Step& s : steps) {
    s.act();
    Run();
    if (s.shown)
      EXPECT_TRUE(caret_check::ShowsCaret(e, 16)) << s.what;
    else
      EXPECT_TRUE(caret_check::ShowsNoCaret(e)) << s.what;
  }
  // the focus elsewhere: the edit destroys its caret, and nothing of it stays
  HWND second = Child("EDIT", "", ES_AUTOHSCROLL, 10, 80, 200, 20, 101);
  SetFocus(second);
  Run();
  EXPECT_TRUE(caret_check::ShowsNoCaret(e));
  EXPECT_TRUE(caret_check::ShowsCaret(second, 16));
}

}  // namespace

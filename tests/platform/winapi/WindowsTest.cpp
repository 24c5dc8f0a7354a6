// Windows: creation and destruction messages, activation and focus order, positions, coordinates,
// hit testing of windows and of the non-client area.

#include <algorithm>
#include <cstring>

#include "MutationLoop.h"
#include "Support.h"

using namespace wt;

namespace {

class Windows : public WinapiTest {};

// Showing the window wraps the activation: WM_WINDOWPOSCHANGING comes before the activation and
// focus messages, and WM_WINDOWPOSCHANGED only after them.
TEST_F(Windows, TopLevelCreationSendsMessagesInOrder) {
  Log({WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW,
       WM_WINDOWPOSCHANGING, WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS, WM_WINDOWPOSCHANGED});
  HWND a = Make("A", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200);
  ASSERT_TRUE(IsWindow(a));
  EXPECT_EQ(Logged(), (Lines{"A GETMINMAXINFO", "A NCCREATE", "A NCCALCSIZE", "A CREATE", "A SIZE", "A MOVE",
                             "A SHOWWINDOW", "A WINDOWPOSCHANGING", "A ACTIVATEAPP", "A NCACTIVATE", "A ACTIVATE",
                             "A SETFOCUS", "A WINDOWPOSCHANGED"}));
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(GetFocus(), a);
  EXPECT_TRUE(IsWindowVisible(a));
}

TEST_F(Windows, ChildCreationNotifiesTheParentAndDoesNotActivate) {
  HWND p = Make("P", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 200);
  Log({WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_PARENTNOTIFY, WM_SHOWWINDOW,
       WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_ACTIVATE});
  HWND c = Make("C", WS_CHILD | WS_VISIBLE, 5, 6, 50, 40, p);
  ASSERT_TRUE(IsWindow(c));
  // The parent is notified after the child's creation, size and move messages but before the child
  // is shown. WM_ACTIVATE is logged too, so its absence here proves that no window was activated.
  EXPECT_EQ(Logged(), (Lines{"C NCCREATE", "C NCCALCSIZE", "C CREATE", "C SIZE", "C MOVE", "P PARENTNOTIFY",
                             "C SHOWWINDOW", "C WINDOWPOSCHANGING", "C WINDOWPOSCHANGED"}));
  EXPECT_EQ(GetParent(c), p);
  EXPECT_EQ(GetActiveWindow(), p);
}

TEST_F(Windows, CreationFailsWhenCreateReturnsMinusOne) {
  // The handler returns true to give its own answer, and -1 from WM_CREATE abandons the creation.
  // The window already exists by then, so it still gets both destruction messages before the
  // caller receives null.
  On("X", [](HWND, UINT m, WPARAM, LPARAM, LRESULT& r) {
    if (m != WM_CREATE) return false;
    r = -1;
    return true;
  });
  Log({WM_DESTROY, WM_NCDESTROY});
  EXPECT_EQ(Make("X", WS_POPUP, 0, 0, 10, 10), nullptr);
  EXPECT_EQ(Logged(), (Lines{"X DESTROY", "X NCDESTROY"}));
  EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(Windows, DestructionGoesOwnedFirstThenParentBeforeChildrenThenNcDestroyUpwards) {
  HWND p = Make("P", WS_POPUP, 0, 0, 300, 200);
  HWND c = Make("C", WS_CHILD, 0, 0, 100, 100, p);
  HWND g = Make("G", WS_CHILD, 0, 0, 10, 10, c);
  HWND o = Make("O", WS_POPUP, 0, 0, 10, 10, p);
  EXPECT_EQ(GetWindow(o, GW_OWNER), p);
  Log({WM_DESTROY, WM_NCDESTROY});
  ASSERT_TRUE(DestroyWindow(p));
  // O is owned by P, not its child, and is gone completely before P hears anything. WM_DESTROY
  // then runs down P, C, G while all three still exist, and WM_NCDESTROY runs back up, so a parent
  // outlives its children.
  EXPECT_EQ(Logged(), (Lines{"O DESTROY", "O NCDESTROY", "P DESTROY", "C DESTROY", "G DESTROY", "G NCDESTROY",
                             "C NCDESTROY", "P NCDESTROY"}));
  for (HWND h : {p, c, g, o}) EXPECT_FALSE(IsWindow(h));
  // The handle is dead by now, so a second destruction reports failure.
  EXPECT_FALSE(DestroyWindow(p));
}

TEST_F(Windows, DestroyingTheActiveWindowActivatesItsOwner) {
  HWND f = Make("F", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
  HWND d = Make("D", WS_POPUP | WS_CAPTION | WS_VISIBLE, 20, 20, 100, 100, f);
  ASSERT_EQ(GetActiveWindow(), d);
  DestroyWindow(d);
  EXPECT_EQ(GetActiveWindow(), f);
  EXPECT_EQ(GetFocus(), f);
}

TEST_F(Windows, ActivationDeactivatesTheOldWindowBeforeActivatingTheNewAndKillsFocusBeforeSettingIt) {
  HWND a = Make("A", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
  HWND b = Make("B", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 300, 200);
  ASSERT_EQ(GetActiveWindow(), b);
  std::vector<std::pair<WORD, HWND>> activates;
  // Notes the low word of wParam, which is the kind of activation, and lParam, which is the other
  // window involved. It returns false so that the default handling, which the rest of the sequence
  // may need, still runs.
  auto rec = [&](HWND, UINT m, WPARAM w, LPARAM l, LRESULT&) {
    if (m == WM_ACTIVATE) activates.emplace_back(LOWORD(w), reinterpret_cast<HWND>(l));
    return false;
  };
  On("A", rec);
  On("B", rec);
  Log({WM_NCACTIVATE, WM_ACTIVATE, WM_KILLFOCUS, WM_SETFOCUS, WM_ACTIVATEAPP});
  EXPECT_EQ(SetActiveWindow(a), b);
  // WM_ACTIVATEAPP is logged but must not appear, since both windows belong to the same
  // application.
  EXPECT_EQ(Logged(), (Lines{"B NCACTIVATE", "B ACTIVATE", "A NCACTIVATE", "A ACTIVATE", "B KILLFOCUS",
                             "A SETFOCUS"}));
  // Each side is told about its counterpart: B, going inactive, is given A, and A, becoming
  // active, is given B.
  EXPECT_EQ(activates, (std::vector<std::pair<WORD, HWND>>{{WA_INACTIVE, a}, {WA_ACTIVE, b}}));
  EXPECT_EQ(GetWindow(GetDesktopWindow(), GW_CHILD), a);  // activation brings the window to the top
  Clear();
  headless::SwitchToOtherApplication();
  // Leaving the application tells both top-level windows through WM_ACTIVATEAPP, although only A
  // was active and loses the focus.
  EXPECT_EQ(Logged(), (Lines{"A NCACTIVATE", "A ACTIVATE", "A KILLFOCUS", "A ACTIVATEAPP", "B ACTIVATEAPP"}));
  EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(Windows, FocusMovesWithKillBeforeSetAndNamesTheOtherWindow) {
  HWND p = Make("P", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
  HWND c1 = Make("C1", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, p);
  HWND c2 = Make("C2", WS_CHILD | WS_VISIBLE, 0, 30, 50, 20, p);
  SetFocus(c1);
  HWND killOther = nullptr, setOther = nullptr, focusDuringKill = nullptr;
  On("C1", [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT&) {
    if (m == WM_KILLFOCUS) {
      killOther = reinterpret_cast<HWND>(w);
      // Read inside the handler to show that the focus has already moved when WM_KILLFOCUS
      // arrives: GetFocus answers C2 here, before C2 has received WM_SETFOCUS.
      focusDuringKill = GetFocus();
    }
    return false;
  });
  On("C2", [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT&) {
    if (m == WM_SETFOCUS) setOther = reinterpret_cast<HWND>(w);
    return false;
  });
  Log({WM_KILLFOCUS, WM_SETFOCUS});
  EXPECT_EQ(SetFocus(c2), c1);
  EXPECT_EQ(Logged(), (Lines{"C1 KILLFOCUS", "C2 SETFOCUS"}));
  EXPECT_EQ(killOther, c2);
  EXPECT_EQ(setOther, c1);
  EXPECT_EQ(focusDuringKill, c2);
  Clear();
  EnableWindow(c2, FALSE);  // a disabled window loses the focus
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(Logged(), (Lines{"C2 KILLFOCUS"}));
}

TEST_F(Windows, SetWindowPosSendsChangingCalcSizeChangedThenMoveAndSize) {
  HWND p = Make("P", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200);
  HWND c = Make("C", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 50, 40, p);
  Log({WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE, WM_GETMINMAXINFO});
  ASSERT_TRUE(SetWindowPos(c, nullptr, 20, 30, 100, 60, SWP_NOZORDER | SWP_NOACTIVATE));
  // WM_GETMINMAXINFO is logged but absent, because this bordered child has no sizing frame or
  // caption. The new size is what makes the client area be computed again.
  EXPECT_EQ(Logged(), (Lines{"C WINDOWPOSCHANGING", "C NCCALCSIZE", "C WINDOWPOSCHANGED", "C MOVE", "C SIZE"}));
  RECT r, cr;
  GetWindowRect(c, &r);
  GetClientRect(c, &cr);
  // The parent is a frameless popup at the screen's origin, so the child's position is also its
  // screen position: 20 + 100 = 120 and 30 + 60 = 90.
  EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{20, 30, 120, 90}));
  EXPECT_EQ((std::vector<LONG>{cr.right, cr.bottom}), (std::vector<LONG>{98, 58}));  // one-pixel border
  Clear();
  // SWP_NOSIZE makes the two zeros irrelevant. With only the position changing, neither
  // WM_NCCALCSIZE nor WM_SIZE is sent.
  SetWindowPos(c, nullptr, 25, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(Logged(), (Lines{"C WINDOWPOSCHANGING", "C WINDOWPOSCHANGED", "C MOVE"}));
}

TEST_F(Windows, MinMaxInfoLimitsTheSizeOfResizableWindows) {
  // Changes only the least tracking size in the structure that lParam points to, then returns
  // false to let normal handling go on. A later request for 100 by 100 therefore ends as 150 by
  // 120.
  On("A", [](HWND, UINT m, WPARAM, LPARAM l, LRESULT&) {
    if (m == WM_GETMINMAXINFO) reinterpret_cast<MINMAXINFO*>(l)->ptMinTrackSize = POINT{150, 120};
    return false;
  });
  HWND a = Make("A", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200);
  MoveWindow(a, 0, 0, 100, 100, TRUE);
  RECT r;
  GetWindowRect(a, &r);
  EXPECT_EQ(r.right - r.left, 150);
  EXPECT_EQ(r.bottom - r.top, 120);
  ShowWindow(a, SW_SHOWMAXIMIZED);
  EXPECT_TRUE(IsZoomed(a));
  GetWindowRect(a, &r);
  // A maximised window puts its sizing frame of 4 pixels beyond the screen on each side, hence 8
  // more than the screen's width of 800.
  EXPECT_EQ(r.right - r.left, 800 + 8);
  ShowWindow(a, SW_RESTORE);
  EXPECT_FALSE(IsZoomed(a));
  GetWindowRect(a, &r);
  // Restoring goes back to the size that the limit had already raised, not to the 100 that was
  // asked for.
  EXPECT_EQ(r.right - r.left, 150);
}

// A least size far past the screen (a stored form's constraints) does not make a top-level window, whose
// pixels are buffered whole, larger than four screens, at its creation or later.
TEST_F(Windows, AHugeLeastSizeIsBoundedLikeEveryTopLevelSize) {
  On("A", [](HWND, UINT m, WPARAM, LPARAM l, LRESULT&) {
    if (m == WM_GETMINMAXINFO) reinterpret_cast<MINMAXINFO*>(l)->ptMinTrackSize = POINT{100000, 2147483647};
    return false;
  });
  const int limitW = 4 * GetSystemMetrics(SM_CXSCREEN), limitH = 4 * GetSystemMetrics(SM_CYSCREEN);
  // Must exist before the window is made, so that the allocations of its creation are seen.
  mutation::AllocationWatch watch;
  HWND a = Make("A", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200);
#if defined(__SANITIZE_ADDRESS__)
  // Allows 4 bytes for each pixel of the largest permitted window. Starting the product with
  // size_t keeps the whole multiplication out of int.
  EXPECT_LE(watch.Max(), size_t{4} * limitW * limitH) << "the largest block allocated while the window was made";
#endif
  RECT r;
  GetWindowRect(a, &r);
  EXPECT_EQ(r.right - r.left, limitW);
  EXPECT_EQ(r.bottom - r.top, limitH);
  // A smaller size is requested, but the handler still demands its huge minimum, so the window
  // comes back to the limit and not to 100 by 100.
  MoveWindow(a, 0, 0, 100, 100, TRUE);
  GetWindowRect(a, &r);
  EXPECT_EQ(r.right - r.left, limitW);
  EXPECT_EQ(r.bottom - r.top, limitH);
}

TEST_F(Windows, CoordinatesMapThroughFramesAndParents) {
  HWND f = Make("F", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, 300, 200);
  HWND c = Make("C", WS_CHILD | WS_VISIBLE, 10, 20, 50, 40, f);
  POINT pt{0, 0};
  ClientToScreen(f, &pt);
  EXPECT_EQ(pt.x, 104);  // sizing frame 4
  EXPECT_EQ(pt.y, 73);   // frame 4 + caption 19
  // From C's client area to the screen the offsets add up: 104 + 10 + 1 = 115 and 73 + 20 + 2 =
  // 95. Going back into F takes away only F's client origin, which leaves 11 and 22.
  pt = POINT{1, 2};
  ClientToScreen(c, &pt);
  EXPECT_EQ(pt.x, 115);
  EXPECT_EQ(pt.y, 95);
  ScreenToClient(f, &pt);
  EXPECT_EQ(pt.x, 11);
  EXPECT_EQ(pt.y, 22);
  POINT pts[2] = {{0, 0}, {5, 5}};
  // Mapping between two windows needs no trip through the screen in the caller: C lies at (10, 20)
  // in F, so (5, 5) becomes (15, 25).
  MapWindowPoints(c, f, pts, 2);
  EXPECT_EQ(pts[1].x, 15);
  EXPECT_EQ(pts[1].y, 25);
  RECT adj{0, 0, 100, 100};
  AdjustWindowRectEx(&adj, WS_OVERLAPPEDWINDOW, FALSE, 0);
  // The rectangle given is the wanted client area. The window around it grows by the frame of 4 on
  // each side, and by the caption of 19 at the top, so the top becomes -23.
  EXPECT_EQ((std::vector<LONG>{adj.left, adj.top, adj.right, adj.bottom}), (std::vector<LONG>{-4, -23, 104, 104}));
  EXPECT_EQ(WindowFromPoint(POINT{115, 95}), c);
  EXPECT_EQ(WindowFromPoint(POINT{200, 150}), f);
  // No window of the test covers this point, and the answer is null, not the desktop window.
  EXPECT_EQ(WindowFromPoint(POINT{5, 5}), nullptr);
  // This call takes client coordinates of F, unlike WindowFromPoint. (11, 21) is just inside C,
  // and where no child lies, F itself is the answer.
  EXPECT_EQ(ChildWindowFromPoint(f, POINT{11, 21}), c);
  EXPECT_EQ(ChildWindowFromPoint(f, POINT{100, 100}), f);
}

TEST_F(Windows, TransparentHitsAndWindowRegionsLetTheMouseThrough) {
  HWND p = Make("P", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
  HWND c = Make("C", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, p);
  // HTTRANSPARENT sends the search on to the window underneath, so the parent is found although C
  // covers the point.
  On("C", [](HWND, UINT m, WPARAM, LPARAM, LRESULT& r) {
    if (m != WM_NCHITTEST) return false;
    r = HTTRANSPARENT;
    return true;
  });
  EXPECT_EQ(WindowFromPoint(POINT{50, 50}), p);
  HWND q = Make("Q", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
  // Q is newer and covers P completely, but the region leaves only its lower right quarter. The
  // region is in window coordinates and belongs to the system after this call, so the test does
  // not delete it.
  SetWindowRgn(q, CreateRectRgn(100, 100, 200, 200), TRUE);
  EXPECT_EQ(WindowFromPoint(POINT{150, 150}), q);
  EXPECT_EQ(WindowFromPoint(POINT{150, 50}), p);
  (void)c;
}

TEST_F(Windows, NonClientHitCodesFollowTheFrameLayout) {
  HWND a = Make("A", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_VISIBLE, 100, 100, 300, 200);
  struct Case {
    int x, y;
    LRESULT code;
  };
  // The points are in screen coordinates, and the window spans 100 to 400 across and 100 to 300
  // down. With a frame of 4 and a caption of 19, the client area starts at (104, 123). (101, 115)
  // still counts as the top left corner because a corner reaches along the edges beyond the
  // thickness of the frame.
  const Case cases[] = {
      {250, 110, HTCAPTION}, {390, 110, HTCLOSE},     {365, 110, HTMAXBUTTON}, {350, 110, HTMINBUTTON},
      {110, 110, HTSYSMENU}, {101, 200, HTLEFT},      {398, 200, HTRIGHT},     {250, 101, HTTOP},
      {250, 298, HTBOTTOM},  {101, 101, HTTOPLEFT},   {101, 115, HTTOPLEFT},   {398, 298, HTBOTTOMRIGHT},
      {398, 101, HTTOPRIGHT}, {101, 298, HTBOTTOMLEFT}, {200, 200, HTCLIENT},  {390, 200, HTVSCROLL},
      {50, 50, HTNOWHERE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SendMessage(a, WM_NCHITTEST, 0, MAKELPARAM(c.x, c.y)), c.code) << c.x << "," << c.y;
  HWND b = Make("B", WS_POPUP | WS_BORDER | WS_VISIBLE, 500, 100, 100, 100);
  // Column 500 is the one-pixel border of a window without a sizing frame, so it answers HTBORDER
  // and not a sizing code such as HTLEFT.
  EXPECT_EQ(SendMessage(b, WM_NCHITTEST, 0, MAKELPARAM(500, 150)), HTBORDER);
}

TEST_F(Windows, AWindowMayComputeItsOwnClientArea) {
  On("A", [](HWND, UINT m, WPARAM w, LPARAM l, LRESULT& r) {
    if (m != WM_NCCALCSIZE) return false;
    // The message comes in two forms: with a nonzero wParam the rectangle is the first one in
    // NCCALCSIZE_PARAMS, otherwise lParam points straight at a RECT. In both, the window rectangle
    // goes in and the client rectangle comes out in the same place.
    RECT* rc = w ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(l)->rgrc[0] : reinterpret_cast<RECT*>(l);
    InflateRect(rc, -10, -10);
    r = 0;
    return true;
  });
  HWND a = Make("A", WS_POPUP | WS_VISIBLE, 100, 100, 100, 100);
  RECT cr;
  GetClientRect(a, &cr);
  EXPECT_EQ(cr.right, 80);
  // The client area runs from 110 to 190, so 105 falls in the margin the handler cut away, and 111
  // is already client.
  EXPECT_EQ(SendMessage(a, WM_NCHITTEST, 0, MAKELPARAM(105, 150)), HTBORDER);
  EXPECT_EQ(SendMessage(a, WM_NCHITTEST, 0, MAKELPARAM(111, 150)), HTCLIENT);
  // The new width makes the window ask its handler again: 200 - 20 = 180, while the client origin
  // stays at 100 + 10 = 110.
  MoveWindow(a, 100, 100, 200, 100, TRUE);
  GetClientRect(a, &cr);
  EXPECT_EQ(cr.right, 180);
  POINT p{0, 0};
  ClientToScreen(a, &p);
  EXPECT_EQ(p.x, 110);
}

TEST_F(Windows, ZOrderKeepsTopmostWindowsAndOwnedWindowsAbove) {
  HWND a = Make("A", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
  HWND t = Make("T", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, WS_EX_TOPMOST);
  HWND o = Make("O", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, a);
  HWND b = Make("B", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
  // Walks the top-level windows from the top of the Z order to the bottom.
  auto order = [] {
    std::vector<HWND> v;
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) v.push_back(h);
    return v;
  };
  // T stays first because it is topmost, although B was made later. O, owned by A, stands above A.
  EXPECT_EQ(order(), (std::vector<HWND>{t, b, o, a}));
  SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // Raising A brings its owned window O along and keeps it directly above; neither passes the
  // topmost T.
  EXPECT_EQ(order(), (std::vector<HWND>{t, o, a, b}));
  SetWindowPos(b, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // B joins the topmost group at its top, above T. Leaving the group later puts it at the top of
  // the ordinary windows, not back where it had been.
  EXPECT_EQ(order(), (std::vector<HWND>{b, t, o, a}));
  SetWindowPos(b, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(order(), (std::vector<HWND>{t, b, o, a}));
}

// An owner given later may not close a circle of owners (a window owning, through others, its own owner):
// such a change is refused, and activation, which walks the owners, still ends.
TEST_F(Windows, AnOwnerThatWouldCloseACircleIsRefused) {
  HWND a = Make("A", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
  HWND b = Make("B", WS_POPUP | WS_CAPTION | WS_VISIBLE, 20, 20, 100, 100, a);
  HWND c = Make("C", WS_POPUP | WS_CAPTION | WS_VISIBLE, 40, 40, 100, 100, b);
  // The chain is already A owns B owns C. Taking C would close it through two windows, B through
  // one, and A would own itself. The owner must remain null after each attempt.
  for (HWND owner : {c, b, a}) {
    SetWindowLongPtr(a, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
    ASSERT_EQ(GetWindow(a, GW_OWNER), nullptr);  // (a circle would hang the activation below)
  }
  SetActiveWindow(a);
  EXPECT_EQ(GetActiveWindow(), a);
  // Another owner that closes nothing is taken, and can be taken away again.
  HWND d = Make("D", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
  SetWindowLongPtr(c, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(d));
  EXPECT_EQ(GetWindow(c, GW_OWNER), d);
  // Zero removes the owner.
  SetWindowLongPtr(c, GWLP_HWNDPARENT, 0);
  EXPECT_EQ(GetWindow(c, GW_OWNER), nullptr);
}

TEST_F(Windows, LongsSubclassingPropertiesAndText) {
  HWND a = Make("A", WS_POPUP, 0, 0, 10, 10);
  // Static, because a lambda can only convert to a WNDPROC when it captures nothing, so it reaches
  // these two through static storage. The counter is set again below in case the test runs more
  // than once in a process.
  static WNDPROC previous = nullptr;
  static int seen = 0;
  seen = 0;
  WNDPROC sub = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_USER) {
      ++seen;
      return 42;
    }
    // Everything but WM_USER goes on to the replaced procedure, through CallWindowProc, as a
    // subclass must do to keep the window working.
    return CallWindowProc(previous, h, m, w, l);
  };
  previous = reinterpret_cast<WNDPROC>(SetWindowLongPtr(a, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(sub)));
  EXPECT_EQ(previous, &RecordingProc);
  EXPECT_EQ(SendMessage(a, WM_USER, 0, 0), 42);
  EXPECT_EQ(seen, 1);
  SetWindowLongPtr(a, GWLP_USERDATA, 1234);
  EXPECT_EQ(GetWindowLongPtr(a, GWLP_USERDATA), 1234);
  // The style bits are unsigned and WS_POPUP is the highest one, hence the cast to LONG here and
  // back to DWORD for the comparison.
  SetWindowLong(a, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_BORDER));
  EXPECT_EQ(static_cast<DWORD>(GetWindowLong(a, GWL_STYLE)), WS_POPUP | WS_BORDER);
  int token = 7;
  SetProp(a, "Owner", &token);
  EXPECT_EQ(GetProp(a, "Owner"), &token);
  EXPECT_EQ(RemoveProp(a, "Owner"), &token);
  EXPECT_EQ(GetProp(a, "Owner"), nullptr);
  SetWindowText(a, "Привет");
  char buf[32];
  // Lengths are in bytes without the terminator: six Cyrillic letters of two bytes each in UTF-8
  // make 12.
  EXPECT_EQ(GetWindowText(a, buf, sizeof buf), 12);
  EXPECT_STREQ(buf, "Привет");
  EXPECT_EQ(GetWindowTextLength(a), 12);
  // A buffer too short takes whole characters only: never the first byte of a letter or half of a face.
  SetWindowText(a, "Жук\U0001F600!");
  struct Case {
    int Size;
    const char* Text;
  } cases[] = {{1, ""}, {2, ""}, {3, "Ж"}, {4, "Ж"}, {7, "Жук"}, {10, "Жук"}, {11, "Жук\U0001F600"}};
  // The text takes 6 bytes for three letters, 4 for the face and 1 for the mark. One byte of each
  // size goes to the terminator: size 4 leaves 3, enough for one letter; size 10 leaves 9, one
  // short of the face; size 11 leaves 10, which just holds it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Size);
    char cut[16];
    // Filled with a letter so that a missing terminator would show up in the comparison and not be
    // hidden by a zero that happened to be there.
    std::memset(cut, 'x', sizeof cut);
    EXPECT_EQ(GetWindowText(a, cut, c.Size), static_cast<int>(std::strlen(c.Text)));
    EXPECT_STREQ(cut, c.Text);
  }
}

}  // namespace

namespace {

class WindowTree : public WinapiTest {};

TEST_F(WindowTree, MinimiseMaximiseAndRestoreReportTheirSizeKinds) {
  HWND a = Make("A", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200);
  std::vector<WPARAM> kinds;
  On("A", [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT&) {
    if (m == WM_SIZE) kinds.push_back(w);
    return false;
  });
  ShowWindow(a, SW_MAXIMIZE);
  ShowWindow(a, SW_RESTORE);
  ShowWindow(a, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(a));
  ShowWindow(a, SW_RESTORE);
  EXPECT_EQ(kinds, (std::vector<WPARAM>{SIZE_MAXIMIZED, SIZE_RESTORED, SIZE_MINIMIZED, SIZE_RESTORED}));
  WINDOWPLACEMENT wp{sizeof wp, 0, 0, {}, {}, {}};
  GetWindowPlacement(a, &wp);
  EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
  // The normal rectangle survives both maximising and minimising: left 10, and right 10 + 300 =
  // 310.
  EXPECT_EQ(wp.rcNormalPosition.left, 10);
  EXPECT_EQ(wp.rcNormalPosition.right, 310);

  // Minimised from the maximised state, a restore maximises it again; the placement says so meanwhile,
  // and keeps the normal rectangle.
  kinds.clear();
  ShowWindow(a, SW_MAXIMIZE);
  ShowWindow(a, SW_MINIMIZE);
  GetWindowPlacement(a, &wp);
  EXPECT_EQ(wp.flags, WPF_RESTORETOMAXIMIZED);
  EXPECT_EQ(wp.rcNormalPosition.right, 310);
  ShowWindow(a, SW_RESTORE);
  EXPECT_TRUE(IsZoomed(a));
  EXPECT_EQ(kinds, (std::vector<WPARAM>{SIZE_MAXIMIZED, SIZE_MINIMIZED, SIZE_MAXIMIZED}));
  // The first restore undid only the minimising, so a second one is needed to reach the normal
  // size, and that clears the flag.
  ShowWindow(a, SW_RESTORE);
  GetWindowPlacement(a, &wp);
  EXPECT_FALSE(IsZoomed(a));
  EXPECT_EQ(wp.flags, 0u);
  EXPECT_EQ(wp.rcNormalPosition.right, 310);
}

TEST_F(WindowTree, SetParentMovesAWindowIntoAnotherTreeAndItsPixelsWithIt) {
  HWND p1 = Make("P1", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND p2 = Make("P2", WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
  HWND c = Make("C", WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, p1);
  On("C", [](HWND h, UINT m, WPARAM, LPARAM, LRESULT&) {
    if (m != WM_PAINT) return false;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT r{0, 0, 20, 20};
    FillRect(dc, &r, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EndPaint(h, &ps);
    return true;
  });
  Run();
  // Read in screen coordinates: C covers 10 to 30 under P1. After the move the same place in P2 is
  // shifted by 200, to column 215.
  EXPECT_EQ(headless::Pixel(nullptr, 15, 15), 0xFFFFFFu);
  EXPECT_EQ(SetParent(c, p2), p1);
  Run();
  EXPECT_EQ(GetParent(c), p2);
  EXPECT_EQ(headless::Pixel(nullptr, 215, 15), 0xFFFFFFu);
  EXPECT_TRUE(IsChild(p2, c));
  EXPECT_FALSE(IsChild(p1, c));
  EXPECT_EQ(SetParent(p1, c), nullptr);  // no cycles
}

TEST_F(WindowTree, CaptionButtonsBecomeSystemCommands) {
  HWND a = Make("A", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
  std::vector<WPARAM> commands;
  On("A", [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT&) {
    // The low four bits of a system command are used by the system itself, so they are masked off
    // before comparing with the SC_ values.
    if (m == WM_SYSCOMMAND) commands.push_back(w & 0xFFF0);
    return false;
  });
  Log({WM_CLOSE, WM_DESTROY});
  headless::Click(365, 110);  // maximise
  Run();
  EXPECT_TRUE(IsZoomed(a));
  RECT r;
  GetWindowRect(a, &r);
  // Lets more than the default double-click time of half a second pass, so the second click stands
  // alone.
  headless::AdvanceClock(1000);
  // The window is maximised by now, so the close button is located from its current rectangle and
  // not from the one it was created with.
  headless::Click(r.right - 10, r.top + 10);  // close
  Run();
  EXPECT_EQ(commands, (std::vector<WPARAM>{SC_MAXIMIZE, SC_CLOSE}));
  // The system command for closing leads to WM_CLOSE, and its default handling destroys the
  // window.
  EXPECT_EQ(Logged(), (Lines{"A CLOSE", "A DESTROY"}));
  EXPECT_FALSE(IsWindow(a));
}

// A caption we paint shows every button a click there can press, and nothing else answers as a button:
// along the caption, the places that hit-test as a button are exactly the places drawn in something other
// than the caption's colour (the title, at the left end, is left out). A button drawn disabled does nothing.
TEST_F(WindowTree, CaptionButtonsAnswerExactlyWhereTheyAreDrawn) {
  struct Case {
    const char* name;
    DWORD style, ex;
    std::vector<LRESULT> buttons;  // right to left
  };
  // A window with only a minimise box is still expected to answer for both buttons, because the
  // pair appears together with the missing one disabled. Without a system menu there are no
  // buttons at all, even when the style asks for the boxes.
  const Case cases[] = {
      {"overlapped", WS_OVERLAPPEDWINDOW, 0, {HTCLOSE, HTMAXBUTTON, HTMINBUTTON}},
      {"minimise box only", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX, 0,
       {HTCLOSE, HTMAXBUTTON, HTMINBUTTON}},
      {"dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME, {HTCLOSE}},
      {"no system menu", WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0, {}},
      {"tool window", WS_OVERLAPPEDWINDOW, WS_EX_TOOLWINDOW, {HTCLOSE}},
      {"context help", WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_CONTEXTHELP, {HTCLOSE, HTHELP}},
  };
  for (const Case& c : cases) {
    HWND a = Make("A", c.style | WS_VISIBLE, 100, 100, 300, 200, nullptr, c.ex);
    Run();
    const bool tool = c.ex & WS_EX_TOOLWINDOW;
    RECT wr;
    GetWindowRect(a, &wr);
    POINT client{0, 0};
    ClientToScreen(a, &client);
    // A tool window has the small caption, so the probing row must be worked out from that height.
    const int capH = GetSystemMetrics(tool ? SM_CYSMCAPTION : SM_CYCAPTION);
    // The caption ends where the client area begins. For a caption of 19 pixels the row is 9 above
    // the client's top.
    const int y = client.y - capH / 2;  // the caption band's middle row
    auto pixel = [&](int x) { return headless::Pixel(a, x - client.x, y - client.y); };  // the window's own
    // The caption's own colour, sampled once per window. The point has to lie on bare caption,
    // because every later pixel is compared with it.
    const uint32_t active = pixel(wr.left + 40);
    std::vector<LRESULT> runs;
    for (int x = wr.left + 40; x < wr.right; ++x) {
      const LRESULT hit = SendMessage(a, WM_NCHITTEST, 0, MAKELPARAM(x, y));
      const bool button = hit == HTCLOSE || hit == HTMAXBUTTON || hit == HTMINBUTTON || hit == HTHELP;
      const bool drawn = pixel(x) != active;
      // The last 4 columns are the frame, which is drawn in other colours without being a button,
      // so the two are not compared there.
      if (x < wr.right - 4) {
        EXPECT_EQ(button, drawn) << c.name << " at " << x - wr.left;
      }
      // Neighbouring columns with the same code become one entry. The scan goes from left to
      // right, so the list is reversed before it is compared with the expected order.
      if (button && (runs.empty() || runs.back() != hit)) runs.push_back(hit);
    }
    std::reverse(runs.begin(), runs.end());
    EXPECT_EQ(runs, c.buttons) << c.name;
    // The next case makes its window at the same place, so this one must go first.
    DestroyWindow(a);
  }

  // The maximise button of a window without a maximise box is drawn disabled and does nothing; the
  // minimise button next to it works. Where a caption has no buttons, a click there does nothing either.
  HWND a = Make("A", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_VISIBLE, 100, 100,
                300, 200);
  HWND b = Make("B", WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME | WS_VISIBLE, 500, 100, 300, 200);
  std::vector<WPARAM> commands;
  On("A", [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT&) {
    if (m == WM_SYSCOMMAND) commands.push_back(w & 0xFFF0);
    return false;
  });
  On("B", [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT&) {
    if (m == WM_SYSCOMMAND) commands.push_back(w & 0xFFF0);
    return false;
  });
  Run();
  headless::Click(365, 110);  // the disabled maximise button
  Run();
  EXPECT_FALSE(IsZoomed(a));
  headless::AdvanceClock(1000);
  // B spans 500 to 800, so this point is 9 pixels from its right edge, where other captions have
  // their close button.
  headless::Click(791, 110);  // where a close button would be
  Run();
  EXPECT_TRUE(IsWindow(b));
  headless::AdvanceClock(1000);
  headless::Click(350, 110);  // the minimise button
  Run();
  EXPECT_TRUE(IsIconic(a));
  // Both windows report into the same list, so a single entry shows that neither of the first two
  // clicks produced a command.
  EXPECT_EQ(commands, (std::vector<WPARAM>{SC_MINIMIZE}));
}

TEST_F(WindowTree, EnumerationAndRelationsFollowTheZOrder) {
  HWND p = Make("P", WS_POPUP, 0, 0, 100, 100);
  HWND a = Make("A", WS_CHILD, 0, 0, 10, 10, p);
  HWND b = Make("B", WS_CHILD, 0, 0, 10, 10, p);
  HWND g = Make("G", WS_CHILD, 0, 0, 10, 10, a);
  // The callback cannot capture, since it is passed as a plain function pointer, so it collects
  // into a static list that is emptied first. Returning TRUE keeps the enumeration going.
  static std::vector<HWND> seen;
  seen.clear();
  EnumChildWindows(p, [](HWND h, LPARAM) -> BOOL {
    seen.push_back(h);
    return TRUE;
  }, 0);
  EXPECT_EQ(seen, (std::vector<HWND>{b, a, g}));  // newest on top, each followed by its own children
  EXPECT_EQ(GetWindow(p, GW_CHILD), b);
  EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDPREV), b);
  // GA_ROOT climbs the parents to the top-level window, while GA_PARENT goes one step up, which
  // for a top-level window is the desktop.
  EXPECT_EQ(GetAncestor(g, GA_ROOT), p);
  EXPECT_EQ(GetAncestor(g, GA_PARENT), a);
  EXPECT_EQ(GetAncestor(p, GA_PARENT), GetDesktopWindow());
  SetWindowPos(b, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // With B sent to the bottom of its siblings, A becomes the first child.
  EXPECT_EQ(GetWindow(p, GW_CHILD), a);
}

}  // namespace

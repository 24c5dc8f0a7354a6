// Input: mouse activation, popups that do not activate, double clicks, mouse leave and hover, capture,
// disabled windows, keyboard messages, layouts and key state.

#include "Support.h"

using namespace wt;

namespace {

class Input : public WinapiTest {};

// Windows are shown in order, so B, made last, is active before the click. A spans x 0 to 200 and
// B starts at 300, so the click at (100, 100) can only hit A.
TEST_F(Input, ClickOnAnInactiveWindowAsksMouseActivateThenActivatesThenDelivers) {
  HWND a = Make("A", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200);
  HWND b = Make("B", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 0, 200, 200);
  Run();
  ASSERT_EQ(GetActiveWindow(), b);
  Log({WM_MOUSEACTIVATE, WM_ACTIVATE, WM_SETCURSOR, WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP});
  headless::Click(100, 100);
  Run();
  // The order is exact: the move to the point comes first, then the press asks A whether to
  // activate, B loses activation before A gains it, and only then does A get its cursor query and
  // the button message. The release brings a cursor query of its own but no second activation.
  EXPECT_EQ(Logged(), (Lines{"A SETCURSOR", "A MOUSEMOVE", "A MOUSEACTIVATE", "B ACTIVATE", "A ACTIVATE", "A SETCURSOR", "A LBUTTONDOWN",
                             "A SETCURSOR", "A LBUTTONUP"}));
  EXPECT_EQ(GetActiveWindow(), a);
  Clear();
  headless::Click(110, 100);  // the active window is not asked again
  Run();
  EXPECT_EQ(Logged(), (Lines{"A SETCURSOR", "A MOUSEMOVE", "A SETCURSOR", "A LBUTTONDOWN", "A SETCURSOR",
                             "A LBUTTONUP"}));
}

TEST_F(Input, PopupShownWithoutActivationKeepsTheOwnersFocus) {
  HWND f = Make("F", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 300);
  HWND e = Make("E", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20, f);
  SetFocus(e);
  HWND p = Make("P", WS_POPUP | WS_BORDER, 50, 50, 100, 100, f);
  // Returning true makes r the answer to the message. The handlers that only watch return false,
  // so default processing still runs after them.
  On("P", [](HWND, UINT m, WPARAM, LPARAM, LRESULT& r) {
    if (m != WM_MOUSEACTIVATE) return false;
    r = MA_NOACTIVATE;
    return true;
  });
  // Logging starts after the focus is on E. A log with nothing but the button press therefore
  // shows that neither showing P nor clicking it moved activation or focus, not even for a moment.
  Log({WM_ACTIVATE, WM_NCACTIVATE, WM_KILLFOCUS, WM_SETFOCUS, WM_LBUTTONDOWN});
  ShowWindow(p, SW_SHOWNA);
  SetWindowPos(p, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_TRUE(IsWindowVisible(p));
  EXPECT_EQ(GetTopWindow(nullptr), p);
  EXPECT_EQ(GetActiveWindow(), f);
  EXPECT_EQ(GetFocus(), e);
  // P covers 50 to 150 both ways and lies over F, so this point belongs to both windows and the
  // one on top takes the press.
  headless::Click(100, 100);
  Run();
  EXPECT_EQ(Logged(), (Lines{"P LBUTTONDOWN"}));
  EXPECT_EQ(GetActiveWindow(), f);
  EXPECT_EQ(GetFocus(), e);
}

TEST_F(Input, AChildWindowFloatingOnTheDesktopIsNeverActivated) {
  HWND f = Make("F", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 300);
  HWND e = Make("E", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20, f);
  SetFocus(e);
  HWND d = Make("D", WS_CHILD | WS_BORDER, 0, 0, 100, 100, f, WS_EX_TOOLWINDOW);
  // A null parent puts D directly under the desktop, but its WS_CHILD style stays. No handler
  // answers WM_MOUSEACTIVATE for D, unlike the popup in the test above.
  SetParent(d, nullptr);
  // The zero size is ignored because of SWP_NOSIZE, so D covers 400 to 500 by 50 to 150. The click
  // at (450, 100) lands in it and well outside F.
  SetWindowPos(d, HWND_TOPMOST, 400, 50, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  EXPECT_EQ(GetAncestor(d, GA_PARENT), GetDesktopWindow());
  Log({WM_LBUTTONDOWN, WM_ACTIVATE, WM_KILLFOCUS});
  headless::Click(450, 100);
  Run();
  EXPECT_EQ(Logged(), (Lines{"D LBUTTONDOWN"}));
  EXPECT_EQ(GetActiveWindow(), f);
  EXPECT_EQ(GetFocus(), e);
}

TEST_F(Input, DoubleClicksNeedTheClassStyleAndTheSystemTimeAndDistance) {
  struct Case {
    const char* cls;
    uint32_t gap;
    int dx;
    bool dbl;
  };
  // Both limits are inclusive: 500 ms and 2 pixels still pair the clicks, while 501 ms or 3 pixels
  // give two plain presses. The last row is well within both limits and fails only because its
  // class lacks CS_DBLCLKS.
  const Case cases[] = {
      {"RecDbl", 100, 0, true}, {"RecDbl", 500, 2, true}, {"RecDbl", 501, 0, false},
      {"RecDbl", 100, 3, false}, {"Rec", 100, 0, false},
  };
  for (const Case& c : cases) {
    // Each case needs its own screen, or its first click could pair with the last click of the
    // case before. The log and names kept in S() are cleared separately, and the class and window
    // are made again.
    headless::Init(800, 600);
    S().log.clear();
    S().names.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.style = std::string(c.cls) == "RecDbl" ? CS_DBLCLKS : 0;
    wc.lpszClassName = c.cls;
    RegisterClass(&wc);
    Make("W", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, 0, c.cls);
    Log({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
    headless::Click(50, 50);
    Run();
    // The gap is simulated time, so cases one millisecond apart, such as 500 and 501, give the
    // same result on every run.
    headless::AdvanceClock(c.gap);
    headless::Click(50 + c.dx, 50);
    Run();
    Lines expected = c.dbl ? Lines{"W LBUTTONDOWN", "W LBUTTONDBLCLK"} : Lines{"W LBUTTONDOWN", "W LBUTTONDOWN"};
    EXPECT_EQ(Logged(), expected) << c.cls << " gap " << c.gap << " dx " << c.dx;
  }
}

TEST_F(Input, ATripleClickIsADoubleClickFollowedByADown) {
  Make("W", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, 0, "RecDbl");
  Log({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
  // The clock is not advanced between the clicks, so the third press is well within the time and
  // distance limits. It is still a plain down, because a double click uses up the pair and the
  // next press starts a new one.
  for (int i = 0; i < 3; ++i) headless::Click(20, 20);
  Run();
  EXPECT_EQ(Logged(), (Lines{"W LBUTTONDOWN", "W LBUTTONDBLCLK", "W LBUTTONDOWN"}));
}

TEST_F(Input, TrackedWindowGetsOneMouseLeaveWhenTheMouseGoes) {
  HWND a = Make("A", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  Make("B", WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
  headless::MouseMove(50, 50);
  Run();
  // A tracking request serves for one leave. Moving to 60 keeps the mouse in A and the request
  // alive, moving to 250 uses it up, and the move to 260 brings no second leave.
  TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, a, HOVER_DEFAULT};
  ASSERT_TRUE(TrackMouseEvent(&tme));
  Log({WM_MOUSELEAVE, WM_MOUSEMOVE});
  headless::MouseMove(60, 50);
  Run();
  headless::MouseMove(250, 50);
  Run();
  headless::MouseMove(260, 50);
  Run();
  // B receives its move before A hears that the mouse has left, so code that handles the leave
  // must not assume it comes first.
  EXPECT_EQ(Logged(), (Lines{"A MOUSEMOVE", "B MOUSEMOVE", "A MOUSELEAVE", "B MOUSEMOVE"}));
  Clear();
  ASSERT_TRUE(TrackMouseEvent(&tme));  // asked while the mouse is elsewhere: the leave comes at once
  Run();
  EXPECT_EQ(Logged(), (Lines{"A MOUSELEAVE"}));
}

TEST_F(Input, HoverIsReportedAfterTheHoverTime) {
  HWND a = Make("A", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  headless::MouseMove(50, 50);
  Run();
  TRACKMOUSEEVENT tme{sizeof tme, TME_HOVER | TME_LEAVE, a, HOVER_DEFAULT};
  TrackMouseEvent(&tme);
  Log({WM_MOUSEHOVER});
  // The default hover time is 400 ms here: nothing at 399, the message at 400. There is no Run()
  // after the clock moves, so advancing the clock must itself deliver the hover.
  headless::AdvanceClock(399);
  EXPECT_TRUE(Logged().empty());
  headless::AdvanceClock(1);
  EXPECT_EQ(Logged(), (Lines{"A MOUSEHOVER"}));
}

TEST_F(Input, CaptureTakesEveryMouseMessageUntilReleasedOrTaken) {
  HWND a = Make("A", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND b = Make("B", WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
  std::vector<std::pair<int, int>> points;
  std::vector<HWND> changedTo;
  On("A", [&](HWND, UINT m, WPARAM, LPARAM l, LRESULT&) {
    if (m == WM_MOUSEMOVE) points.emplace_back(GET_X_LPARAM(l), GET_Y_LPARAM(l));
    // For WM_CAPTURECHANGED, lParam is the window gaining the capture, or null when it is simply
    // released. Hence the expected list {b, nullptr}: A loses it to B, then B lets it go.
    if (m == WM_CAPTURECHANGED) changedTo.push_back(reinterpret_cast<HWND>(l));
    return false;
  });
  On("B", [&](HWND, UINT m, WPARAM, LPARAM l, LRESULT&) {
    if (m == WM_CAPTURECHANGED) changedTo.push_back(reinterpret_cast<HWND>(l));
    return false;
  });
  Log({WM_MOUSEMOVE, WM_CAPTURECHANGED, WM_CANCELMODE});
  SetCapture(a);
  // This point lies over B, yet A gets the move. Positions are relative to the capturing window,
  // and as A sits at the screen origin, x stays 250 although A is only 100 wide.
  headless::MouseMove(250, 20);
  Run();
  EXPECT_EQ(points, (std::vector<std::pair<int, int>>{{250, 20}}));
  EXPECT_EQ(GetCapture(), a);
  SetCapture(b);
  ReleaseCapture();
  EXPECT_EQ(changedTo, (std::vector<HWND>{b, nullptr}));
  EXPECT_EQ(GetCapture(), nullptr);
  SetCapture(b);
  Clear();
  EnableWindow(b, FALSE);  // disabling cancels modes, which releases the capture
  EXPECT_EQ(Logged(), (Lines{"B CANCELMODE", "B CAPTURECHANGED"}));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Input, ClickOnADisabledWindowBeepsAndDeliversNothing) {
  HWND a = Make("A", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200);
  EnableWindow(a, FALSE);
  std::vector<LRESULT> hits;
  On("A", [&](HWND, UINT m, WPARAM, LPARAM l, LRESULT&) {
    // The low word of lParam is a signed hit code. HTERROR is -2, which LOWORD gives as 65534, so
    // without the cast to SHORT the comparison below would fail.
    if (m == WM_SETCURSOR) hits.push_back(static_cast<SHORT>(LOWORD(l)));
    return false;
  });
  Log({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEACTIVATE});
  int beeps = headless::BeepCount();
  headless::Click(100, 100);
  Run();
  EXPECT_TRUE(Logged().empty());
  EXPECT_EQ(headless::BeepCount(), beeps + 1);
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits.back(), HTERROR);
}

TEST_F(Input, TheCursorIsTheClassCursorOfTheWindowUnderTheMouse) {
  WNDCLASS wc{};
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = "Beam";
  wc.hCursor = LoadCursor(nullptr, IDC_IBEAM);
  RegisterClass(&wc);
  HWND p = Make("P", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 300);
  Make("E", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20, p, 0, "Beam");
  struct Case {
    int x, y;
    LPCSTR cursor;
  };
  // The first point falls in E, once P's frame and caption are added to E's offset of 10. The
  // second is P's bare client area, and x = 1 is P's left sizing border. The first point comes
  // again at the end, so that a cursor left over from the border would show up.
  const Case cases[] = {{20, 40, IDC_IBEAM}, {150, 150, IDC_ARROW}, {1, 150, IDC_SIZEWE}, {20, 40, IDC_IBEAM}};
  for (const Case& c : cases) {
    headless::MouseMove(c.x, c.y);
    Run();
    EXPECT_EQ(headless::CurrentCursor(), LoadCursor(nullptr, c.cursor)) << c.x << "," << c.y;
  }
}

TEST_F(Input, RightButtonUpBecomesAContextMenuAtTheScreenPoint) {
  HWND p = Make("P", WS_POPUP | WS_VISIBLE, 100, 100, 200, 200);
  Make("C", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, p);
  std::pair<int, int> at{};
  On("P", [&](HWND, UINT m, WPARAM, LPARAM l, LRESULT&) {
    if (m == WM_CONTEXTMENU) at = {GET_X_LPARAM(l), GET_Y_LPARAM(l)};
    return false;
  });
  Log({WM_RBUTTONUP, WM_CONTEXTMENU});
  // P starts at (100, 100) and C at (110, 110), so the click is at (10, 20) inside C. The context
  // menu must still report (120, 130), since its position is in screen coordinates, and C passes
  // it unhandled to P.
  headless::Click(120, 130, VK_RBUTTON);
  Run();
  EXPECT_EQ(Logged(), (Lines{"C RBUTTONUP", "C CONTEXTMENU", "P CONTEXTMENU"}));
  EXPECT_EQ(at, std::make_pair(120, 130));
}

TEST_F(Input, MouseMessagesCarryKeyStateFlagsAndTheWheelGoesToTheFocus) {
  HWND a = Make("A", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
  HWND c = Make("C", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, a);
  SetFocus(c);
  std::vector<WPARAM> flags;
  SHORT delta = 0;
  On("A", [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT&) {
    if (m == WM_LBUTTONDOWN) flags.push_back(w);
    if (m == WM_MOUSEWHEEL) delta = GET_WHEEL_DELTA_WPARAM(w);
    return false;
  });
  Log({WM_MOUSEWHEEL});
  // All the input is queued before Run(), including the release of Ctrl. The press must still
  // carry MK_CONTROL, so its flags have to match its own place in the queue and not the state at
  // the end.
  headless::KeyDown(VK_CONTROL);
  headless::MouseMove(100, 100);
  headless::MouseDown();
  // The mouse is at (100, 100), outside the 50 × 50 child C, but C has the focus and so gets the
  // wheel first.
  headless::Wheel(-120);
  headless::MouseUp();
  headless::KeyUp(VK_CONTROL);
  Run();
  EXPECT_EQ(flags, (std::vector<WPARAM>{MK_LBUTTON | MK_CONTROL}));
  EXPECT_EQ(Logged(), (Lines{"C MOUSEWHEEL", "A MOUSEWHEEL"}));  // unhandled wheels climb to the parent
  EXPECT_EQ(delta, -120);
}

TEST_F(Input, KeysBecomeCharactersThroughTheActiveLayout) {
  HWND a = Make("A", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200);
  std::u32string typed;
  On("A", [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT&) {
    if (m == WM_CHAR) typed += static_cast<char32_t>(w);
    return false;
  });
  headless::TypeText("Hi, World!");
  Run();
  EXPECT_EQ(typed, U"Hi, World!");
  typed.clear();
  ActivateKeyboardLayout(HKL_RU, 0);
  headless::TypeText("Привет, Ёж");
  Run();
  EXPECT_EQ(typed, U"Привет, Ёж");
  typed.clear();
  // Caps Lock stays on for both presses. The Q key is й in the Russian layout, so alone it gives
  // Й, and Shift turns the case back to й.
  headless::KeyPress(VK_CAPITAL);
  headless::KeyPress('Q');
  headless::KeyDown(VK_SHIFT);
  headless::KeyPress('Q');
  headless::KeyUp(VK_SHIFT);
  Run();
  EXPECT_EQ(typed, U"Йй");
  (void)a;
}

TEST_F(Input, AltMakesSystemKeysAndSystemCharacters) {
  Make("A", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200);
  std::vector<std::pair<std::string, WPARAM>> seen;
  On("A", [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT&) {
    // This numeric range takes in the plain key and character messages as well as the system ones,
    // so a key wrongly sent as WM_KEYDOWN or WM_CHAR would appear in the list.
    if (m >= WM_KEYDOWN && m <= WM_SYSCHAR) seen.emplace_back(MsgName(m), w);
    return false;
  });
  headless::KeyDown(VK_MENU);
  headless::KeyPress('F');
  headless::KeyUp(VK_MENU);
  headless::KeyPress(VK_F10);
  Run();
  using P = std::pair<std::string, WPARAM>;
  // Key messages carry the virtual key 'F', while the character is 'f' because Shift is up. F10 is
  // a system key even without Alt, and it makes no character.
  EXPECT_EQ(seen, (std::vector<P>{{"SYSKEYDOWN", VK_MENU}, {"SYSKEYDOWN", 'F'}, {"SYSCHAR", 'f'}, {"SYSKEYUP", 'F'},
                                  {"SYSKEYUP", VK_MENU}, {"SYSKEYDOWN", VK_F10}, {"SYSKEYUP", VK_F10}}));
}

TEST_F(Input, KeyDataAndKeyStateFollowTheQueue) {
  Make("A", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200);
  std::vector<LPARAM> data;
  std::vector<bool> shiftSeen;
  On("A", [&](HWND, UINT m, WPARAM, LPARAM l, LRESULT&) {
    if (m == WM_KEYDOWN || m == WM_KEYUP) {
      data.push_back(l);
      shiftSeen.push_back(GetKeyState(VK_SHIFT) < 0);
    }
    return false;
  });
  headless::KeyDown(VK_SHIFT);
  EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);  // at once
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);       // only once the queue got there
  // A second press with no release between them is how auto-repeat looks. The entries of data are
  // then Shift down, A down, A repeated, A up and Shift up.
  headless::KeyDown('A');
  headless::KeyDown('A');
  headless::KeyUp('A');
  headless::KeyUp(VK_SHIFT);
  Run();
  ASSERT_EQ(data.size(), 5u);
  EXPECT_EQ(data[1] & 0xFFFF, 1);
  EXPECT_EQ((data[1] >> 16) & 0xFF, 0x1E);  // scan code of A
  EXPECT_EQ((data[1] >> 30) & 1, 0);        // first press
  EXPECT_EQ((data[2] >> 30) & 1, 1);        // repeat
  // Bit 30 says the key was down before and bit 31 that it is being released, so a release has
  // both set.
  EXPECT_EQ((data[3] >> 30) & 3, 3);        // release
  // The state is updated before each message is handled, so Shift counts as up already during its
  // own WM_KEYUP.
  EXPECT_EQ(shiftSeen, (std::vector<bool>{true, true, true, true, false}));
  headless::KeyPress(VK_CAPITAL);
  Run();
  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
  BYTE state[256];
  GetKeyboardState(state);
  EXPECT_EQ(state[VK_CAPITAL] & 1, 1);
  EXPECT_EQ(state['A'] & 0x80, 0);
}

// A click and the keys after it wait in the queue together: the click moves the focus as it is taken, and
// every key goes to the focus of the moment it is taken, even when the program looked at the queue for one
// window's messages (or messages of another range) in between. No key passes a click or a key before it.
TEST_F(Input, KeysWaitingBehindAClickGoToTheWindowTheClickFocuses) {
  HWND f = Make("F", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 300);
  HWND a = Make("A", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20, f);
  HWND b = Make("B", WS_CHILD | WS_VISIBLE, 10, 50, 100, 20, f);
  for (const char* name : {"A", "B"})
    On(name, [](HWND h, UINT m, WPARAM, LPARAM, LRESULT&) {
      if (m == WM_LBUTTONDOWN) SetFocus(h);  // as an edit takes the focus on the press
      return false;
    });
  // One call of PeekMessage made between queuing the input and running it: window, message range
  // and remove flag. A range of 0 to 0 means no filter, and the row named "nothing" skips the
  // call.
  struct Look {
    const char* what;
    HWND window;
    UINT lo, hi;
    UINT remove;
  };
  const Look looks[] = {{"nothing", nullptr, 0, 0, 0},
                        {"A's characters", a, WM_CHAR, WM_CHAR, PM_REMOVE},
                        {"A's messages", a, 0, 0, PM_NOREMOVE},
                        {"keys only", nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE},
                        {"paint only", nullptr, WM_PAINT, WM_PAINT, PM_REMOVE},
                        // Taking keys while the click waits: the keys stay behind it, for the window it focuses.
                        {"keys taken", nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE},
                        {"A's keys taken", a, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE},
                        {"A's key downs taken", a, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE}};
  for (const Look& look : looks) {
    SCOPED_TRACE(look.what);
    SetFocus(a);
    Run();
    // From the second round on, the log is already recording when the focus is moved back to A, so
    // Clear() has to come after that move and before the click.
    Log({WM_LBUTTONDOWN, WM_KEYDOWN, WM_CHAR, WM_SETFOCUS});
    Clear();
    POINT onB{5, 5};
    ClientToScreen(b, &onB);
    headless::Click(onB.x, onB.y);
    headless::KeyPress('X');
    headless::TypeText("y");
    if (look.what != std::string("nothing")) {
      MSG m{};
      // With PM_REMOVE the loop handles messages until none match. With PM_NOREMOVE the second
      // condition ends it after one look; otherwise the same message would be found forever.
      while (PeekMessage(&m, look.window, look.lo, look.hi, look.remove) && look.remove == PM_REMOVE) {
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
    }
    Run();
    EXPECT_EQ(Logged(), (Lines{"B LBUTTONDOWN", "B SETFOCUS", "B KEYDOWN", "B CHAR", "B KEYDOWN", "B CHAR"}));
    EXPECT_EQ(GetFocus(), b);
  }
  // A key that moves the focus (as Tab does) takes the keys after it along.
  On("A", [b](HWND, UINT m, WPARAM w, LPARAM, LRESULT&) {
    if (m == WM_KEYDOWN && w == VK_TAB) SetFocus(b);
    return false;
  });
  SetFocus(a);
  Run();
  Clear();
  headless::KeyPress(VK_TAB);
  headless::TypeText("z");
  MSG m{};
  // No character exists yet: it is made from a key down only when that is translated, and the Tab
  // is still waiting. The next look must leave the Tab in the queue for Run().
  EXPECT_FALSE(PeekMessage(&m, a, WM_CHAR, WM_CHAR, PM_REMOVE));
  EXPECT_TRUE(PeekMessage(&m, a, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE)) << "the Tab first";
  Run();
  // The Tab's own character still goes to A, the window its key down was meant for, even though
  // the focus has moved. Only the z, taken later, goes to B.
  EXPECT_EQ(Logged(), (Lines{"A KEYDOWN", "B SETFOCUS", "A CHAR", "B KEYDOWN", "B CHAR"}));
}

TEST_F(Input, F1AsksForHelpUpTheParentChain) {
  HWND p = Make("P", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200);
  HWND c = Make("C", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, p);
  SetFocus(c);
  HANDLE item = nullptr;
  On("P", [&](HWND, UINT m, WPARAM, LPARAM l, LRESULT&) {
    if (m == WM_HELP) item = reinterpret_cast<HELPINFO*>(l)->hItemHandle;
    return false;
  });
  Log({WM_HELP});
  headless::KeyPress(VK_F1);
  Run();
  EXPECT_EQ(Logged(), (Lines{"C HELP", "P HELP"}));
  // P sees the message only after C passes it up, and the item is still C, the window that had the
  // focus when F1 was pressed.
  EXPECT_EQ(item, c);
}

TEST_F(Input, LayoutTablesMapKeysScanCodesAndCharacters) {
  struct Case {
    HKL layout;
    uint32_t ch;
    SHORT scan;
  };
  // The low byte of the result is the virtual key and 0x100 means Shift is needed, so '!' is Shift
  // with '1'. The same key gives '/' in the US layout and '.' in the Russian one. A character the
  // layout cannot type, such as 0x0444 in the US one, gives -1.
  const Case cases[] = {{HKL_US, 'a', 'A'},          {HKL_US, 'A', 0x100 | 'A'},     {HKL_US, '!', 0x100 | '1'},
                        {HKL_US, '/', VK_OEM_2},     {HKL_RU, 0x0444, 'A'},          {HKL_RU, 0x0424, 0x100 | 'A'},
                        {HKL_RU, '.', VK_OEM_2},     {HKL_RU, 0x0451, VK_OEM_3},     {HKL_US, 0x0444, -1}};
  for (const Case& c : cases) EXPECT_EQ(VkKeyScanExW(c.ch, c.layout), c.scan) << c.ch;
  EXPECT_EQ(MapVirtualKey('A', MAPVK_VK_TO_VSC), 0x1Eu);
  EXPECT_EQ(MapVirtualKey(0x1E, MAPVK_VSC_TO_VK), static_cast<UINT>('A'));
  EXPECT_EQ(MapVirtualKey(VK_OEM_MINUS, MAPVK_VK_TO_CHAR), static_cast<UINT>('-'));
  EXPECT_EQ(VkKeyScan('z'), 'Z');
}

}  // namespace

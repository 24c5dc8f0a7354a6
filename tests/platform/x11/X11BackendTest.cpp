// The X11 backend against a real X server (Xvfb, started by scripts/test.sh and named by VORN_X11_DISPLAY).
// A second connection plays the other application: it reads the screen, sends synthetic input through
// XTEST, and trades clipboard text.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "X11Peer.h"
#include "winapi/DragDrop.h"
#include "winapi/Messages.h"
#include "winapi/Windows.h"
#include "winapi/X11Backend.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

struct Record {
  std::vector<UINT> mouse;
  std::vector<POINT> mousePts;
  std::vector<WPARAM> keyDowns;
  std::u32string chars;
  int closes = 0;
};
Record gRec;
COLORREF gColor = RGB(0x33, 0x66, 0xCC);
// Paint rows and columns in colours of their own instead of gColor: a picture that reaches the screen with
// its rows or columns out of place shows.
bool gPattern = false;

void PaintPattern(HDC dc, const RECT& r) {
  auto fill = [dc](RECT part, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &part, b);
    DeleteObject(b);
  };
  for (int y = r.top; y < r.bottom; ++y) fill(RECT{r.left, y, r.right, y + 1}, RGB(y & 0xFF, (y >> 8) * 60, 0x80));
  for (int x = r.left; x < r.right; x += 16) fill(RECT{x, r.top, x + 3, r.bottom}, RGB(0x10, x & 0xFF, (x >> 8) * 50));
}

LRESULT TestProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT r;
      GetClientRect(h, &r);
      if (gPattern) {
        PaintPattern(dc, r);
      } else {
        HBRUSH b = CreateSolidBrush(gColor);
        FillRect(dc, &r, b);
        DeleteObject(b);
      }
      EndPaint(h, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      gRec.mouse.push_back(m);
      gRec.mousePts.push_back(POINT{static_cast<SHORT>(LOWORD(l)), static_cast<SHORT>(HIWORD(l))});
      return 0;
    case WM_KEYDOWN: gRec.keyDowns.push_back(w); return 0;
    case WM_CHAR: gRec.chars.push_back(static_cast<char32_t>(w)); return 0;
    case WM_CLOSE: ++gRec.closes; break;
    default: break;
  }
  return DefWindowProc(h, m, w, l);
}

uint32_t Rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// The text on our clipboard as a paste reads it (empty when it holds none).
std::string PastedText() {
  std::string text;
  if (!OpenClipboard(nullptr)) return "(the clipboard is open)";
  if (HANDLE d = GetClipboardData(CF_TEXT)) {
    text = static_cast<const char*>(GlobalLock(d));
    GlobalUnlock(d);
  }
  CloseClipboard();
  return text;
}

// Runs `reads` as the handling of a message the loop took: the reads of one user action (a key's).
void InOneAction(const std::function<void()>& reads) {
  PostThreadMessage(GetCurrentThreadId(), WM_NULL, 0, 0);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  reads();
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
}

class X11Test : public ::testing::Test {
protected:
  void SetUp() override {
    display_ = std::getenv("VORN_X11_DISPLAY");
    if (!display_ || !*display_) GTEST_SKIP() << "no X server for the tests (VORN_X11_DISPLAY is not set)";
    peer_ = XOpenDisplay(display_);
    ASSERT_NE(peer_, nullptr);
    gRec = Record{};
    gColor = RGB(0x33, 0x66, 0xCC);
    gPattern = false;
  }
  void TearDown() override {
    winapi::UninstallX11Backend();
    if (peer_) XCloseDisplay(peer_);
  }

  void Install(bool sharedMemory = true) {
    ASSERT_TRUE(winapi::InstallX11Backend(display_, sharedMemory));
    WNDCLASSEX wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = TestProc;
    wc.lpszClassName = "X11Test";
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    RegisterClassEx(&wc);
  }

  HWND Create(DWORD style, DWORD ex, int x, int y, int w, int h, HWND owner = nullptr, const char* title = "") {
    HWND hwnd = CreateWindowEx(ex, "X11Test", title, style, x, y, w, h, owner, nullptr, nullptr, nullptr);
    EXPECT_NE(hwnd, nullptr);
    return hwnd;
  }

  // Runs our message loop (and `peerStep` for the other client) until `done` or the time is up.
  bool Pump(const std::function<bool()>& done, int ms = 20000, const std::function<void()>& peerStep = nullptr) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      MSG m;
      while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
      winapi::FlushX11Backend();
      if (peerStep) peerStep();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  uint32_t RootPixel(int x, int y) {
    XImage* img = XGetImage(peer_, DefaultRootWindow(peer_), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img) return 0xFFFFFFFF;
    uint32_t p = static_cast<uint32_t>(XGetPixel(img, 0, 0)) & 0xFFFFFF;
    XDestroyImage(img);
    return p;
  }

  // Every pixel the window's X window shows on the screen equals the window's buffer there. The X window
  // shows the window less the frame a window manager draws (or would draw): it starts at the client corner
  // of a plain window. Only the part on the screen is looked at.
  bool ScreenMatchesBuffer(HWND h, std::string* why) {
    RECT wr;
    GetWindowRect(h, &wr);
    POINT c{0, 0};
    ClientToScreen(h, &c);
    x11peer::Area area;
    if (!x11peer::ProgramWindowAt(peer_, c.x, c.y, area)) {
      if (why) *why = "no window of ours at the client corner";
      return false;
    }
    if (area.x < wr.left || area.y < wr.top || area.x + area.width > wr.right || area.y + area.height > wr.bottom) {
      if (why) *why = "the X window reaches past the window";
      return false;
    }
    winapi::PixelBuffer buf{};
    POINT o{};
    if (!winapi::GetWindowBuffer(h, &buf, &o)) return false;
    const int x0 = std::max(area.x, 0), y0 = std::max(area.y, 0);
    const int x1 = std::min(area.x + area.width, DisplayWidth(peer_, DefaultScreen(peer_)));
    const int y1 = std::min(area.y + area.height, DisplayHeight(peer_, DefaultScreen(peer_)));
    o.x += x0 - wr.left;
    o.y += y0 - wr.top;
    int w = x1 - x0, hh = y1 - y0;
    if (w <= 0 || hh <= 0) {
      if (why) *why = "the window is off the screen";
      return false;
    }
    XImage* img = XGetImage(peer_, DefaultRootWindow(peer_), x0, y0, static_cast<unsigned>(w),
                            static_cast<unsigned>(hh), AllPlanes, ZPixmap);
    if (!img) return false;
    bool same = true;
    for (int y = 0; y < hh && same; ++y)
      for (int x = 0; x < w && same; ++x) {
        uint32_t s = static_cast<uint32_t>(XGetPixel(img, x, y)) & 0xFFFFFF;
        uint32_t b = buf.pixels[static_cast<size_t>(o.y + y) * buf.stride + o.x + x] & 0xFFFFFF;
        if (s != b) {
          same = false;
          if (why) *why = "pixel " + std::to_string(x) + "," + std::to_string(y) + " differs";
        }
      }
    XDestroyImage(img);
    return same;
  }

  // The top-level X window of ours whose _NET_WM_NAME is `title`.
  // A window of another client, mapped: one that may take the keyboard from ours.
  ::Window MapOtherWindow() {
    ::Window other = XCreateSimpleWindow(peer_, DefaultRootWindow(peer_), 900, 600, 50, 50, 0, 0, 0);
    XSelectInput(peer_, other, StructureNotifyMask);
    XMapWindow(peer_, other);
    XEvent ev{};
    while (NextWindowEvent(other, StructureNotifyMask, &ev) && ev.type != MapNotify) {
    }
    EXPECT_EQ(ev.type, MapNotify) << "the other client's window was not mapped within 10 s";
    return other;
  }
  // The next event of `mask` on the peer's window `w`; false when none came within `ms`.
  bool NextWindowEvent(::Window w, long mask, XEvent* ev, int ms = 10000) {
    const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!XCheckWindowEvent(peer_, w, mask, ev)) {
      if (std::chrono::steady_clock::now() > due) return false;
      pollfd p{ConnectionNumber(peer_), POLLIN, 0};
      poll(&p, 1, 20);
    }
    return true;
  }
  ::Window FindByTitle(const std::string& title) {
    ::Window rootRet, parent, *children = nullptr;
    unsigned n = 0;
    ::Window found = 0;
    Atom netName = XInternAtom(peer_, "_NET_WM_NAME", False), utf8 = XInternAtom(peer_, "UTF8_STRING", False);
    if (!XQueryTree(peer_, DefaultRootWindow(peer_), &rootRet, &parent, &children, &n)) return 0;
    for (unsigned i = 0; i < n && !found; ++i) {
      Atom type;
      int format;
      unsigned long count, after;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(peer_, children[i], netName, 0, 1024, False, utf8, &type, &format, &count, &after,
                             &data) == Success &&
          data) {
        if (std::string(reinterpret_cast<char*>(data), count) == title) found = children[i];
        XFree(data);
      }
    }
    if (children) XFree(children);
    return found;
  }

  // Our window, another program's window beside it that takes drops with its action (through a proxy when
  // asked), and our drag of the bytes from ours onto it with the button given: the call's result and
  // effect, what the other program logged, and the bytes it took.
  struct ForeignDrop {
    HRESULT hr = E_UNEXPECTED;
    DWORD effect = 0;
    std::vector<std::string> log;
    std::string data;
  };
  ForeignDrop DropOnForeign(const char* action, bool proxy, int button, const std::string& bytes, DWORD okEffects);
  // Our window, shown, that takes drops through the target given.
  HWND ShowDropWindow(IDropTarget* target);
  // What another program gets when it asks for our clipboard in a form (INCR taken too).
  std::string FetchAsOtherProgram(const char* target);

  const char* display_ = nullptr;
  Display* peer_ = nullptr;
};

// Both ways to the screen: shared memory (Xvfb offers it) and plain XPutImage.
class X11PresentTest : public X11Test, public ::testing::WithParamInterface<bool> {};

TEST_P(X11PresentTest, WindowShowsThePixelsOfItsBufferAndItsRepaints) {
  Install(GetParam());
  EXPECT_EQ(winapi::X11BackendUsesShm(), GetParam());
  HWND h = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 60, 50, 240, 160, nullptr, "Buffer");
  std::string why;
  EXPECT_TRUE(Pump([&] { return ScreenMatchesBuffer(h, &why); })) << why;
  POINT c{20, 20};
  ClientToScreen(h, &c);
  EXPECT_EQ(RootPixel(c.x, c.y), Rgb(gColor));

  // a repaint, not an expose, must reach the screen
  gColor = RGB(0xE0, 0x40, 0x10);
  InvalidateRect(h, nullptr, TRUE);
  EXPECT_TRUE(Pump([&] { return RootPixel(c.x, c.y) == Rgb(gColor); }));
  EXPECT_TRUE(ScreenMatchesBuffer(h, &why)) << why;

  // a window reaching past the screen's edges still shows the part that is on it
  gColor = RGB(0x20, 0x20, 0x90);
  SetWindowPos(h, nullptr, -20, -10, 1400, 900, SWP_NOZORDER);
  RECT cr;
  GetClientRect(h, &cr);
  POINT nearCorner{30, 60}, farCorner{cr.right - 10, cr.bottom - 10};
  ClientToScreen(h, &nearCorner);
  ClientToScreen(h, &farCorner);
  ASSERT_LT(farCorner.x, 1280);
  ASSERT_LT(farCorner.y, 800);
  EXPECT_TRUE(Pump([&] {
    return RootPixel(nearCorner.x, nearCorner.y) == Rgb(gColor) && RootPixel(farCorner.x, farCorner.y) == Rgb(gColor);
  }));
}

// Each row and each column in its place: a window narrower than the screen (its picture goes in one band,
// rows one after another in the shared segment) and one reaching past the screen on every side (bands of a
// screen's size at most, in both directions).
TEST_P(X11PresentTest, RowsAndColumnsReachTheScreenInPlace) {
  Install(GetParam());
  gPattern = true;
  HWND h = Create(WS_POPUP | WS_VISIBLE, 0, 60, 50, 301, 203, nullptr, "Pattern");
  std::string why;
  EXPECT_TRUE(Pump([&] { return ScreenMatchesBuffer(h, &why); })) << why;
  SetWindowPos(h, nullptr, -20, -10, 1400, 900, SWP_NOZORDER);
  EXPECT_TRUE(Pump([&] { return ScreenMatchesBuffer(h, &why); }, 10000)) << why;
}

INSTANTIATE_TEST_SUITE_P(Ways, X11PresentTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Shm" : "PutImage"; });

TEST_F(X11Test, PopupIsOverrideRedirectAndAppearsAboveItsOwner) {
  Install();
  HWND main = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 100, 100, 300, 200, nullptr, "Owner");
  ASSERT_TRUE(Pump([&] { return ScreenMatchesBuffer(main, nullptr); }));
  gColor = RGB(0x10, 0xA0, 0x30);
  HWND popup = Create(WS_POPUP | WS_BORDER, WS_EX_TOOLWINDOW, 150, 150, 100, 50, main);
  ShowWindow(popup, SW_SHOWNOACTIVATE);
  EXPECT_TRUE(Pump([&] { return RootPixel(200, 175) == Rgb(gColor); }));
  EXPECT_TRUE(ScreenMatchesBuffer(popup, nullptr));

  // the topmost child of the root is the popup, unmanaged, at the popup's rectangle
  ::Window rootRet, parent, *children = nullptr;
  unsigned n = 0;
  ASSERT_TRUE(XQueryTree(peer_, DefaultRootWindow(peer_), &rootRet, &parent, &children, &n));
  ::Window top = 0;
  for (unsigned i = n; i-- > 0 && !top;) {
    XWindowAttributes a;
    if (XGetWindowAttributes(peer_, children[i], &a) && a.map_state == IsViewable && a.c_class == InputOutput) {
      top = children[i];
      EXPECT_TRUE(a.override_redirect);
      EXPECT_EQ(a.x, 150);
      EXPECT_EQ(a.y, 150);
      EXPECT_EQ(a.width, 100);
      EXPECT_EQ(a.height, 50);
    }
  }
  if (children) XFree(children);
  EXPECT_NE(top, 0u);

  // hidden again, the owner's pixels come back
  ShowWindow(popup, SW_HIDE);
  EXPECT_TRUE(Pump([&] { return ScreenMatchesBuffer(main, nullptr); }));
}

TEST_F(X11Test, WindowRegionCutsTheXWindow) {
  Install();
  COLORREF under = gColor;
  HWND main = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 100, 100, 300, 200, nullptr, "Under");
  ASSERT_TRUE(Pump([&] { return ScreenMatchesBuffer(main, nullptr); }));
  gColor = RGB(0xC0, 0x20, 0xA0);
  HWND popup = Create(WS_POPUP, 0, 150, 150, 100, 50, main);
  SetWindowRgn(popup, CreateRectRgn(0, 0, 50, 25), FALSE);
  ShowWindow(popup, SW_SHOWNOACTIVATE);
  EXPECT_TRUE(Pump([&] { return RootPixel(160, 160) == Rgb(gColor); }));
  EXPECT_EQ(RootPixel(230, 190), Rgb(under));  // outside the region: the owner shows through
}

TEST_F(X11Test, FocusTakenByAnotherClientDeactivatesAndComesBack) {
  Install();
  HWND h = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 300, 420, 200, 120, nullptr, "Focus");
  ::Window ours = 0;
  ASSERT_TRUE(Pump([&] { return GetActiveWindow() == h && (ours = FindByTitle("Focus")) != 0; }));
  const ::Window other = MapOtherWindow();
  XSetInputFocus(peer_, other, RevertToParent, CurrentTime);
  XFlush(peer_);
  EXPECT_TRUE(Pump([&] { return GetActiveWindow() == nullptr; }));
  XSetInputFocus(peer_, ours, RevertToParent, CurrentTime);
  XFlush(peer_);
  EXPECT_TRUE(Pump([&] { return GetActiveWindow() == h; }));
  XDestroyWindow(peer_, other);
}

// A click on a window of ours gives it the keyboard on the server, and the program opens a dialog of that
// window at once, before it has read the server's report of the focus (a busy machine): the report is older
// than the dialog's activation, and takes nothing from it. The dialog gets the keyboard once it is on the
// screen and stays active.
TEST_F(X11Test, AFocusReportOlderThanADialogShownSinceTakesNothingFromIt) {
  Install();
  HWND owner = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 300, 420, 200, 120, nullptr, "Focus owner");
  ::Window ours = 0;
  ASSERT_TRUE(Pump([&] { return GetActiveWindow() == owner && (ours = FindByTitle("Focus owner")) != 0; }));
  const ::Window other = MapOtherWindow();
  XSetInputFocus(peer_, other, RevertToParent, CurrentTime);
  XSync(peer_, False);
  ASSERT_TRUE(Pump([&] { return GetActiveWindow() == nullptr; }));
  // The click's focus: on the server now, and still unread by the program as it opens the dialog.
  XSetInputFocus(peer_, ours, RevertToParent, CurrentTime);
  XSync(peer_, False);
  HWND dialog = Create(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 0, 340, 460, 160, 90, owner, "Focus dialog");
  ASSERT_EQ(GetActiveWindow(), dialog);
  ::Window dialogWindow = 0;
  EXPECT_TRUE(Pump([&] {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(peer_, &focus, &revert);
    return GetActiveWindow() == dialog && (dialogWindow = FindByTitle("Focus dialog")) != 0 && focus == dialogWindow;
  })) << "active " << GetActiveWindow() << " (the dialog " << dialog << ", its owner " << owner << ")";
  XDestroyWindow(peer_, other);
  XSync(peer_, False);
  DestroyWindow(dialog);
  DestroyWindow(owner);
}

// However the keyboard leaves and comes back, the active window is the one of ours the server gives the
// keyboard to once its events are read: a focus given to another program's window (a window manager's
// own, in the middle of a handover) and back, at once or later, or to the window under the pointer (the
// server tells ours with a FocusIn of detail NotifyPointer), or to a window of ours under a modal one.
TEST_F(X11Test, ActivationFollowsTheServersKeyboardFocusWhateverWayItCameBack) {
  Install();
  HWND h = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 300, 420, 200, 120, nullptr, "Focus back");
  HWND field = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 120, 22, h, nullptr, nullptr, nullptr);
  ASSERT_NE(field, nullptr);
  SetFocus(field);
  ::Window ours = 0;
  ASSERT_TRUE(Pump([&] { return GetActiveWindow() == h && GetFocus() == field && (ours = FindByTitle("Focus back")) != 0; }));
  const ::Window other = MapOtherWindow();
  XWindowAttributes a{};
  XGetWindowAttributes(peer_, ours, &a);
  ::Window child = 0;
  int ox = 0, oy = 0;
  XTranslateCoordinates(peer_, ours, DefaultRootWindow(peer_), a.width / 2, a.height / 2, &ox, &oy, &child);
  struct Way {
    const char* how;
    std::function<void()> away, back;  // no away: it leaves and comes back before the program looks
  };
  const Way ways[] = {
      {"to another program's window and back", [&] { XSetInputFocus(peer_, other, RevertToParent, CurrentTime); },
       [&] { XSetInputFocus(peer_, ours, RevertToParent, CurrentTime); }},
      {"to the window under the pointer, the pointer over ours",
       [&] { XSetInputFocus(peer_, other, RevertToParent, CurrentTime); },
       [&] {
         XWarpPointer(peer_, None, DefaultRootWindow(peer_), 0, 0, 0, 0, ox, oy);
         XSetInputFocus(peer_, PointerRoot, RevertToPointerRoot, CurrentTime);
       }},
      {"away and back at once", nullptr,
       [&] {
         XSetInputFocus(peer_, other, RevertToParent, CurrentTime);
         XSetInputFocus(peer_, ours, RevertToParent, CurrentTime);
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.how);
    if (way.away) {
      way.away();
      XSync(peer_, False);
      EXPECT_TRUE(Pump([&] { return GetActiveWindow() == nullptr; }));
    }
    way.back();
    XSync(peer_, False);
    // (A window of its own takes the focus when activated; a form gives it on to its active control.)
    EXPECT_TRUE(Pump([&] { return GetActiveWindow() == h && (GetFocus() == h || GetFocus() == field); }))
        << "active " << GetActiveWindow() << ", focus " << GetFocus();
    SetFocus(field);
  }
  // The server gives the keyboard to a window under a modal one of ours (a click on it): the modal one is
  // active, and has the keyboard on the server too.
  HWND modal = Create(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 0, 340, 460, 160, 90, h, "Focus modal");
  EnableWindow(h, FALSE);
  ::Window modalWindow = 0;
  ASSERT_TRUE(Pump([&] { return GetActiveWindow() == modal && (modalWindow = FindByTitle("Focus modal")) != 0; }));
  XSetInputFocus(peer_, other, RevertToParent, CurrentTime);
  XSync(peer_, False);
  EXPECT_TRUE(Pump([&] { return GetActiveWindow() == nullptr; }));
  XSetInputFocus(peer_, ours, RevertToParent, CurrentTime);
  XSync(peer_, False);
  EXPECT_TRUE(Pump([&] {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(peer_, &focus, &revert);
    return GetActiveWindow() == modal && focus == modalWindow;
  })) << "active " << GetActiveWindow();
  EnableWindow(h, TRUE);
  DestroyWindow(modal);
  ASSERT_TRUE(Pump([&] {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(peer_, &focus, &revert);
    return GetActiveWindow() == h && focus == ours;
  }));
  // The pointer's window is another program's: ours is not active.
  XSetInputFocus(peer_, other, RevertToParent, CurrentTime);
  XWarpPointer(peer_, None, DefaultRootWindow(peer_), 0, 0, 0, 0, 920, 620);
  XSetInputFocus(peer_, PointerRoot, RevertToPointerRoot, CurrentTime);
  XSync(peer_, False);
  EXPECT_TRUE(Pump([&] { return GetActiveWindow() == nullptr; }));
  XDestroyWindow(peer_, other);
  XSync(peer_, False);
  DestroyWindow(h);
}

// A key pressed in our window and let go while another client's window had the keyboard (a window
// manager's own, as it hands the keyboard on after a dialog closed on the key's press) sends its release
// there: once the keyboard is back, the key is up, not held for ever (Alt pressed alone then opened no
// menu). A key still held when the keyboard comes back stays down.
TEST_F(X11Test, AKeyLetGoWhileAnotherWindowHadTheKeyboardIsUpWhenTheKeyboardComesBack) {
  Install();
  HWND h = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 300, 420, 200, 120, nullptr, "Keys away");
  ::Window ours = 0;
  ASSERT_TRUE(Pump([&] { return GetActiveWindow() == h && (ours = FindByTitle("Keys away")) != 0; }));
  const ::Window other = MapOtherWindow();
  XSetInputFocus(peer_, ours, RevertToParent, CurrentTime);
  XSync(peer_, False);
  const KeyCode escape = XKeysymToKeycode(peer_, XK_Escape);
  for (const bool letGo : {true, false}) {
    SCOPED_TRACE(letGo ? "let go away" : "held through");
    XTestFakeKeyEvent(peer_, escape, True, 0);
    XSync(peer_, False);
    ASSERT_TRUE(Pump([&] { return GetKeyState(VK_ESCAPE) < 0; })) << "the press was not read";
    XSetInputFocus(peer_, other, RevertToParent, CurrentTime);
    if (letGo) XTestFakeKeyEvent(peer_, escape, False, 0);
    XSync(peer_, False);
    ASSERT_TRUE(Pump([&] { return GetActiveWindow() == nullptr; }));
    XSetInputFocus(peer_, ours, RevertToParent, CurrentTime);
    XSync(peer_, False);
    ASSERT_TRUE(Pump([&] { return GetActiveWindow() == h; }));
    EXPECT_EQ(GetKeyState(VK_ESCAPE) < 0, !letGo);
    if (!letGo) {
      XTestFakeKeyEvent(peer_, escape, False, 0);
      XSync(peer_, False);
      EXPECT_TRUE(Pump([&] { return GetKeyState(VK_ESCAPE) >= 0; })) << "the release in our window";
    }
  }
  XDestroyWindow(peer_, other);
  XSync(peer_, False);
  DestroyWindow(h);
}

// A dialog hidden with keys queued on both sides of its hide, in the hide's own millisecond on one side or
// on both (the server counts milliseconds: it stamps the key typed last for the dialog, the hide and the
// key typed next for the window under it alike when they come quickly enough). What the stream
// of events puts before the hide goes with the dialog, what it puts after stays for the window under it,
// whether the program took the server's time of the hide in with its events or only at the take. Another
// client sends the keys and the time of the hide as the server would, with the times chosen.
TEST_F(X11Test, KeysOfTheHidesOwnMillisecondGoByWhereTheServerPutThemBeforeOrAfterIt) {
  Install();
  HWND owner = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 300, 420, 200, 120, nullptr, "Keys owner");
  ::Window ours = 0;
  ASSERT_TRUE(Pump([&] { return GetActiveWindow() == owner && (ours = FindByTitle("Keys owner")) != 0; }));
  HWND dialog = Create(WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 340, 460, 160, 90, owner, "Keys dialog");
  // The program's window that hears the server's time of each hide: its one-pixel input-only window.
  ::Window stamps = 0;
  {
    ::Window rootRet, parent, *children = nullptr;
    unsigned n = 0;
    ASSERT_TRUE(XQueryTree(peer_, DefaultRootWindow(peer_), &rootRet, &parent, &children, &n));
    for (unsigned i = 0; i < n; ++i) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(peer_, children[i], &a) && a.c_class == InputOnly && a.x == -10 && a.y == -10 &&
          a.width == 1 && a.height == 1)
        stamps = children[i];
    }
    if (children) XFree(children);
  }
  ASSERT_NE(stamps, 0u);
  const Atom hiddenAtom = XInternAtom(peer_, "VORN_HIDDEN_AT", False);
  ::Window clock = XCreateSimpleWindow(peer_, DefaultRootWindow(peer_), -20, -20, 1, 1, 0, 0, 0);
  XSelectInput(peer_, clock, PropertyChangeMask);
  auto serverTime = [&] {
    XChangeProperty(peer_, clock, hiddenAtom, XA_INTEGER, 8, PropModeAppend, nullptr, 0);
    XEvent ev{};
    EXPECT_TRUE(NextWindowEvent(clock, PropertyChangeMask, &ev)) << "the server told no property change within 10 s";
    return ev.xproperty.time;
  };
  auto sendKey = [&](KeySym sym, Time time) {
    for (const bool down : {true, false}) {
      XEvent ev{};
      ev.xkey.type = down ? KeyPress : KeyRelease;
      ev.xkey.window = ours;
      ev.xkey.root = DefaultRootWindow(peer_);
      ev.xkey.time = time;
      ev.xkey.x = ev.xkey.y = 10;
      ev.xkey.keycode = XKeysymToKeycode(peer_, sym);
      ev.xkey.same_screen = True;
      XSendEvent(peer_, ours, False, NoEventMask, &ev);
    }
  };
  struct Case {
    const char* what;
    int before, after;  // the keys' times less the hide's
    bool takenByTheLoop;
  };
  const Case cases[] = {
      {"a key of the hide's millisecond before it, taken in by the loop", 0, 1, true},
      {"a key of the hide's millisecond after it, taken in by the loop", -1, 0, true},
      {"a key of the hide's millisecond before it, taken at the take", 0, 1, false},
      {"a key of the hide's millisecond after it, taken at the take", -1, 0, false},
      {"keys of the hide's millisecond on both sides of it, taken in by the loop", 0, 0, true},
      {"keys of the hide's millisecond on both sides of it, taken at the take", 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShowWindow(dialog, SW_SHOW);
    ASSERT_TRUE(Pump([&] { return GetActiveWindow() == dialog && FindByTitle("Keys dialog") != 0 && winapi::X11BackendSettled(); }));
    gRec.keyDowns.clear();
    const Time hide = serverTime() + 1000;
    sendKey(XK_k, hide + c.before);
    XEvent stamp{};
    stamp.xproperty.type = PropertyNotify;
    stamp.xproperty.window = stamps;
    stamp.xproperty.atom = hiddenAtom;
    stamp.xproperty.time = hide;
    stamp.xproperty.state = PropertyNewValue;
    XSendEvent(peer_, stamps, False, NoEventMask, &stamp);
    sendKey(XK_l, hide + c.after);
    XSync(peer_, False);
    // All of it reaches the program before the server's own answer to the hide, which finds nothing to stamp.
    ShowWindow(dialog, SW_HIDE);
    if (c.takenByTheLoop) winapi::FlushX11Backend();
    EXPECT_EQ(winapi::DiscardInputMadeBeforeHidden(dialog), 2u) << "the K's press and release";
    EXPECT_TRUE(Pump([&] { return !gRec.keyDowns.empty() && winapi::X11BackendSettled(); }, 5000));
    EXPECT_EQ(gRec.keyDowns, std::vector<WPARAM>{'L'});
  }
  XDestroyWindow(peer_, clock);
  XSync(peer_, False);
  DestroyWindow(dialog);
  DestroyWindow(owner);
}

TEST_F(X11Test, WorkAreaFollowsTheWindowManagersProperty) {
  Atom workArea = XInternAtom(peer_, "_NET_WORKAREA", False);
  ::Window root = DefaultRootWindow(peer_);
  long area[4] = {0, 30, 1280, 740};
  XChangeProperty(peer_, root, workArea, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(area), 4);
  XSync(peer_, False);
  struct Remove {
    Display* d;
    Atom a;
    ~Remove() {
      XDeleteProperty(d, DefaultRootWindow(d), a);
      XSync(d, False);
    }
  } remove{peer_, workArea};
  Install();
  RECT r{};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &r, 0);
  EXPECT_EQ(r.top, 30);
  EXPECT_EQ(r.bottom, 770);
  area[1] = 0;
  area[3] = 760;
  XChangeProperty(peer_, root, workArea, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(area), 4);
  XFlush(peer_);
  EXPECT_TRUE(Pump([&] {
    SystemParametersInfo(SPI_GETWORKAREA, 0, &r, 0);
    return r.top == 0 && r.bottom == 760;
  }));
  XDeleteProperty(peer_, root, workArea);
  XFlush(peer_);
  EXPECT_TRUE(Pump([&] {
    SystemParametersInfo(SPI_GETWORKAREA, 0, &r, 0);
    return r.bottom == 800;
  }));
}

TEST_F(X11Test, BeepRingsTheServerBell) {
  int opcode = 0, eventBase = 0, errorBase = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
  ASSERT_TRUE(XkbQueryExtension(peer_, &opcode, &eventBase, &errorBase, &major, &minor));
  XkbSelectEvents(peer_, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
  XSync(peer_, False);
  Install();
  MessageBeep(MB_OK);
  bool rang = false;
  EXPECT_TRUE(Pump([&] { return rang; }, 3000, [&] {
    while (XPending(peer_)) {
      XEvent ev;
      XNextEvent(peer_, &ev);
      if (ev.type == eventBase && reinterpret_cast<XkbAnyEvent*>(&ev)->xkb_type == XkbBellNotify) rang = true;
    }
  }));
}

TEST_F(X11Test, TitleIsUtf8AndCloseRequestBecomesWmClose) {
  Install();
  HWND h = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 400, 300, 200, 120, nullptr, "Резервные копии");
  ::Window xw = 0;
  ASSERT_TRUE(Pump([&] { return (xw = FindByTitle("Резервные копии")) != 0; }));
  SetWindowText(h, "Журнал");
  ASSERT_TRUE(Pump([&] { return FindByTitle("Журнал") == xw; }));

  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = xw;
  ev.xclient.message_type = XInternAtom(peer_, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(peer_, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(peer_, xw, False, NoEventMask, &ev);
  XFlush(peer_);
  EXPECT_TRUE(Pump([&] { return !IsWindow(h); }));
  EXPECT_EQ(gRec.closes, 1);
  EXPECT_TRUE(Pump([&] { return FindByTitle("Журнал") == 0; }));
}

TEST_F(X11Test, EveryTopLevelWindowNamesItsProcessAndItsMachine) {
  Install();
  HWND main = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 120, 100, 300, 200, nullptr, "Named by its process");
  HWND popup = Create(WS_POPUP | WS_BORDER, WS_EX_TOOLWINDOW, 160, 150, 100, 50, main);
  ShowWindow(popup, SW_SHOWNOACTIVATE);
  char host[256] = {};
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  const Atom pidAtom = XInternAtom(peer_, "_NET_WM_PID", False);
  // The framed window by its title, and the popup: the override-redirect window of ours at its place (other
  // programs may show windows on the same server meanwhile).
  auto popupWindow = [&] {
    ::Window found = 0;
    ::Window rootRet, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(peer_, DefaultRootWindow(peer_), &rootRet, &parent, &children, &n)) return found;
    for (unsigned i = n; i-- > 0 && !found;) {
      XWindowAttributes a;
      XClassHint hint{};
      if (!XGetWindowAttributes(peer_, children[i], &a) || a.map_state != IsViewable || !a.override_redirect ||
          a.x != 160 || a.y != 150 || a.width != 100 || a.height != 50 || !XGetClassHint(peer_, children[i], &hint))
        continue;
      if (hint.res_name && std::string(hint.res_name) == "vorn") found = children[i];
      if (hint.res_name) XFree(hint.res_name);
      if (hint.res_class) XFree(hint.res_class);
    }
    if (children) XFree(children);
    return found;
  };
  std::vector<::Window> windows;
  ASSERT_TRUE(Pump([&] {
    const ::Window framed = FindByTitle("Named by its process"), popupX = popupWindow();
    windows = {framed, popupX};
    return framed && popupX;
  }));
  for (::Window xw : windows) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(peer_, xw, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data),
              Success);
    ASSERT_TRUE(data && format == 32 && count == 1) << "no _NET_WM_PID on " << xw;
    EXPECT_EQ(*reinterpret_cast<unsigned long*>(data), static_cast<unsigned long>(getpid()));
    XFree(data);
    XTextProperty machine{};
    ASSERT_TRUE(XGetWMClientMachine(peer_, xw, &machine)) << "no WM_CLIENT_MACHINE on " << xw;
    EXPECT_EQ(machine.encoding, XA_STRING);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(machine.value), machine.nitems), host);
    XFree(machine.value);
  }
}

TEST_F(X11Test, MovesBySomeoneElseBecomeWindowPositions) {
  Install();
  HWND h = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 500, 100, 200, 150, nullptr, "Moved");
  ::Window xw = 0;
  ASSERT_TRUE(Pump([&] { return (xw = FindByTitle("Moved")) != 0; }));
  XMoveResizeWindow(peer_, xw, 520, 140, 260, 170);
  XFlush(peer_);
  // The X window is the window less its frame: the client area of a plain window moves and takes the size,
  // the frame's room around it.
  RECT r{}, cr{};
  POINT c{};
  EXPECT_TRUE(Pump([&] {
    c = POINT{0, 0};
    ClientToScreen(h, &c);
    GetClientRect(h, &cr);
    return c.x == 520 && c.y == 140 && cr.right == 260 && cr.bottom == 170;
  })) << c.x << "," << c.y << " " << cr.right << "x" << cr.bottom;
  GetWindowRect(h, &r);
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
  EXPECT_EQ(r.left, 520 + frame.left);
  EXPECT_EQ(r.top, 140 + frame.top);
  EXPECT_EQ(r.right, 780 + frame.right);
  EXPECT_EQ(r.bottom, 310 + frame.bottom);
  std::string why;
  EXPECT_TRUE(Pump([&] { return ScreenMatchesBuffer(h, &why); })) << why;
}

TEST_F(X11Test, SyntheticClicksAndCyrillicTypingArriveAsMessages) {
  // a second group with the Russian letters on the keys that type "Привет"; keep the old mapping
  struct Key {
    KeySym latin, latinUpper, cyr, cyrUpper;
  } keys[] = {{XK_g, XK_G, XK_Cyrillic_pe, XK_Cyrillic_PE},     {XK_h, XK_H, XK_Cyrillic_er, XK_Cyrillic_ER},
              {XK_b, XK_B, XK_Cyrillic_i, XK_Cyrillic_I},       {XK_d, XK_D, XK_Cyrillic_ve, XK_Cyrillic_VE},
              {XK_t, XK_T, XK_Cyrillic_ie, XK_Cyrillic_IE},     {XK_n, XK_N, XK_Cyrillic_te, XK_Cyrillic_TE}};
  std::vector<std::pair<KeyCode, std::vector<KeySym>>> saved;
  for (const Key& k : keys) {
    KeyCode kc = XKeysymToKeycode(peer_, k.latin);
    ASSERT_NE(kc, 0);
    int per = 0;
    KeySym* old = XGetKeyboardMapping(peer_, kc, 1, &per);
    saved.emplace_back(kc, std::vector<KeySym>(old, old + per));
    XFree(old);
    KeySym syms[4] = {k.latin, k.latinUpper, k.cyr, k.cyrUpper};
    XChangeKeyboardMapping(peer_, kc, 4, syms, 1);
  }
  XSync(peer_, False);
  struct Restore {
    Display* d;
    std::vector<std::pair<KeyCode, std::vector<KeySym>>>* s;
    ~Restore() {
      XkbLockGroup(d, XkbUseCoreKbd, 0);
      for (auto& [kc, syms] : *s) XChangeKeyboardMapping(d, kc, static_cast<int>(syms.size()), syms.data(), 1);
      XSync(d, False);
    }
  } restore{peer_, &saved};

  Install();
  HWND h = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 200, 200, 300, 200, nullptr, "Input");
  ASSERT_TRUE(Pump([&] { return ScreenMatchesBuffer(h, nullptr) && GetActiveWindow() == h; }));
  // the keyboard follows the focus or, with no window manager, the pointer: give it both
  POINT c{30, 40};
  ClientToScreen(h, &c);
  int screen = DefaultScreen(peer_);
  XTestFakeMotionEvent(peer_, screen, c.x, c.y, 0);
  XTestFakeButtonEvent(peer_, 1, True, 0);
  XTestFakeButtonEvent(peer_, 1, False, 0);
  XFlush(peer_);
  ASSERT_TRUE(Pump([&] { return gRec.mouse.size() >= 2; }));
  EXPECT_EQ(gRec.mouse[0], static_cast<UINT>(WM_LBUTTONDOWN));
  EXPECT_EQ(gRec.mouse[1], static_cast<UINT>(WM_LBUTTONUP));
  EXPECT_EQ(gRec.mousePts[0].x, 30);
  EXPECT_EQ(gRec.mousePts[0].y, 40);

  XkbLockGroup(peer_, XkbUseCoreKbd, 1);
  XSync(peer_, False);
  auto tap = [&](KeySym ks) {
    KeyCode kc = XKeysymToKeycode(peer_, ks);
    XTestFakeKeyEvent(peer_, kc, True, 0);
    XTestFakeKeyEvent(peer_, kc, False, 0);
  };
  KeyCode shift = XKeysymToKeycode(peer_, XK_Shift_L);
  XTestFakeKeyEvent(peer_, shift, True, 0);
  tap(XK_g);
  XTestFakeKeyEvent(peer_, shift, False, 0);
  for (KeySym ks : {XK_h, XK_b, XK_d, XK_t, XK_n, XK_1}) tap(ks);
  XFlush(peer_);
  std::u32string want = U"Привет1";
  EXPECT_TRUE(Pump([&] { return gRec.chars.size() >= want.size(); }));
  EXPECT_EQ(gRec.chars, want);
  // the keys keep their Latin names, as on the platform
  EXPECT_NE(std::find(gRec.keyDowns.begin(), gRec.keyDowns.end(), static_cast<WPARAM>('G')), gRec.keyDowns.end());
  EXPECT_NE(std::find(gRec.keyDowns.begin(), gRec.keyDowns.end(), static_cast<WPARAM>(VK_SHIFT)), gRec.keyDowns.end());
  EXPECT_EQ(GetKeyboardLayout(0), HKL_RU);
}

TEST_F(X11Test, ClipboardTextSurvivesARoundTripThroughTheClipboardSelection) {
  Install();
  HWND h = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 700, 400, 200, 120, nullptr, "Clip");
  Pump([&] { return ScreenMatchesBuffer(h, nullptr); });
  Atom clipboard = XInternAtom(peer_, "CLIPBOARD", False), utf8 = XInternAtom(peer_, "UTF8_STRING", False);
  Atom prop = XInternAtom(peer_, "PEER_PROP", False);
  ::Window peerWin = XCreateSimpleWindow(peer_, DefaultRootWindow(peer_), 0, 0, 1, 1, 0, 0, 0);

  // ours to theirs
  const std::string ours = "Копия базы «Склад» 2026";
  ASSERT_TRUE(OpenClipboard(h));
  EmptyClipboard();
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, ours.size() + 1);
  std::memcpy(GlobalLock(g), ours.c_str(), ours.size() + 1);
  GlobalUnlock(g);
  SetClipboardData(CF_TEXT, g);
  CloseClipboard();
  EXPECT_TRUE(Pump(winapi::X11BackendSettled));
  // What the other program gets when it asks for the clipboard in a form.
  auto fetch = [&](Atom target) {
    XConvertSelection(peer_, clipboard, target, prop, peerWin, CurrentTime);
    XFlush(peer_);
    std::string got;
    bool notified = false;
    EXPECT_TRUE(Pump([&] { return notified; }, 3000, [&] {
      while (XPending(peer_)) {
        XEvent ev;
        XNextEvent(peer_, &ev);
        if (ev.type != SelectionNotify || ev.xselection.property == None) continue;
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        XGetWindowProperty(peer_, peerWin, prop, 0, 65536, True, AnyPropertyType, &type, &format, &count, &after, &data);
        if (data) {
          got.assign(reinterpret_cast<char*>(data), count);
          XFree(data);
        }
        notified = true;
      }
    }));
    return got;
  };
  EXPECT_EQ(fetch(utf8), ours);

  // files of ours: a list of files too, in both forms file managers ask for
  const std::string uris = FileUrisFromPaths({"/tmp/a b.fbk", "/tmp/ф.gbk"});
  ASSERT_TRUE(OpenClipboard(h));
  EmptyClipboard();
  for (auto [format, bytes] : {std::pair<UINT, std::string>{RegisterClipboardFormat(CFSTR_URILIST), uris},
                               std::pair<UINT, std::string>{CF_TEXT, "/tmp/a b.fbk\n/tmp/ф.gbk"}}) {
    HGLOBAL d = GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1);
    std::memcpy(GlobalLock(d), bytes.c_str(), bytes.size() + 1);
    GlobalUnlock(d);
    SetClipboardData(format, d);
  }
  CloseClipboard();
  EXPECT_TRUE(Pump(winapi::X11BackendSettled));
  for (auto [target, expected] : {std::pair<const char*, std::string>{"text/uri-list", uris},
                                  std::pair<const char*, std::string>{"x-special/gnome-copied-files",
                                                                      "copy\nfile:///tmp/a%20b.fbk\nfile:///tmp/%D1%84.gbk"}}) {
    EXPECT_EQ(fetch(XInternAtom(peer_, target, False)), expected) << target;
  }

  // theirs to ours (the other program answers on a thread of its own: a paste waits for its answer)
  const std::string theirs = "Ёлка: SELECT * FROM BACKUPS";
  x11peer::ClipboardOwner other(display_);
  ASSERT_TRUE(other.Ok());
  other.Copy(theirs);
  std::string pasted;
  EXPECT_TRUE(Pump([&] { return (pasted = PastedText()) == theirs; }, 3000)) << pasted;
  XDestroyWindow(peer_, peerWin);
}

// A holder the program gave up waiting for answers late, after another program took the clipboard: its
// answer is not taken for the answer to the next read, nor does it leave that read's own answer behind
// to be taken by the read after.
TEST_F(X11Test, ALateAnswerOfAHolderGivenUpOnIsNotTheNextReadsAnswer) {
  Install();
  HWND h = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 700, 400, 200, 120, nullptr, "Late answer");
  ASSERT_TRUE(Pump([&] { return GetActiveWindow() == h && ScreenMatchesBuffer(h, nullptr); }));
  x11peer::ClipboardOwner slow(display_), now(display_);
  ASSERT_TRUE(slow.Ok() && now.Ok());
  slow.Copy("старое", x11peer::ClipboardOwner::kHung);
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));  // waited for in vain; the request stays with it
  now.Copy("новое");
  slow.Recover("старое");  // its answer is on its way to us before the next read asks
  for (int i = 0; i < 3; ++i) EXPECT_EQ(PastedText(), "новое") << "read " << i;
}

// Text copied in another program while ours keeps the keyboard is what a paste takes, and what the edit
// menu offers: the clipboard's holder is asked at the read, not when a window of ours takes the focus. A
// holder without text offers nothing; a hung one is waited for a bounded time once in a user action, and
// not again in that action.
TEST_F(X11Test, AReadOfTheClipboardAsksTheProgramThatHoldsItAtTheRead) {
  Install();
  HWND h = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 700, 400, 200, 120, nullptr, "Paste");
  HWND edit = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 10, 10, 160, 24, h, nullptr, nullptr, nullptr);
  ASSERT_NE(edit, nullptr);
  ASSERT_TRUE(Pump([&] { return GetActiveWindow() == h && ScreenMatchesBuffer(h, nullptr); }));
  SetFocus(edit);
  x11peer::ClipboardOwner other(display_);
  ASSERT_TRUE(other.Ok());
  char text[128] = {};
  // Each copy is read at once, with no event of ours handled in between: the focus never moved.
  for (const char* copied : {"первая копия", "вторая копия"}) {
    SCOPED_TRACE(copied);
    other.Copy(copied);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(PastedText(), copied);
    SetWindowText(edit, "");
    SendMessage(edit, WM_PASTE, 0, 0);
    GetWindowText(edit, text, sizeof text);
    EXPECT_EQ(std::string(text), copied);
  }
  EXPECT_EQ(GetFocus(), edit);

  // A holder with no text (a picture, say): nothing to paste.
  other.Copy("", x11peer::ClipboardOwner::kNoText);
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  SetWindowText(edit, "до");
  SendMessage(edit, WM_PASTE, 0, 0);
  GetWindowText(edit, text, sizeof text);
  EXPECT_EQ(std::string(text), "до");

  // A hung holder: the first read of an action waits for it a bounded time, and the next reads of that
  // action do not wait again.
  other.Copy("не дождаться", x11peer::ClipboardOwner::kHung);
  std::chrono::steady_clock::duration first{}, next{};
  InOneAction([&] {
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    first = std::chrono::steady_clock::now() - t0;
    const auto t1 = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(PastedText(), "");
    next = std::chrono::steady_clock::now() - t1;
  });
  EXPECT_LT(first, std::chrono::seconds(10));
  EXPECT_LT(next, std::chrono::milliseconds(2000)) << "a hung holder was waited for again";
  EXPECT_GE(other.Requests(), 1);
  // Once it answers, its text comes in, and it is asked at the reads again.
  other.Recover("дождались");
  EXPECT_TRUE(Pump([&] { return PastedText() == "дождались"; }, 5000));
  other.Copy("после");
  EXPECT_EQ(PastedText(), "после");
  // One opening of the clipboard asks once: a block it handed out stays while it is open.
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE narrow = GetClipboardData(CF_TEXT);
  EXPECT_NE(GetClipboardData(CF_UNICODETEXT), nullptr);
  const char* kept = narrow ? static_cast<const char*>(GlobalLock(narrow)) : nullptr;
  EXPECT_NE(kept, nullptr) << "a block handed out was freed while the clipboard was open";
  if (kept) {
    EXPECT_EQ(std::string(kept), "после");
    GlobalUnlock(narrow);
  }
  CloseClipboard();

  // Ours again after a copy of ours: no one else is asked.
  const int asked = other.Requests();
  SetWindowText(edit, "наше");
  SendMessage(edit, EM_SETSEL, 0, -1);
  SendMessage(edit, WM_COPY, 0, 0);
  EXPECT_EQ(PastedText(), "наше");
  EXPECT_EQ(other.Requests(), asked);
  DestroyWindow(h);
}

// ---- the clipboard against other programs that hold it ------------------------------------------------

namespace {

// Puts text on our clipboard as a copy in the program does.
void CopyText(HWND owner, const std::string& text) {
  ASSERT_TRUE(OpenClipboard(owner));
  EmptyClipboard();
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  std::memcpy(GlobalLock(g), text.c_str(), text.size() + 1);
  GlobalUnlock(g);
  SetClipboardData(CF_TEXT, g);
  CloseClipboard();
}

// The names of the properties of a window that the program's reads of the clipboard ask answers into.
std::vector<std::string> ReadPropertiesOn(Display* d, ::Window w) {
  std::vector<std::string> names;
  int n = 0;
  Atom* atoms = XListProperties(d, w, &n);
  for (int i = 0; i < n; ++i) {
    char* name = XGetAtomName(d, atoms[i]);
    if (name && std::string(name).rfind("VORN_CLIPBOARD_READ_", 0) == 0) names.emplace_back(name);
    if (name) XFree(name);
  }
  if (atoms) XFree(atoms);
  return names;
}

// Lines of about the size given, ended by LF as another program's text is.
std::string LongLfText(size_t bytes) {
  std::string out;
  for (int i = 0; out.size() < bytes; ++i) out += "строка " + std::to_string(i) + " текста из другой программы\n";
  return out;
}

std::string WithCrLf(const std::string& lf) {
  std::string out;
  for (char c : lf) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace

// What another program gets when it asks for our clipboard in a form, taken in pieces when it comes so.
std::string X11Test::FetchAsOtherProgram(const char* target) {
  Atom clipboard = XInternAtom(peer_, "CLIPBOARD", False), incr = XInternAtom(peer_, "INCR", False);
  Atom prop = XInternAtom(peer_, "PEER_PROP", False);
  XSetWindowAttributes a{};
  a.event_mask = PropertyChangeMask;
  ::Window w = XCreateWindow(peer_, DefaultRootWindow(peer_), 0, 0, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                             CWEventMask, &a);
  XConvertSelection(peer_, clipboard, XInternAtom(peer_, target, False), prop, w, CurrentTime);
  XFlush(peer_);
  std::string got;
  bool answered = false, pieces = false, done = false;
  auto take = [&](bool piece) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    XGetWindowProperty(peer_, w, prop, 0, 1 << 24, True, AnyPropertyType, &type, &format, &count, &after, &data);
    if (!piece && type == incr) {
      pieces = true;
    } else if (data) {
      got.append(reinterpret_cast<char*>(data), count);
      if (!pieces || count == 0) done = true;
    } else if (type == None) {
      done = !pieces;
    }
    if (data) XFree(data);
    XFlush(peer_);
  };
  EXPECT_TRUE(Pump([&] { return done; }, 10000, [&] {
    while (XPending(peer_)) {
      XEvent ev;
      XNextEvent(peer_, &ev);
      if (ev.type == SelectionNotify && ev.xselection.requestor == w) {
        answered = true;
        if (ev.xselection.property == None) done = true;
        else take(false);
      } else if (ev.type == PropertyNotify && ev.xproperty.window == w && ev.xproperty.state == PropertyNewValue &&
                 answered && pieces) {
        take(true);
      }
    }
  })) << target;
  XDestroyWindow(peer_, w);
  return got;
}

// The program that held the clipboard has ended and nobody holds it: the clipboard is empty, and what was
// taken from that program before is no longer pasted. What the program copies itself is the clipboard
// until another program copies, a picture without text too.
TEST_F(X11Test, AClipboardNobodyHoldsIsEmpty) {
  Install();
  HWND h = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 700, 400, 200, 120, nullptr, "Ended");
  HWND edit = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 10, 10, 160, 24, h, nullptr, nullptr, nullptr);
  ASSERT_TRUE(Pump([&] { return GetActiveWindow() == h && ScreenMatchesBuffer(h, nullptr); }));
  const Atom clipboard = XInternAtom(peer_, "CLIPBOARD", False);
  {
    x11peer::ClipboardOwner ending(display_);
    ASSERT_TRUE(ending.Ok());
    ending.Copy("из программы, что закончилась");
    EXPECT_EQ(PastedText(), "из программы, что закончилась");
  }
  ASSERT_TRUE(Pump([&] { return XGetSelectionOwner(peer_, clipboard) == None; }));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_EQ(PastedText(), "");
  char text[128] = {};
  SetWindowText(edit, "до");
  SendMessage(edit, WM_PASTE, 0, 0);
  GetWindowText(edit, text, sizeof text);
  EXPECT_EQ(std::string(text), "до");

  // A picture copied in the program: the clipboard is the program's, with no text for other programs.
  ASSERT_TRUE(OpenClipboard(h));
  EmptyClipboard();
  HDC dc = GetDC(h);
  SetClipboardData(CF_BITMAP, CreateCompatibleBitmap(dc, 4, 4));
  ReleaseDC(h, dc);
  CloseClipboard();
  EXPECT_NE(XGetSelectionOwner(peer_, clipboard), None);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_EQ(FetchAsOtherProgram("UTF8_STRING"), "");
  DestroyWindow(h);
}

// A holder given up on (no answer in time) answers while a later read waits for the holder of then, into
// the property that read asks into: its answer is not that read's, however many reads came between.
TEST_F(X11Test, AHolderGivenUpOnThatAnswersDuringALaterReadIsNotItsAnswer) {
  Install();
  HWND h = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 700, 400, 200, 120, nullptr, "Stalled");
  ASSERT_TRUE(Pump([&] { return GetActiveWindow() == h && ScreenMatchesBuffer(h, nullptr); }));
  x11peer::ClipboardOwner stalled(display_), now(display_);
  ASSERT_TRUE(stalled.Ok() && now.Ok());
  stalled.Copy("старое", x11peer::ClipboardOwner::kHung);
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));  // waited for in vain
  now.Copy("новое");
  // One read each round; the eighth after the stalled one would ask into the property it was asked into.
  for (int read = 1; read <= 12; ++read) {
    SCOPED_TRACE("read " + std::to_string(read) + " after the stalled one");
    // The holder of now answers once the stalled one has answered into whatever property it was asked.
    now.Copy("новое", x11peer::ClipboardOwner::kHung);
    const int asked = now.Requests();
    std::thread late([&] {
      for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
           now.Requests() == asked && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      if (read == 8) {
        // Its answer is written and announced, and the program has taken it off our window (whether as
        // the answer or as a late one) before the holder of now answers.
        stalled.Recover("старое");
        Display* d = XOpenDisplay(display_);
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
             !ReadPropertiesOn(d, stalled.LastRequestor()).empty() && std::chrono::steady_clock::now() < end;)
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        XCloseDisplay(d);
      }
      now.Recover("новое");
    });
    EXPECT_EQ(PastedText(), "новое");
    late.join();
  }
  EXPECT_TRUE(Pump([&] { return ReadPropertiesOn(peer_, now.LastRequestor()).empty(); }, 3000))
      << ReadPropertiesOn(peer_, now.LastRequestor()).size() << " properties left";
}

// A text longer than its holder sends in one piece comes in pieces (INCR) and is pasted whole, and no
// piece stays on our window. A holder that stops half way is given up on; its later pieces are taken out
// as they come, and it is asked again once it has ended that transfer.
TEST_F(X11Test, ALongTextComesInPiecesAndLeavesNothingBehind) {
  Install();
  HWND h = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 700, 400, 200, 120, nullptr, "Pieces");
  ASSERT_TRUE(Pump([&] { return GetActiveWindow() == h && ScreenMatchesBuffer(h, nullptr); }));
  x11peer::ClipboardOwner big(display_);
  ASSERT_TRUE(big.Ok());
  big.SetPieceBytes(64u << 10);
  const std::string text = LongLfText(1u << 20);
  big.Copy(text);
  const std::string pasted = PastedText();
  EXPECT_EQ(pasted.size(), WithCrLf(text).size());
  EXPECT_TRUE(pasted == WithCrLf(text)) << "the text pasted differs";
  EXPECT_GE(big.Pieces(), 16);
  EXPECT_TRUE(Pump([&] { return big.TransfersEnded() == 1; }, 5000));
  EXPECT_EQ(ReadPropertiesOn(peer_, big.LastRequestor()), std::vector<std::string>{});

  // Two pieces, then silence: no text, in a bounded time, for the rest of that paste too.
  big.SetStallAfter(2);
  const std::string second = LongLfText(600u << 10) + "конец";
  big.Copy(second);
  InOneAction([&] {
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(PastedText(), "");
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
    EXPECT_EQ(PastedText(), "");
  });
  EXPECT_EQ(big.Requests(), 2) << "a holder given up on was asked again in the same paste";
  // It goes on: the rest of that transfer is taken out as it comes, and nothing of it stays.
  big.GoOn();
  EXPECT_TRUE(Pump([&] { return big.TransfersEnded() == 2; }, 10000));
  EXPECT_TRUE(Pump([&] { return ReadPropertiesOn(peer_, big.LastRequestor()).empty(); }, 3000));
  EXPECT_EQ(PastedText(), WithCrLf(second));
  DestroyWindow(h);
}

// Other programs' text has LF line ends and may hold any bytes; the program's has CR LF and is UTF-8. A
// paste takes each line as a line (a memo shows them so), each byte outside UTF-8 as U+FFFD, and Latin-1
// text as its characters; what the program copies goes out with LF line ends, in pieces when long.
TEST_F(X11Test, TextCrossesTheClipboardWithEachSidesLineEndsAndOnlyAsUtf8) {
  Install();
  HWND h = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 700, 400, 300, 200, nullptr, "Line ends");
  HWND memo = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL, 10, 10, 260, 150, h,
                             nullptr, nullptr, nullptr);
  ASSERT_TRUE(Pump([&] { return GetActiveWindow() == h && ScreenMatchesBuffer(h, nullptr); }));
  x11peer::ClipboardOwner other(display_);
  ASSERT_TRUE(other.Ok());
  struct Case {
    const char* what;
    std::string theirs;
    x11peer::ClipboardOwner::Mode mode;
    std::string pasted;
  } cases[] = {
      {"LF line ends", "user_name=SYSDBA\npassword=masterkey\nrole=\n", x11peer::ClipboardOwner::kServes,
       "user_name=SYSDBA\r\npassword=masterkey\r\nrole=\r\n"},
      {"mixed line ends", "a\r\nb\rc\n\nd", x11peer::ClipboardOwner::kServes, "a\r\nb\r\nc\r\n\r\nd"},
      {"bytes outside UTF-8", "a\xFF" "b\xC0\x8D" "c\xD0", x11peer::ClipboardOwner::kServes,
       "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD" "c\xEF\xBF\xBD"},
      {"a character U+FFFD of its own", "\xEF\xBF\xBD", x11peer::ClipboardOwner::kServes, "\xEF\xBF\xBD"},
      {"Latin-1 only", "caf\xE9\nna\xEFve", x11peer::ClipboardOwner::kLatin1, "caf\xC3\xA9\r\nna\xC3\xAFve"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    other.Copy(c.theirs, c.mode);
    EXPECT_EQ(PastedText(), c.pasted);
  }
  // In a memo each line of another program's text is a line of its own.
  other.Copy("первая\nвторая\nтретья");
  SetFocus(memo);
  SendMessage(memo, WM_PASTE, 0, 0);
  EXPECT_EQ(SendMessage(memo, EM_GETLINECOUNT, 0, 0), 3);
  char line[64] = {};
  *reinterpret_cast<WORD*>(line) = sizeof line;
  line[SendMessage(memo, EM_GETLINE, 1, reinterpret_cast<LPARAM>(line))] = 0;
  EXPECT_EQ(std::string(line), "вторая");

  // Ours: copied out of the memo with its CR LF, taken by other programs with LF.
  SendMessage(memo, EM_SETSEL, 0, -1);
  SendMessage(memo, WM_COPY, 0, 0);
  EXPECT_TRUE(Pump(winapi::X11BackendSettled));
  EXPECT_EQ(FetchAsOtherProgram("UTF8_STRING"), "первая\nвторая\nтретья");
  CopyText(h, "caf\xC3\xA9\r\n\xD0\xB6");
  EXPECT_EQ(FetchAsOtherProgram("STRING"), "caf\xE9\n?");
  // A long text of ours goes in pieces.
  const std::string lf = LongLfText(1u << 20);
  CopyText(h, WithCrLf(lf));
  const std::string fetched = FetchAsOtherProgram("UTF8_STRING");
  EXPECT_EQ(fetched.size(), lf.size());
  EXPECT_TRUE(fetched == lf) << "the long text taken differs";
  DestroyWindow(h);
}

TEST_F(X11Test, PostMessageFromAnotherThreadWakesTheWaitingLoop) {
  Install();
  HWND h = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 50, 500, 150, 100, nullptr, "Wake");
  Pump([&] { return ScreenMatchesBuffer(h, nullptr); });
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  std::thread worker([h] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    PostMessage(h, WM_APP + 7, 0, 0);
  });
  // The wait's own limit is a minute: only the post can end it sooner, however slow the machine.
  constexpr DWORD kLimitMs = 60000;
  auto start = std::chrono::steady_clock::now();
  bool got = false;
  while (!got && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(2 * kLimitMs)) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kLimitMs, QS_ALLINPUT);
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
      if (m.message == WM_APP + 7) got = true;
  }
  auto waited = std::chrono::steady_clock::now() - start;
  worker.join();
  EXPECT_TRUE(got);
  EXPECT_LT(waited, std::chrono::milliseconds(kLimitMs / 2)) << "the post did not wake the wait";
}

}  // namespace

// ---- XDND ------------------------------------------------------------------------------------------------

namespace {

class LoggingTarget : public IDropTarget {
public:
  HRESULT DragEnter(IDataObject* data, DWORD, POINT pt, DWORD* effect) override {
    std::string formats;
    for (const std::string& f : data->Formats()) formats += " " + f;
    Log.push_back("enter" + formats + " at " + std::to_string(pt.x) + "," + std::to_string(pt.y));
    *effect &= DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT DragOver(DWORD, POINT, DWORD* effect) override {
    *effect &= DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT DragLeave() override {
    Log.push_back("leave");
    return S_OK;
  }
  HRESULT Drop(IDataObject* data, DWORD, POINT, DWORD* effect) override {
    std::string bytes;
    data->GetData(CFSTR_URILIST, bytes);
    Log.push_back("drop " + bytes);
    *effect &= DROPEFFECT_COPY;
    return S_OK;
  }
  std::vector<std::string> Log;
};

class HoldSource : public IDropSource {
public:
  HRESULT QueryContinueDrag(BOOL escape, DWORD keys) override {
    looping = true;
    if (escape) return DRAGDROP_S_CANCEL;
    return (keys & (MK_LBUTTON | MK_RBUTTON)) ? S_OK : DRAGDROP_S_DROP;
  }
  HRESULT GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
  // The drag's loop runs (it has asked the source whether to go on).
  std::atomic<bool> looping{false};
};

// A target that notes the keys and effects each call brings, and takes every drop as a copy.
class KeysTarget : public IDropTarget {
public:
  HRESULT DragEnter(IDataObject*, DWORD keys, POINT, DWORD* effect) override { return Note("enter", keys, effect); }
  HRESULT DragOver(DWORD keys, POINT, DWORD* effect) override { return Note("over", keys, effect); }
  HRESULT DragLeave() override {
    Log.push_back("leave");
    return S_OK;
  }
  HRESULT Drop(IDataObject* data, DWORD keys, POINT, DWORD* effect) override {
    data->GetData(CFSTR_URILIST, Bytes);
    return Note("drop", keys, effect);
  }
  std::vector<std::string> Log;
  std::string Bytes;

private:
  HRESULT Note(const char* what, DWORD keys, DWORD* effect) {
    std::string line = std::string(what) + ((keys & MK_RBUTTON) ? " right" : "") + ((keys & MK_LBUTTON) ? " left" : "");
    for (auto [e, name] : {std::pair<DWORD, const char*>{DROPEFFECT_COPY, " copy"}, {DROPEFFECT_MOVE, " move"},
                           {DROPEFFECT_LINK, " link"}})
      if (*effect & e) line += name;
    if (Log.empty() || Log.back() != line) Log.push_back(line);
    *effect &= DROPEFFECT_COPY;
    return S_OK;
  }
};

// A list of files of about the size given, to travel in pieces.
std::string LongUriList(size_t bytes) {
  std::string out;
  for (int i = 0; out.size() < bytes; ++i) out += "file:///tmp/%D0%BE%D1%82%D1%87%D1%91%D1%82-" + std::to_string(i) + ".fbk\r\n";
  return out;
}

// Our drag from the window at `from` to the root point `to` with the button given, while another
// connection moves the pointer, lets go, and steps the other program's window until it has the data.
HRESULT DragWithButton(const char* display, x11peer::XdndTarget& foreign, int button, POINT from, POINT to,
                       IDataObject& data, DWORD okEffects, DWORD& effect, Display* peer,
                       const std::function<bool(const std::function<bool()>&)>& pump) {
  XTestFakeMotionEvent(peer, DefaultScreen(peer), from.x, from.y, 0);
  XTestFakeButtonEvent(peer, static_cast<unsigned>(button), True, 0);
  XFlush(peer);
  if (!pump([&] { return GetKeyState(button == 3 ? VK_RBUTTON : VK_LBUTTON) < 0; })) return E_UNEXPECTED;
  HoldSource source;
  std::thread driver([&] {
    Display* d = XOpenDisplay(display);
    // Steps the other program until `done` holds; a failure names what did not come.
    auto stepUntil = [&](const char* what, const std::function<bool()>& done) {
      for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);;) {
        foreign.Step();
        if (done()) return;
        if (std::chrono::steady_clock::now() > end) {
          ADD_FAILURE() << "waited in vain for " << what;
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    };
    auto positions = [&] {
      return std::count_if(foreign.Log().begin(), foreign.Log().end(),
                           [](const std::string& line) { return line.rfind("position ", 0) == 0; });
    };
    // A hand moves on once it sees the drag follow: the drag has begun, the other program heard where it is.
    stepUntil("our drag's loop", [&] { return source.looping.load(); });
    XTestFakeMotionEvent(d, DefaultScreen(d), to.x, to.y, 0);
    XFlush(d);
    stepUntil("the drag's position over the other program's window", [&] { return positions() >= 1; });
    XTestFakeMotionEvent(d, DefaultScreen(d), to.x + 2, to.y + 2, 0);
    XFlush(d);
    stepUntil("the drag's next position", [&] { return positions() >= 2; });
    XTestFakeButtonEvent(d, static_cast<unsigned>(button), False, 0);
    XFlush(d);
    stepUntil("the dropped data", [&] { return foreign.GotData(); });
    XCloseDisplay(d);
  });
  const HRESULT hr = DoDragDrop(&data, &source, okEffects, &effect);
  driver.join();
  return hr;
}

}  // namespace

HWND X11Test::ShowDropWindow(IDropTarget* target) {
  Install();
  HWND h = Create(WS_POPUP | WS_VISIBLE, 0, 100, 100, 200, 150);
  EXPECT_TRUE(Pump([&] { return RootPixel(150, 150) == Rgb(gColor); }));
  EXPECT_EQ(RegisterDragDrop(h, target), S_OK);
  return h;
}

X11Test::ForeignDrop X11Test::DropOnForeign(const char* action, bool proxy, int button, const std::string& bytes,
                                            DWORD okEffects) {
  ForeignDrop out;
  Install();
  HWND h = Create(WS_POPUP | WS_VISIBLE, 0, 100, 100, 200, 150);
  EXPECT_TRUE(Pump([&] { return RootPixel(150, 150) == Rgb(gColor); }));
  x11peer::XdndTarget foreign(display_, 420, 100, 150, 100, CFSTR_URILIST, action, proxy);
  EXPECT_TRUE(foreign.Ok());
  EXPECT_TRUE(Pump([&] { return foreign.Shown(); }));
  TMemoryDataObject data(CFSTR_URILIST, bytes);
  out.hr = DragWithButton(display_, foreign, button, POINT{150, 150}, POINT{480, 140}, data, okEffects, out.effect,
                          peer_, [&](const std::function<bool()>& done) { return Pump(done); });
  out.log = foreign.Log();
  out.data = foreign.Data();
  DestroyWindow(h);
  return out;
}

namespace {

}  // namespace

TEST_F(X11Test, AnotherProgramDropsFilesOnARegisteredWindow) {
  LoggingTarget target;
  ShowDropWindow(&target);
  x11peer::XdndSource source(display_);
  ASSERT_TRUE(source.Ok());
  const std::string uris = "file:///tmp/a%20b/%D1%84.txt\r\n";
  source.Start(150, 160, CFSTR_URILIST, uris, "copy");
  EXPECT_TRUE(Pump([&] { return !source.Step(); }, 5000)) << source.Error();
  EXPECT_TRUE(source.Accepted());
  EXPECT_TRUE(source.Finished());
  EXPECT_EQ(source.FinishedAction(), "copy");
  EXPECT_EQ(target.Log, (std::vector<std::string>{"enter text/uri-list at 150,160", "drop " + uris}));
}

TEST_F(X11Test, AnotherProgramsDragOfANewerVersionIsNotTaken) {
  KeysTarget target;
  ShowDropWindow(&target);
  x11peer::XdndSource source(display_);
  source.Start(150, 160, CFSTR_URILIST, "file:///tmp/x\r\n", "copy", 6);
  // Version 6 may mean anything: no status comes, and the target hears nothing. The program has taken in
  // the drag's messages (a round trip) and whatever it answered has reached the source.
  EXPECT_TRUE(Pump(winapi::X11BackendSettled, 3000, [&] { source.Step(); }));
  source.Step();
  EXPECT_FALSE(source.Accepted());
  EXPECT_TRUE(target.Log.empty());
  // The same drag of version 5 is taken.
  x11peer::XdndSource five(display_);
  five.Start(150, 160, CFSTR_URILIST, "file:///tmp/x\r\n", "copy", 5);
  EXPECT_TRUE(Pump([&] { return !five.Step(); }, 5000)) << five.Error();
  EXPECT_EQ(five.FinishedAction(), "copy");
}

TEST_F(X11Test, AnotherProgramsDragThatAsksReachesTheTargetAsARightButtonDrag) {
  KeysTarget target;
  ShowDropWindow(&target);
  x11peer::XdndSource source(display_);
  source.Start(150, 160, CFSTR_URILIST, "file:///tmp/x\r\n", "ask", 5, {"copy", "move"});
  EXPECT_TRUE(Pump([&] { return !source.Step(); }, 5000)) << source.Error();
  // The effects offered are the source's list; the status says the user will be asked; the drop comes
  // with the right button as a drag of ours with that button would.
  EXPECT_EQ(source.StatusAction(), "ask");
  EXPECT_EQ(source.FinishedAction(), "copy");
  EXPECT_EQ(target.Log, (std::vector<std::string>{"enter right copy move", "drop right copy move"}));
}

TEST_F(X11Test, AnotherProgramsLongListComesInPieces) {
  KeysTarget target;
  ShowDropWindow(&target);
  x11peer::XdndSource source(display_);
  source.SetPieceBytes(64 * 1024);
  const std::string uris = LongUriList(1000000);
  source.Start(150, 160, CFSTR_URILIST, uris, "copy");
  EXPECT_TRUE(Pump([&] { return !source.Step(); }, 10000)) << source.Error();
  EXPECT_EQ(source.FinishedAction(), "copy");
  EXPECT_GE(source.Pieces(), 16);
  EXPECT_EQ(target.Bytes.size(), uris.size());
  EXPECT_TRUE(target.Bytes == uris);
}

namespace {

// Shortens the time a drop may go without a new piece, for one test.
struct DropStallTimeout {
  explicit DropStallTimeout(unsigned ms) : before(winapi::SetX11DropStallTimeout(ms)) {}
  ~DropStallTimeout() { winapi::SetX11DropStallTimeout(before); }
  unsigned before;
};

}  // namespace

TEST_F(X11Test, AnotherProgramsDropThatStopsHalfWayIsEndedAsRefused) {
  KeysTarget target;
  ShowDropWindow(&target);
  DropStallTimeout stall(1000);
  x11peer::XdndSource source(display_);
  source.SetPieceBytes(64 * 1024);
  source.SetStallAfter(2);
  source.Start(150, 160, CFSTR_URILIST, LongUriList(1000000), "copy");
  // The source hears that nothing was done; the target hears the drag leave and no drop.
  EXPECT_TRUE(Pump([&] { return !source.Step(); }, 10000)) << source.Error();
  EXPECT_TRUE(source.Finished());
  EXPECT_EQ(source.FinishedAction(), "none");
  EXPECT_EQ(source.Pieces(), 2);
  EXPECT_TRUE(Pump([&] { return !target.Log.empty() && target.Log.back() == "leave"; }));
  EXPECT_TRUE(target.Bytes.empty());
}

TEST_F(X11Test, LatePiecesOfAStalledDropDoNotReachTheNextOne) {
  KeysTarget target;
  ShowDropWindow(&target);
  x11peer::XdndSource stalled(display_);
  {
    DropStallTimeout stall(1000);
    stalled.SetPieceBytes(64 * 1024);
    stalled.SetStallAfter(1);
    stalled.Start(150, 160, CFSTR_URILIST, LongUriList(200000), "copy");
    ASSERT_TRUE(Pump([&] { return !stalled.Step(); }, 10000)) << stalled.Error();
    EXPECT_EQ(stalled.FinishedAction(), "none");
  }
  // The next program's list in pieces; while it comes, the stalled one writes where its pieces went.
  x11peer::XdndSource next(display_);
  next.SetPieceBytes(16 * 1024);
  const std::string uris = LongUriList(300000);
  next.Start(150, 160, CFSTR_URILIST, uris, "copy");
  bool late = false;
  EXPECT_TRUE(Pump([&] {
    if (!late && next.Pieces() >= 2) late = stalled.WriteLatePiece("file:///tmp/late\r\n");
    return !next.Step();
  }, 10000)) << next.Error();
  EXPECT_TRUE(late);
  EXPECT_EQ(next.FinishedAction(), "copy");
  EXPECT_EQ(target.Bytes.size(), uris.size());
  EXPECT_TRUE(target.Bytes == uris);
}

// A second program drags over our window while the first one's drop is still coming in pieces: the first
// hears at once that nothing was done (not after the stall time), and the second's drop is taken whole.
TEST_F(X11Test, ASecondProgramsDragEndsTheFirstOnesDropWithNoAction) {
  KeysTarget target;
  ShowDropWindow(&target);
  DropStallTimeout stall(60000);
  x11peer::XdndSource first(display_);
  first.SetPieceBytes(16 * 1024);
  first.SetStallAfter(1);
  first.Start(150, 160, CFSTR_URILIST, LongUriList(200000), "copy");
  ASSERT_TRUE(Pump([&] { first.Step(); return first.Pieces() == 1; }, 5000)) << first.Error();
  ASSERT_TRUE(Pump(winapi::X11BackendSettled, 3000, [&] { first.Step(); }));
  first.Step();
  ASSERT_FALSE(first.Finished());
  x11peer::XdndSource second(display_);
  second.SetPieceBytes(16 * 1024);
  const std::string uris = LongUriList(100000);
  second.Start(150, 160, CFSTR_URILIST, uris, "copy");
  EXPECT_TRUE(Pump([&] { return first.Finished(); }, 3000, [&] { first.Step(); second.Step(); }));
  EXPECT_EQ(first.FinishedAction(), "none");
  EXPECT_EQ(first.Pieces(), 1);
  EXPECT_TRUE(Pump([&] { first.Step(); return !second.Step(); }, 10000)) << second.Error();
  EXPECT_EQ(second.FinishedAction(), "copy");
  std::string log;
  for (const std::string& line : target.Log) log += line + "; ";
  EXPECT_TRUE(target.Bytes == uris) << target.Bytes.size() << ": " << log;
}

// A second program's drag replaces the first one's over our window: the first program, whose button is
// still down, hears at its next position that it is over nothing that takes it, and when it drops all the
// same it hears at once that nothing was done (not after its own time-out); the second's drop is taken.
// A drag replaced between its position and our answer hears the refusal too.
TEST_F(X11Test, ADragAnotherProgramReplacedHearsRefusalsAtItsPositionsAndItsDrop) {
  LoggingTarget target;
  ShowDropWindow(&target);
  x11peer::XdndSource first(display_), second(display_);
  first.HoldDrop();
  first.Start(150, 160, CFSTR_URILIST, "file:///tmp/first\r\n", "copy");
  ASSERT_TRUE(Pump([&] { first.Step(); return first.Statuses() == 1; })) << first.Error();
  ASSERT_TRUE(first.Accepted());
  second.Start(150, 160, CFSTR_URILIST, "file:///tmp/second\r\n", "copy");
  ASSERT_TRUE(Pump([&] { second.Step(); return second.Accepted(); })) << second.Error();
  first.MoveTo(152, 162);
  EXPECT_TRUE(Pump([&] { first.Step(); return first.Statuses() == 2; }));
  EXPECT_FALSE(first.Accepted());
  first.DropNow();
  EXPECT_TRUE(Pump([&] { second.Step(); return !first.Step(); }));
  EXPECT_TRUE(first.Finished());
  EXPECT_EQ(first.FinishedAction(), "none");
  EXPECT_TRUE(Pump([&] { return !second.Step(); }, 5000)) << second.Error();
  EXPECT_EQ(second.FinishedAction(), "copy");
  ASSERT_FALSE(target.Log.empty());
  EXPECT_EQ(target.Log.back(), "drop file:///tmp/second\r\n");
  // Both drags come before the loop takes either: the first one's position is answered after the second
  // one entered.
  x11peer::XdndSource third(display_), fourth(display_);
  third.HoldDrop();
  third.Start(150, 160, CFSTR_URILIST, "file:///tmp/third\r\n", "copy");
  fourth.Start(150, 160, CFSTR_URILIST, "file:///tmp/fourth\r\n", "copy");
  EXPECT_TRUE(Pump([&] { third.Step(); return third.Statuses() == 1; }));
  EXPECT_FALSE(third.Accepted());
  EXPECT_TRUE(Pump([&] { return !fourth.Step(); }, 5000)) << fourth.Error();
  EXPECT_EQ(fourth.FinishedAction(), "copy");
}

// However many programs drop on us, the drops' transfers intern no atoms of their own in the X server (its
// atoms live as long as the server).
// Every drop is taken, and takes no new atom. The first list in pieces comes on a machine that ran nothing
// for longer than the stall time right after the program took a piece (neither the program nor the
// source): the source has not stopped, and the drop is taken all the same.
TEST_F(X11Test, DropsInternABoundedSetOfAtoms) {
  KeysTarget target;
  ShowDropWindow(&target);
  DropStallTimeout stall(1000);
  bool paused = false;
  auto drop = [&](size_t bytes) {
    x11peer::XdndSource source(display_);
    source.SetPieceBytes(16 * 1024);
    source.Start(150, 160, CFSTR_URILIST, LongUriList(bytes), "copy");
    if (bytes > 16 * 1024 && !paused) {
      paused = true;
      EXPECT_TRUE(Pump([&] { return !source.Step() || source.Pieces() >= 1; }, 10000)) << source.Error();
      Pump([] { return false; }, 100);  // the program takes the piece; the source is not stepped
      std::this_thread::sleep_for(std::chrono::seconds(3));
    }
    EXPECT_TRUE(Pump([&] { return !source.Step(); }, 10000)) << source.Error();
    // What the target said, when it did not take the drop: a refused position, or the drop ended with no
    // action (and how far its bytes came).
    std::string log;
    for (const std::string& line : target.Log) log += line + "; ";
    EXPECT_EQ(source.FinishedAction(), "copy")
        << bytes << " bytes: " << (source.Finished() ? "finished with no action" : "no XdndFinished: " + source.Error())
        << "; last status " << source.StatusAction() << "; pieces sent " << source.Pieces() << "; target: " << log;
  };
  drop(100);
  // A new atom's number is one past the last one made: the count of atoms made between two probes.
  const std::string probe = "VORN_TEST_ATOM_PROBE_" + std::to_string(getpid()) + "_";
  const Atom before = XInternAtom(peer_, (probe + "A").c_str(), False);
  for (int i = 0; i < 12; ++i) drop(i % 2 ? 100 : 60000);
  const Atom after = XInternAtom(peer_, (probe + "B").c_str(), False);
  EXPECT_EQ(after - before, 1u);
}

TEST_F(X11Test, OurDragGoesThroughTheTargetsProxy) {
  // The other program's window takes drops only through its proxy.
  const ForeignDrop d = DropOnForeign("copy", true, 1, "file:///tmp/x\r\n", DROPEFFECT_COPY);
  EXPECT_EQ(d.hr, DRAGDROP_S_DROP);
  EXPECT_EQ(d.effect, DROPEFFECT_COPY);
  ASSERT_GE(d.log.size(), 4u);
  EXPECT_EQ(d.log.front(), "enter text/uri-list");
  EXPECT_EQ(d.log[1], "position 480,140 copy");
  EXPECT_EQ(d.log.back(), "data file:///tmp/x\r\n");
  // Every message named the window under the pointer, not the proxy it went through.
  EXPECT_EQ(std::count(d.log.begin(), d.log.end(), "not for the target window"), 0);
}

TEST_F(X11Test, OurLongListGoesInPiecesAndOurRightButtonDragAsks) {
  // The other program asks its user, and moves.
  const std::string uris = LongUriList(1500000);
  const ForeignDrop d = DropOnForeign("move", false, 3, uris, DROPEFFECT_COPY | DROPEFFECT_MOVE);
  EXPECT_EQ(d.hr, DRAGDROP_S_DROP);
  EXPECT_EQ(d.effect, DROPEFFECT_MOVE);
  ASSERT_GE(d.log.size(), 5u);
  EXPECT_EQ(d.log[1], "position 480,140 ask");
  EXPECT_EQ(d.log[2], "actions copy move");
  EXPECT_EQ(d.log[d.log.size() - 2], "drop");
  EXPECT_EQ(d.log.back().rfind("data " + std::to_string(uris.size()) + " bytes in ", 0), 0u) << d.log.back();
  EXPECT_TRUE(d.data == uris);
}

TEST_F(X11Test, OurDragDropsOnAnotherProgramsWindow) {
  // The button goes down on our window; the drag starts there. Another connection moves the pointer
  // over the other program's window and lets go, stepping that program meanwhile, while our drag loop
  // runs here.
  const ForeignDrop d = DropOnForeign("copy", false, 1, "file:///tmp/x\r\n", DROPEFFECT_COPY | DROPEFFECT_MOVE);
  EXPECT_EQ(d.hr, DRAGDROP_S_DROP);
  EXPECT_EQ(d.effect, DROPEFFECT_COPY);
  ASSERT_GE(d.log.size(), 4u);
  EXPECT_EQ(d.log.front(), "enter text/uri-list");
  EXPECT_EQ(d.log[1], "position 480,140 copy");
  EXPECT_EQ(d.log[d.log.size() - 2], "drop");
  EXPECT_EQ(d.log.back(), "data file:///tmp/x\r\n");
}

namespace {

// The X window named `title` among the root's children (no window manager frames them).
::Window TopWindowNamed(Display* d, const char* title) {
  ::Window root = 0, parent = 0, *children = nullptr, found = 0;
  unsigned count = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(d, children[i], &name) && name) {
      if (std::strcmp(name, title) == 0) found = children[i];
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

// In a process of its own: a window shown, the X server closes the connection (as a server that ends does;
// `read`: the program has read that before it goes on), and a window with a large icon made and shown
// after it. The status is 0 once all of that returned and the loss was told.
int ShowAWindowWithALargeIconAfterTheDisplayIsLost(const std::string& display, bool read) {
  if (!winapi::InstallX11Backend(display.c_str(), false)) return 3;
  bool told = false;
  static bool* toldAt = nullptr;
  toldAt = &told;
  winapi::SetX11DisplayLostHandler([] { *toldAt = true; });
  WNDCLASSEX wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "LostDisplay";
  RegisterClassEx(&wc);
  HWND first = CreateWindowEx(0, "LostDisplay", "Before the loss", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 150,
                              nullptr, nullptr, nullptr, nullptr);
  if (!first) return 4;
  winapi::FlushX11Backend();
  Display* other = XOpenDisplay(display.c_str());
  if (!other) return 5;
  ::Window ours = 0;
  for (int i = 0; i < 8000 && !(ours = TopWindowNamed(other, "Before the loss")); ++i) usleep(5000);
  if (!ours) return 6;
  XKillClient(other, ours);
  XSync(other, False);
  MSG m;
  if (read)
    for (int i = 0; i < 8000 && !winapi::X11DisplayLost(); ++i) {
      PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);
      usleep(5000);
    }
  if (read && !winapi::X11DisplayLost()) return 7;
  // An icon of 256 px and one of 48: over a quarter of a megabyte for the window's icon property.
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  HICON icons[2] = {};
  for (int k = 0; k < 2; ++k) {
    const int size = k ? 48 : 256;
    bi.bmiHeader.biWidth = size;
    bi.bmiHeader.biHeight = -size;
    void* color = nullptr;
    void* mask = nullptr;
    HBITMAP hc = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &color, nullptr, 0);
    HBITMAP hm = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &mask, nullptr, 0);
    for (int p = 0; p < size * size; ++p) {
      static_cast<uint32_t*>(color)[p] = 0xFF3366CCu;
      static_cast<uint32_t*>(mask)[p] = 0;
    }
    ICONINFO info{TRUE, 0, 0, hm, hc};
    icons[k] = CreateIconIndirect(&info);
  }
  HWND second = CreateWindowEx(0, "LostDisplay", "After the loss", WS_OVERLAPPEDWINDOW, 40, 40, 200, 150, nullptr,
                               nullptr, nullptr, nullptr);
  if (!second) return 8;
  winapi::SetWindowIconSet(second, icons, 2);
  SendMessage(second, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icons[0]));
  ShowWindow(second, SW_SHOW);
  for (int i = 0; i < 8000 && !told; ++i) {
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    winapi::FlushX11Backend();
    usleep(5000);
  }
  XCloseDisplay(other);
  return told ? 0 : 9;
}

}  // namespace

// A window made after the X server closed the program's connection (a server that ended, a session gone)
// carries a large icon: making it returns and the loss is told, whether the program read of the loss before
// (the connection known lost) or finds it as it writes the icon. Xlib would go on filling its buffer for
// ever there, the process spinning instead of ending.
TEST(X11LostDisplay, AWindowWithALargeIconMadeAfterTheConnectionWasClosedReturns) {
  x11peer::PrivateXServer server(640, 480);
  if (server.Display().empty()) {
    if (!x11peer::PrivateXServer::Installed("")) GTEST_SKIP() << "Xvfb is not installed";
    FAIL() << "no Xvfb of the test's own: " << server.Error();
  }
  for (bool read : {true, false}) {
    SCOPED_TRACE(read ? "the loss read first" : "the loss found as the icon is written");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(ShowAWindowWithALargeIconAfterTheDisplayIsLost(server.Display(), read));
    int status = 0;
    pid_t done = 0;
    const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(150);
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < due) usleep(10000);
    if (done == 0) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      ADD_FAILURE() << "the window was not made within 150 s (the process spun)";
      continue;
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

// A target that takes dropped text and notes what it got.
class TextTarget : public IDropTarget {
public:
  explicit TextTarget(std::string format) : Format(std::move(format)) {}
  HRESULT DragEnter(IDataObject*, DWORD, POINT, DWORD* effect) override {
    *effect &= DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT DragOver(DWORD, POINT, DWORD* effect) override {
    *effect &= DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT DragLeave() override { return S_OK; }
  HRESULT Drop(IDataObject* data, DWORD, POINT, DWORD* effect) override {
    Got = data->GetData(Format, Bytes);
    *effect &= DROPEFFECT_COPY;
    return S_OK;
  }
  std::string Format, Bytes;
  bool Got = false;
};

// Text dropped from another program's drag comes in as the program's text; text of ours dropped on
// another program's window goes out as other programs' text.
TEST_F(X11Test, DroppedTextCrossesWithEachSidesLineEnds) {
  const std::string plain = "text/plain;charset=utf-8";
  TextTarget target(plain);
  HWND h = ShowDropWindow(&target);
  x11peer::XdndSource source(display_);
  ASSERT_TRUE(source.Ok());
  source.Start(150, 160, plain, "первая\nвторая\xFF", "copy");
  EXPECT_TRUE(Pump([&] { return !source.Step(); }, 5000)) << source.Error();
  EXPECT_TRUE(target.Got);
  EXPECT_EQ(target.Bytes, "первая\r\nвторая\xEF\xBF\xBD");
  DestroyWindow(h);

  HWND from = Create(WS_POPUP | WS_VISIBLE, 0, 100, 100, 200, 150);
  EXPECT_TRUE(Pump([&] { return RootPixel(150, 150) == Rgb(gColor); }));
  x11peer::XdndTarget foreign(display_, 420, 100, 150, 100, plain, "copy");
  ASSERT_TRUE(foreign.Ok());
  EXPECT_TRUE(Pump([&] { return foreign.Shown(); }));
  TMemoryDataObject data(plain, "один\r\nдва\r\n");
  DWORD effect = DROPEFFECT_NONE;
  DragWithButton(display_, foreign, 1, POINT{150, 150}, POINT{480, 140}, data, DROPEFFECT_COPY, effect, peer_,
                 [&](const std::function<bool()>& done) { return Pump(done); });
  EXPECT_EQ(foreign.Data(), "один\nдва\n");
  DestroyWindow(from);
}

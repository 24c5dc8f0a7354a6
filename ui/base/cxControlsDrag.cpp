// The drag-detect loop and middle-button scrolling: both run modal message loops inside the mouse-down
// handling and always release what they took (capture, timer, anchor window) on the way out.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "rtl/EndOnExit.h"
#include "ui/base/cxControls.h"
#include "ui/base/detail/cxControlsState.h"
#include "winapi/WinGdi.h"

namespace {

// WM_QUIT belongs to the program's own loop: a modal loop that meets it ends and leaves it queued again.
bool ReadMessage(MSG& msg) {
  // GetMessage gives 0 for WM_QUIT and -1 for an error, and both end the loop. The callers pass a
  // zeroed MSG, so an error is not taken for a quit.
  if (GetMessage(&msg, nullptr, 0, 0) <= 0) {
    if (msg.message == WM_QUIT) PostQuitMessage(static_cast<int>(msg.wParam));
    return false;
  }
  return true;
}

void DispatchRead(MSG& msg) {
  TranslateMessage(&msg);
  DispatchMessage(&msg);
}

constexpr int32_t cxAnchorMarkSize = 32;
constexpr UINT cxMiddleScrollInterval = 20;

// A round mark with arrows toward the directions that scroll.
TBitmap* MakeAnchorBitmap(bool AHorz, bool AVert) {
  auto* b = New<TBitmap>();
  b->SetSize(cxAnchorMarkSize, cxAnchorMarkSize);
  TCanvas* c = b->Canvas();
  c->Brush()->SetColor(clWindow);
  c->FillRect(RECT{0, 0, cxAnchorMarkSize, cxAnchorMarkSize});
  c->Brush()->SetColor(clWindowText);
  c->Pen()->SetColor(clWindowText);
  const int32_t m = cxAnchorMarkSize / 2;
  // Pen and brush share the text colour by now, so outline and filling make one solid triangle.
  auto tri = [&](POINT a, POINT b2, POINT d) { c->Polygon(std::vector<POINT>{a, b2, d}); };
  if (AVert) {
    // With m = 16 the upper arrow has its tip at 16, 3 and its base on row 9 from 11 to 21; the
    // lower one has its tip on row 28 and its base on row 22.
    tri(POINT{m, 3}, POINT{m - 5, 9}, POINT{m + 5, 9});
    tri(POINT{m, cxAnchorMarkSize - 4}, POINT{m - 5, cxAnchorMarkSize - 10}, POINT{m + 5, cxAnchorMarkSize - 10});
  }
  if (AHorz) {
    tri(POINT{3, m}, POINT{9, m - 5}, POINT{9, m + 5});
    tri(POINT{cxAnchorMarkSize - 4, m}, POINT{cxAnchorMarkSize - 10, m - 5}, POINT{cxAnchorMarkSize - 10, m + 5});
  }
  c->FillRect(RECT{m - 2, m - 2, m + 2, m + 2});
  return b;
}

// Without a direction the cursor shows the axes that can scroll.
TCursor ScrollCursor(TcxScrollDirection ADirection, bool AHorz, bool AVert) {
  switch (ADirection) {
    case dirUp: return crcxUpScroll;
    case dirRight: return crcxRightScroll;
    case dirDown: return crcxDownScroll;
    case dirLeft: return crcxLeftScroll;
    default: return AHorz && AVert ? crcxFullScroll : AHorz ? crcxHorScroll : crcxVerScroll;
  }
}

}  // namespace

// One bitmap per combination of axes, made on first use and kept in ControlsState, so callers must
// not free it.
TBitmap* cxScrollAnchorBitmap(bool AHorz, bool AVert) {
  int index = AHorz && AVert ? 0 : AHorz ? 1 : 2;
  // A reference to the slot, so that the assignment below fills the cache itself.
  TBitmap*& bitmap = cx_detail::ControlsState->AnchorBitmaps[index];
  if (!bitmap) bitmap = MakeAnchorBitmap(AHorz || index == 0, AVert || index == 0);
  return bitmap;
}

// Returns 1 when the mouse leaves the threshold square, 0 when a button is released inside it, and
// 2 when the wait is cancelled by Escape, lost capture or the end of the program's messages.
uint8_t DetectDragStart(HWND AWnd) {
  POINT p;
  GetCursorPos(&p);
  int32_t t = Mouse->DragThreshold();
  // PtInRect leaves out the right and bottom edges. With a threshold of 5 and the cursor at x =
  // 100, 95 to 104 count as still, and 94 or 105 starts the drag.
  RECT square{p.x - t, p.y - t, p.x + t, p.y + t};
  SetCapture(AWnd);
  uint8_t result = 2;
  // Capture that has meanwhile gone to another window is left alone.
  EndOnExit release([&] { if (GetCapture() == AWnd) ReleaseCapture(); });
  for (;;) {
    if (GetCapture() != AWnd) break;
    MSG msg{};
    if (!ReadMessage(msg)) break;
    bool done = false;
    switch (msg.message) {
      case WM_KEYDOWN:
      case WM_KEYUP:
        if (msg.wParam == VK_ESCAPE) done = true, result = 2;
        break;
      case WM_MOUSEMOVE: {
        // msg.pt is in screen coordinates like the square; the position in lParam would be
        // relative to the window.
        POINT s = msg.pt;
        if (!PtInRect(&square, s)) done = true, result = 1;
        break;
      }
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
      case WM_MBUTTONUP:
        done = true, result = 0;
        break;
      default:
        break;
    }
    // The deciding message is dispatched too, so the window still sees the button release or the
    // move that ended the wait.
    DispatchRead(msg);
    if (done) break;
  }
  return result;
}

void cxMiddleScrollSpeed(POINT AAnchor, POINT P, int32_t AMarkWidth, bool AHorz, bool AVert, RECT AScreen,
                         TcxScrollDirection& ADirection, int32_t& ASpeed, bool& ALeftZone) {
  // The right and bottom edges are counted from the left and top ones, so an odd mark width is not
  // lost to rounding.
  RECT zone{AAnchor.x - AMarkWidth / 2, AAnchor.y - AMarkWidth / 2, AAnchor.x - AMarkWidth / 2 + AMarkWidth,
            AAnchor.y - AMarkWidth / 2 + AMarkWidth};
  // An axis that cannot scroll gets a zone as wide as the screen, so that movement along it does
  // not leave the zone.
  if (!AHorz) zone.left = AScreen.left, zone.right = AScreen.right;
  if (!AVert) zone.top = AScreen.top, zone.bottom = AScreen.bottom;
  if (PtInRect(&zone, P)) {
    ADirection = dirNone;
    ASpeed = 0;
    ALeftZone = false;
    return;
  }
  ALeftZone = true;
  int32_t dy = P.y - AAnchor.y, dx = P.x - AAnchor.x, distance;
  // With both axes free the larger distance decides, and a tie goes to the vertical.
  if (!AHorz || (AVert && std::abs(dy) >= std::abs(dx))) {
    ADirection = dy < 0 ? dirUp : dirDown;
    distance = std::abs(dy);
  } else {
    ADirection = dx < 0 ? dirLeft : dirRight;
    distance = std::abs(dx);
  }
  // For a 32 pixel mark, a distance of 16 gives speed 1, 40 gives 24 / 5 + 1 = 5, and from 71 on
  // the cap of 12 holds.
  ASpeed = std::min((distance - AMarkWidth / 2) / 5 + 1, 12);
}

// One 20 ms step: the farther the mouse, the fewer ticks between two scrolls (12 ticks at speed 1, one at 12).
void TcxControl::MiddleScrollTick() {
  ++FMiddleScrollTicks;
  // At speed 5 every eighth tick scrolls, about 160 ms apart. The first test keeps the divisor
  // above zero.
  if (FMiddleScrollSpeed < 13 && FMiddleScrollTicks % (13 - FMiddleScrollSpeed) == 0)
    ScrollInDirection(FMiddleScrollDirection);
}

// Serves two habits with one loop. If the mouse has left the zone by the time the middle button is
// released, the release ends the mode; if not, scrolling goes on until a click, the wheel, Escape
// or lost capture.
void TcxControl::ScrollContentWithMiddleButton() {
  bool h = GetHScrollBarVisible(), v = GetVScrollBarVisible();
  if (!h && !v) return;
  FScrollingContent = true;
  // Scrolling and dispatched messages can run code that destroys the control; the loop and the
  // cleanup ask this link before touching members.
  TObjectLink<TcxControl> alive(this);
  POINT anchor;
  GetCursorPos(&anchor);
  TBitmap* mark = cxScrollAnchorBitmap(h, v);
  int32_t w = mark->Width(), hb = mark->Height();
  // The anchor window shows the mark itself: its paint messages are answered here, not by the window.
  HWND anchorWnd = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "STATIC", "", WS_POPUP, anchor.x - w / 2,
                                  anchor.y - hb / 2, w, hb, Handle(), nullptr, nullptr, nullptr);
  auto paintAnchor = [&] {
    HDC dc = GetWindowDC(anchorWnd);
    BitBlt(dc, 0, 0, w, hb, mark->Canvas()->Handle(), 0, 0, SRCCOPY);
    HRGN frame = CreateEllipticRgn(0, 0, w + 1, hb + 1);
    FrameRgn(dc, frame, GetSysColorBrush(COLOR_WINDOWTEXT), 1, 1);
    DeleteObject(frame);
    ReleaseDC(anchorWnd, dc);
    // Without this the system would keep producing WM_PAINT for the window, as the loop never
    // passes those messages to it.
    ValidateRect(anchorWnd, nullptr);
  };
  if (anchorWnd) {
    // The window takes over the region given to SetWindowRgn, so unlike the frame region above it
    // is not deleted here.
    SetWindowRgn(anchorWnd, CreateEllipticRgn(0, 0, w + 1, hb + 1), TRUE);
    // Shown without activation, so the focus stays where it was.
    ShowWindow(anchorWnd, SW_SHOWNOACTIVATE);
    paintAnchor();
  }
  FMiddleScrollDirection = dirNone;
  FMiddleScrollSpeed = 1;
  FMiddleScrollTicks = 0;
  bool leftZone = false;
  ::SetCursor(Screen->Cursors(ScrollCursor(dirNone, h, v)));
  // Kept in a local because the cleanup may run when the control, and with it Handle(), is gone.
  HWND wnd = Handle();
  // The object's address serves as the timer's number, by which the loop below recognises its own
  // ticks.
  const UINT_PTR timer = reinterpret_cast<UINT_PTR>(this);
  SetTimer(wnd, timer, cxMiddleScrollInterval, nullptr);
  SetCapture(wnd);
  RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  POINT last = anchor;
  EndOnExit cleanup([&] {
    if (GetCapture() == wnd) ReleaseCapture();
    KillTimer(wnd, timer);
    if (anchorWnd) DestroyWindow(anchorWnd);
    if (alive) FScrollingContent = false;
  });
  while (alive && GetCapture() == wnd) {
    MSG msg{};
    if (!ReadMessage(msg)) break;
    if (msg.message == WM_PAINT && msg.hwnd == anchorWnd && anchorWnd) {
      paintAnchor();
      continue;
    }
    // The range runs over the down, up and double-click messages of the left, right and middle
    // buttons; the wheel messages lie outside it and are named one by one.
    bool button = (msg.message >= WM_LBUTTONDOWN && msg.message <= WM_MBUTTONDBLCLK) ||
                  msg.message == WM_MOUSEWHEEL || msg.message == WM_MOUSEHWHEEL;
    if (button && msg.message != WM_MBUTTONUP) break;  // consumed: it ends the mode and reaches nobody
    if ((msg.message == WM_KEYDOWN || msg.message == WM_KEYUP) && msg.wParam == VK_ESCAPE) {
      DispatchRead(msg);
      break;
    }
    if (msg.message == WM_TIMER && msg.hwnd == wnd && msg.wParam == timer) {
      MiddleScrollTick();
      continue;
    }
    if (msg.message == WM_MOUSEMOVE) {
      POINT p = msg.pt;
      // Windows also sends mouse moves when the pointer has not moved; those need no new speed or
      // cursor.
      if (p.x != last.x || p.y != last.y) {
        last = p;
        bool left = false;
        cxMiddleScrollSpeed(anchor, p, w, h, v, screen, FMiddleScrollDirection, FMiddleScrollSpeed, left);
        // Once set it stays set: coming back into the zone does not turn a drag into a click.
        leftZone = leftZone || left;
        ::SetCursor(Screen->Cursors(ScrollCursor(FMiddleScrollDirection, h, v)));
      }
    }
    if (msg.message == WM_MBUTTONUP) {
      DispatchRead(msg);
      if (leftZone) break;
      continue;
    }
    DispatchRead(msg);
  }
}

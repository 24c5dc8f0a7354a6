// The caret: one for the program, owned by a window, drawn by the window layer.
//
// The caret lives in the pixels of its window's top-level buffer: drawing it keeps what it covers and
// puts an inverted bar there; taking it out puts the kept pixels back. Whatever reads or writes those
// pixels (a device context of any window of that buffer, a scroll, a buffer that changes size) takes it
// out first, so a paint never sees it and never leaves it behind; the caret is put back at the end of a
// paint or a scroll, after every change of its own, of a window's place, of the focus or the activation,
// and whenever the queue looks for work. It shows only while its window has the keyboard focus inside the
// active window, is visible and its hide count is down, and it blinks on the main loop's clock: a timer
// of the window layer, which the queue waits for like the windows' timers.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "rtl/Clock.h"
#include "winapi/Windows.h"
#include "winapi/detail/WmState.h"

namespace winapi::detail::wm {
namespace {

constexpr UINT kDefaultBlink = 530;

struct CaretState {
  HWND hwnd = nullptr;
  int width = 0;
  int height = 0;
  POINT pos{};
  int hidden = 1;  // ShowCaret calls still owed
  UINT blink = kDefaultBlink;
  bool lit = true;       // the blink's phase
  uint64_t flipDue = 0;  // when the phase turns next
  bool mayShow = false;  // at the last look: the caret's window has the focus, is shown, not hidden
  bool stale = false;    // taken out since it was last put in place
  // what is drawn: the boxes in the top-level buffer and the pixels they covered, box by box, row by row
  HWND top = nullptr;
  std::vector<pixman_box32_t> boxes;
  std::vector<uint32_t> under;
};
CaretState gCaretState;

bool SteadyCaret() { return gCaretState.blink == 0 || gCaretState.blink == INFINITE; }

// The bar's colour over a pixel: its inverse, or black or white where the inverse would hardly differ
// (greys near the middle).
uint32_t CaretPixel(uint32_t p) {
  int r = static_cast<int>((p >> 16) & 0xFF), g = static_cast<int>((p >> 8) & 0xFF), b = static_cast<int>(p & 0xFF);
  int spread = std::max({std::abs(255 - 2 * r), std::abs(255 - 2 * g), std::abs(255 - 2 * b)});
  if (spread >= 96) return ~p & 0x00FFFFFF;
  return (r * 299 + g * 587 + b * 114) >= 128 * 1000 ? 0x00000000u : 0x00FFFFFFu;
}

void NotifyBoxes(HWND top, const std::vector<pixman_box32_t>& boxes) {
  if (!gWm.backend || boxes.empty()) return;
  RECT r{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  for (const pixman_box32_t& b : boxes) {
    r.left = std::min<LONG>(r.left, b.x1);
    r.top = std::min<LONG>(r.top, b.y1);
    r.right = std::max<LONG>(r.right, b.x2);
    r.bottom = std::max<LONG>(r.bottom, b.y2);
  }
  gWm.backend->TopLevelPainted(top, r);
}

// Puts back the pixels the caret covers.
void TakeOut() {
  if (!gCaretState.top) return;
  Window* top = FindWindowObj(gCaretState.top);
  if (top && !top->pixels.empty()) {
    size_t k = 0;
    for (const pixman_box32_t& b : gCaretState.boxes)
      for (int y = b.y1; y < b.y2; ++y)
        for (int x = b.x1; x < b.x2; ++x, ++k)
          if (x >= 0 && y >= 0 && x < top->bufWidth && y < top->bufHeight && k < gCaretState.under.size())
            top->pixels[static_cast<size_t>(y) * static_cast<size_t>(top->bufWidth) + static_cast<size_t>(x)] =
                gCaretState.under[k];
    NotifyBoxes(gCaretState.top, gCaretState.boxes);
  }
  gCaretState.top = nullptr;
  gCaretState.boxes.clear();
  gCaretState.under.clear();
  gCaretState.stale = true;
}

void PutIn(Window* top, const std::vector<pixman_box32_t>& boxes) {
  gCaretState.top = top->handle;
  gCaretState.boxes = boxes;
  gCaretState.under.clear();
  for (const pixman_box32_t& b : boxes)
    for (int y = b.y1; y < b.y2; ++y)
      for (int x = b.x1; x < b.x2; ++x) {
        uint32_t& p = top->pixels[static_cast<size_t>(y) * static_cast<size_t>(top->bufWidth) + static_cast<size_t>(x)];
        gCaretState.under.push_back(p);
        p = CaretPixel(p);
      }
  NotifyBoxes(top->handle, boxes);
}

Window* CaretWindow() {
  Window* w = gCaretState.hwnd ? FindWindowObj(gCaretState.hwnd) : nullptr;
  return w && !w->destroyed ? w : nullptr;
}

// The caret shows where typing goes: in the focused window of the active one, while that is shown.
bool CaretMayShow(Window* w) {
  if (!w || gCaretState.hidden > 0 || !IsVisibleTree(w)) return false;
  if (Live(gWm.focus) != w) return false;
  Window* active = Live(gWm.active);
  return active && Root(w) == active;
}

// The bar in its window's client coordinates, cut to the client area: a place and a size given by the
// program may lie anywhere an int reaches, and only what falls inside the window can show.
RECT CaretBox(Window* w) {
  const int64_t clientW = std::max<int64_t>(0, w->client.right - w->client.left);
  const int64_t clientH = std::max<int64_t>(0, w->client.bottom - w->client.top);
  const int64_t x1 = gCaretState.pos.x, y1 = gCaretState.pos.y;
  const int64_t x2 = x1 + gCaretState.width, y2 = y1 + gCaretState.height;
  auto cut = [](int64_t v, int64_t limit) { return static_cast<LONG>(std::clamp<int64_t>(v, 0, limit)); };
  return RECT{cut(x1, clientW), cut(y1, clientH), cut(x2, clientW), cut(y2, clientH)};
}

void RestartBlink() {
  gCaretState.lit = true;
  gCaretState.flipDue = Now() + gCaretState.blink;
}

// Where the caret belongs now: the top-level window and the boxes in its buffer (none while it does not
// show, or in the dark half of its blink).
Window* WantedBoxes(std::vector<pixman_box32_t>& out) {
  out.clear();
  Window* w = CaretWindow();
  bool may = CaretMayShow(w);
  if (may && !gCaretState.mayShow) RestartBlink();
  gCaretState.mayShow = may;
  if (!may || !(gCaretState.lit || SteadyCaret())) return nullptr;
  Window* top = TopLevelOf(w);
  if (!top || top == gWm.desktop || top->pixels.empty()) return nullptr;
  Rgn area;
  VisibleRegion(w, true, true, true, &area.r);
  Rgn bar(CaretBox(w));
  pixman_region32_intersect(&area.r, &area.r, &bar.r);
  POINT off = BufferOffset(w);
  pixman_region32_translate(&area.r, off.x + w->client.left, off.y + w->client.top);
  Rgn bounds(RECT{0, 0, top->bufWidth, top->bufHeight});
  pixman_region32_intersect(&area.r, &area.r, &bounds.r);
  int n = 0;
  pixman_box32_t* b = pixman_region32_rectangles(&area.r, &n);
  out.assign(b, b + n);
  return out.empty() ? nullptr : top;
}

bool SameBoxes(const std::vector<pixman_box32_t>& a, const std::vector<pixman_box32_t>& b) {
  auto same = [](const pixman_box32_t& x, const pixman_box32_t& y) {
    return x.x1 == y.x1 && x.y1 == y.y1 && x.x2 == y.x2 && x.y2 == y.y2;
  };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), same);
}

}  // namespace

void CaretRefresh() {
  if (!gCaretState.hwnd && !gCaretState.top) return;
  std::vector<pixman_box32_t> want;
  Window* top = WantedBoxes(want);
  if (gCaretState.top && top && top->handle == gCaretState.top && SameBoxes(want, gCaretState.boxes)) {
    gCaretState.stale = false;
    return;
  }
  TakeOut();
  if (top) PutIn(top, want);
  gCaretState.stale = false;
}

void CaretTakeOut(Window* top) {
  if (gCaretState.top && top && top->handle == gCaretState.top) TakeOut();
}

void CaretPutBack() {
  if (gCaretState.stale) CaretRefresh();
}

void CaretIdle() {
  if (!gCaretState.hwnd && !gCaretState.top) return;
  if (gCaretState.hwnd && gCaretState.mayShow && !SteadyCaret() && Now() >= gCaretState.flipDue) {
    gCaretState.lit = !gCaretState.lit;
    gCaretState.flipDue = Now() + gCaretState.blink;
    CaretRefresh();
    return;
  }
  CaretPutBack();
}

uint64_t CaretFlipDue() {
  if (!gCaretState.hwnd || !gCaretState.mayShow || SteadyCaret()) return UINT64_MAX;
  return gCaretState.flipDue;
}

void CaretWindowGone(Window* w) {
  if (gCaretState.top == w->handle) TakeOut();
  if (gCaretState.hwnd == w->handle) {
    TakeOut();
    UINT blink = gCaretState.blink;
    gCaretState = CaretState{};
    gCaretState.blink = blink;
  }
}

void CaretForget() {
  UINT blink = gCaretState.blink;
  gCaretState = CaretState{};
  gCaretState.blink = blink;
}

}  // namespace winapi::detail::wm

namespace winapi::detail {

void ResetCaret() { wm::gCaretState = wm::CaretState{}; }

void CaretBeforePixels(HWND hwnd) {
  if (!wm::gCaretState.top || !hwnd) return;
  wm::CaretTakeOut(TopLevelOf(FindWindowObj(hwnd)));
}

}  // namespace winapi::detail

using namespace winapi::detail;
using namespace winapi::detail::wm;

// ---- the calls ---------------------------------------------------------------------------------------
BOOL CreateCaret(HWND hwnd, HBITMAP, int width, int height) {
  Window* w = FindWindowObj(hwnd);
  if (!w || w->thread != CurrentThread() || !OnMainThread()) return FALSE;
  TakeOut();
  UINT blink = gCaretState.blink;
  gCaretState = CaretState{};
  gCaretState.blink = blink;
  gCaretState.hwnd = hwnd;
  gCaretState.width = width ? width : 1;
  gCaretState.height = height ? height : 16;
  RestartBlink();
  CaretRefresh();
  return TRUE;
}

BOOL DestroyCaret() {
  if (!gCaretState.hwnd || !OnMainThread()) return FALSE;
  TakeOut();
  CaretForget();
  return TRUE;
}

BOOL ShowCaret(HWND hwnd) {
  if (!gCaretState.hwnd || (hwnd && hwnd != gCaretState.hwnd) || gCaretState.hidden == 0 || !OnMainThread())
    return FALSE;
  if (--gCaretState.hidden == 0) RestartBlink();
  CaretRefresh();
  return TRUE;
}

BOOL HideCaret(HWND hwnd) {
  if (!gCaretState.hwnd || (hwnd && hwnd != gCaretState.hwnd) || !OnMainThread()) return FALSE;
  ++gCaretState.hidden;
  CaretRefresh();
  return TRUE;
}

BOOL SetCaretPos(int x, int y) {
  if (!gCaretState.hwnd || !OnMainThread()) return FALSE;
  gCaretState.pos = POINT{x, y};
  // every move shows the caret at once, so that typing and moving through the text show where it is
  RestartBlink();
  CaretRefresh();
  return TRUE;
}

BOOL GetCaretPos(POINT* pt) {
  if (!pt) return FALSE;
  *pt = gCaretState.pos;
  return TRUE;
}

UINT GetCaretBlinkTime() { return gCaretState.blink; }

BOOL SetCaretBlinkTime(UINT ms) {
  if (!OnMainThread()) return FALSE;
  gCaretState.blink = ms;
  RestartBlink();
  CaretRefresh();
  return TRUE;
}

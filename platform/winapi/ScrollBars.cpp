// The standard scroll bars of the non-client area (WS_HSCROLL, WS_VSCROLL): their state, their geometry,
// a plain drawing, and clicks on arrows and track turned into WM_HSCROLL / WM_VSCROLL. The state slot of
// SB_CTL is kept for the scroll bar control.

#include <algorithm>

#include "winapi/Messages.h"
#include "winapi/Windows.h"
#include "winapi/detail/Gdi.h"
#include "winapi/detail/Wm.h"

using namespace winapi::detail;

namespace {

// Keeps the range, page and position of a window's scroll bars and turns that state into pixels,
// scroll messages and reports. The setters store values in the window's scroll slot, clamp them,
// and add or drop the bar's style bit, which has the frame recalculated. Painting, clicks and
// GetScrollBarInfo share one route: BarRect finds the bar beside the client area and Measure
// places arrows and thumb in it, so what is drawn and what is hit agree. A click only sends
// messages; the window's own handler has to set the new position.
DWORD StyleBit(int bar) { return bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL; }

// The highest position still shows a full last page: max 99 with page 10 gives 90. Pages 0 and 1
// both give max itself.
int MaxPos(const ScrollBarState& s) { return s.max - std::max(static_cast<int>(s.page) - 1, 0); }

// The order matters: the range is put right first, then the page is cut to it, and only then the
// position, whose upper limit depends on both. With range 0..99 and page 10 a position of 95
// becomes 90.
void Clamp(ScrollBarState& s) {
  if (s.max < s.min) s.max = s.min;
  UINT span = static_cast<UINT>(s.max - s.min) + 1;
  if (s.page > span) s.page = span;
  s.pos = std::clamp(s.pos, s.min, std::max(s.min, MaxPos(s)));
  s.trackPos = s.pos;
}

// Whether the range leaves anything to scroll.
bool Scrollable(const ScrollBarState& s) { return s.max > s.min && s.page <= static_cast<UINT>(s.max - s.min); }

// Position, size, z-order and activation are left alone; the call is made for the frame change,
// since BarRect reads the client rectangle and that depends on which bars are shown.
void Reframe(HWND h) {
  SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void SetStyleBit(Window* w, int bar, bool on) {
  DWORD bit = StyleBit(bar);
  // Returning when the bit already matches is what lets the XOR below act as a plain set or clear,
  // and it spares a frame change.
  if (((w->style & bit) != 0) == on) return;
  w->style ^= bit;
  Reframe(w->handle);
}

// The bar's rectangle in window coordinates; false when the window has no such bar.
bool BarRect(const Window* w, int bar, RECT* r) {
  if (!(w->style & StyleBit(bar))) return false;
  // Bars lie just outside the client area: with a client right edge of 200 and a bar width of 16,
  // the vertical bar covers 200 to 216.
  const RECT& c = w->client;
  if (bar == SB_VERT)
    *r = RECT{c.right, c.top, c.right + GetSystemMetrics(SM_CXVSCROLL), c.bottom};
  else
    *r = RECT{c.left, c.bottom, c.right, c.bottom + GetSystemMetrics(SM_CYHSCROLL)};
  return true;
}

// Equal thumbTop and thumbBottom mean that there is no thumb; painting and hit testing both check
// for that.
struct Geometry {
  int length = 0;  // along the bar
  int arrow = 0;
  int thumbTop = 0;  // from the bar's start
  int thumbBottom = 0;
};

// Example: length 200, arrows 16, range 0..99, page 10, position 45. The track is 168, the thumb
// 168 * 10 / 100 = 16, the travel 90, so the thumb starts at 16 + 152 * 45 / 90 = 92 and ends at
// 108.
Geometry Measure(const ScrollBarState& s, bool vertical, const RECT& r) {
  Geometry g;
  g.length = vertical ? r.bottom - r.top : r.right - r.left;
  int thick = vertical ? GetSystemMetrics(SM_CYVSCROLL) : GetSystemMetrics(SM_CXHSCROLL);
  // On a short bar the arrows share the length: 20 pixels give two arrows of 10 and no track.
  g.arrow = std::min(thick, g.length / 2);
  int track = g.length - 2 * g.arrow;
  // A proportional thumb is at least 8 pixels, so a shorter track gets none.
  if (track < 8 || !Scrollable(s)) {
    g.thumbTop = g.thumbBottom = 0;
    return g;
  }
  int span = s.max - s.min + 1;
  // The product is formed in 64 bits because a large page times the track can exceed an int. A
  // page of 0 means no proportion is known, so the thumb takes the fixed metric.
  int thumb = s.page ? std::max(8, static_cast<int>(static_cast<int64_t>(track) * s.page / span))
                     : GetSystemMetrics(SM_CYVTHUMB);
  // The fixed thumb, or one of the minimum size, must not outgrow the track, or the pixels left
  // for travel would be negative.
  thumb = std::min(thumb, track);
  int travel = std::max(1, MaxPos(s) - s.min);
  g.thumbTop = g.arrow + static_cast<int>(static_cast<int64_t>(track - thumb) * (s.pos - s.min) / travel);
  g.thumbBottom = g.thumbTop + thumb;
  return g;
}

void Box(HDC dc, RECT r) {
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  // The light edges stop one pixel short, leaving the top right and bottom left corners to the
  // dark edges.
  RECT t{r.left, r.top, r.right - 1, r.top + 1}, l{r.left, r.top, r.left + 1, r.bottom - 1};
  RECT b{r.left, r.bottom - 1, r.right, r.bottom}, rt{r.right - 1, r.top, r.right, r.bottom};
  FillRect(dc, &t, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
  FillRect(dc, &l, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
  FillRect(dc, &b, GetSysColorBrush(COLOR_3DDKSHADOW));
  FillRect(dc, &rt, GetSysColorBrush(COLOR_3DDKSHADOW));
}

// An arrow button: the button face with its triangle, greyed when that end cannot scroll.
void Arrow(HDC dc, RECT r, UINT kind, bool inactive) {
  DrawFrameControl(dc, &r, DFC_SCROLL, kind | (inactive ? DFCS_INACTIVE : 0));
}

// The track colour is laid over the whole bar first; arrows and thumb are then painted on top of
// it.
void PaintBar(const ScrollBarState& s, bool vertical, HDC dc, const RECT& r) {
  FillRect(dc, &r, GetSysColorBrush(COLOR_SCROLLBAR));
  Geometry g = Measure(s, vertical, r);
  bool idle = !Scrollable(s);
  bool upOff = idle || (s.disabled & ESB_DISABLE_LTUP), downOff = idle || (s.disabled & ESB_DISABLE_RTDN);
  if (vertical) {
    Arrow(dc, RECT{r.left, r.top, r.right, r.top + g.arrow}, DFCS_SCROLLUP, upOff);
    Arrow(dc, RECT{r.left, r.bottom - g.arrow, r.right, r.bottom}, DFCS_SCROLLDOWN, downOff);
    if (g.thumbBottom > g.thumbTop) Box(dc, RECT{r.left, r.top + g.thumbTop, r.right, r.top + g.thumbBottom});
  } else {
    Arrow(dc, RECT{r.left, r.top, r.left + g.arrow, r.bottom}, DFCS_SCROLLLEFT, upOff);
    Arrow(dc, RECT{r.right - g.arrow, r.top, r.right, r.bottom}, DFCS_SCROLLRIGHT, downOff);
    if (g.thumbBottom > g.thumbTop) Box(dc, RECT{r.left + g.thumbTop, r.top, r.left + g.thumbBottom, r.bottom});
  }
}

// The scroll code of a point `along` a bar, or -1 on the thumb or when nothing scrolls.
int HitCode(const ScrollBarState& s, bool vertical, const RECT& r, int along) {
  Geometry g = Measure(s, vertical, r);
  if (!Scrollable(s) || s.disabled == ESB_DISABLE_BOTH) return -1;
  // Horizontal bars use the same codes, since SB_LINELEFT, SB_PAGELEFT and their counterparts have
  // the values of the vertical names. In the example at Measure, 0 to 15 is a line up, 16 to 91 a
  // page up, 108 to 183 a page down and 184 onwards a line down.
  if (along < g.arrow) return SB_LINEUP;
  if (along >= g.length - g.arrow) return SB_LINEDOWN;
  if (g.thumbBottom > g.thumbTop && along < g.thumbTop) return SB_PAGEUP;
  if (g.thumbBottom > g.thumbTop && along >= g.thumbBottom) return SB_PAGEDOWN;
  return -1;  // the thumb: dragging it is not offered
}

// The desktop is treated like an unknown handle, so the public functions below fail on it.
Window* Find(HWND h) {
  Window* w = FindWindowObj(h);
  return w && w != Desktop() ? w : nullptr;
}

}  // namespace

namespace winapi::detail {

void PaintScrollBars(Window* w, HDC dc) {
  for (int bar : {SB_HORZ, SB_VERT}) {
    RECT r;
    if (!BarRect(w, bar, &r)) continue;
    PaintBar(w->scroll[bar], bar == SB_VERT, dc, r);
  }
  // With both bars shown, neither covers the square where they meet, so it is filled separately.
  if ((w->style & WS_VSCROLL) && (w->style & WS_HSCROLL)) {
    RECT corner{w->client.right, w->client.bottom, w->client.right + GetSystemMetrics(SM_CXVSCROLL),
                w->client.bottom + GetSystemMetrics(SM_CYHSCROLL)};
    FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
  }
}

void PaintScrollBarControl(Window* w, HDC dc, const RECT& r, bool vertical) { PaintBar(w->scroll[SB_CTL], vertical, dc, r); }

// The rectangle and the point must be in the same client coordinates; the offset from the bar's
// start is all HitCode needs.
int ScrollBarControlHit(Window* w, const RECT& r, bool vertical, POINT client) {
  return HitCode(w->scroll[SB_CTL], vertical, r, vertical ? client.y - r.top : client.x - r.left);
}

void ScrollBarClick(Window* w, int bar, POINT screen) {
  RECT r;
  if (!BarRect(w, bar, &r)) return;
  POINT o{0, 0};
  RECT wr;
  GetWindowRect(w->handle, &wr);
  o = POINT{wr.left, wr.top};
  // Screen to window to bar: with the window's top at 50 and the bar starting 20 below it, a click
  // at screen y 80 is 10 along the bar, on the upper arrow.
  int along = bar == SB_VERT ? screen.y - o.y - r.top : screen.x - o.x - r.left;
  int hit = HitCode(w->scroll[bar], bar == SB_VERT, r, along);
  if (hit < 0) return;
  WORD code = static_cast<WORD>(hit);
  UINT msg = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
  // The handle is copied first because the scroll handler may destroy the window; w is not touched
  // after the first message.
  HWND h = w->handle;
  SendMessage(h, msg, MAKEWPARAM(code, 0), 0);
  SendMessage(h, msg, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
}

}  // namespace winapi::detail

// Fields outside fMask keep their stored values, and the result is the position after clamping,
// which may differ from the one asked for.
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw) {
  Window* w = Find(hwnd);
  if (!w || !info || bar < SB_HORZ || bar > SB_CTL) return 0;
  ScrollBarState& s = w->scroll[bar];
  if (info->fMask & SIF_RANGE) {
    s.min = info->nMin;
    s.max = info->nMax;
  }
  if (info->fMask & SIF_PAGE) s.page = info->nPage;
  if (info->fMask & SIF_POS) s.pos = info->nPos;
  Clamp(s);
  // Only a new range or page can change whether the bar is needed, so setting the position alone
  // never shows or hides it. The control has no style bit to switch.
  if (bar != SB_CTL && (info->fMask & (SIF_RANGE | SIF_PAGE))) {
    bool needed = Scrollable(s);
    if (needed) {
      if (info->fMask & SIF_DISABLENOSCROLL) s.disabled = ESB_ENABLE_BOTH;
      SetStyleBit(w, bar, true);
    } else if (info->fMask & SIF_DISABLENOSCROLL) {
      // SIF_DISABLENOSCROLL keeps a bar with nothing to scroll on screen but greyed; without the
      // flag it is removed.
      s.disabled = ESB_DISABLE_BOTH;
      SetStyleBit(w, bar, true);
    } else {
      SetStyleBit(w, bar, false);
    }
  }
  if (redraw && bar != SB_CTL && (w->style & StyleBit(bar))) RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
  return s.pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info) {
  Window* w = Find(hwnd);
  if (!w || !info || bar < SB_HORZ || bar > SB_CTL) return FALSE;
  // A standard bar that is not shown gives FALSE here, whereas GetScrollPos and GetScrollRange
  // still read its stored state.
  if (bar != SB_CTL && !(w->style & StyleBit(bar))) return FALSE;
  const ScrollBarState& s = w->scroll[bar];
  if (info->fMask & SIF_RANGE) {
    info->nMin = s.min;
    info->nMax = s.max;
  }
  if (info->fMask & SIF_PAGE) info->nPage = s.page;
  if (info->fMask & SIF_POS) info->nPos = s.pos;
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = s.trackPos;
  return TRUE;
}

// Returns the position before the change, unlike SetScrollInfo.
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  Window* w = Find(hwnd);
  if (!w || bar < SB_HORZ || bar > SB_CTL) return 0;
  int old = w->scroll[bar].pos;
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, pos, 0};
  SetScrollInfo(hwnd, bar, &si, redraw);
  return old;
}

int GetScrollPos(HWND hwnd, int bar) {
  Window* w = Find(hwnd);
  return w && bar >= SB_HORZ && bar <= SB_CTL ? w->scroll[bar].pos : 0;
}

// The stored page stays unless the new range is too short for it. A range such as 0..0 leaves
// nothing to scroll, so a standard bar disappears.
BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
  SCROLLINFO si{sizeof si, SIF_RANGE, minPos, maxPos, 0, 0, 0};
  return Find(hwnd) ? (SetScrollInfo(hwnd, bar, &si, redraw), TRUE) : FALSE;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos) {
  Window* w = Find(hwnd);
  if (!w || bar < SB_HORZ || bar > SB_CTL) return FALSE;
  if (minPos) *minPos = w->scroll[bar].min;
  if (maxPos) *maxPos = w->scroll[bar].max;
  return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  // For a scroll bar control the handle is the bar's own window, so that window is shown or
  // hidden.
  if (bar == SB_CTL) return ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE), TRUE;
  DWORD bits = bar == SB_BOTH ? (WS_HSCROLL | WS_VSCROLL) : StyleBit(bar);
  DWORD style = show ? (w->style | bits) : (w->style & ~bits);
  if (style != w->style) {
    w->style = style;
    Reframe(hwnd);
  }
  return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  // The arrow flags replace the earlier ones instead of adding to them, so ESB_ENABLE_BOTH clears
  // them. SB_BOTH covers the two standard bars but not the control.
  for (int b : {SB_HORZ, SB_VERT, SB_CTL})
    if (static_cast<UINT>(b) == bar || (bar == SB_BOTH && b != SB_CTL)) w->scroll[b].disabled = arrows & ESB_DISABLE_BOTH;
  if (bar != SB_CTL) RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
  return TRUE;
}

BOOL GetScrollBarInfo(HWND hwnd, LONG object, SCROLLBARINFO* info) {
  Window* w = Find(hwnd);
  if (!w || !info || info->cbSize != sizeof(SCROLLBARINFO)) return FALSE;
  if (object != OBJID_VSCROLL && object != OBJID_HSCROLL) return FALSE;
  int bar = object == OBJID_VSCROLL ? SB_VERT : SB_HORZ;
  *info = SCROLLBARINFO{sizeof(SCROLLBARINFO), {}, 0, 0, 0, 0, {}};
  RECT r;
  // A missing bar is still a successful answer, marked invisible and with its rectangle left at
  // zero.
  if (!BarRect(w, bar, &r)) {
    info->rgstate[0] = STATE_SYSTEM_INVISIBLE;
    return TRUE;
  }
  Geometry g = Measure(w->scroll[bar], bar == SB_VERT, r);
  RECT wr;
  GetWindowRect(hwnd, &wr);
  // The bar is moved from window to screen coordinates, while the thumb positions below stay
  // relative to the bar's start.
  info->rcScrollBar = RECT{r.left + wr.left, r.top + wr.top, r.right + wr.left, r.bottom + wr.top};
  info->dxyLineButton = g.arrow;
  info->xyThumbTop = g.thumbTop;
  info->xyThumbBottom = g.thumbBottom;
  const ScrollBarState& s = w->scroll[bar];
  if (s.disabled == ESB_DISABLE_BOTH || !Scrollable(s)) info->rgstate[0] |= STATE_SYSTEM_UNAVAILABLE;
  if (!IsWindowVisible(hwnd)) info->rgstate[0] |= STATE_SYSTEM_INVISIBLE;
  // Slot 0 describes the whole bar, slot 1 the up or left arrow and slot 5 the down or right
  // arrow.
  if (s.disabled & ESB_DISABLE_LTUP) info->rgstate[1] |= STATE_SYSTEM_UNAVAILABLE;
  if (s.disabled & ESB_DISABLE_RTDN) info->rgstate[5] |= STATE_SYSTEM_UNAVAILABLE;
  return TRUE;
}

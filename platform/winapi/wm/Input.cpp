// The window manager's input: hit testing, routing of mouse and keyboard events, focus, activation and
// capture.

#include <algorithm>
#include <cstring>

#include "rtl/Clock.h"
#include "winapi/Messages.h"
#include "winapi/Windows.h"
#include "winapi/detail/Ctl.h"
#include "winapi/detail/Gdi.h"
#include "winapi/detail/WmState.h"

namespace winapi::detail::wm {

// Packs x into the high 32 bits and y into the low 32, so one store publishes both and
// SharedCursor reads a matching pair. The uint32_t casts keep a negative y out of x's half: y = -1
// becomes 0xFFFFFFFF and no more.
void SetCursorPoint(POINT p) {
  gWm.cursor = p;
  gWm.cursorShared.store((static_cast<uint64_t>(static_cast<uint32_t>(p.x)) << 32) | static_cast<uint32_t>(p.y));
}

POINT SharedCursor() {
  uint64_t v = gWm.cursorShared.load();
  return POINT{static_cast<LONG>(static_cast<int32_t>(v >> 32)), static_cast<LONG>(static_cast<int32_t>(v & 0xFFFFFFFF))};
}

WPARAM MouseKeys(const BYTE* keys) {
  WPARAM k = 0;
  if (keys[VK_LBUTTON] & 0x80) k |= MK_LBUTTON;
  if (keys[VK_RBUTTON] & 0x80) k |= MK_RBUTTON;
  if (keys[VK_MBUTTON] & 0x80) k |= MK_MBUTTON;
  if (keys[VK_SHIFT] & 0x80) k |= MK_SHIFT;
  if (keys[VK_CONTROL] & 0x80) k |= MK_CONTROL;
  return k;
}

// ---- focus, activation, capture ----------------------------------------------------------------------

Window* NextActivatable(Window* except) {
  // An owned window hands activation back to its owner when that is visible and enabled. Otherwise
  // the first suitable top-level in the desktop's child order is taken, passing over windows that
  // are being destroyed or that depend on the excluded one.
  if (except && except->owner) {
    Window* o = Live(except->owner);
    if (o && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED)) return o;
  }
  for (Window* t : gWm.desktop->children) {
    if (t == except || t->destroying || IsDescendantOwner(t, except)) continue;
    if ((t->style & WS_VISIBLE) && !(t->style & (WS_DISABLED | WS_CHILD | WS_MINIMIZE)) &&
        !(t->exStyle & WS_EX_NOACTIVATE))
      return t;
  }
  return nullptr;
}

void SendToAllTopLevels(UINT msg, WPARAM wp, LPARAM lp) {
  if (!gWm.desktop) return;
  // Handles are collected before anything is sent, because a handler may create or destroy windows
  // and so change the desktop's child list. Each handle is looked up again before its turn.
  std::vector<HWND> tops;
  DWORD self = CurrentThread();
  for (Window* t : gWm.desktop->children)
    if (t->thread == self) tops.push_back(t->handle);
  for (HWND h : tops)
    if (Window* t = FindWindowObj(h)) Send(t, msg, wp, lp);
}

// Makes w the active window, or none when w is null. gWm.active changes before any message goes
// out, so handlers already see the new state. As they may activate or destroy windows themselves,
// the state is tested again after the sends.
void ActivateImpl(Window* w, WORD how) {
  // the caret shows only in the active window
  struct CaretFollowsActivation {
    // A destructor does this so that the caret is refreshed on each way out, the early returns
    // included.
    ~CaretFollowsActivation() { CaretRefresh(); }
  } caretFollows;
  Window* old = Live(gWm.active);
  if (old == w) return;
  if (w && w->destroyed) return;
  if (w && (w->style & WS_CHILD)) return;  // a child floating on the desktop is never active
  gWm.active = w;
  if (w) ApplyZOrder(w, HWND_TOP, true);
  if (w && !gWm.appActive) {
    gWm.appActive = true;
    SendToAllTopLevels(WM_ACTIVATEAPP, TRUE, 0);
  }
  if (old && !old->destroyed) {
    Send(old, WM_NCACTIVATE, FALSE, 0);
    // The WM_NCACTIVATE handler may have destroyed the old window, hence the second Live test.
    if (Live(old)) Send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, (old->style & WS_MINIMIZE) ? 1 : 0), (LPARAM)H(w));
  }
  // A handler of the old window may have activated another one. That nested call has done its own
  // notifying, so going on here would announce a window that is no longer active.
  if (gWm.active != w) return;
  if (w) {
    // The popup is recorded on the outermost owner: if A owns B and B owns C, activating C sets
    // A's lastActivePopup to C.
    if (Window* o = Root(w)->owner) {
      while (o->owner) o = o->owner;
      o->lastActivePopup = w;
    }
    Send(w, WM_NCACTIVATE, TRUE, 0);
    if (Live(w) && gWm.active == w)
      Send(w, WM_ACTIVATE, MAKEWPARAM(how, (w->style & WS_MINIMIZE) ? 1 : 0), (LPARAM)H(old));
    // the keyboard focus lives in the active window or nowhere
    if (gWm.active == w && Live(gWm.focus) && Root(gWm.focus) != w) SetFocusImpl(nullptr);
  } else {
    if (Live(gWm.focus)) SetFocusImpl(nullptr);
    if (gWm.appActive) {
      gWm.appActive = false;
      SendToAllTopLevels(WM_ACTIVATEAPP, FALSE, 0);
    }
  }
}

// Moves the focus and returns the window that had it on entry. A window in an inactive top-level
// gets that top-level activated first, so the focus stays inside the active window.
HWND SetFocusImpl(Window* w) {
  Window* prev = Live(gWm.focus);
  if (w == prev) return H(prev);
  if (w) {
    if (w->destroyed) return nullptr;
    Window* top = Root(w);
    if (top != Live(gWm.active) && top->parent == gWm.desktop && !(top->style & WS_CHILD)) {
      ActivateImpl(top, WA_ACTIVE);
      // Activation sends messages, and a handler may already have put the focus on w. Then nothing
      // is left to send.
      if (Live(gWm.focus) == w) return H(prev);
    }
  }
  // The focus is read again because activation may have moved it. This window gets WM_KILLFOCUS,
  // while prev stays the return value.
  Window* old = Live(gWm.focus);
  if (w == old) return H(prev);
  gWm.focus = w;
  CaretRefresh();  // the caret shows only in the focused window
  if (old) Send(old, WM_KILLFOCUS, (WPARAM)H(w), 0);
  // The WM_KILLFOCUS handler may move the focus on or destroy w, and then WM_SETFOCUS must not
  // follow.
  if (w && gWm.focus == w && !w->destroyed) Send(w, WM_SETFOCUS, (WPARAM)H(old), 0);
  CaretRefresh();
  return H(prev);
}

HWND SetCaptureImpl(Window* w) {
  Window* prev = Live(gWm.capture);
  // Stored before the message is sent, so a WM_CAPTURECHANGED handler that asks for the capture
  // sees the new holder. Capturing the same window again sends nothing.
  gWm.capture = w;
  if (prev && prev != w) Send(prev, WM_CAPTURECHANGED, 0, (LPARAM)H(w));
  return H(prev);
}

BOOL ReleaseCaptureImpl() {
  Window* prev = Live(gWm.capture);
  // Cleared first, so a handler that releases the capture again finds none and the calls do not
  // recurse.
  gWm.capture = nullptr;
  if (prev) Send(prev, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

// ---- hit testing -------------------------------------------------------------------------------------

// The deepest window under pt below `w`, asking windows of this thread for their hit code; windows that
// answer HTTRANSPARENT let the search go on beneath them.
Hit HitIn(Window* w, POINT pt) {
  // A disabled top-level still claims the point, with HTERROR, which lets TakeInput send
  // WM_SETCURSOR before it drops the event. A disabled child claims nothing.
  if (w->style & WS_DISABLED) {
    if (w->IsTopLevel()) return Hit{w, HTERROR};
    return Hit{};
  }
  POINT co = ClientOrigin(w);
  RECT client = Offset(ClientRectOf(w), co.x, co.y);
  if (Contains(client, pt)) {
    for (Window* c : w->children) {
      if (!(c->style & WS_VISIBLE) || !ShapeContains(c, pt)) continue;
      // Leaving the loop also skips the siblings after this child, so what lies beneath it cannot
      // take the click in the parent's place.
      if (c->style & WS_DISABLED) break;  // a disabled child's clicks belong to its parent
      Hit r = HitIn(c, pt);
      if (r.w) return r;
    }
  }
  // Only windows of the calling thread are asked. Those of other threads count as client area
  // without a send.
  LRESULT code = w->thread == CurrentThread() ? Send(w, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y)) : HTCLIENT;
  if (code == HTTRANSPARENT) return Hit{};
  return Hit{w, code};
}

Hit HitTestScreen(POINT pt) {
  if (!gWm.desktop) return Hit{};
  for (Window* t : gWm.desktop->children) {
    if (!(t->style & WS_VISIBLE) || !ShapeContains(t, pt)) continue;
    // An empty result, as from a transparent window, lets the search go on with the next
    // top-level.
    Hit r = HitIn(t, pt);
    if (r.w) return r;
  }
  return Hit{};
}

// Works in screen coordinates from the inside out: client area, scroll bars, then frame and
// caption. The order matters, since each later test assumes that the earlier areas have been ruled
// out.
LRESULT DefHitTest(Window* w, POINT pt) {
  POINT o = WindowOrigin(w);
  RECT wr{o.x, o.y, o.x + w->Width(), o.y + w->Height()};
  if (!Contains(wr, pt)) return HTNOWHERE;
  RECT cr = Offset(w->client, o.x, o.y);
  if (Contains(cr, pt)) return HTCLIENT;
  if ((w->style & WS_MINIMIZE)) return HTCAPTION;
  // scroll bars sit between the client area and the edges
  if (w->style & WS_VSCROLL) {
    RECT vs{cr.right, cr.top, cr.right + GetSystemMetrics(SM_CXVSCROLL), cr.bottom};
    if (Contains(vs, pt)) return HTVSCROLL;
  }
  if (w->style & WS_HSCROLL) {
    RECT hs{cr.left, cr.bottom, cr.right, cr.bottom + GetSystemMetrics(SM_CYHSCROLL)};
    if (Contains(hs, pt)) return HTHSCROLL;
  }
  bool native = NativeFrameOf(w).framed;
  // The square where both scroll bars meet sizes the window only when it has a sizing frame that
  // is drawn here and not by the window system.
  if ((w->style & WS_VSCROLL) && (w->style & WS_HSCROLL)) {
    RECT box{cr.right, cr.bottom, cr.right + GetSystemMetrics(SM_CXVSCROLL), cr.bottom + GetSystemMetrics(SM_CYHSCROLL)};
    if (Contains(box, pt)) return (w->style & WS_THICKFRAME) && !native ? HTSIZE : HTNOWHERE;
  }
  if (native) {
    // The window system's frame is its own: nothing of ours answers there.
    Insets f = FrameOnly(w->handle, w->style, w->exStyle);
    RECT shown{wr.left + f.left, wr.top + f.top, wr.right - f.right, wr.bottom - f.bottom};
    return Contains(shown, pt) ? HTBORDER : HTNOWHERE;
  }
  // The first matching style decides the thickness, so a sizing frame wins over a dialog frame and
  // that over a plain border.
  int frame = (w->style & WS_THICKFRAME) ? GetSystemMetrics(SM_CXFRAME)
              : ((w->style & WS_DLGFRAME) || (w->exStyle & WS_EX_DLGMODALFRAME)) ? GetSystemMetrics(SM_CXDLGFRAME)
              : (w->style & WS_BORDER)                                            ? GetSystemMetrics(SM_CXBORDER)
                                                                                  : 0;
  if (w->style & WS_THICKFRAME) {
    // Corners reach further along the edge than the frame is thick. With a frame of 4 and an
    // SM_CXSIZE of 18 the reach is 22: on the top edge, a point 10 pixels from the left gives
    // HTTOPLEFT, one 30 pixels in gives HTTOP.
    int corner = GetSystemMetrics(SM_CXSIZE) + frame;
    bool left = pt.x < wr.left + frame, right = pt.x >= wr.right - frame;
    bool topE = pt.y < wr.top + frame, bottom = pt.y >= wr.bottom - frame;
    if (left || right || topE || bottom) {
      bool nearTop = pt.y < wr.top + corner, nearBottom = pt.y >= wr.bottom - corner;
      bool nearLeft = pt.x < wr.left + corner, nearRight = pt.x >= wr.right - corner;
      // Corners are tested before the plain edges, because a corner point also satisfies an edge
      // test.
      if ((left && nearTop) || (topE && nearLeft)) return HTTOPLEFT;
      if ((right && nearTop) || (topE && nearRight)) return HTTOPRIGHT;
      if ((left && nearBottom) || (bottom && nearLeft)) return HTBOTTOMLEFT;
      if ((right && nearBottom) || (bottom && nearRight)) return HTBOTTOMRIGHT;
      if (left) return HTLEFT;
      if (right) return HTRIGHT;
      if (topE) return HTTOP;
      return HTBOTTOM;
    }
  }
  // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME. Both must be set, as a window with
  // only a border has no caption.
  if ((w->style & WS_CAPTION) == WS_CAPTION) {
    int capH = (w->exStyle & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION) : GetSystemMetrics(SM_CYCAPTION);
    RECT cap{wr.left + frame, wr.top + frame, wr.right - frame, wr.top + frame + capH - 1};
    if (Contains(cap, pt)) {
      // A caption button answers exactly where it is drawn.
      POINT local{pt.x - wr.left, pt.y - wr.top};
      for (const CaptionButton& b : CaptionButtons(w))
        if (Contains(b.rect, local)) return b.hit;
      int bw = (w->exStyle & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CXSMSIZE) : GetSystemMetrics(SM_CXSIZE);
      if ((w->style & WS_SYSMENU) && !(w->exStyle & (WS_EX_TOOLWINDOW | WS_EX_DLGMODALFRAME)) && pt.x < cap.left + bw)
        return HTSYSMENU;
      return HTCAPTION;
    }
  }
  return HTBORDER;
}

// ---- input -------------------------------------------------------------------------------------------
void UpdateKeyState(BYTE* keys, int vk, bool down) {
  // Bit 0x80 means down and bit 0x01 is the toggle, which flips only when a key that was up goes
  // down. From 0x00 a press gives 0x81, an auto-repeat leaves 0x81, the release gives 0x01 and the
  // next press 0x80.
  auto set = [&](int k) {
    if (down) {
      if (!(keys[k] & 0x80)) keys[k] ^= 0x01;
      keys[k] |= 0x80;
    } else {
      keys[k] &= static_cast<BYTE>(~0x80);
    }
  };
  set(vk);
  // Keeps the generic key in step with its left and right keys. A generic event counts as the left
  // key, and the generic key stays down while either side is: with both Shifts held, releasing the
  // left one leaves VK_SHIFT down.
  auto pair = [&](int generic, int l, int r) {
    if (vk == generic) set(l);
    if (vk == l || vk == r || vk == generic) {
      bool any = (keys[l] & 0x80) || (keys[r] & 0x80);
      keys[generic] = static_cast<BYTE>((keys[generic] & 0x01) | (any ? 0x80 : 0));
    }
  };
  pair(VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
  pair(VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
  pair(VK_MENU, VK_LMENU, VK_RMENU);
}

int GenericVk(int vk) {
  switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU: return VK_MENU;
    default: return vk;
  }
}

// Stamps the event with its sequence number and times and queues it. The target is not chosen here
// but in ResolveEvent, so it follows the focus and capture of that later moment.
void PushInput(InputEvent e) {
  e.seq = ++gWm.inputSeq;
  e.time = GetTickCount();
  e.deviceTime = gWm.inputDeviceTime;
  if (e.kind == InputEvent::Mouse && e.deviceTime) {
    // Mouse input made before keys already queued goes before them, in the order the device made it.
    auto at = gWm.input.end();
    while (at != gWm.input.begin()) {
      const InputEvent& prev = *(at - 1);
      // Stepping back stops at another mouse event, which keeps mouse input in order, and at an
      // event without a device time. The signed difference survives the clock's wrap: a key at 5
      // against a mouse event at 0xFFFFFFFB gives 10, so the key is later and is passed.
      if (prev.kind == InputEvent::Mouse || !prev.deviceTime ||
          static_cast<int32_t>(prev.deviceTime - e.deviceTime) <= 0)
        break;
      --at;
    }
    if (at != gWm.input.end()) {
      gWm.input.insert(at, e);
      Wake();
      return;
    }
  }
  if (e.kind == InputEvent::Mouse && e.msg == WM_MOUSEMOVE && !gWm.input.empty()) {
    InputEvent& last = gWm.input.back();
    // A resolved move already has its target and must not be overwritten. Replacing needs no Wake,
    // since the move being replaced was queued with one.
    if (last.kind == InputEvent::Mouse && last.msg == WM_MOUSEMOVE && !last.resolved) {
      last = e;  // consecutive moves collapse into the last one
      return;
    }
  }
  gWm.input.push_back(e);
  Wake();
}

// Fixes the target, hit code and final message of a queued event. The resolved flag makes this
// happen once, so later calls cannot send the event elsewhere or count a double click again.
void ResolveEvent(InputEvent& e) {
  if (e.resolved) return;
  e.resolved = true;
  e.target = nullptr;
  if (e.kind == InputEvent::Key || e.kind == InputEvent::Char) {
    Window* f = Live(gWm.focus);
    Window* a = Live(gWm.active);
    e.finalMsg = e.msg;
    if (f) {
      e.target = f->handle;
    } else if (a) {
      // With an active window but no focus, plain key messages turn into their system forms. With
      // neither window the target stays null.
      e.target = a->handle;
      if (e.msg == WM_KEYDOWN) e.finalMsg = WM_SYSKEYDOWN;
      if (e.msg == WM_KEYUP) e.finalMsg = WM_SYSKEYUP;
    }
    return;
  }
  // The wheel follows the focus, or else the active window, and not the pointer.
  if (e.msg == WM_MOUSEWHEEL || e.msg == WM_MOUSEHWHEEL) {
    Window* f = Live(gWm.focus) ? Live(gWm.focus) : Live(gWm.active);
    e.target = H(f);
    e.finalMsg = e.msg;
    e.hit = HTCLIENT;
    return;
  }
  // While the mouse is captured no hit test is made: the holder gets client messages even when the
  // pointer is outside it.
  if (Window* c = Live(gWm.capture)) {
    e.target = c->handle;
    e.hit = HTCLIENT;
    e.finalMsg = e.msg;
  } else {
    Hit hit = HitTestScreen(e.pt);
    if (!hit.w) return;
    e.target = hit.w->handle;
    e.hit = hit.code;
    // Client and nonclient mouse messages run in the same order, so a shift converts them:
    // WM_LBUTTONDOWN, 0x201 - 0x200 + 0xA0, gives 0xA1, WM_NCLBUTTONDOWN.
    e.finalMsg = hit.code == HTCLIENT ? e.msg : e.msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
  }
  bool isDown = e.msg == WM_LBUTTONDOWN || e.msg == WM_RBUTTONDOWN || e.msg == WM_MBUTTONDOWN;
  if (isDown) {
    Window* t = FindWindowObj(e.target);
    // In the client area a double click needs the class style CS_DBLCLKS. Elsewhere, as on a
    // caption, it is always possible.
    bool allowed = e.hit != HTCLIENT || (t && (t->cls->style & CS_DBLCLKS));
    int dx = std::abs(e.pt.x - gWm.lastClick.pt.x), dy = std::abs(e.pt.y - gWm.lastClick.pt.y);
    // The second press must hit the same window with the same button, in time and near the first.
    // Half the metric counts to each side: a width of 4 allows 2 pixels left or right.
    if (allowed && gWm.lastClick.hwnd == e.target && gWm.lastClick.msg == e.msg && e.time - gWm.lastClick.time <= gWm.doubleClickTime &&
        dx <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 && dy <= GetSystemMetrics(SM_CYDOUBLECLK) / 2) {
      e.finalMsg += 2;  // xBUTTONDOWN -> xBUTTONDBLCLK
    }
  }
}

MSG MessageOf(const InputEvent& e) {
  MSG m{e.target, e.finalMsg, e.wParam, e.lParam, e.time, e.pt};
  // Wheel messages keep the screen position that InjectWheel put into lParam.
  if (e.kind == InputEvent::Mouse && e.msg != WM_MOUSEWHEEL && e.msg != WM_MOUSEHWHEEL) {
    Window* w = FindWindowObj(e.target);
    if (e.finalMsg >= WM_MOUSEFIRST && e.finalMsg <= WM_MOUSELAST && w) {
      POINT co = ClientOrigin(w);
      // The WORD casts keep the low 16 bits, so a position left of or above the client origin
      // survives as a signed value: x = 90 with an origin at 100 is -10, stored as 0xFFF6.
      m.lParam = MAKELPARAM(static_cast<WORD>(e.pt.x - co.x), static_cast<WORD>(e.pt.y - co.y));
    } else {
      // Nonclient messages carry the hit code in wParam and a screen position in lParam.
      m.wParam = static_cast<WPARAM>(e.hit);
      m.lParam = MAKELPARAM(static_cast<WORD>(e.pt.x), static_cast<WORD>(e.pt.y));
    }
  }
  return m;
}

bool IsButtonDown(UINT msg) {
  return msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN || msg == WM_LBUTTONDBLCLK ||
         msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDBLCLK;
}

// The side effects of taking a mouse or key message out of the queue. Returns false when the message is
// swallowed (by a hook, by mouse activation, or because it hit a disabled window).
bool TakeInput(const InputEvent& e, MSG& m) {
  if (e.kind == InputEvent::Key) {
    // syncKeys changes as a message leaves the queue, while asyncKeys changed when the input was
    // injected. It is updated before the hook runs, so a swallowed key still counts as pressed or
    // released.
    UpdateKeyState(gWm.syncKeys, e.vk, e.down);
    if (HasHooks(WH_KEYBOARD) && CallHooks(WH_KEYBOARD, HC_ACTION, m.wParam, m.lParam) != 0) return false;
    return true;
  }
  if (e.kind == InputEvent::Char) return true;
  if (e.vk) UpdateKeyState(gWm.syncKeys, e.vk, e.down);
  // Counted before the hook and the window checks, so releases that are swallowed later are
  // included.
  if (e.vk && !e.down) ++gWm.releasesTaken;
  HWND h = e.target;
  if (HasHooks(WH_MOUSE)) {
    MOUSEHOOKSTRUCT mh{e.pt, h, static_cast<UINT>(e.hit), 0};
    if (CallHooks(WH_MOUSE, HC_ACTION, e.finalMsg, (LPARAM)&mh) != 0) return false;
  }
  Window* w = FindWindowObj(h);
  if (!w) return false;
  bool captured = Live(gWm.capture) == w;
  bool eat = false;
  if (e.msg == WM_MOUSEWHEEL || e.msg == WM_MOUSEHWHEEL) return true;
  // A press in an inactive top-level asks the window first whether to activate. Captured presses
  // and those on disabled windows skip this.
  if (IsButtonDown(e.msg) && !captured && e.hit != HTERROR) {
    Window* top = Root(w);
    if (top->parent == gWm.desktop && top != Live(gWm.active)) {
      LRESULT r = Send(w, WM_MOUSEACTIVATE, (WPARAM)top->handle, MAKELPARAM(static_cast<WORD>(e.hit), static_cast<WORD>(e.msg)));
      // Any send may destroy the target, so the handle is looked up again after each one before w
      // is used further.
      if (!FindWindowObj(h)) return false;
      if ((r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT) && !(top->exStyle & WS_EX_NOACTIVATE))
        ActivateImpl(top, WA_CLICKACTIVE);
      // The answer is kept and not acted on at once, so that the cursor, tracking and double click
      // records are still updated for an eaten press.
      eat = r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT;
      if (!FindWindowObj(h)) return false;
    }
  }
  if (!captured) {
    Send(w, WM_SETCURSOR, (WPARAM)h, MAKELPARAM(static_cast<WORD>(e.hit), static_cast<WORD>(e.msg)));
    if (!FindWindowObj(h)) return false;
  }
  // leaving the tracked window ends the tracking
  if (gWm.track.hwnd && (gWm.track.flags & TME_LEAVE)) {
    bool nc = (gWm.track.flags & TME_NONCLIENT) != 0;
    // Tracking covers either the client or the nonclient part, so moving from one to the other
    // within the same window also counts as leaving.
    bool inside = gWm.track.hwnd == h && (nc ? e.hit != HTCLIENT : e.hit == HTCLIENT);
    if (!inside) {
      Window* t = FindWindowObj(gWm.track.hwnd);
      HWND th = gWm.track.hwnd;
      gWm.track = Tracking{};
      if (t) PostTo(t->thread, th, nc ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
    }
  }
  if (gWm.track.hwnd && (gWm.track.flags & TME_HOVER) && e.msg == WM_MOUSEMOVE) {
    int hw = 4, hh = 4;
    // The pointer may drift 2 pixels from where the hover began. At 3 the wait starts over from
    // the new position.
    if (std::abs(e.pt.x - gWm.track.hoverStart.x) > hw / 2 || std::abs(e.pt.y - gWm.track.hoverStart.y) > hh / 2) {
      gWm.track.hoverStart = e.pt;
      gWm.track.hoverDue = Now() + gWm.track.hoverTime;
    }
  }
  if (IsButtonDown(e.msg)) {
    // A double click clears the record, so a third quick press starts a new pair. The modulo test
    // finds nonclient double clicks: 0xA3 and 0xA6 lie 2 and 5 above 0xA1, and both leave 2. A
    // plain client press, 0x201, leaves 1.
    if (e.finalMsg == e.msg + 2 || (e.finalMsg >= WM_NCLBUTTONDOWN && (e.finalMsg - WM_NCLBUTTONDOWN) % 3 == 2))
      gWm.lastClick = Click{};
    else
      gWm.lastClick = Click{h, e.msg, e.time, e.pt};
  }
  if (e.hit == HTERROR) return false;
  return !eat;
}

// The pointer went where no window of ours is (another program's window, the desktop, off a window's
// edge): the window that asked to hear of its leaving hears it now, not at the next move over one of ours.
void PointerOverNone() {
  if (!gWm.track.hwnd) return;
  // Window and flags are copied out because the reset wipes them. A pending hover is dropped
  // without a message.
  const HWND th = gWm.track.hwnd;
  const DWORD flags = gWm.track.flags;
  gWm.track = Tracking{};
  Window* t = FindWindowObj(th);
  if (t && (flags & TME_LEAVE)) PostTo(t->thread, th, (flags & TME_NONCLIENT) ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
}

void CheckHover() {
  if (!gWm.track.hwnd || !(gWm.track.flags & TME_HOVER) || Now() < gWm.track.hoverDue) return;
  Window* w = FindWindowObj(gWm.track.hwnd);
  HWND h = gWm.track.hwnd;
  // A hover is reported once per request. If leaving is tracked too, that part stays armed,
  // otherwise the whole record is cleared.
  gWm.track.flags &= ~TME_HOVER;
  if (!(gWm.track.flags & TME_LEAVE)) gWm.track = Tracking{};
  if (!w) return;
  POINT co = ClientOrigin(w);
  PostTo(w->thread, h, WM_MOUSEHOVER, MouseKeys(gWm.asyncKeys),
         MAKELPARAM(static_cast<WORD>(gWm.cursor.x - co.x), static_cast<WORD>(gWm.cursor.y - co.y)));
}

}  // namespace winapi::detail::wm

namespace winapi::detail {
using namespace wm;

void InjectMouseMove(int x, int y) {
  // The cursor position changes at once, ahead of the queued move, so it can be newer than the
  // message being handled.
  SetCursorPoint(POINT{x, y});
  InputEvent e;
  e.kind = InputEvent::Mouse;
  e.msg = WM_MOUSEMOVE;
  e.pt = gWm.cursor;
  e.wParam = MouseKeys(gWm.asyncKeys);
  PushInput(e);
}

void InjectMouseButton(int vk, bool down) {
  // Done before the wParam is built, so a press lists its own button as down and a release does
  // not.
  UpdateKeyState(gWm.asyncKeys, vk, down);
  InputEvent e;
  e.kind = InputEvent::Mouse;
  UINT base = vk == VK_RBUTTON ? WM_RBUTTONDOWN : vk == VK_MBUTTON ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
  // Each button's up message is one above its down message: 0x201 gives 0x202.
  e.msg = down ? base : base + 1;
  e.pt = gWm.cursor;
  e.wParam = MouseKeys(gWm.asyncKeys);
  e.vk = vk;
  e.down = down;
  PushInput(e);
}

void InjectWheel(int delta, bool horizontal) {
  InputEvent e;
  e.kind = InputEvent::Mouse;
  e.msg = horizontal ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL;
  e.pt = gWm.cursor;
  // The key flags go in the low word and the signed turn in the high word: -120 is stored as
  // 0xFF88.
  e.wParam = MAKEWPARAM(static_cast<WORD>(MouseKeys(gWm.asyncKeys)), static_cast<WORD>(static_cast<SHORT>(delta)));
  e.lParam = MAKELPARAM(static_cast<WORD>(gWm.cursor.x), static_cast<WORD>(gWm.cursor.y));
  PushInput(e);
}

void InjectKey(int vk, bool down, bool quiet) {
  // Both states are read before the update, which would otherwise hide an auto-repeat and whether
  // Alt was down until now.
  bool wasDown = (gWm.asyncKeys[vk] & 0x80) != 0;
  bool altBefore = (gWm.asyncKeys[VK_MENU] & 0x80) != 0;
  UpdateKeyState(gWm.asyncKeys, vk, down);
  int gvk = GenericVk(vk);
  bool alt = (gWm.asyncKeys[VK_MENU] & 0x80) != 0;
  bool ctrl = (gWm.asyncKeys[VK_CONTROL] & 0x80) != 0;
  bool sys;
  if (down)
    sys = (alt && !ctrl) || gvk == VK_F10;
  else
    sys = (gvk == VK_MENU ? altBefore && !ctrl : (alt && !ctrl)) || gvk == VK_F10;
  bool ext = false;
  UINT scan = LayoutScanCode(vk, &ext);
  // The low word is the repeat count, then come the scan code and the flags for extended key, Alt
  // and previously down. For scan code 0x1E without Alt a first press gives 0x001E0001, and a
  // release, with bits 30 and 31 set, 0xC01E0001.
  LPARAM lp = 1 | (static_cast<LPARAM>(scan & 0xFF) << 16) | (ext ? (1 << 24) : 0) | (alt ? (1 << 29) : 0) |
              (wasDown || !down ? (1 << 30) : 0);
  if (!down) lp |= static_cast<LPARAM>(static_cast<int32_t>(0x80000000u));
  InputEvent e;
  e.kind = InputEvent::Key;
  e.msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  // The message names the generic key, while e.vk keeps the left or right one for TakeInput's key
  // table.
  e.wParam = static_cast<WPARAM>(gvk);
  e.lParam = lp;
  e.pt = gWm.cursor;
  e.vk = vk;
  e.down = down;
  e.quiet = quiet;
  PushInput(e);
}

void InjectChar(uint32_t cp) {
  InputEvent e;
  e.kind = InputEvent::Char;
  e.msg = WM_CHAR;
  // The 32-bit value goes whole into one message and is not split here. No key state changes,
  // neither now nor in TakeInput.
  e.wParam = cp;
  e.lParam = 1;
  e.pt = gWm.cursor;
  PushInput(e);
}

// Stamped on each event from PushInput until it is set again. With zero, mouse events are not
// moved ahead of queued keys.
void SetInputDeviceTime(uint32_t time) { gWm.inputDeviceTime = time; }

// Counts each event given to PushInput, including moves that were merged into an earlier one.
uint64_t LastInputQueued() { return gWm.inputSeq; }

uint64_t ButtonReleasesTaken() { return gWm.releasesTaken; }

// Clears queued input, key states, click record and tracking. Focus, activation and capture stay
// as they are, and the sequence and release counters run on.
void ResetInput() {
  gWm.input.clear();
  gWm.inputDeviceTime = 0;
  std::memset(gWm.syncKeys, 0, sizeof gWm.syncKeys);
  std::memset(gWm.asyncKeys, 0, sizeof gWm.asyncKeys);
  gWm.lastClick = Click{};
  gWm.track = Tracking{};
}

}  // namespace winapi::detail

using namespace winapi::detail;
using namespace winapi::detail::wm;

// ---- focus, activation, capture: the calls -----------------------------------------------------------
HWND SetFocus(HWND hwnd) {
  Window* w = nullptr;
  if (hwnd) {
    w = FindWindowObj(hwnd);
    // A window of another thread is refused, whereas a null handle is valid and takes the focus
    // away.
    if (!w || w->thread != CurrentThread()) return nullptr;
  }
  return Api([&] { return SetFocusImpl(w); });
}

HWND GetFocus() { return H(Live(gWm.focus)); }

// Works on the desktop's thread only and returns how many queued events it removed. Without a
// hiding time the whole queue goes.
UINT winapi::DiscardInputMadeBeforeHidden(HWND hwnd) {
  if (!gWm.desktop || CurrentThread() != gWm.desktop->thread) return 0;
  // The window system's time of the hiding first: what it sent before that answer is then all here, and
  // is queued with the rest.
  uint64_t lastBefore = 0;
  const uint32_t hiddenAt = hwnd && gWm.backend ? gWm.backend->HiddenAt(hwnd, &lastBefore) : 0;
  if (gWm.backend) gWm.backend->ProcessEvents();
  // Device times wrap around: "before" is what lies less than half their range behind. Of the hide's own
  // time, what was queued before the window system told of the hide.
  auto madeBefore = [hiddenAt, lastBefore](const InputEvent& e) {
    if (hiddenAt == 0 || e.deviceTime == 0) return true;
    // With a hiding time of 1000, an event from 990 goes and one from 1010 stays. One from 1000
    // goes only if its sequence number is not above lastBefore.
    const auto d = static_cast<int32_t>(e.deviceTime - hiddenAt);
    return d < 0 || (d == 0 && e.seq <= lastBefore);
  };
  UINT taken = 0;
  for (auto it = gWm.input.begin(); it != gWm.input.end();) {
    if (!madeBefore(*it)) {
      ++it;
      continue;
    }
    // The keys and buttons keep their state: one held down through the dialog's end is down.
    if (it->vk && it->kind != InputEvent::Char) UpdateKeyState(gWm.syncKeys, it->vk, it->down);
    it = gWm.input.erase(it);
    ++taken;
  }
  return taken;
}

HWND SetActiveWindow(HWND hwnd) {
  Window* w = hwnd ? FindWindowObj(hwnd) : nullptr;
  if (hwnd && !w) return nullptr;
  // A child's handle stands for its top-level window. A null handle leaves no window active.
  if (w) w = Root(w);
  HWND prev = H(Live(gWm.active));
  Api([&] { ActivateImpl(w, WA_ACTIVE); });
  return prev;
}

HWND GetActiveWindow() { return H(Live(gWm.active)); }
// SetActiveWindow returns the previous window, which is null if none was active, so success is
// also read from the window that is active now.
BOOL SetForegroundWindow(HWND hwnd) { return SetActiveWindow(hwnd) || GetActiveWindow() == hwnd ? TRUE : FALSE; }
HWND GetForegroundWindow() { return GetActiveWindow(); }

HWND SetCapture(HWND hwnd) {
  Window* w = FindWindowObj(hwnd);
  if (!w) return nullptr;
  return Api([&] { return SetCaptureImpl(w); });
}

BOOL ReleaseCapture() { return Api([&] { return ReleaseCaptureImpl(); }); }
HWND GetCapture() { return H(Live(gWm.capture)); }

BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme) {
  if (!tme) return FALSE;
  if (tme->dwFlags & TME_QUERY) {
    *tme = TRACKMOUSEEVENT{sizeof(TRACKMOUSEEVENT), gWm.track.flags, gWm.track.hwnd, gWm.track.hoverTime};
    return TRUE;
  }
  Window* w = FindWindowObj(tme->hwndTrack);
  if (!w) return FALSE;
  if (tme->dwFlags & TME_CANCEL) {
    // Cancelling for a window that is not the tracked one changes nothing, yet still succeeds.
    if (gWm.track.hwnd == tme->hwndTrack) {
      gWm.track.flags &= ~(tme->dwFlags & (TME_HOVER | TME_LEAVE));
      if (!(gWm.track.flags & (TME_HOVER | TME_LEAVE))) gWm.track = Tracking{};
    }
    return TRUE;
  }
  return Api([&]() -> BOOL {
    bool nc = (tme->dwFlags & TME_NONCLIENT) != 0;
    Hit hit = Live(gWm.capture) ? Hit{gWm.capture, HTCLIENT} : HitTestScreen(gWm.cursor);
    bool inside = hit.w == w && (nc ? hit.code != HTCLIENT : hit.code == HTCLIENT);
    // If the pointer is already outside, the leave message is posted at once and no tracking is
    // set up.
    if (!inside) {
      if (tme->dwFlags & TME_LEAVE) PostTo(w->thread, w->handle, nc ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
      return TRUE;
    }
    // Only one window is tracked at a time. A request for another replaces the record, while
    // repeated requests for the same window add their flags.
    if (gWm.track.hwnd != tme->hwndTrack) gWm.track = Tracking{};
    gWm.track.hwnd = tme->hwndTrack;
    gWm.track.flags |= tme->dwFlags & (TME_HOVER | TME_LEAVE | TME_NONCLIENT);
    if (tme->dwFlags & TME_HOVER) {
      // The 400 stands unless the system setting overwrites it, and it is used only when the
      // caller asks for the default time.
      UINT hover = 400;
      SystemParametersInfo(SPI_GETMOUSEHOVERTIME, 0, &hover, 0);
      gWm.track.hoverTime = tme->dwHoverTime == HOVER_DEFAULT ? hover : tme->dwHoverTime;
      gWm.track.hoverStart = gWm.cursor;
      gWm.track.hoverDue = Now() + gWm.track.hoverTime;
    }
    return TRUE;
  });
}

BOOL DragDetect(HWND hwnd, POINT pt) {
  // Follows queued input until the button is released (no drag) or the mouse leaves the drag rectangle.
  Window* w = FindWindowObj(hwnd);
  if (!w) return FALSE;
  POINT s = pt;
  ClientToScreen(hwnd, &s);
  int cx = GetSystemMetrics(SM_CXDRAG), cy = GetSystemMetrics(SM_CYDRAG);
  // Keys typed meanwhile stay queued, in their order, for whoever has the focus after it.
  for (auto it = gWm.input.begin(); it != gWm.input.end();) {
    if (it->kind != InputEvent::Mouse) {
      ++it;
      continue;
    }
    // Mouse events looked at here leave the queue for good, so their button changes are entered in
    // syncKeys at this point. If the queue runs out first, the answer is FALSE.
    InputEvent e = *it;
    it = gWm.input.erase(it);
    if (e.vk) UpdateKeyState(gWm.syncKeys, e.vk, e.down);
    if (e.msg == WM_LBUTTONUP) return FALSE;
    // The full metric applies to each side: with an SM_CXDRAG of 4, a move of 4 pixels is no drag
    // and one of 5 is.
    if (e.msg == WM_MOUSEMOVE && (std::abs(e.pt.x - s.x) > cx || std::abs(e.pt.y - s.y) > cy)) return TRUE;
  }
  return FALSE;
}

UINT GetDoubleClickTime() { return gWm.doubleClickTime; }
BOOL SetDoubleClickTime(UINT ms) {
  // Zero restores the default of 500 milliseconds.
  gWm.doubleClickTime = ms ? ms : 500;
  return TRUE;
}

SHORT GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  BYTE s = gWm.syncKeys[vk];
  // A key that is down gives a negative value, and the low bit is the toggle: 0x81 becomes 0xFF81.
  return static_cast<SHORT>(((s & 0x80) ? 0xFF80 : 0) | (s & 0x01));
}

// Reads the state as of the last injected input, ahead of messages still queued. The toggle bit is
// not reported.
SHORT GetAsyncKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  return static_cast<SHORT>((gWm.asyncKeys[vk] & 0x80) ? 0x8000 : 0);
}

BOOL GetKeyboardState(BYTE* state) {
  if (!state) return FALSE;
  std::memcpy(state, gWm.syncKeys, 256);
  return TRUE;
}

BOOL SetKeyboardState(const BYTE* state) {
  if (!state) return FALSE;
  // The caller's table must hold 256 bytes. Only the message-time state is replaced, so
  // GetAsyncKeyState does not see the change.
  std::memcpy(gWm.syncKeys, state, 256);
  return TRUE;
}

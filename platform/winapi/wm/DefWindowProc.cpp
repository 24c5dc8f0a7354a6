// The default window procedure: the classic frame, system commands and the default answers.

#include <algorithm>
#include <cstring>

#include "rtl/Clock.h"
#include "winapi/Messages.h"
#include "winapi/Windows.h"
#include "winapi/detail/Ctl.h"
#include "winapi/detail/Gdi.h"
#include "winapi/detail/WmState.h"

using namespace winapi::detail;
using namespace winapi::detail::wm;

// ---- default window procedure ------------------------------------------------------------------------
namespace {

// Opposite borders share a cursor, and a corner pairs with the one diagonal to it. WM_SETCURSOR
// answers HTCLIENT itself before calling this, so the arrow covers the caption, its buttons and
// other non-client hits.
HCURSOR CursorForHit(LRESULT hit) {
  switch (hit) {
    case HTLEFT:
    case HTRIGHT: return StockCursor(IDC_SIZEWE);
    case HTTOP:
    case HTBOTTOM: return StockCursor(IDC_SIZENS);
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: return StockCursor(IDC_SIZENWSE);
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: return StockCursor(IDC_SIZENESW);
    default: return StockCursor(IDC_ARROW);
  }
}

void FillStrip(HDC hdc, RECT r, int color) { FillRect(hdc, &r, GetSysColorBrush(color)); }

// Draws a one-pixel edge just inside r, whose right and bottom are exclusive. The top and left
// strips stop a pixel short, so the top-right and bottom-left corners take the bottomRight colour:
// for {0,0,10,10} the top strip covers x 0 to 8, and the right strip covers x 9 from y 0 to 9.
void DrawEdgePair(HDC hdc, RECT r, int topLeft, int bottomRight) {
  FillStrip(hdc, RECT{r.left, r.top, r.right - 1, r.top + 1}, topLeft);
  FillStrip(hdc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
  FillStrip(hdc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
  FillStrip(hdc, RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

// The title in the caption band, left-aligned, shortened with an ellipsis before the caption buttons.
void DrawCaptionText(Window* w, HDC hdc, RECT band, const std::vector<CaptionButton>& buttons) {
  if (w->text.empty()) return;
  bool tool = w->exStyle & WS_EX_TOOLWINDOW;
  NONCLIENTMETRICS ncm{};
  ncm.cbSize = sizeof ncm;
  SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0);
  band.left += 3;
  // The buttons are listed right to left, so the last is the leftmost; the text ends two pixels
  // before it.
  band.right = (buttons.empty() ? band.right : buttons.back().rect.left) - 2;
  HFONT font = CreateFontIndirect(tool ? &ncm.lfSmCaptionFont : &ncm.lfCaptionFont);
  HGDIOBJ old = SelectObject(hdc, font);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, GetSysColor(w->ncActive ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
  DrawText(hdc, w->text.c_str(), -1, &band, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  // The font is deselected before it is deleted, since a font must not be deleted while a DC still
  // has it selected.
  SelectObject(hdc, old);
  DeleteObject(font);
}

// The classic frame, drawn with plain fills: raised edges, the caption band with its buttons, a sunken
// client edge. Where the window system draws the frame, only what lies inside it is ours.
void DefNcPaint(Window* w) {
  HDC hdc = GetDCEx(w->handle, nullptr, DCX_WINDOW | DCX_CACHE);
  DC* dc = AsDC(hdc);
  if (!dc) return;
  // Cutting the client area out of the DC's visible region lets the fills below cover the whole
  // window rectangle without touching what the program painted inside.
  Rgn client(w->client);
  pixman_region32_subtract(&dc->vis, &dc->vis, &client.r);
  RECT r{0, 0, w->Width(), w->Height()};
  DWORD s = w->style, ex = w->exStyle;
  bool native = NativeFrameOf(w).framed;
  bool frame3d = (s & (WS_THICKFRAME | WS_DLGFRAME)) || (ex & WS_EX_DLGMODALFRAME);
  // WS_CAPTION contains WS_DLGFRAME, so a captioned window takes the raised two-pixel frame here;
  // the flat one-pixel line is left for a window with a bare WS_BORDER.
  if (!native && frame3d) {
    FillStrip(hdc, r, COLOR_BTNFACE);
    DrawEdgePair(hdc, r, COLOR_3DLIGHT, COLOR_3DDKSHADOW);
    RECT in{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    DrawEdgePair(hdc, in, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
  } else if (!native && (s & WS_BORDER)) {
    DrawEdgePair(hdc, r, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME);
  }
  Insets in = FrameOnly(w->handle, s, ex);
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared: a window
  // with a border alone must not get a caption.
  if (!native && (s & WS_CAPTION) == WS_CAPTION) {
    int b = in.left;
    int capH = (ex & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION) : GetSystemMetrics(SM_CYCAPTION);
    // The band is one row shorter than the caption metric. With an inset of 4 and a caption height
    // of 19 it fills rows 4 to 21, and row 22 keeps the face colour from the fill above.
    FillStrip(hdc, RECT{b, b, r.right - b, b + capH - 1}, w->ncActive ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    std::vector<CaptionButton> buttons = CaptionButtons(w);
    DrawCaptionText(w, hdc, RECT{b, b, r.right - b, b + capH - 1}, buttons);
    for (const CaptionButton& button : buttons) {
      RECT br = button.rect;
      DrawFrameControl(hdc, &br, DFC_CAPTION, button.glyph | (button.enabled ? 0 : DFCS_INACTIVE));
    }
  }
  // The inner edges start where the frame ends, whoever draws that frame. Each one drawn shrinks
  // the rectangle, so a static edge lands inside a client edge when a window has both.
  RECT edge{in.left, in.top, r.right - in.right, r.bottom - in.bottom};
  if (ex & WS_EX_CLIENTEDGE) {
    DrawEdgePair(hdc, edge, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
    edge = RECT{edge.left + 1, edge.top + 1, edge.right - 1, edge.bottom - 1};
    DrawEdgePair(hdc, edge, COLOR_3DDKSHADOW, COLOR_3DLIGHT);
    edge = RECT{edge.left + 1, edge.top + 1, edge.right - 1, edge.bottom - 1};
  }
  if (ex & WS_EX_STATICEDGE) {
    DrawEdgePair(hdc, edge, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
    edge = RECT{edge.left + 1, edge.top + 1, edge.right - 1, edge.bottom - 1};
  }
  PaintScrollBars(w, hdc);
  ReleaseDC(w->handle, hdc);
}

// Whether the press or release of a caption button acts: only on a button that is drawn enabled.
bool ActiveButton(const Window* w, WPARAM hit) {
  // The button list is worked out afresh on each call, so the answer follows the window's present
  // state. A hit that matches no button, such as HTCAPTION, gives false, and so does HTHELP even
  // when enabled.
  for (const CaptionButton& b : CaptionButtons(w))
    if (b.hit == static_cast<LRESULT>(hit)) return b.enabled && hit != static_cast<WPARAM>(HTHELP);
  return false;
}

// The style alone is not enough: the desktop and the message root do not count as parents here, so
// messages handed upwards by the default procedure stop below them.
bool IsChildWindow(const Window* w) {
  return (w->style & WS_CHILD) && w->parent && w->parent != gWm.desktop && w->parent != gWm.messageRoot;
}

}  // namespace

BOOL winapi::SetWindowIconSet(HWND hwnd, const HICON* icons, int count) {
  Window* w = FindWindowObj(hwnd);
  if (!w || count < 0 || (count > 0 && !icons)) return FALSE;
  // Null handles are dropped and the order of the rest is kept; a count of 0 clears the set.
  std::vector<HICON> set;
  for (int i = 0; i < count; ++i)
    if (icons[i]) set.push_back(icons[i]);
  // Handles are compared in order, so setting the same icons again does not disturb the backend.
  if (set == w->iconSet) return TRUE;
  w->iconSet = std::move(set);
  if (w->IsTopLevel() && gWm.backend) gWm.backend->IconChanged(hwnd);
  return TRUE;
}

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = FindWindowObj(hwnd);
  if (!w) return 0;
  // Inside Api a window destroyed by a nested call stays in memory until the outermost call ends,
  // so w can still be read after a Send. An exception from a callback surfaces at that same point.
  return Api([&]() -> LRESULT {
    switch (msg) {
      case WM_NCCREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lp);
        // A name below 0x10000 is a resource number rather than a pointer and must not be read as
        // a string.
        if (cs && cs->lpszName && !IsIntResource(cs->lpszName)) w->text = cs->lpszName;
        return TRUE;
      }
      case WM_NCCALCSIZE: {
        RECT* r = reinterpret_cast<RECT*>(lp);  // rgrc[0] when wParam is TRUE: same address
        if (r) *r = DefaultClient(w, *r);
        return 0;
      }
      case WM_NCHITTEST: return DefHitTest(w, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      case WM_NCPAINT: DefNcPaint(w); return 0;
      case WM_NCACTIVATE:
        w->ncActive = wp != 0;
        // The caption is repainted at once because its colours depend on ncActive; a hidden window
        // just records the new state.
        if ((w->style & WS_CAPTION) == WS_CAPTION && (w->style & WS_VISIBLE)) DefNcPaint(w);
        return TRUE;
      case WM_ACTIVATE:
        // Focus already inside this window stays where it is, so activation does not take it away
        // from a child control.
        if (LOWORD(wp) != WA_INACTIVE && !(w->style & WS_MINIMIZE) && !(Live(gWm.focus) && IsDescendant(gWm.focus, w)))
          SetFocusImpl(w);
        return 0;
      case WM_SETTEXT:
        w->text = lp ? reinterpret_cast<const char*>(lp) : "";
        if ((w->style & WS_CAPTION) == WS_CAPTION) {
          // The title is not drawn here: the frame is marked as pending, and maybeDirty makes the
          // queue look for a window to paint.
          w->ncPending = true;
          gWm.maybeDirty = true;
        }
        return TRUE;
      // A short buffer takes whole characters only, as the controls' texts do.
      case WM_GETTEXT: return winapi::ctl::CopyOut(w->text, reinterpret_cast<char*>(lp), static_cast<size_t>(wp));
      case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
      case WM_SETICON: {
        // wp indexes the icons array below, so other values must be turned away first.
        if (wp != ICON_SMALL && wp != ICON_BIG) return 0;
        HICON old = w->icons[wp];
        w->icons[wp] = reinterpret_cast<HICON>(lp);
        // The window system shows a top-level window's icons (a window manager's frame, its task list).
        if (old != w->icons[wp] && w->IsTopLevel() && gWm.backend) gWm.backend->IconChanged(hwnd);
        return reinterpret_cast<LRESULT>(old);
      }
      case WM_GETICON:
        if (wp == ICON_SMALL2) return reinterpret_cast<LRESULT>(w->icons[ICON_SMALL] ? w->icons[ICON_SMALL] : w->icons[ICON_BIG]);
        return wp == ICON_SMALL || wp == ICON_BIG ? reinterpret_cast<LRESULT>(w->icons[wp]) : 0;
      case WM_CLOSE: DestroyWindowImpl(w); return 0;
      case WM_SYSCOMMAND:
        // The low four bits of a system command are not part of its number: 0xF063 is masked to
        // 0xF060, SC_CLOSE.
        switch (wp & 0xFFF0) {
          // Closing goes through WM_CLOSE, so the window's own procedure can refuse or ask first.
          case SC_CLOSE: Send(w, WM_CLOSE, 0, 0); break;
          case SC_MINIMIZE: ShowWindowImpl(w, SW_MINIMIZE); break;
          case SC_MAXIMIZE: ShowWindowImpl(w, SW_MAXIMIZE); break;
          case SC_RESTORE: ShowWindowImpl(w, SW_RESTORE); break;
          default: break;
        }
        return 0;
      case WM_WINDOWPOSCHANGING: {
        auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
        if (pos && !(pos->flags & SWP_NOSIZE) && WantsMinMax(w) && !(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) {
          MINMAXINFO mmi = DefaultMinMax(w);
          // The window's procedure gets the default limits and may change them before they are
          // applied.
          Send(w, WM_GETMINMAXINFO, 0, (LPARAM)&mmi);
          // std::clamp needs its low bound no higher than its high one, and the program may have
          // answered otherwise. With a minimum of 200 and a maximum of 150 both bounds become 200,
          // so the minimum wins.
          pos->cx = std::clamp<int>(pos->cx, mmi.ptMinTrackSize.x, std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x));
          pos->cy = std::clamp<int>(pos->cy, mmi.ptMinTrackSize.y, std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y));
        }
        return 0;
      }
      case WM_WINDOWPOSCHANGED: {
        auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
        if (!pos) return 0;
        // The handler of WM_MOVE may destroy the window, so the handle is kept and looked up again
        // before WM_SIZE is sent. The casts to WORD keep the low 16 bits: a position of -8 travels
        // as 0xFFF8 and reads back as -8 through GET_X_LPARAM.
        HWND h = w->handle;
        if (!(pos->flags & SWP_NOCLIENTMOVE))
          Send(w, WM_MOVE, 0,
               MAKELPARAM(static_cast<WORD>(w->rect.left + w->client.left), static_cast<WORD>(w->rect.top + w->client.top)));
        if (FindWindowObj(h) && !(pos->flags & SWP_NOCLIENTSIZE)) {
          WPARAM kind = (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED : SIZE_RESTORED;
          Send(w, WM_SIZE, kind,
               MAKELPARAM(static_cast<WORD>(w->client.right - w->client.left),
                          static_cast<WORD>(w->client.bottom - w->client.top)));
        }
        return 0;
      }
      case WM_ERASEBKGND: {
        HBRUSH b = w->cls ? w->cls->background : nullptr;
        // Returning 0 tells the sender that the background was not erased.
        if (!b) return 0;
        RECT r = ClientRectOf(w);
        FillRect(reinterpret_cast<HDC>(wp), &r, b);
        return 1;
      }
      case WM_PAINT: {
        PAINTSTRUCT ps;
        // Even with nothing to draw, the pair is needed: BeginPaint validates the update region,
        // which would otherwise keep asking for WM_PAINT.
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
      }
      case WM_SETCURSOR: {
        // Hit codes are signed: HTERROR is -2 and arrives as 0xFFFE, so the word is sign-extended
        // before it is compared.
        LRESULT hit = static_cast<SHORT>(LOWORD(lp));
        UINT mouse = HIWORD(lp);
        if (hit == HTERROR) {
          if (mouse == WM_LBUTTONDOWN || mouse == WM_RBUTTONDOWN || mouse == WM_MBUTTONDOWN) MessageBeep(0);
          return FALSE;
        }
        // Ancestors are asked first, and a TRUE from one of them ends the matter. wp still names
        // the window under the pointer, so an ancestor using this procedure stops at the next test
        // instead of setting its own cursor.
        if (IsChildWindow(w) && Send(w->parent, WM_SETCURSOR, wp, lp)) return TRUE;
        if (reinterpret_cast<HWND>(wp) != hwnd) return FALSE;  // a child's cursor is the child's business
        if (hit == HTCLIENT) {
          if (w->cls && w->cls->cursor) {
            SetCursor(w->cls->cursor);
            return TRUE;
          }
          return FALSE;
        }
        SetCursor(CursorForHit(hit));
        return FALSE;
      }
      case WM_MOUSEACTIVATE: {
        if (IsChildWindow(w)) {
          // A nonzero answer from the parent wins. Where the ancestors use this procedure too, the
          // topmost one's WS_EX_NOACTIVATE decides, and the child's own style counts just when its
          // parent answers 0.
          LRESULT r = Send(w->parent, WM_MOUSEACTIVATE, wp, lp);
          if (r) return r;
        }
        return (w->exStyle & WS_EX_NOACTIVATE) ? MA_NOACTIVATE : MA_ACTIVATE;
      }
      case WM_MOUSEWHEEL:
      case WM_MOUSEHWHEEL:
      case WM_CONTEXTMENU:
        // The message climbs from parent to parent until a procedure handles it or a window
        // without a real parent returns 0.
        if (IsChildWindow(w)) return Send(w->parent, msg, wp, lp);
        return 0;
      case WM_RBUTTONUP: {
        POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        // WM_RBUTTONUP carries client coordinates and WM_CONTEXTMENU screen ones: a click at
        // (10,20) in a client area whose origin is (100,50) is reported at (110,70). Non-client
        // messages carry screen coordinates already, so WM_NCRBUTTONUP passes lp on unchanged.
        POINT o = ClientOrigin(w);
        Send(w, WM_CONTEXTMENU, (WPARAM)hwnd, MAKELPARAM(static_cast<WORD>(p.x + o.x), static_cast<WORD>(p.y + o.y)));
        return 0;
      }
      case WM_NCRBUTTONUP: Send(w, WM_CONTEXTMENU, (WPARAM)hwnd, lp); return 0;
      case WM_NCLBUTTONDOWN:
        if (wp == HTVSCROLL || wp == HTHSCROLL)
          ScrollBarClick(w, wp == HTVSCROLL ? SB_VERT : SB_HORZ, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
        // The press is only remembered here; the command is sent by WM_NCLBUTTONUP if the release
        // hits the same button. A press elsewhere on the frame clears what was remembered.
        gWm.ncPressWindow = ActiveButton(w, wp) ? hwnd : nullptr;
        gWm.ncPressHit = static_cast<LRESULT>(wp);
        return 0;
      case WM_NCLBUTTONUP: {
        bool same = gWm.ncPressWindow == hwnd && gWm.ncPressHit == static_cast<LRESULT>(wp);
        // Forgotten before the command is sent, so one press cannot serve two releases. The button
        // is checked again because it may have been disabled since the press.
        gWm.ncPressWindow = nullptr;
        if (!same || !ActiveButton(w, wp)) return 0;
        // ActiveButton has ruled out everything but close, minimize and maximize, so the last case
        // is the maximize button, which restores a window already maximized.
        WPARAM cmd = wp == HTCLOSE ? SC_CLOSE : wp == HTMINBUTTON ? SC_MINIMIZE : (w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE;
        Send(w, WM_SYSCOMMAND, cmd, lp);
        return 0;
      }
      case WM_NCLBUTTONDBLCLK:
        if (wp == HTVSCROLL || wp == HTHSCROLL)  // a quick second click on a bar is one more click
          ScrollBarClick(w, wp == HTVSCROLL ? SB_VERT : SB_HORZ, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
        if (wp == HTCAPTION && (w->style & WS_MAXIMIZEBOX))
          ShowWindowImpl(w, (w->style & WS_MAXIMIZE) ? SW_RESTORE : SW_MAXIMIZE);
        return 0;
      case WM_SETREDRAW:
        // switching redraw off hides the window from painting without hiding it from the program
        if (wp) {
          // Just the style bit changes and nothing is invalidated, so a program that wants its new
          // contents shown must ask for the repaint.
          w->style |= WS_VISIBLE;
        } else {
          w->style &= ~WS_VISIBLE;
        }
        return 0;
      case WM_KEYDOWN:
        // The high bit means the key is down, as of the input the queue has delivered so far,
        // which matches the message being handled.
        if (wp == VK_F1 && !(gWm.syncKeys[VK_SHIFT] & 0x80) && !(gWm.syncKeys[VK_CONTROL] & 0x80)) {
          HELPINFO hi{sizeof(HELPINFO), HELPINFO_WINDOW, static_cast<int>(w->id), hwnd, 0, gWm.cursor};
          Send(w, WM_HELP, 0, (LPARAM)&hi);
        }
        return 0;
      case WM_HELP:
        if (IsChildWindow(w)) return Send(w->parent, msg, wp, lp);
        return 0;
      case WM_KEYUP:
      case WM_SYSKEYUP:
        // An lParam of -1 marks a menu asked for by keyboard, with no pointer position.
        if (wp == VK_APPS) Send(w, WM_CONTEXTMENU, (WPARAM)hwnd, -1);
        return 0;
      case WM_SYSKEYDOWN:
        // 0x2000 in the high word is bit 29 of lParam, set while Alt is held; F4 without it does
        // not close the window.
        if (wp == VK_F4 && (HIWORD(lp) & 0x2000)) {
          Window* r = Root(w);
          // Posted rather than sent, so the close runs from the queue of the root window's thread
          // after this key has been handled.
          PostTo(r->thread, r->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
        } else if (wp == VK_F10 && (gWm.syncKeys[VK_SHIFT] & 0x80)) {
          Send(w, WM_CONTEXTMENU, (WPARAM)hwnd, -1);
        }
        return 0;
      case WM_CANCELMODE:
        if (Live(gWm.capture) == w) ReleaseCaptureImpl();
        return 0;
      case WM_QUERYENDSESSION:
      case WM_QUERYOPEN: return TRUE;
      case WM_CTLCOLORMSGBOX:
      case WM_CTLCOLOREDIT:
      case WM_CTLCOLORLISTBOX:
      case WM_CTLCOLORBTN:
      case WM_CTLCOLORDLG:
      case WM_CTLCOLORSTATIC:
      case WM_CTLCOLORSCROLLBAR:
        // These are system brushes, which the receiver uses without owning or deleting them.
        return reinterpret_cast<LRESULT>(
            GetSysColorBrush(msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX ? COLOR_WINDOW
                             : msg == WM_CTLCOLORSCROLLBAR                        ? COLOR_SCROLLBAR
                                                                                  : COLOR_BTNFACE));
      default: return 0;
    }
  });
}

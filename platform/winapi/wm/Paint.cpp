// The window manager's painting: update regions, WM_PAINT and WM_NCPAINT, device contexts of windows.

#include <algorithm>
#include <cstring>

#include "rtl/Clock.h"
#include "winapi/Messages.h"
#include "winapi/Windows.h"
#include "winapi/detail/Ctl.h"
#include "winapi/detail/Gdi.h"
#include "winapi/detail/WmState.h"

namespace winapi::detail::wm {

// ---- painting state ----------------------------------------------------------------------------------

void InvalidateTree(Window* w, pixman_region32_t* clientRgn, bool erase, bool frame, ChildMode mode) {
  // Update regions are kept in client coordinates, and a null clientRgn stands for the whole
  // client area. Cutting the request to the client rectangle keeps w->update from growing past it.
  Rgn area(ClientRectOf(w));
  if (clientRgn) pixman_region32_intersect(&area.r, &area.r, clientRgn);
  if (!area.Empty()) {
    pixman_region32_union(&w->update, &w->update, &area.r);
    if (erase) w->erase = true;
    // A hint that spares PaintPending, OwedPaints and PeekImpl a walk of the tree. A window marked
    // without raising it would be overlooked by all three until something else raises it.
    gWm.maybeDirty = true;
  }
  // The frame is marked even when the client part came out empty, so a window with no client area
  // left still gets its WM_NCPAINT.
  if (frame) {
    w->ncPending = true;
    gWm.maybeDirty = true;
  }
  // With ChildrenByStyle the decision is made anew at each level from that window's own style, so
  // the descent stops below the first WS_CLIPCHILDREN window it meets.
  bool children = mode == ChildrenAll || (mode == ChildrenByStyle && !(w->style & WS_CLIPCHILDREN));
  if (!children || area.Empty()) return;
  for (Window* c : w->children) {
    if (!(c->style & WS_VISIBLE)) continue;
    // the child's window area in its own window coordinates
    Rgn part;
    pixman_region32_copy(&part.r, &area.r);
    // A child's rect is relative to the parent's client area and its client rectangle to its own
    // window. With rect.left 10 and client.left 2, parent x 25 becomes window x 15 here and client
    // x 13 further down.
    pixman_region32_translate(&part.r, -c->rect.left, -c->rect.top);
    Rgn bounds(RECT{0, 0, c->Width(), c->Height()});
    pixman_region32_intersect(&part.r, &part.r, &bounds.r);
    if (part.Empty()) continue;
    Rgn clientPart(c->client);
    pixman_region32_intersect(&clientPart.r, &clientPart.r, &part.r);
    // If cutting the part to the child's client rectangle lost anything, the area also covers some
    // of the frame. There is no update region for frames, so the whole frame is then marked.
    bool touchesFrame = !pixman_region32_equal(&clientPart.r, &part.r);
    pixman_region32_translate(&part.r, -c->client.left, -c->client.top);
    InvalidateTree(c, &part.r, erase, touchesFrame, mode == ChildrenAll ? ChildrenAll : ChildrenByStyle);
  }
}

// Takes the given client area out of the update region, or empties the region when clientRgn is
// null. Unlike InvalidateTree it also visits hidden children.
void ValidateTree(Window* w, pixman_region32_t* clientRgn, bool noErase, bool noFrame, bool allChildren) {
  if (clientRgn)
    pixman_region32_subtract(&w->update, &w->update, clientRgn);
  else
    pixman_region32_clear(&w->update);
  // The flags and the counter change only once nothing is left to paint; a partly validated window
  // keeps them as they were.
  if (!pixman_region32_not_empty(&w->update)) {
    if (noErase || !clientRgn) w->erase = false;
    if (!noFrame && !clientRgn) w->ncPending = false;
    // Counts as a paint done, so that PaintsOwed stops waiting for a window that was validated
    // instead of painted.
    ++w->paints;
  }
  if (!allChildren) return;
  for (Window* c : w->children) {
    if (clientRgn) {
      Rgn part;
      pixman_region32_copy(&part.r, clientRgn);
      // Both offsets are applied at once: the child's rect leads into its window, its client
      // offset on into its client area. The part is not cut to the child, since subtracting what
      // lies outside its update region changes nothing.
      pixman_region32_translate(&part.r, -c->rect.left - c->client.left, -c->rect.top - c->client.top);
      ValidateTree(c, &part.r, noErase, noFrame, true);
    } else {
      ValidateTree(c, nullptr, noErase, noFrame, true);
    }
  }
}

// A pending frame is not included: it leads to WM_NCPAINT, not WM_PAINT, so callers test ncPending
// on their own. The cast is there because the pixman call takes a pointer that is not const.
bool NeedsPaint(const Window* w) {
  return pixman_region32_not_empty(const_cast<pixman_region32_t*>(&w->update)) || w->internalPaint;
}

// Walks depth first and returns the first match, so a parent is painted before its children. A
// hidden window rules out its whole subtree, while a window of another thread, or one that is not
// the wanted one, still has its children searched.
Window* FindDirty(Window* w, DWORD thread, Window* only) {
  if (!(w->style & WS_VISIBLE) && w != gWm.desktop) return nullptr;
  if (w != gWm.desktop && w->thread == thread && (!only || only == w) && (NeedsPaint(w) || w->ncPending)) return w;
  for (Window* c : w->children)
    if (Window* d = FindDirty(c, thread, only)) return d;
  return nullptr;
}

void SendNcPaint(Window* w) {
  if (!w->ncPending) return;
  // Cleared before the send, so that a handler that marks the frame again leaves a new request
  // behind instead of losing it.
  w->ncPending = false;
  ++w->paints;
  // The message goes out only if there is a frame to draw: a top inset, a scroll bar or a client
  // area set in from the window's corner. Otherwise the request is just dropped.
  if (FrameInsets(w).top || (w->style & (WS_VSCROLL | WS_HSCROLL)) ||
      w->client.left || w->client.top)
    Send(w, WM_NCPAINT, 1, 0);
}

void UpdateNow(Window* w, ChildMode mode) {
  if (!IsVisibleTree(w)) return;
  // Any message sent below may destroy the window, so its handle is kept and looked up again after
  // each send before w is used.
  HWND h = w->handle;
  SendNcPaint(w);
  if (!FindWindowObj(h)) return;
  if (NeedsPaint(w)) Send(w, WM_PAINT, 0, 0);
  if (!FindWindowObj(h)) return;
  bool children = mode == ChildrenAll || (mode == ChildrenByStyle && !(w->style & WS_CLIPCHILDREN));
  if (!children) return;
  // Handles are gathered first because the children's procedures may create, reorder or destroy
  // windows while the loop runs. A child that is gone by its turn is skipped.
  std::vector<HWND> kids;
  for (Window* c : w->children) kids.push_back(c->handle);
  for (HWND k : kids)
    if (Window* c = FindWindowObj(k)) UpdateNow(c, mode);
}

// Marks what a moved or hidden child uncovers in its parent. The old rectangle is in the parent's
// client coordinates, and ChildrenAll makes siblings that lay beneath it repaint as well.
void InvalidateParentArea(Window* w, const RECT& oldRect) {
  Window* p = w->parent;
  if (!p || p == gWm.messageRoot) return;
  if (p == gWm.desktop) return;  // top-levels have buffers of their own
  Rgn area(oldRect);
  InvalidateTree(p, &area.r, true, false, ChildrenAll);
}

}  // namespace winapi::detail::wm

namespace winapi::detail {
using namespace wm;

// The flag may be up with nothing to paint, so it only rules windows out; FindDirty gives the
// answer, for the thread that owns the top-level.
bool PaintPending(Window* top) { return gWm.maybeDirty && top && FindDirty(top, top->thread, nullptr) != nullptr; }

namespace {
void CollectOwed(Window* w, DWORD thread, std::vector<OwedPaint>* out) {
  if (!(w->style & WS_VISIBLE)) return;
  // The present paint count is stored with the handle, so that PaintsOwed can later tell this debt
  // from a newer one.
  if (w->thread == thread && (NeedsPaint(w) || w->ncPending)) out->push_back(OwedPaint{w->handle, w->paints});
  for (Window* c : w->children) CollectOwed(c, thread, out);
}
}  // namespace

std::vector<OwedPaint> OwedPaints(Window* top) {
  std::vector<OwedPaint> out;
  if (top && gWm.maybeDirty) CollectOwed(top, top->thread, &out);
  return out;
}

// Counts the debts of an earlier OwedPaints list that are still open. If a window was listed at
// count 7, painted (8) and invalidated again, the old debt is settled and the new one is not
// counted. Destroyed and hidden windows drop out too.
size_t PaintsOwed(const std::vector<OwedPaint>& owed) {
  size_t left = 0;
  for (const OwedPaint& o : owed) {
    Window* w = FindWindowObj(o.window);
    if (w && w->paints == o.paints && IsVisibleTree(w) && (NeedsPaint(w) || w->ncPending)) ++left;
  }
  return left;
}

// Only marks the top-levels and their whole subtrees, frames included; the painting itself follows
// when the queue hands out WM_PAINT.
void RedrawAll() {
  if (!gWm.desktop) return;
  for (Window* t : gWm.desktop->children) InvalidateTree(t, nullptr, true, true, ChildrenAll);
}

}  // namespace winapi::detail

using namespace winapi::detail;
using namespace winapi::detail::wm;

// ---- painting ----------------------------------------------------------------------------------------
namespace {

void ClientRegionFrom(Window* w, const RECT* rect, HRGN rgn, pixman_region32_t* out) {
  RegionFromRect(out, ClientRectOf(w));
  if (rect) {
    Rgn r(*rect);
    pixman_region32_intersect(out, out, &r.r);
  }
  if (Region* rr = AsRegion(rgn)) pixman_region32_intersect(out, out, &rr->rgn);
}

BOOL Redraw(Window* w, const RECT* rect, HRGN rgn, UINT flags) {
  if (!w) return FALSE;
  // Only a request for the whole window may touch the frame, and ValidateTree gets a null region
  // for it, which also drops the pending erase.
  bool whole = !rect && !rgn;
  Rgn area;
  ClientRegionFrom(w, rect, rgn, &area.r);
  // RDW_ALLCHILDREN wins if both child flags are given; with neither, each window's style decides.
  ChildMode mode = (flags & RDW_ALLCHILDREN) ? ChildrenAll : (flags & RDW_NOCHILDREN) ? ChildrenNone : ChildrenByStyle;
  if (flags & RDW_INVALIDATE) {
    InvalidateTree(w, &area.r, (flags & RDW_ERASE) != 0, (flags & RDW_FRAME) && whole, mode);
  } else if (flags & RDW_VALIDATE) {
    ValidateTree(w, whole ? nullptr : &area.r, (flags & RDW_NOERASE) != 0, (flags & RDW_NOFRAME) != 0,
                 mode == ChildrenAll);
  }
  // Asks for a WM_PAINT even with an empty update region. If the opposite flag is given too, it
  // wins, because it is applied after this one.
  if (flags & RDW_INTERNALPAINT) {
    w->internalPaint = true;
    gWm.maybeDirty = true;
  }
  if (flags & RDW_NOINTERNALPAINT) w->internalPaint = false;
  // Comes last so that it acts on the marks just made. Painting at once includes the erase, so
  // RDW_ERASENOW counts only without RDW_UPDATENOW.
  if (flags & RDW_UPDATENOW) {
    UpdateNow(w, mode);
  } else if (flags & RDW_ERASENOW) {
    HWND h = w->handle;
    SendNcPaint(w);
    if (Window* again = FindWindowObj(h); again && again->erase) {
      // Taken down before the send, so BeginPaint does not erase a second time. The update region
      // stays, and WM_PAINT still follows.
      again->erase = false;
      HDC dc = GetDCEx(h, nullptr, DCX_CACHE);
      if (dc) {
        // Without this cut the handler would wipe valid pixels outside the update region.
        if (DC* d = AsDC(dc)) pixman_region32_intersect(&d->vis, &d->vis, &again->update);
        Send(again, WM_ERASEBKGND, (WPARAM)dc, 0);
        ReleaseDC(h, dc);
      }
    }
  }
  return TRUE;
}

// The visible region is in window coordinates for a window DC and in client coordinates otherwise.
// The caller owns the DC and gives it back through ReleaseDC, or EndPaint for a paint DC.
HDC MakeDC(Window* w, bool windowDC, bool clipChildren, bool clipSiblings) {
  auto* dc = new DC();
  dc->hwnd = w == gWm.desktop ? nullptr : w->handle;
  dc->windowDC = windowDC;
  if (w == gWm.desktop) {
    dc->screen = true;  // its pixels are made when it first draws (DC::Target)
    RegionFromRect(&dc->vis, RECT{0, 0, gWm.screenW, gWm.screenH});
  } else {
    VisibleRegion(w, !windowDC, clipChildren, clipSiblings, &dc->vis);
  }
  dc->brush = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  RegisterObject(dc);
  return reinterpret_cast<HDC>(static_cast<GdiObject*>(dc));
}

// Reports the bounding box of a DC's visible region, not what was really drawn, in coordinates of
// the top-level's buffer. With a box from x 5 to 20, a buffer offset of 100 and client.left 4, the
// backend hears 109 to 124.
void NotifyPainted(Window* w, const pixman_region32_t* vis, bool windowDC) {
  if (!gWm.backend || !w) return;
  Window* top = TopLevelOf(w);
  if (!top || top == gWm.desktop) return;
  pixman_box32_t* e = pixman_region32_extents(const_cast<pixman_region32_t*>(vis));
  POINT off = BufferOffset(w);
  if (!windowDC) {
    off.x += w->client.left;
    off.y += w->client.top;
  }
  gWm.backend->TopLevelPainted(top->handle, RECT{e->x1 + off.x, e->y1 + off.y, e->x2 + off.x, e->y2 + off.y});
}

}  // namespace

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  if (!hwnd) {
    // With no window given, everything is marked with erase, whatever the erase argument says.
    RedrawAll();
    return TRUE;
  }
  return Redraw(FindWindowObj(hwnd), rect, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
  Window* w = FindWindowObj(hwnd);
  if (!w) return FALSE;
  if (!rgn) return InvalidateRect(hwnd, nullptr, erase);
  return Redraw(w, nullptr, rgn, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  // Children keep their own update regions. A null rectangle validates the whole window and so
  // drops its pending erase too.
  return Redraw(FindWindowObj(hwnd), rect, nullptr, RDW_VALIDATE | RDW_NOCHILDREN);
}

BOOL ValidateRgn(HWND hwnd, HRGN rgn) {
  return Redraw(FindWindowObj(hwnd), nullptr, rgn, RDW_VALIDATE | RDW_NOCHILDREN);
}

BOOL UpdateWindow(HWND hwnd) {
  Window* w = FindWindowObj(hwnd);
  if (!w) return FALSE;
  Api([&] { UpdateNow(w, ChildrenNone); });
  return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN rgn, UINT flags) {
  Window* w = hwnd ? FindWindowObj(hwnd) : gWm.desktop;
  if (!w) return FALSE;
  return Api([&] {
    if (w == gWm.desktop) {
      // Painting may change the list of top-levels, hence the copy and the check for windows
      // destroyed meanwhile. The rectangle and region are not passed on, as they cannot fit every
      // top-level.
      for (Window* t : std::vector<Window*>(gWm.desktop->children))
        if (!t->destroyed) Redraw(t, nullptr, nullptr, flags);
      return TRUE;
    }
    return Redraw(w, rect, rgn, flags);
  });
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase) {
  Window* w = FindWindowObj(hwnd);
  if (!w) return FALSE;
  // Read before the erase message goes out, so neither the rectangle nor the result depends on
  // what its handler does to the region.
  bool any = pixman_region32_not_empty(&w->update);
  if (rect) {
    pixman_box32_t* e = pixman_region32_extents(&w->update);
    *rect = any ? RECT{e->x1, e->y1, e->x2, e->y2} : RECT{0, 0, 0, 0};
  }
  if (any && erase) Api([&] { Redraw(w, nullptr, nullptr, RDW_ERASENOW | RDW_NOCHILDREN); });
  return any ? TRUE : FALSE;
}

int GetUpdateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
  Window* w = FindWindowObj(hwnd);
  Region* r = AsRegion(rgn);
  if (!w || !r) return ERROR;
  pixman_region32_copy(&r->rgn, &w->update);
  if (erase && pixman_region32_not_empty(&w->update)) Api([&] { Redraw(w, nullptr, nullptr, RDW_ERASENOW | RDW_NOCHILDREN); });
  return RegionType(&r->rgn);
}

int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, RECT* updateRect,
                   UINT flags) {
  Window* w = FindWindowObj(hwnd);
  if (!w) return ERROR;
  return Api([&]() -> int {
    RECT cr = ClientRectOf(w);
    // The first region is what moves, the second is where pixels may change; both start as the
    // whole client area.
    Rgn src(cr), clipR(cr);
    if (scroll) {
      Rgn s(*scroll);
      pixman_region32_intersect(&src.r, &src.r, &s.r);
    }
    if (clip) {
      Rgn c(*clip);
      pixman_region32_intersect(&clipR.r, &clipR.r, &c.r);
    }
    Rgn vis;
    VisibleRegion(w, true, false, (w->style & WS_CLIPSIBLINGS) != 0, &vis.r);
    // what can be copied: visible source pixels whose destination is visible and inside the clip
    Rgn dest;
    pixman_region32_intersect(&dest.r, &src.r, &vis.r);
    // In a client area 100 rows high scrolled by dy -10, the source rows 0 to 100 land on -10 to
    // 90, and the cuts below leave rows 0 to 90 to copy.
    pixman_region32_translate(&dest.r, dx, dy);
    pixman_region32_intersect(&dest.r, &dest.r, &clipR.r);
    pixman_region32_intersect(&dest.r, &dest.r, &vis.r);
    // the caret stays where it is while the pixels under it move
    CaretTakeOut(TopLevelOf(w));
    winapi::PixelBuffer buf{};
    POINT org{};
    // With no buffer the pixel copy is skipped, but the regions and children are still dealt with
    // below.
    if (winapi::GetWindowBuffer(hwnd, &buf, &org)) {
      org.x += w->client.left;
      org.y += w->client.top;
      // copy the source of the movable area aside first: source and destination overlap
      pixman_box32_t* e = pixman_region32_extents(&dest.r);
      // The destination's bounding box is shifted back to its source and held to the buffer. For
      // e->x1 0, dx -10 and org.x 50 the copy starts at buffer column 60.
      int sx0 = std::max(0, e->x1 - dx + org.x), sy0 = std::max(0, e->y1 - dy + org.y);
      int sx1 = std::min(buf.width, e->x2 - dx + org.x), sy1 = std::min(buf.height, e->y2 - dy + org.y);
      int cw = std::max(0, sx1 - sx0), chh = std::max(0, sy1 - sy0);
      std::vector<uint32_t> copy(static_cast<size_t>(cw) * static_cast<size_t>(chh));
      for (int y = 0; y < chh; ++y)
        std::copy(buf.pixels + static_cast<size_t>(sy0 + y) * buf.stride + sx0,
                  buf.pixels + static_cast<size_t>(sy0 + y) * buf.stride + sx0 + cw, copy.begin() + static_cast<ptrdiff_t>(y) * cw);
      int n = 0;
      pixman_box32_t* b = pixman_region32_rectangles(&dest.r, &n);
      for (int i = 0; i < n; ++i)
        for (int y = b[i].y1; y < b[i].y2; ++y) {
          int ty = y + org.y, sy = y - dy + org.y;
          // Guards rows outside the buffer or the saved copy; the test on x further down does the
          // same for columns.
          if (ty < 0 || ty >= buf.height || sy < sy0 || sy >= sy1) continue;
          for (int x = b[i].x1; x < b[i].x2; ++x) {
            int tx = x + org.x, sx = x - dx + org.x;
            if (tx < 0 || tx >= buf.width || sx < sx0 || sx >= sx1) continue;
            buf.pixels[static_cast<size_t>(ty) * buf.stride + tx] = copy[static_cast<size_t>(sy - sy0) * cw + (sx - sx0)];
          }
        }
    }
    // the uncovered part, and the pending update region moved with the pixels
    Rgn uncovered;
    // Whatever should have changed but got no copied pixels. In the example above that is rows 90
    // to 100, and also places whose source was hidden.
    pixman_region32_intersect(&uncovered.r, &src.r, &clipR.r);
    pixman_region32_subtract(&uncovered.r, &uncovered.r, &dest.r);
    Rgn moving;
    // Areas still waiting to be painted had stale pixels, which have now moved, so the region
    // follows: rows 40 to 50 become 30 to 40 for dy -10. This precedes the invalidation of the
    // uncovered part, which must not be shifted.
    pixman_region32_intersect(&moving.r, &w->update, &src.r);
    pixman_region32_subtract(&w->update, &w->update, &moving.r);
    pixman_region32_translate(&moving.r, dx, dy);
    pixman_region32_intersect(&moving.r, &moving.r, &clipR.r);
    pixman_region32_union(&w->update, &w->update, &moving.r);
    if (flags & SW_SCROLLCHILDREN) {
      // Children that overlap the scrolled rectangle move along, or all of them without one.
      // SWP_NOREDRAW fits because their pixels went with the parent's: the visible region above
      // does not cut children out.
      std::vector<HWND> kids;
      for (Window* c : w->children) {
        RECT rc = c->rect;
        if (!scroll || (rc.right > scroll->left && rc.left < scroll->right && rc.bottom > scroll->top && rc.top < scroll->bottom))
          kids.push_back(c->handle);
      }
      for (HWND k : kids)
        if (Window* c = FindWindowObj(k))
          SetWindowPosImpl(c, nullptr, c->rect.left + dx, c->rect.top + dy, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
    if (flags & SW_INVALIDATE) InvalidateTree(w, &uncovered.r, (flags & SW_ERASE) != 0, false, ChildrenByStyle);
    if (Region* u = AsRegion(update)) pixman_region32_copy(&u->rgn, &uncovered.r);
    if (updateRect) {
      pixman_box32_t* e = pixman_region32_extents(&uncovered.r);
      *updateRect = uncovered.Empty() ? RECT{0, 0, 0, 0} : RECT{e->x1, e->y1, e->x2, e->y2};
    }
    NotifyPainted(w, &vis.r, false);
    CaretRefresh();
    return RegionType(&uncovered.r);
  });
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
  // Children are moved only when no scroll rectangle is given.
  return ScrollWindowEx(hwnd, dx, dy, scroll, clip, nullptr, nullptr,
                        SW_INVALIDATE | SW_ERASE | (scroll ? 0 : SW_SCROLLCHILDREN)) != ERROR;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  Window* w = FindWindowObj(hwnd);
  if (!w || !ps) return nullptr;
  return Api([&]() -> HDC {
    SendNcPaint(w);
    // The frame's handler may have destroyed the window.
    if (!Live(w)) return nullptr;
    HDC hdc = MakeDC(w, false, (w->style & WS_CLIPCHILDREN) != 0, (w->style & WS_CLIPSIBLINGS) != 0);
    DC* dc = AsDC(hdc);
    // Marks the DC as one that ReleaseDC refuses, so that only EndPaint frees it and lowers
    // paintDepth again.
    dc->paintDC = true;
    ++gWm.paintDepth;
    // Must happen before the update region is cleared below, or nothing could be drawn.
    pixman_region32_intersect(&dc->vis, &dc->vis, &w->update);
    // The paint rectangle covers only what can show: a child far larger than its parent (a stored size
    // of 32767) would otherwise have callers that buffer their painting allocate and fill its whole area.
    // Children and siblings do not shrink it: a buffered paint copies over them anyway.
    Rgn shown;
    VisibleRegion(w, true, false, false, &shown.r);
    pixman_region32_intersect(&shown.r, &shown.r, &w->update);
    pixman_box32_t* e = pixman_region32_extents(&shown.r);
    ps->rcPaint = shown.Empty() ? RECT{0, 0, 0, 0} : RECT{e->x1, e->y1, e->x2, e->y2};
    // The pending state is taken and cleared before WM_ERASEBKGND is sent, so that an invalidation
    // made by the handler asks for another paint instead of being wiped here.
    bool erase = w->erase;
    w->erase = false;
    w->internalPaint = false;
    pixman_region32_clear(&w->update);
    ++w->paints;
    ps->hdc = hdc;
    ps->fRestore = FALSE;
    ps->fIncUpdate = FALSE;
    // TRUE tells the program to erase the background itself, because an erase was due and the
    // handler returned zero.
    ps->fErase = erase ? (Send(w, WM_ERASEBKGND, (WPARAM)hdc, 0) ? FALSE : TRUE) : FALSE;
    return hdc;
  });
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (!ps) return FALSE;
  DC* dc = AsDC(ps->hdc);
  if (!dc) return FALSE;
  if (dc->paintDC) {
    VORN_ASSERT(gWm.paintDepth > 0);
    --gWm.paintDepth;
  }
  // Uses the DC's visible region, so it comes before the delete. If the window died during the
  // paint, the notice is skipped and the DC is still freed.
  NotifyPainted(FindWindowObj(hwnd), &dc->vis, false);
  UnregisterObject(dc);
  delete dc;
  CaretPutBack();
  return TRUE;
}

HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags) {
  Window* w = hwnd ? FindWindowObj(hwnd) : gWm.desktop;
  if (!w) return nullptr;
  bool windowDC = (flags & DCX_WINDOW) != 0;
  bool clipChildren = (flags & DCX_CLIPCHILDREN) || (w->style & WS_CLIPCHILDREN);
  bool clipSiblings = (flags & DCX_CLIPSIBLINGS) || (w->style & WS_CLIPSIBLINGS);
  HDC hdc = MakeDC(w, windowDC, clipChildren, clipSiblings);
  DC* dc = AsDC(hdc);
  if (Region* r = AsRegion(clip); r && (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN))) {
    // the region is in screen coordinates
    Rgn local;
    pixman_region32_copy(&local.r, &r->rgn);
    // Shifts the caller's region into the DC's own coordinates on a copy, leaving the original as
    // it was. For a client origin at screen x 300, region x 320 becomes 20.
    POINT o = w == gWm.desktop ? POINT{0, 0} : windowDC ? WindowOrigin(w) : ClientOrigin(w);
    pixman_region32_translate(&local.r, -o.x, -o.y);
    if (flags & DCX_INTERSECTRGN)
      pixman_region32_intersect(&dc->vis, &dc->vis, &local.r);
    else
      pixman_region32_subtract(&dc->vis, &dc->vis, &local.r);
  }
  return hdc;
}

HDC GetDC(HWND hwnd) { return GetDCEx(hwnd, nullptr, DCX_CACHE); }
HDC GetWindowDC(HWND hwnd) { return GetDCEx(hwnd, nullptr, DCX_WINDOW | DCX_CACHE); }

int ReleaseDC(HWND, HDC hdc) {
  DC* dc = AsDC(hdc);
  // Returns 0 for a paint DC, as freeing it here would leave paintDepth too high. The window
  // argument is ignored, since the DC knows its own window.
  if (!dc || dc->paintDC) return 0;
  if (dc->hwnd) NotifyPainted(FindWindowObj(dc->hwnd), &dc->vis, dc->windowDC);
  UnregisterObject(dc);
  delete dc;
  CaretPutBack();
  return 1;
}

HWND WindowFromDC(HDC hdc) {
  DC* dc = AsDC(hdc);
  if (!dc) return nullptr;
  // A screen DC stores no window and is answered with the desktop.
  return dc->hwnd ? dc->hwnd : dc->screen && gWm.desktop ? H(gWm.desktop) : nullptr;
}

BOOL LockWindowUpdate(HWND) { return TRUE; }

// The window manager's geometry: frames and client areas, the window tree and its z-order, positions and
// visible regions.

#include <algorithm>
#include <cstring>

#include "rtl/Clock.h"
#include "winapi/Messages.h"
#include "winapi/Windows.h"
#include "winapi/detail/Ctl.h"
#include "winapi/detail/Gdi.h"
#include "winapi/detail/WmState.h"

namespace winapi::detail::wm {

// Climbs to the last ancestor below the desktop or the message root. A window that is already
// there is its own root, and null gives null.
Window* Root(Window* w) {
  while (w && w->parent && w->parent != gWm.desktop && w->parent != gWm.messageRoot) w = w->parent;
  return w;
}

// A window counts as its own descendant here. SetParent relies on that to refuse a window as its
// own parent as well as a parent from inside its own tree.
bool IsDescendant(const Window* w, const Window* ancestor) {
  for (; w; w = w->parent)
    if (w == ancestor) return true;
  return false;
}

// The region must already be initialised, because its old contents are released first. An empty or
// inverted rectangle gives an empty region; its negative width would otherwise turn into a huge
// unsigned one.
void RegionFromRect(pixman_region32_t* r, const RECT& rc) {
  pixman_region32_fini(r);
  if (rc.right > rc.left && rc.bottom > rc.top)
    pixman_region32_init_rect(r, rc.left, rc.top, static_cast<unsigned>(rc.right - rc.left),
                              static_cast<unsigned>(rc.bottom - rc.top));
  else
    pixman_region32_init(r);
}

namespace {

// Our own frame: the border and the caption, by the platform's metrics.
Insets OwnFrame(DWORD style, DWORD ex) {
  Insets in;
  int b = 0;
  // The widest border is tested first and the first match wins, so a sizable window that also has
  // WS_BORDER gets the sizing frame alone, not the sum of both.
  if (style & WS_THICKFRAME)
    b = GetSystemMetrics(SM_CXFRAME);
  else if ((style & WS_DLGFRAME) || (ex & WS_EX_DLGMODALFRAME))
    b = GetSystemMetrics(SM_CXDLGFRAME);
  else if (style & WS_BORDER)
    b = GetSystemMetrics(SM_CXBORDER);
  in.left = in.right = in.top = in.bottom = b;
  // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared; a
  // window with just one of them has a border but no caption.
  if ((style & WS_CAPTION) == WS_CAPTION)
    in.top += (ex & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION) : GetSystemMetrics(SM_CYCAPTION);
  return in;
}

}  // namespace

Backend::NativeFrame NativeFrameFor(HWND h, DWORD style, DWORD ex) {
  if ((style & WS_CHILD) || !gWm.backend) return {};
  return gWm.backend->FrameOf(h, style, ex);
}

// Goes by the window's place in the tree before its style, so a window without WS_CHILD that sits
// inside another window never reaches the backend.
Backend::NativeFrame NativeFrameOf(const Window* w) {
  if (!w->IsTopLevel()) return {};
  return NativeFrameFor(w->handle, w->style, w->exStyle);
}

// A frame the window system draws takes the room it reported, or ours until it reports.
Insets FrameOnly(HWND h, DWORD style, DWORD ex) {
  // The handle may be null: AdjustWindowRectEx asks for a frame by styles alone, before there is a
  // window.
  Backend::NativeFrame f = NativeFrameFor(h, style, ex);
  if (f.framed && f.known) return Insets{f.left, f.top, f.right, f.bottom};
  return OwnFrame(style, ex);
}

namespace {

// The two edge styles add up. With an edge of 2 and a border of 1, a window with both loses 3
// pixels on each side, inside whatever frame was already counted.
Insets WithEdges(Insets in, DWORD ex) {
  int e = 0;
  if (ex & WS_EX_CLIENTEDGE) e += GetSystemMetrics(SM_CXEDGE);
  if (ex & WS_EX_STATICEDGE) e += GetSystemMetrics(SM_CXBORDER);
  in.left += e;
  in.right += e;
  in.top += e;
  in.bottom += e;
  return in;
}

}  // namespace

Insets FrameInsets(HWND h, DWORD style, DWORD ex) { return WithEdges(FrameOnly(h, style, ex), ex); }

Insets FrameInsets(const Window* w) {
  return WithEdges(w->IsTopLevel() ? FrameOnly(w->handle, w->style, w->exStyle) : OwnFrame(w->style, w->exStyle),
                   w->exStyle);
}

// Lists the buttons from right to left, in window coordinates. With a border of 4, a caption of
// 19, a width of 200 and bw of 16, the close button spans 178 to 194, the maximise button 160 to
// 176 and the minimise button 144 to 160.
std::vector<CaptionButton> CaptionButtons(const Window* w) {
  std::vector<CaptionButton> out;
  DWORD s = w->style, ex = w->exStyle;
  // A minimised window has no buttons of ours, and neither has one whose frame the window system
  // draws, since that frame brings its own.
  if ((s & WS_CAPTION) != WS_CAPTION || !(s & WS_SYSMENU) || (s & WS_MINIMIZE) || NativeFrameOf(w).framed) return out;
  bool tool = (ex & WS_EX_TOOLWINDOW) != 0;
  // The bare border without the client edges, because the caption lies outside those edges.
  int b = OwnFrame(s, ex).left;
  int capH = GetSystemMetrics(tool ? SM_CYSMCAPTION : SM_CYCAPTION);
  int bw = GetSystemMetrics(tool ? SM_CXSMSIZE : SM_CXSIZE) - 2;
  // Inside the caption band, two pixels from its ends; the close button stands apart from the others.
  RECT cap{b, b, w->Width() - b, b + capH - 1};
  int right = cap.right - 2;
  auto add = [&](LRESULT hit, bool enabled, UINT glyph) {
    // A button that would cross the left end of the caption is left out. The right edge then stays
    // where it is, so later buttons of the same width are left out too.
    if (right - bw < cap.left) return;
    out.push_back(CaptionButton{hit, RECT{right - bw, cap.top + 2, right, cap.bottom - 2}, enabled, glyph});
    right -= bw;
  };
  add(HTCLOSE, true, DFCS_CAPTIONCLOSE);
  right -= 2;
  // One of the two boxes is enough to show both buttons; the one whose style is absent is listed
  // as disabled. The help button appears only where this pair does not.
  if (!tool && (s & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX))) {
    add(HTMAXBUTTON, (s & WS_MAXIMIZEBOX) != 0, (s & WS_MAXIMIZE) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMAX);
    add(HTMINBUTTON, (s & WS_MINIMIZEBOX) != 0, DFCS_CAPTIONMIN);
  } else if (ex & WS_EX_CONTEXTHELP) {
    add(HTHELP, true, DFCS_CAPTIONHELP);
  }
  return out;
}

// The result is in the same coordinates as windowRect. SetWindowPosImpl keeps client rectangles
// relative to the window, so a caller that stores this one has to shift it first.
RECT DefaultClient(const Window* w, const RECT& windowRect) {
  RECT r = windowRect;
  // A minimised window has an empty client area at its top left corner, whatever its frame would
  // take.
  if (w->style & WS_MINIMIZE) return RECT{r.left, r.top, r.left, r.top};
  Insets in = FrameInsets(w);
  r.left += in.left;
  r.top += in.top;
  r.right -= in.right;
  r.bottom -= in.bottom;
  // A scroll bar takes room only if the area left after the frame can hold it whole; in a narrower
  // window the client area keeps that strip.
  if ((w->style & WS_VSCROLL) && r.right - r.left >= GetSystemMetrics(SM_CXVSCROLL))
    r.right -= GetSystemMetrics(SM_CXVSCROLL);
  if ((w->style & WS_HSCROLL) && r.bottom - r.top >= GetSystemMetrics(SM_CYHSCROLL))
    r.bottom -= GetSystemMetrics(SM_CYHSCROLL);
  // Insets larger than the window would turn the rectangle inside out; it collapses to zero size
  // instead.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// Four screens wide, multiplied in 64 bits so that the product cannot overflow before it is
// clamped. A screen width of 0 counts as 1, which keeps the limit above zero.
int TopLevelWidthLimit() { return ClampWindowSize(4 * int64_t{std::max(gWm.screenW, 1)}); }
int TopLevelHeightLimit() { return ClampWindowSize(4 * int64_t{std::max(gWm.screenH, 1)}); }

// New and grown areas show the unpainted colour until their windows paint: a buffer of zeros would put
// black on the screen whenever it is presented before the first paint (a map, an expose, a resize).
// The buffer is rearranged in place and keeps its memory when it shrinks: a window maximised and restored
// goes back and forth between two sizes, and memory taken afresh at each costs a page fault for every
// page of it as it is first written (a maximised window's is megabytes), all before its first paint.
void EnsureBuffer(Window* top) {
  const int w = std::max(0, top->Width());
  const int h = std::max(0, top->Height());
  const int ow = top->bufWidth, oh = top->bufHeight;
  if (w == ow && h == oh) return;
  // The caret has to come out while the pixels still have their old layout, and before the
  // unpainted colour is laid down.
  CaretTakeOut(top);
  const uint32_t unpainted = UnpaintedPixel(top);
  std::vector<uint32_t>& px = top->pixels;
  const size_t need = static_cast<size_t>(w) * static_cast<size_t>(h);
  // Growth comes before the rows move, since they need the room and the pointer taken next must
  // stay valid. Shrinking waits until the end, when the rows are in place.
  if (need > px.size()) px.resize(need);
  uint32_t* p = px.data();
  const int cw = std::min(w, ow), ch = std::min(h, oh);
  // Going from 3 to 5 pixels a row, row 1 moves from index 3 to index 5, and row 0 then fills
  // indexes 3 and 4, where row 1 began. That is why the last row goes first when rows grow longer.
  auto moveRow = [&](int y) {
    // A row's old and new places can overlap, which memmove allows and memcpy does not.
    std::memmove(p + static_cast<size_t>(y) * w, p + static_cast<size_t>(y) * ow, static_cast<size_t>(cw) * sizeof(uint32_t));
    std::fill(p + static_cast<size_t>(y) * w + cw, p + static_cast<size_t>(y + 1) * w, unpainted);
  };
  // Rows go to their new places without covering rows still to be moved: up when the rows grow longer,
  // down when they grow shorter.
  if (w > ow)
    for (int y = ch - 1; y >= 0; --y) moveRow(y);
  else
    for (int y = 0; y < ch; ++y) moveRow(y);
  // Rows below the old height have nothing to carry over and get the unpainted colour whole.
  std::fill(p + static_cast<size_t>(ch) * w, p + need, unpainted);
  px.resize(need);
  top->bufWidth = w;
  top->bufHeight = h;
}

void ReleaseBuffer(Window* w) {
  CaretTakeOut(w);
  // Swapping with an empty vector gives the memory back, which clear() would not. The zeroed size
  // makes a later EnsureBuffer build the buffer from nothing.
  std::vector<uint32_t>().swap(w->pixels);
  w->bufWidth = w->bufHeight = 0;
}

// Screen rectangle of a window clipped by its window region, as a region in screen coordinates.
void WindowShape(Window* w, pixman_region32_t* out) {
  POINT o = WindowOrigin(w);
  RegionFromRect(out, RECT{o.x, o.y, o.x + w->Width(), o.y + w->Height()});
  // The window region is kept in window coordinates. It is shifted to the screen on a copy, so the
  // window's own region stays as it was set.
  if (Region* r = AsRegion(w->windowRgn)) {
    Rgn shape;
    pixman_region32_copy(&shape.r, &r->rgn);
    pixman_region32_translate(&shape.r, o.x, o.y);
    pixman_region32_intersect(out, out, &shape.r);
  }
}

// Answers for one point what WindowShape describes as a region, without building one. The point is
// moved into window coordinates because the window region is kept there.
bool ShapeContains(Window* w, POINT pt) {
  POINT o = WindowOrigin(w);
  if (!Contains(RECT{o.x, o.y, o.x + w->Width(), o.y + w->Height()}, pt)) return false;
  if (Region* r = AsRegion(w->windowRgn)) return pixman_region32_contains_point(&r->rgn, pt.x - o.x, pt.y - o.y, nullptr);
  return true;
}

// ---- z-order -----------------------------------------------------------------------------------------

size_t FirstNonTopmost(const std::vector<Window*>& v) {
  // Lists run from front to back with the topmost windows first, so this index is also the end of
  // the topmost band. It equals the list's size when every window is topmost.
  size_t i = 0;
  while (i < v.size() && IsTopmost(v[i])) ++i;
  return i;
}

namespace {

// Moves the windows that w owns, directly or not, just above w in the list v; returns whether any moved.
bool OwnedAbove(std::vector<Window*>& v, Window* w) {
  // The owned windows are collected before any is erased, as erasing would upset the loop over v.
  // With B and C owned by w, the list A, w, B, C becomes A, B, C, w.
  std::vector<Window*> owned;
  for (Window* c : v)
    if (c != w && c->owner && IsDescendantOwner(c, w)) owned.push_back(c);
  if (owned.empty()) return false;
  for (Window* c : owned) v.erase(std::find(v.begin(), v.end(), c));
  auto pos = std::find(v.begin(), v.end(), w);
  // owned windows keep their relative order and stay in the topmost band when they are topmost
  std::vector<Window*> normal;
  for (Window* c : owned) {
    // A topmost window owned by a normal one cannot sit right above its owner without leaving its
    // band, so it goes to the end of the topmost band instead.
    if (IsTopmost(c) && !IsTopmost(w)) {
      v.insert(v.begin() + static_cast<ptrdiff_t>(FirstNonTopmost(v)), c);
      // The insertion invalidated the iterator and shifted w, so its position is looked up again.
      pos = std::find(v.begin(), v.end(), w);
    } else {
      normal.push_back(c);
    }
  }
  v.insert(pos, normal.begin(), normal.end());
  // True even when the owned windows were already in place; ApplyZOrder therefore compares whole
  // lists to learn whether the order changed.
  return true;
}

// Publishes a new child list. Lists are rebuilt aside and swapped in under the handle lock, so a thread
// that walks the top-levels under that lock (a broadcast) never sees one half changed.
void CommitChildren(Window* parent, std::vector<Window*>&& v) {
  {
    // The lock ends with this block because CheckChildList takes the same mutex, which is not
    // recursive.
    std::lock_guard<std::mutex> lock(gWm.handleMutex);
    parent->children.swap(v);
  }
  CheckChildList(parent);
}

}  // namespace

// Puts w at the front of its band: below the topmost windows for a normal top-level, at the very
// front otherwise. It does not take w out of an earlier parent's list, so Unlink has to come
// first.
void InsertChild(Window* parent, Window* w) {
  std::vector<Window*> v = parent->children;
  v.insert(v.begin() + static_cast<ptrdiff_t>(parent == gWm.desktop && !IsTopmost(w) ? FirstNonTopmost(v) : 0), w);
  // Set before the list is published, because CheckChildList expects each listed window to point
  // back to this parent.
  w->parent = parent;
  CommitChildren(parent, std::move(v));
}

// Takes w out of the tree but leaves its owner and its own children alone. A window without a
// parent is left as it is.
void Unlink(Window* w) {
  if (Window* p = w->parent) {
    std::vector<Window*> v = p->children;
    v.erase(std::remove(v.begin(), v.end(), w), v.end());
    CommitChildren(p, std::move(v));
  }
  w->parent = nullptr;
}

void BringOwnedAbove(Window* w) {
  if (!w->IsTopLevel()) return;
  std::vector<Window*> v = w->parent->children;
  if (OwnedAbove(v, w)) CommitChildren(w->parent, std::move(v));
}

// Moves w in its parent's list; returns whether the order changed.
bool ApplyZOrder(Window* w, HWND after, bool ownerOrder) {
  if (!w->parent) return false;
  // This refers to the live list, which stays untouched until the commit, so it can still be
  // compared with the new order below.
  const std::vector<Window*>& before = w->parent->children;
  std::vector<Window*> v = before;
  // Positions from here on are counted in the list without w. The call relies on w being in its
  // parent's list.
  v.erase(std::find(v.begin(), v.end(), w));
  bool top = w->IsTopLevel();
  size_t pos = 0;
  // HWND_TOP is the null handle, so a caller that passes nullptr and does not mean the top has to
  // set SWP_NOZORDER.
  if (after == HWND_TOP) {
    pos = top && !IsTopmost(w) ? FirstNonTopmost(v) : 0;
  } else if (after == HWND_BOTTOM) {
    // Going to the bottom leaves the topmost band, so the style bit goes too; otherwise a topmost
    // window would stand below normal ones.
    if (top) w->exStyle &= ~WS_EX_TOPMOST;
    pos = v.size();
  } else if (after == HWND_TOPMOST) {
    if (top) w->exStyle |= WS_EX_TOPMOST;
    pos = 0;
  } else if (after == HWND_NOTOPMOST) {
    if (top) w->exStyle &= ~WS_EX_TOPMOST;
    pos = FirstNonTopmost(v);
  } else {
    Window* a = FindWindowObj(after);
    auto it = a ? std::find(v.begin(), v.end(), a) : v.end();
    // A handle that is unknown, belongs to another parent or is w itself leaves the order as it
    // was; w is not found because it was taken out above.
    if (it == v.end()) return false;
    pos = static_cast<size_t>(it - v.begin()) + 1;
    // A window placed after a sibling still stays in its own band. With two topmost windows in
    // front, a normal window put after the first moves from position 1 to 2, and a topmost one put
    // after a normal window moves back to 2.
    if (top && !IsTopmost(w)) pos = std::max(pos, FirstNonTopmost(v));
    if (top && IsTopmost(w)) pos = std::min(pos, FirstNonTopmost(v));
  }
  v.insert(v.begin() + static_cast<ptrdiff_t>(pos), w);
  if (ownerOrder && top) OwnedAbove(v, w);
  if (v == before) return false;
  CommitChildren(w->parent, std::move(v));
  return true;
}

// Every window in a child list points back to its parent, is listed once, is still registered by its
// handle and is not destroyed.
void CheckChildList([[maybe_unused]] const Window* parent) {
#if VORN_ASSERTIONS_ON
  // Takes the handle lock itself, so it must not be called by code that already holds it.
  std::lock_guard<std::mutex> lock(gWm.handleMutex);
  for (size_t i = 0; i < parent->children.size(); ++i) {
    const Window* c = parent->children[i];
    VORN_ASSERT(c->parent == parent);
    VORN_ASSERT(!c->destroyed);
    VORN_ASSERT(gWm.windows.count(reinterpret_cast<uintptr_t>(c->handle)) == 1);
    VORN_ASSERT(std::find(parent->children.begin() + static_cast<ptrdiff_t>(i) + 1, parent->children.end(), c) ==
                parent->children.end());
  }
#endif
}

// ---- window positions --------------------------------------------------------------------------------
BOOL SetWindowPosImpl(Window* w, HWND after, int x, int y, int cx, int cy, UINT flags) {
  if (!w || w == gWm.desktop || w->destroyed) return FALSE;
  // the caret follows its window, and goes with it when hidden or covered
  struct CaretFollows {
    // A destructor, so the caret is also refreshed on the early returns below, where a message
    // handler has destroyed the window.
    ~CaretFollows() { CaretRefresh(); }
  } caretFollows;
  HWND h = w->handle;
  bool wasVisible = (w->style & WS_VISIBLE) != 0;
  // Showing a visible window or hiding a hidden one is no change, so the flag is dropped. Later
  // steps can then read either flag as a real switch of visibility.
  if ((flags & SWP_SHOWWINDOW) && wasVisible) flags &= ~SWP_SHOWWINDOW;
  if ((flags & SWP_HIDEWINDOW) && !wasVisible) flags &= ~SWP_HIDEWINDOW;
  if (flags & SWP_SHOWWINDOW) flags &= ~SWP_HIDEWINDOW;
  WINDOWPOS wp{h, after, ClampWindowCoord(x), ClampWindowCoord(y), ClampWindowSize(cx), ClampWindowSize(cy), flags};
  // The message below should carry the window's real position, not the ignored arguments, so that
  // a handler can work from it.
  if (flags & SWP_NOMOVE) {
    wp.x = w->rect.left;
    wp.y = w->rect.top;
  }
  if (flags & SWP_NOSIZE) {
    wp.cx = w->Width();
    wp.cy = w->Height();
  }
  if (!(flags & SWP_NOSENDCHANGING)) {
    Send(w, WM_WINDOWPOSCHANGING, 0, (LPARAM)&wp);
    // A handler can destroy the window, so it is checked again after each message before its
    // fields are touched.
    if (!Live(w)) return FALSE;
  }
  // The handler may also have changed the flags. If it adds SWP_NOMOVE, for example, the position
  // in wp is ignored from here on.
  flags = wp.flags;
  // What the window procedure made of the position is clamped as well.
  wp.x = ClampWindowCoord(wp.x);
  wp.y = ClampWindowCoord(wp.y);
  wp.cx = ClampWindowSize(wp.cx);
  wp.cy = ClampWindowSize(wp.cy);
  if (w->IsTopLevel()) {
    // Top-level windows have a pixel buffer of their own, so their size is held to a few screens
    // even if the handler asked for more.
    wp.cx = std::min(wp.cx, TopLevelWidthLimit());
    wp.cy = std::min(wp.cy, TopLevelHeightLimit());
  }
  RECT oldRect = w->rect;
  RECT oldClient = w->client;
  RECT newRect = oldRect;
  if (!(flags & SWP_NOMOVE)) {
    newRect.left = wp.x;
    newRect.top = wp.y;
  }
  if (!(flags & SWP_NOSIZE)) {
    newRect.right = newRect.left + std::max(0, wp.cx);
    newRect.bottom = newRect.top + std::max(0, wp.cy);
  } else {
    // The position may have changed although the size has not, so the far corner is worked out
    // again from the new origin.
    newRect.right = newRect.left + (oldRect.right - oldRect.left);
    newRect.bottom = newRect.top + (oldRect.bottom - oldRect.top);
  }
  bool moved = newRect.left != oldRect.left || newRect.top != oldRect.top;
  bool sized = newRect.right - newRect.left != oldRect.right - oldRect.left ||
               newRect.bottom - newRect.top != oldRect.bottom - oldRect.top;
  // The client rectangle is stored relative to the window's corner, so a plain move leaves it
  // unchanged and needs no WM_NCCALCSIZE.
  RECT newClient = oldClient;
  if (sized || (flags & SWP_FRAMECHANGED)) {
    NCCALCSIZE_PARAMS p{};
    // The handler gets the new window rectangle, the old one and the old client area in parent
    // coordinates, and turns the first into the new client area.
    p.rgrc[0] = newRect;
    p.rgrc[1] = oldRect;
    p.rgrc[2] = Offset(oldClient, oldRect.left, oldRect.top);
    p.lppos = &wp;
    Send(w, WM_NCCALCSIZE, TRUE, (LPARAM)&p);
    if (!Live(w)) return FALSE;
    // Back to window coordinates: for a window at 100,50 an answer of 104,73,296,196 is stored as
    // 4,23,196,146.
    newClient = Offset(p.rgrc[0], -newRect.left, -newRect.top);
  }
  bool clientMoved = moved || newClient.left != oldClient.left || newClient.top != oldClient.top;
  bool clientSized = newClient.right - newClient.left != oldClient.right - oldClient.left ||
                     newClient.bottom - newClient.top != oldClient.bottom - oldClient.top;
  bool redraw = !(flags & SWP_NOREDRAW);
  // Done before the new rectangle and style are stored, while the window still counts as visible
  // where it was.
  if (wasVisible && redraw && (moved || sized || (flags & SWP_HIDEWINDOW))) InvalidateParentArea(w, oldRect);
  w->rect = newRect;
  w->client = newClient;
  bool zChanged = false;
  if (!(flags & SWP_NOZORDER)) zChanged = ApplyZOrder(w, wp.hwndInsertAfter, !(flags & SWP_NOOWNERZORDER));
  if (flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
  if (flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
  // The buffer takes the new size before the window is invalidated and before the backend hears of
  // the change.
  if (w->IsTopLevel() && sized) EnsureBuffer(w);
  // A top-level window that only moves or changes its place in the order keeps its pixels and is
  // not repainted. A child shares its top-level's buffer, so either change means painting again.
  if (redraw && (w->style & WS_VISIBLE) &&
      ((flags & (SWP_SHOWWINDOW | SWP_FRAMECHANGED)) || sized || (moved && !w->IsTopLevel()) ||
       (zChanged && !w->IsTopLevel())))
    InvalidateTree(w, nullptr, true, true, ChildrenAll);
  if (w->IsTopLevel() && gWm.backend &&
      (moved || sized || (flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW | SWP_FRAMECHANGED)) || zChanged))
    gWm.backend->TopLevelChanged(h);
  if (w->IsTopLevel() && !(flags & SWP_NOACTIVATE) && (w->style & WS_VISIBLE) && !(w->exStyle & WS_EX_NOACTIVATE))
    ActivateImpl(w, WA_ACTIVE);
  if (!Live(w)) return FALSE;
  // Tells the handler which parts of the client area stayed the same, so that it can skip the work
  // for them.
  wp.flags = flags | (clientSized ? 0 : SWP_NOCLIENTSIZE) | (clientMoved ? 0 : SWP_NOCLIENTMOVE);
  // Read again from the window, because activation may have run handlers that moved it.
  wp.x = w->rect.left;
  wp.y = w->rect.top;
  wp.cx = w->Width();
  wp.cy = w->Height();
  Send(w, WM_WINDOWPOSCHANGED, 0, (LPARAM)&wp);
  // The position has been applied by now, so this is a success even if the handler destroyed the
  // window; the earlier exits report failure.
  if (!Live(w)) return TRUE;
  if ((flags & SWP_HIDEWINDOW)) {
    // A hidden window must not stay active, so activation passes to the next candidate.
    if (Live(gWm.active) == w) ActivateImpl(NextActivatable(w), WA_ACTIVE);
  }
  return TRUE;
}

MINMAXINFO DefaultMinMax(Window* w) {
  MINMAXINFO mmi{};
  // A maximised window's own border hangs off the work area; a frame the window system draws stays on it.
  int frame = NativeFrameOf(w).framed ? 0 : FrameInsets(w).left;
  // A child is maximised within its parent's client area, a top-level window within the work area.
  RECT work = w->IsTopLevel() ? gWm.workArea : ClientRectOf(w->parent);
  // With a work area of 1920 by 1040 and a frame of 4, the window becomes 1928 by 1048 at -4,-4,
  // and its client area meets the edges of the work area.
  mmi.ptMaxSize = POINT{(work.right - work.left) + 2 * frame, (work.bottom - work.top) + 2 * frame};
  mmi.ptMaxPosition = POINT{work.left - frame, work.top - frame};
  mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  mmi.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
  return mmi;
}

// Overlapped windows and those with a sizing frame are asked for their limits. A popup or child
// without that frame takes the defaults without a message.
bool WantsMinMax(const Window* w) {
  return (w->style & (WS_POPUP | WS_CHILD)) == 0 || (w->style & WS_THICKFRAME);
}

// Except for the early exits, the result says whether the window was visible before the call, not
// whether the command worked.
BOOL ShowWindowImpl(Window* w, int cmd) {
  if (!w || w == gWm.desktop) return FALSE;
  bool wasVisible = (w->style & WS_VISIBLE) != 0;
  bool top = w->IsTopLevel();
  UINT base = SWP_NOMOVE | SWP_NOSIZE;
  // Showing a child neither raises it among its siblings nor activates it.
  if (!top) base |= SWP_NOZORDER | SWP_NOACTIVATE;
  switch (cmd) {
    case SW_HIDE:
      if (!wasVisible) return FALSE;
      Send(w, WM_SHOWWINDOW, FALSE, 0);
      if (!Live(w)) return TRUE;
      SetWindowPosImpl(w, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return TRUE;
    case SW_SHOWMAXIMIZED: {
      if (!wasVisible) Send(w, WM_SHOWWINDOW, TRUE, 0);
      if (!Live(w)) return wasVisible;
      if (!(w->style & WS_MAXIMIZE)) {
        // A minimised window's rectangle is its parking place off the screen, so the normal
        // rectangle saved earlier is kept.
        if (!(w->style & WS_MINIMIZE)) w->normalRect = w->rect;
        // The style changes first because the frame and the client area are worked out from it in
        // the calls below.
        w->style = (w->style & ~WS_MINIMIZE) | WS_MAXIMIZE;
        MINMAXINFO mmi = DefaultMinMax(w);
        if (WantsMinMax(w)) Send(w, WM_GETMINMAXINFO, 0, (LPARAM)&mmi);
        // SWP_FRAMECHANGED has the client area worked out anew even if the size comes out the
        // same.
        SetWindowPosImpl(w, HWND_TOP, mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxSize.x, mmi.ptMaxSize.y,
                         SWP_FRAMECHANGED | SWP_SHOWWINDOW | (top ? 0 : SWP_NOZORDER | SWP_NOACTIVATE));
      } else {
        SetWindowPosImpl(w, HWND_TOP, 0, 0, 0, 0, base | SWP_SHOWWINDOW);
      }
      return wasVisible;
    }
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE: {
      if (!wasVisible) Send(w, WM_SHOWWINDOW, TRUE, 0);
      if (!Live(w)) return wasVisible;
      if (!(w->style & WS_MINIMIZE)) {
        // When the window is maximised, the normal rectangle was saved on the way there, and its
        // present one must not replace it.
        if (!(w->style & WS_MAXIMIZE)) w->normalRect = w->rect;
        w->restoreMaximized = (w->style & WS_MAXIMIZE) != 0;
        w->style = (w->style & ~WS_MAXIMIZE) | WS_MINIMIZE;
        // A minimised window stays visible by its style but is parked far off the screen, so it
        // keeps its place in the window list without being seen.
        SetWindowPosImpl(w, HWND_TOP, -32000, -32000, GetSystemMetrics(SM_CXMINIMIZED),
                         GetSystemMetrics(SM_CYMINIMIZED), SWP_FRAMECHANGED | SWP_SHOWWINDOW | SWP_NOACTIVATE);
        // SW_SHOWMINIMIZED leaves the window active; the other minimising commands pass activation
        // on.
        if (Live(w) && Live(gWm.active) == w && cmd != SW_SHOWMINIMIZED) ActivateImpl(NextActivatable(w), WA_ACTIVE);
      }
      return wasVisible;
    }
    default: {
      // A window minimised from the maximised state is restored to it.
      if (cmd == SW_RESTORE && (w->style & WS_MINIMIZE) && w->restoreMaximized)
        return ShowWindowImpl(w, SW_SHOWMAXIMIZED);
      bool activate = top && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE;
      if (!wasVisible) Send(w, WM_SHOWWINDOW, TRUE, 0);
      if (!Live(w)) return wasVisible;
      // Commands outside these three, such as SW_SHOW, make a maximised or minimised window
      // visible and leave it in that state.
      bool restore = (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL || cmd == SW_SHOWDEFAULT) &&
                     (w->style & (WS_MAXIMIZE | WS_MINIMIZE));
      UINT flags = base | SWP_SHOWWINDOW | (activate ? 0 : SWP_NOACTIVATE);
      // SW_SHOWNA keeps the place in the order as well, while SW_SHOWNOACTIVATE still raises a
      // top-level window.
      if (cmd == SW_SHOWNA && top) flags |= SWP_NOZORDER;
      if (restore) {
        w->style &= ~(WS_MAXIMIZE | WS_MINIMIZE);
        RECT r = w->normalRect;
        // The normal rectangle has to take effect, so the flags that would suppress the move and
        // the resize are removed.
        SetWindowPosImpl(w, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                         (flags & ~(SWP_NOMOVE | SWP_NOSIZE)) | SWP_FRAMECHANGED);
      } else {
        SetWindowPosImpl(w, HWND_TOP, 0, 0, 0, 0, flags);
      }
      return wasVisible;
    }
  }
}

}  // namespace winapi::detail::wm

namespace winapi::detail {
using namespace wm;

// Takes the memory for a coming size early without changing the buffer's size or pixels.
// EnsureBuffer then grows into it without a new allocation.
void PrepareBuffer(Window* top, int width, int height) {
  const size_t need = static_cast<size_t>(std::max(0, width)) * static_cast<size_t>(std::max(0, height));
  std::vector<uint32_t>& px = top->pixels;
  if (need <= px.capacity()) return;
  const size_t size = px.size();
  px.resize(need);  // written, and kept when the buffer is smaller again (see EnsureBuffer)
  px.resize(size);
}

uint32_t UnpaintedPixel(const Window* top) {
  COLORREF c = GetSysColor(COLOR_BTNFACE);
  // A solid class brush gives the colour; a system colour is looked up at each call, so it follows
  // changes. Patterned or absent brushes fall back to the button face.
  if (Brush* b = top->cls && top->cls->background ? AsBrush(top->cls->background) : nullptr) {
    if (b->style == BS_SOLID) c = b->sysColorIndex >= 0 ? GetSysColor(b->sysColorIndex) : b->color;
  }
  return ColorToPixel(c);
}

// Zero insets mean that the window system draws no frame here. Until a native frame has reported
// its size, the insets are our own estimate.
RECT NativeFrameInsets(const Window* w) {
  if (!NativeFrameOf(w).framed) return RECT{0, 0, 0, 0};
  Insets f = FrameOnly(w->handle, w->style, w->exStyle);
  return RECT{f.left, f.top, f.right, f.bottom};
}

MINMAXINFO TrackLimits(Window* w) {
  MINMAXINFO mmi = DefaultMinMax(w);
  if (WantsMinMax(w)) Send(w, WM_GETMINMAXINFO, 0, (LPARAM)&mmi);
  return mmi;
}

// Unlike IsDescendant, this starts at the owner, so a window does not count as owned by itself.
bool IsDescendantOwner(const Window* w, const Window* owner) {
  for (const Window* o = w ? w->owner : nullptr; o; o = o->owner)
    if (o == owner) return true;
  return false;
}

// Calls ClientOrigin on the parent, which calls back here, up to the desktop. With a parent at
// 100,50 whose client area starts at 4,23, a child at 10,20 is at 114,93 on the screen.
POINT WindowOrigin(const Window* w) {
  if (!w || w == gWm.desktop || !w->parent) return POINT{w ? w->rect.left : 0, w ? w->rect.top : 0};
  POINT p = ClientOrigin(w->parent);
  return POINT{p.x + w->rect.left, p.y + w->rect.top};
}

POINT ClientOrigin(const Window* w) {
  if (!w || w == gWm.desktop) return POINT{0, 0};
  POINT p = WindowOrigin(w);
  return POINT{p.x + w->client.left, p.y + w->client.top};
}

// Every window on the way up must have WS_VISIBLE. A tree under the message root, or one cut off
// from the desktop, counts as hidden.
bool IsVisibleTree(const Window* w) {
  for (; w && w != gWm.desktop; w = w->parent) {
    if (w == gWm.messageRoot) return false;
    if (!(w->style & WS_VISIBLE)) return false;
  }
  return w == gWm.desktop;
}

// Unlike Root, this gives null when the chain of parents does not end at the desktop.
Window* TopLevelOf(Window* w) {
  if (!w || w == gWm.desktop) return w;
  while (w->parent && w->parent != gWm.desktop) w = w->parent;
  return w->parent == gWm.desktop ? w : nullptr;
}

// Where the window's corner lies in the pixel buffer of its top-level window; the screen position
// cancels out in the subtraction.
POINT BufferOffset(const Window* w) {
  Window* top = TopLevelOf(const_cast<Window*>(w));
  POINT a = WindowOrigin(w), b = WindowOrigin(top);
  return POINT{a.x - b.x, a.y - b.y};
}

void VisibleRegion(Window* w, bool clientArea, bool clipChildren, bool clipSiblings, pixman_region32_t* out) {
  // Cleared first, so the early exits for a null or hidden window leave an empty region. The
  // caller must pass an initialised one.
  pixman_region32_clear(out);
  if (!w) return;
  if (w == gWm.desktop) {
    RegionFromRect(out, RECT{0, 0, gWm.screenW, gWm.screenH});
    return;
  }
  if (!IsVisibleTree(w)) return;
  POINT org = clientArea ? ClientOrigin(w) : WindowOrigin(w);
  Rgn vis;
  if (clientArea) {
    RegionFromRect(&vis.r, Offset(ClientRectOf(w), org.x, org.y));
    Rgn shape;
    WindowShape(w, &shape.r);
    pixman_region32_intersect(&vis.r, &vis.r, &shape.r);
  } else {
    WindowShape(w, &vis.r);
  }
  // ancestors clip to their client areas; windows with WS_CLIPSIBLINGS lose what siblings above cover
  Window* c = w;
  // The caller decides about siblings for w alone; further up, each ancestor's own WS_CLIPSIBLINGS
  // decides.
  bool siblings = clipSiblings;
  // Stops at the top-level window: other windows on the desktop do not cut the region, as each
  // top-level paints into a buffer of its own.
  while (c->parent && c->parent != gWm.desktop) {
    Window* p = c->parent;
    if (siblings) {
      for (Window* s : p->children) {
        // Siblings are listed from front to back, so those met before c lie above it and the rest
        // cannot cover it.
        if (s == c) break;
        if (!(s->style & WS_VISIBLE)) continue;
        Rgn sh;
        WindowShape(s, &sh.r);
        pixman_region32_subtract(&vis.r, &vis.r, &sh.r);
      }
    }
    POINT po = ClientOrigin(p);
    Rgn pc(Offset(ClientRectOf(p), po.x, po.y));
    pixman_region32_intersect(&vis.r, &vis.r, &pc.r);
    Rgn ps;
    // An ancestor's window region clips as well, since its client rectangle alone would let a
    // child show outside a shaped window.
    WindowShape(p, &ps.r);
    pixman_region32_intersect(&vis.r, &vis.r, &ps.r);
    c = p;
    siblings = (c->style & WS_CLIPSIBLINGS) != 0;
  }
  if (clipChildren) {
    for (Window* k : w->children) {
      if (!(k->style & WS_VISIBLE)) continue;
      Rgn sh;
      WindowShape(k, &sh.r);
      pixman_region32_subtract(&vis.r, &vis.r, &sh.r);
    }
  }
  // All the clipping was done in screen coordinates; the caller gets the region relative to the
  // client or window corner it asked for.
  pixman_region32_translate(&vis.r, -org.x, -org.y);
  pixman_region32_copy(out, &vis.r);
}

}  // namespace winapi::detail

using namespace winapi::detail;
using namespace winapi::detail::wm;

BOOL ShowWindow(HWND hwnd, int cmd) { return Api([&] { return ShowWindowImpl(FindWindowObj(hwnd), cmd); }); }

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  return Api([&] { return SetWindowPosImpl(FindWindowObj(hwnd), insertAfter, x, y, cx, cy, flags); });
}

// The null handle would mean HWND_TOP, so SWP_NOZORDER is what keeps the window at its place in
// the order.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// SWP_NOACTIVATE is not given, so a visible top-level window is also activated unless its style
// forbids it.
BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* wp) {
  Window* w = FindWindowObj(hwnd);
  if (!w || !wp) return FALSE;
  wp->flags = (w->style & WS_MINIMIZE) && w->restoreMaximized ? WPF_RESTORETOMAXIMIZED : 0;
  // Hidden comes first: a maximised window that is hidden reports SW_HIDE.
  wp->showCmd = !(w->style & WS_VISIBLE)      ? SW_HIDE
                : (w->style & WS_MAXIMIZE)   ? SW_SHOWMAXIMIZED
                : (w->style & WS_MINIMIZE)   ? SW_SHOWMINIMIZED
                                             : SW_SHOWNORMAL;
  wp->ptMinPosition = POINT{-1, -1};
  wp->ptMaxPosition = POINT{-1, -1};
  // The saved rectangle is meaningful only while the window is maximised or minimised; otherwise
  // the present one is the normal one.
  wp->rcNormalPosition = (w->style & (WS_MAXIMIZE | WS_MINIMIZE)) ? w->normalRect : w->rect;
  return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* wp) {
  return Api([&]() -> BOOL {
    Window* w = FindWindowObj(hwnd);
    if (!w || !wp) return FALSE;
    if (w->style & WS_MINIMIZE) w->restoreMaximized = (wp->flags & WPF_RESTORETOMAXIMIZED) != 0;
    // A maximised or minimised window does not move now. The new rectangle is stored and takes
    // effect when the window is restored, perhaps by the show command below, which is why that
    // comes last.
    if (w->style & (WS_MAXIMIZE | WS_MINIMIZE)) {
      w->normalRect = wp->rcNormalPosition;
    } else {
      const RECT& r = wp->rcNormalPosition;
      SetWindowPosImpl(w, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (Live(w)) ShowWindowImpl(w, static_cast<int>(wp->showCmd));
    return TRUE;
  });
}

HWND SetParent(HWND child, HWND newParent) {
  return Api([&]() -> HWND {
    Window* w = FindWindowObj(child);
    if (!w || w == gWm.desktop) return nullptr;
    Window* p = newParent ? FindWindowObj(newParent) : gWm.desktop;
    // Refuses the window itself and its descendants, which would make a loop that the walks up the
    // tree could not leave.
    if (!p || IsDescendant(p, w)) return nullptr;
    Window* old = w->parent;
    if (old == p) return H(old == gWm.desktop ? nullptr : old);
    bool wasVisible = (w->style & WS_VISIBLE) != 0;
    // Has to come before Unlink, while the window still has the parent whose area it uncovers.
    if (wasVisible) InvalidateParentArea(w, w->rect);
    bool wasTop = w->IsTopLevel();
    Unlink(w);
    InsertChild(p, w);
    // Asked again after the move: a window that becomes top-level needs a buffer, and one that
    // becomes a child gives its buffer up and cannot stay active.
    if (w->IsTopLevel() && !wasTop) {
      EnsureBuffer(w);
    } else if (!w->IsTopLevel() && wasTop) {
      ReleaseBuffer(w);
      if (Live(gWm.active) == w) ActivateImpl(NextActivatable(w), WA_ACTIVE);
      if (gWm.backend) gWm.backend->TopLevelChanged(w->handle);
    }
    if (wasVisible) InvalidateTree(w, nullptr, true, true, ChildrenAll);
    if (w->IsTopLevel() && gWm.backend) gWm.backend->TopLevelChanged(w->handle);
    CaretRefresh();
    return old == gWm.desktop ? nullptr : H(old);
  });
}

HWND GetParent(HWND hwnd) {
  Window* w = FindWindowObj(hwnd);
  if (!w) return nullptr;
  // The style decides here, not the tree: without WS_CHILD the answer is the owner, even if the
  // window sits inside another.
  if (w->style & WS_CHILD) return w->parent == gWm.desktop || w->parent == gWm.messageRoot ? nullptr : H(w->parent);
  return H(w->owner);
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  Window* w = FindWindowObj(hwnd);
  if (!w || w == gWm.desktop) return nullptr;
  switch (flags) {
    // For a top-level window this is the desktop, where GetParent gives the owner or null.
    case GA_PARENT: return H(w->parent);
    case GA_ROOT: return H(Root(w));
    case GA_ROOTOWNER: {
      Window* r = Root(w);
      while (r->owner) r = r->owner;
      return H(r);
    }
    default: return nullptr;
  }
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  Window* w = FindWindowObj(hwnd);
  if (!w) return nullptr;
  if (cmd == GW_CHILD) return w->children.empty() ? nullptr : H(w->children.front());
  if (cmd == GW_OWNER) return H(w->owner);
  if (cmd == GW_ENABLEDPOPUP) {
    // Goes through the top-levels from the front, so the frontmost visible and enabled window
    // owned directly by w is found.
    for (Window* t : gWm.desktop->children)
      if (t->owner == w && (t->style & WS_VISIBLE) && !(t->style & WS_DISABLED)) return H(t);
    return nullptr;
  }
  if (!w->parent) return nullptr;
  auto& v = w->parent->children;
  auto it = std::find(v.begin(), v.end(), w);
  switch (cmd) {
    case GW_HWNDFIRST: return H(v.front());
    case GW_HWNDLAST: return H(v.back());
    case GW_HWNDNEXT: return it + 1 < v.end() ? H(*(it + 1)) : nullptr;
    case GW_HWNDPREV: return it > v.begin() ? H(*(it - 1)) : nullptr;
    default: return nullptr;
  }
}

HWND GetTopWindow(HWND hwnd) {
  Window* w = hwnd ? FindWindowObj(hwnd) : gWm.desktop;
  return w && !w->children.empty() ? H(w->children.front()) : nullptr;
}

HWND GetDesktopWindow() { return H(gWm.desktop); }

HWND GetLastActivePopup(HWND hwnd) {
  Window* w = FindWindowObj(hwnd);
  if (!w) return nullptr;
  Window* p = Live(w->lastActivePopup);
  // Falls back to the window itself when its last popup is gone, hidden or disabled.
  return p && (p->style & WS_VISIBLE) && !(p->style & WS_DISABLED) ? H(p) : hwnd;
}

// ---- geometry ----------------------------------------------------------------------------------------
BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  Window* w = FindWindowObj(hwnd);
  if (!w || !rect) return FALSE;
  POINT o = WindowOrigin(w);
  *rect = RECT{o.x, o.y, o.x + w->Width(), o.y + w->Height()};
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  Window* w = FindWindowObj(hwnd);
  if (!w || !rect) return FALSE;
  *rect = ClientRectOf(w);
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* pt) {
  Window* w = FindWindowObj(hwnd);
  if (!w || !pt) return FALSE;
  POINT o = ClientOrigin(w);
  pt->x += o.x;
  pt->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* pt) {
  Window* w = FindWindowObj(hwnd);
  if (!w || !pt) return FALSE;
  POINT o = ClientOrigin(w);
  pt->x -= o.x;
  pt->y -= o.y;
  return TRUE;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  Window* a = from ? FindWindowObj(from) : gWm.desktop;
  Window* b = to ? FindWindowObj(to) : gWm.desktop;
  if (!a || !b) return 0;
  POINT oa = ClientOrigin(a), ob = ClientOrigin(b);
  // Adding one client origin and subtracting the other maps the points through the screen: from an
  // origin of 104,73 to one of 100,50 each point moves by 4,23.
  int dx = oa.x - ob.x, dy = oa.y - ob.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  // The offsets are packed into 16 bits each, horizontal in the low word, so an offset of -5
  // appears there as 0xFFFB. Zero can mean equal origins as well as a bad handle.
  return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rect) return FALSE;
  // The reverse of DefaultClient, for a window that need not exist yet. Scroll bars are not
  // counted, and a menu adds one line at the top.
  Insets in = FrameInsets(nullptr, style, exStyle);
  rect->left -= in.left;
  rect->top -= in.top;
  rect->right += in.right;
  rect->bottom += in.bottom;
  if (menu) rect->top -= GetSystemMetrics(SM_CYMENU);
  return TRUE;
}

HWND WindowFromPoint(POINT pt) {
  return Api([&] { return H(HitTestScreen(pt).w); });
}

HWND ChildWindowFromPointEx(HWND parent, POINT pt, UINT flags) {
  Window* p = FindWindowObj(parent);
  if (!p) return nullptr;
  if (!Contains(ClientRectOf(p), pt)) return nullptr;
  POINT co = ClientOrigin(p);
  // The point comes in client coordinates but the children's shapes are tested on the screen.
  POINT sp{pt.x + co.x, pt.y + co.y};
  // Only direct children are searched, from the front, so the uppermost one that contains the
  // point wins. With none, the parent itself is the answer.
  for (Window* c : p->children) {
    if ((flags & CWP_SKIPINVISIBLE) && !(c->style & WS_VISIBLE)) continue;
    if ((flags & CWP_SKIPDISABLED) && (c->style & WS_DISABLED)) continue;
    if ((flags & CWP_SKIPTRANSPARENT) && (c->exStyle & WS_EX_TRANSPARENT)) continue;
    if (ShapeContains(c, sp)) return c->handle;
  }
  return parent;
}

HWND ChildWindowFromPoint(HWND parent, POINT pt) { return ChildWindowFromPointEx(parent, pt, CWP_ALL); }

HWND RealChildWindowFromPoint(HWND parent, POINT pt) {
  return Api([&]() -> HWND {
    Window* p = FindWindowObj(parent);
    if (!p) return nullptr;
    POINT co = ClientOrigin(p);
    POINT sp{pt.x + co.x, pt.y + co.y};
    for (Window* c : p->children) {
      if (!(c->style & WS_VISIBLE) || !ShapeContains(c, sp)) continue;
      // A child that answers HTTRANSPARENT lets the point through to the siblings below it, or to
      // the parent if none of them takes it.
      if (Send(c, WM_NCHITTEST, 0, MAKELPARAM(sp.x, sp.y)) == HTTRANSPARENT) continue;
      return c->handle;
    }
    return parent;
  });
}

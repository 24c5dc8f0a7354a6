// Windows (X11Windows.h).

#include "X11Windows.h"

namespace x11 {

void X11Windows::OpenCursor() { current_ = CursorFor(GetCursor()); }

void X11Windows::Close() {
  stack_.clear();
  for (auto& [id, c] : fontCursors_) XFreeCursor(x_.dpy_, c);
  fontCursors_.clear();
  if (blank_) XFreeCursor(x_.dpy_, blank_);
  blank_ = current_ = 0;
}

bool X11Windows::Withdrawing(Native& n) {
  if (n.withdrawing && (!x_.wm_ || Now() - n.withdrawnAt >= kWithdrawWait)) n.withdrawing = false;
  return n.withdrawing;
}

void X11Windows::SetDecor(::Window xw, const Decor& d, Atom type) {
  long motif[5] = {kMwmFunctions | kMwmDecorations, d.functions, d.decorations, 0, 0};
  XChangeProperty(x_.dpy_, xw, x_.aMotif_, x_.aMotif_, 32, PropModeReplace, reinterpret_cast<unsigned char*>(motif), 5);
  XChangeProperty(x_.dpy_, xw, x_.aType_, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&type), 1);
}


// ---- windows -------------------------------------------------------------------------------------------

void X11Windows::CreateNative(HWND h, wd::Window* w, Native& n) {
  DWORD style = w->style, ex = w->exStyle;
  n.overrideRedirect = WantsOverrideRedirect(w);
  XSetWindowAttributes a{};
  a.override_redirect = n.overrideRedirect ? True : False;
  // The server fills what it shows before our first present (the map, grown areas) with the colour the
  // buffer starts with, never with black or whatever was there before.
  a.background_pixel = x_.NativePixel(wd::UnpaintedPixel(w));
  a.bit_gravity = NorthWestGravity;
  // What is put in a part of the window that something covers (the manager's frame before it grows with
  // the window it maximised, another window) is kept and shown once it is uncovered, where the server can.
  a.backing_store = WhenMapped;
  a.cursor = current_;
  a.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                 PointerMotionMask | EnterWindowMask | LeaveWindowMask | FocusChangeMask | StructureNotifyMask |
                 PropertyChangeMask;
  PlaceArea(n, w, w->rect);
  POINT at = x_.ManagedByWm(n) ? POINT{n.rect.left, n.rect.top} : POINT{n.area.left, n.area.top};
  int width = std::max(1, static_cast<int>(n.area.right - n.area.left));
  int height = std::max(1, static_cast<int>(n.area.bottom - n.area.top));
  n.xwin = XCreateWindow(x_.dpy_, x_.root_, at.x, at.y, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                         CopyFromParent, InputOutput, CopyFromParent,
                         CWOverrideRedirect | CWBackPixel | CWBitGravity | CWBackingStore | CWEventMask | CWCursor, &a);
  XClassHint* cls = XAllocClassHint();
  cls->res_name = const_cast<char*>("vorn");
  cls->res_class = const_cast<char*>("Vorn");
  XSetClassHint(x_.dpy_, n.xwin, cls);
  XFree(cls);
  // The process and the machine it runs on: a window manager offers to end a program that stops
  // answering, and tools find a program's windows by its process.
  long pid = static_cast<long>(getpid());
  XChangeProperty(x_.dpy_, n.xwin, x_.aPid_, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
  if (!x_.hostName_.empty()) {
    XTextProperty machine{};
    machine.value = reinterpret_cast<unsigned char*>(x_.hostName_.data());
    machine.encoding = XA_STRING;
    machine.format = 8;
    machine.nitems = x_.hostName_.size();
    XSetWMClientMachine(x_.dpy_, n.xwin, &machine);
  }
  if (!n.overrideRedirect) {
    // A manager that sizes the window may wait until the picture of the new size is on the screen before
    // it shows the size or gives the next one (a frame dragged): the window counts its pictures for it.
    std::vector<Atom> protocols{x_.aDelete_};
    if (x_.sync_) {
      XSyncValue zero;
      XSyncIntToValue(&zero, 0);
      n.syncCounter = XSyncCreateCounter(x_.dpy_, zero);
      long counter = static_cast<long>(n.syncCounter);
      XChangeProperty(x_.dpy_, n.xwin, x_.aSyncCounter_, XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(&counter), 1);
      protocols.push_back(x_.aSyncRequest_);
    }
    XSetWMProtocols(x_.dpy_, n.xwin, protocols.data(), static_cast<int>(protocols.size()));
    // The window manager draws the frame: the border style's buttons and borders, and the kind of window.
    SetDecor(n.xwin, DecorFor(style, ex),
             (ex & WS_EX_TOOLWINDOW) ? x_.aTypeUtility_ : w->owner ? x_.aTypeDialog_ : x_.aTypeNormal_);
    if (w->owner) {
      auto it = x_.natives_.find(w->owner->handle);
      if (it != x_.natives_.end() && it->second.xwin) {
        XSetTransientForHint(x_.dpy_, n.xwin, it->second.xwin);
        n.transientFor = it->second.xwin;
      }
    }
    SetTitle(n, w->text);
    SetIcons(n, w);
  } else {
    Atom type = x_.aTypePopup_;
    XChangeProperty(x_.dpy_, n.xwin, x_.aType_, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&type), 1);
    n.title = w->text;
  }
  // Other programs may drop on every window of ours (version 5 of XDND).
  long version = 5;
  XChangeProperty(x_.dpy_, n.xwin, x_.aXdndAware_, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&version), 1);
  (void)h;
}

void X11Windows::SyncOwner(wd::Window* w, Native& n) {
  if (!n.xwin || n.overrideRedirect) return;
  ::Window owner = 0;
  if (w->owner)
    if (auto it = x_.natives_.find(w->owner->handle); it != x_.natives_.end()) owner = it->second.xwin;
  if (owner == n.transientFor) return;
  n.transientFor = owner;
  if (owner)
    XSetTransientForHint(x_.dpy_, n.xwin, owner);
  else
    XDeleteProperty(x_.dpy_, n.xwin, XA_WM_TRANSIENT_FOR);
  SetDecor(n.xwin, DecorFor(w->style, w->exStyle),
           (w->exStyle & WS_EX_TOOLWINDOW) ? x_.aTypeUtility_ : w->owner ? x_.aTypeDialog_ : x_.aTypeNormal_);
  if (!w->icons[ICON_BIG] && !w->icons[ICON_SMALL] && w->iconSet.empty()) SetIcons(n, w);  // it may show its new owner's
}

// The part of the window the X window shows: the window less the frame the window manager draws (or would
// draw), starting at `shown` in the window's buffer.
void X11Windows::PlaceArea(Native& n, wd::Window* w, const RECT& rect) {
  RECT in = wd::NativeFrameInsets(w);
  n.rect = rect;
  n.shown = POINT{in.left, in.top};
  n.area = RECT{rect.left + in.left, rect.top + in.top, std::max(rect.left + in.left, rect.right - in.right),
                std::max(rect.top + in.top, rect.bottom - in.bottom)};
}

// Puts the X window where the window's rectangle says: a window manager takes the position as its frame's
// corner (north-west gravity), the bare server as the X window's.
void X11Windows::MoveXWindow(Native& n) {
  POINT at = x_.ManagedByWm(n) ? POINT{n.rect.left, n.rect.top} : POINT{n.area.left, n.area.top};
  n.configSerial = NextRequest(x_.dpy_);
  XMoveResizeWindow(x_.dpy_, n.xwin, at.x, at.y, static_cast<unsigned>(std::max<long>(1, n.area.right - n.area.left)),
                    static_cast<unsigned>(std::max<long>(1, n.area.bottom - n.area.top)));
}

void X11Windows::SetShape(Native& n, wd::Window* w) {
  if (!x_.shape_) return;
  wd::Region* rgn = w->windowRgn ? wd::AsRegion(w->windowRgn) : nullptr;
  if (!rgn) {
    if (n.shaped) XShapeCombineMask(x_.dpy_, n.xwin, ShapeBounding, 0, 0, None, ShapeSet);
    n.shaped = false;
    return;
  }
  int count = 0;
  pixman_box32_t* boxes = pixman_region32_rectangles(&rgn->rgn, &count);
  std::vector<XRectangle> rects;
  rects.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    rects.push_back(XRectangle{static_cast<short>(boxes[i].x1), static_cast<short>(boxes[i].y1),
                               static_cast<unsigned short>(boxes[i].x2 - boxes[i].x1),
                               static_cast<unsigned short>(boxes[i].y2 - boxes[i].y1)});
  XShapeCombineRectangles(x_.dpy_, n.xwin, ShapeBounding, -n.shown.x, -n.shown.y, rects.data(),
                          static_cast<int>(rects.size()), ShapeSet, YXBanded);
  n.shaped = true;
}

void X11Windows::SetTitle(Native& n, const std::string& text) {
  n.title = text;
  if (n.overrideRedirect) return;
  auto* bytes = reinterpret_cast<const unsigned char*>(text.c_str());
  int len = static_cast<int>(text.size());
  XChangeProperty(x_.dpy_, n.xwin, x_.aNetName_, x_.aUtf8_, 8, PropModeReplace, bytes, len);
  XTextProperty prop{};
  char* list[] = {const_cast<char*>(text.c_str())};
  if (Xutf8TextListToTextProperty(x_.dpy_, list, 1, XStdICCTextStyle, &prop) == Success) {
    XSetWMName(x_.dpy_, n.xwin, &prop);
    XFree(prop.value);
  } else {
    XChangeProperty(x_.dpy_, n.xwin, XA_WM_NAME, x_.aUtf8_, 8, PropModeReplace, bytes, len);
  }
}

void X11Windows::SetIcons(Native& n, wd::Window* w) {
  if (!n.xwin || n.overrideRedirect) return;
  // Its own at every size it has, else its class's, else its owner's.
  std::vector<HICON> icons;
  for (const wd::Window* o = w; o && icons.empty(); o = o->owner) {
    icons = o->iconSet;
    for (HICON i : {o->icons[ICON_BIG] ? o->icons[ICON_BIG] : o->cls ? o->cls->icon : nullptr,
                    o->icons[ICON_SMALL] ? o->icons[ICON_SMALL] : o->cls ? o->cls->iconSm : nullptr})
      if (i) icons.push_back(i);
  }
  // Each image as its width, its height and its pixels (0xAARRGGBB, one a long), larger first, each size
  // once.
  struct Image {
    HICON icon;
    int width, height;
  };
  std::vector<Image> images;
  for (HICON icon : icons) {
    int width = 0, height = 0;
    if (!icon || !winapi::GetCursorImage(icon, &width, &height, nullptr, nullptr)) continue;
    if (width <= 0 || height <= 0 || width > 1024 || height > 1024) continue;
    if (std::any_of(images.begin(), images.end(), [&](const Image& i) { return i.width == width && i.height == height; }))
      continue;
    images.push_back(Image{icon, width, height});
  }
  std::stable_sort(images.begin(), images.end(),
                   [](const Image& a, const Image& b) { return a.width * a.height > b.width * b.height; });
  std::vector<long> data;
  for (const Image& i : images) {
    int width = i.width, height = i.height;
    std::vector<uint32_t> argb(static_cast<size_t>(width) * static_cast<size_t>(height));
    if (!winapi::GetCursorImage(i.icon, &width, &height, nullptr, argb.data()) || width != i.width || height != i.height)
      continue;
    data.push_back(width);
    data.push_back(height);
    data.insert(data.end(), argb.begin(), argb.end());
  }
  if (data.empty()) {
    XDeleteProperty(x_.dpy_, n.xwin, x_.aNetIcon_);
    return;
  }
  // Written in pieces that each fit Xlib's output buffer, none once the connection is known lost: Xlib finds
  // a lost connection as it empties its buffer, and from then on no longer empties it, so a longer piece
  // written on would fill it again and again for ever (the process spinning instead of ending).
  constexpr size_t kPiece = 2000;
  for (size_t at = 0; at < data.size() && !gDisplayLost; at += kPiece)
    XChangeProperty(x_.dpy_, n.xwin, x_.aNetIcon_, XA_CARDINAL, 32, at ? PropModeAppend : PropModeReplace,
                    reinterpret_cast<unsigned char*>(data.data() + at),
                    static_cast<int>(std::min(kPiece, data.size() - at)));
}

void X11Windows::IconChanged(HWND h) {
  if (!x_.dpy_ || !x_.OnGuiThread()) return;
  auto it = x_.natives_.find(h);
  wd::Window* w = wd::FindWindowObj(h);
  if (it == x_.natives_.end() || !w) return;
  SetIcons(it->second, w);
  // The windows that show their owner's icon show this one's now.
  for (auto& [owned, on] : x_.natives_)
    if (wd::Window* o = wd::FindWindowObj(owned);
        o && o->owner == w && !o->icons[ICON_BIG] && !o->icons[ICON_SMALL] && o->iconSet.empty())
      SetIcons(on, o);
}

// A layered window's opacity goes to the compositing manager: 0xFFFFFFFF is opaque, 0 transparent.
void X11Windows::SetOpacity(Native& n, wd::Window* w) {
  uint32_t opacity = 0xFFFFFFFFu;
  if ((w->exStyle & WS_EX_LAYERED) && (w->layeredFlags & LWA_ALPHA))
    opacity = static_cast<uint32_t>(uint64_t{w->layeredAlpha} * 0xFFFFFFFFu / 255u);
  if (opacity == n.opacity) return;
  n.opacity = opacity;
  if (opacity == 0xFFFFFFFFu) {
    XDeleteProperty(x_.dpy_, n.xwin, x_.aOpacity_);
  } else {
    long value = static_cast<long>(opacity);  // format 32 travels as long on the client side
    XChangeProperty(x_.dpy_, n.xwin, x_.aOpacity_, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&value), 1);
  }
}

void X11Windows::DestroyNative(HWND h) {
  auto it = x_.natives_.find(h);
  if (it == x_.natives_.end()) return;
  if (it->second.xwin) XDestroyWindow(x_.dpy_, it->second.xwin);
  if (it->second.syncCounter) XSyncDestroyCounter(x_.dpy_, it->second.syncCounter);
  if (it->second.restorePicture) XFreePixmap(x_.dpy_, it->second.restorePicture);
  if (it->second.restoreGround) XFreePixmap(x_.dpy_, it->second.restoreGround);
  stack_.erase(std::remove(stack_.begin(), stack_.end(), it->second.xwin), stack_.end());
  x_.natives_.erase(it);
  if (x_.lastActive_ == h) x_.lastActive_ = nullptr;
}

void X11Windows::MapWithPicture(HWND h, Native& n, wd::Window* w) {
  (void)h;
  n.mapDue = false;
  n.mapped = true;
  const bool iconic = (w->style & WS_MINIMIZE) != 0;
  const int width = std::max(1, static_cast<int>(n.area.right - n.area.left));
  const int height = std::max(1, static_cast<int>(n.area.bottom - n.area.top));
  if (!iconic && !w->pixels.empty()) {
    // The picture as the X window's background: the server fills the window with it as it maps it, before
    // the program hears of the map (its Expose). The pixmap goes with the background. It holds the whole
    // buffer (a window shown maximised is laid out at the maximised size, which the manager gives its X
    // window as it maps it), and for a window the manager may size (it may make it larger as it maps it)
    // in a pixmap of the screen's size at least, so that such a window is never filled with the picture
    // repeated. A window of a size of its own (a dialog, a message box, a menu) takes a pixmap of its size:
    // one of the screen's cost every such window the server's work on megabytes as it was shown.
    const bool mayGrow = (w->style & WS_THICKFRAME) && !n.overrideRedirect;
    const int pw = std::max({width, w->bufWidth - static_cast<int>(n.shown.x), mayGrow ? wd::ScreenWidth() : 1});
    const int ph = std::max({height, w->bufHeight - static_cast<int>(n.shown.y), mayGrow ? wd::ScreenHeight() : 1});
    const Pixmap picture = XCreatePixmap(x_.dpy_, n.xwin, static_cast<unsigned>(pw), static_cast<unsigned>(ph),
                                         static_cast<unsigned>(x_.depth_));
    XSetForeground(x_.dpy_, x_.gc_, x_.NativePixel(wd::UnpaintedPixel(w)));
    XFillRectangle(x_.dpy_, picture, x_.gc_, 0, 0, static_cast<unsigned>(pw), static_cast<unsigned>(ph));
    const RECT area = n.area;
    n.area.right = n.area.left + pw;
    n.area.bottom = n.area.top + ph;
    pix_.Present(n, w, RECT{0, 0, w->bufWidth, w->bufHeight}, picture);
    n.area = area;
    XSetWindowBackgroundPixmap(x_.dpy_, n.xwin, picture);
    XFreePixmap(x_.dpy_, picture);
    n.pictureBackground = true;
    n.dirty = false;
    n.held = false;
  }
  XMapWindow(x_.dpy_, n.xwin);
  // A window that may be maximised has the buffer of that size made after the start, not on its way to the
  // screen (see PrepareWhenQuiet).
  n.maximiseDue = MayBeMaximised(n, w);
  x_.lastBusy_ = Now();
  // A window shown is on the screen when the show returns, as on the platform: what the program does next
  // may keep its loop busy for a while (the main window built beneath the login), and a window that the
  // manager put on the screen meanwhile would show nothing but its background until then. An icon is not
  // on the screen.
  if (!iconic) AwaitExposed(n.xwin, 1000);
}


namespace {
struct ExposeSeen {
  ::Window window;
  bool seen;
};
// Notes an expose of the window among the queued events, and takes none of them out of the queue.
Bool NoteExpose(Display*, XEvent* ev, XPointer arg) {
  auto* want = reinterpret_cast<ExposeSeen*>(arg);
  if (ev->type == Expose && ev->xexpose.window == want->window) want->seen = true;
  return False;
}
}  // namespace


bool X11Windows::AwaitExposed(::Window xw, int ms) {
  ExposeSeen want{xw, false};
  const auto deadline = Now() + std::chrono::milliseconds(ms);
  XFlush(x_.dpy_);
  for (;;) {
    XEventsQueued(x_.dpy_, QueuedAfterReading);
    XEvent ev;
    XCheckIfEvent(x_.dpy_, &ev, NoteExpose, reinterpret_cast<XPointer>(&want));
    if (want.seen || gDisplayLost) return want.seen;
    const auto left = deadline - Now();
    if (left <= Clock::duration::zero()) return false;
    pollfd fd{ConnectionNumber(x_.dpy_), POLLIN, 0};
    PollFor(&fd, 1, WaitMs(left, 20));
  }
}

void X11Windows::Restack() {
  std::vector<::Window> order;
  for (wd::Window* t : wd::Desktop()->children) {
    auto it = x_.natives_.find(t->handle);
    if (it != x_.natives_.end() && it->second.mapped) order.push_back(it->second.xwin);
  }
  if (order == stack_) return;
  // raise, bottom first, every window from the lowest one whose place changed
  size_t n = order.size();
  size_t same = 0;  // windows at the bottom that kept their places
  while (same < n && same < stack_.size() && order[n - 1 - same] == stack_[stack_.size() - 1 - same]) ++same;
  for (size_t i = n - same; i-- > 0;) XRaiseWindow(x_.dpy_, order[i]);
  stack_ = order;
}


// ---- cursor --------------------------------------------------------------------------------------------

::Cursor X11Windows::CursorFor(HCURSOR c) {
  if (!c) {
    if (!blank_) {
      char bits[1] = {0};
      Pixmap p = XCreateBitmapFromData(x_.dpy_, x_.root_, bits, 1, 1);
      XColor black{};
      blank_ = XCreatePixmapCursor(x_.dpy_, p, p, &black, &black, 0, 0);
      XFreePixmap(x_.dpy_, p);
    }
    return blank_;
  }
  static const struct {
    LPCSTR id;
    unsigned shape;
  } kShapes[] = {{IDC_ARROW, XC_left_ptr},        {IDC_IBEAM, XC_xterm},
                 {IDC_WAIT, XC_watch},            {IDC_CROSS, XC_crosshair},
                 {IDC_UPARROW, XC_sb_up_arrow},   {IDC_SIZE, XC_fleur},
                 {IDC_ICON, XC_icon},             {IDC_SIZENWSE, XC_bottom_right_corner},
                 {IDC_SIZENESW, XC_bottom_left_corner}, {IDC_SIZEWE, XC_sb_h_double_arrow},
                 {IDC_SIZENS, XC_sb_v_double_arrow}, {IDC_SIZEALL, XC_fleur},
                 {IDC_NO, XC_circle},             {IDC_HAND, XC_hand2},
                 {IDC_APPSTARTING, XC_watch},     {IDC_HELP, XC_question_arrow}};
  unsigned shape = XC_left_ptr;  // our own cursor images are not sent to the server
  for (const auto& s : kShapes)
    if (wd::StockCursor(s.id) == c) shape = s.shape;
  auto it = fontCursors_.find(shape);
  if (it != fontCursors_.end()) return it->second;
  ::Cursor xc = XCreateFontCursor(x_.dpy_, shape);
  fontCursors_[shape] = xc;
  return xc;
}

void X11Windows::CursorChanged(HCURSOR cursor) {
  if (!x_.dpy_ || !x_.OnGuiThread()) return;
  ::Cursor xc = CursorFor(cursor);
  if (xc == current_) return;
  current_ = xc;
  for (auto& [h, n] : x_.natives_) XDefineCursor(x_.dpy_, n.xwin, xc);
  XFlush(x_.dpy_);
}

}  // namespace x11

// Presenting pixels (X11Pixels.h).

#include "X11Pixels.h"

namespace x11 {

void X11Pixels::Open(bool sharedMemory) {
  // Shared memory, attached only when the server can reach it: a small segment first, made larger as the
  // puts need (a window's buffer goes out in bands of a screen's size at most). A segment of the screen's
  // size made at once cost every start the server's and the kernel's work on it (16 MB on a screen of
  // 2560x1600) for a dialog of a few hundred pixels.
  int shmMajor = 0, shmMinor = 0;
  Bool pixmaps = False;
  screenWidth_ = DisplayWidth(x_.dpy_, x_.screen_);
  screenHeight_ = DisplayHeight(x_.dpy_, x_.screen_);
  if (!sharedMemory || !x_.direct_ || !XShmQueryVersion(x_.dpy_, &shmMajor, &shmMinor, &pixmaps)) return;
  shmImage_ = XShmCreateImage(x_.dpy_, x_.visual_, static_cast<unsigned>(x_.depth_), ZPixmap, nullptr, &seg_, 1, 1);
  if (!shmImage_) return;
  shm_ = true;
  if (!AttachSegment(kSegmentFirst)) {
    shm_ = false;
    XDestroyImage(shmImage_);
    shmImage_ = nullptr;
  }
}

void X11Pixels::Close() {
  // The image is let go also when no segment is left: one that could not be made larger was let go first,
  // and the puts went out without shared memory since.
  shm_ = false;
  if (!shmImage_) return;
  DetachSegment();
  XSync(x_.dpy_, False);
  segmentBusy_ = false;
  XDestroyImage(shmImage_);
  shmImage_ = nullptr;
}

bool X11Pixels::AttachSegment(size_t bytes) {
  DetachSegment();
  XShmSegmentInfo seg{};
  if (gSegmentLimitForTests && bytes > gSegmentLimitForTests) return false;
  seg.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (seg.shmid < 0) return false;
  void* mem = shmat(seg.shmid, nullptr, 0);
  if (mem == reinterpret_cast<void*>(-1)) {
    shmctl(seg.shmid, IPC_RMID, nullptr);
    return false;
  }
  seg.shmaddr = static_cast<char*>(mem);
  seg.readOnly = False;
  gLastXError = 0;
  XShmAttach(x_.dpy_, &seg);
  XSync(x_.dpy_, False);  // (the puts before it, of the segment let go, are read by the server too)
  segmentBusy_ = false;
  shmctl(seg.shmid, IPC_RMID, nullptr);  // freed once both sides detach
  if (gLastXError != 0) {
    shmdt(mem);
    return false;
  }
  seg_ = seg;  // (the image names the segment by this structure)
  shmImage_->data = seg_.shmaddr;
  segBytes_ = bytes;
  segmentPresent_ = segmentPagesMade_ = false;
  return true;
}

void X11Pixels::DetachSegment() {
  if (!segBytes_) return;
  // The server reads what was put from it before it lets go; this side's mapping is not the server's.
  XShmDetach(x_.dpy_, &seg_);
  shmdt(seg_.shmaddr);
  shmImage_->data = nullptr;
  segBytes_ = 0;
}

bool X11Pixels::SegmentRoom(size_t bytes) {
  if (!shm_) return false;
  if (bytes <= segBytes_) return true;
  // At least half as large again: a frame dragged larger step by step does not make a segment a step.
  constexpr size_t kPage = 4096;
  size_t room = std::max(bytes, segBytes_ + segBytes_ / 2);
  room = std::min(std::max(room, bytes), std::max(ScreenBytes(), bytes));
  room = (room + kPage - 1) / kPage * kPage;
  if (AttachSegment(room)) return true;
  shm_ = false;
  return false;
}

size_t X11Pixels::SegmentWanted() const {
  size_t wanted = 0;
  for (const auto& [h, n] : x_.natives_) {
    if (!n.mapped) continue;
    const wd::Window* w = wd::FindWindowObj(h);
    if (w && MayBeMaximised(n, w)) return ScreenBytes();
    const size_t width = static_cast<size_t>(std::clamp<LONG>(n.area.right - n.area.left, 0, screenWidth_));
    const size_t height = static_cast<size_t>(std::clamp<LONG>(n.area.bottom - n.area.top, 0, screenHeight_));
    wanted = std::max(wanted, width * height * 4);
  }
  return wanted;
}

// The memory a first maximise needs, made while the program has nothing else to do: written first in the
// middle of a maximise, each page costs a fault before the window can paint (hundreds of milliseconds on a
// busy machine), and made on the start's way it held back the first window and its memory. A window's buffer
// of the maximised size is written once and kept; the segment is made of the screen's size, its pages are
// written here and read by the server into a pixmap of the screen's size, which it then frees. The loop must
// have been quiet for a while (the start is over: the first windows are painted and the program waits for
// its user), and nothing the window still shows waits for a put. A segment much larger than the windows
// shown now need (the window that could be maximised has gone) is made smaller then.
void X11Pixels::PrepareWhenQuiet(DWORD& timeoutMs) {
  bool due = false;
  for (const auto& [h, n] : x_.natives_) due = due || (n.maximiseDue && n.mapped);
  const size_t wanted = shm_ ? SegmentWanted() : 0;
  const bool pagesDue = shm_ && wanted >= ScreenBytes() && !segmentPagesMade_;
  const bool smaller = shm_ && segBytes_ > kSegmentFirst && wanted < segBytes_ / 2;
  if (!due && !pagesDue && !smaller) return;
  const auto now = Now();
  if (now - x_.lastBusy_ < kQuietBeforePreparing) {
    // (Never longer than the quiet itself, whatever moment the last busy one was read at.)
    const int left = WaitMs(kQuietBeforePreparing - (now - x_.lastBusy_), static_cast<int>(kQuietBeforePreparing.count()));
    timeoutMs = std::min<DWORD>(timeoutMs, static_cast<DWORD>(left) + 1);
    return;
  }
  if (gQuietPreparationObserver) gQuietPreparationObserver();
  for (auto& [h, n] : x_.natives_) {
    if (!n.maximiseDue || !n.mapped) continue;
    n.maximiseDue = false;
    wd::Window* w = wd::FindWindowObj(h);
    if (!w) continue;
    const RECT in = wd::NativeFrameInsets(w);
    wd::PrepareBuffer(w, wd::ScreenWidth() + in.left + in.right, wd::ScreenHeight() + in.top + in.bottom);
  }
  if (smaller) {
    AwaitSegment();
    if (!AttachSegment(std::max(kSegmentFirst, (wanted + 4095) / 4096 * 4096))) shm_ = false;
  }
  if (pagesDue && SegmentRoom(ScreenBytes())) {
    const int sw = screenWidth_, sh = screenHeight_;
    AwaitSegment();
    std::memset(seg_.shmaddr, 0, ScreenBytes());
    shmImage_->width = sw;
    shmImage_->height = sh;
    shmImage_->bytes_per_line = sw * 4;
    const Pixmap scratch = XCreatePixmap(x_.dpy_, x_.root_, static_cast<unsigned>(sw), static_cast<unsigned>(sh),
                                         static_cast<unsigned>(x_.depth_));
    GC gc = XCreateGC(x_.dpy_, scratch, 0, nullptr);
    XShmPutImage(x_.dpy_, scratch, gc, shmImage_, 0, 0, 0, 0, static_cast<unsigned>(sw), static_cast<unsigned>(sh), False);
    XFreeGC(x_.dpy_, gc);
    XFreePixmap(x_.dpy_, scratch);
    XSync(x_.dpy_, False);
    segmentBusy_ = false;
    segmentPagesMade_ = segmentPresent_ = true;
  }
}

// The memory of a window's first maximise made on its way (see HandleConfigure): the pixmap of its restore's
// picture, its buffer, and this side's pages of the shared segment (made present without a write: the server
// may be reading the segment). The server's side of the segment is left to the quiet time, or to the put.
void X11Pixels::PrepareMaximise(Native& n, wd::Window* w) {
  n.maximiseDue = false;
  // The server's side first (see Native::restoreGround): it makes its megabytes while this side makes its own.
  if (!(w->style & (WS_MAXIMIZE | WS_MINIMIZE))) ReadyRestoreGround(n, w);
  const RECT in = wd::NativeFrameInsets(w);
  wd::PrepareBuffer(w, wd::ScreenWidth() + in.left + in.right, wd::ScreenHeight() + in.top + in.bottom);
  if (SegmentRoom(ScreenBytes()) && !segmentPresent_) {
    segmentPresent_ = true;
    madvise(seg_.shmaddr, segBytes_, kPopulateWrite);
  }
}

void X11Pixels::KeepRestorePicture(Native& n, wd::Window* w, POINT shown, const RECT& area) {
  if (n.restorePicture) DropRestorePicture(n, w);
  const int width = static_cast<int>(area.right - area.left), height = static_cast<int>(area.bottom - area.top);
  if (width <= 0 || height <= 0 || w->pixels.empty()) return;
  // Of the screen's size at least, so that a window restored to a larger size than it had is not tiled
  // with it.
  const int pw = std::max(width, wd::ScreenWidth()), ph = std::max(height, wd::ScreenHeight());
  if (n.restoreGround && n.groundWidth >= pw && n.groundHeight >= ph) {
    n.restorePicture = n.restoreGround;
    n.restoreGround = 0;
  } else {
    n.restorePicture = XCreatePixmap(x_.dpy_, n.xwin, static_cast<unsigned>(pw), static_cast<unsigned>(ph),
                                     static_cast<unsigned>(x_.depth_));
    XSetForeground(x_.dpy_, x_.gc_, x_.NativePixel(wd::UnpaintedPixel(w)));
    XFillRectangle(x_.dpy_, n.restorePicture, x_.gc_, 0, 0, static_cast<unsigned>(pw), static_cast<unsigned>(ph));
  }
  const POINT keptShown = n.shown;
  const RECT keptArea = n.area;
  n.shown = shown;
  n.area = area;
  Present(n, w, RECT{shown.x, shown.y, shown.x + width, shown.y + height}, n.restorePicture, false);
  n.shown = keptShown;
  n.area = keptArea;
  n.restoreBackground = false;
  n.restoreTaken = Now();
}

void X11Pixels::ReadyRestoreGround(Native& n, wd::Window* w) {
  if (!n.mapped || n.overrideRedirect || n.restorePicture || n.restoreGround || w->pixels.empty()) return;
  const int width = static_cast<int>(n.area.right - n.area.left), height = static_cast<int>(n.area.bottom - n.area.top);
  if (width <= 0 || height <= 0) return;
  n.groundWidth = std::max(width, wd::ScreenWidth());
  n.groundHeight = std::max(height, wd::ScreenHeight());
  n.restoreGround = XCreatePixmap(x_.dpy_, n.xwin, static_cast<unsigned>(n.groundWidth),
                                  static_cast<unsigned>(n.groundHeight), static_cast<unsigned>(x_.depth_));
  XSetForeground(x_.dpy_, x_.gc_, x_.NativePixel(wd::UnpaintedPixel(w)));
  XFillRectangle(x_.dpy_, n.restoreGround, x_.gc_, 0, 0, static_cast<unsigned>(n.groundWidth),
                 static_cast<unsigned>(n.groundHeight));
  XFlush(x_.dpy_);
}

void X11Pixels::DropRestorePicture(Native& n, wd::Window* w) {
  if (!n.restorePicture) return;
  const bool shown = n.restoreBackground;
  n.restoreBackground = false;
  if (shown && !n.pictureBackground) SetRestingBackground(n, w);
  XFreePixmap(x_.dpy_, n.restorePicture);
  n.restorePicture = 0;
}

void X11Pixels::SetRestingBackground(Native& n, wd::Window* w) {
  XSetWindowAttributes a{};
  unsigned long mask = CWBitGravity;
  if (n.restorePicture && n.restoreBackground) {
    a.background_pixmap = n.restorePicture;
    a.bit_gravity = ForgetGravity;
    mask |= CWBackPixmap;
  } else {
    a.background_pixel = x_.NativePixel(wd::UnpaintedPixel(w));
    a.bit_gravity = NorthWestGravity;
    mask |= CWBackPixel;
  }
  XChangeWindowAttributes(x_.dpy_, n.xwin, mask, &a);
}


// ---- pixels --------------------------------------------------------------------------------------------

void X11Pixels::TopLevelPainted(HWND h, const RECT& r) {
  auto it = x_.natives_.find(h);
  if (it == x_.natives_.end()) return;
  Native& n = it->second;
  if (n.dirty) {
    Union(&n.damage, r);
  } else {
    n.dirty = true;
    n.damage = r;
  }
}

// `r` in window coordinates; the X window shows the buffer from `shown` on.
void X11Pixels::Present(Native& n, wd::Window* w, RECT r, Drawable to, bool shows) {
  if (!to) to = n.xwin;
  if (w->pixels.empty()) return;
  r.left = std::max<LONG>(r.left, n.shown.x);
  r.top = std::max<LONG>(r.top, n.shown.y);
  r.right = std::min<LONG>({r.right, w->bufWidth, n.shown.x + (n.area.right - n.area.left)});
  r.bottom = std::min<LONG>({r.bottom, w->bufHeight, n.shown.y + (n.area.bottom - n.area.top)});
  if (r.left >= r.right || r.top >= r.bottom) return;
  if (shows && n.givenUp) {
    n.givenUp = false;
    ++gPicturesGivenUp;
  }
  if (gPresentObserver && shows) gPresentObserver(w->handle, r);
  // Bands of at most a screen's size; the server must be done with one before the next is written (it is
  // waited for then, not after each put: the program lays out and paints meanwhile, and the server's own
  // work on the put, a first maximise's new pixmaps among it, goes on beside). A band's rows lie one after
  // another in the segment, with the band's own width as their stride: a window narrower than the screen
  // then touches only the pages its pixels fill, here and in the server, not a page a row. The segment is
  // made larger first when the first band (the largest) needs more room than it has.
  const int maxW = screenWidth_, maxH = screenHeight_;
  const size_t firstBand = static_cast<size_t>(std::min<LONG>(maxW, r.right - r.left)) * std::min<LONG>(maxH, r.bottom - r.top) * 4;
  if (!SegmentRoom(firstBand)) return PutRows(n, w, r, to);
  for (LONG y = r.top; y < r.bottom; y += maxH) {
    for (LONG x = r.left; x < r.right; x += maxW) {
      int bw = static_cast<int>(std::min<LONG>(maxW, r.right - x)), bh = static_cast<int>(std::min<LONG>(maxH, r.bottom - y));
      AwaitSegment();
      for (int row = 0; row < bh; ++row)
        std::memcpy(shmImage_->data + static_cast<size_t>(row) * bw * 4,
                    &w->pixels[static_cast<size_t>(y + row) * w->bufWidth + x], static_cast<size_t>(bw) * 4);
      shmImage_->width = bw;
      shmImage_->height = bh;
      shmImage_->bytes_per_line = bw * 4;
      XShmPutImage(x_.dpy_, to, x_.gc_, shmImage_, 0, 0, static_cast<int>(x - n.shown.x), static_cast<int>(y - n.shown.y),
                   static_cast<unsigned>(bw), static_cast<unsigned>(bh), False);
      segmentBusy_ = true;
    }
  }
}

void X11Pixels::PutRows(Native& n, wd::Window* w, const RECT& r, Drawable to) {
  int width = r.right - r.left, height = r.bottom - r.top;
  if (x_.direct_) {
    XImage* img = XCreateImage(x_.dpy_, x_.visual_, static_cast<unsigned>(x_.depth_), ZPixmap, 0,
                               reinterpret_cast<char*>(w->pixels.data()), static_cast<unsigned>(w->bufWidth),
                               static_cast<unsigned>(w->bufHeight), 32, w->bufWidth * 4);
    if (!img) return;
    XPutImage(x_.dpy_, to, x_.gc_, img, r.left, r.top, r.left - n.shown.x, r.top - n.shown.y,
              static_cast<unsigned>(width), static_cast<unsigned>(height));
    img->data = nullptr;  // the buffer stays the window's
    XDestroyImage(img);
    return;
  }
  // another pixel layout: convert through the image's own pixel routine
  XImage* img = XCreateImage(x_.dpy_, x_.visual_, static_cast<unsigned>(x_.depth_), ZPixmap, 0, nullptr,
                             static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
  if (!img) return;
  std::vector<char> data(static_cast<size_t>(img->bytes_per_line) * height);
  img->data = data.data();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      XPutPixel(img, x, y, x_.NativePixel(w->pixels[static_cast<size_t>(r.top + y) * w->bufWidth + r.left + x]));
  XPutImage(x_.dpy_, to, x_.gc_, img, 0, 0, r.left - n.shown.x, r.top - n.shown.y, static_cast<unsigned>(width),
            static_cast<unsigned>(height));
  img->data = nullptr;
  XDestroyImage(img);
}

}  // namespace x11

// The connection's own helpers, shared by every unit of the backend (X11Shared.h).

#include "X11Shared.h"

namespace x11 {

// Keeps the state and helpers by which the backend talks to the X server: error and
// lost-connection flags, test hooks, bounded waits, property reads and pixel conversion. X errors
// arrive later than the request that caused them, so a caller sets gLastXError to 0, sends its
// request, calls XSync and only then reads it, as AttachSegment does. ServerTime rests on
// AwaitProperty, which in turn sleeps through PollFor.
int gLastXError = 0;
int IgnoreXError(Display*, XErrorEvent* e) {
  gLastXError = e->error_code;  // windows vanish under us (a window manager, a destroyed owner): not fatal
  return 0;
}

void (*gPresentObserver)(HWND, const RECT&) = nullptr;
unsigned long gPicturesGivenUp = 0;
void (*gGeometryWaitObserver)(HWND) = nullptr;
void (*gQuietPreparationObserver)() = nullptr;
void (*gWaitObserver)(int) = nullptr;
size_t gSegmentLimitForTests = 0;
Clock::time_point (*gClockForTests)() = nullptr;

int PollFor(pollfd* fds, nfds_t count, long long ms) {
  const int bounded = static_cast<int>(std::clamp<long long>(ms, 0, kWaitMost));
  if (gWaitObserver) gWaitObserver(bounded);
  return poll(fds, count, bounded);
}

bool gDisplayLost = false;
bool gDisplayLostTold = false;
void (*gDisplayLostHandler)() = nullptr;
int NoteLostDisplay(Display*) {
  gDisplayLost = true;
  return 0;
}
void StayAfterLostDisplay(Display*, void*) {}

std::vector<long> X11Display::Longs(::Window w, Atom property, Atom type, long most) {
  std::vector<long> out;
  Atom got = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // A property of another type still returns Success, with its real type in `got` and no items, so
  // the type and format are checked as well.
  if (XGetWindowProperty(dpy_, w, property, 0, most, False, type, &got, &format, &count, &after, &data) == Success &&
      data && format == 32 && got == type) {
    const long* v = reinterpret_cast<const long*>(data);  // format 32 arrives as longs
    out.assign(v, v + std::min<unsigned long>(count, static_cast<unsigned long>(most)));
  }
  if (data) XFree(data);
  return out;
}

HWND X11Display::FindHwnd(::Window xw) const {
  for (const auto& [h, n] : natives_)
    if (n.xwin == xw) return h;
  return nullptr;
}


namespace {
struct PropertyWanted {
  ::Window window;
  Atom atom;
  Time input;  // of the last input event met before the change
};
// XCheckIfEvent calls this for each queued event from the head until one matches. Input events
// passed on the way leave their time in `want` and stay queued. It must not call Xlib itself.
Bool IsPropertyChange(Display*, XEvent* ev, XPointer arg) {
  auto* want = reinterpret_cast<PropertyWanted*>(arg);
  if (ev->type == KeyPress || ev->type == KeyRelease) want->input = ev->xkey.time;
  if (ev->type == ButtonPress || ev->type == ButtonRelease) want->input = ev->xbutton.time;
  if (ev->type == MotionNotify) want->input = ev->xmotion.time;
  return ev->type == PropertyNotify && ev->xproperty.window == want->window && ev->xproperty.atom == want->atom;
}
}  // namespace


bool X11Display::AwaitProperty(::Window xw, Atom atom, int ms, Time* when, Time* inputBefore) {
  PropertyWanted want{xw, atom, lastTime_};
  const auto deadline = Now() + std::chrono::milliseconds(ms);
  XFlush(dpy_);
  for (;;) {
    XEvent ev;
    want.input = lastTime_;  // each look goes through the queue from its head
    if (XCheckIfEvent(dpy_, &ev, IsPropertyChange, reinterpret_cast<XPointer>(&want))) {
      if (when) *when = ev.xproperty.time;
      if (inputBefore) *inputBefore = want.input;
      return true;
    }
    const auto left = deadline - Now();
    // Checked after the queue, so even a wait of 0 ms looks once.
    if (left <= Clock::duration::zero()) return false;
    pollfd fd{ConnectionNumber(dpy_), POLLIN, 0};
    PollFor(&fd, 1, WaitMs(left, 20));
  }
}

Time X11Display::ServerTime() {
  // Appending no bytes leaves the property as it is, yet the server still sends a PropertyNotify
  // carrying its time.
  XChangeProperty(dpy_, hidden_, aTimestamp_, XA_INTEGER, 8, PropModeAppend, nullptr, 0);
  Time now = CurrentTime;
  return AwaitProperty(hidden_, aTimestamp_, 1000, &now) ? now : CurrentTime;
}

// A buffer pixel (0x00RRGGBB) in the server's layout.
unsigned long X11Display::NativePixel(uint32_t rgb) const {
  if (direct_) return rgb;
  auto scale = [](uint32_t v, unsigned long mask) {
    // Without this a mask of 0 would keep the shift loop below from ending.
    if (!mask) return 0ul;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    unsigned long max = mask >> shift;
    // Adding 127 rounds to the nearest step. With a mask of 0xF800, shift is 11 and max 31, so 128
    // gives 4095 / 255 = 16, placed as 0x8000.
    return ((static_cast<unsigned long>(v) * max + 127) / 255) << shift;
  };
  return scale((rgb >> 16) & 0xFF, visual_->red_mask) | scale((rgb >> 8) & 0xFF, visual_->green_mask) |
         scale(rgb & 0xFF, visual_->blue_mask);
}

}  // namespace x11

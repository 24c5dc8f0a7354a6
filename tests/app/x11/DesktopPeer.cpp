#include "DesktopPeer.h"

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace desktop {

namespace {

::Display* D(void* p) { return static_cast<::Display*>(p); }

std::string TitleOf(::Display* d, ::Window w) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  const Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
  if (XGetWindowProperty(d, w, netName, 0, 4096, False, AnyPropertyType, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
    if (!title.empty()) return title;
  }
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    title = name;
    XFree(name);
  }
  return title;
}

}  // namespace

Desktop::Desktop(const char* display) : display_(XOpenDisplay(display)) { x11peer::TolerateXErrors(); }

Desktop::~Desktop() {
  if (display_) XCloseDisplay(D(display_));
}

namespace {

// The windows a program named `instance` (WM_CLASS) among `parent`'s children, and among the children of
// unnamed ones (a window manager's frames, which icewm makes override-redirect windows), bottom to top.
void ProgramWindows(::Display* d, ::Window parent, const char* instance, int depth, std::vector<TopWindow>& found,
                    bool popups = false) {
  ::Window root = 0, up = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, parent, &root, &up, &children, &count)) return;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
    XClassHint hint{};
    if (!XGetClassHint(d, children[i], &hint)) {
      if (depth < 3 && !popups) ProgramWindows(d, children[i], instance, depth + 1, found);
      continue;
    }
    if ((a.override_redirect != 0) != popups) {
      if (hint.res_name) XFree(hint.res_name);
      if (hint.res_class) XFree(hint.res_class);
      continue;
    }
    const bool ours = hint.res_name && std::strcmp(hint.res_name, instance) == 0;
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    if (!ours) continue;
    int x = a.x, y = a.y;
    ::Window ignored = 0;
    XTranslateCoordinates(d, children[i], root, 0, 0, &x, &y, &ignored);
    found.push_back(TopWindow{children[i], TitleOf(d, children[i]), x, y, a.width, a.height});
  }
  if (children) XFree(children);
}

}  // namespace

std::vector<TopWindow> Desktop::Windows(const char* instance) {
  std::vector<TopWindow> found;
  ::Display* d = D(display_);
  if (!d) return found;
  XSync(d, False);
  ProgramWindows(d, DefaultRootWindow(d), instance, 0, found);
  return found;
}

std::vector<TopWindow> Desktop::Popups(const char* instance) {
  std::vector<TopWindow> found;
  ::Display* d = D(display_);
  if (!d) return found;
  XSync(d, False);
  ProgramWindows(d, DefaultRootWindow(d), instance, 0, found, true);
  return found;
}

namespace {

// The double-click time of the running window manager as the tests start it, by the name it gives itself
// (the window it names on the root): openbox's from its system settings, xfwm4's default, metacity's
// toolkit's default; 0 for another.
Time ManagerDoubleClickTime(::Display* d) {
  auto window = [&](::Window w) -> ::Window {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ::Window named = 0;
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False, XA_WINDOW, &type,
                           &format, &count, &after, &data) == Success &&
        data && count == 1 && format == 32)
      named = static_cast<::Window>(*reinterpret_cast<long*>(data));
    if (data) XFree(data);
    return named;
  };
  const ::Window check = window(DefaultRootWindow(d));
  if (!check || window(check) != check) return 0;
  const std::string name = TitleOf(d, check);
  if (name == "Openbox") return 500;
  if (name == "Xfwm4") return 250;
  if (name == "Metacity") return 400;
  return 0;
}

}  // namespace

void Desktop::DoubleClick(int x, int y, unsigned gapMs) {
  ::Display* d = D(display_);
  if (!d) return;
  // The server's time around each press: a property of a window of our own changed right before and right
  // after it, in the same stream of requests. The pause between the clicks is a request of its own (a move
  // by nothing), so that the mark before the second press comes after the pause, as the press does.
  const ::Window stamps = XCreateWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                                        CopyFromParent, 0, nullptr);
  XSelectInput(d, stamps, PropertyChangeMask);
  const Atom stamp = XInternAtom(d, "VORN_DESKTOP_STAMP", False);
  auto mark = [&] { XChangeProperty(d, stamps, stamp, XA_INTEGER, 8, PropModeAppend, nullptr, 0); };
  const Time doubleClick = ManagerDoubleClickTime(d);
  for (int attempt = 0; attempt < 5; ++attempt) {
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    mark();
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    mark();
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XTestFakeRelativeMotionEvent(d, 0, 0, gapMs);
    mark();
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    mark();
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
    Time at[4] = {};
    int seen = 0;
    const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (seen < 4 && std::chrono::steady_clock::now() < due) {
      XEvent ev;
      if (XCheckTypedWindowEvent(d, stamps, PropertyNotify, &ev)) {
        at[seen++] = ev.xproperty.time;
        continue;
      }
      pollfd p{ConnectionNumber(d), POLLIN, 0};
      poll(&p, 1, 20);
    }
    // A server busy with other clients handles the second press only once it is free, long after the
    // pause perhaps: the presses came at least `least` milliseconds apart on the server's clock, which
    // the manager measures its double-click time on. Clicks surely too far apart for the manager were two
    // clicks, not a double click: the double-click time is waited out (a third press would not pair with
    // the second) and the double click made again. Any other went as one.
    const auto apart = [](Time from, Time to) { return static_cast<int32_t>(static_cast<uint32_t>(to - from)); };
    const int32_t least = apart(at[1], at[2]);
    if (seen < 4 || doubleClick == 0 || least < static_cast<int32_t>(doubleClick)) break;
    std::fprintf(stderr, "the server made the presses of a double click %d ms apart (the manager takes %lu): made again\n",
                 least, static_cast<unsigned long>(doubleClick));
    // The double-click time is waited out on the server's clock, which the manager times the presses on:
    // the next press comes after a mark dated well past the last press (at or before the last mark). A
    // pause on this process's clock may end before the server, busy with another client, has come that
    // far, and the manager pairs the next press with the last one.
    bool waited = false;
    const auto waitDue = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!waited && std::chrono::steady_clock::now() < waitDue) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      mark();
      XSync(d, False);
      XEvent ev;
      while (XCheckTypedWindowEvent(d, stamps, PropertyNotify, &ev))
        waited = waited || apart(at[3], ev.xproperty.time) > static_cast<int32_t>(doubleClick + 100);
    }
  }
  XDestroyWindow(d, stamps);
  XSync(d, False);
}

void Desktop::KillClient(unsigned long window) {
  ::Display* d = D(display_);
  if (!d) return;
  XKillClient(d, window);
  XSync(d, False);
}

bool Desktop::RequestClose(unsigned long window) {
  ::Display* d = D(display_);
  if (!d) return false;
  const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
  const Atom deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
  Atom* list = nullptr;
  int count = 0;
  bool takesPart = false;
  if (XGetWMProtocols(d, window, &list, &count)) {
    for (int i = 0; i < count; ++i) takesPart = takesPart || list[i] == deleteWindow;
    XFree(list);
  }
  if (!takesPart) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.display = d;
  e.xclient.window = window;
  e.xclient.message_type = protocols;
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(deleteWindow);
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, window, False, NoEventMask, &e);
  XFlush(d);
  return true;
}

unsigned long Desktop::Focused() {
  ::Display* d = D(display_);
  if (!d) return 0;
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(d, &focus, &revert);
  return focus == PointerRoot ? 0 : focus;
}

}  // namespace desktop

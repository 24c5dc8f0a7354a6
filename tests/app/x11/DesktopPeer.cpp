#include "DesktopPeer.h"

#include <cstring>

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

void Desktop::DoubleClick(int x, int y, unsigned gapMs) {
  ::Display* d = D(display_);
  if (!d) return;
  XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XTestFakeButtonEvent(d, 1, True, gapMs);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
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

#include "X11Peer.h"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace x11peer {

namespace {
Display* D(void* p) { return static_cast<Display*>(p); }
}  // namespace

Peer::Peer(const char* display) : display_(XOpenDisplay(display)) {}

Peer::~Peer() {
  if (display_) XCloseDisplay(D(display_));
}

std::vector<uint32_t> Peer::Grab(int x, int y, int w, int h) {
  std::vector<uint32_t> px(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  XImage* img = XGetImage(D(display_), DefaultRootWindow(D(display_)), x, y, static_cast<unsigned>(w),
                          static_cast<unsigned>(h), AllPlanes, ZPixmap);
  if (!img) return px;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i)
      px[static_cast<size_t>(j) * static_cast<size_t>(w) + static_cast<size_t>(i)] =
          static_cast<uint32_t>(XGetPixel(img, i, j)) & 0xFFFFFF;
  XDestroyImage(img);
  return px;
}

uint32_t Peer::Pixel(int x, int y) { return Grab(x, y, 1, 1)[0]; }

bool Peer::OpacityAt(int x, int y, uint32_t& opacity) {
  Display* d = D(display_);
  ::Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, root, &root, &parent, &children, &count)) return false;
  ::Window found = 0;
  // Children come bottom first: the last mapped one holding the point is on top.
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
    if (x >= a.x && y >= a.y && x < a.x + a.width && y < a.y + a.height) found = children[i];
  }
  if (children) XFree(children);
  if (!found) return false;
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom atom = XInternAtom(d, "_NET_WM_WINDOW_OPACITY", False);
  if (XGetWindowProperty(d, found, atom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) != Success ||
      !data || items != 1 || format != 32) {
    if (data) XFree(data);
    return false;
  }
  opacity = static_cast<uint32_t>(*reinterpret_cast<unsigned long*>(data));
  XFree(data);
  return true;
}

void Peer::Click(int x, int y) {
  Display* d = D(display_);
  XTestFakeMotionEvent(d, DefaultScreen(d), x, y, 0);
  XTestFakeButtonEvent(d, 1, True, 0);
  XTestFakeButtonEvent(d, 1, False, 0);
  XFlush(d);
}

void Peer::RightClick(int x, int y) {
  Display* d = D(display_);
  XTestFakeMotionEvent(d, DefaultScreen(d), x, y, 0);
  XTestFakeButtonEvent(d, 3, True, 0);
  XTestFakeButtonEvent(d, 3, False, 0);
  XFlush(d);
}

void Peer::Move(int x, int y) {
  Display* d = D(display_);
  XTestFakeMotionEvent(d, DefaultScreen(d), x, y, 0);
  XFlush(d);
}

void Peer::Press() {
  Display* d = D(display_);
  XTestFakeButtonEvent(d, 1, True, 0);
  XFlush(d);
}

void Peer::Release() {
  Display* d = D(display_);
  XTestFakeButtonEvent(d, 1, False, 0);
  XFlush(d);
}

void Peer::Type(const char* text) {
  Display* d = D(display_);
  for (const char* c = text; *c; ++c) {
    const auto sym = static_cast<KeySym>(static_cast<unsigned char>(*c));
    KeyCode kc = XKeysymToKeycode(d, sym);
    // A character that is not the key's first symbol ("A", "_", ":") is typed with Shift held.
    const bool shift = XkbKeycodeToKeysym(d, kc, 0, 0) != sym;
    const KeyCode shiftKey = XKeysymToKeycode(d, XK_Shift_L);
    if (shift) XTestFakeKeyEvent(d, shiftKey, True, 0);
    XTestFakeKeyEvent(d, kc, True, 0);
    XTestFakeKeyEvent(d, kc, False, 0);
    if (shift) XTestFakeKeyEvent(d, shiftKey, False, 0);
  }
  XFlush(d);
}

void Peer::Key(unsigned long keysym, bool down) {
  Display* d = D(display_);
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, static_cast<KeySym>(keysym)), down ? True : False, 0);
  XFlush(d);
}

// ---- XDND --------------------------------------------------------------------------------------------------

namespace {

Atom A(Display* d, const char* name) { return XInternAtom(d, name, False); }

void Send(Display* d, Window to, Atom type, long l0, long l1, long l2 = 0, long l3 = 0, long l4 = 0) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.display = d;
  e.xclient.window = to;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  e.xclient.data.l[0] = l0;
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  XSendEvent(d, to, False, NoEventMask, &e);
  XFlush(d);
}

std::string NameOf(Display* d, Atom a) {
  if (a == None) return "none";
  char* n = XGetAtomName(d, a);
  std::string out = n ? n : "";
  if (n) XFree(n);
  return out;
}

std::string ActionWord(Display* d, Atom a) {
  const std::string n = NameOf(d, a);
  return n.rfind("XdndAction", 0) == 0 ? [&] {
    std::string w = n.substr(10);
    for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return w;
  }() : n;
}

Atom ActionAtom(Display* d, const char* action) {
  std::string n = std::string("XdndAction") + action;
  n[10] = static_cast<char>(std::toupper(static_cast<unsigned char>(n[10])));
  return A(d, n.c_str());
}

}  // namespace

XdndSource::XdndSource(const char* display) : display_(XOpenDisplay(display)) {}

XdndSource::~XdndSource() {
  if (!display_) return;
  if (window_) XDestroyWindow(D(display_), window_);
  XCloseDisplay(D(display_));
}

void XdndSource::Start(int x, int y, const std::string& format, const std::string& bytes, const char* action, int version,
                       const std::vector<std::string>& asked) {
  Display* d = D(display_);
  format_ = format;
  bytes_ = bytes;
  Window root = DefaultRootWindow(d);
  XSetWindowAttributes a{};
  window_ = XCreateWindow(d, root, -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent, 0, &a);
  // The window at the point that takes drops: from the root down.
  Window w = root;
  target_ = 0;
  for (int depth = 0; depth < 16 && !target_; ++depth) {
    int cx = 0, cy = 0;
    Window child = 0;
    if (!XTranslateCoordinates(d, root, w, x, y, &cx, &cy, &child) || !child) break;
    Atom type = None;
    int fmt = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, child, A(d, "XdndAware"), 0, 1, False, XA_ATOM, &type, &fmt, &count, &after, &data) ==
            Success &&
        data && count == 1)
      target_ = child;
    if (data) XFree(data);
    w = child;
  }
  if (!target_) {
    error_ = "no window that takes drops at the point";
    state_ = 3;
    return;
  }
  if (!asked.empty()) {
    std::vector<Atom> list;
    for (const std::string& name : asked) list.push_back(ActionAtom(d, name.c_str()));
    XChangeProperty(d, window_, A(d, "XdndActionList"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(list.data()), static_cast<int>(list.size()));
  }
  XSetSelectionOwner(d, A(d, "XdndSelection"), window_, CurrentTime);
  Send(d, target_, A(d, "XdndEnter"), static_cast<long>(window_), static_cast<long>(version) << 24,
       static_cast<long>(A(d, format.c_str())));
  Send(d, target_, A(d, "XdndPosition"), static_cast<long>(window_), 0, (static_cast<long>(x) << 16) | y, CurrentTime,
       static_cast<long>(ActionAtom(d, action)));
  state_ = 1;
}

bool XdndSource::Step() {
  Display* d = D(display_);
  if (state_ == 0 || state_ == 3) return false;
  while (XPending(d)) {
    XEvent ev;
    XNextEvent(d, &ev);
    if (ev.type == SelectionRequest && ev.xselectionrequest.owner == window_) {
      XSelectionRequestEvent& req = ev.xselectionrequest;
      XSelectionEvent reply{};
      reply.type = SelectionNotify;
      reply.display = d;
      reply.requestor = req.requestor;
      reply.selection = req.selection;
      reply.target = req.target;
      reply.time = req.time;
      reply.property = None;
      if (req.target == A(d, format_.c_str())) {
        if (piece_ && bytes_.size() > piece_) {
          // In pieces: INCR with the size, then a piece at each deletion, and an empty one at the end.
          XSelectInput(d, req.requestor, PropertyChangeMask);
          incrRequestor_ = req.requestor;
          incrProperty_ = req.property;
          sent_ = 0;
          long size = static_cast<long>(bytes_.size());
          XChangeProperty(d, req.requestor, req.property, A(d, "INCR"), 32, PropModeReplace,
                          reinterpret_cast<unsigned char*>(&size), 1);
        } else {
          XChangeProperty(d, req.requestor, req.property, req.target, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(bytes_.data()), static_cast<int>(bytes_.size()));
        }
        reply.property = req.property;
      }
      XSendEvent(d, req.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
      XFlush(d);
    } else if (ev.type == PropertyNotify && incrRequestor_ && ev.xproperty.window == incrRequestor_ &&
               ev.xproperty.atom == incrProperty_ && ev.xproperty.state == PropertyDelete) {
      const size_t n = std::min(piece_, bytes_.size() - sent_);
      XChangeProperty(d, incrRequestor_, incrProperty_, A(d, format_.c_str()), 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(bytes_.data() + sent_), static_cast<int>(n));
      sent_ += n;
      ++pieces_;
      if (n == 0) {
        XSelectInput(d, incrRequestor_, NoEventMask);
        incrRequestor_ = 0;
      }
      XFlush(d);
    } else if (ev.type == ClientMessage && ev.xclient.message_type == A(d, "XdndStatus") &&
               static_cast<Window>(ev.xclient.data.l[0]) == target_ && state_ == 1) {
      accepted_ = (ev.xclient.data.l[1] & 1) != 0;
      statusAction_ = accepted_ ? ActionWord(d, static_cast<Atom>(ev.xclient.data.l[4])) : "none";
      if (accepted_) {
        Send(d, target_, A(d, "XdndDrop"), static_cast<long>(window_), 0, CurrentTime);
        state_ = 2;
      } else {
        Send(d, target_, A(d, "XdndLeave"), static_cast<long>(window_), 0);
        error_ = "the target refused the drag";
        state_ = 3;
      }
    } else if (ev.type == ClientMessage && ev.xclient.message_type == A(d, "XdndFinished") &&
               static_cast<Window>(ev.xclient.data.l[0]) == target_ && state_ == 2) {
      finished_ = true;
      finishedAction_ = (ev.xclient.data.l[1] & 1) ? ActionWord(d, static_cast<Atom>(ev.xclient.data.l[2])) : "none";
      state_ = 3;
    }
  }
  return state_ != 3;
}

XdndTarget::XdndTarget(const char* display, int x, int y, int w, int h, const std::string& format, const char* action,
                       bool proxy)
    : display_(XOpenDisplay(display)), format_(format), action_(action) {
  if (!display_) return;
  Display* d = D(display_);
  XSetWindowAttributes a{};
  a.override_redirect = True;
  a.background_pixel = 0x00A0C0E0;
  a.event_mask = StructureNotifyMask | PropertyChangeMask;
  window_ = XCreateWindow(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), 0,
                          CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask, &a);
  long version = 5;
  if (proxy) {
    // The proxy takes the messages: it says it takes drops and names itself; the window names it.
    XSetWindowAttributes pa{};
    proxy_ = XCreateWindow(d, DefaultRootWindow(d), -20, -20, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent, 0, &pa);
    XChangeProperty(d, proxy_, A(d, "XdndAware"), XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&version), 1);
    long self = static_cast<long>(proxy_);
    XChangeProperty(d, proxy_, A(d, "XdndProxy"), XA_WINDOW, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&self), 1);
    XChangeProperty(d, window_, A(d, "XdndProxy"), XA_WINDOW, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&self), 1);
  } else {
    XChangeProperty(d, window_, A(d, "XdndAware"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&version), 1);
  }
  XMapRaised(d, window_);
  XFlush(d);
}

XdndTarget::~XdndTarget() {
  if (!display_) return;
  if (window_) XDestroyWindow(D(display_), window_);
  if (proxy_) XDestroyWindow(D(display_), proxy_);
  XCloseDisplay(D(display_));
}

bool XdndTarget::Shown() {
  Step();
  return mapped_;
}

void XdndTarget::Finish() {
  Display* d = D(display_);
  gotData_ = true;
  Send(d, source_, A(d, "XdndFinished"), static_cast<long>(window_), 1, static_cast<long>(ActionAtom(d, action_.c_str())));
  source_ = 0;
}

void XdndTarget::Step() {
  if (!Ok()) return;
  Display* d = D(display_);
  auto take = [&](bool remove, Atom& type, std::string& bytes) {
    int fmt = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bytes.clear();
    type = None;
    if (XGetWindowProperty(d, window_, A(d, "PEER_XDND"), 0, 1 << 24, remove ? True : False, AnyPropertyType, &type,
                           &fmt, &count, &after, &data) == Success &&
        data)
      bytes.assign(reinterpret_cast<const char*>(data), fmt == 32 ? count * sizeof(long) : count);
    if (data) XFree(data);
  };
  while (XPending(d)) {
    XEvent ev;
    XNextEvent(d, &ev);
    if (ev.type == MapNotify) {
      mapped_ = true;
    } else if (ev.type == ClientMessage) {
      const Atom t = ev.xclient.message_type;
      const auto from = static_cast<Window>(ev.xclient.data.l[0]);
      if (ev.xclient.window != window_) log_.push_back("not for the target window");
      if (t == A(d, "XdndEnter")) {
        source_ = from;
        actionsLogged_ = false;
        std::string line = "enter";
        for (int i = 2; i < 5; ++i)
          if (ev.xclient.data.l[i]) line += " " + NameOf(d, static_cast<Atom>(ev.xclient.data.l[i]));
        log_.push_back(line);
      } else if (t == A(d, "XdndPosition") && from == source_) {
        const auto packed = static_cast<unsigned long>(ev.xclient.data.l[2]);
        const std::string action = ActionWord(d, static_cast<Atom>(ev.xclient.data.l[4]));
        log_.push_back("position " + std::to_string((packed >> 16) & 0xFFFF) + "," + std::to_string(packed & 0xFFFF) +
                       " " + action);
        if (action == "ask" && !actionsLogged_) {
          actionsLogged_ = true;
          Atom type = None;
          int fmt = 0;
          unsigned long count = 0, after = 0;
          unsigned char* data = nullptr;
          std::string line = "actions";
          if (XGetWindowProperty(d, from, A(d, "XdndActionList"), 0, 16, False, XA_ATOM, &type, &fmt, &count, &after,
                                 &data) == Success &&
              data && fmt == 32)
            for (unsigned long i = 0; i < count; ++i)
              line += " " + ActionWord(d, static_cast<Atom>(reinterpret_cast<const long*>(data)[i]));
          if (data) XFree(data);
          log_.push_back(line);
        }
        Send(d, from, A(d, "XdndStatus"), static_cast<long>(window_), 3, 0, 0,
             static_cast<long>(ActionAtom(d, action_.c_str())));
      } else if (t == A(d, "XdndLeave") && from == source_) {
        log_.push_back("leave");
        source_ = 0;
      } else if (t == A(d, "XdndDrop") && from == source_) {
        log_.push_back("drop");
        XConvertSelection(d, A(d, "XdndSelection"), A(d, format_.c_str()), A(d, "PEER_XDND"), window_,
                          static_cast<Time>(ev.xclient.data.l[2]));
        XFlush(d);
      }
    } else if (ev.type == SelectionNotify && ev.xselection.requestor == window_) {
      Atom type = None;
      std::string bytes;
      if (ev.xselection.property != None) take(true, type, bytes);
      XFlush(d);
      if (type == A(d, "INCR")) {
        // The pieces follow, each once the one before is taken.
        incr_ = true;
        pieces_ = 0;
        data_.clear();
        continue;
      }
      data_ = bytes;
      log_.push_back("data " + bytes);
      Finish();
    } else if (ev.type == PropertyNotify && incr_ && ev.xproperty.window == window_ &&
               ev.xproperty.atom == A(d, "PEER_XDND") && ev.xproperty.state == PropertyNewValue) {
      Atom type = None;
      std::string bytes;
      take(true, type, bytes);
      XFlush(d);
      ++pieces_;
      data_ += bytes;
      if (bytes.empty()) {
        incr_ = false;
        log_.push_back("data " + std::to_string(data_.size()) + " bytes in " + std::to_string(pieces_) + " pieces");
        Finish();
      }
    }
  }
}

bool SavePng(const std::string& path, const std::vector<uint32_t>& px, int w, int h) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<size_t>(w) * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint32_t p = px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
      row[static_cast<size_t>(x) * 3] = static_cast<png_byte>(p >> 16);
      row[static_cast<size_t>(x) * 3 + 1] = static_cast<png_byte>(p >> 8);
      row[static_cast<size_t>(x) * 3 + 2] = static_cast<png_byte>(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

}  // namespace x11peer

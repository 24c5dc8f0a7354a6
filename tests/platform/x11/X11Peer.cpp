/*
 * Drives and watches X servers from the outside, over connections separate from the tested
 * program's: synthetic input, screen grabs, both ends of a drag, requests to a window manager, a
 * scripted manager, a clipboard holder and private Xvfb servers. The plain helpers send a request
 * and flush, while the two drag classes handle what came back when their Step is called. The
 * scripted manager, the clipboard holder, the size log and the server hold each run a thread,
 * which the destructor joins before it frees the shared state. Started processes are registered
 * with a reaper shell until they are stopped.
 */
#include "X11Peer.h"

#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/sync.h>
#include <X11/keysym.h>

extern char** environ;

namespace x11peer {

namespace {
// The classes keep their connection as an untyped pointer, and this cast turns it back into Xlib's
// type.
Display* D(void* p) { return static_cast<Display*>(p); }
// Xlib's default handler ends the process on a protocol error. With this one the failing call
// merely reports through its return value, which the helpers below test.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }
}  // namespace

// The handler belongs to the whole process, so it also covers other connections opened in it, not
// just the peer's.
void TolerateXErrors() { XSetErrorHandler(IgnoreErrors); }

// Fills area with the window's place on the screen and its size without a border. Returns false
// when the point is over no named window within eight levels.
bool ProgramWindowAt(void* display, int x, int y, Area& area) {
  Display* d = D(display);
  const ::Window root = DefaultRootWindow(d);
  // From the root down through the windows under the point (a frame, then what it holds) to the first
  // that a program named (WM_CLASS): a window manager's frames carry no such name.
  ::Window w = root;
  for (int depth = 0; depth < 8; ++depth) {
    int cx = 0, cy = 0;
    ::Window child = 0;
    // The point is given in root coordinates each time, so it needs no adjusting on the way down;
    // child comes back as 0 when no mapped child of w holds it.
    if (!XTranslateCoordinates(d, root, w, x, y, &cx, &cy, &child) || !child) return false;
    XClassHint hint{};
    if (XGetClassHint(d, child, &hint)) {
      // XGetClassHint allocates both strings, and they are the caller's to free.
      if (hint.res_name) XFree(hint.res_name);
      if (hint.res_class) XFree(hint.res_class);
      XWindowAttributes a{};
      ::Window ignored = 0;
      if (!XGetWindowAttributes(d, child, &a)) return false;
      // The attributes give a position relative to the parent, which may be a frame, so the corner
      // is translated to the root: a window at 4,24 in a frame at 100,80 gives 104,104.
      XTranslateCoordinates(d, child, root, 0, 0, &area.x, &area.y, &ignored);
      area.width = a.width;
      area.height = a.height;
      return true;
    }
    w = child;
  }
  return false;
}

// A null name makes XOpenDisplay use the DISPLAY variable. display_ is null when the connection
// failed.
Peer::Peer(const char* display) : display_(XOpenDisplay(display)) { TolerateXErrors(); }

Peer::~Peer() {
  if (display_) XCloseDisplay(D(display_));
}

// Returns w * h pixels row by row, each as 0x00RRGGBB. A grab the server refuses, such as one
// reaching beyond the screen, gives all zeros, so a failure looks the same as black.
std::vector<uint32_t> Peer::Grab(int x, int y, int w, int h) {
  std::vector<uint32_t> px(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  XImage* img = XGetImage(D(display_), DefaultRootWindow(D(display_)), x, y, static_cast<unsigned>(w),
                          static_cast<unsigned>(h), AllPlanes, ZPixmap);
  if (!img) return px;
  // The server's own layout (32-bit pixels, 0x00RRGGBB in this machine's byte order) is copied row by row:
  // a look at a maximised window is a million pixels, and a pixel at a time a screen watch spent a tenth of
  // a second of the processor and more on each, beside the program it watches.
  const bool direct = img->bits_per_pixel == 32 && img->red_mask == 0xFF0000 && img->green_mask == 0xFF00 &&
                      img->blue_mask == 0xFF && img->byte_order == (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? LSBFirst : MSBFirst);
  for (int j = 0; j < h; ++j) {
    uint32_t* row = px.data() + static_cast<size_t>(j) * static_cast<size_t>(w);
    if (direct) {
      // Rows are copied one at a time because the server may pad them: bytes_per_line can be
      // larger than w * 4.
      std::memcpy(row, img->data + static_cast<size_t>(j) * img->bytes_per_line, static_cast<size_t>(w) * 4);
      // The top byte of a 32-bit pixel carries no colour and may hold anything; it is cleared so
      // that pixels can be compared with plain colour values.
      for (int i = 0; i < w; ++i) row[i] &= 0xFFFFFF;
    } else {
      for (int i = 0; i < w; ++i) row[i] = static_cast<uint32_t>(XGetPixel(img, i, j)) & 0xFFFFFF;
    }
  }
  XDestroyImage(img);
  return px;
}

// Shared by the log's thread and its callers. The mutex guards sizes; stop is atomic, and display
// and window are set before the thread starts.
struct ConfigureLog::State {
  Display* display = nullptr;
  unsigned long window = 0;
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::vector<std::pair<std::chrono::steady_clock::time_point, std::pair<int, int>>> sizes;
  std::thread thread;
};

// Records, with times, each size the window is given from now on. It listens on a connection of
// its own, so the program's event handling does not delay the times.
ConfigureLog::ConfigureLog(const char* display, unsigned long window) : state_(new State) {
  state_->display = XOpenDisplay(display);
  state_->window = window;
  if (!state_->display) return;
  TolerateXErrors();
  XSelectInput(state_->display, window, StructureNotifyMask);
  // Waits until the server has taken the selection, so a resize made after the constructor returns
  // cannot be missed.
  XSync(state_->display, False);
  State* s = state_;
  s->thread = std::thread([s] {
    pollfd p{ConnectionNumber(s->display), POLLIN, 0};
    // XPending comes first because events may already sit in Xlib's own queue, where poll on the
    // socket would not see them. The 20 ms limit bounds how long the destructor waits.
    while (!s->stop) {
      // Asleep until the server writes (or a while has passed, to see the end asked).
      if (!XPending(s->display) && poll(&p, 1, 20) <= 0) continue;
      // One time serves the whole batch read at this wake-up, so sizes that arrived together carry
      // the same time.
      const auto at = std::chrono::steady_clock::now();
      while (XPending(s->display)) {
        XEvent ev;
        XNextEvent(s->display, &ev);
        // StructureNotifyMask also brings maps, unmaps and moves; moves arrive as ConfigureNotify
        // too and are logged with the unchanged size.
        if (ev.type != ConfigureNotify || ev.xconfigure.window != s->window) continue;
        std::lock_guard<std::mutex> lock(s->mutex);
        s->sizes.push_back({at, {ev.xconfigure.width, ev.xconfigure.height}});
      }
    }
  });
}

ConfigureLog::~ConfigureLog() {
  // The thread uses both the connection and the state, so it is stopped and joined before either
  // goes away.
  state_->stop = true;
  if (state_->thread.joinable()) state_->thread.join();
  if (state_->display) XCloseDisplay(state_->display);
  delete state_;
}

bool ConfigureLog::Ok() const { return state_->display != nullptr; }

// Sizes are appended in order of arrival, so the first match is the earliest time the window had
// this size. at is left alone when there is none.
bool ConfigureLog::FirstSized(int width, int height, std::chrono::steady_clock::time_point& at) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  for (const auto& [when, size] : state_->sizes)
    if (size.first == width && size.second == height) {
      at = when;
      return true;
    }
  return false;
}

struct ServerHold::State {
  std::thread thread;
};

// Grabs the server for forMs, beginning afterMs from now. Meanwhile the server handles no requests
// of other connections, so their programs stall as on a server that is slow to answer.
ServerHold::ServerHold(const char* display, int afterMs, int forMs) : state_(new State) {
  // The name is copied because the thread may read it after the caller's string has gone; an empty
  // copy stands for the default display.
  const std::string name = display ? display : "";
  // Taken before the thread starts, so the time spent connecting counts as part of the delay.
  const auto from = std::chrono::steady_clock::now() + std::chrono::milliseconds(afterMs);
  state_->thread = std::thread([name, from, forMs] {
    Display* d = XOpenDisplay(name.empty() ? nullptr : name.c_str());
    if (!d) return;
    std::this_thread::sleep_until(from);
    XGrabServer(d);
    // The hold is timed from the moment the server has carried out the grab, not from when the
    // request was queued.
    XSync(d, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(forMs));
    XUngrabServer(d);
    // Closing the connection also sends the queued ungrab.
    XCloseDisplay(d);
  });
}

// Waits for the hold to run out, which can take up to the delay plus the holding time.
ServerHold::~ServerHold() {
  if (state_->thread.joinable()) state_->thread.join();
  delete state_;
}

// Inherits Grab's failure value: 0 is either black or a point that could not be read.
uint32_t Peer::Pixel(int x, int y) { return Grab(x, y, 1, 1)[0]; }

// Reads _NET_WM_WINDOW_OPACITY of the topmost window directly under the root, which is the frame
// where a manager has framed the program's window. Returns false when that window has no such
// property.
bool Peer::OpacityAt(int x, int y, uint32_t& opacity) {
  Display* d = D(display_);
  ::Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, root, &root, &parent, &children, &count)) return false;
  ::Window found = 0;
  // Children come bottom first: the last mapped one holding the point is on top.
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes a{};
    // A window can go between the query and this call; it is then passed over like an unmapped
    // one.
    if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
    // The right and bottom edges are exclusive: a window at 100 with a width of 50 holds 100 to
    // 149.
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
  // Xlib hands out 32-bit property items as longs, 8 bytes each on a 64-bit machine, so the value
  // is read as a long and then narrowed.
  opacity = static_cast<uint32_t>(*reinterpret_cast<unsigned long*>(data));
  XFree(data);
  return true;
}

// The button events take effect where the pointer is, so the motion goes first. The flush sends
// them but does not wait for the program to react.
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

// Leaves the button down. Move calls made before Release then become a drag.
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

// Takes each byte as a keysym, which holds for ASCII and Latin-1, whose codes equal their keysyms.
// The text has to be in that encoding, and its characters have to be on the current keyboard map.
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

// Press and release are separate calls, so a test can hold a modifier while it sends other keys.
// The keysym is mapped through the server's current keyboard.
void Peer::Key(unsigned long keysym, bool down) {
  Display* d = D(display_);
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, static_cast<KeySym>(keysym)), down ? True : False, 0);
  XFlush(d);
}

// Returns once the server has handled everything sent on this connection. The programs that
// receive the events may still have to handle them.
void Peer::Sync() { XSync(D(display_), False); }

// ---- XDND --------------------------------------------------------------------------------------------------

namespace {

// Creates the atom when the server does not know it yet, so the result can be used in a message or
// a property at once.
Atom A(Display* d, const char* name) { return XInternAtom(d, name, False); }

// Sends a drag message of five longs. With no event mask the server delivers it to the client that
// created the window, whatever events that client selected.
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

// Turns an action atom into the short word the tests compare: XdndActionCopy becomes "copy", no
// atom becomes "none", and a name without the prefix stays as it is.
std::string ActionWord(Display* d, Atom a) {
  const std::string n = NameOf(d, a);
  return n.rfind("XdndAction", 0) == 0 ? [&] {
    std::string w = n.substr(10);
    for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return w;
  }() : n;
}

// The reverse of ActionWord for one-word actions: "copy" becomes XdndActionCopy, with the letter
// after the ten of the prefix raised.
Atom ActionAtom(Display* d, const char* action) {
  std::string n = std::string("XdndAction") + action;
  n[10] = static_cast<char>(std::toupper(static_cast<unsigned char>(n[10])));
  return A(d, n.c_str());
}

}  // namespace

XdndSource::XdndSource(const char* display) : display_(XOpenDisplay(display)) {}

// Destroying the window also gives up the drag selection it may still own.
XdndSource::~XdndSource() {
  if (!display_) return;
  if (window_) XDestroyWindow(D(display_), window_);
  XCloseDisplay(D(display_));
}

// Begins a drag at a screen point and leaves the rest to Step. state_ is 1 from here until the
// drop, 2 while the target's finish is awaited, and 3 once the drag is over or has failed, with
// the reason in error_.
void XdndSource::Start(int x, int y, const std::string& format, const std::string& bytes, const char* action, int version,
                       const std::vector<std::string>& asked) {
  Display* d = D(display_);
  format_ = format;
  bytes_ = bytes;
  Window root = DefaultRootWindow(d);
  XSetWindowAttributes a{};
  // An unmapped 1 by 1 window identifies the source in the messages and owns the selection; it is
  // never seen.
  window_ = XCreateWindow(d, root, -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent, 0, &a);
  // The window at the point that takes drops: from the root down.
  Window w = root;
  target_ = 0;
  // Stops at the outermost window that declares XdndAware, so an aware child inside an aware
  // parent is not looked for.
  for (int depth = 0; depth < 16 && !target_; ++depth) {
    int cx = 0, cy = 0;
    Window child = 0;
    if (!XTranslateCoordinates(d, root, w, x, y, &cx, &cy, &child) || !child) break;
    Atom type = None;
    int fmt = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Only the presence of one value is tested; the protocol version the window declares is not
    // compared with the one sent.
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
  // The list is on the source window before the first message, so a target offered "ask" can read
  // it as soon as it hears of the drag.
  if (!asked.empty()) {
    std::vector<Atom> list;
    for (const std::string& name : asked) list.push_back(ActionAtom(d, name.c_str()));
    XChangeProperty(d, window_, A(d, "XdndActionList"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(list.data()), static_cast<int>(list.size()));
  }
  // The selection is owned before the target is told of the drag, since it may ask for the data at
  // any time after that.
  XSetSelectionOwner(d, A(d, "XdndSelection"), window_, CurrentTime);
  // The version sits in the top byte, so 5 is sent as 0x05000000. The lowest bit stays clear,
  // which says that the types are all in this message; only the first slot is used.
  Send(d, target_, A(d, "XdndEnter"), static_cast<long>(window_), static_cast<long>(version) << 24,
       static_cast<long>(A(d, format.c_str())));
  // The point is packed into one value, x in the upper 16 bits: 300,200 is sent as 0x012C00C8.
  Send(d, target_, A(d, "XdndPosition"), static_cast<long>(window_), 0, (static_cast<long>(x) << 16) | y, CurrentTime,
       static_cast<long>(ActionAtom(d, action)));
  action_ = action;
  state_ = 1;
  // Handled by the server before the test goes on: what another source sends after this comes after it.
  XSync(d, False);
}

// Repeats the position message with the action given to Start. It does nothing before the drag has
// begun or after the drop.
void XdndSource::MoveTo(int x, int y) {
  if (state_ != 1) return;
  Display* d = D(display_);
  Send(d, target_, A(d, "XdndPosition"), static_cast<long>(window_), 0, (static_cast<long>(x) << 16) | y, CurrentTime,
       static_cast<long>(ActionAtom(d, action_.c_str())));
}

// Drops at the last position without waiting for a status, for a drag that hold_ keeps from
// dropping by itself.
void XdndSource::DropNow() {
  if (state_ != 1) return;
  Display* d = D(display_);
  Send(d, target_, A(d, "XdndDrop"), static_cast<long>(window_), 0, CurrentTime);
  state_ = 2;
}

// Handles the events that have arrived and returns without waiting, so a test calls it repeatedly.
// The result is true while the drag goes on, and false before Start and once it is over.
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
      // A reply with no property tells the requestor that the conversion was refused; it stays so
      // for a type other than the one offered.
      reply.property = None;
      if (req.target == A(d, format_.c_str())) {
        // A piece_ of 0 turns transfers in pieces off, and data that fits in one piece also goes
        // whole.
        if (piece_ && bytes_.size() > piece_) {
          // In pieces: INCR with the size, then a piece at each deletion, and an empty one at the end.
          XSelectInput(d, req.requestor, PropertyChangeMask);
          // The late pair keeps the address after the transfer has ended and incrRequestor_ is
          // cleared, so that WriteLatePiece can still write there.
          incrRequestor_ = lateRequestor_ = req.requestor;
          incrProperty_ = lateProperty_ = req.property;
          sent_ = 0;
          long size = static_cast<long>(bytes_.size());
          XChangeProperty(d, req.requestor, req.property, A(d, "INCR"), 32, PropModeReplace,
                          reinterpret_cast<unsigned char*>(&size), 1);
        } else {
          XChangeProperty(d, req.requestor, req.property, req.target, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(bytes_.data()), static_cast<int>(bytes_.size()));
        }
        // The data is already in the property when the reply names it, so the requestor can read
        // it as soon as it is notified.
        reply.property = req.property;
      }
      XSendEvent(d, req.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
      XFlush(d);
    } else if (ev.type == PropertyNotify && incrRequestor_ && ev.xproperty.window == incrRequestor_ &&
               ev.xproperty.atom == incrProperty_ && ev.xproperty.state == PropertyDelete) {
      // From here on the deletion is dropped without an answer, so the requestor waits for a piece
      // that does not come.
      if (stallAfter_ >= 0 && pieces_ >= stallAfter_) continue;
      // With 10 bytes and pieces of 4, the deletions are answered with 4, 4 and 2 bytes, and then
      // with 0, which marks the end.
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
      // The lowest bit of the second long says whether the target would take a drop here.
      accepted_ = (ev.xclient.data.l[1] & 1) != 0;
      statusAction_ = accepted_ ? ActionWord(d, static_cast<Atom>(ev.xclient.data.l[4])) : "none";
      ++statuses_;
      // A held drag only records the answer; MoveTo and DropNow then decide how it goes on.
      if (hold_) continue;
      if (accepted_) {
        Send(d, target_, A(d, "XdndDrop"), static_cast<long>(window_), 0, CurrentTime);
        // Set when the drop is sent, so a later status no longer counts and only a finish from the
        // target is accepted.
        state_ = 2;
      } else {
        Send(d, target_, A(d, "XdndLeave"), static_cast<long>(window_), 0);
        error_ = "the target refused the drag";
        state_ = 3;
      }
    } else if (ev.type == ClientMessage && ev.xclient.message_type == A(d, "XdndFinished") &&
               static_cast<Window>(ev.xclient.data.l[0]) == target_ && state_ == 2) {
      // The lowest bit of the second long tells success; the action performed is reported only
      // then.
      finished_ = true;
      finishedAction_ = (ev.xclient.data.l[1] & 1) ? ActionWord(d, static_cast<Atom>(ev.xclient.data.l[2])) : "none";
      state_ = 3;
    }
  }
  return state_ != 3;
}

// Writes to the requestor of the last transfer in pieces even if that has ended or stalled, to
// show how it bears an unexpected piece. Returns false when no transfer in pieces took place.
bool XdndSource::WriteLatePiece(const std::string& bytes) {
  if (!lateRequestor_) return false;
  Display* d = D(display_);
  XChangeProperty(d, lateRequestor_, lateProperty_, A(d, format_.c_str()), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  XFlush(d);
  return true;
}

// Shows a plain window that accepts drops of one format. With proxy set, the window itself does
// not say that it takes drops but points to a second window that receives the messages for it.
XdndTarget::XdndTarget(const char* display, int x, int y, int w, int h, const std::string& format, const char* action,
                       bool proxy)
    : display_(XOpenDisplay(display)), format_(format), action_(action) {
  if (!display_) return;
  Display* d = D(display_);
  XSetWindowAttributes a{};
  // Keeps a window manager from framing or moving the window, so it stays at the coordinates the
  // test gave.
  a.override_redirect = True;
  a.background_pixel = 0x00A0C0E0;
  // StructureNotify brings the map that Shown waits for; PropertyChange brings the pieces of a
  // long transfer.
  a.event_mask = StructureNotifyMask | PropertyChangeMask;
  window_ = XCreateWindow(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), 0,
                          CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask, &a);
  // A long, because Xlib reads property items of format 32 from an array of longs.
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

// Handles pending events first, since the map is noticed only in Step.
bool XdndTarget::Shown() {
  Step();
  return mapped_;
}

// Reports success and the action to the source. source_ is cleared afterwards, so further messages
// of this drag are ignored until another enter arrives.
void XdndTarget::Finish() {
  Display* d = D(display_);
  gotData_ = true;
  Send(d, source_, A(d, "XdndFinished"), static_cast<long>(window_), 1, static_cast<long>(ActionAtom(d, action_.c_str())));
  source_ = 0;
}

// Handles what has arrived without waiting: answers positions, asks for the data at the drop,
// gathers it, and notes each message in log_ for the test to compare.
void XdndTarget::Step() {
  if (!Ok()) return;
  Display* d = D(display_);
  // Reads the property the data is delivered in. Deleting it with the read is what asks a sender
  // in pieces for the next one.
  auto take = [&](bool remove, Atom& type, std::string& bytes) {
    int fmt = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bytes.clear();
    type = None;
    // The length is counted in units of 4 bytes, so 1 << 24 allows up to 64 MiB in one read.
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
      // A source that goes through the proxy sends to the proxy's window but still has to name the
      // real target inside the message; this notes one that does not.
      if (ev.xclient.window != window_) log_.push_back("not for the target window");
      if (t == A(d, "XdndEnter")) {
        source_ = from;
        actionsLogged_ = false;
        std::string line = "enter";
        // An enter message has three slots for types, and unused ones are 0.
        for (int i = 2; i < 5; ++i)
          if (ev.xclient.data.l[i]) line += " " + NameOf(d, static_cast<Atom>(ev.xclient.data.l[i]));
        log_.push_back(line);
      } else if (t == A(d, "XdndPosition") && from == source_) {
        // Undoes the packing of the point: 0x012C00C8 gives 300,200.
        const auto packed = static_cast<unsigned long>(ev.xclient.data.l[2]);
        const std::string action = ActionWord(d, static_cast<Atom>(ev.xclient.data.l[4]));
        log_.push_back("position " + std::to_string((packed >> 16) & 0xFFFF) + "," + std::to_string(packed & 0xFFFF) +
                       " " + action);
        // Positions repeat during a drag, so the source's action list is read and logged just once
        // after each enter.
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
        // The flags 3 mean that a drop is accepted and that positions are wanted for each move;
        // the rectangle is left empty.
        Send(d, from, A(d, "XdndStatus"), static_cast<long>(window_), 3, 0, 0,
             static_cast<long>(ActionAtom(d, action_.c_str())));
      } else if (t == A(d, "XdndLeave") && from == source_) {
        log_.push_back("leave");
        source_ = 0;
      } else if (t == A(d, "XdndDrop") && from == source_) {
        log_.push_back("drop");
        // Asks for the data with the time the drop carried. The answer comes later as a
        // SelectionNotify.
        XConvertSelection(d, A(d, "XdndSelection"), A(d, format_.c_str()), A(d, "PEER_XDND"), window_,
                          static_cast<Time>(ev.xclient.data.l[2]));
        XFlush(d);
      }
    } else if (ev.type == SelectionNotify && ev.xselection.requestor == window_) {
      Atom type = None;
      std::string bytes;
      // A refused conversion names no property, and the bytes then stay empty.
      if (ev.xselection.property != None) take(true, type, bytes);
      XFlush(d);
      // The read has deleted the INCR property, and that deletion tells the sender to begin with
      // the first piece.
      if (type == A(d, "INCR")) {
        // The pieces follow, each once the one before is taken.
        incr_ = true;
        pieces_ = 0;
        data_.clear();
        continue;
      }
      data_ = bytes;
      log_.push_back("data " + bytes);
      // With the data whole, the finish is sent at once; for a transfer in pieces it waits for the
      // empty piece.
      Finish();
    } else if (ev.type == PropertyNotify && incr_ && ev.xproperty.window == window_ &&
               ev.xproperty.atom == A(d, "PEER_XDND") && ev.xproperty.state == PropertyNewValue) {
      Atom type = None;
      std::string bytes;
      take(true, type, bytes);
      XFlush(d);
      // The empty piece that ends the transfer is counted too: 10 bytes in pieces of 4 are logged
      // as 4 pieces.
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

// Writes w * h pixels, given as 0x00RRGGBB row by row, as an 8-bit RGB picture. Returns false when
// the file cannot be opened, written or closed.
bool SavePng(const std::string& path, const std::vector<uint32_t>& px, int w, int h) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports an error by jumping back to setjmp, which then returns non-zero, so one branch
  // cleans up both after a failed creation and after a failed write.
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
      // A pixel of 0x00C0A080 becomes the bytes C0, A0, 80; the top byte is dropped.
      uint32_t p = px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
      row[static_cast<size_t>(x) * 3] = static_cast<png_byte>(p >> 16);
      row[static_cast<size_t>(x) * 3 + 1] = static_cast<png_byte>(p >> 8);
      row[static_cast<size_t>(x) * 3 + 2] = static_cast<png_byte>(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  // Closing writes out what is still buffered, so a full disk may show only here.
  return std::fclose(f) == 0;
}

// ---- the window manager's side ----------------------------------------------------------------------------

namespace {

::Window FindTitled(Display* d, ::Window parent, const std::string& title, Atom netName, Atom utf8, int depth) {
  ::Window root = 0, up = 0, *children = nullptr, found = 0;
  unsigned int count = 0;
  // Searches for a viewable window whose title equals the given bytes. A window that vanished
  // gives 0, like one without a match.
  if (!XQueryTree(d, parent, &root, &up, &children, &count)) return 0;
  // The server lists children from the bottom up, so going backwards finds the topmost match
  // first.
  for (unsigned int i = count; i-- > 0 && !found;) {
    XWindowAttributes a{};
    // A window that is not viewable is skipped with all it holds.
    if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    // A window that has a title is compared but not searched further. One without, such as a
    // manager's frame, is entered, down to the fourth level below the root.
    if (XGetWindowProperty(d, children[i], netName, 0, 1024, False, utf8, &type, &format, &n, &after, &data) ==
            Success &&
        data) {
      if (std::string(reinterpret_cast<char*>(data), n) == title) found = children[i];
      XFree(data);
    } else if (depth < 3) {
      found = FindTitled(d, children[i], title, netName, utf8, depth + 1);
    }
  }
  if (children) XFree(children);
  return found;
}

// Returns up to max items of a 32-bit property. A missing property, another type or another format
// gives an empty list, so callers test the size.
std::vector<long> Longs(Display* d, ::Window w, const char* property, Atom type, long max) {
  std::vector<long> out;
  Atom got = None;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, XInternAtom(d, property, False), 0, max, False, type, &got, &format, &n, &after,
                         &data) == Success &&
      data && format == 32)
    out.assign(reinterpret_cast<const long*>(data), reinterpret_cast<const long*>(data) + n);
  if (data) XFree(data);
  return out;
}

// Shortens atom names for comparison: with the prefix _NET_WM_STATE_, the atom
// _NET_WM_STATE_HIDDEN becomes "HIDDEN". A name without the prefix is kept whole.
std::vector<std::string> AtomWords(Display* d, const std::vector<long>& atoms, const std::string& prefix) {
  std::vector<std::string> out;
  for (long a : atoms) {
    char* name = XGetAtomName(d, static_cast<Atom>(a));
    if (!name) continue;
    std::string n = name;
    XFree(name);
    out.push_back(n.rfind(prefix, 0) == 0 ? n.substr(prefix.size()) : n);
  }
  return out;
}

// The message names window w but is sent to the root with the substructure masks, which is where a
// window manager listens for requests about its clients.
void SendToRoot(Display* d, ::Window w, const char* type, long l0, long l1 = 0, long l2 = 0, long l3 = 0, long l4 = 0) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.display = d;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, type, False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = l0;
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(d);
}

}  // namespace

WmPeer::WmPeer(const char* display) : display_(XOpenDisplay(display)) { TolerateXErrors(); }

WmPeer::~WmPeer() {
  if (display_) XCloseDisplay(D(display_));
}

// Returns 0 when no viewable window has exactly this title in _NET_WM_NAME.
unsigned long WmPeer::Find(const std::string& title) {
  Display* d = D(display_);
  XSync(d, False);
  return FindTitled(d, DefaultRootWindow(d), title, XInternAtom(d, "_NET_WM_NAME", False),
                    XInternAtom(d, "UTF8_STRING", False), 0);
}

// The property holds left, right, top, bottom, while the parameters run left, top, right, bottom.
// They are left alone when the manager has set no extents.
bool WmPeer::FrameExtents(unsigned long window, int& left, int& top, int& right, int& bottom) {
  std::vector<long> v = Longs(D(display_), window, "_NET_FRAME_EXTENTS", XA_CARDINAL, 4);
  if (v.size() != 4) return false;
  left = static_cast<int>(v[0]);
  right = static_cast<int>(v[1]);
  top = static_cast<int>(v[2]);
  bottom = static_cast<int>(v[3]);
  return true;
}

bool WmPeer::WindowArea(unsigned long window, Area& area) {
  Display* d = D(display_);
  XWindowAttributes a{};
  ::Window ignored = 0;
  if (!XGetWindowAttributes(d, window, &a)) return false;
  // The position in the attributes is relative to the parent, so a framed window's corner is
  // translated to the root.
  XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &area.x, &area.y, &ignored);
  area.width = a.width;
  area.height = a.height;
  return true;
}

// Climbs from the window to its ancestor directly under the root, which is the outermost frame. A
// window without a frame gives its own area.
bool WmPeer::FrameArea(unsigned long window, Area& area) {
  Display* d = D(display_);
  const ::Window root = DefaultRootWindow(d);
  ::Window w = window;
  for (;;) {
    ::Window r = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, w, &r, &parent, &children, &n)) return false;
    if (children) XFree(children);
    // The parent is 0 when the walk was started on the root itself.
    if (parent == root || !parent) break;
    w = parent;
  }
  return WindowArea(w, area);
}

std::vector<std::string> WmPeer::AllowedActions(unsigned long window) {
  Display* d = D(display_);
  return AtomWords(d, Longs(d, window, "_NET_WM_ALLOWED_ACTIONS", XA_ATOM, 64), "_NET_WM_ACTION_");
}

std::vector<std::string> WmPeer::State(unsigned long window) {
  Display* d = D(display_);
  return AtomWords(d, Longs(d, window, "_NET_WM_STATE", XA_ATOM, 64), "_NET_WM_STATE_");
}

// The property lists types in order of preference, so the first is returned; the result is empty
// when the window declares none.
std::string WmPeer::Type(unsigned long window) {
  Display* d = D(display_);
  std::vector<std::string> t = AtomWords(d, Longs(d, window, "_NET_WM_WINDOW_TYPE", XA_ATOM, 8), "_NET_WM_WINDOW_TYPE_");
  return t.empty() ? std::string() : t.front();
}

// The first item holds flags: bit 0 says that the functions are given, bit 1 the decorations. What
// is not given comes back as -1, so flags of 2 yield -1 and the third item.
bool WmPeer::MotifHints(unsigned long window, long& functions, long& decorations) {
  Display* d = D(display_);
  std::vector<long> v = Longs(d, window, "_MOTIF_WM_HINTS", XInternAtom(d, "_MOTIF_WM_HINTS", False), 5);
  if (v.size() < 3) return false;
  functions = (v[0] & 1) ? v[1] : -1;
  decorations = (v[0] & 2) ? v[2] : -1;
  return true;
}

// The property is a run of images, each a width, a height and then its pixels: a 16 by 16 image
// takes 258 items. A malformed run gives the single entry -1, -1 instead of a partial list.
std::vector<WmPeer::IconImage> WmPeer::Icons(unsigned long window) {
  const std::vector<long> v = Longs(D(display_), window, "_NET_WM_ICON", XA_CARDINAL, 1 << 20);
  std::vector<IconImage> out;
  for (size_t i = 0; i < v.size();) {
    // Both sides are limited to 4096 before they are multiplied, so the product cannot overflow,
    // and the pixels have to fit in what is left after the two sizes.
    if (v.size() - i < 2 || v[i] <= 0 || v[i + 1] <= 0 || v[i] > 4096 || v[i + 1] > 4096 ||
        static_cast<size_t>(v[i] * v[i + 1]) > v.size() - i - 2)
      return {IconImage{-1, -1, 0}};
    IconImage image{static_cast<int>(v[i]), static_cast<int>(v[i + 1]), 0};
    const size_t pixels = static_cast<size_t>(v[i] * v[i + 1]);
    // The top byte of a pixel is its alpha; each pixel that is not fully transparent counts
    // towards opaque.
    for (size_t k = 0; k < pixels; ++k)
      if ((static_cast<unsigned long>(v[i + 2 + k]) >> 24) & 0xFF) ++image.opaque;
    out.push_back(image);
    i += 2 + pixels;
  }
  return out;
}

// The list is the manager's, read from the root, so it is empty when no manager publishes one.
std::vector<unsigned long> WmPeer::Clients() {
  Display* d = D(display_);
  const std::vector<long> v = Longs(d, DefaultRootWindow(d), "_NET_CLIENT_LIST", XA_WINDOW, 1024);
  return std::vector<unsigned long>(v.begin(), v.end());
}

// Returns 0 when the window names no owner.
unsigned long WmPeer::TransientFor(unsigned long window) {
  ::Window owner = 0;
  return XGetTransientForHint(D(display_), window, &owner) ? owner : 0;
}

// The manager lists its windows from the bottom to the top, so the last is the frontmost.
std::vector<unsigned long> WmPeer::Stacking() {
  Display* d = D(display_);
  std::vector<long> v = Longs(d, DefaultRootWindow(d), "_NET_CLIENT_LIST_STACKING", XA_WINDOW, 1024);
  return std::vector<unsigned long>(v.begin(), v.end());
}

// A limit that the window does not declare is reported as 0. The result is true as soon as the
// window has size hints of some kind.
bool WmPeer::SizeHints(unsigned long window, int& minWidth, int& minHeight, int& maxWidth, int& maxHeight) {
  XSizeHints h{};
  long supplied = 0;
  if (!XGetWMNormalHints(D(display_), window, &h, &supplied)) return false;
  minWidth = (h.flags & PMinSize) ? h.min_width : 0;
  minHeight = (h.flags & PMinSize) ? h.min_height : 0;
  maxWidth = (h.flags & PMaxSize) ? h.max_width : 0;
  maxHeight = (h.flags & PMaxSize) ? h.max_height : 0;
  return true;
}

// Reads the place and size the program wrote into the hints themselves, which may differ from
// where the window is. They count only when a size flag is set.
bool WmPeer::HintedGeometry(unsigned long window, Area& area) {
  XSizeHints h{};
  long supplied = 0;
  if (!XGetWMNormalHints(D(display_), window, &h, &supplied) || !(h.flags & (USSize | PSize))) return false;
  area = Area{h.x, h.y, h.width, h.height};
  return true;
}

// A window without the property gives 0, the same value as the withdrawn state; 1 is normal and 3
// iconic.
long WmPeer::WmState(unsigned long window) {
  Display* d = D(display_);
  std::vector<long> v = Longs(d, window, "WM_STATE", XInternAtom(d, "WM_STATE", False), 2);
  return v.empty() ? 0 : v[0];
}

// Asks the manager to close the window, as a pager would: the 2 names that kind of sender.
void WmPeer::Close(unsigned long window) { SendToRoot(D(display_), window, "_NET_CLOSE_WINDOW", CurrentTime, 2); }

// Sends the close request straight to the window, so it works without a window manager; the
// program decides what to do with it.
void WmPeer::AskToClose(unsigned long window) {
  Display* d = D(display_);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.display = d;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, window, False, NoEventMask, &e);
  XFlush(d);
}

// The 64-bit value travels in two longs, the low 32 bits first: 0x100000002 is sent as 2 and then
// 1.
void WmPeer::SyncRequest(unsigned long window, int64_t value) {
  Display* d = D(display_);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.display = d;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "_NET_WM_SYNC_REQUEST", False));
  e.xclient.data.l[1] = CurrentTime;
  e.xclient.data.l[2] = static_cast<long>(static_cast<uint64_t>(value) & 0xFFFFFFFFu);
  e.xclient.data.l[3] = static_cast<long>(static_cast<uint64_t>(value) >> 32);
  XSendEvent(d, window, False, NoEventMask, &e);
  XFlush(d);
}

// Reads the counter the window names for resize synchronisation. Returns false when the extension,
// the property or the counter is missing.
bool WmPeer::SyncCounter(unsigned long window, int64_t& value) {
  Display* d = D(display_);
  int event = 0, error = 0, major = 0, minor = 0;
  // The extension has to be initialised on this connection before its other calls are used.
  if (!XSyncQueryExtension(d, &event, &error) || !XSyncInitialize(d, &major, &minor)) return false;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom property = XInternAtom(d, "_NET_WM_SYNC_REQUEST_COUNTER", False);
  if (XGetWindowProperty(d, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) !=
          Success ||
      !data) {
    return false;
  }
  // The property holds the counter's identifier, not its value; anything but one 32-bit item is
  // treated as no counter.
  const XSyncCounter counter = count == 1 && format == 32 ? static_cast<XSyncCounter>(*reinterpret_cast<long*>(data)) : 0;
  XFree(data);
  XSyncValue v;
  if (!counter || !XSyncQueryCounter(d, counter, &v)) return false;
  // The high half is signed, so it goes through an unsigned type before the shift; -1 is put
  // together again from two halves of 0xFFFFFFFF.
  value = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(XSyncValueHigh32(v))) << 32) |
                               XSyncValueLow32(v));
  return true;
}

// Both directions go in one message, so the manager sees one change of state: 1 adds them, 0
// removes them, and the closing 2 marks a pager as the sender.
void WmPeer::Maximize(unsigned long window, bool on) {
  Display* d = D(display_);
  SendToRoot(d, window, "_NET_WM_STATE", on ? 1 : 0,
             static_cast<long>(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False)),
             static_cast<long>(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False)), 2);
}

void WmPeer::Minimize(unsigned long window) { SendToRoot(D(display_), window, "WM_CHANGE_STATE", IconicState); }

void WmPeer::Activate(unsigned long window) { SendToRoot(D(display_), window, "_NET_ACTIVE_WINDOW", 2, CurrentTime); }

// The flags put the gravity in the low byte, a bit for each given value from bit 8, and the sender
// from bit 12: 1, 0xF00 and 0x2000 make 0x2F01.
void WmPeer::MoveResize(unsigned long window, int x, int y, int width, int height) {
  // North-west gravity, all four values given, from a pager.
  SendToRoot(D(display_), window, "_NET_MOVERESIZE_WINDOW", NorthWestGravity | (0xF << 8) | (2 << 12), x, y, width,
             height);
}

namespace {
// Declared here because ManagerWindow uses it before its definition further down.
unsigned long WindowManagerCheck(Display* d);
}

// Waits up to ms for proof that the manager works through its messages: it is asked for the frame
// extents of an unmapped window, and setting them is the answer. Returns false when none comes in
// time.
bool WmPeer::Sync(int ms) {
  Display* d = D(display_);
  const Atom extents = XInternAtom(d, "_NET_FRAME_EXTENTS", False);
  // A manager that is still starting when the request comes drops it (openbox, for a while after it named
  // its window on the root): the request is made again, on a window of its own, each second until one is
  // answered. An answer to any of them comes after whatever was sent to the manager before this call.
  std::vector<::Window> probes;
  auto ask = [&] {
    const ::Window probe = XCreateSimpleWindow(d, DefaultRootWindow(d), -100, -100, 10, 10, 0, 0, 0);
    // Selected before the request goes out, so a quick answer is not missed.
    XSelectInput(d, probe, PropertyChangeMask);
    SendToRoot(d, probe, "_NET_REQUEST_FRAME_EXTENTS", 0);
    probes.push_back(probe);
  };
  ask();
  bool answered = false;
  const auto start = std::chrono::steady_clock::now();
  const auto due = start + std::chrono::milliseconds(ms);
  auto next = start + std::chrono::seconds(1);
  while (!answered && std::chrono::steady_clock::now() < due) {
    XEvent ev;
    bool any = false;
    for (::Window probe : probes) {
      // Takes only property changes of this probe out of the queue and leaves other events where
      // they are.
      while (!answered && XCheckTypedWindowEvent(d, probe, PropertyNotify, &ev)) {
        answered = ev.xproperty.atom == extents;
        any = true;
      }
    }
    // Something was read, so the queue and the clock are looked at again before sleeping.
    if (any) continue;
    if (std::chrono::steady_clock::now() >= next) {
      ask();
      // Counted from the planned time rather than from now, so the requests keep to one a second.
      next += std::chrono::seconds(1);
    }
    // Sleeps until the server writes, but at most 20 ms, so that the deadline and the next request
    // are met.
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    poll(&p, 1, 20);
  }
  for (::Window probe : probes) XDestroyWindow(d, probe);
  XSync(d, False);
  return answered;
}

unsigned long WmPeer::ManagerWindow() { return WindowManagerCheck(D(display_)); }

// Checks that the extents the manager announces match the real windows: a 400 by 300 window at
// 104,104 with extents of 4 and a top of 24 needs a 408 by 328 frame at 100,80.
bool WmPeer::FrameAgrees(unsigned long window) {
  int l = 0, t = 0, r = 0, b = 0;
  Area client, frame;
  if (!FrameExtents(window, l, t, r, b) || !WindowArea(window, client) || !FrameArea(window, frame)) return false;
  return client.x - l == frame.x && client.y - t == frame.y && client.width + l + r == frame.width &&
         client.height + t + b == frame.height;
}

// The focus can be a special value instead of a window, either none or following the pointer; both
// are reported as 0.
unsigned long WmPeer::KeyboardFocus() {
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(D(display_), &focus, &revert);
  return focus == PointerRoot || focus == None ? 0 : focus;
}

// Opens a window that belongs to this connection, as another program's would. It lives until
// CloseWindow or until the peer is destroyed.
unsigned long WmPeer::OpenWindow(const std::string& title, int x, int y, int width, int height) {
  Display* d = D(display_);
  const ::Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width),
                                         static_cast<unsigned>(height), 0, 0, 0x00C0A080);
  // The title is set before the map, so a manager that frames the window finds it there; it is
  // written both as the UTF-8 property, which Find reads, and as the older name.
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
  XStoreName(d, w, title.c_str());
  XMapRaised(d, w);
  XSync(d, False);
  return w;
}

// Destroys the window at once. Unlike Close and AskToClose, it sends no request that could be
// declined.
void WmPeer::CloseWindow(unsigned long window) {
  XDestroyWindow(D(display_), window);
  XSync(D(display_), False);
}

// ---- a private X server ------------------------------------------------------------------------------------

namespace {

// The servers and managers a test process starts end with it, however it ends: killed at its time limit
// (SIGKILL), by a SIGTERM or by a crash, none of which runs the destructors that stop them. A shell of the
// process's own reads what to end from a socket that only this process holds (no program it starts
// inherits it), and once the socket's other end closes, which it does when the process has ended, ends
// each process and process group it was told of and not told to forget since: SIGTERM (Xvfb takes its
// lock file and socket with it), SIGKILL a moment later; then it removes the folders it was told of (a
// window manager's home) and not told to forget. The shell leads a group of its own and ignores the
// signals a terminal sends its group, so that it outlives the process it watches.
class Reaper {
public:
  // The reaper of the calling process (a process forked from one that had its own starts another).
  static Reaper& OfThisProcess() {
    // A forked child inherits this object as it was; Send notices the changed process number and
    // starts a shell for the child.
    static Reaper reaper;
    return reaper;
  }
  // `group`: the process group `pid` leads, else the process alone.
  void Watch(pid_t pid, bool group) { Send('+', group ? -pid : pid); }
  // Removes both forms of the number, so the caller need not know whether the process or its group
  // was registered. A number that is not listed changes nothing.
  void Forget(pid_t pid) {
    Send('-', std::to_string(pid));
    Send('-', std::to_string(-pid));
  }
  // A folder of the process's own (its name without blanks), removed once it has ended; forgotten once the
  // process removed it itself.
  void WatchFolder(const std::string& path) { Send('d', path); }
  void ForgetFolder(const std::string& path) { Send('r', path); }

private:
  void Send(char op, long target) { Send(op, std::to_string(target)); }
  // Hands the shell one line, such as "+ -1234" for the group led by 1234. The lock keeps lines of
  // several threads whole and the shell from being started twice.
  void Send(char op, const std::string& target) {
    std::lock_guard<std::mutex> lock(mutex_);
    // owner_ is 0 at first, so the first registration starts the shell, and so does the first one
    // after a fork.
    if (owner_ != getpid()) Start();
    if (fd_ < 0) return;
    const std::string line = std::string(1, op) + " " + target + "\n";
    // (A short line goes whole; a shell that is gone makes no SIGPIPE here.)
    if (send(fd_, line.data(), line.size(), MSG_NOSIGNAL) < 0) {
      // Once the shell is gone, later calls in this process do nothing, since owner_ still matches
      // and no new shell is started.
      close(fd_);
      fd_ = -1;
    }
  }
  void Start() {
    if (fd_ >= 0) close(fd_);  // the parent's, inherited by a fork: its reaper is not this process's
    fd_ = -1;
    // Set before anything can fail, so a failed start is not tried again at each call.
    owner_ = getpid();
    int ends[2];
    // Close-on-exec keeps other started programs from holding a copy of the process's end, which
    // would hide its exit from the shell.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
    // Both lists are strings of words between blanks, rebuilt without the word when one is
    // forgotten. With nothing left to end, the two signals and the 2 s pause are skipped; the
    // folders go last, when their users have been told to end.
    static const char* script =
        "trap '' INT TERM HUP QUIT\n"
        "ends=' '\n"
        "folders=' '\n"
        "while read -r op id; do\n"
        "  case $op in\n"
        "  +) ends=\"$ends$id \" ;;\n"
        "  -) kept=' '; for e in $ends; do [ \"$e\" = \"$id\" ] || kept=\"$kept$e \"; done; ends=$kept ;;\n"
        "  d) folders=\"$folders$id \" ;;\n"
        "  r) kept=' '; for e in $folders; do [ \"$e\" = \"$id\" ] || kept=\"$kept$e \"; done; folders=$kept ;;\n"
        "  esac\n"
        "done\n"
        "if [ \"$ends\" != ' ' ]; then\n"
        "  for e in $ends; do kill -15 \"$e\" 2>/dev/null; done\n"
        "  sleep 2\n"
        "  for e in $ends; do kill -9 \"$e\" 2>/dev/null; done\n"
        "fi\n"
        "for f in $folders; do rm -rf -- \"$f\"; done\n";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy made as standard input stays open in the shell although the original end is marked
    // close-on-exec.
    posix_spawn_file_actions_adddup2(&actions, ends[1], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);  // nothing of the process's but the socket
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    // A group number of 0 makes the shell the leader of a new group.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(script), nullptr};
    pid_t pid = -1;
    const bool started = posix_spawn(&pid, "/bin/sh", &actions, &attributes, argv, environ) == 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The shell has its own copy. Were this one kept, sending would not fail after the shell has
    // gone.
    close(ends[1]);
    if (started)
      fd_ = ends[0];
    else
      close(ends[0]);
  }
  // Guards owner_ and fd_ as well as the writing of a line.
  std::mutex mutex_;
  pid_t owner_ = 0;
  int fd_ = -1;
};

// Starts a program found through PATH with its output discarded, and registers it with the reaper.
// args begins with the program's own name; returns -1 when it could not be started.
pid_t Spawn(const char* file, std::vector<std::string> args, const std::vector<std::string>& env,
            bool ownGroup = false) {
  // The pointers lead into the strings of args and envCopy, which are copies of this call's own
  // and outlive the spawn.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envCopy = env;
  std::vector<char*> envp;
  for (std::string& e : envCopy) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // The peer gets a clean signal mask and default handlers whatever the test runner blocked or ignored:
  // Stop's SIGTERM must reach it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGINT);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // A process that starts helpers of its own (a session bus and what it starts) leads a group of its own,
  // which Stop ends whole.
  if (ownGroup) posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | (ownGroup ? POSIX_SPAWN_SETPGROUP : 0));
  pid_t pid = -1;
  const int failed = posix_spawnp(&pid, file, &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return -1;
  // Registered with the same choice of process or group that the spawn used, so the reaper signals
  // what Stop would.
  Reaper::OfThisProcess().Watch(pid, ownGroup);
  return pid;
}

// The home of a window manager a test starts: this, the number of the test's process, and a unique end.
constexpr const char* kManagerHomePrefix = "/tmp/vorn-wm-";

// The homes left by test processes that have ended without removing them (their whole process tree killed
// at once, the shell that would have removed them included): removed as the next manager's home is made.
void RemoveStaleManagerHomes() {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::path(kManagerHomePrefix).parent_path();
  const std::string prefix = std::filesystem::path(kManagerHomePrefix).filename().string();
  // A folder that cannot be listed gives no entries, and the clean-up is then left undone.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    // Takes the process number from the name: in vorn-wm-4242-a1B2c3 the digits end at the second
    // dash and give 4242. Names without a number followed by a dash are left alone.
    const size_t digits = name.find_first_not_of("0123456789", prefix.size());
    if (digits == prefix.size() || digits == std::string::npos || name[digits] != '-') continue;
    const long owner = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
    // Signal 0 only asks whether the process exists. A home is removed only when the answer is "no
    // such process"; a refusal for lack of rights means that it runs, and its home stays.
    if (owner <= 0 || owner == getpid() || kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH) continue;
    std::error_code ignored;
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

// The process (and the group it leads) told to end, and waited for: up to 10 s, then killed. The reaper
// forgets it once it has ended and before it is reaped (its number is not taken again meanwhile).
void Stop(int& pid) {
  // Covers a process that was not started and one already stopped, whose number is -1.
  if (pid <= 0) return;
  // A group leader's group goes with it (see Spawn); a process of the group it started is its own.
  const pid_t target = getpgid(pid) == pid ? -pid : pid;
  kill(target, SIGTERM);
  const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  siginfo_t info{};
  // WNOWAIT looks without reaping, so the number stays taken. si_pid is cleared first because
  // waitid also returns 0 when nothing has ended yet.
  auto ended = [&] {
    info.si_pid = 0;
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
  };
  while (!ended() && std::chrono::steady_clock::now() < due) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!ended()) {
    // A kill cannot be ignored, so the wait after it has no time limit; it is repeated when a
    // signal interrupts it.
    kill(target, SIGKILL);
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
  }
  Reaper::OfThisProcess().Forget(pid);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  // The caller's variable is reset, so a second Stop does not signal a number that may belong to
  // another process by then.
  pid = -1;
}

// The window a window manager announces itself with on the display (_NET_SUPPORTING_WM_CHECK on the root,
// naming a window that names itself); 0 when none runs.
unsigned long WindowManagerCheck(Display* d) {
  // The second read guards against a leftover: after a manager has died the root may still name
  // its window, but that window is gone and the lists no longer match. The caller has to tolerate
  // X errors for this.
  const std::vector<long> check = Longs(d, DefaultRootWindow(d), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1);
  return check.size() == 1 && check[0] &&
                 Longs(d, static_cast<::Window>(check[0]), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1) == check
             ? static_cast<unsigned long>(check[0])
             : 0;
}

}  // namespace

// The short form: true stands for openbox, false for a server without a manager.
PrivateXServer::PrivateXServer(int width, int height, bool windowManager)
    : PrivateXServer(width, height, windowManager ? std::string("openbox") : std::string()) {}

// Tells whether the server and the chosen manager can be started from PATH, so a test can find out
// before it tries. An empty name asks for the server alone, and an unknown manager gives false.
bool PrivateXServer::Installed(const std::string& manager) {
  auto found = [](const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t at = 0; at <= dirs.size();) {
      // The last folder has no colon after it, so the end falls back to the length of the string.
      const size_t end = std::min(dirs.find(':', at), dirs.size());
      const std::string file = dirs.substr(at, end - at) + "/" + program;
      // An empty entry between two colons is skipped.
      if (end > at && access(file.c_str(), X_OK) == 0) return true;
      at = end + 1;
    }
    return false;
  };
  if (!found("Xvfb")) return false;
  if (manager.empty()) return true;
  if (manager != "openbox" && manager != "xfwm4" && manager != "metacity" && manager != "icewm") return false;
  // xfwm4 and metacity are started through dbus-run-session, so that has to be present too.
  return found(manager) && (manager == "openbox" || manager == "icewm" || found("dbus-run-session"));
}

// Starts Xvfb, learns its display and, when asked, starts a manager on it. display_ is set only
// when all of it worked; otherwise error_ says what failed, and the destructor still ends what was
// started.
PrivateXServer::PrivateXServer(int width, int height, const std::string& manager) {
  int fds[2];
  if (pipe(fds) != 0) {
    error_ = std::string("no pipe for Xvfb: ") + std::strerror(errno);
    return;
  }
  // The write end goes to the server (it names its display there once it listens); the read end stays.
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  // With -displayfd the server picks a free display itself and writes its number to the pipe, so
  // test processes running side by side do not collide. -noreset keeps it from resetting when its
  // last client leaves.
  pid_ = Spawn("Xvfb",
               {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp", "-noreset"},
               env);
  // With this copy closed, the server holds the only write end, and its exit ends the read below.
  close(fds[1]);
  if (pid_ <= 0) {
    close(fds[0]);
    error_ = "Xvfb could not be started";
    return;
  }
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  // A busy machine may take a while: up to a minute, given up at once when the server ends.
  const auto due = std::chrono::steady_clock::now() + kStartLimit;
  // The number may arrive in parts, so it is gathered until the line end.
  while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < due) {
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[32];
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    number.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  const size_t end = number.find('\n');
  if (end == std::string::npos || end == 0) {
    error_ = "Xvfb named no display within " + std::to_string(kStartLimit.count()) + " s";
    return;
  }
  // The line "99" gives the display ":99".
  const std::string display = ":" + number.substr(0, end);
  if (manager.empty() || StartManager(display, manager, false)) display_ = display;
}

// Starts a manager on the display and returns true once it manages the screen and answers. With
// replace set, the running one is asked to yield and is stopped afterwards.
bool PrivateXServer::StartManager(const std::string& display, const std::string& manager, bool replace) {
  if (manager != "openbox" && manager != "xfwm4" && manager != "metacity" && manager != "icewm") {
    error_ = "no window manager called " + manager;
    return false;
  }
  // The home is made once and kept for later managers on this server.
  if (home_.empty()) {
    RemoveStaleManagerHomes();
    std::string folder = std::string(kManagerHomePrefix) + std::to_string(getpid()) + "-XXXXXX";
    // mkdtemp writes the unique ending over the six X in place, so folder then holds the real
    // name.
    if (!mkdtemp(folder.data())) {
      error_ = "no folder for the window manager's settings";
      return false;
    }
    home_ = folder;
    // Registered at once, so the folder also goes when the test process dies before the destructor
    // runs.
    Reaper::OfThisProcess().WatchFolder(home_);
  }
  ::Display* d = XOpenDisplay(display.c_str());  // (the member Display() hides the type here)
  if (!d) {
    error_ = "the server at " + display + " refused a connection";
    return false;
  }
  TolerateXErrors();  // the check window may go while it is read
  // Remembers the running manager's window, so that the wait below does not take the old manager
  // for the new one.
  const unsigned long before = WindowManagerCheck(d);
  std::vector<std::string> wmEnv;
  // The user's display, home, settings folders and session bus are left out, so the manager does
  // not behave by the settings of the person running the tests.
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("HOME=", 0) != 0 && entry.rfind("XDG_", 0) != 0 &&
        entry.rfind("DBUS_", 0) != 0)
      wmEnv.push_back(entry);
  }
  for (const std::string& e : {"DISPLAY=" + display, "HOME=" + home_, "XDG_CONFIG_HOME=" + home_ + "/config",
                               "XDG_CACHE_HOME=" + home_ + "/cache", "XDG_DATA_HOME=" + home_ + "/data",
                               std::string("NO_AT_BRIDGE=1")})
    wmEnv.push_back(e);
  // Kept because wmPid_ is overwritten by the new process below; the old one is stopped at the
  // end.
  const int old = wmPid_;
  if (manager == "openbox") {
    std::vector<std::string> args = {"openbox", "--sm-disable"};
    if (replace) args.push_back("--replace");
    // Each manager leads a group of its own, so Stop also reaches what it starts.
    wmPid_ = Spawn("openbox", args, wmEnv, true);
  } else if (manager == "xfwm4") {
    // Its settings come through a session bus: one of its own, which ends with it.
    std::vector<std::string> args = {"dbus-run-session", "--", "xfwm4", "--compositor=off", "--sm-client-disable"};
    if (replace) args.push_back("--replace");
    wmPid_ = Spawn("dbus-run-session", args, wmEnv, true);
  } else if (manager == "icewm") {
    // Its settings in the home of its own (none there: its defaults), with its task bar, which takes the
    // bottom of the screen out of the work area.
    std::vector<std::string> args = {"icewm"};
    if (replace) args.push_back("--replace");
    wmPid_ = Spawn("icewm", args, wmEnv, true);
  } else {
    // The same for metacity's settings; without a compositor, so that the screen shows the windows.
    std::vector<std::string> args = {"dbus-run-session", "--", "metacity", "--sm-disable", "--compositor=none"};
    if (replace) args.push_back("--replace");
    wmPid_ = Spawn("dbus-run-session", args, wmEnv, true);
  }
  // It announces itself once it manages the screen: the manager's own window on the root, no longer the old
  // one's. A busy machine may take a while; a manager that ended is not waited for.
  bool runs = false;
  const auto due = std::chrono::steady_clock::now() + kStartLimit;
  while (wmPid_ > 0 && !runs && std::chrono::steady_clock::now() < due) {
    const unsigned long now = WindowManagerCheck(d);
    runs = now != 0 && now != before;
    if (runs) break;
    siginfo_t info{};
    // Looks without reaping, withdraws the number from the reaper, then reaps: the same order as
    // in Stop, so the reaper does not hold a number that can be reused.
    if (waitid(P_PID, static_cast<id_t>(wmPid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == wmPid_) {
      Reaper::OfThisProcess().Forget(wmPid_);
      waitpid(wmPid_, nullptr, 0);
      wmPid_ = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  XCloseDisplay(d);
  if (!runs)
    error_ = manager + (wmPid_ > 0 ? " did not announce itself within " + std::to_string(kStartLimit.count()) + " s"
                                   : " ended before it announced itself");
  // It has started once it answers: a manager that named its window may still be starting, and openbox
  // drops what comes meanwhile, the map of a window shown then included (the window never shows).
  if (runs) {
    WmPeer peer(display.c_str());
    // The answer has to come in what is left of the start limit, but gets at least a second: with
    // 250 ms left it is given 1000.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
    runs = peer.Ok() && peer.Sync(static_cast<int>(std::max<long long>(left.count(), 1000)));
    if (!runs) error_ = manager + " did not answer within " + std::to_string(kStartLimit.count()) + " s of its start";
  }
  // The manager replaced has let go of the screen and ended (its helpers with it).
  int previous = old;
  if (runs && replace) Stop(previous);
  return runs;
}

// Returns false when the server did not start properly, since there is no display to work on.
bool PrivateXServer::ReplaceManager(const std::string& manager) {
  if (display_.empty()) return false;
  return StartManager(display_, manager, true);
}

// Ends the server without warning, so its clients meet a broken connection. pid_ is reset, and the
// destructor then leaves it alone.
void PrivateXServer::KillServer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  Reaper::OfThisProcess().Forget(pid_);
  while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

// Freezes the manager, so requests sent to it stay unanswered until ReleaseManager. The whole
// group is stopped because wmPid_ may be the dbus-run-session around the manager.
void PrivateXServer::HoldManager() {
  if (wmPid_ <= 0 || held_) return;
  kill(getpgid(wmPid_) == wmPid_ ? -wmPid_ : wmPid_, SIGSTOP);
  held_ = true;
}

// Does nothing unless the manager is held, so the destructor can call it in any case.
void PrivateXServer::ReleaseManager() {
  if (wmPid_ <= 0 || !held_) return;
  kill(getpgid(wmPid_) == wmPid_ ? -wmPid_ : wmPid_, SIGCONT);
  held_ = false;
}

PrivateXServer::~PrivateXServer() {
  ReleaseManager();  // (a stopped manager would not end)
  // The manager ends before the server it is connected to, and its home is removed once it can no
  // longer write there.
  Stop(wmPid_);
  Stop(pid_);
  if (!home_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
    Reaper::OfThisProcess().ForgetFolder(home_);
  }
}

// ---- a window manager that follows a script ----------------------------------------------------------------

namespace {
// An error handler gets no context of its own, so the refusal is passed through this variable.
bool gRedirectRefused = false;
int NoteRefusal(Display*, XErrorEvent* e) {
  if (e->error_code == BadAccess) gRedirectRefused = true;
  return 0;
}
}  // namespace

struct ScriptedManager::State {
  // One framed window. The remembered geometry stays the normal one while the window is maximised,
  // which is what a restore goes back to.
  struct Client {
    ::Window frame = 0;
    int x = 0, y = 0, width = 0, height = 0;  // the frame's corner and the window's size, in the normal state
    bool maximised = false;
    bool iconic = false;
    // Requests of the program that came while a maximise or a restore was under way: a manager handles
    // them after it, as it handles its events one after the other.
    std::vector<XConfigureRequestEvent> waiting;
  };
  // One action at one time on one window; a request is played as a series of these.
  struct Step {
    std::chrono::steady_clock::time_point due;
    ::Window client;
    // 'S', 'C', 'M', 'E', 'R', 'W', 'T' or 'H' of a script; 'I' minimised, 'U' brought back, 'K' given the keyboard, 'A'
    // put on top
    char what;
    // The state the series leads to: true for maximising, false for restoring.
    bool maximise;
    // Marks the end of a scripted series; taking it raises the count that Answered returns.
    bool last;
  };
  // Frame widths as left, top, right, bottom, for the normal and the maximised state.
  int normal[4] = {0, 0, 0, 0}, maximised[4] = {0, 0, 0, 0};
  std::thread thread;
  std::atomic<bool> stop{false};
  // Guards script and answered. The clients, steps and requests are used by the manager's thread
  // alone, and other threads read the atomics.
  mutable std::mutex mutex;
  std::string script = "SCE";
  int answered = 0;
  std::map<::Window, Client> clients;
  std::vector<Step> steps;
  std::atomic<size_t> pending{0};  // the steps' count, for other threads
  std::atomic<int> requestDelayMs{0};
  std::atomic<bool> requestsAtOnce{false};
  // A negative value restores the owner first; from 0 on it is the time by which the transients
  // come ahead of it.
  std::atomic<int> transientsFirstMs{-1};
  std::atomic<int> mappedOffX{0}, mappedOffY{0};
  std::atomic<bool> holding{false}, released{false};  // at an 'H' of the script, and let go on
  std::vector<std::pair<std::chrono::steady_clock::time_point, ::Window>> requests;  // frame requests to answer
  ::Window check = 0;
  // A pipe that wakes the thread out of its poll; -1 when it could not be made.
  int wakeFd[2] = {-1, -1};
};

// Becomes the window manager of the display, or leaves the object without state when the
// connection fails or another manager is there.
ScriptedManager::ScriptedManager(const char* display, const int normal[4], const int maximised[4],
                                 int answerFramesAfterMs) {
  Display* d = XOpenDisplay(display);
  if (!d) return;
  const ::Window root = DefaultRootWindow(d);
  // Only one client may redirect the root's windows: another manager's refusal comes back as an error.
  gRedirectRefused = false;
  XErrorHandler before = XSetErrorHandler(NoteRefusal);
  XSelectInput(d, root, SubstructureRedirectMask | SubstructureNotifyMask);
  // The refusal has to arrive while NoteRefusal is still installed, so the server is waited for
  // before the handler is put back.
  XSync(d, False);
  XSetErrorHandler(before);
  TolerateXErrors();
  if (gRedirectRefused) {
    XCloseDisplay(d);
    return;
  }
  state_ = new State;
  std::copy(normal, normal + 4, state_->normal);
  std::copy(maximised, maximised + 4, state_->maximised);
  state_->requestDelayMs = answerFramesAfterMs;
  if (pipe(state_->wakeFd) != 0) state_->wakeFd[0] = state_->wakeFd[1] = -1;
  // It announces itself as managers do, and says where windows go maximised (the whole screen).
  state_->check = XCreateSimpleWindow(d, root, -10, -10, 1, 1, 0, 0, 0);
  const long check = static_cast<long>(state_->check);
  const Atom wmCheck = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  XChangeProperty(d, state_->check, wmCheck, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&check), 1);
  long work[4] = {0, 0, DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d))};
  XChangeProperty(d, root, XInternAtom(d, "_NET_WORKAREA", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(work), 4);
  // Written last: whoever finds a manager announced on the root also finds the window that
  // confirms it, and the work area.
  XChangeProperty(d, root, wmCheck, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&check), 1);
  XSync(d, False);
  // Set only on success, as the sign that there is a thread to stop; the thread itself reads it
  // and is therefore started afterwards.
  display_ = d;
  state_->thread = std::thread([this] { Run(); });
}

ScriptedManager::~ScriptedManager() {
  if (!display_) return;
  state_->stop = true;
  // Wakes the thread at once instead of letting its poll run out.
  if (state_->wakeFd[1] >= 0) {
    const char b = 1;
    (void)!write(state_->wakeFd[1], &b, 1);
  }
  // From here on the connection is used by this thread alone.
  state_->thread.join();
  Display* d = D(display_);
  const ::Window root = DefaultRootWindow(d);
  XDeleteProperty(d, root, XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False));
  XDestroyWindow(d, state_->check);
  // The framed windows are in this connection's save set, so the server puts them back on the root
  // when it closes instead of destroying them with their frames.
  XCloseDisplay(d);
  for (int fd : state_->wakeFd)
    if (fd >= 0) close(fd);
  delete state_;
}

// Applies to maximise and restore requests that arrive from now on; a series already planned keeps
// its steps.
void ScriptedManager::SetScript(const std::string& script) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->script = script;
}

void ScriptedManager::AnswerFrameRequestsAfter(int ms) {
  if (state_) state_->requestDelayMs = ms;
}

// Lets a program's configure requests take effect between the steps of a maximise or restore,
// instead of after the last one.
void ScriptedManager::HandleRequestsAtOnce() {
  if (state_) state_->requestsAtOnce = true;
}

void ScriptedManager::RestoreTransientsFirst(int ms) {
  if (state_) state_->transientsFirstMs = ms;
}

void ScriptedManager::KeepMappedMaximisedOffBy(int dx, int dy) {
  if (!state_) return;
  state_->mappedOffX = dx;
  state_->mappedOffY = dy;
}

// True when no step is planned. A request still unread on the connection is not counted.
bool ScriptedManager::Idle() const { return !state_ || state_->pending == 0; }

bool ScriptedManager::Holding() const { return state_ && state_->holding; }

// Lets one 'H' go on. Given before the script has reached it, it lets that 'H' pass without a
// stop.
void ScriptedManager::Release() {
  if (!state_) return;
  state_->released = true;
  if (state_->wakeFd[1] >= 0) {
    const char b = 1;
    (void)!write(state_->wakeFd[1], &b, 1);
  }
}

// Counts the maximise and restore requests whose last step has been taken.
int ScriptedManager::Answered() const {
  if (!state_) return 0;
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->answered;
}

// The manager's thread. Each turn takes the steps that are due, answers the frame requests that
// are due, waits briefly when nothing has arrived and then handles one event. Requests mostly just
// plan steps, so a test can see the states in between.
void ScriptedManager::Run() {
  Display* d = D(display_);
  State& s = *state_;
  const ::Window root = DefaultRootWindow(d);
  const int screenW = DisplayWidth(d, DefaultScreen(d)), screenH = DisplayHeight(d, DefaultScreen(d));
  const Atom netState = XInternAtom(d, "_NET_WM_STATE", False);
  const Atom maxVert = XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False);
  const Atom maxHorz = XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
  const Atom extents = XInternAtom(d, "_NET_FRAME_EXTENTS", False);
  const Atom requestExtents = XInternAtom(d, "_NET_REQUEST_FRAME_EXTENTS", False);
  const Atom wmState = XInternAtom(d, "WM_STATE", False);
  const Atom activeWindow = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
  const Atom hidden = XInternAtom(d, "_NET_WM_STATE_HIDDEN", False);
  const Atom changeState = XInternAtom(d, "WM_CHANGE_STATE", False);
  const Atom moveResize = XInternAtom(d, "_NET_MOVERESIZE_WINDOW", False);
  // Steps to take, among those already planned, each at its time.
  auto schedule = [&](const std::vector<State::Step>& planned) {
    s.steps.insert(s.steps.end(), planned.begin(), planned.end());
    // The sort is stable because steps with the same time have to keep their planned order, such
    // as a window shown before it is given the keyboard.
    std::stable_sort(s.steps.begin(), s.steps.end(), [](const State::Step& a, const State::Step& b) { return a.due < b.due; });
    s.pending = s.steps.size();
  };
  // The window's _NET_WM_STATE: maximised and minimised as asked (nothing else is ever there).
  auto setState = [&](::Window w, bool maximise, bool minimised) {
    std::vector<Atom> atoms;
    if (maximise) atoms.insert(atoms.end(), {maxVert, maxHorz});
    if (minimised) atoms.push_back(hidden);
    // The property is replaced as a whole, and removed when no state is left.
    if (atoms.empty())
      XDeleteProperty(d, w, netState);
    else
      XChangeProperty(d, w, netState, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(atoms.data()),
                      static_cast<int>(atoms.size()));
  };
  auto setWmState = [&](::Window w, long state) {
    // The second item names an icon window, and there is none.
    long v[2] = {state, 0};
    XChangeProperty(d, w, wmState, wmState, 32, PropModeReplace, reinterpret_cast<unsigned char*>(v), 2);
  };
  // The windows of its own that belong to a window (WM_TRANSIENT_FOR names it, or one that does).
  auto transientsOf = [&](::Window w) {
    // The list grows while it is walked, so it also finds transients of transients; the search
    // before adding ends a loop of windows that name each other. The window itself goes out at the
    // end.
    std::vector<::Window> found{w};
    for (size_t i = 0; i < found.size(); ++i)
      for (const auto& [other, oc] : s.clients) {
        ::Window owner = 0;
        if (other != found[i] && XGetTransientForHint(d, other, &owner) && owner == found[i] &&
            std::find(found.begin(), found.end(), other) == found.end())
          found.push_back(other);
      }
    found.erase(found.begin());
    return found;
  };
  auto setExtents = [&](::Window w, const int e[4]) {
    // Widths given as 1, 2, 3, 4 in the order left, top, right, bottom are written as 1, 3, 2, 4.
    long v[4] = {e[0], e[2], e[1], e[3]};  // left, right, top, bottom
    XChangeProperty(d, w, extents, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(v), 4);
  };
  // The configure a manager sends of a window it moved within its frame: where it is on the screen.
  auto tell = [&](::Window w, int x, int y, int width, int height) {
    XEvent e{};
    e.xconfigure.type = ConfigureNotify;
    e.xconfigure.display = d;
    e.xconfigure.event = w;
    e.xconfigure.window = w;
    e.xconfigure.x = x;
    e.xconfigure.y = y;
    e.xconfigure.width = width;
    e.xconfigure.height = height;
    XSendEvent(d, w, False, StructureNotifyMask, &e);
  };
  // With widths 4, 24, 4, 4, a 400 by 300 window at 100,80 gets a 408 by 328 frame there, sits at
  // 4,24 inside it and is told 104,104. Maximised, the frame fills the screen and the window takes
  // what the widths leave.
  auto place = [&](::Window w, State::Client& c, bool told = true) {
    const int* f = c.maximised ? s.maximised : s.normal;
    int x = c.x, y = c.y, width = c.width, height = c.height;
    if (c.maximised) {
      x = 0;
      y = 0;
      width = screenW - f[0] - f[2];
      height = screenH - f[1] - f[3];
    }
    XMoveResizeWindow(d, c.frame, x, y, static_cast<unsigned>(width + f[0] + f[2]), static_cast<unsigned>(height + f[1] + f[3]));
    XMoveResizeWindow(d, w, f[0], f[1], static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (told) tell(w, x + f[0], y + f[1], width, height);
  };
  auto configure = [&](const XConfigureRequestEvent& r, State::Client& c) {
    // A maximised window keeps its remembered geometry. The place call below still sends a
    // configure, so the program gets an answer to its request.
    if (!c.maximised) {
      // The position asked is the frame's corner (north-west gravity).
      if (r.value_mask & CWX) c.x = r.x;
      if (r.value_mask & CWY) c.y = r.y;
      if (r.value_mask & CWWidth) c.width = r.width;
      if (r.value_mask & CWHeight) c.height = r.height;
    }
    place(r.window, c);
    // Any change of stacking is treated as a raise, whatever mode was asked.
    if (r.value_mask & CWStackMode) XRaiseWindow(d, c.frame);
  };
  auto unmanage = [&](::Window w) {
    auto it = s.clients.find(w);
    if (it == s.clients.end()) return;
    // The window leaves the frame before the frame is destroyed; otherwise it would be destroyed
    // with it.
    XReparentWindow(d, w, root, it->second.x, it->second.y);
    XRemoveFromSaveSet(d, w);
    XDestroyWindow(d, it->second.frame);
    XDeleteProperty(d, w, wmState);
    s.clients.erase(it);
    // Steps still planned for the window are dropped, so none acts on it later.
    s.steps.erase(std::remove_if(s.steps.begin(), s.steps.end(), [&](const State::Step& st) { return st.client == w; }),
                  s.steps.end());
  };
  // A window it frames: reparented into a frame of its own, told its frame, mapped and given the keyboard.
  auto manage = [&](::Window w) {
    XWindowAttributes a{};
    // The window may have gone since it asked to be mapped.
    if (!XGetWindowAttributes(d, w, &a)) return;
    State::Client c;
    c.x = a.x;
    c.y = a.y;
    c.width = a.width;
    c.height = a.height;
    // A window mapped maximised (_NET_WM_STATE set before the map) is framed maximised at once, and told
    // only the maximised frame; the geometry it was mapped with is its normal one.
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool vert = false, horz = false;
    if (XGetWindowProperty(d, w, netState, 0, 16, False, XA_ATOM, &type, &format, &count, &after, &data) == Success &&
        data && format == 32) {
      const auto* atoms = reinterpret_cast<const unsigned long*>(data);
      for (unsigned long i = 0; i < count; ++i) {
        vert = vert || atoms[i] == maxVert;
        horz = horz || atoms[i] == maxHorz;
      }
    }
    if (data) XFree(data);
    // One direction alone does not count as maximised.
    c.maximised = vert && horz;
    const int* f = c.maximised ? s.maximised : s.normal;
    const int offX = c.maximised ? s.mappedOffX.load() : 0, offY = c.maximised ? s.mappedOffY.load() : 0;
    c.frame = XCreateSimpleWindow(d, root, c.x, c.y, static_cast<unsigned>(c.width + f[0] + f[2]),
                                  static_cast<unsigned>(c.height + f[1] + f[3]), 0, 0, 0x404040);
    XSelectInput(d, c.frame, SubstructureRedirectMask | SubstructureNotifyMask);
    // Registers the window for rescue, should this connection end while it is inside a frame.
    XAddToSaveSet(d, w);
    XReparentWindow(d, w, c.frame, f[0], f[1]);
    // (After the reparent: the unmap it makes of a window already shown is no withdrawal of its program's.)
    XSelectInput(d, w, StructureNotifyMask | PropertyChangeMask);
    setExtents(w, f);
    long normalState[2] = {1, 0};
    XChangeProperty(d, w, wmState, wmState, 32, PropModeReplace, reinterpret_cast<unsigned char*>(normalState), 2);
    // The window is mapped inside the still hidden frame, so both appear together when the frame
    // is mapped.
    XMapWindow(d, w);
    XMapWindow(d, c.frame);
    // Shifts the remembered normal corner of a window mapped maximised; the shift shows when the
    // window is restored.
    c.x += offX;
    c.y += offY;
    s.clients[w] = c;
    if (c.maximised)
      place(w, s.clients[w]);
    else
      tell(w, c.x + f[0], c.y + f[1], c.width, c.height);
    XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
  };
  // As a manager that starts on a screen with windows on it, it frames those that are shown.
  {
    ::Window rootBack = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(d, root, &rootBack, &parent, &children, &count)) {
      for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a{};
        // Left alone are the manager's own check window, windows not shown, and those that ask not
        // to be managed, such as menus.
        if (children[i] != s.check && XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable &&
            !a.override_redirect)
          manage(children[i]);
      }
      if (children) XFree(children);
    }
    XFlush(d);
  }
  while (!s.stop) {
    // The steps that are due, in their order.
    const auto now = std::chrono::steady_clock::now();
    while (!s.steps.empty() && s.steps.front().due <= now) {
      if (s.steps.front().what == 'H') {
        // Held until the test lets it go on: the steps after it keep their pauses from then.
        if (!s.released) {
          s.holding = true;
          break;
        }
        // A stop due at 100 ms and let go at 400 moves a step due at 150 to 450.
        const auto held = now - s.steps.front().due;
        s.steps.erase(s.steps.begin());
        for (State::Step& later : s.steps) later.due += held;
        s.released = false;
        s.holding = false;
        continue;
      }
      const State::Step step = s.steps.front();
      s.steps.erase(s.steps.begin());
      auto it = s.clients.find(step.client);
      // The window was destroyed after the step was planned.
      if (it == s.clients.end()) continue;
      State::Client& c = it->second;
      if (step.what == 'S') {
        // Changes the announced state alone; the geometry and the frame widths have letters of
        // their own, so a script can put them in any order.
        setState(step.client, step.maximise, c.iconic);
      } else if (step.what == 'I' || step.what == 'U') {
        c.iconic = step.what == 'I';
        // Only the frame is unmapped. The window stays mapped within it, so its UnmapNotify does
        // not come and minimising is not taken for a withdrawal.
        if (c.iconic)
          XUnmapWindow(d, c.frame);
        else
          XMapRaised(d, c.frame);
        setWmState(step.client, c.iconic ? IconicState : NormalState);
        setState(step.client, c.maximised, c.iconic);
      } else if (step.what == 'K') {
        XSetInputFocus(d, step.client, RevertToPointerRoot, CurrentTime);
      } else if (step.what == 'A') {
        XRaiseWindow(d, c.frame);
      } else if (step.what == 'C' || step.what == 'M') {
        // Of the script's letters, 'C' and 'M' change the recorded state. 'M' leaves out the
        // manager's own configure, so the program learns of the change only from the server's
        // events.
        c.maximised = step.maximise;
        place(step.client, c, step.what == 'C');
      } else if (step.what == 'E') {
        setExtents(step.client, step.maximise ? s.maximised : s.normal);
      } else if (step.what == 'W') {
        // The window alone sized within its frame, which keeps its place and size until the geometry: the
        // grown part is hidden by the frame until then.
        const int* f = step.maximise ? s.maximised : s.normal;
        const int width = step.maximise ? screenW - f[0] - f[2] : c.width;
        const int height = step.maximise ? screenH - f[1] - f[3] : c.height;
        // The recorded state is not touched here, nor by 'T' and 'R', so a script needs 'C' or 'M'
        // to complete the change.
        XResizeWindow(d, step.client, static_cast<unsigned>(width), static_cast<unsigned>(height));
      } else if (step.what == 'T') {
        // The geometry of the state told (the manager's own configure), the window and its frame not moved
        // or sized yet.
        const int* f = step.maximise ? s.maximised : s.normal;
        if (step.maximise)
          tell(step.client, f[0], f[1], screenW - f[0] - f[2], screenH - f[1] - f[3]);
        else
          tell(step.client, c.x + f[0], c.y + f[1], c.width, c.height);
      } else if (step.what == 'R') {
        // The window sized within its frame where the frame is (no configure of the manager's own).
        const int* f = step.maximise ? s.maximised : s.normal;
        const int width = step.maximise ? screenW - f[0] - f[2] : c.width;
        const int height = step.maximise ? screenH - f[1] - f[3] : c.height;
        XWindowAttributes a{};
        // The frame's present corner is read from the server, so the frame is sized without being
        // moved.
        XGetWindowAttributes(d, c.frame, &a);
        XMoveResizeWindow(d, c.frame, a.x, a.y, static_cast<unsigned>(width + f[0] + f[2]),
                          static_cast<unsigned>(height + f[1] + f[3]));
        XMoveResizeWindow(d, step.client, f[0], f[1], static_cast<unsigned>(width), static_cast<unsigned>(height));
      }
      if (step.last) {
        std::lock_guard<std::mutex> lock(s.mutex);
        ++s.answered;
      }
      // The program's requests that came meanwhile, once the window has no step to come.
      if (std::none_of(s.steps.begin(), s.steps.end(), [&](const State::Step& st) { return st.client == step.client; })) {
        const std::vector<XConfigureRequestEvent> waiting = std::move(c.waiting);
        c.waiting.clear();
        for (const XConfigureRequestEvent& r : waiting) configure(r, c);
      }
      XFlush(d);
    }
    // The requests for a frame that are due (the window may be gone by then).
    for (auto it = s.requests.begin(); it != s.requests.end();) {
      // Entries not yet due are kept. Their times need not be in order, as the delay can be
      // changed between requests.
      if (it->first > now) {
        ++it;
        continue;
      }
      setExtents(it->second, s.normal);
      it = s.requests.erase(it);
      XFlush(d);
    }
    s.pending = s.steps.size();
    if (!XPending(d)) {
      int timeout = s.requests.empty() && !s.holding ? 50 : 10;
      // With steps planned, the wait ends when the first is due, limited to 0 to 50 ms: one due in
      // 7 ms gives 7.
      if (!s.steps.empty())
        timeout = static_cast<int>(std::clamp<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(s.steps.front().due - std::chrono::steady_clock::now()).count(),
            0, 50));
      pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {s.wakeFd[0], POLLIN, 0}};
      poll(fds, s.wakeFd[0] >= 0 ? 2 : 1, timeout);
      if (!XPending(d)) continue;
    }
    // One event is handled for each turn, so steps that fall due are taken between events.
    XEvent ev;
    XNextEvent(d, &ev);
    switch (ev.type) {
      case MapRequest: {
        const ::Window w = ev.xmaprequest.window;
        if (auto it = s.clients.find(w); it != s.clients.end()) {
          // A minimised window its program shows again comes back.
          XMapWindow(d, w);
          if (it->second.iconic) schedule({State::Step{std::chrono::steady_clock::now(), w, 'U', false, false}});
          break;
        }
        manage(w);
        break;
      }
      case ConfigureRequest: {
        const XConfigureRequestEvent& r = ev.xconfigurerequest;
        auto it = s.clients.find(r.window);
        // A window not framed here gets exactly what it asked for, as it would without a manager.
        if (it == s.clients.end()) {
          XWindowChanges ch{r.x, r.y, r.width, r.height, r.border_width, r.above, r.detail};
          XConfigureWindow(d, r.window, static_cast<unsigned>(r.value_mask), &ch);
          break;
        }
        State::Client& c = it->second;
        // The request waits when the window has steps to come, unless the test chose to have
        // requests handled at once.
        if (!s.requestsAtOnce &&
            std::any_of(s.steps.begin(), s.steps.end(), [&](const State::Step& st) { return st.client == r.window; }))
          c.waiting.push_back(r);
        else
          configure(r, c);
        break;
      }
      case ClientMessage: {
        const XClientMessageEvent& m = ev.xclient;
        if (m.message_type == requestExtents) {
          s.requests.emplace_back(std::chrono::steady_clock::now() + std::chrono::milliseconds(s.requestDelayMs.load()),
                                  m.window);
        } else if (m.message_type == activeWindow) {
          auto it = s.clients.find(m.window);
          // Activating a minimised window restores it with its transients; one that is shown is
          // raised and given the keyboard directly.
          if (it != s.clients.end() && it->second.iconic) {
            // Brought back with the windows that belong to it, in the order asked of the manager.
            const auto now = std::chrono::steady_clock::now();
            const int first = s.transientsFirstMs.load();
            std::vector<State::Step> planned;
            const std::vector<::Window> transients = transientsOf(m.window);
            if (first >= 0) {
              // The transients appear first and the last of them gets the keyboard. The owner
              // follows after the set time and would cover them, so they are raised again.
              for (::Window t : transients) planned.push_back(State::Step{now, t, 'U', false, false});
              if (!transients.empty()) planned.push_back(State::Step{now, transients.back(), 'K', false, false});
              planned.push_back(State::Step{now + std::chrono::milliseconds(first), m.window, 'U', false, false});
              for (::Window t : transients)
                planned.push_back(State::Step{now + std::chrono::milliseconds(first), t, 'A', false, false});
            } else {
              planned.push_back(State::Step{now, m.window, 'U', false, false});
              planned.push_back(State::Step{now, m.window, 'K', false, false});
              for (::Window t : transients) planned.push_back(State::Step{now, t, 'U', false, false});
            }
            schedule(planned);
          } else if (it != s.clients.end()) {
            XRaiseWindow(d, it->second.frame);
            XSetInputFocus(d, m.window, RevertToPointerRoot, CurrentTime);
          }
        } else if (m.message_type == changeState && m.data.l[0] == IconicState) {
          // Minimised with the windows that belong to it.
          auto it = s.clients.find(m.window);
          // A second request for a window already minimised is ignored.
          if (it == s.clients.end() || it->second.iconic) break;
          const auto now = std::chrono::steady_clock::now();
          std::vector<State::Step> planned{State::Step{now, m.window, 'I', false, false}};
          for (::Window t : transientsOf(m.window)) planned.push_back(State::Step{now, t, 'I', false, false});
          schedule(planned);
        } else if (m.message_type == moveResize) {
          // A pager's move and size: the frame's corner (north-west gravity) and the window's size, as given.
          auto it = s.clients.find(m.window);
          // A maximised window is not moved or sized by a pager.
          if (it == s.clients.end() || it->second.maximised) break;
          State::Client& c = it->second;
          // Bits 8 to 11 say which of x, y, width and height are given; the others keep their
          // values. WmPeer::MoveResize sets all four.
          const long flags = m.data.l[0];
          if (flags & (1 << 8)) c.x = static_cast<int>(m.data.l[1]);
          if (flags & (1 << 9)) c.y = static_cast<int>(m.data.l[2]);
          if (flags & (1 << 10)) c.width = static_cast<int>(m.data.l[3]);
          if (flags & (1 << 11)) c.height = static_cast<int>(m.data.l[4]);
          place(m.window, c);
        } else if (m.message_type == netState &&
                   (static_cast<Atom>(m.data.l[1]) == maxVert || static_cast<Atom>(m.data.l[1]) == maxHorz)) {
          auto it = s.clients.find(m.window);
          if (it == s.clients.end()) break;
          // The first item is 0 to remove, 1 to add and 2 to toggle, so a toggle on a maximised
          // window restores it.
          const bool maximise = m.data.l[0] == 1 || (m.data.l[0] == 2 && !it->second.maximised);
          std::string script;
          {
            // The script is copied under the lock, since the test may change it while the steps
            // are being planned.
            std::lock_guard<std::mutex> lock(s.mutex);
            script = s.script;
          }
          // Letters and their pauses, from now.
          auto due = std::chrono::steady_clock::now();
          std::vector<State::Step> planned;
          // A number after a letter is the pause in milliseconds before the next one: "S20CE"
          // takes 'S' at once and both 'C' and 'E' 20 ms later.
          for (size_t i = 0; i < script.size();) {
            const char what = script[i++];
            planned.push_back(State::Step{due, m.window, what, maximise, false});
            int pause = 0;
            while (i < script.size() && std::isdigit(static_cast<unsigned char>(script[i]))) pause = pause * 10 + (script[i++] - '0');
            due += std::chrono::milliseconds(pause);
          }
          // An empty script plans nothing, so that request is not counted as answered.
          if (!planned.empty()) planned.back().last = true;
          schedule(planned);
        }
        break;
      }
      case UnmapNotify:
        // A window its program withdrew (the synthetic unmap to the root, or the window unmapped in its
        // frame): the manager lets it go.
        if (s.clients.count(ev.xunmap.window) && (ev.xunmap.send_event || ev.xunmap.event != root)) unmanage(ev.xunmap.window);
        break;
      case DestroyNotify:
        if (auto it = s.clients.find(ev.xdestroywindow.window); it != s.clients.end()) {
          // The window is already gone, so only its frame remains to be removed. Steps planned for
          // it are skipped when they fall due.
          XDestroyWindow(d, it->second.frame);
          s.clients.erase(it);
        }
        break;
      default: break;
    }
    XFlush(d);
  }
}

// ---- ClipboardOwner ------------------------------------------------------------------------------------

struct ClipboardOwner::State {
  ::Window window = 0;
  Atom clipboard = 0, utf8 = 0, targets = 0, incr = 0;
  // Guards the plain fields and also the use of the connection, which the thread and the callers
  // share.
  std::mutex mutex;
  std::string text;
  Mode mode = kServes;
  // 0 turns pieces off; data longer than a positive value is sent in pieces of that size.
  size_t pieceBytes = 0;
  // The number of pieces of a transfer after which the holder stops; a negative value means that
  // it does not stop.
  int stallAfter = -1;
  // Requests left unanswered while the mode is kHung; Recover answers them.
  std::vector<XSelectionRequestEvent> held;
  // A transfer in pieces going on: to whom, into which property, of which type, how far.
  struct Pieces {
    ::Window requestor = 0;
    Atom property = 0, type = 0;
    std::string bytes;
    size_t sent = 0;
    int written = 0;
    bool waiting = false;  // the last piece was taken while the holder stalled
  };
  std::vector<Pieces> transfers;
  // Atomic so that tests can read the counts without taking the lock.
  std::atomic<int> requests{0}, pieces{0}, ended{0};
  std::atomic<unsigned long> lastRequestor{0};
  std::atomic<bool> stop{false};
  std::thread thread;

  // Writes the next piece of a transfer (the empty one last, which ends it).
  enum class Wrote { kStalled, kPiece, kLast };
  Wrote WritePiece(Display* d, Pieces& t) {
    // The requestor has taken the last piece but gets no next one; waiting records that one is
    // owed, for GoOn.
    if (stallAfter >= 0 && t.written >= stallAfter) {
      t.waiting = true;
      return Wrote::kStalled;
    }
    t.waiting = false;
    // With 10 bytes and pieces of 4, the sizes are 4, 4, 2 and 0. The empty one tells the
    // requestor that the data is complete.
    const size_t n = std::min(pieceBytes, t.bytes.size() - t.sent);
    XChangeProperty(d, t.requestor, t.property, t.type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(t.bytes.data() + t.sent), static_cast<int>(n));
    t.sent += n;
    ++t.written;
    ++pieces;
    XFlush(d);
    return n > 0 ? Wrote::kPiece : Wrote::kLast;
  }

  // Answers one request in the manner of the given mode. The caller holds the lock, since the
  // transfers and the connection are used.
  void Answer(Display* d, XSelectionRequestEvent& r, Mode as, const std::string& data) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.requestor = r.requestor;
    reply.selection = r.selection;
    reply.target = r.target;
    reply.time = r.time;
    // Stays so for a type that is not served, which the requestor reads as a refusal.
    reply.property = None;
    const Atom textType = as == kLatin1 ? XA_STRING : utf8;
    const bool serves = as == kServes || as == kLatin1;
    if (r.target == targets) {
      // In a mode that does not serve text, the list offers nothing but itself.
      std::vector<Atom> forms{targets};
      if (serves) forms.push_back(textType);
      XChangeProperty(d, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(forms.data()), static_cast<int>(forms.size()));
      reply.property = r.property;
    } else if (r.target == textType && serves) {
      if (pieceBytes > 0 && data.size() > pieceBytes) {
        // Watched before the size is announced, so the deletion that asks for the first piece is
        // not missed.
        XSelectInput(d, r.requestor, PropertyChangeMask);
        long size = static_cast<long>(data.size());
        XChangeProperty(d, r.requestor, r.property, incr, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&size), 1);
        // The transfer keeps its own copy of the data, so a later Copy does not change what this
        // requestor gets.
        transfers.push_back(Pieces{r.requestor, r.property, textType, data, 0, 0, false});
      } else {
        XChangeProperty(d, r.requestor, r.property, textType, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
      }
      reply.property = r.property;
    }
    XSendEvent(d, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(d);
  }

  // The requestor took a piece (deleted the property): the next one.
  void Taken(Display* d, const XPropertyEvent& p) {
    // Both the window and the property have to match, since one requestor may run several
    // transfers. A deletion leads to one piece at most.
    for (size_t i = 0; i < transfers.size(); ++i) {
      if (transfers[i].requestor != p.window || transfers[i].property != p.atom) continue;
      if (WritePiece(d, transfers[i]) == Wrote::kLast) {
        ++ended;
        transfers.erase(transfers.begin() + static_cast<long>(i));
      }
      return;
    }
  }
};

// Prepares the window and atoms and starts the thread. The clipboard is not claimed until Copy.
ClipboardOwner::ClipboardOwner(const char* display) : display_(XOpenDisplay(display)) {
  if (!display_) return;
  Display* d = D(display_);
  state_ = new State();
  // Never mapped; it serves as the owner of the selection.
  state_->window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  state_->clipboard = XInternAtom(d, "CLIPBOARD", False);
  state_->utf8 = XInternAtom(d, "UTF8_STRING", False);
  state_->targets = XInternAtom(d, "TARGETS", False);
  state_->incr = XInternAtom(d, "INCR", False);
  XSync(d, False);
  // Started last, because the thread uses the state and the connection straight away.
  state_->thread = std::thread([this] { Run(); });
}

ClipboardOwner::~ClipboardOwner() {
  if (!display_) return;
  state_->stop = true;
  // The thread uses the connection and the state, so both are released after it has ended.
  state_->thread.join();
  XCloseDisplay(D(display_));
  delete state_;
}

// Takes the clipboard with this text; the mode decides how later requests are treated. On return
// the server has handled the claim.
void ClipboardOwner::Copy(const std::string& text, Mode mode) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->text = text;
  state_->mode = mode;
  XSetSelectionOwner(D(display_), state_->clipboard, state_->window, CurrentTime);
  XSync(D(display_), False);
}

// Ends a hang: requests held so far are answered with the new text, and later ones are served as
// usual.
void ClipboardOwner::Recover(const std::string& text) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->text = text;
  state_->mode = kServes;
  for (XSelectionRequestEvent& r : state_->held) state_->Answer(D(display_), r, kServes, text);
  state_->held.clear();
  XSync(D(display_), False);
}

void ClipboardOwner::SetPieceBytes(size_t n) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->pieceBytes = n;
}

// Counted for each transfer by itself, including those already under way.
void ClipboardOwner::SetStallAfter(int pieces) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->stallAfter = pieces;
}

// Writes the owed piece of each transfer that stalled. A transfer whose requestor has not yet
// taken its last piece is left to go on by itself.
void ClipboardOwner::GoOn() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->stallAfter = -1;
  Display* d = D(display_);
  for (size_t i = 0; i < state_->transfers.size();) {
    State::Pieces& t = state_->transfers[i];
    if (t.waiting && state_->WritePiece(d, t) == State::Wrote::kLast) {
      ++state_->ended;
      // The next transfer moves into this place, so the index stays.
      state_->transfers.erase(state_->transfers.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
  XSync(d, False);
}

// This and the next three give 0 when the connection failed and there is no state.
int ClipboardOwner::Requests() const { return state_ ? state_->requests.load() : 0; }
int ClipboardOwner::Pieces() const { return state_ ? state_->pieces.load() : 0; }
int ClipboardOwner::TransfersEnded() const { return state_ ? state_->ended.load() : 0; }
unsigned long ClipboardOwner::LastRequestor() const { return state_ ? state_->lastRequestor.load() : 0; }

void ClipboardOwner::Run() {
  Display* d = D(display_);
  while (!state_->stop) {
    pollfd fd{ConnectionNumber(d), POLLIN, 0};
    // Waits without the lock, so callers can get in. The 10 ms limit also matters for events that
    // a caller's XSync has already read into Xlib's queue, which poll would not report.
    poll(&fd, 1, 10);
    std::lock_guard<std::mutex> lock(state_->mutex);
    while (XPending(d)) {
      XEvent ev;
      XNextEvent(d, &ev);
      if (ev.type == PropertyNotify && ev.xproperty.state == PropertyDelete) {
        state_->Taken(d, ev.xproperty);
        continue;
      }
      if (ev.type != SelectionRequest) continue;
      ++state_->requests;
      state_->lastRequestor = ev.xselectionrequest.requestor;
      // No reply at all is sent, not even a refusal, so the requestor waits as it would for a
      // program that hangs.
      if (state_->mode == kHung)
        state_->held.push_back(ev.xselectionrequest);
      else
        state_->Answer(d, ev.xselectionrequest, state_->mode, state_->text);
    }
  }
}

}  // namespace x11peer

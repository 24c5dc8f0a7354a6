// The X11 backend. Each visible top-level window is an X window of the same rectangle: its pixel buffer
// goes to the screen on paint (shared memory when the server offers it), X input goes through the same
// injection path as the headless driver, and the CLIPBOARD selection mirrors the in-process clipboard's
// text. Top-level windows with a caption are framed by the window manager: its title bar, borders and
// buttons stand in for our caption and frame, so the X window shows the window less its frame, and what
// the window manager does (close, minimise, maximise, move, resize) comes back as the messages the windows
// expect. Without a window manager the X window still shows only that part, and nothing draws a caption.
//
// This file is the loop: key translation, the backend class with its units, then waiting, events and
// input, focus, the puts of each turn, the bell, and the backend's registration. The units it dispatches to
// (pixels, windows, the window manager's dialogue, the clipboard, XDND) are in files of their own around
// one shared connection (X11Shared.h); see docs/x11-backend.md.

#include "X11Clipboard.h"
#include "X11Dnd.h"
#include "X11Pixels.h"
#include "X11Shared.h"
#include "X11Windows.h"
#include "X11Wm.h"

namespace x11 {
namespace {


// The character a key symbol stands for, or 0. The legacy Cyrillic symbols (what the Russian layouts
// produce) follow the KOI8 order; the rest of the legacy blocks are not mapped.
uint32_t KeySymToChar(KeySym ks) {
  if ((ks >= 0x20 && ks <= 0x7E) || (ks >= 0xA0 && ks <= 0xFF)) return static_cast<uint32_t>(ks);
  if (ks >= 0x01000100 && ks <= 0x0110FFFF) return static_cast<uint32_t>(ks & 0x00FFFFFF);
  if (ks >= 0x6C0 && ks <= 0x6FF) {
    static const char16_t kKoi[32] = {u'ю', u'а', u'б', u'ц', u'д', u'е', u'ф', u'г', u'х', u'и', u'й',
                                      u'к', u'л', u'м', u'н', u'о', u'п', u'я', u'р', u'с', u'т', u'у',
                                      u'ж', u'в', u'ь', u'ы', u'з', u'ш', u'э', u'щ', u'ч', u'ъ'};
    uint32_t lower = kKoi[(ks - 0x6C0) & 0x1F];
    return ks >= 0x6E0 ? lower - 0x20 : lower;
  }
  if (ks >= 0x6A1 && ks <= 0x6BF && ks != 0x6B0) {
    static const char16_t kOther[15] = {0x452, 0x453, 0x451, 0x454, 0x455, 0x456, 0x457, 0x458,
                                        0x459, 0x45A, 0x45B, 0x45C, 0x491, 0x45E, 0x45F};
    bool upper = ks >= 0x6B1;
    uint32_t lower = kOther[(ks - (upper ? 0x6B1 : 0x6A1))];
    if (!upper) return lower;
    return lower == 0x491 ? 0x490 : lower - 0x50;
  }
  if (ks == 0x6B0) return 0x2116;  // numero sign
  switch (ks) {
    case XK_BackSpace: return 0x08;
    case XK_Tab:
    case XK_ISO_Left_Tab: return 0x09;
    case XK_Return:
    case XK_KP_Enter: return 0x0D;
    case XK_Escape: return 0x1B;
    case XK_KP_Space: return ' ';
    case XK_KP_Multiply: return '*';
    case XK_KP_Add: return '+';
    case XK_KP_Subtract: return '-';
    case XK_KP_Decimal: return '.';
    case XK_KP_Divide: return '/';
    default: break;
  }
  if (ks >= XK_KP_0 && ks <= XK_KP_9) return static_cast<uint32_t>('0' + (ks - XK_KP_0));
  return 0;
}

// Keys that mean the same in every group.
int FunctionKeyVk(KeySym ks) {
  if (ks >= XK_F1 && ks <= XK_F24) return VK_F1 + static_cast<int>(ks - XK_F1);
  if (ks >= XK_KP_0 && ks <= XK_KP_9) return VK_NUMPAD0 + static_cast<int>(ks - XK_KP_0);
  switch (ks) {
    case XK_BackSpace: return VK_BACK;
    case XK_Tab:
    case XK_ISO_Left_Tab: return VK_TAB;
    case XK_Return:
    case XK_KP_Enter: return VK_RETURN;
    case XK_Escape: return VK_ESCAPE;
    case XK_Delete:
    case XK_KP_Delete: return VK_DELETE;
    case XK_Insert:
    case XK_KP_Insert: return VK_INSERT;
    case XK_Home:
    case XK_KP_Home: return VK_HOME;
    case XK_End:
    case XK_KP_End: return VK_END;
    case XK_Prior:
    case XK_KP_Prior: return VK_PRIOR;
    case XK_Next:
    case XK_KP_Next: return VK_NEXT;
    case XK_Left:
    case XK_KP_Left: return VK_LEFT;
    case XK_Right:
    case XK_KP_Right: return VK_RIGHT;
    case XK_Up:
    case XK_KP_Up: return VK_UP;
    case XK_Down:
    case XK_KP_Down: return VK_DOWN;
    case XK_KP_Begin: return VK_CLEAR;
    case XK_Pause:
    case XK_Break: return VK_PAUSE;
    case XK_Print:
    case XK_Sys_Req: return VK_SNAPSHOT;
    case XK_Scroll_Lock: return VK_SCROLL;
    case XK_Num_Lock: return VK_NUMLOCK;
    case XK_Caps_Lock: return VK_CAPITAL;
    case XK_Shift_L: return VK_LSHIFT;
    case XK_Shift_R: return VK_RSHIFT;
    case XK_Control_L: return VK_LCONTROL;
    case XK_Control_R: return VK_RCONTROL;
    case XK_Alt_L:
    case XK_Meta_L: return VK_LMENU;
    case XK_Alt_R:
    case XK_Meta_R:
    case XK_ISO_Level3_Shift: return VK_RMENU;
    case XK_Super_L: return VK_LWIN;
    case XK_Super_R: return VK_RWIN;
    case XK_Menu: return VK_APPS;
    case XK_KP_Multiply: return VK_MULTIPLY;
    case XK_KP_Add: return VK_ADD;
    case XK_KP_Subtract: return VK_SUBTRACT;
    case XK_KP_Decimal: return VK_DECIMAL;
    case XK_KP_Divide: return VK_DIVIDE;
    default: return 0;
  }
}

// Character keys are named by their Latin symbol, wherever the active group puts them (the way the
// platform keeps 'Q' the virtual key of the key that types a Cyrillic short i).
int LatinKeyVk(KeySym ks) {
  if (ks >= XK_a && ks <= XK_z) return 'A' + static_cast<int>(ks - XK_a);
  if (ks >= XK_A && ks <= XK_Z) return static_cast<int>(ks);
  if (ks >= XK_0 && ks <= XK_9) return static_cast<int>(ks);
  switch (ks) {
    case XK_space: return VK_SPACE;
    case XK_minus: return VK_OEM_MINUS;
    case XK_equal: return VK_OEM_PLUS;
    case XK_bracketleft: return VK_OEM_4;
    case XK_bracketright: return VK_OEM_6;
    case XK_semicolon: return VK_OEM_1;
    case XK_apostrophe: return VK_OEM_7;
    case XK_grave: return VK_OEM_3;
    case XK_backslash: return VK_OEM_5;
    case XK_comma: return VK_OEM_COMMA;
    case XK_period: return VK_OEM_PERIOD;
    case XK_slash: return VK_OEM_2;
    case XK_less: return VK_OEM_102;
    default: return 0;
  }
}

bool IsCyrillic(uint32_t cp) { return cp >= 0x400 && cp <= 0x4FF; }

// The character TranslateMessage makes of a key with the given state (the same rules, without Ctrl/Alt).
uint32_t ExpectedChar(int vk, bool shift, bool caps, bool num) {
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return num ? static_cast<uint32_t>('0' + vk - VK_NUMPAD0) : 0;
  switch (vk) {
    case VK_BACK: return 0x08;
    case VK_TAB: return 0x09;
    case VK_RETURN: return 0x0D;
    case VK_ESCAPE: return 0x1B;
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DIVIDE: return '/';
    case VK_DECIMAL: return num ? '.' : 0;
    default: return wd::LayoutChar(vk, shift, caps);
  }
}

class X11Backend final : public winapi::Backend, X11Display::Events {
public:
  X11Backend() { x_.events = this; }
  bool Open(const char* name, bool sharedMemory);
  void Close();

  void ProcessEvents() override;
  void WaitEvents(DWORD timeoutMs) override;
  void Wake() override;
  void TopLevelChanged(HWND hwnd) override { mgr_.TopLevelChanged(hwnd); }
  uint32_t HiddenAt(HWND hwnd, uint64_t* lastInputBefore) override;
  void TopLevelPainted(HWND hwnd, const RECT& rect) override { pix_.TopLevelPainted(hwnd, rect); }
  NativeFrame FrameOf(HWND hwnd, DWORD style, DWORD exStyle) override { return mgr_.FrameOf(hwnd, style, exStyle); }
  void IconChanged(HWND hwnd) override { wins_.IconChanged(hwnd); }
  void CursorChanged(HCURSOR cursor) override { wins_.CursorChanged(cursor); }
  void Beep(UINT type) override;
  void ClipboardChanged() override { clip_.ClipboardChanged(); }
  ForeignClipboard FetchClipboard(std::string& text, const std::function<void()>& meanwhile) override {
    return clip_.FetchClipboard(text, [&] {
      meanwhile();
      Flush(false);
    });
  }
  uint64_t ForeignDropWindowAt(POINT pt) override { return dnd_.ForeignDropWindowAt(pt); }
  DWORD ForeignDragOver(uint64_t window, const IDataObject* data, POINT pt, DWORD keyState, DWORD okEffects) override {
    return dnd_.ForeignDragOver(window, data, pt, keyState, okEffects);
  }
  void ForeignDragLeave(uint64_t window) override { dnd_.ForeignDragLeave(window); }
  DWORD ForeignDrop(uint64_t window, const IDataObject* data) override { return dnd_.ForeignDrop(window, data); }

  void Flush(bool sync);
  bool Settled();
  bool OnGui() const { return x_.OnGuiThread(); }
  bool shm() const { return pix_.shm(); }

private:
  // The units, each on those before it (see docs/x11-backend.md): the connection, the pixels, the windows,
  // the window manager's dialogue; the clipboard, and drag and drop on it. The loop dispatches to them.
  X11Display x_;
  X11Pixels pix_{x_};
  X11Windows wins_{x_, pix_};
  X11Wm mgr_{x_, pix_, wins_};
  X11Clipboard clip_{x_};
  X11Dnd dnd_{x_, clip_};

  void HandleEvent(XEvent& ev) override { Handle(ev); }
  void Handle(XEvent& ev);
  void HandleKey(XKeyEvent& ev, bool down);
  void ReleaseKeysUpMeanwhile();
  void ReleaseHeldKeys(const XButtonEvent* before = nullptr);
  void SettleHeldKeys();
  bool KeyBefore(const XKeyEvent& k, const XButtonEvent& b) const;
  // `inOrder`: taken in with the events, every event sent before it handled; else taken out of the queue
  // ahead of them, `inputBefore` the time of the last input before it in the stream.
  void TakeHiddenStamp(Time time, bool inOrder, Time inputBefore);
  void SyncActivation();
  // The program's active window is one of its own that the server has not been asked to give the keyboard
  // yet (it waits to be mapped, or to be viewable): what the server says of the focus until then is older.
  bool ActivationAhead();
  // The active window is the one of ours the server gives the keyboard to, or none.
  void FollowInputFocus();
  // The window of ours that keeps `h` disabled (the modal dialog, or the message box over it) comes to the
  // front and takes the keyboard; `time`: of the user's request that asked it (0: not known).
  void BringModalForward(HWND h, Time time);
  XErrorHandler oldHandler_ = nullptr;

  int pipe_[2] = {-1, -1};
  std::mutex wakeMutex_;
  std::condition_variable wakeCv_;
  uint64_t wakeGen_ = 0;
  bool focusMoved_ = false;  // the server told of a change of the keyboard focus (see FollowInputFocus)
  std::unordered_map<unsigned, int> pressedVk_;  // X key code -> the virtual key its press injected
  // Keys that were down when another client (the window manager, for its own key bindings) took the
  // keyboard: the key pressed with them went there, so their release is no key of ours (see HandleKey).
  std::unordered_set<unsigned> grabbedKeys_;
  // Keys made while a button was down that we have not seen pressed: the window manager holds that press
  // (it focuses and raises on it) and replays it later, and holds the next click's press again until it
  // has replayed the first one, while the keys typed after both came at once. The keys wait until the
  // server has no press for us left behind them (see SettleHeldKeys), and each goes in its place among the
  // clicks.
  std::vector<XKeyEvent> heldKeys_;
  std::chrono::steady_clock::time_point heldSince_;
  unsigned buttonsDown_ = 0;
  unsigned awaitedButtons_ = 0;  // the buttons the held keys' state shows down, whose press has not come
  // Where the keys typed after the last press were made, as far as known (see KeyBefore).
  int clickX_ = 0, clickY_ = 0;
};

X11Backend* gX11 = nullptr;

bool X11Backend::Open(const char* name, bool sharedMemory) {
  x_.dpy_ = XOpenDisplay(name);
  if (!x_.dpy_) return false;
  x_.screen_ = DefaultScreen(x_.dpy_);
  x_.root_ = RootWindow(x_.dpy_, x_.screen_);
  x_.visual_ = DefaultVisual(x_.dpy_, x_.screen_);
  x_.depth_ = DefaultDepth(x_.dpy_, x_.screen_);
  if (x_.visual_->c_class != TrueColor || (x_.depth_ != 24 && x_.depth_ != 32)) {
    XCloseDisplay(x_.dpy_);
    x_.dpy_ = nullptr;
    return false;
  }
  x_.direct_ = x_.visual_->red_mask == 0xFF0000 && x_.visual_->green_mask == 0xFF00 && x_.visual_->blue_mask == 0xFF &&
            ImageByteOrder(x_.dpy_) == LSBFirst;
  x_.gui_ = std::this_thread::get_id();
  oldHandler_ = XSetErrorHandler(IgnoreXError);
  gDisplayLost = gDisplayLostTold = false;
  XSetIOErrorHandler(NoteLostDisplay);
  XSetIOErrorExitHandler(x_.dpy_, StayAfterLostDisplay, nullptr);
  x_.gc_ = XCreateGC(x_.dpy_, x_.root_, 0, nullptr);
  XSetWindowAttributes a{};
  a.event_mask = PropertyChangeMask;
  x_.hidden_ = XCreateWindow(x_.dpy_, x_.root_, -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent, CWEventMask, &a);

  // Every atom the backend uses, interned in one request: one at a time, each was a round trip to the server
  // (some sixty at every start, each waiting for the server to be scheduled on a busy machine).
  const struct {
    const char* name;
    Atom* atom;
  } named[] = {
      {"CLIPBOARD", &x_.aClipboard_},
      {"TARGETS", &x_.aTargets_},
      {"UTF8_STRING", &x_.aUtf8_},
      {"TEXT", &x_.aText_},
      {"INCR", &x_.aIncr_},
      {"WM_PROTOCOLS", &x_.aProtocols_},
      {"WM_DELETE_WINDOW", &x_.aDelete_},
      {"_NET_WM_NAME", &x_.aNetName_},
      {"_MOTIF_WM_HINTS", &x_.aMotif_},
      {"_NET_WM_WINDOW_TYPE", &x_.aType_},
      {"_NET_WM_WINDOW_TYPE_NORMAL", &x_.aTypeNormal_},
      {"_NET_WM_WINDOW_TYPE_DIALOG", &x_.aTypeDialog_},
      {"_NET_WM_WINDOW_TYPE_UTILITY", &x_.aTypeUtility_},
      {"_NET_WM_WINDOW_TYPE_POPUP_MENU", &x_.aTypePopup_},
      {"_NET_WM_WINDOW_OPACITY", &x_.aOpacity_},
      {"_NET_WORKAREA", &x_.aWorkArea_},
      {"_NET_SUPPORTING_WM_CHECK", &x_.aWmCheck_},
      {"_NET_FRAME_EXTENTS", &x_.aFrameExtents_},
      {"_NET_REQUEST_FRAME_EXTENTS", &x_.aRequestExtents_},
      {"_NET_WM_STATE", &x_.aNetState_},
      {"_NET_WM_STATE_MAXIMIZED_VERT", &x_.aMaxVert_},
      {"_NET_WM_STATE_MAXIMIZED_HORZ", &x_.aMaxHorz_},
      {"_NET_WM_STATE_HIDDEN", &x_.aHidden_},
      {"WM_STATE", &x_.aWmState_},
      {"_NET_WM_PID", &x_.aPid_},
      {"_NET_WM_ICON", &x_.aNetIcon_},
      {"_NET_ACTIVE_WINDOW", &x_.aActiveWindow_},
      {"VORN_TIMESTAMP", &x_.aTimestamp_},
      {"VORN_HIDDEN_AT", &x_.aHiddenAt_},
      {"_NET_WM_SYNC_REQUEST", &x_.aSyncRequest_},
      {"_NET_WM_SYNC_REQUEST_COUNTER", &x_.aSyncCounter_},
      {"XdndAware", &x_.aXdndAware_},
      {"XdndEnter", &x_.aXdndEnter_},
      {"XdndPosition", &x_.aXdndPosition_},
      {"XdndStatus", &x_.aXdndStatus_},
      {"XdndLeave", &x_.aXdndLeave_},
      {"XdndDrop", &x_.aXdndDrop_},
      {"XdndFinished", &x_.aXdndFinished_},
      {"XdndSelection", &x_.aXdndSelection_},
      {"XdndTypeList", &x_.aXdndTypeList_},
      {"XdndActionCopy", &x_.aXdndCopy_},
      {"XdndActionMove", &x_.aXdndMove_},
      {"XdndActionLink", &x_.aXdndLink_},
      {"XdndActionAsk", &x_.aXdndAsk_},
      {"XdndActionList", &x_.aXdndActionList_},
      {"XdndActionDescription", &x_.aXdndActionDescription_},
      {"XdndProxy", &x_.aXdndProxy_},
      {CFSTR_URILIST, &x_.aUriList_},
      {"x-special/gnome-copied-files", &x_.aGnomeFiles_},
  };
  std::vector<std::string> names;
  for (const auto& n : named) names.push_back(n.name);
  const std::vector<std::string> clipNames = X11Clipboard::AtomNames(), dndNames = X11Dnd::AtomNames();
  names.insert(names.end(), clipNames.begin(), clipNames.end());
  names.insert(names.end(), dndNames.begin(), dndNames.end());
  std::vector<char*> namePointers;
  for (std::string& n : names) namePointers.push_back(n.data());
  std::vector<Atom> atoms(names.size(), None);
  XInternAtoms(x_.dpy_, namePointers.data(), static_cast<int>(namePointers.size()), False, atoms.data());
  size_t next = 0;
  for (const auto& n : named) *n.atom = atoms[next++];
  clip_.Open(&atoms[next]);
  dnd_.Open(&atoms[next + clipNames.size()]);
  char host[256] = {};
  x_.hostName_ = gethostname(host, sizeof host - 1) == 0 ? std::string(host) : std::string();

  int xkbMajor = XkbMajorVersion, xkbMinor = XkbMinorVersion;
  XkbLibraryVersion(&xkbMajor, &xkbMinor);
  int opcode = 0, event = 0, error = 0;
  XkbQueryExtension(x_.dpy_, &opcode, &event, &error, &xkbMajor, &xkbMinor);
  int shapeEvent = 0, shapeError = 0;
  x_.shape_ = XShapeQueryExtension(x_.dpy_, &shapeEvent, &shapeError);
  int syncEvent = 0, syncError = 0, syncMajor = 0, syncMinor = 0;
  x_.sync_ = XSyncQueryExtension(x_.dpy_, &syncEvent, &syncError) && XSyncInitialize(x_.dpy_, &syncMajor, &syncMinor);
  Bool supported = False;
  XkbSetDetectableAutoRepeat(x_.dpy_, True, &supported);  // held keys repeat as presses, as on the platform

  pix_.Open(sharedMemory);

  if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
    pipe_[0] = pipe_[1] = -1;
  }
  wins_.OpenCursor();
  // The system colours, brushes and metrics start from their defaults once per process (the headless
  // driver resets them per test); without this a program on X would paint with zero colours.
  static bool systemValuesSet = false;
  if (!systemValuesSet) {
    winapi::detail::ResetSystemValues();
    systemValuesSet = true;
  }
  winapi::SetBackend(this, DisplayWidth(x_.dpy_, x_.screen_), DisplayHeight(x_.dpy_, x_.screen_));
  winapi::InstallMainLoopServices(true);
  // the screen's size and the desktop's work area follow the server
  XSelectInput(x_.dpy_, x_.root_, StructureNotifyMask | PropertyChangeMask);
  mgr_.Open();
  mgr_.ReadWorkArea();
  XFlush(x_.dpy_);
  return true;
}

void X11Backend::Close() {
  if (!x_.dpy_) return;
  winapi::InstallMainLoopServices(false);
  winapi::SetBackend(nullptr, 0, 0);  // destroys our windows while we still listen
  wd::ResetClipboard();                // the text it held left with the selection
  for (auto& [h, n] : x_.natives_) {
    if (n.xwin) XDestroyWindow(x_.dpy_, n.xwin);
    if (n.syncCounter) XSyncDestroyCounter(x_.dpy_, n.syncCounter);
    if (n.restorePicture) XFreePixmap(x_.dpy_, n.restorePicture);
    if (n.restoreGround) XFreePixmap(x_.dpy_, n.restoreGround);
  }
  x_.natives_.clear();
  pix_.Close();
  wins_.Close();
  XDestroyWindow(x_.dpy_, x_.hidden_);
  XFreeGC(x_.dpy_, x_.gc_);
  XCloseDisplay(x_.dpy_);
  XSetErrorHandler(oldHandler_);
  x_.dpy_ = nullptr;
  for (int& fd : pipe_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  pressedVk_.clear();
  grabbedKeys_.clear();
  heldKeys_.clear();
  buttonsDown_ = 0;
  awaitedButtons_ = 0;
  x_.lastActive_ = nullptr;
  mgr_.Close();
  clip_.Close();
  dnd_.Close();
}


// ---- waiting -------------------------------------------------------------------------------------------

void X11Backend::Wake() {
  {
    std::lock_guard<std::mutex> lock(wakeMutex_);
    ++wakeGen_;
  }
  wakeCv_.notify_all();
  if (pipe_[1] >= 0) {
    char b = 1;
    ssize_t r = write(pipe_[1], &b, 1);  // a full pipe already wakes the reader
    (void)r;
  }
}

void X11Backend::WaitEvents(DWORD timeoutMs) {
  if (!x_.OnGuiThread()) {
    std::unique_lock<std::mutex> lock(wakeMutex_);
    uint64_t gen = wakeGen_;
    auto woken = [&] { return wakeGen_ != gen; };
    // Bounded as every wait of the backend (see kWaitMost): its caller looks at its queue and waits again.
    wakeCv_.wait_for(lock, std::chrono::milliseconds(std::min<DWORD>(timeoutMs, kWaitMost)), woken);
    return;
  }
  Flush(false);
  if (!gDisplayLost && XPending(x_.dpy_)) return;
  if (gDisplayLost && !gDisplayLostTold) return;  // ProcessEvents tells the program first
  if (!gDisplayLost) pix_.PrepareWhenQuiet(timeoutMs);
  pollfd fds[2] = {{ConnectionNumber(x_.dpy_), POLLIN, 0}, {pipe_[0], POLLIN, 0}};
  // A drop's transfer going on is given up at its limit even when nothing else happens.
  if (dnd_.Converting()) timeoutMs = std::min(timeoutMs, dnd_.StalledDropWait());
  // Held damage goes out at its limit even when the loop does not paint meanwhile (see Flush), and the
  // manager's reports that wait for a window's picture are taken in soon (see TakeWmReports).
  for (const auto& [h, n] : x_.natives_) {
    if ((n.dirty && n.held) || n.mapDue || n.syncWanted) timeoutMs = std::min<DWORD>(timeoutMs, 50);
    if (n.reportedExtents || n.reportedState || n.reportedArea) timeoutMs = std::min<DWORD>(timeoutMs, 5);
  }
  // No timer due (INFINITE) is a wait of the longest the backend waits at once: the loop looks at the
  // connection again then, so that nothing that reached Xlib's queue unseen waits for the next event.
  int timeout = static_cast<int>(std::min<DWORD>(timeoutMs, kWaitMost));
  if (!heldKeys_.empty()) timeout = std::min(timeout, 50);  // to look at the pointer again
  // A round trip since the look above (the preparation's) read what the server sent meanwhile into
  // Xlib's queue, where the connection's socket no longer shows it: a key typed then would wait there for
  // the next event of any kind, for good when none comes.
  if (!gDisplayLost && XEventsQueued(x_.dpy_, QueuedAlready) > 0) return;
  // A lost connection has nothing more to say: only the wakes of other threads and the timeout count.
  if (gDisplayLost)
    PollFor(fds + 1, pipe_[0] >= 0 ? 1 : 0, timeout);
  else
    PollFor(fds, pipe_[0] >= 0 ? 2 : 1, timeout);
  if (pipe_[0] >= 0) {
    char buf[64];
    while (read(pipe_[0], buf, sizeof buf) > 0) {
    }
  }
}


// ---- events --------------------------------------------------------------------------------------------

void X11Backend::ProcessEvents() {
  if (!x_.dpy_ || !x_.OnGuiThread() || x_.inEvents_) return;
  if (gDisplayLost) {
    if (!gDisplayLostTold) {
      gDisplayLostTold = true;
      if (gDisplayLostHandler) gDisplayLostHandler();
    }
    return;
  }
  x_.inEvents_ = true;
  // titles change through SetWindowText, which does not tell the backend
  for (auto& [h, n] : x_.natives_) {
    wd::Window* w = wd::FindWindowObj(h);
    if (w && n.xwin && w->text != n.title) wins_.SetTitle(n, w->text);
  }
  SyncActivation();
  if (XPending(x_.dpy_)) x_.lastBusy_ = Now();
  while (XPending(x_.dpy_)) {
    XEvent ev;
    XNextEvent(x_.dpy_, &ev);
    Handle(ev);
  }
  dnd_.EndStalledDrop();
  if (!gDisplayLost) SettleHeldKeys();
  if (!gDisplayLost && mgr_.WmReportsPending()) {
    // The manager sends what goes with one change of a window (its state, its frame, its geometry) as a
    // burst, which may come in two reads: a round trip brings the rest in before they are taken in.
    for (int round = 0; round < 4 && mgr_.ReportsNew(); ++round) {
      mgr_.ClearReportsNew();
      XSync(x_.dpy_, False);
      if (!XPending(x_.dpy_)) break;
      while (XPending(x_.dpy_)) {
        XEvent ev;
        XNextEvent(x_.dpy_, &ev);
        Handle(ev);
      }
    }
    mgr_.TakeWmReports();
  }
  // A close the manager asked goes after what it reported before it: a window maximised and closed at
  // once closes maximised (and keeps that state), however long the maximise's geometry took to come.
  for (auto& [h, n] : x_.natives_)
    if (n.closeAsked && !n.reportedExtents && !n.reportedState && !n.reportedArea) {
      n.closeAsked = false;
      PostMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
  if (focusMoved_ && !gDisplayLost) {
    focusMoved_ = false;
    FollowInputFocus();
  }
  Flush(false);
  x_.inEvents_ = false;
}

void X11Backend::Handle(XEvent& ev) {
  if (ev.type == SelectionRequest) {
    if (ev.xselectionrequest.selection == x_.aXdndSelection_) return dnd_.ServeDrag(ev.xselectionrequest);
    return clip_.ServeClipboard(ev.xselectionrequest);
  }
  if (ev.type == SelectionNotify) {
    if (ev.xselection.selection == x_.aXdndSelection_) return dnd_.ReceiveDrop(ev.xselection);
    return clip_.ReceiveClipboard(ev.xselection);
  }
  if (ev.type == ClientMessage && dnd_.IsXdndMessage(ev.xclient.message_type)) return dnd_.HandleXdnd(ev.xclient);
  if (ev.type == PropertyNotify && clip_.IsClipboardTransfer(ev.xproperty)) return clip_.ClipboardPropertyChanged(ev.xproperty);
  if (ev.type == PropertyNotify && dnd_.IsXdndTransfer(ev.xproperty)) return dnd_.XdndPropertyChanged(ev.xproperty);
  if (ev.type == MotionNotify) x_.lastTime_ = ev.xmotion.time;
  if (ev.type == ButtonPress || ev.type == ButtonRelease) x_.lastTime_ = ev.xbutton.time;
  if (ev.type == KeyPress || ev.type == KeyRelease) x_.lastTime_ = ev.xkey.time;
  // The input takes its place by the server's time: a click the window manager held and replayed comes
  // after the keys typed behind it, and goes before them (see SetInputDeviceTime).
  const bool input = ev.type == MotionNotify || ev.type == ButtonPress || ev.type == ButtonRelease ||
                     ev.type == KeyPress || ev.type == KeyRelease;
  wd::SetInputDeviceTime(input ? static_cast<uint32_t>(x_.lastTime_) : 0);
  if (ev.type == SelectionClear) {
    clip_.SelectionCleared(ev.xselectionclear);
    return;
  }
  if (ev.type == MappingNotify) {
    XRefreshKeyboardMapping(&ev.xmapping);
    return;
  }
  if (ev.type == PropertyNotify && ev.xproperty.window == x_.hidden_ && ev.xproperty.atom == x_.aHiddenAt_) {
    TakeHiddenStamp(ev.xproperty.time, true, x_.lastTime_);
    return;
  }
  if (ev.type == PropertyNotify && ev.xproperty.atom == x_.aFrameExtents_ && mgr_.IsLateProbe(ev.xproperty.window)) {
    mgr_.TakeLateProbe(ev.xproperty.window);
    return;
  }
  if (ev.xany.window == x_.root_) {
    if (ev.type == PropertyNotify && ev.xproperty.atom == x_.aWorkArea_) {
      mgr_.ReadWorkArea();
    } else if (ev.type == PropertyNotify && ev.xproperty.atom == x_.aWmCheck_) {
      mgr_.WmChanged();
    } else if (ev.type == ConfigureNotify &&
               (ev.xconfigure.width != wd::ScreenWidth() || ev.xconfigure.height != wd::ScreenHeight())) {
      wd::ResizeScreen(ev.xconfigure.width, ev.xconfigure.height);
      mgr_.ReadWorkArea();
    }
    return;
  }
  HWND h = x_.FindHwnd(ev.xany.window);
  if (!h) return;
  Native& n = x_.natives_[h];
  switch (ev.type) {
    case Expose: {
      // The server has shown the first picture: the part a window grows by later is filled with the colour
      // of its buffer's unpainted parts again (or a maximised window's restore with its normal picture), not
      // with the picture tiled.
      if (n.pictureBackground) {
        n.pictureBackground = false;
        if (wd::Window* w = wd::FindWindowObj(h)) pix_.SetRestingBackground(n, w);
      }
      if (n.restorePicture && n.restoreBackground && n.reportedArea &&
          (n.reported.right - n.reported.left != n.area.right - n.area.left ||
           n.reported.bottom - n.reported.top != n.area.bottom - n.area.top)) {
        const RECT part{ev.xexpose.x, ev.xexpose.y, ev.xexpose.x + ev.xexpose.width, ev.xexpose.y + ev.xexpose.height};
        if (n.exposedLater)
          Union(&n.exposedRect, part);
        else
          n.exposedRect = part;
        n.exposedLater = true;
        break;
      }
      int x = ev.xexpose.x + n.shown.x, y = ev.xexpose.y + n.shown.y;
      pix_.TopLevelPainted(h, RECT{x, y, x + ev.xexpose.width, y + ev.xexpose.height});
      break;
    }
    case MapNotify:
      n.viewable = true;
      // A window manager takes a window as another's dialog only while that other is one it manages: a
      // window given this one as its owner before it was on the screen says so again now.
      for (auto& [owned, on] : x_.natives_)
        if (owned != h && on.xwin && n.xwin && on.transientFor == n.xwin) XSetTransientForHint(x_.dpy_, on.xwin, n.xwin);
      x_.lastActive_ = nullptr;  // hand the keyboard to the active window now that it can take it
      SyncActivation();
      break;
    case UnmapNotify:
      n.viewable = false;
      // Shown again (an icon brought back), a maximised window shows the plain colour until it is exposed,
      // not its normal picture.
      if (wd::Window* w = wd::FindWindowObj(h); w && n.restoreBackground && !n.pictureBackground) {
        XSetWindowBackground(x_.dpy_, n.xwin, x_.NativePixel(wd::UnpaintedPixel(w)));
        n.pictureBackground = true;
      }
      break;
    case ReparentNotify: n.reparented = ev.xreparent.parent != x_.root_; break;
    case ConfigureNotify: {
      // Only the latest geometry counts: a burst of them (a size dragged by the frame) is laid out once, and
      // the picture of that size is the next one the window shows. Before the manager framed the window its
      // reports are read in their order (see HandleConfigure). Each is noted on the way (Native::sizes): a
      // size given just before a maximise is the normal one the window goes back to.
      XEvent later;
      while ((n.reparented || !x_.ManagedByWm(n)) && XCheckTypedWindowEvent(x_.dpy_, ev.xany.window, ConfigureNotify, &later)) {
        mgr_.HandleConfigure(h, n, ev.xconfigure);
        ev = later;
      }
      mgr_.HandleConfigure(h, n, ev.xconfigure);
      break;
    }
    case PropertyNotify: mgr_.HandleProperty(h, n, ev.xproperty); break;
    case ClientMessage:
      // The window manager's close button (or any close request) is the close of the system menu; a
      // disabled window (under a modal dialog) does not close, as its own button would not, and the dialog
      // that keeps it open comes to the front with the keyboard, to show why.
      if (ev.xclient.message_type == x_.aProtocols_ && static_cast<Atom>(ev.xclient.data.l[0]) == x_.aSyncRequest_) {
        // The manager is about to size the window: it waits for this value until the picture of the size is
        // on the screen (see GiveSyncValues).
        n.syncWanted = true;
        n.syncConfigured = false;
        n.syncValue = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(ev.xclient.data.l[3])) << 32) |
                                           static_cast<uint32_t>(ev.xclient.data.l[2]));
        n.syncSince = Now();
        break;
      }
      if (ev.xclient.message_type == x_.aProtocols_ && static_cast<Atom>(ev.xclient.data.l[0]) == x_.aDelete_) {
        if (IsWindowEnabled(h))
          n.closeAsked = true;
        else
          BringModalForward(h, static_cast<Time>(ev.xclient.data.l[1]));
      }
      break;
    case FocusIn:
      // The keyboard came back (from a grab, or from another client's window: a window manager's own, as
      // it hands the keyboard on after a dialog closed on a key's press): a key let go meanwhile sent its
      // release there.
      if (ev.xfocus.mode != NotifyGrab) ReleaseKeysUpMeanwhile();
      // Whatever its kind, what the server says of the focus is taken in once the events are read (see
      // FollowInputFocus); the window that takes the keyboard is active at once, for the keys that follow.
      focusMoved_ = true;
      if (ev.xfocus.detail == NotifyPointer || ev.xfocus.detail == NotifyInferior) break;
      // The program made another window of its own active since, which is not on the screen yet (a dialog
      // opened by a click, whose focus event comes late on a busy machine): the focus is given to that
      // window once it is, and this older report takes nothing from it.
      if (ActivationAhead()) break;
      if (GetActiveWindow() != h && IsWindowEnabled(h)) SetActiveWindow(h);
      x_.lastActive_ = GetActiveWindow();
      break;
    case FocusOut:
      // Another client took the keyboard for a key pressed with the ones held now (the window manager's
      // Alt+F4): the chord was its, and the held keys' releases are not ours to deliver.
      if (ev.xfocus.mode == NotifyGrab)
        for (const auto& pressed : pressedVk_) grabbedKeys_.insert(pressed.first);
      focusMoved_ = true;
      break;
    case MotionNotify: wd::InjectMouseMove(ev.xmotion.x_root, ev.xmotion.y_root); break;
    case EnterNotify:
    case LeaveNotify:
      // The pointer crossed the window's edge: where it is now (over another program's window, the desktop,
      // the frame, or a window of ours) counts from now on, not from its next move over one of ours.
      if (ev.xcrossing.detail != NotifyInferior) wd::InjectMouseMove(ev.xcrossing.x_root, ev.xcrossing.y_root);
      break;
    case ButtonPress:
    case ButtonRelease: {
      bool down = ev.type == ButtonPress;
      const unsigned mask = ev.xbutton.button == Button1   ? Button1Mask
                            : ev.xbutton.button == Button2 ? Button2Mask
                            : ev.xbutton.button == Button3 ? Button3Mask
                                                           : 0;
      buttonsDown_ = down ? buttonsDown_ | mask : buttonsDown_ & ~mask;
      const bool awaited = down && (awaitedButtons_ & mask);
      if (awaited)
        awaitedButtons_ = 0;  // the press the held keys waited for: their state shows they came after it
      else if (!heldKeys_.empty())
        ReleaseHeldKeys(&ev.xbutton);  // those made before this one go first
      int x = ev.xbutton.x_root, y = ev.xbutton.y_root;
      if (down) {
        // A press the window manager held has the place it was made at; one the server kept queued behind
        // it comes with the pointer's place of the moment it is delivered (the pointer may have gone on to
        // the next click meanwhile). Keys typed after it in the same millisecond show where it was made.
        if (!awaited && !heldKeys_.empty() && heldKeys_.front().time == ev.xbutton.time) {
          x = heldKeys_.front().x_root;
          y = heldKeys_.front().y_root;
        }
        clickX_ = x;
        clickY_ = y;
      }
      wd::InjectMouseMove(x, y);
      switch (ev.xbutton.button) {
        case Button1: wd::InjectMouseButton(VK_LBUTTON, down); break;
        case Button2: wd::InjectMouseButton(VK_MBUTTON, down); break;
        case Button3: wd::InjectMouseButton(VK_RBUTTON, down); break;
        case Button4:
          if (down) wd::InjectWheel(WHEEL_DELTA, false);
          break;
        case Button5:
          if (down) wd::InjectWheel(-WHEEL_DELTA, false);
          break;
        case 6:
          if (down) wd::InjectWheel(-WHEEL_DELTA, true);
          break;
        case 7:
          if (down) wd::InjectWheel(WHEEL_DELTA, true);
          break;
        default: break;
      }
      break;
    }
    case KeyPress:
    case KeyRelease: {
      const unsigned buttons = ev.xkey.state & (Button1Mask | Button2Mask | Button3Mask);
      if (!heldKeys_.empty() || (buttons & ~buttonsDown_)) {
        if (heldKeys_.empty()) {
          heldSince_ = Now();
          awaitedButtons_ = buttons & ~buttonsDown_;
        }
        heldKeys_.push_back(ev.xkey);
        break;
      }
      HandleKey(ev.xkey, ev.type == KeyPress);
      break;
    }
    default: break;
  }
}

// Whether a held key was made before the button event: by the server's times, which count milliseconds, so
// that clicks and the keys between them sent at once by a program share one. On such a tie with a press,
// the keys made where the pointer was for the click before it (the pointer moves for a click elsewhere)
// were typed before it; a key made elsewhere came after the move to it.
bool X11Backend::KeyBefore(const XKeyEvent& k, const XButtonEvent& b) const {
  const auto d = static_cast<int32_t>(static_cast<uint32_t>(k.time) - static_cast<uint32_t>(b.time));
  if (d != 0) return d < 0;
  return b.type == ButtonPress && k.x_root == clickX_ && k.y_root == clickY_;
}

// The held keys go (those made before `before` only, when given), in their order.
void X11Backend::ReleaseHeldKeys(const XButtonEvent* before) {
  size_t n = 0;
  while (n < heldKeys_.size() && (!before || KeyBefore(heldKeys_[n], *before))) ++n;
  if (n == 0) return;
  std::vector<XKeyEvent> keys(heldKeys_.begin(), heldKeys_.begin() + static_cast<std::ptrdiff_t>(n));
  heldKeys_.erase(heldKeys_.begin(), heldKeys_.begin() + static_cast<std::ptrdiff_t>(n));
  if (heldKeys_.empty()) awaitedButtons_ = 0;
  for (XKeyEvent& k : keys) {
    wd::SetInputDeviceTime(static_cast<uint32_t>(k.time));
    HandleKey(k, k.type == KeyPress);
  }
  wd::SetInputDeviceTime(before ? static_cast<uint32_t>(before->time) : 0);
}

// Once everything the server sent is handled, the held keys go unless a press is still held for us: the
// pointer shows a button down that we have not seen pressed (the window manager has it, to replay it). A
// round trip makes sure that the events sent before the answer are read and handled first. A press that
// another client keeps for good (a click on the frame, a drag of the window) holds them no longer than
// the button stays down, and two seconds at most.
void X11Backend::SettleHeldKeys() {
  while (!heldKeys_.empty()) {
    if (Now() - heldSince_ > std::chrono::seconds(2)) {
      ReleaseHeldKeys();
      return;
    }
    ::Window rootAt = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(x_.dpy_, x_.root_, &rootAt, &child, &rx, &ry, &wx, &wy, &mask);
    if (XPending(x_.dpy_)) {
      while (XPending(x_.dpy_)) {
        XEvent ev;
        XNextEvent(x_.dpy_, &ev);
        Handle(ev);
      }
      continue;
    }
    if (mask & (Button1Mask | Button2Mask | Button3Mask) & ~buttonsDown_) return;  // its press is coming
    ReleaseHeldKeys();
  }
}

void X11Backend::HandleKey(XKeyEvent& ev, bool down) {
  // A key held through another client's grab: its release only sets the key state (Alt let go after the
  // window manager's Alt+F4 is no "Alt alone" that opens the menus), in its place among the keys.
  const bool grabbed = grabbedKeys_.erase(ev.keycode) != 0;
  if (!down) {
    auto it = pressedVk_.find(ev.keycode);
    if (it == pressedVk_.end()) return;
    int vk = it->second;
    pressedVk_.erase(it);
    wd::InjectKey(vk, false, grabbed);
    return;
  }
  unsigned int consumed = 0;
  KeySym ks = NoSymbol;
  XkbLookupKeySym(x_.dpy_, static_cast<KeyCode>(ev.keycode), ev.state, &consumed, &ks);
  int vk = FunctionKeyVk(ks);
  uint32_t ch = KeySymToChar(ks);
  if (!vk) {
    vk = LatinKeyVk(XkbKeycodeToKeysym(x_.dpy_, static_cast<KeyCode>(ev.keycode), 0, 0));
    if (!vk && ev.keycode >= 8) vk = wd::LayoutVkFromScan(ev.keycode - 8);  // no Latin group: by position
    // keep our layout on the script the server types, so TranslateMessage agrees with it
    if (IsCyrillic(ch) && wd::ActiveLayout() != HKL_RU) ActivateKeyboardLayout(HKL_RU, 0);
    if (((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')) && wd::ActiveLayout() != HKL_US)
      ActivateKeyboardLayout(HKL_US, 0);
  }
  const BYTE* keys = wd::AsyncKeyState();
  bool ctrl = keys[VK_CONTROL] & 0x80, alt = keys[VK_MENU] & 0x80;
  bool shift = keys[VK_SHIFT] & 0x80, caps = keys[VK_CAPITAL] & 0x01, num = keys[VK_NUMLOCK] & 0x01;
  if (vk && (ctrl || alt || !ch || ExpectedChar(vk, shift, caps, num) == ch)) {
    wd::InjectKey(vk, true);
  } else if (ch) {
    // a character our layouts do not make from this key: the key travels as a packet with its character
    vk = VK_PACKET;
    wd::InjectKey(vk, true);
    wd::InjectChar(ch);
  } else {
    return;
  }
  pressedVk_[ev.keycode] = vk;
}

// The keyboard came back from another client's grab or window: a key let go meanwhile sent its release
// there. The key state learns it quietly (no window saw the key that went with it).
void X11Backend::ReleaseKeysUpMeanwhile() {
  char keys[32] = {};
  XQueryKeymap(x_.dpy_, keys);
  for (auto it = pressedVk_.begin(); it != pressedVk_.end();) {
    const unsigned code = it->first;
    if (code < 256 && (keys[code / 8] & (1 << (code % 8)))) {
      ++it;
      continue;
    }
    wd::InjectKey(it->second, false, true);
    grabbedKeys_.erase(code);
    it = pressedVk_.erase(it);
  }
}

// The server stamps times in milliseconds: the keys typed just before the hide, the hide and the keys
// typed once another window had the keyboard may all bear one. The stream of events tells them apart: the
// server sends the stamp after every input it handled before the hide and before any it handles after.
// Taken in with the events, the input queued until then is what came before the hide. Taken out of the
// queue ahead of the events before it (or with keys still held back for a click to come), the
// millisecond goes by the last input before the stamp: of an earlier one, whatever bears the stamp's
// came after the hide; of the stamp's own, all of it goes as made before.
void X11Backend::TakeHiddenStamp(Time time, bool inOrder, Time inputBefore) {
  if (x_.hideStamps_.empty()) return;
  const HWND h = x_.hideStamps_.front();
  x_.hideStamps_.pop_front();
  auto it = x_.natives_.find(h);
  if (it == x_.natives_.end()) return;
  it->second.hiddenAt = time == CurrentTime ? 0xFFFFFFFF : time;  // (0 would say the hide has no time)
  if (inOrder && heldKeys_.empty())
    it->second.hiddenInputBefore = wd::LastInputQueued();
  else
    it->second.hiddenInputBefore = inputBefore == time ? UINT64_MAX : 0;
}

uint32_t X11Backend::HiddenAt(HWND h, uint64_t* lastInputBefore) {
  *lastInputBefore = 0;
  if (!x_.dpy_ || !x_.OnGuiThread()) return 0;
  // The server's answers to the hides asked before are taken in, up to this window's last. They answer our
  // own requests: a round trip brings them, and every event sent before them, whatever the server's load.
  if (!gDisplayLost && std::find(x_.hideStamps_.begin(), x_.hideStamps_.end(), h) != x_.hideStamps_.end()) {
    XSync(x_.dpy_, False);
    ProcessEvents();  // in their order (not while the events are being handled already)
  }
  while (!gDisplayLost && std::find(x_.hideStamps_.begin(), x_.hideStamps_.end(), h) != x_.hideStamps_.end()) {
    Time when = CurrentTime, inputBefore = CurrentTime;
    if (!x_.AwaitProperty(x_.hidden_, x_.aHiddenAt_, 0, &when, &inputBefore)) return 0;
    TakeHiddenStamp(when, false, inputBefore);
  }
  auto it = x_.natives_.find(h);
  if (it == x_.natives_.end() || it->second.hiddenAt == CurrentTime ||
      std::find(x_.hideStamps_.begin(), x_.hideStamps_.end(), h) != x_.hideStamps_.end())
    return 0;
  *lastInputBefore = it->second.hiddenInputBefore;
  return static_cast<uint32_t>(it->second.hiddenAt);
}

void X11Backend::SyncActivation() {
  HWND active = GetActiveWindow();
  if (active == x_.lastActive_) return;
  auto it = x_.natives_.find(active);
  if (it == x_.natives_.end() || !it->second.viewable || it->second.overrideRedirect) return;
  x_.lastActive_ = active;
  XSetInputFocus(x_.dpy_, it->second.xwin, RevertToParent, CurrentTime);
}

// The active window follows what the server says once its events are read, whatever way the keyboard
// came or went: a focus given to another program (the window manager's own window, in the middle of a
// handover) and back, or to the window under the pointer (PointerRoot: the server tells that window with
// a FocusIn of detail NotifyPointer), or between windows of ours. A window that has the keyboard on the
// server is active, so that its focused field has its caret; one that lost it is not.
bool X11Backend::ActivationAhead() {
  const HWND active = GetActiveWindow();
  if (!active || active == x_.lastActive_) return false;
  auto it = x_.natives_.find(active);
  if (it == x_.natives_.end() || it->second.overrideRedirect) return false;
  return IsWindowVisible(active) && !IsIconic(active) &&
         (it->second.mapDue || (it->second.mapped && !it->second.viewable));
}

void X11Backend::FollowInputFocus() {
  if (ActivationAhead()) return;
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(x_.dpy_, &focus, &revert);
  HWND h = x_.FindHwnd(focus);
  if (focus == PointerRoot) {
    // Down from the root through the windows under the pointer (a manager's frame, then our window).
    ::Window at = x_.root_;
    for (int depth = 0; depth < 8 && at && !h; ++depth) {
      ::Window rootAt = 0, child = 0;
      int rx = 0, ry = 0, wx = 0, wy = 0;
      unsigned mask = 0;
      if (!XQueryPointer(x_.dpy_, at, &rootAt, &child, &rx, &ry, &wx, &wy, &mask)) break;
      at = child;
      h = x_.FindHwnd(child);
    }
  }
  if (h) {
    auto it = x_.natives_.find(h);
    if (it == x_.natives_.end() || it->second.overrideRedirect) return;  // a popup of ours: nothing changes
    if (!IsWindowEnabled(h)) {
      // A window under a modal one of ours (the main window clicked while the login is up): the modal one
      // is active, and takes the keyboard on the server too, as the platform activates it.
      const HWND modal = GetLastActivePopup(h);
      if (modal == h || !IsWindowEnabled(modal) || !IsWindowVisible(modal)) {
        x_.lastActive_ = GetActiveWindow();
        return;
      }
      if (GetActiveWindow() != modal) SetActiveWindow(modal);
      x_.lastActive_ = nullptr;
      SyncActivation();
      return;
    }
    if (GetActiveWindow() != h) SetActiveWindow(h);
    x_.lastActive_ = GetActiveWindow();
  } else if (GetActiveWindow()) {
    SetActiveWindow(nullptr);  // another program has the keyboard now
    x_.lastActive_ = nullptr;
  }
}

void X11Backend::BringModalForward(HWND h, Time time) {
  wd::Window* root = wd::FindWindowObj(h);
  if (!root) return;
  while (root->owner) root = root->owner;
  HWND modal = GetLastActivePopup(root->handle);
  if (modal == h || !IsWindowEnabled(modal) || !IsWindowVisible(modal)) {
    const HWND active = GetActiveWindow();
    if (!active || active == h || !IsWindowEnabled(active)) return;
    modal = active;
  }
  auto it = x_.natives_.find(modal);
  if (it == x_.natives_.end() || !it->second.mapped || it->second.overrideRedirect) return;
  Native& n = it->second;
  if (x_.ManagedByWm(n)) {
    // Asked of the manager as the program's own request (EWMH: source 1), which raises the window and
    // gives it the keyboard; the window that has the keyboard now is named as the one asking. The request
    // carries the time of the close that asked it, or the server's time now when the close came without
    // one (a pager's): metacity neither raises nor focuses for a time before the last activation it made
    // (another window brought forward by a pager since), and the program's last input may be older.
    ::Window current = 0;
    if (auto was = x_.natives_.find(GetActiveWindow()); was != x_.natives_.end()) current = was->second.xwin;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.display = x_.dpy_;
    e.xclient.window = n.xwin;
    e.xclient.message_type = x_.aActiveWindow_;
    e.xclient.format = 32;
    e.xclient.data.l[0] = 1;
    e.xclient.data.l[1] = static_cast<long>(time ? time : x_.ServerTime());
    e.xclient.data.l[2] = static_cast<long>(current);
    XSendEvent(x_.dpy_, x_.root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  }
  // (icewm gives the window the keyboard for that request but leaves it where it is in the stacking order,
  // under the window that covered it: a manager is asked to raise it too.)
  XRaiseWindow(x_.dpy_, n.xwin);
  if (GetActiveWindow() != modal) SetActiveWindow(modal);
  x_.lastActive_ = nullptr;
  SyncActivation();
  XFlush(x_.dpy_);
}

// A window goes to the screen once everything in it has painted: a size change (or any change that
// repaints several controls) shows in one piece, never as the new parts over the old. A tree that keeps
// repainting itself goes out once each of its windows has painted (see PictureDone).
void X11Backend::Flush(bool sync) {
  if (!x_.dpy_) return;
  // The windows shown whose first picture is whole now go to the screen with it (a tree whose loop paints
  // nothing of it for a while shows what it has).
  std::vector<HWND> due;
  for (auto& [h, n] : x_.natives_)
    if (n.mapDue && !wins_.Withdrawing(n))
      if (wd::Window* w = wd::FindWindowObj(h); w && (!wd::PaintPending(w) || pix_.PictureDone(n, w))) due.push_back(h);
  for (HWND h : due) {
    auto it = x_.natives_.find(h);
    wd::Window* w = wd::FindWindowObj(h);
    if (it == x_.natives_.end() || !w || !it->second.mapDue) continue;
    wins_.MapWithPicture(h, it->second, w);
  }
  if (!due.empty()) wins_.Restack();
  // The geometry taken in, what the server exposed while it was still to come goes out from the buffer laid
  // out at it, once painted.
  for (auto& [h, n] : x_.natives_)
    if (n.exposedLater && !n.reportedArea) {
      n.exposedLater = false;
      const RECT& e = n.exposedRect;
      pix_.TopLevelPainted(h, RECT{e.left + n.shown.x, e.top + n.shown.y, e.right + n.shown.x, e.bottom + n.shown.y});
    }
  for (auto& [h, n] : x_.natives_) {
    if (!n.dirty || n.awaitingGeometry) continue;
    wd::Window* w = wd::FindWindowObj(h);
    if (w && n.mapped && wd::PaintPending(w)) {
      if (!n.held) {
        n.held = true;
        if (!n.awaitingPicture) pix_.StartPicture(n, w);
      }
      if (!pix_.PictureDone(n, w)) continue;
    }
    n.dirty = false;
    n.held = false;
    if (w && n.mapped) {
      pix_.Present(n, w, n.damage);
      n.awaitingPicture = false;
    }
  }
  mgr_.GiveSyncValues();
  if (sync)
    XSync(x_.dpy_, False);
  else
    XFlush(x_.dpy_);
}

// Everything the server sent until now is taken in, and every picture is on the screen.
bool X11Backend::Settled() {
  if (!x_.dpy_ || gDisplayLost) return true;
  XSync(x_.dpy_, False);
  if (XPending(x_.dpy_) || !heldKeys_.empty()) return false;
  for (const auto& [h, n] : x_.natives_)
    if (n.reportedExtents || n.reportedState || n.reportedArea || n.awaitingPicture || n.dirty || n.closeAsked ||
        n.mapDue || n.exposedLater)
      return false;
  return true;
}

void X11Backend::Beep(UINT) {
  if (!x_.dpy_ || !x_.OnGuiThread()) return;
  XBell(x_.dpy_, 0);
  XFlush(x_.dpy_);
}

}  // namespace
}  // namespace x11

namespace winapi {

using namespace x11;

void SetX11PresentObserver(void (*observer)(HWND window, const RECT& part)) { gPresentObserver = observer; }
unsigned long X11PicturesGivenUp() { return gPicturesGivenUp; }
void SetX11GeometryWaitObserver(void (*observer)(HWND window)) { gGeometryWaitObserver = observer; }
void SetX11QuietPreparationObserver(void (*observer)()) { gQuietPreparationObserver = observer; }
void SetX11WaitObserver(void (*observer)(int ms)) { gWaitObserver = observer; }
void SetX11ClockForTests(std::chrono::steady_clock::time_point (*clock)()) { gClockForTests = clock; }
void SetX11SegmentLimitForTests(size_t bytes) { gSegmentLimitForTests = bytes; }

bool InstallX11Backend(const char* display, bool sharedMemory) {
  if (gX11) UninstallX11Backend();
  auto* b = new X11Backend();
  if (!b->Open(display, sharedMemory)) {
    delete b;
    return false;
  }
  gX11 = b;
  return true;
}

void UninstallX11Backend() {
  if (!gX11) return;
  gX11->Close();
  delete gX11;
  gX11 = nullptr;
}

bool X11BackendInstalled() { return gX11 != nullptr; }
void SetX11DisplayLostHandler(void (*handler)()) { gDisplayLostHandler = handler; }
bool X11DisplayLost() { return gX11 && gDisplayLost; }
bool X11BackendUsesShm() { return gX11 && gX11->shm(); }

bool X11BackendSettled() { return !gX11 || !gX11->OnGui() || gX11->Settled(); }

void FlushX11Backend() {
  if (!gX11) return;
  gX11->ProcessEvents();
  gX11->Flush(true);
}

}  // namespace winapi

// The X11 backend. Each visible top-level window is an X window of the same rectangle: its pixel buffer
// goes to the screen on paint (shared memory when the server offers it), X input goes through the same
// injection path as the headless driver, and the CLIPBOARD selection mirrors the in-process clipboard's
// text. Top-level windows with a caption are framed by the window manager: its title bar, borders and
// buttons stand in for our caption and frame, so the X window shows the window less its frame, and what
// the window manager does (close, minimise, maximise, move, resize) comes back as the messages the windows
// expect. Without a window manager the X window still shows only that part, and nothing draws a caption.
//
// What lives where: the native state and key translation, the backend class with its connection, then
// waiting, events, windows, pixels, cursor and bell, clipboard, XDND (drag and drop with other programs),
// and the backend's registration.

#include <fcntl.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "rtl/Utf8.h"
#include "winapi/Backend.h"
#include "winapi/DragDrop.h"
#include "winapi/Messages.h"
#include "winapi/Windows.h"
#include "winapi/X11Backend.h"
#include "winapi/detail/DragDrop.h"
#include "winapi/detail/ForeignText.h"
#include "winapi/detail/Gdi.h"
#include "winapi/detail/Wm.h"

// X headers last: they define macros (None, True, Bool, Status ...) that our headers must not see.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/shape.h>
#include <X11/extensions/sync.h>
#include <X11/keysym.h>

namespace wd = winapi::detail;

namespace {

int gLastXError = 0;
int IgnoreXError(Display*, XErrorEvent* e) {
  gLastXError = e->error_code;  // windows vanish under us (a window manager, a destroyed owner): not fatal
  return 0;
}

// The connection to the X server is gone (the server ended, or it closed this client). Xlib would end the
// process there and then, in the middle of whatever it does; the connection is marked lost instead, every
// later call on it returns at once, and the program is told once, from its event loop
// (SetX11DisplayLostHandler).
void (*gPresentObserver)(HWND, const RECT&) = nullptr;
unsigned long gPicturesGivenUp = 0;
void (*gGeometryWaitObserver)(HWND) = nullptr;
void (*gQuietPreparationObserver)() = nullptr;

bool gDisplayLost = false;
bool gDisplayLostTold = false;
void (*gDisplayLostHandler)() = nullptr;
int NoteLostDisplay(Display*) {
  gDisplayLost = true;
  return 0;
}
void StayAfterLostDisplay(Display*, void*) {}

struct Native {
  ::Window xwin = 0;
  // The window's rectangle, frame included, and the part of it the X window shows (screen coordinates),
  // as last asked for or reported; `shown` is where that part starts in the window's buffer.
  RECT rect{};
  RECT area{};
  POINT shown{0, 0};
  unsigned long configSerial = 0;  // notifies older than our last move describe a stale geometry
  // The size the server last said the X window has (its own configure; -1: none yet). A manager tells the
  // geometry it gives (a configure of its own) before it sizes the window (openbox at a restore).
  int serverWidth = -1, serverHeight = -1;
  bool mapped = false;       // asked to be mapped (a window manager's icon included)
  // Shown by the program, and asked to be mapped once its first picture is whole (see MapWithPicture).
  bool mapDue = false;
  // Withdrawn from the manager that kept it, which has not said yet that it let it go (WM_STATE removed or
  // Withdrawn): a window shown again meanwhile is mapped once it has, for a manager that meets the map
  // before it has done with the withdrawal loses the window (icewm: it never shows it). Since when.
  bool withdrawing = false;
  std::chrono::steady_clock::time_point withdrawnAt{};
  // The window may be maximised, and the buffer of that size is still to be made (see PrepareWhenQuiet).
  bool maximiseDue = false;
  // The X window's background is its first picture (the server shows it from the moment it maps the
  // window), or the plain colour while it is off the screen, until the server has exposed it.
  bool pictureBackground = false;
  // The picture the window showed in the normal state before it was maximised (its client, in the corner of
  // a pixmap of the screen's size filled with the colour of unpainted parts), and whether it is the X
  // window's background: it is while the window is maximised, with the bit gravity that has the server fill
  // the whole window with its background as the window is sized, so that a restore shows the normal layout
  // from its first frame instead of the maximised one cut by the normal frame. Taken as the window is
  // maximised (or as it takes a geometry that fills the work area in the normal state: see
  // Native::filledFromNormal), and let go once the window is laid out in the normal state again.
  Pixmap restorePicture = 0;
  bool restoreBackground = false;
  std::chrono::steady_clock::time_point restoreTaken{};
  // The pixmap that picture goes into, made ahead and filled with the colour of unpainted parts, and its
  // size: a maximise from the normal state asks the server for it before the window lays itself out at the
  // maximised size, so that the server makes its megabytes while the window makes its own (a first maximise
  // costs page faults on both sides), not after (see ReadyRestoreGround).
  Pixmap restoreGround = 0;
  int groundWidth = 0, groundHeight = 0;
  bool styleMaximized = false;  // the window was maximised when it last changed (an icon keeps its state)
  // The counter the manager waits on for the window's picture of a new size (_NET_WM_SYNC_REQUEST; 0:
  // none), the value it asked for last, whether that is still to be given (once the configure that came
  // after the request is laid out and its picture is on the screen), and since when.
  XSyncCounter syncCounter = 0;
  bool syncWanted = false, syncConfigured = false;
  int64_t syncValue = 0;
  std::chrono::steady_clock::time_point syncSince{};
  // The server's time just after the window was last unmapped (CurrentTime: never), and the seq of the
  // last input of that millisecond taken as made while the window was on the screen; see TakeHiddenStamp.
  Time hiddenAt = CurrentTime;
  uint64_t hiddenInputBefore = 0;
  bool viewable = false;     // the server said so
  bool overrideRedirect = false;
  bool reparented = false;   // a window manager put it into a frame of its own
  bool shaped = false;
  // The frame the window manager reported for this window (_NET_FRAME_EXTENTS: left, top, right, bottom).
  bool extKnown = false;
  RECT ext{};
  // The frame it last reported for the window in the normal state (neither maximised nor an icon), and
  // whether the last report came while the window was maximised (a manager may drop the borders then).
  bool normalExtKnown = false;
  RECT normalExt{};
  bool extMaximized = false;
  // The frame it last gave the window maximised (reported, or worked out from the maximised geometry): a
  // maximise is laid out with it before the manager's reports of that maximise have all come.
  bool maxExtKnown = false;
  RECT maxExt{};
  // The window manager's state as last read or asked for; a request of ours that it has not shown yet
  // (-1: none) outweighs an older report until it is shown or a while has passed.
  bool wmMaximized = false, wmIconic = false;
  bool takingWmState = false;  // the window is taking a state the window manager gave it
  int pendingMaximized = -1, pendingIconic = -1;
  std::chrono::steady_clock::time_point pendingSince{};
  // The size hints last given (min width, min height, max width, max height; 0: none).
  long sizeHints[4] = {-1, -1, -1, -1};
  // The opacity the X window was given (_NET_WM_WINDOW_OPACITY; fully opaque: the property is absent).
  uint32_t opacity = 0xFFFFFFFFu;
  // The X window of the owner the window manager was told of (WM_TRANSIENT_FOR; 0: none).
  ::Window transientFor = 0;
  std::string title;
  bool dirty = false;
  RECT damage{};  // window coordinates
  // The damage waits for the paints still to come in the window's tree (see Flush).
  bool held = false;
  // The picture the window's tree is making (see StartPicture): the windows that owed a paint when it
  // began, how many of them still did when last looked at, and when the last of them painted.
  std::vector<wd::OwedPaint> owed;
  size_t owedLeft = 0;
  bool givenUp = false;  // it goes out as it is, its paints not all come (see PictureDone)
  std::chrono::steady_clock::time_point owedProgress{};
  // What the window manager reported since its reports were last taken in (see TakeWmReports): a new
  // frame, a new state, and the geometry of its last configure (the part the X window shows, in screen
  // coordinates, with the serial it came with).
  bool reportedExtents = false, reportedState = false, reportedArea = false;
  RECT reported{};
  unsigned long reportedSerial = 0;
  // Every geometry reported since then, in order (the last few): a manager may size a window and maximise
  // it before the program reads either, and the size given on the way is the window's normal one.
  struct Sized {
    RECT area;
    unsigned long serial;
  };
  std::vector<Sized> sizes;
  uint64_t reportedFirst = 0;  // when the first of them came (the windows take theirs in that order)
  // The window was laid out anew for what the manager reported, and that picture has not gone to the
  // screen yet.
  bool awaitingPicture = false;
  // The manager maximised or restored the window and its geometry has not come yet: the window shows
  // nothing new until it is laid out at it (the picture it has is of the size before).
  bool awaitingGeometry = false;
  std::chrono::steady_clock::time_point awaitingSince{};  // since the state was taken up without it
  // The manager asked the window to close (its close button, a pager's close); the close goes to the
  // window once the reports the manager sent before it are taken in.
  bool closeAsked = false;
  // The client the window showed under the manager before the one that replaced it, kept once the new
  // manager's frame is known (it may not answer at once when it takes over; see WmChanged).
  bool keepClient = false;
  LONG keptWidth = 0, keptHeight = 0;
  // The same for the normal rectangle of a window maximised or minimised while the managers changed: the
  // client it goes back to is the one it had, under the frame the new manager gives a normal window.
  bool keepNormalClient = false;
  LONG normalWidth = 0, normalHeight = 0;
  // Restored from maximised to its normal rectangle before the manager had ever told the frame of a normal
  // window of its kind (it maps a window shown maximised with the maximised frame alone, and was too busy
  // to answer the program's question in time): the X window was placed with a frame of the program's own
  // guessing. Once the manager tells the normal frame the rectangle is placed again with it, unless the
  // window was moved or sized since (restoredSerial: the last move of the program's then).
  bool keepRestored = false;
  RECT restoredRect{};
  unsigned long restoredSerial = 0;
  std::chrono::steady_clock::time_point restoredAt{};
  // What the server exposed of the X window (in its own coordinates) while it showed the kept normal
  // picture and a geometry of another size than the one the buffer is laid out at was still to be taken in
  // (a restore): shown from the buffer then, it would put the maximised layout, cut by the normal frame,
  // over the normal picture the server shows. It goes out once the geometry is taken in.
  bool exposedLater = false;
  RECT exposedRect{};
  // The rectangle the window had in the normal state before it took a geometry that fills the work area
  // there (icewm sends a maximise's geometry before its state, which comes after it on a busy machine): the
  // normal rectangle once the state of that maximise comes.
  bool filledFromNormal = false;
  RECT beforeFill{};
  std::chrono::steady_clock::time_point filledAt{};
  // Mapped maximised, and not restored since: the geometry the X window was mapped with (its frame's corner
  // and its own part), the normal one the manager keeps for the window, if it keeps any (icewm keeps the
  // maximised one, and gives no geometry at the window's first restore).
  bool mappedMaximized = false;
  RECT mappedRect{}, mappedArea{};
  // Restored to that geometry at once, without the manager's (see TakeWmReports), where the X window went
  // then, with the serial of that move and its time: a geometry of the restore that the manager sends a
  // while later within a frame's width of it (xfwm4 places a window it took maximised with the maximised
  // frame; a frame of the kind told late moves the window's own place) is the manager's and not the
  // window's, which goes back to its place.
  bool restoredAtOnce = false;
  RECT atOnceArea{};
  unsigned long atOnceSerial = 0;
  std::chrono::steady_clock::time_point atOnceAt{};
};

// What the window manager is asked for (_MOTIF_WM_HINTS): the functions it offers and the decorations it
// draws, after the window's style; `fixed`: the size may not change (min = max in the size hints).
struct Decor {
  long functions = 0;
  long decorations = 0;
  bool fixed = false;
  bool operator<(const Decor& o) const {
    return std::tie(functions, decorations, fixed) < std::tie(o.functions, o.decorations, o.fixed);
  }
};
constexpr long kMwmFunctions = 1, kMwmDecorations = 2;
constexpr long kFuncResize = 2, kFuncMove = 4, kFuncMinimize = 8, kFuncMaximize = 16, kFuncClose = 32;
constexpr long kDecorBorder = 2, kDecorResize = 4, kDecorTitle = 8, kDecorMenu = 16, kDecorMinimize = 32,
               kDecorMaximize = 64;

Decor DecorFor(DWORD style, DWORD ex) {
  Decor d;
  bool caption = (style & WS_CAPTION) == WS_CAPTION;
  bool sizeable = (style & WS_THICKFRAME) != 0;
  bool menu = caption && (style & WS_SYSMENU);
  bool tool = (ex & WS_EX_TOOLWINDOW) != 0;
  // As on the platform: without the system menu a caption has no buttons; a tool window has a close
  // button alone.
  bool minimize = menu && !tool && (style & WS_MINIMIZEBOX);
  bool maximize = menu && !tool && (style & WS_MAXIMIZEBOX);
  d.functions = kFuncMove | (sizeable ? kFuncResize : 0) | (minimize ? kFuncMinimize : 0) |
                (maximize ? kFuncMaximize : 0) | (menu ? kFuncClose : 0);
  bool border = caption || (style & (WS_BORDER | WS_THICKFRAME | WS_DLGFRAME)) || (ex & WS_EX_DLGMODALFRAME);
  d.decorations = (caption ? kDecorTitle : 0) | (border ? kDecorBorder : 0) | (sizeable ? kDecorResize : 0) |
                  (menu ? kDecorMenu : 0) | (minimize ? kDecorMinimize : 0) | (maximize ? kDecorMaximize : 0);
  // A window that may be maximised keeps a range of sizes: window managers refuse to maximise a window
  // whose least and greatest sizes are one; its border still cannot be dragged (no resize function).
  d.fixed = !sizeable && !maximize;
  return d;
}

// Popups, menus, hints and drop-downs: no caption, and either a popup or a tool window. The window manager
// leaves these alone and they draw their own frames; everything else it manages and frames.
bool WantsOverrideRedirect(DWORD style, DWORD ex) {
  bool captioned = (style & WS_CAPTION) == WS_CAPTION;
  return !captioned && ((style & WS_POPUP) || (ex & WS_EX_TOOLWINDOW));
}
bool WantsOverrideRedirect(const wd::Window* w) { return WantsOverrideRedirect(w->style, w->exStyle); }

// A window's part that fills the work area but for a frame (a maximised window's geometry): within it, and
// short of its size, or of the greatest size the window may take, by no more than a frame's width each way.
bool FillsWorkArea(wd::Window* w, const RECT& a, const RECT& work) {
  constexpr LONG kFrameMost = 96;
  const MINMAXINFO mmi = wd::TrackLimits(w);
  const LONG width = std::min<LONG>(work.right - work.left, mmi.ptMaxTrackSize.x);
  const LONG height = std::min<LONG>(work.bottom - work.top, mmi.ptMaxTrackSize.y);
  return a.left >= work.left && a.top >= work.top && a.right <= work.right && a.bottom <= work.bottom &&
         a.right - a.left >= width - kFrameMost && a.bottom - a.top >= height - kFrameMost;
}

// A size that fills the work area but for a frame, wherever it is (a maximised window's, read where the
// manager had not moved it yet).
bool MaximisedSize(wd::Window* w, const RECT& a) {
  RECT work{};
  if (!SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0)) return false;
  return FillsWorkArea(w, RECT{work.left, work.top, work.left + (a.right - a.left), work.top + (a.bottom - a.top)}, work);
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The server has the X window at the size of `r` (or has not told its size yet).
bool ServerSized(const Native& n, const RECT& r) {
  return n.serverWidth < 0 || (n.serverWidth == r.right - r.left && n.serverHeight == r.bottom - r.top);
}

void Union(RECT* into, const RECT& r) {
  into->left = std::min(into->left, r.left);
  into->top = std::min(into->top, r.top);
  into->right = std::max(into->right, r.right);
  into->bottom = std::max(into->bottom, r.bottom);
}

// UTF-8 to Latin-1 for the old STRING target; what Latin-1 lacks becomes '?'.
std::string Utf8ToLatin1(const std::string& s) {
  std::string out;
  for (size_t i = 0, len = 0; i < s.size(); i += len) {
    char32_t cp = Utf8CodePointAt(s, i, &len);
    out.push_back(cp < 0x100 ? static_cast<char>(cp) : '?');
  }
  return out;
}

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

class X11Backend final : public winapi::Backend {
public:
  bool Open(const char* name, bool sharedMemory);
  void Close();

  void ProcessEvents() override;
  void WaitEvents(DWORD timeoutMs) override;
  void Wake() override;
  void TopLevelChanged(HWND hwnd) override;
  uint32_t HiddenAt(HWND hwnd, uint64_t* lastInputBefore) override;
  void TopLevelPainted(HWND hwnd, const RECT& rect) override;
  NativeFrame FrameOf(HWND hwnd, DWORD style, DWORD exStyle) override;
  void IconChanged(HWND hwnd) override;
  void CursorChanged(HCURSOR cursor) override;
  void Beep(UINT type) override;
  void ClipboardChanged() override;
  ForeignClipboard FetchClipboard(std::string& text) override;
  uint64_t ForeignDropWindowAt(POINT pt) override;
  DWORD ForeignDragOver(uint64_t window, const IDataObject* data, POINT pt, DWORD keyState, DWORD okEffects) override;
  void ForeignDragLeave(uint64_t window) override;
  DWORD ForeignDrop(uint64_t window, const IDataObject* data) override;

  void Flush(bool sync);
  void GiveSyncValues();
  bool Settled();
  bool OnGui() const { return OnGuiThread(); }
  bool shm() const { return shm_; }

private:
  bool OnGuiThread() const { return std::this_thread::get_id() == gui_; }
  void Handle(XEvent& ev);
  void HandleKey(XKeyEvent& ev, bool down);
  void ReleaseKeysUpMeanwhile();
  void ReleaseHeldKeys(const XButtonEvent* before = nullptr);
  void SettleHeldKeys();
  bool KeyBefore(const XKeyEvent& k, const XButtonEvent& b) const;
  void HandleConfigure(HWND h, Native& n, XConfigureEvent& ev);
  void HandleProperty(HWND h, Native& n, XPropertyEvent& ev);
  // The window manager's reports (frames, states, geometries) are taken in once everything it sent has
  // been read, each window's in one step; see the definition.
  bool WmReportsPending() const;
  void TakeWmReports();
  void KeepSizeBeforeMaximise(const Native& n, wd::Window* w, const std::vector<Native::Sized>& sizes,
                              const RECT* maximized);
  // A geometry of a maximised window's size read where its frame was before the maximise is placed where
  // the maximised frame puts it (see the definition); false when it is no such geometry.
  bool PlaceMaximisedSize(const Native& n, wd::Window* w, RECT* area);
  void TakeArea(HWND h, Native& n, const RECT& area, bool frameChanged);
  // `kindTold`: the manager told the frame of a normal window of the kind, and the window has no report of
  // its own in the normal state: the kind's frame is its frame.
  void KeepClient(HWND h, bool kindTold = false);
  // See Native::keepRestored (`kindTold`: as for KeepClient).
  void KeepRestoredRect(HWND h, bool kindTold = false);
  // The part of the window at `rect` in the normal state the X window shows: `rect` less the frame the
  // manager gives a normal window of its kind (as it reported it, else the platform's).
  RECT NormalArea(wd::Window* w, const RECT& rect) const;
  // Whether a geometry reported after the window went at once to the place it was mapped with at its first
  // restore is the manager's and not the window's (see Native::restoredAtOnce): the maximised one the
  // manager keeps until it carries the restore out, or its late geometry of the restore a frame's width
  // away, which the window answers by going back to its place (`moveBack`). Any other ends the watch.
  bool LateRestoreGeometry(Native& n, wd::Window* w, const RECT& reported, bool leftNormal,
                           std::chrono::steady_clock::time_point now, bool* moveBack);
  // The normal rectangle of a window kept maximised or minimised through a change of manager takes the
  // client it had around the new manager's normal frame, once that is known (`force`: the window leaves that
  // state now, and keeps its rectangle when the frame is still unknown).
  void KeepNormalClient(Native& n, wd::Window* w, bool force);
  // The window laid out anew for the manager's reports shows that picture before it takes more in.
  void AwaitPicture(HWND h) {
    auto it = natives_.find(h);
    wd::Window* w = wd::FindWindowObj(h);
    if (it == natives_.end() || !w || !wd::PaintPending(w)) return;
    it->second.awaitingPicture = true;
    StartPicture(it->second, w);
  }
  // A picture is whole once every window of the tree that owed a paint when it began, or came to owe one
  // while it was made, has painted: the time its paints take does not count, however long. A window that
  // invalidates itself as it paints owes one paint, not every one. A tree whose loop paints nothing of it
  // for a while (a loop that takes only some messages) shows what it has.
  void StartPicture(Native& n, wd::Window* w) {
    n.givenUp = false;
    n.owed = wd::OwedPaints(w);
    n.owedLeft = n.owed.size();
    n.owedProgress = std::chrono::steady_clock::now();
  }
  bool PictureDone(Native& n, wd::Window* w) {
    size_t left = wd::PaintsOwed(n.owed);
    const auto now = std::chrono::steady_clock::now();
    if (left == 0) {
      for (const wd::OwedPaint& o : wd::OwedPaints(w))
        if (std::none_of(n.owed.begin(), n.owed.end(), [&](const wd::OwedPaint& p) { return p.window == o.window; })) {
          n.owed.push_back(o);
          ++left;
        }
      if (left == 0) return true;
      n.owedLeft = left;
      n.owedProgress = now;
      return false;
    }
    if (left < n.owedLeft) {
      n.owedLeft = left;
      n.owedProgress = now;
    }
    if (now - n.owedProgress < kPictureStall) return false;
    n.givenUp = true;
    return true;
  }
  static constexpr std::chrono::milliseconds kPictureStall{1000};
  // The maximised frame the manager gives the window, as far as known: its own last one, else its kind's.
  bool MaximizedFrame(const Native& n, wd::Window* w, RECT* ext) const;
  // Where the X window is on the screen now, as the server has it.
  bool ServerArea(const Native& n, RECT* area);
  void NoteReport(Native& n) {
    reportsNew_ = true;
    if (n.reportedExtents || n.reportedState || n.reportedArea) return;
    n.reportedFirst = ++reports_;
  }
  void CreateNative(HWND h, wd::Window* w, Native& n);
  // Tells the window manager the window's owner as it is now (a window may be given one after it was
  // shown, or before its owner's X window exists): the transient hint and the dialog kind.
  void SyncOwner(wd::Window* w, Native& n);
  // ---- the window manager ----
  bool ManagedByWm(const Native& n) const { return wm_ && !n.overrideRedirect; }
  // The window a running window manager names as its own (_NET_SUPPORTING_WM_CHECK); 0 when none runs.
  ::Window ReadWmCheck();
  void WmChanged();
  // A late answer about a kind's frame came (see lateProbes_): the frame is the kind's, and the windows
  // that wait for it take it (see KindFrameTold).
  void TakeLateProbe(::Window probe);
  void KindFrameTold(const Decor& d);
  void SetDecor(::Window xw, const Decor& d, Atom type);
  RECT NormalFrame(const Native& n, wd::Window* w);
  // The frame of the window's kind (or its own) in the normal state, as the manager reported it.
  bool ReportedNormalFrame(const Native& n, wd::Window* w, RECT* ext) const;
  bool MaximizedFrameAnnounced(const Native& n, wd::Window* w, const RECT& ext) const;
  void SetSizeHints(Native& n, wd::Window* w, bool force);
  void SendWmState(Native& n, bool add, Atom a, Atom b);
  void ReadWmState(const Native& n, bool* maximized, bool* iconic);
  // Takes the manager's state in; true when the window was restored from maximised (it goes to the normal
  // rectangle it has, see TakeWmReports).
  bool SyncStateFromWm(HWND h, Native& n, bool maximized, bool iconic);
  bool ReadExtents(::Window xw, RECT* ext);
  // Takes the frame the manager reports in (without placing the window); true when it is another frame.
  bool ExtentsChanged(HWND h, Native& n, bool maximizedNow, bool iconicNow);
  // The frame the window manager gives a window of this kind, asked of it once with a window that is never
  // shown (false when it does not answer).
  bool ProbeExtents(const Decor& d, RECT* ext);
  // Waits (a bounded time) for a change of the property on the window, leaving every other event queued.
  // `inputBefore`: the time of the last input event that came before the change in the stream (lastTime_
  // when none of those still queued did).
  bool AwaitProperty(::Window xw, Atom atom, int ms, Time* when = nullptr, Time* inputBefore = nullptr);
  // The server's time now (a property changed on our own window tells it), for a request made for the user
  // whose own time is not known; CurrentTime when the server does not answer in time.
  Time ServerTime();
  // `inOrder`: taken in with the events, every event sent before it handled; else taken out of the queue
  // ahead of them, `inputBefore` the time of the last input before it in the stream.
  void TakeHiddenStamp(Time time, bool inOrder, Time inputBefore);
  // Waits (a bounded time) until the server exposed the window (it is on the screen), leaving every event
  // queued.
  bool AwaitExposed(::Window xw, int ms);
  // The part of the window the X window shows, from the window's rectangle and frame.
  void PlaceArea(Native& n, wd::Window* w, const RECT& rect);
  void MoveXWindow(Native& n);
  // Maps the X window with its first picture as the background the server shows it with: no colour of the
  // server's shows before the picture, whatever the manager and the machine's load do meanwhile.
  void MapWithPicture(HWND h, Native& n, wd::Window* w);
  // What a first maximise would otherwise make on its way to the screen, made once the loop has had nothing
  // to do for a while after the start: the buffers of the maximised size and the segment's pages.
  void PrepareWhenQuiet(DWORD& timeoutMs);
  static constexpr std::chrono::milliseconds kQuietBeforePreparing{1000};
  std::chrono::steady_clock::time_point lastBusy_{};
  bool segmentPagesDue_ = false;
  // The memory of the window's first maximise, made on its way (see the definition).
  void PrepareMaximise(Native& n, wd::Window* w);
  bool segmentPresent_ = false;  // this side's pages of the segment were made so
  // A put through the shared segment went out that the server may not have read yet: the segment is
  // written again only after a round trip, made then (AwaitSegment).
  bool segmentBusy_ = false;
  void AwaitSegment() {
    if (!segmentBusy_) return;
    XSync(dpy_, False);
    segmentBusy_ = false;
  }
  // Keeps the picture of the window's client at `area`, shown from `shown` in its buffer, for its restore
  // (Native::restorePicture).
  void KeepRestorePicture(Native& n, wd::Window* w, POINT shown, const RECT& area);
  // Has the server make the pixmap of that picture ahead (Native::restoreGround), as a maximise is taken in.
  void ReadyRestoreGround(Native& n, wd::Window* w);
  // Lets go of the kept picture, and gives the X window its usual background back.
  void DropRestorePicture(Native& n, wd::Window* w);
  // The background the X window keeps: the kept picture while it is maximised, else the plain colour.
  void SetRestingBackground(Native& n, wd::Window* w);
  // Whether the window waits for the manager to let go of it (see Native::withdrawing).
  bool Withdrawing(Native& n);
  void DestroyNative(HWND h);
  void SetTitle(Native& n, const std::string& text);
  void SetOpacity(Native& n, wd::Window* w);
  // The window's icons (_NET_WM_ICON): its own (WM_SETICON), else its class's, else its owner's.
  void SetIcons(Native& n, wd::Window* w);
  void SetShape(Native& n, wd::Window* w);
  // Puts the part `r` (window coordinates) of the window's buffer on its X window, or on `to` (a drawable
  // of the X window's size at least); `shows`: the screen shows it (the observer of the tests hears of it).
  void Present(Native& n, wd::Window* w, RECT r, Drawable to = 0, bool shows = true);
  void PutRows(Native& n, wd::Window* w, const RECT& r, Drawable to);
  unsigned long NativePixel(uint32_t rgb) const;
  void Restack();
  void SyncActivation();
  // The program's active window is one of its own that the server has not been asked to give the keyboard
  // yet (it waits to be mapped, or to be viewable): what the server says of the focus until then is older.
  bool ActivationAhead();
  // The active window is the one of ours the server gives the keyboard to, or none.
  void FollowInputFocus();
  // The window of ours that keeps `h` disabled (the modal dialog, or the message box over it) comes to the
  // front and takes the keyboard; `time`: of the user's request that asked it (0: not known).
  void BringModalForward(HWND h, Time time);
  ::Cursor CursorFor(HCURSOR c);
  HWND FindHwnd(::Window xw) const;
  void ReadWorkArea();
  // A property of 32-bit items of the type (they arrive as longs), `most` of them at the most; empty when
  // the window has none (or has gone).
  std::vector<long> Longs(::Window w, Atom property, Atom type, long most);
  // The clipboard, both sides (see its block below).
  void ReceiveClipboard(XSelectionEvent& ev);
  void ServeClipboard(XSelectionRequestEvent& ev);
  // A read's property: one no read waits for, nor a holder given up on may still answer into (-1: none).
  int TakeClipSlot();
  // An answer to a read that has ended came to the slot's property: it is taken out and the slot is free
  // again, or, when the answer comes in pieces, once they have all been taken out.
  void ClipLateAnswer(int slot, const XSelectionEvent& ev);
  int ClipSlotOf(Atom property) const;
  // A property change that belongs to a transfer of the clipboard (a piece of ours taken, or one of a late
  // answer written).
  bool IsClipboardTransfer(const XPropertyEvent& ev) const;
  void ClipboardPropertyChanged(const XPropertyEvent& ev);
  void ServeClipboardPiece(size_t transfer);
  // Ends our transfers in pieces that another program stopped taking.
  void EndStalledClipboardPieces();
  // Stops hearing of the properties of another program's window, unless a transfer still goes to it
  // (`forDrag`: the drag's own transfer has ended).
  void StopWatchingRequestor(::Window requestor, bool forDrag);
  // XDND, both sides.
  bool IsXdndMessage(Atom type) const;
  void HandleXdnd(XClientMessageEvent& m);
  // A client message naming the window `to`, delivered to `via` (a proxy) when given, else to `to`.
  void SendXdnd(::Window to, Atom type, long l0, long l1, long l2 = 0, long l3 = 0, long l4 = 0, ::Window via = 0);
  // Our drag's messages to its target (through the target's proxy when it has one).
  void SendToTarget(Atom type, long l0, long l1, long l2 = 0, long l3 = 0, long l4 = 0);
  void ReceiveDrop(XSelectionEvent& ev);
  void ReceiveDropChunk();
  void EndReceiveDrop(bool ok, std::string bytes);
  void ServeDrag(XSelectionRequestEvent& req);
  void ServeDragChunk();
  // A property change that belongs to an incremental transfer of a drop (ours or another program's).
  bool IsXdndTransfer(const XPropertyEvent& ev) const;
  void XdndPropertyChanged(const XPropertyEvent& ev);
  void SendPosition(POINT pt, Atom action);
  // Handles X events (and nothing else) until done holds or the time is up.
  void PumpUntil(const std::function<bool()>& done, int ms);
  int XdndVersionOf(::Window w);
  // The window that takes XDND messages for w: its XdndProxy when that is a window pointing to itself,
  // else 0 (w takes them itself).
  ::Window XdndProxyOf(::Window w);
  // The effects of a source's XdndActionList (none when it has none).
  DWORD XdndActionListOf(::Window source);
  bool IsOurs(::Window w) const;
  std::string AtomName(Atom a);
  Atom ActionOf(DWORD effect) const;
  DWORD EffectOf(Atom action) const;

  Display* dpy_ = nullptr;
  int screen_ = 0;
  ::Window root_ = 0;
  ::Window hidden_ = 0;  // owns the selection and receives its replies
  Visual* visual_ = nullptr;
  int depth_ = 0;
  bool direct_ = false;  // the server's pixel layout is ours: buffers go out as they are
  bool shape_ = false;   // the server can cut windows to their window regions
  bool sync_ = false;    // the server keeps counters (the SYNC extension) for the manager's sync requests
  GC gc_ = nullptr;
  std::thread::id gui_;
  XErrorHandler oldHandler_ = nullptr;

  bool shm_ = false;
  XShmSegmentInfo seg_{};
  XImage* shmImage_ = nullptr;  // its size is set to each band's before the band is sent
  int shmWidth_ = 0, shmHeight_ = 0;  // the segment's room: a screen's width and height

  int pipe_[2] = {-1, -1};
  std::mutex wakeMutex_;
  std::condition_variable wakeCv_;
  uint64_t wakeGen_ = 0;

  std::unordered_map<HWND, Native> natives_;
  bool wm_ = false;  // a window manager runs (_NET_SUPPORTING_WM_CHECK)
  uint64_t reports_ = 0;  // counts the windows' first reports of the manager (see NoteReport)
  bool reportsNew_ = false;  // the manager reported something since the last round trip for the rest
  ::Window wmCheck_ = 0;  // its window: another one is another manager
  // The frames it gives each kind of window, as it reported them (false: it did not answer), and those it
  // gave a window of the kind maximised.
  std::map<Decor, std::pair<bool, RECT>> extents_;
  std::map<Decor, RECT> maxExtents_;
  // The questions about a kind's frame the manager did not answer in time (busy, or one that drops what
  // comes while it starts): their windows wait for a late answer, which is taken in when it comes, until
  // the manager changes (an answer is the frames of the manager that gave it).
  std::map<::Window, Decor> lateProbes_;
  std::vector<::Window> stack_;  // our mapped windows as last stacked, top first
  HWND lastActive_ = nullptr;
  bool focusMoved_ = false;  // the server told of a change of the keyboard focus (see FollowInputFocus)
  bool inEvents_ = false;
  std::map<unsigned, ::Cursor> fontCursors_;
  ::Cursor blank_ = 0;
  ::Cursor current_ = 0;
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

  // The clipboard while it is ours: its text as other programs take it (LF line ends), whether it has
  // text at all (a picture alone has none), and the files on it as "text/uri-list" (empty: none).
  std::string clipText_;
  bool clipHasText_ = false;
  std::string clipUris_;
  bool ownClipboard_ = false;
  Time clipOwnedAt_ = CurrentTime;  // the server's time we took it at
  unsigned long clipOwnedRequest_ = 0;  // the number of the request that took it
  // The properties the reads of the clipboard ask their answers into. A read takes one that no holder may
  // still answer into: one whose read ended without its answer (a holder given up on, an answer in pieces
  // left half way) stays with that holder until its answer has come and been taken out, so that a late
  // answer is never taken for a later read's.
  static constexpr unsigned kClipReadProps = 8;
  struct ClipSlot {
    Atom property = 0;
    ::Window heldBy = 0;    // the holder whose answer may still come here (0: the slot is free)
    bool draining = false;  // that answer comes in pieces, each taken out as it comes, up to the empty one
    std::chrono::steady_clock::time_point since{};  // held since, or free since
  };
  ClipSlot clipSlots_[kClipReadProps];
  // Our text going to other programs in pieces (INCR), each piece written once the one before is taken.
  struct ClipPieces {
    ::Window requestor = 0;
    Atom property = 0, type = 0;
    std::string bytes;
    size_t sent = 0;
    std::chrono::steady_clock::time_point moved{};  // the last piece taken
  };
  std::vector<ClipPieces> clipOut_;

  // The windows whose hiding asked the server for its time (see TopLevelChanged), in the order asked.
  std::deque<HWND> hideStamps_;
  Time lastTime_ = CurrentTime;  // of the last input event: XDND messages and conversions carry it
  // Another program's drag over our windows.
  struct DropIn {
    ::Window source = 0;  // its window (0: no drag)
    int version = 0;
    bool accepted = false;  // our last status accepted it
    Atom format = 0;        // the format being converted after the drop
    ::Window target = 0;    // our window it is over (the one its messages name)
    bool dropped = false;   // it dropped, and has not heard XdndFinished yet
    ::Window converting = 0;  // our window the drop is on, while its conversion goes on (to hidden_)
    Atom property = 0;        // the property of hidden_ the bytes come in (one of the transfer slots)
    int slot = -1;
    uint64_t transfer = 0;    // the transfer's number, which its slot holds while it goes on
    bool incr = false;        // the bytes come in pieces (INCR)
    std::string bytes;        // the pieces so far
    // How long the source has said nothing since the conversion's start or its last piece while the
    // program looked for it: the time between two looks counts only up to a short gap, or up to the wait
    // the loop was granted for it, so that a program or a machine too busy to look does not count against
    // the source.
    std::chrono::steady_clock::duration silent{};
    std::chrono::steady_clock::time_point lookedAt{};
    std::chrono::steady_clock::time_point waitFrom{};  // the loop's last wait for the source, and its length
    std::chrono::milliseconds waitGranted{0};
  };
  DropIn in_;
  uint64_t inGeneration_ = 0;  // a new drag makes posted work of the old one void
  uint64_t inTransfers_ = 0;   // numbers the drops' transfers
  // The properties of hidden_ that the drops' bytes come in: a few, interned once, taken in turn (the one
  // free the longest), so that a source given up on, which may still write one more piece where its
  // transfer went, writes it where no transfer goes for a while; each holds the number of the transfer
  // it serves (0: none), and what comes in a slot that no transfer holds is left alone (not even deleted,
  // which would ask its source for more).
  static constexpr int kDropSlots = 4;
  struct DropSlot {
    Atom property = 0;
    uint64_t transfer = 0;
    std::chrono::steady_clock::time_point freed{};
  };
  DropSlot slots_[kDropSlots];
  int TakeDropSlot();
  void FreeDropSlot();
  // A new drag comes while another program's drop still waits for its XdndFinished (its bytes on the way):
  // that program hears that nothing was done, and its transfer is given up.
  void GiveUpDrop();
  // Ends a drop's transfer that has brought nothing new for the stall time as a refused drop (after a
  // round trip has brought in whatever was on its way); the wait (ms) left before that happens, which the
  // loop is granted for the source.
  void EndStalledDrop();
  DWORD StalledDropWait();
  // The transfer moved on (its start, the answer, a piece); the silence the program saw since its last look.
  void DropProgress();
  void CountDropSilence();
  // Our drag over another program's window.
  struct DragOut {
    ::Window target = 0;
    ::Window proxy = 0;  // the window that takes the target's messages (0: the target itself)
    int version = 0;
    const IDataObject* data = nullptr;
    bool sent = false, awaiting = false, pending = false;
    POINT sentPt{0, 0}, pendingPt{0, 0};
    Atom sentAction = 0, pendingAction = 0;
    DWORD effect = 0;  // its last status
    bool finished = false;
    DWORD finishedEffect = 0;
  };
  DragOut out_;
  // Our bytes going to another program in pieces (INCR): who asks, into which property, what is left.
  struct DragIncr {
    ::Window requestor = 0;  // 0: none going
    Atom property = 0, type = 0;
    std::string bytes;
    size_t sent = 0;
    uint64_t pieces = 0;  // written so far (a wait for the end goes on while they come)
  };
  DragIncr outIncr_;

  Atom aClipboard_ = 0, aTargets_ = 0, aUtf8_ = 0, aText_ = 0, aIncr_ = 0, aProtocols_ = 0, aDelete_ = 0,
       aNetName_ = 0, aMotif_ = 0, aType_ = 0, aTypeNormal_ = 0, aTypeDialog_ = 0, aTypeUtility_ = 0,
       aTypePopup_ = 0, aWorkArea_ = 0, aOpacity_ = 0;
  Atom aWmCheck_ = 0, aFrameExtents_ = 0, aRequestExtents_ = 0, aNetState_ = 0, aMaxVert_ = 0, aMaxHorz_ = 0,
       aHidden_ = 0, aWmState_ = 0, aPid_ = 0, aNetIcon_ = 0, aActiveWindow_ = 0, aTimestamp_ = 0, aHiddenAt_ = 0,
       aSyncRequest_ = 0, aSyncCounter_ = 0;
  std::string hostName_;  // WM_CLIENT_MACHINE of our windows
  Atom aXdndAware_ = 0, aXdndEnter_ = 0, aXdndPosition_ = 0, aXdndStatus_ = 0, aXdndLeave_ = 0, aXdndDrop_ = 0,
       aXdndFinished_ = 0, aXdndSelection_ = 0, aXdndTypeList_ = 0, aXdndCopy_ = 0, aXdndMove_ = 0, aXdndLink_ = 0,
       aUriList_ = 0, aGnomeFiles_ = 0, aXdndAsk_ = 0, aXdndActionList_ = 0,
       aXdndActionDescription_ = 0, aXdndProxy_ = 0;
};

X11Backend* gX11 = nullptr;
// The longest a maximise the manager reported waits for the geometry that goes with it (a manager sends it
// at once; a busy machine may take a while to deliver it).
constexpr std::chrono::milliseconds kGeometryWait{2000};
// The longest a maximise's state may come after its geometry, taken in the normal state meanwhile, for the
// rectangle before that geometry to be the normal one (see Native::beforeFill).
constexpr std::chrono::milliseconds kFillBeforeState{5000};
// The longest a manager's sync request waits for the picture it asks for (see GiveSyncValues).
constexpr std::chrono::milliseconds kSyncWait{1000};
// The longest a window shown again waits for the manager to let go of it after its withdrawal (a manager
// that does not say so is not waited for long; a busy machine may take a while to deliver it).
constexpr std::chrono::milliseconds kWithdrawWait{5000};
// The geometries a window keeps of those reported between two takes (see Native::sizes).
constexpr size_t kSizesKept = 16;
// madvise's request to make the pages of a range present and writable without writing them (Linux 5.14; an
// older kernel refuses it, and the pages come with their first write as before).
#ifdef MADV_POPULATE_WRITE
constexpr int kPopulateWrite = MADV_POPULATE_WRITE;
#else
constexpr int kPopulateWrite = 23;
#endif

bool X11Backend::Open(const char* name, bool sharedMemory) {
  dpy_ = XOpenDisplay(name);
  if (!dpy_) return false;
  screen_ = DefaultScreen(dpy_);
  root_ = RootWindow(dpy_, screen_);
  visual_ = DefaultVisual(dpy_, screen_);
  depth_ = DefaultDepth(dpy_, screen_);
  if (visual_->c_class != TrueColor || (depth_ != 24 && depth_ != 32)) {
    XCloseDisplay(dpy_);
    dpy_ = nullptr;
    return false;
  }
  direct_ = visual_->red_mask == 0xFF0000 && visual_->green_mask == 0xFF00 && visual_->blue_mask == 0xFF &&
            ImageByteOrder(dpy_) == LSBFirst;
  gui_ = std::this_thread::get_id();
  oldHandler_ = XSetErrorHandler(IgnoreXError);
  gDisplayLost = gDisplayLostTold = false;
  XSetIOErrorHandler(NoteLostDisplay);
  XSetIOErrorExitHandler(dpy_, StayAfterLostDisplay, nullptr);
  gc_ = XCreateGC(dpy_, root_, 0, nullptr);
  XSetWindowAttributes a{};
  a.event_mask = PropertyChangeMask;
  hidden_ = XCreateWindow(dpy_, root_, -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent, CWEventMask, &a);

  auto atom = [&](const char* n) { return XInternAtom(dpy_, n, False); };
  aClipboard_ = atom("CLIPBOARD");
  aTargets_ = atom("TARGETS");
  aUtf8_ = atom("UTF8_STRING");
  aText_ = atom("TEXT");
  aIncr_ = atom("INCR");
  aProtocols_ = atom("WM_PROTOCOLS");
  aDelete_ = atom("WM_DELETE_WINDOW");
  aNetName_ = atom("_NET_WM_NAME");
  aMotif_ = atom("_MOTIF_WM_HINTS");
  aType_ = atom("_NET_WM_WINDOW_TYPE");
  aTypeNormal_ = atom("_NET_WM_WINDOW_TYPE_NORMAL");
  aTypeDialog_ = atom("_NET_WM_WINDOW_TYPE_DIALOG");
  aTypeUtility_ = atom("_NET_WM_WINDOW_TYPE_UTILITY");
  aTypePopup_ = atom("_NET_WM_WINDOW_TYPE_POPUP_MENU");
  aOpacity_ = atom("_NET_WM_WINDOW_OPACITY");
  for (unsigned i = 0; i < kClipReadProps; ++i)
    clipSlots_[i] = ClipSlot{atom(("VORN_CLIPBOARD_READ_" + std::to_string(i)).c_str()), 0, false, {}};
  aWorkArea_ = atom("_NET_WORKAREA");
  aWmCheck_ = atom("_NET_SUPPORTING_WM_CHECK");
  aFrameExtents_ = atom("_NET_FRAME_EXTENTS");
  aRequestExtents_ = atom("_NET_REQUEST_FRAME_EXTENTS");
  aNetState_ = atom("_NET_WM_STATE");
  aMaxVert_ = atom("_NET_WM_STATE_MAXIMIZED_VERT");
  aMaxHorz_ = atom("_NET_WM_STATE_MAXIMIZED_HORZ");
  aHidden_ = atom("_NET_WM_STATE_HIDDEN");
  aWmState_ = atom("WM_STATE");
  aPid_ = atom("_NET_WM_PID");
  aNetIcon_ = atom("_NET_WM_ICON");
  aActiveWindow_ = atom("_NET_ACTIVE_WINDOW");
  aTimestamp_ = atom("VORN_TIMESTAMP");
  aHiddenAt_ = atom("VORN_HIDDEN_AT");
  aSyncRequest_ = atom("_NET_WM_SYNC_REQUEST");
  aSyncCounter_ = atom("_NET_WM_SYNC_REQUEST_COUNTER");
  char host[256] = {};
  hostName_ = gethostname(host, sizeof host - 1) == 0 ? std::string(host) : std::string();
  aXdndAware_ = atom("XdndAware");
  aXdndEnter_ = atom("XdndEnter");
  aXdndPosition_ = atom("XdndPosition");
  aXdndStatus_ = atom("XdndStatus");
  aXdndLeave_ = atom("XdndLeave");
  aXdndDrop_ = atom("XdndDrop");
  aXdndFinished_ = atom("XdndFinished");
  aXdndSelection_ = atom("XdndSelection");
  aXdndTypeList_ = atom("XdndTypeList");
  aXdndCopy_ = atom("XdndActionCopy");
  aXdndMove_ = atom("XdndActionMove");
  aXdndLink_ = atom("XdndActionLink");
  aXdndAsk_ = atom("XdndActionAsk");
  aXdndActionList_ = atom("XdndActionList");
  aXdndActionDescription_ = atom("XdndActionDescription");
  aXdndProxy_ = atom("XdndProxy");
  aUriList_ = atom(CFSTR_URILIST);
  aGnomeFiles_ = atom("x-special/gnome-copied-files");
  for (int i = 0; i < kDropSlots; ++i) slots_[i] = DropSlot{atom(("VORN_XDND_" + std::to_string(i)).c_str()), 0, {}};

  int xkbMajor = XkbMajorVersion, xkbMinor = XkbMinorVersion;
  XkbLibraryVersion(&xkbMajor, &xkbMinor);
  int opcode = 0, event = 0, error = 0;
  XkbQueryExtension(dpy_, &opcode, &event, &error, &xkbMajor, &xkbMinor);
  int shapeEvent = 0, shapeError = 0;
  shape_ = XShapeQueryExtension(dpy_, &shapeEvent, &shapeError);
  int syncEvent = 0, syncError = 0, syncMajor = 0, syncMinor = 0;
  sync_ = XSyncQueryExtension(dpy_, &syncEvent, &syncError) && XSyncInitialize(dpy_, &syncMajor, &syncMinor);
  Bool supported = False;
  XkbSetDetectableAutoRepeat(dpy_, True, &supported);  // held keys repeat as presses, as on the platform

  // shared memory: one screen-sized image, attached only when the server can reach it
  int shmMajor = 0, shmMinor = 0;
  Bool pixmaps = False;
  if (sharedMemory && direct_ && XShmQueryVersion(dpy_, &shmMajor, &shmMinor, &pixmaps)) {
    int w = DisplayWidth(dpy_, screen_), h = DisplayHeight(dpy_, screen_);
    shmImage_ = XShmCreateImage(dpy_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr, &seg_,
                                static_cast<unsigned>(w), static_cast<unsigned>(h));
    if (shmImage_) {
      seg_.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(shmImage_->bytes_per_line) * h, IPC_CREAT | 0600);
      void* mem = seg_.shmid >= 0 ? shmat(seg_.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
      if (mem != reinterpret_cast<void*>(-1)) {
        shmWidth_ = w;
        shmHeight_ = h;
        seg_.shmaddr = shmImage_->data = static_cast<char*>(mem);
        seg_.readOnly = False;
        gLastXError = 0;
        XShmAttach(dpy_, &seg_);
        XSync(dpy_, False);
        shm_ = gLastXError == 0;
        shmctl(seg_.shmid, IPC_RMID, nullptr);  // freed once both sides detach
        if (!shm_) shmdt(mem);
        // Its pages beyond what the first windows fill are made after the start (see PrepareWhenQuiet).
        segmentPagesDue_ = shm_;
      } else if (seg_.shmid >= 0) {
        shmctl(seg_.shmid, IPC_RMID, nullptr);
      }
      if (!shm_) {
        shmImage_->data = nullptr;
        XDestroyImage(shmImage_);
        shmImage_ = nullptr;
      }
    }
  }

  if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
    pipe_[0] = pipe_[1] = -1;
  }
  current_ = CursorFor(GetCursor());
  // The system colours, brushes and metrics start from their defaults once per process (the headless
  // driver resets them per test); without this a program on X would paint with zero colours.
  static bool systemValuesSet = false;
  if (!systemValuesSet) {
    winapi::detail::ResetSystemValues();
    systemValuesSet = true;
  }
  winapi::SetBackend(this, DisplayWidth(dpy_, screen_), DisplayHeight(dpy_, screen_));
  winapi::InstallMainLoopServices(true);
  // the screen's size and the desktop's work area follow the server
  XSelectInput(dpy_, root_, StructureNotifyMask | PropertyChangeMask);
  wmCheck_ = ReadWmCheck();
  wm_ = wmCheck_ != 0;
  ReadWorkArea();
  XFlush(dpy_);
  return true;
}

void X11Backend::Close() {
  if (!dpy_) return;
  winapi::InstallMainLoopServices(false);
  winapi::SetBackend(nullptr, 0, 0);  // destroys our windows while we still listen
  wd::ResetClipboard();                // the text it held left with the selection
  for (auto& [h, n] : natives_) {
    if (n.xwin) XDestroyWindow(dpy_, n.xwin);
    if (n.syncCounter) XSyncDestroyCounter(dpy_, n.syncCounter);
    if (n.restorePicture) XFreePixmap(dpy_, n.restorePicture);
    if (n.restoreGround) XFreePixmap(dpy_, n.restoreGround);
  }
  natives_.clear();
  stack_.clear();
  if (shm_) {
    XShmDetach(dpy_, &seg_);
    XSync(dpy_, False);
    segmentBusy_ = false;
    shmdt(seg_.shmaddr);
    shmImage_->data = nullptr;
    XDestroyImage(shmImage_);
    shmImage_ = nullptr;
    shm_ = false;
  }
  for (auto& [id, c] : fontCursors_) XFreeCursor(dpy_, c);
  fontCursors_.clear();
  if (blank_) XFreeCursor(dpy_, blank_);
  blank_ = current_ = 0;
  XDestroyWindow(dpy_, hidden_);
  XFreeGC(dpy_, gc_);
  XCloseDisplay(dpy_);
  XSetErrorHandler(oldHandler_);
  dpy_ = nullptr;
  for (int& fd : pipe_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  pressedVk_.clear();
  grabbedKeys_.clear();
  heldKeys_.clear();
  buttonsDown_ = 0;
  awaitedButtons_ = 0;
  lastActive_ = nullptr;
  wm_ = false;
  wmCheck_ = 0;
  extents_.clear();
  maxExtents_.clear();
  ownClipboard_ = false;
  clipText_.clear();
  clipHasText_ = false;
  clipUris_.clear();
  clipOut_.clear();
  for (ClipSlot& slot : clipSlots_) slot = ClipSlot{};
  in_ = DropIn{};
  out_ = DragOut{};
  ++inGeneration_;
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
  if (!OnGuiThread()) {
    std::unique_lock<std::mutex> lock(wakeMutex_);
    uint64_t gen = wakeGen_;
    auto woken = [&] { return wakeGen_ != gen; };
    if (timeoutMs == INFINITE)
      wakeCv_.wait(lock, woken);
    else
      wakeCv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), woken);
    return;
  }
  Flush(false);
  if (!gDisplayLost && XPending(dpy_)) return;
  if (gDisplayLost && !gDisplayLostTold) return;  // ProcessEvents tells the program first
  if (!gDisplayLost) PrepareWhenQuiet(timeoutMs);
  pollfd fds[2] = {{ConnectionNumber(dpy_), POLLIN, 0}, {pipe_[0], POLLIN, 0}};
  // A drop's transfer going on is given up at its limit even when nothing else happens.
  if (in_.converting) timeoutMs = std::min(timeoutMs, StalledDropWait());
  // Held damage goes out at its limit even when the loop does not paint meanwhile (see Flush), and the
  // manager's reports that wait for a window's picture are taken in soon (see TakeWmReports).
  for (const auto& [h, n] : natives_) {
    if ((n.dirty && n.held) || n.mapDue || n.syncWanted) timeoutMs = std::min<DWORD>(timeoutMs, 50);
    if (n.reportedExtents || n.reportedState || n.reportedArea) timeoutMs = std::min<DWORD>(timeoutMs, 5);
  }
  int timeout = timeoutMs == INFINITE ? -1 : static_cast<int>(std::min<DWORD>(timeoutMs, 0x7FFFFFFF));
  if (!heldKeys_.empty() && (timeout < 0 || timeout > 50)) timeout = 50;  // to look at the pointer again
  // A round trip since the look above (the preparation's) read what the server sent meanwhile into
  // Xlib's queue, where the connection's socket no longer shows it: a key typed then would wait there for
  // the next event of any kind, for good when none comes.
  if (!gDisplayLost && XEventsQueued(dpy_, QueuedAlready) > 0) return;
  // A lost connection has nothing more to say: only the wakes of other threads and the timeout count.
  if (gDisplayLost)
    poll(fds + 1, pipe_[0] >= 0 ? 1 : 0, timeout);
  else
    poll(fds, pipe_[0] >= 0 ? 2 : 1, timeout);
  if (pipe_[0] >= 0) {
    char buf[64];
    while (read(pipe_[0], buf, sizeof buf) > 0) {
    }
  }
}

// The memory a first maximise needs, made while the program has nothing else to do: written first in the
// middle of a maximise, each page costs a fault before the window can paint (hundreds of milliseconds on a
// busy machine), and made on the start's way it held back the first window and its memory. A window's buffer
// of the maximised size is written once and kept; the segment's pages are written here and read by the
// server into a pixmap of the screen's size, which it then frees. The loop must have been quiet for a while
// (the start is over: the first windows are painted and the program waits for its user), and nothing the
// window still shows waits for a put.
void X11Backend::PrepareWhenQuiet(DWORD& timeoutMs) {
  bool due = segmentPagesDue_;
  for (const auto& [h, n] : natives_) due = due || (n.maximiseDue && n.mapped);
  if (!due) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - lastBusy_ < kQuietBeforePreparing) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(kQuietBeforePreparing - (now - lastBusy_));
    timeoutMs = std::min<DWORD>(timeoutMs, static_cast<DWORD>(left.count()) + 1);
    return;
  }
  if (gQuietPreparationObserver) gQuietPreparationObserver();
  for (auto& [h, n] : natives_) {
    if (!n.maximiseDue || !n.mapped) continue;
    n.maximiseDue = false;
    wd::Window* w = wd::FindWindowObj(h);
    if (!w) continue;
    const RECT in = wd::NativeFrameInsets(w);
    wd::PrepareBuffer(w, wd::ScreenWidth() + in.left + in.right, wd::ScreenHeight() + in.top + in.bottom);
  }
  if (segmentPagesDue_ && shm_) {
    segmentPagesDue_ = false;
    const int sw = shmWidth_, sh = shmHeight_;
    AwaitSegment();
    std::memset(seg_.shmaddr, 0, static_cast<size_t>(sw) * sh * 4);
    shmImage_->width = sw;
    shmImage_->height = sh;
    shmImage_->bytes_per_line = sw * 4;
    const Pixmap scratch = XCreatePixmap(dpy_, root_, static_cast<unsigned>(sw), static_cast<unsigned>(sh),
                                         static_cast<unsigned>(depth_));
    GC gc = XCreateGC(dpy_, scratch, 0, nullptr);
    XShmPutImage(dpy_, scratch, gc, shmImage_, 0, 0, 0, 0, static_cast<unsigned>(sw), static_cast<unsigned>(sh), False);
    XFreeGC(dpy_, gc);
    XFreePixmap(dpy_, scratch);
    XSync(dpy_, False);
    segmentBusy_ = false;
  }
  segmentPagesDue_ = false;
}

// The memory of a window's first maximise made on its way (see HandleConfigure): the pixmap of its restore's
// picture, its buffer, and this side's pages of the shared segment (made present without a write: the server
// may be reading the segment). The server's side of the segment is left to the quiet time, or to the put.
void X11Backend::PrepareMaximise(Native& n, wd::Window* w) {
  n.maximiseDue = false;
  // The server's side first (see Native::restoreGround): it makes its megabytes while this side makes its own.
  if (!(w->style & (WS_MAXIMIZE | WS_MINIMIZE))) ReadyRestoreGround(n, w);
  const RECT in = wd::NativeFrameInsets(w);
  wd::PrepareBuffer(w, wd::ScreenWidth() + in.left + in.right, wd::ScreenHeight() + in.top + in.bottom);
  if (shm_ && !segmentPresent_) {
    segmentPresent_ = true;
    madvise(seg_.shmaddr, static_cast<size_t>(shmWidth_) * shmHeight_ * 4, kPopulateWrite);
  }
}

// ---- events --------------------------------------------------------------------------------------------
// The work area of the first desktop as the window manager publishes it; the whole screen without one.
void X11Backend::ReadWorkArea() {
  RECT area{0, 0, wd::ScreenWidth(), wd::ScreenHeight()};
  const std::vector<long> v = Longs(root_, aWorkArea_, XA_CARDINAL, 4);
  if (v.size() == 4) {
    RECT r{static_cast<LONG>(v[0]), static_cast<LONG>(v[1]), static_cast<LONG>(v[0] + v[2]), static_cast<LONG>(v[1] + v[3])};
    if (r.right > r.left && r.bottom > r.top) area = r;
  }
  wd::SetWorkAreaRect(area);
}

std::vector<long> X11Backend::Longs(::Window w, Atom property, Atom type, long most) {
  std::vector<long> out;
  Atom got = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy_, w, property, 0, most, False, type, &got, &format, &count, &after, &data) == Success &&
      data && format == 32 && got == type) {
    const long* v = reinterpret_cast<const long*>(data);  // format 32 arrives as longs
    out.assign(v, v + std::min<unsigned long>(count, static_cast<unsigned long>(most)));
  }
  if (data) XFree(data);
  return out;
}

HWND X11Backend::FindHwnd(::Window xw) const {
  for (const auto& [h, n] : natives_)
    if (n.xwin == xw) return h;
  return nullptr;
}

void X11Backend::ProcessEvents() {
  if (!dpy_ || !OnGuiThread() || inEvents_) return;
  if (gDisplayLost) {
    if (!gDisplayLostTold) {
      gDisplayLostTold = true;
      if (gDisplayLostHandler) gDisplayLostHandler();
    }
    return;
  }
  inEvents_ = true;
  // titles change through SetWindowText, which does not tell the backend
  for (auto& [h, n] : natives_) {
    wd::Window* w = wd::FindWindowObj(h);
    if (w && n.xwin && w->text != n.title) SetTitle(n, w->text);
  }
  SyncActivation();
  if (XPending(dpy_)) lastBusy_ = std::chrono::steady_clock::now();
  while (XPending(dpy_)) {
    XEvent ev;
    XNextEvent(dpy_, &ev);
    Handle(ev);
  }
  EndStalledDrop();
  if (!gDisplayLost) SettleHeldKeys();
  if (!gDisplayLost && WmReportsPending()) {
    // The manager sends what goes with one change of a window (its state, its frame, its geometry) as a
    // burst, which may come in two reads: a round trip brings the rest in before they are taken in.
    for (int round = 0; round < 4 && reportsNew_; ++round) {
      reportsNew_ = false;
      XSync(dpy_, False);
      if (!XPending(dpy_)) break;
      while (XPending(dpy_)) {
        XEvent ev;
        XNextEvent(dpy_, &ev);
        Handle(ev);
      }
    }
    TakeWmReports();
  }
  // A close the manager asked goes after what it reported before it: a window maximised and closed at
  // once closes maximised (and keeps that state), however long the maximise's geometry took to come.
  for (auto& [h, n] : natives_)
    if (n.closeAsked && !n.reportedExtents && !n.reportedState && !n.reportedArea) {
      n.closeAsked = false;
      PostMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
  if (focusMoved_ && !gDisplayLost) {
    focusMoved_ = false;
    FollowInputFocus();
  }
  Flush(false);
  inEvents_ = false;
}

void X11Backend::Handle(XEvent& ev) {
  if (ev.type == SelectionRequest) {
    if (ev.xselectionrequest.selection == aXdndSelection_) return ServeDrag(ev.xselectionrequest);
    return ServeClipboard(ev.xselectionrequest);
  }
  if (ev.type == SelectionNotify) {
    if (ev.xselection.selection == aXdndSelection_) return ReceiveDrop(ev.xselection);
    return ReceiveClipboard(ev.xselection);
  }
  if (ev.type == ClientMessage && IsXdndMessage(ev.xclient.message_type)) return HandleXdnd(ev.xclient);
  if (ev.type == PropertyNotify && IsClipboardTransfer(ev.xproperty)) return ClipboardPropertyChanged(ev.xproperty);
  if (ev.type == PropertyNotify && IsXdndTransfer(ev.xproperty)) return XdndPropertyChanged(ev.xproperty);
  if (ev.type == MotionNotify) lastTime_ = ev.xmotion.time;
  if (ev.type == ButtonPress || ev.type == ButtonRelease) lastTime_ = ev.xbutton.time;
  if (ev.type == KeyPress || ev.type == KeyRelease) lastTime_ = ev.xkey.time;
  // The input takes its place by the server's time: a click the window manager held and replayed comes
  // after the keys typed behind it, and goes before them (see SetInputDeviceTime).
  const bool input = ev.type == MotionNotify || ev.type == ButtonPress || ev.type == ButtonRelease ||
                     ev.type == KeyPress || ev.type == KeyRelease;
  wd::SetInputDeviceTime(input ? static_cast<uint32_t>(lastTime_) : 0);
  if (ev.type == SelectionClear) {
    // Another program copied: what it holds is asked for at the next read. A loss older than the
    // program's last copy was made up for by that copy (the program copied again before it read the
    // loss), by the server's times, and by the order of requests where the times are the same.
    const XSelectionClearEvent& clear = ev.xselectionclear;
    if (clear.selection == aClipboard_ && clear.window == hidden_ && ownClipboard_) {
      const auto since = static_cast<int32_t>(static_cast<uint32_t>(clear.time) - static_cast<uint32_t>(clipOwnedAt_));
      const bool older = since < 0 || (since == 0 && static_cast<long>(clear.serial - clipOwnedRequest_) < 0);
      if (!older) ownClipboard_ = false;
    }
    return;
  }
  if (ev.type == MappingNotify) {
    XRefreshKeyboardMapping(&ev.xmapping);
    return;
  }
  if (ev.type == PropertyNotify && ev.xproperty.window == hidden_ && ev.xproperty.atom == aHiddenAt_) {
    TakeHiddenStamp(ev.xproperty.time, true, lastTime_);
    return;
  }
  if (ev.type == PropertyNotify && ev.xproperty.atom == aFrameExtents_ && lateProbes_.count(ev.xproperty.window)) {
    TakeLateProbe(ev.xproperty.window);
    return;
  }
  if (ev.xany.window == root_) {
    if (ev.type == PropertyNotify && ev.xproperty.atom == aWorkArea_) {
      ReadWorkArea();
    } else if (ev.type == PropertyNotify && ev.xproperty.atom == aWmCheck_) {
      WmChanged();
    } else if (ev.type == ConfigureNotify &&
               (ev.xconfigure.width != wd::ScreenWidth() || ev.xconfigure.height != wd::ScreenHeight())) {
      wd::ResizeScreen(ev.xconfigure.width, ev.xconfigure.height);
      ReadWorkArea();
    }
    return;
  }
  HWND h = FindHwnd(ev.xany.window);
  if (!h) return;
  Native& n = natives_[h];
  switch (ev.type) {
    case Expose: {
      // The server has shown the first picture: the part a window grows by later is filled with the colour
      // of its buffer's unpainted parts again (or a maximised window's restore with its normal picture), not
      // with the picture tiled.
      if (n.pictureBackground) {
        n.pictureBackground = false;
        if (wd::Window* w = wd::FindWindowObj(h)) SetRestingBackground(n, w);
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
      TopLevelPainted(h, RECT{x, y, x + ev.xexpose.width, y + ev.xexpose.height});
      break;
    }
    case MapNotify:
      n.viewable = true;
      // A window manager takes a window as another's dialog only while that other is one it manages: a
      // window given this one as its owner before it was on the screen says so again now.
      for (auto& [owned, on] : natives_)
        if (owned != h && on.xwin && n.xwin && on.transientFor == n.xwin) XSetTransientForHint(dpy_, on.xwin, n.xwin);
      lastActive_ = nullptr;  // hand the keyboard to the active window now that it can take it
      SyncActivation();
      break;
    case UnmapNotify:
      n.viewable = false;
      // Shown again (an icon brought back), a maximised window shows the plain colour until it is exposed,
      // not its normal picture.
      if (wd::Window* w = wd::FindWindowObj(h); w && n.restoreBackground && !n.pictureBackground) {
        XSetWindowBackground(dpy_, n.xwin, NativePixel(wd::UnpaintedPixel(w)));
        n.pictureBackground = true;
      }
      break;
    case ReparentNotify: n.reparented = ev.xreparent.parent != root_; break;
    case ConfigureNotify: {
      // Only the latest geometry counts: a burst of them (a size dragged by the frame) is laid out once, and
      // the picture of that size is the next one the window shows. Before the manager framed the window its
      // reports are read in their order (see HandleConfigure). Each is noted on the way (Native::sizes): a
      // size given just before a maximise is the normal one the window goes back to.
      XEvent later;
      while ((n.reparented || !ManagedByWm(n)) && XCheckTypedWindowEvent(dpy_, ev.xany.window, ConfigureNotify, &later)) {
        HandleConfigure(h, n, ev.xconfigure);
        ev = later;
      }
      HandleConfigure(h, n, ev.xconfigure);
      break;
    }
    case PropertyNotify: HandleProperty(h, n, ev.xproperty); break;
    case ClientMessage:
      // The window manager's close button (or any close request) is the close of the system menu; a
      // disabled window (under a modal dialog) does not close, as its own button would not, and the dialog
      // that keeps it open comes to the front with the keyboard, to show why.
      if (ev.xclient.message_type == aProtocols_ && static_cast<Atom>(ev.xclient.data.l[0]) == aSyncRequest_) {
        // The manager is about to size the window: it waits for this value until the picture of the size is
        // on the screen (see GiveSyncValues).
        n.syncWanted = true;
        n.syncConfigured = false;
        n.syncValue = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(ev.xclient.data.l[3])) << 32) |
                                           static_cast<uint32_t>(ev.xclient.data.l[2]));
        n.syncSince = std::chrono::steady_clock::now();
        break;
      }
      if (ev.xclient.message_type == aProtocols_ && static_cast<Atom>(ev.xclient.data.l[0]) == aDelete_) {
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
      lastActive_ = GetActiveWindow();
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
          heldSince_ = std::chrono::steady_clock::now();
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
    if (std::chrono::steady_clock::now() - heldSince_ > std::chrono::seconds(2)) {
      ReleaseHeldKeys();
      return;
    }
    ::Window rootAt = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(dpy_, root_, &rootAt, &child, &rx, &ry, &wx, &wy, &mask);
    if (XPending(dpy_)) {
      while (XPending(dpy_)) {
        XEvent ev;
        XNextEvent(dpy_, &ev);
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
  XkbLookupKeySym(dpy_, static_cast<KeyCode>(ev.keycode), ev.state, &consumed, &ks);
  int vk = FunctionKeyVk(ks);
  uint32_t ch = KeySymToChar(ks);
  if (!vk) {
    vk = LatinKeyVk(XkbKeycodeToKeysym(dpy_, static_cast<KeyCode>(ev.keycode), 0, 0));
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
  XQueryKeymap(dpy_, keys);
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

void X11Backend::HandleConfigure(HWND h, Native& n, XConfigureEvent& ev) {
  if (!ev.send_event) {
    n.serverWidth = ev.width;
    n.serverHeight = ev.height;
  }
  if (ev.serial < n.configSerial) return;  // answers a move we have since replaced
  // Before a window manager has framed the window, its geometry is our own request's, in its terms.
  if (ManagedByWm(n) && !n.reparented && !ev.send_event) return;
  // A window taken off the screen stays where it was for its next showing. The manager letting it go
  // tells where it leaves the bare X window (openbox: at its frame's corner, in a synthetic configure),
  // which is no place of a framed window: taken in, the frame would be taken off it a second time and
  // the window would come back up and left of where it was, by its frame, at each showing.
  if (ManagedByWm(n) && !n.mapped) return;
  // A geometry of the maximised size is a maximise under way, whatever state the manager has told yet:
  // the memory it needs that the program's quiet time has not made is made now, before the round trip
  // below, which waits for a server busy with its own side of the maximise (the window's new pixmaps).
  if (n.maximiseDue && !n.overrideRedirect)
    if (wd::Window* w = wd::FindWindowObj(h); w && MaximisedSize(w, RECT{0, 0, ev.width, ev.height})) PrepareMaximise(n, w);
  int x = ev.x, y = ev.y;
  if (!ev.send_event && !n.overrideRedirect) {
    ::Window child = 0;
    XTranslateCoordinates(dpy_, n.xwin, root_, 0, 0, &x, &y, &child);
  }
  NoteReport(n);
  n.syncConfigured = true;
  n.reported = RECT{x, y, x + ev.width, y + ev.height};
  n.reportedSerial = ev.serial;
  if (n.sizes.size() == kSizesKept) n.sizes.erase(n.sizes.begin());
  n.sizes.push_back(Native::Sized{n.reported, ev.serial});
  n.reportedArea = true;
  // A maximise or a restore shows in the geometry first: the window takes its state before its size.
  if (ManagedByWm(n)) n.reportedState = true;
}

// The window manager moved or sized the window: the window hears it as usual, its rectangle taking the
// frame in. A new frame around the same part (frameChanged) is taken in too; before the manager framed the
// window, a new frame leaves its rectangle, and the part the X window shows follows.
void X11Backend::TakeArea(HWND h, Native& n, const RECT& area, bool frameChanged) {
  wd::Window* w = wd::FindWindowObj(h);
  if (!w) return;
  constexpr UINT kFrame = SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
  if ((w->style & WS_MINIMIZE) || (frameChanged && !n.reparented)) {
    if (frameChanged) SetWindowPos(h, nullptr, 0, 0, 0, 0, kFrame | SWP_NOMOVE | SWP_NOSIZE);
    if ((w->style & WS_MINIMIZE) || !(w = wd::FindWindowObj(h)) || natives_.find(h) == natives_.end()) return;
    frameChanged = false;
  }
  const UINT flags = frameChanged ? kFrame : SWP_NOZORDER | SWP_NOACTIVATE;
  if (SameRect(area, n.area) && !frameChanged) return;
  const RECT before = n.area;
  n.area = area;
  RECT in = wd::NativeFrameInsets(w);
  RECT r{area.left - in.left, area.top - in.top, area.right + in.right, area.bottom + in.bottom};
  n.rect = r;
  if (SameRect(w->rect, r) && !frameChanged) {
    // The window had this rectangle already (it took the manager's state before the manager sized the X
    // window to it): what the X window shows now is put on the screen again, all of it, for the pictures
    // made meanwhile were cut to the X window's size before.
    if (before.right - before.left != area.right - area.left || before.bottom - before.top != area.bottom - area.top)
      TopLevelPainted(h, RECT{0, 0, w->Width(), w->Height()});
    return;
  }
  SetWindowPos(h, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, flags);
}

void X11Backend::HandleProperty(HWND h, Native& n, XPropertyEvent& ev) {
  (void)h;
  if (n.overrideRedirect) return;
  if (ev.atom == aWmState_ && n.withdrawing && !n.mapped) {
    const std::vector<long> state =
        ev.state == PropertyDelete ? std::vector<long>{} : Longs(n.xwin, aWmState_, aWmState_, 1);
    if (state.empty() || state[0] == WithdrawnState) n.withdrawing = false;
  }
  if (ev.atom == aFrameExtents_) {
    NoteReport(n);
    n.reportedExtents = true;
  } else if ((ev.atom == aNetState_ || ev.atom == aWmState_) && ManagedByWm(n)) {
    NoteReport(n);
    n.reportedState = true;
  }
}

bool X11Backend::Withdrawing(Native& n) {
  if (n.withdrawing && (!wm_ || std::chrono::steady_clock::now() - n.withdrawnAt >= kWithdrawWait)) n.withdrawing = false;
  return n.withdrawing;
}

bool X11Backend::WmReportsPending() const {
  for (const auto& [h, n] : natives_)
    if (n.reportedExtents || n.reportedState || n.reportedArea) return true;
  return false;
}

// What the window manager does to a window comes as several reports (its state, its frame, its geometry),
// in an order of its own: openbox tells the state before the geometry, xfwm4 the maximised frame before the
// state. Taken in one by one, each would lay the window out again, at a size that is not the one the
// manager gives it (a maximised window measured with the frame of a normal one, a restored one at the
// maximised size), and put that picture on the screen between the manager's steps. They are taken in
// together once everything the manager sent has been read: the frame, then the state (whose geometry is
// then the manager's: a maximised window fills the work area with the frame it has there), then the
// geometry of the last configure, so that the window is laid out once, at the size the manager gives it.
void X11Backend::TakeWmReports() {
  // In the order the windows' reports came: a dialog brought back with its message box is restored (and
  // activated) before the box it carries.
  std::vector<std::pair<uint64_t, HWND>> reporting;
  for (const auto& [h, n] : natives_)
    if (n.reportedExtents || n.reportedState || n.reportedArea) reporting.emplace_back(n.reportedFirst, h);
  std::sort(reporting.begin(), reporting.end());
  const auto now = std::chrono::steady_clock::now();
  for (const auto& [first, h] : reporting) {
    auto it = natives_.find(h);
    if (it == natives_.end()) continue;
    Native& n = it->second;
    // A window whose layout for the manager's last report has not reached the screen yet paints and shows
    // it first: the manager may size a window faster than it lays out and paints (a frame dragged on a
    // busy machine), and a window that took in every size would show none until the sizing stops. The
    // sizes that come meanwhile make one, the latest, and each picture is a whole one, however long its
    // paints take.
    if (wd::Window* w = wd::FindWindowObj(h); w && n.awaitingPicture && n.mapped) {
      if (wd::PaintPending(w) && !PictureDone(n, w)) continue;
      if (n.dirty) {
        n.dirty = n.held = false;
        Present(n, w, n.damage);
      }
      n.awaitingPicture = false;
    }
    const bool extents = n.reportedExtents, state = n.reportedState;
    // A geometry older than our last move or size of the window is no longer the window's.
    bool area = n.reportedArea && n.reportedSerial >= n.configSerial;
    RECT reported = n.reported;
    // The manager's state is read once for all that follows: it may change on the server meanwhile, and a
    // maximise read after the checks below would be taken up without them.
    bool wmMaximized = false, wmIconic = false;
    if (state || extents) ReadWmState(n, &wmMaximized, &wmIconic);
    bool atOnce = false;  // restored to the geometry it was mapped with, without the manager's
    if (area && wmMaximized && !wmIconic && ManagedByWm(n) && n.reparented)
      if (wd::Window* w = wd::FindWindowObj(h)) PlaceMaximisedSize(n, w, &reported);
    if (state && ManagedByWm(n) && n.reparented && n.mapped) {
      // Maximised, and the geometry that goes with it has not come (openbox sends it a little after the
      // state; the size of the window within its frame, which comes before the frame's move, counts as it,
      // placed where the frame goes: see PlaceMaximisedSize). The window is not laid
      // out at a size of its own making: it waits for the manager's geometry, one that fills the work area,
      // unless it has the frame the manager gives it maximised (reported with the state, or known from
      // before). A manager that sends none leaves the window where the server has it.
      const bool maximized = wmMaximized, iconic = wmIconic;
      RECT known{}, work{};
      wd::Window* w = wd::FindWindowObj(h);
      RECT announced{};
      const bool framed = extents && w && ReadExtents(n.xwin, &announced) && MaximizedFrameAnnounced(n, w, announced);
      if (w && maximized && !iconic && !(w->style & WS_MAXIMIZE) && !framed && !MaximizedFrame(n, w, &known) &&
          SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0)) {
        const bool within = area && FillsWorkArea(w, reported, work);
        if (!within) {
          if (!n.awaitingGeometry) {
            n.awaitingSince = now;
            if (gGeometryWaitObserver) gGeometryWaitObserver(h);
          }
          if (now - n.awaitingSince < kGeometryWait) {
            n.awaitingGeometry = true;
            continue;
          }
          area = ServerArea(n, &reported);
        }
      } else if (w && !maximized && !iconic && (w->style & WS_MAXIMIZE) && n.pendingMaximized < 0 &&
                 SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0)) {
        // Restored, and the manager's geometry of the restore has not come (openbox sends it a little after
        // the state): the window waits for it before it goes to its normal place, so that its own move comes
        // after the manager's and is not undone by it.
        const bool restoredArea = area && !FillsWorkArea(w, reported, work);
        // A window mapped maximised and restored for the first time goes back to the geometry it was mapped
        // with: the normal one every manager keeps for it but icewm, which keeps the maximised one and gives
        // none. The window's move and the manager's go to the same place, so their order does not matter.
        // (The same rectangle, or one of the same client measured with another frame since; a frame of the
        // kind told late makes the window's place a few pixels off the manager's, which the window's own
        // move then overrides: see LateRestoreGeometry.)
        const RECT goes = NormalArea(w, w->normalRect);
        const RECT& normal = w->normalRect;
        const bool mappedPlace =
            n.mappedMaximized && normal.left == n.mappedRect.left && normal.top == n.mappedRect.top &&
            ((goes.right - goes.left == n.mappedArea.right - n.mappedArea.left &&
              goes.bottom - goes.top == n.mappedArea.bottom - n.mappedArea.top) ||
             SameRect(normal, n.mappedRect));
        atOnce = !restoredArea && mappedPlace;
        if (!restoredArea && !mappedPlace) {
          if (!n.awaitingGeometry) {
            n.awaitingSince = now;
            if (gGeometryWaitObserver) gGeometryWaitObserver(h);
          }
          if (now - n.awaitingSince < kGeometryWait) {
            n.awaitingGeometry = true;
            continue;
          }
        }
      }
    }
    n.reportedExtents = n.reportedState = n.reportedArea = false;
    n.awaitingGeometry = false;
    std::vector<Native::Sized> sizes;
    sizes.swap(n.sizes);
    const bool frameChanged = extents && ExtentsChanged(h, n, wmMaximized, wmIconic);
    if (state && area && (!extents || !n.extMaximized) && ManagedByWm(n) && n.reparented) {
      // Maximised with its geometry but before the frame that goes with it is reported (openbox tells the
      // frame after drawing it, a while later): a maximised window fills the work area with its frame, so
      // the frame is what lies between the two. The report that comes later is then no change.
      const bool maximized = wmMaximized, iconic = wmIconic;
      RECT work{};
      wd::Window* w = wd::FindWindowObj(h);
      if (w && maximized && !iconic && !(w->style & WS_MAXIMIZE) && SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0) &&
          FillsWorkArea(w, reported, work)) {
        const RECT ext{reported.left - work.left, reported.top - work.top, work.right - reported.right,
                       work.bottom - reported.bottom};
        if (ext.left >= 0 && ext.top >= 0 && ext.right >= 0 && ext.bottom >= 0 && ext.left + ext.right < 4096 &&
            ext.top + ext.bottom < 4096) {
          n.ext = ext;
          n.extKnown = true;
          n.extMaximized = true;
          n.maxExt = ext;
          n.maxExtKnown = true;
          maxExtents_[DecorFor(w->style, w->exStyle)] = ext;
        }
      }
    }
    bool restored = false;
    const wd::Window* before = wd::FindWindowObj(h);
    const bool wasMaximized = before && (before->style & WS_MAXIMIZE);
    if (state && ManagedByWm(n)) {
      // Leaving the maximised or minimised state it had while the managers changed: the normal rectangle
      // it goes to holds the client it had.
      if (before && (before->style & (WS_MAXIMIZE | WS_MINIMIZE)) && !wmMaximized && !wmIconic)
        if (wd::Window* w = wd::FindWindowObj(h)) KeepNormalClient(n, w, true);
      if (before && !(before->style & (WS_MAXIMIZE | WS_MINIMIZE)) && wmMaximized && !wmIconic)
        if (wd::Window* w = wd::FindWindowObj(h)) ReadyRestoreGround(n, w);
      restored = SyncStateFromWm(h, n, wmMaximized, wmIconic);
      it = natives_.find(h);
      if (it == natives_.end()) continue;
      // A ground the maximise did not take (the window took no maximise, or kept its picture before) goes.
      if (Native& m = it->second; m.restoreGround) {
        XFreePixmap(dpy_, m.restoreGround);
        m.restoreGround = 0;
      }
    }
    Native& m = it->second;
    wd::Window* w = wd::FindWindowObj(h);
    if (!w) continue;
    if (restored && !(w->style & (WS_MAXIMIZE | WS_MINIMIZE))) {
      // Restored from maximised, the window goes to the normal rectangle it has, whatever the manager
      // remembers: the program may have changed it meanwhile, and a manager that took the window maximised
      // may have placed its normal geometry with the maximised frame (xfwm4 puts it a border's width up and
      // left). What the X window shows of it is measured with the frame of a normal window of its kind.
      RECT told{};
      const bool guessed = !ReportedNormalFrame(m, w, &told) && !(m.extKnown && !m.extMaximized);
      const RECT& rect = w->rect;
      const RECT want = NormalArea(w, rect);
      m.mappedMaximized = false;
      m.rect = rect;
      m.area = want;
      if (!area || !SameRect(reported, want)) MoveXWindow(m);
      m.restoredAtOnce = atOnce;
      m.atOnceArea = want;
      m.atOnceSerial = m.configSerial;
      m.atOnceAt = now;
      m.keepRestored = guessed;
      m.restoredRect = rect;
      m.restoredSerial = m.configSerial;
      m.restoredAt = now;
      // The manager has sized the window for the restore: the normal picture the restore showed has served
      // (a manager that moves the window first and sizes it after, as openbox does, sizes it later). One
      // that told the size before the server sized the window (openbox) has the window shrink later: the
      // picture stays its background until then, else the shrink would keep the maximised layout's corner.
      if (area && !MaximisedSize(w, reported) && ServerSized(m, reported)) DropRestorePicture(m, w);
      // The frame of the normal state reported with the restore sizes a client kept from a manager before.
      if (extents) KeepClient(h);
      AwaitPicture(h);
      continue;
    }
    // Maximised now with the frame the manager reported, before its geometry came: the window fills the
    // work area with that frame, and the rectangle it had in the normal state is no longer its own.
    const bool maximizedNow = !wasMaximized && (w->style & WS_MAXIMIZE);
    if (maximizedNow) {
      // A geometry that does not fill the work area is one the manager gave before the maximise (whose own
      // comes later): the window's normal one, not the maximised window's.
      RECT work{};
      const bool fills = area && SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0) && FillsWorkArea(w, reported, work);
      // The maximise's geometry came first and was taken in the normal state: the normal rectangle is the
      // one the window had before it.
      if (m.filledFromNormal && now - m.filledAt < kFillBeforeState && SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0)) {
        const RECT in = NormalFrame(m, w);
        const RECT& r = w->normalRect;
        const RECT client{r.left + in.left, r.top + in.top, r.right - in.right, r.bottom - in.bottom};
        if (FillsWorkArea(w, client, work) || MaximisedSize(w, client)) w->normalRect = m.beforeFill;
      }
      m.filledFromNormal = false;
      KeepSizeBeforeMaximise(m, w, sizes, fills ? &reported : nullptr);
      area = fills;
    } else if (area && ManagedByWm(m) && m.reparented && !(w->style & (WS_MAXIMIZE | WS_MINIMIZE)) && !wmMaximized &&
               !wmIconic) {
      // A geometry that fills the work area taken in the normal state may be that of a maximise whose state
      // is still to come: the rectangle before it is kept for that maximise. So may one of the maximised
      // size anywhere (openbox sizes the window within its old frame first, and moves the frame after).
      RECT work{};
      const bool fills = SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0) &&
                         (FillsWorkArea(w, reported, work) || MaximisedSize(w, reported));
      if (fills && !m.filledFromNormal) {
        m.filledFromNormal = true;
        m.beforeFill = w->rect;
        m.filledAt = now;
        // And the picture of that rectangle, for the restore of that maximise.
        KeepRestorePicture(m, w, m.shown, m.area);
      } else if (!fills) {
        m.filledFromNormal = false;
      }
    }
    if (bool moveBack = false;
        area && m.restoredAtOnce && LateRestoreGeometry(m, w, reported, wmMaximized || wmIconic, now, &moveBack)) {
      if (moveBack) MoveXWindow(m);
      area = false;
    }
    if (area || (frameChanged && !maximizedNow)) TakeArea(h, m, area ? reported : m.area, frameChanged);
    if (frameChanged || extents) KeepClient(h);
    if (frameChanged || extents) KeepRestoredRect(h);
    // Laid out in the normal state at a size of the manager's that does not fill the work area: a restore
    // has shown the normal picture kept for it, or a picture kept for a maximise that did not come is void.
    if (auto kept = natives_.find(h); kept != natives_.end() && kept->second.restorePicture && area)
      if (wd::Window* laid = wd::FindWindowObj(h);
          laid && !(laid->style & (WS_MAXIMIZE | WS_MINIMIZE)) && !wmMaximized && !MaximisedSize(laid, reported) &&
          ServerSized(kept->second, reported))
        DropRestorePicture(kept->second, laid);
    AwaitPicture(h);
  }
}

RECT X11Backend::NormalArea(wd::Window* w, const RECT& rect) const {
  RECT in = wd::NativeFrameInsets(w);
  if (auto known = extents_.find(DecorFor(w->style, w->exStyle)); known != extents_.end() && known->second.first)
    in = known->second.second;
  return RECT{rect.left + in.left, rect.top + in.top, std::max(rect.left + in.left, rect.right - in.right),
              std::max(rect.top + in.top, rect.bottom - in.bottom)};
}

bool X11Backend::LateRestoreGeometry(Native& n, wd::Window* w, const RECT& reported, bool leftNormal,
                                     std::chrono::steady_clock::time_point now, bool* moveBack) {
  *moveBack = false;
  const RECT& went = n.atOnceArea;
  if (SameRect(reported, went)) return false;  // the window's own move, or the manager's to the same place
  if (leftNormal || (w->style & (WS_MAXIMIZE | WS_MINIMIZE)) || n.configSerial != n.atOnceSerial ||
      now - n.atOnceAt > kGeometryWait) {
    n.restoredAtOnce = false;
    return false;
  }
  // The maximised geometry the manager keeps until it carries the restore out (it answers the window's move
  // with it meanwhile): not the window's, and the restore's own is still to come.
  RECT work{};
  if (MaximisedSize(w, reported) ||
      (SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0) && FillsWorkArea(w, reported, work)))
    return true;
  n.restoredAtOnce = false;
  // Within a frame's width of where the window went, on every side (the place and the size the manager
  // worked out with another frame).
  const RECT in = NormalFrame(n, w);
  const LONG reach = std::max({in.left, in.top, in.right, in.bottom});
  *moveBack = std::abs(reported.left - went.left) <= reach && std::abs(reported.top - went.top) <= reach &&
              std::abs(reported.right - went.right) <= reach && std::abs(reported.bottom - went.bottom) <= reach;
  return *moveBack;
}

// The window was measured with a frame of its own making when another manager took over (the new one had
// not answered yet): now that the manager reported the window's frame in the normal state, the window shows
// the client it showed before the change again, within the least size the manager is told. A window off the
// screen takes it as soon as the frame of its kind is told: that is the frame it shows with, and its
// rectangle, measured with the frame of the program's making, would otherwise give it a client that much
// larger or smaller when it comes back (a dialog closed before the change and opened again after it).
void X11Backend::KeepClient(HWND h, bool kindTold) {
  auto it = natives_.find(h);
  wd::Window* w = wd::FindWindowObj(h);
  if (it == natives_.end() || !w || !it->second.keepClient ||
      (!kindTold && (!it->second.extKnown || it->second.extMaximized)) || (!it->second.mapped && !kindTold))
    return;
  Native& n = it->second;
  if (w->style & (WS_MAXIMIZE | WS_MINIMIZE)) return;
  n.keepClient = false;
  const RECT in = wd::NativeFrameInsets(w);
  const MINMAXINFO mmi = wd::TrackLimits(w);
  const LONG width = std::max<LONG>(n.keptWidth + in.left + in.right, mmi.ptMinTrackSize.x);
  const LONG height = std::max<LONG>(n.keptHeight + in.top + in.bottom, mmi.ptMinTrackSize.y);
  if (width == w->Width() && height == w->Height()) return;
  SetWindowPos(h, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

void X11Backend::KeepRestoredRect(HWND h, bool kindTold) {
  auto it = natives_.find(h);
  wd::Window* w = wd::FindWindowObj(h);
  if (it == natives_.end() || !w || !it->second.keepRestored) return;
  Native& n = it->second;
  if ((w->style & (WS_MAXIMIZE | WS_MINIMIZE)) || !n.mapped || n.wmMaximized || n.wmIconic ||
      std::chrono::steady_clock::now() - n.restoredAt > 5 * kGeometryWait) {
    n.keepRestored = false;
    return;
  }
  if (!kindTold && (!n.extKnown || n.extMaximized)) return;  // the normal frame is still to be told
  n.keepRestored = false;
  const RECT r = n.restoredRect;
  if (n.configSerial != n.restoredSerial || SameRect(w->rect, r)) return;
  SetWindowPos(h, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

void X11Backend::KeepNormalClient(Native& n, wd::Window* w, bool force) {
  if (!n.keepNormalClient) return;
  // The new manager's frame of a normal window of the kind (asked of it as it took over, or reported since).
  RECT in{};
  const DWORD normalStyle = w->style & ~(WS_MAXIMIZE | WS_MINIMIZE);
  if (!ReportedNormalFrame(n, w, &in) && force) {
    // A manager busy as it took over may not have answered then: it is asked again now.
    if (auto asked = extents_.find(DecorFor(normalStyle, w->exStyle)); asked != extents_.end() && !asked->second.first)
      extents_.erase(asked);
    FrameOf(w->handle, normalStyle, w->exStyle);
  }
  if (!ReportedNormalFrame(n, w, &in)) {
    // Not told yet: the window goes back to the rectangle it has, and takes the client it had once the
    // manager reports the frame of its normal state (see KeepClient).
    if (force) {
      n.keepNormalClient = false;
      n.keepClient = true;
      n.keptWidth = n.normalWidth;
      n.keptHeight = n.normalHeight;
    }
    return;
  }
  n.keepNormalClient = false;
  const RECT& r = w->normalRect;
  w->normalRect = RECT{r.left, r.top, r.left + n.normalWidth + in.left + in.right, r.top + n.normalHeight + in.top + in.bottom};
}

// The manager sized the window and maximised it before the window took the size in (both read at once):
// the window's normal rectangle is the one of that size, not the one it had before. It is the last geometry
// reported before the maximised one that is neither of the maximised size nor fills the work area, and is
// not older than the program's own last move of the window.
void X11Backend::KeepSizeBeforeMaximise(const Native& n, wd::Window* w, const std::vector<Native::Sized>& sizes,
                                        const RECT* maximized) {
  RECT work{};
  if (!SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0)) return;
  for (auto it = sizes.rbegin(); it != sizes.rend(); ++it) {
    const RECT& a = it->area;
    const LONG width = a.right - a.left, height = a.bottom - a.top;
    if (it->serial < n.configSerial) break;
    if (width <= 0 || height <= 0) continue;
    if (maximized && width == maximized->right - maximized->left && height == maximized->bottom - maximized->top)
      continue;
    // (wherever it is: a geometry the server reports relative to the frame is placed where the frame is
    // when it is read, which may be before the manager moved it)
    if (FillsWorkArea(w, RECT{work.left, work.top, work.left + width, work.top + height}, work)) continue;
    const RECT in = NormalFrame(n, w);
    // One placed where the maximised window is was read after the manager moved the frame for the
    // maximise (openbox shrinks a window it restores after telling the restore's geometry, and a maximise
    // may come before the shrink is read): only its size is the normal window's, which keeps the place it
    // had.
    if (maximized && a.left == maximized->left && a.top == maximized->top) {
      const RECT& r = w->normalRect;
      w->normalRect = RECT{r.left, r.top, r.left + width + in.left + in.right, r.top + height + in.top + in.bottom};
      return;
    }
    w->normalRect = RECT{a.left - in.left, a.top - in.top, a.right + in.right, a.bottom + in.bottom};
    return;
  }
}

// openbox and xfwm4 size a window they maximise within its frame first, where the frame still is, and move
// and grow the frame a while later (openbox draws it meanwhile: 150 ms and more on a busy machine); the
// grown part stays hidden by the old frame until then. The window takes that size at once, placed where the
// maximised frame will put it (the frame it had maximised, else one with borders of one width on its sides
// and bottom and the rest on top, as all three managers draw it): it lays out and paints while its grown
// part is hidden, and shows whole when the frame grows, instead of the colour the server fills it with.
// A wrong guess of the frame's split places the window a few pixels off until the manager's own report of
// the place and the frame, which come a moment later; the size, and so the layout, is the manager's.
bool X11Backend::PlaceMaximisedSize(const Native& n, wd::Window* w, RECT* area) {
  RECT work{};
  if (!SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0) || FillsWorkArea(w, *area, work)) return false;
  const LONG width = area->right - area->left, height = area->bottom - area->top;
  if (!FillsWorkArea(w, RECT{work.left, work.top, work.left + width, work.top + height}, work)) return false;
  RECT ext{};
  if (!MaximizedFrame(n, w, &ext)) {
    const LONG dx = work.right - work.left - width, dy = work.bottom - work.top - height;
    const LONG side = std::clamp<LONG>(dx / 2, 0, std::max<LONG>(0, dy));
    ext = RECT{side, dy - side, dx - side, side};
  }
  const RECT placed{work.left + ext.left, work.top + ext.top, work.left + ext.left + width, work.top + ext.top + height};
  if (!FillsWorkArea(w, placed, work)) return false;
  *area = placed;
  return true;
}

bool X11Backend::MaximizedFrame(const Native& n, wd::Window* w, RECT* ext) const {
  if (n.extKnown && n.extMaximized) {
    *ext = n.ext;
    return true;
  }
  if (n.maxExtKnown) {
    *ext = n.maxExt;
    return true;
  }
  auto known = maxExtents_.find(DecorFor(w->style, w->exStyle));
  if (known == maxExtents_.end()) return false;
  *ext = known->second;
  return true;
}

bool X11Backend::ServerArea(const Native& n, RECT* area) {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(dpy_, n.xwin, &a)) return false;
  int x = 0, y = 0;
  ::Window child = 0;
  if (!XTranslateCoordinates(dpy_, n.xwin, root_, 0, 0, &x, &y, &child)) return false;
  *area = RECT{x, y, x + a.width, y + a.height};
  return true;
}

// ---- the window manager --------------------------------------------------------------------------------
// A window manager says it runs with a window of its own named on the root and on itself.
::Window X11Backend::ReadWmCheck() {
  const std::vector<long> check = Longs(root_, aWmCheck_, XA_WINDOW, 1);
  if (check.size() != 1 || !check[0]) return 0;
  const std::vector<long> self = Longs(static_cast<::Window>(check[0]), aWmCheck_, XA_WINDOW, 1);
  return self.size() == 1 && self[0] == check[0] ? static_cast<::Window>(check[0]) : 0;
}

// A window manager came, went or replaced another: frames are worked out again, from what the new one
// reports. Every framed window keeps the client it shows (a dialog its designed size), whether it is on
// the screen or made and hidden for later, under whatever frame the new manager gives it; a maximised or
// minimised one takes the geometry the new manager gives it. The client is measured with the frame the
// window has until then: the old manager's, or the platform's while none ran (a manager that ends takes
// its announcement with it before the next one comes).
void X11Backend::WmChanged() {
  const ::Window check = ReadWmCheck();
  if (check == wmCheck_) return;
  struct Kept {
    HWND h;
    bool resize;
    LONG width, height;
  };
  std::vector<Kept> kept;
  for (wd::Window* t : wd::Desktop()->children) {
    if (t->destroyed || WantsOverrideRedirect(t)) continue;
    const RECT in = wd::NativeFrameInsets(t);
    Kept k{t->handle, !(t->style & (WS_MAXIMIZE | WS_MINIMIZE)), t->Width() - in.left - in.right,
           t->Height() - in.top - in.bottom};
    auto it = natives_.find(t->handle);
    // A client still to be kept from a manager before (measured since with a frame of the program's own
    // making, and perhaps grown to the least size with it) is the one kept.
    if (it != natives_.end() && it->second.keepClient) {
      k.width = it->second.keptWidth;
      k.height = it->second.keptHeight;
    }
    // A maximised or minimised window goes back to a normal rectangle measured with the leaving manager's
    // normal frame: the client in it is what it keeps.
    if (!k.resize && it != natives_.end() && !it->second.keepNormalClient) {
      const RECT normalIn = NormalFrame(it->second, t);
      const RECT& r = t->normalRect;
      it->second.keepNormalClient = true;
      it->second.normalWidth = std::max<LONG>(0, r.right - r.left - normalIn.left - normalIn.right);
      it->second.normalHeight = std::max<LONG>(0, r.bottom - r.top - normalIn.top - normalIn.bottom);
    }
    kept.push_back(k);
  }
  wmCheck_ = check;
  wm_ = check != 0;
  extents_.clear();
  maxExtents_.clear();
  // What the manager before may still answer is none of the new one's frames: it is asked again.
  for (const auto& [probe, d] : lateProbes_) XDestroyWindow(dpy_, probe);
  lateProbes_.clear();
  for (auto& [h, n] : natives_) {
    n.extKnown = false;
    n.withdrawing = false;  // the manager that kept it is gone
    n.normalExtKnown = false;
    n.maxExtKnown = false;
    n.reparented = false;
    // The geometry a window was mapped with is none the new manager keeps for it.
    n.mappedMaximized = false;
  }
  const UINT flags = SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
  for (const Kept& k : kept) {
    wd::Window* w = wd::FindWindowObj(k.h);
    if (!w) continue;
    if (!k.resize) {
      SetWindowPos(k.h, nullptr, 0, 0, 0, 0, flags | SWP_NOSIZE);
      if (auto it = natives_.find(k.h); it != natives_.end() && (w = wd::FindWindowObj(k.h)) != nullptr)
        KeepNormalClient(it->second, w, false);
      continue;
    }
    // The new manager's frame; one that did not answer yet (busy as it takes over) reports the window's own
    // frame later, and the client is kept again then (see KeepClient).
    const bool known = FrameOf(k.h, w->style, w->exStyle).known;
    const RECT in = wd::NativeFrameInsets(w);
    if (auto it = natives_.find(k.h); it != natives_.end()) {
      it->second.keepClient = !known;
      it->second.keptWidth = std::max<LONG>(0, k.width);
      it->second.keptHeight = std::max<LONG>(0, k.height);
    }
    SetWindowPos(k.h, nullptr, 0, 0, std::max<LONG>(0, k.width) + in.left + in.right,
                 std::max<LONG>(0, k.height) + in.top + in.bottom, flags);
  }
}

void X11Backend::SetDecor(::Window xw, const Decor& d, Atom type) {
  long motif[5] = {kMwmFunctions | kMwmDecorations, d.functions, d.decorations, 0, 0};
  XChangeProperty(dpy_, xw, aMotif_, aMotif_, 32, PropModeReplace, reinterpret_cast<unsigned char*>(motif), 5);
  XChangeProperty(dpy_, xw, aType_, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&type), 1);
}

// The frame a window of its kind has in the normal state, as the window manager reported it (for a window
// of the kind, or for this one before it was maximised), else the one the window has now.
RECT X11Backend::NormalFrame(const Native& n, wd::Window* w) {
  RECT ext{};
  return ReportedNormalFrame(n, w, &ext) ? ext : wd::NativeFrameInsets(w);
}

bool X11Backend::ReportedNormalFrame(const Native& n, wd::Window* w, RECT* ext) const {
  if (auto known = extents_.find(DecorFor(w->style, w->exStyle)); known != extents_.end() && known->second.first) {
    *ext = known->second.second;
    return true;
  }
  if (!n.normalExtKnown) return false;
  *ext = n.normalExt;
  return true;
}

// Whether the frame the manager announces for a window being maximised is the maximised one. The frame and
// the state are two properties, read one after the other: openbox sets the maximised frame a while after the
// state, and xfwm4 may set both between the two reads, so the normal frame read with the maximised state is
// the frame before the maximise, not the maximised window's (a manager that keeps the frame maximised tells
// it by the geometry).
bool X11Backend::MaximizedFrameAnnounced(const Native& n, wd::Window* w, const RECT& ext) const {
  RECT normal{};
  return (w->style & WS_MAXIMIZE) || !ReportedNormalFrame(n, w, &normal) || !SameRect(ext, normal);
}

// The sizes the window may take, for the part the X window shows: one size when it may not be resized,
// else what the window answers to WM_GETMINMAXINFO (its constraints) less the frame. The constraints are
// sizes of the whole window: they are converted with the frame of the normal state, whatever the frame of
// the moment (a manager may drop a maximised window's borders), so that what the manager is told stays the
// same for the window's life, and the size it restores a maximised window to is never below the least.
// The geometry that goes with them is the normal one, also while the window is maximised.
void X11Backend::SetSizeHints(Native& n, wd::Window* w, bool force) {
  const RECT frame = NormalFrame(n, w);
  const long dx = frame.left + frame.right, dy = frame.top + frame.bottom;
  const bool maximized = (w->style & WS_MAXIMIZE) || (n.mapped && n.wmMaximized);
  const RECT& normal = maximized ? w->normalRect : n.rect;
  long x = normal.left, y = normal.top;
  long width = maximized ? normal.right - normal.left - dx : n.area.right - n.area.left;
  long height = maximized ? normal.bottom - normal.top - dy : n.area.bottom - n.area.top;
  long v[4] = {0, 0, 0, 0};
  if (DecorFor(w->style, w->exStyle).fixed) {
    v[0] = v[2] = std::max(1L, width);
    v[1] = v[3] = std::max(1L, height);
  } else {
    MINMAXINFO mmi = wd::TrackLimits(w);
    v[0] = std::max(1L, mmi.ptMinTrackSize.x - dx);
    v[1] = std::max(1L, mmi.ptMinTrackSize.y - dy);
    // The platform's greatest sizes are larger than the screen: only smaller ones (constraints) are given.
    bool maxW = mmi.ptMaxTrackSize.x < GetSystemMetrics(SM_CXMAXTRACK);
    bool maxH = mmi.ptMaxTrackSize.y < GetSystemMetrics(SM_CYMAXTRACK);
    if (maxW || maxH) {
      v[2] = maxW ? std::max(v[0], mmi.ptMaxTrackSize.x - dx) : 32767;
      v[3] = maxH ? std::max(v[1], mmi.ptMaxTrackSize.y - dy) : 32767;
    }
  }
  width = std::max({1L, width, v[0]});
  height = std::max({1L, height, v[1]});
  if (!force && std::equal(v, v + 4, n.sizeHints)) return;
  std::copy(v, v + 4, n.sizeHints);
  XSizeHints* size = XAllocSizeHints();
  // The position is the frame's corner (north-west gravity), as the window's rectangle has it.
  size->flags = USPosition | USSize | PPosition | PSize | PMinSize | PWinGravity;
  size->x = static_cast<int>(x);
  size->y = static_cast<int>(y);
  size->width = static_cast<int>(width);
  size->height = static_cast<int>(height);
  size->min_width = static_cast<int>(v[0]);
  size->min_height = static_cast<int>(v[1]);
  if (v[2] > 0) {
    size->flags |= PMaxSize;
    size->max_width = static_cast<int>(v[2]);
    size->max_height = static_cast<int>(v[3]);
  }
  size->win_gravity = NorthWestGravity;
  XSetWMNormalHints(dpy_, n.xwin, size);
  XFree(size);
}

void X11Backend::SendWmState(Native& n, bool add, Atom a, Atom b) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.display = dpy_;
  e.xclient.window = n.xwin;
  e.xclient.message_type = aNetState_;
  e.xclient.format = 32;
  e.xclient.data.l[0] = add ? 1 : 0;
  e.xclient.data.l[1] = static_cast<long>(a);
  e.xclient.data.l[2] = static_cast<long>(b);
  e.xclient.data.l[3] = 1;  // from an application
  XSendEvent(dpy_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

void X11Backend::ReadWmState(const Native& n, bool* maximized, bool* iconic) {
  bool vert = false, horz = false, hidden = false;
  for (long a : Longs(n.xwin, aNetState_, XA_ATOM, 64)) {
    vert = vert || static_cast<Atom>(a) == aMaxVert_;
    horz = horz || static_cast<Atom>(a) == aMaxHorz_;
    hidden = hidden || static_cast<Atom>(a) == aHidden_;
  }
  *maximized = vert && horz;
  *iconic = hidden;
  // WM_STATE, when the manager keeps it, says whether the window is an icon.
  const std::vector<long> state = Longs(n.xwin, aWmState_, aWmState_, 2);
  if (!state.empty()) *iconic = state[0] == IconicState;
}

// The window takes the state the window manager gave it (as read by the caller): minimised, maximised or
// restored, with the WM_SIZE the windows expect.
bool X11Backend::SyncStateFromWm(HWND h, Native& n, bool maximized, bool iconic) {
  if (!n.mapped) return false;
  bool patient = std::chrono::steady_clock::now() - n.pendingSince < std::chrono::seconds(2);
  if (n.pendingMaximized >= 0) {
    if ((n.pendingMaximized == 1) == maximized || !patient) n.pendingMaximized = -1;
    else maximized = n.pendingMaximized == 1;
  }
  if (n.pendingIconic >= 0) {
    if ((n.pendingIconic == 1) == iconic || !patient) n.pendingIconic = -1;
    else iconic = n.pendingIconic == 1;
  }
  n.wmMaximized = maximized;
  n.wmIconic = iconic;
  // Back in the normal state the window has the frame it had in it, whether or not the manager has said so
  // yet: a maximised window's frame kept meanwhile would make its normal size seem smaller than it is.
  if (!maximized && !iconic && n.extKnown && n.extMaximized && n.normalExtKnown) {
    n.ext = n.normalExt;
    n.extMaximized = false;
  }
  wd::Window* w = wd::FindWindowObj(h);
  if (!w || !(w->style & WS_VISIBLE)) return false;
  bool localMax = (w->style & WS_MAXIMIZE) != 0, localIcon = (w->style & WS_MINIMIZE) != 0;
  int cmd = -1;
  if (iconic && !localIcon)
    cmd = SW_SHOWMINNOACTIVE;
  else if (!iconic && (localIcon || maximized != localMax))
    cmd = maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;  // the manager's state, whatever the window had
  if (cmd < 0) return false;
  // The geometry that goes with a maximise is the manager's (the work area with the frame it reported for
  // the maximised window); a restored window goes to its normal rectangle (see TakeWmReports).
  n.takingWmState = true;
  ShowWindow(h, cmd);
  auto it = natives_.find(h);
  if (it == natives_.end()) return false;
  it->second.takingWmState = false;
  // Brought back and made active while a modal window of its own keeps it disabled (a dialog under its
  // message box): the activation goes on to that window, as a click on the disabled one would send it,
  // whichever of the two the manager's reports brought back first. It is the topmost window the disabled
  // one owns that takes input (the one activated last may be the disabled one itself by now), else the
  // last active popup of its owners.
  if (localIcon && !iconic && GetActiveWindow() == h && !IsWindowEnabled(h)) {
    const wd::Window* self = wd::FindWindowObj(h);
    HWND popup = nullptr;
    for (const wd::Window* t : wd::Desktop()->children)
      if (!popup && self && wd::IsDescendantOwner(t, self) && IsWindowVisible(t->handle) && IsWindowEnabled(t->handle) &&
          !(t->style & WS_MINIMIZE))
        popup = t->handle;
    if (!popup) {
      const wd::Window* root = self;
      while (root && root->owner) root = root->owner;
      popup = root ? GetLastActivePopup(root->handle) : nullptr;
    }
    if (popup && popup != h && IsWindowEnabled(popup) && IsWindowVisible(popup)) SetActiveWindow(popup);
  }
  return cmd == SW_SHOWNORMAL && localMax;
}

bool X11Backend::ReadExtents(::Window xw, RECT* ext) {
  const std::vector<long> v = Longs(xw, aFrameExtents_, XA_CARDINAL, 4);  // left, right, top, bottom
  if (v.size() != 4) return false;
  auto clamp = [](long e) { return static_cast<LONG>(std::clamp(e, 0L, 4096L)); };
  *ext = RECT{clamp(v[0]), clamp(v[2]), clamp(v[1]), clamp(v[3])};
  return true;
}

// The window manager reported the window's frame. Before the window shows, it keeps its rectangle and the
// part the X window shows follows; once on the screen, what shows stays and the rectangle takes the
// frame around it (see TakeArea).
bool X11Backend::ExtentsChanged(HWND h, Native& n, bool maximizedNow, bool iconicNow) {
  RECT ext{};
  // A window taken off the screen hears the manager drop its frame (openbox reports none then, also when
  // the report is read after the window came back): that is no frame of the window, which keeps the one
  // it had for its next showing, nor of its kind.
  if (!ManagedByWm(n) || !n.mapped || !ReadExtents(n.xwin, &ext)) return false;
  wd::Window* w = wd::FindWindowObj(h);
  if (!w) return false;
  const Decor decor = DecorFor(w->style, w->exStyle);
  if (SameRect(ext, RECT{0, 0, 0, 0}) && (decor.decorations & kDecorTitle)) return false;
  RECT before = wd::NativeFrameInsets(w);
  n.ext = ext;
  n.extKnown = true;
  // The frame of a window in its normal state stands for its kind, and sizes the windows of the kind made
  // later; a maximised window's is its own (openbox and xfwm4 drop its borders then). The manager's state
  // is the one read with the frame, as it is now: the report of the frame may come before the report of the
  // state that goes with it, and a maximised window's frame taken for a normal one would convert every size
  // with it.
  if (maximizedNow && !MaximizedFrameAnnounced(n, w, ext)) maximizedNow = false;
  n.extMaximized = maximizedNow;
  if (maximizedNow && !iconicNow) {
    n.maxExt = ext;
    n.maxExtKnown = true;
    maxExtents_[decor] = ext;
  }
  if (!(w->style & (WS_MAXIMIZE | WS_MINIMIZE)) && !n.wmMaximized && !n.wmIconic && !maximizedNow && !iconicNow) {
    extents_[decor] = {true, ext};
    n.normalExt = ext;
    n.normalExtKnown = true;
  }
  return !SameRect(before, ext);
}

namespace {
struct PropertyWanted {
  ::Window window;
  Atom atom;
  Time input;  // of the last input event met before the change
};
Bool IsPropertyChange(Display*, XEvent* ev, XPointer arg) {
  auto* want = reinterpret_cast<PropertyWanted*>(arg);
  if (ev->type == KeyPress || ev->type == KeyRelease) want->input = ev->xkey.time;
  if (ev->type == ButtonPress || ev->type == ButtonRelease) want->input = ev->xbutton.time;
  if (ev->type == MotionNotify) want->input = ev->xmotion.time;
  return ev->type == PropertyNotify && ev->xproperty.window == want->window && ev->xproperty.atom == want->atom;
}
}  // namespace

bool X11Backend::AwaitProperty(::Window xw, Atom atom, int ms, Time* when, Time* inputBefore) {
  PropertyWanted want{xw, atom, lastTime_};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  XFlush(dpy_);
  for (;;) {
    XEvent ev;
    want.input = lastTime_;  // each look goes through the queue from its head
    if (XCheckIfEvent(dpy_, &ev, IsPropertyChange, reinterpret_cast<XPointer>(&want))) {
      if (when) *when = ev.xproperty.time;
      if (inputBefore) *inputBefore = want.input;
      return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd fd{ConnectionNumber(dpy_), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(std::min<long long>(left.count(), 20)));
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
  if (hideStamps_.empty()) return;
  const HWND h = hideStamps_.front();
  hideStamps_.pop_front();
  auto it = natives_.find(h);
  if (it == natives_.end()) return;
  it->second.hiddenAt = time == CurrentTime ? 0xFFFFFFFF : time;  // (0 would say the hide has no time)
  if (inOrder && heldKeys_.empty())
    it->second.hiddenInputBefore = wd::LastInputQueued();
  else
    it->second.hiddenInputBefore = inputBefore == time ? UINT64_MAX : 0;
}

uint32_t X11Backend::HiddenAt(HWND h, uint64_t* lastInputBefore) {
  *lastInputBefore = 0;
  if (!dpy_ || !OnGuiThread()) return 0;
  // The server's answers to the hides asked before are taken in, up to this window's last. They answer our
  // own requests: a round trip brings them, and every event sent before them, whatever the server's load.
  if (!gDisplayLost && std::find(hideStamps_.begin(), hideStamps_.end(), h) != hideStamps_.end()) {
    XSync(dpy_, False);
    ProcessEvents();  // in their order (not while the events are being handled already)
  }
  while (!gDisplayLost && std::find(hideStamps_.begin(), hideStamps_.end(), h) != hideStamps_.end()) {
    Time when = CurrentTime, inputBefore = CurrentTime;
    if (!AwaitProperty(hidden_, aHiddenAt_, 0, &when, &inputBefore)) return 0;
    TakeHiddenStamp(when, false, inputBefore);
  }
  auto it = natives_.find(h);
  if (it == natives_.end() || it->second.hiddenAt == CurrentTime ||
      std::find(hideStamps_.begin(), hideStamps_.end(), h) != hideStamps_.end())
    return 0;
  *lastInputBefore = it->second.hiddenInputBefore;
  return static_cast<uint32_t>(it->second.hiddenAt);
}

Time X11Backend::ServerTime() {
  XChangeProperty(dpy_, hidden_, aTimestamp_, XA_INTEGER, 8, PropModeAppend, nullptr, 0);
  Time now = CurrentTime;
  return AwaitProperty(hidden_, aTimestamp_, 1000, &now) ? now : CurrentTime;
}

bool X11Backend::ProbeExtents(const Decor& d, RECT* ext) {
  XSetWindowAttributes a{};
  a.event_mask = PropertyChangeMask;
  ::Window probe = XCreateWindow(dpy_, root_, -200, -200, 100, 100, 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWEventMask, &a);
  SetDecor(probe, d, aTypeNormal_);
  XSizeHints* size = XAllocSizeHints();
  size->flags = PMinSize | (d.fixed ? PMaxSize : 0);
  size->min_width = size->max_width = d.fixed ? 100 : 1;
  size->min_height = size->max_height = d.fixed ? 100 : 1;
  XSetWMNormalHints(dpy_, probe, size);
  XFree(size);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.display = dpy_;
  e.xclient.window = probe;
  e.xclient.message_type = aRequestExtents_;
  e.xclient.format = 32;
  XSendEvent(dpy_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  const bool answered = AwaitProperty(probe, aFrameExtents_, 1000);
  bool ok = answered && ReadExtents(probe, ext);
  if (!answered) {
    // Its answer is taken in when it comes (see TakeLateProbe); one still awaited for the kind is void.
    for (auto it = lateProbes_.begin(); it != lateProbes_.end();) {
      if (!(it->second < d) && !(d < it->second)) {
        XDestroyWindow(dpy_, it->first);
        it = lateProbes_.erase(it);
      } else {
        ++it;
      }
    }
    lateProbes_[probe] = d;
    XFlush(dpy_);
    return false;
  }
  XDestroyWindow(dpy_, probe);
  XFlush(dpy_);
  return ok;
}

void X11Backend::TakeLateProbe(::Window probe) {
  auto it = lateProbes_.find(probe);
  if (it == lateProbes_.end()) return;
  const Decor d = it->second;
  lateProbes_.erase(it);
  RECT ext{};
  const bool ok = ReadExtents(probe, &ext);
  XDestroyWindow(dpy_, probe);
  if (!ok || !wm_) return;
  // A report of a window of the kind in the normal state came meanwhile: that is the kind's frame.
  if (auto known = extents_.find(d); known != extents_.end() && known->second.first) return;
  extents_[d] = {true, ext};
  KindFrameTold(d);
}

void X11Backend::KindFrameTold(const Decor& d) {
  std::vector<HWND> windows;
  for (const auto& [h, n] : natives_) windows.push_back(h);
  for (HWND h : windows) {
    auto it = natives_.find(h);
    wd::Window* w = wd::FindWindowObj(h);
    if (it == natives_.end() || !w || it->second.overrideRedirect) continue;
    const Decor kind = DecorFor(w->style & ~(WS_MAXIMIZE | WS_MINIMIZE), w->exStyle);
    if (kind < d || d < kind) continue;
    Native& n = it->second;
    // A normal rectangle kept through a change of manager takes the client it had around the frame told.
    if (n.keepNormalClient) KeepNormalClient(n, w, false);
    // A window back in the normal state with a frame of the program's guessing takes the client it had,
    // and the place it was given.
    if (!(w->style & (WS_MAXIMIZE | WS_MINIMIZE)) && !n.wmMaximized && !n.wmIconic && (!n.extKnown || n.extMaximized)) {
      if (n.keepClient)
        KeepClient(h, true);
      else
        KeepRestoredRect(h, true);
    }
  }
}

X11Backend::NativeFrame X11Backend::FrameOf(HWND h, DWORD style, DWORD ex) {
  NativeFrame f;
  if (!dpy_ || WantsOverrideRedirect(style, ex)) return f;
  f.framed = true;
  RECT ext{};
  auto it = h ? natives_.find(h) : natives_.end();
  wd::Window* w = h ? wd::FindWindowObj(h) : nullptr;
  if (it != natives_.end() && w && !it->second.overrideRedirect && (style & WS_MAXIMIZE) &&
      MaximizedFrame(it->second, w, &ext)) {
    // Maximised (by the manager or the program) before the manager reported the frame of this maximise:
    // the one it gave the window, or its kind, maximised before.
    f.known = true;
  } else if (it != natives_.end() && it->second.extKnown && !it->second.overrideRedirect &&
             ((style & WS_MAXIMIZE) || !it->second.extMaximized || it->second.normalExtKnown)) {
    ext = it->second.ext;
    // Back in the normal state before the manager reported the frame of it: the normal frame it had (one
    // that was never reported is its kind's, below, not the maximised one).
    if (!(style & WS_MAXIMIZE) && it->second.extMaximized && it->second.normalExtKnown) ext = it->second.normalExt;
    f.known = true;
  } else if (wm_ && OnGuiThread()) {
    // Before the window manager reports a window's own frame: the frame it gives windows of the kind.
    const Decor d = DecorFor(style, ex);
    auto known = extents_.find(d);
    if (known == extents_.end()) {
      RECT probed{};
      bool ok = ProbeExtents(d, &probed);
      known = extents_.emplace(d, std::make_pair(ok, probed)).first;
    }
    f.known = known->second.first;
    ext = known->second.second;
  }
  if (f.known) {
    f.left = ext.left;
    f.top = ext.top;
    f.right = ext.right;
    f.bottom = ext.bottom;
  }
  return f;
}

// ---- windows -------------------------------------------------------------------------------------------
void X11Backend::CreateNative(HWND h, wd::Window* w, Native& n) {
  DWORD style = w->style, ex = w->exStyle;
  n.overrideRedirect = WantsOverrideRedirect(w);
  XSetWindowAttributes a{};
  a.override_redirect = n.overrideRedirect ? True : False;
  // The server fills what it shows before our first present (the map, grown areas) with the colour the
  // buffer starts with, never with black or whatever was there before.
  a.background_pixel = NativePixel(wd::UnpaintedPixel(w));
  a.bit_gravity = NorthWestGravity;
  // What is put in a part of the window that something covers (the manager's frame before it grows with
  // the window it maximised, another window) is kept and shown once it is uncovered, where the server can.
  a.backing_store = WhenMapped;
  a.cursor = current_;
  a.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                 PointerMotionMask | EnterWindowMask | LeaveWindowMask | FocusChangeMask | StructureNotifyMask |
                 PropertyChangeMask;
  PlaceArea(n, w, w->rect);
  POINT at = ManagedByWm(n) ? POINT{n.rect.left, n.rect.top} : POINT{n.area.left, n.area.top};
  int width = std::max(1, static_cast<int>(n.area.right - n.area.left));
  int height = std::max(1, static_cast<int>(n.area.bottom - n.area.top));
  n.xwin = XCreateWindow(dpy_, root_, at.x, at.y, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                         CopyFromParent, InputOutput, CopyFromParent,
                         CWOverrideRedirect | CWBackPixel | CWBitGravity | CWBackingStore | CWEventMask | CWCursor, &a);
  XClassHint* cls = XAllocClassHint();
  cls->res_name = const_cast<char*>("vorn");
  cls->res_class = const_cast<char*>("Vorn");
  XSetClassHint(dpy_, n.xwin, cls);
  XFree(cls);
  // The process and the machine it runs on: a window manager offers to end a program that stops
  // answering, and tools find a program's windows by its process.
  long pid = static_cast<long>(getpid());
  XChangeProperty(dpy_, n.xwin, aPid_, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
  if (!hostName_.empty()) {
    XTextProperty machine{};
    machine.value = reinterpret_cast<unsigned char*>(hostName_.data());
    machine.encoding = XA_STRING;
    machine.format = 8;
    machine.nitems = hostName_.size();
    XSetWMClientMachine(dpy_, n.xwin, &machine);
  }
  if (!n.overrideRedirect) {
    // A manager that sizes the window may wait until the picture of the new size is on the screen before
    // it shows the size or gives the next one (a frame dragged): the window counts its pictures for it.
    std::vector<Atom> protocols{aDelete_};
    if (sync_) {
      XSyncValue zero;
      XSyncIntToValue(&zero, 0);
      n.syncCounter = XSyncCreateCounter(dpy_, zero);
      long counter = static_cast<long>(n.syncCounter);
      XChangeProperty(dpy_, n.xwin, aSyncCounter_, XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(&counter), 1);
      protocols.push_back(aSyncRequest_);
    }
    XSetWMProtocols(dpy_, n.xwin, protocols.data(), static_cast<int>(protocols.size()));
    // The window manager draws the frame: the border style's buttons and borders, and the kind of window.
    SetDecor(n.xwin, DecorFor(style, ex),
             (ex & WS_EX_TOOLWINDOW) ? aTypeUtility_ : w->owner ? aTypeDialog_ : aTypeNormal_);
    if (w->owner) {
      auto it = natives_.find(w->owner->handle);
      if (it != natives_.end() && it->second.xwin) {
        XSetTransientForHint(dpy_, n.xwin, it->second.xwin);
        n.transientFor = it->second.xwin;
      }
    }
    SetTitle(n, w->text);
    SetIcons(n, w);
  } else {
    Atom type = aTypePopup_;
    XChangeProperty(dpy_, n.xwin, aType_, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&type), 1);
    n.title = w->text;
  }
  // Other programs may drop on every window of ours (version 5 of XDND).
  long version = 5;
  XChangeProperty(dpy_, n.xwin, aXdndAware_, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&version), 1);
  (void)h;
}

void X11Backend::SyncOwner(wd::Window* w, Native& n) {
  if (!n.xwin || n.overrideRedirect) return;
  ::Window owner = 0;
  if (w->owner)
    if (auto it = natives_.find(w->owner->handle); it != natives_.end()) owner = it->second.xwin;
  if (owner == n.transientFor) return;
  n.transientFor = owner;
  if (owner)
    XSetTransientForHint(dpy_, n.xwin, owner);
  else
    XDeleteProperty(dpy_, n.xwin, XA_WM_TRANSIENT_FOR);
  SetDecor(n.xwin, DecorFor(w->style, w->exStyle),
           (w->exStyle & WS_EX_TOOLWINDOW) ? aTypeUtility_ : w->owner ? aTypeDialog_ : aTypeNormal_);
  if (!w->icons[ICON_BIG] && !w->icons[ICON_SMALL] && w->iconSet.empty()) SetIcons(n, w);  // it may show its new owner's
}

// The part of the window the X window shows: the window less the frame the window manager draws (or would
// draw), starting at `shown` in the window's buffer.
void X11Backend::PlaceArea(Native& n, wd::Window* w, const RECT& rect) {
  RECT in = wd::NativeFrameInsets(w);
  n.rect = rect;
  n.shown = POINT{in.left, in.top};
  n.area = RECT{rect.left + in.left, rect.top + in.top, std::max(rect.left + in.left, rect.right - in.right),
                std::max(rect.top + in.top, rect.bottom - in.bottom)};
}

// Puts the X window where the window's rectangle says: a window manager takes the position as its frame's
// corner (north-west gravity), the bare server as the X window's.
void X11Backend::MoveXWindow(Native& n) {
  POINT at = ManagedByWm(n) ? POINT{n.rect.left, n.rect.top} : POINT{n.area.left, n.area.top};
  n.configSerial = NextRequest(dpy_);
  XMoveResizeWindow(dpy_, n.xwin, at.x, at.y, static_cast<unsigned>(std::max<long>(1, n.area.right - n.area.left)),
                    static_cast<unsigned>(std::max<long>(1, n.area.bottom - n.area.top)));
}

void X11Backend::SetShape(Native& n, wd::Window* w) {
  if (!shape_) return;
  wd::Region* rgn = w->windowRgn ? wd::AsRegion(w->windowRgn) : nullptr;
  if (!rgn) {
    if (n.shaped) XShapeCombineMask(dpy_, n.xwin, ShapeBounding, 0, 0, None, ShapeSet);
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
  XShapeCombineRectangles(dpy_, n.xwin, ShapeBounding, -n.shown.x, -n.shown.y, rects.data(),
                          static_cast<int>(rects.size()), ShapeSet, YXBanded);
  n.shaped = true;
}

void X11Backend::SetTitle(Native& n, const std::string& text) {
  n.title = text;
  if (n.overrideRedirect) return;
  auto* bytes = reinterpret_cast<const unsigned char*>(text.c_str());
  int len = static_cast<int>(text.size());
  XChangeProperty(dpy_, n.xwin, aNetName_, aUtf8_, 8, PropModeReplace, bytes, len);
  XTextProperty prop{};
  char* list[] = {const_cast<char*>(text.c_str())};
  if (Xutf8TextListToTextProperty(dpy_, list, 1, XStdICCTextStyle, &prop) == Success) {
    XSetWMName(dpy_, n.xwin, &prop);
    XFree(prop.value);
  } else {
    XChangeProperty(dpy_, n.xwin, XA_WM_NAME, aUtf8_, 8, PropModeReplace, bytes, len);
  }
}

void X11Backend::SetIcons(Native& n, wd::Window* w) {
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
    XDeleteProperty(dpy_, n.xwin, aNetIcon_);
    return;
  }
  // Written in pieces that each fit Xlib's output buffer, none once the connection is known lost: Xlib finds
  // a lost connection as it empties its buffer, and from then on no longer empties it, so a longer piece
  // written on would fill it again and again for ever (the process spinning instead of ending).
  constexpr size_t kPiece = 2000;
  for (size_t at = 0; at < data.size() && !gDisplayLost; at += kPiece)
    XChangeProperty(dpy_, n.xwin, aNetIcon_, XA_CARDINAL, 32, at ? PropModeAppend : PropModeReplace,
                    reinterpret_cast<unsigned char*>(data.data() + at),
                    static_cast<int>(std::min(kPiece, data.size() - at)));
}

void X11Backend::IconChanged(HWND h) {
  if (!dpy_ || !OnGuiThread()) return;
  auto it = natives_.find(h);
  wd::Window* w = wd::FindWindowObj(h);
  if (it == natives_.end() || !w) return;
  SetIcons(it->second, w);
  // The windows that show their owner's icon show this one's now.
  for (auto& [owned, on] : natives_)
    if (wd::Window* o = wd::FindWindowObj(owned);
        o && o->owner == w && !o->icons[ICON_BIG] && !o->icons[ICON_SMALL] && o->iconSet.empty())
      SetIcons(on, o);
}

// A layered window's opacity goes to the compositing manager: 0xFFFFFFFF is opaque, 0 transparent.
void X11Backend::SetOpacity(Native& n, wd::Window* w) {
  uint32_t opacity = 0xFFFFFFFFu;
  if ((w->exStyle & WS_EX_LAYERED) && (w->layeredFlags & LWA_ALPHA))
    opacity = static_cast<uint32_t>(uint64_t{w->layeredAlpha} * 0xFFFFFFFFu / 255u);
  if (opacity == n.opacity) return;
  n.opacity = opacity;
  if (opacity == 0xFFFFFFFFu) {
    XDeleteProperty(dpy_, n.xwin, aOpacity_);
  } else {
    long value = static_cast<long>(opacity);  // format 32 travels as long on the client side
    XChangeProperty(dpy_, n.xwin, aOpacity_, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&value), 1);
  }
}

void X11Backend::DestroyNative(HWND h) {
  auto it = natives_.find(h);
  if (it == natives_.end()) return;
  if (it->second.xwin) XDestroyWindow(dpy_, it->second.xwin);
  if (it->second.syncCounter) XSyncDestroyCounter(dpy_, it->second.syncCounter);
  if (it->second.restorePicture) XFreePixmap(dpy_, it->second.restorePicture);
  if (it->second.restoreGround) XFreePixmap(dpy_, it->second.restoreGround);
  stack_.erase(std::remove(stack_.begin(), stack_.end(), it->second.xwin), stack_.end());
  natives_.erase(it);
  if (lastActive_ == h) lastActive_ = nullptr;
}

void X11Backend::TopLevelChanged(HWND h) {
  if (!dpy_ || !OnGuiThread()) return;
  wd::Window* w = wd::FindWindowObj(h);
  if (!w || w->destroyed || !w->IsTopLevel()) {
    DestroyNative(h);
    Restack();
    return;
  }
  auto it = natives_.find(h);
  if (it != natives_.end() && it->second.overrideRedirect != WantsOverrideRedirect(w)) {
    DestroyNative(h);  // the style changed between managed and unmanaged: a new X window
    it = natives_.end();
  }
  // A window manager keeps a minimised window as its icon; the bare server shows nothing of it.
  const bool byWm = wm_ && !WantsOverrideRedirect(w);
  const bool iconic = (w->style & WS_MINIMIZE) != 0, maximized = (w->style & WS_MAXIMIZE) != 0;
  bool visible = (w->style & WS_VISIBLE) && (!iconic || byWm) && w->Width() > 0 && w->Height() > 0;
  if (!visible) {
    if (it != natives_.end()) it->second.mapDue = false;  // shown and hidden before its picture was whole
    if (it != natives_.end() && it->second.mapped) {
      if (byWm) {
        // The manager keeps the window (it gave it a state): it is told, and says when it let go.
        const std::vector<long> state = Longs(it->second.xwin, aWmState_, aWmState_, 1);
        it->second.withdrawing = !state.empty() && state[0] != WithdrawnState;
        it->second.withdrawnAt = std::chrono::steady_clock::now();
        XWithdrawWindow(dpy_, it->second.xwin, screen_);
      } else
        XUnmapWindow(dpy_, it->second.xwin);
      it->second.mapped = false;
      // A window that may have had the keyboard: the server's time just after the unmap, asked in the same
      // stream of requests, parts what was typed while it showed from what came after (HiddenAt). The
      // answer is taken in with the events; the hide does not wait for it.
      if (!it->second.overrideRedirect && !gDisplayLost) {
        XChangeProperty(dpy_, hidden_, aHiddenAt_, XA_INTEGER, 8, PropModeAppend, nullptr, 0);
        hideStamps_.push_back(h);
      }
      Restack();
    }
    return;
  }
  if (it == natives_.end()) {
    it = natives_.emplace(h, Native{}).first;
    CreateNative(h, w, it->second);
    // Windows given this one as their owner before it had an X window belong to it now.
    for (auto& [owned, on] : natives_)
      if (wd::Window* o = wd::FindWindowObj(owned); o && o->owner == w && owned != h) SyncOwner(o, on);
  }
  Native& n = it->second;
  SyncOwner(w, n);
  SetShape(n, w);
  SetOpacity(n, w);
  // While minimised the rectangle is the platform's icon place. While the window manager maximises the
  // window, or as it maximises or restores it, the geometry is the manager's: it restores the one it kept.
  // A window that starts maximised starts from its normal rectangle, which the manager keeps for it.
  const bool placed = !iconic && !(byWm && (maximized || n.takingWmState || (n.mapped && n.wmMaximized)));
  RECT oldRect = n.rect, oldArea = n.area;
  const POINT oldShown = n.shown;
  if (!iconic) {
    PlaceArea(n, w, byWm && maximized && !n.mapped ? w->normalRect : w->rect);
    if (!n.overrideRedirect) SetSizeHints(n, w, !n.mapped);
  }
  const bool wasMapped = n.mapped;
  if (!n.mapped) {
    if (!n.overrideRedirect) {
      // The state a window starts in is part of what the window manager reads when it takes the window.
      XWMHints* hints = XAllocWMHints();
      hints->flags = InputHint | StateHint;
      hints->input = (w->exStyle & WS_EX_NOACTIVATE) ? False : True;
      hints->initial_state = iconic ? IconicState : NormalState;
      XSetWMHints(dpy_, n.xwin, hints);
      XFree(hints);
      Atom states[2] = {aMaxVert_, aMaxHorz_};
      if (maximized && byWm)
        XChangeProperty(dpy_, n.xwin, aNetState_, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(states), 2);
      else
        XDeleteProperty(dpy_, n.xwin, aNetState_);
    }
    n.wmMaximized = maximized;
    n.wmIconic = iconic;
    n.pendingMaximized = n.pendingIconic = -1;
    MoveXWindow(n);
    n.mappedMaximized = maximized && !iconic && byWm;
    n.mappedRect = n.rect;
    n.mappedArea = n.area;
  } else if (byWm) {
    // Minimise, maximise and restore go to the window manager, which answers with the state and the
    // geometry the window then takes. An icon keeps the state it had on the screen: a maximised window
    // minimised stays maximised for the window manager, which restores it so.
    if (!iconic && maximized != n.wmMaximized) {
      SendWmState(n, maximized, aMaxVert_, aMaxHorz_);
      n.wmMaximized = maximized;
      n.pendingMaximized = maximized ? 1 : 0;
      n.pendingSince = std::chrono::steady_clock::now();
    }
    if (iconic != n.wmIconic) {
      if (iconic)
        XIconifyWindow(dpy_, n.xwin, screen_);
      else
        XMapRaised(dpy_, n.xwin);
      n.wmIconic = iconic;
      n.pendingIconic = iconic ? 1 : 0;
      n.pendingSince = std::chrono::steady_clock::now();
    }
    if (placed && (!SameRect(oldRect, n.rect) || !SameRect(oldArea, n.area))) MoveXWindow(n);
  } else if (!SameRect(oldArea, n.area)) {
    MoveXWindow(n);
  }
  if (!placed && wasMapped) {
    n.rect = oldRect;  // the geometry stays the one last asked for or reported
    n.area = oldArea;
  }
  // Maximised now (by the manager, or asked of it): the picture of the normal state, still in the corner of
  // the buffer grown for the maximised layout, is what the window's restore shows (Native::restorePicture).
  // One kept as the window took the maximised geometry in the normal state a moment ago is that picture.
  if (byWm && !iconic && maximized && !n.styleMaximized && wasMapped && !n.overrideRedirect) {
    RECT work{};
    if (n.restorePicture && std::chrono::steady_clock::now() - n.restoreTaken >= kFillBeforeState)
      DropRestorePicture(n, w);
    if (!n.restorePicture && SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0) && !FillsWorkArea(w, oldArea, work))
      KeepRestorePicture(n, w, oldShown, oldArea);
    if (n.restorePicture) {
      n.restoreBackground = true;
      if (!n.pictureBackground) SetRestingBackground(n, w);
    }
  }
  if (!iconic) n.styleMaximized = maximized;
  if (!n.mapped) {
    // A window goes to the screen with its first picture whole: one whose controls have still to paint (a
    // message box made and shown at once) is mapped once they have (see Flush), else it would show its face
    // without its text and buttons for as long as its paints take. An icon is not on the screen.
    if (!iconic && (wd::PaintPending(w) || Withdrawing(n))) {
      if (!n.mapDue) StartPicture(n, w);
      n.mapDue = true;
    } else {
      MapWithPicture(h, n, w);
    }
  }
  Restack();
}

void X11Backend::MapWithPicture(HWND h, Native& n, wd::Window* w) {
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
    // window as it maps it) in a pixmap of the screen's size at least, so that a window the manager makes
    // larger than the picture is never filled with the picture repeated.
    const int pw = std::max({width, w->bufWidth - static_cast<int>(n.shown.x), wd::ScreenWidth()});
    const int ph = std::max({height, w->bufHeight - static_cast<int>(n.shown.y), wd::ScreenHeight()});
    const Pixmap picture = XCreatePixmap(dpy_, n.xwin, static_cast<unsigned>(pw), static_cast<unsigned>(ph),
                                         static_cast<unsigned>(depth_));
    XSetForeground(dpy_, gc_, NativePixel(wd::UnpaintedPixel(w)));
    XFillRectangle(dpy_, picture, gc_, 0, 0, static_cast<unsigned>(pw), static_cast<unsigned>(ph));
    const RECT area = n.area;
    n.area.right = n.area.left + pw;
    n.area.bottom = n.area.top + ph;
    Present(n, w, RECT{0, 0, w->bufWidth, w->bufHeight}, picture);
    n.area = area;
    XSetWindowBackgroundPixmap(dpy_, n.xwin, picture);
    XFreePixmap(dpy_, picture);
    n.pictureBackground = true;
    n.dirty = false;
    n.held = false;
  }
  XMapWindow(dpy_, n.xwin);
  // A window that may be maximised has the buffer of that size made after the start, not on its way to the
  // screen (see PrepareWhenQuiet).
  n.maximiseDue = (w->style & WS_MAXIMIZEBOX) && (w->style & WS_THICKFRAME) && !n.overrideRedirect;
  lastBusy_ = std::chrono::steady_clock::now();
  // A window shown is on the screen when the show returns, as on the platform: what the program does next
  // may keep its loop busy for a while (the main window built beneath the login), and a window that the
  // manager put on the screen meanwhile would show nothing but its background until then. An icon is not
  // on the screen.
  if (!iconic) AwaitExposed(n.xwin, 1000);
}

void X11Backend::KeepRestorePicture(Native& n, wd::Window* w, POINT shown, const RECT& area) {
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
    n.restorePicture = XCreatePixmap(dpy_, n.xwin, static_cast<unsigned>(pw), static_cast<unsigned>(ph),
                                     static_cast<unsigned>(depth_));
    XSetForeground(dpy_, gc_, NativePixel(wd::UnpaintedPixel(w)));
    XFillRectangle(dpy_, n.restorePicture, gc_, 0, 0, static_cast<unsigned>(pw), static_cast<unsigned>(ph));
  }
  const POINT keptShown = n.shown;
  const RECT keptArea = n.area;
  n.shown = shown;
  n.area = area;
  Present(n, w, RECT{shown.x, shown.y, shown.x + width, shown.y + height}, n.restorePicture, false);
  n.shown = keptShown;
  n.area = keptArea;
  n.restoreBackground = false;
  n.restoreTaken = std::chrono::steady_clock::now();
}

void X11Backend::ReadyRestoreGround(Native& n, wd::Window* w) {
  if (!n.mapped || n.overrideRedirect || n.restorePicture || n.restoreGround || w->pixels.empty()) return;
  const int width = static_cast<int>(n.area.right - n.area.left), height = static_cast<int>(n.area.bottom - n.area.top);
  if (width <= 0 || height <= 0) return;
  n.groundWidth = std::max(width, wd::ScreenWidth());
  n.groundHeight = std::max(height, wd::ScreenHeight());
  n.restoreGround = XCreatePixmap(dpy_, n.xwin, static_cast<unsigned>(n.groundWidth),
                                  static_cast<unsigned>(n.groundHeight), static_cast<unsigned>(depth_));
  XSetForeground(dpy_, gc_, NativePixel(wd::UnpaintedPixel(w)));
  XFillRectangle(dpy_, n.restoreGround, gc_, 0, 0, static_cast<unsigned>(n.groundWidth),
                 static_cast<unsigned>(n.groundHeight));
  XFlush(dpy_);
}

void X11Backend::DropRestorePicture(Native& n, wd::Window* w) {
  if (!n.restorePicture) return;
  const bool shown = n.restoreBackground;
  n.restoreBackground = false;
  if (shown && !n.pictureBackground) SetRestingBackground(n, w);
  XFreePixmap(dpy_, n.restorePicture);
  n.restorePicture = 0;
}

void X11Backend::SetRestingBackground(Native& n, wd::Window* w) {
  XSetWindowAttributes a{};
  unsigned long mask = CWBitGravity;
  if (n.restorePicture && n.restoreBackground) {
    a.background_pixmap = n.restorePicture;
    a.bit_gravity = ForgetGravity;
    mask |= CWBackPixmap;
  } else {
    a.background_pixel = NativePixel(wd::UnpaintedPixel(w));
    a.bit_gravity = NorthWestGravity;
    mask |= CWBackPixel;
  }
  XChangeWindowAttributes(dpy_, n.xwin, mask, &a);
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

bool X11Backend::AwaitExposed(::Window xw, int ms) {
  ExposeSeen want{xw, false};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  XFlush(dpy_);
  for (;;) {
    XEventsQueued(dpy_, QueuedAfterReading);
    XEvent ev;
    XCheckIfEvent(dpy_, &ev, NoteExpose, reinterpret_cast<XPointer>(&want));
    if (want.seen || gDisplayLost) return want.seen;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd fd{ConnectionNumber(dpy_), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(std::min<long long>(left.count(), 20)));
  }
}

void X11Backend::Restack() {
  std::vector<::Window> order;
  for (wd::Window* t : wd::Desktop()->children) {
    auto it = natives_.find(t->handle);
    if (it != natives_.end() && it->second.mapped) order.push_back(it->second.xwin);
  }
  if (order == stack_) return;
  // raise, bottom first, every window from the lowest one whose place changed
  size_t n = order.size();
  size_t same = 0;  // windows at the bottom that kept their places
  while (same < n && same < stack_.size() && order[n - 1 - same] == stack_[stack_.size() - 1 - same]) ++same;
  for (size_t i = n - same; i-- > 0;) XRaiseWindow(dpy_, order[i]);
  stack_ = order;
}

void X11Backend::SyncActivation() {
  HWND active = GetActiveWindow();
  if (active == lastActive_) return;
  auto it = natives_.find(active);
  if (it == natives_.end() || !it->second.viewable || it->second.overrideRedirect) return;
  lastActive_ = active;
  XSetInputFocus(dpy_, it->second.xwin, RevertToParent, CurrentTime);
}

// The active window follows what the server says once its events are read, whatever way the keyboard
// came or went: a focus given to another program (the window manager's own window, in the middle of a
// handover) and back, or to the window under the pointer (PointerRoot: the server tells that window with
// a FocusIn of detail NotifyPointer), or between windows of ours. A window that has the keyboard on the
// server is active, so that its focused field has its caret; one that lost it is not.
bool X11Backend::ActivationAhead() {
  const HWND active = GetActiveWindow();
  if (!active || active == lastActive_) return false;
  auto it = natives_.find(active);
  if (it == natives_.end() || it->second.overrideRedirect) return false;
  return IsWindowVisible(active) && !IsIconic(active) &&
         (it->second.mapDue || (it->second.mapped && !it->second.viewable));
}

void X11Backend::FollowInputFocus() {
  if (ActivationAhead()) return;
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(dpy_, &focus, &revert);
  HWND h = FindHwnd(focus);
  if (focus == PointerRoot) {
    // Down from the root through the windows under the pointer (a manager's frame, then our window).
    ::Window at = root_;
    for (int depth = 0; depth < 8 && at && !h; ++depth) {
      ::Window rootAt = 0, child = 0;
      int rx = 0, ry = 0, wx = 0, wy = 0;
      unsigned mask = 0;
      if (!XQueryPointer(dpy_, at, &rootAt, &child, &rx, &ry, &wx, &wy, &mask)) break;
      at = child;
      h = FindHwnd(child);
    }
  }
  if (h) {
    auto it = natives_.find(h);
    if (it == natives_.end() || it->second.overrideRedirect) return;  // a popup of ours: nothing changes
    if (!IsWindowEnabled(h)) {
      // A window under a modal one of ours (the main window clicked while the login is up): the modal one
      // is active, and takes the keyboard on the server too, as the platform activates it.
      const HWND modal = GetLastActivePopup(h);
      if (modal == h || !IsWindowEnabled(modal) || !IsWindowVisible(modal)) {
        lastActive_ = GetActiveWindow();
        return;
      }
      if (GetActiveWindow() != modal) SetActiveWindow(modal);
      lastActive_ = nullptr;
      SyncActivation();
      return;
    }
    if (GetActiveWindow() != h) SetActiveWindow(h);
    lastActive_ = GetActiveWindow();
  } else if (GetActiveWindow()) {
    SetActiveWindow(nullptr);  // another program has the keyboard now
    lastActive_ = nullptr;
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
  auto it = natives_.find(modal);
  if (it == natives_.end() || !it->second.mapped || it->second.overrideRedirect) return;
  Native& n = it->second;
  if (ManagedByWm(n)) {
    // Asked of the manager as the program's own request (EWMH: source 1), which raises the window and
    // gives it the keyboard; the window that has the keyboard now is named as the one asking. The request
    // carries the time of the close that asked it, or the server's time now when the close came without
    // one (a pager's): metacity neither raises nor focuses for a time before the last activation it made
    // (another window brought forward by a pager since), and the program's last input may be older.
    ::Window current = 0;
    if (auto was = natives_.find(GetActiveWindow()); was != natives_.end()) current = was->second.xwin;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.display = dpy_;
    e.xclient.window = n.xwin;
    e.xclient.message_type = aActiveWindow_;
    e.xclient.format = 32;
    e.xclient.data.l[0] = 1;
    e.xclient.data.l[1] = static_cast<long>(time ? time : ServerTime());
    e.xclient.data.l[2] = static_cast<long>(current);
    XSendEvent(dpy_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  }
  // (icewm gives the window the keyboard for that request but leaves it where it is in the stacking order,
  // under the window that covered it: a manager is asked to raise it too.)
  XRaiseWindow(dpy_, n.xwin);
  if (GetActiveWindow() != modal) SetActiveWindow(modal);
  lastActive_ = nullptr;
  SyncActivation();
  XFlush(dpy_);
}

// ---- pixels --------------------------------------------------------------------------------------------
void X11Backend::TopLevelPainted(HWND h, const RECT& r) {
  auto it = natives_.find(h);
  if (it == natives_.end()) return;
  Native& n = it->second;
  if (n.dirty) {
    Union(&n.damage, r);
  } else {
    n.dirty = true;
    n.damage = r;
  }
}

// A window goes to the screen once everything in it has painted: a size change (or any change that
// repaints several controls) shows in one piece, never as the new parts over the old. A tree that keeps
// repainting itself goes out once each of its windows has painted (see PictureDone).
void X11Backend::Flush(bool sync) {
  if (!dpy_) return;
  // The windows shown whose first picture is whole now go to the screen with it (a tree whose loop paints
  // nothing of it for a while shows what it has).
  std::vector<HWND> due;
  for (auto& [h, n] : natives_)
    if (n.mapDue && !Withdrawing(n))
      if (wd::Window* w = wd::FindWindowObj(h); w && (!wd::PaintPending(w) || PictureDone(n, w))) due.push_back(h);
  for (HWND h : due) {
    auto it = natives_.find(h);
    wd::Window* w = wd::FindWindowObj(h);
    if (it == natives_.end() || !w || !it->second.mapDue) continue;
    MapWithPicture(h, it->second, w);
  }
  if (!due.empty()) Restack();
  // The geometry taken in, what the server exposed while it was still to come goes out from the buffer laid
  // out at it, once painted.
  for (auto& [h, n] : natives_)
    if (n.exposedLater && !n.reportedArea) {
      n.exposedLater = false;
      const RECT& e = n.exposedRect;
      TopLevelPainted(h, RECT{e.left + n.shown.x, e.top + n.shown.y, e.right + n.shown.x, e.bottom + n.shown.y});
    }
  for (auto& [h, n] : natives_) {
    if (!n.dirty || n.awaitingGeometry) continue;
    wd::Window* w = wd::FindWindowObj(h);
    if (w && n.mapped && wd::PaintPending(w)) {
      if (!n.held) {
        n.held = true;
        if (!n.awaitingPicture) StartPicture(n, w);
      }
      if (!PictureDone(n, w)) continue;
    }
    n.dirty = false;
    n.held = false;
    if (w && n.mapped) {
      Present(n, w, n.damage);
      n.awaitingPicture = false;
    }
  }
  GiveSyncValues();
  if (sync)
    XSync(dpy_, False);
  else
    XFlush(dpy_);
}

// A window the manager asked to count its pictures has drawn the size the manager gave after asking once
// that geometry is taken in, laid out and painted, and its picture is out: the counter takes the value then.
// A manager that sends no geometry after all (the size did not change), or a window that does not get to
// paint, is not kept waiting for long.
void X11Backend::GiveSyncValues() {
  const auto now = std::chrono::steady_clock::now();
  for (auto& [h, n] : natives_) {
    if (!n.syncWanted || !n.syncCounter) continue;
    wd::Window* w = wd::FindWindowObj(h);
    const bool drawn = n.syncConfigured && !n.reportedExtents && !n.reportedState && !n.reportedArea &&
                       !n.awaitingPicture && !n.awaitingGeometry && !n.dirty && !(w && wd::PaintPending(w));
    if (!drawn && now - n.syncSince < kSyncWait) continue;
    XSyncValue value;
    XSyncIntsToValue(&value, static_cast<unsigned int>(n.syncValue & 0xFFFFFFFF), static_cast<int>(n.syncValue >> 32));
    XSyncSetCounter(dpy_, n.syncCounter, value);
    n.syncWanted = false;
  }
}

// Everything the server sent until now is taken in, and every picture is on the screen.
bool X11Backend::Settled() {
  if (!dpy_ || gDisplayLost) return true;
  XSync(dpy_, False);
  if (XPending(dpy_) || !heldKeys_.empty()) return false;
  for (const auto& [h, n] : natives_)
    if (n.reportedExtents || n.reportedState || n.reportedArea || n.awaitingPicture || n.dirty || n.closeAsked ||
        n.mapDue || n.exposedLater)
      return false;
  return true;
}

// `r` in window coordinates; the X window shows the buffer from `shown` on.
void X11Backend::Present(Native& n, wd::Window* w, RECT r, Drawable to, bool shows) {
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
  if (!shm_) return PutRows(n, w, r, to);
  // Bands of at most a screen's size; the server must be done with one before the next is written (it is
  // waited for then, not after each put: the program lays out and paints meanwhile, and the server's own
  // work on the put, a first maximise's new pixmaps among it, goes on beside). A band's rows lie one after
  // another in the segment, with the band's own width as their stride: a window narrower than the screen
  // then touches only the pages its pixels fill, here and in the server, not a page a row.
  const int maxW = shmWidth_, maxH = shmHeight_;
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
      XShmPutImage(dpy_, to, gc_, shmImage_, 0, 0, static_cast<int>(x - n.shown.x), static_cast<int>(y - n.shown.y),
                   static_cast<unsigned>(bw), static_cast<unsigned>(bh), False);
      segmentBusy_ = true;
    }
  }
}

void X11Backend::PutRows(Native& n, wd::Window* w, const RECT& r, Drawable to) {
  int width = r.right - r.left, height = r.bottom - r.top;
  if (direct_) {
    XImage* img = XCreateImage(dpy_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0,
                               reinterpret_cast<char*>(w->pixels.data()), static_cast<unsigned>(w->bufWidth),
                               static_cast<unsigned>(w->bufHeight), 32, w->bufWidth * 4);
    if (!img) return;
    XPutImage(dpy_, to, gc_, img, r.left, r.top, r.left - n.shown.x, r.top - n.shown.y,
              static_cast<unsigned>(width), static_cast<unsigned>(height));
    img->data = nullptr;  // the buffer stays the window's
    XDestroyImage(img);
    return;
  }
  // another pixel layout: convert through the image's own pixel routine
  XImage* img = XCreateImage(dpy_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr,
                             static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
  if (!img) return;
  std::vector<char> data(static_cast<size_t>(img->bytes_per_line) * height);
  img->data = data.data();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      XPutPixel(img, x, y, NativePixel(w->pixels[static_cast<size_t>(r.top + y) * w->bufWidth + r.left + x]));
  XPutImage(dpy_, to, gc_, img, 0, 0, r.left - n.shown.x, r.top - n.shown.y, static_cast<unsigned>(width),
            static_cast<unsigned>(height));
  img->data = nullptr;
  XDestroyImage(img);
}

// A buffer pixel (0x00RRGGBB) in the server's layout.
unsigned long X11Backend::NativePixel(uint32_t rgb) const {
  if (direct_) return rgb;
  auto scale = [](uint32_t v, unsigned long mask) {
    if (!mask) return 0ul;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    unsigned long max = mask >> shift;
    return ((static_cast<unsigned long>(v) * max + 127) / 255) << shift;
  };
  return scale((rgb >> 16) & 0xFF, visual_->red_mask) | scale((rgb >> 8) & 0xFF, visual_->green_mask) |
         scale(rgb & 0xFF, visual_->blue_mask);
}

// ---- cursor and bell -----------------------------------------------------------------------------------
::Cursor X11Backend::CursorFor(HCURSOR c) {
  if (!c) {
    if (!blank_) {
      char bits[1] = {0};
      Pixmap p = XCreateBitmapFromData(dpy_, root_, bits, 1, 1);
      XColor black{};
      blank_ = XCreatePixmapCursor(dpy_, p, p, &black, &black, 0, 0);
      XFreePixmap(dpy_, p);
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
  ::Cursor xc = XCreateFontCursor(dpy_, shape);
  fontCursors_[shape] = xc;
  return xc;
}

void X11Backend::CursorChanged(HCURSOR cursor) {
  if (!dpy_ || !OnGuiThread()) return;
  ::Cursor xc = CursorFor(cursor);
  if (xc == current_) return;
  current_ = xc;
  for (auto& [h, n] : natives_) XDefineCursor(dpy_, n.xwin, xc);
  XFlush(dpy_);
}

void X11Backend::Beep(UINT) {
  if (!dpy_ || !OnGuiThread()) return;
  XBell(dpy_, 0);
  XFlush(dpy_);
}

// ---- clipboard -----------------------------------------------------------------------------------------
// What the program copies is offered as the CLIPBOARD selection; what another program holds is asked for
// at each read. Text crosses with LF line ends and turns into the program's text where it comes in (see
// detail/ForeignText.h); texts longer than one request go in pieces (INCR) both ways.

namespace {

// How long a read waits for the answer of the program that holds the clipboard, and for each piece of an
// answer in pieces; and how long a read of an answer in pieces may take in all.
constexpr std::chrono::milliseconds kClipboardAnswerWait{3000};
constexpr std::chrono::milliseconds kClipboardReadWait{15000};
// The longest text a read takes (a longer one counts as no text).
constexpr size_t kClipboardMostBytes = 16u << 20;
// Our text goes in pieces of at most this size (and whole when it fits in one).
constexpr size_t kClipboardPieceBytes = 256u << 10;
// A transfer of ours in pieces that the other program stopped taking is ended after this long.
constexpr std::chrono::seconds kClipboardPiecesStall{30};
// The transfers of ours in pieces going on at once, at the most (the oldest ends for a new one).
constexpr size_t kClipboardPiecesMost = 8;
// A read's property held by a holder that never answered (and still runs) is taken again after this long.
constexpr std::chrono::seconds kClipSlotHeldMost{60};

struct ClipboardEventWanted {
  ::Window window;
  Atom selection;
  const Atom* properties;
  unsigned count;
};
// An answer for us to a request for the clipboard, or a new value of one of the reads' properties.
Bool IsClipboardEvent(Display*, XEvent* ev, XPointer arg) {
  const auto* want = reinterpret_cast<const ClipboardEventWanted*>(arg);
  if (ev->type == SelectionNotify)
    return ev->xselection.requestor == want->window && ev->xselection.selection == want->selection;
  if (ev->type != PropertyNotify || ev->xproperty.window != want->window || ev->xproperty.state != PropertyNewValue)
    return False;
  return std::find(want->properties, want->properties + want->count, ev->xproperty.atom) != want->properties + want->count;
}

}  // namespace

void X11Backend::ClipboardChanged() {
  if (!dpy_ || !OnGuiThread()) return;
  EndStalledClipboardPieces();
  std::string text;
  bool hasText = false, any = false;
  clipUris_.clear();
  const UINT uriFormat = RegisterClipboardFormat(CFSTR_URILIST);
  if (OpenClipboard(nullptr)) {
    any = EnumClipboardFormats(0) != 0;
    if (HANDLE g = GetClipboardData(CF_TEXT)) {
      if (auto* p = static_cast<const char*>(GlobalLock(g))) {
        text.assign(p, strnlen(p, GlobalSize(g)));
        hasText = true;
      }
      GlobalUnlock(g);
    }
    // Files put there by the program go out as a list of files as well.
    if (HANDLE g = GetClipboardData(uriFormat)) {
      if (auto* p = static_cast<const char*>(GlobalLock(g))) clipUris_.assign(p, strnlen(p, GlobalSize(g)));
      GlobalUnlock(g);
    }
    CloseClipboard();
  }
  clipText_ = wd::TextForOtherProgram(text);
  clipHasText_ = hasText;
  if (any) {
    // Whatever the program copied (a picture too) is the clipboard now: other programs no longer offer
    // what another one copied before.
    const Time now = ServerTime();
    clipOwnedRequest_ = NextRequest(dpy_);
    XSetSelectionOwner(dpy_, aClipboard_, hidden_, now);
    ownClipboard_ = XGetSelectionOwner(dpy_, aClipboard_) == hidden_;
    clipOwnedAt_ = now;
  } else if (ownClipboard_) {
    XSetSelectionOwner(dpy_, aClipboard_, None, ServerTime());
    ownClipboard_ = false;
    clipText_.clear();
    clipHasText_ = false;
  }
  XFlush(dpy_);
}

// The answer to a selection request, refusing until a property is filled in.
XSelectionEvent ReplyTo(const XSelectionRequestEvent& req) {
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.display = req.display;
  reply.requestor = req.requestor;
  reply.selection = req.selection;
  reply.target = req.target;
  reply.time = req.time;
  reply.property = None;
  return reply;
}

void X11Backend::ServeClipboard(XSelectionRequestEvent& req) {
  EndStalledClipboardPieces();
  XSelectionEvent reply = ReplyTo(req);
  Atom prop = req.property != None ? req.property : req.target;  // obsolete clients name no property
  const Atom timestamp = XInternAtom(dpy_, "TIMESTAMP", False);
  if (req.selection == aClipboard_ && ownClipboard_) {
    if (req.target == aTargets_) {
      std::vector<Atom> targets{aTargets_, timestamp};
      if (clipHasText_) targets.insert(targets.end(), {aUtf8_, XA_STRING, aText_});
      if (!clipUris_.empty()) targets.insert(targets.end(), {aUriList_, aGnomeFiles_});
      XChangeProperty(dpy_, req.requestor, prop, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(targets.data()), static_cast<int>(targets.size()));
      reply.property = prop;
    } else if (req.target == timestamp) {
      long owned = static_cast<long>(clipOwnedAt_);
      XChangeProperty(dpy_, req.requestor, prop, XA_INTEGER, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&owned), 1);
      reply.property = prop;
    } else if (!clipUris_.empty() && (req.target == aUriList_ || req.target == aGnomeFiles_)) {
      // The file managers' two forms: the URI list, and "copy" followed by the URIs one a line.
      std::string bytes = clipUris_;
      if (req.target == aGnomeFiles_) {
        bytes = "copy";
        for (const std::string& path : PathsFromFileUris(clipUris_)) bytes += "\nfile://" + PercentEncodedPath(path);
      }
      XChangeProperty(dpy_, req.requestor, prop, req.target, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
      reply.property = prop;
    } else if (clipHasText_ && (req.target == aUtf8_ || req.target == aText_ || req.target == XA_STRING)) {
      const bool latin = req.target == XA_STRING;
      std::string bytes = latin ? Utf8ToLatin1(clipText_) : clipText_;
      const Atom type = latin ? XA_STRING : aUtf8_;
      const long maxRequest = XExtendedMaxRequestSize(dpy_) ? XExtendedMaxRequestSize(dpy_) : XMaxRequestSize(dpy_);
      const size_t piece = std::min(kClipboardPieceBytes, static_cast<size_t>(maxRequest) * 4 - 1024);
      if (bytes.size() <= piece) {
        XChangeProperty(dpy_, req.requestor, prop, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
      } else {
        // Too long for one piece: the requestor hears INCR with the size, and takes the pieces one by one
        // (each written once it has deleted the one before, the empty one last).
        for (size_t i = 0; i < clipOut_.size();) {
          const bool same = clipOut_[i].requestor == req.requestor && clipOut_[i].property == prop;
          if (same || (i == 0 && clipOut_.size() >= kClipboardPiecesMost)) {
            const ::Window gone = clipOut_[i].requestor;
            clipOut_.erase(clipOut_.begin() + static_cast<long>(i));
            StopWatchingRequestor(gone, false);
          } else {
            ++i;
          }
        }
        XSelectInput(dpy_, req.requestor, PropertyChangeMask);
        long size = static_cast<long>(bytes.size());
        clipOut_.push_back(ClipPieces{req.requestor, prop, type, std::move(bytes), 0, std::chrono::steady_clock::now()});
        XChangeProperty(dpy_, req.requestor, prop, aIncr_, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&size), 1);
      }
      reply.property = prop;
    }
  }
  XSendEvent(dpy_, req.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
  XFlush(dpy_);
}

void X11Backend::ServeClipboardPiece(size_t transfer) {
  ClipPieces& t = clipOut_[transfer];
  const long maxRequest = XExtendedMaxRequestSize(dpy_) ? XExtendedMaxRequestSize(dpy_) : XMaxRequestSize(dpy_);
  const size_t n = std::min({kClipboardPieceBytes, static_cast<size_t>(maxRequest) * 4 - 1024, t.bytes.size() - t.sent});
  XChangeProperty(dpy_, t.requestor, t.property, t.type, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(t.bytes.data() + t.sent), static_cast<int>(n));
  t.sent += n;
  t.moved = std::chrono::steady_clock::now();
  if (n == 0) {
    // The empty piece was the last.
    const ::Window requestor = t.requestor;
    clipOut_.erase(clipOut_.begin() + static_cast<long>(transfer));
    StopWatchingRequestor(requestor, false);
  }
  XFlush(dpy_);
}

void X11Backend::EndStalledClipboardPieces() {
  const auto now = std::chrono::steady_clock::now();
  for (size_t i = 0; i < clipOut_.size();) {
    if (now - clipOut_[i].moved < kClipboardPiecesStall) {
      ++i;
      continue;
    }
    const ::Window requestor = clipOut_[i].requestor;
    clipOut_.erase(clipOut_.begin() + static_cast<long>(i));
    StopWatchingRequestor(requestor, false);
  }
}

void X11Backend::StopWatchingRequestor(::Window requestor, bool forDrag) {
  for (const ClipPieces& t : clipOut_)
    if (t.requestor == requestor) return;
  if (!forDrag && outIncr_.requestor == requestor) return;
  XSelectInput(dpy_, requestor, NoEventMask);
}

int X11Backend::ClipSlotOf(Atom property) const {
  for (unsigned i = 0; i < kClipReadProps; ++i)
    if (clipSlots_[i].property == property) return static_cast<int>(i);
  return -1;
}

int X11Backend::TakeClipSlot() {
  const auto now = std::chrono::steady_clock::now();
  // A holder that has ended never answers: what it held is free again.
  for (ClipSlot& s : clipSlots_) {
    XWindowAttributes a;
    if (s.heldBy && !s.draining && !XGetWindowAttributes(dpy_, s.heldBy, &a)) s = ClipSlot{s.property, 0, false, now};
  }
  int best = -1;
  for (unsigned i = 0; i < kClipReadProps; ++i) {
    const ClipSlot& s = clipSlots_[i];
    if (!s.heldBy && !s.draining && (best < 0 || s.since < clipSlots_[best].since)) best = static_cast<int>(i);
  }
  if (best >= 0) return best;
  // Every one waits for a holder that still runs and never answered: the one that waited the longest,
  // after a good while (an answer to a read that ended is told by its time besides).
  for (unsigned i = 0; i < kClipReadProps; ++i) {
    const ClipSlot& s = clipSlots_[i];
    if (now - s.since >= kClipSlotHeldMost && (best < 0 || s.since < clipSlots_[best].since)) best = static_cast<int>(i);
  }
  if (best >= 0) clipSlots_[best] = ClipSlot{clipSlots_[best].property, 0, false, now};
  return best;
}

void X11Backend::ClipLateAnswer(int slot, const XSelectionEvent& ev) {
  ClipSlot& s = clipSlots_[slot];
  // What it brought is no longer asked for: it is taken out, and an answer in pieces is let come and each
  // piece taken out as it comes, so that nothing of it stays on our window.
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(dpy_, hidden_, ev.property, 0, 0, False, AnyPropertyType, &type, &format, &count, &after, &data);
  if (data) XFree(data);
  XDeleteProperty(dpy_, hidden_, ev.property);
  XFlush(dpy_);
  if (type == aIncr_) {
    s.draining = true;
    s.since = std::chrono::steady_clock::now();
  } else if (!s.draining) {
    s = ClipSlot{s.property, 0, false, std::chrono::steady_clock::now()};
  }
}

bool X11Backend::IsClipboardTransfer(const XPropertyEvent& ev) const {
  if (ev.window == hidden_) return ClipSlotOf(ev.atom) >= 0;
  for (const ClipPieces& t : clipOut_)
    if (t.requestor == ev.window && t.property == ev.atom) return true;
  return false;
}

void X11Backend::ClipboardPropertyChanged(const XPropertyEvent& ev) {
  if (ev.window == hidden_) {
    const int slot = ClipSlotOf(ev.atom);
    if (slot < 0 || ev.state != PropertyNewValue || !clipSlots_[slot].draining) return;
    // A piece of a late answer: taken out unread; the empty one ends it.
    ClipSlot& s = clipSlots_[slot];
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(dpy_, hidden_, ev.atom, 0, 0, False, AnyPropertyType, &type, &format, &count, &after, &data);
    if (data) XFree(data);
    if (type == None) return;  // taken out already
    XDeleteProperty(dpy_, hidden_, ev.atom);
    XFlush(dpy_);
    s.since = std::chrono::steady_clock::now();
    if (after == 0) s = ClipSlot{s.property, 0, false, s.since};
    return;
  }
  if (ev.state != PropertyDelete) return;
  for (size_t i = 0; i < clipOut_.size(); ++i)
    if (clipOut_[i].requestor == ev.window && clipOut_[i].property == ev.atom) return ServeClipboardPiece(i);
}

void X11Backend::ReceiveClipboard(XSelectionEvent& ev) {
  if (ev.selection != aClipboard_ || ev.requestor != hidden_) return;
  // Outside a read every answer is late: what it brought is taken out.
  if (ev.property == None) return;
  if (const int slot = ClipSlotOf(ev.property); slot >= 0) ClipLateAnswer(slot, ev);
}

namespace {
wd::AnswerType AnswerTypeOf(Atom type, Atom utf8, Atom incr) {
  if (type == utf8) return wd::AnswerType::kUtf8;
  if (type == XA_STRING) return wd::AnswerType::kLatin1;
  if (type == incr) return wd::AnswerType::kIncr;
  return wd::AnswerType::kOther;
}
}  // namespace

// The clipboard read now is what its holder has now: asked at the read (the holder may have changed it
// while we kept the keyboard, and tells no one), as text, else as Latin-1 text.
winapi::Backend::ForeignClipboard X11Backend::FetchClipboard(std::string& text) {
  if (!dpy_ || !OnGuiThread() || gDisplayLost) return ForeignClipboard::kStands;
  EndStalledClipboardPieces();
  const ::Window owner = XGetSelectionOwner(dpy_, aClipboard_);
  if (owner == hidden_) return ForeignClipboard::kStands;
  // Nobody holds it (the program that held it has ended): the clipboard is empty, whatever was taken from
  // it before. A holder is asked at every read, also one that a read before gave up on (it may have
  // copied anew, or ended and left its window's number to another program): the reads of one user
  // action are one read (see FetchForeignClipboard).
  if (owner == None) return ForeignClipboard::kNoText;
  // Each read asks into a property no answer of an earlier read may still come to, and names the time it
  // asks at, which the holder's answer repeats.
  const int slot = TakeClipSlot();
  if (slot < 0) return ForeignClipboard::kNoText;
  const Atom prop = clipSlots_[slot].property;
  XDeleteProperty(dpy_, hidden_, prop);
  const Time asked = ServerTime();
  if (gDisplayLost) return ForeignClipboard::kStands;
  auto hold = [&](::Window by, bool draining) {
    clipSlots_[slot] = ClipSlot{prop, by, draining, std::chrono::steady_clock::now()};
  };
  hold(owner, false);
  Atom target = aUtf8_;
  XConvertSelection(dpy_, aClipboard_, target, prop, hidden_, asked);
  XFlush(dpy_);
  Atom props[kClipReadProps];
  for (unsigned i = 0; i < kClipReadProps; ++i) props[i] = clipSlots_[i].property;
  ClipboardEventWanted want{hidden_, aClipboard_, props, kClipReadProps};
  wd::SelectionTextReader reader(kClipboardMostBytes);
  // Reads the property as it stands, taking it out (a piece's deletion asks for the next one).
  auto read = [&](bool piece) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool ok = XGetWindowProperty(dpy_, hidden_, prop, 0, reader.UnitsToRead(), True, AnyPropertyType, &type,
                                       &format, &count, &after, &data) == Success;
    const wd::AnswerType kind = ok ? AnswerTypeOf(type, aUtf8_, aIncr_) : wd::AnswerType::kOther;
    const auto state = piece ? reader.Piece(kind, format, data, count, after) : reader.Answer(kind, format, data, count, after);
    if (data) XFree(data);
    if (after > 0) XDeleteProperty(dpy_, hidden_, prop);  // longer than taken: not deleted by the read
    XFlush(dpy_);
    struct Read {
      wd::SelectionTextReader::State state;
      wd::AnswerType kind;
      bool empty;  // an empty piece: the last one
    };
    return Read{state, kind, count == 0 && type != None};
  };
  using State = wd::SelectionTextReader::State;
  const auto start = std::chrono::steady_clock::now();
  auto waitUntil = start + kClipboardAnswerWait;
  bool answered = false;
  for (;;) {
    XEvent ev;
    if (XCheckIfEvent(dpy_, &ev, IsClipboardEvent, reinterpret_cast<XPointer>(&want))) {
      if (ev.type == PropertyNotify) {
        if (ev.xproperty.atom != prop) {
          ClipboardPropertyChanged(ev.xproperty);  // a late answer's piece elsewhere
          continue;
        }
        // The answer's own value comes before its notice; only the pieces after it are read here.
        if (!answered || !reader.Incremental() || reader.state() != wd::SelectionTextReader::State::kMore) continue;
        const auto got = read(true);
        if (got.state == State::kMore) {
          waitUntil = std::chrono::steady_clock::now() + kClipboardAnswerWait;
          continue;
        }
        // Done; or refused (more than the program takes, or no text), when the pieces still to come are
        // taken out as they come.
        const bool over = got.state == State::kDone || got.empty;
        hold(over ? 0 : owner, !over);
        if (got.state != State::kDone) return ForeignClipboard::kNoText;
        text = reader.TakeText();
        return ForeignClipboard::kTaken;
      }
      const XSelectionEvent& answer = ev.xselection;
      if (answer.property != None && answer.property != prop) {
        if (const int other = ClipSlotOf(answer.property); other >= 0) ClipLateAnswer(other, answer);
        continue;
      }
      // An answer naming the time of another request answers an earlier read (a holder that answered twice).
      if (answer.time != CurrentTime && asked != CurrentTime && answer.time != asked) continue;
      if (answered) continue;
      if (answer.property == None) {
        if (answer.target != target) continue;  // an earlier request's refusal
        if (target == XA_STRING) {
          hold(0, false);
          return ForeignClipboard::kNoText;
        }
        target = XA_STRING;
        XConvertSelection(dpy_, aClipboard_, target, prop, hidden_, asked);
        XFlush(dpy_);
        continue;
      }
      answered = true;
      const auto got = read(false);
      if (got.state == State::kMore) {
        waitUntil = std::chrono::steady_clock::now() + kClipboardAnswerWait;  // for the first piece
        continue;
      }
      // An announcement of pieces refused (longer than the program takes) was taken out all the same,
      // which asks for them: they are taken out as they come.
      const bool pieces = got.kind == wd::AnswerType::kIncr;
      hold(pieces ? owner : 0, pieces);
      if (got.state != State::kDone) return ForeignClipboard::kNoText;
      text = reader.TakeText();
      return ForeignClipboard::kTaken;
    }
    if (gDisplayLost) return ForeignClipboard::kStands;
    const auto now = std::chrono::steady_clock::now();
    if (now >= waitUntil || now - start >= kClipboardReadWait) {
      // No answer: its answer, when it comes, is taken out of the property, which waits for it. Pieces
      // that stopped coming: the rest are taken out as they come.
      hold(owner, answered);
      return ForeignClipboard::kNoText;
    }
    pollfd fd{ConnectionNumber(dpy_), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(std::min<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(waitUntil - now).count() + 1, 20)));
  }
}


// ---- XDND ----------------------------------------------------------------------------------------------
// Another program's drag over our windows reaches the registered targets through the message loop (a
// target may run a modal loop: never from inside the event handling); our drag over another program's
// window speaks to it from the drag loop, which waits for its answers. Lists larger than one piece travel
// in pieces (INCR) both ways.

namespace {

// The most a drop from another program may bring (a list of files far longer than any folder's).
constexpr size_t kXdndMaxDropBytes = 64u << 20;
// Our data goes in pieces of at most this size (and whole when it fits in one).
constexpr size_t kXdndPieceBytes = 256u << 10;
// How long a drop's transfer may go without progress (the answer to the conversion, or the next piece)
// before it is ended as refused: a source that stops half way must not hold the target and itself for ever.
std::atomic<unsigned> gDropStallMs{5000};
// The most of the time between two looks of the program at a transfer that counts as the source's silence
// (beyond the wait the loop was granted for it): a longer gap is the program's own delay, or the machine's.
constexpr std::chrono::milliseconds kDropLookGap{250};

}  // namespace

bool X11Backend::IsXdndMessage(Atom t) const {
  return t == aXdndEnter_ || t == aXdndPosition_ || t == aXdndStatus_ || t == aXdndLeave_ || t == aXdndDrop_ ||
         t == aXdndFinished_;
}

std::string X11Backend::AtomName(Atom a) {
  if (a == None) return std::string();
  char* name = XGetAtomName(dpy_, a);
  if (!name) return std::string();
  std::string out(name);
  XFree(name);
  return out;
}

Atom X11Backend::ActionOf(DWORD effect) const {
  return effect == DROPEFFECT_MOVE ? aXdndMove_ : effect == DROPEFFECT_LINK ? aXdndLink_ : aXdndCopy_;
}

DWORD X11Backend::EffectOf(Atom action) const {
  // Ask, private and the actions of older versions are taken as copies.
  return action == aXdndMove_ ? DROPEFFECT_MOVE : action == aXdndLink_ ? DROPEFFECT_LINK : DROPEFFECT_COPY;
}

bool X11Backend::IsOurs(::Window w) const {
  if (w == hidden_) return true;
  for (const auto& [h, n] : natives_)
    if (n.xwin == w) return true;
  return false;
}

int X11Backend::XdndVersionOf(::Window w) {
  const std::vector<long> v = Longs(w, aXdndAware_, XA_ATOM, 1);
  return v.empty() ? 0 : static_cast<int>(v[0]);
}

::Window X11Backend::XdndProxyOf(::Window w) {
  auto proxyOf = [&](::Window of) {
    const std::vector<long> v = Longs(of, aXdndProxy_, XA_WINDOW, 1);
    return v.empty() ? ::Window{0} : static_cast<::Window>(v[0]);
  };
  const ::Window proxy = proxyOf(w);
  // A proxy must name itself: anything else is left over from a program that ended, and is ignored.
  return proxy && proxyOf(proxy) == proxy ? proxy : 0;
}

DWORD X11Backend::XdndActionListOf(::Window source) {
  DWORD effects = DROPEFFECT_NONE;
  for (long v : Longs(source, aXdndActionList_, XA_ATOM, 32)) {
    const auto a = static_cast<Atom>(v);
    if (a == aXdndCopy_ || a == aXdndMove_ || a == aXdndLink_) effects |= EffectOf(a);
  }
  return effects;
}

void X11Backend::SendXdnd(::Window to, Atom type, long l0, long l1, long l2, long l3, long l4, ::Window via) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.display = dpy_;
  e.xclient.window = to;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  e.xclient.data.l[0] = l0;
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  XSendEvent(dpy_, via ? via : to, False, NoEventMask, &e);
  XFlush(dpy_);
}

void X11Backend::SendToTarget(Atom type, long l0, long l1, long l2, long l3, long l4) {
  SendXdnd(out_.target, type, l0, l1, l2, l3, l4, out_.proxy);
}

void X11Backend::HandleXdnd(XClientMessageEvent& m) {
  const Atom t = m.message_type;
  const auto from = static_cast<::Window>(m.data.l[0]);
  const ::Window self = m.window;
  if (t == aXdndEnter_) {
    const int version = static_cast<int>((static_cast<unsigned long>(m.data.l[1]) >> 24) & 0xFF);
    // A version newer than ours may mean anything: such a drag is not taken.
    if (version > 5) return;
    GiveUpDrop();
    in_ = DropIn{};
    in_.source = from;
    in_.target = self;
    in_.version = version;
    const uint64_t generation = ++inGeneration_;
    std::vector<Atom> types;
    if (m.data.l[1] & 1) {
      // More than three formats: the list is a property of the source's window (read up to 1024 of them).
      for (long a : Longs(from, aXdndTypeList_, XA_ATOM, 1024)) types.push_back(static_cast<Atom>(a));
    } else {
      for (int i = 2; i < 5; ++i)
        if (m.data.l[i]) types.push_back(static_cast<Atom>(m.data.l[i]));
    }
    std::vector<std::string> names;
    for (Atom a : types)
      if (std::string n = AtomName(a); !n.empty()) names.push_back(std::move(n));
    wd::PostToMessageLoop([this, generation, names] {
      if (gX11 == this && inGeneration_ == generation) wd::ExternalDragEnter(names);
    });
  } else if (t == aXdndPosition_) {
    // A drag another program's drag has replaced (or that never entered) is over nothing of ours: it
    // hears so at each position, as the protocol has every position answered.
    if (!in_.source || from != in_.source) {
      SendXdnd(from, aXdndStatus_, static_cast<long>(self), 0, 0, 0, static_cast<long>(None));
      return;
    }
    const auto packed = static_cast<unsigned long>(m.data.l[2]);
    const POINT pt{static_cast<int16_t>((packed >> 16) & 0xFFFF), static_cast<int16_t>(packed & 0xFFFF)};
    const auto action = static_cast<Atom>(m.data.l[4]);
    // A source that asks offers the effects of its action list (a copy when it names none).
    const bool ask = in_.version >= 2 && action == aXdndAsk_;
    DWORD allowed = in_.version >= 2 ? EffectOf(action) : DROPEFFECT_COPY;
    if (ask) {
      allowed = XdndActionListOf(from);
      if (allowed == DROPEFFECT_NONE) allowed = DROPEFFECT_COPY;
    }
    const uint64_t generation = inGeneration_;
    wd::PostToMessageLoop([this, generation, from, self, pt, allowed, ask] {
      if (gX11 != this) return;
      // Another drag replaced this one before its position was taken: it is over nothing of ours.
      if (inGeneration_ != generation) return SendXdnd(from, aXdndStatus_, static_cast<long>(self), 0, 0, 0, static_cast<long>(None));
      const DWORD effect = wd::ExternalDragPosition(pt, allowed, ask);
      in_.accepted = effect != DROPEFFECT_NONE;
      // An empty rectangle: a position at every move. A drag that asks hears that it will be asked.
      const Atom answer = ask ? aXdndAsk_ : ActionOf(effect);
      SendXdnd(from, aXdndStatus_, static_cast<long>(self), in_.accepted ? 3 : 2, 0, 0,
               in_.accepted ? static_cast<long>(answer) : static_cast<long>(None));
    });
  } else if (t == aXdndLeave_) {
    if (!in_.source || from != in_.source || in_.dropped) return;
    in_ = DropIn{};
    const uint64_t generation = ++inGeneration_;
    wd::PostToMessageLoop([this, generation] {
      if (gX11 == this && inGeneration_ == generation) wd::ExternalDragLeave();
    });
  } else if (t == aXdndDrop_) {
    // Every source that drops hears XdndFinished: one whose drag another program's replaced is told at
    // once that nothing was done, instead of waiting for its own time-out.
    if (!in_.source || from != in_.source) {
      SendXdnd(from, aXdndFinished_, static_cast<long>(self), 0, static_cast<long>(None));
      return;
    }
    if (in_.dropped) return;
    in_.dropped = true;
    in_.target = self;
    const uint64_t generation = inGeneration_;
    const auto time = static_cast<Time>(m.data.l[2]);
    wd::PostToMessageLoop([this, generation, from, self, time] {
      if (gX11 != this || inGeneration_ != generation) return;
      const std::string format = in_.accepted ? wd::ExternalDragPreferredFormat() : std::string();
      if (format.empty()) {
        wd::ExternalDragLeave();
        SendXdnd(from, aXdndFinished_, static_cast<long>(self), 0, static_cast<long>(None));
        in_ = DropIn{};
        return;
      }
      // The bytes come to the hidden window, which hears the pieces of a long list, in a transfer slot
      // that no transfer used for the longest time: the late pieces of a source that was given up land
      // in another and are not heard.
      in_.format = XInternAtom(dpy_, format.c_str(), False);
      in_.converting = self;
      in_.slot = TakeDropSlot();
      in_.property = slots_[in_.slot].property;
      in_.transfer = slots_[in_.slot].transfer;
      DropProgress();
      XConvertSelection(dpy_, aXdndSelection_, in_.format, in_.property, hidden_, time);
      XFlush(dpy_);
    });
  } else if (t == aXdndStatus_) {
    if (!out_.target || from != out_.target) return;
    out_.awaiting = false;
    out_.effect = (m.data.l[1] & 1) ? (out_.version >= 2 ? EffectOf(static_cast<Atom>(m.data.l[4])) : DROPEFFECT_COPY)
                                    : DROPEFFECT_NONE;
    if (out_.pending) {
      out_.pending = false;
      SendPosition(out_.pendingPt, out_.pendingAction);
    }
    if (HWND loop = wd::DragLoopWindow()) PostMessage(loop, WM_NULL, 0, 0);  // the loop asks again
  } else if (t == aXdndFinished_) {
    if (!out_.target || from != out_.target) return;
    out_.finished = true;
    if (out_.version >= 5)
      out_.finishedEffect = (m.data.l[1] & 1) ? EffectOf(static_cast<Atom>(m.data.l[2])) : DROPEFFECT_NONE;
    else
      out_.finishedEffect = out_.effect;
  }
}

bool X11Backend::IsXdndTransfer(const XPropertyEvent& ev) const {
  if (ev.window == hidden_)
    return std::any_of(std::begin(slots_), std::end(slots_), [&](const DropSlot& s) { return s.property == ev.atom; });
  return outIncr_.requestor && ev.window == outIncr_.requestor && ev.atom == outIncr_.property;
}

void X11Backend::XdndPropertyChanged(const XPropertyEvent& ev) {
  if (ev.window == hidden_) {
    // A piece counts only in the slot of the transfer that goes on, and only while that transfer holds it.
    if (ev.state == PropertyNewValue && in_.converting && in_.incr && in_.slot >= 0 && ev.atom == in_.property &&
        slots_[in_.slot].transfer == in_.transfer)
      ReceiveDropChunk();
  } else if (ev.state == PropertyDelete) {
    ServeDragChunk();
  }
}

int X11Backend::TakeDropSlot() {
  int best = 0;
  for (int i = 1; i < kDropSlots; ++i)
    if (slots_[i].freed < slots_[best].freed) best = i;
  slots_[best].transfer = ++inTransfers_;
  return best;
}

void X11Backend::FreeDropSlot() {
  if (in_.slot >= 0 && slots_[in_.slot].transfer == in_.transfer) {
    slots_[in_.slot].transfer = 0;
    slots_[in_.slot].freed = std::chrono::steady_clock::now();
  }
  in_.slot = -1;
  in_.transfer = 0;
  in_.property = 0;
}

void X11Backend::GiveUpDrop() {
  if (!in_.source || !in_.dropped) return;
  SendXdnd(in_.source, aXdndFinished_, static_cast<long>(in_.target), 0, static_cast<long>(None));
  FreeDropSlot();
  in_.converting = 0;
  in_.dropped = false;
}

void X11Backend::ReceiveDrop(XSelectionEvent& ev) {
  if (!in_.converting || ev.requestor != hidden_) return;
  const Atom wanted = in_.format;
  if (ev.property == None) return EndReceiveDrop(false, std::string());
  // The answer to a conversion given up before (it came into another slot).
  if (ev.property != in_.property) return;
  DropProgress();
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // Up to 16 MiB at once; a longer list comes in pieces (INCR), announced by its type.
  const bool read = XGetWindowProperty(dpy_, hidden_, ev.property, 0, 0x400000, True, AnyPropertyType, &type, &format,
                                       &count, &after, &data) == Success;
  std::string bytes;
  bool ok = false;
  if (read && type == aIncr_) {
    if (data) XFree(data);
    // Deleting the property (done by the read) asks for the first piece.
    in_.incr = true;
    in_.bytes.clear();
    XFlush(dpy_);
    return;
  }
  if (read && data && format == 8 && type == wanted && after == 0) {
    bytes.assign(reinterpret_cast<const char*>(data), count);
    ok = true;
  }
  if (data) XFree(data);
  EndReceiveDrop(ok, std::move(bytes));
}

void X11Backend::ReceiveDropChunk() {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const size_t room = kXdndMaxDropBytes - in_.bytes.size();
  const bool read = XGetWindowProperty(dpy_, hidden_, in_.property, 0, static_cast<long>(room / 4 + 1), True,
                                       AnyPropertyType, &type, &format, &count, &after, &data) == Success;
  const bool piece = read && data && format == 8 && type == in_.format && after == 0 && count <= room;
  if (piece && count > 0) in_.bytes.append(reinterpret_cast<const char*>(data), count);
  DropProgress();
  if (data) XFree(data);
  XFlush(dpy_);
  // Each piece is taken by deleting it; an empty one ends the list. A piece of another kind, or more than
  // a drop may bring, ends it as a failure.
  if (!piece) return EndReceiveDrop(false, std::string());
  if (count == 0) {
    std::string bytes = std::move(in_.bytes);
    EndReceiveDrop(true, std::move(bytes));
  }
}

void X11Backend::EndReceiveDrop(bool ok, std::string bytes) {
  const ::Window source = in_.source, self = in_.converting;
  const std::string formatName = AtomName(in_.format);
  in_.converting = 0;
  FreeDropSlot();  // later pieces of this transfer are not heard
  in_.incr = false;
  in_.bytes.clear();
  const uint64_t generation = inGeneration_;
  wd::PostToMessageLoop([this, generation, source, self, ok, formatName, bytes = std::move(bytes)]() mutable {
    if (gX11 != this || inGeneration_ != generation) return;
    DWORD effect = DROPEFFECT_NONE;
    if (ok)
      effect = wd::ExternalDrop(formatName, std::move(bytes));
    else
      wd::ExternalDragLeave();
    in_ = DropIn{};
    SendXdnd(source, aXdndFinished_, static_cast<long>(self), effect != DROPEFFECT_NONE ? 1 : 0,
             effect != DROPEFFECT_NONE ? static_cast<long>(ActionOf(effect)) : static_cast<long>(None));
  });
}

void X11Backend::DropProgress() {
  in_.lookedAt = std::chrono::steady_clock::now();
  in_.silent = {};
}

void X11Backend::CountDropSilence() {
  const auto now = std::chrono::steady_clock::now();
  auto most = std::chrono::steady_clock::duration(kDropLookGap);
  if (in_.waitFrom >= in_.lookedAt) most += in_.waitGranted;
  in_.silent += std::min(now - in_.lookedAt, most);
  in_.lookedAt = now;
}

void X11Backend::EndStalledDrop() {
  if (!in_.converting) return;
  CountDropSilence();
  const auto limit = std::chrono::milliseconds(gDropStallMs.load());
  if (in_.silent < limit) return;
  // What the source sent may still be on its way (the server, or this program, ran late): a round trip
  // brings it in, and a piece among it is progress.
  if (!gDisplayLost) {
    XSync(dpy_, False);
    while (in_.converting && in_.silent >= limit && XPending(dpy_)) {
      XEvent ev;
      XNextEvent(dpy_, &ev);
      Handle(ev);
    }
  }
  if (in_.converting && in_.silent >= limit) EndReceiveDrop(false, std::string());
}

DWORD X11Backend::StalledDropWait() {
  const auto limit = std::chrono::milliseconds(gDropStallMs.load());
  CountDropSilence();
  if (in_.silent >= limit) return 0;
  // Rounded up: a wait that ends just before the limit would only wait again.
  in_.waitGranted = std::chrono::ceil<std::chrono::milliseconds>(limit - in_.silent);
  in_.waitFrom = in_.lookedAt;
  return static_cast<DWORD>(in_.waitGranted.count());
}

void X11Backend::ServeDrag(XSelectionRequestEvent& req) {
  XSelectionEvent reply = ReplyTo(req);
  Atom prop = req.property != None ? req.property : req.target;
  if (out_.data) {
    if (req.target == aTargets_) {
      std::vector<Atom> targets{aTargets_};
      for (const std::string& f : out_.data->Formats()) targets.push_back(XInternAtom(dpy_, f.c_str(), False));
      XChangeProperty(dpy_, req.requestor, prop, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(targets.data()), static_cast<int>(targets.size()));
      reply.property = prop;
    } else {
      std::string bytes;
      const std::string format = AtomName(req.target);
      if (out_.data->GetData(format, bytes)) {
        // Text leaves as other programs take it, as the clipboard's does.
        switch (wd::PlainTextFormat(format)) {
          case wd::PlainText::kUtf8: bytes = wd::TextForOtherProgram(bytes); break;
          case wd::PlainText::kLatin1: bytes = wd::Latin1TextForOtherProgram(bytes); break;
          case wd::PlainText::kNone: break;
        }
        const long maxRequest = XExtendedMaxRequestSize(dpy_) ? XExtendedMaxRequestSize(dpy_) : XMaxRequestSize(dpy_);
        const size_t piece = std::min(kXdndPieceBytes, static_cast<size_t>(maxRequest) * 4 - 1024);
        if (bytes.size() <= piece) {
          XChangeProperty(dpy_, req.requestor, prop, req.target, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
        } else {
          // Too long for one piece: the requestor hears INCR with the size, and takes the pieces one by one
          // (each written once it has deleted the one before).
          if (outIncr_.requestor) StopWatchingRequestor(outIncr_.requestor, true);
          outIncr_ = DragIncr{req.requestor, prop, req.target, std::move(bytes), 0, 0};
          XSelectInput(dpy_, req.requestor, PropertyChangeMask);
          long size = static_cast<long>(outIncr_.bytes.size());
          XChangeProperty(dpy_, req.requestor, prop, aIncr_, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&size), 1);
        }
        reply.property = prop;
      }
    }
  }
  XSendEvent(dpy_, req.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
  XFlush(dpy_);
}

void X11Backend::ServeDragChunk() {
  DragIncr& o = outIncr_;
  const size_t n = std::min(kXdndPieceBytes, o.bytes.size() - o.sent);
  XChangeProperty(dpy_, o.requestor, o.property, o.type, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(o.bytes.data() + o.sent), static_cast<int>(n));
  o.sent += n;
  ++o.pieces;
  if (n == 0) {
    // The empty piece was the last.
    StopWatchingRequestor(o.requestor, true);
    const uint64_t pieces = o.pieces;
    o = DragIncr{};
    o.pieces = pieces;
  }
  XFlush(dpy_);
}

void X11Backend::SendPosition(POINT pt, Atom action) {
  out_.sent = true;
  out_.awaiting = true;
  out_.sentPt = pt;
  out_.sentAction = action;
  SendToTarget(aXdndPosition_, static_cast<long>(hidden_), 0,
               static_cast<long>((static_cast<unsigned long>(pt.x & 0xFFFF) << 16) | static_cast<unsigned long>(pt.y & 0xFFFF)),
               static_cast<long>(lastTime_), static_cast<long>(action));
}

void X11Backend::PumpUntil(const std::function<bool()>& done, int ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  const bool saved = inEvents_;
  inEvents_ = true;
  while (!done()) {
    while (XPending(dpy_) && !done()) {
      XEvent ev;
      XNextEvent(dpy_, &ev);
      Handle(ev);
    }
    if (done()) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd fd{ConnectionNumber(dpy_), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(std::min<long long>(left.count(), 50)));
  }
  inEvents_ = saved;
}

uint64_t X11Backend::ForeignDropWindowAt(POINT pt) {
  if (!dpy_ || !OnGuiThread()) return 0;
  // From the root down through the windows at the point to the first that takes drops (itself or through
  // its proxy); none when the topmost window there is ours.
  ::Window w = root_;
  for (int depth = 0; depth < 16; ++depth) {
    int x = 0, y = 0;
    ::Window child = 0;
    if (!XTranslateCoordinates(dpy_, root_, w, pt.x, pt.y, &x, &y, &child) || !child) return 0;
    if (IsOurs(child)) return 0;
    const ::Window proxy = XdndProxyOf(child);
    if (XdndVersionOf(proxy ? proxy : child) >= 3) return child;
    w = child;
  }
  return 0;
}

DWORD X11Backend::ForeignDragOver(uint64_t window, const IDataObject* data, POINT pt, DWORD keyState, DWORD okEffects) {
  const auto w = static_cast<::Window>(window);
  if (w != out_.target) {
    if (out_.target) ForeignDragLeave(out_.target);
    out_ = DragOut{};
    out_.target = w;
    out_.proxy = XdndProxyOf(w);
    out_.version = std::min(5, XdndVersionOf(out_.proxy ? out_.proxy : w));
    XSetSelectionOwner(dpy_, aXdndSelection_, hidden_, lastTime_);
    std::vector<Atom> types;
    for (const std::string& f : data->Formats()) types.push_back(XInternAtom(dpy_, f.c_str(), False));
    if (types.size() > 3)
      XChangeProperty(dpy_, hidden_, aXdndTypeList_, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(types.data()), static_cast<int>(types.size()));
    auto typeAt = [&](size_t i) { return i < types.size() ? static_cast<long>(types[i]) : 0L; };
    SendToTarget(aXdndEnter_, static_cast<long>(hidden_),
                 (static_cast<long>(out_.version) << 24) | (types.size() > 3 ? 1 : 0), typeAt(0), typeAt(1), typeAt(2));
  }
  out_.data = data;
  // A drag with the right button asks the user on the drop, among the actions it allows (listed, with
  // their descriptions, on our window).
  const bool ask = (keyState & MK_RBUTTON) != 0 && out_.version >= 2;
  if (ask && out_.sentAction != aXdndAsk_) {
    std::vector<Atom> actions;
    std::string descriptions;
    for (auto [effect, name] : {std::pair<DWORD, const char*>{DROPEFFECT_COPY, "Copy"}, {DROPEFFECT_MOVE, "Move"},
                                {DROPEFFECT_LINK, "Link"}})
      if (okEffects & effect) {
        actions.push_back(ActionOf(effect));
        descriptions.append(name).push_back('\0');
      }
    XChangeProperty(dpy_, hidden_, aXdndActionList_, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(actions.data()), static_cast<int>(actions.size()));
    XChangeProperty(dpy_, hidden_, aXdndActionDescription_, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(descriptions.data()), static_cast<int>(descriptions.size()));
  }
  const Atom action = ask ? aXdndAsk_ : ActionOf(wd::ProposedEffect(keyState, okEffects));
  const bool changed = !out_.sent || pt.x != out_.sentPt.x || pt.y != out_.sentPt.y || action != out_.sentAction;
  if (!out_.awaiting && changed) {
    SendPosition(pt, action);
  } else if (out_.awaiting && changed) {
    // Another position only once the last is answered.
    out_.pending = true;
    out_.pendingPt = pt;
    out_.pendingAction = action;
  }
  return out_.effect;
}

void X11Backend::ForeignDragLeave(uint64_t window) {
  if (!out_.target || static_cast<::Window>(window) != out_.target) return;
  SendToTarget(aXdndLeave_, static_cast<long>(hidden_), 0);
  out_ = DragOut{};
}

DWORD X11Backend::ForeignDrop(uint64_t window, const IDataObject* data) {
  if (!out_.target || static_cast<::Window>(window) != out_.target) return DROPEFFECT_NONE;
  out_.data = data;
  PumpUntil([this] { return !out_.awaiting; }, 2000);
  if (out_.awaiting || out_.effect == DROPEFFECT_NONE) {
    ForeignDragLeave(window);
    return DROPEFFECT_NONE;
  }
  SendToTarget(aXdndDrop_, static_cast<long>(hidden_), 0, static_cast<long>(lastTime_));
  // The program converts the selection (served from out_.data meanwhile, in pieces when long) and says it
  // has finished; the wait goes on while pieces are taken.
  for (;;) {
    const uint64_t pieces = outIncr_.pieces;
    PumpUntil([this] { return out_.finished; }, 5000);
    if (out_.finished || outIncr_.pieces == pieces) break;
  }
  const DWORD effect = out_.finished ? out_.finishedEffect : DROPEFFECT_NONE;
  out_ = DragOut{};
  if (outIncr_.requestor) StopWatchingRequestor(outIncr_.requestor, true);
  outIncr_ = DragIncr{};
  return effect;
}

}  // namespace

namespace winapi {

unsigned SetX11DropStallTimeout(unsigned ms) { return gDropStallMs.exchange(ms); }
void SetX11PresentObserver(void (*observer)(HWND window, const RECT& part)) { gPresentObserver = observer; }
unsigned long X11PicturesGivenUp() { return gPicturesGivenUp; }
void SetX11GeometryWaitObserver(void (*observer)(HWND window)) { gGeometryWaitObserver = observer; }
void SetX11QuietPreparationObserver(void (*observer)()) { gQuietPreparationObserver = observer; }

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

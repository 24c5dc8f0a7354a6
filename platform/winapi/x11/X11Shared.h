#pragma once
// What every unit of the X11 backend shares: the connection (X11Display: the display, its screen and root,
// the atoms, the native state of each top-level window, the input's time), the state kept for each window
// (Native), the frames asked of the window manager (Decor), and a few helpers of geometry. Each unit
// (X11Pixels, X11Windows, X11Wm, X11Clipboard, X11Dnd, and the loop in X11Backend.cpp) keeps its own state
// in its own object and reaches the server through this one; see docs/x11-backend.md.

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

namespace x11 {

extern int gLastXError;
int IgnoreXError(Display*, XErrorEvent* e);

// Tests watch the backend through these (see winapi/X11Backend.h).
extern void (*gPresentObserver)(HWND, const RECT&);
extern unsigned long gPicturesGivenUp;
extern void (*gGeometryWaitObserver)(HWND);
extern void (*gQuietPreparationObserver)();
extern void (*gWaitObserver)(int ms);
extern size_t gSegmentLimitForTests;  // 0: none (SetX11SegmentLimitForTests)

// The backend's clock: the monotonic clock, unless a test installed another (SetX11ClockForTests). Every
// time the backend keeps, and every length it waits, comes from its readings.
using Clock = std::chrono::steady_clock;
extern Clock::time_point (*gClockForTests)();
inline Clock::time_point Now() { return gClockForTests ? gClockForTests() : Clock::now(); }
// The most any one wait on the connection lasts: the loop, a clipboard read, a drag's answers and the waits
// for a property or an expose look again at least this often, however long their caller would sleep.
inline constexpr int kWaitMost = 1000;
// A wait of `left` (a due time less a reading of the clock, which may come from any moment: negative when
// the due time has passed, however far) in whole milliseconds, rounded up, within [0, most].
inline int WaitMs(Clock::duration left, int most) {
  if (left <= Clock::duration::zero()) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::min<long long>(ms, std::clamp(most, 0, kWaitMost)));
}
// Waits for the descriptors up to `ms` milliseconds, held within [0, kWaitMost] whatever the caller
// worked out (no wait of the backend is negative, which poll takes as no limit, nor unbounded).
int PollFor(pollfd* fds, nfds_t count, long long ms);

// The connection to the X server is gone (the server ended, or it closed this client). Xlib would end the
// process there and then, in the middle of whatever it does; the connection is marked lost instead, every
// later call on it returns at once, and the program is told once, from its event loop
// (SetX11DisplayLostHandler).
extern bool gDisplayLost;
extern bool gDisplayLostTold;
extern void (*gDisplayLostHandler)();
int NoteLostDisplay(Display*);
void StayAfterLostDisplay(Display*, void*);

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
  std::chrono::steady_clock::time_point serverAsked{};    // the server last asked for the geometry meanwhile
  // The manager asked the window to close (its close button, a pager's close); the close goes to the
  // window once the reports the manager sent before it are taken in.
  bool closeAsked = false;
  // The client the window showed under the manager before the one that replaced it, kept once the new
  // manager's frame is known (it may not answer at once when it takes over; see WmChanged).
  bool keepClient = false;
  LONG keptWidth = 0, keptHeight = 0;
  // ... or the whole size (keptWidth and keptHeight, frame included): a window the user may size that was
  // only ever measured with a frame of the program's guessing (see frameTold).
  bool keepWhole = false;
  // The window was measured with a frame a manager told (its own, or its kind's) since it was first shown:
  // its size is no guess of the program's. A window the user may size whose whole size was given while no
  // manager had told a frame (its size restored before the manager ran) keeps that whole size under the
  // manager's frame as it comes, as it would have with the frame known from the start; one of a size of
  // its own (a dialog) keeps its client, its design.
  bool frameTold = false;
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

inline Decor DecorFor(DWORD style, DWORD ex) {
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
inline bool WantsOverrideRedirect(DWORD style, DWORD ex) {
  bool captioned = (style & WS_CAPTION) == WS_CAPTION;
  return !captioned && ((style & WS_POPUP) || (ex & WS_EX_TOOLWINDOW));
}
inline bool WantsOverrideRedirect(const wd::Window* w) { return WantsOverrideRedirect(w->style, w->exStyle); }

// A window the user may maximise (through its frame, by the manager).
inline bool MayBeMaximised(const Native& n, const wd::Window* w) {
  return (w->style & WS_MAXIMIZEBOX) && (w->style & WS_THICKFRAME) && !n.overrideRedirect;
}

// A window's part that fills the work area but for a frame (a maximised window's geometry): within it, and
// short of its size, or of the greatest size the window may take, by no more than a frame's width each way.
inline bool FillsWorkArea(wd::Window* w, const RECT& a, const RECT& work) {
  constexpr LONG kFrameMost = 96;
  const MINMAXINFO mmi = wd::TrackLimits(w);
  const LONG width = std::min<LONG>(work.right - work.left, mmi.ptMaxTrackSize.x);
  const LONG height = std::min<LONG>(work.bottom - work.top, mmi.ptMaxTrackSize.y);
  return a.left >= work.left && a.top >= work.top && a.right <= work.right && a.bottom <= work.bottom &&
         a.right - a.left >= width - kFrameMost && a.bottom - a.top >= height - kFrameMost;
}

// A size that fills the work area but for a frame, wherever it is (a maximised window's, read where the
// manager had not moved it yet).
inline bool MaximisedSize(wd::Window* w, const RECT& a) {
  RECT work{};
  if (!SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0)) return false;
  return FillsWorkArea(w, RECT{work.left, work.top, work.left + (a.right - a.left), work.top + (a.bottom - a.top)}, work);
}

inline bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The server has the X window at the size of `r` (or has not told its size yet).
inline bool ServerSized(const Native& n, const RECT& r) {
  return n.serverWidth < 0 || (n.serverWidth == r.right - r.left && n.serverHeight == r.bottom - r.top);
}

inline void Union(RECT* into, const RECT& r) {
  into->left = std::min(into->left, r.left);
  into->top = std::min(into->top, r.top);
  into->right = std::max(into->right, r.right);
  into->bottom = std::max(into->bottom, r.bottom);
}

// The longest a maximise the manager reported waits for the geometry that goes with it (a manager sends it
// at once; a busy machine may take a while to deliver it).
inline constexpr std::chrono::milliseconds kGeometryWait{2000};
// How often a maximise that waits for its geometry asks the server whether the window has it already.
inline constexpr std::chrono::milliseconds kGeometryLook{100};
// The longest a maximise's state may come after its geometry, taken in the normal state meanwhile, for the
// rectangle before that geometry to be the normal one (see Native::beforeFill).
inline constexpr std::chrono::milliseconds kFillBeforeState{5000};
// The longest a manager's sync request waits for the picture it asks for (see GiveSyncValues).
inline constexpr std::chrono::milliseconds kSyncWait{1000};
// The longest a window shown again waits for the manager to let go of it after its withdrawal (a manager
// that does not say so is not waited for long; a busy machine may take a while to deliver it).
inline constexpr std::chrono::milliseconds kWithdrawWait{5000};
// The geometries a window keeps of those reported between two takes (see Native::sizes).
inline constexpr size_t kSizesKept = 16;
// madvise's request to make the pages of a range present and writable without writing them (Linux 5.14; an
// older kernel refuses it, and the pages come with their first write as before).
#ifdef MADV_POPULATE_WRITE
inline constexpr int kPopulateWrite = MADV_POPULATE_WRITE;
#else
inline constexpr int kPopulateWrite = 23;
#endif

// The answer to a selection request, refusing until a property is filled in.
inline XSelectionEvent ReplyTo(const XSelectionRequestEvent& req) {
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

// Everything reached from more than one unit: the connection and what it says of the screen, the atoms,
// the windows' native state, and the little the loop and the units tell one another through it.
struct X11Display {
  // The loop's dispatch, for a unit that waits for an event among the others (XDND's drag loop, its
  // stalled drop's round trip): each event it does not wait for goes where the loop sends it.
  struct Events {
    virtual void HandleEvent(XEvent& ev) = 0;
  };
  Events* events = nullptr;

  bool OnGuiThread() const { return std::this_thread::get_id() == gui_; }
  bool ManagedByWm(const Native& n) const { return wm_ && !n.overrideRedirect; }

  // Waits (a bounded time) for a change of the property on the window, leaving every other event queued.
  // `inputBefore`: the time of the last input event that came before the change in the stream (lastTime_
  // when none of those still queued did).
  bool AwaitProperty(::Window xw, Atom atom, int ms, Time* when = nullptr, Time* inputBefore = nullptr);
  // The server's time now (a property changed on our own window tells it), for a request made for the user
  // whose own time is not known; CurrentTime when the server does not answer in time.
  Time ServerTime();
  std::chrono::steady_clock::time_point lastBusy_{};
  unsigned long NativePixel(uint32_t rgb) const;
  HWND FindHwnd(::Window xw) const;
  // A property of 32-bit items of the type (they arrive as longs), `most` of them at the most; empty when
  // the window has none (or has gone).
  std::vector<long> Longs(::Window w, Atom property, Atom type, long most);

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

  std::unordered_map<HWND, Native> natives_;
  bool wm_ = false;  // a window manager runs (_NET_SUPPORTING_WM_CHECK)
  HWND lastActive_ = nullptr;
  bool inEvents_ = false;

  // The windows whose hiding asked the server for its time (see TopLevelChanged), in the order asked.
  std::deque<HWND> hideStamps_;
  Time lastTime_ = CurrentTime;  // of the last input event: XDND messages and conversions carry it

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

}  // namespace x11

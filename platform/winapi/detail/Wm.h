#pragma once
// The window manager's internal state, shared by the files of platform/winapi.

#include <pixman.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "winapi/Backend.h"
#include "winapi/Windows.h"

namespace winapi::detail {

struct WndClass {
  std::string name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int clsExtra = 0;
  int wndExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON iconSm = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  std::string menuName;
  std::vector<char> extra;
  bool system = false;  // registered by the platform; survives a reset
};

struct ScrollBarState {
  int min = 0;
  int max = 100;
  UINT page = 0;
  int pos = 0;
  int trackPos = 0;
  UINT disabled = 0;  // ESB_DISABLE_LTUP / ESB_DISABLE_RTDN bits
};

struct Window {
  HWND handle = nullptr;
  WndClass* cls = nullptr;
  WNDPROC proc = nullptr;
  std::string text;
  DWORD style = 0;
  DWORD exStyle = 0;
  Window* parent = nullptr;
  Window* owner = nullptr;
  std::vector<Window*> children;  // front (top of the z-order) first
  RECT rect{};    // window rectangle in the parent's client coordinates (screen for top-levels)
  RECT client{};  // client rectangle in window coordinates
  LONG_PTR id = 0;
  LONG_PTR userData = 0;
  HINSTANCE instance = nullptr;
  HMENU menu = nullptr;
  std::vector<char> extra;
  std::map<std::string, HANDLE> props;
  HRGN windowRgn = nullptr;  // window coordinates, owned
  // SetLayeredWindowAttributes of a WS_EX_LAYERED window (flags 0: none set)
  COLORREF layeredKey = 0;
  BYTE layeredAlpha = 255;
  DWORD layeredFlags = 0;
  pixman_region32_t update;  // client coordinates
  bool erase = false;
  bool ncPending = false;
  bool internalPaint = false;
  bool ncActive = false;
  // Counts the times the window's pending paint was discharged (painted, or validated without a paint).
  uint64_t paints = 0;
  DWORD thread = 0;
  bool destroying = false;
  bool destroyed = false;
  bool created = false;
  RECT normalRect{};  // restored rectangle while maximised or minimised
  bool restoreMaximized = false;  // minimised from the maximised state: a restore maximises it again
  Window* lastActivePopup = nullptr;
  // The icons given by WM_SETICON, by ICON_SMALL and ICON_BIG (not owned: the caller keeps them alive).
  HICON icons[2] = {nullptr, nullptr};
  // The icon at its other sizes (SetWindowIconSet; not owned either).
  std::vector<HICON> iconSet;
  ScrollBarState scroll[3];  // SB_HORZ, SB_VERT, SB_CTL
  // top-level windows (and the desktop) own the pixels of their whole tree
  std::vector<uint32_t> pixels;
  int bufWidth = 0;
  int bufHeight = 0;

  Window();
  ~Window();
  bool IsTopLevel() const;
  int Width() const { return rect.right - rect.left; }
  int Height() const { return rect.bottom - rect.top; }
};

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT elapse;
  TIMERPROC proc;
  DWORD thread;
  uint64_t due;
  uint64_t seq;
};

struct InputEvent {
  enum Kind { Mouse, Key, Char } kind = Mouse;
  UINT msg = 0;  // client mouse message (WM_MOUSEMOVE, WM_LBUTTONDOWN, ...), key message or WM_CHAR
  POINT pt{};    // screen
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;
  int vk = 0;  // the key or button as injected (left/right variants kept)
  bool down = false;
  bool quiet = false;  // a key for the key state only (see InjectKey)
  uint32_t deviceTime = 0;  // when the device made it (the X server's time), 0 when not known
  uint64_t seq = 0;
  // resolved the first time the queue looks at the event; what goes to the focus (keys, characters, the
  // wheel) is resolved again each time, so that it reaches the focus of the moment it is taken
  bool resolved = false;
  HWND target = nullptr;
  LRESULT hit = 0;
  UINT finalMsg = 0;
};

struct Queue {
  DWORD thread = 0;
  std::mutex mutex;
  std::deque<MSG> posted;  // guarded by mutex
  bool quit = false;
  int quitCode = 0;
  MSG last{};
  // The number of the message a loop of the thread took last (a take of any message, with no filter) while
  // it is in hand, up to that loop's next take; 0 once a take found nothing (see MessageInHand).
  uint64_t inHand = 0;
};

// ---- global state ------------------------------------------------------------------------------------
Window* FindWindowObj(HWND h);  // nullptr for stale handles
Window* Desktop();
Queue* CurrentQueue();
// The user action the GUI thread is in: the message its loop took last and handles still (a key, a click,
// a command; what is done about it before the loop takes the next one), as a number no other message had;
// 0 between messages, once the loop found none, and on other threads.
uint64_t MessageInHand();
uint64_t Now();
int ScreenWidth();
int ScreenHeight();
RECT WorkArea();
void SetWorkAreaRect(const RECT& r);
POINT CursorPos();

// ---- calls out ---------------------------------------------------------------------------------------
LRESULT Send(Window* w, UINT msg, WPARAM wParam, LPARAM lParam);
void HandleCallbackException();  // inside a catch block

// ---- geometry ----------------------------------------------------------------------------------------
POINT WindowOrigin(const Window* w);  // screen position of the window's corner
POINT ClientOrigin(const Window* w);  // screen position of the client corner
bool IsVisibleTree(const Window* w);
bool IsDescendantOwner(const Window* w, const Window* owner);  // w is owned, directly or not, by owner
Window* TopLevelOf(Window* w);        // the window whose buffer holds w's pixels
// The desktop's pixels (bufWidth by bufHeight), made in the desktop's starting colour on the first call.
uint32_t* DesktopPixels();
POINT BufferOffset(const Window* w);  // w's corner in its top-level buffer
// The pixel (0x00RRGGBB) a top-level window shows where nothing has painted yet: its class brush, else the
// face colour. A buffer is filled with it before any paint, and the screen shows it first.
uint32_t UnpaintedPixel(const Window* top);
// Makes the memory a top-level window's buffer will take at the given size its own now, written once, so
// that the window's first growth to it (a first maximise) pays no page faults before it can paint.
void PrepareBuffer(Window* top, int width, int height);
// Whether a window of the top-level window's tree still has a paint to come (an update region, a pending
// frame): what its buffer holds is then a mix of the old picture and the new.
bool PaintPending(Window* top);
// The windows of a top-level window's tree that have a paint to come, each with its count of paints done:
// the picture they owe is complete once each of them has painted since (a window that invalidates itself
// as it paints counts once). PaintsOwed answers how many of them still owe theirs (one that went from the
// screen owes nothing).
struct OwedPaint {
  HWND window;
  uint64_t paints;
};
std::vector<OwedPaint> OwedPaints(Window* top);
size_t PaintsOwed(const std::vector<OwedPaint>& owed);
// What a frame drawn by the window system covers of a top-level window, per side, in the numbers the
// window manager works with (what the backend reported, or the platform's metrics until then); all zero
// for a window that draws its own frame. The rest of the window is what the backend shows.
RECT NativeFrameInsets(const Window* w);
// The sizes a top-level window may take (WM_GETMINMAXINFO asked of the window when it takes part).
MINMAXINFO TrackLimits(Window* w);
void VisibleRegion(Window* w, bool clientArea, bool clipChildren, bool clipSiblings, pixman_region32_t* out);

// ---- scroll bars of the non-client area ----------------------------------------------------------------
void PaintScrollBars(Window* w, HDC windowDC);
void ScrollBarClick(Window* w, int bar, POINT screen);
// The scroll bar control: its SB_CTL state drawn in (and hit-tested against) a client rectangle.
void PaintScrollBarControl(Window* w, HDC dc, const RECT& r, bool vertical);
int ScrollBarControlHit(Window* w, const RECT& r, bool vertical, POINT client);  // SB_* code or -1

// ---- input -------------------------------------------------------------------------------------------
void InjectMouseMove(int x, int y);
void InjectMouseButton(int vkButton, bool down);
void InjectWheel(int delta, bool horizontal);
// A quiet key changes the key state in its place in the queue, and no hook or window hears it (a release
// whose key went to another program's grab meanwhile).
void InjectKey(int vk, bool down, bool quiet = false);
void InjectChar(uint32_t codePoint);
// The device's own time (milliseconds, wrapping) of the input injected next, 0 when unknown. A click that
// reaches the program late (an X server replays it only once the window manager let go of the pointer,
// while the keys typed after it came at once) takes its place before the queued keys made after it.
void SetInputDeviceTime(uint32_t time);
// The seq of the input queued last (0: none yet); what is queued later has a greater one.
uint64_t LastInputQueued();
// How many mouse button releases were taken out of the queue so far (by any message loop, a modal one run
// inside a handler included).
uint64_t ButtonReleasesTaken();
void ResetInput();
BYTE* AsyncKeyState();

// ---- keyboard layouts --------------------------------------------------------------------------------
UINT LayoutScanCode(int vk, bool* extended);
int LayoutVkFromScan(UINT scan);
// The character a key makes with the given modifier state, or 0.
uint32_t LayoutChar(int vk, bool shift, bool caps);
HKL ActiveLayout();
void ResetKeyboardLayout();

// ---- system values -----------------------------------------------------------------------------------
void ResetSystemValues();
void ResetClipboard();
void ResetCaretAndCursor();
void ResetCaret();
// Takes the caret out of the pixels of the window's top-level buffer before a device context of the
// window reads or writes them (it goes back once the painting is over).
void CaretBeforePixels(HWND hwnd);
HCURSOR StockCursor(LPCSTR id);
void BeepRecorded(UINT type);
int BeepCounter();
void ResetBeeps();

uint64_t NextTimerDue();  // earliest due time of a timer or hover of this thread, UINT64_MAX when none

// ---- window manager reset ----------------------------------------------------------------------------
void ResetWindowManager(int screenWidth, int screenHeight);
void RedrawAll();
void ResizeScreen(int width, int height);  // keeps the windows; tells them with WM_DISPLAYCHANGE
void BroadcastSend(UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace winapi::detail

/*
 * Declares a Win32-shaped window interface: basic types and handles first, then the structures and
 * constants that travel through it, and last the functions. A program registers a class with its
 * window procedure, creates windows of it, and runs a loop that takes messages from the thread's
 * queue and dispatches them to that procedure, which leaves the rest to DefWindowProc. Input,
 * timers and painting reach the program along this same path. The drawing, text and control
 * headers are included at the very end because they need the types declared here; each can also be
 * included first, since they include this header themselves.
 */
#pragma once
// The window system the libraries above talk to: types, handles, structures, constants and functions in
// the shape components expect of the platform. Strings are UTF-8; only the narrow flavour exists.
//
// Threading: windows belong to the thread that created them and are driven by that thread's queue.
// PostMessage and PostThreadMessage are safe from any thread. SendMessage to a window of another thread
// is not supported (it fails and returns 0); everything else is called on the window's own thread.
//
// Exceptions: an exception thrown by a window procedure, a hook or a timer callback never unwinds through
// the window manager. It is caught where the manager called out and handed to the handler installed with
// winapi::SetExceptionHandler. Without a handler the first such exception is kept and rethrown to the
// caller when the outermost call into the window manager (SendMessage, DispatchMessage, SetWindowPos,
// the headless driver, ...) returns; later ones meanwhile are dropped.

#include <cstddef>
#include <cstdint>

#include "rtl/System.h"

// ---- basic types ---------------------------------------------------------------------------------------
using BOOL = int;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using SHORT = int16_t;
using USHORT = uint16_t;
using CHAR = char;
using WCHAR = char16_t;
using INT_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using LONG_PTR = intptr_t;
using ULONG_PTR = uintptr_t;
using DWORD_PTR = uintptr_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using ATOM = uint16_t;
using COLORREF = uint32_t;  // 0x00BBGGRR
using LPCSTR = const char*;
using LPSTR = char*;
using LPVOID = void*;
using HANDLE = void*;
using HGDIOBJ = void*;
using HGLOBAL = void*;

// BOOL is a plain int, so a successful call may return another nonzero value. Test the result for
// zero instead of comparing it with TRUE.
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// Gives each handle its own incomplete struct, so that passing an HDC where an HWND is expected
// fails to compile. HWND, for instance, becomes a pointer to struct HWND__. Such pointers still
// convert implicitly to HGDIOBJ, a void*, but need a cast on the way back.
#define VORN_DECLARE_HANDLE(name) \
  struct name##__;                \
  using name = name##__*
VORN_DECLARE_HANDLE(HWND);
VORN_DECLARE_HANDLE(HDC);
VORN_DECLARE_HANDLE(HRGN);
VORN_DECLARE_HANDLE(HBITMAP);
VORN_DECLARE_HANDLE(HBRUSH);
VORN_DECLARE_HANDLE(HPEN);
VORN_DECLARE_HANDLE(HFONT);
VORN_DECLARE_HANDLE(HPALETTE);
// HCURSOR is an alias of this type, so icons and cursors can't be told apart by overloading.
VORN_DECLARE_HANDLE(HICON);
VORN_DECLARE_HANDLE(HMENU);
VORN_DECLARE_HANDLE(HHOOK);
VORN_DECLARE_HANDLE(HINSTANCE);
VORN_DECLARE_HANDLE(HMONITOR);
VORN_DECLARE_HANDLE(HKL);
#undef VORN_DECLARE_HANDLE
using HCURSOR = HICON;
using HMODULE = HINSTANCE;

constexpr WORD LOWORD(uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
// Takes bits 16 to 31; on a 64-bit platform anything higher is dropped.
constexpr WORD HIWORD(uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr BYTE LOBYTE(uintptr_t v) { return static_cast<BYTE>(v & 0xFF); }
constexpr BYTE HIBYTE(uintptr_t v) { return static_cast<BYTE>((v >> 8) & 0xFF); }
// Puts `lo` in the lower half: MAKELONG(0x1234, 0x5678) is 0x56781234.
constexpr DWORD MAKELONG(WORD lo, WORD hi) { return static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16); }
// Widened without a sign, because WPARAM is unsigned. MAKELPARAM and MAKELRESULT go through
// int32_t instead and can come out negative.
constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi) { return MAKELONG(lo, hi); }
// The 32-bit value, sign-extended into LPARAM as the platform's message packing does for negative words.
constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) { return static_cast<int32_t>(MAKELONG(lo, hi)); }
// A high word of 0x8000 or more gives a negative result on a 64-bit platform too, matching what
// MAKELPARAM does.
constexpr LRESULT MAKELRESULT(WORD lo, WORD hi) { return static_cast<int32_t>(MAKELONG(lo, hi)); }
// The cast to SHORT restores negative coordinates, which occur during capture or on a monitor left
// of the primary one: a low word of 0xFFF6 becomes -10, where LOWORD alone would give 65526.
constexpr int GET_X_LPARAM(LPARAM l) { return static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(l))); }
constexpr int GET_Y_LPARAM(LPARAM l) { return static_cast<SHORT>(HIWORD(static_cast<uintptr_t>(l))); }
// The signed distance is in the high word and the key flags in the low one. A high word of 0xFF88
// is -120, one notch back.
constexpr SHORT GET_WHEEL_DELTA_WPARAM(WPARAM w) { return static_cast<SHORT>(HIWORD(w)); }
constexpr WORD GET_KEYSTATE_WPARAM(WPARAM w) { return LOWORD(w); }
// Red goes into the lowest byte: RGB(0x12, 0x34, 0x56) is 0x00563412. The BYTE parameters cut
// larger values to their low eight bits.
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }
// One wheel notch. Finer devices can report fractions of it, so add up the distances until a whole
// notch is reached.
constexpr int WHEEL_DELTA = 120;

// ---- structures ----------------------------------------------------------------------------------------
struct POINT {
  LONG x;
  LONG y;
};
struct SIZE {
  LONG cx;
  LONG cy;
};
// right and bottom lie just outside the rectangle: the width is right - left, and {0, 0, 10, 10}
// covers pixels 0 to 9.
struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
using LPRECT = RECT*;
using LPPOINT = POINT*;

// One queue entry. `time` and `pt` describe the moment the message was made, which may be well
// before it is handled.
struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
using HOOKPROC = LRESULT (*)(int, WPARAM, LPARAM);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);

// Describes a class for RegisterClass. cbClsExtra and cbWndExtra are byte counts of extra storage
// kept per class and per window.
struct WNDCLASS {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};
// The extended form, which adds the small icon. cbSize must be set to sizeof(WNDCLASSEX) by the
// caller.
struct WNDCLASSEX {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
  HICON hIconSm;
};

// Carries the arguments of CreateWindowEx to the new window's procedure. Size and position run in
// reverse, cy, cx, y, x, so initialise or read the members by name.
struct CREATESTRUCT {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  // Signed, so a style with WS_POPUP set reads as a negative number; test its bits and don't
  // compare its size.
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
};

// The SetWindowPos arguments as the window sees them in the position messages. Changes made while
// the move is still pending alter the result; `flags` says which members count.
struct WINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
};

struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};

// On entry rgrc[0] is the proposed window rectangle, and the window procedure replaces it with the
// client rectangle. The other two describe the old window and client areas.
struct NCCALCSIZE_PARAMS {
  RECT rgrc[3];
  WINDOWPOS* lppos;
};

struct STYLESTRUCT {
  DWORD styleOld;
  DWORD styleNew;
};

// Filled by BeginPaint and handed back unchanged to EndPaint. rcPaint bounds the area to be
// repainted; the DC is valid between the two calls.
struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};

// cbSize must be set before the call. dwHoverTime is in milliseconds, or HOVER_DEFAULT for the
// system setting.
struct TRACKMOUSEEVENT {
  DWORD cbSize;
  DWORD dwFlags;
  HWND hwndTrack;
  DWORD dwHoverTime;
};

// The members run opposite to the parameter order of a window procedure, so this can't be treated
// as the start of an MSG.
struct CWPSTRUCT {
  LPARAM lParam;
  WPARAM wParam;
  UINT message;
  HWND hwnd;
};

struct CWPRETSTRUCT {
  LRESULT lResult;
  LPARAM lParam;
  WPARAM wParam;
  UINT message;
  HWND hwnd;
};

struct MOUSEHOOKSTRUCT {
  POINT pt;
  HWND hwnd;
  UINT wHitTestCode;
  ULONG_PTR dwExtraInfo;
};

// `length` must be set to the structure's size. rcNormalPosition is the restored rectangle and
// stays meaningful while the window is minimized or maximized.
struct WINDOWPLACEMENT {
  UINT length;
  UINT flags;
  UINT showCmd;
  POINT ptMinPosition;
  POINT ptMaxPosition;
  RECT rcNormalPosition;
};

// rcWork is rcMonitor without the areas kept by task bars and the like. cbSize must be filled in
// before GetMonitorInfo.
struct MONITORINFO {
  DWORD cbSize;
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags;
};

// A negative lfHeight asks for the character height, a positive one for the cell height including
// internal leading. The face name has 32 bytes with its terminator, so at most 31 bytes of UTF-8,
// which can be far fewer characters.
struct LOGFONT {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  char lfFaceName[32];
};

// The SPI_GETNONCLIENTMETRICS data: sizes of the window frame parts together with the fonts used
// in them. cbSize goes in first.
struct NONCLIENTMETRICS {
  UINT cbSize;
  int iBorderWidth;
  int iScrollWidth;
  int iScrollHeight;
  int iCaptionWidth;
  int iCaptionHeight;
  LOGFONT lfCaptionFont;
  int iSmCaptionWidth;
  int iSmCaptionHeight;
  LOGFONT lfSmCaptionFont;
  int iMenuWidth;
  int iMenuHeight;
  LOGFONT lfMenuFont;
  LOGFONT lfStatusFont;
  LOGFONT lfMessageFont;
};

struct HIGHCONTRAST {
  UINT cbSize;
  DWORD dwFlags;
  LPSTR lpszDefaultScheme;
};

// fMask says which members a call reads or writes. The highest position reachable by scrolling is
// nMax - nPage + 1 for a nonzero page: a range of 0 to 99 with a page of 10 ends at 90.
struct SCROLLINFO {
  UINT cbSize;
  UINT fMask;
  int nMin;
  int nMax;
  UINT nPage;
  int nPos;
  int nTrackPos;
};

// rgstate holds STATE_SYSTEM_ flags for the bar as a whole in element 0, then for its arrows, page
// areas and thumb in order along the bar.
struct SCROLLBARINFO {
  DWORD cbSize;
  RECT rcScrollBar;
  int dxyLineButton;
  int xyThumbTop;
  int xyThumbBottom;
  int reserved;
  DWORD rgstate[6];
};

// iContextType decides how to read the rest: for HELPINFO_WINDOW the item handle is a window, for
// HELPINFO_MENUITEM a menu.
struct HELPINFO {
  UINT cbSize;
  int iContextType;
  int iCtrlId;
  HANDLE hItemHandle;
  DWORD_PTR dwContextId;
  POINT MousePos;
};
constexpr int HELPINFO_WINDOW = 0x0001;
constexpr int HELPINFO_MENUITEM = 0x0002;
// The help commands a program's help viewer is asked (TApplication::HelpCommand): a topic by its context
// number, the same topic in a small popup, and where the next popup goes (Data: a POINT* on the screen).
constexpr uint32_t HELP_CONTEXT = 0x0001;
constexpr uint32_t HELP_CONTEXTPOPUP = 0x0008;
constexpr uint32_t HELP_SETPOPUP_POS = 0x000D;

// lbStyle decides what lbHatch means: an HS_ value for BS_HATCHED, a bitmap handle for BS_PATTERN.
// That is why it is as wide as a pointer.
struct LOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  ULONG_PTR lbHatch;
};

// ---- window styles --------------------------------------------------------------------------------------
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
// Contains both WS_BORDER and WS_DLGFRAME, 0x00800000 | 0x00400000. A simple AND also succeeds for
// a window with just a border; compare (style & WS_CAPTION) with WS_CAPTION.
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
// Shares its bit with WS_MINIMIZEBOX, as WS_TABSTOP does with WS_MAXIMIZEBOX. The group and tab
// meanings apply to controls, the box meanings to windows with a caption.
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_TILED = WS_OVERLAPPED;
constexpr DWORD WS_ICONIC = WS_MINIMIZE;
constexpr DWORD WS_SIZEBOX = WS_THICKFRAME;
// The parts add up to 0x00CF0000. WS_OVERLAPPED contributes nothing because it is zero, so it
// can't be tested as a bit.
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr DWORD WS_TILEDWINDOW = WS_OVERLAPPEDWINDOW;
constexpr DWORD WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;
constexpr DWORD WS_CHILDWINDOW = WS_CHILD;

constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_ACCEPTFILES = 0x00000010;
constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
constexpr DWORD WS_EX_MDICHILD = 0x00000040;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD WS_EX_CONTEXTHELP = 0x00000400;
constexpr DWORD WS_EX_RIGHT = 0x00001000;
// Zero, the default; a window is left-aligned when WS_EX_RIGHT is clear.
constexpr DWORD WS_EX_LEFT = 0x00000000;
constexpr DWORD WS_EX_RTLREADING = 0x00002000;
constexpr DWORD WS_EX_LEFTSCROLLBAR = 0x00004000;
constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;
constexpr DWORD WS_EX_STATICEDGE = 0x00020000;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
constexpr DWORD WS_EX_OVERLAPPEDWINDOW = WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE;
// Combines 0x0100, 0x0080 and 0x0008 into 0x0188, so a palette window is topmost as well as a tool
// window.
constexpr DWORD WS_EX_PALETTEWINDOW = WS_EX_WINDOWEDGE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
constexpr DWORD WS_EX_LAYERED = 0x00080000;
constexpr DWORD WS_EX_NOINHERITLAYOUT = 0x00100000;
constexpr DWORD WS_EX_LAYOUTRTL = 0x00400000;
constexpr DWORD WS_EX_COMPOSITED = 0x02000000;
constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;

// Asks for the whole client area to be repainted when the height changes; CS_HREDRAW is the same
// for the width. Without them a resize can leave the old pixels valid.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_OWNDC = 0x0020;
constexpr UINT CS_CLASSDC = 0x0040;
constexpr UINT CS_PARENTDC = 0x0080;
constexpr UINT CS_NOCLOSE = 0x0200;
constexpr UINT CS_SAVEBITS = 0x0800;
constexpr UINT CS_BYTEALIGNCLIENT = 0x1000;
constexpr UINT CS_BYTEALIGNWINDOW = 0x2000;
constexpr UINT CS_GLOBALCLASS = 0x4000;
constexpr UINT CS_DROPSHADOW = 0x00020000;

// The smallest int, chosen as a marker and not as a coordinate. It must be recognised before any
// arithmetic or clamping, which would turn it into an ordinary position.
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

inline const HWND HWND_DESKTOP = nullptr;
// The same null value as HWND_DESKTOP; whether it means the top of the stacking order or the
// screen depends on the parameter it is passed for.
inline const HWND HWND_TOP = reinterpret_cast<HWND>(0);
inline const HWND HWND_BOTTOM = reinterpret_cast<HWND>(1);
// This and the neighbouring values are markers in pointer form, to be compared and not treated as
// real windows.
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(-1);
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(-2);
inline const HWND HWND_MESSAGE = reinterpret_cast<HWND>(-3);
inline const HWND HWND_BROADCAST = reinterpret_cast<HWND>(0xFFFF);

// window longs
constexpr int GWL_WNDPROC = -4;
// Window indexes are negative, which leaves zero and up for byte offsets into the cbWndExtra
// storage.
constexpr int GWL_HINSTANCE = -6;
constexpr int GWL_HWNDPARENT = -8;
constexpr int GWL_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWL_USERDATA = -21;
// The same numbers as the GWL_ names, for the Ptr functions. LONG has 32 bits here, so on a 64-bit
// platform pointers and procedures have to go through GetWindowLongPtr and SetWindowLongPtr.
constexpr int GWLP_WNDPROC = -4;
constexpr int GWLP_HINSTANCE = -6;
constexpr int GWLP_HWNDPARENT = -8;
constexpr int GWLP_ID = -12;
constexpr int GWLP_USERDATA = -21;
// Class indexes form a range of their own: -12 is the cursor here but the control ID among the
// window indexes, so don't mix them between the two function families.
constexpr int GCLP_MENUNAME = -8;
constexpr int GCLP_HBRBACKGROUND = -10;
constexpr int GCLP_HCURSOR = -12;
constexpr int GCLP_HICON = -14;
constexpr int GCLP_HMODULE = -16;
constexpr int GCL_CBWNDEXTRA = -18;
constexpr int GCL_CBCLSEXTRA = -20;
constexpr int GCLP_WNDPROC = -24;
constexpr int GCL_STYLE = -26;

constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDLAST = 1;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
// Asks for the owner, a relation between top-level windows, whereas GW_CHILD enters the parent and
// child tree.
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;
constexpr UINT GW_ENABLEDPOPUP = 6;
constexpr UINT GA_PARENT = 1;
constexpr UINT GA_ROOT = 2;
// Follows owners as well as parents, so a dialog leads to the main window that owns it; GA_ROOT
// stops at the dialog.
constexpr UINT GA_ROOTOWNER = 3;

constexpr UINT CWP_ALL = 0x0000;
// The CWP_ values are bits that exclude children from ChildWindowFromPointEx; CWP_ALL is zero and
// excludes none.
constexpr UINT CWP_SKIPINVISIBLE = 0x0001;
constexpr UINT CWP_SKIPDISABLED = 0x0002;
constexpr UINT CWP_SKIPTRANSPARENT = 0x0004;

// ShowWindow
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
// Shows the window in its normal size without activating it, while SW_SHOWNA keeps the current
// size and state.
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;
constexpr int SW_SHOWDEFAULT = 10;
constexpr int SW_FORCEMINIMIZE = 11;
// WM_SHOWWINDOW status
constexpr LPARAM SW_PARENTCLOSING = 1;
// These accompany WM_SHOWWINDOW and aren't commands: 2 here means another window was maximized,
// but it is SW_SHOWMINIMIZED for ShowWindow.
constexpr LPARAM SW_OTHERZOOM = 2;
constexpr LPARAM SW_PARENTOPENING = 3;
constexpr LPARAM SW_OTHERUNZOOM = 4;

// SetWindowPos
constexpr UINT SWP_NOSIZE = 0x0001;
// The SWP_NO flags switch parts of the operation off, so a call with no flags moves, resizes,
// restacks and activates. To refresh just the frame, combine SWP_FRAMECHANGED with the flags that
// keep size, position, order and activation.
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_DRAWFRAME = SWP_FRAMECHANGED;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOCOPYBITS = 0x0100;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;
constexpr UINT SWP_NOREPOSITION = SWP_NOOWNERZORDER;
// Leaves out the WM_WINDOWPOSCHANGING message, so the window gets no chance to adjust the new
// position or size.
constexpr UINT SWP_NOSENDCHANGING = 0x0400;
constexpr UINT SWP_NOCLIENTSIZE = 0x0800;
constexpr UINT SWP_NOCLIENTMOVE = 0x1000;
constexpr UINT SWP_DEFERERASE = 0x2000;
constexpr UINT SWP_ASYNCWINDOWPOS = 0x4000;
constexpr UINT SWP_STATECHANGED = 0x8000;

constexpr UINT WPF_SETMINPOSITION = 0x0001;
// A minimized window with this flag returns to the maximized state when it is next restored.
constexpr UINT WPF_RESTORETOMAXIMIZED = 0x0002;

// Scroll bars
constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
// Here the window handle names the scroll bar control itself, and not a window that has a bar in
// its frame.
constexpr int SB_CTL = 2;
constexpr int SB_BOTH = 3;
constexpr WORD SB_LINEUP = 0;
// Vertical and horizontal names share their codes, so one handler can serve both bars; the message
// tells the direction.
constexpr WORD SB_LINELEFT = 0;
constexpr WORD SB_LINEDOWN = 1;
constexpr WORD SB_LINERIGHT = 1;
constexpr WORD SB_PAGEUP = 2;
constexpr WORD SB_PAGELEFT = 2;
constexpr WORD SB_PAGEDOWN = 3;
constexpr WORD SB_PAGERIGHT = 3;
// Sent when the thumb is released, while SB_THUMBTRACK comes repeatedly during the drag.
constexpr WORD SB_THUMBPOSITION = 4;
constexpr WORD SB_THUMBTRACK = 5;
constexpr WORD SB_TOP = 6;
constexpr WORD SB_LEFT = 6;
constexpr WORD SB_BOTTOM = 7;
constexpr WORD SB_RIGHT = 7;
constexpr WORD SB_ENDSCROLL = 8;
constexpr UINT SIF_RANGE = 0x0001;
constexpr UINT SIF_PAGE = 0x0002;
constexpr UINT SIF_POS = 0x0004;
constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
constexpr UINT SIF_TRACKPOS = 0x0010;
// Equals 0x0017 and leaves out SIF_DISABLENOSCROLL, which changes behaviour and doesn't select a
// member.
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
constexpr UINT ESB_ENABLE_BOTH = 0x0000;
// One bit for the left or up arrow and one for the right or down arrow; ESB_DISABLE_BOTH is the
// two combined.
constexpr UINT ESB_DISABLE_LTUP = 0x0001;
constexpr UINT ESB_DISABLE_RTDN = 0x0002;
constexpr UINT ESB_DISABLE_BOTH = 0x0003;
constexpr LONG OBJID_VSCROLL = -5;
constexpr LONG OBJID_HSCROLL = -6;
constexpr LONG OBJID_CLIENT = -4;
constexpr DWORD STATE_SYSTEM_UNAVAILABLE = 0x00000001;
constexpr DWORD STATE_SYSTEM_PRESSED = 0x00000008;
constexpr DWORD STATE_SYSTEM_INVISIBLE = 0x00008000;
constexpr DWORD STATE_SYSTEM_OFFSCREEN = 0x00010000;

// Painting
constexpr UINT RDW_INVALIDATE = 0x0001;
// RDW_ flags come in opposing pairs, such as invalidate and validate or erase and no erase.
// Without RDW_UPDATENOW or RDW_ERASENOW the painting waits until the message loop gets to it.
constexpr UINT RDW_INTERNALPAINT = 0x0002;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_VALIDATE = 0x0008;
constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
constexpr UINT RDW_NOERASE = 0x0020;
constexpr UINT RDW_NOCHILDREN = 0x0040;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_ERASENOW = 0x0200;
constexpr UINT RDW_FRAME = 0x0400;
constexpr UINT RDW_NOFRAME = 0x0800;
// The SW_ names from here to SW_ERASE are bits for ScrollWindowEx, unrelated to the ShowWindow
// commands with the same prefix and overlapping values.
constexpr UINT SW_SCROLLCHILDREN = 0x0001;
constexpr UINT SW_INVALIDATE = 0x0002;
constexpr UINT SW_ERASE = 0x0004;
// Includes the frame and caption; without it the DC covers the client area.
constexpr DWORD DCX_WINDOW = 0x00000001;
constexpr DWORD DCX_CACHE = 0x00000002;
constexpr DWORD DCX_NORESETATTRS = 0x00000004;
constexpr DWORD DCX_CLIPCHILDREN = 0x00000008;
constexpr DWORD DCX_CLIPSIBLINGS = 0x00000010;
constexpr DWORD DCX_PARENTCLIP = 0x00000020;
constexpr DWORD DCX_EXCLUDERGN = 0x00000040;
constexpr DWORD DCX_INTERSECTRGN = 0x00000080;
constexpr DWORD DCX_LOCKWINDOWUPDATE = 0x00000400;

// Regions
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
// The first source without the second, so the order of the operands matters for this mode.
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;
// Region functions report the kind of their result, and failure is the zero value. An empty region
// is NULLREGION, 1, so a nonzero result doesn't mean that there is anything in it.
constexpr int ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;
constexpr int RGN_ERROR = ERROR;

// Stock objects and brushes
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
// Paints nothing: with it selected, shapes such as Rectangle draw just their outline.
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
constexpr UINT BS_HOLLOW = BS_NULL;
constexpr UINT BS_HATCHED = 2;
constexpr UINT BS_PATTERN = 3;
constexpr DWORD OBJ_PEN = 1;
constexpr DWORD OBJ_BRUSH = 2;
constexpr DWORD OBJ_DC = 3;
constexpr DWORD OBJ_PAL = 5;
constexpr DWORD OBJ_FONT = 6;
constexpr DWORD OBJ_BITMAP = 7;
constexpr DWORD OBJ_REGION = 8;
// A memory DC has a type of its own, so code that looks for any DC must accept both this and
// OBJ_DC.
constexpr DWORD OBJ_MEMDC = 10;

// System colours
constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
// Another name for index 1; several indexes below have such pairs, like COLOR_BTNFACE and
// COLOR_3DFACE, so a switch can't list both names.
constexpr int COLOR_DESKTOP = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_ACTIVEBORDER = 10;
constexpr int COLOR_INACTIVEBORDER = 11;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_3DFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_3DSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DHIGHLIGHT = 20;
constexpr int COLOR_3DHILIGHT = 20;
constexpr int COLOR_BTNHILIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_INFOTEXT = 23;
constexpr int COLOR_INFOBK = 24;
constexpr int COLOR_HOTLIGHT = 26;
constexpr int COLOR_GRADIENTACTIVECAPTION = 27;
constexpr int COLOR_GRADIENTINACTIVECAPTION = 28;
constexpr int COLOR_MENUHILIGHT = 29;
constexpr int COLOR_MENUBAR = 30;
// One more than the last index, for sizing tables. The numbering has a gap, as no name is declared
// for 25.
constexpr int COLOR_COUNT = 31;

// System metrics
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
// The same index as SM_CXDLGFRAME; the sizing frame likewise has two names each for 32 and 33.
constexpr int SM_CXFIXEDFRAME = 7;
constexpr int SM_CYFIXEDFRAME = 8;
constexpr int SM_CYVTHUMB = 9;
constexpr int SM_CXHTHUMB = 10;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;
constexpr int SM_CYMENU = 15;
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;
constexpr int SM_CYKANJIWINDOW = 18;
constexpr int SM_MOUSEPRESENT = 19;
constexpr int SM_CYVSCROLL = 20;
constexpr int SM_CXHSCROLL = 21;
constexpr int SM_DEBUG = 22;
constexpr int SM_SWAPBUTTON = 23;
constexpr int SM_CXMIN = 28;
constexpr int SM_CYMIN = 29;
constexpr int SM_CXSIZE = 30;
constexpr int SM_CYSIZE = 31;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CXSIZEFRAME = 32;
constexpr int SM_CYSIZEFRAME = 33;
constexpr int SM_CXMINTRACK = 34;
constexpr int SM_CYMINTRACK = 35;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
constexpr int SM_CXICONSPACING = 38;
constexpr int SM_CYICONSPACING = 39;
constexpr int SM_MENUDROPALIGNMENT = 40;
constexpr int SM_CMOUSEBUTTONS = 43;
constexpr int SM_SECURE = 44;
constexpr int SM_CXEDGE = 45;
constexpr int SM_CYEDGE = 46;
constexpr int SM_CXMINSPACING = 47;
constexpr int SM_CYMINSPACING = 48;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;
constexpr int SM_CYSMCAPTION = 51;
constexpr int SM_CXSMSIZE = 52;
constexpr int SM_CYSMSIZE = 53;
constexpr int SM_CXMENUSIZE = 54;
constexpr int SM_CYMENUSIZE = 55;
constexpr int SM_ARRANGE = 56;
constexpr int SM_CXMINIMIZED = 57;
constexpr int SM_CYMINIMIZED = 58;
constexpr int SM_CXMAXTRACK = 59;
constexpr int SM_CYMAXTRACK = 60;
constexpr int SM_CXMAXIMIZED = 61;
constexpr int SM_CYMAXIMIZED = 62;
constexpr int SM_NETWORK = 63;
constexpr int SM_CLEANBOOT = 67;
constexpr int SM_CXDRAG = 68;
constexpr int SM_CYDRAG = 69;
constexpr int SM_SHOWSOUNDS = 70;
constexpr int SM_CXMENUCHECK = 71;
constexpr int SM_CYMENUCHECK = 72;
constexpr int SM_SLOWMACHINE = 73;
constexpr int SM_MIDEASTENABLED = 74;
constexpr int SM_MOUSEWHEELPRESENT = 75;
// The left edge of the area that spans all monitors. It can be negative when a monitor stands left
// of the primary one, so zero isn't a safe lower bound for screen positions.
constexpr int SM_XVIRTUALSCREEN = 76;
constexpr int SM_YVIRTUALSCREEN = 77;
constexpr int SM_CXVIRTUALSCREEN = 78;
constexpr int SM_CYVIRTUALSCREEN = 79;
constexpr int SM_CMONITORS = 80;
constexpr int SM_SAMEDISPLAYFORMAT = 81;
constexpr int SM_CXFOCUSBORDER = 83;
constexpr int SM_CYFOCUSBORDER = 84;
constexpr int SM_REMOTESESSION = 0x1000;

// SystemParametersInfo
constexpr UINT SPI_GETBEEP = 0x0001;
// The action decides what uiParam and pvParam mean in SystemParametersInfo: the GET values
// generally write through pvParam, so it must point to the type that belongs to the action.
constexpr UINT SPI_GETMOUSE = 0x0003;
constexpr UINT SPI_GETBORDER = 0x0005;
constexpr UINT SPI_GETKEYBOARDSPEED = 0x000A;
constexpr UINT SPI_ICONHORIZONTALSPACING = 0x000D;
constexpr UINT SPI_GETSCREENSAVETIMEOUT = 0x000E;
constexpr UINT SPI_GETKEYBOARDDELAY = 0x0016;
constexpr UINT SPI_ICONVERTICALSPACING = 0x0018;
constexpr UINT SPI_GETICONTITLEWRAP = 0x0019;
constexpr UINT SPI_GETMENUDROPALIGNMENT = 0x001B;
constexpr UINT SPI_SETDOUBLECLKWIDTH = 0x001D;
constexpr UINT SPI_SETDOUBLECLKHEIGHT = 0x001E;
constexpr UINT SPI_GETICONTITLELOGFONT = 0x001F;
constexpr UINT SPI_SETDOUBLECLICKTIME = 0x0020;
constexpr UINT SPI_GETFASTTASKSWITCH = 0x0023;
constexpr UINT SPI_SETDRAGFULLWINDOWS = 0x0025;
constexpr UINT SPI_GETDRAGFULLWINDOWS = 0x0026;
constexpr UINT SPI_GETNONCLIENTMETRICS = 0x0029;
constexpr UINT SPI_SETNONCLIENTMETRICS = 0x002A;
constexpr UINT SPI_SETWORKAREA = 0x002F;
constexpr UINT SPI_GETWORKAREA = 0x0030;
constexpr UINT SPI_GETHIGHCONTRAST = 0x0042;
constexpr UINT SPI_GETKEYBOARDPREF = 0x0044;
constexpr UINT SPI_GETSCREENREADER = 0x0046;
constexpr UINT SPI_GETFONTSMOOTHING = 0x004A;
constexpr UINT SPI_GETSNAPTODEFBUTTON = 0x005F;
constexpr UINT SPI_GETMOUSEHOVERWIDTH = 0x0062;
constexpr UINT SPI_SETMOUSEHOVERWIDTH = 0x0063;
constexpr UINT SPI_GETMOUSEHOVERHEIGHT = 0x0064;
constexpr UINT SPI_SETMOUSEHOVERHEIGHT = 0x0065;
constexpr UINT SPI_GETMOUSEHOVERTIME = 0x0066;
constexpr UINT SPI_SETMOUSEHOVERTIME = 0x0067;
constexpr UINT SPI_GETWHEELSCROLLLINES = 0x0068;
constexpr UINT SPI_SETWHEELSCROLLLINES = 0x0069;
constexpr UINT SPI_GETMENUSHOWDELAY = 0x006A;
constexpr UINT SPI_GETSHOWIMEUI = 0x006E;
constexpr UINT SPI_GETACTIVEWINDOWTRACKING = 0x1000;
constexpr UINT SPI_GETMENUANIMATION = 0x1002;
constexpr UINT SPI_SETMENUANIMATION = 0x1003;
constexpr UINT SPI_GETCOMBOBOXANIMATION = 0x1004;
constexpr UINT SPI_SETCOMBOBOXANIMATION = 0x1005;
constexpr UINT SPI_GETLISTBOXSMOOTHSCROLLING = 0x1006;
constexpr UINT SPI_GETGRADIENTCAPTIONS = 0x1008;
constexpr UINT SPI_GETKEYBOARDCUES = 0x100A;
constexpr UINT SPI_SETKEYBOARDCUES = 0x100B;
// Another name for the same setting, kept equal by definition.
constexpr UINT SPI_GETMENUUNDERLINES = SPI_GETKEYBOARDCUES;
constexpr UINT SPI_GETHOTTRACKING = 0x100E;
constexpr UINT SPI_GETMENUFADE = 0x1012;
constexpr UINT SPI_SETMENUFADE = 0x1013;
constexpr UINT SPI_GETSELECTIONFADE = 0x1014;
constexpr UINT SPI_GETTOOLTIPANIMATION = 0x1016;
constexpr UINT SPI_GETTOOLTIPFADE = 0x1018;
constexpr UINT SPI_GETCURSORSHADOW = 0x101A;
constexpr UINT SPI_GETFLATMENU = 0x1022;
constexpr UINT SPI_GETDROPSHADOW = 0x1024;
constexpr UINT SPI_GETUIEFFECTS = 0x103E;
constexpr UINT SPI_SETUIEFFECTS = 0x103F;
constexpr UINT SPI_GETFOREGROUNDLOCKTIMEOUT = 0x2000;
constexpr UINT SPI_GETCARETWIDTH = 0x2006;
constexpr UINT SPI_GETFOCUSBORDERWIDTH = 0x200E;
constexpr UINT SPI_GETFOCUSBORDERHEIGHT = 0x2010;
// Flags for the last argument of SystemParametersInfo: this one stores the change in the user's
// profile, and SPIF_SENDCHANGE announces it to the windows.
constexpr UINT SPIF_UPDATEINIFILE = 0x0001;
constexpr UINT SPIF_SENDWININICHANGE = 0x0002;
constexpr UINT SPIF_SENDCHANGE = SPIF_SENDWININICHANGE;

// Monitors
constexpr DWORD MONITOR_DEFAULTTONULL = 0;
// Says what to return when the point, window or rectangle touches no monitor. With
// MONITOR_DEFAULTTONULL the caller has to handle a null result.
constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
constexpr DWORD MONITORINFOF_PRIMARY = 1;

// Mouse key-state flags of mouse messages
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;
constexpr WPARAM MK_XBUTTON1 = 0x0020;
constexpr WPARAM MK_XBUTTON2 = 0x0040;

// TrackMouseEvent
constexpr DWORD TME_HOVER = 0x00000001;
// A request works once: after WM_MOUSELEAVE is delivered, tracking ends and must be asked for
// again when the pointer comes back.
constexpr DWORD TME_LEAVE = 0x00000002;
constexpr DWORD TME_NONCLIENT = 0x00000010;
constexpr DWORD TME_QUERY = 0x40000000;
// Combine this with the kinds of tracking to be withdrawn, for example TME_CANCEL | TME_LEAVE.
constexpr DWORD TME_CANCEL = 0x80000000;
constexpr DWORD HOVER_DEFAULT = 0xFFFFFFFF;

// Queue
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT PM_NOYIELD = 0x0002;
constexpr UINT QS_KEY = 0x0001;
constexpr UINT QS_MOUSEMOVE = 0x0002;
constexpr UINT QS_MOUSEBUTTON = 0x0004;
constexpr UINT QS_POSTMESSAGE = 0x0008;
constexpr UINT QS_TIMER = 0x0010;
constexpr UINT QS_PAINT = 0x0020;
constexpr UINT QS_SENDMESSAGE = 0x0040;
constexpr UINT QS_HOTKEY = 0x0080;
constexpr UINT QS_ALLPOSTMESSAGE = 0x0100;
constexpr UINT QS_RAWINPUT = 0x0400;
constexpr UINT QS_MOUSE = QS_MOUSEMOVE | QS_MOUSEBUTTON;
// Mouse, key and raw input bits combined, 0x0006 | 0x0001 | 0x0400 = 0x0407.
constexpr UINT QS_INPUT = QS_MOUSE | QS_KEY | QS_RAWINPUT;
constexpr UINT QS_ALLEVENTS = QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY;
// Adds QS_SENDMESSAGE to QS_ALLEVENTS, 0x04BF | 0x0040 = 0x04FF. QS_ALLPOSTMESSAGE isn't included.
constexpr UINT QS_ALLINPUT = QS_ALLEVENTS | QS_SENDMESSAGE;
// PeekMessage takes the queue filter in the high word of its flags, leaving the low word for
// PM_REMOVE and the like: 0x0407 becomes 0x04070000.
constexpr UINT PM_QS_INPUT = QS_INPUT << 16;
constexpr UINT PM_QS_POSTMESSAGE = (QS_POSTMESSAGE | QS_HOTKEY | QS_TIMER) << 16;
constexpr UINT PM_QS_PAINT = QS_PAINT << 16;
constexpr UINT PM_QS_SENDMESSAGE = QS_SENDMESSAGE << 16;
// The same guarded macro rtl/SyncObjs.h defines, so that the two headers may be included in either order.
#ifndef INFINITE
#define INFINITE 0xFFFFFFFF
#endif
// A wait that ends for handle number n returns this value plus n. MsgWaitForMultipleObjects
// returns it plus `count` when queued input ended the wait.
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 0x102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
// Lets a wait end for input that is already in the queue, even if an earlier peek has seen it;
// otherwise just new input counts.
constexpr DWORD MWMO_INPUTAVAILABLE = 0x0004;
constexpr UINT SMTO_NORMAL = 0x0000;
constexpr UINT SMTO_BLOCK = 0x0001;
constexpr UINT SMTO_ABORTIFHUNG = 0x0002;

// Hooks
constexpr int WH_MSGFILTER = -1;
constexpr int WH_JOURNALRECORD = 0;
constexpr int WH_JOURNALPLAYBACK = 1;
constexpr int WH_KEYBOARD = 2;
constexpr int WH_GETMESSAGE = 3;
// Sees a sent message before the window procedure does, with a CWPSTRUCT. WH_CALLWNDPROCRET runs
// afterwards and gets a CWPRETSTRUCT with the result.
constexpr int WH_CALLWNDPROC = 4;
constexpr int WH_CBT = 5;
constexpr int WH_SYSMSGFILTER = 6;
constexpr int WH_MOUSE = 7;
constexpr int WH_DEBUG = 9;
constexpr int WH_SHELL = 10;
constexpr int WH_FOREGROUNDIDLE = 11;
constexpr int WH_CALLWNDPROCRET = 12;
constexpr int WH_KEYBOARD_LL = 13;
constexpr int WH_MOUSE_LL = 14;
// A hook handles calls with this code; for a negative code it should pass the call straight on
// with CallNextHookEx.
constexpr int HC_ACTION = 0;
constexpr int HC_GETNEXT = 1;
constexpr int HC_SKIP = 2;
// The message was looked at without being removed, so the same one may reach the hook again.
// Counting or acting on it here could happen twice.
constexpr int HC_NOREMOVE = 3;

// Virtual keys
constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_CANCEL = 0x03;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_XBUTTON1 = 0x05;
constexpr int VK_XBUTTON2 = 0x06;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_CLEAR = 0x0C;
constexpr int VK_RETURN = 0x0D;
// Stands for either Shift key; VK_LSHIFT and VK_RSHIFT further down tell the sides apart. Control
// and Menu (Alt) follow the same scheme.
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_PAUSE = 0x13;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_SELECT = 0x29;
constexpr int VK_PRINT = 0x2A;
constexpr int VK_EXECUTE = 0x2B;
constexpr int VK_SNAPSHOT = 0x2C;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_HELP = 0x2F;
constexpr int VK_LWIN = 0x5B;
constexpr int VK_RWIN = 0x5C;
constexpr int VK_APPS = 0x5D;
constexpr int VK_SLEEP = 0x5F;
// The keypad digits are consecutive, so VK_NUMPAD0 + n is digit n. They differ from the digit keys
// of the main block, whose codes are the characters '0' to '9'.
constexpr int VK_NUMPAD0 = 0x60;
constexpr int VK_NUMPAD1 = 0x61;
constexpr int VK_NUMPAD2 = 0x62;
constexpr int VK_NUMPAD3 = 0x63;
constexpr int VK_NUMPAD4 = 0x64;
constexpr int VK_NUMPAD5 = 0x65;
constexpr int VK_NUMPAD6 = 0x66;
constexpr int VK_NUMPAD7 = 0x67;
constexpr int VK_NUMPAD8 = 0x68;
constexpr int VK_NUMPAD9 = 0x69;
constexpr int VK_MULTIPLY = 0x6A;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SEPARATOR = 0x6C;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_DIVIDE = 0x6F;
// Function keys are consecutive as well: Fn is VK_F1 + n - 1, so F12 is 0x7B and F24 is 0x87.
constexpr int VK_F1 = 0x70;
constexpr int VK_F2 = 0x71;
constexpr int VK_F3 = 0x72;
constexpr int VK_F4 = 0x73;
constexpr int VK_F5 = 0x74;
constexpr int VK_F6 = 0x75;
constexpr int VK_F7 = 0x76;
constexpr int VK_F8 = 0x77;
constexpr int VK_F9 = 0x78;
constexpr int VK_F10 = 0x79;
constexpr int VK_F11 = 0x7A;
constexpr int VK_F12 = 0x7B;
constexpr int VK_F24 = 0x87;
constexpr int VK_NUMLOCK = 0x90;
constexpr int VK_SCROLL = 0x91;
constexpr int VK_LSHIFT = 0xA0;
constexpr int VK_RSHIFT = 0xA1;
constexpr int VK_LCONTROL = 0xA2;
constexpr int VK_RCONTROL = 0xA3;
constexpr int VK_LMENU = 0xA4;
constexpr int VK_RMENU = 0xA5;
// The character on the OEM_1 to OEM_7 keys depends on the keyboard layout. Use MapVirtualKey or
// ToUnicode to find it instead of assuming one.
constexpr int VK_OEM_1 = 0xBA;
constexpr int VK_OEM_PLUS = 0xBB;
constexpr int VK_OEM_COMMA = 0xBC;
constexpr int VK_OEM_MINUS = 0xBD;
constexpr int VK_OEM_PERIOD = 0xBE;
constexpr int VK_OEM_2 = 0xBF;
constexpr int VK_OEM_3 = 0xC0;
constexpr int VK_OEM_4 = 0xDB;
constexpr int VK_OEM_5 = 0xDC;
constexpr int VK_OEM_6 = 0xDD;
constexpr int VK_OEM_7 = 0xDE;
constexpr int VK_OEM_102 = 0xE2;
// Reported when an input method has taken the key, so it shouldn't be handled as a shortcut.
constexpr int VK_PROCESSKEY = 0xE5;
constexpr int VK_PACKET = 0xE7;

constexpr UINT MAPVK_VK_TO_VSC = 0;
constexpr UINT MAPVK_VSC_TO_VK = 1;
constexpr UINT MAPVK_VK_TO_CHAR = 2;
constexpr UINT MAPVK_VSC_TO_VK_EX = 3;
constexpr UINT KLF_ACTIVATE = 0x00000001;
// A layout handle is a number and not a pointer to anything: the low word is the language
// identifier, here 0x0409, and LOWORD extracts it.
inline const HKL HKL_US = reinterpret_cast<HKL>(static_cast<uintptr_t>(0x04090409));
inline const HKL HKL_RU = reinterpret_cast<HKL>(static_cast<uintptr_t>(0x04190419));

// Beeps
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONASTERISK = 0x00000040;

// ---- message boxes ------------------------------------------------------------------------------------------
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
// The button set is a number in the low four bits, so mask with this and compare: MB_YESNOCANCEL,
// 3, has the bits of MB_OKCANCEL and MB_ABORTRETRYIGNORE without meaning either.
constexpr UINT MB_TYPEMASK = 0x0000000F;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
// Icons are numbers in this field too. MB_ICONEXCLAMATION, 0x30, overlaps MB_ICONHAND and
// MB_ICONQUESTION, so a bit test would mistake it for both.
constexpr UINT MB_ICONMASK = 0x000000F0;
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
constexpr UINT MB_DEFMASK = 0x00000F00;
constexpr UINT MB_APPLMODAL = 0x00000000;
constexpr UINT MB_SYSTEMMODAL = 0x00001000;
constexpr UINT MB_TASKMODAL = 0x00002000;
constexpr UINT MB_SETFOREGROUND = 0x00010000;
constexpr UINT MB_TOPMOST = 0x00040000;
// The button IDs start at 1, which leaves 0 free to report that no box was shown.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDHELP = 9;
// Shows a modal message box owned by owner and returns the ID of the button that closed it; 0 when no box
// can be shown. The box itself is drawn by the component library, which installs it with
// SetMessageBoxHandler; without one (a program that never set up forms) every call returns 0.
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
using MessageBoxHandler = int (*)(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// The handler receives the same arguments as MessageBox and must return the ID of the chosen
// button.
void SetMessageBoxHandler(MessageBoxHandler handler);

// Cursors: the stock resource identifiers LoadCursor accepts with a null instance.
inline LPCSTR MAKEINTRESOURCE(uintptr_t id) { return reinterpret_cast<LPCSTR>(id); }
// An integer in pointer form, like the result of MAKEINTRESOURCE. Don't print or compare such
// names as strings.
inline LPCSTR const IDC_ARROW = reinterpret_cast<LPCSTR>(32512);
inline LPCSTR const IDC_IBEAM = reinterpret_cast<LPCSTR>(32513);
inline LPCSTR const IDC_WAIT = reinterpret_cast<LPCSTR>(32514);
inline LPCSTR const IDC_CROSS = reinterpret_cast<LPCSTR>(32515);
inline LPCSTR const IDC_UPARROW = reinterpret_cast<LPCSTR>(32516);
inline LPCSTR const IDC_SIZE = reinterpret_cast<LPCSTR>(32640);
inline LPCSTR const IDC_ICON = reinterpret_cast<LPCSTR>(32641);
inline LPCSTR const IDC_SIZENWSE = reinterpret_cast<LPCSTR>(32642);
inline LPCSTR const IDC_SIZENESW = reinterpret_cast<LPCSTR>(32643);
inline LPCSTR const IDC_SIZEWE = reinterpret_cast<LPCSTR>(32644);
inline LPCSTR const IDC_SIZENS = reinterpret_cast<LPCSTR>(32645);
inline LPCSTR const IDC_SIZEALL = reinterpret_cast<LPCSTR>(32646);
inline LPCSTR const IDC_NO = reinterpret_cast<LPCSTR>(32648);
inline LPCSTR const IDC_HAND = reinterpret_cast<LPCSTR>(32649);
inline LPCSTR const IDC_APPSTARTING = reinterpret_cast<LPCSTR>(32650);
inline LPCSTR const IDC_HELP = reinterpret_cast<LPCSTR>(32651);

// Clipboard
constexpr UINT CF_TEXT = 1;
// The format decides what the clipboard handle is: a bitmap handle for CF_BITMAP, but global
// memory for CF_TEXT, CF_DIB and CF_UNICODETEXT.
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_DIB = 8;
constexpr UINT CF_UNICODETEXT = 13;
constexpr UINT CF_HDROP = 15;
constexpr UINT CF_LOCALE = 16;
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_DDESHARE = 0x2000;
// Movable and zero-filled, 0x0042. Movable memory has to be locked with GlobalLock to get at its
// bytes.
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// ---- window classes, windows ----------------------------------------------------------------------------
ATOM RegisterClass(const WNDCLASS* wc);
ATOM RegisterClassEx(const WNDCLASSEX* wc);
// Destroy the windows of a class before unregistering it, since the class holds their window
// procedure.
BOOL UnregisterClass(LPCSTR className, HINSTANCE instance);
BOOL GetClassInfo(HINSTANCE instance, LPCSTR className, WNDCLASS* wc);
BOOL GetClassInfoEx(HINSTANCE instance, LPCSTR className, WNDCLASSEX* wc);
// `maxCount` includes the terminating NUL, and a longer name is cut.
int GetClassName(HWND hwnd, LPSTR buffer, int maxCount);
ULONG_PTR GetClassLongPtr(HWND hwnd, int index);
ULONG_PTR SetClassLongPtr(HWND hwnd, int index, LONG_PTR value);
DWORD GetClassLong(HWND hwnd, int index);

// The window procedure already runs during this call for the creation messages, before the handle
// has been returned. Code that handles them must use the handle it is given and not a variable
// awaiting the result.
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// An inline function and not a macro, so the name can also be used for class members. It passes 0
// for the extended style and hands on everything else unchanged.
inline HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                          HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  return CreateWindowEx(0, className, windowName, style, x, y, width, height, parent, menu, instance, param);
}
// Child windows are destroyed too, and messages are sent while it happens, so the caller's objects
// must still be usable until it returns.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
// Takes the parents into account: a window with WS_VISIBLE inside a hidden parent doesn't count as
// visible.
BOOL IsWindowVisible(HWND hwnd);
BOOL IsWindowEnabled(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL IsChild(HWND parent, HWND hwnd);
// The result is whether the window was disabled before, not whether the call succeeded.
BOOL EnableWindow(HWND hwnd, BOOL enable);
// Returns whether the window was visible before the call.
BOOL ShowWindow(HWND hwnd, int cmd);
// x and y are relative to the parent's client area for a child and to the screen for a top-level
// window. Size and position are clamped to the limits given with MaxWindowCoord.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL BringWindowToTop(HWND hwnd);
BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* wp);
BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* wp);
HWND SetParent(HWND child, HWND newParent);
// For a top-level popup this yields the owner, so use GetAncestor with GA_PARENT when the real
// parent is wanted.
HWND GetParent(HWND hwnd);
HWND GetAncestor(HWND hwnd, UINT flags);
HWND GetWindow(HWND hwnd, UINT cmd);
HWND GetTopWindow(HWND hwnd);
HWND GetDesktopWindow();
HWND GetLastActivePopup(HWND hwnd);
// Visits grandchildren as well as direct children, until `proc` returns FALSE. `lParam` is passed
// through untouched to carry the caller's context.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam);
BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam);
HWND FindWindow(LPCSTR className, LPCSTR windowName);
int GetDlgCtrlID(HWND hwnd);
HWND GetDlgItem(HWND parent, int id);

int GetWindowText(HWND hwnd, LPSTR buffer, int maxCount);
// Doesn't count the terminating NUL, so a buffer for GetWindowText needs one byte more. Lengths
// are in bytes of UTF-8.
int GetWindowTextLength(HWND hwnd);
BOOL SetWindowText(HWND hwnd, LPCSTR text);

LONG GetWindowLong(HWND hwnd, int index);
// Returns the former value, so 0 can mean either failure or a value that was 0. After changing
// frame styles, call SetWindowPos with SWP_FRAMECHANGED to make the frame follow.
LONG SetWindowLong(HWND hwnd, int index, LONG value);
LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
// When replacing a window procedure, keep the returned one and pass unhandled messages to it
// through CallWindowProc.
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);

// The window stores the handle without owning what it refers to. Take it off with RemoveProp and
// release the data before the window is gone.
BOOL SetProp(HWND hwnd, LPCSTR name, HANDLE data);
HANDLE GetProp(HWND hwnd, LPCSTR name);
HANDLE RemoveProp(HWND hwnd, LPCSTR name);

// On success the window takes over the region, so the caller must not use or delete it afterwards.
// The region is relative to the window's corner, frame included.
int SetWindowRgn(HWND hwnd, HRGN rgn, BOOL redraw);
// Copies the shape into `rgn`, which must be an existing region.
int GetWindowRgn(HWND hwnd, HRGN rgn);

// A layered top-level window (WS_EX_LAYERED) shows with one opacity for the whole window (LWA_ALPHA):
// the window's pixels stay as painted and the backend asks the screen to blend them (X11: the window's
// opacity property, which compositing managers honour). The colour key is kept, not applied. Setting
// fails for a window without WS_EX_LAYERED; taking the style away drops the attributes.
constexpr DWORD LWA_COLORKEY = 0x00000001;
// `flags` selects which of the two values counts. An alpha of 0 is fully transparent and 255
// opaque.
constexpr DWORD LWA_ALPHA = 0x00000002;
BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags);
BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags);

// ---- geometry -------------------------------------------------------------------------------------------
// Window positions lie within -MaxWindowCoord..MaxWindowCoord and window sizes within 0..MaxWindowCoord:
// the window manager clamps what it is given (the platform's window coordinates are 16-bit). Values of
// that size can be added, and multiplied pairwise, without leaving 32 bits.
constexpr int MaxWindowCoord = 32767;
// Takes 64 bits so that a sum made in 64 bits can be checked before it is narrowed: 40000 becomes
// 32767 and -40000 becomes -32767. The range is symmetric, so negating a clamped value stays
// within it.
constexpr int ClampWindowCoord(int64_t v) { return v < -MaxWindowCoord ? -MaxWindowCoord : v > MaxWindowCoord ? MaxWindowCoord : static_cast<int>(v); }
// Sizes have zero as their lower limit: -5 becomes 0 and 40000 becomes 32767.
constexpr int ClampWindowSize(int64_t v) { return v < 0 ? 0 : v > MaxWindowCoord ? MaxWindowCoord : static_cast<int>(v); }

BOOL GetWindowRect(HWND hwnd, RECT* rect);
// left and top are always 0, so right and bottom are the client width and height. Use
// MapWindowPoints to place it on the screen.
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL ClientToScreen(HWND hwnd, POINT* pt);
BOOL ScreenToClient(HWND hwnd, POINT* pt);
// Converts between the client areas of two windows, with null for the screen. A RECT can be passed
// as two points, as its four LONGs have the same layout.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
// Goes from a wanted client rectangle to the window rectangle around it. left and top usually turn
// negative for a client area starting at 0, so take the differences as the window size.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);
inline BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }
HWND WindowFromPoint(POINT pt);
HWND ChildWindowFromPoint(HWND parent, POINT pt);
// Looks among the direct children of `parent`, with `pt` in the parent's client coordinates, and
// uses the CWP_ flags to skip some.
HWND ChildWindowFromPointEx(HWND parent, POINT pt, UINT flags);
HWND RealChildWindowFromPoint(HWND parent, POINT pt);

BOOL SetRect(RECT* r, int left, int top, int right, int bottom);
BOOL SetRectEmpty(RECT* r);
BOOL CopyRect(RECT* dst, const RECT* src);
// A rectangle is empty when its width or height is zero or negative, not just when all members are
// zero.
BOOL IsRectEmpty(const RECT* r);
BOOL EqualRect(const RECT* a, const RECT* b);
// Includes the left and top edges and leaves out right and bottom, so a point on the border of two
// adjoining rectangles belongs to just one.
BOOL PtInRect(const RECT* r, POINT pt);
BOOL OffsetRect(RECT* r, int dx, int dy);
// Moves each side outward, so the width grows by 2 * dx; negative values shrink the rectangle.
BOOL InflateRect(RECT* r, int dx, int dy);
// Returns FALSE and empties `dst` when the two don't overlap. Rectangles that merely touch don't
// overlap.
BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b);
// Gives the smallest rectangle around both, which can cover area in neither. An empty input is
// ignored.
BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b);
// Takes effect only if `b` covers `a` fully in one direction, as the remainder must be a
// rectangle; otherwise `dst` is simply `a`.
BOOL SubtractRect(RECT* dst, const RECT* a, const RECT* b);

// ---- messages -------------------------------------------------------------------------------------------
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                            DWORD_PTR* result);
BOOL SendNotifyMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Returns before the message is handled, so pointers in wParam or lParam must stay valid until
// then. Data on the sender's stack won't do.
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
// Returns 0 once the quit message is taken, which ends the usual loop.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
// Doesn't wait when nothing is queued. A minimum and maximum of 0 mean no filter.
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg);
// Turns key messages into character messages placed in the queue, so it belongs before
// DispatchMessage in the loop.
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
// Just marks the queue; the loop ends when GetMessage reaches the quit message, so code after this
// call still runs.
void PostQuitMessage(int exitCode);
BOOL WaitMessage();
DWORD GetQueueStatus(UINT flags);
BOOL InSendMessage();
DWORD GetMessageTime();
// The position is packed into two words. Unpack it with GET_X_LPARAM and GET_Y_LPARAM so that
// negative screen coordinates survive.
DWORD GetMessagePos();
LPARAM GetMessageExtraInfo();
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask);
// The same name gives the same number each time, so separate components can agree on a message by
// its text.
UINT RegisterWindowMessage(LPCSTR name);
// Unhandled messages must end up here, because default painting, activation, closing and frame
// handling depend on it.
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

DWORD GetCurrentThreadId();
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId);
DWORD GetCurrentProcessId();
// The runtime's clock (rtl/Clock.h) drives these, the message times and the timers.
uint32_t GetTickCount();
// The 32-bit count wraps to zero after about 49.7 days. With GetTickCount, subtract unsigned
// values to measure an interval; this version has no such limit in practice.
uint64_t GetTickCount64();

// ---- timers ---------------------------------------------------------------------------------------------
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
// A timer message already queued may still arrive afterwards, so its handler should cope with a
// timer that has gone.
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// ---- hooks ----------------------------------------------------------------------------------------------
HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE module, DWORD threadId);
BOOL UnhookWindowsHookEx(HHOOK hook);
// Each hook passes the call on itself; one that returns without doing so keeps it from the hooks
// installed earlier.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

// ---- scroll bars of windows with WS_HSCROLL / WS_VSCROLL (and the state of SB_CTL bars) ----------------
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw);
// The caller sets cbSize and fMask first; members not asked for stay as they were.
BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info);
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);
BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw);
BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos);
// SB_BOTH addresses the horizontal and vertical bars in one call.
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);
BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows);
BOOL GetScrollBarInfo(HWND hwnd, LONG object, SCROLLBARINFO* info);

// ---- painting -------------------------------------------------------------------------------------------
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
// Adds to the update region; a null region stands for the whole client area. Painting follows
// later, so several calls can end in a single repaint.
BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL ValidateRgn(HWND hwnd, HRGN rgn);
// Sends the paint message directly if there is anything to update, without waiting for the queue;
// an empty update region makes it do nothing.
BOOL UpdateWindow(HWND hwnd);
// A non-null `rgn` takes precedence over `rect`, and with both null the whole client area is
// meant.
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN rgn, UINT flags);
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);
int GetUpdateRgn(HWND hwnd, HRGN rgn, BOOL erase);
// `update` and `updateRect` receive the area uncovered by the scroll. It is marked for painting
// only with SW_INVALIDATE; ScrollWindow does that itself.
int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, RECT* updateRect,
                   UINT flags);
BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip);
// Validates the update region and clips the DC to it. Call it just for a paint message and pair it
// with EndPaint; a handler that doesn't validate gets the message again and again.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags);
// Every DC from GetDC, GetWindowDC or GetDCEx goes back through here, while one from BeginPaint is
// returned by EndPaint.
int ReleaseDC(HWND hwnd, HDC hdc);
HWND WindowFromDC(HDC hdc);
BOOL LockWindowUpdate(HWND hwnd);

// ---- GDI objects the window manager itself needs --------------------------------------------------------
// Regions are rectangle lists; the drawing calls arrive with the GDI layer.
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
// `dst` must already exist as a region and has its content replaced. It may be one of the sources;
// `src2` isn't used with RGN_COPY.
int CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode);
int OffsetRgn(HRGN rgn, int dx, int dy);
BOOL PtInRegion(HRGN rgn, int x, int y);
BOOL RectInRegion(HRGN rgn, const RECT* rect);
BOOL EqualRgn(HRGN a, HRGN b);
int GetRgnBox(HRGN rgn, RECT* rect);
BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom);
// Stock objects belong to the system and need no deletion. The return type is void*, so cast it to
// the kind of handle asked for.
HGDIOBJ GetStockObject(int index);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateBrushIndirect(const LOGBRUSH* lb);
// Select the object out of every DC first. A brush or region handed over to the system must not be
// deleted here.
BOOL DeleteObject(HGDIOBJ obj);
DWORD GetObjectType(HGDIOBJ obj);
// Leaves out the right and bottom edges, in line with the other half-open rectangles.
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
int FillRgn(HDC hdc, HRGN rgn, HBRUSH brush);
int GetClipBox(HDC hdc, RECT* rect);
// Returns 1 when a clip region was copied into `rgn`, 0 when the DC has none and -1 on failure.
// Unlike most calls here, zero isn't an error.
int GetClipRgn(HDC hdc, HRGN rgn);
BOOL GetDCOrgEx(HDC hdc, POINT* origin);

// ---- input: focus, activation, capture, keyboard, mouse -------------------------------------------------
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
// Sends mouse input to this window even outside its bounds until ReleaseCapture. The capture can
// also be lost to another window, so drag code has to handle that ending too.
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();
BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme);
// Waits until the button is released or the pointer leaves a small area around `pt`; TRUE means a
// drag began.
BOOL DragDetect(HWND hwnd, POINT pt);
UINT GetDoubleClickTime();
BOOL SetDoubleClickTime(UINT ms);

// The high bit says the key is down and the low bit that it is toggled on. SHORT is signed, so a
// negative result means pressed.
SHORT GetKeyState(int vk);
// Reads the state at this moment, while GetKeyState gives it as of the message being handled.
SHORT GetAsyncKeyState(int vk);
// `state` needs room for 256 bytes, one per virtual key, with 0x80 for down and 0x01 for toggled.
BOOL GetKeyboardState(BYTE* state);
BOOL SetKeyboardState(const BYTE* state);
UINT MapVirtualKey(UINT code, UINT mapType);
// The low byte is the virtual key and the high byte the modifiers needed, with 1 for Shift, 2 for
// Control and 4 for Alt. A result of -1 means that no key produces the character.
SHORT VkKeyScan(char ch);
// Like VkKeyScan for any character of the active layout (a Unicode code point).
SHORT VkKeyScanExW(uint32_t ch, HKL layout);
// Returns the number of UTF-16 units written, 0 for none and a negative value for a dead key,
// which can influence the next translation.
int ToUnicode(UINT vk, UINT scanCode, const BYTE* keyState, char16_t* buffer, int bufferSize, UINT flags);
HKL GetKeyboardLayout(DWORD threadId);
HKL ActivateKeyboardLayout(HKL layout, UINT flags);
HKL LoadKeyboardLayout(LPCSTR id, UINT flags);
int GetKeyNameText(LONG lParam, LPSTR buffer, int size);

// ---- cursors and the caret -------------------------------------------------------------------------------
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// Changes a counter and doesn't set a state: the cursor shows while the count is at least 0, so
// every hide needs its own show.
int ShowCursor(BOOL show);
BOOL GetCursorPos(POINT* pt);
BOOL SetCursorPos(int x, int y);
BOOL DestroyCursor(HCURSOR cursor);
BOOL ClipCursor(const RECT* rect);
// A thread's queue has one caret, so create it on gaining the focus and destroy it on losing it.
// It starts hidden.
BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height);
BOOL DestroyCaret();
BOOL ShowCaret(HWND hwnd);
// Hiding adds up: after two calls ShowCaret is needed twice.
BOOL HideCaret(HWND hwnd);
BOOL SetCaretPos(int x, int y);
BOOL GetCaretPos(POINT* pt);
UINT GetCaretBlinkTime();
BOOL SetCaretBlinkTime(UINT ms);

// ---- system values --------------------------------------------------------------------------------------
int GetSystemMetrics(int index);
DWORD GetSysColor(int index);
// The brush belongs to the system, so don't delete it.
HBRUSH GetSysColorBrush(int index);
BOOL SetSysColors(int count, const int* indexes, const COLORREF* colors);
// Returns whether the action succeeded; the value itself comes back through pvParam.
BOOL SystemParametersInfo(UINT action, UINT uiParam, LPVOID pvParam, UINT winIni);
HMONITOR MonitorFromPoint(POINT pt, DWORD flags);
HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags);
HMONITOR MonitorFromRect(const RECT* rect, DWORD flags);
// Fails unless cbSize has been set in `info`.
BOOL GetMonitorInfo(HMONITOR monitor, MONITORINFO* info);
BOOL MessageBeep(UINT type);

// ---- clipboard and global memory -------------------------------------------------------------------------
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// Frees the present contents and makes the window that opened the clipboard its owner. Call it
// after OpenClipboard and before placing data.
BOOL EmptyClipboard();
// After success the clipboard owns `data`, and the program must not free or change it.
HANDLE SetClipboardData(UINT format, HANDLE data);
// The handle still belongs to the clipboard. Copy the data before CloseClipboard and don't free
// it.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
// Start with 0 and pass each result to the next call; 0 marks the end of the list.
UINT EnumClipboardFormats(UINT format);
int CountClipboardFormats();
UINT RegisterClipboardFormat(LPCSTR name);
HWND GetClipboardOwner();
HWND GetOpenClipboardWindow();
HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
// Gives the address of the block's bytes. Balance each lock with GlobalUnlock, and don't use the
// address after that.
LPVOID GlobalLock(HGLOBAL mem);
BOOL GlobalUnlock(HGLOBAL mem);
// May be larger than the size asked for, so find the end of a text by its NUL and use this just as
// an upper limit.
size_t GlobalSize(HGLOBAL mem);
// Returns null on success and the handle itself on failure.
HGLOBAL GlobalFree(HGLOBAL mem);

// ---- extensions of this implementation -------------------------------------------------------------------
namespace winapi {

// Called inside the catch block of the boundary where a window procedure, hook or timer callback threw;
// the handler may rethrow with `throw;` to inspect the exception, but must not let it escape.
using ExceptionHandler = void (*)(void* context);
// `context` is handed back to each call of the handler, so it must outlive the installation.
void SetExceptionHandler(ExceptionHandler handler, void* context);

// A window's top-level pixel buffer (0x00RRGGBB per pixel, rows of `stride` pixels) and the offset of the
// window's own top-left corner in it; for the backends and tests.
struct PixelBuffer {
  // The pixel at (x, y) is pixels[y * stride + x]. Red and blue are swapped compared with a
  // COLORREF: RGB(255, 0, 0) is 0x000000FF there but 0x00FF0000 here.
  uint32_t* pixels;
  int width;
  int height;
  // Counted in pixels and not bytes. Step through rows with this value, since it need not equal
  // `width`.
  int stride;
};
// The buffer covers the whole top-level window, so for a child add `windowOrigin`: its pixel (x,
// y) is at row windowOrigin.y + y and column windowOrigin.x + x.
bool GetWindowBuffer(HWND hwnd, PixelBuffer* buffer, POINT* windowOrigin);

// A top-level window's icon at every size it comes in, beside WM_SETICON's two: the window system shows
// the image nearest to what it draws (a title bar, a task list, a window switcher). The window does not
// own the handles (the caller keeps them alive); a count of 0 takes them away.
BOOL SetWindowIconSet(HWND hwnd, const HICON* icons, int count);

// Takes out of the thread's queue the keys, characters, buttons and pointer moves that the user made before
// the top-level window `hwnd` was last hidden: what was typed for a dialog that has closed, and nothing
// typed after it went. Where the window system does not say when input was made (or when the window went),
// every queued one goes. What the window system sent until now is queued first. The number taken.
UINT DiscardInputMadeBeforeHidden(HWND hwnd);

// A read of the clipboard another program holds that was given up on (that program fell silent for longer
// than a read waits: it never answered, or the parts of its answer stopped coming) finds no text, and
// `handler` (null: none) is called: on the GUI thread from its message loop, once the message that read (a
// paste, a menu opened) has been handled, so that the program can tell the user.
void SetForeignClipboardGivenUpHandler(void (*handler)());
// The same for a read that found a text longer than the program takes (it is refused whole, and none is
// found).
void SetForeignClipboardTooLongHandler(void (*handler)());
// The same for a read whose holder switched to another type or format part way through the pieces of its
// text (none of it is taken).
void SetForeignClipboardSwitchedHandler(void (*handler)());

}  // namespace winapi

#include "winapi/WinGdi.h"
#include "winapi/WinText.h"
#include "winapi/WinCtrls.h"

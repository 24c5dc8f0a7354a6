// System values (metrics, the classic colour table, parameters, the monitor), rectangles, the beep,
// cursors, the clipboard and global memory blocks.

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "rtl/ScopeExit.h"
#include "rtl/Utf8.h"
#include "winapi/Messages.h"
#include "winapi/Windows.h"
#include "winapi/detail/ForeignText.h"
#include "winapi/detail/Gdi.h"
#include "winapi/detail/Wm.h"

using namespace winapi::detail;

namespace {

// Holds the process-wide state behind the system calls: colours with their brushes, parameters,
// cursor, beep count, clipboard and live global blocks. ResetSystemValues must run before the
// colours and system brushes are usable. The clipboard owns a list of format and handle pairs; a
// program opens it, empties it, sets data and closes it, and closing tells the backend of a
// change. Reads first go through FetchForeignClipboard, which may replace that list with another
// program's text. The rectangle functions keep no state, and the monitor functions describe a
// single screen at the origin.
const COLORREF kClassicColors[COLOR_COUNT] = {
    RGB(212, 208, 200),  // COLOR_SCROLLBAR
    RGB(58, 110, 165),   // COLOR_BACKGROUND
    RGB(10, 36, 106),    // COLOR_ACTIVECAPTION
    RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
    RGB(212, 208, 200),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(212, 208, 200),  // COLOR_ACTIVEBORDER
    RGB(212, 208, 200),  // COLOR_INACTIVEBORDER
    RGB(128, 128, 128),  // COLOR_APPWORKSPACE
    RGB(10, 36, 106),    // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(212, 208, 200),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(212, 208, 200),  // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(64, 64, 64),     // COLOR_3DDKSHADOW
    RGB(212, 208, 200),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
    RGB(181, 181, 181),  // unused slot
    RGB(0, 0, 128),      // COLOR_HOTLIGHT
    RGB(166, 202, 240),  // COLOR_GRADIENTACTIVECAPTION
    RGB(192, 192, 192),  // COLOR_GRADIENTINACTIVECAPTION
    RGB(10, 36, 106),    // COLOR_MENUHILIGHT
    RGB(212, 208, 200),  // COLOR_MENUBAR
};

// The colours in force, all zero until ResetSystemValues copies the classic table in. Each one has
// a brush of the same index below, and the two must be changed together.
COLORREF gColors[COLOR_COUNT];
Brush* gColorBrushes[COLOR_COUNT] = {};

// The initial values are also the reset state: ResetSystemValues assigns a fresh Params.
struct Params {
  BOOL menuAnimation = TRUE;
  BOOL menuFade = FALSE;
  BOOL comboAnimation = TRUE;
  BOOL dragFullWindows = TRUE;
  BOOL keyboardCues = FALSE;
  BOOL uiEffects = TRUE;
  UINT hoverTime = 400;
  UINT hoverWidth = 4;
  UINT hoverHeight = 4;
  UINT wheelLines = 3;
  int doubleClickWidth = 4;
  int doubleClickHeight = 4;
};
Params gParams;

void DefaultFont(LOGFONT* lf, LONG weight) {
  std::memset(lf, 0, sizeof *lf);
  // A negative height asks for a character height without the internal leading; 11 pixels are
  // about 8 points at 96 dpi.
  lf->lfHeight = -11;
  lf->lfWeight = weight;
  lf->lfCharSet = 1;  // DEFAULT_CHARSET
  std::strcpy(lf->lfFaceName, "Tahoma");
}

NONCLIENTMETRICS DefaultNonClient() {
  NONCLIENTMETRICS m{};
  m.cbSize = sizeof m;
  m.iBorderWidth = 1;
  m.iScrollWidth = 16;
  m.iScrollHeight = 16;
  m.iCaptionWidth = 18;
  m.iCaptionHeight = 18;
  DefaultFont(&m.lfCaptionFont, 700);
  m.iSmCaptionWidth = 12;
  m.iSmCaptionHeight = 15;
  DefaultFont(&m.lfSmCaptionFont, 700);
  m.iMenuWidth = 18;
  m.iMenuHeight = 18;
  DefaultFont(&m.lfMenuFont, 400);
  DefaultFont(&m.lfStatusFont, 400);
  DefaultFont(&m.lfMessageFont, 400);
  return m;
}
// Filled during static initialisation, so metrics such as the caption height do not depend on
// ResetSystemValues having run.
NONCLIENTMETRICS gNonClient = DefaultNonClient();

int gBeeps = 0;
std::mutex gBeepMutex;

// ---- cursors -----------------------------------------------------------------------------------------
struct Cursor : GdiObject {
  Cursor() : GdiObject(0) {}
  uintptr_t id = 0;
};
// stock cursors live as long as the process; the table is never destroyed so they stay reachable
std::map<uintptr_t, Cursor*>& StockCursors() {
  static auto* m = new std::map<uintptr_t, Cursor*>();
  return *m;
}
HCURSOR gCursor = nullptr;
int gShowCursor = 0;

// ---- clipboard ---------------------------------------------------------------------------------------
struct GlobalBlock {
  std::vector<char> bytes;
  int locks = 0;
};
std::mutex gGlobalMutex;
// The blocks now alive. Handles are checked against this set, and the mutex guards the set, not
// the contents of a block.
std::set<GlobalBlock*> gGlobals;

// Looks the address up without reading through it, so a stale or foreign handle gives null instead
// of an access to freed memory.
GlobalBlock* AsGlobal(HGLOBAL h) {
  auto* b = static_cast<GlobalBlock*>(h);
  std::lock_guard<std::mutex> lock(gGlobalMutex);
  return gGlobals.count(b) ? b : nullptr;
}

// The opener is the window that has the clipboard open now; the owner is the one that last emptied
// it and stays known after closing. The handles in data belong to the clipboard and are released
// through FreeClipData.
struct Clipboard {
  bool open = false;
  HWND opener = nullptr;
  HWND owner = nullptr;
  bool changed = false;
  bool fetched = false;    // another program's clipboard was asked for since the clipboard was opened
  uint64_t fetchedIn = 0;  // the user action it was last asked for in (MessageInHand; 0: none)
  bool announcing = false;  // the backend hears of a change of ours (and reads it)
  bool fetching = false;    // another program's clipboard is being read
  std::vector<std::pair<UINT, HANDLE>> data;  // in the order they were set
};
Clipboard gClip;
std::map<std::string, UINT> gClipFormats;

// A bitmap is a drawing object, while other formats are taken to be global blocks. GlobalFree
// hands back a handle it does not know without touching it.
void FreeClipData(UINT format, HANDLE h) {
  if (!h) return;
  if (format == CF_BITMAP)
    DeleteObject(h);
  else
    GlobalFree(h);
}

// The pointer leads into the data vector, so it must not be used after an entry has been added or
// the list cleared.
HANDLE* FindClip(UINT format) {
  for (auto& [f, h] : gClip.data)
    if (f == format) return &h;
  return nullptr;
}

// Copies the bytes into a new block that the caller then owns.
HGLOBAL GlobalFromBytes(const void* p, size_t n) {
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, n);
  std::memcpy(GlobalLock(g), p, n);
  GlobalUnlock(g);
  return g;
}

// The program's word for a read of another program's clipboard given up on (SetForeignClipboardGivenUpHandler),
// for one whose text was longer than the program takes (SetForeignClipboardTooLongHandler), and for one
// whose holder switched type or format part way through its pieces (SetForeignClipboardSwitchedHandler).
void (*gClipboardGivenUpHandler)() = nullptr;
void (*gClipboardTooLongHandler)() = nullptr;
void (*gClipboardSwitchedHandler)() = nullptr;

void TellClipboardGivenUp(HWND, UINT, UINT_PTR id, DWORD) {
  // Timers repeat, so this one is stopped first to make the notice come once. Stopping it before
  // the handler runs also keeps it from firing again while the handler shows a message.
  KillTimer(nullptr, id);
  // Checked again here because the handler may have been removed between setting the timer and its
  // firing.
  if (gClipboardGivenUpHandler) gClipboardGivenUpHandler();
}

void TellClipboardTooLong(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  if (gClipboardTooLongHandler) gClipboardTooLongHandler();
}

void TellClipboardSwitched(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  if (gClipboardSwitchedHandler) gClipboardSwitchedHandler();
}

// Before the clipboard is read: when another program holds the window system's clipboard, what it holds
// now replaces what the program took from it before (text copied there while the program kept the
// keyboard). Once per opening of the clipboard, so that the blocks handed out while it is open stay; and
// once per user action: an editor's paste asks whether there is text, takes it, and has its window paste
// it, which is one transfer from the other program (and one wait for a slow one, or one given up on),
// and one text, not three that may differ. While a long transfer comes in, the windows paint what waits to
// be painted and show the busy cursor; a transfer given up on, a text refused as longer than the program
// takes, or one whose holder switched type or format part way, is told to the program once the action that
// read has been handled (it may show a message then, not in the middle of a paste).
void FetchForeignClipboard() {
  auto* b = winapi::GetBackend();
  // (A window painted while a read waits reads the clipboard as it was: the read is under way.)
  if (!b || gClip.announcing || gClip.fetching || (gClip.open && gClip.fetched)) return;
  // Marked before the read, so that even a read that fails is not repeated until the clipboard is
  // opened anew.
  if (gClip.open) gClip.fetched = true;
  const uint64_t action = winapi::detail::MessageInHand();
  // An action number of 0 means that no action is being handled, and such reads are never taken
  // for repeats.
  if (action != 0 && action == gClip.fetchedIn) return;
  std::string text;
  HCURSOR before = nullptr, busy = nullptr;
  // Handed to the backend to call while it waits. The first call saves the current cursor and
  // shows the busy one; each call then paints what is pending.
  auto meanwhile = [&] {
    if (!busy) {
      busy = LoadCursor(nullptr, IDC_WAIT);
      before = SetCursor(busy);
    }
    RedrawWindow(nullptr, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  };
  gClip.fetching = true;
  winapi::Backend::ForeignClipboard got;
  {
    // Runs however the block is left, an exception included; otherwise a flag left set would block
    // later reads.
    ScopeExit done([&] {
      gClip.fetching = false;
      // The old cursor returns only if the busy one is still showing, so a cursor set by somebody
      // else during the wait is kept.
      if (busy && GetCursor() == busy) SetCursor(before);
    });
    got = b->FetchClipboard(text, meanwhile);
  }
  // Recorded before the result is looked at, so a read that changed nothing also counts as the one
  // read of this action.
  gClip.fetchedIn = action;
  if (got == winapi::Backend::ForeignClipboard::kStands) return;
  // A timer of 0 milliseconds puts the notice off until messages are next handled, after the
  // present action.
  if (got == winapi::Backend::ForeignClipboard::kGivenUp && gClipboardGivenUpHandler)
    SetTimer(nullptr, 0, 0, &TellClipboardGivenUp);
  if (got == winapi::Backend::ForeignClipboard::kTooLong && gClipboardTooLongHandler)
    SetTimer(nullptr, 0, 0, &TellClipboardTooLong);
  if (got == winapi::Backend::ForeignClipboard::kSwitched && gClipboardSwitchedHandler)
    SetTimer(nullptr, 0, 0, &TellClipboardSwitched);
  // From here on the old contents go, even when nothing was taken: a transfer given up on leaves
  // the clipboard empty instead of offering outdated text.
  HWND previous = gClip.owner;
  for (auto& [f, h] : gClip.data) FreeClipData(f, h);
  gClip.data.clear();
  gClip.owner = nullptr;
  if (got == winapi::Backend::ForeignClipboard::kTaken) {
    // The other program's line ends and bytes become the program's text here, where it comes in.
    const std::string ours = winapi::detail::TextFromOtherProgram(text);
    // One byte more than the text, for the terminating zero that readers of CF_TEXT expect.
    gClip.data.emplace_back(CF_TEXT, GlobalFromBytes(ours.c_str(), ours.size() + 1));
  }
  // The former owner hears of its loss only once the list and the owner are up to date, so a
  // handler that looks at the clipboard sees the new state.
  if (previous && IsWindow(previous)) SendMessage(previous, WM_DESTROYCLIPBOARD, 0, 0);
}

}  // namespace

namespace winapi::detail {

// Brushes are made on the first call and merely recoloured on later ones, so brush handles
// obtained earlier remain valid across a reset.
void ResetSystemValues() {
  std::copy(std::begin(kClassicColors), std::end(kClassicColors), gColors);
  for (int i = 0; i < COLOR_COUNT; ++i) {
    if (!gColorBrushes[i]) {
      gColorBrushes[i] = new Brush();
      gColorBrushes[i]->stock = true;
      gColorBrushes[i]->sysColorIndex = i;
      RegisterObject(gColorBrushes[i]);
    }
    gColorBrushes[i]->color = gColors[i];
  }
  gParams = Params{};
  gNonClient = DefaultNonClient();
  SetDoubleClickTime(500);
}

// The data is freed before the state is overwritten, as the list holds the only record of those
// handles. The installed notice handlers are not reset.
void ResetClipboard() {
  for (auto& [f, h] : gClip.data) FreeClipData(f, h);
  gClip = Clipboard{};
}

void ResetCaretAndCursor() {
  ResetCaret();
  gCursor = StockCursor(IDC_ARROW);
  gShowCursor = 0;
}

// The name is a small integer carried in a pointer and serves as the key. Asking twice for one ID
// gives the same handle, which lets cursors be compared by handle, as the clipboard's busy cursor
// is.
HCURSOR StockCursor(LPCSTR id) {
  auto key = reinterpret_cast<uintptr_t>(id);
  auto& stock = StockCursors();
  auto it = stock.find(key);
  // The cast to GdiObject comes first, so that the handle is the address of the base object.
  if (it != stock.end()) return reinterpret_cast<HCURSOR>(static_cast<GdiObject*>(it->second));
  auto* c = new Cursor();
  c->id = key;
  c->stock = true;
  RegisterObject(c);
  stock[key] = c;
  return reinterpret_cast<HCURSOR>(static_cast<GdiObject*>(c));
}

// The count is kept under a mutex, and the kind of beep plays no part in it.
void BeepRecorded(UINT) {
  std::lock_guard<std::mutex> lock(gBeepMutex);
  ++gBeeps;
}
int BeepCounter() {
  std::lock_guard<std::mutex> lock(gBeepMutex);
  return gBeeps;
}
void ResetBeeps() {
  std::lock_guard<std::mutex> lock(gBeepMutex);
  gBeeps = 0;
}

}  // namespace winapi::detail

// ---- rectangles --------------------------------------------------------------------------------------
BOOL SetRect(RECT* r, int left, int top, int right, int bottom) {
  if (!r) return FALSE;
  *r = RECT{left, top, right, bottom};
  return TRUE;
}
BOOL SetRectEmpty(RECT* r) { return SetRect(r, 0, 0, 0, 0); }
BOOL CopyRect(RECT* dst, const RECT* src) {
  if (!dst || !src) return FALSE;
  *dst = *src;
  return TRUE;
}
// A null rectangle counts as empty, and so does one whose edges meet or are reversed.
BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }
BOOL EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
// The left and top edges belong to the rectangle, the right and bottom edges do not, so adjoining
// rectangles never both contain a point.
BOOL PtInRect(const RECT* r, POINT p) {
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
// Moving and growing saturate at the limits of the coordinate type instead of wrapping round.
static LONG SaturatedRectSum(LONG a, int64_t b) {
  // The sum is formed in 64 bits before it is limited: 2147483640 + 100 gives 2147483647.
  return static_cast<LONG>(std::clamp<int64_t>(a + b, INT32_MIN, INT32_MAX));
}
BOOL OffsetRect(RECT* r, int dx, int dy) {
  if (!r) return FALSE;
  *r = RECT{SaturatedRectSum(r->left, dx), SaturatedRectSum(r->top, dy), SaturatedRectSum(r->right, dx),
            SaturatedRectSum(r->bottom, dy)};
  return TRUE;
}
// Negative amounts shrink the rectangle and can turn it inside out, which IsRectEmpty then reports
// as empty. The amounts are widened before negation because the smallest int has no positive
// counterpart.
BOOL InflateRect(RECT* r, int dx, int dy) {
  if (!r) return FALSE;
  *r = RECT{SaturatedRectSum(r->left, -int64_t{dx}), SaturatedRectSum(r->top, -int64_t{dy}),
            SaturatedRectSum(r->right, dx), SaturatedRectSum(r->bottom, dy)};
  return TRUE;
}
BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  // Worked out in a local, so dst may be the same rectangle as a or b.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  // Rectangles that merely touch along an edge do not intersect; the result is then set to zeros,
  // not left as it was.
  if (r.right <= r.left || r.bottom <= r.top) {
    *dst = RECT{0, 0, 0, 0};
    return FALSE;
  }
  *dst = r;
  return TRUE;
}
BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  // An empty rectangle adds nothing, so its coordinates must not stretch the result.
  if (IsRectEmpty(a)) {
    *dst = IsRectEmpty(b) ? RECT{0, 0, 0, 0} : *b;
  } else if (IsRectEmpty(b)) {
    *dst = *a;
  } else {
    *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
  }
  return !IsRectEmpty(dst);
}
// Cuts b from a only when b spans a's full height or width and reaches one of its edges; otherwise
// dst becomes a itself. Example: (0,0,100,50) less (60,0,120,50) overlaps in (60,0,100,50), which
// shares the top, bottom and right edges, so (0,0,60,50) remains.
BOOL SubtractRect(RECT* dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  RECT r = *a, i;
  if (IntersectRect(&i, a, b)) {
    // only a subtraction that leaves a rectangle changes the result
    if (i.top == r.top && i.bottom == r.bottom) {
      // When b covers all of a, this moves the left edge onto the right one; the result is empty
      // and the function returns FALSE.
      if (i.left == r.left) r.left = i.right;
      else if (i.right == r.right) r.right = i.left;
    } else if (i.left == r.left && i.right == r.right) {
      if (i.top == r.top) r.top = i.bottom;
      else if (i.bottom == r.bottom) r.bottom = i.top;
    }
  }
  *dst = r;
  return !IsRectEmpty(dst);
}

// ---- metrics, colours, parameters --------------------------------------------------------------------
int GetSystemMetrics(int index) {
  int sw = ScreenWidth(), sh = ScreenHeight();
  RECT work = WorkArea();
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN: return sw;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN: return sh;
    // The virtual screen is just the one screen, so it starts at 0, 0 and has the same size.
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN: return 0;
    // These six share one value, so a new iScrollWidth set through SPI_SETNONCLIENTMETRICS changes
    // the thickness, arrows and fixed thumb of scroll bars together.
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return gNonClient.iScrollWidth;
    // One pixel is added to the stored height: the default of 18 gives 19. The menu and small
    // caption heights follow the same rule.
    case SM_CYCAPTION: return gNonClient.iCaptionHeight + 1;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CYMENU: return gNonClient.iMenuHeight + 1;
    case SM_CXFULLSCREEN: return work.right - work.left;
    // The work area less one caption, so it follows changes of both.
    case SM_CYFULLSCREEN: return work.bottom - work.top - GetSystemMetrics(SM_CYCAPTION);
    case SM_MOUSEPRESENT:
    case SM_MOUSEWHEELPRESENT:
    case SM_CMONITORS:
    case SM_SAMEDISPLAYFORMAT: return 1;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_CXMIN:
    case SM_CXMINTRACK: return 112;
    case SM_CYMIN:
    case SM_CYMINTRACK: return 27;
    case SM_CXSIZE: return gNonClient.iCaptionWidth;
    case SM_CYSIZE: return gNonClient.iCaptionHeight;
    case SM_CXDOUBLECLK: return gParams.doubleClickWidth;
    case SM_CYDOUBLECLK: return gParams.doubleClickHeight;
    case SM_CXICONSPACING:
    case SM_CYICONSPACING: return 75;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXMINSPACING: return 160;
    case SM_CYMINSPACING: return 24;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYSMCAPTION: return gNonClient.iSmCaptionHeight + 1;
    case SM_CXSMSIZE: return gNonClient.iSmCaptionWidth;
    case SM_CYSMSIZE: return gNonClient.iSmCaptionHeight;
    case SM_CXMENUSIZE: return gNonClient.iMenuWidth;
    case SM_CYMENUSIZE: return gNonClient.iMenuHeight;
    case SM_CXMINIMIZED: return 160;
    case SM_CYMINIMIZED: return 24;
    case SM_CXMAXTRACK: return sw + 12;
    case SM_CYMAXTRACK: return sh + 12;
    case SM_CXMAXIMIZED: return work.right - work.left + 8;
    case SM_CYMAXIMIZED: return work.bottom - work.top + 8;
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK: return 13;
    case SM_CXFOCUSBORDER:
    case SM_CYFOCUSBORDER: return 1;
    // An unknown index gives 0, which a caller cannot tell from a metric that really is 0.
    default: return 0;
  }
}

DWORD GetSysColor(int index) {
  // An index outside the table gives 0, the same value as black.
  if (index < 0 || index >= COLOR_COUNT) return 0;
  return gColors[index];
}

// The brush is shared by its callers and changes colour with the system colour. The result is null
// for a bad index, and before the first ResetSystemValues.
HBRUSH GetSysColorBrush(int index) {
  if (index < 0 || index >= COLOR_COUNT || !gColorBrushes[index]) return nullptr;
  return reinterpret_cast<HBRUSH>(static_cast<GdiObject*>(gColorBrushes[index]));
}

BOOL SetSysColors(int count, const int* indexes, const COLORREF* colors) {
  if (count <= 0 || !indexes || !colors) return FALSE;
  for (int i = 0; i < count; ++i) {
    int k = indexes[i];
    // A bad index is skipped and the remaining pairs still take effect.
    if (k < 0 || k >= COLOR_COUNT) continue;
    gColors[k] = colors[i] & 0x00FFFFFF;
    // Recolouring the existing brush makes handles given out earlier paint in the new colour.
    if (gColorBrushes[k]) gColorBrushes[k]->color = gColors[k];
  }
  // Windows are told before they are redrawn, so they can refresh colours they have stored before
  // painting with them.
  BroadcastSend(WM_SYSCOLORCHANGE, 0, 0);
  RedrawAll();
  return TRUE;
}

// Queries return straight from the switch; changes store their value, set changed and go on to the
// broadcast at the end. An action not listed returns FALSE.
BOOL SystemParametersInfo(UINT action, UINT uiParam, LPVOID pv, UINT winIni) {
  // Queries write through pv, so a null pointer makes them fail.
  auto getBool = [&](BOOL v) {
    if (!pv) return FALSE;
    *static_cast<BOOL*>(pv) = v;
    return TRUE;
  };
  auto getUint = [&](UINT v) {
    if (!pv) return FALSE;
    *static_cast<UINT*>(pv) = v;
    return TRUE;
  };
  BOOL ok = TRUE;
  bool changed = false;
  switch (action) {
    case SPI_GETWORKAREA:
      if (!pv) return FALSE;
      *static_cast<RECT*>(pv) = WorkArea();
      return TRUE;
    case SPI_SETWORKAREA:
      // A null pointer restores the work area to the whole screen.
      SetWorkAreaRect(pv ? *static_cast<RECT*>(pv) : RECT{0, 0, ScreenWidth(), ScreenHeight()});
      changed = true;
      break;
    case SPI_GETNONCLIENTMETRICS:
      if (!pv) return FALSE;
      *static_cast<NONCLIENTMETRICS*>(pv) = gNonClient;
      return TRUE;
    case SPI_SETNONCLIENTMETRICS:
      if (!pv) return FALSE;
      // The whole structure is replaced, so a caller wanting to change one field should first read
      // the current values and alter those.
      gNonClient = *static_cast<NONCLIENTMETRICS*>(pv);
      changed = true;
      break;
    case SPI_GETICONTITLELOGFONT:
      if (!pv) return FALSE;
      DefaultFont(static_cast<LOGFONT*>(pv), 400);
      return TRUE;
    case SPI_GETMENUANIMATION: return getBool(gParams.menuAnimation);
    // For this switch and several below, the value is carried in the pointer argument itself and
    // pv is not read through; others, such as SPI_SETDRAGFULLWINDOWS, take it from uiParam.
    case SPI_SETMENUANIMATION: gParams.menuAnimation = static_cast<BOOL>(reinterpret_cast<uintptr_t>(pv)); changed = true; break;
    case SPI_GETMENUFADE: return getBool(gParams.menuFade);
    case SPI_SETMENUFADE: gParams.menuFade = static_cast<BOOL>(reinterpret_cast<uintptr_t>(pv)); changed = true; break;
    case SPI_GETCOMBOBOXANIMATION: return getBool(gParams.comboAnimation);
    case SPI_SETCOMBOBOXANIMATION: gParams.comboAnimation = static_cast<BOOL>(reinterpret_cast<uintptr_t>(pv)); changed = true; break;
    case SPI_GETDRAGFULLWINDOWS: return getBool(gParams.dragFullWindows);
    case SPI_SETDRAGFULLWINDOWS: gParams.dragFullWindows = static_cast<BOOL>(uiParam); changed = true; break;
    case SPI_GETKEYBOARDCUES: return getBool(gParams.keyboardCues);
    case SPI_SETKEYBOARDCUES: gParams.keyboardCues = static_cast<BOOL>(reinterpret_cast<uintptr_t>(pv)); changed = true; break;
    case SPI_GETUIEFFECTS: return getBool(gParams.uiEffects);
    case SPI_SETUIEFFECTS: gParams.uiEffects = static_cast<BOOL>(reinterpret_cast<uintptr_t>(pv)); changed = true; break;
    case SPI_GETMOUSEHOVERTIME: return getUint(gParams.hoverTime);
    case SPI_SETMOUSEHOVERTIME: gParams.hoverTime = uiParam; changed = true; break;
    case SPI_GETMOUSEHOVERWIDTH: return getUint(gParams.hoverWidth);
    case SPI_SETMOUSEHOVERWIDTH: gParams.hoverWidth = uiParam; changed = true; break;
    case SPI_GETMOUSEHOVERHEIGHT: return getUint(gParams.hoverHeight);
    case SPI_SETMOUSEHOVERHEIGHT: gParams.hoverHeight = uiParam; changed = true; break;
    case SPI_GETWHEELSCROLLLINES: return getUint(gParams.wheelLines);
    case SPI_SETWHEELSCROLLLINES: gParams.wheelLines = uiParam; changed = true; break;
    case SPI_SETDOUBLECLKWIDTH: gParams.doubleClickWidth = static_cast<int>(uiParam); changed = true; break;
    case SPI_SETDOUBLECLKHEIGHT: gParams.doubleClickHeight = static_cast<int>(uiParam); changed = true; break;
    case SPI_SETDOUBLECLICKTIME: SetDoubleClickTime(uiParam); changed = true; break;
    // From here to the high contrast case the answers are fixed and have no matching change
    // action.
    case SPI_GETMENUSHOWDELAY: return getUint(400);
    case SPI_GETKEYBOARDDELAY: return getUint(1);
    case SPI_GETKEYBOARDSPEED: return getUint(31);
    case SPI_GETCARETWIDTH: return getUint(1);
    case SPI_GETFOCUSBORDERWIDTH:
    case SPI_GETFOCUSBORDERHEIGHT: return getUint(1);
    case SPI_GETBEEP:
    case SPI_GETHOTTRACKING:
    case SPI_GETGRADIENTCAPTIONS:
    case SPI_GETLISTBOXSMOOTHSCROLLING:
    case SPI_GETSELECTIONFADE:
    case SPI_GETTOOLTIPANIMATION:
    case SPI_GETICONTITLEWRAP: return getBool(TRUE);
    case SPI_GETFLATMENU:
    case SPI_GETDROPSHADOW:
    case SPI_GETTOOLTIPFADE:
    case SPI_GETCURSORSHADOW:
    case SPI_GETSCREENREADER:
    case SPI_GETKEYBOARDPREF:
    case SPI_GETMENUDROPALIGNMENT:
    case SPI_GETSNAPTODEFBUTTON:
    case SPI_GETFONTSMOOTHING:
    case SPI_GETACTIVEWINDOWTRACKING: return getBool(FALSE);
    case SPI_GETHIGHCONTRAST:
      if (!pv) return FALSE;
      static_cast<HIGHCONTRAST*>(pv)->dwFlags = 0;
      static_cast<HIGHCONTRAST*>(pv)->lpszDefaultScheme = nullptr;
      return TRUE;
    default: return FALSE;
  }
  // The new value is in force either way; SPIF_SENDCHANGE only decides whether windows hear of it,
  // with the action as wParam.
  if (changed && (winIni & SPIF_SENDCHANGE)) BroadcastSend(WM_SETTINGCHANGE, action, 0);
  return ok;
}

namespace {
// A made-up handle for the only monitor; it is compared and never read through.
HMONITOR TheMonitor() { return reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(1)); }
}  // namespace

HMONITOR MonitorFromPoint(POINT pt, DWORD flags) {
  bool inside = pt.x >= 0 && pt.y >= 0 && pt.x < ScreenWidth() && pt.y < ScreenHeight();
  // With a single monitor, the nearest and the primary one are the same, so only
  // MONITOR_DEFAULTTONULL can give null.
  return inside || flags != MONITOR_DEFAULTTONULL ? TheMonitor() : nullptr;
}

HMONITOR MonitorFromRect(const RECT* r, DWORD flags) {
  if (!r) return nullptr;
  // The edges are exclusive: a rectangle whose right edge is at 0 lies wholly off the screen.
  bool overlaps = r->right > 0 && r->bottom > 0 && r->left < ScreenWidth() && r->top < ScreenHeight();
  return overlaps || flags != MONITOR_DEFAULTTONULL ? TheMonitor() : nullptr;
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
  RECT r;
  // A window without a rectangle is treated like one off the screen.
  if (!GetWindowRect(hwnd, &r)) return flags == MONITOR_DEFAULTTONULL ? nullptr : TheMonitor();
  return MonitorFromRect(&r, flags);
}

BOOL GetMonitorInfo(HMONITOR monitor, MONITORINFO* info) {
  if (monitor != TheMonitor() || !info) return FALSE;
  info->rcMonitor = RECT{0, 0, ScreenWidth(), ScreenHeight()};
  info->rcWork = WorkArea();
  info->dwFlags = MONITORINFOF_PRIMARY;
  return TRUE;
}

BOOL MessageBeep(UINT type) {
  // Counted first, so the count also rises when no backend is there to sound it.
  BeepRecorded(type);
  if (auto* b = winapi::GetBackend()) b->Beep(type);
  return TRUE;
}

// ---- cursors -----------------------------------------------------------------------------------------
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) {
  if (instance || reinterpret_cast<uintptr_t>(name) >= 0x10000) return nullptr;  // resource cursors: drawing layer
  return StockCursor(name);
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old = gCursor;
  // The backend hears of real changes only, so setting the same cursor again costs nothing.
  if (cursor != gCursor) {
    gCursor = cursor;
    if (auto* b = winapi::GetBackend()) b->CursorChanged(cursor);
  }
  return old;
}

HCURSOR GetCursor() { return gCursor; }
// Only the counter moves here, and the new count is returned.
int ShowCursor(BOOL show) { return show ? ++gShowCursor : --gShowCursor; }

BOOL GetCursorPos(POINT* pt) {
  if (!pt) return FALSE;
  *pt = CursorPos();
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  // The move is injected as mouse input instead of a stored position being overwritten.
  InjectMouseMove(x, y);
  return TRUE;
}

// Reports whether the handle is known and frees nothing; stock cursors are shared and must outlive
// their users.
BOOL DestroyCursor(HCURSOR cursor) { return FindObject(cursor, 0) ? TRUE : FALSE; }
BOOL ClipCursor(const RECT*) { return TRUE; }

// ---- global memory -----------------------------------------------------------------------------------
HGLOBAL GlobalAlloc(UINT, size_t bytes) {
  auto* b = new GlobalBlock();
  // The block starts zeroed whatever flags were passed.
  b->bytes.assign(bytes, 0);
  std::lock_guard<std::mutex> lock(gGlobalMutex);
  gGlobals.insert(b);
  return b;
}

LPVOID GlobalLock(HGLOBAL mem) {
  GlobalBlock* b = AsGlobal(mem);
  if (!b) return nullptr;
  ++b->locks;
  // An empty vector may have no data pointer, and null would look like a failed lock. The block's
  // own address stands in; as the size is 0, nothing may be read or written through it.
  return b->bytes.empty() ? static_cast<void*>(b) : b->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL mem) {
  GlobalBlock* b = AsGlobal(mem);
  if (!b || b->locks == 0) return FALSE;
  // TRUE means that the block is still locked, so the last unlock returns FALSE, just as a bad
  // handle does.
  return --b->locks > 0;
}

size_t GlobalSize(HGLOBAL mem) {
  GlobalBlock* b = AsGlobal(mem);
  return b ? b->bytes.size() : 0;
}

// Null means success; an unknown handle comes back unchanged. The lock count is not consulted, so
// a locked block is freed too.
HGLOBAL GlobalFree(HGLOBAL mem) {
  GlobalBlock* b = AsGlobal(mem);
  if (!b) return mem;
  {
    std::lock_guard<std::mutex> lock(gGlobalMutex);
    // Taken out of the set before deletion, so a lookup cannot find a block that is already gone.
    gGlobals.erase(b);
  }
  delete b;
  return nullptr;
}

// ---- clipboard ---------------------------------------------------------------------------------------
BOOL OpenClipboard(HWND owner) {
  // Opening does not nest: a second attempt fails even for the window that has it open, until
  // CloseClipboard.
  if (gClip.open) return FALSE;
  gClip.open = true;
  gClip.opener = owner;
  gClip.changed = false;
  gClip.fetched = false;
  return TRUE;
}

BOOL CloseClipboard() {
  if (!gClip.open) return FALSE;
  gClip.open = false;
  gClip.opener = nullptr;
  // The backend is told once per closing, however many formats were set, and not at all after mere
  // reading.
  if (gClip.changed) {
    gClip.changed = false;
    if (auto* b = winapi::GetBackend()) {
      // The backend reads the clipboard during this call; the flag stops that read from asking the
      // same backend for another program's contents.
      gClip.announcing = true;
      b->ClipboardChanged();
      gClip.announcing = false;
    }
  }
  return TRUE;
}

BOOL EmptyClipboard() {
  if (!gClip.open) return FALSE;
  HWND previous = gClip.owner;
  // The former owner is told while its data is still there. The window emptying its own clipboard
  // gets no message.
  if (previous && previous != gClip.opener && IsWindow(previous)) SendMessage(previous, WM_DESTROYCLIPBOARD, 0, 0);
  for (auto& [f, h] : gClip.data) FreeClipData(f, h);
  gClip.data.clear();
  gClip.owner = gClip.opener;
  gClip.changed = true;
  return TRUE;
}

// On success the clipboard takes over the handle, and the caller must not free it. On failure the
// result is null and the handle stays the caller's.
HANDLE SetClipboardData(UINT format, HANDLE data) {
  if (!gClip.open || !data) return nullptr;
  if (HANDLE* h = FindClip(format)) {
    // Setting the same handle again must not free it, or the entry would point to a dead block.
    if (*h != data) FreeClipData(format, *h);
    *h = data;
  } else {
    gClip.data.emplace_back(format, data);
  }
  gClip.changed = true;
  return data;
}

// The handle returned still belongs to the clipboard and must not be freed by the caller.
HANDLE GetClipboardData(UINT format) {
  if (!gClip.open) return nullptr;
  FetchForeignClipboard();
  if (HANDLE* h = FindClip(format)) return *h;
  // the two text formats stand in for each other
  if (format == CF_UNICODETEXT) {
    if (HANDLE* t = FindClip(CF_TEXT)) {
      auto* p = static_cast<const char*>(GlobalLock(*t));
      size_t n = GlobalSize(*t);
      // The search for the end stops at the block's size, so text without a terminating zero is
      // not read past its block.
      size_t len = p ? strnlen(p, n) : 0;
      std::u16string w = Utf8ToUtf16(String(p ? p : "", len));
      GlobalUnlock(*t);
      // The zero becomes part of the string, so that size() counts it: "ab" makes 3 units, 6
      // bytes.
      w.push_back(0);
      HGLOBAL g = GlobalFromBytes(w.data(), w.size() * sizeof(char16_t));
      // The converted text is kept, so the next request gets the same handle and it is freed with
      // the rest. changed is left alone, because the contents are not new.
      gClip.data.emplace_back(CF_UNICODETEXT, g);
      return g;
    }
  } else if (format == CF_TEXT) {
    if (HANDLE* u = FindClip(CF_UNICODETEXT)) {
      auto* p = static_cast<const char16_t*>(GlobalLock(*u));
      std::string s = p ? Utf16ToUtf8(WideString(p)) : std::string();
      GlobalUnlock(*u);
      HGLOBAL g = GlobalFromBytes(s.c_str(), s.size() + 1);
      gClip.data.emplace_back(CF_TEXT, g);
      return g;
    }
  }
  return nullptr;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  // Works without opening the clipboard; the check by user action then keeps repeated questions
  // from fetching again.
  FetchForeignClipboard();
  if (FindClip(format)) return TRUE;
  // Either text format will do, because GetClipboardData converts one into the other on demand.
  if (format == CF_TEXT || format == CF_UNICODETEXT) return FindClip(CF_TEXT) || FindClip(CF_UNICODETEXT);
  return FALSE;
}

UINT EnumClipboardFormats(UINT format) {
  if (!gClip.open) return 0;
  // Fetched only at the start of a walk, as a list replaced half way could lack the format the
  // caller continues from.
  if (format == 0) FetchForeignClipboard();
  bool next = format == 0;
  // The format after the given one is returned, in the order they were set. A text format that
  // could be converted is not listed until it has been. The last format and an unknown one both
  // give 0.
  for (auto& [f, h] : gClip.data) {
    if (next) return f;
    if (f == format) next = true;
  }
  return 0;
}

int CountClipboardFormats() {
  FetchForeignClipboard();
  return static_cast<int>(gClip.data.size());
}

UINT RegisterClipboardFormat(LPCSTR name) {
  if (!name || !*name) return 0;
  return RegisterWindowMessage(name);  // the two share one atom space
}

// The owner may have been destroyed since it emptied the clipboard, so a dead window is reported
// as none.
HWND GetClipboardOwner() { return IsWindow(gClip.owner) ? gClip.owner : nullptr; }
HWND GetOpenClipboardWindow() { return gClip.open ? gClip.opener : nullptr; }

// Passing null turns the notice off: no timer is set for it, and one already waiting finds no
// handler.
void winapi::SetForeignClipboardGivenUpHandler(void (*handler)()) { gClipboardGivenUpHandler = handler; }
void winapi::SetForeignClipboardTooLongHandler(void (*handler)()) { gClipboardTooLongHandler = handler; }
void winapi::SetForeignClipboardSwitchedHandler(void (*handler)()) { gClipboardSwitchedHandler = handler; }

// The headless backend: a memory screen, a manual clock, input from the test driver, PNG capture.

#include "winapi/Headless.h"

#include <png.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "rtl/Clock.h"
#include "rtl/Utf8.h"
#include "winapi/Backend.h"
#include "winapi/DragDrop.h"
#include "winapi/Messages.h"
#include "winapi/WinCtrls.h"
#include "winapi/detail/DragDrop.h"
#include "winapi/detail/Gdi.h"
#include "winapi/detail/Wm.h"

using namespace winapi::detail;

namespace {

// Stands in for a display in tests. WaitEvents either runs a queued step or sleeps until Wake;
// FrameOf plays a window manager; the Foreign members play other programs' windows during our
// drags and log what those windows are sent. The single instance gBackend outlives each test, and
// the functions in namespace headless read and set its public members directly, so Init has to
// clear whatever a test may leave in them.
class HeadlessBackend : public winapi::Backend {
public:
  // A zero timeout is a poll and never consumes a step; threads other than the GUI thread never
  // run one either.
  void WaitEvents(DWORD timeoutMs) override {
    // The GUI thread would block: a scripted step answers the dialog instead.
    if (timeoutMs != 0 && std::this_thread::get_id() == guiThread_ && !steps_.empty()) {
      // The step is moved out and popped before it runs, because it may queue or clear steps
      // itself, or open another modal loop that comes back here for the next one.
      std::function<void()> step = std::move(steps_.front());
      steps_.pop_front();
      step();
      // woken_ is left as it is, so a wake raised while the step ran still ends the next real wait
      // at once.
      return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (timeoutMs == INFINITE && std::this_thread::get_id() == guiThread_) {
      // A test that opens a dialog without queuing its answer would hang here: say so once.
      if (!cv_.wait_for(lock, std::chrono::seconds(20), [this] { return woken_; })) {
        // The report calls into the window manager, so the mutex is released first: std::mutex is
        // not recursive, and a call that reached Wake on this thread would deadlock.
        lock.unlock();
        ReportStuck();
        lock.lock();
        // The predicate is tested before sleeping, so a wake that arrived during the report is not
        // lost.
        cv_.wait(lock, [this] { return woken_; });
      }
    } else if (timeoutMs == INFINITE)
      cv_.wait(lock, [this] { return woken_; });
    else
      cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return woken_; });
    // Cleared under the lock after every sleep, timed out or not. Several wakes before one wait
    // therefore count as one.
    woken_ = false;
  }
  void Wake() override {
    {
      // The flag changes under the mutex so that a waiter cannot test it, find it false and then
      // go to sleep past the notification.
      std::lock_guard<std::mutex> lock(mutex_);
      woken_ = true;
    }
    cv_.notify_all();
  }
  void CursorChanged(HCURSOR c) override { cursor_ = c; }
  HCURSOR cursor_ = nullptr;

  // A window manager's frame around the windows with a caption and those that are neither popups nor tool
  // windows (the windows an X11 window manager frames).
  bool framing_ = false;
  // Width of the frame on each side, not a rectangle on the screen; read only while framing_ is
  // set.
  RECT frame_{};
  NativeFrame FrameOf(HWND, DWORD style, DWORD ex) override {
    NativeFrame f;
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared: a window
    // with a plain border alone has no caption.
    const bool captioned = (style & WS_CAPTION) == WS_CAPTION;
    // A caption wins over the other styles: a popup with a caption is framed, while a bare popup
    // or a tool window without a caption gets the default, unframed answer.
    if (!framing_ || (!captioned && ((style & WS_POPUP) || (ex & WS_EX_TOOLWINDOW)))) return f;
    f.framed = f.known = true;
    f.left = frame_.left;
    f.top = frame_.top;
    f.right = frame_.right;
    f.bottom = frame_.bottom;
    return f;
  }

  // Other programs' windows that take drops, in the order added (the last is the topmost), and what
  // they were sent.
  struct Foreign {
    RECT rect;
    // In the window's order of preference; Taken returns the first one that the drag offers.
    std::vector<std::string> formats;
    DWORD action;
  };
  // A window's id is its index plus one, which leaves 0 to mean no window. Entries are only
  // appended until Init clears them all, so ids stay valid during a test.
  std::vector<Foreign> foreign_;
  std::vector<std::string> foreignLog_;
  // Out of line: inlined, the copy of a short line into the log trips a false bounds warning of the optimiser.
  [[gnu::noinline]] void NoteForeign(std::string line) { foreignLog_.push_back(std::move(line)); }
  // Id of the window that has been sent XdndEnter and neither XdndLeave nor XdndDrop since; 0 when
  // there is none.
  uint64_t entered_ = 0;

  uint64_t ForeignDropWindowAt(POINT pt) override {
    // Runs from the last entry down to find the topmost window first: with two entries, index 1 is
    // tested first and answers id 2. The test i-- > 0 keeps the unsigned index from wrapping.
    for (size_t i = foreign_.size(); i-- > 0;)
      if (PtInRect(&foreign_[i].rect, pt)) return i + 1;
    return 0;
  }
  DWORD ForeignDragOver(uint64_t window, const IDataObject* data, POINT pt, DWORD keyState, DWORD okEffects) override;
  void ForeignDragLeave(uint64_t window) override;
  DWORD ForeignDrop(uint64_t window, const IDataObject* data) override;
  // The format the window takes of those offered, or empty.
  std::string Taken(const Foreign& f, const IDataObject* data) const {
    for (const std::string& want : f.formats)
      if (data->HasFormat(want)) return want;
    return std::string();
  }
  static void ReportStuck() {
    HWND active = GetActiveWindow();
    char caption[256] = {};
    if (active) GetWindowText(active, caption, sizeof(caption));
    std::fprintf(stderr,
                 "headless: the GUI thread has waited 20 s for input with no WhenIdle step queued; active window "
                 "\"%s\" (an unanswered dialog?)\n",
                 caption);
  }
  std::deque<std::function<void()>> steps_;  // GUI thread only
  // Set by Init to its calling thread. Steps and the 20-second report are tied to it, so a test
  // must run its message loops on the thread that called Init.
  std::thread::id guiThread_;

private:
  // Guards woken_ alone; the steps and the foreign window state are used without it.
  std::mutex mutex_;
  std::condition_variable cv_;
  bool woken_ = false;
};

TTestClock gClock;
HeadlessBackend gBackend;

// Compares the whole value rather than testing bits, so a mask such as copy and move together
// reads "none".
const char* ActionName(DWORD effect) {
  return effect == DROPEFFECT_COPY ? "copy" : effect == DROPEFFECT_MOVE ? "move" : effect == DROPEFFECT_LINK ? "link" : "none";
}

DWORD HeadlessBackend::ForeignDragOver(uint64_t window, const IDataObject* data, POINT pt, DWORD keyState,
                                       DWORD okEffects) {
  if (window == 0 || window > foreign_.size()) return DROPEFFECT_NONE;
  const Foreign& f = foreign_[window - 1];
  if (entered_ != window) {
    // Must come before entered_ changes, since ForeignDragLeave ignores any id other than the
    // entered one. A drag that goes from window 1 straight to window 2 thus logs XdndLeave and
    // then XdndEnter.
    if (entered_) ForeignDragLeave(entered_);
    entered_ = window;
    std::string line = "XdndEnter";
    for (const std::string& format : data->Formats()) line += " " + format;
    NoteForeign(line);
  }
  // The proposed action is logged even when the window goes on to refuse the drag.
  const DWORD suggested = ProposedEffect(keyState, okEffects);
  NoteForeign("XdndPosition " + std::to_string(pt.x) + "," + std::to_string(pt.y) + " " +
                        ActionName(suggested));
  // The status: the window's own action when the source allows it, else the one proposed.
  if (Taken(f, data).empty()) return DROPEFFECT_NONE;
  // A window whose action is move (2) answers move to a drag that allows copy and move (3). If
  // only copy (1) is allowed, 2 & 1 is 0 and the suggested effect is returned.
  return (f.action & okEffects) ? f.action : suggested;
}

void HeadlessBackend::ForeignDragLeave(uint64_t window) {
  if (window != entered_ || !entered_) return;
  NoteForeign("XdndLeave");
  entered_ = 0;
}

DWORD HeadlessBackend::ForeignDrop(uint64_t window, const IDataObject* data) {
  // A drop counts only on the window that ForeignDragOver last entered; any other id is refused
  // without a log entry.
  if (window == 0 || window > foreign_.size() || window != entered_) return DROPEFFECT_NONE;
  // The drop ends the visit whether or not the data can be had, so no XdndLeave follows it.
  entered_ = 0;
  const Foreign& f = foreign_[window - 1];
  NoteForeign("XdndDrop");
  const std::string format = Taken(f, data);
  std::string bytes;
  // GetData is asked only when a format was found. A failure logs XdndDrop and "XdndFinished
  // none"; a success has the data line in between and ends with the window's action.
  if (format.empty() || !data->GetData(format, bytes)) {
    NoteForeign("XdndFinished none");
    return DROPEFFECT_NONE;
  }
  NoteForeign("data " + format + " " + bytes);
  char finished[64];
  std::snprintf(finished, sizeof finished, "XdndFinished %s", ActionName(f.action));
  NoteForeign(finished);
  return f.action;
}

// Composes the screen from the desktop's buffer and the buffers of the visible top-level windows,
// in rows of *w pixels with no padding. Both pointers must be valid.
std::vector<uint32_t> Screen(int* w, int* h) {
  winapi::PixelBuffer desk{};
  POINT o{};
  *w = ScreenWidth();
  *h = ScreenHeight();
  // Filled with zeros, so any part the desktop's buffer does not cover reads as black.
  std::vector<uint32_t> out(static_cast<size_t>(*w) * static_cast<size_t>(*h), 0);
  if (winapi::GetWindowBuffer(nullptr, &desk, &o))
    for (int y = 0; y < std::min(*h, desk.height); ++y)
      for (int x = 0; x < std::min(*w, desk.width); ++x)
        out[static_cast<size_t>(y) * *w + x] = desk.pixels[static_cast<size_t>(y) * desk.stride + x];
  Window* d = Desktop();
  // Goes through the children backwards, so the first child is painted last and ends up on top.
  for (auto it = d->children.rbegin(); it != d->children.rend(); ++it) {
    Window* t = *it;
    if (!(t->style & WS_VISIBLE) || t->pixels.empty()) continue;
    Region* shape = AsRegion(t->windowRgn);
    for (int y = 0; y < t->bufHeight; ++y) {
      // Window rows become screen rows and those off the screen are skipped: with rect.top at -10,
      // row 10 is the first one drawn, at screen row 0.
      int sy = t->rect.top + y;
      if (sy < 0 || sy >= *h) continue;
      for (int x = 0; x < t->bufWidth; ++x) {
        int sx = t->rect.left + x;
        if (sx < 0 || sx >= *w) continue;
        // The region is in the window's own coordinates, hence x and y rather than sx and sy.
        // Without a region the whole rectangle is copied.
        if (shape && !pixman_region32_contains_point(&shape->rgn, x, y, nullptr)) continue;
        out[static_cast<size_t>(sy) * *w + sx] = t->pixels[static_cast<size_t>(y) * t->bufWidth + x];
      }
    }
  }
  return out;
}

// The stride counts pixels, not bytes, and may exceed w, so a part of a larger buffer can be
// written without copying it out.
bool WritePng(const char* path, const uint32_t* px, int w, int h, int stride) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    if (png) png_destroy_write_struct(&png, nullptr);
    std::fclose(f);
    return false;
  }
  // Built before setjmp so that an error jump out of libpng does not skip its destructor.
  std::vector<png_byte> row(static_cast<size_t>(w) * 3);
  // With no error callback given, libpng reports a failure by jumping back here with a nonzero
  // result. The handles are freed, but a partly written file stays on disk.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // The top byte is dropped: 0x00112233 is written as the bytes 11, 22, 33 in hexadecimal.
      uint32_t p = px[static_cast<size_t>(y) * stride + x];
      row[static_cast<size_t>(x) * 3] = static_cast<png_byte>((p >> 16) & 0xFF);
      row[static_cast<size_t>(x) * 3 + 1] = static_cast<png_byte>((p >> 8) & 0xFF);
      row[static_cast<size_t>(x) * 3 + 2] = static_cast<png_byte>(p & 0xFF);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes the buffered data, so a write that fails only then, as on a full disk, still
  // makes the result false.
  return std::fclose(f) == 0;
}

}  // namespace

namespace headless {

void Init(int width, int height) {
  SetClock(&gClock);
  // Each test starts at the same tick, so times read from Now() are repeatable between runs.
  gClock.SetTickCount(1000000);
  ResetSystemValues();
  ResetClipboard();
  ResetKeyboardLayout();
  ResetBeeps();
  winapi::SetExceptionHandler(nullptr, nullptr);
  gBackend.steps_.clear();
  gBackend.foreign_.clear();
  gBackend.foreignLog_.clear();
  gBackend.entered_ = 0;
  gBackend.framing_ = false;
  gBackend.guiThread_ = std::this_thread::get_id();
  winapi::SetBackend(&gBackend, width, height);
  winapi::InstallMainLoopServices(true);
  ResetCaretAndCursor();
  gBackend.cursor_ = GetCursor();
}

// Undoes Init's installations in reverse: the main loop services, then the backend, then the
// clock.
void Shutdown() {
  gBackend.steps_.clear();
  winapi::InstallMainLoopServices(false);
  winapi::SetBackend(nullptr, 0, 0);
  SetClock(nullptr);
}

void ResizeScreen(int width, int height) { winapi::detail::ResizeScreen(width, height); }

// Copies the widths, so the caller's RECT need not outlive the call. It only stores them; they
// count when FrameOf is next asked about a window.
void SetWindowManagerFrame(const RECT* frame) {
  gBackend.framing_ = frame != nullptr;
  gBackend.frame_ = frame ? *frame : RECT{};
}

void MouseMove(int x, int y) { InjectMouseMove(x, y); }
void MouseDown(int button) { InjectMouseButton(button, true); }
void MouseUp(int button) { InjectMouseButton(button, false); }
void Click(int x, int y, int button) {
  InjectMouseMove(x, y);
  InjectMouseButton(button, true);
  InjectMouseButton(button, false);
}
void Wheel(int delta, bool horizontal) { InjectWheel(delta, horizontal); }
void SwitchToOtherApplication() { SetActiveWindow(nullptr); }

void KeyDown(int vk) { InjectKey(vk, true); }
void KeyUp(int vk) { InjectKey(vk, false); }
void KeyPress(int vk) {
  InjectKey(vk, true);
  InjectKey(vk, false);
}

void TypeText(const char* utf8) {
  if (!utf8) return;
  // Read as every text is read (an invalid byte types U+FFFD).
  for (char32_t c : Utf8ToCodePoints(utf8)) {
    const auto cp = static_cast<uint32_t>(c);
    // The low byte is the virtual key and bit 0x100 means Shift; -1 means the layout has no key
    // for the character. On a US layout 'A' gives 0x141: key 0x41 with Shift.
    SHORT k = VkKeyScanExW(cp, nullptr);
    if (k == -1) {
      InjectChar(cp);
      continue;
    }
    int vk = k & 0xFF;
    bool shift = (k & 0x100) != 0;
    // The low bit of a key's state is its toggle, while 0x80, tested for Shift below, means held
    // down.
    bool caps = (AsyncKeyState()[VK_CAPITAL] & 0x01) != 0;
    // Caps Lock turns letters around; press Shift only when the result needs it
    bool letter = (vk >= 'A' && vk <= 'Z') || LayoutChar(vk, false, true) != LayoutChar(vk, false, false);
    // With Caps Lock on, 'a' needs Shift and 'A' does not. Keys outside A to Z count as letters
    // when Caps Lock changes their character, as on layouts that put letters on punctuation keys.
    if (letter && caps) shift = !shift;
    // A Shift the test already holds is released around a key that must not have it and pressed
    // again afterwards, so the test's own key state survives the typing.
    bool held = (AsyncKeyState()[VK_SHIFT] & 0x80) != 0;
    if (shift && !held) InjectKey(VK_SHIFT, true);
    if (!shift && held) InjectKey(VK_SHIFT, false);
    InjectKey(vk, true);
    InjectKey(vk, false);
    if (shift && !held) InjectKey(VK_SHIFT, false);
    if (!shift && held) InjectKey(VK_SHIFT, true);
  }
}

bool RunUntilIdle() {
  MSG m;
  bool quit = false;
  int code = 0;
  // The limit lets a test go on when handlers keep posting messages; the function then returns
  // with the queue not empty.
  for (int guard = 0; guard < 1000000; ++guard) {
    // PeekMessage does not wait, so this loop uses up no WhenIdle steps; a modal loop opened by a
    // dispatched message does.
    if (!PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) break;
    if (m.message == WM_QUIT) {
      quit = true;
      code = static_cast<int>(m.wParam);
      break;
    }
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  // Posted only after the loop has ended, with the exit code kept. Calling RunUntilIdle again
  // before the program's own loop takes the message meets it again and returns true.
  if (quit) PostQuitMessage(code);
  return quit;
}

void AdvanceClock(uint32_t ms) {
  TClock& clock = CurrentClock();
  // Only the manual clock can be moved; under any other clock the call just delivers what is
  // pending.
  auto* manual = dynamic_cast<TTestClock*>(&clock);
  if (!manual) {
    RunUntilIdle();
    return;
  }
  // Example: from tick 1000 with ms 250 and a 100 ms timer, the loop stops at 1100 and 1200, finds
  // the next due time 1300 past the target 1250 and leaves the last 50 ms to the code below it.
  uint64_t target = manual->TickCount64() + ms;
  for (;;) {
    // A quit stops the walk from timer to timer, but the clock is still brought to the target
    // below.
    if (RunUntilIdle()) break;
    uint64_t now = manual->TickCount64();
    uint64_t next = NextTimerDue();
    // A timer due exactly at the target does not end the loop, so it still fires.
    if (next > target) break;
    if (next > now) {
      manual->Advance(next - now);
    } else if (!RunUntilIdle() && NextTimerDue() <= manual->TickCount64()) {
      // a timer that keeps falling due must still let the clock move
      manual->Advance(1);
    }
  }
  uint64_t now = manual->TickCount64();
  // The 1 ms steps above can carry the clock past the target; the comparison keeps the unsigned
  // difference from wrapping.
  if (now < target) manual->Advance(target - now);
  RunUntilIdle();
}

uint64_t Now() { return CurrentClock().TickCount64(); }

// Returns 0 for a missing window or a point out of range, which cannot be told from a black pixel.
// Each read of the screen composes it anew, so many reads are costly.
uint32_t Pixel(HWND hwnd, int x, int y) {
  if (!hwnd) {
    int w, h;
    if (x < 0 || y < 0 || x >= ScreenWidth() || y >= ScreenHeight()) return 0;
    std::vector<uint32_t> s = Screen(&w, &h);
    return s[static_cast<size_t>(y) * w + x];
  }
  winapi::PixelBuffer buf{};
  POINT o{};
  Window* win = FindWindowObj(hwnd);
  if (!win || !winapi::GetWindowBuffer(hwnd, &buf, &o)) return 0;
  // The window's offset in the buffer and its client area's offset are both added: with o.x 10 and
  // client.left 3, client x 5 is buffer column 18. Only the buffer's bounds are checked, so points
  // outside the client area read whatever lies there.
  int bx = o.x + win->client.left + x, by = o.y + win->client.top + y;
  if (bx < 0 || by < 0 || bx >= buf.width || by >= buf.height) return 0;
  return buf.pixels[static_cast<size_t>(by) * buf.stride + bx];
}

bool SavePng(HWND hwnd, const char* path) {
  if (!path) return false;
  if (!hwnd) {
    int w, h;
    std::vector<uint32_t> s = Screen(&w, &h);
    return WritePng(path, s.data(), w, h, w);
  }
  winapi::PixelBuffer buf{};
  POINT o{};
  Window* win = FindWindowObj(hwnd);
  if (!win || !winapi::GetWindowBuffer(hwnd, &buf, &o)) return false;
  // The size is cut to what the buffer holds: a window 200 wide at offset 50 in a buffer 220 wide
  // is saved 170 wide.
  int w = std::min(win->Width(), buf.width - o.x), h = std::min(win->Height(), buf.height - o.y);
  if (w <= 0 || h <= 0 || o.x < 0 || o.y < 0) return false;
  return WritePng(path, buf.pixels + static_cast<size_t>(o.y) * buf.stride + o.x, w, h, buf.stride);
}

int BeepCount() { return BeepCounter(); }
HCURSOR CurrentCursor() { return GetCursor(); }

// ---- answering dialogs ------------------------------------------------------------------------------------

void WhenIdle(std::function<void()> step) { gBackend.steps_.push_back(std::move(step)); }
int PendingIdleSteps() { return static_cast<int>(gBackend.steps_.size()); }
void ClearIdleSteps() { gBackend.steps_.clear(); }

namespace {

std::string TextOf(HWND h) {
  int n = GetWindowTextLength(h);
  std::string s(static_cast<size_t>(n) + 1, '\0');
  GetWindowText(h, s.data(), n + 1);
  // Cuts the string at its terminator, since the text copied may be shorter than the length
  // reported.
  s.resize(std::strlen(s.c_str()));
  return s;
}

// "&Да" reads "Да"; "&&" stays one ampersand.
std::string WithoutAccel(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&') {
      // "Save && E&xit" becomes "Save & Exit". A single '&' is dropped, also at the end of the
      // string.
      if (i + 1 < s.size() && s[i + 1] == '&') out += '&', ++i;
      continue;
    }
    out += s[i];
  }
  return out;
}

// The class name must match exactly, case included. Marks are removed from both texts, so a caller
// may pass "&OK" or "OK".
bool Matches(HWND h, const char* className, const char* text) {
  if (className) {
    char cls[256] = {};
    GetClassName(h, cls, sizeof(cls));
    if (std::strcmp(cls, className) != 0) return false;
  }
  return !text || WithoutAccel(TextOf(h)) == WithoutAccel(text);
}

template <class Pred>
HWND FindDescendant(HWND parent, const Pred& pred) {
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    // Skips everything below a hidden window along with it.
    if (!IsWindowVisible(c)) continue;
    if (pred(c)) return c;
    if (HWND d = FindDescendant(c, pred)) return d;
  }
  return nullptr;
}

POINT ToScreen(HWND hwnd, int x, int y) {
  POINT p{x, y};
  ClientToScreen(hwnd, &p);
  return p;
}

}  // namespace

HWND ActiveWindow() { return GetActiveWindow(); }

// The walk starts at the top of the Z order, so the upper of two windows with the same caption is
// found. A null caption finds the topmost visible window.
HWND FindTopLevel(const char* caption) {
  for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
    if (IsWindowVisible(w) && Matches(w, nullptr, caption)) return w;
  return nullptr;
}

HWND FindChild(HWND parent, const char* className, const char* text) {
  if (!parent) return nullptr;
  return FindDescendant(parent, [&](HWND c) { return Matches(c, className, text); });
}

// Uses the same search as FindChild, so a hidden control with this ID is not found.
HWND FindChildById(HWND parent, int id) {
  if (!parent) return nullptr;
  return FindDescendant(parent, [&](HWND c) { return GetDlgCtrlID(c) == id; });
}

void ClickAt(HWND hwnd, int x, int y, int button) {
  POINT p = ToScreen(hwnd, x, y);
  Click(p.x, p.y, button);
}

// Both clicks go to one point and the manual clock does not move between them, so neither distance
// nor time separates them.
void DoubleClickAt(HWND hwnd, int x, int y) {
  POINT p = ToScreen(hwnd, x, y);
  Click(p.x, p.y);
  Click(p.x, p.y);
}

void ClickWindow(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  ClickAt(hwnd, r.right / 2, r.bottom / 2);
}

// Any class matches, so a label with the same text that comes earlier in the search is clicked
// instead. Nothing is queued when the result is false.
bool ClickButton(HWND dialog, const char* caption) {
  HWND b = FindChild(dialog, nullptr, caption);
  if (!b) return false;
  ClickWindow(b);
  return true;
}

void TypeInto(HWND edit, const char* utf8) {
  SetFocus(edit);
  // The selection is sent directly while the keys are queued, so the whole text is already
  // selected when the first key arrives. The new text appears only once messages are dispatched;
  // for an empty or null text, Delete clears the selection.
  SendMessage(edit, EM_SETSEL, 0, -1);
  if (utf8 && *utf8)
    TypeText(utf8);
  else
    KeyPress(VK_DELETE);
}

bool ClickListBoxItem(HWND list, const char* text, bool doubleClick) {
  LRESULT i = SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
  if (i < 0) return false;
  // Scrolls before the rectangle is read, because item rectangles follow the scroll position.
  SendMessage(list, LB_SETTOPINDEX, static_cast<WPARAM>(i), 0);
  RECT r{};
  if (SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r)) == LB_ERR) return false;
  int x = r.left + 4, y = (r.top + r.bottom) / 2;
  if (doubleClick)
    DoubleClickAt(list, x, y);
  else
    ClickAt(list, x, y);
  return true;
}

bool ClickTreeItem(HWND tree, const char* text, bool doubleClick) {
  // Visits only items whose parents are expanded, in display order, and takes the first whose text
  // is equal. An item under a collapsed parent gives false.
  for (auto item = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0)); item;
       item = reinterpret_cast<HTREEITEM>(
           SendMessage(tree, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, reinterpret_cast<LPARAM>(item)))) {
    char buf[1024] = {};
    TVITEM tv{};
    tv.mask = TVIF_TEXT | TVIF_HANDLE;
    tv.hItem = item;
    tv.pszText = buf;
    tv.cchTextMax = sizeof(buf);
    SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&tv));
    if (std::strcmp(buf, text) != 0) continue;
    // Scrolls the item into view first, so that the rectangle read next is where the click must
    // land.
    SendMessage(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
    RECT r{};
    // TVM_GETITEMRECT takes the item handle in the memory of the RECT it then fills, so the handle
    // has to be stored there first. TRUE asks for the text's rectangle alone, which keeps the
    // click off the expand button.
    TreeItemToRect(item, &r);
    if (!SendMessage(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r))) return false;
    int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    if (doubleClick)
      DoubleClickAt(tree, x, y);
    else
      ClickAt(tree, x, y);
    return true;
  }
  return false;
}

bool SelectComboItem(HWND combo, const char* text) {
  LRESULT target = SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
  if (target < 0) return false;
  SetFocus(combo);
  LRESULT current = SendMessage(combo, CB_GETCURSEL, 0, 0);
  // With nothing selected there is no position to count from, so Home goes to the first item
  // before the arrows.
  if (current < 0) {
    KeyPress(VK_HOME);
    current = 0;
  }
  // The keys are only queued, so the position is counted here rather than asked of the combo box:
  // from item 1 to item 4 it queues three Downs.
  for (; current < target; ++current) KeyPress(VK_DOWN);
  for (; current > target; --current) KeyPress(VK_UP);
  return true;
}

// ---- another program in drag and drop ------------------------------------------------------------------------

void AddForeignWindow(RECT screen, std::vector<std::string> formats, DWORD action) {
  gBackend.foreign_.push_back(HeadlessBackend::Foreign{screen, std::move(formats), action});
}

// Returns a copy; the log itself keeps growing until the next Init.
std::vector<std::string> ForeignLog() { return gBackend.foreignLog_; }

void XdndEnter(const std::vector<std::string>& formats) { ExternalDragEnter(formats); }

DWORD XdndPosition(int x, int y, DWORD action) { return ExternalDragPosition(POINT{x, y}, action); }

void XdndLeave() { ExternalDragLeave(); }

DWORD XdndDrop(const std::string& bytes, std::string* convertedFormat) {
  const std::string format = ExternalDragPreferredFormat();
  // Filled in before the refusal below, so a caller sees an empty string when no format was
  // acceptable. In that case ExternalDrop is not called.
  if (convertedFormat) *convertedFormat = format;
  if (format.empty()) return DROPEFFECT_NONE;
  return ExternalDrop(format, bytes);
}

}  // namespace headless

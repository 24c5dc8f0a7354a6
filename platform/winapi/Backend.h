#pragma once
// What the window manager needs from whatever shows its windows (memory in tests, an X server in the
// program). Time comes from the runtime's clock (rtl/Clock.h): GetTickCount and the timers read it, and
// a manual clock never makes the queue sleep. Nothing above winapi uses this header.

#include <cstdint>
#include <functional>
#include <string>

#include "winapi/Windows.h"

class IDataObject;

namespace winapi {

class Backend {
public:
  virtual ~Backend() = default;
  // Turns native events into input (through the functions of winapi/detail/Input.h); called whenever a
  // thread looks at its queue.
  virtual void ProcessEvents() {}
  // Blocks the GUI thread up to `timeoutMs` (INFINITE: no limit) until Wake is called or a native event
  // arrives.
  virtual void WaitEvents(DWORD timeoutMs) = 0;
  // Called from any thread after a message was posted, so that WaitEvents returns.
  virtual void Wake() = 0;
  // A top-level window appeared, moved, changed size, or was hidden or destroyed.
  virtual void TopLevelChanged(HWND hwnd) { (void)hwnd; }
  // Pixels of a top-level window changed inside `rect` (window coordinates).
  virtual void TopLevelPainted(HWND hwnd, const RECT& rect) {
    (void)hwnd;
    (void)rect;
  }
  // Whether the window system frames top-level windows of this style itself (then their caption, borders
  // and caption buttons are its own: the window's frame is neither painted nor shown by us), and, when
  // known, how far its frame reaches around the part of the window it shows. `hwnd` is null when only the
  // style is known (a frame worked out before the window exists).
  struct NativeFrame {
    bool framed = false;
    bool known = false;  // false: not reported yet (the window manager uses the platform's metrics)
    int left = 0, top = 0, right = 0, bottom = 0;
  };
  virtual NativeFrame FrameOf(HWND hwnd, DWORD style, DWORD exStyle) {
    (void)hwnd, (void)style, (void)exStyle;
    return {};
  }
  // A top-level window was given another icon (WM_SETICON).
  virtual void IconChanged(HWND hwnd) { (void)hwnd; }
  virtual void CursorChanged(HCURSOR cursor) { (void)cursor; }
  virtual void Beep(UINT type) { (void)type; }
  // The clipboard's content changed (after CloseClipboard).
  virtual void ClipboardChanged() {}
  // The clipboard is about to be read (its formats asked, or its data). When another program holds the
  // window system's clipboard, the backend asks it for its text now and waits for the answer as long as
  // that program keeps sending it (each part within a bounded silence): kTaken with `text` set (UTF-8 as
  // that program gave it, its line ends and any bytes; the window layer makes it the program's text), or
  // kNoText when it has none for us, or kGivenUp when it fell silent for longer than the bound (no answer,
  // or the parts of one stopped coming): no text either, and the program is told; kTooLong when its text is
  // longer than the program takes (as it said, or as it came): no text, and the program is told too (what
  // still comes of it is taken out as it comes); kSwitched when the pieces of its text changed their type
  // or format part way: no text, and the program is told too (the rest is taken out the same way). kNoText
  // too when nobody
  // holds the clipboard (the program that held it has ended): it is empty. kStands while the clipboard is
  // the program's own: what the program holds is the clipboard. Called on the GUI thread. While a read
  // waits long, `meanwhile` is called every so often (it paints what waits to be painted and shows the
  // program busy); the backend then puts what was painted, and what the screen exposed, on the screen.
  enum class ForeignClipboard { kStands, kTaken, kNoText, kGivenUp, kTooLong, kSwitched };
  virtual ForeignClipboard FetchClipboard(std::string& text, const std::function<void()>& meanwhile) {
    (void)text, (void)meanwhile;
    return ForeignClipboard::kStands;
  }
  // The input devices' time (that of the input's deviceTime) at which the top-level window was last hidden;
  // 0 when not known. Input made before it was made while the window was still on the screen, input made
  // after it once it had gone; of that time itself, the input queued up to `lastInputBefore` (an
  // InputEvent's seq) came before the hide. Once it returns, the native events sent before the hide are
  // at hand for ProcessEvents.
  virtual uint32_t HiddenAt(HWND hwnd, uint64_t* lastInputBefore) {
    (void)hwnd;
    *lastInputBefore = 0;
    return 0;
  }

  // ---- a drag of ours over other programs' windows (DoDragDrop), in the backend's own protocol ----
  // Another program's window at the screen point that takes drops (0: the window there is ours, or
  // nobody's, or takes none). Other programs' windows above ours count first.
  virtual uint64_t ForeignDropWindowAt(POINT pt) {
    (void)pt;
    return 0;
  }
  // The drag is over that window (coming from another one or from none): the effect the program answered
  // last, DROPEFFECT_NONE until it answers.
  virtual DWORD ForeignDragOver(uint64_t window, const IDataObject* data, POINT pt, DWORD keyState, DWORD okEffects) {
    (void)window, (void)data, (void)pt, (void)keyState, (void)okEffects;
    return 0;
  }
  virtual void ForeignDragLeave(uint64_t window) { (void)window; }
  // Drops on that window and waits (a bounded time) until the program has taken the data: the effect it
  // performed, DROPEFFECT_NONE when it refused or did not finish.
  virtual DWORD ForeignDrop(uint64_t window, const IDataObject* data) {
    (void)window, (void)data;
    return 0;
  }
};

// Installs the backend; the screen has the given size. The window manager does not own the backend.
void SetBackend(Backend* backend, int screenWidth, int screenHeight);
Backend* GetBackend();
// Installs (or removes) the runtime's main-loop services and main-thread wake-up on this window manager;
// each backend calls it as it starts and stops, on the GUI thread.
void InstallMainLoopServices(bool install);

}  // namespace winapi

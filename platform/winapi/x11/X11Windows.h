#pragma once
// Windows: each top-level window's X window made and destroyed, placed, shaped and stacked, with its
// properties (title, icons, opacity, owner, the frame asked of the manager), mapped with its first picture,
// and the pointer's shape over them. Its state: the stacking order last given, and the cursors.

#include "X11Shared.h"
#include "X11Pixels.h"

namespace x11 {

class X11Windows {
public:
  explicit X11Windows(X11Display& x, X11Pixels& pix) : x_(x), pix_(pix) {}
  void CreateNative(HWND h, wd::Window* w, Native& n);
  // Tells the window manager the window's owner as it is now (a window may be given one after it was
  // shown, or before its owner's X window exists): the transient hint and the dialog kind.
  void SyncOwner(wd::Window* w, Native& n);
  void SetDecor(::Window xw, const Decor& d, Atom type);
  // The part of the window the X window shows, from the window's rectangle and frame.
  void PlaceArea(Native& n, wd::Window* w, const RECT& rect);
  void MoveXWindow(Native& n);
  // Maps the X window with its first picture as the background the server shows it with: no colour of the
  // server's shows before the picture, whatever the manager and the machine's load do meanwhile.
  void MapWithPicture(HWND h, Native& n, wd::Window* w);
  // Whether the window waits for the manager to let go of it (see Native::withdrawing).
  bool Withdrawing(Native& n);
  void DestroyNative(HWND h);
  void SetTitle(Native& n, const std::string& text);
  void SetOpacity(Native& n, wd::Window* w);
  void SetShape(Native& n, wd::Window* w);
  void Restack();
  void IconChanged(HWND hwnd);
  // The pointer's shape over our windows (as the connection opens: the program's cursor), and the
  // cursors let go of as it closes.
  void OpenCursor();
  void CursorChanged(HCURSOR cursor);
  void Close();

private:
  ::Cursor CursorFor(HCURSOR c);
  X11Display& x_;
  X11Pixels& pix_;
  std::vector<::Window> stack_;  // our mapped windows as last stacked, top first
  std::map<unsigned, ::Cursor> fontCursors_;
  ::Cursor blank_ = 0;
  ::Cursor current_ = 0;
  // Waits (a bounded time) until the server exposed the window (it is on the screen), leaving every event
  // queued.
  bool AwaitExposed(::Window xw, int ms);
  // The window's icons (_NET_WM_ICON): its own (WM_SETICON), else its class's, else its owner's.
  void SetIcons(Native& n, wd::Window* w);
};

}  // namespace x11

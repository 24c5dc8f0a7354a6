#pragma once
// What a desktop does to the program's windows from outside, kept apart from the forms headers (Xlib's
// types and the forms' names cannot meet in one source): it lists a program's top-level windows on the X
// server, asks one to close as a window manager does (WM_PROTOCOLS with WM_DELETE_WINDOW), and starts an X
// server of the tests' own when they need a screen of a given size.

#include <cstdint>
#include <string>
#include <vector>

#include "X11Peer.h"

namespace desktop {

struct TopWindow {
  unsigned long Id = 0;
  std::string Title;  // _NET_WM_NAME (UTF-8), else WM_NAME
  int X = 0, Y = 0, Width = 0, Height = 0;
};

class Desktop {
public:
  explicit Desktop(const char* display);
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;
  bool Ok() const { return display_ != nullptr; }
  // The mapped, managed (not override-redirect) top-level windows whose WM_CLASS instance name is
  // `instance`, bottom to top, inside a window manager's frames too; X and Y are on the screen.
  std::vector<TopWindow> Windows(const char* instance);
  // The window manager's close request: a WM_PROTOCOLS client message naming WM_DELETE_WINDOW, sent to the
  // window itself. False when the window does not take part in that protocol.
  bool RequestClose(unsigned long window);
  // Closes the connection of the client that made `window` (XKillClient): for that client the display is
  // gone, as when the X server ends.
  void KillClient(unsigned long window);
  // The window that has the keyboard (0 when none does or it follows the pointer).
  unsigned long Focused();
  // The program's unmanaged windows shown on the screen (menus, drop-downs: override-redirect windows whose
  // WM_CLASS instance name is `instance`), bottom to top.
  std::vector<TopWindow> Popups(const char* instance);
  // A double click of the left button at the screen point, its second click `gapMs` after the first by the
  // X server's own clock: the server takes the first click and times the second from it, however late this
  // process or the window manager runs (the manager compares the clicks' server times with its
  // double-click time). A server busy with other clients handles the second click only once it is free: two
  // clicks it made surely further apart than the running manager's double-click time (openbox, xfwm4 and
  // metacity as the tests start them) are made again, the double-click time waited out first.
  void DoubleClick(int x, int y, unsigned gapMs);

private:
  void* display_;
};

// An Xvfb of the tests' own (with a window manager on it when asked).
using PrivateXServer = x11peer::PrivateXServer;

}  // namespace desktop

#pragma once
// A window manager that changes a window's state at the very moment the program has read it: the test's
// own XGetWindowProperty in this executable stands before Xlib's, hands every call on to it unchanged, and
// can run a step of the test right after a read of a window's _NET_WM_STATE (as a manager's change would
// land between that read and the program's next one). Kept apart from the forms headers (Xlib's types).

#include <functional>

namespace x11peer {

// `act` runs once, on the reading thread, right after the next read of the window's _NET_WM_STATE has
// returned what the server had; that read's result is the one the reader gets. A test that arms it reads
// no state of that window itself until it ran.
void AfterNextStateRead(unsigned long window, std::function<void()> act);
bool StateReadActed();

}  // namespace x11peer

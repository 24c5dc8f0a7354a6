#pragma once
// The X11 backend: every top-level window becomes an X window showing its pixel buffer, and X input becomes
// the same messages the headless driver posts. Only platform/winapi/x11 sees X types.
//
// Install it once on the GUI thread before the first window is created; the thread that installs it is
// the one that talks to the X server (other threads may post and wait; they never touch the connection).

#include <chrono>
#include <cstddef>

#include "winapi/Windows.h"

namespace winapi {

// Connects to `display` (null: the DISPLAY variable) and makes it the backend; the screen takes the X
// screen's size. Buffers go out through shared memory when the server offers it, unless `sharedMemory` is
// false. False when the display cannot be opened or has a visual we cannot draw on.
bool InstallX11Backend(const char* display = nullptr, bool sharedMemory = true);
// Destroys the X windows, closes the connection and leaves no backend installed.
void UninstallX11Backend();
bool X11BackendInstalled();
// Whether buffers go to the screen through MIT shared memory (else through XPutImage).
bool X11BackendUsesShm();
// The connection to the X server may be lost while the program runs (the server ended, or it closed this
// client). The process then goes on without a screen: every later call on the connection returns at once,
// and `handler` (null: none) is called once, on the GUI thread from its event loop, so that the program can
// end in order (its windows can no longer be shown or asked about).
void SetX11DisplayLostHandler(void (*handler)());
bool X11DisplayLost();
// Puts every pending change on the screen and waits until the server has drawn it.
void FlushX11Backend();
// Whether the backend has taken in everything the server sent until now (a round trip tells) and put
// every picture on the screen: no report of the window manager waits to be taken in, no window waits for
// its paints. Called on the GUI thread between runs of the loop; tests wait for it rather than for a while.
bool X11BackendSettled();
// How long (ms) another program's drop may bring no new bytes before it is ended as refused (5000 unless
// set); answers the value before. Tests shorten it.
unsigned SetX11DropStallTimeout(unsigned ms);
// Called (on the GUI thread) each time a part of a top-level window's buffer goes to the screen, with that
// part in window coordinates; null: nothing is called. Tests watch what reaches the screen, and when.
void SetX11PresentObserver(void (*observer)(HWND window, const RECT& part));
// How many pictures the backend has put without waiting for all their paints (a tree whose loop painted
// nothing of it for a second shows what it has). Read in a present observer, it tells whether the put
// being observed was one: tests tell such a put from a torn one by it, not by the time passed.
unsigned long X11PicturesGivenUp();
// Called (on the GUI thread) each time a window the manager maximised or restored starts to wait for the
// manager's geometry of that step, which did not come with its state; null: nothing is called.
void SetX11GeometryWaitObserver(void (*observer)(HWND window));
// Called (on the GUI thread) as the backend, the program quiet for a while, starts to make the memory of a
// first maximise (a round trip with the server); null: nothing is called. Tests send input then.
void SetX11QuietPreparationObserver(void (*observer)());
// Called (on the thread that waits) with the length in milliseconds of each wait of the backend on the
// connection or its wake, as it begins; null: nothing is called. Every one lies within [0, 1000].
void SetX11WaitObserver(void (*observer)(int ms));
// The clock the backend reads for every time it keeps and every wait it works out (null: the monotonic
// clock). Tests make it leap between two readings, as a thread held up between them sees it.
void SetX11ClockForTests(std::chrono::steady_clock::time_point (*clock)());
// The largest shared memory segment the backend is granted from now on (0: what the system grants), as a
// system whose limits refuse a larger one does. Tests make a segment's growth fail with it.
void SetX11SegmentLimitForTests(size_t bytes);

}  // namespace winapi

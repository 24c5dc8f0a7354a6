// See X11StateReads.h.

#include "X11StateReads.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

#include <X11/Xlib.h>

namespace {

// Guards gWindow and gAct together; gActed is atomic because StateReadActed reads it without the
// lock.
std::mutex gMutex;
unsigned long gWindow = 0;
std::function<void()> gAct;
std::atomic<bool> gActed{false};

using GetProperty = int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                            unsigned long*, unsigned char**);

}  // namespace

namespace x11peer {

void AfterNextStateRead(unsigned long window, std::function<void()> act) {
  std::lock_guard<std::mutex> lock(gMutex);
  gWindow = window;
  gAct = std::move(act);
  gActed = false;
}

bool StateReadActed() { return gActed; }

}  // namespace x11peer

// Every read of a window property in this executable comes here first.
extern "C" int XGetWindowProperty(Display* d, Window w, Atom property, long offset, long length, Bool remove,
                                  Atom type, Atom* actualType, int* actualFormat, unsigned long* items,
                                  unsigned long* after, unsigned char** data) {
  // RTLD_NEXT finds the definition after this executable's own, so the call below reaches Xlib
  // instead of recursing.
  static const auto xlib = reinterpret_cast<GetProperty>(dlsym(RTLD_NEXT, "XGetWindowProperty"));
  const int result = xlib(d, w, property, offset, length, remove, type, actualType, actualFormat, items, after, data);
  std::function<void()> act;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    // gAct is tested first, so unarmed reads skip the atom lookup.
    if (gAct && w == gWindow && property == XInternAtom(d, "_NET_WM_STATE", True)) {
      act = std::move(gAct);
      // A moved-from std::function has an unspecified value; clearing it keeps the step to one
      // run.
      gAct = nullptr;
    }
  }
  // Runs with the lock released, as a property read inside the step would lock gMutex again.
  // gActed turns true only once the step has returned.
  if (act) {
    act();
    gActed = true;
  }
  return result;
}

#pragma once
// Drives the application's loop (and a menu's, when one is open) through a list of steps on the X11 backend:
// each step acts once its condition holds; a step that waits more than twenty seconds fails the test.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "forms/Forms.h"
#include "winapi/X11Backend.h"

namespace x11steps {

struct Step {
  const char* name;
  std::function<bool()> ready;
  std::function<void()> act;
};

// Makes the application's idle time run `steps` in order, counting the steps run in `done`. A step that waits
// longer than `patience` fails the test, is handed to `stuck` (a picture, say), and ends the loop with every
// step counted. With `endAfterLast` the loop also ends after the last step; without it the loop's owner ends
// it (a program that quits by itself).
inline void DriveSteps(const std::vector<Step>& steps, size_t& done, std::chrono::seconds patience, bool endAfterLast,
                       std::function<void(size_t)> stuck = {}) {
  done = 0;
  auto due = std::chrono::steady_clock::now() + patience;
  Application->OnIdle = [&steps, &done, due, patience, endAfterLast, stuck](TObject*, bool& idleDone) mutable {
    idleDone = false;
    winapi::FlushX11Backend();
    if (done < steps.size() && steps[done].ready()) {
      steps[done].act();
      ++done;
      due = std::chrono::steady_clock::now() + patience;
    }
    if (done == steps.size()) {
      if (endAfterLast) {
        Application->Terminate();
        return;
      }
    } else if (std::chrono::steady_clock::now() > due) {
      ADD_FAILURE() << "step \"" << steps[done].name << "\" never became ready";
      if (stuck) stuck(done);
      done = steps.size();
      Application->Terminate();
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  };
}

// The part of a top-level window the X server shows: the window less the frame a window manager draws
// around it (or would draw: without one the screen shows nothing there). What a user sees of the window,
// and what a picture of it takes. Popups, menus and drop-downs are unframed and show whole.
inline RECT ShownArea(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  const DWORD style = static_cast<DWORD>(GetWindowLong(window, GWL_STYLE));
  const DWORD ex = static_cast<DWORD>(GetWindowLong(window, GWL_EXSTYLE));
  const bool framed = (style & WS_CAPTION) == WS_CAPTION || !((style & WS_POPUP) || (ex & WS_EX_TOOLWINDOW));
  if (!framed || (style & WS_CHILD)) return r;
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectEx(&frame, style & ~(WS_HSCROLL | WS_VSCROLL), FALSE, ex & ~(WS_EX_CLIENTEDGE | WS_EX_STATICEDGE));
  return RECT{r.left - frame.left, r.top - frame.top, std::max(r.left - frame.left, r.right - frame.right),
              std::max(r.top - frame.top, r.bottom - frame.bottom)};
}

// Runs the application's loop (and flushes the backend) until `done` holds; false when `ms` milliseconds
// pass first.
inline bool PumpUntil(const std::function<bool()>& done, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    Application->ProcessMessages();
    winapi::FlushX11Backend();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

inline void RunSteps(const std::vector<Step>& steps) {
  size_t done = 0;
  DriveSteps(steps, done, std::chrono::seconds(20), true);
  Application->Run();
  Application->OnIdle = nullptr;
}

}  // namespace x11steps

#pragma once
// Drives the application's loop (and a menu's, when one is open) through a list of steps on the X11 backend:
// each step acts once its condition holds; a step that waits more than five seconds fails the test.

#include <gtest/gtest.h>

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

inline void RunSteps(const std::vector<Step>& steps) {
  size_t done = 0;
  DriveSteps(steps, done, std::chrono::seconds(5), true);
  Application->Run();
  Application->OnIdle = nullptr;
}

}  // namespace x11steps

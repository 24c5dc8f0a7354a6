#pragma once
// The fixture of the sweeps of stored extremes that need nothing but a window system and their units, and
// the step that opens a popup or dialog and closes it again.
#include <gtest/gtest.h>

#include <functional>

#include "UnitsEnvironment.h"
#include "winapi/Headless.h"
#include "winapi/Windows.h"

namespace sweep {

// A fresh headless window system (800 x 600) and the executable's units for each case of a sweep.
class SweepTest : public ::testing::Test {
protected:
  void SetUp() override {
    headless::Init(800, 600);
    units_test::StartCaseUnits();
  }
  void TearDown() override {
    units_test::FinishCaseUnits();
    headless::Shutdown();
  }
};

// Runs `open` (a drop-down, a dialog) with an Escape queued for the first idle moment: whichever popup or
// modal loop opened is closed again, and no step is left for the next case.
inline void OpenAndEscape(const std::function<void()>& open) {
  headless::WhenIdle([] { headless::KeyPress(VK_ESCAPE); });
  open();
  headless::RunUntilIdle();
  headless::ClearIdleSteps();
}

}  // namespace sweep

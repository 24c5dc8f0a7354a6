#pragma once
// The fixture of the sweeps of stored extremes that need nothing but a window system and their units, and
// the step that opens a popup or dialog and closes it again.
#include <gtest/gtest.h>

#include <cstdint>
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

// A drop-down editor's popup opened and closed, then the keys that move through a list by rows and pages,
// in the open popup (a modal one included) and in the closed editor. A template so that sweeps without
// drop-down editors need none of their library.
template <class TDropDownEdit>
void PageThroughDropDown(TDropDownEdit* AEdit) {
  OpenAndEscape([AEdit] { AEdit->SetDroppedDown(true); });
  if (!AEdit->CanFocus()) return;
  AEdit->SetFocus();
  static constexpr uint16_t kKeys[] = {VK_DOWN, VK_NEXT, VK_DOWN, VK_NEXT, VK_PRIOR, VK_UP, VK_PRIOR};
  headless::WhenIdle([] {
    for (uint16_t key : kKeys) headless::KeyPress(key);
    headless::KeyPress(VK_ESCAPE);
  });
  AEdit->SetDroppedDown(true);
  headless::RunUntilIdle();
  headless::ClearIdleSteps();
  if (AEdit->DroppedDown()) AEdit->SetDroppedDown(false);
  for (uint16_t key : kKeys) {
    headless::KeyPress(key);
    headless::RunUntilIdle();
  }
}

}  // namespace sweep

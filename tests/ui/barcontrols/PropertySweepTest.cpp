// The bar manager's published integer properties, with one bar of its collection drawn by the real bar
// windows, read from a form's text at the extremes of their type: the form loads, shows, lays the bar out
// (docked or floating) and paints it without overflowing arithmetic.
#include <gtest/gtest.h>

#include "BarItemsSupport.h"
#include "PropertySweep.h"

namespace {

class BarControlsPropertySweepTest : public baritems_test::BarItemsTest {};

TEST_F(BarControlsPropertySweepTest, ExtremeStoredValues) {
  sweep::Runner run;
  run.Class = TdxBarManager::StaticClass();
  run.Ranges = sweep::ControlRanges();
  run.Idle = [] { headless::RunUntilIdle(); };
  run.Run();
  EXPECT_GT(run.Loads, 10);
}

}  // namespace

// The bar manager's (with one bar of its collection) and the dock control's published integer properties
// read from a form's text at the extremes of their type: each form loads, shows, lays out and paints
// without overflowing arithmetic, and the geometry values read back in their ranges.
#include <gtest/gtest.h>

#include "BarsSupport.h"
#include "PropertySweep.h"

namespace {

class BarsPropertySweepTest : public bars_test::BarsTest {};

TEST_F(BarsPropertySweepTest, ExtremeStoredValues) {
  for (TClass c : {TdxBarManager::StaticClass(), TdxBarDockControl::StaticClass()}) {
    sweep::Runner run;
    run.Class = c;
    run.Ranges = sweep::ControlRanges();
    run.Idle = [] { Idle(); };
    run.Run();
  }
}

}  // namespace

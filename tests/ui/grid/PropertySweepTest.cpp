// The grid's published integer properties (its own and those of the persistent objects it holds) read from
// a form's text at the extremes of their type: the form loads, shows, lays out and paints without
// overflowing arithmetic, and the geometry values read back in their ranges.
#include <gtest/gtest.h>

#include "GridTestSupport.h"
#include "PropertySweep.h"
#include "ui/grid/cxGrid.h"

namespace {

class GridPropertySweepTest : public grid_test::GridTest {};

TEST_F(GridPropertySweepTest, ExtremeStoredValues) {
  sweep::Runner run;
  run.Class = TcxGrid::StaticClass();
  run.Ranges = sweep::ControlRanges();
  run.Idle = [] { Idle(); };
  run.Run();
  EXPECT_GT(run.Loads, 10);
}

}  // namespace

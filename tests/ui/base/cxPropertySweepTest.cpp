// The scroll bar's published integer properties read from a form's text at the extremes of their type: the
// form loads, shows, lays out, paints and scrolls without overflowing arithmetic, and the steps read back in
// their range.
#include <gtest/gtest.h>

#include "PropertySweep.h"
#include "cxControlSupport.h"
#include "ui/base/cxScrollBar.h"

namespace {

using uibase_test::ControlTest;

class cxPropertySweepTest : public ControlTest {};

TEST_F(cxPropertySweepTest, ScrollBarExtremeStoredValues) {
  sweep::Runner run;
  run.Class = TcxScrollBar::StaticClass();
  run.Ranges = sweep::ControlRanges();
  run.Ranges.insert(run.Ranges.end(), {{"SmallChange", 1, 32767}, {"LargeChange", 1, 32767}});
  run.Idle = [] { headless::RunUntilIdle(); };
  run.Exercise = [](TComponent* c) {
    auto* bar = static_cast<TcxScrollBar*>(c);
    bar->SetPosition(bar->Max());
    bar->SetPosition(bar->Min());
  };
  run.Run();
  EXPECT_GT(run.Loads, 10);
}

}  // namespace

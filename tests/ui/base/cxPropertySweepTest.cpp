// The scroll bar's published integer properties read from a form's text at the extremes of their type: the
// form loads (or is refused cleanly when the stored range is impossible), shows, lays out, paints and
// scrolls to both ends without overflowing arithmetic; the steps read back in their range and the
// position within the stored extremes.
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
    EXPECT_LE(bar->Min(), bar->Position());
    EXPECT_LE(bar->Position(), bar->Max());
    bar->SetPosition(bar->Max());
    headless::RunUntilIdle();
    EXPECT_EQ(bar->Max(), bar->Position());
    bar->SetPosition(bar->Min());
    headless::RunUntilIdle();
    EXPECT_EQ(bar->Min(), bar->Position());
    // A click on each arrow end and on the track: the steps at their limits.
    for (int x : {2, bar->Width() / 2, bar->Width() - 3}) {
      POINT p = bar->ClientToScreen(POINT{x, bar->Height() / 2});
      headless::MouseMove(p.x, p.y);
      headless::MouseDown(VK_LBUTTON);
      headless::MouseUp(VK_LBUTTON);
      headless::RunUntilIdle();
      EXPECT_LE(bar->Min(), bar->Position());
      EXPECT_LE(bar->Position(), bar->Max());
    }
  };
  run.Run();
  EXPECT_GT(run.Loads, 10);
}

}  // namespace

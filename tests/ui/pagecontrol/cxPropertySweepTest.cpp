// The page control's, its sheets' and the status bar's published integer properties (the panels' widths
// among them) read from a form's text at the extremes of their type: each form loads, shows, lays out and
// paints without overflowing arithmetic, and the geometry values read back in their ranges.
#include <gtest/gtest.h>

#include "PropertySweep.h"
#include "cxPCSupport.h"
#include "ui/pagecontrol/cxPC.h"
#include "ui/pagecontrol/dxStatusBar.h"

namespace {

class cxPropertySweepTest : public pc_test::PCTest {};

TEST_F(cxPropertySweepTest, ExtremeStoredValues) {
  const int64_t m = MaxWindowCoord;
  struct Case {
    TClass Class;
    TClass Container;
    const char* Extra;
  };
  const Case cases[] = {
      {TcxPageControl::StaticClass(), nullptr, ""},
      {TcxTabSheet::StaticClass(), TcxPageControl::StaticClass(), "      Caption = 'One'\n"},
      {TdxStatusBar::StaticClass(), nullptr, ""},
  };
  for (const Case& c : cases) {
    sweep::Runner run;
    run.Class = c.Class;
    run.Container = c.Container;
    run.Extra = c.Extra;
    run.Ranges = sweep::ControlRanges();
    run.Ranges.push_back({"BorderWidth", 0, m, TcxTabSheet::StaticClass()});
    run.Idle = [] { Idle(); };
    run.Run();
  }
}

}  // namespace

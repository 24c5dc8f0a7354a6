// The HTML label's published integer properties (its own, the label's and its font's) read from a form's
// text at the extremes of their type: each form loads, shows, lays out and paints text with bevels,
// shadows, lines and hover colours without overflowing arithmetic, and its geometry reads back in range.
#include <gtest/gtest.h>

#include "PropertySweep.h"
#include "UnitsEnvironment.h"
#include "forms/Forms.h"
#include "ui/htmlabel/HTMLabel.h"
#include "winapi/Headless.h"

namespace {

class HTMLabelPropertySweepTest : public ::testing::Test {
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

TEST_F(HTMLabelPropertySweepTest, ExtremeStoredValues) {
  sweep::Runner run;
  run.Class = THTMLabel::StaticClass();
  run.Ranges = sweep::ControlRanges();
  run.Ranges.push_back({"BevelWidth", 0, MaxWindowCoord});
  run.Ranges.push_back({"BorderWidth", 0, MaxWindowCoord});
  run.Ranges.push_back({"ShadowOffset", -MaxWindowCoord, MaxWindowCoord});
  run.Idle = [] { headless::RunUntilIdle(); };
  // Every kind of run the engine lays out: styles, a shadow, a link, sizes, a list and a rule.
  run.Extra =
      "    BorderStyle = bsSingle\n    BevelInner = bvRaised\n    BevelOuter = bvLowered\n"
      "    Ellipsis = True\n    Hover = True\n"
      "    HTMLText.Strings = (\n"
      "      '<B>bold</B> <I>italic</I> <U>under</U> <SHAD>shadow</SHAD><BR>'\n"
      "      '<A href=\"x\">link</A> <FONT size=\"7\" color=\"clRed\">big</FONT><HR>'\n"
      "      '<UL><LI>one<LI>two</UL><P align=\"right\">right</P>')\n";
  run.Exercise = [](TComponent* c) {
    // The pointer over the link: the hover colours paint.
    auto* label = static_cast<THTMLabel*>(c);
    POINT p = label->ClientToScreen(POINT{4, 4});
    headless::MouseMove(p.x, p.y);
  };
  run.Run();
}

}  // namespace

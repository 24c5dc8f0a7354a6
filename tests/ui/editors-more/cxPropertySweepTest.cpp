// The more editors' published integer properties (their own and their Properties') read from a form's text
// at the extremes of their type: each form loads, shows, lays out, paints and drops its popup down without
// overflowing arithmetic, and the geometry values read back in their ranges.
#include <gtest/gtest.h>

#include <set>

#include "PropertySweep.h"
#include "UnitsEnvironment.h"
#include "forms/Forms.h"
#include "ui/editors-more/cxBlobEdit.h"
#include "ui/editors-more/cxButtonEdit.h"
#include "ui/editors-more/cxCalc.h"
#include "ui/editors-more/cxCalendar.h"
#include "ui/editors-more/cxImage.h"
#include "ui/editors-more/cxMemo.h"
#include "ui/editors-more/cxSpinEdit.h"
#include "ui/editors-more/cxTimeEdit.h"
#include "ui/editors/cxDropDownEdit.h"
#include "winapi/Headless.h"

namespace {

class MorePropertySweepTest : public ::testing::Test {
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

TEST_F(MorePropertySweepTest, ExtremeStoredValues) {
  const TClass classes[] = {TcxButtonEdit::StaticClass(), TcxSpinEdit::StaticClass(), TcxMemo::StaticClass(),
                            TcxImage::StaticClass(),      TcxTimeEdit::StaticClass(), TcxCalcEdit::StaticClass(),
                            TcxDateEdit::StaticClass(),   TcxBlobEdit::StaticClass()};
  std::set<String> swept;
  for (TClass c : classes) {
    sweep::Runner run;
    run.Swept = &swept;
    run.Class = c;
    run.Ranges = sweep::ControlRanges();
    run.Idle = [] { headless::RunUntilIdle(); };
    if (c->InheritsFrom(TcxCustomDropDownEdit::StaticClass()))
      run.Exercise = [](TComponent* e) {
        // The blob editor's popup runs its own loop: a key closes whichever popup opened.
        headless::WhenIdle([] { headless::KeyPress(VK_ESCAPE); });
        static_cast<TcxCustomDropDownEdit*>(e)->SetDroppedDown(true);
        headless::RunUntilIdle();
        headless::ClearIdleSteps();
      };
    run.Run();
  }
}

}  // namespace

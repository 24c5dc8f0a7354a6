// The editors' published integer properties (their own and their Properties' and Style's) read from a
// form's text at the extremes of their type: each form loads, shows, lays out, paints and drops its list
// down and pages through it by keys without overflowing arithmetic, and the geometry values read back in their ranges.
#include <gtest/gtest.h>

#include <set>

#include "PropertySweep.h"
#include "SweepFixture.h"
#include "forms/Forms.h"
#include "ui/editors/cxButtons.h"
#include "ui/editors/cxComboBox.h"
#include "ui/editors/cxDropDownEdit.h"
#include "ui/editors/cxMaskEdit.h"
#include "ui/editors/cxPopupEdit.h"
#include "ui/editors/cxTextEdit.h"
#include "winapi/Headless.h"

namespace {

class EditorsPropertySweepTest : public sweep::SweepTest {};

TEST_F(EditorsPropertySweepTest, ExtremeStoredValues) {
  const TClass classes[] = {TcxButton::StaticClass(), TcxTextEdit::StaticClass(), TcxMaskEdit::StaticClass(),
                            TcxComboBox::StaticClass(), TcxPopupEdit::StaticClass()};
  std::set<String> swept;
  for (TClass c : classes) {
    sweep::Runner run;
    run.Swept = &swept;
    run.Class = c;
    run.Ranges = sweep::ControlRanges();
    run.Idle = [] { headless::RunUntilIdle(); };
    if (c == TcxComboBox::StaticClass())
      run.Extra = "    Properties.Items.Strings = (\n      'one'\n      'two')\n";
    if (c->InheritsFrom(TcxCustomDropDownEdit::StaticClass()))
      run.Exercise = [](TComponent* e) { sweep::PageThroughDropDown(static_cast<TcxCustomDropDownEdit*>(e)); };
    run.Run();
  }
}

}  // namespace

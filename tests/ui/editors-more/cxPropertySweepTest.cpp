// The more editors' published integer properties (their own and their Properties') read from a form's text
// at the extremes of their type: each form loads, shows, lays out, paints, drops its popup down and pages
// through a list by keys without overflowing arithmetic, and the geometry values read back in their ranges.
#include <gtest/gtest.h>

#include <initializer_list>
#include <set>

#include "PropertySweep.h"
#include "SweepFixture.h"
#include "forms/Forms.h"
#include "ui/editors-more/cxBlobEdit.h"
#include "ui/editors-more/cxButtonEdit.h"
#include "ui/editors-more/cxCalc.h"
#include "ui/editors-more/cxCalendar.h"
#include "ui/editors-more/cxCheckListBox.h"
#include "ui/editors-more/cxImage.h"
#include "ui/editors-more/cxListBox.h"
#include "ui/editors-more/cxLookupComboBox.h"
#include "ui/editors-more/cxMRUEdit.h"
#include "ui/editors-more/cxMemo.h"
#include "ui/editors-more/cxSpinEdit.h"
#include "ui/editors-more/cxTimeEdit.h"
#include "ui/editors/cxDropDownEdit.h"
#include "winapi/Headless.h"

namespace {

class MorePropertySweepTest : public sweep::SweepTest {
protected:
  // Sweeps each class; a drop-down editor's popup is opened and closed again on every form.
  static void Sweep(std::initializer_list<TClass> AClasses) {
    std::set<String> swept;
    for (TClass c : AClasses) {
      sweep::Runner run;
      run.Swept = &swept;
      run.Class = c;
      run.Ranges = sweep::ControlRanges();
      run.Idle = [] { headless::RunUntilIdle(); };
      if (c == TcxMRUEdit::StaticClass())
        run.Extra = "    Properties.LookupItems.Strings = (\n      'one'\n      'two'\n      'three')\n";
      if (c->InheritsFrom(TcxCustomDropDownEdit::StaticClass()))
        run.Exercise = [](TComponent* e) { sweep::PageThroughDropDown(static_cast<TcxCustomDropDownEdit*>(e)); };
      run.Run();
    }
  }
};

TEST_F(MorePropertySweepTest, ExtremeStoredValues) {
  Sweep({TcxButtonEdit::StaticClass(), TcxSpinEdit::StaticClass(), TcxMemo::StaticClass(), TcxImage::StaticClass(),
         TcxTimeEdit::StaticClass(), TcxCalcEdit::StaticClass(), TcxDateEdit::StaticClass(),
         TcxBlobEdit::StaticClass()});
}

// The list controls that publish their settings: every integer a form can give them (ItemHeight, Columns,
// TabWidth, ScrollWidth, GlyphCount, the lookup's DropDownRows, ListFieldIndex and its columns' widths, the
// recent-values list's rows and count).
TEST_F(MorePropertySweepTest, ListControlsExtremeStoredValues) {
  Sweep({TcxListBox::StaticClass(), TcxCheckListBox::StaticClass(), TcxLookupComboBox::StaticClass(),
         TcxMRUEdit::StaticClass()});
}

}  // namespace

// Every published integer property of the platform's components, read from a form's text at the extremes of
// its type: the form loads, shows, lays out, paints and frees without overflowing arithmetic (UBSan) and the
// geometry values read back within their ranges.
#include <gtest/gtest.h>

#include "FormsSupport.h"
#include "PropertySweep.h"
#include "forms/ActnList.h"
#include "forms/Buttons.h"
#include "forms/CheckLst.h"
#include "forms/ComCtrls.h"
#include "forms/ExtCtrls.h"
#include "forms/FileCtrl.h"
#include "forms/ImgList.h"
#include "forms/StdCtrls.h"

namespace {

// Joins the forms fixture, which gives the tests their application, with a parameter: the
// component class under test, so one test body serves every class in the list at the end.
class FormsPropertySweep : public ft::FormsTest, public ::testing::WithParamInterface<TClass> {};

// Adds the ranges of particular classes to those common to controls. Each entry gives a property's
// name, its lowest and highest value and the class it applies to. The class is needed because one
// name can have different limits: Columns runs from 0 to the largest window coordinate in a list
// box, but from 1 to 16 in a radio group.
std::vector<sweep::Range> FormsRanges() {
  const int64_t m = MaxWindowCoord;
  std::vector<sweep::Range> r = sweep::ControlRanges();
  r.insert(r.end(), {{"Margin", -1, m, TBitBtn::StaticClass()},
                     {"Spacing", -1, m, TBitBtn::StaticClass()},
                     {"Margin", -1, m, TSpeedButton::StaticClass()},
                     {"Spacing", -1, m, TSpeedButton::StaticClass()},
                     {"BevelWidth", 1, m, TCustomPanel::StaticClass()},
                     {"BorderWidth", 0, m, TCustomPanel::StaticClass()},
                     {"ItemHeight", 1, m, TCustomListBox::StaticClass()},
                     {"Columns", 0, m, TCustomListBox::StaticClass()},
                     {"ItemHeight", 1, m, TCustomComboBox::StaticClass()},
                     {"DropDownCount", 1, m, TCustomComboBox::StaticClass()},
                     {"Columns", 1, 16, TCustomRadioGroup::StaticClass()},
                     {"Columns[].Width", 0, m, TCustomListView::StaticClass()},
                     {"Indent", 0, m, TCustomTreeView::StaticClass()},
                     {"Width", 0, m, TCustomImageList::StaticClass()},
                     {"Height", 0, m, TCustomImageList::StaticClass()}});
  return r;
}

TEST_P(FormsPropertySweep, ExtremeStoredValues) {
  // The runner is filled in completely before Run, which does the sweep with the class, ranges,
  // idle step and extras set here.
  sweep::Runner run;
  run.Class = GetParam();
  run.Ranges = FormsRanges();
  run.Idle = [] { Pump(); };
  // Two items are added in the form's text, so that item heights and columns have something to lay
  // out. InheritsFrom takes in the list box's descendants as well, while the radio group is
  // matched exactly.
  if (run.Class->InheritsFrom(TCustomListBox::StaticClass()) || run.Class == TRadioGroup::StaticClass())
    run.Extra = "    Items.Strings = (\n      'one'\n      'two')\n";
  // The combo box is also dropped down, so that its list is exercised too. The cast holds because
  // the class is compared for equality just above.
  if (run.Class == TComboBox::StaticClass()) {
    run.Extra = "    Items.Strings = (\n      'one'\n      'two')\n";
    run.Exercise = [](TComponent* c) { static_cast<TComboBox*>(c)->SetDroppedDown(true); };
  }
  run.Run();
}

// A component is swept only if it is listed here. The last argument names each test after its
// class instead of its index, so a class may be listed only once: the test names must be unique.
INSTANTIATE_TEST_SUITE_P(
    Classes, FormsPropertySweep,
    ::testing::Values(sweep::TSweepForm::StaticClass(), TEdit::StaticClass(), TMemo::StaticClass(),
                      TButton::StaticClass(), TCheckBox::StaticClass(), TRadioButton::StaticClass(),
                      TListBox::StaticClass(), TComboBox::StaticClass(), TLabel::StaticClass(),
                      TGroupBox::StaticClass(), TBitBtn::StaticClass(), TSpeedButton::StaticClass(),
                      TScrollBox::StaticClass(), TCheckListBox::StaticClass(), TFileListBox::StaticClass(),
                      TTimer::StaticClass(), TPanel::StaticClass(), TRadioGroup::StaticClass(),
                      TPaintBox::StaticClass(), TBevel::StaticClass(), TImage::StaticClass(),
                      TListView::StaticClass(), TTreeView::StaticClass(), TMainMenu::StaticClass(),
                      TPopupMenu::StaticClass(), TActionList::StaticClass(), TImageList::StaticClass()),
    [](const ::testing::TestParamInfo<TClass>& i) { return std::string(i.param->ClassName()); });

}  // namespace

// The shell combo box's filter edit helper and its registration.
#include "ui/grid/cxFilterShellComboBoxHelper.h"

#include "ui/shell/cxShellComboBox.h"

// Ties shell combo box properties to this filter helper: the overrides name the editor class and
// the properties class that belong together, while the unit's start and finish functions add the
// pairing to the filter edits controller and take it out again.
TClass TcxFilterShellComboBoxHelper::GetFilterEditClass() const { return TcxShellComboBox::StaticClass(); }

TClass TcxFilterShellComboBoxHelper::GetFilterEditPropertiesClass() const {
  return TcxShellComboBoxProperties::StaticClass();
}

namespace {

void StartFilterShellComboBoxHelper() {
  GetFilterEditsController()->Register(TcxShellComboBoxProperties::StaticClass(),
                                       TcxFilterShellComboBoxHelper::StaticClass());
}

void FinishFilterShellComboBoxHelper() {
  // Unlike the start function, this one accepts a null controller, in which case there is nothing
  // to unregister.
  if (TcxFilterEditsController* controller = GetFilterEditsController())
    controller->Unregister(TcxShellComboBoxProperties::StaticClass(), TcxFilterShellComboBoxHelper::StaticClass());
}

}  // namespace

constinit const TUnit cxFilterShellComboBoxHelperUnit{"cxFilterShellComboBoxHelper",
                                                      {&cxFilterControlUtilsUnit, &cxShellComboBoxUnit},
                                                      &StartFilterShellComboBoxHelper,
                                                      &FinishFilterShellComboBoxHelper};

#pragma once
// The shell combo box in the filter UI: a condition on a path value is typed into a shell combo box,
// whose properties the filter control derives as it does for any masked text. The unit ties the shell
// library to the grid's filtering: it lives here, above both, behind the shell's public header.
#include "rtl/Units.h"
#include "ui/grid/cxFilterControlUtils.h"

class TcxFilterShellComboBoxHelper : public TcxFilterMaskEditHelper {
  CX_FILTER_EDIT_HELPER(TcxFilterShellComboBoxHelper, TcxFilterMaskEditHelper)
  TClass GetFilterEditClass() const override;
  TClass GetFilterEditPropertiesClass() const override;
};

// Registers the helper for TcxShellComboBoxProperties at start (removed at the end).
extern const TUnit cxFilterShellComboBoxHelperUnit;

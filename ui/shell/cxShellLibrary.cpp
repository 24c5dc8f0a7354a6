/*
 * Lists the editors library and three shell units as what this unit depends on, and adds nothing
 * further itself.
 */
#include "ui/shell/cxShellLibrary.h"

#include "ui/editors/cxEditorsLibrary.h"
#include "ui/shell/cxShellComboBox.h"
#include "ui/shell/cxShellCommon.h"
#include "ui/shell/cxShellListView.h"

constinit const TUnit cxShellLibraryUnit{
    "cxShellLibrary", {&cxEditorsLibraryUnit, &cxShellCommonUnit, &cxShellListViewUnit,
                       &cxShellComboBoxUnit}, nullptr, nullptr};

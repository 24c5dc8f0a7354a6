#include "ui/shell/cxShellLibrary.h"

#include "ui/shell/cxShellCommon.h"
#include "ui/shell/cxShellListView.h"

constinit const TUnit cxShellLibraryUnit{"cxShellLibrary", {&cxShellCommonUnit, &cxShellListViewUnit}, nullptr, nullptr};

#include "ui/shell/cxShellLibrary.h"

#include "ui/shell/cxShellCommon.h"

constinit const TUnit cxShellLibraryUnit{"cxShellLibrary", {&cxShellCommonUnit}, nullptr, nullptr};

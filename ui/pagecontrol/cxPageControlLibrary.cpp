/*
 * Groups three units under one name for starting together; it has no start or finish of its own.
 */
#include "ui/pagecontrol/cxPageControlLibrary.h"

#include "ui/pagecontrol/cxPCPainters.h"
#include "ui/pagecontrol/cxPCPaintersStandard.h"
#include "ui/pagecontrol/dxStatusBar.h"

constinit const TUnit cxPageControlLibraryUnit{
    "cxPageControlLibrary", {&cxPCPaintersUnit, &cxPCPaintersStandardUnit, &dxStatusBarUnit}, nullptr, nullptr};

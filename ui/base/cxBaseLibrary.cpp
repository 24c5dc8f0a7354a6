/*
 * Defines a unit that runs no code itself and only gathers six others as its dependencies.
 */
#include "ui/base/cxBaseLibrary.h"

#include "ui/base/cxClasses.h"
#include "ui/base/cxControls.h"
#include "ui/base/cxLookAndFeelPainters.h"
#include "ui/base/cxLookAndFeels.h"
#include "ui/base/dxOffice11.h"
#include "ui/base/dxThemeManager.h"

// Both null entries are the start and finish hooks, which cxClassesUnit fills with StartClasses
// and FinishClasses.
constinit const TUnit cxBaseLibraryUnit{"cxBaseLibrary",
                                        {&cxClassesUnit, &dxThemeManagerUnit, &dxOffice11Unit, &cxLookAndFeelsUnit,
                                         &cxLookAndFeelPaintersUnit, &cxControlsUnit},
                                        nullptr,
                                        nullptr};

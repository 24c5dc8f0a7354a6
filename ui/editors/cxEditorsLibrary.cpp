/*
 * Declares the library's unit record: a constant-initialised TUnit that lists ten other editor
 * units and passes null in the two slots where cxFormats puts its start and finish functions, so
 * the library itself adds no work at either point.
 */
#include "ui/editors/cxEditorsLibrary.h"

#include "ui/editors/cxComboBox.h"
#include "ui/editors/cxContainer.h"
#include "ui/editors/cxDropDownEdit.h"
#include "ui/editors/cxEdit.h"
#include "ui/editors/cxEditListBox.h"
#include "ui/editors/cxEditPaintUtils.h"
#include "ui/editors/cxFormats.h"
#include "ui/editors/cxMaskEdit.h"
#include "ui/editors/cxPopupEdit.h"
#include "ui/editors/cxTextEdit.h"

constinit const TUnit cxEditorsLibraryUnit{"cxEditorsLibrary",
                                           {&cxContainerUnit, &cxEditPaintUtilsUnit, &cxEditUnit, &cxFormatsUnit,
                                            &cxTextEditUnit, &cxMaskEditUnit, &cxEditListBoxUnit, &cxDropDownEditUnit,
                                            &cxComboBoxUnit, &cxPopupEditUnit},
                                           nullptr,
                                           nullptr};

/*
 * Gathers the units of the further editors, together with the base editors library, into one unit
 * without code of its own, so that naming this unit is enough to bring in all those it lists.
 */
#include "ui/editors-more/cxEditorsMoreLibrary.h"

#include "ui/editors-more/cxBlobEdit.h"
#include "ui/editors-more/cxButtonEdit.h"
#include "ui/editors-more/cxCalc.h"
#include "ui/editors-more/cxCalendar.h"
#include "ui/editors-more/cxCheckBox.h"
#include "ui/editors-more/cxCheckListBox.h"
#include "ui/editors-more/cxCurrencyEdit.h"
#include "ui/editors-more/cxDBEdit.h"
#include "ui/editors-more/cxDBLabel.h"
#include "ui/editors-more/cxEditRepositoryItems.h"
#include "ui/editors-more/cxGroupBox.h"
#include "ui/editors-more/cxHyperLinkEdit.h"
#include "ui/editors-more/cxImage.h"
#include "ui/editors-more/cxImageComboBox.h"
#include "ui/editors-more/cxLabel.h"
#include "ui/editors-more/cxListBox.h"
#include "ui/editors-more/cxLookupComboBox.h"
#include "ui/editors-more/cxMemo.h"
#include "ui/editors-more/cxMRUEdit.h"
#include "ui/editors-more/cxRadioGroup.h"
#include "ui/editors-more/cxSpinEdit.h"
#include "ui/editors-more/cxTimeEdit.h"
#include "ui/editors/cxEditorsLibrary.h"

// The two null pointers mean there is no start or finish step here; the list is all this unit
// contributes. cxEditRepositoryItemsUnit is not listed, since both registry units name it
// themselves. Those two have to stay in the list for a program that names only this unit, or
// EditDataRepositoryItems() and EditDBRepositoryItems() would have no registries to return.
constinit const TUnit cxEditorsMoreLibraryUnit{"cxEditorsMoreLibrary",
                                               {&cxEditorsLibraryUnit, &cxButtonEditUnit, &cxCalcUnit,
                                                &cxCalendarUnit, &cxImageUnit, &cxMemoUnit, &cxSpinEditUnit,
                                                &cxTimeEditUnit, &cxBlobEditUnit, &cxCheckBoxUnit, &cxCurrencyEditUnit,
                                                &cxLabelUnit, &cxGroupBoxUnit, &cxHyperLinkEditUnit,
                                                &cxEditDataRepositoryItemsUnit, &cxEditDBRepositoryItemsUnit, &cxDBEditUnit,
                                                &cxRadioGroupUnit, &cxDBLabelUnit, &cxImageComboBoxUnit, &cxMRUEditUnit,
                                                &cxLookupComboBoxUnit, &cxListBoxUnit, &cxCheckListBoxUnit},
                                               nullptr,
                                               nullptr};

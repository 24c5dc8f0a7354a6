// The filter edit helpers, the operator texts and the helper registry.

#include "ui/grid/cxFilterControlUtils.h"

#include <array>

#include "rtl/Classes.h"
#include "rtl/Utf8.h"
#include "ui/base/cxClasses.h"
#include "ui/editors/cxComboBox.h"
#include "ui/editors/cxDropDownEdit.h"
#include "ui/editors/cxEdit.h"
#include "ui/editors/cxEditPool.h"
#include "ui/editors/cxMaskEdit.h"
#include "ui/editors/cxTextEdit.h"
#include "ui/editors-more/cxCalc.h"
#include "ui/editors-more/cxCalendar.h"
#include "ui/editors-more/cxCheckBox.h"
#include "ui/editors-more/cxCurrencyEdit.h"
#include "ui/editors-more/cxHyperLinkEdit.h"
#include "ui/editors-more/cxImageComboBox.h"
#include "ui/editors-more/cxLabel.h"
#include "ui/editors-more/cxLookupComboBox.h"
#include "ui/editors-more/cxLookupEdit.h"
#include "ui/editors-more/cxMRUEdit.h"
#include "ui/editors-more/cxMemo.h"
#include "ui/editors-more/cxRadioGroup.h"
#include "ui/editors-more/cxSpinEdit.h"
#include "ui/editors-more/cxTimeEdit.h"

namespace {

// Operator 19 reads "прошлый месяц": the form "пршлый" once shipped in the resource texts was a typo.
constexpr std::array<const char*, 26> kFilterOperatorTexts = {
    "равно",          "не равно",      "меньше",           "меньше или равно", "больше",
    "больше или равно", "походит",      "не походит",       "пустой",           "непустой",
    "между",          "не между",      "в",                "не в",             "вчера",
    "сегодня",        "завтра",        "прошлая неделя",   "прошлый месяц",    "прошлый год",
    "эта неделя",     "этот месяц",    "этот год",         "следующая неделя", "следующий месяц",
    "следующий год"};

// The variable is constant-initialised, so it exists before any dynamic initialiser runs. The
// controller it holds is made by StartFilterControlUtils and released by FinishFilterControlUtils,
// so the registry is usable between those two calls.
constinit TUnitState<TcxFilterEditsController> FilterEditsControllerState;

// An unknown value type, passed as null, counts as not textual. The operator sets built on this
// test therefore drop like and not like when the type is missing.
bool IsStringValueType(TcxValueTypeClass AValueTypeClass) {
  return AValueTypeClass != nullptr && AValueTypeClass->IsTextual();
}

// The result is null both for null properties and for properties of another family, so callers
// test the result before they touch family settings. This lets one initialiser run on any
// properties class and skip the parts that do not apply.
template <class T>
T* PropertiesAs(TcxCustomEditProperties* AProperties) {
  return dynamic_cast<T*>(AProperties);
}

}  // namespace

// ---- operators -----------------------------------------------------------------------------------------------------

String GetFilterOperatorText(TcxFilterEditOperator AOperator) {
  // Operators are numbered from 1 and the table from 0, so operator 11 reads entry 10, "между".
  // The range test keeps the index inside the table; anything outside, such as a missing operator,
  // gives an empty text. A new operator needs its text at the matching place and a larger array
  // size.
  if (AOperator < 1 || AOperator > fcoLast) return String();
  return TranslateString(kFilterOperatorTexts[static_cast<size_t>(AOperator - 1)]);
}

// Kinds number the comparisons without separate entries for blank and non-blank, so the two
// numberings drift apart after not like. FilterKindToOperator is the inverse and must change
// together with this method.
int32_t FilterOperatorToKind(TcxFilterEditOperator AOperator) {
  if (AOperator >= fcoEqual && AOperator <= fcoNotLike) return AOperator - 1;
  // Blank is stored as "equal" and non-blank as "not equal". The condition value has to be null
  // for FilterKindToOperator to tell them from the plain comparisons later.
  if (AOperator == fcoBlanks) return 0;
  if (AOperator == fcoNonBlanks) return 1;
  // The shift is 3 here and not 1 because the two blank operators take up numbers 9 and 10 but
  // have no kinds of their own: between is operator 11 and becomes kind 8, and the last operator,
  // 26, becomes kind 23.
  if (AOperator >= fcoBetween && AOperator <= fcoLast) return AOperator - 3;
  // An operator outside the known ranges falls back to kind 0, the same as equal.
  return 0;
}

// The null flag is what separates blank from equal. Kind 0 with a null value gives fcoBlanks,
// while kind 0 with a value gives fcoEqual. An equal condition saved with a null value therefore
// comes back as blank.
TcxFilterEditOperator FilterKindToOperator(int32_t AKind, bool AValueIsNull) {
  // These two tests must come before the range test below, which would also accept kinds 0 and 1
  // and turn them into the plain comparisons.
  if (AKind == 0 && AValueIsNull) return fcoBlanks;
  if (AKind == 1 && AValueIsNull) return fcoNonBlanks;
  if (AKind >= 0 && AKind <= 7) return AKind + 1;
  // Undoes the shift by 3 from FilterOperatorToKind: kind 8 becomes operator 11 and kind 23
  // becomes operator 26. Kinds below 0 or above 23 end as fcoNone.
  if (AKind >= 8 && AKind <= 23) return AKind + 3;
  return fcoNone;
}

// The blank pair and the named date periods from yesterday to next year carry their whole meaning
// in the operator, so they take no value. Between and the in-list operators lie outside that range
// and do take values.
bool FilterOperatorHasValues(TcxFilterEditOperator AOperator) {
  return AOperator != fcoBlanks && AOperator != fcoNonBlanks && !(AOperator >= fcoYesterday && AOperator <= fcoLast);
}

// ---- the base helper -----------------------------------------------------------------------------------------------

TcxFilterEditHelperClass TcxCustomFilterEditHelper::StaticClass() {
  // One shared instance stands for the class, created on first use. Its address is the class
  // identity, which InheritsFrom and the registry compare.
  static const TcxCustomFilterEditHelper instance;
  return &instance;
}

// Walks from this helper up through its parents and compares addresses, so a class counts as
// inheriting from itself. A null AClass gives false, because the loop ends before it would compare
// a null.
bool TcxCustomFilterEditHelper::InheritsFrom(TcxFilterEditHelperClass AClass) const {
  for (TcxFilterEditHelperClass c = this; c; c = c->ClassParent())
    if (c == AClass) return true;
  return false;
}

// A filter edit must not run the handlers written for the column's own editor, so these four are
// dropped. The method is also called from PrepareFixedListProperties, which does not go through
// the base InitializeProperties.
void TcxCustomFilterEditHelper::ClearPropertiesEvents(TcxCustomEditProperties* AProperties) const {
  AProperties->OnButtonClick = nullptr;
  AProperties->OnChange = nullptr;
  AProperties->OnEditValueChanged = nullptr;
  AProperties->OnValidate = nullptr;
}

void TcxCustomFilterEditHelper::InitializeEdit(TcxCustomEdit* AEdit, TcxCustomEditProperties* ASourceProperties) const {
  // The question is put to the edit's own properties, not to the source. What matters is whether
  // the filter edit itself needs a button to open its list or step its value.
  const bool keepButtons = KeepsEditButtons(AEdit->Properties());
  InitializeProperties(AEdit->Properties(), ASourceProperties, keepButtons);
}

bool TcxCustomFilterEditHelper::KeepsDefaultValuesProvider(TcxCustomEditProperties*) const { return false; }

// Drop-down and spin edits keep their buttons, since those open the popup or step the value. For
// other edits InitializeProperties clears them, so custom buttons of the column do not show up in
// the filter.
bool TcxCustomFilterEditHelper::KeepsEditButtons(TcxCustomEditProperties* AProperties) const {
  return PropertiesAs<TcxCustomDropDownEditProperties>(AProperties) != nullptr ||
         PropertiesAs<TcxCustomSpinEditProperties>(AProperties) != nullptr;
}

void TcxCustomFilterEditHelper::ReadEditValue(TcxCustomEdit* AEdit, TcxCustomEditProperties* ASourceProperties,
                                              String& ADisplayText, Variant& AValue) const {
  // The value is taken from the edit, but its text is formatted by the source properties, so the
  // condition reads the way the column shows that value.
  AValue = AEdit->EditValue();
  ADisplayText = Utf16ToUtf8(ASourceProperties->GetDisplayText(AValue));
}

// Starts from the basic set, adds the range operators in extended mode, and takes like and not
// like away last. Taking them away last means that no earlier step can bring them back for a
// column that is not text.
TcxFilterEditOperators TcxCustomFilterEditHelper::GetSupportedOperators(TcxCustomEditProperties*,
                                                                        TcxValueTypeClass AValueTypeClass,
                                                                        bool AExtended) const {
  TcxFilterEditOperators result = fcosBasic;
  if (AExtended) result |= fcosRange;
  if (!IsStringValueType(AValueTypeClass)) result &= ~fcosLikePair;
  return result;
}

void TcxCustomFilterEditHelper::InitializeProperties(TcxCustomEditProperties* AProperties,
                                                     TcxCustomEditProperties* ASourceProperties,
                                                     bool AKeepButtons) const {
  // Assign has to come first: it takes over the source's settings, and each line below then
  // overrides the ones a filter edit needs different. Moved further down, it would bring the
  // column's values back.
  AProperties->Assign(ASourceProperties);
  AProperties->Alignment()->SetHorz(taLeftJustify);
  AProperties->Alignment()->SetVert(taTopJustify);
  AProperties->SetBeepOnError(false);
  if (!AKeepButtons) AProperties->Buttons()->Clear();
  // The column may be read-only, but the user must still be able to type a condition for it.
  AProperties->SetReadOnly(false);
  AProperties->SetValidateOnEnter(true);
  // The provider ties the properties to the column's data defaults, so it is cut off unless the
  // helper says that it is needed. The lookup helper keeps it when the source has a list source.
  if (!KeepsDefaultValuesProvider(ASourceProperties)) AProperties->SetDefaultValuesProvider(nullptr);
  ClearPropertiesEvents(AProperties);
}

// Without a value type there is nothing to check and the value passes. Otherwise the coercion
// works on the caller's own variant, so after success the caller goes on with what the coercion
// left there.
bool TcxCustomFilterEditHelper::CheckValueForType(TcxValueTypeClass AValueTypeClass, Variant& AValue) const {
  return AValueTypeClass == nullptr || AValueTypeClass->CoerceVariant(AValue);
}

// Does nothing by default. A helper whose edit should show a stored condition value has to
// override this, as the text, check box and radio group helpers do.
void TcxCustomFilterEditHelper::WriteEditValue(TcxCustomEdit*, TcxCustomEditProperties*, const Variant&) const {}

// With an edit list the edit is requested by its properties class; without one, a new inplace edit
// is created from the edit class. The two class methods of a helper must therefore name a matching
// pair, or the two paths would give different editors.
TcxCustomEdit* TcxCustomFilterEditHelper::GetFilterEdit(TcxCustomEditProperties* AProperties,
                                                        TcxInplaceEditList* AEditList) const {
  TcxCustomEdit* edit = nullptr;
  if (AEditList) {
    edit = AEditList->GetEdit(GetFilterEditPropertiesClass());
  } else {
    edit = TcxCustomEdit::CreateInplace(GetFilterEditClass(), nullptr, false);
  }
  if (edit == nullptr) return nullptr;
  // Runs on both paths, so an edit that the list hands out again is set up for the current item
  // before the caller sees it.
  InitializeEdit(edit, AProperties);
  return edit;
}

// ---- text family ---------------------------------------------------------------------------------------------------

TClass TcxFilterTextEditHelper::GetFilterEditClass() const { return TcxTextEdit::StaticClass(); }
TClass TcxFilterTextEditHelper::GetFilterEditPropertiesClass() const { return TcxTextEditProperties::StaticClass(); }

void TcxFilterTextEditHelper::InitializeProperties(TcxCustomEditProperties* AProperties,
                                                   TcxCustomEditProperties* ASourceProperties,
                                                   bool AKeepButtons) const {
  // The family initialisers form a chain, each calling its parent first and then overriding. The
  // parent call must stay first, because its Assign would undo whatever was set before it.
  TcxCustomFilterEditHelper::InitializeProperties(AProperties, ASourceProperties, AKeepButtons);
  AProperties->SetAutoSelect(true);
  if (auto* text = PropertiesAs<TcxCustomTextEditProperties>(AProperties)) {
    text->SetHideSelection(true);
    text->SetViewStyle(vsNormal);
  }
}

void TcxFilterTextEditHelper::WriteEditValue(TcxCustomEdit* AEdit, TcxCustomEditProperties*,
                                             const Variant& AValue) const {
  AEdit->SetEditValue(AValue);
}

// A memo is matched by pattern or tested for blank, and nothing else. The value type and the
// extended flag are ignored, so a memo column gets the same four operators in both modes.
TcxFilterEditOperators TcxFilterMemoHelper::GetSupportedOperators(TcxCustomEditProperties*, TcxValueTypeClass,
                                                                  bool) const {
  return fcosLikePair | FilterOperatorBit(fcoBlanks) | FilterOperatorBit(fcoNonBlanks);
}

// Overrides the base test by type: the buttons are cleared even where the properties belong to the
// drop-down family.
bool TcxFilterMRUEditHelper::KeepsEditButtons(TcxCustomEditProperties*) const { return false; }

TClass TcxFilterHyperLinkEditHelper::GetFilterEditClass() const { return TcxHyperLinkEdit::StaticClass(); }
TClass TcxFilterHyperLinkEditHelper::GetFilterEditPropertiesClass() const {
  return TcxHyperLinkEditProperties::StaticClass();
}

TClass TcxFilterCurrencyEditHelper::GetFilterEditClass() const { return TcxCurrencyEdit::StaticClass(); }
TClass TcxFilterCurrencyEditHelper::GetFilterEditPropertiesClass() const {
  return TcxCurrencyEditProperties::StaticClass();
}

TcxFilterEditOperators TcxFilterCurrencyEditHelper::GetSupportedOperators(TcxCustomEditProperties*, TcxValueTypeClass,
                                                                          bool AExtended) const {
  return AExtended ? fcosOrdered | fcosRange : fcosOrdered;
}

void TcxFilterCurrencyEditHelper::InitializeProperties(TcxCustomEditProperties* AProperties,
                                                       TcxCustomEditProperties* ASourceProperties,
                                                       bool AKeepButtons) const {
  TcxFilterTextEditHelper::InitializeProperties(AProperties, ASourceProperties, AKeepButtons);
  // These replace the limits and the null text taken over from the column, so its own bounds do
  // not restrict a condition value, and the edit may be left empty.
  if (auto* currency = PropertiesAs<TcxCustomCurrencyEditProperties>(AProperties)) {
    currency->SetMinValue(0.0);
    currency->SetMaxValue(0.0);
    currency->SetNullable(true);
    currency->SetNullString(String());
  }
}

// ---- mask family ---------------------------------------------------------------------------------------------------

TClass TcxFilterMaskEditHelper::GetFilterEditClass() const { return TcxMaskEdit::StaticClass(); }
TClass TcxFilterMaskEditHelper::GetFilterEditPropertiesClass() const { return TcxMaskEditProperties::StaticClass(); }

// The operator set comes from the item's own properties: a masked column never offers like and not like.
TcxFilterEditOperators TcxFilterMaskEditHelper::GetSupportedOperators(TcxCustomEditProperties* ASourceProperties,
                                                                      TcxValueTypeClass AValueTypeClass,
                                                                      bool AExtended) const {
  TcxFilterEditOperators result = fcosOrdered;
  // The cast looks at the source, not at the filter edit. Properties outside the mask family count
  // as unmasked. For example, an unmasked text column in extended mode gets the ordered, like and
  // range sets, while the same column with a mask gets the ordered and range sets.
  auto* mask = PropertiesAs<TcxCustomMaskEditProperties>(ASourceProperties);
  if ((mask == nullptr || !mask->IsMasked()) && IsStringValueType(AValueTypeClass)) result |= fcosLikePair;
  if (AExtended) result |= fcosRange;
  return result;
}

void TcxFilterMaskEditHelper::InitializeProperties(TcxCustomEditProperties* AProperties,
                                                   TcxCustomEditProperties* ASourceProperties,
                                                   bool AKeepButtons) const {
  TcxFilterTextEditHelper::InitializeProperties(AProperties, ASourceProperties, AKeepButtons);
  if (auto* mask = PropertiesAs<TcxCustomMaskEditProperties>(AProperties)) {
    auto* source = PropertiesAs<TcxCustomMaskEditProperties>(ASourceProperties);
    // The mask kind is read from the source and changed on the filter edit alone, so the column
    // keeps its own kind.
    if (source && source->MaskKind() == emkRegExpr) mask->SetMaskKind(emkRegExprEx);
    // The text family has just switched auto-select on; a masked edit turns it off again. The test
    // comes after the mask kind is settled, because it asks the filter edit's final properties.
    mask->SetAutoSelect(!mask->IsMasked());
  }
}

TClass TcxFilterComboBoxHelper::GetFilterEditClass() const { return TcxComboBox::StaticClass(); }
TClass TcxFilterComboBoxHelper::GetFilterEditPropertiesClass() const { return TcxComboBoxProperties::StaticClass(); }

void TcxFilterComboBoxHelper::InitializeProperties(TcxCustomEditProperties* AProperties,
                                                   TcxCustomEditProperties* ASourceProperties,
                                                   bool AKeepButtons) const {
  TcxFilterMaskEditHelper::InitializeProperties(AProperties, ASourceProperties, AKeepButtons);
  if (auto* dropDown = PropertiesAs<TcxCustomDropDownEditProperties>(AProperties)) {
    dropDown->SetButtonGlyph(nullptr);
    dropDown->SetImmediateDropDown(false);
    dropDown->SetPopupAlignment(taLeftJustify);
  }
  if (auto* combo = PropertiesAs<TcxCustomComboBoxProperties>(AProperties)) {
    combo->SetDropDownRows(8);
    // The list is editable here, so a condition may hold a text that is not in the list. The image
    // and lookup helpers call this method first and then switch to a fixed list.
    combo->SetDropDownListStyle(lsEditList);
    combo->SetRevertable(false);
  }
}

TClass TcxFilterImageComboBoxHelper::GetFilterEditClass() const { return TcxImageComboBox::StaticClass(); }
TClass TcxFilterImageComboBoxHelper::GetFilterEditPropertiesClass() const {
  return TcxImageComboBoxProperties::StaticClass();
}

// Such a list picks one of a set of entries, so equality makes sense and, in extended mode, the
// in-list pair. Order and pattern operators are left out whatever the value type is.
TcxFilterEditOperators TcxFilterImageComboBoxHelper::GetSupportedOperators(TcxCustomEditProperties*,
                                                                           TcxValueTypeClass, bool AExtended) const {
  return AExtended ? fcosListEquality | fcosInListPair : fcosListEquality;
}

void TcxFilterImageComboBoxHelper::InitializeProperties(TcxCustomEditProperties* AProperties,
                                                        TcxCustomEditProperties* ASourceProperties,
                                                        bool AKeepButtons) const {
  TcxFilterComboBoxHelper::InitializeProperties(AProperties, ASourceProperties, AKeepButtons);
  // Must follow the inherited call, which sets an editable list. The same goes for the immediate
  // drop-down on the next line, which the combo box step sets to false.
  if (auto* combo = PropertiesAs<TcxCustomComboBoxProperties>(AProperties)) combo->SetDropDownListStyle(lsFixedList);
  if (auto* dropDown = PropertiesAs<TcxCustomDropDownEditProperties>(AProperties)) dropDown->SetImmediateDropDown(true);
  if (auto* image = PropertiesAs<TcxCustomImageComboBoxProperties>(AProperties)) image->SetShowDescriptions(true);
}

TClass TcxFilterLookupComboBoxHelper::GetFilterEditClass() const { return TcxLookupComboBox::StaticClass(); }
TClass TcxFilterLookupComboBoxHelper::GetFilterEditPropertiesClass() const {
  return TcxLookupComboBoxProperties::StaticClass();
}

// Asked by the base InitializeProperties through the whole chain of parents. With a list source
// the provider stays, and without one, or with properties of another class, it is cleared as for
// the other helpers.
bool TcxFilterLookupComboBoxHelper::KeepsDefaultValuesProvider(TcxCustomEditProperties* ASourceProperties) const {
  auto* source = PropertiesAs<TcxLookupComboBoxProperties>(ASourceProperties);
  return source && source->ListSource();
}

void TcxFilterLookupComboBoxHelper::ReadEditValue(TcxCustomEdit* AEdit, TcxCustomEditProperties*,
                                                  String& ADisplayText, Variant& AValue) const {
  AValue = AEdit->EditValue();
  // The edit value is a key, so the text to show is looked up in the edit's own lookup data and
  // not formatted by the source properties. Without lookup data the text is empty, but the key is
  // still returned.
  auto* lookup = dynamic_cast<TcxCustomLookupEdit*>(AEdit);
  TcxCustomLookupEditLookupData* data = lookup ? lookup->LookupData() : nullptr;
  ADisplayText = data ? data->GetDisplayText(AValue) : String();
}

TcxFilterEditOperators TcxFilterLookupComboBoxHelper::GetSupportedOperators(TcxCustomEditProperties*,
                                                                            TcxValueTypeClass, bool AExtended) const {
  return AExtended ? fcosListEquality | fcosInListPair : fcosListEquality;
}

void TcxFilterLookupComboBoxHelper::InitializeProperties(TcxCustomEditProperties* AProperties,
                                                         TcxCustomEditProperties* ASourceProperties,
                                                         bool AKeepButtons) const {
  TcxFilterComboBoxHelper::InitializeProperties(AProperties, ASourceProperties, AKeepButtons);
  if (auto* combo = PropertiesAs<TcxCustomComboBoxProperties>(AProperties)) combo->SetDropDownListStyle(lsFixedList);
  if (auto* lookup = PropertiesAs<TcxCustomLookupEditProperties>(AProperties)) {
    lookup->SetDropDownAutoSize(true);
    lookup->SetIncrementalFiltering(true);
  }
  if (auto* dropDown = PropertiesAs<TcxCustomDropDownEditProperties>(AProperties)) dropDown->SetPopupSizeable(true);
}

// Any key the list holds is a valid condition value, whatever the column's value type.
bool TcxFilterLookupComboBoxHelper::CheckValueForType(TcxValueTypeClass, Variant&) const { return true; }

TClass TcxFilterCalcEditHelper::GetFilterEditClass() const { return TcxCalcEdit::StaticClass(); }
TClass TcxFilterCalcEditHelper::GetFilterEditPropertiesClass() const { return TcxCalcEditProperties::StaticClass(); }

TcxFilterEditOperators TcxFilterCalcEditHelper::GetSupportedOperators(TcxCustomEditProperties*, TcxValueTypeClass,
                                                                      bool AExtended) const {
  return AExtended ? fcosOrdered | fcosRange : fcosOrdered;
}

void TcxFilterCalcEditHelper::InitializeProperties(TcxCustomEditProperties* AProperties,
                                                   TcxCustomEditProperties* ASourceProperties,
                                                   bool AKeepButtons) const {
  TcxFilterMaskEditHelper::InitializeProperties(AProperties, ASourceProperties, AKeepButtons);
  if (auto* calc = PropertiesAs<TcxCustomCalcEditProperties>(AProperties)) calc->SetQuickClose(true);
}

TClass TcxFilterDateEditHelper::GetFilterEditClass() const { return TcxDateEdit::StaticClass(); }
TClass TcxFilterDateEditHelper::GetFilterEditPropertiesClass() const { return TcxDateEditProperties::StaticClass(); }

// The named periods, such as yesterday or next month, are offered here in extended mode. In simple
// mode a date column gets the plain ordered comparisons.
TcxFilterEditOperators TcxFilterDateEditHelper::GetSupportedOperators(TcxCustomEditProperties*, TcxValueTypeClass,
                                                                      bool AExtended) const {
  return AExtended ? fcosOrdered | fcosRange | fcosDates : fcosOrdered;
}

void TcxFilterDateEditHelper::InitializeProperties(TcxCustomEditProperties* AProperties,
                                                   TcxCustomEditProperties* ASourceProperties,
                                                   bool AKeepButtons) const {
  TcxFilterMaskEditHelper::InitializeProperties(AProperties, ASourceProperties, AKeepButtons);
  // Fixes the input rules for a condition date whatever the column chose. They are set after the
  // mask step, which has already taken over the column's settings.
  if (auto* date = PropertiesAs<TcxCustomDateEditProperties>(AProperties)) {
    date->SetDateButtons(TDateButtons{btnClear, btnToday});
    date->SetDateOnError(deNull);
    date->SetInputKind(ikRegExpr);
    date->SetSaveTime(true);
  }
}

TClass TcxFilterSpinEditHelper::GetFilterEditClass() const { return TcxSpinEdit::StaticClass(); }
TClass TcxFilterSpinEditHelper::GetFilterEditPropertiesClass() const { return TcxSpinEditProperties::StaticClass(); }

TcxFilterEditOperators TcxFilterSpinEditHelper::GetSupportedOperators(TcxCustomEditProperties*, TcxValueTypeClass,
                                                                      bool AExtended) const {
  return AExtended ? fcosOrdered | fcosRange : fcosOrdered;
}

void TcxFilterSpinEditHelper::InitializeProperties(TcxCustomEditProperties* AProperties,
                                                   TcxCustomEditProperties* ASourceProperties,
                                                   bool AKeepButtons) const {
  TcxFilterMaskEditHelper::InitializeProperties(AProperties, ASourceProperties, AKeepButtons);
  // The column's spin edit may allow stepping alone; in the filter the number can also be typed.
  if (auto* spin = PropertiesAs<TcxCustomSpinEditProperties>(AProperties)) spin->SetCanEdit(true);
}

TClass TcxFilterTimeEditHelper::GetFilterEditClass() const { return TcxTimeEdit::StaticClass(); }
TClass TcxFilterTimeEditHelper::GetFilterEditPropertiesClass() const { return TcxTimeEditProperties::StaticClass(); }

// The time is reset after the inherited set-up, so each condition starts from zero and not from a
// time left in the edit. A stored value has to be written after this call, or it would be lost.
void TcxFilterTimeEditHelper::InitializeEdit(TcxCustomEdit* AEdit, TcxCustomEditProperties* ASourceProperties) const {
  TcxFilterSpinEditHelper::InitializeEdit(AEdit, ASourceProperties);
  if (auto* time = dynamic_cast<TcxCustomTimeEdit*>(AEdit)) time->SetTime(0);
}

// ---- list helpers --------------------------------------------------------------------------------------------------

namespace {

// The list settings both fixed-list helpers share: no copy of the source, a fixed list, no data defaults
// and none of the item's handlers.
void PrepareFixedListProperties(const TcxCustomFilterEditHelper* AHelper, TcxCustomEditProperties* AProperties) {
  if (auto* combo = PropertiesAs<TcxCustomComboBoxProperties>(AProperties)) {
    // Clearing comes before the callers add their entries. Without it, an edit used for a second
    // item would show the entries of both, and the positions would no longer match the source.
    combo->Items()->Clear();
    combo->SetDropDownListStyle(lsFixedList);
  }
  AProperties->SetDefaultValuesProvider(nullptr);
  AHelper->ClearPropertiesEvents(AProperties);
}

TcxCustomComboBox* ComboOf(TcxCustomEdit* AEdit) { return dynamic_cast<TcxCustomComboBox*>(AEdit); }

}  // namespace

// The check box is shown as a drop-down list with two entries, so the filter can also have nothing
// chosen, which is position -1.
TClass TcxFilterCheckBoxHelper::GetFilterEditClass() const { return TcxComboBox::StaticClass(); }
TClass TcxFilterCheckBoxHelper::GetFilterEditPropertiesClass() const { return TcxComboBoxProperties::StaticClass(); }

TcxFilterEditOperators TcxFilterCheckBoxHelper::GetSupportedOperators(TcxCustomEditProperties*, TcxValueTypeClass,
                                                                      bool) const {
  return fcosListEquality;
}

void TcxFilterCheckBoxHelper::InitializeProperties(TcxCustomEditProperties* AProperties,
                                                   TcxCustomEditProperties* ASourceProperties, bool) const {
  PrepareFixedListProperties(this, AProperties);
  auto* combo = PropertiesAs<TcxCustomComboBoxProperties>(AProperties);
  auto* source = PropertiesAs<TcxCustomCheckBoxProperties>(ASourceProperties);
  if (combo && source) {
    // The order is a contract: checked at position 0, unchecked at position 1. ReadEditValue and
    // WriteEditValue work by these positions, so all three must change together. With other source
    // properties the list stays empty.
    combo->Items()->Add(Utf16ToUtf8(source->GetDisplayText(source->ValueChecked())));
    combo->Items()->Add(Utf16ToUtf8(source->GetDisplayText(source->ValueUnchecked())));
  }
}

void TcxFilterCheckBoxHelper::ReadEditValue(TcxCustomEdit* AEdit, TcxCustomEditProperties* ASourceProperties,
                                            String& ADisplayText, Variant& AValue) const {
  TcxCustomComboBox* combo = ComboOf(AEdit);
  auto* source = PropertiesAs<TcxCustomCheckBoxProperties>(ASourceProperties);
  const int32_t index = combo ? combo->ItemIndex() : -1;
  // No choice, a position beyond the two entries, an edit that is no combo box, or source
  // properties of another kind all give a null value with an empty text.
  if (index < 0 || index > 1 || source == nullptr) {
    AValue = Null();
    ADisplayText = String();
    return;
  }
  AValue = index == 0 ? source->ValueChecked() : source->ValueUnchecked();
  ADisplayText = Utf16ToUtf8(source->GetDisplayText(AValue));
}

void TcxFilterCheckBoxHelper::WriteEditValue(TcxCustomEdit* AEdit, TcxCustomEditProperties* ASourceProperties,
                                             const Variant& AValue) const {
  TcxCustomComboBox* combo = ComboOf(AEdit);
  if (combo == nullptr) return;
  Variant state;
  // The source turns the stored value into a check state, so the column's own checked and
  // unchecked values need no comparing here.
  ASourceProperties->ConvertToDisplayValue(AValue, state, false);
  // Starts as no selection. A null state, or one that is neither checked nor unchecked, leaves it
  // at -1, so the list shows no entry instead of a wrong one.
  int32_t index = -1;
  if (!VarIsNull(state)) {
    const int32_t s = state.AsInteger();
    if (s == cbsUnchecked) index = 1;
    else if (s == cbsChecked) index = 0;
  }
  combo->SetItemIndex(index);
}

TClass TcxFilterRadioGroupHelper::GetFilterEditClass() const { return TcxComboBox::StaticClass(); }
TClass TcxFilterRadioGroupHelper::GetFilterEditPropertiesClass() const { return TcxComboBoxProperties::StaticClass(); }

TcxFilterEditOperators TcxFilterRadioGroupHelper::GetSupportedOperators(TcxCustomEditProperties*, TcxValueTypeClass,
                                                                        bool AExtended) const {
  return AExtended ? fcosListEquality | fcosInListPair : fcosListEquality;
}

void TcxFilterRadioGroupHelper::InitializeProperties(TcxCustomEditProperties* AProperties,
                                                     TcxCustomEditProperties* ASourceProperties, bool) const {
  PrepareFixedListProperties(this, AProperties);
  auto* combo = PropertiesAs<TcxCustomComboBoxProperties>(AProperties);
  auto* source = PropertiesAs<TcxCustomRadioGroupProperties>(ASourceProperties);
  // Captions are added in item order, so a position in the list equals the item's index in the
  // radio group. The read and write methods below rely on this.
  if (combo && source)
    for (int32_t i = 0; i < source->Items()->Count(); ++i) combo->Items()->Add(source->Items()->Items(i)->Caption());
}

void TcxFilterRadioGroupHelper::ReadEditValue(TcxCustomEdit* AEdit, TcxCustomEditProperties* ASourceProperties,
                                              String& ADisplayText, Variant& AValue) const {
  TcxCustomComboBox* combo = ComboOf(AEdit);
  auto* source = PropertiesAs<TcxCustomRadioGroupProperties>(ASourceProperties);
  if (source == nullptr) {
    AValue = Null();
    ADisplayText = String();
    return;
  }
  const int32_t index = combo ? combo->ItemIndex() : -1;
  // With three items the positions 0 to 2 are valid. Position -1, or 3 and above, gives the
  // group's default value and caption, unlike the check box helper, which returns null there.
  if (index < 0 || index >= source->Items()->Count()) {
    AValue = source->DefaultValue();
    ADisplayText = Utf16ToUtf8(source->DefaultCaption());
    return;
  }
  // An item without a value of its own stands for its caption, as in the radio group itself.
  AValue = source->GetEditValueOfIndex(index);
  ADisplayText = source->Items()->Items(index)->Caption();
}

void TcxFilterRadioGroupHelper::WriteEditValue(TcxCustomEdit* AEdit, TcxCustomEditProperties* ASourceProperties,
                                               const Variant& AValue) const {
  TcxCustomComboBox* combo = ComboOf(AEdit);
  if (combo == nullptr) return;
  Variant index;
  // For a radio group the display value is the item index, which is also the list position. A null
  // index clears the selection.
  ASourceProperties->ConvertToDisplayValue(AValue, index, false);
  combo->SetItemIndex(VarIsNull(index) ? -1 : index.AsInteger());
}

// ---- registry ------------------------------------------------------------------------------------------------------

void TcxFilterEditsController::Register(TClass APropertiesClass, TcxFilterEditHelperClass AHelper) {
  if (APropertiesClass == nullptr || AHelper == nullptr) return;
  // The key is the parent of the given class, not the class itself. Other classes derived from
  // that parent then find the same helper, and two registrations whose classes share a parent
  // compete for one key. Duplicates are not refused; FindHelper takes the newest.
  FItems.emplace_back(APropertiesClass->ClassParent(), AHelper);
}

// Both the key and the helper must match, and one entry at most is removed, starting from the
// newest. If an older registration exists under the same key, lookups fall back to it.
void TcxFilterEditsController::Unregister(TClass APropertiesClass, TcxFilterEditHelperClass AHelper) {
  if (APropertiesClass == nullptr) return;
  const TClass key = APropertiesClass->ClassParent();
  for (size_t i = FItems.size(); i-- > 0;)
    if (FItems[i].first == key && FItems[i].second == AHelper) {
      FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
}

// The outer loop climbs the parents, so the nearest registered ancestor wins; the inner loop runs
// from the newest entry down, so a later registration overrides an earlier one. The search starts
// at the parent because Register stores parents: a registered class matches at the first step, and
// a class derived from it one or more steps later. Null means that no helper fits.
TcxFilterEditHelperClass TcxFilterEditsController::FindHelper(TClass APropertiesClass) const {
  if (APropertiesClass == nullptr) return nullptr;
  for (TClass key = APropertiesClass->ClassParent(); key; key = key->ClassParent())
    for (size_t i = FItems.size(); i-- > 0;)
      if (FItems[i].first == key) return FItems[i].second;
  return nullptr;
}

TcxFilterEditsController* GetFilterEditsController() { return FilterEditsControllerState.Get(); }

// Brings an entered value into the column's type before it goes into a condition. It may change
// AValue in place and throws EcxFilterControlError when the helper refuses the value. Without a
// value type it leaves the value alone.
void CheckFilterValue(TcxCustomEdit*, Variant& AValue, TcxFilterEditOperator AOperator,
                      TcxFilterEditHelperClass AHelper, TcxValueTypeClass AValueTypeClass) {
  if (AValueTypeClass == nullptr) return;
  // An empty text in a column that is not textual means "no value", so for a number column it
  // becomes null and passes the next line. In a text column the empty string is a value of its own
  // and stays.
  if (VarIsStr(AValue) && VarToStr(AValue).empty() && !IsStringValueType(AValueTypeClass)) AValue = Null();
  // Null needs no conversion. Like and not like work on a pattern, which is text whatever the
  // column's type, so coercing it could fail or change it.
  if (VarIsNull(AValue) || AOperator == fcoLike || AOperator == fcoNotLike) return;
  // Without a helper the text helper checks the value. A lookup helper accepts every value here,
  // so its keys are not converted to the column's type.
  const TcxCustomFilterEditHelper* helper = AHelper ? AHelper : TcxFilterTextEditHelper::StaticClass();
  if (!helper->CheckValueForType(AValueTypeClass, AValue))
    throw EcxFilterControlError(TranslateString("Неверное значение"));
}

// ---- unit ----------------------------------------------------------------------------------------------------------

namespace {

// The controller has to be created before the first registration. Since the newest entry wins, the
// order of these calls matters where two of the classes share a parent.
void StartFilterControlUtils() {
  TcxFilterEditsController& controller = FilterEditsControllerState.Create();
  controller.Register(TcxCalcEditProperties::StaticClass(), TcxFilterCalcEditHelper::StaticClass());
  controller.Register(TcxCheckBoxProperties::StaticClass(), TcxFilterCheckBoxHelper::StaticClass());
  controller.Register(TcxComboBoxProperties::StaticClass(), TcxFilterComboBoxHelper::StaticClass());
  controller.Register(TcxCurrencyEditProperties::StaticClass(), TcxFilterCurrencyEditHelper::StaticClass());
  controller.Register(TcxDateEditProperties::StaticClass(), TcxFilterDateEditHelper::StaticClass());
  controller.Register(TcxHyperLinkEditProperties::StaticClass(), TcxFilterHyperLinkEditHelper::StaticClass());
  controller.Register(TcxImageComboBoxProperties::StaticClass(), TcxFilterImageComboBoxHelper::StaticClass());
  controller.Register(TcxMaskEditProperties::StaticClass(), TcxFilterMaskEditHelper::StaticClass());
  controller.Register(TcxMemoProperties::StaticClass(), TcxFilterMemoHelper::StaticClass());
  controller.Register(TcxMRUEditProperties::StaticClass(), TcxFilterMRUEditHelper::StaticClass());
  controller.Register(TcxLookupComboBoxProperties::StaticClass(), TcxFilterLookupComboBoxHelper::StaticClass());
  controller.Register(TcxRadioGroupProperties::StaticClass(), TcxFilterRadioGroupHelper::StaticClass());
  controller.Register(TcxSpinEditProperties::StaticClass(), TcxFilterSpinEditHelper::StaticClass());
  controller.Register(TcxTextEditProperties::StaticClass(), TcxFilterTextEditHelper::StaticClass());
  controller.Register(TcxTimeEditProperties::StaticClass(), TcxFilterTimeEditHelper::StaticClass());
  // The label shows text: its values are typed as text. It registers here because the label's own library
  // sits below the grid's.
  controller.Register(TcxLabelProperties::StaticClass(), TcxFilterTextEditHelper::StaticClass());
}

// Releases the controller with all its entries, so the helpers registered above need no separate
// Unregister calls.
void FinishFilterControlUtils() { FilterEditsControllerState.Free(); }

}  // namespace

// Constant-initialised, so the descriptor is ready before any code runs. The registrations wait
// for the start routine and do not depend on the order in which source files are initialised.
constinit const TUnit cxFilterControlUtilsUnit{"cxFilterControlUtils", {}, &StartFilterControlUtils,
                                                &FinishFilterControlUtils};

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(EcxFilterControlError)
RTL_DEFINE_CLASS(TcxFilterEditsController)

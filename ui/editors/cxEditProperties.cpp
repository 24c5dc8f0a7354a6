/*
 * Keeps the settings an editor works with, reports their changes through OnPropertiesChanged, and
 * runs the validation handlers. Setters and sub-objects lead to TcxCustomEditProperties::Changed,
 * which BeginUpdate and EndUpdate hold back so that a group of writes is reported once. Horizontal
 * alignment and ReadOnly may be left unset; a default values provider, when there is one, then
 * supplies them. Properties objects are listed in the shared edit state from construction to
 * destruction, which is how a dying provider finds those that still point at it. The sub-objects
 * are made in AfterConstruction, so an object is usable only after that has run.
 */
#include <algorithm>

#include "rtl/EndOnExit.h"
#include "rtl/TypInfo.h"
#include "ui/base/cxClasses.h"
#include "ui/editors/cxEdit.h"
#include "ui/editors/detail/cxEditState.h"

namespace {

// Goes straight through the shared edit state, so it may be called only while that state exists.
// Code that can run later asks EditState.Get() first, as ClearUsages and the properties'
// destructor do.
std::vector<TcxCustomEditProperties*>& Instances() { return cx_edit_detail::EditState->PropertiesInstances; }

const char* const cxSEditInvalidValue = "Введено неверное значение. Нажмите Esc для отмены";

}  // namespace

const std::vector<TcxCustomEditProperties*>& EditPropertiesInstances() { return Instances(); }

// ---- TcxCustomEditPropertiesValues --------------------------------------------------------------------------

// ReadOnly is written by the properties' own ReadOnly, which is stored exactly when this flag is set.
RTL_PUBLISHED(TcxCustomEditPropertiesValues) {
  prop("ReadOnly", &TcxCustomEditPropertiesValues::ReadOnly, &TcxCustomEditPropertiesValues::SetReadOnly)
      .Stored(false);
}

// nullptr when the owner is not a properties object; the forwarding methods below then do nothing.
TcxCustomEditProperties* TcxCustomEditPropertiesValues::Properties() const {
  return dynamic_cast<TcxCustomEditProperties*>(FOwner);
}

void TcxCustomEditPropertiesValues::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TcxCustomEditPropertiesValues*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  // The closing EndUpdate asks the owner for a notification, so an assignment is reported even
  // when the flag did not change.
  BeginUpdate();
  EndOnExit update([&] { EndUpdate(); });
  SetReadOnly(source->FReadOnly);
}

void TcxCustomEditPropertiesValues::BeginUpdate() {
  if (TcxCustomEditProperties* properties = Properties()) properties->BeginUpdate();
}

void TcxCustomEditPropertiesValues::EndUpdate() {
  if (TcxCustomEditProperties* properties = Properties()) properties->EndUpdate(true);
}

void TcxCustomEditPropertiesValues::RestoreDefaults() { SetReadOnly(false); }

void TcxCustomEditPropertiesValues::Changed() {
  if (TcxCustomEditProperties* properties = Properties()) properties->Changed();
}

// The names are looked up in the owner's class, not in this one; without an owner the answer is
// false.
bool TcxCustomEditPropertiesValues::IsPropertyPublished(const String& APropertyName) const {
  return FOwner && IsPublishedProp(FOwner->ClassType(), APropertyName);
}

// Clearing the flag leaves the owner's FReadOnlyValue as it was: GetReadOnly merely stops using it
// and turns to the provider.
void TcxCustomEditPropertiesValues::SetReadOnly(bool Value) {
  if (FReadOnly == Value) return;
  FReadOnly = Value;
  Changed();
}

// ---- TcxEditAlignment -------------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxEditAlignment) {
  // No default is declared because a Horz equal to the default may have been set on purpose; the
  // Stored functions decide instead.
  prop("Horz", &TcxEditAlignment::Horz, &TcxEditAlignment::SetHorz).NoDefault().Stored(&TcxEditAlignment::IsHorzStored);
  prop("Vert", &TcxEditAlignment::Vert, &TcxEditAlignment::SetVert).NoDefault().Stored(&TcxEditAlignment::IsVertStored);
}

void TcxEditAlignment::DoChanged() {
  if (OnChanged) OnChanged(this);
}

void TcxEditAlignment::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TcxEditAlignment*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  // The assigned flag travels with the value, so a Horz that was only a default remains one in the
  // copy. SetHorz would have switched the flag on.
  FVert = source->FVert;
  FHorz = source->FHorz;
  FIsHorzAssigned = source->FIsHorzAssigned;
  DoChanged();
}

void TcxEditAlignment::Reset() {
  // Only the flag is cleared; Vert is not part of the reset.
  FIsHorzAssigned = false;
  DoChanged();
}

// Assigning marks Horz as set even with the value it already had: a user who picks the default on purpose
// keeps it when the data defaults change later.
void TcxEditAlignment::SetHorz(TAlignment Value) {
  if (FIsHorzAssigned && FHorz == Value) return;
  FHorz = Value;
  FIsHorzAssigned = true;
  DoChanged();
}

void TcxEditAlignment::SetVert(TcxEditVertAlignment Value) {
  if (FVert == Value) return;
  FVert = Value;
  DoChanged();
}

// ---- TcxCustomEditDefaultValuesProvider ---------------------------------------------------------------------

void TcxCustomEditDefaultValuesProvider::BeforeDestruction() {
  // Properties still pointing at this provider let go of it here, while it is whole. Otherwise a
  // later GetReadOnly or GetAlignment would call into a destroyed object.
  ClearUsages();
  inherited::BeforeDestruction();
}

void TcxCustomEditDefaultValuesProvider::ClearUsages() {
  IcxEditDefaultValuesProvider* self = this;
  if (!cx_edit_detail::EditState.Get()) return;  // the unit finished: no properties are listed
  // The provider keeps no list of its users, so the whole registry is searched. Properties owned
  // by an edit control raise Changed when they lose it; others are cleared silently.
  for (TcxCustomEditProperties* properties : Instances())
    if (properties->DefaultValuesProvider() == self) properties->SetDefaultValuesProvider(nullptr);
}

TAlignment TcxCustomEditDefaultValuesProvider::GetDefaultAlignment() { return taLeftJustify; }

// ---- TcxCustomEditProperties --------------------------------------------------------------------------------

RTL_PUBLISHED(TcxCustomEditProperties) {
  prop("Alignment", &TcxCustomEditProperties::GetAlignment, &TcxCustomEditProperties::SetAlignment)
      .Stored(&TcxCustomEditProperties::IsAlignmentStored);
  prop("AssignedValues", &TcxCustomEditProperties::AssignedValues, &TcxCustomEditProperties::SetAssignedValues);
  prop("AutoSelect", &TcxCustomEditProperties::AutoSelect, &TcxCustomEditProperties::SetAutoSelect).Default(true);
  prop("BeepOnError", &TcxCustomEditProperties::BeepOnError, &TcxCustomEditProperties::SetBeepOnError)
      .Default(false);
  prop("ClearKey", &TcxCustomEditProperties::ClearKey, &TcxCustomEditProperties::SetClearKey)
      .Default(TShortCut(0));
  prop("ClickKey", &TcxCustomEditProperties::ClickKey, &TcxCustomEditProperties::SetClickKey)
      .Default(cxEditDefaultClickKey);
  prop("ImmediatePost", &TcxCustomEditProperties::ImmediatePost, &TcxCustomEditProperties::SetImmediatePost)
      .Default(false);
  // False is a meaningful setting too: it overrides a provider that says read-only. So the
  // assigned flag, not a comparison with a default, decides whether the value is stored.
  prop("ReadOnly", &TcxCustomEditProperties::GetReadOnly, &TcxCustomEditProperties::SetReadOnly)
      .NoDefault()
      .Stored(&TcxCustomEditProperties::IsReadOnlyStored);
  prop("UseLeftAlignmentOnEditing", &TcxCustomEditProperties::UseLeftAlignmentOnEditing,
       &TcxCustomEditProperties::SetUseLeftAlignmentOnEditing)
      .NoDefault()
      .Stored(&TcxCustomEditProperties::IsUseLeftAlignmentOnEditingStored);
  prop("ValidateOnEnter", &TcxCustomEditProperties::ValidateOnEnter, &TcxCustomEditProperties::SetValidateOnEnter)
      .Default(false);
  event("OnButtonClick", &TcxCustomEditProperties::OnButtonClick, &TcxCustomEditProperties::OnButtonClick);
  event("OnChange", &TcxCustomEditProperties::OnChange, &TcxCustomEditProperties::OnChange);
  event("OnEditValueChanged", &TcxCustomEditProperties::OnEditValueChanged,
        &TcxCustomEditProperties::OnEditValueChanged);
  event("OnValidate", &TcxCustomEditProperties::OnValidate, &TcxCustomEditProperties::OnValidate);
}

TcxCustomEditProperties::TcxCustomEditProperties(TPersistent* AOwner) : TcxInterfacedPersistent(AOwner) {
  // Listed before its sub-objects are made, so code walking the list may meet an object whose
  // AfterConstruction has not run yet.
  Instances().push_back(this);
}

void TcxCustomEditProperties::AfterConstruction() {
  inherited::AfterConstruction();
  FFreeNotificator = New<TcxFreeNotificator>(nullptr);
  FFreeNotificator->OnComponentRemoved = Event<TComponent*>(this, &TcxCustomEditProperties::FreeNotification);
  FAlignment = New<TcxEditAlignment>(this);
  // Only FAlignment gets a handler. FStoredAlignment, made below, has none, so its Assign and
  // Reset are silent and the methods that call them must see to Changed themselves.
  FAlignment->OnChanged = TNotifyEvent(this, &TcxCustomEditProperties::RestoreDefaultAlignment);
  // The class is asked for here and not in the constructor, where C++ would not reach a derived
  // class's override.
  FAssignedValues = CreateAs<TcxCustomEditPropertiesValues>(GetAssignedValuesClass(), this);
  FButtons = New<TcxEditButtons>(this);
  FButtons->OnChange = TNotifyEvent(this, &TcxCustomEditProperties::AlignmentChanged);
  FUseLeftAlignmentOnEditing = GetFlag10();
  FStoredAlignment = New<TcxEditAlignment>(this);
}

TcxCustomEditProperties::~TcxCustomEditProperties() {
  FDefaultValuesProvider = nullptr;
  FreeAndNil(FButtons);
  FreeAndNil(FStoredAlignment);
  FreeAndNil(FAssignedValues);
  FreeAndNil(FAlignment);
  FreeAndNil(FFreeNotificator);
  // The edit state may be gone before the last properties object is; there is then no list to
  // leave.
  if (cx_edit_detail::TcxEditState* st = cx_edit_detail::EditState.Get()) std::erase(st->PropertiesInstances, this);
}

bool TcxCustomEditProperties::IsOwnerDestroying() const {
  auto* component = dynamic_cast<TComponent*>(Owner());
  return component && component->ComponentState().Contains(csDestroying);
}

bool TcxCustomEditProperties::IsOwnerWriting() const {
  auto* component = dynamic_cast<TComponent*>(Owner());
  return component && component->ComponentState().Contains(csWriting);
}

bool TcxCustomEditProperties::IsOwnerEditControl() const { return dynamic_cast<TcxCustomEdit*>(Owner()) != nullptr; }

TClass TcxCustomEditProperties::GetContainerClass() const { return TcxCustomEdit::StaticClass(); }

void TcxCustomEditProperties::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TcxCustomEditProperties*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  // The setters and the plain field writes below end in one Changed, raised even when nothing
  // differed.
  BeginUpdate();
  EndOnExit update([&] { EndUpdate(true); });
  SetAutoSelect(source->AutoSelect());
  FButtons->Assign(source->Buttons());
  SetButtonsViewStyle(source->ButtonsViewStyle());
  FBeepOnError = source->FBeepOnError;
  FClearKey = source->FClearKey;
  FClickKey = source->FClickKey;
  SetUseLeftAlignmentOnEditing(source->UseLeftAlignmentOnEditing());
  FDefaultValuesProvider = source->FDefaultValuesProvider;
  // The source fills an unset Horz with its own default but leaves the assigned flag off, so the
  // value still counts as a default here and is worked out afresh on the next read.
  SetAlignment(source->GetAlignment());
  // Cleared first, so that a ReadOnly the source leaves unset becomes unset here too. Example:
  // this object has ReadOnly set to true and the source has none; the flag ends up false, and
  // GetReadOnly answers from the provider just copied.
  FAssignedValues->SetReadOnly(false);
  if (source->FAssignedValues->ReadOnly()) SetReadOnly(source->GetReadOnly());
  FImmediatePost = source->FImmediatePost;
  FUseMouseWheel = source->FUseMouseWheel;
  FValidateOnEnter = source->FValidateOnEnter;
  OnButtonClick = source->OnButtonClick;
  OnChange = source->OnChange;
  OnEditValueChanged = source->OnEditValueChanged;
  OnValidate = source->OnValidate;
}

// Handler of FAlignment's OnChanged. It restores nothing: it carries a change made on the object
// GetAlignment returned back into FStoredAlignment. Without that, the next GetAlignment would
// overwrite the change.
void TcxCustomEditProperties::RestoreDefaultAlignment(TObject*) {
  FStoredAlignment->Assign(FAlignment);
  Changed();
}

void TcxCustomEditProperties::SetAlignment(TcxEditAlignment* Value) {
  FStoredAlignment->Assign(Value);
  Changed();
}

// Connected to the OnChange of the buttons; changes of the alignment arrive through
// RestoreDefaultAlignment.
void TcxCustomEditProperties::AlignmentChanged(TObject*) { Changed(); }

void TcxCustomEditProperties::ComponentFreeNotification(TComponent*) {}

TAlignment TcxCustomEditProperties::GetDefaultHorzAlignment() {
  if (FDefaultValuesProvider) return FDefaultValuesProvider->GetDefaultAlignment();
  // Without a provider the answer is whatever FAlignment holds, which is why GetAlignment copies
  // the stored alignment into it before asking.
  return FAlignment->Horz();
}

String TcxCustomEditProperties::GetValidationErrorText() { return TranslateString(cxSEditInvalidValue); }

bool TcxCustomEditProperties::HasDataDisplayFormat(bool AIsEditing) {
  uint8_t options = GetDisplayFormatOptions();
  if (AIsEditing || !(options & cxEditDisplayFormatApplies) || !FDefaultValuesProvider) return false;
  // The provider receives the inverse of the option: with cxEditDisplayFormatWhileEditing set it
  // is asked with false.
  return FDefaultValuesProvider->HasDisplayFormat(!(options & cxEditDisplayFormatWhileEditing));
}

void TcxCustomEditProperties::Changed() {
  if (IsChangedLocked()) return;
  // An owner being destroyed is not told, as its handler could reach parts that are already gone.
  if (IsOwnerDestroying()) return;
  if (OnPropertiesChanged) OnPropertiesChanged(this);
}

// Values are compared as they would be displayed, so two that differ but convert to the same
// display value are equal. The conversion defined below just copies, which makes this a plain
// Variant comparison.
bool TcxCustomEditProperties::AreEditValuesEqual(const Variant& AEditValue1, const Variant& AEditValue2) {
  Variant display1, display2;
  ConvertToDisplayValue(AEditValue1, display1, false);
  ConvertToDisplayValue(AEditValue2, display2, false);
  return display1 == display2;
}

TcxCustomEditViewData* TcxCustomEditProperties::CreateViewData(TcxCustomEditStyle* AStyle, bool AIsInplace) {
  TcxCustomEditViewDataClass cls = GetViewDataClass();
  // The class record may carry no Create; the result is then nullptr, and callers must expect it.
  return cls.Create ? cls.Create(this, AStyle, AIsInplace) : nullptr;
}

WideString TcxCustomEditProperties::GetDisplayText(const Variant&, bool, bool) { return WideString(); }

uint32_t TcxCustomEditProperties::GetSupportedOperations() { return FButtons->Count() > 0 ? 16u : 0u; }

bool TcxCustomEditProperties::IsEditValueValid(Variant& AEditValue, bool AEditFocused) {
  return IsEditValueValidAsIs(AEditValue, AEditFocused);
}

bool TcxCustomEditProperties::IsEditValueValidAsIs(const Variant&, bool) { return true; }

void TcxCustomEditProperties::ConvertToDisplayValue(const Variant& AEditValue, Variant& ADisplayValue, bool) {
  ADisplayValue = AEditValue;
}

void TcxCustomEditProperties::RestoreDefaults() {
  // Silent, and outside the update without harm: the EndUpdate below reports the alignment
  // together with ReadOnly.
  FStoredAlignment->Reset();
  BeginUpdate();
  EndOnExit update([&] { EndUpdate(true); });
  FAssignedValues->RestoreDefaults();
}

void TcxCustomEditProperties::CopyExtraDataTo(TcxCustomEditProperties*) {}

void TcxCustomEditProperties::CheckDisplayValue(Variant& ADisplayValue, String& AErrorText,
                                                IcxEditValidationSite* AEdit, bool& AError) {
  if (!NeedsDisplayValueValidation()) return;
  // A text supplied by the caller is kept; the standard one only fills an empty one, and the
  // handlers may still replace it.
  if (AErrorText.empty()) AErrorText = GetValidationErrorText();
  bool modified = false;
  DoValidate(ADisplayValue, AErrorText, modified, AEdit, AError);
}

int32_t TcxCustomEditProperties::GetEditValueSource(bool) const { return 0; }

void TcxCustomEditProperties::EndUpdate(bool AInvokeChanged) {
  // A surplus call is ignored, so the count never drops below zero here. With nested updates only
  // the outermost reports: from a count of 2, the first call leaves 1 and is silent, the second
  // reaches 0 and calls Changed if AInvokeChanged is true.
  if (FUpdateCount <= 0) return;
  if (--FUpdateCount == 0 && AInvokeChanged) Changed();
}

void TcxCustomEditProperties::SetDefaultValuesProvider(IcxEditDefaultValuesProvider* AProvider) {
  FDefaultValuesProvider = AProvider;
  if (IsOwnerEditControl()) Changed();
}

bool TcxCustomEditProperties::CanModify() {
  // ReadOnly explicitly set to false wins, and the provider is not asked. When it is unset, the
  // provider must agree twice: GetDefaultReadOnly false with GetDefaultCanModify false still gives
  // false.
  if (FAssignedValues->ReadOnly() && !FReadOnlyValue) return true;
  if (!GetReadOnly() && FDefaultValuesProvider) return FDefaultValuesProvider->GetDefaultCanModify();
  return !GetReadOnly();
}

bool TcxCustomEditProperties::UsesDataDisplayFormat() {
  uint8_t options = GetDisplayFormatOptions();
  // GetEditValueSource as defined above returns 0 for both arguments, so this is false unless a
  // derived class answers 1 for false.
  return (options & cxEditDisplayFormatApplies) && GetEditValueSource(true) == 0 && GetEditValueSource(false) == 1 &&
         FDefaultValuesProvider &&
         FDefaultValuesProvider->HasDisplayFormat(!(options & cxEditDisplayFormatWhileEditing));
}

// Without an editor (a host checking a value on its own) the handlers of these properties fire with no
// Sender, and a rejected value keeps the text it had, as there is no shown text to go back to.
void TcxCustomEditProperties::DoValidate(Variant& ADisplayValue, String& AErrorText, bool& ADisplayValueModified,
                                         IcxEditValidationSite* AEdit, bool& AError) {
  ADisplayValueModified = false;
  // With an editor, the handlers come from its own properties and its repository item, which need
  // not be this object. The own handler runs first, and the item's sees the value, text and error
  // it left.
  TcxCustomEditProperties* own = AEdit ? AEdit->GetOwnProperties() : this;
  if (!own) own = this;
  TcxCustomEditProperties* item = AEdit ? AEdit->GetRepositoryItemProperties() : nullptr;
  bool ownHandler = own->OnValidate.Assigned();
  bool itemHandler = item && item->OnValidate.Assigned();
  if (!ownHandler && !itemHandler) return;
  Variant before = ADisplayValue;
  TObject* sender = AEdit ? AEdit->GetValidationSender() : nullptr;
  if (ownHandler) own->OnValidate(sender, ADisplayValue, AErrorText, AError);
  // Checked again instead of relying on itemHandler, because the first handler may have detached
  // this one.
  if (item && item->OnValidate.Assigned()) item->OnValidate(sender, ADisplayValue, AErrorText, AError);
  // An accepted value leaves ADisplayValueModified false, even if a handler changed it.
  if (!AError) return;
  // Example: "12" is rejected. If a handler also replaced it with "10", the flag becomes true and
  // "10" stays; if it was left alone, the editor's current display text takes its place.
  ADisplayValueModified = VarToStr(ADisplayValue) != VarToStr(before);
  if (!ADisplayValueModified && AEdit) ADisplayValue = Variant(AEdit->GetCurrentDisplayText());
}

TcxEditAlignment* TcxCustomEditProperties::GetAlignment() {
  // Muted during the copy: Assign ends in DoChanged, and the handler would turn a mere read into a
  // Changed.
  FAlignment->OnChanged = nullptr;
  FAlignment->Assign(FStoredAlignment);
  // The returned object shows the effective Horz while its assigned flag stays off. When the owner
  // is being written and there is something to store, the default is left out and the stored
  // values go through as they are.
  if (!(IsAlignmentStored() && IsOwnerWriting()) && !FStoredAlignment->IsHorzAssigned())
    FAlignment->FHorz = GetDefaultHorzAlignment();
  FAlignment->OnChanged = TNotifyEvent(this, &TcxCustomEditProperties::RestoreDefaultAlignment);
  return FAlignment;
}

bool TcxCustomEditProperties::IsAlignmentStored() const {
  // Vert has no assigned flag, so taTopJustify counts as not set.
  return FStoredAlignment->IsHorzAssigned() || FStoredAlignment->Vert() != taTopJustify;
}

void TcxCustomEditProperties::SetAutoSelect(bool Value) {
  if (FAutoSelect == Value) return;
  FAutoSelect = Value;
  Changed();
}

void TcxCustomEditProperties::SetButtonsViewStyle(TcxEditButtonsViewStyle Value) {
  if (FButtonsViewStyle == Value) return;
  FButtonsViewStyle = Value;
  Changed();
}

bool TcxCustomEditProperties::GetReadOnly() {
  if (FAssignedValues->ReadOnly()) return FReadOnlyValue;
  return FDefaultValuesProvider ? FDefaultValuesProvider->GetDefaultReadOnly() : false;
}

void TcxCustomEditProperties::SetReadOnly(bool Value) {
  // Setting the value already in effect by default is not skipped: it switches the flag on, and
  // from then on the provider is no longer asked.
  if (FAssignedValues->ReadOnly() && FReadOnlyValue == Value) return;
  // One notification for the flag and the value together.
  BeginUpdate();
  FReadOnlyValue = Value;
  // Does nothing when the flag is already on; a change from an explicit true to false is still
  // reported, by the EndUpdate that follows.
  FAssignedValues->SetReadOnly(true);
  EndUpdate(true);
}

void TcxCustomEditProperties::SetUseLeftAlignmentOnEditing(bool Value) {
  if (FUseLeftAlignmentOnEditing == Value) return;
  FUseLeftAlignmentOnEditing = Value;
  Changed();
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxCustomEditPropertiesValues)
RTL_DEFINE_CLASS(TcxEditAlignment)
RTL_DEFINE_CLASS(TcxCustomEditDefaultValuesProvider)
RTL_DEFINE_CLASS(TcxCustomEditProperties)

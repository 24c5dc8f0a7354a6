// The editor control: construction, the edit value and its change events, editing permission, validation,
// posting, focus and the repository item. Keys, mouse, in-place activation and layout live in
// cxEditControlInput.cpp.

#include <algorithm>
#include <utility>

#include "forms/Forms.h"
#include "rtl/Assert.h"
#include "rtl/EndOnExit.h"
#include "rtl/ScopeExit.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include "ui/base/cxClasses.h"
#include "ui/base/cxVariants.h"
#include "ui/editors/cxEdit.h"

namespace {

// Passed through TranslateString when SetRepositoryItem refuses an item whose properties class
// does not fit the editor.
const char* const cxSEditRepositoryItemInvalid = "Элемент хранилища недоступен";

// Set by CreateInplace for the constructor of the one editor it makes.
thread_local bool gNextEditIsInplace = false;

}  // namespace

// ---- small routines -------------------------------------------------------------------------------------------

bool VarEqualsExact(const Variant& A, const Variant& B) {
  // The type codes must match before the values are compared, so an integer 1 and a text "1" count
  // as different.
  return VarType(A) == VarType(B) && VariantValuesEqualEx(A, B);
}

// Character 0 counts as space, while the vertical tab (11) and the no-break space (160) do not.
bool IsSpaceChar(char32_t C) { return C == 0 || C == 9 || C == 10 || C == 12 || C == 13 || C == 32; }

// The message is sent, not posted, so the control has handled the key when this returns.
void SendKeyDown(TWinControl* AControl, uint16_t AKey) { SendMessage(AControl->Handle(), WM_KEYDOWN, AKey, 0); }

void SendChar(TWinControl* AControl, char32_t AChar) {
  SendMessage(AControl->Handle(), WM_CHAR, static_cast<WPARAM>(AChar), 0);
}

TShiftState MouseButtonToShift(TMouseButton AButton) {
  switch (AButton) {
    case mbLeft:
      return TShiftState{ssLeft};
    case mbRight:
      return TShiftState{ssRight};
    case mbMiddle:
      return TShiftState{ssMiddle};
  }
  return TShiftState{};
}

// Takes buttons by number: 1 is left, 2 is right and 3 is middle. Any other number gives an empty
// set.
TShiftState ButtonToShift(uint8_t AButton) {
  switch (AButton) {
    case 1:
      return TShiftState{ssLeft};
    case 2:
      return TShiftState{ssRight};
    case 3:
      return TShiftState{ssMiddle};
    default:
      return TShiftState{};
  }
}

// Builds the key flags that mouse messages carry in wParam: Ctrl with the left button gives
// MK_CONTROL | MK_LBUTTON, 8 + 1 = 9. Alt has no such flag and is lost here.
WPARAM ShiftStateToMouseKeys(TShiftState AShift) {
  WPARAM keys = 0;
  if (AShift.Contains(ssShift)) keys |= MK_SHIFT;
  if (AShift.Contains(ssCtrl)) keys |= MK_CONTROL;
  if (AShift.Contains(ssLeft)) keys |= MK_LBUTTON;
  if (AShift.Contains(ssMiddle)) keys |= MK_MBUTTON;
  if (AShift.Contains(ssRight)) keys |= MK_RBUTTON;
  return keys;
}

// Each side grows on its own: 10 by 30 enlarged with 20 by 5 becomes 20 by 30.
void EnlargeSize(SIZE& ASize, const SIZE& AOther) {
  ASize.cx = std::max(ASize.cx, AOther.cx);
  ASize.cy = std::max(ASize.cy, AOther.cy);
}

bool IsRegionEmpty(TcxRegion* ARegion) { return !ARegion || ARegion->HasNoArea(); }

// The union ends up in the first region; when either one is null, nothing happens.
void CombineRegionOr(TcxRegion* ARegion, TcxRegion* AOther) {
  if (ARegion && AOther) ARegion->CombineWith(AOther, rcmAdd, false);
}

// The search starts with the object itself, so a component is returned as its own owner component.
// Null comes back when the chain ends without one.
TComponent* OwnerComponentOf(TPersistent* APersistent) {
  while (APersistent) {
    if (auto* component = dynamic_cast<TComponent*>(APersistent)) return component;
    APersistent = GetPersistentOwner(APersistent);
  }
  return nullptr;
}

// ---- TcxCustomEditData --------------------------------------------------------------------------------------

TcxCustomEditData::TcxCustomEditData(TcxCustomEdit* AEdit) : FEdit(AEdit) {}

// The notificator reports the edit's destruction, and EditRemoved then clears FEdit, so data that
// outlives its edit holds null instead of a dangling pointer.
void TcxCustomEditData::AfterConstruction() {
  inherited::AfterConstruction();
  FFreeNotificator = New<TcxFreeNotificator>(nullptr);
  FFreeNotificator->OnComponentRemoved = Event<TComponent*>(this, &TcxCustomEditData::EditRemoved);
  if (FEdit) FFreeNotificator->FreeNotification(FEdit);
}

TcxCustomEditData::~TcxCustomEditData() { FreeAndNil(FFreeNotificator); }

void TcxCustomEditData::EditRemoved(TComponent* AComponent) {
  if (AComponent == FEdit) FEdit = nullptr;
}

// ---- TcxCustomEdit: construction ----------------------------------------------------------------------------

RTL_PUBLISHED(TcxCustomEdit) {
  prop("RepositoryItem", &TcxCustomEdit::RepositoryItem, &TcxCustomEdit::SetRepositoryItem);
  event("PropertiesEvents", &TcxCustomEdit::PropertiesEvents, &TcxCustomEdit::PropertiesEvents);
  event("OnFocusChanged", &TcxCustomEdit::OnFocusChanged, &TcxCustomEdit::OnFocusChanged);
}

// The exchange consumes the mark at once, so another editor created while this one is being built
// does not become in-place by accident.
TcxCustomEdit::TcxCustomEdit(TComponent* AOwner)
    : TcxContainer(AOwner), FIsInplace(std::exchange(gNextEditIsInplace, false)) {}

// The in-place state must be known already in the constructor, but creation through a class
// reference passes only the owner, so it travels in a thread-local mark. The reset on exit clears
// the mark even when construction throws before consuming it.
TcxCustomEdit* TcxCustomEdit::CreateInplace(TClass AClass, TComponent* AOwner, bool AIsInplace) {
  gNextEditIsInplace = AIsInplace;
  ScopeExit reset([] { gNextEditIsInplace = false; });
  return CreateAs<TcxCustomEdit>(AClass, AOwner);
}

// The properties exist before the container asks for its style and view info classes, which come from them.
void TcxCustomEdit::AfterConstruction() {
  FProperties = CreateAs<TcxCustomEditProperties>(GetPropertiesClass(), this);
  inherited::AfterConstruction();
  InitializeEdit();
}

// Builds the parts in order of dependence: the events catcher first, because notifications read
// its lock count, then the inner edit, then the data binding, and last the properties' link to the
// binding's defaults.
void TcxCustomEdit::InitializeEdit() {
  FChangeEventsCatcher = New<TcxEditChangeEventsCatcher>(this);
  if (!FProperties) FProperties = CreateAs<TcxCustomEditProperties>(GetPropertiesClass(), this);
  SetControlStyle(ControlStyle() + csCaptureMouse + csSetCaption);
  SetTabStop(true);
  IcxCustomInnerEdit* inner = nullptr;
  CreateInnerEdit(inner);
  FInnerEdit = inner;
  // An editor without an inner edit class stays without an inner control, so the other methods
  // test FInnerEdit before using it.
  if (FInnerEdit) {
    FInnerEditControl = FInnerEdit->GetControl();
    InitializeInnerEdit();
    SetInnerControl(FInnerEditControl);
  }
  SetControlStyle(ControlStyle() + csReplicatable);
  // The children must be replicatable as well, otherwise a painted copy of the editor could miss
  // its inner parts.
  for (int32_t i = 0; i < ControlCount(); ++i) {
    TControl* child = Controls(i);
    child->SetControlStyle(child->ControlStyle() + csReplicatable);
  }
  FDataBinding = CreateAs<TcxEditDataBinding>(GetDataBindingClass(), this);
  FAutoSize = !FIsInplace;
  FCaptureButtonVisibleIndex = -1;
  FEditValue = Null();
  BindPropertiesChanged(true);
  // An in-place editor handles the arrows and the other keys itself instead of leaving them to
  // dialog navigation. Tab is added only when there is no inner edit class.
  if (FIsInplace) {
    TcxControlKeys keys{ckAllKeys, ckArrows};
    if (!GetInnerEditClass()) keys.Include(ckTab);
    SetKeys(keys);
  }
  FDblClickTimer = New<TcxTimer>(nullptr);
  FDblClickTimer->SetEnabled(false);
  FDblClickTimer->SetInterval(static_cast<int32_t>(GetDoubleClickTime()));
  FDblClickTimer->SetOnTimer(TNotifyEvent(this, &TcxCustomEdit::DoubleClickTimerTick));
  // Only a standalone editor gives its own properties the data defaults at this point; an in-place
  // one is left without them.
  if (!FIsInplace) FProperties->SetDefaultValuesProvider(FDataBinding->GetDefaultValuesProvider());
  // Makes the first SetParent with a real parent run the setup that was put off until then.
  FIsJustCreated = true;
}

// The destroying flag goes up first, because the notification methods test it and return. The
// binding is freed only after the properties have dropped its defaults provider, which would
// otherwise dangle.
void TcxCustomEdit::BeforeDestruction() {
  FIsEditDestroying = true;
  FreeAndNil(FDblClickTimer);
  if (FRepositoryItem) {
    FRepositoryItem->RemoveListener(this);
    // Both links to the item are cut here, so it cannot call an editor that is already half gone.
    FRepositoryItem->RemoveFreeNotification(this);
    FRepositoryItem = nullptr;
  }
  if (FInnerEdit) FInnerEdit->SetOnChange(TNotifyEvent());
  UnhookInnerEditWindowProc();
  FInnerEdit = nullptr;
  BindPropertiesChanged(false);
  if (!FIsInplace && FProperties) FProperties->SetDefaultValuesProvider(nullptr);
  FreeAndNil(FDataBinding);
  inherited::BeforeDestruction();
}

TcxCustomEdit::~TcxCustomEdit() {
  // The properties are kept until the destructor because the style and view info classes are still
  // asked from them during the inherited BeforeDestruction.
  FreeAndNil(FProperties);
  FreeAndNil(FChangeEventsCatcher);
}

void TcxCustomEdit::BindPropertiesChanged(bool ABind) {
  if (!FProperties) return;
  FProperties->OnPropertiesChanged =
      ABind ? TNotifyEvent(this, static_cast<void (TcxCustomEdit::*)(TObject*)>(&TcxCustomEdit::PropertiesChanged))
            : TNotifyEvent();
}

// The control is created with this editor as owner. It may hand out its inner edit through
// IcxInnerEditSource, or be the inner edit itself; if it is neither, the result is null and the
// editor runs without one.
void TcxCustomEdit::CreateInnerEdit(IcxCustomInnerEdit*& AInnerEdit) {
  AInnerEdit = nullptr;
  TClass cls = GetInnerEditClass();
  if (!cls) return;
  TComponent* control = CreateAs<TComponent>(cls, this);
  if (auto* source = dynamic_cast<IcxInnerEditSource*>(control))
    AInnerEdit = source->GetInnerEdit();
  else
    AInnerEdit = dynamic_cast<IcxCustomInnerEdit*>(control);
}

void TcxCustomEdit::InitializeInnerEdit() {
  FInnerEdit->SetParent(this);
  FInnerEdit->SetOnChange(TNotifyEvent(this, &TcxCustomEdit::InnerEditChanged));
  if (FInnerEditControl) FInnerEditControl->SetParentShowHint(false);
}

void TcxCustomEdit::SetParent(TWinControl* Value) {
  // Runs once, at the first real parent. A null parent does not use up the flag, so the setup
  // still happens later.
  if (FIsJustCreated && Value && FDataBinding) {
    FIsJustCreated = false;
    FDataBinding->ClearWhenNoData();
    PropertiesChanged(static_cast<TObject*>(FProperties));
    FDataBinding->UpdateDisplayValue();
  }
  inherited::SetParent(Value);
}

void TcxCustomEdit::ReadState(TReader* Reader) {
  // The properties change one by one while they are read, so their notification is disconnected;
  // Loaded connects it again and refreshes once.
  BindPropertiesChanged(false);
  inherited::ReadState(Reader);
}

// Change events raised while the form is read are dropped: the values come from the resource.
void TcxCustomEdit::Loaded() {
  inherited::Loaded();
  LockChangeEvents(true);
  LockClick(true);
  // The locks are released in reverse order. The second argument, false, drops the collected
  // change events instead of firing them.
  EndOnExit unlock([this] {
    LockClick(false);
    LockChangeEvents(false, false);
  });
  FDataBinding->ClearWhenNoData();
  RecalculateAtCursor();
  // With a repository item the editor's own properties are not in effect, so their changes stay
  // unheard.
  if (!FRepositoryItem) BindPropertiesChanged(true);
  PropertiesChanged(static_cast<TObject*>(GetActiveProperties()));
  EditViewInfo()->Shadow = false;
  StyleChanged(GetStyle());
}

void TcxCustomEdit::SetName(const String& Value) {
  inherited::SetName(Value);
  if (FDataBinding) FDataBinding->ClearWhenNoData();
}

void TcxCustomEdit::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  // The item is being destroyed elsewhere, so the editor lets go of it and returns to its own
  // properties.
  if (Operation == opRemove && AComponent && AComponent == FRepositoryItem) SetRepositoryItem(nullptr);
}

TClass TcxCustomEdit::GetDataBindingClass() const { return TcxEditDataBinding::StaticClass(); }

bool TcxCustomEdit::ExecuteAction(TBasicAction* AAction) { return FDataBinding && FDataBinding->ExecuteAction(AAction); }

bool TcxCustomEdit::UpdateAction(TBasicAction* AAction) { return FDataBinding && FDataBinding->UpdateAction(AAction); }

// ---- properties and the repository item -----------------------------------------------------------------------

TcxContainerStyleClass TcxCustomEdit::GetStyleClass() const {
  return FProperties ? FProperties->GetStyleClass() : TcxContainerStyleClass::Of<TcxEditStyle>();
}

TClass TcxCustomEdit::GetViewInfoClass() const {
  return FProperties ? FProperties->GetViewInfoClass() : TcxCustomEditViewInfo::StaticClass();
}

// Button style, button transparency and popup border are not shown by the base editor.
TcxContainerStyleValues TcxCustomEdit::GetHiddenStyleValues() const {
  return TcxContainerStyleValues{svButtonStyle, svButtonTransparency, svPopupBorderStyle};
}

bool TcxCustomEdit::IsNativeStyle() { return TcxCustomEditViewData::IsNativeStyleFor(GetStyle()->LookAndFeel()); }

// Each editor that asks re-points the shared properties of its item to its own data defaults.
TcxCustomEditProperties* TcxCustomEdit::GetActiveProperties() {
  // An item replaces the editor's own properties as a whole; the two sets are not merged.
  if (!FRepositoryItem) return FProperties;
  TcxCustomEditProperties* properties = FRepositoryItem->Properties();
  if (FDataBinding) properties->SetDefaultValuesProvider(FDataBinding->GetDefaultValuesProvider());
  return properties;
}

TcxCustomEditProperties* TcxCustomEdit::GetRepositoryItemProperties() {
  return FRepositoryItem ? FRepositoryItem->Properties() : nullptr;
}

String TcxCustomEdit::GetCurrentDisplayText() { return DisplayText(); }

bool TcxCustomEdit::CanUseRepositoryItem(TcxEditRepositoryItem* AItem) {
  // Null is accepted, since it clears the item. Otherwise the item's properties class must be this
  // editor's properties class or a descendant, so the editor finds all the settings it expects.
  return !AItem || AItem->GetPropertiesClass()->InheritsFrom(GetPropertiesClass());
}

void TcxCustomEdit::SetRepositoryItem(TcxEditRepositoryItem* Value) {
  if (Value == FRepositoryItem) return;
  // The refusal comes before anything is touched, so after the exception the old item is still
  // fully connected.
  if (!CanUseRepositoryItem(Value)) throw Exception(TranslateString(cxSEditRepositoryItemInvalid));
  BeforeRepositoryItemChange();
  if (FRepositoryItem) {
    FRepositoryItem->RemoveListener(this);
    FRepositoryItem->RemoveFreeNotification(this);
  }
  FRepositoryItem = Value;
  bool quiet = IsLoading() || IsEditDestroying();
  if (Value) {
    Value->AddListener(this);
    Value->FreeNotification(this);
    // Own properties stop asking the data for defaults while an item is in charge;
    // GetActiveProperties gives the provider to the item's properties instead.
    FProperties->SetDefaultValuesProvider(nullptr);
    if (!quiet) PropertiesChanged(static_cast<TObject*>(Value->Properties()));
    BindPropertiesChanged(false);
  } else {
    // While loading, the connection is left to Loaded, which makes it once everything has been
    // read.
    if (!quiet) BindPropertiesChanged(true);
    FProperties->SetDefaultValuesProvider(FDataBinding->GetDefaultValuesProvider());
  }
  RepositoryItemChanged();
}

// The item is going away: it is forgotten without calling it again. The editor goes back to its own
// properties, bound and fed with its data defaults as they were before the item was set.
void TcxCustomEdit::ItemRemoved(TcxEditRepositoryItem* AItem) {
  if (AItem != FRepositoryItem) return;
  FRepositoryItem = nullptr;
  if (IsEditDestroying()) return;
  BindPropertiesChanged(true);
  if (!FIsInplace && FDataBinding) FProperties->SetDefaultValuesProvider(FDataBinding->GetDefaultValuesProvider());
}

void TcxCustomEdit::PropertiesChanged(TcxEditRepositoryItem* AItem) {
  if (IsLoading() || IsEditDestroying() || !AItem) return;
  PropertiesChanged(static_cast<TObject*>(AItem->Properties()));
}

void TcxCustomEdit::PropertiesChanged(TObject*) {
  // The argument is not used: whichever set of properties reported, the active one is read again.
  // The validated mark falls because new settings may reject a text that was accepted before.
  if (!FDataBinding || IsEditDestroying()) return;
  FValidated = false;
  // The inner edit accepts typing only when the active properties allow it and the binding has
  // data to edit.
  if (FInnerEdit) FInnerEdit->SetReadOnly(GetActiveProperties()->ReadOnly() || !FDataBinding->IsDataAvailable());
  RecalculateAtCursor();
}

// ---- the edit value ---------------------------------------------------------------------------------------------

void TcxCustomEdit::SetEditValue(const Variant& Value) {
  // A value arriving while changing is locked is dropped, not kept for later. This shields the
  // editor while DoEditing asks for permission.
  if (FEditValueChangingLockCount > 0) return;
  LockClick(true);
  EndOnExit unlock([&] { LockClick(false); });
  // A value set by the program needs no permission; one that comes from a key must first be
  // allowed by DoEditing.
  if (!FKeyboardAction || DoEditing()) AssignEditValue(Value);
}

// Does the same as SetEditValue but without locking clicks.
void TcxCustomEdit::ApplyEditValue(const Variant& Value) {
  if (FEditValueChangingLockCount > 0) return;
  if (!FKeyboardAction || DoEditing()) AssignEditValue(Value);
}

void TcxCustomEdit::AssignEditValue(const Variant& Value) {
  if (FKeyboardAction && !DoEditing()) return;
  TcxCustomEditProperties* properties = GetActiveProperties();
  // The comparison has to happen before FEditValue is overwritten. Properties that cannot compare
  // values give false here, and NotifyChange then raises the value event for them.
  bool changed = properties->CanCompareEditValues() && !VarEqualsExact(FEditValue, Value);
  FEditValue = Value;
  RefreshDisplayFromEditValue();
  // A keyboard change leaves the editor modified and due for validation, while a value from the
  // program counts as the new clean state.
  if (FKeyboardAction)
    SetModifiedAfterEnter(true);
  else
    SetModified(false);
  if (changed) {
    NotifyEditValueChanged();
    if (!GetActiveProperties()->FiresOwnChangeEvent()) NotifyChange();
  }
}

void TcxCustomEdit::ApplyDisplayValueLocked(const Variant& ADisplayValue) {
  // Assigning the value would change the modified flags, but validation only converts what was
  // typed, so the flags are put back as they were.
  SaveModified();
  EndOnExit restore([&] { RestoreModified(); });
  ApplyDisplayValue(ADisplayValue);
}

void TcxCustomEdit::EditValueToDisplayValue(const Variant& AEditValue, Variant& ADisplayValue) {
  GetActiveProperties()->ConvertToDisplayValue(AEditValue, ADisplayValue, IsEditFocused());
}

// ---- modified state and change events ---------------------------------------------------------------------------

void TcxCustomEdit::SetModified(bool Value) {
  // Clearing also drops the mark of typing since the last entry, but setting does not raise it, so
  // an editor can be modified without needing validation on exit.
  FModified = Value;
  if (!Value) FModifiedAfterEnter = false;
}

// True implies modified and cancels an earlier validation. False clears only this mark and leaves
// FModified as it is.
void TcxCustomEdit::SetModifiedAfterEnter(bool Value) {
  FModifiedAfterEnter = Value;
  if (Value) {
    FModified = true;
    FValidated = false;
  }
}

// A stack is used because the brackets nest: posting can run inside the exit sequence, and each
// restore must return its own save.
void TcxCustomEdit::SaveModified() { FModifiedStack.emplace_back(FModified, FModifiedAfterEnter); }

void TcxCustomEdit::RestoreModified() {
  // Saves and restores come in pairs; a restore without its save would hand back another bracket's state.
  VORN_ASSERT(!FModifiedStack.empty());
  if (FModifiedStack.empty()) return;
  std::tie(FModified, FModifiedAfterEnter) = FModifiedStack.back();
  FModifiedStack.pop_back();
}

// Locks are counted, so nested callers do not unlock each other; an extra unlock at zero is
// ignored.
void TcxCustomEdit::LockClick(bool ALock) {
  if (ALock)
    ++FClickLockCount;
  else if (FClickLockCount > 0)
    --FClickLockCount;
}

void TcxCustomEdit::LockEditValueChanging(bool ALock) {
  if (ALock)
    ++FEditValueChangingLockCount;
  else if (FEditValueChangingLockCount > 0)
    --FEditValueChangingLockCount;
}

namespace {

bool HasOnChange(TcxCustomEditProperties* AOwn, TcxCustomEditProperties* AItem) {
  return (AOwn && AOwn->OnChange.Assigned()) || (AItem && AItem->OnChange.Assigned());
}

bool HasOnEditValueChanged(TcxCustomEditProperties* AOwn, TcxCustomEditProperties* AItem) {
  return (AOwn && AOwn->OnEditValueChanged.Assigned()) || (AItem && AItem->OnEditValueChanged.Assigned());
}

}  // namespace

// Collects change events while locked and fires each kind at most once when the last lock goes.
// With two nested locks and three changes, the first unlock only lowers the count from 2 to 1, and
// the second one calls OnChange a single time.
void TcxCustomEdit::LockChangeEvents(bool ALock, bool AInvokeChanged) {
  TcxEditChangeEventsCatcher* catcher = FChangeEventsCatcher;
  if (!catcher) return;
  if (ALock) {
    if (catcher->LockCount == 0) {
      // The outermost lock starts with clean marks, so events dropped by an earlier unlock cannot
      // surface later.
      catcher->OnChangeEvent = false;
      catcher->OnEditValueChangedEvent = false;
    }
    ++catcher->LockCount;
    return;
  }
  if (catcher->LockCount <= 0) return;
  if (--catcher->LockCount > 0 || !AInvokeChanged || IsLoading() || IsEditDestroying()) return;
  // The marks are taken and cleared before the handlers run, because a handler may lock again or
  // make further changes.
  bool change = std::exchange(catcher->OnChangeEvent, false);
  bool editValueChanged = std::exchange(catcher->OnEditValueChangedEvent, false);
  // A handler may destroy the editor, so its life is checked before the second event is raised.
  cx_edit_detail::TAliveLink alive(this);
  if (change && HasOnChange(FProperties, GetRepositoryItemProperties())) DoOnChange();
  if (!alive) return;
  if (editValueChanged && HasOnEditValueChanged(FProperties, GetRepositoryItemProperties())) DoOnEditValueChanged();
}

void TcxCustomEdit::DoOnChange() {
  // The item's properties are fetched before the first handler runs. The editor's own handler is
  // called first, then the item's, and the second is skipped if the editor has died.
  TcxCustomEditProperties* item = GetRepositoryItemProperties();
  cx_edit_detail::TAliveLink alive(this);
  if (FProperties->OnChange) FProperties->OnChange(this);
  if (alive && item && item->OnChange) item->OnChange(this);
}

void TcxCustomEdit::DoOnEditValueChanged() {
  TcxCustomEditProperties* item = GetRepositoryItemProperties();
  cx_edit_detail::TAliveLink alive(this);
  if (FProperties->OnEditValueChanged) FProperties->OnEditValueChanged(this);
  if (alive && item && item->OnEditValueChanged) item->OnEditValueChanged(this);
}

void TcxCustomEdit::NotifyChange() {
  if (IsLoading() || IsEditDestroying()) return;
  cx_edit_detail::TAliveLink alive(this);
  if (HasOnChange(FProperties, GetRepositoryItemProperties())) {
    if (FChangeEventsCatcher->LockCount > 0) {
      // Under a lock the event is only noted; several changes leave a single mark, which
      // LockChangeEvents turns into one call.
      FChangeEventsCatcher->OnChangeEvent = true;
    } else if (FIsInplace) {
      // The host reads Modified inside the handler: it sees the change as made.
      SaveModified();
      ScopeExit restore([&] {
        if (alive) RestoreModified();
      });
      FModified = true;
      FModifiedAfterEnter = true;
      DoOnChange();
    } else {
      DoOnChange();
    }
  }
  if (!alive) return;
  TcxCustomEditProperties* properties = GetActiveProperties();
  // For properties that cannot compare values, each change counts as a change of the edit value.
  // Those that fire their own event are left out.
  if (!properties->FiresOwnChangeEvent() && !properties->CanCompareEditValues()) NotifyEditValueChanged();
}

void TcxCustomEdit::NotifyEditValueChanged() {
  if (IsLoading() || IsEditDestroying()) return;
  // Without a handler nothing is marked or called, even while locked.
  if (!HasOnEditValueChanged(FProperties, GetRepositoryItemProperties())) return;
  if (FChangeEventsCatcher->LockCount > 0) {
    FChangeEventsCatcher->OnEditValueChangedEvent = true;
    return;
  }
  if (!FIsInplace) {
    DoOnEditValueChanged();
    return;
  }
  cx_edit_detail::TAliveLink alive(this);
  // As in NotifyChange, an in-place host sees the editor as modified inside its handler, and the
  // real flags return afterwards.
  SaveModified();
  FModified = true;
  FModifiedAfterEnter = true;
  EndOnExit restore([&] { if (alive) RestoreModified(); });
  DoOnEditValueChanged();
}

void TcxCustomEdit::InnerEditChanged(TObject*) {
  // Focus tells typing from a change made by the program: only a focused editor marks the text as
  // typed and due for validation.
  if (Focused()) SetModifiedAfterEnter(true);
  NotifyChange();
}

// ---- editing permission ------------------------------------------------------------------------------------------

bool TcxCustomEdit::CanModify() {
  TcxCustomEditProperties* properties = GetActiveProperties();
  // An in-place editor is governed by its properties alone; its binding is not asked.
  if (FIsInplace) return properties->CanModify();
  // A ReadOnly set explicitly overrides the data: assigned false permits editing without asking
  // the provider. If it was never assigned, both the provider and the binding must agree, and a
  // missing provider means no.
  if (properties->AssignedValues()->ReadOnly()) return !properties->ReadOnly();
  IcxEditDefaultValuesProvider* provider = FDataBinding->GetDefaultValuesProvider();
  return provider && provider->GetDefaultCanModify() && FDataBinding->CanModify();
}

bool TcxCustomEdit::DoEditing() {
  if (!SupportsEditing()) return false;
  // The data is already being edited, so permission was granted earlier and the handlers are not
  // asked again.
  if (FDataBinding->GetModified()) return true;
  // The flag is up only while permission is being asked; the old value is restored so that nested
  // requests work.
  bool savedRequest = std::exchange(FEditingRequest, true);
  ScopeExit finish([&] { FEditingRequest = savedRequest; });
  bool allowed = CanModify();
  if (allowed && OnEditing) {
    if (FIsInplace) {
      // During the host's handler, values set through SetEditValue or ApplyEditValue are dropped,
      // so the handler cannot replace what is being edited.
      LockEditValueChanging(true);
      EndOnExit unlock([&] { LockEditValueChanging(false); });
      OnEditing(this, allowed);
    } else {
      OnEditing(this, allowed);
    }
  }
  if (allowed && !FIsInplace) {
    // The same lock covers the call into the data, which may send its current value back to the
    // editor; the binding has the last word on the permission.
    LockEditValueChanging(true);
    EndOnExit unlock([&] { LockEditValueChanging(false); });
    allowed = FDataBinding->PostData();
  }
  return allowed;
}

// ---- validation and posting -------------------------------------------------------------------------------------

bool TcxCustomEdit::DoValidateEdit(bool ARaiseOnError) {
  // Nothing typed since the last entry, or a text already checked, needs no work and counts as
  // valid.
  if (!FModifiedAfterEnter || FValidated) return true;
  Variant displayValue(DisplayText());
  String errorText;
  bool error = false;
  TcxCustomEditProperties* properties = GetActiveProperties();
  // The check may correct displayValue as well as report an error, so the code below uses the
  // variable and not the text on screen.
  if (properties->NeedsDisplayValueValidation()) properties->CheckDisplayValue(displayValue, errorText, this, error);
  if (error) {
    cx_edit_detail::TAliveLink alive(this);
    // A value a handler corrected is shown even when the error goes on to the user.
    EndOnExit showCorrected([&] {
      if (!alive) return;
      if (DisplayText() != VarToStr(displayValue)) SetInnerEditDisplayValue(displayValue);
      if (Visible()) {
        SelectAll();
        if (!NeedsInnerEdit()) UpdateDrawValue();
      }
    });
    // The message loop runs only when HandleValidationError returns, which means the error text
    // was empty; with a text it throws, and the corrected value is still shown on the way out.
    if (ARaiseOnError) {
      HandleValidationError(errorText);
      if (Application) Application->ProcessMessages();
    }
    return false;
  }
  // The text passed the check but the edit was refused, so it is neither applied nor marked as
  // validated.
  if (FKeyboardAction && !DoEditing()) return true;
  ApplyDisplayValueLocked(displayValue);
  // A standalone editor that has already lost the focus is done with this entry. A focused one
  // keeps the mark, and FValidated prevents a second check.
  if (!FIsInplace && !Focused()) FModifiedAfterEnter = false;
  FValidated = true;
  return true;
}

// Focus changes are not heard while the focus is taken back; the focus state is read again afterwards,
// so that the host hears that the editor has the focus again.
void TcxCustomEdit::HandleValidationError(const String& AErrorText) {
  // The focus is taken back only if it was lost. FValidationError makes DoEnter, DoExitSequence
  // and FocusChanged skip their work meanwhile, so regaining the focus does not start another
  // validation.
  if (!Focused() && Visible()) {
    cx_edit_detail::TAliveLink alive(this);
    {
      FValidationError = true;
      ScopeExit done([&] {
        if (alive) FValidationError = false;
      });
      if (FInnerEdit && FInnerEditControl && FInnerEditControl->CanFocus())
        FInnerEdit->SafelySetFocus();
      else if (CanFocus())
        SetFocus();
    }
    if (!alive) return;
    FocusChanged();
    if (!alive) return;
  }
  if (Visible()) SelectAll();
  if (GetActiveProperties()->BeepOnError()) MessageBeep(0);
  // An empty text means that the focus, selection and beep are wanted but no new exception, which
  // is how PostEditValue uses it before passing on the original one.
  if (!AErrorText.empty()) throw Exception(AErrorText);
}

void TcxCustomEdit::ValidateInput() {
  if (!DoValidateEdit(true)) return;
  // After a successful check the display is rebuilt from the edit value, so the user sees the
  // stored form and not the raw typing.
  RefreshDisplayFromEditValue();
  FValidated = true;
}

bool TcxCustomEdit::CanPostEditValue() { return FDataBinding->GetModified() && !IsDesigning(); }

bool TcxCustomEdit::IsBoundToData() {
  IcxEditDefaultValuesProvider* provider = FDataBinding ? FDataBinding->GetDefaultValuesProvider() : nullptr;
  return provider && provider->IsDataBound();
}

bool TcxCustomEdit::IsPaintCopyOfDataEdit() {
  return IsBoundToData() && ControlState().Contains(csPaintCopy);
}

// A failed post leaves the value as the user typed it, still modified, and the error goes on to whoever
// asked for the post (a key or the exit go to the application's exception handling). An in-place editor
// is no exception: its host's failure must not pass for a successful post.
//
// The post is no keyboard action, even when a key asked for it: the data that comes back after the post
// (a bound dataset shows the posted record again) must not put the record back into edit.
void TcxCustomEdit::PostEditValue(bool AValidate) {
  cx_edit_detail::TAliveLink alive(this);
  const bool savedKeyboardAction = std::exchange(FKeyboardAction, false);
  ScopeExit restoreKeyboardAction([&] {
    if (alive) FKeyboardAction = savedKeyboardAction;
  });
  // Validation runs before BeginPosting, so a rejected text leaves no posting bracket open.
  if (AValidate && !DoValidateEdit(true)) return;
  BeginPosting();
  try {
    // An in-place editor leaves the storing to its host's handler and then counts as unmodified; a
    // standalone one writes through the data binding.
    if (FIsInplace) {
      if (OnPostEditValue) OnPostEditValue(this);
      if (alive) SetModified(false);
    } else {
      FDataBinding->SetStoredValue(GetEditValue());
    }
  } catch (...) {
    // If the failing post destroyed the editor, no member may be touched, so the exception simply
    // goes on.
    if (!alive) throw;
    // The bracket is closed before the error handling, which moves the focus and so can run other
    // code of the editor.
    EndPosting();
    HandleValidationError(String());
    throw;
  }
  if (alive) EndPosting();
}

// ---- focus ------------------------------------------------------------------------------------------------------

void TcxCustomEdit::DoEnter() {
  if (IsEditDestroying()) return;
  cx_edit_detail::TAliveLink alive(this);
  // When the focus is only being taken back after an error, this is no new entry, and the typed
  // text must stay untouched.
  if (!FValidationError) {
    // Entered again without having been left (the focus went to the form meanwhile, as when the editor
    // was disabled while it had it): what was typed since the last entry is still the user's, to be
    // validated and posted when the editor is left, and the display keeps it rather than showing the value
    // from before the typing.
    const bool typedNotLeft = FModifiedAfterEnter;
    // Entry handlers and the display refresh may change the flags. They are restored at the end,
    // except for the typing mark, which is false for a fresh entry.
    SaveModified();
    EndOnExit finish([&] {
      if (!alive) return;
      RestoreModified();
      FModifiedAfterEnter = typedNotLeft;
    });
    inherited::DoEnter();
    if (!typedNotLeft) {
      if (alive && RefreshDisplayOnFocusChange()) FDataBinding->UpdateDisplayValue();
      // Remembers the value at entry as the one to return to if the edit is reset.
      if (alive && GetActiveProperties()->CanResetEditValue()) FPrevEditValue = FEditValue;
      if (alive && RefreshDisplayOnFocusChange()) RefreshDisplayFromEditValue();
    }
  }
  if (alive) RecalculateAtCursor();
}

void TcxCustomEdit::DoExit() {
  // Leaving is not typing: with the flag down, values set on the way out skip the request for
  // permission.
  bool savedKeyboardAction = std::exchange(FKeyboardAction, false);
  cx_edit_detail::TAliveLink alive(this);
  ScopeExit restore([&] { if (alive) FKeyboardAction = savedKeyboardAction; });
  DoExitSequence();
}

void TcxCustomEdit::DoExitSequence() {
  if (IsEditDestroying() || FValidationError) return;
  bool modifiedAtStart = FModified;
  cx_edit_detail::TAliveLink alive(this);
  {
    SaveModified();
    ScopeExit restore([&] {
      if (alive) RestoreModified();
    });
    if (FModifiedAfterEnter) {
      bool valid = true;
      // The change events of validation and posting are held back until both have finished, so
      // handlers do not run between the two steps.
      WithEditChangeEventsLocked([&] {
        valid = DoValidateEdit(true);
        // False skips validation, which has just been done on the line above.
        if (valid && !FIsInplace && CanPostEditValue()) PostEditValue(false);
      });
      // The flags return to their saved state, so the typing is still marked and the next exit
      // validates it again.
      if (!valid) return;
    }
    if (RefreshDisplayOnFocusChange()) FDataBinding->UpdateDisplayValue();
    UpdateDrawValue();
    RecalculateAtCursor();
  }
  inherited::DoExit();
  if (!alive) return;
  // Reached only after a completed exit: an exception from validation or posting skips it and
  // keeps the typing mark. FModified is set back in case an exit handler changed it.
  FModifiedAfterEnter = false;
  FModified = modifiedAtStart;
}

void TcxCustomEdit::FocusChanged() {
  if (IsEditDestroying() || FValidationError || !FDataBinding) return;
  cx_edit_detail::TAliveLink alive(this);
  // Focus counts only while the application is active, so switching to another program is treated
  // as losing it.
  bool focused = Focused() && Application && Application->Active();
  if (focused != FFocused) {
    FFocused = focused;
    inherited::FocusChanged();
    if (!alive) return;
    UpdateDrawValue();
  }
  TCustomForm* form = GetParentForm(this);
  // A modal form that has closed with a result such as mrOk no longer moves the focus out of the
  // editor, so the text is validated here, without raising. After mrCancel the typing is left
  // unapplied.
  if (form && form->FormState().Contains(fsModal) && !form->Visible() && form->ModalResult() != mrNone &&
      form->ModalResult() != mrCancel)
    DoValidateEdit(false);
}

bool TcxCustomEdit::IsActiveControl() {
  if (Focused()) return true;
  TCustomForm* form = GetParentForm(this);
  if (!form) return false;
  TWinControl* active = form->ActiveControl();
  // With an inner control, the form reports that one as active, so it counts as this editor even
  // when the window focus is elsewhere.
  return active && (active == this || active == FInnerEditControl);
}

void TcxCustomEdit::FocusInnerControl() {
  if (FInnerEdit)
    FInnerEdit->SafelySetFocus();
  else
    inherited::FocusInnerControl();
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxCustomEditData)
RTL_DEFINE_CLASS(TcxCustomEdit)
RTL_DEFINE_CLASS(TcxEditChangeEventsCatcher)

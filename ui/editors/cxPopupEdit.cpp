// The popup edit: hosting a control of the form in the popup and giving it back.

#include "ui/editors/cxPopupEdit.h"

#include "forms/Forms.h"
#include "rtl/ClassRegistry.h"
#include "rtl/EndOnExit.h"
#include "rtl/ScopeExit.h"
#include "rtl/TypInfo.h"
#include "ui/base/cxClasses.h"
#include "ui/base/cxGraphics.h"
#include "ui/editors/cxEditConsts.h"

namespace {

// Russian for "circular references are not allowed". CheckPopupControl passes it through
// TranslateString before raising it.
constexpr const char* cxSEditPopupCircularReferencingError = "Циклические ссылки не допустимы";

}  // namespace

// ---- the popup window's view info ----------------------------------------------------------------------------

void TcxPopupEditPopupWindowViewInfo::DrawBorder(TcxCanvas* ACanvas, RECT& R) {
  // Only a non-native epbsFrame3D border is drawn here; the other combinations go to the inherited
  // drawing.
  if (NativeStyle || PopupBorderStyle != epbsFrame3D) {
    inherited::DrawBorder(ACanvas, R);
    return;
  }
  // Whatever the client edge says: two raised bevels, then an inactive-border ring and a face ring.
  ACanvas->DrawBevelEdge(R, false, true);
  // R shrinks by one pixel per side after each ring, so each ring is drawn just inside the last
  // one. After four rings the caller gets the inner area back in R: {0, 0, 100, 50} becomes {4, 4,
  // 96, 46}.
  InflateRect(&R, -1, -1);
  ACanvas->DrawBevelEdge(R, false, false);
  InflateRect(&R, -1, -1);
  ACanvas->FrameRect(R, TColor(clSystemColor | COLOR_INACTIVEBORDER));
  InflateRect(&R, -1, -1);
  ACanvas->FrameRect(R, clBtnFace);
  InflateRect(&R, -1, -1);
}

// ---- properties ------------------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxPopupEditProperties) {
  using P = TcxPopupEditProperties;
  // A property equal to its Default is left out of the saved form, so on loading it keeps what
  // construction gave it. The defaults listed here therefore have to agree with the values the
  // AfterConstruction methods set, for example 200 for PopupHeight and 250 for PopupWidth.
  prop("Alignment", &P::GetAlignment, &P::SetAlignment).Stored(&P::IsAlignmentStored);
  prop("AlwaysShowBlanksAndLiterals", &P::AlwaysShowBlanksAndLiterals, &P::SetAlwaysShowBlanksAndLiterals)
      .Default(false);
  prop("AssignedValues", &P::AssignedValues, &P::SetAssignedValues);
  prop("AutoSelect", &P::AutoSelect, &P::SetAutoSelect).Default(true);
  prop("BeepOnError", &P::BeepOnError, &P::SetBeepOnError).Default(false);
  prop("ButtonGlyph", &P::ButtonGlyph, &P::SetButtonGlyph);
  prop("CaseInsensitive", &P::CaseInsensitive, &P::SetCaseInsensitive).Default(true);
  prop("CharCase", &P::CharCase, &P::SetCharCase).Default(ecNormal);
  prop("ClearKey", &P::ClearKey, &P::SetClearKey).Default(TShortCut(0));
  prop("EchoMode", &P::EchoMode, &P::SetEchoMode).Default(eemNormal);
  prop("HideSelection", &P::HideSelection, &P::SetHideSelection).Default(true);
  prop("IgnoreMaskBlank", &P::IgnoreMaskBlank, &P::SetIgnoreMaskBlank).Default(false);
  prop("ImeMode", &P::ImeMode, &P::SetImeMode).Default(imDontCare);
  prop("ImeName", &P::ImeName, &P::SetImeName);
  prop("ImmediateDropDown", &P::ImmediateDropDown, &P::SetImmediateDropDown).Default(true);
  prop("ImmediatePopup", &P::ImmediatePopup, &P::SetImmediatePopup).Default(true);
  prop("ImmediatePost", &P::ImmediatePost, &P::SetImmediatePost).Default(false);
  prop("LookupItems", &P::LookupItems, &P::SetLookupItems);
  prop("LookupItemsSorted", &P::LookupItemsSorted, &P::SetLookupItemsSorted).Default(false);
  prop("MaskKind", &P::MaskKind, &P::SetMaskKind).Default(emkStandard);
  prop("EditMask", &P::EditMask, &P::SetEditMask);
  prop("MaxLength", &P::MaxLength, &P::SetMaxLength).NoDefault().Stored(&P::IsMaxLengthStored);
  prop("OEMConvert", &P::OEMConvert, &P::SetOEMConvert).Default(false);
  prop("PasswordChar", &P::PasswordChar, &P::SetPasswordChar).Default(char(0));
  prop("PopupAlignment", &P::PopupAlignment, &P::SetPopupAlignment).Default(taLeftJustify);
  prop("PopupAutoSize", &P::PopupAutoSize, &P::SetPopupAutoSize).Default(true);
  prop("PopupClientEdge", &P::PopupClientEdge, &P::SetPopupClientEdge).Default(false);
  prop("PopupControl", &P::PopupControl, &P::SetPopupControl);
  prop("PopupHeight", &P::PopupHeight, &P::SetPopupHeight).Default(200);
  prop("PopupMinHeight", &P::PopupMinHeight, &P::SetPopupMinHeight).Default(100);
  prop("PopupMinWidth", &P::PopupMinWidth, &P::SetPopupMinWidth).Default(100);
  prop("PopupSizeable", &P::PopupSizeable, &P::SetPopupSizeable).Default(true);
  prop("PopupSysPanelStyle", &P::PopupSysPanelStyle, &P::SetPopupSysPanelStyle).Default(false);
  prop("PopupWidth", &P::PopupWidth, &P::SetPopupWidth).Default(250);
  prop("ReadOnly", &P::GetReadOnly, &P::SetReadOnly).Stored(&P::IsReadOnlyStored);
  prop("UseLeftAlignmentOnEditing", &P::UseLeftAlignmentOnEditing, &P::SetUseLeftAlignmentOnEditing)
      .Stored(&P::IsUseLeftAlignmentOnEditingStored);
  prop("ValidateOnEnter", &P::ValidateOnEnter, &P::SetValidateOnEnter).Default(true);
  event("OnChange", &P::OnChange, &P::OnChange);
  event("OnCloseQuery", &P::OnCloseQuery, &P::OnCloseQuery);
  event("OnCloseUp", &P::OnCloseUp, &P::OnCloseUp);
  event("OnEditValueChanged", &P::OnEditValueChanged, &P::OnEditValueChanged);
  event("OnInitPopup", &P::OnInitPopup, &P::OnInitPopup);
  event("OnNewLookupDisplayText", &P::OnNewLookupDisplayText, &P::OnNewLookupDisplayText);
  event("OnPopup", &P::OnPopup, &P::OnPopup);
  event("OnValidate", &P::OnValidate, &P::OnValidate);
}

TcxCustomPopupEditProperties::TcxCustomPopupEditProperties(TPersistent* AOwner)
    : TcxCustomDropDownEditProperties(AOwner) {}

// The notificator is missing when AfterConstruction never ran. Its event is cleared first, so that
// nothing in the teardown calls back into this half-destroyed object. The popup control is not
// owned: only the watch on it ends.
TcxCustomPopupEditProperties::~TcxCustomPopupEditProperties() {
  if (FFreeNotificator) {
    FFreeNotificator->OnComponentRemoved = Event<TComponent*>();
    if (FPopupControl) FFreeNotificator->RemoveFreeNotification(FPopupControl);
    FreeAndNil(FFreeNotificator);
  }
}

void TcxCustomPopupEditProperties::AfterConstruction() {
  inherited::AfterConstruction();
  // SetPopupControl uses the notificator without a null check, so it has to exist before a control
  // is assigned.
  FFreeNotificator = New<TcxFreeNotificator>(nullptr);
  FFreeNotificator->OnComponentRemoved = Event<TComponent*>(this, &TcxCustomPopupEditProperties::ControlRemoved);
  BeginUpdate();
  // These repeat the published defaults. Change a value in both places, or forms saved without the
  // property will load with a different one.
  SetPopupAutoSize(true);
  SetPopupMinHeight(100);
  SetPopupMinWidth(100);
  SetPopupHeight(200);
  SetPopupSizeable(true);
  SetPopupWidth(250);
  EndUpdate(false);
}

TClass TcxCustomPopupEditProperties::GetContainerClass() const { return TcxPopupEdit::StaticClass(); }

// Only moves the free notification from the old control to the new one; the control stays where it
// is until PreparePopup hosts it. Changing the property while a popup is open does not disturb the
// hosted control, because the editor gives back FHostedControl and not this value.
void TcxCustomPopupEditProperties::SetPopupControl(TControl* Value) {
  if (FPopupControl == Value) return;
  if (FPopupControl) FFreeNotificator->RemoveFreeNotification(FPopupControl);
  FPopupControl = Value;
  if (FPopupControl) FFreeNotificator->FreeNotification(FPopupControl);
}

// The control is being destroyed, so the pointer is just dropped; going through SetPopupControl
// would call into the notificator for a dying component.
void TcxCustomPopupEditProperties::ComponentFreeNotification(TComponent* AComponent) {
  inherited::ComponentFreeNotification(AComponent);
  if (AComponent && AComponent == FPopupControl) FPopupControl = nullptr;
}

// A source of another class is left to the inherited Assign. Otherwise the reference is copied,
// not the control, so both properties objects then name the same popup control and each watches it
// through its own notificator.
void TcxCustomPopupEditProperties::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TcxCustomPopupEditProperties*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  BeginUpdate();
  EndOnExit update([&] { EndUpdate(); });
  inherited::Assign(Source);
  SetPopupControl(source->PopupControl());
}

void TcxPopupEditProperties::AfterConstruction() {
  inherited::AfterConstruction();
  // Both match the published defaults of true for this class.
  SetImmediateDropDown(true);
  SetImmediatePopup(true);
}

// ---- the editor ------------------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxPopupEdit) {
  prop("AutoSize", &TcxPopupEdit::AutoSize, &TcxPopupEdit::SetAutoSize).Default(true);
  // Published by every text editor a form holds.
  prop("DragKind", &TcxPopupEdit::DragKind, &TcxPopupEdit::SetDragKind).Default(dkDrag);
  prop("ImeMode", &TcxPopupEdit::ImeMode, &TcxPopupEdit::SetImeMode).Default(imDontCare);
  prop("ImeName", &TcxPopupEdit::ImeName, &TcxPopupEdit::SetImeName);
  prop("BeepOnEnter", &TcxPopupEdit::BeepOnEnter, &TcxPopupEdit::SetBeepOnEnter).Default(true);
  prop("Properties", &TcxPopupEdit::Properties, &TcxPopupEdit::SetProperties);
  prop("Style", &TcxPopupEdit::Style, &TcxPopupEdit::SetStyle);
  prop("StyleDisabled", &TcxPopupEdit::StyleDisabled, &TcxPopupEdit::SetStyleDisabled);
  prop("StyleFocused", &TcxPopupEdit::StyleFocused, &TcxPopupEdit::SetStyleFocused);
  prop("StyleHot", &TcxPopupEdit::StyleHot, &TcxPopupEdit::SetStyleHot);
  prop("Text", &TcxPopupEdit::Text, &TcxPopupEdit::SetText).Stored(false);
  event("OnEditing", &TcxPopupEdit::OnEditing, &TcxPopupEdit::OnEditing);
}

TcxCustomPopupEdit::TcxCustomPopupEdit(TComponent* AOwner) : TcxCustomDropDownEdit(AOwner) {}

TcxCustomPopupEdit::~TcxCustomPopupEdit() {
  // BeforeDestruction gave the control back; this only covers an editor whose construction failed.
  if (FHostNotificator) {
    FHostNotificator->OnComponentRemoved = Event<TComponent*>();
    FreeAndNil(FHostNotificator);
  }
}

// The notificator is made before the inherited step, so that it is there for whatever that step
// calls: TakePopupControl and RestorePopupControl use it unchecked.
void TcxCustomPopupEdit::AfterConstruction() {
  FHostNotificator = New<TcxFreeNotificator>(nullptr);
  FHostNotificator->OnComponentRemoved = Event<TComponent*>(this, &TcxCustomPopupEdit::HostedComponentRemoved);
  inherited::AfterConstruction();
}

void TcxCustomPopupEdit::BeforeDestruction() {
  // The popup window goes with the editor and would take a control still inside it along: give it back
  // first, with every override still reachable.
  if (FHostedControl) {
    try {
      // The handler is detached before the control is given back, so that a window closing during
      // destruction no longer calls it.
      if (PopupWindow() && HasPopupWindow()) PopupWindow()->OnClosed = TNotifyEvent();
      RestorePopupControl();
    } catch (...) {
      // The control must not stay in the window about to be freed, whatever restoring raised.
      if (FHostedControl && PopupWindow() && FHostedControl->Parent() == PopupWindow()) FHostedControl->SetParent(nullptr);
      FHostedControl = nullptr;
    }
  }
  inherited::BeforeDestruction();
}

// Called for both components TakePopupControl watches. If the saved parent goes first, only that
// pointer is cleared, and RestorePopupControl later leaves the control without a parent.
void TcxCustomPopupEdit::HostedComponentRemoved(TComponent* AComponent) {
  if (!AComponent) return;
  if (AComponent == FSaved.Parent) FSaved.Parent = nullptr;
  if (AComponent == FHostedControl) {
    // A hosted control freed elsewhere is forgotten; an open popup left empty closes.
    FHostedControl = nullptr;
    FSaved = TcxPopupControlSavedState{};
    if (HasPopupWindow()) PostCloseUp(PopupWindow());
  }
}

// Records where the control lives so that RestorePopupControl can undo the hosting. It must run
// before the control is reparented. While a control is hosted a further call does nothing;
// otherwise the saved state would describe the popup window instead of the original place.
void TcxCustomPopupEdit::TakePopupControl() {
  TControl* c = ActiveProperties()->PopupControl();
  if (FHostedControl || !c) return;
  TcxPopupControlSavedState s;
  s.Align = c->Align();
  if (auto* form = dynamic_cast<TCustomForm*>(c)) {
    s.IsForm = true;
    s.BorderStyle = form->BorderStyle();
    // A form would otherwise bring its own caption and frame into the popup.
    form->SetBorderStyle(bsNone);
  }
  s.Bounds = c->BoundsRect();
  s.Parent = c->Parent();
  s.Visible = c->Visible();
  // A tab order means something only for a windowed control inside a parent.
  if (auto* w = dynamic_cast<TWinControl*>(c); w && w->Parent()) s.TabOrder = w->TabOrder();
  if (TWinControl* parent = c->Parent()) {
    bool above = false;
    // Collects the siblings after the control in the parent's list, which are those above it in
    // z-order. With children A, c, D, E the list becomes D, E; c itself is tested after the
    // insertion step and so stays out.
    for (int32_t i = 0; i < parent->ControlCount(); ++i) {
      TControl* sibling = parent->Controls(i);
      if (above) s.Above.emplace_back(sibling);
      if (sibling == c) above = true;
    }
  }
  FSaved = s;
  FHostedControl = c;
  // Both are watched, since either may be freed while the popup is open.
  FHostNotificator->FreeNotification(c);
  if (s.Parent) FHostNotificator->FreeNotification(s.Parent);
}

// Undoes TakePopupControl. FRestoring stops a nested call, as reparenting and showing can set off
// further events. The state is copied to a local because FSaved is cleared before it is used.
void TcxCustomPopupEdit::RestorePopupControl() {
  if (!FHostedControl || FRestoring) return;
  FRestoring = true;
  TControl* c = FHostedControl;
  TcxPopupControlSavedState s = FSaved;
  // Forgotten first: whatever restoring sets off, the control is not given back twice.
  FHostedControl = nullptr;
  FSaved = TcxPopupControlSavedState{};
  FHostNotificator->RemoveFreeNotification(c);
  if (s.Parent) FHostNotificator->RemoveFreeNotification(s.Parent);
  TObjectLink<TControl> alive(c);
  ScopeExit restore([&] { FRestoring = false; });
  // Hidden while it moves, so that the intermediate positions and borders are not seen.
  c->SetVisible(false);
  // A parent under destruction counts as none, as it would free the control it was just given.
  TWinControl* parent = s.Parent && !s.Parent->ComponentState().Contains(csDestroying) ? s.Parent : nullptr;
  c->SetParent(parent);
  // The alignment goes back before the bounds: under the alClient left by PreparePopup, the
  // parent's layout would override them.
  c->SetAlign(s.Align);
  if (s.IsForm)
    if (auto* form = dynamic_cast<TCustomForm*>(c)) form->SetBorderStyle(s.BorderStyle);
  c->SetBoundsRect(s.Bounds);
  // Set after reparenting, which gives the control a new place in the parent's tab order.
  if (auto* w = dynamic_cast<TWinControl*>(c); w && parent && s.TabOrder >= 0) w->SetTabOrder(s.TabOrder);
  // Reparenting puts the control on top: A, c, D, E has become A, D, E, c. Bringing D and then E
  // to the front gives A, c, D, E again, so the saved order must be kept. Siblings freed or moved
  // to another parent meanwhile are skipped.
  if (parent)
    for (const TObjectLink<TControl>& sibling : s.Above)
      if (TControl* o = sibling.Get(); o && o->Parent() == parent) o->BringToFront();
  // Last, so that the control appears only in its final place; one that was hidden on its form
  // stays hidden.
  c->SetVisible(s.Visible);
}

// Refuses a control that would end up inside itself: the popup window, the owner control or one of
// the owner's parents. For an editor on a panel on a form, choosing the editor, the panel or the
// form raises. No control at all passes.
void TcxCustomPopupEdit::CheckPopupControl() {
  TControl* c = ActiveProperties()->PopupControl();
  if (!c) return;
  bool cyclic = PopupWindow() && static_cast<TControl*>(PopupWindow()) == c;
  TControl* owner = PopupWindow() && PopupWindow()->OwnerControl() ? PopupWindow()->OwnerControl() : this;
  for (TControl* p = owner; p && !cyclic; p = p->Parent()) cyclic = p == c;
  if (cyclic) throw Exception(TranslateString(cxSEditPopupCircularReferencingError));
}

// Checked first, so that a cyclic control raises before the inherited initialization starts.
void TcxCustomPopupEdit::DoInitPopup() {
  CheckPopupControl();
  inherited::DoInitPopup();
}

// Without a control there is nothing to show.
bool TcxCustomPopupEdit::CanDropDown() { return ActiveProperties()->PopupControl() != nullptr; }

// Null for a control without a window of its own, which cannot take the focus.
TWinControl* TcxCustomPopupEdit::GetPopupFocusedControl() {
  return dynamic_cast<TWinControl*>(ActiveProperties()->PopupControl());
}

void TcxCustomPopupEdit::CalculatePopupSize(SIZE& ASize) {
  ASize = SIZE{0, 0};
  // The hosted control wins over the property, which may have been changed since hosting. With
  // neither, the size stays 0 by 0.
  TControl* c = FHostedControl ? FHostedControl : ActiveProperties()->PopupControl();
  if (c) ASize = SIZE{c->Width(), c->Height()};
}

// R is in the popup window's coordinates, as the control is its child by now. Right and bottom are
// exclusive: {2, 2, 252, 202} gives a control at 2, 2 of 250 by 200.
void TcxCustomPopupEdit::SetPopupContentBounds(const RECT& R) {
  TControl* c = FHostedControl;
  if (!c) return;
  c->SetLeft(R.left);
  c->SetTop(R.top);
  c->SetWidth(R.right - R.left);
  c->SetHeight(R.bottom - R.top);
}

void TcxCustomPopupEdit::PreparePopup() {
  TcxCustomEditPopupWindow* w = PopupWindow();
  if (!w) return;
  // Read before TakePopupControl, which sets FHostedControl. It tells a fresh hosting from a
  // repeated call, where the control is already in the popup and keeps its alignment.
  bool taking = !FHostedControl;
  TakePopupControl();
  if (TControl* c = FHostedControl) {
    // The control's own Align must not lay it out in the popup before its size is measured there.
    if (taking) c->SetAlign(alNone);
    if (c->Parent() != w) c->SetParent(w);
    c->SetVisible(true);
  }
  inherited::PreparePopup();
  // From here on the control fills the window and follows its resizing. The pointer is tested
  // again because the control may have been freed during the inherited step.
  if (FHostedControl) FHostedControl->SetAlign(alClient);
}

void TcxCustomPopupEdit::DropDown() {
  inherited::DropDown();
  // Arrives after the show request: a control still in a hidden popup then was left behind.
  if (FHostedControl && !HasPopupWindow() && HandleAllocated()) PostMessage(Handle(), CM_POPUPEDITCHECKHOSTED, 0, 0);
}

// The state may have changed between posting the message and its arrival, so both the dropped-down
// state and the window's visibility are tested again before the control is taken back.
void TcxCustomPopupEdit::CheckOrphanedPopupControl() {
  if (!FHostedControl || HasPopupWindow()) return;
  if (PopupWindow() && IsPopupWindowShown(PopupWindow())) return;
  RestorePopupControl();
}

void TcxCustomPopupEdit::PopupWindowClosed(TObject* Sender) {
  // The control is back in its own parent before the inherited closing work runs.
  RestorePopupControl();
  inherited::PopupWindowClosed(Sender);
}

void TcxCustomPopupEdit::WndProc(TMessage& Message) {
  // The message posted by DropDown is meant for this class alone and goes no further.
  if (Message.Msg == CM_POPUPEDITCHECKHOSTED) {
    CheckOrphanedPopupControl();
    return;
  }
  inherited::WndProc(Message);
}

// ---- registration ----------------------------------------------------------------------------------------------

namespace {
void StartPopupEdit() {
  GetRegisteredEditProperties()->Register(TcxPopupEditProperties::StaticClass(), cxSEditRepositoryPopupItem);
  // Lets form loading find the editor class by its name; FinishPopupEdit takes the class out
  // again.
  RegisterClasses({TcxPopupEdit::StaticClass()});
}
void FinishPopupEdit() { UnRegisterClasses({TcxPopupEdit::StaticClass()}); }
}  // namespace

constinit const TUnit cxPopupEditUnit{"cxPopupEdit", {&cxDropDownEditUnit}, &StartPopupEdit, &FinishPopupEdit};

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxPopupEditPopupWindowViewInfo)
RTL_DEFINE_CLASS(TcxPopupEditPopupWindow)
RTL_DEFINE_CLASS(TcxCustomPopupEditProperties)
RTL_DEFINE_CLASS(TcxPopupEditProperties)
RTL_DEFINE_CLASS(TcxCustomPopupEdit)
RTL_DEFINE_CLASS(TcxPopupEdit)

// Editor styles: the container style's values plus the three that only editors have, and the global
// editor style controller that stand-alone editors follow.

#include "rtl/EndOnExit.h"
#include "rtl/ScopeExit.h"
#include "rtl/TypInfo.h"
#include "ui/editors/cxEdit.h"
#include "ui/editors/detail/cxEditState.h"

namespace {

// Indexed by value number minus cxContainerStyleValueCount, so the order must follow that of
// svButtonStyle, svButtonTransparency and svPopupBorderStyle.
const char* const kEditStyleValueNames[] = {"ButtonStyle", "ButtonTransparency", "PopupBorderStyle"};

}  // namespace

// After the unit's finish there is no global controller: styles freed later fall back to nothing.
TcxEditStyleController* GetEditStyleController() {
  cx_edit_detail::TcxEditState* st = cx_edit_detail::EditState.Get();
  if (!st) return nullptr;
  // Made on first request. The busy flag keeps a style that asks for the default controller during
  // the construction from coming back here and starting a second one; such a style gets nullptr
  // until the pointer is stored.
  if (!st->StyleController && !st->StyleControllerBusy) {
    st->StyleControllerBusy = true;
    ScopeExit idle([st] { st->StyleControllerBusy = false; });
    st->StyleController = New<TcxEditStyleController>(nullptr);
    SetDefaultStyleController(st->StyleController);
  }
  return st->StyleController;
}

void cx_edit_detail::FinishStyleController() {
  TcxEditState& st = *EditState;
  TcxEditStyleController* controller = st.StyleController;
  if (!controller) return;
  // If another controller has become the default in the meantime, it stays.
  if (GetDefaultStyleController() == controller) SetDefaultStyleController(nullptr);
  // The pointer is cleared and the flag raised before the controller is freed. With the pointer
  // cleared alone, a style asking for its default controller during the destruction would make a
  // new one.
  st.StyleController = nullptr;
  st.StyleControllerBusy = true;
  controller->Free();
  st.StyleControllerBusy = false;
}

// ---- TcxCustomEditStyle -----------------------------------------------------------------------------------

TcxCustomEditStyle::TcxCustomEditStyle(TPersistent* AOwner, bool ADirectAccessMode, TcxContainerStyleState AState,
                                       TcxContainerStyle* ANormalStyle)
    : TcxContainerStyle(AOwner, ADirectAccessMode, AState, ANormalStyle) {}

// Styles in direct access mode and styles of in-place editors get no default controller, so the
// global controller's values do not reach them this way.
TcxStyleController* TcxCustomEditStyle::GetDefaultStyleController() const {
  if (DirectAccessMode()) return nullptr;
  if (TcxContainer* container = Container(); container && container->IsInplace()) return nullptr;
  // The global controller's own styles use none.
  cx_edit_detail::TcxEditState* st = cx_edit_detail::EditState.Get();
  if (st && st->StyleControllerBusy) return st->StyleController;
  return GetEditStyleController();
}

// The reader looks at the style's own value first and then, outside direct access mode, at its
// controller's style, which repeats the same search. AValue is written only when the result is
// true, so a caller must test the result before using it.
#define CX_EDIT_ASSIGNED_READER(Name, Type, Bit, Field)                  \
  bool TcxCustomEditStyle::GetAssigned##Name(Type& AValue) const {       \
    if (FAssignedValues.Contains(Bit)) {                                 \
      AValue = Field;                                                    \
      return true;                                                       \
    }                                                                    \
    if (DirectAccessMode()) return false;                                \
    TcxCustomEditStyle* s = EditControllerStyle();                       \
    return s && s->GetAssigned##Name(AValue);                            \
  }

CX_EDIT_ASSIGNED_READER(ButtonStyle, TcxEditButtonStyle, svButtonStyle, FButtonStyle)
CX_EDIT_ASSIGNED_READER(ButtonTransparency, TcxEditButtonTransparency, svButtonTransparency, FButtonTransparency)
CX_EDIT_ASSIGNED_READER(PopupBorderStyle, TcxEditPopupBorderStyle, svPopupBorderStyle, FPopupBorderStyle)
#undef CX_EDIT_ASSIGNED_READER

TcxEditButtonStyle TcxCustomEditStyle::ButtonStyle() const {
  TcxEditButtonStyle v;
  // When neither the style nor a controller has a value, a state style takes what the normal style
  // resolves to, and a normal style takes the constant. Example: a state style has nothing
  // assigned and no controller supplies a value; if the normal style has its own ButtonStyle, that
  // is returned, otherwise btsDefault.
  return GetAssignedButtonStyle(v) ? v : GetDefaultButtonStyle();
}

TcxEditButtonTransparency TcxCustomEditStyle::ButtonTransparency() const {
  TcxEditButtonTransparency v;
  return GetAssignedButtonTransparency(v) ? v : GetDefaultButtonTransparency();
}

TcxEditPopupBorderStyle TcxCustomEditStyle::PopupBorderStyle() const {
  TcxEditPopupBorderStyle v;
  return GetAssignedPopupBorderStyle(v) ? v : GetDefaultPopupBorderStyle();
}

TcxEditButtonStyle TcxCustomEditStyle::GetDefaultButtonStyle() const {
  return IsNormal() ? btsDefault : EditNormalStyle()->ButtonStyle();
}

TcxEditButtonTransparency TcxCustomEditStyle::GetDefaultButtonTransparency() const {
  return IsNormal() ? ebtNone : EditNormalStyle()->ButtonTransparency();
}

TcxEditPopupBorderStyle TcxCustomEditStyle::GetDefaultPopupBorderStyle() const {
  return IsNormal() ? epbsDefault : EditNormalStyle()->PopupBorderStyle();
}

void TcxCustomEditStyle::SetButtonStyle(TcxEditButtonStyle Value) {
  // The bit is tested along with the value, because the field alone does not tell whether it was
  // ever set. Assigning what the field already holds must still make it the style's own, so that
  // it wins over the controller's.
  if (FAssignedValues.Contains(svButtonStyle) && FButtonStyle == Value) return;
  FButtonStyle = Value;
  AssignValueBit(svButtonStyle);
}

void TcxCustomEditStyle::SetButtonTransparency(TcxEditButtonTransparency Value) {
  // Unlike ButtonStyle, this is not set per state: a write on a state style lands in the normal
  // one, where the state styles find it through their default.
  if (!IsNormal()) return EditNormalStyle()->SetButtonTransparency(Value);
  if (FAssignedValues.Contains(svButtonTransparency) && FButtonTransparency == Value) return;
  FButtonTransparency = Value;
  AssignValueBit(svButtonTransparency);
}

void TcxCustomEditStyle::SetPopupBorderStyle(TcxEditPopupBorderStyle Value) {
  // Kept on the normal style in the same way as the button transparency.
  if (!IsNormal()) return EditNormalStyle()->SetPopupBorderStyle(Value);
  if (FAssignedValues.Contains(svPopupBorderStyle) && FPopupBorderStyle == Value) return;
  FPopupBorderStyle = Value;
  AssignValueBit(svPopupBorderStyle);
}

// One flag serves all states and lives on the normal style. It has no assigned bit, so no
// controller is consulted for it.
bool TcxCustomEditStyle::PopupCloseButton() const { return EditNormalStyle()->FPopupCloseButton; }

void TcxCustomEditStyle::SetPopupCloseButton(bool Value) {
  TcxCustomEditStyle* normal = EditNormalStyle();
  if (normal->FPopupCloseButton == Value) return;
  normal->FPopupCloseButton = Value;
  // Raised on the style that holds the flag, even when the call came through a state style.
  normal->Changed();
}

bool TcxCustomEditStyle::GetValueName(int32_t AIndex, String& AName) const {
  // Example: AIndex equal to cxContainerStyleValueCount gives element 0, "ButtonStyle". Indexes
  // outside the editor range are left to the container style.
  if (AIndex >= cxContainerStyleValueCount && AIndex < cxEditStyleValueCount) {
    AName = kEditStyleValueNames[AIndex - cxContainerStyleValueCount];
    return true;
  }
  return inherited::GetValueName(AIndex, AName);
}

// A value found through the controller counts as assigned here, while IsEditValueStored looks at
// the style's own bits alone. The local v only receives the reader's output and is dropped.
bool TcxCustomEditStyle::IsValueAssigned(int32_t AIndex) const {
  switch (AIndex) {
    case svButtonStyle: {
      TcxEditButtonStyle v;
      return GetAssignedButtonStyle(v);
    }
    case svButtonTransparency: {
      TcxEditButtonTransparency v;
      return GetAssignedButtonTransparency(v);
    }
    case svPopupBorderStyle: {
      TcxEditPopupBorderStyle v;
      return GetAssignedPopupBorderStyle(v);
    }
    default:
      return inherited::IsValueAssigned(AIndex);
  }
}

bool TcxCustomEditStyle::IsEditValueStored(TcxContainerStyleValue AValue) const {
  // A value that comes from the controller must not be written with this style: once loaded it
  // would be the style's own and would no longer follow the controller.
  if (!FAssignedValues.Contains(AValue)) return false;
  TcxContainer* container = Container();
  String name;
  GetValueName(AValue, name);
  // A style without a container stores what it has assigned. With one, the container can refuse a
  // value by its name, and is told whether a state style is asking.
  return !container || TcxContainer::CanStoreStyleValue(container, name, !IsNormal());
}

void TcxCustomEditStyle::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TcxCustomEditStyle*>(Source);
  // Any other source is left to the container style, and the editor's own values stay as they are.
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  BeginUpdate();
  EndOnExit update([&] { EndUpdate(); });
  // Copied as fields, because on a state style the setters would send the transparency and the
  // popup border to the normal style.
  FButtonStyle = source->FButtonStyle;
  FButtonTransparency = source->FButtonTransparency;
  FPopupBorderStyle = source->FPopupBorderStyle;
  FPopupCloseButton = source->FPopupCloseButton;
  inherited::Assign(Source);
  // The field writes above report nothing by themselves, so the change is announced here, inside
  // the update.
  Changed();
}

// ---- TcxEditStyle -----------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxEditStyle) {
  // The getters return the effective value, which may come from a controller or the normal style.
  // So the Stored functions decide what is written, not a comparison with a default.
  prop("BorderColor", &TcxEditStyle::BorderColor, &TcxEditStyle::SetBorderColor)
      .NoDefault()
      .Stored(&TcxEditStyle::IsBorderColorStored);
  prop("BorderStyle", &TcxEditStyle::BorderStyle, &TcxEditStyle::SetBorderStyle)
      .NoDefault()
      .Stored(&TcxEditStyle::IsBorderStyleStored);
  prop("ButtonStyle", &TcxEditStyle::ButtonStyle, &TcxEditStyle::SetButtonStyle)
      .NoDefault()
      .Stored(&TcxEditStyle::IsButtonStyleStored);
  prop("ButtonTransparency", &TcxEditStyle::ButtonTransparency, &TcxEditStyle::SetButtonTransparency)
      .NoDefault()
      .Stored(&TcxEditStyle::IsButtonTransparencyStored);
  prop("Color", &TcxEditStyle::Color, &TcxEditStyle::SetColor).NoDefault().Stored(&TcxEditStyle::IsColorStored);
  prop("Edges", &TcxEditStyle::Edges, &TcxEditStyle::SetEdges).NoDefault().Stored(&TcxEditStyle::IsEdgesStored);
  prop("Font", &TcxEditStyle::Font, &TcxEditStyle::SetFont).Stored(&TcxEditStyle::IsFontStored);
  prop("HotTrack", &TcxEditStyle::HotTrack, &TcxEditStyle::SetHotTrack)
      .NoDefault()
      .Stored(&TcxEditStyle::IsHotTrackStored);
  prop("LookAndFeel", &TcxEditStyle::LookAndFeel, &TcxEditStyle::SetLookAndFeel).Stored(true);
  prop("PopupBorderStyle", &TcxEditStyle::PopupBorderStyle, &TcxEditStyle::SetPopupBorderStyle)
      .NoDefault()
      .Stored(&TcxEditStyle::IsPopupBorderStyleStored);
  prop("Shadow", &TcxEditStyle::Shadow, &TcxEditStyle::SetShadow).NoDefault().Stored(&TcxEditStyle::IsShadowStored);
  prop("StyleController", &TcxEditStyle::StyleController, &TcxEditStyle::SetStyleController).Stored(true);
  prop("TextColor", &TcxEditStyle::TextColor, &TcxEditStyle::SetTextColor)
      .NoDefault()
      .Stored(&TcxEditStyle::IsTextColorStored);
  prop("TextStyle", &TcxEditStyle::TextStyle, &TcxEditStyle::SetTextStyle)
      .NoDefault()
      .Stored(&TcxEditStyle::IsTextStyleStored);
  prop("TransparentBorder", &TcxEditStyle::TransparentBorder, &TcxEditStyle::SetTransparentBorder)
      .NoDefault()
      .Stored(&TcxEditStyle::IsTransparentBorderStored);
}

TcxEditStyleController* TcxEditStyle::StyleController() const {
  // A controller of another kind gives nullptr, so this result cannot tell "none" from "not an
  // editor style controller".
  return dynamic_cast<TcxEditStyleController*>(inherited::StyleController());
}

// Accepts editor controllers only, so that one set here is also found by the cast in
// StyleController.
void TcxEditStyle::SetStyleController(TcxEditStyleController* Value) { inherited::SetStyleController(Value); }

// ---- TcxEditStyleController -------------------------------------------------------------------------------

RTL_PUBLISHED(TcxEditStyleController) {
  prop("Style", &TcxEditStyleController::Style, &TcxEditStyleController::SetStyle);
  prop("StyleDisabled", &TcxEditStyleController::StyleDisabled, &TcxEditStyleController::SetStyleDisabled);
  prop("StyleFocused", &TcxEditStyleController::StyleFocused, &TcxEditStyleController::SetStyleFocused);
  prop("StyleHot", &TcxEditStyleController::StyleHot, &TcxEditStyleController::SetStyleHot);
  event("OnStyleChanged", &TcxEditStyleController::OnStyleChanged, &TcxEditStyleController::OnStyleChanged);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxCustomEditStyle)
RTL_DEFINE_CLASS(TcxEditStyle)
RTL_DEFINE_CLASS(TcxEditStyleController)

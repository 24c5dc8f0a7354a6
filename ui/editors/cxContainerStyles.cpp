// Container styles and the style controller: how a state style resolves each of its ten values through
// its own assignment, the controller chain and the state's default.

#include <algorithm>

#include "rtl/EndOnExit.h"
#include "rtl/ScopeExit.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include "ui/editors/cxContainer.h"
#include "ui/editors/detail/cxContainerState.h"

namespace {

// Indexed by TcxContainerStyleValue: FindValueByName turns a position here back into the enum by a
// cast, so the order must follow the enum's.
const char* const kContainerStyleValueNames[cxContainerStyleValueCount] = {
    "BorderColor", "BorderStyle", "Color",     "Edges",     "Font",
    "HotTrack",    "Shadow",      "TextColor", "TextStyle", "TransparentBorder"};

// Default border style of the focused, disabled and hot states by the normal style's border style.
const TcxContainerBorderStyle kContainerStateBorderStyles[4][7] = {
    {cbsNone, cbsSingle, cbsThick, cbsFlat, cbs3D, cbsUltraFlat, cbsOffice11},
    {cbsFlat, cbsThick, cbsThick, cbs3D, cbs3D, cbsUltraFlat, cbsOffice11},
    {cbsNone, cbsSingle, cbsThick, cbsFlat, cbs3D, cbsUltraFlat, cbsOffice11},
    {cbsFlat, cbsThick, cbsThick, cbs3D, cbs3D, cbsUltraFlat, cbsOffice11},
};

}  // namespace

// Gives null once the container state is gone, so callers have to cope with having no default
// controller.
TcxStyleController* GetDefaultStyleController() {
  cx_container_detail::TcxContainerState* st = cx_container_detail::ContainerState.Get();
  return st ? st->DefaultStyleController : nullptr;
}

void SetDefaultStyleController(TcxStyleController* AValue) {
  // Clearing it after the unit's finish has nothing left to clear.
  cx_container_detail::TcxContainerState* st = cx_container_detail::ContainerState.Get();
  if (!st && !AValue) return;
  cx_container_detail::ContainerState->DefaultStyleController = AValue;
}

// An index outside the table yields an empty string instead of reading past its end.
const char* cxContainerStyleValueName(int32_t AIndex) {
  return AIndex >= 0 && AIndex < cxContainerStyleValueCount ? kContainerStyleValueNames[AIndex] : "";
}

// ---- TcxContainerStyle: published values --------------------------------------------------------------
// None has a declared default: whether a value is written is the stored predicate's answer alone.
RTL_PUBLISHED(TcxContainerStyle) {
  // TColor is a plain int32_t here; the alias gives the colour properties a type name of their
  // own.
  const PTypeInfo color = TypeInfoAlias("TColor", TypeInfo<int32_t>());
  prop("AssignedValues", &TcxContainerStyle::AssignedValues, &TcxContainerStyle::SetAssignedValues)
      .NoDefault()
      .Stored(false);
  prop("BorderColor", &TcxContainerStyle::BorderColor, &TcxContainerStyle::SetBorderColor)
      .Type(color)
      .NoDefault()
      .Stored(&TcxContainerStyle::IsBorderColorStored);
  prop("BorderStyle", &TcxContainerStyle::BorderStyle, &TcxContainerStyle::SetBorderStyle)
      .NoDefault()
      .Stored(&TcxContainerStyle::IsBorderStyleStored);
  prop("Color", &TcxContainerStyle::Color, &TcxContainerStyle::SetColor)
      .Type(color)
      .NoDefault()
      .Stored(&TcxContainerStyle::IsColorStored);
  prop("Edges", &TcxContainerStyle::Edges, &TcxContainerStyle::SetEdges)
      .NoDefault()
      .Stored(&TcxContainerStyle::IsEdgesStored);
  prop("Font", &TcxContainerStyle::Font, &TcxContainerStyle::SetFont).Stored(&TcxContainerStyle::IsFontStored);
  prop("HotTrack", &TcxContainerStyle::HotTrack, &TcxContainerStyle::SetHotTrack)
      .NoDefault()
      .Stored(&TcxContainerStyle::IsHotTrackStored);
  prop("LookAndFeel", &TcxContainerStyle::LookAndFeel, &TcxContainerStyle::SetLookAndFeel);
  prop("Shadow", &TcxContainerStyle::Shadow, &TcxContainerStyle::SetShadow)
      .NoDefault()
      .Stored(&TcxContainerStyle::IsShadowStored);
  prop("StyleController", &TcxContainerStyle::StyleController, &TcxContainerStyle::SetStyleController);
  prop("TextColor", &TcxContainerStyle::TextColor, &TcxContainerStyle::SetTextColor)
      .Type(color)
      .NoDefault()
      .Stored(&TcxContainerStyle::IsTextColorStored);
  prop("TextStyle", &TcxContainerStyle::TextStyle, &TcxContainerStyle::SetTextStyle)
      .NoDefault()
      .Stored(&TcxContainerStyle::IsTextStyleStored);
  prop("TransparentBorder", &TcxContainerStyle::TransparentBorder, &TcxContainerStyle::SetTransparentBorder)
      .NoDefault()
      .Stored(&TcxContainerStyle::IsTransparentBorderStored);
}

// ---- TcxContainerStyle: life ---------------------------------------------------------------------------

TcxContainerStyle::TcxContainerStyle(TPersistent* AOwner, bool ADirectAccessMode, TcxContainerStyleState AState,
                                     TcxContainerStyle* AParentStyle)
    : FDirectAccessMode(ADirectAccessMode),
      FOwner(AOwner),
      FParentStyle(AState == cssNormal ? nullptr : AParentStyle),
      FState(AState) {
  // Direct access starts with the four values a painting host fills in itself.
  if (FDirectAccessMode) FAssignedValues = TcxContainerStyleValues{svColor, svFont, svTextColor, svTextStyle};
}

TcxContainerStyle::~TcxContainerStyle() = default;

// Only a normal style without direct access owns an FFont, and only normal styles own a look and
// feel. The other states reach both through NormalStyle(). FVisibleFont is made for every style,
// because GetVisibleFont mixes a different colour and text style into it for each state.
void TcxContainerStyle::AfterConstruction() {
  inherited::AfterConstruction();
  if (IsNormal() && !FDirectAccessMode) {
    FFont = new TFont();
    // Editing the font in place counts as assigning it: FontChanged includes svFont unless the
    // lock count is raised.
    FFont->OnChange = TNotifyEvent(this, &TcxContainerStyle::FontChanged);
  }
  FVisibleFont = new TFont();
  if (IsNormal()) {
    FLookAndFeel = New<TcxLookAndFeel>(this);
    FLookAndFeel->OnChanged = TcxLookAndFeelChangedEvent(this, &TcxContainerStyle::LookAndFeelChanged);
    // Null links the style to the default controller, if there is one. This has to come last:
    // AddListener needs the look and feel to set its master, and SyncFont needs FFont to copy
    // into.
    SetStyleController(nullptr);
  }
}

void TcxContainerStyle::BeforeDestruction() {
  // Set first, so that changes raised during the teardown no longer reach OnChanged.
  FIsDestroying = true;
  // Unlink while the look and feel still exists, since RemoveListener clears its master.
  if (IsNormal() && FStyleController) {
    FStyleController->RemoveListener(this);
    FStyleController = nullptr;
  }
  FreeAndNil(FLookAndFeel);
  delete FVisibleFont;
  FVisibleFont = nullptr;
  // The same condition as in AfterConstruction. A direct-access font belongs to whoever passed it
  // in, so its pointer is only dropped.
  if (IsNormal() && !FDirectAccessMode) {
    delete FFont;
  }
  FFont = nullptr;
  inherited::BeforeDestruction();
}

void TcxContainerStyle::LookAndFeelChanged(TcxLookAndFeel* Sender, TcxLookAndFeelValues AChangedValues) {
  (void)Sender, (void)AChangedValues;
  // The look and feel kind picks the normal style's default border style, so a change there can
  // alter this style's look.
  Changed();
}

// Null when the owner is something else, such as a style controller; callers must check for it.
TcxContainer* TcxContainerStyle::Container() const { return dynamic_cast<TcxContainer*>(FOwner); }

// ---- notification --------------------------------------------------------------------------------------

void TcxContainerStyle::Changed() {
  // The flag remembers the change while updates are locked; EndUpdate calls DoChanged again to
  // deliver it.
  FModified = true;
  DoChanged();
}

void TcxContainerStyle::DoChanged() {
  // Changes made inside a lock collapse into one event: after two BeginUpdate calls and three
  // changes, the first EndUpdate leaves the count at 1 and stays silent, and the second sends a
  // single OnChanged.
  if (!FModified || FUpdateCount != 0) return;
  // Cleared before the event, so a handler that merely calls BeginUpdate and EndUpdate does not
  // set it off again.
  FModified = false;
  if (FIsDestroying || FDirectAccessMode) return;
  if (OnChanged.Assigned()) OnChanged(this);
}

void TcxContainerStyle::BeginUpdate() { ++FUpdateCount; }

void TcxContainerStyle::EndUpdate() {
  // A surplus EndUpdate cannot push the count below zero, which would block all later
  // notifications.
  if (FUpdateCount > 0) --FUpdateCount;
  DoChanged();
}

void TcxContainerStyle::ControllerChanged(TcxStyleController* AController) {
  (void)AController;
  // The font is refreshed first, so that OnChanged handlers already read the one from the new
  // controller chain.
  SyncFont();
  Changed();
}

void TcxContainerStyle::ControllerFreeNotification(TcxStyleController* AController) {
  // Null makes the style fall back to the default controller. A notification from a controller
  // that is not the active one is ignored.
  if (AController && AController == ActiveStyleController()) SetStyleController(nullptr);
}

// ---- the controller chain ------------------------------------------------------------------------------

TcxStyleController* TcxContainerStyle::ActiveStyleController() const { return NormalStyle()->FStyleController; }

// The default controller is reported as null, so that it does not look like an explicit choice.
// Assign relies on this: a source on the default controller passes null on, and the target then
// takes the default itself.
TcxStyleController* TcxContainerStyle::StyleController() const {
  TcxStyleController* c = ActiveStyleController();
  return c == GetDefaultStyleController() ? nullptr : c;
}

TcxStyleController* TcxContainerStyle::GetDefaultStyleController() const { return ::GetDefaultStyleController(); }

TcxContainerStyle* TcxContainerStyle::ControllerStyle() const {
  TcxStyleController* c = ActiveStyleController();
  // The state is kept along the chain: a hot style asks its controller's hot style, which in turn
  // asks the hot style of its own controller.
  return c ? c->GetStateStyle(FState) : nullptr;
}

void TcxContainerStyle::SetStyleController(TcxStyleController* Value) {
  // All states of one owner share the controller held by the normal style, so a state style only
  // passes the call on.
  if (!IsNormal()) {
    NormalStyle()->SetStyleController(Value);
    return;
  }
  TcxStyleController* defaultController = GetDefaultStyleController();
  // The default controller's own styles use no controller at all.
  if (defaultController && FOwner == defaultController) return;
  // From here on null means that there is no default controller either.
  if (!Value) Value = defaultController;
  // A link that would make the chain come back to this style is refused.
  for (TcxStyleController* c = Value; c;) {
    // If controller A's style already uses B, giving B's style the controller A walks from A to B,
    // finds this very style and returns with the old link intact. Without the check, the
    // GetAssigned readers would call each other endlessly. StyleController() reports the default
    // controller as null, which ends the walk there.
    TcxContainerStyle* normal = c->GetStyle();
    if (normal == this) return;
    c = normal->StyleController();
  }
  // Relinking the same controller would only cause a needless font copy and notification.
  if (Value == FStyleController) return;
  // The old link goes first: RemoveListener sets the look and feel's master to null, which would
  // wipe out the new master if AddListener had run before it.
  if (FStyleController) FStyleController->RemoveListener(this);
  FStyleController = Value;
  if (FStyleController) FStyleController->AddListener(this);
  ControllerChanged(FStyleController);
}

// Each generated reader takes the style's own value if its bit is set, and otherwise asks the
// controller's style for the same state, and so on up the chain. False means that nobody assigned
// the value; AValue is then untouched, so callers may pass an uninitialised variable but must read
// it only after true.
#define CX_ASSIGNED_READER(Name, Type, Bit, Field)                  \
  bool TcxContainerStyle::GetAssigned##Name(Type& AValue) const {   \
    if (FAssignedValues.Contains(Bit)) {                            \
      AValue = Field;                                               \
      return true;                                                  \
    }                                                               \
    TcxContainerStyle* s = ControllerStyle();                       \
    return s && s->GetAssigned##Name(AValue);                       \
  }

CX_ASSIGNED_READER(BorderColor, TColor, svBorderColor, FBorderColor)
CX_ASSIGNED_READER(BorderStyle, TcxContainerBorderStyle, svBorderStyle, FBorderStyle)
CX_ASSIGNED_READER(Color, TColor, svColor, FColor)
CX_ASSIGNED_READER(Edges, TcxBorders, svEdges, FEdges)
CX_ASSIGNED_READER(Font, TFont*, svFont, FFont)
CX_ASSIGNED_READER(HotTrack, bool, svHotTrack, FHotTrack)
CX_ASSIGNED_READER(Shadow, bool, svShadow, FShadow)
CX_ASSIGNED_READER(TextColor, TColor, svTextColor, FTextColor)
CX_ASSIGNED_READER(TextStyle, TFontStyles, svTextStyle, FTextStyle)
CX_ASSIGNED_READER(TransparentBorder, bool, svTransparentBorder, FTransparentBorder)
#undef CX_ASSIGNED_READER

bool TcxContainerStyle::IsValueAssigned(int32_t AIndex) const {
  // Counts values assigned anywhere up the controller chain, unlike a test of FAssignedValues,
  // which sees this style alone. The value read is thrown away, and an unknown index counts as
  // unassigned.
  switch (AIndex) {
    case svBorderColor: { TColor v; return GetAssignedBorderColor(v); }
    case svBorderStyle: { TcxContainerBorderStyle v; return GetAssignedBorderStyle(v); }
    case svColor: { TColor v; return GetAssignedColor(v); }
    case svEdges: { TcxBorders v; return GetAssignedEdges(v); }
    case svFont: { TFont* v; return GetAssignedFont(v); }
    case svHotTrack: { bool v; return GetAssignedHotTrack(v); }
    case svShadow: { bool v; return GetAssignedShadow(v); }
    case svTextColor: { TColor v; return GetAssignedTextColor(v); }
    case svTextStyle: { TFontStyles v; return GetAssignedTextStyle(v); }
    case svTransparentBorder: { bool v; return GetAssignedTransparentBorder(v); }
    default: return false;
  }
}

// ---- defaults ------------------------------------------------------------------------------------------

TColor TcxContainerStyle::GetDefaultBorderColor() const {
  // Focused and hot styles take the normal style's resolved colour, so a colour assigned there, or
  // in its controller, shows through. The disabled state keeps a system colour of its own.
  switch (FState) {
    case cssDisabled: return clBtnShadow;
    case cssNormal: return clWindowFrame;
    default: return NormalStyle()->BorderColor();
  }
}

TcxContainerBorderStyle TcxContainerStyle::GetDefaultBorderStyle() const {
  if (IsNormal()) {
    // An unknown kind is treated like lfUltraFlat.
    switch (LookAndFeel()->Kind()) {
      case lfFlat: return cbsFlat;
      case lfStandard: return cbs3D;
      case lfOffice11: return cbsOffice11;
      case lfUltraFlat:
      default: return cbsUltraFlat;
    }
  }
  // The row is this style's state, the column the border style the normal style resolves to, not
  // just its assigned one. In row 1, for example, column 3 gives cbs3D. New states or border
  // styles need matching rows or columns in the table.
  return kContainerStateBorderStyles[FState][NormalStyle()->BorderStyle()];
}

TColor TcxContainerStyle::GetDefaultColor() const {
  switch (FState) {
    case cssDisabled: return clBtnFace;
    case cssNormal: {
      TcxContainer* c = Container();
      // The window colour is used only for a container that does not follow its parent's colour by
      // default; a style owned by a controller has no container and gets clBtnFace.
      return c && !c->DefaultParentColor() ? clWindow : clBtnFace;
    }
    default: return NormalStyle()->Color();
  }
}

TcxBorders TcxContainerStyle::GetDefaultEdges() const { return cxBordersAll; }
bool TcxContainerStyle::GetDefaultHotTrack() const { return true; }
bool TcxContainerStyle::GetDefaultShadow() const { return false; }

TColor TcxContainerStyle::GetDefaultTextColor() const {
  switch (FState) {
    case cssDisabled: return clBtnShadow;
    // Without an assigned text colour the font's own colour counts, so changing the font can also
    // change the text colour.
    case cssNormal: return Font() ? Font()->Color() : clWindowText;
    default: return NormalStyle()->TextColor();
  }
}

TFontStyles TcxContainerStyle::GetDefaultTextStyle() const {
  if (IsNormal()) return Font() ? Font()->Style() : TFontStyles{};
  return NormalStyle()->TextStyle();
}

bool TcxContainerStyle::GetDefaultTransparentBorder() const { return true; }

// ---- reading -------------------------------------------------------------------------------------------

TcxContainerStyleValues TcxContainerStyle::AssignedValues() const {
  // Direct access reports all ten values as assigned, whatever FAssignedValues holds. Code that
  // needs the real bits, such as BorderStyle and HotTrack, reads the field itself.
  if (FDirectAccessMode) {
    TcxContainerStyleValues all;
    for (int32_t i = 0; i < cxContainerStyleValueCount; ++i) all.Include(static_cast<TcxContainerStyleValue>(i));
    return all;
  }
  return FAssignedValues;
}

TColor TcxContainerStyle::BorderColor() const {
  if (FDirectAccessMode) return clDefault;
  TColor v;
  return GetAssignedBorderColor(v) ? v : GetDefaultBorderColor();
}

TcxContainerBorderStyle TcxContainerStyle::BorderStyle() const {
  // In direct access only the style's own bit counts; the controller chain is not asked.
  if (FDirectAccessMode) return FAssignedValues.Contains(svBorderStyle) ? FBorderStyle : GetDefaultBorderStyle();
  TcxContainerBorderStyle v;
  return GetAssignedBorderStyle(v) ? v : GetDefaultBorderStyle();
}

TColor TcxContainerStyle::GetColor() const {
  if (FDirectAccessMode) return FColor;
  // The parent's colour wins even over an assigned one here, whereas GetEffectiveColor looks at
  // the assignment first. With red assigned, ParentColor set and a blue parent, this returns blue
  // and GetEffectiveColor returns red.
  if (IsNormal()) {
    TcxContainer* c = Container();
    if (c && c->ParentColor() && c->Parent()) return c->Parent()->Color();
  }
  TColor v;
  return GetAssignedColor(v) ? v : GetDefaultColor();
}

TColor TcxContainerStyle::GetEffectiveColor() const {
  if (FDirectAccessMode) return FColor;
  TColor v;
  if (GetAssignedColor(v)) return v;
  if (IsNormal()) {
    TcxContainer* c = Container();
    // An in-place container does not take its parent's colour here and goes on to the default.
    if (c && !c->IsInplace() && c->ParentColor() && c->Parent()) return c->Parent()->Color();
  }
  return GetDefaultColor();
}

TcxBorders TcxContainerStyle::Edges() const {
  if (FDirectAccessMode) return {};
  // Edges, hot tracking, shadow and the transparent border have one value for all states, kept in
  // the normal style; both the readers and the setters forward there.
  if (!IsNormal()) return NormalStyle()->Edges();
  TcxBorders v;
  return GetAssignedEdges(v) ? v : GetDefaultEdges();
}

TFont* TcxContainerStyle::Font() const {
  if (FDirectAccessMode) return FFont;
  // The controller's font is not looked up on reading, because SyncFont has already copied it into
  // the normal style's FFont.
  return NormalStyle()->FFont;
}

bool TcxContainerStyle::HotTrack() const {
  if (FDirectAccessMode) return FAssignedValues.Contains(svHotTrack) ? FHotTrack : GetDefaultHotTrack();
  if (!IsNormal()) return NormalStyle()->HotTrack();
  bool v;
  return GetAssignedHotTrack(v) ? v : GetDefaultHotTrack();
}

bool TcxContainerStyle::Shadow() const {
  if (FDirectAccessMode) return false;
  if (!IsNormal()) return NormalStyle()->Shadow();
  bool v;
  return GetAssignedShadow(v) ? v : GetDefaultShadow();
}

TColor TcxContainerStyle::GetTextColor() const {
  if (FDirectAccessMode) return FTextColor;
  TColor v;
  return GetAssignedTextColor(v) ? v : GetDefaultTextColor();
}

TFontStyles TcxContainerStyle::GetTextStyle() const {
  // The caller's font decides the text style in direct access; FTextStyle only stands in when no
  // font was given.
  if (FDirectAccessMode) return FFont ? FFont->Style() : FTextStyle;
  TFontStyles v;
  return GetAssignedTextStyle(v) ? v : GetDefaultTextStyle();
}

bool TcxContainerStyle::TransparentBorder() const {
  if (FDirectAccessMode) return true;
  if (!IsNormal()) return NormalStyle()->TransparentBorder();
  bool v;
  return GetAssignedTransparentBorder(v) ? v : GetDefaultTransparentBorder();
}

TcxLookAndFeel* TcxContainerStyle::LookAndFeel() const { return NormalStyle()->FLookAndFeel; }

void TcxContainerStyle::SetLookAndFeel(TcxLookAndFeel* Value) {
  // Copies the settings into the style's own object, so its master link and change handler stay in
  // place and Value remains the caller's.
  if (TcxLookAndFeel* own = LookAndFeel()) own->Assign(Value);
}

// ---- writing -------------------------------------------------------------------------------------------

void TcxContainerStyle::AssignValueBit(TcxContainerStyleValue AValue) {
  // Setters store the field before calling this, because Changed may run OnChanged at once and its
  // handlers read the value.
  FAssignedValues.Include(AValue);
  Changed();
}

void TcxContainerStyle::SetAssignedValues(TcxContainerStyleValues Value) {
  // Clearing a bit leaves the field's old content behind, but reads then go to the controller or
  // the default. Setting a bit again brings the old content back.
  if (FAssignedValues == Value) return;
  FAssignedValues = Value;
  // If svFont was cleared, FFont still holds the old font and must be refilled from the
  // controller; with svFont set, SyncFont returns at once.
  if (IsNormal()) SyncFont();
  Changed();
}

void TcxContainerStyle::SetBorderColor(TColor Value) {
  // The bit is tested as well as the value: setting a colour equal to the inherited one still
  // assigns it, and from then on the style no longer follows its controller. The other setters
  // with this test work the same way.
  if (FAssignedValues.Contains(svBorderColor) && FBorderColor == Value) return;
  FBorderColor = Value;
  AssignValueBit(svBorderColor);
}

void TcxContainerStyle::SetBorderStyle(TcxContainerBorderStyle Value) {
  if (FAssignedValues.Contains(svBorderStyle) && FBorderStyle == Value) return;
  FBorderStyle = Value;
  AssignValueBit(svBorderStyle);
}

void TcxContainerStyle::SetColor(TColor Value) {
  if (FAssignedValues.Contains(svColor) && FColor == Value) return;
  FColor = Value;
  AssignValueBit(svColor);
}

void TcxContainerStyle::SetEdges(TcxBorders Value) {
  if (!IsNormal()) return NormalStyle()->SetEdges(Value);
  if (FAssignedValues.Contains(svEdges) && FEdges == Value) return;
  FEdges = Value;
  AssignValueBit(svEdges);
}

void TcxContainerStyle::SetFont(TFont* Value) {
  if (FDirectAccessMode) {
    // Direct access keeps the caller's pointer without copying or notifying, so the font must
    // outlive its use here.
    FFont = Value;
    return;
  }
  if (!IsNormal()) return NormalStyle()->SetFont(Value);
  FFont->Assign(Value);
  // Marks the font as assigned even if copying an equal one raised no change event.
  AssignValueBit(svFont);
}

void TcxContainerStyle::SetHotTrack(bool Value) {
  if (!IsNormal()) return NormalStyle()->SetHotTrack(Value);
  if (FAssignedValues.Contains(svHotTrack) && FHotTrack == Value) return;
  FHotTrack = Value;
  AssignValueBit(svHotTrack);
}

void TcxContainerStyle::SetShadow(bool Value) {
  if (!IsNormal()) return NormalStyle()->SetShadow(Value);
  if (FAssignedValues.Contains(svShadow) && FShadow == Value) return;
  FShadow = Value;
  AssignValueBit(svShadow);
}

void TcxContainerStyle::SetTextColor(TColor Value) {
  if (FAssignedValues.Contains(svTextColor) && GetTextColor() == Value) return;
  FTextColor = Value;
  AssignValueBit(svTextColor);
}

void TcxContainerStyle::SetTextStyle(TFontStyles Value) {
  if (FAssignedValues.Contains(svTextStyle) && GetTextStyle() == Value) return;
  FTextStyle = Value;
  AssignValueBit(svTextStyle);
}

void TcxContainerStyle::SetTransparentBorder(bool Value) {
  if (!IsNormal()) return NormalStyle()->SetTransparentBorder(Value);
  if (FAssignedValues.Contains(svTransparentBorder) && FTransparentBorder == Value) return;
  FTransparentBorder = Value;
  AssignValueBit(svTransparentBorder);
}

// ---- font ----------------------------------------------------------------------------------------------

void TcxContainerStyle::FontChanged(TObject* Sender) {
  (void)Sender;
  // Copies made by the class itself, as in SyncFont, raise the lock count so that they do not pass
  // for a font assigned by the user.
  if (FFontAssignedValueLockCount == 0) FAssignedValues.Include(svFont);
  Changed();
}

void TcxContainerStyle::SyncFont() {
  // An assigned font is never overwritten from the chain. State styles have no font of their own,
  // and a direct-access font belongs to the caller.
  if (FDirectAccessMode || !FFont || FAssignedValues.Contains(svFont)) return;
  // Without the lock the copy would run FontChanged and include svFont, and the style would then
  // ignore every later font of its controller. It is a counter so that locks can nest, and the
  // scope guard lowers it even when the copy throws.
  ++FFontAssignedValueLockCount;
  ScopeExit unlock([&] { --FFontAssignedValueLockCount; });
  TcxContainerStyle* s = ControllerStyle();
  TFont* font = nullptr;
  if (s && s->GetAssignedFont(font) && font) {
    FFont->Assign(font);
  } else {
    TcxContainer* c = Container();
    // A container that follows its parent's font keeps the font it has; others go back to that of
    // a fresh TFont.
    if (!c || !c->ParentFont()) {
      TFont defaultFont;
      FFont->Assign(&defaultFont);
    }
  }
}

TFont* TcxContainerStyle::GetVisibleFont() {
  // The font is copied first because the copy also overwrites colour and style, which are then set
  // for this state. The result belongs to the style and is rewritten by the next call, so callers
  // must neither free it nor expect it to stay unchanged.
  if (TFont* f = Font()) FVisibleFont->Assign(f);
  FVisibleFont->SetColor(GetTextColor());
  FVisibleFont->SetStyle(GetTextStyle());
  return FVisibleFont;
}

// ---- names and storing ---------------------------------------------------------------------------------

TcxContainerStyleValues TcxContainerStyle::GetHiddenValues() const { return cxContainerStyleHiddenValues; }

int32_t TcxContainerStyle::GetValueCount() const { return cxContainerStyleValueCount; }

bool TcxContainerStyle::GetValueName(int32_t AIndex, String& AName) const {
  // A bad index clears AName, so no earlier name is left in it.
  if (AIndex < 0 || AIndex >= cxContainerStyleValueCount) {
    AName.clear();
    return false;
  }
  AName = kContainerStyleValueNames[AIndex];
  return true;
}

bool TcxContainerStyle::HasBorder() const { return IsNormal() ? true : NormalStyle()->HasBorder(); }

bool TcxContainerStyle::FindValueByName(const String& AName, int32_t& AIndex) const {
  for (int32_t i = 0; i < GetValueCount(); ++i) {
    String name;
    // Case is ignored in the comparison. If no name matches, AIndex keeps its old content, so it
    // may be read only after true.
    if (GetValueName(i, name) && SameText(name, AName)) {
      AIndex = i;
      return true;
    }
  }
  return false;
}

bool TcxContainerStyle::IsPropertyVisible(const String& AName) const {
  if (SameText(AName, "LookAndFeel") || SameText(AName, "StyleController")) return false;
  int32_t index;
  // A name that is none of the style values counts as visible; only the ten values can be in the
  // hidden set.
  if (!FindValueByName(AName, index)) return true;
  return !GetHiddenValues().Contains(static_cast<TcxContainerStyleValue>(index));
}

bool TcxContainerStyle::IsValueStored(TcxContainerStyleValue AValue) const {
  // Only the style's own assignment is written; a value inherited from a controller stays with the
  // controller.
  if (!FAssignedValues.Contains(AValue)) return false;
  TcxContainer* c = Container();
  // Styles without a container, such as a controller's, store every assigned value. Otherwise the
  // container can hide it, with stricter rules for the states other than normal.
  return !c || TcxContainer::CanStoreStyleValue(c, cxContainerStyleValueName(AValue), !IsNormal());
}

bool TcxContainer::CanStoreStyleValue(TcxContainer* AContainer, const String& AName, bool ANonNormal) {
  TcxContainerStyle* normal = AContainer->GetStyle();
  // This test applies only to the non-normal states, whereas the container's hidden values below
  // apply to all of them.
  if (ANonNormal && normal && !normal->IsPropertyVisible(AName)) return false;
  int32_t index;
  if (normal && normal->FindValueByName(AName, index))
    return !AContainer->GetHiddenStyleValues().Contains(static_cast<TcxContainerStyleValue>(index));
  return true;
}

// ---- defaults and copying ------------------------------------------------------------------------------

void TcxContainerStyle::RestoreDefaults() {
  // Locks notifications, so that the many resets below end in at most one OnChanged, sent when the
  // guard calls EndUpdate.
  BeginUpdate();
  EndOnExit update([&] { EndUpdate(); });
  SetAssignedValues({});
  if (IsNormal()) {
    if (FLookAndFeel) FLookAndFeel->Reset();
    TcxContainer* c = Container();
    if (c) {
      c->SetParentColor(false);
      c->SetParentFont(true);
    } else if (!FDirectAccessMode && FFont) {
      // Locked so that going back to the default font does not mark svFont as assigned again.
      ++FFontAssignedValueLockCount;
      ScopeExit unlock([&] { --FFontAssignedValueLockCount; });
      TFont defaultFont;
      FFont->Assign(&defaultFont);
    }
    // GetColor prefers the parent's colour to an assigned one, so ParentColor is turned back on
    // only if no controller in the chain supplies a colour; otherwise that colour would be hidden.
    if (c && c->DefaultParentColor()) {
      TcxStyleController* controller = ActiveStyleController();
      if (!controller || !controller->GetStyle()->IsValueAssigned(svColor)) c->SetParentColor(true);
    }
  }
}

void TcxContainerStyle::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TcxContainerStyle*>(Source);
  if (!src) {
    inherited::Assign(Source);
    return;
  }
  BeginUpdate();
  EndOnExit update([&] { EndUpdate(); });
  // The controller is linked before the values are copied: linking runs SyncFont, which could
  // otherwise overwrite the font copied below.
  NormalStyle()->SetStyleController(src->StyleController());
  if (TcxLookAndFeel* own = LookAndFeel())
    if (TcxLookAndFeel* other = src->LookAndFeel()) own->Assign(other);
  FBorderColor = src->FBorderColor;
  FBorderStyle = src->FBorderStyle;
  FEdges = src->FEdges;
  FHotTrack = src->FHotTrack;
  FShadow = src->FShadow;
  FTransparentBorder = src->FTransparentBorder;
  FColor = src->FColor;
  if (FDirectAccessMode) {
    // Shares the source's font object instead of copying it, so the source's font must outlive
    // this style's use of it.
    FFont = src->Font();
    FTextColor = src->GetTextColor();
  } else {
    if (FFont && src->Font()) {
      ++FFontAssignedValueLockCount;
      ScopeExit unlock([&] { --FFontAssignedValueLockCount; });
      FFont->Assign(src->Font());
      // A direct-access source keeps its text colour apart from its font, so the colour is put
      // into the copied font here.
      if (src->FDirectAccessMode) FFont->SetColor(src->GetTextColor());
    }
    // The resolved colour and style are copied, but they count only if the source's bits, taken
    // over below, mark them as assigned.
    FTextColor = src->GetTextColor();
    FTextStyle = src->GetTextStyle();
  }
  // Copies the raw bits, not AssignedValues(), which would mark all ten values for a direct-access
  // source. It comes last, so it also replaces any svFont bit set on the way.
  FAssignedValues = src->FAssignedValues;
  Changed();
}

// ---- TcxContainerStyles --------------------------------------------------------------------------------

TcxContainerStyles::TcxContainerStyles(TPersistent* AOwner, TcxContainerStyleClass AStyleClass)
    : FOwner(AOwner), FStyleClass(AStyleClass) {
  // Without a factory the base style class is used, so Create can be called without a check later.
  if (!FStyleClass.Create) FStyleClass = TcxContainerStyleClass::Of<TcxContainerStyle>();
}

void TcxContainerStyles::AfterConstruction() {
  inherited::AfterConstruction();
  // The normal style comes first because the other three receive it as their parent.
  FStyles[cssNormal] = FStyleClass.Create(FOwner, false, cssNormal, nullptr);
  for (TcxContainerStyleState s : {cssFocused, cssDisabled, cssHot})
    FStyles[s] = FStyleClass.Create(FOwner, false, s, FStyles[cssNormal]);
}

TcxContainerStyles::~TcxContainerStyles() {
  for (int i = 3; i >= 0; --i) FreeAndNil(FStyles[i]);
}

void TcxContainerStyles::SetOnChanged(TNotifyEvent AValue) {
  for (TcxContainerStyle* s : FStyles)
    if (s) s->OnChanged = AValue;
}

// ---- TcxStyleController --------------------------------------------------------------------------------

TcxStyleController::TcxStyleController(TComponent* AOwner) : TComponent(AOwner) {}

void TcxStyleController::AfterConstruction() {
  inherited::AfterConstruction();
  FStyles = GetStylesClass().Create(this, GetStyleClass());
  // Connected only after the styles exist, so building them reports no change to the controller.
  FStyles->SetOnChanged(TNotifyEvent(this, &TcxStyleController::StyleChanged));
}

void TcxStyleController::BeforeDestruction() {
  // Set before the listeners are told: RemoveListener then leaves FListeners alone, and Changed
  // stops notifying them.
  FIsDestruction = true;
  // Every listener falls back to the default controller; the list itself stays as it is meanwhile.
  std::vector<TcxContainerStyle*> listeners = FListeners;
  // Each listener calls SetStyleController(nullptr), which comes back here through RemoveListener
  // and clears the look and feel's master before this controller's own look and feel goes away.
  for (TcxContainerStyle* s : listeners) s->ControllerFreeNotification(this);
  inherited::BeforeDestruction();
}

TcxStyleController::~TcxStyleController() {
  if (FStyles) {
    // Disconnected first, so that nothing raised while the styles are freed calls back into the
    // half-destroyed controller.
    FStyles->SetOnChanged(TNotifyEvent());
    FStyles->Free();
  }
}

TcxContainerStyleClass TcxStyleController::GetStyleClass() const {
  return TcxContainerStyleClass::Of<TcxContainerStyle>();
}

TcxContainerStylesClass TcxStyleController::GetStylesClass() const {
  return TcxContainerStylesClass::Of<TcxContainerStyles>();
}

bool TcxStyleController::HasListener(TcxContainerStyle* AStyle) const {
  return std::find(FListeners.begin(), FListeners.end(), AStyle) != FListeners.end();
}

void TcxStyleController::AddListener(TcxContainerStyle* AStyle) {
  // A style is listed once at most; a second entry would notify it twice and survive a single
  // RemoveListener.
  if (!AStyle || HasListener(AStyle)) return;
  FListeners.push_back(AStyle);
  // The listener's look and feel now follows the one of the controller's normal style.
  if (TcxLookAndFeel* laf = AStyle->LookAndFeel()) laf->SetMaster(GetStyle()->LookAndFeel());
}

void TcxStyleController::RemoveListener(TcxContainerStyle* AStyle) {
  auto it = std::find(FListeners.begin(), FListeners.end(), AStyle);
  // A style that is not listed keeps its master, which another controller may have set.
  if (it == FListeners.end()) return;
  if (!FIsDestruction) FListeners.erase(it);
  if (TcxLookAndFeel* laf = AStyle->LookAndFeel()) laf->SetMaster(nullptr);
}

void TcxStyleController::Changed() {
  if (OnStyleChanged.Assigned()) OnStyleChanged(this);
  if (FIsDestruction) return;
  // Handlers may add or remove listeners while this runs, so the loop walks a copy. HasListener is
  // asked again before each call, because a style removed meanwhile may already be deleted.
  std::vector<TcxContainerStyle*> listeners = FListeners;
  for (TcxContainerStyle* s : listeners)
    if (HasListener(s)) s->ControllerChanged(this);
}

void TcxStyleController::Loaded() {
  inherited::Loaded();
  // Tells the listeners once more after loading, so that they pick up the values read from the
  // stream.
  Changed();
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxContainerStyle)
RTL_DEFINE_CLASS(TcxContainerStyles)
RTL_DEFINE_CLASS(TcxStyleController)

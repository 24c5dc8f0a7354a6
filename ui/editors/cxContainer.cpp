// The container control: geometry and shape of its frame, painting, the state styles with hot tracking,
// and the inner control it hosts (messages, focus, clipping and painted scroll bars).

#include "ui/editors/cxContainer.h"

#include <algorithm>
#include <utility>

#include "rtl/EndOnExit.h"
#include "rtl/ObjLinks.h"
#include "rtl/ScopeExit.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include "ui/base/dxOffice11.h"
#include "ui/base/dxThemeManager.h"
#include "ui/editors/detail/cxContainerState.h"
#include "winapi/Messages.h"
#include "winapi/UxTheme.h"

namespace {

// Keeps a frame, a state-dependent style and one hosted inner control consistent with each other.
// Mouse, focus, size, style and enabled changes end in RefreshContainer, mostly through
// RefreshHotTrackState, which looks up the cursor position first. There CalculateViewInfo turns
// the state into rectangles, colours and border data in FViewInfo. Layout, inner control colours,
// window region, invalidation and painting then read that shared record, so it has to be computed
// before they run. FInternalSetting and FRefreshLock stop the colour, font and layout changes made
// on the way from coming back as outside changes.
constexpr int32_t kContainerBorderWidths[7] = {0, 1, 2, 2, 2, 1, 1};
constexpr int32_t kLookAndFeelKindBorderWidths[4] = {2, 2, 1, 1};
constexpr int32_t kContainerShadowDepth = 3;
// The fixed frame a transparent border reserves on each side.
constexpr int32_t kTransparentBorderWidth = 2;

}  // namespace

// ---- routines of the unit ----------------------------------------------------------------------------------

void AssignFont(TFont* ADest, TFont* ASource) { ADest->Assign(ASource); }

// Gives the button code that MouseDown and MouseUp hand to RefreshContainer. Zero stands for no
// known button, and MouseMove passes the same value.
uint8_t ConvertMouseButton(TMouseButton AButton) {
  switch (AButton) {
    case mbLeft: return 1;
    case mbRight: return 2;
    case mbMiddle: return 3;
    default: return 0;
  }
}

// Draws the shadow as two strips outside R. For R {0,0,97,17} they are {3,17,97,20} below and
// {97,3,100,20} to the right, which also covers the corner. The excluded areas are larger than the
// filled ones, because they include the notches where the shadow is set back, so whatever is
// painted afterwards cannot cover either.
void DrawContainerShadow(TcxCanvas* ACanvas, const RECT& R) {
  ACanvas->Brush()->SetColor(clBtnShadow);
  ACanvas->FillRect(RECT{R.left + kContainerShadowDepth, R.bottom, R.right, R.bottom + kContainerShadowDepth});
  ACanvas->ExcludeFromClip(RECT{R.left, R.bottom, R.right, R.bottom + kContainerShadowDepth});
  ACanvas->FillRect(RECT{R.right, R.top + kContainerShadowDepth, R.right + kContainerShadowDepth,
                         R.bottom + kContainerShadowDepth});
  ACanvas->ExcludeFromClip(RECT{R.right, R.top, R.right + kContainerShadowDepth, R.bottom + kContainerShadowDepth});
}

// AWidths is not a position: its four fields are the widths to take off each side, in the form
// GetBorderExtent returns them.
void ShrinkRectByBorders(RECT& R, const RECT& AWidths) {
  R.left += AWidths.left;
  R.top += AWidths.top;
  R.right -= AWidths.right;
  R.bottom -= AWidths.bottom;
}

// A style past the end of the table has width 0, so the index stays within its seven entries.
int32_t GetContainerBorderWidth(TcxContainerBorderStyle ABorderStyle) {
  return ABorderStyle <= cbsOffice11 ? kContainerBorderWidths[ABorderStyle] : 0;
}

int32_t GetLookAndFeelKindBorderWidth(TcxLookAndFeelKind AKind) {
  return AKind <= lfOffice11 ? kLookAndFeelKindBorderWidths[AKind] : 0;
}

RECT GetControlRect(TControl* AControl) { return RECT{0, 0, AControl->Width(), AControl->Height()}; }

// A container answers for itself; an inner control names its container through the interface. Null
// and unrelated controls give null.
TcxContainer* GetInnerControlContainer(TWinControl* AControl) {
  if (!AControl) return nullptr;
  if (auto* c = dynamic_cast<TcxContainer*>(AControl)) return c;
  if (auto* inner = dynamic_cast<IcxContainerInnerControl*>(AControl)) return inner->GetControlContainer();
  return nullptr;
}

// Null means that no region is wanted, not that creation failed. Otherwise the caller owns the
// result and has to delete it or give it away. With R {0,0,97,17} and a shadow, the region is R
// joined with {3,3,100,20}, which leaves the two shadow notches outside the shape.
HRGN CreateVisibleShapeRegion(const RECT& R, bool ANoRegion, const RECT& AExcludeR, bool AShadow) {
  if (ANoRegion) return nullptr;
  HRGN result = CreateRectRgnIndirect(&R);
  if (AShadow) {
    HRGN shadow = CreateRectRgn(R.left + kContainerShadowDepth, R.top + kContainerShadowDepth,
                                R.right + kContainerShadowDepth, R.bottom + kContainerShadowDepth);
    CombineRgn(result, result, shadow, RGN_OR);
    DeleteObject(shadow);
  }
  if (!IsRectEmpty(&AExcludeR)) {
    HRGN exclude = CreateRectRgnIndirect(&AExcludeR);
    CombineRgn(result, result, exclude, RGN_DIFF);
    DeleteObject(exclude);
  }
  return result;
}

// A control without a window compares as false before its handle is asked for.
bool IsWindowOfControl(TWinControl* AControl, HWND AWnd) {
  return AControl && AControl->HandleAllocated() && AControl->Handle() == AWnd;
}

// Moves a side inwards where its edge is missing. This takes back the border width that the
// callers had applied to all four sides alike.
void ExcludeMissingEdges(RECT& R, int32_t AWidth, TcxBorders AEdges) {
  if (!AEdges.Contains(bLeft)) R.left += AWidth;
  if (!AEdges.Contains(bTop)) R.top += AWidth;
  if (!AEdges.Contains(bRight)) R.right -= AWidth;
  if (!AEdges.Contains(bBottom)) R.bottom -= AWidth;
}

bool IsSameString(const String& S1, const String& S2, bool ACaseSensitive) {
  return ACaseSensitive ? AnsiCompareStr(S1, S2) == 0 : AnsiUpperCase(S1) == AnsiUpperCase(S2);
}

// Fills the area between two rectangles. The left and right strips take the full height, and the
// top and bottom ones only the span between them, so no pixel is filled twice. An empty inner
// rectangle fills the whole outer one; equal rectangles draw nothing.
void FillRectRing(TcxCanvas* ACanvas, const RECT& AOuter, const RECT& AInner, TColor AColor) {
  if (IsRectEmpty(&AOuter) || EqualRect(&AOuter, &AInner)) return;
  ACanvas->Brush()->SetColor(AColor);
  if (IsRectEmpty(&AInner)) {
    ACanvas->FillRect(AOuter);
    return;
  }
  ACanvas->FillRect(RECT{AOuter.left, AOuter.top, AInner.left, AOuter.bottom});
  ACanvas->FillRect(RECT{AInner.left, AOuter.top, AInner.right, AInner.top});
  ACanvas->FillRect(RECT{AInner.right, AOuter.top, AOuter.right, AOuter.bottom});
  ACanvas->FillRect(RECT{AInner.left, AInner.bottom, AInner.right, AOuter.bottom});
}

void GetMouseCursorPos(POINT& P) { GetCursorPos(&P); }

// GetKeyState sets the high bit while a key is down, which makes its signed result negative. The
// toggle bit in the low position does not disturb this test.
TShiftState GetCurrentShiftState() {
  TShiftState result;
  if (GetKeyState(VK_SHIFT) < 0) result.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) result.Include(ssCtrl);
  if (GetKeyState(VK_MENU) < 0) result.Include(ssAlt);
  if (GetKeyState(VK_LBUTTON) < 0) result.Include(ssLeft);
  if (GetKeyState(VK_RBUTTON) < 0) result.Include(ssRight);
  if (GetKeyState(VK_MBUTTON) < 0) result.Include(ssMiddle);
  return result;
}

// Invalidates the same four strips that FillRectRing fills, so the area inside AInner is left
// alone. An empty AInner invalidates all of AOuter.
void InvalidateBorderArea(HWND AWnd, const RECT& AOuter, const RECT& AInner, bool AErase) {
  if (IsRectEmpty(&AInner)) {
    InvalidateRect(AWnd, &AOuter, AErase);
    return;
  }
  const RECT strips[4] = {
      {AOuter.left, AOuter.top, AInner.left, AOuter.bottom},
      {AInner.left, AOuter.top, AInner.right, AInner.top},
      {AInner.right, AOuter.top, AOuter.right, AOuter.bottom},
      {AInner.left, AInner.bottom, AInner.right, AOuter.bottom},
  };
  // A side without a border yields an empty strip, which is passed over.
  for (const RECT& r : strips)
    if (!IsRectEmpty(&r)) InvalidateRect(AWnd, &r, AErase);
}

void InvalidateControlRect(TWinControl* AControl, const RECT& R, bool AErase) {
  if (AControl && AControl->HandleAllocated()) InvalidateRect(AControl->Handle(), &R, AErase);
}

bool IsControlWindowVisible(TWinControl* AControl) {
  return AControl && AControl->HandleAllocated() && IsWindowVisible(AControl->Handle());
}

// Valid only between StartContainer and FinishContainer, because the canvas lives in the unit
// state that they create and free.
TcxCanvas* GetContainerScreenCanvas() { return cx_container_detail::ContainerState->ScreenCanvas; }

// ---- the unit's life ---------------------------------------------------------------------------------------

TUnitState<cx_container_detail::TcxContainerState> cx_container_detail::ContainerState;

namespace {
void StartContainer() {
  // The state comes first, since the screen canvas is stored in it. FinishContainer undoes the
  // three steps in reverse order.
  cx_container_detail::ContainerState.Create();
  cx_container_detail::InstallPopupHooks();
  cx_container_detail::ContainerState->ScreenCanvas = New<TcxScreenCanvas>();
}

void FinishContainer() {
  FreeAndNil(cx_container_detail::ContainerState->ScreenCanvas);
  cx_container_detail::RemovePopupHooks();
  cx_container_detail::ContainerState.Free();
}
}  // namespace

// constinit makes the compiler fill this record in, so it does not depend on the order in which
// static objects are initialised.
constinit const TUnit cxContainerUnit{"cxContainer", {&cxControlsUnit}, &StartContainer, &FinishContainer};

// AClip.IsEmpty means that nothing is cut off, so a null region is set, which removes an earlier
// clip. A region passed to SetWindowRgn belongs to the system afterwards and must not be deleted
// here.
void SetControlClipRegion(TWinControl* AControl, const TcxContainerInnerControlBounds& AClip) {
  if (!AControl || !AControl->HandleAllocated()) return;
  HRGN region = AClip.IsEmpty ? nullptr : CreateRectRgnIndirect(&AClip.Rect);
  SetWindowRgn(AControl->Handle(), region, FALSE);
}

// Sets the region only when it differs from the present one, because SetWindowRgn with TRUE
// repaints the window and this runs on each refresh. With neither a wanted nor a present region
// nothing happens; a null region with one present removes it; two equal regions leave the window
// as it is.
void SetWindowShapeRegion(HWND AWnd, const RECT& R, bool ANoRegion, const RECT& AExcludeR, bool AShadow) {
  HRGN region = CreateVisibleShapeRegion(R, ANoRegion, AExcludeR, AShadow);
  // GetWindowRgn copies into an existing region, so an empty one is made to receive the copy. It
  // returns ERROR when the window has no region.
  HRGN current = CreateRectRgn(0, 0, 0, 0);
  bool hasCurrent = GetWindowRgn(AWnd, current) != ERROR;
  bool apply = (region || hasCurrent) && !(region && hasCurrent && EqualRgn(region, current));
  DeleteObject(current);
  if (apply)
    SetWindowRgn(AWnd, region, TRUE);  // the window owns the region from now on
  else if (region)
    DeleteObject(region);
}

bool IsScrollBarInfoAvailable() {
  // The platform layer always answers GetScrollBarInfo.
  return true;
}

// The theme is opened only if native style is asked for at all.
bool IsNativeThemePartAvailable(bool ANativeStyle, TdxThemedObjectType AThemeType) {
  return ANativeStyle && OpenTheme(AThemeType) != nullptr;
}

// Computes the Office 11 colours on demand when nobody holds them yet. A colour of 0 counts as a
// real value only while the use count is above zero; otherwise the system highlight colour takes
// its place.
TColor cxOffice11HighlightColor() {
  if (Office11ColorsUseCount() == 0) Office11ColorsCompute();
  TColor c = Office11Color42();
  return c != 0 || Office11ColorsUseCount() > 0 ? c : static_cast<TColor>(ColorToRGB(clHighlight));
}

// ---- TcxContainerViewInfo ---------------------------------------------------------------------------------

void TcxContainerViewInfo::Assign(TObject* Source) {
  // Only ClientRect is carried over; a source of another class changes nothing.
  if (auto* src = dynamic_cast<TcxContainerViewInfo*>(Source)) ClientRect = src->ClientRect;
}

TcxRegion* TcxContainerViewInfo::GetChangedRegion(TcxContainerViewInfo* AViewInfo) {
  (void)AViewInfo;
  return new TcxRegion();
}

// Moves the three rectangles together, so that their distances to each other, and with them the
// border widths, stay the same.
void TcxContainerViewInfo::OffsetRects(int32_t DX, int32_t DY) {
  OffsetRect(&BorderRect, DX, DY);
  OffsetRect(&Bounds, DX, DY);
  OffsetRect(&ClientRect, DX, DY);
}

// R is passed by value, so shrinking it for the inner ring does not affect the caller. The flat
// and 3D borders are built from two rings of one pixel each. cbsUltraFlat and cbsOffice11 have no
// case, because CalculateViewInfo turns them into cbsSingle unless the style is native, and
// PaintBackground does not come here for native style.
void TcxContainerViewInfo::DrawBorder(TcxCanvas* ACanvas, RECT R) {
  switch (BorderStyle) {
    case cbsSingle:
    case cbsThick:
      ACanvas->FrameRect(R, BorderColor, BorderWidth, cxBordersAll);
      break;
    case cbsFlat:
      ACanvas->DrawBevelEdge(R, true, true, Edges);
      InflateRect(&R, -1, -1);
      ACanvas->FrameRect(R, clBtnFace, 1, cxBordersAll);
      break;
    case cbs3D:
      ACanvas->DrawBevelEdge(R, true, true, Edges);
      InflateRect(&R, -1, -1);
      ACanvas->DrawTwoColorFrame(R, cl3DDkShadow, cl3DLight, Edges, 1);
      break;
    default:
      break;
  }
}

void TcxContainerViewInfo::PaintBackground(TcxCanvas* ACanvas) {
  if (NativeStyle) {
    if (GetContainerBorderStyle() == cbsNone) {
      ACanvas->Brush()->SetColor(BackgroundColor);
      ACanvas->FillRect(Bounds);
      return;
    }
    // The content starts as the full bounds. If no theme opens, the background fills everything
    // and FillRectRing finds two equal rectangles and draws no ring.
    RECT content = Bounds;
    if (HTHEME theme = OpenTheme(ThemedObjectType))
      GetThemeBackgroundContentRect(theme, ACanvas->Handle(), NativePart, NativeState, &Bounds, &content);
    ACanvas->Brush()->SetColor(BackgroundColor);
    ACanvas->FillRect(content);
    // This colour is used for the ring if the combo box theme cannot be opened or does not supply
    // a border colour.
    COLORREF ring = ColorToRGB(clWindowFrame);
    if (HTHEME combo = OpenTheme(totComboBox)) GetThemeColor(combo, 1, 1, TMT_BORDERCOLOR, &ring);
    FillRectRing(ACanvas, Bounds, content, static_cast<TColor>(ring));
    return;
  }
  // Rebuilds the outer frame from the inner rectangle. A missing left or top edge is still pushed
  // outwards, beyond the visible shape, where it does not show.
  RECT r = BorderRect;
  r.left -= BorderWidth;
  r.top -= BorderWidth;
  if (Edges.Contains(bRight)) r.right += BorderWidth;
  if (Edges.Contains(bBottom)) r.bottom += BorderWidth;
  // The shadow has to touch the visible side, so it is drawn before missing right and bottom edges
  // are added. With BorderRect {2,2,96,16}, width 2 and no right edge, r is {0,0,96,18} here and
  // its right side becomes 98 for DrawBorder. The unwanted side then falls on the area that the
  // shadow took out of the clip, and is not drawn.
  if (Shadow) DrawContainerShadow(ACanvas, r);
  if (!Edges.Contains(bRight)) r.right += BorderWidth;
  if (!Edges.Contains(bBottom)) r.bottom += BorderWidth;
  DrawBorder(ACanvas, r);
  ACanvas->Brush()->SetColor(BackgroundColor);
  ACanvas->FillRect(BorderRect);
}

// ---- TcxContainer: life -----------------------------------------------------------------------------------

RTL_PUBLISHED(TcxContainer) {
  // The default has to agree with the SetTabStop(true) in AfterConstruction.
  prop("TabStop", &TcxContainer::TabStop, &TcxContainer::SetTabStop).Default(true);
}

// Styles and view info do not exist yet when this returns; AfterConstruction creates them. Code
// that can run in between has to test FIsCreating or FViewInfo.
TcxContainer::TcxContainer(TComponent* AOwner) : TcxControl(AOwner) {}

int32_t TcxContainer::QueryInterface(const TGUID& iid, void** obj) {
  // An unknown interface also writes null to obj, so the caller does not keep an old pointer. A
  // null obj turns the call into a mere query.
  void* found = InterfaceByIID(iid);
  if (obj) *obj = found;
  return found ? RTL_S_OK : RTL_E_NOINTERFACE;
}

TcxContainer::~TcxContainer() {
  if (FInnerBrush) DeleteObject(FInnerBrush);
  FreeAndNil(FViewInfo);
  if (FStyles) {
    // The handler is taken off first, so that freeing the styles cannot call StyleChanged on a
    // container that is being destroyed and whose view info is already gone.
    FStyles->SetOnChanged(TNotifyEvent());
    FreeAndNil(FStyles);
  }
}

void TcxContainer::AfterConstruction() {
  inherited::AfterConstruction();
  // The styles are created first: the active style, the look and feel master and the colour
  // decision below are all read from them.
  FStyles = GetStylesClass().Create(this, GetStyleClass());
  FStyles->SetOnChanged(TNotifyEvent(this, &TcxContainer::StyleChanged));
  // State and style are set as a pair, because GetCurrentStyle uses FActiveStyle as long as
  // FActiveStyleState matches the view info.
  FActiveStyleState = TcxContainerState{csNormal};
  FActiveStyle = FStyles->GetNormalStyle();
  FViewInfo = CreateAs<TcxContainerViewInfo>(GetViewInfoClass());
  LookAndFeel()->SetMaster(GetStyle()->LookAndFeel());
  SetControlStyle(ControlStyle() + csCaptureMouse + csSetCaption);
  SetTabStop(true);
  {
    // While the flag is set, ApplyColorChange does not write the colour into the normal style.
    // Without it the initial colour would look like one the user had chosen.
    ScopeExit internal([&, saved = std::exchange(FInternalSetting, true)] { FInternalSetting = saved; });
    SetParentColor(DefaultParentColor() && !IsInplace() && !GetStyle()->IsValueAssigned(svColor));
    if (!ParentColor()) SetColor(clWindow);
  }
  FInnerControlBounds.IsEmpty = true;
  // From here on StyleChanged, Resize and AlignControls do their full work; until now they
  // returned early because the parts they use might be missing.
  FIsCreating = false;
}

void TcxContainer::BeforeDestruction() {
  FIsDestroying = true;
  StopMouseTracking(this);
  inherited::BeforeDestruction();
}

void TcxContainer::Loaded() {
  inherited::Loaded();
  // StyleChanged ignores calls during loading, so the values read from the stream are applied here
  // in one go.
  StyleChanged(GetStyle());
}

void TcxContainer::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  // With these class styles Windows would invalidate the whole window on each size change. Resize
  // runs a refresh of its own, which invalidates just the border strips when there is an inner
  // control.
  Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TcxContainer::CreateHandle() {
  inherited::CreateHandle();
  // Refreshes asked for earlier returned without effect because there was no window, so shape and
  // state are established now.
  RefreshHotTrackState();
}

// Moves the free notification from the old control to the new one. The old control is neither
// freed nor detached from its parent here, and null is allowed.
void TcxContainer::SetInnerControl(TWinControl* AValue) {
  if (FInnerControl && FInnerControl != AValue) FInnerControl->RemoveFreeNotification(this);
  FInnerControl = AValue;
  // The inner control may go before the container (its owner may be another component).
  if (FInnerControl) FInnerControl->FreeNotification(this);
  InvalidateInnerControlBounds();
}

void TcxContainer::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  // Clears the pointer when the inner control is destroyed from elsewhere. The rest of the class
  // takes a null FInnerControl as having none.
  if (Operation == opRemove && AComponent == FInnerControl) FInnerControl = nullptr;
}

// Locks nest: AlignControls resumes after as many unlocks as locks. A surplus unlock is ignored,
// so the count does not go below zero.
void TcxContainer::LockAlignControls(bool ALock) {
  if (ALock)
    ++FLockAlignControlsCount;
  else if (FLockAlignControlsCount > 0)
    --FLockAlignControlsCount;
}

// Counts in the same way; DoContextPopup suppresses the menu while the count is above zero.
void TcxContainer::LockPopupMenu(bool ALock) {
  if (ALock)
    ++FPopupMenuLockCount;
  else if (FPopupMenuLockCount > 0)
    --FPopupMenuLockCount;
}

// ---- styles -----------------------------------------------------------------------------------------------

TcxContainerStyle* TcxContainer::GetActiveStyle() {
  TcxContainerState state = FViewInfo->ContainerState;
  if (state.Contains(csDisabled)) return GetStyleDisabled();
  if (!GetStyle()->HotTrack()) return GetStyle();
  if (state.Contains(csActive)) return GetStyleFocused();
  if (state.Contains(csHotTrack)) return GetStyleHot();
  return GetStyle();
}

// Caches the choice for one container state and chooses again when the state differs or
// FActiveStyle is null. A change that leaves the state alone, such as switching HotTrack,
// therefore has to reset FActiveStyle, as StyleChanged does. Before the view info exists the
// normal style is returned.
TcxContainerStyle* TcxContainer::GetCurrentStyle() {
  if (!FViewInfo) return GetStyle();
  if (!(FActiveStyleState == FViewInfo->ContainerState) || !FActiveStyle) {
    FActiveStyle = GetActiveStyle();
    FActiveStyleState = FViewInfo->ContainerState;
  }
  return FActiveStyle;
}

void TcxContainer::StyleChanged(TObject* Sender) {
  (void)Sender;
  if (FIsCreating || ComponentState().Contains(csLoading) || IsDestroying()) return;
  // A style change may also change which style is active now.
  FActiveStyle = nullptr;
  // Geometry and colours are recalculated before the control's own colour and font are brought
  // into line with the style.
  RefreshHotTrackState(false);
  TColor color = GetStyle()->GetEffectiveColor();
  if (color != Color()) {
    ScopeExit internal([&, saved = std::exchange(FInternalSetting, true)] { FInternalSetting = saved; });
    // The control now has a colour of its own from the style, so it must stop following its parent
    // before that colour is set.
    if (ParentColor()) SetParentColor(false);
    SetColor(color);
  }
  // Taking the style's font must not end following the parent's font: with ParentFont on, the style's
  // font is the parent's anyway.
  ScopeExit internal([&, saved = std::exchange(FInternalSetting, true)] { FInternalSetting = saved; });
  bool parentFont = ParentFont();
  SetFont(GetStyle()->Font());
  if (parentFont) FParentFont = true;
}

// Separates two directions. Under FInternalSetting the colour comes from the style and is only
// applied and shown. Otherwise somebody set it on the control, so it is stored in the normal
// style, and the refresh is left to the style's change handling.
void TcxContainer::ApplyColorChange() {
  if (FInternalSetting) {
    inherited::ApplyColorChange();
    RefreshHotTrackState(false);
  } else {
    GetStyle()->SetColor(Color());
  }
}

// Follows the same two directions as ApplyColorChange. An internal change also moves the inner
// control and its scroll bars, since a font can alter the layout.
void TcxContainer::FontChanged() {
  if (FInternalSetting) {
    inherited::FontChanged();
    AdjustLayout();
    UpdateScrollBars(false);
    RefreshHotTrackState(false);
    return;
  }
  TcxContainerStyle* normal = GetStyle();
  // Storing the font can mark svFont as assigned. The mark is taken back unless it was there
  // before, so the style does not claim a font that was merely passed through.
  bool wasAssigned = normal->FAssignedValues.Contains(svFont);
  normal->SetFont(Font());
  if (!wasAssigned) normal->FAssignedValues.Exclude(svFont);
}

// The inherited handling can change the colour and so reach the style through ApplyColorChange,
// which may mark svColor as assigned. The mark survives only if it was there before and the
// control no longer follows its parent. If style and control still differ afterwards, StyleChanged
// brings the control back into line.
void TcxContainer::CMParentColorChanged(TMessage& Message) {
  TcxContainerStyle* normal = GetStyle();
  bool wasAssigned = normal->FAssignedValues.Contains(svColor);
  inherited::WndProc(Message);
  if (!wasAssigned || ParentColor()) normal->FAssignedValues.Exclude(svColor);
  if (normal->Color() != Color()) StyleChanged(normal);
}

// Works like the colour case. A control that does not follow its parent's font has its style font
// synchronised after the inherited handling.
void TcxContainer::CMParentFontChanged(TMessage& Message) {
  TcxContainerStyle* normal = GetStyle();
  bool wasAssigned = normal->FAssignedValues.Contains(svFont);
  inherited::WndProc(Message);
  if (!ParentFont()) normal->SyncFont();
  if (!wasAssigned || ParentFont()) normal->FAssignedValues.Exclude(svFont);
}

void TcxContainer::CMEnabledChanged(TMessage& Message) {
  inherited::WndProc(Message);
  EnabledChanged();
}

void TcxContainer::EnabledChanged() {
  // The two bars are treated as a pair: if the horizontal one exists, the vertical one is expected
  // to exist as well.
  if (HasScrollBars() && HScrollBar()) {
    HScrollBar()->SetEnabled(Enabled());
    VScrollBar()->SetEnabled(Enabled());
  }
  // The style of the new state is chosen from the view info's state, which the recalculation below only
  // sets afterwards: bring it up to date first, or the editor is painted (and its inner control coloured)
  // in the style of the state it just left.
  if (FViewInfo) {
    if (!Enabled())
      FViewInfo->ContainerState = TcxContainerState{csDisabled};
    else if (FViewInfo->ContainerState.Contains(csDisabled))
      FViewInfo->ContainerState = TcxContainerState{csNormal};
    FActiveStyle = nullptr;
  }
  RefreshHotTrackState(false);
  // The refresh repaints only the border strips when there is an inner control, but the text colour, the
  // buttons and the inner control's colours all follow the enabled state: repaint everything.
  if (HandleAllocated()) ::RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// Takes the background from the view info and the font from the current style, so
// CalculateViewInfo has to run before it.
void TcxContainer::ApplyStyleToInnerControl() {
  if (!FInnerControl) return;
  FInnerControl->SetColor(FViewInfo->BackgroundColor);
  FInnerControl->SetFont(GetCurrentStyle()->GetVisibleFont());
}

// ---- geometry ---------------------------------------------------------------------------------------------

void TcxContainer::GetBorderExtent(RECT& R) {
  TcxContainerStyle* style = GetCurrentStyle();
  int32_t bw = GetContainerBorderWidth(FViewInfo->BorderStyle);
  if (style->TransparentBorder())
    R = RECT{kTransparentBorderWidth, kTransparentBorderWidth, kTransparentBorderWidth, kTransparentBorderWidth};
  else if (!style->HasBorder())
    R = RECT{0, 0, 0, 0};
  else if (FViewInfo->NativeStyle) {
    int32_t w = GetStyle()->BorderStyle() == cbsNone ? 0 : kTransparentBorderWidth;
    R = RECT{w, w, w, w};
  } else {
    TcxBorders edges = style->Edges();
    R = RECT{edges.Contains(bLeft) ? bw : 0, edges.Contains(bTop) ? bw : 0, edges.Contains(bRight) ? bw : 0,
             edges.Contains(bBottom) ? bw : 0};
  }
  if (HasShadow()) {
    R.right += kContainerShadowDepth;
    R.bottom += kContainerShadowDepth;
  }
}

// Gives the area in which the mouse counts as over the control. A size of 100 by 20 with a shadow
// gives {0,0,97,17}. With a transparent border of width 1 and no shadow it is {1,1,99,19}, and a
// missing edge moves its side in by 1 more, to the full transparent width of 2. An in-place
// container uses its whole area.
void TcxContainer::GetVisibleBounds(RECT& R) {
  R = RECT{0, 0, Width(), Height()};
  if (IsInplace()) return;
  if (FViewInfo->Shadow) {
    R.right -= kContainerShadowDepth;
    R.bottom -= kContainerShadowDepth;
  }
  TcxContainerStyle* style = GetCurrentStyle();
  int32_t bw = GetContainerBorderWidth(FViewInfo->BorderStyle);
  if (GetStyle()->HasBorder()) {
    if (!FViewInfo->NativeStyle) {
      if (style->TransparentBorder()) {
        InflateRect(&R, bw - kTransparentBorderWidth, bw - kTransparentBorderWidth);
        ExcludeMissingEdges(R, bw, FViewInfo->Edges);
      }
    } else if (FViewInfo->BorderStyle == cbsNone && style->TransparentBorder()) {
      InflateRect(&R, -kTransparentBorderWidth, -kTransparentBorderWidth);
    }
  } else if (style->TransparentBorder()) {
    InflateRect(&R, -kTransparentBorderWidth, -kTransparentBorderWidth);
  }
}

// Finds the outer edge of the drawn frame by shrinking to the content and growing again by the
// border width. At 100 by 20 with width 1 and all edges, {1,1,99,19} grows to {0,0,100,20}. With a
// transparent border, {2,2,98,18} grows to {1,1,99,19}, so the reserved outer pixel stays outside
// the window shape.
void TcxContainer::GetBorderBounds(RECT& R) {
  R = FViewInfo->Bounds;
  RECT extent;
  GetBorderExtent(extent);
  ShrinkRectByBorders(R, extent);
  int32_t w = GetContainerBorderWidth(FViewInfo->GetContainerBorderStyle());
  InflateRect(&R, w, w);
  ExcludeMissingEdges(R, w, GetCurrentStyle()->Edges());
}

// Native style excludes a shadow, so the two cannot add up in GetBorderExtent.
bool TcxContainer::HasShadow() { return GetCurrentStyle()->Shadow() && !IsNativeStyle(); }

// The look and feel has to ask for native style and a theme has to open; if either fails, the
// container's own drawing is used.
bool TcxContainer::IsNativeStyle() {
  return GetStyle()->LookAndFeel()->NativeStyle() && IsNativeThemePartAvailable(true, GetThemedObjectType());
}

// Needs the state already stored in the view info. Active is tested before hot, so a focused
// container under the mouse gives 5 and not 2.
int32_t TcxContainer::GetNativeState() {
  TcxContainerState state = FViewInfo->ContainerState;
  if (state.Contains(csDisabled)) return 4;
  if (state.Contains(csActive)) return 5;
  if (state.Contains(csHotTrack)) return 2;
  return 1;
}

void TcxContainer::GetContentRect(RECT& R) { R = FViewInfo->ClientRect; }

// Before the view info exists, or during destruction, R is returned as it came in.
void TcxContainer::AdjustClientRect(RECT& R) {
  if (!IsDestroying() && FViewInfo) R = FViewInfo->ClientRect;
}

// Rebuilds the view info, and each step rests on the one before: the state selects the style, the
// style gives the border, the border gives the rectangles and the colours come last. It changes
// only this data and paints nothing. P is in client coordinates and matters only if AHotAllowed is
// set.
void TcxContainer::CalculateViewInfo(POINT P, bool AHotAllowed) {
  TcxContainerViewInfo* vi = FViewInfo;
  vi->NativeStyle = IsNativeStyle();
  // Read before calculateState replaces BorderStyle; the comparison below needs the old width.
  int32_t previousWidth = GetContainerBorderWidth(vi->BorderStyle);
  auto calculateState = [&] {
    TcxContainerState state;
    if (!Enabled())
      state = TcxContainerState{csDisabled};
    else if (IsDesigning())
      state = TcxContainerState{csNormal};
    else if (Focused())
      state = TcxContainerState{csActive};
    else
      state = TcxContainerState{csNormal};
    // The hot flag is added to the base state, so csActive and csHotTrack can be present together.
    if (AHotAllowed) {
      RECT visible;
      GetVisibleBounds(visible);
      if (PtInRect(&visible, P)) state.Include(csHotTrack);
    }
    // The state has to be stored before GetCurrentStyle is called, because that call selects the
    // style by it.
    vi->ContainerState = state;
    TcxContainerStyle* style = GetCurrentStyle();
    if (!style->HotTrack())
      vi->HotState = cxHotStateOff;
    else
      vi->HotState = state.Contains(csActive) || state.Contains(csHotTrack) ? cxHotStateHighlighted : cxHotStateOn;
    if (vi->NativeStyle)
      vi->BorderStyle = GetStyle()->BorderStyle();
    else {
      TcxContainerBorderStyle b = style->BorderStyle();
      // These two styles are drawn as a single line and differ only in its colour, which is chosen
      // further down.
      vi->BorderStyle = b == cbsUltraFlat || b == cbsOffice11 ? cbsSingle : b;
    }
  };
  calculateState();
  // The hot test used the visible bounds of the old border; a narrower border widens them.
  if (!vi->NativeStyle && GetContainerBorderWidth(vi->BorderStyle) < previousWidth) calculateState();

  if (vi->NativeStyle) {
    vi->ThemedObjectType = GetThemedObjectType();
    vi->NativePart = GetNativePart();
    vi->NativeState = GetNativeState();
  }
  // Fetched again because the second pass may have changed the state and with it the style.
  TcxContainerStyle* style = GetCurrentStyle();
  vi->Bounds = RECT{0, 0, Width(), Height()};
  RECT extent;
  // Relies on NativeStyle and BorderStyle as set above, so it cannot move ahead of the state
  // calculation.
  GetBorderExtent(extent);
  vi->BorderRect = vi->Bounds;
  ShrinkRectByBorders(vi->BorderRect, extent);
  vi->ClientRect = vi->BorderRect;
  vi->BorderWidth = GetContainerBorderWidth(vi->BorderStyle);
  vi->Edges = style->Edges();
  vi->Shadow = HasShadow();

  // Tests the style's own value, because vi->BorderStyle no longer tells cbsUltraFlat and
  // cbsOffice11 from cbsSingle. For these two the line is highlighted when active, when hot with
  // hot tracking on, or at design time if enabled.
  TcxContainerBorderStyle styleBorder = style->BorderStyle();
  if (styleBorder != cbsUltraFlat && styleBorder != cbsOffice11) {
    vi->BorderColor = style->BorderColor();
  } else {
    TcxContainerState state = vi->ContainerState;
    bool highlighted = state.Contains(csActive) || (state.Contains(csHotTrack) && style->HotTrack()) ||
                       (IsDesigning() && Enabled());
    if (!highlighted)
      vi->BorderColor = clBtnShadow;
    else
      vi->BorderColor = styleBorder == cbsOffice11 ? cxOffice11HighlightColor() : clHighlight;
  }

  TColor background = style->Color();
  if (vi->NativeStyle && vi->ContainerState.Contains(csDisabled)) {
    if (HTHEME theme = OpenTheme(vi->ThemedObjectType)) {
      COLORREF fill;
      if (GetThemeColor(theme, vi->NativePart, vi->NativePart, TMT_FILLCOLOR, &fill) == S_OK)
        background = static_cast<TColor>(fill);
    }
  }
  vi->SetBackgroundColor(background);
}

// Works out which part of AControl lies within ABounds, in the control's own coordinates. With
// bounds {2,2,98,18} and a control at {0,2,98,22}, the full {0,0,98,20} loses 2 on the left and 4
// at the bottom and becomes {2,0,98,16}. IsEmpty is set when nothing was cut, meaning that no clip
// is needed.
void TcxContainer::ClipControlRect(const RECT& ABounds, TControl* AControl, TcxContainerInnerControlBounds& AClip) {
  if (!AControl) {
    AClip.IsEmpty = true;
    return;
  }
  AClip.Rect = RECT{0, 0, AControl->Width(), AControl->Height()};
  RECT b = AControl->BoundsRect();
  bool cut = false;
  if (b.left < ABounds.left) {
    AClip.Rect.left += ABounds.left - b.left;
    cut = true;
  }
  if (b.top < ABounds.top) {
    AClip.Rect.top += ABounds.top - b.top;
    cut = true;
  }
  if (b.right > ABounds.right) {
    AClip.Rect.right -= b.right - ABounds.right;
    cut = true;
  }
  if (b.bottom > ABounds.bottom) {
    AClip.Rect.bottom -= b.bottom - ABounds.bottom;
    cut = true;
  }
  AClip.IsEmpty = !cut;
}

void TcxContainer::AlignControls(TControl* AControl, RECT& R) {
  if (ControlStyle().Contains(csAcceptsControls)) {
    inherited::AlignControls(AControl, R);
    return;
  }
  // Scroll controls are positioned elsewhere, and a lock leaves the children where they are.
  if (FLockAlignControlsCount > 0 || OwnsScrollControl(AControl)) return;
  // Only a general request goes to the inherited alignment. A named windowed child keeps its
  // bounds and is just clipped to R.
  if (!AControl) inherited::AlignControls(AControl, R);
  if (FIsCreating) return;
  auto* win = dynamic_cast<TWinControl*>(AControl);
  if (win && win->HandleAllocated()) {
    TcxContainerInnerControlBounds clip;
    ClipControlRect(R, win, clip);
    SetControlClipRegion(win, clip);
    FInnerControlBounds = clip;
  }
}

void TcxContainer::AdjustLayout() {
  if (!FInnerControl) return;
  RECT r = FViewInfo->ClientRect;
  RECT b = FInnerControl->BoundsRect();
  // Leaving here when the bounds already fit spares a needless move on each refresh.
  if (EqualRect(&r, &b)) return;
  // Moving the inner control can lead back into RefreshContainer, which returns at once while the
  // lock is held. The saved value is restored, so an outer lock stays in force.
  ScopeExit lock([&, saved = std::exchange(FRefreshLock, true)] { FRefreshLock = saved; });
  FInnerControl->SetBoundsRect(r);
}

// ---- refreshing ----------------------------------------------------------------------------------------

void TcxContainer::SetWindowShape() {
  if (!HandleAllocated()) return;
  RECT r;
  GetBorderBounds(r);
  RECT none{0, 0, 0, 0};
  // A native border asks for no region, which also removes one left over from an earlier style.
  SetWindowShapeRegion(Handle(), r, FViewInfo->NativeStyle && FViewInfo->BorderStyle != cbsNone, none,
                       FViewInfo->Shadow);
}

// The one place where a changed state takes effect. The view info is calculated first, because
// layout, inner colours, window shape and invalidation all read it. It returns true even if the
// lock or destruction made it skip the work.
bool TcxContainer::RefreshContainer(POINT P, uint8_t AButton, TShiftState AShift, bool AIsMouseEvent) {
  (void)AButton, (void)AIsMouseEvent;
  if (FRefreshLock || IsDestroying()) return true;
  // With a key modifier or mouse button held, the container does not turn hot, so it does not
  // light up while something is dragged across it.
  bool hotAllowed = AShift.Empty() && GetCurrentStyle()->HotTrack();
  CalculateViewInfo(P, hotAllowed);
  AdjustLayout();
  ApplyStyleToInnerControl();
  SetWindowShape();
  if (HandleAllocated()) {
    RECT r = ::GetControlRect(this);
    // An inner control fills the client rectangle and paints itself, so just the strips around it
    // are invalidated. Without one the whole area belongs to the container.
    if (!FInnerControl)
      ::InvalidateRect(Handle(), &r, FALSE);
    else
      InvalidateBorderArea(Handle(), r, FViewInfo->BorderRect, false);
  }
  if (FViewInfo->ContainerState.Contains(csHotTrack)) {
    RECT visible;
    GetVisibleBounds(visible);
    // Tracking reports the mouse leaving through MouseTrackingLeave; without it the hot state
    // could remain after the cursor has gone.
    StartMouseTracking(this, visible, this);
  }
  return true;
}

// Refreshes for events that carry no mouse position, by reading the cursor and the keys itself. It
// returns false without a window, during destruction or when called from within itself.
bool TcxContainer::RefreshHotTrackState(bool AIsMouseEvent) {
  if (!HandleAllocated() || IsDestroying() || FRefreshingHotTrackState) return false;
  ScopeExit guard([&, saved = std::exchange(FRefreshingHotTrackState, true)] { FRefreshingHotTrackState = saved; });
  POINT p;
  GetMouseCursorPos(p);
  p = ScreenToClient(p);
  return RefreshContainer(p, 0, GetCurrentShiftState(), AIsMouseEvent);
}

void TcxContainer::Resize() {
  inherited::Resize();
  // During creation the view info may not exist yet, so the size is picked up by a later refresh.
  if (!FIsCreating) RefreshHotTrackState();
}

void TcxContainer::FocusChanged() {
  // The inherited call can run handlers that destroy this container. The link turns false in that
  // case, and members must not be touched any more. The mouse and key methods guard themselves in
  // the same way.
  TObjectLink<TcxContainer> alive(this);
  inherited::FocusChanged();
  if (alive) RefreshHotTrackState();
}

// The flag makes CanFocusOnClick refuse for the duration of the call, so a click in the inner
// control does not pull the focus to the container's own window.
void TcxContainer::MouseDownFromInnerControl(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TObjectLink<TcxContainer> alive(this);
  SetInnerControlMouseDown(true);
  EndOnExit restore([&] { if (alive) SetInnerControlMouseDown(false); });
  MouseDown(Button, Shift, X, Y);
}

void TcxContainer::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TObjectLink<TcxContainer> alive(this);
  inherited::MouseDown(Button, Shift, X, Y);
  if (alive) RefreshContainer(POINT{X, Y}, ConvertMouseButton(Button), Shift, true);
}

void TcxContainer::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TObjectLink<TcxContainer> alive(this);
  inherited::MouseUp(Button, Shift, X, Y);
  if (alive) RefreshContainer(POINT{X, Y}, ConvertMouseButton(Button), Shift, true);
}

void TcxContainer::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TObjectLink<TcxContainer> alive(this);
  inherited::MouseMove(Shift, X, Y);
  if (!alive) return;
  RefreshContainer(POINT{X, Y}, 0, Shift, true);
  RECT visible;
  GetVisibleBounds(visible);
  // RefreshContainer starts tracking only for a hot state. Tracking is started here in any case,
  // so that leaving is also noticed with hot tracking off.
  StartMouseTracking(this, visible, this);
}

void TcxContainer::MouseEnter(TControl* AControl) {
  TObjectLink<TcxContainer> alive(this);
  inherited::MouseEnter(AControl);
  if (!alive) return;
  RefreshHotTrackState(true);
  RECT visible;
  GetVisibleBounds(visible);
  StartMouseTracking(this, visible, this);
}

void TcxContainer::MouseLeave(TControl* AControl) {
  TObjectLink<TcxContainer> alive(this);
  inherited::MouseLeave(AControl);
  if (!alive) return;
  RefreshHotTrackState(true);
  StopMouseTracking(this);
}

// Runs the normal leave path with no control named, so that a tracked leave and an ordinary one
// have the same effect.
void TcxContainer::MouseTrackingLeave() {
  TObjectLink<TcxContainer> alive(this);
  MouseLeave(static_cast<TControl*>(nullptr));
  if (alive) StopMouseTracking(this);
}

// ---- painting -------------------------------------------------------------------------------------------

void TcxContainer::ClipToVisibleShape() {
  RECT r;
  GetBorderBounds(r);
  RECT none{0, 0, 0, 0};
  HRGN region = CreateVisibleShapeRegion(r, FViewInfo->NativeStyle, none, FViewInfo->Shadow);
  if (region) ControlCanvas()->SetClipRegion(new TcxRegion(region), rcmIntersect);
}

void TcxContainer::Paint() {
  if (ControlState().Contains(csPaintCopy)) ClipToVisibleShape();
  if (!ControlCanvas()->RectVisible(FViewInfo->Bounds)) return;
  FViewInfo->Draw(ControlCanvas());
}

// ---- focus and keys --------------------------------------------------------------------------------------

bool TcxContainer::Focused() {
  if (IsDesigning()) return false;
  if (inherited::Focused()) return true;
  return FInnerControl && FInnerControl->HandleAllocated() && FInnerControl->Focused();
}

bool TcxContainer::IsFocusable() {
  return !(FInnerControl && FInnerControl->HandleAllocated() && FInnerControl->Focused());
}

// Refuses while the inner control handles a click or already has the focus, since the container's
// window would otherwise take it away.
bool TcxContainer::CanFocusOnClick() {
  if (FInnerControlMouseDown) return false;
  if (FInnerControl && FInnerControl->HandleAllocated() && FInnerControl->Focused()) return false;
  return inherited::CanFocusOnClick();
}

void TcxContainer::GetTabOrderList(std::vector<TWinControl*>& List) {
  if (AreChildrenInTabOrder()) {
    inherited::GetTabOrderList(List);
    return;
  }
  // The inner control stands in for the container; while it is the form's active control it takes the
  // container's place, so that Shift+Tab from it does not land on the container and bounce back.
  TCustomForm* form = GetParentForm(this);
  if (!form || !FInnerControl || form->ActiveControl() != FInnerControl) return;
  auto it = std::find(List.begin(), List.end(), static_cast<TWinControl*>(this));
  if (it != List.end()) *it = FInnerControl;
}

void TcxContainer::FocusInnerControl() {
  if (FInnerControl && FInnerControl->CanFocus()) FInnerControl->SetFocus();
}

// Focuses the container's own window first and passes the focus on only if it really arrived
// there. If WMSetFocus has already moved it to the inner control, the test on GetFocus fails and
// nothing more is done.
void TcxContainer::SetFocus() {
  if (IsDesigning() || IsContainerFocused()) return;
  inherited::SetFocus();
  if (FInnerControl && FInnerControl->HandleAllocated() && HandleAllocated() && GetFocus() == Handle()) {
    FocusInnerControl();
    if (TCustomForm* form = GetParentForm(this)) form->FocusControl(FInnerControl);
  }
}

void TcxContainer::KeyDown(uint16_t& Key, TShiftState Shift) {
  TObjectLink<TcxContainer> alive(this);
  inherited::KeyDown(Key, Shift);
  if (!alive) return;
  if (Key == VK_TAB && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt) && Focused() && !SuppressTabNavigation()) {
    // The key is used up before the search, so it is not handled a second time as input.
    Key = 0;
    if (TCustomForm* form = GetParentForm(this)) {
      // The form's tab order holds the inner control in the container's place, so the search starts from
      // the control that has the focus; starting from the container itself would begin again at the top.
      TWinControl* from = form->ActiveControl();
      if (!from || (from != this && !ContainsControl(from))) from = this;
      form->SelectNext(from, !Shift.Contains(ssShift), true);
      // If the search ends on the container's own window, the inner control takes the focus over.
      if (alive && HandleAllocated() && GetFocus() == Handle()) FocusInnerControl();
    }
  }
}

// Lets a menu shortcut pressed in the inner control go ahead of it. A Result of 1 marks the key as
// used.
bool TcxContainer::CheckInnerControlKey(TMessage& Message) {
  if (Message.Msg != CN_KEYDOWN && Message.Msg != CN_SYSKEYDOWN) return false;
  if (!IsMenuShortCutKey(Message)) return false;
  Message.Result = 1;
  return true;
}

void TcxContainer::DoContextPopup(POINT MousePos, bool& Handled) {
  // The position (-1, -1) means that the menu was called from the keyboard, so there is no point
  // to check. Setting Handled without calling the inherited method suppresses the menu.
  if (FPopupMenuLockCount > 0 || (!(MousePos.x == -1 && MousePos.y == -1) && !CanShowContextPopup(MousePos))) {
    Handled = true;
    return;
  }
  inherited::DoContextPopup(MousePos, Handled);
}

void TcxContainer::StoreDefaultCursor() {
  inherited::StoreDefaultCursor();
  // The inner control covers the client area and receives the mouse there, so cursor, drag mode
  // and drag kind have to be passed on to it.
  if (FInnerControl) FInnerControl->SetCursor(Cursor());
}

void TcxContainer::SetDragMode(TDragMode Value) {
  TControl::SetDragMode(Value);
  if (FInnerControl) FInnerControl->SetDragMode(Value);
}

void TcxContainer::SetDragKind(TDragKind Value) {
  TControl::SetDragKind(Value);
  if (FInnerControl) FInnerControl->SetDragKind(Value);
}

// ---- messages -------------------------------------------------------------------------------------------

void TcxContainer::WMKillFocus(TMessage& Message) {
  // WParam is the window that gets the focus. If it is the inner control, the focus stays within
  // the container, so no loss is reported.
  if (FInnerControl && IsWindowOfControl(FInnerControl, reinterpret_cast<HWND>(Message.WParam))) {
    Message.Result = 0;
    return;
  }
  inherited::WndProc(Message);
}

void TcxContainer::WMSetFocus(TMessage& Message) {
  if (!Visible()) return;
  // Here WParam is the window that lost the focus. If it was the inner control, the message is
  // dropped and the focus is not handed back, which would send it to and fro.
  if (FInnerControl && IsWindowOfControl(FInnerControl, reinterpret_cast<HWND>(Message.WParam))) {
    Message.Msg = 0;
    Message.Result = 0;
    return;
  }
  TObjectLink<TcxContainer> alive(this);
  inherited::WndProc(Message);
  // The link is tested because the inherited handling can destroy the container.
  if (alive && FInnerControl && FInnerControl->CanFocus()) FocusInnerControl();
}

void TcxContainer::WMSetCursor(TMessage& Message) {
  if (FInnerControl && HandleAllocated() && reinterpret_cast<HWND>(Message.WParam) == Handle() &&
      LOWORD(Message.LParam) == HTCLIENT) {
    POINT p;
    GetCursorPos(&p);
    p = ScreenToClient(p);
    // Over the frame, outside the client rectangle, the arrow is shown and not the cursor set for
    // the content. A Result of 1 tells Windows that the cursor has been chosen.
    if (!PtInRect(&FViewInfo->ClientRect, p)) {
      ::SetCursor(LoadCursor(nullptr, IDC_ARROW));
      Message.Result = 1;
      return;
    }
  }
  inherited::WndProc(Message);
}

void TcxContainer::WMWindowPosChanging(TMessage& Message) {
  if (IsDestroying()) {
    Message.Result = 0;
    return;
  }
  inherited::WndProc(Message);
  if (HandleAllocated() && GetFocus() == Handle() && FInnerControl && FInnerControl->CanFocus())
    if (TCustomForm* form = GetParentForm(this)) form->FocusControl(FInnerControl);
}

void TcxContainer::WMWindowPosChanged(TMessage& Message) {
  inherited::WndProc(Message);
  // What shows through from the parent depends on the position, so a move needs a refresh even if
  // the size is unchanged.
  if (UsesParentBackground()) RefreshHotTrackState();
}

// The built-in windows ask their parent for their colours; the inner control paints in the colours the
// container gave it from the current style.
LRESULT TcxContainer::InnerControlColor(HDC ADC) {
  TColor color = FInnerControl->Color();
  // The brush is kept until the colour changes. Windows does not free a brush returned for these
  // messages, so the container owns it: the old one is deleted here and the last one in the
  // destructor.
  if (!FInnerBrush || FInnerBrushColor != color) {
    if (FInnerBrush) DeleteObject(FInnerBrush);
    FInnerBrush = CreateSolidBrush(ColorToRGB(color));
    FInnerBrushColor = color;
  }
  SetTextColor(ADC, ColorToRGB(FInnerControl->Font()->Color()));
  SetBkColor(ADC, ColorToRGB(color));
  return reinterpret_cast<LRESULT>(FInnerBrush);
}

void TcxContainer::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
      // LParam is the child window and WParam its device context. A disabled inner control, or
      // another child, gets the inherited answer.
      if (FInnerControl && IsWindowOfControl(FInnerControl, reinterpret_cast<HWND>(Message.LParam)) &&
          FInnerControl->Enabled()) {
        Message.Result = InnerControlColor(reinterpret_cast<HDC>(Message.WParam));
        return;
      }
      break;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case CN_KEYDOWN:
    case CN_KEYUP:
    case CN_CHAR:
      // The inner control answers the keys that reach the container's own window.
      if (FInnerControl && FInnerControl->HandleAllocated()) {
        // SendMessage waits for the inner control, so its result can be returned as the
        // container's own.
        Message.Result = SendMessage(FInnerControl->Handle(), Message.Msg, Message.WParam, Message.LParam);
        return;
      }
      break;
    case WM_SETFOCUS:
      WMSetFocus(Message);
      return;
    case WM_KILLFOCUS:
      WMKillFocus(Message);
      return;
    case WM_NCPAINT:
      // The frame is painted in the client area along with the background, so there is no
      // non-client border to draw.
      Message.Result = 0;
      return;
    case WM_SETCURSOR:
      WMSetCursor(Message);
      return;
    case WM_WINDOWPOSCHANGING:
      WMWindowPosChanging(Message);
      return;
    case WM_WINDOWPOSCHANGED:
      WMWindowPosChanged(Message);
      return;
    case CM_CTL3DCHANGED:
    case CM_SYSCOLORCHANGE: {
      TObjectLink<TcxContainer> alive(this);
      inherited::WndProc(Message);
      if (alive) RefreshHotTrackState();
      return;
    }
    case CM_ENABLEDCHANGED:
      CMEnabledChanged(Message);
      return;
    case CM_PARENTCOLORCHANGED:
      CMParentColorChanged(Message);
      return;
    case CM_PARENTFONTCHANGED:
      CMParentFontChanged(Message);
      return;
    default:
      break;
  }
  inherited::WndProc(Message);
}

// ---- painted scroll bars that mirror the inner control's -------------------------------------------------

bool TcxContainer::GetInnerScrollBarInfo(SCROLLBARINFO& AInfo, TScrollBarKind AKind) {
  if (IsDestroying() || !Parent() || !HandleAllocated() || !FInnerControl || !FInnerControl->HandleAllocated())
    return false;
  AInfo = SCROLLBARINFO{};
  // Windows requires the size to be filled in before the call; GetScrollBarInfo fails without it.
  AInfo.cbSize = sizeof(SCROLLBARINFO);
  return GetScrollBarInfo(FInnerControl->Handle(), AKind == sbHorizontal ? OBJID_HSCROLL : OBJID_VSCROLL, &AInfo) !=
         FALSE;
}

bool TcxContainer::IsScrollBarVisible(const SCROLLBARINFO& AInfo) {
  // Entry 0 describes the scroll bar as a whole; the further entries stand for its arrows, page
  // areas and thumb.
  return (AInfo.rgstate[0] & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN)) == 0;
}

bool TcxContainer::IsScrollBarEnabled(TcxScrollBar* AScrollBar, const SCROLLBARINFO& AInfo) {
  return AScrollBar->Parent() && AScrollBar->Parent()->Enabled() && (AInfo.rgstate[0] & STATE_SYSTEM_UNAVAILABLE) == 0;
}

// Converts the bar's screen rectangle to a client position plus size. If the client origin is at
// screen (8,20) in a container of 117 by 100, {108,20,125,120} becomes {100,0,17,100}. A bar that
// starts left of or above the client area, or is larger than the container, gives all zeros, which
// UpdateScrollBar takes as a sign to hide it.
void TcxContainer::ScrollBarRectToClient(const RECT& AScreenRect, RECT& APlacement) {
  POINT p = ScreenToClient(POINT{AScreenRect.left, AScreenRect.top});
  int32_t w = AScreenRect.right - AScreenRect.left, h = AScreenRect.bottom - AScreenRect.top;
  if (p.x < 0 || p.y < 0 || w > Width() || h > Height())
    APlacement = RECT{0, 0, 0, 0};
  else
    APlacement = RECT{p.x, p.y, w, h};  // left, top, width, height
}

void TcxContainer::SetScrollBarVisible(TcxScrollBar* AScrollBar, bool AVisible) {
  AScrollBar->SetVisible(AVisible);
  // The painted bar lies over the inner control's own one, so it has to come to the front to be
  // seen.
  if (AVisible) AScrollBar->BringToFront();
}

// Enabled state and bounds are set before the bar is shown. If the inner control's bar is hidden
// or cannot be queried, the painted one is hidden too.
void TcxContainer::UpdateScrollBar(TcxScrollBar* AScrollBar) {
  SCROLLBARINFO info;
  if (GetInnerScrollBarInfo(info, AScrollBar->Kind()) && IsScrollBarVisible(info)) {
    AScrollBar->SetEnabled(IsScrollBarEnabled(AScrollBar, info));
    RECT placement;
    ScrollBarRectToClient(info.rcScrollBar, placement);
    AScrollBar->SetBounds(placement.left, placement.top, placement.right, placement.bottom);
    SetScrollBarVisible(AScrollBar, !(placement.right == 0 && placement.bottom == 0 && placement.left == 0 &&
                                      placement.top == 0));
  } else {
    SetScrollBarVisible(AScrollBar, false);
  }
}

// Copies the inner control's scroll state to the painted bars. AOnlyPosition is the short way for
// scrolling: it moves the thumb and leaves visibility, bounds and range as they are. The full way
// updates the bar first, because whether it is visible decides if its values are read.
void TcxContainer::UpdateScrollBars(bool AOnlyPosition) {
  if (!FInnerControl || !HasScrollBars() || IsDestroying() || !IsScrollBarInfoAvailable() || !HScrollBar()) return;
  // Marks the time during which the bars are changed from here, and restores the previous value on
  // each way out.
  ScopeExit lock([&, saved = std::exchange(FScrollBarsCalculating, true)] { FScrollBarsCalculating = saved; });
  for (TcxScrollBar* bar : {static_cast<TcxScrollBar*>(HScrollBar()), static_cast<TcxScrollBar*>(VScrollBar())}) {
    if (!AOnlyPosition) UpdateScrollBar(bar);
    if (!bar->Visible() || !FInnerControl->HandleAllocated()) continue;
    int barKind = bar->Kind() == sbHorizontal ? SB_HORZ : SB_VERT;
    if (AOnlyPosition) {
      bar->SetPosition(GetScrollPos(FInnerControl->Handle(), barKind));
    } else {
      SCROLLINFO si{};
      si.cbSize = sizeof(SCROLLINFO);
      si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
      GetScrollInfo(FInnerControl->Handle(), barKind, &si);
      int32_t page = static_cast<int32_t>(si.nPage);
      // The page is limited to the maximum: a page of 8 with nMax 5 is passed on as 5.
      if (page > si.nMax) page = si.nMax;
      bar->SetScrollParams(si.nMin, si.nMax, si.nPos, page, true);
    }
  }
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxContainerViewInfo)
RTL_DEFINE_CLASS(TcxContainer)

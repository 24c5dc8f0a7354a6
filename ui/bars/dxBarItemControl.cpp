// The base of the item controls: the on-screen part of one link in one bar window, its answers to the bar
// window and the click path every control shares.

#include "forms/ImgList.h"
#include "rtl/ScopeExit.h"
#include "ui/bars/dxBar.h"
#include "ui/bars/dxBarCommon.h"
#include "ui/base/cxClasses.h"

// The window is taken from the link once and kept. It is null without a link, hence the many
// FParent tests, and the window can also go away first, which is why destruction and clicks ask
// IsBarControlAlive before using it.
TdxBarItemControl::TdxBarItemControl(TdxBarItemLink* ALink)
    : FLink(ALink), FParent(ALink ? ALink->GetBarControl() : nullptr) {}

TdxBarItemControl::~TdxBarItemControl() = default;

// Removes each reference the manager and the window hold to this control: the manager's selection,
// the mouse capture and the window's selection. Any left behind would point at freed memory.
void TdxBarItemControl::BeforeDestruction() {
  TdxBarManager* manager = FParent ? FParent->BarManager() : nullptr;
  if (manager && manager->SelectedControl() == this) manager->ClearSelectedControl();
  if (FParent && IsBarControlAlive(FParent)) {
    if (FParent->CapturedControl() == this) FParent->ClearCapturedControl();
    if (FParent->SelectedControl() == this) {
      // A control still shown hands the selection on as a pointer leaving it would; one going away just
      // drops it.
      if (FLink && FLink->GetVisibleIndex() >= 0 && manager && !manager->IsBeingDestroyed() &&
          !manager->IsCustomizing() && !FParent->IsDestroying())
        FParent->SelectControlAndOpen(nullptr);
      // Tested again because handing the selection on may already have moved it elsewhere, and
      // that new selection must not be cleared.
      if (FParent->SelectedControl() == this) FParent->ClearSelection();
    }
  }
  // From here on object links to this control report no target, which is how Click finds out that
  // its own control has gone.
  ResetObjectLinks(this);
  TObject::BeforeDestruction();
}

// Null without a link. The answers below build on that: no item means disabled, an empty hint, no
// short cut and image index -1.
TdxBarItem* TdxBarItemControl::Item() const { return FLink ? FLink->Item() : nullptr; }

// Needs a window: there is no null test here, so the drawing and colour calls below may be used
// only on a control that has one.
TdxBarItemControlPainterClass TdxBarItemControl::GetPainter() const { return FParent->GetPainter(); }

void TdxBarItemControl::SetClickState(bool AValue) {
  // Setting the same state again must not reach ClickStateChanged, which can repaint.
  if (FClickState == AValue) return;
  FClickState = AValue;
  ClickStateChanged();
}

// ---- notifications -----------------------------------------------------------------------------------------------

void TdxBarItemControl::BeginGroupChanged() {
  if (FParent) FParent->Rebuild();
}

void TdxBarItemControl::CaptionChanged() {
  // On a toolbar a client-aligned control is laid out by its minimum size, so new text needs only
  // a repaint. Elsewhere the width may follow the text and the window has to be laid out again.
  if (GetAlign() == iaClient)
    Repaint();
  else if (FParent)
    FParent->Rebuild();
}

void TdxBarItemControl::EnabledChanged() {
  // A control that has just become disabled gives up the selection before it is painted in its new
  // state.
  if (!GetEnabled() && FParent && FParent->SelectedControl() == this) FParent->ClearSelection();
  Repaint();
}

void TdxBarItemControl::GlyphChanged() { Repaint(); }

void TdxBarItemControl::ClickStateChanged() {
  // Only the release paints; the base draws nothing new when the pressed state begins.
  if (!FClickState) Repaint();
}

void TdxBarItemControl::ShortCutChanged() {
  // Toolbars are not rebuilt for a new short cut, only menu-like windows.
  if (FParent && FParent->IsMenuLike()) FParent->Rebuild();
}

void TdxBarItemControl::VisibleChanged() {
  if (FParent) FParent->Rebuild();
}

void TdxBarItemControl::AlignChanged() {
  if (FParent) FParent->Rebuild();
}

void TdxBarItemControl::Repaint() {
  if (FParent && !FParent->IsDestroying()) FParent->RepaintItem(this);
}

// ---- answers ----------------------------------------------------------------------------------------------------

bool TdxBarItemControl::IsClickable() { return true; }

bool TdxBarItemControl::IsCustomizable() {
  TdxBarItem* item = Item();
  // A link in one manager can show an item belonging to another; such an item cannot be customized
  // from here.
  return item && FLink && FLink->GetBarManager() == item->BarManager();
}

bool TdxBarItemControl::CanHotTrack() { return CanSelect(); }

// Outside customizing any control can be selected. During it only those whose item belongs to the
// link's manager can.
bool TdxBarItemControl::CanSelect() { return !(FParent && FParent->IsCustomizing()) || IsCustomizable(); }

void TdxBarItemControl::PerformClick(bool AByMouse) {
  if (!GetEnabled()) return;
  // Copied to a local because the control itself may be gone after PrepareClick, and FParent could
  // then no longer be read.
  TCustomdxBarControl* parent = FParent;
  PrepareClick(AByMouse);
  // Preparing may have closed menus and freed windows: the control is touched again only when its window
  // is alive and still shows it.
  if (IsBarControlAlive(parent) && parent->OwnsControl(this)) Click(AByMouse);
}

void TdxBarItemControl::Activate(bool) { FActive = true; }
void TdxBarItemControl::Deactivate(bool) { FActive = false; }

// Runs the click so that it survives its own effects. What is needed later is read into locals
// first, menus are closed before the item acts, and the control and the item are each watched by
// an object link because the handler may free either.
void TdxBarItemControl::Click(bool) {
  TdxBarItemLink* sourceLink = FLink ? FLink->GetSourceLink() : nullptr;
  TdxBarItemLink* ownLink = FLink;
  TdxBarItem* item = Item();
  const bool clickable = IsClickable();
  const bool closesMenus = ClosesMenusOnClick();
  TCustomdxBarControl* parent = FParent;
  if (closesMenus) {
    try {
      if (sourceLink) sourceLink->MarkUsed(true);
      // The link shown and the link it was made from can differ; both record the use, and when
      // they are the same it is recorded once.
      if (ownLink && ownLink != sourceLink) ownLink->MarkUsed(true);
    } catch (...) {
      // Recording the use is bookkeeping: the click goes on without it.
    }
  }
  // The click may free this control (its handler may close the form): the link tells afterwards.
  TcxObjectLink* self = AddObjectLink(this);
  ScopeExit release([&] { RemoveObjectLink(self); });
  bool pressed = false;
  // The pressed look is shown only where the control is expected to stay on screen. A menu entry
  // whose click closes the menu skips it; a toolbar button shows it while the item works.
  if (UnclicksAfterDoing() && (!closesMenus || !parent->IsMenuLike())) {
    SetClickState(true);
    pressed = true;
  }
  if (closesMenus) {
    // Comes before the item's handler, so that a dialog opened there does not appear with menus
    // still open.
    if (IsBarControlAlive(parent)) parent->CloseAll();
  } else if (!sourceLink) {
    // Only when no menus were closed may the control's own link stand in for a missing source
    // link. After CloseAll it could have been freed with its window, so the item gets null
    // instead.
    sourceLink = ownLink;
  }
  if (clickable && item) {
    TcxObjectLink* itemLink = AddObjectLink(item);
    ScopeExit releaseItem([&] { RemoveObjectLink(itemLink); });
    // Set just for the duration of the click, so the handler can tell which link was used.
    item->SetClickItemLink(sourceLink);
    item->Click();
    // A freed item must not be written to; its object link lost its target in BeforeDestruction.
    if (itemLink->Target()) item->SetClickItemLink(nullptr);
  }
  // The target is tested first: without it this control no longer exists and its state must not be
  // touched.
  if (self->Target() && pressed) SetClickState(false);
}

bool TdxBarItemControl::IsHighlighted() { return IsSelectedControl(); }

void TdxBarItemControl::GetColors(const TdxBarPaintFlags& AFlags, int32_t& ATextColor, HBRUSH& ABrush) {
  GetPainter()->GetItemColors(this, AFlags.Kind, GetEnabled(), AFlags.Hot, AFlags.Pressed, ABrush, ATextColor);
}

// Taken from the link, which may have a caption of its own; hint and short cut come straight from
// the item.
String TdxBarItemControl::GetCaption() { return FLink ? FLink->GetCaption() : String(); }

bool TdxBarItemControl::GetEnabled() { return Item() && Item()->GetEnabled(); }

TBitmap* TdxBarItemControl::GetGlyph() { return FLink ? FLink->GetGlyph() : nullptr; }

int32_t TdxBarItemControl::GetImageIndex() { return Item() ? Item()->ImageIndex() : -1; }

TCustomImageList* TdxBarItemControl::GetImages(bool ALarge) {
  if (!FParent) return nullptr;
  TdxBarManager* manager = FParent->BarManager();
  const bool enabled = GetEnabled();
  // Large images need the manager's agreement as well as the caller's wish; otherwise the small
  // lists are used. In either size a disabled control falls back to the normal list when there is
  // no disabled one.
  if (ALarge && manager->LargeIcons() && manager->IsLargeImagesUsed())
    return !enabled && manager->DisabledLargeImages() ? manager->DisabledLargeImages() : manager->LargeImages();
  return !enabled && manager->DisabledImages() ? manager->DisabledImages() : manager->Images();
}

String TdxBarItemControl::GetHint() { return Item() ? Item()->Hint() : String(); }

TCustomImageList* TdxBarItemControl::GetHotImages() { return FParent ? FParent->BarManager()->HotImages() : nullptr; }

bool TdxBarItemControl::UseImagesWhenDisabled() {
  if (GetEnabled()) return true;
  TBitmap* glyph = GetGlyph();
  // A disabled control can use the disabled list only if the manager has one and no bitmap of its
  // own takes the place of the list image.
  return FParent && FParent->BarManager()->DisabledImages() && (!glyph || glyph->Empty());
}

TCustomImageList* TdxBarItemControl::GetLargeImages() {
  if (!FParent) return nullptr;
  TdxBarManager* manager = FParent->BarManager();
  // Does not ask whether large icons are switched on and does not fall back to the small lists,
  // unlike GetImages(true).
  return !GetEnabled() && manager->DisabledLargeImages() ? manager->DisabledLargeImages() : manager->LargeImages();
}

TShortCut TdxBarItemControl::GetShortCut() { return Item() ? Item()->ShortCut() : TShortCut(0); }

int32_t TdxBarItemControl::GetMenuItemIndent() { return GetPainter()->GetMenuItemIndent(this); }

// A window without a bar behind it gives no hint, even when the item has one.
bool TdxBarItemControl::HasHint() { return !GetHint().empty() && FParent && FParent->Bar(); }

bool TdxBarItemControl::UsesOwnerRect() { return FParent && FParent->AttachesMenusToItems(); }

bool TdxBarItemControl::WantsDblClick() {
  return (FParent && FParent->BarManager()->IsDesigning()) || HasSubMenu();
}

bool TdxBarItemControl::IsSelectedControl() {
  // A disabled control counts as selected only if the mouse did not select it, so keyboard
  // movement can still show where it stands.
  return FParent && FParent->SelectedControl() == this && (GetEnabled() || !FSelectedByMouse);
}

TdxBarItemAlign TdxBarItemControl::GetAlign() {
  TdxBarItem* item = Item();
  // An alignment takes effect only on the last control of the window. An iaClient item with
  // another one after it is laid out as iaLeft.
  if (!item || item->Align() == iaLeft || !FParent || !FParent->IsLastItemControl(this)) return iaLeft;
  return item->Align();
}

int32_t TdxBarItemControl::GetLayoutWidth() {
  // On a horizontal toolbar a client-aligned control asks only for its minimum; vertical toolbars
  // and menus use the normal width.
  if (GetAlign() == iaClient && !IsVerticalToolbar(FParent) && !(FParent && FParent->IsMenuLike()))
    return GetMinWidth();
  return GetWidth();
}

int32_t TdxBarItemControl::GetLayoutHeight() {
  // On a rotated toolbar the text runs downwards, so the minimum width is what the control needs
  // in height.
  if (GetAlign() == iaClient && IsVerticalToolbar(FParent))
    return IsRotatedVerticalToolbar(FParent) ? GetMinWidth() : GetMinHeight();
  return GetHeight();
}

bool TdxBarItemControl::HasGlyph() {
  TBitmap* glyph = GetGlyph();
  return (glyph && !glyph->Empty()) || HasImageInList();
}

bool TdxBarItemControl::HasImageInList() {
  // Asks for the small list even if large icons are in use, so the index is checked against that
  // list's count.
  TCustomImageList* images = GetImages(false);
  const int32_t index = GetImageIndex();
  return images && index >= 0 && index < images->Count();
}

bool TdxBarItemControl::IsMouseDownOnIt() {
  // The window handle must exist before screen coordinates can be converted, and a disabled
  // control never counts as pressed.
  if (!FParent || !FParent->HandleAllocated() || !GetEnabled()) return false;
  POINT p;
  GetCursorPos(&p);
  p = FParent->ScreenToClient(p);
  const RECT r = FParent->GetItemRect(this);
  // The button as the message being handled sees it: the release of a quick click (a tap on a touchpad)
  // may have reached the device state already while its press is handled.
  const int primary = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
  // A negative key state means the button is down. PtInRect leaves out the right and bottom edges,
  // so neighbouring controls do not both claim the shared border.
  return PtInRect(&r, p) && GetKeyState(primary) < 0;
}

RECT TdxBarItemControl::ItemRect() const { return FLink ? FLink->ItemRect() : RECT{}; }

int32_t TdxBarItemControl::PaintType() const {
  if (!FParent) return dxBarPaintToolbar;
  // Menu painting is decided before orientation. A vertical toolbar that is not rotated is painted
  // like a horizontal one.
  if (FParent->IsMenuLike()) return dxBarPaintMenu;
  return IsRotatedVerticalToolbar(FParent) ? dxBarPaintVertical : dxBarPaintToolbar;
}

// ---- drawing through the painter -------------------------------------------------------------------------------

void TdxBarItemControl::DrawLowered(RECT& R) { GetPainter()->DrawButtonEdge(this, FParent->Canvas()->Handle(), R); }

void TdxBarItemControl::DrawGlyphOf(const RECT& R, const RECT* ASubstitute, const TdxBarPaintFlags& AFlags,
                                    bool AUseRAsItIs) {
  // The look is left to the painter of the window, so one control class can serve all styles; the
  // helpers below pass their arguments on in the same way.
  GetPainter()->DrawItemGlyph(this, R, ASubstitute, AFlags, AUseRAsItIs);
}

void TdxBarItemControl::DrawCaptionOf(HDC DC, RECT& R, bool AHot, bool AGlyphColumn, bool ADown) {
  GetPainter()->DrawItemCaption(this, DC, R, AHot, AGlyphColumn, ADown);
}

void TdxBarItemControl::DrawTextOf(HDC DC, const String& AText, const RECT& R, int32_t AAlignment, bool AEnabled,
                                   bool ASelected, bool AVertical, bool AClip, bool AFlatText) {
  GetPainter()->DrawItemText(this, DC, AText, R, AAlignment, AEnabled, ASelected, AVertical, AClip, AFlatText);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TdxBarItemControl)

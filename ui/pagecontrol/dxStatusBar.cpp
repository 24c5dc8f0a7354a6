/*
 * Implements a status bar whose panels are items of an owned collection, each leaving its content
 * to a replaceable style object. A change in a style or panel goes up through Changed to the
 * collection's Update, which has the bar recompute the panel rectangles and invalidate itself.
 * Paint computes the rectangles again, then lets each visible panel's style adjust its rectangle
 * and draw, with a shared painter supplying backgrounds, bevels and the size grip. Styles that
 * follow the bar's font hold a copy of it, refreshed when the bar's font changes. The list of
 * registered styles lives in the unit's state, so it exists between the unit's start and finish.
 */
#include "ui/pagecontrol/dxStatusBar.h"

#include <algorithm>

#include "rtl/ClassRegistry.h"
#include "rtl/EndOnExit.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"

// ---- the base style ---------------------------------------------------------------------------------------

RTL_PUBLISHED(TdxStatusBarPanelStyle) {}

TdxStatusBarPanelStyle::TdxStatusBarPanelStyle(TdxStatusBarPanel* AOwner) : FOwner(AOwner) {}

// The style owns its font; the test covers a style destroyed before AfterConstruction created one.
TdxStatusBarPanelStyle::~TdxStatusBarPanelStyle() {
  if (FFont) FFont->Free();
}

void TdxStatusBarPanelStyle::AfterConstruction() {
  inherited::AfterConstruction();
  FFont = New<TFont>();
  FParentFont = true;
  FAlignment = taLeftJustify;
  ParentFontChanged();
  // Hooked up last, so that the first copy of the bar's font above reports no panel change while
  // the style is still being set up.
  FFont->OnChange = TNotifyEvent(this, &TdxStatusBarPanelStyle::FontChanged);
}

TPersistent* TdxStatusBarPanelStyle::GetOwner() { return FOwner; }

// Looked up through the owning panel at each call. Null without a panel, or when the panel's
// collection has no status bar as its owner, so callers must test the result.
TdxStatusBar* TdxStatusBarPanelStyle::StatusBar() const { return FOwner ? FOwner->StatusBar() : nullptr; }

bool TdxStatusBarPanelStyle::BarIsBusy() const {
  TdxStatusBar* bar = StatusBar();
  return bar && bar->IsUpdating();
}

void TdxStatusBarPanelStyle::PanelChanged(bool AllPanels) {
  if (FOwner) FOwner->Changed(AllPanels);
}

void TdxStatusBarPanelStyle::FontChanged(TObject*) {
  // A font set through the style stops following the bar's; taking the bar's font keeps the flag.
  if (!FSettingParentFont) FParentFont = false;
  PanelChanged();
}

void TdxStatusBarPanelStyle::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TdxStatusBarPanelStyle*>(Source);
  if (!src) {
    inherited::Assign(Source);
    return;
  }
  TCollection* panels = FOwner ? FOwner->Collection() : nullptr;
  // The setters below each report a change; holding the collection's update lets them end in one
  // new layout. EndOnExit releases it on an exception too.
  if (panels) panels->BeginUpdate();
  EndOnExit update([&] { if (panels) panels->EndUpdate(); });
  // Defaults come first, because attributes the source has not set itself are not copied: an
  // unassigned colour here must fall back to the default instead of keeping the old one.
  RestoreDefaults();
  SetAlignment(src->Alignment());
  if (src->ColorAssigned()) SetColor(src->Color());
  // A source that follows its bar's font passes on the following, not the font: this style then
  // takes the font of its own bar, which may be a different one.
  if (!src->ParentFont()) SetFont(src->Font());
  else ParentFontChanged();
}

void TdxStatusBarPanelStyle::DoPanelNotify() {
  if (FOwner) FOwner->DoNotify();
}

void TdxStatusBarPanelStyle::AdjustPanelRect(RECT& R) {
  TdxStatusBar* bar = StatusBar();
  if (!bar || !FOwner || !bar->HasSizeGrip()) return;
  if (FOwner->Index() != bar->Panels()->Count() - 1) return;
  R.right -= bar->Painter()->SizeGripWidth();
  // A panel narrower than the grip becomes empty, not inverted. With a grip of 16, say, a panel
  // from 100 to 110 gets right = 94, raised to 100, and Paint then skips it.
  if (R.right < R.left) R.right = R.left;
}

// Read from the bar at each call, so a changed bar colour needs no copying into the styles.
TColor TdxStatusBarPanelStyle::GetDefaultColor() {
  TdxStatusBar* bar = StatusBar();
  return bar ? bar->Color() : clBtnFace;
}

void TdxStatusBarPanelStyle::DrawContent(TcxCanvas* ACanvas, RECT R, const TdxStatusBarPainter* APainter) {
  APainter->DrawPanelBackground(FOwner, ACanvas, R);
}

void TdxStatusBarPanelStyle::ParentFontChanged() {
  if (!FParentFont) return;
  TdxStatusBar* bar = StatusBar();
  if (!bar) return;
  // Assign raises the font's change event, and FontChanged would take that for a font set through
  // the style and clear FParentFont. The flag must come down on the failure path as well, or later
  // fonts of the style's own would be mistaken for the bar's.
  FSettingParentFont = true;
  try {
    FFont->Assign(bar->Font());
  } catch (...) {
    FSettingParentFont = false;
    throw;
  }
  FSettingParentFont = false;
  FParentFont = true;
}

// Writes the fields directly, sparing a change report for each one.
void TdxStatusBarPanelStyle::RestoreDefaults() {
  FAlignment = taLeftJustify;
  FColorAssigned = false;
  FParentFont = true;
  ParentFontChanged();
  PanelChanged();
}

void TdxStatusBarPanelStyle::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  PanelChanged();
}

void TdxStatusBarPanelStyle::SetColor(TColor Value) {
  // Comparing the colour alone is not enough: setting the very colour in FColor while none is
  // assigned must still mark it as assigned, since Assign copies it on that condition.
  if (FColorAssigned && FColor == Value) return;
  FColor = Value;
  FColorAssigned = true;
  PanelChanged();
}

// Copies Value into the style's own font and keeps no pointer to it. When the copy changes the
// font, FontChanged clears FParentFont and reports the change.
void TdxStatusBarPanelStyle::SetFont(TFont* Value) { FFont->Assign(Value); }

// Switching to true replaces the style's font with the bar's at once; switching to false keeps the
// present font and just stops following.
void TdxStatusBarPanelStyle::SetParentFont(bool Value) {
  if (FParentFont == Value) return;
  FParentFont = Value;
  if (Value) ParentFontChanged();
  PanelChanged();
}

// ---- text -------------------------------------------------------------------------------------------------

RTL_PUBLISHED(TdxStatusBarTextPanelStyle) {
  prop("Alignment", &TdxStatusBarTextPanelStyle::Alignment, &TdxStatusBarTextPanelStyle::SetAlignment)
      .Default(taLeftJustify);
  prop("AutoHint", &TdxStatusBarTextPanelStyle::AutoHint, &TdxStatusBarTextPanelStyle::SetAutoHint).Default(false);
  // The default colour depends on the bar, so no constant can serve as the default here;
  // IsColorStored decides whether the colour is written.
  prop("Color", &TdxStatusBarTextPanelStyle::Color, &TdxStatusBarTextPanelStyle::SetColor)
      .NoDefault()
      .Stored(&TdxStatusBarTextPanelStyle::IsColorStored);
  prop("ImageIndex", &TdxStatusBarTextPanelStyle::ImageIndex, &TdxStatusBarTextPanelStyle::SetImageIndex).Default(-1);
  prop("EllipsisType", &TdxStatusBarTextPanelStyle::EllipsisType, &TdxStatusBarTextPanelStyle::SetEllipsisType)
      .Default(dxetNone);
  prop("Font", &TdxStatusBarTextPanelStyle::Font, &TdxStatusBarTextPanelStyle::SetFont)
      .Stored(&TdxStatusBarTextPanelStyle::IsFontStored);
  prop("ParentFont", &TdxStatusBarTextPanelStyle::ParentFont, &TdxStatusBarTextPanelStyle::SetParentFont)
      .Default(true);
  event("OnGetText", &TdxStatusBarTextPanelStyle::OnGetText, &TdxStatusBarTextPanelStyle::OnGetText);
}

void TdxStatusBarTextPanelStyle::Assign(TPersistent* Source) {
  inherited::Assign(Source);
  if (auto* src = dynamic_cast<TdxStatusBarTextPanelStyle*>(Source)) {
    // Taking over a set AutoHint from a panel of the same bar moves it: the setter clears it on
    // the source as well.
    SetAutoHint(src->AutoHint());
    SetImageIndex(src->ImageIndex());
    SetEllipsisType(src->EllipsisType());
  }
}

void TdxStatusBarTextPanelStyle::RestoreDefaults() {
  FAutoHint = false;
  FImageIndex = -1;
  FEllipsisType = dxetNone;
  // Called last, because it reports the change and the text attributes should already have their
  // defaults by then.
  inherited::RestoreDefaults();
}

void TdxStatusBarTextPanelStyle::SetAutoHint(bool Value) {
  if (FAutoHint == Value) return;
  // At most one text panel of a bar holds AutoHint, so the flag is cleared on all of them before
  // this one takes its value. The fields are written directly: going through the setter would run
  // this loop again for each panel.
  if (TdxStatusBar* bar = StatusBar()) {
    for (int32_t i = 0; i < bar->Panels()->Count(); ++i)
      if (auto* s = dynamic_cast<TdxStatusBarTextPanelStyle*>(bar->Panels()->Items(i)->PanelStyle()))
        s->FAutoHint = false;
  }
  FAutoHint = Value;
}

void TdxStatusBarTextPanelStyle::SetEllipsisType(TdxStatusBarEllipsisType Value) {
  if (FEllipsisType == Value) return;
  FEllipsisType = Value;
  PanelChanged();
}

void TdxStatusBarTextPanelStyle::SetImageIndex(int32_t Value) {
  if (FImageIndex == Value) return;
  FImageIndex = Value;
  PanelChanged();
}

void TdxStatusBarTextPanelStyle::DrawContent(TcxCanvas* ACanvas, RECT R, const TdxStatusBarPainter* APainter) {
  inherited::DrawContent(ACanvas, R, APainter);
  TdxStatusBar* bar = StatusBar();
  if (!bar) return;
  TCustomImageList* images = bar->Images();
  // SetImageIndex accepts any number, and the list can change later, so the range is checked at
  // drawing time. An index outside the list, such as the default -1, gives no image and leaves the
  // text its full width.
  if (images && FImageIndex >= 0 && FImageIndex < images->Count()) {
    // Centred vertically: a panel from 2 to 20 and an image 16 high give 11 - 8 = 3 as the top.
    // With left = 0 and a width of 16 the image starts at 1, R.left becomes 18 and the text starts
    // at 20.
    images->Draw(ACanvas->Canvas(), R.left + 1, (R.top + R.bottom) / 2 - images->Height() / 2, FImageIndex,
                 bar->Enabled());
    R.left += images->Width() + 2;
  }
  // A clear brush lets the panel's background show behind the text; the solid style is put back at
  // the end for whatever is drawn next.
  ACanvas->Brush()->SetStyle(bsClear);
  ACanvas->SetFont(Font());
  RECT textRect{R.left + 2, R.top, R.right - 2, R.bottom};
  String text = Owner()->Text();
  // The handler works on a local string and rectangle, so the text stored in the panel stays as it
  // is. It runs at each drawing.
  if (OnGetText.Assigned()) OnGetText(this, textRect, text);
  uint32_t flags = tfSingleLine | tfAlignVCenter;
  switch (Alignment()) {
    case taRightJustify: flags |= tfAlignRight; break;
    case taCenter: flags |= tfAlignHCenter; break;
    default: flags |= tfAlignLeft; break;
  }
  // With neither type, text that is too long is simply cut off at the panel's edge.
  if (FEllipsisType == dxetTruncate) flags |= tfShowEndEllipsis;
  else if (FEllipsisType == dxetSmartPath) flags |= tfShowPathEllipsis;
  ACanvas->DrawText(text, textRect, flags, bar->Enabled());
  ACanvas->Brush()->SetStyle(bsSolid);
}

// ---- the panel ------------------------------------------------------------------------------------------

RTL_PUBLISHED(TdxStatusBarPanel) {
  prop("Bevel", &TdxStatusBarPanel::Bevel, &TdxStatusBarPanel::SetBevel).Default(dxpbLowered);
  prop("Text", &TdxStatusBarPanel::Text, &TdxStatusBarPanel::SetText);
  prop("Visible", &TdxStatusBarPanel::Visible, &TdxStatusBarPanel::SetVisible).Default(true);
  prop("Width", &TdxStatusBarPanel::Width, &TdxStatusBarPanel::SetWidth).Default(50);
}

TdxStatusBarPanel::~TdxStatusBarPanel() = default;

void TdxStatusBarPanel::AfterConstruction() {
  inherited::AfterConstruction();
  // A new panel starts with a text style, so it can show its Text without further setup.
  SetPanelStyleClass(TdxStatusBarTextPanelStyle::StaticClass());
}

void TdxStatusBarPanel::BeforeDestruction() {
  if (FPanelStyle) {
    TdxStatusBarPanelStyle* s = FPanelStyle;
    // Detached before it is freed, so that code asking the panel for its style meanwhile finds
    // none instead of a half-destroyed one.
    FPanelStyle = nullptr;
    s->Free();
  }
  inherited::BeforeDestruction();
}

void TdxStatusBarPanel::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TdxStatusBarPanel*>(Source);
  if (!src) {
    inherited::Assign(Source);
    return;
  }
  FText = src->Text();
  FVisible = src->Visible();
  FBevel = src->Bevel();
  FWidth = src->Width();
  // The style object is not shared between panels: the class is matched first, then the attributes
  // are copied into this panel's own object. A source without a style leaves this panel without
  // one.
  SetPanelStyleClass(src->PanelStyleClass());
  if (FPanelStyle && src->PanelStyle()) FPanelStyle->Assign(src->PanelStyle());
  Changed(false);
}

TdxStatusBar* TdxStatusBarPanel::StatusBar() const {
  TCollection* c = Collection();
  return c ? dynamic_cast<TdxStatusBar*>(c->Owner()) : nullptr;
}

void TdxStatusBarPanel::SetPanelStyleClass(TdxStatusBarPanelStyleClass Value) {
  // Setting the class the panel already has keeps the present style object with its settings.
  if (PanelStyleClass() == Value) return;
  // Checked before the old style is touched, so a refused class leaves the panel unchanged. Null
  // is allowed: Paint then draws just the background and bevel.
  if (Value && !Value->InheritsFrom(TdxStatusBarPanelStyle::StaticClass()))
    throw EInvalidOperation("TdxStatusBarPanel.SetPanelStyleClass: " + Value->ClassName());
  TdxStatusBarPanelStyle* old = FPanelStyle;
  FPanelStyle = nullptr;
  if (old) old->Free();
  if (Value) FPanelStyle = CreateAs<TdxStatusBarPanelStyle>(Value, this);
  Changed(false);
}

// Takes over the class and attributes of Value, not the object, which stays the caller's. After
// the class is set, FPanelStyle is an object of the same class, ready to be assigned to.
void TdxStatusBarPanel::SetPanelStyle(TdxStatusBarPanelStyle* Value) {
  if (!Value) {
    SetPanelStyleClass(nullptr);
    return;
  }
  SetPanelStyleClass(Value->ClassType());
  FPanelStyle->Assign(Value);
}

void TdxStatusBarPanel::SetText(const String& Value) {
  if (FText == Value) return;
  FText = Value;
  Changed(false);
}

void TdxStatusBarPanel::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  // The style is told before the bar is laid out again, with the new visibility already in place.
  if (FPanelStyle) FPanelStyle->PanelVisibleChanged();
  Changed(true);
}

void TdxStatusBarPanel::SetBevel(TdxStatusBarPanelBevel Value) {
  if (FBevel == Value) return;
  FBevel = Value;
  Changed(false);
}

// Clamped like a window size: the panels' widths are summed along the bar.
void TdxStatusBarPanel::SetWidth(int32_t Value) {
  Value = ClampWindowSize(Value);
  if (FWidth == Value) return;
  FWidth = Value;
  Changed(true);
}

// A style can set the width itself. FWidth is kept meanwhile and counts again under a style that
// uses it.
int32_t TdxStatusBarPanel::EffectiveWidth() {
  if (FPanelStyle && !FPanelStyle->UsesPanelWidth()) return FPanelStyle->GetMinWidth();
  return FWidth;
}

void TdxStatusBarPanel::DoNotify() {
  if (OnNotify.Assigned()) OnNotify(this);
}

TdxStatusBarPanels::TdxStatusBarPanels(TdxStatusBar* AOwner)
    : TOwnedCollection(AOwner, TdxStatusBarPanel::StaticClass()), FStatusBar(AOwner) {}

// The changed item is ignored, since a new width or visibility moves the panels after it and the
// whole bar is laid out again. While the bar is being destroyed, the changes reported by dying
// panels are dropped.
void TdxStatusBarPanels::Update(TCollectionItem*) {
  if (FStatusBar && !FStatusBar->IsDestroyingBar()) FStatusBar->UpdatePanels();
}

// ---- the painter ------------------------------------------------------------------------------------------

const TdxStatusBarPainter* TdxStatusBarPainter::Instance() {
  // Built at the first call; all callers get the same object, hence the const.
  static const TdxStatusBarPainter painter;
  return &painter;
}

void TdxStatusBarPainter::DrawBackground(TdxStatusBar* ABar, TcxCanvas* ACanvas, const RECT& R) const {
  ACanvas->Brush()->SetStyle(bsSolid);
  ACanvas->SetBrushColor(ABar ? ABar->Color() : clBtnFace);
  ACanvas->FillRect(R);
}

void TdxStatusBarPainter::DrawKeyBorder(TcxCanvas* ACanvas, const RECT& R, TdxStatusBarPanelBevel ABevel) const {
  DrawPanelBorder(ACanvas, R, ABevel);
}

void TdxStatusBarPainter::DrawPanelBorder(TcxCanvas* ACanvas, const RECT& R, TdxStatusBarPanelBevel ABevel) const {
  switch (ABevel) {
    case dxpbLowered: ACanvas->DrawTwoColorFrame(R, clBtnShadow, clBtnHighlight); break;
    case dxpbRaised: ACanvas->DrawTwoColorFrame(R, clBtnHighlight, clBtnShadow); break;
    default: break;
  }
}

// The bevel goes over the filled background, unless the style draws its own borders. Without a
// panel there is a plain face colour and no bevel.
void TdxStatusBarPainter::DrawPanelBackground(TdxStatusBarPanel* APanel, TcxCanvas* ACanvas, const RECT& R) const {
  TdxStatusBarPanelStyle* style = APanel ? APanel->PanelStyle() : nullptr;
  ACanvas->Brush()->SetStyle(bsSolid);
  ACanvas->SetBrushColor(style ? style->GetColor() : clBtnFace);
  ACanvas->FillRect(R);
  if (APanel && !(style && style->DrawsOwnBorders())) DrawPanelBorder(ACanvas, R, APanel->Bevel());
}

void TdxStatusBarPainter::DrawSizeGrip(TcxCanvas* ACanvas, const RECT& R) const {
  // Three diagonal ridges in the corner, light above dark, as sizing grips are drawn.
  for (int i = 0; i < 3; ++i) {
    // d is 3, 7 and 11, so the ridges lie 4 pixels apart. The first line runs from (right - 4,
    // bottom - 1) to (right, bottom - 5), a 45 degree diagonal, its partner one pixel further from
    // the corner; the outermost line starts at right - 13.
    const int d = 4 * i + 3;
    for (int k = 0; k < 2; ++k) {
      const TColor c = k == 0 ? clBtnHighlight : clBtnShadow;
      ACanvas->GetPen()->SetColor(c);
      ACanvas->MoveTo(R.right - d - k - 1, R.bottom - 1);
      ACanvas->LineTo(R.right, R.bottom - d - k - 2);
    }
  }
}

// ---- the bar ----------------------------------------------------------------------------------------------

RTL_PUBLISHED(TdxStatusBar) {
  prop("Images", &TdxStatusBar::Images, &TdxStatusBar::SetImages);
  prop("Panels", &TdxStatusBar::Panels, &TdxStatusBar::SetPanels);
  prop("SizeGrip", &TdxStatusBar::SizeGrip, &TdxStatusBar::SetSizeGrip).Default(true);
}

TdxStatusBar::TdxStatusBar(TComponent* AOwner) : TcxControl(AOwner) {}

TdxStatusBar::~TdxStatusBar() = default;

void TdxStatusBar::AfterConstruction() {
  inherited::AfterConstruction();
  SetScrollBars(ssNone);
  // FPanels is null until here; Calculate, FontChanged and IsUpdating test for that.
  FPanels = New<TdxStatusBarPanels>(this);
  SetColor(clBtnFace);
  SetAlign(alBottom);
  SetHeight(20);
}

void TdxStatusBar::BeforeDestruction() {
  // Raised before the panels are freed: their removal reports changes, and UpdatePanels must not
  // lay out or invalidate a bar that is going away. The panels go before the inherited part
  // because their styles reach back to the bar.
  FDestroying = true;
  FreeAndNil(FPanels);
  inherited::BeforeDestruction();
}

bool TdxStatusBar::IsUpdating() const {
  const TComponentState s = ComponentState();
  return s.Contains(csLoading) || s.Contains(csReading) || s.Contains(csUpdating) ||
         (FPanels && FPanels->UpdateCount() > 0);
}

void TdxStatusBar::SetImages(TCustomImageList* Value) {
  if (FImages == Value) return;
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = Value;
  // The bar does not own the list. The free notification lets Notification drop the pointer when
  // the list is destroyed elsewhere.
  if (FImages) FImages->FreeNotification(this);
  UpdatePanels();
}

void TdxStatusBar::SetSizeGrip(bool Value) {
  if (FSizeGrip == Value) return;
  FSizeGrip = Value;
  UpdatePanels();
}

void TdxStatusBar::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FImages) {
    // Cleared before the update, so that no later drawing reaches for the list being removed.
    FImages = nullptr;
    UpdatePanels();
  }
}

void TdxStatusBar::FontChanged() {
  inherited::FontChanged();
  if (!FPanels) return;
  for (int32_t i = 0; i < FPanels->Count(); ++i)
    if (TdxStatusBarPanelStyle* s = FPanels->Items(i)->PanelStyle()) s->ParentFontChanged();
  UpdatePanels();
}

void TdxStatusBar::Calculate() {
  // One rectangle per panel, hidden ones included and left empty, so a panel's index is also its
  // index here. With a gap of 2, say, and a client width of 200, panels of 50, a hidden one and 80
  // give 0 to 50, empty, and 52 to 132, the last stretched to 200.
  FPanelRects.assign(FPanels ? static_cast<size_t>(FPanels->Count()) : 0, RECT{});
  if (!FPanels) return;
  const int32_t gap = Painter()->PanelSeparatorSize();
  int32_t lastVisible = -1;
  for (int32_t i = 0; i < FPanels->Count(); ++i)
    if (FPanels->Items(i)->Visible()) lastVisible = i;
  int32_t x = 0;
  for (int32_t i = 0; i < FPanels->Count(); ++i) {
    TdxStatusBarPanel* p = FPanels->Items(i);
    if (!p->Visible()) continue;
    // Beyond the window system's coordinates nothing shows; the sum stays within them.
    x = ClampWindowCoord(x);
    // Added in 64 bits and clamped afterwards, so a large width cannot overflow the sum.
    RECT r{x, 2, ClampWindowCoord(int64_t{x} + p->EffectiveWidth()), Height()};
    // The last panel reaches the bar's right edge, so that a size grip has somewhere to stand.
    if (i == lastVisible) r.right = std::max(r.right, ClientWidth());
    FPanelRects[static_cast<size_t>(i)] = r;
    x = r.right + gap;
  }
}

RECT TdxStatusBar::GetPanelRect(int32_t AIndex) {
  // Laid out afresh, so the answer does not depend on an earlier paint. An index out of range
  // gives an empty rectangle, as a hidden panel does.
  Calculate();
  if (AIndex < 0 || AIndex >= static_cast<int32_t>(FPanelRects.size())) return RECT{};
  return FPanelRects[static_cast<size_t>(AIndex)];
}

void TdxStatusBar::UpdatePanels() {
  if (FDestroying || IsDestroying()) return;
  Calculate();
  Invalidate();
}

void TdxStatusBar::UpdateKeyboardStatePanels() {
  // Counted even when there is no window and nothing gets invalidated.
  ++FKeyboardRefreshCount;
  if (!HandleAllocated() || !FPanels) return;
  Calculate();
  for (int32_t i = 0; i < FPanels->Count(); ++i)
    if (dynamic_cast<TdxStatusBarKeyboardStatePanelStyle*>(FPanels->Items(i)->PanelStyle()))
      InvalidateRect(FPanelRects[static_cast<size_t>(i)], false);
}

void TdxStatusBar::Resize() {
  inherited::Resize();
  // The last visible panel reaches to the client width, so a new size means a new layout.
  UpdatePanels();
}

void TdxStatusBar::Paint() {
  TcxCanvas* canvas = ControlCanvas();
  // Brings FPanelRects into step with the panels, since the loop below indexes it by panel.
  Calculate();
  Painter()->DrawBackground(this, canvas, ClientRect());
  for (int32_t i = 0; i < FPanels->Count(); ++i) {
    TdxStatusBarPanel* p = FPanels->Items(i);
    if (!p->Visible()) continue;
    // A copy: the style may narrow it for drawing without changing the layout.
    RECT r = FPanelRects[static_cast<size_t>(i)];
    if (TdxStatusBarPanelStyle* s = p->PanelStyle()) {
      s->AdjustPanelRect(r);
      if (r.right <= r.left) continue;
      canvas->Canvas()->Lock();
      // Restoring the saved state removes the clip set next. Clips intersect, so without this the
      // following panel would be clipped to this one's rectangle and show nothing.
      const int saved = SaveDC(canvas->Handle());
      canvas->IntersectClip(r);
      s->DrawContent(canvas, r, Painter());
      RestoreDC(canvas->Handle(), saved);
      canvas->Canvas()->Unlock();
    } else {
      Painter()->DrawPanelBackground(p, canvas, r);
    }
  }
  // Drawn after the panels, so that no panel background covers it.
  if (FSizeGrip) {
    RECT g = ClientRect();
    g.left = g.right - Painter()->SizeGripWidth();
    Painter()->DrawSizeGrip(canvas, g);
  }
}

// ---- registration -----------------------------------------------------------------------------------------

namespace {
// Descriptions under which the styles are offered (string resources of the unit).
const char* const sdxTextPanelStyle = "Text Panel";
const char* const sdxContainerPanelStyle = "Container Panel";
const char* const sdxKeyboardStatePanelStyle = "Keyboard State Panel";
const char* const sdxStateIndicatorPanelStyle = "State Indicator Panel";

// The unit's state: the registered panel styles.
struct TStatusBarState {
  TcxRegisteredClasses* PanelStyles = nullptr;
};
TUnitState<TStatusBarState> StatusBarState;

void StartStatusBar() {
  // The state must be created before the list can be stored in it; FinishStatusBar goes the other
  // way and frees the list before the state.
  TcxRegisteredClasses* styles = StatusBarState.Create().PanelStyles = New<TcxRegisteredClasses>();
  styles->Register(TdxStatusBarTextPanelStyle::StaticClass(), sdxTextPanelStyle);
  styles->Register(TdxStatusBarContainerPanelStyle::StaticClass(), sdxContainerPanelStyle);
  styles->Register(TdxStatusBarKeyboardStatePanelStyle::StaticClass(), sdxKeyboardStatePanelStyle);
  styles->Register(TdxStatusBarStateIndicatorPanelStyle::StaticClass(), sdxStateIndicatorPanelStyle);
  // Registered by class so that streaming can create the container control from its name.
  RegisterClasses({TdxStatusBarContainerControl::StaticClass()});
}

void FinishStatusBar() {
  TcxRegisteredClasses* styles = StatusBarState->PanelStyles;
  styles->Unregister(TdxStatusBarTextPanelStyle::StaticClass());
  styles->Unregister(TdxStatusBarContainerPanelStyle::StaticClass());
  styles->Unregister(TdxStatusBarKeyboardStatePanelStyle::StaticClass());
  styles->Unregister(TdxStatusBarStateIndicatorPanelStyle::StaticClass());
  FreeAndNil(StatusBarState->PanelStyles);
  UnRegisterClasses({TdxStatusBarContainerControl::StaticClass()});
  StatusBarState.Free();
}
}  // namespace

constinit const TUnit dxStatusBarUnit{"dxStatusBar", {&cxControlsUnit}, &StartStatusBar, &FinishStatusBar};

// The list stays the unit's property; callers must not free it or keep it beyond the unit's
// finish.
TcxRegisteredClasses* GetRegisteredStatusBarPanelStyles() { return StatusBarState->PanelStyles; }

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TdxStatusBarPanelStyle)
RTL_DEFINE_CLASS(TdxStatusBarTextPanelStyle)
RTL_DEFINE_CLASS(TdxStatusBarPanel)
RTL_DEFINE_CLASS(TdxStatusBarPanels)
RTL_DEFINE_CLASS(TdxStatusBar)

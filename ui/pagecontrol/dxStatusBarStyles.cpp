// The status bar styles that measure or host something: indicator lamps, lock-key states and the container
// of child controls.

#include <algorithm>

#include "rtl/ClassRegistry.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include "ui/pagecontrol/dxStatusBar.h"

// ---- state indicators -------------------------------------------------------------------------------------

RTL_PUBLISHED(TdxStatusBarStateIndicatorItem) {
  prop("IndicatorType", &TdxStatusBarStateIndicatorItem::IndicatorType,
       &TdxStatusBarStateIndicatorItem::SetIndicatorType)
      .Default(sitOff);
  prop("Visible", &TdxStatusBarStateIndicatorItem::Visible, &TdxStatusBarStateIndicatorItem::SetVisible)
      .Default(true);
}

TdxStatusBarStateIndicatorItem::TdxStatusBarStateIndicatorItem(TCollection* ACollection)
    : TCollectionItem(ACollection) {}

TdxStatusBarStateIndicatorItem::~TdxStatusBarStateIndicatorItem() {
  if (FIndicatorBitmap) FIndicatorBitmap->Free();
}

// The bitmap is made here, not in the constructor, and starts as the grey lamp, which matches the
// declared default sitOff. SetIndicatorType and the panel style's measuring and drawing use it
// without a null check, so it must exist before an item is put to use.
void TdxStatusBarStateIndicatorItem::AfterConstruction() {
  FIndicatorBitmap = New<TBitmap>();
  LoadStatusBarIndicatorBitmap(FIndicatorBitmap, sitOff);
  inherited::AfterConstruction();
}

void TdxStatusBarStateIndicatorItem::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TdxStatusBarStateIndicatorItem*>(Source)) {
    SetIndicatorType(src->IndicatorType());
    SetVisible(src->Visible());
  } else {
    inherited::Assign(Source);
  }
}

// The picture is loaded first and the type recorded after it, so the two stay in step: a value
// outside the lamp table makes the loader return false before it touches the bitmap, and the item
// keeps its old type and picture. Setting the same type again is not filtered out and notifies
// again.
void TdxStatusBarStateIndicatorItem::SetIndicatorType(TdxStatusBarStateIndicatorType Value) {
  if (!LoadStatusBarIndicatorBitmap(FIndicatorBitmap, Value)) return;
  FIndicatorType = Value;
  Changed(false);
}

void TdxStatusBarStateIndicatorItem::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  Changed(false);
}

// Hands a change of the collection on to its one listener. The changed item is not passed along,
// so the listener has to treat the whole row of lamps as changed.
void TdxStatusBarStateIndicators::Update(TCollectionItem* Item) {
  inherited::Update(Item);
  if (OnChange.Assigned()) OnChange(this);
}

RTL_PUBLISHED(TdxStatusBarStateIndicatorPanelStyle) {
  prop("Color", &TdxStatusBarStateIndicatorPanelStyle::Color, &TdxStatusBarStateIndicatorPanelStyle::SetColor)
      .NoDefault()
      .Stored(&TdxStatusBarStateIndicatorPanelStyle::IsColorStored);
  prop("Indicators", &TdxStatusBarStateIndicatorPanelStyle::Indicators,
       &TdxStatusBarStateIndicatorPanelStyle::SetIndicators);
  prop("Spacing", &TdxStatusBarStateIndicatorPanelStyle::Spacing, &TdxStatusBarStateIndicatorPanelStyle::SetSpacing)
      .Default(4);
}

TdxStatusBarStateIndicatorPanelStyle::TdxStatusBarStateIndicatorPanelStyle(TdxStatusBarPanel* AOwner)
    : TdxStatusBarPanelStyle(AOwner) {}

TdxStatusBarStateIndicatorPanelStyle::~TdxStatusBarStateIndicatorPanelStyle() {
  if (FIndicators) FIndicators->Free();
}

// The handler is connected as soon as the collection exists, so a later change of a lamp runs from
// the item's Changed through the collection's Update to IndicatorChangeHandler and ends in
// PanelChanged.
void TdxStatusBarStateIndicatorPanelStyle::AfterConstruction() {
  FIndicators = New<TdxStatusBarStateIndicators>();
  FIndicators->OnChange = TNotifyEvent(this, &TdxStatusBarStateIndicatorPanelStyle::IndicatorChangeHandler);
  inherited::AfterConstruction();
}

void TdxStatusBarStateIndicatorPanelStyle::IndicatorChangeHandler(TObject*) { PanelChanged(); }

void TdxStatusBarStateIndicatorPanelStyle::Assign(TPersistent* Source) {
  inherited::Assign(Source);
  if (auto* src = dynamic_cast<TdxStatusBarStateIndicatorPanelStyle*>(Source)) {
    SetSpacing(src->Spacing());
    SetIndicators(src->Indicators());
  }
}

void TdxStatusBarStateIndicatorPanelStyle::SetSpacing(int32_t Value) {
  if (FSpacing == Value) return;
  FSpacing = Value;
  PanelChanged();
}

// The spacing stands before the first lamp and after each visible one. With spacing 4 and two
// visible lamps 17 pixels wide this gives 4 + 21 + 21 = 46. With no items at all the width is a
// fixed 20; with items that are all hidden it is the spacing alone.
int32_t TdxStatusBarStateIndicatorPanelStyle::GetMinWidth() {
  if (FIndicators->Count() == 0) return 20;
  int32_t width = FSpacing;
  for (int32_t i = 0; i < FIndicators->Count(); ++i) {
    TdxStatusBarStateIndicatorItem* item = FIndicators->Items(i);
    if (item->Visible() && !item->IndicatorBitmap()->Empty()) width += item->IndicatorBitmap()->Width() + FSpacing;
  }
  return width;
}

// Walks the lamps with the same skip rule and the same steps as GetMinWidth; a change to one must
// be made in the other, or the lamps no longer fit the measured width. Hidden lamps leave no gap.
void TdxStatusBarStateIndicatorPanelStyle::DrawContent(TcxCanvas* ACanvas, RECT R,
                                                       const TdxStatusBarPainter* APainter) {
  inherited::DrawContent(ACanvas, R, APainter);
  int32_t x = R.left + FSpacing;
  for (int32_t i = 0; i < FIndicators->Count(); ++i) {
    TdxStatusBarStateIndicatorItem* item = FIndicators->Items(i);
    TBitmap* bmp = item->IndicatorBitmap();
    if (!item->Visible() || bmp->Empty()) continue;
    // Centres the lamp on the panel's height: for a rectangle from 2 to 20 and a lamp 8 pixels
    // high, 11 - 4 puts its top at 7.
    ACanvas->Draw(x, (R.top + R.bottom) / 2 - bmp->Height() / 2, bmp);
    x += bmp->Width() + FSpacing;
  }
}

// ---- keyboard states --------------------------------------------------------------------------------------

RTL_PUBLISHED(TdxStatusBarKeyStateAppearance) {
  prop("ActiveCaption", &TdxStatusBarKeyStateAppearance::ActiveCaption,
       &TdxStatusBarKeyStateAppearance::SetActiveCaption)
      .Stored(true);
  prop("ActiveFontColor", &TdxStatusBarKeyStateAppearance::ActiveFontColor,
       &TdxStatusBarKeyStateAppearance::SetActiveFontColor)
      .Default(clWindowText);
  prop("InactiveCaption", &TdxStatusBarKeyStateAppearance::InactiveCaption,
       &TdxStatusBarKeyStateAppearance::SetInactiveCaption)
      .Stored(true);
  prop("InactiveFontColor", &TdxStatusBarKeyStateAppearance::InactiveFontColor,
       &TdxStatusBarKeyStateAppearance::SetInactiveFontColor)
      .Default(clBtnShadow);
}

// The values go straight into the fields instead of through the setters, so AOnChange is not
// called while the owning style is still filling its array of appearances.
TdxStatusBarKeyStateAppearance::TdxStatusBarKeyStateAppearance(TdxStatusBarKeyboardState AId, int32_t ACode,
                                                               TColor AActiveFontColor,
                                                               const String& AActiveCaption,
                                                               TColor AInactiveFontColor,
                                                               const String& AInactiveCaption,
                                                               TNotifyEvent AOnChange)
    : FId(AId),
      FCode(ACode),
      FActiveFontColor(AActiveFontColor),
      FInactiveFontColor(AInactiveFontColor),
      FActiveCaption(AActiveCaption),
      FInactiveCaption(AInactiveCaption),
      FOnChange(AOnChange) {}

// Writes the fields directly so that the listener hears of one change instead of four. FId and
// FCode are left alone: the target takes over the look but stays bound to its own key.
void TdxStatusBarKeyStateAppearance::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TdxStatusBarKeyStateAppearance*>(Source)) {
    FActiveFontColor = src->ActiveFontColor();
    FInactiveFontColor = src->InactiveFontColor();
    FActiveCaption = src->ActiveCaption();
    FInactiveCaption = src->InactiveCaption();
    Changed();
  } else {
    inherited::Assign(Source);
  }
}

// Takes the wider of the two captions, so the key's box keeps its width when the key is toggled.
// If "OVR" measures 24 and "INS" 18, the result is 28 in both states. The text is measured in the
// canvas's current font, so the caller has to select the panel's font first.
int32_t TdxStatusBarKeyStateAppearance::KeyRectWidth(TcxCanvas* ACanvas) {
  return std::max(ACanvas->TextWidth(FActiveCaption), ACanvas->TextWidth(FInactiveCaption)) + 4;
}

void TdxStatusBarKeyStateAppearance::SetActiveFontColor(TColor Value) {
  FActiveFontColor = Value;
  Changed();
}
void TdxStatusBarKeyStateAppearance::SetInactiveFontColor(TColor Value) {
  FInactiveFontColor = Value;
  Changed();
}
void TdxStatusBarKeyStateAppearance::SetActiveCaption(const String& Value) {
  FActiveCaption = Value;
  Changed();
}
void TdxStatusBarKeyStateAppearance::SetInactiveCaption(const String& Value) {
  FInactiveCaption = Value;
  Changed();
}

namespace {
// The toggle bit of the key's state as the message loop last saw it.
int32_t ToggleState(int32_t AKeyCode) { return GetKeyState(AKeyCode) & 0x01; }
}  // namespace

// Starts from the key's present state, so the first timer tick after subscribing does not report a
// change that never happened.
TdxStatusBarKeyboardStateWatchedKey::TdxStatusBarKeyboardStateWatchedKey(int32_t AKeyCode)
    : FKeyCode(AKeyCode), FKeyState(ToggleState(AKeyCode)) {}

TdxStatusBarKeyboardStateNotifier::TdxStatusBarKeyboardStateNotifier(TdxStatusBar* AStatusBar)
    : FStatusBar(AStatusBar) {}

TdxStatusBarKeyboardStateNotifier::~TdxStatusBarKeyboardStateNotifier() = default;

// The keys are polled ten times a second; this class receives no keyboard messages. The timer has
// no owner, so BeforeDestruction must free it.
void TdxStatusBarKeyboardStateNotifier::AfterConstruction() {
  inherited::AfterConstruction();
  FTimer = New<TTimer>(nullptr);
  FTimer->SetInterval(100);
  FTimer->SetOnTimer(TNotifyEvent(this, &TdxStatusBarKeyboardStateNotifier::TimerHandler));
  FTimer->SetEnabled(true);
}

void TdxStatusBarKeyboardStateNotifier::BeforeDestruction() {
  // The timer goes first, so that no tick can walk the list of keys while its entries are being
  // freed.
  FreeAndNil(FTimer);
  for (TdxStatusBarKeyboardStateWatchedKey* k : FKeys) k->Free();
  FKeys.clear();
  inherited::BeforeDestruction();
}

// Dropping an existing entry first keeps at most one per key code. Subscribing to the same code
// twice therefore replaces the entry and reads the toggle state afresh.
void TdxStatusBarKeyboardStateNotifier::SubScribeKey(int32_t AKeyCode) {
  UnSubScribeKey(AKeyCode);
  FKeys.push_back(New<TdxStatusBarKeyboardStateWatchedKey>(AKeyCode));
}

void TdxStatusBarKeyboardStateNotifier::UnSubScribeKey(int32_t AKeyCode) {
  for (auto it = FKeys.begin(); it != FKeys.end(); ++it) {
    if ((*it)->KeyCode() != AKeyCode) continue;
    (*it)->Free();
    // Erasing invalidates the iterator, so the loop must end here. One hit is enough because
    // SubScribeKey keeps the codes unique; a code that is not in the list is ignored.
    FKeys.erase(it);
    return;
  }
}

// Works in two passes: the first looks for a difference, the second stores the new states of all
// keys. The bar is thus told once per tick even if several keys changed, and the states are stored
// before the call, so the next tick compares with what was just reported.
void TdxStatusBarKeyboardStateNotifier::TimerHandler(TObject*) {
  bool changed = false;
  for (TdxStatusBarKeyboardStateWatchedKey* k : FKeys)
    if (ToggleState(k->KeyCode()) != k->KeyState()) changed = true;
  if (!changed) return;
  for (TdxStatusBarKeyboardStateWatchedKey* k : FKeys) k->SetKeyState(ToggleState(k->KeyCode()));
  if (FStatusBar) FStatusBar->UpdateKeyboardStatePanels();
}

RTL_PUBLISHED(TdxStatusBarKeyboardStatePanelStyle) {
  using S = TdxStatusBarKeyboardStatePanelStyle;
  prop("CapsLockKeyAppearance", &S::CapsLockKeyAppearance, &S::SetCapsLockKeyAppearance);
  prop("Color", &S::Color, &S::SetColor).NoDefault().Stored(&S::IsColorStored);
  prop("Font", &S::Font, &S::SetFont).Stored(&S::IsFontStored);
  prop("FullRect", &S::FullRect, &S::SetFullRect).Default(false);
  prop("InsertKeyAppearance", &S::InsertKeyAppearance, &S::SetInsertKeyAppearance);
  prop("KeyboardStates", &S::KeyboardStates, &S::SetKeyboardStates).Default(dxksAllKeyboardStates);
  prop("NumLockKeyAppearance", &S::NumLockKeyAppearance, &S::SetNumLockKeyAppearance);
  prop("ParentFont", &S::ParentFont, &S::SetParentFont).Default(true);
  prop("ScrollLockKeyAppearance", &S::ScrollLockKeyAppearance, &S::SetScrollLockKeyAppearance);
}

TdxStatusBarKeyboardStatePanelStyle::TdxStatusBarKeyboardStatePanelStyle(TdxStatusBarPanel* AOwner)
    : TdxStatusBarPanelStyle(AOwner) {}

TdxStatusBarKeyboardStatePanelStyle::~TdxStatusBarKeyboardStatePanelStyle() = default;

void TdxStatusBarKeyboardStatePanelStyle::AfterConstruction() {
  inherited::AfterConstruction();
  struct Init {
    TdxStatusBarKeyboardState state;
    int32_t code;
    const char* active;
    const char* inactive;
  };
  // The appearances are stored by state value, while other methods count from 0 to 3 and cast the
  // index back to a state, so the four states must have exactly those values. For three keys both
  // captions are the same and the font colour alone shows the state; the insert key also changes
  // its text from "INS" to "OVR".
  static const Init kInit[] = {{dxksCapsLock, VK_CAPITAL, "CAPS", "CAPS"},
                               {dxksNumLock, VK_NUMLOCK, "NUM", "NUM"},
                               {dxksScrollLock, VK_SCROLL, "SCRL", "SCRL"},
                               {dxksInsert, VK_INSERT, "OVR", "INS"}};
  const TNotifyEvent onChange(this, &TdxStatusBarKeyboardStatePanelStyle::AppearanceChangeHandler);
  for (const Init& i : kInit)
    FAppearances[i.state] = New<TdxStatusBarKeyStateAppearance>(i.state, i.code, Font()->Color(), i.active,
                                                                 clBtnShadow, i.inactive, onChange);
  // Each panel of this style has a notifier of its own, and with it a timer of its own. It is
  // created after the appearances, so these are complete before the first tick can ask for a
  // repaint.
  FNotifier = New<TdxStatusBarKeyboardStateNotifier>(StatusBar());
  for (const Init& i : kInit) FNotifier->SubScribeKey(i.code);
}

void TdxStatusBarKeyboardStatePanelStyle::BeforeDestruction() {
  if (FNotifier) {
    // The key codes are read from the appearances, so these may be freed only after the notifier
    // has been dealt with.
    for (int i = 3; i >= 0; --i) FNotifier->UnSubScribeKey(FAppearances[i]->Code());
    FreeAndNil(FNotifier);
  }
  for (TdxStatusBarKeyStateAppearance*& a : FAppearances) FreeAndNil(a);
  inherited::BeforeDestruction();
}

void TdxStatusBarKeyboardStatePanelStyle::AppearanceChangeHandler(TObject*) { PanelChanged(); }

// The appearances are copied by content, not by pointer, so each style keeps its own four objects.
// Each copy reports a change through AppearanceChangeHandler, so one Assign leads to several
// PanelChanged calls.
void TdxStatusBarKeyboardStatePanelStyle::Assign(TPersistent* Source) {
  inherited::Assign(Source);
  if (auto* src = dynamic_cast<TdxStatusBarKeyboardStatePanelStyle*>(Source)) {
    SetKeyboardStates(src->KeyboardStates());
    SetFullRect(src->FullRect());
    for (int i = 0; i < 4; ++i) FAppearances[i]->Assign(src->FAppearances[i]);
  }
}

// The flag decides more than the border: without it each key is two pixels wider, so the panel's
// minimum width changes too.
void TdxStatusBarKeyboardStatePanelStyle::SetFullRect(bool Value) {
  if (FFullRect == Value) return;
  FFullRect = Value;
  PanelChanged(true);
}

void TdxStatusBarKeyboardStatePanelStyle::SetKeyboardStates(TdxStatusBarKeyboardStates Value) {
  if (FKeyboardStates == Value) return;
  FKeyboardStates = Value;
  PanelChanged();
}

// Reads the key directly instead of the notifier's stored state; the notifier serves to trigger
// the repaint. In the designer the keys show as inactive, whatever the keyboard says.
bool TdxStatusBarKeyboardStatePanelStyle::IsKeyActive(TdxStatusBarKeyboardState AState) const {
  TdxStatusBar* bar = StatusBar();
  if (bar && bar->IsDesigning()) return false;
  // The toggle bit alone: a lock key held down is still on (the byte also carries the "down" bit).
  return ToggleState(FAppearances[AState]->Code()) != 0;
}

// Adds up the boxes of the shown keys with a separator between neighbours. For caption widths 30
// and 24, a separator of 2 and FullRect off this is (30 + 4 + 2) + 2 + (24 + 4 + 2) = 68. Without
// a shown key or without a bar the width is a fixed 50.
int32_t TdxStatusBarKeyboardStatePanelStyle::GetMinWidth() {
  if (FKeyboardStates.Empty()) return 50;
  TdxStatusBar* bar = StatusBar();
  if (!bar) return 50;
  TcxCanvas* canvas = bar->GetDrawingCanvas();
  canvas->Canvas()->Lock();
  TFont saved;
  // The canvas belongs to the bar, so its font is copied and put back after measuring; otherwise
  // later drawing on it would go on with this panel's font.
  saved.Assign(canvas->Font());
  canvas->SetFont(Font());
  int32_t width = 0, shown = 0;
  for (int i = 0; i < 4; ++i) {
    if (!FKeyboardStates.Contains(static_cast<TdxStatusBarKeyboardState>(i))) continue;
    // The counter is still zero at the first shown key, so no separator is added before that one,
    // even if lower states are switched off.
    if (shown++) width += bar->Painter()->SeparatorSize();
    width += FAppearances[i]->KeyRectWidth(canvas) + (FFullRect ? 0 : 2);
  }
  canvas->SetFont(&saved);
  canvas->Canvas()->Unlock();
  return width;
}

void TdxStatusBarKeyboardStatePanelStyle::DrawContent(TcxCanvas* ACanvas, RECT R,
                                                      const TdxStatusBarPainter* APainter) {
  inherited::DrawContent(ACanvas, R, APainter);
  TdxStatusBar* bar = StatusBar();
  if (!bar) return;
  ACanvas->SetFont(Font());
  // The highest shown state ends the drawing loop and tells it after which key no separator
  // follows. With no key shown it stays at -1 and the loop does not run.
  int last = -1;
  for (int i = 0; i < 4; ++i)
    if (FKeyboardStates.Contains(static_cast<TdxStatusBarKeyboardState>(i))) last = i;
  int32_t x = R.left;
  for (int i = 0; i <= last; ++i) {
    const auto state = static_cast<TdxStatusBarKeyboardState>(i);
    if (!FKeyboardStates.Contains(state)) continue;
    TdxStatusBarKeyStateAppearance* a = FAppearances[i];
    const bool active = IsKeyActive(state);
    // The same width as in GetMinWidth, measured after the panel's font was selected above; the
    // two formulas have to change together.
    const int32_t w = a->KeyRectWidth(ACanvas) + (FFullRect ? 0 : 2);
    const RECT key{x, R.top, x + w, R.bottom};
    if (!FFullRect) APainter->DrawKeyBorder(ACanvas, key, Owner()->Bevel());
    // With a clear brush the text does not paint a filled box over the background and the key
    // border. The brush is set back to solid afterwards, for the next user of the canvas.
    ACanvas->Brush()->SetStyle(bsClear);
    ACanvas->Font()->SetColor(active ? a->ActiveFontColor() : a->InactiveFontColor());
    ACanvas->DrawText(active ? a->ActiveCaption() : a->InactiveCaption(), key,
                      tfAlignHCenter | tfAlignVCenter | tfSingleLine, bar->Enabled());
    ACanvas->Brush()->SetStyle(bsSolid);
    x += w;
    if (i != last) x += APainter->SeparatorSize();
  }
}

// ---- container --------------------------------------------------------------------------------------------

TdxStatusBarContainerControl::TdxStatusBarContainerControl(TComponent* AOwner) : TcxControl(AOwner) {}

void TdxStatusBarContainerControl::AfterConstruction() {
  inherited::AfterConstruction();
  SetScrollBars(ssNone);
  // Lets the designer drop other controls into this one, which is the container's whole purpose;
  // it takes no tab stop itself.
  SetControlStyle(ControlStyle() + TControlStyle{csAcceptsControls});
  SetTabStop(false);
}

// Handles a container that is destroyed while still linked to a panel. Both links are cut first,
// so a style that is dropped by SetPanelStyleClass finds no container in its SetContainer(nullptr)
// and does not free this one a second time. When the style itself frees the container, FPanelStyle
// is already null and the block is skipped. During the bar's own destruction the panel is left
// alone.
void TdxStatusBarContainerControl::BeforeDestruction() {
  if (TdxStatusBarContainerPanelStyle* style = FPanelStyle) {
    FPanelStyle = nullptr;
    style->FContainer = nullptr;
    TdxStatusBarPanel* panel = style->Owner();
    TdxStatusBar* bar = panel ? panel->StatusBar() : nullptr;
    if (panel && !(bar && bar->IsDestroyingBar())) panel->SetPanelStyleClass(nullptr);
  }
  inherited::BeforeDestruction();
}

void TdxStatusBarContainerControl::Paint() {
  TcxCanvas* canvas = ControlCanvas();
  const RECT r = ClientRect();
  TdxStatusBar* bar = FPanelStyle ? FPanelStyle->StatusBar() : nullptr;
  if (bar) {
    // The bar's background as it lies under this window, so that the two meet without a seam.
    RECT barRect = bar->ClientRect();
    // Moves the bar's rectangle into this window's coordinates. For a bar of 400 by 20 and a
    // container at 100, 2 it becomes -100, -2, 300, 18, so the visible part of the background is
    // the one that belongs at this place.
    OffsetRect(&barRect, -Left(), -Top());
    bar->Painter()->DrawBackground(bar, canvas, barRect);
    bar->Painter()->DrawPanelBorder(canvas, r, FPanelStyle->Owner()->Bevel());
  } else {
    canvas->Brush()->SetStyle(bsSolid);
    canvas->SetBrushColor(clBtnFace);
    canvas->FillRect(r);
  }
  if (IsDesigning()) {
    canvas->Brush()->SetColor(clBtnShadow);
    canvas->Brush()->SetStyle(bsBDiagonal);
    canvas->Canvas()->Rectangle(r);
    canvas->Brush()->SetStyle(bsSolid);
  }
}

RTL_PUBLISHED(TdxStatusBarContainerPanelStyle) {
  prop("AlignControl", &TdxStatusBarContainerPanelStyle::AlignControl,
       &TdxStatusBarContainerPanelStyle::SetAlignControl)
      .Default(true);
  prop("Container", &TdxStatusBarContainerPanelStyle::Container, &TdxStatusBarContainerPanelStyle::SetContainer);
}

TdxStatusBarContainerPanelStyle::~TdxStatusBarContainerPanelStyle() = default;

// No container is made while the bar is updating; one that already exists can then be linked
// through the Container property or Assign, without a surplus one beside it.
void TdxStatusBarContainerPanelStyle::AfterConstruction() {
  inherited::AfterConstruction();
  FAlignControl = true;
  TdxStatusBar* bar = StatusBar();
  if (bar && !bar->IsUpdating()) CreateContainer();
}

void TdxStatusBarContainerPanelStyle::BeforeDestruction() {
  SetContainer(nullptr);
  inherited::BeforeDestruction();
}

// The bar's owner becomes the owner of the container, while the bar is its parent window. The bar
// must not be null here, which AfterConstruction checks before the call.
void TdxStatusBarContainerPanelStyle::CreateContainer() {
  TdxStatusBar* bar = StatusBar();
  auto* c = New<TdxStatusBarContainerControl>(bar->Owner());
  try {
    if (bar->IsDesigning()) {
      // The first free name from the panel's ID on; only a duplicate makes us try the next number.
      for (int32_t n = Owner()->ID();; ++n) {
        // For a bar named StatusBar1 and a panel with ID 2 this tries StatusBar1Container2, then
        // StatusBar1Container3, and so on.
        try {
          c->SetName(bar->Name() + "Container" + IntToStr(n));
          break;
        } catch (const EComponentError&) {
        }
      }
    }
    c->SetParent(bar);
  } catch (...) {
    // The container is not linked to the style yet, so freeing it here does not reach back into
    // the panel.
    c->Free();
    throw;
  }
  SetContainer(c);
}

// Keeps the link between style and container the same on both sides, with at most one style per
// container. Setting null frees the old container, unless the bar is updating or being destroyed.
// Replacing it with another container only unlinks the old one, which lives on.
void TdxStatusBarContainerPanelStyle::SetContainer(TdxStatusBarContainerControl* Value) {
  if (FContainer == Value) return;
  TdxStatusBarContainerControl* old = FContainer;
  // Both directions are cleared before the old container can be freed; its BeforeDestruction would
  // otherwise reset the panel's style in the middle of this call.
  FContainer = nullptr;
  if (old) {
    old->FPanelStyle = nullptr;
    TdxStatusBar* bar = StatusBar();
    const bool keep = bar && (bar->IsUpdating() || bar->IsDestroyingBar());
    if (!Value && !keep) old->Free();
  }
  FContainer = Value;
  if (FContainer) {
    // A container taken over from another panel is removed from that panel's style first, or two
    // styles would point to the same control.
    if (FContainer->FPanelStyle && FContainer->FPanelStyle != this) FContainer->FPanelStyle->FContainer = nullptr;
    FContainer->FPanelStyle = this;
  }
  PanelChanged();
}

// A container that comes from an ancestor form cannot be deleted in the descendant, so the panel
// that holds it must stay as well.
bool TdxStatusBarContainerPanelStyle::CanDelete() {
  return !(FContainer && FContainer->ComponentState().Contains(csAncestor));
}

void TdxStatusBarContainerPanelStyle::Assign(TPersistent* Source) {
  inherited::Assign(Source);
  auto* src = dynamic_cast<TdxStatusBarContainerPanelStyle*>(Source);
  if (!src) return;
  SetAlignControl(src->AlignControl());
  TdxStatusBar* bar = StatusBar();
  if (!bar || !src->Container()) return;
  // The source's container is not taken over or copied. Instead the child of this bar with the
  // same name, compared without regard to case, is linked. If there is none, the style keeps the
  // container it has.
  for (int32_t i = 0; i < bar->ControlCount(); ++i) {
    auto* c = dynamic_cast<TdxStatusBarContainerControl*>(bar->Controls(i));
    if (c && CompareText(c->Name(), src->Container()->Name()) == 0) {
      SetContainer(c);
      break;
    }
  }
}

void TdxStatusBarContainerPanelStyle::SetAlignControl(bool Value) {
  if (FAlignControl == Value) return;
  FAlignControl = Value;
  PanelChanged();
}

void TdxStatusBarContainerPanelStyle::DrawContent(TcxCanvas* ACanvas, RECT R, const TdxStatusBarPainter* APainter) {
  inherited::DrawContent(ACanvas, R, APainter);
  if (!FContainer) return;
  // The container follows its panel at paint time. The bounds are set only if they differ, so that
  // an unchanged layout does not cause a move, and with it further painting, on each paint.
  if (FContainer->Left() != R.left || FContainer->Top() != R.top || FContainer->Width() != R.right - R.left ||
      FContainer->Height() != R.bottom - R.top)
    FContainer->SetBounds(R.left, R.top, R.right - R.left, R.bottom - R.top);
  // Each child is stretched over the whole container, so several children would lie on top of each
  // other. In the designer they keep their places, so that they can be arranged.
  if (FAlignControl && !FContainer->IsDesigning()) {
    for (int32_t i = 0; i < FContainer->ControlCount(); ++i)
      FContainer->Controls(i)->SetBounds(0, 0, FContainer->Width(), FContainer->Height());
  }
}

// The container is a window of its own and does not vanish with the drawn panel, so its visibility
// has to be set separately.
void TdxStatusBarContainerPanelStyle::PanelVisibleChanged() {
  if (FContainer) FContainer->SetVisible(Owner()->Visible());
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TdxStatusBarStateIndicatorItem)
RTL_DEFINE_CLASS(TdxStatusBarStateIndicators)
RTL_DEFINE_CLASS(TdxStatusBarStateIndicatorPanelStyle)
RTL_DEFINE_CLASS(TdxStatusBarKeyStateAppearance)
RTL_DEFINE_CLASS(TdxStatusBarKeyboardStateWatchedKey)
RTL_DEFINE_CLASS(TdxStatusBarKeyboardStateNotifier)
RTL_DEFINE_CLASS(TdxStatusBarKeyboardStatePanelStyle)
RTL_DEFINE_CLASS(TdxStatusBarContainerControl)
RTL_DEFINE_CLASS(TdxStatusBarContainerPanelStyle)

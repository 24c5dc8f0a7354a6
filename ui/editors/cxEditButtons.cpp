/*
 * Keeps the state of an editor's embedded buttons and tells the editor side when it changes. A
 * setter that receives a new value stores it and calls Changed, which reaches the collection's
 * Update and from there its OnChange handler. Reading the glyph creates a bitmap on demand, and
 * later edits to that bitmap report through the same path. The buttons of one collection share a
 * single default mark, so setting it on one button clears it on the others.
 */
#include "rtl/EndOnExit.h"
#include "rtl/TypInfo.h"
#include "ui/base/cxClasses.h"
#include "ui/editors/cxEdit.h"
#include "ui/editors/cxEditPaintUtils.h"

// The text color is not published here; it is set in code and carried over by Assign.
RTL_PUBLISHED(TcxEditButton) {
  prop("Caption", &TcxEditButton::Caption, &TcxEditButton::SetCaption).Stored(true);
  prop("Default", &TcxEditButton::Default, &TcxEditButton::SetDefault).NoDefault().Stored(true);
  prop("Enabled", &TcxEditButton::Enabled, &TcxEditButton::SetEnabled).NoDefault().Stored(true);
  prop("Glyph", &TcxEditButton::Glyph, &TcxEditButton::SetGlyph).Stored(true);
  prop("Kind", &TcxEditButton::Kind, &TcxEditButton::SetKind).NoDefault().Stored(true);
  prop("LeftAlignment", &TcxEditButton::LeftAlignment, &TcxEditButton::SetLeftAlignment).NoDefault().Stored(true);
  prop("Stretchable", &TcxEditButton::Stretchable, &TcxEditButton::SetStretchable).NoDefault().Stored(true);
  prop("Visible", &TcxEditButton::Visible, &TcxEditButton::SetVisible).NoDefault().Stored(true);
  prop("Width", &TcxEditButton::Width, &TcxEditButton::SetWidth).NoDefault().Stored(true);
}

TcxEditButton::TcxEditButton(TCollection* ACollection) : TCollectionItem(ACollection) {}

TcxEditButton::~TcxEditButton() { FreeAndNil(FGlyph); }

void TcxEditButton::AfterConstruction() {
  inherited::AfterConstruction();  // joins the collection
  TCollection* buttons = Collection();
  // The inherited call has already added this button, so a count of 1 means it is the first one.
  if (!buttons || buttons->Count() != 1) return;
  TPersistent* owner = GetPersistentOwner(buttons);
  while (owner && !dynamic_cast<TComponent*>(owner)) owner = GetPersistentOwner(owner);
  auto* component = dynamic_cast<TComponent*>(owner);
  // While a form is loading, the streamed Default value decides, so only a button added by hand in
  // the designer becomes the default.
  if (component && component->ComponentState().Contains(csDesigning) &&
      !component->ComponentState().Contains(csLoading))
    SetDefault(true);
}

void TcxEditButton::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TcxEditButton*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  // The setters below each report a change; the update bracket merges these reports until the copy
  // is complete.
  TCollection* buttons = Collection();
  if (buttons) buttons->BeginUpdate();
  EndOnExit update([&] { if (buttons) buttons->EndUpdate(); });
  SetCaption(source->FCaption);
  FVisibleCaption = source->FVisibleCaption;
  // Goes through the setter so that the other buttons of this collection lose their default mark.
  SetDefault(source->FDefault);
  FEnabled = source->FEnabled;
  SetGlyph(source->GetGlyph());
  FKind = source->FKind;
  FLeftAlignment = source->FLeftAlignment;
  FStretchable = source->FStretchable;
  FTextColor = source->FTextColor;
  FVisible = source->FVisible;
  FWidth = source->FWidth;
  // The fields written directly above report nothing themselves, so the change is announced here.
  Changed(false);
}

void TcxEditButton::SetCaption(const String& Value) {
  if (FCaption == Value) return;
  FCaption = Value;
  StripHotkeyPrefix(FCaption, FVisibleCaption);
  Changed(false);
}

// With buttons A (default) and B, B.SetDefault(true) clears both fields, then marks B. The other
// fields are cleared directly, so one Changed(true) covers all the buttons.
void TcxEditButton::SetDefault(bool Value) {
  if (FDefault == Value) return;
  if (Value)
    if (TCollection* buttons = Collection())
      for (int32_t i = 0; i < buttons->Count(); ++i)
        static_cast<TcxEditButton*>(buttons->Items(i))->FDefault = false;
  FDefault = Value;
  Changed(true);
}

void TcxEditButton::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  Changed(false);
}

TBitmap* TcxEditButton::GetGlyph() {
  if (!FGlyph) {
    FGlyph = New<TBitmap>();
    FGlyph->OnChange = TNotifyEvent(this, &TcxEditButton::GlyphChanged);
    // The platform's bitmap does not pass its canvas's drawing on as a change of the bitmap, so a pixel
    // edited in place is heard at the canvas.
    FGlyph->Canvas()->OnChange = TNotifyEvent(this, &TcxEditButton::GlyphChanged);
  }
  return FGlyph;
}

// The picture is copied into this button's own bitmap, so the caller keeps Value. Null drops the
// bitmap, and the next GetGlyph makes an empty one.
void TcxEditButton::SetGlyph(TBitmap* Value) {
  if (!Value)
    FreeAndNil(FGlyph);
  else
    GetGlyph()->Assign(Value);
  Changed(false);
}

void TcxEditButton::GlyphChanged(TObject*) { Changed(false); }

void TcxEditButton::SetKind(TcxEditButtonKind Value) {
  if (FKind == Value) return;
  FKind = Value;
  Changed(false);
}

void TcxEditButton::SetLeftAlignment(bool Value) {
  if (FLeftAlignment == Value) return;
  FLeftAlignment = Value;
  Changed(false);
}

void TcxEditButton::SetStretchable(bool Value) {
  if (FStretchable == Value) return;
  FStretchable = Value;
  Changed(false);
}

void TcxEditButton::SetTextColor(TColor Value) {
  if (FTextColor == Value) return;
  FTextColor = Value;
  Changed(false);
}

void TcxEditButton::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  Changed(false);
}

void TcxEditButton::SetWidth(int32_t Value) {
  // A negative width has no meaning for the layout; it is refused rather than stored. A width beyond
  // the window system's sizes is taken as the largest one: the buttons' widths are summed with the text's.
  if (Value < 0) return;
  // Clamping comes before the comparison, so setting the same oversized width twice reports only
  // one change.
  Value = ClampWindowSize(Value);
  if (FWidth == Value) return;
  FWidth = Value;
  Changed(false);
}

// ---- TcxEditButtons ---------------------------------------------------------------------------------------
TcxEditButtons::TcxEditButtons(TPersistent* AOwner)
    : TCollection(TcxEditButton::StaticClass()), FOwner(AOwner) {}

int32_t TcxEditButtons::GetVisibleCount() const {
  int32_t result = 0;
  for (int32_t i = 0; i < Count(); ++i)
    if (Items(i)->Visible()) ++result;
  return result;
}

// The item is ignored: listeners learn that something changed, not which button.
void TcxEditButtons::Update(TCollectionItem*) {
  if (OnChange.Assigned()) OnChange(this);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxEditButton)
RTL_DEFINE_CLASS(TcxEditButtons)

/*
 * Lays out, paints and runs two kinds of picture button that share one face painter. Both hand
 * their state to DrawFace, which measures the caption, asks CalcButtonLayout for the two
 * rectangles and draws into them. TBitBtn is a real window forced to owner-draw, so its painting
 * starts from CN_DRAWITEM, on a device context lent for that one message. TSpeedButton paints
 * itself and turns mouse messages into a press, an optional latch and a click. Latched buttons
 * find their group by walking the parent's controls, so grouping has no effect until a parent is
 * set.
 */
#include "forms/Buttons.h"

#include <algorithm>

#include "rtl/TypInfo.h"
#include "winapi/WinGdi.h"
#include "winapi/WinText.h"

// The Default values repeat the field initialisers in the header, so change both together.
// NumGlyphs follows Glyph because SetGlyph may recompute the count and would overwrite one
// assigned earlier.
RTL_PUBLISHED(TBitBtn) {
  prop("Kind", &TBitBtn::Kind, &TBitBtn::SetKind).Default(bkCustom);
  prop("Glyph", &TBitBtn::Glyph, &TBitBtn::SetGlyph);
  prop("NumGlyphs", &TBitBtn::NumGlyphs, &TBitBtn::SetNumGlyphs).Default(1);
  prop("Layout", &TBitBtn::Layout, &TBitBtn::SetLayout).Default(blGlyphLeft);
  prop("Spacing", &TBitBtn::Spacing, &TBitBtn::SetSpacing).Default(4);
  prop("Margin", &TBitBtn::Margin, &TBitBtn::SetMargin).Default(-1);
}

// GroupIndex comes before Down because SetDown turns true into false while the group is still 0.
RTL_PUBLISHED(TSpeedButton) {
  prop("GroupIndex", &TSpeedButton::GroupIndex, &TSpeedButton::SetGroupIndex).Default(0);
  prop("Down", &TSpeedButton::Down, &TSpeedButton::SetDown).Default(false);
  prop("AllowAllUp", &TSpeedButton::AllowAllUp, &TSpeedButton::SetAllowAllUp).Default(false);
  prop("Flat", &TSpeedButton::Flat, &TSpeedButton::SetFlat).Default(false);
  prop("Glyph", &TSpeedButton::Glyph, &TSpeedButton::SetGlyph);
  prop("NumGlyphs", &TSpeedButton::NumGlyphs, &TSpeedButton::SetNumGlyphs).Default(1);
  prop("Layout", &TSpeedButton::Layout, &TSpeedButton::SetLayout).Default(blGlyphLeft);
  prop("Spacing", &TSpeedButton::Spacing, &TSpeedButton::SetSpacing).Default(4);
  prop("Margin", &TSpeedButton::Margin, &TSpeedButton::SetMargin).Default(-1);
}

RTL_MESSAGE(TBitBtn, CN_DRAWITEM, CNDrawItem);
RTL_MESSAGE(TBitBtn, WM_LBUTTONDBLCLK, WMLButtonDblClk);
RTL_MESSAGE(TBitBtn, CM_FOCUSCHANGED, CMFocusChanged);
RTL_MESSAGE(TBitBtn, BM_SETSTYLE, BMSetStyle);
RTL_MESSAGE(TSpeedButton, CM_MOUSEENTER, CMMouseEnter);
RTL_MESSAGE(TSpeedButton, CM_MOUSELEAVE, CMMouseLeave);
RTL_MESSAGE(TSpeedButton, CM_TEXTCHANGED, CMTextChanged);
RTL_MESSAGE(TSpeedButton, CM_DIALOGCHAR, CMDialogChar);

// The table is indexed by the enum value with no range check, so its order must follow
// TBitBtnKind: bkHelp is 3 and picks "&Help". A new kind needs an entry here and in
// BitBtnModalResult.
String BitBtnCaption(TBitBtnKind kind) {
  static const char* const captions[] = {"",       "OK",    "Cancel", "&Help",   "&Yes",   "&No",
                                         "&Close", "Abort", "&Retry", "&Ignore", "&All"};
  return captions[kind];
}

// Indexed like the captions. bkCustom, bkHelp and bkClose give mrNone; for bkClose, TBitBtn::Click
// closes the form instead.
TModalResult BitBtnModalResult(TBitBtnKind kind) {
  static const TModalResult results[] = {mrNone, mrOk, mrCancel, mrNone,  mrYes,   mrNo,
                                         mrNone, mrAbort, mrRetry, mrIgnore, mrAll};
  return results[kind];
}

// Places glyph and text along one axis and centres each on the other. With a 100x30 client at 0,0,
// a 16x16 glyph, 40x13 text, blGlyphLeft, margin -1 and spacing 4, the total is 60 and the margin
// becomes 20. The glyph then starts at 20,7 and the text at 40,8. With blGlyphRight the margin
// counts from the right edge: the glyph starts at 64 and the text at 20.
TButtonFaceLayout CalcButtonLayout(const RECT& client, SIZE glyph, SIZE text, TButtonLayout layout, int32_t margin,
                                   int32_t spacing) {
  bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;
  int32_t cw = client.right - client.left, ch = client.bottom - client.top;
  // With only one of the two present a gap would push it off centre; a lone 40-pixel caption in
  // 100 pixels gets margin 30.
  if (glyph.cx == 0 || text.cx == 0) spacing = 0;
  int32_t total = horizontal ? glyph.cx + spacing + text.cx : glyph.cy + spacing + text.cy;
  int32_t room = horizontal ? cw : ch;
  // If the content is larger than the room the margin stays negative, so the overflow is split
  // between both sides: room 20 and total 30 give -5.
  if (margin < 0) margin = (room - total) / 2;
  POINT g{}, t{};
  if (horizontal) {
    g.y = (ch - glyph.cy) / 2;
    t.y = (ch - text.cy) / 2;
    if (layout == blGlyphLeft) {
      g.x = margin;
      t.x = g.x + glyph.cx + spacing;
    } else {
      g.x = cw - margin - glyph.cx;
      t.x = g.x - spacing - text.cx;
    }
  } else {
    g.x = (cw - glyph.cx) / 2;
    t.x = (cw - text.cx) / 2;
    if (layout == blGlyphTop) {
      g.y = margin;
      t.y = g.y + glyph.cy + spacing;
    } else {
      g.y = ch - margin - glyph.cy;
      t.y = g.y - spacing - text.cy;
    }
  }
  TButtonFaceLayout r;
  r.Glyph = RECT{client.left + g.x, client.top + g.y, client.left + g.x + glyph.cx, client.top + g.y + glyph.cy};
  r.Text = RECT{client.left + t.x, client.top + t.y, client.left + t.x + text.cx, client.top + t.y + text.cy};
  return r;
}

namespace {

// Glyph and caption of a button face on canvas (its font already set); state picks the picture of the
// strip, and a pressed face moves one pixel down and right.
void DrawFace(TCanvas* canvas, RECT client, const String& caption, TBitmap* glyph, int32_t numGlyphs,
              TButtonLayout layout, int32_t margin, int32_t spacing, TButtonState state, bool pressed) {
  HDC dc = canvas->Handle();
  SIZE g{0, 0};
  // The count divides the strip width below, so it must never be 0.
  numGlyphs = std::clamp(numGlyphs, 1, 4);
  if (glyph && glyph->Width() > 0 && glyph->Height() > 0) g = SIZE{glyph->Width() / numGlyphs, glyph->Height()};
  SIZE t{0, 0};
  if (!caption.empty()) {
    RECT calc{0, 0, 0, 0};
    ::DrawText(dc, caption.c_str(), -1, &calc, DT_CALCRECT | DT_SINGLELINE);
    t = SIZE{calc.right - calc.left, calc.bottom - calc.top};
  }
  // The client is shifted before the layout is computed, so glyph and caption move together.
  if (pressed) OffsetRect(&client, 1, 1);
  TButtonFaceLayout lay = CalcButtonLayout(client, g, t, layout, margin, spacing);
  if (g.cx > 0) {
    // A state the strip has no picture for falls back to the first one. With two pictures
    // bsDisabled (1) has its own, while bsDown (2) and bsExclusive (3) use picture 0.
    int32_t index = static_cast<int32_t>(state) < numGlyphs ? static_cast<int32_t>(state) : 0;
    HDC src = glyph->Canvas()->Handle();
    COLORREF transparent = static_cast<COLORREF>(ColorToRGB(glyph->TransparentColor()));
    ::TransparentBlt(dc, lay.Glyph.left, lay.Glyph.top, g.cx, g.cy, src, index * g.cx, 0, g.cx, g.cy, transparent);
  }
  if (t.cx > 0) {
    ::SetBkMode(dc, TRANSPARENT);
    // Disabled text looks engraved: a highlight copy one pixel down and right, then the
    // shadow-coloured text over it. The order matters, as the second drawing must cover the first.
    if (state == bsDisabled) {
      RECT shadow = lay.Text;
      OffsetRect(&shadow, 1, 1);
      ::SetTextColor(dc, ColorToRGB(clBtnHighlight));
      ::DrawText(dc, caption.c_str(), -1, &shadow, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
      ::SetTextColor(dc, ColorToRGB(clBtnShadow));
    } else {
      ::SetTextColor(dc, ColorToRGB(canvas->Font()->Color()));
    }
    ::DrawText(dc, caption.c_str(), -1, &lay.Text, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  }
}

}  // namespace

// ---- TBitBtn --------------------------------------------------------------------------------------

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner), FGlyph(New<TBitmap>()), FCanvas(New<TCanvas>()) {
  // Changes made directly to the bitmap, without going through SetGlyph, also repaint the button.
  FGlyph->OnChange = TNotifyEvent(this, &TBitBtn::GlyphChanged);
}

TBitBtn::~TBitBtn() {
  FreeAndNil(FCanvas);
  FreeAndNil(FGlyph);
}

void TBitBtn::CreateParams(TCreateParams& p) {
  inherited::CreateParams(p);
  // The button type is a single number in the low style bits, not a set of flags, so the old type
  // is cleared before the new one is put in.
  p.Style = (p.Style & ~BS_TYPEMASK) | BS_OWNERDRAW;
}

void TBitBtn::SetKind(TBitBtnKind v) {
  if (FKind == v) return;
  FKind = v;
  // Going back to bkCustom keeps the caption and modal result the button has at that moment.
  if (v == bkCustom) return;
  SetCaption(BitBtnCaption(v));
  SetModalResult(BitBtnModalResult(v));
  if (v == bkOK || v == bkYes) SetDefault(true);
  if (v == bkCancel || v == bkNo) SetCancel(true);
  Invalidate();
}

void TBitBtn::SetGlyph(TBitmap* v) {
  FGlyph->Assign(v);
  // Guesses the picture count by assuming square pictures: 64x16 gives 4. When the width is not a
  // multiple of the height, as in 40x16, the earlier count stays.
  if (FGlyph->Width() > 0 && FGlyph->Height() > 0 && FGlyph->Width() % FGlyph->Height() == 0)
    FNumGlyphs = std::clamp(FGlyph->Width() / FGlyph->Height(), 1, 4);
  Invalidate();
}

void TBitBtn::GlyphChanged(TObject*) { Invalidate(); }

void TBitBtn::SetNumGlyphs(int32_t v) {
  FNumGlyphs = std::clamp(v, 1, 4);
  Invalidate();
}
void TBitBtn::SetLayout(TButtonLayout v) {
  FLayout = v;
  Invalidate();
}
void TBitBtn::SetSpacing(int32_t v) {
  FSpacing = std::clamp(v, -1, MaxWindowCoord);
  Invalidate();
}
void TBitBtn::SetMargin(int32_t v) {
  // -1 is kept as the lowest value because CalcButtonLayout reads a negative margin as a request
  // to centre.
  FMargin = std::clamp(v, -1, MaxWindowCoord);
  Invalidate();
}

void TBitBtn::Click() {
  // A Close button closes its form instead of setting a modal result.
  if (FKind == bkClose) {
    if (TCustomForm* form = GetParentForm(this)) {
      form->Close();
      return;
    }
  }
  inherited::Click();
}

void TBitBtn::WMLButtonDblClk(TMessage& m) {
  // The second press of a quick double click is another press, not a double click.
  m.Msg = WM_LBUTTONDOWN;
  WMLButtonDown(m);
}

// The message is not passed on, because the style it carries would replace BS_OWNERDRAW and the
// CN_DRAWITEM painting would stop.
void TBitBtn::BMSetStyle(TMessage& m) {
  // The button stays owner-drawn; being the default only changes how it is drawn.
  m.Result = 0;
  Invalidate();
}

void TBitBtn::CMFocusChanged(TMessage& m) {
  // The default frame goes to the focused button.
  Invalidate();
  inherited::CMFocusChanged(m);
}

// Paints the whole button from the state flags in the DRAWITEMSTRUCT. FCanvas only borrows the
// device context, so it is attached at the start and must be detached before returning.
void TBitBtn::CNDrawItem(TMessage& m) {
  const auto& d = *reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam);
  bool pressed = (d.itemState & ODS_SELECTED) != 0;
  bool focused = (d.itemState & ODS_FOCUS) != 0;
  bool enabled = (d.itemState & ODS_DISABLED) == 0 && Enabled();
  FCanvas->SetHandle(d.hDC);
  RECT r = d.rcItem;
  bool isDefault = focused || Default();
  if (isDefault) {
    FCanvas->Brush()->SetColor(clWindowFrame);
    FCanvas->Brush()->SetStyle(bsSolid);
    FCanvas->FrameRect(r);
    // The frame takes the outermost pixel, so the push-button body shrinks to leave it visible.
    InflateRect(&r, -1, -1);
  }
  ::DrawFrameControl(d.hDC, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
  FCanvas->Font()->Assign(Font());
  FCanvas->Brush()->SetStyle(bsClear);
  // DrawFace calls GDI directly on the device context, so the font has to be selected there first
  // or the caption would be measured and drawn in another one.
  FCanvas->TextExtent("0");  // selects the font
  RECT face = r;
  InflateRect(&face, -2, -2);
  DrawFace(FCanvas, face, Caption(), FGlyph, FNumGlyphs, FLayout, FMargin, FSpacing,
           !enabled ? bsDisabled : pressed ? bsDown : bsUp, pressed);
  if (focused) {
    RECT fr = r;
    InflateRect(&fr, -4, -4);
    ::DrawFocusRect(d.hDC, &fr);
  }
  // The device context is valid only during this message; keeping the handle would leave the
  // canvas pointing at one it doesn't own.
  FCanvas->SetHandle(nullptr);
  m.Result = 1;
}

// ---- TSpeedButton ---------------------------------------------------------------------------------

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner), FGlyph(New<TBitmap>()) {
  FControlStyle = TControlStyle{csCaptureMouse, csDoubleClicks, csOpaque};
  FWidth = 23;
  FHeight = 22;
  FParentColor = true;
  FGlyph->OnChange = TNotifyEvent(this, &TSpeedButton::GlyphChanged);
}

TSpeedButton::~TSpeedButton() { FreeAndNil(FGlyph); }

void TSpeedButton::GlyphChanged(TObject*) { Invalidate(); }

void TSpeedButton::SetGlyph(TBitmap* v) {
  FGlyph->Assign(v);
  if (FGlyph->Width() > 0 && FGlyph->Height() > 0 && FGlyph->Width() % FGlyph->Height() == 0)
    FNumGlyphs = std::clamp(FGlyph->Width() / FGlyph->Height(), 1, 4);
  Invalidate();
}
void TSpeedButton::SetNumGlyphs(int32_t v) {
  FNumGlyphs = std::clamp(v, 1, 4);
  Invalidate();
}
void TSpeedButton::SetLayout(TButtonLayout v) {
  FLayout = v;
  Invalidate();
}
void TSpeedButton::SetSpacing(int32_t v) {
  FSpacing = std::clamp(v, -1, MaxWindowCoord);
  Invalidate();
}
void TSpeedButton::SetMargin(int32_t v) {
  FMargin = std::clamp(v, -1, MaxWindowCoord);
  Invalidate();
}
void TSpeedButton::SetFlat(bool v) {
  FFlat = v;
  Invalidate();
}

void TSpeedButton::SetGroupIndex(int32_t v) {
  FGroupIndex = v;
  // An ungrouped button cannot stay down. The field is written directly because SetDown refuses to
  // raise a down button when AllowAllUp is off.
  if (v == 0) FDown = false;
  UpdateExclusive();
}

void TSpeedButton::SetAllowAllUp(bool v) {
  FAllowAllUp = v;
  // The setting belongs to the whole group.
  if (FParent && FGroupIndex != 0)
    for (int32_t i = 0; i < FParent->ControlCount(); ++i)
      if (auto* b = dynamic_cast<TSpeedButton*>(FParent->Controls(i)); b && b->FGroupIndex == FGroupIndex)
        b->FAllowAllUp = v;
}

// Latches or releases a grouped button. When B goes down while A is down, B sets its own flag
// first and UpdateExclusive then raises A.
void TSpeedButton::SetDown(bool v) {
  if (FGroupIndex == 0) v = false;
  if (v == FDown) return;
  // The down button of a group comes up only by another going down, unless all may be up.
  if (FDown && !FAllowAllUp) return;
  FDown = v;
  Invalidate();
  if (v) UpdateExclusive();
}

// The calling button wins: each other down button of its group comes up. It writes FDown directly,
// since SetDown on those buttons would refuse to release them without AllowAllUp.
void TSpeedButton::UpdateExclusive() {
  if (!FDown || FGroupIndex == 0 || !FParent) return;
  for (int32_t i = 0; i < FParent->ControlCount(); ++i)
    if (auto* b = dynamic_cast<TSpeedButton*>(FParent->Controls(i));
        b && b != this && b->FGroupIndex == FGroupIndex && b->FDown) {
      b->FDown = false;
      b->Invalidate();
    }
}

void TSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  inherited::MouseDown(button, shift, x, y);
  if (button == mbLeft && Enabled()) {
    FDragging = true;
    FPressed = true;
    Invalidate();
  }
}

// While the left button is held, leaving the bounds draws the button released and coming back
// draws it pressed again. It repaints only when that changes.
void TSpeedButton::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  inherited::MouseMove(shift, x, y);
  if (!FDragging) return;
  bool inside = x >= 0 && x < Width() && y >= 0 && y < Height();
  if (inside != FPressed) {
    FPressed = inside;
    Invalidate();
  }
}

// Finishes a press; a release outside the bounds cancels it, with no latch change and no click.
void TSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  inherited::MouseUp(button, shift, x, y);
  if (!FDragging || button != mbLeft) return;
  FDragging = false;
  FPressed = false;
  bool inside = x >= 0 && x < Width() && y >= 0 && y < Height();
  // Clicking the down button of a group without AllowAllUp asks for false, which SetDown refuses,
  // so it stays down but still clicks.
  if (inside && FGroupIndex != 0) SetDown(!FDown);
  Invalidate();
  // Click comes last so that its handler sees the new Down value and the drag already ended.
  if (inside) Click();
}

void TSpeedButton::CMMouseEnter(TMessage& m) {
  inherited::CMMouseEnter(m);
  // Only the flat look depends on the mouse being over the button, so a framed one needs no
  // repaint.
  if (FFlat && Enabled()) Invalidate();
}

void TSpeedButton::CMMouseLeave(TMessage& m) {
  inherited::CMMouseLeave(m);
  if (FFlat && Enabled()) Invalidate();
}

void TSpeedButton::CMTextChanged(TMessage&) { Invalidate(); }

// The caption's accelerator acts like a full mouse click: latch first, then Click. Result is set
// to 1 only when the key was taken.
void TSpeedButton::CMDialogChar(TMessage& m) {
  if (IsAccel(static_cast<char32_t>(m.WParam), Caption()) && Enabled() && Visible() && FParent && FParent->Showing()) {
    if (FGroupIndex != 0) SetDown(!FDown);
    Click();
    m.Result = 1;
  }
}

// Paints in layers: background, frame or edge, then the face. The background fill comes first
// because a flat button at rest draws no frame over it.
void TSpeedButton::Paint() {
  RECT r = ClientRect();
  // A latched button and one being pressed share the sunken frame and the shifted face; only the
  // picture chosen below tells them apart.
  bool down = FDown || FPressed;
  FCanvas->Brush()->SetColor(Color());
  FCanvas->Brush()->SetStyle(bsSolid);
  FCanvas->FillRect(r);
  if (!FFlat) {
    RECT f = r;
    ::DrawFrameControl(FCanvas->Handle(), &f, DFC_BUTTON, DFCS_BUTTONPUSH | (down ? DFCS_PUSHED : 0));
  } else if (down || (FMouseInControl && Enabled())) {
    // A flat button shows a thin raised or sunken edge only when hot or down.
    RECT f = r;
    ::DrawEdge(FCanvas->Handle(), &f, down ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
  }
  FCanvas->Font()->Assign(Font());
  FCanvas->Brush()->SetStyle(bsClear);
  FCanvas->TextExtent("0");
  RECT face = r;
  InflateRect(&face, -2, -2);
  // Disabled outranks the rest, and a press outranks the latch. A latched button with a
  // three-picture strip has bsExclusive (3), so DrawFace shows the up picture, still shifted by
  // one pixel.
  TButtonState state = !Enabled() ? bsDisabled : FPressed ? bsDown : FDown ? bsExclusive : bsUp;
  DrawFace(FCanvas, face, Caption(), FGlyph, FNumGlyphs, FLayout, FMargin, FSpacing, state, down);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TBitBtn)
RTL_DEFINE_CLASS(TSpeedButton)

/*
 * Draws and drives an owner-drawn push button with a glyph, per-state face colours and an optional
 * drop-down menu. Each paint request reaches CNDrawItem, which reduces the press, hover, focus and
 * menu flags to one TcxButtonState; that state picks the face colour from TcxButtonColors and the
 * picture and caption style in TcxButtonGlyph. Mouse, key and focus handlers mostly change those
 * flags and ask for a repaint. The menu runs on posted messages: DropDown posts
 * CM_DROPDOWNPOPUPMENU, whose handler shows the menu and then posts CM_CLOSEUPPOPUPMENU to clear
 * the flags. The helper objects exist only from AfterConstruction on.
 */
#include "ui/editors/cxButtons.h"

#include <algorithm>

#include "forms/Forms.h"
#include "rtl/ScopeExit.h"
#include "rtl/TypInfo.h"
#include "ui/base/dxThemeManager.h"
#include "ui/base/dxUxTheme.h"
#include "winapi/WinCtrls.h"
#include "winapi/WinGdi.h"
#include "winapi/WinText.h"

RTL_PUBLISHED(TcxButtonColors) {
  // Never stored: storing a colour sets it.
  prop("AssignedColors", &TcxButtonColors::AssignedColors, &TcxButtonColors::SetAssignedColors).Stored(false);
  prop("Default", &TcxButtonColors::Default, &TcxButtonColors::SetDefault)
      .Stored(&TcxButtonColors::IsDefaultStored);
  prop("Normal", &TcxButtonColors::Normal, &TcxButtonColors::SetNormal)
      .Stored(&TcxButtonColors::IsNormalStored);
  prop("Hot", &TcxButtonColors::Hot, &TcxButtonColors::SetHot)
      .Stored(&TcxButtonColors::IsHotStored);
  prop("Pressed", &TcxButtonColors::Pressed, &TcxButtonColors::SetPressed)
      .Stored(&TcxButtonColors::IsPressedStored);
  prop("Disabled", &TcxButtonColors::Disabled, &TcxButtonColors::SetDisabled)
      .Stored(&TcxButtonColors::IsDisabledStored);
}

RTL_PUBLISHED(TcxCustomButton) {
  prop("PopupMenu", &TcxCustomButton::PopupMenu, &TcxCustomButton::SetPopupMenu);
}

RTL_PUBLISHED(TcxButton) {
  prop("Colors", &TcxButton::Colors, &TcxButton::SetColors);
  prop("DropDownMenu", &TcxButton::DropDownMenu, &TcxButton::SetDropDownMenu);
  prop("Glyph", &TcxButton::Glyph, &TcxButton::SetGlyph);
  // Default only names the value that is left out when the property is stored; it sets nothing. It
  // has to match the field's initial value, or a button holding the default would load with
  // another one.
  prop("Kind", &TcxButton::Kind, &TcxButton::SetKind).Default(cxbkStandard);
  prop("Layout", &TcxButton::Layout, &TcxButton::SetLayout).Default(blGlyphLeft);
  prop("LookAndFeel", &TcxButton::LookAndFeel, &TcxButton::SetLookAndFeel);
  prop("Margin", &TcxButton::Margin, &TcxButton::SetMargin).Default(-1);
  prop("NumGlyphs", &TcxButton::NumGlyphs, &TcxButton::SetNumGlyphs).Default(1);
  prop("PopupAlignment", &TcxButton::PopupAlignment, &TcxButton::SetPopupAlignment).Default(paLeft);
  prop("Spacing", &TcxButton::Spacing, &TcxButton::SetSpacing).Default(4);
  prop("UseSystemPaint", &TcxButton::UseSystemPaint, &TcxButton::SetUseSystemPaint).Default(false);
  prop("BiDiMode", &TcxButton::BiDiMode, &TcxButton::SetBiDiMode).Stored(&TcxButton::IsBiDiModeStored);
  prop("ParentBiDiMode", &TcxButton::ParentBiDiMode, &TcxButton::SetParentBiDiMode).Default(true);
  event("OnDropDownMenuPopup", &TcxButton::OnDropDownMenuPopup, &TcxButton::OnDropDownMenuPopup);
  event("OnGetDrawParams", &TcxButton::OnGetDrawParams, &TcxButton::OnGetDrawParams);
}

RTL_MESSAGE(TcxCustomButton, CN_DRAWITEM, CNDrawItem);
RTL_MESSAGE(TcxCustomButton, CN_MEASUREITEM, CNMeasureItem);
RTL_MESSAGE(TcxCustomButton, WM_ERASEBKGND, WMEraseBkgnd);
RTL_MESSAGE(TcxCustomButton, WM_LBUTTONDOWN, WMLButtonDown);
RTL_MESSAGE(TcxCustomButton, WM_LBUTTONUP, WMLButtonUp);
RTL_MESSAGE(TcxCustomButton, WM_LBUTTONDBLCLK, WMLButtonDblClk);
RTL_MESSAGE(TcxCustomButton, WM_CAPTURECHANGED, WMCaptureChanged);
RTL_MESSAGE(TcxCustomButton, WM_CONTEXTMENU, WMContextMenu);
RTL_MESSAGE(TcxCustomButton, CM_MOUSEENTER, CMMouseEnter);
RTL_MESSAGE(TcxCustomButton, CM_MOUSELEAVE, CMMouseLeave);
RTL_MESSAGE(TcxCustomButton, CM_ENABLEDCHANGED, CMEnabledChanged);
RTL_MESSAGE(TcxCustomButton, CM_FONTCHANGED, CMFontChanged);
RTL_MESSAGE(TcxCustomButton, CM_FOCUSCHANGED, CMFocusChanged);
RTL_MESSAGE(TcxCustomButton, CM_DIALOGKEY, CMDialogKey);
RTL_MESSAGE(TcxCustomButton, BM_SETSTYLE, BMSetStyle);
RTL_MESSAGE(TcxCustomButton, CN_KEYDOWN, CNKeyDown);
// Alt combinations and F10 arrive as system keys, so both key messages go through the same
// popup-menu shortcut test.
RTL_MESSAGE(TcxCustomButton, CN_SYSKEYDOWN, CNKeyDown);
RTL_MESSAGE(TcxCustomButton, CM_DROPDOWNPOPUPMENU, CMDropDownPopupMenu);
RTL_MESSAGE(TcxCustomButton, CM_CLOSEUPPOPUPMENU, CMCloseUpPopupMenu);

// ---- TcxButtonColors -------------------------------------------------------------------------------------

void TcxButtonColors::Changed() {
  // Colours without a button are plain storage and have nothing to repaint.
  if (FButton) FButton->Invalidate();
}

void TcxButtonColors::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TcxButtonColors*>(Source)) {
    // Copies the fields directly instead of calling SetColor, so the button is invalidated once
    // and the set of assigned states is taken over exactly as it is.
    for (int i = 0; i < 5; ++i) FColors[i] = s->FColors[i];
    FAssignedColors = s->FAssignedColors;
    Changed();
    return;
  }
  inherited::Assign(Source);
}

// Keeps FColors and FAssignedColors in step. Both clNone and clDefault mean "not assigned":
// setting Hot to clRed stores it and puts Hot in the set, setting Hot to clNone afterwards stores
// clDefault and takes Hot out again.
void TcxButtonColors::SetColor(TcxButtonState AState, TColor Value) {
  if (Value == clNone || Value == clDefault) {
    FColors[AState] = clDefault;
    FAssignedColors.Exclude(AState);
  } else if (FColors[AState] != Value) {
    FColors[AState] = Value;
    FAssignedColors.Include(AState);
  }
  Changed();
}

// Works at design time only, and can only take colours away. With {Hot} assigned, an empty set
// resets Hot to clDefault; asking for {Hot, Normal} while Normal is still clDefault drops Normal
// from the request, because a state without a colour may not count as assigned.
void TcxButtonColors::SetAssignedColors(TcxButtonAssignedColors Value) {
  if (!FButton || !FButton->ComponentState().Contains(csDesigning) || Value == FAssignedColors) return;
  for (int i = 0; i < 5; ++i) {
    auto s = static_cast<TcxButtonState>(i);
    if (FAssignedColors.Contains(s) && !Value.Contains(s)) FColors[i] = clDefault;
    if (!FAssignedColors.Contains(s) && Value.Contains(s) && FColors[i] == clDefault) Value.Exclude(s);
  }
  FAssignedColors = Value;
  Changed();
}

// ---- TcxButtonGlyph --------------------------------------------------------------------------------------

TcxButtonGlyph::TcxButtonGlyph() : FOriginal(New<TBitmap>()) {
  // Edits made straight to the bitmap also have to drop the cached state images, so they are
  // caught here and not just in SetGlyph.
  FOriginal->OnChange = TNotifyEvent(this, &TcxButtonGlyph::GlyphChanged);
}

// Invalidate frees the cached images, which this object owns.
TcxButtonGlyph::~TcxButtonGlyph() {
  Invalidate();
  FreeAndNil(FOriginal);
}

void TcxButtonGlyph::GlyphChanged(TObject*) {
  Invalidate();
  if (OnChange) OnChange(this);
}

// Empties the cache that CreateButtonGlyph fills on demand. Anything that changes the source
// picture or the number of pictures must come through here, since a filled slot is returned
// without another check.
void TcxButtonGlyph::Invalidate() {
  for (int i = 0; i < 4; ++i) {
    FreeAndNil(FImages[i]);
    FMaskColors[i] = clDefault;
  }
}

void TcxButtonGlyph::SetGlyph(TBitmap* Value) {
  Invalidate();
  if (Value)
    FOriginal->Assign(Value);
  else
    FOriginal->SetSize(0, 0);
  // Guesses the number of pictures by taking them as square: 64x16 gives 4, while 80x16 would give
  // 5 and so counts as one picture. When the width is no multiple of the height, as with 40x16,
  // the earlier count stays. The height test also keeps the division away from zero.
  if (Value && Value->Height() > 0 && Value->Width() % Value->Height() == 0) {
    int32_t n = Value->Width() / Value->Height();
    FNumGlyphs = n > 4 ? 1 : std::max(n, 1);
  }
}

void TcxButtonGlyph::SetNumGlyphs(int32_t Value) {
  // Zero is ignored; other values are clamped, so 9 gives 4 and -1 gives 1. GlyphSize divides by
  // the count, which therefore must never be zero.
  if (Value == 0 || Value == FNumGlyphs) return;
  Invalidate();
  FNumGlyphs = std::clamp(Value, 1, 4);
  if (OnChange) OnChange(this);
}

SIZE TcxButtonGlyph::GlyphSize() const {
  if (!HasImage()) return SIZE{0, 0};
  // Integer division: a strip 50 pixels wide with 3 pictures gives 16 each, and its last two
  // columns are never drawn.
  return SIZE{FOriginal->Width() / FNumGlyphs, FOriginal->Height()};
}

// Places glyph and caption as one group in the client rectangle. Positions are worked out from a
// zero origin and shifted at the end. A margin of -1 centres the group, and a spacing of -1 shares
// out the free room.
TcxButtonGlyphLayout TcxButtonGlyph::CalcLayout(TcxCanvas* ACanvas, const RECT& AClient, POINT AOffset,
                                                const String& ACaption, TButtonLayout ALayout, int32_t AMargin,
                                                int32_t ASpacing, uint32_t ABiDiFlags, bool AWordWrap) {
  // A right-to-left reading mirrors the glyph's side.
  if (ABiDiFlags & DT_RIGHT) {
    if (ALayout == blGlyphLeft)
      ALayout = blGlyphRight;
    else if (ALayout == blGlyphRight)
      ALayout = blGlyphLeft;
  }
  const int32_t cw = AClient.right - AClient.left, ch = AClient.bottom - AClient.top;
  SIZE text{0, 0};
  if (!ACaption.empty()) {
    RECT calc{0, 0, cw, 0};
    // DT_CALCRECT measures without drawing. With DT_WORDBREAK, cw is the width at which lines
    // break and the height grows with them; without it the rectangle takes the width of the text.
    UINT flags = DT_CALCRECT | ABiDiFlags | (WordWrapApplies(AWordWrap) ? DT_WORDBREAK : 0);
    ::DrawText(ACanvas->Handle(), ACaption.c_str(), -1, &calc, flags);
    text = SIZE{calc.right - calc.left, calc.bottom - calc.top};
  }
  const SIZE glyph = GlyphSize();
  POINT g{0, 0}, t{0, 0};
  // The glyph's side decides the main axis, along which margin and spacing apply. Across it, glyph
  // and text are each centred on their own.
  const bool horizontal = ALayout == blGlyphLeft || ALayout == blGlyphRight;
  if (horizontal) {
    g.y = (ch - glyph.cy) / 2;
    // The extra -1 moves the text up where the rounding falls that way: a height of 25 with text
    // 13 high gives 5 instead of 6.
    t.y = (ch - text.cy - 1) / 2;
  } else {
    g.x = (cw - glyph.cx) / 2;
    t.x = (cw - text.cx) / 2;
  }
  // With only one of the two present there is nothing to space. This also cancels an automatic
  // spacing of -1, so a lone 16-pixel glyph in 100 pixels gets a margin of 42 and sits in the
  // middle, not at a third of the room.
  if (text.cx == 0 || glyph.cx == 0) ASpacing = 0;
  const int32_t room = horizontal ? cw : ch;
  const int32_t glyphExtent = horizontal ? glyph.cx : glyph.cy;
  const int32_t textExtent = horizontal ? text.cx : text.cy;
  if (AMargin == -1) {
    if (ASpacing == -1) {
      // Both automatic: equal gaps before, between and after. Room 100, glyph 16 and text 40 leave
      // 44, so margin and spacing are 14 each and the rounding remainder falls at the far end.
      AMargin = (room - (glyphExtent + textExtent)) / 3;
      ASpacing = AMargin;
    } else {
      // Centres the group: room 100, glyph 16, spacing 4 and text 40 give a margin of 20, which
      // puts a left glyph at 20 and its text at 40.
      AMargin = (room - (glyphExtent + ASpacing + textExtent)) / 2;
    }
  } else if (ASpacing == -1) {
    // The margin is fixed, so the text is centred in what remains beyond the glyph: room 100,
    // margin 10, glyph 16 and text 40 give a spacing of 17, with 17 left after the text.
    ASpacing = ((room - (AMargin + glyphExtent)) - textExtent) / 2;
  }
  switch (ALayout) {
    case blGlyphLeft:
      g.x = AMargin;
      t.x = g.x + glyph.cx + ASpacing;
      break;
    case blGlyphRight:
      // For right and bottom glyphs the margin counts from the far edge and the text is placed
      // back from the glyph. Width 100, margin 20, glyph 16, spacing 4 and text 40 put the glyph
      // at 64 and the text at 20.
      g.x = cw - AMargin - glyph.cx;
      t.x = g.x - ASpacing - text.cx;
      break;
    case blGlyphTop:
      g.y = AMargin;
      t.y = g.y + glyph.cy + ASpacing;
      break;
    case blGlyphBottom:
      g.y = ch - AMargin - glyph.cy;
      t.y = g.y - ASpacing - text.cy;
      break;
  }
  TcxButtonGlyphLayout r;
  // AOffset is added to both parts, so a pressed button moves picture and caption together.
  r.GlyphPos = POINT{g.x + AClient.left + AOffset.x, g.y + AClient.top + AOffset.y};
  r.TextBounds = RECT{0, 0, text.cx, text.cy};
  OffsetRect(&r.TextBounds, t.x + AClient.left + AOffset.x, t.y + AClient.top + AOffset.y);
  return r;
}

// One CalcLayout serves both drawing steps, which keeps glyph and caption consistent, and its
// result is handed back to the caller.
TcxButtonGlyphLayout TcxButtonGlyph::Draw(TcxCanvas* ACanvas, const RECT& AClient, POINT AOffset,
                                          const String& ACaption, TButtonLayout ALayout, int32_t AMargin,
                                          int32_t ASpacing, TcxButtonState AState, uint32_t ABiDiFlags,
                                          bool ATransparent, bool AWordWrap) {
  TcxButtonGlyphLayout r =
      CalcLayout(ACanvas, AClient, AOffset, ACaption, ALayout, AMargin, ASpacing, ABiDiFlags, AWordWrap);
  DrawGlyph(ACanvas, r.GlyphPos, AState, ATransparent);
  DrawCaption(ACanvas, ACaption, r.TextBounds, AState, ABiDiFlags, AWordWrap);
  return r;
}

namespace {

// Resolves system colours and swaps the byte order: a COLORREF holds red in its lowest byte,
// whereas the scan lines used here hold 0xRRGGBB. Plain red, 0x0000FF as a COLORREF, becomes
// 0xFF0000.
uint32_t Rgb32(TColor c) {
  COLORREF v = ColorToRGB(c);
  return (uint32_t(GetRValue(v)) << 16) | (uint32_t(GetGValue(v)) << 8) | GetBValue(v);
}

}  // namespace

// Returns the cache slot of the picture for a state, building it on first use, or -1 when there is
// no picture. Normal, hot and default share slot 0; pressed has a slot of its own only when the
// strip holds at least three pictures.
int32_t TcxButtonGlyph::CreateButtonGlyph(TcxButtonState AState) {
  int32_t index = 0;  // up
  if (AState == cxbsDisabled)
    index = 1;
  else if (AState == cxbsPressed)
    index = FNumGlyphs < 3 ? 0 : 2;
  if (FImages[index]) return index;
  if (!HasImage()) return -1;
  const SIZE size = GlyphSize();
  // Held by a plain pointer until it is stored in FImages below; from then on the cache owns it
  // and Invalidate frees it.
  TBitmap* image = New<TBitmap>();
  image->SetSize(size.cx, size.cy);
  image->Canvas()->Brush()->SetColor(clBtnFace);
  image->Canvas()->FillRect(RECT{0, 0, size.cx, size.cy});
  // A strip without a picture for this slot falls back to the first one. In a 48x16 strip of
  // three, slot 2 reads columns 32 to 47.
  const int32_t source = FNumGlyphs > index ? index : 0;
  const RECT src{source * size.cx, 0, (source + 1) * size.cx, size.cy};
  const RECT dst{0, 0, size.cx, size.cy};
  // The scan-line comparisons below are made in 0xRRGGBB form, so every reference colour is
  // converted once up front and each pixel is masked to its lower 24 bits.
  const uint32_t transparent = Rgb32(FOriginal->TransparentColor());
  const uint32_t face = Rgb32(clBtnFace), light = Rgb32(clBtnHighlight), shadow = Rgb32(clBtnShadow);
  if (index == 1 && FNumGlyphs < 2) {
    // Embossed from the picture's ink: every pixel that is neither the transparent colour nor white is ink,
    // drawn in the highlight colour one pixel down-right and then in the shadow colour in place.
    std::vector<uint8_t> ink(static_cast<size_t>(size.cx * size.cy));
    for (int32_t y = 0; y < size.cy; ++y) {
      const uint32_t* row = FOriginal->ScanLine(y);
      for (int32_t x = 0; x < size.cx; ++x) {
        uint32_t p = row[src.left + x] & 0xFFFFFF;
        ink[static_cast<size_t>(y * size.cx + x)] = p != transparent && p != 0xFFFFFF;
      }
    }
    for (int32_t y = 0; y < size.cy; ++y) {
      uint32_t* row = image->ScanLine(y);
      for (int32_t x = 0; x < size.cx; ++x) row[x] = face;
    }
    // The highlight goes first so that the shadow covers it wherever ink pixels adjoin; in the
    // other order the highlight would eat into the shape.
    for (int32_t pass = 0; pass < 2; ++pass) {
      const int32_t d = pass == 0 ? 1 : 0;
      const uint32_t colour = pass == 0 ? light : shadow;
      // The y + d and x + d limits drop the highlight that would fall beyond the last row or
      // column.
      for (int32_t y = 0; y + d < size.cy; ++y) {
        uint32_t* row = image->ScanLine(y + d);
        for (int32_t x = 0; x + d < size.cx; ++x)
          if (ink[static_cast<size_t>(y * size.cx + x)]) row[x + d] = colour;
      }
    }
    image->Modified();
    // The background was filled with the face colour, so masking that colour out leaves only the
    // embossed shape.
    FMaskColors[index] = clBtnFace;
  } else if (index == 1) {
    // A disabled picture of the strip is recoloured to the current system colours.
    image->Canvas()->CopyRect(dst, FOriginal->Canvas(), src);
    for (int32_t y = 0; y < size.cy; ++y) {
      uint32_t* row = image->ScanLine(y);
      for (int32_t x = 0; x < size.cx; ++x) {
        uint32_t p = row[x] & 0xFFFFFF;
        if (p == 0xFFFFFF)
          row[x] = light;
        else if (p == 0x808080)
          row[x] = shadow;
        else if (p == transparent)
          row[x] = face;
      }
    }
    image->Modified();
    FMaskColors[index] = clBtnFace;
  } else {
    image->Canvas()->CopyRect(dst, FOriginal->Canvas(), src);
    // A fixed transparent colour is used as given; otherwise clDefault leaves the choice to
    // DrawGlyph.
    FMaskColors[index] = FOriginal->TransparentMode() == tmFixed ? FTransparentColor : clDefault;
  }
  FImages[index] = image;
  return index;
}

void TcxButtonGlyph::DrawGlyph(TcxCanvas* ACanvas, POINT APos, TcxButtonState AState, bool ATransparent) {
  (void)ATransparent;
  const int32_t index = CreateButtonGlyph(AState);
  if (index < 0) return;
  // Borrowed from the cache, so it must not be freed here.
  TBitmap* image = FImages[index];
  // clDefault masks with the picture's bottom-left pixel, as an image list does.
  TColor mask = FMaskColors[index];
  // The mask is brought to 0xRRGGBB whichever way it was chosen, then turned back into a COLORREF
  // for TransparentBlt.
  uint32_t maskRgb = mask == clDefault ? (image->ScanLine(image->Height() - 1)[0] & 0xFFFFFF) : Rgb32(mask);
  ::TransparentBlt(ACanvas->Handle(), APos.x, APos.y, image->Width(), image->Height(), image->Canvas()->Handle(), 0,
                   0, image->Width(), image->Height(),
                   RGB((maskRgb >> 16) & 0xFF, (maskRgb >> 8) & 0xFF, maskRgb & 0xFF));
}

// ABiDiFlags and the word-wrap flag must be the same as those CalcLayout measured with, or the
// lines would break differently from the bounds they are drawn in.
void TcxButtonGlyph::DrawCaption(TcxCanvas* ACanvas, const String& ACaption, RECT ATextBounds, TcxButtonState AState,
                                 uint32_t ABiDiFlags, bool AWordWrap) {
  if (ACaption.empty()) return;
  TBrushStyle saved = ACanvas->Brush()->Style();
  ACanvas->Brush()->SetStyle(bsClear);
  HDC dc = ACanvas->Handle();
  UINT flags = DT_CENTER | DT_VCENTER | ABiDiFlags | (WordWrapApplies(AWordWrap) ? DT_WORDBREAK : 0);
  ::SetBkMode(dc, TRANSPARENT);
  // Disabled text looks engraved: a highlight copy one pixel down and right, then the text in the
  // font's colour over it. The offset is applied to a copy of the rectangle, so the text itself
  // stays in place.
  if (AState == cxbsDisabled) {
    RECT shadow = ATextBounds;
    OffsetRect(&shadow, 1, 1);
    ::SetTextColor(dc, ColorToRGB(clBtnHighlight));
    ::DrawText(dc, ACaption.c_str(), -1, &shadow, flags);
  }
  ::SetTextColor(dc, ColorToRGB(ACanvas->Font()->Color()));
  ::DrawText(dc, ACaption.c_str(), -1, &ATextBounds, flags);
  ACanvas->Brush()->SetStyle(saved);
}

// ---- TcxCustomButton -------------------------------------------------------------------------------------

TcxCustomButton::TcxCustomButton(TComponent* AOwner) : TButton(AOwner) {}

void TcxCustomButton::AfterConstruction() {
  inherited::AfterConstruction();
  // The cast is unchecked, so GetGlyphClass has to return TcxButtonGlyph or a class derived from
  // it.
  FGlyph = static_cast<TcxButtonGlyph*>(GetGlyphClass()->Create(nullptr));
  FGlyph->OnChange = TNotifyEvent(this, &TcxCustomButton::GlyphChanged);
  FColors = New<TcxButtonColors>(this);
  FControlCanvas = New<TControlCanvas>();
  FControlCanvas->SetControl(this);
  // Wraps the control canvas, which therefore has to be created before it and freed after it.
  FCanvas = New<TcxCanvas>(FControlCanvas);
  FLookAndFeel = New<TcxLookAndFeel>(this);
  FLookAndFeel->OnChanged = TcxLookAndFeelChangedEvent(this, &TcxCustomButton::LookAndFeelChanged);
  SetDoubleBuffered(true);
  TControlStyle style = ControlStyle();
  // csOpaque says that the button covers its whole area itself, in line with WMEraseBkgnd, which
  // skips the erasing for most painters.
  style.Include(csOpaque);
  style.Include(csReflector);
  SetControlStyle(style);
}

// StartMouseTracking was given a pointer to this button, so tracking ends while the object is
// still whole. The destructor repeats the call before it frees the helpers.
void TcxCustomButton::BeforeDestruction() {
  StopMouseTracking(this);
  inherited::BeforeDestruction();
}

TcxCustomButton::~TcxCustomButton() {
  StopMouseTracking(this);
  FreeAndNil(FLookAndFeel);
  FreeAndNil(FColors);
  FreeAndNil(FGlyph);
  FreeAndNil(FCanvas);
  FreeAndNil(FControlCanvas);
}

// obj may be null when only the answer matters; on a miss *obj is set to null as well.
int32_t TcxCustomButton::QueryInterface(const TGUID& iid, void** obj) {
  void* found = InterfaceByIID(iid);
  if (obj) *obj = found;
  return found ? RTL_S_OK : RTL_E_NOINTERFACE;
}

void TcxCustomButton::LookAndFeelChanged(TcxLookAndFeel*, TcxLookAndFeelValues) { RecreateWnd(); }
void TcxCustomButton::GlyphChanged(TObject*) { Invalidate(); }

// The button code asks here for its painter instead of going to FLookAndFeel, because the Office
// 11 style is replaced: by the XP painter where button themes are available, otherwise by the
// standard one.
TcxCustomLookAndFeelPainterClass TcxCustomButton::GetPainterClass() const {
  TcxCustomLookAndFeelPainterClass painter = FLookAndFeel->GetPainterClass();
  if (painter->PainterStyle() == psOffice11) {
    if (IsThemeTypeAvailable(totButton)) return TcxWinXPLookAndFeelPainter::Instance();
    return TcxStandardLookAndFeelPainter::Instance();
  }
  return painter;
}

void TcxCustomButton::SetDropDownMenu(TPopupMenu* Value) {
  if (FDropDownMenu == Value) return;
  if (FDropDownMenu) FDropDownMenu->RemoveFreeNotification(this);
  FDropDownMenu = Value;
  // The free notification is what brings the menu's destruction to Notification, which clears the
  // pointer.
  if (Value) Value->FreeNotification(this);
}

void TcxCustomButton::SetPopupMenu(TComponent* Value) {
  // Anything that is neither a TPopupMenu nor offers IcxPopupMenuSupport is treated as null, and
  // so clears the current menu.
  if (Value && !dynamic_cast<TPopupMenu*>(Value) && !dynamic_cast<IcxPopupMenuSupport*>(Value)) Value = nullptr;
  if (FPopupMenu == Value) return;
  if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
  FPopupMenu = Value;
  if (Value) Value->FreeNotification(this);
}

void TcxCustomButton::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // Two separate tests, because the same menu may be set as both drop-down and popup menu.
  if (AComponent == FDropDownMenu) FDropDownMenu = nullptr;
  if (AComponent == FPopupMenu) FPopupMenu = nullptr;
}

void TcxCustomButton::SetGlyph(TBitmap* Value) {
  FGlyph->SetGlyph(Value);
  Invalidate();
}

void TcxCustomButton::SetNumGlyphs(int32_t Value) {
  // Capped before the comparison, so that asking for 9 while 4 is set returns without a repaint.
  Value = std::min(Value, 4);
  if (Value == FGlyph->NumGlyphs()) return;
  FGlyph->SetNumGlyphs(Value);
  Invalidate();
}

void TcxCustomButton::SetKind(TcxButtonKind Value) {
  if (FKind == Value) return;
  FKind = Value;
  RecreateWnd();
}

void TcxCustomButton::SetLayout(TButtonLayout Value) {
  if (FLayout == Value) return;
  FLayout = Value;
  Invalidate();
}

void TcxCustomButton::SetMargin(int32_t Value) {
  // -1 is the lowest value with a meaning, the centred layout; smaller ones are ignored.
  if (Value < -1 || FMargin == Value) return;
  FMargin = Value;
  Invalidate();
}

void TcxCustomButton::SetSpacing(int32_t Value) {
  if (FSpacing == Value) return;
  FSpacing = Value;
  Invalidate();
}

void TcxCustomButton::SetWordWrap(bool Value) {
  if (FWordWrap == Value) return;
  FWordWrap = Value;
  Invalidate();
}

void TcxCustomButton::CreateParams(TCreateParams& params) {
  inherited::CreateParams(params);
  // The button types are values sharing the same low bits, not separate flags, so the old type is
  // cleared before BS_OWNERDRAW goes in. This style is what makes Windows send the draw requests
  // CNDrawItem answers.
  if (!GetFlag56()) params.Style = (params.Style & ~BS_TYPEMASK) | BS_OWNERDRAW;
}

void TcxCustomButton::CreateHandle() {
  inherited::CreateHandle();
  // Builds the picture for the current state ahead of the first paint.
  FGlyph->CreateButtonGlyph(Enabled() ? cxbsNormal : cxbsDisabled);
}

void TcxCustomButton::DestroyWindowHandle() {
  // A closing notice still queued must not be lost with the window: it is delivered at once.
  MSG msg;
  // Without this, FMenuVisible and FLockDown would stay set, and a recreated window would go on
  // showing a pressed button.
  if (HandleAllocated() && ::PeekMessage(&msg, Handle(), CM_CLOSEUPPOPUPMENU, CM_CLOSEUPPOPUPMENU, PM_REMOVE))
    ::SendMessage(Handle(), msg.message, msg.wParam, msg.lParam);
  inherited::DestroyWindowHandle();
}

// FIsFocused means "carries the default style", which also holds for the form's default button
// without the focus. That is why CMDialogKey tests Focused() as well.
void TcxCustomButton::SetButtonStyle(bool ADefault) {
  if (ADefault == FIsFocused) return;
  FIsFocused = ADefault;
  Refresh();
}

RECT TcxCustomButton::ArrowRect() {
  RECT r = ClientRect();
  return RECT{r.right - cxDropDownButtonWidth, r.top, r.right, r.bottom};
}

// Updates the press and default flags, picks the state, then paints face, glyph with caption,
// arrow part and focus rectangle in that order. The flags are taken over even when GetFlag56 ends
// the method before any painting.
void TcxCustomButton::CNDrawItem(TMessage& m) {
  if (ComponentState().Contains(csDestroying)) return;
  const auto& d = *reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam);
  // The DC belongs to this one message. The guard takes it off the canvas on every way out,
  // including the early return.
  FControlCanvas->SetHandle(d.hDC);
  struct Release {
    TControlCanvas* c;
    ~Release() { c->SetHandle(nullptr); }
  } release{FControlCanvas};
  // While FLockDown is set, the system's selected state is ignored, so a press on the arrow or an
  // opening menu does not count as a press of the main part.
  if (!FLockDown) FIsPressed = (d.itemState & ODS_SELECTED) != 0;
  FIsDefault = (d.itemState & ODS_FOCUS) != 0 || (Default() && IsDesigning());
  m.Result = 1;
  if (GetFlag56()) return;

  TcxCustomLookAndFeelPainterClass painter = GetPainterClass();
  const bool native = painter->PainterStyle() == psNative;
  RECT r = ClientRect();
  if (native) {
    HTHEME theme = OpenTheme(totButton);
    // Themed faces can leave parts uncovered, so the parent's background has to lie beneath them
    // first.
    if (theme && ::IsThemeBackgroundPartiallyTransparent(theme, 1, 1)) DrawThemeParentBackground(Handle(), d.hDC, r);
  }
  RECT arrow{};
  if (FKind == cxbkDropDown) {
    // Here the pressed look follows the menu, not the mouse button.
    FIsPressed = FMenuVisible;
  } else if (FKind == cxbkDropDownButton) {
    arrow = ArrowRect();
    // The main face runs two pixels under the arrow part, which is painted later and covers the
    // overlap.
    r.right = arrow.left + 2;
    if (FLockDown) FIsPressed = false;
  }
  // The order of the tests is the priority: disabled beats pressed, pressed beats hot, and the
  // default look shows only when none of them applies. An open menu counts as pressed.
  TcxButtonState state;
  if (!Enabled())
    state = cxbsDisabled;
  else if (FIsPressed || FMenuVisible)
    state = cxbsPressed;
  else if (FIsMouseInControl)
    state = cxbsHot;
  else if (!FIsDefault && !FIsFocused)
    state = cxbsNormal;
  else
    state = cxbsDefault;
  FPaintedState = state;

  FCanvas->Font()->Assign(Font());
  FCanvas->Font()->SetColor(painter->ButtonGlyphColor(state));
  TColor colour = FColors->Color(state);
  // Called after the defaults are set and before the face is painted, so a font colour set by the
  // handler reaches the face, the caption and the arrow part.
  if (OnGetDrawParams) OnGetDrawParams(this, state, colour, FCanvas->Font());
  // The caption is passed empty because FGlyph draws it together with the picture.
  painter->PaintButton(FCanvas, r, "", state, true, colour, FCanvas->Font()->Color());
  // PaintButton may have changed the DC's font; the caption is measured and drawn with the button's.
  FCanvas->Font()->SetColor(FCanvas->Font()->Color());
  // The width is not needed; the call makes the canvas select its font into the DC, which
  // CalcLayout then measures with directly.
  FCanvas->Canvas()->TextWidth("0");

  POINT offset{0, 0};
  if (state == cxbsPressed) {
    int32_t s = painter->ButtonCaptionPressShift();
    if (s != 0) offset = POINT{s, s};
  }
  {
    // Keeps the clip region to the glyph and caption. Without the restore, the arrow part and the
    // focus rectangle would be clipped too.
    const int saved = ::SaveDC(d.hDC);
    struct Restore {
      HDC dc;
      int id;
      ~Restore() { ::RestoreDC(dc, id); }
    } restore{d.hDC, saved};
    RECT clip = ClientRect();
    const int32_t fw = painter->ButtonFrameWidth(state);
    InflateRect(&clip, -fw, -fw);
    ::IntersectClipRect(d.hDC, clip.left, clip.top, clip.right, clip.bottom);
    // No right-to-left text flags: the reading order (BiDiMode) turns text only on a system whose
    // language reads right to left, and this one's does not.
    FGlyph->Draw(FCanvas, r, offset, Caption(), FLayout, FMargin, FSpacing, state, 0, native, FWordWrap);
  }
  if (FKind == cxbkDropDownButton) {
    painter->PaintButton(FCanvas, arrow, "", state, true, colour, FCanvas->Font()->Color());
    painter->PaintStateArrow(FCanvas, arrow, state, padDown);
  }
  if (Focused() && !FMenuVisible) {
    // Round the main part only: a split button's drop arrow has a face of its own beside it.
    RECT fr = painter->GetButtonFocusBounds(FCanvas, r);
    FCanvas->Canvas()->Brush()->SetStyle(bsSolid);
    FCanvas->Canvas()->DrawFocusRect(fr);
  }
}

void TcxCustomButton::CNMeasureItem(TMessage& m) {
  auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(m.LParam);
  mi->itemWidth = static_cast<UINT>(Width());
  mi->itemHeight = static_cast<UINT>(Height());
}

void TcxCustomButton::WMEraseBkgnd(TMessage& m) {
  // Erasing is skipped since the button paints over its whole area; the native painter still needs
  // it for themed faces with see-through parts. The csDestroying test comes first so that the
  // painter is not asked for during destruction.
  if (ComponentState().Contains(csDestroying) || GetFlag56() || GetPainterClass()->PainterStyle() == psNative)
    DefaultHandler(m);
  else
    m.Result = 1;
}

void TcxCustomButton::WMLButtonDown(TMessage& m) {
  if (FKind == cxbkDropDownButton) {
    POINT p{static_cast<int16_t>(LOWORD(m.LParam)), static_cast<int16_t>(HIWORD(m.LParam))};
    RECT a = ArrowRect();
    // Set before the inherited call, because the button is redrawn as selected while that call
    // runs.
    if (PtInRect(&a, p)) FLockDown = true;
  }
  inherited::WMLButtonDown(m);
}

void TcxCustomButton::WMLButtonUp(TMessage& m) {
  FLockDown = false;
  FInMouseUp = true;
  // The inherited handler raises Click before it returns, and Click reads FInMouseUp to recognise
  // a mouse click. The guard resets the flag even when a click handler throws.
  ScopeExit restore([&] { FInMouseUp = false; });
  inherited::WMLButtonUp(m);
}

void TcxCustomButton::WMLButtonDblClk(TMessage& m) {
  // A quick second press is another press, not a double click.
  m.Msg = WM_LBUTTONDOWN;
  WMLButtonDown(m);
}

bool TcxCustomButton::CursorOverButton() {
  POINT p{};
  ::GetCursorPos(&p);
  // Asks for the window at the cursor, so a button covered by another window does not count as
  // hovered.
  return HandleAllocated() && ::WindowFromPoint(p) == Handle();
}

void TcxCustomButton::WMCaptureChanged(TMessage& m) {
  DefaultHandler(m);
  if (IsDesigning()) return;
  // Enter messages are ignored during a capture, so the hover flag is worked out afresh from the
  // cursor's position once it ends.
  FIsMouseInControl = HotTrackingOn() && CursorOverButton();
}

void TcxCustomButton::WMContextMenu(TMessage& m) {
  if (m.Result != 0 || IsDesigning()) return;
  // The casts keep the sign: screen coordinates are negative on a monitor left of or above the
  // primary one, and a keyboard request arrives as -1, -1.
  POINT screen{static_cast<int16_t>(LOWORD(m.LParam)), static_cast<int16_t>(HIWORD(m.LParam))};
  bool keyboard = screen.x == -1 && screen.y == -1;
  POINT client = keyboard ? POINT{-1, -1} : ScreenToClient(screen);
  RECT r = ClientRect();
  if (keyboard || PtInRect(&r, client)) {
    bool handled = false;
    DoContextPopup(client, handled);
    m.Result = handled ? 1 : 0;
    return;
  }
  inherited::WMContextMenu(m);
}

void TcxCustomButton::DoContextPopup(POINT MousePos, bool& Handled) {
  // The inherited handling comes first and can claim the request, in which case FPopupMenu is not
  // shown. A keyboard request opens the menu at the button's top left corner.
  inherited::DoContextPopup(MousePos, Handled);
  if (Handled) return;
  POINT p = (MousePos.x == -1 && MousePos.y == -1) ? POINT{0, 0} : MousePos;
  p = ClientToScreen(p);
  Handled = PopupDropDownMenu(FPopupMenu, p.x, p.y);
}

bool TcxCustomButton::PopupDropDownMenu(TComponent* AMenu, int32_t X, int32_t Y) {
  return PopupMenuAtPoint(this, AMenu, X, Y);
}

// AMenu is passed by reference, so the event handler can supply another menu for this one popup,
// or return handled to show none.
bool TcxCustomButton::DoOnDropDownMenuPopup(TPopupMenu*& AMenu) {
  bool handled = false;
  if (OnDropDownMenuPopup) OnDropDownMenuPopup(this, AMenu, handled);
  return handled;
}

bool TcxCustomButton::HotTrackingOn() { return !GetFlag56() && GetPainterClass()->ButtonsTrackHot() && Enabled(); }

void TcxCustomButton::CMMouseEnter(TMessage& m) {
  inherited::CMMouseEnter(m);
  // No hover while a window holds the mouse capture, so dragging across the button does not light
  // it up.
  if (IsDesigning() || FIsMouseInControl || !HotTrackingOn() || ::GetCapture() != nullptr) return;
  StartMouseTracking(this, RECT{0, 0, Width(), Height()}, this);
  FIsMouseInControl = true;
  Repaint();
}

void TcxCustomButton::CMMouseLeave(TMessage& m) {
  inherited::CMMouseLeave(m);
  if (IsDesigning()) return;
  StopMouseTracking(this);
  if (FIsMouseInControl && HotTrackingOn()) {
    FIsMouseInControl = false;
    Repaint();
  }
}

void TcxCustomButton::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseMove(Shift, X, Y);
  RECT r = ClientRect();
  // Makes up for an enter that was missed or refused, for instance when the button was enabled
  // under the cursor or a capture ended over it.
  if (PtInRect(&r, POINT{X, Y}) && !FIsMouseInControl && HotTrackingOn() && ::GetCapture() == nullptr)
    Perform(CM_MOUSEENTER, 0, 0);
}

void TcxCustomButton::CMEnabledChanged(TMessage& m) {
  inherited::CMEnabledChanged(m);
  if (!Enabled()) {
    // A disabled button no longer passes HotTrackingOn, so CMMouseLeave would not clear the hover
    // flag; it is cleared here.
    StopMouseTracking(this);
    FIsMouseInControl = false;
  }
  Invalidate();
}

void TcxCustomButton::CMFontChanged(TMessage& m) {
  inherited::CMFontChanged(m);
  Invalidate();
}

void TcxCustomButton::CMFocusChanged(TMessage& m) {
  // The platform's default-button style follows the focus: the focused button, or the form's default
  // button while no other button has the focus.
  auto* sender = reinterpret_cast<TWinControl*>(m.LParam);
  // When the focus moves to an edit or to nothing, the form's default button is active; when it
  // moves to another TButton, only that one is.
  bool active = sender == this || (Default() && !(sender && sender->InheritsFrom(TButton::StaticClass())));
  SetButtonStyle(active);
  inherited::CMFocusChanged(m);
}

void TcxCustomButton::CMDialogKey(TMessage& m) {
  // Enter belongs to the button that carries the default style, the focused one first.
  if (m.WParam == VK_RETURN && FIsFocused && Focused() && ::GetKeyState(VK_MENU) >= 0 &&
      ::GetKeyState(VK_CONTROL) >= 0 && Showing() && Enabled()) {
    Click();
    m.Result = 1;
    return;
  }
  inherited::CMDialogKey(m);
}

void TcxCustomButton::BMSetStyle(TMessage& m) {
  // The window stays owner-drawn; the default style is only remembered for painting.
  m.Result = 0;
  Invalidate();
}

void TcxCustomButton::CNKeyDown(TMessage& m) {
  // Tested before the inherited handling, so that the key that opens the popup menu is used up
  // here.
  if (IsPopupMenuShortCut(FPopupMenu, m)) {
    m.Result = 1;
    return;
  }
  inherited::CNKeyDown(m);
}

void TcxCustomButton::KeyDown(uint16_t& Key, TShiftState Shift) {
  inherited::KeyDown(Key, Shift);
  // Tested after the inherited call, so a handler that sets Key to 0 prevents the menu. Plain
  // arrow keys pass untouched; Alt or Shift is needed, and the key is then used up even if the
  // menu is already showing.
  if (FKind == cxbkDropDownButton && (Key == VK_UP || Key == VK_DOWN) &&
      (Shift.Contains(ssAlt) || Shift.Contains(ssShift))) {
    if (!FMenuVisible) DropDown();
    Key = 0;
  }
}

void TcxCustomButton::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || FKind == cxbkStandard) return;
  // A press that arrives while the menu still counts as visible is the one that closed it. It is
  // remembered so that the Click that follows neither opens the menu again nor fires the click
  // event.
  if (FMenuVisible) {
    FMenuVisibleClosedByMouse = true;
    FMenuVisible = false;
    FIsPressed = false;
    Repaint();
    return;
  }
  if (FKind == cxbkDropDown) {
    DropDown();
  } else {
    RECT a = ArrowRect();
    if (PtInRect(&a, POINT{X, Y})) DropDown();
  }
}

// A mouse press on a cxbkDropDown button has already opened the menu in MouseDown, so the Click
// that comes with the release must not open it twice; a click from the keyboard or from code does
// open it. This kind never reaches the inherited Click, so it raises no click event.
void TcxCustomButton::Click() {
  if (FKind == cxbkDropDown && !FMenuVisible) {
    if (!FInMouseUp && !FMenuVisibleClosedByMouse) DropDown();
    FMenuVisibleClosedByMouse = false;
    return;
  }
  if (FMenuVisibleClosedByMouse) {
    FMenuVisibleClosedByMouse = false;
    return;
  }
  if (FKind == cxbkDropDown) return;
  inherited::Click();
}

void TcxCustomButton::DropDown() {
  FLockDown = true;
  // Posted because showing the menu blocks until it closes, and the mouse or key handling now
  // running has to finish first.
  if (HandleAllocated()) ::PostMessage(Handle(), CM_DROPDOWNPOPUPMENU, 0, 0);
}

void TcxCustomButton::CMDropDownPopupMenu(TMessage&) {
  if (FKind == cxbkStandard) return;
  TPopupMenu* menu = FDropDownMenu;
  // The handler may have dealt with the drop-down itself or set the menu to null; either way
  // nothing is shown.
  if (DoOnDropDownMenuPopup(menu) || !menu) return;
  FMenuVisible = true;
  Repaint();
  POINT p{0, Height()};
  if (FPopupAlignment == paRight)
    p.x = Width();
  else if (FPopupAlignment == paCenter)
    p.x = Width() / 2;
  p = ClientToScreen(p);
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  ::GetMonitorInfo(::MonitorFromPoint(p, MONITOR_DEFAULTTONEAREST), &mi);
  const int32_t menuHeight = CalcPopupMenuHeight(menu);
  // Flips the menu above the button when it would pass the bottom of the work area. With the
  // bottom at 1040, p.y at 1030, a menu 200 high and a button 25 high, p.y becomes 803: the menu
  // ends at 1003, two pixels above the button's top at 1005.
  if (p.y + menuHeight > mi.rcWork.bottom) p.y -= menuHeight + Height() + 2;
  TPopupAlignment alignment = FPopupAlignment;
  if (p.x <= mi.rcWork.left)
    alignment = paRight;
  else if (p.x >= mi.rcWork.right)
    alignment = paLeft;
  {
    // The menu may be shared, so its own alignment is put back after the popup, also when an
    // exception leaves the block.
    ScopeExit restore([&, saved = menu->Alignment()] { menu->SetAlignment(saved); });
    menu->SetAlignment(alignment);
    menu->SetPopupComponent(this);
    menu->Popup(p.x, p.y);
  }
  // Popup returns only after the menu has closed, by which time the window may be gone, hence the
  // handle test. Posting leaves FMenuVisible true for a press handled before this message, which
  // MouseDown relies on.
  if (HandleAllocated()) ::PostMessage(Handle(), CM_CLOSEUPPOPUPMENU, 0, 0);
}

void TcxCustomButton::CMCloseUpPopupMenu(TMessage&) {
  FIsMouseInControl = HotTrackingOn() && CursorOverButton();
  FMenuVisible = false;
  Repaint();
  // Cleared after Repaint, so that this paint still ignores the system's selected state.
  FLockDown = false;
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxButtonColors)
RTL_DEFINE_CLASS(TcxButtonGlyph)
RTL_DEFINE_CLASS(TcxCustomButton)
RTL_DEFINE_CLASS(TcxButton)

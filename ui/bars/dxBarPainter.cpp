// The base painter of the bar styles: what every style draws alike (item text, glyph cells, check
// glyphs, separators, sub-items, the floating caption) and the answers a style does not change.

#include <algorithm>
#include <cstdlib>

#include "forms/Forms.h"
#include "forms/ImgList.h"
#include "rtl/Math.h"
#include "rtl/Utf8.h"
#include "ui/bars/dxBar.h"
#include "ui/bars/dxBarCommon.h"
#include "ui/base/dxOffice11.h"
#include "winapi/WinText.h"

namespace {

// GetSysColorBrush hands out brushes that the system owns, so no caller here may pass the result
// to DeleteObject. DrawArrowPolygon, for one, selects such a brush and deletes just its pen.
HBRUSH SysBrush(int AIndex) { return GetSysColorBrush(AIndex); }

// A null bar counts as no menu, so callers may pass an item's parent without testing it first.
bool IsMenuWindow(TCustomdxBarControl* ABar) { return ABar && ABar->IsMenuLike(); }

// Both steps are tested because a bar control may have no TdxBar behind it; DrawFloatingCaption
// allows for the same case. Such a control is not a main menu.
bool IsMainMenuBar(TCustomdxBarControl* ABar) { return ABar && ABar->Bar() && ABar->Bar()->IsMainMenu(); }

int32_t RectWidth(const RECT& R) { return R.right - R.left; }
int32_t RectHeight(const RECT& R) { return R.bottom - R.top; }

// The accelerator of a caption drawn turned: the text without its marks and the position (0-based) of
// the character the last single mark stands before, or -1.
String StripAccelerator(const String& AText, int32_t& APosition) {
  APosition = -1;
  String result;
  for (size_t i = 0; i < AText.size(); ++i) {
    // An ampersand is dropped and the character after it is copied whatever it is, so a doubled
    // one leaves a single literal ampersand and sets no position. "Sa&ve && E&xit" becomes "Save &
    // E" plus "xit" with position 8, the later mark replacing the earlier 2. A lone ampersand at
    // the very end has nothing to mark and stays in the text.
    if (AText[i] == '&' && i + 1 < AText.size()) {
      ++i;
      // The position counts bytes of the stripped text, not of the caption, and not characters.
      // DrawItemText uses it as an index into the same string when it measures the underline.
      if (AText[i] != '&') APosition = static_cast<int32_t>(result.size());
    }
    result += AText[i];
  }
  return result;
}

void FillWithSysColor(HDC DC, const RECT& R, int AIndex) { FillRect(DC, &R, SysBrush(AIndex)); }

}  // namespace

// One shared object is built on the first call and lives until the program ends, so callers must
// not delete it. The painting methods are const and keep nothing in the painter between calls; the
// lasting state sits in the bar, the item and the manager.
const TdxBarItemControlPainter* TdxBarItemControlPainter::Instance() {
  static const TdxBarItemControlPainter instance;
  return &instance;
}

// ---- glyphs and check marks ------------------------------------------------------------------------------------

void TdxBarItemControlPainter::DrawGlyphFrame(TdxBarItemControl*, HDC, HBRUSH, bool, const RECT&,
                                              const TdxBarPaintFlags&) const {}

void TdxBarItemControlPainter::DrawCheckTick(TdxBarItemControl*, HDC, int32_t, int32_t, int32_t) const {}

// Draws the cell of an item that has no glyph: background first, then a tick if one is due.
// DrawGlyphCell calls it when NoGlyph is set. For a style that paints its own background
// DrawGlyphFrame has already run, so filling here again would cover that work.
void TdxBarItemControlPainter::DrawCheckGlyph(TdxBarItemControl* AItem, HDC DC, const RECT& ACell, HBRUSH ABrush,
                                              bool AGlyphFits, int32_t AKind, bool AHot, bool ADown,
                                              bool APressed) const {
  RECT r = ACell;
  // When the glyph fits, one pixel is left free on every side for the frame that DrawGlyphFrame
  // may draw around the cell.
  if (AGlyphFits) InflateRect(&r, -1, -1);
  if (!PaintsOwnBackground()) {
    // A rarely used item takes the brush in any state. For other items the brush stands for
    // pressed, down or hot, unless the style keeps the background plain behind glyphs.
    const bool fill = AItem->RarelyUsed || (!KeepsPlainGlyphBackground() && (APressed || ADown || AHot));
    DrawItemBackground(AItem, DC, fill, ABrush, r);
  }
  if (AKind != dxBarPaintMenu || !ADown) return;
  // The tick is laid out on a grid of 9 by 7 units, doubled from font size 16 up. In a cell 20
  // wide and 19 high at scale 1 it starts 5 pixels from the left, (20 - 9) / 2, and 6 from the
  // top. DrawCheckTick takes the top before the left.
  const int32_t scale = AItem->Parent()->Canvas()->Font()->Size() < 16 ? 1 : 2;
  const int32_t left = ACell.left + (RectWidth(ACell) - 9 * scale) / 2;
  const int32_t top = ACell.top + (RectHeight(ACell) - 7 * scale) / 2;
  DrawCheckTick(AItem, DC, scale, top, left);
}

void TdxBarItemControlPainter::DrawGlyph(TdxBarItemControl* AItem, HDC DC, HBRUSH ABrush, bool AGlyphFits,
                                         const RECT& ACell, const RECT& AGlyphRect, TBitmap* AGlyph,
                                         TCustomImageList* AImages, int32_t AImageIndex,
                                         const TdxBarPaintFlags& AFlags) const {
  DrawGlyphImage(AItem, DC, ABrush, AGlyphFits, ACell, AGlyphRect, AGlyph, AImages, AImageIndex, AFlags,
                 DrawsFlatGlyphs());
}

// Shared glyph path in which the caller picks the look instead of DrawsFlatGlyphs. It paints the
// cell's background itself just for a double-buffered bar and an item that is not rarely used. In
// the other cases PaintGlyph gets AKeepBackground as false together with the brush and the paint
// rectangle.
void TdxBarItemControlPainter::DrawGlyphImage(TdxBarItemControl* AItem, HDC DC, HBRUSH ABrush, bool AGlyphFits,
                                              const RECT& ACell, const RECT& AGlyphRect, TBitmap* AGlyph,
                                              TCustomImageList* AImages, int32_t AImageIndex,
                                              const TdxBarPaintFlags& AFlags, bool AFlatLook) const {
  RECT r = ACell;
  if (AGlyphFits) InflateRect(&r, -1, -1);
  TCustomdxBarControl* bar = AItem->Parent();
  bool painted = false;
  if (!AItem->RarelyUsed && bar->IsDoubleBufferNeeded()) {
    const bool fill = !KeepsPlainGlyphBackground() && (AFlags.Pressed || AFlags.Down || AFlags.Hot);
    DrawItemBackground(AItem, DC, fill, ABrush, r);
    painted = true;
  }
  // The flat look is passed twice because PaintGlyph takes the shadow style and the faded look as
  // separate switches; here both follow the one flag.
  PaintGlyph(AItem, DC, ABrush, r, AGlyphRect, AGlyph, AImages, AImageIndex, AFlags, painted, AFlatLook, AFlatLook);
}

// Packs the item's state and the manager's image settings into one parameter block for
// DrawBarGlyph. Rectangles, bitmap and image list go through unchanged, so size and position must
// be final by now; DrawItemGlyph works them out.
void TdxBarItemControlPainter::PaintGlyph(TdxBarItemControl* AItem, HDC DC, HBRUSH ABrush, const RECT& APaintRect,
                                          const RECT& AGlyphRect, TBitmap* AGlyph, TCustomImageList* AImages,
                                          int32_t AImageIndex, const TdxBarPaintFlags& AFlags, bool AKeepBackground,
                                          bool AShadowStyle, bool AFaded) const {
  TCustomdxBarControl* bar = AItem->Parent();
  TdxBarGlyphParams p;
  p.BackgroundBrush = ABrush;
  p.PaintRect = APaintRect;
  p.ImageListBkColor = bar->BarManager()->ImageListBkColor();
  p.TintColor = GetFadedGlyphColor(bar);
  p.KeepBackground = AKeepBackground;
  p.ShadowStyle = AShadowStyle;
  p.Faded = AFaded;
  p.PressedOffset = AFlags.Pressed;
  p.Down = AFlags.Down;
  p.Hot = AFlags.Hot;
  // This field comes from UseImagesWhenDisabled and not from GetEnabled, so a change to how
  // disabled glyphs look has to start from that answer of the item.
  p.Enabled = AItem->UseImagesWhenDisabled();
  p.ImageIndex = AImageIndex;
  p.ImageList = AImages;
  p.Bitmap = AGlyph;
  p.GlyphRect = AGlyphRect;
  DrawBarGlyph(DC, p);
}

void TdxBarItemControlPainter::DrawArrowInRect(HDC DC, const RECT& R, bool AHorizontal, bool AFlat, bool ASelected,
                                               bool AEnabled) const {
  DrawArrow(DC, R, AHorizontal, AFlat, ASelected, AEnabled);
}

void TdxBarItemControlPainter::DrawArrowOfSize(HDC DC, const RECT& R, bool AHorizontal, bool AFlat, bool ASelected,
                                               bool AEnabled, int32_t ASize) const {
  DrawSizedArrow(DC, R, AHorizontal, AFlat, ASelected, AEnabled, ASize);
}

void TdxBarItemControlPainter::DrawLeftArrowOfSize(HDC DC, const RECT& R, bool AFlat, bool ASelected, bool AEnabled,
                                                   int32_t ASize) const {
  DrawSizedLeftArrow(DC, R, AFlat, ASelected, AEnabled, ASize);
}

// A null bar is accepted and gets clNone, the same answer as a manager that does not fade its
// disabled images.
TColor TdxBarItemControlPainter::GetFadedGlyphColor(TCustomdxBarControl* ABar) const {
  if (ABar && ABar->BarManager()->MakeDisabledImagesFaded()) return MixColorsPercent(clBtnShadow, clWhite, 70);
  return clNone;
}

// Both results are system colour indexes, not RGB values; DrawItemText turns them into colours.
// Equal indexes mean one pass of text, different ones an embossed pair. A disabled item that is
// neither selected nor barred from embossing gets highlight under shadow, while the other disabled
// cases get plain gray text.
void TdxBarItemControlPainter::GetTextColors(TdxBarItemControl*, bool AEnabled, int32_t& AEmbossColor,
                                             int32_t& ATextColor, bool ANoEmboss, bool ASelected) const {
  if (AEnabled) {
    AEmbossColor = ATextColor = ASelected && !ANoEmboss ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT;
  } else if (ASelected || ANoEmboss) {
    AEmbossColor = ATextColor = COLOR_GRAYTEXT;
  } else {
    AEmbossColor = COLOR_BTNHIGHLIGHT;
    ATextColor = COLOR_BTNSHADOW;
  }
}

bool TdxBarItemControlPainter::SuppressesPressedOffset(TdxBarItemControl*) const { return false; }

// The limit is exclusive: a rectangle 16 pixels high is low, one of 17 is not.
bool TdxBarItemControlPainter::IsLowHeight(TCustomdxBarControl*, const RECT& R) const { return RectHeight(R) < 17; }

// ---- floating captions and the mark ----------------------------------------------------------------------------

TColor TdxBarItemControlPainter::GetCaptionColor(TCustomdxBarControl*, bool AActive) const {
  return AActive ? clActiveCaption : clInactiveCaption;
}

TColor TdxBarItemControlPainter::GetCaptionTextColor(TCustomdxBarControl*) const { return clCaptionText; }

TColor TdxBarItemControlPainter::GetCaptionButtonColor(TCustomdxBarControl*, int32_t) const { return clCaptionText; }

// The grip is drawn transparently, so the bar's background has to be laid down first or old pixels
// would show between its lines.
void TdxBarItemControlPainter::DrawSizeGripGlyph(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush,
                                                 const RECT& R) const {
  ABar->DrawBackground(DC, R, false, clNone, ABrush);
  DrawTransparentSizeGrip(DC, R);
}

// The arrow covers 7 by 4 pixels, centred in R. In a 15 by 15 rectangle at the origin left is 4
// and top is 5, which gives the corners (4,5), (10,5) and (7,8). The colour follows the bar's
// current mark state.
void TdxBarItemControlPainter::DrawTriangle(TCustomdxBarControl* ABar, HDC DC, const RECT& R) const {
  const COLORREF color = ColorToRGB(GetCaptionButtonColor(ABar, ABar->MarkState()));
  const int32_t left = R.left + (RectWidth(R) - 7) / 2, top = R.top + (RectHeight(R) - 4) / 2;
  const POINT pts[3] = {{left, top}, {left + 6, top}, {left + 3, top + 3}};
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HBRUSH brush = CreateSolidBrush(color);
  HGDIOBJ oldPen = SelectObject(DC, pen), oldBrush = SelectObject(DC, brush);
  Polygon(DC, pts, 3);
  // Both old objects go back into the DC before the deletes, because a GDI pen or brush must not
  // be deleted while it is selected.
  SelectObject(DC, oldBrush);
  SelectObject(DC, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
}

void TdxBarItemControlPainter::DrawMarkChevron(TCustomdxBarControl*, HDC, int32_t, const RECT&) const {}

void TdxBarItemControlPainter::DrawMarkBackground(TCustomdxBarControl*, HDC, HBRUSH, const RECT&) const {}

// Draws the sign that items do not fit, so a bar that is not truncated gets nothing. Two chevrons
// stand 4 pixels apart along the bar: measured from the bottom edge on a vertical bar, from the
// left edge otherwise. The number passed is thus a y in the first case and an x in the second.
void TdxBarItemControlPainter::DrawMarkContents(TCustomdxBarControl* ABar, HDC DC, const RECT& R) const {
  if (!ABar->Truncated) return;
  if (IsVerticalToolbar(ABar)) {
    DrawMarkChevron(ABar, DC, R.bottom - 9, R);
    DrawMarkChevron(ABar, DC, R.bottom - 5, R);
  } else {
    DrawMarkChevron(ABar, DC, R.left + 2, R);
    DrawMarkChevron(ABar, DC, R.left + 6, R);
  }
}

// Moves the start of the caption text to 3 pixels right of the mark. The text rectangle is handed
// over so that it could be changed too, but here it stays as it is.
void TdxBarItemControlPainter::GetCaptionButtonsLeft(TCustomdxBarControl* ABar, int32_t& X, RECT& R) const {
  (void)R;
  X = GetMarkRect(ABar).right + 3;
}

int32_t TdxBarItemControlPainter::GetMarkArrowColor(TCustomdxBarControl*) const { return COLOR_BTNTEXT; }

// The tip lies half the size to the right and half the size down. An odd size makes the arrow
// symmetric: 7 gives corners at offsets 0 and 6 with the tip at 3, three rows lower.
void TdxBarItemControlPainter::DrawArrowPolygon(HDC DC, int32_t AColorIndex, int32_t ASize, int32_t ATop,
                                                int32_t ALeft) const {
  const POINT pts[3] = {{ALeft, ATop}, {ALeft + ASize - 1, ATop}, {ALeft + ASize / 2, ATop + ASize / 2}};
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(AColorIndex));
  HGDIOBJ oldPen = SelectObject(DC, pen), oldBrush = SelectObject(DC, SysBrush(AColorIndex));
  Polygon(DC, pts, 3);
  SelectObject(DC, oldBrush);
  SelectObject(DC, oldPen);
  // The pen was created here and is deleted here; the brush came from SysBrush and belongs to the
  // system.
  DeleteObject(pen);
}

// ---- item backgrounds, glyph cells and text ----------------------------------------------------------------------

void TdxBarItemControlPainter::DrawCaptionText(HDC DC, const RECT& R, bool AOpaque, const String& AText,
                                               int32_t AOffset) const {
  RECT r = R;
  OffsetRect(&r, AOffset, AOffset);
  const int oldMode = SetBkMode(DC, AOpaque ? OPAQUE : TRANSPARENT);
  const COLORREF oldText = SetTextColor(DC, GetSysColor(COLOR_BTNTEXT));
  const COLORREF oldBack = SetBkColor(DC, GetSysColor(COLOR_BTNFACE));
  DrawTextString(DC, AText, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SetBkColor(DC, oldBack);
  SetTextColor(DC, oldText);
  SetBkMode(DC, oldMode);
}

// Common way to paint behind an item: either a flat fill with the brush, or the bar's own
// background. Many methods here call it for strips they have computed, and these may come out
// empty.
void TdxBarItemControlPainter::DrawItemBackground(TdxBarItemControl* AItem, HDC DC, bool AUseBrush, HBRUSH ABrush,
                                                  const RECT& R) const {
  // Empty or inverted rectangles are normal input. DrawProgress, for example, passes the unfilled
  // rest of the bar, which has no length once the bar is full.
  if (R.right <= R.left || R.bottom <= R.top) return;
  if (AUseBrush) {
    FillRect(DC, &R, ABrush);
    return;
  }
  // A menu paints the background of a rarely used line in its own shade where its style does so.
  TCustomdxBarControl* bar = AItem->Parent();
  // The flag lives in the bar and holds for this one DrawBackground call. The old value is
  // restored instead of false, so that a call made while the bar is already painting such a line
  // does not clear it.
  const bool old = bar->PaintingRarelyUsedLine;
  bar->PaintingRarelyUsedLine = AItem->RarelyUsed;
  bar->DrawBackground(DC, R, true, clNone, ABrush);
  bar->PaintingRarelyUsedLine = old;
}

void TdxBarItemControlPainter::FrameItemRect(TdxBarItemControl* AItem, HDC DC, bool AUseBrush, HBRUSH ABrush,
                                             const RECT& R) const {
  if (AUseBrush) {
    FrameRect(DC, &R, ABrush);
    return;
  }
  // The bar's background can be drawn as an area but not as an outline. So the interior of R is
  // clipped away and the whole of R is painted, which leaves a ring one pixel wide. The clip
  // region must be restored afterwards or later drawing inside R would be lost.
  bool hadRegion = false;
  HRGN saved = SaveCurrentClipRegion(DC, hadRegion);
  ExcludeClipRect(DC, R.left + 1, R.top + 1, R.right - 1, R.bottom - 1);
  DrawItemBackground(AItem, DC, false, ABrush, R);
  RestoreSavedClipRegion(DC, saved, hadRegion);
}

void TdxBarItemControlPainter::DrawDisabledDot(TdxBarItemControl*, HDC DC, const RECT& R) const {
  FillWithSysColor(DC, R, COLOR_BTNSHADOW);
}

// Works out which image an item shows, how large and where, and passes this on to DrawGlyphCell. R
// places the glyph, while ASubstitute, if given, replaces R just as the cell to be painted. An
// item without a glyph still goes through, so that its background, frame and check mark are drawn.
void TdxBarItemControlPainter::DrawItemGlyph(TdxBarItemControl* AItem, const RECT& R, const RECT* ASubstitute,
                                             const TdxBarPaintFlags& AFlags, bool AUseRAsItIs) const {
  TdxBarManager* manager = AItem->Parent()->BarManager();
  TBitmap* glyph = AItem->GetGlyph();
  const bool ownGlyph = glyph && !glyph->Empty();
  TCustomImageList* images = AItem->GetImages(AFlags.Kind != dxBarPaintMenu);
  TdxBarPaintFlags flags = AFlags;
  flags.NoGlyph = AFlags.NoGlyph || !AItem->HasGlyph();
  RECT glyphRect = R;
  if (!flags.NoGlyph) {
    RECT area = R;
    // A toolbar button may also hold a caption or an arrow, so the glyph is centred in the first
    // button width, or the first button height on a vertical bar. Menu items and callers that set
    // AUseRAsItIs use the whole of R.
    if (!AUseRAsItIs) {
      if (AFlags.Kind == dxBarPaintToolbar) area.right = area.left + manager->ButtonWidth();
      if (AFlags.Kind == dxBarPaintVertical) area.bottom = area.top + manager->ButtonHeight();
    }
    SIZE size{0, 0};
    // The item's own bitmap goes before the image list. With neither, the size stays zero and the
    // glyph rectangle shrinks to the middle of the area.
    if (ownGlyph)
      size = SIZE{glyph->Width(), glyph->Height()};
    else if (images)
      size = SIZE{images->Width(), images->Height()};
    if (AFlags.Kind == dxBarPaintMenu && manager->StretchGlyphs()) {
      // Menu glyphs grow and shrink with the glyph column, against the size the style measures from.
      const int32_t base = std::max(AItem->Parent()->GlyphScaleBase(), 1);
      size = SIZE{MulDiv(size.cx, RectWidth(area), base), MulDiv(size.cy, RectHeight(area), base)};
    } else if (AFlags.Kind != dxBarPaintMenu && manager->LargeIcons()) {
      // Real large images give their own size; otherwise the normal size is doubled. The large
      // size is used even if the item brings its own bitmap, which is then drawn into that
      // rectangle.
      if (manager->IsLargeImagesUsed())
        size = SIZE{manager->LargeImages()->Width(), manager->LargeImages()->Height()};
      else
        size = SIZE{size.cx * 2, size.cy * 2};
    }
    // A glyph larger than the area gives a negative margin and sticks out on both sides; nothing
    // is cut here.
    glyphRect.left = area.left + (RectWidth(area) - size.cx) / 2;
    glyphRect.top = area.top + (RectHeight(area) - size.cy) / 2;
    glyphRect.right = glyphRect.left + size.cx;
    glyphRect.bottom = glyphRect.top + size.cy;
    // The two shifts add up for an item that is both down and pressed. The pushed offset is told
    // about the down state, so a style can allow for the shift already made.
    if (AFlags.Down) OffsetRect(&glyphRect, GetGlyphDownOffset(), GetGlyphDownOffset());
    if (AFlags.Pressed) OffsetRect(&glyphRect, GetGlyphPushedOffset(AFlags.Down), GetGlyphPushedOffset(AFlags.Down));
  }
  const RECT cell = ASubstitute ? *ASubstitute : R;
  DrawGlyphCell(AItem, cell, glyphRect, glyph, images, AItem->GetImageIndex(), flags);
}

// Fixes the drawing order inside one cell: frame, then content, for styles that paint their own
// background, and content, then frame, for the rest. It draws on the bar's canvas, so an item
// painted into another DC needs a different way in.
void TdxBarItemControlPainter::DrawGlyphCell(TdxBarItemControl* AItem, const RECT& ACell, const RECT& AGlyphRect,
                                             TBitmap* AGlyph, TCustomImageList* AImages, int32_t AImageIndex,
                                             const TdxBarPaintFlags& AFlags) const {
  TCustomdxBarControl* bar = AItem->Parent();
  HDC dc = bar->Canvas()->Handle();
  HBRUSH brush = GetButtonFaceBrush(AItem, AFlags);
  SIZE glyphSize{RectWidth(AGlyphRect), RectHeight(AGlyphRect)};
  // Without a glyph the rectangle passed in says nothing about an image, so the manager's usual
  // glyph size decides whether the cell counts as large enough.
  if (AFlags.NoGlyph) glyphSize = SIZE{bar->BarManager()->GlyphSize(), bar->BarManager()->GlyphSize()};
  // The glyph must leave a pixel free on each side: a 16 by 16 image needs a cell of at least 18
  // by 18. Later steps shrink the painted area by that pixel to keep the frame's place clear.
  const bool fits = RectWidth(ACell) >= glyphSize.cx + 2 && RectHeight(ACell) >= glyphSize.cy + 2;
  if (PaintsOwnBackground()) DrawGlyphFrame(AItem, dc, brush, fits, ACell, AFlags);
  if (AFlags.NoGlyph)
    DrawCheckGlyph(AItem, dc, ACell, brush, fits, AFlags.Kind, AFlags.Hot, AFlags.Down, AFlags.Pressed);
  else
    DrawGlyph(AItem, dc, brush, fits, ACell, AGlyphRect, AGlyph, AImages, AImageIndex, AFlags);
  // DrawCheckGlyph and DrawGlyph may fill the background, so in these styles a frame drawn earlier
  // could be painted over.
  if (!PaintsOwnBackground()) DrawGlyphFrame(AItem, dc, brush, fits, ACell, AFlags);
}

void TdxBarItemControlPainter::DrawItemCaption(TdxBarItemControl*, HDC, RECT&, bool, bool, bool) const {}

// Draws a caption along the bar or turned down a vertical one, with one or two passes for the
// embossed look. The font selected in the DC must already be the turned one when AVertical is set,
// because this method just moves the starting point. Alignment is 0 for the start, 1 for the
// middle and 2 for the end.
void TdxBarItemControlPainter::DrawItemText(TdxBarItemControl* AItem, HDC DC, const String& AText, const RECT& R,
                                            int32_t AAlignment, bool AEnabled, bool ASelected, bool AVertical,
                                            bool AClip, bool AFlatText) const {
  const int oldMode = SetBkMode(DC, TRANSPARENT);
  UINT format = DT_SINGLELINE | DT_NOCLIP;
  bool hadRegion = false;
  HRGN savedClip = nullptr;
  const bool clipVertical = AClip && AVertical;
  if (AClip && !AVertical) format &= ~UINT(DT_NOCLIP);
  // For turned text the rectangle given to DrawTextString is moved to where the text starts and no
  // longer describes the cell. Its own clipping would cut in the wrong place, so a clip region
  // made from the untouched R does the work.
  if (clipVertical) {
    savedClip = SaveCurrentClipRegion(DC, hadRegion);
    AddClipRect(DC, R);
  }
  String text = AText;
  RECT r = R;
  int32_t accelerator = -1, accelOffset = 0, accelWidth = 0, textHeight = 0, ascent = 0;
  if (!AVertical) {
    format |= static_cast<UINT>(AAlignment == 1 ? DT_CENTER : AAlignment == 2 ? DT_RIGHT : DT_LEFT) | DT_VCENTER;
  } else {
    // The prefix handling of the text call cannot serve turned text, so the marks are taken out
    // here and DT_NOPREFIX keeps a remaining literal ampersand from being read as a mark.
    text = StripAccelerator(AText, accelerator);
    format |= DT_NOPREFIX;
    const SIZE size = GetTextExtentString(DC, text);
    TEXTMETRIC tm{};
    GetTextMetrics(DC, &tm);
    textHeight = tm.tmHeight;
    ascent = tm.tmAscent;
    // The text runs down the cell, so its length is set against the height of R. A text 60 long in
    // a cell 100 high starts 20 pixels down when centred and 40 down when it is aligned to the
    // end.
    const int32_t offset = AAlignment == 1 ? (RectHeight(R) - size.cx) / 2 : AAlignment == 2 ? RectHeight(R) - size.cx : 0;
    r.top += offset;
    // The tops of the turned letters face right, so the starting x is the right side of the text.
    // A cell 22 wide with text 16 high gives 19, which leaves 3 pixels on either side.
    r.left += (RectWidth(R) + textHeight) / 2;
    if (accelerator >= 0) {
      accelOffset = GetTextExtentString(DC, text.substr(0, static_cast<size_t>(accelerator))).cx;
      // The whole character, however many bytes it takes.
      const size_t at = static_cast<size_t>(accelerator);
      accelWidth = GetTextExtentString(DC, text.substr(at, Utf8UnitLength(text, at))).cx;
    }
  }
  int32_t emboss = COLOR_BTNTEXT, color = COLOR_BTNTEXT;
  // A request for flat text counts just in a flat style; elsewhere the embossing stays possible.
  GetTextColors(AItem, AEnabled, emboss, color, AFlatText && IsFlatStyle(), ASelected);
  // One pass draws the text and, for a turned caption, its underline in the same colour and with
  // the same shift, so an embossed caption gets an embossed underline as well.
  auto pass = [&](int32_t AColorIndex, int32_t AShift) {
    RECT t = r;
    OffsetRect(&t, AShift, AShift);
    SetTextColor(DC, GetSysColor(AColorIndex));
    DrawTextString(DC, text, t, format);
    if (AVertical && accelerator >= 0) {
      // The turned font has no underline of its own: the mark is drawn by hand below the baseline.
      HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(AColorIndex));
      HGDIOBJ old = SelectObject(DC, pen);
      // The baseline lies one ascent left of the text's starting side, and the line goes one pixel
      // beyond it. With t.left at 19 and an ascent of 13 it is drawn at x = 5.
      const int32_t x = t.left - ascent - 1;
      MoveToEx(DC, x, t.top + accelOffset, nullptr);
      LineTo(DC, x, t.top + accelOffset + accelWidth);
      SelectObject(DC, old);
      DeleteObject(pen);
    }
  };
  // The lighter copy goes one pixel right and down and has to come first, so that the real text
  // covers it where the two overlap.
  if (emboss != color) pass(emboss, 1);
  pass(color, 0);
  if (clipVertical) RestoreSavedClipRegion(DC, savedClip, hadRegion);
  SetBkMode(DC, oldMode);
}

void TdxBarItemControlPainter::DrawButtonEdge(TdxBarItemControl*, HDC, RECT&) const {}

// R is both input and output: it shrinks to the space left inside the edge. State 0 draws nothing
// and leaves R alone, 1 is sunken, 2 is raised, and 4 is a raised line around a sunken one, which
// takes 2 pixels per side whatever ADeflation says. Other values give an etched edge.
void TdxBarItemControlPainter::DrawDownButtonEdge(TdxBarItemControl*, HDC DC, int32_t AEdgeState, int32_t ADeflation,
                                                  RECT& R) const {
  switch (AEdgeState) {
    case 0: return;
    case 4:
      DrawEdge(DC, &R, BDR_RAISEDINNER, BF_RECT);
      InflateRect(&R, -1, -1);
      DrawEdge(DC, &R, BDR_SUNKENOUTER, BF_RECT);
      InflateRect(&R, -1, -1);
      return;
    default: {
      const UINT edge = AEdgeState == 1 ? BDR_SUNKENOUTER : AEdgeState == 2 ? BDR_RAISEDINNER : EDGE_ETCHED;
      DrawEdge(DC, &R, edge, BF_RECT);
      InflateRect(&R, -ADeflation, -ADeflation);
    }
  }
}

void TdxBarItemControlPainter::DrawCheckedButton(TdxBarItemControl*, HDC, bool, bool, const RECT&) const {}

// The brush is the bar's cached one and stays the bar's property, so callers must not delete it.
// The text colour is a system colour index, not an RGB value.
void TdxBarItemControlPainter::GetItemColors(TdxBarItemControl* AItem, int32_t, bool, bool, bool, HBRUSH& ABrush,
                                             int32_t& ATextColor) const {
  ABrush = AItem->Parent()->CachedBkBrush();
  ATextColor = COLOR_BTNTEXT;
}

HBRUSH TdxBarItemControlPainter::GetButtonFaceBrush(TdxBarItemControl* AItem, const TdxBarPaintFlags&) const {
  return AItem->Parent()->CachedBkBrush();
}

int32_t TdxBarItemControlPainter::GetGlyphPushedOffset(bool) const { return 0; }

int32_t TdxBarItemControlPainter::GetLoweredButtonMargin(TdxBarItemControl*) const { return 0; }

// In a menu the text starts after a square glyph column as wide as the line is high, plus one
// pixel. Elsewhere there is no such column.
int32_t TdxBarItemControlPainter::GetMenuItemIndent(TdxBarItemControl* AItem) const {
  return IsMenuWindow(AItem->Parent()) ? AItem->Parent()->LineHeight() + 1 : 0;
}

// ---- metrics -------------------------------------------------------------------------------------------------------

int32_t TdxBarItemControlPainter::GetFloatingBorderWidth() const { return GetSystemMetrics(SM_CXFRAME); }
int32_t TdxBarItemControlPainter::GetFloatingBorderHeight() const { return GetSystemMetrics(SM_CYFRAME); }

// The width is doubled for large icons and then made odd, which gives an arrow a middle column. A
// base width of 5 gives 11 with large icons, and 11 stays 11 without them.
int32_t TdxBarItemControlPainter::GetButtonArrowWidth(TdxBarManager* ABarManager) const {
  int32_t width = (1 + (ABarManager->LargeIcons() ? 1 : 0)) * ABarManager->ButtonArrowWidth();
  if (width % 2 == 0) ++width;
  return width;
}

int32_t TdxBarItemControlPainter::GetLargeButtonArrowWidth(TdxBarManager* ABarManager) const {
  return ABarManager->LargeButtonArrowWidth();
}

// ---- backgrounds and brushes ------------------------------------------------------------------------------------

void TdxBarItemControlPainter::DrawDockBackground(TdxDockControl*, HDC DC, TColor AColor, TBitmap* ABitmap,
                                                  const RECT& R, const RECT& AOrigin) const {
  FillRectOrBitmap(DC, R, AOrigin, ABitmap, AColor, nullptr);
}

bool TdxBarItemControlPainter::HasBarContentBrush(TCustomdxBarControl*) const { return false; }

HBRUSH TdxBarItemControlPainter::GetBarContentBrush(TdxBarManager* ABarManager) const {
  return ABarManager->FlatBrush(1);
}

// A docked bar leaves its background to the dock, and a bar without a dock fills its own through
// FillBarBackground. The brush and colour go along both ways, so the caller need not know where
// the bar stands.
void TdxBarItemControlPainter::DrawBarBackground(TCustomdxBarControl* ABar, HDC DC, TColor AColor, HBRUSH ABrush,
                                                 const RECT& R, const RECT& AOrigin) const {
  TdxDockControl* dock = ABar->DockControl();
  if (!dock) {
    FillBarBackground(ABar, DC, AColor, ABrush, R, AOrigin);
    return;
  }
  // The dock's picture continues under the bar: the origin moves by the bar's place in the dock.
  RECT origin = AOrigin;
  OffsetRect(&origin, ABar->Left(), ABar->Top());
  dock->DrawBackground(DC, R, AColor, ABrush, origin);
}

void TdxBarItemControlPainter::FillBarBackground(TCustomdxBarControl* ABar, HDC DC, TColor AColor, HBRUSH ABrush,
                                                 const RECT& R, const RECT& AOrigin) const {
  FillRectOrBitmap(DC, R, AOrigin, ABar->BarManager()->Backgrounds()->Bar(), AColor, ABrush);
}

bool TdxBarItemControlPainter::IsFloatingToolbarFramed(TCustomdxBarControl*) const { return false; }
HBRUSH TdxBarItemControlPainter::GetBkBrush(TCustomdxBarControl*) const { return SysBrush(COLOR_BTNFACE); }
HBRUSH TdxBarItemControlPainter::GetToolbarBkBrush(TCustomdxBarControl* ABar) const { return GetBkBrush(ABar); }
HBRUSH TdxBarItemControlPainter::GetCheckedBrush(TCustomdxBarControl*) const { return CheckeredBrush(); }
HBRUSH TdxBarItemControlPainter::GetFaceBrush(TCustomdxBarControl*) const { return SysBrush(COLOR_BTNFACE); }
HBRUSH TdxBarItemControlPainter::GetHighlightBrush(TCustomdxBarControl*) const { return SysBrush(COLOR_HIGHLIGHT); }

// Twice the width of a zero less one is an odd number, so the button has a middle column: a zero 7
// wide gives 13.
int32_t TdxBarItemControlPainter::GetDropDownButtonWidth(TCustomdxBarControl*, HDC, int32_t AZeroWidth) const {
  return 2 * AZeroWidth - 1;
}

int32_t TdxBarItemControlPainter::CalcEditHeight(TCustomdxBarControl*, HDC, int32_t AZeroHeight) const {
  return AZeroHeight + GetEditHeightExtra();
}

// ---- tool bars ------------------------------------------------------------------------------------------------------

int32_t TdxBarItemControlPainter::GetSeparatorMargin(TCustomdxBarControl* ABar) const {
  return (GetToolbarSeparatorSize(ABar, true) - 2) / 2;
}

int32_t TdxBarItemControlPainter::GetToolbarSeparatorSize(TCustomdxBarControl*, bool) const { return 6; }

// The RECT holds four thicknesses, one for each side, and not a position; its width and height
// mean nothing.
RECT TdxBarItemControlPainter::GetBorderSizes(TCustomdxBarControl*, TdxBarDockingStyle) const {
  const int32_t t = GetBorderThickness();
  return RECT{t, t, t, t};
}

RECT TdxBarItemControlPainter::GetDockedBorderSizes(TdxBar*, TdxBarDockingStyle) const { return RECT{2, 2, 2, 2}; }

void TdxBarItemControlPainter::FillFrameRect(TCustomdxBarControl*, HDC DC, HBRUSH ABrush, const RECT& R) const {
  FillRect(DC, &R, ABrush);
}

int32_t TdxBarItemControlPainter::GetSmallCaptionHeight() const {
  NONCLIENTMETRICS metrics{};
  // Windows reads cbSize to learn which layout of the structure it gets, so it has to be set
  // before the call.
  metrics.cbSize = sizeof(metrics);
  SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
  return metrics.iSmCaptionHeight;
}

SIZE TdxBarItemControlPainter::GetCaptionButtonSize() const {
  const int32_t h = GetSmallCaptionHeight();
  return SIZE{h, h};
}

// Paints the margins on both sides with the bar's background and the line between them. With R 6
// high and a margin of 2, rows 0 to 1 and 4 to 5 are background and the etched edge fills rows 2
// and 3. AHorizontal tells the direction of the line, not that of the bar.
void TdxBarItemControlPainter::DrawSeparator(TCustomdxBarControl* ABar, HDC DC, bool AHorizontal, HBRUSH ABrush,
                                             const RECT& R) const {
  const int32_t margin = GetSeparatorMargin(ABar);
  RECT line = R;
  if (AHorizontal) {
    ABar->DrawBackground(DC, RECT{R.left, R.top, R.right, R.top + margin}, true, clNone, ABrush);
    ABar->DrawBackground(DC, RECT{R.left, R.bottom - margin, R.right, R.bottom}, true, clNone, ABrush);
    line.top += margin;
    line.bottom -= margin;
    DrawEdge(DC, &line, EDGE_ETCHED, BF_TOP);
  } else {
    ABar->DrawBackground(DC, RECT{R.left, R.top, R.left + margin, R.bottom}, true, clNone, ABrush);
    ABar->DrawBackground(DC, RECT{R.right - margin, R.top, R.right, R.bottom}, true, clNone, ABrush);
    line.left += margin;
    line.right -= margin;
    DrawEdge(DC, &line, EDGE_ETCHED, BF_LEFT);
  }
}

// State 0 shows no button at all, just the colour of an active caption. Other states get a one
// pixel frame with the fill kept inside it: the highlight brush for state 1, the face brush for
// the rest.
void TdxBarItemControlPainter::DrawCaptionButtonBackground(TCustomdxBarControl* ABar, HDC DC, int32_t AState,
                                                           const RECT& R) const {
  if (AState == 0) {
    FillRectWithColor(DC, R, GetCaptionColor(ABar, true));
    return;
  }
  DrawHighlightFrame(DC, R);
  RECT r = R;
  InflateRect(&r, -1, -1);
  FillRect(DC, &r, AState == 1 ? GetHighlightBrush(ABar) : GetFaceBrush(ABar));
}

void TdxBarItemControlPainter::DrawCloseButton(TCustomdxBarControl*, HDC, const RECT&) const {}
void TdxBarItemControlPainter::DrawDockedBorder(TCustomdxBarControl*, HDC, HBRUSH, const RECT&) const {}
void TdxBarItemControlPainter::DrawFloatingFrame(TCustomdxBarControl*, HDC, HBRUSH, int32_t, const RECT&) const {}

// Paints the caption strip of a floating bar: a row below it, the background, the close button,
// the text and at last the mark. The close button takes space from the right and the mark from the
// left, so both must be settled before the text rectangle is made. The DC is left as it was found,
// apart from what it now shows.
void TdxBarItemControlPainter::DrawFloatingCaption(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush, bool AActive,
                                                   const RECT& R) const {
  const RECT below{R.left, R.bottom, R.right, R.bottom + 1};
  FillRect(DC, &below, ABrush);
  if (FillsCaptionBackground()) FillFrameRect(ABar, DC, ABrush, R);
  RECT textRect = R;
  // GetCaptionButtonSize makes the button a square of the caption's height, so that much is taken
  // off the right side of the text.
  if (ABar->HasCloseButton()) {
    textRect.right -= GetSmallCaptionHeight();
    ABar->DrawCloseButton(DC);
  }
  int32_t x = R.left + 2;
  if (ABar->HasCaptionMark()) GetCaptionButtonsLeft(ABar, x, textRect);

  NONCLIENTMETRICS metrics{};
  metrics.cbSize = sizeof(metrics);
  SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
  LOGFONT lf = metrics.lfSmCaptionFont;
  TdxBarManager* manager = ABar->BarManager();
  if (!manager->UseSystemFont()) {
    const String face = ABar->Canvas()->Font()->Name();
    // One place is kept for the closing zero, because LOGFONT holds the face name in a fixed
    // array. A longer name is cut.
    const size_t n = std::min(face.size(), sizeof(lf.lfFaceName) - 1);
    face.copy(lf.lfFaceName, n);
    lf.lfFaceName[n] = 0;
    // A negative lfHeight gives the height of the characters. A system size of -9 is thus raised
    // to -11, while -12 stays. The limit holds just for the bar's own font.
    if (lf.lfHeight >= -10) lf.lfHeight = -11;
  }
  HFONT font = CreateFontIndirect(&lf);
  HGDIOBJ oldFont = SelectObject(DC, font);
  const bool transparent = FillsCaptionBackground();
  const COLORREF oldText = SetTextColor(DC, ColorToRGB(GetCaptionTextColor(ABar)));
  const COLORREF oldBack = SetBkColor(DC, ColorToRGB(GetCaptionColor(ABar, AActive)));
  const int oldMode = SetBkMode(DC, transparent ? TRANSPARENT : OPAQUE);
  const String caption = ABar->Bar() ? ABar->Bar()->Caption() : String();
  // The caption's background; the text ends two pixels before the caption buttons, with an ellipsis when it
  // does not fit, never cut in the middle of a letter.
  if (!transparent) ExtTextOutString(DC, x, textRect.top, ETO_OPAQUE | ETO_CLIPPED, &textRect, String());
  RECT text{x, textRect.top, textRect.right - 2, textRect.bottom};
  // With both buttons on a narrow bar no room may be left, and then no text is drawn.
  if (text.right > text.left)
    DrawTextString(DC, caption, text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT | DT_END_ELLIPSIS);
  SetBkMode(DC, oldMode);
  SetBkColor(DC, oldBack);
  SetTextColor(DC, oldText);
  // The font was made for this one call. It has to leave the DC before it can be deleted.
  SelectObject(DC, oldFont);
  DeleteObject(font);
  if (ABar->HasCaptionMark()) ABar->DrawCaptionMark(DC);
}

void TdxBarItemControlPainter::DrawCaptionMenuButton(TCustomdxBarControl* ABar, HDC DC, const RECT& R) const {
  DrawTriangle(ABar, DC, R);
}

void TdxBarItemControlPainter::DrawMark(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush, const RECT& R) const {
  DrawMarkBackground(ABar, DC, ABrush, R);
  DrawMarkContents(ABar, DC, R);
}

void TdxBarItemControlPainter::DrawMDIButton(TCustomdxBarControl*, int32_t, const RECT&, HDC, bool, bool) const {}

// The grip takes a strip of its own height at the bottom of R, over the full width, and the bar's
// background fills what is above. The two parts meet at gripRect.top, so R is covered without a
// gap.
void TdxBarItemControlPainter::DrawBarSizeGrip(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush, const RECT& R) const {
  const SIZE grip = GetSizeGripSize(ABar->BarManager());
  const RECT gripRect{R.left, R.bottom - grip.cy, R.right, R.bottom};
  DrawSizeGripGlyph(ABar, DC, ABrush, gripRect);
  ABar->DrawBackground(DC, RECT{R.left, R.top, R.right, gripRect.top}, false, clNone, ABrush);
}

void TdxBarItemControlPainter::DrawBarSizeGripArea(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush,
                                                   const RECT& R) const {
  ABar->DrawBackground(DC, R, false, clNone, ABrush);
}

// The base has no mark: the area is empty, and a style that shows one has to supply its rectangle.
// InvalidateMark and GetCaptionButtonsLeft both build on these two methods.
RECT TdxBarItemControlPainter::GetMarkRect(TCustomdxBarControl* ABar) const { return GetMarkArea(ABar); }
RECT TdxBarItemControlPainter::GetMarkArea(TCustomdxBarControl*) const { return RECT{}; }

// Asks for a repaint of the mark alone where possible. Without a window there is nothing to
// repaint yet, so the call does nothing.
void TdxBarItemControlPainter::InvalidateMark(TCustomdxBarControl* ABar) const {
  if (!ABar->HandleAllocated()) return;
  // In a docked bar the mark lies in the client area and can be invalidated by its rectangle,
  // without erasing. A floating bar shows it in the caption, which InvalidateRect does not reach,
  // so the whole non-client area is painted at once through WM_NCPAINT.
  if (ABar->DockingStyle() != dsNone) {
    const RECT r = GetMarkArea(ABar);
    InvalidateRect(ABar->Handle(), &r, FALSE);
  } else {
    SendMessage(ABar->Handle(), WM_NCPAINT, 1, 0);
  }
}

void TdxBarItemControlPainter::DrawToolbarBackground(TCustomdxBarControl*, HDC DC, TColor AColor, HBRUSH ABrush,
                                                     const RECT& R, const RECT& AOrigin) const {
  FillRectOrBitmap(DC, R, AOrigin, nullptr, AColor, ABrush);
}

SIZE TdxBarItemControlPainter::GetSizeGripSize(TdxBarManager*) const {
  return SIZE{GetSystemMetrics(SM_CXHSCROLL), GetSystemMetrics(SM_CYHSCROLL)};
}

int32_t TdxBarItemControlPainter::GetBottomBarExtraHeight(TdxBarManager*) const { return 2; }

// ---- the quick-customize bar ------------------------------------------------------------------------------------

void TdxBarItemControlPainter::DrawQuickItemGlyphCell(TdxBarItemControl*, HDC, bool, int32_t& ARight, RECT& R) const {
  R.right = R.left + (R.bottom - R.top);
  ARight = R.right;
}

void TdxBarItemControlPainter::DrawQuickItemCheck(TdxBarItemControl*, HDC, bool, const RECT&, const RECT&) const {}

// Paints over the stretch of edge where the bar touches its owner, so that the two look joined. An
// empty rectangle means that there is no such stretch.
void TdxBarItemControlPainter::FillBarJoint(TCustomdxBarControl* ABar, HDC DC) const {
  const RECT joint = ABar->GetOwnerEdgeRect(false);
  if (!IsRectEmpty(&joint)) FillRect(DC, &joint, ABar->CachedBkBrush());
}

// ---- buttons and sub-items ---------------------------------------------------------------------------------------

void TdxBarItemControlPainter::AdjustMenuItemWidth(TdxBarItemControl*, int32_t&) const {}

void TdxBarItemControlPainter::DrawButtonArrowPart(TdxBarItemControl*, HDC, const RECT&, HBRUSH, int32_t, bool, bool,
                                                   bool, bool, bool, int32_t) const {}

void TdxBarItemControlPainter::OffsetPressedContent(TdxBarItemControl*, bool, RECT&) const {}
void TdxBarItemControlPainter::OffsetPressedText(TdxBarItemControl*, bool, RECT&) const {}

// A font height may be negative, which is the usual way to give a character height, hence the
// absolute value: -12 gives an indent of 6.
int32_t TdxBarItemControlPainter::GetSubItemTextIndent(TdxBarItemControl* AItem) const {
  return std::abs(AItem->Parent()->Canvas()->Font()->Height()) / 2;
}

// In a menu, or without a glyph, the line height decides. With a glyph it is the button height, or
// the button width on a rotated vertical bar, where the sides are swapped. A visible caption can
// raise it to the line height but not lower it.
int32_t TdxBarItemControlPainter::GetSubItemHeight(TdxBarItemControl* AItem) const {
  TCustomdxBarControl* bar = AItem->Parent();
  if (IsMenuWindow(bar)) return bar->LineHeight();
  if (!AItem->HasGlyph()) return bar->LineHeight();
  TdxBarManager* manager = bar->BarManager();
  int32_t h = IsRotatedVerticalToolbar(bar) ? manager->ButtonWidth() : manager->ButtonHeight();
  if (AItem->ShowsCaption()) h = std::max(h, bar->LineHeight());
  return h;
}

// Must leave room for all that DrawSubItemParts draws, so the two have to be changed together. The
// caption is measured without its accelerator marks, which take no width on the screen.
int32_t TdxBarItemControlPainter::GetSubItemWidth(TdxBarItemControl* AItem) const {
  TCustomdxBarControl* bar = AItem->Parent();
  TCanvas* canvas = bar->Canvas();
  const int32_t textWidth = canvas->TextWidth(RemoveAmpersands(AItem->GetCaption()));
  // A menu line needs its text, two squares of the line height, one for the glyph and one for the
  // arrow, and 3 pixels: a text of 60 with lines of 20 gives 103.
  if (IsMenuWindow(bar)) return textWidth + 2 * bar->LineHeight() + 3;
  TdxBarManager* manager = bar->BarManager();
  const bool caption = AItem->ShowsCaption();
  int32_t w = caption ? textWidth : 0;
  if (AItem->HasGlyph())
    w += (IsRotatedVerticalToolbar(bar) ? manager->ButtonHeight() : manager->ButtonWidth()) + (caption ? 4 : 0);
  else if (caption)
    w += 2 * GetSubItemTextIndent(AItem);
  // Room for the drop-down arrow, which a main menu does not draw. With a text of 60, a glyph
  // button of 23 and a line height of 20 the sum is 60 + 23 + 4 + 10 = 97, and 87 in a main menu.
  if (!IsMainMenuBar(bar)) w += bar->LineHeight() / 2;
  return w;
}

void TdxBarItemControlPainter::DrawSubItem(TdxBarItemControl* AItem, HDC DC, const RECT& R, bool AHot, bool ADown,
                                           int32_t AKind) const {
  DrawSubItemParts(AItem, DC, R, AHot, ADown, AKind, false);
}

// Draws a sub-item in a menu or on a bar; AFlatLook lets styles share the layout and change the
// colours. A menu line is a caption plus an arrow at its right end. On a bar the glyph comes
// first, then the text in the space it leaves, then the arrow at the end.
void TdxBarItemControlPainter::DrawSubItemParts(TdxBarItemControl* AItem, HDC DC, const RECT& R, bool AHot,
                                                bool ADown, int32_t AKind, bool AFlatLook) const {
  TCustomdxBarControl* bar = AItem->Parent();
  TdxBarManager* manager = bar->BarManager();
  const bool whiteFace = IsWhiteBtnFace();
  if (AKind == dxBarPaintMenu) {
    RECT r = R;
    DrawItemCaption(AItem, DC, r, AHot, true, false);
    const int32_t size = bar->Indent();
    // The arrow starts one line height before the right edge, in the square that GetSubItemWidth
    // reserves, and its rectangle is two pixels wider than the arrow.
    const RECT arrow{R.right - bar->LineHeight(), R.top, R.right - bar->LineHeight() + size + 2, R.bottom};
    // The classic look turns the arrow to the selected colour whenever the line is hot. The flat
    // look does so just when the button face is white.
    DrawArrowOfSize(DC, arrow, true, AFlatLook, AHot && (!AFlatLook || whiteFace), AItem->GetEnabled(), size);
    return;
  }
  TdxBarPaintFlags flags;
  flags.Kind = AKind;
  flags.Hot = AHot;
  flags.Down = ADown;
  flags.OpensMenu = true;
  DrawItemGlyph(AItem, R, nullptr, flags, false);
  const bool vertical = AKind == dxBarPaintVertical;
  const bool caption = AItem->ShowsCaption();
  RECT text = R;
  // The text starts after the glyph's cell, whose extent is the same button width or height that
  // DrawItemGlyph centres the glyph in. On a vertical bar the same step goes down instead of
  // right.
  if (AItem->HasGlyph())
    (vertical ? text.top : text.left) += vertical ? manager->ButtonHeight() : manager->ButtonWidth();
  else if (caption)
    (vertical ? text.top : text.left) += GetSubItemTextIndent(AItem);
  // The shift moves the whole rectangle, and the arrow is cut from it further down, so text and
  // arrow move together when the item is pressed.
  if (ADown && !SuppressesPressedOffset(AItem) && !AFlatLook) OffsetRect(&text, 1, 1);
  const bool mainMenu = IsMainMenuBar(bar);
  const int32_t size = bar->Indent() - 1;
  // With an indent of 5 the arrow size is 4 and it takes 10 pixels from the end of the text. A
  // main menu keeps the full length for the caption.
  const int32_t arrowExtent = mainMenu ? 0 : size * 2 + 2;
  if (caption) {
    RECT t = text;
    (vertical ? t.bottom : t.right) -= arrowExtent;
    const bool selected = AFlatLook ? AHot && !ADown && whiteFace : SuppressesPressedOffset(AItem) && AHot;
    DrawItemText(AItem, DC, AItem->GetCaption(), t, 0, AItem->GetEnabled(), selected, vertical, true,
                 AFlatLook && !whiteFace);
  }
  if (mainMenu) return;
  RECT arrow = text;
  if (vertical) {
    arrow.top = text.bottom - arrowExtent;
  } else {
    arrow.left = text.right - arrowExtent;
    // Centred across the text line.
    const int32_t line = std::abs(bar->Canvas()->Font()->Height());
    arrow.top = text.top + (RectHeight(text) - line) / 2;
    arrow.bottom = arrow.top + line;
  }
  const bool selected = AFlatLook ? AHot && whiteFace && !ADown : false;
  // The quick-customize bar's line opens its menu beside it, as a menu line does: its arrow says so, and says
  // on which side.
  if (!vertical && bar->OpensSubMenuLeftOf(AItem))
    DrawLeftArrowOfSize(DC, arrow, AFlatLook, selected, AItem->GetEnabled(), size);
  else
    DrawArrowOfSize(DC, arrow, vertical || bar->IsQuickCustomizeBar(), AFlatLook, selected, AItem->GetEnabled(), size);
}

// ---- menu windows ------------------------------------------------------------------------------------------------

void TdxBarItemControlPainter::DrawMenuFrame(TCustomdxBarControl* ABar, HDC DC, const RECT& R) const {
  RECT r = R;
  RECT left{r.left, r.top, r.left + 1, r.bottom}, top{r.left, r.top, r.right, r.top + 1};
  FillRect(DC, &left, GetSysColorBrush(COLOR_BTNFACE));
  FillRect(DC, &top, GetSysColorBrush(COLOR_BTNFACE));
  DrawEdge(DC, &r, BDR_RAISEDOUTER, BF_RIGHT | BF_BOTTOM);
  const RECT strip = ABar->GetDetachStripWindowRect();
  // An empty rectangle means that the menu has no strip, and the outer edge is then all there is
  // to draw.
  if (IsRectEmpty(&strip)) return;
  // Inside the frame: the strip's surroundings down to the client area, then the strip.
  RECT around{r.left + 1, r.top + 1, r.right - 1, strip.bottom + 1};
  FillRect(DC, &around, GetSysColorBrush(COLOR_BTNFACE));
  RECT inner{r.left + 1, r.top + 1, r.right - 1, r.bottom};
  DrawEdge(DC, &inner, BDR_RAISEDINNER, BF_LEFT | BF_TOP | BF_RIGHT);
  FillDetachCaption(ABar, DC, strip);
}

// A null brush stands for the style's menu background. The whole of R is filled before the edge is
// drawn, so this has to run before anything inside the menu is painted.
void TdxBarItemControlPainter::DrawMenuBorder(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush, const RECT& R) const {
  HBRUSH brush = ABrush ? ABrush : GetMenuBkBrush(ABar);
  RECT r = R;
  // A detachable menu's edge runs on up into the strip's surroundings.
  if (ABar->HasDetachStrip()) r.top -= 2;
  FillRect(DC, &r, brush);
  DrawEdge(DC, &r, BDR_RAISEDINNER, BF_RECT);
  InflateRect(&r, -1, -1);
  FrameRect(DC, &r, brush);
}

void TdxBarItemControlPainter::FillDetachCaption(TCustomdxBarControl* ABar, HDC DC, const RECT& R) const {
  FillRect(DC, &R, GetSysColorBrush(ABar->DetachHot() ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
}

// Measures with the menu font in a screen DC, so the menu's own DC is not needed. The strip is
// half a text line high, made odd: a text height of 16 gives 9 and one of 13 gives 7.
int32_t TdxBarItemControlPainter::DetachStripHeight(TCustomdxBarControl* ABar) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, ABar->GetFontHandle());
  SIZE size{};
  GetTextExtentPoint32(dc, "Qq", 2, &size);
  // The font belongs to the bar, so it is just taken out of the DC again; the screen DC must be
  // released after that.
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  int32_t h = size.cy / 2;
  if (h % 2 == 0) ++h;
  return h;
}

HBRUSH TdxBarItemControlPainter::GetMenuBkBrush(TCustomdxBarControl*) const { return GetSysColorBrush(COLOR_BTNFACE); }

void TdxBarItemControlPainter::CalcMenuItemHeight(TCustomdxBarControl* AMenu, int32_t& ALineHeight,
                                                  int32_t& AGlyphScaleBase, int32_t& AExpandButtonHeight,
                                                  int32_t& AMenuArrowWidth) const {
  // The division comes first, so the width grows in steps of 3: line heights from 20 to 23 all
  // give 5 * 3 + 1 = 16. The line height is passed by reference, yet stays unchanged here.
  AMenuArrowWidth = ALineHeight / 4 * 3 + 1;
  AExpandButtonHeight = ExpandButtonHeightFor(AMenu, AMenu->Canvas()->TextHeight("0") + 1);
  AGlyphScaleBase = 19;
}

// Adjusts a wanted button height until its chevron size is even. 14 gives a chevron of 4 and
// stays. 12 gives 3, so the height becomes 2 * 3 + 4 = 10, and that height yields a chevron of 2.
int32_t TdxBarItemControlPainter::ExpandButtonHeightFor(TCustomdxBarControl* AMenu, int32_t AHeight) const {
  // The two chevrons sit centred only with an even size.
  const int32_t chevron = GetMenuExpandChevronSize(AMenu, AHeight);
  return chevron % 2 != 0 ? 2 * chevron + 4 : AHeight;
}

int32_t TdxBarItemControlPainter::GetMenuExpandChevronSize(TCustomdxBarControl*, int32_t AButtonHeight) const {
  return (AButtonHeight - 6) / 2;
}

RECT TdxBarItemControlPainter::GetMenuContentRect(TCustomdxBarControl* AMenu, int32_t* ATopLimit,
                                                  int32_t& ABottomLimit) const {
  return MenuContentRect(AMenu, ATopLimit, ABottomLimit, 2, true);
}

// Gives the client area for the menu lines, and the limits that depend on what the caller wants.
// With ATopLimit the limits are open, from 0 to INT32_MAX. With null the bottom limit leaves out
// the margin and the line of the expand mark, though the returned rectangle still includes that
// line.
RECT TdxBarItemControlPainter::MenuContentRect(TCustomdxBarControl* AMenu, int32_t* ATopLimit, int32_t& ABottomLimit,
                                               int32_t AMargin, bool ADetachStripTakesTop) const {
  // A detach strip above the client area takes over the top margin, for the styles that ask for
  // it.
  const int32_t top = ADetachStripTakesTop && AMenu->HasDetachStrip() ? 0 : AMargin;
  const RECT r{AMenu->GetBarSize() + AMargin, top, AMenu->ClientWidth() - AMargin, AMenu->ClientHeight() - AMargin};
  if (ATopLimit) {
    *ATopLimit = 0;
    ABottomLimit = INT32_MAX;
  } else {
    // In a client area 300 high with a margin of 2, a mark and lines of 20 the limit is 278, while
    // the rectangle ends at 298.
    ABottomLimit = AMenu->ClientHeight() - (AMenu->HasMark() ? AMenu->LineHeight() : 0) - AMargin;
  }
  return r;
}

void TdxBarItemControlPainter::AdjustMenuSize(TCustomdxBarControl* AMenu, SIZE& ASize) const {
  AdjustMenuSizeBy(AMenu, ASize, 6, 4);
}

// Turns the size of the lines into the size of the menu. A width of zero means that there is
// nothing to measure and gives a plain 100 without the extras. Lines of 150 by 200 with a mark,
// lines of 20, no side bar and extras of 6 and 4 give 156 by 224.
void TdxBarItemControlPainter::AdjustMenuSizeBy(TCustomdxBarControl* AMenu, SIZE& ASize, int32_t AWidthExtra,
                                                int32_t AHeightExtra) const {
  ASize.cx = ASize.cx != 0 ? ASize.cx + AMenu->GetBarSize() + AWidthExtra : 100;
  // One more line is added for the expand mark, and also for a menu with next to no height, so
  // that an empty menu does not collapse.
  if (ASize.cy < 3 || AMenu->HasMark()) ASize.cy += AMenu->LineHeight();
  ASize.cy += AHeightExtra;
  if (AMenu->HasDetachStrip()) ASize.cy += GetDetachCaptionHeight(AMenu);
}

namespace {

// The menu's background under R (client coordinates) in the brush.
void MenuBackground(TCustomdxBarControl* AMenu, HDC DC, HBRUSH ABrush, const RECT& R) {
  // The callers compute these bands from the positions of lines and margins, and a full menu
  // leaves some of them empty or inverted. Those are skipped here, so no caller has to test.
  if (R.right > R.left && R.bottom > R.top) AMenu->DrawBackground(DC, R, true, clNone, ABrush);
}

}  // namespace

// Paints what the items leave open in a menu: the scroll arrows, the space below the last line and
// the band around the expand button. It returns the rectangle of that button for the caller to
// draw, or an empty one without a mark or without visible items.
RECT TdxBarItemControlPainter::DrawMenuLinesRest(TCustomdxBarControl* AMenu, HDC DC, int32_t AVisibleCount,
                                                 bool AShadeScrollLine, int32_t ABottomMargin) const {
  TdxBarItemLinks* links = AMenu->ItemLinks();
  if (!links || links->VisibleItemCount() == 0) return RECT{};
  HBRUSH brush = GetMenuBkBrush(AMenu);
  const int32_t top = AMenu->TopIndex();
  const int32_t count = std::max(AVisibleCount, 1);
  bool hadRegion = false;
  HRGN saved = SaveCurrentClipRegion(DC, hadRegion);
  if (AMenu->CanScrollUp() && top < links->VisibleItemCount()) {
    const RECT line = links->VisibleItems(top)->ItemRect();
    // The arrow goes first and takes its own pixels out of the clip region, and the background
    // then fills around it. In the other order the background would wipe the arrow out.
    DrawMenuScrollArrow(AMenu, DC, true, line);
    MenuBackground(AMenu, DC, brush, line);
    // The region is restored to end the cut-out of the upper arrow, then saved anew, because the
    // lower arrow makes a cut-out of its own and the restore at the end needs a saved region to go
    // with it.
    RestoreSavedClipRegion(DC, saved, hadRegion);
    saved = SaveCurrentClipRegion(DC, hadRegion);
  }
  const int32_t last = std::min(top + count, links->VisibleItemCount()) - 1;
  TdxBarItemControl* lastControl = last >= 0 ? links->VisibleItems(last)->Control() : nullptr;
  RECT r = lastControl ? AMenu->GetItemFullRect(lastControl, true) : RECT{};
  // Without a usable last line the content rectangle is folded to its top edge, so that the fill
  // below covers the content area from there.
  if (IsRectEmpty(&r)) {
    int32_t bottom = 0;
    r = GetMenuContentRect(AMenu, nullptr, bottom);
    r.bottom = r.top;
  }
  const bool scrollDown = AMenu->CanScrollDown();
  if (scrollDown) {
    DrawMenuScrollArrow(AMenu, DC, false, r);
    // The shade boundary is one row of pixels at the top of the line that now shows the arrow.
    // That row is drawn first and then left out of r, or the background would cover it.
    if (AShadeScrollLine && lastControl && lastControl->ShadeBoundary) {
      const RECT row{r.left - 1, r.top, r.right + 1, r.top + 1};
      FillRect(DC, &row, GetSysColorBrush(lastControl->RarelyUsed ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT));
      ++r.top;
    }
    MenuBackground(AMenu, DC, brush, r);
  }
  const int32_t expandHeight = AMenu->HasMark() ? AMenu->LineHeight() : 0;
  const int32_t bottom = AMenu->ClientHeight() - ABottomMargin - expandHeight;
  MenuBackground(AMenu, DC, brush, RECT{r.left, r.bottom, r.right, bottom});
  RestoreSavedClipRegion(DC, saved, hadRegion);
  if (!expandHeight) return RECT{};
  // The expand button takes the bottom of its line; the band above it shows the background.
  const int32_t buttonTop = bottom + expandHeight - AMenu->ExpandButtonHeight();
  MenuBackground(AMenu, DC, brush, RECT{r.left, bottom, r.right, buttonTop});
  return RECT{r.left, buttonTop, r.right, bottom + expandHeight};
}

void TdxBarItemControlPainter::DrawMenuItems(TCustomdxBarControl* AMenu, HDC DC, int32_t AVisibleCount) const {
  const RECT button = DrawMenuLinesRest(AMenu, DC, AVisibleCount, true, GetMenuBottomMargin());
  // Nothing came back, so there is no expand button to draw.
  if (IsRectEmpty(&button)) return;
  if (AMenu->MarkState() == 1) {
    RECT r = button;
    DrawEdge(DC, &r, BDR_RAISEDINNER, BF_RECT);
    InflateRect(&r, -1, -1);
    // The brush for recent items may be null, and then the menu's background serves instead. This
    // is the raised look for mark state 1; other states just show the menu behind the chevrons.
    HBRUSH recent = AMenu->RecentItemsBrush();
    FillRect(DC, &r, recent ? recent : GetMenuBkBrush(AMenu));
  } else {
    MenuBackground(AMenu, DC, GetMenuBkBrush(AMenu), button);
  }
  DrawMenuExpandButton(AMenu, DC, false, button);
}

void TdxBarItemControlPainter::DrawMenuBackground(TCustomdxBarControl* AMenu, HDC DC, TColor AColor, HBRUSH ABrush,
                                                  const RECT& R) const {
  FillRectOrBitmap(DC, R, R, AMenu->GetMenuBackgroundBitmap(), AColor, ABrush);
}

// Draws the separator above a menu line, in the space that ends at the top of R, and stores its
// rectangle in the line. The background is painted with the etched line cut out, and the line
// itself comes afterwards.
void TdxBarItemControlPainter::DrawMenuSeparator(TCustomdxBarControl* AMenu, TdxBarItemControl* ALine, HDC DC,
                                                 const RECT& R, int32_t AEdgeExtension) const {
  RECT sep{R.left, R.top - AMenu->GetSeparatorSize(), R.right, R.top};
  const bool rarely = ALine->RarelyUsed, boundary = rarely && ALine->ShadeBoundary;
  HBRUSH brush = AMenu->CachedBkBrush();
  // Where the rarely used shade begins, the separator takes one more row at the top and the menu's
  // ordinary brush, so that the shade starts below it and not in it.
  if (boundary) {
    --sep.top;
    brush = AMenu->GetBkBrush();
  }
  ALine->SeparatorRect = sep;
  const bool fill = rarely && !boundary;
  RECT around = sep;
  // Inside the shaded part the fill is made wider on both sides than the separator, while
  // SeparatorRect keeps the plain width.
  if (fill) {
    around.left -= AEdgeExtension;
    around.right += GetMenuGlyphColumnExtra(AMenu) + 1;
  }
  const int32_t indent = AMenu->BarManager()->MenuSeparatorIndent();
  RECT line = sep;
  // Four pixels off the top and the bottom leave the etched line in the middle: a separator 10
  // high keeps 2 rows for it.
  InflateRect(&line, -indent, -4);
  bool hadRegion = false;
  HRGN saved = SaveCurrentClipRegion(DC, hadRegion);
  // Cutting the line out keeps its pixels from being painted twice, first as background and then
  // as line.
  ExcludeClipRect(DC, line.left, line.top, line.right, line.bottom);
  DrawItemBackground(ALine, DC, fill, brush, around);
  RestoreSavedClipRegion(DC, saved, hadRegion);
  DrawEdge(DC, &line, EDGE_ETCHED, BF_TOP);
}

void TdxBarItemControlPainter::DrawMenuItemBackground(TCustomdxBarControl*, TdxBarItemControl*, HDC, const RECT&,
                                                      int32_t, int32_t) const {}

// Draws the arrow and leaves its shape cut out of the DC's clip region. The caller must save the
// region before and restore it after painting the background, as DrawMenuLinesRest does.
void TdxBarItemControlPainter::DrawMenuScrollArrow(TCustomdxBarControl* AMenu, HDC DC, bool AUp, const RECT& R) const {
  const int32_t lineHeight = AMenu->LineHeight();
  // Sizes follow the line height but have a floor, so a tiny font still gives a two-row arrow. A
  // line height of 21 makes half 5 and the band 6: six rows, from 1 to 11 pixels wide.
  const int32_t half = std::max(lineHeight / 3 - 2, 1);
  const int32_t band = std::max(lineHeight / 3 - 1, half + 1);
  const int32_t cx = (R.left + R.right) / 2;
  const int32_t top = R.top + (RectHeight(R) - band) / 2;
  const int32_t y0 = top + (band - (half + 1)) / 2;
  HBRUSH brush = GetSysColorBrush(COLOR_BTNTEXT);
  // Row by row: the apex one pixel wide, each row two wider; each row then leaves the clip region (one
  // pixel wider on either side), so that the line's background does not cover it.
  for (int32_t i = 0; i <= half; ++i) {
    // The half width of a row grows from 0 for an arrow pointing up and shrinks to 0 for one
    // pointing down.
    const int32_t w = AUp ? i : half - i;
    const RECT row{cx - w, y0 + i, cx + w + 1, y0 + i + 1};
    FillRect(DC, &row, brush);
  }
  // The cut-out is a second loop because a row's margin of one pixel may not be removed from the
  // clip region until all the rows are drawn.
  for (int32_t i = 0; i <= half; ++i) {
    const int32_t w = (AUp ? i : half - i) + 1;
    ExcludeClipRect(DC, cx - w, y0 + i, cx + w + 1, y0 + i + 1);
  }
}

// n is the width of a chevron less one pixel, and its depth is half of that. The minimum of 2
// keeps a visible angle in a very low button. The colour changes to the button face when the
// button is hot and the face is white.
void TdxBarItemControlPainter::DrawMenuExpandButton(TCustomdxBarControl* AMenu, HDC DC, bool AHot, const RECT& R) const {
  const int32_t n = std::max(GetMenuExpandChevronSize(AMenu, RectHeight(R)), 2);
  const COLORREF color = GetSysColor(IsWhiteBtnFace() && AHot ? COLOR_BTNFACE : COLOR_BTNTEXT);
  // Two chevrons pointing down, the second half a chevron lower; small ones are one pixel row thick (two
  // rows would run the chevrons into one), larger ones thicker.
  const int32_t thickness = std::max(n / 4, 1);
  const int32_t x = R.left + (RectWidth(R) - (n + 1)) / 2;
  const int32_t y = R.top + (RectHeight(R) - (n + thickness)) / 2;
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HGDIOBJ old = SelectObject(DC, pen);
  for (int32_t chevron = 0; chevron < 2; ++chevron)
    for (int32_t thick = 0; thick < thickness; ++thick) {
      const int32_t top = y + chevron * (n / 2) + thick;
      MoveToEx(DC, x, top, nullptr);
      LineTo(DC, x + n / 2, top + n / 2);
      // LineTo leaves out its end point, so the line aims one step further up and right. The last
      // pixel drawn is then at x + n and at the same height as the first.
      LineTo(DC, x + n + 1, top - 1);
    }
  SelectObject(DC, old);
  DeleteObject(pen);
}

// ---- edit and combo items ------------------------------------------------------------------------------------------

void TdxBarItemControlPainter::GetEditColors(bool AEnabled, TCustomdxBarControl* ABar, COLORREF& AText,
                                             COLORREF& ABack) const {
  if (AEnabled) {
    AText = GetSysColor(COLOR_WINDOWTEXT);
    ABack = GetSysColor(COLOR_WINDOW);
    return;
  }
  AText = GetSysColor(COLOR_GRAYTEXT);
  LOGBRUSH lb{};
  // GetObject reads the colour back out of the brush. The cached brush may be null, hence the
  // style's own brush as a substitute.
  GetObject(ABar->CachedBkBrush() ? ABar->CachedBkBrush() : GetBkBrush(ABar), sizeof(lb), &lb);
  ABack = lb.lbColor;
}

// The 6 pixels match DrawEditCaption: 2 added to the caption's rectangle and 4 for the gap before
// the edit. A change to one has to be made in both.
int32_t TdxBarItemControlPainter::GetEditCaptionWidth(TdxBarItemControl*, int32_t AWidth) const { return AWidth + 6; }

namespace {

// The cached brush can be null, so the style's background brush steps in. Neither is created here
// and callers must not delete the result.
HBRUSH BarBrushOf(const TdxBarItemControlPainter& APainter, TdxBarItemControl* AItem) {
  TCustomdxBarControl* bar = AItem->Parent();
  return bar->CachedBkBrush() ? bar->CachedBkBrush() : APainter.GetBkBrush(bar);
}

}  // namespace

// Draws two rings, each one pixel wide, and shrinks R by 2 on every side to what is left for the
// edit. The outer ring is sunken when hot and otherwise looks like the background.
void TdxBarItemControlPainter::DrawEditFrame(TdxBarItemControl* AItem, HDC DC, RECT& R, bool AHot) const {
  HBRUSH barBrush = BarBrushOf(*this, AItem);
  const bool enabled = AItem->GetEnabled();
  const bool rarely = AItem->RarelyUsed && IsMenuWindow(AItem->Parent());
  if (AHot)
    DrawEdge(DC, &R, BDR_SUNKENOUTER, BF_RECT);
  else
    FrameItemRect(AItem, DC, rarely, barBrush, R);
  InflateRect(&R, -1, -1);
  // When hot, rarely used or disabled, the inner ring is drawn with a brush, a light one for a
  // disabled item. In the remaining case the bar's background shows through.
  FrameItemRect(AItem, DC, AHot || rarely || !enabled, enabled ? barBrush : GetSysColorBrush(COLOR_BTNHIGHLIGHT), R);
  InflateRect(&R, -1, -1);
}

// Paints the caption at the left of an edit item and moves R.left past it, so the caller goes on
// with the rest of the rectangle. A caption 40 wide takes 42 pixels, then a gap of 4 follows, and
// R starts 46 further right. The hot colours apply just in menus.
void TdxBarItemControlPainter::DrawEditCaption(TdxBarItemControl* AItem, HDC DC, RECT& R, const String& ACaption,
                                               bool AHot) const {
  TCustomdxBarControl* bar = AItem->Parent();
  const bool inMenu = IsMenuWindow(bar);
  const SIZE size = GetTextExtentString(DC, RemoveAmpersands(ACaption));
  const RECT caption{R.left, R.top, R.left + size.cx + 2, R.bottom};
  R.left = caption.right + 4;
  HBRUSH barBrush = BarBrushOf(*this, AItem);
  const bool hot = inMenu && AHot, rarely = inMenu && AItem->RarelyUsed;
  DrawItemBackground(AItem, DC, hot || rarely, hot ? GetHighlightBrush(bar) : barBrush, caption);
  DrawItemText(AItem, DC, ACaption, caption, 2, AItem->GetEnabled(), hot, false, true, false);
  // Fills the gap between caption and edit. It takes the rarely used shade but not the highlight,
  // so a hot line is highlighted behind its caption alone.
  DrawItemBackground(AItem, DC, rarely, barBrush, RECT{caption.right, R.top, R.left, R.bottom});
}

void TdxBarItemControlPainter::DrawEditText(TdxBarItemControl* AItem, HDC DC, const RECT& R) const {
  COLORREF text = 0, back = 0;
  GetEditColors(AItem->GetEnabled(), AItem->Parent(), text, back);
  DrawEditTextIn(AItem, DC, R, text, back);
}

// Lets the item draw its own content in the given colours, clipped to R. SaveDC and RestoreDC
// bracket the work, so the clip and whatever DrawInterior changes in the DC end here.
void TdxBarItemControlPainter::DrawEditTextIn(TdxBarItemControl* AItem, HDC DC, const RECT& R, COLORREF AText,
                                              COLORREF ABack) const {
  TCustomdxBarControl* bar = AItem->Parent();
  const int saved = SaveDC(DC);
  IntersectClipRect(DC, R.left, R.top, R.right, R.bottom);
  HGDIOBJ oldFont = SelectObject(DC, bar->GetFontHandle());
  {
    // The canvas borrows the DC. It has to let go of it before it is destroyed and before the old
    // font and state come back, and the inner block fixes that order.
    TCanvas canvas;
    canvas.SetHandle(DC);
    canvas.Brush()->SetColor(static_cast<TColor>(ABack));
    canvas.Font()->SetColor(static_cast<TColor>(AText));
    AItem->DrawInterior(&canvas, R);
    canvas.SetHandle(nullptr);
  }
  SelectObject(DC, oldFont);
  RestoreDC(DC, saved);
}

// Fills R with the canvas brush, then draws the text in the canvas font's colour, which
// DrawEditTextIn has set on both. Two pixels are kept free at either side, and AdjustEditTextRect
// may move the text further.
void TdxBarItemControlPainter::DrawEditInterior(TdxBarItemControl*, TCanvas* ACanvas, const RECT& R,
                                                const String& AText) const {
  HDC dc = ACanvas->Handle();
  ACanvas->FillRect(R);
  RECT r = R;
  r.left += 2;
  r.right -= 2;
  AdjustEditTextRect(r);
  const int mode = SetBkMode(dc, TRANSPARENT);
  const COLORREF old = SetTextColor(dc, ColorToRGB(ACanvas->Font()->Color()));
  // At the top, where the inner edit shows its text when editing starts.
  DrawTextString(dc, AText, r, DT_SINGLELINE | DT_NOPREFIX | DT_LEFT);
  SetTextColor(dc, old);
  SetBkMode(dc, mode);
}

void TdxBarItemControlPainter::DrawComboLine(TCanvas* ACanvas, const RECT& R, const String& AText, bool) const {
  DrawComboText(ACanvas, R, AText, false);
}

// Draws a combo text in one of two positions: 2 pixels below the top, to match an edit's text, or
// centred in the line. The vertical centring flag is left out in the first case, since it would
// undo the offset.
void TdxBarItemControlPainter::DrawComboText(TCanvas* ACanvas, const RECT& R, const String& AText,
                                             bool AAtEditTextTop) const {
  HDC dc = ACanvas->Handle();
  ACanvas->FillRect(R);
  RECT r{R.left + 2, R.top + (AAtEditTextTop ? 2 : 0), R.right, R.bottom};
  const int mode = SetBkMode(dc, TRANSPARENT);
  const COLORREF old = SetTextColor(dc, ColorToRGB(ACanvas->Font()->Color()));
  DrawTextString(dc, AText, r, DT_SINGLELINE | DT_NOPREFIX | (AAtEditTextTop ? 0u : UINT(DT_VCENTER)));
  SetTextColor(dc, old);
  SetBkMode(dc, mode);
}

// A start of 0 with an end of -1 selects the whole text of the edit.
void TdxBarItemControlPainter::SelectEditText(HWND AEdit, bool) const { SendMessage(AEdit, EM_SETSEL, 0, -1); }

void TdxBarItemControlPainter::GetDropDownButtonColors(TdxBarItemControl* AItem, int32_t AKind, bool AEnabled,
                                                       bool AHot, bool ADroppedDown, HBRUSH& ABrush,
                                                       int32_t& AColorIndex) const {
  GetItemColors(AItem, AKind, AEnabled, AHot, ADroppedDown, ABrush, AColorIndex);
}

void TdxBarItemControlPainter::DrawDropDownButton(TdxBarItemControl*, HDC, const RECT&, bool, bool, bool) const {}

int32_t TdxBarItemControlPainter::GetDropDownGripStripHeight() const { return GetDropDownGripHeight(); }

// Reserves the one pixel border of a drop-down window and, when it can be resized, the strip for
// the size grip. Without a sizeable window, an item or a bar with a handle, the corner is 0 and no
// strip is taken.
void TdxBarItemControlPainter::CalcDropDownRect(HWND AWindow, RECT& R, bool ASizeable, TdxBarItemControl* AItem,
                                                int32_t& ACorner) const {
  InflateRect(&R, -1, -1);
  ACorner = 0;
  TCustomdxBarControl* bar = AItem ? AItem->Parent() : nullptr;
  if (!ASizeable || !bar || !bar->HandleAllocated() || !AWindow) return;
  RECT window{};
  GetWindowRect(AWindow, &window);
  const POINT tl = bar->ScreenToClient(POINT{window.left, window.top});
  // The window moves into the bar's client coordinates with its size unchanged, because
  // GetItemRect is passed along with it and the two must share one origin.
  OffsetRect(&window, tl.x - window.left, tl.y - window.top);
  ACorner = GetSizeGripCorner(window, bar->GetItemRect(AItem));
  const int32_t strip = GetDropDownGripStripHeight();
  // Corners 2 and 3 put the strip at the bottom, the others at the top. The corner goes back to
  // the caller, and the non-client painting takes a corner as well, so that both can agree on the
  // side.
  if (ACorner == 2 || ACorner == 3)
    R.bottom -= strip;
  else
    R.top += strip;
}

void TdxBarItemControlPainter::DrawDropDownNonClient(HWND AWindow, bool ASizeable, int32_t ACorner, RECT& AGripRect,
                                                     RECT& ACloseRect, bool AHot, bool APressed) const {
  PaintDropDownNonClient(AWindow, ASizeable, false, ACorner, AGripRect, ACloseRect, AHot, APressed);
}

// ---- buttons inside items -------------------------------------------------------------------------------------------

void TdxBarItemControlPainter::DrawEllipsisButton(TdxBarItemControl* AItem, HDC DC, bool APressed, bool AHot,
                                                  RECT& AInner, const RECT& R) const {
  HBRUSH barBrush = BarBrushOf(*this, AItem);
  FrameItemRect(AItem, DC, true, barBrush, R);
  RECT second = R;
  InflateRect(&second, 0, -1);
  FrameItemRect(AItem, DC, true, barBrush, second);
  AInner = R;
  InflateRect(&AInner, -1, -1);
  DrawCheckedButton(AItem, DC, APressed, AHot, AInner);
  DrawEllipsisDots(AItem, DC, APressed, AHot, AInner, false);
}

void TdxBarItemControlPainter::DrawEllipsisDots(TdxBarItemControl* AItem, HDC DC, bool APressed, bool AHot,
                                                const RECT& AInner, bool AThemed) const {
  // The inner width is split into seven parts, of which the second, fourth and sixth are dots. A
  // width of 14 gives dots 2 wide at 2, 6 and 10. The minimum of 1 keeps them visible in a very
  // narrow button.
  const int32_t d = std::max<int32_t>(RectWidth(AInner) / 7, 1);
  // The classic dots sit 2d to d above the inner bottom, the themed ones 3d to 2d.
  const int32_t bottom = AInner.bottom - (AThemed ? 2 : 1) * d;
  for (int32_t k : {1, 3, 5}) {
    RECT dot{AInner.left + k * d, bottom - d, AInner.left + (k + 1) * d, bottom};
    // The classic dots follow the shift of a pressed button; the themed ones stay where they are.
    if (!AThemed) OffsetPressedText(AItem, APressed, dot);
    if (AItem->GetEnabled())
      FillRect(DC, &dot, SysBrush(IsWhiteBtnFace() && AHot ? COLOR_BTNFACE : COLOR_BTNTEXT));
    else
      DrawDisabledDot(AItem, DC, dot);
  }
}

void TdxBarItemControlPainter::DrawTextButton(TdxBarItemControl*, HDC DC, bool APressed, const String& ACaption,
                                              const RECT& R) const {
  RECT r = R;
  if (APressed) {
    DrawFrameControl(DC, &r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED);
  } else {
    // The raised look is built from single lines from the outside in: a dark edge at right and
    // bottom, face colour at left and top, then shadow and highlight one pixel further in. Order
    // matters in the corners, where the later lines decide the shared pixels.
    FillWithSysColor(DC, RECT{r.left, r.bottom - 1, r.right, r.bottom}, COLOR_BTNTEXT);
    FillWithSysColor(DC, RECT{r.right - 1, r.top, r.right, r.bottom}, COLOR_BTNTEXT);
    FillWithSysColor(DC, RECT{r.left, r.top, r.right - 1, r.top + 1}, COLOR_BTNFACE);
    FillWithSysColor(DC, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, COLOR_BTNFACE);
    FillWithSysColor(DC, RECT{r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 1}, COLOR_BTNSHADOW);
    FillWithSysColor(DC, RECT{r.right - 2, r.top + 1, r.right - 1, r.bottom - 1}, COLOR_BTNSHADOW);
    FillWithSysColor(DC, RECT{r.left + 1, r.top + 1, r.right - 2, r.top + 2}, COLOR_BTNHIGHLIGHT);
    FillWithSysColor(DC, RECT{r.left + 1, r.top + 1, r.left + 2, r.bottom - 2}, COLOR_BTNHIGHLIGHT);
    FillWithSysColor(DC, RECT{r.right - 3, r.top + 1, r.right - 2, r.top + 2}, COLOR_BTNFACE);
  }
  InflateRect(&r, -2, -2);
  DrawCaptionText(DC, r, true, ACaption, APressed ? 0 : 1);
}

void TdxBarItemControlPainter::DrawSpinButton(TdxBarItemControl* AItem, HDC DC, bool, int32_t APressedHalf,
                                              int32_t AHalf, bool AHot, int32_t ASplitOffset, int32_t AArrowSize,
                                              const RECT& R) const {
  DrawSpinHalf(AItem, DC, APressedHalf, AHalf, AHot, ASplitOffset, AArrowSize, R, false);
}

// Draws one half of a spin button, with AHalf 1 as the upper one. The halves overlap by one row,
// so their borders share a line: with R 20 high and a split at 10 the upper covers rows 0 to 10
// and the lower 10 to 19.
void TdxBarItemControlPainter::DrawSpinHalf(TdxBarItemControl* AItem, HDC DC, int32_t APressedHalf, int32_t AHalf,
                                            bool AHot, int32_t ASplitOffset, int32_t AArrowSize, const RECT& R,
                                            bool AFlatLook) const {
  const bool upper = AHalf == 1;
  RECT half = R;
  if (upper)
    half.bottom = R.top + ASplitOffset + 1;
  else
    half.top = R.top + ASplitOffset;
  const bool pressed = APressedHalf == AHalf;
  DrawCheckedButton(AItem, DC, pressed, AHot, half);
  const int32_t size = std::max(AArrowSize, 1);
  // The arrow has (size + 1) / 2 rows and is centred in its half, the upper one a row lower. In a
  // half 11 high a size of 5 gives 3 rows starting at (11 - 3) / 2 + 1 = 5.
  int32_t x = half.left + size, y = half.top + (RectHeight(half) - (size + 1) / 2) / 2 + (upper ? 1 : 0);
  if (pressed) ++x, ++y;
  auto triangle = [&](int32_t dx, int32_t dy, int AColor) {
    for (int32_t i = 0; i < (size + 1) / 2; ++i) {
      // The half width of each row: for a size of 5 the upper arrow has rows of 1, 3 and 5 pixels
      // and the lower one of 5, 3 and 1.
      const int32_t w = upper ? i : (size + 1) / 2 - 1 - i;
      const RECT row{x + dx + (size / 2) - w, y + dy + i, x + dx + (size / 2) + w + 1, y + dy + i + 1};
      FillRect(DC, &row, SysBrush(AColor));
    }
  };
  if (AFlatLook) {
    const int color = !AItem->GetEnabled() ? COLOR_BTNSHADOW : IsWhiteBtnFace() && pressed ? COLOR_BTNFACE : COLOR_BTNTEXT;
    triangle(0, 0, color);
  } else if (AItem->GetEnabled()) {
    triangle(0, 0, COLOR_BTNTEXT);
  } else {
    // A disabled arrow looks engraved: the light copy goes first, one pixel right and down, and
    // the shadow copy covers it where they overlap.
    triangle(1, 1, COLOR_BTNHIGHLIGHT);
    triangle(0, 0, COLOR_BTNSHADOW);
  }
}

// Paints a background column at each side and narrows R by them, so that the caller places the
// button between the two.
void TdxBarItemControlPainter::DrawSpinSeparator(TdxBarItemControl* AItem, HDC DC, RECT& R) const {
  HBRUSH barBrush = BarBrushOf(*this, AItem);
  DrawItemBackground(AItem, DC, false, barBrush, RECT{R.left, R.top, R.left + 1, R.bottom});
  DrawItemBackground(AItem, DC, false, barBrush, RECT{R.right - 1, R.top, R.right, R.bottom});
  InflateRect(&R, -1, 0);
}

// Covers the whole of R: the done part solid or in blocks, then the background for the rest, so no
// erasing is needed before it. An orientation of 2 is vertical; other values run from left to
// right.
void TdxBarItemControlPainter::DrawProgress(TdxBarItemControl* AItem, HDC DC, int32_t AMin, int32_t AMax,
                                            int32_t APosition, bool ASolid, int32_t AOrientation, TColor AColor,
                                            const RECT& R) const {
  HBRUSH barBrush = BarBrushOf(*this, AItem);
  const bool vertical = AOrientation == 2;
  const int32_t length = vertical ? RectHeight(R) : RectWidth(R);
  // An empty or inverted range counts as no progress and avoids a division by zero; the position
  // is held within the range. A length of 200 with a range of 0 to 50 and a position of 20 gives
  // 80.
  const int32_t filled =
      AMax > AMin ? std::clamp(MulDiv(length, std::clamp(APosition, AMin, AMax) - AMin, AMax - AMin), 0, length) : 0;
  // Along the bar from its start: left, or the bottom of a vertical bar.
  auto part = [&](int32_t AFrom, int32_t ATo) {
    // Turns a stretch of progress into a rectangle. On a vertical bar the distances are taken from
    // the bottom, so the stretch from 0 to 10 is the lowest ten rows.
    return vertical ? RECT{R.left, R.bottom - ATo, R.right, R.bottom - AFrom} : RECT{R.left + AFrom, R.top, R.left + ATo, R.bottom};
  };
  HBRUSH fill = CreateSolidBrush(ColorToRGB(AColor));
  if (ASolid) {
    const RECT done = part(0, filled);
    FillRect(DC, &done, fill);
  } else {
    // A block is two thirds as long as the bar is thick, and a gap of 2 follows it. A thickness of
    // 15 gives blocks of 10 in steps of 12, and with 80 filled the last one runs from 72 to 80.
    // The minimum of 1 keeps the size usable on a very thin bar.
    const int32_t block = std::max<int32_t>((vertical ? RectWidth(R) : RectHeight(R)) * 2 / 3, 1);
    for (int32_t at = 0; at < filled; at += block + 2) {
      const RECT b = part(at, std::min(at + block, filled));
      FillRect(DC, &b, fill);
      // The gap is cut at the filled length as well, so the last one is shorter or empty and does
      // not reach into the part painted below.
      DrawItemBackground(AItem, DC, false, barBrush, part(std::min(at + block, filled), std::min(at + block + 2, filled)));
    }
  }
  DeleteObject(fill);
  DrawItemBackground(AItem, DC, false, barBrush, part(filled, length));
}

HBRUSH TdxBarItemControlPainter::GetShadowBrush() const { return SysBrush(COLOR_BTNSHADOW); }

// The lowest row of pixels is painted in the bar's colour and left out of the line, which
// separates it from the next one. The text is then laid out in the shortened rectangle.
void TdxBarItemControlPainter::DrawListLine(TdxBarItemControl* AItem, HDC DC, const RECT& R, bool AArrowRight,
                                            bool ASelected) const {
  const RECT bottom{R.left, R.bottom - 1, R.right, R.bottom};
  FillRect(DC, &bottom, BarBrushOf(*this, AItem));
  const RECT r{R.left, R.top, R.right, R.bottom - 1};
  FillRect(DC, &r, ASelected ? GetHighlightBrush(AItem->Parent()) : GetShadowBrush());
  DrawListLineText(AItem, DC, r, AArrowRight, ASelected, false);
}

// Draws the caption 5 pixels in and, for an enabled item, the arrow at the right end. A disabled
// item has no arrow, which is why the last call can pass true for the enabled state.
void TdxBarItemControlPainter::DrawListLineText(TdxBarItemControl* AItem, HDC DC, const RECT& R, bool AArrowRight,
                                                bool ASelected, bool AFlatLook) const {
  RECT text = R;
  text.left += 5;
  const bool white = IsWhiteBtnFace();
  DrawItemText(AItem, DC, AItem->GetCaption(), text, 0, AItem->GetEnabled(), ASelected, false, true,
               AFlatLook && ASelected && !white);
  if (!AItem->GetEnabled()) return;
  const int32_t size = AItem->Parent()->Indent();
  // The arrow's place is twice its size wide and ends 2 pixels before the edge: with an indent of
  // 5 and a right edge at 200 it runs from 188 to 198.
  const RECT arrow{R.right - size * 2 - 2, R.top, R.right - 2, R.bottom};
  DrawArrowOfSize(DC, arrow, AArrowRight, AFlatLook, AFlatLook && white, true, size);
}

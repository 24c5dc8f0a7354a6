/*
 * Paints the small parts of editors (fills, frames, arrows, glyphs) and supplies their brushes and
 * colours. Callers get a brush from GetSolidBrush, which answers system colours from the platform
 * and takes the rest from one shared cache held in the unit's state. That cache needs the unit to
 * have started and is dropped at its finish. Rectangle-mode lines and arrows are built from brush
 * fills whose right and bottom bounds are excluded, so neighbouring pieces meet without
 * overlapping. The text helpers at the end work on their arguments alone and touch no shared
 * state.
 */
#include "ui/editors/cxEditPaintUtils.h"

#include <algorithm>
#include <memory>

#include "forms/ImgList.h"
#include "ui/base/dxOffice11.h"
#include "ui/base/dxThemeManager.h"
#include "ui/editors/cxEditTextUtils.h"
#include "winapi/WinGdi.h"

// ---- the solid brush cache --------------------------------------------------------------------------------
namespace {

uint32_t ColorKey(TColor AColor) { return static_cast<uint32_t>(AColor); }

// The unit's state: the brush cache, made on first use.
struct TEditPaintUtilsState {
  TcxSolidBrushCache* SolidBrushCache = nullptr;
};
TUnitState<TEditPaintUtilsState> EditPaintUtilsState;

void StartEditPaintUtils() { EditPaintUtilsState.Create(); }

// The cache goes before the state, because the state holds the only pointer through which it can
// be freed.
void FinishEditPaintUtils() {
  FreeAndNil(EditPaintUtilsState->SolidBrushCache);
  EditPaintUtilsState.Free();
}

constexpr int32_t kSystemColorCount = 31;

// Only the top byte marks a system colour and only the low byte is the index; the bits between are
// not looked at. AIndex is written even when the index is 31 or more and the answer is false, so
// callers may use it only after true.
bool IsSystemColorIndex(TColor AColor, int32_t& AIndex) {
  if ((ColorKey(AColor) & 0xFF000000u) != ColorKey(clSystemColor)) return false;
  AIndex = static_cast<int32_t>(ColorKey(AColor) & 0xFFu);
  return AIndex < kSystemColorCount;
}

}  // namespace

// The arrays get their full size here and are never grown, so FUsed, not their size, tells which
// entries are live. The minimum of 1 guarantees that a full cache has an entry to evict.
TcxSolidBrushCache::TcxSolidBrushCache(int32_t ACapacity) : FCapacity(std::max(ACapacity, 1)) {
  FColors.resize(static_cast<size_t>(FCapacity));
  FBrushes.resize(static_cast<size_t>(FCapacity));
  FUseCounts.resize(static_cast<size_t>(FCapacity));
  // Primary, so that the cache is empty before any control repaints with the new system colours.
  FSystemPaletteChangedNotifier = New<TcxSystemPaletteChangedNotifier>(true);
  FSystemPaletteChangedNotifier->OnPaletteChanged = Event<>(this, &TcxSolidBrushCache::SystemPaletteChanged);
}

// The notifier goes first, so that no palette change can reach the cache while it is being torn
// down.
TcxSolidBrushCache::~TcxSolidBrushCache() {
  FreeAndNil(FSystemPaletteChangedNotifier);
  Clear();
}

// On a miss AIndex is the place where the colour must be inserted to keep the order. With keys 10,
// 20, 30 and a search for 25, the range narrows to the last entry, 30 is too large, and lo stays
// at 2, between 20 and 30.
bool TcxSolidBrushCache::Find(TColor AColor, int32_t& AIndex) const {
  int32_t lo = 0, hi = FUsed - 1;
  const uint32_t key = ColorKey(AColor);
  while (lo <= hi) {
    const int32_t mid = (lo + hi) / 2;
    const uint32_t c = ColorKey(FColors[static_cast<size_t>(mid)]);
    if (c == key) {
      AIndex = mid;
      return true;
    }
    if (c < key)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  AIndex = lo;
  return false;
}

int32_t TcxSolidBrushCache::IndexOf(TColor AColor) const {
  int32_t index = 0;
  return Find(AColor, index) ? index : -1;
}

// Frees the brush and closes the gap in the three parallel arrays, which must shift together so
// that one index keeps meaning one entry. AIndex must be below FUsed. The old last slot keeps
// stale values, but it now lies outside the live range.
void TcxSolidBrushCache::Delete(int32_t AIndex) {
  const auto i = static_cast<size_t>(AIndex);
  DeleteObject(FBrushes[i]);
  const auto used = static_cast<size_t>(FUsed);
  std::move(FColors.begin() + static_cast<ptrdiff_t>(i) + 1, FColors.begin() + static_cast<ptrdiff_t>(used),
            FColors.begin() + static_cast<ptrdiff_t>(i));
  std::move(FBrushes.begin() + static_cast<ptrdiff_t>(i) + 1, FBrushes.begin() + static_cast<ptrdiff_t>(used),
            FBrushes.begin() + static_cast<ptrdiff_t>(i));
  std::move(FUseCounts.begin() + static_cast<ptrdiff_t>(i) + 1, FUseCounts.begin() + static_cast<ptrdiff_t>(used),
            FUseCounts.begin() + static_cast<ptrdiff_t>(i));
  --FUsed;
}

void TcxSolidBrushCache::Clear() {
  for (int32_t i = 0; i < FUsed; ++i) DeleteObject(FBrushes[static_cast<size_t>(i)]);
  FUsed = 0;
}

// The returned handle stays valid only until its entry is evicted or the palette changes, so fetch
// it again for each paint rather than storing it.
HBRUSH TcxSolidBrushCache::GetBrush(TColor AColor) {
  int32_t index = 0;
  if (Find(AColor, index)) {
    ++FUseCounts[static_cast<size_t>(index)];
    return FBrushes[static_cast<size_t>(index)];
  }
  // Evicting an entry below the insertion point shifts that point down by one. With capacity 3,
  // keys 10, 20, 30 and use counts 2, 0, 1, a request for 25 finds index 2 and evicts 20; index
  // becomes 1 and the keys end as 10, 25, 30.
  if (FUsed == FCapacity) {
    int32_t victim = 0;
    for (int32_t i = 1; i < FUsed; ++i)
      if (FUseCounts[static_cast<size_t>(i)] < FUseCounts[static_cast<size_t>(victim)]) victim = i;
    Delete(victim);
    if (victim < index) --index;
  }
  const auto at = static_cast<ptrdiff_t>(index);
  const auto used = static_cast<ptrdiff_t>(FUsed);
  // Moving backward keeps overlapping elements from being overwritten before they are copied.
  // Writing up to used + 1 stays within the arrays because the eviction above has left at least
  // one free slot.
  std::move_backward(FColors.begin() + at, FColors.begin() + used, FColors.begin() + used + 1);
  std::move_backward(FBrushes.begin() + at, FBrushes.begin() + used, FBrushes.begin() + used + 1);
  std::move_backward(FUseCounts.begin() + at, FUseCounts.begin() + used, FUseCounts.begin() + used + 1);
  // The brush gets the resolved RGB value while the entry is keyed by the unresolved colour, so a
  // symbolic colour and its equal RGB value take separate entries.
  HBRUSH brush = CreateSolidBrush(ColorToRGB(AColor));
  FColors[static_cast<size_t>(index)] = AColor;
  FBrushes[static_cast<size_t>(index)] = brush;
  // The count is of later hits, not of the creation, so a new entry starts at 0.
  FUseCounts[static_cast<size_t>(index)] = 0;
  ++FUsed;
  return brush;
}

void TcxSolidBrushCache::SystemPaletteChanged() { Clear(); }

constinit const TUnit cxEditPaintUtilsUnit{"cxEditPaintUtils", {&cxLookAndFeelsUnit}, &StartEditPaintUtils,
                                           &FinishEditPaintUtils};

// The reference is to the pointer inside the unit's state, so the assignment stores the new cache
// there for later calls.
TcxSolidBrushCache* SolidBrushCache() {
  TcxSolidBrushCache*& cache = EditPaintUtilsState->SolidBrushCache;
  if (!cache) cache = New<TcxSolidBrushCache>(TcxSolidBrushCache::DefaultCapacity);
  return cache;
}

HBRUSH GetSolidBrush(TColor AColor) {
  int32_t index = 0;
  // The platform keeps one brush per system colour and follows colour changes in it.
  if (IsSystemColorIndex(AColor, index)) return GetSysColorBrush(index);
  return SolidBrushCache()->GetBrush(AColor);
}

HBRUSH GetSolidBrushForPlatformCanvas(TCanvas*, TColor AColor) { return GetSolidBrush(AColor); }

HBRUSH GetSolidBrushForCanvas(TcxCanvas*, TColor AColor) { return GetSolidBrush(AColor); }

// ---- fills, lines and shapes ------------------------------------------------------------------------------
namespace {

// Empty or crossed bounds draw nothing, which lets callers pass computed edges without checking
// them first.
void FillPixels(HDC ADC, int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom, HBRUSH ABrush) {
  const RECT r{ALeft, ATop, ARight, ABottom};
  if (!IsRectEmpty(&r)) FillRect(ADC, &r, ABrush);
}

}  // namespace

void FillRectWithBrush(HDC ADC, const RECT& R, HBRUSH ABrush) { FillRect(ADC, &R, ABrush); }

// The bands are not clipped to AOuter, so AInner has to lie within it. For an outer rectangle (0,
// 0, 10, 10) and an inner (2, 2, 8, 8), the side bands cover x 0 to 2 and 8 to 10 over the full
// height, and the other two only x 2 to 8, so no pixel is filled twice.
void FillRectExcept(TcxCanvas* ACanvas, const RECT& AOuter, const RECT& AInner, HBRUSH ABrush) {
  if (IsRectEmpty(&AOuter) || EqualRect(&AOuter, &AInner)) return;
  HDC dc = ACanvas->Handle();
  if (IsRectEmpty(&AInner)) {
    FillRect(dc, &AOuter, ABrush);
    return;
  }
  FillPixels(dc, AOuter.left, AOuter.top, AInner.left, AOuter.bottom, ABrush);
  FillPixels(dc, AInner.right, AOuter.top, AOuter.right, AOuter.bottom, ABrush);
  FillPixels(dc, AInner.left, AOuter.top, AInner.right, AInner.top, ABrush);
  FillPixels(dc, AInner.left, AInner.bottom, AInner.right, AOuter.bottom, ABrush);
}

void DrawPolyLine(TcxCanvas* ACanvas, const POINT* APoints, int32_t ASegmentCount, TColor AColor,
                  bool ARectangles) {
  // APoints must hold ASegmentCount + 1 points. A count of 0 is valid and draws just the single
  // point.
  if (!APoints || ASegmentCount < 0) return;
  const POINT& last = APoints[ASegmentCount];
  if (!ARectangles) {
    ACanvas->Pen()->SetColor(AColor);
    ACanvas->Polyline(std::vector<POINT>(APoints, APoints + ASegmentCount + 1));
    // A GDI line leaves out its end pixel, so it is set separately.
    ACanvas->SetPixel(last.x, last.y, AColor);
    return;
  }
  HDC dc = ACanvas->Handle();
  HBRUSH brush = GetSolidBrush(AColor);
  for (int32_t i = 0; i < ASegmentCount; ++i) {
    const POINT a = APoints[i], b = APoints[i + 1];
    // A segment running left or up is shifted by one pixel so that it still includes its start and
    // leaves out its end: from x 5 to x 2 the fill spans 3 to 6, which is pixels 3, 4 and 5. A
    // diagonal segment matches neither case and draws nothing in this mode.
    if (a.y == b.y) {
      if (a.x <= b.x)
        FillPixels(dc, a.x, a.y, b.x, a.y + 1, brush);
      else
        FillPixels(dc, b.x + 1, a.y, a.x + 1, a.y + 1, brush);
    } else if (a.x == b.x) {
      if (a.y <= b.y)
        FillPixels(dc, a.x, a.y, a.x + 1, b.y, brush);
      else
        FillPixels(dc, a.x, b.y + 1, a.x + 1, a.y + 1, brush);
    }
  }
  FillPixels(dc, last.x, last.y, last.x + 1, last.y + 1, brush);
}

void DrawPolyLine(TcxCanvas* ACanvas, const std::vector<POINT>& APoints, TColor AColor, bool ARectangles) {
  if (APoints.empty()) return;
  DrawPolyLine(ACanvas, APoints.data(), static_cast<int32_t>(APoints.size()) - 1, AColor, ARectangles);
}

// R is narrowed after each edge, so the top and bottom lines stop short of corners already drawn.
// With all edges, R (0, 0, 10, 5) gets columns 0 and 9 in full, then rows 0 and 4 from x 1 to 8,
// and returns as (1, 1, 9, 4). The ends are given as bottom - 1 and right - 1 because DrawPolyLine
// also sets the last point.
void DrawRectEdges(TcxCanvas* ACanvas, RECT& R, uint32_t AEdges, TColor AColor) {
  ACanvas->Pen()->SetColor(AColor);
  auto line = [&](LONG x1, LONG y1, LONG x2, LONG y2) {
    const POINT pts[2] = {POINT{x1, y1}, POINT{x2, y2}};
    DrawPolyLine(ACanvas, pts, 1, AColor, true);
  };
  if (AEdges & cxEdgeLeft) {
    line(R.left, R.top, R.left, R.bottom - 1);
    ++R.left;
  }
  if (AEdges & cxEdgeRight) {
    line(R.right - 1, R.top, R.right - 1, R.bottom - 1);
    --R.right;
  }
  if (AEdges & cxEdgeTop) {
    line(R.left, R.top, R.right - 1, R.top);
    ++R.top;
  }
  if (AEdges & cxEdgeBottom) {
    line(R.left, R.bottom - 1, R.right - 1, R.bottom - 1);
    --R.bottom;
  }
}

void CalcArrowSize(const SIZE& ASize, TcxPainterArrowDirection ADirection, SIZE& AArrowSize) {
  const LONG m = std::min(ASize.cx, ASize.cy);
  // The base is made odd so that the arrow can narrow by one pixel on each side down to a
  // one-pixel tip. For a 10 by 12 area, m is 10, w goes from 4 to 5, and h is 3, for rows of 1, 3
  // and 5 pixels.
  LONG w = (m - 1) / 2;
  if (w % 2 == 0) ++w;
  const LONG h = w / 2 + 1;
  if (ADirection == padUp || ADirection == padDown)
    AArrowSize = SIZE{w, h};
  else
    AArrowSize = SIZE{h, w};
}

void DrawArrows(TcxCanvas* ACanvas, int32_t ASize, const RECT& R, TcxPainterArrowDirection ADirection, bool ADouble,
                bool APressed, TColor AColor) {
  if (ASize <= 0) return;
  const int32_t count = ADouble ? 2 : 1;
  const bool vertical = ADirection == padUp || ADirection == padDown;
  // An arrow of ASize rows has a base of 2 * ASize - 1 pixels. A double vertical arrow of size 3
  // thus takes a block 5 wide and 6 high. A block larger than R is not clipped and extends past
  // it.
  const int32_t blockW = vertical ? 2 * ASize - 1 : count * ASize;
  const int32_t blockH = vertical ? count * ASize : 2 * ASize - 1;
  int32_t left = R.left + (R.right - R.left - blockW) / 2;
  int32_t top = R.top + (R.bottom - R.top - blockH) / 2;
  if (APressed) {
    ++left;
    ++top;
  }
  HDC dc = ACanvas->Handle();
  HBRUSH brush = GetSolidBrush(AColor);
  for (int32_t n = 0; n < count; ++n) {
    const int32_t x0 = vertical ? left : left + n * ASize;
    const int32_t y0 = vertical ? top + n * ASize : top;
    // Each step fills one row, or one column for sideways arrows, of 2 * half + 1 pixels around
    // the centre. With ASize 3, half runs 0, 1, 2 for up and left, and 2, 1, 0 for down and right.
    for (int32_t k = 0; k < ASize; ++k) {
      // The line's half-width: growing from the apex, or shrinking from the base.
      const int32_t half = (ADirection == padUp || ADirection == padLeft) ? k : ASize - 1 - k;
      const int32_t centre = ASize - 1;
      if (vertical)
        FillPixels(dc, x0 + centre - half, y0 + k, x0 + centre + half + 1, y0 + k + 1, brush);
      else
        FillPixels(dc, x0 + k, y0 + centre - half, x0 + k + 1, y0 + centre + half + 1, brush);
    }
  }
}

void CenterSizeInRect(const RECT& R, const SIZE& ASize, int32_t& ALeft, int32_t& ATop, bool APressed) {
  ALeft = R.left + (R.right - R.left - ASize.cx) / 2;
  ATop = R.top + (R.bottom - R.top - ASize.cy) / 2;
  // Each axis is tested by itself. A width of 10 in 13 starts at 1 and moves to 2, while a width
  // equal to that of R stays where it is.
  if (APressed) {
    if (ALeft + ASize.cx < R.right) ++ALeft;
    if (ATop + ASize.cy < R.bottom) ++ATop;
  }
}

// ---- glyphs -----------------------------------------------------------------------------------------------
void DrawEditGlyph(TcxCanvas* ACanvas, int32_t X, int32_t Y, TBitmap* AGlyph, bool AEnabled, TColor ABackgroundColor,
                   TBitmap* ABuffer) {
  if (!IsGlyphAssigned(AGlyph)) return;
  if (!ABuffer) {
    ACanvas->DrawBitmapGlyph(X, Y, AGlyph, AEnabled, ABackgroundColor);
    return;
  }
  // The buffer's own content shows where the glyph is transparent.
  TcxCanvas buffer(ABuffer->Canvas());
  // With clNone the glyph's transparent pixels leave the buffer as it is, so ABackgroundColor
  // plays no part here. The buffer is changed by this and then drawn whole, not just the glyph's
  // area.
  buffer.DrawBitmapGlyph(0, 0, AGlyph, AEnabled, clNone);
  ACanvas->Draw(X, Y, ABuffer);
}

void DrawImageListGlyph(TcxCanvas* ACanvas, TCustomImageList* AImages, int32_t AIndex, const RECT& R,
                        TColor ABackgroundColor, bool AEnabled, TBitmap* ABitmap) {
  if (!IsImageListUsable(AImages)) return;
  std::unique_ptr<TBitmap> own;
  TBitmap* target = ABitmap;
  // A caller's bitmap is drawn over as it stands, without a background fill. The temporary one
  // needs a solid fill, so clNone becomes clWindow there, and it is freed on return.
  if (!target) {
    own.reset(New<TBitmap>());
    own->SetSize(AImages->Width(), AImages->Height());
    own->Canvas()->Brush()->SetColor(ABackgroundColor == clNone ? clWindow : ABackgroundColor);
    own->Canvas()->FillRect(RECT{0, 0, AImages->Width(), AImages->Height()});
    target = own.get();
  }
  AImages->Draw(target->Canvas(), 0, 0, AIndex, AEnabled);
  ACanvas->Draw(R.left, R.top, target);
}

bool IsGlyphAssigned(TBitmap* AGlyph) {
  return AGlyph && !AGlyph->Empty() && AGlyph->Width() >= 1 && AGlyph->Height() >= 1;
}

bool IsImageListUsable(TCustomImageList* AImages) {
  return AImages && AImages->Width() > 0 && AImages->Height() > 0;
}

// ---- looks and colours ------------------------------------------------------------------------------------
TcxCustomLookAndFeelPainterClass GetEditPainterClass(bool ANativeStyle, TcxLookAndFeelKind AKind) {
  // Without available themes a request for the native style falls back to AKind.
  if (ANativeStyle && AreThemeTypesAvailable({})) return TcxWinXPLookAndFeelPainter::Instance();
  return LookAndFeelPainterOfKind(AKind);
}

// The result is still a symbolic system colour, index 26, so GetSolidBrush answers it with the
// platform's brush.
TColor GetHotTrackColor() { return clSystemColor | COLOR_HOTLIGHT; }

TColor GetHighlightBorderColor(bool AOffice11) {
  if (!AOffice11) return clHighlight;
  // The colour is copied between acquire and release, so the returned value does not depend on the
  // colours staying acquired.
  Office11ColorsAcquire();
  const TColor result = Office11Color(42);
  Office11ColorsRelease();
  return result;
}

TColor GetFlatButtonColor(bool APressed, bool AOffice11) {
  // The cast gives both branches of the conditional one common type.
  TcxCustomLookAndFeelPainterClass painter = AOffice11
                                                 ? static_cast<TcxCustomLookAndFeelPainterClass>(
                                                       TcxOffice11LookAndFeelPainter::Instance())
                                                 : TcxUltraFlatLookAndFeelPainter::Instance();
  return painter->ButtonFaceColor(APressed ? cxbsPressed : cxbsHot);
}

// ---- text -------------------------------------------------------------------------------------------------
namespace {

// One table serves both directions, so a pair added to it is converted both ways.
struct TFlagPair {
  uint32_t Canvas;
  uint32_t TextOut;
};
// Left and top are 0 among the text-output flags, so they have no pair and never come back.
constexpr TFlagPair kFlagPairs[] = {
    {tfAlignHCenter, TOF_CENTER_HORZ}, {tfAlignRight, TOF_RIGHT},       {tfAlignVCenter, TOF_CENTER_VERT},
    {tfAlignBottom, TOF_BOTTOM},       {tfSingleLine, TOF_SINGLELINE}, {tfWordBreak, TOF_WORDBREAK},
};

}  // namespace

uint32_t ConvertDrawTextFlags(uint32_t AFlags) {
  uint32_t result = 0;
  for (const TFlagPair& p : kFlagPairs)
    if (AFlags & p.Canvas) result |= p.TextOut;
  return result;
}

uint32_t ConvertTextOutFlags(uint32_t AFlags) {
  uint32_t result = 0;
  for (const TFlagPair& p : kFlagPairs)
    if (AFlags & p.TextOut) result |= p.Canvas;
  return result;
}

// AText must not be the same string as ACaption, since it is cleared before the caption is read.
// The result is never longer than the caption, so the reserve is enough. "Save &As" gives "Save
// As", and "Find&" gives "Find_".
void StripHotkeyPrefix(const String& ACaption, String& AText) {
  AText.clear();
  AText.reserve(ACaption.size());
  for (size_t i = 0; i < ACaption.size(); ++i) {
    if (ACaption[i] != '&') {
      AText += ACaption[i];
      continue;
    }
    if (i + 1 == ACaption.size()) {
      AText += '_';
      break;
    }
    // The byte after the prefix stays whatever it is, so a second "&" is kept as a plain one.
    AText += ACaption[++i];
  }
}

String StripHotkeyPrefix(const String& ACaption) {
  String result;
  StripHotkeyPrefix(ACaption, result);
  return result;
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxSolidBrushCache)

/*
 * Wraps GDI regions and a platform canvas in the suite's own drawing calls: frames, bevels, tiled
 * fills, glyphs, text and clipping. Most drawing goes through the wrapped canvas; calls that use
 * the device context directly first have the needed font or brush selected into it. Text flags and
 * region operations are translated to GDI values before use. Regions own their handles, and a
 * region passed with a destroy flag is gone after the call. The screen canvas borrows the
 * desktop's context, and the light colours are mixed from system colours.
 */
#include "ui/base/cxGraphics.h"

#include <algorithm>
#include <memory>

#include "forms/ImgList.h"
#include "rtl/EndOnExit.h"
#include "rtl/Math.h"
#include "winapi/CommCtrl.h"

namespace {

// The platform canvas keeps RequiredState to itself; the suite selects the font and brush before it
// calls the device context directly, as the canvas's own text calls do.
struct TCanvasAccess : TCanvas {
  // Naming the member through a derived class satisfies its protected access, yet the pointer has
  // the base class's type and so works on any TCanvas.
  static constexpr auto Required = &TCanvasAccess::RequiredState;
};

void Require(TCanvas* ACanvas, TCanvasState AState) { (ACanvas->*TCanvasAccess::Required)(AState); }

int32_t Width(const RECT& R) { return R.right - R.left; }
int32_t Height(const RECT& R) { return R.bottom - R.top; }
// Reversed rectangles count as empty too, not just those without width or height.
bool IsEmpty(const RECT& R) { return R.right <= R.left || R.bottom <= R.top; }

// Division that rounds toward minus infinity, so that tiles stay anchored at the origin for negative
// coordinates too (a scrolled canvas).
int32_t FloorDiv(int32_t a, int32_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

// The large rectangle that stands for "no clip region".
constexpr int32_t kNoClipExtent = 107374182;

}  // namespace

// Left and top alignment add nothing because their GDI values are zero. An ampersand is plain text
// unless tfShowPrefix takes DT_NOPREFIX out again.
UINT TextFlagsToDrawTextFlags(uint32_t AFlags) {
  UINT r = DT_NOPREFIX;
  if (AFlags & tfAlignRight) r |= DT_RIGHT;
  if (AFlags & tfAlignHCenter) r |= DT_CENTER;
  if (AFlags & tfAlignBottom) r |= DT_BOTTOM;
  if (AFlags & tfAlignVCenter) r |= DT_VCENTER;
  if (AFlags & tfSingleLine) r |= DT_SINGLELINE;
  if (AFlags & tfDontClip) r |= DT_NOCLIP;
  if (AFlags & tfExpandTabs) r |= DT_EXPANDTABS;
  if (AFlags & tfShowPrefix) r &= ~DT_NOPREFIX;
  // DT_EDITCONTROL makes wrapping follow a multi-line edit control, which leaves out a last line
  // that would be only partly visible.
  if (AFlags & tfWordBreak) r |= DT_WORDBREAK | DT_EDITCONTROL;
  if (AFlags & tfShowEndEllipsis) r |= DT_END_ELLIPSIS;
  if (AFlags & tfCalcOnly) r |= DT_CALCRECT;
  if (AFlags & tfShowPathEllipsis) r |= DT_PATH_ELLIPSIS;
  return r;
}

int RegionCombineMode(TcxRegionOperation AOperation) {
  // Indexed by the operation itself, so the entries must keep the order of TcxRegionOperation.
  static const int modes[] = {RGN_COPY, RGN_OR, RGN_DIFF, RGN_AND};
  return modes[AOperation];
}

// ---- TcxRegion --------------------------------------------------------------------------------------------

TcxRegion::TcxRegion() : FHandle(CreateRectRgn(0, 0, 0, 0)) {}
// Takes over the handle: the destructor deletes it, so the caller must not.
TcxRegion::TcxRegion(HRGN AHandle) : FHandle(AHandle) {}
TcxRegion::TcxRegion(const RECT& R) : FHandle(CreateRectRgnIndirect(&R)) {}
TcxRegion::TcxRegion(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom)
    : FHandle(CreateRectRgn(ALeft, ATop, ARight, ABottom)) {}

TcxRegion::~TcxRegion() {
  if (FHandle) DeleteObject(FHandle);
}

bool TcxRegion::HasNoArea() const {
  RECT r{};
  return GetRgnBox(FHandle, &r) == NULLREGION;
}

// The result replaces this region. With ADestroyRegion the other object is freed here, and the
// caller must not use it again.
void TcxRegion::CombineWith(TcxRegion* ARegion, TcxRegionOperation AOperation, bool ADestroyRegion) {
  if (!ARegion) return;
  if (AOperation == rcmCopy)
    CombineRgn(FHandle, ARegion->Handle(), nullptr, RGN_COPY);
  else
    CombineRgn(FHandle, FHandle, ARegion->Handle(), RegionCombineMode(AOperation));
  if (ADestroyRegion) ARegion->Free();
}

bool TcxRegion::SameAs(TcxRegion* ARegion) const {
  if (!ARegion) return false;
  // Two regions without area count as the same wherever they came from; the rest is left to
  // EqualRgn, which compares shape and position.
  if (HasNoArea() && ARegion->HasNoArea()) return true;
  return SameAsHandle(ARegion->Handle());
}

bool TcxRegion::SameAsHandle(HRGN AHandle) const { return EqualRgn(FHandle, AHandle) != FALSE; }

void TcxRegion::Offset(int32_t DX, int32_t DY) { OffsetRgn(FHandle, DX, DY); }

// ---- TcxCanvas --------------------------------------------------------------------------------------------

void TcxCanvas::GetWindowOrg(POINT& P) const { GetWindowOrgEx(GetHandle(), &P); }

POINT TcxCanvas::WindowOrg() const {
  // Set beforehand, so a failed query reads as an origin of 0, 0.
  POINT p{0, 0};
  GetWindowOrg(p);
  return p;
}

void TcxCanvas::SetBrushColor(TColor AColor) {
  if (FCanvas->Brush()->Color() != AColor) FCanvas->Brush()->SetColor(AColor);
}

// The text colour is set after the font, so it holds whatever SetFont does to the canvas's font.
// Without a font in the parameters the present one stays.
void TcxCanvas::ApplyViewParams(const TcxViewParamsRec& AParams) {
  SetBrushColor(AParams.Color);
  if (AParams.Font) SetFont(AParams.Font);
  FCanvas->Font()->SetColor(AParams.TextColor);
}

void TcxCanvas::SetPixel(int32_t X, int32_t Y, TColor AColor) { FCanvas->SetPixels(X, Y, AColor); }

void TcxCanvas::CopyRect(const RECT& ADest, TCanvas* ACanvas, const RECT& ASource) {
  FCanvas->CopyRect(ADest, ACanvas, ASource);
}

void TcxCanvas::Draw(int32_t X, int32_t Y, TGraphic* AGraphic) { FCanvas->Draw(X, Y, AGraphic); }
void TcxCanvas::MoveTo(int32_t X, int32_t Y) { FCanvas->MoveTo(X, Y); }
void TcxCanvas::LineTo(int32_t X, int32_t Y) { FCanvas->LineTo(X, Y); }
void TcxCanvas::Polygon(const std::vector<POINT>& APoints) { FCanvas->Polygon(APoints); }
void TcxCanvas::Polyline(const std::vector<POINT>& APoints) { FCanvas->Polyline(APoints); }

// Without a usable bitmap the rectangle gets the current brush. Otherwise it is tiled on a grid
// fixed at 0, 0 of the canvas, not at the rectangle's corner, so neighbouring fills join without a
// seam.
void TcxCanvas::FillRect(const RECT& R, TBitmap* ABitmap) {
  if (IsEmpty(R)) return;
  if (!ABitmap || ABitmap->Empty()) {
    FCanvas->FillRect(R);
    return;
  }
  // Only the tiles that can show are copied: a large control's track tiled whole would copy millions of
  // tiles outside the surface. The tiles keep their places on the canvas's grid.
  RECT area = R;
  RECT clip;
  // If the clip box cannot be read, the whole rectangle is tiled; if nothing is visible, there is
  // nothing to do.
  switch (GetClipBox(FCanvas->Handle(), &clip)) {
    case NULLREGION: return;
    case ERROR: break;
    default:
      if (!IntersectRect(&area, &R, &clip)) return;
  }
  const int32_t W = ABitmap->Width(), H = ABitmap->Height();
  // The right edge is exclusive, hence the minus one. For 8 pixel tiles and an area from 10 to 24
  // the columns are 1 and 2; a left edge of -3 gives column -1, the tile from -8 to 0.
  const int32_t firstCol = FloorDiv(area.left, W), lastCol = FloorDiv(area.right - 1, W);
  const int32_t firstRow = FloorDiv(area.top, H), lastRow = FloorDiv(area.bottom - 1, H);
  TCanvas* source = ABitmap->Canvas();
  for (int32_t j = firstRow; j <= lastRow; ++j)
    for (int32_t i = firstCol; i <= lastCol; ++i) {
      RECT tile{i * W, j * H, i * W + W, j * H + H};
      RECT dest{std::max(tile.left, area.left), std::max(tile.top, area.top), std::min(tile.right, area.right),
                std::min(tile.bottom, area.bottom)};
      RECT part = dest;
      // Shifting by the tile's origin turns canvas coordinates into bitmap ones: with 8 pixel
      // tiles, 10 to 16 in column 1 becomes 2 to 8.
      OffsetRect(&part, -i * W, -j * H);
      CopyRect(dest, source, part);
    }
}

// Draws the border inward from the edges of R. clDefault means the brush as it stands.
void TcxCanvas::FrameRect(const RECT& R, TColor AColor, int32_t ALineWidth, TcxBorders ABorders) {
  if (IsEmpty(R)) return;
  if (AColor != clDefault) SetBrushColor(AColor);
  const int32_t W = ALineWidth;
  // The limit keeps a line wider than the rectangle from painting beyond the opposite edge; the
  // other three sides do the same.
  if (ABorders.Contains(bLeft)) FCanvas->FillRect(RECT{R.left, R.top, std::min(R.left + W, R.right), R.bottom});
  if (ABorders.Contains(bRight)) FCanvas->FillRect(RECT{std::max(R.right - W, R.left), R.top, R.right, R.bottom});
  if (ABorders.Contains(bTop)) FCanvas->FillRect(RECT{R.left, R.top, R.right, std::min(R.top + W, R.bottom)});
  if (ABorders.Contains(bBottom))
    FCanvas->FillRect(RECT{R.left, std::max(R.bottom - W, R.top), R.right, R.bottom});
}

void TcxCanvas::DrawTwoColorFrame(const RECT& R, TColor ALeftTopColor, TColor ARightBottomColor,
                                  TcxBorders ABorders, int32_t ALineWidth) {
  const int32_t W = ALineWidth;
  // The order decides the corners: right and bottom are painted last, so the top-right and
  // bottom-left corners take the right-bottom colour.
  for (TcxBorder side : {bLeft, bTop, bRight, bBottom}) {
    if (!ABorders.Contains(side)) continue;
    RECT strip = R;
    switch (side) {
      case bLeft: strip.right = R.left + W; break;
      case bTop: strip.bottom = R.top + W; break;
      case bRight: strip.left = R.right - W; break;
      case bBottom: strip.top = R.bottom - W; break;
    }
    SetBrushColor(side == bLeft || side == bTop ? ALeftTopColor : ARightBottomColor);
    FCanvas->FillRect(strip);
  }
}

void TcxCanvas::DrawBevelEdge(const RECT& R, bool ASunken, bool AOuter, TcxBorders ABorders) {
  // Left/top and right/bottom colours of the four bevel lines.
  static const TColor pairs[2][2][2] = {
      {{clBtnHighlight, clBtnShadow}, {cl3DLight, cl3DDkShadow}},  // raised: inner, outer
      {{cl3DDkShadow, cl3DLight}, {clBtnShadow, clBtnHighlight}},  // sunken: inner, outer
  };
  // A raised outer edge, for example, takes cl3DLight for left and top and cl3DDkShadow for right
  // and bottom.
  const TColor* pair = pairs[ASunken ? 1 : 0][AOuter ? 1 : 0];
  DrawTwoColorFrame(R, pair[0], pair[1], ABorders, 1);
}

void TcxCanvas::FillFramedRect(const RECT& R, const TcxViewParamsRec& AParams, TcxBorders ABorders,
                               TColor ABorderColor, int32_t ABorderWidth) {
  // The frame comes first because it may change the brush; the background colour is set again
  // below before the inside is filled.
  FrameRect(R, ABorderColor, ABorderWidth, ABorders);
  // Shrinks only on sides that have a border: 0, 0, 100, 20 with all four and width 1 leaves 1, 1,
  // 99, 19.
  RECT inner = R;
  if (ABorders.Contains(bLeft)) inner.left += ABorderWidth;
  if (ABorders.Contains(bTop)) inner.top += ABorderWidth;
  if (ABorders.Contains(bRight)) inner.right -= ABorderWidth;
  if (ABorders.Contains(bBottom)) inner.bottom -= ABorderWidth;
  SetBrushColor(AParams.Color);
  FillRect(inner, AParams.Bitmap);
}

// The focus rectangle is drawn by XOR, so the same call a second time removes it. Colours are
// fixed before Require, which carries them into the device context.
void TcxCanvas::DrawFocusRect(const RECT& R) {
  SetBrushColor(clWhite);
  FCanvas->Font()->SetColor(clBlack);
  Require(FCanvas, TCanvasState{csHandleValid, csFontValid});
  FCanvas->DrawFocusRect(R);
}

// Inverts the pixels in place; a second call with the same rectangle restores them.
void TcxCanvas::InvertRect(const RECT& R) {
  HDC dc = GetHandle();
  BitBlt(dc, R.left, R.top, Width(R), Height(R), dc, R.left, R.top, DSTINVERT);
}

// An enabled glyph is drawn with its transparent colour left out or replaced by the background; a
// disabled one goes through an image list. clNone as the background means that the target shows
// through.
void TcxCanvas::DrawBitmapGlyph(int32_t X, int32_t Y, TBitmap* ABitmap, bool AEnabled, TColor ABackgroundColor) {
  if (!ABitmap || ABitmap->Empty()) return;
  const int32_t W = ABitmap->Width(), H = ABitmap->Height();
  const TColor transparent = ABitmap->TransparentColor();
  if (AEnabled) {
    const TBrushStyle savedStyle = FCanvas->Brush()->Style();
    if (ABackgroundColor == clNone) {
      FCanvas->Brush()->SetStyle(bsClear);
      // A clear brush leaves the destination where the bitmap has its transparent colour.
      Require(FCanvas, TCanvasState{csHandleValid});
      TransparentBlt(GetHandle(), X, Y, W, H, ABitmap->Canvas()->Handle(), 0, 0, W, H, ColorToRGB(transparent));
    } else {
      SetBrushColor(ABackgroundColor);
      // The colour is replaced in a copy, so the caller's bitmap stays as it was.
      std::unique_ptr<TBitmap> copy(New<TBitmap>());
      copy->Assign(ABitmap);
      const uint32_t key = ColorToRGB(transparent) & 0xFFFFFF;
      const COLORREF brush = ColorToRGB(ABackgroundColor);
      // A scan line holds red in the high byte and blue in the low one, the reverse of COLORREF,
      // so both the fill and the key are swapped. Pure red, 0x0000FF as a COLORREF, becomes
      // 0xFF0000.
      const uint32_t fill = (GetRValue(brush) << 16) | (GetGValue(brush) << 8) | GetBValue(brush);
      const uint32_t keyPixel = ((key & 0xFF) << 16) | (key & 0xFF00) | ((key >> 16) & 0xFF);
      for (int32_t y = 0; y < H; ++y) {
        uint32_t* row = copy->ScanLine(y);
        for (int32_t x = 0; x < W; ++x)
          if ((row[x] & 0xFFFFFF) == keyPixel) row[x] = fill;
      }
      FCanvas->CopyRect(RECT{X, Y, X + W, Y + H}, copy->Canvas(), RECT{0, 0, W, H});
    }
    FCanvas->Brush()->SetStyle(savedStyle);
    return;
  }
  TImageList* images = New<TImageList>(nullptr);
  // Frees the list on every way out of the disabled branch.
  EndOnExit free([&] { images->Free(); });
  images->SetWidth(W);
  images->SetHeight(H);
  // The bitmap's own transparent colour: the fixed one, or its bottom-left pixel.
  images->AddMasked(ABitmap, transparent);
  // The greyed glyph is put together off screen on the background colour, and the target receives
  // it in one piece.
  if (ABackgroundColor != clNone) {
    std::unique_ptr<TBitmap> back(New<TBitmap>());
    back->SetSize(W, H);
    back->Canvas()->Brush()->SetColor(ABackgroundColor);
    back->Canvas()->FillRect(RECT{0, 0, W, H});
    images->Draw(back->Canvas(), 0, 0, 0, false);
    FCanvas->Draw(X, Y, back.get());
  } else {
    images->Draw(FCanvas, X, Y, 0, false);
  }
}

// Rotation 1 is a quarter turn counter-clockwise, 2 a quarter turn clockwise, 3 a half turn; 0
// with AFlip turns the picture upside down. Other values, and 0 without a flip, leave the bitmap
// untouched.
void TcxCanvas::RotateBitmap(TBitmap* ABitmap, int32_t ARotation, bool AFlip) {
  if (!ABitmap || (ARotation == 0 && !AFlip) || ABitmap->Empty()) return;
  if (ARotation < 0 || ARotation > 3) return;
  const int32_t W = ABitmap->Width(), H = ABitmap->Height();
  const size_t count = static_cast<size_t>(W) * static_cast<size_t>(H);
  // Working in two buffers lets the bitmap be resized before the result is written back.
  std::vector<uint32_t> source(count), target(count);
  for (int32_t y = 0; y < H; ++y) std::copy_n(ABitmap->ScanLine(y), W, source.begin() + static_cast<size_t>(y) * W);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      int64_t index = 0;
      // Each case gives the target position of source pixel x, y; for 1 and 2 the target is H
      // pixels wide. In a 3 × 2 bitmap with rotation 1, the top-right pixel x = 2, y = 0 goes to 0
      // + (3 - 1 - 2) * 2 = 0, the top-left corner.
      switch (ARotation) {
        case 0: index = int64_t(H - 1 - y) * W + x; break;
        case 1: index = AFlip ? y + int64_t(x) * H : y + int64_t(W - 1 - x) * H; break;
        case 2: index = AFlip ? int64_t(W - 1 - x) * H + (H - 1 - y) : int64_t(x) * H + (H - 1 - y); break;
        case 3: index = AFlip ? int64_t(y) * W + (W - 1 - x) : int64_t(H - 1 - y) * W + (W - 1 - x); break;
      }
      target[static_cast<size_t>(index)] = source[static_cast<size_t>(y) * W + x];
    }
  int32_t newW = W, newH = H;
  // A quarter turn swaps width and height. The old pixels may be dropped here because the turned
  // ones are already in target.
  if (ARotation == 1 || ARotation == 2) {
    ABitmap->SetHeight(0);
    ABitmap->SetSize(H, W);
    newW = H;
    newH = W;
  }
  for (int32_t y = 0; y < newH; ++y)
    std::copy_n(target.begin() + static_cast<size_t>(y) * newW, newW, ABitmap->ScanLine(y));
}

void TcxCanvas::TextExtent(const String& AText, SIZE& ASize) {
  // The canvas's font must be in the device context, or the text would be measured in whichever
  // font was selected last.
  Require(FCanvas, TCanvasState{csHandleValid, csFontValid});
  // Cleared first, so a failed call reports no size rather than a stale one. The text is measured
  // as a single line, without regard to line breaks.
  ASize = SIZE{0, 0};
  GetTextExtentPoint(GetHandle(), AText.data(), static_cast<int>(AText.size()), &ASize);
}

int32_t TcxCanvas::TextWidth(const String& AText) {
  SIZE s;
  TextExtent(AText, s);
  return s.cx;
}

int32_t TcxCanvas::TextHeight(const String& AText) {
  SIZE s;
  TextExtent(AText, s);
  return s.cy;
}

int32_t TcxCanvas::FontHeight(TFont* AFont) {
  // The canvas keeps AFont afterwards; a caller that needs the former font must set it again.
  SetFont(AFont);
  return TextHeight("Qq");
}

// R comes in as the box and goes out as the rectangle of the text, placed in that box according to
// the flags.
void TcxCanvas::MeasureTextRect(const String& AText, RECT& R, uint32_t AFlags) {
  // Kept now, because the DT_CALCRECT call overwrites R with the size of the text.
  const int32_t boxWidth = Width(R), boxHeight = Height(R);
  const UINT flags = TextFlagsToDrawTextFlags(AFlags);
  Require(FCanvas, TCanvasState{csHandleValid, csFontValid});
  ::DrawText(GetHandle(), AText.data(), static_cast<int>(AText.size()), &R, (flags & ~DT_VCENTER) | DT_CALCRECT);
  // In a box 100 wide, text of 40 moves right by 30 when centred and by 60 when right-aligned.
  if (flags & DT_CENTER)
    OffsetRect(&R, (boxWidth - Width(R)) / 2, 0);
  else if (flags & DT_RIGHT)
    OffsetRect(&R, boxWidth - Width(R), 0);
  if (flags & DT_VCENTER)
    OffsetRect(&R, 0, (boxHeight - Height(R)) / 2);
  else if (flags & DT_BOTTOM)
    OffsetRect(&R, 0, boxHeight - Height(R));
}

// Uses DrawText for several lines, prefixes and ellipses, and the plainer ExtTextOut for the rest,
// where alignment is worked out by hand. R is a copy, so shifting it does not reach the caller.
void TcxCanvas::DrawText(const String& AText, RECT R, uint32_t AFlags, bool AEnabled) {
  if (AText.empty()) return;
  const bool byDrawText =
      !(AFlags & tfSingleLine) || (AFlags & (tfShowPrefix | tfShowEndEllipsis | tfShowPathEllipsis));
  // Disabled text is painted twice, one pixel apart; this reserves that pixel at the right and
  // bottom.
  const int32_t D = AEnabled ? 0 : 1;
  SIZE extent;
  TextExtent(AText, extent);
  // Text that fits with room to spare needs no clipping.
  if (extent.cx < Width(R) && extent.cy < Height(R)) AFlags |= tfDontClip;
  UINT format = 0, options = 0;
  if (byDrawText) {
    // DrawText honours bottom and centre alignment only for a single line, so several lines are
    // measured first and the top is moved. A block of 40 centred between 0 and 100 starts at 30.
    if (!(AFlags & tfSingleLine) && (AFlags & (tfAlignBottom | tfAlignVCenter))) {
      RECT block{R.left, R.top, R.right - D, R.bottom};
      MeasureTextRect(AText, block, AFlags);
      if (AFlags & tfAlignBottom)
        R.top = R.bottom - Height(block) - D;
      else
        R.top = (R.top + R.bottom - Height(block)) / 2;
    }
    format = TextFlagsToDrawTextFlags(AFlags);
  } else {
    // Text too wide for the rectangle stays at the left edge, so that its beginning is what
    // remains visible.
    if (extent.cx < Width(R)) {
      if (AFlags & tfAlignRight)
        R.left = R.right - extent.cx - D;
      else if (AFlags & tfAlignHCenter)
        R.left = (R.left + R.right - extent.cx) / 2;
    }
    if (extent.cy < Height(R)) {
      // Bottom alignment applies only when it stands alone; together with tfAlignVCenter the
      // centre wins.
      if ((AFlags & (tfAlignTop | tfAlignBottom | tfAlignVCenter)) == tfAlignBottom)
        R.top = R.bottom - extent.cy - D;
      else if (AFlags & tfAlignVCenter)
        R.top = (R.top + R.bottom - extent.cy) / 2;
    }
    options = (AFlags & tfDontClip) ? 0 : ETO_CLIPPED;
  }
  auto output = [&] {
    // Asked for on each pass, because the font colour changes between the two passes of disabled
    // text and has to reach the device context.
    Require(FCanvas, TCanvasState{csHandleValid, csFontValid, csBrushValid});
    if (byDrawText) {
      RECT r = R;
      ::DrawText(GetHandle(), AText.data(), static_cast<int>(AText.size()), &r, format);
    } else {
      ExtTextOut(GetHandle(), R.left, R.top, options, &R, AText.data(), static_cast<UINT>(AText.size()), nullptr);
    }
  };
  const TBrushStyle savedStyle = FCanvas->Brush()->Style();
  const TColor savedColor = FCanvas->Font()->Color();
  // The highlight goes one pixel down and right, and the shadow colour then goes over it at the
  // original place. The clear brush keeps the second pass from wiping out the first.
  if (!AEnabled) {
    ++R.left;
    ++R.top;
    FCanvas->Brush()->SetStyle(bsClear);
    FCanvas->Font()->SetColor(clBtnHighlight);
    output();
    OffsetRect(&R, -1, -1);
    FCanvas->Font()->SetColor(clBtnShadow);
  }
  output();
  if (FCanvas->Brush()->Style() != savedStyle) FCanvas->Brush()->SetStyle(savedStyle);
  FCanvas->Font()->SetColor(savedColor);
}

void TcxCanvas::ExcludeFromClip(const RECT& R) { ExcludeClipRect(GetHandle(), R.left, R.top, R.right, R.bottom); }

void TcxCanvas::IntersectClip(const RECT& R) { IntersectClipRect(GetHandle(), R.left, R.top, R.right, R.bottom); }

// Returns a new region that the caller must free. Its coordinates are device units, so giving it
// back to SetClipRegion with rcmCopy restores the clipping.
TcxRegion* TcxCanvas::GetClipRegion() {
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  // Only 1 means that a clip region exists; the handle then passes to the new object. For no
  // region or an error it is deleted, and the large rectangle stands in, so that combining has
  // something to work on.
  if (GetClipRgn(GetHandle(), rgn) == 1) return New<TcxRegion>(rgn);
  DeleteObject(rgn);
  return New<TcxRegion>(0, 0, kNoClipExtent, kNoClipExtent);
}

void TcxCanvas::SetClipRegion(TcxRegion* ARegion, TcxRegionOperation AOperation, bool ADestroyRegion) {
  if (!ARegion) return;
  HDC dc = GetHandle();
  if (AOperation == rcmCopy) {
    // A copied region is taken as it stands, in device units. SelectClipRgn keeps a copy of its
    // own, so the region may be freed afterwards.
    SelectClipRgn(dc, ARegion->Handle());
  } else {
    // Logical to device: the window origin and the viewport origin both move what is drawn.
    POINT window{0, 0}, viewport{0, 0};
    GetWindowOrgEx(dc, &window);
    GetViewportOrgEx(dc, &viewport);
    // With the window origin at 0, 50 and the viewport at 0, 0, dy is -50, and logical row 60
    // becomes device row 10.
    const int32_t dx = viewport.x - window.x, dy = viewport.y - window.y;
    ARegion->Offset(dx, dy);
    TcxRegion* clip = GetClipRegion();
    clip->CombineWith(ARegion, AOperation, false);
    SelectClipRgn(dc, clip->Handle());
    clip->Free();
    // A region the caller keeps is moved back to where it was.
    if (!ADestroyRegion) ARegion->Offset(-dx, -dy);
  }
  if (ADestroyRegion) ARegion->Free();
}

bool TcxCanvas::RectVisible(const RECT& R) { return ::RectVisible(GetHandle(), &R) != FALSE; }

// ---- screen canvases --------------------------------------------------------------------------------------

TScreenCanvas::~TScreenCanvas() { FreeHandle(); }

void TScreenCanvas::CreateHandle() {
  FDeviceContext = GetDC(nullptr);
  SetHandle(FDeviceContext);
}

// The context is taken off the canvas before it is released, so the canvas never holds a dead
// handle. The early return makes repeated calls harmless.
void TScreenCanvas::FreeHandle() {
  if (!FDeviceContext) return;
  HDC dc = FDeviceContext;
  SetHandle(nullptr);
  FDeviceContext = nullptr;
  ReleaseDC(nullptr, dc);
}

TcxScreenCanvas::TcxScreenCanvas() : TcxCanvas(New<TScreenCanvas>()) {}

// The inner canvas was made by this class's constructor, so it is freed here; its own destructor
// releases the screen context.
TcxScreenCanvas::~TcxScreenCanvas() { FCanvas->Free(); }

// ---- light colours ----------------------------------------------------------------------------------------

TColor CalcSystemLightColor(int8_t BtnFacePercent, int8_t HighlightPercent, int8_t WindowPercent) {
  const COLORREF face = ColorToRGB(clBtnFace), highlight = ColorToRGB(clHighlight), window = ColorToRGB(clWindow);
  // With a pure black or pure white button face no mix is made and the highlight colour is
  // returned as it is.
  if ((face & 0xFFFFFF) == 0 || (face & 0xFFFFFF) == 0xFFFFFF) return static_cast<TColor>(highlight);
  auto channel = [&](int shift) {
    auto c = [shift](COLORREF v) { return static_cast<int32_t>((v >> shift) & 0xFF); };
    // Weighs one channel of the three colours. For 14, 44 and 40 percent with face 240, highlight
    // 0 and window 255 it gives 34 + 0 + 102 = 136.
    int32_t v = MulDiv(c(face), BtnFacePercent, 100) + MulDiv(c(highlight), HighlightPercent, 100) +
                MulDiv(c(window), WindowPercent, 100);
    // Needed because a percentage may be negative and the weights need not add up to 100; without
    // it a channel could spill into its neighbours.
    return static_cast<uint32_t>(std::clamp(v, 0, 255)) << shift;
  };
  return static_cast<TColor>(channel(0) | channel(8) | channel(16));
}

// On a palette display this is the colour the screen can really show, so later fills are not
// dithered.
TColor NearestScreenColor(TColor AColor) {
  HDC dc = GetDC(nullptr);
  COLORREF c = GetNearestColor(dc, ColorToRGB(AColor));
  ReleaseDC(nullptr, dc);
  return static_cast<TColor>(c);
}

TColor LightPressedColor() { return NearestScreenColor(CalcSystemLightColor(14, 44, 40)); }

// The negative share takes a little of the button face away: with face 240, highlight 0 and window
// 255 a channel is -5 + 0 + 184 = 179.
TColor LightHotTrackColor() { return NearestScreenColor(CalcSystemLightColor(-2, 30, 72)); }

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxRegion)
RTL_DEFINE_CLASS(TcxCanvas)
RTL_DEFINE_CLASS(TScreenCanvas)
RTL_DEFINE_CLASS(TcxScreenCanvas)

/*
 * Draws the parts of grid-like controls (buttons, check boxes, headers, footers, tabs, scroll
 * bars, splitters) on a canvas, and reports the colours and sizes that callers lay them out with.
 * TcxCustomLookAndFeelPainter holds the general painting sequences, usually a frame, then a fill
 * inside it, then text or a glyph, and leaves many frame steps empty with zero widths.
 * TcxStandardLookAndFeelPainter supplies the raised and sunken edges of the classic style together
 * with matching widths. A width method and the frame method it belongs to have to agree, because
 * the sequences inset by the width before they fill. Helpers leave their pen, brush and font
 * colours on the canvas, so each drawing step sets the colours it needs itself.
 */
#include "ui/base/cxLookAndFeelPainters.h"

#include <algorithm>

#include "forms/ImgList.h"
#include "rtl/Math.h"
#include "ui/base/detail/cxPainterHelpers.h"

using namespace cxpainter_detail;

// ---- free routines ------------------------------------------------------------------------------------------
TcxLookAndFeelKind StyleToLookAndFeelKind(TcxPainterStyle AStyle) {
  // Styles outside the three special cases fall through to lfStandard, so a new style gets the
  // standard images until it has a case here. PaintRadioButton relies on this mapping to choose
  // its picture.
  switch (AStyle) {
    case psFlat:
      return lfFlat;
    case psUltraFlat:
      return lfUltraFlat;
    case psOffice11:
      return lfOffice11;
    case psStandard:
    default:
      return lfStandard;
  }
}

// Finds the three corners of an arrow centred in ARect. The base B is an odd pixel count and the
// height D is B / 2 + 1, which makes the slanted sides run at 45 degrees. For a 16 by 16 rectangle
// at the origin and padDown without AProportional, B is 7 and D is 4, giving corners (4,6), (10,6)
// and (7,9).
void GetArrowPoints(const RECT& ARect, TcxPainterArrowDirection ADirection, bool AProportional,
                    POINT (&P)[3]) {
  RECT R = ARect;
  // Trims the longer dimension until the rectangle is about square, so that a long button does not
  // get a huge arrow. 20 by 10 gives d = 10 and shrinks to 10 by 10. With an odd difference one
  // spare pixel remains: 10 by 15 becomes 10 by 11.
  if (AProportional) {
    int32_t d = RectWidth(R) - RectHeight(R);
    if (d > 0)
      InflateRect(&R, -(d / 2), 0);
    else
      InflateRect(&R, 0, d / 2);
  }
  const int32_t W = RectWidth(R), H = RectHeight(R);
  int32_t B, D;
  // The base lies across the pointing direction, so vertical arrows take it from the width and
  // horizontal arrows from the height.
  if (ADirection == padUp || ADirection == padDown) {
    B = (W - 1) / 2;
  } else {
    B = (H - 1) / 2;
  }
  // An odd base has one middle pixel for the tip to sit on. It also lifts a base of 0 to 1, so a
  // one pixel rectangle still yields a single point.
  if (B % 2 == 0) ++B;
  D = B / 2 + 1;
  switch (ADirection) {
    case padUp:
      // MulDiv rounds a half upwards for positive sums where plain division drops it: a sum of 13
      // gives 7 here, not 6. Swapping one for the other moves arrows by a pixel.
      P[0] = {(R.left + R.right - 1) / 2, MulDiv(R.top + R.bottom - D, 1, 2)};
      P[1] = {(R.left + R.right - B) / 2, P[0].y + D - 1};
      P[2] = {P[1].x + B - 1, P[1].y};
      break;
    case padDown:
      P[0] = {(R.left + R.right - B) / 2, MulDiv(R.top + R.bottom - D, 1, 2)};
      P[1] = {P[0].x + B - 1, P[0].y};
      P[2] = {(R.left + R.right - 1) / 2, P[0].y + D - 1};
      break;
    case padLeft:
      P[0] = {(R.left + R.right - D) / 2, (R.top + R.bottom) / 2};
      P[1] = {P[0].x + D - 1, MulDiv(R.top + R.bottom - B, 1, 2)};
      P[2] = {P[1].x, P[1].y + B - 1};
      break;
    case padRight:
      P[0] = {(R.left + R.right - D) / 2, MulDiv(R.top + R.bottom - B, 1, 2)};
      P[1] = {P[0].x + D - 1, (R.top + R.bottom) / 2};
      P[2] = {P[0].x, P[0].y + B - 1};
      break;
  }
}

// Convenience form that returns the corners by value, ready to be passed to PolygonIn.
std::vector<POINT> GetArrowPoints(const RECT& R, TcxPainterArrowDirection ADirection, bool AProportional) {
  POINT p[3];
  GetArrowPoints(R, ADirection, AProportional, p);
  return {p[0], p[1], p[2]};
}

// Builds the text flags from one horizontal choice, one vertical choice and exactly one of word
// break or single line. The end ellipsis is independent of the others and can be combined with
// either line mode.
uint32_t cxAlignmentFlags(TAlignment AAlignH, TcxAlignmentVert AAlignV, bool AMultiLine, bool AEndEllipsis) {
  uint32_t flags = 0;
  switch (AAlignH) {
    case taLeftJustify:
      flags |= tfAlignLeft;
      break;
    case taRightJustify:
      flags |= tfAlignRight;
      break;
    case taCenter:
      flags |= tfAlignHCenter;
      break;
  }
  switch (AAlignV) {
    case vaTop:
      flags |= tfAlignTop;
      break;
    case vaBottom:
      flags |= tfAlignBottom;
      break;
    case vaCenter:
      flags |= tfAlignVCenter;
      break;
  }
  flags |= AMultiLine ? tfWordBreak : tfSingleLine;
  if (AEndEllipsis) flags |= tfShowEndEllipsis;
  return flags;
}

namespace cxpainter_detail {

// The brush keeps AColor afterwards; nothing is restored, so later code must not count on the
// colour it had set before.
void FillColor(TcxCanvas* ACanvas, const RECT& R, TColor AColor) {
  ACanvas->SetBrushColor(AColor);
  ACanvas->FillRect(R);
}

// Pen and brush get the same colour because a polygon is outlined with the pen and filled with the
// brush. In arrows a few pixels wide the outline is a large share of the shape, and a leftover pen
// colour would show clearly.
void PolygonIn(TcxCanvas* ACanvas, const std::vector<POINT>& APoints, TColor AColor) {
  ACanvas->Brush()->SetStyle(bsSolid);
  ACanvas->SetBrushColor(AColor);
  ACanvas->Pen()->SetColor(AColor);
  ACanvas->Polygon(APoints);
}

void DrawTextIn(TcxCanvas* ACanvas, const String& AText, const RECT& R, uint32_t AFlags, TFont* AFont,
                TColor ATextColor, bool AEnabled) {
  // A clear brush lets the background painted earlier show between the letters. The style ends as
  // solid whatever it was on entry, which the fills that follow depend on.
  ACanvas->Brush()->SetStyle(bsClear);
  // A null font means the canvas keeps its current one. The colour is set after the font so that
  // it applies to the font that is actually used for drawing.
  if (AFont) ACanvas->SetFont(AFont);
  ACanvas->Font()->SetColor(ATextColor);
  ACanvas->DrawText(AText, R, AFlags, AEnabled);
  ACanvas->Brush()->SetStyle(bsSolid);
}

// The cross of PaintButtonSymbol in R: a light pass one pixel right and down, then a dark pass at R.
void PaintButtonSymbolCross(const TcxCustomLookAndFeelPainter* APainter, TcxCanvas* ACanvas, RECT R,
                            TcxButtonState AState) {
  // When disabled, the two passes differ in colour and give an engraved look. Otherwise both use
  // DefaultColor11 and merge into one cross with bars two pixels thick.
  TColor light, dark;
  if (AState == cxbsDisabled) {
    light = clBtnHighlight;
    dark = clBtnShadow;
  } else {
    light = dark = APainter->DefaultColor11();
  }
  // The cross stays one pixel clear of the given rectangle, which leaves room for the light pass
  // shifted right and down.
  InflateRect(&R, -1, -1);
  auto cross = [&](const RECT& r, TColor color) {
    // M and C are the middle row and column, moved back by one because the second pass adds the
    // row below and the column to the right. For a 10 by 10 rectangle at the origin both are 4, so
    // the two passes cover rows and columns 4 and 5.
    const int32_t M = r.top + RectHeight(r) / 2 - 1;
    const int32_t C = r.left + RectWidth(r) / 2 - 1;
    ACanvas->Pen()->SetColor(color);
    // LineTo does not paint its end pixel, so with a right edge of 10 this line covers x from 0 to
    // 8. The single pixels set later make up for the short ends.
    ACanvas->MoveTo(r.left, M);
    ACanvas->LineTo(r.right - 1, M);
    ACanvas->MoveTo(C, r.top);
    ACanvas->LineTo(C, r.bottom - 1);
  };
  RECT lightR = R;
  OffsetRect(&lightR, 1, 1);
  cross(lightR, light);
  {
    const int32_t M = lightR.top + RectHeight(lightR) / 2 - 1;
    const int32_t C = lightR.left + RectWidth(lightR) / 2 - 1;
    // Squares off the near ends of the light bars. In the 10 by 10 example the light row starts at
    // x = 1, and this adds (0,5) and, for the column, (5,0).
    ACanvas->SetPixel(lightR.left - 1, M, light);
    ACanvas->SetPixel(C, lightR.top - 1, light);
  }
  // The dark pass comes second so that it stays on top where the two crosses meet.
  cross(R, dark);
  const int32_t M = R.top + RectHeight(R) / 2 - 1;
  const int32_t C = R.left + RectWidth(R) / 2 - 1;
  // Squares off the far ends next to the dark bars: (9,4) and (4,9) in the same example. With one
  // colour the result is a clean bar of 10 by 2 pixels in each direction.
  ACanvas->SetPixel(R.right - 1, M, light);
  ACanvas->SetPixel(C, R.bottom - 1, light);
}

void PaintStandardButtonSymbol(const TcxCustomLookAndFeelPainter* APainter, TcxCanvas* ACanvas, RECT R,
                               TcxButtonState AState) {
  // Drops the last column and row before centring, which biases the cross towards the top left.
  // The pressed shift of one pixel then moves it down and right with the button.
  --R.right;
  --R.bottom;
  if (AState == cxbsPressed) OffsetRect(&R, 1, 1);
  PaintButtonSymbolCross(APainter, ACanvas, R, AState);
}

// Paints one side of a tab outline as a filled strip, where R is the strip for ASide and not the
// whole tab. The strip is shortened at the ends and single pixels are set diagonally beside them,
// which makes the corners look rounded. The right side of a horizontal tab and the bottom side of
// a vertical one use the shadow colour; other sides are highlighted.
void PaintStandardTabFrame(TcxCanvas* ACanvas, RECT R, TcxBorder ASide, TcxBorders ABorders, bool AVertical) {
  TColor fill = clBtnHighlight;
  if (AVertical) {
    if (ASide == bLeft) {
      // An end that has a bordering side gives up one pixel more. For a strip from (0,0) to (1,20)
      // with both borders, the fill covers rows 2 to 17 and the corner pixels land at (1,1) and
      // (1,18).
      R.top += ABorders.Contains(bTop) ? 2 : 1;
      R.bottom -= ABorders.Contains(bBottom) ? 2 : 1;
      ACanvas->SetPixel(R.left + 1, R.top - 1, clBtnHighlight);
      ACanvas->SetPixel(R.left + 1, R.bottom, clBtnHighlight);
    } else if (ASide == bTop || ASide == bBottom) {
      if (ABorders.Contains(bLeft)) ++R.left;
    }
    if (ASide == bBottom) fill = clBtnShadow;
  } else {
    if (ASide == bLeft || ASide == bRight) {
      // Starts two rows down, below the row of the top strip and the row holding its corner
      // pixels, when the sides share the same top edge.
      if (ABorders.Contains(bTop)) R.top += 2;
      if (ABorders.Contains(bBottom)) --R.bottom;
    } else if (ASide == bTop) {
      // For a strip from (0,0) to (20,1) the fill covers x from 1 to 18, and the corner pixels
      // land one row lower at (0,1) and (19,1).
      ++R.left;
      --R.right;
      ACanvas->SetPixel(R.left - 1, R.top + 1, clBtnHighlight);
      ACanvas->SetPixel(R.right, R.top + 1, clBtnHighlight);
    }
    if (ASide == bRight) fill = clBtnShadow;
  }
  FillColor(ACanvas, R, fill);
}

void PaintStandardFilterDropDownButton(const TcxCustomLookAndFeelPainter* APainter, TcxCanvas* ACanvas, RECT R,
                                       TcxButtonState AState, bool AIsFilterActive) {
  // The pressed state drives both edge flags, and the edge takes one pixel, hence the inset by one
  // before the face is filled.
  ACanvas->DrawBevelEdge(R, AState == cxbsPressed, AState == cxbsPressed, cxBordersAll);
  InflateRect(&R, -1, -1);
  FillColor(ACanvas, R, clBtnFace);
  // The arrow colour is the only sign of an active filter: blue when active, the button text
  // colour otherwise. It is drawn last so the face does not cover it.
  APainter->PaintDownArrowGlyph(ACanvas, R, AIsFilterActive ? clBlue : clBtnText);
}

void PaintTrack(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState) {
  // Bitmap 1 is the pressed track and bitmap 0 serves every other state.
  TBitmap* pattern = ScrollTrackBitmaps(AState == cxbsPressed ? 1 : 0);
  ACanvas->FillRect(R, pattern);
  // Puts the brush back to a solid style after the pattern fill, so that later plain fills do not
  // pick up the pattern.
  ACanvas->Brush()->SetStyle(bsSolid);
}

// Anything other than spLineUp counts as the far end, so this should be called only for the two
// line buttons. A thumb or page part would also get padRight or padDown.
TcxPainterArrowDirection ScrollArrowDirection(bool AHorizontal, TcxScrollPart APart) {
  if (AHorizontal) return APart == spLineUp ? padLeft : padRight;
  return APart == spLineUp ? padUp : padDown;
}

}  // namespace cxpainter_detail

// ---- TcxCustomLookAndFeelPainter ---------------------------------------------------------------------------
const TcxCustomLookAndFeelPainter* TcxCustomLookAndFeelPainter::Instance() {
  // The shared object is built on the first call and lives until the program ends. Callers receive
  // a pointer to const and must not delete it.
  static const TcxCustomLookAndFeelPainter instance;
  return &instance;
}

// Sizes the arrow from half the width of R, rounded up to odd; the height only positions it. A
// width of 13 gives a base of 7 and a height of 4, from x = 3 to x = 9 with the tip at x = 6.
void TcxCustomLookAndFeelPainter::PaintDownArrowGlyph(TcxCanvas* ACanvas, const RECT& R, TColor AColor) const {
  int32_t B = RectWidth(R) / 2;
  if (B % 2 == 0) ++B;
  const int32_t D = B / 2 + 1;
  POINT p0{(R.left + R.right - B) / 2, MulDiv(R.top + R.bottom - D, 1, 2)};
  POINT p1{p0.x + B - 1, p0.y};
  POINT p2{p0.x + B / 2, p0.y + D - 1};
  PolygonIn(ACanvas, {p0, p1, p2}, AColor);
}

void TcxCustomLookAndFeelPainter::PaintPartContent(TcxCanvas* ACanvas, const RECT& R, const RECT& ATextR,
                                                   TcxButtonState AState, TAlignment AAlignH,
                                                   TcxAlignmentVert AAlignV, bool AMultiLine, bool AEndEllipsis,
                                                   const String& AText, TFont* AFont, TColor ATextColor,
                                                   TColor ABkColor, const TcxDrawBackgroundEvent& AOnDrawBackground,
                                                   bool AIsFooter) const {
  (void)AState;
  (void)AIsFooter;
  // The handler may take over the background: if it returns true the fill is skipped, and if it
  // returns false or is not assigned the plain colour is used. Text is still drawn on top in both
  // cases.
  if (!(AOnDrawBackground.Assigned() && AOnDrawBackground(ACanvas, R))) FillColor(ACanvas, R, ABkColor);
  if (!AText.empty())
    DrawTextIn(ACanvas, AText, ATextR, cxAlignmentFlags(AAlignH, AAlignV, AMultiLine, AEndEllipsis), AFont,
               ATextColor, true);
}

RECT TcxCustomLookAndFeelPainter::GetFooterCellContentBounds(const RECT& R) const {
  RECT r = R;
  InflateRect(&r, -FooterCellFrameWidth(), -FooterCellFrameWidth());
  return r;
}

// Text keeps two more pixels of distance from the cell edge than the background does. With a frame
// width of 1, a 50 by 20 cell has a 48 by 18 content area and a 44 by 14 text area.
RECT TcxCustomLookAndFeelPainter::GetFooterCellTextBounds(const RECT& R) const {
  RECT r = GetFooterCellContentBounds(R);
  InflateRect(&r, -2, -2);
  return r;
}

TcxPainterStyle TcxCustomLookAndFeelPainter::PainterStyle() const { return psStandard; }

// Default colours.
TColor TcxCustomLookAndFeelPainter::DefaultColor05() const { return static_cast<TColor>(0xF0FBFF); }
// Named colours such as clWindowText follow the colour scheme of the desktop, while a numeric
// colour like the one in DefaultColor07 stays fixed. Pair text and background with that in mind,
// or text may become hard to read under a dark scheme.
TColor TcxCustomLookAndFeelPainter::DefaultColor06() const { return clWindowText; }
TColor TcxCustomLookAndFeelPainter::DefaultColor07() const { return static_cast<TColor>(0xF0FBFF); }
TColor TcxCustomLookAndFeelPainter::DefaultColor08() const { return clWindowText; }
TColor TcxCustomLookAndFeelPainter::DefaultColor09() const { return clBtnShadow; }
TColor TcxCustomLookAndFeelPainter::DefaultColor10() const { return clWindowText; }
TColor TcxCustomLookAndFeelPainter::DefaultColor11() const { return clWindowText; }
TColor TcxCustomLookAndFeelPainter::DefaultColor12() const { return clWindowText; }
TColor TcxCustomLookAndFeelPainter::DefaultColor13() const { return clWindow; }
TColor TcxCustomLookAndFeelPainter::DefaultColor14() const { return clWindow; }
TColor TcxCustomLookAndFeelPainter::DefaultColor15() const { return clWindow; }
TColor TcxCustomLookAndFeelPainter::DefaultColor16() const { return clWindowText; }
TColor TcxCustomLookAndFeelPainter::DefaultContentColor() const { return clWindow; }
TColor TcxCustomLookAndFeelPainter::DefaultContentTextColor() const { return clWindowText; }
TColor TcxCustomLookAndFeelPainter::DefaultFilterBoxColor() const { return clBtnShadow; }
TColor TcxCustomLookAndFeelPainter::DefaultFilterBoxTextColor() const { return clBtnHighlight; }
TColor TcxCustomLookAndFeelPainter::DefaultDetailFrameColor() const { return clBtnText; }
TColor TcxCustomLookAndFeelPainter::DefaultFooterColor() const { return clBtnFace; }
TColor TcxCustomLookAndFeelPainter::DefaultFooterTextColor() const { return clBtnText; }
TColor TcxCustomLookAndFeelPainter::DefaultGridLineColor() const { return clBtnShadow; }
TColor TcxCustomLookAndFeelPainter::DefaultGroupColor() const { return clBtnFace; }
TColor TcxCustomLookAndFeelPainter::DefaultGroupTextColor() const { return clBtnText; }
TColor TcxCustomLookAndFeelPainter::DefaultGroupByBoxColor() const { return clBtnShadow; }
TColor TcxCustomLookAndFeelPainter::DefaultGroupByBoxTextColor() const { return clBtnFace; }
TColor TcxCustomLookAndFeelPainter::DefaultHeaderColor() const { return clBtnFace; }
TColor TcxCustomLookAndFeelPainter::DefaultHeaderTextColor() const { return clBtnText; }
TColor TcxCustomLookAndFeelPainter::DefaultColor31() const { return clBtnShadow; }
TColor TcxCustomLookAndFeelPainter::DefaultColor32() const { return clBtnFace; }
TColor TcxCustomLookAndFeelPainter::DefaultInactiveColor() const { return clBtnFace; }
TColor TcxCustomLookAndFeelPainter::DefaultInactiveTextColor() const { return clBtnText; }
TColor TcxCustomLookAndFeelPainter::DefaultPreviewTextColor() const { return clBlue; }
// Taken from the grid line colour and not given a value of its own, so the two stay equal unless
// this method is replaced.
TColor TcxCustomLookAndFeelPainter::DefaultRowSeparatorColor() const { return DefaultGridLineColor(); }
TColor TcxCustomLookAndFeelPainter::DefaultColor37() const { return clBtnFace; }
TColor TcxCustomLookAndFeelPainter::DefaultDateNavigatorSelectionColor() const { return clHighlight; }
TColor TcxCustomLookAndFeelPainter::DefaultDateNavigatorSelectionTextColor() const { return clHighlightText; }
TColor TcxCustomLookAndFeelPainter::DefaultColor40() const { return clWindow; }
TColor TcxCustomLookAndFeelPainter::DefaultColor41() const { return clWindowText; }
TColor TcxCustomLookAndFeelPainter::DefaultColor42() const { return clRed; }
TColor TcxCustomLookAndFeelPainter::DefaultColor43() const { return clBtnFace; }
TColor TcxCustomLookAndFeelPainter::DefaultColor44() const { return static_cast<TColor>(0xD5FFFF); }
TColor TcxCustomLookAndFeelPainter::DefaultColor45() const { return clWindowText; }
TColor TcxCustomLookAndFeelPainter::DefaultSelectionColor() const { return clHighlight; }
TColor TcxCustomLookAndFeelPainter::DefaultSelectionTextColor() const { return clHighlightText; }
TColor TcxCustomLookAndFeelPainter::DefaultColor48() const { return clBtnFace; }
TColor TcxCustomLookAndFeelPainter::DefaultTabColor() const { return clBtnFace; }
TColor TcxCustomLookAndFeelPainter::DefaultTabTextColor() const { return clBtnText; }
TColor TcxCustomLookAndFeelPainter::DefaultTabsBackgroundColor() const { return clBtnFace; }

// Arrows.
void TcxCustomLookAndFeelPainter::PaintArrow(TcxCanvas* ACanvas, const RECT& R, TcxPainterArrowDirection ADirection,
                                             TColor AColor) const {
  // Uses the proportional form, so the arrow depends on the shorter side of R.
  PolygonIn(ACanvas, GetArrowPoints(R, ADirection, true), AColor);
}

// Draws the face first and the arrow over it. AAsButton chooses between a full button with its
// frame and a bare face without one. The arrow is placed from the full rectangle in both cases, so
// it does not move when the frame is turned on.
void TcxCustomLookAndFeelPainter::PaintArrowButton(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState,
                                                   TcxPainterArrowDirection ADirection, bool AAsButton) const {
  std::vector<POINT> points = GetArrowPoints(R, ADirection, false);
  ACanvas->Brush()->SetStyle(bsSolid);
  if (AAsButton)
    PaintFilledButton(ACanvas, R, AState);
  else
    FillColor(ACanvas, R, ButtonFaceColor(AState));
  PolygonIn(ACanvas, points, ButtonGlyphColor(AState));
}

// Here the fill covers the whole rectangle and the frame goes over its rim, so the frame has to
// come second. PaintButton works the other way round and fills only inside the frame.
void TcxCustomLookAndFeelPainter::PaintFilledButton(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState) const {
  ACanvas->Brush()->SetStyle(bsSolid);
  FillColor(ACanvas, R, ButtonFaceColor(AState));
  PaintButtonFrame(ACanvas, R, AState);
}

void TcxCustomLookAndFeelPainter::PaintStateArrow(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState,
                                                  TcxPainterArrowDirection ADirection) const {
  RECT r = R;
  // The arrow moves with the pressed button by the same amount as a caption would. That is 0 in
  // the base painter and 1 in the standard one.
  if (AState == cxbsPressed) OffsetRect(&r, ButtonCaptionPressShift(), ButtonCaptionPressShift());
  std::vector<POINT> points = GetArrowPoints(r, ADirection, true);
  if (AState == cxbsDisabled) {
    // A disabled arrow is engraved: a highlight copy one pixel right and down, then the shadow
    // arrow over it. Reversing the order would hide part of the dark arrow.
    std::vector<POINT> shifted = points;
    for (POINT& p : shifted) {
      ++p.x;
      ++p.y;
    }
    PolygonIn(ACanvas, shifted, clBtnHighlight);
    PolygonIn(ACanvas, points, clBtnShadow);
  } else {
    PolygonIn(ACanvas, points, ButtonGlyphColor(AState));
  }
}

// Control border.
int32_t TcxCustomLookAndFeelPainter::ControlBorderWidth() const { return 0; }
void TcxCustomLookAndFeelPainter::PaintControlBorder(TcxCanvas* ACanvas, const RECT& R) const {
  (void)ACanvas;
  (void)R;
}

// Buttons.
int32_t TcxCustomLookAndFeelPainter::ButtonFrameWidth(TcxButtonState AState) const {
  (void)AState;
  // Zero goes with the empty PaintButtonFrame, and makes the inset in PaintButton do nothing. A
  // painter that draws a frame has to report its thickness here, or the fill will cover the frame
  // or leave a gap.
  return 0;
}

TColor TcxCustomLookAndFeelPainter::ButtonFaceColor(TcxButtonState AState) const {
  (void)AState;
  return clBtnFace;
}

RECT TcxCustomLookAndFeelPainter::GetButtonFocusBounds(TcxCanvas* ACanvas, const RECT& R) const {
  (void)ACanvas;
  return ShrunkOrSelf(R, 4);
}

// The RECT carries four widths, one for each side, and is not a position. Count and index are
// ignored, so a button in the middle of a group gets the same widths as one at the end.
RECT TcxCustomLookAndFeelPainter::GetButtonGroupFrameWidths(int32_t AButtonCount, int32_t AButtonIndex) const {
  (void)AButtonCount;
  (void)AButtonIndex;
  const int32_t w = ButtonFrameWidth(cxbsNormal);
  return RECT{w, w, w, w};
}

int32_t TcxCustomLookAndFeelPainter::ButtonCaptionOffset() const { return 0; }
int32_t TcxCustomLookAndFeelPainter::ButtonCaptionPressShift() const { return 0; }

// Also serves as the caption colour when PaintButton is called with clDefault as text colour.
TColor TcxCustomLookAndFeelPainter::ButtonGlyphColor(TcxButtonState AState) const {
  return AState == cxbsDisabled ? clBtnShadow : clBtnText;
}

// Lets a painter draw the glyph in a different state from the button. PaintSmallCloseButton passes
// the result to PaintCloseCross, where the pressed state shifts the cross by a pixel.
TcxButtonState TcxCustomLookAndFeelPainter::ButtonGlyphState(TcxButtonState AState) const { return AState; }

// Works from the outside in: frame, face, then caption. Either colour can be clDefault, which
// means the colour this painter uses for AState. The rectangle is adjusted for the caption only
// after the face is filled, so those adjustments do not change the painted area.
void TcxCustomLookAndFeelPainter::PaintButton(TcxCanvas* ACanvas, const RECT& ARect, const String& ACaption,
                                              TcxButtonState AState, bool AWithFrame, TColor ABkColor,
                                              TColor ATextColor) const {
  RECT R = ARect;
  if (AWithFrame) {
    PaintButtonFrame(ACanvas, R, AState);
    // The inset depends on the state because frames may differ: the standard painter uses 3 pixels
    // for cxbsDefault and 2 otherwise.
    InflateRect(&R, -ButtonFrameWidth(AState), -ButtonFrameWidth(AState));
  }
  if (ABkColor == clDefault) ABkColor = ButtonFaceColor(AState);
  FillColor(ACanvas, R, ABkColor);
  if (ATextColor == clDefault) ATextColor = ButtonGlyphColor(AState);
  ACanvas->Font()->SetColor(ATextColor);
  ACanvas->Brush()->SetStyle(bsClear);
  // An odd height centres the caption one pixel low; small buttons lift it back.
  if (RectHeight(R) % 2 != 0) {
    // A face 21 pixels high is treated as 20. One that is 15 high becomes 14, which is below 18,
    // so the top also moves up and the box is 15 high again but one pixel higher.
    --R.bottom;
    if (RectHeight(R) < 18) --R.top;
  }
  if (AState == cxbsPressed) OffsetRect(&R, ButtonCaptionPressShift(), ButtonCaptionPressShift());
  // Callers that want only the face and frame, such as PaintEmptyButton and
  // PaintGroupExpandButton, pass no caption and end up skipping this.
  if (!ACaption.empty())
    ACanvas->DrawText(ACaption, R, tfAlignHCenter | tfAlignVCenter | tfSingleLine | tfShowPrefix,
                      AState != cxbsDisabled);
  ACanvas->Brush()->SetStyle(bsSolid);
}

// Count, index and frame colour are ignored here, so a button looks the same wherever it stands in
// a group.
void TcxCustomLookAndFeelPainter::PaintEmptyButton(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState,
                                                   int32_t AButtonCount, int32_t AButtonIndex,
                                                   TColor AFrameColor) const {
  (void)AButtonCount;
  (void)AButtonIndex;
  (void)AFrameColor;
  PaintButton(ACanvas, R, String(), AState, true, clDefault, clDefault);
}

// Left empty for derived painters to fill in. Whatever they draw must stay within ButtonFrameWidth
// for the same state, since PaintButton fills everything inside that.
void TcxCustomLookAndFeelPainter::PaintButtonFrame(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState) const {
  (void)ACanvas;
  (void)R;
  (void)AState;
}

void TcxCustomLookAndFeelPainter::PaintFlatButtonFrame(TcxCanvas* ACanvas, const RECT& R, bool AActive,
                                                       bool AHot) const {
  (void)ACanvas;
  (void)R;
  (void)AActive;
  (void)AHot;
}

// Expand buttons.
void TcxCustomLookAndFeelPainter::PaintExpandButton(TcxCanvas* ACanvas, const RECT& R, bool AExpanded,
                                                    TColor AColor) const {
  (void)ACanvas;
  (void)R;
  (void)AExpanded;
  (void)AColor;
}

bool TcxCustomLookAndFeelPainter::ExpandButtonDrawnFirst() const { return true; }

// The mark is drawn after the button because the button fills its face. Both use AState, so the
// mark takes the disabled colour along with the button.
void TcxCustomLookAndFeelPainter::PaintGroupExpandButton(TcxCanvas* ACanvas, const RECT& R, bool AExpanded,
                                                         TcxButtonState AState) const {
  PaintButton(ACanvas, R, String(), AState, true, clDefault, clDefault);
  PaintGroupExpandMark(ACanvas, R, AExpanded, AState);
}

void TcxCustomLookAndFeelPainter::PaintPlainExpandButton(TcxCanvas* ACanvas, const RECT& R, bool AExpanded,
                                                         TColor AFrameColor, TColor AFillColor) const {
  // The frame colour travels through the brush, as FrameRect is given clDefault for its own
  // colour. Setting the brush therefore has to come directly before the call.
  ACanvas->SetBrushColor(AFrameColor);
  ACanvas->FrameRect(R, clDefault, 1, cxBordersAll);
  // A fill colour of clDefault leaves the inside untouched, so whatever was painted there before
  // shows behind the mark.
  if (AFillColor != clDefault) FillColor(ACanvas, Shrunk(R, 1), AFillColor);
  PaintExpandMark(ACanvas, R, clBtnText, AExpanded);
}

int32_t TcxCustomLookAndFeelPainter::ExpandButtonExtent() const { return 0; }
// The chevrons of PaintGroupExpandMark are 7 pixels wide, so in 15 pixels they have 4 free on each
// side.
int32_t TcxCustomLookAndFeelPainter::GroupExpandButtonExtent() const { return 15; }
bool TcxCustomLookAndFeelPainter::ButtonsTrackHot() const { return false; }
bool TcxCustomLookAndFeelPainter::IsPointOnGroupExpandButton(const RECT& R, POINT P) const {
  // The left and top edges count as inside, the right and bottom edges do not. A button from 0 to
  // 15 is hit for coordinates 0 to 14.
  return PtInRect(&R, P) != FALSE;
}
int32_t TcxCustomLookAndFeelPainter::SmallExpandButtonExtent() const { return 9; }

// Check box and radio button.
int32_t TcxCustomLookAndFeelPainter::CheckFrameWidth() const { return 2; }

TColor TcxCustomLookAndFeelPainter::CheckFaceColor(TcxButtonState AState) const {
  // Grey in these two states tells the user that the box is held down or cannot be changed; the
  // other states use the window colour.
  return (AState == cxbsPressed || AState == cxbsDisabled) ? clBtnFace : clWindow;
}

void TcxCustomLookAndFeelPainter::PaintCheckInterior(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState,
                                                     bool AChecked, TColor AMarkColor) const {
  // The fill has to come before the mark, and it also wipes an old mark when the box is now
  // unchecked.
  FillColor(ACanvas, R, CheckFaceColor(AState));
  if (AChecked) PaintCheckMark(ACanvas, R, AMarkColor);
}

// Draws nothing here, although CheckFrameWidth already reserves two pixels on each side. A derived
// painter is expected to cover that ring, as the standard one does with two edges.
void TcxCustomLookAndFeelPainter::PaintCheckFrame(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState) const {
  (void)ACanvas;
  (void)R;
  (void)AState;
}

void TcxCustomLookAndFeelPainter::PaintCheckBox(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState,
                                                TcxCheckBoxState ACheckState) const {
  PaintCheckFrame(ACanvas, R, AState);
  // A box of 13 by 13, the size CheckBoxExtent reports, leaves 9 by 9 pixels for the interior with
  // a frame of 2.
  RECT r = Shrunk(R, CheckFrameWidth());
  // Any state other than cbsUnchecked shows the mark, so a third, undecided state looks like a
  // checked one here.
  PaintCheckInterior(ACanvas, r, AState, ACheckState != cbsUnchecked,
                     AState == cxbsDisabled ? clGrayText : clBtnText);
}

void TcxCustomLookAndFeelPainter::PaintRadioButton(TcxCanvas* ACanvas, int32_t X, int32_t Y, TcxButtonState AState,
                                                   bool AChecked, bool AFocused, TColor ABkColor,
                                                   bool AIsDesigning) const {
  // Radio buttons come from ready-made pictures and are not drawn with lines, which is why the
  // position is a point and not a rectangle. The painter's own style selects the set of pictures.
  GetRadioImages()->PaintImage(ACanvas, X, Y, ABkColor, StyleToLookAndFeelKind(PainterStyle()), AState, AChecked,
                               AFocused, AIsDesigning);
}

// Headers.
void TcxCustomLookAndFeelPainter::PaintHeader(TcxCanvas* ACanvas, const RECT& R, const RECT& ATextR,
                                              TcxBorders ANeighbors, TcxBorders ABorders, TcxButtonState AState,
                                              TAlignment AAlignH, TcxAlignmentVert AAlignV, bool AMultiLine,
                                              bool AEndEllipsis, const String& AText, TFont* AFont,
                                              TColor ATextColor, TColor ABkColor,
                                              const TcxDrawBackgroundEvent& AOnDrawBackground, bool AIsLast) const {
  (void)AIsLast;
  // The frame comes first and the background is then limited to the area inside the sides named by
  // ABorders. ATextR is used as given, so the caller must already have left room for the frame and
  // padding.
  PaintHeaderFrame(ACanvas, R, ANeighbors, ABorders);
  PaintPartContent(ACanvas, GetHeaderContentBounds(R, ABorders), ATextR, AState, AAlignH, AAlignV, AMultiLine,
                   AEndEllipsis, AText, AFont, ATextColor, ABkColor, AOnDrawBackground, false);
}

void TcxCustomLookAndFeelPainter::PaintHeaderSimple(TcxCanvas* ACanvas, const RECT& R, const RECT& ATextR,
                                                    TcxBorders ANeighbors, TcxBorders ABorders,
                                                    TcxButtonState AState, TAlignment AAlignH,
                                                    TcxAlignmentVert AAlignV, bool AMultiLine, bool AEndEllipsis,
                                                    const String& AText, TFont* AFont, TColor ATextColor,
                                                    TColor ABkColor,
                                                    const TcxDrawBackgroundEvent& AOnDrawBackground) const {
  // Does the same as PaintHeader with AIsLast set to false, for callers that have no notion of a
  // last header.
  PaintHeader(ACanvas, R, ATextR, ANeighbors, ABorders, AState, AAlignH, AAlignV, AMultiLine, AEndEllipsis, AText,
              AFont, ATextColor, ABkColor, AOnDrawBackground, false);
}

void TcxCustomLookAndFeelPainter::PaintHeaderFrame(TcxCanvas* ACanvas, const RECT& R, TcxBorders ANeighbors,
                                                   TcxBorders ABorders) const {
  (void)ACanvas;
  (void)R;
  (void)ANeighbors;
  (void)ABorders;
}

void TcxCustomLookAndFeelPainter::PaintHeaderPressed(TcxCanvas* ACanvas, const RECT& R) const {
  // Inverting is its own undo: a second call on the same rectangle brings back the original
  // pixels. Call it once after each repaint of the header, or the pressed look flips off again.
  ACanvas->InvertRect(R);
}

void TcxCustomLookAndFeelPainter::PaintHeaderControlSection(TcxCanvas* ACanvas, const RECT& R, const RECT& ATextR,
                                                            TcxBorders ANeighbors, TcxBorders ABorders,
                                                            TcxButtonState AState, TAlignment AAlignH,
                                                            TcxAlignmentVert AAlignV, bool AMultiLine,
                                                            bool AEndEllipsis, const String& AText, TFont* AFont,
                                                            TColor ATextColor, TColor ABkColor) const {
  (void)ANeighbors;
  // The content rectangle depends on AState because the frame can be thinner when pressed. The
  // neighbours play no part in a control section.
  PaintHeaderControlSectionFrame(ACanvas, R, ABorders, AState);
  PaintHeaderControlSectionContent(ACanvas, GetHeaderControlSectionContentBounds(R, AState), ATextR, AState, AAlignH,
                                   AAlignV, AMultiLine, AEndEllipsis, AText, AFont, ATextColor, ABkColor);
}

void TcxCustomLookAndFeelPainter::PaintHeaderControlSectionFrame(TcxCanvas* ACanvas, const RECT& R,
                                                                 TcxBorders ABorders, TcxButtonState AState) const {
  (void)ACanvas;
  (void)R;
  (void)ABorders;
  (void)AState;
}

void TcxCustomLookAndFeelPainter::PaintHeaderControlSectionContent(
    TcxCanvas* ACanvas, const RECT& R, const RECT& ATextR, TcxButtonState AState, TAlignment AAlignH,
    TcxAlignmentVert AAlignV, bool AMultiLine, bool AEndEllipsis, const String& AText, TFont* AFont,
    TColor ATextColor, TColor ABkColor) const {
  // Only the text moves when the section is pressed; the background fill stays where it is.
  FillColor(ACanvas, R, ABkColor);
  PaintHeaderControlSectionText(ACanvas, GetHeaderControlSectionTextBounds(ATextR, AState), AState, AAlignH, AAlignV,
                                AMultiLine, AEndEllipsis, AText, AFont, ATextColor);
}

// Unlike DrawTextIn, this draws the disabled look itself: a highlight copy one pixel right and
// down, then the shadow text over it. ATextColor is ignored in that case. The canvas is told the
// text is enabled both times so that it keeps the colours set here.
void TcxCustomLookAndFeelPainter::PaintHeaderControlSectionText(TcxCanvas* ACanvas, const RECT& R,
                                                                TcxButtonState AState, TAlignment AAlignH,
                                                                TcxAlignmentVert AAlignV, bool AMultiLine,
                                                                bool AEndEllipsis, const String& AText, TFont* AFont,
                                                                TColor ATextColor) const {
  ACanvas->Brush()->SetStyle(bsClear);
  if (!AText.empty()) {
    if (AFont) ACanvas->SetFont(AFont);
    const uint32_t flags = cxAlignmentFlags(AAlignH, AAlignV, AMultiLine, AEndEllipsis);
    if (AState == cxbsDisabled) {
      RECT r = R;
      OffsetRect(&r, 1, 1);
      ACanvas->Font()->SetColor(clBtnHighlight);
      ACanvas->DrawText(AText, r, flags, true);
      ACanvas->Font()->SetColor(clBtnShadow);
      ACanvas->DrawText(AText, R, flags, true);
    } else {
      ACanvas->Font()->SetColor(ATextColor);
      ACanvas->DrawText(AText, R, flags, true);
    }
  }
  ACanvas->Brush()->SetStyle(bsSolid);
}

void TcxCustomLookAndFeelPainter::PaintSortingMark(TcxCanvas* ACanvas, const RECT& R, bool AAscendingSorting) const {
  (void)ACanvas;
  (void)R;
  (void)AAscendingSorting;
}

TcxBorders TcxCustomLookAndFeelPainter::HeaderFrameSides(TcxBorders ANeighbors) const {
  (void)ANeighbors;
  // The base frames all four sides whatever the neighbours are. A painter whose adjoining headers
  // share a line can return fewer sides.
  return cxBordersAll;
}

int32_t TcxCustomLookAndFeelPainter::HeaderFrameWidth() const { return 0; }

// Extends the rectangle on sides that ABorders asks for but HeaderFrameSides leaves out, by one
// frame width each. If the left side is missing and the width is 1, a left edge of 20 becomes 19.
// With the base HeaderFrameSides nothing is missing, so R comes back unchanged.
RECT TcxCustomLookAndFeelPainter::GetHeaderDrawBounds(const RECT& R, TcxBorders ANeighbors,
                                                      TcxBorders ABorders) const {
  RECT r = R;
  const TcxBorders grow = ABorders - HeaderFrameSides(ANeighbors);
  const int32_t w = HeaderFrameWidth();
  if (grow.Contains(bLeft)) r.left -= w;
  if (grow.Contains(bTop)) r.top -= w;
  if (grow.Contains(bRight)) r.right += w;
  if (grow.Contains(bBottom)) r.bottom += w;
  return r;
}

// Cuts one frame width off each listed side and leaves the other sides at the outer edge. The
// standard PaintMonthHeader uses it as well, to step inside its black outline.
RECT TcxCustomLookAndFeelPainter::GetHeaderContentBounds(const RECT& R, TcxBorders ABorders) const {
  RECT r = R;
  const int32_t w = HeaderFrameWidth();
  if (ABorders.Contains(bLeft)) r.left += w;
  if (ABorders.Contains(bTop)) r.top += w;
  if (ABorders.Contains(bRight)) r.right -= w;
  if (ABorders.Contains(bBottom)) r.bottom -= w;
  return r;
}

bool TcxCustomLookAndFeelPainter::HeaderDrawCellsFirst() const { return true; }

int32_t TcxCustomLookAndFeelPainter::HeaderHeight(int32_t AFontHeight) const {
  // Adds two pixels of padding above and below besides the frame. A font height of 13 with a frame
  // of 1 gives 13 + 2 * 3 = 19.
  return AFontHeight + 2 * (HeaderFrameWidth() + 2);
}

int32_t TcxCustomLookAndFeelPainter::HeaderControlSectionFrameWidth(TcxButtonState AState) const {
  (void)AState;
  return 1;
}

RECT TcxCustomLookAndFeelPainter::GetHeaderControlSectionTextBounds(const RECT& R, TcxButtonState AState) const {
  RECT r = R;
  // Makes the text follow the pressed look by a fixed pixel, independent of
  // ButtonCaptionPressShift.
  if (AState == cxbsPressed) OffsetRect(&r, 1, 1);
  return r;
}

RECT TcxCustomLookAndFeelPainter::GetHeaderControlSectionContentBounds(const RECT& R, TcxButtonState AState) const {
  return Shrunk(R, HeaderControlSectionFrameWidth(AState));
}

int32_t TcxCustomLookAndFeelPainter::HeaderWidth(TcxCanvas* ACanvas, TcxBorders ABorders, const String& AText,
                                                 TFont* AFont) const {
  // The width is measured with whatever font the canvas holds, so AFont must be set first. It
  // stays set on the canvas afterwards.
  if (AFont) ACanvas->SetFont(AFont);
  int32_t result = ACanvas->TextWidth(AText) + 4;
  if (ABorders.Contains(bLeft)) result += HeaderFrameWidth();
  if (ABorders.Contains(bRight)) result -= HeaderFrameWidth();
  return result;
}

bool TcxCustomLookAndFeelPainter::HeaderHotTracking() const { return false; }

// Width is fixed at 16 to keep space around the mark, while the height follows the mark itself.
// The standard mark of 8 by 7 therefore gets an area of 16 by 7.
POINT TcxCustomLookAndFeelPainter::SortingMarkAreaSize() const { return POINT{16, SortingMarkExtent().y}; }
POINT TcxCustomLookAndFeelPainter::SortingMarkExtent() const { return POINT{0, 0}; }

// Footers.
void TcxCustomLookAndFeelPainter::PaintFooterCell(TcxCanvas* ACanvas, const RECT& R, TAlignment AAlignH,
                                                  TcxAlignmentVert AAlignV, bool AMultiLine, const String& AText,
                                                  TFont* AFont, TColor ATextColor, TColor ABkColor,
                                                  const TcxDrawBackgroundEvent& AOnDrawBackground) const {
  PaintFooterCellFrame(ACanvas, R);
  // Footer cells have no states of their own, so a fixed one is passed, and long text is cut off
  // without an ellipsis. The text area lies two pixels inside the background area.
  PaintPartContent(ACanvas, GetFooterCellContentBounds(R), GetFooterCellTextBounds(R), cxbsDefault, AAlignH, AAlignV,
                   AMultiLine, false, AText, AFont, ATextColor, ABkColor, AOnDrawBackground, true);
}

TcxBorders TcxCustomLookAndFeelPainter::FooterFrameSides() const { return cxBordersAll; }
int32_t TcxCustomLookAndFeelPainter::FooterFrameWidth() const { return 0; }
int32_t TcxCustomLookAndFeelPainter::FooterCellFrameWidth() const { return 0; }
int32_t TcxCustomLookAndFeelPainter::FooterCellSpacing() const { return 0; }
bool TcxCustomLookAndFeelPainter::FooterDrawCellsFirst() const { return true; }
TColor TcxCustomLookAndFeelPainter::FooterSeparatorColor() const { return clBtnShadow; }
int32_t TcxCustomLookAndFeelPainter::FooterSeparatorWidth() const { return 1; }
void TcxCustomLookAndFeelPainter::PaintFooterFrame(TcxCanvas* ACanvas, const RECT& R) const {
  (void)ACanvas;
  (void)R;
}
void TcxCustomLookAndFeelPainter::PaintFooterCellFrame(TcxCanvas* ACanvas, const RECT& R) const {
  (void)ACanvas;
  (void)R;
}
void TcxCustomLookAndFeelPainter::PaintFooterSeparator(TcxCanvas* ACanvas, const RECT& R) const {
  FillColor(ACanvas, R, FooterSeparatorColor());
}

// Filter and small buttons.
void TcxCustomLookAndFeelPainter::PaintFilterCheckBox(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState,
                                                      TcxCheckBoxState ACheckState) const {
  RECT r = R;
  PaintCheckBox(ACanvas, r, AState, ACheckState);
}

void TcxCustomLookAndFeelPainter::PaintSmallCloseButton(TcxCanvas* ACanvas, const RECT& R,
                                                        TcxButtonState AState) const {
  PaintButtonFrame(ACanvas, R, AState);
  // The normal-state width is used for every state, which keeps the face the same size while the
  // button is pressed or hot. In the standard style a 16 by 14 button leaves a face of 12 by 10.
  RECT r = Shrunk(R, ButtonFrameWidth(cxbsNormal));
  FillColor(ACanvas, r, ButtonFaceColor(AState));
  PaintCloseCross(ACanvas, r, ButtonGlyphState(AState), ButtonGlyphColor(AState));
}

void TcxCustomLookAndFeelPainter::PaintFilterDropDownButton(TcxCanvas* ACanvas, const RECT& R,
                                                            TcxButtonState AState, bool AIsFilterActive) const {
  (void)ACanvas;
  (void)R;
  (void)AState;
  (void)AIsFilterActive;
}

POINT TcxCustomLookAndFeelPainter::CheckBoxExtent() const { return POINT{13, 13}; }
POINT TcxCustomLookAndFeelPainter::SmallCloseButtonExtent() const { return POINT{16, 14}; }
POINT TcxCustomLookAndFeelPainter::FilterDropDownButtonExtent() const { return POINT{15, 0}; }
int32_t TcxCustomLookAndFeelPainter::FilterActiveShown() const { return 1; }
POINT TcxCustomLookAndFeelPainter::PartExtent125() const { return POINT{16, 14}; }
POINT TcxCustomLookAndFeelPainter::PartExtent126() const { return POINT{16, 14}; }
POINT TcxCustomLookAndFeelPainter::PartExtent127() const { return POINT{13, 13}; }
POINT TcxCustomLookAndFeelPainter::PinButtonExtent() const { return POINT{16, 14}; }
POINT TcxCustomLookAndFeelPainter::PartExtent129() const { return POINT{16, 14}; }

void TcxCustomLookAndFeelPainter::PaintSymbolButton(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState) const {
  PaintButtonFrame(ACanvas, R, AState);
  RECT r = Shrunk(R, ButtonFrameWidth(cxbsNormal));
  FillColor(ACanvas, r, ButtonFaceColor(AState));
  // The symbol gets the inner rectangle and not the whole button, so it is centred on the visible
  // face.
  PaintButtonSymbol(ACanvas, r, AState);
}

void TcxCustomLookAndFeelPainter::PaintButtonSymbol(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState) const {
  PaintButtonSymbolCross(this, ACanvas, R, AState);
}

void TcxCustomLookAndFeelPainter::PaintPinButton(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState,
                                                 bool APinned, TColor ABkColor) const {
  (void)ABkColor;
  PaintButtonFrame(ACanvas, R, AState);
  RECT r = Shrunk(R, ButtonFrameWidth(cxbsNormal));
  FillColor(ACanvas, r, ButtonFaceColor(AState));
  // Bitmap 1 shows the pinned pin and bitmap 0 the loose one.
  TBitmap* picture = AutoHideBitmaps(APinned ? 1 : 0);
  // Centres the picture on the face. A picture larger than the face gets a negative offset and
  // reaches over the frame, since it is neither scaled nor cut here.
  int32_t x = r.left + (RectWidth(r) - picture->Width()) / 2;
  int32_t y = r.top + (RectHeight(r) - picture->Height()) / 2;
  // The shift is a fixed pixel and does not ask ButtonCaptionPressShift, so the pin also moves in
  // painters whose captions stay still.
  if (AState == cxbsPressed) {
    ++x;
    ++y;
  }
  ACanvas->Draw(x, y, picture);
}

// Tabs.
void TcxCustomLookAndFeelPainter::PaintTab(TcxCanvas* ACanvas, const RECT& R, TcxBorders ABorders,
                                           const String& AText, TcxButtonState AState, bool AVertical, TFont* AFont,
                                           TColor ATextColor, TColor ABkColor) const {
  (void)ACanvas;
  (void)R;
  (void)ABorders;
  (void)AText;
  (void)AState;
  (void)AVertical;
  (void)AFont;
  (void)ATextColor;
  (void)ABkColor;
}

void TcxCustomLookAndFeelPainter::PaintTabFrame(TcxCanvas* ACanvas, const RECT& R, TcxBorder ASide,
                                                TcxBorders ABorders, bool AVertical) const {
  (void)ACanvas;
  (void)R;
  (void)ASide;
  (void)ABorders;
  (void)AVertical;
}

void TcxCustomLookAndFeelPainter::PaintTabsRoot(TcxCanvas* ACanvas, const RECT& R, TcxBorders ABorders,
                                                bool AVertical) const {
  (void)ACanvas;
  (void)R;
  (void)ABorders;
  (void)AVertical;
}

int32_t TcxCustomLookAndFeelPainter::DrawsWholeTab(bool AVertical) const {
  (void)AVertical;
  return 0;
}
int32_t TcxCustomLookAndFeelPainter::TabTracksMouse(bool AVertical) const {
  (void)AVertical;
  return 0;
}
int32_t TcxCustomLookAndFeelPainter::TabFrameWidth(bool AVertical) const {
  (void)AVertical;
  return 0;
}

// Indicator, scroll bar, month header, splitters.
void TcxCustomLookAndFeelPainter::PaintIndicatorItem(TcxCanvas* ACanvas, const RECT& R, TcxIndicatorImage AKind,
                                                     TColor ABkColor,
                                                     const TcxDrawBackgroundEvent& AOnDrawBackground) const {
  // Items are stacked in a column, so each is drawn as a header with neighbours above and below.
  // No text is passed, which is why a null font and clNone as text colour do no harm.
  const TcxBorders neighbors{bTop, bBottom};
  PaintHeader(ACanvas, R, R, neighbors, HeaderFrameSides(neighbors), cxbsNormal, taLeftJustify, vaTop, false, false,
              String(), nullptr, clNone, ABkColor, AOnDrawBackground, false);
  // Comes last, as the header fills its background over the same rectangle.
  PaintIndicatorImage(ACanvas, R, AKind);
}

void TcxCustomLookAndFeelPainter::PaintIndicatorItemSimple(TcxCanvas* ACanvas, const RECT& R,
                                                           TcxIndicatorImage AKind, TColor ABkColor,
                                                           const TcxDrawBackgroundEvent& AOnDrawBackground) const {
  // Treats the item as standing alone: no neighbours and a border on all four sides.
  PaintHeaderSimple(ACanvas, R, R, {}, cxBordersAll, cxbsNormal, taLeftJustify, vaTop, false, false, String(),
                    nullptr, clNone, ABkColor, AOnDrawBackground);
  PaintIndicatorImage(ACanvas, R, AKind);
}

bool TcxCustomLookAndFeelPainter::IndicatorDrawItemsFirst() const { return true; }

void TcxCustomLookAndFeelPainter::PaintScrollBarPart(TcxCanvas* ACanvas, bool AHorizontal, const RECT& R,
                                                     TcxScrollPart APart, TcxButtonState AState) const {
  (void)ACanvas;
  (void)AHorizontal;
  (void)R;
  (void)APart;
  (void)AState;
}

void TcxCustomLookAndFeelPainter::PaintMonthHeader(TcxCanvas* ACanvas, const RECT& R, const String& AText,
                                                   TcxBorders ANeighbors, const TcxViewParamsRec& AViewParams,
                                                   int32_t AArrows, int32_t AArrowIndent,
                                                   const TcxDrawBackgroundEvent& AOnDrawBackground) const {
  // The whole rectangle serves as text area because the month name is centred. The arrows are
  // drawn afterwards over the same background, at both ends.
  PaintHeader(ACanvas, R, R, ANeighbors, HeaderFrameSides(ANeighbors), cxbsNormal, taCenter, vaCenter, false, false,
              AText, AViewParams.Font, AViewParams.TextColor, AViewParams.Color, AOnDrawBackground, false);
  PaintMonthArrows(ACanvas, R, AArrows, AArrowIndent, clWindowText);
}

void TcxCustomLookAndFeelPainter::PaintSplitterFrame(TcxCanvas* ACanvas, const RECT& R) const {
  RECT r = R;
  PaintControlBorder(ACanvas, r);
}

void TcxCustomLookAndFeelPainter::PaintSchedulerSplitterFrame(TcxCanvas* ACanvas, const RECT& R,
                                                              const TcxViewParamsRec& AViewParams,
                                                              bool AHorizontal) const {
  (void)ACanvas;
  (void)R;
  (void)AViewParams;
  (void)AHorizontal;
}

// ---- shared drawing steps -------------------------------------------------------------------------------------
void TcxCustomLookAndFeelPainter::PaintSortTriangle(TcxCanvas* ACanvas, const RECT& R, TColor AShadowColor,
                                                    TColor AHighlightColor, bool AAscending) const {
  // S flips the vertical direction, so the same strokes draw a triangle pointing up (1) or down
  // (-1). Y0 is the row of the tip in both cases. With an 8 by 7 mark in a 16 by 7 area at the
  // origin, CX is 7, A is 4 and B is 3, and the mark spans x from 4 to 11.
  const int32_t S = AAscending ? 1 : -1;
  const POINT ext = SortingMarkExtent();
  const int32_t W = ext.x, H = ext.y;
  int32_t CX = (R.left + R.right) / 2;
  // An even width has no middle column, so the tip is two pixels wide. CX is the left one of the
  // pair and CX + A - B the right one, 7 and 8 in the example.
  if (W % 2 == 0) --CX;
  const int32_t Y0 = AAscending ? (R.top + R.bottom - H) / 2 : (R.top + R.bottom + H) / 2 - 1;
  const int32_t A = W / 2;
  const int32_t B = W % 2 == 0 ? A - 1 : A;
  ACanvas->Pen()->SetColor(AHighlightColor);
  // The right side is drawn down from the tip and back again with start and end one row apart,
  // which thickens the slanted line.
  ACanvas->MoveTo(CX + A, Y0 + (H - 2) * S);
  ACanvas->LineTo(CX + A - B, Y0);
  ACanvas->LineTo(CX + A, Y0 + (H - 1) * S);
  // The pen position carries over between LineTo calls, so only the colour changes here. The base
  // is the lower edge of an upward triangle and is highlighted, but the upper edge of a downward
  // one and takes the shadow colour. The order of these lines decides that.
  if (!AAscending) ACanvas->Pen()->SetColor(AShadowColor);
  ACanvas->LineTo(CX - B, Y0 + (H - 1) * S);
  if (AAscending) ACanvas->Pen()->SetColor(AShadowColor);
  ACanvas->LineTo(CX, Y0);
  // Goes back down the left side. The end pixel of LineTo is not painted, so for even widths the
  // target lies one row beyond the base.
  ACanvas->LineTo(CX - B, Y0 + (H - (W % 2)) * S);
}

void TcxCustomLookAndFeelPainter::PaintCloseCross(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState,
                                                  TColor AColor) const {
  // The cross is half as wide as the close button, reduced to an odd number so that the two
  // diagonals meet in one pixel. A button width of 16 gives 8 and then 7.
  int32_t S = SmallCloseButtonExtent().x / 2;
  if (S % 2 == 0) --S;
  ACanvas->Pen()->SetColor(AColor);
  // Two passes one pixel apart horizontally make the diagonals two pixels wide. In a 12 by 10 face
  // the first pass starts at x = 2 and y = 1 and covers 7 by 7 pixels, the second starts at x = 3.
  for (int32_t d = 0; d <= 1; ++d) {
    int32_t X0 = (R.left + R.right - S) / 2 + d;
    int32_t Y0 = (R.top + R.bottom - S) / 2;
    if (AState == cxbsPressed) {
      ++X0;
      ++Y0;
    }
    ACanvas->MoveTo(X0, Y0);
    ACanvas->LineTo(X0 + S, Y0 + S);
    ACanvas->MoveTo(X0, Y0 + S - 1);
    // Ends one row above the top because LineTo leaves out its last pixel. Ending at Y0 would make
    // this diagonal one pixel shorter than the other.
    ACanvas->LineTo(X0 + S, Y0 - 1);
  }
}

void TcxCustomLookAndFeelPainter::PaintExpandMark(TcxCanvas* ACanvas, const RECT& R, TColor AColor,
                                                  bool AExpanded) const {
  // Draws a minus, and adds the upright bar for a plus when the node is collapsed. Both bars are 2
  // * L + 1 pixels long and L comes from the width, so R should be square. A 9 by 9 rectangle at
  // the origin gives a centre of 4 and L = 2, so the bar runs from 2 to 6.
  const int32_t CX = FloorDiv2(R.left + R.right);
  const int32_t CY = FloorDiv2(R.top + R.bottom);
  const int32_t L = (RectWidth(R) - 4) / 2;
  ACanvas->SetBrushColor(AColor);
  ACanvas->FillRect(RECT{CX - L, CY, CX + L + 1, CY + 1});
  if (!AExpanded) ACanvas->FillRect(RECT{CX, CY - L, CX + 1, CY + L + 1});
}

void TcxCustomLookAndFeelPainter::PaintGroupExpandMark(TcxCanvas* ACanvas, const RECT& R, bool AExpanded,
                                                       TcxButtonState AState) const {
  ACanvas->Pen()->SetColor(ButtonGlyphColor(AState));
  // The mark is two chevrons stacked in a box of 7 by 8 pixels, pointing up when expanded and down
  // when collapsed. In a 15 by 15 button X0 is 4 and Y0 is 3.
  const int32_t X0 = (R.left + R.right - 7) / 2;
  const int32_t Y0 = (R.top + R.bottom - 8) / 2;
  const int32_t S = AExpanded ? 1 : -1;
  // Rows 0 and 1 make the first chevron and rows 4 and 5 the second, each from two strokes one
  // pixel apart.
  for (int32_t row : {0, 1, 4, 5}) {
    const int32_t y = Y0 + row;
    // When pointing up, y is the tip and the ends lie three rows lower. When pointing down, y is
    // the row of the ends.
    const int32_t yy = AExpanded ? y + 3 : y;
    // One stroke of each pair is shortened by a pixel at both ends, so that the pair finishes
    // level. Which one is shortened swaps with the direction. For the expanded mark above, the
    // first stroke starts at (4,6) and the second at (5,6), with tips at (7,3) and (7,4).
    int32_t f = row % 2;
    if (!AExpanded) f = 1 - f;
    ACanvas->MoveTo(X0 + f, yy - f * S);
    ACanvas->LineTo(X0 + 3, yy - 3 * S);
    ACanvas->LineTo(X0 + 7 - f, yy + (1 - f) * S);
  }
}

void TcxCustomLookAndFeelPainter::PaintCheckMark(TcxCanvas* ACanvas, const RECT& R, TColor AColor) const {
  // Three strokes one row apart form the tick, each going down to a low point at CX and then up to
  // the right. A 9 by 9 interior gives SW = 7, SH = 5 and CX = 3. The first stroke then goes from
  // (1,3) to (3,5) and ends at (7,1), and the tick covers x and y from 1 to 7.
  const int32_t SW = RectWidth(R) - 2, SH = RectHeight(R) - 4;
  const int32_t CX = (R.left + R.right) / 2 - 1;
  ACanvas->Pen()->SetColor(AColor);
  for (int32_t d = 0; d <= 2; ++d) {
    const int32_t y = (R.top + R.bottom + SH) / 2 - 2 + d;
    ACanvas->MoveTo(CX - (SW / 2 - 1), y - SH / 2);
    ACanvas->LineTo(CX, y);
    ACanvas->LineTo(CX + SW / 2 + 2, y - SH);
  }
}

void TcxCustomLookAndFeelPainter::PaintMonthArrows(TcxCanvas* ACanvas, const RECT& ARect, int32_t AArrows,
                                                   int32_t AArrowIndent, TColor AColor) const {
  // Keeps the arrows below a control border, if the painter has one, and one pixel away from top
  // and bottom.
  RECT R = ARect;
  R.top += ControlBorderWidth();
  InflateRect(&R, 0, -1);
  int32_t H = RectHeight(R) / 2;
  // An odd height puts the tip on a middle row. With no border, an 18 pixel header leaves 16, so H
  // is 8 and becomes 9, and the arrow base runs from y = 3 to y = 13 with the tip at y = 8.
  if (H % 2 == 0) ++H;
  const int32_t Y = (R.top + R.bottom - H) / 2 - 1;
  auto arrow = [&](bool left) {
    // AArrowIndent reaches to the base of the arrow and the tip points outwards from there. With H
    // = 9 and an indent of 20 on a left edge of 0, the base is at x = 19 and the tip at x = 14, so
    // a small indent would push the tip outside.
    const int32_t X = left ? R.left + (AArrowIndent - 1) : R.right - (AArrowIndent - 1);
    const int32_t apexX = left ? X - (H / 2 + 1) : X + (H / 2 + 1);
    PolygonIn(ACanvas, {POINT{X, Y}, POINT{X, Y + H + 1}, POINT{apexX, Y + H / 2 + 1}}, AColor);
  };
  // AArrows is a set of bits: 1 for the left arrow, 2 for the right one, 3 for both, 0 for none.
  if (AArrows & 1) arrow(true);
  if (AArrows & 2) arrow(false);
}

void TcxCustomLookAndFeelPainter::PaintIndicatorImage(TcxCanvas* ACanvas, const RECT& R,
                                                      TcxIndicatorImage AKind) const {
  // This kind has no picture. Without the early return, the index below, which is one less than
  // the enum value, would not match an image.
  if (AKind == iiNone) return;
  TImageList* images = IndicatorImages();
  images->Draw(ACanvas->Canvas(), (R.left + R.right - images->Width()) / 2,
               (R.top + R.bottom - images->Height()) / 2, static_cast<int32_t>(AKind) - 1, true);
}

// ---- TcxStandardLookAndFeelPainter ----------------------------------------------------------------------------
const TcxStandardLookAndFeelPainter* TcxStandardLookAndFeelPainter::Instance() {
  static const TcxStandardLookAndFeelPainter instance;
  return &instance;
}

TcxPainterStyle TcxStandardLookAndFeelPainter::PainterStyle() const { return psStandard; }
TColor TcxStandardLookAndFeelPainter::DefaultColor44() const { return clWindow; }
// Two pixels for the two rings that PaintControlBorder draws. PaintMonthArrows also reads this
// value to move its arrows down.
int32_t TcxStandardLookAndFeelPainter::ControlBorderWidth() const { return 2; }

void TcxStandardLookAndFeelPainter::PaintControlBorder(TcxCanvas* ACanvas, const RECT& R) const {
  ACanvas->DrawTwoColorFrame(R, clBtnShadow, clBtnHighlight, cxBordersAll, 1);
  ACanvas->DrawTwoColorFrame(Shrunk(R, 1), cl3DDkShadow, cl3DLight, cxBordersAll, 1);
}

int32_t TcxStandardLookAndFeelPainter::ButtonFrameWidth(TcxButtonState AState) const {
  // The default button has a black ring outside its normal two, hence the third pixel. Pressed
  // buttons also have two rings, so their face keeps its size.
  return AState == cxbsDefault ? 3 : 2;
}

int32_t TcxStandardLookAndFeelPainter::ButtonCaptionOffset() const { return 1; }
int32_t TcxStandardLookAndFeelPainter::ButtonCaptionPressShift() const { return 1; }

// Draws rings from the outside in, each one pixel wide, and their number must equal
// ButtonFrameWidth for the state. Pressed replaces the raised edge with black and shadow rings;
// the default state puts a black ring around the raised edge.
void TcxStandardLookAndFeelPainter::PaintButtonFrame(TcxCanvas* ACanvas, const RECT& ARect,
                                                     TcxButtonState AState) const {
  RECT R = ARect;
  if (AState == cxbsPressed) {
    ACanvas->FrameRect(R, clBlack, 1, cxBordersAll);
    InflateRect(&R, -1, -1);
    ACanvas->DrawTwoColorFrame(R, clBtnShadow, clBtnShadow, cxBordersAll, 1);
    // Returns here so that the raised rings are not drawn over the pressed ones.
    return;
  }
  if (AState == cxbsDefault) {
    ACanvas->FrameRect(R, clBlack, 1, cxBordersAll);
    InflateRect(&R, -1, -1);
  }
  ACanvas->DrawTwoColorFrame(R, clBtnHighlight, cl3DDkShadow, cxBordersAll, 1);
  InflateRect(&R, -1, -1);
  ACanvas->DrawTwoColorFrame(R, cl3DLight, clBtnShadow, cxBordersAll, 1);
}

void TcxStandardLookAndFeelPainter::PaintExpandButton(TcxCanvas* ACanvas, const RECT& ARect, bool AExpanded,
                                                      TColor AColor) const {
  RECT R = ARect;
  // The outer ring is painted in two halves with different edge flags, then a second ring is added
  // on the right and bottom only. The edge is thus one pixel thick at the top left and two at the
  // bottom right.
  ACanvas->DrawBevelEdge(R, false, false, TcxBorders{bLeft, bTop});
  ACanvas->DrawBevelEdge(R, false, true, TcxBorders{bRight, bBottom});
  InflateRect(&R, -1, -1);
  ACanvas->DrawBevelEdge(R, false, false, TcxBorders{bRight, bBottom});
  // Removes the second right and bottom line from the face. A 12 by 12 button ends up with a 9 by
  // 9 face starting at offset 1, in which the mark is exactly centred.
  --R.right;
  --R.bottom;
  FillColor(ACanvas, R, AColor == clDefault ? clBtnFace : AColor);
  PaintExpandMark(ACanvas, R, clBtnText, AExpanded);
  // The caller fills the row around the button afterwards and must leave it alone.
  ACanvas->ExcludeFromClip(ARect);
}

// The qualified call runs the base version of the method, but on the flat painter object. The
// frame, colours and mark therefore come from the flat painter and not from this one.
void TcxStandardLookAndFeelPainter::PaintGroupExpandButton(TcxCanvas* ACanvas, const RECT& R, bool AExpanded,
                                                           TcxButtonState AState) const {
  // The group button keeps the thin flat look in the standard style.
  TcxFlatLookAndFeelPainter::Instance()->TcxCustomLookAndFeelPainter::PaintGroupExpandButton(ACanvas, R, AExpanded,
                                                                                             AState);
}

// One pixel of edge at the left and top, a face of 9, and two pixels at the right and bottom.
// Change it together with PaintExpandButton, or the mark goes off centre.
int32_t TcxStandardLookAndFeelPainter::ExpandButtonExtent() const { return 12; }

void TcxStandardLookAndFeelPainter::PaintCheckFrame(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState) const {
  (void)AState;
  // Two sunken rings, which fill exactly the two pixels that CheckFrameWidth reserves.
  ACanvas->DrawBevelEdge(R, true, false, cxBordersAll);
  ACanvas->DrawBevelEdge(Shrunk(R, 1), true, true, cxBordersAll);
}

void TcxStandardLookAndFeelPainter::PaintHeaderFrame(TcxCanvas* ACanvas, const RECT& R, TcxBorders ANeighbors,
                                                     TcxBorders ABorders) const {
  (void)ABorders;
  // The full edge is drawn on all sides, and single pixels are then repainted where another header
  // adjoins. ABorders is not needed for that.
  ACanvas->DrawBevelEdge(R, false, false, cxBordersAll);
  if (ANeighbors.Contains(bLeft)) {
    // Second pixel from the top and from the bottom take the face colour, which cuts the ends off
    // the dividing line so that neighbouring headers look like one strip with short separators.
    ACanvas->SetPixel(R.left, R.top + 1, clBtnFace);
    ACanvas->SetPixel(R.left, R.bottom - 2, clBtnFace);
  }
  if (ANeighbors.Contains(bRight)) {
    // Recolours the top right corner so that the light upper edge runs on into the next header
    // without a dark dot.
    ACanvas->SetPixel(R.right - 1, R.top, clBtnHighlight);
    ACanvas->SetPixel(R.right - 1, R.top + 1, clBtnFace);
    ACanvas->SetPixel(R.right - 1, R.bottom - 2, clBtnFace);
  }
}

void TcxStandardLookAndFeelPainter::PaintHeaderControlSectionFrame(TcxCanvas* ACanvas, const RECT& R,
                                                                   TcxBorders ABorders,
                                                                   TcxButtonState AState) const {
  // Pressed has a single flat ring and the raised form has two, in step with the 1 and 2 that
  // HeaderControlSectionFrameWidth returns.
  if (AState == cxbsPressed) {
    ACanvas->DrawTwoColorFrame(R, clBtnShadow, clBtnShadow, ABorders, 1);
    return;
  }
  ACanvas->DrawTwoColorFrame(R, clBtnHighlight, cl3DDkShadow, ABorders, 1);
  ACanvas->DrawTwoColorFrame(Shrunk(R, 1), cl3DLight, clBtnShadow, ABorders, 1);
}

void TcxStandardLookAndFeelPainter::PaintSortingMark(TcxCanvas* ACanvas, const RECT& R,
                                                     bool AAscendingSorting) const {
  PaintSortTriangle(ACanvas, R, clBtnShadow, clBtnHighlight, AAscendingSorting);
}

// Besides the header edge, this is the thickness of the black outline in PaintMonthHeader, because
// the inner rectangle there is computed from it. Another value would break that layout.
int32_t TcxStandardLookAndFeelPainter::HeaderFrameWidth() const { return 1; }

int32_t TcxStandardLookAndFeelPainter::HeaderControlSectionFrameWidth(TcxButtonState AState) const {
  return AState == cxbsPressed ? 1 : 2;
}

// The even width makes PaintSortTriangle give the mark a tip of two pixels.
POINT TcxStandardLookAndFeelPainter::SortingMarkExtent() const { return POINT{8, 7}; }
int32_t TcxStandardLookAndFeelPainter::FooterFrameWidth() const { return 1; }
// Matches the single sunken edge in PaintFooterCellFrame; the footer itself has a raised one, so
// cells look pressed into it.
int32_t TcxStandardLookAndFeelPainter::FooterCellFrameWidth() const { return 1; }
int32_t TcxStandardLookAndFeelPainter::FooterCellSpacing() const { return 1; }

void TcxStandardLookAndFeelPainter::PaintFooterFrame(TcxCanvas* ACanvas, const RECT& R) const {
  ACanvas->DrawBevelEdge(R, false, false, cxBordersAll);
}

void TcxStandardLookAndFeelPainter::PaintFooterCellFrame(TcxCanvas* ACanvas, const RECT& R) const {
  ACanvas->DrawBevelEdge(R, true, true, cxBordersAll);
}

void TcxStandardLookAndFeelPainter::PaintFilterDropDownButton(TcxCanvas* ACanvas, const RECT& R,
                                                              TcxButtonState AState, bool AIsFilterActive) const {
  PaintStandardFilterDropDownButton(this, ACanvas, R, AState, AIsFilterActive);
}

void TcxStandardLookAndFeelPainter::PaintButtonSymbol(TcxCanvas* ACanvas, const RECT& R,
                                                      TcxButtonState AState) const {
  PaintStandardButtonSymbol(this, ACanvas, R, AState);
}

void TcxStandardLookAndFeelPainter::PaintTabFrame(TcxCanvas* ACanvas, const RECT& R, TcxBorder ASide,
                                                  TcxBorders ABorders, bool AVertical) const {
  PaintStandardTabFrame(ACanvas, R, ASide, ABorders, AVertical);
}

void TcxStandardLookAndFeelPainter::PaintTabsRoot(TcxCanvas* ACanvas, const RECT& R, TcxBorders ABorders,
                                                  bool AVertical) const {
  (void)AVertical;
  ACanvas->DrawBevelEdge(R, false, false, ABorders);
}

int32_t TcxStandardLookAndFeelPainter::TabFrameWidth(bool AVertical) const {
  (void)AVertical;
  return 1;
}

// Both forms draw two rings, so the area inside is the same whether the arrow is pressed or not.
// Pressed gives a flat shadow ring around a face-coloured one; otherwise the edge is raised.
void TcxStandardLookAndFeelPainter::PaintScrollBarButtonFrame(TcxCanvas* ACanvas, RECT R, bool APressedArrow) const {
  if (APressedArrow) {
    ACanvas->DrawTwoColorFrame(R, clBtnShadow, clBtnShadow, cxBordersAll, 1);
    InflateRect(&R, -1, -1);
    ACanvas->DrawTwoColorFrame(R, clBtnFace, clBtnFace, cxBordersAll, 1);
  } else {
    ACanvas->DrawTwoColorFrame(R, clBtnFace, cl3DDkShadow, cxBordersAll, 1);
    InflateRect(&R, -1, -1);
    ACanvas->DrawTwoColorFrame(R, clBtnHighlight, clBtnShadow, cxBordersAll, 1);
  }
}

void TcxStandardLookAndFeelPainter::PaintScrollBarPart(TcxCanvas* ACanvas, bool AHorizontal, const RECT& ARect,
                                                       TcxScrollPart APart, TcxButtonState AState) const {
  RECT R = ARect;
  // A disabled scroll bar has no thumb, and empty parts occur when the bar is too short to hold
  // them.
  if (IsEmptyRect(R) || (APart == spThumb && AState == cxbsDisabled)) return;
  // This style has no hover look, so a hot part is drawn as a normal one.
  if (AState == cxbsHot) AState = cxbsNormal;
  switch (APart) {
    case spPageUp:
    case spPageDown:
      PaintTrack(ACanvas, R, AState);
      break;
    case spThumb:
      PaintScrollBarButtonFrame(ACanvas, R, false);
      // Fills only inside the two rings drawn just before; the normal button frame width is 2 as
      // well and must stay equal to them.
      FillColor(ACanvas, Shrunk(R, ButtonFrameWidth(cxbsNormal)), clBtnFace);
      break;
    case spLineUp:
    case spLineDown: {
      UINT kind;
      if (AHorizontal)
        kind = APart == spLineUp ? DFCS_SCROLLLEFT : DFCS_SCROLLRIGHT;
      else
        kind = APart == spLineUp ? DFCS_SCROLLUP : DFCS_SCROLLDOWN;
      // Added as a separate bit so that it combines with whichever direction was chosen above.
      if (AState == cxbsDisabled) kind |= DFCS_INACTIVE;
      if (AState == cxbsPressed) {
        // The shifted rectangle moves the arrow by one pixel for the pressed look, and the flat
        // flag changes the system's own edge.
        kind |= DFCS_FLAT;
        OffsetRect(&R, 1, 1);
      }
      DrawFrameControl(ACanvas->Handle(), &R, DFC_SCROLL, kind);
      // Goes back to the original rectangle before the frame is drawn, so that only the arrow
      // moves. The frame comes after DrawFrameControl and covers the system edge with this
      // painter's own.
      if (AState == cxbsPressed) OffsetRect(&R, -1, -1);
      PaintScrollBarButtonFrame(ACanvas, R, AState == cxbsPressed);
      break;
    }
    case spNone:
      break;
  }
}

void TcxStandardLookAndFeelPainter::PaintMonthHeader(TcxCanvas* ACanvas, const RECT& R, const String& AText,
                                                     TcxBorders ANeighbors, const TcxViewParamsRec& AViewParams,
                                                     int32_t AArrows, int32_t AArrowIndent,
                                                     const TcxDrawBackgroundEvent& AOnDrawBackground) const {
  TcxBorders sides;
  // The black outline is left out wherever another month adjoins, and top and bottom are drawn in
  // every case. Two months side by side both skip their common side, so no black line separates
  // them.
  const bool left = ANeighbors.Contains(bLeft), right = ANeighbors.Contains(bRight);
  if (!left && !right)
    sides = cxBordersAll;
  else if (right && !left)
    sides = TcxBorders{bLeft, bTop, bBottom};
  else if (left && !right)
    sides = TcxBorders{bTop, bRight, bBottom};
  else
    sides = TcxBorders{bTop, bBottom};
  ACanvas->FrameRect(R, clBlack, 1, sides);
  // Steps inside the outline on the drawn sides only. With just a right neighbour, a header from 0
  // to 100 has an inner area from 1 to 100, so its raised edge reaches the next month.
  const RECT inner = GetHeaderContentBounds(R, sides);
  PaintHeader(ACanvas, inner, inner, ANeighbors, cxBordersAll, cxbsNormal, taCenter, vaCenter, false, false, AText,
              AViewParams.Font, AViewParams.TextColor, AViewParams.Color, AOnDrawBackground, false);
  // The arrows are placed from the outer rectangle, so their distance to the ends does not depend
  // on which outline sides were drawn.
  PaintMonthArrows(ACanvas, R, AArrows, AArrowIndent, clWindowText);
}

void TcxStandardLookAndFeelPainter::PaintSchedulerSplitterFrame(TcxCanvas* ACanvas, const RECT& ARect,
                                                                const TcxViewParamsRec& AViewParams,
                                                                bool AHorizontal) const {
  RECT R = ARect;
  // Draws a one pixel line along each long edge and then changes R itself, so each call continues
  // inside the previous one. R gets thinner by a pixel on both edges and longer by a pixel at both
  // ends.
  auto lines = [&](TColor first, TColor second) {
    if (AHorizontal) {
      FillColor(ACanvas, RECT{R.left, R.top, R.right, R.top + 1}, first);
      FillColor(ACanvas, RECT{R.left, R.bottom - 1, R.right, R.bottom}, second);
      InflateRect(&R, 1, -1);
    } else {
      FillColor(ACanvas, RECT{R.left, R.top, R.left + 1, R.bottom}, first);
      FillColor(ACanvas, RECT{R.right - 1, R.top, R.right, R.bottom}, second);
      InflateRect(&R, -1, 1);
    }
  };
  // The outer pair has to come first. For a horizontal bar from (0,0) to (100,6) it takes rows 0
  // and 5, the second pair takes rows 1 and 4 from x = -1 to 101, and rows 2 and 3 are left for
  // the fill.
  lines(clBtnFace, cl3DDkShadow);
  lines(clBtnHighlight, clBtnShadow);
  // The border set is empty, so this only fills what remains between the lines with the view's own
  // background.
  ACanvas->FillFramedRect(R, AViewParams, {}, clDefault, 1);
}

// The Office11 painter (part of the painters' unit). Its colours are the shared Office11 set, read at each
// call, so a recomputation after a colour or theme change shows at the next paint.

#include "ui/base/cxLookAndFeelPainters.h"
#include "ui/base/detail/cxPainterHelpers.h"
#include "ui/base/dxOffice11.h"
#include "ui/base/dxThemeManager.h"

using namespace cxpainter_detail;

const TcxOffice11LookAndFeelPainter* TcxOffice11LookAndFeelPainter::Instance() {
  static const TcxOffice11LookAndFeelPainter instance;
  return &instance;
}

TcxPainterStyle TcxOffice11LookAndFeelPainter::PainterStyle() const { return psOffice11; }

TColor TcxOffice11LookAndFeelPainter::DefaultColor09() const { return Office11Color56(); }
TColor TcxOffice11LookAndFeelPainter::DefaultFilterBoxColor() const { return Office11Color25(); }
TColor TcxOffice11LookAndFeelPainter::DefaultFilterBoxTextColor() const { return Office11Color29(); }
// Footer colours are taken from the header methods, so a change to the header colours carries over
// to the footer without a second edit here.
TColor TcxOffice11LookAndFeelPainter::DefaultFooterColor() const { return DefaultHeaderColor(); }
TColor TcxOffice11LookAndFeelPainter::DefaultFooterTextColor() const { return DefaultHeaderTextColor(); }
TColor TcxOffice11LookAndFeelPainter::DefaultGroupColor() const { return Office11Color59(); }
TColor TcxOffice11LookAndFeelPainter::DefaultGroupByBoxColor() const { return Office11Color56(); }
TColor TcxOffice11LookAndFeelPainter::DefaultGroupByBoxTextColor() const { return Office11Color03(); }
TColor TcxOffice11LookAndFeelPainter::DefaultHeaderColor() const { return Office11Color01(); }
// Resolves through the group-by box to Office11Color56, the colour DefaultColor09 reads directly.
// Changing the group-by box therefore moves this one but not DefaultColor09.
TColor TcxOffice11LookAndFeelPainter::DefaultColor31() const { return DefaultGroupByBoxColor(); }
TColor TcxOffice11LookAndFeelPainter::DefaultColor37() const { return Office11Color01(); }
TColor TcxOffice11LookAndFeelPainter::DefaultDateNavigatorSelectionColor() const { return Office11Color60(); }
TColor TcxOffice11LookAndFeelPainter::DefaultDateNavigatorSelectionTextColor() const { return clWindowText; }
TColor TcxOffice11LookAndFeelPainter::DefaultColor42() const { return Office11Color61(); }
TColor TcxOffice11LookAndFeelPainter::DefaultColor43() const { return Office11Color62(); }
TColor TcxOffice11LookAndFeelPainter::DefaultTabColor() const { return Office11Color02(); }
TColor TcxOffice11LookAndFeelPainter::DefaultTabsBackgroundColor() const { return DefaultTabColor(); }

void TcxOffice11LookAndFeelPainter::PaintControlBorder(TcxCanvas* ACanvas, const RECT& R) const {
  ACanvas->FrameRect(R, Office11Color58(), 1, cxBordersAll);
}

TColor TcxOffice11LookAndFeelPainter::ButtonFaceColor(TcxButtonState AState) const {
  switch (AState) {
    case cxbsHot:
      return Office11Color43();
    case cxbsPressed:
      return Office11Color45();
    case cxbsDisabled:
      return clBtnFace;
    // Normal and default buttons share the header's base colour, Office11Color01. Disabled buttons
    // use the system's clBtnFace instead of a colour from the Office11 set.
    default:
      return Office11Color01();
  }
}

TColor TcxOffice11LookAndFeelPainter::ButtonGlyphColor(TcxButtonState AState) const {
  // Under the Luna scheme a pressed glyph keeps the usual Office11Color52; under other schemes it
  // switches to the system's highlighted text colour, to be readable on the pressed face.
  if (AState == cxbsPressed && !IsLunaSchemeActive()) return clHighlightText;
  if (AState == cxbsDisabled) return Office11Color53();
  return Office11Color52();
}

void TcxOffice11LookAndFeelPainter::PaintButtonFrame(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState) const {
  TColor color;
  switch (AState) {
    case cxbsDefault:
      // The class name in the call picks the ultra-flat version, a double clWindowFrame frame.
      // Without it the method would call itself without end.
      TcxUltraFlatLookAndFeelPainter::PaintButtonFrame(ACanvas, R, AState);
      return;
    case cxbsNormal:
      color = clBtnText;
      break;
    case cxbsDisabled:
      color = Office11Color53();
      break;
    default:
      color = Office11Color42();
      break;
  }
  ACanvas->FrameRect(R, color, 1, cxBordersAll);
}

// The bitmap button's corners take the colours under it, so the caller paints the row first.
void TcxOffice11LookAndFeelPainter::PaintExpandButton(TcxCanvas* ACanvas, const RECT& R, bool AExpanded,
                                                      TColor AColor) const {
  (void)AColor;
  // The painters' unit holds the Office11 set, and so its bitmaps, while it is started.
  TBitmap* bitmap = AExpanded ? Office11CollapseBitmap() : Office11ExpandBitmap();
  // With no bitmap the button is left out and the canvas stays untouched.
  if (!bitmap) return;
  // The pixels under the button must be read before Draw covers them. The bitmap is shared between
  // paints, so its corners are mixed afresh each time; otherwise a button would show the row
  // colour of the one painted before it.
  const TColor topLeft = ACanvas->Canvas()->Pixels(R.left, R.top);
  bitmap->Canvas()->SetPixels(0, 0, MixColorsPercent(Office11ExpandButtonColor1, topLeft, 25));
  const TColor bottomRight = ACanvas->Canvas()->Pixels(R.right - 1, R.bottom - 1);
  const TColor corner = MixColorsPercent(Office11ExpandButtonColor2, bottomRight, 25);
  // The far corners of the picture, whatever its size.
  const int32_t right = bitmap->Width() - 1, bottom = bitmap->Height() - 1;
  // One mixed colour, taken from the pixel under the bottom right corner, serves three corners.
  // For an 11 by 11 bitmap these are (10, 10), (0, 10) and (10, 0).
  bitmap->Canvas()->SetPixels(right, bottom, corner);
  bitmap->Canvas()->SetPixels(0, bottom, corner);
  bitmap->Canvas()->SetPixels(right, 0, corner);
  // R gives just the position: the bitmap is drawn at its own size and not stretched. Unlike the
  // ultra-flat version, this one leaves the clip alone, so painting the row afterwards would wipe
  // the button out.
  ACanvas->Draw(R.left, R.top, bitmap);
}

// False because PaintExpandButton mixes its corners with the colours already on the canvas, which
// means the row has to be there first.
bool TcxOffice11LookAndFeelPainter::ExpandButtonDrawnFirst() const { return false; }

void TcxOffice11LookAndFeelPainter::PaintPlainExpandButton(TcxCanvas* ACanvas, const RECT& R, bool AExpanded,
                                                           TColor AFrameColor, TColor AFillColor) const {
  (void)AFrameColor;
  // Neither colour changes the result: the frame colour is dropped here, and PaintExpandButton
  // ignores the fill colour it receives.
  PaintExpandButton(ACanvas, R, AExpanded, AFillColor);
}

int32_t TcxOffice11LookAndFeelPainter::ExpandButtonExtent() const { return 11; }
// Plain and normal expand buttons use the same bitmap, so both report the same extent.
int32_t TcxOffice11LookAndFeelPainter::SmallExpandButtonExtent() const { return ExpandButtonExtent(); }

TColor TcxOffice11LookAndFeelPainter::CheckFaceColor(TcxButtonState AState) const {
  // States with a face of their own use the button colours. Normal and default go straight to the
  // root painter class, past the ultra-flat level, and so do not get the button's Office11Color01.
  if (AState == cxbsHot || AState == cxbsPressed || AState == cxbsDisabled) return ButtonFaceColor(AState);
  return TcxCustomLookAndFeelPainter::CheckFaceColor(AState);
}

void TcxOffice11LookAndFeelPainter::PaintPartContent(TcxCanvas* ACanvas, const RECT& R, const RECT& ATextR,
                                                     TcxButtonState AState, TAlignment AAlignH,
                                                     TcxAlignmentVert AAlignV, bool AMultiLine, bool AEndEllipsis,
                                                     const String& AText, TFont* AFont, TColor ATextColor,
                                                     TColor ABkColor,
                                                     const TcxDrawBackgroundEvent& AOnDrawBackground,
                                                     bool AIsFooter) const {
  (void)ABkColor;
  // A handler that returns true has painted the background itself, so the fill is skipped. Text
  // and the hot strip are still drawn over what it painted.
  if (!(AOnDrawBackground.Assigned() && AOnDrawBackground(ACanvas, R))) {
    TColor c1, c2;
    if (AState == cxbsHot) {
      c1 = c2 = Office11Color03();
    } else {
      c1 = SchemeColor153();
      c2 = SchemeColor150();
    }
    // Footers get one even colour. Headers are filled evenly down to their last rows and end in a
    // short gradient: with R from 0 to 20, the flat fill covers rows 0 to 16 and the gradient rows
    // 16 to 19. The shared row causes no seam because the gradient begins with c1. A hot header
    // has equal c1 and c2, so its background is even all over.
    if (AIsFooter) {
      FillRectWithColor(ACanvas->Handle(), R, c1);
    } else {
      FillRectWithColor(ACanvas->Handle(), RECT{R.left, R.top, R.right, R.bottom - 3}, c1);
      FillGradientRect(ACanvas->Handle(), RECT{R.left, R.bottom - 4, R.right, R.bottom}, c1, c2, false);
    }
  }
  if (!AText.empty())
    DrawTextIn(ACanvas, AText, ATextR, cxAlignmentFlags(AAlignH, AAlignV, AMultiLine, AEndEllipsis), AFont,
               ATextColor, true);
  // Drawn last, so it lies over background and text. The strip is three rows high and leaves R by
  // one pixel on the left and one row at the bottom: for (10, 0, 60, 20) it covers columns 9 to 59
  // and rows 18 to 20. A caller that clips to R loses those outer pixels.
  if (AState == cxbsHot)
    FillGradientRect(ACanvas->Handle(), RECT{R.left - 1, R.bottom - 2, R.right, R.bottom + 1}, Office11Color43(),
                     Office11Color44(), false);
}

void TcxOffice11LookAndFeelPainter::PaintHeader(TcxCanvas* ACanvas, const RECT& R, const RECT& ATextR,
                                                TcxBorders ANeighbors, TcxBorders ABorders, TcxButtonState AState,
                                                TAlignment AAlignH, TcxAlignmentVert AAlignV, bool AMultiLine,
                                                bool AEndEllipsis, const String& AText, TFont* AFont,
                                                TColor ATextColor, TColor ABkColor,
                                                const TcxDrawBackgroundEvent& AOnDrawBackground, bool AIsLast) const {
  // The look's header background is its own: a caller's background handler never replaces it.
  (void)AOnDrawBackground;
  // The nullptr stands for an unassigned handler, the case in which PaintPartContent draws its own
  // background.
  TcxCustomLookAndFeelPainter::PaintHeader(ACanvas, R, ATextR, ANeighbors, ABorders, AState, AAlignH, AAlignV,
                                           AMultiLine, AEndEllipsis, AText, AFont, ATextColor, ABkColor, nullptr,
                                           AIsLast);
}

void TcxOffice11LookAndFeelPainter::PaintHeaderFrame(TcxCanvas* ACanvas, const RECT& R, TcxBorders ANeighbors,
                                                     TcxBorders ABorders) const {
  const TColor A = SchemeColor153(), B = SchemeColor150(), dark = SchemeColor151();
  // The horizontal lines go first and span the full width. The side lines below then recolour
  // single end pixels, such as the top right one, so the order must stay.
  if (ABorders.Contains(bTop)) FillColor(ACanvas, RECT{R.left, R.top, R.right, R.top + 1}, A);
  if (ABorders.Contains(bBottom)) FillColor(ACanvas, RECT{R.left, R.bottom - 1, R.right, R.bottom}, dark);
  if (ABorders.Contains(bLeft)) {
    int32_t y0, y1;
    ACanvas->SetPixel(R.left, R.top + 1, A);
    // Next to a neighbour the light line stops short at both ends, so the two headers seem to run
    // together there. With rows 0 to 19 and a left neighbour, the light line covers rows 2 to 16,
    // row 17 is a mix of A and B, and row 18 is B. Without a neighbour the light line runs from
    // row 1 to row 17.
    if (ANeighbors.Contains(bLeft)) {
      y0 = R.top + 2;
      y1 = R.bottom - 3;
      ACanvas->SetPixel(R.left, R.top + 2, A);
      ACanvas->SetPixel(R.left, R.bottom - 3, MixColorsPercent(A, B, 25));
      ACanvas->SetPixel(R.left, R.bottom - 2, B);
    } else {
      y0 = R.top + 1;
      y1 = R.bottom - 2;
      ACanvas->SetPixel(R.left, R.bottom - 2, B);
    }
    // Low headers leave no room for the line. Beside a neighbour its length is the height minus 5,
    // so at five rows or fewer nothing is filled; without one it is the height minus 3.
    if (y1 > y0) FillColor(ACanvas, RECT{R.left, y0, R.left + 1, y1}, SchemeColor152());
  }
  if (ABorders.Contains(bRight)) {
    const int32_t X = R.right - 1;
    int32_t y0, y1;
    TColor K;
    // The dark line here and the light line at the left of the next header together form the
    // engraved divider, so the rows must match those of the left side. At an outer edge the dark
    // line is one row longer at each end, and the pixels beyond it are mixed with the dark colour
    // to soften the corners.
    if (ANeighbors.Contains(bRight)) {
      y0 = R.top + 2;
      y1 = R.bottom - 3;
      ACanvas->SetPixel(X, R.top + 1, A);
      ACanvas->SetPixel(X, R.top + 2, A);
      ACanvas->SetPixel(X, R.bottom - 3, MixColorsPercent(A, B, 25));
      K = B;
    } else {
      y0 = R.top + 1;
      y1 = R.bottom - 2;
      ACanvas->SetPixel(X, R.top, MixColorsPercent(A, dark, 50));
      K = MixColorsPercent(B, dark, 50);
    }
    ACanvas->SetPixel(X, R.bottom - 2, K);
    if (y1 > y0) FillColor(ACanvas, RECT{X, y0, X + 1, y1}, dark);
  }
}

void TcxOffice11LookAndFeelPainter::PaintHeaderControlSection(TcxCanvas* ACanvas, const RECT& R, const RECT& ATextR,
                                                              TcxBorders ANeighbors, TcxBorders ABorders,
                                                              TcxButtonState AState, TAlignment AAlignH,
                                                              TcxAlignmentVert AAlignV, bool AMultiLine,
                                                              bool AEndEllipsis, const String& AText, TFont* AFont,
                                                              TColor ATextColor, TColor ABkColor) const {
  PaintHeader(ACanvas, R, ATextR, ANeighbors, ABorders, AState, AAlignH, AAlignV, AMultiLine, AEndEllipsis, AText,
              AFont, ATextColor, ABkColor, nullptr, false);
  // Laid over the finished header, so it has to come after PaintHeader, which repaints the whole
  // section.
  if (AState == cxbsPressed) PaintHeaderPressed(ACanvas, R);
}

void TcxOffice11LookAndFeelPainter::PaintSortingMark(TcxCanvas* ACanvas, const RECT& R,
                                                     bool AAscendingSorting) const {
  // Engraved like the header's own divider: the dark frame colour on the shaded sides, the header's light
  // line colour on the lit ones.
  PaintSortTriangle(ACanvas, R, SchemeColor151(), SchemeColor152(), AAscendingSorting);
}

TcxBorders TcxOffice11LookAndFeelPainter::HeaderFrameSides(TcxBorders ANeighbors) const {
  (void)ANeighbors;
  // All four sides are kept even between neighbours, because the divider needs both the dark right
  // line of one header and the light left line of the next. PaintHeaderFrame uses the neighbours
  // to shorten those lines instead.
  return cxBordersAll;
}

int32_t TcxOffice11LookAndFeelPainter::HeaderFrameWidth() const { return 1; }
bool TcxOffice11LookAndFeelPainter::HeaderHotTracking() const { return true; }
// The inherited ultra-flat footer methods read this colour, so footer lines match the dark lines
// of the header frame without footer code of their own.
TColor TcxOffice11LookAndFeelPainter::FooterSeparatorColor() const { return SchemeColor151(); }

// Scroll bars do not take the look's colours: the themed bar when the theme has one, else the classic bar.
void TcxOffice11LookAndFeelPainter::PaintScrollBarPart(TcxCanvas* ACanvas, bool AHorizontal, const RECT& R,
                                                       TcxScrollPart APart, TcxButtonState AState) const {
  // Theme support is asked for at each call and not stored, so switching themes takes effect at
  // the next paint.
  if (AreThemeTypesAvailable({totScrollBar}))
    TcxWinXPLookAndFeelPainter::Instance()->PaintScrollBarPart(ACanvas, AHorizontal, R, APart, AState);
  else
    TcxStandardLookAndFeelPainter::Instance()->PaintScrollBarPart(ACanvas, AHorizontal, R, APart, AState);
}

void TcxOffice11LookAndFeelPainter::PaintMonthHeader(TcxCanvas* ACanvas, const RECT& R, const String& AText,
                                                     TcxBorders ANeighbors, const TcxViewParamsRec& AViewParams,
                                                     int32_t AArrows, int32_t AArrowIndent,
                                                     const TcxDrawBackgroundEvent& AOnDrawBackground) const {
  (void)ANeighbors;
  const RECT inner = Shrunk(R, 1);
  // The handler is given the inner rectangle, one pixel in from R, and a true result replaces the
  // fill. The text and the arrows are drawn either way.
  if (!(AOnDrawBackground.Assigned() && AOnDrawBackground(ACanvas, inner)))
    ACanvas->FillFramedRect(inner, AViewParams, {}, clDefault, 1);
  if (!AText.empty())
    DrawTextIn(ACanvas, AText, inner, tfAlignHCenter | tfAlignVCenter | tfSingleLine, AViewParams.Font,
               AViewParams.TextColor, true);
  // The arrows are placed by the full R and not the inner rectangle, and they use clWindowText
  // even when AViewParams sets another text colour.
  PaintMonthArrows(ACanvas, R, AArrows, AArrowIndent, clWindowText);
}

void TcxOffice11LookAndFeelPainter::PaintSplitterFrame(TcxCanvas* ACanvas, const RECT& R) const {
  // Uses the colour that the inherited scheduler splitter takes for its edge lines, so both kinds
  // of splitter look alike.
  ACanvas->FrameRect(R, DefaultColor42(), 1, cxBordersAll);
}

TColor TcxOffice11LookAndFeelPainter::ButtonFrameStateColor(TcxButtonState AState) const {
  // The inherited filter button reads this for its frame: the dark header line colour at rest and
  // the hot frame colour in every other state, disabled included.
  return AState == cxbsNormal ? SchemeColor151() : Office11Color42();
}

TColor TcxOffice11LookAndFeelPainter::FrameColor147() const { return SchemeColor151(); }
TColor TcxOffice11LookAndFeelPainter::FrameColor148() const { return clBtnText; }
TColor TcxOffice11LookAndFeelPainter::HotFrameColor() const { return Office11Color42(); }

TColor TcxOffice11LookAndFeelPainter::SchemeColor150() const { return Office11Color04(); }
// The look's shared dark line: header bottoms and dividers, sorting marks, footer separators, most
// tab sides and the resting filter button all come back to it, so a change here shows in all of
// these.
TColor TcxOffice11LookAndFeelPainter::SchemeColor151() const { return Office11Color21(); }
TColor TcxOffice11LookAndFeelPainter::SchemeColor152() const { return Office11Color22(); }
TColor TcxOffice11LookAndFeelPainter::SchemeColor153() const {
  // Halfway between Office11Color03 and Office11Color04. SchemeColor150 is Office11Color04 itself,
  // so the header gradient runs from this midpoint to that end colour.
  return MixColorsPercent(Office11Color03(), Office11Color04(), 50);
}

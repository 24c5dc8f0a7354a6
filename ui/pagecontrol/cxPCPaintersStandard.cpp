// The standard tab painter (navigator, tab content, classic page frame, table-driven metrics) and the three
// classic styles built on it: Tabs, Buttons and FlatButtons.

#include "ui/pagecontrol/cxPCPaintersStandard.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "rtl/Utf8.h"
#include "ui/base/dxThemeManager.h"

namespace cxpc_standard_detail {


// Right and bottom edges are outside, so two adjoining buttons never both claim the same pixel.
bool PtInBounds(const RECT& R, int32_t X, int32_t Y) { return X >= R.left && X < R.right && Y >= R.top && Y < R.bottom; }

// Per-style tables (0 Tabs, 1 Buttons, 2 FlatButtons), (left, top, right, bottom) for a tab on top.
struct Insets {
  int32_t l, t, r, b;
};
// The first index is the style, the second 1 for a tab drawn active and 0 otherwise. Top and
// bottom shift the centred image: for an inactive Buttons tab 20 thick and a 16 pixel image,
// CalculateTabContent gets -1 + (20 + 1 - 1 - 16) / 2 = 1, one pixel above the plain centre.
const Insets kImageInsets[3][2] = {{{6, 1, 0, 0}, {8, 1, 0, 3}}, {{6, -1, 0, 1}, {7, -1, 0, 1}}, {{6, -1, 0, 1}, {7, -1, 0, 1}}};
const Insets kTextInsets[3][2] = {{{5, 1, 5, -1}, {5, 1, 5, 2}}, {{6, 0, 4, 1}, {6, 0, 4, 1}}, {{6, 0, 4, 1}, {6, 0, 4, 1}}};
const int32_t kMinTabNormalHeight[3] = {18, 20, 20};
// x is the distance between neighbouring tabs, in which FlatButtons draws its groove; y goes into
// AreaGap.
const POINT kTabsSpacing[3] = {{0, 0}, {3, 3}, {10, 3}};

bool IsFlippedVariant(int32_t AVariant) { return AVariant == 5 || AVariant == 7 || AVariant == 10; }
// For these variants the Tabs style exchanges the margins before and after the content and turns
// the offset of an active tab's image from (1, 2) into (2, 1).
bool IsSwappedMarginsVariant(int32_t AVariant) { return AVariant == 3 || AVariant == 6 || AVariant == 11; }

// A caption as units the user sees: "&&" is one "&", "&x" is an underlined x, anything else one character
// (as the text layer reads characters: an invalid byte is one of its own).
std::vector<std::pair<size_t, size_t>> CaptionUnits(const String& S) {
  std::vector<std::pair<size_t, size_t>> units;  // (start, byte length)
  size_t i = 0;
  auto cpLen = [&](size_t at) { return Utf8UnitLength(S, at); };
  while (i < S.size()) {
    size_t n = cpLen(i);
    // An ampersand takes the following character along, so "a&&b&c" gives the units (0, 1), (1,
    // 2), (3, 1) and (4, 2). One at the very end has no partner and is a unit by itself.
    // ShortenCaption cuts between units and so splits neither such a pair nor a multi-byte
    // character.
    if (S[i] == '&' && i + 1 < S.size()) n = 1 + cpLen(i + 1);
    units.emplace_back(i, n);
    i += n;
  }
  return units;
}

}  // namespace cxpc_standard_detail

using namespace cxpc_standard_detail;

// ---- measuring ----------------------------------------------------------------------------------------------

TcxCanvas* TcxPCStandardPainter::MeasureCanvas() {
  TcxCanvas* c = Canvas();
  // This is the canvas used for painting, so measuring overwrites its font. Code that has set a
  // font for a tab must not measure through here before it has drawn the text.
  c->Font()->Assign(Control()->Font());
  return c;
}

int32_t TcxPCStandardPainter::CalculateTabNormalWidth(TcxTab* ATab) {
  if (ParentInfo()->TabWidth() > 0) return ParentInfo()->TabWidth();
  const SIZE img = ImageSize();
  const int32_t imagePart = img.cx > 0 ? img.cx + 2 * ParentInfo()->ImageBorder() + 6 : 0;
  const String caption = ATab->DisplayCaption();
  // 12 pixels go with the caption, and an empty one still gets them. With a 16 pixel image, no
  // image border and a caption 40 wide the tab is 22 + 52 = 74 wide, unless the minimum is larger.
  const int32_t text = caption.empty() ? 12 : MeasureCanvas()->TextWidth(caption) + 12;
  return std::max(imagePart + text, GetMinTabNormalWidth());
}

int32_t TcxPCStandardPainter::GetMinTabNormalWidth() {
  const SIZE img = ImageSize();
  const int32_t imagePart = img.cx > 0 ? img.cx + 2 * ParentInfo()->ImageBorder() + 6 : 0;
  // 12 is what CalculateTabNormalWidth grants an empty caption, so the minimum fits a tab with an
  // image and no text.
  return std::max(GetMinTabWidth(), imagePart + 12);
}

void TcxPCStandardPainter::GetMinTabVisiblePart(POINT& P) { P = POINT{4, 4}; }

void TcxPCStandardPainter::GetTabsSpacing(POINT& P) { P = kTabsSpacing[StandardStyle()]; }

int32_t TcxPCStandardPainter::GetMinTabNormalHeight() { return kMinTabNormalHeight[StandardStyle()]; }

int32_t TcxPCStandardPainter::CalculateTextTabHeight() {
  // "Zg" has both an ascender and a descender, so the height depends on the font and not on the
  // captions, and tabs of one strip come out equally high.
  int32_t h = MeasureCanvas()->TextHeight("Zg") + 8;
  const SIZE img = ImageSize();
  // The taller of text and image decides: 13 pixel text needs 21, a 16 pixel image without border
  // 22, so the result is 22.
  if (img.cy > 0) h = std::max(h, static_cast<int32_t>(img.cy) + 2 * ParentInfo()->ImageBorder() + 6);
  return h;
}

int32_t TcxPCStandardPainter::CalculateTabNormalHeight() {
  const int32_t h = std::max(CalculateTextTabHeight(), GetMinTabNormalHeight());
  const int32_t tabHeight = ParentInfo()->TabHeight();
  // TabHeight can raise the height but not push it below what text, image or style need. With h
  // and the minimum both at 18, a TabHeight of 25 is used, while 10 or 0 is ignored.
  return tabHeight >= GetMinTabNormalHeight() && tabHeight > h ? tabHeight : h;
}

void TcxPCStandardPainter::CalculateTabsAreaGeometry(TcxPCNavigatorButtons AButtons,
                                                     TcxPCTabsAreaGeometry& AGeometry) {
  const int32_t w = ParentInfo()->Width(), h = ParentInfo()->Height();
  const TcxPCNavigatorPosition np = ParentInfo()->NavigatorPosition();
  AGeometry.TabsRect = RECT{0, 0, w, h};
  // The navigator takes its length from the end it stands at. Two arrows and the dialog button
  // need 20 + 20 + 12 = 52, so in a strip 300 wide with the buttons on the right the tabs get 0 to
  // 248.
  const int32_t L = GetNavigatorAreaLength(AButtons);
  if (Control()->IsVerticalStrip()) {
    AGeometry.AvailableLength = h - L;
    if (np == npLeftBottom || np == npRightBottom) AGeometry.TabsRect.bottom -= L;
    else AGeometry.TabsRect.top += L;
  } else {
    AGeometry.AvailableLength = w - L;
    if (np == npRightTop || np == npRightBottom) AGeometry.TabsRect.right -= L;
    else AGeometry.TabsRect.left += L;
  }
  AGeometry.RowsRect = AGeometry.TabsRect;
  AGeometry.NearAreaExtension = 0;
  AGeometry.FarAreaExtension = 0;
  POINT spacing;
  GetTabsSpacing(spacing);
  AGeometry.AreaGap = spacing.y;
  // The buttons are placed within the same layout run and from the same button set, so the room
  // reserved for them and their stored rectangles agree.
  CalculateNavigatorButtons(AButtons);
}

void TcxPCStandardPainter::GetPageFrameRect(RECT& R) {
  R = RECT{0, 0, ParentInfo()->Width(), ParentInfo()->Height()};
  if (ParentInfo()->HideTabs()) return;
  // Only a side with rows moves: a row area without rows lies past the control's edge.
  const RECT nearArea = ParentInfo()->NearRowArea(), farArea = ParentInfo()->FarRowArea();
  const bool hasNear = ParentInfo()->NearRowCount() > 0;
  const bool hasFar = ParentInfo()->NearRowCount() < ParentInfo()->RowCount();
  if (Control()->IsVerticalStrip()) {
    if (hasNear) R.left = nearArea.right;
    if (hasFar) R.right = farArea.left;
  } else {
    if (hasNear) R.top = nearArea.bottom;
    if (hasFar) R.bottom = farArea.top;
  }
}

// The content may fill the whole rectangle, because DrawPageFrame draws its lines outside of it.
void TcxPCStandardPainter::GetPageClientRect(RECT& R) { GetPageFrameRect(R); }

// ---- navigator ----------------------------------------------------------------------------------------------

int32_t TcxPCStandardPainter::GetNavigatorButtonThickness() { return 20; }

int32_t TcxPCStandardPainter::GetNavigatorButtonLength(TcxPCNavigatorButton AKind) {
  if (AKind != nbGoDialog) return 20;
  return Control()->IsVerticalStrip() ? 13 : 12;
}

int32_t TcxPCStandardPainter::GetNavigatorAreaLength(TcxPCNavigatorButtons AButtons) {
  int32_t L = 0;
  for (TcxPCNavigatorButton b : {nbTopLeft, nbBottomRight, nbGoDialog})
    if (AButtons.Contains(b)) L += GetNavigatorButtonLength(b);
  return L;
}

void TcxPCStandardPainter::CalculateNavigatorAreaBounds(TcxPCNavigatorButtons AButtons) {
  const int32_t L = GetNavigatorAreaLength(AButtons), T = GetNavigatorButtonThickness();
  const int32_t w = ParentInfo()->Width(), h = ParentInfo()->Height();
  const TcxPCNavigatorPosition np = ParentInfo()->NavigatorPosition();
  const TcxTabPosition tp = ParentInfo()->TabPosition();
  RECT& a = FNavigatorAreaBounds;
  if (Control()->IsVerticalStrip()) {
    // Across the strip the area sits at the control's edge on the tab side; along the strip the
    // navigator position decides between start and end.
    a.left = tp == tpLeft ? 0 : w - T;
    a.right = a.left + T;
    a.top = (np == npLeftBottom || np == npRightBottom) ? h - L : 0;
    a.bottom = a.top + L;
  } else {
    a.left = (np == npRightTop || np == npRightBottom) ? w - L : 0;
    a.right = a.left + L;
    a.top = tp == tpTop ? 0 : h - T;
    a.bottom = a.top + T;
  }
}

void TcxPCStandardPainter::BuildNavigatorButtonList(TcxPCNavigatorButtons AButtons) {
  FNavigatorButtons.clear();
  const TcxPCNavigatorPosition np = ParentInfo()->NavigatorPosition();
  // The dialog button always ends up next to the tabs: it comes first when the navigator stands at
  // the end of the strip and last when it stands at the start. The two arrows keep their order.
  const bool goFirst = Control()->IsVerticalStrip() ? (np == npLeftBottom || np == npRightBottom)
                                                    : (np == npRightTop || np == npRightBottom);
  if (goFirst && AButtons.Contains(nbGoDialog)) FNavigatorButtons.push_back({nbGoDialog, {}});
  for (TcxPCNavigatorButton b : {nbTopLeft, nbBottomRight})
    if (AButtons.Contains(b)) FNavigatorButtons.push_back({b, {}});
  if (!goFirst && AButtons.Contains(nbGoDialog)) FNavigatorButtons.push_back({nbGoDialog, {}});
}

void TcxPCStandardPainter::CalculateNavigatorButtons(TcxPCNavigatorButtons AButtons) {
  if (AButtons.Empty()) {
    FNavigatorButtons.clear();
    FNavigatorAreaBounds = RECT{};
    return;
  }
  // Area, list and positions have to be worked out in this order: the loop starts at the area's
  // edge and fills in the bounds that BuildNavigatorButtonList leaves empty. Area and steps both
  // use GetNavigatorButtonLength, so the last button ends where the area ends.
  CalculateNavigatorAreaBounds(AButtons);
  BuildNavigatorButtonList(AButtons);
  const int32_t T = GetNavigatorButtonThickness();
  int32_t pos = Control()->IsVerticalStrip() ? FNavigatorAreaBounds.top : FNavigatorAreaBounds.left;
  for (TcxPCNavigatorButtonInfo& b : FNavigatorButtons) {
    const int32_t len = GetNavigatorButtonLength(b.Kind);
    if (Control()->IsVerticalStrip())
      b.Bounds = RECT{FNavigatorAreaBounds.left, pos, FNavigatorAreaBounds.left + T, pos + len};
    else
      b.Bounds = RECT{pos, FNavigatorAreaBounds.top, pos + len, FNavigatorAreaBounds.top + T};
    pos += len;
  }
}

bool TcxPCStandardPainter::GetNavigatorButtonAt(int32_t X, int32_t Y, TcxPCNavigatorButton& AButton) {
  // The stored list dates from the last layout, so the control's present button set is asked
  // first. AButton is left untouched when the result is false.
  if (ParentInfo()->NavigatorButtons().Empty()) return false;
  for (const TcxPCNavigatorButtonInfo& b : FNavigatorButtons)
    if (PtInBounds(b.Bounds, X, Y)) {
      AButton = b.Kind;
      return true;
    }
  return false;
}

void TcxPCStandardPainter::GetGoDialogButtonBounds(RECT& R) {
  // Stays empty when there is no dialog button, so the caller has to allow for an empty rectangle.
  R = RECT{};
  if (!ParentInfo()->NavigatorButtons().Contains(nbGoDialog)) return;
  for (const TcxPCNavigatorButtonInfo& b : FNavigatorButtons)
    if (b.Kind == nbGoDialog) R = b.Bounds;
}

TcxPCStandardPainter::TGlyphDirection TcxPCStandardPainter::GlyphDirection(TcxPCNavigatorButton AKind) const {
  if (AKind == nbGoDialog) return TGlyphDirection::Down;
  const bool vertical = Control()->IsVerticalStrip();
  if (AKind == nbTopLeft) return vertical ? TGlyphDirection::Up : TGlyphDirection::Left;
  return vertical ? TGlyphDirection::Down : TGlyphDirection::Right;
}

void TcxPCStandardPainter::DrawGlyph(TcxPCNavigatorButton AKind, int32_t X, int32_t Y, int32_t ASize, TColor AColor) {
  // The triangle is 2 * k + 1 long and k + 1 deep. Size 5 gives k = 4, and pointing down from the
  // origin the corners are (0, 0), (8, 0) and (4, 4): 9 pixels by 5. Pen and brush share the
  // colour, so the outline belongs to the shape.
  const int32_t k = ASize - 1;
  std::vector<POINT> p;
  switch (GlyphDirection(AKind)) {
    case TGlyphDirection::Up: p = {{0, k}, {k, 0}, {2 * k, k}}; break;
    case TGlyphDirection::Down: p = {{0, 0}, {2 * k, 0}, {k, k}}; break;
    case TGlyphDirection::Left: p = {{0, k}, {k, 0}, {k, 2 * k}}; break;
    case TGlyphDirection::Right: p = {{0, 0}, {k, k}, {0, 2 * k}}; break;
  }
  for (POINT& q : p) {
    q.x += X;
    q.y += Y;
  }
  TcxCanvas* c = Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(AColor);
  c->Pen()->SetColor(AColor);
  c->Polygon(p);
}

void TcxPCStandardPainter::FillWithColor(const RECT& R, TColor AColor) {
  // Rectangles shrunk for a frame can come out empty on very small tabs; they are dropped here so
  // that callers need not test.
  if (RectIsEmpty(R)) return;
  TcxCanvas* c = Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(AColor);
  c->FillRect(R);
}

void TcxPCStandardPainter::FillLine(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor AColor) {
  // Both end points belong to the line, hence the + 1: from (5, 2) to (5, 8) the rectangle (5, 2,
  // 6, 9) is filled. Swapped ends are put in order. It is meant for upright and level lines, since
  // a slanted one would fill its whole bounding box.
  FillWithColor(RECT{std::min(X1, X2), std::min(Y1, Y2), std::max(X1, X2) + 1, std::max(Y1, Y2) + 1}, AColor);
}

void TcxPCStandardPainter::DrawRaisedFrame(const RECT& R) {
  // Two rings one inside the other, so what lies within starts 2 pixels in, as the fill in
  // DrawNavigatorButton does.
  Canvas()->DrawTwoColorFrame(R, cl3DLight, cl3DDkShadow);
  Canvas()->DrawTwoColorFrame(InflateBy(R, -1, -1), clBtnHighlight, clBtnShadow);
}

void TcxPCStandardPainter::DrawSunkenFrame(const RECT& R) {
  Canvas()->DrawTwoColorFrame(R, clBtnShadow, clBtnHighlight);
  Canvas()->DrawTwoColorFrame(InflateBy(R, -1, -1), cl3DDkShadow, cl3DLight);
}

void TcxPCStandardPainter::DrawThinFrame(const RECT& R, bool ASunken) {
  if (ASunken) Canvas()->DrawTwoColorFrame(R, cl3DDkShadow, cl3DLight);
  else Canvas()->DrawTwoColorFrame(R, cl3DLight, cl3DDkShadow);
}

void TcxPCStandardPainter::DrawNavigatorButton(TcxPCNavigatorButton AKind, const RECT& R) {
  const TcxPCNavigatorButtonState state = ParentInfo()->NavigatorButtonState(AKind);
  const bool pressed = state == nbsPressed;
  if (pressed) DrawSunkenFrame(R);
  else DrawRaisedFrame(R);
  FillWithColor(InflateBy(R, -2, -2), clBtnFace);
  int32_t x, y, size = 5;
  // The offsets place the glyph in a 20 by 20 button: pointing up or down it is 9 wide and 5 high
  // and starts at (5, 7).
  switch (GlyphDirection(AKind)) {
    case TGlyphDirection::Up:
    case TGlyphDirection::Down: x = 5, y = 7; break;
    case TGlyphDirection::Left: x = 6, y = 5; break;
    default: x = 8, y = 5; break;
  }
  if (AKind == nbGoDialog) {
    // The dialog button is narrower and gets a triangle of 7 by 4. In its 12 pixel width that
    // makes 3 + 7 + 2, and in the 13 pixel height on a vertical strip 4 + 4 + 5.
    size = 4;
    if (Control()->IsVerticalStrip()) x = 6, y = 4;
    else x = 3, y = 8;
  }
  // The glyph moves with the sunken frame, one pixel right and down, so that the button seems
  // pushed in.
  if (pressed) ++x, ++y;
  x += R.left;
  y += R.top;
  if (state == nbsDisabled || !Control()->Enabled()) {
    // The light copy is drawn first and shifted by one pixel, the shadow copy over it, which makes
    // the glyph look engraved. A disabled control shows this for a button in whatever state.
    DrawGlyph(AKind, x + 1, y + 1, size, clBtnHighlight);
    DrawGlyph(AKind, x, y, size, clBtnShadow);
  } else {
    DrawGlyph(AKind, x, y, size, state == nbsHotTrack ? ParentInfo()->HotTrackColor() : clBtnText);
  }
}

void TcxPCStandardPainter::DrawNavigatorButtons() {
  if (ParentInfo()->NavigatorButtons().Empty()) return;
  for (const TcxPCNavigatorButtonInfo& b : FNavigatorButtons) {
    if (BeginClippedDraw(b.Bounds, true)) {
      DrawNavigatorButton(b.Kind, b.Bounds);
      RestoreClipRegion();
    }
    // Cut out even when BeginClippedDraw found nothing to draw, so that tabs and the final fill
    // keep off the button's place.
    Canvas()->ExcludeFromClip(b.Bounds);
  }
}

void TcxPCStandardPainter::RepaintNavigatorButton(TcxPCNavigatorButton AButton, TcxPCNavigatorButtonState AOldState) {
  (void)AOldState;
  for (const TcxPCNavigatorButtonInfo& b : FNavigatorButtons)
    if (b.Kind == AButton) InvalidateRect(b.Bounds);
}

void TcxPCStandardPainter::RepaintNavigatorArea() {
  if (!ParentInfo()->NavigatorButtons().Empty()) InvalidateRect(FNavigatorAreaBounds);
}

// ---- painting -----------------------------------------------------------------------------------------------

void TcxPCStandardPainter::Paint() {
  // Has to run before the fill, which covers the whole control and is held back just by the parts
  // already cut out of the clip region.
  PaintControl();
  // Whatever the elements left inside the clip.
  FillWithColor(RECT{0, 0, ParentInfo()->Width(), ParentInfo()->Height()}, GetTabsAreaColor());
}

void TcxPCStandardPainter::DrawPageFrame() {
  RECT R;
  GetPageFrameRect(R);
  if (RectIsEmpty(R)) return;
  FillWithColor(R, ParentInfo()->Color());
  // Both rings lie outside R, at distances of 2 and 1 pixels, so the cut below takes the rectangle
  // grown by 2. Cutting out R alone would let the final fill wipe the frame away.
  Canvas()->DrawTwoColorFrame(InflateBy(R, 2, 2), clBtnHighlight, cl3DDkShadow);
  Canvas()->DrawTwoColorFrame(InflateBy(R, 1, 1), cl3DLight, clBtnShadow);
  Canvas()->ExcludeFromClip(InflateBy(R, 2, 2));
}

void TcxPCStandardPainter::DrawTabs() {
  if (ParentInfo()->VisibleTabCount() == 0 || ParentInfo()->RowCount() == 0) return;
  for (int32_t vi = Control()->FirstDrawnTab(); vi <= Control()->LastDrawnTab(); ++vi) DrawTab(vi);
}

void TcxPCStandardPainter::GetTabDrawBounds(int32_t VisibleIndex, RECT& R, bool& AIntersectClip) {
  R = Control()->GetTabVisibleRect(VisibleIndex);
  // True asks DrawTab to stay within the present clip region, so a tab does not draw over
  // neighbours already finished.
  AIntersectClip = true;
}

void TcxPCStandardPainter::DrawTab(int32_t VisibleIndex) {
  RECT r;
  bool intersect = true;
  GetTabDrawBounds(VisibleIndex, r, intersect);
  if (RectIsEmpty(r)) return;
  if (BeginClippedDraw(r, intersect)) {
    if (!DoCustomDraw(VisibleIndex)) {
      // The themed background goes into the tab's paint buffer first, because CalculateTabContent
      // lays the content out relative to that buffer once it exists.
      if (IsNativePainting()) DrawNativeTab(VisibleIndex);
      PrepareTabCanvasFont(VisibleIndex);
      RECT imageRect, textRect;
      String text;
      CalculateTabContent(VisibleIndex, imageRect, text, textRect);
      SetTabDrawData(VisibleIndex, imageRect, text, textRect);
      // GetTextColor falls back to the colour of the canvas font, so it has to be the control's
      // font colour before the caption is drawn.
      Canvas()->Font()->SetColor(ParentInfo()->FontColor());
      DrawTabImageAndText(GetTabColor(VisibleIndex));
      // The frame comes last and also fills the inside. Image and caption survive since they were
      // cut out of the clip region, or because they are in the paint buffer that the frame step
      // copies to the control.
      DrawTabFrame(VisibleIndex);
    }
    RestoreClipRegion();
  }
  // Done after RestoreClipRegion, which would drop a cut made before it. From here on later tabs
  // and the background leave this tab alone, even if an event handler drew it.
  Canvas()->ExcludeFromClip(r);
}

void TcxPCStandardPainter::SetTabDrawData(int32_t VisibleIndex, const RECT& AImageRect, const String& AText,
                                          const RECT& ATextRect) {
  SetCurrentTab(VisibleIndex, AImageRect, AText, ATextRect);
}

void TcxPCStandardPainter::RepaintTab(int32_t VisibleIndex, TcxPCTabPropertyChanged AKind) {
  (void)AKind;
  // A vertical caption is cached on the tab as a turned bitmap. Without freeing it the next paint
  // would show the former text and colours.
  if (Control()->IsVerticalText()) Control()->Tabs()->VisibleTabs(VisibleIndex)->FreeTextBitmap();
  InvalidateTabRect(VisibleIndex);
}

void TcxPCStandardPainter::DrawFocusRectIfNeeded(int32_t VisibleIndex, const RECT& R) {
  TcxTab* tab = Control()->Tabs()->VisibleTabs(VisibleIndex);
  // The focus rectangle needs an enabled tab that is the main one and a control that has the
  // focus; styles can therefore call this for a tab in any state.
  if (!tab->RealEnabled() || !IsMainTab(VisibleIndex) || !Control()->HasFocus()) return;
  TcxCanvas* c = Canvas();
  c->Font()->SetColor(ParentInfo()->FontColor());
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(GetTabColor(VisibleIndex));
  c->DrawFocusRect(InflateBy(R, -1, -1));
}

// ---- tables -------------------------------------------------------------------------------------------------

bool TcxPCStandardPainter::IsTabDrawnActive(int32_t VisibleIndex) {
  TcxTab* tab = Control()->Tabs()->VisibleTabs(VisibleIndex);
  const bool mainOrPicked = IsMainTab(VisibleIndex) || tab->Selected() || VisibleIndex == Control()->PressedTabVisibleIndex();
  switch (StandardStyle()) {
    // Buttons also presses in the tab with the keyboard focus, besides the main, selected and
    // pressed ones.
    case 1: return mainOrPicked || VisibleIndex == Control()->FocusedTabVisibleIndex();
    // FlatButtons leaves the focused tab out, even when it is the main one; its DrawTabFrame gives
    // that tab a thin raised edge instead.
    case 2: return mainOrPicked && VisibleIndex != Control()->FocusedTabVisibleIndex();
    default: return IsMainTab(VisibleIndex);
  }
}

TColor TcxPCStandardPainter::GetTabColor(int32_t VisibleIndex) {
  TcxTab* tab = Control()->Tabs()->VisibleTabs(VisibleIndex);
  // In the Tabs style a disabled tab keeps the face colour although it is highlighted. The two
  // button styles do not look at the enabled state.
  if (StandardStyle() == 0) return tab->Highlighted() && tab->RealEnabled() ? GetHighlightedTabBodyColor() : clBtnFace;
  if (tab->Highlighted()) return GetHighlightedTabBodyColor();
  return IsMainTab(VisibleIndex) ? clBtnHighlight : clBtnFace;
}

void TcxPCStandardPainter::GetImageInsets(int32_t VisibleIndex, RECT& R) {
  const Insets& i = kImageInsets[StandardStyle()][IsTabDrawnActive(VisibleIndex) ? 1 : 0];
  R = RECT{i.l, i.t, i.r, i.b};
  if (StandardStyle() == 0 && IsFlippedVariant(Control()->GetTabDrawingVariant(VisibleIndex))) ++R.bottom;
}

void TcxPCStandardPainter::GetTextInsets(int32_t VisibleIndex, RECT& R) {
  const bool active = IsTabDrawnActive(VisibleIndex);
  const Insets& i = kTextInsets[StandardStyle()][active ? 1 : 0];
  R = RECT{i.l, i.t, i.r, i.b};
  if (StandardStyle() != 0) return;
  if (IsFlippedVariant(Control()->GetTabDrawingVariant(VisibleIndex))) ++R.bottom;
  if (active && !TabShowsImage(VisibleIndex)) R.left += 2;
}

void TcxPCStandardPainter::GetImageOffset(int32_t VisibleIndex, POINT& P) {
  P = POINT{0, 0};
  // Applies to the active tab of the Tabs style with Rotate on. The offset moves the image along
  // and across the text direction; the caption is placed without it.
  if (StandardStyle() != 0 || !IsTabDrawnActive(VisibleIndex) || !ParentInfo()->Rotate()) return;
  P = IsSwappedMarginsVariant(Control()->GetTabDrawingVariant(VisibleIndex)) ? POINT{2, 1} : POINT{1, 2};
}

void TcxPCStandardPainter::GetContentMargins(int32_t VisibleIndex, POINT& P) {
  // P.x is the margin before the content and P.y the one after it, both along the direction of the
  // text and not along the screen's axes.
  switch (StandardStyle()) {
    case 1: P = TabShowsImage(VisibleIndex) ? POINT{2, 3} : POINT{3, 3}; return;
    case 2: P = POINT{2, 3}; return;
    default: break;
  }
  if (IsTabDrawnActive(VisibleIndex)) P = ParentInfo()->Rotate() ? POINT{3, 4} : POINT{4, 4};
  else P = POINT{2, 2};
  if (IsSwappedMarginsVariant(Control()->GetTabDrawingVariant(VisibleIndex))) std::swap(P.x, P.y);
}

// The same margins by default. CalculateTabContent asks for them once a caption does not fit, so a
// style can grant a shortened caption more room by overriding this.
void TcxPCStandardPainter::GetShortContentMargins(int32_t VisibleIndex, POINT& P) { GetContentMargins(VisibleIndex, P); }

// ---- image and caption ------------------------------------------------------------------------------------

void TcxPCStandardPainter::DrawCaption(TCanvas* ACanvas, const RECT& R, bool AUsable, TColor ATextColor) {
  ACanvas->Brush()->SetStyle(bsClear);
  auto draw = [&](RECT r, TColor color) {
    ACanvas->Font()->SetColor(color);
    ACanvas->TextExtent("");  // selects the font and its colour into the device context
    // Transparent, so that the shadow copy of an embossed caption does not wipe out the light one.
    const HDC dc = ACanvas->Handle();
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    ::DrawText(dc, CurrentText().c_str(), -1, &r, DT_SINGLELINE);
    // The former mode is put back because the device context belongs to the canvas and is used for
    // further drawing.
    SetBkMode(dc, oldMode);
  };
  if (!AUsable) {
    // The light copy for a disabled caption, one pixel right and down. The shadow-coloured caption
    // then goes over it, and the colour passed in is ignored.
    draw(RECT{R.left + 1, R.top + 1, R.right + 1, R.bottom + 1}, GetDisabledTextFaceColor());
    ATextColor = GetDisabledTextShadowColor();
  }
  draw(R, ATextColor);
}

void TcxPCStandardPainter::DrawTabImageAndText(TColor ATextBackgroundColor) {
  const int32_t vi = CurrentTabVisibleIndex();
  TcxCustomTabControl* control = Control();
  TcxTab* tab = control->Tabs()->VisibleTabs(vi);
  const bool usable = tab->RealEnabled();
  const bool native = IsNativePainting();
  TcxCanvas* canvas = Canvas();
  const RECT imageRect = CurrentImageRect(), textRect = CurrentTextRect();

  const int32_t image = control->GetTabImageIndex(tab->Index());
  if (image != -1 && TabShowsImage(vi)) {
    if (native && tab->PaintBuffer()) {
      TcxCanvas buffer(tab->PaintBuffer()->Canvas());
      control->ImageList()->Draw(&buffer, imageRect.left, imageRect.top, image, usable, ATextBackgroundColor);
    } else {
      control->ImageList()->Draw(canvas, imageRect.left, imageRect.top, image, usable, ATextBackgroundColor);
      canvas->ExcludeFromClip(imageRect);
    }
  }
  // A tab without a caption is finished once its image is drawn, and no bitmap is made for it.
  if (CurrentText().empty()) return;
  const int32_t w = textRect.right - textRect.left, h = textRect.bottom - textRect.top;
  if (w <= 0 || h <= 0) return;
  const TColor textColor = usable ? GetTextColor(vi) : GetDisabledTextShadowColor();
  const TcxPCTextOrientation orientation = control->TextOrientation();
  if (native && tab->PaintBuffer() && orientation == pctoHorizontal) {
    // Straight onto the themed tab in its buffer, so that the theme's background shows around the letters.
    TCanvas* bc = tab->PaintBuffer()->Canvas();
    bc->Font()->Assign(canvas->Font());
    // The handler gets the font of the canvas that is about to be written on, so its changes
    // affect this caption and not the control's canvas.
    DoDrawTabEx(vi, bc->Font());
    DrawCaption(bc, textRect, usable, textColor);
    return;
  }
  // The caption goes onto a picture of its rectangle first: flicker-free, and turnable for vertical text.
  auto prepare = [&](TBitmap* b, int32_t bw, int32_t bh) {
    b->SetSize(bw, bh);
    TCanvas* bc = b->Canvas();
    bc->Font()->Assign(canvas->Font());
    bc->Pen()->Assign(canvas->Pen());
    bc->Brush()->SetStyle(bsSolid);
    bc->Brush()->SetColor(ATextBackgroundColor);
    bc->FillRect(RECT{0, 0, bw, bh});
    DoDrawTabEx(vi, bc->Font());
    DrawCaption(bc, RECT{0, 0, bw, bh}, usable, textColor);
  };
  if (orientation != pctoHorizontal) {
    // Made once and then kept with the tab: a later paint just copies it, until RepaintTab frees
    // it.
    if (!tab->TextBitmap()) {
      TBitmap* b = New<TBitmap>();
      // Height and width change places, because the caption is written level and turned
      // afterwards. For a text rectangle 14 wide and 60 high the bitmap is made as 60 by 14 and is
      // 14 by 60 after the turn.
      prepare(b, h, w);
      TcxCanvas::RotateBitmap(b, orientation == pctoBottomToTop ? 1 : 2);
      tab->SetTextBitmap(b);
    }
    canvas->Draw(textRect.left, textRect.top, tab->TextBitmap());
  } else {
    std::unique_ptr<TBitmap> b(New<TBitmap>());
    prepare(b.get(), w, h);
    canvas->Draw(textRect.left, textRect.top, b.get());
  }
  // Keeps the caption when DrawTabFrame fills the inside of the tab afterwards.
  canvas->ExcludeFromClip(textRect);
}

// ---- tab content --------------------------------------------------------------------------------------------

String TcxPCStandardPainter::ShortenCaption(const String& ACaption, int32_t AWidth) {
  TcxCanvas* c = Canvas();
  const auto units = CaptionUnits(ACaption);
  if (units.empty()) return ACaption;
  // Width of the first n units with the dots added. Accelerator marks are removed before
  // measuring, because they take no room on the tab.
  auto shown = [&](size_t n) {
    const String prefix = ACaption.substr(0, n ? units[n - 1].first + units[n - 1].second : 0);
    return c->TextWidth(TcxCustomTabControl::RemoveAccelChars(prefix) + "...");
  };
  // Counts up while one more unit still fits. With letters 8 wide, dots 9 wide and a width of 50,
  // "Settings" stops at five letters, 40 + 9 = 49, as a sixth would need 57; the result is
  // "Setti...".
  size_t fit = 0;
  while (fit < units.size() && shown(fit + 1) <= AWidth) ++fit;
  if (fit == 0) return ACaption.substr(0, units[0].second);  // not even one character with "...": no ellipsis
  // Cut from the caption as given, accelerator marks included, so that an underlined character in
  // the remaining part stays underlined.
  return ACaption.substr(0, units[fit - 1].first + units[fit - 1].second) + "...";
}

void TcxPCStandardPainter::CalculateTabContent(int32_t VisibleIndex, RECT& AImageRect, String& AText,
                                               RECT& ATextRect) {
  TcxCustomTabControl* control = Control();
  TcxTab* tab = control->Tabs()->VisibleTabs(VisibleIndex);
  RECT box = control->GetTabFullRect(VisibleIndex);
  // With a paint buffer the content is placed relative to the bitmap's corner, since image and
  // text are drawn into the buffer and not onto the control.
  if (IsNativePainting() && tab->PaintBuffer())
    box = RECT{0, 0, tab->PaintBuffer()->Width(), tab->PaintBuffer()->Height()};
  const TcxPCTextOrientation orientation = control->TextOrientation();
  const bool vertical = orientation != pctoHorizontal;
  const int32_t variant = control->GetTabDrawingVariant(VisibleIndex);
  const bool active = IsTabDrawnActive(VisibleIndex);
  // A painter made by GetPainterInstance knows its class and asks that; one without a class goes
  // by its style number.
  const bool mirrors = PainterClass() ? PainterClass()->MirrorsContentForFlippedTabs() : StandardStyle() == 0;
  const bool presses = PainterClass() ? PainterClass()->PressesTabsLikeButtons() : StandardStyle() != 0;
  const int32_t border = ParentInfo()->ImageBorder();
  TcxCanvas* canvas = Canvas();

  // Everything below runs along the text and across it; the tab box in that frame.
  const int32_t length = vertical ? box.bottom - box.top : box.right - box.left;
  const int32_t thickness = vertical ? box.right - box.left : box.bottom - box.top;

  RECT imageInsets, textInsets;
  GetImageInsets(VisibleIndex, imageInsets);
  GetTextInsets(VisibleIndex, textInsets);
  if (mirrors && IsFlippedVariant(variant)) {
    std::swap(imageInsets.left, imageInsets.right);
    std::swap(textInsets.left, textInsets.right);
  }
  const bool showsImage = TabShowsImage(VisibleIndex);
  const SIZE img = showsImage ? ImageSize() : SIZE{0, 0};
  if (!presses && ParentInfo()->Rotate()) imageInsets.top = imageInsets.bottom = 0;
  // Centres the image between its insets across the text. With a top inset of 1, a thickness of 22
  // and a 16 pixel image it starts at 1 + (22 - 1 - 16) / 2 = 3.
  int32_t imageAcross = imageInsets.top + (thickness - imageInsets.top - imageInsets.bottom - img.cy) / 2;
  const int32_t textHeight = canvas->TextHeight("Zg");
  if (showsImage) textInsets.left += border;
  const int32_t textAcross = textInsets.top + (thickness - textInsets.top - textInsets.bottom - textHeight) / 2;

  POINT margins;
  GetContentMargins(VisibleIndex, margins);
  if (active && presses && orientation == pctoBottomToTop) ++margins.x, --margins.y;
  const int32_t imagePart = showsImage ? img.cx + 2 * border + GetImageTextGap() : 0;
  AText = tab->Caption();
  // Measured on the display caption, while AText keeps the accelerator marks that drawing needs
  // for the underline.
  int32_t textWidth = canvas->TextWidth(tab->DisplayCaption());
  int32_t space = length - margins.x - margins.y;
  bool shortened = false;
  if (textWidth > space - imagePart) {
    // The margins may differ for a shortened caption, so the free space is worked out again before
    // the text is cut to it.
    GetShortContentMargins(VisibleIndex, margins);
    space = length - margins.x - margins.y;
    AText = ShortenCaption(tab->Caption(), space - imagePart);
    textWidth = canvas->TextWidth(TcxCustomTabControl::RemoveAccelChars(AText));
    shortened = true;
  }
  int32_t imageAlong = margins.x + border, textAlong = margins.x + imagePart;
  if (!shortened) {
    // With Rotate the image stays at the start margin and the caption alone is centred in the
    // remaining space. Otherwise image and caption are centred as one block.
    if (ParentInfo()->Rotate() && showsImage) {
      textAlong = margins.x + imagePart + std::max(0, space - imagePart - textWidth) / 2;
    } else {
      // For a tab 80 long with margins of 2 and 2, no image and a caption 40 wide, the space is
      // 76, the offset 18, and the text runs from 20 to 60. A shortened caption is not centred and
      // starts right after margin and image.
      const int32_t offset = std::max(0, space - imagePart - textWidth) / 2;
      imageAlong += offset;
      textAlong += offset;
    }
  }
  POINT offset;
  GetImageOffset(VisibleIndex, offset);
  imageAlong += offset.x;
  imageAcross += offset.y;
  if (presses && active) imageAlong += orientation == pctoBottomToTop ? -1 : 1;
  // The text must not run into the end margin. In a very narrow tab the end can fall before the
  // start; the length is then clamped to 0 below and DrawTabImageAndText draws no caption.
  const int32_t textEnd = std::min(textAlong + textWidth, length - margins.y);

  // Back to the screen: bottom-to-top text runs from the box's end backwards, its glyph tops to the left;
  // top-to-bottom text has its glyph tops to the right.
  auto place = [&](int32_t along, int32_t alongLen, int32_t across, int32_t acrossLen) {
    // In a box 20 wide and 100 high, text at 10 along, 40 long, 3 across and 13 high goes to (3,
    // 50, 16, 90) bottom-to-top and to (4, 10, 17, 50) top-to-bottom.
    switch (orientation) {
      case pctoBottomToTop:
        return RECT{box.left + across, box.bottom - along - alongLen, box.left + across + acrossLen, box.bottom - along};
      case pctoTopToBottom:
        return RECT{box.right - across - acrossLen, box.top + along, box.right - across, box.top + along + alongLen};
      default:
        return RECT{box.left + along, box.top + across, box.left + along + alongLen, box.top + across + acrossLen};
    }
  };
  AImageRect = showsImage ? place(imageAlong, img.cx, imageAcross, img.cy) : RECT{};
  ATextRect = place(textAlong, std::max(0, textEnd - textAlong), textAcross, textHeight);
}

// ---- Tabs ---------------------------------------------------------------------------------------------------

bool TcxPCTabsPainter::IsDefaultForLookAndFeel(TcxLookAndFeel* ALookAndFeel) {
  return ALookAndFeel && ALookAndFeel->GetKind() == lfStandard;
}

bool TcxPCTabsPainter::IsNativeStyleSupported(TcxLookAndFeel* ALookAndFeel) {
  // Tabs is the style here that takes part in GetDefaultStyleID's search for native painting; a
  // null look and feel counts as not native.
  return ALookAndFeel && ALookAndFeel->GetNativeStyle();
}

void TcxPCTabsPainter::GetTabCorrection(int32_t VisibleIndex, RECT& R) {
  R = RECT{0, 0, 0, 0};
  if (!IsMainTab(VisibleIndex)) return;
  // The selected tab grows by 2 over its neighbours and away from the page, but just by 1 towards
  // the page, where it meets the frame.
  switch (Control()->GetTabRowSide(VisibleIndex)) {
    case tpTop: R = RECT{-2, -2, 2, 1}; break;
    case tpBottom: R = RECT{-2, -1, 2, 2}; break;
    case tpLeft: R = RECT{-2, -2, 1, 2}; break;
    case tpRight: R = RECT{-1, -2, 2, 2}; break;
  }
}

void TcxPCTabsPainter::CalculateTabsAreaGeometry(TcxPCNavigatorButtons AButtons, TcxPCTabsAreaGeometry& AGeometry) {
  const int32_t w = ParentInfo()->Width(), h = ParentInfo()->Height();
  const TcxTabPosition tp = ParentInfo()->TabPosition();
  const TcxPCNavigatorPosition np = ParentInfo()->NavigatorPosition();
  const bool vertical = Control()->IsVerticalStrip();
  const int32_t L = GetNavigatorAreaLength(AButtons);
  AGeometry.TabsRect = RECT{0, 0, w, h};
  RECT rows{0, 0, w, h};
  // Two pixels stay free on the side away from the page; the selected tab grows into them.
  switch (tp) {
    case tpTop: rows.top += 2; break;
    case tpBottom: rows.bottom -= 2; break;
    case tpLeft: rows.left += 2; break;
    case tpRight: rows.right -= 2; break;
  }
  const int32_t stripLength = vertical ? h : w;
  const bool navAtStart = vertical ? !(np == npLeftBottom || np == npRightBottom) : !(np == npRightTop || np == npRightBottom);
  int32_t start;
  // With several lines the rows take the strip less 2 pixels at either end, and no room is set
  // aside for the navigator.
  if (ParentInfo()->MultiLine()) {
    start = 2;
    AGeometry.AvailableLength = stripLength - 4;
  } else {
    // In one line the navigator's length is taken off. A strip 300 long with a 40 pixel navigator
    // at its end starts at 2 and has 300 - 40 - 2 = 258, so the tabs stop at 260, where the
    // buttons begin.
    start = (Control()->IsReversedRows() ? 0 : 2) + (navAtStart ? L : 0);
    AGeometry.AvailableLength = stripLength - L - 2;
  }
  if (vertical) rows.top = start;
  else rows.left = start;
  AGeometry.RowsRect = rows;
  AGeometry.NearAreaExtension = (tp == tpTop || tp == tpLeft) ? 1 : 0;
  AGeometry.FarAreaExtension = (tp == tpBottom || tp == tpRight) ? -1 : 0;
  AGeometry.AreaGap = 0;
  CalculateNavigatorButtons(AButtons);
}

void TcxPCTabsPainter::GetPageFrameRect(RECT& R) {
  // The rectangle lies 2 pixels inside the control, because DrawPageFrame draws its edges in the 2
  // pixels around it.
  R = InflateBy(RECT{0, 0, ParentInfo()->Width(), ParentInfo()->Height()}, -2, -2);
  if (ParentInfo()->HideTabs()) return;
  const TcxTabPosition tp = ParentInfo()->TabPosition();
  const RECT nearArea = ParentInfo()->NearRowArea(), farArea = ParentInfo()->FarRowArea();
  const bool hasNear = ParentInfo()->NearRowCount() > 0;
  const bool hasFar = ParentInfo()->NearRowCount() < ParentInfo()->RowCount();
  if (Control()->IsVerticalStrip()) {
    // On the tab side the distance is 1, so the 2 pixel frame overlaps the row area by one pixel,
    // which is where the selected tab breaks the edge. On the opposite side it is 2 and the frame
    // just touches the area.
    if (hasNear) R.left = nearArea.right + (tp == tpLeft ? 1 : 2);
    if (hasFar) R.right = farArea.left - (tp == tpRight ? 1 : 2);
  } else {
    if (hasNear) R.top = nearArea.bottom + (tp == tpTop ? 1 : 2);
    if (hasFar) R.bottom = farArea.top - (tp == tpBottom ? 1 : 2);
  }
}

void TcxPCTabsPainter::GetPageClientRect(RECT& R) {
  GetPageFrameRect(R);
  if (!IsNativePainting() || RectIsEmpty(R)) return;
  // Inside the themed pane: its frame grown back by 2, less the pane's own content margins.
  RECT content;
  if (GetThemeContentRect(OpenTheme(totTab), nullptr, TABP_PANE, 0, InflateBy(R, 2, 2), content) == S_OK) R = content;
}

int32_t TcxPCTabsPainter::CalculateTextTabHeight() { return TcxPCStandardPainter::CalculateTextTabHeight() - 3; }

void TcxPCTabsPainter::GetTabDrawBounds(int32_t VisibleIndex, RECT& R, bool& AIntersectClip) {
  TcxPCStandardPainter::GetTabDrawBounds(VisibleIndex, R, AIntersectClip);
  if (!IsMainTab(VisibleIndex) || RectIsEmpty(R)) return;
  // The selected tab reaches one pixel further, over the page frame's edge.
  switch (Control()->GetTabRowSide(VisibleIndex)) {
    case tpTop: ++R.bottom; break;
    case tpBottom: --R.top; break;
    case tpLeft: ++R.right; break;
    case tpRight: --R.left; break;
  }
  // Has the clip region replaced and not intersected, so that nothing cut out earlier can take
  // away the extra pixel.
  AIntersectClip = false;
}

void TcxPCTabsPainter::DrawTabs() {
  if (ParentInfo()->VisibleTabCount() == 0 || ParentInfo()->RowCount() == 0) return;
  const int32_t first = Control()->FirstDrawnTab(), last = Control()->LastDrawnTab();
  const int32_t main = Control()->MainTabVisibleIndex();
  // The main tab can be absent, outside the drawn range or without a visible part; the loop below
  // then treats all tabs alike.
  const bool mainShown = main >= first && main <= last && !RectIsEmpty(Control()->GetTabVisibleRect(main));
  // The main tab overlaps its neighbours by 2 pixels. Drawn first and cut out of the clip region,
  // it stays in front; drawn in turn, it would find the tab before it already cut out.
  if (mainShown) DrawTab(main);
  for (int32_t vi = first; vi <= last; ++vi)
    if (!(mainShown && vi == main)) DrawTab(vi);
}

void TcxPCTabsPainter::RepaintTab(int32_t VisibleIndex, TcxPCTabPropertyChanged AKind) {
  // A tab that has lost the selection was larger before than its present rectangle, so the
  // neighbours it covered need repainting too, and the whole row area is invalidated.
  if (AKind == tpcIsMainTab && !IsMainTab(VisibleIndex)) {
    if (Control()->IsVerticalText()) Control()->Tabs()->VisibleTabs(VisibleIndex)->FreeTextBitmap();
    InvalidateTabRowArea(VisibleIndex);
    return;
  }
  TcxPCStandardPainter::RepaintTab(VisibleIndex, AKind);
}

void TcxPCTabsPainter::RepaintTabsArea() {
  TcxPCStandardPainter::RepaintTabsArea();
  // Applies to one line of tabs. The row area does not contain the page's edge, so a strip of one
  // pixel beyond it is invalidated separately: for an area ending at 24 with tabs on top, that is
  // row 24.
  if (ParentInfo()->MultiLine() || ParentInfo()->RowCount() == 0) return;
  // The page edge under the strip changes with the selected tab.
  const RECT a = ParentInfo()->NearRowCount() > 0 ? ParentInfo()->NearRowArea() : ParentInfo()->FarRowArea();
  RECT line = a;
  switch (ParentInfo()->TabPosition()) {
    case tpTop: line.top = a.bottom, line.bottom = a.bottom + 1; break;
    case tpBottom: line.bottom = a.top, line.top = a.top - 1; break;
    case tpLeft: line.left = a.right, line.right = a.right + 1; break;
    case tpRight: line.right = a.left, line.left = a.left - 1; break;
  }
  InvalidateRect(line);
}

// The classic outline (the Tabs style's look).
void TcxPCStandardPainter::DrawTabFrame(int32_t VisibleIndex) {
  const bool selected = IsMainTab(VisibleIndex);
  const RECT full = Control()->GetTabFullRect(VisibleIndex);
  const TcxTabPosition side = Control()->GetTabRowSide(VisibleIndex);
  // The outline in the frame of a tab on top: x along the tab's edge (0..w-1), y from the far side (0) to the
  // page side; turned to the real side so that light colours stay on the left and top edges.
  const bool turned = side == tpLeft || side == tpRight;
  const int32_t w = turned ? full.bottom - full.top : full.right - full.left;
  const int32_t h = turned ? full.right - full.left : full.bottom - full.top;
  // Maps the upright outline to the real side. For a tab on the left with full = (0, 10, 30, 60),
  // w is 50 and h is 30, and the point (5, 0) on the far edge lands at (0, 15).
  auto toScreen = [&](int32_t x, int32_t y) -> POINT {
    switch (side) {
      case tpBottom: return POINT{full.left + x, full.bottom - 1 - y};
      case tpLeft: return POINT{full.left + y, full.top + x};
      case tpRight: return POINT{full.right - 1 - y, full.top + x};
      default: return POINT{full.left + x, full.top + y};
    }
  };
  auto line = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor c) {
    const POINT a = toScreen(x1, y1), b = toScreen(x2, y2);
    FillLine(a.x, a.y, b.x, b.y, c);
  };
  const bool farIsLight = side == tpTop || side == tpLeft;
  const TColor lightOuter = clBtnHighlight, lightInner = cl3DLight, darkOuter = cl3DDkShadow, darkInner = clBtnShadow;
  const TColor farOuter = farIsLight ? lightOuter : darkOuter, farInner = farIsLight ? lightInner : darkInner;
  // The lateral edge at x = 0 is physically left (or top); the one at w - 1 right (or bottom).
  const int32_t pageEnd = selected ? h : h - 1;  // the selected tab runs on over the frame's edge

  // Inside first, then the outline over it.
  RECT inside = full;
  switch (side) {
    case tpTop: inside = RECT{full.left + 2, full.top + 2, full.right - 2, full.bottom}; break;
    case tpBottom: inside = RECT{full.left + 2, full.top, full.right - 2, full.bottom - 2}; break;
    case tpLeft: inside = RECT{full.left + 2, full.top + 2, full.right, full.bottom - 2}; break;
    case tpRight: inside = RECT{full.left, full.top + 2, full.right - 2, full.bottom - 2}; break;
  }
  FillWithColor(inside, GetTabColor(VisibleIndex));
  if (selected) {
    // Paints over the page's edge between the two side lines, which are 2 pixels wide each, so
    // that the selected tab opens into the page.
    const POINT a = toScreen(2, h), b = toScreen(w - 3, h);
    FillLine(a.x, a.y, b.x, b.y, clBtnFace);
  }
  line(2, 0, w - 3, 0, farOuter);
  line(2, 1, w - 3, 1, farInner);
  line(0, 2, 0, pageEnd, lightOuter);
  line(1, 2, 1, pageEnd, lightInner);
  // One pixel that joins the side line to the far edge and so rounds the corner; its counterpart
  // at w - 2 does the same in the dark colour.
  line(1, 1, 1, 1, lightOuter);
  line(w - 1, 2, w - 1, pageEnd, darkOuter);
  line(w - 2, 2, w - 2, pageEnd, darkInner);
  line(w - 2, 1, w - 2, 1, darkOuter);
  // The cut corners show the face colour.
  for (const POINT p : {POINT{0, 0}, POINT{1, 0}, POINT{0, 1}, POINT{w - 1, 0}, POINT{w - 2, 0}, POINT{w - 1, 1}})
    line(p.x, p.y, p.x, p.y, clBtnFace);
  DrawFocusRectIfNeeded(VisibleIndex, inside);
}

// ---- Buttons and FlatButtons --------------------------------------------------------------------------------

void TcxPCButtonedPainter::GetPageFrameRect(RECT& R) {
  TcxPCStandardPainter::GetPageFrameRect(R);
  // Keeps 2 pixels between the page and the rows, on a side that has rows. With ShowFrame the
  // rectangle shrinks by 2 more on all sides to make room for the frame drawn around it.
  if (!ParentInfo()->HideTabs() && ParentInfo()->RowCount() > 0) {
    const TcxTabPosition tp = ParentInfo()->TabPosition();
    const bool hasNear = ParentInfo()->NearRowCount() > 0;
    const bool hasFar = ParentInfo()->NearRowCount() < ParentInfo()->RowCount();
    if (Control()->IsVerticalStrip()) {
      if (hasNear) R.left += 2;
      if (hasFar) R.right -= 2;
    } else {
      if (hasNear) R.top += 2;
      if (hasFar) R.bottom -= 2;
    }
    (void)tp;
  }
  if (ParentInfo()->ShowFrame()) R = InflateBy(R, -2, -2);
}

void TcxPCButtonedPainter::DrawPageFrame() {
  // Without a frame the page is neither filled nor cut out, so the closing fill in Paint gives it
  // the colour of the tabs area.
  if (ParentInfo()->ShowFrame()) TcxPCStandardPainter::DrawPageFrame();
}

void TcxPCButtonsPainter::DrawTabFrame(int32_t VisibleIndex) {
  const RECT r = Control()->GetTabFullRect(VisibleIndex);
  // The same four colours in both cases, with the dark ones at the top and left for a button that
  // is pressed in and at the bottom and right for a raised one.
  if (IsTabDrawnActive(VisibleIndex)) {
    Canvas()->DrawTwoColorFrame(r, cl3DDkShadow, clBtnHighlight);
    Canvas()->DrawTwoColorFrame(InflateBy(r, -1, -1), clBtnShadow, cl3DLight);
  } else {
    Canvas()->DrawTwoColorFrame(r, clBtnHighlight, cl3DDkShadow);
    Canvas()->DrawTwoColorFrame(InflateBy(r, -1, -1), cl3DLight, clBtnShadow);
  }
  // Leaves the two frame rings alone. Image and caption are already cut out of the clip region, so
  // the fill goes around them.
  FillWithColor(InflateBy(r, -2, -2), GetTabColor(VisibleIndex));
  DrawFocusRectIfNeeded(VisibleIndex, InflateBy(r, -1, -1));
}

void TcxPCFlatButtonsPainter::DrawTabFrame(int32_t VisibleIndex) {
  RECT r = Control()->GetTabFullRect(VisibleIndex);
  const RECT full = r;
  if (IsTabDrawnActive(VisibleIndex)) {
    Canvas()->DrawTwoColorFrame(r, cl3DDkShadow, clBtnHighlight);
    Canvas()->DrawTwoColorFrame(InflateBy(r, -1, -1), clBtnShadow, cl3DLight);
    // The fill begins inside whatever edge was drawn: 2 pixels in for a pressed tab, 1 for a hot
    // or focused one, and at the full rectangle for a tab without an edge.
    r = InflateBy(r, -2, -2);
  } else if (VisibleIndex == Control()->HotTabVisibleIndex() || VisibleIndex == Control()->FocusedTabVisibleIndex()) {
    Canvas()->DrawTwoColorFrame(r, clBtnHighlight, clBtnShadow);
    r = InflateBy(r, -1, -1);
  }
  FillWithColor(r, GetTabColor(VisibleIndex));
  DrawFocusRectIfNeeded(VisibleIndex, InflateBy(full, -1, -1));
}

void TcxPCFlatButtonsPainter::DrawTabs() {
  if (ParentInfo()->VisibleTabCount() == 0 || ParentInfo()->RowCount() == 0) return;
  const int32_t first = Control()->FirstDrawnTab(), last = Control()->LastDrawnTab();
  POINT spacing;
  GetTabsSpacing(spacing);
  const bool verticalText = Control()->IsVerticalText();
  const bool reversed = Control()->IsReversedRows();
  for (int32_t vi = first; vi <= last; ++vi) {
    DrawTab(vi);
    if (vi == last) continue;
    TcxTab* tab = Control()->Tabs()->VisibleTabs(vi);
    TcxTab* next = Control()->Tabs()->VisibleTabs(vi + 1);
    if (RectIsEmpty(Control()->GetTabVisibleRect(vi))) continue;
    // With Rotate two tabs count as neighbours when their positions share a column or a line;
    // otherwise their row numbers decide. A tab that ends its row gets no groove.
    const bool sameRow = ParentInfo()->Rotate() ? next->Position().x == tab->Position().x || next->Position().y == tab->Position().y
                                                : next->Row() == tab->Row();
    if (!sameRow) continue;
    const RECT cell = Control()->GetTabCellRect(vi);
    // The groove in the middle of the spacing: shadow, then light beside it.
    const int32_t gap = spacing.x;
    // Centres the 2 pixel groove: in a gap of 10 the shadow line is at offset 4 and the light one
    // at 5, with 4 pixels free on either side.
    const int32_t off = (gap - 2) / 2;
    RECT space;
    if (!verticalText) {
      space = RECT{cell.right, cell.top, cell.right + gap, cell.bottom};
      FillWithColor(space, ParentInfo()->Color());
      FillLine(cell.right + off, cell.top + 1, cell.right + off, cell.bottom - 2, clBtnShadow);
      FillLine(cell.right + off + 1, cell.top + 1, cell.right + off + 1, cell.bottom - 2, clBtnHighlight);
    } else if (!reversed) {
      space = RECT{cell.left, cell.bottom, cell.right, cell.bottom + gap};
      FillWithColor(space, ParentInfo()->Color());
      FillLine(cell.left + 1, cell.bottom + off, cell.right - 2, cell.bottom + off, clBtnShadow);
      FillLine(cell.left + 1, cell.bottom + off + 1, cell.right - 2, cell.bottom + off + 1, clBtnHighlight);
    } else {
      space = RECT{cell.left, cell.top - gap, cell.right, cell.top};
      FillWithColor(space, ParentInfo()->Color());
      FillLine(cell.left + 1, cell.top - gap + off, cell.right - 2, cell.top - gap + off, clBtnShadow);
      FillLine(cell.left + 1, cell.top - gap + off + 1, cell.right - 2, cell.top - gap + off + 1, clBtnHighlight);
    }
    // The spacing is finished, background included, and cut out so that the closing fill does not
    // cover the groove.
    Canvas()->ExcludeFromClip(space);
  }
}

// ---- registration -------------------------------------------------------------------------------------------

namespace {
void StartPCPaintersStandard() {
  // The order counts. Tabs, as the first, can become the fallback of GetDefaultStyleID, and Flat,
  // as the last, is asked before the others in GetStyleForLookAndFeel.
  RegisterPainterClass(TcxPCPainterClassOf<TcxPCTabsPainter>());
  RegisterPainterClass(TcxPCPainterClassOf<TcxPCButtonsPainter>());
  RegisterPainterClass(TcxPCPainterClassOf<TcxPCFlatButtonsPainter>());
  RegisterPainterClass(TcxPCPainterClassOf<TcxPCFlatPainter>());
}

void FinishPCPaintersStandard() {
  // Removes the same four classes that the start added. If no other style is registered, the last
  // call frees the registry as well.
  UnregisterPainterClass(TcxPCPainterClassOf<TcxPCTabsPainter>());
  UnregisterPainterClass(TcxPCPainterClassOf<TcxPCButtonsPainter>());
  UnregisterPainterClass(TcxPCPainterClassOf<TcxPCFlatButtonsPainter>());
  UnregisterPainterClass(TcxPCPainterClassOf<TcxPCFlatPainter>());
}
}  // namespace

constinit const TUnit cxPCPaintersStandardUnit{"cxPCPaintersStandard", {&cxPCPaintersUnit}, &StartPCPaintersStandard,
                                               &FinishPCPaintersStandard};

// ---- Tabs through visual styles -----------------------------------------------------------------------------

bool TcxPCTabsPainter::IsNativePainting() {
  // A control being destroyed is not asked for its look and feel, since the first test ends the
  // chain. The answer can change between two calls, for instance when the captions turn vertical,
  // so it is asked for anew and not stored.
  TcxCustomTabControl* c = Control();
  // Vertical captions stay classic: the themed buffer is laid out for horizontal text only.
  return !c->IsDestroying() && c->LookAndFeel()->GetNativeStyle() && VisualStylesActive() &&
         OpenTheme(totTab) != nullptr && !c->IsVerticalText();
}

void TcxPCTabsPainter::GetTabThemeParts(int32_t VisibleIndex, int32_t& APartId, int32_t& AStateId) {
  TcxCustomTabControl* c = Control();
  TcxTab* tab = c->Tabs()->VisibleTabs(VisibleIndex);
  const bool selected = IsMainTab(VisibleIndex);
  // The first drawn tab counts as a first one without a look at its predecessor, so index - 1 is
  // not used there. Further tabs are first when the one before them is in another row.
  const bool first = VisibleIndex == c->FirstDrawnTab() || c->Tabs()->VisibleTabs(VisibleIndex - 1)->Row() != tab->Row();
  const bool stretched = ParentInfo()->MultiLine() && !ParentInfo()->RaggedRight();
  bool last;
  // In stretched rows the end of a row gets a right edge part. Otherwise just the very last
  // visible tab does, and that only while it is not selected.
  if (stretched)
    last = VisibleIndex == c->LastDrawnTab() || c->Tabs()->VisibleTabs(VisibleIndex + 1)->Row() != tab->Row();
  else
    last = VisibleIndex == ParentInfo()->VisibleTabCount() - 1 && !selected;
  // A tab that is both first and last takes the left edge part, as that is tested first.
  APartId = first ? TABP_TABITEMLEFTEDGE : last ? TABP_TABITEMRIGHTEDGE : TABP_TABITEM;
  // The theme's parts for the selected tab follow the plain ones in the same order, so one
  // distance leads from a plain part to its selected counterpart.
  if (selected) APartId += TABP_TOPTABITEM - TABP_TABITEM;
  // 3 is selected, 2 hot and 1 normal; a selected tab under the mouse stays selected.
  AStateId = selected ? 3 : VisibleIndex == c->HotTabVisibleIndex() ? 2 : 1;
}

void TcxPCTabsPainter::Paint() {
  if (!IsNativePainting()) {
    TcxPCStandardPainter::Paint();
    return;
  }
  PaintControl();
  // What is left shows the parent's themed background.
  const RECT all{0, 0, ParentInfo()->Width(), ParentInfo()->Height()};
  ::DrawThemeParentBackground(Control()->Handle(), Canvas()->Handle(), all);
}

void TcxPCTabsPainter::DrawPageFrame() {
  if (!IsNativePainting()) {
    TcxPCStandardPainter::DrawPageFrame();
    return;
  }
  RECT R;
  GetPageFrameRect(R);
  if (RectIsEmpty(R)) return;
  // The themed pane includes its own edges, so it covers the 2 pixels that the classic frame would
  // take.
  R = InflateBy(R, 2, 2);
  HTHEME theme = OpenTheme(totTab);
  // The parent's background goes first where the pane lets it through; otherwise old pixels would
  // remain in those places.
  if (IsThemeBackgroundPartiallyTransparent(theme, TABP_PANE, 0))
    ::DrawThemeParentBackground(Control()->Handle(), Canvas()->Handle(), R);
  DrawThemeBackgroundRect(theme, Canvas()->Handle(), TABP_PANE, 0, R);
  Canvas()->ExcludeFromClip(R);
}

void TcxPCTabsPainter::DrawNativeTab(int32_t VisibleIndex) {
  TcxCustomTabControl* c = Control();
  TcxTab* tab = c->Tabs()->VisibleTabs(VisibleIndex);
  const RECT full = c->GetTabFullRect(VisibleIndex);
  const int32_t w = full.right - full.left, h = full.bottom - full.top;
  const TcxTabPosition side = c->GetTabRowSide(VisibleIndex);
  const bool sideways = side == tpLeft || side == tpRight;
  TBitmap* b = New<TBitmap>();
  // The theme draws tabs standing on top; the buffer gets that shape and is then turned to the real side.
  const int32_t bw = sideways ? h : w, bh = sideways ? w : h;
  b->SetSize(bw, bh);
  b->Canvas()->Brush()->SetStyle(bsSolid);
  // Shows wherever the themed part leaves pixels untouched, such as rounded corners.
  b->Canvas()->Brush()->SetColor(c->Parent() ? c->Parent()->Color() : clBtnFace);
  b->Canvas()->FillRect(RECT{0, 0, bw, bh});
  int32_t part = 0, state = 0;
  GetTabThemeParts(VisibleIndex, part, state);
  DrawThemeBackgroundRect(OpenTheme(totTab), b->Canvas()->Handle(), part, state, RECT{0, 0, bw, bh});
  // Turns of the canvas: 1 a quarter counter-clockwise, 2 a quarter clockwise, 3 a half.
  switch (c->GetTabDrawingVariant(VisibleIndex)) {
    case 10: TcxCanvas::RotateBitmap(b, 0, true); break;       // on the bottom: upside down
    case 6: TcxCanvas::RotateBitmap(b, 1, true); break;        // on the left
    case 9: TcxCanvas::RotateBitmap(b, 2, false); break;       // on the right
    default: break;
  }
  // The tab holds the bitmap for the rest of this paint: image and caption are added to it, and
  // DrawTabFrame copies it to the control and then clears it.
  tab->SetPaintBuffer(b);
}

void TcxPCTabsPainter::SetTabDrawData(int32_t VisibleIndex, const RECT& AImageRect, const String& AText,
                                      const RECT& ATextRect) {
  RECT image = AImageRect, text = ATextRect;
  const int32_t variant = Control()->GetTabDrawingVariant(VisibleIndex);
  // For these variants the themed selected tab carries its content one pixel lower. Only the
  // copies are moved; the caller's rectangles stay as they were.
  if (IsNativePainting() && IsMainTab(VisibleIndex) && (variant == 5 || variant == 7 || variant == 10)) {
    OffsetRect(&image, 0, 1);
    OffsetRect(&text, 0, 1);
  }
  TcxPCStandardPainter::SetTabDrawData(VisibleIndex, image, AText, text);
}

void TcxPCTabsPainter::DrawTabFrame(int32_t VisibleIndex) {
  TcxTab* tab = Control()->Tabs()->VisibleTabs(VisibleIndex);
  if (!IsNativePainting() || !tab->PaintBuffer()) {
    TcxPCStandardPainter::DrawTabFrame(VisibleIndex);
    return;
  }
  const RECT full = Control()->GetTabFullRect(VisibleIndex);
  // Background, image and caption reach the control in one copy, so the half-finished tab is not
  // visible.
  Canvas()->Draw(full.left, full.top, tab->PaintBuffer());
  DrawFocusRectIfNeeded(VisibleIndex, InflateBy(full, -2, -2));
  // Cleared so that the next paint builds a new buffer for the state the tab then has, and so that
  // CalculateTabContent does not take an old one for its box.
  tab->SetPaintBuffer(nullptr);
}

int32_t TcxPCTabsPainter::GetNavigatorButtonThickness() {
  return IsNativePainting() ? 17 : TcxPCStandardPainter::GetNavigatorButtonThickness();
}

int32_t TcxPCTabsPainter::GetNavigatorButtonLength(TcxPCNavigatorButton AKind) {
  if (!IsNativePainting()) return TcxPCStandardPainter::GetNavigatorButtonLength(AKind);
  if (AKind == nbGoDialog) {
    SIZE size{0, 0};
    // The dialog button takes the width the theme gives its down button; if the theme has no
    // answer or reports no width, it is as long as the other buttons.
    if (GetThemePartSizeSimple(OpenTheme(totSpin), Canvas()->Handle(), SPNP_DOWN, 1, TS_TRUE, size) == S_OK &&
        size.cx > 0)
      return size.cx;
  }
  return 17;
}

void TcxPCTabsPainter::DrawNavigatorButton(TcxPCNavigatorButton AKind, const RECT& R) {
  if (!IsNativePainting()) {
    TcxPCStandardPainter::DrawNavigatorButton(AKind, R);
    return;
  }
  int32_t part = SPNP_DOWN;
  switch (GlyphDirection(AKind)) {
    case TGlyphDirection::Up: part = SPNP_UP; break;
    case TGlyphDirection::Down: part = SPNP_DOWN; break;
    case TGlyphDirection::Right: part = SPNP_UPHORZ; break;
    case TGlyphDirection::Left: part = SPNP_DOWNHORZ; break;
  }
  int32_t state = 1;
  switch (ParentInfo()->NavigatorButtonState(AKind)) {
    case nbsHotTrack: state = 2; break;
    case nbsPressed: state = 3; break;
    case nbsDisabled: state = 4; break;
    default: break;
  }
  // A disabled control overrides the button's own state, so this comes after the switch.
  if (!Control()->Enabled()) state = 4;
  HTHEME theme = OpenTheme(totSpin);
  // A part with transparent areas needs the parent's background beneath it first, or former pixels
  // would show through.
  if (IsThemeBackgroundPartiallyTransparent(theme, part, state))
    ::DrawThemeParentBackground(Control()->Handle(), Canvas()->Handle(), R);
  DrawThemeBackgroundRect(theme, Canvas()->Handle(), part, state, R);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxPCStandardPainter)
RTL_DEFINE_CLASS(TcxPCTabsPainter)
RTL_DEFINE_CLASS(TcxPCButtonedPainter)
RTL_DEFINE_CLASS(TcxPCButtonsPainter)
RTL_DEFINE_CLASS(TcxPCFlatButtonsPainter)

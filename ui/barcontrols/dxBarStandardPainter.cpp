// The Standard and Enhanced painters: raised and sunken edges in the system button colours. Enhanced keeps
// the Standard drawing with one grip finger instead of two.

#include "ui/barcontrols/dxBarPainters.h"

#include <algorithm>

#include "forms/Controls.h"
#include "ui/barcontrols/detail/dxBarPainterDraw.h"
#include "ui/barcontrols/dxBarItems.h"
#include "ui/base/dxOffice11.h"
#include "ui/bars/dxBarCommon.h"

// The painter is built on the first call and lives until the program ends, so callers share one
// object and must not free it.
const TdxBarItemControlStandardPainter* TdxBarItemControlStandardPainter::Instance() {
  static const TdxBarItemControlStandardPainter painter;
  return &painter;
}

// A separate static object of the derived class: calls made through it reach the Enhanced
// overrides, and the Standard instance is left as it is.
const TdxBarItemControlEnhancedPainter* TdxBarItemControlEnhancedPainter::Instance() {
  static const TdxBarItemControlEnhancedPainter painter;
  return &painter;
}

// R goes in and out: the one-pixel edge is drawn on it, then it shrinks by that pixel, so the
// caller goes on with the interior. {0,0,20,20} comes back as {1,1,19,19}.
void TdxBarItemControlStandardPainter::DrawButtonEdge(TdxBarItemControl*, HDC DC, RECT& R) const {
  DrawEdge(DC, &R, BDR_SUNKENOUTER, BF_RECT);
  InflateRect(&R, -1, -1);
}

// Draws the ring first and the face second. Without AEdge the ring is painted in the bar's own
// brush, so the same pixels are covered in both cases and nothing of an earlier edge remains.
void TdxBarItemControlStandardPainter::DrawCheckedButton(TdxBarItemControl* AItem, HDC DC, bool AState, bool AEdge,
                                                         const RECT& R) const {
  RECT r = R;
  HBRUSH bar = GetBkBrush(AItem->Parent());
  if (AEdge)
    DrawEdge(DC, &r, AState ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
  else
    FrameRect(DC, &r, bar);
  // DrawEdge without BF_ADJUST leaves r as it was, so the step past the one-pixel ring is made
  // here for both branches. Without it the fill would wipe out the edge just drawn.
  InflateRect(&r, -1, -1);
  FillRect(DC, &r, bar);
}

// Picks between a 3D edge and a plain frame round the glyph cell. A down item gets the edge
// whatever else is set; a hot one gets it unless it is a menu line without a glyph, which falls
// through to the plain frame.
void TdxBarItemControlStandardPainter::DrawGlyphFrame(TdxBarItemControl* AItem, HDC DC, HBRUSH ABrush,
                                                      bool AGlyphFits, const RECT& ACell,
                                                      const TdxBarPaintFlags& AFlags) const {
  const bool menuCellWithoutGlyph = AFlags.Kind != dxBarPaintToolbar && AFlags.NoGlyph;
  if (AFlags.Down || (AFlags.Hot && !menuCellWithoutGlyph)) {
    RECT r = ACell;
    // Pressed or down gives a sunken edge, so a down item stays sunken under the pointer; hovering
    // alone raises it.
    DrawEdge(DC, &r, AFlags.Pressed || AFlags.Down ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    return;
  }
  // The plain frame is drawn just for a glyph that fits its cell; otherwise the cell's border is
  // left untouched.
  if (AGlyphFits) FrameItemRect(AItem, DC, AFlags.Down || AFlags.Hot || AFlags.Pressed, ABrush, ACell);
}

// Paints one raised finger and then takes its rectangle out of the clip region. The exclusion
// stays in the DC after the return, so what the caller paints there later goes round the finger.
void TdxBarItemControlStandardPainter::DrawGripFinger(HDC DC, const RECT& R, bool AVertical) const {
  RECT r = R;
  DrawEdge(DC, &r, BDR_RAISEDINNER, BF_RECT);
  // The corner the light falls on from outside.
  const RECT corner = AVertical ? RECT{r.right - 1, r.top, r.right, r.top + 1} : RECT{r.left, r.bottom - 1, r.left + 1, r.bottom};
  // One pixel, top right on a vertical bar and bottom left on a horizontal one. It paints over
  // what DrawEdge put there and so has to come after it.
  FillRect(DC, &corner, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
  RECT inside = r;
  InflateRect(&inside, -1, -1);
  // A finger two pixels wide or less has no interior after the deflation and is skipped; one three
  // pixels wide gets a single column of button face.
  if (!IsRectEmpty(&inside)) FillRect(DC, &inside, GetSysColorBrush(COLOR_BTNFACE));
  // This must be the last step: the drawing above would be clipped away if the finger were
  // excluded first.
  ExcludeClipRect(DC, r.left, r.top, r.right, r.bottom);
}

namespace {

// The drag grip area of a docked bar inside its border (R deflated by 2), or empty when it shows none.
bool GripArea(TCustomdxBarControl* ABar, const RECT& R, RECT& AArea) {
  TdxBar* bar = ABar->Bar();
  // AArea is not written on this path, so both callers return on false before they read it.
  if (!bar || !bar->IsDockable()) return false;
  AArea = R;
  // The edge takes one pixel, so deflating by two leaves a pixel of air between edge and fingers:
  // {0,0,100,26} gives {2,2,98,24}.
  InflateRect(&AArea, -2, -2);
  return true;
}

}  // namespace

// Draws the raised edge round the bar, then two fingers at its start: the left end of a horizontal
// bar, the top of a vertical one. The brush parameter is not needed, as the edge and fingers use
// system colours.
void TdxBarItemControlStandardPainter::DrawDockedBorder(TCustomdxBarControl* ABar, HDC DC, HBRUSH, const RECT& R) const {
  RECT r = R;
  DrawEdge(DC, &r, BDR_RAISEDINNER, BF_RECT);
  RECT area;
  if (!GripArea(ABar, R, area)) return;
  const bool vertical = IsVerticalToolbar(ABar);
  const int32_t w = GetGripFingerWidth();
  for (int finger = 0; finger < 2; ++finger) {
    // The fingers touch: with an indent of 2 and a width of 3 the first covers 2 to 5 and the
    // second 5 to 8, measured from the start of the area.
    const int32_t start = GetDragGripIndent() + finger * w;
    const RECT f = vertical ? RECT{area.left, area.top + start, area.right, area.top + start + w}
                            : RECT{area.left + start, area.top, area.left + start + w, area.bottom};
    DrawGripFinger(DC, f, vertical);
  }
}

void TdxBarItemControlEnhancedPainter::DrawDockedBorder(TCustomdxBarControl* ABar, HDC DC, HBRUSH, const RECT& R) const {
  RECT r = R;
  DrawEdge(DC, &r, BDR_RAISEDINNER, BF_RECT);
  RECT area;
  if (!GripArea(ABar, R, area)) return;
  const bool vertical = IsVerticalToolbar(ABar);
  // The inset is across the bar, not along it: in an area 22 pixels high the finger is 20 high,
  // while its width stays the full finger width.
  const int32_t start = GetDragGripIndent(), w = GetGripFingerWidth();
  // One finger, a pixel shorter at both ends.
  const RECT f = vertical ? RECT{area.left + 1, area.top + start, area.right - 1, area.top + start + w}
                          : RECT{area.left + start, area.top + 1, area.left + start + w, area.bottom - 1};
  DrawGripFinger(DC, f, vertical);
}

// Builds a frame four pixels thick from outside in: two pixels of raised edge, then two one-pixel
// rings in the button face colour. For {0,0,200,100} the untouched interior is {4,4,196,96}.
void TdxBarItemControlStandardPainter::DrawFloatingFrame(TCustomdxBarControl*, HDC DC, HBRUSH, int32_t,
                                                         const RECT& R) const {
  RECT r = R;
  DrawEdge(DC, &r, EDGE_RAISED, BF_RECT);
  // EDGE_RAISED is two pixels thick, so the first ring starts two pixels in; a smaller step would
  // paint over the inner half of the edge.
  InflateRect(&r, -2, -2);
  FrameRect(DC, &r, GetSysColorBrush(COLOR_BTNFACE));
  InflateRect(&r, -1, -1);
  FrameRect(DC, &r, GetSysColorBrush(COLOR_BTNFACE));
}

// The low word is the left margin and the high word the right one, in pixels. A margin takes
// effect only when its EC_ flag is passed, hence both flags.
void TdxBarItemControlStandardPainter::SetEditMargins(HWND AEdit) const {
  SendMessage(AEdit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(2, 2));
}

// The interior is left alone, because BF_RECT without BF_MIDDLE draws just the border.
void TdxBarItemControlStandardPainter::DrawDropDownListFrame(HDC DC, const RECT& R) const {
  RECT r = R;
  DrawEdge(DC, &r, EDGE_RAISED, BF_RECT);
}

namespace {

// A polyline through the points without its last point (the platform's MoveTo / LineTo rule).
void StdPolyline(HDC DC, std::initializer_list<POINT> APoints, COLORREF AColor) {
  HPEN pen = CreatePen(PS_SOLID, 1, AColor);
  HGDIOBJ old = SelectObject(DC, pen);
  // The list must hold at least one point, since the first is read without a test; a single point
  // draws nothing.
  auto it = APoints.begin();
  MoveToEx(DC, it->x, it->y, nullptr);
  for (++it; it != APoints.end(); ++it) LineTo(DC, it->x, it->y);
  // The old pen goes back before the deletion, because a pen must not be deleted while it is
  // selected into a DC.
  SelectObject(DC, old);
  DeleteObject(pen);
}

}  // namespace

namespace dxbarcontrols_detail {

// Gives the 11 pixels at the end of a docked bar: the bottom on a vertical bar, the right on a
// horizontal one. A client of 200 by 26 docked at the top yields {189,0,200,26}. For other docking
// styles it returns false and leaves R unwritten.
bool DockedMarkStrip(TCustomdxBarControl* ABar, RECT& R) {
  const RECT client = ABar->ClientRect();
  switch (ABar->DockingStyle()) {
    case dsLeft:
    case dsRight: R = RECT{client.left, client.bottom - 11, client.right, client.bottom}; return true;
    case dsTop:
    case dsBottom: R = RECT{client.right - 11, client.top, client.right, client.bottom}; return true;
    default: return false;
  }
}

// A null control, or an item that is not a TdxBarButton, counts as not down, so callers can pass
// what they have without testing its kind.
bool IsButtonDown(TdxBarItemControl* AItem) {
  auto* button = AItem ? dynamic_cast<TdxBarButton*>(AItem->Item()) : nullptr;
  return button && button->Down();
}

// LineTo leaves out the end point: from (0,5) to (10,5) the pixels 0 to 9 are coloured.
void FlatLine(HDC DC, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, COLORREF AColor) {
  HPEN pen = CreatePen(PS_SOLID, 1, AColor);
  HGDIOBJ old = SelectObject(DC, pen);
  MoveToEx(DC, X1, Y1, nullptr);
  LineTo(DC, X2, Y2);
  SelectObject(DC, old);
  DeleteObject(pen);
}

// Paints a menu line from left to right and moves R.left along. With R = {0,0,120,20} the square
// glyph cell takes 0 to 20, the joining column 20 to 21, the background runs from 21 and the text
// from 23. The caller gets R back with left at 23.
void DrawClassicItemCaption(const TdxBarItemControlPainter& APainter, TdxBarItemControl* AItem, HDC DC, RECT& R,
                            bool AHot, bool AGlyphColumn, bool ADown) {
  TCustomdxBarControl* bar = AItem->Parent();
  // The cached brush comes first because the menu sets it per line while painting; a rarely used
  // line keeps its shade this way. Outside painting the painter's own brush stands in.
  HBRUSH barBrush = bar->CachedBkBrush() ? bar->CachedBkBrush() : APainter.GetBkBrush(bar);
  HBRUSH hot = APainter.GetHighlightBrush(bar);
  const bool fill = AHot || AItem->RarelyUsed;
  const RECT cell{R.left, R.top, R.left + (R.bottom - R.top), R.bottom};
  TdxBarPaintFlags flags;
  flags.Kind = dxBarPaintMenu;
  // A line counts as having no glyph also when the caller draws no glyph column, whatever the item
  // holds.
  flags.NoGlyph = !AGlyphColumn || !AItem->HasGlyph();
  flags.Hot = AHot;
  flags.Down = ADown;
  APainter.DrawItemGlyph(AItem, cell, nullptr, flags, false);
  // The column after the cell joins the highlight of a line without a glyph.
  const RECT column{cell.right, R.top, cell.right + 1, R.bottom};
  APainter.DrawItemBackground(AItem, DC, fill, AHot && flags.NoGlyph && !ADown ? hot : barBrush, column);
  R.left = column.right;
  APainter.DrawItemBackground(AItem, DC, fill, AHot ? hot : barBrush, R);
  R.left += 2;
  APainter.DrawItemText(AItem, DC, AItem->GetCaption(), R, 0, AItem->GetEnabled(), AHot, false, true, false);
}

}  // namespace dxbarcontrols_detail

// Builds the tick from copies of one bent stroke, each a pixel lower than the last. At scale 1 the
// copy for r = 0 runs from (x+1, y+2) down to (x+3, y+4) and up towards (x+8, y-1).
void TdxBarItemControlStandardPainter::DrawCheckTick(TdxBarItemControl* AItem, HDC DC, int32_t AScale, int32_t ATop,
                                                     int32_t ALeft) const {
  // A scale of 0 or less is drawn as 1; otherwise the loops below would run zero times and the
  // tick would vanish.
  const int32_t s = std::max(AScale, 1), x = ALeft, y = ATop;
  auto pass = [&](int32_t r, COLORREF c) {
    StdPolyline(DC, {{x + s, y + r + 2 * s}, {x + 3 * s, y + r + 4 * s}, {x + 8 * s, y + r - s}}, c);
  };
  // Disabled: 2 * s passes in shadow colour, then highlight lines along the lower right of the
  // long stroke, which makes it look engraved. At scale 1 the passes are r = 1 and 2, and the
  // highlights start at (x+4, y+6) and (x+4, y+7).
  if (!AItem->GetEnabled()) {
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT);
    int32_t r = 1;
    for (int32_t i = 0; i < 2 * s; ++i) pass(r++, shadow);
    for (int32_t c = 0; c < s; ++c) {
      StdPolyline(DC, {{x + 3 * s + 1, y + 7 * s - 1 - c}, {x + 9 * s, y + s - c}}, light);
      StdPolyline(DC, {{x + 4 * s, y + 7 * s - c}, {x + 9 * s, y + 2 * s - c}}, light);
    }
    return;
  }
  // A silver top, a black body and a white underside; on a black button face black and white change places.
  const bool blackFace = GetSysColor(COLOR_BTNFACE) == 0;
  const COLORREF body = blackFace ? RGB(255, 255, 255) : RGB(0, 0, 0), under = blackFace ? RGB(0, 0, 0) : RGB(255, 255, 255);
  // r runs on through the three loops, so the colours stack downwards without a gap. At scale 1
  // that is one silver row, two body rows and one underside row, r = 0 to 3.
  int32_t r = 0;
  for (int32_t i = 0; i < s; ++i) pass(r++, RGB(192, 192, 192));
  for (int32_t i = 0; i < 2 * s; ++i) pass(r++, body);
  for (int32_t i = 0; i < s; ++i) pass(r++, under);
  StdPolyline(DC, {{x + s - 1, y + 2 * s + 1}, {x + s - 1, y + 6 * s - 1}}, under);
  // The strokes leave out their last point and so do not colour column x + 8 * s; this line closes
  // the right end there. At scale 1 it covers rows y+1 and y+2.
  StdPolyline(DC, {{x + 8 * s, y - s + 2}, {x + 8 * s, y + 3 * s}}, under);
}

// APosition is the place along the bar; across it the chevron sits at a fixed place. On a
// horizontal bar it fills rows 1 to 7 of the client, and the dark stroke goes over the light one.
void TdxBarItemControlStandardPainter::DrawMarkChevron(TCustomdxBarControl* ABar, HDC DC, int32_t APosition,
                                                       const RECT&) const {
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), dark = GetSysColor(COLOR_BTNSHADOW);
  const int32_t a = APosition;
  if (!IsVerticalToolbar(ABar)) {
    StdPolyline(DC, {{a - 1, 1}, {a + 2, 4}}, light);
    StdPolyline(DC, {{a + 3, 4}, {a - 1, 8}}, light);
    StdPolyline(DC, {{a, 1}, {a + 2, 3}, {a + 2, 4}, {a - 1, 7}}, dark);
    return;
  }
  // Turned: across is the client's rightmost 8 pixels, along is the position.
  const int32_t o = ABar->ClientWidth() - 9;
  // With a client 26 pixels wide o is 17, and the chevron covers columns 18 to 24.
  StdPolyline(DC, {{o + 1, a}, {o + 3, a + 2}, {o + 4, a + 2}, {o + 7, a - 1}}, dark);
  StdPolyline(DC, {{o + 1, a - 1}, {o + 4, a + 2}}, light);
  StdPolyline(DC, {{o + 4, a + 3}, {o + 8, a - 1}}, light);
}

// No edge is drawn for the mark's state here; the background of the bar simply runs on through the
// mark.
void TdxBarItemControlStandardPainter::DrawMarkBackground(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush,
                                                          const RECT& R) const {
  ABar->DrawBackground(DC, R, true, clNone, ABrush);
}

namespace {

// The mark of a floating bar: a 13-pixel caption button left of the close button.
RECT StdFloatingMarkArea(TCustomdxBarControl* ABar) {
  RECT r = ABar->GetCloseButtonRect();
  // With a close button the mark moves left by that button's width plus one pixel: a button at 180
  // to 196 puts the mark at 166 to 179. Without one the mark takes the button's place, at 183 to
  // 196.
  if (ABar->HasCloseButton()) OffsetRect(&r, -((r.right - r.left) + 1), 0);
  r.left = r.right - 13;
  return r;
}

}  // namespace

// Docked, the mark is a corner of 11 pixels along the bar by 9 across: a client of 200 by 26
// docked at the top gives {189,0,200,9}. A bar without a window has no client area to measure and
// gets an empty rectangle.
RECT TdxBarItemControlStandardPainter::GetMarkArea(TCustomdxBarControl* ABar) const {
  if (!ABar->HandleAllocated()) return RECT{};
  const RECT client = ABar->ClientRect();
  switch (ABar->DockingStyle()) {
    case dsLeft:
    case dsRight: return RECT{client.right - 9, client.bottom - 11, client.right, client.bottom};
    case dsTop:
    case dsBottom: return RECT{client.right - 11, client.top, client.right, client.top + 9};
    default: return StdFloatingMarkArea(ABar);
  }
}

// The light copy goes first, one pixel right and down, so the dark dot covers the overlap and
// light shows at the right and bottom. The drawing therefore reaches one pixel outside R.
void TdxBarItemControlStandardPainter::DrawDisabledDot(TdxBarItemControl*, HDC DC, const RECT& R) const {
  RECT shifted = R;
  OffsetRect(&shifted, 1, 1);
  FillRect(DC, &shifted, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
  FillRect(DC, &R, GetSysColorBrush(COLOR_BTNSHADOW));
}

// Passes itself on, so the shared routine asks this painter for its brushes, glyph and text.
// R.left is moved to the start of the text.
void TdxBarItemControlStandardPainter::DrawItemCaption(TdxBarItemControl* AItem, HDC DC, RECT& R, bool AHot,
                                                       bool AGlyphColumn, bool ADown) const {
  dxbarcontrols_detail::DrawClassicItemCaption(*this, AItem, DC, R, AHot, AGlyphColumn, ADown);
}

// The order of the tests is the priority. An enabled down item takes the face or checked brush; a
// disabled one falls through. Next a hot menu line without a glyph takes the highlight, and what
// is left uses the bar's background.
HBRUSH TdxBarItemControlStandardPainter::GetButtonFaceBrush(TdxBarItemControl* AItem,
                                                            const TdxBarPaintFlags& AFlags) const {
  TCustomdxBarControl* bar = AItem->Parent();
  if (AFlags.Down && AItem->GetEnabled()) return AFlags.Hot ? GetFaceBrush(bar) : GetCheckedBrush(bar);
  if (AFlags.Hot && AFlags.Kind == dxBarPaintMenu && AFlags.NoGlyph) return GetHighlightBrush(bar);
  return bar->CachedBkBrush() ? bar->CachedBkBrush() : GetBkBrush(bar);
}

// The outer pixel takes the caption colour and the system button is drawn inside it, pushed when
// the close button's state is 2.
void TdxBarItemControlStandardPainter::DrawCloseButton(TCustomdxBarControl* ABar, HDC DC, const RECT& R) const {
  FrameRectWithColor(DC, R, GetCaptionColor(ABar, true));
  RECT r = R;
  InflateRect(&r, -1, -1);
  DrawFrameControl(DC, &r, DFC_CAPTION, DFCS_CAPTIONCLOSE | (ABar->CloseButtonState() == 2 ? DFCS_PUSHED : 0));
}

void TdxBarItemControlStandardPainter::DrawMDIButton(TCustomdxBarControl* ABar, int32_t AKind, const RECT& R, HDC DC,
                                                     bool ADown, bool AHot) const {
  static const UINT kKinds[] = {DFCS_CAPTIONMIN, DFCS_CAPTIONRESTORE, DFCS_CAPTIONCLOSE};
  // The clamp keeps the table index valid: -1 draws as minimise and 5 as close.
  const int32_t kind = std::clamp(AKind, 0, 2);
  // A pressed button lifts again while the pointer is off it.
  const bool pushed = ADown && AHot;
  RECT r = R;
  if (kind == 2 && ABar->BarManager()->FlatCloseButton()) {
    // The flat close button: the glyph without its frame, then a raised or sunken edge.
    bool hadRegion = false;
    HRGN saved = SaveCurrentClipRegion(DC, hadRegion);
    // The clip cuts off the outer pixel, where the system drawing would put its own frame. The
    // saved region must come back before DrawEdge, whose edge lies in that very pixel.
    IntersectClipRect(DC, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
    DrawFrameControl(DC, &r, DFC_CAPTION, kKinds[kind] | DFCS_FLAT | (ABar->Enabled() ? 0 : DFCS_INACTIVE));
    RestoreSavedClipRegion(DC, saved, hadRegion);
    DrawEdge(DC, &r, pushed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    return;
  }
  DrawFrameControl(DC, &r, DFC_CAPTION,
                   kKinds[kind] | (ABar->Enabled() ? 0 : DFCS_INACTIVE) | (pushed ? DFCS_PUSHED : 0));
}

// Paints the drop-down part of a split button: background, then a hot edge or a menu divider, then
// the arrow.
void TdxBarItemControlStandardPainter::DrawButtonArrowPart(TdxBarItemControl* AItem, HDC DC, const RECT& R,
                                                           HBRUSH ABrush, int32_t, bool AHot, bool APressed,
                                                           bool ADroppedDown, bool ADropDownEnabled, bool,
                                                           int32_t AKind) const {
  const bool menu = AKind == dxBarPaintMenu;
  const bool fill = AItem->RarelyUsed || (!KeepsPlainGlyphBackground() && (ADroppedDown || APressed || AHot));
  DrawItemBackground(AItem, DC, fill, ABrush, R);
  RECT r = R;
  if (AHot) {
    DrawEdge(DC, &r, ADroppedDown ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
  } else if (menu) {
    // The divider is two pixels wide and straddles the left border, so it covers one pixel outside
    // R.
    RECT etch{R.left - 1, R.top, R.left + 1, R.bottom};
    DrawEdge(DC, &etch, EDGE_ETCHED, BF_LEFT | BF_RIGHT);
  }
  const bool enabled = AItem->GetEnabled() && ADropDownEnabled;
  RECT arrow = R;
  if (menu) {
    if (ADroppedDown) OffsetRect(&arrow, 1, 1);
    DrawArrowOfSize(DC, arrow, true, false, false, enabled, AItem->Parent()->Indent());
  } else {
    // The dropped arrow shifts only in a part wider than 9 pixels; in a narrower one it stays
    // where it is.
    if (ADroppedDown && R.right - R.left > 9) OffsetRect(&arrow, 1, 1);
    DrawArrowInRect(DC, arrow, false, false, false, enabled);
  }
}

// The two shifts add up: a button that is down and also pressed moves its content by two pixels,
// either state alone by one.
void TdxBarItemControlStandardPainter::OffsetPressedContent(TdxBarItemControl* AItem, bool APressed, RECT& R) const {
  if (dxbarcontrols_detail::IsButtonDown(AItem)) OffsetRect(&R, 1, 1);
  if (APressed) OffsetRect(&R, 1, 1);
}

// Text follows the press alone; the down state does not move it here.
void TdxBarItemControlStandardPainter::OffsetPressedText(TdxBarItemControl*, bool APressed, RECT& R) const {
  if (APressed) OffsetRect(&R, 1, 1);
}

void TdxBarItemControlStandardPainter::DrawDropDownButton(TdxBarItemControl* AItem, HDC DC, const RECT& R, bool AHot,
                                                          bool ADroppedDown, bool AEnabled) const {
  TCustomdxBarControl* bar = AItem->Parent();
  HBRUSH barBrush = bar->CachedBkBrush() ? bar->CachedBkBrush() : GetBkBrush(bar);
  RECT r = R;
  HBRUSH edge = barBrush;
  if (AHot && AEnabled) {
    DrawEdge(DC, &r, ADroppedDown ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
  } else {
    // The brush is kept because the column left of the button is filled with it below, so frame
    // and column match. A disabled button is framed in the bar's brush, which hides the frame.
    edge = AEnabled ? GetSysColorBrush(COLOR_BTNHIGHLIGHT) : barBrush;
    FrameRect(DC, &r, edge);
  }
  dxbarcontrols_detail::DrawDropDownButtonInside(*this, AItem, DC, R, edge, AHot, ADroppedDown, AEnabled, false);
}

// Paints what surrounds a menu line, not the line itself: the boundary row of a shaded block and
// the block's margins. PaintLine must have set the separator rectangle first, as it decides where
// the boundary row goes.
void TdxBarItemControlStandardPainter::DrawMenuItemBackground(TCustomdxBarControl* AMenu, TdxBarItemControl* ALine,
                                                              HDC DC, const RECT& R, int32_t AIndex,
                                                              int32_t AEdgeExtension) const {
  const bool rarely = ALine->RarelyUsed;
  const int32_t e = AEdgeExtension, extra = GetMenuGlyphColumnExtra(AMenu);
  if (ALine->ShadeBoundary) {
    // The gap row where the block of rarely used lines starts or ends: light above a normal line, dark above
    // a rarely used one.
    const int32_t row = !rarely && !IsRectEmpty(&ALine->SeparatorRect) ? ALine->SeparatorRect.top - 1 : R.top - 1;
    const RECT r{R.left - e, row, R.right + 1, row + 1};
    FillRect(DC, &r, GetSysColorBrush(rarely ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT));
  }
  if (!rarely) return;
  // The block of rarely used lines reaches into the margins round the lines.
  HBRUSH brush = AMenu->CachedBkBrush();
  HBRUSH light = GetSysColorBrush(COLOR_BTNHIGHLIGHT);
  // Margins of no size are skipped; with AEdgeExtension 0 the left one is empty.
  auto fill = [&](const RECT& r) {
    if (r.right > r.left && r.bottom > r.top) FillRect(DC, &r, brush);
  };
  // The first line also shades the row above it, unless a detach strip sits there.
  if (AIndex == AMenu->TopIndex() && !AMenu->HasDetachStrip()) {
    fill(RECT{R.left - e, R.top - 1, R.right + extra, R.top});
    const RECT corner{R.right + 1, R.top - 2, R.right + 2, R.top - 1};
    FillRect(DC, &corner, light);
  }
  fill(RECT{R.left - e, R.top, R.left, R.bottom});
  fill(RECT{R.right, R.top, R.right + extra, R.bottom});
  TdxBarItemLinks* links = AMenu->ItemLinks();
  // PaintLine passes the last index for the last line drawn, so in a scrolled menu too the shade
  // reaches down to the client's bottom.
  if (links && AIndex == links->VisibleItemCount() - 1) {
    const int32_t bottom = AMenu->ClientHeight();
    fill(RECT{R.left - e, R.bottom, R.right + extra, bottom});
    if (e != 0) {
      const RECT corner{R.left - 2, bottom - 1, R.left - 1, bottom};
      FillRect(DC, &corner, light);
    }
  }
}

namespace dxbarcontrols_detail {

// Measures with the font selected in DC, without the ampersands, since they mark shortcut letters
// and are not drawn. R is cut by the caption: with R.left at 10 and a width of 60 the area is 10
// to 70 and R starts at 70.
RECT TakeEditCaptionArea(const TdxBarItemControlPainter& APainter, TdxBarItemControl* AItem, HDC DC, RECT& R,
                         const String& ACaption) {
  const SIZE size = GetTextExtentString(DC, RemoveAmpersands(ACaption));
  const RECT area{R.left, R.top, R.left + APainter.GetEditCaptionWidth(AItem, size.cx), R.bottom};
  R.left = area.right;
  return area;
}

void DrawEditCaptionText(const TdxBarItemControlPainter& APainter, TdxBarItemControl* AItem, HDC DC,
                         const RECT& AArea, const String& ACaption, bool ASelected, bool AFlatText) {
  // Five pixels stay free between the caption and what follows it.
  const RECT text{AArea.left, AArea.top, AArea.right - 5, AArea.bottom};
  APainter.DrawItemText(AItem, DC, ACaption, text, 2, AItem->GetEnabled(), ASelected, false, true, AFlatText);
}

void DrawDropDownButtonInside(const TdxBarItemControlPainter& APainter, TdxBarItemControl* AItem, HDC DC,
                              const RECT& R, HBRUSH AColumnBrush, bool AHot, bool ADroppedDown, bool AEnabled,
                              bool AFlatArrow) {
  const RECT column{R.left - 1, R.top, R.left, R.bottom};
  FillRect(DC, &column, AColumnBrush);
  HBRUSH brush = nullptr;
  int32_t color = COLOR_BTNTEXT;
  APainter.GetDropDownButtonColors(AItem, AItem->PaintType(), AEnabled, AHot, ADroppedDown, brush, color);
  RECT inner = R;
  InflateRect(&inner, -1, -1);
  // The brush stays null when the painter sets none; the interior then keeps what was painted
  // before.
  if (brush) FillRect(DC, &inner, brush);
  // A flat arrow is passed as enabled, so it takes the plain colour even on a disabled button and
  // is not embossed.
  DrawDropDownArrow(DC, R, color, AEnabled || AFlatArrow, !AFlatArrow, ADroppedDown);
}

void DrawDropDownArrow(HDC DC, const RECT& R, int32_t AColorIndex, bool AEnabled, bool AEmboss, bool AShift) {
  int32_t size = (R.right - R.left) / 2;
  // An odd width lets the triangle end in a single pixel. A button 12 wide gives 6, made 7, and
  // the rows are 7, 5, 3 and 1 pixels long.
  if (size % 2 == 0) ++size;
  const int32_t rows = (size + 1) / 2;
  int32_t x = (R.left + R.right - size) / 2, y = (R.top + R.bottom - rows) / 2;
  if (AShift) ++x, ++y;
  auto triangle = [&](int32_t dx, int32_t dy, int AColor) {
    for (int32_t i = 0; i < rows; ++i) {
      const RECT line{x + dx + i, y + dy + i, x + dx + size - i, y + dy + i + 1};
      FillRect(DC, &line, GetSysColorBrush(AColor));
    }
  };
  if (AEnabled) {
    triangle(0, 0, AColorIndex);
  } else if (AEmboss) {
    // The light copy comes first so that the dark one covers the overlap and leaves light along
    // the lower right.
    triangle(1, 1, COLOR_BTNHIGHLIGHT);
    triangle(0, 0, COLOR_BTNSHADOW);
  } else {
    triangle(0, 0, COLOR_BTNSHADOW);
  }
}

}  // namespace dxbarcontrols_detail

// ---- Enhanced -------------------------------------------------------------------------------------------------------

void TdxBarItemControlEnhancedPainter::DrawMarkChevron(TCustomdxBarControl* ABar, HDC DC, int32_t APosition,
                                                       const RECT& R) const {
  const COLORREF text = GetSysColor(COLOR_BTNTEXT);
  const int32_t t = IsLowHeight(ABar, R) ? 3 : 4;
  const int32_t p = APosition;
  if (!IsVerticalToolbar(ABar)) {
    // Two chevrons one pixel apart read as one stroke two pixels thick; a low bar starts them a
    // row higher.
    StdPolyline(DC, {{p, t}, {p + 2, t + 2}, {p - 1, t + 5}}, text);
    StdPolyline(DC, {{p + 1, t}, {p + 3, t + 2}, {p, t + 5}}, text);
    return;
  }
  const int32_t o = ABar->ClientWidth() - 8;
  StdPolyline(DC, {{o, p}, {o + 2, p + 2}, {o + 5, p - 1}}, text);
  StdPolyline(DC, {{o, p + 1}, {o + 2, p + 3}, {o + 5, p}}, text);
}

// State 1 raises the ring and state 2 sinks it; otherwise it is painted in the background brush,
// which clears an edge left from before. The interior is then filled inside the ring.
void TdxBarItemControlEnhancedPainter::DrawMarkBackground(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush,
                                                          const RECT& R) const {
  RECT r = R;
  switch (ABar->MarkState()) {
    case 1: DrawEdge(DC, &r, BDR_RAISEDINNER, BF_RECT); break;
    case 2: DrawEdge(DC, &r, BDR_SUNKENOUTER, BF_RECT); break;
    default: FrameRect(DC, &r, ABrush); break;
  }
  InflateRect(&r, -1, -1);
  ABar->DrawBackground(DC, r, true, clNone, ABrush);
}

// Adds a small triangle to the mark and leaves the rest to the base class. It points left on a
// vertical bar and down on a horizontal one, where its rows are 5, 3 and 1 pixels long.
void TdxBarItemControlEnhancedPainter::DrawMarkContents(TCustomdxBarControl* ABar, HDC DC, const RECT& R) const {
  const int32_t color = GetMarkArrowColor(ABar);
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(color));
  // Polygon outlines with the pen and fills with the brush, so both take the same colour. The
  // brush belongs to the system and is not deleted below, unlike the pen.
  HGDIOBJ oldPen = SelectObject(DC, pen), oldBrush = SelectObject(DC, GetSysColorBrush(color));
  if (IsVerticalToolbar(ABar)) {
    const int32_t x = R.left + 5, y = R.top + 3;
    const POINT pts[3] = {{x, y}, {x, y + 4}, {x - 2, y + 2}};
    Polygon(DC, pts, 3);
  } else {
    const int32_t x = R.left + 3, y = R.bottom - 7 + (IsLowHeight(ABar, R) ? 1 : 0);
    const POINT pts[3] = {{x, y}, {x + 4, y}, {x + 2, y + 2}};
    Polygon(DC, pts, 3);
  }
  SelectObject(DC, oldBrush);
  SelectObject(DC, oldPen);
  DeleteObject(pen);
  TdxBarItemControlPainter::DrawMarkContents(ABar, DC, R);
}

// Takes the whole strip across a docked bar, where the Standard painter takes a corner of it; a
// floating bar uses the same caption button place.
RECT TdxBarItemControlEnhancedPainter::GetMarkArea(TCustomdxBarControl* ABar) const {
  if (!ABar->HandleAllocated()) return RECT{};
  RECT r;
  return dxbarcontrols_detail::DockedMarkStrip(ABar, r) ? r : StdFloatingMarkArea(ABar);
}

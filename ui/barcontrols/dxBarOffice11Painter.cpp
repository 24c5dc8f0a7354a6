// The Office11 bar style: the flat layout painted in the Office11 colour set.
//
// The set names colours by number; this file gives them their parts here. Docks run from colour 1 to 2,
// tool bars (and the dropped half of a split button) from 3 to 4, the mark from 13/5/8 (idle), 14/6/9
// (hot) or 15/7/10 (pressed); menus are white (32) with a glyph column from 35 to 36 (37 to 38 behind
// rarely used lines), framed in 39; hot elements run from 43 to 44, pressed or down ones from 45 to 46
// (the checked colour 47 throughout when the two are one colour, as without a scheme); separators are 21
// over 22; floating tool bars have a 25 frame with a 27 inner ring and a 28 caption with 29 text.

#include <algorithm>
#include <vector>

#include "forms/Graphics.h"
#include "ui/barcontrols/dxBarPainters.h"
#include "ui/barcontrols/detail/dxBarPainterDraw.h"
#include "ui/bars/dxBarCommon.h"
#include "ui/base/dxOffice11.h"

namespace {

// A docked tool bar that draws the rounded outline: a single border, not the main menu bar.
bool O11IsBordered(TCustomdxBarControl* ABar) {
  // A null ABar gives a null bar and so false. GetMarkRect, DrawMarkBackground and
  // DrawMarkContents share this test and must keep agreeing: the first enlarges the mark, the
  // second extends its fill backwards and the third shifts the glyph by one pixel.
  TdxBar* bar = ABar ? ABar->Bar() : nullptr;
  return bar && ABar->DockingStyle() != dsNone && ABar->DockControl() && !bar->IsMainMenu() &&
         bar->BorderStyle() == bbsSingle && !ABar->HasBackgroundBitmap();
}

// GDI expects a COLORREF, while a TColor may name a system colour, so it is resolved first.
void O11Pixel(HDC DC, int32_t X, int32_t Y, TColor AColor) { SetPixel(DC, X, Y, ColorToRGB(AColor)); }

void O11Line(HDC DC, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor AColor) {
  dxbarcontrols_detail::FlatLine(DC, X1, Y1, X2, Y2, ColorToRGB(AColor));
}

// The client rectangle of a bar window in the coordinates of a painting whose R was given with AOrigin
// (R in the DC's coordinates, AOrigin the same place in window coordinates).
RECT O11ClientInPaint(TCustomdxBarControl* ABar, const RECT& R, const RECT& AOrigin) {
  // AOrigin minus R is the distance from the DC's coordinates to the window's, and it is taken off
  // the client's offset. With R.left 0, AOrigin.left 10 and a client offset of 2, the client
  // starts at 2 - 10 = -8 in the DC. A partial repaint thus still knows where the whole client
  // lies.
  const POINT offset = ABar->GetClientOffset();
  RECT client{0, 0, ABar->ClientWidth(), ABar->ClientHeight()};
  OffsetRect(&client, offset.x - (AOrigin.left - R.left), offset.y - (AOrigin.top - R.top));
  return client;
}

// The window rectangle in the same coordinates.
RECT O11WindowInPaint(TCustomdxBarControl* ABar, const RECT& R, const RECT& AOrigin) {
  RECT window{0, 0, ABar->Width(), ABar->Height()};
  // With R.left 0 and AOrigin.left 10 the window starts at -10, so a gradient laid over it
  // continues correctly through the painted part.
  OffsetRect(&window, R.left - AOrigin.left, R.top - AOrigin.top);
  return window;
}

// The colours of the mark by its state: light, middle, dark.
TColor O11MarkLight(int32_t AState) { return Office11Color(13 + std::clamp(AState, 0, 2)); }
// States 0, 1 and 2 give colours 8, 9 and 10, and values outside that range are clamped. Only this
// colour and the light one are handed to the mark's gradient in DrawMarkBackground.
TColor O11MarkDark(int32_t AState) { return Office11Color(8 + std::clamp(AState, 0, 2)); }

// The gradient of an element outside menus by its state (false when it gets none).
bool O11StateGradient(const TdxBarPaintFlags& AFlags, TColor& AFirst, TColor& ASecond) {
  // Pressed or down is tested before hot, so a hot pressed element still gets the pressed pair,
  // but swapped to run the other way. The colours are compared after ColorToRGB, since two
  // different TColor values can resolve to one colour. On false both outputs are left unset, and
  // callers must not read them.
  if (AFlags.Pressed || AFlags.Down) {
    AFirst = Office11Color45();
    ASecond = Office11Color46();
    if (ColorToRGB(AFirst) == ColorToRGB(ASecond) && !AFlags.Hot) {
      AFirst = ASecond = Office11Color47();
    } else if (AFlags.Hot) {
      std::swap(AFirst, ASecond);
    }
    return true;
  }
  if (AFlags.Hot) {
    AFirst = Office11Color43();
    ASecond = Office11Color44();
    return true;
  }
  return false;
}

// The glyph column of a menu window: client left to the line height + 3 (the flat layout's column).
int32_t O11GlyphColumnWidth(TCustomdxBarControl* ABar) { return ABar->LineHeight() + 3; }

// Small two-colour glyphs of the mark: each pixel list drawn in the light colour one pixel right and down,
// then in the dark colour in place.
void O11TwoTone(HDC DC, const std::vector<RECT>& ARects) {
  // The light pass goes over the whole list before the dark one starts. Drawing both tones
  // rectangle by rectangle would let the light copy of one part cover dark pixels of its
  // neighbour.
  for (int pass = 0; pass < 2; ++pass) {
    HBRUSH brush = CreateSolidBrush(ColorToRGB(pass == 0 ? Office11Color20() : Office11Color23()));
    // Taken by value, because the light pass moves the rectangle and the dark pass needs the
    // original position.
    for (RECT r : ARects) {
      if (pass == 0) OffsetRect(&r, 1, 1);
      FillRect(DC, &r, brush);
    }
    DeleteObject(brush);
  }
}

}  // namespace

const TdxBarItemControlOffice11Painter* TdxBarItemControlOffice11Painter::Instance() {
  // Built on the first call and shared from then on; callers get a pointer they do not own.
  static const TdxBarItemControlOffice11Painter painter;
  return &painter;
}

bool TdxBarItemControlOffice11Painter::IsSplitElement(TdxBarItemControl* AItem, const TdxBarPaintFlags& AFlags) {
  // OpensMenu is the one flag read here. FillItemContent relies on that, as it passes flags with
  // nothing else filled in, so a test of another flag would need that caller changed too.
  return AItem && AItem->Parent() && !AItem->Parent()->IsMenuLike() && AFlags.OpensMenu;
}

// ---- what this style adds -------------------------------------------------------------------------------------------

void TdxBarItemControlOffice11Painter::DrawGripDots(HDC DC, const RECT& R, bool AVertical) const {
  DrawOffice11GripDots(DC, R, AVertical);
}

void TdxBarItemControlOffice11Painter::FillMenuGlyphColumn(HDC DC, const RECT& R, bool ARarelyUsed) const {
  // An empty or inverted rectangle is dropped here, so callers can pass a computed column without
  // checking it first. The gradient runs from left to right.
  if (R.right <= R.left || R.bottom <= R.top) return;
  if (ARarelyUsed)
    FillMidToneGradientRect(DC, R, Office11Color37(), Office11Color38(), true);
  else
    FillMidToneGradientRect(DC, R, Office11Color35(), Office11Color36(), true);
}

// ---- the quick-customize bar ----------------------------------------------------------------------------------------

HBRUSH TdxBarItemControlOffice11Painter::GetQuickControlBrush(TCustomdxBarControl* ABar) const {
  return GetMenuBkBrush(ABar);
}

void TdxBarItemControlOffice11Painter::FillBarJoint(TCustomdxBarControl* ABar, HDC DC) const {
  // An empty rectangle means there is no edge shared with an owner, and nothing is painted.
  const RECT joint = ABar->GetOwnerEdgeRect(false);
  if (!IsRectEmpty(&joint)) FillRect(DC, &joint, GetMenuBkBrush(ABar));
}

void TdxBarItemControlOffice11Painter::DrawQuickItemGlyphCell(TdxBarItemControl* AItem, HDC DC, bool AHighlighted,
                                                              int32_t& ARight, RECT& R) const {
  // The cell is a square as wide as the row is high. For a row of {0, 0, 100, 22} it is {0, 0, 22,
  // 22}; R goes out as {1, 1, 21, 21} for the glyph, and ARight becomes 23, one pixel beyond the
  // cell. A highlighted row gets no column fill, so what was painted under it stays visible.
  const RECT cell{R.left, R.top, R.left + (R.bottom - R.top), R.bottom};
  if (!AHighlighted) FillMenuGlyphColumn(DC, cell, AItem->RarelyUsed);
  R = cell;
  InflateRect(&R, -1, -1);
  ARight = cell.right + 1;
}

// ---- answers --------------------------------------------------------------------------------------------------------

TColor TdxBarItemControlOffice11Painter::GetFadedGlyphColor(TCustomdxBarControl*) const { return O11MarkLight(0); }
TColor TdxBarItemControlOffice11Painter::GetCaptionColor(TCustomdxBarControl*, bool) const { return Office11Color28(); }
TColor TdxBarItemControlOffice11Painter::GetCaptionTextColor(TCustomdxBarControl*) const { return Office11Color29(); }

// A state other than 1 or 2 falls back to colour 29, the same as the caption text, so idle buttons
// match the title.
TColor TdxBarItemControlOffice11Painter::GetCaptionButtonColor(TCustomdxBarControl*, int32_t AState) const {
  if (AState == 1) return Office11Color30();
  if (AState == 2) return Office11Color31();
  return Office11Color29();
}

bool TdxBarItemControlOffice11Painter::RepaintsPressedButtons() const { return !IsLunaSchemeActive(); }
HBRUSH TdxBarItemControlOffice11Painter::GetBarContentBrush(TdxBarManager*) const { return Office11Brush50(); }

bool TdxBarItemControlOffice11Painter::IsFloatingToolbarFramed(TCustomdxBarControl* ABar) const {
  // Menu-like bars keep the flat style's answer. Tool bars, and a null ABar, answer false;
  // DrawFloatingFrame draws the rings of a tool bar itself.
  if (ABar && ABar->IsMenuLike()) return TdxBarItemControlFlatPainter::IsFloatingToolbarFramed(ABar);
  return false;
}

// This and the other Office11 brushes returned below belong to the shared colour set, and no code
// here deletes them. Brushes made with CreateSolidBrush in this source are deleted by the method
// that made them.
HBRUSH TdxBarItemControlOffice11Painter::GetBkBrush(TCustomdxBarControl*) const { return Office11Brush32(); }
HBRUSH TdxBarItemControlOffice11Painter::GetMenuBkBrush(TCustomdxBarControl*) const { return Office11Brush32(); }
HBRUSH TdxBarItemControlOffice11Painter::GetCheckedBrush(TCustomdxBarControl*) const { return Office11Brush47(); }
HBRUSH TdxBarItemControlOffice11Painter::GetFaceBrush(TCustomdxBarControl*) const { return Office11Brush49(); }
HBRUSH TdxBarItemControlOffice11Painter::GetHighlightBrush(TCustomdxBarControl*) const { return Office11Brush41(); }

void TdxBarItemControlOffice11Painter::DrawSelectionFrame(HDC DC, const RECT& R) const { FrameOffice11Rect(DC, R); }
HBRUSH TdxBarItemControlOffice11Painter::GetDownFrameBrush(TdxBarItemControl*, int32_t) const { return Office11Brush39(); }

void TdxBarItemControlOffice11Painter::FrameBarContent(TCustomdxBarControl*, HDC DC, const RECT& R) const {
  FrameRect(DC, &R, Office11Brush39());
}

HBRUSH TdxBarItemControlOffice11Painter::GetSeparatorBrush() const { return Office11Brush21(); }

// The main menu bar has strips across its thickness alone: 2 pixels above and below when docked at
// the top or bottom, otherwise 2 at the left and right. DrawDockedBorder clips with these sizes
// for bars without an outline, but uses a literal 2 for outlined ones, so a change to the 2 here
// must be made there as well.
RECT TdxBarItemControlOffice11Painter::GetDockedBorderSizes(TdxBar* ABar, TdxBarDockingStyle AStyle) const {
  if (ABar && ABar->IsMainMenu())
    return AStyle == dsTop || AStyle == dsBottom ? RECT{0, 2, 0, 2} : RECT{2, 0, 2, 0};
  return RECT{2, 2, 2, 2};
}

// Starts from the plain mark area and grows it over the border for an outlined bar. On a
// horizontal bar {80, 2, 92, 24} becomes {80, 1, 94, 25}: one pixel more above and below and two
// at the end. An empty area stays empty, so a bar without a mark does not gain a sliver of one.
RECT TdxBarItemControlOffice11Painter::GetMarkRect(TCustomdxBarControl* ABar) const {
  RECT r = GetMarkArea(ABar);
  if (!O11IsBordered(ABar) || IsRectEmpty(&r)) return r;
  // The mark covers the rounded end of the border.
  if (IsVerticalToolbar(ABar)) {
    r.left -= 1;
    r.right += 1;
    r.bottom += 2;
  } else {
    r.top -= 1;
    r.right += 2;
    r.bottom += 1;
  }
  return r;
}

void TdxBarItemControlOffice11Painter::InvalidateMark(TCustomdxBarControl* ABar) const {
  TdxBarItemControlFlatPainter::InvalidateMark(ABar);
  // The enlarged mark lies partly over the border, outside the client area, which invalidating the
  // client does not repaint. WM_NCPAINT with 1 asks for the entire frame. The handle is tested
  // first because a bar without a window has nothing to redraw.
  if (ABar->HandleAllocated() && ABar->DockingStyle() != dsNone) SendMessage(ABar->Handle(), WM_NCPAINT, 1, 0);
}

// ---- backgrounds ----------------------------------------------------------------------------------------------------

void TdxBarItemControlOffice11Painter::DrawDockBackground(TdxDockControl* ADock, HDC DC, TColor AColor,
                                                          TBitmap* ABitmap, const RECT& R, const RECT& AOrigin) const {
  // Without a dock, a cache bitmap or a positive client size there is nothing to build the
  // gradient in, so the flat style paints instead.
  TBitmap* cache = ADock ? ADock->BackgroundCache() : nullptr;
  const int32_t w = ADock ? ADock->ClientWidth() : 0, h = ADock ? ADock->ClientHeight() : 0;
  if (!cache || w <= 0 || h <= 0) {
    TdxBarItemControlFlatPainter::DrawDockBackground(ADock, DC, AColor, ABitmap, R, AOrigin);
    return;
  }
  // The picture is made once for the dock's size and colours; the dock drops it when either changes.
  if (cache->Empty() || cache->Width() != w || cache->Height() != h) {
    cache->SetSize(w, h);
    const RECT all{0, 0, w, h};
    TColor first = Office11Color01(), second = Office11Color02();
    const TdxBarDockingStyle style = ADock->GetDockingStyle();
    // Side docks are a single colour: the left one takes the gradient's first colour and the right
    // one its second. They match the ends of the left-to-right gradient of a top or bottom dock.
    if (style == dsLeft) second = first;
    if (style == dsRight) first = second;
    FillGradientRect(cache->Canvas()->Handle(), all, first, second, true);
  }
  // AOrigin is the place of R in the dock, so copying from there lets separately painted pieces
  // join into one gradient.
  BitBlt(DC, R.left, R.top, R.right - R.left, R.bottom - R.top, cache->Canvas()->Handle(), AOrigin.left, AOrigin.top,
         SRCCOPY);
}

void TdxBarItemControlOffice11Painter::DrawBarBackground(TCustomdxBarControl* ABar, HDC DC, TColor AColor,
                                                         HBRUSH ABrush, const RECT& R, const RECT& AOrigin) const {
  // Bars without a bordered tool bar look (no bar, the main menu, no border, or a background
  // bitmap) go to the flat style. DrawDockedBorder makes the main-menu and no-border distinction
  // too, so that border and content agree.
  TdxBar* bar = ABar->Bar();
  if (!bar || bar->IsMainMenu() || bar->BorderStyle() == bbsNone || ABar->HasBackgroundBitmap()) {
    TdxBarItemControlFlatPainter::DrawBarBackground(ABar, DC, AColor, ABrush, R, AOrigin);
    return;
  }
  // Across the bar's thickness, from the light colour at its top (left) to the dark one, over the window
  // less its outline.
  RECT area = O11WindowInPaint(ABar, R, AOrigin);
  const bool vertical = IsVerticalToolbar(ABar);
  if (vertical) {
    area.left += 1;
    area.right -= 1;
  } else {
    area.top += 1;
    area.bottom -= 1;
  }
  bool hadRegion = false;
  // The gradient is computed over the whole window although only R is wanted. Clipping to R keeps
  // the colours right in a partial repaint without painting outside the request; filling R alone
  // would restart the gradient there. The saved region goes back together with its flag.
  HRGN saved = SaveCurrentClipRegion(DC, hadRegion);
  IntersectClipRect(DC, R.left, R.top, R.right, R.bottom);
  FillMidToneGradientRect(DC, area, Office11Color03(), Office11Color04(), vertical);
  RestoreSavedClipRegion(DC, saved, hadRegion);
}

void TdxBarItemControlOffice11Painter::FillBarBackground(TCustomdxBarControl* ABar, HDC DC, TColor AColor,
                                                         HBRUSH ABrush, const RECT& R, const RECT& AOrigin) const {
  // A bar picture set for the manager takes precedence over the gradients and is left to the flat
  // style.
  TBitmap* bitmap = ABar->BarManager()->Backgrounds()->Bar();
  if (bitmap && !bitmap->Empty()) {
    TdxBarItemControlFlatPainter::FillBarBackground(ABar, DC, AColor, ABrush, R, AOrigin);
    return;
  }
  const RECT client = O11ClientInPaint(ABar, R, AOrigin);
  bool hadRegion = false;
  HRGN saved = SaveCurrentClipRegion(DC, hadRegion);
  IntersectClipRect(DC, R.left, R.top, R.right, R.bottom);
  if (ABar->IsMenuLike()) {
    // A menu: the glyph column down its left side, the menu colour elsewhere.
    const RECT column{client.left, R.top, client.left + O11GlyphColumnWidth(ABar), R.bottom};
    // The column is given its full client height and cut down by the clip region. With a line
    // height of 20 and the client at 2 it covers 2 to 25.
    FillMenuGlyphColumn(DC, RECT{column.left, client.top, column.right, client.bottom}, false);
    RECT rest = R;
    // The menu colour begins after the column, or at R.left when R starts further right; if R lies
    // wholly inside the column, nothing is left to fill.
    rest.left = std::max(rest.left, column.right);
    if (rest.right > rest.left) FillRect(DC, &rest, GetMenuBkBrush(ABar));
  } else {
    FillGradientRect(DC, client, Office11Color03(), Office11Color04(), false);
    // The window's frame ring outside the client keeps the light colour.
    RECT window = O11WindowInPaint(ABar, R, AOrigin);
    bool hadInner = false;
    HRGN inner = SaveCurrentClipRegion(DC, hadInner);
    // The client is cut out so that the ring's fill does not cover the gradient just drawn. This
    // second saved region already contains the clip to R, so the two must be restored in reverse
    // order.
    ExcludeClipRect(DC, client.left, client.top, client.right, client.bottom);
    FillRectWithColor(DC, window, Office11Color03());
    RestoreSavedClipRegion(DC, inner, hadInner);
  }
  RestoreSavedClipRegion(DC, saved, hadRegion);
}

// ---- frames, the mark, separators ---------------------------------------------------------------------------------

void TdxBarItemControlOffice11Painter::DrawDockedBorder(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush,
                                                        const RECT& R) const {
  TdxBar* bar = ABar->Bar();
  if (!bar) return;
  const bool vertical = IsVerticalToolbar(ABar);
  if (bar->IsMainMenu() || bar->BorderStyle() == bbsNone) {
    // The border strips show the dock.
    bool hadRegion = false;
    HRGN saved = SaveCurrentClipRegion(DC, hadRegion);
    const RECT sizes = GetDockedBorderSizes(bar, ABar->DockingStyle());
    // With the inside excluded, DrawBackground reaches the border strips and leaves the bar's
    // content alone.
    ExcludeClipRect(DC, R.left + sizes.left, R.top + sizes.top, R.right - sizes.right, R.bottom - sizes.bottom);
    ABar->DrawBackground(DC, R, false, clNone, ABrush);
    RestoreSavedClipRegion(DC, saved, hadRegion);
  } else {
    // The gradient under the border ring, then the rounded outline.
    bool hadRegion = false;
    HRGN saved = SaveCurrentClipRegion(DC, hadRegion);
    // Paints just the two-pixel ring under the outline. It has to come before the outline and the
    // corner pixels, which are drawn over it.
    ExcludeClipRect(DC, R.left + 2, R.top + 2, R.right - 2, R.bottom - 2);
    ABar->DrawBackground(DC, R, false, clNone, ABrush);
    RestoreSavedClipRegion(DC, saved, hadRegion);
    const TColor border = Office11Color39();
    FrameRectWithColor(DC, R, border);
    // Rounded corners: the outer corner pixels show the dock, the inner ones blend the outline into the
    // gradient under them.
    RECT window{0, 0, ABar->Width(), ABar->Height()};
    // The right and bottom of a RECT are exclusive, so the last pixels of the outline are at right
    // - 1 and bottom - 1.
    const int32_t l = R.left, t = R.top, r = R.right - 1, b = R.bottom - 1;
    const POINT outer[4] = {{l, t}, {r, t}, {l, b}, {r, b}};
    TdxDockControl* dock = ABar->DockControl();
    for (const POINT& p : outer) {
      const RECT px{p.x, p.y, p.x + 1, p.y + 1};
      RECT origin = px;
      // Turns a pixel of the bar into a place in the dock. With R.left 0 and the bar at 40 in its
      // dock, the left corner pixel is taken from dock column 40, so the cut-off corner continues
      // the dock's gradient.
      OffsetRect(&origin, ABar->Left() - R.left, ABar->Top() - R.top);
      if (dock)
        DrawDockBackground(dock, DC, dock->Color(), nullptr, px, origin);
      else
        FillRectWithColor(DC, px, Office11Color01());
    }
    const POINT inner[4] = {{l + 1, t + 1}, {r - 1, t + 1}, {l + 1, b - 1}, {r - 1, b - 1}};
    for (const POINT& p : inner) {
      // The bar's gradient runs across its thickness, so the colour under a corner depends on x
      // for a vertical bar and on y for a horizontal one. Colours and direction have to stay the
      // same as in DrawBarBackground, or the blended pixels stand out.
      const TColor under = vertical ? GradientColorAt(window, p.x, Office11Color03(), Office11Color04(), true)
                                    : GradientColorAt(window, p.y, Office11Color03(), Office11Color04(), false);
      O11Pixel(DC, p.x, p.y, MixColorsPercent(border, under, 50));
    }
  }
  // A bar that cannot be moved between docks gets its border but no grip.
  if (!bar->IsDockable()) return;
  RECT strip = R;
  // Steps inside the border before placing the grip. For R {0, 0, 200, 26}, an indent of 4 and a
  // finger width of 3, the inset is {2, 2, 198, 24} and a horizontal bar's grip becomes {6, 5, 9,
  // 21}.
  InflateRect(&strip, -2, -2);
  const int32_t indent = GetDragGripIndent(), finger = GetGripFingerWidth();
  if (vertical)
    strip = RECT{strip.left + 3, strip.top + indent, strip.right - 3, strip.top + indent + finger};
  else
    strip = RECT{strip.left + indent, strip.top + 3, strip.left + indent + finger, strip.bottom - 3};
  // The dots run across the bar.
  DrawGripDots(DC, strip, !vertical);
}

void TdxBarItemControlOffice11Painter::DrawFloatingFrame(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush,
                                                         int32_t ABorderWidth, const RECT& R) const {
  // A menu-like bar has one outline ring and ABorderWidth - 1 rings of ABrush inside it; a width
  // of 3 gives two such rings.
  if (ABar->IsMenuLike()) {
    RECT r = R;
    FrameRect(DC, &r, Office11Brush39());
    for (int32_t i = 1; i < ABorderWidth; ++i) {
      InflateRect(&r, -1, -1);
      FrameRect(DC, &r, ABrush);
    }
    return;
  }
  // A tool bar gets three rings whatever ABorderWidth says: two in the outer colour, then one in
  // the inner. R is shrunk between them, so the order of these calls decides which ring lies
  // where.
  RECT r = R;
  const TColor outer = Office11Color25(), inner = Office11Color27();
  FrameRectWithColor(DC, r, outer);
  InflateRect(&r, -1, -1);
  FrameRectWithColor(DC, r, outer);
  InflateRect(&r, -1, -1);
  FrameRectWithColor(DC, r, inner);
  // The four corners of the inner ring go back to the outer colour, which makes the inside of the
  // frame look rounded.
  O11Pixel(DC, r.left, r.top, outer);
  O11Pixel(DC, r.right - 1, r.top, outer);
  O11Pixel(DC, r.left, r.bottom - 1, outer);
  O11Pixel(DC, r.right - 1, r.bottom - 1, outer);
}

void TdxBarItemControlOffice11Painter::DrawFloatingCaption(TCustomdxBarControl* ABar, HDC DC, HBRUSH, bool AActive,
                                                           const RECT& R) const {
  // The flat style draws the caption with whatever brush it is handed, so this style's colour goes
  // in by a temporary brush in place of the caller's. It must outlive the call and be deleted
  // after it.
  HBRUSH caption = CreateSolidBrush(ColorToRGB(GetCaptionColor(ABar, AActive)));
  TdxBarItemControlFlatPainter::DrawFloatingCaption(ABar, DC, caption, AActive, R);
  DeleteObject(caption);
}

void TdxBarItemControlOffice11Painter::DrawCaptionButtonBackground(TCustomdxBarControl* ABar, HDC DC, int32_t AState,
                                                                   const RECT& R) const {
  // An idle button is filled with the caption colour and so blends into the title. Other states
  // get a frame and a fill one pixel inside it: colour 43 for state 1, colour 44 for the rest.
  if (AState == 0) {
    FillRectWithColor(DC, R, GetCaptionColor(ABar, true));
    return;
  }
  FrameOffice11Rect(DC, R);
  RECT r = R;
  InflateRect(&r, -1, -1);
  FillRectWithColor(DC, r, AState == 1 ? Office11Color43() : Office11Color44());
}

void TdxBarItemControlOffice11Painter::DrawMarkBackground(TCustomdxBarControl* ABar, HDC DC, HBRUSH,
                                                          const RECT& R) const {
  const int32_t state = ABar->MarkState();
  const bool vertical = IsVerticalToolbar(ABar);
  RECT r = R;
  if (O11IsBordered(ABar) && ABar->DockingStyle() != dsNone) {
    // The mark reaches back over the rounded end of the outline.
    if (vertical)
      r.top -= 2;
    else
      r.left -= 2;
  }
  // Runs across the bar's thickness, the same direction as the bar's own gradient, so mark and bar
  // shade alike from light to dark.
  FillMidToneGradientRect(DC, r, O11MarkLight(state), O11MarkDark(state), vertical);
}

void TdxBarItemControlOffice11Painter::DrawMarkContents(TCustomdxBarControl* ABar, HDC DC, const RECT& R) const {
  const bool vertical = IsVerticalToolbar(ABar);
  const bool bordered = O11IsBordered(ABar);
  std::vector<RECT> glyph;
  // The customize glyph: a five-pixel bar over a small triangle pointing down (left on a vertical bar).
  if (vertical) {
    // The line is one pixel wide at x. Columns 5, 3 and 1 pixels high at x - 4, x - 3 and x - 2
    // form the triangle. An outlined bar's glyph moves one pixel to the right within its enlarged
    // mark.
    const int32_t x = R.right - 8 + (bordered ? 1 : 0), y = R.top + (R.bottom - R.top - 5) / 2;
    glyph.push_back(RECT{x, y, x + 1, y + 5});
    glyph.push_back(RECT{x - 4, y, x - 3, y + 5});
    glyph.push_back(RECT{x - 3, y + 1, x - 2, y + 4});
    glyph.push_back(RECT{x - 2, y + 2, x - 1, y + 3});
  } else {
    // In a mark from 80 to 92 with its bottom at 24 and no outline, x is 83 and y is 16. The line
    // is on row 16, the triangle's rows of 5, 3 and 1 pixels on 19 to 21, and the light copy from
    // O11TwoTone ends on row 22, still inside the mark.
    const int32_t x = R.left + (R.right - R.left - 5) / 2, y = R.bottom - 8 + (bordered ? 1 : 0);
    glyph.push_back(RECT{x, y, x + 5, y + 1});
    glyph.push_back(RECT{x, y + 3, x + 5, y + 4});
    glyph.push_back(RECT{x + 1, y + 4, x + 4, y + 5});
    glyph.push_back(RECT{x + 2, y + 5, x + 3, y + 6});
  }
  if (ABar->Truncated) {
    // Two chevrons pointing along the bar near its other end.
    auto chevron = [&](int32_t AAlong, int32_t AAcross) {
      // Two arms start four pixels apart and close in by one pixel each step, meeting at the
      // third: offsets 0 and 4, then 1 and 3, then 2 and 2. The tip therefore points right on a
      // horizontal bar and down on a vertical one.
      for (int32_t k = 0; k < 3; ++k) {
        if (vertical) {
          glyph.push_back(RECT{AAcross + k, AAlong + k, AAcross + k + 1, AAlong + k + 1});
          glyph.push_back(RECT{AAcross + 4 - k, AAlong + k, AAcross + 5 - k, AAlong + k + 1});
        } else {
          glyph.push_back(RECT{AAlong + k, AAcross + k, AAlong + k + 1, AAcross + k + 1});
          glyph.push_back(RECT{AAlong + k, AAcross + 4 - k, AAlong + k + 1, AAcross + 5 - k});
        }
      }
    };
    if (vertical) {
      const int32_t across = R.left + (R.right - R.left - 5) / 2;
      // A chevron is three pixels deep, so starting at 3 and 6 puts the second directly after the
      // first.
      chevron(R.top + 3, across);
      chevron(R.top + 6, across);
    } else {
      const int32_t across = R.top + 4;
      // The two stand around the middle with one free column between them. In a mark from 80 to 92
      // the middle is 86 and they start at 83 and 87, covering 83 to 85 and 87 to 89.
      chevron(R.left + (R.right - R.left) / 2 - 3, across);
      chevron(R.left + (R.right - R.left) / 2 + 1, across);
    }
  }
  O11TwoTone(DC, glyph);
}

void TdxBarItemControlOffice11Painter::DrawSeparator(TCustomdxBarControl* ABar, HDC DC, bool AHorizontal,
                                                     HBRUSH ABrush, const RECT& R) const {
  // The lines cover a small part of R, so the background has to be laid first.
  ABar->DrawBackground(DC, R, true, clNone, ABrush);
  RECT r = R;
  const TColor dark = Office11Color21(), light = Office11Color22();
  if (AHorizontal) {
    const int32_t margin = GetSeparatorMargin(ABar);
    r.top += margin;
    // The light line is the dark one moved one pixel right and down, which gives the separator its
    // etched look. The vertical case below does the same with the axes exchanged.
    O11Line(DC, r.left + 3, r.top, r.right - 4, r.top, dark);
    O11Line(DC, r.left + 4, r.top + 1, r.right - 3, r.top + 1, light);
  } else {
    const int32_t margin = GetSeparatorMargin(ABar);
    r.left += margin;
    O11Line(DC, r.left, r.top + 3, r.left, r.bottom - 4, dark);
    O11Line(DC, r.left + 1, r.top + 4, r.left + 1, r.bottom - 3, light);
  }
}

// ---- items ------------------------------------------------------------------------------------------------------------

void TdxBarItemControlOffice11Painter::DrawGlyphFrame(TdxBarItemControl* AItem, HDC DC, HBRUSH ABrush,
                                                      bool AGlyphFits, const RECT& ACell,
                                                      const TdxBarPaintFlags& AFlags) const {
  // Chooses the cell's fill first and its frame second. The two early returns handle menu cells
  // that need no frame: a hot entry without a glyph, which takes the plain row brush, and an idle
  // one. After them come tool bar items and menu items that are down, pressed or hot with a glyph.
  TCustomdxBarControl* bar = AItem->Parent();
  const bool menu = AFlags.Kind == dxBarPaintMenu;
  if (menu && AFlags.NoGlyph && AFlags.Hot && !AFlags.Down) {
    FillRect(DC, &ACell, ABrush);
    return;
  }
  if (menu && !AFlags.Down && !AFlags.Hot && !AFlags.Pressed) {
    // An idle menu cell is part of the glyph column: the menu's own background there.
    DrawItemBackground(AItem, DC, false, ABrush, ACell);
    return;
  }
  const bool vertical = IsVerticalToolbar(bar);
  TColor first, second;
  // A split element whose menu is open keeps the tool bar's own gradient instead of the pressed
  // one. This must be tested before O11StateGradient, which would answer Down with the pressed
  // pair. That call also has to succeed before first and second are read.
  if (IsSplitElement(AItem, AFlags) && AFlags.Down) {
    FillGradientRect(DC, ACell, Office11Color03(), Office11Color04(), vertical);
  } else if (!menu && O11StateGradient(AFlags, first, second)) {
    // While the bar is being quick-customized the state shows as one flat colour instead of a
    // gradient: 50 for pressed or down, 43 for hot.
    if (bar->IsQuickCustomizing())
      FillRectWithColor(DC, ACell, AFlags.Pressed || AFlags.Down ? Office11Color50() : Office11Color43());
    else
      FillGradientRect(DC, ACell, first, second, vertical);
  } else {
    DrawItemBackground(AItem, DC, AFlags.Down || AFlags.Hot || AFlags.Pressed, ABrush, ACell);
  }
  if (AFlags.Down || (AFlags.Hot && !menu)) {
    // The popup is asked for when the item both opens a menu and is down. If one exists, the frame
    // is drawn joined to it; otherwise the element gets a closed selection frame.
    TCustomdxBarControl* popup = AFlags.OpensMenu && AFlags.Down ? AItem->GetSubMenuControl() : nullptr;
    if (popup)
      DrawJoinedFrame(bar, DC, popup, true, ACell);
    else if (AFlags.Hot || AFlags.Down)
      DrawSelectionFrame(DC, ACell);
    else
      FrameRect(DC, &ACell, Office11Brush39());
  } else if (AGlyphFits) {
    // Reached by a menu item that is hot but not down, and by a tool bar item that is idle or
    // merely pressed. These get the ordinary item frame, and only if the glyph fits its cell.
    FrameItemRect(AItem, DC, AFlags.Down || AFlags.Hot || AFlags.Pressed, ABrush, ACell);
  }
}

void TdxBarItemControlOffice11Painter::DrawGlyph(TdxBarItemControl* AItem, HDC DC, HBRUSH ABrush, bool AGlyphFits,
                                                 const RECT& ACell, const RECT& AGlyphRect, TBitmap* AGlyph,
                                                 TCustomImageList* AImages, int32_t AImageIndex,
                                                 const TdxBarPaintFlags& AFlags) const {
  // The cell's fill (gradient or brush) stays under the glyph.
  dxbarcontrols_detail::DrawGlyphOverCell(*this, AItem, DC, ABrush, AGlyphFits, ACell, AGlyphRect, AGlyph, AImages,
                                          AImageIndex, AFlags, false);
}

void TdxBarItemControlOffice11Painter::DrawArrowInRect(HDC DC, const RECT& R, bool AHorizontal, bool, bool ASelected,
                                                       bool AEnabled) const {
  // The Office11 arrow routines take the orientation the other way round, hence the negation, and
  // expect enabled before selected, the reverse of this method's parameters. Both are bool, so a
  // mix-up would compile without a message.
  DrawOffice11ArrowInRect(DC, R, !AHorizontal, AEnabled, ASelected);
}

void TdxBarItemControlOffice11Painter::DrawArrowOfSize(HDC DC, const RECT& R, bool AHorizontal, bool, bool ASelected,
                                                       bool AEnabled, int32_t ASize) const {
  // The same negated orientation and exchanged order of enabled and selected as in
  // DrawArrowInRect, with the size passed before them.
  DrawOffice11Arrow(DC, R, !AHorizontal, ASize, AEnabled, ASelected);
}

void TdxBarItemControlOffice11Painter::DrawLeftArrowOfSize(HDC DC, const RECT& R, bool, bool ASelected, bool AEnabled,
                                                           int32_t ASize) const {
  // The style's right arrow turned over: the same solid triangle, one column at a time, its tip on the left.
  const TColor color = !AEnabled ? Office11Color53() : ASelected && IsWhiteBtnFace() ? clWhite : Office11Color52();
  HBRUSH brush = CreateSolidBrush(ColorToRGB(color));
  // The triangle is ASize wide and 2 * ASize - 1 high, centred in R. For a size of 4 in {0, 0, 20,
  // 20} it starts at (8, 6): the first step draws a 7-pixel column at x 11, and each later one
  // moves left and loses a pixel at both ends, until a single pixel remains at x 8.
  const int32_t x0 = (R.left + R.right - ASize) / 2, y0 = (R.top + R.bottom - (2 * ASize - 1)) / 2;
  for (int32_t k = 0; k < ASize; ++k) {
    const RECT column{x0 + ASize - 1 - k, y0 + k, x0 + ASize - k, y0 + 2 * ASize - 1 - k};
    ::FillRect(DC, &column, brush);
  }
  DeleteObject(brush);
}

void TdxBarItemControlOffice11Painter::GetEditColors(bool AEnabled, TCustomdxBarControl*, COLORREF& AText,
                                                     COLORREF& ABack) const {
  // The text colour comes from the Office11 set, the background from the system's window or button
  // face. Both go out as resolved COLORREF values, unlike GetTextColors, which answers with system
  // colour indexes.
  AText = ColorToRGB(AEnabled ? Office11Color52() : Office11Color53());
  ABack = GetSysColor(AEnabled ? COLOR_WINDOW : COLOR_BTNFACE);
}

// The style never embosses: enabled text in the text colour, disabled in the grey of disabled text.
void TdxBarItemControlOffice11Painter::GetTextColors(TdxBarItemControl*, bool AEnabled, int32_t& AEmbossColor,
                                                     int32_t& ATextColor, bool ANoEmboss, bool ASelected) const {
  if (AEnabled)
    ATextColor = ASelected && !ANoEmboss && IsWhiteBtnFace() ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT;
  else
    ATextColor = COLOR_GRAYTEXT;
  AEmbossColor = ATextColor;
}

void TdxBarItemControlOffice11Painter::GetItemColors(TdxBarItemControl* AItem, int32_t, bool AEnabled, bool AHot,
                                                     bool APressed, HBRUSH& ABrush, int32_t& ATextColor) const {
  TCustomdxBarControl* bar = AItem->Parent();
  // Disabled is settled first and ignores hot and pressed. After that APressed matters only
  // together with AHot: a pressed item that is not hot gets the bar's idle brush.
  if (!AEnabled) {
    ABrush = GetSysColorBrush(COLOR_BTNFACE);
    ATextColor = COLOR_GRAYTEXT;
    return;
  }
  ATextColor = COLOR_BTNTEXT;
  if (!AHot) {
    ABrush = bar->CachedBkBrush();
    return;
  }
  ABrush = APressed ? GetFaceBrush(bar) : GetHighlightBrush(bar);
  // Text switches to the highlight colour when the button face is white, hot or pressed alike, and
  // otherwise only for a pressed item without a Luna scheme.
  if (IsWhiteBtnFace() || (APressed && !IsLunaSchemeActive())) ATextColor = COLOR_HIGHLIGHTTEXT;
}

HBRUSH TdxBarItemControlOffice11Painter::GetButtonFaceBrush(TdxBarItemControl* AItem,
                                                            const TdxBarPaintFlags& AFlags) const {
  // An entry of a menu that is neither hot nor down takes the menu's background, so its face does
  // not show against the row; other cases follow the flat style.
  if (AFlags.Kind == dxBarPaintMenu && !AFlags.Hot && !AFlags.Down) return GetBkBrush(AItem->Parent());
  return TdxBarItemControlFlatPainter::GetButtonFaceBrush(AItem, AFlags);
}

void TdxBarItemControlOffice11Painter::DrawCheckedButton(TdxBarItemControl* AItem, HDC DC, bool AState, bool AEdge,
                                                         const RECT& R) const {
  // The edge flag decides first, so a highlighted box looks the same whether its item is enabled
  // or not. An enabled box without it is framed in the bar's background brush, which leaves just
  // the inner fill visible, while a disabled one gets a grey frame.
  TCustomdxBarControl* bar = AItem->Parent();
  RECT inner = R;
  InflateRect(&inner, -1, -1);
  if (AEdge) {
    DrawSelectionFrame(DC, R);
    FillRect(DC, &inner, AState ? GetFaceBrush(bar) : GetHighlightBrush(bar));
  } else if (AItem->GetEnabled()) {
    FrameRect(DC, &R, bar->CachedBkBrush());
    FillRect(DC, &inner, GetBarContentBrush(bar->BarManager()));
  } else {
    FrameRectWithColor(DC, R, Office11Color53());
    FillRect(DC, &inner, GetSysColorBrush(COLOR_BTNFACE));
  }
}

void TdxBarItemControlOffice11Painter::FillItemContent(TCustomdxBarControl* ABar, HDC DC, TdxBarItemControl* AItem,
                                                       const RECT& R, const RECT& AGlyphRect) const {
  TdxBarPaintFlags flags;
  // An existing submenu control stands in for the paint flag, because this method is not handed
  // the flags of the current painting.
  flags.OpensMenu = AItem && (AItem->GetSubMenuControl() != nullptr);
  if (!ABar || ABar->IsMenuLike() || !AItem || !IsSplitElement(AItem, flags)) {
    // The edge shared with an open menu, and plain content: the light end of the tool bar gradient.
    if (ABar && !ABar->IsMenuLike()) {
      FillRectWithColor(DC, R, Office11Color03());
      return;
    }
    TdxBarItemControlFlatPainter::FillItemContent(ABar, DC, AItem, R, AGlyphRect);
    return;
  }
  // The end of the gradient where the popup lies.
  const bool vertical = IsVerticalToolbar(ABar);
  // The glyph's middle tells on which side of the item the strip R lies. On a horizontal bar with
  // a glyph from 4 to 20 the middle is 12: a strip starting at 2 takes the light end of the
  // gradient, one starting at 22 the dark end.
  const int32_t middle = vertical ? (AGlyphRect.left + AGlyphRect.right) / 2 : (AGlyphRect.top + AGlyphRect.bottom) / 2;
  const int32_t at = vertical ? R.left : R.top;
  FillRectWithColor(DC, R, at < middle ? Office11Color03() : Office11Color04());
}

void TdxBarItemControlOffice11Painter::DrawArrowPartFrame(TdxBarItemControl* AItem, HDC DC, const RECT& R,
                                                          HBRUSH ABrush, bool AHot, bool APressed, bool ADroppedDown,
                                                          bool AMenu) const {
  // On a tool bar the part is filled as the glyph part is: with the gradient of its state.
  RECT inner = R;
  InflateRect(&inner, -1, -1);
  // An open menu counts as pressed here, so O11StateGradient gives the arrow part the pressed
  // colours while the menu is dropped. In a menu the gradient is skipped, and a rarely used item
  // is filled with ABrush like a selected one.
  TdxBarPaintFlags flags;
  flags.Hot = AHot;
  flags.Pressed = APressed || ADroppedDown;
  TColor first, second;
  if (!AMenu && O11StateGradient(flags, first, second))
    FillGradientRect(DC, inner, first, second, IsVerticalToolbar(AItem->Parent()));
  else
    DrawItemBackground(AItem, DC, ADroppedDown || APressed || AHot || AItem->RarelyUsed, ABrush, inner);
  // Hot wins over the menu case. In a menu the idle part is outlined in the separator colour,
  // elsewhere with the ordinary item frame.
  if (AHot)
    DrawSelectionFrame(DC, R);
  else if (AMenu)
    FrameRect(DC, &R, GetSeparatorBrush());
  else
    FrameItemRect(AItem, DC, false, ABrush, R);
}

void TdxBarItemControlOffice11Painter::DrawDropDownButton(TdxBarItemControl* AItem, HDC DC, const RECT& R, bool AHot,
                                                          bool ADroppedDown, bool AEnabled) const {
  TCustomdxBarControl* bar = AItem->Parent();
  // r stays equal to the button while the fills are made and is moved only at the end, for the
  // arrow.
  RECT r = R;
  if (AHot && AEnabled) {
    // The hot frame lies one pixel outside the button, so the gradient can use the full rectangle.
    // A dropped button runs from 46 to 45, the pressed pair reversed, as a hot pressed item does
    // in O11StateGradient.
    RECT outer = r;
    InflateRect(&outer, 1, 1);
    FrameOffice11Rect(DC, outer);
    if (ADroppedDown)
      FillGradientRect(DC, r, Office11Color46(), Office11Color45(), false);
    else
      FillGradientRect(DC, r, Office11Color43(), Office11Color44(), false);
  } else {
    HBRUSH frame = AEnabled ? GetSysColorBrush(COLOR_WINDOW) : GetSysColorBrush(COLOR_BTNFACE);
    FrameRect(DC, &r, frame);
    // This column just left of the button is where the left side of a hot frame was drawn;
    // painting it in the frame colour removes that line when the button goes idle.
    const RECT column{r.left - 1, r.top, r.left, r.bottom};
    FillRect(DC, &column, frame);
    RECT inner = r;
    InflateRect(&inner, -1, -1);
    if (AEnabled && bar->IsMenuLike())
      FillRect(DC, &inner, GetBarContentBrush(bar->BarManager()));
    else
      DrawItemBackground(AItem, DC, !AEnabled, GetSysColorBrush(COLOR_BTNFACE), inner);
  }
  // Shifting the arrow by one pixel shows the button as pushed in. It must follow the fills, which
  // would otherwise move as well.
  if (ADroppedDown) OffsetRect(&r, 1, 1);
  DrawOffice11ArrowInRect(DC, r, true, AEnabled, false);
}

void TdxBarItemControlOffice11Painter::DrawDropDownListFrame(HDC DC, const RECT& R) const {
  FrameRect(DC, &R, Office11Brush39());
  RECT r = R;
  InflateRect(&r, -1, -1);
  FrameRect(DC, &r, Office11Brush32());
}

// R goes in as the outer frame and comes back one pixel smaller on each side, ready for the
// content. Hot is tested before disabled, so a hot edit gets the selection frame even when it is
// disabled.
void TdxBarItemControlOffice11Painter::DrawEditFrame(TdxBarItemControl* AItem, HDC DC, RECT& R, bool AHot) const {
  TCustomdxBarControl* bar = AItem->Parent();
  if (AHot)
    FrameOffice11Rect(DC, R);
  else if (!AItem->GetEnabled())
    FrameRectWithColor(DC, R, Office11Color53());
  else if (bar->IsMenuLike())
    FrameRect(DC, &R, GetBarContentBrush(bar->BarManager()));
  else
    FrameItemRect(AItem, DC, false, bar->CachedBkBrush(), R);
  InflateRect(&R, -1, -1);
}

// ---- menus --------------------------------------------------------------------------------------------------------------

void TdxBarItemControlOffice11Painter::DrawMenuFrame(TCustomdxBarControl* ABar, HDC DC, const RECT& R) const {
  // The outline comes first and the joint is then filled over it, which opens the line where the
  // menu meets its owner. The reverse order would close it again.
  FrameRect(DC, &R, Office11Brush39());
  const RECT joint = MenuJointRect(ABar, R);
  if (!IsRectEmpty(&joint)) FillRect(DC, &joint, Office11Brush32());
  const RECT strip = ABar->GetDetachStripWindowRect();
  if (IsRectEmpty(&strip)) return;
  // Covers everything from just inside the outline to one row below the detach strip; the strip
  // itself is then painted on top by FillDetachCaption.
  const RECT around{R.left + 1, R.top + 1, R.right - 1, strip.bottom + 1};
  FillRect(DC, &around, Office11Brush32());
  FillDetachCaption(ABar, DC, strip);
}

void TdxBarItemControlOffice11Painter::DrawMenuBorder(TCustomdxBarControl* ABar, HDC DC, HBRUSH, const RECT& R) const {
  FillRect(DC, &R, GetMenuBkBrush(ABar));
  // With a background picture there is no glyph column to continue, so the border stays in the
  // plain menu colour.
  if (ABar->GetMenuBackgroundBitmap()) return;
  // The glyph column starts at the border: its left line takes the column's light colour.
  const RECT left{R.left, R.top + 1, R.left + 1, R.bottom - 1};
  FillRectWithColor(DC, left, Office11Color35());
}

void TdxBarItemControlOffice11Painter::DrawMenuBackground(TCustomdxBarControl* AMenu, HDC DC, TColor AColor,
                                                          HBRUSH ABrush, const RECT& R) const {
  if (AMenu->GetMenuBackgroundBitmap()) {
    TdxBarItemControlFlatPainter::DrawMenuBackground(AMenu, DC, AColor, ABrush, R);
    return;
  }
  // The glyph column is one gradient from the client's left, whichever part of it is painted; a strip of
  // its dark colour follows it.
  const int32_t column = AMenu->GetGlyphColumnWidth();
  // The method has no parameter for a rarely used line; it reads the menu's own field, which
  // therefore has to be set before the background of such a line is painted.
  const bool rarely = AMenu->PaintingRarelyUsedLine;
  bool hadRegion = false;
  HRGN saved = SaveCurrentClipRegion(DC, hadRegion);
  IntersectClipRect(DC, R.left, R.top, R.right, R.bottom);
  // Starts at 0 even when R.left is larger: the clip cuts off the surplus, and the gradient keeps
  // the same colours at a given x. With a column of 24 it covers 0 to 24, the dark strip takes
  // column 24 and the rest starts at 25.
  if (R.left < column) FillMenuGlyphColumn(DC, RECT{0, R.top, column, R.bottom}, rarely);
  FillRectWithColor(DC, RECT{column, R.top, column + 1, R.bottom}, rarely ? Office11Color38() : Office11Color36());
  const RECT rest{std::max<LONG>(R.left, column + 1), R.top, R.right, R.bottom};
  if (rest.right > rest.left) {
    // A given colour wins over the brush; clNone stands for no colour, and a null brush falls back
    // to the menu's own.
    if (AColor != clNone)
      FillRectWithColor(DC, rest, AColor);
    else
      FillRect(DC, &rest, ABrush ? ABrush : GetMenuBkBrush(AMenu));
  }
  RestoreSavedClipRegion(DC, saved, hadRegion);
}

void TdxBarItemControlOffice11Painter::CalcMenuItemHeight(TCustomdxBarControl* AMenu, int32_t& ALineHeight,
                                                          int32_t& AGlyphScaleBase, int32_t& AExpandButtonHeight,
                                                          int32_t& AMenuArrowWidth) const {
  // The flat style fills in all four outputs, and just the expand button's height is then
  // replaced. An arrow picture 9 pixels high makes it 11, which leaves the one-pixel inset that
  // DrawMenuExpandButton takes at the top and bottom.
  TdxBarItemControlFlatPainter::CalcMenuItemHeight(AMenu, ALineHeight, AGlyphScaleBase, AExpandButtonHeight,
                                                   AMenuArrowWidth);
  if (TBitmap* expand = Office11SubmenuArrowBitmap(); expand && !expand->Empty())
    AExpandButtonHeight = expand->Height() + 2;
}

void TdxBarItemControlOffice11Painter::FillDetachCaption(TCustomdxBarControl* ABar, HDC DC, const RECT& R) const {
  RECT r = R;
  // Hot draws the frame first and shrinks r by a pixel, so that the highlight fill does not cover
  // it.
  if (ABar->DetachHot()) {
    FrameOffice11Rect(DC, r);
    InflateRect(&r, -1, -1);
    FillRect(DC, &r, GetHighlightBrush(ABar));
  } else {
    FillRect(DC, &r, Office11Brush50());
  }
  // The grip across the middle half of the strip.
  const int32_t quarter = (R.right - R.left) / 4;
  // For a strip from 0 to 100 the quarter is 25, and the dots run from 25 to 75, one pixel clear
  // of the top and bottom.
  DrawGripDots(DC, RECT{R.left + quarter, R.top + 1, R.right - quarter, R.bottom - 1}, false);
}

void TdxBarItemControlOffice11Painter::DrawMenuExpandButton(TCustomdxBarControl* AMenu, HDC DC, bool AHot,
                                                            const RECT& R) const {
  TBitmap* expand = Office11SubmenuArrowBitmap();
  // The same test as in CalcMenuItemHeight: without a picture both the height and the drawing stay
  // with the flat style, so they fit each other.
  if (!expand || expand->Empty()) {
    TdxBarItemControlFlatPainter::DrawMenuExpandButton(AMenu, DC, AHot, R);
    return;
  }
  RECT inner = R;
  InflateRect(&inner, -1, -1);
  const int32_t w = expand->Width(), h = expand->Height();
  // Centres the picture at its own size; it is not stretched to the button.
  const int32_t x = (inner.left + inner.right - w) / 2, y = (inner.top + inner.bottom - h) / 2;
  TdxBarGlyphParams p;
  p.PaintRect = inner;
  p.KeepBackground = true;
  p.Bitmap = expand;
  p.GlyphRect = RECT{x, y, x + w, y + h};
  DrawBarGlyph(DC, p);
}

// ---- edits and the buttons inside items ---------------------------------------------------------------------------

void TdxBarItemControlOffice11Painter::GetDropDownButtonColors(TdxBarItemControl* AItem, int32_t AKind, bool AEnabled,
                                                               bool AHot, bool ADroppedDown, HBRUSH& ABrush,
                                                               int32_t& AColorIndex) const {
  // Sets the brush and the text colour, with the dropped state passed as pressed. Below, only the
  // brush is replaced: a hot button keeps the highlight brush even while dropped, and a dropped
  // one that is not hot gets the face brush, where GetItemColors would give the idle one.
  GetItemColors(AItem, AKind, AEnabled, AHot, ADroppedDown, ABrush, AColorIndex);
  if (!AEnabled) return;
  if (AHot)
    ABrush = GetHighlightBrush(AItem->Parent());
  else if (ADroppedDown)
    ABrush = GetFaceBrush(AItem->Parent());
}

int32_t TdxBarItemControlOffice11Painter::GetEditCaptionWidth(TdxBarItemControl* AItem, int32_t AWidth) const {
  // On a menu the caption area takes the glyph column too.
  const int32_t column = GetItemGlyphColumnWidth(AItem);
  // A column width of 0 means the item is not on a menu, and nothing is added. With a column of 24
  // and an extra of 3 the caption area grows by 27.
  const int32_t extra = column > 0 ? column + GetMenuGlyphColumnExtra(AItem->Parent()) : 0;
  return TdxBarItemControlFlatPainter::GetEditCaptionWidth(AItem, AWidth) + extra;
}

void TdxBarItemControlOffice11Painter::DrawTextButton(TdxBarItemControl* AItem, HDC DC, bool APressed,
                                                      const String& ACaption, const RECT& R) const {
  // With theme classes at hand the XP painter draws the button; without them the flat style does.
  if (AItem->Parent()->BarManager()->ThemeClassesAvailable())
    TdxBarItemControlXPPainter::Instance()->DrawTextButton(AItem, DC, APressed, ACaption, R);
  else
    TdxBarItemControlFlatPainter::DrawTextButton(AItem, DC, APressed, ACaption, R);
}

namespace {

bool ThemesAvailable(TCustomdxBarControl* ABar) {
  // Tolerates a null bar and a bar without a manager; both count as having no themes, so the
  // methods below then use the flat style.
  return ABar && ABar->BarManager() && ABar->BarManager()->ThemeClassesAvailable();
}

}  // namespace

void TdxBarItemControlOffice11Painter::DrawToolbarBackground(TCustomdxBarControl* ABar, HDC DC, TColor AColor,
                                                             HBRUSH ABrush, const RECT& R, const RECT& AOrigin) const {
  if (ThemesAvailable(ABar))
    TdxBarItemControlXPPainter::Instance()->DrawToolbarBackground(ABar, DC, AColor, ABrush, R, AOrigin);
  else
    TdxBarItemControlFlatPainter::DrawToolbarBackground(ABar, DC, AColor, ABrush, R, AOrigin);
}

void TdxBarItemControlOffice11Painter::DrawBarSizeGrip(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush,
                                                       const RECT& R) const {
  if (ThemesAvailable(ABar))
    TdxBarItemControlXPPainter::Instance()->DrawBarSizeGrip(ABar, DC, ABrush, R);
  else
    TdxBarItemControlFlatPainter::DrawBarSizeGrip(ABar, DC, ABrush, R);
}

void TdxBarItemControlOffice11Painter::DrawBarSizeGripArea(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush,
                                                           const RECT& R) const {
  if (ThemesAvailable(ABar))
    TdxBarItemControlXPPainter::Instance()->DrawBarSizeGripArea(ABar, DC, ABrush, R);
  else
    TdxBarItemControlFlatPainter::DrawBarSizeGripArea(ABar, DC, ABrush, R);
}

SIZE TdxBarItemControlOffice11Painter::GetSizeGripSize(TdxBarManager* ABarManager) const {
  // The size must come from the same painter that DrawBarSizeGrip picks, or the grip would be
  // drawn in a rectangle measured for the other style.
  if (ABarManager && ABarManager->ThemeClassesAvailable())
    return TdxBarItemControlXPPainter::Instance()->GetSizeGripSize(ABarManager);
  return TdxBarItemControlFlatPainter::GetSizeGripSize(ABarManager);
}

TColor TdxBarItemControlOffice11Painter::GetSpinArrowColor() const { return Office11Color01(); }

int32_t TdxBarItemControlOffice11Painter::GetItemGlyphColumnWidth(TdxBarItemControl* AItem) const {
  // Gives 0 for a null item, an item without a bar and an item on a tool bar. GetEditCaptionWidth
  // takes that 0 as the sign to leave its width unchanged.
  TCustomdxBarControl* bar = AItem ? AItem->Parent() : nullptr;
  return bar && bar->IsMenuLike() ? bar->GetGlyphColumnWidth() : 0;
}

HBRUSH TdxBarItemControlOffice11Painter::GetShadowBrush() const { return Office11Brush56(); }

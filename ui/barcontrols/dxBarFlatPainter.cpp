// The flat bar style: one-pixel frames, the manager's flat brushes, and open menus joined to their items.

#include <algorithm>

#include "forms/Graphics.h"
#include "ui/barcontrols/detail/dxBarPainterDraw.h"
#include "ui/barcontrols/dxBarPainters.h"
#include "ui/barcontrols/dxBarQuickCustomize.h"
#include "ui/bars/dxBarCommon.h"
#include "ui/base/dxOffice11.h"

namespace {

// GetSysColorBrush returns a brush that the system owns, so nothing that gets one from here may
// pass it to DeleteObject.
HBRUSH FlatSysBrush(int AIndex) { return GetSysColorBrush(AIndex); }

// A null bar counts as not being a menu, so callers may pass Parent() on unchecked.
bool IsMenuBar(TCustomdxBarControl* ABar) { return ABar && ABar->IsMenuLike(); }

bool IsMainMenuToolbar(TCustomdxBarControl* ABar) { return ABar && ABar->Bar() && ABar->Bar()->IsMainMenu(); }

// FillRect leaves out the right and bottom edges, so the rectangle from X to X + 1 and Y to Y + 1
// covers exactly one pixel.
void FillPixel(HDC DC, int32_t X, int32_t Y, HBRUSH ABrush) {
  const RECT r{X, Y, X + 1, Y + 1};
  FillRect(DC, &r, ABrush);
}

using dxbarcontrols_detail::FlatLine;

}  // namespace

// The painter is built on the first call and then shared by everyone who asks. It is const and
// must hold no state of a single bar; callers must not delete the pointer.
const TdxBarItemControlFlatPainter* TdxBarItemControlFlatPainter::Instance() {
  static const TdxBarItemControlFlatPainter instance;
  return &instance;
}

// ---- what the flat family adds ----------------------------------------------------------------------------------

void TdxBarItemControlFlatPainter::DrawSelectionFrame(HDC DC, const RECT& R) const {
  // Hot and down buttons, edits, the mark, MDI buttons, list lines and menu lines all take their
  // frame from here, so a change shows in all of them. Callers fill the inside themselves, one
  // pixel in.
  if (IsBlackBtnFace())
    FrameRectWithColor(DC, R, clHighlightText);
  else
    DrawHighlightFrame(DC, R);
}

HBRUSH TdxBarItemControlFlatPainter::GetDownFrameBrush(TdxBarItemControl*, int32_t) const {
  return FlatSysBrush(COLOR_BTNSHADOW);
}

// Passing no popup sends DrawJoinedFrame down its first branch, which gives a closed frame. The
// inside is then filled with the bar content brush, leaving the one-pixel frame standing.
void TdxBarItemControlFlatPainter::DrawDroppedFrame(TCustomdxBarControl* ABar, HDC DC, bool AOwner,
                                                    const RECT& R) const {
  DrawJoinedFrame(ABar, DC, nullptr, AOwner, R);
  RECT r = R;
  InflateRect(&r, -1, -1);
  FillRect(DC, &r, GetBarContentBrush(ABar->BarManager()));
}

void TdxBarItemControlFlatPainter::DrawJoinedFrame(TCustomdxBarControl* ABar, HDC DC, TCustomdxBarControl* APopup,
                                                   bool, const RECT& R) const {
  // The order of these tests matters: the popup is asked for its handle only after
  // IsBarControlAlive has accepted it. Without a usable popup there is no shared edge, and the
  // frame is closed on all four sides.
  if (!APopup || !IsBarControlAlive(APopup) || !APopup->HandleAllocated()) {
    FrameBarContent(ABar, DC, R);
    return;
  }
  // The edge the element shares with its popup stays open: the two read as one shape.
  const RECT edge = APopup->GetOwnerEdgeRect(true);
  bool hadRegion = false;
  // ExcludeClipRect changes the caller's DC for good, so the clip region is saved first and put
  // back at the end. An early return added in between would leave later drawing clipped.
  HRGN saved = SaveCurrentClipRegion(DC, hadRegion);
  if (!IsRectEmpty(&edge)) {
    // The edge is filled before it is clipped out; the other way round this fill would paint
    // nothing. Once it is excluded, the frame below cannot draw its line across it. With an empty
    // edge both steps are skipped and the frame comes out closed.
    FillItemContent(ABar, DC, nullptr, edge, edge);
    ExcludeClipRect(DC, edge.left, edge.top, edge.right, edge.bottom);
  }
  FrameBarContent(ABar, DC, R);
  RestoreSavedClipRegion(DC, saved, hadRegion);
}

// Brush 0 is also what DrawMenuFrame and DrawFloatingFrame use for their outer line, so a dropped
// button and the menu hanging from it show the same frame colour.
void TdxBarItemControlFlatPainter::FrameBarContent(TCustomdxBarControl* ABar, HDC DC, const RECT& R) const {
  FrameRect(DC, &R, ABar->BarManager()->FlatBrush(0));
}

// Only the first rectangle is filled; the item and the second rectangle have no effect in this
// style.
void TdxBarItemControlFlatPainter::FillItemContent(TCustomdxBarControl* ABar, HDC DC, TdxBarItemControl*,
                                                   const RECT& R, const RECT&) const {
  FillRect(DC, &R, GetBarContentBrush(ABar->BarManager()));
}

HBRUSH TdxBarItemControlFlatPainter::GetSeparatorBrush() const { return FlatSysBrush(COLOR_BTNSHADOW); }

// ---- answers -------------------------------------------------------------------------------------------------------

TColor TdxBarItemControlFlatPainter::GetCaptionColor(TCustomdxBarControl*, bool) const { return clInactiveCaption; }

// State 1 is the hot state, as in DrawMarkBackground; the others keep the caption's text colour.
TColor TdxBarItemControlFlatPainter::GetCaptionButtonColor(TCustomdxBarControl*, int32_t AState) const {
  return AState == 1 ? clBtnText : clCaptionText;
}

// The result is a system colour index, not a TColor: DrawMarkContents hands it to GetSysColor and
// GetSysColorBrush. The conditional applies to the whole && test, so the face colour needs both a
// white button face and a hot mark.
int32_t TdxBarItemControlFlatPainter::GetMarkArrowColor(TCustomdxBarControl* ABar) const {
  return IsWhiteBtnFace() && ABar->MarkState() == 1 ? COLOR_BTNFACE : COLOR_BTNTEXT;
}

int32_t TdxBarItemControlFlatPainter::GetLoweredButtonMargin(TdxBarItemControl*) const { return 1; }

// DrawMenuSeparator takes this as the width of the glyph column. A line height of 20 gives 23;
// outside menus there is no such column and the answer is 0.
int32_t TdxBarItemControlFlatPainter::GetMenuItemIndent(TdxBarItemControl* AItem) const {
  return IsMenuBar(AItem->Parent()) ? AItem->Parent()->LineHeight() + 3 : 0;
}

// One pixel less than the base width. Outside menus DrawButtonArrowPart starts the part one pixel
// further left, so the painted part gets that pixel back.
int32_t TdxBarItemControlFlatPainter::GetButtonArrowWidth(TdxBarManager* ABarManager) const {
  return TdxBarItemControlPainter::GetButtonArrowWidth(ABarManager) - 1;
}

int32_t TdxBarItemControlFlatPainter::GetLargeButtonArrowWidth(TdxBarManager* ABarManager) const {
  return TdxBarItemControlPainter::GetLargeButtonArrowWidth(ABarManager) - 1;
}

bool TdxBarItemControlFlatPainter::HasBarContentBrush(TCustomdxBarControl*) const { return true; }

// A null bar is not framed; otherwise only a bar that is docked nowhere is.
bool TdxBarItemControlFlatPainter::IsFloatingToolbarFramed(TCustomdxBarControl* ABar) const {
  return ABar && ABar->DockingStyle() == dsNone;
}

// The manager's flat brushes are picked by number: 0 for frames, 1 for the background and the
// menus' glyph column, 2 for checked, 3 for hot and pressed, 4 for hot. They stay the manager's,
// so the painter never deletes them.
HBRUSH TdxBarItemControlFlatPainter::GetBkBrush(TCustomdxBarControl* ABar) const {
  return ABar->BarManager()->FlatBrush(1);
}

// The main menu and a bar filling a whole bottom row take the plain button face. A control without
// a TdxBar skips that test and gets the ordinary background.
HBRUSH TdxBarItemControlFlatPainter::GetToolbarBkBrush(TCustomdxBarControl* ABar) const {
  TdxBar* bar = ABar->Bar();
  if (bar && (bar->IsMainMenu() || bar->IsBottomWholeRow())) return FlatSysBrush(COLOR_BTNFACE);
  return GetBkBrush(ABar);
}

HBRUSH TdxBarItemControlFlatPainter::GetCheckedBrush(TCustomdxBarControl* ABar) const {
  return ABar->BarManager()->FlatBrush(2);
}

HBRUSH TdxBarItemControlFlatPainter::GetFaceBrush(TCustomdxBarControl* ABar) const {
  return ABar->BarManager()->FlatBrush(3);
}

HBRUSH TdxBarItemControlFlatPainter::GetHighlightBrush(TCustomdxBarControl* ABar) const {
  return ABar->BarManager()->FlatBrush(4);
}

// With the size of 5 this gives (5 - 1) / 2 = 2, so DrawSeparator has two pixels on either side of
// its one-pixel line. An even size would put the line off centre.
int32_t TdxBarItemControlFlatPainter::GetSeparatorMargin(TCustomdxBarControl* ABar) const {
  return (GetToolbarSeparatorSize(ABar, true) - 1) / 2;
}

int32_t TdxBarItemControlFlatPainter::GetToolbarSeparatorSize(TCustomdxBarControl*, bool) const { return 5; }

void TdxBarItemControlFlatPainter::AdjustMenuItemWidth(TdxBarItemControl*, int32_t& AWidth) const { AWidth += 9; }

int32_t TdxBarItemControlFlatPainter::GetSubItemTextIndent(TdxBarItemControl* AItem) const {
  return IsMainMenuToolbar(AItem->Parent()) ? 8 : TdxBarItemControlPainter::GetSubItemTextIndent(AItem);
}

int32_t TdxBarItemControlFlatPainter::GetSubItemHeight(TdxBarItemControl* AItem) const {
  return TdxBarItemControlPainter::GetSubItemHeight(AItem) + (IsMenuBar(AItem->Parent()) ? 2 : 0);
}

int32_t TdxBarItemControlFlatPainter::GetSubItemWidth(TdxBarItemControl* AItem) const {
  return TdxBarItemControlPainter::GetSubItemWidth(AItem) + (IsMenuBar(AItem->Parent()) ? 9 : 0);
}

// The result is in client coordinates. A docked bar takes the strip found by DockedMarkStrip; the
// code after that serves floating bars only. Without a window handle there is nothing to measure
// and the rectangle is empty.
RECT TdxBarItemControlFlatPainter::GetMarkArea(TCustomdxBarControl* ABar) const {
  if (!ABar->HandleAllocated()) return RECT{};
  RECT r;
  if (dxbarcontrols_detail::DockedMarkStrip(ABar, r)) return r;
  // Floating: a square button in the caption, left of the close button, never left of the caption.
  r = ABar->GetCloseButtonRect();
  // A close button of {80, 4, 94, 18} is 14 high, so the square starts at 94 - 14 = 80. The shift
  // of 14 + 1 then gives {65, 4, 79, 18}, leaving column 79 free between the two buttons;
  // DrawCaptionMenuButton paints that column. Without a close button the mark takes its place.
  r.left = r.right - (r.bottom - r.top);
  if (ABar->HasCloseButton()) OffsetRect(&r, -((r.right - r.left) + 1), 0);
  RECT caption = ABar->GetCaptionRect();
  const POINT offset = ABar->GetClientOffset();
  // Subtracting the client offset brings the caption into the same coordinates as the button.
  // GetCaptionButtonsLeft does the reverse and adds it.
  OffsetRect(&caption, -offset.x, -offset.y);
  // Only the left edge is held back, so on a very narrow caption the button gets narrower than it
  // is high.
  r.left = std::max(r.left, caption.left);
  return r;
}

// ---- drawing ------------------------------------------------------------------------------------------------------

void TdxBarItemControlFlatPainter::DrawGlyphFrame(TdxBarItemControl* AItem, HDC DC, HBRUSH ABrush, bool AGlyphFits,
                                                  const RECT& ACell, const TdxBarPaintFlags& AFlags) const {
  // A hot menu line already has a selection frame round the whole line from DrawItemCaption, so
  // being hot frames the glyph cell only outside menus. Being down frames it everywhere.
  if (AFlags.Down || (AFlags.Hot && AFlags.Kind != dxBarPaintMenu)) {
    // The submenu is asked for only when the item opens one and is down. If there is none, the
    // cell falls back to the closed selection frame.
    TCustomdxBarControl* popup = AFlags.OpensMenu && AFlags.Down ? AItem->GetSubMenuControl() : nullptr;
    if (popup)
      DrawJoinedFrame(AItem->Parent(), DC, popup, true, ACell);
    else
      DrawSelectionFrame(DC, ACell);
  } else if (AGlyphFits) {
    // Hot can only mean a hot menu line here, as the first branch has taken the other hot items.
    // When the glyph does not fit and the item is at rest, no frame is drawn at all.
    const bool fill = AFlags.Down || AFlags.Hot || AFlags.Pressed || AItem->RarelyUsed;
    FrameItemRect(AItem, DC, fill, ABrush, ACell);
  }
}

void TdxBarItemControlFlatPainter::DrawCheckTick(TdxBarItemControl* AItem, HDC DC, int32_t AScale, int32_t ATop,
                                                 int32_t ALeft) const {
  const bool enabled = AItem->GetEnabled();
  COLORREF color = GetSysColor(COLOR_BTNSHADOW);
  // The || test as a whole picks the colour: white if either condition holds, black otherwise.
  // Disabled items keep the shadow colour set above.
  if (enabled) color = IsWhiteBtnFace() || IsBlackFaceWithoutWhiteText() ? RGB(255, 255, 255) : RGB(0, 0, 0);
  const int32_t s = AScale;
  // A disabled tick starts one pixel lower than an enabled one.
  int32_t r = enabled ? 0 : 1;
  // Each pass draws the same two strokes one pixel further down, so the tick is 2 * s pixels
  // thick. At scale 1, from the origin, the first pass runs (1, 2) to (3, 4) to (8, -1) and the
  // second repeats it one row below. The long stroke therefore rises above ATop.
  for (int32_t pass = 0; pass < 2 * s; ++pass, ++r) {
    FlatLine(DC, ALeft + s, ATop + r + 2 * s, ALeft + 3 * s, ATop + r + 4 * s, color);
    FlatLine(DC, ALeft + 3 * s, ATop + r + 4 * s, ALeft + 8 * s, ATop + r - s, color);
  }
}

// R comes back one pixel smaller on each side, so the caller goes on drawing inside the edge.
void TdxBarItemControlFlatPainter::DrawButtonEdge(TdxBarItemControl*, HDC DC, RECT& R) const {
  FrameRect(DC, &R, FlatSysBrush(COLOR_BTNSHADOW));
  InflateRect(&R, -1, -1);
}

void TdxBarItemControlFlatPainter::DrawDownButtonEdge(TdxBarItemControl* AItem, HDC DC, int32_t AEdgeState, int32_t,
                                                      RECT& R) const {
  // One frame is drawn for each unit of AEdgeState, each inside the last. State 2 gives two nested
  // frames and an R smaller by two pixels on each side; state 0 draws nothing and leaves R as it
  // was.
  for (int32_t i = 0; i < AEdgeState; ++i) {
    FrameRect(DC, &R, GetDownFrameBrush(AItem, AEdgeState));
    InflateRect(&R, -1, -1);
  }
}

// Without an edge both the frame and the inside take the bar's own brush, which paints over a
// frame left from an earlier state; AState matters only when there is an edge. The caller's R
// stays unchanged.
void TdxBarItemControlFlatPainter::DrawCheckedButton(TdxBarItemControl* AItem, HDC DC, bool AState, bool AEdge,
                                                     const RECT& R) const {
  TCustomdxBarControl* bar = AItem->Parent();
  HBRUSH barBrush = bar->CachedBkBrush();
  HBRUSH fill = barBrush;
  if (AEdge) {
    DrawSelectionFrame(DC, R);
    fill = AState ? GetFaceBrush(bar) : GetHighlightBrush(bar);
  } else {
    FrameRect(DC, &R, barBrush);
  }
  RECT r = R;
  InflateRect(&r, -1, -1);
  FillRect(DC, &r, fill);
}

// ATextColor is a system colour index, while ABrush is borrowed from the bar or the manager. On a
// white button face a hot item gets the pressed look even when it is not pressed, text colour
// included.
void TdxBarItemControlFlatPainter::GetItemColors(TdxBarItemControl* AItem, int32_t, bool, bool AHot, bool APressed,
                                                 HBRUSH& ABrush, int32_t& ATextColor) const {
  TCustomdxBarControl* bar = AItem->Parent();
  ATextColor = COLOR_BTNTEXT;
  if (!AHot) {
    ABrush = bar->CachedBkBrush();
  } else if (APressed || IsWhiteBtnFace()) {
    ABrush = GetFaceBrush(bar);
    ATextColor = COLOR_HIGHLIGHTTEXT;
  } else {
    ABrush = GetHighlightBrush(bar);
  }
}

HBRUSH TdxBarItemControlFlatPainter::GetButtonFaceBrush(TdxBarItemControl* AItem,
                                                        const TdxBarPaintFlags& AFlags) const {
  TCustomdxBarControl* bar = AItem->Parent();
  // The tests run from the most specific state down, so hot with pressed or down must come before
  // hot alone. A hot button whose menu is open takes the content brush, the same one
  // DrawDroppedFrame uses, so that it blends with the menu.
  if (AFlags.Hot && (AFlags.Pressed || AFlags.Down))
    return AFlags.OpensMenu && AFlags.Down ? GetBarContentBrush(bar->BarManager()) : GetFaceBrush(bar);
  if (AFlags.Hot) return GetHighlightBrush(bar);
  if (AFlags.Down) return GetCheckedBrush(bar);
  // At rest a menu line gets brush 1, which is also the glyph column's brush in DrawItemCaption,
  // so the button does not stand out from the column.
  return AFlags.Kind == dxBarPaintMenu ? bar->BarManager()->FlatBrush(1) : bar->CachedBkBrush();
}

void TdxBarItemControlFlatPainter::DrawButtonArrowPart(TdxBarItemControl* AItem, HDC DC, const RECT& R,
                                                       HBRUSH ABrush, int32_t, bool AHot, bool APressed,
                                                       bool ADroppedDown, bool ADropDownEnabled, bool AHasMenu,
                                                       int32_t AKind) const {
  const bool menu = AKind == dxBarPaintMenu;
  RECT r = R;
  // Outside menus the part starts one pixel early, so its left frame line lies over the column
  // before it instead of adding a second line beside it.
  if (!menu) --r.left;
  // A part whose menu is open is covered by the joined frame of the whole button.
  if (menu || !(ADroppedDown && AHasMenu)) DrawArrowPartFrame(AItem, DC, r, ABrush, AHot, APressed, ADroppedDown, menu);
  const bool enabled = AItem->GetEnabled() && ADropDownEnabled;
  // Being hot changes the arrow only on a white button face, the same case in which GetItemColors
  // moves hot text to the highlight text colour.
  const bool white = IsWhiteBtnFace();
  if (menu)
    DrawArrowOfSize(DC, r, true, true, ADroppedDown || (AHot && white), enabled, AItem->Parent()->Indent());
  else
    DrawArrowInRect(DC, r, false, true, AHot && !ADroppedDown && white, enabled);
}

void TdxBarItemControlFlatPainter::DrawArrowPartFrame(TdxBarItemControl* AItem, HDC DC, const RECT& R, HBRUSH ABrush,
                                                      bool AHot, bool APressed, bool ADroppedDown, bool AMenu) const {
  // At rest in a menu the frame is drawn in the separator brush and so can be seen. On a tool bar
  // it takes the bar's brush, which hides it and also wipes an earlier selection frame.
  if (AHot)
    DrawSelectionFrame(DC, R);
  else if (AMenu)
    FrameRect(DC, &R, GetSeparatorBrush());
  else
    FrameRect(DC, &R, AItem->Parent()->CachedBkBrush());
  RECT inner = R;
  InflateRect(&inner, -1, -1);
  DrawItemBackground(AItem, DC, ADroppedDown || APressed || AHot || AItem->RarelyUsed, ABrush, inner);
}

void TdxBarItemControlFlatPainter::DrawSeparator(TCustomdxBarControl* ABar, HDC DC, bool AHorizontal, HBRUSH ABrush,
                                                 const RECT& R) const {
  // The background is drawn over the whole of R first and the line afterwards. With a margin of 2
  // and R.top at 10, a horizontal line covers row 12 only.
  const int32_t margin = GetSeparatorMargin(ABar);
  ABar->DrawBackground(DC, R, true, clNone, ABrush);
  RECT line = R;
  if (AHorizontal) {
    line.top += margin;
    line.bottom = line.top + 1;
  } else {
    line.left += margin;
    line.right = line.left + 1;
  }
  // The line is always one pixel thick, so this tests its length: if R has no extent in that
  // direction, no line is drawn.
  if (line.right > line.left && line.bottom > line.top) FillRect(DC, &line, FlatSysBrush(COLOR_BTNSHADOW));
}

void TdxBarItemControlFlatPainter::DrawMarkBackground(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush,
                                                      const RECT& R) const {
  RECT inner = R;
  InflateRect(&inner, -1, -1);
  // State 2 is dropped down and state 1 is hot; anything else is at rest. At rest the outer pixel
  // ring is drawn in ABrush, which removes the frame that the other two states leave there.
  switch (ABar->MarkState()) {
    case 2: {
      // The mark's quick bar hangs from it: the edge they share stays open.
      TdxBarQuickControl* quick = ActiveQuickControl();
      // A quick bar that belongs to another tool bar must not open an edge of this mark, so null
      // is passed for it and the frame closes.
      DrawJoinedFrame(ABar, DC, quick && quick->OwnerToolbar() == ABar ? quick : nullptr, true, R);
      FillRect(DC, &inner, GetBarContentBrush(ABar->BarManager()));
      break;
    }
    case 1:
      DrawSelectionFrame(DC, R);
      FillRect(DC, &inner, GetHighlightBrush(ABar));
      break;
    default:
      FrameRect(DC, &R, ABrush);
      ABar->DrawBackground(DC, inner, true, clNone, ABrush);
      break;
  }
}

void TdxBarItemControlFlatPainter::DrawMarkContents(TCustomdxBarControl* ABar, HDC DC, const RECT& R) const {
  const int32_t color = GetMarkArrowColor(ABar);
  const bool vertical = IsVerticalToolbar(ABar);
  const bool low = IsLowHeight(ABar, R);
  // Polygon draws its outline with the pen and its inside with the brush, so both are made from
  // the same colour index to give a solid triangle.
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(color));
  HGDIOBJ oldPen = SelectObject(DC, pen), oldBrush = SelectObject(DC, FlatSysBrush(color));
  if (vertical) {
    // On a vertical bar the triangle points left: it is five pixels high and its tip lies two
    // pixels to the left of its base.
    const int32_t x = R.left + 5, y = R.top + 3;
    const POINT pts[3] = {{x, y}, {x, y + 4}, {x - 2, y + 2}};
    Polygon(DC, pts, 3);
  } else {
    // Here the triangle points down. With R.left at 100 and R.bottom at 22 the corners are (103,
    // 15), (107, 15) and (105, 17); on a low bar it sits one pixel lower.
    const int32_t x = R.left + 3, y = R.bottom - 7 + (low ? 1 : 0);
    const POINT pts[3] = {{x, y}, {x + 4, y}, {x + 2, y + 2}};
    Polygon(DC, pts, 3);
  }
  // Both old objects go back into the DC before the pen is deleted, because GDI does not delete an
  // object that is still selected. The brush is a system one and is left alone.
  SelectObject(DC, oldBrush);
  SelectObject(DC, oldPen);
  DeleteObject(pen);
  if (!ABar->Truncated) return;
  // Two chevrons, each two pixels thick, pointing along the bar: more buttons than fit.
  const COLORREF text = GetSysColor(COLOR_BTNTEXT);
  auto chevron = [&](int32_t APosition) {
    const int32_t t = low ? 3 : 4;
    // The second pass repeats the two strokes one pixel further along the bar, which gives the
    // thickness. A chevron turns at its middle point: (x + 2, y + 2) is the tip, pointing down on
    // a vertical bar and right on a horizontal one.
    for (int32_t k = 0; k < 2; ++k) {
      if (vertical) {
        const int32_t x = ABar->ClientWidth() - 8, y = APosition + k;
        FlatLine(DC, x, y, x + 2, y + 2, text);
        FlatLine(DC, x + 2, y + 2, x + 5, y - 1, text);
      } else {
        const int32_t x = APosition + k, y = R.top + t;
        FlatLine(DC, x, y, x + 2, y + 2, text);
        FlatLine(DC, x + 2, y + 2, x - 1, y + 5, text);
      }
    }
  };
  if (vertical) {
    // The two chevrons sit four pixels apart, measured from the bottom end of the mark on a
    // vertical bar and from its left edge on a horizontal one.
    chevron(R.bottom - 9);
    chevron(R.bottom - 5);
  } else {
    chevron(R.left + 2);
    chevron(R.left + 6);
  }
}

void TdxBarItemControlFlatPainter::DrawDockedBorder(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush,
                                                    const RECT& R) const {
  HBRUSH face = FlatSysBrush(COLOR_BTNFACE);
  RECT r = R;
  FrameRect(DC, &r, face);
  // From here r is the second ring. Only its four corner pixels are painted; the rest of that ring
  // keeps whatever it had.
  InflateRect(&r, -1, -1);
  // Rounded corners: the corner pixels of the second ring take the dock's face colour too.
  FillPixel(DC, r.left, r.top, face);
  FillPixel(DC, r.right - 1, r.top, face);
  FillPixel(DC, r.left, r.bottom - 1, face);
  FillPixel(DC, r.right - 1, r.bottom - 1, face);
  InflateRect(&r, -1, -1);
  TdxBar* bar = ABar->Bar();
  // The border is complete at this point. Controls without a TdxBar and bars that cannot be docked
  // get no grip.
  if (!bar || !bar->IsDockable()) return;
  HBRUSH shadow = FlatSysBrush(COLOR_BTNSHADOW);
  const int32_t indent = GetDragGripIndent(), finger = GetGripFingerWidth();
  if (IsVerticalToolbar(ABar)) {
    const int32_t top = r.top + indent;
    // The grip keeps three pixels clear at both ends. With r.left at 2 it starts at column 5:
    // columns 5, 7 and 9 are shadow, 6 and 8 take ABrush. Painting the gaps as well means nothing
    // of an older grip shows through.
    for (int32_t x = r.left + 3; x < r.right - 3; ++x) {
      const RECT column{x, top, x + 1, top + finger};
      FillRect(DC, &column, (x - r.left - 3) % 2 == 0 ? shadow : ABrush);
    }
  } else {
    const int32_t left = r.left + indent;
    for (int32_t y = r.top + 3; y < r.bottom - 3; ++y) {
      const RECT row{left, y, left + finger, y + 1};
      FillRect(DC, &row, (y - r.top - 3) % 2 == 0 ? shadow : ABrush);
    }
  }
}

void TdxBarItemControlFlatPainter::DrawFloatingFrame(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush,
                                                     int32_t ABorderWidth, const RECT& R) const {
  RECT r = R;
  FrameRect(DC, &r, ABar->BarManager()->FlatBrush(0));
  InflateRect(&r, -1, -1);
  FrameRect(DC, &r, FlatSysBrush(COLOR_BTNHIGHLIGHT));
  // The first two rings are already drawn, so the loop starts at 2: a border width of 4 adds two
  // rings in ABrush. A width below 2 still gets the frame line and the highlight line.
  for (int32_t i = 2; i < ABorderWidth; ++i) {
    InflateRect(&r, -1, -1);
    FrameRect(DC, &r, ABrush);
  }
}

void TdxBarItemControlFlatPainter::GetCaptionButtonsLeft(TCustomdxBarControl* ABar, int32_t& X, RECT& R) const {
  X += 2;
  const POINT offset = ABar->GetClientOffset();
  // The mark's rectangle is in client coordinates, so the offset is added to match the caption's.
  // The minimum only ever pulls the right edge in, so a mark further right does not widen the
  // caption.
  R.right = std::min<int32_t>(R.right, GetMarkRect(ABar).left + offset.x);
}

void TdxBarItemControlFlatPainter::DrawCloseButton(TCustomdxBarControl* ABar, HDC DC, const RECT& R) const {
  const int32_t state = ABar->CloseButtonState();
  DrawCaptionButtonBackground(ABar, DC, state, R);
  RECT r = R;
  InflateRect(&r, -3, -4);
  int32_t w = r.right - r.left;
  // The width is made even so that the two strokes, each two pixels wide, mirror each other. A
  // button 14 wide leaves w = 8 and h = 7: row 0 sets pixels 0, 1, 6 and 7, both strokes meet on
  // pixels 3 and 4 in row 3, and row 6 is like row 0. The cross takes its height from the width
  // alone.
  if (w % 2 != 0) --w;
  const int32_t h = w - 1;
  if (h <= 0) return;
  // This brush belongs to the method and is deleted after the loop. The return for a button too
  // small for a cross comes before it is created, so nothing leaks there.
  HBRUSH brush = CreateSolidBrush(ColorToRGB(GetCaptionButtonColor(ABar, state)));
  for (int32_t k = 0; k < h; ++k) {
    FillPixel(DC, r.left + k, r.top + k, brush);
    FillPixel(DC, r.left + k + 1, r.top + k, brush);
    FillPixel(DC, r.left + w - 1 - k, r.top + k, brush);
    FillPixel(DC, r.left + w - 2 - k, r.top + k, brush);
  }
  DeleteObject(brush);
}

void TdxBarItemControlFlatPainter::DrawCaptionMenuButton(TCustomdxBarControl* ABar, HDC DC, const RECT& R) const {
  // This fills the one-pixel column that GetMarkArea leaves between this button and the close
  // button; without a close button there is no such gap.
  if (ABar->HasCloseButton()) FillRectWithColor(DC, RECT{R.right, R.top, R.right + 1, R.bottom}, GetCaptionColor(ABar, true));
  if (ABar->MarkState() == 2)
    DrawDroppedFrame(ABar, DC, true, R);
  else
    DrawCaptionButtonBackground(ABar, DC, ABar->MarkState(), R);
  DrawTriangle(ABar, DC, R);
}

void TdxBarItemControlFlatPainter::DrawMDIButton(TCustomdxBarControl* ABar, int32_t AKind, const RECT& R, HDC DC,
                                                 bool ADown, bool AHot) const {
  RECT inner = R;
  InflateRect(&inner, -1, -1);
  // The glyph bitmap is one pixel larger than the inside in both directions, so a size of 1 means
  // the inside is empty and there is nothing to draw.
  const int32_t w = inner.right - inner.left + 1, h = inner.bottom - inner.top + 1;
  if (w <= 1 || h <= 1) return;
  // A brush that stays null means the button is neither down nor hot, and the bar's own background
  // is drawn instead. The combined state has to be tested before the two single ones.
  HBRUSH brush = nullptr;
  if (ADown && AHot)
    brush = GetFaceBrush(ABar);
  else if (ADown)
    brush = GetCheckedBrush(ABar);
  else if (AHot)
    brush = GetHighlightBrush(ABar);
  if (brush)
    FillRect(DC, &inner, brush);
  else
    ABar->DrawBackground(DC, inner, true, clNone, ABar->CachedBkBrush());
  TBitmap glyph;
  glyph.SetSize(w, h);
  RECT all{0, 0, w, h};
  static const UINT kKinds[] = {DFCS_CAPTIONMIN, DFCS_CAPTIONRESTORE, DFCS_CAPTIONCLOSE};
  // Kinds 0, 1 and 2 stand for minimize, restore and close; a value outside that range is clamped
  // to the nearest of them instead of reading past the array.
  DrawFrameControl(glyph.Canvas()->Handle(), &all, DFC_CAPTION, kKinds[std::clamp(AKind, 0, 2)] | DFCS_FLAT);
  TdxBarGlyphParams p;
  p.PaintRect = inner;
  // The inside has been painted by now, and the glyph is drawn on top of it. The bitmap is a local
  // object, so the parameters may refer to it only until this method returns.
  p.KeepBackground = true;
  p.Bitmap = &glyph;
  p.GlyphRect = RECT{inner.left, inner.top, inner.left + w, inner.top + h};
  DrawBarGlyph(DC, p);
  // The frame comes last, so that nothing drawn for the glyph can cover its lines.
  if (AHot || ADown) DrawSelectionFrame(DC, R);
}

void TdxBarItemControlFlatPainter::DrawItemCaption(TdxBarItemControl* AItem, HDC DC, RECT& R, bool AHot,
                                                   bool AGlyphColumn, bool ADown) const {
  TCustomdxBarControl* bar = AItem->Parent();
  HBRUSH barBrush = bar->CachedBkBrush();
  HBRUSH column = bar->BarManager()->FlatBrush(1);
  HBRUSH hot = GetHighlightBrush(bar);
  // A hot line gets its brush; so does a rarely used one unless the style shades those lines itself (then
  // the menu's background shows, darker there).
  const bool fill = AHot || (AItem->RarelyUsed && !PaintsRecentItemShading());
  // For R = {0, 0, 200, 22} the border changes brush at 0 + 22 + 1 = 23. After the inset the cell
  // is {1, 1, 21, 21}, and the two-pixel strip after it also ends at 23, so the column edge runs
  // straight through the line. Text starts at 21 + 2 + 8 = 31.
  const int32_t height = R.bottom - R.top;
  if (AHot) {
    DrawSelectionFrame(DC, R);
  } else {
    bool hadRegion = false;
    HRGN saved = SaveCurrentClipRegion(DC, hadRegion);
    // With the inside clipped out, the two backgrounds below touch only the outermost pixel ring.
    // That removes an old selection frame without repainting the glyph and text area, which is
    // drawn further down.
    ExcludeClipRect(DC, R.left + 1, R.top + 1, R.right - 1, R.bottom - 1);
    DrawItemBackground(AItem, DC, fill, column, RECT{R.left, R.top, R.left + height + 1, R.bottom});
    DrawItemBackground(AItem, DC, fill, barBrush, RECT{R.left + height + 1, R.top, R.right, R.bottom});
    RestoreSavedClipRegion(DC, saved, hadRegion);
  }
  InflateRect(&R, -1, -1);
  const RECT cell{R.left, R.top, R.left + (R.bottom - R.top), R.bottom};
  TdxBarPaintFlags flags;
  flags.Kind = dxBarPaintMenu;
  flags.NoGlyph = !AGlyphColumn;
  flags.Hot = AHot;
  flags.Down = ADown;
  DrawItemGlyph(AItem, cell, nullptr, flags, false);
  DrawItemBackground(AItem, DC, fill, AHot ? hot : column, RECT{cell.right, R.top, cell.right + 2, R.bottom});
  DrawItemBackground(AItem, DC, fill, AHot ? hot : barBrush, RECT{cell.right + 2, R.top, R.right, R.bottom});
  // R is the caller's rectangle: it comes back inset by one pixel and starting where the text
  // does.
  R.left = cell.right + 2 + 8;
  DrawItemText(AItem, DC, AItem->GetCaption(), R, 0, AItem->GetEnabled(), AHot, false, true, !IsWhiteBtnFace());
}

void TdxBarItemControlFlatPainter::DrawSubItem(TdxBarItemControl* AItem, HDC DC, const RECT& R, bool AHot, bool ADown,
                                               int32_t AKind) const {
  DrawSubItemParts(AItem, DC, R, AHot, ADown, AKind, true);
}

// ---- the quick-customize bar ---------------------------------------------------------------------------------------

HBRUSH TdxBarItemControlFlatPainter::GetQuickControlBrush(TCustomdxBarControl*) const {
  return FlatSysBrush(COLOR_WINDOW);
}

void TdxBarItemControlFlatPainter::DrawQuickItemGlyphCell(TdxBarItemControl* AItem, HDC DC, bool AHighlighted,
                                                          int32_t& ARight, RECT& R) const {
  // The cell is a square as wide as the line is high. For R = {0, 0, 120, 20} the cell ends at 20,
  // R comes back as {1, 1, 19, 19} and ARight as 21, one column past the cell. A highlighted item
  // gets no cell frame here.
  const RECT cell{R.left, R.top, R.left + (R.bottom - R.top), R.bottom};
  if (!AHighlighted) FrameItemRect(AItem, DC, true, AItem->Parent()->BarManager()->FlatBrush(1), cell);
  R = cell;
  InflateRect(&R, -1, -1);
  ARight = cell.right + 1;
}

void TdxBarItemControlFlatPainter::DrawQuickItemCheck(TdxBarItemControl* AItem, HDC DC, bool AChecked, const RECT&,
                                                      const RECT& R) const {
  if (!AChecked) return;
  DrawSelectionFrame(DC, R);
  // The highlight goes on for two pixels to the right of R; an unchecked item draws neither this
  // column nor the frame.
  const RECT column{R.right, R.top, R.right + 2, R.bottom};
  FillRect(DC, &column, GetHighlightBrush(AItem->Parent()));
}

// ---- menu frames -------------------------------------------------------------------------------------------------

RECT TdxBarItemControlFlatPainter::MenuJointRect(TCustomdxBarControl* ABar, const RECT& R) {
  // The window the owner rectangle lies in: the tool bar of a sub-item or of a drop-down button.
  TCustomdxBarControl* anchor = ABar->GetAnchorControl();
  // A joint is looked for only when the anchor is alive and is not itself a menu, so a submenu
  // opened from a menu line keeps its frame closed. The anchor is asked for nothing until it is
  // known to be alive.
  const RECT owner = ABar->OwnerRect();
  if (!anchor || !IsBarControlAlive(anchor) || anchor->IsMenuLike() || IsRectEmpty(&owner) || !ABar->HandleAllocated())
    return RECT{};
  RECT window;
  GetWindowRect(ABar->Handle(), &window);
  // Screen positions become offsets from the window's left edge, and one pixel is left at each end
  // so the frame's corners stay. An owner from 100 to 150 over a window starting at 100 gives 1 to
  // 49. R therefore has to be in window coordinates too.
  const LONG left = std::max(owner.left, window.left) + 1 - window.left;
  const LONG right = std::min(owner.right, window.right) - 1 - window.left;
  if (right <= left) return RECT{};
  // The edges must touch exactly. An owner ending where the window starts opens the top row, one
  // starting where the window ends opens the bottom row; with a gap or an overlap there is no
  // joint.
  if (owner.bottom == window.top) return RECT{left, R.top, right, R.top + 1};
  if (owner.top == window.bottom) return RECT{left, R.bottom - 1, right, R.bottom};
  return RECT{};
}

void TdxBarItemControlFlatPainter::DrawMenuFrame(TCustomdxBarControl* ABar, HDC DC, const RECT& R) const {
  // The whole frame is drawn first and the joint painted over it, so these two steps cannot change
  // places.
  FrameRect(DC, &R, ABar->BarManager()->FlatBrush(0));
  // The joint with the tool bar button the menu drops from: that edge stays open in the button's colour.
  const RECT joint = MenuJointRect(ABar, R);
  if (!IsRectEmpty(&joint)) FillRect(DC, &joint, GetBarContentBrush(ABar->BarManager()));
  const RECT strip = ABar->GetDetachStripWindowRect();
  if (IsRectEmpty(&strip)) return;
  // The area inside the frame, down to the end of the strip, is cleared to the window colour
  // before the strip itself is drawn on top. A menu without a detach strip has already returned.
  RECT around{R.left + 1, R.top + 1, R.right - 1, strip.bottom};
  FillRect(DC, &around, GetSysColorBrush(COLOR_WINDOW));
  FillDetachCaption(ABar, DC, strip);
}

void TdxBarItemControlFlatPainter::DrawMenuBorder(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush, const RECT& R) const {
  // This covers the whole of R, including a frame drawn there earlier. The one-pixel column just
  // inside the left edge then gets the glyph column's brush, or brush 1 when the caller passes
  // none.
  FillRect(DC, &R, GetMenuBkBrush(ABar));
  RECT column{R.left + 1, R.top + 1, R.left + 2, R.bottom - 1};
  FillRect(DC, &column, ABrush ? ABrush : ABar->BarManager()->FlatBrush(1));
}

HBRUSH TdxBarItemControlFlatPainter::GetMenuBkBrush(TCustomdxBarControl*) const { return GetSysColorBrush(COLOR_WINDOW); }

void TdxBarItemControlFlatPainter::FillDetachCaption(TCustomdxBarControl* ABar, HDC DC, const RECT& R) const {
  const bool hot = ABar->DetachHot();
  RECT r = R;
  if (hot) {
    DrawSelectionFrame(DC, r);
    InflateRect(&r, -1, -1);
    FillRect(DC, &r, GetHighlightBrush(ABar));
  } else {
    FillRect(DC, &r, ABar->BarManager()->FlatBrush(1));
  }
  // The grip: every other pixel row of a 33-pixel band in the middle, one pixel in from top and bottom.
  const int32_t width = 33, left = (R.left + R.right - width) / 2;
  HBRUSH grip = GetSysColorBrush(hot ? COLOR_BTNTEXT : COLOR_BTNSHADOW);
  for (int32_t y = R.top + 1; y < R.bottom - 1; y += 2) {
    RECT row{left, y, left + width, y + 1};
    FillRect(DC, &row, grip);
  }
}

void TdxBarItemControlFlatPainter::CalcMenuItemHeight(TCustomdxBarControl* AMenu, int32_t& ALineHeight,
                                                      int32_t& AGlyphScaleBase, int32_t& AExpandButtonHeight,
                                                      int32_t& AMenuArrowWidth) const {
  // The line height has to grow first, because the arrow width is worked out from the new value. A
  // height of 19 becomes 20 and gives 20 / 4 * 3 + 1 = 16; the division drops its remainder, so 23
  // gives 16 as well.
  ++ALineHeight;
  AMenuArrowWidth = ALineHeight / 4 * 3 + 1;
  AExpandButtonHeight = ExpandButtonHeightFor(AMenu, AMenu->Canvas()->TextHeight("0") - 1);
  AGlyphScaleBase = 20;
}

int32_t TdxBarItemControlFlatPainter::GetMenuExpandChevronSize(TCustomdxBarControl*, int32_t AButtonHeight) const {
  int32_t size = (AButtonHeight - 4) / 2;
  // From 5 up, odd sizes are rounded down to even: a button 18 high gives 7 and then 6. Smaller
  // sizes are kept, so a height of 10 gives 3.
  if (size >= 5 && size % 2 != 0) --size;
  return size;
}

RECT TdxBarItemControlFlatPainter::GetMenuContentRect(TCustomdxBarControl* AMenu, int32_t* ATopLimit,
                                                      int32_t& ABottomLimit) const {
  return MenuContentRect(AMenu, ATopLimit, ABottomLimit, 1, false);
}

void TdxBarItemControlFlatPainter::AdjustMenuSize(TCustomdxBarControl* AMenu, SIZE& ASize) const {
  AdjustMenuSizeBy(AMenu, ASize, 4, 3);
}

void TdxBarItemControlFlatPainter::DrawMenuItems(TCustomdxBarControl* AMenu, HDC DC, int32_t AVisibleCount) const {
  // The menu's lines are drawn by this call, which returns the rectangle left for the expand
  // button. An empty one means there is no button to draw.
  RECT button = DrawMenuLinesRest(AMenu, DC, AVisibleCount, false, 1);
  if (IsRectEmpty(&button)) return;
  HBRUSH brush = GetMenuBkBrush(AMenu);
  // The button's left column stays in the menu's colour: the button starts where the lines' glyph cells do.
  AMenu->DrawBackground(DC, RECT{button.left, button.top, button.left + 1, button.bottom}, true, clNone, brush);
  ++button.left;
  // In a menu, MarkState describes the expand button. At rest the button is repainted with the
  // menu's brush, which removes the hot frame.
  const bool hot = AMenu->MarkState() == 1;
  if (hot) {
    DrawSelectionFrame(DC, button);
    RECT inner = button;
    InflateRect(&inner, -1, -1);
    FillRect(DC, &inner, GetHighlightBrush(AMenu));
  } else {
    AMenu->DrawBackground(DC, button, true, clNone, brush);
  }
  DrawMenuExpandButton(AMenu, DC, hot, button);
}

void TdxBarItemControlFlatPainter::DrawMenuSeparator(TCustomdxBarControl* AMenu, TdxBarItemControl* ALine, HDC DC,
                                                     const RECT& R, int32_t) const {
  // The separator lies directly above its line, outside R. Its rectangle is also stored in the
  // item, so drawing changes the item.
  const RECT sep{R.left, R.top - AMenu->GetSeparatorSize(), R.right, R.top};
  ALine->SeparatorRect = sep;
  // A rarely used line marked as the boundary is left out of the fill, and its separator takes the
  // menu's background brush to the right of the glyph column.
  const bool rarely = ALine->RarelyUsed, boundary = rarely && ALine->ShadeBoundary;
  const bool fill = rarely && !boundary && !PaintsRecentItemShading();
  // The glyph column runs on through the separator; the line starts a little after it.
  const int32_t column = std::min<int32_t>(sep.left + GetMenuItemIndent(ALine), sep.right);
  DrawItemBackground(ALine, DC, fill, AMenu->BarManager()->FlatBrush(1), RECT{sep.left, sep.top, column, sep.bottom});
  DrawItemBackground(ALine, DC, fill, boundary ? GetMenuBkBrush(AMenu) : AMenu->CachedBkBrush(),
                     RECT{column, sep.top, sep.right, sep.bottom});
  // A separator 5 pixels high that starts at 50 gets its line on row 52. If the indent reaches
  // past the menu's right edge, the test below leaves the line out.
  const int32_t middle = sep.top + (sep.bottom - sep.top) / 2;
  const RECT line{column + AMenu->BarManager()->MenuSeparatorIndent(), middle, R.right + 1, middle + 1};
  if (line.right > line.left) FillRect(DC, &line, GetSeparatorBrush());
}

// ---- edits, combos and the buttons inside items -----------------------------------------------------------------

int32_t TdxBarItemControlFlatPainter::GetEditCaptionWidth(TdxBarItemControl*, int32_t AWidth) const { return AWidth + 11; }

void TdxBarItemControlFlatPainter::DrawEditFrame(TdxBarItemControl* AItem, HDC DC, RECT& R, bool AHot) const {
  TCustomdxBarControl* bar = AItem->Parent();
  // The menu test comes before the enabled test, so a disabled edit shows the shadow frame only on
  // a tool bar. R is then shrunk by one pixel in every case, which keeps the edit's inside the
  // same size whatever its state.
  if (AHot)
    DrawSelectionFrame(DC, R);
  else if (IsMenuBar(bar))
    FrameRect(DC, &R, bar->GetBkBrush());
  else if (AItem->GetEnabled())
    FrameItemRect(AItem, DC, false, bar->CachedBkBrush(), R);
  else
    FrameRect(DC, &R, FlatSysBrush(COLOR_BTNSHADOW));
  InflateRect(&R, -1, -1);
}

void TdxBarItemControlFlatPainter::DrawEditCaption(TdxBarItemControl* AItem, HDC DC, RECT& R, const String& ACaption,
                                                   bool AHot) const {
  TCustomdxBarControl* bar = AItem->Parent();
  const RECT area = dxbarcontrols_detail::TakeEditCaptionArea(*this, AItem, DC, R, ACaption);
  // Only in a menu does the caption light up together with its edit; on a tool bar it keeps the
  // bar's background when hot.
  const bool hot = IsMenuBar(bar) && AHot;
  if (hot) {
    // The selection frame runs on into the edit's own frame.
    RECT frame = area;
    ++frame.right;
    DrawSelectionFrame(DC, frame);
    InflateRect(&frame, -1, -1);
    FillRect(DC, &frame, GetHighlightBrush(bar));
  } else {
    // Styles that shade rarely used lines themselves leave the caption on the menu's own background.
    const bool fill = IsMenuBar(bar) && AItem->RarelyUsed && !PaintsRecentItemShading();
    DrawItemBackground(AItem, DC, fill, bar->CachedBkBrush(), area);
  }
  dxbarcontrols_detail::DrawEditCaptionText(*this, AItem, DC, area, ACaption, hot, !IsWhiteBtnFace());
}

void TdxBarItemControlFlatPainter::DrawComboLine(TCanvas* ACanvas, const RECT& R, const String& AText,
                                                 bool AInEditPart) const {
  // In the edit part the text sits where the inner edit shows it.
  DrawComboText(ACanvas, R, AText, AInEditPart);
}

void TdxBarItemControlFlatPainter::SetEditMargins(HWND AEdit) const {
  RECT r{};
  GetClientRect(AEdit, &r);
  InflateRect(&r, -2, -2);
  // EM_SETRECTNP sets the text rectangle without a redraw, and only multi-line edits act on it.
  // The rectangle is taken from the current client area, so it has to be set again after the edit
  // changes size.
  SendMessage(AEdit, EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
}

void TdxBarItemControlFlatPainter::SelectEditText(HWND AEdit, bool ANotify) const {
  // A multi-line edit does not report a text that was set: the change is reported as typing is.
  if (ANotify)
    SendMessage(AEdit, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(AEdit), EN_CHANGE), reinterpret_cast<LPARAM>(AEdit));
  // The selection comes after the notification. SendMessage returns only when the handler is done,
  // so the range 0 to -1 covers the whole text even if the handler has changed it.
  SendMessage(AEdit, EM_SETSEL, 0, -1);
}

void TdxBarItemControlFlatPainter::GetDropDownButtonColors(TdxBarItemControl* AItem, int32_t AKind, bool AEnabled,
                                                           bool AHot, bool ADroppedDown, HBRUSH& ABrush,
                                                           int32_t& AColorIndex) const {
  // An open list counts as pressed here. The lines below override parts of this result, so they
  // have to follow the call; a disabled item ends up with the shadow colour whatever its other
  // state.
  GetItemColors(AItem, AKind, AEnabled, AHot, ADroppedDown, ABrush, AColorIndex);
  if (AKind == dxBarPaintMenu && !AHot) ABrush = AItem->Parent()->GetBkBrush();
  if (!AItem->GetEnabled()) AColorIndex = COLOR_BTNSHADOW;
}

void TdxBarItemControlFlatPainter::DrawDropDownButton(TdxBarItemControl* AItem, HDC DC, const RECT& R, bool AHot,
                                                      bool ADroppedDown, bool AEnabled) const {
  if (!(AHot && AEnabled)) {
    // A disabled button gets an edge in the bar's own brush, so no border shows; an enabled one at
    // rest gets the highlight colour. The same brush goes on to the drawing of the inside.
    HBRUSH edge = AEnabled ? FlatSysBrush(COLOR_BTNHIGHLIGHT) : AItem->Parent()->CachedBkBrush();
    FrameRect(DC, &R, edge);
    dxbarcontrols_detail::DrawDropDownButtonInside(*this, AItem, DC, R, edge, AHot, ADroppedDown, AEnabled, true);
    return;
  }
  // Hot: the selection frame one pixel out (over the edit's frame), the whole button in the colours' brush.
  RECT outer = R;
  InflateRect(&outer, 1, 1);
  DrawSelectionFrame(DC, outer);
  HBRUSH brush = nullptr;
  int32_t color = COLOR_BTNTEXT;
  GetDropDownButtonColors(AItem, AItem->PaintType(), AEnabled, AHot, ADroppedDown, brush, color);
  FillRect(DC, &R, brush);
  dxbarcontrols_detail::DrawDropDownArrow(DC, R, color, true, false, false);
}

void TdxBarItemControlFlatPainter::DrawDropDownListFrame(HDC DC, const RECT& R) const {
  FrameRect(DC, &R, FlatSysBrush(COLOR_BTNSHADOW));
  RECT r = R;
  InflateRect(&r, -1, -1);
  // The second ring in the window colour keeps a blank pixel between the frame and the list.
  FrameRect(DC, &r, FlatSysBrush(COLOR_WINDOW));
}

void TdxBarItemControlFlatPainter::DrawDropDownNonClient(HWND AWindow, bool ASizeable, int32_t ACorner, RECT& AGripRect,
                                                         RECT& ACloseRect, bool AHot, bool APressed) const {
  PaintDropDownNonClient(AWindow, ASizeable, true, ACorner, AGripRect, ACloseRect, AHot, APressed);
}

void TdxBarItemControlFlatPainter::DrawTextButton(TdxBarItemControl*, HDC DC, bool, const String& ACaption,
                                                  const RECT& R) const {
  RECT r = R;
  FrameRect(DC, &r, FlatSysBrush(COLOR_BTNSHADOW));
  // Two rings are drawn, shadow outside and button face inside, so the caption gets a rectangle
  // two pixels smaller on each side.
  InflateRect(&r, -1, -1);
  FrameRect(DC, &r, FlatSysBrush(COLOR_BTNFACE));
  InflateRect(&r, -1, -1);
  DrawCaptionText(DC, r, true, ACaption, 0);
}

void TdxBarItemControlFlatPainter::DrawSpinButton(TdxBarItemControl* AItem, HDC DC, bool, int32_t APressedHalf,
                                                  int32_t AHalf, bool AHot, int32_t ASplitOffset, int32_t AArrowSize,
                                                  const RECT& R) const {
  DrawSpinHalf(AItem, DC, APressedHalf, AHalf, AHot, ASplitOffset, AArrowSize, R, true);
}

void TdxBarItemControlFlatPainter::DrawListLine(TdxBarItemControl* AItem, HDC DC, const RECT& R, bool AArrowRight,
                                                bool ASelected) const {
  // The lowest pixel row keeps the bar's background and separates this line from the next. The
  // frame, the fill and the text all use the rectangle without that row.
  const RECT bottom{R.left, R.bottom - 1, R.right, R.bottom};
  FillRect(DC, &bottom, AItem->Parent()->CachedBkBrush());
  const RECT r{R.left, R.top, R.right, R.bottom - 1};
  if (ASelected) {
    DrawSelectionFrame(DC, r);
    RECT inner = r;
    InflateRect(&inner, -1, -1);
    FillRect(DC, &inner, GetHighlightBrush(AItem->Parent()));
  } else {
    FillRect(DC, &r, GetShadowBrush());
  }
  DrawListLineText(AItem, DC, r, AArrowRight, ASelected, true);
}

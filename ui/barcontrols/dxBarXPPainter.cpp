// The XP bar style: the platform's theme parts for buttons, separators, grips, the mark, caption and MDI
// buttons, edits and combo buttons; the Standard or Flat drawing where no part fits.

#include <algorithm>

#include "forms/Graphics.h"
#include "ui/barcontrols/dxBarItemControls.h"
#include "ui/barcontrols/dxBarPainters.h"
#include "ui/barcontrols/detail/dxBarPainterDraw.h"
#include "ui/bars/dxBarCommon.h"
#include "ui/base/dxOffice11.h"
#include "rtl/Math.h"
#include "ui/base/dxThemeManager.h"

namespace {

// ToolBar states, in the order of precedence the style asks them.
constexpr int kXPNormal = 1, kXPHot = 2, kXPPressed = 3, kXPDisabled = 4, kXPChecked = 5;

// Without a theme handle nothing is drawn, so whatever the caller painted beneath stays visible.
// That is why the drawing methods lay down a background before they call this. Empty or inverted
// rectangles are skipped, which lets callers pass a part whose measured size came out as zero.
void XPDraw(TdxThemedObjectType AType, HDC DC, int APart, int AState, const RECT& R) {
  if (R.right <= R.left || R.bottom <= R.top) return;
  if (HTHEME theme = OpenTheme(AType)) DrawThemeBackground(theme, DC, APart, AState, &R, nullptr);
}

// A part's true size (the theme measures without a DC); zero without a theme.
SIZE XPPartSize(TdxThemedObjectType AType, int APart, int AState, THEMESIZE ASize = TS_TRUE) {
  SIZE size{0, 0};
  HTHEME theme = OpenTheme(AType);
  if (!theme) return size;
  GetThemePartSize(theme, nullptr, APart, AState, nullptr, ASize, &size);
  return size;
}

// The margins of a part's content inside a 100 x 100 background (left, top, right, bottom).
RECT XPContentMargins(TdxThemedObjectType AType, int APart, int AState) {
  HTHEME theme = OpenTheme(AType);
  if (!theme) return RECT{0, 0, 0, 0};
  const RECT all{0, 0, 100, 100};
  // The content starts equal to the whole background, so the margins come out as zero unless the
  // theme writes a smaller rectangle. A content of 3, 2, 97, 98 gives margins of 3, 2, 3, 2.
  RECT content = all;
  GetThemeBackgroundContentRect(theme, nullptr, APart, AState, &all, &content);
  return RECT{content.left, content.top, 100 - content.right, 100 - content.bottom};
}

// True for an entry of the main menu bar that opens a submenu. A null item, an item without a
// parent and a control without a bar all give false.
bool XPIsMainMenuSubItem(TdxBarItemControl* AItem) {
  TCustomdxBarControl* bar = AItem ? AItem->Parent() : nullptr;
  return bar && bar->Bar() && bar->Bar()->IsMainMenu() && dynamic_cast<TdxBarSubItemControl*>(AItem);
}

// Fills the bitmap (when empty or of another size) through AFill, then copies the requested part.
template <class F>
void XPCachedPicture(TBitmap* ACache, int32_t AWidth, int32_t AHeight, HDC DC, const RECT& R, const RECT& AOrigin, F AFill) {
  // Just emptiness and size are checked. When something else that AFill draws changes while the
  // size stays the same, the old picture is copied until the bitmap has been emptied.
  if (ACache->Empty() || ACache->Width() != AWidth || ACache->Height() != AHeight) {
    ACache->SetSize(AWidth, AHeight);
    AFill(ACache->Canvas()->Handle(), RECT{0, 0, AWidth, AHeight});
  }
  // AOrigin gives the source position through its left and top; the extent copied comes from R.
  BitBlt(DC, R.left, R.top, R.right - R.left, R.bottom - R.top, ACache->Canvas()->Handle(), AOrigin.left, AOrigin.top,
         SRCCOPY);
}

}  // namespace

// One shared instance, built on the first call and not to be freed by callers. It holds no state
// for a bar: the cached backgrounds belong to the dock and bar controls passed in.
const TdxBarItemControlXPPainter* TdxBarItemControlXPPainter::Instance() {
  static const TdxBarItemControlXPPainter painter;
  return &painter;
}

// ---- answers --------------------------------------------------------------------------------------------------------

TColor TdxBarItemControlXPPainter::GetFadedGlyphColor(TCustomdxBarControl*) const {
  return MixColorsPercent(GetThemedToolbarColor(), clBtnShadow, 70);
}

// DrawGlyphFrame asks this too: the entries that keep their content in place when pressed are the
// ones that get a plain highlight instead of a theme button.
bool TdxBarItemControlXPPainter::SuppressesPressedOffset(TdxBarItemControl* AItem) const {
  return XPIsMainMenuSubItem(AItem);
}

void TdxBarItemControlXPPainter::GetCaptionButtonsLeft(TCustomdxBarControl* ABar, int32_t& X, RECT& R) const {
  TdxBarItemControlFlatPainter::Instance()->GetCaptionButtonsLeft(ABar, X, R);
}

// Zero without a theme, which makes the grip rectangle in DrawDockedBorder empty, so no grip is
// drawn.
int32_t TdxBarItemControlXPPainter::GetGripFingerWidth() const { return XPPartSize(totRebar, RP_GRIPPER, 1).cx; }

int32_t TdxBarItemControlXPPainter::GetButtonArrowWidth(TdxBarManager* ABarManager) const {
  // The qualified call takes the base class's width; an unqualified one would come back to this
  // override and recurse without end.
  return TdxBarItemControlPainter::GetButtonArrowWidth(ABarManager) + 3;
}

int32_t TdxBarItemControlXPPainter::GetLargeButtonArrowWidth(TdxBarManager* ABarManager) const {
  return TdxBarItemControlPainter::GetLargeButtonArrowWidth(ABarManager) + 3;
}

bool TdxBarItemControlXPPainter::IsFloatingToolbarFramed(TCustomdxBarControl* ABar) const {
  return ABar && ABar->DockingStyle() == dsNone;
}

HBRUSH TdxBarItemControlXPPainter::GetBkBrush(TCustomdxBarControl* ABar) const {
  // A null bar or a manager without a themed brush falls back to the button face. That fallback is
  // a system brush, which must not be deleted.
  HBRUSH themed = ABar ? ABar->BarManager()->ThemedToolbarBrush() : nullptr;
  return themed ? themed : GetSysColorBrush(COLOR_BTNFACE);
}

HBRUSH TdxBarItemControlXPPainter::GetHighlightBrush(TCustomdxBarControl*) const {
  return GetSysColorBrush(COLOR_HIGHLIGHT);
}

int32_t TdxBarItemControlXPPainter::GetDropDownButtonWidth(TCustomdxBarControl*, HDC, int32_t) const {
  return XPPartSize(totComboBox, CP_DROPDOWNBUTTON, 1).cx;
}

int32_t TdxBarItemControlXPPainter::GetEditHeightExtra() const {
  const RECT m = XPContentMargins(totEdit, EP_EDITTEXT, 1);
  return m.left + m.right + 5;
}

int32_t TdxBarItemControlXPPainter::GetSeparatorMargin(TCustomdxBarControl* ABar) const {
  // Half of what is left after a one-pixel line: a part 8 wide gives 7 / 2 = 3. Without a theme
  // the size is 0, and -1 / 2 truncates to 0, so the margin does not turn negative.
  return (GetToolbarSeparatorSize(ABar, true) - 1) / 2;
}

int32_t TdxBarItemControlXPPainter::GetToolbarSeparatorSize(TCustomdxBarControl*, bool) const {
  return XPPartSize(totToolBar, TP_SEPARATOR, 1).cx;
}

SIZE TdxBarItemControlXPPainter::GetCaptionButtonSize() const { return XPPartSize(totWindow, WP_SMALLCLOSEBUTTON, 1); }

RECT TdxBarItemControlXPPainter::GetMarkArea(TCustomdxBarControl* ABar) const {
  return TdxBarItemControlFlatPainter::Instance()->GetMarkArea(ABar);
}

SIZE TdxBarItemControlXPPainter::GetSizeGripSize(TdxBarManager*) const {
  return XPPartSize(totStatus, SP_GRIPPER, 0, TS_MIN);
}

int32_t TdxBarItemControlXPPainter::GetButtonExtraHeight() const {
  // Adds the room the theme keeps above and below the content, so margins of 3 and 3 make a button
  // 6 pixels higher. The split button part is measured for plain buttons as well.
  const RECT m = XPContentMargins(totToolBar, TP_SPLITBUTTON, 1);
  return m.top + m.bottom;
}

int32_t TdxBarItemControlXPPainter::GetMenuSeparatorSize() const {
  // A separator in a menu is a horizontal line, so its size is the height of the vertical
  // separator part, the same part that DrawMenuSeparator draws.
  return XPPartSize(totToolBar, TP_SEPARATORVERT, 1).cy;
}

HBRUSH TdxBarItemControlXPPainter::GetMenuBkBrush(TCustomdxBarControl*) const { return GetSysColorBrush(COLOR_MENU); }

// ---- drawing ----------------------------------------------------------------------------------------------------------

void TdxBarItemControlXPPainter::DrawGlyphFrame(TdxBarItemControl* AItem, HDC DC, HBRUSH ABrush, bool,
                                                const RECT& ACell, const TdxBarPaintFlags& AFlags) const {
  const bool menu = AFlags.Kind == dxBarPaintMenu;
  // Menu entries without a glyph get a plain fill and no theme button. For a hot entry the brush
  // is expected to be the highlight that GetButtonFaceBrush picks under matching conditions, so
  // the two tests have to change together. A checked entry goes on to the theme part, since its
  // state must show.
  if (menu && AFlags.NoGlyph && (AFlags.Hot || AItem->RarelyUsed) && !AFlags.Down) {
    FillRect(DC, &ACell, ABrush);
    return;
  }
  DrawItemBackground(AItem, DC, false, ABrush, ACell);
  // Covers just the active looks. A main menu entry at rest goes on to the theme button in its
  // normal state.
  if (!menu && SuppressesPressedOffset(AItem) && (AFlags.Pressed || AFlags.Hot || AFlags.Down)) {
    // The menu bar's own highlight.
    FillRect(DC, &ACell, GetSysColorBrush(COLOR_HIGHLIGHT));
    return;
  }
  int state = kXPNormal;
  // The order decides between states that hold at once: disabled wins over pressed, pressed over
  // down, down over hot. A checked button under the mouse is therefore drawn with state 5, not 2.
  if (!AItem->GetEnabled())
    state = kXPDisabled;
  else if (AFlags.Pressed)
    state = kXPPressed;
  else if (AFlags.Down)
    state = kXPChecked;
  else if (AFlags.Hot)
    state = kXPHot;
  // For a split button this paints the main part alone; DrawButtonArrowPart adds the arrow part
  // with its own state.
  XPDraw(totToolBar, DC, AFlags.Split ? TP_SPLITBUTTON : TP_BUTTON, state, ACell);
}

void TdxBarItemControlXPPainter::DrawGlyph(TdxBarItemControl* AItem, HDC DC, HBRUSH ABrush, bool AGlyphFits,
                                           const RECT& ACell, const RECT& AGlyphRect, TBitmap* AGlyph,
                                           TCustomImageList* AImages, int32_t AImageIndex,
                                           const TdxBarPaintFlags& AFlags) const {
  // The theme part under the glyph stays.
  dxbarcontrols_detail::DrawGlyphOverCell(*this, AItem, DC, ABrush, AGlyphFits, ACell, AGlyphRect, AGlyph, AImages,
                                          AImageIndex, AFlags, true);
}

void TdxBarItemControlXPPainter::DrawCheckTick(TdxBarItemControl* AItem, HDC DC, int32_t AScale, int32_t ATop,
                                               int32_t ALeft) const {
  TdxBarItemControlFlatPainter::Instance()->DrawCheckTick(AItem, DC, AScale, ATop, ALeft);
}

HBRUSH TdxBarItemControlXPPainter::GetButtonFaceBrush(TdxBarItemControl* AItem, const TdxBarPaintFlags& AFlags) const {
  // This brush ends up in DrawGlyphFrame, which fills the whole cell with it for such entries.
  // Other cases get the bar's cached background, so that transparent spots of a theme part blend
  // with the bar.
  if (AFlags.Kind == dxBarPaintMenu && AFlags.NoGlyph && AFlags.Hot && !AFlags.Down)
    return GetHighlightBrush(AItem->Parent());
  return AItem->Parent()->CachedBkBrush();
}

void TdxBarItemControlXPPainter::DrawButtonArrowPart(TdxBarItemControl* AItem, HDC DC, const RECT& R, HBRUSH ABrush,
                                                     int32_t, bool AHot, bool APressed, bool ADroppedDown,
                                                     bool ADropDownEnabled, bool, int32_t AKind) const {
  DrawItemBackground(AItem, DC, AItem->RarelyUsed, ABrush, R);
  // The arrow can be disabled on its own: an enabled item whose drop-down is not available still
  // shows a disabled arrow part. An open drop-down looks pressed even after the mouse button is
  // released.
  const bool enabled = AItem->GetEnabled() && ADropDownEnabled;
  int state = kXPNormal;
  if (!enabled)
    state = kXPDisabled;
  else if (ADroppedDown || APressed)
    state = kXPPressed;
  else if (AHot)
    state = kXPHot;
  // The plain button part used in menus has no arrow, so one is drawn over it. The split drop-down
  // part used on bars brings its arrow with it.
  if (AKind == dxBarPaintMenu) {
    XPDraw(totToolBar, DC, TP_BUTTON, state, R);
    DrawArrowOfSize(DC, R, true, true, ADroppedDown, enabled, AItem->Parent()->Indent());
  } else {
    XPDraw(totToolBar, DC, TP_SPLITBUTTONDROPDOWN, state, R);
  }
}

void TdxBarItemControlXPPainter::OffsetPressedContent(TdxBarItemControl* AItem, bool APressed, RECT& R) const {
  // Content also shifts while the button is merely down, whereas OffsetPressedText shifts for a
  // press alone. A checked button at rest thus has its content moved by one pixel but not the text
  // placed by the other method.
  if (APressed || dxbarcontrols_detail::IsButtonDown(AItem)) OffsetRect(&R, 1, 1);
}

void TdxBarItemControlXPPainter::OffsetPressedText(TdxBarItemControl*, bool APressed, RECT& R) const {
  if (APressed) OffsetRect(&R, 1, 1);
}

void TdxBarItemControlXPPainter::DrawDropDownButton(TdxBarItemControl*, HDC DC, const RECT& R, bool AHot,
                                                    bool ADroppedDown, bool AEnabled) const {
  // The toolbar state numbers serve here too, because the theme numbers the combo button's normal,
  // hot, pressed and disabled states 1 to 4 in the same way. The close, MDI and spin buttons rely
  // on the same match.
  int state = kXPNormal;
  if (!AEnabled)
    state = kXPDisabled;
  else if (ADroppedDown)
    state = kXPPressed;
  else if (AHot)
    state = kXPHot;
  XPDraw(totComboBox, DC, CP_DROPDOWNBUTTON, state, R);
}

void TdxBarItemControlXPPainter::DrawSeparator(TCustomdxBarControl* ABar, HDC DC, bool AHorizontal, HBRUSH ABrush,
                                               const RECT& R) const {
  ABar->DrawBackground(DC, R, true, clNone, ABrush);
  // A separator running across a vertical bar is a horizontal line: the vertical separator part.
  XPDraw(totToolBar, DC, AHorizontal ? TP_SEPARATORVERT : TP_SEPARATOR, 1, R);
}

void TdxBarItemControlXPPainter::DrawMarkBackground(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush,
                                                    const RECT& R) const {
  ABar->DrawBackground(DC, R, true, clNone, ABrush);
  RECT r = R;
  const bool menuBar = ABar->Bar() && ABar->Bar()->IsMainMenu();
  // On bars other than the main menu the button is inset by 2 pixels at both sides across the bar.
  // On a horizontal bar a mark of 0, 0, 12, 26 is drawn at 0, 2, 12, 24; on the main menu it keeps
  // its full area.
  if (!menuBar) {
    if (IsVerticalToolbar(ABar))
      InflateRect(&r, -2, 0);
    else
      InflateRect(&r, 0, -2);
  }
  static const int kStates[] = {kXPNormal, kXPHot, kXPPressed};
  // The mark state indexes the table directly; values above 2 are drawn as pressed.
  XPDraw(totToolBar, DC, TP_BUTTON, kStates[std::min<int>(ABar->MarkState(), 2)], r);
}

void TdxBarItemControlXPPainter::DrawMarkContents(TCustomdxBarControl* ABar, HDC DC, const RECT& R) const {
  TdxBarItemControlFlatPainter::Instance()->DrawMarkContents(ABar, DC, R);
}

void TdxBarItemControlXPPainter::DrawSizeGripGlyph(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush,
                                                   const RECT& R) const {
  ABar->DrawBackground(DC, R, false, clNone, ABrush);
  XPDraw(totStatus, DC, SP_GRIPPER, 0, R);
}

void TdxBarItemControlXPPainter::DrawDockedBorder(TCustomdxBarControl* ABar, HDC DC, HBRUSH, const RECT& R) const {
  TdxBar* bar = ABar->Bar();
  // Bars that cannot be docked elsewhere get no grip, and nothing else is drawn here, so for them
  // the method has no effect.
  if (!bar || !bar->IsDockable()) return;
  RECT r = R;
  InflateRect(&r, -2, -2);
  const bool vertical = IsVerticalToolbar(ABar);
  const int32_t indent = GetDragGripIndent(), w = GetGripFingerWidth();
  // The grip lies along the leading edge, inside the 2-pixel inset. With R at 0, 0, 200, 26, an
  // indent of 1 and a grip width of 5, a horizontal bar gets 3, 2, 8, 24. A vertical bar applies
  // the indent and width downwards from the top.
  const RECT grip = vertical ? RECT{r.left, r.top + indent, r.right, r.top + indent + w}
                             : RECT{r.left + indent, r.top, r.left + indent + w, r.bottom};
  XPDraw(totRebar, DC, vertical ? RP_GRIPPERVERT : RP_GRIPPER, 1, grip);
}

void TdxBarItemControlXPPainter::DrawFloatingFrame(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush,
                                                   int32_t ABorderWidth, const RECT& R) const {
  TdxBarItemControlFlatPainter::Instance()->DrawFloatingFrame(ABar, DC, ABrush, ABorderWidth, R);
}

void TdxBarItemControlXPPainter::DrawCloseButton(TCustomdxBarControl* ABar, HDC DC, const RECT& R) const {
  static const int kStates[] = {kXPNormal, kXPHot, kXPPressed};
  XPDraw(totWindow, DC, WP_SMALLCLOSEBUTTON, kStates[std::clamp<int>(ABar->CloseButtonState(), 0, 2)], R);
}

void TdxBarItemControlXPPainter::DrawMDIButton(TCustomdxBarControl* ABar, int32_t AKind, const RECT& R, HDC DC,
                                               bool ADown, bool AHot) const {
  ABar->DrawBackground(DC, R, true, clNone, ABar->CachedBkBrush());
  // AKind picks minimize, restore or close in this order, and values outside 0 to 2 are clamped to
  // the nearest. The state below is pressed only while the button is held and the mouse is over
  // it, so dragging off shows it released.
  static const int kParts[] = {WP_MDIMINBUTTON, WP_MDIRESTOREBUTTON, WP_MDICLOSEBUTTON};
  int state = kXPNormal;
  if (!ABar->Enabled())
    state = kXPDisabled;
  else if (ADown && AHot)
    state = kXPPressed;
  else if (AHot)
    state = kXPHot;
  XPDraw(totWindow, DC, kParts[std::clamp<int32_t>(AKind, 0, 2)], state, R);
}

void TdxBarItemControlXPPainter::FillFrameRect(TCustomdxBarControl* ABar, HDC DC, HBRUSH, const RECT& R) const {
  // The brush passed in is ignored: the frame follows the system caption colours and changes with
  // the activation of the form.
  const bool active = ABar->BarManager()->FormActive();
  FillRect(DC, &R, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
}

void TdxBarItemControlXPPainter::DrawDockBackground(TdxDockControl* ADock, HDC DC, TColor AColor, TBitmap* ABitmap,
                                                    const RECT& R, const RECT& AOrigin) const {
  TBitmap* cache = ADock ? ADock->BackgroundCache() : nullptr;
  const int32_t w = ADock ? ADock->ClientWidth() : 0, h = ADock ? ADock->ClientHeight() : 0;
  // The cache needs a dock with a real client area. Otherwise the base class paints directly,
  // through a qualified call that does not come back here.
  if (!cache || w <= 0 || h <= 0) {
    TdxBarItemControlPainter::DrawDockBackground(ADock, DC, AColor, ABitmap, R, AOrigin);
    return;
  }
  // The cached picture covers the whole client area, row lines included, so repainting a small
  // part is a single copy. The lambda runs just when the cache is refilled; a change of rows at an
  // unchanged client size needs the cache emptied first.
  XPCachedPicture(cache, w, h, DC, R, AOrigin, [&](HDC ADC, const RECT& AAll) {
    FillRect(ADC, &AAll, GetSysColorBrush(COLOR_BTNFACE));
    XPDraw(totRebar, ADC, 0, 1, AAll);
    const TdxBarDockingStyle style = ADock->GetDockingStyle();
    const bool acrossY = style == dsTop || style == dsBottom;  // rows stack downwards
    const int32_t rows = ADock->GetRowCount();
    for (int32_t i = 0; i < rows; ++i) {
      TdxDockRow* row = ADock->GetRow(i);
      // Reading column 0 below needs at least one column, so an empty row is passed over and gets
      // no lines.
      if (row->GetColumnCount() == 0) continue;
      // The row's representative bar: its main menu bar when it holds one, else its first bar.
      TdxBar* bar = row->GetColumn(0)->BarControl()->Bar();
      for (int32_t c = 0; c < row->GetColumnCount(); ++c)
        if (TdxBar* b = row->GetColumn(c)->BarControl()->Bar(); b && b->IsMainMenu()) bar = b;
      // The representative bar decides for its whole row: if it has no border or takes a whole
      // bottom row, the row is left without edge lines.
      if (!bar || bar->BorderStyle() == bbsNone || bar->IsBottomWholeRow()) continue;
      int32_t lo = 0, hi = 0;
      ADock->GetRowRange(i, lo, hi);
      // Edge lines separate rows, so they are left out where a row meets the outer edge of the
      // dock. In a top dock with two rows, the first gets just its trailing shadow and the second
      // just its leading highlight; a single row gets neither.
      const bool leading = !(i == 0 && (style == dsTop || style == dsLeft));
      const bool trailing = !(i == rows - 1 && (style == dsTop || style == dsBottom || style == dsRight));
      // Both lines are one pixel thick and lie inside the row's range. A row from 0 to 26 in a top
      // dock has its highlight at 0 to 1 and its shadow at 25 to 26.
      const RECT first = acrossY ? RECT{0, lo, AAll.right, lo + 1} : RECT{lo, 0, lo + 1, AAll.bottom};
      const RECT last = acrossY ? RECT{0, hi - 1, AAll.right, hi} : RECT{hi - 1, 0, hi, AAll.bottom};
      if (leading) FillRect(ADC, &first, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
      if (trailing) FillRect(ADC, &last, GetSysColorBrush(COLOR_BTNSHADOW));
    }
  });
}

void TdxBarItemControlXPPainter::DrawToolbarBackground(TCustomdxBarControl* ABar, HDC DC, TColor AColor, HBRUSH ABrush,
                                                       const RECT& R, const RECT& AOrigin) const {
  // The bar keeps its own picture at window size, so it is redrawn after a resize. Without a cache
  // or with an empty window the base class paints, and AOrigin matters on that path alone.
  TBitmap* cache = ABar->BackgroundCache();
  const int32_t w = ABar->Width(), h = ABar->Height();
  if (!cache || w <= 0 || h <= 0) {
    TdxBarItemControlPainter::DrawToolbarBackground(ABar, DC, AColor, ABrush, R, AOrigin);
    return;
  }
  // R is the whole window here; AOrigin its place in the window.
  XPCachedPicture(cache, w, h, DC, R, RECT{0, 0, w, h}, [&](HDC ADC, const RECT& AAll) {
    // The button face goes first so that the bitmap is fully defined even when the theme part is
    // transparent or there is no theme.
    FillRect(ADC, &AAll, GetSysColorBrush(COLOR_BTNFACE));
    XPDraw(totStatus, ADC, 0, 0, AAll);
  });
}

void TdxBarItemControlXPPainter::DrawItemCaption(TdxBarItemControl* AItem, HDC DC, RECT& R, bool AHot,
                                                 bool AGlyphColumn, bool ADown) const {
  dxbarcontrols_detail::DrawClassicItemCaption(*this, AItem, DC, R, AHot, AGlyphColumn, ADown);
}

void TdxBarItemControlXPPainter::DrawButtonEdge(TdxBarItemControl* AItem, HDC DC, RECT& R) const {
  TdxBarItemControlStandardPainter::Instance()->DrawButtonEdge(AItem, DC, R);
}

void TdxBarItemControlXPPainter::DrawEditFrame(TdxBarItemControl* AItem, HDC DC, RECT& R, bool AHot) const {
  TCustomdxBarControl* bar = AItem->Parent();
  // Edit states as the theme numbers them: 1 normal, 2 hot, 4 disabled. Disabled wins over hot.
  const int state = AItem->GetEnabled() ? (AHot ? 2 : 1) : 4;
  HTHEME theme = OpenTheme(totEdit);
  RECT content = R;
  if (theme) GetThemeBackgroundContentRect(theme, DC, EP_EDITTEXT, state, &R, &content);
  bool hadRegion = false;
  // The clip region has to be saved before the content is cut out and restored afterwards;
  // otherwise later drawing on this DC would miss the edit's inside. Cutting it out keeps the
  // frame from painting over the text area, which avoids flicker.
  HRGN saved = SaveCurrentClipRegion(DC, hadRegion);
  ExcludeClipRect(DC, content.left, content.top, content.right, content.bottom);
  // An edit on a toolbar shows its themed frame when hot or disabled, and at rest its border takes
  // the bar's background. In a menu the frame is drawn in each state.
  if (AHot || !AItem->GetEnabled() || bar->IsMenuLike())
    XPDraw(totEdit, DC, EP_EDITTEXT, state, R);
  else
    DrawItemBackground(AItem, DC, AItem->RarelyUsed, bar->CachedBkBrush(), R);
  RestoreSavedClipRegion(DC, saved, hadRegion);
  // Hands the inside of the frame back to the caller, so what is drawn next with R stays within
  // the border.
  R = content;
}

void TdxBarItemControlXPPainter::DrawEditCaption(TdxBarItemControl* AItem, HDC DC, RECT& R, const String& ACaption,
                                                 bool AHot) const {
  TCustomdxBarControl* bar = AItem->Parent();
  const bool menu = bar->IsMenuLike();
  const RECT area = dxbarcontrols_detail::TakeEditCaptionArea(*this, AItem, DC, R, ACaption);
  // The highlight belongs to menus: on a toolbar a hot edit shows it through its frame, and the
  // caption keeps the bar's background and normal text.
  const bool hot = menu && AHot;
  DrawItemBackground(AItem, DC, hot || (menu && AItem->RarelyUsed), hot ? GetHighlightBrush(bar) : bar->CachedBkBrush(),
                     area);
  dxbarcontrols_detail::DrawEditCaptionText(*this, AItem, DC, area, ACaption, hot, false);
}

void TdxBarItemControlXPPainter::DrawMenuFrame(TCustomdxBarControl* ABar, HDC DC, const RECT& R) const {
  FrameRect(DC, &R, GetSysColorBrush(COLOR_BTNSHADOW));
  const RECT strip = ABar->GetDetachStripWindowRect();
  if (IsRectEmpty(&strip)) return;
  // Leaves the outer shadow line alone and encloses the detach strip with one pixel of menu
  // colour. With R at 0, 0, 150, 200 and a strip ending at 10, this is 1, 1, 149, 11. The strip
  // itself is filled last.
  RECT around{R.left + 1, R.top + 1, R.right - 1, strip.bottom + 1};
  FrameRect(DC, &around, GetMenuBkBrush(ABar));
  FillDetachCaption(ABar, DC, strip);
}

void TdxBarItemControlXPPainter::DrawMenuBorder(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush, const RECT& R) const {
  RECT r = R;
  FillRect(DC, &r, ABrush ? ABrush : GetMenuBkBrush(ABar));
  // Repaints the outermost pixel in menu colour after the fill, so a different ABrush shows just
  // inside that edge.
  FrameRect(DC, &r, GetMenuBkBrush(ABar));
}

void TdxBarItemControlXPPainter::DrawMenuSeparator(TCustomdxBarControl* AMenu, TdxBarItemControl* ALine, HDC DC,
                                                   const RECT& R, int32_t) const {
  // The separator sits directly above the line it precedes: with R.top at 40 and a size of 6 it
  // spans 34 to 40. The rectangle is kept on the line's control, so it has to be stored on each
  // paint to follow the current layout.
  const RECT sep{R.left, R.top - AMenu->GetSeparatorSize(), R.right, R.top};
  ALine->SeparatorRect = sep;
  // At the boundary of a rarely used block the separator is drawn unshaded, even though its own
  // line is shaded.
  DrawItemBackground(ALine, DC, ALine->RarelyUsed && !ALine->ShadeBoundary, AMenu->CachedBkBrush(), sep);
  XPDraw(totToolBar, DC, TP_SEPARATORVERT, 1, sep);
}

// ---- menus, edits and the buttons inside items: the Flat layout where the theme has no part -------------------------

RECT TdxBarItemControlXPPainter::GetMenuContentRect(TCustomdxBarControl* AMenu, int32_t* ATopLimit,
                                                    int32_t& ABottomLimit) const {
  return TdxBarItemControlFlatPainter::Instance()->GetMenuContentRect(AMenu, ATopLimit, ABottomLimit);
}

void TdxBarItemControlXPPainter::AdjustMenuSize(TCustomdxBarControl* AMenu, SIZE& ASize) const {
  // Comes from the same painter as GetMenuContentRect, so the menu's size and the place of its
  // content follow one layout.
  TdxBarItemControlFlatPainter::Instance()->AdjustMenuSize(AMenu, ASize);
}

uint32_t TdxBarItemControlXPPainter::GetEditStyle() const { return TdxBarItemControlFlatPainter::Instance()->GetEditStyle(); }

void TdxBarItemControlXPPainter::SetEditMargins(HWND AEdit) const {
  TdxBarItemControlFlatPainter::Instance()->SetEditMargins(AEdit);
}

void TdxBarItemControlXPPainter::SelectEditText(HWND AEdit, bool ANotify) const {
  TdxBarItemControlFlatPainter::Instance()->SelectEditText(AEdit, ANotify);
}

void TdxBarItemControlXPPainter::DrawEditText(TdxBarItemControl* AItem, HDC DC, const RECT& R) const {
  HTHEME theme = OpenTheme(totEdit);
  // Uses the same numbers as DrawEditFrame but without a hot state: hovering changes the frame and
  // leaves the text and its background as they are.
  const int32_t state = AItem->GetEnabled() ? 1 : 4;
  DrawEditTextIn(AItem, DC, R, ColorToRGB(GetThemedEditTextColor(theme, state)),
                 ColorToRGB(GetThemedEditColor(theme, state)));
}

void TdxBarItemControlXPPainter::DrawComboLine(TCanvas* ACanvas, const RECT& R, const String& AText,
                                               bool AInEditPart) const {
  TdxBarItemControlFlatPainter::Instance()->DrawComboLine(ACanvas, R, AText, AInEditPart);
}

void TdxBarItemControlXPPainter::DrawDropDownListFrame(HDC DC, const RECT& R) const {
  TdxBarItemControlFlatPainter::Instance()->DrawDropDownListFrame(DC, R);
}

int32_t TdxBarItemControlXPPainter::GetDropDownGripStripHeight() const {
  const SIZE close = XPPartSize(totWindow, WP_SMALLCLOSEBUTTON, 1);
  const SIZE grip = XPPartSize(totScrollBar, SBP_SIZEBOX, SZB_RIGHTALIGN);
  // The strip must hold both the close button and the size box, each with some spare pixels. A
  // button 13 high and a box 17 high give max(17, 18) = 18; without a theme the result is 4.
  // DrawDropDownNonClient passes the same height on, so layout and painting agree.
  return std::max<int32_t>(close.cy + 4, grip.cy + 1);
}

void TdxBarItemControlXPPainter::DrawDropDownNonClient(HWND AWindow, bool ASizeable, int32_t ACorner, RECT& AGripRect,
                                                       RECT& ACloseRect, bool AHot, bool APressed) const {
  PaintDropDownNonClient(AWindow, ASizeable, true, ACorner, AGripRect, ACloseRect, AHot, APressed,
                         GetDropDownGripStripHeight(), true);
}

void TdxBarItemControlXPPainter::DrawEllipsisButton(TdxBarItemControl* AItem, HDC DC, bool APressed, bool AHot,
                                                    RECT& AInner, const RECT& R) const {
  // One pixel of bar background separates the button from its surroundings. AInner is returned
  // without that border and is also where the dots go.
  FrameRect(DC, &R, AItem->Parent()->CachedBkBrush());
  AInner = R;
  InflateRect(&AInner, -1, -1);
  TdxBarPaintFlags flags;
  // Set to toolbar even for an item in a menu, so DrawGlyphFrame draws a theme button instead of
  // taking its plain menu fill.
  flags.Kind = dxBarPaintToolbar;
  flags.Hot = AHot;
  flags.Pressed = APressed;
  DrawGlyphFrame(AItem, DC, AItem->Parent()->CachedBkBrush(), true, AInner, flags);
  DrawEllipsisDots(AItem, DC, APressed, AHot, AInner, true);
}

void TdxBarItemControlXPPainter::DrawTextButton(TdxBarItemControl*, HDC DC, bool APressed, const String& ACaption,
                                                const RECT& R) const {
  FillRect(DC, &R, GetSysColorBrush(COLOR_WINDOW));
  // Drawn as hot even at rest, because a toolbar button in its normal state usually shows no
  // outline and would not be recognized as a button here.
  XPDraw(totToolBar, DC, TP_BUTTON, APressed ? kXPPressed : kXPHot, R);
  DrawCaptionText(DC, R, false, ACaption, APressed ? 0 : 1);
}

void TdxBarItemControlXPPainter::DrawSpinButton(TdxBarItemControl* AItem, HDC DC, bool, int32_t APressedHalf,
                                                int32_t AHalf, bool AHot, int32_t ASplitOffset, int32_t,
                                                const RECT& R) const {
  // The halves overlap by one pixel at the split so that their borders share a line: with R.top at
  // 0 and an offset of 9, the upper half covers 0 to 10 and the lower one starts at 9.
  RECT half = R;
  if (AHalf == 1)
    half.bottom = R.top + ASplitOffset + 1;
  else
    half.top = R.top + ASplitOffset;
  DrawItemBackground(AItem, DC, false, AItem->Parent()->CachedBkBrush(), half);
  int state = kXPNormal;
  // Just the half that is held looks pressed; while the mouse is over the control the other one
  // can still look hot.
  if (!AItem->GetEnabled())
    state = kXPDisabled;
  else if (APressedHalf == AHalf)
    state = kXPPressed;
  else if (AHot)
    state = kXPHot;
  XPDraw(totSpin, DC, AHalf == 1 ? SPNP_UP : SPNP_DOWN, state, half);
}

// Nothing to draw: each half is a complete theme part with its own border. The rectangle is left
// unchanged.
void TdxBarItemControlXPPainter::DrawSpinSeparator(TdxBarItemControl*, HDC, RECT&) const {}

TColor TdxBarItemControlXPPainter::GetHotColor() const {
  COLORREF color = 0;
  HTHEME theme = OpenTheme(totProgress);
  // The fill colour of the theme's progress chunk serves as the hot colour; a theme that does not
  // define it leads to the system highlight.
  if (theme && SUCCEEDED(GetThemeColor(theme, PP_CHUNK, 0, TMT_FILLCOLOR, &color))) return static_cast<TColor>(color);
  return clHighlight;
}

int32_t TdxBarItemControlXPPainter::GetSpinButtonWidth() const {
  const RECT margins = XPContentMargins(totProgress, PP_BAR, 0);
  return XPPartSize(totProgress, PP_CHUNK, 0).cy + margins.left + margins.right;
}

void TdxBarItemControlXPPainter::DrawProgress(TdxBarItemControl* AItem, HDC DC, int32_t AMin, int32_t AMax,
                                              int32_t APosition, bool ASolid, int32_t AOrientation, TColor AColor,
                                              const RECT& R) const {
  const bool vertical = AOrientation == 2;
  const int bar = vertical ? PP_BARVERT : PP_BAR;
  HTHEME theme = OpenTheme(totProgress);
  // The bar's background is needed just where it can show through, so an opaque theme part saves
  // one fill. Without a theme this fill is the whole background of the item.
  if (!theme || IsThemeBackgroundPartiallyTransparent(theme, bar, 0))
    DrawItemBackground(AItem, DC, false, AItem->Parent()->CachedBkBrush(), R);
  XPDraw(totProgress, DC, bar, 0, R);
  RECT content = R;
  if (theme) GetThemeBackgroundContentRect(theme, DC, bar, 0, &R, &content);
  const int32_t length = vertical ? content.bottom - content.top : content.right - content.left;
  // MulDiv multiplies in 64 bits and rounds to nearest, so large ranges do not overflow on the
  // way. A length of 120 with range 0 to 200 and position 50 fills 30 pixels. An empty or inverted
  // range gives 0 and also keeps std::clamp from being called with its bounds reversed.
  const int32_t filled =
      AMax > AMin ? std::clamp(MulDiv(length, std::clamp(APosition, AMin, AMax) - AMin, AMax - AMin), 0, length) : 0;
  RECT done = content;
  // A vertical bar grows from the bottom, a horizontal one from the left. At position AMin the
  // rectangle is empty, and XPDraw skips it.
  if (vertical)
    done.top = content.bottom - filled;
  else
    done.right = content.left + filled;
  if (ASolid)
    FillRectWithColor(DC, done, AColor);
  else
    XPDraw(totProgress, DC, vertical ? PP_CHUNKVERT : PP_CHUNK, 0, done);
}

namespace dxbarcontrols_detail {

// Works through the painter passed in, so the cell layout is not tied to one style. When the glyph
// fits, the area is reduced by one pixel on each side, which leaves the border of the button
// underneath untouched; a glyph that does not fit gets the full cell.
void DrawGlyphOverCell(const TdxBarItemControlPainter& APainter, TdxBarItemControl* AItem, HDC DC, HBRUSH ABrush,
                       bool AGlyphFits, const RECT& ACell, const RECT& AGlyphRect, TBitmap* AGlyph,
                       TCustomImageList* AImages, int32_t AImageIndex, const TdxBarPaintFlags& AFlags, bool AFaded) {
  RECT r = ACell;
  if (AGlyphFits) InflateRect(&r, -1, -1);
  APainter.PaintGlyph(AItem, DC, ABrush, r, AGlyphRect, AGlyph, AImages, AImageIndex, AFlags, true, false, AFaded);
}

}  // namespace dxbarcontrols_detail

// The native themed painter (part of the painters' unit): elements drawn as parts of the window system's
// visual style; where a theme class does not open, the standard painter's drawing.

#include "ui/base/cxLookAndFeelPainters.h"
#include "ui/base/detail/cxPainterHelpers.h"
#include "ui/base/dxOffice11.h"
#include "ui/base/dxThemeManager.h"

using namespace cxpainter_detail;

// Draws buttons, headers, tabs, scroll bars and other elements through the window system's theme
// calls and reports the sizes that go with them. A typical method asks for its theme class, turns
// the button state into the theme's state number through a small table, and draws one part into
// the given rectangle; where the class does not open, the standard painter or a fixed size usually
// answers. Sizes are measured from the theme at each call, and the painter keeps no handle between
// calls. The tables are indexed directly by the button state, so they must follow the order of
// that enumeration.
int32_t ButtonThemeState(TcxButtonState AState) {
  static const int32_t states[] = {PBS_DEFAULTED, PBS_NORMAL, PBS_HOT, PBS_PRESSED, PBS_DISABLED};
  return states[AState];
}

// The one shared instance is built on the first call and lives until the program ends, so callers
// must not delete it.
const TcxWinXPLookAndFeelPainter* TcxWinXPLookAndFeelPainter::Instance() {
  static const TcxWinXPLookAndFeelPainter instance;
  return &instance;
}

TcxPainterStyle TcxWinXPLookAndFeelPainter::PainterStyle() const { return psNative; }

// Shared text routine for headers, footer cells and tabs. The clip rectangle and background colour
// are accepted but unused, so a caller that needs clipping must set it on the canvas itself. The
// font and text colour set here stay on the canvas after the return.
void TcxWinXPLookAndFeelPainter::PaintThemedText(TcxCanvas* ACanvas, HTHEME ATheme, int32_t APartId,
                                                 int32_t AStateId, const RECT& AClipR, const RECT& R,
                                                 TAlignment AAlignH, TcxAlignmentVert AAlignV, bool AMultiLine,
                                                 bool AEndEllipsis, const String& AText, TFont* AFont,
                                                 TColor ATextColor, TColor ABkColor) const {
  (void)AClipR;
  (void)ABkColor;
  // Leaving before the font is touched means that an empty caption changes nothing on the canvas.
  if (AText.empty()) return;
  if (AFont) ACanvas->SetFont(AFont);
  ACanvas->Font()->SetColor(ATextColor);
  // DT_NOPREFIX keeps an ampersand in the text as a plain character instead of an underline mark
  // for the next letter.
  DWORD flags = DT_EDITCONTROL | DT_NOPREFIX;
  flags |= AAlignH == taRightJustify ? DT_RIGHT : (AAlignH == taCenter ? DT_CENTER : DT_LEFT);
  // The window system honours DT_VCENTER and DT_BOTTOM only together with DT_SINGLELINE, so these
  // two matter when AMultiLine is false.
  flags |= AAlignV == vaBottom ? DT_BOTTOM : (AAlignV == vaCenter ? DT_VCENTER : DT_TOP);
  flags |= AMultiLine ? DT_WORDBREAK : DT_SINGLELINE;
  if (AEndEllipsis) flags |= DT_END_ELLIPSIS;
  // The window system's text calls take UTF-8, which the platform's wide string would only round-trip.
  DrawThemeText(ATheme, ACanvas->Handle(), APartId, AStateId, AText.c_str(), -1, flags, 0, &R);
}

namespace {

// A null result means the class did not open, and each caller has to choose its own substitute for
// that case.
HTHEME Theme(TdxThemedObjectType AType) { return OpenTheme(AType); }

// State tables by button state: default, normal, hot, pressed, disabled.
constexpr int32_t kHeaderStates[] = {1, 1, 2, 3, 1};
// For check boxes and radio buttons these are the unchecked states; the callers add 4 to reach the
// checked ones.
constexpr int32_t kFourStates[] = {1, 1, 2, 3, 4};  // close button, drop-down, tab, scroll bar, check, radio
// The last entry is 1, so a disabled pin is drawn like a normal one.
constexpr int32_t kPinStates[] = {1, 1, 2, 3, 1};
// The group expand button has no default state of its own; it shows as normal.
constexpr int32_t kGroupExpandStates[] = {1, 1, 2, 3, 1};

// The result starts as the full bounds, so if the call fails and writes nothing, the margins
// worked out from it come to zero instead of being random.
RECT ContentRect(HTHEME ATheme, int32_t APart, int32_t AState, const RECT& ABounds) {
  RECT content = ABounds;
  GetThemeBackgroundContentRect(ATheme, nullptr, APart, AState, &ABounds, &content);
  return content;
}

// The size starts at zero, so a failed call gives an empty size and not stray values. DC may be
// left out, in which case the theme measures without a device.
SIZE TrueSize(HTHEME ATheme, int32_t APart, int32_t AState, HDC DC = nullptr) {
  SIZE size{0, 0};
  GetThemePartSize(ATheme, DC, APart, AState, nullptr, TS_TRUE, &size);
  return size;
}

void DrawPart(TcxCanvas* ACanvas, HTHEME ATheme, int32_t APart, int32_t AState, const RECT& R) {
  DrawThemeBackground(ATheme, ACanvas->Handle(), APart, AState, &R, nullptr);
}

// Accepts a null theme and then gives the default, so callers may pass the result of Theme()
// straight in. The default also covers a theme that opens but has no such colour.
TColor ThemeColor(HTHEME ATheme, int32_t APart, int32_t AState, int32_t AProp, TColor ADefault) {
  COLORREF color = 0;
  if (ATheme && SUCCEEDED(GetThemeColor(ATheme, APart, AState, AProp, &color))) return static_cast<TColor>(color);
  return ADefault;
}

// Relies on the theme numbering the four states of each direction in sequence. A pressed down
// arrow is ABS_DOWNNORMAL (5) plus offset 2, which gives 7, ABS_DOWNPRESSED. The first table must
// follow the order of the direction enumeration: up, down, left, right.
int32_t ScrollArrowState(TcxPainterArrowDirection ADirection, TcxButtonState AState) {
  static const int32_t base[] = {ABS_UPNORMAL, ABS_DOWNNORMAL, ABS_LEFTNORMAL, ABS_RIGHTNORMAL};
  static const int32_t offset[] = {0, 0, 1, 2, 3};
  return base[ADirection] + offset[AState];
}

}  // namespace

TColor TcxWinXPLookAndFeelPainter::DefaultColor11() const { return static_cast<TColor>(0x800000); }

// The theme may have no border colour for the combo box; the button face then stands in.
TColor TcxWinXPLookAndFeelPainter::DefaultColor42() const {
  return ThemeColor(Theme(totComboBox), CP_DROPDOWNBUTTON, CBXS_NORMAL, TMT_BORDERCOLOR, clBtnFace);
}

TColor TcxWinXPLookAndFeelPainter::DefaultColor44() const { return static_cast<TColor>(0xD5FFFF); }

// ADirection picks the group of states within a single theme part; AAsButton has an effect only in
// the standard drawing.
void TcxWinXPLookAndFeelPainter::PaintArrowButton(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState,
                                                  TcxPainterArrowDirection ADirection, bool AAsButton) const {
  if (HTHEME theme = Theme(totScrollBar))
    DrawPart(ACanvas, theme, SBP_ARROWBTN, ScrollArrowState(ADirection, AState), R);
  else
    TcxStandardLookAndFeelPainter::PaintArrowButton(ACanvas, R, AState, ADirection, AAsButton);
}

void TcxWinXPLookAndFeelPainter::PaintFilledButton(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState) const {
  if (HTHEME theme = Theme(totButton))
    DrawPart(ACanvas, theme, BP_PUSHBUTTON, ButtonThemeState(AState), R);
  else
    TcxStandardLookAndFeelPainter::PaintFilledButton(ACanvas, R, AState);
}

// The themed width of 1 must agree with the one-pixel ring that PaintControlBorder leaves visible;
// change both together.
int32_t TcxWinXPLookAndFeelPainter::ControlBorderWidth() const { return Theme(totListView) ? 1 : 2; }

void TcxWinXPLookAndFeelPainter::PaintControlBorder(TcxCanvas* ACanvas, const RECT& R) const {
  HTHEME theme = Theme(totListView);
  if (!theme) {
    TcxStandardLookAndFeelPainter::PaintControlBorder(ACanvas, R);
    return;
  }
  // Only a one-pixel ring of the list view's part shows.
  const HDC dc = ACanvas->Handle();
  // The clip is changed on the caller's device context, so it is saved here and must be restored
  // below, or later drawing inside the control would be cut off.
  const int saved = SaveDC(dc);
  // Takes the inside out of the clip, so the part cannot paint over the control's content. For R
  // of 0, 0, 50, 20 the excluded area is 1, 1, 49, 19, and one pixel remains on each side.
  ExcludeClipRect(dc, R.left + 1, R.top + 1, R.right - 1, R.bottom - 1);
  DrawThemeBackground(theme, dc, 5, 0, &R, nullptr);
  RestoreDC(dc, saved);
}

// Measures the frame by asking for the content area of a 100 by 100 trial button: a content left
// of 3 means a frame of 3. Only the left margin is read, so it stands for all four sides.
int32_t TcxWinXPLookAndFeelPainter::ButtonFrameWidth(TcxButtonState AState) const {
  HTHEME theme = Theme(totButton);
  if (!theme) return 2;
  return ContentRect(theme, BP_PUSHBUTTON, ButtonThemeState(AState), RECT{0, 0, 100, 100}).left;
}

// There is no early test for a null theme because ThemeColor turns it into clBtnFace.
TColor TcxWinXPLookAndFeelPainter::ButtonFaceColor(TcxButtonState AState) const {
  return ThemeColor(Theme(totButton), BP_PUSHBUTTON, ButtonThemeState(AState), 204, clBtnFace);
}

// ACanvas may be null here; the theme is then asked without a device. If the class does not open
// or the call fails, the answer comes from TcxCustomLookAndFeelPainter, not from the standard
// painter as in most other methods.
RECT TcxWinXPLookAndFeelPainter::GetButtonFocusBounds(TcxCanvas* ACanvas, const RECT& R) const {
  if (HTHEME theme = Theme(totButton)) {
    RECT content;
    if (SUCCEEDED(GetThemeBackgroundContentRect(theme, ACanvas ? ACanvas->Handle() : nullptr, BP_PUSHBUTTON,
                                                PBS_NORMAL, &R, &content)))
      return content;
  }
  return TcxCustomLookAndFeelPainter::GetButtonFocusBounds(ACanvas, R);
}

RECT TcxWinXPLookAndFeelPainter::GetButtonGroupFrameWidths(int32_t AButtonCount, int32_t AButtonIndex) const {
  HTHEME theme = Theme(totButton);
  // Without the button class the widths of the button frame stand in.
  if (!theme) return TcxStandardLookAndFeelPainter::GetButtonGroupFrameWidths(AButtonCount, AButtonIndex);
  // The fields of the result are widths, not coordinates. A content area of 3, 3, 97, 97 in the
  // trial button becomes 3, 3, 3, 3, the right and bottom values being taken from the far edge at
  // 100.
  const RECT c = ContentRect(theme, BP_PUSHBUTTON, PBS_NORMAL, RECT{0, 0, 100, 100});
  RECT result{c.left, c.top, 100 - c.right, 100 - c.bottom};
  if (IsThemeBackgroundPartiallyTransparent(theme, BP_PUSHBUTTON, PBS_NORMAL)) InflateRect(&result, 1, 1);
  return result;
}

int32_t TcxWinXPLookAndFeelPainter::ButtonCaptionOffset() const { return 2; }
int32_t TcxWinXPLookAndFeelPainter::ButtonCaptionPressShift() const { return 0; }

// The standard glyph colour serves twice: when the button class does not open, and when it opens
// but defines no text colour for this state.
TColor TcxWinXPLookAndFeelPainter::ButtonGlyphColor(TcxButtonState AState) const {
  HTHEME theme = Theme(totButton);
  if (!theme) return TcxStandardLookAndFeelPainter::ButtonGlyphColor(AState);
  return ThemeColor(theme, BP_PUSHBUTTON, ButtonThemeState(AState), TMT_TEXTCOLOR,
                    TcxStandardLookAndFeelPainter::ButtonGlyphColor(AState));
}

// AWithFrame and the two colours take effect only in the standard drawing; with a theme, the part
// and state decide the look.
void TcxWinXPLookAndFeelPainter::PaintButton(TcxCanvas* ACanvas, const RECT& R, const String& ACaption,
                                             TcxButtonState AState, bool AWithFrame, TColor ABkColor,
                                             TColor ATextColor) const {
  HTHEME theme = Theme(totButton);
  if (!theme) {
    TcxStandardLookAndFeelPainter::PaintButton(ACanvas, R, ACaption, AState, AWithFrame, ABkColor, ATextColor);
    return;
  }
  const int32_t state = ButtonThemeState(AState);
  DrawPart(ACanvas, theme, BP_PUSHBUTTON, state, R);
  // The caption is drawn after the background, which would otherwise cover it. DT_NOPREFIX is not
  // set, so an ampersand underlines the letter that follows it, unlike in PaintThemedText.
  if (!ACaption.empty()) {
    ACanvas->Font();  // the caption takes the canvas's current font
    DrawThemeText(theme, ACanvas->Handle(), BP_PUSHBUTTON, state, ACaption.c_str(), -1,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE, 0, &R);
  }
}

void TcxWinXPLookAndFeelPainter::PaintExpandButton(TcxCanvas* ACanvas, const RECT& R, bool AExpanded,
                                                   TColor AColor) const {
  HTHEME theme = Theme(totTreeView);
  if (!theme) {
    TcxStandardLookAndFeelPainter::PaintExpandButton(ACanvas, R, AExpanded, AColor);
    return;
  }
  DrawPart(ACanvas, theme, TVP_GLYPH, AExpanded ? GLPS_OPENED : GLPS_CLOSED, R);
  // Once drawn, the button's rectangle leaves the clip, so whatever the caller paints next on this
  // canvas cannot cover it. The caller has to restore the clip when it needs that area again.
  ACanvas->ExcludeFromClip(R);
}

bool TcxWinXPLookAndFeelPainter::ExpandButtonDrawnFirst() const { return false; }

void TcxWinXPLookAndFeelPainter::PaintGroupExpandButton(TcxCanvas* ACanvas, const RECT& R, bool AExpanded,
                                                        TcxButtonState AState) const {
  if (HTHEME theme = Theme(totExplorerBar))
    DrawPart(ACanvas, theme, AExpanded ? EBP_NORMALGROUPCOLLAPSE : EBP_NORMALGROUPEXPAND,
             kGroupExpandStates[AState], R);
  else
    TcxStandardLookAndFeelPainter::PaintGroupExpandButton(ACanvas, R, AExpanded, AState);
}

void TcxWinXPLookAndFeelPainter::PaintPlainExpandButton(TcxCanvas* ACanvas, const RECT& R, bool AExpanded,
                                                        TColor AFrameColor, TColor AFillColor) const {
  (void)AFrameColor;
  // The themed path goes through PaintExpandButton, so here too R is excluded from the clip
  // afterwards, and the colours passed in are not used.
  if (Theme(totTreeView))
    PaintExpandButton(ACanvas, R, AExpanded, clDefault);
  else
    TcxStandardLookAndFeelPainter::PaintPlainExpandButton(ACanvas, R, AExpanded, AFillColor, clDefault);
}

// Only the width of the opened glyph is read, and it serves as the extent for both the opened and
// the closed glyph.
int32_t TcxWinXPLookAndFeelPainter::ExpandButtonExtent() const {
  HTHEME theme = Theme(totTreeView);
  return theme ? TrueSize(theme, TVP_GLYPH, GLPS_OPENED).cx : 12;
}

int32_t TcxWinXPLookAndFeelPainter::GroupExpandButtonExtent() const {
  HTHEME theme = Theme(totExplorerBar);
  return theme ? TrueSize(theme, EBP_NORMALGROUPEXPAND, 1).cx : 15;
}

bool TcxWinXPLookAndFeelPainter::ButtonsTrackHot() const { return true; }

// Tests the point against the real outline of the themed button, so the corners of R outside a
// rounded shape do not count as a hit. The expand part in state 1 is used even when the group is
// expanded.
bool TcxWinXPLookAndFeelPainter::IsPointOnGroupExpandButton(const RECT& R, POINT P) const {
  HTHEME theme = Theme(totExplorerBar);
  if (!theme) return TcxStandardLookAndFeelPainter::IsPointOnGroupExpandButton(R, P);
  HRGN region = nullptr;
  // A successful call may still leave no region to test, so both cases go to the standard test.
  if (FAILED(GetThemeBackgroundRegion(theme, nullptr, EBP_NORMALGROUPEXPAND, 1, &R, &region)) || !region)
    return TcxStandardLookAndFeelPainter::IsPointOnGroupExpandButton(R, P);
  const bool inside = PtInRegion(region, P.x, P.y) != FALSE;
  // The region returned by the theme belongs to the caller and would leak if it were not deleted;
  // the result is therefore read into a variable first.
  DeleteObject(region);
  return inside;
}

// With a theme, small and ordinary expand buttons have the same size; only the fixed substitutes
// differ, 9 against 12.
int32_t TcxWinXPLookAndFeelPainter::SmallExpandButtonExtent() const {
  return Theme(totTreeView) ? ExpandButtonExtent() : 9;
}

// The themed check box part brings its own frame, so the frame width is 0 and PaintCheckFrame
// draws nothing. The three methods must test the same theme class, or the box would get two frames
// or none.
int32_t TcxWinXPLookAndFeelPainter::CheckFrameWidth() const { return Theme(totButton) ? 0 : 2; }

void TcxWinXPLookAndFeelPainter::PaintCheckInterior(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState,
                                                    bool AChecked, TColor AMarkColor) const {
  // The theme numbers unchecked boxes 1 to 4 and checked ones 5 to 8 in the same order. A hot
  // checked box is 2 + 4 = 6, CBS_CHECKEDHOT.
  if (HTHEME theme = Theme(totButton))
    DrawPart(ACanvas, theme, BP_CHECKBOX, kFourStates[AState] + (AChecked ? 4 : 0), R);
  else
    TcxStandardLookAndFeelPainter::PaintCheckInterior(ACanvas, R, AState, AChecked, AMarkColor);
}

void TcxWinXPLookAndFeelPainter::PaintCheckFrame(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState) const {
  if (!Theme(totButton)) TcxStandardLookAndFeelPainter::PaintCheckFrame(ACanvas, R, AState);
}

// Without the button class the drawn looks' radio pictures stand in, in the standard look.
void TcxWinXPLookAndFeelPainter::PaintRadioButton(TcxCanvas* ACanvas, int32_t X, int32_t Y, TcxButtonState AState,
                                                  bool AChecked, bool AFocused, TColor ABkColor,
                                                  bool AIsDesigning) const {
  HTHEME theme = Theme(totButton);
  if (!theme) {
    TcxStandardLookAndFeelPainter::PaintRadioButton(ACanvas, X, Y, AState, AChecked, AFocused, ABkColor,
                                                    AIsDesigning);
    return;
  }
  // Radio buttons use the same layout as check boxes: a pressed one that is checked is 3 + 4 = 7.
  const int32_t state = kFourStates[AState] + (AChecked ? 4 : 0);
  // The caller gives only the top left corner, so the theme's true size for this canvas sets the
  // rest. The part is drawn unscaled.
  const SIZE size = TrueSize(theme, BP_RADIOBUTTON, state, ACanvas->Handle());
  DrawPart(ACanvas, theme, BP_RADIOBUTTON, state, RECT{X, Y, X + size.cx, Y + size.cy});
}

// With a theme, the neighbours, the borders and the background event are not used; they are passed
// on only to the standard drawing.
void TcxWinXPLookAndFeelPainter::PaintHeader(TcxCanvas* ACanvas, const RECT& R, const RECT& ATextR,
                                             TcxBorders ANeighbors, TcxBorders ABorders, TcxButtonState AState,
                                             TAlignment AAlignH, TcxAlignmentVert AAlignV, bool AMultiLine,
                                             bool AEndEllipsis, const String& AText, TFont* AFont,
                                             TColor ATextColor, TColor ABkColor,
                                             const TcxDrawBackgroundEvent& AOnDrawBackground, bool AIsLast) const {
  HTHEME theme = Theme(totHeader);
  if (!theme) {
    TcxStandardLookAndFeelPainter::PaintHeader(ACanvas, R, ATextR, ANeighbors, ABorders, AState, AAlignH, AAlignV,
                                               AMultiLine, AEndEllipsis, AText, AFont, ATextColor, ABkColor,
                                               AOnDrawBackground, AIsLast);
    return;
  }
  const int32_t state = kHeaderStates[AState];
  // The last header gets the right-hand part only under schemes 1 and 2 and only in the normal
  // state. As the state table maps default and disabled to 1 as well, those two also qualify,
  // while a hot or pressed last header uses the ordinary part.
  const int32_t part =
      (AIsLast && state == HIS_NORMAL && (LunaScheme() == 1 || LunaScheme() == 2)) ? HP_HEADERITEMRIGHT
                                                                                    : HP_HEADERITEM;
  DrawPart(ACanvas, theme, part, state, R);
  RECT text = ATextR;
  // Only the text moves by one pixel when pressed; the part stays at R. The copy is needed because
  // ATextR is constant.
  if (AState == cxbsPressed) OffsetRect(&text, 1, 1);
  PaintThemedText(ACanvas, theme, part, state, R, text, AAlignH, AAlignV, AMultiLine, AEndEllipsis, AText, AFont,
                  ATextColor, ABkColor);
}

// Empty because PaintHeader already shows the pressed look through the state number and the
// shifted text.
void TcxWinXPLookAndFeelPainter::PaintHeaderPressed(TcxCanvas* ACanvas, const RECT& R) const {
  (void)ACanvas;
  (void)R;
}

void TcxWinXPLookAndFeelPainter::PaintHeaderControlSection(TcxCanvas* ACanvas, const RECT& R, const RECT& ATextR,
                                                           TcxBorders ANeighbors, TcxBorders ABorders,
                                                           TcxButtonState AState, TAlignment AAlignH,
                                                           TcxAlignmentVert AAlignV, bool AMultiLine,
                                                           bool AEndEllipsis, const String& AText, TFont* AFont,
                                                           TColor ATextColor, TColor ABkColor) const {
  // The face colour goes down first, so it shows wherever the themed header leaves pixels
  // unpainted. The false at the end of the next call means a section never takes the right-hand
  // part.
  FillColor(ACanvas, R, clBtnFace);
  PaintHeader(ACanvas, R, ATextR, ANeighbors, ABorders, AState, AAlignH, AAlignV, AMultiLine, AEndEllipsis, AText,
              AFont, ATextColor, ABkColor, nullptr, false);
}

void TcxWinXPLookAndFeelPainter::PaintSortingMark(TcxCanvas* ACanvas, const RECT& R, bool AAscendingSorting) const {
  TcxUltraFlatLookAndFeelPainter::Instance()->PaintSortingMark(ACanvas, R, AAscendingSorting);
}

// Gives one width for all sides, the whole-number mean of the left and top margins: 3 and 2 give 5
// / 2 = 2.
int32_t TcxWinXPLookAndFeelPainter::HeaderFrameWidth() const {
  HTHEME theme = Theme(totHeader);
  if (!theme) return 1;
  const RECT c = ContentRect(theme, HP_HEADERITEM, HIS_NORMAL, RECT{0, 0, 100, 100});
  return (c.left + c.top) / 2;
}

bool TcxWinXPLookAndFeelPainter::HeaderDrawCellsFirst() const { return false; }

int32_t TcxWinXPLookAndFeelPainter::HeaderControlSectionFrameWidth(TcxButtonState AState) const {
  (void)AState;
  return HeaderFrameWidth();
}

RECT TcxWinXPLookAndFeelPainter::GetHeaderControlSectionContentBounds(const RECT& R, TcxButtonState AState) const {
  if (Theme(totHeader)) return Shrunk(R, HeaderFrameWidth());
  return TcxStandardLookAndFeelPainter::GetHeaderControlSectionContentBounds(R, AState);
}

bool TcxWinXPLookAndFeelPainter::HeaderHotTracking() const { return true; }
POINT TcxWinXPLookAndFeelPainter::SortingMarkExtent() const { return POINT{7, 8}; }

// The cell borrows the track of the track bar class as its sunken background. FooterCellFrameWidth
// measures the same part and state, so the two must change together.
void TcxWinXPLookAndFeelPainter::PaintFooterCell(TcxCanvas* ACanvas, const RECT& R, TAlignment AAlignH,
                                                 TcxAlignmentVert AAlignV, bool AMultiLine, const String& AText,
                                                 TFont* AFont, TColor ATextColor, TColor ABkColor,
                                                 const TcxDrawBackgroundEvent& AOnDrawBackground) const {
  HTHEME theme = Theme(totTrackBar);
  if (!theme) {
    TcxStandardLookAndFeelPainter::PaintFooterCell(ACanvas, R, AAlignH, AAlignV, AMultiLine, AText, AFont,
                                                   ATextColor, ABkColor, AOnDrawBackground);
    return;
  }
  DrawPart(ACanvas, theme, TKP_TRACK, 1, R);
  PaintThemedText(ACanvas, theme, TKP_TRACK, 1, R, GetFooterCellTextBounds(R), AAlignH, AAlignV, AMultiLine, false,
                  AText, AFont, ATextColor, ABkColor);
}

int32_t TcxWinXPLookAndFeelPainter::FooterFrameWidth() const { return 1; }

int32_t TcxWinXPLookAndFeelPainter::FooterCellFrameWidth() const {
  HTHEME theme = Theme(totTrackBar);
  return theme ? ContentRect(theme, TKP_TRACK, 1, RECT{0, 0, 100, 100}).left : 1;
}

int32_t TcxWinXPLookAndFeelPainter::FooterCellSpacing() const { return 1; }
bool TcxWinXPLookAndFeelPainter::FooterDrawCellsFirst() const { return false; }

// Only an edge is drawn, on all four sides through BF_RECT; the inside of R is left as it was.
void TcxWinXPLookAndFeelPainter::PaintFooterFrame(TcxCanvas* ACanvas, const RECT& R) const {
  if (HTHEME theme = Theme(totEdit))
    DrawThemeEdge(theme, ACanvas->Handle(), 0, 0, &R, BDR_RAISEDINNER, BF_RECT, nullptr);
  else
    TcxStandardLookAndFeelPainter::PaintFooterFrame(ACanvas, R);
}

void TcxWinXPLookAndFeelPainter::PaintSmallCloseButton(TcxCanvas* ACanvas, const RECT& R,
                                                       TcxButtonState AState) const {
  if (HTHEME theme = Theme(totWindow))
    DrawPart(ACanvas, theme, WP_SMALLCLOSEBUTTON, kFourStates[AState], R);
  else
    TcxStandardLookAndFeelPainter::PaintSmallCloseButton(ACanvas, R, AState);
}

// AIsFilterActive reaches only the standard drawing; the themed button looks the same whether or
// not a filter is active.
void TcxWinXPLookAndFeelPainter::PaintFilterDropDownButton(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState,
                                                           bool AIsFilterActive) const {
  if (HTHEME theme = Theme(totComboBox))
    DrawPart(ACanvas, theme, CP_DROPDOWNBUTTON, kFourStates[AState], R);
  else
    TcxStandardLookAndFeelPainter::PaintFilterDropDownButton(ACanvas, R, AState, AIsFilterActive);
}

// The size is taken from the checked normal state and used for every state, so a box does not
// change its extent when it is clicked.
POINT TcxWinXPLookAndFeelPainter::CheckBoxExtent() const {
  HTHEME theme = Theme(totButton);
  if (!theme) return POINT{13, 13};
  const SIZE s = TrueSize(theme, BP_CHECKBOX, CBS_CHECKEDNORMAL);
  return POINT{s.cx, s.cy};
}

POINT TcxWinXPLookAndFeelPainter::SmallCloseButtonExtent() const {
  HTHEME theme = Theme(totWindow);
  if (!theme) return POINT{16, 14};
  const SIZE s = TrueSize(theme, WP_SMALLCLOSEBUTTON, 1);
  // Adds four pixels in each direction to the theme's own size: a 13 by 13 part gives 17 by 17.
  return POINT{s.cx + 4, s.cy + 4};
}

POINT TcxWinXPLookAndFeelPainter::PartExtent127() const { return POINT{15, 15}; }

POINT TcxWinXPLookAndFeelPainter::PinButtonExtent() const {
  HTHEME theme = Theme(totExplorerBar);
  if (!theme) return POINT{16, 14};
  const SIZE s = TrueSize(theme, EBP_HEADERPIN, 1);
  return POINT{s.cx, s.cy};
}

void TcxWinXPLookAndFeelPainter::PaintSymbolButton(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState) const {
  HTHEME theme = Theme(totButton);
  if (!theme) {
    TcxStandardLookAndFeelPainter::PaintSymbolButton(ACanvas, R, AState);
    return;
  }
  DrawPart(ACanvas, theme, BP_PUSHBUTTON, ButtonThemeState(AState), R);
  // The symbol is laid over the themed button, two pixels in from its edges, and moves one pixel
  // right and down when disabled.
  RECT r = Shrunk(R, 2);
  if (AState == cxbsDisabled) OffsetRect(&r, 1, 1);
  TcxStandardLookAndFeelPainter::PaintButtonSymbol(ACanvas, r, AState);
}

void TcxWinXPLookAndFeelPainter::PaintPinButton(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState,
                                                bool APinned, TColor ABkColor) const {
  HTHEME theme = Theme(totExplorerBar);
  if (!theme) {
    TcxStandardLookAndFeelPainter::PaintPinButton(ACanvas, R, AState, APinned, ABkColor);
    return;
  }
  // The pin is drawn into a bitmap first because the theme part itself cannot be turned; the
  // bitmap can. It belongs to this method and is freed at the end.
  TBitmap* picture = New<TBitmap>();
  picture->SetSize(RectWidth(R), RectHeight(R));
  // The bitmap needs a background of its own, since the transparent pixels of the part would
  // otherwise show whatever the new bitmap holds.
  picture->Canvas()->Brush()->SetColor(ABkColor == clDefault ? clBtnFace : ABkColor);
  picture->Canvas()->FillRect(RECT{0, 0, RectWidth(R), RectHeight(R)});
  const RECT whole{0, 0, RectWidth(R), RectHeight(R)};
  DrawThemeBackground(theme, picture->Canvas()->Handle(), EBP_HEADERPIN, kPinStates[AState], &whole, nullptr);
  // Pinned and unpinned share the same part and states; the unpinned pin is simply the turned
  // picture.
  if (!APinned) TcxCanvas::RotateBitmap(picture, 1, false);
  ACanvas->Draw(R.left, R.top, picture);
  picture->Free();
}

void TcxWinXPLookAndFeelPainter::PaintTab(TcxCanvas* ACanvas, const RECT& R, TcxBorders ABorders,
                                          const String& AText, TcxButtonState AState, bool AVertical, TFont* AFont,
                                          TColor ATextColor, TColor ABkColor) const {
  HTHEME theme = Theme(totTab);
  // No standard tab is drawn here. Without the class, PaintTabFrame does the drawing instead, and
  // DrawsWholeTab returns 0 to tell the caller so.
  if (!theme) return;
  const int32_t state = kFourStates[AState];
  RECT C = R;
  POINT O{R.left, R.top};
  TBitmap* turned = nullptr;
  HDC target = ACanvas->Handle();
  if (AVertical) {
    // A vertical tab is painted lying down and turned later, so width and height change places: a
    // tab 20 wide and 80 high uses a bitmap of 80 by 20 starting at 0, 0.
    C = RECT{0, 0, RectHeight(R), RectWidth(R)};
    turned = New<TBitmap>();
    turned->SetSize(C.right, C.bottom);
    target = turned->Canvas()->Handle();
  }
  // P is where the part is placed and C is the clip. Making P larger than C pushes an edge of the
  // tab out of sight.
  RECT P = C;
  const TcxBorder first = AVertical ? bTop : bLeft, last = AVertical ? bBottom : bRight;
  // A side without a border has its edge moved two pixels outside the clip. The sides are named
  // along the lying tab, so for a vertical tab top and bottom act as left and right.
  if (!ABorders.Contains(first)) P.left -= 2;
  if (!ABorders.Contains(last)) P.right += 2;
  // Both branches cut the last row of the part. With a height of 20, a pressed tab has P end at 21
  // and fills its area to 20; any other tab is clipped at 19 and leaves the last row unpainted.
  if (AState == cxbsPressed)
    ++P.bottom;
  else
    --C.bottom;
  DrawThemeBackground(theme, target, TABP_TABITEM, state, &P, &C);
  if (turned) {
    TcxCanvas::RotateBitmap(turned, 1, true);
    // Follows the turn by swapping the axes: a C of 0, 0, 80, 19 becomes 0, 0, 19, 80. P is
    // swapped the same way, as the text below is placed by it.
    C = RECT{C.top, C.left, C.bottom, C.right};
    P = RECT{P.top, P.left, P.bottom, P.right};
    ACanvas->CopyRect(RECT{O.x, O.y, O.x + RectWidth(C), O.y + RectHeight(C)}, turned->Canvas(), C);
    turned->Free();
    // Both rectangles were relative to the bitmap and must return to canvas coordinates before the
    // text is drawn.
    OffsetRect(&C, O.x, O.y);
    OffsetRect(&P, O.x, O.y);
  }
  // Undoes the extra pixel added above and takes one more: 21 - 2 = 19 against 20 for other tabs,
  // so the centred text of a pressed tab has a slightly shorter area.
  if (AState == cxbsPressed) {
    if (AVertical)
      P.right -= 2;
    else
      P.bottom -= 2;
  }
  // The text goes straight to the canvas after the picture is copied, so it stays upright on a
  // vertical tab and is not covered.
  PaintThemedText(ACanvas, theme, TABP_TABITEM, state, C, P, taCenter, vaCenter, false, false, AText, AFont,
                  ATextColor, ABkColor);
}

// Draws nothing when the tab class opens, because PaintTab has then painted the edges as part of
// the tab.
void TcxWinXPLookAndFeelPainter::PaintTabFrame(TcxCanvas* ACanvas, const RECT& R, TcxBorder ASide,
                                               TcxBorders ABorders, bool AVertical) const {
  if (!Theme(totTab)) TcxStandardLookAndFeelPainter::PaintTabFrame(ACanvas, R, ASide, ABorders, AVertical);
}

void TcxWinXPLookAndFeelPainter::PaintTabsRoot(TcxCanvas* ACanvas, const RECT& R, TcxBorders ABorders,
                                               bool AVertical) const {
  HTHEME theme = Theme(totTab);
  if (!theme) {
    TcxStandardLookAndFeelPainter::PaintTabsRoot(ACanvas, R, ABorders, AVertical);
    return;
  }
  // Only the pane's edge along the tabs shows: the pane reaches beyond R on the other sides.
  const RECT C = ContentRect(theme, TABP_PANE, 0, R);
  RECT P = R;
  if (AVertical) {
    // Along the tabs the pane grows by its far margin less its near one. In the horizontal case,
    // with R from 0 to 100, a left margin of 2 and a right margin of 4, the end is 200 + 0 - 2 -
    // 96 = 102.
    P.bottom = 2 * R.bottom + R.top - C.top - C.bottom;
    P.right = R.right + 10;
  } else {
    P.right = 2 * R.right + R.left - C.left - C.right;
    P.bottom = R.bottom + 10;
  }
  // The last argument clips to R, which hides the ten extra pixels and the far edge of the pane.
  DrawThemeBackground(theme, ACanvas->Handle(), TABP_PANE, 0, &P, &R);
}

int32_t TcxWinXPLookAndFeelPainter::DrawsWholeTab(bool AVertical) const {
  (void)AVertical;
  return Theme(totTab) ? 1 : 0;
}

int32_t TcxWinXPLookAndFeelPainter::TabTracksMouse(bool AVertical) const {
  (void)AVertical;
  return Theme(totTab) ? 1 : 0;
}

int32_t TcxWinXPLookAndFeelPainter::TabFrameWidth(bool AVertical) const {
  (void)AVertical;
  return 1;
}

void TcxWinXPLookAndFeelPainter::PaintIndicatorItem(TcxCanvas* ACanvas, const RECT& R, TcxIndicatorImage AKind,
                                                    TColor ABkColor,
                                                    const TcxDrawBackgroundEvent& AOnDrawBackground) const {
  // The qualified name runs the base class's version instead of any override, but on the flat
  // painter's instance, so virtual calls made inside it resolve to the flat painter.
  TcxFlatLookAndFeelPainter::Instance()->TcxCustomLookAndFeelPainter::PaintIndicatorItem(ACanvas, R, AKind, ABkColor,
                                                                                         AOnDrawBackground);
}

void TcxWinXPLookAndFeelPainter::PaintScrollBarPart(TcxCanvas* ACanvas, bool AHorizontal, const RECT& R,
                                                    TcxScrollPart APart, TcxButtonState AState) const {
  if (IsEmptyRect(R)) return;
  HTHEME theme = Theme(totScrollBar);
  if (!theme) {
    TcxStandardLookAndFeelPainter::PaintScrollBarPart(ACanvas, AHorizontal, R, APart, AState);
    return;
  }
  const int32_t state = kFourStates[AState];
  switch (APart) {
    case spLineUp:
    case spLineDown:
      PaintArrowButton(ACanvas, R, AState, ScrollArrowDirection(AHorizontal, APart), true);
      break;
    case spThumb:
      // The thumb must come before the gripper, which lies on top of it. The gripper has no button
      // states here and always uses 0.
      DrawPart(ACanvas, theme, AHorizontal ? SBP_THUMBBTNHORZ : SBP_THUMBBTNVERT, state, R);
      DrawPart(ACanvas, theme, AHorizontal ? SBP_GRIPPERHORZ : SBP_GRIPPERVERT, 0, R);
      break;
    case spPageUp:
      DrawPart(ACanvas, theme, AHorizontal ? SBP_LOWERTRACKHORZ : SBP_LOWERTRACKVERT, state, R);
      break;
    case spPageDown:
      DrawPart(ACanvas, theme, AHorizontal ? SBP_UPPERTRACKHORZ : SBP_UPPERTRACKVERT, state, R);
      break;
    case spNone:
      break;
  }
}

void TcxWinXPLookAndFeelPainter::PaintMonthHeader(TcxCanvas* ACanvas, const RECT& R, const String& AText,
                                                  TcxBorders ANeighbors, const TcxViewParamsRec& AViewParams,
                                                  int32_t AArrows, int32_t AArrowIndent,
                                                  const TcxDrawBackgroundEvent& AOnDrawBackground) const {
  // The whole of R serves as both header and text area. A month with no neighbour on its right
  // counts as the last header, which may select the right-hand part.
  PaintHeader(ACanvas, R, R, ANeighbors, cxBordersAll, cxbsNormal, taCenter, vaCenter, false, false, AText,
              AViewParams.Font, AViewParams.TextColor, AViewParams.Color, AOnDrawBackground,
              !ANeighbors.Contains(bRight));
  // The arrows follow the header, whose background would otherwise cover them.
  PaintMonthArrows(ACanvas, R, AArrows, AArrowIndent, clWindowText);
}

void TcxWinXPLookAndFeelPainter::PaintSchedulerSplitterFrame(TcxCanvas* ACanvas, const RECT& ARect,
                                                             const TcxViewParamsRec& AViewParams,
                                                             bool AHorizontal) const {
  // Both classes must open, although only the combo box supplies a colour here; otherwise the
  // standard frame is drawn.
  if (!Theme(totListView) || !Theme(totComboBox)) {
    TcxStandardLookAndFeelPainter::PaintSchedulerSplitterFrame(ACanvas, ARect, AViewParams, AHorizontal);
    return;
  }
  RECT R = ARect;
  const TColor line = DefaultColor42();
  if (AHorizontal) {
    FillColor(ACanvas, RECT{R.left, R.top, R.right, R.top + 1}, line);
    FillColor(ACanvas, RECT{R.left, R.bottom - 1, R.right, R.bottom}, line);
    // Shrinks the fill by one pixel where the lines are, so it does not cover them, and widens it
    // by one at the open ends: 0, 0, 100, 6 becomes -1, 1, 101, 5. The other branch does the same
    // with the axes exchanged.
    InflateRect(&R, 1, -1);
  } else {
    FillColor(ACanvas, RECT{R.left, R.top, R.left + 1, R.bottom}, line);
    FillColor(ACanvas, RECT{R.right - 1, R.top, R.right, R.bottom}, line);
    InflateRect(&R, -1, 1);
  }
  ACanvas->FillFramedRect(R, AViewParams, {}, clDefault, 1);
}

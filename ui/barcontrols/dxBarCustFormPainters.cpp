// The command list's painters, and the command list's own painting through them.

#include "ui/barcontrols/dxBarCustFormPainters.h"

#include <algorithm>

#include "forms/ImgList.h"
#include "ui/barcontrols/dxBarCustForm.h"
#include "ui/barcontrols/dxBarItems.h"
#include "ui/barcontrols/dxBarPainters.h"
#include "ui/bars/dxBar.h"
#include "ui/bars/dxBarCommon.h"
#include "ui/base/dxOffice11.h"
#include "ui/base/dxThemeManager.h"

namespace {

// Every line starts with the glyph column; captions start at the same place in every style.
constexpr int32_t kCmdGlyphColumn = 23;
// Classic line: pixels 0 to 22 are the glyph column, pixel 23 is the parting line, and two free
// pixels follow before the caption at 26.
constexpr int32_t kCmdCaptionIndent = 26;
constexpr int32_t kCmdDropDownPart = 13;
constexpr int32_t kCmdComboButton = 12;

// Null when there is no item, the item has no manager, or the manager has no image list, so
// callers test only the result.
TCustomImageList* CmdImagesOf(TdxBarItem* AItem) {
  TdxBarManager* manager = AItem ? AItem->BarManager() : nullptr;
  return manager ? manager->Images() : nullptr;
}

bool CmdHasOwnGlyph(TdxBarItem* AItem) { return AItem && AItem->Glyph() && !AItem->Glyph()->Empty(); }

// A glyph of its own, or an image of the manager's list.
bool CmdShowsGlyph(TdxBarItem* AItem) {
  if (CmdHasOwnGlyph(AItem)) return true;
  // The index must lie inside the list: with 5 images, -1 and 5 both count as no glyph.
  // DrawCommandGlyph relies on this test and uses the list and index without checking them again.
  TCustomImageList* images = CmdImagesOf(AItem);
  return images && AItem->ImageIndex() >= 0 && AItem->ImageIndex() < images->Count();
}

// A null item gives false, since dynamic_cast of a null pointer yields null.
bool CmdIsDropDownButton(TdxBarItem* AItem) {
  auto* button = dynamic_cast<TdxBarButton*>(AItem);
  return button && button->ButtonStyle() == bsDropDown;
}

// The part lies one pixel inside the line on three sides. For R = {0, 0, 200, 22} it is {188, 1,
// 199, 21}, 11 pixels wide.
RECT CmdDropDownPart(const RECT& R) { return RECT{R.right - kCmdDropDownPart + 1, R.top + 1, R.right - 1, R.bottom - 1}; }

// A solid triangle pointing down, centred in R.
void CmdDownArrow(HDC DC, const RECT& R, TColor AColor) {
  const int32_t cx = (R.left + R.right) / 2, cy = (R.top + R.bottom) / 2;
  for (int32_t row = 0; row < 3; ++row) {
    // The rows are 5, 3 and 1 pixels wide and one pixel high, at cy - 1, cy and cy + 1; the fill
    // leaves out the right and bottom edges.
    RECT line{cx - 2 + row, cy - 1 + row, cx + 3 - row, cy + row};
    FillRectWithColor(DC, line, AColor);
  }
}

// One line of text, left-aligned and centred vertically in R, in the canvas font.
void CmdDrawText(TCanvas* ACanvas, RECT R, const String& AText, TColor AColor) {
  // The colour stays set on the canvas font after the call. DrawArrow reads it from there, so an
  // arrow drawn after the text takes the text's colour.
  ACanvas->Font()->SetColor(AColor);
  HDC dc = ACanvas->Handle();
  HGDIOBJ oldFont = SelectObject(dc, ACanvas->Font()->Handle());
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColor = SetTextColor(dc, ColorToRGB(AColor));
  // DrawText clips to R, so a long caption is cut at its right edge. DT_NOPREFIX prints an
  // ampersand as it stands; callers have already removed the accelerator marks.
  DrawText(dc, AText.c_str(), -1, &R, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
  SetTextColor(dc, oldColor);
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
}

// The colour of the manager's flat highlight brush (the colour the flat tool bars show a hot button in).
TColor CmdFlatHighlightColor(TdxBarItem* AItem) {
  TdxBarManager* manager = AItem ? AItem->BarManager() : nullptr;
  if (HBRUSH brush = manager ? manager->FlatBrush(4) : nullptr) {
    LOGBRUSH lb{};
    // GetObject returns the number of bytes it stored, so any other result means the brush could
    // not be read and the computed colour below is used.
    if (GetObject(brush, sizeof(lb), &lb) == sizeof(lb)) return static_cast<TColor>(lb.lbColor);
  }
  return CalcLightColor(-2, 30, 72);
}

}  // namespace

// ---- the base: the classic line ------------------------------------------------------------------------------------

const TdxBarCustomizingFormPainter* TdxBarCustomizingFormPainter::Instance() {
  // One shared instance per painter class, made on first use and kept until the program ends.
  // Callers get a plain pointer and must not delete it; drawing methods are const and take all
  // they need as arguments.
  static const TdxBarCustomizingFormPainter instance;
  return &instance;
}

// Draws a solid triangle pointing right, 4 pixels wide and 7 high, with (X, Y) as its top left
// corner. The colour comes from the canvas font, so the caption has to be drawn first.
void TdxBarCustomizingFormPainter::DrawArrow(TCanvas* ACanvas, int32_t X, bool ASelected, int32_t Y) const {
  const TColor color = ASelected && IsWhiteBtnFace() ? clWhite : ACanvas->Font()->Color();
  HDC dc = ACanvas->Handle();
  HBRUSH brush = CreateSolidBrush(ColorToRGB(color));
  HPEN pen = CreatePen(PS_SOLID, 1, ColorToRGB(color));
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  const POINT points[3] = {{X, Y}, {X, Y + 6}, {X + 3, Y + 3}};
  Polygon(dc, points, 3);
  // The old pen and brush go back before the new ones are deleted, because a GDI object must not
  // be deleted while it is selected into a device context.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
}

// The item is not needed here, but the flat painter's override looks up its manager's highlight
// brush through it.
TColor TdxBarCustomizingFormPainter::GetItemBackColor(bool ASelected, TdxBarItem*) const {
  return ASelected ? clHighlight : clBtnFace;
}

TColor TdxBarCustomizingFormPainter::GetItemTextColor(bool ASelected) const {
  return ASelected ? clHighlightText : clBtnText;
}

// Draws nothing by default; the standard and XP painters override it with a real focus frame.
void TdxBarCustomizingFormPainter::DrawFocusRect(TCanvas*, const RECT&, TdxBarItem*) const {}

// Draws over whatever the caller has already put in the column, so the line's background has to be
// filled first. The item's own glyph wins over an image of the manager's list.
void TdxBarCustomizingFormPainter::DrawCommandGlyph(HDC DC, const RECT& AColumn, TdxBarItem* AItem) const {
  if (!CmdShowsGlyph(AItem)) return;
  TdxBarGlyphParams p;
  p.KeepBackground = true;
  p.PaintRect = AColumn;
  p.Enabled = AItem->GetEnabled();
  int32_t w = 16, h = 16;
  if (CmdHasOwnGlyph(AItem)) {
    p.Bitmap = AItem->Glyph();
    w = p.Bitmap->Width();
    h = p.Bitmap->Height();
  } else {
    p.ImageList = CmdImagesOf(AItem);
    p.ImageIndex = AItem->ImageIndex();
    w = p.ImageList->Width();
    h = p.ImageList->Height();
  }
  // A glyph larger than the column is cut to it, centred.
  const int32_t cw = AColumn.right - AColumn.left, ch = AColumn.bottom - AColumn.top;
  // A 16 by 16 glyph in a column of 23 by 22 lands at (3, 3). For a 32 pixel wide one the offset
  // is -4, so it sticks out on both sides and PaintRect limits it to the column.
  const int32_t left = AColumn.left + (cw - w) / 2, top = AColumn.top + (ch - h) / 2;
  p.GlyphRect = RECT{left, top, left + w, top + h};
  DrawBarGlyph(DC, p);
}

void TdxBarCustomizingFormPainter::DrawCommandCaption(TCanvas* ACanvas, const RECT& R, bool ASelected,
                                                      const String& ACaption, TdxBarItem* AItem,
                                                      TColor AText) const {
  String shown = RemoveAmpersands(ACaption);
  // A container that has contents is shown in parentheses: "&Tools" becomes "(Tools)".
  if (auto* container = dynamic_cast<TCustomdxBarContainerItem*>(AItem); container && container->HasContents())
    shown = "(" + shown + ")";
  const bool dropDown = CmdIsDropDownButton(AItem);
  // Text comes before the arrow, which picks up the font colour set here. On a drop-down button
  // the text stops 13 pixels short of the right edge, leaving room for the arrow part.
  CmdDrawText(ACanvas, RECT{R.left + kCmdCaptionIndent, R.top, R.right - (dropDown ? kCmdDropDownPart : 0), R.bottom},
              shown, AText);
  if (dropDown) {
    const RECT part = CmdDropDownPart(R);
    // Centres the 4 pixel wide arrow in the part: for a line ending at 200 that is 188 + (11 - 4)
    // / 2 = 191. The submenu arrow below, at R.right - 9, gets the same X, so both kinds line up
    // down the list.
    DrawArrow(ACanvas, part.left + (part.right - part.left - 4) / 2, ASelected, R.top + 7);
  } else if (dynamic_cast<TCustomdxBarSubItem*>(AItem)) {
    DrawArrow(ACanvas, R.right - 9, ASelected, R.top + 7);
  }
}

// The box takes the right half of the line. For R = {0, 0, 200, 22} it is {100, 3, 198, 19}.
// Filling the box and limiting the caption both go through here, so the two cannot drift apart.
RECT TdxBarCustomizingFormPainter::EditBoxRect(const RECT& R) {
  return RECT{R.left + (R.right - R.left) / 2, R.top + 3, R.right - 2, R.bottom - 3};
}

// Returns the unframed box; the caller draws the frame, then shrinks the rectangle by the frame's
// width before passing it to DrawComboButton.
RECT TdxBarCustomizingFormPainter::FillEditBox(HDC DC, const RECT& R) {
  const RECT box = EditBoxRect(R);
  FillRectWithColor(DC, box, clWindow);
  return box;
}

void TdxBarCustomizingFormPainter::DrawEditCaption(TCanvas* ACanvas, const RECT& R, const String& ACaption,
                                                   TColor AText) const {
  const RECT box = EditBoxRect(R);
  CmdDrawText(ACanvas, RECT{R.left + kCmdCaptionIndent, R.top, box.left - 4, R.bottom}, RemoveAmpersands(ACaption),
              AText);
}

// Edits that are not combos get no button. AInner must be the box without its frame, or the button
// would paint over the frame.
void TdxBarCustomizingFormPainter::DrawComboButton(HDC DC, const RECT& AInner, TdxBarItem* AItem, bool AFlat) const {
  if (!dynamic_cast<TCustomdxBarCombo*>(AItem)) return;
  RECT button{AInner.right - kCmdComboButton, AInner.top, AInner.right, AInner.bottom};
  FillRectWithColor(DC, button, clBtnFace);
  if (AFlat) {
    FillRectWithColor(DC, RECT{button.left, button.top, button.left + 1, button.bottom}, clBtnShadow);
    // Leaves the parting line just drawn out of the area in which the arrow is centred.
    ++button.left;
  } else {
    DrawEdge(DC, &button, BDR_RAISEDINNER, BF_RECT);
  }
  CmdDownArrow(DC, button, clBtnText);
}

// The column and the one-pixel line that parts it from the caption keep the list's colour; the selection
// starts right of them.
void TdxBarCustomizingFormPainter::FillClassicLine(HDC DC, const RECT& R, bool ASelected, TdxBarItem* AItem) const {
  // The two fills meet without a gap: in a line from 0 to 200 they cover 0 to 24 and 24 to 200.
  // The colours come from GetItemBackColor, so an override of it changes this line too.
  FillRectWithColor(DC, RECT{R.left, R.top, R.left + kCmdGlyphColumn + 1, R.bottom}, GetItemBackColor(false, AItem));
  FillRectWithColor(DC, RECT{R.left + kCmdGlyphColumn + 1, R.top, R.right, R.bottom}, GetItemBackColor(ASelected, AItem));
}

void TdxBarCustomizingFormPainter::DrawButtonItem(TCanvas* ACanvas, const RECT& R, bool ASelected,
                                                  const String& ACaption, TdxBarItem* AItem) const {
  HDC dc = ACanvas->Handle();
  FillClassicLine(dc, R, ASelected, AItem);
  const RECT column{R.left, R.top, R.left + kCmdGlyphColumn, R.bottom};
  // A selected line raises an edge around its glyph, one pixel inside the column; without a glyph
  // the column stays plain.
  if (ASelected && CmdShowsGlyph(AItem)) {
    RECT edge = column;
    InflateRect(&edge, -1, -1);
    DrawEdge(dc, &edge, BDR_RAISEDINNER, BF_RECT);
  }
  DrawCommandGlyph(dc, column, AItem);
  if (CmdIsDropDownButton(AItem)) {
    RECT part = CmdDropDownPart(R);
    // The arrow part has its raised edge whether or not the line is selected, unlike in the flat
    // painter.
    DrawEdge(dc, &part, BDR_RAISEDINNER, BF_RECT);
  }
  DrawCommandCaption(ACanvas, R, ASelected, ACaption, AItem, GetItemTextColor(ASelected));
}

void TdxBarCustomizingFormPainter::DrawEditItem(TCanvas* ACanvas, const RECT& R, bool ASelected,
                                                const String& ACaption, TdxBarItem* AItem) const {
  HDC dc = ACanvas->Handle();
  FillClassicLine(dc, R, ASelected, AItem);
  DrawEditCaption(ACanvas, R, ACaption, GetItemTextColor(ASelected));
  RECT box = FillEditBox(dc, R);
  // The shrink must match the frame: EDGE_SUNKEN is two pixels thick, the plain frame one. A box
  // of {100, 3, 198, 19} leaves {102, 5, 196, 17} when selected and {101, 4, 197, 18} otherwise.
  if (ASelected) {
    DrawEdge(dc, &box, EDGE_SUNKEN, BF_RECT);
    InflateRect(&box, -2, -2);
  } else {
    FrameRectWithColor(dc, box, clBtnShadow);
    InflateRect(&box, -1, -1);
  }
  DrawComboButton(dc, box, AItem, false);
}

// ---- standard --------------------------------------------------------------------------------------------------------

const TdxBarCustomizingFormStandardPainter* TdxBarCustomizingFormStandardPainter::Instance() {
  static const TdxBarCustomizingFormStandardPainter instance;
  return &instance;
}

void TdxBarCustomizingFormStandardPainter::DrawFocusRect(TCanvas* ACanvas, const RECT& R, TdxBarItem*) const {
  // The frame runs around the whole line, glyph column included, two pixels in from its edges.
  RECT r = R;
  InflateRect(&r, -2, -2);
  ACanvas->DrawFocusRect(r);
}

// ---- flat ------------------------------------------------------------------------------------------------------------

const TdxBarCustomizingFormFlatPainter* TdxBarCustomizingFormFlatPainter::Instance() {
  static const TdxBarCustomizingFormFlatPainter instance;
  return &instance;
}

TColor TdxBarCustomizingFormFlatPainter::GetItemBackColor(bool ASelected, TdxBarItem* AItem) const {
  return ASelected ? CmdFlatHighlightColor(AItem) : clWindow;
}

TColor TdxBarCustomizingFormFlatPainter::GetItemTextColor(bool ASelected) const {
  return ASelected && IsWhiteBtnFace() ? clBtnFace : clBtnText;
}

// FillGlyphColumn, FrameSelection and FrameEditBox are the steps the Office11 painter replaces;
// the order of drawing stays in the flat painter's DrawFlatLine, DrawButtonItem and DrawEditItem.
void TdxBarCustomizingFormFlatPainter::FillGlyphColumn(HDC DC, const RECT& AColumn) const {
  FillRectWithColor(DC, AColumn, clBtnFace);
}

void TdxBarCustomizingFormFlatPainter::FrameSelection(HDC DC, const RECT& R) const {
  FrameRectWithColor(DC, R, clBtnShadow);
}

void TdxBarCustomizingFormFlatPainter::FrameEditBox(HDC DC, const RECT& R, bool) const {
  FrameRectWithColor(DC, R, clBtnShadow);
}

// A selected line is one framed block; otherwise the square glyph column stands out of the line.
void TdxBarCustomizingFormFlatPainter::DrawFlatLine(TCanvas* ACanvas, const RECT& R, bool ASelected,
                                                    TdxBarItem* AItem) const {
  HDC dc = ACanvas->Handle();
  // The column is as wide as the line is high: 22 pixels in a line of 22, not the fixed 23 of the
  // classic line. Captions still start at 26, so a taller line brings the column closer to the
  // text.
  const RECT column{R.left, R.top, R.left + (R.bottom - R.top), R.bottom};
  // The whole line is filled first, because the frame, the column and the glyph all go on top of
  // it.
  FillRectWithColor(dc, R, GetItemBackColor(ASelected, AItem));
  if (ASelected)
    FrameSelection(dc, R);
  else
    FillGlyphColumn(dc, column);
  DrawCommandGlyph(dc, column, AItem);
}

void TdxBarCustomizingFormFlatPainter::DrawButtonItem(TCanvas* ACanvas, const RECT& R, bool ASelected,
                                                      const String& ACaption, TdxBarItem* AItem) const {
  DrawFlatLine(ACanvas, R, ASelected, AItem);
  if (ASelected && CmdIsDropDownButton(AItem)) {
    // The arrow part shares the line's frame on the right.
    const RECT part = CmdDropDownPart(R);
    // For a line ending at 200 the part starts at 188, so this frame runs from 187 to 200 over the
    // full height. Its top, right and bottom fall on the selection frame, and only the left side
    // adds a new line.
    FrameSelection(ACanvas->Handle(), RECT{part.left - 1, R.top, R.right, R.bottom});
  }
  DrawCommandCaption(ACanvas, R, ASelected, ACaption, AItem, GetItemTextColor(ASelected));
}

void TdxBarCustomizingFormFlatPainter::DrawEditItem(TCanvas* ACanvas, const RECT& R, bool ASelected,
                                                    const String& ACaption, TdxBarItem* AItem) const {
  DrawFlatLine(ACanvas, R, ASelected, AItem);
  DrawEditCaption(ACanvas, R, ACaption, GetItemTextColor(ASelected));
  HDC dc = ACanvas->Handle();
  RECT box = FillEditBox(dc, R);
  FrameEditBox(dc, box, ASelected);
  InflateRect(&box, -1, -1);
  DrawComboButton(dc, box, AItem, true);
}

// ---- Office11 --------------------------------------------------------------------------------------------------------

const TdxBarCustomizingFormOffice11Painter* TdxBarCustomizingFormOffice11Painter::Instance() {
  static const TdxBarCustomizingFormOffice11Painter instance;
  return &instance;
}

// The colours of a menu of the style: its body, and its hot line.
TColor TdxBarCustomizingFormOffice11Painter::GetItemBackColor(bool ASelected, TdxBarItem*) const {
  return ASelected ? Office11Color41() : Office11Color32();
}

void TdxBarCustomizingFormOffice11Painter::FillGlyphColumn(HDC DC, const RECT& AColumn) const {
  FillMidToneGradientRect(DC, AColumn, Office11Color35(), Office11Color36(), true);
}

void TdxBarCustomizingFormOffice11Painter::FrameSelection(HDC DC, const RECT& R) const { FrameOffice11Rect(DC, R); }

// Only a selected line gets the style's own frame. The qualified call below runs the flat version
// directly; an unqualified one would come back here.
void TdxBarCustomizingFormOffice11Painter::FrameEditBox(HDC DC, const RECT& R, bool ASelected) const {
  if (ASelected)
    FrameOffice11Rect(DC, R);
  else
    TdxBarCustomizingFormFlatPainter::FrameEditBox(DC, R, ASelected);
}

// ---- XP ------------------------------------------------------------------------------------------------------------

const TdxBarCustomizingFormXPPainter* TdxBarCustomizingFormXPPainter::Instance() {
  static const TdxBarCustomizingFormXPPainter instance;
  return &instance;
}

namespace {

// A selected line under a visual style: the list's colour, then the theme's hot tool bar button over it.
// False (and nothing drawn) without a theme.
bool CmdDrawThemedHotLine(HDC DC, const RECT& R, TColor AFace) {
  HTHEME theme = OpenTheme(totToolBar);
  if (!theme) return false;
  FillRectWithColor(DC, R, AFace);
  DrawThemeBackground(theme, DC, TP_BUTTON, TS_HOT, &R, nullptr);
  return true;
}

}  // namespace

void TdxBarCustomizingFormXPPainter::DrawButtonItem(TCanvas* ACanvas, const RECT& R, bool ASelected,
                                                    const String& ACaption, TdxBarItem* AItem) const {
  HDC dc = ACanvas->Handle();
  // The theme is tried only for a selected line. If the helper returns true, the background is
  // already painted; if not, the classic drawing does the whole line, selection colours included.
  if (!ASelected || !CmdDrawThemedHotLine(dc, R, GetItemBackColor(false, AItem))) {
    TdxBarCustomizingFormPainter::DrawButtonItem(ACanvas, R, ASelected, ACaption, AItem);
    return;
  }
  DrawCommandGlyph(dc, RECT{R.left, R.top, R.left + kCmdGlyphColumn, R.bottom}, AItem);
  // Selection is passed as false because the hot button lies on the list's normal colour: text and
  // arrow keep their unselected colours instead of those meant for the highlight.
  DrawCommandCaption(ACanvas, R, false, ACaption, AItem, GetItemTextColor(false));
}

void TdxBarCustomizingFormXPPainter::DrawEditItem(TCanvas* ACanvas, const RECT& R, bool ASelected,
                                                  const String& ACaption, TdxBarItem* AItem) const {
  HDC dc = ACanvas->Handle();
  if (!ASelected || !CmdDrawThemedHotLine(dc, R, GetItemBackColor(false, AItem))) {
    TdxBarCustomizingFormPainter::DrawEditItem(ACanvas, R, ASelected, ACaption, AItem);
    return;
  }
  DrawEditCaption(ACanvas, R, ACaption, GetItemTextColor(false));
  RECT box = FillEditBox(dc, R);
  // On a themed line the box has a one pixel frame and a flat combo button, so it shrinks by one
  // pixel, not by the two of the classic sunken edge.
  FrameRectWithColor(dc, box, clBtnShadow);
  InflateRect(&box, -1, -1);
  DrawComboButton(dc, box, AItem, true);
}

void TdxBarCustomizingFormXPPainter::DrawFocusRect(TCanvas* ACanvas, const RECT& R, TdxBarItem* AItem) const {
  RECT r = R;
  // Skips the glyph column and the parting line, 23 + 1 pixels, so the frame surrounds only the
  // caption side. Without a glyph it takes the full line.
  if (CmdShowsGlyph(AItem)) r.left += 24;
  ACanvas->DrawFocusRect(r);
}

// ---- the choice --------------------------------------------------------------------------------------------------

TdxBarCustomizingFormPainterClass GetCustomizingFormPainterClass(const TdxBarItemControlPainter* ABarPainter) {
  // A null bar painter fails every cast here and ends at the standard painter.
  if (dynamic_cast<const TdxBarItemControlXPPainter*>(ABarPainter)) return TdxBarCustomizingFormXPPainter::Instance();
  // The Office11 bar painter is a flat one: it is asked first.
  if (dynamic_cast<const TdxBarItemControlOffice11Painter*>(ABarPainter))
    return TdxBarCustomizingFormOffice11Painter::Instance();
  if (dynamic_cast<const TdxBarItemControlFlatPainter*>(ABarPainter)) return TdxBarCustomizingFormFlatPainter::Instance();
  return TdxBarCustomizingFormStandardPainter::Instance();
}

// ---- the command list's painting -----------------------------------------------------------------------------------

TdxBarCustomizingFormPainterClass TCommandsListBox::Painter() const {
  // Looked up afresh on each call, so a change of the manager's painter takes effect at the next
  // drawing. Without a manager the standard painter is used.
  return GetCustomizingFormPainterClass(BarManager ? BarManager->PainterClass() : nullptr);
}

void TCommandsListBox::DrawLine(int32_t AIndex, const RECT& R, bool ASelected, bool AFocused) {
  TdxBarItem* item = ItemAt(AIndex);
  if (!item) return;
  TdxBarCustomizingFormPainterClass painter = Painter();
  TCanvas* canvas = Canvas();
  // Each line starts from the list's own font, because drawing the previous line's caption changed
  // the colour of the canvas font.
  canvas->Font()->Assign(Font());
  const String caption = Items()->Strings(AIndex);
  if (dynamic_cast<TdxBarEdit*>(item))
    painter->DrawEditItem(canvas, R, ASelected, caption, item);
  else
    painter->DrawButtonItem(canvas, R, ASelected, caption, item);
  // The focus frame comes last, as the item drawing fills the whole line and would cover it.
  if (AFocused) painter->DrawFocusRect(canvas, R, item);
}

// The lines that show, the focused one with its frame, and below the last line the painter's background.
void TCommandsListBox::PaintLines(HDC DC, const RECT& AUpdate) {
  TCanvas* canvas = Canvas();
  // The painters draw through the canvas, so it borrows the caller's DC for the length of this
  // call.
  canvas->SetHandle(DC);
  const RECT client = ClientRect();
  const int32_t count = Items()->Count(), current = ItemIndex();
  const bool focused = Focused();
  int32_t bottom = client.top;
  for (int32_t i = std::max(TopIndex(), 0); i < count; ++i) {
    const RECT r = ItemRect(i);
    if (r.top >= client.bottom) break;
    // Moved on before the update test, so lines that need no repainting still count. Otherwise the
    // fill below the loop would wipe them out.
    bottom = r.bottom;
    RECT common{};
    if (IntersectRect(&common, &r, &AUpdate)) DrawLine(i, r, i == current, focused && i == current);
  }
  // Three lines of 22 pixels in a client area 100 high leave 66 to 100 to fill. With an empty
  // list, bottom is still client.top and the whole area is filled.
  if (bottom < client.bottom)
    FillRectWithColor(DC, RECT{client.left, bottom, client.right, client.bottom}, Painter()->GetBackgroundColor());
  // The DC belongs to the caller, so the canvas must let go of it before returning.
  canvas->SetHandle(nullptr);
}

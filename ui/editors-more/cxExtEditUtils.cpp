// The small routines under the label and the check list box.

#include "ui/editors-more/cxExtEditUtils.h"

#include <cmath>

#include "forms/Controls.h"
#include "forms/Graphics.h"
#include "rtl/FormatSettings.h"
#include "rtl/ScopeExit.h"
#include "rtl/SysUtils.h"
#include "ui/base/cxGraphics.h"
#include "ui/editors-more/cxCheckBox.h"
#include "ui/editors-more/cxImage.h"
#include "ui/editors-more/cxRadioGroup.h"
#include "ui/editors/cxTextEdit.h"
#include "winapi/WinGdi.h"
#include "winapi/WinText.h"

// Supports controls that paint text, values or their surroundings without relying on a window of
// their own. The value helpers hand a Variant to whichever editor picture matches and test texts
// before they are taken as numbers. The painting half redraws the parent and the windowed siblings
// below a control into that control's canvas: PaintParentBackground sets up clip and origin, then
// ExtEditPaintControlCopy walks down the child windows. The two share the csPaintCopy state, which
// stops a control being copied from asking for its own background again. The rest is flag
// building, font turning and fixed tables of colour names.
int32_t ClampedRectWidth(const RECT& R) { return R.right > R.left ? R.right - R.left : 0; }
int32_t ClampedRectHeight(const RECT& R) { return R.bottom > R.top ? R.bottom - R.top : 0; }

// The casts are tried in order and the first match takes the value. The text branch needs a second
// match: if AViewInfo is not a text view info, nothing is handed over. View data of another kind,
// or null, falls through all the casts and leaves AViewInfo as it was.
void SetEditViewInfoValue(TcxCustomEditViewData* AData, TcxCanvas* ACanvas, const Variant& AValue,
                          TcxCustomEditViewInfo* AViewInfo) {
  if (auto* check = dynamic_cast<TcxCustomCheckBoxViewData*>(AData))
    check->SetDrawTextFromValue(AValue, AViewInfo);
  else if (auto* radio = dynamic_cast<TcxCustomRadioGroupViewData*>(AData))
    radio->SetDrawTextFromValue(AValue, AViewInfo);
  else if (auto* image = dynamic_cast<TcxImageViewData*>(AData))
    image->SetDrawTextFromValue(ACanvas, AValue, AViewInfo);
  else if (auto* text = dynamic_cast<TcxCustomTextEditViewData*>(AData))
    if (auto* textInfo = dynamic_cast<TcxCustomTextEditViewInfo*>(AViewInfo)) text->SetDrawTextFromValue(AValue, textInfo);
}

// Bits are added to AFlags and never cleared, so a caller that passes conflicting alignment bits
// keeps them. Example for DrawText: right, vertically centred and without an accelerator gives
// DT_RIGHT, DT_VCENTER and DT_NOPREFIX on top of AFlags.
uint32_t GetLabelTextFlags(uint32_t AFlags, TAlignment AHorizontal, TcxEditVertAlignment AVertical,
                           bool AShowAccelChar, bool AForDrawText, int32_t ATabCount, bool AWordWrap,
                           bool AEllipsis) {
  // Each row: the DrawText value, then the canvas value.
  static constexpr uint32_t horizontal[3][2] = {{0, tfAlignLeft}, {DT_RIGHT, tfAlignRight}, {DT_CENTER, tfAlignHCenter}};
  // The enum values themselves pick the row, so the rows must follow the numeric order of the two
  // alignment types: near side, far side, centre. Values outside 0..2 have no row.
  static constexpr uint32_t vertical[3][2] = {{0, tfAlignTop}, {DT_BOTTOM, tfAlignBottom}, {DT_VCENTER, tfAlignVCenter}};
  const int column = AForDrawText ? 0 : 1;
  uint32_t flags = AFlags;
  flags |= horizontal[AHorizontal][column];
  flags |= vertical[AVertical][column];
  // The two drawing routes have opposite defaults. DrawText treats an ampersand as an accelerator
  // mark unless DT_NOPREFIX forbids it, while the canvas has to be asked with tfShowPrefix. Hence
  // one flag is set when the setting is on and the other when it is off.
  if (AShowAccelChar)
    flags |= AForDrawText ? 0u : tfShowPrefix;
  else
    flags |= AForDrawText ? DT_NOPREFIX : 0u;
  if (AWordWrap) flags |= AForDrawText ? DT_WORDBREAK : tfWordBreak;
  if (AEllipsis) flags |= AForDrawText ? DT_END_ELLIPSIS : tfShowEndEllipsis;
  if (ATabCount > 0) flags |= AForDrawText ? (DT_EXPANDTABS | DT_TABSTOP) : tfExpandTabs;
  return flags;
}

bool IsVarEmpty(const Variant& AValue) { return VarIsNull(AValue) || VarIsEmpty(AValue); }

// The parsed number is thrown away; the test is whether it fits an int32_t. " 42 " passes after
// trimming, 2147483648 is one too large and fails.
bool IsIntegerText(const String& AText) {
  const String text = Trim(AText);
  int32_t value = 0;
  return !text.empty() && TryStrToInt(text, value);
}

bool IsFloatText(const String& AText) {
  const String text = Trim(AText);
  if (text.empty()) return false;
  const char separator = FormatSettings().DecimalSeparator;
  bool separatorSeen = false;
  // This pass is stricter than the parser below: exponents, plus signs, group separators and inner
  // blanks end it at once. With a point as separator, "-12.5" gets through, "1e5" stops at the e
  // and "1.2.3" at the second point.
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') continue;
    if (c == '-' && i == 0) continue;
    if (c == separator && !separatorSeen) {
      separatorSeen = true;
      continue;
    }
    return false;
  }
  double value = 0;
  // Texts such as a lone minus sign or a lone separator survive the loop, so the parser has the
  // last word. The bound also turns away results just under the largest double.
  return TryStrToFloat(text, value, FormatSettings()) && std::fabs(value) <= 1.7e308;
}

// ---- painting what lies under a control ----------------------------------------------------------------

namespace {

// AArea must be in the client coordinates of the child's parent, as Left and Top are. Rectangles
// that merely touch do not intersect, and a child of zero width or height never does.
bool ExtEditChildInArea(TWinControl* AChild, const RECT& AArea) {
  const RECT bounds{AChild->Left(), AChild->Top(), AChild->Left() + AChild->Width(),
                    AChild->Top() + AChild->Height()};
  RECT common{};
  return IntersectRect(&common, &bounds, &AArea) != FALSE;
}

// Paints AControl (whose client coordinates are the device context's logical ones on entry for the top
// control, its parent's for a child) as a copy, then its windowed children below AStopAt. AArea is the
// part to be painted in the coordinates the control's own paint uses.
void ExtEditPaintControlCopy(TWinControl* AControl, HDC DC, TControl* AStopAt, RECT AArea, bool AIsTop) {
  // Origin, clip and control state are all changed below. The scope exit puts them back however
  // the function ends, so a sibling painted next starts from the parent's coordinates and clip
  // again.
  const int saved = SaveDC(DC);
  const TControlState state = AControl->ControlState();
  ScopeExit restore([&] {
    AControl->SetControlState(state);
    RestoreDC(DC, saved);
  });
  // From here on the child's own corner is logical 0,0. For a child at Left 30 the window origin
  // moves to -30, so its x of 0 lands where the parent has 30, and an area starting at 40 now
  // starts at 10.
  if (!AIsTop) {
    OffsetWindowOrgEx(DC, -AControl->Left(), -AControl->Top(), nullptr);
    OffsetRect(&AArea, -AControl->Left(), -AControl->Top());
  }
  // While this state is on, a call of PaintParentBackground for this control returns at once.
  // Without it a transparent control painted as a copy would start painting its own parent from
  // inside this run.
  AControl->SetControlState(state + csPaintCopy);
  if (!AIsTop && AControl->HandleAllocated()) {
    // A child's frame is not part of its client painting: draw it, then paint inside it.
    RECT frame{0, 0, AControl->Width(), AControl->Height()};
    const LONG exStyle = GetWindowLong(AControl->Handle(), GWL_EXSTYLE);
    const LONG style = GetWindowLong(AControl->Handle(), GWL_STYLE);
    // The client edge wins over the plain border, so at most one frame is drawn. BF_ADJUST shrinks
    // the rectangle by the line's thickness; a sunken edge is two pixels, which leaves frame.left
    // and frame.top at 2 for the shift below.
    if (exStyle & WS_EX_CLIENTEDGE)
      DrawEdge(DC, &frame, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    else if (style & WS_BORDER)
      DrawEdge(DC, &frame, BDR_RAISEDOUTER | BDR_SUNKENOUTER, BF_RECT | BF_ADJUST | BF_MONO);
    if (frame.left != 0 || frame.top != 0) {
      OffsetWindowOrgEx(DC, -frame.left, -frame.top, nullptr);
      OffsetRect(&AArea, -frame.left, -frame.top);
    }
  }
  // The clip is given in logical coordinates and therefore has to follow the origin shifts. It can
  // only narrow what the caller set, so a child stays inside the visible part of its parents.
  IntersectClipRect(DC, 0, 0, AControl->ClientWidth(), AControl->ClientHeight());
  AControl->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), reinterpret_cast<LPARAM>(DC));
  AControl->Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
  // Children are taken from the bottom of the stack upwards, and those from AStopAt on lie at or
  // above the control that asked. AStopAt is met just in the list of its own parent; deeper levels
  // run through to their end. Children without a window are passed over here.
  for (int32_t i = 0; i < AControl->ControlCount(); ++i) {
    TControl* child = AControl->Controls(i);
    if (child == AStopAt) break;
    auto* windowed = dynamic_cast<TWinControl*>(child);
    if (windowed && windowed->Visible() && ExtEditChildInArea(windowed, AArea))
      ExtEditPaintControlCopy(windowed, DC, AStopAt, AArea, false);
  }
}

}  // namespace

void PaintParentBackground(TControl* AControl, TcxCanvas* ACanvas, const RECT& R) {
  if (!AControl || AControl->ControlState().Contains(csPaintCopy)) return;
  TWinControl* parent = AControl->Parent();
  if (!parent) return;
  // R moves from the control's coordinates to the parent's. For a control at 20,10 an R of
  // 0,0,50,20 becomes 20,10,70,30: the clip is then 50 by 20 at the origin, and the parent's point
  // 20,10 is drawn at canvas 0,0.
  RECT area = R;
  OffsetRect(&area, AControl->Left(), AControl->Top());
  HDC dc = ACanvas->Handle();
  const int saved = SaveDC(dc);
  ScopeExit restore([&] { RestoreDC(dc, saved); });
  // The rectangle's top-left corner lands on the canvas origin; nothing outside its size is touched.
  IntersectClipRect(dc, 0, 0, ClampedRectWidth(area), ClampedRectHeight(area));
  // This must come after the clip, which is stated in the canvas's unshifted coordinates. The
  // parent is then painted as the top control, so neither its own Left and Top nor a frame enter
  // the picture.
  OffsetWindowOrgEx(dc, area.left, area.top, nullptr);
  ExtEditPaintControlCopy(parent, dc, AControl, area, true);
}

bool SetRotatedFont(TcxCanvas* ACanvas, TFont* AFont, int32_t AAngle) {
  ACanvas->Font()->Assign(AFont);
  HDC dc = ACanvas->Handle();
  TEXTMETRIC metrics{};
  // The font is selected just long enough to read its metrics. Putting the old object back leaves
  // the device context as the canvas had it.
  HGDIOBJ old = SelectObject(dc, ACanvas->Font()->Handle());
  GetTextMetrics(dc, &metrics);
  SelectObject(dc, old);
  const bool trueType = (metrics.tmPitchAndFamily & TMPF_TRUETYPE) != 0;
  // The double remainder copes with negative angles, as C++ keeps the sign: -90 gives -90, then
  // 270; 450 gives 90. Orientation counts tenths of a degree, so 90 is stored as 900. Other font
  // kinds stay unturned, which the caller learns from the result.
  const int32_t angle = ((AAngle % 360) + 360) % 360;
  if (trueType && angle != 0) ACanvas->Font()->SetOrientation(angle * 10);
  return trueType;
}

// ---- colour names ---------------------------------------------------------------------------------------

const char* const WebColorNamesByHue[cxWebColorCount] = {
    "LightPink", "Pink", "Crimson", "LavenderBlush", "PaleVioletRed", "HotPink", "DeepPink", "MediumVioletRed",
    "Orchid", "Thistle", "Plum", "Violet", "Magenta", "Fuchsia", "DarkMagenta", "Purple", "MediumOrchid",
    "DarkViolet", "DarkOrchid", "Indigo", "BlueViolet", "MediumPurple", "MediumSlateBlue", "SlateBlue",
    "DarkSlateBlue", "Lavender", "GhostWhite", "Blue", "MediumBlue", "MidnightBlue", "DarkBlue", "Navy",
    "RoyalBlue", "CornflowerBlue", "LightSteelBlue", "LightSlateGray", "SlateGray", "DodgerBlue", "AliceBlue",
    "SteelBlue", "LightSkyBlue", "SkyBlue", "DeepSkyBlue", "LightBlue", "PowderBlue", "CadetBlue", "Azure",
    "LightCyan", "PaleTurquoise", "Cyan", "Aqua", "DarkTurquoise", "DarkSlateGray", "DarkCyan", "Teal",
    "MediumTurquoise", "LightSeaGreen", "Turquoise", "Aquamarine", "MediumAquamarine", "MediumSpringGreen",
    "MintCream", "SpringGreen", "MediumSeaGreen", "SeaGreen", "Honeydew", "LightGreen", "PaleGreen",
    "DarkSeaGreen", "LimeGreen", "Lime", "ForestGreen", "Green", "DarkGreen", "Chartreuse", "LawnGreen",
    "GreenYellow", "DarkOliveGreen", "YellowGreen", "OliveDrab", "Beige", "LightGoldenrodYellow", "Ivory",
    "LightYellow", "Yellow", "Olive", "DarkKhaki", "LemonChiffon", "PaleGoldenrod", "Khaki", "Gold", "Cornsilk",
    "Goldenrod", "DarkGoldenrod", "FloralWhite", "OldLace", "Wheat", "Moccasin", "Orange", "PapayaWhip",
    "BlanchedAlmond", "NavajoWhite", "AntiqueWhite", "Tan", "BurlyWood", "Bisque", "DarkOrange", "Linen",
    "Peru", "PeachPuff", "SandyBrown", "Chocolate", "SaddleBrown", "Seashell", "Sienna", "LightSalmon", "Coral",
    "OrangeRed", "DarkSalmon", "Tomato", "MistyRose", "Salmon", "Snow", "LightCoral", "RosyBrown", "IndianRed",
    "Red", "Brown", "FireBrick", "DarkRed", "Maroon", "White", "WhiteSmoke", "Gainsboro", "LightGrey", "Silver",
    "DarkGray", "Gray", "DimGray", "Black",
};

// Alphabetical, and nothing here sorts it, so a new name has to go in its place. The size is fixed
// by cxWebColorCount, shared with the table by hue: one name too many does not compile, one too
// few leaves a null pointer at the end.
const char* const WebColorNamesSorted[cxWebColorCount] = {
    "AliceBlue", "AntiqueWhite", "Aqua", "Aquamarine", "Azure", "Beige", "Bisque", "Black", "BlanchedAlmond",
    "Blue", "BlueViolet", "Brown", "BurlyWood", "CadetBlue", "Chartreuse", "Chocolate", "Coral",
    "CornflowerBlue", "Cornsilk", "Crimson", "Cyan", "DarkBlue", "DarkCyan", "DarkGoldenrod", "DarkGray",
    "DarkGreen", "DarkKhaki", "DarkMagenta", "DarkOliveGreen", "DarkOrange", "DarkOrchid", "DarkRed",
    "DarkSalmon", "DarkSeaGreen", "DarkSlateBlue", "DarkSlateGray", "DarkTurquoise", "DarkViolet", "DeepPink",
    "DeepSkyBlue", "DimGray", "DodgerBlue", "FireBrick", "FloralWhite", "ForestGreen", "Fuchsia", "Gainsboro",
    "GhostWhite", "Gold", "Goldenrod", "Gray", "Green", "GreenYellow", "Honeydew", "HotPink", "IndianRed",
    "Indigo", "Ivory", "Khaki", "Lavender", "LavenderBlush", "LawnGreen", "LemonChiffon", "LightBlue",
    "LightCoral", "LightCyan", "LightGoldenrodYellow", "LightGreen", "LightGrey", "LightPink", "LightSalmon",
    "LightSeaGreen", "LightSkyBlue", "LightSlateGray", "LightSteelBlue", "LightYellow", "Lime", "LimeGreen",
    "Linen", "Magenta", "Maroon", "MediumAquamarine", "MediumBlue", "MediumOrchid", "MediumPurple",
    "MediumSeaGreen", "MediumSlateBlue", "MediumSpringGreen", "MediumTurquoise", "MediumVioletRed",
    "MidnightBlue", "MintCream", "MistyRose", "Moccasin", "NavajoWhite", "Navy", "OldLace", "Olive",
    "OliveDrab", "Orange", "OrangeRed", "Orchid", "PaleGoldenrod", "PaleGreen", "PaleTurquoise",
    "PaleVioletRed", "PapayaWhip", "PeachPuff", "Peru", "Pink", "Plum", "PowderBlue", "Purple", "Red",
    "RosyBrown", "RoyalBlue", "SaddleBrown", "Salmon", "SandyBrown", "SeaGreen", "Seashell", "Sienna", "Silver",
    "SkyBlue", "SlateBlue", "SlateGray", "Snow", "SpringGreen", "SteelBlue", "Tan", "Teal", "Thistle", "Tomato",
    "Turquoise", "Violet", "Wheat", "White", "WhiteSmoke", "Yellow", "YellowGreen",
};

const char* const HtmlBasicColorNames[cxHtmlBasicColorCount] = {
    "Black", "Silver", "Gray", "White", "Maroon", "Red", "Purple", "Fuchsia",
    "Green", "Lime", "Olive", "Yellow", "Navy", "Blue", "Teal", "Aqua"};

// The first sixteen entries are the same colours as in HtmlBasicColorNames but in another order,
// so an index into one table means nothing in the other.
const char* const SystemColorConstantNames[cxSystemColorConstantCount] = {
    "clBlack", "clMaroon", "clGreen", "clOlive", "clNavy", "clPurple", "clTeal", "clGray", "clSilver", "clRed",
    "clLime", "clYellow", "clBlue", "clFuchsia", "clAqua", "clWhite", "clMoneyGreen", "clSkyBlue", "clCream",
    "clMedGray", "clActiveBorder", "clActiveCaption", "clAppWorkSpace", "clBackground", "clBtnFace",
    "clBtnHighlight", "clBtnShadow", "clBtnText", "clCaptionText", "clDefault", "clGradientActiveCaption",
    "clGradientInactiveCaption", "clGrayText", "clHighlight", "clHighlightText", "clHotLight",
    "clInactiveBorder", "clInactiveCaption", "clInactiveCaptionText", "clInfoBk", "clInfoText", "clMenu",
    "clMenuBar", "clMenuHighlight", "clMenuText", "clNone", "clScrollBar", "cl3DDkShadow", "cl3DLight",
    "clWindow", "clWindowFrame", "clWindowText",
};

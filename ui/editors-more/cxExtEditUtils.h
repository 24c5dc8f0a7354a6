#pragma once
// Small routines shared by the label and the check list box: clamped rectangle sizes, a label's text flags,
// checks on values and texts, painting what lies under a transparent control, selecting a rotated font, and
// handing a value to an editor picture painted without a control.

#include <cstdint>

#include "ui/editors/cxEdit.h"
#include "winapi/Windows.h"

class TControl;
class TFont;
class TcxCanvas;

// Right - Left (Bottom - Top), 0 when negative.
int32_t ClampedRectWidth(const RECT& R);
int32_t ClampedRectHeight(const RECT& R);

// AFlags with the bits of each setting added: the platform's DrawText flags when AForDrawText is on, else
// the suite's canvas text flags.
uint32_t GetLabelTextFlags(uint32_t AFlags, TAlignment AHorizontal, TcxEditVertAlignment AVertical,
                           bool AShowAccelChar, bool AForDrawText, int32_t ATabCount, bool AWordWrap,
                           bool AEllipsis);

// Null or Empty.
bool IsVarEmpty(const Variant& AValue);
// The trimmed text is not empty and is a whole 32-bit integer.
bool IsIntegerText(const String& AText);
// The trimmed text is not empty, holds only digits, at most one decimal separator of the locale and a
// minus sign in front, and its value lies within +-1.7e308.
bool IsFloatText(const String& AText);

// Paints into ACanvas what the parent window and the windowed siblings below AControl show in R (in the
// control's coordinates). Does nothing without a parent or while the control itself is painted as a copy.
void PaintParentBackground(TControl* AControl, TcxCanvas* ACanvas, const RECT& R);

// Assigns AFont to the canvas; a TrueType font is turned by AAngle degrees (brought into 0..359).
// Answers whether the font is TrueType.
bool SetRotatedFont(TcxCanvas* ACanvas, TFont* AFont, int32_t AAngle);

// A host that paints values through editors without a control (a grid cell, a lookup list cell) hands
// the value to the picture as the kind of editor shows it: a text editor its display text, the check box
// its state, the radio group its chosen item, the image editor its picture. Other kinds show nothing of it.
void SetEditViewInfoValue(TcxCustomEditViewData* AData, TcxCanvas* ACanvas, const Variant& AValue,
                          TcxCustomEditViewInfo* AViewInfo);

// Colour-name tables kept for designers and property editors.
inline constexpr int32_t cxWebColorCount = 140;
inline constexpr int32_t cxHtmlBasicColorCount = 16;
inline constexpr int32_t cxSystemColorConstantCount = 52;
extern const char* const WebColorNamesByHue[cxWebColorCount];
extern const char* const WebColorNamesSorted[cxWebColorCount];
extern const char* const HtmlBasicColorNames[cxHtmlBasicColorCount];
extern const char* const SystemColorConstantNames[cxSystemColorConstantCount];

#pragma once
// Small routines shared by the label and the check list box: clamped rectangle sizes, a label's text flags,
// checks on values and texts, painting what lies under a transparent control, and selecting a rotated font.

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

// Colour-name tables kept for designers and property editors.
inline constexpr int32_t cxWebColorCount = 140;
inline constexpr int32_t cxHtmlBasicColorCount = 16;
inline constexpr int32_t cxSystemColorConstantCount = 52;
extern const char* const WebColorNamesByHue[cxWebColorCount];
extern const char* const WebColorNamesSorted[cxWebColorCount];
extern const char* const HtmlBasicColorNames[cxHtmlBasicColorCount];
extern const char* const SystemColorConstantNames[cxSystemColorConstantCount];

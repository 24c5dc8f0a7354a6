#pragma once
// Drawing that bar styles of different families share: the classic menu line (a glyph cell, a one-pixel
// column, the caption) of the Standard and XP styles, and the glyph over its cell's own fill of the Office11
// and XP styles.

#include "ui/bars/dxBar.h"

namespace dxbarcontrols_detail {

// A menu line's glyph cell, the column after it and its caption, through the painter's own operations.
void DrawClassicItemCaption(const TdxBarItemControlPainter& APainter, TdxBarItemControl* AItem, HDC DC, RECT& R,
                            bool AHot, bool AGlyphColumn, bool ADown);

// A glyph over the fill its cell got from the painter's DrawGlyphFrame (kept), without the flat look's shadow;
// AFaded tints idle glyphs.
void DrawGlyphOverCell(const TdxBarItemControlPainter& APainter, TdxBarItemControl* AItem, HDC DC, HBRUSH ABrush,
                       bool AGlyphFits, const RECT& ACell, const RECT& AGlyphRect, TBitmap* AGlyph,
                       TCustomImageList* AImages, int32_t AImageIndex, const TdxBarPaintFlags& AFlags, bool AFaded);

// The caption area beside an edit: the painter's GetEditCaptionWidth of the caption's width (without
// ampersands) at R's left; R's left moves past it.
RECT TakeEditCaptionArea(const TdxBarItemControlPainter& APainter, TdxBarItemControl* AItem, HDC DC, RECT& R,
                         const String& ACaption);
// The caption in its area, right-aligned, ending 5 pixels before the area's right edge.
void DrawEditCaptionText(const TdxBarItemControlPainter& APainter, TdxBarItemControl* AItem, HDC DC,
                         const RECT& AArea, const String& ACaption, bool ASelected, bool AFlatText);

// A combo's drop-down button R in the classic layout, inside the frame the caller drew: the pixel column left
// of it in AColumnBrush, the inside in the brush of the painter's GetDropDownButtonColors and the arrow
// centred, moved 1 right and down while dropped down (AFlatArrow: drawn once in the colours' index, never
// embossed).
void DrawDropDownButtonInside(const TdxBarItemControlPainter& APainter, TdxBarItemControl* AItem, HDC DC,
                              const RECT& R, HBRUSH AColumnBrush, bool AHot, bool ADroppedDown, bool AEnabled,
                              bool AFlatArrow);
// The arrow of a drop-down button R: half its width (odd), pointing down, in a system colour; a disabled one
// embossed when AEmboss; AShift moves it 1 right and down.
void DrawDropDownArrow(HDC DC, const RECT& R, int32_t AColorIndex, bool AEnabled, bool AEmboss, bool AShift);

// A one-pixel line without its end point (the platform's MoveTo / LineTo rule), in a colour.
void FlatLine(HDC DC, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, COLORREF AColor);

// The item of a button control whose Down is set.
bool IsButtonDown(TdxBarItemControl* AItem);

// The mark area of a docked bar in the flat and enhanced styles: the 11-pixel strip at the bar's far end, in
// client coordinates. False for a floating bar, whose caption places it each style its own way.
bool DockedMarkStrip(TCustomdxBarControl* ABar, RECT& R);

}  // namespace dxbarcontrols_detail

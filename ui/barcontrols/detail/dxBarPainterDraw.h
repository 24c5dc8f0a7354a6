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

// A one-pixel line without its end point (the platform's MoveTo / LineTo rule), in a colour.
void FlatLine(HDC DC, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, COLORREF AColor);

// The item of a button control whose Down is set.
bool IsButtonDown(TdxBarItemControl* AItem);

}  // namespace dxbarcontrols_detail

#pragma once
// Drawing that two bar styles of different families share: the classic menu line (a glyph cell, a one-pixel
// column, the caption) of the Standard and XP styles.

#include "ui/bars/dxBar.h"

namespace dxbarcontrols_detail {

// A menu line's glyph cell, the column after it and its caption, through the painter's own operations.
void DrawClassicItemCaption(const TdxBarItemControlPainter& APainter, TdxBarItemControl* AItem, HDC DC, RECT& R,
                            bool AHot, bool AGlyphColumn, bool ADown);

// The item of a button control whose Down is set.
bool IsButtonDown(TdxBarItemControl* AItem);

}  // namespace dxbarcontrols_detail

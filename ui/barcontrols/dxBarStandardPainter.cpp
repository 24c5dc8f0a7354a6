// The Standard and Enhanced painters: raised and sunken edges in the system button colours. Enhanced keeps
// the Standard drawing with one grip finger instead of two.

#include "ui/barcontrols/dxBarPainters.h"

#include "forms/Controls.h"
#include "ui/bars/dxBarCommon.h"

const TdxBarItemControlStandardPainter* TdxBarItemControlStandardPainter::Instance() {
  static const TdxBarItemControlStandardPainter painter;
  return &painter;
}

const TdxBarItemControlEnhancedPainter* TdxBarItemControlEnhancedPainter::Instance() {
  static const TdxBarItemControlEnhancedPainter painter;
  return &painter;
}

void TdxBarItemControlStandardPainter::DrawButtonEdge(TdxBarItemControl*, HDC DC, RECT& R) const {
  DrawEdge(DC, &R, BDR_SUNKENOUTER, BF_RECT);
  InflateRect(&R, -1, -1);
}

void TdxBarItemControlStandardPainter::DrawCheckedButton(TdxBarItemControl* AItem, HDC DC, bool AState, bool AEdge,
                                                         const RECT& R) const {
  RECT r = R;
  HBRUSH bar = GetBkBrush(AItem->Parent());
  if (AEdge)
    DrawEdge(DC, &r, AState ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
  else
    FrameRect(DC, &r, bar);
  InflateRect(&r, -1, -1);
  FillRect(DC, &r, bar);
}

void TdxBarItemControlStandardPainter::DrawGlyphFrame(TdxBarItemControl* AItem, HDC DC, HBRUSH ABrush,
                                                      bool AGlyphFits, const RECT& ACell,
                                                      const TdxBarPaintFlags& AFlags) const {
  const bool menuCellWithoutGlyph = AFlags.Kind != dxBarPaintToolbar && AFlags.NoGlyph;
  if (AFlags.Down || (AFlags.Hot && !menuCellWithoutGlyph)) {
    RECT r = ACell;
    DrawEdge(DC, &r, AFlags.Pressed || AFlags.Down ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    return;
  }
  if (AGlyphFits) FrameItemRect(AItem, DC, AFlags.Down || AFlags.Hot || AFlags.Pressed, ABrush, ACell);
}

void TdxBarItemControlStandardPainter::DrawGripFinger(HDC DC, const RECT& R, bool AVertical) const {
  RECT r = R;
  DrawEdge(DC, &r, BDR_RAISEDINNER, BF_RECT);
  // The corner the light falls on from outside.
  const RECT corner = AVertical ? RECT{r.right - 1, r.top, r.right, r.top + 1} : RECT{r.left, r.bottom - 1, r.left + 1, r.bottom};
  FillRect(DC, &corner, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
  RECT inside = r;
  InflateRect(&inside, -1, -1);
  if (!IsRectEmpty(&inside)) FillRect(DC, &inside, GetSysColorBrush(COLOR_BTNFACE));
  ExcludeClipRect(DC, r.left, r.top, r.right, r.bottom);
}

namespace {

// The drag grip area of a docked bar inside its border (R deflated by 2), or empty when it shows none.
bool GripArea(TCustomdxBarControl* ABar, const RECT& R, RECT& AArea) {
  TdxBar* bar = ABar->Bar();
  if (!bar || !bar->IsDockable()) return false;
  AArea = R;
  InflateRect(&AArea, -2, -2);
  return true;
}

}  // namespace

void TdxBarItemControlStandardPainter::DrawDockedBorder(TCustomdxBarControl* ABar, HDC DC, HBRUSH, const RECT& R) const {
  RECT r = R;
  DrawEdge(DC, &r, BDR_RAISEDINNER, BF_RECT);
  RECT area;
  if (!GripArea(ABar, R, area)) return;
  const bool vertical = IsVerticalToolbar(ABar);
  const int32_t w = GetGripFingerWidth();
  for (int finger = 0; finger < 2; ++finger) {
    const int32_t start = GetDragGripIndent() + finger * w;
    const RECT f = vertical ? RECT{area.left, area.top + start, area.right, area.top + start + w}
                            : RECT{area.left + start, area.top, area.left + start + w, area.bottom};
    DrawGripFinger(DC, f, vertical);
  }
}

void TdxBarItemControlEnhancedPainter::DrawDockedBorder(TCustomdxBarControl* ABar, HDC DC, HBRUSH, const RECT& R) const {
  RECT r = R;
  DrawEdge(DC, &r, BDR_RAISEDINNER, BF_RECT);
  RECT area;
  if (!GripArea(ABar, R, area)) return;
  const bool vertical = IsVerticalToolbar(ABar);
  const int32_t start = GetDragGripIndent(), w = GetGripFingerWidth();
  // One finger, a pixel shorter at both ends.
  const RECT f = vertical ? RECT{area.left + 1, area.top + start, area.right - 1, area.top + start + w}
                          : RECT{area.left + start, area.top + 1, area.left + start + w, area.bottom - 1};
  DrawGripFinger(DC, f, vertical);
}

void TdxBarItemControlStandardPainter::DrawFloatingFrame(TCustomdxBarControl*, HDC DC, HBRUSH, int32_t,
                                                         const RECT& R) const {
  RECT r = R;
  DrawEdge(DC, &r, EDGE_RAISED, BF_RECT);
  InflateRect(&r, -2, -2);
  FrameRect(DC, &r, GetSysColorBrush(COLOR_BTNFACE));
  InflateRect(&r, -1, -1);
  FrameRect(DC, &r, GetSysColorBrush(COLOR_BTNFACE));
}

void TdxBarItemControlStandardPainter::SetEditMargins(HWND AEdit) const {
  SendMessage(AEdit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(2, 2));
}

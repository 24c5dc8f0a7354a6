// The group box.

#include "ui/editors-more/cxGroupBox.h"

#include <algorithm>

#include "forms/StdCtrls.h"
#include "rtl/ClassRegistry.h"
#include "rtl/ScopeExit.h"
#include "rtl/TypInfo.h"
#include "ui/base/cxGraphics.h"
#include "ui/editors-more/cxExtEditUtils.h"
#include "ui/editors/cxEditPaintUtils.h"
#include "winapi/WinText.h"

namespace {

void StartGroupBox() { RegisterClasses({TcxGroupBox::StaticClass()}); }

// The height of "Qq" in AFont: the caption's line height, from which the frame's distance to the caption
// side is taken.
int32_t GroupBoxQqHeight(TFont* AFont) {
  TcxCanvas* canvas = GetContainerScreenCanvas();
  if (!canvas || !AFont) return 0;
  canvas->Font()->Assign(AFont);
  canvas->Font()->SetOrientation(0);
  return canvas->TextHeight("Qq");
}

// Each caption side in the order left, top, right, bottom of a RECT.
enum TGroupBoxSide { gbsLeft, gbsTop, gbsRight, gbsBottom, gbsNone };

TGroupBoxSide GroupBoxCaptionSide(TcxCaptionAlignment A) {
  if (IsTopCaption(A)) return gbsTop;
  if (IsBottomCaption(A)) return gbsBottom;
  if (IsLeftCaption(A)) return gbsLeft;
  if (IsRightCaption(A)) return gbsRight;
  return gbsNone;
}

LONG& GroupBoxSideOf(RECT& R, TGroupBoxSide ASide) {
  switch (ASide) {
    case gbsLeft: return R.left;
    case gbsTop: return R.top;
    case gbsRight: return R.right;
    default: return R.bottom;
  }
}

}  // namespace

constinit const TUnit cxGroupBoxUnit{"cxGroupBox", {}, &StartGroupBox, nullptr};

RECT CalculateGroupBoxCaptionRect(TcxCaptionAlignment AAlignment, SIZE ABoxSize, SIZE ATextSize, bool AShadow) {
  if (ATextSize.cx <= 0) return RECT{};
  const int32_t s = AShadow ? 3 : 0;
  const int32_t width = ABoxSize.cx, height = ABoxSize.cy, w = ATextSize.cx, h = ATextSize.cy;
  RECT r{8, 0, 8 + w, h};
  if (!IsRotatedCaption(AAlignment)) {
    if (AAlignment == alTopCenter || AAlignment == alBottomCenter || AAlignment == alCenterCenter)
      OffsetRect(&r, (width - s - w) / 2 - r.left, 0);
    else if (AAlignment == alTopRight || AAlignment == alBottomRight)
      OffsetRect(&r, width - 8 - s - r.right, 0);
    if (IsBottomCaption(AAlignment)) {
      const LONG top = r.top;
      r.top = height - r.bottom;
      r.bottom = height - top;
      OffsetRect(&r, 0, -2);
    } else if (AAlignment == alCenterCenter) {
      OffsetRect(&r, 0, (height - s - h) / 2 - r.top);
    }
    return r;
  }
  if (IsLeftCaption(AAlignment)) {
    r = RECT{-1, 8, h - 1, 8 + w};
    if (AAlignment == alLeftCenter) {
      r.bottom = height - s - (height - s - w) / 2;
      r.top = r.bottom - w;
    } else if (AAlignment == alLeftBottom) {
      r.bottom = height - s - 8;
      r.top = r.bottom - w;
    }
    return r;
  }
  r = RECT{width - h + 1, 8, width + 1, 8 + w};
  if (AAlignment == alRightCenter) {
    r.top = (height - w) / 2;
    r.bottom = r.top + w;
  } else if (AAlignment == alRightBottom) {
    r.bottom = height - 8;
    r.top = r.bottom - w;
  }
  return r;
}

int32_t ButtonGroupColumnCount(int32_t AColumns, int32_t AItemCount) {
  int32_t columns = std::min(AColumns, AItemCount);
  if (AItemCount <= 0) return 0;
  if (columns < 1) columns = 1;
  const int32_t rows = (AItemCount + columns - 1) / columns;
  return (AItemCount + rows - 1) / rows;
}

int32_t ButtonGroupRowCount(int32_t AColumns, int32_t AItemCount) {
  if (AColumns <= 0 || AItemCount <= 0) return 0;
  return (AItemCount + AColumns - 1) / AColumns;
}

// ---- properties, view data, view info -------------------------------------------------------------------------

TClass TcxCustomGroupBoxProperties::GetContainerClass() const { return TcxGroupBox::StaticClass(); }
TClass TcxCustomGroupBoxProperties::GetViewInfoClass() const { return TcxGroupBoxViewInfo::StaticClass(); }
TcxCustomEditViewDataClass TcxCustomGroupBoxProperties::GetViewDataClass() const {
  return TcxCustomEditViewDataClass::Of<TcxGroupBoxViewData>();
}

void TcxGroupBoxViewData::CalculateEditRects(TcxCanvas* ACanvas, const RECT& ABounds, bool AIsMouseEvent,
                                             TcxCustomEditViewInfo* AViewInfo, TShiftState AShift,
                                             TMouseButton AButton, POINT AMousePos) {
  inherited::CalculateEditRects(ACanvas, ABounds, AIsMouseEvent, AViewInfo, AShift, AButton, AMousePos);
  auto* vi = dynamic_cast<TcxGroupBoxViewInfo*>(AViewInfo);
  auto* box = dynamic_cast<TcxCustomGroupBox*>(Edit);
  if (!vi || !box || IsInplace) return;
  vi->Alignment = box->Alignment();
  vi->VisibleCaption = box->VisibleCaption();
  vi->CaptionHeight = GroupBoxQqHeight(Style->GetVisibleFont());
  vi->ParentColor = box->Parent() ? box->Parent()->Color() : clBtnFace;
  SIZE text{};
  if (!vi->VisibleCaption.empty() && ACanvas) {
    ACanvas->Font()->Assign(Style->GetVisibleFont());
    ACanvas->Font()->SetOrientation(0);
    RECT r{8, 0, 0, vi->CaptionHeight};
    ACanvas->MeasureTextRect(vi->VisibleCaption, r, tfSingleLine | (IsRotatedCaption(vi->Alignment) ? 0 : tfShowPrefix));
    text = SIZE{r.right - r.left, r.bottom - r.top};
  }
  vi->CaptionRect = CalculateGroupBoxCaptionRect(vi->Alignment, SIZE{ABounds.right - ABounds.left, ABounds.bottom - ABounds.top},
                                                 text, Style->Shadow());
}

void TcxGroupBoxViewData::GetClientExtent(RECT& AExtent) {
  inherited::GetClientExtent(AExtent);
  auto* box = dynamic_cast<TcxCustomGroupBox*>(Edit);
  if (IsInplace || !box || box->Alignment() == alCenterCenter) return;
  const int32_t qq = GroupBoxQqHeight(Style->GetVisibleFont());
  const TGroupBoxSide side = GroupBoxCaptionSide(box->Alignment());
  GroupBoxSideOf(AExtent, side) += (side == gbsTop || side == gbsBottom) ? qq / 2 + 1 : qq / 2;
}

bool TcxGroupBoxViewData::HasShadow() {
  auto* box = dynamic_cast<TcxCustomGroupBox*>(Edit);
  const TcxCaptionAlignment a = box ? box->Alignment() : alTopLeft;
  const bool position = a <= alTopRight || (a >= alLeftTop && a <= alLeftBottom) || a == alCenterCenter;
  return position && Style->Shadow() && !NativeStyle;
}

TColor TcxGroupBoxViewData::GetBorderColor() {
  const auto border = static_cast<TcxEditBorderStyle>(Style->BorderStyle());
  if (border == ebsUltraFlat || border == ebsOffice11)
    return Enabled ? GetHighlightBorderColor(border == ebsOffice11) : clBtnShadow;
  return Style->BorderColor();
}

void TcxGroupBoxViewInfo::OffsetRects(int32_t DX, int32_t DY) {
  inherited::OffsetRects(DX, DY);
  OffsetRect(&CaptionRect, DX, DY);
}

void TcxGroupBoxViewInfo::PaintBackground(TcxCanvas* ACanvas) {
  if (IsInplace) {
    ACanvas->Brush()->SetColor(BackgroundColor);
    ACanvas->FillRect(Bounds);
    return;
  }
  if (VisibleCaption.empty() || IsRectEmpty(&CaptionRect)) {
    DrawFrame(ACanvas);
    return;
  }
  HDC dc = ACanvas->Handle();
  const int saved = SaveDC(dc);
  {
    ScopeExit restore([&] { RestoreDC(dc, saved); });
    if (Alignment != alCenterCenter)
      ExcludeClipRect(dc, CaptionRect.left, CaptionRect.top, CaptionRect.right, CaptionRect.bottom);
    DrawFrame(ACanvas);
  }
  DrawCaption(ACanvas);
}

void TcxGroupBoxViewInfo::DrawFrame(TcxCanvas* ACanvas) {
  const TGroupBoxSide side = GroupBoxCaptionSide(Alignment);
  static constexpr int32_t widths[] = {0, 1, 2, 2, 2, 1, 1};
  const auto style = static_cast<TcxEditBorderStyle>(EditBorderStyle);
  const int32_t bw = widths[std::min<int>(style, 6)];
  // The frame stands off the caption side so that its line runs through the caption's middle.
  RECT frame = Bounds;
  if (side != gbsNone) {
    const int32_t b = CaptionHeight / 2 - bw + 1;
    RECT strip = Bounds;
    LONG& edge = GroupBoxSideOf(frame, side);
    const int32_t sign = (side == gbsLeft || side == gbsTop) ? 1 : -1;
    edge += sign * std::max(b, 0);
    switch (side) {
      case gbsLeft: strip.right = frame.left; break;
      case gbsTop: strip.bottom = frame.top; break;
      case gbsRight: strip.left = frame.right; break;
      default: strip.top = frame.bottom; break;
    }
    ACanvas->Brush()->SetColor(BackgroundColor);
    ACanvas->FillRect(strip);
  }
  RECT r = frame;
  if (Shadow) {
    r.right -= 3;
    r.bottom -= 3;
    ACanvas->Brush()->SetColor(ParentColor);
    ACanvas->FillRect(RECT{r.right, frame.top, frame.right, frame.bottom});
    ACanvas->FillRect(RECT{frame.left, r.bottom, frame.right, frame.bottom});
    ACanvas->Brush()->SetColor(clBtnShadow);
    ACanvas->FillRect(RECT{r.right, r.top + 3, frame.right, frame.bottom});
    ACanvas->FillRect(RECT{r.left + 3, r.bottom, frame.right, frame.bottom});
  }
  switch (style) {
    case ebsNone:
      break;
    case ebsSingle:
    case ebsUltraFlat:
    case ebsOffice11:
      ACanvas->FrameRect(r, BorderColor, 1, Edges);
      InflateRect(&r, -1, -1);
      break;
    case ebsThick:
      ACanvas->FrameRect(r, BorderColor, 2, Edges);
      InflateRect(&r, -2, -2);
      break;
    case ebsFlat:
      ACanvas->FrameRect(r, clBtnShadow, 1, Edges);
      InflateRect(&r, -1, -1);
      ACanvas->FrameRect(r, clBtnHighlight);
      InflateRect(&r, -1, -1);
      break;
    default: {
      // An etched line: a light frame one pixel right and down under a dark one.
      RECT light = r;
      OffsetRect(&light, 1, 1);
      ACanvas->FrameRect(light, clBtnHighlight);
      RECT dark = r;
      dark.right -= 1;
      dark.bottom -= 1;
      ACanvas->FrameRect(dark, clBtnShadow);
      ACanvas->SetPixel(r.right - 1, r.top, BackgroundColor);
      ACanvas->SetPixel(r.left, r.bottom - 1, BackgroundColor);
      InflateRect(&r, -2, -2);
      break;
    }
  }
  ACanvas->Brush()->SetColor(BackgroundColor);
  ACanvas->FillRect(r);
}

void TcxGroupBoxViewInfo::DrawCaption(TcxCanvas* ACanvas) {
  if (Font) ACanvas->Font()->Assign(Font);
  ACanvas->Font()->SetColor(Enabled ? TextColor : clGrayText);
  ACanvas->Brush()->SetColor(BackgroundColor);
  if (!IsRotatedCaption(Alignment)) {
    ACanvas->FillRect(CaptionRect);
    ACanvas->Brush()->SetStyle(bsClear);
    ACanvas->DrawText(VisibleCaption, CaptionRect, tfSingleLine | tfShowPrefix | tfAlignLeft | tfAlignTop);
    ACanvas->Brush()->SetStyle(bsSolid);
    return;
  }
  // Turned captions read upwards on the left side and downwards on the right side.
  const bool left = IsLeftCaption(Alignment);
  ACanvas->Font()->SetOrientation(left ? 900 : 2700);
  ACanvas->FillRect(CaptionRect);
  HDC dc = ACanvas->Handle();
  const int saved = SaveDC(dc);
  ScopeExit restore([&] { RestoreDC(dc, saved); });
  IntersectClipRect(dc, CaptionRect.left, CaptionRect.top, CaptionRect.right, CaptionRect.bottom);
  ACanvas->Brush()->SetStyle(bsClear);
  if (left)
    ACanvas->Canvas()->TextOut(CaptionRect.left, CaptionRect.bottom - 1, VisibleCaption);
  else
    ACanvas->Canvas()->TextOut(CaptionRect.right, CaptionRect.top + 1, VisibleCaption);
  ACanvas->Brush()->SetStyle(bsSolid);
  ACanvas->Font()->SetOrientation(0);
}

// ---- the control ------------------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxGroupBox) {
  prop("Alignment", &TcxGroupBox::Alignment, &TcxGroupBox::SetAlignment).Default(alTopLeft);
  prop("Caption", &TcxGroupBox::Caption, &TcxGroupBox::SetCaption);
  prop("CaptionBkColor", &TcxGroupBox::CaptionBkColor, &TcxGroupBox::SetCaptionBkColor).Stored(false);
  prop("Style", &TcxGroupBox::Style, &TcxGroupBox::SetStyle);
  prop("StyleDisabled", &TcxGroupBox::StyleDisabled, &TcxGroupBox::SetStyleDisabled);
  prop("StyleFocused", &TcxGroupBox::StyleFocused, &TcxGroupBox::SetStyleFocused);
  prop("StyleHot", &TcxGroupBox::StyleHot, &TcxGroupBox::SetStyleHot);
  event("OnClick", &TcxGroupBox::OnClick, &TcxGroupBox::OnClick);
}

void TcxCustomGroupBox::InitializeEdit() {
  inherited::InitializeEdit();
  SetControlStyle(ControlStyle() + csAcceptsControls + csCaptureMouse + csClickEvents);
  SetBounds(Left(), Top(), 185, 105);
  SetAutoSize(false);
  SetTabStop(false);
}

TcxContainerStyle* TcxCustomGroupBox::GetActiveStyle() {
  // A group box has no focused or hot look.
  return Enabled() ? static_cast<TcxContainerStyle*>(Style()) : static_cast<TcxContainerStyle*>(StyleDisabled());
}

String TcxCustomGroupBox::VisibleCaption() const {
  return IsRotatedCaption(FAlignment) ? StripHotkeyPrefix(Caption()) : Caption();
}

int32_t TcxCustomGroupBox::CaptionFontHeight() { return GroupBoxQqHeight(GetActiveStyle()->GetVisibleFont()); }

void TcxCustomGroupBox::SetAlignment(TcxCaptionAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  if (HandleAllocated()) {
    RecalculateAtCursor();
    Invalidate();
  }
  Realign();
}

void TcxCustomGroupBox::AdjustClientRect(RECT& R) {
  if (IsDestroying()) return;
  RECT extent{};
  GetBorderExtent(extent);
  if (!IsInplace() && FAlignment != alCenterCenter) {
    const int32_t caption = CaptionFontHeight() + 3;
    if (IsTopCaption(FAlignment)) extent.top = caption;
    else if (IsBottomCaption(FAlignment)) extent.bottom = caption;
    else if (IsLeftCaption(FAlignment)) extent.left = caption;
    else extent.right = caption;
  }
  R = RECT{extent.left, extent.top, Width() - extent.right, Height() - extent.bottom};
}

void TcxCustomGroupBox::TextChanged() {
  inherited::TextChanged();
  if (HandleAllocated()) {
    RecalculateAtCursor();
    Invalidate();
  }
}

void TcxCustomGroupBox::WndProc(TMessage& Message) {
  if (Message.Msg == CM_DIALOGCHAR && IsAccel(static_cast<char32_t>(Message.WParam), Caption()) && CanFocus() &&
      ControlCount() > 0) {
    // The accelerator moves the focus to the first child.
    FHandlingAccel = true;
    ScopeExit reset([&] { FHandlingAccel = false; });
    SelectFirst();
    Message.Result = 1;
    return;
  }
  inherited::WndProc(Message);
}

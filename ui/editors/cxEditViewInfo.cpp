/*
 * Lays out, measures and paints the frame, background and buttons of an editor. The view data
 * turns properties, style, mouse position and bounds into a view info, which then paints itself or
 * is compared with an older one so that what changed is invalidated. Within a layout the order
 * matters: the container state decides colours and which buttons show, the buttons are then placed
 * in the room inside the border, and the client rectangle is what they leave. Measuring runs the
 * same layout in an unlimited rectangle, takes the difference between bounds and client area as
 * the frame, and adds the content's size to it.
 */
#include "rtl/EndOnExit.h"
#include <algorithm>
#include <memory>

#include "ui/editors/cxEdit.h"
#include "ui/editors/cxEditPaintUtils.h"
#include "ui/base/dxOffice11.h"
#include "ui/base/dxThemeManager.h"
#include "winapi/UxTheme.h"
#include "winapi/WinGdi.h"

namespace {

// Inset on all four sides that GetClientExtent keeps for a transparent border, in place of the
// border style's width.
constexpr int32_t kEditTransparentBorderWidth = 2;
// Room for the shadow, added at the right and bottom only.
constexpr int32_t kEditShadowWidth = 3;
// Left plus right margin of a button drawn without a theme.
constexpr int32_t kEditButtonMargins = 4;
// Extra room beside a text button's caption.
constexpr int32_t kEditTextButtonCaptionGap = 3;

// Drops the keyboard modifiers. CalculateEditRects reduces the shift state with this first, so the
// later steps are handed mouse items alone.
TShiftState EditMouseButtons(TShiftState AShift) {
  TShiftState result;
  for (TShiftStateItem item : {ssLeft, ssRight, ssMiddle, ssDouble})
    if (AShift.Contains(item)) result.Include(item);
  return result;
}

// ssDouble by itself does not count as a button held down.
bool EditAnyMouseButtonDown(TShiftState AShift) {
  return AShift.Contains(ssLeft) || AShift.Contains(ssRight) || AShift.Contains(ssMiddle);
}

// A left press joined by the right or middle button does not press an editor button.
bool EditOnlyLeftButtonDown(TShiftState AShift) {
  return AShift.Contains(ssLeft) && !AShift.Contains(ssRight) && !AShift.Contains(ssMiddle);
}

// The theme part and state of a natively painted button: the combo box's drop-down part for a lone
// drop-down button, else the push button's; buttons whose theme does not open paint by style.
void EditCalculateButtonNativeInfo(TcxEditButtonViewInfo* AButton) {
  // A part of 0 is what tells the painting code to draw by style, so both numbers are cleared when
  // the theme is not available, whatever an earlier layout stored.
  TcxEditButtonViewInfoData& d = AButton->Data;
  TdxThemedObjectType type = d.IsOnlyDropDownButton ? totComboBox : totButton;
  if (!IsNativeThemePartAvailable(d.NativeStyle, type)) {
    d.NativePart = 0;
    d.NativeState = 0;
    d.NativePartiallyTransparent = false;
    return;
  }
  static constexpr int32_t kStates[] = {4, 1, 3, 2};  // by disabled, normal, pressed, hot
  d.NativePart = 1;
  // A state above the hot one takes the normal entry, which keeps the index inside the four-entry
  // table.
  d.NativeState = kStates[d.State <= cxEditButtonStateHot ? d.State : cxEditButtonStateNormal];
  d.NativePartiallyTransparent = IsThemeBackgroundPartiallyTransparent(OpenTheme(type), 1, d.NativeState) != 0;
}

}  // namespace

// ---- the properties' view classes -------------------------------------------------------------------------

TcxCustomEditViewDataClass TcxCustomEditProperties::GetViewDataClass() const {
  return TcxCustomEditViewDataClass::Of<TcxCustomEditViewData>();
}

// MeasureFramePart creates an object of this class when its caller passes no view info, so the
// class answered has to derive from TcxCustomEditViewInfo.
TClass TcxCustomEditProperties::GetViewInfoClass() const { return TcxCustomEditViewInfo::StaticClass(); }

// ---- TcxEditButtonViewInfo --------------------------------------------------------------------------------------

void TcxEditButtonViewInfo::Assign(TPersistent* Source) {
  // Copies the four values PaintsLike compares, and the bounds: a snapshot to hold a later layout
  // against. Kind, caption, glyph and VisibleRect of the target stay as they were.
  auto* source = dynamic_cast<TcxEditButtonViewInfo*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  Data.NativeState = source->Data.NativeState;
  Data.BackgroundColor = source->Data.BackgroundColor;
  Bounds = source->Bounds;
  Data.Style = source->Data.Style;
  Data.State = source->Data.State;
}

// Two buttons paint alike when style, state, background and theme state agree. The background
// counts because a transparent button's face is drawn in it.
bool TcxEditButtonViewInfo::PaintsLike(const TcxEditButtonViewInfo* AViewInfo) const {
  return Data.Style == AViewInfo->Data.Style && Data.State == AViewInfo->Data.State &&
         Data.BackgroundColor == AViewInfo->Data.BackgroundColor && Data.NativeState == AViewInfo->Data.NativeState;
}

// Answers a newly created region in either case: empty when the old button paints alike, else the
// button's whole bounds. Without an old button the whole bounds count as changed.
TcxRegion* TcxEditButtonViewInfo::GetChangedRegion(TcxEditButtonViewInfo* AViewInfo) {
  if (AViewInfo && PaintsLike(AViewInfo)) return new TcxRegion();
  return new TcxRegion(Bounds);
}

// ---- TcxCustomEditViewInfo --------------------------------------------------------------------------------------

TcxCustomEditViewInfo::~TcxCustomEditViewInfo() { SetButtonCount(0); }

// The view info owns its button objects. Surplus ones are freed from the end, so those that remain
// keep their index and their contents; added ones are new objects of GetButtonViewInfoClass.
// ACount must be 0 or more, since the first loop relies on there being a last button to remove.
void TcxCustomEditViewInfo::SetButtonCount(int32_t ACount) {
  while (ButtonCount() > ACount) {
    ButtonsInfo.back()->Free();
    ButtonsInfo.pop_back();
  }
  while (ButtonCount() < ACount)
    ButtonsInfo.push_back(CreateAs<TcxEditButtonViewInfo>(GetButtonViewInfoClass()));
}

bool TcxCustomEditViewInfo::HasTextButtons() const {
  return std::any_of(ButtonsInfo.begin(), ButtonsInfo.end(),
                     [](const TcxEditButtonViewInfo* b) { return b->Data.Kind == bkText; });
}

bool TcxCustomEditViewInfo::IsHotTrackPoint(POINT P) const {
  POINT shifted{P.x + Left, P.y + Top};
  return std::any_of(ButtonsInfo.begin(), ButtonsInfo.end(),
                     [&](const TcxEditButtonViewInfo* b) { return PtInRect(&b->Bounds, shifted) != 0; });
}

void TcxCustomEditViewInfo::SetBackgroundColor(TColor Value) { inherited::SetBackgroundColor(Value); }

void TcxCustomEditViewInfo::Assign(TObject* Source) {
  if (auto* source = dynamic_cast<TcxCustomEditViewInfo*>(Source)) {
    SetBackgroundColor(source->BackgroundColor);
    BorderColor = source->BorderColor;
    EditBorderStyle = source->EditBorderStyle;
    ContainerState = source->ContainerState;
    NativeState = source->NativeState;
    // The counts are matched before the copying, so that each index has a button on both sides.
    SetButtonCount(source->ButtonCount());
    for (int32_t i = 0; i < ButtonCount(); ++i) Button(i)->Assign(source->Button(i));
    PressedButton = source->PressedButton;
    HotButton = source->HotButton;
  }
  // Runs for a source of another class too, so the inherited method decides what happens to it.
  inherited::Assign(Source);
}

TcxRegion* TcxCustomEditViewInfo::GetChangedRegion(TcxContainerViewInfo* AViewInfo) {
  auto* old = dynamic_cast<TcxCustomEditViewInfo*>(AViewInfo);
  // A different border colour matters only where a border is drawn. Without an old view info
  // sameBorder is false, and the next test then returns before it touches old.
  bool sameBorder = old && old->EditBorderStyle == EditBorderStyle &&
                    (old->BorderColor == BorderColor || EditBorderStyle == ebsNone);
  if (!sameBorder || old->ButtonCount() != ButtonCount() || old->NativeState != NativeState)
    return new TcxRegion(Bounds);
  // With frame and button count unchanged, the result is the union of the changed buttons' bounds,
  // and an empty region when no button changed.
  auto* region = new TcxRegion();
  for (int32_t i = 0; i < ButtonCount(); ++i) region->CombineWith(Button(i)->GetChangedRegion(old->Button(i)), rcmAdd);
  return region;
}

void TcxCustomEditViewInfo::OffsetRects(int32_t DX, int32_t DY) {
  inherited::OffsetRects(DX, DY);
  OffsetRect(&TextRect, DX, DY);
  OffsetRect(&ShadowRect, DX, DY);
  // Both rectangles of a button have to move together: Bounds is where it is drawn, VisibleRect is
  // where it is clipped and hit by the mouse.
  for (TcxEditButtonViewInfo* b : ButtonsInfo) {
    OffsetRect(&b->Bounds, DX, DY);
    OffsetRect(&b->Data.VisibleRect, DX, DY);
  }
}

// ---- painting ---------------------------------------------------------------------------------------------------

namespace {

// Puts the device context's clipping back as it was when the keeper was made, also when painting throws.
class TcxEditClipKeeper {
public:
  // GetClipRgn copies into a region that already exists, hence the empty one made first. It
  // answers 1 only when the device context has a clip region; otherwise nullptr is kept, which
  // stands for no clipping.
  explicit TcxEditClipKeeper(HDC ADC) : FDC(ADC), FRegion(CreateRectRgn(0, 0, 0, 0)) {
    if (GetClipRgn(FDC, FRegion) != 1) {
      DeleteObject(FRegion);
      FRegion = nullptr;
    }
  }
  ~TcxEditClipKeeper() {
    // SelectClipRgn works on a copy, so the saved region still belongs to the keeper and is
    // deleted here. Selecting nullptr removes the clipping altogether.
    SelectClipRgn(FDC, FRegion);
    if (FRegion) DeleteObject(FRegion);
  }
  // A copy would delete the same region a second time.
  TcxEditClipKeeper(const TcxEditClipKeeper&) = delete;
  TcxEditClipKeeper& operator=(const TcxEditClipKeeper&) = delete;

private:
  HDC FDC;
  HRGN FRegion;
};

// An empty rectangle draws nothing, so callers can pass what is left after several frames without
// checking it.
void EditFillRect(TcxCanvas* ACanvas, const RECT& R, TColor AColor) {
  if (!IsRectEmpty(&R)) FillRectWithBrush(ACanvas->Handle(), R, GetSolidBrush(AColor));
}

// A one-pixel frame, R shrinking inside it.
void EditFrame(TcxCanvas* ACanvas, RECT& R, TColor AColor) {
  ACanvas->FrameRect(R, AColor, 1, cxBordersAll);
  InflateRect(&R, -1, -1);
}

// Like EditFrame it leaves R one pixel smaller on each side, so successive calls nest: the two
// frames of a raised 3D button take 2 pixels per side, 4 of its height in all.
void EditTwoColorFrame(TcxCanvas* ACanvas, RECT& R, TColor ALeftTop, TColor ARightBottom) {
  ACanvas->DrawTwoColorFrame(R, ALeftTop, ARightBottom, cxBordersAll, 1);
  InflateRect(&R, -1, -1);
}

// The style flag alone is not enough: EditCalculateButtonNativeInfo leaves part and state at 0
// when the theme is not available, and such a button is drawn by style.
bool EditButtonIsNative(const TcxEditButtonViewInfoData& AData) {
  return AData.NativeStyle && AData.NativePart != 0 && AData.NativeState != 0;
}

bool EditButtonIsActive(const TcxEditButtonViewInfoData& AData) {
  return AData.State == cxEditButtonStatePressed || AData.State == cxEditButtonStateHot;
}

// The face of a normal Office11 button, from the shared Office11 colour set.
TColor EditOffice11ButtonColor() {
  Office11ColorsAcquire();
  // The colour is read between acquire and release and handed out by value, so it stays valid
  // after the set is released.
  const TColor result = TcxOffice11LookAndFeelPainter::Instance()->ButtonFaceColor(cxbsNormal);
  Office11ColorsRelease();
  return result;
}

// Three dots, 2 pixels apart, of size 2 (1 in a narrow button).
void EditDrawEllipsis(TcxCanvas* ACanvas, const RECT& R, bool APressed, bool AEnabled, TColor AColor) {
  const int32_t size = R.right - R.left <= 11 ? 1 : 2;
  int32_t x = 0, y = 0;
  // Three dots and two gaps: 3 * 2 + 4 = 10 pixels wide and 2 high, or 7 by 1 in a face of 11
  // pixels or less.
  CenterSizeInRect(R, SIZE{3 * size + 2 * 2, size}, x, y, APressed);
  // dx moves the dots right and down by the same amount, which gives the disabled look its offset
  // copy.
  auto dots = [&](int32_t dx, TColor AColor2) {
    for (int32_t i = 0; i < 3; ++i) {
      const int32_t left = x + dx + i * (size + 2);
      EditFillRect(ACanvas, RECT{left, y + dx, left + size, y + dx + size}, AColor2);
    }
  };
  if (AEnabled) {
    dots(0, AColor);
  } else {
    // The light copy goes first, so that the shadow-coloured dots lie on top where the two
    // overlap.
    dots(1, clBtnHighlight);
    dots(0, clBtnShadow);
  }
}

// Widens (or narrows) [AFrom, ATo) to the full extent AFull, the odd pixel going to the far side when
// pressed and to the near side otherwise; an even difference moves a pressed arrow one pixel further.
void EditFitArrowSpan(LONG& AFrom, LONG& ATo, int32_t AFull, bool APressed) {
  const int32_t difference = AFull - (ATo - AFrom);
  // For 3..14 and a full extent of 17 the difference is 6: the span becomes 0..17, or 1..18 when
  // pressed. For 16 it is 5, with d = 2 and odd = 1: 0..16, or 1..17 when pressed. Division
  // truncates towards zero, so when narrowing both d and odd are negative and the same steps
  // shrink the span.
  const int32_t d = difference / 2;
  const int32_t odd = difference - 2 * d;
  AFrom -= d;
  ATo += d;
  if (odd == 0) {
    if (APressed) {
      ++AFrom;
      ++ATo;
    }
  } else if (APressed) {
    ATo += odd;
  } else {
    AFrom -= odd;
  }
}

}  // namespace

// Invalidates the button's bounds when it no longer paints like AViewInfo and answers whether it
// did so. Without a window handle nothing can be invalidated and the answer is false. AOffset
// takes the layout's coordinates to those of the control.
bool TcxEditButtonViewInfo::RepaintIfChanged(TWinControl* AControl, TcxEditButtonViewInfo* AViewInfo, POINT AOffset) {
  if (AViewInfo && PaintsLike(AViewInfo)) return false;
  if (!AControl || !AControl->HandleAllocated()) return false;
  RECT r = Bounds;
  OffsetRect(&r, AOffset.x, AOffset.y);
  InvalidateRect(AControl->Handle(), &r, Data.EraseBackground);
  return true;
}

// Fills the whole inside and takes the content area from the theme (mode 0).
void TcxCustomEditViewInfo::PaintBackground(TcxCanvas* ACanvas) { PaintEditButtons(ACanvas, true, 0); }

// Background first, then the buttons on top, each phase under its own clipping. Layout must have
// run before, since the visible rectangles and the theme states are read here.
void TcxCustomEditViewInfo::PaintEditButtons(TcxCanvas* ACanvas, bool AFillAll, int32_t AContentAreaMode) {
  HDC dc = ACanvas->Handle();
  {
    // The clipping is put back also without buttons, so that a shadow's exclusion does not outlive the
    // paint on a canvas that is painted again (a bitmap, a grid's row buffer).
    TcxEditClipKeeper keeper(dc);
    // Buttons that cover their area completely are cut out of the background, so that area is
    // painted once. A partly transparent theme face needs the background beneath it; the first
    // button's flag decides for the whole row.
    if (ButtonCount() > 0 && !Button(0)->Data.NativePartiallyTransparent)
      for (TcxEditButtonViewInfo* b : ButtonsInfo)
        if (!IsRectEmpty(&b->Data.VisibleRect)) ACanvas->ExcludeFromClip(b->Data.VisibleRect);
    DrawEditBackground(ACanvas, AFillAll, AContentAreaMode);
  }
  for (int32_t i = 0; i < ButtonCount(); ++i) {
    TcxEditButtonViewInfo* b = Button(i);
    // Handed over again at each paint, because the editor's colour can be set after the buttons
    // were laid out.
    b->Data.BackgroundColor = BackgroundColor;
    // An empty visible rectangle belongs to a button that found no room left.
    if (IsRectEmpty(&b->Data.VisibleRect)) continue;
    // Bounds keeps a button's full width even where the room was too small. Such a button is drawn
    // at full size but clipped to its visible part, so its face is cut off instead of being
    // squeezed or spilling over the border.
    const bool beyondBorder = b->Bounds.left < BorderRect.left || b->Bounds.top < BorderRect.top ||
                              b->Bounds.right > BorderRect.right || b->Bounds.bottom > BorderRect.bottom;
    if (!beyondBorder) {
      DrawButton(ACanvas, i);
      continue;
    }
    TcxEditClipKeeper keeper(dc);
    ACanvas->IntersectClip(b->Data.VisibleRect);
    DrawButton(ACanvas, i);
  }
}

// Three ways to paint: a themed stand-alone editor with a border gets the theme's frame, a themed
// one in place or without a border a plain fill, and the rest a frame by border style.
// AContentAreaMode matters to the first alone and chooses which inner rectangle the theme's frame
// leaves free.
void TcxCustomEditViewInfo::DrawEditBackground(TcxCanvas* ACanvas, bool AFillAll, int32_t AContentAreaMode) {
  HDC dc = ACanvas->Handle();
  if (NativeStyle && !IsInplace && EditBorderStyle != ebsNone) {
    HTHEME theme = OpenTheme(totEdit);
    // In mode 0 this start value remains when the theme does not open: the whole of Bounds then
    // counts as content and gets the plain fill.
    RECT content = Bounds;
    switch (AContentAreaMode) {
      case 0:
        if (theme) GetThemeContentRect(theme, dc, 1, NativeState, Bounds, content);
        break;
      case 1:
        // Mode 1 insets the bounds by 3 on each side, but sets the right end by the client area,
        // so the content stops one pixel before the buttons.
        InflateRect(&content, -3, -3);
        content.right = ClientRect.right - 1;
        break;
      default:
        content = ClientRect;
        break;
    }
    {
      TcxEditClipKeeper keeper(dc);
      // The theme paints just the ring around the content. Without the exclusion its background
      // would also cover the inside, which a transparent editor leaves unpainted.
      ACanvas->ExcludeFromClip(content);
      if (theme) DrawThemeBackgroundRect(theme, dc, 1, NativeState, Bounds);
    }
    if (Transparent) return;
    // Without AFillAll only the strip between content and BorderRect is filled and the content
    // itself is left to others. In mode 2 not even the strip is filled.
    if (AFillAll)
      EditFillRect(ACanvas, content, BackgroundColor);
    else if (AContentAreaMode != 2)
      FillRectExcept(ACanvas, content, BorderRect, GetSolidBrush(BackgroundColor));
    return;
  }
  if (NativeStyle) {
    if (!Transparent) EditFillRect(ACanvas, Bounds, BackgroundColor);
    return;
  }

  // BorderRect lies inside the border, so the frame is found by growing it outwards by the border
  // width.
  const int32_t w = GetContainerBorderWidth(static_cast<TcxContainerBorderStyle>(EditBorderStyle));
  RECT frame = BorderRect;
  frame.left -= w;
  frame.top -= w;
  // At first the frame grows right and down only where there is an edge, so that the shadow lies
  // against the border that shows. The missing sides are added after the shadow is drawn.
  if (Edges.Contains(bRight)) frame.right += w;
  if (Edges.Contains(bBottom)) frame.bottom += w;
  if (Shadow) DrawContainerShadow(ACanvas, frame);
  if (!Edges.Contains(bRight)) frame.right += w;
  if (!Edges.Contains(bBottom)) frame.bottom += w;
  switch (EditBorderStyle) {
    case ebsSingle:
    case ebsThick:
      ACanvas->FrameRect(frame, BorderColor, w, cxBordersAll);
      break;
    case ebsFlat:
      ACanvas->DrawBevelEdge(frame, true, true, Edges);
      // The flat and 3D borders are two one-pixel rings: the bevel outside, and a second one drawn
      // after the rectangle has shrunk by a pixel.
      InflateRect(&frame, -1, -1);
      ACanvas->FrameRect(frame, clBtnFace, 1, cxBordersAll);
      break;
    case ebs3D:
      ACanvas->DrawBevelEdge(frame, true, true, Edges);
      InflateRect(&frame, -1, -1);
      ACanvas->DrawTwoColorFrame(frame, cl3DDkShadow, cl3DLight, Edges, 1);
      break;
    default:
      break;
  }
  if (Transparent) return;
  if (IsInplace) {
    if (AFillAll)
      EditFillRect(ACanvas, Bounds, BackgroundColor);
    else if (!EqualRect(&Bounds, &BorderRect))  // in place, a content offset is all that lies between
      FillRectExcept(ACanvas, Bounds, BorderRect, GetSolidBrush(BackgroundColor));
  } else if (AFillAll) {
    // A stand-alone editor that is not to be filled completely keeps its inside untouched here.
    EditFillRect(ACanvas, BorderRect, BackgroundColor);
  }
}

void TcxCustomEditViewInfo::DrawButton(TcxCanvas* ACanvas, int32_t AIndex) {
  TcxEditButtonViewInfo* button = Button(AIndex);
  // The change of style below stays in this local copy. The stored style is what PaintsLike
  // compares and EditButtonBorderHeight measures by.
  TcxEditButtonStyle style = button->Data.Style;
  // A simple button has no frame of its own to show hot or pressed: it shows them as a flat one.
  if (button->Data.NativePart == 0 && EditButtonIsActive(button->Data) && style == btsSimple) style = btsFlat;
  DrawButtonBorder(ACanvas, AIndex, style, button->Bounds);
}

// Draws the button from the outside in: each ring takes its pixels off r, and the rectangle left
// over goes to DrawButtonContent with the colours for the face and for what lies on it. A native
// button gets its frame and face from the theme instead.
void TcxCustomEditViewInfo::DrawButtonBorder(TcxCanvas* ACanvas, int32_t AIndex, TcxEditButtonStyle AStyle,
                                             const RECT& ARect) {
  TcxEditButtonViewInfo* button = Button(AIndex);
  const TcxEditButtonViewInfoData& d = button->Data;
  HDC dc = ACanvas->Handle();
  RECT r = ARect;
  if (EditButtonIsNative(d)) {
    // The combo box's drop-down part includes the arrow, so no content is drawn over it.
    if (d.IsOnlyDropDownButton) {
      if (HTHEME combo = OpenTheme(totComboBox)) DrawThemeBackgroundRect(combo, dc, 1, d.NativeState, r);
      return;
    }
    // Stays the full rectangle if the theme does not open, so the content is still drawn.
    RECT content = r;
    if (HTHEME theme = OpenTheme(totButton)) {
      DrawThemeBackgroundRect(theme, dc, 1, d.NativeState, r);
      GetThemeContentRect(theme, dc, 1, d.NativeState, r, content);
    }
    DrawButtonContent(ACanvas, AIndex, content, clBtnText, d.BackgroundColor);
    return;
  }

  const bool pressed = d.State == cxEditButtonStatePressed;
  const bool hot = d.State == cxEditButtonStateHot;
  // b is the face colour and content the colour of the arrow or dots; the styles below adjust
  // both. A transparent button's face takes the editor's background.
  TColor b = d.Transparent ? d.BackgroundColor : clBtnFace;
  TColor content = clBtnText;
  switch (AStyle) {
    case btsFlat:
      DrawRectEdges(ACanvas, r, cxEdgeLeft, b);
      // Pressing swaps light and dark, which makes the raised frame look sunken.
      if (pressed)
        EditTwoColorFrame(ACanvas, r, clBtnShadow, clBtnHighlight);
      else
        EditTwoColorFrame(ACanvas, r, clBtnHighlight, clBtnShadow);
      DrawRectEdges(ACanvas, r, cxEdgeRight, b);
      break;
    case btsSimple:
      // This is the editor's own transparency, not the button's. The ring is then left unpainted,
      // but r shrinks all the same, so the content sits in the same place either way.
      if (Transparent)
        InflateRect(&r, -1, -1);
      else
        EditFrame(ACanvas, r, d.BackgroundColor);
      DrawRectEdges(ACanvas, r, cxEdgeLeft | cxEdgeRight, b);
      break;
    case btsHotFlat: {
      if (!d.Transparent) {
        // By state in the order disabled, normal, pressed, hot: the face turns dark when pressed
        // or hot.
        static constexpr TColor kFaces[] = {clBtnFace, clBtnFace, clBtnText, clBtnShadow};
        b = kFaces[d.State <= cxEditButtonStateHot ? d.State : cxEditButtonStateNormal];
      }
      // The button next to the text area is framed all round; the others leave their inner side open.
      if ((d.LeftAlignment && d.Rightmost) || (!d.LeftAlignment && d.Leftmost)) {
        EditFrame(ACanvas, r, clBtnShadow);
      } else {
        // For right-aligned buttons the outer side is the right one. The neighbour on the left
        // draws its own right side, so two adjoining buttons share a single line; left-aligned
        // buttons mirror this.
        const uint32_t outer = d.LeftAlignment ? cxEdgeLeft : cxEdgeRight;
        const uint32_t inner = d.LeftAlignment ? cxEdgeRight : cxEdgeLeft;
        DrawRectEdges(ACanvas, r, outer | cxEdgeTop | cxEdgeBottom, clBtnShadow);
        DrawRectEdges(ACanvas, r, inner, b);
      }
      DrawRectEdges(ACanvas, r, cxEdgeLeft | cxEdgeRight, b);
      // On the dark face of a pressed or hot button the content has to be light. A transparent hot
      // button keeps the editor's background as its face, so there the shadow colour is used.
      if (pressed || (hot && !d.Transparent))
        content = clWindow;
      else if (hot)
        content = clBtnShadow;
      break;
    }
    case btsUltraFlat:
    case btsOffice11: {
      const bool office11 = AStyle == btsOffice11;
      if (!d.Transparent) {
        // Only a normal Office11 button gets the gradient set's face; a disabled one falls through
        // to clBtnFace like an ultra-flat one.
        if (pressed || hot)
          b = GetFlatButtonColor(pressed, office11);
        else if (d.State == cxEditButtonStateNormal && office11)
          b = EditOffice11ButtonColor();
        else
          b = clBtnFace;
      }
      const TColor h = GetHighlightBorderColor(office11);
      // In place the editor has no border of its own to highlight, so an active button gets a full
      // ring in the highlight colour. An inactive one gets its ring in the background colour, or
      // leaves it unpainted in a transparent editor.
      if (!(pressed || hot) || IsInplace) {
        if (pressed || hot)
          EditFrame(ACanvas, r, h);
        else if (!Transparent)
          EditFrame(ACanvas, r, d.BackgroundColor);
        else
          InflateRect(&r, -1, -1);
        DrawRectEdges(ACanvas, r, cxEdgeLeft | cxEdgeRight, b);
      } else {
        // A highlighted button of a stand-alone editor: its sides on the editor's border take the face
        // colour, since the border itself is highlighted there.
        if (d.LeftAlignment) {
          // For a left-aligned button the left side merges with the border when it is the
          // leftmost, and the right side merges only if the button reaches the far end of the
          // border rectangle. The other branch mirrors this.
          DrawRectEdges(ACanvas, r, cxEdgeLeft, d.Leftmost ? b : h);
          DrawRectEdges(ACanvas, r, cxEdgeRight, r.right == BorderRect.right ? b : h);
        } else {
          DrawRectEdges(ACanvas, r, cxEdgeRight, d.Rightmost ? b : h);
          DrawRectEdges(ACanvas, r, cxEdgeLeft, r.left == BorderRect.left ? b : h);
        }
        DrawRectEdges(ACanvas, r, cxEdgeAll, b);
      }
      break;
    }
    case bts3D:
    default:
      // Both branches draw two rings, so the content rectangle keeps its size when the button goes
      // down.
      if (pressed) {
        EditFrame(ACanvas, r, clBtnShadow);
        EditFrame(ACanvas, r, b);
      } else {
        EditTwoColorFrame(ACanvas, r, cl3DLight, cl3DDkShadow);
        EditTwoColorFrame(ACanvas, r, clBtnHighlight, clBtnShadow);
      }
      break;
  }
  DrawButtonContent(ACanvas, AIndex, r, content, b);
}

// Fills the face where nothing else does, then draws what the button's kind calls for.
// AContentColor is used for dots and arrows, and for captions only on an active hot-flat button.
void TcxCustomEditViewInfo::DrawButtonContent(TcxCanvas* ACanvas, int32_t AIndex, const RECT& ARect,
                                              TColor AContentColor, TColor ABackgroundColor) {
  if (IsRectEmpty(&ARect)) return;
  TcxEditButtonViewInfo* button = Button(AIndex);
  const TcxEditButtonViewInfoData& d = button->Data;
  const bool native = EditButtonIsNative(d);
  const bool pressed = d.State == cxEditButtonStatePressed;
  const bool enabled = d.State != cxEditButtonStateDisabled;
  const bool glyph = d.Kind == bkGlyph && IsGlyphAssigned(d.Glyph);
  // A native face was already painted by the theme, and a glyph button fills around its glyph
  // further down. A glyph button without a glyph is filled here and gets nothing more.
  if (!native && !glyph) EditFillRect(ACanvas, ARect, ABackgroundColor);

  switch (d.Kind) {
    case bkEllipsis:
      EditDrawEllipsis(ACanvas, ARect, pressed, enabled, AContentColor);
      break;
    case bkDown: {
      RECT arrow = ARect;
      // The arrow is placed by the button's full width, not by what the frame leaves, so it does
      // not shift between styles with thick and thin frames.
      EditFitArrowSpan(arrow.left, arrow.right, button->Bounds.right - button->Bounds.left, pressed);
      // In place the full height is used in the same way. A stand-alone editor keeps the content's
      // height and moves a pressed arrow one pixel down.
      if (d.IsInplace) {
        EditFitArrowSpan(arrow.top, arrow.bottom, button->Bounds.bottom - button->Bounds.top, pressed);
      } else if (pressed) {
        OffsetRect(&arrow, 0, 1);
      }
      const TcxCustomLookAndFeelPainter* painter = TcxStandardLookAndFeelPainter::Instance();
      if (enabled) {
        painter->PaintArrow(ACanvas, arrow, padDown, AContentColor);
      } else {
        // The disabled look: a light copy one pixel right and down, with the shadow-coloured arrow
        // drawn over it.
        RECT light = arrow;
        OffsetRect(&light, 1, 1);
        painter->PaintArrow(ACanvas, light, padDown, clBtnHighlight);
        painter->PaintArrow(ACanvas, arrow, padDown, clBtnShadow);
      }
      break;
    }
    case bkGlyph: {
      if (!glyph) break;
      // The glyph is limited to the face: one 16 pixels wide in a face of 12 is centred as if it
      // were 12 wide.
      const SIZE size{std::min<LONG>(d.Glyph->Width(), ARect.right - ARect.left),
                      std::min<LONG>(d.Glyph->Height(), ARect.bottom - ARect.top)};
      int32_t x = 0, y = 0;
      CenterSizeInRect(ARect, size, x, y, pressed);
      const RECT glyphRect{x, y, x + size.cx, y + size.cy};
      if (native) {
        // The theme's face under the glyph, drawn into a buffer as the button lies around the glyph.
        std::unique_ptr<TBitmap> buffer(New<TBitmap>());
        buffer->SetSize(size.cx, size.cy);
        RECT face = button->Bounds;
        // Moves the button so that the glyph's corner falls on the buffer's origin: a button at
        // 100..120 with its glyph at x = 104 becomes -4..16, and the buffer receives just the part
        // of the face behind the glyph.
        OffsetRect(&face, -x, -y);
        if (HTHEME theme = OpenTheme(totButton))
          DrawThemeBackgroundClipped(theme, buffer->Canvas()->Handle(), 1, d.NativeState, face,
                                     RECT{0, 0, size.cx, size.cy});
        DrawEditGlyph(ACanvas, x, y, d.Glyph, enabled, clNone, buffer.get());
      } else {
        // The face is filled around the glyph only, as the glyph's own rectangle gets the
        // background colour with the glyph.
        FillRectExcept(ACanvas, ARect, glyphRect, GetSolidBrush(ABackgroundColor));
        TcxEditClipKeeper keeper(ACanvas->Handle());
        // DrawEditGlyph is handed the whole glyph even when the size above was cut, so the clip is
        // what keeps it inside the face.
        ACanvas->IntersectClip(glyphRect);
        DrawEditGlyph(ACanvas, x, y, d.Glyph, enabled, ABackgroundColor);
      }
      break;
    }
    case bkText: {
      // clDefault means the button has no text colour of its own and follows the editor's.
      TColor color = d.TextColor == clDefault ? TextColor : d.TextColor;
      // The hot-flat face turns dark when active, so the caption takes the contrasting colour that
      // DrawButtonBorder chose.
      if (d.Style == btsHotFlat && EditButtonIsActive(d)) color = AContentColor;
      // One pixel stays free at both sides and below. In place the text begins one pixel above the
      // face instead of one below its top.
      RECT text{ARect.left + 1, ARect.top + (d.IsInplace ? -1 : 1), ARect.right - 1, ARect.bottom - 1};
      if (pressed) OffsetRect(&text, 1, 1);
      if (Font) ACanvas->Font()->Assign(Font);
      // Text is drawn without a background box. An opaque box would wipe out the light copy when
      // the second text of a disabled button is drawn over it.
      ACanvas->Brush()->SetStyle(bsClear);
      constexpr uint32_t flags = tfAlignHCenter | tfAlignVCenter | tfSingleLine | tfShowPrefix | tfShowEndEllipsis;
      if (enabled) {
        ACanvas->Font()->SetColor(color);
        // The caption is drawn with prefix handling on, while the layout measures VisibleCaption.
        ACanvas->DrawText(d.Caption, text, flags);
      } else {
        RECT light = text;
        OffsetRect(&light, 1, 1);
        ACanvas->Font()->SetColor(clBtnHighlight);
        ACanvas->DrawText(d.Caption, light, flags);
        ACanvas->Font()->SetColor(clBtnShadow);
        ACanvas->DrawText(d.Caption, text, flags);
      }
      // The brush belongs to the canvas and outlives this call, so the clear style must not stay
      // behind for later fills.
      ACanvas->Brush()->SetStyle(bsSolid);
      break;
    }
  }
}

// Asks with an empty rectangle, as there is no inner area to tell.
bool TcxCustomEditViewInfo::NeedShowHint(TcxCanvas* ACanvas, POINT P, String& AText, bool& AIsMultiLine,
                                         RECT& ATextRect) {
  return NeedShowHintInRect(ACanvas, P, RECT{}, AText, AIsMultiLine, ATextRect);
}

// At this level there is nothing to hint. The results are still reset, so a caller finds empty
// values and not those of an earlier question.
bool TcxCustomEditViewInfo::NeedShowHintInRect(TcxCanvas*, POINT, const RECT&, String& AText, bool& AIsMultiLine,
                                               RECT& ATextRect) {
  AText.clear();
  AIsMultiLine = false;
  ATextRect = RECT{};
  return false;
}

bool TcxCustomEditViewInfo::RepaintControl(TWinControl* AControl, TcxCustomEditViewInfo* AOldViewInfo) {
  return RepaintControlRect(AControl, RECT{}, AOldViewInfo);
}

// Invalidates what differs from AOldViewInfo and answers whether anything did. A change that
// touches the whole look invalidates the frame area; otherwise a border change does so for the
// border. Buttons are compared one by one in addition, provided both layouts have the same number.
bool TcxCustomEditViewInfo::RepaintControlRect(TWinControl* AControl, const RECT& AInnerRect,
                                               TcxCustomEditViewInfo* AOldViewInfo) {
  if (!AControl || !AControl->HandleAllocated()) return false;
  HWND wnd = AControl->Handle();
  RECT r = Bounds;
  OffsetRect(&r, Left, Top);
  RECT inner{};
  // The inner rectangle is limited to the client area and becomes empty when the two do not meet.
  // An empty rectangle stays empty under the offset that follows.
  if (!IsRectEmpty(&AInnerRect) && !IntersectRect(&inner, &AInnerRect, &ClientRect)) inner = RECT{};
  OffsetRect(&inner, Left, Top);
  // With nothing to compare against, the area is invalidated but the answer is false: true is kept
  // for a difference that was found.
  if (!AOldViewInfo) {
    InvalidateBorderArea(wnd, r, inner, false);
    return false;
  }
  const bool sameButtonCount = AOldViewInfo->ButtonCount() == ButtonCount();
  bool frame = false;
  // Container state matters only to a view info that paints text. A different button count is
  // treated as a change of the whole, because indexes no longer pair the same buttons.
  if (AOldViewInfo->NativeState != NativeState || AOldViewInfo->BackgroundColor != BackgroundColor ||
      (PaintsText() && !(AOldViewInfo->ContainerState == ContainerState)) || !sameButtonCount) {
    InvalidateBorderArea(wnd, r, inner, false);
    frame = true;
  } else if ((EditBorderStyle != ebsNone && AOldViewInfo->BorderColor != BorderColor) ||
             AOldViewInfo->EditBorderStyle != EditBorderStyle) {
    // Only the border differs, so BorderRect is passed as the inner rectangle in place of the
    // caller's.
    RECT border = BorderRect;
    OffsetRect(&border, Left, Top);
    InvalidateBorderArea(wnd, r, border, false);
    frame = true;
  }
  bool buttons = false;
  // The call stands before || on purpose: the other way round, the first changed button would keep
  // the later ones from being compared and invalidated.
  if (sameButtonCount)
    for (int32_t i = 0; i < ButtonCount(); ++i)
      buttons = Button(i)->RepaintIfChanged(AControl, AOldViewInfo->Button(i), POINT{Left, Top}) || buttons;
  return frame || buttons;
}

// ---- TcxCustomEditViewData --------------------------------------------------------------------------------------

TcxCustomEditViewData::TcxCustomEditViewData(TcxCustomEditProperties* AProperties, TcxCustomEditStyle* AStyle,
                                             bool AIsInplace)
    : Properties(AProperties), Style(AStyle), IsInplace(AIsInplace) {}

// Defaults come first, then the values taken from properties and style. Both pointers given to the
// constructor are dereferenced here, so neither may be null.
void TcxCustomEditViewData::AfterConstruction() {
  inherited::AfterConstruction();
  InitializeState();
  SelTextColor = clDefault;
  SelBackgroundColor = clDefault;
  InitializeFromProperties();
}

void TcxCustomEditViewData::InitializeState() {
  ContentOffset = RECT{};
  Enabled = true;
}

void TcxCustomEditViewData::InitializeFromProperties() {
  // Counted already here because GetTextOffsets depends on it and can be asked before a layout;
  // CalculateButtonsViewInfo counts afresh.
  ButtonVisibleCount = Properties->Buttons()->VisibleCount();
  IsValueSource = Properties->GetEditValueSource(false) == 0;
  TcxEditAlignment* alignment = Properties->Alignment();
  HorzAlignment = alignment->Horz();
  VertAlignment = alignment->Vert();
  NativeStyle = IsNativeStyleFor(Style->LookAndFeel());
}

// Native style takes both the look-and-feel's wish and an available edit theme. Without either, or
// without a look-and-feel, the editor is laid out and drawn by style.
bool TcxCustomEditViewData::IsNativeStyleFor(TcxLookAndFeel* ALookAndFeel) {
  return ALookAndFeel && ALookAndFeel->NativeStyle() && IsNativeThemePartAvailable(true, totEdit);
}

// Themed editors have no shadow, so no room is kept for one.
bool TcxCustomEditViewData::HasShadow() { return Style->Shadow() && !NativeStyle; }

// Ultra-flat and Office11 borders have the shape of a single border and differ from it only in
// colour, which GetBorderColor supplies.
TcxEditBorderStyle TcxCustomEditViewData::GetEditBorderStyle() {
  if (IsInplace) return ebsNone;
  auto style = static_cast<TcxEditBorderStyle>(Style->BorderStyle());
  return (style == ebsUltraFlat || style == ebsOffice11) ? ebsSingle : style;
}

// Reads ContainerState, so CalculateViewInfoState must have run for the same layout. The highlight
// shows for an active editor, for one under the mouse if the style tracks it, and for an enabled
// one in the designer.
TColor TcxCustomEditViewData::GetBorderColor() {
  auto style = static_cast<TcxEditBorderStyle>(Style->BorderStyle());
  if (style != ebsUltraFlat && style != ebsOffice11) return Style->BorderColor();
  bool highlighted = ContainerState.Contains(csActive) ||
                     (ContainerState.Contains(csHotTrack) && Style->HotTrack()) || (IsDesigning && Enabled);
  return highlighted ? GetHighlightBorderColor(style == ebsOffice11) : clBtnShadow;
}

// A themed editor's border is the theme's: fixed insets here, the theme's own margins only where content
// is placed (GetContentExtent).
void TcxCustomEditViewData::GetClientExtent(RECT& AExtent) {
  // AExtent holds the widths taken off the four sides, not corner points; ShrinkRectByBorders
  // applies them. In place the content offset is all there is.
  if (IsInplace) {
    AExtent = ContentOffset;
    return;
  }
  // A transparent border is looked at first and takes its fixed width even when the style also
  // names a border.
  if (Style->TransparentBorder()) {
    constexpr int32_t w = kEditTransparentBorderWidth;
    AExtent = RECT{w, w, w, w};
  } else if (!Style->HasBorder() || (NativeStyle && GetEditBorderStyle() == ebsNone)) {
    AExtent = RECT{};
  } else if (NativeStyle) {
    AExtent = RECT{2, 2, 2, 2};
  } else {
    // Sides without an edge take no room, so the client area reaches the bounds there.
    int32_t w = GetContainerBorderWidth(static_cast<TcxContainerBorderStyle>(GetEditBorderStyle()));
    TcxBorders edges = Style->Edges();
    AExtent = RECT{edges.Contains(bLeft) ? w : 0, edges.Contains(bTop) ? w : 0, edges.Contains(bRight) ? w : 0,
                   edges.Contains(bBottom) ? w : 0};
  }
  // With a border width of 1 on all sides and a shadow the extents are 1, 1, 4 and 4.
  if (HasShadow()) {
    AExtent.right += kEditShadowWidth;
    AExtent.bottom += kEditShadowWidth;
  }
}

// The room around content and buttons. It equals the client extent except for a themed stand-alone
// editor, where the theme is asked.
void TcxCustomEditViewData::GetContentExtent(TcxCanvas* ACanvas, RECT& AExtent) {
  if (IsInplace || !NativeStyle) {
    GetClientExtent(AExtent);
    return;
  }
  const auto border = static_cast<TcxEditBorderStyle>(Style->BorderStyle());
  if (border == ebsNone) {
    AExtent = Style->TransparentBorder() ? RECT{2, 2, 2, 2} : RECT{};
    return;
  }
  // Used as it stands when the theme does not open.
  AExtent = RECT{2, 2, 2, 2};
  if (HTHEME theme = OpenTheme(totEdit)) {
    // The theme is probed with a 100 by 100 rectangle: a content rectangle of 3, 3, 97, 97 means
    // margins of 3 on every side, which are then used at any size.
    const RECT r{0, 0, 100, 100};
    RECT content = r;
    GetThemeContentRect(theme, ACanvas ? ACanvas->Handle() : nullptr, 1, 1, r, content);
    AExtent = RECT{content.left, content.top, r.right - content.right, r.bottom - content.bottom};
  }
}

// Finds what the client rectangle gives up on each side: the border, and the buttons standing
// there. The buttons must already be placed, since their visible rectangles are read.
void TcxCustomEditViewData::Calculate(TcxCanvas* ACanvas, TcxCustomEditViewInfo* AViewInfo, RECT& AExtent) {
  GetClientExtent(AExtent);
  // With a buttons style other than normal the sides start from the margins the buttons were laid
  // out in.
  if (Properties->ButtonsViewStyle() != bvsNormal && AViewInfo->ButtonCount() > 0) {
    RECT content{};
    GetContentExtent(ACanvas, content);
    AExtent.left = content.left;
    AExtent.right = content.right;
  }
  // A button wider than the room left reaches past the editor; only its visible part narrows the text
  // area, so that the client rectangle never turns inside out.
  for (TcxEditButtonViewInfo* b : AViewInfo->ButtonsInfo) {
    // With bounds 0..100, a right-hand button visible at 80..98 asks for an extent of 100 - 80 =
    // 20. The largest value wins, so the innermost button on each side decides.
    const RECT& r = b->Data.VisibleRect;
    if (IsRectEmpty(&r)) continue;
    if (b->Data.LeftAlignment)
      AExtent.left = std::max<int32_t>(AExtent.left, r.right - AViewInfo->Bounds.left);
    else
      AExtent.right = std::max<int32_t>(AExtent.right, AViewInfo->Bounds.right - r.left);
  }
}

// Also settles the button's NativeStyle as a side effect, which painting and
// EditButtonBorderHeight read later. The width is the button's own setting if there is one, else
// it comes from glyph or caption, else from the system's scroll bar size.
int32_t TcxCustomEditViewData::GetButtonWidth(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton) {
  TcxEditButtonViewInfoData& d = AButton->Data;
  // A button paints natively only when its theme opens; its margins are then the theme's.
  const TdxThemedObjectType type = d.IsOnlyDropDownButton ? totComboBox : totButton;
  // The type depends on IsOnlyDropDownButton, so that must be set before the width is asked.
  d.NativeStyle = IsNativeThemePartAvailable(d.NativeStyle, type);
  int32_t margins = kEditButtonMargins;
  if (d.NativeStyle) {
    const RECT r{0, 0, 100, 100};
    RECT content = r;
    GetThemeContentRect(OpenTheme(type), ACanvas ? ACanvas->Handle() : nullptr, 1, 1, r, content);
    // A content rectangle of 3..97 in the probe gives 3 + 3 = 6 pixels of margins.
    margins = content.left + (r.right - content.right);
  }
  // A width that was set is taken as it is, but not below the margins, which would leave no face.
  if (d.Width >= 1) return std::max(d.Width, margins);
  if (d.Kind == bkGlyph && IsGlyphAssigned(d.Glyph)) return d.Glyph->Width() + margins;
  // A caption never makes a button narrower than this. With a scroll size of 17 and margins of 4,
  // a caption of 30 gives 37, while one of 8 gives 15 and so 17. Without a canvas a caption cannot
  // be measured and the scroll size is used.
  int32_t scroll = GetSystemMetrics(SM_CYHSCROLL);
  if (d.Kind == bkText && ACanvas)
    return std::max(scroll, margins + ACanvas->TextWidth(d.VisibleCaption) + kEditTextButtonCaptionGap);
  return scroll;
}

// Sets the state that everything after it in the layout reads. Disabled rules out all else, and in
// the designer the state is plain normal; only otherwise do focus and mouse count, and hot
// tracking can come on top of active.
void TcxCustomEditViewData::CalculateViewInfoState(TcxCustomEditViewInfo* AViewInfo, const RECT& ABounds,
                                                   TShiftState AShift, POINT AMousePos) {
  TcxContainerState state;
  if (!Enabled) {
    state.Include(csDisabled);
  } else if (IsDesigning) {
    state.Include(csNormal);
  } else {
    state.Include(Focused ? csActive : csNormal);
    // Without an editor there is no mouse capture to keep a held button hot.
    RECT visible = ABounds;
    // The strip of the content offset does not count as part of the editor for the mouse.
    ShrinkRectByBorders(visible, ContentOffset);
    if (PtInRect(&visible, AMousePos) && !EditAnyMouseButtonDown(AShift)) state.Include(csHotTrack);
  }
  AViewInfo->ContainerState = state;
  // Kept here as well as in the view info, because the border colour and the hiding of buttons are
  // worked out from this copy.
  ContainerState = state;
  IsSelected = state.Contains(csActive) || state.Contains(csHotTrack);
  AViewInfo->IsSelected = IsSelected;
  if (IsDesigning || !Style->HotTrack() || IsInplace)
    AViewInfo->HotState = cxHotStateOff;
  else
    AViewInfo->HotState = IsSelected ? cxHotStateHighlighted : cxHotStateOn;
  // A themed stand-alone editor keeps the style's own border style, without the mapping to a
  // single border.
  AViewInfo->EditBorderStyle =
      (IsInplace || !NativeStyle) ? GetEditBorderStyle() : static_cast<TcxEditBorderStyle>(Style->BorderStyle());
}

// One complete layout into AViewInfo. The order of the steps carries it: state, then colours, then
// buttons, then the rectangles that depend on where the buttons ended up.
void TcxCustomEditViewData::CalculateEditRects(TcxCanvas* ACanvas, const RECT& ABounds, bool AIsMouseEvent,
                                               TcxCustomEditViewInfo* AViewInfo, TShiftState AShift,
                                               TMouseButton AButton, POINT AMousePos) {
  AShift = EditMouseButtons(AShift);
  CalculateViewInfoState(AViewInfo, ABounds, AShift, AMousePos);
  AViewInfo->BorderStyle = static_cast<TcxContainerBorderStyle>(AViewInfo->EditBorderStyle);
  AViewInfo->BorderWidth = GetContainerBorderWidth(AViewInfo->BorderStyle);
  AViewInfo->EditProperties = Properties;

  // In place, an unlimited width means measuring: stretching the buttons over it would be
  // meaningless, so they keep their natural widths then.
  if (IsInplace)
    ButtonsOnlyStyle = ABounds.right != cxEditUnlimitedWidth && Properties->ButtonsViewStyle() != bvsNormal;
  else
    ButtonsOnlyStyle = Properties->ButtonsViewStyle() == bvsButtonsOnly;

  Bounds = ABounds;
  AViewInfo->Bounds = ABounds;
  AViewInfo->Enabled = Enabled;
  AViewInfo->Focused = Focused;
  AViewInfo->IsDesigning = IsDesigning;
  AViewInfo->IsInplace = IsInplace;
  AViewInfo->PaintOptions = PaintOptions;
  AViewInfo->Edges = Style->Edges();
  AViewInfo->Font = Style->DirectAccessMode() ? Style->Font() : Style->GetVisibleFont();
  AViewInfo->Shadow = !IsInplace && HasShadow();
  AViewInfo->NativeStyle = NativeStyle;
  // The states of the edit theme's frame part: disabled, read-only, focused, hot, normal.
  AViewInfo->ThemedObjectType = totEdit;
  AViewInfo->NativePart = NativeStyle ? 1 : 0;
  // The first match wins: a focused read-only editor gets 6, not 5, and a disabled one gets 4
  // whatever else holds.
  if (!NativeStyle)
    AViewInfo->NativeState = 0;
  else if (!Enabled)
    AViewInfo->NativeState = 4;
  else if (Properties->ReadOnly())
    AViewInfo->NativeState = 6;
  else if (Focused)
    AViewInfo->NativeState = 5;
  else if (ContainerState.Contains(csHotTrack))
    AViewInfo->NativeState = 2;
  else
    AViewInfo->NativeState = 1;
  AViewInfo->WindowHandle = WindowHandle;

  // A disabled themed editor is filled as the theme fills a disabled edit.
  TColor background = Style->GetEffectiveColor();
  if (NativeStyle && !Enabled)
    if (HTHEME theme = OpenTheme(totEdit)) {
      // The style's colour stays in force when the theme does not open or has no fill colour for
      // this state.
      COLORREF fill = 0;
      if (GetThemeColor(theme, 1, AViewInfo->NativeState, TMT_FILLCOLOR, &fill) == S_OK)
        background = static_cast<TColor>(fill);
    }
  // Has to be set before the buttons are calculated, since each copies this colour as its
  // background.
  AViewInfo->SetBackgroundColor(background);
  AViewInfo->TextColor = Style->GetTextColor();
  AViewInfo->BorderColor = GetBorderColor();

  CalculateButtonsViewInfo(ACanvas, ABounds, AIsMouseEvent, AViewInfo, AShift, AButton, AMousePos);

  RECT border{};
  GetClientExtent(border);
  // BorderRect is the area inside the border, buttons included; ClientRect also leaves out the
  // buttons. With bounds 0..100, a border of 2 and a button visible at 80..98, the first spans
  // 2..98 and the second 2..80.
  AViewInfo->BorderRect = ABounds;
  ShrinkRectByBorders(AViewInfo->BorderRect, border);
  RECT extent{};
  Calculate(ACanvas, AViewInfo, extent);
  AViewInfo->BorderExtent = extent;
  AViewInfo->ClientRect = ABounds;
  ShrinkRectByBorders(AViewInfo->ClientRect, extent);
  AViewInfo->TextRect = AViewInfo->ClientRect;

  TcxEditPopupBorderStyle popup = Style->PopupBorderStyle();
  // Both tables are indexed by an enumeration's value, so their entries have to follow the order
  // of its members.
  if (popup == epbsDefault) {
    if (IsInplace) {
      static constexpr TcxEditPopupBorderStyle byKind[] = {epbsFlat, epbsFrame3D, epbsSingle, epbsSingle};
      popup = byKind[Style->LookAndFeel()->Kind()];
    } else {
      static constexpr TcxEditPopupBorderStyle byBorder[] = {epbsFlat,   epbsSingle, epbsSingle, epbsFlat,
                                                             epbsSingle, epbsSingle, epbsSingle};
      popup = byBorder[AViewInfo->EditBorderStyle];
    }
  }
  AViewInfo->PopupBorderStyle = popup;
}

// Places the visible buttons, stretches them if they stand alone, then works out each one's state
// and its place in the row. The container state of the same layout must be set, as it decides
// whether there are buttons at all.
void TcxCustomEditViewData::CalculateButtonsViewInfo(TcxCanvas* ACanvas, const RECT& ABounds, bool AIsMouseEvent,
                                                     TcxCustomEditViewInfo* AViewInfo, TShiftState AShift,
                                                     TMouseButton AButton, POINT AMousePos) {
  TcxEditButtons* buttons = Properties->Buttons();
  ButtonVisibleCount = buttons->VisibleCount();
  TcxEditButtonTransparency transparency = Style->ButtonTransparency();
  bool active = ContainerState.Contains(csActive);
  bool hot = ContainerState.Contains(csHotTrack);
  // ebtHideInactive shows buttons only in an active editor, ebtHideUnselected also in one under
  // the mouse.
  if (ButtonVisibleCount == 0 || (!active && transparency == ebtHideInactive) ||
      (!active && !hot && transparency == ebtHideUnselected)) {
    AViewInfo->SetButtonCount(0);
    return;
  }
  AViewInfo->SetButtonCount(ButtonVisibleCount);
  // The button objects are reused between layouts, so flags and states of the last one are wiped
  // before anything is filled in.
  for (TcxEditButtonViewInfo* b : AViewInfo->ButtonsInfo) b->Data = TcxEditButtonViewInfoData();
  AViewInfo->IsButtonReallyPressed = false;
  // Read before the reset on the next line. Outside a mouse event the earlier press is forgotten,
  // and a button stays down only if IsButtonPressed says so.
  int32_t previousPressed = AIsMouseEvent ? AViewInfo->PressedButton : -1;
  AViewInfo->PressedButton = -1;
  AViewInfo->HotButton = -1;
  LeftSideLeftmostButtonIndex = LeftSideRightmostButtonIndex = -1;
  RightSideLeftmostButtonIndex = RightSideRightmostButtonIndex = -1;

  TcxEditButtonStyle style = Style->ButtonStyle();
  if (style == btsDefault) {
    if (IsInplace) {
      static constexpr TcxEditButtonStyle byKind[] = {btsFlat, bts3D, btsUltraFlat, btsOffice11};
      style = byKind[Style->LookAndFeel()->Kind()];
    } else {
      static constexpr TcxEditButtonStyle byBorder[] = {btsSimple, btsHotFlat,   bts3D,      btsFlat,
                                                        bts3D,     btsUltraFlat, btsOffice11};
      // The style's own border style is used and not the mapped one, because ultra-flat and
      // Office11 have button styles of their own although they share the single border.
      style = byBorder[Style->BorderStyle()];
    }
  }

  // Laid out from the last button to the first: the last right-aligned one ends up rightmost and the
  // last left-aligned one leftmost.
  RECT content{};
  GetContentExtent(ACanvas, content);
  RECT room = ABounds;
  ShrinkRectByBorders(room, content);
  // The canvas font is set up once, before the first caption is measured, and not at all when
  // there is no text button.
  bool fontPrepared = false;
  int32_t visibleIndex = ButtonVisibleCount - 1;
  // i runs over all buttons and visibleIndex over the visible ones alone. With three buttons of
  // which the middle one is hidden, the last gets index 1 and the first index 0, with ButtonIndex
  // 2 and 0 leading back to the properties.
  for (int32_t i = buttons->Count() - 1; i >= 0 && visibleIndex >= 0; --i) {
    TcxEditButton* button = buttons->Items(i);
    if (!button->Visible()) continue;
    if (button->Kind() == bkText && !fontPrepared && ACanvas) {
      ACanvas->Font()->Assign(AViewInfo->Font ? AViewInfo->Font : Style->GetVisibleFont());
      AViewInfo->PrepareCanvasFont(ACanvas);
      fontPrepared = true;
    }
    TcxEditButtonViewInfo* info = AViewInfo->Button(visibleIndex);
    info->Data.ButtonIndex = i;
    info->Data.Style = style;
    // Takes the button's width off room, so each call finds what the earlier ones left.
    CalculateButtonViewInfo(ACanvas, AViewInfo, room, visibleIndex);
    --visibleIndex;
  }

  // Buttons alone: the room left goes to the stretchable buttons in proportion to their widths.
  int32_t spare = room.right - room.left;
  if (ButtonsOnlyStyle && spare > 0) {
    std::vector<int32_t> takers;
    for (int32_t i = ButtonVisibleCount - 1; i >= 0; --i)
      if (AViewInfo->Button(i)->Data.Stretchable) takers.push_back(i);
    // When no button is marked stretchable, all of them share the spare room.
    if (takers.empty())
      for (int32_t i = ButtonVisibleCount - 1; i >= 0; --i) takers.push_back(i);
    int64_t total = 0;
    for (int32_t i : takers) total += AViewInfo->Button(i)->Bounds.right - AViewInfo->Button(i)->Bounds.left;
    int32_t left = spare;
    for (size_t k = 0; k < takers.size(); ++k) {
      TcxEditButtonViewInfo* info = AViewInfo->Button(takers[k]);
      int32_t width = info->Bounds.right - info->Bounds.left;
      // Shares are rounded down and the last taker gets the rest, so no pixel is lost: 10 spare
      // pixels over widths of 20 and 10 give 6 and then 4. The product is formed in 64 bits, as
      // two large widths could overflow 32.
      int32_t grow = k + 1 == takers.size() ? left
                     : total > 0            ? static_cast<int32_t>(int64_t(spare) * width / total)
                                            : 0;
      left -= grow;
      bool isLeft = info->Data.LeftAlignment;
      // A button grows towards the middle, where the spare room is; its outer side stays where it
      // was.
      if (isLeft) {
        info->Bounds.right += grow;
        info->Data.VisibleRect.right += grow;
      } else {
        info->Bounds.left -= grow;
        info->Data.VisibleRect.left -= grow;
      }
      // Lower indexes were placed later and so stand further in on the same side. They move along
      // by the same amount, which keeps the buttons adjoining.
      for (int32_t j = takers[k] - 1; j >= 0; --j) {
        TcxEditButtonViewInfo* other = AViewInfo->Button(j);
        if (other->Data.LeftAlignment != isLeft) continue;
        int32_t dx = isLeft ? grow : -grow;
        OffsetRect(&other->Bounds, dx, 0);
        OffsetRect(&other->Data.VisibleRect, dx, 0);
      }
    }
  }

  // States. Without an editor there is no capture button, so only the mouse position and the shift
  // state decide.
  bool anyDown = EditAnyMouseButtonDown(AShift);
  // A fresh press: the event is one of the left button and no other button is held with it.
  bool leftPress = AIsMouseEvent && AButton == mbLeft && EditOnlyLeftButtonDown(AShift);
  for (int32_t i = 0; i < ButtonVisibleCount; ++i) {
    TcxEditButtonViewInfo* info = AViewInfo->Button(i);
    TcxEditButton* button = buttons->Items(info->Data.ButtonIndex);
    uint8_t state = cxEditButtonStateNormal;
    // IsButtonPressed can hold a button down whatever the mouse does; only a disabled button or
    // editor overrides it.
    bool held = IsButtonPressed(AViewInfo, i);
    if (!Enabled || !button->Enabled()) {
      state = cxEditButtonStateDisabled;
    } else if (held || (!IsDesigning && PtInRect(&info->Data.VisibleRect, AMousePos))) {
      // The visible rectangle is what the mouse hits, so the cut-off part of a wide button does
      // not react. A button pressed before stays down while the left button is held over it.
      bool wasPressed = i == previousPressed;
      // Set even when CanPressButton then refuses the press, so this flag and PressedButton can
      // differ.
      if (held || leftPress || (wasPressed && AShift.Contains(ssLeft))) AViewInfo->IsButtonReallyPressed = true;
      // Hot needs every mouse button to be up. With just the right one down over it, the button
      // stays normal.
      if (!anyDown && !held) {
        state = cxEditButtonStateHot;
        AViewInfo->HotButton = i;
      } else if (held || (leftPress && CanPressButton(AViewInfo, i)) || (wasPressed && AShift.Contains(ssLeft))) {
        state = cxEditButtonStatePressed;
        AViewInfo->PressedButton = i;
      }
    }
    info->Data.State = state;
    // The theme state is derived from the button's state, so it has to follow the line above.
    EditCalculateButtonNativeInfo(info);
  }

  auto mark = [&](int32_t AIndex, bool ALeftmost) {
    if (AIndex < 0) return;
    (ALeftmost ? AViewInfo->Button(AIndex)->Data.Leftmost : AViewInfo->Button(AIndex)->Data.Rightmost) = true;
  };
  mark(LeftSideLeftmostButtonIndex, true);
  // With buttons alone and some on both sides, the two groups meet in the middle. The inner ends
  // are then no ends of the row, and only its outermost buttons get a mark.
  if (!(ButtonsOnlyStyle && RightSideRightmostButtonIndex >= 0)) mark(LeftSideRightmostButtonIndex, false);
  if (!(ButtonsOnlyStyle && LeftSideLeftmostButtonIndex >= 0)) mark(RightSideLeftmostButtonIndex, true);
  mark(RightSideRightmostButtonIndex, false);
  // Comes last, as layout and marks need the real sides. From here on the buttons count as one
  // right-aligned row, for painting and for the extents that Calculate takes.
  if (ButtonsOnlyStyle)
    for (TcxEditButtonViewInfo* b : AViewInfo->ButtonsInfo) b->Data.LeftAlignment = false;
}

// Copies what drawing and measuring need from the button's settings and then places it. The caller
// must have set ButtonIndex and Style; ARect is the room still free and comes back smaller.
void TcxCustomEditViewData::CalculateButtonViewInfo(TcxCanvas* ACanvas, TcxCustomEditViewInfo* AViewInfo,
                                                    RECT& ARect, int32_t AIndex) {
  TcxEditButtonViewInfo* info = AViewInfo->Button(AIndex);
  TcxEditButton* button = Properties->Buttons()->Items(info->Data.ButtonIndex);
  TcxEditButtonViewInfoData& d = info->Data;
  // A drop-down button next to others is drawn as an ordinary button with an arrow; only one that
  // stands alone gets the combo box's theme part.
  d.IsOnlyDropDownButton = ButtonVisibleCount == 1 && button->Kind() == bkDown;
  d.Kind = button->Kind();
  if (d.Kind == bkText) {
    d.Caption = button->Caption();
    d.TextColor = button->TextColor();
    d.VisibleCaption = button->VisibleCaption();
  }
  d.Default = button->Default();
  d.Glyph = button->HasGlyph() ? button->Glyph() : nullptr;
  d.EraseBackground = AViewInfo->EraseBackground;
  d.IsInplace = IsInplace;
  d.LeftAlignment = button->LeftAlignment();
  d.Leftmost = false;
  d.Rightmost = false;
  d.NativeStyle = NativeStyle;
  d.Stretchable = button->Stretchable();
  d.Width = button->Width();
  TcxEditButtonTransparency transparency = Style->ButtonTransparency();
  // ebtInactive makes a button transparent until the editor is active or under the mouse.
  d.Transparent = transparency == ebtAlways || (transparency == ebtInactive && !IsSelected);
  d.BackgroundColor = AViewInfo->BackgroundColor;
  // Must stay at the end: the width depends on the kind, glyph, caption and native flag set above.
  CalculateButtonBounds(ACanvas, AViewInfo, ARect, AIndex);
}

void TcxCustomEditViewData::CalculateButtonBounds(TcxCanvas* ACanvas, TcxCustomEditViewInfo* AViewInfo, RECT& ARect,
                                                  int32_t AIndex) {
  TcxEditButtonViewInfo* info = AViewInfo->Button(AIndex);
  // No room left: with both rectangles empty the button is neither painted nor hit by the mouse,
  // and it does not become the end of a side.
  if (IsRectEmpty(&ARect)) {
    info->Bounds = RECT{};
    info->Data.VisibleRect = RECT{};
    return;
  }
  int32_t width = GetButtonWidth(ACanvas, info);
  // With room 2..27 and a width of 40, a right-aligned button gets Bounds -13..27 but is visible
  // at 2..27 only. The room is then used up and the buttons placed after it get none.
  int32_t visible = std::min<int32_t>(width, ARect.right - ARect.left);
  if (info->Data.LeftAlignment) {
    info->Bounds = RECT{ARect.left, ARect.top, ARect.left + width, ARect.bottom};
    info->Data.VisibleRect = RECT{ARect.left, ARect.top, ARect.left + visible, ARect.bottom};
    ARect.left += visible;
    // Placing goes from the outside in, so the first button on a side marks its outer end and the
    // latest one its inner end.
    if (LeftSideLeftmostButtonIndex < 0) LeftSideLeftmostButtonIndex = AIndex;
    LeftSideRightmostButtonIndex = AIndex;
  } else {
    info->Bounds = RECT{ARect.right - width, ARect.top, ARect.right, ARect.bottom};
    info->Data.VisibleRect = RECT{ARect.right - visible, ARect.top, ARect.right, ARect.bottom};
    ARect.right -= visible;
    if (RightSideRightmostButtonIndex < 0) RightSideRightmostButtonIndex = AIndex;
    RightSideLeftmostButtonIndex = AIndex;
  }
}

// ---- measuring --------------------------------------------------------------------------------------------------

namespace {

// The frame a button face adds above and below its content, by the first button's style.
int32_t EditButtonBorderHeight(TcxCanvas* ACanvas, TcxCustomEditViewInfo* AViewInfo) {
  if (AViewInfo->ButtonCount() == 0) return 0;
  // When the theme does not open after all, the table by style below answers.
  if (AViewInfo->Button(0)->Data.NativeStyle) {
    if (HTHEME theme = OpenTheme(totButton)) {
      const RECT r{0, 0, 100, 100};
      RECT content = r;
      GetThemeContentRect(theme, ACanvas ? ACanvas->Handle() : nullptr, 1, 1, r, content);
      return content.top + (r.bottom - content.bottom);
    }
  }
  // Matches the rings DrawButtonBorder draws: two for a 3D button, so 4 pixels above and below
  // together, and one for the other styles, so 2.
  switch (AViewInfo->Button(0)->Data.Style) {
    case btsDefault: return 0;
    case bts3D: return 4;
    default: return 2;
  }
}

}  // namespace

// y is the height added to a line of text: with text 13 pixels high a stand-alone editor's content
// measures 17, one in place 15, or 16 when themed with buttons.
POINT TcxCustomEditViewData::GetTextOffsets() const {
  if (!IsInplace) return POINT{3, 4};
  return POINT{3, NativeStyle && ButtonVisibleCount > 0 ? 3 : 2};
}

void TcxCustomEditViewData::GetValueDisplayText(const Variant& AEditValue, String& AText) {
  EditValueToDisplayText(AEditValue, AText);
  // The handler runs after the conversion and so has the last word on the text.
  if (OnGetDisplayText) OnGetDisplayText(this, AText);
}

void TcxCustomEditViewData::CalculateButtonsMinSize(TcxCanvas* ACanvas, bool AIsInplace,
                                                    TcxCustomEditViewInfo* AViewInfo, SIZE& AFrameSize,
                                                    SIZE& AMinContentSize) {
  // What border and buttons take of each dimension: bounds 0..100 with a client area of 2..80 give
  // 22.
  AFrameSize = SIZE{(AViewInfo->Bounds.right - AViewInfo->Bounds.left) -
                        (AViewInfo->ClientRect.right - AViewInfo->ClientRect.left),
                    (AViewInfo->Bounds.bottom - AViewInfo->Bounds.top) -
                        (AViewInfo->ClientRect.bottom - AViewInfo->ClientRect.top)};
  AMinContentSize = SIZE{0, 0};
  // A stand-alone editor asks for this only when it sizes itself; that editor joins the unit later.
  if (!AIsInplace) return;
  int32_t height = 0;
  bool fontPrepared = false;
  for (TcxEditButtonViewInfo* b : AViewInfo->ButtonsInfo) {
    if (b->Data.Kind == bkGlyph && IsGlyphAssigned(b->Data.Glyph)) height = std::max(height, b->Data.Glyph->Height());
    if (b->Data.Kind == bkText && ACanvas) {
      if (!fontPrepared) {
        ACanvas->Font()->Assign(AViewInfo->Font ? AViewInfo->Font : Style->GetVisibleFont());
        AViewInfo->PrepareCanvasFont(ACanvas);
        fontPrepared = true;
      }
      height = std::max(height, ACanvas->TextHeight(b->Data.VisibleCaption));
    }
  }
  // Only glyphs and captions ask for a height; dots and arrows adapt to whatever height there is.
  if (height <= 0) return;
  RECT content{};
  GetContentExtent(ACanvas, content);
  // GetEditSize adds the frame later, so it is taken off here. In place, with offsets of 1 above
  // and below, a 16-pixel glyph in a 3D button gives 16 + 2 + 4 - 2 = 20, and the editor ends up
  // 22 high.
  height += content.top + content.bottom + EditButtonBorderHeight(ACanvas, AViewInfo) - AFrameSize.cy;
  AMinContentSize.cy = std::max(height, 0);
}

void TcxCustomEditViewData::MeasureFramePart(TcxCanvas* ACanvas, const TcxEditSizeProperties&, SIZE& AFrameSize,
                                             TcxCustomEditViewInfo* AViewInfo, SIZE& AMinContentSize) {
  // Without a view info of the caller's, one of its own is laid out for the measure and freed after it.
  TcxCustomEditViewInfo* viewInfo = AViewInfo ? AViewInfo : CreateAs<TcxCustomEditViewInfo>(Properties->GetViewInfoClass());
  // Runs on every way out, also when the layout throws. A view info passed in stays the caller's.
  EndOnExit free([&] { if (viewInfo != AViewInfo) viewInfo->Free(); });
  // The unlimited bounds keep buttons from being cut, and the mouse at -1, -1 lies outside, so no
  // button turns hot. A view info passed in is taken as already laid out and is not calculated
  // again.
  if (viewInfo != AViewInfo)
    CalculateEditRects(ACanvas, RECT{0, 0, cxEditUnlimitedWidth, cxEditUnlimitedWidth}, false, viewInfo, {}, mbLeft,
                       POINT{-1, -1});
  CalculateButtonsMinSize(ACanvas, IsInplace, viewInfo, AFrameSize, AMinContentSize);
}

// Only an editor with the normal buttons style measures its value. The others ask for no width and
// for the height of one line.
void TcxCustomEditViewData::MeasureContentPart(TcxCanvas* ACanvas, const Variant& AEditValue, SIZE& ASize,
                                               const TcxEditSizeProperties& ASizeRequest) {
  if (Properties->ButtonsViewStyle() == bvsNormal) {
    GetValueContentSize(ACanvas, AEditValue, ASize, ASizeRequest);
    return;
  }
  int32_t textHeight = 0;
  if (ACanvas) {
    ACanvas->Font()->Assign(Style->GetVisibleFont());
    // A capital and a letter with a descender give the full line height, whatever the value is.
    // Without a canvas only the text offset remains.
    textHeight = ACanvas->TextHeight("Zg");
  }
  ASize = SIZE{0, textHeight + GetTextOffsets().y};
}

// The size is frame plus content, where the content is at least what the buttons need. A requested
// width includes the frame, and a negative one means there is no limit.
void TcxCustomEditViewData::GetEditSize(TcxCanvas* ACanvas, const Variant& AEditValue, SIZE& ASize,
                                        TcxCustomEditViewInfo* AViewInfo, const TcxEditSizeProperties& ASizeRequest) {
  SIZE frame{}, minContent{};
  MeasureFramePart(ACanvas, ASizeRequest, frame, AViewInfo, minContent);
  TcxEditSizeProperties request = ASizeRequest;
  bool tooNarrow = false;
  if (ASizeRequest.Width >= 0) {
    // With a request of 100 and a frame of 22, the content is measured for a width of 78.
    request.Width = ASizeRequest.Width - frame.cx;
    if (request.Width < 0) {
      // The frame alone is wider than the request. The answer then keeps the requested width,
      // where the sum of frame and content would exceed it.
      tooNarrow = true;
      request.Width = 0;
    }
  }
  SIZE content{};
  MeasureContentPart(ACanvas, AEditValue, content, request);
  content.cx = std::max(content.cx, minContent.cx);
  content.cy = std::max(content.cy, minContent.cy);
  // An editor is never larger than a window can be, so the sums saturate there.
  ASize.cx = tooNarrow ? ASizeRequest.Width : ClampWindowSize(int64_t{frame.cx} + content.cx);
  // Added in 64 bits, because a frame and a content near the unlimited size would overflow 32
  // before the clamp.
  ASize.cy = ClampWindowSize(int64_t{frame.cy} + content.cy);
  // The editor's size constraints apply here once the editor control joins the unit.
}

// Measures without an existing editor: view data is made for this one call and freed on every way
// out, and passing no view info makes MeasureFramePart lay out one of its own.
void TcxCustomEditProperties::GetEditSize(TcxCanvas* ACanvas, TcxCustomEditStyle* AStyle, bool AIsInplace,
                                          const Variant& AEditValue, const TcxEditSizeProperties& AEditSizeProperties,
                                          SIZE& ASize) {
  TcxCustomEditViewData* data = CreateViewData(AStyle, AIsInplace);
  EndOnExit free([&] { data->Free(); });
  data->GetEditSize(ACanvas, AEditValue, ASize, nullptr, AEditSizeProperties);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxEditButtonViewInfo)
RTL_DEFINE_CLASS(TcxCustomEditViewInfo)
RTL_DEFINE_CLASS(TcxCustomEditViewData)

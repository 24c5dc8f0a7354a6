// The group box.

#include "ui/editors-more/cxGroupBox.h"

#include <algorithm>

#include "forms/StdCtrls.h"
#include "rtl/ClassRegistry.h"
#include "rtl/ScopeExit.h"
#include "rtl/TypInfo.h"
#include "ui/base/cxGraphics.h"
#include "ui/base/dxThemeManager.h"
#include "ui/base/dxUxTheme.h"
#include "ui/editors-more/cxExtEditUtils.h"
#include "ui/editors/cxEditPaintUtils.h"
#include "winapi/WinText.h"

namespace {

// Lays out and paints a framed box with a caption on any side, and builds on it a group whose
// buttons are real child windows arranged in columns. View data measures and fills a view info,
// the view info paints from those stored fields alone, and the control triggers the recalculation
// when caption, alignment or items change. For the group, a change of an item is noted in the
// collection, passes through the properties' Changed to the control, and there brings the list of
// button windows in line with the items. The note lives just for that one call. Button windows are
// placed from the rectangles in the view info, so the recalculation has to come before the
// placing.
void StartGroupBox() { RegisterClasses({TcxGroupBox::StaticClass()}); }

// The paint option a host sets when the editor's height follows its content (a grid row of auto height).
constexpr uint32_t ButtonGroupAutoHeightPaintOption = 2;

// The height of "Qq" in AFont: the caption's line height, from which the frame's distance to the caption
// side is taken.
int32_t GroupBoxQqHeight(TFont* AFont) {
  // Measures on the shared screen canvas, with the font upright even if AFont is turned. Without a
  // canvas or a font the height is 0, and the distances derived from it shrink accordingly.
  TcxCanvas* canvas = GetContainerScreenCanvas();
  if (!canvas || !AFont) return 0;
  canvas->Font()->Assign(AFont);
  canvas->Font()->SetOrientation(0);
  return canvas->TextHeight("Qq");
}

// Each caption side in the order left, top, right, bottom of a RECT.
enum TGroupBoxSide { gbsLeft, gbsTop, gbsRight, gbsBottom, gbsNone };

// A centred caption belongs to no side and ends as gbsNone, which the frame drawing takes as a
// sign to leave the frame at the full bounds.
TGroupBoxSide GroupBoxCaptionSide(TcxCaptionAlignment A) {
  if (IsTopCaption(A)) return gbsTop;
  if (IsBottomCaption(A)) return gbsBottom;
  if (IsLeftCaption(A)) return gbsLeft;
  if (IsRightCaption(A)) return gbsRight;
  return gbsNone;
}

// Returns a reference into the caller's rectangle, so adding to the result moves that edge.
// gbsNone would fall to the bottom edge, hence callers rule out the centred caption first.
LONG& GroupBoxSideOf(RECT& R, TGroupBoxSide ASide) {
  switch (ASide) {
    case gbsLeft: return R.left;
    case gbsTop: return R.top;
    case gbsRight: return R.right;
    default: return R.bottom;
  }
}

}  // namespace

// constinit demands constant initialization, so this record is complete before any dynamic
// initializer of another source could look at it.
constinit const TUnit cxGroupBoxUnit{"cxGroupBox", {}, &StartGroupBox, nullptr};

// The result counts from the box's own top-left corner. ATextSize is that of the upright text: for
// a turned caption its width runs along the box's side and its height across it. No text gives an
// empty rectangle, by which the painting knows there is no caption.
RECT CalculateGroupBoxCaptionRect(TcxCaptionAlignment AAlignment, SIZE ABoxSize, SIZE ATextSize, bool AShadow) {
  if (ATextSize.cx <= 0) return RECT{};
  // A shadow takes three pixels off the right and the bottom, so captions are centred or set to
  // the right within what remains of the box.
  const int32_t s = AShadow ? 3 : 0;
  const int32_t width = ABoxSize.cx, height = ABoxSize.cy, w = ATextSize.cx, h = ATextSize.cy;
  // Starts as a top-left caption, 8 pixels in. For a centred one 40 wide in a box of 185 without
  // shadow the shift is (185 - 40) / 2 - 8 = 64, giving 72..112.
  RECT r{8, 0, 8 + w, h};
  if (!IsRotatedCaption(AAlignment)) {
    if (AAlignment == alTopCenter || AAlignment == alBottomCenter || AAlignment == alCenterCenter)
      OffsetRect(&r, (width - s - w) / 2 - r.left, 0);
    else if (AAlignment == alTopRight || AAlignment == alBottomRight)
      OffsetRect(&r, width - 8 - s - r.right, 0);
    // Mirrors the top position to the bottom edge, then lifts it by two pixels. With a text height
    // of 13 in a box of 105 the rectangle goes from 0..13 to 92..105 and ends at 90..103.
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
  // Width and height change places, and the strip begins one pixel outside the box. For
  // alLeftCenter with height 105, text width 40 and no shadow, bottom is 105 - 65 / 2 = 73 and top
  // 33.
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
  // The counterpart on the right side reaches one pixel past the box's edge: width 185 and text
  // height 13 give 173..186. The shadow plays no part here.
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

// Answers how many columns are really filled, which can be fewer than asked for because items run
// down the columns. Five items in four columns need two rows, and at two per column they fill just
// three. No items gives 0; a column number below 1 counts as 1.
int32_t ButtonGroupColumnCount(int32_t AColumns, int32_t AItemCount) {
  int32_t columns = std::min(AColumns, AItemCount);
  if (AItemCount <= 0) return 0;
  if (columns < 1) columns = 1;
  const int32_t rows = (AItemCount + columns - 1) / columns;
  return (AItemCount + rows - 1) / rows;
}

// Rounds up: 7 items in 3 columns make 3 rows. The test in front keeps a zero column count out of
// the division and gives 0 instead, which callers check before they divide by the rows.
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

// Kept apart from the instance so that the control can ask the same question as the view data;
// layout, painting and erasing then agree on the look. Both the setting and an available theme
// part are needed, and no look-and-feel means not native.
bool TcxGroupBoxViewData::IsNativeStyleFor(TcxLookAndFeel* ALookAndFeel) {
  return ALookAndFeel && (ALookAndFeel->NativeStyle() || ALookAndFeel->Kind() == lfOffice11) &&
         IsNativeThemePartAvailable(true, totButton);
}

// The inherited step runs first, so the group box's own rule for the native look is the one that
// stands.
void TcxGroupBoxViewData::InitializeFromProperties() {
  inherited::InitializeFromProperties();
  NativeStyle = IsNativeStyleFor(Style->LookAndFeel());
}

void TcxGroupBoxViewData::CalculateEditRects(TcxCanvas* ACanvas, const RECT& ABounds, bool AIsMouseEvent,
                                             TcxCustomEditViewInfo* AViewInfo, TShiftState AShift,
                                             TMouseButton AButton, POINT AMousePos) {
  // The inherited layout fills the common fields first; the steps below then replace colours and
  // add the caption data.
  inherited::CalculateEditRects(ACanvas, ABounds, AIsMouseEvent, AViewInfo, AShift, AButton, AMousePos);
  auto* vi = dynamic_cast<TcxGroupBoxViewInfo*>(AViewInfo);
  if (vi && NativeStyle) {
    // The box and its caption take the theme's colours: the background colour of the look-and-feel (not a
    // disabled edit's fill) and the group-box part's text colour.
    vi->SetBackgroundColor(Style->GetEffectiveColor());
    // The theme's colour is taken over just when the theme opens and reports success. Otherwise
    // the text colour from the inherited calculation remains.
    COLORREF text = 0;
    if (HTHEME theme = OpenTheme(totButton))
      if (GetThemeColor(theme, cxGroupBoxThemePart, GroupBoxThemeState(Enabled), TMT_TEXTCOLOR, &text) == S_OK)
        vi->TextColor = static_cast<TColor>(text);
  }
  // In a cell, or without a control behind the view data, there is no caption to place: the
  // caption fields keep their present values and painting takes the in-place route.
  auto* box = dynamic_cast<TcxCustomGroupBox*>(Edit);
  if (!vi || !box || IsInplace) return;
  vi->PaintParentBackground = NativeStyle && box->ParentBackground();
  vi->Ctl3D = box->Ctl3D();
  vi->Alignment = box->Alignment();
  vi->VisibleCaption = box->VisibleCaption();
  // Taken from a fixed sample text, so the frame line stays where it is when the caption changes
  // between tall and low letters, or is empty.
  vi->CaptionHeight = GroupBoxQqHeight(Style->GetVisibleFont());
  vi->ParentColor = box->Parent() ? box->Parent()->Color() : clBtnFace;
  SIZE text{};
  if (!vi->VisibleCaption.empty() && ACanvas) {
    ACanvas->Font()->Assign(Style->GetVisibleFont());
    ACanvas->Font()->SetOrientation(0);
    // The measuring rectangle begins at 8, but only its size is used. A turned caption has lost
    // its accelerator marks already in VisibleCaption and is drawn letter by letter, so it is
    // measured without tfShowPrefix.
    RECT r{8, 0, 0, vi->CaptionHeight};
    ACanvas->MeasureTextRect(vi->VisibleCaption, r, tfSingleLine | (IsRotatedCaption(vi->Alignment) ? 0 : tfShowPrefix));
    text = SIZE{r.right - r.left, r.bottom - r.top};
  }
  vi->CaptionRect = CalculateGroupBoxCaptionRect(vi->Alignment, SIZE{ABounds.right - ABounds.left, ABounds.bottom - ABounds.top},
                                                 text, Style->Shadow());
}

// Adds half a caption line to the border on the caption's side, since the frame runs through the
// caption's middle. With a line height of 13, a top or bottom caption adds 7 and a left or right
// one 6. A centred caption adds nothing, which also keeps gbsNone away from GroupBoxSideOf.
void TcxGroupBoxViewData::GetClientExtent(RECT& AExtent) {
  inherited::GetClientExtent(AExtent);
  auto* box = dynamic_cast<TcxCustomGroupBox*>(Edit);
  if (IsInplace || !box || box->Alignment() == alCenterCenter) return;
  const int32_t qq = GroupBoxQqHeight(Style->GetVisibleFont());
  const TGroupBoxSide side = GroupBoxCaptionSide(box->Alignment());
  GroupBoxSideOf(AExtent, side) += (side == gbsTop || side == gbsBottom) ? qq / 2 + 1 : qq / 2;
}

// The comparisons rely on the order in which the alignment values are declared; a new value put
// between them could change which positions cast a shadow. Without a control the box counts as
// alTopLeft. A native box never has one.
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

// A source of another class gives just its inherited part. A field added to the button's view info
// has to be added here too, or copies lose it.
void TcxGroupBoxButtonViewInfo::Assign(TPersistent* Source) {
  inherited::Assign(Source);
  if (auto* source = dynamic_cast<TcxGroupBoxButtonViewInfo*>(Source)) {
    Column = source->Column;
    Row = source->Row;
    Caption = source->Caption;
    Data.NativePart = source->Data.NativePart;
    Data.NativePartiallyTransparent = source->Data.NativePartiallyTransparent;
    Data.NativeStyle = source->Data.NativeStyle;
  }
}

// Carries over the caption and frame fields that CalculateEditRects fills, since painting reads
// them and does not ask the control again. A copy without them would draw another picture.
void TcxGroupBoxViewInfo::Assign(TObject* Source) {
  inherited::Assign(Source);
  if (auto* vi = dynamic_cast<TcxGroupBoxViewInfo*>(Source)) {
    CaptionRect = vi->CaptionRect;
    VisibleCaption = vi->VisibleCaption;
    Alignment = vi->Alignment;
    CaptionHeight = vi->CaptionHeight;
    ParentColor = vi->ParentColor;
    PaintParentBackground = vi->PaintParentBackground;
    Ctl3D = vi->Ctl3D;
  }
}

// The caption rectangle has to travel with the bounds; otherwise the hole in the frame and the
// caption would stay behind when the picture is moved.
void TcxGroupBoxViewInfo::OffsetRects(int32_t DX, int32_t DY) {
  inherited::OffsetRects(DX, DY);
  OffsetRect(&CaptionRect, DX, DY);
}

// There are three routes: a plain fill in a cell, a frame alone when there is no caption to show,
// and else frame and caption. In the last case the caption's place is cut out of the clip while
// the frame is drawn, so neither the line nor the fill runs under the text.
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
    // The inner block ends the cut-out before DrawCaption is called; with the clip still in force
    // the caption would not appear.
    ScopeExit restore([&] { RestoreDC(dc, saved); });
    // Drawn natively, the caption stands on the box's background: the themed frame keeps out of it itself.
    if (Alignment != alCenterCenter && !NativeStyle)
      ExcludeClipRect(dc, CaptionRect.left, CaptionRect.top, CaptionRect.right, CaptionRect.bottom);
    DrawFrame(ACanvas);
  }
  DrawCaption(ACanvas);
}

void TcxGroupBoxViewInfo::DrawNativeFrame(TcxCanvas* ACanvas) {
  HDC dc = ACanvas->Handle();
  HTHEME theme = OpenTheme(totButton);
  const int state = GroupBoxThemeState(Enabled);
  // The parent can shine through just if the box wants it, has a window to ask with, and the theme
  // part is partly transparent. In the other cases the whole bounds are filled with the box's
  // colour.
  if (PaintParentBackground && WindowHandle && IsThemeBackgroundPartiallyTransparent(theme, cxGroupBoxThemePart, state)) {
    DrawThemeParentBackground(WindowHandle, dc, Bounds);
  } else {
    ACanvas->Brush()->SetColor(BackgroundColor);
    ACanvas->FillRect(Bounds);
  }
  // Leaves after the background is done, so a box without border still covers its area.
  if (EditBorderStyle == ebsNone) return;
  const int saved = SaveDC(dc);
  ScopeExit restore([&] { RestoreDC(dc, saved); });
  // Cut out after the background was painted, so the caption's place already has its ground and
  // just the frame line is kept off it.
  if (!VisibleCaption.empty() && !IsRectEmpty(&CaptionRect) && Alignment != alCenterCenter)
    ExcludeClipRect(dc, CaptionRect.left, CaptionRect.top, CaptionRect.right, CaptionRect.bottom);
  // The frame line runs through the middle of the caption.
  RECT frame = Bounds;
  // Moves the frame inwards by half the caption height on the caption's side: a height of 13 puts
  // the top edge 6 pixels lower or the bottom edge 6 pixels higher.
  const TGroupBoxSide side = GroupBoxCaptionSide(Alignment);
  if (side != gbsNone) {
    LONG& edge = GroupBoxSideOf(frame, side);
    edge += (side == gbsLeft || side == gbsTop ? 1 : -1) * (CaptionHeight / 2);
  }
  DrawThemeBackgroundRect(theme, dc, cxGroupBoxThemePart, state, frame);
}

void TcxGroupBoxViewInfo::DrawFrame(TcxCanvas* ACanvas) {
  // A native style whose theme does not open falls through to the drawing below instead of leaving
  // the box blank.
  if (NativeStyle && OpenTheme(totButton)) {
    DrawNativeFrame(ACanvas);
    return;
  }
  const TGroupBoxSide side = GroupBoxCaptionSide(Alignment);
  // Line thickness by the numeric value of the border style, with higher values treated like the
  // last entry. The table must stay in step with the thicknesses drawn in the switch below.
  static constexpr int32_t widths[] = {0, 1, 2, 2, 2, 1, 1};
  const auto style = static_cast<TcxEditBorderStyle>(EditBorderStyle);
  const int32_t bw = widths[std::min<int>(style, 6)];
  // The frame stands off the caption side so that its line runs through the caption's middle.
  RECT frame = Bounds;
  if (side != gbsNone) {
    // Half the caption height less the line's own thickness: 13 and a two-pixel border give 6 - 2
    // + 1 = 5. For a very small or missing font height the value could go negative and push the
    // frame outside the bounds, so it is held at 0.
    const int32_t b = CaptionHeight / 2 - bw + 1;
    // Shifting the frame leaves a strip between it and the bounds on that one side. It is filled
    // here because the final fill covers just the inside of the frame.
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
  // The frame gives up three pixels on the right and at the bottom. Both strips first get the
  // parent's colour over their full length, then the shadow from three pixels on, so the corners
  // at the top right and bottom left look like the parent. The other order would wipe out the
  // shadow.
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
  // Each bordered style draws its lines and then shrinks r past them, so that the fill after the
  // switch covers the inside and not the lines.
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
    // Two nested one-pixel rings: the dark one follows Edges, the light one inside it is drawn on
    // all four sides.
    case ebsFlat:
      ACanvas->FrameRect(r, clBtnShadow, 1, Edges);
      InflateRect(&r, -1, -1);
      ACanvas->FrameRect(r, clBtnHighlight);
      InflateRect(&r, -1, -1);
      break;
    default: {
      if (!Ctl3D) {
        // A plain dark line on the edges' sides, then a ring of the background.
        ACanvas->FrameRect(r, clWindowFrame, 1, Edges);
        InflateRect(&r, -1, -1);
        ACanvas->FrameRect(r, BackgroundColor);
        InflateRect(&r, -1, -1);
        break;
      }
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
  // What r has become after the border is the interior. With ebsNone it is still the whole frame
  // less the shadow.
  ACanvas->Brush()->SetColor(BackgroundColor);
  ACanvas->FillRect(r);
}

void TcxGroupBoxViewInfo::DrawCaption(TcxCanvas* ACanvas) {
  if (Font) ACanvas->Font()->Assign(Font);
  // The theme's text colour already tells the disabled look.
  ACanvas->Font()->SetColor(Enabled || NativeStyle ? TextColor : clGrayText);
  ACanvas->Brush()->SetColor(BackgroundColor);
  if (!IsRotatedCaption(Alignment)) {
    // The ground is filled first, then the text is drawn with a clear brush so that it does not
    // paint a box of its own. In the native look the ground is already there. The brush goes back
    // to solid for whoever uses the canvas next.
    if (!NativeStyle) ACanvas->FillRect(CaptionRect);
    ACanvas->Brush()->SetStyle(bsClear);
    ACanvas->DrawText(VisibleCaption, CaptionRect, tfSingleLine | tfShowPrefix | tfAlignLeft | tfAlignTop);
    ACanvas->Brush()->SetStyle(bsSolid);
    return;
  }
  // Turned captions read upwards on the left side and downwards on the right side.
  const bool left = IsLeftCaption(Alignment);
  // Orientation is in tenths of a degree: 900 reads upwards, 2700 downwards.
  ACanvas->Font()->SetOrientation(left ? 900 : 2700);
  if (!NativeStyle) ACanvas->FillRect(CaptionRect);
  HDC dc = ACanvas->Handle();
  const int saved = SaveDC(dc);
  ScopeExit restore([&] { RestoreDC(dc, saved); });
  // TextOut knows no bounding rectangle, so the clip keeps a turned caption inside its own.
  IntersectClipRect(dc, CaptionRect.left, CaptionRect.top, CaptionRect.right, CaptionRect.bottom);
  ACanvas->Brush()->SetStyle(bsClear);
  // TextOut starts at the text's first letter: at the bottom for text that climbs, at the top for
  // text that descends. When turned downwards the line's height extends to the left of the start
  // point, hence the right edge as x.
  if (left)
    ACanvas->Canvas()->TextOut(CaptionRect.left, CaptionRect.bottom - 1, VisibleCaption);
  else
    ACanvas->Canvas()->TextOut(CaptionRect.right, CaptionRect.top + 1, VisibleCaption);
  ACanvas->Brush()->SetStyle(bsSolid);
  // The canvas font outlives this call; left turned, it would affect text drawn after it.
  ACanvas->Font()->SetOrientation(0);
}

// ---- the control ------------------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxGroupBox) {
  // Streaming leaves out a property that equals its stated default. A default given here therefore
  // has to match what a newly created box has, or a form would load with another value than it was
  // saved with.
  prop("Alignment", &TcxGroupBox::Alignment, &TcxGroupBox::SetAlignment).Default(alTopLeft);
  prop("Caption", &TcxGroupBox::Caption, &TcxGroupBox::SetCaption);
  // Can be read and set by name, but is never written with the form.
  prop("CaptionBkColor", &TcxGroupBox::CaptionBkColor, &TcxGroupBox::SetCaptionBkColor).Stored(false);
  prop("Style", &TcxGroupBox::Style, &TcxGroupBox::SetStyle);
  prop("StyleDisabled", &TcxGroupBox::StyleDisabled, &TcxGroupBox::SetStyleDisabled);
  prop("StyleFocused", &TcxGroupBox::StyleFocused, &TcxGroupBox::SetStyleFocused);
  prop("StyleHot", &TcxGroupBox::StyleHot, &TcxGroupBox::SetStyleHot);
  event("OnClick", &TcxGroupBox::OnClick, &TcxGroupBox::OnClick);
  // The platform's settings the group box offers.
  prop("BiDiMode", &TcxGroupBox::BiDiMode, &TcxGroupBox::SetBiDiMode).Stored(&TcxGroupBox::IsBiDiModeStored);
  prop("ParentBiDiMode", &TcxGroupBox::ParentBiDiMode, &TcxGroupBox::SetParentBiDiMode).Default(true);
  prop("Ctl3D", &TcxGroupBox::Ctl3D, &TcxGroupBox::SetCtl3D).Stored(&TcxGroupBox::IsCtl3DStored);
  prop("ParentCtl3D", &TcxGroupBox::ParentCtl3D, &TcxGroupBox::SetParentCtl3D).Default(true);
  prop("DragKind", &TcxGroupBox::DragKind, &TcxGroupBox::SetDragKind).Default(dkDrag);
  prop("LookAndFeel", &TcxGroupBox::LookAndFeel, &TcxGroupBox::SetLookAndFeel);
  prop("ParentBackground", &TcxGroupBox::ParentBackground, &TcxGroupBox::SetParentBackground).Default(true);
  event("OnEndDock", &TcxGroupBox::OnEndDock, &TcxGroupBox::OnEndDock);
  event("OnStartDock", &TcxGroupBox::OnStartDock, &TcxGroupBox::OnStartDock);
}

void TcxCustomGroupBox::InitializeEdit() {
  inherited::InitializeEdit();
  // Style bits are added to those the base class set, hence after the inherited call.
  // csAcceptsControls is what lets the box be a parent for controls dropped on it.
  SetControlStyle(ControlStyle() + csAcceptsControls + csCaptureMouse + csClickEvents);
  SetBounds(Left(), Top(), 185, 105);
  SetAutoSize(false);
  // The box itself is no stop for Tab; the button group turns this on again in its own
  // InitializeEdit.
  SetTabStop(false);
}

TcxContainerStyle* TcxCustomGroupBox::GetActiveStyle() {
  // A group box has no focused or hot look.
  return Enabled() ? static_cast<TcxContainerStyle*>(Style()) : static_cast<TcxContainerStyle*>(StyleDisabled());
}

// Turned captions go out through TextOut, which would show the ampersand as a letter, so the mark
// is taken off. Upright ones keep it and get the underline from the text flags.
String TcxCustomGroupBox::VisibleCaption() const {
  return IsRotatedCaption(FAlignment) ? StripHotkeyPrefix(Caption()) : Caption();
}

int32_t TcxCustomGroupBox::CaptionFontHeight() { return GroupBoxQqHeight(GetActiveStyle()->GetVisibleFont()); }

// Without a window there is no picture to recalculate, but the children are realigned either way,
// because AdjustClientRect keeps the room for the caption on the side given by the alignment.
void TcxCustomGroupBox::SetAlignment(TcxCaptionAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  if (HandleAllocated()) {
    RecalculateAtCursor();
    Invalidate();
  }
  Realign();
}

// R is an answer, not a starting value: what the caller passes in is replaced. While the box is
// being destroyed R stays untouched, so callers should pass something defined.
void TcxCustomGroupBox::AdjustClientRect(RECT& R) {
  if (IsDestroying()) return;
  RECT extent{};
  GetBorderExtent(extent);
  if (!IsInplace() && FAlignment != alCenterCenter) {
    // On the caption's side this replaces the border's extent rather than adding to it. With a
    // line height of 13, a border of 2 and a box of 185 by 105, a top caption leaves 2,16,183,103.
    const int32_t caption = CaptionFontHeight() + 3;
    if (IsTopCaption(FAlignment)) extent.top = caption;
    else if (IsBottomCaption(FAlignment)) extent.bottom = caption;
    else if (IsLeftCaption(FAlignment)) extent.left = caption;
    else extent.right = caption;
  }
  R = RECT{extent.left, extent.top, Width() - extent.right, Height() - extent.bottom};
}

// The caption's rectangle was measured from the old text, so a repaint alone would cut the wrong
// hole into the frame; the layout comes first.
void TcxCustomGroupBox::TextChanged() {
  inherited::TextChanged();
  if (HandleAllocated()) {
    RecalculateAtCursor();
    Invalidate();
  }
}

bool TcxCustomGroupBox::IsNativeStyle() { return TcxGroupBoxViewData::IsNativeStyleFor(GetStyle()->LookAndFeel()); }

bool TcxCustomGroupBox::UsesParentBackground() { return ParentBackground() && !IsInplace() && IsNativeStyle(); }

// Answers 1 on every path, telling the system that the ground is taken care of, so it fills
// nothing itself and the box does not flicker before it is painted.
void TcxCustomGroupBox::EraseBackground(TMessage& Message) {
  Message.Result = 1;
  HDC dc = reinterpret_cast<HDC>(Message.WParam);
  if (!dc || !HandleAllocated()) return;
  const RECT client = ClientRect();
  if (UsesParentBackground()) {
    HTHEME theme = OpenTheme(totButton);
    if (theme && IsThemeBackgroundPartiallyTransparent(theme, cxGroupBoxThemePart, GroupBoxThemeState(Enabled())))
      DrawThemeParentBackground(Handle(), dc, client);
    return;
  }
  // The box paints all of itself on its own device context; another one (a child asking for what lies
  // behind it) gets the box's colour.
  if (WindowFromDC(dc) == Handle()) return;
  // The brush is a system object made for this one fill and has to be deleted here.
  HBRUSH brush = CreateSolidBrush(ColorToRGB(GetActiveStyle()->GetEffectiveColor()));
  FillRect(dc, &client, brush);
  DeleteObject(brush);
}

void TcxCustomGroupBox::PrintClient(TMessage& Message) {
  HDC dc = reinterpret_cast<HDC>(Message.WParam);
  Message.Result = 0;
  if (!dc) return;
  // DrawThemeParentBackground asks a parent for its ground through this message. A box without
  // native look answers with its plain colour, leaving frame and caption out.
  if (!IsNativeStyle() && Visible()) {
    const RECT client = ClientRect();
    HBRUSH brush = CreateSolidBrush(ColorToRGB(GetActiveStyle()->GetEffectiveColor()));
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    return;
  }
  // Natively the box paints its whole picture (frame and caption) into the device context.
  Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
}

void TcxCustomGroupBox::WndProc(TMessage& Message) {
  // These two messages are answered completely here and do not reach the inherited procedure,
  // whose own erasing would paint over the result.
  switch (Message.Msg) {
    case WM_ERASEBKGND:
      EraseBackground(Message);
      return;
    case WM_PRINTCLIENT:
      PrintClient(Message);
      return;
    default:
      break;
  }
  // The test uses Caption and not VisibleCaption, since a turned caption has lost its accelerator
  // mark there. Without children there is nothing to focus, and the key passes on.
  if (Message.Msg == CM_DIALOGCHAR && IsAccel(static_cast<char32_t>(Message.WParam), Caption()) && CanFocus() &&
      ControlCount() > 0) {
    // The accelerator moves the focus to the first child.
    FHandlingAccel = true;
    // Resets the flag on each way out, also when moving the focus raises an exception.
    ScopeExit reset([&] { FHandlingAccel = false; });
    SelectFirst();
    Message.Result = 1;
    return;
  }
  inherited::WndProc(Message);
}

// ---- the button group -------------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxButtonGroupItem) {
  prop("Caption", &TcxButtonGroupItem::Caption, &TcxButtonGroupItem::SetCaption);
  prop("Tag", &TcxButtonGroupItem::Tag, &TcxButtonGroupItem::SetTag).Default(0);
}

// Goes through the setters, so each value that differs is reported to the collection. Wrap the
// call in the collection's update bracket to have the buttons updated once.
void TcxButtonGroupItem::Assign(TPersistent* Source) {
  if (auto* item = dynamic_cast<TcxButtonGroupItem*>(Source)) {
    SetCaption(item->Caption());
    SetEnabled(item->Enabled());
    SetTag(item->Tag());
    return;
  }
  inherited::Assign(Source);
}

void TcxButtonGroupItem::SetCaption(const String& Value) {
  if (Value == FCaption) return;
  FCaption = Value;
  DoChanged();
}

void TcxButtonGroupItem::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  DoChanged();
}

// The item finds its listener through the collection that holds it; an item outside such a
// collection changes silently.
void TcxButtonGroupItem::DoChanged() {
  if (auto* items = dynamic_cast<TcxButtonGroupItems*>(Collection())) items->ItemChanged(this);
}

// obj may be null when the caller just wants to know whether the interface exists. On failure *obj
// is set to null and not left undefined.
int32_t TcxButtonGroupItems::QueryInterface(const TGUID& iid, void** obj) {
  void* found = InterfaceByIID(iid);
  if (obj) *obj = found;
  return found ? RTL_S_OK : RTL_E_NOINTERFACE;
}

void TcxButtonGroupItems::Notify(TCollectionItem* AItem, TCollectionNotification AAction) {
  inherited::Notify(AItem, AAction);
  // Inside an update bracket the buttons are counted again at its end instead.
  if (UpdateCount() > 0 || AAction == cnDeleting) return;
  // Leaves a note of what happened and where, for SyncButtonCount to create or remove exactly that
  // button. cnDeleting is passed over above because the removal was noted earlier, when the item
  // was taken out of the list.
  FNotification = AAction == cnAdded ? bgnAdded : bgnDeleted;
  FNotificationIndex = AItem->Index();
}

// Changed items do not come through Notify, so the note is made here and Update is called
// directly. In an update bracket nothing happens now.
void TcxButtonGroupItems::ItemChanged(TCollectionItem* AItem) {
  if (UpdateCount() > 0) return;
  FNotification = bgnChanged;
  FNotificationIndex = AItem->Index();
  Update(AItem);
}

// Changed leads to the control's PropertiesChanged and on to SyncButtonCount, which must read the
// note during this call. It is cleared afterwards even on an exception, as a stale note could make
// a later change remove or insert the wrong button.
void TcxButtonGroupItems::Update(TCollectionItem*) {
  ScopeExit clear([&] {
    FNotification = bgnNone;
    FNotificationIndex = -1;
  });
  if (auto* properties = dynamic_cast<TcxCustomEditProperties*>(Owner())) properties->Changed();
}

TcxCustomButtonGroupProperties::TcxCustomButtonGroupProperties(TPersistent* AOwner)
    : TcxCustomGroupBoxProperties(AOwner) {}

TcxCustomButtonGroupProperties::~TcxCustomButtonGroupProperties() = default;

void TcxCustomButtonGroupProperties::AfterConstruction() {
  inherited::AfterConstruction();
  // FItems is null until this point, so the constructor of a derived class cannot use the items
  // yet.
  FItems = CreateItems();
}

void TcxCustomButtonGroupProperties::BeforeDestruction() {
  // The items go quietly: nobody is told about buttons of properties that are going away.
  if (FItems) {
    // The bracket is never closed: with the update count above 0, Notify leaves no note, and the
    // collection is freed on the next line.
    FItems->BeginUpdate();
    FreeAndNil(FItems);
  }
  inherited::BeforeDestruction();
}

// Passing this as owner is what lets the collection's Update find the properties to tell.
TcxButtonGroupItems* TcxCustomButtonGroupProperties::CreateItems() {
  return New<TcxButtonGroupItems>(this, TcxButtonGroupItem::StaticClass());
}

void TcxCustomButtonGroupProperties::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TcxCustomButtonGroupProperties*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  // Columns, items and word wrap change one after another; the bracket joins their reports, and
  // the scope exit closes it on every way out. A source of another class has been left to the
  // inherited method before this point.
  BeginUpdate();
  ScopeExit end([&] { EndUpdate(); });
  inherited::Assign(Source);
  SetColumns(source->Columns());
  FItems->Assign(source->Items());
  SetWordWrap(source->WordWrap());
}

TClass TcxCustomButtonGroupProperties::GetContainerClass() const { return TcxCustomButtonGroup::StaticClass(); }
TClass TcxCustomButtonGroupProperties::GetViewInfoClass() const { return TcxButtonGroupViewInfo::StaticClass(); }
TcxCustomEditViewDataClass TcxCustomButtonGroupProperties::GetViewDataClass() const {
  return TcxCustomEditViewDataClass::Of<TcxButtonGroupViewData>();
}

// The columns in use, which can be fewer than the Columns setting. The row count below is worked
// out from this number, so layout and arrow keys must start from it too.
int32_t TcxCustomButtonGroupProperties::GetColumnCount() { return ButtonGroupColumnCount(FColumns, FItems->Count()); }

int32_t TcxCustomButtonGroupProperties::GetRowCount() { return ButtonGroupRowCount(GetColumnCount(), FItems->Count()); }

void TcxCustomButtonGroupProperties::SetColumns(int32_t Value) {
  // Raised to 1 before the comparison, so setting 0 when the value is already 1 reports no change.
  Value = std::max(Value, 1);
  if (Value == FColumns) return;
  FColumns = Value;
  Changed();
}

void TcxCustomButtonGroupProperties::SetWordWrap(bool Value) {
  if (Value == FWordWrap) return;
  FWordWrap = Value;
  Changed();
}

void TcxButtonGroupViewInfo::Assign(TObject* Source) {
  inherited::Assign(Source);
  if (auto* vi = dynamic_cast<TcxButtonGroupViewInfo*>(Source)) {
    ButtonsRect = vi->ButtonsRect;
    HotGroupButton = vi->HotGroupButton;
    PressedGroupButton = vi->PressedGroupButton;
  }
}

void TcxButtonGroupViewInfo::OffsetRects(int32_t DX, int32_t DY) {
  inherited::OffsetRects(DX, DY);
  OffsetRect(&ButtonsRect, DX, DY);
}

// The plain group answers with the structure's default values. Measuring and layout both read
// glyph size, gaps and margins from here, so a kind with a glyph has a single place to state them.
void TcxButtonGroupViewData::GetButtonMetrics(TcxButtonGroupMetrics& AMetrics) { AMetrics = TcxButtonGroupMetrics{}; }

uint32_t TcxButtonGroupViewData::GetCaptionTextFlags() {
  // Captions wrap just when the host also lets the height follow the content; in a row of fixed
  // height they stay on one line.
  const bool wrap = GroupProperties()->WordWrap() && (PaintOptions & ButtonGroupAutoHeightPaintOption) != 0;
  return tfAlignLeft | tfAlignVCenter | tfShowPrefix | (wrap ? tfWordBreak : tfSingleLine);
}

void TcxButtonGroupViewData::MeasureFramePart(TcxCanvas* ACanvas, const TcxEditSizeProperties& ASizeRequest,
                                              SIZE& AFrameSize, TcxCustomEditViewInfo*, SIZE& AMinContentSize) {
  RECT extent{};
  GetClientExtent(extent);
  AFrameSize = SIZE{extent.left + extent.right, extent.top + extent.bottom};
  AMinContentSize = SIZE{0, 0};
  TcxCustomButtonGroupProperties* properties = GroupProperties();
  const int32_t count = properties->Items()->Count();
  const int32_t columns = properties->GetColumnCount(), rows = ButtonGroupRowCount(columns, count);
  // With nothing to lay out the content size stays 0 by 0 and just the frame counts. This also
  // keeps zero columns out of the division further down.
  if (!ACanvas || count == 0 || columns <= 0 || rows <= 0) return;
  TcxButtonGroupMetrics metrics;
  GetButtonMetrics(metrics);
  ACanvas->Font()->Assign(Style->GetVisibleFont());
  const int32_t lineHeight = ACanvas->TextHeight("Zg") + 2;
  int32_t rowHeight = std::max<int32_t>(metrics.GlyphSize.cy, lineHeight);
  // A negative width means the width is free: the widest caption sets the width of all columns.
  // With a caption of 40, a glyph of 13 and a caption gap of 4, two columns without column gap or
  // margin need 57 * 2 = 114.
  if (ASizeRequest.Width < 0) {
    int32_t widest = 0;
    for (int32_t i = 0; i < count; ++i) {
      RECT r{0, 0, 0, 0};
      ACanvas->MeasureTextRect(properties->Items()->Items(i)->Caption(), r, tfSingleLine | tfShowPrefix);
      widest = std::max<int32_t>(widest, r.right - r.left);
    }
    const int32_t column = widest + metrics.GlyphSize.cx + metrics.CaptionGap;
    AMinContentSize.cx = column * columns + (columns - 1) * metrics.ColumnGap + metrics.MeasureMargin;
  } else {
    // Each caption wraps (with WordWrap) to what its column leaves beside the glyph.
    const int32_t available = ASizeRequest.Width - AFrameSize.cx - metrics.GivenWidthLoss - (columns - 1) * metrics.ColumnGap;
    // With 196 pixels available in two columns, a glyph of 13 and a caption loss of 5, a caption
    // gets 98 - 18 = 80. At least 1 is kept, so a narrow width cannot make the measuring width
    // zero or negative.
    const int32_t captionWidth = std::max(available / columns - metrics.GlyphSize.cx - metrics.CaptionLoss, 1);
    for (int32_t i = 0; i < count; ++i) {
      RECT r{0, 0, captionWidth, 0};
      ACanvas->MeasureTextRect(properties->Items()->Items(i)->Caption(), r,
                               tfShowPrefix | (properties->WordWrap() ? tfWordBreak : tfSingleLine));
      // One tall caption raises the height of all rows, as the layout gives them equal heights.
      rowHeight = std::max<int32_t>(rowHeight, r.bottom - r.top + 2);
    }
    AMinContentSize.cx = std::max(ASizeRequest.Width - AFrameSize.cx, 0);
  }
  AMinContentSize.cy = rowHeight * rows;
}

TcxEditButtonStyle TcxButtonGroupViewData::GetGroupButtonStyle() {
  // In a cell there is no border to follow, so the look-and-feel decides; a group standing alone
  // matches its buttons to its frame.
  if (IsInplace) {
    switch (Style->LookAndFeel()->Kind()) {
      case lfFlat: return btsFlat;
      case lfStandard: return bts3D;
      case lfOffice11: return btsOffice11;
      default: return btsUltraFlat;
    }
  }
  const auto border = static_cast<TcxEditBorderStyle>(Style->BorderStyle());
  if (border == ebsUltraFlat) return btsUltraFlat;
  if (border == ebsOffice11) return btsOffice11;
  switch (GetEditBorderStyle()) {
    case ebsSingle:
    case ebsThick:
    case ebsFlat: return btsFlat;
    default: return bts3D;
  }
}

RECT TcxButtonGroupViewData::ButtonsContent(const RECT& ABounds) {
  auto* box = dynamic_cast<TcxCustomGroupBox*>(Edit);
  if (box && !IsInplace) {
    // The control's own client area is used here, so the buttons keep clear of the caption just as
    // other children do. AdjustClientRect counts from 0,0, hence the shift to ABounds; the empty
    // start value is what remains while the box is being destroyed.
    RECT r{};
    box->AdjustClientRect(r);
    OffsetRect(&r, ABounds.left, ABounds.top);
    return r;
  }
  RECT extent{};
  GetClientExtent(extent);
  return RECT{ABounds.left + extent.left, ABounds.top + extent.top, ABounds.right - extent.right,
              ABounds.bottom - extent.bottom};
}

void TcxButtonGroupViewData::CalculateEditRects(TcxCanvas* ACanvas, const RECT& ABounds, bool AIsMouseEvent,
                                                TcxCustomEditViewInfo* AViewInfo, TShiftState AShift,
                                                TMouseButton AButton, POINT AMousePos) {
  inherited::CalculateEditRects(ACanvas, ABounds, AIsMouseEvent, AViewInfo, AShift, AButton, AMousePos);
  auto* vi = dynamic_cast<TcxButtonGroupViewInfo*>(AViewInfo);
  if (!vi) return;
  TcxCustomButtonGroupProperties* properties = GroupProperties();
  const int32_t count = properties->Items()->Count();
  const int32_t columns = properties->GetColumnCount(), rows = ButtonGroupRowCount(columns, count);
  vi->SetButtonCount(count);
  // The button infos are used again from one calculation to the next. Clearing them, and the hot
  // and pressed indexes, keeps old states from surviving when the layout leaves early below.
  for (TcxEditButtonViewInfo* button : vi->ButtonsInfo) {
    button->Bounds = RECT{};
    button->Data = TcxEditButtonViewInfoData{};
  }
  vi->HotGroupButton = vi->PressedGroupButton = -1;
  vi->ButtonsRect = ButtonsContent(ABounds);
  // A kind without items (or columns) has nothing to lay out; rows never come from zero columns.
  if (count == 0 || columns <= 0 || rows <= 0) return;
  TcxButtonGroupMetrics metrics;
  GetButtonMetrics(metrics);
  const RECT& content = vi->ButtonsRect;
  const int32_t available = content.right - content.left - metrics.WidthShrink;
  // The gaps come off before the division: 185 pixels in three columns with a gap of 5 give (185 -
  // 10) / 3 = 58. A content area that is too narrow gives 0 and not a negative width.
  const int32_t columnWidth = std::max<int32_t>((available - (columns - 1) * metrics.ColumnGap) / columns, 0);
  const int32_t height = std::max<int32_t>(content.bottom - content.top, 0);
  // Pixels that do not divide evenly are split above and below: a height of 104 in three rows
  // gives 34 each, and the 2 left over move the first row down by 1.
  const int32_t rowHeight = height / rows;
  const int32_t firstTop = content.top + (height - rowHeight * rows) / 2;
  const TcxEditButtonStyle style = GetGroupButtonStyle();
  for (int32_t i = 0; i < count; ++i) {
    TcxGroupBoxButtonViewInfo& button = *vi->GroupButton(i);
    // Items run down a column before the next one starts. With two rows, item 3 stands in column
    // 1, row 1. The arrow keys in DoEditKeyDown count the same way and must change together with
    // this.
    button.Column = i / rows;
    button.Row = i % rows;
    const int32_t left = content.left + metrics.Left + (columnWidth + metrics.ColumnGap) * button.Column;
    const int32_t top = firstTop + rowHeight * button.Row;
    button.Bounds = RECT{left, top, left + columnWidth, top + rowHeight};
    button.Caption = properties->Items()->Items(i)->Caption();
    button.Data.Style = style;
    button.Data.IsInplace = IsInplace;
    button.Data.BackgroundColor = vi->BackgroundColor;
    button.Data.NativeStyle = NativeStyle;
    // Disabled is tested first, so such a button never turns hot or pressed, and while designing
    // the mouse has no effect. PtInRect leaves out the right and bottom edges, so a point between
    // two adjoining buttons belongs to one of them.
    if (!Enabled || !properties->Items()->Items(i)->Enabled()) {
      button.Data.State = cxEditButtonStateDisabled;
    } else if (!IsDesigning && PtInRect(&button.Bounds, AMousePos)) {
      const bool held = AShift.Contains(ssLeft);
      button.Data.State = held ? cxEditButtonStatePressed : cxEditButtonStateHot;
      (held ? vi->PressedGroupButton : vi->HotGroupButton) = i;
    } else {
      button.Data.State = cxEditButtonStateNormal;
    }
    // Comes last, when bounds, style and state of the button are settled.
    CalculateButtonNativeState(&button);
  }
  (void)AIsMouseEvent, (void)AButton;
}

// ---- the button group control ----

void TcxCustomButtonGroup::InitializeEdit() {
  inherited::InitializeEdit();
  // Must follow the inherited call, which turns the tab stop off for a plain box.
  SetTabStop(true);
}

void TcxCustomButtonGroup::BeforeDestruction() {
  std::vector<TWinControl*> buttons;
  // The list is emptied before the first button goes, so whatever runs while the buttons are freed
  // finds no pointer to a window already gone.
  buttons.swap(FButtons);
  for (TWinControl* button : buttons) button->Free();
  inherited::BeforeDestruction();
}

int32_t TcxCustomButtonGroup::IndexOfButton(TControl* AButton) const {
  for (size_t i = 0; i < FButtons.size(); ++i)
    if (FButtons[i] == AButton) return static_cast<int32_t>(i);
  return -1;
}

// The keyboard focus normally sits in a button window and not in the group's own. Asking the
// buttons keeps the group from seeming to lose the focus as it moves between them.
bool TcxCustomButtonGroup::Focused() {
  if (inherited::Focused()) return true;
  if (IsDesigning()) return false;
  for (TWinControl* button : FButtons)
    if (button->Focused()) return true;
  return false;
}

bool TcxCustomButtonGroup::IsContainerFocused() { return Focused(); }

void TcxCustomButtonGroup::InitButton(TWinControl* AButton) {
  AButton->SetParentShowHint(false);
  AButton->SetParent(this);
}

void TcxCustomButtonGroup::SyncButtonCount() {
  TcxButtonGroupItems* items = ActiveProperties()->Items();
  const int32_t count = items->Count();
  const int32_t index = items->NotificationIndex();
  // The note is trusted just if the numbers fit it: exactly one button short and a valid index.
  // The new button then goes in at the item's place, and the others stay with their items instead
  // of all moving up by one.
  if (items->Notification() == bgnAdded && ButtonCount() == count - 1 && index >= 0 && index < count) {
    TWinControl* button = CreateButton();
    // Enters the list before it gets its parent, so code that runs during SetParent can already
    // find it there.
    FButtons.insert(FButtons.begin() + index, button);
    InitButton(button);
    return;
  }
  // The index belongs to the list before the removal, so it may equal the new count: with 4
  // buttons and 3 items left, index 3 is the last button.
  if (items->Notification() == bgnDeleted && ButtonCount() == count + 1 && index >= 0 && index <= count) {
    TWinControl* button = FButtons[static_cast<size_t>(index)];
    FButtons.erase(FButtons.begin() + index);
    button->Free();
    return;
  }
  // Without a fitting note, as after an update bracket, just the number is put right at the end of
  // the list; a button belongs to the item with the same index.
  while (ButtonCount() < count) {
    TWinControl* button = CreateButton();
    FButtons.push_back(button);
    InitButton(button);
  }
  while (ButtonCount() > count) {
    TWinControl* button = FButtons.back();
    FButtons.pop_back();
    button->Free();
  }
}

void TcxCustomButtonGroup::UpdateButtons() {
  if (IsEditDestroying()) return;
  // Has to come first: the loop uses a button's index for its item, which holds once there are no
  // more buttons than items.
  SyncButtonCount();
  TcxButtonGroupItems* items = ActiveProperties()->Items();
  for (int32_t i = 0; i < ButtonCount(); ++i) {
    FButtons[static_cast<size_t>(i)]->SetEnabled(Enabled() && items->Items(i)->Enabled());
    FButtons[static_cast<size_t>(i)]->SetCursor(Cursor());
  }
  // The recalculation comes after all changes, so it works with the final set of buttons. Without
  // a window it is left out, and CreateHandle calls this method again.
  if (HandleAllocated()) RecalculateAtCursor();
}

void TcxCustomButtonGroup::SetButtonsBounds() {
  TcxButtonGroupViewInfo* vi = GroupViewInfo();
  // The button list and the view info are brought up to date at different moments, so for a while
  // one can be longer; the smaller number keeps both indexes valid.
  const int32_t count = std::min(ButtonCount(), vi->ButtonCount());
  for (int32_t i = 0; i < count; ++i) {
    const RECT& r = vi->GroupButton(i)->Bounds;
    FButtons[static_cast<size_t>(i)]->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
  }
}

void TcxCustomButtonGroup::EraseBackground(TMessage& Message) {
  Message.Result = 1;
  HDC dc = reinterpret_cast<HDC>(Message.WParam);
  // In all these cases the message is just answered as done and nothing is drawn. What follows
  // concerns a native group standing alone over its parent's ground.
  if (!dc || !HandleAllocated() || IsInplace() || !ParentBackground() || !IsNativeStyle()) return;
  if (PaintsThemedFrameOnErase()) {
    // The themed frame (over the parent's background) as the box paints it, on the erased device context.
    FreeingPtr<TCanvas> raw(New<TCanvas>());
    raw->SetHandle(dc);
    // The device context belongs to the sender of the message. Scope ends in reverse order: the
    // outer canvas goes first, then the handle is taken back, and raw is destroyed without a
    // handle. Moving these declarations would change that.
    ScopeExit release([&] { raw->SetHandle(nullptr); });
    FreeingPtr<TcxCanvas> canvas(New<TcxCanvas>(raw.get()));
    GroupViewInfo()->DrawFrame(canvas.get());
    return;
  }
  HTHEME theme = OpenTheme(totButton);
  if (theme && IsThemeBackgroundPartiallyTransparent(theme, cxGroupBoxThemePart, GroupBoxThemeState(Enabled())))
    DrawThemeParentBackground(Handle(), dc, ClientRect());
}

void TcxCustomButtonGroup::UpdateButtonsStyle() {
  TcxContainerStyle* style = GetActiveStyle();
  for (TWinControl* button : FButtons) {
    button->SetColor(style->Color());
    // Assign copies the colour along with the font, so the style's text colour has to be set after
    // it.
    button->Font()->Assign(style->GetVisibleFont());
    button->Font()->SetColor(style->TextColor());
  }
}

bool TcxCustomButtonGroup::RefreshContainer(POINT P, uint8_t AButton, TShiftState AShift, bool AIsMouseEvent) {
  const bool result = inherited::RefreshContainer(P, AButton, AShift, AIsMouseEvent);
  if (!IsEditDestroying()) {
    // The inherited call has just worked out the rectangles, so the windows are moved to them
    // here. During destruction neither is done, as the buttons may be gone.
    SetButtonsBounds();
    UpdateButtonsStyle();
  }
  return result;
}

void TcxCustomButtonGroup::PropertiesChanged(TObject* Sender) {
  inherited::PropertiesChanged(Sender);
  // While a form is being read, properties arrive piece by piece; Loaded brings the buttons in
  // line once at the end.
  if (!ComponentState().Contains(csReading)) UpdateButtons();
}

void TcxCustomButtonGroup::CreateHandle() {
  inherited::CreateHandle();
  UpdateButtons();
}

void TcxCustomButtonGroup::Loaded() {
  inherited::Loaded();
  UpdateButtons();
}

void TcxCustomButtonGroup::ActivateByMouse(TShiftState Shift, int32_t X, int32_t Y, TcxCustomEditData*& AEditData) {
  // Activating can run foreign code that destroys this group; the link tells whether its members
  // may still be used afterwards.
  cx_edit_detail::TAliveLink alive(this);
  Activate(AEditData);
  if (!alive || !HandleAllocated()) return;
  POINT p{X, Y};
  // X and Y come in the parent's client coordinates, while the buttons' bounds count from the
  // group's corner, hence the way over screen coordinates.
  if (Parent()) p = ScreenToClient(Parent()->ClientToScreen(p));
  for (TWinControl* button : FButtons) {
    const RECT r = button->BoundsRect();
    if (!button->Visible() || !PtInRect(&r, p)) continue;
    // The click that activates the group is passed on, so one click also reaches the button under
    // it. The position sent is the button's middle in its own coordinates, not the actual point. A
    // held left button is sent as pressed, otherwise as released.
    const LPARAM centre = MAKELPARAM(button->Width() / 2, button->Height() / 2);
    SendMessage(button->Handle(), Shift.Contains(ssLeft) ? WM_LBUTTONDOWN : WM_LBUTTONUP, ShiftStateToMouseKeys(Shift),
                centre);
    return;
  }
}

// An index out of range, such as the -1 of IndexOfButton, is ignored, as is a button that cannot
// take the focus at the moment.
void TcxCustomButtonGroup::FocusButton(int32_t AIndex) {
  if (AIndex < 0 || AIndex >= ButtonCount()) return;
  TWinControl* button = FButtons[static_cast<size_t>(AIndex)];
  if (button->CanFocus()) button->SetFocus();
}

void TcxCustomButtonGroup::DoEditKeyDown(uint16_t& Key, TShiftState Shift) {
  if (Key == VK_TAB && SuppressTabNavigation() && !Shift.Contains(ssAlt) && !Shift.Contains(ssCtrl)) {
    // In a cell the buttons take Tab from the form: only the host may use it (a grid moving to its next
    // cell); the focus never goes on to the form's next control from here.
    TObjectLink<TcxCustomButtonGroup> alive(this);
    // The host may move on to another cell and destroy this group while handling the key, so Key
    // is cleared just if the group still exists.
    DoAfterKeyDown(Key, Shift);
    if (alive) Key = 0;
    return;
  }
  int32_t focused = -1;
  for (int32_t i = 0; i < ButtonCount(); ++i)
    if (FButtons[static_cast<size_t>(i)]->Focused()) focused = i;
  const int32_t count = ButtonCount();
  // Uses the columns in use, the same as the layout, so that the index steps below match what is
  // seen.
  const int32_t rows = ButtonGroupRowCount(ActiveProperties()->GetColumnCount(), count);
  if (focused >= 0 && rows > 0 && (Key == VK_LEFT || Key == VK_RIGHT || Key == VK_UP || Key == VK_DOWN)) {
    // Buttons fill the columns top to bottom; the last column may hold fewer.
    const int32_t column = focused / rows, row = focused % rows;
    int32_t target = -1;
    // The arrows stop at the borders and do not wrap. Five buttons in two columns make three rows:
    // Right from 1 leads to 4, from 2 it would lead to 5, which does not exist. Down from 2 ends
    // at the foot of its column.
    if (Key == VK_LEFT && column > 0) target = focused - rows;
    if (Key == VK_UP && row > 0) target = focused - 1;
    if (Key == VK_RIGHT && focused + rows < count) target = focused + rows;
    if (Key == VK_DOWN && row + 1 < rows && focused + 1 < count) target = focused + 1;
    // A key with no target is not used up here; it goes on to the inherited handling like the
    // other keys.
    if (target >= 0) {
      FocusButton(target);
      Key = 0;
      return;
    }
  }
  inherited::DoEditKeyDown(Key, Shift);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxCustomGroupBoxProperties)
RTL_DEFINE_CLASS(TcxGroupBoxButtonViewInfo)
RTL_DEFINE_CLASS(TcxGroupBoxViewInfo)
RTL_DEFINE_CLASS(TcxGroupBoxViewData)
RTL_DEFINE_CLASS(TcxCustomGroupBox)
RTL_DEFINE_CLASS(TcxGroupBox)
RTL_DEFINE_CLASS(TcxButtonGroupItem)
RTL_DEFINE_CLASS(TcxButtonGroupItems)
RTL_DEFINE_CLASS(TcxCustomButtonGroupProperties)
RTL_DEFINE_CLASS(TcxButtonGroupViewInfo)
RTL_DEFINE_CLASS(TcxButtonGroupViewData)
RTL_DEFINE_CLASS(TcxCustomButtonGroup)

// The label editor.

#include "ui/editors-more/cxLabel.h"

#include <algorithm>
#include <cmath>

#include "forms/StdCtrls.h"
#include "rtl/EndOnExit.h"
#include "rtl/ClassRegistry.h"
#include "rtl/ScopeExit.h"
#include "rtl/TypInfo.h"
#include "rtl/Utf8.h"
#include "ui/base/cxGraphics.h"
#include "ui/editors-more/cxExtEditUtils.h"
#include "ui/editors/cxEditConsts.h"
#include "ui/editors/cxEditPaintUtils.h"
#include "winapi/WinText.h"

namespace {

// Registers the label's properties class under its repository name, and TcxLabel by itself for
// lookup by class name. FinishLabel takes back only the first of the two.
void StartLabel() {
  GetRegisteredEditProperties()->Register(TcxLabelProperties::StaticClass(), cxSEditRepositoryLabelItem);
  RegisterClasses({TcxLabel::StaticClass()});
}

void FinishLabel() { GetRegisteredEditProperties()->Unregister(TcxLabelProperties::StaticClass()); }

// A white picture of a canvas's size that the label's text is drawn into in black, so that the letters'
// ink can be read pixel by pixel (the glyph fill and the outline work from it).
class TLabelInkMask {
public:
  // The mask reaches from 0,0 to R's right and bottom edge, not just over R's own width, so a
  // position on the source canvas is the same position in the mask. R of 2,0,100,20 gives a mask
  // of 100 by 20. Both sides are at least 1, so an empty R still yields a bitmap. The source's
  // font is copied so that the letters fall where they would on the source.
  TLabelInkMask(TcxCanvas* ASource, const RECT& R)
      : Width(std::max<int32_t>(R.right, 1)), Height(std::max<int32_t>(R.bottom, 1)), Bitmap(New<TBitmap>()) {
    Bitmap->SetSize(Width, Height);
    Bitmap->Canvas()->Brush()->SetColor(clWhite);
    Bitmap->Canvas()->FillRect(RECT{0, 0, Width, Height});
    Canvas = New<TcxCanvas>(Bitmap->Canvas());
    Canvas->Font()->Assign(ASource->Font());
    Canvas->Font()->SetColor(clBlack);
    Canvas->Brush()->SetStyle(bsClear);
  }
  // The wrapper canvas draws on the bitmap's canvas, so it goes first.
  ~TLabelInkMask() {
    Canvas->Free();
    Bitmap->Free();
  }
  TLabelInkMask(const TLabelInkMask&) = delete;
  TLabelInkMask& operator=(const TLabelInkMask&) = delete;
  // Any pixel that is not pure white counts as ink, so the grey pixels of smoothed letter edges
  // count in full. Positions outside the mask are empty, which lets the outline search probe
  // neighbours past the border without its own range checks.
  bool Ink(int x, int y) const {
    return x >= 0 && y >= 0 && x < Width && y < Height && (Bitmap->ScanLine(y)[x] & 0xFFFFFF) != 0xFFFFFF;
  }
  const int32_t Width, Height;
  TBitmap* const Bitmap;
  TcxCanvas* Canvas = nullptr;
};

}  // namespace

// The unit names cxEditUnit as the one it depends on, since StartLabel needs the edit properties
// registry.
constinit const TUnit cxLabelUnit{"cxLabel", {&cxEditUnit}, &StartLabel, &FinishLabel};

// ---- geometry ---------------------------------------------------------------------------------------------

void LabelDepthExtent(TcxLabelEffect AEffect, TcxLabelOrientation AOrientation, uint16_t ADepth, int32_t& DX,
                      int32_t& DY) {
  // Gives the room the effect layers need besides the text, without a direction:
  // CalculateLabelLayers adds the signs. A depth of 4 gives 4,0 for cxoLeft and for cxoRight, 0,4
  // for cxoTop, and 4,4 for a corner such as cxoRightBottom. Without an effect both are 0,
  // whatever the depth.
  DX = DY = 0;
  if (AEffect == cxleNormal) return;
  switch (AOrientation) {
    case cxoLeft:
    case cxoRight:
      DX = ADepth;
      break;
    case cxoTop:
    case cxoBottom:
      DY = ADepth;
      break;
    default:
      DX = DY = ADepth;
  }
}

// The extra pixels a raised or lowered text takes because it is drawn in shifted copies. Measuring
// and drawing both ask here, so a change moves the two together.
int32_t LabelStyleOffset(TcxLabelStyle AStyle, int32_t AFontSize) {
  if (AStyle != cxlsRaised && AStyle != cxlsLowered) return 0;
  return AFontSize < 12 ? 1 : 2;
}

// The size of the upright box around a text turned by AAngle, rounded to whole pixels. A text of
// 100 by 20 needs 20 by 100 at 90 degrees and 85 by 85 at 45 (0.7071 * 120 = 84.85).
SIZE LabelRotatedSize(SIZE ATextSize, int32_t AAngle) {
  // The remainder keeps the sign of the angle in C++, so a turn is added and the remainder taken
  // again: -90 becomes 270, and 720 becomes 0.
  const int32_t angle = ((AAngle % 360) + 360) % 360;
  if (angle == 0) return ATextSize;
  const double theta = angle * M_PI / 180.0;
  const double c = std::fabs(std::cos(theta)), s = std::fabs(std::sin(theta));
  return SIZE{static_cast<LONG>(std::trunc(c * ATextSize.cx + s * ATextSize.cy + 0.5)),
              static_cast<LONG>(std::trunc(s * ATextSize.cx + c * ATextSize.cy + 0.5))};
}

// Works out where the effect copies go, from the one furthest behind to the nearest, and where the
// front text goes. With cxleExtrude, cxoRightBottom, depth 3, no style offset and a start of 0,0
// the layers are 3,3 then 2,2 then 1,1, and the front is 0,0. With cxoLeft they are 0,0 then 1,0
// then 2,0, and the front is 3,0. Without an effect or depth there are no layers and the front is
// AStart.
TcxLabelLayers CalculateLabelLayers(TcxLabelEffect AEffect, TcxLabelOrientation AOrientation, uint16_t ADepth,
                                    int32_t AStyleOffset, POINT AStart) {
  TcxLabelLayers result;
  POINT p = AStart;
  int32_t dx = 0, dy = 0;
  LabelDepthExtent(AEffect, AOrientation, ADepth, dx, dy);
  POINT d{dx, dy};
  if (AEffect != cxleNormal && ADepth != 0) {
    // For an effect to the right the first copy starts at the far side and the steps run back
    // towards the start. The bottom test below does the same for the vertical axis.
    if (AOrientation == cxoRight || AOrientation == cxoRightTop || AOrientation == cxoRightBottom) {
      p.x += AStyleOffset + dx;
      d.x = -d.x;
    }
    if (AOrientation == cxoBottom || AOrientation == cxoLeftBottom || AOrientation == cxoRightBottom) {
      p.y += AStyleOffset + dy;
      d.y = -d.y;
    }
    // These two effects fill the whole depth pixel by pixel. The others keep the full depth as
    // their step, which makes count 1: a single copy at full distance.
    if (AEffect == cxleFun || AEffect == cxleExtrude) {
      if (d.x != 0) d.x = d.x > 0 ? 1 : -1;
      if (d.y != 0) d.y = d.y > 0 ? 1 : -1;
    }
    const int32_t step = d.x != 0 ? std::abs(static_cast<int32_t>(d.x)) : std::abs(static_cast<int32_t>(d.y));
    const int32_t count = step != 0 ? ADepth / step : 0;
    for (int32_t i = 0; i < count; ++i) {
      result.Layers.push_back(p);
      p.x += d.x;
      p.y += d.y;
    }
    // Takes back the style offset added before the loop, so that the front text lands on AStart
    // again. With offset 1 and depth 3 the steps run 4, 3, 2, leave p at 1, and this brings it to
    // 0.
    if (d.x < 0) p.x -= AStyleOffset;
    if (d.y < 0) p.y -= AStyleOffset;
  }
  result.Front = p;
  return result;
}

// Mixes two colours channel by channel: AIndex 0 gives the background, AIndex equal to ACount the
// full shadow colour. A channel going from 240 to 120 in 4 steps is 210 at index 1. A count of 0
// is treated as 1 to avoid a division by zero.
TColor LabelFadingColor(TColor ABackground, TColor AShadow, int32_t AIndex, int32_t ACount) {
  // System colours such as clGrayText are only codes, so they are turned into real RGB values
  // before the channels are taken apart.
  const COLORREF bg = ColorToRGB(ABackground), sh = ColorToRGB(AShadow);
  auto channel = [&](int shift) {
    const int32_t b = (bg >> shift) & 0xFF, s = (sh >> shift) & 0xFF;
    return static_cast<uint32_t>(b + AIndex * (s - b) / std::max(ACount, 1)) & 0xFF;
  };
  return static_cast<TColor>(channel(0) | channel(8) << 8 | channel(16) << 16);
}

// ---- properties -------------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxLabelProperties) {
  prop("Angle", &TcxLabelProperties::Angle, &TcxLabelProperties::SetAngle).Default(0);
  prop("Depth", &TcxLabelProperties::Depth, &TcxLabelProperties::SetDepth).Default(0);
  prop("Glyph", &TcxLabelProperties::Glyph, &TcxLabelProperties::SetGlyph);
  prop("LabelEffect", &TcxLabelProperties::LabelEffect, &TcxLabelProperties::SetLabelEffect).Default(cxleNormal);
  prop("LabelStyle", &TcxLabelProperties::LabelStyle, &TcxLabelProperties::SetLabelStyle).Default(cxlsNormal);
  prop("Orientation", &TcxLabelProperties::Orientation, &TcxLabelProperties::SetOrientation)
      .Default(cxoRightBottom);
  prop("PenWidth", &TcxLabelProperties::PenWidth, &TcxLabelProperties::SetPenWidth).Default(1);
  // The value is held as an int32_t, so the alias gives the property the type name TColor.
  prop("ShadowedColor", &TcxLabelProperties::ShadowedColor, &TcxLabelProperties::SetShadowedColor)
      .Type(TypeInfoAlias("TColor", TypeInfo<int32_t>()))
      .Default(clGrayText);
  prop("ShowAccelChar", &TcxLabelProperties::ShowAccelChar, &TcxLabelProperties::SetShowAccelChar).Default(true);
  // Stored(false) keeps this property out of a saved form, although it can be read and set like
  // the rest.
  prop("ShowEndEllipsis", &TcxLabelProperties::ShowEndEllipsis, &TcxLabelProperties::SetShowEndEllipsis)
      .Stored(false);
  prop("Transparent", &TcxLabelProperties::Transparent, &TcxLabelProperties::SetTransparent).Default(false);
  prop("WordWrap", &TcxLabelProperties::WordWrap, &TcxLabelProperties::SetWordWrap).Default(false);
}

TcxCustomLabelProperties::TcxCustomLabelProperties(TPersistent* AOwner) : TcxCustomEditProperties(AOwner) {}

// The glyph belongs to the properties, which create it in Glyph().
TcxCustomLabelProperties::~TcxCustomLabelProperties() { FreeAndNil(FGlyph); }

// Any source that is not a label's properties is left entirely to the base class.
void TcxCustomLabelProperties::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TcxCustomLabelProperties*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  BeginUpdate();
  // Closes the update however the function is left, so that an exception in a setter cannot leave
  // it open.
  EndOnExit done([&] { EndUpdate(); });
  inherited::Assign(Source);
  SetAngle(source->Angle());
  SetDepth(source->Depth());
  // Glyph() would create an empty bitmap in the source as a side effect, so the copy asks for the
  // glyph only if there is one. A null result clears the glyph here.
  SetGlyph(source->GlyphIfAny());
  SetLabelEffect(source->LabelEffect());
  SetLabelStyle(source->LabelStyle());
  SetOrientation(source->Orientation());
  SetPenWidth(source->PenWidth());
  SetShadowedColor(source->ShadowedColor());
  SetShowAccelChar(source->ShowAccelChar());
  SetShowEndEllipsis(source->ShowEndEllipsis());
  SetTransparent(source->Transparent());
  SetWordWrap(source->WordWrap());
}

TClass TcxCustomLabelProperties::GetContainerClass() const { return TcxLabel::StaticClass(); }
TcxContainerStyleClass TcxCustomLabelProperties::GetStyleClass() const {
  return TcxContainerStyleClass::Of<TcxLabelEditStyle>();
}
TClass TcxCustomLabelProperties::GetViewInfoClass() const { return TcxCustomLabelViewInfo::StaticClass(); }
TcxCustomEditViewDataClass TcxCustomLabelProperties::GetViewDataClass() const {
  return TcxCustomEditViewDataClass::Of<TcxCustomLabelViewData>();
}

void TcxCustomLabelProperties::ConvertToDisplayValue(const Variant& AEditValue, Variant& ADisplayValue, bool) {
  ADisplayValue = Variant(VarToStr(AEditValue));
}

// The edit value as text is all a label displays, so the two flags of the signature change
// nothing. The program's strings are UTF-8 and this result is UTF-16.
WideString TcxCustomLabelProperties::GetDisplayText(const Variant& AEditValue, bool, bool) {
  return Utf8ToUtf16(VarToStr(AEditValue));
}

void TcxCustomLabelProperties::GetDepthExtent(int32_t& DX, int32_t& DY) const {
  LabelDepthExtent(FLabelEffect, FOrientation, FDepth, DX, DY);
}

// The angle is not reduced here. Code that works with it brings it into 0 to 359 itself, so new
// users of Angle must do the same for negative values and whole turns.
void TcxCustomLabelProperties::SetAngle(int32_t Value) { Store(FAngle, Value); }
void TcxCustomLabelProperties::SetDepth(uint16_t Value) { Store(FDepth, Value); }
void TcxCustomLabelProperties::SetLabelEffect(TcxLabelEffect Value) { Store(FLabelEffect, Value); }
void TcxCustomLabelProperties::SetLabelStyle(TcxLabelStyle Value) { Store(FLabelStyle, Value); }
void TcxCustomLabelProperties::SetOrientation(TcxLabelOrientation Value) { Store(FOrientation, Value); }
void TcxCustomLabelProperties::SetPenWidth(int32_t Value) { Store(FPenWidth, Value); }
void TcxCustomLabelProperties::SetShadowedColor(TColor Value) { Store(FShadowedColor, Value); }
void TcxCustomLabelProperties::SetShowAccelChar(bool Value) { Store(FShowAccelChar, Value); }
void TcxCustomLabelProperties::SetShowEndEllipsis(bool Value) { Store(FShowEndEllipsis, Value); }
void TcxCustomLabelProperties::SetTransparent(bool Value) { Store(FTransparent, Value); }
void TcxCustomLabelProperties::SetWordWrap(bool Value) { Store(FWordWrap, Value); }

// Creates the bitmap on first use, so labels without a glyph carry none. The handler makes later
// changes to the bitmap itself reach Changed. Code that only wants to look should use GlyphIfAny.
TBitmap* TcxCustomLabelProperties::Glyph() {
  if (!FGlyph) {
    FGlyph = New<TBitmap>();
    FGlyph->OnChange = TNotifyEvent(this, &TcxCustomLabelProperties::GlyphChanged);
  }
  return FGlyph;
}

// A null Value drops the glyph and has to call Changed itself, since no bitmap is left to report
// it. Any other Value is copied into the own bitmap, whose OnChange reports the change; the caller
// keeps ownership of Value.
void TcxCustomLabelProperties::SetGlyph(TBitmap* Value) {
  if (!Value) {
    if (!FGlyph) return;
    FreeAndNil(FGlyph);
    Changed();
    return;
  }
  Glyph()->Assign(Value);
}

void TcxCustomLabelProperties::GlyphChanged(TObject*) { Changed(); }

TcxContainerBorderStyle TcxLabelEditStyle::GetDefaultBorderStyle() const {
  // A label has no border unless one is asked for; the hot, focused and disabled styles use the
  // inherited default.
  return IsNormal() ? cbsNone : inherited::GetDefaultBorderStyle();
}

// ---- view data ----------------------------------------------------------------------------------------------

uint32_t TcxCustomLabelViewData::GetLabelTextFlags() {
  TcxCustomLabelProperties* properties = LabelProperties();
  // Turned text is drawn in one line, so word wrap counts only at angle 0 or whole turns.
  const bool wrap = properties->WordWrap() && properties->Angle() % 360 == 0;
  // The leading colons are needed: without them the name would find this method, not the shared
  // function.
  return ::GetLabelTextFlags(0, properties->Alignment()->Horz(), properties->Alignment()->Vert(),
                             properties->ShowAccelChar(), false, 0, wrap, false);
}

void TcxCustomLabelViewData::CalculateEditRects(TcxCanvas* ACanvas, const RECT& ABounds, bool AIsMouseEvent,
                                                TcxCustomEditViewInfo* AViewInfo, TShiftState AShift,
                                                TMouseButton AButton, POINT AMousePos) {
  // An in-place measuring pass over an unbounded rectangle needs none of the framework's layout.
  if (!(IsInplace && ABounds.right >= cxEditUnlimitedWidth))
    inherited::CalculateEditRects(ACanvas, ABounds, AIsMouseEvent, AViewInfo, AShift, AButton, AMousePos);
  // A view info of another class gets only the inherited layout.
  auto* vi = dynamic_cast<TcxCustomLabelViewInfo*>(AViewInfo);
  if (!vi) return;
  TcxCustomLabelProperties* properties = LabelProperties();
  // Without a border there is no themed frame to draw, so the flag is cleared both here and in the
  // view info.
  if (!Style->HasBorder()) {
    NativeStyle = false;
    vi->NativeStyle = false;
  }
  // From here the view info receives copies of all the settings painting needs, so a changed
  // property becomes visible only after the next calculation.
  vi->LabelEffect = properties->LabelEffect();
  vi->LabelStyle = properties->LabelStyle();
  vi->Orientation = properties->Orientation();
  vi->Depth = properties->Depth();
  vi->ShadowedColor = properties->ShadowedColor();
  vi->ShowAccelChar = properties->ShowAccelChar();
  vi->Angle = properties->Angle();
  vi->PenWidth = properties->PenWidth();
  vi->WordWrap = properties->WordWrap();
  vi->AlignHorz = properties->Alignment()->Horz();
  vi->AlignVert = properties->Alignment()->Vert();
  // Only the pointer is handed over; the bitmap stays with the properties, and the view info must
  // not free it.
  vi->Glyph = properties->GlyphIfAny();
  properties->GetDepthExtent(vi->DepthDeltaX, vi->DepthDeltaY);
  vi->LabelTextFlags = GetLabelTextFlags();
  vi->Control = Edit;
  // DrawLabel compares this with the position its picture was made for, to notice that the label
  // has moved.
  if (Edit) vi->ControlPosition = POINT{Edit->Left(), Edit->Top()};
  // For an in-place label the property is not applied, and the view info keeps the Transparent
  // value it already has.
  if (!IsInplace) vi->Transparent = properties->Transparent();
  vi->LabelTextRect = vi->ClientRect;
  InflateRect(&vi->LabelTextRect, -vi->BorderWidth, -vi->BorderWidth);
  // The picture in Buffer no longer matches the settings, so the next DrawLabel must render it
  // again.
  vi->Dirty = true;
}

void TcxCustomLabelViewData::GetValueContentSize(TcxCanvas* ACanvas, const Variant& AEditValue, SIZE& ASize,
                                                 const TcxEditSizeProperties& ASizeRequest) {
  // Measures the text upright, turns the resulting box, then adds the room for effect, style,
  // border or in-place offsets. An upright text of 50 by 13 with a border, a cxoRightBottom effect
  // of depth 3 and a raised style at font size 8 takes 50 + 3 + 1 + 2 = 56 by 13 + 3 + 1 = 17.
  ASize = SIZE{0, 0};
  if (!ACanvas) return;
  TcxCustomLabelProperties* properties = LabelProperties();
  String text;
  GetValueDisplayText(AEditValue, text);
  // A space keeps the height of one line for an empty label.
  if (text.empty()) text = " ";
  const bool trueType = SetRotatedFont(ACanvas, Style->GetVisibleFont(), properties->Angle());
  // When the font cannot be turned the text is drawn upright, so it must be measured upright too.
  const int32_t angle = trueType ? ((properties->Angle() % 360) + 360) % 360 : 0;
  int32_t dx = 0, dy = 0;
  properties->GetDepthExtent(dx, dy);
  const int32_t s = LabelStyleOffset(properties->LabelStyle(), Style->GetVisibleFont()->Size());
  const bool border = Style->HasBorder() && !IsInplace;
  int32_t width = ASizeRequest.Width;
  bool wrap = properties->WordWrap() && angle == 0;
  // A negative width means that no width is given. A given one is first reduced by everything that
  // is not text, so that lines break at the width really left for them.
  if (width >= 0) {
    width -= s + dx + (border ? 2 : 0) + (IsInplace ? GetTextOffsets().x : 0);
  } else if (IsInplace) {
    wrap = false;
  }
  const bool accel = properties->ShowAccelChar();
  // DrawContent strips the accelerator mark from turned text, so it must not be measured either.
  if (angle != 0 && accel) text = StripHotkeyPrefix(text);
  // Measured upright: a turned font would measure the turned advance.
  ACanvas->Font()->SetOrientation(0);
  RECT r{0, 0, width >= 0 ? std::max(width, 1) : 0x7FFF, 0};
  UINT flags = DT_CALCRECT | DT_LEFT | DT_TOP;
  // Prefix handling stays on only for upright text with accelerators. In the other cases an
  // ampersand still in the text is a character to be shown and must take up width.
  if (!(angle == 0 && accel)) flags |= DT_NOPREFIX;
  if (wrap && width >= 0) flags |= DT_WORDBREAK;
  HDC dc = ACanvas->Handle();
  HGDIOBJ oldFont = SelectObject(dc, ACanvas->Font()->Handle());
  ::DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, flags);
  SelectObject(dc, oldFont);
  const SIZE box = LabelRotatedSize(SIZE{r.right - r.left, r.bottom - r.top}, angle);
  // The 2 pixels for a border match the pixel DrawContent takes off on each side.
  ASize = SIZE{box.cx + dx + s + (border ? 2 : 0), box.cy + dy + s};
  if (IsInplace) {
    const POINT offsets = GetTextOffsets();
    ASize.cx += offsets.x;
    ASize.cy += offsets.y;
  }
}

// ---- view info ----------------------------------------------------------------------------------------------------

TcxCustomLabelViewInfo::~TcxCustomLabelViewInfo() {
  // The view info owns the picture and creates it on the first DrawLabel that needs it.
  if (Buffer) Buffer->Free();
}

// A transparent picture contains the background of its old place, so moving it makes it out of
// date; an opaque one can be reused.
void TcxCustomLabelViewInfo::OffsetRects(int32_t DX, int32_t DY) {
  inherited::OffsetRects(DX, DY);
  OffsetRect(&LabelTextRect, DX, DY);
  if (Transparent) Dirty = true;
}

void TcxCustomLabelViewInfo::SetBackgroundColor(TColor Value) {
  // The comparison must come before the inherited call, which takes over the new colour.
  if (Value != BackgroundColor) Dirty = true;
  inherited::SetBackgroundColor(Value);
}

void TcxCustomLabelViewInfo::PaintBackground(TcxCanvas* ACanvas) {
  // With Transparent set no background is painted here; DrawLabel and DrawContent bring in
  // whatever lies behind the label.
  if (!Transparent) TcxCustomEditViewInfo::PaintBackground(ACanvas);
  DrawLabel(ACanvas);
}

void TcxCustomLabelViewInfo::DrawLabel(TcxCanvas* ACanvas) {
  const RECT r = LabelTextRect;
  // An empty rectangle leaves nothing to show and would ask for a bitmap without size.
  if (ClampedRectWidth(r) == 0 || ClampedRectHeight(r) == 0) return;
  const bool paintingCopy = Control && Control->ControlState().Contains(csPaintCopy);
  // When a transparent control is being painted as a copy onto another canvas, the text goes
  // straight onto that canvas, over what it already holds, and Buffer is left alone.
  if (Transparent && !IsInplace && paintingCopy) {
    DrawContent(ACanvas, r, true);
    return;
  }
  if (!Buffer) Buffer = New<TBitmap>();
  // An opaque label that has neither moved nor changed is just copied from Buffer. A transparent
  // one is rendered on every paint, because what lies behind it can change without notice.
  if (ControlPosition.x != RenderedPosition.x || ControlPosition.y != RenderedPosition.y || Dirty || Transparent) {
    Buffer->SetSize(ClampedRectWidth(r), ClampedRectHeight(r));
    Dirty = false;
    RenderedPosition = ControlPosition;
    auto* canvas = New<TcxCanvas>(Buffer->Canvas());
    ScopeExit freeCanvas([&] { canvas->Free(); });
    // A transparent in-place label shows what the cell already holds.
    if (Transparent && IsInplace && !Focused)
      BitBlt(Buffer->Canvas()->Handle(), 0, 0, ClampedRectWidth(r), ClampedRectHeight(r), ACanvas->Handle(), r.left,
             r.top, SRCCOPY);
    // Buffer holds only the label's rectangle, so the content is drawn from 0,0 instead of r's
    // corner.
    DrawContent(canvas, RECT{0, 0, ClampedRectWidth(r), ClampedRectHeight(r)}, false);
  }
  BitBlt(ACanvas->Handle(), r.left, r.top, ClampedRectWidth(r), ClampedRectHeight(r), Buffer->Canvas()->Handle(), 0,
         0, SRCCOPY);
}

// Draws background, effect layers and front text in that order, each over the last. R is in the
// coordinates of ACanvas, which is either Buffer's canvas or, with ADirect, the destination.
void TcxCustomLabelViewInfo::DrawContent(TcxCanvas* ACanvas, RECT R, bool ADirect) {
  // 1: the background.
  if (Transparent && IsInplace && !Focused) {
    // already copied from the destination
  } else if (Transparent && !IsInplace && !ADirect && Control) {
    // Unlike R, this is the place within the control, so that the matching part of the parent is
    // fetched.
    const RECT source{LabelTextRect.left, LabelTextRect.top, LabelTextRect.right, LabelTextRect.bottom};
    PaintParentBackground(Control, ACanvas, source);
  } else if (!(Transparent && ADirect)) {
    // Besides opaque labels this serves a focused in-place label and a transparent one without a
    // control, neither of which has a background to fetch.
    ACanvas->Brush()->SetColor(BackgroundColor);
    ACanvas->FillRect(R);
  }
  // 2: text offsets.
  if (IsInplace) {
    R.left += 2;
    R.right -= 2;
  } else if (BorderWidth > 0) {
    R.left += 1;
    R.right -= 1;
  }
  // 3: the font.
  const bool trueType = Font ? SetRotatedFont(ACanvas, Font, Angle) : true;
  const int32_t angle = trueType ? ((Angle % 360) + 360) % 360 : 0;
  ACanvas->Brush()->SetStyle(bsClear);
  // The brush is cleared so that letters do not paint boxes behind them, and set solid again on
  // every way out.
  ScopeExit solid([&] { ACanvas->Brush()->SetStyle(bsSolid); });
  const int32_t fontSize = ACanvas->Font()->Size();
  const int32_t s = LabelStyleOffset(LabelStyle, fontSize);
  // 4: the starting point.
  POINT start{0, 0};
  if (angle != 0) {
    // TextOut takes a turned text by its own corner, so that corner is computed to put the middle
    // of the text in the middle of R. The size is measured upright, and the font's orientation is
    // then put back for drawing.
    const String text = ShowAccelChar ? StripHotkeyPrefix(Text) : Text;
    const int32_t orientation = ACanvas->Font()->Orientation();
    ACanvas->Font()->SetOrientation(0);
    SIZE size{};
    ACanvas->TextExtent(text, size);
    ACanvas->Font()->SetOrientation(orientation);
    const double theta = angle * M_PI / 180.0;
    // From the middle of R it goes back half the width along the turned line and half the height
    // across it; the depth extent is left out of R so that text and layers are centred together.
    // For a text of 100 by 20 at 90 degrees in a rectangle of 40 by 120 this gives x = 20 - 10 =
    // 10 and y = 60 + 50 = 110, from where the text runs upwards.
    start.x = static_cast<LONG>(std::nearbyint((R.left + R.right - DepthDeltaX) / 2.0 - size.cx / 2.0 * std::cos(theta) -
                                               size.cy / 2.0 * std::sin(theta)));
    start.y = static_cast<LONG>(std::nearbyint((R.top + R.bottom - DepthDeltaY) / 2.0 + size.cx / 2.0 * std::sin(theta) -
                                               size.cy / 2.0 * std::cos(theta)));
  }
  // 5-6: the effect layers.
  const TcxLabelLayers layers = CalculateLabelLayers(LabelEffect, Orientation, Depth, s, start);
  const int32_t count = static_cast<int32_t>(layers.Layers.size());
  for (int32_t i = 0; i < count; ++i) {
    // cxleFun fades from near the background at the back to the full ShadowedColor in the layer
    // next to the text, which is why the index starts at 1.
    const TColor color =
        LabelEffect == cxleFun ? LabelFadingColor(BackgroundColor, ShadowedColor, i + 1, count) : ShadowedColor;
    DrawTextAt(ACanvas, R, layers.Layers[static_cast<size_t>(i)], angle, color, false);
  }
  // 7: the front text.
  const POINT p = layers.Front;
  // A glyph without width or height must not get through: DrawTextAt divides by both to tile it.
  const bool glyph = trueType && Glyph && Glyph->Width() > 0 && Glyph->Height() > 0;
  switch (LabelStyle) {
    case cxlsNormal:
      DrawTextAt(ACanvas, R, p, angle, TextColor, glyph, true);
      break;
    // Highlight at the upper left, shadow at the lower right, and the text last between them, so
    // that it covers their overlap. Only the text passes AFront, which keeps the disabled look off
    // the copies.
    case cxlsRaised:
      DrawTextAt(ACanvas, R, p, angle, clBtnHighlight, false);
      if (fontSize >= 12) DrawTextAt(ACanvas, R, POINT{p.x + 2, p.y + 2}, angle, clBtnShadow, false);
      DrawTextAt(ACanvas, R, POINT{p.x + 1, p.y + 1}, angle, TextColor, glyph, true);
      break;
    // The same picture with light and shadow exchanged.
    case cxlsLowered:
      if (fontSize >= 12) DrawTextAt(ACanvas, R, p, angle, clBtnShadow, false);
      DrawTextAt(ACanvas, R, POINT{p.x + 2, p.y + 2}, angle, clBtnHighlight, false);
      DrawTextAt(ACanvas, R, POINT{p.x + 1, p.y + 1}, angle, TextColor, glyph, true);
      break;
    case cxlsOutLine:
      // The glyph fill comes first, so that the outline stays visible on top of it.
      if (glyph) DrawTextAt(ACanvas, R, p, angle, TextColor, true);
      // The outline is traced from the letters' ink: every inked pixel next to an empty one.
      {
        TLabelInkMask mask(ACanvas, R);
        DrawTextAt(mask.Canvas, R, p, angle, clBlack, false);
        const int32_t w = mask.Width, h = mask.Height;
        auto ink = [&](int x, int y) { return mask.Ink(x, y); };
        // Pen widths 1, 2 or 3, and 4 or 5 give a reach of 0, 1 and 2. Widths below 1 count as 1.
        const int32_t reach = std::max(PenWidth, 1) / 2;
        const COLORREF pen = ColorToRGB(TextColor);
        for (int y = std::max<int>(R.top, 0); y < std::min<int>(R.bottom, h); ++y)
          for (int x = std::max<int>(R.left, 0); x < std::min<int>(R.right, w); ++x) {
            // An inked pixel is an edge when an empty one lies in the square of 1 + reach around
            // it; an empty pixel only when ink lies within reach steps, counted along x and y.
            // With reach 0 just the rim of the letters is coloured; with reach 1 the line is two
            // pixels deep inside and also takes the empty pixels directly beside the ink.
            bool edge = false;
            for (int oy = -1 - reach; oy <= 1 + reach && !edge; ++oy)
              for (int ox = -1 - reach; ox <= 1 + reach && !edge; ++ox)
                edge = ink(x + ox, y + oy) != ink(x, y) && (ink(x, y) || std::abs(ox) + std::abs(oy) <= reach);
            if (edge && (ink(x, y) || reach > 0)) ACanvas->Canvas()->SetPixels(x, y, static_cast<TColor>(pen));
          }
      }
      break;
  }
}

// P means two things: for turned text it is the point where TextOut starts, for upright text a
// shift of the rectangle in which the flags align the text.
void TcxCustomLabelViewInfo::DrawTextAt(TcxCanvas* ACanvas, const RECT& R, POINT P, int32_t AAngle, TColor AColor,
                                        bool AGlyphFill, bool AFront) {
  // A disabled label's front text is embossed upright and grey when turned.
  const bool embossed = AFront && !Enabled;
  // TextOut has no embossed form, so grey stands in for it. Upright text gets the disabled look
  // from DrawText through its last argument.
  if (embossed && AAngle != 0) AColor = clGrayText;
  auto output = [&](TcxCanvas* ACanvasTo) {
    if (AAngle != 0) {
      const String text = ShowAccelChar ? StripHotkeyPrefix(Text) : Text;
      ACanvasTo->Canvas()->TextOut(P.x, P.y, text);
    } else {
      // The rectangle gives up the depth extent, so each copy is aligned in a box of equal size.
      // With R from 0 to 100 and an extent of 3, a layer at 3 gets 3 to 100 and the front at 0
      // gets 0 to 97.
      RECT r{R.left + P.x, R.top + P.y, R.right - DepthDeltaX + P.x, R.bottom - DepthDeltaY + P.y};
      ACanvasTo->DrawText(Text, r, LabelTextFlags, !embossed);
    }
  };
  if (!AGlyphFill) {
    ACanvas->Font()->SetColor(AColor);
    output(ACanvas);
    return;
  }
  // The letters are filled with the tiled glyph: the text is drawn into a mask first, and the glyph's
  // pixels are copied wherever the mask took ink.
  TLabelInkMask mask(ACanvas, R);
  // The mask has its own black font, so AColor plays no part in a glyph fill.
  output(mask.Canvas);
  const int32_t w = mask.Width, h = mask.Height;
  const int32_t gw = Glyph->Width(), gh = Glyph->Height();
  // The loops keep to the part of R inside the mask, and the tiles start at R's corner, so x -
  // R.left and y - R.top are never negative.
  for (int y = std::max<int>(R.top, 0); y < std::min<int>(R.bottom, h); ++y)
    for (int x = std::max<int>(R.left, 0); x < std::min<int>(R.right, w); ++x)
      if (mask.Ink(x, y))
        ACanvas->Canvas()->SetPixels(x, y, Glyph->Canvas()->Pixels((x - R.left) % gw, (y - R.top) % gh));
}

// ---- the control ------------------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxLabel) {
  prop("AutoSize", &TcxLabel::AutoSize, &TcxLabel::SetAutoSize).Default(true);
  prop("Caption", &TcxLabel::Caption, &TcxLabel::SetCaption);
  prop("FocusControl", &TcxLabel::FocusControl, &TcxLabel::SetFocusControl);
  prop("Properties", &TcxLabel::Properties, &TcxLabel::SetProperties);
  prop("Style", &TcxLabel::Style, &TcxLabel::SetStyle);
  prop("StyleDisabled", &TcxLabel::StyleDisabled, &TcxLabel::SetStyleDisabled);
  prop("StyleFocused", &TcxLabel::StyleFocused, &TcxLabel::SetStyleFocused);
  prop("StyleHot", &TcxLabel::StyleHot, &TcxLabel::SetStyleHot);
  event("OnClick", &TcxLabel::OnClick, &TcxLabel::OnClick);
  prop("DragKind", &TcxLabel::DragKind, &TcxLabel::SetDragKind).Default(dkDrag);
  event("OnEndDock", &TcxLabel::OnEndDock, &TcxLabel::OnEndDock);
  event("OnStartDock", &TcxLabel::OnStartDock, &TcxLabel::OnStartDock);
  event("OnMouseEnter", &TcxLabel::OnMouseEnterControl, &TcxLabel::OnMouseEnterControl);
  event("OnMouseLeave", &TcxLabel::OnMouseLeaveControl, &TcxLabel::OnMouseLeaveControl);
}

void TcxCustomLabel::BeforeDestruction() {
  // Withdraws the free notification, so that the focus control does not keep a reference to a
  // label that is gone.
  SetFocusControl(nullptr);
  inherited::BeforeDestruction();
}

void TcxCustomLabel::InitializeEdit() {
  inherited::InitializeEdit();
  // A label takes no child controls and does not capture the mouse; WndProc makes up for the
  // missing capture when the button is released.
  SetControlStyle(ControlStyle() - csAcceptsControls - csCaptureMouse);
  SetTabStop(false);
  SetWidth(121);
  SetHeight(21);
}

void TcxCustomLabel::GetSizeRequest(TcxEditSizeProperties& ASizeProperties) {
  inherited::GetSizeRequest(ASizeProperties);
  // An auto-sized label takes the width its text needs.
  if (AutoSize()) ASizeProperties.Width = -1;
}

// In place, the background is the container's affair, whatever the property says.
bool TcxCustomLabel::UsesParentBackground() { return !IsInplace() && ActiveProperties()->Transparent(); }

void TcxCustomLabel::SetFocusControl(TWinControl* Value) {
  // The label cannot be its own target, and setting the same control again must not register
  // twice.
  if (Value == this || Value == FFocusControl) return;
  if (FFocusControl) FFocusControl->RemoveFreeNotification(this);
  FFocusControl = Value;
  // Asks to be told when the control is freed; Notification then clears the pointer.
  if (FFocusControl) FFocusControl->FreeNotification(this);
}

void TcxCustomLabel::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FFocusControl) FFocusControl = nullptr;
}

// Caption and edit value follow each other, and two flags stop the circle. A new value sets the
// caption under FSettingCaption, so TextChanged does not send it back. A new caption sets the
// value under FFromCaption, so the caption is not written again here. Either way the caption is
// what gets displayed.
void TcxCustomLabel::AssignEditValue(const Variant& Value) {
  inherited::AssignEditValue(Value);
  if (!FFromCaption) {
    FSettingCaption = true;
    ScopeExit reset([&] { FSettingCaption = false; });
    SetCaption(VarToStr(Value));
  }
  SetInnerEditDisplayValue(Variant(Caption()));
}

// Puts the text straight into the view info and marks the picture as out of date. The layout is
// adjusted afterwards, because an auto-sized label is measured anew for it.
void TcxCustomLabel::SetInnerEditDisplayValue(const Variant& Value) {
  if (TcxCustomLabelViewInfo* vi = LabelViewInfo()) {
    vi->Text = VarToStr(Value);
    vi->Dirty = true;
  }
  AdjustLayout();
  if (HandleAllocated()) Invalidate();
}

void TcxCustomLabel::StyleChanged(TObject* Sender) {
  inherited::StyleChanged(Sender);
  if (TcxCustomLabelViewInfo* vi = LabelViewInfo()) vi->Dirty = true;
  // A new font changes the room the text needs.
  if (!IsDestroying() && !IsLoading()) AdjustLayout();
}

void TcxCustomLabel::AdjustLayout() {
  // The size is noted before the inherited call, which may change it; the comparison below depends
  // on the old values.
  const int32_t width = Width(), height = Height();
  inherited::AdjustLayout();
  // Auto-sizing resizes the label after its picture was calculated for the old size: calculate again, or
  // the text stays cut at the old width.
  if ((width != Width() || height != Height()) && HandleAllocated() && !IsEditDestroying()) {
    RecalculateAtCursor();
    Invalidate();
  }
}

void TcxCustomLabel::CreateHandle() {
  inherited::CreateHandle();
  // A caption or font given before the window existed (a form being read, a label without a parent yet)
  // could not be measured then.
  if (AutoSize() && !IsInplace()) AdjustLayout();
}

void TcxCustomLabel::TextChanged() {
  inherited::TextChanged();
  // The caption is already being brought in line by AssignEditValue or by this method, so going on
  // would start the circle again.
  if (FSettingCaption || FFromCaption) return;
  FFromCaption = true;
  ScopeExit reset([&] { FFromCaption = false; });
  SetEditValue(Variant(Caption()));
}

void TcxCustomLabel::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_LBUTTONUP:
      // The click event fires on the release even though a label never captures the mouse.
      if (!IsInplace()) SetControlState(ControlState() + csClicked);
      break;
    case CM_DIALOGCHAR:
      // The key counts as handled even if the focus control cannot take the focus at that moment;
      // returning here keeps the message from the inherited handler.
      if (FFocusControl && Enabled() && ActiveProperties()->ShowAccelChar() &&
          IsAccel(static_cast<char32_t>(Message.WParam), Caption())) {
        if (FFocusControl->CanFocus()) FFocusControl->SetFocus();
        Message.Result = 1;
        return;
      }
      break;
    case CM_PARENTCOLORCHANGED:
      // A transparent label shows its parent's colour, so its picture is out of date. UpdateWindow
      // repaints at once instead of waiting for the next paint message.
      if (ActiveProperties()->Transparent() && ParentColor()) {
        if (TcxCustomLabelViewInfo* vi = LabelViewInfo()) vi->Dirty = true;
        if (HandleAllocated()) Invalidate();
        if (HandleAllocated()) UpdateWindow(Handle());
      }
      break;
    default:
      break;
  }
  // Runs after the cases above because the inherited handler of the button release looks for the
  // csClicked state set there.
  inherited::WndProc(Message);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxCustomLabelProperties)
RTL_DEFINE_CLASS(TcxLabelProperties)
RTL_DEFINE_CLASS(TcxLabelEditStyle)
RTL_DEFINE_CLASS(TcxCustomLabelViewInfo)
RTL_DEFINE_CLASS(TcxCustomLabelViewData)
RTL_DEFINE_CLASS(TcxCustomLabel)
RTL_DEFINE_CLASS(TcxLabel)

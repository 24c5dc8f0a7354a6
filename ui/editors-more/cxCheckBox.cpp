// The check box editor and the check glyph.

#include "ui/editors-more/cxCheckBox.h"

#include <algorithm>
#include <vector>

#include "forms/ActnList.h"
#include "forms/StdCtrls.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Filer.h"
#include "rtl/ScopeExit.h"
#include "rtl/TypInfo.h"
#include "rtl/Utf8.h"
#include "ui/base/cxClasses.h"
#include "ui/base/cxVariants.h"
#include "ui/base/dxThemeManager.h"
#include "ui/base/dxUxTheme.h"
#include "ui/editors/cxEditConsts.h"
#include "ui/editors/cxEditPaintUtils.h"

// ---- the check mark ---------------------------------------------------------------------------------------------

namespace {

// Holds what StartCheckBox learns about the system's check image, for as long as the unit runs.
// Mask is owned here and deleted by the destructor, so a copy of this struct would delete the same
// handle twice. The 13 by 13 default for ImageSize stands when the system strip cannot be loaded.
struct TCheckMarkState {
  HBITMAP Mask = nullptr;
  SIZE ImageSize{13, 13};
  std::vector<uint8_t> Mark;  // 1 where the mark is, row by row
  ~TCheckMarkState() {
    if (Mask) DeleteObject(Mask);
  }
};

// Constant-initialised, so it takes no part in the order of static constructors. The contents
// exist from StartCheckBox to FinishCheckBox, which is why the readers below ask Exists() first.
constinit TUnitState<TCheckMarkState> gCheckMark;

// The mark is where the checked image of the system strip differs from the unchecked one.
void BuildCheckMarkMask(TCheckMarkState& AState) {
  // The strip is taken as four cells across and three down. Only the first row is read: cell 0 is
  // the unchecked image and cell 1, at x + w, the checked one.
  HBITMAP strip = LoadBitmap(nullptr, MAKEINTRESOURCE(OBM_CHECKBOXES));
  if (!strip) return;
  BITMAP info{};
  GetObject(strip, sizeof(info), &info);
  // A strip of 52 by 39 pixels gives cells of 13 by 13.
  const int w = info.bmWidth / 4, h = info.bmHeight / 3;
  AState.ImageSize = SIZE{w, h};
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, strip);
  AState.Mark.assign(static_cast<size_t>(std::max(w, 0) * std::max(h, 0)), 0);
  // Monochrome rows are padded to 16 bits; a set bit is white.
  const int rowBytes = (w + 15) / 16 * 2;
  // Starts with every bit set, which is white, and the loop clears the bits where the mark lies. A
  // row 13 pixels wide takes (13 + 15) / 16 * 2 = 2 bytes.
  std::vector<uint8_t> bits(static_cast<size_t>(rowBytes * std::max(h, 0)), 0xFF);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (GetPixel(dc, x + w, y) != GetPixel(dc, x, y)) {
        AState.Mark[static_cast<size_t>(y * w + x)] = 1;
        // The leftmost pixel is the highest bit of its byte. For x = 10 this is byte 1 of the row
        // and 0x80 >> 2 = 0x20.
        bits[static_cast<size_t>(y * rowBytes + x / 8)] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
      }
  // The strip must leave the device context before it is deleted, because GDI does not delete a
  // bitmap that is still selected.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(strip);
  // CreateBitmap copies the bits, so the local vector may go out of scope afterwards. An empty
  // cell size leaves Mask null.
  if (w > 0 && h > 0) AState.Mask = CreateBitmap(w, h, 1, 1, bits.data());
}

// The style's ordinal is the index, so the table has to follow the order of the enum, and a new
// style needs its own entry here.
int32_t CheckBorderWidth(TcxEditBorderStyle AStyle) {
  static constexpr int32_t widths[] = {0, 1, 2, 2, 2, 1, 1};
  return widths[AStyle];
}

// The mark, where it falls into AClip, in AColor.
void DrawCheckMark(TcxCanvas* ACanvas, POINT AOrigin, const RECT& AClip, TColor AColor) {
  if (!gCheckMark.Exists()) return;
  const TCheckMarkState& mark = *gCheckMark;
  ACanvas->Brush()->SetColor(AColor);
  for (int y = 0; y < mark.ImageSize.cy; ++y)
    for (int x = 0; x < mark.ImageSize.cx; ++x) {
      if (!mark.Mark[static_cast<size_t>(y * mark.ImageSize.cx + x)]) continue;
      POINT p{AOrigin.x + x, AOrigin.y + y};
      if (PtInRect(&AClip, p)) ACanvas->FillRect(RECT{p.x, p.y, p.x + 1, p.y + 1});
    }
}

// Builds the mark first, then makes the properties class known to the edit repository and the
// control class known to the streaming system, which finds classes by name when it loads a form.
void StartCheckBox() {
  BuildCheckMarkMask(gCheckMark.Create());
  GetRegisteredEditProperties()->Register(TcxCheckBoxProperties::StaticClass(), cxSEditRepositoryCheckBoxItem);
  RegisterClasses({TcxCheckBox::StaticClass()});
}

void FinishCheckBox() { gCheckMark.Free(); }

}  // namespace

constinit const TUnit cxCheckBoxUnit{"cxCheckBox", {&cxEditUnit}, &StartCheckBox, &FinishCheckBox};

// The handle stays owned by gCheckMark, so callers must not delete it or keep it past
// FinishCheckBox. Null means that the unit is not running or that no mask could be built.
HBITMAP CheckMarkMask() { return gCheckMark.Exists() ? gCheckMark->Mask : nullptr; }

SIZE CheckMarkImageSize() { return gCheckMark.Exists() ? gCheckMark->ImageSize : SIZE{13, 13}; }

// Picks a cell of a glyph strip laid out as normal images followed by pressed ones. Only the
// pressed look moves to the second group; hot and disabled share the normal images.
int32_t CheckGlyphIndex(TcxCheckBoxState AState, TcxEditCheckState AVisualState, bool AThreeStateGlyphs,
                        int32_t AGlyphCount) {
  // Without the three-state flag, a count of 4 is read as two groups of two, so pressed and
  // checked is 1 + 2 = 3. A count of 6 is two groups of three, which gives 1 + 3 = 4.
  const int32_t perRow = (AThreeStateGlyphs || AGlyphCount % 3 == 0 || AGlyphCount % 2 == 1) ? 3 : 2;
  int32_t index = static_cast<int32_t>(AState);
  if (AVisualState == ecsPressed) index += perRow;
  // A strip without pressed images falls back to the normal ones: with 3 cells, pressed and
  // checked is 4, and 4 % 3 = 1 is the plain checked image.
  if (index < AGlyphCount || index < perRow) return index;
  return index % perRow;
}

// Measures the check from the first source that applies: the custom glyph, the theme, then the
// system strip. PaintCheckGlyph chooses in the same order, and the two must agree or the check is
// drawn into a rectangle meant for another image.
void GetCheckGlyphSize(TcxCanvas* ACanvas, bool ANativeStyle, TBitmap* AGlyph, SIZE& ASize, int32_t AGlyphCount) {
  if (AGlyphCount > 0 && AGlyph && !AGlyph->Empty()) {
    // The glyph is one row of equal cells: 78 by 13 pixels with a count of 6 gives 13 by 13.
    ASize = SIZE{AGlyph->Width() / AGlyphCount, AGlyph->Height()};
    return;
  }
  if (ANativeStyle)
    if (HTHEME theme = OpenTheme(totButton)) {
      SIZE size{};
      // State 5 is also what CheckNativeState gives for a checked box whose look has ordinal 0. A
      // failed call or an empty size falls through to the system strip's size.
      if (GetThemePartSizeSimple(theme, ACanvas ? ACanvas->Handle() : nullptr, 3, 5, TS_TRUE, size) == S_OK &&
          size.cx > 0 && size.cy > 0) {
        ASize = size;
        return;
      }
    }
  ASize = CheckMarkImageSize();
}

// Theme states count from 1, with four looks for each check state. State 1 with look 2 gives 1 * 4
// + 2 + 1 = 7. The result depends on the ordinals of both enums.
int32_t CheckNativeState(TcxCheckBoxState AState, TcxEditCheckState AVisualState) {
  return static_cast<int32_t>(AState) * 4 + static_cast<int32_t>(AVisualState) + 1;
}

void PaintCheckGlyph(TcxCanvas* ACanvas, const RECT& R, TcxCheckBoxState AState, TcxEditCheckState AVisualState,
                     TBitmap* AGlyph, int32_t AGlyphCount, TcxEditBorderStyle ABorderStyle, bool ANativeStyle,
                     TColor ABorderColor, TColor ABackgroundColor, bool APaintBackground, bool ADesignMode,
                     bool AFocused, bool AThreeStateGlyphs, TcxCheckBoxNullValueShowingStyle ANullStyle) {
  // Done before the paths part, so a null value shown as unchecked looks the same with a custom
  // glyph, a theme or the classic drawing.
  if (AState == cbsGrayed && ANullStyle == nssUnchecked) AState = cbsUnchecked;
  const int32_t rw = R.right - R.left, rh = R.bottom - R.top;
  if (AGlyph && !AGlyph->Empty() && AGlyphCount > 0) {
    if (rw <= 0 || rh <= 0) return;
    const int32_t index = CheckGlyphIndex(AState, AVisualState, AThreeStateGlyphs, AGlyphCount);
    const int32_t cell = AGlyph->Width() / AGlyphCount;
    // The cell is copied into a bitmap of its own so that it can be drawn with transparency. The
    // scope exit frees it even when drawing throws.
    TBitmap* part = New<TBitmap>();
    ScopeExit freePart([&] { part->Free(); });
    part->SetSize(rw, rh);
    // Centres the cell vertically on the rectangle: a glyph 16 high in a rectangle 12 high is
    // copied from row 2. Horizontally the copy starts at the cell's left edge.
    const int32_t top = (AGlyph->Height() - rh) / 2;
    part->Canvas()->CopyRect(RECT{0, 0, rw, rh}, AGlyph->Canvas(),
                             RECT{index * cell, top, index * cell + rw, top + rh});
    part->SetTransparent(true);
    // The colour comes from the whole glyph, so that the cells share one transparent colour
    // whatever pixels a single cell holds.
    part->SetTransparentColor(AGlyph->TransparentColor());
    ACanvas->DrawBitmapGlyph(R.left, R.top, part, AVisualState != ecsDisabled, ABackgroundColor);
    return;
  }
  // When no theme can be opened, control falls through to the classic drawing below, even in
  // native style.
  if (ANativeStyle)
    if (HTHEME theme = OpenTheme(totButton)) {
      DrawThemeBackgroundRect(theme, ACanvas->Handle(), 3, CheckNativeState(AState, AVisualState), R);
      return;
    }

  // The frame.
  RECT r = R;
  // The frame has a band two pixels wide around the interior. A thinner frame sits at the inner
  // side of that band: a width of 1 moves it in by 2 - 1 = 1 pixel.
  const int32_t w = CheckBorderWidth(ABorderStyle);
  // The part of the band that a thin frame leaves free would otherwise keep old pixels, because
  // PaintBackground usually cuts the check out of its own fill. clNone means that what lies behind
  // should show through.
  if (APaintBackground && w < 2 && ABackgroundColor != clNone) {
    RECT inner = r;
    InflateRect(&inner, -(2 - w), -(2 - w));
    ACanvas->Brush()->SetColor(ABackgroundColor);
    FillRectExcept(ACanvas, r, inner, GetSolidBrushForCanvas(ACanvas, ABackgroundColor));
  }
  InflateRect(&r, -(2 - w), -(2 - w));
  switch (ABorderStyle) {
    case ebsNone:
      break;
    case ebsSingle:
      ACanvas->FrameRect(r, ABorderColor, 1);
      break;
    case ebsThick:
      ACanvas->FrameRect(r, ABorderColor, 2);
      break;
    case ebsFlat: {
      ACanvas->DrawTwoColorFrame(r, clBtnShadow, clBtnHighlight);
      // The ring is the second pixel of the frame, in the button colour, so the flat style fills
      // the two-pixel band as the 3D style does.
      RECT ring = r;
      InflateRect(&ring, -1, -1);
      ACanvas->FrameRect(ring, clBtnFace);
      break;
    }
    case ebs3D: {
      ACanvas->DrawTwoColorFrame(r, clBtnShadow, clBtnHighlight);
      RECT ring = r;
      InflateRect(&ring, -1, -1);
      ACanvas->DrawTwoColorFrame(ring, cl3DDkShadow, cl3DLight);
      break;
    }
    case ebsUltraFlat:
    case ebsOffice11: {
      const bool office11 = ABorderStyle == ebsOffice11;
      TColor color;
      // These two styles ignore ABorderColor and choose by look. Office 11 at rest gets the text
      // colour; hot, pressed, focused or designed boxes get the highlight; the shadow is left for
      // disabled boxes and for ultra flat ones at rest.
      if (office11 && AVisualState == ecsNormal && !ADesignMode && !AFocused)
        color = clBtnText;
      else if (AVisualState == ecsHot || AVisualState == ecsPressed ||
               (ADesignMode && AVisualState != ecsDisabled) || (AVisualState == ecsNormal && AFocused))
        color = GetHighlightBorderColor(office11);
      else
        color = clBtnShadow;
      ACanvas->FrameRect(r, color, 1);
      break;
    }
  }

  // The interior.
  RECT interior = R;
  // The inset is 2 for every style, whatever the frame's own width, so the mark does not shift
  // when hot tracking changes the border.
  InflateRect(&interior, -2, -2);
  if (ABorderStyle == ebsUltraFlat || ABorderStyle == ebsOffice11) {
    const bool office11 = ABorderStyle == ebsOffice11;
    TColor fill;
    switch (AVisualState) {
      case ecsNormal:
        // A null value shown as inactive has no mark in these styles; the button colour of its
        // interior is what sets it apart from an unchecked box.
        fill = (AState == cbsGrayed && ANullStyle == nssInactive) ? clBtnFace : clWindow;
        break;
      case ecsHot:
      case ecsPressed:
        fill = GetFlatButtonColor(AVisualState == ecsPressed, office11);
        break;
      default:
        fill = clBtnFace;
        break;
    }
    ACanvas->Brush()->SetColor(fill);
    ACanvas->FillRect(interior);
    // The origin is the corner of R and not of the interior, since the mark's pixels were recorded
    // relative to the whole cell of the system strip, border included. The interior serves as the
    // clip.
    if (AState == cbsChecked || (AState == cbsGrayed && ANullStyle == nssGrayedChecked))
      DrawCheckMark(ACanvas, POINT{R.left, R.top}, interior,
                    AState == cbsChecked && AVisualState != ecsDisabled ? clBtnText : clBtnShadow);
    return;
  }
  // The remaining styles leave the interior to DrawFrameControl. The flags below translate state
  // and null style into its terms.
  UINT flags = DFCS_BUTTONCHECK;
  if (ABorderStyle != ebs3D) flags |= DFCS_FLAT;
  const bool looksChecked = AState == cbsChecked || (AState == cbsGrayed && ANullStyle == nssGrayedChecked);
  if (AVisualState == ecsDisabled) {
    // A disabled box is drawn as a pushed three-state button whatever its state; only the checked
    // flag still tells checked from unchecked.
    flags |= DFCS_BUTTON3STATE | DFCS_PUSHED | (looksChecked ? DFCS_CHECKED : DFCS_INACTIVE);
  } else {
    if (AState == cbsChecked) flags |= DFCS_CHECKED;
    if (AState == cbsGrayed) {
      flags |= DFCS_BUTTON3STATE;
      if (ANullStyle == nssInactive) flags |= DFCS_INACTIVE;
      if (ANullStyle == nssGrayedChecked) flags |= DFCS_CHECKED;
    }
    if (AVisualState == ecsPressed) flags |= DFCS_PUSHED;
  }
  HDC dc = ACanvas->Handle();
  // The clip lets only the interior of the system's drawing through, so its border does not cover
  // the frame painted above. RestoreDC takes the clip off again for the caption.
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, interior.left, interior.top, interior.right, interior.bottom);
  RECT box = interior;
  // Growing the interior by 2 gives back R, so DrawFrameControl works at full size and its mark
  // lands where it belongs within the clip.
  InflateRect(&box, 2, 2);
  DrawFrameControl(dc, &box, DFC_BUTTON, flags);
  RestoreDC(dc, saved);
}

// ---- properties ---------------------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxCustomCheckBoxProperties) {}

// What Stored and Default say here affects only whether a value is written to the form. A Default
// must therefore equal what a new object holds, or a skipped value comes back different after
// loading.
RTL_PUBLISHED(TcxCheckBoxProperties) {
  prop("Alignment", &TcxCheckBoxProperties::CheckAlignment, &TcxCheckBoxProperties::SetCheckAlignment)
      .Stored(&TcxCheckBoxProperties::IsAlignmentStored);
  prop("AllowGrayed", &TcxCheckBoxProperties::AllowGrayed, &TcxCheckBoxProperties::SetAllowGrayed).Default(false);
  prop("AssignedValues", &TcxCheckBoxProperties::AssignedValues, &TcxCheckBoxProperties::SetAssignedValues);
  prop("Caption", &TcxCheckBoxProperties::Caption, &TcxCheckBoxProperties::SetCaption).Stored(false);
  prop("DisplayChecked", &TcxCheckBoxProperties::DisplayChecked, &TcxCheckBoxProperties::SetDisplayChecked)
      .Stored(&TcxCheckBoxProperties::IsDisplayCheckedStored);
  prop("DisplayUnchecked", &TcxCheckBoxProperties::DisplayUnchecked, &TcxCheckBoxProperties::SetDisplayUnchecked)
      .Stored(&TcxCheckBoxProperties::IsDisplayUncheckedStored);
  prop("DisplayGrayed", &TcxCheckBoxProperties::DisplayGrayed, &TcxCheckBoxProperties::SetDisplayGrayed)
      .Stored(&TcxCheckBoxProperties::IsDisplayGrayedStored);
  prop("FullFocusRect", &TcxCheckBoxProperties::FullFocusRect, &TcxCheckBoxProperties::SetFullFocusRect)
      .Default(false);
  prop("Glyph", &TcxCheckBoxProperties::GetGlyph, &TcxCheckBoxProperties::SetGlyph);
  prop("GlyphCount", &TcxCheckBoxProperties::GlyphCount, &TcxCheckBoxProperties::SetGlyphCount).Default(6);
  prop("ImmediatePost", &TcxCheckBoxProperties::ImmediatePost, &TcxCheckBoxProperties::SetImmediatePost)
      .Default(false);
  prop("MultiLine", &TcxCheckBoxProperties::MultiLine, &TcxCheckBoxProperties::SetMultiLine).Default(false);
  prop("NullStyle", &TcxCheckBoxProperties::NullStyle, &TcxCheckBoxProperties::SetNullStyle)
      .Default(nssGrayedChecked);
  prop("ReadOnly", &TcxCheckBoxProperties::GetReadOnly, &TcxCheckBoxProperties::SetReadOnly)
      .Stored(&TcxCheckBoxProperties::IsReadOnlyStored);
  prop("ValueChecked", &TcxCheckBoxProperties::ValueChecked, &TcxCheckBoxProperties::SetValueChecked)
      .Stored(&TcxCheckBoxProperties::IsValueCheckedStored);
  prop("ValueGrayed", &TcxCheckBoxProperties::ValueGrayed, &TcxCheckBoxProperties::SetValueGrayed)
      .Stored(&TcxCheckBoxProperties::IsValueGrayedStored);
  prop("ValueUnchecked", &TcxCheckBoxProperties::ValueUnchecked, &TcxCheckBoxProperties::SetValueUnchecked)
      .Stored(&TcxCheckBoxProperties::IsValueUncheckedStored);
  event("OnChange", &TcxCheckBoxProperties::OnChange, &TcxCheckBoxProperties::OnChange);
  event("OnEditValueChanged", &TcxCheckBoxProperties::OnEditValueChanged,
        &TcxCheckBoxProperties::OnEditValueChanged);
}

namespace {
const char* const kCheckDisplayChecked = "Да";
const char* const kCheckDisplayUnchecked = "Нет";

// The type has to match too. An integer 1 used as the checked value is not taken for the default
// True, so it is written to the form and keeps its type.
bool IsExactBoolean(const Variant& V, bool AValue) {
  return VarType(V) == varBoolean && V.AsBoolean() == AValue;
}
}  // namespace

// The starting values True, False and Null differ from one another, a rule the value setters below
// uphold. The display texts are translated once, here, so a later change of language does not
// reach an existing object.
TcxCustomCheckBoxProperties::TcxCustomCheckBoxProperties(TPersistent* AOwner)
    : TcxCustomEditProperties(AOwner),
      FDisplayChecked(Utf8ToUtf16(TranslateString(kCheckDisplayChecked))),
      FDisplayUnchecked(Utf8ToUtf16(TranslateString(kCheckDisplayUnchecked))),
      FValueChecked(true),
      FValueGrayed(Null()),
      FValueUnchecked(false) {}

TcxCustomCheckBoxProperties::~TcxCustomCheckBoxProperties() { FreeAndNil(FGlyph); }

// Compares exactly, while GetState uses VariantValuesEqualEx. A value can therefore count as
// checked there without being one of the three here.
bool TcxCustomCheckBoxProperties::IsOneOfValues(const Variant& Value) const {
  return VarEqualsExact(Value, FValueChecked) || VarEqualsExact(Value, FValueUnchecked) ||
         VarEqualsExact(Value, FValueGrayed);
}

void TcxCustomCheckBoxProperties::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TcxCustomCheckBoxProperties*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  BeginUpdate();
  // Ends the update on every way out, an exception included. The setters between may each call
  // Changed, and the update block is there to gather those notifications.
  ScopeExit endUpdate([&] { EndUpdate(true); });
  inherited::Assign(Source);
  SetAllowGrayed(source->AllowGrayed());
  SetDisplayChecked(source->DisplayChecked());
  SetDisplayUnchecked(source->DisplayUnchecked());
  SetDisplayGrayed(source->DisplayGrayed());
  SetFullFocusRect(source->FullFocusRect());
  // GlyphIfAny leaves a source without a glyph as it is, where GetGlyph would create an empty
  // bitmap in it. Null then frees the glyph held here.
  SetGlyph(source->GlyphIfAny());
  SetGlyphCount(source->GlyphCount());
  SetMultiLine(source->MultiLine());
  SetNullStyle(source->NullStyle());
  // The three values go together: one by one, swapped values ('F'/'T' onto 'T'/'F') would each meet a
  // current value and be refused.
  SetValues(source->ValueChecked(), source->ValueUnchecked(), source->ValueGrayed());
}

// Takes the three values together or not at all. It returns false and changes nothing when the
// checked or unchecked value is null or when two of the three are equal; the grayed value may be
// null. Setting the present values again returns true without a notification.
bool TcxCustomCheckBoxProperties::SetValues(const Variant& AChecked, const Variant& AUnchecked,
                                            const Variant& AGrayed) {
  if (VarIsNull(AChecked) || VarIsNull(AUnchecked)) return false;
  if (VarEqualsExact(AChecked, AUnchecked) || VarEqualsExact(AChecked, AGrayed) ||
      VarEqualsExact(AUnchecked, AGrayed))
    return false;
  if (VarEqualsExact(AChecked, FValueChecked) && VarEqualsExact(AUnchecked, FValueUnchecked) &&
      VarEqualsExact(AGrayed, FValueGrayed))
    return true;
  FValueChecked = AChecked;
  FValueUnchecked = AUnchecked;
  FValueGrayed = AGrayed;
  Changed();
  return true;
}

// A refused value is dropped without an error. Since the new value is compared with all three
// current ones, setting the same value again also does nothing, and swapping two values has to go
// through SetValues.
void TcxCustomCheckBoxProperties::SetValueChecked(const Variant& Value) {
  if (VarIsNull(Value) || IsOneOfValues(Value)) return;
  FValueChecked = Value;
  Changed();
}

void TcxCustomCheckBoxProperties::SetValueUnchecked(const Variant& Value) {
  if (VarIsNull(Value) || IsOneOfValues(Value)) return;
  FValueUnchecked = Value;
  Changed();
}

// Null is allowed here, unlike in the two setters above, as it is the usual value of an undecided
// box. It is still refused if the grayed value is null already.
void TcxCustomCheckBoxProperties::SetValueGrayed(const Variant& Value) {
  if (IsOneOfValues(Value)) return;
  FValueGrayed = Value;
  Changed();
}

bool TcxCustomCheckBoxProperties::IsValueCheckedStored() const { return !IsExactBoolean(FValueChecked, true); }
bool TcxCustomCheckBoxProperties::IsValueUncheckedStored() const {
  return !IsExactBoolean(FValueUnchecked, false);
}

// The early return matters as much as the assignment: an unchanged value raises no Changed, so
// attached editors are not recalculated for nothing.
#define CX_CHECK_SETTER(Name, Type, Field) \
  void TcxCustomCheckBoxProperties::Set##Name(Type Value) { \
    if (Field == Value) return;                              \
    Field = Value;                                           \
    Changed();                                               \
  }
CX_CHECK_SETTER(AllowGrayed, bool, FAllowGrayed)
CX_CHECK_SETTER(Caption, const String&, FCaption)
CX_CHECK_SETTER(DisplayChecked, const WideString&, FDisplayChecked)
CX_CHECK_SETTER(DisplayUnchecked, const WideString&, FDisplayUnchecked)
CX_CHECK_SETTER(DisplayGrayed, const WideString&, FDisplayGrayed)
CX_CHECK_SETTER(FullFocusRect, bool, FFullFocusRect)
CX_CHECK_SETTER(MultiLine, bool, FMultiLine)
CX_CHECK_SETTER(NullStyle, TcxCheckBoxNullValueShowingStyle, FNullStyle)
#undef CX_CHECK_SETTER

bool TcxCustomCheckBoxProperties::IsDisplayCheckedStored() const {
  // Compares with the translation in force now, so a text equal to the default is not written and
  // follows the language of the program that loads the form.
  return FDisplayChecked != Utf8ToUtf16(TranslateString(kCheckDisplayChecked));
}
bool TcxCustomCheckBoxProperties::IsDisplayUncheckedStored() const {
  return FDisplayUnchecked != Utf8ToUtf16(TranslateString(kCheckDisplayUnchecked));
}
bool TcxCustomCheckBoxProperties::IsDisplayGrayedStored() const {
  return FDisplayGrayed != Utf8ToUtf16(TranslateString(""));
}

// Creates the bitmap on first use, so merely reading the property allocates one. Code that only
// looks uses GlyphIfAny. The OnChange hook turns later edits of the bitmap into Changed calls.
TBitmap* TcxCustomCheckBoxProperties::GetGlyph() {
  if (!FGlyph) {
    FGlyph = New<TBitmap>();
    FGlyph->OnChange = TNotifyEvent(this, &TcxCustomCheckBoxProperties::GlyphChanged);
  }
  return FGlyph;
}

void TcxCustomCheckBoxProperties::SetGlyph(TBitmap* Value) {
  // Null removes the glyph and has to notify by itself, because the bitmap that would have
  // reported the change is gone.
  if (!Value) {
    if (!FGlyph) return;
    FreeAndNil(FGlyph);
    Changed();
    return;
  }
  // Copies the picture, so the caller keeps its own bitmap. The notification comes through the
  // bitmap's OnChange and GlyphChanged.
  GetGlyph()->Assign(Value);
}

void TcxCustomCheckBoxProperties::GlyphChanged(TObject*) { Changed(); }

void TcxCustomCheckBoxProperties::SetGlyphCount(int32_t Value) {
  if (FGlyphCount == Value) return;
  FGlyphCount = Value;
  // The count has no visible effect until there is a glyph to divide, so without one no
  // notification is sent.
  if (FGlyph) Changed();
}

void TcxCustomCheckBoxProperties::DefineProperties(TFiler* Filer) {
  inherited::DefineProperties(Filer);
  // The missing writer and the false flag make this a read-only entry: a caption in a stream is
  // accepted, but none is written back.
  Filer->DefineProperty("Caption", TReaderProc(this, &TcxCustomCheckBoxProperties::ReadCaption), TWriterProc(),
                        false);
}

void TcxCustomCheckBoxProperties::ReadCaption(TReader* Reader) {
  // Sets the field directly, without Changed. The pending flag tells the control's
  // PropertiesChanged to take the caption over later.
  FCaption = Reader->ReadString();
  FCaptionPending = true;
}

TcxCustomEditViewDataClass TcxCustomCheckBoxProperties::GetViewDataClass() const {
  return TcxCustomEditViewDataClass::Of<TcxCustomCheckBoxViewData>();
}
TClass TcxCustomCheckBoxProperties::GetContainerClass() const { return TcxCheckBox::StaticClass(); }
TcxContainerStyleClass TcxCustomCheckBoxProperties::GetStyleClass() const {
  return TcxContainerStyleClass::Of<TcxCheckBoxStyle>();
}
TClass TcxCustomCheckBoxProperties::GetViewInfoClass() const { return TcxCustomCheckBoxViewInfo::StaticClass(); }

// Whatever matches neither the checked nor the unchecked value is grayed, so null and unknown
// values land there too. With the values 'T' and 'F', a field holding 'X' shows as grayed.
TcxCheckBoxState TcxCustomCheckBoxProperties::GetState(const Variant& AEditValue) const {
  if (VariantValuesEqualEx(AEditValue, FValueChecked)) return cbsChecked;
  if (VariantValuesEqualEx(AEditValue, FValueUnchecked)) return cbsUnchecked;
  return cbsGrayed;
}

// Goes back from a state to its configured value. An unknown value that showed as grayed is not
// recovered; it comes back as FValueGrayed.
Variant TcxCustomCheckBoxProperties::GetEditValueOfState(TcxCheckBoxState AState) const {
  switch (AState) {
    case cbsChecked:
      return FValueChecked;
    case cbsUnchecked:
      return FValueUnchecked;
    default:
      return FValueGrayed;
  }
}

// Two values are equal when they show the same state, so two different unknown values count as
// equal, both being grayed.
bool TcxCustomCheckBoxProperties::AreEditValuesEqual(const Variant& AEditValue1, const Variant& AEditValue2) {
  return GetState(AEditValue1) == GetState(AEditValue2);
}

WideString TcxCustomCheckBoxProperties::GetDisplayText(const Variant& AEditValue, bool, bool) {
  switch (GetState(AEditValue)) {
    case cbsChecked:
      return FDisplayChecked;
    case cbsUnchecked:
      return FDisplayUnchecked;
    default:
      return FDisplayGrayed;
  }
}

// Stricter than GetState: an unknown value displays as grayed but is not accepted as it stands,
// since it is none of the three configured values.
bool TcxCustomCheckBoxProperties::IsEditValueValidAsIs(const Variant& AEditValue, bool AEditFocused) {
  return inherited::IsEditValueValidAsIs(AEditValue, AEditFocused) && IsOneOfValues(AEditValue);
}

void TcxCustomCheckBoxProperties::ConvertToDisplayValue(const Variant& AEditValue, Variant& ADisplayValue, bool) {
  // The display value is the ordinal of the state: 0 unchecked, 1 checked, 2 grayed.
  // DisplayToEditValue reads the same numbers back, so the two must change together.
  ADisplayValue = Variant(static_cast<int32_t>(GetState(AEditValue)));
}

// ---- view info ------------------------------------------------------------------------------------------------------

void TcxCustomCheckBoxViewInfo::Assign(TObject* Source) {
  inherited::Assign(Source);
  // State, look and native state are what the change tests below compare, so they have to be
  // carried over for a saved view info to serve as the old one.
  if (auto* source = dynamic_cast<TcxCustomCheckBoxViewInfo*>(Source)) {
    State = source->State;
    CheckBoxState = source->CheckBoxState;
    CheckNativeStateValue = source->CheckNativeStateValue;
    CheckBoxRect = source->CheckBoxRect;
  }
}

TcxRegion* TcxCustomCheckBoxViewInfo::GetChangedRegion(TcxContainerViewInfo* AViewInfo) {
  TcxRegion* region = inherited::GetChangedRegion(AViewInfo);
  auto* old = dynamic_cast<TcxCustomCheckBoxViewInfo*>(AViewInfo);
  if (old && (old->State != State || old->CheckBoxState != CheckBoxState ||
              old->CheckNativeStateValue != CheckNativeStateValue)) {
    // The inherited region may be null when nothing else changed, so one is made here before the
    // check's rectangle is added.
    if (!region) region = new TcxRegion();
    region->CombineWith(new TcxRegion(CheckBoxRect), rcmAdd);
  }
  return region;
}

// The three rectangles share the coordinates of the inherited ones. A new rectangle in the view
// info has to be moved here as well, or it stays behind when the editor shifts.
void TcxCustomCheckBoxViewInfo::OffsetRects(int32_t DX, int32_t DY) {
  inherited::OffsetRects(DX, DY);
  OffsetRect(&CheckBoxRect, DX, DY);
  OffsetRect(&FocusRect, DX, DY);
  OffsetRect(&CaptionRect, DX, DY);
}

bool TcxCustomCheckBoxViewInfo::RepaintControlRect(TWinControl* AControl, const RECT& AInnerRect,
                                                   TcxCustomEditViewInfo* AOldViewInfo) {
  bool result = inherited::RepaintControlRect(AControl, AInnerRect, AOldViewInfo);
  auto* old = dynamic_cast<TcxCustomCheckBoxViewInfo*>(AOldViewInfo);
  // With no old view info of this kind there is nothing to compare, so the check is repainted.
  if (!old || old->State != State || old->CheckBoxState != CheckBoxState ||
      old->CheckNativeStateValue != CheckNativeStateValue) {
    RECT r = CheckBoxRect;
    // The rectangle is relative to the view info, so Left and Top bring it into the control's
    // coordinates. The FALSE below skips erasing the background, which avoids flicker.
    OffsetRect(&r, Left, Top);
    if (AControl->HandleAllocated()) ::InvalidateRect(AControl->Handle(), &r, FALSE);
    result = true;
  }
  return result;
}

void TcxCustomCheckBoxViewInfo::PaintBackground(TcxCanvas* ACanvas) {
  HDC dc = ACanvas->Handle();
  const int saved = SaveDC(dc);
  {
    ScopeExit restore([&] { RestoreDC(dc, saved); });
    // Keeps the background off the check's rectangle, which PaintCheckGlyph fills itself, so it is
    // not painted twice. A custom glyph in native style is the exception: its transparent parts
    // need the background beneath them.
    if (!(NativeStyle && IsGlyphValid)) ExcludeClipRect(dc, CheckBoxRect.left, CheckBoxRect.top,
                                                          CheckBoxRect.right, CheckBoxRect.bottom);
    if (!NativeStyle) {
      DrawEditBackground(ACanvas, !Transparent);
    } else if (!Transparent) {
      ACanvas->Brush()->SetColor(BackgroundColor);
      ACanvas->FillRect(Bounds);
    }
  }
  // clNone tells PaintCheckGlyph to leave alone what is behind the check. The inner block has
  // ended by now and given the clip back; with the exclusion still in force the check itself would
  // be cut away.
  const TColor background = Transparent || (NativeStyle && PaintParentBackground) ? clNone : BackgroundColor;
  PaintCheckGlyph(ACanvas, CheckBoxRect, State, CheckBoxState, IsGlyphValid ? Glyph : nullptr, GlyphCount,
                  CheckBorderStyle, NativeStyle, BorderColor, background, !Transparent, IsDesigning, Focused, true,
                  NullStyle);
  // A centred check has no caption, so there is neither text nor a focus rectangle to draw.
  if (Alignment != taCenter) {
    DrawText(ACanvas);
    if (Focused && !IsRectEmpty(&FocusRect)) ACanvas->DrawFocusRect(FocusRect);
  }
}

void TcxCustomCheckBoxViewInfo::DrawText(TcxCanvas* ACanvas) {
  if (Caption.empty()) return;
  // The font goes first, because assigning it also brings its colour, which would overwrite
  // TextColor.
  if (Font) ACanvas->Font()->Assign(Font);
  ACanvas->Font()->SetColor(TextColor);
  // A clear brush keeps the text from filling its own background. It is set back to solid
  // afterwards for whoever paints next.
  ACanvas->Brush()->SetStyle(bsClear);
  // A disabled box still passes true in native style or when the style sets a text colour, so that
  // TextColor is used and not the grayed drawing.
  ACanvas->DrawText(Caption, CaptionRect, CaptionFlags, Enabled || NativeStyle || IsTextColorAssigned);
  ACanvas->Brush()->SetStyle(bsSolid);
}

// ---- view data ------------------------------------------------------------------------------------------------------

uint32_t TcxCustomCheckBoxViewData::GetCaptionTextFlags(TAlignment AAlignment) {
  // The alignment says where the check stands, not how the text runs: with the check on the right,
  // the caption is still left-aligned.
  uint32_t flags = AAlignment == taCenter ? tfAlignHCenter : tfAlignLeft;
  flags |= tfShowPrefix;
  if (CheckProperties()->MultiLine()) {
    flags |= tfWordBreak;
    flags |= IsInplace ? tfAlignVCenter : tfAlignTop;
  } else {
    flags |= tfSingleLine | tfAlignVCenter;
  }
  return flags;
}

// Sets the state, as a check box has no value text to prepare. This is the state that stays when
// no editor is attached, since CalculateEditRects replaces it only when there is one.
void TcxCustomCheckBoxViewData::SetDrawTextFromValue(const Variant& AEditValue, TcxCustomEditViewInfo* AViewInfo) {
  if (auto* vi = dynamic_cast<TcxCustomCheckBoxViewInfo*>(AViewInfo)) vi->State = CheckProperties()->GetState(AEditValue);
}

void TcxCustomCheckBoxViewData::CalculateEditRects(TcxCanvas* ACanvas, const RECT& ABounds, bool AIsMouseEvent,
                                                   TcxCustomEditViewInfo* AViewInfo, TShiftState AShift,
                                                   TMouseButton AButton, POINT AMousePos) {
  // The look before this event decides whether a held button keeps the check pressed.
  auto* vi = dynamic_cast<TcxCustomCheckBoxViewInfo*>(AViewInfo);
  const TcxEditCheckState before = vi ? vi->CheckBoxState : ecsNormal;
  inherited::CalculateEditRects(ACanvas, ABounds, AIsMouseEvent, AViewInfo, AShift, AButton, AMousePos);
  if (!vi) return;
  TcxCustomCheckBoxProperties* properties = CheckProperties();
  auto* edit = dynamic_cast<TcxCustomCheckBox*>(Edit);

  // 1-2: alignment and caption.
  vi->Alignment = (IsInplace && !properties->UsesAlignmentInplace()) ? taCenter : properties->CheckAlignment();
  // The caption belongs to the control, so a cell painted without an editor has none.
  vi->Caption = edit ? edit->Caption() : String();
  vi->CaptionFlags = GetCaptionTextFlags(vi->Alignment);
  // 3: the check's frame follows the hot look.
  TcxEditBorderStyle border = static_cast<TcxEditBorderStyle>(Style->BorderStyle());
  // Under the mouse or when active, a standalone box gets a stronger frame for its check. The
  // replacement is stored in CheckBorderStyle, so the style object itself is not changed.
  if (!IsDesigning && !IsInplace && Style->HotTrack() &&
      (ContainerState.Contains(csActive) || ContainerState.Contains(csHotTrack))) {
    if (border == ebsNone)
      border = ebsFlat;
    else if (border == ebsSingle)
      border = ebsThick;
    else if (border == ebsFlat)
      border = ebs3D;
  }
  vi->CheckBorderStyle = border;
  // 4: glyph.
  vi->Glyph = properties->GlyphIfAny();
  vi->GlyphCount = properties->GlyphCount();
  vi->FullFocusRect = properties->FullFocusRect();
  vi->NullStyle = properties->NullStyle();
  vi->IsGlyphValid = vi->GlyphCount > 0 && vi->Glyph && !vi->Glyph->Empty();
  SIZE check{};
  // The size has to be known before the rectangles of step 5, which place the caption by what the
  // check leaves free.
  GetCheckGlyphSize(ACanvas, NativeStyle, vi->Glyph, check, vi->GlyphCount);
  // 5: rectangles.
  RECT caption = vi->ClientRect, area = vi->ClientRect;
  if (!IsInplace) {
    InflateRect(&caption, -2, -2);
    // Moves the top up again by one pixel after the inset of 2, for a net inset of 1, unless the
    // properties ask to keep it.
    caption.top -= properties->KeepsCaptionTop() ? 0 : 1;
  } else if (vi->Alignment == taLeftJustify) {
    caption.right -= 2;
  } else if (vi->Alignment == taRightJustify) {
    caption.left += 2;
  }
  // The same margin of 2 on each side is what CalculateButtonsMinSize adds as 4 to the check's
  // size.
  if (!IsInplace && !NativeStyle) InflateRect(&area, -2, -2);
  RECT box{area.left, area.top, area.left + check.cx, area.top + check.cy};
  // Centres the check only when there is height to spare: 13 in an area of 21 starts 4 pixels
  // down. Otherwise it stays at the top and its lower part may lie outside the area.
  if (check.cy < area.bottom - area.top) {
    box.top = area.top + (area.bottom - area.top - check.cy) / 2;
    box.bottom = box.top + check.cy;
  }
  // The test is strict, so a check exactly as wide as the area also takes the else branch, where
  // the caption is emptied because no room is left for it.
  if (check.cx < area.right - area.left) {
    if (vi->Alignment == taCenter) {
      box.left = area.left + (area.right - area.left - check.cx) / 2;
    } else if (vi->Alignment == taRightJustify) {
      box.left = area.right - check.cx;
      caption.right = box.left - (IsInplace ? 4 : 3);
    } else {
      box.left = area.left;
      // box.right can be read here before it is set below, since box.left has not moved from the
      // place the rectangle was built with.
      caption.left = box.right + 3;
    }
    box.right = box.left + check.cx;
  } else {
    caption = RECT{};
  }
  if (!Enabled) {
    caption.right += 1;
    caption.bottom += 1;
  }
  vi->CheckBoxRect = box;
  vi->CaptionRect = caption;
  // 6: the look of the check.
  TcxEditCheckState look = ecsNormal;
  // The order sets the priority: disabled wins over everything, and a press by the space key wins
  // over the mouse, so moving the pointer does not release it.
  if (!Enabled) {
    look = ecsDisabled;
  } else if (edit && edit->CheckPressed()) {
    look = ecsPressed;
  } else if (!IsDesigning && PtInRect(&ABounds, AMousePos)) {
    // Without a button down the pointer makes the check hot. With the left button it is pressed if
    // this very event is the left press or if it was pressed before; dragging in with the button
    // already held does not press it.
    if (!AShift.Contains(ssLeft) && !AShift.Contains(ssRight) && !AShift.Contains(ssMiddle))
      look = ecsHot;
    else if (AShift.Contains(ssLeft) && ((AIsMouseEvent && AButton == mbLeft) || before == ecsPressed))
      look = ecsPressed;
  }
  vi->CheckBoxState = look;
  // 7: the state.
  if (edit) vi->State = properties->GetState(edit->EditValue());
  // This number serves the comparisons in GetChangedRegion and RepaintControlRect, while
  // PaintCheckGlyph works out its own. Outside native style it is a constant 0, so it causes no
  // repaint there.
  if (!NativeStyle)
    vi->CheckNativeStateValue = 0;
  else if (vi->State != cbsGrayed)
    vi->CheckNativeStateValue = CheckNativeState(vi->State, look);
  else if (vi->NullStyle == nssUnchecked)
    vi->CheckNativeStateValue = CheckNativeState(cbsUnchecked, look);
  else if (vi->NullStyle == nssInactive)
    vi->CheckNativeStateValue = 4;
  else
    vi->CheckNativeStateValue = CheckNativeState(cbsGrayed, look);
  // 8: the focus rectangle.
  vi->FocusRect = RECT{};
  // The focus rectangle surrounds the caption, so an empty caption or a centred check leaves it
  // empty and PaintBackground draws none.
  if (vi->Alignment != taCenter && vi->Focused && !vi->Caption.empty() && !IsRectEmpty(&caption)) {
    RECT f = caption;
    // Without FullFocusRect the rectangle shrinks to the measured text. The font must be set
    // first, or the text would be measured in whatever font the canvas held.
    if (!vi->FullFocusRect && ACanvas) {
      if (vi->Font) ACanvas->Font()->Assign(vi->Font);
      ACanvas->MeasureTextRect(vi->Caption, f, vi->CaptionFlags);
    }
    InflateRect(&f, 1, 1);
    // Limits the rectangle to one pixel around the caption. In a cell the top and bottom move in
    // by 2, which puts them at caption.top + 1 and caption.bottom - 1. The last limit keeps the
    // right edge within the editor's bounds.
    f.left = std::max(f.left, caption.left - 1);
    f.top = std::max(f.top, caption.top - 1 + (IsInplace ? 2 : 0));
    f.right = std::min(f.right, caption.right + 1);
    f.bottom = std::min(f.bottom, caption.bottom + 1 - (IsInplace ? 2 : 0));
    f.right = std::min(f.right, ABounds.right - 1);
    vi->FocusRect = f;
  }
  // 9-10.
  if (IsInplace && border == ebsSingle)
    vi->BorderColor = (look == ecsHot || (IsDesigning && look != ecsDisabled)) ? clHighlight : clBtnShadow;
  vi->IsTextColorAssigned = Style->AssignedValues().Contains(svTextColor);
  vi->PaintParentBackground = edit && !IsInplace && edit->ParentBackground();
}

void TcxCustomCheckBoxViewData::CalculateButtonsMinSize(TcxCanvas* ACanvas, bool AIsInplace,
                                                        TcxCustomEditViewInfo* AViewInfo, SIZE& AFrameSize,
                                                        SIZE& AMinContentSize) {
  inherited::CalculateButtonsMinSize(ACanvas, AIsInplace, AViewInfo, AFrameSize, AMinContentSize);
  TcxCustomCheckBoxProperties* properties = CheckProperties();
  SIZE check{};
  GetCheckGlyphSize(ACanvas, NativeStyle, properties->GlyphIfAny(), check, properties->GlyphCount());
  // Covers the margins that CalculateEditRects takes off the area in this case, so a check of 13
  // asks for 17.
  if (!AIsInplace && !NativeStyle) {
    check.cx += 4;
    check.cy += 4;
  }
  auto* edit = dynamic_cast<TcxCustomCheckBox*>(Edit);
  const bool centred = AIsInplace || properties->CheckAlignment() == taCenter;
  // A centred or in-place check is measured with a sample text, chiefly to get the height of a
  // line. Otherwise the accelerator mark is stripped, because it is not drawn as a character and
  // would make the box too wide.
  String text = centred ? String("Gg") : StripHotkeyPrefix(edit ? edit->Caption() : String());
  SIZE textSize{};
  if (ACanvas) {
    ACanvas->Font()->Assign(Style->GetVisibleFont());
    ACanvas->TextExtent(text, textSize);
  }
  // The 3 is the gap CalculateEditRects leaves between check and caption. A check of 17 by 17 with
  // a text of 40 by 15 gives 17 + 40 + 3 = 60 by 17. Without a canvas the text counts as zero.
  AMinContentSize = SIZE{check.cx + textSize.cx + 3, std::max(check.cy, textSize.cy)};
}

// ---- the control ------------------------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxCustomCheckBox) {}

RTL_PUBLISHED(TcxCheckBox) {
  prop("AutoSize", &TcxCheckBox::AutoSize, &TcxCheckBox::SetAutoSize).Default(true);
  prop("Caption", &TcxCheckBox::Caption, &TcxCheckBox::SetCaption);
  prop("Checked", &TcxCheckBox::Checked, &TcxCheckBox::SetChecked).Stored(false);
  prop("Properties", &TcxCheckBox::Properties, &TcxCheckBox::SetProperties);
  prop("State", &TcxCheckBox::State, &TcxCheckBox::SetState).Stored(&TcxCheckBox::IsStateStored);
  prop("Style", &TcxCheckBox::Style, &TcxCheckBox::SetStyle);
  prop("StyleDisabled", &TcxCheckBox::StyleDisabled, &TcxCheckBox::SetStyleDisabled);
  prop("StyleFocused", &TcxCheckBox::StyleFocused, &TcxCheckBox::SetStyleFocused);
  prop("StyleHot", &TcxCheckBox::StyleHot, &TcxCheckBox::SetStyleHot);
  event("OnClick", &TcxCheckBox::OnClick, &TcxCheckBox::OnClick);
  event("OnEditing", &TcxCheckBox::OnEditing, &TcxCheckBox::OnEditing);
  event("OnMouseEnter", &TcxCheckBox::OnMouseEnterControl, &TcxCheckBox::OnMouseEnterControl);
  event("OnMouseLeave", &TcxCheckBox::OnMouseLeaveControl, &TcxCheckBox::OnMouseLeaveControl);
  prop("DragKind", &TcxCheckBox::DragKind, &TcxCheckBox::SetDragKind).Default(dkDrag);
  prop("ParentBackground", &TcxCheckBox::ParentBackground, &TcxCheckBox::SetParentBackground).Default(true);
  event("OnEndDock", &TcxCheckBox::OnEndDock, &TcxCheckBox::OnEndDock);
  event("OnStartDock", &TcxCheckBox::OnStartDock, &TcxCheckBox::OnStartDock);
}

TcxContainerStyleValues TcxCustomCheckBox::GetHiddenStyleValues() const {
  return inherited::GetHiddenStyleValues() +
         TcxContainerStyleValues{svEdges, svButtonStyle, svButtonTransparency, svPopupBorderStyle};
}

void TcxCustomCheckBox::InitializeEdit() {
  inherited::InitializeEdit();
  // Without csDoubleClicks the second of two quick clicks arrives as an ordinary press, so each
  // click toggles the box.
  SetControlStyle(ControlStyle() - csDoubleClicks);
  SetWidth(121);
  // Written straight to the field, so a new control starts unchecked without raising OnClick or a
  // change event.
  FEditValue = ActiveProperties()->GetEditValueOfState(cbsUnchecked);
}

void TcxCustomCheckBox::InitializeViewData(TcxCustomEditViewData* AViewData) {
  inherited::InitializeViewData(AViewData);
}

// The state is not kept separately but read from the edit value each time, so changing
// ValueChecked or its siblings can change the state while the value stays the same.
TcxCheckBoxState TcxCustomCheckBox::State() { return ActiveProperties()->GetState(EditValue()); }

void TcxCustomCheckBox::SetState(TcxCheckBoxState Value) {
  // While the form loads, the properties that map states to values may not have been read yet. The
  // state is kept aside and Loaded applies it, with FIsInLoaded opening the way past this test.
  if (IsLoading() && !FIsInLoaded) {
    FLoadedState = Value;
    FIsLoadedStateAssigned = true;
    return;
  }
  // Does nothing when the state already shows, so an unknown value that appears as grayed is not
  // overwritten by the configured grayed value.
  if (Value != State()) ApplyEditValue(ActiveProperties()->GetEditValueOfState(Value));
}

bool TcxCustomCheckBox::IsStateStored() {
  // Unchecked is left out of the form because Loaded sets an unbound box to it when no state was
  // read.
  if (!Action()) return State() != cbsUnchecked;
  // A state the action gives the box is the action's to store.
  auto* link = dynamic_cast<TcxCheckBoxActionLink*>(ActionLink());
  return link && dynamic_cast<TCustomAction*>(Action()) && !link->IsCheckedLinked();
}

TBasicActionLink* TcxCustomCheckBox::CreateActionLink() { return New<TcxCheckBoxActionLink>(this); }

void TcxCustomCheckBox::ActionChange(TObject* Sender, bool CheckDefaults) {
  inherited::ActionChange(Sender, CheckDefaults);
  auto* action = dynamic_cast<TCustomAction*>(Sender);
  // A state read from the form takes precedence over the action's during loading.
  if (!action || ((IsLoading() || FIsInLoaded) && FIsLoadedStateAssigned)) return;
  // With CheckDefaults the action supplies only what is still at its default, so a box that is
  // already checked keeps its state.
  if (CheckDefaults && Checked()) return;
  SetCheckedQuietly(action->Checked());
}

void TcxCustomCheckBox::SetCheckedQuietly(bool Value) {
  LockClick(true);
  LockChangeEvents(true);
  // Releases both locks in reverse order on every way out, so an exception in SetChecked cannot
  // leave the box mute.
  ScopeExit unlock([&] {
    LockChangeEvents(false, false);
    LockClick(false);
  });
  SetChecked(Value);
}

// ---- TcxCheckBoxActionLink ----

bool TcxCheckBoxActionLink::IsCheckedLinked() {
  auto* action = dynamic_cast<TCustomAction*>(FAction);
  // An action knows only on and off, so a grayed box does not count as linked.
  return action && CheckBox()->State() != cbsGrayed && CheckBox()->Checked() == action->Checked();
}

void TcxCheckBoxActionLink::SetChecked(bool Value) {
  // The action tells its links after it took the new state: a linked box still shows the state before it,
  // the opposite of Value.
  auto* action = dynamic_cast<TCustomAction*>(FAction);
  TcxCustomCheckBox* box = CheckBox();
  // A grayed box does not follow the action, and an equal state needs no work. The change goes
  // through the quiet setter, so that following the action does not itself count as a click.
  if (!action || box->State() == cbsGrayed || box->Checked() == Value) return;
  box->SetCheckedQuietly(Value);
}

// Gives the order of events in one place for AssignEditValue and PropertiesChanged: the click
// comes before the change.
void TcxCustomCheckBox::FireClickAndChange() {
  Click();
  NotifyChange();
}

void TcxCustomCheckBox::InvalidateCheckRect() {
  if (!HandleAllocated()) return;
  RECT r = CheckViewInfo()->CheckBoxRect;
  ::InvalidateRect(Handle(), &r, FALSE);
}

// Compares states, not values: replacing one unknown value by another stores it but raises no
// click, as both are grayed. The view info is updated before the events so that handlers already
// meet the new look.
void TcxCustomCheckBox::AssignEditValue(const Variant& Value) {
  const TcxCheckBoxState before = State();
  inherited::AssignEditValue(Value);
  if (State() != before) {
    CheckViewInfo()->State = State();
    InvalidateCheckRect();
    FireClickAndChange();
  }
  // The handlers run above may have started to destroy the editor, hence the test before its state
  // is touched again.
  if (!IsEditDestroying()) UpdateStateAtCursor();
}

void TcxCustomCheckBox::Toggle() {
  // Indexed by AllowGrayed and then by the current state in the order unchecked, checked, grayed.
  // The first row alternates and leads grayed to checked; the second runs unchecked, grayed,
  // checked, unchecked.
  static constexpr TcxCheckBoxState next[2][3] = {{cbsChecked, cbsUnchecked, cbsChecked},
                                                  {cbsGrayed, cbsUnchecked, cbsChecked}};
  const TcxCheckBoxState target = next[ActiveProperties()->AllowGrayed() ? 1 : 0][State()];
  // Event handlers may free the editor during the toggle. The link tells so, and no member may be
  // touched after it has gone false.
  cx_edit_detail::TAliveLink alive(this);
  LockChangeEvents(true);
  const bool savedAction = KeyboardAction();
  SetKeyboardAction(true);
  {
    // Runs at the end of the inner block, before the posting below. Releasing the lock may itself
    // run handlers, so alive is tested once more afterwards.
    ScopeExit unlock([&] {
      if (!alive) return;
      SetKeyboardAction(savedAction);
      LockChangeEvents(false, true);
    });
    SetState(target);
  }
  if (!alive) return;
  // The order counts: the value is validated only if it can be posted and posted only if
  // validation accepts it.
  if (ActiveProperties()->ImmediatePost() && CanPostEditValue() && DoValidateEdit(true)) PostEditValue();
}

void TcxCustomCheckBox::DoEditKeyDown(uint16_t& Key, TShiftState Shift) {
  inherited::DoEditKeyDown(Key, Shift);
  if (Key != VK_SPACE) return;
  // Repeated key downs while space is held find the look already pressed and change nothing. The
  // toggle waits for the key to come up.
  TcxEditCheckState look = CheckViewInfo()->CheckBoxState;
  if (look == ecsNormal || look == ecsHot) {
    // The flag has to be set before the recalculation, which would otherwise derive the look from
    // the mouse alone and lose the press.
    FCheckPressed = true;
    CheckViewInfo()->CheckBoxState = ecsPressed;
    RecalculateAtCursor();
    Key = 0;
  }
}

void TcxCustomCheckBox::DoEditKeyPress(char32_t& Key) {
  inherited::DoEditKeyPress(Key);
  // Handles a space that reaches a cell's editor as a character without a key down having pressed
  // the check. After a normal key down the look is pressed, so the box is not toggled twice.
  if (Key == U' ' && IsInplace() && CheckViewInfo()->CheckBoxState == ecsNormal) {
    Key = 0;
    Toggle();
  }
}

void TcxCustomCheckBox::DoEditKeyUp(uint16_t& Key, TShiftState Shift) {
  inherited::DoEditKeyUp(Key, Shift);
  // Both tests are needed: the flag tells a press by key from one by mouse, and the look tells
  // that the press is still showing.
  if (Key != VK_SPACE || CheckViewInfo()->CheckBoxState != ecsPressed || !FCheckPressed) return;
  FCheckPressed = false;
  // Set to normal before toggling, so a later recalculation does not see a change from pressed to
  // hot, which ProcessButtonStateChange would take for a mouse click.
  CheckViewInfo()->CheckBoxState = ecsNormal;
  InvalidateCheckRect();
  Toggle();
  if (!IsEditDestroying()) RecalculateAtCursor();
}

void TcxCustomCheckBox::DoExit() {
  // Once the focus is gone, the key up goes to another control, so the press by key has to be
  // ended here.
  if (FCheckPressed) {
    FCheckPressed = false;
    RecalculateAtCursor();
  }
  inherited::DoExit();
}

void TcxCustomCheckBox::GetSizeRequest(TcxEditSizeProperties& ASizeProperties) {
  ASizeProperties.MaxLineCount = ActiveProperties()->MultiLine() ? 0 : 1;
  // Uses the caption rectangle of the last layout, so the view info has to be calculated before
  // the height for this width is asked for.
  ASizeProperties.Width = CheckViewInfo()->CaptionRect.right - CheckViewInfo()->CaptionRect.left;
}

bool TcxCustomCheckBox::CanClickWhileLoading() { return IsBoundToData(); }

void TcxCustomCheckBox::ProcessButtonStateChange(TcxCustomEditViewInfo* AOldViewInfo) {
  auto* old = dynamic_cast<TcxCustomCheckBoxViewInfo*>(AOldViewInfo);
  // This is the mouse click: the button comes up over the box, so the look goes from pressed to
  // hot. Leaving the box first makes it normal and nothing toggles. FCheckPressed keeps presses by
  // key out.
  if (old && old->CheckBoxState == ecsPressed && CheckViewInfo()->CheckBoxState == ecsHot && !FCheckPressed)
    Toggle();
}

void TcxCustomCheckBox::PropertiesChanged(TObject* Sender) {
  TcxCustomCheckBoxProperties* properties = Properties();
  if (properties->CaptionPending()) {
    // Cleared before the caption is set, so that a notification caused by SetCaption does not come
    // back to the same work.
    properties->ClearCaptionPending();
    SetCaption(properties->Caption());
  }
  TcxCustomCheckBoxViewInfo* vi = CheckViewInfo();
  // A new ValueChecked, for example, can turn the same edit value into another state. That counts
  // as a change of the box, with events, unless they are locked.
  if (vi && vi->State != State()) {
    vi->State = State();
    InvalidateCheckRect();
    if (ChangeEventsLockCount() == 0) FireClickAndChange();
  }
  inherited::PropertiesChanged(Sender);
}

void TcxCustomCheckBox::DisplayToEditValue(const Variant& ADisplayValue, Variant& AEditValue) {
  // Undoes ConvertToDisplayValue. Text, null and numbers other than 0 and 1 become the grayed
  // value.
  int32_t state = VarIsNumeric(ADisplayValue) ? ADisplayValue.AsInteger() : 2;
  AEditValue = ActiveProperties()->GetEditValueOfState(
      state == 0 ? cbsUnchecked : state == 1 ? cbsChecked : cbsGrayed);
}

void TcxCustomCheckBox::Loaded() {
  LockClick(true);
  LockChangeEvents(true);
  // Lets SetState apply a state at once although the form may still count as loading. The scope
  // exit resets it first and then lifts the locks, so loading raises no click.
  FIsInLoaded = true;
  {
    ScopeExit unlock([&] {
      FIsInLoaded = false;
      LockChangeEvents(false, false);
      LockClick(false);
    });
    inherited::Loaded();
    // Runs after the inherited part, when the properties with their values have been read. A box
    // bound to data and without a stored state is left to what the data supplies.
    if (FIsLoadedStateAssigned)
      SetState(FLoadedState);
    else if (!IsBoundToData())
      SetState(cbsUnchecked);
  }
}

void TcxCustomCheckBox::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_LBUTTONUP: {
      // The editor fires OnClick itself when the state changes; the platform must not add its own.
      TControlState state = ControlState();
      // The flag is dropped before the inherited handling of the button release, which is where
      // the platform would turn it into a click.
      state.Exclude(csClicked);
      SetControlState(state);
      break;
    }
    case CM_DIALOGCHAR:
      if (IsAccel(static_cast<char32_t>(Message.WParam), Caption()) && CanFocus()) {
        SetFocus();
        // The focus may have been refused or moved on by a handler, and then the box is not
        // toggled. The key counts as handled either way, so the result of 1 ends the search for
        // its owner.
        if (Focused()) Toggle();
        Message.Result = 1;
        return;
      }
      break;
    default:
      break;
  }
  inherited::WndProc(Message);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(EcxEditError)
RTL_DEFINE_CLASS(TcxCustomCheckBoxProperties)
RTL_DEFINE_CLASS(TcxCheckBoxProperties)
RTL_DEFINE_CLASS(TcxCheckBoxStyle)
RTL_DEFINE_CLASS(TcxCustomCheckBoxViewInfo)
RTL_DEFINE_CLASS(TcxCustomCheckBoxViewData)
RTL_DEFINE_CLASS(TcxCustomCheckBox)
RTL_DEFINE_CLASS(TcxCheckBoxActionLink)
RTL_DEFINE_CLASS(TcxCheckBox)

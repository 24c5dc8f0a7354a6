#pragma once
// The label editor: shows its value as a caption, optionally with a depth effect (an extruded, cool or
// fading copy of the text in one of eight directions), raised, lowered or outlined letters, rotation, and a
// texture that fills the letters. It renders into a bitmap it keeps between paints.

#include <cstdint>
#include <vector>

#include "rtl/Units.h"
#include "ui/editors/cxEdit.h"
#include "ui/editors/cxTextEdit.h"

enum TcxLabelEffect : uint8_t { cxleNormal, cxleFun, cxleExtrude, cxleCool };
RTL_ENUM(TcxLabelEffect, cxleNormal, cxleFun, cxleExtrude, cxleCool)
enum TcxLabelStyle : uint8_t { cxlsNormal, cxlsRaised, cxlsLowered, cxlsOutLine };
RTL_ENUM(TcxLabelStyle, cxlsNormal, cxlsRaised, cxlsLowered, cxlsOutLine)
enum TcxLabelOrientation : uint8_t {
  cxoLeft, cxoRight, cxoTop, cxoBottom, cxoLeftTop, cxoLeftBottom, cxoRightTop, cxoRightBottom
};
RTL_ENUM(TcxLabelOrientation, cxoLeft, cxoRight, cxoTop, cxoBottom, cxoLeftTop, cxoLeftBottom, cxoRightTop,
         cxoRightBottom)

// ---- the geometry of the effect, shared by measuring and painting --------------------------------------------

// The extent of the depth effect: (0, 0) for cxleNormal, else Depth along the orientation's axes.
void LabelDepthExtent(TcxLabelEffect AEffect, TcxLabelOrientation AOrientation, uint16_t ADepth, int32_t& DX,
                      int32_t& DY);
// The extra offset of raised and lowered letters: 1 below 12 points, 2 from 12 up, 0 for other styles.
int32_t LabelStyleOffset(TcxLabelStyle AStyle, int32_t AFontSize);
// The box that holds a w x h text turned by AAngle degrees.
SIZE LabelRotatedSize(SIZE ATextSize, int32_t AAngle);

// Where each effect layer and the front text go, starting from AStart.
struct TcxLabelLayers {
  std::vector<POINT> Layers;  // in drawing order
  POINT Front{};
};
TcxLabelLayers CalculateLabelLayers(TcxLabelEffect AEffect, TcxLabelOrientation AOrientation, uint16_t ADepth,
                                    int32_t AStyleOffset, POINT AStart);
// The colour of layer AIndex (1..ACount) of a fading effect, from ABackground towards AShadow.
TColor LabelFadingColor(TColor ABackground, TColor AShadow, int32_t AIndex, int32_t ACount);

// ---- properties ---------------------------------------------------------------------------------------------

class TcxCustomLabelProperties : public TcxCustomEditProperties {
  RTL_CLASS(TcxCustomLabelProperties, TcxCustomEditProperties)
public:
  explicit TcxCustomLabelProperties(TPersistent* AOwner);
  ~TcxCustomLabelProperties() override;
  void Assign(TPersistent* Source) override;

  bool CanCompareEditValues() const override { return true; }
  bool FiresOwnChangeEvent() const override { return true; }
  uint8_t GetDisplayFormatOptions() const override { return 0; }
  int32_t GetEditValueSource(bool) const override { return 1; }
  TClass GetContainerClass() const override;
  TcxContainerStyleClass GetStyleClass() const override;
  TClass GetViewInfoClass() const override;
  TcxCustomEditViewDataClass GetViewDataClass() const override;
  void ConvertToDisplayValue(const Variant& AEditValue, Variant& ADisplayValue, bool AEditFocused) override;
  WideString GetDisplayText(const Variant& AEditValue, bool AFullText = false, bool AIsInplace = true) override;
  // Auto height (2), filtering (4), sorting and grouping (128).
  uint32_t GetSupportedOperations() override { return 134; }

  virtual void GetDepthExtent(int32_t& DX, int32_t& DY) const;

  int32_t Angle() const { return FAngle; }
  void SetAngle(int32_t Value);
  uint16_t Depth() const { return FDepth; }
  void SetDepth(uint16_t Value);
  // Made on first read; nullptr frees it; a bitmap given is copied.
  TBitmap* Glyph();
  void SetGlyph(TBitmap* Value);
  TBitmap* GlyphIfAny() const { return FGlyph; }
  TcxLabelEffect LabelEffect() const { return FLabelEffect; }
  void SetLabelEffect(TcxLabelEffect Value);
  TcxLabelStyle LabelStyle() const { return FLabelStyle; }
  void SetLabelStyle(TcxLabelStyle Value);
  TcxLabelOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TcxLabelOrientation Value);
  int32_t PenWidth() const { return FPenWidth; }
  void SetPenWidth(int32_t Value);
  TColor ShadowedColor() const { return FShadowedColor; }
  void SetShadowedColor(TColor Value);
  bool ShowAccelChar() const { return FShowAccelChar; }
  void SetShowAccelChar(bool Value);
  bool ShowEndEllipsis() const { return FShowEndEllipsis; }
  void SetShowEndEllipsis(bool Value);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);

private:
  void GlyphChanged(TObject* Sender);
  template <typename T>
  void Store(T& AField, const T& AValue) {
    if (AField == AValue) return;
    AField = AValue;
    Changed();
  }

  int32_t FAngle = 0;
  uint16_t FDepth = 0;
  TBitmap* FGlyph = nullptr;
  TcxLabelEffect FLabelEffect = cxleNormal;
  TcxLabelStyle FLabelStyle = cxlsNormal;
  TcxLabelOrientation FOrientation = cxoRightBottom;
  int32_t FPenWidth = 1;
  TColor FShadowedColor = clGrayText;
  bool FShowAccelChar = true;
  bool FShowEndEllipsis = false;
  bool FTransparent = false;
  bool FWordWrap = false;
};

class TcxLabelProperties : public TcxCustomLabelProperties {
  RTL_CLASS(TcxLabelProperties, TcxCustomLabelProperties)
  RTL_PUBLISHED_DECL
public:
  using TcxCustomLabelProperties::TcxCustomLabelProperties;
};

// A label has no border and no hot look unless it is given one.
class TcxLabelEditStyle : public TcxEditStyle {
  RTL_CLASS(TcxLabelEditStyle, TcxEditStyle)
public:
  using TcxEditStyle::TcxEditStyle;
  TcxContainerBorderStyle GetDefaultBorderStyle() const override;
  bool GetDefaultHotTrack() const override { return false; }
};

// ---- view info and view data ----------------------------------------------------------------------------------

class TcxCustomLabelViewInfo : public TcxCustomTextEditViewInfo {
  RTL_CLASS(TcxCustomLabelViewInfo, TcxCustomTextEditViewInfo)
public:
  TcxCustomLabelViewInfo() = default;
  ~TcxCustomLabelViewInfo() override;
  void PaintBackground(TcxCanvas* ACanvas) override;
  void OffsetRects(int32_t DX, int32_t DY) override;
  void SetBackgroundColor(TColor Value) override;
  void DrawText(TcxCanvas*) override {}
  virtual void DrawLabel(TcxCanvas* ACanvas);

  TcxLabelEffect LabelEffect = cxleNormal;
  TcxLabelStyle LabelStyle = cxlsNormal;
  TcxLabelOrientation Orientation = cxoRightBottom;
  uint16_t Depth = 0;
  TColor ShadowedColor = clGrayText;
  bool ShowAccelChar = true;
  int32_t Angle = 0;
  int32_t PenWidth = 1;
  bool WordWrap = false;
  TAlignment AlignHorz = taLeftJustify;
  TcxEditVertAlignment AlignVert = taTopJustify;
  TBitmap* Glyph = nullptr;  // the properties', not owned
  int32_t DepthDeltaX = 0;
  int32_t DepthDeltaY = 0;
  RECT LabelTextRect{};
  uint32_t LabelTextFlags = 0;
  TWinControl* Control = nullptr;
  POINT ControlPosition{};
  // Where the control stood when the buffer was rendered.
  POINT RenderedPosition{2147483647, 2147483647};
  bool Dirty = true;
  TBitmap* Buffer = nullptr;  // owned, made on first render

private:
  void DrawContent(TcxCanvas* ACanvas, RECT R, bool ADirect);
  void DrawTextAt(TcxCanvas* ACanvas, const RECT& R, POINT P, int32_t AAngle, TColor AColor, bool AGlyphFill,
                  bool AFront = false);
};

class TcxCustomLabelViewData : public TcxCustomEditViewData {
  RTL_CLASS(TcxCustomLabelViewData, TcxCustomEditViewData)
public:
  using TcxCustomEditViewData::TcxCustomEditViewData;
  void CalculateEditRects(TcxCanvas* ACanvas, const RECT& ABounds, bool AIsMouseEvent,
                          TcxCustomEditViewInfo* AViewInfo, TShiftState AShift, TMouseButton AButton,
                          POINT AMousePos) override;
  void GetValueContentSize(TcxCanvas* ACanvas, const Variant& AEditValue, SIZE& ASize,
                           const TcxEditSizeProperties& ASizeRequest) override;
  void EditValueToDisplayText(const Variant& AEditValue, String& AText) override { AText = VarToStr(AEditValue); }
  virtual uint32_t GetLabelTextFlags();
  TcxCustomLabelProperties* LabelProperties() const { return static_cast<TcxCustomLabelProperties*>(Properties); }
};

// ---- the control ------------------------------------------------------------------------------------------

class TcxCustomLabel : public TcxCustomEdit {
  RTL_CLASS(TcxCustomLabel, TcxCustomEdit)
public:
  explicit TcxCustomLabel(TComponent* AOwner) : TcxCustomEdit(AOwner) {}
  void BeforeDestruction() override;
  void WndProc(TMessage& Message) override;

  TClass GetPropertiesClass() const override { return TcxCustomLabelProperties::StaticClass(); }
  TcxCustomLabelProperties* ActiveProperties() {
    return static_cast<TcxCustomLabelProperties*>(GetActiveProperties());
  }
  TcxCustomLabelProperties* Properties() const {
    return static_cast<TcxCustomLabelProperties*>(TcxCustomEdit::Properties());
  }
  bool DefaultParentColor() const override { return true; }
  bool UsesParentBackground() override;
  bool CanAutoWidth() override { return true; }
  bool CanFocusOnClick() override { return IsInplace(); }
  bool CanFocus() override { return IsInplace() && inherited::CanFocus(); }

  TWinControl* FocusControl() const { return FFocusControl; }
  void SetFocusControl(TWinControl* Value);

protected:
  void InitializeEdit() override;
  void GetSizeRequest(TcxEditSizeProperties& ASizeProperties) override;
  void AssignEditValue(const Variant& Value) override;
  void SetInnerEditDisplayValue(const Variant& Value) override;
  void TextChanged() override;
  void StyleChanged(TObject* Sender) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  TcxCustomLabelViewInfo* LabelViewInfo() const { return dynamic_cast<TcxCustomLabelViewInfo*>(EditViewInfo()); }
  TWinControl* FFocusControl = nullptr;
  bool FFromCaption = false;
  bool FSettingCaption = false;
};

class TcxLabel : public TcxCustomLabel {
  RTL_CLASS(TcxLabel, TcxCustomLabel)
  RTL_PUBLISHED_DECL
public:
  using TcxCustomLabel::TcxCustomLabel;
  TClass GetPropertiesClass() const override { return TcxLabelProperties::StaticClass(); }
  TcxLabelProperties* Properties() const { return static_cast<TcxLabelProperties*>(TcxCustomEdit::Properties()); }
  void SetProperties(TcxLabelProperties* Value) { TcxCustomEdit::SetProperties(Value); }
};

// Registers the label kind.
extern const TUnit cxLabelUnit;

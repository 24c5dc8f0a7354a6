#pragma once
// The group box: a container that frames its child controls under a caption. The caption stands on one of
// the four sides (turned on the left and right sides) or in the middle. It is an editor without a value so
// that it shares the editors' styles and look-and-feel.

#include <cstdint>

#include "rtl/Units.h"
#include "ui/editors/cxEdit.h"
#include "ui/editors/cxTextEdit.h"

enum TcxCaptionAlignment : uint8_t {
  alTopLeft, alTopCenter, alTopRight, alBottomLeft, alBottomCenter, alBottomRight, alLeftTop, alLeftCenter,
  alLeftBottom, alRightTop, alRightCenter, alRightBottom, alCenterCenter
};
RTL_ENUM(TcxCaptionAlignment, alTopLeft, alTopCenter, alTopRight, alBottomLeft, alBottomCenter, alBottomRight,
         alLeftTop, alLeftCenter, alLeftBottom, alRightTop, alRightCenter, alRightBottom, alCenterCenter)

inline bool IsTopCaption(TcxCaptionAlignment A) { return A <= alTopRight; }
inline bool IsBottomCaption(TcxCaptionAlignment A) { return A >= alBottomLeft && A <= alBottomRight; }
inline bool IsLeftCaption(TcxCaptionAlignment A) { return A >= alLeftTop && A <= alLeftBottom; }
inline bool IsRightCaption(TcxCaptionAlignment A) { return A >= alRightTop && A <= alRightBottom; }
inline bool IsRotatedCaption(TcxCaptionAlignment A) { return IsLeftCaption(A) || IsRightCaption(A); }

// Where a caption of ATextSize (measured upright: width along the text) goes in a box of ABoxSize; AShadow
// when the style draws a shadow. An empty text gives an empty rectangle.
RECT CalculateGroupBoxCaptionRect(TcxCaptionAlignment AAlignment, SIZE ABoxSize, SIZE ATextSize, bool AShadow);

// The columns a button group lays its AItemCount buttons out in: never more than the items, no empty
// trailing column, and 0 only when there are no items.
int32_t ButtonGroupColumnCount(int32_t AColumns, int32_t AItemCount);
// The rows for AColumns columns; 0 columns (no items) gives 0 rows instead of dividing by zero.
int32_t ButtonGroupRowCount(int32_t AColumns, int32_t AItemCount);

class TcxCustomGroupBoxProperties : public TcxCustomEditProperties {
  RTL_CLASS(TcxCustomGroupBoxProperties, TcxCustomEditProperties)
public:
  using TcxCustomEditProperties::TcxCustomEditProperties;
  TClass GetContainerClass() const override;
  TClass GetViewInfoClass() const override;
  TcxCustomEditViewDataClass GetViewDataClass() const override;
};

class TcxGroupBoxViewInfo : public TcxCustomTextEditViewInfo {
  RTL_CLASS(TcxGroupBoxViewInfo, TcxCustomTextEditViewInfo)
public:
  TcxGroupBoxViewInfo() = default;
  void PaintBackground(TcxCanvas* ACanvas) override;
  void OffsetRects(int32_t DX, int32_t DY) override;
  void DrawText(TcxCanvas*) override {}

  RECT CaptionRect{};
  String VisibleCaption;
  TcxCaptionAlignment Alignment = alTopLeft;
  int32_t CaptionHeight = 0;  // the caption font's "Qq" height
  TColor ParentColor = clBtnFace;

private:
  void DrawFrame(TcxCanvas* ACanvas);
  void DrawCaption(TcxCanvas* ACanvas);
};

class TcxGroupBoxViewData : public TcxCustomEditViewData {
  RTL_CLASS(TcxGroupBoxViewData, TcxCustomEditViewData)
public:
  using TcxCustomEditViewData::TcxCustomEditViewData;
  void CalculateEditRects(TcxCanvas* ACanvas, const RECT& ABounds, bool AIsMouseEvent,
                          TcxCustomEditViewInfo* AViewInfo, TShiftState AShift, TMouseButton AButton,
                          POINT AMousePos) override;
  void GetClientExtent(RECT& AExtent) override;
  bool HasShadow() override;
  TColor GetBorderColor() override;
};

class TcxCustomGroupBox : public TcxCustomEdit {
  RTL_CLASS(TcxCustomGroupBox, TcxCustomEdit)
public:
  explicit TcxCustomGroupBox(TComponent* AOwner) : TcxCustomEdit(AOwner) {}
  void WndProc(TMessage& Message) override;

  TClass GetPropertiesClass() const override { return TcxCustomGroupBoxProperties::StaticClass(); }
  bool CanFocusOnClick() override { return false; }
  bool DefaultParentColor() const override { return true; }
  bool AreChildrenInTabOrder() override { return true; }
  void AdjustClientRect(RECT& R) override;
  // The box paints all of its rectangle: the frame stands inside it, the caption on its edge.
  void GetBorderBounds(RECT& R) override { R = EditViewInfo()->Bounds; }
  void ClipToVisibleShape() override {}
  TcxContainerStyle* GetActiveStyle() override;

  TcxCaptionAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TcxCaptionAlignment Value);
  TColor CaptionBkColor() const { return FCaptionBkColor; }
  void SetCaptionBkColor(TColor Value) { FCaptionBkColor = Value; }
  // The caption as painted: without accelerator marks when turned.
  String VisibleCaption() const;
  // The height of "Qq" in the caption font.
  int32_t CaptionFontHeight();

protected:
  void InitializeEdit() override;
  void TextChanged() override;

private:
  TcxCaptionAlignment FAlignment = alTopLeft;
  TColor FCaptionBkColor = clBtnFace;
  bool FHandlingAccel = false;
};

class TcxGroupBox : public TcxCustomGroupBox {
  RTL_CLASS(TcxGroupBox, TcxCustomGroupBox)
  RTL_PUBLISHED_DECL
public:
  using TcxCustomGroupBox::TcxCustomGroupBox;
};

// Registers the group box class for form streaming (it is no editor kind of the registry).
extern const TUnit cxGroupBoxUnit;

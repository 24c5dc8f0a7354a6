#pragma once
// The group box: a container that frames its child controls under a caption. The caption stands on one of
// the four sides (turned on the left and right sides) or in the middle. It is an editor without a value so
// that it shares the editors' styles and look-and-feel.

#include <cstdint>
#include <vector>

#include "rtl/Collections.h"
#include "rtl/Units.h"
#include "ui/editors-more/cxCheckBox.h"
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

// One button of a button group as the view info lays it out and paints it (in a grid cell; stand-alone
// the buttons are controls placed on these rectangles): its column and row, its caption, and in Data the
// state, the button style and, painted natively, the theme part and state.
class TcxGroupBoxButtonViewInfo : public TcxEditButtonViewInfo {
  RTL_CLASS(TcxGroupBoxButtonViewInfo, TcxEditButtonViewInfo)
public:
  TcxGroupBoxButtonViewInfo() = default;
  void Assign(TPersistent* Source) override;

  int32_t Column = 0;
  int32_t Row = 0;
  // Kept apart from Data.Caption: the editor's accelerator handling reads that one as an edit button's.
  String Caption;
};

class TcxGroupBoxViewInfo : public TcxCustomTextEditViewInfo {
  RTL_CLASS(TcxGroupBoxViewInfo, TcxCustomTextEditViewInfo)
public:
  TcxGroupBoxViewInfo() = default;
  TClass GetButtonViewInfoClass() const override { return TcxGroupBoxButtonViewInfo::StaticClass(); }
  void PaintBackground(TcxCanvas* ACanvas) override;
  void Assign(TObject* Source) override;
  void OffsetRects(int32_t DX, int32_t DY) override;
  void DrawText(TcxCanvas*) override {}
  // The frame without the caption: themed or drawn by the border style.
  void DrawFrame(TcxCanvas* ACanvas);

  RECT CaptionRect{};
  String VisibleCaption;
  TcxCaptionAlignment Alignment = alTopLeft;
  int32_t CaptionHeight = 0;  // the caption font's "Qq" height
  TColor ParentColor = clBtnFace;
  // Painted natively, the box shows its parent's themed background where the theme's group-box part lets
  // it through (ParentBackground on).
  bool PaintParentBackground = false;
  // The control's Ctl3D: a 3D frame is an etched line with it, a plain dark line without it.
  bool Ctl3D = true;

private:
  void DrawNativeFrame(TcxCanvas* ACanvas);
  void DrawCaption(TcxCanvas* ACanvas);
};

// The theme part and states a group box is painted natively with.
inline constexpr int cxGroupBoxThemePart = 4;
// 1 enabled, 2 disabled.
inline int GroupBoxThemeState(bool AEnabled) { return AEnabled ? 1 : 2; }

class TcxGroupBoxViewData : public TcxCustomEditViewData {
  RTL_CLASS(TcxGroupBoxViewData, TcxCustomEditViewData)
public:
  using TcxCustomEditViewData::TcxCustomEditViewData;
  // A group box is native under a native look-and-feel or the Office11 kind, when the button theme is on.
  static bool IsNativeStyleFor(TcxLookAndFeel* ALookAndFeel);
  void InitializeFromProperties() override;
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

  // The box's own look-and-feel decides (the group box's native rule, not an edit's).
  bool IsNativeStyle() override;
  // ParentBackground, stand-alone and painted natively.
  bool UsesParentBackground() override;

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
  // The box's background on erasing (natively the parent's where the theme lets it through) and its whole
  // picture into a printing device context; a button group changes the former.
  virtual void EraseBackground(TMessage& Message);
  void PrintClient(TMessage& Message);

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

// ---- the button group ---------------------------------------------------------------------------------------
// A group box whose items each show as a child button control, laid out column by column. The kinds (the
// radio group) choose the button control and its metrics.

class TcxButtonGroupItems;

class TcxButtonGroupItem : public TCollectionItem {
  RTL_CLASS(TcxButtonGroupItem, TCollectionItem)
  RTL_PUBLISHED_DECL
public:
  explicit TcxButtonGroupItem(TCollection* ACollection) : TCollectionItem(ACollection) {}
  void Assign(TPersistent* Source) override;

  const String& Caption() const { return FCaption; }
  void SetCaption(const String& Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  int32_t Tag() const { return FTag; }
  void SetTag(int32_t Value) { FTag = Value; }

protected:
  // Tells the collection that this item changed (caption, enabled state, a kind's value).
  void DoChanged();

private:
  String FCaption;
  bool FEnabled = true;
  int32_t FTag = 0;
};

// What the last item notification was: a button group keeps its buttons in step item by item.
enum TcxButtonGroupItemNotification : uint8_t { bgnAdded, bgnDeleted, bgnChanged, bgnNone };

class TcxButtonGroupItems : public TOwnedCollection, public IcxCheckCaptionList {
  RTL_CLASS(TcxButtonGroupItems, TOwnedCollection)
  RTL_INTERFACES(IcxCheckCaptionList)
public:
  TcxButtonGroupItems(TPersistent* AOwner, TCollectionItemClass AItemClass) : TOwnedCollection(AOwner, AItemClass) {}
  TcxButtonGroupItem* Items(int32_t AIndex) const {
    return static_cast<TcxButtonGroupItem*>(TCollection::Items(AIndex));
  }
  TcxButtonGroupItem* Add() { return static_cast<TcxButtonGroupItem*>(TCollection::Add()); }

  // ---- IcxCheckCaptionList (the collection lives as long as its properties) ----
  String GetCaption(int32_t AIndex) override { return Items(AIndex)->Caption(); }
  int32_t GetCount() override { return Count(); }
  int32_t QueryInterface(const TGUID& iid, void** obj) override;
  int32_t _AddRef() override { return -1; }
  int32_t _Release() override { return -1; }

  // The notification being reported (bgnNone outside one) and the index of its item.
  TcxButtonGroupItemNotification Notification() const { return FNotification; }
  int32_t NotificationIndex() const { return FNotificationIndex; }

protected:
  void Notify(TCollectionItem* AItem, TCollectionNotification AAction) override;
  void Update(TCollectionItem* AItem) override;

private:
  friend class TcxButtonGroupItem;
  void ItemChanged(TCollectionItem* AItem);
  TcxButtonGroupItemNotification FNotification = bgnNone;
  int32_t FNotificationIndex = -1;
};

class TcxCustomButtonGroupProperties : public TcxCustomGroupBoxProperties {
  RTL_CLASS(TcxCustomButtonGroupProperties, TcxCustomGroupBoxProperties)
public:
  explicit TcxCustomButtonGroupProperties(TPersistent* AOwner);
  ~TcxCustomButtonGroupProperties() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  void Assign(TPersistent* Source) override;
  TClass GetContainerClass() const override;
  TClass GetViewInfoClass() const override;
  TcxCustomEditViewDataClass GetViewDataClass() const override;

  // The item collection of the kind.
  virtual TcxButtonGroupItems* CreateItems();
  // The columns the buttons take: ButtonGroupColumnCount (0 without items).
  virtual int32_t GetColumnCount();
  // Never divides by zero columns.
  int32_t GetRowCount();

  int32_t Columns() const { return FColumns; }
  void SetColumns(int32_t Value);
  TcxButtonGroupItems* Items() const { return FItems; }
  void SetItems(TcxButtonGroupItems* Value) { FItems->Assign(Value); }
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);

private:
  int32_t FColumns = 1;
  TcxButtonGroupItems* FItems = nullptr;
  bool FWordWrap = false;
};

// The sizes a kind's buttons are laid out with.
struct TcxButtonGroupMetrics {
  SIZE GlyphSize{};
  int32_t Left = 0;          // where the buttons start inside the content
  int32_t WidthShrink = 0;   // what the available width loses
  int32_t ColumnGap = 0;     // between two columns
  int32_t CaptionGap = 0;    // between glyph and caption, for measuring
  int32_t MeasureMargin = 0; // left margin, for measuring
  int32_t CaptionLoss = 0;   // what a column's caption loses besides the glyph, for a given width
  int32_t GivenWidthLoss = 0; // what a given width loses, for measuring
};

class TcxButtonGroupViewInfo : public TcxGroupBoxViewInfo {
  RTL_CLASS(TcxButtonGroupViewInfo, TcxGroupBoxViewInfo)
public:
  TcxButtonGroupViewInfo() = default;
  void Assign(TObject* Source) override;
  void OffsetRects(int32_t DX, int32_t DY) override;

  // The buttons are the view info's button infos, one per item.
  TcxGroupBoxButtonViewInfo* GroupButton(int32_t AIndex) const {
    return static_cast<TcxGroupBoxButtonViewInfo*>(Button(AIndex));
  }
  RECT ButtonsRect{};  // the content the buttons share
  int32_t HotGroupButton = -1;
  int32_t PressedGroupButton = -1;
};

class TcxButtonGroupViewData : public TcxGroupBoxViewData {
  RTL_CLASS(TcxButtonGroupViewData, TcxGroupBoxViewData)
public:
  using TcxGroupBoxViewData::TcxGroupBoxViewData;
  void CalculateEditRects(TcxCanvas* ACanvas, const RECT& ABounds, bool AIsMouseEvent,
                          TcxCustomEditViewInfo* AViewInfo, TShiftState AShift, TMouseButton AButton,
                          POINT AMousePos) override;
  // The buttons' size: without a given width the widest caption decides each column; with one the
  // captions are (word-)wrapped to the column width and the tallest decides the row height. The frame
  // part is the box's border and caption strip.
  void MeasureFramePart(TcxCanvas* ACanvas, const TcxEditSizeProperties& ASizeRequest, SIZE& AFrameSize,
                        TcxCustomEditViewInfo* AViewInfo, SIZE& AMinContentSize) override;
  virtual void GetButtonMetrics(TcxButtonGroupMetrics& AMetrics);
  // Left-aligned, vertically centred, single line with accelerators; word-wrapped with WordWrap when the
  // height follows the content (auto height).
  uint32_t GetCaptionTextFlags();
  // Painted natively: the theme part and state of each button (the base has none).
  virtual void CalculateButtonNativeState(TcxGroupBoxButtonViewInfo* AButton) { (void)AButton; }
  // The button style the buttons are painted in.
  TcxEditButtonStyle GetGroupButtonStyle();
  TcxCustomButtonGroupProperties* GroupProperties() const {
    return static_cast<TcxCustomButtonGroupProperties*>(Properties);
  }

protected:
  // The rectangle the buttons share: the box less its frame and caption strip.
  RECT ButtonsContent(const RECT& ABounds);
};

class TcxCustomButtonGroup : public TcxCustomGroupBox {
  RTL_CLASS(TcxCustomButtonGroup, TcxCustomGroupBox)
public:
  explicit TcxCustomButtonGroup(TComponent* AOwner) : TcxCustomGroupBox(AOwner) {}
  void BeforeDestruction() override;
  TClass GetPropertiesClass() const override { return TcxCustomButtonGroupProperties::StaticClass(); }
  bool RefreshContainer(POINT P, uint8_t AButton, TShiftState AShift, bool AIsMouseEvent) override;
  bool AreChildrenInTabOrder() override { return FHandlingAccelerator; }
  // The group counts as focused when it or one of its buttons has the focus (a host such as a grid asks
  // whether its in-place editor still has the keyboard).
  bool Focused() override;
  bool IsContainerFocused() override;
  TcxCustomButtonGroupProperties* ActiveProperties() {
    return static_cast<TcxCustomButtonGroupProperties*>(GetActiveProperties());
  }

  int32_t ButtonCount() const { return static_cast<int32_t>(FButtons.size()); }
  TWinControl* Buttons(int32_t AIndex) const { return FButtons[static_cast<size_t>(AIndex)]; }
  // The index of a button control, -1 for another control.
  int32_t IndexOfButton(TControl* AButton) const;

protected:
  void InitializeEdit() override;
  void PropertiesChanged(TObject* Sender) override;
  void DoEditKeyDown(uint16_t& Key, TShiftState Shift) override;
  void CreateHandle() override;
  void Loaded() override;

  // Moves the buttons onto their laid-out rectangles.
  virtual void SetButtonsBounds();
  // The kind's button control, owned by the group.
  virtual TWinControl* CreateButton() = 0;
  virtual void InitButton(TWinControl* AButton);
  // Creates or frees buttons until there is one per item: exactly one at the notified index while an
  // item is being added or deleted, else at the end.
  void SyncButtonCount();
  virtual void UpdateButtonsStyle();
  virtual void UpdateButtons();
  // Whether erasing the background also paints the themed frame, so that buttons showing their parent's
  // background stand on the frame's picture.
  virtual bool PaintsThemedFrameOnErase() { return false; }
  void EraseBackground(TMessage& Message) override;
  // Moves the focus to the button at AIndex when it can take it.
  void FocusButton(int32_t AIndex);

public:
  // In a grid cell the click that activates the editor goes on to the button under it, at its centre.
  void ActivateByMouse(TShiftState Shift, int32_t X, int32_t Y, TcxCustomEditData*& AEditData) override;

protected:
  TcxButtonGroupViewInfo* GroupViewInfo() const { return static_cast<TcxButtonGroupViewInfo*>(EditViewInfo()); }
  bool FHandlingAccelerator = false;

private:
  std::vector<TWinControl*> FButtons;
};

// Registers the group box class for form streaming (it is no editor kind of the registry).
extern const TUnit cxGroupBoxUnit;

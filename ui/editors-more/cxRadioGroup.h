#pragma once
// The radio group: a button group whose buttons are radio buttons. Its edit value is the Value of the
// chosen item (an item without a Value stands for its Caption), and choosing a button chooses the item.
// Stand-alone every item is a child radio button control; in a grid cell the same layout is painted from
// the view info alone. The radio button drawn by the look-and-feel painters is a control of its own too.

#include <cstdint>

#include "forms/StdCtrls.h"
#include "rtl/Units.h"
#include "ui/base/cxControls.h"
#include "ui/base/cxLookAndFeels.h"
#include "ui/editors-more/cxGroupBox.h"

class TControlCanvas;
class TcxCustomRadioGroup;

// ---- the radio button --------------------------------------------------------------------------------------

// A platform radio button painted by its look-and-feel: the round glyph on one side of the caption,
// with hot and pressed looks while the mouse is over it.
class TcxRadioButton : public TRadioButton, public IcxMouseTrackingCaller {
  RTL_CLASS(TcxRadioButton, TRadioButton)
  RTL_INTERFACES(IcxMouseTrackingCaller)
  RTL_PUBLISHED_DECL
public:
  explicit TcxRadioButton(TComponent* AOwner);
  ~TcxRadioButton() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  void WndProc(TMessage& Message) override;

  // ---- IcxMouseTrackingCaller (a component lives as long as its owner says) ----
  void MouseLeave() override { Perform(CM_MOUSELEAVE, 0, 0); }
  int32_t QueryInterface(const TGUID& iid, void** obj) override;
  int32_t _AddRef() override { return -1; }
  int32_t _Release() override { return -1; }

  TcxLookAndFeel* LookAndFeel() const { return FLookAndFeel; }
  void SetLookAndFeel(TcxLookAndFeel* Value) { FLookAndFeel->Assign(Value); }
  bool ParentBackground() const { return FParentBackground; }
  void SetParentBackground(bool Value);
  // taRightJustify puts the caption right of the glyph (the glyph at the left edge).
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  TcxButtonState ButtonState() const { return FButtonState; }
  RECT GlyphRect() const { return FGlyphRect; }
  // A platform popup menu or a menu of the suite (IcxPopupMenuSupport); anything else is refused as nil.
  // Shown by the context-menu request, its shortcuts work while the button has the focus.
  TComponent* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TComponent* Value);
  // The look-and-feel asks for the native look and the button theme is on.
  bool IsNativeStyle() const;

  // The size of the round glyph the painters draw (measured once from the platform's radio mask).
  static SIZE RadioGlyphSize();
  // The size of the theme's radio part (its true size); the painters' glyph without a theme.
  static SIZE NativeRadioGlyphSize();
  // The theme state of a radio part: the button state, chosen or not.
  static int RadioNativeState(TcxButtonState AState, bool AChecked);

protected:
  void CreateParams(TCreateParams& Params) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void DoEnter() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // Paints the whole button on ACanvas.
  virtual void PaintButton(TcxCanvas* ACanvas, bool AFocused);
  // A group's button follows the group's enabled look instead of greying its caption on its own.
  virtual bool IsGroupButton() const { return false; }
  virtual bool IsInplaceButton() const { return false; }
  void UpdateButtonState();

private:
  void LookAndFeelChanged(TcxLookAndFeel* Sender, TcxLookAndFeelValues AChangedValues);
  void SetButtonState(TcxButtonState Value);
  void CNDrawItem(TMessage& Message);
  // The context-menu request: the own popup menu at the point (the control's origin from the keyboard).
  bool ShowOwnPopupMenu(TMessage& Message);

  TcxLookAndFeel* FLookAndFeel = nullptr;
  TComponent* FPopupMenu = nullptr;
  TControlCanvas* FControlCanvas = nullptr;
  TcxCanvas* FCanvas = nullptr;
  TcxButtonState FButtonState = cxbsNormal;
  RECT FGlyphRect{};
  bool FParentBackground = true;
  TAlignment FAlignment = taRightJustify;
  bool FWordWrap = false;
  bool FMouseInControl = false;
  bool FTracking = false;
};

// One button of a radio group: its item's index, column and row.
class TcxCustomRadioGroupButton : public TcxRadioButton {
  RTL_CLASS(TcxCustomRadioGroupButton, TcxRadioButton)
public:
  explicit TcxCustomRadioGroupButton(TComponent* AOwner) : TcxRadioButton(AOwner) {}
  void WndProc(TMessage& Message) override;
  void Click() override;

  TcxCustomRadioGroup* Group() const;
  int32_t Column = 0;
  int32_t Row = 0;
  // Set while the group checks the button itself, so that the button does not choose again.
  bool InternalSetting = false;

protected:
  bool IsGroupButton() const override { return true; }
  bool IsInplaceButton() const override;
  void DoEnter() override;
};

// ---- items and properties -----------------------------------------------------------------------------------

class TcxRadioGroupItem : public TcxButtonGroupItem {
  RTL_CLASS(TcxRadioGroupItem, TcxButtonGroupItem)
  RTL_PUBLISHED_DECL
public:
  explicit TcxRadioGroupItem(TCollection* ACollection) : TcxButtonGroupItem(ACollection) {}
  void Assign(TPersistent* Source) override;
  Variant Value() const { return FValue; }
  void SetValue(const Variant& Value);
  bool IsValueStored() const { return !VarIsNull(FValue); }

private:
  Variant FValue = Null();
};

class TcxRadioGroupItems : public TcxButtonGroupItems {
  RTL_CLASS(TcxRadioGroupItems, TcxButtonGroupItems)
public:
  using TcxButtonGroupItems::TcxButtonGroupItems;
  TcxRadioGroupItem* Items(int32_t AIndex) const {
    return static_cast<TcxRadioGroupItem*>(TCollection::Items(AIndex));
  }
  TcxRadioGroupItem* Add() { return static_cast<TcxRadioGroupItem*>(TCollection::Add()); }
};

class TcxCustomRadioGroupProperties : public TcxCustomButtonGroupProperties {
  RTL_CLASS(TcxCustomRadioGroupProperties, TcxCustomButtonGroupProperties)
public:
  explicit TcxCustomRadioGroupProperties(TPersistent* AOwner);
  void Assign(TPersistent* Source) override;

  bool CanCompareEditValues() const override { return true; }
  TcxCustomEditViewDataClass GetViewDataClass() const override;
  bool FiresOwnChangeEvent() const override { return true; }
  TClass GetContainerClass() const override;
  TClass GetViewInfoClass() const override;
  bool AreEditValuesEqual(const Variant& AEditValue1, const Variant& AEditValue2) override;
  WideString GetDisplayText(const Variant& AEditValue, bool AFullText = false, bool AIsInplace = true) override;
  // Single clicks with hot-tracking, auto height, filtering, bit 3, sorting and grouping, sorting by
  // display text; with items the buttons bit as well.
  uint32_t GetSupportedOperations() override { return Items()->Count() > 0 ? 415 : 399; }
  bool CanResetEditValue() const override { return true; }
  void ConvertToDisplayValue(const Variant& AEditValue, Variant& ADisplayValue, bool AEditFocused) override;
  TcxButtonGroupItems* CreateItems() override;
  // Trailing empty columns stay: Columns 3 with 4 items keeps three columns.
  int32_t GetColumnCount() override;

  // The first item that matches AEditValue: an item without a Value by its Caption (case-sensitive),
  // else by the suite's variant equality; -1 when none does.
  int32_t GetItemIndexByValue(const Variant& AEditValue);
  // The edit value of an index: DefaultValue for -1, else the item's Value or, without one, its Caption.
  Variant GetEditValueOfIndex(int32_t AIndex);

  TcxRadioGroupItems* Items() const { return static_cast<TcxRadioGroupItems*>(TcxCustomButtonGroupProperties::Items()); }
  void SetItems(TcxRadioGroupItems* Value) { TcxCustomButtonGroupProperties::SetItems(Value); }
  WideString DefaultCaption() const { return FDefaultCaption; }
  void SetDefaultCaption(const WideString& Value);
  bool IsDefaultCaptionStored() const;
  Variant DefaultValue() const { return FDefaultValue; }
  void SetDefaultValue(const Variant& Value);
  bool IsDefaultValueStored() const { return !VarIsNull(FDefaultValue); }

private:
  WideString FDefaultCaption;
  Variant FDefaultValue = Null();
};

class TcxRadioGroupProperties : public TcxCustomRadioGroupProperties {
  RTL_CLASS(TcxRadioGroupProperties, TcxCustomRadioGroupProperties)
  RTL_PUBLISHED_DECL
public:
  using TcxCustomRadioGroupProperties::TcxCustomRadioGroupProperties;
};

// ---- view data and view info --------------------------------------------------------------------------------

class TcxCustomRadioGroupViewInfo : public TcxButtonGroupViewInfo {
  RTL_CLASS(TcxCustomRadioGroupViewInfo, TcxButtonGroupViewInfo)
public:
  TcxCustomRadioGroupViewInfo() = default;
  void Assign(TObject* Source) override;
  // In a grid cell the buttons are painted here; stand-alone they are controls of their own.
  void PaintBackground(TcxCanvas* ACanvas) override;
  bool IsHotTrackPoint(POINT) const override { return true; }
  bool HasTextButtons() const override { return true; }
  // One button in a grid cell: the glyph (themed or by the look-and-feel painter) left of the caption.
  void DrawButton(TcxCanvas* ACanvas, int32_t AIndex) override;

  int32_t ItemIndex = -1;
  SIZE GlyphSize{};
  TcxLookAndFeelKind ButtonKind = lfStandard;
  uint32_t CaptionFlags = 0;
};

class TcxCustomRadioGroupViewData : public TcxButtonGroupViewData {
  RTL_CLASS(TcxCustomRadioGroupViewData, TcxButtonGroupViewData)
public:
  using TcxButtonGroupViewData::TcxButtonGroupViewData;
  void CalculateEditRects(TcxCanvas* ACanvas, const RECT& ABounds, bool AIsMouseEvent,
                          TcxCustomEditViewInfo* AViewInfo, TShiftState AShift, TMouseButton AButton,
                          POINT AMousePos) override;
  void GetButtonMetrics(TcxButtonGroupMetrics& AMetrics) override;
  // Natively painted buttons take the theme's radio part; the state follows the table of button states
  // (chosen or not), and whether the part lets the background through is recorded.
  void CalculateButtonNativeState(TcxGroupBoxButtonViewInfo* AButton) override;
  // The chosen item of a value goes to the view info (painting without a control).
  void SetDrawTextFromValue(const Variant& AEditValue, TcxCustomEditViewInfo* AViewInfo);
  TcxCustomRadioGroupProperties* RadioProperties() const {
    return static_cast<TcxCustomRadioGroupProperties*>(Properties);
  }
};

// ---- the control --------------------------------------------------------------------------------------------

// The look-and-feel kind a group's buttons take from the button style they are laid out with.
TcxLookAndFeelKind RadioButtonKindOfStyle(TcxEditButtonStyle AStyle);

class TcxCustomRadioGroup : public TcxCustomButtonGroup {
  RTL_CLASS(TcxCustomRadioGroup, TcxCustomButtonGroup)
public:
  explicit TcxCustomRadioGroup(TComponent* AOwner) : TcxCustomButtonGroup(AOwner) {}
  void WndProc(TMessage& Message) override;

  TClass GetPropertiesClass() const override { return TcxCustomRadioGroupProperties::StaticClass(); }
  TcxCustomRadioGroupProperties* ActiveProperties() {
    return static_cast<TcxCustomRadioGroupProperties*>(GetActiveProperties());
  }
  TcxCustomRadioGroupProperties* Properties() const {
    return static_cast<TcxCustomRadioGroupProperties*>(TcxCustomEdit::Properties());
  }
  // Only the group itself, not one of its buttons.
  bool IsContainerFocused() override { return TcxCustomGroupBox::Focused(); }
  bool SuppressTabNavigation() override { return IsInplace(); }
  void AdjustLayout() override {}
  void ClearEditValue() override { SetItemIndex(-1); }
  void Activate(TcxCustomEditData*& AEditData) override;
  // The buttons take the group's drag kind.
  void SetDragKind(TDragKind Value) override;
  // The buttons take the group's ParentBackground.
  void ParentBackgroundChanged() override;

  int32_t ItemIndex() const { return FItemIndex; }
  // Clamped to -1 .. button count - 1; a new index applies its edit value.
  void SetItemIndex(int32_t Value);

  // A group button's click or focus chooses its item when the group allows it.
  void ButtonChosen(TcxCustomRadioGroupButton* AButton, bool AFocused);
  // A key of a button goes through the group first: its key handlers (OnKeyDown, which a grid listens to)
  // and the arrows that move between the buttons.
  void ButtonKeyDown(uint16_t& Key, TShiftState Shift) { KeyDown(Key, Shift); }
  // Without TabStop the group leaves the list; with a chosen item its buttons join it; in a grid cell the
  // cell's host leaves it, so that Tab stays among the buttons.
  void GetTabOrderList(std::vector<TWinControl*>& List) override;
  bool IsInternalUpdating() const { return FInternalUpdating; }
  bool IsEditDestroyingNow() const { return IsEditDestroying(); }
  // Whether the group lets its value change (read-only and data rules).
  bool CanModifyGroup();
  // Checks the button of ItemIndex and unchecks the others.
  void SyncButtonChecks();
  TcxCustomRadioGroupButton* RadioButton(int32_t AIndex) const;

protected:
  void InitializeEdit() override;
  void Loaded() override;
  void AssignEditValue(const Variant& Value) override;
  void DisplayToEditValue(const Variant& ADisplayValue, Variant& AEditValue) override;
  TWinControl* CreateButton() override;
  void SetButtonsBounds() override;
  void UpdateButtons() override;
  void UpdateButtonsStyle() override;
  // Natively painted, the buttons stand on the group's themed picture.
  bool PaintsThemedFrameOnErase() override { return true; }
  void CheckButton(int32_t AIndex, bool AChecked);

private:
  int32_t FItemIndex = -1;
  int32_t FLoadedItemIndex = -1;
  bool FLoadedItemIndexSet = false;
  bool FInternalUpdating = false;
};

class TcxRadioGroup : public TcxCustomRadioGroup {
  RTL_CLASS(TcxRadioGroup, TcxCustomRadioGroup)
  RTL_PUBLISHED_DECL
public:
  using TcxCustomRadioGroup::TcxCustomRadioGroup;
  TClass GetPropertiesClass() const override { return TcxRadioGroupProperties::StaticClass(); }
  TcxRadioGroupProperties* Properties() const {
    return static_cast<TcxRadioGroupProperties*>(TcxCustomEdit::Properties());
  }
  void SetProperties(TcxRadioGroupProperties* Value) { TcxCustomEdit::SetProperties(Value); }
};

// Registers the radio group kind ("RadioGroup|Represents a group of radio buttons") and the classes.
extern const TUnit cxRadioGroupUnit;

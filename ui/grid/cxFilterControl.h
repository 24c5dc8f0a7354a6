#pragma once
// The contract between a filter control (and the filter dialogs) and the component whose filter it edits:
// the list of items a condition may name, the criteria, and each item's caption, field name, editor and
// value type. The grid's table views implement it over their filterable items.
#include <cstdint>
#include <memory>
#include <vector>

#include "rtl/GUID.h"
#include "rtl/System.h"
#include "rtl/Variants.h"
#include "ui/base/cxControls.h"
#include "ui/data/cxDataStorage.h"
#include "ui/data/cxFilter.h"
#include "ui/editors/cxFormats.h"
#include "ui/grid/cxFilterControlUtils.h"

class TcxCustomEditProperties;
class TcxFilterCriteria;

class IcxFilterControl {
public:
  static constexpr TGUID IID = MakeGUID("{B9890E09-5400-428D-8F72-1FF8FD15937C}");
  virtual String GetCaption(int32_t AIndex) = 0;
  // 0 leaves a filter control with nothing to offer.
  virtual int32_t GetCount() = 0;
  virtual TcxFilterCriteria* GetCriteria() = 0;
  // The value under which conditions refer to the item (the grid's views answer the item's ID).
  virtual Variant GetItemLink(int32_t AIndex) = 0;
  virtual String GetFieldName(int32_t AIndex) = 0;
  virtual TcxCustomEditProperties* GetProperties(int32_t AIndex) = 0;
  virtual TcxValueTypeClass GetValueType(int32_t AIndex) = 0;

protected:
  ~IcxFilterControl() = default;
};

// ---- the filter control ----------------------------------------------------------------------------------------------
// A custom-drawn control that edits a filter as a tree of groups and conditions over a private copy of its
// link's criteria; applying copies the result back into the link.

class TFont;
class TStrings;
class TcxComboBox;
class TcxCustomEdit;
class TcxInplaceEditList;
class TcxCustomEditStyle;
class TcxCustomEditViewInfo;
class TcxTextEditProperties;
class TPopupMenu;
class TcxCustomFilterControl;
class TcxFilterControlViewInfo;

// What a builder dialog sets on a filter control it created by class.
class IcxFilterControlLinkTarget {
public:
  static constexpr TGUID IID = MakeGUID("{D2369F8D-3B22-41A8-881E-B01BEB624B7D}");
  virtual void SetLinkComponent(TComponent* AValue) = 0;

protected:
  ~IcxFilterControlLinkTarget() = default;
};

// The criteria a filter control edits. Their item links are tokens standing for the link's item link
// values (the grid's item IDs); streaming writes that value as the item ID and reads it back.
class TcxFilterControlCriteria : public TcxFilterCriteria {
  RTL_CLASS(TcxFilterControlCriteria, TcxFilterCriteria)
public:
  explicit TcxFilterControlCriteria(TcxCustomFilterControl* AControl) : FControl(AControl) {}
  ~TcxFilterControlCriteria() override;
  // The token of a link value, made on first use; the same value always gives the same token.
  TObject* LinkObject(const Variant& AItemLink);
  // The link value a token stands for (Null for anything else).
  Variant LinkValue(TObject* AItemLink) const;
  TcxCustomFilterControl* Control() const { return FControl; }

  int32_t GetIDByItemLink(TObject* AItemLink) override;
  TObject* GetItemLinkByID(int32_t AID) override;
  TcxFilterCriteriaItem* CreateItem(TcxFilterCriteriaItemList* AParent, TObject* AItemLink,
                                    TcxFilterOperatorKind AOperatorKind, const Variant& AValue,
                                    const String& ADisplayValue) override;
  void CopyEvents(TPersistent*) override {}

private:
  TcxCustomFilterControl* FControl;
  std::vector<TObject*> FLinks;
};

// A row's element under the mouse or the focus.
enum TcxFilterControlHitTest : uint8_t {
  fhtNone,
  fhtButton,
  fhtBoolOperator,
  fhtItem,
  fhtOperator,
  fhtValue,
  fhtAddCondition,
  fhtAddValue
};

class TcxCustomRowViewInfo;
class TcxGroupViewInfo;
class TcxConditionViewInfo;

struct TcxFilterControlHitTestInfo {
  TcxFilterControlHitTest HitTest = fhtNone;
  POINT Mouse{0, 0};
  TShiftState Shift;
  TcxCustomRowViewInfo* Row = nullptr;
  int32_t ValueIndex = -1;
};

// One row of the tree: a group or a condition, with its geometry.
class TcxCustomRowViewInfo : public TObject {
  RTL_CLASS(TcxCustomRowViewInfo, TObject)
public:
  TcxCustomRowViewInfo(TcxCustomFilterControl* AControl, TcxGroupViewInfo* AParent);
  ~TcxCustomRowViewInfo() override;
  virtual bool IsReady() { return true; }
  virtual int32_t MeasureWidth();
  virtual void Calculate(const RECT& ARowRect);
  virtual void GetHitTestInfo(const POINT& P, TcxFilterControlHitTestInfo& AInfo);
  bool IsGroup() const;
  bool IsLast() const;

  TcxCustomFilterControl* Control() const { return FControl; }
  TcxGroupViewInfo* Parent() const { return FParent; }
  int32_t Level() const { return FLevel; }
  String ButtonText;
  RECT RowRect{};
  RECT ButtonRect{};
  TcxButtonState ButtonState = cxbsNormal;
  int32_t Indent = 0;

protected:
  // The element rect of a text, starting at ALeft, centred in the row.
  RECT TextRect(int32_t ALeft, TFont* AFont, const String& AText) const;
  int32_t CenterTop(int32_t AHeight) const;

private:
  friend class TcxGroupViewInfo;
  TcxCustomFilterControl* FControl;
  TcxGroupViewInfo* FParent;
  int32_t FLevel;
};

class TcxGroupViewInfo : public TcxCustomRowViewInfo {
  RTL_CLASS(TcxGroupViewInfo, TcxCustomRowViewInfo)
public:
  TcxGroupViewInfo(TcxCustomFilterControl* AControl, TcxGroupViewInfo* AParent, TcxFilterBoolOperatorKind AOperator);
  ~TcxGroupViewInfo() override;
  void Calculate(const RECT& ARowRect) override;
  void GetHitTestInfo(const POINT& P, TcxFilterControlHitTestInfo& AInfo) override;
  int32_t MeasureWidth() override;

  int32_t RowCount() const { return static_cast<int32_t>(FRows.size()); }
  TcxCustomRowViewInfo* Rows(int32_t AIndex) const { return FRows.at(static_cast<size_t>(AIndex)); }
  void Add(TcxCustomRowViewInfo* ARow) { FRows.push_back(ARow); }
  void Remove(TcxCustomRowViewInfo* ARow);
  // Frees every child row.
  void ClearRows();

  TcxFilterBoolOperatorKind BoolOperator;
  String Caption;
  RECT BoolOperatorRect{};
  RECT CaptionRect{};

private:
  std::vector<TcxCustomRowViewInfo*> FRows;
};

// One value of a condition with its text and geometry.
struct TcxValueInfo {
  Variant Value;
  String ValueText;
  RECT ValueRect{};
  bool Active = false;
  // The value's editor picture, laid out in ValueRect by the last layout (shared by copies of the entry).
  std::shared_ptr<TcxCustomEditViewInfo> PaintViewInfo;
};

class TcxConditionViewInfo : public TcxCustomRowViewInfo {
  RTL_CLASS(TcxConditionViewInfo, TcxCustomRowViewInfo)
public:
  TcxConditionViewInfo(TcxCustomFilterControl* AControl, TcxGroupViewInfo* AParent);
  ~TcxConditionViewInfo() override;
  bool IsReady() override;
  void Calculate(const RECT& ARowRect) override;
  void GetHitTestInfo(const POINT& P, TcxFilterControlHitTestInfo& AInfo) override;
  int32_t MeasureWidth() override;
  virtual bool HasValues() const { return FilterOperatorHasValues(Operator); }
  virtual void InitializeEditorData();

  // Takes an item of the link (a negative index: the default item) with its default operator and one Null value.
  void SetItem(int32_t AIndex);
  void SetOperator(TcxFilterEditOperator AOperator);
  void ResetValues(bool AKeepValues);
  void AddValue(const Variant& AValue, const String& AText);
  // The item's own properties (the control's default text properties when it has none).
  TcxCustomEditProperties* GetItemProperties();
  String ValueDisplayText(int32_t AIndex);

  Variant ItemLink;
  int32_t ItemIndex = -1;
  String ItemCaption;
  TcxFilterEditOperator Operator = fcoNone;
  String OperatorText;
  std::vector<TcxValueInfo> Values;
  TcxFilterEditHelperClass Helper = nullptr;
  TcxCustomEditProperties* Properties = nullptr;
  TcxValueTypeClass ValueType = nullptr;
  TcxFilterEditOperators SupportedOperators = 0;
  RECT ItemRect{};
  RECT OperatorRect{};
  RECT AddValueRect{};
  TcxButtonState AddValueState = cxbsNormal;
  String Separator;

private:
  void CalculateValues();
  // The size the value's editor needs to show it; PlaceValueViewInfo then lays its picture out in its rect.
  SIZE CalculateValueViewInfo(TcxValueInfo& AValue, const String& AText);
  void PlaceValueViewInfo(TcxValueInfo& AValue);
  Variant FValueShown;
  TcxCustomEditProperties* FValueProperties = nullptr;
};

enum TcxFilterControlEditingState : uint8_t { fesNone, fesRowMenu, fesItemList, fesBoolOperatorList, fesOperatorList, fesValue };

class TcxCustomFilterControl : public TcxControl, public IcxFormatChangeListener {
  RTL_CLASS(TcxCustomFilterControl, TcxControl)
public:
  explicit TcxCustomFilterControl(TComponent* AOwner);
  ~TcxCustomFilterControl() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  // The regional formats changed: values are shown (and measured) in the new formats.
  void FormatChanged() override { LayoutChanged(); }

  // ---- the model ----
  virtual void ApplyFilter();
  virtual void Clear();
  virtual bool AreRowsComplete();
  // The first row (its index in the flat list) that is not complete, or -1.
  int32_t FindIncompleteRow();
  // Rebuilds the private criteria from the rows; false (the criteria unchanged) when a row is not complete.
  bool BuildCriteria();
  // As BuildCriteria, but an incomplete row raises EcxFilterControlError naming the row.
  void CheckedBuildCriteria();
  void RecreateRows();
  void LoadFromFile(const String& AFileName);
  void SaveToFile(const String& AFileName);
  void LoadFromStream(TStream* AStream);
  void SaveToStream(TStream* AStream);
  virtual String GetFilterCaption();
  virtual String GetFilterText();
  virtual IcxFilterControl* GetLinkInterface() { return nullptr; }
  bool HasItems();
  virtual TcxCustomEditProperties* GetDefaultProperties();
  virtual void FillItemList(TStrings* AStrings);
  virtual void FillOperatorList(TStrings* AStrings);
  virtual void CorrectOperatorSet(TcxFilterEditOperators& ASet);
  virtual void CorrectOperatorClass(TcxFilterOperatorClass& AClass) { (void)AClass; }
  // The link's item index of a link value, or -1.
  int32_t IndexOfItemLink(const Variant& AItemLink);
  void LayoutChanged();
  void BeginUpdate() { ++FLockCount; }
  void EndUpdate();

  // ---- editing the tree ----
  void AddCondition(TcxCustomRowViewInfo* ARow);
  void AddGroup();
  void AddValue();
  void RemoveFocused();
  void RemoveRow();
  void RemoveValue();
  void Activate(TcxFilterControlHitTest AKind, bool AByMouse);
  void FocusNextElement(bool AWrap);
  void FocusPrevElement(bool AWrap);
  void FocusNextRow(bool AWrap);
  void FocusPrevRow(bool AWrap);
  void FocusElement(TcxCustomRowViewInfo* ARow, TcxFilterControlHitTest AKind, int32_t AValueIndex = -1);
  void MenuClick(int32_t ATag);
  void ComboCloseUp();
  void EditValue(int32_t AKind, char32_t AKey);
  void EndValueEdit(bool AAccept);
  void MakeFocusedVisible();

  // ---- state ----
  TcxFilterControlCriteria* Criteria() const { return FCriteria; }
  TcxGroupViewInfo* Root() const { return FRoot; }
  int32_t RowCount() const { return static_cast<int32_t>(FRows.size()); }
  TcxCustomRowViewInfo* Rows(int32_t AIndex) const { return FRows.at(static_cast<size_t>(AIndex)); }
  int32_t IndexOfRow(TcxCustomRowViewInfo* ARow) const;
  const TcxFilterControlHitTestInfo& FocusedInfo() const { return FFocused; }
  const TcxFilterControlHitTestInfo& HotInfo() const { return FHot; }
  TcxConditionViewInfo* FocusedCondition() const;
  TcxFilterControlEditingState EditingState() const { return FEditingState; }
  TcxFilterControlViewInfo* ViewInfo() const { return FViewInfo; }
  TcxComboBox* InplaceCombo() const { return FCombo; }
  TcxCustomEdit* ValueEditor() const { return FValueEditor; }
  // The style the values are painted with (FontValue, the control's colour or clWindow for the active one).
  TcxCustomEditStyle* ValueEditStyle() const { return FValueEditStyle; }
  TPopupMenu* RowMenu() const { return FRowMenu; }
  int32_t TopRow() const { return FTopRow; }
  void SetTopRow(int32_t AValue);
  int32_t LeftPos() const { return FLeftPos; }
  void SetLeftPos(int32_t AValue);
  bool IsHotTrackingAllowed();
  bool HasFocusInside();

  // ---- published ----
  TFont* FontBoolOperator() const { return FFonts[0]; }
  TFont* FontItem() const { return FFonts[1]; }
  TFont* FontCondition() const { return FFonts[2]; }
  TFont* FontValue() const { return FFonts[3]; }
  void SetFontBoolOperator(TFont* AValue);
  void SetFontItem(TFont* AValue);
  void SetFontCondition(TFont* AValue);
  void SetFontValue(TFont* AValue);
  // A font is written to a form only where it differs from its default: the control font's name, height
  // and character set with the element's own colour and style.
  bool IsElementFontStored(int32_t AIndex) const;
  bool HotTrackOnUnfocused() const { return FHotTrackOnUnfocused; }
  void SetHotTrackOnUnfocused(bool AValue) { FHotTrackOnUnfocused = AValue; }
  String NullString() const { return FNullString; }
  void SetNullString(const String& AValue);
  bool IsNullStringStored() const;
  bool ShowLevelLines() const { return FShowLevelLines; }
  void SetShowLevelLines(bool AValue);
  bool SortItems() const { return FSortItems; }
  void SetSortItems(bool AValue) { FSortItems = AValue; }
  bool WantTabs() const { return FWantTabs; }
  void SetWantTabs(bool AValue) { FWantTabs = AValue; }
  TNotifyEvent OnApplyFilter;

  // The texts that window creation loads from the translated resources.
  static String BoolOperatorText(TcxFilterBoolOperatorKind AKind);

protected:
  void CreateWnd() override;
  void Paint() override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char32_t& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseLeave(TControl* AControl) override;
  void FocusChanged() override;
  void FontChanged() override;
  void ClientAreaChanged() override;
  void LookAndFeelChanged(TcxLookAndFeel* Sender, TcxLookAndFeelValues AChangedValues) override;
  void Scroll(TScrollBarKind AKind, TScrollCode ACode, int32_t& APos) override;
  void ComputeScrollBarsData() override;
  void WndProc(TMessage& m) override;

  virtual void CreateInternalObjects();
  virtual void DestroyInternalObjects();
  virtual void ShowRowMenu();
  virtual void EditBoolOperator();
  virtual void EditOperator();
  virtual void EditItem();

private:
  friend class TcxConditionViewInfo;
  void ClearRows();
  void RebuildFlatList();
  void AddRowsOf(TcxCustomFilterCriteriaItem* ANode, TcxGroupViewInfo* AGroup);
  void AddGroupToCriteria(TcxGroupViewInfo* AGroup, TcxFilterCriteriaItemList* AList);
  void ShowCombo(const RECT& R, const String& AText);
  void HideCombo();
  void PrepareValueEditor();
  void ValueEditorKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void ValueEditorExit(TObject* Sender);
  void ComboExit(TObject* Sender);
  void ComboKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void ComboKeyPress(TObject* Sender, char32_t& Key);
  void ComboCloseUpHandler(TObject* Sender) { (void)Sender; ComboCloseUp(); }
  void MenuItemClick(TObject* Sender);
  void UpdateHot(const POINT& P, TShiftState Shift);
  void FontChangedHandler(TObject* Sender);

  TcxFilterControlCriteria* FCriteria = nullptr;
  TcxGroupViewInfo* FRoot = nullptr;
  std::vector<TcxCustomRowViewInfo*> FRows;
  TcxFilterControlViewInfo* FViewInfo = nullptr;
  TFont* FFonts[4] = {nullptr, nullptr, nullptr, nullptr};
  TcxFilterControlHitTestInfo FFocused;
  TcxFilterControlHitTestInfo FHot;
  TcxFilterControlEditingState FEditingState = fesNone;
  bool FValueError = false;
  int32_t FTopRow = 0;
  int32_t FLeftPos = 0;
  int32_t FLockCount = 0;
  bool FInLayoutChanged = false;
  bool FHotTrackOnUnfocused = true;
  String FNullString;
  bool FNullStringAssigned = false;
  bool FShowLevelLines = true;
  bool FSortItems = false;
  bool FWantTabs = false;
  TcxComboBox* FCombo = nullptr;
  TPopupMenu* FRowMenu = nullptr;
  TcxInplaceEditList* FEditPool = nullptr;
  TcxTextEditProperties* FDefaultProperties = nullptr;
  TcxCustomEdit* FValueEditor = nullptr;
  TcxCustomEditStyle* FValueEditStyle = nullptr;
};

class TcxFilterControl : public TcxCustomFilterControl, public IcxFilterControlLinkTarget {
  RTL_CLASS(TcxFilterControl, TcxCustomFilterControl)
  RTL_PUBLISHED_DECL
public:
  explicit TcxFilterControl(TComponent* AOwner) : TcxCustomFilterControl(AOwner) {}
  IcxFilterControl* GetLinkInterface() override;
  TComponent* LinkComponent() const { return FLinkComponent; }
  void SetLinkComponent(TComponent* AValue) override;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  void ReadLink();
  TComponent* FLinkComponent = nullptr;
};

// The filter control's geometry, hit testing and painting. Everything is drawn into one bitmap of the
// control's size that is then copied to the window.
class TcxFilterControlViewInfo : public TObject {
  RTL_CLASS(TcxFilterControlViewInfo, TObject)
public:
  explicit TcxFilterControlViewInfo(TcxCustomFilterControl* AControl);
  ~TcxFilterControlViewInfo() override;
  virtual void Calculate();
  virtual void CalculateFocusRect();
  virtual void GetHitTestInfo(TShiftState AShift, const POINT& P, TcxFilterControlHitTestInfo& AInfo);
  void Paint(TCanvas* ACanvas);
  // Recalculates one row and invalidates its rect.
  void InvalidateRow(TcxCustomRowViewInfo* ARow);
  void UpdateAddConditionState();
  TcxButtonState ButtonStateOf(TcxCustomRowViewInfo* ARow, TcxFilterControlHitTest AKind);

  // Measuring in a font.
  SIZE TextExtent(TFont* AFont, const String& AText);
  int32_t TextWidth(TFont* AFont, const String& AText) { return TextExtent(AFont, AText).cx; }

  TcxCustomFilterControl* Control() const { return FControl; }
  TBitmap* Bitmap() const { return FBitmap; }
  TcxCanvas* Canvas() const { return FCanvas; }
  int32_t RowHeight = 0;
  int32_t MinValueWidth = 0;
  int32_t MaxRowWidth = 0;
  String AddConditionCaption;
  RECT AddConditionRect{};
  TcxButtonState ButtonState = cxbsNormal;
  RECT FocusRect{};
  bool Enabled = false;

private:
  void DrawRow(TcxCanvas* ACanvas, TcxCustomRowViewInfo* ARow);
  void DrawText(TcxCanvas* ACanvas, int32_t X, int32_t Y, TFont* AFont, const String& AText);
  void DrawLevelLines(TcxCanvas* ACanvas, TcxCustomRowViewInfo* ARow);
  TcxCustomFilterControl* FControl;
  TBitmap* FBitmap = nullptr;
  TcxCanvas* FCanvas = nullptr;
};

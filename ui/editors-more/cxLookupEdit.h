#pragma once
// The lookup editors' common core: a combo box whose value is a key and whose text is the display text of
// the record that key selects in a separate list of records. The list lives in a data controller and is
// shown in the drop-down by a list control that a concrete kind supplies (the lookup grid). This unit holds
// the kind-independent part: the properties that declare the list operations every kind implements, the
// lookup data the text editor talks to (typing, incremental filtering, navigation, the current key) and the
// editor that converts between text and key.

#include <cstdint>

#include "rtl/Variants.h"
#include "ui/base/cxClasses.h"
#include "ui/editors/cxComboBox.h"
#include "ui/editors/cxTextEdit.h"

class TcxCustomDataController;
class TcxCustomLookupEdit;
class TcxLookAndFeel;
class TFont;

// The list's click and focused-row change (sender) and close-up (sender, accept).
using TcxLookupListCloseUpEvent = Event<TObject*, bool>;

// ---- properties ---------------------------------------------------------------------------------------------

class TcxCustomLookupEditProperties : public TcxCustomComboBoxProperties {
  RTL_CLASS(TcxCustomLookupEditProperties, TcxCustomComboBoxProperties)
public:
  explicit TcxCustomLookupEditProperties(TPersistent* AOwner);
  void AfterConstruction() override;
  void Assign(TPersistent* Source) override;

  TClass GetContainerClass() const override;
  TcxTextEditLookupDataClass GetLookupDataClass() override;
  uint8_t GetDisplayFormatOptions() const override { return 0; }
  int32_t GetEditValueSource(bool AEditFocused) const override;
  uint32_t GetSupportedOperations() override;
  bool FindLookupText(const String& AText) override;
  void ConvertToDisplayValue(const Variant& AEditValue, Variant& ADisplayValue, bool AEditFocused) override;
  // Keys that step through the list rather than edit the text: page up/down and up/down unless Alt is
  // held; home and end only with Ctrl.
  static bool IsSpecialLookupChar(uint16_t AKey, TShiftState AShift);
  using TcxCustomComboBoxProperties::IsSpecialLookupChar;

  // ---- the list operations a lookup kind supplies, in slot order ----
  virtual TWinControl* GetListActiveControl() { return GetListControl(); }
  virtual bool CanFitListHeight() { return true; }
  virtual int32_t GetListColumnCount() { return 0; }
  virtual TWinControl* GetListControl() { return nullptr; }
  virtual TcxCustomDataController* GetListDataController() { return nullptr; }
  virtual int32_t GetListPreferredWidth() { return 0; }
  virtual int32_t FitListHeightToRows(int32_t AHeight) { return AHeight; }
  virtual int32_t GetListHeightForRows(int32_t ARowCount) { (void)ARowCount; return 0; }
  virtual bool IsListRowAtPoint(POINT P) { (void)P; return false; }
  virtual void ListClosing() {}
  virtual void NotifyList(int32_t ANotification) { (void)ANotification; }
  virtual void SetListEvents(TNotifyEvent AClick, TNotifyEvent AFocusedRowChanged, TcxLookupListCloseUpEvent ACloseUp) {
    (void)AClick; (void)AFocusedRowChanged; (void)ACloseUp;
  }
  virtual void ListPreparing() {}
  virtual void SetListStyle(TcxLookAndFeel* ALookAndFeel, TColor AColor, TFont* AFont) {
    (void)ALookAndFeel; (void)AColor; (void)AFont;
  }
  virtual void ListShown() {}
  virtual void MakeListFocusedRowVisible() {}
  virtual void ListHidden() {}
  virtual void UnlinkListDataController();
  // The record whose text in the list column AItemIndex equals AText (or starts with it when partial),
  // ignoring case; -1 when none.
  virtual int32_t FindRecordByText(int32_t AItemIndex, const String& AText, bool APartialCompare);
  virtual int32_t GetListFieldIndex() { return FListFieldIndex; }
  virtual String GetKeyDisplayText(const Variant& AKey) { (void)AKey; return String(); }
  virtual bool GetIncrementalFiltering() { return FIncrementalFiltering; }
  virtual int32_t GetEffectiveListFieldIndex();
  virtual Variant GetNullKey() { return Null(); }
  virtual void ListDataControllerChanged(TObject* Sender);
  virtual void LinkListDataController();
  virtual bool IsListLocked() { return FLockCount > 0; }
  virtual bool IsListDataChangedLocked();
  virtual bool IsTextKey() { return false; }
  virtual void BeginListUpdate() { ++FLockCount; }
  virtual void SetListFieldIndex(int32_t Value);
  virtual void EndListUpdate() { --FLockCount; }
  virtual void RemoveListFromParent();
  virtual bool IsDefinedByField() { return IsDefinedByFieldInternal(); }
  virtual bool IsDefinedByFieldInternal() { return false; }

  // After the columns changed: a stored index beyond the last column moves to the last one.
  void CheckListFieldIndex();
  int32_t ListFieldIndex() { return GetListFieldIndex(); }
  bool IncrementalFiltering() const { return FIncrementalFiltering; }
  void SetIncrementalFiltering(bool Value);
  bool DropDownAutoSize() const { return FDropDownAutoSize; }
  void SetDropDownAutoSize(bool Value) { FDropDownAutoSize = Value; }
  int32_t DropDownHeight() const { return PopupHeight(); }
  void SetDropDownHeight(int32_t Value) { SetPopupHeight(Value); }
  int32_t LockCount() const { return FLockCount; }
  // True while a change of the list's data controller is being passed on as Changed.
  bool InListChange() const { return FInChange; }

protected:
  int32_t FListFieldIndex = 0;
  bool FIncrementalFiltering = true;
  bool FDropDownAutoSize = false;
  int32_t FLockCount = 0;
  bool FInChange = false;
  // The controller LinkListDataController registered with (so unlinking reaches the same one).
  TcxCustomDataController* FLinkedController = nullptr;
};

// ---- lookup data --------------------------------------------------------------------------------------------

class TcxCustomLookupEditLookupData : public TcxInterfacedPersistent, public IcxTextEditLookupData {
  RTL_CLASS(TcxCustomLookupEditLookupData, TcxInterfacedPersistent)
  RTL_INTERFACES(IcxTextEditLookupData)
public:
  using VirtualCtorArg = TPersistent*;
  explicit TcxCustomLookupEditLookupData(TPersistent* AOwner);

  // ---- the class's virtual operations, in slot order ----
  // A positive maximum height smaller than the requested one replaces it; the height then snaps to whole
  // rows when the list can fit them.
  virtual bool CanResizeList(SIZE& ASize, int32_t AMaxHeight);
  virtual void CloseList();
  virtual void DetachList();
  virtual void PrepareList();
  virtual void ListNotify(int32_t ANotification);
  virtual Variant GetCurrentKey() { return FCurrentKey; }
  virtual String GetDisplayText(const Variant& AKey);
  virtual bool LocateText(String& AText, String& ATail);
  virtual void TakeListSelection();
  virtual void SetCurrentKey(const Variant& AKey);
  virtual void DoCurrentKeyChanged();
  virtual void DoSelectItem();
  virtual void SetCurrentKeyFromRecord(int32_t ARecordIndex);
  virtual void SyncFocusWithKey();
  virtual void ListClicked(TObject* Sender);
  virtual void ListClosedUp(TObject* Sender, bool AAccept);
  virtual void ListFocusedRowChanged(TObject* Sender) { (void)Sender; }
  virtual bool HasSingleFocusedSelection();
  virtual bool FindByText(const String& AText);
  virtual void ResetListFilter();
  virtual void SyncList();
  virtual void SyncWithText();
  virtual void AdjustListHeight();

  // ---- IcxTextEditLookupData ----
  bool CanResizeList(const SIZE& ASize) override;
  // The popup closed: the list's filter, events and update bracket end.
  void SyncListIndex() override;
  TObject* GetInstance() override { return this; }
  void Notify4() override { ListNotify(4); }
  void Notify5() override { ListNotify(5); }
  bool ContainsText(const String& AText) override;
  TWinControl* GetListControl() override;
  Variant GetCurrentIndex() override { return GetCurrentKey(); }
  String GetKeyText(const Variant& AKey) override { return GetDisplayText(AKey); }
  TNotifyEvent GetOnCurrentIndexChanged() override { return OnCurrentKeyChanged; }
  TNotifyEvent GetOnItemChosen() override { return OnSelectItem; }
  SIZE GetListPreferredSize() override;
  void Navigate(TcxEditLookupNavigation ADirection, bool AWrap) override;
  void InitializeList(TWinControl* AParent) override;
  bool IsEmpty() override;
  bool IsPointOverList(POINT AScreenPoint) override;
  bool Locate(String& AText, String& ATail, bool ANext) override { (void)ANext; return LocateText(AText, ATail); }
  void SetListBounds(const RECT& ABounds) override;
  void RefreshList() override {}
  void SelectListItem() override { TakeListSelection(); }
  void SetCurrentIndex(const Variant& AKey) override { SetCurrentKey(AKey); }
  void SetOnCurrentIndexChanged(TNotifyEvent AValue) override { OnCurrentKeyChanged = AValue; }
  void SetOnItemChosen(TNotifyEvent AValue) override { OnSelectItem = AValue; }
  void TextChanged() override { SyncWithText(); }
  int32_t QueryInterface(const TGUID& iid, void** obj) override;

  TcxCustomLookupEdit* Edit() const;
  TcxCustomLookupEditProperties* ActiveProperties() const;
  TcxCustomDataController* DataController() const;
  bool Visible() const { return FVisible; }

  TNotifyEvent OnCurrentKeyChanged;
  TNotifyEvent OnSelectItem;

protected:
  // The focused row is marked the single selected row (or nothing is selected).
  void SetFocusedSelected(bool ASelected);

  Variant FCurrentKey = Null();
  bool FVisible = false;
};

// ---- the editor ---------------------------------------------------------------------------------------------

class TcxCustomLookupEdit : public TcxCustomComboBox {
  RTL_CLASS(TcxCustomLookupEdit, TcxCustomComboBox)
public:
  explicit TcxCustomLookupEdit(TComponent* AOwner) : TcxCustomComboBox(AOwner) {}

  TClass GetPropertiesClass() const override { return TcxCustomLookupEditProperties::StaticClass(); }
  // The list belongs to the properties: it leaves the popup window before the window frees its children.
  void BeforeDestruction() override;
  // The key, not the unfocused display text, is what a data binding is asked for.
  bool IsEditFocused() override { return true; }
  void BeginPosting() override;
  void EndPosting() override;
  void PropertiesChanged(TObject* Sender) override;
  using TcxCustomComboBox::PropertiesChanged;
  void BeforeRepositoryItemChange() override;
  void DropDown() override;
  void DisplayToEditValue(const Variant& ADisplayValue, Variant& AEditValue) override;
  void RefreshDisplayFromEditValue() override;
  void PreparePopup() override;
  bool CanDropDown() override;
  // The list's preferred size: the width of its columns, the height of DropDownRows rows at most.
  void CalculatePopupSize(SIZE& ASize) override;
  // Lays the open popup out again for the list's current row count (the list's filter changed).
  void PreparePopupLayout();

  TcxCustomLookupEditProperties* ActiveProperties() {
    return static_cast<TcxCustomLookupEditProperties*>(GetActiveProperties());
  }
  TcxCustomLookupEditProperties* Properties() const {
    return static_cast<TcxCustomLookupEditProperties*>(TcxCustomEdit::Properties());
  }
  TcxCustomLookupEditLookupData* LookupData() const {
    return dynamic_cast<TcxCustomLookupEditLookupData*>(LookupDataObject());
  }

protected:
  void InitializeEdit() override;
};

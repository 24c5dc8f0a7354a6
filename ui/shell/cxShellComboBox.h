#pragma once
// The shell combo box: a popup edit whose value is a path and whose popup is a shell tree.
//
// The value is always a string: "" for the root itself when paths are stored relative to the root, a path
// relative to the root's path for a folder below it, else the full path; a folder with no file-system path
// of its own would be stored as a name path (the two markers of cxShellListView.h), which on this system
// does not arise. The text shown is the item's full path or its name (ShowFullPath).
#include "ui/editors/cxPopupEdit.h"
#include "ui/shell/cxShellControls.h"
#include "ui/shell/cxShellListView.h"

class TcxCustomShellComboBoxProperties;

// The icon of an item and its overlay (1 link, 0 share, -1 none) from the built-in set; -1 without a list.
void cxShellIconOf(LPCITEMIDLIST pidl, int32_t& icon, int32_t& overlay);

// The view of the combo box: the item's small icon before the text.
class TcxShellComboBoxViewInfo : public TcxCustomTextEditViewInfo {
  RTL_CLASS(TcxShellComboBoxViewInfo, TcxCustomTextEditViewInfo)
public:
  void PaintBackground(TcxCanvas* ACanvas) override;
  void OffsetRects(int32_t DX, int32_t DY) override;
  RECT IconRect{};
  int32_t IconIndex = -1;
  int32_t IconOverlay = -1;
};

class TcxShellComboBoxViewData : public TcxCustomDropDownEditViewData {
  RTL_CLASS(TcxShellComboBoxViewData, TcxCustomDropDownEditViewData)
public:
  using TcxCustomDropDownEditViewData::TcxCustomDropDownEditViewData;
  void CalculateEditRects(TcxCanvas* ACanvas, const RECT& ABounds, bool AIsMouseEvent, TcxCustomEditViewInfo* AViewInfo,
                          TShiftState AShift, TMouseButton AButton, POINT AMousePos) override;
  void PrepareDrawText(const Variant& AEditValue, TcxCustomTextEditViewInfo* AViewInfo) override;
};

enum TcxShellComboBoxShowFullPath : uint8_t { sfpNever, sfpAlways, sfpNotFocused };
RTL_ENUM(TcxShellComboBoxShowFullPath, sfpNever, sfpAlways, sfpNotFocused)
enum TcxShellComboBoxViewOption : uint8_t { scvoShowFiles, scvoShowHidden };
RTL_ENUM(TcxShellComboBoxViewOption, scvoShowFiles, scvoShowHidden)
using TcxShellComboBoxViewOptions = Set<TcxShellComboBoxViewOption>;

class TcxShellComboBoxRoot : public TcxCustomShellRoot {
  RTL_CLASS(TcxShellComboBoxRoot, TcxCustomShellRoot)
public:
  TcxShellComboBoxRoot(TcxCustomShellComboBoxProperties* AOwner, HWND AParentWindow);
  void RootUpdated() override;
  TNotifyEvent OnRootUpdated;

private:
  TcxCustomShellComboBoxProperties* FProperties;
};

class TcxCustomShellComboBoxProperties : public TcxCustomPopupEditProperties {
  RTL_CLASS(TcxCustomShellComboBoxProperties, TcxCustomPopupEditProperties)
public:
  explicit TcxCustomShellComboBoxProperties(TPersistent* AOwner);
  ~TcxCustomShellComboBoxProperties() override;
  void AfterConstruction() override;
  void Assign(TPersistent* Source) override;
  TClass GetContainerClass() const override;
  TcxCustomEditViewDataClass GetViewDataClass() const override;
  TClass GetViewInfoClass() const override { return TcxShellComboBoxViewInfo::StaticClass(); }
  bool IsEditValueValid(Variant& AEditValue, bool AEditFocused) override;
  void ConvertToDisplayValue(const Variant& AEditValue, Variant& ADisplayValue, bool AEditFocused) override;

  // The list a stored value names (below the root), or nil.
  virtual LPITEMIDLIST ValueToPidl(const Variant& AValue);
  virtual void RootChanged() { Changed(); }
  // The stored value of a list, and the text shown for it.
  String StoredValueOf(LPCITEMIDLIST pidl, String& display);
  // The text shown for a list, by ShowFullPath and the focus.
  String DisplayTextOf(LPCITEMIDLIST pidl, bool focused);
  uint32_t ViewFlags() const;

  TcxShellComboBoxRoot* Root() const { return FRoot; }
  void SetRoot(TcxShellComboBoxRoot* v) { FRoot->Assign(v); }
  bool FastSearch() const { return FFastSearch; }
  void SetFastSearch(bool v) { SetAndChange(FFastSearch, v); }
  TcxShellComboBoxShowFullPath ShowFullPath() const { return FShowFullPath; }
  void SetShowFullPath(TcxShellComboBoxShowFullPath v) { SetAndChange(FShowFullPath, v); }
  bool StoreRelativePath() const { return FStoreRelativePath; }
  void SetStoreRelativePath(bool v) { SetAndChange(FStoreRelativePath, v); }
  TcxShellComboBoxViewOptions ViewOptions() const { return FViewOptions; }
  void SetViewOptions(TcxShellComboBoxViewOptions v) { SetAndChange(FViewOptions, v); }

  TNotifyEvent OnRootChanged;

private:
  template <class T>
  void SetAndChange(T& field, T v) {
    if (field == v) return;
    field = v;
    Changed();
  }
  TcxShellComboBoxRoot* FRoot;
  bool FFastSearch = false;
  TcxShellComboBoxShowFullPath FShowFullPath = sfpNever;
  bool FStoreRelativePath = true;
  TcxShellComboBoxViewOptions FViewOptions{};
};

class TcxShellComboBoxProperties : public TcxCustomShellComboBoxProperties {
  RTL_CLASS(TcxShellComboBoxProperties, TcxCustomShellComboBoxProperties)
  RTL_PUBLISHED_DECL
public:
  using TcxCustomShellComboBoxProperties::TcxCustomShellComboBoxProperties;
};

class TcxCustomShellComboBox : public TcxCustomPopupEdit {
  RTL_CLASS(TcxCustomShellComboBox, TcxCustomPopupEdit)
public:
  explicit TcxCustomShellComboBox(TComponent* AOwner) : TcxCustomPopupEdit(AOwner) {}
  ~TcxCustomShellComboBox() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TClass GetPropertiesClass() const override { return TcxShellComboBoxProperties::StaticClass(); }
  TcxCustomShellComboBoxProperties* ActiveProperties() {
    return static_cast<TcxCustomShellComboBoxProperties*>(GetActiveProperties());
  }
  TcxCustomShellComboBoxProperties* Properties() const {
    return static_cast<TcxCustomShellComboBoxProperties*>(TcxCustomEdit::Properties());
  }

  // Stores the value of pidl (nil: the text as typed) and shows its text.
  virtual void SetValueFromPidl(LPCITEMIDLIST pidl, const String& text = String());
  LPCITEMIDLIST CurrentPidl() const { return FCurrentPidl; }
  TcxCustomInnerShellTreeView* PopupTree() const { return FPopupTree; }
  // A linked list (container) shows the chosen folder, and its navigation shows here (nil unlinks).
  TcxCustomShellListView* ShellListView() const { return FShellListView; }
  void SetShellListView(TcxCustomShellListView* value);

  void DisplayToEditValue(const Variant& ADisplayValue, Variant& AEditValue) override;
  void DoInitPopup() override;
  void PopupWindowShowed(TObject* Sender) override;
  void SHMNavigate(TMessage& m);

protected:
  void Notification(TComponent* component, TOperation operation) override;

private:
  void TreeNodeChanged(TObject* sender, TTreeNode* node);
  void PushToLinked();
  LPITEMIDLIST CurrentFolderOfPopup();

  LPITEMIDLIST FCurrentPidl = nullptr;
  TcxCustomInnerShellTreeView* FPopupTree = nullptr;
  TcxCustomShellListView* FShellListView = nullptr;
  bool FSyncing = false;
};

class TcxShellComboBox : public TcxCustomShellComboBox {
  RTL_CLASS(TcxShellComboBox, TcxCustomShellComboBox)
public:
  using TcxCustomShellComboBox::TcxCustomShellComboBox;
};

extern const TUnit cxShellComboBoxUnit;

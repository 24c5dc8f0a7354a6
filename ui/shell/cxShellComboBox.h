#pragma once
// The shell combo box: a popup edit whose value is a path and whose popup is a shell tree.
//
// The value is always a string: "" for the root itself when paths are stored relative to the root, a path
// relative to the root's path for a folder below it, else the full path; a folder with no file-system path
// of its own would be stored as a name path (the two markers of cxShellListView.h), which on this system
// does not arise. The text shown is the item's full path or its name (ShowFullPath).
#include "ui/editors/cxEditListBox.h"
#include "ui/editors/cxPopupEdit.h"
#include "ui/shell/cxShellControls.h"
#include "ui/shell/cxShellListView.h"
#include "ui/shell/cxShellTreeView.h"

class TcxCustomShellComboBoxProperties;
class TcxCustomShellComboBox;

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
enum TcxPopupShellTreeViewOption : uint8_t {
  tvoContextMenus,
  tvoHotTrack,
  tvoShowButtons,
  tvoShowInfoTips,
  tvoShowLines,
  tvoShowRoot,
  tvoShowToolTip,
  tvoRightClickSelect
};
RTL_ENUM(TcxPopupShellTreeViewOption, tvoContextMenus, tvoHotTrack, tvoShowButtons, tvoShowInfoTips, tvoShowLines,
         tvoShowRoot, tvoShowToolTip, tvoRightClickSelect)
using TcxPopupShellTreeViewOptions = Set<TcxPopupShellTreeViewOption>;
inline const TcxPopupShellTreeViewOptions cxDefaultPopupShellTreeViewOptions{
    tvoContextMenus, tvoHotTrack, tvoShowButtons, tvoShowLines, tvoShowRoot, tvoShowToolTip};

// The tree in the combo box's popup. Its keys close the popup: Esc, F4, Alt+Up and Alt+Down without
// accepting, Enter (with a node) accepting; Tab goes to the combo box first. A release of the left button
// (or the right one with RightClickSelect) on a node's label or icon accepts.
class TcxPopupShellTreeView : public TcxCustomInnerShellTreeView {
  RTL_CLASS(TcxPopupShellTreeView, TcxCustomInnerShellTreeView)
public:
  explicit TcxPopupShellTreeView(TComponent* AOwner) : TcxCustomInnerShellTreeView(AOwner) {}
  void SetComboBoxEdit(TcxCustomShellComboBox* v) { FEdit = v; }
  void WMGetDlgCode(TMessage& m);

protected:
  void KeyDown(uint16_t& key, TShiftState shift) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

private:
  TcxCustomShellComboBox* FEdit = nullptr;
};

// The combo box's lookup: the popup tree's visible nodes, in order, when IncrementalSearch is on (else none).
class TcxShellComboBoxLookupData : public TcxCustomTextEditLookupData {
  RTL_CLASS(TcxShellComboBoxLookupData, TcxCustomTextEditLookupData)
public:
  using TcxCustomTextEditLookupData::TcxCustomTextEditLookupData;
  String GetItem(int32_t AIndex) override;
  int32_t GetItemCount() override;
  // The visible node at a position (counting through the expanded nodes from the first), and back.
  static TTreeNode* VisibleNode(TCustomTreeView* tree, int32_t index);
  static int32_t VisibleIndex(TCustomTreeView* tree, TTreeNode* node);

private:
  TcxCustomInnerShellTreeView* Tree() const;
};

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
  bool IsEditValueValidAsIs(const Variant& AEditValue, bool AEditFocused) override;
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
  bool IncrementalSearch() const { return FIncrementalSearch; }
  void SetIncrementalSearch(bool v) { SetAndChange(FIncrementalSearch, v); }
  TcxPopupShellTreeViewOptions TreeViewOptions() const { return FTreeViewOptions; }
  void SetTreeViewOptions(TcxPopupShellTreeViewOptions v) { SetAndChange(FTreeViewOptions, v); }
  TcxTextEditLookupDataClass GetLookupDataClass() override;
  // With FastSearch: the text of a value without asking the file system (its last part; the root's name
  // for the root).
  String FastDisplayText(const Variant& AValue);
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
  bool FIncrementalSearch = false;
  TcxPopupShellTreeViewOptions FTreeViewOptions = cxDefaultPopupShellTreeViewOptions;
  TcxShellComboBoxShowFullPath FShowFullPath = sfpNever;
  bool FStoreRelativePath = true;
  TcxShellComboBoxViewOptions FViewOptions{};
};

class TcxShellComboBoxProperties : public TcxCustomShellComboBoxProperties {
  RTL_CLASS(TcxShellComboBoxProperties, TcxCustomShellComboBoxProperties)
  RTL_PUBLISHED_DECL
public:
  using TcxCustomShellComboBoxProperties::TcxCustomShellComboBoxProperties;
  // The drop-down's size and sizing under the names the combo box publishes.
  int32_t DropDownWidth() const { return PopupWidth(); }
  void SetDropDownWidth(int32_t v) { SetPopupWidth(v); }
  bool DropDownSizeable() const { return PopupSizeable(); }
  void SetDropDownSizeable(bool v) { SetPopupSizeable(v); }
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

  // The class of the popup tree (a TcxPopupShellTreeView).
  virtual TClass GetPopupTreeViewClass() const { return TcxPopupShellTreeView::StaticClass(); }
  // Stores the value of pidl (nil: the text as typed) and shows its text; the linked views follow.
  virtual void SetValueFromPidl(LPCITEMIDLIST pidl, const String& text = String());
  // A node of the popup tree became the selected one (the user moves in the popup): shown, not stored
  // until the popup closes accepting.
  virtual void TreeNodeChanged(TTreeNode* node);
  LPCITEMIDLIST CurrentPidl() const { return FCurrentPidl; }
  TcxPopupShellTreeView* PopupTree() const { return FPopupTree; }
  // A linked list or tree (containers) shows the chosen folder, and their navigation shows here (nil unlinks).
  TcxCustomShellListView* ShellListView() const { return FShellListView; }
  void SetShellListView(TcxCustomShellListView* value);
  TcxCustomShellTreeView* ShellTreeView() const { return FShellTreeView; }
  void SetShellTreeView(TcxCustomShellTreeView* value);

  void DisplayToEditValue(const Variant& ADisplayValue, Variant& AEditValue) override;
  bool CanDropDown() override { return true; }
  void ClosePopup(bool Accept) override;
  void DoInitPopup() override;
  // The popup shows its system panel (the size grip and the close button) in the colour and font of the
  // editor's style.
  void SetupPopupWindow() override;
  void PopupWindowShowed(TObject* Sender) override;
  void PopupWindowClosed(TObject* Sender) override;
  void ApplyLookupSelection(TObject* Sender) override;
  void PropertiesChanged(TObject* Sender) override;
  using TcxCustomPopupEdit::PropertiesChanged;
  void SHMNavigate(TMessage& m);
  void SHMSyncRoot(TMessage& m);

protected:
  void Notification(TComponent* component, TOperation operation) override;

private:
  friend class TcxPopupShellTreeView;
  void PushToLinked();
  void ApplyTreeViewOptions();
  void RootFolderChanged(TObject* sender);
  void RootUpdated(TObject* sender);
  LPITEMIDLIST CurrentFolderOfPopup();
  // The icon shown before the text: the view info's, redrawn.
  void ShowIcon(int32_t icon, int32_t overlay);

  LPITEMIDLIST FCurrentPidl = nullptr;
  bool FSyncing = false;
  bool FDropDownPending = false;
  TcxPopupShellTreeView* FPopupTree = nullptr;
  bool FPopupOpen = false;
  bool FAccepted = false;  // the open popup closes accepting
  TcxCustomShellListView* FShellListView = nullptr;
  TcxCustomShellTreeView* FShellTreeView = nullptr;
  bool FNavigating = false;  // inside SHM_NAVIGATE
};

class TcxShellComboBox : public TcxCustomShellComboBox {
  RTL_CLASS(TcxShellComboBox, TcxCustomShellComboBox)
  RTL_PUBLISHED_DECL
public:
  using TcxCustomShellComboBox::TcxCustomShellComboBox;
  TcxShellComboBoxProperties* Properties() const {
    return static_cast<TcxShellComboBoxProperties*>(TcxCustomEdit::Properties());
  }
  void SetProperties(TcxShellComboBoxProperties* Value) { TcxCustomEdit::SetProperties(Value); }
};

extern const TUnit cxShellComboBoxUnit;

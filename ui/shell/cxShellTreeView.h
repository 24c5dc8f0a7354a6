#pragma once
// The shell tree in the suite's container, with its published form.
#include "ui/editors/cxInnerControl.h"
#include "ui/shell/cxShellControls.h"
#include "ui/shell/cxShellListView.h"

class TcxInnerShellTreeView : public TcxInnerControl<TcxCustomInnerShellTreeView> {
  RTL_CLASS(TcxInnerShellTreeView, TcxInnerControl<TcxCustomInnerShellTreeView>)
public:
  explicit TcxInnerShellTreeView(TComponent* AOwner) : inherited(AOwner) {}

protected:
  void ControlWndProc(TMessage& Message) override;
  void CreateWnd() override;
};

class TcxCustomShellTreeView : public TcxCustomShellContainer {
  RTL_CLASS(TcxCustomShellTreeView, TcxCustomShellContainer)
public:
  explicit TcxCustomShellTreeView(TComponent* AOwner) : TcxCustomShellContainer(AOwner) {}
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TcxInnerShellTreeView* InnerTreeView() const { return FInnerTreeView; }
  TcxShellTreeRoot* Root() const { return FInnerTreeView->Root(); }
  TcxShellTreeViewOptions* Options() const { return FInnerTreeView->Options(); }
  // The folder of a node: its producer's when read, else the root's list with the node texts below it
  // parsed one after the other. A new list (the caller frees it); nil when a text no longer names an item.
  LPITEMIDLIST GetNodePidl(TTreeNode* node);
  LPITEMIDLIST GetSelectedPidl() { return GetNodePidl(FInnerTreeView->Selected()); }
  // The view flags of the options (2 folders, 1 non-folders, 4 hidden when asked or includeHidden).
  uint32_t GetViewFlags(bool includeHidden) const;
  TcxCustomShellListView* ShellListView() const { return FShellListView; }
  void SetShellListView(TcxCustomShellListView* value);
  virtual void DoRootChanged() {}

  TTVChangedEvent OnChange;
  TTVChangingEvent OnChanging;
  TTVExpandedEvent OnCollapsed;
  TTVCollapsingEvent OnCollapsing;
  TTVEditedEvent OnEdited;
  TTVEditingEvent OnEditing;
  TTVExpandedEvent OnExpanded;
  TTVExpandingEvent OnExpanding;

protected:
  void Notification(TComponent* component, TOperation operation) override;
  void InnerLoaded() override { FInnerTreeView->Loaded(); }

private:
  TcxInnerShellTreeView* FInnerTreeView = nullptr;
  TcxCustomShellListView* FShellListView = nullptr;
};

class TcxShellTreeView : public TcxCustomShellTreeView {
  RTL_CLASS(TcxShellTreeView, TcxCustomShellTreeView)
  RTL_PUBLISHED_DECL
public:
  using TcxCustomShellTreeView::TcxCustomShellTreeView;
  bool AutoExpand() const { return InnerTreeView()->AutoExpand(); }
  void SetAutoExpand(bool v) { InnerTreeView()->SetAutoExpand(v); }
  int32_t ChangeDelay() const { return InnerTreeView()->ChangeDelay(); }
  void SetChangeDelay(int32_t v) { InnerTreeView()->SetChangeDelay(v); }
  bool HideSelection() const { return InnerTreeView()->HideSelection(); }
  void SetHideSelection(bool v) { InnerTreeView()->SetHideSelection(v); }
  bool RightClickSelect() const { return InnerTreeView()->RightClickSelect(); }
  void SetRightClickSelect(bool v) { InnerTreeView()->SetRightClickSelect(v); }
  bool ShowButtons() const { return InnerTreeView()->ShowButtons(); }
  void SetShowButtons(bool v) { InnerTreeView()->SetShowButtons(v); }
  bool ShowInfoTips() const { return InnerTreeView()->ShowInfoTips(); }
  void SetShowInfoTips(bool v) { InnerTreeView()->SetShowInfoTips(v); }
  bool ShowLines() const { return InnerTreeView()->ShowLines(); }
  void SetShowLines(bool v) { InnerTreeView()->SetShowLines(v); }
  bool ShowRoot() const { return InnerTreeView()->ShowRoot(); }
  void SetShowRoot(bool v) { InnerTreeView()->SetShowRoot(v); }
  bool TreeHotTrack() const { return InnerTreeView()->HotTrack(); }
  void SetTreeHotTrack(bool v) { InnerTreeView()->SetHotTrack(v); }
  // The indent of a level; a change brings the scroll bars up to date.
  int32_t Indent() const { return InnerTreeView()->Indent(); }
  void SetIndent(int32_t v);
  TCustomImageList* StateImages() const { return InnerTreeView()->StateImages(); }
  void SetStateImages(TCustomImageList* v) { InnerTreeView()->SetStateImages(v); }
  // The objects are the tree's own: setting one copies the values given.
  TcxShellTreeViewOptions* Options() const { return InnerTreeView()->Options(); }
  void SetOptions(TcxShellTreeViewOptions* v) { InnerTreeView()->Options()->Assign(v); }
  TcxShellTreeRoot* Root() const { return InnerTreeView()->Root(); }
  void SetRoot(TcxShellTreeRoot* v) { InnerTreeView()->Root()->Assign(v); }
  TcxDragDropSettings* DragDropSettings() const { return InnerTreeView()->DragDropSettings(); }
  void SetDragDropSettings(TcxDragDropSettings* v) { InnerTreeView()->DragDropSettings()->Assign(v); }
  TcxContainerStyle* Style() const { return GetStyle(); }
  TcxContainerStyle* StyleDisabled() const { return GetStyleDisabled(); }
  TcxContainerStyle* StyleFocused() const { return GetStyleFocused(); }
  TcxContainerStyle* StyleHot() const { return GetStyleHot(); }
};

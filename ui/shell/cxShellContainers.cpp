// The shell list and tree in the suite's containers.
#include "rtl/ScopeExit.h"
#include "rtl/TypInfo.h"
#include "ui/shell/cxShellListView.h"
#include "ui/shell/cxShellTreeView.h"

// ---- the list container -----------------------------------------------------------------------------------------

void TcxCustomShellListView::AfterConstruction() {
  inherited::AfterConstruction();
  FInnerListView = New<TcxInnerShellListView>(this);
  FInnerListView->SetBorderStyle(bsNone);
  FInnerListView->SetParent(this);
  FInnerListView->OnNavigating = TcxShellNavigateEvent(this, &TcxCustomShellListView::InnerNavigating);
  FInnerListView->OnChange = TLVChangeEvent(this, &TcxCustomShellListView::InnerChange);
  FInnerListView->OnRootChanged = TcxShellRootChangedEvent(this, &TcxCustomShellListView::InnerRootChanged);
  FInnerListView->OnSelectItem = TLVSelectItemEvent(this, &TcxCustomShellListView::InnerSelectItem);
  SetInnerControl(FInnerListView);
  SetBounds(Left(), Top(), 250, 150);
}

void TcxCustomShellListView::BeforeDestruction() {
  FreeAndNil(FInnerListView);
  inherited::BeforeDestruction();
}

LPITEMIDLIST TcxCustomShellListView::GetCurrentPidl() {
  Root()->CheckRootIfIdle();
  return CopyPidl(Root()->RootPidl());
}

void TcxCustomShellListView::DoRootChanged() {
  if (OnRootChanged) OnRootChanged(this);
  UpdateScrollBars(false);
}

void TcxCustomShellListView::InnerNavigating(TObject*, LPCITEMIDLIST pidl, const String&) {
  if (OnBeforeNavigation) OnBeforeNavigation(this, pidl);
}

void TcxCustomShellListView::InnerChange(TObject*, TListItem* item, TItemChange change) {
  if (!item) return;
  if (OnItemChange) OnItemChange(this, item, change);
  UpdateScrollBars(false);
}

void TcxCustomShellListView::InnerRootChanged(TObject*, TcxCustomShellRoot*) { DoRootChanged(); }

void TcxCustomShellListView::InnerSelectItem(TObject*, TListItem* item, bool selected) {
  if (item && OnItemSelect) OnItemSelect(this, item, selected);
}

// ---- the tree container -----------------------------------------------------------------------------------------

void TcxCustomShellTreeView::AfterConstruction() {
  inherited::AfterConstruction();
  FInnerTreeView = New<TcxInnerShellTreeView>(this);
  FInnerTreeView->SetBorderStyle(bsNone);
  FInnerTreeView->SetParent(this);
  // The published defaults of the container.
  FInnerTreeView->SetHideSelection(true);
  FInnerTreeView->SetRightClickSelect(false);
  // The tree's events, fired with the container as sender; those that change what is shown also update
  // the container's scroll bars, whatever the handler does.
  auto after = [this] { UpdateScrollBars(false); };
  FInnerTreeView->OnChange = [this, after](TObject*, TTreeNode* n) {
    ScopeExit bars(after);
    if (OnChange) OnChange(this, n);
  };
  FInnerTreeView->OnChanging = [this](TObject*, TTreeNode* n, bool& allow) {
    if (OnChanging) OnChanging(this, n, allow);
  };
  FInnerTreeView->OnCollapsed = [this, after](TObject*, TTreeNode* n) {
    ScopeExit bars(after);
    if (OnCollapsed) OnCollapsed(this, n);
  };
  FInnerTreeView->OnCollapsing = [this](TObject*, TTreeNode* n, bool& allow) {
    if (OnCollapsing) OnCollapsing(this, n, allow);
  };
  FInnerTreeView->OnEdited = [this, after](TObject*, TTreeNode* n, String& s) {
    ScopeExit bars(after);
    if (OnEdited) OnEdited(this, n, s);
  };
  FInnerTreeView->OnEditing = [this](TObject*, TTreeNode* n, bool& allow) {
    if (OnEditing) OnEditing(this, n, allow);
  };
  FInnerTreeView->OnExpanded = [this, after](TObject*, TTreeNode* n) {
    ScopeExit bars(after);
    if (OnExpanded) OnExpanded(this, n);
  };
  FInnerTreeView->OnExpanding = [this](TObject*, TTreeNode* n, bool& allow) {
    if (OnExpanding) OnExpanding(this, n, allow);
  };
  SetInnerControl(FInnerTreeView);
  SetBounds(Left(), Top(), 121, 97);
}

void TcxCustomShellTreeView::BeforeDestruction() {
  SetShellListView(nullptr);
  FreeAndNil(FInnerTreeView);
  inherited::BeforeDestruction();
}

void TcxCustomShellTreeView::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation == opRemove && component == FShellListView) FShellListView = nullptr;
}

void TcxCustomShellTreeView::SetShellListView(TcxCustomShellListView* value) {
  if (FShellListView == value) return;
  if (FShellListView) FShellListView->RemoveFreeNotification(this);
  FShellListView = value;
  if (value) value->FreeNotification(this);
  if (FInnerTreeView) FInnerTreeView->SetListView(value ? value->InnerListView() : nullptr);
}

uint32_t TcxCustomShellTreeView::GetViewFlags(bool includeHidden) const {
  const TcxShellTreeViewOptions* o = FInnerTreeView->Options();
  return (o->ShowFolders() ? cxsvfFolders : 0) | (o->ShowNonFolders() ? cxsvfNonFolders : 0) |
         (o->ShowHidden() || includeHidden ? cxsvfHidden : 0);
}

LPITEMIDLIST TcxCustomShellTreeView::GetNodePidl(TTreeNode* node) {
  if (!node) return nullptr;
  if (auto* p = static_cast<TcxShellTreeItemProducer*>(node->Data()); p && p->FolderAbsPidl())
    return CopyPidl(p->FolderAbsPidl());
  if (LPCITEMIDLIST known = FInnerTreeView->GetNodePidl(node)) return CopyPidl(known);
  // Neither read nor listed: the node texts from below the root down to the node, parsed one by one.
  std::vector<TTreeNode*> chain;
  for (TTreeNode* n = node; n && n->Parent(); n = n->Parent()) chain.insert(chain.begin(), n);
  TcxPidlHolder current(CopyPidl(Root()->RootPidl()));
  for (TTreeNode* n : chain) {
    TcxShellFolderRef folder = TcxShellFolder::Bind(current.Get());
    LPITEMIDLIST next = folder ? ParseInFolder(folder.get(), n->Text(), GetViewFlags(true)) : nullptr;
    if (!next) return nullptr;
    current.Reset(next);
  }
  return current.Release();
}

RTL_PUBLISHED(TcxShellTreeView) {
  prop("AutoExpand", &TcxShellTreeView::AutoExpand, &TcxShellTreeView::SetAutoExpand).Default(false);
  prop("ChangeDelay", &TcxShellTreeView::ChangeDelay, &TcxShellTreeView::SetChangeDelay).Default(0);
  prop("HideSelection", &TcxShellTreeView::HideSelection, &TcxShellTreeView::SetHideSelection).Default(true);
  prop("RightClickSelect", &TcxShellTreeView::RightClickSelect, &TcxShellTreeView::SetRightClickSelect)
      .Default(false);
  prop("ShowButtons", &TcxShellTreeView::ShowButtons, &TcxShellTreeView::SetShowButtons).Default(true);
  prop("ShowInfoTips", &TcxShellTreeView::ShowInfoTips, &TcxShellTreeView::SetShowInfoTips).Default(false);
  prop("ShowLines", &TcxShellTreeView::ShowLines, &TcxShellTreeView::SetShowLines).Default(true);
  prop("ShowRoot", &TcxShellTreeView::ShowRoot, &TcxShellTreeView::SetShowRoot).Default(true);
  prop("TreeHotTrack", &TcxShellTreeView::TreeHotTrack, &TcxShellTreeView::SetTreeHotTrack).Default(false);
}

// The inner shell tree view: the folders below the root as nodes, each node with a producer of its own,
// loaded when first expanded or selected, rebuilt after changes outside keeping expansion and selection.
#include "forms/Forms.h"
#include "rtl/ScopeExit.h"
#include "ui/shell/cxShellControls.h"

RTL_MESSAGE(TcxCustomInnerShellTreeView, SHM_ITEMCOUNT, SHMItemCount);
RTL_MESSAGE(TcxCustomInnerShellTreeView, SHM_ITEMUPDATED, SHMItemUpdated);
RTL_MESSAGE(TcxCustomInnerShellTreeView, SHM_ITEMREMOVED, SHMItemRemoved);
RTL_MESSAGE(TcxCustomInnerShellTreeView, SHM_ITEMADDED, SHMItemAdded);
RTL_MESSAGE(TcxCustomInnerShellTreeView, SHM_OPTIONSCHANGED, SHMOptionsChanged);
RTL_MESSAGE(TcxCustomInnerShellTreeView, SHM_REBUILDTREE, SHMRebuildTree);
RTL_MESSAGE(TcxCustomInnerShellTreeView, SHM_SELECTPIDL, SHMSelectPidl);
RTL_MESSAGE(TcxCustomInnerShellTreeView, SHM_NAVIGATE, SHMNavigate);
RTL_MESSAGE(TcxCustomInnerShellTreeView, SHM_SYNCROOT, SHMSyncRoot);

// ---- root and producer ----------------------------------------------------------------------------------------

TcxShellTreeRoot::TcxShellTreeRoot(TcxCustomInnerShellTreeView* AOwner, HWND AParentWindow)
    : TcxCustomShellRoot(AOwner, AParentWindow), FTree(AOwner) {}

void TcxShellTreeRoot::RootUpdated() {
  FTree->ClearNodes();
  FTree->LoadNode(nullptr, false);
  if (FTree->OnRootChanged) FTree->OnRootChanged(FTree, this);
}

TcxShellTreeItemProducer::TcxShellTreeItemProducer(TcxCustomInnerShellTreeView* AOwner)
    : TcxCustomItemProducer(AOwner), FTree(AOwner) {
  std::lock_guard<std::mutex> lock(FTree->FProducersMutex);
  FTree->FProducers.insert(this);
}

TcxShellTreeItemProducer::~TcxShellTreeItemProducer() {
  if (OnDestroy) OnDestroy(this);
  ClearItems();  // cancels this producer's requests while the gatherer still exists
  std::lock_guard<std::mutex> lock(FTree->FProducersMutex);
  FTree->FProducers.erase(this);
}

bool TcxShellTreeItemProducer::FetchAllInBackground() { return !FTree->Navigating(); }
DWORD TcxShellTreeItemProducer::GetEnumFlags() { return FTree->Options()->EnumFlags(); }
TcxShellItemsInfoGatherer* TcxShellTreeItemProducer::GetGatherer() { return FTree->Gatherer(); }
bool TcxShellTreeItemProducer::CanShowInfoTips() { return FTree->ShowInfoTips(); }

void TcxShellTreeItemProducer::InitializeItem(TcxShellItemInfo* item) {
  item->FetchInfo(FolderInterface().get(), FolderAbsPidl());
}

void TcxShellTreeItemProducer::ItemInfoFetched(TcxShellItemInfo* item) {
  // Whether a folder's node shows an expand button is asked of the file system here, off the main thread;
  // removable volumes are not touched (they may be slow to wake).
  if (item->IsFolder && !item->IsRemovable) item->UpdateHasChildren(FolderInterface().get(), GetEnumFlags());
}

void TcxShellTreeItemProducer::Notify(UINT message, int32_t value, bool post) {
  // Posts come from the item-info thread: they read the tree's window through its atomic copy.
  HWND wnd = FTree->NotifyWindow();
  if (!Node || !wnd) return;
  const auto w = static_cast<WPARAM>(value);
  const auto l = reinterpret_cast<LPARAM>(this);
  if (post) PostMessage(wnd, message, w, l);
  else SendMessage(wnd, message, w, l);
}

void TcxShellTreeItemProducer::NotifyItemCount(int32_t count) { Notify(SHM_ITEMCOUNT, count, false); }
void TcxShellTreeItemProducer::NotifyRequestDone(const TcxShellInfoRequest& r) { Notify(SHM_ITEMUPDATED, r.Index, true); }
void TcxShellTreeItemProducer::NotifyItemRemoved(int32_t index) { Notify(SHM_ITEMREMOVED, index, false); }
void TcxShellTreeItemProducer::NotifyItemAdded(int32_t index) { Notify(SHM_ITEMADDED, index, false); }

// ---- the tree ---------------------------------------------------------------------------------------------------

TcxCustomInnerShellTreeView::TcxCustomInnerShellTreeView(TComponent* AOwner) : TCustomTreeView(AOwner) {
  FGatherer = new TcxShellItemsInfoGatherer(this);
  FRoot = new TcxShellTreeRoot(this, nullptr);
  FRoot->OnFolderChanged = TNotifyEvent(this, &TcxCustomInnerShellTreeView::RootFolderChanged);
  FDragDropSettings = new TcxDragDropSettings();
  FOptions = new TcxShellTreeViewOptions(this);
  SetDoubleBuffered(true);
  SetRightClickSelect(true);
  SetHideSelection(false);
}

TcxCustomInnerShellTreeView::~TcxCustomInnerShellTreeView() {
  SetListView(nullptr);
  UnregisterChangeNotification(FChangeNotification);
  ClearNodes();
  for (LPITEMIDLIST p : FSavedExpanded) FreePidl(p);
  FreePidl(FSavedSelection);
  delete FOptions;
  delete FDragDropSettings;
  delete FRoot;
  delete FGatherer;
}

void TcxCustomInnerShellTreeView::ClearNodes() {
  // Each node's producer goes with it (Delete); the producers cancel their requests first.
  Items()->Clear();
}

TcxShellTreeItemProducer* TcxCustomInnerShellTreeView::ProducerOf(TTreeNode* node) {
  if (!node) return nullptr;
  if (!node->Data()) node->SetData(new TcxShellTreeItemProducer(this));
  return static_cast<TcxShellTreeItemProducer*>(node->Data());
}

bool TcxCustomInnerShellTreeView::IsLiveProducer(const TcxShellTreeItemProducer* p) const {
  std::lock_guard<std::mutex> lock(FProducersMutex);
  return FProducers.count(p) != 0;
}

TcxShellTreeItemProducer* TcxCustomInnerShellTreeView::ProducerOfMessage(LPARAM lp) {
  auto* p = reinterpret_cast<TcxShellTreeItemProducer*>(lp);
  return p && IsLiveProducer(p) && p->Node ? p : nullptr;
}

void TcxCustomInnerShellTreeView::CreateWnd() {
  inherited::CreateWnd();
  FNotifyWindow = Handle();
  ::SendMessage(Handle(), TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(cxShellSmallImages()));
  if (!FRoot->RootPidl()) FRoot->CheckRoot();
  else LoadNode(nullptr, false);
}

void TcxCustomInnerShellTreeView::DestroyWnd() {
  FNotifyWindow = nullptr;
  UnregisterChangeNotification(FChangeNotification);
  SetCreateWndRestores(false);
  inherited::DestroyWnd();
}

void TcxCustomInnerShellTreeView::Loaded() {
  inherited::Loaded();
  LoadNode(nullptr, false);
}

void TcxCustomInnerShellTreeView::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation == opRemove && component == FListView) FListView = nullptr;
}

void TcxCustomInnerShellTreeView::LoadNode(TTreeNode* node, bool fromSelection) {
  if (ComponentState().Contains(csLoading) || !HandleAllocated() || !FRoot->IsValid()) return;
  if (!node) {
    if (Items()->GetFirstNode() && Items()->GetFirstNode()->Data()) ClearNodes();
    node = Items()->GetFirstNode();
    if (!node) node = Items()->Add(nullptr, String());
    ProducerOf(node);
  }
  TTreeNode* parent = node->Parent();
  if (fromSelection && parent) {
    TcxShellTreeItemProducer* pp = ProducerOf(parent);
    TcxProducerReadLock read(pp);
    const int32_t index = node->Index();
    if (index < pp->ItemCount())
      node->SetHasChildren(HasSubFolders(pp->FolderInterface().get(), pp->Item(index)->FullPidl, pp->GetEnumFlags()));
  } else {
    node->SetHasChildren(true);
  }
  if (!fromSelection || !parent) CanExpand(node);
  RegisterNotification();
}

bool TcxCustomInnerShellTreeView::CanExpand(TTreeNode* node) {
  bool result = true;
  if (node->Count() == 0) {
    TcxShellFolderRef folder;
    TcxPidlHolder pidl;
    if (TTreeNode* parent = node->Parent()) {
      TcxShellTreeItemProducer* pp = ProducerOf(parent);
      TcxProducerReadLock read(pp);
      const int32_t index = node->Index();
      if (index >= pp->ItemCount() || !pp->Item(index)->IsFolder) {
        node->SetHasChildren(false);
        return false;
      }
      pidl.Reset(ConcatPidls(pp->FolderAbsPidl(), pp->Item(index)->ItemPidl));
      folder = pp->FolderInterface() ? pp->FolderInterface()->BindToObject(pp->Item(index)->ItemPidl) : nullptr;
    } else {
      folder = FRoot->FolderInterface();
      pidl.Reset(CopyPidl(FRoot->RootPidl()));
    }
    result = folder && LoadChildren(ProducerOf(node), folder, pidl.Get(), node);
    if (!folder) node->SetHasChildren(false);
  }
  return result && inherited::CanExpand(node);
}

bool TcxCustomInnerShellTreeView::LoadChildren(TcxShellTreeItemProducer* producer, const TcxShellFolderRef& folder,
                                               LPCITEMIDLIST pidl, TTreeNode* node) {
  producer->Node = node;
  if (!node->Parent()) {
    // The root node: its folder's own name, the desktop's is "/".
    TcxPidlHolder none(CreateEmptyPidl());
    node->SetText(folder->GetDisplayNameOf(none.Get(), SHGDN_INFOLDER));
    node->SetImageIndex(cxsiFolder);
    node->SetSelectedIndex(cxsiFolderOpen);
  }
  producer->ProcessFolder(folder, pidl, 0);
  return true;
}

void TcxCustomInnerShellTreeView::ApplyItem(TTreeNode* node, const TcxShellItemInfo* item) {
  node->SetText(item->DisplayName);
  node->SetImageIndex(item->IconIndex);
  node->SetSelectedIndex(item->OpenIconIndex);
  // A loaded node knows its children; the item's answer counts only before that.
  if (node->Count() == 0) node->SetHasChildren(item->HasChildren);
  node->SetCut(item->IsHidden);
  node->SetOverlayIndex(item->OverlayIndex());
}

TTreeNode* TcxCustomInnerShellTreeView::AddItemNode(TTreeNode* parent, const TcxShellItemInfo* item, int32_t position) {
  TTreeNode* node = nullptr;
  if (position >= parent->Count()) node = Items()->AddChild(parent, item->DisplayName);
  else node = Items()->Insert(parent->Item(position), item->DisplayName);
  ApplyItem(node, item);
  return node;
}

void TcxCustomInnerShellTreeView::SHMItemCount(TMessage& m) {
  m.Result = 0;
  TcxShellTreeItemProducer* p = ProducerOfMessage(m.LParam);
  if (!p) return;
  TTreeNode* parent = p->Node;
  const auto count = static_cast<int32_t>(m.WParam);
  Items()->BeginUpdate();
  ScopeExit end([&] { Items()->EndUpdate(); });
  parent->DeleteChildren();
  if (count == 0) {
    parent->SetHasChildren(false);
    return;
  }
  TcxProducerReadLock read(p);
  for (int32_t i = 0; i < p->ItemCount(); ++i) {
    TcxShellItemInfo* item = p->Item(i);
    // Every folder is checked for subfolders in the background (its expand button follows).
    if (item->IsFolder && !item->IsRemovable && p->FetchAllInBackground()) p->RequestItemInfo(i, false);
    AddItemNode(parent, item, i);
  }
  if (parent->Count() == 0) parent->SetHasChildren(false);
}

void TcxCustomInnerShellTreeView::SHMItemUpdated(TMessage& m) {
  m.Result = 0;
  TcxShellTreeItemProducer* p = ProducerOfMessage(m.LParam);
  if (!p) return;
  const auto index = static_cast<int32_t>(m.WParam);
  TcxProducerReadLock read(p);
  if (index < 0 || index >= p->ItemCount() || index >= p->Node->Count()) return;
  ApplyItem(p->Node->Item(index), p->Item(index));
}

void TcxCustomInnerShellTreeView::SHMItemRemoved(TMessage& m) {
  m.Result = 0;
  TcxShellTreeItemProducer* p = ProducerOfMessage(m.LParam);
  const auto index = static_cast<int32_t>(m.WParam);
  if (p && index >= 0 && index < p->Node->Count()) p->Node->Item(index)->Delete();
}

void TcxCustomInnerShellTreeView::SHMItemAdded(TMessage& m) {
  m.Result = 0;
  TcxShellTreeItemProducer* p = ProducerOfMessage(m.LParam);
  if (!p) return;
  const auto index = static_cast<int32_t>(m.WParam);
  TcxProducerReadLock read(p);
  if (index < 0 || index >= p->ItemCount()) return;
  AddItemNode(p->Node, p->Item(index), index);
}

void TcxCustomInnerShellTreeView::SHMOptionsChanged(TMessage& m) {
  m.Result = 0;
  if (!ComponentState().Contains(csLoading)) LoadNode(nullptr, false);
}

bool TcxCustomInnerShellTreeView::Reconcile(TcxShellTreeItemProducer* producer) {
  const TcxShellFolderRef folder = producer->FolderInterface();
  if (!folder) return false;
  auto e = folder->EnumObjects(producer->GetEnumFlags());
  if (!e) return false;
  std::vector<std::unique_ptr<TcxShellItemInfo>> fresh;
  while (LPITEMIDLIST pidl = e->Next()) {
    TcxPidlHolder hold(pidl);
    auto item = std::make_unique<TcxShellItemInfo>(folder.get(), false, pidl, producer->FolderAbsPidl());
    if (!item->DisplayName.empty()) fresh.push_back(std::move(item));
  }
  {
    std::lock_guard<std::mutex> sorting(cxShellSortMutex());
    TcxCustomItemProducer::SortItems(fresh);
  }
  // Notifications go out without the write lock: their handlers read the items.
  std::vector<std::pair<UINT, int32_t>> notes;
  producer->CancelRequests();
  {
    producer->BeginWrite();
    ScopeExit unlock([&] { producer->EndWrite(); });
    auto& items = producer->Items();
    for (int32_t i = 0; i < static_cast<int32_t>(items.size());) {
      auto found = std::find_if(fresh.begin(), fresh.end(), [&](const auto& n) {
        return folder->CompareIDs(n->ItemPidl, items[static_cast<size_t>(i)]->ItemPidl) == 0;
      });
      if (found != fresh.end()) {
        (*found)->FetchInfo(folder.get(), producer->FolderAbsPidl());
        items[static_cast<size_t>(i)] = std::move(*found);
        fresh.erase(found);
        ++i;
      } else {
        items.erase(items.begin() + i);
        notes.emplace_back(SHM_ITEMREMOVED, i);
      }
    }
    for (auto& n : fresh) {
      n->FetchInfo(folder.get(), producer->FolderAbsPidl());
      items.push_back(std::move(n));
      notes.emplace_back(SHM_ITEMADDED, static_cast<int32_t>(items.size()) - 1);
    }
  }
  for (auto [message, index] : notes) {
    if (message == SHM_ITEMREMOVED) producer->NotifyItemRemoved(index);
    else producer->NotifyItemAdded(index);
  }
  return true;
}

TTreeNode* TcxCustomInnerShellTreeView::FindNode(LPCITEMIDLIST pidl) {
  FRoot->CheckRootIfIdle();
  TTreeNode* node = Items()->GetFirstNode();
  if (!node || !pidl || !FRoot->RootPidl()) return nullptr;
  if (IsSamePidl(pidl, FRoot->RootPidl())) return node;
  if (!IsParentPidl(FRoot->RootPidl(), pidl)) return nullptr;
  LPCITEMIDLIST rest = reinterpret_cast<LPCITEMIDLIST>(reinterpret_cast<const BYTE*>(pidl) + GetPidlSize(FRoot->RootPidl()));
  for (LPCITEMIDLIST it = rest; it && GetPidlSize(it) != 0; it = GetNextItemId(it)) {
    TcxPidlHolder one(CopyFirstItemId(it));
    const int32_t index = ProducerOf(node)->IndexOfPidl(one.Get());
    if (index < 0 || index >= node->Count()) return nullptr;
    node = node->Item(index);
  }
  return node;
}

LPCITEMIDLIST TcxCustomInnerShellTreeView::GetNodePidl(TTreeNode* node) {
  if (!node) node = Selected() ? Selected() : Items()->GetFirstNode();
  if (!node) return nullptr;
  TTreeNode* parent = node->Parent();
  if (!parent) return FRoot->RootPidl();
  TcxShellTreeItemProducer* pp = ProducerOf(parent);
  TcxProducerReadLock read(pp);
  const int32_t index = node->Index();
  return index < pp->ItemCount() ? pp->Item(index)->FullPidl : nullptr;
}

void TcxCustomInnerShellTreeView::SaveState() {
  TTreeNode* top = TopItem();
  FSavedTopIndex = top ? top->AbsoluteIndex() : -1;
  for (LPITEMIDLIST p : FSavedExpanded) FreePidl(p);
  FSavedExpanded.clear();
  for (TTreeNode* n = Items()->GetFirstNode(); n; n = n->GetNext())
    if (n->Expanded()) FSavedExpanded.push_back(n->Parent() ? CopyPidl(GetNodePidl(n)) : nullptr);
  FreePidl(FSavedSelection);
  FSavedSelection = Selected() ? CopyPidl(GetNodePidl(Selected())) : nullptr;
}

void TcxCustomInnerShellTreeView::RestoreState() {
  for (LPITEMIDLIST p : FSavedExpanded) {
    if (TTreeNode* n = FindNode(p ? p : FRoot->RootPidl())) n->Expand(false);
    FreePidl(p);
  }
  FSavedExpanded.clear();
  if (FSavedTopIndex >= 0 && FSavedTopIndex < Items()->Count()) SetTopItem(Items()->Item(FSavedTopIndex));
  if (FSavedSelection) {
    // The nearest folder that still exists takes the selection.
    TcxPidlHolder p(CopyPidl(FSavedSelection));
    while (!FindNode(p.Get()) && GetPidlSize(p.Get()) > GetPidlSize(FRoot->RootPidl())) p.Reset(GetParentPidl(p.Get()));
    if (FindNode(p.Get())) PostMessage(Handle(), SHM_SELECTPIDL, reinterpret_cast<WPARAM>(p.Release()), 0);
  }
  FreePidl(FSavedSelection);
  FSavedSelection = nullptr;
}

void TcxCustomInnerShellTreeView::SHMRebuildTree(TMessage& m) {
  m.Result = 0;
  if (FRegisteringNotification || FRebuilding) return;
  FRebuilding = true;
  ScopeExit done([&] { FRebuilding = false; });
  Items()->BeginUpdate();
  ScopeExit end([&] { Items()->EndUpdate(); });
  SaveState();
  ClearNodes();
  LoadNode(nullptr, false);
  RestoreState();
}

void TcxCustomInnerShellTreeView::SHMSelectPidl(TMessage& m) {
  m.Result = 0;
  TcxPidlHolder pidl(reinterpret_cast<LPITEMIDLIST>(m.WParam));
  SendMessage(Handle(), SHM_NAVIGATE, reinterpret_cast<WPARAM>(pidl.Get()), 0);
  SyncLinked();
}

void TcxCustomInnerShellTreeView::NavigateTo(LPCITEMIDLIST pidl) {
  FNavigating = true;
  ScopeExit done([&] { FNavigating = false; });
  Items()->BeginUpdate();
  ScopeExit end([&] { Items()->EndUpdate(); });
  LPCITEMIDLIST root = FRoot->RootPidl();
  if (!root) return;
  // Only a list below the root (or the root itself) is walked; anything else becomes the new root.
  if (!IsParentPidl(root, pidl)) {
    FRoot->SetRootPidl(pidl);
    if (TTreeNode* first = Items()->GetFirstNode()) SetSelected(first);
    return;
  }
  TTreeNode* node = Items()->GetFirstNode();
  if (!node) return;
  SetSelected(node);
  LPCITEMIDLIST rest = reinterpret_cast<LPCITEMIDLIST>(reinterpret_cast<const BYTE*>(pidl) + GetPidlSize(root));
  for (LPCITEMIDLIST it = rest; it && GetPidlSize(it) != 0; it = GetNextItemId(it)) {
    CanExpand(node);  // loads the children when not yet loaded
    TcxPidlHolder one(CopyFirstItemId(it));
    const int32_t index = ProducerOf(node)->IndexOfPidl(one.Get());
    if (index < 0 || index >= node->Count()) break;
    node = node->Item(index);
    SetSelected(node);
  }
  node->MakeVisible();
}

void TcxCustomInnerShellTreeView::SHMNavigate(TMessage& m) {
  m.Result = 0;
  if (auto pidl = reinterpret_cast<LPCITEMIDLIST>(m.WParam)) NavigateTo(pidl);
}

void TcxCustomInnerShellTreeView::SHMSyncRoot(TMessage& m) {
  m.Result = 0;
  if (Parent() && Parent()->ComponentState().Contains(csLoading)) return;
  FRoot->AssignFromLinked(reinterpret_cast<TcxCustomShellRoot*>(m.WParam));
}

void TcxCustomInnerShellTreeView::Change(TTreeNode* node) {
  inherited::Change(node);
  if (!Selected() || (FRebuilding && !FNavigating)) return;
  LoadNode(Selected(), !FNavigating);
  if (!FNavigating) SyncLinked();
}

void TcxCustomInnerShellTreeView::SyncLinked() {
  if (!Items()->GetFirstNode() || (!FListView && !FComboBox)) return;
  TcxPidlHolder pidl(CopyPidl(GetNodePidl(nullptr)));
  if (!pidl.Get()) return;
  if (FListView) FListView->NavigateTo(pidl.Get());
  if (FComboBox && FComboBox->Parent()) SendMessage(FComboBox->Handle(), SHM_NAVIGATE, reinterpret_cast<WPARAM>(pidl.Get()), 0);
}

void TcxCustomInnerShellTreeView::RootFolderChanged(TObject*) {
  if (Parent() && Parent()->ComponentState().Contains(csLoading)) return;
  if (FListView && FListView->HandleAllocated())
    SendMessage(FListView->Handle(), SHM_SYNCROOT, reinterpret_cast<WPARAM>(FRoot), 0);
  if (FComboBox && FComboBox->HandleAllocated())
    SendMessage(FComboBox->Handle(), SHM_SYNCROOT, reinterpret_cast<WPARAM>(FRoot), 0);
}

void TcxCustomInnerShellTreeView::SetListView(TcxCustomInnerShellListView* list) {
  if (FListView == list) return;
  if (FListView) {
    FListView->SetTreeView(nullptr);
    FListView->RemoveFreeNotification(this);
  }
  FListView = list;
  if (list) {
    list->FreeNotification(this);
    list->SetTreeView(this);
    SyncLinked();
  }
}

void TcxCustomInnerShellTreeView::RegisterNotification() {
  if (FRegisteringNotification) return;
  FRegisteringNotification = true;
  ScopeExit done([&] { FRegisteringNotification = false; });
  if (FOptions->TrackShellChanges() && Items()->GetFirstNode() && HandleAllocated())
    RegisterChangeNotification(GetNodePidl(nullptr), Handle(), SHM_REBUILDTREE, FChangeNotification);
  else
    UnregisterChangeNotification(FChangeNotification);
}

void TcxCustomInnerShellTreeView::RefreshTree() {
  if (!FRoot->FolderInterface()) FRoot->CheckRoot();
  SendMessage(Handle(), SHM_REBUILDTREE, reinterpret_cast<WPARAM>(FRoot->RootPidl()), 0);
}

void TcxCustomInnerShellTreeView::KeyDown(uint16_t& key, TShiftState shift) {
  inherited::KeyDown(key, shift);
  if (key == VK_F5 && !IsEditing()) RefreshTree();
}

bool TcxCustomInnerShellTreeView::CanEdit(TTreeNode* node) {
  TTreeNode* parent = node ? node->Parent() : nullptr;
  if (!parent) return false;  // the root node is never renamed
  TcxShellTreeItemProducer* pp = ProducerOf(parent);
  bool can = false;
  {
    TcxProducerReadLock read(pp);
    can = node->Index() < pp->ItemCount() && pp->Item(node->Index())->CanRename;
  }
  return can && inherited::CanEdit(node);
}

void TcxCustomInnerShellTreeView::Edit(TTreeNode* node, String& s) {
  inherited::Edit(node, s);
  TTreeNode* parent = node->Parent();
  if (!parent) return;
  TcxShellTreeItemProducer* pp = ProducerOf(parent);
  pp->CancelRequests();
  pp->BeginWrite();
  ScopeExit unlock([&] { pp->EndWrite(); });
  const int32_t index = node->Index();
  if (index >= pp->ItemCount() || !pp->FolderInterface()) return;
  TcxShellItemInfo* item = pp->Item(index);
  LPITEMIDLIST fresh = nullptr;
  if (!pp->FolderInterface()->SetNameOf(item->ItemPidl, s, &fresh)) {
    s = item->DisplayName;  // refused: the node keeps its name
    return;
  }
  TcxPidlHolder hold(fresh);
  item->SetPidl(pp->FolderInterface().get(), pp->FolderAbsPidl(), fresh);
  // The node's own folder moved with the name: its children are read again when next expanded.
  if (TcxShellTreeItemProducer* own = static_cast<TcxShellTreeItemProducer*>(node->Data())) {
    node->SetData(nullptr);
    delete own;
    node->DeleteChildren();
    node->SetHasChildren(item->IsFolder);
  }
}

void TcxCustomInnerShellTreeView::Delete(TTreeNode* node) {
  if (auto* p = static_cast<TcxShellTreeItemProducer*>(node->Data())) {
    node->SetData(nullptr);
    delete p;
  }
  inherited::Delete(node);
}

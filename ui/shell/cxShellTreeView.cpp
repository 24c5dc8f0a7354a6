// The inner shell tree view: the folders below the root as nodes, each node with a producer of its own,
// loaded when first expanded or selected, rebuilt after changes outside keeping expansion and selection.
#include <unistd.h>

#include <algorithm>
#include <unordered_map>

#include "forms/Forms.h"
#include "rtl/ObjLinks.h"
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
RTL_MESSAGE(TcxCustomInnerShellTreeView, SHM_REFRESHFOLDER, SHMRefreshFolder);
RTL_MESSAGE(TcxCustomInnerShellTreeView, CN_NOTIFY, CNNotify);
RTL_MESSAGE(TcxCustomInnerShellTreeView, CM_HINTSHOW, CMHintShow);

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
  if (!Node() || !wnd) return;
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
  FGatherer = std::make_unique<TcxShellItemsInfoGatherer>(this);
  FRoot = std::make_unique<TcxShellTreeRoot>(this, nullptr);
  FRoot->OnFolderChanged = TNotifyEvent(this, &TcxCustomInnerShellTreeView::RootFolderChanged);
  FDragDropSettings = std::make_unique<TcxDragDropSettings>();
  FOptions = std::make_unique<TcxShellTreeViewOptions>(this);
  FOptions->OnShowToolTipChanged = TNotifyEvent(this, &TcxCustomInnerShellTreeView::ShowToolTipChanged);
  FDropTarget.Settings = FDragDropSettings.get();
  FDropTarget.FolderAt = [this](POINT screen, std::string& folder) { return DropFolderAt(screen, folder); };
  FDropTarget.ClearHighlight = [this] {
    if (HandleAllocated() && DropTarget()) SetDropTarget(nullptr);
  };
  FDropTarget.ScrollNear = [this](POINT screen) {
    if (HandleAllocated()) cxShellScrollNearEdge(this, screen, static_cast<int>(::SendMessage(Handle(), TVM_GETITEMHEIGHT, 0, 0)));
  };
  // The folder's node shows what came: its producer re-read after the drop has run its course.
  FDropTarget.Dropped = [this](const std::string& folder) {
    TcxPidlHolder pidl(PathToPidl(folder));
    TTreeNode* node = FindNode(pidl.Get());
    if (!node || !HandleAllocated()) return;
    TcxShellTreeItemProducer* p = ProducerOf(node);
    if (p->FolderInterface())
      PostMessage(Handle(), SHM_REFRESHFOLDER, reinterpret_cast<WPARAM>(p), 0);
    else
      node->SetHasChildren(true);  // read when opened
  };
  SetDoubleBuffered(true);
  SetRightClickSelect(true);
  SetHideSelection(false);
  SetShowHint(FOptions->ShowToolTip());
}

void TcxCustomInnerShellTreeView::CreateParams(TCreateParams& p) {
  inherited::CreateParams(p);
  if (FShowInfoTips) p.Style = (p.Style & ~TVS_NOTOOLTIPS) | TVS_INFOTIP;
}

void TcxCustomInnerShellTreeView::ApplyToolTipStyles() {
  SetShowHint(FShowInfoTips || FOptions->ShowToolTip());
  if (!HandleAllocated()) return;
  auto style = static_cast<DWORD>(GetWindowLong(Handle(), GWL_STYLE));
  style = (style & ~TVS_INFOTIP) | TVS_NOTOOLTIPS;
  if (FShowInfoTips || FOptions->ShowToolTip()) style &= ~(TVS_INFOTIP | TVS_NOTOOLTIPS);
  if (FShowInfoTips) style |= TVS_INFOTIP;
  SetWindowLong(Handle(), GWL_STYLE, static_cast<LONG>(style));
}

void TcxCustomInnerShellTreeView::SetShowInfoTips(bool v) {
  FShowInfoTips = v;
  ApplyToolTipStyles();
}

void TcxCustomInnerShellTreeView::ShowToolTipChanged(TObject*) {
  // The tree's own property follows only while there is no window (setting it makes the window again);
  // a live window takes the styles.
  if (!HandleAllocated()) SetToolTips(FOptions->ShowToolTip());
  ApplyToolTipStyles();
}

TcxCustomInnerShellTreeView::~TcxCustomInnerShellTreeView() {
  SetListView(nullptr);
  UnregisterChangeNotification(FChangeNotification);
  ClearNodes();
  for (LPITEMIDLIST p : FSavedExpanded) FreePidl(p);
  FreePidl(FSavedSelection);
  FGatherer.reset();  // every node producer is gone: the thread stops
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
  return p && IsLiveProducer(p) && p->Node() ? p : nullptr;
}

void TcxCustomInnerShellTreeView::CreateWnd() {
  inherited::CreateWnd();
  FNotifyWindow = Handle();
  ::SendMessage(Handle(), TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(cxShellSmallImages()));
  if (!FRoot->RootPidl()) FRoot->CheckRoot();
  else LoadNode(nullptr, false);
  RegisterDragDrop(Handle(), &FDropTarget);
}

void TcxCustomInnerShellTreeView::DestroyWnd() {
  FNotifyWindow = nullptr;
  RevokeDragDrop(Handle());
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
  producer->SetNode(node);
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
  if (node->Count() == 0 && node->HasChildren() != item->HasChildren) node->SetHasChildren(item->HasChildren);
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
  TTreeNode* parent = p->Node();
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
  if (index < 0 || index >= p->ItemCount() || index >= p->Node()->Count()) return;
  ApplyItem(p->Node()->Item(index), p->Item(index));
}

void TcxCustomInnerShellTreeView::SHMItemRemoved(TMessage& m) {
  m.Result = 0;
  TcxShellTreeItemProducer* p = ProducerOfMessage(m.LParam);
  const auto index = static_cast<int32_t>(m.WParam);
  if (p && index >= 0 && index < p->Node()->Count()) p->Node()->Item(index)->Delete();
}

void TcxCustomInnerShellTreeView::SHMItemAdded(TMessage& m) {
  m.Result = 0;
  TcxShellTreeItemProducer* p = ProducerOfMessage(m.LParam);
  if (!p) return;
  const auto index = static_cast<int32_t>(m.WParam);
  TcxProducerReadLock read(p);
  if (index < 0 || index >= p->ItemCount()) return;
  AddItemNode(p->Node(), p->Item(index), index);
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
  TCursor saved = Screen ? Screen->Cursor() : crDefault;
  if (Screen) Screen->SetCursor(crHourGlass);
  ScopeExit cursor([&] {
    if (Screen) Screen->SetCursor(saved);
  });
  // The folder's entries by name, and whether each is a folder (as the listing tells it: nothing is asked
  // of an entry the tree knows already).
  std::unordered_map<std::string, bool> present;
  while (LPITEMIDLIST pidl = e->Next()) {
    TcxPidlHolder hold(pidl);
    present.emplace(PidlItemName(pidl), e->LastIsFolder());
  }
  // The merge is linear in the folder's size: an item that is still there (same name, same kind) keeps its
  // record and what was fetched for it, the others go, and the new ones are read, fetched at once and
  // put at their places in the sorted order (folders first). Notifications go out after the write lock:
  // their handlers read the items.
  std::vector<std::pair<UINT, int32_t>> notes;
  producer->CancelRequests();
  {
    producer->BeginWrite();
    ScopeExit unlock([&] { producer->EndWrite(); });
    auto& items = producer->Items();
    std::vector<std::unique_ptr<TcxShellItemInfo>> kept;
    kept.reserve(items.size());
    int32_t removed = 0;
    for (size_t i = 0; i < items.size(); ++i) {
      auto found = present.find(PidlItemName(items[i]->ItemPidl));
      if (found != present.end() && found->second == items[i]->IsFolder) {
        present.erase(found);
        // Kept, but read again: its icon, its hidden and link marks may have changed (its children are
        // looked at again in the background below).
        items[i]->InfoFetched = false;
        items[i]->FetchInfo(folder.get(), producer->FolderAbsPidl());
        kept.push_back(std::move(items[i]));
      } else {
        notes.emplace_back(SHM_ITEMREMOVED, static_cast<int32_t>(i) - removed);
        ++removed;
      }
    }
    std::vector<std::unique_ptr<TcxShellItemInfo>> added;
    for (const auto& [name, isFolder] : present) {
      (void)isFolder;
      TcxPidlHolder pidl(CreateItemPidl(name));
      auto item = std::make_unique<TcxShellItemInfo>(folder.get(), false, pidl.Get(), producer->FolderAbsPidl());
      if (item->DisplayName.empty()) continue;
      item->FetchInfo(folder.get(), producer->FolderAbsPidl());
      added.push_back(std::move(item));
    }
    {
      std::lock_guard<std::mutex> sorting(cxShellSortMutex());
      TcxCustomItemProducer::SortItems(added);
    }
    // Both lists are sorted: each new item goes where a binary search among the kept ones puts it.
    struct Key {
      bool Folder;
      std::string Sort, Name;
    };
    auto keyOf = [](const TcxShellItemInfo& item) {
      std::string name = PidlItemName(item.ItemPidl);
      return Key{item.IsFolder, TcxShellFolder::SortKey(name), name};
    };
    auto before = [](const Key& a, const Key& b) {
      if (a.Folder != b.Folder) return a.Folder;
      if (int r = a.Sort.compare(b.Sort); r != 0) return r < 0;
      return a.Name < b.Name;
    };
    items.clear();
    items.reserve(kept.size() + added.size());
    size_t k = 0;
    for (auto& item : added) {
      const Key key = keyOf(*item);
      const size_t at = static_cast<size_t>(
          std::upper_bound(kept.begin() + static_cast<std::ptrdiff_t>(k), kept.end(), key,
                           [&](const Key& a, const std::unique_ptr<TcxShellItemInfo>& b) { return before(a, keyOf(*b)); }) -
          kept.begin());
      while (k < at) items.push_back(std::move(kept[k++]));
      items.push_back(std::move(item));
      notes.emplace_back(SHM_ITEMADDED, static_cast<int32_t>(items.size()) - 1);
    }
    while (k < kept.size()) items.push_back(std::move(kept[k++]));
  }
  for (auto [message, index] : notes) {
    if (message == SHM_ITEMREMOVED) producer->NotifyItemRemoved(index);
    else producer->NotifyItemAdded(index);
  }
  // The kept nodes show what was read again; every folder is checked for subfolders in the background
  // (its expand button follows), as when the folder was first read.
  TTreeNode* parent = producer->Node();
  TcxProducerReadLock read(producer);
  for (int32_t i = 0; i < producer->ItemCount(); ++i) {
    TcxShellItemInfo* item = producer->Item(i);
    if (parent && i < parent->Count()) ApplyItem(parent->Item(i), item);
    if (item->IsFolder && !item->IsRemovable && producer->FetchAllInBackground()) producer->RequestItemInfo(i, false);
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
  if (FRegisteringNotification || FRebuilding || FDropTarget.Active()) return;
  // A change in the watched folder (the selected node's): that node's children are reconciled with the
  // folder, the rest of the tree stays as it is; a refresh (F5, with the root's list) rebuilds it all.
  // When the watched folder itself went away (or moved), the whole tree is rebuilt: the selection then
  // falls back to the nearest folder that is left.
  if (m.WParam == 0 && m.LParam == 0) {
    TTreeNode* node = Selected() ? Selected() : Items()->GetFirstNode();
    if (!node) return;
    LPCITEMIDLIST pidl = GetNodePidl(node);
    if (pidl && TcxShellFolder::Bind(pidl)) {
      auto* p = static_cast<TcxShellTreeItemProducer*>(node->Data());
      if (p && p->FolderInterface()) {
        if (Reconcile(p)) return;
      } else {
        // Not read yet: only whether it has anything to show may have changed.
        if (TTreeNode* parent = node->Parent()) {
          TcxShellTreeItemProducer* pp = ProducerOf(parent);
          node->SetHasChildren(HasSubFolders(pp->FolderInterface().get(), pidl, pp->GetEnumFlags()));
        }
        return;
      }
    }
  }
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
  // While a context menu is open the selection waits for it to close.
  if (FMenuOpen) {
    PostMessage(Handle(), SHM_SELECTPIDL, m.WParam, m.LParam);
    return;
  }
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
    SendMessage(FListView->Handle(), SHM_SYNCROOT, reinterpret_cast<WPARAM>(FRoot.get()), 0);
  if (FComboBox && FComboBox->HandleAllocated())
    SendMessage(FComboBox->Handle(), SHM_SYNCROOT, reinterpret_cast<WPARAM>(FRoot.get()), 0);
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
    node->SetText(s);
    return;
  }
  TcxPidlHolder hold(fresh);
  item->SetPidl(pp->FolderInterface().get(), pp->FolderAbsPidl(), fresh);
  // The node shows the new name as its folder shows it (a name outside UTF-8 by its bytes' escapes, in
  // capitals whatever was typed) at once, not once the item's details come back from their thread.
  s = item->DisplayName;
  node->SetText(s);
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

// ---- dropping, dragging, the context menu, info tips ---------------------------------------------------------------

void TcxCustomInnerShellTreeView::SHMRefreshFolder(TMessage& m) {
  m.Result = 0;
  auto* p = reinterpret_cast<TcxShellTreeItemProducer*>(m.WParam);
  if (!p || !IsLiveProducer(p) || !p->Node()) return;
  // The drop ran to its end before this message: the folder is read at once.
  if (!Reconcile(p)) LoadNode(p->Node(), false);
}

void TcxCustomInnerShellTreeView::RefreshNodeFolder(TTreeNode* node) {
  if (!node) return;
  auto* p = static_cast<TcxShellTreeItemProducer*>(node->Data());
  if (p && p->FolderInterface()) {
    if (!Reconcile(p)) LoadNode(node, false);
  } else {
    node->SetHasChildren(true);
  }
}

bool TcxCustomInnerShellTreeView::DropFolderAt(POINT screen, std::string& folder) {
  if (!HandleAllocated()) return false;
  const POINT client = ScreenToClient(screen);
  TTreeNode* node = GetNodeAt(client.x, client.y);
  LPCITEMIDLIST pidl = node ? GetNodePidl(node) : nullptr;
  bool isFolder = node && !node->Parent();
  if (node && node->Parent()) {
    TcxShellTreeItemProducer* pp = ProducerOf(node->Parent());
    TcxProducerReadLock read(pp);
    isFolder = node->Index() < pp->ItemCount() && pp->Item(node->Index())->IsFolder;
  }
  folder = isFolder && pidl ? PidlToPath(pidl) : std::string();
  const bool takes = !folder.empty() && access(folder.c_str(), W_OK) == 0;
  if (DropTarget() != (takes ? node : nullptr)) SetDropTarget(takes ? node : nullptr);
  return takes;
}

void TcxCustomInnerShellTreeView::DragNode(TTreeNode* node) {
  if (!node || !node->Parent()) return;  // the root is not dragged
  SetSelected(node);
  TcxShellTreeItemProducer* pp = ProducerOf(node->Parent());
  std::string path;
  {
    TcxProducerReadLock read(pp);
    if (node->Index() >= pp->ItemCount()) return;
    path = PidlToPath(pp->Item(node->Index())->FullPidl);
  }
  TcxPidlHolder parentPidl(CopyPidl(pp->FolderAbsPidl()));
  TMemoryDataObject data(CFSTR_URILIST, FileUrisFromPaths({path}));
  TcxDropSource source(this);
  DWORD effect = DROPEFFECT_NONE;
  TObjectLink<TcxCustomInnerShellTreeView> alive(this);
  DoDragDrop(&data, &source, FDragDropSettings->DropEffectMask(), &effect);
  if (!alive) return;
  // The node's folder read again: what moved away is gone (nodes may have changed meanwhile: found again).
  RefreshNodeFolder(FindNode(parentPidl.Get()));
}

void TcxCustomInnerShellTreeView::CNNotify(TMessage& m) {
  auto* hdr = reinterpret_cast<NMHDR*>(m.LParam);
  if (!ComponentState().Contains(csDestroying) && (hdr->code == TVN_BEGINDRAG || hdr->code == TVN_BEGINRDRAG) &&
      FDragDropSettings->AllowDragObjects()) {
    m.Result = 0;
    auto* nm = reinterpret_cast<NMTREEVIEW*>(hdr);
    DragNode(GetNodeAt(nm->ptDrag.x, nm->ptDrag.y));
    return;
  }
  inherited::CNNotify(m);
}

void TcxCustomInnerShellTreeView::DoContextPopup(POINT mousePos, bool& handled) {
  const bool keyboard = mousePos.x == -1 && mousePos.y == -1;
  TTreeNode* node = keyboard ? Selected() : GetNodeAt(mousePos.x, mousePos.y);
  if (!node || !FOptions->ContextMenus()) {
    inherited::DoContextPopup(mousePos, handled);
    return;
  }
  handled = true;
  if (!node->Parent()) return;  // the root node shows nothing
  // The item's lists, read under its folder's read lock, which is given up before the menu runs its loop:
  // a rebuild may replace the nodes meanwhile, so the node is found again by its list afterwards.
  TcxShellTreeItemProducer* pp = ProducerOf(node->Parent());
  TcxPidlHolder item, full;
  bool canRename = false;
  TcxShellFolderRef folder;
  {
    TcxProducerReadLock read(pp);
    const int32_t index = node->Index();
    if (index >= pp->ItemCount()) return;
    item.Reset(CopyPidl(pp->Item(index)->ItemPidl));
    full.Reset(CopyPidl(pp->Item(index)->FullPidl));
    canRename = pp->Item(index)->CanRename;
    folder = pp->FolderInterface();
  }
  POINT client = mousePos;
  if (keyboard) {
    const RECT r = node->DisplayRect(true);
    client = POINT{r.left + 4, r.bottom};
  }
  TcxShellVerb verb = svNone;
  {
    FMenuOpen = true;
    ScopeExit closed([&] { FMenuOpen = false; });
    verb = ShowShellContextMenu(Handle(), folder.get(), {item.Get()}, ClientToScreen(client), canRename);
  }
  RunVerb(verb, full.Get());
}

void TcxCustomInnerShellTreeView::RunVerb(TcxShellVerb verb, LPCITEMIDLIST nodePidl) {
  if (verb == svNone || !nodePidl) return;
  const std::string path = PidlToPath(nodePidl);
  const bool isFolder = TcxShellFolder::Bind(nodePidl) != nullptr;
  switch (verb) {
    case svOpen:
      // A folder opens here: its node is selected (and the linked views follow).
      if (!isFolder) {
        cxShellRunFileVerb(svOpen, {path});
      } else if (TTreeNode* node = FindNode(nodePidl)) {
        SetSelected(node);
      }
      return;
    case svCopy: cxShellRunFileVerb(svCopy, {path}); return;
    case svTrash: {
      TcxPidlHolder parent(GetParentPidl(nodePidl));
      ScopeExit refresh([&] { RefreshNodeFolder(FindNode(parent.Get())); });
      cxShellRunFileVerb(svTrash, {path});
      return;
    }
    case svRename:
      if (TTreeNode* node = FindNode(nodePidl)) node->EditText();
      return;
    case svNewFolder: {
      // Inside the folder of the node (a file's: its parent folder), shown expanded with the new node in edit.
      TcxPidlHolder target(isFolder ? CopyPidl(nodePidl) : GetParentPidl(nodePidl));
      std::string error;
      const std::string name = cxShellNewFolder(PidlToPath(target.Get()), error);
      if (name.empty()) throw EcxShellError(Format(cxSCannotMakeFolder, {String(error)}));
      TTreeNode* node = FindNode(target.Get());
      if (!node) return;
      RefreshNodeFolder(node);
      node->Expand(false);
      TcxPidlHolder item(CreateItemPidl(name));
      TcxPidlHolder made(ConcatPidls(target.Get(), item.Get()));
      if (TTreeNode* added = FindNode(made.Get())) {
        SetSelected(added);
        added->EditText();
      }
      return;
    }
    default: return;
  }
}

void TcxCustomInnerShellTreeView::CMHintShow(TMessage& m) {
  auto* info = reinterpret_cast<THintInfo*>(m.LParam);
  m.Result = 0;
  if (!info) return;
  info->HintStr.clear();
  TTreeNode* node = GetNodeAt(info->CursorPos.x, info->CursorPos.y);
  if (!node) return;
  // The tip stays while the pointer stays on the node; another node asks again.
  if (FShowInfoTips) {
    if (!node->Parent()) return;
    info->CursorRect = node->DisplayRect(false);
    info->HintStr = ProducerOf(node->Parent())->GetInfoTip(node->Index(), 1024);
    return;
  }
  // A label the tree cuts off (at either side) is shown whole, over the label itself.
  const RECT label = node->DisplayRect(true);
  if (!FOptions->ShowToolTip() || (label.left >= 0 && label.right <= ClientWidth())) return;
  if (info->CursorPos.x < label.left || info->CursorPos.x >= label.right) return;
  info->CursorRect = label;
  info->HintStr = node->Text();
  info->HintPos = ClientToScreen(POINT{label.left, label.top});
}


// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxShellTreeRoot)
RTL_DEFINE_CLASS(TcxShellTreeItemProducer)
RTL_DEFINE_CLASS(TcxCustomInnerShellTreeView)
RTL_DEFINE_CLASS(TcxShellTreeViewOptions)

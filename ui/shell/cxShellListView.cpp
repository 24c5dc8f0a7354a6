// The inner shell list view: an owner-data list of one folder's items, filled from its producer, with
// details gathered on the item-info thread, navigation, execution and renaming.
#include <unistd.h>

#include <algorithm>

#include "forms/Forms.h"
#include "rtl/ObjLinks.h"
#include "rtl/ScopeExit.h"
#include "rtl/TypInfo.h"
#include "ui/shell/cxShellControls.h"

// Shows a folder through four cooperating parts: a root that says which folder, a producer that
// holds its items, a gatherer that fetches slow details, and the list window that draws the rows.
// A change of root leads to RefreshContent, which empties the producer and has it read the folder
// again; the window then asks for each row through OwnerDataFetch. Details that come later return
// as posted messages that redraw single rows. The items are shared, so methods read them under the
// producer's read lock, copy what they need, and give the lock up before navigating, running files
// or showing a menu. Linked tree and combo controls are kept in step by messages.
RTL_MESSAGE(TcxCustomInnerShellListView, SHM_ITEMCOUNT, SHMItemCount);
RTL_MESSAGE(TcxCustomInnerShellListView, SHM_ITEMUPDATED, SHMItemUpdated);
RTL_MESSAGE(TcxCustomInnerShellListView, SHM_OPTIONSCHANGED, SHMOptionsChanged);
RTL_MESSAGE(TcxCustomInnerShellListView, SHM_REFRESHFOLDER, SHMRefreshFolder);
RTL_MESSAGE(TcxCustomInnerShellListView, SHM_SYNCROOT, SHMSyncRoot);
RTL_MESSAGE(TcxCustomInnerShellListView, CN_NOTIFY, CNNotify);
RTL_MESSAGE(TcxCustomInnerShellListView, CM_HINTSHOW, CMHintShow);

// ---- options, root, producer ----------------------------------------------------------------------------------

RTL_PUBLISHED(TcxShellListViewOptions) {
  prop("AutoNavigate", &TcxShellListViewOptions::AutoNavigate, &TcxShellListViewOptions::SetAutoNavigate)
      .Default(true);
}

// Copies the field directly, past the setter; a source of another class leaves it alone, and the
// inherited Assign deals with the rest.
void TcxShellListViewOptions::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TcxShellListViewOptions*>(Source)) FAutoNavigate = src->FAutoNavigate;
  inherited::Assign(Source);
}

TcxShellListRoot::TcxShellListRoot(TcxCustomInnerShellListView* AOwner, HWND AParentWindow)
    : TcxCustomShellRoot(AOwner, AParentWindow), FList(AOwner) {}

// The refill comes before the event, so a handler of OnRootChanged runs when the list has already
// turned to the new root.
void TcxShellListRoot::RootUpdated() {
  FList->RefreshContent();
  if (FList->OnRootChanged) FList->OnRootChanged(FList, this);
}

TcxShellListViewProducer::TcxShellListViewProducer(TcxCustomInnerShellListView* AOwner)
    : TcxCustomItemProducer(AOwner), FList(AOwner) {}

// Cleared here and not left to the base destructor, where virtual calls would no longer reach this
// class's overrides.
TcxShellListViewProducer::~TcxShellListViewProducer() { ClearItems(); }

DWORD TcxShellListViewProducer::GetEnumFlags() { return FList->Options()->EnumFlags(); }
TcxShellItemsInfoGatherer* TcxShellListViewProducer::GetGatherer() { return FList->Gatherer(); }
bool TcxShellListViewProducer::CanShowInfoTips() { return FList->Options()->ShowToolTip(); }

void TcxShellListViewProducer::ItemInfoFetched(TcxShellItemInfo* item) {
  // The detail texts are made here, off the main thread, once per item.
  if (!item->DetailsReady) item->FillDetails(nullptr, FolderInterface().get(), Details());
}

// Ignores the width it is passed and measures an "X" in the list's own font, so columns scale with
// it: if the X is 9 pixels wide, 9 goes to the base class. Without a window, or when measuring
// fails, 7 stands.
void TcxShellListViewProducer::InitDetails(const TcxShellFolderRef& folder, int32_t) {
  int32_t charWidth = 7;
  if (FList->HandleAllocated()) {
    HDC dc = GetDC(FList->Handle());
    HGDIOBJ old = SelectObject(dc, FList->Font()->Handle());
    SIZE size{};
    if (GetTextExtentPoint32(dc, "X", 1, &size) && size.cx > 0) charWidth = size.cx;
    // The old font must go back before the context is released, as a font still selected there
    // could not be deleted.
    SelectObject(dc, old);
    ReleaseDC(FList->Handle(), dc);
  }
  // The base class goes first, since BuildColumns reads the details it sets up.
  TcxCustomItemProducer::InitDetails(folder, charWidth);
  FList->BuildColumns();
}

void TcxShellListViewProducer::NotifyRequestDone(const TcxShellInfoRequest& request) {
  // Only rows someone looked at repaint; background fetches are shown when their rows come into view.
  HWND wnd = FList->NotifyWindow();
  // The index is all that travels with the message. The rows may have changed by the time it
  // arrives, so SHMItemUpdated checks it again against the count.
  if (!request.Priority || !wnd || request.Index < 0) return;
  PostMessage(wnd, SHM_ITEMUPDATED, static_cast<WPARAM>(request.Index), 0);
}

// ---- the list ---------------------------------------------------------------------------------------------------

TcxCustomInnerShellListView::TcxCustomInnerShellListView(TComponent* AOwner) : TCustomListView(AOwner) {
  // The gatherer is made ahead of the producer, which reaches it through the list in GetGatherer.
  FGatherer = std::make_unique<TcxShellItemsInfoGatherer>(this);
  FRoot = std::make_unique<TcxShellListRoot>(this, nullptr);
  FRoot->OnFolderChanged = TNotifyEvent(this, &TcxCustomInnerShellListView::RootFolderChanged);
  FDragDropSettings = std::make_unique<TcxDragDropSettings>();
  FOptions = std::make_unique<TcxShellListViewOptions>(this);
  FProducer = std::make_unique<TcxShellListViewProducer>(this);
  // Options has to exist by now; from here on a change of its tooltip setting reaches SetShowHint.
  FOptions->OnShowToolTipChanged = TNotifyEvent(this, &TcxCustomInnerShellListView::ShowToolTipChanged);
  FDropTarget.Settings = FDragDropSettings.get();
  FDropTarget.FolderAt = [this](POINT screen, std::string& folder) { return DropFolderAt(screen, folder); };
  FDropTarget.ClearHighlight = [this] { SetDropHighlight(-1); };
  FDropTarget.ScrollNear = [this](POINT screen) {
    // The rows' edge: below the detail view's header, a row high.
    TListItem* top = TopItem();
    if (!top) return;
    // With a top row from 24 to 44 the step is 20 and the upper edge 24. The limits keep the step
    // at 1 or more and the edge at 0 or more.
    const RECT r = top->DisplayRect(drBounds);
    cxShellScrollNearEdge(this, screen, std::max<int>(1, r.bottom - r.top), std::max<int>(0, r.top));
  };
  // The folder shows what came, also without change tracking.
  FDropTarget.Dropped = [this](const std::string&) {
    // Posted, not called, so the drop is finished before the folder is read again.
    if (HandleAllocated()) PostMessage(Handle(), SHM_REFRESHFOLDER, 0, 0);
  };
  // The window keeps a row count and no texts; the rows live in the producer and are handed over
  // by OwnerDataFetch.
  SetOwnerData(true);
  SetHideSelection(false);
  SetDragMode(dmManual);
  SetDoubleBuffered(true);
  // Info tips are the control's hints (the tip of the row under the pointer).
  SetShowHint(FOptions->ShowToolTip());
}

void TcxCustomInnerShellListView::ShowToolTipChanged(TObject*) { SetShowHint(FOptions->ShowToolTip()); }

TcxCustomInnerShellListView::~TcxCustomInnerShellListView() {
  // Ended first, so that folder changes stop asking for refreshes while the parts below are taken
  // down.
  UnregisterChangeNotification(FChangeNotification);
  FProducer.reset();  // its requests cancelled while the gatherer still runs
  FGatherer.reset();  // stops its thread
}

void TcxCustomInnerShellListView::CreateWnd() {
  inherited::CreateWnd();
  // Kept apart from Handle() so that it can be cleared at the very start of DestroyWnd, before the
  // window is gone.
  FNotifyWindow = Handle();
  ::SendMessage(Handle(), LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(cxShellSmallImages()));
  ::SendMessage(Handle(), LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(cxShellLargeImages()));
  // Hidden items are drawn "cut": the list asks for that state with each row.
  ::SendMessage(Handle(), LVM_SETCALLBACKMASK, LVIS_CUT, 0);
  // The drop target is a member of the list, so the registration must not outlive it; DestroyWnd
  // revokes it.
  RegisterDragDrop(Handle(), &FDropTarget);
  // A root without a pidl is settled by CheckRoot. One that is already set, as when the window is
  // created a second time, just needs its rows read into the new window.
  if (!FRoot->RootPidl()) FRoot->CheckRoot();
  else RefreshContent();
}

void TcxCustomInnerShellListView::DestroyWnd() {
  // Cleared before anything else, so that finished requests find no window to post to while this
  // one is going away.
  FNotifyWindow = nullptr;
  RevokeDragDrop(Handle());
  // The highlight went with the window. A stale index here would make SetDropHighlight take that
  // row for lit in the next window and skip it.
  FDropHighlight = -1;
  // The registration names this window's handle, so it ends while the handle is still valid;
  // RefreshContent makes a new one later.
  UnregisterChangeNotification(FChangeNotification);
  Columns()->Clear();
  inherited::DestroyWnd();
}

void TcxCustomInnerShellListView::Loaded() {
  inherited::Loaded();
  // In the designer the root is announced once loading is over, which fills the list and raises
  // OnRootChanged.
  if (ComponentState().Contains(csDesigning)) FRoot->RootUpdated();
}

// Rebuilds the list from the root: old items out, folder read in, change tracking moved to the
// folder now shown. Without a window the items are still cleared, but nothing is read; CreateWnd
// calls this again.
void TcxCustomInnerShellListView::RefreshContent() {
  FProducer->ClearItems();
  if (HandleAllocated() && IsWindow(Handle())) {
    if (FRoot->IsValid()) {
      if (FProducer->ItemCount() == 0) FProducer->ProcessFolder(FRoot->FolderInterface(), FRoot->RootPidl(), 10);
    } else {
      // An invalid root leaves no items, so the window's count must drop to zero too, or it would
      // go on asking for rows.
      Items()->SetCount(0);
    }
  }
  // Comes after the folder is read, because the pidl to watch is the producer's. With tracking
  // off, no window or no folder, an earlier registration is ended instead.
  if (FOptions->TrackShellChanges() && HandleAllocated() && FProducer->FolderAbsPidl())
    RegisterChangeNotification(FProducer->FolderAbsPidl(), Handle(), SHM_REFRESHFOLDER, FChangeNotification);
  else
    UnregisterChangeNotification(FChangeNotification);
  Refresh();
}

// Makes one column for each detail of the producer, and just in report view, the one that shows
// them. Clearing first keeps a rebuild from doubling them: four details give four columns however
// often this runs.
void TcxCustomInnerShellListView::BuildColumns() {
  if (ViewStyle() != vsReport) return;
  Columns()->BeginUpdate();
  // Ends the update on every way out, also when adding a column throws.
  ScopeExit end([&] { Columns()->EndUpdate(); });
  Columns()->Clear();
  TcxShellDetails* d = FProducer->Details();
  for (int32_t i = 0; i < d->Count(); ++i) {
    TListColumn* c = Columns()->Add();
    c->SetCaption(d->Items(i).Text);
    c->SetAlignment(d->Items(i).Alignment);
    c->SetWidth(d->Items(i).Width);
  }
}

// Fills one row on the window's demand from what is already known, and asks for the rest.
bool TcxCustomInnerShellListView::OwnerDataFetch(TListItem* item, TItemRequest request) {
  bool ask = false;
  {
    TcxProducerReadLock read(FProducer.get());
    const int32_t index = item->Index();
    // The window's count and the producer's can differ for a moment while a folder is re-read.
    // Such a row counts as handled and stays blank.
    if (index < 0 || index >= FProducer->ItemCount()) return true;
    TcxShellItemInfo* info = FProducer->Item(index);
    // Nothing costly here: what the enumeration gave shows at once, the rest comes from the item-info
    // thread, which repaints the row when it has it.
    item->SetCaption(info->DisplayName);
    item->SetImageIndex(info->IconIndex);
    item->SetOverlayIndex(info->OverlayIndex());
    if (ViewStyle() == vsReport && info->DetailsReady) item->SubItems()->Assign(info->Details);
    // Report view needs the details as well as the basic info. A row with its info fetched but no
    // details is asked for again in report view, but not in icon view.
    ask = !info->InfoFetched || (ViewStyle() == vsReport && !info->DetailsReady);
  }
  // Made after the read lock is given up, so the request never waits on the producer with that
  // lock held.
  if (ask) FProducer->RequestItemInfo(item->Index(), true);
  inherited::OwnerDataFetch(item, request);
  return true;
}

void TcxCustomInnerShellListView::CNNotify(TMessage& m) {
  // While the list is being destroyed its parts may already be gone, so notifications are dropped.
  if (ComponentState().Contains(csDestroying)) return;
  auto* hdr = reinterpret_cast<NMHDR*>(m.LParam);
  // Both mouse buttons start a shell drag here, and the inherited handler is passed over. With
  // dragging of objects turned off, the notification takes the inherited way below.
  if ((hdr->code == LVN_BEGINDRAG || hdr->code == LVN_BEGINRDRAG) && FDragDropSettings->AllowDragObjects()) {
    m.Result = 0;
    if (SelCount() > 0) DragSelection();
    return;
  }
  // The inherited handler fills in the row first; the state is adjusted afterwards so that it is
  // not overwritten.
  TCustomListView::CNNotify(m);
  if (hdr->code != LVN_GETDISPINFO) return;
  auto* di = reinterpret_cast<NMLVDISPINFO*>(hdr);
  if (!(di->item.mask & LVIF_STATE)) return;
  TcxProducerReadLock read(FProducer.get());
  const int32_t index = di->item.iItem;
  if (index < 0 || index >= FProducer->ItemCount()) return;
  // A leading dot hides a name as well as the flag does: ".profile" is drawn cut even when
  // IsHidden is false.
  const bool hidden = FProducer->Item(index)->IsHidden || FProducer->Item(index)->DisplayName[0] == '.';
  // Changes the cut bit alone and keeps the other state bits; the mask then tells the window that
  // this bit was answered.
  di->item.state = (di->item.state & ~LVIS_CUT) | (hidden ? LVIS_CUT : 0);
  di->item.stateMask |= LVIS_CUT;
}

void TcxCustomInnerShellListView::SHMItemCount(TMessage& m) {
  // The count arrives in WParam. It is set before the selection is dropped, so the clearing works
  // on the new rows.
  Items()->SetCount(static_cast<int32_t>(m.WParam));
  // A new folder's rows: nothing of the old selection applies.
  SetSelected(nullptr);
  SetItemFocused(nullptr);
  m.Result = 0;
}

void TcxCustomInnerShellListView::SHMItemUpdated(TMessage& m) {
  const auto index = static_cast<int32_t>(m.WParam);
  // The index was posted earlier and may belong to a longer list, so it is checked anew. The
  // redraw makes the window ask OwnerDataFetch for the row again, now with its details.
  if (HandleAllocated() && index >= 0 && index < Items()->Count())
    ::SendMessage(Handle(), LVM_REDRAWITEMS, static_cast<WPARAM>(index), static_cast<LPARAM>(index));
  m.Result = 0;
}

void TcxCustomInnerShellListView::SHMOptionsChanged(TMessage& m) {
  // Options set while the form loads would otherwise each cause a reading of the folder.
  if (!ComponentState().Contains(csLoading)) RefreshContent();
  m.Result = 0;
}

void TcxCustomInnerShellListView::SHMRefreshFolder(TMessage& m) {
  m.Result = 0;
  // A refresh message that is handled while a refresh is still running is dropped, so refreshes do
  // not nest. The guard is reset even if the refresh throws.
  if (FRefreshing) return;
  FRefreshing = true;
  ScopeExit done([&] { FRefreshing = false; });
  RefreshKeepSelection();
}

void TcxCustomInnerShellListView::SHMSyncRoot(TMessage& m) {
  m.Result = 0;
  if (Parent() && Parent()->ComponentState().Contains(csLoading)) return;
  // WParam carries the sender's root object itself, as RootFolderChanged sends it. The message is
  // sent and not posted, so the sender is still waiting while the root is read.
  FRoot->AssignFromLinked(reinterpret_cast<TcxCustomShellRoot*>(m.WParam));
}

// Takes ownership of target, which is freed on return. OnNavigating comes before the move but has
// no say in it; linked controls follow before OnNavigated is raised, and that event gets the
// root's own pidl rather than target.
void TcxCustomInnerShellListView::Navigate(LPITEMIDLIST target) {
  TcxPidlHolder hold(target);
  if (OnNavigating) OnNavigating(this, target, PidlToPath(target));
  FRoot->SetRootPidl(target);
  SyncLinked();
  if (OnNavigated) OnNavigated(this, FRoot->RootPidl(), FRoot->GetPath());
}

void TcxCustomInnerShellListView::NavigateInto(int32_t index) {
  LPITEMIDLIST target = nullptr;
  {
    TcxProducerReadLock read(FProducer.get());
    if (index < 0 || index >= FProducer->ItemCount() || !FProducer->Item(index)->IsFolder) return;
    // The item's pidl is relative to its folder, so the two are joined into an absolute one, which
    // Navigate then owns.
    target = ConcatPidls(FProducer->FolderAbsPidl(), FProducer->Item(index)->ItemPidl);
  }
  // Navigating clears the items under the write lock: the read lock is given up first.
  Navigate(target);
}

// Goes one level up from the folder the producer holds; with no folder read there is nothing to go
// up from.
void TcxCustomInnerShellListView::BrowseParent() {
  LPCITEMIDLIST current = FProducer->FolderAbsPidl();
  if (!current) return;
  LPITEMIDLIST target = GetParentPidl(current);
  if (IsSamePidl(target, current)) {
    FreePidl(target);  // the desktop has no parent
    return;
  }
  Navigate(target);
}

// Unlike Navigate it leaves the pidl to the caller, raises neither navigation event itself and
// does not call SyncLinked. Going to the folder already shown does nothing, which spares a
// re-read.
void TcxCustomInnerShellListView::NavigateTo(LPCITEMIDLIST pidl) {
  if (!pidl || IsSamePidl(pidl, FRoot->RootPidl())) return;
  if (!TcxShellFolder::Bind(pidl)) return;  // only folders
  FRoot->SetRootPidl(pidl);
}

void TcxCustomInnerShellListView::SyncLinked() {
  if (!FTreeView && !FComboBox) return;
  // The linked controls get a copy, so the pidl they work on stays whole even if handling the
  // message changes this root. SendMessage returns after they are done, and the copy is freed
  // then.
  TcxPidlHolder copy(CopyPidl(FRoot->RootPidl()));
  for (TWinControl* c : {FTreeView, FComboBox})
    if (c && c->Parent()) SendMessage(c->Handle(), SHM_NAVIGATE, reinterpret_cast<WPARAM>(copy.Get()), 0);
}

// Hands the root to linked controls that already have a window. Nothing is sent while the parent
// is loading, as the links may not be complete yet.
void TcxCustomInnerShellListView::RootFolderChanged(TObject*) {
  if (Parent() && Parent()->ComponentState().Contains(csLoading)) return;
  for (TWinControl* c : {FTreeView, FComboBox})
    if (c && c->HandleAllocated()) SendMessage(c->Handle(), SHM_SYNCROOT, reinterpret_cast<WPARAM>(FRoot.get()), 0);
}

void TcxCustomInnerShellListView::ExecuteItem(int32_t index) {
  std::string path;
  {
    TcxProducerReadLock read(FProducer.get());
    if (index < 0 || index >= FProducer->ItemCount()) return;
    // The path is taken under the lock and run after it, so starting a program does not hold up
    // writers. An item without a path is not run.
    path = PidlToPath(FProducer->Item(index)->FullPidl);
  }
  if (!path.empty()) cxShellExecute(path);
}

void TcxCustomInnerShellListView::DblClick() {
  inherited::DblClick();
  TListItem* sel = Selected();
  // With AutoNavigate off a double click does no more than the inherited handler, for files as
  // well as folders.
  if (!FOptions->AutoNavigate() || !sel) return;
  const int32_t index = sel->Index();
  bool folder = false;
  {
    TcxProducerReadLock read(FProducer.get());
    if (index < 0 || index >= FProducer->ItemCount()) return;
    // Just the flag is kept past the lock: NavigateInto and ExecuteItem each take the lock
    // themselves and check the index again.
    folder = FProducer->Item(index)->IsFolder;
  }
  if (folder) NavigateInto(index);
  else ExecuteItem(index);
}

void TcxCustomInnerShellListView::KeyDown(uint16_t& key, TShiftState shift) {
  inherited::KeyDown(key, shift);
  // While a caption is edited, Enter and Backspace belong to the edit box, not to navigation.
  if (IsEditing()) return;
  // The key is passed by reference, so an inherited handler that sets it to 0 keeps all of these
  // cases from running.
  switch (key) {
    case VK_BACK:
      if (FOptions->AutoNavigate()) BrowseParent();
      break;
    // Enter shares the double click's path and so obeys AutoNavigate too; F5 works either way.
    case VK_RETURN: DblClick(); break;
    case VK_F5: RefreshKeepSelection(); break;
    default: break;
  }
}

// Re-reads the folder and finds the selected item again by its pidl, since its row may move: a
// file at row 5 is found at row 4 once a file above it is deleted. With multi-select on, nothing
// is remembered and no selection is restored.
void TcxCustomInnerShellListView::RefreshKeepSelection() {
  TcxPidlHolder kept;
  if (!MultiSelect())
    if (TListItem* sel = Selected()) {
      TcxProducerReadLock read(FProducer.get());
      // Copied, because RefreshContent clears the items and their pidls with them.
      if (sel->Index() < FProducer->ItemCount()) kept.Reset(CopyPidl(FProducer->Item(sel->Index())->ItemPidl));
    }
  RefreshContent();
  if (!kept.Get()) return;
  const int32_t index = FProducer->IndexOfPidl(kept.Get());
  // The item may have vanished, or the window may not have its new count yet; either way the
  // selection is left alone.
  if (index < 0 || index >= Items()->Count()) return;
  TListItem* item = Items()->Item(index);
  SetSelected(item);
  SetItemFocused(Items()->Item(index));
  Items()->Item(index)->MakeVisible(false);
}

bool TcxCustomInnerShellListView::CanEdit(TListItem* item) {
  // Without an item there is nothing to look up, so the answer is yes. Otherwise both the item's
  // CanRename and the inherited check must agree.
  if (!item) return true;
  TcxProducerReadLock read(FProducer.get());
  const int32_t index = item->Index();
  return index >= 0 && index < FProducer->ItemCount() && FProducer->Item(index)->CanRename &&
         inherited::CanEdit(item);
}

void TcxCustomInnerShellListView::Edit(TListItem* item, String& s) {
  inherited::Edit(item, s);
  const int32_t index = item->Index();
  // A write lock, not a read lock: the item is changed in place while other threads may be reading
  // it.
  FProducer->BeginWrite();
  ScopeExit unlock([&] { FProducer->EndWrite(); });
  if (index < 0 || index >= FProducer->ItemCount() || !FProducer->FolderInterface()) return;
  TcxShellItemInfo* info = FProducer->Item(index);
  LPITEMIDLIST fresh = nullptr;
  // A refused name (taken, not a file name, no right) leaves the item as it was.
  if (!FProducer->FolderInterface()->SetNameOf(info->ItemPidl, s, &fresh)) return;
  TcxPidlHolder hold(fresh);
  // Both the pidl and the detail texts still describe the old name. The pidl is replaced first, so
  // the details are made from the renewed item.
  info->SetPidl(FProducer->FolderInterface().get(), FProducer->FolderAbsPidl(), fresh);
  info->FillDetails(nullptr, FProducer->FolderInterface().get(), FProducer->Details());
}

// ---- the selection: verbs, the context menu, dragging ------------------------------------------------------------

std::vector<std::string> TcxCustomInnerShellListView::SelectedPaths() {
  // The result is plain paths, which stay usable after the folder is re-read and the rows are
  // gone. Rows outside the producer's range are left out.
  std::vector<std::string> paths;
  TcxProducerReadLock read(FProducer.get());
  for (TListItem* item = GetNextItem(nullptr, sdAll, TItemStates{isSelected}); item;
       item = GetNextItem(item, sdAll, TItemStates{isSelected})) {
    const int32_t index = item->Index();
    if (index >= 0 && index < FProducer->ItemCount()) paths.push_back(PidlToPath(FProducer->Item(index)->FullPidl));
  }
  return paths;
}

void TcxCustomInnerShellListView::EditRowOf(const std::string& name) {
  TcxPidlHolder item(CreateItemPidl(name));
  // A name that yields no pidl gives -1 and ends quietly below, as does a name not found in the
  // list.
  const int32_t index = item.Get() ? FProducer->IndexOfPidl(item.Get()) : -1;
  if (index < 0 || index >= Items()->Count()) return;
  // Clearing first drops the other selected rows in a multi-select list, so the edited row is the
  // single one selected.
  SetSelected(nullptr);
  SetSelected(Items()->Item(index));
  SetItemFocused(Items()->Item(index));
  Items()->Item(index)->MakeVisible(false);
  Items()->Item(index)->EditCaption();
}

void TcxCustomInnerShellListView::RunVerb(TcxShellVerb verb) { RunVerb(verb, SelectedPaths()); }

// Acts on paths, not on rows, so a caller can collect them before a menu opens and still use them
// after the list has changed. Verbs without a case here do nothing.
void TcxCustomInnerShellListView::RunVerb(TcxShellVerb verb, const std::vector<std::string>& paths) {
  switch (verb) {
    case svOpen:
      // One folder opens here (as a double click does); files go to the desktop's handler.
      if (paths.size() == 1) {
        TcxPidlHolder target(PathToPidl(paths[0]));
        // Binding succeeds just for folders, so a single file falls through to the file verb
        // below. Release passes the pidl to Navigate, which frees it.
        if (target.Get() && TcxShellFolder::Bind(target.Get())) {
          Navigate(target.Release());
          return;
        }
      }
      cxShellRunFileVerb(svOpen, paths);
      return;
    case svCopy: cxShellRunFileVerb(svCopy, paths); return;
    case svTrash: {
      // The list shows what is left even when one of them could not be trashed.
      ScopeExit refresh([&] { RefreshKeepSelection(); });
      cxShellRunFileVerb(svTrash, paths);
      return;
    }
    case svRename:
      if (paths.size() == 1) {
        const size_t slash = paths[0].find_last_of('/');
        // "/home/a/notes.txt" has its last slash at 7, so the name starts at 8: "notes.txt".
        // Without a slash, npos + 1 wraps to 0 and the whole string is the name.
        EditRowOf(paths[0].substr(slash + 1));
      }
      return;
    case svNewFolder: {
      const std::string folder = PidlToPath(FProducer->FolderAbsPidl());
      // A folder with no path in the file system has no place for a new directory.
      if (folder.empty()) return;
      std::string error;
      const std::string name = cxShellNewFolder(folder, error);
      // An empty name is the sign of failure, with the reason in error.
      if (name.empty()) throw EcxShellError(Format(cxSCannotMakeFolder, {String(error)}));
      // The new folder needs a row before EditRowOf can look it up and open its caption for
      // editing.
      RefreshContent();
      EditRowOf(name);
      return;
    }
    default: return;
  }
}

void TcxCustomInnerShellListView::DoContextPopup(POINT mousePos, bool& handled) {
  const bool rows = SelCount() > 0;
  // Without a selected row the folder's own menu stands in only for a menu of the control's own.
  if (!FOptions->ContextMenus() || (!rows && PopupMenu()) || !FProducer->FolderInterface()) {
    inherited::DoContextPopup(mousePos, handled);
    return;
  }
  handled = true;
  // The rows' lists, files and renamability, read under the read lock, which is given up before the menu
  // runs its loop (the folder may be re-read meanwhile: the verb then still acts on these files).
  std::vector<TcxPidlHolder> held;
  std::vector<LPITEMIDLIST> pidls;
  std::vector<std::string> paths;
  bool canRename = false;
  // This reference keeps the folder object alive through the menu, even if the producer moves to
  // another folder.
  TcxShellFolderRef folder = FProducer->FolderInterface();
  {
    TcxProducerReadLock read(FProducer.get());
    // With no row selected the loop is skipped and the lists stay empty, which asks for the
    // folder's own menu.
    for (TListItem* item = rows ? GetNextItem(nullptr, sdAll, TItemStates{isSelected}) : nullptr; item;
         item = GetNextItem(item, sdAll, TItemStates{isSelected})) {
      const int32_t index = item->Index();
      if (index < 0 || index >= FProducer->ItemCount()) continue;
      held.emplace_back(CopyPidl(FProducer->Item(index)->ItemPidl));
      pidls.push_back(held.back().Get());
      paths.push_back(PidlToPath(FProducer->Item(index)->FullPidl));
      // With several rows the last one's value stands; RunVerb in any case renames just when there
      // is a single path.
      canRename = FProducer->Item(index)->CanRename;
    }
  }
  POINT client = mousePos;
  // A position of (-1, -1) means the menu was called without the mouse. For a label with left 20
  // and bottom 40 it opens at (24, 40); with no row at all, at (4, 0).
  if (client.x == -1 && client.y == -1) {
    // From the keyboard: at the focused row, else at the corner.
    TListItem* at = ItemFocused() ? ItemFocused() : Selected();
    const RECT r = at ? at->DisplayRect(drLabel) : RECT{0, 0, 0, 0};
    client = POINT{r.left + 4, r.bottom};
  }
  const TcxShellVerb verb = ShowShellContextMenu(Handle(), folder.get(), pidls, ClientToScreen(client), canRename);
  RunVerb(verb, paths);
}

void TcxCustomInnerShellListView::DragSelection() {
  const std::vector<std::string> paths = SelectedPaths();
  if (paths.empty()) return;
  TMemoryDataObject data(CFSTR_URILIST, FileUrisFromPaths(paths));
  TcxDropSource source(this);
  DWORD effect = DROPEFFECT_NONE;
  // The drag runs its own message loop, in which the list can be destroyed. The link turns null
  // then, and the test after the drag keeps a dead list from being touched.
  TObjectLink<TcxCustomInnerShellListView> alive(this);
  DoDragDrop(&data, &source, FDragDropSettings->DropEffectMask(), &effect);
  // What moved away is gone from here (change tracking may be off).
  if (alive && effect == DROPEFFECT_MOVE) RefreshKeepSelection();
}

// Names the folder a drop at this point would go to, moves the highlight to match, and tells
// whether the drop can be taken. Over a file row or empty space the highlight is cleared.
bool TcxCustomInnerShellListView::DropFolderAt(POINT screen, std::string& folder) {
  if (!HandleAllocated()) return false;
  const POINT client = ScreenToClient(screen);
  TListItem* item = GetItemAt(client.x, client.y);
  int32_t highlight = -1;
  {
    TcxProducerReadLock read(FProducer.get());
    const int32_t index = item ? item->Index() : -1;
    // A folder row takes the drop; anywhere else the list's own folder does.
    if (index >= 0 && index < FProducer->ItemCount() && FProducer->Item(index)->IsFolder) {
      folder = PidlToPath(FProducer->Item(index)->FullPidl);
      highlight = index;
    } else {
      folder = PidlToPath(FProducer->FolderAbsPidl());
    }
  }
  SetDropHighlight(highlight);
  // The folder must have a path and be writable for this process. The highlight is set before this
  // check, so a folder row lights up even when the answer is no.
  return !folder.empty() && access(folder.c_str(), W_OK) == 0;
}

// Keeps at most one row lit. Going from row 3 to row 5 clears 3 and lights 5; -1 then clears 5.
// The same index again sends nothing, which avoids flicker while the pointer moves within a row.
void TcxCustomInnerShellListView::SetDropHighlight(int32_t index) {
  if (index == FDropHighlight || !HandleAllocated()) return;
  LVITEM state{};
  // The mask limits the change to the drop highlight, so selection and focus stay as they are.
  state.stateMask = LVIS_DROPHILITED;
  if (FDropHighlight >= 0) {
    state.state = 0;
    ::SendMessage(Handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(FDropHighlight), reinterpret_cast<LPARAM>(&state));
  }
  FDropHighlight = index;
  if (index >= 0) {
    state.state = LVIS_DROPHILITED;
    ::SendMessage(Handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&state));
  }
}

void TcxCustomInnerShellListView::CMHintShow(TMessage& m) {
  auto* info = reinterpret_cast<THintInfo*>(m.LParam);
  m.Result = 0;
  if (!info) return;
  // Emptied first, so that a pointer over no row leaves no text to show.
  info->HintStr.clear();
  TListItem* item = GetItemAt(info->CursorPos.x, info->CursorPos.y);
  if (!item) return;
  // The tip stays while the pointer stays on the row; another row asks again.
  info->CursorRect = item->DisplayRect(drBounds);
  info->HintStr = FProducer->GetInfoTip(item->Index(), 1024);
}


// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxShellListViewOptions)
RTL_DEFINE_CLASS(TcxShellListRoot)
RTL_DEFINE_CLASS(TcxShellListViewProducer)
RTL_DEFINE_CLASS(TcxCustomInnerShellListView)

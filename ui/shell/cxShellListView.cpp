// The inner shell list view: an owner-data list of one folder's items, filled from its producer, with
// details gathered on the item-info thread, navigation, execution and renaming.
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include "forms/Forms.h"
#include "rtl/ScopeExit.h"
#include "rtl/TypInfo.h"
#include "ui/shell/cxShellControls.h"

extern char** environ;

RTL_MESSAGE(TcxCustomInnerShellListView, SHM_ITEMCOUNT, SHMItemCount);
RTL_MESSAGE(TcxCustomInnerShellListView, SHM_ITEMUPDATED, SHMItemUpdated);
RTL_MESSAGE(TcxCustomInnerShellListView, SHM_OPTIONSCHANGED, SHMOptionsChanged);
RTL_MESSAGE(TcxCustomInnerShellListView, SHM_REFRESHFOLDER, SHMRefreshFolder);
RTL_MESSAGE(TcxCustomInnerShellListView, SHM_SYNCROOT, SHMSyncRoot);
RTL_MESSAGE(TcxCustomInnerShellListView, CN_NOTIFY, CNNotify);

// ---- options, root, producer ----------------------------------------------------------------------------------

RTL_PUBLISHED(TcxShellListViewOptions) {
  prop("AutoNavigate", &TcxShellListViewOptions::AutoNavigate, &TcxShellListViewOptions::SetAutoNavigate)
      .Default(true);
}

void TcxShellListViewOptions::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TcxShellListViewOptions*>(Source)) FAutoNavigate = src->FAutoNavigate;
  inherited::Assign(Source);
}

TcxShellListRoot::TcxShellListRoot(TcxCustomInnerShellListView* AOwner, HWND AParentWindow)
    : TcxCustomShellRoot(AOwner, AParentWindow), FList(AOwner) {}

void TcxShellListRoot::RootUpdated() {
  FList->RefreshContent();
  if (FList->OnRootChanged) FList->OnRootChanged(FList, this);
}

TcxShellListViewProducer::TcxShellListViewProducer(TcxCustomInnerShellListView* AOwner)
    : TcxCustomItemProducer(AOwner), FList(AOwner) {}

DWORD TcxShellListViewProducer::GetEnumFlags() { return FList->Options()->EnumFlags(); }
TcxShellItemsInfoGatherer* TcxShellListViewProducer::GetGatherer() { return FList->Gatherer(); }
bool TcxShellListViewProducer::CanShowInfoTips() { return FList->Options()->ShowToolTip(); }

void TcxShellListViewProducer::ItemInfoFetched(TcxShellItemInfo* item) {
  // The detail texts are made here, off the main thread, once per item.
  if (!item->DetailsReady) item->FillDetails(nullptr, FolderInterface().get(), Details());
}

void TcxShellListViewProducer::InitDetails(const TcxShellFolderRef& folder, int32_t) {
  int32_t charWidth = 7;
  if (FList->HandleAllocated()) {
    HDC dc = GetDC(FList->Handle());
    HGDIOBJ old = SelectObject(dc, FList->Font()->Handle());
    SIZE size{};
    if (GetTextExtentPoint32(dc, "X", 1, &size) && size.cx > 0) charWidth = size.cx;
    SelectObject(dc, old);
    ReleaseDC(FList->Handle(), dc);
  }
  TcxCustomItemProducer::InitDetails(folder, charWidth);
  FList->BuildColumns();
}

void TcxShellListViewProducer::NotifyRequestDone(const TcxShellInfoRequest& request) {
  // Only rows someone looked at repaint; background fetches are shown when their rows come into view.
  HWND wnd = FList->NotifyWindow();
  if (!request.Priority || !wnd || request.Index < 0) return;
  PostMessage(wnd, SHM_ITEMUPDATED, static_cast<WPARAM>(request.Index), 0);
}

// ---- execution --------------------------------------------------------------------------------------------------

namespace {

bool OpenWithXdg(const std::string& path) {
  std::string opener = "xdg-open", argument = path;
  char* argv[] = {opener.data(), argument.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TcxShellExecuteHandler gShellExecute = &OpenWithXdg;

}  // namespace

TcxShellExecuteHandler cxSetShellExecuteHandler(TcxShellExecuteHandler handler) {
  TcxShellExecuteHandler old = gShellExecute;
  gShellExecute = handler ? handler : &OpenWithXdg;
  return old;
}

// ---- the list ---------------------------------------------------------------------------------------------------

TcxCustomInnerShellListView::TcxCustomInnerShellListView(TComponent* AOwner) : TCustomListView(AOwner) {
  FGatherer = new TcxShellItemsInfoGatherer(this);
  FRoot = new TcxShellListRoot(this, nullptr);
  FRoot->OnFolderChanged = TNotifyEvent(this, &TcxCustomInnerShellListView::RootFolderChanged);
  FDragDropSettings = new TcxDragDropSettings();
  FOptions = new TcxShellListViewOptions(this);
  FProducer = new TcxShellListViewProducer(this);
  SetOwnerData(true);
  SetHideSelection(false);
  SetDragMode(dmManual);
  SetDoubleBuffered(true);
}

TcxCustomInnerShellListView::~TcxCustomInnerShellListView() {
  UnregisterChangeNotification(FChangeNotification);
  FProducer->ClearItems();
  delete FProducer;
  delete FDragDropSettings;
  delete FOptions;
  delete FRoot;
  delete FGatherer;  // stops its thread
}

void TcxCustomInnerShellListView::CreateWnd() {
  inherited::CreateWnd();
  FNotifyWindow = Handle();
  ::SendMessage(Handle(), LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(cxShellSmallImages()));
  ::SendMessage(Handle(), LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(cxShellLargeImages()));
  // Hidden items are drawn "cut": the list asks for that state with each row.
  ::SendMessage(Handle(), LVM_SETCALLBACKMASK, LVIS_CUT, 0);
  if (!FRoot->RootPidl()) FRoot->CheckRoot();
  else RefreshContent();
}

void TcxCustomInnerShellListView::DestroyWnd() {
  FNotifyWindow = nullptr;
  UnregisterChangeNotification(FChangeNotification);
  Columns()->Clear();
  inherited::DestroyWnd();
}

void TcxCustomInnerShellListView::Loaded() {
  inherited::Loaded();
  if (ComponentState().Contains(csDesigning)) FRoot->RootUpdated();
}

void TcxCustomInnerShellListView::RefreshContent() {
  FProducer->ClearItems();
  if (HandleAllocated() && IsWindow(Handle())) {
    if (FRoot->IsValid()) {
      if (FProducer->ItemCount() == 0) FProducer->ProcessFolder(FRoot->FolderInterface(), FRoot->RootPidl(), 10);
    } else {
      Items()->SetCount(0);
    }
  }
  if (FOptions->TrackShellChanges() && HandleAllocated() && FProducer->FolderAbsPidl())
    RegisterChangeNotification(FProducer->FolderAbsPidl(), Handle(), SHM_REFRESHFOLDER, FChangeNotification);
  else
    UnregisterChangeNotification(FChangeNotification);
  Refresh();
}

void TcxCustomInnerShellListView::BuildColumns() {
  if (ViewStyle() != vsReport) return;
  Columns()->BeginUpdate();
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

bool TcxCustomInnerShellListView::OwnerDataFetch(TListItem* item, TItemRequest request) {
  bool ask = false;
  {
    TcxProducerReadLock read(FProducer);
    const int32_t index = item->Index();
    if (index < 0 || index >= FProducer->ItemCount()) return true;
    TcxShellItemInfo* info = FProducer->Item(index);
    // Nothing costly here: what the enumeration gave shows at once, the rest comes from the item-info
    // thread, which repaints the row when it has it.
    item->SetCaption(info->DisplayName);
    item->SetImageIndex(info->IconIndex);
    item->SetOverlayIndex(info->OverlayIndex());
    if (ViewStyle() == vsReport && info->DetailsReady) item->SubItems()->Assign(info->Details);
    ask = !info->InfoFetched || (ViewStyle() == vsReport && !info->DetailsReady);
  }
  if (ask) FProducer->RequestItemInfo(item->Index(), true);
  inherited::OwnerDataFetch(item, request);
  return true;
}

void TcxCustomInnerShellListView::CNNotify(TMessage& m) {
  if (ComponentState().Contains(csDestroying)) return;
  auto* hdr = reinterpret_cast<NMHDR*>(m.LParam);
  TCustomListView::CNNotify(m);
  if (hdr->code != LVN_GETDISPINFO) return;
  auto* di = reinterpret_cast<NMLVDISPINFO*>(hdr);
  if (!(di->item.mask & LVIF_STATE)) return;
  TcxProducerReadLock read(FProducer);
  const int32_t index = di->item.iItem;
  if (index < 0 || index >= FProducer->ItemCount()) return;
  const bool hidden = FProducer->Item(index)->IsHidden || FProducer->Item(index)->DisplayName[0] == '.';
  di->item.state = (di->item.state & ~LVIS_CUT) | (hidden ? LVIS_CUT : 0);
  di->item.stateMask |= LVIS_CUT;
}

void TcxCustomInnerShellListView::SHMItemCount(TMessage& m) {
  Items()->SetCount(static_cast<int32_t>(m.WParam));
  // A new folder's rows: nothing of the old selection applies.
  SetSelected(nullptr);
  SetItemFocused(nullptr);
  m.Result = 0;
}

void TcxCustomInnerShellListView::SHMItemUpdated(TMessage& m) {
  const auto index = static_cast<int32_t>(m.WParam);
  if (HandleAllocated() && index >= 0 && index < Items()->Count())
    ::SendMessage(Handle(), LVM_REDRAWITEMS, static_cast<WPARAM>(index), static_cast<LPARAM>(index));
  m.Result = 0;
}

void TcxCustomInnerShellListView::SHMOptionsChanged(TMessage& m) {
  if (!ComponentState().Contains(csLoading)) RefreshContent();
  m.Result = 0;
}

void TcxCustomInnerShellListView::SHMRefreshFolder(TMessage& m) {
  m.Result = 0;
  if (FRefreshing) return;
  FRefreshing = true;
  ScopeExit done([&] { FRefreshing = false; });
  RefreshKeepSelection();
}

void TcxCustomInnerShellListView::SHMSyncRoot(TMessage& m) {
  m.Result = 0;
  if (Parent() && Parent()->ComponentState().Contains(csLoading)) return;
  FRoot->AssignFromLinked(reinterpret_cast<TcxCustomShellRoot*>(m.WParam));
}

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
    TcxProducerReadLock read(FProducer);
    if (index < 0 || index >= FProducer->ItemCount() || !FProducer->Item(index)->IsFolder) return;
    target = ConcatPidls(FProducer->FolderAbsPidl(), FProducer->Item(index)->ItemPidl);
  }
  // Navigating clears the items under the write lock: the read lock is given up first.
  Navigate(target);
}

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

void TcxCustomInnerShellListView::NavigateTo(LPCITEMIDLIST pidl) {
  if (!pidl || IsSamePidl(pidl, FRoot->RootPidl())) return;
  if (!TcxShellFolder::Bind(pidl)) return;  // only folders
  FRoot->SetRootPidl(pidl);
}

void TcxCustomInnerShellListView::SyncLinked() {
  if (!FTreeView && !FComboBox) return;
  TcxPidlHolder copy(CopyPidl(FRoot->RootPidl()));
  for (TWinControl* c : {FTreeView, FComboBox})
    if (c && c->Parent()) SendMessage(c->Handle(), SHM_NAVIGATE, reinterpret_cast<WPARAM>(copy.Get()), 0);
}

void TcxCustomInnerShellListView::RootFolderChanged(TObject*) {
  if (Parent() && Parent()->ComponentState().Contains(csLoading)) return;
  for (TWinControl* c : {FTreeView, FComboBox})
    if (c && c->HandleAllocated()) SendMessage(c->Handle(), SHM_SYNCROOT, reinterpret_cast<WPARAM>(FRoot), 0);
}

void TcxCustomInnerShellListView::ExecuteItem(int32_t index) {
  std::string path;
  {
    TcxProducerReadLock read(FProducer);
    if (index < 0 || index >= FProducer->ItemCount()) return;
    path = PidlToPath(FProducer->Item(index)->FullPidl);
  }
  if (!path.empty()) gShellExecute(path);
}

void TcxCustomInnerShellListView::DblClick() {
  inherited::DblClick();
  TListItem* sel = Selected();
  if (!FOptions->AutoNavigate() || !sel) return;
  const int32_t index = sel->Index();
  bool folder = false;
  {
    TcxProducerReadLock read(FProducer);
    if (index < 0 || index >= FProducer->ItemCount()) return;
    folder = FProducer->Item(index)->IsFolder;
  }
  if (folder) NavigateInto(index);
  else ExecuteItem(index);
}

void TcxCustomInnerShellListView::KeyDown(uint16_t& key, TShiftState shift) {
  inherited::KeyDown(key, shift);
  if (IsEditing()) return;
  switch (key) {
    case VK_BACK:
      if (FOptions->AutoNavigate()) BrowseParent();
      break;
    case VK_RETURN: DblClick(); break;
    case VK_F5: RefreshKeepSelection(); break;
    default: break;
  }
}

void TcxCustomInnerShellListView::RefreshKeepSelection() {
  TcxPidlHolder kept;
  if (!MultiSelect())
    if (TListItem* sel = Selected()) {
      TcxProducerReadLock read(FProducer);
      if (sel->Index() < FProducer->ItemCount()) kept.Reset(CopyPidl(FProducer->Item(sel->Index())->ItemPidl));
    }
  RefreshContent();
  if (!kept.Get()) return;
  const int32_t index = FProducer->IndexOfPidl(kept.Get());
  if (index < 0 || index >= Items()->Count()) return;
  TListItem* item = Items()->Item(index);
  SetSelected(item);
  SetItemFocused(Items()->Item(index));
  Items()->Item(index)->MakeVisible(false);
}

bool TcxCustomInnerShellListView::CanEdit(TListItem* item) {
  if (!item) return true;
  TcxProducerReadLock read(FProducer);
  const int32_t index = item->Index();
  return index >= 0 && index < FProducer->ItemCount() && FProducer->Item(index)->CanRename &&
         inherited::CanEdit(item);
}

void TcxCustomInnerShellListView::Edit(TListItem* item, String& s) {
  inherited::Edit(item, s);
  const int32_t index = item->Index();
  FProducer->BeginWrite();
  ScopeExit unlock([&] { FProducer->EndWrite(); });
  if (index < 0 || index >= FProducer->ItemCount() || !FProducer->FolderInterface()) return;
  TcxShellItemInfo* info = FProducer->Item(index);
  LPITEMIDLIST fresh = nullptr;
  // A refused name (taken, not a file name, no right) leaves the item as it was.
  if (!FProducer->FolderInterface()->SetNameOf(info->ItemPidl, s, &fresh)) return;
  TcxPidlHolder hold(fresh);
  info->SetPidl(FProducer->FolderInterface().get(), FProducer->FolderAbsPidl(), fresh);
  info->FillDetails(nullptr, FProducer->FolderInterface().get(), FProducer->Details());
}

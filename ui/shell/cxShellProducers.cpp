// Item producers and the item-info thread.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>

#include "forms/Controls.h"
#include "forms/Forms.h"
#include "rtl/Assert.h"
#include "rtl/ScopeExit.h"
#include "rtl/Utf8.h"
#include "ui/shell/cxShellControls.h"

// ---- the item-info thread -----------------------------------------------------------------------------------

TcxShellItemsInfoGatherer::TcxShellItemsInfoGatherer(TWinControl* AOwner) : FOwner(AOwner) {
  FThread = std::thread([this] { Run(); });
}

TcxShellItemsInfoGatherer::~TcxShellItemsInfoGatherer() {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FStop = true;
  }
  FCond.notify_all();
  FThread.join();
  FIndex.clear();
  FRequests.clear();  // requests still queued go with the gatherer
}

void TcxShellItemsInfoGatherer::Run() {
  std::unique_lock<std::mutex> lock(FMutex);
  for (;;) {
    if (FStop) return;
    if (FPauseCount > 0) {
      if (FPausedGeneration != FPauseGeneration) {
        FPausedGeneration = FPauseGeneration;
        FCond.notify_all();
      }
      FCond.wait(lock);
      continue;
    }
    if (FRequests.empty()) {
      FCond.wait(lock);
      continue;
    }
    TcxShellInfoRequest* request = FRequests.front().get();
    request->Processing = true;
    FBusy = true;
    lock.unlock();
    Process(*request);
    lock.lock();
    FBusy = false;
    // The main thread changes the queue only while paused, and a pause waits for FBusy to clear: the
    // request in hand is still at the head.
    VORN_ASSERT(!FRequests.empty() && FRequests.front().get() == request);
    FIndex.erase({request->Producer, request->Index});
    FRequests.pop_front();
    FCond.notify_all();
  }
}

void TcxShellItemsInfoGatherer::Process(TcxShellInfoRequest& request) {
  TcxCustomItemProducer* p = request.Producer;
  bool valid = false;
  {
    TcxProducerReadLock read(p);
    if (request.Index >= 0 && request.Index < p->ItemCount()) {
      TcxShellItemInfo* item = p->Item(request.Index);
      item->FetchInfo(p->FolderInterface().get(), p->FolderAbsPidl());
      p->ItemInfoFetched(item);
      item->InfoFetched = true;
      valid = true;
    }
  }
  if (valid) p->NotifyRequestDone(request);
}

void TcxShellItemsInfoGatherer::Pause() {
  std::unique_lock<std::mutex> lock(FMutex);
  if (++FPauseCount != 1) return;
  const uint64_t generation = ++FPauseGeneration;
  FCond.notify_all();
  FCond.wait(lock, [&] { return FStop || (FPausedGeneration == generation && !FBusy); });
}

void TcxShellItemsInfoGatherer::Resume() {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    if (FPauseCount == 0 || --FPauseCount != 0) return;
  }
  FCond.notify_all();
}

void TcxShellItemsInfoGatherer::AddRequest(TcxCustomItemProducer* producer, int32_t index, bool priority) {
  Pause();
  ScopeExit resume([&] { Resume(); });
  std::lock_guard<std::mutex> lock(FMutex);
  VORN_ASSERT(FPauseCount > 0 && !FBusy);  // the thread holds no request while the queue changes
  auto found = FIndex.find({producer, index});
  if (found == FIndex.end()) {
    auto r = std::make_unique<TcxShellInfoRequest>();
    r->Index = index;
    r->Producer = producer;
    r->Priority = priority;
    auto at = priority ? FRequests.insert(FRequests.begin(), std::move(r)) : FRequests.insert(FRequests.end(), std::move(r));
    FIndex.emplace(std::make_pair(static_cast<const void*>(producer), index), at);
  } else if (priority && !(*found->second)->Processing) {
    FRequests.splice(FRequests.begin(), FRequests, found->second);
  }
}

void TcxShellItemsInfoGatherer::CancelRequests(TcxCustomItemProducer* producer) {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    if (FCancelRunning) return;
    FCancelRunning = true;
  }
  // The pause waits for a fetch in hand to end (and its notification to be posted); after it no request
  // is processing, so one pass removes them all. Nothing here runs the message loop.
  Pause();
  ScopeExit resume([&] {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FCancelRunning = false;
    }
    Resume();
  });
  std::lock_guard<std::mutex> lock(FMutex);
  VORN_ASSERT(FPauseCount > 0 && !FBusy);
  for (auto it = FRequests.begin(); it != FRequests.end();) {
    if ((*it)->Producer == producer) {
      FIndex.erase({(*it)->Producer, (*it)->Index});
      it = FRequests.erase(it);
    } else {
      ++it;
    }
  }
}

std::vector<std::pair<TcxCustomItemProducer*, int32_t>> TcxShellItemsInfoGatherer::Queue() {
  std::lock_guard<std::mutex> lock(FMutex);
  std::vector<std::pair<TcxCustomItemProducer*, int32_t>> out;
  for (const auto& r : FRequests) out.emplace_back(r->Producer, r->Index);
  return out;
}

// ---- producers --------------------------------------------------------------------------------------------

TcxCustomItemProducer::TcxCustomItemProducer(TWinControl* AOwner) : FOwner(AOwner) {}

TcxCustomItemProducer::~TcxCustomItemProducer() {
  // Each derived destructor clears: clearing cancels the producer's requests through its gatherer, which
  // only a derived class can name (a base destructor calling GetGatherer would call a pure function).
  // No request may outlive the producer it names.
  VORN_ASSERT(FItems.empty() && !FFolderAbsPidl && !FFolderInterface);
  FreePidl(FFolderAbsPidl);
}

bool TcxCustomItemProducer::OwnerWindowExists() const { return FOwner && FOwner->HandleAllocated(); }

void TcxCustomItemProducer::ClearItems() {
  CancelRequests();
  FItemListLock.BeginWrite();
  ScopeExit unlock([&] { FItemListLock.EndWrite(); });
  FItems.clear();
  FFolderInterface.reset();
  FreePidl(FFolderAbsPidl);
  FFolderAbsPidl = nullptr;
}

void TcxCustomItemProducer::ProcessFolder(const TcxShellFolderRef& folder, LPCITEMIDLIST folderPidl,
                                          int32_t preloadCount) {
  {
    FItemListLock.BeginWrite();
    ScopeExit unlock([&] { FItemListLock.EndWrite(); });
    FFolderInterface = folder;
    FreePidl(FFolderAbsPidl);
    FFolderAbsPidl = CopyPidl(folderPidl);
  }
  InitDetails(folder, preloadCount);
  Enumerate(preloadCount);
  if (FetchAllInBackground()) FetchAllPending();
}

void TcxCustomItemProducer::InitDetails(const TcxShellFolderRef& folder, int32_t charWidth) {
  // Every folder here is a file-system folder.
  FDetails.Load(charWidth, folder.get(), folder != nullptr);
}

void TcxCustomItemProducer::SortItems(std::vector<std::unique_ptr<TcxShellItemInfo>>& items) {
  struct Keyed {
    bool Folder;
    std::string Key, Name;
    std::unique_ptr<TcxShellItemInfo> Item;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(items.size());
  for (auto& item : items) {
    std::string name = PidlItemName(item->ItemPidl);
    std::string key = TcxShellFolder::SortKey(name);
    keyed.push_back(Keyed{item->IsFolder, std::move(key), std::move(name), std::move(item)});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (a.Folder != b.Folder) return a.Folder;
    if (int r = a.Key.compare(b.Key); r != 0) return r < 0;
    return a.Name < b.Name;
  });
  for (size_t i = 0; i < keyed.size(); ++i) items[i] = std::move(keyed[i].Item);
}

void TcxCustomItemProducer::Enumerate(int32_t preloadCount) {
  if (!FFolderInterface) return;
  auto e = FFolderInterface->EnumObjects(GetEnumFlags());
  if (!e) return;  // an unreadable folder: nothing, and no count
  {
    FItemListLock.BeginWrite();
    ScopeExit unlock([&] { FItemListLock.EndWrite(); });
    TCursor saved = Screen ? Screen->Cursor() : crDefault;
    if (Screen) Screen->SetCursor(crHourGlass);
    ScopeExit cursor([&] {
      if (Screen) Screen->SetCursor(saved);
    });
    while (LPITEMIDLIST pidl = e->Next()) {
      TcxPidlHolder hold(pidl);
      auto item = std::make_unique<TcxShellItemInfo>(FFolderInterface.get(), false, pidl, FFolderAbsPidl);
      if (item->DisplayName.empty()) continue;
      if (preloadCount > 0) {
        item->FetchInfo(FFolderInterface.get(), FFolderAbsPidl);
        --preloadCount;
      } else {
        InitializeItem(item.get());
      }
      FItems.push_back(std::move(item));
    }
    std::lock_guard<std::mutex> sorting(cxShellSortMutex());
    SortItems(FItems);
  }
  NotifyItemCount(static_cast<int32_t>(FItems.size()));
}

void TcxCustomItemProducer::FetchAllPending() {
  TcxShellItemsInfoGatherer* g = GetGatherer();
  if (!g) return;
  g->Pause();
  ScopeExit resume([&] { g->Resume(); });
  TcxProducerReadLock read(this);
  for (int32_t i = 0; i < ItemCount(); ++i)
    if (!Item(i)->InfoFetched) g->AddRequest(this, i, false);
}

void TcxCustomItemProducer::RequestItemInfo(int32_t index, bool priority) {
  if (TcxShellItemsInfoGatherer* g = GetGatherer()) g->AddRequest(this, index, priority);
}

void TcxCustomItemProducer::CancelRequests() {
  if (TcxShellItemsInfoGatherer* g = GetGatherer()) g->CancelRequests(this);
}

int32_t TcxCustomItemProducer::IndexOfPidl(LPCITEMIDLIST pidl) {
  TcxProducerReadLock read(this);
  if (!FFolderInterface) return -1;
  for (int32_t i = 0; i < ItemCount(); ++i)
    if (FFolderInterface->CompareIDs(Item(i)->ItemPidl, pidl) == 0) return i;
  return -1;
}

String TcxCustomItemProducer::GetInfoTip(int32_t index, int32_t maxLen) {
  if (!CanShowInfoTips()) return String();
  TcxProducerReadLock read(this);
  if (index < 0 || index >= ItemCount() || !FFolderInterface) return String();
  TcxShellItemInfo* item = Item(index);
  TcxShellDetails d;
  d.Load(1, FFolderInterface.get(), true);
  // The item's own detail list belongs to the list view's rows; the tip reads a fresh copy.
  TcxShellItemInfo probe(FFolderInterface.get(), false, item->ItemPidl, FFolderAbsPidl);
  probe.FetchInfo(FFolderInterface.get(), FFolderAbsPidl);
  probe.FillDetails(nullptr, FFolderInterface.get(), &d);
  String tip;
  if (probe.Details->Count() == 3) {
    tip = cxSInfoTipType + probe.Details->Strings(1);
    // The size in the tip's language (the detail column keeps its own unit).
    struct stat st {};
    const std::string path = FFolderInterface->ItemPath(item->ItemPidl);
    // g++ 12 takes the string copy inlined here for one of 2^63 bytes or more (-O2 and above): a false report.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
    if (!item->IsFolder && (stat(path.c_str(), &st) == 0 || lstat(path.c_str(), &st) == 0))
      tip += "\n" + String(cxSInfoTipSize) + cxShellKilobytesText(static_cast<uint64_t>(st.st_size));
#pragma GCC diagnostic pop
    tip += "\n" + String(cxSInfoTipModified) + probe.Details->Strings(2);
  }
  // Cut by characters: a name in Cyrillic is never cut in the middle of a letter.
  if (maxLen >= 0 && Utf8Length(tip) > maxLen) tip.resize(Utf8ByteOffset(tip, maxLen));
  return tip;
}

void TcxCustomItemProducer::NotifyItemCount(int32_t count) {
  if (OwnerWindowExists()) SendMessage(FOwner->Handle(), SHM_ITEMCOUNT, static_cast<WPARAM>(count), 0);
}

void TcxCustomItemProducer::NotifyItemRemoved(int32_t index) {
  if (OwnerWindowExists()) SendMessage(FOwner->Handle(), SHM_ITEMREMOVED, static_cast<WPARAM>(index), 0);
}

void TcxCustomItemProducer::NotifyItemAdded(int32_t index) {
  if (OwnerWindowExists()) SendMessage(FOwner->Handle(), SHM_ITEMADDED, static_cast<WPARAM>(index), 0);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxCustomItemProducer)

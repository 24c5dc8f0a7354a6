#pragma once
// Item producers (the items of one folder for one control) and the item-info thread that fetches the costly
// part of each item off the main thread.
//
// A producer enumerates its folder under its write lock, sorts the items (folders first) and tells its
// control the count. Items still unfetched are queued to the control's gatherer: one thread per control
// that takes requests from the head of its queue (requests for rows in view jump to the head), fetches the
// item under the producer's read lock, and posts SHM_ITEMUPDATED to the control. The main thread changes
// the queue only while the thread is paused; a pause waits for the thread to finish the item in hand, so
// cancelling a producer's requests returns once its last fetch is done, without running the message loop.
#include <condition_variable>
#include <list>
#include <unordered_map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

#include "forms/ComCtrls.h"
#include "rtl/SyncObjs.h"
#include "ui/shell/cxShellCommon.h"

class TWinControl;
class TcxCustomItemProducer;

struct TcxShellInfoRequest {
  int32_t Index = 0;
  TcxCustomItemProducer* Producer = nullptr;
  bool Processing = false;
  bool Priority = false;
};

class TcxShellItemsInfoGatherer {
public:
  explicit TcxShellItemsInfoGatherer(TWinControl* AOwner);
  ~TcxShellItemsInfoGatherer();
  TcxShellItemsInfoGatherer(const TcxShellItemsInfoGatherer&) = delete;
  TcxShellItemsInfoGatherer& operator=(const TcxShellItemsInfoGatherer&) = delete;

  // Nested; the first pause returns once the thread has stopped taking requests (no item in hand).
  void Pause();
  void Resume();
  void AddRequest(TcxCustomItemProducer* producer, int32_t index, bool priority);
  void CancelRequests(TcxCustomItemProducer* producer);

  TWinControl* Owner() const { return FOwner; }
  // The queue as (producer, index) pairs from the head, for tests and diagnostics.
  std::vector<std::pair<TcxCustomItemProducer*, int32_t>> Queue();

private:
  void Run();
  void Process(TcxShellInfoRequest& request);

  TWinControl* FOwner;
  std::mutex FMutex;
  std::condition_variable FCond;
  // The queue, and each request by (producer, index): a folder of 100,000 items queues as many requests,
  // and looking for a duplicate must not walk the queue each time.
  struct KeyHash {
    size_t operator()(const std::pair<const void*, int32_t>& k) const {
      return std::hash<const void*>()(k.first) ^ (std::hash<int32_t>()(k.second) * 0x9E3779B97F4A7C15ull);
    }
  };
  using Queue_ = std::list<std::unique_ptr<TcxShellInfoRequest>>;
  Queue_ FRequests;
  std::unordered_map<std::pair<const void*, int32_t>, Queue_::iterator, KeyHash> FIndex;
  bool FCancelRunning = false;
  int32_t FPauseCount = 0;
  // Each pause has its own number; the thread answers with the number it saw, so that a pause never
  // returns on the answer to an earlier one.
  uint64_t FPauseGeneration = 0;
  uint64_t FPausedGeneration = 0;
  bool FBusy = false;  // the thread holds a request
  bool FStop = false;
  std::thread FThread;
};

class TcxCustomItemProducer : public TObject {
  RTL_CLASS(TcxCustomItemProducer, TObject)
public:
  explicit TcxCustomItemProducer(TWinControl* AOwner);
  ~TcxCustomItemProducer() override;

  virtual bool FetchAllInBackground() = 0;
  virtual DWORD GetEnumFlags() = 0;
  virtual TcxShellItemsInfoGatherer* GetGatherer() = 0;
  virtual bool CanShowInfoTips() = 0;
  virtual void InitializeItem(TcxShellItemInfo* item) { (void)item; }
  // Runs on the item-info thread under the read lock.
  virtual void ItemInfoFetched(TcxShellItemInfo* item) { (void)item; }
  virtual void ProcessFolder(const TcxShellFolderRef& folder, LPCITEMIDLIST folderPidl, int32_t preloadCount);
  virtual void InitDetails(const TcxShellFolderRef& folder, int32_t charWidth);
  virtual void NotifyItemCount(int32_t count);
  // Runs on the item-info thread: posts, never sends.
  virtual void NotifyRequestDone(const TcxShellInfoRequest& request) = 0;
  virtual void NotifyItemRemoved(int32_t index);
  virtual void NotifyItemAdded(int32_t index);

  void ClearItems();
  void BeginRead() { FItemListLock.BeginRead(); }
  void EndRead() { FItemListLock.EndRead(); }
  void BeginWrite() { FItemListLock.BeginWrite(); }
  void EndWrite() { FItemListLock.EndWrite(); }
  void FetchAllPending();
  void RequestItemInfo(int32_t index, bool priority);
  void CancelRequests();
  int32_t IndexOfPidl(LPCITEMIDLIST pidl);
  // The tip of an item (its type, size and modification time), cut to maxLen characters; empty without tips.
  String GetInfoTip(int32_t index, int32_t maxLen);

  TcxShellDetails* Details() { return &FDetails; }
  LPCITEMIDLIST FolderAbsPidl() const { return FFolderAbsPidl; }
  const TcxShellFolderRef& FolderInterface() const { return FFolderInterface; }
  TWinControl* Owner() const { return FOwner; }
  // Read under BeginRead/EndRead.
  int32_t ItemCount() const { return static_cast<int32_t>(FItems.size()); }
  TcxShellItemInfo* Item(int32_t index) const { return FItems[static_cast<size_t>(index)].get(); }
  std::vector<std::unique_ptr<TcxShellItemInfo>>& Items() { return FItems; }

  // Folders first, then by the folder's order of names (CompareIDs); each item's key is made once.
  static void SortItems(std::vector<std::unique_ptr<TcxShellItemInfo>>& items);

protected:
  void Enumerate(int32_t preloadCount);
  bool OwnerWindowExists() const;

private:
  TcxShellDetails FDetails;
  LPITEMIDLIST FFolderAbsPidl = nullptr;
  std::vector<std::unique_ptr<TcxShellItemInfo>> FItems;
  TMultiReadExclusiveWriteSynchronizer FItemListLock;
  TWinControl* FOwner;
  TcxShellFolderRef FFolderInterface;
};

// The read lock of a producer for one scope.
class TcxProducerReadLock {
public:
  explicit TcxProducerReadLock(TcxCustomItemProducer* p) : FProducer(p) { p->BeginRead(); }
  ~TcxProducerReadLock() { FProducer->EndRead(); }
  TcxProducerReadLock(const TcxProducerReadLock&) = delete;
  TcxProducerReadLock& operator=(const TcxProducerReadLock&) = delete;

private:
  TcxCustomItemProducer* FProducer;
};

// ---- the inner list view ------------------------------------------------------------------------------------

class TcxCustomInnerShellListView;

class TcxShellListViewOptions : public TcxShellOptions {
  RTL_CLASS(TcxShellListViewOptions, TcxShellOptions)
  RTL_PUBLISHED_DECL
public:
  using TcxShellOptions::TcxShellOptions;
  void Assign(TPersistent* Source) override;
  bool AutoNavigate() const { return FAutoNavigate; }
  void SetAutoNavigate(bool v) { FAutoNavigate = v; }

private:
  bool FAutoNavigate = true;
};

class TcxShellListRoot : public TcxCustomShellRoot {
  RTL_CLASS(TcxShellListRoot, TcxCustomShellRoot)
public:
  TcxShellListRoot(TcxCustomInnerShellListView* AOwner, HWND AParentWindow);
  void RootUpdated() override;

private:
  TcxCustomInnerShellListView* FList;
};

class TcxShellListViewProducer : public TcxCustomItemProducer {
  RTL_CLASS(TcxShellListViewProducer, TcxCustomItemProducer)
public:
  explicit TcxShellListViewProducer(TcxCustomInnerShellListView* AOwner);
  ~TcxShellListViewProducer() override;
  bool FetchAllInBackground() override { return true; }
  DWORD GetEnumFlags() override;
  TcxShellItemsInfoGatherer* GetGatherer() override;
  bool CanShowInfoTips() override;
  void ItemInfoFetched(TcxShellItemInfo* item) override;
  void InitDetails(const TcxShellFolderRef& folder, int32_t charWidth) override;
  void NotifyRequestDone(const TcxShellInfoRequest& request) override;

private:
  TcxCustomInnerShellListView* FList;
};

using TcxShellNavigateEvent = Event<TObject*, LPCITEMIDLIST, const String&>;
using TcxShellRootChangedEvent = Event<TObject*, TcxCustomShellRoot*>;

class TcxCustomInnerShellListView : public TCustomListView {
  RTL_CLASS(TcxCustomInnerShellListView, TCustomListView)
public:
  explicit TcxCustomInnerShellListView(TComponent* AOwner);
  ~TcxCustomInnerShellListView() override;

  void RefreshContent();
  void RefreshKeepSelection();
  void BrowseParent();
  void NavigateInto(int32_t index);
  void NavigateTo(LPCITEMIDLIST pidl);
  void ExecuteItem(int32_t index);
  void BuildColumns();
  void SyncLinked();

  TcxShellListViewProducer* Producer() const { return FProducer.get(); }
  TcxShellItemsInfoGatherer* Gatherer() const { return FGatherer.get(); }
  TcxShellListViewOptions* Options() const { return FOptions.get(); }
  TcxShellListRoot* Root() const { return FRoot.get(); }
  TcxDragDropSettings* DragDropSettings() const { return FDragDropSettings.get(); }
  // The linked tree view and combo box (windows that take SHM_NAVIGATE and SHM_SYNCROOT), or null.
  TWinControl* TreeView() const { return FTreeView; }
  void SetTreeView(TWinControl* v) { FTreeView = v; }
  TWinControl* ComboBox() const { return FComboBox; }
  void SetComboBox(TWinControl* v) { FComboBox = v; }

  TcxShellNavigateEvent OnNavigated;
  TcxShellNavigateEvent OnNavigating;
  TcxShellRootChangedEvent OnRootChanged;
  // The window the item-info thread posts to (null while there is none): read there without touching
  // the control's own fields, which the main thread changes when it makes or destroys the window.
  HWND NotifyWindow() const { return FNotifyWindow; }

  // The paths of the selected rows (or of the row given), in row order.
  std::vector<std::string> SelectedPaths();
  // Runs a verb of the context menu on the selected rows: Rename starts the label edit of the row, New
  // Folder makes the folder and starts the label edit of its new row.
  void RunVerb(TcxShellVerb verb);
  // The same on the files given (those the menu was shown for: the rows may have been read again while
  // it was open).
  void RunVerb(TcxShellVerb verb, const std::vector<std::string>& paths);
  // Drags the selected rows' files (OLE-style: inside the program and to other programs).
  void DragSelection();
  IDropTarget* ShellDropTarget() { return &FDropTarget; }
  // The row shown as drop target, or -1.
  int32_t DropHighlightIndex() const { return FDropHighlight; }

  void SHMItemCount(TMessage& m);
  void SHMItemUpdated(TMessage& m);
  void SHMOptionsChanged(TMessage& m);
  void SHMRefreshFolder(TMessage& m);
  void SHMSyncRoot(TMessage& m);
  void CNNotify(TMessage& m);
  // The info tip of the row under the pointer, as the control's hint.
  void CMHintShow(TMessage& m);

  // Public: the container runs it after its own when a form is read.
  void Loaded() override;

protected:
  void CreateWnd() override;
  void DestroyWnd() override;
  bool OwnerDataFetch(TListItem* item, TItemRequest request) override;
  bool CanEdit(TListItem* item) override;
  void Edit(TListItem* item, String& s) override;
  void DblClick() override;
  void KeyDown(uint16_t& key, TShiftState shift) override;
  void DoContextPopup(POINT mousePos, bool& handled) override;

private:
  friend class TcxShellListRoot;
  void Navigate(LPITEMIDLIST target);  // takes the list
  void RootFolderChanged(TObject* sender);
  void ShowToolTipChanged(TObject* sender);
  bool DropFolderAt(POINT screen, std::string& folder);
  void SetDropHighlight(int32_t index);
  // Selects, focuses and shows the row of the item named, and starts its label edit.
  void EditRowOf(const std::string& name);

  TWinControl* FComboBox = nullptr;
  // Owned parts, made in this order by the constructor and freed in the reverse order also when the
  // constructor throws half-way: the producer (which cancels its requests through the gatherer and reads
  // the options) goes first, the gatherer's thread stops last.
  std::unique_ptr<TcxShellItemsInfoGatherer> FGatherer;
  std::unique_ptr<TcxShellListRoot> FRoot;
  std::unique_ptr<TcxDragDropSettings> FDragDropSettings;
  std::unique_ptr<TcxShellListViewOptions> FOptions;
  std::unique_ptr<TcxShellListViewProducer> FProducer;
  TcxShellChangeNotification FChangeNotification;
  TWinControl* FTreeView = nullptr;
  bool FRefreshing = false;
  std::atomic<HWND> FNotifyWindow{nullptr};
  TcxShellViewDropTarget FDropTarget;
  int32_t FDropHighlight = -1;
};

// ---- the inner tree view ------------------------------------------------------------------------------------

class TcxCustomInnerShellTreeView;

class TcxShellTreeViewOptions : public TcxShellOptions {
  RTL_CLASS(TcxShellTreeViewOptions, TcxShellOptions)
public:
  using TcxShellOptions::TcxShellOptions;
};

class TcxShellTreeRoot : public TcxCustomShellRoot {
  RTL_CLASS(TcxShellTreeRoot, TcxCustomShellRoot)
public:
  TcxShellTreeRoot(TcxCustomInnerShellTreeView* AOwner, HWND AParentWindow);
  void RootUpdated() override;

private:
  TcxCustomInnerShellTreeView* FTree;
};

// The items of one node's folder. Its notifications carry the producer itself (LParam): the tree answers
// only while the producer is alive, so a message posted for a node deleted since is dropped.
class TcxShellTreeItemProducer : public TcxCustomItemProducer {
  RTL_CLASS(TcxShellTreeItemProducer, TcxCustomItemProducer)
public:
  explicit TcxShellTreeItemProducer(TcxCustomInnerShellTreeView* AOwner);
  ~TcxShellTreeItemProducer() override;
  bool FetchAllInBackground() override;
  DWORD GetEnumFlags() override;
  TcxShellItemsInfoGatherer* GetGatherer() override;
  bool CanShowInfoTips() override;
  void InitializeItem(TcxShellItemInfo* item) override;
  void ItemInfoFetched(TcxShellItemInfo* item) override;
  void NotifyItemCount(int32_t count) override;
  void NotifyRequestDone(const TcxShellInfoRequest& request) override;
  void NotifyItemRemoved(int32_t index) override;
  void NotifyItemAdded(int32_t index) override;

  // The node the producer fills: set on the main thread when its folder is read, and read by the
  // item-info thread before each post (the thread reads it without any lock of the tree's).
  TTreeNode* Node() const { return FNode.load(std::memory_order_acquire); }
  void SetNode(TTreeNode* node) { FNode.store(node, std::memory_order_release); }
  TNotifyEvent OnDestroy;

private:
  void Notify(UINT message, int32_t value, bool post);
  TcxCustomInnerShellTreeView* FTree;
  std::atomic<TTreeNode*> FNode{nullptr};
};

class TcxCustomInnerShellTreeView : public TCustomTreeView {
  RTL_CLASS(TcxCustomInnerShellTreeView, TCustomTreeView)
public:
  explicit TcxCustomInnerShellTreeView(TComponent* AOwner);
  ~TcxCustomInnerShellTreeView() override;

  void LoadNode(TTreeNode* node, bool fromSelection);
  bool LoadChildren(TcxShellTreeItemProducer* producer, const TcxShellFolderRef& folder, LPCITEMIDLIST pidl,
                    TTreeNode* node);
  // Re-reads a node's folder keeping the child nodes that still exist; false when it cannot be read.
  bool Reconcile(TcxShellTreeItemProducer* producer);
  TTreeNode* FindNode(LPCITEMIDLIST pidl);
  // nullptr: the selected node, else the first.
  LPCITEMIDLIST GetNodePidl(TTreeNode* node);
  void SaveState();
  void RestoreState();
  void SyncLinked();
  void RefreshTree();
  void SetListView(TcxCustomInnerShellListView* list);
  TcxCustomInnerShellListView* ListView() const { return FListView; }
  TWinControl* ComboBox() const { return FComboBox; }
  void SetComboBox(TWinControl* v) { FComboBox = v; }

  // The producer of a node (made when first asked for).
  TcxShellTreeItemProducer* ProducerOf(TTreeNode* node);
  bool IsLiveProducer(const TcxShellTreeItemProducer* p) const;
  TcxShellItemsInfoGatherer* Gatherer() const { return FGatherer.get(); }
  TcxShellTreeViewOptions* Options() const { return FOptions.get(); }
  TcxShellTreeRoot* Root() const { return FRoot.get(); }
  TcxDragDropSettings* DragDropSettings() const { return FDragDropSettings.get(); }
  bool Navigating() const { return FNavigating; }
  bool ShowInfoTips() const { return FShowInfoTips; }
  // Info tips are the control's hints: the tip of the node under the pointer. Without them, a node whose
  // label the tree cuts off shows its whole label as its hint while Options.ShowToolTip is set.
  void SetShowInfoTips(bool v);
  // Runs a verb of the context menu on the node of the list (Rename and New Folder start a label edit).
  void RunVerb(TcxShellVerb verb, LPCITEMIDLIST nodePidl);
  IDropTarget* ShellDropTarget() { return &FDropTarget; }
  bool MenuOpen() const { return FMenuOpen; }
  // As the list's: the window the item-info thread posts to.
  HWND NotifyWindow() const { return FNotifyWindow; }

  TcxShellRootChangedEvent OnRootChanged;

  void SHMItemCount(TMessage& m);
  void SHMItemUpdated(TMessage& m);
  void SHMItemRemoved(TMessage& m);
  void SHMItemAdded(TMessage& m);
  void SHMOptionsChanged(TMessage& m);
  void SHMRebuildTree(TMessage& m);
  void SHMSelectPidl(TMessage& m);
  void SHMNavigate(TMessage& m);
  void SHMSyncRoot(TMessage& m);
  void SHMRefreshFolder(TMessage& m);
  void CNNotify(TMessage& m);
  void CMHintShow(TMessage& m);

  // Public: the container runs it after its own when a form is read.
  void Loaded() override;

protected:
  void CreateParams(TCreateParams& p) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void Notification(TComponent* component, TOperation operation) override;
  bool CanExpand(TTreeNode* node) override;
  bool CanEdit(TTreeNode* node) override;
  void Edit(TTreeNode* node, String& s) override;
  void Change(TTreeNode* node) override;
  void Delete(TTreeNode* node) override;
  void KeyDown(uint16_t& key, TShiftState shift) override;
  void DoContextPopup(POINT mousePos, bool& handled) override;

private:
  friend class TcxShellTreeItemProducer;
  friend class TcxShellTreeRoot;
  bool DropFolderAt(POINT screen, std::string& folder);
  void DragNode(TTreeNode* node);
  // The node's folder read again: its producer reconciled when its children are loaded.
  void RefreshNodeFolder(TTreeNode* node);
  void ApplyItem(TTreeNode* node, const TcxShellItemInfo* item);
  TTreeNode* AddItemNode(TTreeNode* parent, const TcxShellItemInfo* item, int32_t position);
  TcxShellTreeItemProducer* ProducerOfMessage(LPARAM lp);
  void RegisterNotification();
  void ClearNodes();
  void NavigateTo(LPCITEMIDLIST pidl);
  void RootFolderChanged(TObject* sender);
  void ShowToolTipChanged(TObject* sender);
  // The tool-tip styles of a live window from ShowInfoTips and Options.ShowToolTip, and the hints that
  // carry them.
  void ApplyToolTipStyles();

  TWinControl* FComboBox = nullptr;
  bool FRebuilding = false;
  mutable std::mutex FProducersMutex;
  std::unordered_set<const TcxShellTreeItemProducer*> FProducers;
  // Owned parts, freed in the reverse order (also when the constructor throws half-way): the gatherer's
  // thread stops last, after every node producer is gone.
  std::unique_ptr<TcxShellItemsInfoGatherer> FGatherer;
  std::unique_ptr<TcxShellTreeRoot> FRoot;
  std::unique_ptr<TcxDragDropSettings> FDragDropSettings;
  std::unique_ptr<TcxShellTreeViewOptions> FOptions;
  TcxCustomInnerShellListView* FListView = nullptr;
  bool FNavigating = false;
  bool FRegisteringNotification = false;
  TcxShellChangeNotification FChangeNotification;
  bool FShowInfoTips = false;
  std::vector<LPITEMIDLIST> FSavedExpanded;
  LPITEMIDLIST FSavedSelection = nullptr;
  int32_t FSavedTopIndex = -1;
  std::atomic<HWND> FNotifyWindow{nullptr};
  TcxShellViewDropTarget FDropTarget;
  bool FMenuOpen = false;
};

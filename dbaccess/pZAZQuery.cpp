/*
 * Runs statements with an error event that can repeat them, and keeps used statements for later
 * callers with the same SQL text. AcquireCachedQuery finds the pool of the transaction's default
 * connection, takes an idle statement or creates one, and marks it busy; ReleaseCachedQuery files
 * it idle again. Both hold the list's lock while they touch a pool, since the pools have no lock
 * of their own. Free notifications remove entries whose statement or connection goes away.
 */
#include "dbaccess/pZAZQuery.h"

#include <algorithm>

#include "dbaccess/FIBDatabase.h"
#include "dbaccess/FIBErrors.h"
#include "dbaccess/StrUtil.h"
#include "rtl/ClassRegistry.h"
#include "rtl/StringLists.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"

// --- TpZAZQuery ------------------------------------------------------------------------------------------

void TpZAZQuery::ExecQuery() {
  while (true) {
    // Reset for each attempt, so a handler that leaves the action untouched lets the error
    // through.
    TDataAction action = daFail;
    try {
      TFIBQuery::ExecQuery();
      return;
    } catch (EFIBError& e) {
      if (!OnExecuteError.Assigned()) throw;
      OnExecuteError(this, e, action);
      if (action == daFail) throw;
      // Abort leaves the loop by raising its own silent exception. Any action other than daFail
      // and daAbort runs the statement again, with no limit on attempts, so the handler must end
      // the repeats.
      if (action == daAbort) Abort();
    }
  }
}

String TpZAZQuery::About() const { return "6.25.0 Release"; }

// --- pool ------------------------------------------------------------------------------------------------

namespace {
String PoolKey(const String& sql) { return TrimStr(sql); }

// Lines are joined with CR LF and no trailing break: "select 1" and "from t" give "select
// 1\r\nfrom t".
String CurrentText(TFIBQuery* query) {
  String text;
  TStrings* lines = query->SQL();
  for (int32_t i = 0; i < lines->Count(); ++i) {
    if (i > 0) text += "\r\n";
    text += lines->Strings(i);
  }
  return text;
}

TCacheList* GCacheList = nullptr;
struct TCacheListFinalizer {
  ~TCacheListFinalizer() { FreeAndNil(GCacheList); }
} GCacheListFinalizer;
}  // namespace

TCacheQueries::TCacheQueries(TFIBDatabase* database) : TComponent(nullptr), FDatabase(database) {}

void TCacheQueries::BeforeDestruction() {
  FreeAll();
  TComponent::BeforeDestruction();
}

TCacheQueries::~TCacheQueries() = default;

void TCacheQueries::FreeAll() {
  // Both containers are emptied into locals first, and the flag makes Notification return early,
  // so freeing a statement cannot alter what is being walked. Busy statements go too; their
  // holders must not use them afterwards.
  FDestroying = true;
  std::vector<TFIBQuery*> busy;
  busy.swap(FBusy);
  for (TFIBQuery* q : busy) q->Free();
  std::unordered_map<String, TFIBQuery*> idle;
  idle.swap(FIdle);
  for (auto& [key, q] : idle) q->Free();
  FDestroying = false;
}

TFIBQuery* TCacheQueries::Acquire(TFIBTransaction* transaction, const String& sql) {
  TFIBQuery* q;
  auto it = FIdle.find(PoolKey(sql));
  if (it != FIdle.end()) {
    q = it->second;
    // Off the idle map while in use: a second request for the same text meanwhile gets a new
    // statement.
    FIdle.erase(it);
    if (q->Transaction() != transaction) q->SetTransaction(transaction);
  } else {
    q = New<TFIBQuery>(nullptr);
    q->FreeNotification(this);
    q->SetDatabase(FDatabase);
    q->SetTransaction(transaction);
    q->SQL()->SetText(sql);
  }
  FBusy.push_back(q);
  return q;
}

void TCacheQueries::Release(TFIBQuery* query) {
  auto it = std::find(FBusy.begin(), FBusy.end(), query);
  if (it == FBusy.end()) return;
  FBusy.erase(it);
  // The key comes from the text as it is now, because the holder may have changed it since
  // Acquire.
  const String key = PoolKey(CurrentText(query));
  if (FIdle.count(key)) {
    // One idle statement per text: the second one would be lost, so it goes.
    query->Free();
    return;
  }
  FIdle[key] = query;
}

void TCacheQueries::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // Matters for a statement freed outside FreeAll: its pointer must not stay behind to be handed
  // out later.
  if (operation != opRemove || FDestroying) return;
  auto b = std::find(FBusy.begin(), FBusy.end(), component);
  if (b != FBusy.end()) FBusy.erase(b);
  for (auto it = FIdle.begin(); it != FIdle.end(); ++it) {
    if (it->second == component) {
      FIdle.erase(it);
      break;
    }
  }
}

TCacheList::~TCacheList() = default;

void TCacheList::BeforeDestruction() {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  std::vector<TCacheQueries*> pools;
  pools.swap(FPools);
  for (TCacheQueries* p : pools) p->Free();
  TComponent::BeforeDestruction();
}

TCacheQueries* TCacheList::PoolOf(TFIBDatabase* database) {
  // AcquireCachedQuery and ReleaseCachedQuery already hold this lock on the same thread, so it has
  // to be recursive.
  std::lock_guard<std::recursive_mutex> lock(FLock);
  for (TCacheQueries* p : FPools)
    if (p->Database() == database) return p;
  TCacheQueries* p = New<TCacheQueries>(database);
  FPools.push_back(p);
  return p;
}

void TCacheList::RemoveDatabase(TFIBDatabase* database) {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  // Walks backwards so that an erase does not shift the entries still to be visited.
  for (size_t i = FPools.size(); i-- > 0;) {
    if (FPools[i]->Database() == database) {
      TCacheQueries* p = FPools[i];
      FPools.erase(FPools.begin() + static_cast<std::ptrdiff_t>(i));
      p->Free();
    }
  }
}

void TCacheList::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove)
    if (auto* db = dynamic_cast<TFIBDatabase*>(component)) RemoveDatabase(db);
}

TCacheList* CacheList() {
  static std::once_flag once;
  std::call_once(once, [] { GCacheList = New<TCacheList>(); });
  return GCacheList;
}

TFIBQuery* AcquireCachedQuery(TFIBTransaction* transaction, const String& sql) {
  if (!transaction || !transaction->DefaultDatabase()) return nullptr;
  TFIBDatabase* db = transaction->DefaultDatabase();
  TCacheList* list = CacheList();
  TFIBQuery* q;
  {
    // Lookup and hand-out form one step under the lock; otherwise two threads could take the same
    // idle statement.
    std::lock_guard<std::recursive_mutex> lock(list->Lock());
    list->FreeNotification(db);
    q = list->PoolOf(db)->Acquire(transaction, sql);
  }
  // Release does not close cursors, so a reused statement may still have one open. It is already
  // marked busy here, so this can happen outside the lock.
  if (q->Open()) q->CloseCursor();
  return q;
}

void ReleaseCachedQuery(TFIBQuery* query) {
  if (!query || !query->Database()) return;
  TCacheList* list = CacheList();
  std::lock_guard<std::recursive_mutex> lock(list->Lock());
  list->PoolOf(query->Database())->Release(query);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_PUBLISHED(TpZAZQuery) {
  using T = TpZAZQuery;
  prop("Description", &T::Description, &T::SetDescription);
  event("OnExecuteError", &T::OnExecuteError, &T::OnExecuteError);
  // Not stored, since SetAbout ignores the value it is given.
  prop("About", &T::About, &T::SetAbout).Stored(false);
  event("BeforeExecute", &T::BeforeExecute, &T::BeforeExecute);
  event("AfterExecute", &T::AfterExecute, &T::AfterExecute);
}

namespace {
// Form resources find the statement components by their class names.
const bool kQueryClassesRegistered = [] {
  RegisterClasses({TFIBQuery::StaticClass(), TpZAZQuery::StaticClass()});
  return true;
}();
}  // namespace

RTL_DEFINE_CLASS(TpZAZQuery)
RTL_DEFINE_CLASS(TCacheQueries)
RTL_DEFINE_CLASS(TCacheList)

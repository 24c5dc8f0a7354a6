/*
 * Keeps untyped pointers in one contiguous array and reports arrivals and departures through a
 * virtual Notify, which is where an owning list frees its objects. Removals go through Delete,
 * which closes the gap before it notifies. The locked list wraps such an array in a recursive
 * mutex, and the interface list stores its raw pointers there, adding and releasing references
 * itself because the array knows nothing of counts. Since releasing an item can run foreign code
 * that calls back on the same thread, the lock has to be re-entrant and slots are updated before
 * references are dropped.
 */
#include "rtl/Lists.h"

#include "rtl/Interfaces.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace {

// This is 134,217,727 slots, low enough that Grow can add a quarter to any allowed capacity
// without overflowing int32_t; SetCapacity then rejects the sum.
constexpr int32_t MaxListSize = INT32_MAX / 16;

const char* const SListIndexError = "List index out of bounds (%d)";
const char* const SListCapacityError = "List capacity out of bounds (%d)";
const char* const SListCountError = "List count out of bounds (%d)";
const char* const SDuplicateItem = "List does not allow duplicates ($0%x)";

// The platform's quicksort, kept so that items comparing equal end up in the same order as there.
// The bounds checks only matter for inconsistent comparers, which must not run off the array.
// After each partition the smaller side is sorted by a call and the larger one by the loop, so that the
// calls nest less than log2 of the count deep whatever the order; the sides never meet, so the result is
// the one of sorting the left side first.
void QuickSort(void** list, int32_t l, int32_t r, TListSortCompare compare) {
  // Sorting 3, 1, 2 takes 1 as pivot and swaps it to the front, leaving i at 1 and j at 0; the
  // loop goes on with 3, 2 and swaps those.
  while (l < r) {
    int32_t i = l;
    int32_t j = r;
    // The pivot is kept as a pointer, not an index, because the swaps below may move its slot.
    void* p = list[l + (r - l) / 2];
    do {
      while (i < r && compare(list[i], p) < 0) ++i;
      while (j > l && compare(list[j], p) > 0) --j;
      if (i <= j) {
        std::swap(list[i], list[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (j - l < r - i) {
      if (l < j) QuickSort(list, l, j, compare);
      l = i;
    } else {
      if (i < r) QuickSort(list, i, r, compare);
      r = j;
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// TList

TList::~TList() { std::free(FList); }

// Clearing has to happen before the destructors run: inside ~TList the descendant part is gone,
// and a virtual Notify would no longer reach it.
void TList::BeforeDestruction() {
  Clear();
  inherited::BeforeDestruction();
}

// The format must hold one %d or %x, which is widened to take a 64-bit value: index -1 ends as
// "(-1)", and pointer 0x1A2B as "($01A2B)".
void TList::Error(const char* fmt, intptr_t data) {
  char buf[128];
  String f(fmt);
  if (f.find("%x") != String::npos)
    std::snprintf(buf, sizeof buf, f.replace(f.find("%x"), 2, "%llX").c_str(),
                  static_cast<unsigned long long>(static_cast<uintptr_t>(data)));
  else
    std::snprintf(buf, sizeof buf, f.replace(f.find("%d"), 2, "%lld").c_str(), static_cast<long long>(data));
  throw EListError(buf);
}

void TList::Notify(void*, TListNotification) {}

// From empty, the capacity runs 4, 8, 12, 28, 44, 60, 76, 95: fixed steps while small, then a
// quarter more each time, so repeated adds seldom reallocate.
void TList::Grow() {
  int32_t delta = FCapacity > 64 ? FCapacity / 4 : (FCapacity > 8 ? 16 : 4);
  SetCapacity(FCapacity + delta);
}

void TList::SetCapacity(int32_t newCapacity) {
  if (newCapacity < FCount || newCapacity > MaxListSize) Error(SListCapacityError, newCapacity);
  if (newCapacity == FCapacity) return;
  if (newCapacity == 0) {
    std::free(FList);
    FList = nullptr;
  } else {
    // The result goes to a local first, since a failed realloc leaves the old block valid and
    // FList must keep pointing to it.
    void* p = std::realloc(FList, sizeof(void*) * static_cast<size_t>(newCapacity));
    if (!p) throw std::bad_alloc();
    FList = static_cast<void**>(p);
  }
  FCapacity = newCapacity;
}

void TList::SetCount(int32_t newCount) {
  if (newCount < 0 || newCount > MaxListSize) Error(SListCountError, newCount);
  if (newCount > FCapacity) SetCapacity(newCount);
  if (newCount > FCount) {
    std::memset(FList + FCount, 0, sizeof(void*) * static_cast<size_t>(newCount - FCount));
    FCount = newCount;
  } else {
    // Going from the end means each Delete removes the last slot and has nothing to shift.
    for (int32_t i = FCount - 1; i >= newCount; --i) Delete(i);
  }
}

int32_t TList::Add(void* item) {
  int32_t result = FCount;
  if (result == FCapacity) Grow();
  FList[result] = item;
  ++FCount;
  if (item) Notify(item, lnAdded);
  return result;
}

void TList::Insert(int32_t index, void* item) {
  if (index < 0 || index > FCount) Error(SListIndexError, index);
  if (FCount == FCapacity) Grow();
  if (index < FCount) std::memmove(FList + index + 1, FList + index, sizeof(void*) * static_cast<size_t>(FCount - index));
  FList[index] = item;
  ++FCount;
  if (item) Notify(item, lnAdded);
}

void TList::Delete(int32_t index) {
  if (index < 0 || index >= FCount) Error(SListIndexError, index);
  void* temp = FList[index];
  // The count drops and the gap closes before Notify runs, so a handler sees a list that no longer
  // holds this slot.
  --FCount;
  if (index < FCount) std::memmove(FList + index, FList + index + 1, sizeof(void*) * static_cast<size_t>(FCount - index));
  if (temp) Notify(temp, lnDeleted);
}

int32_t TList::Remove(void* item) {
  int32_t result = IndexOf(item);
  if (result >= 0) Delete(result);
  return result;
}

void* TList::Extract(void* item) {
  int32_t i = IndexOf(item);
  if (i < 0) return nullptr;
  FList[i] = nullptr;  // so that Delete does not announce it as deleted
  Delete(i);
  if (item) Notify(item, lnExtracted);
  return item;
}

int32_t TList::IndexOf(void* item) const {
  for (int32_t i = 0; i < FCount; ++i)
    if (FList[i] == item) return i;
  return -1;
}

void TList::Exchange(int32_t index1, int32_t index2) {
  if (index1 < 0 || index1 >= FCount) Error(SListIndexError, index1);
  if (index2 < 0 || index2 >= FCount) Error(SListIndexError, index2);
  std::swap(FList[index1], FList[index2]);
}

// newIndex is the position after the move: moving 0 to 2 in A, B, C, D gives B, C, A, D. The
// deletion frees a slot, so the insertion needs no growth, and both indexes are checked before
// anything changes.
void TList::Move(int32_t curIndex, int32_t newIndex) {
  if (curIndex == newIndex) return;
  if (newIndex < 0 || newIndex >= FCount) Error(SListIndexError, newIndex);
  void* item = Get(curIndex);
  // Moving is neither a deletion nor an addition: no notifications.
  FList[curIndex] = nullptr;
  Delete(curIndex);
  Insert(newIndex, nullptr);
  FList[newIndex] = item;
}

void TList::Clear() {
  SetCount(0);
  SetCapacity(0);
}

void TList::Pack() {
  // Runs backwards so that a deletion shifts only slots already examined.
  for (int32_t i = FCount - 1; i >= 0; --i)
    if (!FList[i]) Delete(i);
}

TList* TList::Expand() {
  if (FCount == FCapacity) Grow();
  return this;
}

void TList::Sort(TListSortCompare compare) {
  if (FList && FCount > 1) QuickSort(FList, 0, FCount - 1, compare);
}

void* TList::Get(int32_t index) const {
  if (index < 0 || index >= FCount) Error(SListIndexError, index);
  return FList[index];
}

void TList::Put(int32_t index, void* item) {
  if (index < 0 || index >= FCount) Error(SListIndexError, index);
  void* temp = FList[index];
  if (item == temp) return;
  FList[index] = item;
  if (temp) Notify(temp, lnDeleted);
  if (item) Notify(item, lnAdded);
}

void* TList::First() const { return Get(0); }

void* TList::Last() const { return Get(FCount - 1); }

// With listB, this list first becomes a copy of listA and op then applies with listB as source.
// For 1, 2, 3 here and 2, 3, 4 in the source, laAnd leaves 2, 3; laOr 1, 2, 3, 4; laXor 1, 4;
// laSrcUnique 1; laDestUnique 4.
void TList::Assign(TList* listA, TListAssignOp op, TList* listB) {
  TList* source;
  if (listB) {
    source = listB;
    Assign(listA);
  } else {
    source = listA;
  }
  switch (op) {
    case laCopy:
      Clear();
      SetCapacity(source->Capacity());
      for (int32_t i = 0; i < source->Count(); ++i) Add(source->FList[i]);
      break;
    case laAnd:
      for (int32_t i = FCount - 1; i >= 0; --i)
        if (source->IndexOf(FList[i]) < 0) Delete(i);
      break;
    case laOr:
      for (int32_t i = 0; i < source->Count(); ++i)
        if (IndexOf(source->FList[i]) < 0) Add(source->FList[i]);
      break;
    // The items found only in the source are gathered before any deletion; afterwards the shared
    // ones would look absent here too and be added back.
    case laXor: {
      TList temp;
      for (int32_t i = 0; i < source->Count(); ++i)
        if (IndexOf(source->FList[i]) < 0) temp.Add(source->FList[i]);
      for (int32_t i = FCount - 1; i >= 0; --i)
        if (source->IndexOf(FList[i]) >= 0) Delete(i);
      for (int32_t i = 0; i < temp.Count(); ++i) Add(temp.FList[i]);
      break;
    }
    case laSrcUnique:
      for (int32_t i = FCount - 1; i >= 0; --i)
        if (source->IndexOf(FList[i]) >= 0) Delete(i);
      break;
    case laDestUnique: {
      TList temp;
      for (int32_t i = 0; i < source->Count(); ++i)
        if (IndexOf(source->FList[i]) < 0) temp.Add(source->FList[i]);
      Assign(&temp);
      break;
    }
  }
}

// ---------------------------------------------------------------------------------------------------
// TObjectList

TObjectList::~TObjectList() {
  // Free() has already cleared the list; a plain delete has not, and the objects are still ours.
  if (FOwnsObjects)
    for (int32_t i = Count() - 1; i >= 0; --i)
      if (auto* obj = static_cast<TObject*>(List()[i])) obj->Free();
}

void TObjectList::Notify(void* ptr, TListNotification action) {
  if (FOwnsObjects && action == lnDeleted) static_cast<TObject*>(ptr)->Free();
  inherited::Notify(ptr, action);
}

int32_t TObjectList::FindInstanceOf(TClass cls, bool exact, int32_t startAt) const {
  // A negative start counts as 0, and one past the end finds nothing and returns -1.
  for (int32_t i = startAt < 0 ? 0 : startAt; i < Count(); ++i) {
    auto* obj = static_cast<TObject*>(List()[i]);
    if (!obj) continue;
    if (exact ? obj->ClassType() == cls : obj->InheritsFrom(cls)) return i;
  }
  return -1;
}

// ---------------------------------------------------------------------------------------------------
// TThreadList

struct TThreadList::Lock {
  std::recursive_mutex mutex;
};

TThreadList::TThreadList() : FLock(std::make_unique<Lock>()), FList(new TList) {}

TThreadList::~TThreadList() {
  // Waits for any other thread still inside the list before freeing it.
  LockList();
  try {
    FreeAndNil(FList);
  } catch (...) {
  }
  // The mutex is a member and dies after this body, and it must not be destroyed while locked; the
  // catch above makes sure this line is reached.
  FLock->mutex.unlock();
}

void TThreadList::Add(void* item) {
  std::lock_guard<std::recursive_mutex> guard(FLock->mutex);
  // dupAccept skips the linear search. Otherwise an item already present is dropped silently under
  // dupIgnore and raises under dupError.
  if (FDuplicates == dupAccept || FList->IndexOf(item) == -1)
    FList->Add(item);
  else if (FDuplicates == dupError)
    TList::Error(SDuplicateItem, reinterpret_cast<intptr_t>(item));
}

void TThreadList::Remove(void* item) {
  std::lock_guard<std::recursive_mutex> guard(FLock->mutex);
  FList->Remove(item);
}

void TThreadList::Clear() {
  std::lock_guard<std::recursive_mutex> guard(FLock->mutex);
  FList->Clear();
}

TList* TThreadList::LockList() {
  FLock->mutex.lock();
  return FList;
}

void TThreadList::UnlockList() { FLock->mutex.unlock(); }

// ---------------------------------------------------------------------------------------------------
// TInterfaceList: the TList slots hold raw pointers, each carrying one reference of ours.

namespace {

// Holds the thread list's lock for a scope.
struct Locked {
  explicit Locked(TThreadList* l) : owner(l), list(l->LockList()) {}
  ~Locked() { owner->UnlockList(); }
  // A copy would unlock a second time for a single LockList.
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  TThreadList* owner;
  TList* list;
};

IInterface* Slot(TList* list, int32_t index) { return static_cast<IInterface*>(list->Get(index)); }

}  // namespace

TInterfaceList::TInterfaceList() : FList(new TThreadList) {}

TInterfaceList::~TInterfaceList() {
  try {
    Clear();
  } catch (...) {
  }
  FList->Free();
}

int32_t TInterfaceList::Add(IInterface* item) {
  Locked l(FList);
  // The slot is made first with nil, so if growing throws, no reference has been taken that nobody
  // would release. List() is read afterwards because growing may move the array.
  int32_t result = l.list->Add(nullptr);
  if (item) item->_AddRef();
  l.list->List()[result] = item;
  return result;
}

int32_t TInterfaceList::Add(const IPtr<IInterface>& item) { return Add(item.get()); }

void TInterfaceList::Insert(int32_t index, IInterface* item) {
  Locked l(FList);
  l.list->Insert(index, nullptr);
  if (item) item->_AddRef();
  l.list->List()[index] = item;
}

void TInterfaceList::Delete(int32_t index) {
  Locked l(FList);
  IInterface* item = Slot(l.list, index);
  // The slot goes before the reference does: the release may destroy the item, whose destructor
  // can call back into this list.
  l.list->Delete(index);
  if (item) item->_Release();
}

int32_t TInterfaceList::Remove(IInterface* item) {
  Locked l(FList);
  int32_t result = l.list->IndexOf(item);
  if (result >= 0) Delete(result);
  return result;
}

int32_t TInterfaceList::IndexOf(IInterface* item) {
  Locked l(FList);
  return l.list->IndexOf(item);
}

void TInterfaceList::Exchange(int32_t index1, int32_t index2) {
  Locked l(FList);
  l.list->Exchange(index1, index2);
}

TInterfaceList* TInterfaceList::Expand() {
  Locked l(FList);
  l.list->Expand();
  return this;
}

void TInterfaceList::Clear() {
  Locked l(FList);
  // Goes through this class's SetCount, which releases each item; clearing the inner list directly
  // would forget the pointers with their references still counted.
  SetCount(0);
  l.list->SetCapacity(0);
}

IPtr<IInterface> TInterfaceList::First() { return Items(0); }

// The outer lock spans both the count and the fetch, so no other thread can shrink the list in
// between. An empty list asks for index -1 and raises the index error.
IPtr<IInterface> TInterfaceList::Last() {
  Locked l(FList);
  return Items(l.list->Count() - 1);
}

IPtr<IInterface> TInterfaceList::Items(int32_t index) {
  Locked l(FList);
  // The returned reference is counted while the lock is still held, so another thread cannot
  // release the item before the caller owns its share.
  return IPtr<IInterface>(Slot(l.list, index));
}

void TInterfaceList::SetItems(int32_t index, IInterface* item) {
  Locked l(FList);
  IInterface* old = Slot(l.list, index);
  // Adding before releasing matters when the same item is stored again: a count of 1 goes to 2 and
  // back, never through 0.
  if (item) item->_AddRef();
  l.list->List()[index] = item;
  if (old) old->_Release();
}

int32_t TInterfaceList::Count() {
  Locked l(FList);
  return l.list->Count();
}

// The count is read anew on each pass because a release may itself remove items. If that leaves
// fewer than newCount, the final call fills up with nil.
void TInterfaceList::SetCount(int32_t newCount) {
  Locked l(FList);
  if (newCount < 0) TList::Error(SListCountError, newCount);
  // Last first, as TList deletes; each release may run a destructor that looks at the list.
  while (l.list->Count() > newCount) Delete(l.list->Count() - 1);
  l.list->SetCount(newCount);
}

int32_t TInterfaceList::Capacity() {
  Locked l(FList);
  return l.list->Capacity();
}

void TInterfaceList::SetCapacity(int32_t newCapacity) {
  Locked l(FList);
  l.list->SetCapacity(newCapacity);
}

// Must be matched by Unlock on the same thread, once for each Lock, since the mutex counts its
// nesting.
void TInterfaceList::Lock() { FList->LockList(); }

void TInterfaceList::Unlock() { FList->UnlockList(); }

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TList)
RTL_DEFINE_CLASS(TObjectList)
RTL_DEFINE_CLASS(TThreadList)
RTL_DEFINE_CLASS(TInterfaceList)

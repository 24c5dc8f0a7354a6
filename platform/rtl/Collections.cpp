/*
 * Implements ordered collections that own their items, with each item holding a pointer back to
 * its collection. An item joins through SetCollection and InsertItem once it is fully constructed,
 * and leaves through RemoveItem, so the list and the back pointer change together. Changes are
 * reported through Notify and Update; a nonzero update count holds Update back, which lets a batch
 * of changes end in one call. The collection also works out its name path by finding itself among
 * its owner's properties.
 */
#include "rtl/Collections.h"

#include <algorithm>

#include "rtl/TypInfo.h"

namespace {
[[noreturn]] void IndexError(int32_t index) {
  throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}
}  // namespace

// ---------------------------------------------------------------------------------------------------
// TCollectionItem

TCollectionItem::TCollectionItem(TCollection* collection) : FCollection(collection), FPending(collection != nullptr) {
  RequireNewAndFree();
}

TCollectionItem::~TCollectionItem() {
  // A pending item never entered the list, so there is nothing to remove it from.
  if (FPending) FCollection = nullptr;
  if (FCollection) FCollection->RemoveItem(this);
}

void TCollectionItem::AfterConstruction() {
  inherited::AfterConstruction();
  // Joining waits until now because virtual calls made inside a base constructor do not reach the
  // derived class. Both fields are reset first, since SetCollection does nothing while the item is
  // pending or already has that collection.
  if (FPending) {
    TCollection* c = FCollection;
    FCollection = nullptr;
    FPending = false;
    SetCollection(c);
  }
}

void TCollectionItem::BeforeDestruction() {
  inherited::BeforeDestruction();
  // Leaves the collection while the derived item is still whole; this calls RemoveItem, which
  // clears FCollection.
  if (!FPending) SetCollection(nullptr);
}

void TCollectionItem::SetCollection(TCollection* value) {
  if (FPending || FCollection == value) return;
  if (FCollection) FCollection->RemoveItem(this);
  if (value) value->InsertItem(this);
}

int32_t TCollectionItem::Index() const {
  if (!FCollection || FPending) return -1;
  auto& items = FCollection->FItems;
  // The position is not stored but searched for, so it stays right after moves and removals, at a
  // cost that grows with the list.
  auto it = std::find(items.begin(), items.end(), this);
  return it == items.end() ? -1 : static_cast<int32_t>(it - items.begin());
}

void TCollectionItem::SetIndex(int32_t value) {
  int32_t cur = Index();
  if (cur < 0 || cur == value) return;
  auto& items = FCollection->FItems;
  if (value < 0 || value >= static_cast<int32_t>(items.size())) IndexError(value);
  items.erase(items.begin() + cur);
  // The value is the final position, counted after the removal: moving A to 2 in A, B, C, D gives
  // B, C, A, D.
  items.insert(items.begin() + value, this);
  Changed(true);
}

void TCollectionItem::Changed(bool allItems) {
  // A null argument tells Update that the collection as a whole changed, not one item.
  if (FCollection && !FPending && FCollection->FUpdateCount == 0) FCollection->Update(allItems ? nullptr : this);
}

TPersistent* TCollectionItem::GetOwner() { return Collection(); }

String TCollectionItem::GetDisplayName() { return ClassName(); }

void TCollectionItem::DoSetDisplayName(const String&) { Changed(false); }

String TCollectionItem::GetNamePath() {
  if (TCollection* c = Collection()) return c->GetNamePath() + "[" + std::to_string(Index()) + "]";
  return ClassName();
}

// ---------------------------------------------------------------------------------------------------
// TCollection

TCollection::TCollection(TCollectionItemClass itemClass) : FItemClass(itemClass) {}

TCollection::~TCollection() {
  // The count keeps Update from running during teardown. Clearing FCollection before Free stops
  // the item from calling back into RemoveItem.
  FUpdateCount = 1;
  while (!FItems.empty()) {
    TCollectionItem* item = FItems.back();
    FItems.pop_back();
    item->FCollection = nullptr;
    item->Free();
  }
}

void TCollection::BeforeDestruction() {
  inherited::BeforeDestruction();
  // Items leave while the collection's overrides still answer their notifications.
  FUpdateCount = 1;
  // With the count already at 1, Clear raises it to 2 and drops it back to 1, so no Update is
  // sent.
  Clear();
}

TCollectionItem* TCollection::Items(int32_t index) const {
  if (index < 0 || index >= Count()) IndexError(index);
  return FItems[static_cast<size_t>(index)];
}

void TCollection::SetItems(int32_t index, TCollectionItem* value) { Items(index)->Assign(value); }

TCollectionItem* TCollection::Add() {
  // Nothing is added to the list here: the new item inserts itself from its AfterConstruction.
  return CreateAs<TCollectionItem>(FItemClass, this);
}

TCollectionItem* TCollection::Insert(int32_t index) {
  TCollectionItem* item = Add();
  // The item is already last at this point, so with three items before the call, positions 0 to 3
  // are valid.
  item->SetIndex(index);
  return item;
}

void TCollection::Delete(int32_t index) {
  TCollectionItem* item = Items(index);
  // Sent while the item is still listed. Free then leads to RemoveItem, which sends cnExtracting
  // as well; Clear sends only the latter.
  Notify(item, cnDeleting);
  item->Free();
}

void TCollection::Clear() {
  if (FItems.empty()) return;
  BeginUpdate();
  // Each Free shortens the list through RemoveItem, which is what ends the loop.
  try {
    while (!FItems.empty()) FItems.back()->Free();
  } catch (...) {
    // The count must drop on failure too, or the collection would stay silent from then on.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

TCollectionItem* TCollection::FindItemID(int32_t id) const {
  for (TCollectionItem* item : FItems)
    if (item->FID == id) return item;
  return nullptr;
}

void TCollection::BeginUpdate() { ++FUpdateCount; }

void TCollection::EndUpdate() {
  --FUpdateCount;
  // In nested batches only the outermost EndUpdate brings the count to zero and reaches Update.
  Changed();
}

void TCollection::Changed() {
  if (FUpdateCount == 0) Update(nullptr);
}

void TCollection::Update(TCollectionItem*) {}

void TCollection::Notify(TCollectionItem* item, TCollectionNotification action) {
  if (action == cnAdded)
    Added(item);
  else if (action == cnDeleting)
    Deleting(item);
}

void TCollection::Added(TCollectionItem*&) {}

void TCollection::Deleting(TCollectionItem*) {}

void TCollection::SetItemName(TCollectionItem*) {}

void TCollection::InsertItem(TCollectionItem* item) {
  // Checked before anything changes, so a refused item leaves the list as it was.
  if (!item->InheritsFrom(FItemClass))
    throw EListError("Invalid property value: a " + item->ClassName() + " in a collection of " +
                     FItemClass->ClassName());
  FItems.push_back(item);
  item->FCollection = this;
  // IDs come from a growing counter and are not given out again after a removal, unlike indexes,
  // which shift.
  item->FID = FNextID++;
  SetItemName(item);
  // Comes after the list, owner, ID and name are set, so handlers see a complete member.
  Notify(item, cnAdded);
  Changed();
}

void TCollection::RemoveItem(TCollectionItem* item) {
  // Handlers run while the item is still in the list and still knows its collection.
  Notify(item, cnExtracting);
  auto it = std::find(FItems.begin(), FItems.end(), item);
  if (it != FItems.end()) FItems.erase(it);
  item->FCollection = nullptr;
  Changed();
}

void TCollection::Assign(TPersistent* source) {
  if (auto* src = dynamic_cast<TCollection*>(source)) {
    BeginUpdate();
    try {
      Clear();
      // Add creates items of this collection's own item class, and their Assign then copies the
      // contents; no item is shared with the source.
      for (TCollectionItem* item : src->FItems) Add()->Assign(item);
    } catch (...) {
      EndUpdate();
      throw;
    }
    EndUpdate();
    return;
  }
  inherited::Assign(source);
}

String TCollection::GetNamePath() {
  String result = ClassName();
  TPersistent* owner = GetOwner();
  // The plain class name is the fallback when there is no owner, the owner has no path or no
  // property holds this collection.
  if (!owner) return result;
  String s = owner->GetNamePath();
  if (s.empty()) return result;
  String p = PropName();
  if (p.empty()) return result;
  return s + "." + p;
}

String TCollection::PropName() {
  if (!FPropName.empty()) return FPropName;
  TPersistent* owner = GetOwner();
  if (!owner) return FPropName;
  // Looks for the owner's readable object property whose current value is this collection. A name
  // once found is kept in FPropName, so the search is not repeated.
  for (const TPropInfo* prop : GetPropList(owner->ClassType()))
    if (prop->Kind() == tkClass && prop->Readable() && GetObjectProp(owner, prop) == this) {
      FPropName = prop->Name;
      break;
    }
  return FPropName;
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TCollectionItem)
RTL_DEFINE_CLASS(TCollection)
RTL_DEFINE_CLASS(TOwnedCollection)

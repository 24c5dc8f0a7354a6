// Detail relations and the controller's master-detail operations: per master record a detail object
// (expanded flag, active relation, one info object per relation with the detail's link object and a
// cached has-children answer) kept in an internal object field of the master's storage, so that it lives
// and dies with the record.
#include <algorithm>

#include "rtl/EndOnExit.h"
#include "ui/data/cxCustomData.h"

// ---------------------------------------------------------------------------------------------------
// Relations

void TcxCustomDataRelation::AfterConstruction() {
  TObject::AfterConstruction();
  // The relation enters its owner's list here, so creating one is enough to register it. For the
  // first relation the Changed call that follows leads the list to add its detail field, unless an
  // update is open.
  FOwnerRelations->FItems.push_back(this);
  Changed();
}

// Two links are cut in order: first the one to the bound detail controller, then the one to the
// owning list. RemoveRelation clears FOwnerRelations, so code that needs the owner has to come
// before it.
void TcxCustomDataRelation::BeforeDestruction() {
  if (FBoundDetailController) {
    TcxCustomDataController* detail = FBoundDetailController;
    // Cleared before the call, so that SetMasterRelation no longer finds this relation bound to
    // the controller and does not try to unbind it a second time.
    FBoundDetailController = nullptr;
    detail->SetMasterRelation(nullptr, -1);
  }
  if (FOwnerRelations) FOwnerRelations->RemoveRelation(this);
  TObject::BeforeDestruction();
}

void TcxCustomDataRelation::Changed() {
  if (FOwnerRelations) FOwnerRelations->Changed(this);
}

TcxCustomDataController* TcxCustomDataRelation::GetDataController() const {
  return FOwnerRelations ? FOwnerRelations->DataController() : nullptr;
}

// The position is searched for on each call, so it follows removals in the list. A relation
// without an owner, or one already erased from the list, answers -1.
int32_t TcxCustomDataRelation::Index() const {
  if (!FOwnerRelations) return -1;
  const auto& items = FOwnerRelations->FItems;
  auto it = std::find(items.begin(), items.end(), this);
  return it == items.end() ? -1 : static_cast<int32_t>(it - items.begin());
}

TcxCustomDataRelationList::~TcxCustomDataRelationList() {
  // From here on RemoveRelation skips RelationRemoving and Changed returns at once, so freeing the
  // relations below neither walks the controller's records nor sends notifications.
  FDestroying = true;
  ++FUpdateLock;
  // The records' detail objects go first: the detail controllers they carry still find their relation.
  if (FDetailField) {
    TcxCustomDataField* field = FDetailField;
    FDetailField = nullptr;
    field->Free();
  }
  while (!FItems.empty()) FItems.back()->Free();
}

TcxCustomDataRelation* TcxCustomDataRelationList::Add(TObject* AItem) { return FDataController->CreateRelation(this, AItem); }

// Only the outermost EndUpdate gets through: Changed returns while the lock count is above zero.
// The null relation stands for a change of the list as a whole.
void TcxCustomDataRelationList::EndUpdate() {
  --FUpdateLock;
  Changed(nullptr);
}

// Each freed relation takes itself out of FItems through BeforeDestruction and RemoveRelation,
// which is what ends the loop. RelationRemoving still runs for each one; only the Changed
// notifications are held back until the end.
void TcxCustomDataRelationList::Clear() {
  BeginUpdate();
  EndOnExit unlock{[this] { EndUpdate(); }};
  while (!FItems.empty()) FItems.back()->Free();
}

// The inner Clear opens its own update, so the lock count goes from 1 to 2 and back to 1, and its
// Changed does nothing. The one notification comes when this method's own lock ends, after the new
// relations are in. The new relations share the item of their source but are separate objects.
void TcxCustomDataRelationList::Assign(TcxCustomDataRelationList* AOther) {
  BeginUpdate();
  EndOnExit unlock{[this] { EndUpdate(); }};
  Clear();
  for (TcxCustomDataRelation* source : AOther->FItems) Add(source->Item())->DoReserved2(source);
}

TcxCustomDataRelation* TcxCustomDataRelationList::FindByItem(TObject* AItem) const {
  for (TcxCustomDataRelation* r : FItems)
    if (r->Item() == AItem) return r;
  return nullptr;
}

void TcxCustomDataRelationList::RemoveRelation(TcxCustomDataRelation* ARelation) {
  auto it = std::find(FItems.begin(), FItems.end(), ARelation);
  if (it == FItems.end()) return;
  // Must run while the relation is still in FItems: the controller uses its Index to find the
  // matching slot in every record's detail object.
  if (!FDestroying) FDataController->RelationRemoving(ARelation);
  // The position is searched for again instead of reusing the iterator, which would not survive a
  // change to the list during RelationRemoving.
  FItems.erase(std::find(FItems.begin(), FItems.end(), ARelation));
  ARelation->FOwnerRelations = nullptr;
  Changed(ARelation);
}

// Keeps the detail field in step with the list: the field exists while there are relations, is
// added with the first one and freed with the last. If it exists already, the records' detail
// objects are only adjusted to the new count. During an update or destruction nothing happens, so
// EndUpdate has to make up for it.
void TcxCustomDataRelationList::Changed(TcxCustomDataRelation* ARelation) {
  if (FUpdateLock != 0 || FDestroying) return;
  FDataController->LockInfo();
  EndOnExit unlock{[this] { FDataController->UnlockInfo(); }};
  if (FItems.empty()) {
    if (FDetailField) {
      // The pointer is kept in a local because FDetailField can become null while the field is
      // being freed.
      TcxCustomDataField* field = FDetailField;
      field->Free();  // FieldDestroyed clears FDetailField
      FDetailField = nullptr;
    }
  } else if (FDetailField) {
    FDataController->ResetDetailState();
  } else {
    FDetailField = FDataController->AddDetailField();
  }
  FDataController->DetailDataChanged(ARelation);
}

void TcxCustomDataRelationList::FieldDestroyed(TcxCustomDataField* AField) {
  if (AField == FDetailField) FDetailField = nullptr;
  // Passed on to every relation, so that each can drop its own reference to the field.
  for (TcxCustomDataRelation* r : FItems) r->FieldDestroyed(AField);
}

// The question goes to the pattern's relations, since detail controllers are bound there and not
// to the relations of a controller that serves a single master record. Without a pattern the own
// list is asked, and a pattern without relations counts as having no details.
bool TcxCustomDataRelationList::HasNoDetailControllers() {
  TcxCustomDataController* pattern = FDataController->GetPatternDataController();
  TcxCustomDataRelationList* relations = pattern ? pattern->Relations() : this;
  if (!relations) return true;
  for (TcxCustomDataRelation* r : relations->FItems)
    if (r->BoundDetailController()) return false;
  return true;
}

// Reads the record's detail object without creating or changing anything, which makes it the right
// call for loops over all records. The field holds the object's address as an integer; Null, Empty
// and 0 all come back as a null pointer.
TcxDetailObject* TcxCustomDataRelationList::PeekDetailObject(int32_t ARecordIndex) {
  if (!FDetailField) return nullptr;
  const Variant v = FDataController->GetFieldValue(ARecordIndex, FDetailField);
  if (VarIsNull(v) || VarIsEmpty(v)) return nullptr;
  return reinterpret_cast<TcxDetailObject*>(static_cast<intptr_t>(v.AsInt64()));
}

// Not a plain getter: it brings the record in line with the relations. While some detail
// controller is bound, a missing object is created and stored in the record; once none is bound,
// an existing object is detached and freed and the result is null. Pointers obtained earlier may
// therefore be gone after this call.
TcxDetailObject* TcxCustomDataRelationList::GetDetailObject(int32_t ARecordIndex) {
  FDataController->CheckRecordRange(ARecordIndex);
  if (!FDetailField) return nullptr;
  TcxDetailObject* object = PeekDetailObject(ARecordIndex);
  TcxValueDef* def = FDetailField->GetValueDef();
  if (!HasNoDetailControllers()) {
    if (!object) {
      object = New<TcxDetailObject>();
      object->CurrentRelationIndex = FDataController->GetDefaultActiveRelationIndex();
      FDataController->DataStorage()->PutRecordValue(ARecordIndex, def, Variant(static_cast<int64_t>(reinterpret_cast<intptr_t>(object))));
    }
    // Done on every access, so an object made when there were fewer relations gets its extra
    // slots, and its active relation index is brought into range before the caller sees it.
    object->SetRelationCount(Count());
    return object;
  }
  if (object) {
    // The detail controllers are unhooked from their master relation first, while the link objects
    // that lead to them still exist.
    for (int32_t i = 0; i < object->InfoCount(); ++i)
      if (TObject* link = object->LinkObjects(i))
        if (TcxCustomDataController* detail = FDataController->GetDetailDataControllerByLinkObject(link))
          detail->SetMasterRelation(nullptr, -1);
    // Storing a reference never frees the one it replaces (only a Null or the record's release does): the
    // record lets go of its object first, so that nothing reaches it while it goes, and then it is freed.
    FDataController->DataStorage()->PutRecordValue(ARecordIndex, def, Variant(int64_t(0)));
    object->Free();
  }
  return nullptr;
}

// With -1 every info object goes, otherwise just the one at that index. The detail object itself
// stays with the record and keeps its expanded flag. True means that the record had a detail
// object, not that something was freed.
bool TcxCustomDataRelationList::ClearDetailObject(int32_t ARecordIndex, int32_t ARelationIndex) {
  FDataController->CheckRecordRange(ARecordIndex);
  if (!FDetailField) return false;
  TcxDetailObject* object = PeekDetailObject(ARecordIndex);
  if (!object) return false;
  if (ARelationIndex == -1)
    object->Clear();
  else
    object->FreeInfoObject(ARelationIndex);
  return true;
}

// With -1 the question is whether any relation has a link object for the record. An info object
// that only caches a has-children answer does not count.
bool TcxCustomDataRelationList::IsDetailAvailable(int32_t ARecordIndex, int32_t ARelationIndex) {
  FDataController->CheckRecordRange(ARecordIndex);
  TcxDetailObject* object = PeekDetailObject(ARecordIndex);
  if (!object) return false;
  return ARelationIndex == -1 ? !object->IsEmpty() : object->LinkObjects(ARelationIndex) != nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Detail objects

TcxDetailInfoObject::~TcxDetailInfoObject() {
  // The info object owns its link object, so clearing or freeing a slot also destroys the detail
  // behind it.
  if (LinkedObject) LinkedObject->Free();
}

void TcxDetailObject::Clear() {
  for (TcxDetailInfoObject*& info : FDetailInfoList)
    if (info) {
      // The slot is emptied before the object is freed, so code that reads the list during the
      // destruction finds null instead of a dying object.
      TcxDetailInfoObject* i = info;
      info = nullptr;
      i->Free();
    }
  FDetailInfoList.clear();
}

// Forgets the cached has-children answers but keeps the info objects and their links. The result
// tells the caller whether any answer was known, and so whether a notification is worthwhile.
bool TcxDetailObject::InvalidateCaches() {
  bool any = false;
  for (TcxDetailInfoObject* info : FDetailInfoList)
    if (info && info->HasRecordsKnown) {
      info->HasRecordsKnown = false;
      any = true;
    }
  return any;
}

// The slot remains in the list as null, so the other info objects keep their indexes. An index
// outside the list is ignored.
void TcxDetailObject::FreeInfoObject(int32_t AIndex) {
  if (AIndex < 0 || AIndex >= InfoCount()) return;
  TcxDetailInfoObject* info = FDetailInfoList[static_cast<size_t>(AIndex)];
  FDetailInfoList[static_cast<size_t>(AIndex)] = nullptr;
  if (info) info->Free();
}

// Grows the slot list but never shrinks it, then brings the active index into range. With two
// relations, an active index of 3 becomes 1 and -1 becomes 0; with no relations it becomes -1.
void TcxDetailObject::SetRelationCount(int32_t ACount) {
  if (InfoCount() < ACount) FDetailInfoList.resize(static_cast<size_t>(ACount), nullptr);
  // The slots stay when relations go; the active relation is one of those that remain.
  if (InfoCount() == 0 || ACount <= 0)
    CurrentRelationIndex = -1;
  else if (CurrentRelationIndex < 0)
    CurrentRelationIndex = 0;
  else if (CurrentRelationIndex >= ACount)
    CurrentRelationIndex = ACount - 1;
}

// Any index outside the list gives null, -1 included, so LinkObjects can be called without a range
// check.
TcxDetailInfoObject* TcxDetailObject::DetailInfoList(int32_t AIndex) const {
  return AIndex >= 0 && AIndex < InfoCount() ? FDetailInfoList[static_cast<size_t>(AIndex)] : nullptr;
}

bool TcxDetailObject::IsEmpty() const {
  for (TcxDetailInfoObject* info : FDetailInfoList)
    if (info && info->LinkedObject) return false;
  return true;
}

TObject* TcxDetailObject::LinkObjects(int32_t AIndex) const {
  TcxDetailInfoObject* info = DetailInfoList(AIndex);
  return info ? info->LinkedObject : nullptr;
}

// The pointer is stored as it is and a previous info object in the slot is not freed, so the slot
// must be empty. GetDetailHasChildren calls this only after finding it null.
void TcxDetailObject::SetInfoObject(int32_t AIndex, TcxDetailInfoObject* AInfo) {
  if (AIndex < 0) return;
  if (AIndex >= InfoCount()) FDetailInfoList.resize(static_cast<size_t>(AIndex) + 1, nullptr);
  FDetailInfoList[static_cast<size_t>(AIndex)] = AInfo;
}

// Makes the info object if the slot has none, otherwise reuses it with its cached answer. The info
// object takes over ownership of the link. A link already there is overwritten without being
// freed, so callers set one only where none exists.
void TcxDetailObject::SetLinkObject(int32_t AIndex, TObject* ALinkObject) {
  if (AIndex < 0) return;
  if (AIndex >= InfoCount()) FDetailInfoList.resize(static_cast<size_t>(AIndex) + 1, nullptr);
  TcxDetailInfoObject*& info = FDetailInfoList[static_cast<size_t>(AIndex)];
  if (!info) info = New<TcxDetailInfoObject>();
  info->LinkedObject = ALinkObject;
}

// ---------------------------------------------------------------------------------------------------
// The controller's side

TcxCustomDataRelation* TcxCustomDataController::CreateRelation(TcxCustomDataRelationList* AList, TObject* AItem) {
  // Nothing is added to AList here, because the relation does that itself in AfterConstruction.
  return New<TcxCustomDataRelation>(AList, AItem);
}

TcxCustomDataRelationList* TcxCustomDataController::GetRelations() {
  // The list is made on first request. Methods that read FRelations directly must therefore expect
  // null, and do not bring a list into being by asking.
  if (!FRelations) FRelations = New<TcxCustomDataRelationList>(this);
  return FRelations;
}

TcxCustomDataField* TcxCustomDataController::AddDetailField() {
  TcxCustomDataField* field = AddInternalField();
  // The object value type ties the stored detail object to the record: releasing the record's
  // value frees the object.
  field->SetValueTypeClass(TcxObjectValueType::StaticClass());
  return field;
}

// Peeks at the records instead of using GetDetailObject, so records that have no detail object do
// not get one just because the number of relations changed.
void TcxCustomDataController::ResetDetailState() {
  if (!FRelations || !FRelations->DetailField()) return;
  for (int32_t r = 0; r < GetRecordCount(); ++r)
    if (TcxDetailObject* object = FRelations->PeekDetailObject(r)) object->SetRelationCount(FRelations->Count());
}

// The order matters: the detail controllers are reached through the link objects, and
// FreeInfoObject destroys those. Resetting their master relation first also keeps them from
// pointing to the relation that is going away.
void TcxCustomDataController::RelationRemoving(TcxCustomDataRelation* ARelation) {
  ResetDetailsMasterRelation(ARelation);
  if (FRelations && FRelations->DetailField()) {
    const int32_t index = ARelation->Index();
    for (int32_t r = 0; r < GetRecordCount(); ++r)
      if (TcxDetailObject* object = FRelations->PeekDetailObject(r)) object->FreeInfoObject(index);
  }
}

TcxCustomDataController* TcxCustomDataController::GetMasterDataController() const {
  return FMasterRelation ? FMasterRelation->GetDataController() : nullptr;
}

// Climbs from master to master until a controller has none. A controller without a master is its
// own root.
TcxCustomDataController* TcxCustomDataController::GetRootDataController() {
  TcxCustomDataController* dc = this;
  while (TcxCustomDataController* master = dc->GetMasterDataController()) dc = master;
  return dc;
}

namespace cxdata {
// Searches depth first for the controller bound to a relation with this item, looking through all
// relations of one level before going deeper. Items are compared, not relation pointers, because
// different lists can hold separate relations for the same item.
TcxCustomDataController* FindPattern(TcxCustomDataController* AController, TObject* AItem) {
  TcxCustomDataRelationList* relations = AController->Relations();
  if (!relations) return nullptr;
  for (int32_t i = 0; i < relations->Count(); ++i)
    if (relations->Items(i)->Item() == AItem && relations->Items(i)->BoundDetailController())
      return relations->Items(i)->BoundDetailController();
  for (int32_t i = 0; i < relations->Count(); ++i)
    if (TcxCustomDataController* detail = relations->Items(i)->BoundDetailController())
      if (TcxCustomDataController* found = FindPattern(detail, AItem)) return found;
  return nullptr;
}
}  // namespace cxdata

// A controller without a master relation is its own pattern. Otherwise the search runs down from
// the root, and if no bound controller is found the controller falls back to itself, so the result
// is not null.
TcxCustomDataController* TcxCustomDataController::GetPatternDataController() {
  if (!FMasterRelation) return this;
  TcxCustomDataController* found = cxdata::FindPattern(GetRootDataController(), FMasterRelation->Item());
  return found ? found : this;
}

// Links the controller to a master in one of two roles. Record index -1 makes it the pattern that
// is bound to the relation; any other index makes it the detail of that one master record, which
// takes its data source from the pattern. The old link is undone before the new one is set.
void TcxCustomDataController::SetMasterRelation(TcxCustomDataRelation* ARelation, int32_t AMasterRecordIndex) {
  const bool asPattern = AMasterRecordIndex == -1;
  // Nothing was linked and nothing is to be linked, so the layout notification is spared.
  if (!ARelation && !FMasterRelation && asPattern && FMasterRecordIndex == -1) return;
  LockInfo();
  EndOnExit unlock{[this] { UnlockInfo(); }};
  if (FMasterRelation) {
    if (FMasterRelation->BoundDetailController() == this && asPattern)
      FMasterRelation->SetBoundDetailController(nullptr);
    else if (!IsPattern() && FMasterRecordIndex != -1)
      SetCustomDataSource(nullptr);
    if (FRelations) FRelations->Changed(nullptr);
  }
  // Has to be set before the pattern lookup below, because GetPatternDataController starts from
  // FMasterRelation.
  FMasterRelation = ARelation;
  if (ARelation) {
    if (asPattern) {
      ARelation->SetBoundDetailController(this);
      if (ARelation->OwnerRelations()) ARelation->OwnerRelations()->Changed(ARelation);
    } else if (TcxCustomDataController* pattern = GetPatternDataController(); pattern && pattern != this) {
      SetCustomDataSource(pattern->CustomDataSource());
    }
  }
  // Stored only now, since the code that undoes the old link still tests the previous index to
  // decide whether to drop the data source.
  FMasterRecordIndex = AMasterRecordIndex;
  LayoutChanged(2);
}

void TcxCustomDataController::LinkToMasterRelation(TcxCustomDataRelation* ARelation, bool APatternMode) {
  LockInfo();
  EndOnExit unlock{[this] { UnlockInfo(); }};
  SetMasterRelation(ARelation, -1);
  SetPatternMode(APatternMode);
}

// Asking goes through GetDetailObject, so it may create the record's detail object. No relations
// or no bound detail controller counts as collapsed.
bool TcxCustomDataController::GetDetailExpanding(int32_t ARecordIndex) {
  if (!FRelations) return false;
  TcxDetailObject* object = FRelations->GetDetailObject(ARecordIndex);
  return object && object->Expanded;
}

bool TcxCustomDataController::CanChangeDetailExpanding(int32_t ARecordIndex, bool AExpanded) {
  // Without a handler the change is allowed; a handler can veto it by setting the flag to false.
  bool allow = true;
  const TcxDataDetailExpandingEvent& handler = AExpanded ? OnDetailExpanding : OnDetailCollapsing;
  if (handler.Assigned()) handler(this, ARecordIndex, allow);
  return allow;
}

// Returns true only if the state really changed. Expanding a record that is already expanded
// returns false before browse mode is checked and before any event. Otherwise the order is: leave
// editing, ask the handler, store the flag, notify, then raise the finished event.
bool TcxCustomDataController::ChangeDetailExpanding(int32_t ARecordIndex, bool AExpanded) {
  // A record outside the table answers False rather than raising.
  if (ARecordIndex < 0 || ARecordIndex >= GetRecordCount()) return false;
  if (GetDetailExpanding(ARecordIndex) == AExpanded) return false;
  CheckBrowseMode();
  // Tested a second time because leaving edit mode can change the records, and the index checked
  // above may no longer exist.
  if (ARecordIndex < 0 || ARecordIndex >= GetRecordCount() || !FRelations) return false;
  TcxDetailObject* object = FRelations->GetDetailObject(ARecordIndex);
  if (!object || !CanChangeDetailExpanding(ARecordIndex, AExpanded)) return false;
  object->Expanded = AExpanded;
  TcxCustomDataController* master = GetMasterDataController();
  // No own notification while the master's info is locked.
  if (!(master && master->IsInfoLocked())) Change(dccDetail);
  const TcxDataControllerRecordEvent& done = AExpanded ? OnDetailExpanded : OnDetailCollapsed;
  if (done.Assigned()) done(this, ARecordIndex);
  return true;
}

int32_t TcxCustomDataController::GetDetailActiveRelationIndex(int32_t ARecordIndex) {
  if (!FRelations || FRelations->HasNoDetailControllers()) return -1;
  TcxDetailObject* object = FRelations->GetDetailObject(ARecordIndex);
  return object ? object->CurrentRelationIndex : -1;
}

// The index is stored unchecked, and the next GetDetailObject call brings it into range: with two
// relations, a stored 5 is read back as 1.
void TcxCustomDataController::ChangeDetailActiveRelationIndex(int32_t ARecordIndex, int32_t AIndex) {
  if (GetDetailActiveRelationIndex(ARecordIndex) == AIndex) return;
  CheckBrowseMode();
  TcxDetailObject* object = FRelations ? FRelations->GetDetailObject(ARecordIndex) : nullptr;
  if (!object) return;
  object->CurrentRelationIndex = AIndex;
  Change(dccDetail);
}

bool TcxCustomDataController::GetDetailHasChildren(int32_t ARecordIndex, int32_t ARelationIndex) {
  // Only a detail controller that exists answers by its records; asking must not make one for every
  // record (that is what the cached answer of the provider saves).
  if (HasDetailDataController(ARecordIndex, ARelationIndex))
    if (TcxCustomDataController* detail = GetDetailDataController(ARecordIndex, ARelationIndex))
      return detail->GetRecordCount() > 0;
  // From here on the provider has to answer. Without provider mode and without source state there
  // is nothing to ask, so the record counts as childless.
  if (!IsProviderMode() && !FProvider->HasSourceState()) return false;
  if (!FRelations || !FRelations->DetailField()) return true;
  TcxDetailObject* object = FRelations->GetDetailObject(ARecordIndex);
  if (!object) return true;
  TcxDetailInfoObject* info = object->DetailInfoList(ARelationIndex);
  // The info object made here carries only the cached answer and no link, so IsEmpty and
  // HasDetailDataController still report that no detail exists.
  if (!info) {
    info = New<TcxDetailInfoObject>();
    object->SetInfoObject(ARelationIndex, info);
  }
  // The provider is asked once per record and relation. The answer stands until
  // ResetDetailHasChildren forgets it or the info object is freed.
  if (!info->HasRecordsKnown) {
    info->HasRecords = FProvider->HasDetailRecords(ARecordIndex, ARelationIndex);
    info->HasRecordsKnown = true;
  }
  return info->HasRecords;
}

void TcxCustomDataController::ResetDetailHasChildren() {
  if (!FRelations || !FRelations->DetailField()) return;
  bool any = false;
  // InvalidateCaches stands to the left of the or on purpose: the other way round, the first true
  // would short-circuit the call and leave the remaining records with their old answers.
  for (int32_t r = 0; r < GetRecordCount(); ++r)
    if (TcxDetailObject* object = FRelations->PeekDetailObject(r)) any = object->InvalidateCaches() || any;
  if (any) Change(dccLayout);
}

bool TcxCustomDataController::HasDetailDataController(int32_t ARecordIndex, int32_t ARelationIndex) {
  if (!FRelations || !FRelations->DetailField()) return false;
  CheckRecordRange(ARecordIndex);
  TcxDetailObject* object = FRelations->PeekDetailObject(ARecordIndex);
  if (!object) return false;
  return ARelationIndex == -1 ? !object->IsEmpty() : object->LinkObjects(ARelationIndex) != nullptr;
}

// Returns the link object and creates it on first demand. The detail object owns the result, so
// callers must not free it. Null comes back if there is no detail object or creation yields
// nothing.
TObject* TcxCustomDataController::GetDetailLinkObject(int32_t ARecordIndex, int32_t ARelationIndex) {
  if (!FRelations) return nullptr;
  TcxDetailObject* object = FRelations->GetDetailObject(ARecordIndex);
  if (!object) return nullptr;
  TObject* link = object->LinkObjects(ARelationIndex);
  if (!link && !FCreatingDetail && ARelationIndex >= 0 && ARelationIndex < FRelations->Count()) {
    TcxCustomDataController* pattern = GetPatternDataController();
    // The flag is set on the pattern as well, so a request that arrives through either controller
    // during the creation does not start another one.
    FCreatingDetail = true;
    if (pattern) pattern->FCreatingDetail = true;
    TObject* created = nullptr;
    {
      // The inner scope clears both flags as soon as creation ends, even by an exception, and
      // before the new link is stored.
      EndOnExit reset{[this, pattern] {
        FCreatingDetail = false;
        if (pattern) pattern->FCreatingDetail = false;
      }};
      created = CreateDetailLinkObject(FRelations->Items(ARelationIndex), ARecordIndex);
    }
    if (created) {
      // Creation can run code that deletes the record or replaces its detail object. In that case
      // the new link has no owner to go to and is freed here instead of being attached to an
      // object that is gone.
      if (ARecordIndex >= GetRecordCount() || FRelations->PeekDetailObject(ARecordIndex) != object) {
        created->Free();
      } else {
        object->SetLinkObject(ARelationIndex, created);
        link = created;
      }
    }
  }
  // One more attempt if no link came about. The nested call fetches the detail object afresh and
  // finds FRecreatingLink set, so it cannot repeat itself: at most two creations are tried per
  // request.
  if (!link && !FRecreatingLink && !FCreatingDetail) {
    FRecreatingLink = true;
    EndOnExit reset{[this] { FRecreatingLink = false; }};
    link = GetDetailLinkObject(ARecordIndex, ARelationIndex);
  }
  return link;
}

TcxCustomDataController* TcxCustomDataController::GetDetailDataController(int32_t ARecordIndex, int32_t ARelationIndex) {
  TObject* link = GetDetailLinkObject(ARecordIndex, ARelationIndex);
  return link ? GetDetailDataControllerByLinkObject(link) : nullptr;
}

void TcxCustomDataController::ClearDetailLinkObject(int32_t ARecordIndex, int32_t ARelationIndex) {
  if (!FRelations) return;
  // Notifies only if the record had a detail object, so clearing untouched records stays silent.
  if (FRelations->ClearDetailObject(ARecordIndex, ARelationIndex) && FRelations->DetailField()) Change(dccDetail);
}

void TcxCustomDataController::ClearDetailLinkObjects() {
  if (!FRelations) return;
  LockInfo();
  EndOnExit unlock{[this] { UnlockInfo(); }};
  for (int32_t r = 0; r < GetRecordCount(); ++r) ClearDetailLinkObject(r, -1);
}

// Collapsing everything also frees all link objects, so the details are built anew when next
// requested. The flags are set directly, without CanChangeDetailExpanding, so no handler can veto
// this.
void TcxCustomDataController::CollapseDetails() {
  CheckBrowseMode();
  if (!FRelations || !FRelations->DetailField()) return;
  LockInfo();
  EndOnExit unlock{[this] { UnlockInfo(); }};
  for (int32_t r = 0; r < GetRecordCount(); ++r)
    if (TcxDetailObject* object = FRelations->PeekDetailObject(r)) {
      object->Clear();
      object->Expanded = false;
      Change(dccDetail);
    }
}

namespace cxdata {
// Every detail controller that exists for a record, with the relation index it serves.
template <class F>
void ForExistingDetails(TcxCustomDataController* AController, TcxCustomDataRelationList* ARelations, int32_t AFrom, F AFn) {
  // Visits only details that already exist and creates none; a negative start counts as 0. The
  // inner loop goes on using the record's detail object after each call, so AFn must not free it.
  // Work that might do so has to collect the controllers first, as DetailChangedForItem does.
  if (!ARelations || !ARelations->DetailField()) return;
  for (int32_t r = std::max(AFrom, 0); r < AController->GetRecordCount(); ++r)
    if (TcxDetailObject* object = ARelations->PeekDetailObject(r))
      for (int32_t i = 0; i < object->InfoCount(); ++i)
        if (TObject* link = object->LinkObjects(i))
          if (TcxCustomDataController* detail = AController->GetDetailDataControllerByLinkObject(link)) AFn(r, i, detail);
}
}  // namespace cxdata

void TcxCustomDataController::FocusDetails(int32_t ARecordIndex) {
  if (!FRelations || !FRelations->DetailField()) return;
  TcxDetailObject* object = FRelations->PeekDetailObject(ARecordIndex);
  if (!object) return;
  for (int32_t i = 0; i < object->InfoCount(); ++i)
    if (TObject* link = object->LinkObjects(i))
      if (i == object->CurrentRelationIndex)
        if (TcxCustomDataController* detail = GetDetailDataControllerByLinkObject(link)) detail->FocusFirstRowIfNone();
}

void TcxCustomDataController::ShiftDetailsAfterInsert(int32_t ARecordIndex) {
  // Expects the new record to be in the table already. After an insert at 2, the former record 2
  // stands at 3, so the walk starts at 3 and raises its detail's master index from 2 to 3.
  cxdata::ForExistingDetails(this, FRelations, ARecordIndex + 1, [](int32_t, int32_t, TcxCustomDataController* detail) {
    ++detail->FMasterRecordIndex;
  });
}

void TcxCustomDataController::ShiftDetailsAfterDelete(int32_t ARecordIndex) {
  CheckEditingRecordIndex(ARecordIndex);
  // The counterpart after a deletion: with record 2 gone, the former record 3 stands at 2, so the
  // walk starts at 2 itself and lowers the master index from 3 to 2.
  cxdata::ForExistingDetails(this, FRelations, ARecordIndex, [](int32_t, int32_t, TcxCustomDataController* detail) {
    --detail->FMasterRecordIndex;
  });
}

// Sets the fields directly instead of calling SetMasterRelation, so the details neither drop their
// data source nor send layout notifications. The relation must still be in its list, because an
// Index of -1 would match no detail.
void TcxCustomDataController::ResetDetailsMasterRelation(TcxCustomDataRelation* ARelation) {
  const int32_t index = ARelation->Index();
  cxdata::ForExistingDetails(this, FRelations, 0, [index](int32_t, int32_t i, TcxCustomDataController* detail) {
    if (i == index) {
      detail->FMasterRelation = nullptr;
      detail->FMasterRecordIndex = -1;
    }
  });
}

bool TcxCustomDataController::CheckDetailsBrowseMode() {
  cxdata::ForExistingDetails(this, FRelations, 0, [](int32_t, int32_t, TcxCustomDataController* detail) {
    detail->CheckBrowseMode();
  });
  // Tells nothing about the details: the result is true whenever the walk completes, even if no
  // detail exists.
  return true;
}

void TcxCustomDataController::DetailDataChanged(TcxCustomDataRelation* ARelation) {
  (void)ARelation;
  if (IsDestroying()) return;
  // A pattern shows no master record's data itself. Its change concerns the details made after it,
  // so the root is told to find them by the relation's item.
  if (FMasterRelation && FMasterRecordIndex == -1)
    GetRootDataController()->DetailChangedForItem(FMasterRelation->Item());
  else
    Change(dccData);
}

// Walks down the existing details until a controller has a relation with this item, and there
// drops the link objects of all records, to be created again on demand. The branch ends at that
// level.
void TcxCustomDataController::DetailChangedForItem(TObject* AItem) {
  if (FRelations && FRelations->FindByItem(AItem)) {
    ClearDetailLinkObjects();
    return;
  }
  // Collected first and called afterwards, because the recursive calls free link objects while
  // ForExistingDetails would still be walking over detail objects.
  std::vector<TcxCustomDataController*> details;
  cxdata::ForExistingDetails(this, FRelations, 0,
                             [&details](int32_t, int32_t, TcxCustomDataController* detail) { details.push_back(detail); });
  for (TcxCustomDataController* detail : details) detail->DetailChangedForItem(AItem);
}

void TcxCustomDataController::ForEachDetail(TcxCustomDataRelation* ARelation, const TcxDetailProc& AProc, void* AData) {
  // The relation indexes from the root down to ARelation.
  std::vector<int32_t> path;
  for (TcxCustomDataRelation* r = ARelation; r; ) {
    // Inserted at the front because the climb runs from ARelation up to the root. If ARelation has
    // index 0 in a detail that hangs on the root's relation 1, the path becomes 1, 0.
    path.insert(path.begin(), r->Index());
    TcxCustomDataController* owner = r->GetDataController();
    r = owner ? owner->GetMasterRelation() : nullptr;
  }
  // Each step replaces the controllers of one level by their existing details for the next path
  // index. For the path 1, 0 that is the root, then its details of relation 1, then their details
  // of relation 0. A null relation gives an empty path, and AProc is called for the root alone.
  std::vector<TcxCustomDataController*> level{GetRootDataController()};
  for (size_t depth = 0; depth < path.size(); ++depth) {
    std::vector<TcxCustomDataController*> next;
    for (TcxCustomDataController* dc : level)
      cxdata::ForExistingDetails(dc, dc->FRelations, 0, [&](int32_t, int32_t i, TcxCustomDataController* detail) {
        if (i == path[depth]) next.push_back(detail);
      });
    level.swap(next);
  }
  // AProc runs only after the walk is finished, so the walk itself is not disturbed by what AProc
  // does to the records.
  for (TcxCustomDataController* detail : level) AProc(AData, detail);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxCustomDataRelation)
RTL_DEFINE_CLASS(TcxDetailInfoObject)
RTL_DEFINE_CLASS(TcxDetailObject)
RTL_DEFINE_CLASS(TcxCustomDataRelationList)

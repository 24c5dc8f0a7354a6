// The controller. What lives where, in order: items and fields, records and values, the edit cycle,
// navigation and focus, sorting and grouping, comparison, filtering hooks, selection, bookmark, update
// locking, structure changes and loading, change notifications, events, the controller stream.
#include <algorithm>

#include "rtl/Assert.h"
#include "rtl/EndOnExit.h"
#include "rtl/SysUtils.h"
#include "ui/base/cxVariants.h"
#include "ui/data/cxCustomData.h"

namespace {

// Written at the start of a saved stream and compared for equality when loading, so changing the
// text makes streams saved before the change fail with the invalid-format error.
const char* const cxDataControllerStreamHeader = "DataController1";

}  // namespace

// Sets just the owner and the default options. Storage, fields, provider and the other parts are
// made in AfterConstruction, so a method that reaches through them must not run before that.
TcxCustomDataController::TcxCustomDataController(TComponent* AOwner) : FOwner(AOwner) {
  FOptions = TcxDataControllerOptions{dcoAssignGroupingValues, dcoAssignMasterDetailKeys, dcoSaveExpanding};
}

// The parts are made in one fixed sequence: storage, groups and fields come before the filter,
// search, summary and provider, and the row info follows the provider. The parts get this
// controller as an argument while later ones are still unset, which matters to anyone who reorders
// the lines.
void TcxCustomDataController::AfterConstruction() {
  TPersistent::AfterConstruction();
  FDataStorage = New<TcxDataStorage>();
  FGroups = New<TcxDataControllerGroups>(this);
  FFields = New<TcxCustomDataFieldList>(this);
  FFilter = CreateFilter();
  FSearch = CreateSearch();
  FSummary = CreateSummary();
  FProvider = CreateDataProvider();
  FDataControllerInfo = New<TcxCustomDataControllerInfo>(this);
  ResetDataChangeInfo();
  FNotifier = New<TcxDataControllerNotifier>(this);
  // The storage can drop its internal records on its own. Without this handler FNewItemRecordIndex
  // would go on naming a buffer that has gone.
  FDataStorage->OnInternalRecordsCleared = TNotifyEvent(this, &TcxCustomDataController::ResetNewItemRecord);
  UpdateUseRecordIDs();
}

// The flag is raised before the inherited step, so that whatever runs from there on already gets
// true from IsDestroying, even when the owner is not being destroyed.
void TcxCustomDataController::BeforeDestruction() {
  FDestroying = true;
  TPersistent::BeforeDestruction();
}

// The order of teardown matters. The notifier goes first, the master relation is unbound while
// this object still exists, and the storage is emptied before the groups and fields go. Fields are
// freed while the storage, provider and search still exist.
TcxCustomDataController::~TcxCustomDataController() {
  FDestroying = true;
  FreeAndNil(FNotifier);
  if (FMasterRelation && FMasterRelation->BoundDetailController() == this) FMasterRelation->SetBoundDetailController(nullptr);
  FMasterRelation = nullptr;
  FreeAndNil(FRelations);
  FreeAndNil(FFilterList);
  FreeAndNil(FDataControllerInfo);
  FreeAndNil(FSummary);
  FreeAndNil(FFilter);
  if (FDataStorage) FDataStorage->Reset(false);
  FreeAndNil(FGroups);
  FreeAndNil(FFields);
  FreeAndNil(FDataStorage);
  FreeAndNil(FProvider);
  FreeAndNil(FSearch);
  // Links are cleared here but not deleted: whoever called AddListenerLink still holds the
  // pointer, reads the null Ref as "the controller is gone", and deletes the link through
  // RemoveListenerLink.
  for (TcxDataListenerLink* link : FListenerLinks) link->Ref = nullptr;
  FListenerLinks.clear();
}

// Copies the options and the listed events. Fields, records, sorting, grouping and filter are not
// copied here. A source of another class, or null, goes to the inherited method.
void TcxCustomDataController::Assign(TPersistent* ASource) {
  if (ASource && ASource->Is<TcxCustomDataController>()) {
    auto* src = static_cast<TcxCustomDataController*>(ASource);
    SetOptions(src->FOptions);
    OnCompare = src->OnCompare;
    OnDataChanged = src->OnDataChanged;
    OnDetailCollapsing = src->OnDetailCollapsing;
    OnDetailCollapsed = src->OnDetailCollapsed;
    OnDetailExpanding = src->OnDetailExpanding;
    OnDetailExpanded = src->OnDetailExpanded;
    OnGroupingChanged = src->OnGroupingChanged;
    OnRecordChanged = src->OnRecordChanged;
    OnSortingChanged = src->OnSortingChanged;
  } else
    TPersistent::Assign(ASource);
}

TcxCustomDataProvider* TcxCustomDataController::CreateDataProvider() { return New<TcxCustomDataProvider>(this); }
TcxDataSelection* TcxCustomDataController::CreateDataSelection() { return New<TcxDataSelection>(this); }
TcxCustomDataField* TcxCustomDataController::CreateField() { return New<TcxCustomDataField>(FFields); }
TcxDataFilterCriteria* TcxCustomDataController::CreateFilter() { return New<TcxDataFilterCriteria>(this); }
TcxDataSummary* TcxCustomDataController::CreateSummary() { return New<TcxDataSummary>(this); }

TCollectionItemClass TcxCustomDataController::GetSummaryItemClass() { return TcxDataSummaryItem::StaticClass(); }

TCollectionItemClass TcxCustomDataController::GetSummaryGroupItemLinkClass() { return TcxDataSummaryGroupItemLink::StaticClass(); }
TcxDataControllerSearch* TcxCustomDataController::CreateSearch() { return New<TcxDataControllerSearch>(this); }

bool TcxCustomDataController::IsLoading() const {
  return FOwner && FOwner->ComponentState().Contains(csLoading);
}

bool TcxCustomDataController::IsDestroying() const {
  return FDestroying || (FOwner && FOwner->ComponentState().Contains(csDestroying));
}

bool TcxCustomDataController::IsReading() const { return FOwner && FOwner->ComponentState().Contains(csReading); }

// A real change leads to a full refresh, because some options, such as the text comparison ones,
// alter the row order. Setting the same options again costs nothing.
void TcxCustomDataController::SetOptions(TcxDataControllerOptions AValue) {
  if (FOptions == AValue) return;
  FOptions = AValue;
  Refresh();
}

// ---------------------------------------------------------------------------------------------------
// Items and fields

TcxCustomDataField* TcxCustomDataController::AddField() {
  TcxCustomDataField* f = CreateField();
  FFields->Add(f);
  return f;
}

TcxCustomDataField* TcxCustomDataController::AddInternalField() {
  TcxCustomDataField* f = CreateField();
  f->SetIsInternal(true);
  FFields->Add(f);
  return f;
}

// Raises an error when the item already has a field. The check comes before AddField, so a refused
// call leaves the field list as it was.
TcxCustomDataField* TcxCustomDataController::AddItem(TObject* AItem) {
  if (FFields->FindByItem(AItem)) RaiseControllerError(cxSDataItemExistError);
  TcxCustomDataField* f = AddField();
  f->SetItem(AItem);
  return f;
}

void TcxCustomDataController::RemoveItem(TObject* AItem) {
  TcxCustomDataField* f = FFields->FindByItem(AItem);
  if (!f) return;
  // The lock spans both steps below, so no change is delivered while the field is out of the row
  // info but not yet freed.
  LockInfo();
  EndOnExit unlock{[this] { UnlockInfo(); }};
  // The row info lets go of the field before it is freed; in the other order its sorting and
  // grouping lists could still point to a deleted field.
  FDataControllerInfo->RemoveField(f);
  f->Free();
}

void TcxCustomDataController::UpdateItemIndexes() {
  for (int32_t i = 0; i < GetItemCount(); ++i) {
    TcxCustomDataField* f = FFields->FindByItem(GetItem(i));
    if (f) f->SetIndex(i);
  }
  Change(dccLayout);
}

// An item index is used directly as a position in the field list, while GetItemCount counts the
// non-internal fields. The two agree only as long as non-internal fields stand before the internal
// ones.
TObject* TcxCustomDataController::GetItem(int32_t AIndex) { return FFields->Fields(AIndex)->Item(); }

int32_t TcxCustomDataController::GetItemCount() { return FFields->NonInternalCount(); }

void TcxCustomDataController::CheckItemRange(int32_t AItemIndex) {
  if (AItemIndex < 0 || AItemIndex >= GetItemCount()) RaiseControllerError(cxSDataItemRangeError);
}

TcxCustomDataField* TcxCustomDataController::Fields(int32_t AItemIndex) {
  CheckItemRange(AItemIndex);
  return FFields->Fields(AItemIndex);
}

// Provider mode rebuilds the structure after a type change, since what was loaded belongs to the
// old type. RecheckField comes after the new class is set, so it sees the new one. Setting the
// class the field already has does nothing.
void TcxCustomDataController::ChangeValueTypeClass(int32_t AItemIndex, TcxValueTypeClass AClass) {
  TcxCustomDataField* f = Fields(AItemIndex);
  if (f->GetValueTypeClass() == AClass) return;
  f->SetValueTypeClass(AClass);
  if (IsProviderMode()) UpdateStructure();
  FDataControllerInfo->RecheckField(f);
  DoValueTypeClassChanged(AItemIndex);
}

void TcxCustomDataController::ChangeTextStored(int32_t AItemIndex, bool AValue) {
  TcxCustomDataField* f = Fields(AItemIndex);
  if (f->GetTextStored() == AValue) return;
  f->SetTextStored(AValue);
  FDataControllerInfo->RecheckField(f);
}

void TcxCustomDataController::ChangeItemCompareFlag(int32_t AItemIndex, bool AValue) {
  TcxCustomDataField* f = Fields(AItemIndex);
  if (f->CompareFlag() == AValue) return;
  f->SetCompareFlag(AValue);
  FDataControllerInfo->RecheckField(f);
}

TcxValueTypeClass TcxCustomDataController::GetItemValueTypeClass(int32_t AItemIndex) {
  return Fields(AItemIndex)->GetValueTypeClass();
}

bool TcxCustomDataController::GetItemTextStored(int32_t AItemIndex) { return Fields(AItemIndex)->GetTextStored(); }

TObject* TcxCustomDataController::FindItemByID(int32_t AID) {
  for (int32_t i = 0; i < GetItemCount(); ++i)
    if (GetItemID(GetItem(i)) == AID) return GetItem(i);
  return nullptr;
}

// Clears what this controller and its parts hold on a field. The pointers are tested because the
// destructor has already cleared the filter, filter list, summary and relations by the time it
// frees the fields. The search still exists then, and FDestroying keeps it from being cancelled.
void TcxCustomDataController::RemoveFieldReferences(TcxCustomDataField* AField) {
  if (FRecordHandleField == AField) FRecordHandleField = nullptr;
  if (FFilter) FFilter->RemoveItemByField(AField);
  if (FFilterList) FFilterList->RemoveFieldReferences(AField);
  if (FSummary) FSummary->RemoveItemsByField(AField);
  if (FRelations) FRelations->FieldDestroyed(AField);
  if (FIncrementalFilterField == AField) {
    FIncrementalFilterField = nullptr;
    FIncrementalFilterText.clear();
  }
  if (FIncrementalSearchField == AField) {
    if (FSearch && !FDestroying) FSearch->Cancel();
    FIncrementalSearchField = nullptr;
    FIncrementalSearching = false;
    FIncrementalSearchText.clear();
  }
}

void TcxCustomDataController::NotifyFieldList(TComponent* AComponent) {
  if (FFields) FFields->RemoveNotification(AComponent);
}

// ---------------------------------------------------------------------------------------------------
// Records and values

void TcxCustomDataController::CheckRecordRange(int32_t ARecordIndex) {
  // Accepts 0 to count - 1, and also the index of the new-item record, which is negative. Zero in
  // FNewItemRecordIndex means there is none, hence the last test: with no records and no new-item
  // record, index 0 equals FNewItemRecordIndex and must still raise. With a new-item record at -2,
  // index -2 passes and -1 raises.
  if ((ARecordIndex < 0 || ARecordIndex >= GetRecordCount()) &&
      (ARecordIndex == cxNullEditingRecordIndex || ARecordIndex != FNewItemRecordIndex || ARecordIndex == 0))
    RaiseControllerError(cxSDataRecordIndexError);
}

// An internal field counts as the provider's only when it refers to a non-internal field. Other
// internal fields, such as the record handle, live in the storage even when the values come from a
// source.
bool TcxCustomDataController::IsProviderField(TcxCustomDataField* AField) {
  if (!AField->IsInternal()) return true;
  TcxCustomDataField* ref = AField->ReferenceField();
  return ref && !ref->IsInternal();
}

// In grid mode the provider answers for its own fields; otherwise the value is read from the
// storage. A field without a value definition gives Null instead of an error.
Variant TcxCustomDataController::GetStoredValue(int32_t ARecordIndex, TcxCustomDataField* AField) {
  if (IsGridMode() && IsProviderField(AField)) return FProvider->GetValue(ARecordIndex, AField);
  TcxValueDef* def = AField->GetValueDef();
  return def ? FDataStorage->RecordValue(ARecordIndex, def) : Null();
}

String TcxCustomDataController::GetStoredDisplayText(int32_t ARecordIndex, TcxCustomDataField* AField) {
  if (IsGridMode() && IsProviderField(AField)) return FProvider->GetDisplayText(ARecordIndex, AField);
  TcxValueDef* def = AField->GetValueDef();
  return def ? FDataStorage->RecordText(ARecordIndex, def) : String();
}

// Negative indexes are internal copies kept in the storage, so even in provider mode they must not
// be sent to the source. That is why the sign is tested before the mode.
Variant TcxCustomDataController::GetFieldValue(int32_t ARecordIndex, TcxCustomDataField* AField) {
  if (ARecordIndex >= 0 && IsProviderMode() && IsProviderField(AField))
    return FProvider->GetSourceValue(ARecordIndex, AField);
  return GetStoredValue(ARecordIndex, AField);
}

String TcxCustomDataController::GetFieldDisplayText(int32_t ARecordIndex, TcxCustomDataField* AField) {
  if (ARecordIndex >= 0 && IsProviderMode() && IsProviderField(AField))
    return FProvider->GetSourceDisplayText(ARecordIndex, AField);
  return GetStoredDisplayText(ARecordIndex, AField);
}

Variant TcxCustomDataController::GetValue(int32_t ARecordIndex, int32_t AItemIndex) {
  TcxCustomDataField* f = Fields(AItemIndex);
  CheckRecordRange(ARecordIndex);
  return GetFieldValue(ARecordIndex, f);
}

String TcxCustomDataController::GetDisplayText(int32_t ARecordIndex, int32_t AItemIndex) {
  TcxCustomDataField* f = Fields(AItemIndex);
  CheckRecordRange(ARecordIndex);
  return GetFieldDisplayText(ARecordIndex, f);
}

// Does nothing in grid mode. In provider mode a real record is written to the source, while a
// negative index goes to the storage, matching the way GetFieldValue reads it back. Both indexes
// are checked before anything is written, so an invalid one raises with the data untouched.
void TcxCustomDataController::SetValue(int32_t ARecordIndex, int32_t AItemIndex, const Variant& AValue) {
  if (IsGridMode()) return;
  TcxCustomDataField* f = Fields(AItemIndex);
  CheckRecordRange(ARecordIndex);
  if (IsProviderMode() && ARecordIndex >= 0)
    FProvider->SetSourceValue(ARecordIndex, f, AValue);
  else if (TcxValueDef* def = f->GetValueDef())
    FDataStorage->PutRecordValue(ARecordIndex, def, AValue);
  DataChanged(dcField, AItemIndex, ARecordIndex);
}

// In provider mode the source gets the text as the value itself; only the storage route keeps text
// apart from the value.
void TcxCustomDataController::SetDisplayText(int32_t ARecordIndex, int32_t AItemIndex, const String& AText) {
  if (IsGridMode()) return;
  TcxCustomDataField* f = Fields(AItemIndex);
  CheckRecordRange(ARecordIndex);
  if (IsProviderMode() && ARecordIndex >= 0)
    FProvider->SetSourceValue(ARecordIndex, f, AText);
  else if (TcxValueDef* def = f->GetValueDef())
    FDataStorage->PutRecordText(ARecordIndex, def, AText);
  DataChanged(dcField, AItemIndex, ARecordIndex);
}

int32_t TcxCustomDataController::GetRecordCount() { return FDataStorage->RecordCount(); }

// For use after records have gone: the selection is checked, and a bookmark at or past the new
// count is dropped with a notice. With 10 records cut to 5, a bookmark at 7 is cleared and one at
// 4 stays.
void TcxCustomDataController::CheckSelectionAndBookmark() {
  FDataControllerInfo->CheckSelection();
  if (FBookmarkRecordIndex >= GetRecordCount()) ClearBookmarkAndNotify();
}

// A negative count is taken as 0, and an unchanged count or grid mode ends the call at once. In
// provider mode the source is asked to resize and nothing is announced from here. Otherwise
// selection, bookmark and edit record are put in order before the change is announced.
void TcxCustomDataController::SetRecordCount(int32_t ACount) {
  if (IsGridMode()) return;
  if (ACount < 0) ACount = 0;
  const int32_t old = GetRecordCount();
  if (ACount == old) return;
  if (IsProviderMode()) {
    FProvider->SetSourceRecordCount(ACount);
    return;
  }
  FDataStorage->ResizeTo(ACount);
  CheckSelectionAndBookmark();
  CheckEditingRecordIndex(-1);
  DataChanged(ACount > old ? dcNew : dcDeleted, -1, -1);
}

void TcxCustomDataController::CheckEditingRecordIndex(int32_t ARecordIndex) {
  (void)ARecordIndex;
  const int32_t edit = FProvider->EditRecord();
  // An edit on a record past the end is dropped. Negative edit indexes are internal copies, which
  // the record count says nothing about, so they are left alone.
  if (edit != cxNullEditingRecordIndex && edit >= 0 && edit >= GetRecordCount()) FProvider->ResetEditing();
}

int32_t TcxCustomDataController::AppendNewRecord() {
  if (IsProviderMode()) return FProvider->AppendSourceRecord();
  const int32_t index = FDataStorage->AddRecord();
  DataChanged(dcNew, -1, -1);
  return index;
}

// AIndex may equal the record count, which appends. Records from the insertion point on move up by
// one, so the provider's edit records and the details are shifted before DataChanged, whose
// handling would otherwise meet old indexes.
int32_t TcxCustomDataController::InsertRecordAt(int32_t AIndex) {
  if (AIndex < 0 || AIndex > GetRecordCount()) RaiseControllerError(cxSDataRecordIndexError);
  if (IsProviderMode()) return FProvider->InsertSourceRecord(AIndex);
  const int32_t index = FDataStorage->InsertEmptyRecord(AIndex);
  FProvider->ShiftEditRecords(index, 1);
  ShiftDetailsAfterInsert(index);
  DataChanged(dcNew, -1, -1);
  return index;
}

void TcxCustomDataController::DeleteStorageRecord(int32_t ARecordIndex) {
  if (IsProviderMode()) FProvider->DeleteSourceRecord(ARecordIndex);
  FDataStorage->RemoveRecord(ARecordIndex);
}

// Every index kept elsewhere must follow the removal: edit records, selection, bookmark, details
// and the new-item index. The change is announced last, once they agree with the storage.
// ARecordIndex may also name the new-item record, in which case nothing above it has to move.
void TcxCustomDataController::DeleteRecordAt(int32_t ARecordIndex) {
  CheckRecordRange(ARecordIndex);
  // Cleared before the shift further down, because an edit record that is itself deleted has no
  // new index to move to.
  if (FProvider->EditRecord() == ARecordIndex) FProvider->ClearEditRecord();
  if (IsProviderMode() && ARecordIndex >= 0) {
    FProvider->DeleteSourceRecord(ARecordIndex);
    FDataStorage->RemoveRecord(ARecordIndex);
  } else {
    FDataStorage->RemoveRecord(ARecordIndex);
    if (ARecordIndex >= 0) {
      FProvider->ShiftEditRecords(ARecordIndex + 1, -1);
      // Selection entries and the bookmark follow the records that moved down.
      TcxDataSelection* sel = FDataControllerInfo->GetSelection();
      // Walks from the end so that deleting an entry does not make the loop skip the one after it.
      // Deleting record 3 removes the entry for 3 and turns an entry for 5 into 4; entries below 3
      // stay as they are.
      for (int32_t i = sel->GetCount() - 1; i >= 0; --i) {
        TcxDataSelectionInfo& e = sel->Items(i);
        // Entries at level -1 are left out of the index adjustment.
        if (e.Level == -1) continue;
        if (e.Index == ARecordIndex)
          sel->DeleteItem(i);
        else if (e.Index > ARecordIndex)
          --e.Index;
      }
      if (FBookmarkRecordIndex == ARecordIndex)
        ClearBookmarkAndNotify();
      else if (FBookmarkRecordIndex > ARecordIndex)
        --FBookmarkRecordIndex;
    }
  }
  if (ARecordIndex >= 0) ShiftDetailsAfterDelete(ARecordIndex);
  CheckSelectionAndBookmark();
  // The removed record may have been the new-item buffer itself. Zero makes GetNewItemRecordIndex
  // create another when it is next needed.
  if (FNewItemRecordIndex == ARecordIndex) FNewItemRecordIndex = 0;
  DataChanged(dcDeleted, -1, -1);
}

// Raises for an index outside the real records, internal ones included. Null means that there is
// no source or that the source does not support ids, so a caller has to expect it.
Variant TcxCustomDataController::GetRecordId(int32_t ARecordIndex) {
  if (ARecordIndex < 0 || ARecordIndex >= GetRecordCount()) RaiseControllerError(cxSDataRecordIndexError);
  if (IsProviderMode() && FProvider->IsRecordIdSupported()) return FProvider->GetSourceRecordId(ARecordIndex);
  return Null();
}

// The shape of the result depends on the number of fields: none gives the source's record id, or
// Null without a provider; one gives the bare value; several give a variant array numbered from 0.
// Three fields give elements 0 to 2.
Variant TcxCustomDataController::GetRecordValues(int32_t ARecordIndex, const std::vector<TcxCustomDataField*>& AFields) {
  if (AFields.empty()) return IsProviderMode() ? FProvider->GetSourceRecordId(ARecordIndex) : Null();
  if (AFields.size() == 1) return GetFieldValue(ARecordIndex, AFields[0]);
  Variant v = VarArrayCreate({0, static_cast<int32_t>(AFields.size()) - 1}, varVariant);
  for (size_t i = 0; i < AFields.size(); ++i) v[static_cast<int32_t>(i)] = GetFieldValue(ARecordIndex, AFields[i]);
  return v;
}

void TcxCustomDataController::GetGroupingValues(int32_t ARecordIndex, TcxDataSummaryValues& AValues) {
  TcxGroupingFieldList* list = FDataControllerInfo->GroupingFieldList();
  // The result has one entry per grouping field whatever the record is, so an invalid record index
  // yields a full row of Nulls, not an empty list.
  AValues.assign(static_cast<size_t>(list->Count()), Null());
  if (ARecordIndex < 0 || ARecordIndex >= GetRecordCount()) return;
  for (int32_t i = 0; i < list->Count(); ++i)
    AValues[static_cast<size_t>(i)] = GetGroupingValue(ARecordIndex, list->Items(i).Field);
}

TcxDataSummaryValues TcxCustomDataController::GroupingValuesOf(int32_t ARecordIndex) {
  TcxDataSummaryValues values;
  GetGroupingValues(ARecordIndex, values);
  return values;
}

namespace {
// The storage has a buffer for the record: a real one (0 ... count - 1) or an internal copy (-1 ... -count).
[[maybe_unused]] bool ControllerStorageHolds(const TcxDataStorage* AStorage, int32_t ARecordIndex) {
  if (!AStorage) return false;
  return ARecordIndex >= 0 ? ARecordIndex < AStorage->RecordCount() : -ARecordIndex <= AStorage->InternalRecordCount();
}
}  // namespace

// Copies the fields one by one, reading through GetFieldValue so that a source record can serve as
// origin. Copying from a record to an internal buffer is silent; copying to a real record
// announces a record change.
void TcxCustomDataController::CopyRecordData(int32_t AFromRecordIndex, int32_t AToRecordIndex) {
  // Both ends are buffers of the storage: a record (0 and up) or an internal copy (-1 and down).
  VORN_ASSERT(ControllerStorageHolds(FDataStorage, AFromRecordIndex));
  VORN_ASSERT(ControllerStorageHolds(FDataStorage, AToRecordIndex));
  for (int32_t i = 0; i < FFields->Count(); ++i) {
    TcxCustomDataField* f = FFields->Fields(i);
    TcxValueDef* def = f->GetValueDef();
    // Fields that refer to another field, or that have no value definition, own no stored data, so
    // there is nothing of theirs to copy.
    if (!def || f->ReferenceField()) continue;
    const Variant v = GetFieldValue(AFromRecordIndex, f);
    if (IsProviderMode() && AToRecordIndex >= 0 && IsProviderField(f))
      WriteValueToSource(AToRecordIndex, f, v);
    else {
      FDataStorage->PutRecordValue(AToRecordIndex, def, v);
      // The text of such a definition is stored beside the value, so copying the value alone would
      // leave the target with its former text.
      if (def->KeepsText()) FDataStorage->PutRecordText(AToRecordIndex, def, FDataStorage->RecordText(AFromRecordIndex, def));
    }
  }
  if (AToRecordIndex >= 0) DataChanged(dcRecord, -1, AToRecordIndex);
}

void TcxCustomDataController::WriteValueToSource(int32_t ARecordIndex, TcxCustomDataField* AField, const Variant& AValue) {
  FProvider->SetSourceValue(ARecordIndex, AField, AValue);
}

// ---------------------------------------------------------------------------------------------------
// Editing

int32_t TcxCustomDataController::GetEditState() {
  // Inserting is asked about first, so an insert is reported as dceInsert even if the provider
  // calls it editing too. The changing and modified bits are added only to one of these two
  // states; 0 therefore means no edit at all.
  int32_t state = 0;
  if (FProvider->IsInserting())
    state = dceInsert;
  else if (FProvider->IsEditing())
    state = dceEdit;
  if (state) {
    if (FProvider->IsChanging()) state |= dceChanging;
    if (FProvider->IsModified()) state |= dceModified;
  }
  return state;
}

// The provider's state is not enough: an edit record must be set too. Between those two moments
// PostEditingData does nothing.
bool TcxCustomDataController::IsEditing() {
  return (GetEditState() & (dceInsert | dceEdit)) && FProvider->EditRecord() != cxNullEditingRecordIndex;
}

int32_t TcxCustomDataController::GetEditOperations() {
  int32_t ops = 0;
  if (FProvider->CanAppend()) ops |= dceoAppend;
  if (FProvider->CanDelete()) ops |= dceoDelete;
  if (FProvider->CanModify()) ops |= dceoEdit;
  if (FProvider->CanInsert()) ops |= dceoInsert;
  // Withheld only when the source has an edit state of its own and the provider is not in sync
  // mode; in the other three combinations the editor may be shown.
  if (!(FProvider->HasSourceState() && !FProvider->IsSyncMode())) ops |= dceoShowEdit;
  return ops;
}

void TcxCustomDataController::PostEditingData() {
  if (IsEditing()) Post();
}

void TcxCustomDataController::Edit() {
  if (FProvider->CanModify()) FProvider->Edit();
}

void TcxCustomDataController::Insert() {
  if (FProvider->CanInsert()) FProvider->Insert();
}

void TcxCustomDataController::Append() {
  if (FProvider->CanAppend()) FProvider->Append();
}

// Posting can run handlers that free this controller. The listener link outlives it, and its Ref,
// cleared by the destructor, tells the exit code whether the members may still be touched.
void TcxCustomDataController::Post() {
  TcxDataListenerLink* link = AddListenerLink();
  EndOnExit restore([&] {
    if (link->Ref) {
      FRefocusAfterFilter = false;
      FProvider->SetJustInsertedRecord(-1);
    }
    // Runs in either case, since the link has to be deleted even when the controller has gone.
    // RemoveListenerLink works through the link's Ref, not through this object's own list.
    RemoveListenerLink(link);
  });
  FRefocusAfterFilter = true;
  if (FProvider->IsEditing()) FProvider->Post();
}

// The guard stops a cancel started from within the cancel. The focused row is read beforehand
// because dropping an inserted row may shorten the list: with row 5 focused and 5 rows left, the
// focus goes to row 4. With the new-item row focused, the focus is left where it is.
void TcxCustomDataController::Cancel() {
  if (FCancelGuard) return;
  FCancelGuard = true;
  EndOnExit guard{[this] { FCancelGuard = false; }};
  const int32_t row = GetFocusedRowIndex();
  if (FProvider->IsEditing()) FProvider->Cancel();
  if (row != -1 && !FNewItemRowFocused) ChangeFocusedRowIndex(std::min(row, GetRowCount() - 1));
}

// A row whose level lies below the number of grouping items is a group row, and then the group's
// records are deleted together; otherwise just the focused record goes. With two grouping items,
// levels 0 and 1 are groups and level 2 is a record.
void TcxCustomDataController::DeleteFocused() {
  const int32_t row = GetFocusedRowIndex();
  if (row == -1 || !FProvider->CanDelete()) return;
  if (!IsGridMode()) FProvider->BeginDeleting();
  // The nearest record holds for one deletion only. Resetting it on exit, exceptions included,
  // keeps it from steering the focus after a later one.
  EndOnExit reset{[this] { FNearestRecordIndex = -1; }};
  const TcxRowInfo info = GetRowInfo(row);
  if (info.Level < FGroups->GetGroupingItemCount()) {
    std::vector<int32_t> records;
    FGroups->GetGroupRecords(records, row);
    DeleteRecords(records);
  } else
    DeleteFocusedRecord();
  FDataControllerInfo->ClearSelection();
}

// Single selection has no entries of its own, so it means the focused record. For several rows
// FSelectionDeleting stays up while the provider deletes, and the exit block lowers it again if
// the provider throws.
void TcxCustomDataController::DeleteSelection() {
  if (GetSelectedCount() == 0 || !FProvider->CanDelete()) return;
  if (!IsGridMode()) FProvider->BeginDeleting();
  EndOnExit reset{[this] {
    FNearestRecordIndex = -1;
    FSelectionDeleting = false;
  }};
  if (IsSingleSelection())
    DeleteFocusedRecord();
  else {
    FSelectionDeleting = true;
    FProvider->DeleteSelection();
    FSelectionDeleting = false;
    FDataControllerInfo->ClearSelection();
  }
}

namespace {
// Prefers the nearest surviving record when its index is valid. Otherwise the last row gets the
// focus, but only if nothing is focused and the info is not locked, because row counts are not to
// be relied on under a lock.
void FocusAfterDelete(TcxCustomDataController* dc) {
  if (dc->NearestRecordIndex() >= 0 && dc->NearestRecordIndex() < dc->GetRecordCount())
    dc->ChangeFocusedRecordIndex(dc->NearestRecordIndex());
  else if (!dc->IsInfoLocked() && dc->GetFocusedRecordIndex() == -1 && dc->GetRowCount() > 0)
    dc->ChangeFocusedRowIndex(dc->GetRowCount() - 1);
}
}  // namespace

// The list is taken by value, since it is sorted and stripped of duplicates here. A record listed
// twice would otherwise be deleted twice and counted twice in the correction below.
void TcxCustomDataController::DeleteRecords(std::vector<int32_t> AList) {
  std::sort(AList.begin(), AList.end());
  AList.erase(std::unique(AList.begin(), AList.end()), AList.end());
  if (FNearestRecordIndex >= 0) {
    // The comparison uses the nearest index as it was before the loop, because the list holds old
    // indexes too. With nearest 7 and records 2, 5 and 7 deleted, the result is 4, the new place
    // of old record 6. With just 2 and 5 deleted it is 5, the new place of old record 7.
    const int32_t nearest = FNearestRecordIndex;
    for (int32_t r : AList)
      if (r <= nearest) --FNearestRecordIndex;
  }
  FProvider->DeleteRecords(AList);
  FocusAfterDelete(this);
}

void TcxCustomDataController::DeleteFocusedRecord() {
  const int32_t record = GetFocusedRecordIndex();
  if (record < 0) return;
  // A nearest record at or after the focused one moves down with the deletion. If that gives -1,
  // FocusAfterDelete falls back to the last row.
  if (FNearestRecordIndex >= record) --FNearestRecordIndex;
  // The update lock is released on both paths, and on success before FocusAfterDelete, which does
  // not use its fallback while the info is locked.
  BeginUpdate();
  try {
    FProvider->DeleteFocused();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  FocusAfterDelete(this);
}

Variant TcxCustomDataController::GetEditValue(int32_t AItemIndex, TcxDataEditValueSource AEditValueSource) {
  (void)AEditValueSource;
  TcxCustomDataField* f = Fields(AItemIndex);
  // A focused new-item row that is not being edited has no record behind it yet, so it reads as
  // empty instead of showing another record's value.
  if (FUseNewItemRowForEditing && FNewItemRowFocused && !IsEditing()) return Null();
  return FProvider->GetEditValue(GetEditingRecordIndex(), f);
}

// False means that editing could not start or that the provider refused the value. With immediate
// posting the record is posted after each accepted value, so the edit may already be over when
// this returns.
bool TcxCustomDataController::SetEditValue(int32_t AItemIndex, const Variant& AValue, TcxDataEditValueSource AEditValueSource) {
  if (!CanInitEditing(AItemIndex)) return false;
  const bool ok = FProvider->SetEditValue(GetEditingRecordIndex(), Fields(AItemIndex), AValue, AEditValueSource);
  if (ok && IsImmediatePost()) Post();
  return ok;
}

bool TcxCustomDataController::CanInitEditing(int32_t AItemIndex) {
  TcxCustomDataField* f = Fields(AItemIndex);
  // Editing is refused here only when neither the provider nor the field itself allows changes;
  // one of the two is enough to go on.
  if (!FProvider->CanModify() && !f->CanModify(evsValue)) return false;
  if (!CanEditItem(AItemIndex)) return false;
  return FProvider->CanInitEditing(GetEditingRecordIndex());
}

void TcxCustomDataController::UpdateData() { FProvider->UpdateData(); }

// Falls back to the focused record when no edit is under way, so the result can be negative for
// the new-item row, or cxNullEditingRecordIndex when nothing is focused.
int32_t TcxCustomDataController::GetEditingRecordIndex() {
  const int32_t r = FProvider->EditRecord();
  return r == cxNullEditingRecordIndex ? GetFocusedDataRecordIndex() : r;
}

int32_t TcxCustomDataController::GetFocusedDataRecordIndex() {
  if (IsNewItemRowEditing()) return GetNewItemRecordIndex();
  const int32_t row = GetFocusedRowIndex();
  if (row == -1) return cxNullEditingRecordIndex;
  return GetRowInfo(row).RecordIndex;
}

// The buffer is created on first use. Zero can stand for "none" because internal records are
// numbered from -1 down, so no buffer has index 0.
int32_t TcxCustomDataController::GetNewItemRecordIndex() {
  if (FNewItemRecordIndex == 0) FNewItemRecordIndex = FDataStorage->NewInternalRecord();
  return FNewItemRecordIndex;
}

void TcxCustomDataController::ResetNewItemRecord(TObject* ASender) {
  (void)ASender;
  FNewItemRecordIndex = 0;
}

// The answer is true in every case; what matters is the side effect. Leaving the edited record
// posts it, unless the source keeps an edit state of its own.
bool TcxCustomDataController::CanFocusRecord(int32_t ARecordIndex) {
  if (!FProvider->HasSourceState() && ARecordIndex != FProvider->EditRecord()) PostEditingData();
  return true;
}

void TcxCustomDataController::SetNewItemRowFocused(bool AValue) {
  if (FNewItemRowFocused != AValue) {
    LockInfo();
    EndOnExit unlock{[this] { UnlockInfo(); }};
    if (AValue) {
      // The ordinary focus is moved to no row first, and only then is the flag raised. On leaving,
      // the flag falls before the edit is posted, so code run by the post no longer finds the
      // new-item row focused.
      FDataControllerInfo->ChangeFocusedRow(-1, true);
      FNewItemRowFocused = true;
    } else {
      FNewItemRowFocused = false;
      if (!IsDestroying()) PostEditingData();
    }
    FDataControllerInfo->MarkFocusedRecordChanged(true);
  }
  // Stands outside the block, so the lock is already released when the insert starts, and it also
  // applies when the row was focused before the call.
  if (FOptions.Contains(dcoInsertOnNewItemRowFocusing) && IsNewItemRowEditing() && !FProvider->IsInserting()) Insert();
}

void TcxCustomDataController::SetUseNewItemRowForEditing(bool AValue) {
  if (FUseNewItemRowForEditing == AValue) return;
  // An edit or a selection made under the former setting would refer to rows that mean something
  // else under the new one, so both are dropped before the flag changes.
  Cancel();
  ClearSelection();
  FUseNewItemRowForEditing = AValue;
  Change(dccData);
}

// ---------------------------------------------------------------------------------------------------
// Navigation and focus

void TcxCustomDataController::GotoFirst() {
  // In grid mode the provider moves its own cursor, because the rows at hand are only a window of
  // the data. The same split holds for the other moves below.
  if (IsGridMode())
    FProvider->First();
  else
    ChangeFocusedRowIndex(0);
}

void TcxCustomDataController::GotoLast() {
  if (IsGridMode())
    FProvider->Last();
  else
    ChangeFocusedRowIndex(GetRowCount() - 1);
}

void TcxCustomDataController::GotoNext() {
  if (IsGridMode())
    FProvider->Next();
  else
    ChangeFocusedRowIndex(GetFocusedRowIndex() + 1);
}

void TcxCustomDataController::GotoPrev() {
  // Stops at row 0. With no focused row the index is -1, and a step back then gives row 0 as well.
  if (IsGridMode())
    FProvider->Prior();
  else
    ChangeFocusedRowIndex(std::max(GetFocusedRowIndex() - 1, 0));
}

void TcxCustomDataController::MoveFocusedRowBy(int32_t ADistance) {
  if (IsGridMode())
    FProvider->MoveBy(ADistance);
  else
    ChangeFocusedRowIndex(std::max(GetFocusedRowIndex() + ADistance, 0));
}

// Scrolls the grid-mode window: the distance counts from the window's edge, so that the window moves by
// exactly that many records whatever row the cursor stands on.
void TcxCustomDataController::MoveBy(int32_t ADistance) {
  if (IsGridMode()) FProvider->Scroll(ADistance);
}

bool TcxCustomDataController::IsBOF() {
  if (IsGridMode()) return FProvider->IsBOF();
  // An empty list is both at its beginning and at its end, so loops that step until either test
  // holds also end when there are no rows.
  return GetRowCount() == 0 || GetFocusedRowIndex() == 0;
}

bool TcxCustomDataController::IsEOF() {
  if (IsGridMode()) return FProvider->IsEOF();
  return GetRowCount() == 0 || GetFocusedRowIndex() == GetRowCount() - 1;
}

// False is returned only when sync mode refuses to leave the current row; true does not prove that
// ARow got the focus. Details leave their browse state before the move, while the old row is still
// focused, and the move itself is made under a lock so that its notices come out together.
bool TcxCustomDataController::ChangeFocusedRowIndex(int32_t ARow) {
  if (FProvider->IsSyncMode() && !FProvider->IsInserting() && ARow != GetFocusedRowIndex() && !CanChangeFocusedRow())
    return false;
  if (ARow != GetFocusedRowIndex()) CheckDetailsBrowseMode();
  {
    LockInfo();
    EndOnExit unlock{[this] { UnlockInfo(); }};
    FDataControllerInfo->ChangeFocusedRow(ARow, false);
  }
  // In sync mode the view may want the newly focused record's open details to show a focused row too.
  if (FProvider->IsSyncMode() && !FFocusingDetails && GetFlag82()) {
    const int32_t record = GetFocusedRecordIndex();
    if (record != -1) {
      // Focusing a detail can come back to this method. The flag ends that chain after one round
      // and is lowered even if FocusDetails throws.
      FFocusingDetails = true;
      EndOnExit done{[this] { FFocusingDetails = false; }};
      FocusDetails(record);
    }
  }
  return true;
}

void TcxCustomDataController::ChangeFocusedRecordIndex(int32_t ARecordIndex) {
  // Passing true asks for the record's row to be made visible, which matters when the record
  // stands inside a collapsed group.
  ChangeFocusedRowIndex(GetRowIndexByRecordIndex(ARecordIndex, true));
}

int32_t TcxCustomDataController::GetSyncFocusedRecordIndex() {
  if (FProvider->HasSourceState() && FProvider->IsSyncMode()) return FProvider->GetSyncRecordIndex();
  return GetFocusedRecordIndex();
}

int32_t TcxCustomDataController::GetFocusedRowIndex() const { return FDataControllerInfo->GetFocusedRowIndex(); }

int32_t TcxCustomDataController::GetFocusedRecordIndex() const { return FDataControllerInfo->GetFocusedRecordIndex(); }

void TcxCustomDataController::FocusFirstRowIfNone() {
  if (GetFocusedRowIndex() == -1 && !IsNewItemRowEditing()) ChangeFocusedRowIndex(0);
}

int32_t TcxCustomDataController::GetRowCount() const { return FDataControllerInfo->GetRowCount(); }

TcxRowInfo TcxCustomDataController::GetRowInfo(int32_t ARow) const {
  TcxRowInfo info;
  FDataControllerInfo->GetRowInfo(ARow, info);
  return info;
}

int32_t TcxCustomDataController::GetRowIndexByRecordIndex(int32_t ARecordIndex, bool AMakeVisible) {
  return FDataControllerInfo->GetRowIndexByRecordIndex(ARecordIndex, AMakeVisible);
}

int32_t TcxCustomDataController::GetNearestRowIndex(int32_t ARow) const { return FDataControllerInfo->GetNearestRowIndex(ARow); }

// AItemIndex is changed for the caller: on a group row it becomes the item that the row's level is
// grouped by, and the text is that item's. The new-item record belongs to no group, so it keeps
// the requested item whatever its level says.
String TcxCustomDataController::GetRowDisplayText(const TcxRowInfo& ARowInfo, int32_t& AItemIndex) {
  if (ARowInfo.RecordIndex != FNewItemRecordIndex || FNewItemRecordIndex == 0)
    if (ARowInfo.Level < FGroups->GetGroupingItemCount()) AItemIndex = FGroups->GetGroupingItemIndex(ARowInfo.Level);
  return GetDisplayText(ARowInfo.RecordIndex, AItemIndex);
}

Variant TcxCustomDataController::GetRowValue(const TcxRowInfo& ARowInfo, int32_t AItemIndex) {
  if (ARowInfo.RecordIndex != FNewItemRecordIndex || FNewItemRecordIndex == 0)
    if (ARowInfo.Level < FGroups->GetGroupingItemCount()) AItemIndex = FGroups->GetGroupingItemIndex(ARowInfo.Level);
  return GetValue(ARowInfo.RecordIndex, AItemIndex);
}

// Counts are read again at each step, so a callback that changes the rows or the selection also
// changes which rows are visited.
void TcxCustomDataController::ForEachRow(bool ASelectedOnly, const TcxForEachRowProc& AProc) {
  if (ASelectedOnly) {
    for (int32_t i = 0; i < GetSelectedCount(); ++i) {
      const int32_t row = GetSelectedRowIndex(i);
      AProc(row, GetRowInfo(row));
    }
  } else
    for (int32_t row = 0; row < GetRowCount(); ++row) AProc(row, GetRowInfo(row));
}

void TcxCustomDataController::CheckFocusing() {
  // A locate moves the position while it searches; the focus is left alone until the last nested
  // locate has ended.
  if (FLocateCount > 0) return;
  FDataControllerInfo->CheckFocusing();
}

// ---------------------------------------------------------------------------------------------------
// Sorting and grouping

void TcxCustomDataController::ChangeSorting(int32_t AItemIndex, TcxDataSortOrder AOrder) {
  TcxCustomDataField* f = Fields(AItemIndex);
  if (FDataControllerInfo->SortingFieldList()->SortOrderOf(f) == AOrder) return;
  // The edited row is posted before the order changes, so the new order is built on the posted
  // values, not on those from before the edit.
  PostEditingData();
  FSortingChanged = true;
  FDataControllerInfo->ChangeSorting(f, AOrder);
}

void TcxCustomDataController::ClearSorting(bool AKeepGroupedItems) { FDataControllerInfo->ClearSorting(AKeepGroupedItems); }

TcxDataSortOrder TcxCustomDataController::GetItemSortOrder(int32_t AItemIndex) {
  TcxCustomDataField* f = Fields(AItemIndex);
  TcxDataSortOrder o = FDataControllerInfo->SortingFieldList()->SortOrderOf(f);
  // A grouped item that is not in the sorting list still has an order, taken from its grouping.
  // GetItemSortingIndex looks at the sorting list alone and gives -1 for the same item.
  if (o == soNone) o = FDataControllerInfo->GroupingFieldList()->SortOrderOf(f);
  return o;
}

int32_t TcxCustomDataController::GetItemSortingIndex(int32_t AItemIndex) {
  return FDataControllerInfo->SortingFieldList()->Find(Fields(AItemIndex));
}

int32_t TcxCustomDataController::GetSortingItemCount() const { return FDataControllerInfo->SortingFieldList()->Count(); }

int32_t TcxCustomDataController::GetSortingItemIndex(int32_t I) const {
  return FDataControllerInfo->SortingFieldList()->Items(I).Field->Index();
}

void TcxCustomDataController::ChangeItemSortingIndex(int32_t AItemIndex, int32_t AIndex) {
  TcxCustomDataField* f = Fields(AItemIndex);
  if (GetItemSortingIndex(AItemIndex) == AIndex) return;
  LockInfo();
  EndOnExit unlock{[this] { UnlockInfo(); }};
  // A grouped ascending item asked to leave the sorting is set to soNone and that is the end of
  // it; its rows stay ordered through the grouping list.
  if (FGroups->GetItemGroupIndex(AItemIndex) != -1 && GetItemSortOrder(AItemIndex) == soAscending && AIndex == -1) {
    ChangeSorting(AItemIndex, soNone);
    return;
  }
  const TcxDataSortOrder order = GetItemSortOrder(AItemIndex);
  if (order == soNone) return;
  // The order may have come from the grouping list alone. Such an item is first entered in the
  // sorting list, or there would be no entry to move.
  if (GetItemSortingIndex(AItemIndex) == -1) FDataControllerInfo->SortingFieldList()->Add(f, order);
  FDataControllerInfo->ChangeSortIndex(f, AIndex);
}

// An index of -1 stands for any item and forces the refresh. For a particular item a refresh is
// worth its cost only when the item is sorted or grouped; the result tells whether one was made.
bool TcxCustomDataController::RefreshItemSorting(int32_t AItemIndex) {
  if (AItemIndex == -1 || GetItemSortOrder(AItemIndex) != soNone) {
    Refresh();
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------------
// Comparison

bool TcxCustomDataController::IsFieldStringCompare(TcxCustomDataField* AField) {
  if (!(FOptions.Contains(dcoAnsiSort) || FOptions.Contains(dcoCaseInsensitive))) return false;
  TcxValueTypeClass t = AField->GetValueTypeClass();
  return t && t->IsTextual();
}

bool TcxCustomDataController::IsFieldSortByDisplayText(TcxCustomDataField* AField) {
  if (FCompareByValue || AField->IsInternal() || AField->Index() < 0 || AField->Index() >= GetItemCount()) return false;
  return GetItemSortByDisplayText(AField->Index(), FOptions.Contains(dcoSortByDisplayText));
}

bool TcxCustomDataController::NeedsCustomCompare(TcxCustomDataField* AField) {
  // The cached answer saves working this out for each pair of records: above 0 means yes, below 0
  // no, and 0 that nothing is cached. The tests below depend on options and field settings, so the
  // cache must be renewed when those change.
  if (AField->FCompareCache != 0) return AField->FCompareCache > 0;
  if (AField->CompareFlag() || IsFieldStringCompare(AField) || IsFieldSortByDisplayText(AField)) return true;
  if (IsProviderMode()) {
    TcxCustomDataSource* s = FProvider->CustomDataSource();
    return !(s && s->SupportsCompareInfo());
  }
  return false;
}

Variant TcxCustomDataController::GetCompareValue(int32_t ARecordIndex, TcxCustomDataField* AField) {
  // Cache value 2 selects the display text as the thing to compare; other values compare the
  // field's value.
  if (AField->FCompareCache == 2) return GetFieldDisplayText(ARecordIndex, AField);
  return GetFieldValue(ARecordIndex, AField);
}

int32_t TcxCustomDataController::CompareStringValues(const Variant& V1, const Variant& V2) {
  // The two options combine. With case-insensitive sorting alone, "b" against "A" is compared as
  // "B" against "A" and comes out greater, while the ANSI forms follow the locale's order. With
  // neither option the values are compared as variants.
  const bool ansi = FOptions.Contains(dcoAnsiSort), ci = FOptions.Contains(dcoCaseInsensitive);
  if (ansi && ci) return AnsiCompareText(VarToStr(V1), VarToStr(V2));
  if (ansi) return AnsiCompareStr(VarToStr(V1), VarToStr(V2));
  if (ci) return CompareStr(AnsiUpperCase(VarToStr(V1)), AnsiUpperCase(VarToStr(V2)));
  return CompareVariantValues(V1, V2);
}

int32_t TcxCustomDataController::CompareStoredValues(int32_t ARecordIndex1, int32_t ARecordIndex2, TcxCustomDataField* AField) {
  TcxValueDef* def = AField->GetValueDef();
  if (!def) return 0;
  if (IsProviderMode()) return FProvider->CompareRecords(ARecordIndex1, ARecordIndex2, AField);
  return FDataStorage->CompareRecords(ARecordIndex1, ARecordIndex2, def);
}

// An OnCompare handler comes first for non-internal fields and decides alone. Next comes the
// source's own comparison, if it has one and both records are real ones; after that the values are
// fetched and compared here. Fields that need nothing special take the stored route at the end.
int32_t TcxCustomDataController::CompareByField(int32_t ARecordIndex1, int32_t ARecordIndex2, TcxCustomDataField* AField) {
  if ((OnCompare.Assigned() && !AField->IsInternal()) || NeedsCustomCompare(AField)) {
    if (!OnCompare.Assigned() && IsProviderMode() && FProvider->CustomDataSource()->IsNativeCompare() &&
        ARecordIndex1 >= 0 && ARecordIndex2 >= 0)
      return FProvider->CompareSourceRecords(ARecordIndex1, ARecordIndex2, AField);
    const Variant v1 = GetCompareValue(ARecordIndex1, AField), v2 = GetCompareValue(ARecordIndex2, AField);
    if (OnCompare.Assigned()) {
      int32_t compare = 0;
      OnCompare(this, ARecordIndex1, ARecordIndex2, AField->Index(), v1, v2, compare);
      return compare;
    }
    if (VarIsStr(v1) && VarIsStr(v2)) return CompareStringValues(v1, v2);
    return CompareVariantValues(v1, v2);
  }
  return CompareStoredValues(ARecordIndex1, ARecordIndex2, AField);
}

int32_t TcxCustomDataController::CompareRecordsBySortInfo(int32_t ARecordIndex1, int32_t ARecordIndex2,
                                                          const TcxDataSortInfo& AInfo) {
  const int32_t c = CompareByField(ARecordIndex1, ARecordIndex2, AInfo.Field);
  // An OnCompare handler may answer any integer, INT32_MIN among them, which has no negation: only the
  // answer's sign counts, and the descending order turns the sign round, never the answer itself.
  const int32_t sign = c < 0 ? -1 : c > 0 ? 1 : 0;
  // A handler's answer of 7 gives 1 in ascending and -1 in descending order; 0 stays 0 in both.
  return AInfo.SortOrder == soDescending ? -sign : sign;
}

// ---------------------------------------------------------------------------------------------------
// Filtering hooks

bool TcxCustomDataController::DoFilterRecord(int32_t ARecordIndex) {
  bool accept = true;
  if (OnFilterRecord.Assigned()) OnFilterRecord(this, ARecordIndex, accept);
  return accept;
}

// Made on first request, so code that must not create the list tests FFilterList directly, as
// RemoveFieldReferences does.
TcxDataFilterList* TcxCustomDataController::GetFilterList() {
  if (!FFilterList) FFilterList = New<TcxDataFilterList>(this);
  return FFilterList;
}

void TcxCustomDataController::FilterChanged() {
  LockInfo();
  EndOnExit unlock{[this] { UnlockInfo(); }};
  // Set before the rebuild and under the lock, so that it is in force while the rows are filtered
  // again and the focused record may drop out.
  FRefocusAfterFilter = true;
  FDataControllerInfo->DataChanged();
  RefreshPrevSelectionInfo();
}

// ---------------------------------------------------------------------------------------------------
// Selection

int32_t TcxCustomDataController::GetSelectedCount() const {
  // With single selection nothing is stored as a list: the focused row is the selection unless
  // FFocusedRowSelected is off. The count is thus 0 or 1, and GetSelectedRowIndex then ignores its
  // argument.
  if (IsSingleSelection()) return FFocusedRowSelected && GetFocusedRowIndex() != -1 ? 1 : 0;
  return FDataControllerInfo->GetSelectedCount();
}

int32_t TcxCustomDataController::GetSelectedRowIndex(int32_t I) const {
  if (IsSingleSelection()) return GetFocusedRowIndex();
  return FDataControllerInfo->GetSelectedRowIndex(I);
}

bool TcxCustomDataController::IsRowSelected(int32_t ARow) const {
  if (IsSingleSelection()) return FFocusedRowSelected && ARow == GetFocusedRowIndex() && ARow != -1;
  return FDataControllerInfo->IsRowSelected(ARow);
}

void TcxCustomDataController::SetFocusedSelected(bool AValue) {
  if (!IsSingleSelection()) return;
  FFocusedRowSelected = AValue;
  if (GetFocusedRowIndex() != -1) {
    // The previous selection is set by hand to the previously focused row, so that the coming
    // notice names that row as the one to repaint.
    FPrevSelectionCount = 1;
    FPrevSelectionRow = FDataControllerInfo->PrevFocusingInfo()->RowIndex;
    Change(dccSelection);
  }
}

void TcxCustomDataController::ChangeMultiSelect(bool AValue) {
  if (FMultiSelect == AValue) return;
  FMultiSelect = AValue;
  FFocusedRowSelected = true;
  LockInfo();
  EndOnExit unlock{[this] { UnlockInfo(); }};
  // Entries made in the other mode are cleared while the lock is held. When multiple selection is
  // turned on, the focused row is then selected explicitly, since from here on the focus alone no
  // longer counts as selection.
  FDataControllerInfo->ClearSelection();
  if (AValue && GetFocusedRowIndex() != -1) FDataControllerInfo->ChangeRowSelection(GetFocusedRowIndex(), true);
}

void TcxCustomDataController::ChangeRowSelection(int32_t ARow, bool ASelect) {
  if (IsSingleSelection()) return;
  FDataControllerInfo->ChangeRowSelection(ARow, ASelect);
}

void TcxCustomDataController::SelectAll() { SelectRows(0, GetRowCount() - 1); }

void TcxCustomDataController::SelectRows(int32_t AFrom, int32_t ATo) {
  if (IsSingleSelection() || GetRowCount() == 0) return;
  // The ends may come in either order and may lie outside the rows. With 4 rows, the pair 5 and -2
  // is swapped and then cut to rows 0 to 3.
  if (AFrom > ATo) std::swap(AFrom, ATo);
  LockInfo();
  EndOnExit unlock{[this] { UnlockInfo(); }};
  for (int32_t row = std::max(AFrom, 0); row <= std::min(ATo, GetRowCount() - 1); ++row)
    FDataControllerInfo->ChangeRowSelection(row, true);
}

void TcxCustomDataController::SetSelectionAnchor(int32_t ARow) {
  FDataControllerInfo->CheckRowIndex(ARow);
  FDataControllerInfo->GetSelection()->SetSelectionAnchorRow(ARow);
}

int32_t TcxCustomDataController::GetSelectionAnchorRowIndex() const {
  return FDataControllerInfo->GetSelection()->SelectionAnchorRow();
}

void TcxCustomDataController::SelectFromAnchor(int32_t ARow, bool AKeepSelection) {
  const int32_t anchor = GetSelectionAnchorRowIndex();
  if (anchor == -1) return;
  LockInfo();
  EndOnExit unlock{[this] { UnlockInfo(); }};
  if (!AKeepSelection) {
    FDataControllerInfo->GetSelection()->Clear();
    // Clearing the selection can drop the anchor too, so the value read above is put back. Later
    // extensions then still start from the same row.
    FDataControllerInfo->GetSelection()->SetSelectionAnchorRow(anchor);
  }
  SelectRows(anchor, ARow);
}

void TcxCustomDataController::SelectFocusedRowOnly() {
  LockInfo();
  EndOnExit unlock{[this] { UnlockInfo(); }};
  FDataControllerInfo->ClearSelection();
  if (GetFocusedRowIndex() != -1 && !IsSingleSelection()) FDataControllerInfo->ChangeRowSelection(GetFocusedRowIndex(), true);
}

void TcxCustomDataController::ResyncSelectionToFocus() {
  if (!IsSingleSelection()) SelectFocusedRowOnly();
}

bool TcxCustomDataController::FocusSelectedRow(int32_t I) {
  const int32_t row = GetSelectedRowIndex(I);
  ChangeFocusedRowIndex(row);
  // The move can be refused, in sync mode for example, so success is judged by where the focus
  // really is.
  return GetFocusedRowIndex() == row;
}

void TcxCustomDataController::ClearSelection() { FDataControllerInfo->ClearSelection(); }

// ---------------------------------------------------------------------------------------------------
// Bookmark

bool TcxCustomDataController::SaveBookmark() {
  // With no focused record this is -1, so saving then removes an existing bookmark. The result is
  // whether anything changed, which is what decides about the notice in SaveBookmarkAndNotify.
  const int32_t r = GetFocusedRecordIndex();
  if (r == FBookmarkRecordIndex) return false;
  FBookmarkRecordIndex = r;
  return true;
}

void TcxCustomDataController::SaveBookmarkAndNotify() {
  if (SaveBookmark()) Change(dccBookmark);
}

void TcxCustomDataController::ClearBookmark() { FBookmarkRecordIndex = -1; }

void TcxCustomDataController::ClearBookmarkAndNotify() {
  // Read before clearing, because afterwards there is no telling whether a bookmark existed, and
  // clearing nothing should send no notice.
  const bool was = IsBookmarkAvailable();
  ClearBookmark();
  if (was) Change(dccBookmark);
}

void TcxCustomDataController::GotoBookmark() {
  if (IsBookmarkAvailable()) ChangeFocusedRecordIndex(FBookmarkRecordIndex);
}

bool TcxCustomDataController::IsBookmarkRow(int32_t ARow) const {
  if (!IsBookmarkAvailable() || ARow < 0 || ARow >= GetRowCount()) return false;
  const TcxRowInfo info = GetRowInfo(ARow);
  // A group row also carries a record index, so the level has to be compared as well; otherwise
  // the group above a bookmarked record could be marked too.
  return info.RecordIndex == FBookmarkRecordIndex && info.Level == FGroups->GetGroupingItemCount();
}

bool TcxCustomDataController::IsBookmarkAffected(int32_t ARecordIndex) {
  if (!IsBookmarkAvailable()) return false;
  // The bookmark is also affected when its record is no longer in the row info's list, for example
  // because the filter has removed it.
  return ARecordIndex == FBookmarkRecordIndex || FDataControllerInfo->IndexOfRecord(FBookmarkRecordIndex) == -1;
}

void TcxCustomDataController::CheckBookmark(int32_t ARecordIndex) {
  if (IsBookmarkAffected(ARecordIndex)) ClearBookmarkAndNotify();
}

// ---------------------------------------------------------------------------------------------------
// Update locking

void TcxCustomDataController::UnlockInfo() {
  // The lock is released first because CheckChanges delivers nothing while one is held. With
  // nested locks the inner calls leave the change bits waiting and the outermost one delivers them
  // together.
  FDataControllerInfo->EndUpdate();
  CheckChanges();
}

void TcxCustomDataController::BeginFullUpdate() {
  // Only the outermost call locks and saves the state; nested ones just count. Each call needs its
  // EndFullUpdate, or the lock stays.
  if (FFullUpdateCount++ == 0) {
    LockInfo();
    FFullUpdateState = New<TcxSaveObject>();
    FFullUpdateState->SaveState(this);
  }
}

void TcxCustomDataController::EndFullUpdate() {
  if (--FFullUpdateCount != 0) return;
  // The state is restored while the info is still locked, so views do not see the rows in between.
  // The saved state is freed and the lock released even when the restore throws.
  EndOnExit finish{[this] {
    FreeAndNil(FFullUpdateState);
    UnlockInfo();
  }};
  FFullUpdateState->RestoreState(this);
}

void TcxCustomDataController::UnlockUpdateFields() {
  // Field updates asked for under the lock were only noted. The last unlock makes up for them with
  // one layout change, however many there were.
  if (--FUpdateFieldsLockCount == 0 && FUpdateFieldsPending) {
    FUpdateFieldsPending = false;
    LayoutChanged(1);
  }
}

void TcxCustomDataController::BeginLocate() {
  ++FLocateCount;
  FProvider->BeginLocate();
}

void TcxCustomDataController::EndLocate() {
  --FLocateCount;
  FProvider->EndLocate();
}

void TcxCustomDataController::Refresh() {
  LockInfo();
  EndOnExit unlock{[this] { UnlockInfo(); }};
  FDataControllerInfo->DataChanged();
}

// ---------------------------------------------------------------------------------------------------
// Structure and loading

void TcxCustomDataController::SetActive(bool AValue) {
  // The structure is worked through on each call, even if the value is the same as before.
  FActive = AValue;
  UpdateItemsStructure(FProvider->IsActive());
}

void TcxCustomDataController::LayoutChanged(int32_t AKind) {
  (void)AKind;
  UpdateItemsStructure(FProvider->IsActive());
}

void TcxCustomDataController::UpdateItemsStructure(bool AProviderActive) {
  if (FItemsUpdateGuard) return;
  // A grid-mode structure change waits for the flush of the change bits (CheckChanges), which applies it
  // with one layout change; that layout change itself is not put off again.
  if (!FApplyingGridModeStructure && IsGridModeStructureChanged()) FGridModeStructureChanged = true;
  if (GetFlag70()) UpdateItemsCore(AProviderActive);
}

// Updates the fields, reloads the records and rebuilds the rows, in that order, since loading
// needs the final fields. The guard turns nested structure updates away, and both it and the lock
// are released on exceptions too.
void TcxCustomDataController::UpdateItemsCore(bool AProviderActive) {
  FItemsUpdateGuard = true;
  LockInfo();
  EndOnExit unlock{[this] {
    FItemsUpdateGuard = false;
    FStructureRecreated = false;
    UnlockInfo();
  }};
  if (AProviderActive || FProvider->HasFields()) {
    if (FUpdateFieldsLockCount > 0)
      FUpdateFieldsPending = true;
    else
      UpdateFields();
    // While a grid-mode structure change is pending, loading would be wasted: CheckChanges clears
    // the flag and comes back through LayoutChanged, and that pass loads the records.
    if (!FGridModeStructureChanged) ReloadStorage();
  }
  FDataControllerInfo->DataChanged();
}

// The same steps as UpdateItemsCore without the reload, for when fields have changed but the
// records at hand remain good. A provider with no fields gets its UpdateFields here all the same.
void TcxCustomDataController::UpdateItemsKeepingRecords() {
  if (FItemsUpdateGuard) return;
  FItemsUpdateGuard = true;
  LockInfo();
  EndOnExit unlock{[this] {
    FItemsUpdateGuard = false;
    UnlockInfo();
  }};
  if (FUpdateFieldsLockCount > 0)
    FUpdateFieldsPending = true;
  else
    UpdateFields();
  FDataControllerInfo->DataChanged();
}

void TcxCustomDataController::UpdateFields() {
  std::vector<TcxCustomDataField*> done;
  FFields->SetFieldDestroyed(false);
  // Updating a field may free others, which shifts the list under the loop. The walk then starts
  // again from the beginning, and the done list keeps fields already handled from being updated
  // twice. If field 2 of 5 causes a deletion, the second walk passes over the finished ones.
  for (bool restart = true; restart;) {
    restart = false;
    for (int32_t i = 0; i < FFields->Count(); ++i) {
      TcxCustomDataField* f = FFields->Fields(i);
      if (std::find(done.begin(), done.end(), f) != done.end()) continue;
      done.push_back(f);
      UpdateField(f);
      if (FFields->FieldDestroyed()) {
        FFields->SetFieldDestroyed(false);
        restart = true;
        break;
      }
    }
  }
}

// Rebuilds the controller for its current mode. Editing ends and the bookmark goes first, since
// both name records of the old storage; the storage is then set up for the mode and the handle
// field added or removed before LayoutChanged reloads the data.
void TcxCustomDataController::UpdateStructure() {
  LockInfo();
  EndOnExit unlock{[this] { UnlockInfo(); }};
  FProvider->ResetEditing();
  if (!IsSmartLoad()) FDataStorage->Reset(false);
  ClearBookmark();
  CheckSelectionAndBookmark();
  // In these modes the provider supplies the values, so the storage is told to keep only what it
  // must hold itself.
  FDataStorage->SetSlottedOnly(IsProviderMode() || IsGridMode());
  UpdateUseRecordIDs();
  if (IsProviderMode()) {
    if (!FRecordHandleField) {
      FRecordHandleField = AddInternalField();
      FRecordHandleField->SetValueTypeClass(TcxLargeIntValueType::StaticClass());
    }
  } else if (FRecordHandleField) {
    TcxCustomDataField* f = FRecordHandleField;
    // The member is cleared before the field is freed, so code that runs during the freeing does
    // not find a handle field that is half gone.
    FRecordHandleField = nullptr;
    f->Free();
  }
  FStructureRecreated = true;
  LayoutChanged(2);
}

// Grid mode loads the records of the window, provider mode just the handles by which the source
// finds its records. In the remaining mode nothing is read here and the storage stays as the reset
// left it.
void TcxCustomDataController::ReadRecords() {
  if (IsGridMode()) {
    FDataStorage->StartLoading();
    FProvider->LoadGridModeRecords();
    FDataStorage->FinishLoading();
    return;
  }
  if (IsProviderMode()) {
    FProvider->LoadSourceRecordHandles();
    return;
  }
}

void TcxCustomDataController::ReloadStorage() {
  FDataStorage->Reset(FProvider->LockNesting() > 0);
  if (FProvider->IsActive()) {
    // A pattern only describes its clones and has no records of its own, so the loading is left
    // out while the rest of the steps still run.
    if (!IsPattern()) ReadRecords();
    FReloadNoticeGuard = true;
    EndOnExit guard{[this] { FReloadNoticeGuard = false; }};
    // Rows are rebuilt before the selection, bookmark and focus are checked, as those checks
    // depend on the new rows and count.
    FDataControllerInfo->DataChanged();
    CheckSelectionAndBookmark();
    CheckFocusing();
  } else {
    // The records went with the provider's data (a closed or unbound dataset): the rows built on them go
    // too, or a view would still count them and read records the storage no longer has.
    FDataControllerInfo->DataChanged();
    CheckSelectionAndBookmark();
  }
  Change(dccData);
  DataLoaded();
}

void TcxCustomDataController::DataLoaded() {
  // A clone's new rows may have moved what its pattern follows (a shared dataset): the pattern looks at its
  // focus again when the change is delivered.
  if (GetPatternKind() == 2) Change(dccSyncMasterFocus);
  DoDataLoaded();
}

// Opens a loading pass: BeginReadRecords, then AppendLoadedRecord for each record, then
// EndReadRecords. Notices and storage stay in their loading state until the closing call, so the
// pair has to be complete.
void TcxCustomDataController::BeginReadRecords() {
  FProvider->LockNotify();
  FDataStorage->StartLoading();
}

int32_t TcxCustomDataController::AppendLoadedRecord(TcxValueDefReader* AReader) {
  const int32_t index = IsProviderMode() ? FProvider->AppendSourceRecord() : FDataStorage->AddRecord();
  // A negative index means that the source did not take the record; it is passed back with nothing
  // filled or announced.
  if (index >= 0) {
    FDataStorage->FillRecord(index, AReader, true);
    FProvider->RecordLoaded(index);
  }
  return index;
}

void TcxCustomDataController::EndReadRecords() {
  FDataStorage->FinishLoading();
  FProvider->UnlockNotify();
  CheckFocusing();
  FDataControllerInfo->DataChanged();
}

void TcxCustomDataController::SetPatternMode(bool AValue) {
  // IsPattern is compared before and after instead of the flag itself, so the costly rebuild
  // happens only when the controller's role really changes, and not during destruction.
  const bool was = IsPattern();
  FPatternMode = AValue;
  if (IsPattern() != was && !IsDestroying()) UpdateStructure();
}

// ---------------------------------------------------------------------------------------------------
// Change notifications

void TcxCustomDataController::Change(uint16_t AChanges) {
  // Bits add up until they can be delivered, so several changes of one sort under a lock lead to
  // one notice.
  FChanges |= AChanges;
  CheckChanges();
}

void TcxCustomDataController::CheckChanges() {
  if (FChanges == 0 || IsInfoLocked()) return;
  if (FGridModeStructureChanged) {
    FGridModeStructureChanged = false;
    // The flag covers the layout change alone. It keeps UpdateItemsStructure from marking the
    // structure as changed once more, which would put off the same work again and again.
    FApplyingGridModeStructure = true;
    EndOnExit applied{[this] { FApplyingGridModeStructure = false; }};
    LayoutChanged(1);
  }
  FlushChanges();
}

void TcxCustomDataController::ClearUpdateFlags() {
  FGroupingChanged = false;
  FSortingChanged = false;
  FStorageReloaded = false;
  FRefocusPending = false;
}

void TcxCustomDataController::UpdateControl(TcxUpdateControlInfo* AInfo) {
  if (OnUpdateControl.Assigned()) OnUpdateControl(AInfo);
}

// Takes ownership of AInfo and frees it after delivery, also when a handler throws. Callers pass a
// new object and must not use it afterwards.
void TcxCustomDataController::SendUpdateControlInfo(TcxUpdateControlInfo* AInfo) {
  FDelivering = true;
  EndOnExit done{[this, AInfo] {
    AInfo->Free();
    FDelivering = false;
  }};
  UpdateControl(AInfo);
}

void TcxCustomDataController::FlushChanges() {
  const uint16_t changes = FChanges;
  // The bits are taken over and cleared before anything is sent, so a change made by a handler is
  // a new one and is not wiped out when this round ends.
  FChanges = 0;
  // The first three kinds exclude one another, the widest first: a data notice makes a layout or
  // record notice needless. Focus, selection and the rest are tested separately and may follow in
  // the same round.
  if (changes & dccData)
    NotifyDataChangedInfo();
  else if (changes & (dccLayout | dccDetail | dccSummary))
    SendUpdateControlInfo(New<TcxLayoutChangedInfo>());
  else if (changes & dccUpdateRecord) {
    SendUpdateControlInfo(New<TcxUpdateRecordInfo>(GetFocusedRecordIndex()));
    FSearch->Cancel();
  }
  if (changes & dccFocus) NotifyFocusChanged();
  if (changes & dccSelection) NotifySelectionChanged();
  if (changes & dccSearch) SendUpdateControlInfo(New<TcxSearchChangedInfo>());
  if (changes & dccBookmark) SendUpdateControlInfo(New<TcxBookmarkChangedInfo>());
  if ((changes & dccGrouping) && !IsReading() && OnGroupingChanged.Assigned()) OnGroupingChanged(this);
  if ((changes & dccSorting) && !IsReading() && !FSortingEventGuard && OnSortingChanged.Assigned()) {
    FSortingEventGuard = true;
    EndOnExit guard{[this] { FSortingEventGuard = false; }};
    OnSortingChanged(this);
  }
  // A clone that is being freed does not send its pattern after the masters: their focused record's detail
  // would be made again while this one goes.
  if ((changes & dccSyncMasterFocus) && GetPatternKind() == 2 && !IsDestroying())
    if (TcxCustomDataController* pattern = GetPatternDataController(); pattern && pattern != this) pattern->CheckFocusing();
}

void TcxCustomDataController::ResetDataChangeInfo() {
  FDataChangeKind = dcTotal;
  FDataChangeItemIndex = -1;
  FDataChangeRecordIndex = -1;
}

void TcxCustomDataController::NotifyDataChangedInfo() {
  // Runs after both notices below, because the OnRecordChanged and OnDataChanged path still reads
  // which record and item changed.
  EndOnExit reset{[this] { ResetDataChangeInfo(); }};
  // The kind is widened until it fits what is known. A field change without an item becomes a
  // record change, and one without a record becomes dcTotal, unless the record is the new-item
  // one.
  if (FDataChangeKind == dcField && FDataChangeItemIndex == -1) FDataChangeKind = dcRecord;
  const bool newItem = FNewItemRecordIndex != 0 && FDataChangeRecordIndex == FNewItemRecordIndex && FUseNewItemRowForEditing;
  if ((FDataChangeKind == dcField || FDataChangeKind == dcRecord) && FDataChangeRecordIndex == -1 && !newItem)
    FDataChangeKind = dcTotal;
  SendUpdateControlInfo(New<TcxDataChangedInfo>(FDataChangeKind, FDataChangeItemIndex, FDataChangeRecordIndex));
  NotifyDataChanged();
}

void TcxCustomDataController::MarkInfoChanged(bool AOneItem) { FDataControllerInfo->MarkChanged(AOneItem); }

int32_t TcxCustomDataController::GetFilteredRecordCount() const { return FDataControllerInfo->GetRecordListCount(); }

void TcxCustomDataController::DataChanged(TcxDataChange AKind, int32_t AItemIndex, int32_t ARecordIndex) {
  // The new-item record is tested separately because its index may itself be -1, the first
  // internal record, which otherwise means that no record is named.
  const bool isRecord =
      FDataChangeRecordIndex != -1 || (FNewItemRecordIndex != 0 && FDataChangeRecordIndex == FNewItemRecordIndex && FUseNewItemRowForEditing);
  if (isRecord && ARecordIndex != FDataChangeRecordIndex)
    FDataChangeKind = dcTotal;
  else if (AKind != dcField || FDataChangeItemIndex == -1 || AItemIndex == FDataChangeItemIndex)
    FDataChangeKind = AKind;
  else {
    FDataChangeKind = dcRecord;
    AItemIndex = -1;
  }
  FDataChangeItemIndex = AItemIndex;
  FDataChangeRecordIndex = ARecordIndex;
  if (AKind == dcTotal)
    UpdateItemsCore(false);
  else {
    // Adding or deleting can put another record under the same row index, so the focused record is
    // marked as changed even if the row number stays.
    if (AKind == dcNew || AKind == dcDeleted) FDataControllerInfo->MarkFocusedRecordChanged(false);
    FDataControllerInfo->DataChanged();
  }
  // The master's cached answers to "has this record children?" may be stale now; not while a row is being
  // edited here, whose changes are not the detail's records yet.
  if (TcxCustomDataController* master = GetMasterDataController())
    if ((GetEditState() & (dceEdit | dceInsert)) == 0) master->ResetDetailHasChildren();
  CheckChanges();
}

bool TcxCustomDataController::HasDataChangedHandlers() const {
  return OnDataChanged.Assigned() || OnRecordChanged.Assigned() || !FDataChangedListeners.empty();
}

void TcxCustomDataController::NotifyDataChanged() {
  if (IsDestroying() || !HasDataChangedHandlers()) return;
  // During loading the notice is only remembered; DoDeferredNotifications sends one for however
  // many were held back.
  if (IsLoading()) {
    FDataChangedPending = true;
    return;
  }
  FDataChangedPending = false;
  DoDataChangedNotify();
}

void TcxCustomDataController::DoDataChangedNotify() {
  if (!IsPattern()) {
    const bool isRecord = FDataChangeRecordIndex != -1 ||
                          (FNewItemRecordIndex != 0 && FDataChangeRecordIndex == FNewItemRecordIndex && FUseNewItemRowForEditing);
    if ((FDataChangeKind == dcField || FDataChangeKind == dcRecord) && isRecord && OnRecordChanged.Assigned())
      OnRecordChanged(this, FDataChangeRecordIndex, FDataChangeItemIndex);
    if (OnDataChanged.Assigned()) OnDataChanged(this);
  }
  if (IsGridMode() && FLocateCount > 0) return;
  // Iterates over a copy, because a listener may add or remove listeners while it is called, which
  // would invalidate iterators into the member. Such changes count from the next notice on.
  for (const TListenerItem& item : std::vector<TListenerItem>(FDataChangedListeners)) item.Method(this);
}

void TcxCustomDataController::DoDeferredNotifications() {
  if (FDataChangedPending) NotifyDataChanged();
  if (FAfterSummaryPending) {
    // Cleared before the call, so that a request made by the handler is kept for the next time.
    FAfterSummaryPending = false;
    FSummary->DoAfterSummary();
  }
}

void TcxCustomDataController::NotifyFocusChanged() {
  TcxDataFocusingInfo* prev = FDataControllerInfo->PrevFocusingInfo();
  TcxDataFocusingInfo* focus = FDataControllerInfo->FocusingInfo();
  if (prev->RowIndex != focus->RowIndex)
    SendUpdateControlInfo(New<TcxFocusedRowChangedInfo>(focus->RowIndex, prev->RowIndex));
  // A record notice can follow without a row notice: after a deletion the row may stay the same
  // while its record differs. The new-item row has no record index of 0 or more, so prev->Changed
  // covers it.
  if (prev->RecordIndex >= 0 || focus->RecordIndex >= 0 || prev->Changed) {
    SendUpdateControlInfo(New<TcxFocusedRecordChangedInfo>(prev->RecordIndex, focus->RecordIndex, focus->RowIndex,
                                                           prev->RowIndex, prev->Changed));
    FSearch->Cancel();
  }
  // Comes last, since the notices above need the old state. From here on the current focus is what
  // the next change is compared with.
  prev->Assign(focus);
}

void TcxCustomDataController::NotifySelectionChanged() {
  FSelectionCount = GetSelectedCount();
  if (FSelectionCount <= 1) {
    FSelectionRow = FSelectionCount == 1 ? GetSelectedRowIndex(0) : -1;
    // The exact rows are named only when the old and the new selection each have at most one row,
    // so a view can repaint those two. Going from row 3 to row 5 sends 3 and 5; going from none to
    // row 5 sends -1 and 5. Larger selections send a notice without rows.
    if (FPrevSelectionCount <= 1)
      SendUpdateControlInfo(New<TcxSelectionChangedInfo>(FPrevSelectionCount == 1 ? FPrevSelectionRow : -1, FSelectionRow));
    else
      SendUpdateControlInfo(New<TcxSelectionChangedInfo>());
  } else
    SendUpdateControlInfo(New<TcxSelectionChangedInfo>());
  FPrevSelectionCount = FSelectionCount;
  FPrevSelectionRow = FSelectionRow;
}

void TcxCustomDataController::RefreshPrevSelectionInfo() {
  if (FPrevSelectionCount != 1) return;
  FPrevSelectionCount = GetSelectedCount();
  // After filtering the remembered row number may belong to another record, so it is read again.
  // Without this the next notice would name a wrong row as the old one.
  FPrevSelectionRow = FPrevSelectionCount == 1 ? GetSelectedRowIndex(0) : -1;
}

void TcxCustomDataController::AddDataChangedListener(TObject* AInstance, const TNotifyEvent& AMethod) {
  FDataChangedListeners.push_back({AInstance, AMethod});
}

void TcxCustomDataController::RemoveDataChangedListener(TObject* AInstance, const TNotifyEvent& AMethod) {
  for (auto it = FDataChangedListeners.begin(); it != FDataChangedListeners.end(); ++it)
    if (it->Instance == AInstance && it->Method == AMethod) {
      // Removes the first matching entry and stops, as erase invalidates the iterator. A listener
      // added twice has to be removed twice.
      FDataChangedListeners.erase(it);
      return;
    }
}

// For callers that must notice the controller being freed during a call: the link lives apart from
// the controller, whose destructor clears its Ref. Each link is given back through
// RemoveListenerLink.
TcxDataListenerLink* TcxCustomDataController::AddListenerLink() {
  auto* link = new TcxDataListenerLink(this);
  FListenerLinks.push_back(link);
  return link;
}

void TcxCustomDataController::RemoveListenerLink(TcxDataListenerLink* ALink) {
  if (ALink->Ref) {
    // Reached through the link, not through this object, whose list may no longer exist. With a
    // null Ref the destructor has already emptied the list and only the link itself remains to be
    // deleted.
    auto& links = ALink->Ref->FListenerLinks;
    links.erase(std::remove(links.begin(), links.end(), ALink), links.end());
  }
  delete ALink;
}

// ---------------------------------------------------------------------------------------------------
// Events

void TcxCustomDataController::DoAfterCancel() {
  // An event without a handler is skipped. The same holds for the other methods of this section,
  // so the code that calls them need not test for one.
  if (OnAfterCancel.Assigned()) OnAfterCancel(this);
}
void TcxCustomDataController::DoAfterDelete() {
  if (OnAfterDelete.Assigned()) OnAfterDelete(this);
}
void TcxCustomDataController::DoAfterInsert() {
  if (OnAfterInsert.Assigned()) OnAfterInsert(this);
}
void TcxCustomDataController::DoAfterPost() {
  if (OnAfterPost.Assigned()) OnAfterPost(this);
}
void TcxCustomDataController::DoBeforeCancel() {
  if (OnBeforeCancel.Assigned()) OnBeforeCancel(this);
}
void TcxCustomDataController::DoBeforeDelete(int32_t ARecordIndex) {
  if (OnBeforeDelete.Assigned()) OnBeforeDelete(this, ARecordIndex);
}
void TcxCustomDataController::DoBeforeInsert() {
  if (OnBeforeInsert.Assigned()) OnBeforeInsert(this);
}
void TcxCustomDataController::DoBeforePost() {
  if (OnBeforePost.Assigned()) OnBeforePost(this);
}
void TcxCustomDataController::DoNewRecord(int32_t ARecordIndex) {
  if (OnNewRecord.Assigned()) OnNewRecord(this, ARecordIndex);
}

// ---------------------------------------------------------------------------------------------------
// Stream

void TcxCustomDataController::SaveToStream(TMemoryStream* AStream) {
  // A provider-mode controller keeps its records in the source; a stream of its storage could not be
  // read back, so saving is refused as loading is.
  if (IsProviderMode()) RaiseControllerError(cxSDataProviderModeError);
  TcxWriter writer(AStream);
  TcxValueDefs* defs = FDataStorage->MainDefs();
  int32_t stored = 0;
  for (int32_t i = 0; i < defs->Count(); ++i) {
    TcxValueDef* d = defs->Defs(i);
    // Internal definitions, such as one that belongs to an internal field, are left out of the
    // stream. LoadFromStream sets the marks by the same rule, and the two must stay in step.
    d->SetStreamed(!IsValueDefInternal(d));
    if (d->Streamed()) ++stored;
  }
  // Data is written by field index, so a stream does not depend on the order in which definitions
  // were created. The order is closed again on every way out.
  FDataStorage->OpenStreamOrder(&CompareByFieldIndex);
  EndOnExit close{[this] { FDataStorage->CloseStreamOrder(); }};
  // The layout is: header, number of streamed definitions, their type class names, number of
  // records, then the records. LoadFromStream reads precisely this sequence, so a change here
  // needs the same change there.
  writer.WriteAnsiString(cxDataControllerStreamHeader);
  writer.WriteInt32(stored);
  for (int32_t i = 0; i < defs->Count(); ++i)
    if (defs->Defs(i)->Streamed()) writer.WriteAnsiString(defs->Defs(i)->TypeClass()->ClassName());
  const int32_t n = GetRecordCount();
  writer.WriteInt32(n);
  for (int32_t r = 0; r < n; ++r) FDataStorage->SaveRecord(r, AStream);
}

void TcxCustomDataController::LoadFromStream(TMemoryStream* AStream) {
  if (IsProviderMode()) RaiseControllerError(cxSDataProviderModeError);
  TcxReader reader(AStream);
  auto bad = [] { RaiseControllerError(cxSDataInvalidStreamFormat); };
  auto left = [AStream] { return AStream->Size() - AStream->Position(); };
  // Lengths and counts are checked against the bytes left before anything is allocated for them.
  auto readString = [&]() -> String {
    if (left() < 4) bad();
    // The length is read ahead and the position put back, because ReadAnsiString reads it again.
    // With 12 bytes left and a stated length of 10, only 8 can follow the four length bytes, so
    // the stream is refused before a string is allocated.
    const int64_t at = AStream->Position();
    const int32_t len = StreamReadInt32(AStream);
    AStream->SetPosition(at);
    if (len < 0 || len > left() - 4) bad();
    return reader.ReadAnsiString();
  };
  if (readString() != cxDataControllerStreamHeader) bad();
  if (left() < 4) bad();
  const int32_t count = reader.ReadInt32();
  TcxValueDefs* defs = FDataStorage->MainDefs();
  int32_t stored = 0;
  for (int32_t i = 0; i < defs->Count(); ++i) {
    TcxValueDef* d = defs->Defs(i);
    d->SetStreamed(!IsValueDefInternal(d));
    if (d->Streamed()) ++stored;
  }
  // A stream fits only a controller with the same number of streamed definitions and, as checked
  // next, the same type classes in the same order. These tests come before the records are
  // touched, so a mismatch leaves the existing data as it was.
  if (count != stored) bad();
  FDataStorage->OpenStreamOrder(&CompareByFieldIndex);
  EndOnExit close{[this] { FDataStorage->CloseStreamOrder(); }};
  for (int32_t i = 0; i < defs->Count(); ++i)
    if (defs->Defs(i)->Streamed() && readString() != defs->Defs(i)->TypeClass()->ClassName()) bad();
  // Clearing, resizing and filling happen under one lock, so views hear of the data only after the
  // last record is in. The lock is also released when a bad count raises.
  LockInfo();
  EndOnExit unlock{[this] { UnlockInfo(); }};
  FDataControllerInfo->ClearSelection();
  if (left() < 4) bad();
  const int32_t n = reader.ReadInt32();
  // Every record takes at least its one flag byte.
  if (n > left()) bad();
  // Resizing first gives the loop below its buffers to fill. A negative count is taken as 0 there,
  // which leaves no records to read.
  SetRecordCount(n);
  for (int32_t r = 0; r < GetRecordCount(); ++r) FDataStorage->LoadRecord(r, AStream);
  FDataControllerInfo->DataChanged();
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxCustomDataController)

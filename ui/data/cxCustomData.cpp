// Fields, the provider, the custom data source and the small structures of the row view.
#include "rtl/EndOnExit.h"
#include "rtl/ScopeExit.h"
#include "ui/data/cxCustomData.h"

#include <algorithm>

#include "ui/base/cxVariants.h"

void RaiseControllerError(const String& AMessage) { throw EcxInvalidDataControllerOperation(AMessage); }

// ---------------------------------------------------------------------------------------------------
// Unit routines

// The smaller side of each partition is sorted by a call and the larger by the loop, so that the calls
// nest less than log2 of the records deep whatever their order; the sides never meet, so the result is the
// one of sorting the left side first.
void SortRecordIndexes(std::vector<int32_t>& AList, int32_t L, int32_t R, TcxCompareRecordsMethod ACompare, void* AContext) {
  // The range is inclusive at both ends. An empty or one-element range fails the test at once, so
  // L = 0 with R = -1 for an empty list does nothing.
  while (L < R) {
    int32_t I = L;
    int32_t J = R;
    // The pivot is copied by value, since the swaps below may move the element it was read from.
    const int32_t P = AList[static_cast<size_t>((L + R) >> 1)];
    // Neither scan checks bounds: the pivot, or an element already swapped across, stops it. That
    // holds only while ACompare is a consistent order that gives 0 for a record against itself.
    do {
      while (ACompare(AContext, AList[static_cast<size_t>(I)], P) < 0) ++I;
      while (ACompare(AContext, AList[static_cast<size_t>(J)], P) > 0) --J;
      if (I <= J) {
        std::swap(AList[static_cast<size_t>(I)], AList[static_cast<size_t>(J)]);
        ++I;
        --J;
      }
    } while (I <= J);
    // With L = 0, R = 9, J = 2 and I = 4 the left side is shorter (2 against 5), so 0..2 is sorted
    // by the call and the loop goes on with 4..9.
    if (J - L < R - I) {
      if (L < J) SortRecordIndexes(AList, L, J, ACompare, AContext);
      L = I;
    } else {
      if (I < R) SortRecordIndexes(AList, I, R, ACompare, AContext);
      R = J;
    }
  }
}

// A def that is not linked to a field counts as index -1 and so sorts before those of listed
// fields; two such defs compare equal.
int32_t CompareByFieldIndex(TcxValueDef* A, TcxValueDef* B) {
  auto index = [](TcxValueDef* d) {
    TObject* link = d->Link();
    return link && link->Is<TcxCustomDataField>() ? static_cast<TcxCustomDataField*>(link)->Index() : -1;
  };
  return index(A) - index(B);
}

// A def with no link, or one linked to something other than a field, is reported as not internal.
bool IsValueDefInternal(TcxValueDef* ADef) {
  TObject* link = ADef->Link();
  return link && link->Is<TcxCustomDataField>() && static_cast<TcxCustomDataField*>(link)->SkipsInReader();
}

// Passes the removal of another component on to the controller's fields. The notifier's own
// removal is left out by the second test.
void TcxDataControllerNotifier::Notification(TComponent* AComponent, TOperation AOperation) {
  TComponent::Notification(AComponent, AOperation);
  if (AOperation == opRemove && AComponent != this) FController->NotifyFieldList(AComponent);
}

// ---------------------------------------------------------------------------------------------------
// TcxCustomDataField

TcxCustomDataField::~TcxCustomDataField() {
  // Remove comes first, while this field still has its def, so that a field mirroring it can take
  // the def over. DropValueDef then frees the def only if nobody took it.
  if (FFieldList) FFieldList->Remove(this);
  DropValueDef();
}

// Frees the def only when the field has one of its own; a mirroring field merely forgets the
// pointer. The pointer is cleared before Free, so code reached from there no longer finds the def
// through this field.
void TcxCustomDataField::DropValueDef() {
  if (FStorageDef && !FMirroredField) {
    TcxValueDef* def = FStorageDef;
    FStorageDef = nullptr;
    def->Free();
  }
  FStorageDef = nullptr;
}

// Moves the storage from ASource to this field: def, type class and text flag. The def's link is
// turned to the new owner, and the source's pointers are cleared so that its destructor does not
// free the def now used here.
void TcxCustomDataField::Reassign(TcxCustomDataField* ASource) {
  DropValueDef();
  FStorageDef = ASource->FStorageDef;
  if (FStorageDef) FStorageDef->SetLink(this);
  FTypeClass = ASource->FTypeClass;
  FKeepsText = ASource->FKeepsText;
  FMirroredField = nullptr;
  ASource->FStorageDef = nullptr;
  ASource->FTypeClass = nullptr;
}

// A field can be changed when it has a def, its own or the mirrored one, or when a data source is
// attached. The kind of edit value makes no difference.
bool TcxCustomDataField::CanModify(TcxDataEditValueSource AEditValueSource) {
  (void)AEditValueSource;
  return GetValueDef() != nullptr || GetDataController()->IsProviderMode();
}

int32_t TcxCustomDataField::Index() const { return FFieldList ? FFieldList->IndexOf(this) : -1; }

// An index outside the list is ignored by Move, and a field without a list has no position to
// change.
void TcxCustomDataField::SetIndex(int32_t AIndex) {
  if (FFieldList) FFieldList->Move(Index(), AIndex);
}

// Precondition: the field is in a list. Unlike Index and SetIndex, this does not test FFieldList.
TcxCustomDataController* TcxCustomDataField::GetDataController() const { return FFieldList->DataController(); }

// The list's count of internal fields is renewed at once because Add uses the split between
// ordinary and internal fields to place new ones. The field itself keeps its position.
void TcxCustomDataField::SetIsInternal(bool AValue) {
  if (FInternalFlag == AValue) return;
  FInternalFlag = AValue;
  if (FFieldList) FFieldList->RecountInternal();
}

// Makes this field share the storage of AField, or ends the sharing when AField is null. The link
// goes straight to the end of the chain: if B mirrors A, then C set to B stores A. A set to B ends
// at A itself and is refused, which keeps the chain free of loops.
void TcxCustomDataField::SetReferenceField(TcxCustomDataField* AField) {
  TcxCustomDataField* last = AField;
  while (last && last->FMirroredField) last = last->FMirroredField;
  if (last == this || last == FMirroredField) return;
  // A field that had storage of its own gives it up here. When the sharing later ends with null,
  // it has neither type class nor def until SetValueTypeClass gives it one.
  if (!FMirroredField) {
    DropValueDef();
    FTypeClass = nullptr;
  }
  FMirroredField = last;
}

// Reads the def at the end of the mirror chain, so all fields sharing a storage work on the same
// values. The result is null while that last field has no def, and callers must allow for it.
TcxValueDef* TcxCustomDataField::GetValueDef() const {
  const TcxCustomDataField* f = this;
  while (f->FMirroredField) f = f->FMirroredField;
  return f->FStorageDef;
}

TcxValueTypeClass TcxCustomDataField::GetValueTypeClass() const {
  const TcxCustomDataField* f = this;
  while (f->FMirroredField) f = f->FMirroredField;
  return f->FTypeClass;
}

bool TcxCustomDataField::GetTextStored() const {
  const TcxCustomDataField* f = this;
  while (f->FMirroredField) f = f->FMirroredField;
  return f->FKeepsText;
}

// Changing the class drops the stored values: Begin frees the old def, End adds an empty one of
// the new class. A null class leaves the field without a def. A mirroring field ignores the call,
// since its class is that of the field it mirrors.
void TcxCustomDataField::SetValueTypeClass(TcxValueTypeClass AClass) {
  if (FMirroredField || FTypeClass == AClass) return;
  BeginRecreateData();
  FTypeClass = AClass;
  EndRecreateData();
}

void TcxCustomDataField::SetTextStored(bool AValue) {
  if (FMirroredField || FKeepsText == AValue) return;
  BeginRecreateData();
  FKeepsText = AValue;
  EndRecreateData();
}

// Changes the flag without rebuilding the def, so the values survive. The new flag is tried first;
// if KeepsTextInRecords then no longer agrees with the existing def, the old value returns, which
// is !AValue because the equal case has already left.
void TcxCustomDataField::SetTextStoredKeepingValues(bool AValue) {
  if (FMirroredField || FKeepsText == AValue || !FStorageDef) return;
  FKeepsText = AValue;
  if (FStorageDef->KeepsText() != KeepsTextInRecords()) FKeepsText = !AValue;
}

// Begin and End nest, and only the outermost pair acts, so several properties can change with a
// single rebuild. Each Begin needs its End, or the field stays without a def.
void TcxCustomDataField::BeginRecreateData() {
  if (FRecreateLock == 0 && !FMirroredField) DropValueDef();
  ++FRecreateLock;
}

void TcxCustomDataField::EndRecreateData() {
  if (--FRecreateLock != 0) return;
  if (FMirroredField || !FTypeClass) return;
  // The field may have received a def since the outermost Begin, for instance through Reassign; it
  // is freed before the new one takes its place.
  DropValueDef();
  FStorageDef = GetDataController()->DataStorage()->MainDefs()->Add(FTypeClass, FInternalFlag, KeepsTextInRecords(), this);
}

// Reports the layout change only while the provider is not locked; during a lock the call has no
// effect and nothing is noted for later.
void TcxCustomDataField::Changed() {
  TcxCustomDataProvider* provider = GetDataController()->Provider();
  if (provider->LockNesting() <= 0) provider->LayoutChanged(1);
}

bool TcxCustomDataField::IsValueDefInternal() const { return FInternalFlag; }

// ---------------------------------------------------------------------------------------------------
// TcxCustomDataFieldList

TcxCustomDataFieldList::~TcxCustomDataFieldList() { Clear(); }

// Goes over a copy of the list, so the loop's iterators stay valid if a field's reaction changes
// FItems.
void TcxCustomDataFieldList::RemoveNotification(TComponent* AComponent) {
  for (TcxCustomDataField* f : std::vector<TcxCustomDataField*>(FItems)) f->RemoveNotification(AComponent);
}

TcxCustomDataField* TcxCustomDataFieldList::FindByItem(TObject* AItem) const {
  for (TcxCustomDataField* f : FItems)
    if (f->Item() == AItem) return f;
  return nullptr;
}

// Keeps ordinary fields before internal ones. With three ordinary and two internal fields, a new
// ordinary field goes in at index 3 and the internal ones move to 4 and 5; a new internal field
// goes to the end.
void TcxCustomDataFieldList::Add(TcxCustomDataField* AField) {
  if (AField->IsInternal())
    FItems.push_back(AField);
  else
    FItems.insert(FItems.begin() + NonInternalCount(), AField);
  RecountInternal();
}

// Nothing is erased here directly: each Free runs the field's destructor, which calls Remove, and
// that shortens FItems. A field whose FFieldList were not set would stay listed and the loop would
// not end. Going from the back spares moving the rest.
void TcxCustomDataFieldList::Clear() {
  while (!FItems.empty()) FItems.back()->Free();
}

// Called from the field's destructor as well as directly. The controller drops its references
// while the field is still listed and still has its def; a field that is not in the list changes
// nothing.
void TcxCustomDataFieldList::Remove(TcxCustomDataField* AField) {
  auto it = std::find(FItems.begin(), FItems.end(), AField);
  if (it == FItems.end()) return;
  FFieldDestroyed = true;
  FDataController->RemoveFieldReferences(AField);
  // The first field that shared this one's storage takes it over; the others follow that field.
  TcxCustomDataField* heir = nullptr;
  // If A goes and both B and C mirror it, B receives A's def and values through Reassign, and C is
  // turned to mirror B. Without this the def would be freed with A and both would lose their
  // values.
  for (TcxCustomDataField* f : FItems) {
    if (f == AField || f->ReferenceField() != AField) continue;
    if (!heir) {
      heir = f;
      f->Reassign(AField);
    } else
      f->FMirroredField = heir;
  }
  // The position is looked up again, since the calls above may have changed the list and left the
  // first iterator stale.
  it = std::find(FItems.begin(), FItems.end(), AField);
  FItems.erase(it);
  // With the list cleared, the field's destructor does not call Remove a second time.
  AField->FFieldList = nullptr;
  RecountInternal();
}

// Counts from scratch instead of adjusting, so it must run after each change of the list's members
// or of a field's internal flag.
void TcxCustomDataFieldList::RecountInternal() {
  FInternalFieldCount = 0;
  for (TcxCustomDataField* f : FItems)
    if (f->IsInternal()) ++FInternalFieldCount;
}

int32_t TcxCustomDataFieldList::IndexOf(const TcxCustomDataField* AField) const {
  auto it = std::find(FItems.begin(), FItems.end(), AField);
  return it == FItems.end() ? -1 : static_cast<int32_t>(it - FItems.begin());
}

// ATo is the index the field has afterwards, because it is inserted after the erase: in a, b, c, d
// a move from 0 to 2 gives b, c, a, d. Indexes out of range are ignored.
void TcxCustomDataFieldList::Move(int32_t AFrom, int32_t ATo) {
  if (AFrom < 0 || AFrom >= Count() || ATo < 0 || ATo >= Count() || AFrom == ATo) return;
  TcxCustomDataField* f = FItems[static_cast<size_t>(AFrom)];
  FItems.erase(FItems.begin() + AFrom);
  FItems.insert(FItems.begin() + ATo, f);
}

// ---------------------------------------------------------------------------------------------------
// TcxCustomDataSource

TcxCustomDataSource::~TcxCustomDataSource() {
  // The loop uses a copy because detaching a provider calls RemoveProvider, which erases from
  // FProviders.
  for (TcxCustomDataProvider* p : std::vector<TcxCustomDataProvider*>(FProviders)) p->SetCustomDataSource(nullptr);
}

String TcxCustomDataSource::GetDisplayText(TcxDataRecordHandle ARecordHandle, TcxDataItemHandle AItemHandle) {
  return VarToStr(GetValue(ARecordHandle, AItemHandle));
}

// The provider that last used the source comes before the one attached first, so a source shared
// by several providers answers for the one now calling it.
TcxCustomDataProvider* TcxCustomDataSource::GetProvider() const { return FCurrentProvider ? FCurrentProvider : FProvider; }

TcxCustomDataController* TcxCustomDataSource::GetDataController() const {
  TcxCustomDataProvider* p = GetProvider();
  return p ? p->DataController() : nullptr;
}

// The handle is kept as a 64-bit value in the record's handle field. A null value, or a controller
// without such a field, gives 0. There must be a provider, as the controller is not tested for
// null.
TcxDataRecordHandle TcxCustomDataSource::GetRecordHandle(int32_t ARecordIndex) const {
  TcxCustomDataController* dc = GetDataController();
  TcxCustomDataField* f = dc->RecordHandleField();
  if (!f) return 0;
  const Variant v = dc->DataStorage()->RecordValue(ARecordIndex, f->GetValueDef());
  return VarIsNull(v) ? 0 : static_cast<TcxDataRecordHandle>(v.AsInt64());
}

// Searches from the first record and reads a stored value at each step, so the cost grows with the
// record count. Without a handle field each record reads as 0, and looking for 0 then finds record
// 0.
int32_t TcxCustomDataSource::GetRecordIndexByHandle(TcxDataRecordHandle AHandle) const {
  TcxCustomDataController* dc = GetDataController();
  for (int32_t i = 0; i < dc->DataStorage()->RecordCount(); ++i)
    if (GetRecordHandle(i) == AHandle) return i;
  return -1;
}

// Makes the local record that stands for a source record and stores its handle in it. Without a
// handle field the record is still added and its index returned, but nothing ties it to the
// handle.
int32_t TcxCustomDataSource::AddRecordHandle(TcxDataRecordHandle AHandle) {
  TcxCustomDataController* dc = GetDataController();
  const int32_t index = dc->DataStorage()->AddRecord();
  if (dc->RecordHandleField())
    dc->DataStorage()->PutRecordValue(index, dc->RecordHandleField()->GetValueDef(), static_cast<int64_t>(AHandle));
  return index;
}

void TcxCustomDataSource::AddProvider(TcxCustomDataProvider* AProvider) {
  if (!FProvider) FProvider = AProvider;
  FProviders.push_back(AProvider);
}

// A provider that leaves must not stay reachable as the current or the default one. When the
// default goes, the longest attached of the rest takes its place, or null if none is left.
void TcxCustomDataSource::RemoveProvider(TcxCustomDataProvider* AProvider) {
  auto it = std::find(FProviders.begin(), FProviders.end(), AProvider);
  if (it != FProviders.end()) FProviders.erase(it);
  if (FCurrentProvider == AProvider) FCurrentProvider = nullptr;
  if (FProvider == AProvider) FProvider = FProviders.empty() ? nullptr : FProviders.front();
}

// ---------------------------------------------------------------------------------------------------
// TcxCustomDataProvider

TcxCustomDataProvider::TcxCustomDataProvider(TcxCustomDataController* AController) : FDataController(AController) {}

TcxCustomDataProvider::~TcxCustomDataProvider() {
  ClearSavedRecord();
  // Leaves the source directly and not through SetCustomDataSource, so the controller is not asked
  // to update its structure while its provider is being destroyed.
  if (FSourceObject) FSourceObject->RemoveProvider(this);
}

// Marks this provider as the source's current one before handing the source out. Calls to the
// source must go through here, or a shared source could answer for another provider's controller.
TcxCustomDataSource* TcxCustomDataProvider::Source() {
  if (FSourceObject) FSourceObject->SetCurrentProvider(this);
  return FSourceObject;
}

void TcxCustomDataProvider::CustomSort() {
  if (TcxCustomDataSource* s = Source()) s->SortRecords();
}

bool TcxCustomDataProvider::IsCustomSorting() {
  TcxCustomDataSource* s = Source();
  return s && s->IsCustomSorting();
}

bool TcxCustomDataProvider::IsRecordIdSupported() {
  TcxCustomDataSource* s = Source();
  return s && s->IsRecordIdSupported();
}

bool TcxCustomDataProvider::CanDelete() { return FDataController->GetRecordCount() > 0; }

// Starts an edit if none is running and marks it as changing, provided that DoEdit really led to
// an edit. The range check comes first, so a bad index is caught before any state changes.
bool TcxCustomDataProvider::CanInitEditing(int32_t ARecordIndex) {
  FDataController->CheckRecordRange(ARecordIndex);
  if (!IsEditing()) DoEdit();
  if (IsEditing()) SetChanging();
  return true;
}

// Keeps the record's values in an internal record for Cancel to copy back. Index 0 means that
// there is no copy yet, as internal records have negative indexes; an existing copy is overwritten
// and not made twice.
void TcxCustomDataProvider::SaveRecord() {
  TcxDataStorage* storage = FDataController->DataStorage();
  if (FSavedCopyRecord == 0) FSavedCopyRecord = storage->NewInternalRecord();
  FDataController->CopyRecordData(FEditRecord, FSavedCopyRecord);
}

void TcxCustomDataProvider::ClearSavedRecord() {
  if (FSavedCopyRecord != 0) {
    // The controller frees its storage before its provider; the copy went with the storage then.
    TcxDataStorage* storage = FDataController->DataStorage();
    // Internal records count downwards from -1, so copy -3 can exist only while the storage has at
    // least three of them.
    if (storage && -FSavedCopyRecord <= storage->InternalRecordCount()) storage->FreeInternalRecord(FSavedCopyRecord);
  }
  FSavedCopyRecord = 0;
}

void TcxCustomDataProvider::BeginEdit() {
  TcxCustomDataController* dc = FDataController;
  // Editing in the new item row is an insert, so it is handed over to Insert unless one is already
  // under way.
  if (dc->UseNewItemRowForEditing() && dc->IsNewItemRowFocused() && !IsInserting()) {
    Insert();
    return;
  }
  FEditRecord = dc->GetFocusedDataRecordIndex();
  if (FEditRecord >= 0) {
    FEditPrevRecord = cxNullEditingRecordIndex;
    FEditNextRecord = cxNullEditingRecordIndex;
    // One neighbour is noted by displayed row order, not record order. Of five rows, row 1 gives
    // row 2's record as the next one, and row 4, the last, gives row 3's as the previous one. A
    // single row names its own record as previous.
    const int32_t row = dc->GetFocusedRowIndex();
    if (row != -1) {
      if (row < dc->GetRowCount() - 1)
        FEditNextRecord = dc->GetRowInfo(row + 1).RecordIndex;
      else
        FEditPrevRecord = dc->GetRowInfo(row > 0 ? row - 1 : row).RecordIndex;
    }
  }
  if (FEditRecord == cxNullEditingRecordIndex) return;
  // An insert needs no copy, since Cancel undoes it by deleting the record or leaving its internal
  // record to ResetEditing.
  if (!FInserting && !(HasSourceState() && !dc->GetFlag73())) SaveRecord();
  dc->Change(dccUpdateRecord);
}

void TcxCustomDataProvider::DoInsert(bool AAppend) {
  TcxCustomDataController* dc = FDataController;
  // An insert is already open and untouched, so a second request keeps using it.
  if (!HasSourceState() && IsInserting() && !FChanging && !FModified) return;
  // Pending changes are posted before the new record is made, since the steps below overwrite
  // FEditRecord and the old edit could no longer be finished.
  if (IsEditing() && (FChanging || FModified) && !HasSourceState()) {
    if (FChanging) EndEditing();
    Post();
  }
  dc->DoBeforeInsert();
  TcxDataSummaryValues groupValues;
  // The lock lasts for the inner block alone and ends there even on an exception. The focus change
  // below must come after it, when the rows include the new record.
  dc->LockInfo();
  {
    EndOnExit unlock{[dc] { dc->UnlockInfo(); }};
    int32_t anchor;
    if (dc->UseNewItemRowForEditing()) {
      // The anchor is the record whose group values the new one takes on. With the new item row it
      // is the focused record, or that of the first row when none is focused.
      anchor = dc->GetFocusedRecordIndex();
      if (anchor < 0 && dc->GetRowCount() > 0) anchor = dc->GetRowInfo(0).RecordIndex;
      FEditRecord = dc->GetNewItemRecordIndex();
      dc->SetNewItemRowFocused(true);
    } else {
      if (!AAppend) dc->ClearSelection();
      if (IsGridMode()) {
        anchor = dc->GetFocusedRecordIndexVirtual();
        FEditRecord = anchor;
      } else if (AAppend) {
        // The anchor is read before the record is appended, so it is the record of the last
        // displayed row, and the new record joins that row's group.
        const int32_t rows = dc->GetRowCount();
        anchor = rows > 0 ? dc->GetRowInfo(rows - 1).RecordIndex : -1;
        FEditRecord = dc->AppendNewRecord();
        FEditPrevRecord = anchor >= 0 ? anchor : FEditRecord;
      } else {
        const int32_t row = dc->GetFocusedRowIndex();
        anchor = row >= 0 ? dc->GetRowInfo(row).RecordIndex : 0;
        if (anchor < 0) anchor = 0;
        const int32_t at = std::min(anchor, dc->GetRecordCount());
        FEditRecord = dc->InsertRecordAt(at);
        // The record that stood at the anchor has moved up by one: when the new record goes in at
        // 3, the former record 3 is now 4, and that is both the next record and the anchor for the
        // group values.
        FEditNextRecord = anchor >= FEditRecord ? anchor + 1 : anchor;
        anchor = FEditNextRecord;
        if (anchor >= dc->GetRecordCount()) {
          // Inserted into an empty table: the record stands alone.
          FEditNextRecord = cxNullEditingRecordIndex;
          FEditPrevRecord = FEditRecord;
        }
      }
    }
    // Read after the insertion, so the anchor must already be the shifted index.
    groupValues = dc->GroupingValuesOf(anchor);
    InitInsertingRecord(FEditRecord, groupValues);
    ResetChanging();
    FInserting = true;
  }
  if (!dc->UseNewItemRowForEditing()) dc->ChangeFocusedRecordIndex(FEditRecord);
  dc->DoAfterInsert();
}

// Copies the anchor's group values into the new record, so that it appears in the same group. It
// stops at the shorter of the two lists, and an empty value list assigns nothing. DoNewRecord runs
// last, so values set there replace the group values.
void TcxCustomDataProvider::InitInsertingRecord(int32_t ARecordIndex, const TcxDataSummaryValues& AGroupValues) {
  TcxCustomDataController* dc = FDataController;
  TcxCustomDataControllerInfo* info = dc->DataControllerInfo();
  if (info->IsGrouped() && dc->GetOptions().Contains(dcoAssignGroupingValues)) {
    for (int32_t level = 0; level < info->GroupingFieldList()->Count() && level < static_cast<int32_t>(AGroupValues.size());
         ++level)
      AssignNewRecordValue(ARecordIndex, info->GroupingFieldList()->Items(level).Field,
                           AGroupValues[static_cast<size_t>(level)]);
  }
  dc->DoNewRecord(ARecordIndex);
}

void TcxCustomDataProvider::AssignNewRecordValue(int32_t ARecordIndex, TcxCustomDataField* AField, const Variant& AValue) {
  FDataController->SetValue(ARecordIndex, AField->Index(), AValue);
}

// Writes the open edit and ends it. An insert in which nothing was modified is cancelled instead,
// so no empty record remains; DataChanged then gets -1 as the record and DoAfterPost does not run.
void TcxCustomDataProvider::Post() {
  TcxCustomDataController* dc = FDataController;
  // Brings the editor's pending value into the record first; it can set FModified, which decides
  // just below whether an insert is kept.
  UpdateData();
  int32_t posted;
  bool notified = false;
  if (!IsInserting() || FModified) {
    dc->DoBeforePost();
    posted = FEditRecord;
    // The new item row edits an internal record. On posting, a real record is appended and
    // receives its values.
    if (IsInserting() && dc->UseNewItemRowForEditing() && posted == dc->GetNewItemRecordIndex()) {
      // With a source attached, appending may report a data change back to this provider. The flag
      // makes DataChanged clear just the changing state; a full ResetEditing would free the
      // internal record before its values are copied.
      FDataChangeLock = IsProviderMode();
      ScopeExit restore([&] { FDataChangeLock = false; });
      const int32_t real = dc->AppendNewRecord();
      FJustInsertedRecord = real;
      dc->CopyRecordData(posted, real);
      posted = real;
    }
    // FEditRecord still names the internal record here, not the real one, so ResetEditing can
    // recognise and free it.
    ResetEditing();
    notified = true;
  } else {
    Cancel();
    posted = -1;
  }
  dc->DataChanged(dcRecord, -1, posted);
  if (notified) dc->DoAfterPost();
}

// An edit is undone by copying the saved values back, an insert by deleting its record. Both
// happen under the info lock and before ResetEditing, which drops the saved copy and the edit
// indexes.
void TcxCustomDataProvider::Cancel() {
  TcxCustomDataController* dc = FDataController;
  dc->DoBeforeCancel();
  dc->LockInfo();
  {
    EndOnExit unlock{[dc] { dc->UnlockInfo(); }};
    if (IsEditing() && (FEditRecord < dc->GetRecordCount() || FEditRecord == dc->GetNewItemRecordIndex())) {
      if (FInserting) {
        const int32_t record = FEditRecord;
        // A negative index is the new item row's internal record; it has no place among the real
        // records and is freed by ResetEditing.
        if (record >= 0) {
          // Cleared before the deletion, so that code running during it no longer sees the record
          // as being edited.
          FEditRecord = cxNullEditingRecordIndex;
          dc->DeleteRecordAt(record);
          // Keeps the focus within the rows: with row 4 of five focused and removed, four rows
          // remain, and as 4 >= 4 the focus goes to row 3. During a selection delete it is left
          // alone.
          if (dc->GetFocusedRowIndex() >= dc->GetRowCount() && !dc->SelectionDeleting())
            dc->ChangeFocusedRowIndex(dc->GetRowCount() - 1);
        }
      } else if (FSavedCopyRecord != 0)
        dc->CopyRecordData(FSavedCopyRecord, FEditRecord);
    }
    ResetEditing();
  }
  dc->DoAfterCancel();
}

// Returns to the state without an edit and can be called when none is open. The internal record
// must be freed before FEditRecord is cleared, since that index is the way to find it.
void TcxCustomDataProvider::ResetEditing() {
  TcxCustomDataController* dc = FDataController;
  if (FEditRecord < 0 && FEditRecord != cxNullEditingRecordIndex && FEditRecord == dc->GetNewItemRecordIndex()) {
    dc->DataStorage()->FreeInternalRecord(FEditRecord);
  }
  FEditRecord = FEditPrevRecord = FEditNextRecord = cxNullEditingRecordIndex;
  FInserting = false;
  ResetChanging();
  ResetModified();
  ClearSavedRecord();
}

// Writing the editor's value can lead back here; the flag stops that inner call, and ScopeExit
// lowers it even when DoUpdateData throws. Without a pending change the controller is not called.
void TcxCustomDataProvider::UpdateData() {
  if (FWritingEditorValues) return;
  FWritingEditorValues = true;
  ScopeExit restore([&] { FWritingEditorValues = false; });
  if (FChanging) FDataController->DoUpdateData();
}

Variant TcxCustomDataProvider::GetEditValue(int32_t ARecordIndex, TcxCustomDataField* AField) {
  if (ARecordIndex == cxNullEditingRecordIndex) RaiseControllerError(cxSDataRecordIndexError);
  return FDataController->GetFieldValue(ARecordIndex, AField);
}

bool TcxCustomDataProvider::SetEditValue(int32_t ARecordIndex, TcxCustomDataField* AField, const Variant& AValue,
                                         TcxDataEditValueSource AEditValueSource) {
  // Emptied editor text is stored as Null and not as an empty string. This applies to evsText
  // alone; an empty value from another source is stored as it comes.
  if (AEditValueSource == evsText && VarToStr(AValue).empty())
    FDataController->SetValue(ARecordIndex, AField->Index(), Null());
  else
    FDataController->SetValue(ARecordIndex, AField->Index(), AValue);
  SetModified();
  return true;
}

// Notes which record should have the focus after a deletion. It runs before the records go, while
// rows and selection can still be read.
void TcxCustomDataProvider::BeginDeleting() {
  TcxCustomDataController* dc = FDataController;
  if (IsGridMode()) return;
  const int32_t row = dc->GetFocusedRowIndex();
  if (row == -1) return;
  // The focused row will go when selection is single, when the row is selected itself, or when
  // nothing is selected. Otherwise it stays and remains the target.
  const bool focusedGoes = dc->IsSingleSelection() || dc->IsRowSelected(row) || dc->GetSelectedCount() == 0;
  int32_t target = row;
  if (focusedGoes) target = dc->GetNearestRowIndex(row);
  // Three outcomes: another row was found and its record is noted; the target is the focused row
  // and its own record is noted; or no row is left, which gives -1.
  dc->SetNearestRecordIndex(target >= 0 && target != row ? dc->GetRowInfo(target).RecordIndex
                                                         : (target == row ? dc->GetFocusedRecordIndex() : -1));
}

void TcxCustomDataProvider::FocusNearestRecord() { FDataController->SetNearestRecordIndex(-1); }

// The returned index is the one the record had before it was deleted, so it may already name the
// record that followed. Without a focused record the result is -1 and no event runs.
int32_t TcxCustomDataProvider::DeleteFocused() {
  TcxCustomDataController* dc = FDataController;
  const int32_t record = dc->GetFocusedRecordIndex();
  if (record < 0) return -1;
  dc->DoBeforeDelete(record);
  dc->DeleteRecordAt(record);
  dc->DoAfterDelete();
  return record;
}

void TcxCustomDataProvider::DeleteRecords(const std::vector<int32_t>& AList) {
  TcxCustomDataController* dc = FDataController;
  dc->BeginProviderUpdate();
  dc->BeginUpdate();
  // The two update locks end in the reverse order of their start, also when a handler throws
  // during the deletions.
  EndOnExit update([&] {
    dc->EndUpdate();
    dc->EndProviderUpdate();
  });
  // Deletes from the back, which for an ascending list keeps the remaining indexes valid: with 2
  // and 5, record 5 goes first and 2 still names the same record. The other way round, 5 would
  // have become 4.
  for (auto it = AList.rbegin(); it != AList.rend(); ++it) {
    dc->DoBeforeDelete(*it);
    dc->DeleteRecordAt(*it);
    dc->DoAfterDelete();
  }
}

// Collects the records first and deletes afterwards, because a deletion would change the rows and
// the selection being read. A selected group row, known by a level below the number of grouping
// items, stands for all the records inside it.
void TcxCustomDataProvider::DeleteSelection() {
  TcxCustomDataController* dc = FDataController;
  std::vector<int32_t> records;
  for (int32_t i = 0; i < dc->GetSelectedCount(); ++i) {
    const int32_t row = dc->GetSelectedRowIndex(i);
    const TcxRowInfo info = dc->GetRowInfo(row);
    if (info.Level < dc->Groups()->GetGroupingItemCount())
      dc->Groups()->GetGroupRecords(records, row);
    else
      records.push_back(info.RecordIndex);
  }
  dc->DeleteRecords(records);
}

// The source makes its record first, then a local one is added to carry the handle. Without a
// source the result is -1.
int32_t TcxCustomDataProvider::AppendSourceRecord() {
  TcxCustomDataSource* s = Source();
  if (!s) return -1;
  const TcxDataRecordHandle h = s->AppendRecord();
  return s->AddRecordHandle(h);
}

void TcxCustomDataProvider::DeleteSourceRecord(int32_t ARecordIndex) {
  if (TcxCustomDataSource* s = Source()) s->DeleteRecord(s->GetRecordHandle(ARecordIndex));
}

bool TcxCustomDataProvider::HasDetailRecords(int32_t ARecordIndex, int32_t ARelationIndex) {
  TcxCustomDataSource* s = Source();
  return s && s->HasDetails(ARecordIndex, ARelationIndex);
}

String TcxCustomDataProvider::GetSourceDisplayText(int32_t ARecordIndex, TcxCustomDataField* AField) {
  TcxCustomDataSource* s = Source();
  if (!s) return String();
  return s->GetDisplayText(s->GetRecordHandle(ARecordIndex), s->GetItemHandle(AField->Index()));
}

Variant TcxCustomDataProvider::GetSourceRecordId(int32_t ARecordIndex) {
  TcxCustomDataSource* s = Source();
  return s ? s->GetRecordId(s->GetRecordHandle(ARecordIndex)) : Null();
}

// The source knows neither record indexes nor fields, so both are turned into its handles here.
// Without a source the value is Null.
Variant TcxCustomDataProvider::GetSourceValue(int32_t ARecordIndex, TcxCustomDataField* AField) {
  TcxCustomDataSource* s = Source();
  if (!s) return Null();
  return s->GetValue(s->GetRecordHandle(ARecordIndex), s->GetItemHandle(AField->Index()));
}

// Asks the source to insert before the given record only if it can insert and that record exists;
// an index at or past the end, as in an empty table, becomes an append.
int32_t TcxCustomDataProvider::InsertSourceRecord(int32_t ARecordIndex) {
  TcxCustomDataSource* s = Source();
  if (!s) return -1;
  TcxDataRecordHandle h;
  if (s->IsInsertSupported() && ARecordIndex < FDataController->GetRecordCount())
    h = s->InsertRecord(s->GetRecordHandle(ARecordIndex));
  else
    h = s->AppendRecord();
  return s->AddRecordHandle(h);
}

// Compares values that may come from two places: negative, internal records are read from the
// storage, the others from the source. A field without a def makes all records equal, so it has no
// effect on a sort.
int32_t TcxCustomDataProvider::CompareRecords(int32_t ARecordIndex1, int32_t ARecordIndex2, TcxCustomDataField* AField) {
  TcxDataStorage* storage = FDataController->DataStorage();
  TcxValueDef* def = AField->GetValueDef();
  if (!def) return 0;
  if (ARecordIndex1 < 0 && ARecordIndex2 < 0) return storage->CompareRecords(ARecordIndex1, ARecordIndex2, def);
  TcxCustomDataSource* s = Source();
  // Answers whether the value is null and sets ref to the value otherwise. Both lookups report the
  // opposite, whether there is a value, hence the negation.
  auto side = [&](int32_t record, const void*& ref) -> bool {
    if (record < 0 || !s) return !storage->CompareRef(record, def, ref);
    return !s->GetInfoForCompare(s->GetRecordHandle(record), s->GetItemHandle(AField->Index()), ref);
  };
  const void *r1 = nullptr, *r2 = nullptr;
  const bool n1 = side(ARecordIndex1, r1), n2 = side(ARecordIndex2, r2);
  return def->CompareNullable(n1, n2, r1, r2);
}

int32_t TcxCustomDataProvider::CompareSourceRecords(int32_t ARecordIndex1, int32_t ARecordIndex2, TcxCustomDataField* AField) {
  TcxCustomDataSource* s = Source();
  if (!s) return 0;
  return s->CompareRecords(s->GetRecordHandle(ARecordIndex1), s->GetRecordHandle(ARecordIndex2),
                           s->GetItemHandle(AField->Index()));
}

void TcxCustomDataProvider::SetSourceRecordCount(int32_t ACount) {
  if (TcxCustomDataSource* s = Source()) s->SetRecordCount(ACount);
}

void TcxCustomDataProvider::SetSourceValue(int32_t ARecordIndex, TcxCustomDataField* AField, const Variant& AValue) {
  if (TcxCustomDataSource* s = Source())
    s->SetValue(s->GetRecordHandle(ARecordIndex), s->GetItemHandle(AField->Index()), AValue);
}

void TcxCustomDataProvider::ActiveChanged(bool AActive) {
  FDataController->SetActive(AActive);
  ResetEditing();
}

// A lock keeps the change from the controller, but the edit state is reset all the same. While
// Post moves a new item row record, FDataChangeLock limits the reset to the changing state so that
// the edit record survives.
void TcxCustomDataProvider::DataChanged(TcxDataChange AKind, int32_t AItemIndex, int32_t ARecordIndex) {
  if (FLockNesting <= 0) FDataController->DataChanged(AKind, AItemIndex, ARecordIndex);
  if (FDataChangeLock)
    ResetChanging();
  else
    ResetEditing();
}

void TcxCustomDataProvider::DataScrolled(int32_t ADistance) {
  (void)ADistance;
  FDataController->UpdateFocusing();
  ResetChanging();
}

void TcxCustomDataProvider::LayoutChanged(int32_t AKind) { FDataController->LayoutChanged(AKind); }

// Leaves the old source before joining the new one, so the provider is listed with one source at a
// time. The structure is renewed afterwards, when FSourceObject already names the new source, and
// not at all during the controller's destruction.
void TcxCustomDataProvider::SetCustomDataSource(TcxCustomDataSource* ASource) {
  if (!CanKeepLoadedRecords() || FSourceObject == ASource) return;
  if (FSourceObject) FSourceObject->RemoveProvider(this);
  FSourceObject = ASource;
  if (FSourceObject) FSourceObject->AddProvider(this);
  if (!FDataController->IsDestroying()) FDataController->UpdateStructure();
}

void TcxCustomDataProvider::LoadSourceRecordHandles() {
  if (TcxCustomDataSource* s = Source()) s->LoadRecordHandles();
}

// Keeps the edit's record indexes right when records are added or removed. With AFromIndex 3 and
// ADelta 1, an edit of record 5 moves to 6 and a neighbour 2 stays. An unset index is left unset.
void TcxCustomDataProvider::ShiftEditRecords(int32_t AFromIndex, int32_t ADelta) {
  auto shift = [&](int32_t& r) {
    if (r != cxNullEditingRecordIndex && r >= AFromIndex) r += ADelta;
  };
  shift(FEditRecord);
  shift(FEditPrevRecord);
  shift(FEditNextRecord);
}

bool TcxCustomDataProvider::IsProviderMode() { return FSourceObject != nullptr; }

// ---------------------------------------------------------------------------------------------------
// Sorting and grouping lists

void TcxSortingFieldList::Changed() {
  if (OnChanged.Assigned()) OnChanged(this);
}

// A field already in the list keeps its rank and only changes direction; a new one goes to the end
// and sorts after the others. soNone removes the field, or does nothing if it is not listed.
void TcxSortingFieldList::ChangeSorting(TcxCustomDataField* AField, TcxDataSortOrder ASortOrder) {
  const int32_t i = Find(AField);
  if (i != -1) {
    if (ASortOrder != soNone)
      SetSortOrder(i, ASortOrder);
    else
      Delete(i);
  } else if (ASortOrder != soNone)
    Add(AField, ASortOrder);
}

void TcxSortingFieldList::Add(TcxCustomDataField* AField, TcxDataSortOrder ASortOrder) {
  FItems.push_back({AField, ASortOrder});
  Changed();
}

// The index is brought into range rather than refused: with three entries, -1 inserts at 0 and 9
// at 3. A field already listed is not looked for here.
void TcxSortingFieldList::Insert(int32_t AIndex, TcxCustomDataField* AField, TcxDataSortOrder ASortOrder) {
  FItems.insert(FItems.begin() + std::clamp(AIndex, 0, Count()), {AField, ASortOrder});
  Changed();
}

void TcxSortingFieldList::Delete(int32_t AIndex) {
  FItems.erase(FItems.begin() + AIndex);
  Changed();
}

void TcxSortingFieldList::Remove(TcxCustomDataField* AField) {
  const int32_t i = Find(AField);
  if (i != -1) Delete(i);
}

// Works through Delete, so OnChanged runs once for each removed entry, and not at all for an empty
// list.
void TcxSortingFieldList::Clear() {
  while (Count() > 0) Delete(0);
}

int32_t TcxSortingFieldList::Find(TcxCustomDataField* AField) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (FItems[static_cast<size_t>(i)].Field == AField) return i;
  return -1;
}

TcxDataSortOrder TcxSortingFieldList::SortOrderOf(TcxCustomDataField* AField) const {
  const int32_t i = Find(AField);
  return i == -1 ? soNone : FItems[static_cast<size_t>(i)].SortOrder;
}

// Setting the order an entry already has stays silent, which avoids needless change events. An
// index out of range throws from at.
void TcxSortingFieldList::SetSortOrder(int32_t AIndex, TcxDataSortOrder ASortOrder) {
  TcxDataSortInfo& e = FItems.at(static_cast<size_t>(AIndex));
  if (e.SortOrder == ASortOrder) return;
  e.SortOrder = ASortOrder;
  Changed();
}

// ATo is the final index, since the entry is inserted after being taken out, and must lie within
// the list; SetFieldIndex limits it before calling.
void TcxSortingFieldList::Move(int32_t AFrom, int32_t ATo) {
  if (AFrom == ATo) return;
  const TcxDataSortInfo e = FItems.at(static_cast<size_t>(AFrom));
  FItems.erase(FItems.begin() + AFrom);
  FItems.insert(FItems.begin() + ATo, e);
  Changed();
}

// One call to add, move or remove a field. A negative index removes it. With three entries and
// index 7, a new field goes in at 3, while a listed one moves to 2, the last place, because its
// own entry is among the three.
void TcxSortingFieldList::SetFieldIndex(TcxCustomDataField* AField, int32_t AIndex) {
  const int32_t i = Find(AField);
  if (AIndex < 0) {
    if (i != -1) Delete(i);
  } else if (i == -1)
    Insert(std::min(AIndex, Count()), AField, soAscending);
  else
    Move(i, std::min(AIndex, Count() - 1));
}

// Adds the other list's fields behind the present ones, which keep their rank and direction. No
// change event is raised, so the caller must act on the new list itself.
void TcxSortingFieldList::AppendMissing(const TcxSortingFieldList* AOther) {
  for (const TcxDataSortInfo& e : AOther->FItems)
    if (Find(e.Field) == -1) FItems.push_back(e);
}

void TcxSortingFieldList::CheckField(TcxCustomDataField* AField) {
  if (Find(AField) != -1) Changed();
}

// A grouped field needs some order to bring equal values together, so soNone becomes ascending
// here instead of taking the field out of the grouping.
void TcxGroupingFieldList::ChangeSorting(TcxCustomDataField* AField, TcxDataSortOrder ASortOrder) {
  TcxSortingFieldList::ChangeSorting(AField, ASortOrder == soNone ? soAscending : ASortOrder);
}

// Takes the directions from the sorting list; a field not sorted there becomes ascending. The
// levels keep their order, and an event is raised just for entries whose direction changes.
void TcxGroupingFieldList::SyncSortOrders(const TcxSortingFieldList* ASortingList) {
  for (int32_t i = 0; i < Count(); ++i) {
    const TcxDataSortOrder o = ASortingList->SortOrderOf(Items(i).Field);
    SetSortOrder(i, o == soNone ? soAscending : o);
  }
}

// ---------------------------------------------------------------------------------------------------
// TcxDataGroups

TcxDataGroupInfo* TcxDataGroups::AddGroup() {
  FItems.emplace_back();
  // The list of deepest groups is built on demand by DataGroupIndexByRecordListIndex and would
  // miss the new group, so it is emptied here.
  FDataGroups.clear();
  return &FItems.back();
}

void TcxDataGroups::Clear() {
  FFields.clear();
  FItems.clear();
  FDataGroups.clear();
}

int32_t TcxDataGroups::LevelOf(int32_t AIndex) const {
  return AIndex >= 0 && AIndex < Count() ? Items(AIndex).Level : -1;
}

// For a group of the deepest level FirstIndex and LastIndex are positions in the record list; for
// the others they are group indexes that span all descendants. If group 0 spans groups 1 and 2,
// which hold records 0..3 and 4..5, the counts are 2, 4 and 2. Index -1 counts the top groups.
int32_t TcxDataGroups::ChildCount(int32_t AIndex) const {
  if (AIndex == -1) {
    int32_t n = 0;
    for (const TcxDataGroupInfo& g : FItems)
      if (g.Level == 0) ++n;
    return n;
  }
  if (AIndex < 0 || AIndex >= Count()) return 0;
  const TcxDataGroupInfo& g = Items(AIndex);
  if (g.Level == LevelCount() - 1) return g.LastIndex - g.FirstIndex + 1;
  int32_t n = 0;
  for (int32_t i = g.FirstIndex; i <= g.LastIndex; ++i)
    if (Items(i).Level == g.Level + 1) ++n;
  return n;
}

// Finds the N-th child group, counted from 0, where AIndex -1 asks for top groups. A group of the
// deepest level holds records and no groups, so it gives -1.
int32_t TcxDataGroups::ChildGroupIndex(int32_t AIndex, int32_t N) const {
  if (N < 0) return -1;
  int32_t from = 0, to = Count() - 1, level = 0;
  if (AIndex != -1) {
    if (AIndex < 0 || AIndex >= Count()) return -1;
    const TcxDataGroupInfo& g = Items(AIndex);
    if (g.Level == LevelCount() - 1) return -1;
    from = g.FirstIndex;
    to = g.LastIndex;
    level = g.Level + 1;
  }
  // N goes down only at groups of the wanted level, because the level test comes first; deeper
  // descendants in the span are passed over.
  for (int32_t i = from; i <= to; ++i)
    if (Items(i).Level == level && N-- == 0) return i;
  return -1;
}

// Gives a position in the sorted record list, not a record index. In a group with records 4..5, N
// = 1 gives 5 and N = 2 gives -1; groups above the deepest level give -1 as well.
int32_t TcxDataGroups::ChildRecordListIndex(int32_t AIndex, int32_t N) const {
  if (AIndex < 0 || AIndex >= Count()) return -1;
  const TcxDataGroupInfo& g = Items(AIndex);
  if (g.Level != LevelCount() - 1 || N < 0 || g.FirstIndex + N > g.LastIndex) return -1;
  return g.FirstIndex + N;
}

// Returns the group shown in the row, or -1 for a record row; AGroupIndex is then the last group
// numbered before it, which is the group holding the record. The binary search needs row numbers
// that do not fall along the list, as RecalculateRowIndexes assigns them.
int32_t TcxDataGroups::FindByRowIndex(int32_t ARow, int32_t& AGroupIndex) const {
  // The first group numbered at the row is the one shown there; the others are hidden inside it.
  auto it = std::lower_bound(FItems.begin(), FItems.end(), ARow,
                             [](const TcxDataGroupInfo& g, int32_t row) { return g.RowIndex < row; });
  const int32_t i = static_cast<int32_t>(it - FItems.begin());
  if (it != FItems.end() && it->RowIndex == ARow) {
    AGroupIndex = i;
    return i;
  }
  AGroupIndex = i - 1;
  return -1;
}

// Visible means that all ancestors are expanded; whether the group itself is expanded does not
// matter.
bool TcxDataGroups::IsVisibleGroup(int32_t AIndex) const {
  for (int32_t p = ParentGroupIndex(AIndex); p != -1; p = ParentGroupIndex(p))
    if (!Items(p).Expanded) return false;
  return true;
}

// A parent stands before its children in the list, so the nearest earlier group of a lower level
// is the parent. Top groups have none and give -1.
int32_t TcxDataGroups::ParentGroupIndex(int32_t AIndex) const {
  const int32_t level = Items(AIndex).Level;
  if (level == 0) return -1;
  for (int32_t i = AIndex - 1; i >= 0; --i)
    if (Items(i).Level < level) return i;
  return -1;
}

// Level -1 asks for the group at the row or the one holding its record. For a deeper level than
// that group's, the search goes forward to the first such group; otherwise it goes back to the
// enclosing one.
int32_t TcxDataGroups::GroupIndexByRowIndex(int32_t ARow, int32_t ALevel) const {
  int32_t g;
  FindByRowIndex(ARow, g);
  if (g < 0 || ALevel == -1) return g;
  if (Items(g).Level < ALevel) {
    for (int32_t i = g; i < Count(); ++i)
      if (Items(i).Level == ALevel) return i;
  } else {
    for (int32_t i = g; i >= 0; --i)
      if (Items(i).Level == ALevel) return i;
  }
  return -1;
}

// Keeps the indexes of the deepest groups between calls for a binary search. If these groups start
// at 0, 4 and 9, position 6 makes upper_bound stop at the one starting at 9, and the step back
// gives the one starting at 4.
int32_t TcxDataGroups::DataGroupIndexByRecordListIndex(int32_t APosition) const {
  if (FDataGroups.empty())
    for (int32_t i = 0; i < Count(); ++i)
      if (Items(i).Level == LevelCount() - 1) FDataGroups.push_back(i);
  auto it = std::upper_bound(FDataGroups.begin(), FDataGroups.end(), APosition,
                             [this](int32_t pos, int32_t g) { return pos < Items(g).FirstIndex; });
  if (it == FDataGroups.begin()) return -1;
  const int32_t g = *(it - 1);
  // A position past the end of the last group belongs to none.
  return APosition <= Items(g).LastIndex ? g : -1;
}

int32_t TcxDataGroups::GroupIndexByRecordListIndex(int32_t APosition, int32_t ALevel) const {
  const int32_t g = DataGroupIndexByRecordListIndex(APosition);
  for (int32_t i = g; i >= 0; --i)
    if (Items(i).Level == ALevel) return i;
  return -1;
}

// Goes down through the first child at each level until the group holds records. This gives the
// record that a group row stands for.
int32_t TcxDataGroups::FirstRecordListIndex(int32_t AIndex) const {
  int32_t i = AIndex;
  while (Items(i).Level < LevelCount() - 1) i = Items(i).FirstIndex;
  return Items(i).FirstIndex;
}

// Tells a group row from a record row: a record row gets the number of levels as its level, one
// more than the deepest group. Callers such as DeleteSelection rely on that.
void TcxDataGroups::GetRowInfo(int32_t ARow, TcxRowInfo& AInfo, int32_t& ARecordListIndex) const {
  int32_t g;
  if (FindByRowIndex(ARow, g) != -1) {
    const TcxDataGroupInfo& gi = Items(g);
    AInfo.Level = gi.Level;
    AInfo.Expanded = gi.Expanded;
    ARecordListIndex = FirstRecordListIndex(g);
  } else {
    AInfo.Level = LevelCount();
    AInfo.Expanded = false;
    const TcxDataGroupInfo& gi = Items(g);
    // The group's records start in the row below it. With the group in row 5 and FirstIndex 10,
    // row 6 gives 6 + 10 - 5 - 1 = 10 and row 8 gives 12.
    ARecordListIndex = ARow + gi.FirstIndex - gi.RowIndex - 1;
  }
}

// The last group may be hidden, and then carries the row of the collapsed ancestor shown in its
// place; that one is looked up. If it is row 6, there are 7 rows, plus its records if it is an
// expanded group of the deepest level: with records 8..10 the total is 10.
int32_t TcxDataGroups::RowCount() const {
  if (FItems.empty()) return 0;
  const TcxDataGroupInfo& last = FItems.back();
  int32_t v;
  FindByRowIndex(last.RowIndex, v);
  const TcxDataGroupInfo& shown = Items(v);
  int32_t n = last.RowIndex + 1;
  if (shown.Expanded && shown.Level == LevelCount() - 1) n += shown.LastIndex - shown.FirstIndex + 1;
  return n;
}

// A row that shows a record is ignored. The recursive form changes the groups that follow until
// one of the same or a higher rank ends the subtree. Row numbers are stale after any change of
// Expanded, hence the recalculation.
void TcxDataGroups::ChangeExpanding(int32_t ARow, bool AExpanded, bool ARecursive) {
  int32_t g;
  if (FindByRowIndex(ARow, g) == -1) return;
  const int32_t level = Items(g).Level;
  Items(g).Expanded = AExpanded;
  if (ARecursive && level < LevelCount() - 1)
    for (int32_t i = g + 1; i < Count() && Items(i).Level > level; ++i) Items(i).Expanded = AExpanded;
  RecalculateRowIndexes();
}

void TcxDataGroups::SetAllExpanded(bool AExpanded) {
  for (TcxDataGroupInfo& g : FItems) g.Expanded = AExpanded;
  RecalculateRowIndexes();
}

// Opens the ancestors so that the group becomes visible, and the group itself on request. Rows are
// numbered again only if something changed, and the result tells the caller so.
bool TcxDataGroups::ExpandParents(int32_t AIndex, bool AExpandSelf) {
  bool changed = false;
  if (AExpandSelf && !Items(AIndex).Expanded) {
    Items(AIndex).Expanded = true;
    changed = true;
  }
  for (int32_t p = ParentGroupIndex(AIndex); p != -1; p = ParentGroupIndex(p))
    if (!Items(p).Expanded) {
      Items(p).Expanded = true;
      changed = true;
    }
  if (changed) RecalculateRowIndexes();
  return changed;
}

void TcxDataGroups::RecalculateRowIndexes() {
  // shownRow[level]: the row a group of that level is numbered with when hidden (the row of its
  // nearest visible ancestor); open[level]: whether children at level+1 are visible.
  const int32_t levels = LevelCount();
  std::vector<int32_t> shownRow(static_cast<size_t>(levels) + 1, 0);
  std::vector<bool> open(static_cast<size_t>(levels) + 1, true);
  int32_t row = 0;
  // Example with two levels: A open, its children A1 open with three records and A2 closed, then B
  // closed with child B1. A gets row 0, A1 row 1, its records take 2 to 4, A2 gets 5, B gets 6,
  // and the hidden B1 also gets 6.
  for (TcxDataGroupInfo& g : FItems) {
    const size_t l = static_cast<size_t>(g.Level);
    const bool visible = g.Level == 0 || open[l - 1];
    if (visible) {
      g.RowIndex = row++;
      if (g.Expanded && g.Level == levels - 1) row += g.LastIndex - g.FirstIndex + 1;
    } else
      g.RowIndex = shownRow[l - 1];
    shownRow[l] = g.RowIndex;
    // A hidden group counts as closed whatever its own Expanded says, so one collapsed ancestor
    // hides the whole subtree while the deeper groups keep their state.
    open[l] = visible && g.Expanded;
  }
}

void TcxDataGroups::SortBySummary() {
  // Group order by summary belongs to the summaries; the groups keep their order until they fill it.
}

// ---------------------------------------------------------------------------------------------------
// Focus, expanding infos, selection

void TcxDataFocusingInfo::Assign(const TcxDataFocusingInfo* AOther) {
  Level = AOther->Level;
  PreviousRecord = AOther->PreviousRecord;
  RecordIndex = AOther->RecordIndex;
  RowIndex = AOther->RowIndex;
  // The change marks belong to the current object and start anew; they are not taken from the
  // other.
  Changed = false;
  SavedNewItemRowFocus = false;
}

void TcxDataFocusingInfo::Clear() { Level = RecordIndex = RowIndex = -1; }

// The same record at the same level is the same focus. The row number matters only when sorting is
// among the pending changes, since other changes may renumber rows without moving the focus to
// another record.
bool TcxDataFocusingInfo::IsEqual(const TcxDataFocusingInfo* AOther) const {
  if (RecordIndex != AOther->RecordIndex || Level != AOther->Level) return false;
  if (Info->Changes() & dcicSorting) return RowIndex == AOther->RowIndex;
  return true;
}

// Takes level and record from the row number, which must be current. PreviousRecord is set to the
// same record, so the two do not differ afterwards.
void TcxDataFocusingInfo::UpdateFromRow() {
  if (RowIndex == -1) {
    Level = -1;
    RecordIndex = -1;
  } else {
    TcxRowInfo info;
    Info->GetRowInfo(RowIndex, info);
    Level = info.Level;
    RecordIndex = info.RecordIndex;
  }
  PreviousRecord = RecordIndex;
}

// Saved items hold one value per field of the old set, so adding a field makes them useless and
// they are dropped. Add the fields first and the items after them.
void TcxDataExpandingInfos::AddField(TcxCustomDataField* AField) {
  if (FieldIndexOf(AField) != -1) RaiseControllerError(cxSDataItemExistError);
  FFields.push_back(AField);
  FItems.clear();
}

uint8_t TcxDataExpandingInfos::AddItem(int32_t ALevel, const std::vector<Variant>& AValues, uint8_t AState) {
  FItems.push_back({ALevel, AValues, AState});
  return AState;
}

// If the field is one of those the items were saved by, everything goes, not just that field, as
// the remaining values no longer identify a group.
void TcxDataExpandingInfos::CheckField(TcxCustomDataField* AField) {
  if (FieldIndexOf(AField) != -1) Clear();
}

void TcxDataExpandingInfos::Clear() {
  FFields.clear();
  FItems.clear();
  StatesToKeep = {};
}

int32_t TcxDataExpandingInfos::FieldIndexOf(TcxCustomDataField* AField) const {
  auto it = std::find(FFields.begin(), FFields.end(), AField);
  return it == FFields.end() ? -1 : static_cast<int32_t>(it - FFields.begin());
}

// Raises no event, unlike Add. A negative position appends; otherwise the caller must choose one
// that keeps the entries ordered by row, which FindByRowIndex depends on.
void TcxDataSelection::InsertItem(int32_t APosition, int32_t ARowIndex, int32_t AIndex, int32_t ALevel) {
  const TcxDataSelectionInfo e{ALevel, AIndex, ARowIndex};
  if (APosition < 0)
    FItems.push_back(e);
  else
    FItems.insert(FItems.begin() + APosition, e);
}

// If the deleted entry is the anchor's row, the anchor goes with it, so a later range selection
// does not start from a row that is no longer selected. Raises no event; Delete does.
void TcxDataSelection::DeleteItem(int32_t APosition) {
  if (FItems.at(static_cast<size_t>(APosition)).RowIndex == FSelectionAnchorRow) ClearAnchor();
  FItems.erase(FItems.begin() + APosition);
}

// Shortens from the end or fills up with entries whose record and row both equal their position:
// going from 2 to 4 adds entries for 2 and 3.
void TcxDataSelection::SetInternalCount(int32_t ACount) {
  while (GetCount() > ACount) FItems.pop_back();
  for (int32_t k = GetCount(); k < ACount; ++k) FItems.push_back({0, k, k});
}

void TcxDataSelection::Add(int32_t APosition, int32_t ARowIndex, int32_t AIndex, int32_t ALevel) {
  InsertItem(APosition, ARowIndex, AIndex, ALevel);
  Changed();
}

// When the row is not selected, APosition is where it would have to be inserted: with rows 2, 5
// and 9 selected, row 6 gives false and position 2.
bool TcxDataSelection::FindByRowIndex(int32_t ARowIndex, int32_t& APosition) const {
  auto it = std::lower_bound(FItems.begin(), FItems.end(), ARowIndex,
                             [](const TcxDataSelectionInfo& e, int32_t row) { return e.RowIndex < row; });
  APosition = static_cast<int32_t>(it - FItems.begin());
  return it != FItems.end() && it->RowIndex == ARowIndex;
}

void TcxDataSelection::Clear() {
  ClearItems();
  Changed();
}

void TcxDataSelection::ClearAll() {
  ClearAnchor();
  ClearItems();
  Changed();
}

void TcxDataSelection::Delete(int32_t APosition) {
  DeleteItem(APosition);
  Changed();
}

// Level -1 marks an entry for a group row, whose Index is then a group index; in other entries it
// is a record index. The entries are ordered by row and not by Index, so the search is linear.
int32_t TcxDataSelection::FindGroupRow(int32_t AGroupIndex) const {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (FItems[static_cast<size_t>(i)].Level == -1 && FItems[static_cast<size_t>(i)].Index == AGroupIndex) return i;
  return -1;
}

int32_t TcxDataSelection::FindRecord(int32_t ARecordIndex) const {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (FItems[static_cast<size_t>(i)].Level != -1 && FItems[static_cast<size_t>(i)].Index == ARecordIndex) return i;
  return -1;
}

// Needed after the entries' row numbers have changed, to bring back the order that FindByRowIndex
// searches in.
void TcxDataSelection::SortByRowIndex() {
  std::stable_sort(FItems.begin(), FItems.end(),
                   [](const TcxDataSelectionInfo& a, const TcxDataSelectionInfo& b) { return a.RowIndex < b.RowIndex; });
}

void TcxDataSelection::Changed() {
  if (OnChanged.Assigned()) OnChanged(this);
}

// Goes backwards, since a deletion moves just the entries behind it. Entries for group rows stay,
// and no change event is raised here.
void TcxDataSelection::RemoveHiddenRecords() {
  for (int32_t i = GetCount() - 1; i >= 0; --i) {
    const TcxDataSelectionInfo& e = FItems[static_cast<size_t>(i)];
    if (e.Level != -1 && FDataController->DataControllerInfo()->GetRowIndexByRecordIndex(e.Index, false) == -1)
      DeleteItem(i);
  }
}

// ---------------------------------------------------------------------------------------------------
// Keys

void TcxKeys::Save(TcxCustomDataController* AController) {
  // Keys of an earlier save are freed first. The key fields must be set before CollectKeys, which
  // reads each record's values through them.
  Clear();
  FDataController = AController;
  FKeyFields = AController->GetKeyFields();
  CollectKeys();
  std::stable_sort(FKeys.begin(), FKeys.end(),
                   [](const TcxKeyInfo& a, const TcxKeyInfo& b) { return CompareVariantValues(a.KeyValue, b.KeyValue) < 0; });
}

// The saved keys serve for one restore and are freed afterwards. The key fields are read again
// from the controller, as they may not be the same objects as at the time of saving.
void TcxKeys::Restore(TcxCustomDataController* AController) {
  FDataController = AController;
  FKeyFields = AController->GetKeyFields();
  if (!FKeys.empty()) ApplyKeys();
  Clear();
}

void TcxKeys::FreeKeyInfo(TcxKeyInfo& AInfo) {
  if (AInfo.DetailState) FreeAndNil(AInfo.DetailState);
}

void TcxKeys::Clear() {
  // While the list is being destroyed this reaches the base FreeKeyInfo, which frees what any list keeps.
  for (TcxKeyInfo& info : FKeys) FreeKeyInfo(info);
  FKeys.clear();
}

void TcxKeys::Delete(int32_t AIndex) {
  FreeKeyInfo(FKeys.at(static_cast<size_t>(AIndex)));
  FKeys.erase(FKeys.begin() + AIndex);
}

// Compares with each saved key in turn and gives the first equal one. AIndex is left unset when
// there is none, so check the result before using it.
bool TcxKeys::FindRecordKey(int32_t ARecordIndex, int32_t& AIndex) const {
  const Variant key = FDataController->GetRecordValues(ARecordIndex, FKeyFields);
  for (int32_t i = 0; i < Count(); ++i)
    if (VariantValuesEqual(FKeys[static_cast<size_t>(i)].KeyValue, key)) {
      AIndex = i;
      return true;
    }
  return false;
}

void TcxSelectedKeys::CollectKeys() {
  TcxDataSelection* sel = FDataController->DataControllerInfo()->GetSelection();
  for (int32_t i = 0; i < sel->GetCount(); ++i) {
    const TcxDataSelectionInfo& e = sel->Items(i);
    // Group rows have no record key, and an index beyond the record count no longer names a
    // record.
    if (e.Level == -1 || e.Index >= FDataController->GetRecordCount()) continue;
    FKeys.push_back({FDataController->GetRecordValues(e.Index, FKeyFields), i});
  }
}

// Turns the selection's old record indexes into those of the reloaded data by key: if the selected
// record 2 is now found at 5, its entry changes from 2 to 5. An empty selection needs no work.
void TcxSelectedKeys::ApplyKeys() {
  TcxCustomDataControllerInfo* info = FDataController->DataControllerInfo();
  TcxDataSelection* sel = info->GetSelection();
  if (sel->GetCount() == 0) return;
  for (int32_t r = 0; r < FDataController->GetRecordCount() && !FKeys.empty(); ++r) {
    int32_t k;
    if (!FindRecordKey(r, k)) continue;
    const int32_t pos = FKeys[static_cast<size_t>(k)].SelectionIndex;
    if (pos >= 0 && pos < sel->GetCount()) sel->Items(pos).Index = r;
    // A used key is removed, so a second record with the same key does not take over the entry,
    // and the loop can stop once all keys are found.
    Delete(k);
  }
  // Keys still left belong to records that are gone. Their entries are marked with -1 first and
  // deleted afterwards, since deleting at once would shift the positions the other keys refer to.
  for (const TcxKeyInfo& key : FKeys)
    if (key.SelectionIndex >= 0 && key.SelectionIndex < sel->GetCount()) sel->Items(key.SelectionIndex).Index = -1;
  for (int32_t i = sel->GetCount() - 1; i >= 0; --i)
    if (sel->Items(i).Index == -1) sel->DeleteItem(i);
  // The record indexes are right now, but the entries still carry their old row numbers.
  info->RefreshSelectionRows();
}

namespace {

// The detail controller of a record for a relation when it is of the master's own kind (its state is then
// kept and brought back with the master's); nil otherwise. Only AMake makes one that does not exist yet.
TcxCustomDataController* SameKindDetail(TcxCustomDataController* AMaster, int32_t ARecordIndex, int32_t ARelationIndex,
                                        bool AMake) {
  if (ARelationIndex < 0 || (!AMake && !AMaster->HasDetailDataController(ARecordIndex, ARelationIndex))) return nullptr;
  TcxCustomDataController* detail = AMaster->GetDetailDataController(ARecordIndex, ARelationIndex);
  return detail && detail->ClassType() == AMaster->ClassType() ? detail : nullptr;
}

}  // namespace

// Notes the key, open relation and inner state of each expanded record. Saving the state of a
// detail runs this again for that detail, so the whole open tree is recorded. PeekDetailObject is
// used so that records without details are passed over.
void TcxDetailKeys::CollectKeys() {
  TcxCustomDataRelationList* relations = FDataController->Relations();
  if (!relations || !relations->DetailField()) return;
  for (int32_t r = 0; r < FDataController->GetRecordCount(); ++r) {
    TcxDetailObject* object = relations->PeekDetailObject(r);
    if (!object || !object->Expanded) continue;
    TcxKeyInfo info;
    info.KeyValue = FDataController->GetRecordValues(r, FKeyFields);
    info.RelationIndex = object->CurrentRelationIndex;
    info.DetailState = New<TcxSaveObject>();
    // The list receives a copy of info, but both point to the same DetailState, so the state saved
    // below reaches the list's entry. As the list already holds the object, it is freed with the
    // list even if SaveState throws.
    FKeys.push_back(info);
    if (TcxCustomDataController* detail = SameKindDetail(FDataController, r, info.RelationIndex, false))
      info.DetailState->SaveState(detail);
  }
}

void TcxDetailKeys::ApplyKeys() {
  for (int32_t r = 0; r < FDataController->GetRecordCount(); ++r) {
    int32_t k;
    if (!FindRecordKey(r, k)) continue;
    const TcxKeyInfo& info = FKeys[static_cast<size_t>(k)];
    FDataController->ChangeDetailExpanding(r, true);
    FDataController->ChangeDetailActiveRelationIndex(r, info.RelationIndex);
    // Expanding or switching the relation may not have taken effect; the saved state then has no
    // matching detail to go to.
    if (!info.DetailState || !FDataController->GetDetailExpanding(r) ||
        FDataController->GetDetailActiveRelationIndex(r) != info.RelationIndex)
      continue;
    // A reload took the record's detail controller with it; one that has open rows of its own to bring
    // back is made again now, before a view asks for it, so that the whole open tree returns.
    const bool make = !info.DetailState->IsEmpty();
    if (TcxCustomDataController* detail = SameKindDetail(FDataController, r, info.RelationIndex, make))
      info.DetailState->RestoreState(detail);
  }
}

// Without key fields records could not be recognised later, so nothing is saved. The early return
// leaves keys from a previous save in place.
void TcxSaveObject::SaveState(TcxCustomDataController* AController) {
  if (AController->IsCreatingDetail() || AController->IsDestroying() || AController->GetKeyFields().empty()) return;
  FDetailKeyList.Save(AController);
  FSelectedKeyList.Save(AController);
}

void TcxSaveObject::RestoreState(TcxCustomDataController* AController) {
  if (AController->IsCreatingDetail()) return;
  // Without keys the records cannot be found again: no detail stays open on a record it did not belong to.
  if (AController->GetKeyFields().empty()) {
    AController->CollapseDetails();
    return;
  }
  FDetailKeyList.Restore(AController);
  FSelectedKeyList.Restore(AController);
}

// ---------------------------------------------------------------------------------------------------
// TcxDataControllerGroups

TcxDataGroups* TcxDataControllerGroups::Groups() const { return FDataController->DataControllerInfo()->DataGroups(); }

void TcxDataControllerGroups::ChangeExpanding(int32_t ARow, bool AExpanded, bool ARecursive) {
  FDataController->DataControllerInfo()->ChangeExpanding(ARow, AExpanded, ARecursive);
}

// The running edit is posted before the grouping changes, while its row and record indexes still
// fit the current rows. Setting the group index an item already has does nothing, not even
// posting.
void TcxDataControllerGroups::ChangeGrouping(int32_t AItemIndex, int32_t AGroupIndex) {
  FDataController->CheckItemRange(AItemIndex);
  if (GetItemGroupIndex(AItemIndex) == AGroupIndex) return;
  FDataController->PostEditingData();
  FDataController->SetGroupingChanged();
  FDataController->DataControllerInfo()->ChangeGrouping(FDataController->Fields(AItemIndex), AGroupIndex);
}

void TcxDataControllerGroups::ClearGrouping() {
  if (GetGroupingItemCount() > 0) {
    FDataController->PostEditingData();
    FDataController->SetGroupingChanged();
  }
  FDataController->DataControllerInfo()->ClearGrouping();
}

void TcxDataControllerGroups::FullExpand() { FDataController->DataControllerInfo()->FullExpand(); }

void TcxDataControllerGroups::FullCollapse() { FDataController->DataControllerInfo()->FullCollapse(); }

int32_t TcxDataControllerGroups::GetGroupingItemCount() const {
  return FDataController->DataControllerInfo()->GroupingFieldList()->Count();
}

int32_t TcxDataControllerGroups::GetGroupingItemIndex(int32_t ALevel) const {
  return FDataController->DataControllerInfo()->GroupingFieldList()->Items(ALevel).Field->Index();
}

int32_t TcxDataControllerGroups::GetItemGroupIndex(int32_t AItemIndex) const {
  return FDataController->DataControllerInfo()->GroupingFieldList()->Find(FDataController->Fields(AItemIndex));
}

// Finds the deepest-level group for a row. For a record row this is the group holding it; for a
// row of a higher group it is the first deepest group inside, reached through its first record.
// Without grouping the result is -1.
int32_t TcxDataControllerGroups::GetDataGroupIndexByRowIndex(int32_t ARow) const {
  TcxDataGroups* g = Groups();
  if (g->Count() == 0) return -1;
  const int32_t i = g->GroupIndexByRowIndex(ARow, -1);
  if (i < 0) return -1;
  if (g->Items(i).Level == g->LevelCount() - 1) return i;
  return g->DataGroupIndexByRecordListIndex(g->FirstRecordListIndex(i));
}

int32_t TcxDataControllerGroups::GetLevelByGroupIndex(int32_t AIndex) const { return Groups()->LevelOf(AIndex); }

int32_t TcxDataControllerGroups::GetGroupChildCount(int32_t AGroupIndex) const { return Groups()->ChildCount(AGroupIndex); }

int32_t TcxDataControllerGroups::GetChildGroupIndex(int32_t AGroupIndex, int32_t I) const {
  return Groups()->ChildGroupIndex(AGroupIndex, I);
}

// ChildRecordListIndex gives a position in the sorted list, which must still be turned into a
// record index, as the two differ once the data is sorted.
int32_t TcxDataControllerGroups::GetChildRecordIndex(int32_t AGroupIndex, int32_t I) const {
  const int32_t p = Groups()->ChildRecordListIndex(AGroupIndex, I);
  return p == -1 ? -1 : FDataController->DataControllerInfo()->GetRecordListItem(p);
}

// Climbs from the row's own group through its parents until the wanted group is met. The group's
// row counts as inside itself. If AGroupRow shows a record, the answer is false.
bool TcxDataControllerGroups::IsRowInGroup(int32_t ARow, int32_t AGroupRow) const {
  TcxDataGroups* g = Groups();
  const int32_t group = g->GroupIndexByRowIndex(AGroupRow, -1);
  int32_t i = g->GroupIndexByRowIndex(ARow, -1);
  if (group < 0 || i < 0) return false;
  int32_t d;
  if (g->FindByRowIndex(AGroupRow, d) == -1) return false;
  for (; i != -1; i = g->ParentGroupIndex(i))
    if (i == group) return true;
  return false;
}

// Appends to AList without emptying it, so that several groups can be collected in one list. For a
// group spanning two deepest groups with records 0..3 and 4..5, the first child gives 0, the last
// gives 5, and six records are added.
void TcxDataControllerGroups::GetGroupRecords(std::vector<int32_t>& AList, int32_t ARow) const {
  TcxDataGroups* g = Groups();
  int32_t i;
  if (g->FindByRowIndex(ARow, i) == -1) return;
  int32_t last = i;
  while (g->Items(last).Level < g->LevelCount() - 1) last = g->Items(last).LastIndex;
  const int32_t from = g->FirstRecordListIndex(i), to = g->Items(last).LastIndex;
  for (int32_t p = from; p <= to; ++p) AList.push_back(FDataController->DataControllerInfo()->GetRecordListItem(p));
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(EcxInvalidDataControllerOperation)
RTL_DEFINE_CLASS(TcxUpdateControlInfo)
RTL_DEFINE_CLASS(TcxDataChangedInfo)
RTL_DEFINE_CLASS(TcxLayoutChangedInfo)
RTL_DEFINE_CLASS(TcxUpdateRecordInfo)
RTL_DEFINE_CLASS(TcxFocusedRowChangedInfo)
RTL_DEFINE_CLASS(TcxFocusedRecordChangedInfo)
RTL_DEFINE_CLASS(TcxSelectionChangedInfo)
RTL_DEFINE_CLASS(TcxSearchChangedInfo)
RTL_DEFINE_CLASS(TcxBookmarkChangedInfo)
RTL_DEFINE_CLASS(TcxDataListenerLink)
RTL_DEFINE_CLASS(TcxDataControllerNotifier)
RTL_DEFINE_CLASS(TcxCustomDataField)
RTL_DEFINE_CLASS(TcxCustomDataFieldList)
RTL_DEFINE_CLASS(TcxCustomDataSource)
RTL_DEFINE_CLASS(TcxCustomDataProvider)
RTL_DEFINE_CLASS(TcxSortingFieldList)
RTL_DEFINE_CLASS(TcxGroupingFieldList)
RTL_DEFINE_CLASS(TcxDataGroups)
RTL_DEFINE_CLASS(TcxDataFocusingInfo)
RTL_DEFINE_CLASS(TcxDataExpandingInfos)
RTL_DEFINE_CLASS(TcxDataSelection)
RTL_DEFINE_CLASS(TcxKeys)
RTL_DEFINE_CLASS(TcxSelectedKeys)
RTL_DEFINE_CLASS(TcxDetailKeys)
RTL_DEFINE_CLASS(TcxSaveObject)
RTL_DEFINE_CLASS(TcxDataFooterSummaryItems)
RTL_DEFINE_CLASS(TcxDataControllerGroups)

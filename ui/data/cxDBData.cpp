/*
 * Ties a data controller to a TDataSet: which dataset field each controller field reads, what is
 * stored in the records, and how a detail is linked to a master record by key values. A controller
 * field gets its TField through SetField, which also registers it with the controller's notifier,
 * so the freeing of a TField reaches the controller through NotifyFieldList. Summary items and
 * master-detail relations bind by name through internal fields that they request from the
 * controller and free themselves. The mode setters act through the controller and its provider,
 * while detail positioning goes to an event handler or to an adapter from a registry filled at
 * unit start. Order matters at both ends of the controller's life: its helper objects exist before
 * the base construction step and go after the base destruction step.
 */
#include "ui/data/cxDBData.h"

#include <algorithm>

#include "db/DBDataSetKinds.h"
#include "rtl/EndOnExit.h"
#include "rtl/ScopeExit.h"
#include "rtl/TypInfo.h"
#include "ui/base/cxVariants.h"
#include "ui/data/detail/cxDBDataState.h"

namespace {

// Hears the freeing of the dataset fields the controller's fields are bound to.
class TcxDBFieldNotifier : public TComponent {
  RTL_CLASS(TcxDBFieldNotifier, TComponent)
public:
  // The controller creates this with no owner and frees it itself, so it must outlive the field
  // bindings registered with it.
  TcxDBFieldNotifier(TComponent* AOwner, TcxDBDataController* AController) : TComponent(AOwner), FController(AController) {}

protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override {
    TComponent::Notification(AComponent, AOperation);
    // Insertions and the notifier's own removal are passed over; the freeing of another component
    // goes on to the controller.
    if (AOperation == opRemove && AComponent != this && FController) FController->NotifyFieldList(AComponent);
  }

private:
  TcxDBDataController* FController;
};
RTL_DEFINE_CLASS(TcxDBFieldNotifier)

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Mode controller

void TcxDBDataModeController::Assign(TPersistent* ASource) {
  auto* source = dynamic_cast<TcxDBDataModeController*>(ASource);
  if (!source) {
    TPersistent::Assign(ASource);
    return;
  }
  // These two are copied straight into the members, while the setters below can rebuild, refill or
  // rescroll the target. Grid mode comes before smart refresh because SetSmartRefresh asks
  // IsGridMode whether to act.
  FDetailInSQLMode = source->FDetailInSQLMode;
  FDetailSyncEnabled = source->FDetailSyncEnabled;
  SetGridMode(source->FGridMode);
  SetGridModeBufferCount(source->FGridModeBufferCount);
  SetSmartRefresh(source->FSmartRefresh);
  FInsertSyncEnabled = source->FInsertSyncEnabled;
  SetSyncMode(source->FSyncMode);
  OnDetailFirst = source->OnDetailFirst;
  OnDetailIsCurrentQuery = source->OnDetailIsCurrentQuery;
}

// What a stored form sets: the view's data controller writes these under DataModeController.
RTL_PUBLISHED(TcxDBDataModeController) {
  using T = TcxDBDataModeController;
  // Default only tells streaming which value need not be stored; it does not set the member, so
  // the initial values must agree with it. SyncMode is the one flag here whose default is true.
  prop("DetailInSQLMode", &T::DetailInSQLMode, &T::SetDetailInSQLMode).Default(false);
  prop("GridMode", &T::GridMode, &T::SetGridMode).Default(false);
  prop("GridModeBufferCount", &T::GridModeBufferCount, &T::SetGridModeBufferCount).Default(0);
  prop("SmartRefresh", &T::SmartRefresh, &T::SetSmartRefresh).Default(false);
  prop("SyncMode", &T::SyncMode, &T::SetSyncMode).Default(true);
  event("OnDetailFirst", &T::OnDetailFirst, &T::OnDetailFirst);
  event("OnDetailIsCurrentQuery", &T::OnDetailIsCurrentQuery, &T::OnDetailIsCurrentQuery);
}

// A handler replaces the adapter's test entirely. The result starts as false, so a handler that
// sets nothing reports that the detail dataset does not hold the wanted rows.
bool TcxDBDataModeController::DetailIsCurrentQuery(const String& AMasterDetailKeyFieldNames,
                                                   const Variant& AMasterDetailKeyValues) {
  if (OnDetailIsCurrentQuery.Assigned()) {
    bool result = false;
    OnDetailIsCurrentQuery(this, FOwnerController->GetDataSet(), AMasterDetailKeyFieldNames, AMasterDetailKeyValues, result);
    return result;
  }
  return FOwnerController->GetDetailFilterAdapter()->IsCurrentQuery(FOwnerController->GetDataSet(),
                                                                    AMasterDetailKeyFieldNames, AMasterDetailKeyValues);
}

void TcxDBDataModeController::DetailFirst(const String& AMasterDetailKeyFieldNames, const Variant& AMasterDetailKeyValues,
                                          bool& AReopened) {
  // Cleared before either path, because ReopenSQL only ever sets it to true and a handler may
  // leave it alone.
  AReopened = false;
  if (OnDetailFirst.Assigned())
    OnDetailFirst(this, FOwnerController->GetDataSet(), AMasterDetailKeyFieldNames, AMasterDetailKeyValues, AReopened);
  else
    FOwnerController->GetDetailFilterAdapter()->DetailFirst(FOwnerController->GetDataSet(), AMasterDetailKeyFieldNames,
                                                           AMasterDetailKeyValues, AReopened, FDetailInSQLMode);
}

void TcxDBDataModeController::SetGridMode(bool AValue) {
  if (FGridMode == AValue) return;
  // The controller's IsGridMode is compared before and after the change, as it need not equal this
  // flag; the structure is rebuilt only when the effective mode has really switched.
  const bool was = FOwnerController->IsGridMode();
  FGridMode = AValue;
  if (FOwnerController->IsGridMode() != was) FOwnerController->UpdateStructure();
}

void TcxDBDataModeController::SetGridModeBufferCount(int32_t AValue) {
  // A negative count means 0 and is adjusted before the comparison, so -5 on top of 0 returns
  // without a refill.
  if (AValue < 0) AValue = 0;
  if (FGridModeBufferCount == AValue) return;
  FGridModeBufferCount = AValue;
  // The flag marks the refill for the rest of the controller and is lowered on exit even if the
  // refill raises; left up, it would make later loads look like part of this one.
  FOwnerController->FRefilling = true;
  ScopeExit done([this] { FOwnerController->FRefilling = false; });
  FOwnerController->DBProvider()->RefillGridBuffer();
}

void TcxDBDataModeController::SetSmartRefresh(bool AValue) {
  if (FSmartRefresh == AValue) return;
  FSmartRefresh = AValue;
  // In grid mode the new value is only stored; otherwise the provider is told of a scroll by 0 so
  // that the setting takes effect at once.
  if (!FOwnerController->IsGridMode()) FOwnerController->DBProvider()->DataScrolled(0);
}

void TcxDBDataModeController::SetSyncMode(bool AValue) {
  if (FSyncMode == AValue) return;
  FSyncMode = AValue;
  // Without an active provider there is no current record to follow, so the value just waits.
  if (FOwnerController->DBProvider()->IsActive()) FOwnerController->DBProvider()->DataScrolled(0);
}

// ---------------------------------------------------------------------------------------------------
// Detail adapters

TUnitState<cxdata::TcxDBDataState> cxdata::DBDataState;

namespace {
// The state comes first because the registry is kept in it. The entry for TDataSet is the
// fallback: Find picks the most derived match, so an adapter registered for a descendant class
// wins over it for that class.
void StartDBData() {
  cxdata::TcxDBDataState& st = cxdata::DBDataState.Create();
  st.DetailAdapters = New<TcxDBAdapterList>();
  st.DetailAdapters->RegisterAdapter(TDataSet::StaticClass(), cxDBAdapterClass<TcxDBProviderDetailFilterAdapter>());
}

// The registry goes before the state that holds the pointer to it.
void FinishDBData() {
  FreeAndNil(cxdata::DBDataState->DetailAdapters);
  cxdata::DBDataState.Free();
}
}  // namespace

// Being constinit, the unit record is ready before any dynamic initialisation runs, so it does not
// depend on the order in which sources are initialised.
constinit const TUnit cxDBDataUnit{"cxDBData", {&cxDataStorageUnit, &cxDBFilterUnit}, &StartDBData, &FinishDBData};

// Usable only between StartDBData and FinishDBData, as the list lives in the unit's state.
TcxDBAdapterList* cxDetailFilterControllers() { return cxdata::DBDataState->DetailAdapters; }

// Compares the parameter values the dataset was given with the master's key values. A dataset
// without detail parameters is never current.
bool TcxDBProviderDetailFilterAdapter::IsCurrentQuery(TDataSet* ADataSet, const String& AMasterDetailKeyFieldNames,
                                                      const Variant& AMasterDetailKeyValues) {
  TParams* params = DataSetDetailParams(ADataSet);
  if (!params) return false;
  return VariantValuesEqual(params->ParamValues(AMasterDetailKeyFieldNames), AMasterDetailKeyValues);
}

void TcxDBProviderDetailFilterAdapter::ReopenSQL(TDataSet* ADataSet, const String& AMasterDetailKeyFieldNames,
                                                 const Variant& AMasterDetailKeyValues, bool& AReopened) {
  TParams* params = DataSetDetailParams(ADataSet);
  if (!params) return;
  // Already on the wanted rows: with the parameter at 7 and key 7 the dataset only goes to its
  // first record and AReopened stays as it was. With key 9 it is closed, given 9 and opened again.
  if (VariantValuesEqual(params->ParamValues(AMasterDetailKeyFieldNames), AMasterDetailKeyValues)) {
    ADataSet->First();
    return;
  }
  // Bound controls must not follow the close and the reopening, which would pass through an empty
  // state. The guard enables them again on an exception too.
  ADataSet->DisableControls();
  EndOnExit enable([ADataSet] { ADataSet->EnableControls(); });
  ADataSet->SetActive(false);
  params->SetParamValues(AMasterDetailKeyFieldNames, AMasterDetailKeyValues);
  ADataSet->SetActive(true);
  // Set only after the dataset has opened, so a failed opening is not reported as a reopening.
  AReopened = true;
}

void TcxDBProviderDetailFilterAdapter::DetailFirst(TDataSet* ADataSet, const String& AMasterDetailKeyFieldNames,
                                                   const Variant& AMasterDetailKeyValues, bool& AReopened, bool ASQLMode) {
  // Outside SQL mode the dataset stays open and is only moved to a record matching the keys, with
  // no locate options, so neither case-insensitive nor partial matching is asked for. AReopened is
  // not touched.
  if (ASQLMode)
    ReopenSQL(ADataSet, AMasterDetailKeyFieldNames, AMasterDetailKeyValues, AReopened);
  else
    ADataSet->Locate(AMasterDetailKeyFieldNames, AMasterDetailKeyValues, TLocateOptions());
}

// ---------------------------------------------------------------------------------------------------
// Data fields

TcxDBDataField::~TcxDBDataField() {
  // A part freed on its own leaves its composite's list, or the composite would later free it a
  // second time. When the composite does the freeing, FreeSubFields has already cleared this
  // pointer.
  if (FOwnerComposite) {
    auto& siblings = FOwnerComposite->FSubFields;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    FOwnerComposite = nullptr;
  }
  FreeSubFields();
  // Takes back the free notification, so the dataset field does not keep a registration made for
  // this binding.
  SetField(nullptr);
}

// The cast is unchecked, so fields of this class must belong to a TcxDBDataController.
TcxDBDataController* TcxDBDataField::DBController() const {
  return static_cast<TcxDBDataController*>(GetDataController());
}

void TcxDBDataField::SetField(TField* AField) {
  if (FField == AField) return;
  if (FField && FNotifier) FField->RemoveFreeNotification(FNotifier);
  FField = AField;
  if (FField) {
    // The notifier is remembered in the field so that the later removal goes to the same object
    // the registration was made with. A field bound while the controller has no notifier gets no
    // word of the TField's freeing.
    FNotifier = DBController()->FFieldNotifier;
    if (FNotifier) FField->FreeNotification(FNotifier);
  }
}

// A field that refers to another answers with that field's binding, following references to the
// end of the chain. FieldCount and SubFields do the same, so callers need not tell the two kinds
// apart.
TField* TcxDBDataField::Field() const {
  if (auto* ref = dynamic_cast<TcxDBDataField*>(ReferenceField())) return ref->Field();
  return FField;
}

int32_t TcxDBDataField::FieldCount() const {
  if (auto* ref = dynamic_cast<TcxDBDataField*>(ReferenceField())) return ref->FieldCount();
  return static_cast<int32_t>(FSubFields.size());
}

TcxDBDataField* TcxDBDataField::SubFields(int32_t AIndex) const {
  if (auto* ref = dynamic_cast<TcxDBDataField*>(ReferenceField())) return ref->SubFields(AIndex);
  return FSubFields.at(static_cast<size_t>(AIndex));
}

bool TcxDBDataField::IsLookup() const {
  TField* f = Field();
  return f && f->Lookup();
}

void TcxDBDataField::AddSubField(TcxDBDataField* AField) {
  // A part belongs to one composite at most; its destructor removes it from that one list only.
  if (AField->FOwnerComposite) RaiseControllerError("ADataField.FParentField <> nil");
  AField->FOwnerComposite = this;
  FSubFields.push_back(AField);
}

void TcxDBDataField::FreeSubFields() {
  std::vector<TcxDBDataField*> subs;
  // The list is emptied before the parts are freed and each owner pointer is cleared, so a part's
  // destructor does not erase from a list that is being walked.
  subs.swap(FSubFields);
  for (TcxDBDataField* f : subs) {
    f->FOwnerComposite = nullptr;
    f->Free();
  }
}

void TcxDBDataField::Reassign(TcxCustomDataField* ASource) {
  TcxCustomDataField::Reassign(ASource);
  if (auto* source = dynamic_cast<TcxDBDataField*>(ASource)) {
    // Takes the source's own binding, not the one it may reach through a reference.
    TField* f = source->FField;
    // The source lets go first: both fields normally share one notifier, and removing its
    // registration after this field had made its own could cancel the new one.
    source->SetField(nullptr);
    SetField(f);
    FSubFields.swap(source->FSubFields);
    // The moved parts must point to their new composite, or their destructors would edit the
    // source's list.
    for (TcxDBDataField* s : FSubFields) s->FOwnerComposite = this;
    source->FSubFields.clear();
  }
}

void TcxDBDataField::RemoveNotification(TComponent* AComponent) {
  // A referring field takes its binding from the other field, which handles the removal itself.
  if (ReferenceField()) return;
  TcxCustomDataField::RemoveNotification(AComponent);
  if (AComponent != FField) return;
  TcxDBDataProvider* provider = DBController()->DBProvider();
  TDataSet* ds = provider->DataSet();
  // The field dies while the provider is in its first-record step, with the link still active but
  // the dataset closed. That marks a reopening that recreates the fields, and the provider is told
  // so.
  if (provider->InFirst() && provider->DataLink()->Active() && ds && !ds->Active()) provider->SetFieldsRecreated(true);
  // Cleared directly rather than through SetField, since there is no point in unregistering from a
  // component that is being freed.
  FField = nullptr;
}

// A field whose name is set but which has no TField at the moment is not unbound: it still belongs
// to the dataset, so its values are not the controller's own.
bool TcxDBDataField::IsUnbound() {
  return !IsInternal() && FFieldName.empty() && !Field() && GetValueDef() != nullptr;
}

bool TcxDBDataField::CanModify(TcxDataEditValueSource AEditValueSource) {
  // Unbound fields have no dataset field to ask, so the base's answer is enough.
  if (IsUnbound()) return TcxCustomDataField::CanModify(AEditValueSource);
  TField* f = Field();
  if (!TcxCustomDataField::CanModify(AEditValueSource) || !f) return false;
  // A lookup field is edited through its key parts: only as evsKey, and only if each part accepts
  // a plain value. With two parts of which one is read-only the answer is false, and with no parts
  // it is false as well.
  if (f->Lookup()) {
    if (AEditValueSource != evsKey) return false;
    for (int32_t i = 0; i < FieldCount(); ++i)
      if (!SubFields(i)->CanModify(evsValue)) return false;
    return FieldCount() > 0;
  }
  return CanEditField(f, AEditValueSource == evsValue);
}

// Bound fields are read into the records except in grid mode; unbound ones are read only during an
// unbound copy. So a bound field in grid mode falls through both tests and is skipped.
bool TcxDBDataField::SkipsInReader() {
  TcxDBDataController* dc = DBController();
  if (Field() && !dc->IsGridMode()) return false;
  if (IsUnbound() && dc->InUnboundCopy()) return false;
  return true;
}

// A text that follows from the value alone is not kept with the records. A float field with just a
// display format keeps its number here, while one with a text event keeps its text too.
bool TcxDBDataField::KeepsTextInRecords() { return GetTextStored() && !IsDisplayTextOfValue(Field()); }

// The counterpart of KeepsTextInRecords: a text is wanted but the value definition does not hold
// it, so it is made from the stored value. Grid mode is left out, as bound fields are not read
// into records there.
bool TcxDBDataField::MakesDisplayText() {
  TcxValueDef* def = GetValueDef();
  return def && !def->KeepsText() && GetTextStored() && Field() && !DBController()->IsGridMode();
}

// ---------------------------------------------------------------------------------------------------
// Reader

namespace {
// Null when the definition is linked to something other than a dataset-bound field, or when that
// field has no TField; the readers then fall back to the base.
TField* DefField(TcxValueDef* ADef) {
  auto* f = dynamic_cast<TcxDBDataField*>(ADef->Link());
  return f ? f->Field() : nullptr;
}
}  // namespace

String TcxValueDefDBReader::ReadDefText(TcxValueDef* ADef) {
  if (TField* f = DefField(ADef)) return f->DisplayText();
  return TcxValueDefReader::ReadDefText(ADef);
}

Variant TcxValueDefDBReader::ReadDefValue(TcxValueDef* ADef) {
  if (TField* f = DefField(ADef)) {
    Variant v;
    GetFieldVariant(f, v);
    return v;
  }
  return TcxValueDefReader::ReadDefValue(ADef);
}

// A definition that is not linked to a data field has nothing to read and is skipped; otherwise
// the field decides.
bool TcxValueDefDBReader::SkipsDef(TcxValueDef* ADef) {
  auto* f = dynamic_cast<TcxCustomDataField*>(ADef->Link());
  return !f || f->SkipsInReader();
}

// ---------------------------------------------------------------------------------------------------
// Controller: construction and class choices

TcxDBDataController::TcxDBDataController(TComponent* AOwner) : TcxCustomDataController(AOwner) {
  SetOptions(TcxDataControllerOptions{dcoAssignGroupingValues, dcoAssignMasterDetailKeys, dcoSaveExpanding});
}

void TcxDBDataController::AfterConstruction() {
  // Both helpers exist before the base step, so whatever it calls back in this class finds them.
  FFieldNotifier = New<TcxDBFieldNotifier>(nullptr, this);
  FDataModeController = New<TcxDBDataModeController>(this);
  TcxCustomDataController::AfterConstruction();
  // Set again after the base step, so that construction ends with these options whatever that step
  // did to them.
  SetOptions(TcxDataControllerOptions{dcoAssignGroupingValues, dcoAssignMasterDetailKeys, dcoSaveExpanding});
}

void TcxDBDataController::BeforeDestruction() {
  // Letting go of the dataset reloads the (now empty) records: nothing may take that for a change to follow.
  BeginDestroying();
  if (TcxDBDataProvider* p = DBProvider()) p->DataLink()->SetDataSource(nullptr);
  if (FKeyDataField) {
    TcxDBDataField* key = FKeyDataField;
    // The pointer is cleared before the freeing, so nothing called back meanwhile finds a
    // half-destroyed key field.
    FKeyDataField = nullptr;
    key->Free();
  }
  // The fields outlive this part of the controller (the base frees them): their bindings go now.
  for (int32_t i = 0; i < Fields()->Count(); ++i)
    if (auto* f = dynamic_cast<TcxDBDataField*>(Fields()->Fields(i))) f->SetField(nullptr);
  TcxCustomDataController::BeforeDestruction();
  // The helpers go last. The notifier in particular must still be alive when the fields above
  // unregister from their TFields, as SetField calls with its pointer.
  FDataModeController->Free();
  FDataModeController = nullptr;
  FFieldNotifier->Free();
  FFieldNotifier = nullptr;
}

void TcxDBDataController::Assign(TPersistent* ASource) {
  TcxCustomDataController::Assign(ASource);
  if (auto* source = dynamic_cast<TcxDBDataController*>(ASource)) {
    // Modes are copied before the data source is attached, so the dataset is loaded with them
    // already in force.
    FDataModeController->Assign(source->FDataModeController);
    SetDataSource(source->DataSource());
    SetKeyFieldNames(source->FKeyFieldNames);
    // These two lists are copied without their setters, so no relation is updated at this point.
    FDetailKeyFieldNames = source->FDetailKeyFieldNames;
    FMasterKeyFieldNames = source->FMasterKeyFieldNames;
  }
}

// Filter, DBProvider and the fields' users cast to the classes created by these factory methods
// without a check; an override has to return a descendant of the same class.
TcxCustomDataProvider* TcxDBDataController::CreateDataProvider() { return New<TcxDBDataProvider>(this); }

TcxCustomDataField* TcxDBDataController::CreateField() { return New<TcxDBDataField>(Fields()); }

TcxDataFilterCriteria* TcxDBDataController::CreateFilter() { return New<TcxDBDataFilterCriteria>(this); }

TcxDBDataFilterCriteria* TcxDBDataController::Filter() const {
  return static_cast<TcxDBDataFilterCriteria*>(TcxCustomDataController::Filter());
}

TcxDBDataProvider* TcxDBDataController::DBProvider() const { return static_cast<TcxDBDataProvider*>(Provider()); }

// ---------------------------------------------------------------------------------------------------
// The dataset

TDataSource* TcxDBDataController::DataSource() const {
  // The provider can be absent, so the getters that go through it test for null first.
  return DBProvider() ? DBProvider()->DataLink()->DataSource() : nullptr;
}

void TcxDBDataController::SetDataSource(TDataSource* AValue) {
  if (DataSource() == AValue) return;
  DBProvider()->DataLink()->SetDataSource(AValue);
  DataSourceChanged();
}

TDataSet* TcxDBDataController::GetDataSet() const { return DBProvider() ? DBProvider()->DataSet() : nullptr; }

int32_t TcxDBDataController::GetDataSetRecordCount() const {
  TDataSet* ds = GetDataSet();
  return ds && ds->Active() ? ds->RecordCount() : 0;
}

// With no dataset or a closed one the answer is -1, whereas the record count is 0 in that case.
int32_t TcxDBDataController::GetRecNo() const {
  TDataSet* ds = GetDataSet();
  return ds && ds->Active() ? ds->RecNo() : -1;
}

void TcxDBDataController::SetRecNo(int32_t AValue) {
  if (TDataSet* ds = GetDataSet()) ds->SetRecNo(AValue);
}

bool TcxDBDataController::IsSequenced() const {
  TDataSet* ds = GetDataSet();
  return ds && ds->IsSequenced();
}

// ---------------------------------------------------------------------------------------------------
// Summary items bound by field name

TCollectionItemClass TcxDBDataController::GetSummaryItemClass() { return TcxDBDataSummaryItem::StaticClass(); }

// Null while the item sits outside a dataset-bound controller, and while that controller is being torn
// down (its fields go with it then).
TcxDBDataController* TcxDBDataSummaryItem::DBController() {
  return dynamic_cast<TcxDBDataController*>(GetDataController());
}

void TcxDBDataSummaryItem::FreeBoundDataField() {
  TcxDBDataField* field = FBoundDataField;
  // Cleared first so that GetDataField stops offering the field before it is freed. During the
  // controller's teardown the field is left to the controller, and freeing it here too would be a
  // double free.
  FBoundDataField = nullptr;
  TcxDBDataController* dc = DBController();
  if (!field || !dc || dc->IsDestroying()) return;
  dc->LockInfo();
  field->Free();
  dc->UnlockInfo();
}

void TcxDBDataSummaryItem::BeforeDestruction() {
  // Goes before the base step because the controller is found through the item's place in it.
  FreeBoundDataField();
  TcxDataSummaryItem::BeforeDestruction();
}

RTL_PUBLISHED(TcxDBDataSummaryItem) {
  prop("FieldName", &TcxDBDataSummaryItem::FieldName, &TcxDBDataSummaryItem::SetFieldName);
}

void TcxDBDataSummaryItem::SetFieldName(const String& AValue) {
  if (FFieldName == AValue) return;
  FFieldName = AValue;
  TcxDBDataController* dc = DBController();
  // Outside a dataset-bound controller only the name is kept; there is nothing to bind it to.
  if (!dc) return;
  if (AValue.empty()) {
    FreeBoundDataField();
    dc->Change(dccData);
  } else {
    // One internal field serves the item for as long as it has a name: going from "Price" to
    // "Cost" rebinds the same field instead of making another.
    if (!FBoundDataField) FBoundDataField = static_cast<TcxDBDataField*>(dc->AddInternalField());
    dc->BindField(FBoundDataField, AValue, false);
  }
  // Another field means other values: recalculate, not just repaint.
  Changed(true);
}

TcxCustomDataField* TcxDBDataSummaryItem::GetDataField() {
  // The field bound by name takes precedence; without a name the item uses the field the base
  // knows.
  return FBoundDataField ? FBoundDataField : TcxDataSummaryItem::GetDataField();
}

void TcxDBDataSummaryItem::Assign(TPersistent* ASource) {
  auto* source = dynamic_cast<TcxDBDataSummaryItem*>(ASource);
  if (!source) {
    TcxDataSummaryItem::Assign(ASource);
    return;
  }
  TCollection* collection = Collection();
  // The update bracket turns the changes from the base and the name into one for the collection,
  // and the guard closes it on an exception too.
  if (collection) collection->BeginUpdate();
  EndOnExit unlock([collection] {
    if (collection) collection->EndUpdate();
  });
  TcxDataSummaryItem::Assign(source);
  // Only the name is taken over. The setter then binds an internal field of this item's own
  // controller, since the source's field belongs to the source's.
  SetFieldName(source->FieldName());
}

// ---------------------------------------------------------------------------------------------------
// Master-detail relations

TcxCustomDataRelation* TcxDBDataController::CreateRelation(TcxCustomDataRelationList* AList, TObject* AItem) {
  return New<TcxDBDataRelation>(AList, AItem);
}

TcxDBDataController* TcxDBDataRelation::MasterController() const {
  return dynamic_cast<TcxDBDataController*>(GetDataController());
}

TcxDBDataController* TcxDBDataRelation::DetailController() const {
  return dynamic_cast<TcxDBDataController*>(BoundDetailController());
}

// Both halves are needed: a field for reading the key in the master, and names for finding the
// rows in the detail.
bool TcxDBDataRelation::IsLinked() {
  TcxDBDataController* detail = DetailController();
  return FMasterKeyDataField && detail && !detail->DetailKeyFieldNames().empty();
}

void TcxDBDataRelation::FreeMasterKeyDataField() {
  TcxDBDataField* field = FMasterKeyDataField;
  FMasterKeyDataField = nullptr;
  TcxDBDataController* master = MasterController();
  if (!field || !master || master->IsDestroying()) return;
  master->LockInfo();
  field->Free();
  master->UnlockInfo();
}

// Brings the master's internal key field in line with the names the detail gives. No detail or an
// empty list frees the field, the same names leave it alone, and other names rebind the existing
// one.
void TcxDBDataRelation::UpdateMasterDetailKeyFieldNames() {
  TcxDBDataController* master = MasterController();
  if (!master || master->IsDestroying()) return;
  TcxDBDataController* detail = DetailController();
  const String names = detail ? detail->MasterKeyFieldNames() : String();
  if (names.empty()) {
    FreeMasterKeyDataField();
    return;
  }
  if (FMasterKeyDataField && FMasterKeyDataField->FieldName() == names) return;
  if (!FMasterKeyDataField) FMasterKeyDataField = static_cast<TcxDBDataField*>(master->AddInternalField());
  master->BindField(FMasterKeyDataField, names, false);
}

void TcxDBDataRelation::FieldDestroyed(TcxCustomDataField* AField) {
  TcxCustomDataRelation::FieldDestroyed(AField);
  // Covers a key field freed by someone else; the relation would otherwise free it again.
  // FreeMasterKeyDataField clears the pointer beforehand, so its own freeing finds no match here.
  if (AField == FMasterKeyDataField) FMasterKeyDataField = nullptr;
}

void TcxDBDataRelation::BeforeDestruction() {
  FreeMasterKeyDataField();
  TcxCustomDataRelation::BeforeDestruction();
}

Variant TcxDBDataController::GetMasterRecordKeyValues(TcxDBDataRelation* ARelation, int32_t ARecordIndex) {
  CheckRecordRange(ARecordIndex);
  if (!ARelation || !ARelation->IsLinked()) return Variant();
  TcxDBDataField* key = ARelation->MasterKeyDataField();
  std::vector<TcxCustomDataField*> fields;
  // A key of several names is read part by part in the order of the names, so the values line up
  // with the detail's key list; a single key is read as itself.
  if (key->IsComposite())
    for (int32_t i = 0; i < key->FieldCount(); ++i) fields.push_back(key->SubFields(i));
  else
    fields.push_back(key);
  return GetRecordValues(ARecordIndex, fields);
}

void TcxDBDataController::SetMasterRelation(TcxCustomDataRelation* ARelation, int32_t AMasterRecordIndex) {
  LockInfo();
  EndOnExit unlock([this] { UnlockInfo(); });
  // Whatever this controller held of the dataset before, it starts at its new place without it.
  if (TcxDBDataProvider* p = DBProvider()) p->FDataSetCurrent = false;
  TcxCustomDataController::SetMasterRelation(ARelation, AMasterRecordIndex);
  // Emptied before the early exits below, so a controller without a relation, or the pattern, does
  // not keep the keys of an earlier master record.
  FMasterKeyValues = Variant();
  auto* relation = dynamic_cast<TcxDBDataRelation*>(ARelation);
  if (!relation) return;
  // -1 stands for the pattern, which has no master record and so no key values.
  if (AMasterRecordIndex == -1) {
    // The pattern names the master's key field.
    relation->UpdateMasterDetailKeyFieldNames();
    return;
  }
  auto* master = dynamic_cast<TcxDBDataController*>(relation->GetDataController());
  // The values are taken from the master's record now, so they are a copy that does not follow
  // later edits of that record.
  FMasterKeyValues = master ? master->GetMasterRecordKeyValues(relation, AMasterRecordIndex) : Variant();
  LayoutChanged(2);
}

void TcxDBDataController::SetMasterKeyFieldNames(const String& AValue) {
  if (FMasterKeyFieldNames == AValue) return;
  FMasterKeyFieldNames = AValue;
  // The relation, not this controller, owns the master's key field. Without a relation the name
  // waits until SetMasterRelation calls the same update.
  if (auto* relation = dynamic_cast<TcxDBDataRelation*>(GetMasterRelation())) relation->UpdateMasterDetailKeyFieldNames();
}

void TcxDBDataController::SetDetailKeyFieldNames(const String& AValue) {
  if (FDetailKeyFieldNames == AValue) return;
  FDetailKeyFieldNames = AValue;
  if (auto* relation = dynamic_cast<TcxDBDataRelation*>(GetMasterRelation())) relation->UpdateMasterDetailKeyFieldNames();
}

void TcxDBDataController::DetailDataChanged(TcxCustomDataRelation* ARelation) {
  TcxCustomDataController::DetailDataChanged(ARelation);
  if (IsDestroying() || !Relations()) return;
  // Each relation is checked, not just ARelation; those whose names have not changed return early
  // without rebinding.
  for (int32_t i = 0; i < Relations()->Count(); ++i)
    if (auto* relation = dynamic_cast<TcxDBDataRelation*>(Relations()->Items(i))) relation->UpdateMasterDetailKeyFieldNames();
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxDBDataModeController)
RTL_DEFINE_CLASS(TcxDBProviderDetailFilterAdapter)
RTL_DEFINE_CLASS(TcxDBDataField)
RTL_DEFINE_CLASS(TcxValueDefDBReader)
RTL_DEFINE_CLASS(TcxDBDataRelation)
RTL_DEFINE_CLASS(TcxDBDataSummaryItem)
RTL_DEFINE_CLASS(TcxDBDataController)

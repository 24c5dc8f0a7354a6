/*
 * Decides where the conditions of a dataset-bound controller's filter take effect: in the
 * controller's own rows, in the dataset's Filter, or in an OnBeforeChange handler. A change of the
 * criteria arrives in DoChanged, which settles a pending edit, calls the handler, hands the text
 * to the dataset and then runs the base's handling. The conditions are shaped on the way by
 * operator adapters, looked up by dataset class, and by DoReserved6, which quotes strings. The
 * adapter registry lives in the unit state, so lookups need StartDBFilter to have run and
 * FinishDBFilter not yet.
 */
#include "ui/data/cxDBFilter.h"

#include "db/DBDataSetKinds.h"
#include "rtl/EndOnExit.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include "ui/data/cxDBData.h"

namespace {

// The unit's state: the registry of filter operator adapters.
struct TDBFilterState {
  TcxDBAdapterList* OperatorAdapters = nullptr;
};
TUnitState<TDBFilterState> DBFilterState;

void StartDBFilter() {
  TDBFilterState& st = DBFilterState.Create();
  st.OperatorAdapters = New<TcxDBAdapterList>();
  st.OperatorAdapters->RegisterAdapter(TDataSet::StaticClass(), cxDBAdapterClass<TcxDBFilterOperatorAdapter>());
}

void FinishDBFilter() {
  // The state holds just a pointer to the list, so the list is freed before the state goes.
  FreeAndNil(DBFilterState->OperatorAdapters);
  DBFilterState.Free();
}

}  // namespace

constinit const TUnit cxDBFilterUnit{"cxDBFilter", {&cxDataStorageUnit}, &StartDBFilter, &FinishDBFilter};

TcxDBAdapterList* cxFilterOperatorAdapters() { return DBFilterState->OperatorAdapters; }

// Gives null when there is no dataset, when no adapter is found for its class, or when the adapter
// found is of another type; GetOperatorClass then keeps the operator it has.
TcxDBFilterOperatorAdapter* GetFilterOperatorAdapter(TDataSet* ADataSet) {
  if (!ADataSet) return nullptr;
  int32_t index = -1;
  TcxDBAdapterList* list = cxFilterOperatorAdapters();
  if (!list->Find(ADataSet->ClassType(), index)) return nullptr;
  return dynamic_cast<TcxDBFilterOperatorAdapter*>(list->GetAdapter(index));
}

void TcxDBFilterOperatorAdapter::PrepareOperatorClass(TcxFilterCriteriaItem* AItem, TDataSet* ADataSet,
                                                      TcxFilterOperatorClass& AOperatorClass) {
  (void)AItem;
  if (!IsQueryDataSet(ADataSet)) return;
  // Only the two plain null operators are swapped. An operator class that was already replaced
  // matches neither test and stays.
  if (AOperatorClass == FilterOperatorClass(foNull))
    AOperatorClass = FilterSQLNullOperatorClass();
  else if (AOperatorClass == FilterOperatorClass(foNotNull))
    AOperatorClass = FilterSQLNotNullOperatorClass();
}

// ---------------------------------------------------------------------------------------------------
// Conditions

TcxFilterOperatorClass TcxDBDataFilterCriteriaItem::GetOperatorClass() {
  // The base's choice is the starting point, and it is also the answer when the item belongs to
  // criteria of another class or no adapter is found.
  TcxFilterOperatorClass result = TcxDataFilterCriteriaItem::GetOperatorClass();
  auto* criteria = dynamic_cast<TcxDBDataFilterCriteria*>(GetCriteria());
  if (!criteria) return result;
  TDataSet* ds = criteria->DataController()->GetDataSet();
  if (TcxDBFilterOperatorAdapter* adapter = GetFilterOperatorAdapter(ds)) adapter->PrepareOperatorClass(this, ds, result);
  return result;
}

// ---------------------------------------------------------------------------------------------------
// Criteria

RTL_PUBLISHED(TcxDBDataFilterCriteria) {
  prop("AutoDataSetFilter", &TcxDBDataFilterCriteria::AutoDataSetFilter, &TcxDBDataFilterCriteria::SetAutoDataSetFilter)
      .Default(false);
  prop("DateTimeFormat", &TcxDBDataFilterCriteria::DateTimeFormat, &TcxDBDataFilterCriteria::SetDateTimeFormat);
  prop("IgnoreOrigin", &TcxDBDataFilterCriteria::IgnoreOrigin, &TcxDBDataFilterCriteria::SetIgnoreOrigin).Default(true);
  prop("TranslateBetween", &TcxDBDataFilterCriteria::TranslateBetween, &TcxDBDataFilterCriteria::SetTranslateBetween)
      .Default(false);
  prop("TranslateIn", &TcxDBDataFilterCriteria::TranslateIn, &TcxDBDataFilterCriteria::SetTranslateIn).Default(false);
  prop("SupportedLike", &TcxDBDataFilterCriteria::SupportedLike, &TcxDBDataFilterCriteria::SetSupportedLike)
      .Default(true);
  event("OnBeforeChange", &TcxDBDataFilterCriteria::OnBeforeChange, &TcxDBDataFilterCriteria::OnBeforeChange);
  event("OnFormatFilterTextValue", &TcxDBDataFilterCriteria::OnFormatFilterTextValue,
        &TcxDBDataFilterCriteria::OnFormatFilterTextValue);
}

TcxDBDataFilterCriteria::TcxDBDataFilterCriteria(TcxDBDataController* AController) : TcxDataFilterCriteria(AController) {}

TcxDBDataController* TcxDBDataFilterCriteria::DataController() const {
  return static_cast<TcxDBDataController*>(TcxDataFilterCriteria::DataController());
}

void TcxDBDataFilterCriteria::Assign(TPersistent* ASource) {
  if (auto* source = dynamic_cast<TcxDBDataFilterCriteria*>(ASource)) {
    // The bracket joins the change notices of the copied settings into one update, and EndOnExit
    // closes it even if the base's Assign throws.
    BeginUpdate();
    EndOnExit update([&] { EndUpdate(); });
    TcxDataFilterCriteria::Assign(ASource);
    SetAutoDataSetFilter(source->AutoDataSetFilter());
    SetIgnoreOrigin(source->IgnoreOrigin());
  } else
    TcxDataFilterCriteria::Assign(ASource);
}

void TcxDBDataFilterCriteria::CopyEvents(TPersistent* ASource) {
  TcxDataFilterCriteria::CopyEvents(ASource);
  if (auto* source = dynamic_cast<TcxDBDataFilterCriteria*>(ASource)) {
    OnBeforeChange = source->OnBeforeChange;
    OnFormatFilterTextValue = source->OnFormatFilterTextValue;
  }
}

// The values set here equal the initial values of the fields and the defaults in the published
// list; the three places have to change together.
void TcxDBDataFilterCriteria::RestoreDefaults() {
  BeginUpdate();
  TcxDataFilterCriteria::RestoreDefaults();
  SetAutoDataSetFilter(false);
  SetIgnoreOrigin(true);
  EndUpdate();
}

// Values other than strings keep the base's text. The handler runs after the quoting, so text it
// puts in AText gets no quotes or doubling from here.
void TcxDBDataFilterCriteria::DoReserved6(TcxFilterCriteriaItem* AItem, const Variant& AValue, String& AText) {
  TcxDataFilterCriteria::DoReserved6(AItem, AValue, AText);
  // The dataset's filter parser reads '' inside a literal as one apostrophe; an undoubled one would end
  // the literal early (O'Brien) and let the rest of the value be read as filter syntax.
  if (VarIsStr(AValue)) AText = QuotedStr(VarToStr(AValue));
  if (OnFormatFilterTextValue.Assigned()) OnFormatFilterTextValue(this, AValue, AText);
}

// Gives -1 for a link that is no data field, for an internal field and for a field without an
// item.
int32_t TcxDBDataFilterCriteria::GetIDByItemLink(TObject* AItemLink) {
  auto* f = dynamic_cast<TcxCustomDataField*>(FieldOfLink(AItemLink));
  return f && !f->IsInternal() && f->Item() ? f->Index() : -1;
}

// A negative id, such as the -1 of GetIDByItemLink, and an id past the last item give null.
TObject* TcxDBDataFilterCriteria::GetItemLinkByID(int32_t AID) {
  TcxDBDataController* dc = DataController();
  if (AID < 0 || AID >= dc->GetItemCount()) return nullptr;
  return dc->Fields()->FindByItem(dc->GetItem(AID));
}

TcxFilterCriteriaItem* TcxDBDataFilterCriteria::CreateItem(TcxFilterCriteriaItemList* AParent, TObject* AItemLink,
                                                           TcxFilterOperatorKind AOperatorKind, const Variant& AValue,
                                                           const String& ADisplayValue) {
  // This item class is what brings the adapters in, because its GetOperatorClass is the one that
  // asks them.
  return New<TcxDBDataFilterCriteriaItem>(AParent, AItemLink, AOperatorKind, AValue, ADisplayValue);
}

void TcxDBDataFilterCriteria::SetAutoDataSetFilter(bool AValue) {
  // Setting the value already held stops here, which spares a round of change handling with its
  // posting and dataset filtering.
  if (FAutoDataSetFilter == AValue) return;
  FAutoDataSetFilter = AValue;
  Changed();
}

void TcxDBDataFilterCriteria::SetIgnoreOrigin(bool AValue) {
  if (FIgnoreOrigin == AValue) return;
  FIgnoreOrigin = AValue;
  Changed();
}

// Smart refresh of the provider overrides AutoDataSetFilter: with both on this is false, and the
// text is not handed to the dataset.
bool TcxDBDataFilterCriteria::IsDataSetFilterInUse() {
  return FAutoDataSetFilter && !DataController()->DBProvider()->IsSmartRefresh();
}

// An assigned OnBeforeChange switches off the filtering of the rows even while AutoDataSetFilter
// is off, so the handler then has to see to the filtering itself.
bool TcxDBDataFilterCriteria::IsFiltering() {
  return TcxDataFilterCriteria::IsFiltering() && !OnBeforeChange.Assigned() && !IsDataSetFilterInUse();
}

void TcxDBDataFilterCriteria::ApplyDataSetFilter(TDataSet* ADataSet) {
  const String text = GetFilterText();
  const TFilterOptions options =
      (Options() & fcoCaseInsensitive) ? TFilterOptions{foCaseInsensitive} : TFilterOptions();
  // Inactive criteria still pass on whatever text there is; they just leave Filtered off.
  const bool filtered = Active() && !text.empty();
  // When the dataset already has all three values it is left alone, so repeated change notices do
  // not make it filter again.
  if (ADataSet->Filter() == text && ADataSet->FilterOptions() == options && ADataSet->Filtered() == filtered) return;
  // Linked controls are held back until all three settings are in place, also when one of the
  // setters throws.
  ADataSet->DisableControls();
  EndOnExit enable([&] { ADataSet->EnableControls(); });
  ADataSet->SetFilter(text);
  ADataSet->SetFilterOptions(options);
  ADataSet->SetFiltered(filtered);
}

// The order matters: a pending edit is settled first, then the handler and the dataset get the new
// text, and the base's handling comes last, when the dataset already filters by it.
void TcxDBDataFilterCriteria::DoChanged() {
  // SetActive(false) in the failure branch below comes back here, and this return ends that second
  // round.
  if (FSwitchingOff) return;
  // Asked through the base: while the controller is torn down its dataset-bound part is gone already.
  TcxCustomDataController* owner = TcxDataFilterCriteria::DataController();
  // An extra filter of the controller only holds conditions: the dataset and the rows ignore it.
  if (owner->FilterList() && owner->FilterList()->Contains(this)) return;
  const bool destroying = IsDestroying() || owner->IsDestroying();
  if (destroying) {
    TcxDataFilterCriteria::DoChanged();
    return;
  }
  TcxDBDataController* dc = DataController();
  {
    TDataSet* ds = dc->GetDataSet();
    // In these states the dataset holds an unsaved record or a key being entered, so the
    // controller has to bring it back to browsing before the filter changes under it.
    if (ds && (ds->State() == dsEdit || ds->State() == dsInsert || ds->State() == dsSetKey)) {
      try {
        dc->CheckBrowseMode();
      } catch (...) {
        // The filter goes off rather than half applied (without another round of change handling,
        // which would only meet the same failed post); the failure is the caller's to see.
        FSwitchingOff = true;
        // Clears the flag even if SetActive throws; left on, it would make DoChanged ignore later
        // changes.
        EndOnExit done{[this] { FSwitchingOff = false; }};
        SetActive(false);
        throw;
      }
    }
    // The handler can be given a null dataset, and it is not called while the controller is
    // loading.
    if (OnBeforeChange.Assigned() && !dc->IsLoading()) OnBeforeChange(this, ds, GetFilterText());
    if (IsDataSetFilterInUse() && ds) ApplyDataSetFilter(ds);
  }
  TcxDataFilterCriteria::DoChanged();
  if (dc->Provider()->IsSyncMode()) dc->FocusFirstRowIfNone();
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxDBFilterOperatorAdapter)
RTL_DEFINE_CLASS(TcxDBDataFilterCriteriaItem)
RTL_DEFINE_CLASS(TcxDBDataFilterCriteria)

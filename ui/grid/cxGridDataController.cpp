// The grid data controller (its questions to the view, its interfaces, the "Data" property) and the item
// binding with its default-values provider and remembered filter values.

#include "ui/grid/cxGridDataController.h"

#include "rtl/SysUtils.h"
#include "ui/grid/cxGrid.h"

#include "rtl/Filer.h"
#include "rtl/ScopeExit.h"
#include "rtl/StringLists.h"
#include "rtl/TypInfo.h"
#include "rtl/Utf8.h"
#include "ui/base/cxVariants.h"
#include "ui/data/cxDBData.h"
#include "ui/editors-more/cxEditRepositoryItems.h"
#include "ui/grid/cxGridLevel.h"
#include "ui/grid/detail/GridDefaultValuesProvider.h"

namespace {

// The placeholder takes the name exactly as SetValueType received it, so the message shows which
// lookup failed.
inline constexpr const char* kUnknownValueType = "Тип значения \"%s\" не зарегистрирован";

}  // namespace

// ---- TcxGridDataController --------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxGridDataController) {
  using C = TcxGridDataController;
  prop("Filter", &C::GetFilter, &C::SetFilter);
  prop("Options", &C::Options, &C::SetOptions)
      .Default(TcxDataControllerOptions{dcoAssignGroupingValues, dcoAssignMasterDetailKeys, dcoSaveExpanding});
  prop("Summary", &C::GetSummary, &C::SetSummary);
  event("OnAfterCancel", &C::OnAfterCancel, &C::OnAfterCancel);
  event("OnAfterDelete", &C::OnAfterDelete, &C::OnAfterDelete);
  event("OnAfterInsert", &C::OnAfterInsert, &C::OnAfterInsert);
  event("OnAfterPost", &C::OnAfterPost, &C::OnAfterPost);
  event("OnBeforeCancel", &C::OnBeforeCancel, &C::OnBeforeCancel);
  event("OnBeforeDelete", &C::OnBeforeDelete, &C::OnBeforeDelete);
  event("OnBeforeInsert", &C::OnBeforeInsert, &C::OnBeforeInsert);
  event("OnBeforePost", &C::OnBeforePost, &C::OnBeforePost);
  event("OnNewRecord", &C::OnNewRecord, &C::OnNewRecord);
  event("OnCompare", &C::OnCompare, &C::OnCompare);
  event("OnDataChanged", &C::OnDataChanged, &C::OnDataChanged);
  event("OnDetailCollapsing", &C::OnDetailCollapsing, &C::OnDetailCollapsing);
  event("OnDetailCollapsed", &C::OnDetailCollapsed, &C::OnDetailCollapsed);
  event("OnDetailExpanding", &C::OnDetailExpanding, &C::OnDetailExpanding);
  event("OnDetailExpanded", &C::OnDetailExpanded, &C::OnDetailExpanded);
  event("OnFilterRecord", &C::OnFilterRecord, &C::OnFilterRecord);
  event("OnGroupingChanged", &C::OnGroupingChanged, &C::OnGroupingChanged);
  event("OnRecordChanged", &C::OnRecordChanged, &C::OnRecordChanged);
  event("OnSortingChanged", &C::OnSortingChanged, &C::OnSortingChanged);
}

// ---- the glue both grid data controllers share ----

template <class TBase>
IcxGridDataItem* TcxGridDataControllerGlue<TBase>::DataItem(int32_t AItemIndex) {
  // The cast of a null item yields null, so an index outside the view's items gives nil here. The
  // callers below rely on that and test the item instead of the index.
  return dynamic_cast<IcxGridDataItem*>(GetItem(AItemIndex));
}

template <class TBase>
bool TcxGridDataControllerGlue<TBase>::CanSelectRow(int32_t ARow) {
  return cx_grid_dc::CanSelectRow(DataOwner(), ARow);
}

template <class TBase>
int32_t TcxGridDataControllerGlue<TBase>::GetDefaultActiveRelationIndex() {
  return cx_grid_dc::DefaultActiveRelationIndex(GridView());
}

template <class TBase>
int32_t TcxGridDataControllerGlue<TBase>::GetItemID(TObject* AItem) {
  return cx_grid_dc::ItemID(AItem);
}

// The view may name its own summary class. A nil answer, which also covers a controller without a
// data owner, falls back to the base controller's class.
template <class TBase>
TCollectionItemClass TcxGridDataControllerGlue<TBase>::GetSummaryItemClass() {
  TCollectionItemClass cls = cx_grid_dc::SummaryItemClass(DataOwner());
  return cls ? cls : TBase::GetSummaryItemClass();
}

template <class TBase>
TCollectionItemClass TcxGridDataControllerGlue<TBase>::GetSummaryGroupItemLinkClass() {
  TCollectionItemClass cls = cx_grid_dc::SummaryGroupItemLinkClass(DataOwner());
  return cls ? cls : TBase::GetSummaryGroupItemLinkClass();
}

// The base controller handles the change first, so the view is told only after that call has
// returned.
template <class TBase>
void TcxGridDataControllerGlue<TBase>::FilterChanged() {
  TBase::FilterChanged();
  if (IcxGridDataOwner* owner = DataOwner()) owner->FilterChanged();
}

template <class TBase>
void TcxGridDataControllerGlue<TBase>::BeginUpdate() {
  if (TcxCustomGridView* view = GridView()) view->BeginUpdate();
  TBase::BeginUpdate();
}

// Ends the two brackets BeginUpdate opened, in reverse order. Each BeginUpdate needs one matching
// call.
template <class TBase>
void TcxGridDataControllerGlue<TBase>::EndUpdate() {
  TcxCustomGridView* view = GridView();
  // The guard releases the view even when the base EndUpdate raises. Without it the view's update
  // count would stay one too high and the view would remain locked.
  ScopeExit endView([view] {
    if (view) view->EndUpdate();
  });
  TBase::EndUpdate();
}

template <class TBase>
TObject* TcxGridDataControllerGlue<TBase>::CreateDetailLinkObject(TcxCustomDataRelation* ARelation, int32_t ARecordIndex) {
  return cx_grid_dc::CreateDetailLinkObject(ARelation, ARecordIndex);
}

template <class TBase>
TcxCustomDataController* TcxGridDataControllerGlue<TBase>::GetDetailDataControllerByLinkObject(TObject* ALinkObject) {
  return cx_grid_dc::DetailDataControllerByLinkObject(ALinkObject);
}

template <class TBase>
String TcxGridDataControllerGlue<TBase>::GetDisplayText(int32_t ARecordIndex, int32_t AItemIndex) {
  // The base text is passed as a callable instead of a finished string. The TBase qualification
  // matters: an unqualified call would dispatch back to this override and recurse.
  return cx_grid_dc::DisplayText(this, DataItem(AItemIndex), ARecordIndex, AItemIndex,
                                 [&] { return TBase::GetDisplayText(ARecordIndex, AItemIndex); });
}

template <class TBase>
String TcxGridDataControllerGlue<TBase>::GetItemCaption(int32_t AItemIndex) {
  IcxGridDataItem* item = DataItem(AItemIndex);
  return item ? item->GetCaption() : String();
}

// With a data owner the view's item list is the authority, and the base lookup serves only a
// controller without one. The range check keeps bad indexes away from the view: with 3 items,
// indexes 0 to 2 are passed on, while -1 and 3 give nil.
template <class TBase>
TObject* TcxGridDataControllerGlue<TBase>::GetItem(int32_t AIndex) {
  IcxGridDataOwner* owner = DataOwner();
  if (!owner) return TBase::GetItem(AIndex);
  return AIndex >= 0 && AIndex < owner->GetItemCount() ? owner->GetItem(AIndex) : nullptr;
}

template <class TBase>
bool TcxGridDataControllerGlue<TBase>::GetItemSortByDisplayText(int32_t AItemIndex, bool ADefault) {
  IcxGridDataItem* item = DataItem(AItemIndex);
  return item ? item->GetSortByDisplayText(ADefault) : ADefault;
}

template <class TBase>
void TcxGridDataControllerGlue<TBase>::DoValueTypeClassChanged(int32_t AItemIndex) {
  cx_grid_dc::ValueTypeClassChanged(DataItem(AItemIndex));
}

// The open editor's value is written after the base update has run. A data owner is optional;
// without one only the base part happens.
template <class TBase>
void TcxGridDataControllerGlue<TBase>::DoUpdateData() {
  TBase::DoUpdateData();
  if (IcxGridDataOwner* owner = DataOwner()) owner->UpdateEditingValue();
}

// Without a data owner both navigator questions answer false, so such a controller reports neither
// the beginning nor the end.
template <class TBase>
bool TcxGridDataControllerGlue<TBase>::GetNavigatorIsBOF() {
  IcxGridDataOwner* owner = DataOwner();
  return owner && owner->IsFirstRecordFocused();
}

template <class TBase>
bool TcxGridDataControllerGlue<TBase>::GetNavigatorIsEOF() {
  IcxGridDataOwner* owner = DataOwner();
  return owner && owner->IsLastRecordFocused();
}

// The template's bodies live in this source, so both bases must be instantiated here for other
// units to link. These lines have to stay below the bodies, because an explicit instantiation
// covers only the members already defined at that point.
template class TcxGridDataControllerGlue<TcxDataController>;
template class TcxGridDataControllerGlue<TcxDBDataController>;

// ---- TcxGridDataController ----

TcxGridDataController::~TcxGridDataController() { delete FHeldData; }

// Loads the bytes ReadData kept, once the base class has done its own deferred work. With nothing
// held it stops there, so one block of bytes is loaded at most once.
void TcxGridDataController::DoDeferredNotifications() {
  inherited::DoDeferredNotifications();
  if (!FHeldData) return;
  TMemoryStream* data = FHeldData;
  // The field is cleared before loading starts, and the local guard takes over the stream. A
  // nested call, or a later one after a failed load, then finds nothing held and cannot load or
  // free the same stream again.
  FHeldData = nullptr;
  ScopeExit freeData([data] { delete data; });
  // Bytes that end early are as damaged as bytes that do not match: one error for both.
  try {
    LoadFromStream(data);
  } catch (const EReadError&) {
    RaiseControllerError(cxSDataInvalidStreamFormat);
  }
}

TClass TcxGridDataController::GetItemDataBindingClass() { return TcxGridItemDataBinding::StaticClass(); }

TClass TcxGridDataController::GetItemDefaultValuesProviderClass() { return TcxGridDefaultValuesProvider::StaticClass(); }

// Copies through the stream format: what the source's SaveToStream writes is exactly what this
// controller reads back. The stream must be rewound first, since saving leaves its position at the
// end.
void TcxGridDataController::AssignData(TcxCustomDataController* ADataController) {
  TMemoryStream stream;
  ADataController->SaveToStream(&stream);
  stream.SetPosition(0);
  LoadFromStream(&stream);
}

// The last argument is the condition for writing: a controller without records leaves "Data" out
// of the form. Reading does not depend on it.
void TcxGridDataController::DefineProperties(TFiler* Filer) {
  inherited::DefineProperties(Filer);
  Filer->DefineBinaryProperty("Data", TStreamProc(this, &TcxGridDataController::ReadData),
                              TStreamProc(this, &TcxGridDataController::WriteData), GetRecordCount() > 0);
}

// Reads a four-byte length and then that many bytes, the layout WriteData produces. The bytes are
// only kept here; DoDeferredNotifications turns them into records.
void TcxGridDataController::ReadData(TStream* AStream) {
  // The length comes from the file: it must fit in what follows before anything is allocated for it.
  const int64_t left = AStream->Size() - AStream->Position();
  if (left < 4) RaiseControllerError(cxSDataInvalidStreamFormat);
  int32_t length = 0;
  AStream->ReadBuffer(&length, 4);
  // The four length bytes are already consumed, so the limit is what was left minus 4. With 14
  // bytes left a length of 10 passes, while 11 or a negative length raises. A length of 0 is
  // accepted and holds an empty stream.
  if (length < 0 || length > left - 4) RaiseControllerError(cxSDataInvalidStreamFormat);
  auto* data = new TMemoryStream();
  ScopeExit freeData([data] { delete data; });
  if (length > 0) data->CopyFrom(AStream, length);
  data->SetPosition(0);
  // The earlier bytes are dropped only now, after the new ones were read completely, so a failed
  // read leaves them in place. Dismissing the guard then leaves FHeldData as the sole owner.
  delete FHeldData;
  FHeldData = data;
  freeData.Dismiss();
}

// The data goes to memory first because its length has to precede it. Ten bytes of data become 14
// in the form: four for the length, then the ten.
void TcxGridDataController::WriteData(TStream* AStream) {
  TMemoryStream data;
  SaveToStream(&data);
  const int32_t length = static_cast<int32_t>(data.Size());
  AStream->WriteBuffer(&length, 4);
  if (length > 0) AStream->WriteBuffer(data.Memory(), length);
}

// ---- remembered filter values -----------------------------------------------------------------------------------

bool TcxGridFilterMRUValueItem::Matches(TcxMRUItem* AItem) {
  auto* other = dynamic_cast<TcxGridFilterMRUValueItem*>(AItem);
  // Only the values are compared. Two items with equal values match even when their display texts
  // differ.
  return other && CompareVariantValues(Value, other->Value) == 0;
}

void TcxGridFilterMRUValueItems::Add(const Variant& AValue, const String& ADisplayText) {
  TcxMRUItems::Add(New<TcxGridFilterMRUValueItem>(AValue, ADisplayText));
}

void TcxGridFilterMRUValueItems::AddToValueList(TcxDataFilterValueList* AValueList) {
  for (int32_t i = 0; i < Count(); ++i) AValueList->Add(fviMRU, Items(i)->Value, Items(i)->DisplayText, true);
}

// ---- TcxGridDefaultValuesProvider ----------------------------------------------------------------------------------

TcxGridItemDataBinding* TcxGridDefaultValuesProvider::DataBinding() const {
  // The owner is the binding that passed itself in when it created the provider in
  // AfterConstruction. Any other owner gives nil, which ItemHasDisplayFormat answers with false.
  return dynamic_cast<TcxGridItemDataBinding*>(Owner());
}

bool TcxGridDefaultValuesProvider::HasDisplayFormat(bool AIsCurrencyValueAccepted) {
  return ItemHasDisplayFormat(DataBinding(), AIsCurrencyValueAccepted);
}

// A text handler on the item settles the question before the data controller is needed. Next comes
// stored text, and last the currency type, which counts only if the caller accepts it: a currency
// item without handler or stored text gives true or false according to that flag.
bool TcxGridDefaultValuesProvider::ItemHasDisplayFormat(TcxGridItemDataBinding* binding,
                                                        bool AIsCurrencyValueAccepted) {
  if (!binding) return false;
  IcxGridDataItem* item = binding->DataItem();
  if (item && item->HasDataTextHandler()) return true;
  TcxCustomDataController* dataController = binding->DataController();
  const int32_t index = binding->ItemIndex();
  if (!dataController || index < 0 || index >= dataController->GetItemCount()) return false;
  if (dataController->IsItemTextStored(index)) return true;
  return AIsCurrencyValueAccepted && dataController->GetItemValueTypeClass(index) == TcxCurrencyValueType::StaticClass();
}

// ---- TcxGridItemDataBinding ----------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxGridItemDataBinding) {
  prop("ValueType", &TcxGridItemDataBinding::ValueType, &TcxGridItemDataBinding::SetValueType)
      .Stored(&TcxGridItemDataBinding::IsValueTypeStored);
}

TcxGridItemDataBinding::~TcxGridItemDataBinding() {
  FreeObject(FFilterMRUValueItems);
  FreeObject(FDefaultValuesProvider);
}

// The helpers are made here and not in the constructor, because GetFilterMRUValueItemsClass is
// virtual and a base constructor would not reach a derived override. The limit is set last, as it
// needs the list to exist.
void TcxGridItemDataBinding::AfterConstruction() {
  inherited::AfterConstruction();
  TClass providerClass = TcxGridDefaultValuesProvider::StaticClass();
  // The provider class comes from the data controller the item's view has at this moment. An item
  // that has no view yet gets the plain grid provider.
  if (auto* info = dynamic_cast<IcxGridDataControllerInfo*>(DataController()))
    providerClass = info->GetItemDefaultValuesProviderClass();
  FDefaultValuesProvider = CreateAs<TcxCustomEditDefaultValuesProvider>(providerClass, this);
  FFilterMRUValueItems = CreateAs<TcxGridFilterMRUValueItems>(GetFilterMRUValueItemsClass());
  UpdateFilterMRUValueItemsLimit();
}

// Copies Data and the value type. The remembered filter values and the layout item ID stay those
// of the target.
void TcxGridItemDataBinding::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TcxGridItemDataBinding*>(Source)) {
    SetData(source->Data());
    SetValueType(source->ValueType());
    return;
  }
  inherited::Assign(Source);
}

TcxCustomGridView* TcxGridItemDataBinding::GridView() const {
  IcxGridDataItem* item = DataItem();
  return item ? item->GetGridView() : nullptr;
}

TcxCustomDataController* TcxGridItemDataBinding::DataController() const {
  TcxCustomGridView* view = GridView();
  return view ? view->DataController() : nullptr;
}

// The index is looked up on every call and not cached, so it follows changes in the view's item
// order.
int32_t TcxGridItemDataBinding::ItemIndex() const {
  auto* owner = dynamic_cast<IcxGridDataOwner*>(GridView());
  return owner ? owner->IndexOfItem(FItem) : -1;
}

void TcxGridItemDataBinding::SetData(TObject* Value) {
  if (FData == Value) return;
  FData = Value;
  if (IcxGridDataItem* item = DataItem()) item->BindingDataChanged();
}

TcxValueTypeClass TcxGridItemDataBinding::GetValueTypeClass() const {
  TcxCustomDataController* dataController = DataController();
  const int32_t index = ItemIndex();
  if (!dataController || index < 0 || index >= dataController->GetItemCount()) return nullptr;
  return dataController->GetItemValueTypeClass(index);
}

String TcxGridItemDataBinding::ValueType() const {
  TcxValueTypeClass cls = GetValueTypeClass();
  return cls ? String(cls->ClassName()) : String();
}

// An empty name stands for no value type. An unregistered name raises even when the item is
// outside a view, because the name is checked before the index.
void TcxGridItemDataBinding::SetValueType(const String& Value) {
  TcxValueTypeClass cls = nullptr;
  if (!Value.empty()) {
    cls = cxValueTypeClassList()->FindByClassName(Value);
    // An item without a value type would silently read and write nothing: an unknown name is an error.
    if (!cls) RaiseControllerError(Format(kUnknownValueType, {Value}));
  }
  // Setting the current type again stops here, so the remembered filter values are not cleared for
  // nothing.
  if (cls == GetValueTypeClass()) return;
  TcxCustomDataController* dataController = DataController();
  const int32_t index = ItemIndex();
  if (!dataController || index < 0 || index >= dataController->GetItemCount()) return;
  // The data controller tells the item back through DoValueTypeClassChanged.
  dataController->ChangeValueTypeClass(index, cls);
}

TcxEditRepositoryItem* TcxGridItemDataBinding::GetDefaultRepositoryItem() {
  TcxEditDataRegisteredRepositoryItems* items = EditDataRepositoryItems();
  return items ? items->ItemForValueType(GetValueTypeClass()) : nullptr;
}

void TcxGridItemDataBinding::ValueTypeClassChanged() { FFilterMRUValueItems->Clear(); }

void TcxGridItemDataBinding::UpdateFilterMRUValueItemsLimit() {
  if (auto* owner = dynamic_cast<IcxGridDataOwner*>(GridView()))
    FFilterMRUValueItems->SetLimit(owner->GetFilterMRUItemsListCount());
}

// The display text is settled in steps: the caller's text, else the value as a string, and then
// the item's handler may replace it. Value 42 with an empty text reaches the handler as "42"; a
// null value with an empty text reaches it still empty.
TcxFilterCriteriaItem* TcxGridItemDataBinding::AddToFilter(TcxFilterCriteriaItemList* AParent,
                                                         TcxFilterOperatorKind AOperatorKind, const Variant& AValue,
                                                         const String& ADisplayText, bool AReplace) {
  String displayText = ADisplayText;
  if (displayText.empty() && !VarIsNull(AValue)) displayText = VarToStr(AValue);
  if (IcxGridDataItem* item = DataItem()) item->DoGetFilterDisplayText(AValue, displayText);
  TcxDataFilterCriteria* filter = DataController()->Filter();
  // Old conditions must go before the new one is added. The new condition is linked to the same
  // item, so removing afterwards would take it away too.
  if (AReplace) filter->RemoveItemByItemLink(FItem);
  return filter->AddItem(AParent, FItem, AOperatorKind, AValue, displayText);
}

// Fills the value list and then the lines from it. The item's handler runs before the remembered
// values are appended, so it does not see them. These are added only if both the view's option and
// the item's own option allow it.
void TcxGridItemDataBinding::GetFilterStrings(TStrings* AStrings, TcxDataFilterValueList* AValueList) {
  IcxGridDataItem* item = DataItem();
  AValueList->Load(ItemIndex());
  if (item) item->DoGetFilterValues(AValueList);
  auto* owner = dynamic_cast<IcxGridDataOwner*>(GridView());
  if (owner && item && owner->GetFilterMRUItemsList() && item->GetFilteringMRUItemsList())
    FFilterMRUValueItems->AddToValueList(AValueList);
  AStrings->BeginUpdate();
  ScopeExit endUpdate([AStrings] { AStrings->EndUpdate(); });
  AStrings->Clear();
  // Line i stands for entry i of the value list.
  for (int32_t i = 0; i < AValueList->Count(); ++i) {
    const TcxFilterValueItem& entry = AValueList->GetItem(i);
    String text = entry.EntryText;
    // The handler works on a copy, so it changes the line shown and leaves the entry's own text
    // alone. Each entry must yield exactly one line, or the line numbers would no longer match the
    // value list.
    if (item) item->DoGetFilterDisplayText(entry.ItemValue, text);
    AStrings->AddObject(text, nullptr);
  }
}

bool TcxGridItemDataBinding::GetFiltered() {
  TcxCustomDataController* dataController = DataController();
  return dataController && dataController->Filter()->FindItemByItemLink(FItem) != nullptr;
}

void TcxGridItemDataBinding::SetFiltered(bool Value) {
  if (Value) return;
  if (TcxCustomDataController* dataController = DataController()) dataController->Filter()->RemoveItemByItemLink(FItem);
}

// ---- what both grid data controllers ask their view ----------------------------------------------------------------

namespace cx_grid_dc {

// Without a data owner there is nobody to forbid it, so each row counts as selectable.
bool CanSelectRow(IcxGridDataOwner* AOwner, int32_t ARow) { return !AOwner || AOwner->CanSelectRecord(ARow); }

// The answer is the index of the first visible child level, or -1 if there is none. While the grid
// control is being destroyed it is also -1, and the child levels are not consulted.
int32_t DefaultActiveRelationIndex(TcxCustomGridView* AView) {
  TcxGridLevel* level = AView ? AView->Level() : nullptr;
  if (!level || (AView->Control() && AView->Control()->IsDestroying())) return -1;
  TcxGridLevel* first = level->FirstVisibleItem();
  return first ? first->Index() : -1;
}

int32_t ItemID(TObject* AItem) {
  auto* item = dynamic_cast<IcxGridDataItem*>(AItem);
  return item ? item->GetID() : -1;
}

TCollectionItemClass SummaryItemClass(IcxGridDataOwner* AOwner) { return AOwner ? AOwner->GetSummaryItemClass() : nullptr; }

TCollectionItemClass SummaryGroupItemLinkClass(IcxGridDataOwner* AOwner) {
  return AOwner ? AOwner->GetSummaryGroupItemLinkClass() : nullptr;
}

// The link object of a detail is the view its level creates. DetailDataControllerByLinkObject
// makes the return trip from that view to its data controller. A relation whose item is not a grid
// level gives nil.
TObject* CreateDetailLinkObject(TcxCustomDataRelation* ARelation, int32_t ARecordIndex) {
  auto* level = dynamic_cast<TcxGridLevel*>(ARelation->Item());
  return level ? level->CreateLinkedView(ARelation, ARecordIndex) : nullptr;
}

TcxCustomDataController* DetailDataControllerByLinkObject(TObject* ALinkObject) {
  auto* view = dynamic_cast<TcxCustomGridView*>(ALinkObject);
  return view ? view->DataController() : nullptr;
}

// Last stop of a type change, reached from SetValueType through the data controller. The binding
// clears its remembered values first, then the item itself is told.
void ValueTypeClassChanged(IcxGridDataItem* AItem) {
  if (!AItem) return;
  if (TcxGridItemDataBinding* binding = AItem->GetDataBinding()) binding->ValueTypeClassChanged();
  AItem->ValueTypeClassChanged();
}

String PropertiesDisplayText(TcxCustomDataController* ADataController, IcxGridDataItem* AItem, int32_t ARecordIndex,
                             int32_t AItemIndex, bool& AHandled) {
  TcxCustomEditProperties* properties = AItem ? AItem->GetProperties() : nullptr;
  // The properties format the text only when they work from the cell's value. Otherwise AHandled
  // is false and the empty result means "not answered", not an empty cell, so callers must test
  // the flag.
  AHandled = properties && properties->GetEditValueSource(false) == evsValue;
  return AHandled ? Utf16ToUtf8(properties->GetDisplayText(ADataController->GetValue(ARecordIndex, AItemIndex))) : String();
}

// AText goes in as the text found so far and the item may change it. Without an item it stays as
// it was.
void ItemDataText(IcxGridDataItem* AItem, int32_t ARecordIndex, String& AText) {
  if (AItem) AItem->DoGetDataText(ARecordIndex, AText);
}

}  // namespace cx_grid_dc

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxGridDataController)
RTL_DEFINE_CLASS(TcxGridFilterMRUValueItem)
RTL_DEFINE_CLASS(TcxGridFilterMRUValueItems)
RTL_DEFINE_CLASS(TcxGridItemDataBinding)
RTL_DEFINE_CLASS(TcxGridDefaultValuesProvider)

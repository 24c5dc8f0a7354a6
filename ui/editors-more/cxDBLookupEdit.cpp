/*
 * Connects a lookup editor's properties to a list dataset through the data controller that a
 * derived lookup kind supplies. Changed is the hub: the setters for grid mode, key fields and list
 * fields end there when something really changed, and it empties the text cache, passes the mode
 * on and rebinds to the lookup field. The presence of FLookupList is the grid mode flag, and
 * FLookupField decides whether keys and list field may be set by hand. Searches that move the list
 * dataset run between BeginListUpdate and EndListUpdate, which must stay paired.
 */
#include "ui/editors-more/cxDBLookupEdit.h"

#include <vector>

#include "db/DB.h"
#include "rtl/ScopeExit.h"
#include "rtl/SysUtils.h"
#include "ui/base/cxClasses.h"
#include "ui/data/cxDBData.h"
#include "ui/data/cxDataStorage.h"
#include "ui/editors-more/cxCheckBox.h"
#include "ui/editors-more/cxDBEdit.h"
#include "ui/editors-more/detail/cxFieldChars.h"
#include "ui/editors-more/detail/cxFieldNames.h"

namespace {

// Plain function that GetLookupDataClass hands out next to the metaclass, so that the editor can
// create the matching lookup data without naming its type.
IcxTextEditLookupData* DBLookupEditCreateLookupData(TcxCustomTextEdit* AEdit) {
  return New<TcxCustomDBLookupEditLookupData>(AEdit);
}

// Dataset and variant errors of a list search count as "not found"; anything else is a real fault.
template <class F>
bool DBLookupTry(F&& AAction) {
  try {
    return AAction();
  } catch (const EDatabaseError&) {
    return false;
  } catch (const EVariantError&) {
    return false;
  } catch (const EConvertError&) {
    return false;
  }
}

// Walks from the lookup field's dataset up through its masters; a list that reads any of them would feed
// the editor's own changes back into its list. The walk stops at a dataset already seen (a master chain
// that loops would otherwise never end).
void DBLookupCheckCircular(TField* ALookupField, TDataSet* AListDataSet) {
  if (!AListDataSet) return;
  std::vector<TDataSet*> seen;
  // Starts at the edited dataset itself, so a list reading that one is refused in the first round.
  // If an orders dataset has customers as its master, a list on customers is refused in the
  // second.
  for (TDataSet* dataSet = ALookupField->DataSet(); dataSet;) {
    if (dataSet == AListDataSet) DatabaseError(cxSEditorCircularDataLink);
    for (TDataSet* s : seen)
      if (s == dataSet) return;
    seen.push_back(dataSet);
    TDataSource* master = dataSet->DataSource();
    dataSet = master ? master->DataSet() : nullptr;
  }
}

// A key that names no record: Null, Empty, or an array of nothing but Nulls. Looking one up would walk (and in
// grid mode fetch) the whole list for nothing.
bool DBLookupIsNullKey(const Variant& AKey) {
  if (VarIsNull(AKey) || VarIsEmpty(AKey)) return true;
  if (!VarIsArray(AKey)) return false;
  // One real part is enough to make a key worth looking up: [Null, Null] counts as null, [Null, 5]
  // does not. An array without elements never enters the loop and counts as null too.
  for (int64_t i = VarArrayLowBound(AKey, 1); i <= VarArrayHighBound(AKey, 1); ++i)
    if (!VarIsNull(VarArrayGet(AKey, {static_cast<int32_t>(i)}))) return false;
  return true;
}

}  // namespace

// ---- TcxCustomDBLookupEditProperties -------------------------------------------------------------------------

TcxCustomDBLookupEditProperties::TcxCustomDBLookupEditProperties(TPersistent* AOwner)
    : TcxCustomLookupEditProperties(AOwner) {}

TcxCustomDBLookupEditProperties::~TcxCustomDBLookupEditProperties() {
  // The notificator goes first, so a field destroyed later can no longer call back into this
  // object. FLookupField is only watched, not owned, and is therefore not freed.
  if (FFreeNotificator) FFreeNotificator->Free();
  if (FLookupSource) FLookupSource->Free();
  if (FLookupList) FLookupList->Free();
}

void TcxCustomDBLookupEditProperties::Assign(TPersistent* Source) {
  inherited::Assign(Source);
  // Keys are copied only while no lookup field defines them; otherwise SetKeyFieldNames would
  // throw in the middle of the assignment.
  if (auto* source = dynamic_cast<TcxCustomDBLookupEditProperties*>(Source))
    if (!IsDefinedByField()) SetKeyFieldNames(source->KeyFieldNames());
}

void TcxCustomDBLookupEditProperties::Changed() {
  // Cached texts were read with the old keys and list field, so none may survive a change. The
  // controller learns the mode before the syncs below, which may set its data source and keys.
  // Those setters can call Changed again; the nested call ends quickly because SyncWithLookupField
  // has already recorded the field.
  if (FLookupList) FLookupList->Clear();
  if (TcxDBDataController* controller = GetListDBDataController())
    controller->DataModeController()->SetGridMode(GridMode());
  SyncWithLookupField();
  SyncListFieldWithLookupField();
  inherited::Changed();
}

TClass TcxCustomDBLookupEditProperties::GetContainerClass() const { return TcxCustomDBLookupEdit::StaticClass(); }

TcxTextEditLookupDataClass TcxCustomDBLookupEditProperties::GetLookupDataClass() {
  return TcxTextEditLookupDataClass{TcxCustomDBLookupEditLookupData::StaticClass(), &DBLookupEditCreateLookupData};
}

int32_t TcxCustomDBLookupEditProperties::GetEditValueSource(bool AEditFocused) const {
  // Focus makes a difference here only while a lookup field is bound; without one the inherited
  // choice stands.
  if (FLookupField) return AEditFocused ? 2 : 1;
  return inherited::GetEditValueSource(AEditFocused);
}

TDataSet* TcxCustomDBLookupEditProperties::ListDataSet() {
  TcxDBDataController* controller = GetListDBDataController();
  return controller ? controller->DataSet() : nullptr;
}

TField* TcxCustomDBLookupEditProperties::GetListField() {
  const int32_t index = GetEffectiveListFieldIndex();
  return index < 0 ? nullptr : GetListColumnField(index);
}

bool TcxCustomDBLookupEditProperties::IsTextKey() {
  const String keys = KeyFieldNames();
  TDataSet* dataSet = ListDataSet();
  // A key of several fields, such as "Id;Code", can never be a single text. With the one key
  // "Code" the answer is true only if the list column shows that same field object, not merely one
  // with equal values.
  if (keys.empty() || keys.find(';') != String::npos || !dataSet) return false;
  TField* key = dataSet->FindField(keys);
  return key && key == GetListField();
}

TAlignment TcxCustomDBLookupEditProperties::GetDefaultHorzAlignment() {
  if (TField* field = GetListField()) return field->Alignment();
  return inherited::GetDefaultHorzAlignment();
}

int32_t TcxCustomDBLookupEditProperties::GetDefaultMaxLength() {
  if (TField* field = GetListField()) return field->Size();
  return inherited::GetDefaultMaxLength();
}

bool TcxCustomDBLookupEditProperties::GetIncrementalFiltering() {
  // Grid mode has only a window of the records loaded, so filtering while typing would miss
  // matches outside it.
  return !GridMode() && inherited::GetIncrementalFiltering();
}

int32_t TcxCustomDBLookupEditProperties::GetListFieldIndex() {
  // While bound, the position is looked up by name each time, so it stays right when columns are
  // reordered. It is -1 when no column shows the result field.
  if (FLookupField) return FindListColumnByFieldName(FLookupField->LookupResultField());
  return inherited::GetListFieldIndex();
}

void TcxCustomDBLookupEditProperties::CheckNotDefinedByField() {
  // FFromField is true only while SyncWithLookupField applies the field's own definition, which
  // has to pass through the same setters that refuse a manual change.
  if (IsDefinedByField() && !FFromField) throw EcxEditError(cxSEditorLookupFieldDefined);
}

void TcxCustomDBLookupEditProperties::SetListFieldIndex(int32_t Value) {
  CheckNotDefinedByField();
  inherited::SetListFieldIndex(Value);
}

Variant TcxCustomDBLookupEditProperties::GetNullKey() {
  // The null key has the shape of a real one: "Id" gives Null, "Id;Code" gives the array [Null,
  // Null]. DBLookupIsNullKey recognizes both.
  const std::vector<String> names = cx_editors_more_detail::SplitFieldNames(KeyFieldNames());
  if (names.size() < 2) return Null();
  return VarArrayOf(std::vector<Variant>(names.size(), Null()));
}

void TcxCustomDBLookupEditProperties::BeginListUpdate() {
  inherited::BeginListUpdate();
  TcxDBDataController* controller = GetListDBDataController();
  if (controller && controller->IsGridMode()) {
    controller->BeginLocate();
    // Counts the locate brackets really opened. EndListUpdate goes by this count and not by the
    // current mode, so switching grid mode between the two calls cannot leave a bracket open or
    // close one too many.
    ++FLocateCount;
  }
}

void TcxCustomDBLookupEditProperties::EndListUpdate() {
  if (FLocateCount > 0) {
    --FLocateCount;
    if (TcxDBDataController* controller = GetListDBDataController()) controller->EndLocate();
  }
  inherited::EndListUpdate();
}

int32_t TcxCustomDBLookupEditProperties::FindRecordByText(int32_t AItemIndex, const String& AText,
                                                          bool APartialCompare) {
  // With all records loaded the inherited search does the work. In grid mode the dataset has to
  // search, since the match may lie outside the window.
  if (!GridMode()) return inherited::FindRecordByText(AItemIndex, AText, APartialCompare);
  TcxDBDataController* controller = GetListDBDataController();
  TDataSet* dataSet = ListDataSet();
  TField* field = AItemIndex >= 0 && AItemIndex < GetListColumnCount() ? GetListColumnField(AItemIndex) : nullptr;
  if (!controller || !dataSet || !dataSet->Active() || !field) return -1;
  bool found;
  {
    BeginListUpdate();
    ScopeExit guard([&] { EndListUpdate(); });
    TLocateOptions options{loCaseInsensitive};
    // With partial compare "ab" finds "Abbott"; without it only a whole value such as "AB"
    // matches.
    if (APartialCompare) options += loPartialKey;
    found = DBLookupTry([&] { return dataSet->Locate(field->FieldName(), Variant(AText), options); });
  }
  // The loaded window follows the dataset's new position when the locate bracket ends; the record is the
  // window's record with the dataset's current key.
  if (!found) return -1;
  const int32_t record = controller->LocateByKeyFields();
  // When no loaded record is found by the current key, the focused one is the answer, which may
  // itself be negative.
  return record >= 0 ? record : controller->GetFocusedRecordIndex();
}

String TcxCustomDBLookupEditProperties::GetKeyDisplayText(const Variant& AKey) {
  const int32_t index = GetEffectiveListFieldIndex();
  TcxDBDataController* controller = GetListDBDataController();
  if (index < 0 || !controller || DBLookupIsNullKey(AKey)) return String();
  if (FLookupList) {
    int32_t position;
    // On a miss, Find leaves in position the place where the key belongs, and Insert below uses
    // it. The cache must therefore not change between the two calls.
    if (FLookupList->Find(AKey, position)) return FLookupList->Items(position).DisplayText;
    String text;
    {
      BeginListUpdate();
      ScopeExit guard([&] { EndListUpdate(); });
      TDataSet* dataSet = controller->DataSet();
      TField* field = GetListColumnField(index);
      // A closed dataset, a missing column field or a failed search leaves the text empty.
      if (dataSet && dataSet->Active() && field &&
          DBLookupTry([&] { return dataSet->Locate(KeyFieldNames(), AKey, TLocateOptions()); }))
        text = field->AsString();
    }
    // The answer (also an empty one) is kept, so the same key never moves the list dataset again.
    FLookupList->Insert(position, AKey, text);
    return text;
  }
  // Stays -1 if the search throws, because DBLookupTry swallows the error before the assignment.
  // Its own result is ignored here; only record tells whether the key was found.
  int32_t record = -1;
  DBLookupTry([&] {
    record = controller->FindRecordIndexByKey(AKey);
    return true;
  });
  return record < 0 ? String() : controller->GetDisplayText(record, index);
}

void TcxCustomDBLookupEditProperties::SetGridMode(bool Value) {
  if (Value == GridMode()) return;
  // Creating or deleting the cache is the switch itself, so it has to happen before Changed, which
  // reads GridMode to configure the controller.
  if (Value) {
    FLookupList = New<TcxLookupList>();
  } else {
    FLookupList->Free();
    FLookupList = nullptr;
  }
  Changed();
}

String TcxCustomDBLookupEditProperties::KeyFieldNames() {
  TcxDBDataController* controller = GetListDBDataController();
  return controller ? controller->KeyFieldNames() : String();
}

void TcxCustomDBLookupEditProperties::SetKeyFieldNames(const String& Value) {
  // Checked before the comparison, so with a bound lookup field even an unchanged value is
  // refused. Without a controller the names have nowhere to be kept and the call does nothing.
  CheckNotDefinedByField();
  TcxDBDataController* controller = GetListDBDataController();
  if (!controller || controller->KeyFieldNames() == Value) return;
  controller->SetKeyFieldNames(Value);
  Changed();
}

String TcxCustomDBLookupEditProperties::ListFieldNames() {
  String names;
  for (int32_t i = 0; i < GetListColumnCount(); ++i) {
    if (i) names += ";";
    names += GetListColumnFieldName(i);
  }
  return names;
}

void TcxCustomDBLookupEditProperties::SetListFieldNames(const String& Value) {
  // The lists are compared after the whole edit, because the sync may put back the lookup result
  // column that the new names left out. The inner block closes the column update first, so Changed
  // sees finished columns.
  const String previous = ListFieldNames();
  {
    BeginListColumnsUpdate();
    ScopeExit guard([&] { EndListColumnsUpdate(); });
    SetListColumnFieldNames(Value);
    SyncListFieldWithLookupField();
    CheckListFieldIndex();
  }
  if (ListFieldNames() != previous) Changed();
}

TField* TcxCustomDBLookupEditProperties::GetBoundLookupField() {
  auto* provider = dynamic_cast<TcxCustomDBEditDefaultValuesProvider*>(DefaultValuesProvider());
  TField* field = provider ? provider->Field() : nullptr;
  // A field under destruction counts as none, so the sync started by its removal cannot bind to it
  // again.
  if (!field || !field->Lookup() || field->ComponentState().Contains(csDestroying)) return nullptr;
  return field;
}

void TcxCustomDBLookupEditProperties::SyncWithLookupField() {
  TField* field = GetBoundLookupField();
  // Besides saving work, this ends the recursion: the setters below call Changed, which comes back
  // here with the field already stored.
  if (field == FLookupField) return;
  // A circular list is refused before anything is bound.
  if (field) DBLookupCheckCircular(field, field->LookupDataSet());
  FLookupField = field;
  if (!field) {
    if (FFreeNotificator) FFreeNotificator->Free();
    FFreeNotificator = nullptr;
    if (FLookupSource) FLookupSource->Free();
    FLookupSource = nullptr;
    return;
  }
  if (!FLookupSource) FLookupSource = New<TDataSource>(nullptr);
  // Each binding gets a fresh notificator, so the previous field is no longer watched.
  if (FFreeNotificator) FFreeNotificator->Free();
  FFreeNotificator = New<TcxFreeNotificator>(nullptr);
  FFreeNotificator->OnComponentRemoved = Event<TComponent*>(this, &TcxCustomDBLookupEditProperties::LookupFieldFreed);
  FFreeNotificator->FreeNotification(field);
  FLookupSource->SetDataSet(field->LookupDataSet());
  // Opens the setters guarded by CheckNotDefinedByField. Scope guards run in reverse order, so
  // EndUpdate still finds the flag set, and both are undone if a setter throws.
  const bool fromField = std::exchange(FFromField, true);
  ScopeExit restore([&] { FFromField = fromField; });
  BeginUpdate();
  ScopeExit endUpdate([&] { EndUpdate(false); });
  if (TcxDBDataController* controller = GetListDBDataController()) controller->SetDataSource(FLookupSource);
  // Existing columns are kept when one of them already shows the result field; otherwise the list
  // is replaced by that single field.
  if (FindListColumnByFieldName(field->LookupResultField()) < 0) SetListFieldNames(field->LookupResultField());
  SetKeyFieldNames(field->LookupKeyFields());
  // Written directly, past SetListFieldIndex. While the field is bound, GetListFieldIndex ignores
  // this value.
  FListFieldIndex = 0;
}

void TcxCustomDBLookupEditProperties::SyncListFieldWithLookupField() {
  if (!FLookupField) return;
  const String name = FLookupField->LookupResultField();
  if (FindListColumnByFieldName(name) >= 0) return;
  BeginListColumnsUpdate();
  ScopeExit guard([&] { EndListColumnsUpdate(); });
  AddListFieldColumn(name);
}

void TcxCustomDBLookupEditProperties::LookupFieldFreed(TComponent* AComponent) {
  if (AComponent != FLookupField) return;
  // Cleared first, because the field is going away. If no other field is bound, the sync below
  // returns at once, so the notificator is not freed inside its own callback; it and the emptied
  // source remain until the next binding or the destructor.
  FLookupField = nullptr;
  if (FLookupSource) FLookupSource->SetDataSet(nullptr);
  SyncWithLookupField();
}

void TcxCustomDBLookupEditProperties::CheckCircularLink(TDataSource* AListSource) {
  if (FLookupField) DBLookupCheckCircular(FLookupField, AListSource ? AListSource->DataSet() : nullptr);
}

// ---- TcxCustomDBLookupEditLookupData -------------------------------------------------------------------------

void TcxCustomDBLookupEditLookupData::SetCurrentKeyFromRecord(int32_t ARecordIndex) {
  TcxCustomDataController* controller = DataController();
  // No record or no controller gives a plain Null, even for a key of several fields;
  // SyncFocusWithKey treats that as no selection.
  FCurrentKey = ARecordIndex < 0 || !controller ? Null() : controller->GetRecordId(ARecordIndex);
}

void TcxCustomDBLookupEditLookupData::SyncFocusWithKey() {
  auto* properties = dynamic_cast<TcxCustomDBLookupEditProperties*>(ActiveProperties());
  TcxDBDataController* controller = properties ? properties->GetListDBDataController() : nullptr;
  if (!controller) return;
  // A null key removes the focus directly, without opening a locate bracket or searching the list.
  if (DBLookupIsNullKey(FCurrentKey)) {
    controller->ChangeFocusedRowIndex(-1);
    return;
  }
  properties->BeginListUpdate();
  ScopeExit guard([&] { properties->EndListUpdate(); });
  // The result is dropped on purpose: a key missing from the list, or a dataset error while
  // searching, is no failure of the editor.
  DBLookupTry([&] { return controller->LocateByKey(FCurrentKey); });
}

// ---- TcxCustomDBLookupEdit ------------------------------------------------------------------------------------

bool TcxCustomDBLookupEdit::IsValidChar(char32_t AChar) {
  TField* field = ActiveProperties()->GetListField();
  // Without a list field there is nothing to judge the character by, so it is accepted.
  if (!field) return true;
  return cx_editors_more_detail::FieldAcceptsChar(field, AChar);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxCustomDBLookupEditProperties)
RTL_DEFINE_CLASS(TcxCustomDBLookupEditLookupData)
RTL_DEFINE_CLASS(TcxCustomDBLookupEdit)

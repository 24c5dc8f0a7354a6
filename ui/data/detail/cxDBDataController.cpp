// The dataset-bound controller: binding items to dataset fields, keys and locating by key, reading the
// records, and the overrides through which focus and editing reach the dataset.
#include <algorithm>
#include <cstring>
#include <functional>

#include "rtl/EndOnExit.h"
#include "rtl/ScopeExit.h"
#include "ui/base/cxVariants.h"
#include "ui/data/cxDBData.h"

namespace {
// Reads the dataset's current record into a new storage record, each value once and without a variant
// where the field's class and the value type have a typed form: what the reader's value would be (the
// field's AsVariant, Null when the field is null), converted as storing that variant would convert it.
// Everything else, and every def that keeps a display text, goes through the reader.
class TDBRecordLoader {
public:
  // The columns are chosen once here, so the casts and class tests are not repeated for each
  // record. The loader keeps raw pointers to defs and fields, so it must be built after the fields
  // are bound and must not outlive a change to them. A def whose link is no dataset field gets a
  // null field, which KindOf turns into General.
  TDBRecordLoader(TcxDataStorage* AStorage, TcxValueDefReader* AReader) : FStorage(AStorage), FReader(AReader) {
    TcxValueDefs* defs = AStorage->MainDefs();
    for (int32_t i = 0; i < defs->Count(); ++i) {
      TcxValueDef* def = defs->Defs(i);
      if (!def->IsSlotted() || AReader->SkipsDef(def)) continue;
      auto* f = dynamic_cast<TcxDBDataField*>(def->Link());
      FColumns.push_back({def, f ? f->Field() : nullptr, KindOf(def, f ? f->Field() : nullptr)});
    }
  }

  // Expects a record fresh from the storage, with its values still marked null: a typed read that
  // finds a value clears the mark, and one that finds none leaves the mark as it was. The dataset
  // has to stand on the record being read.
  void Read(int32_t ARecordIndex) {
    char* b = FStorage->EnsureBuffer(ARecordIndex);
    for (const Column& c : FColumns) {
      char* cell = c.Def->DataOf(b);
      bool present = false;
      switch (c.How) {
        case Kind::Integer:
        case Kind::Smallint:
        case Kind::Word: {
          int32_t v = 0;
          present = static_cast<TIntegerField*>(c.Field)->GetValue(v);
          if (c.How == Kind::Integer) {
            std::memcpy(cell, &v, 4);
          } else {
            // Smallint and Word share this path because they take the same low 16 bits: -1 is
            // stored as 0xFFFF, and 70000 would be cut to 4464.
            const uint16_t low = static_cast<uint16_t>(v);
            std::memcpy(cell, &low, 2);
          }
          break;
        }
        case Kind::LargeInt: {
          int64_t v = 0;
          present = static_cast<TLargeintField*>(c.Field)->GetValue(v);
          std::memcpy(cell, &v, 8);
          break;
        }
        case Kind::Float: {
          double v = 0;
          present = c.Field->GetData(&v);
          std::memcpy(cell, &v, 8);
          break;
        }
        case Kind::Currency: {
          Currency v;
          present = c.Field->GetData(&v, false);
          std::memcpy(cell, &v.Value, 8);
          break;
        }
        case Kind::DateTime: {
          TDateTime v = 0;
          present = static_cast<TDateTimeField*>(c.Field)->GetValue(v);
          std::memcpy(cell, &v, 8);
          break;
        }
        case Kind::Text:
          // A null string writes nothing, so the cell stays as the new record has it. The continue
          // skips the null handling below the switch, which is meant for cells filled by memcpy.
          if (static_cast<TStringField*>(c.Field)->GetValue(FText)) c.Def->WriteString(b, FText);
          continue;
        case Kind::General:
          // The reader's value is written first and its text second, and the text only for defs
          // that keep one. These writes go through the def, so this case skips the shared null
          // handling too.
          c.Def->WriteValue(b, FReader->ReadDefValue(c.Def));
          if (c.Def->KeepsText()) c.Def->WriteText(b, FReader->ReadDefText(c.Def));
          continue;
      }
      // The cases above copy v into the cell before it is known whether the field had a value.
      // Clearing the cell here leaves a null with zero bytes instead of whatever the failed read
      // left in v.
      if (present)
        c.Def->MarkNull(b, false);
      else
        std::memset(cell, 0, static_cast<size_t>(c.Def->ValueSize()));
    }
  }

private:
  enum class Kind : uint8_t { Integer, Smallint, Word, LargeInt, Float, Currency, DateTime, Text, General };
  struct Column {
    TcxValueDef* Def;
    TField* Field;
    Kind How;
  };
  // A typed form needs both sides to match: an integer field shown through a float value type, for
  // example, matches none of the pairs and ends as General. A def that keeps text is turned away
  // first, because the typed cases write no display text.
  static Kind KindOf(TcxValueDef* ADef, TField* AField) {
    if (!AField || ADef->KeepsText()) return Kind::General;
    const TcxValueTypeClass t = ADef->TypeClass();
    if (AField->Is<TIntegerField>()) {
      if (t == TcxIntegerValueType::StaticClass()) return Kind::Integer;
      if (t == TcxSmallintValueType::StaticClass()) return Kind::Smallint;
      if (t == TcxWordValueType::StaticClass()) return Kind::Word;
    }
    if (AField->Is<TLargeintField>() && t == TcxLargeIntValueType::StaticClass()) return Kind::LargeInt;
    if (AField->Is<TFloatField>() && t == TcxFloatValueType::StaticClass()) return Kind::Float;
    // A TFMTBCDField is kept out of the Currency form and goes through the reader, as a
    // TWideStringField is kept out of the Text form below.
    if (AField->Is<TBCDField>() && !AField->Is<TFMTBCDField>() && t == TcxCurrencyValueType::StaticClass())
      return Kind::Currency;
    if (AField->Is<TDateTimeField>() && t == TcxDateTimeValueType::StaticClass()) return Kind::DateTime;
    if (AField->Is<TStringField>() && !AField->Is<TWideStringField>() && t == TcxStringValueType::StaticClass())
      return Kind::Text;
    return Kind::General;
  }

  TcxDataStorage* FStorage;
  TcxValueDefReader* FReader;
  std::vector<Column> FColumns;
  // Reused from one record to the next, so reading a string column does not need a new String for
  // each value.
  String FText;
};
}  // namespace

// ---------------------------------------------------------------------------------------------------
// Binding

TcxDBDataField* TcxDBDataController::DBField(int32_t AItemIndex) {
  // The cast is unchecked: it relies on the fields of this controller being TcxDBDataField
  // objects.
  return static_cast<TcxDBDataField*>(Fields(AItemIndex));
}

TField* TcxDBDataController::GetItemField(int32_t AItemIndex) { return DBField(AItemIndex)->Field(); }

String TcxDBDataController::GetItemFieldName(int32_t AItemIndex) { return DBField(AItemIndex)->FieldName(); }

// A lookup field is filtered by its key fields, so its name is theirs joined with semicolons: keys
// A and B give "A;B". An item without a dataset field has an empty name. Without a filter object
// the origin is ignored.
String TcxDBDataController::GetItemFilterName(int32_t AItemIndex) {
  TcxDBDataField* f = DBField(AItemIndex);
  TField* field = f->Field();
  if (!field) return String();
  const bool ignoreOrigin = Filter() ? Filter()->IgnoreOrigin() : true;
  String result;
  if (field->Lookup()) {
    for (int32_t i = 0; i < f->FieldCount(); ++i) {
      String name;
      GetFilterFieldName(f->SubFields(i)->Field(), ignoreOrigin, name);
      result += (i ? ";" : "") + name;
    }
    return result;
  }
  GetFilterFieldName(field, ignoreOrigin, result);
  return result;
}

void TcxDBDataController::ChangeFieldName(int32_t AItemIndex, const String& AFieldName) {
  TcxDBDataField* f = DBField(AItemIndex);
  if (f->FieldName() == AFieldName) return;
  BindField(f, AFieldName, false);
}

// Returns the first field that can serve as the source for another of the same name. Fields that
// already read through another are passed over, so references do not form chains, and so are
// fields with parts and fields without a name.
TcxDBDataField* TcxDBDataController::FindFieldByName(const String& AName, TcxDBDataField* AExcept) {
  for (int32_t i = 0; i < Fields()->Count(); ++i) {
    auto* f = static_cast<TcxDBDataField*>(Fields()->Fields(i));
    if (f == AExcept || f->ReferenceField() || f->FSubFields.size() > 0 || f->FieldName().empty()) continue;
    // A part of AExcept must not become its source, or a field would read through something it
    // owns.
    if (f->OwnerComposite() == AExcept) continue;
    if (IsSameFieldName(f->FieldName(), AName)) return f;
  }
  return nullptr;
}

void TcxDBDataController::BindField(TcxDBDataField* AField, const String& AName, bool ALookupKeys) {
  // The old parts go first, since both the single and the joined form start from a field without
  // parts. With ALookupKeys the name is the list of key fields and not the field's own name, so
  // FFieldName is left alone.
  AField->FreeSubFields();
  if (!ALookupKeys) AField->FFieldName = AName;
  // A name such as "A;B" becomes two internal fields, each bound by a recursive call with its
  // single name. A lookup takes this path even with one key, so that its key is held in a part.
  if (HasMultipleFieldNames(AName) || ALookupKeys) {
    std::vector<String> names;
    SplitFieldNames(AName, names);
    LockInfo();
    try {
      for (const String& name : names) {
        auto* sub = static_cast<TcxDBDataField*>(AddInternalField());
        AField->AddSubField(sub);
        BindField(sub, name, false);
      }
    } catch (...) {
      UnlockInfo();
      throw;
    }
    UnlockInfo();
    if (!ALookupKeys) {
      // A joined field has no dataset field of its own, as its values come from the parts. A
      // lookup keeps its field, which supplies the value it shows.
      AField->SetField(nullptr);
      LayoutChanged(1);
    }
    return;
  }
  // Taken before the reference changes, because afterwards the field answers with the type of the
  // field it reads through.
  const TcxValueTypeClass oldClass = AField->GetValueTypeClass();
  if (TcxDBDataField* other = FindFieldByName(AName, AField)) {
    AField->SetField(nullptr);
    AField->SetReferenceField(other);
    Change(dccData);
    // A field that reads through another takes that one's type; its item hears of it here (a field of its
    // own hears when the layout change below adapts it).
    if (AField->GetValueTypeClass() != oldClass && !AField->IsInternal()) DoValueTypeClassChanged(AField->Index());
  } else {
    // A field that stops reading through another needs a type of its own again. It starts with the
    // one it had shown, or with string if there was none, until the layout change adapts it to the
    // dataset field.
    if (AField->ReferenceField()) {
      AField->SetReferenceField(nullptr);
      AField->SetValueTypeClass(oldClass ? oldClass : TcxStringValueType::StaticClass());
    }
    AField->SetField(nullptr);
    LayoutChanged(1);
  }
}

void TcxDBDataController::AdaptFieldType(TcxDBDataField* AField) {
  // Each pass may change what the next one sees (a recreated def); stop when nothing changes.
  for (int32_t pass = 0; pass < 4; ++pass) {
    TField* field = AField->FField;
    if (!field) return;
    // Whether the stored text is needed depends on whether the item can be edited. Internal fields
    // belong to no item, so they count as not editable.
    const bool forOtherTypes = !AField->IsInternal() && CanEditItem(AField->Index());
    const bool text = NeedsStoredText(field, forOtherTypes);
    const TcxValueTypeClass cls = GetValueTypeClassForField(field);
    if (cls == AField->GetValueTypeClass()) {
      // A text flag whose change keeps the records' layout (texts made when shown either way) keeps
      // the values too.
      AField->SetTextStoredKeepingValues(text);
      const TcxValueDef* def = AField->GetValueDef();
      // Returning here needs more than a matching flag: an existing def must also really keep
      // text, or not, as the field now wants. Otherwise the def is recreated below although the
      // class is unchanged.
      if (text == AField->GetTextStored() && (!def || def->KeepsText() == AField->KeepsTextInRecords())) return;
    }
    const bool classChanged = cls != AField->GetValueTypeClass();
    // The text flag and the class change inside one begin and end pair, so the data is recreated
    // for both together. Listeners are told after the pair, when the new def is in place.
    AField->BeginRecreateData();
    AField->SetTextStored(text);
    AField->SetValueTypeClass(cls);
    AField->EndRecreateData();
    if (classChanged) ValueTypeClassChangedFor(AField);
  }
}

// Items that read through AField show its type, so they are told as well. Internal fields have no
// item and are left out of the first call.
void TcxDBDataController::ValueTypeClassChangedFor(TcxDBDataField* AField) {
  if (!AField->IsInternal()) DoValueTypeClassChanged(AField->Index());
  for (int32_t i = 0; i < GetItemCount(); ++i)
    if (Fields(i) != AField && Fields(i)->ReferenceField() == AField) DoValueTypeClassChanged(i);
}

// Binds one field to the dataset field of its name. A field that reads through another is skipped,
// since it has no binding of its own, and without a dataset the present binding is left as it is.
void TcxDBDataController::UpdateField(TcxCustomDataField* AField) {
  auto* f = dynamic_cast<TcxDBDataField*>(AField);
  if (!f || f->ReferenceField()) return;
  TDataSet* ds = GetDataSet();
  if (!ds) return;
  if (FResettingFields) {
    f->SetField(nullptr);
    return;
  }
  // Joined names stand for no single dataset field; their parts are fields in their own right and
  // are bound separately.
  if (f->FieldName().empty() || HasMultipleFieldNames(f->FieldName())) return;
  TField* field = ds->FindField(f->FieldName());
  // Compared before SetField overwrites the old pointer. The result decides below whether a
  // lookup's key parts have to be built again.
  const bool isNew = field != f->FField;
  f->SetField(field);
  if (!field) return;
  AdaptFieldType(f);
  // The key parts are rebuilt only for a different dataset field or when there are none yet.
  // Without this test each update would free them and create them anew.
  if (field->Lookup() && (isNew || f->FSubFields.empty())) BindField(f, field->KeyFields(), true);
}

void TcxDBDataController::UpdateFields() { TcxCustomDataController::UpdateFields(); }

void TcxDBDataController::DropFieldBindings() {
  // While the flag is set, UpdateField clears the bindings instead of looking names up. The guard
  // resets it even if the pass throws, as a flag left on would keep later updates from binding
  // anything.
  FResettingFields = true;
  ScopeExit reset{[this] { FResettingFields = false; }};
  UpdateFields();
}

// Compares pointers, not just names: a dataset that recreated its fields has the same names but
// other objects. A name that was not found before and is still not found counts as unchanged.
bool TcxDBDataController::FieldsStillBound() {
  TDataSet* ds = GetDataSet();
  if (!ds) return false;
  for (int32_t i = 0; i < Fields()->Count(); ++i) {
    auto* f = static_cast<TcxDBDataField*>(Fields()->Fields(i));
    if (f->ReferenceField() || f->FieldName().empty() || HasMultipleFieldNames(f->FieldName())) continue;
    if (ds->FindField(f->FieldName()) != f->FField) return false;
  }
  return true;
}

// Tells whether the loaded records can survive a layout change. Any doubt answers false, which
// costs a full reload but does not leave values stored under the wrong type.
bool TcxDBDataController::LayoutKeepsStoredValues() {
  TDataSet* ds = GetDataSet();
  // Records of an earlier open are not the dataset's, however its fields look.
  if (!FRecordsRead || !ds || !ds->Active() || ds->State() == dsInsert || IsGridMode() || !FieldsStillBound() ||
      DBProvider()->RowsOutdated())
    return false;
  for (int32_t i = 0; i < Fields()->Count(); ++i) {
    auto* f = static_cast<TcxDBDataField*>(Fields()->Fields(i));
    TField* field = f->FField;
    if (f->ReferenceField() || !field) continue;
    // Values of lookup and other fields that are not plain data do not come straight from the
    // record, so they are read again.
    if (field->Lookup() || field->FieldKind() != fkData) return false;
    // The same questions AdaptFieldType asks, but without changing anything. Text that can be made
    // from the value is not expected in the record, hence the second condition on the def.
    const bool text = NeedsStoredText(field, !f->IsInternal() && CanEditItem(f->Index()));
    const TcxValueDef* def = f->GetValueDef();
    if (!def || GetValueTypeClassForField(field) != f->GetValueTypeClass() ||
        def->KeepsText() != (text && !IsDisplayTextOfValue(field)))
      return false;
  }
  return true;
}

void TcxDBDataController::LayoutChanged(int32_t AKind) {
  // Only kind 3 may keep the records. BindField reports kind 1, so a changed binding goes through
  // the base class.
  if (AKind == 3 && LayoutKeepsStoredValues())
    UpdateItemsKeepingRecords();
  else
    TcxCustomDataController::LayoutChanged(AKind);
}

void TcxDBDataController::CheckGridModeBufferCount() {
  if (!IsGridMode() || !DBProvider()->DataLink()->Active()) return;
  // Refilling is costly and moves the window, so it is done only when the size differs. FRefilling
  // is set just for that time and is reset on an exception too.
  if (DBProvider()->DataLink()->BufferCount() == GridModeBufferCountValue()) return;
  FRefilling = true;
  ScopeExit done([this] { FRefilling = false; });
  DBProvider()->RefillGridBuffer();
}

void TcxDBDataController::ChangeValueTypeClass(int32_t AItemIndex, TcxValueTypeClass AClass) {
  // The type of a bound item follows its dataset field, so a request to change it is ignored.
  if (GetItemField(AItemIndex)) return;
  TcxCustomDataController::ChangeValueTypeClass(AItemIndex, AClass);
}

void TcxDBDataController::NotifyFieldList(TComponent* AComponent) {
  TcxCustomDataController::NotifyFieldList(AComponent);
}

bool TcxDBDataController::IsProviderField(TcxCustomDataField* AField) {
  if (TcxCustomDataController::IsProviderField(AField)) return true;
  auto* f = dynamic_cast<TcxDBDataField*>(AField);
  return f && f->Field();
}

Variant TcxDBDataController::GetFieldValue(int32_t ARecordIndex, TcxCustomDataField* AField) {
  auto* f = dynamic_cast<TcxDBDataField*>(AField);
  // A joined field stores nothing itself, so its value is put together from its parts. A lookup
  // also has parts, but those are its keys; it has its own stored value and goes to the base
  // class.
  if (f && f->IsComposite() && !f->IsLookup()) {
    std::vector<TcxCustomDataField*> subs;
    for (int32_t i = 0; i < f->FieldCount(); ++i) subs.push_back(f->SubFields(i));
    return GetRecordValues(ARecordIndex, subs);
  }
  return TcxCustomDataController::GetFieldValue(ARecordIndex, AField);
}

String TcxDBDataController::GetFieldDisplayText(int32_t ARecordIndex, TcxCustomDataField* AField) {
  auto* f = dynamic_cast<TcxDBDataField*>(AField);
  // Parts with the texts "12" and "Blue" give "12;Blue". An empty part still leaves its semicolon,
  // so the positions stay recognisable.
  if (f && f->IsComposite() && !f->IsLookup()) {
    String text;
    // g++ 12 takes the string copy inlined here for one of 2^63 bytes or more (-O2 and above): a false report.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
    for (int32_t i = 0; i < f->FieldCount(); ++i)
      text += (i ? ";" : "") + GetFieldDisplayText(ARecordIndex, f->SubFields(i));
#pragma GCC diagnostic pop
    return text;
  }
  // No text is kept in the record for such a field, so it is made from the stored value on
  // request.
  if (f && f->MakesDisplayText()) return DisplayTextOfValue(f->Field(), GetFieldValue(ARecordIndex, f));
  return TcxCustomDataController::GetFieldDisplayText(ARecordIndex, AField);
}

// A lookup is filtered by its key values, not by the value it shows, which matches the key names
// GetItemFilterName gives. Without key parts the value is Null.
Variant TcxDBDataController::GetFilterDataValue(int32_t ARecordIndex, TcxCustomDataField* AField) {
  auto* f = dynamic_cast<TcxDBDataField*>(AField);
  if (f && f->IsLookup()) {
    std::vector<TcxCustomDataField*> subs;
    for (int32_t i = 0; i < f->FieldCount(); ++i) subs.push_back(f->SubFields(i));
    if (subs.empty()) return Null();
    return GetRecordValues(ARecordIndex, subs);
  }
  return GetFieldValue(ARecordIndex, AField);
}

bool TcxDBDataController::GetFilterDataTextRef(int32_t ARecordIndex, TcxCustomDataField* AField, TcxTextRef& AText) {
  auto* f = dynamic_cast<TcxDBDataField*>(AField);
  // False tells the caller that there is no single stored text to point to, because the filter
  // value of such a field is built from several. It must then use GetFilterDataValue or the
  // display text.
  if (f && (f->IsLookup() || f->IsComposite())) return false;
  return TcxCustomDataController::GetFilterDataTextRef(ARecordIndex, AField, AText);
}

TcxValueDef* TcxDBDataController::GetFilterTextDef(TcxCustomDataField* AField) {
  auto* f = dynamic_cast<TcxDBDataField*>(AField);
  if (f && (f->IsLookup() || f->IsComposite())) return nullptr;
  return TcxCustomDataController::GetFilterTextDef(AField);
}

TcxValueDef* TcxDBDataController::GetFilterNumberDef(TcxCustomDataField* AField) {
  auto* f = dynamic_cast<TcxDBDataField*>(AField);
  if (f && f->IsLookup()) return nullptr;  // a lookup compares its keys
  return TcxCustomDataController::GetFilterNumberDef(AField);
}

TcxValueDef* TcxDBDataController::GetSearchTextDef(TcxCustomDataField* AField) {
  auto* f = dynamic_cast<TcxDBDataField*>(AField);
  if (f && f->IsComposite() && !f->IsLookup()) return nullptr;  // the text joins the parts'
  return TcxCustomDataController::GetSearchTextDef(AField);
}

TcxValueDef* TcxDBDataController::GetFieldStoredDef(TcxCustomDataField* AField) {
  auto* f = dynamic_cast<TcxDBDataField*>(AField);
  if (f && f->IsComposite() && !f->IsLookup()) return nullptr;  // the values join the parts'
  return TcxCustomDataController::GetFieldStoredDef(AField);
}

bool TcxDBDataController::GetSearchDisplayTextRef(int32_t ARecordIndex, TcxCustomDataField* AField, TcxTextRef& AText) {
  auto* f = dynamic_cast<TcxDBDataField*>(AField);
  // Only joined fields are refused here. A lookup is searched by the text it shows, not by its
  // keys.
  if (f && f->IsComposite() && !f->IsLookup()) return false;
  return TcxCustomDataController::GetSearchDisplayTextRef(ARecordIndex, AField, AText);
}

// ---------------------------------------------------------------------------------------------------
// Keys

void TcxDBDataController::SetKeyFieldNames(const String& AValue) {
  if (FKeyFieldNames == AValue) return;
  FKeyFieldNames = AValue;
  if (FKeyDataField) {
    TcxDBDataField* old = FKeyDataField;
    // The pointer is cleared before the field is freed, so that code running during Free finds no
    // key fields instead of one that is going away.
    FKeyDataField = nullptr;
    LockInfo();
    old->Free();
    UnlockInfo();
  }
  if (!AValue.empty()) {
    // The key is bound like an item's field: one name gives a single field, several give a joined
    // field whose parts are the keys. An item already bound to the same dataset field is read
    // through rather than stored twice.
    FKeyDataField = static_cast<TcxDBDataField*>(AddInternalField());
    BindField(FKeyDataField, AValue, false);
  } else
    Change(dccData);
}

// The order is that of the names in FKeyFieldNames. Key arrays and Locate depend on it, so it must
// not be changed.
std::vector<TcxCustomDataField*> TcxDBDataController::GetKeyFields() {
  std::vector<TcxCustomDataField*> result;
  if (!FKeyDataField) return result;
  if (FKeyDataField->IsComposite()) {
    for (int32_t i = 0; i < FKeyDataField->FieldCount(); ++i) result.push_back(FKeyDataField->SubFields(i));
  } else
    result.push_back(FKeyDataField);
  return result;
}

std::vector<TField*> TcxDBDataController::GetKeyDataSetFields() {
  std::vector<TField*> result;
  for (TcxCustomDataField* f : GetKeyFields()) {
    TField* field = static_cast<TcxDBDataField*>(f)->Field();
    // A key without its dataset field is an error here, while LocateByKeyFields merely answers -1
    // in that case.
    if (!field) RaiseControllerError(cxSDataKeyFieldNotFound);
    result.push_back(field);
  }
  return result;
}

Variant TcxDBDataController::GetDataSetKeyValues() {
  Variant v;
  GetFieldValues(GetDataSet(), GetKeyDataSetFields(), v);
  return v;
}

// In grid mode the records are just the data link's window, so finding them by key in the storage
// does not apply, even when key names are set.
bool TcxDBDataController::IsKeyFieldMode() { return FKeyDataField != nullptr && !IsGridMode(); }

Variant TcxDBDataController::GetRecordId(int32_t ARecordIndex) {
  // The new item row lies outside the normal range and is let through on purpose.
  if ((ARecordIndex < 0 || ARecordIndex >= GetRecordCount()) && ARecordIndex != GetNewItemRecordIndex())
    RaiseControllerError(cxSDataRecordIndexError);
  return GetRecordValues(ARecordIndex, GetKeyFields());
}

// Scans the loaded records in order, so with duplicate keys the first one wins. Two keys need an
// array of exactly two values, with indexes 0 and 1; a plain value or an array of another length
// gives -1.
int32_t TcxDBDataController::FindRecordIndexByKey(const Variant& AKeyValue) {
  const std::vector<TcxCustomDataField*> keys = GetKeyFields();
  if (keys.empty()) return -1;
  std::vector<Variant> wanted;
  if (keys.size() == 1)
    wanted.push_back(AKeyValue);
  else {
    if (!VarIsArray(AKeyValue)) return -1;
    for (int64_t i = 0; i <= VarArrayHighBound(AKeyValue, 1); ++i)
      wanted.push_back(VarArrayGet(AKeyValue, {static_cast<int32_t>(i)}));
    if (wanted.size() != keys.size()) return -1;
  }
  const int32_t count = GetRecordCount();
  for (int32_t r = 0; r < count; ++r) {
    bool equal = true;
    for (size_t k = 0; k < keys.size() && equal; ++k) equal = VariantValuesEqual(GetFieldValue(r, keys[k]), wanted[k]);
    if (equal) return r;
  }
  return -1;
}

// Outside grid mode only loaded records are searched, and a key that is not found takes the focus
// away by focusing row -1. In grid mode a record outside the window is looked for in the dataset
// itself.
bool TcxDBDataController::LocateByKey(const Variant& AKeyValue) {
  const int32_t record = FindRecordIndexByKey(AKeyValue);
  if (record == -1 && IsGridMode()) {
    TcxDBDataProvider* p = DBProvider();
    TDataSet* ds = GetDataSet();
    if (!ds) return false;
    bool found;
    // The provider must know that the cursor moves for a locate, and EndLocate has to match it on
    // both the normal and the failing path.
    p->BeginLocate();
    try {
      found = ds->Locate(FKeyFieldNames, AKeyValue, TLocateOptions());
    } catch (...) {
      p->EndLocate();
      throw;
    }
    p->EndLocate();
    if (found) SetFocusedSelected(true);
    return found;
  }
  const int32_t row = record == -1 ? -1 : GetRowIndexByRecordIndex(record, true);
  ChangeFocusedRowIndex(row);
  // The focus change can be refused, so success is judged by where the focus is afterwards.
  return row != -1 && GetFocusedRowIndex() == row;
}

// The reverse of LocateByKey: takes the key from the dataset's current record and finds the loaded
// record that has it. The dataset's values are read once, before the loop, and its cursor is not
// moved.
int32_t TcxDBDataController::LocateByKeyFields() {
  const std::vector<TcxCustomDataField*> keys = GetKeyFields();
  TDataSet* ds = GetDataSet();
  if (keys.empty() || !ds || !ds->Active() || ds->IsEmpty()) return -1;
  std::vector<Variant> current;
  for (TcxCustomDataField* k : keys) {
    TField* field = static_cast<TcxDBDataField*>(k)->Field();
    if (!field) return -1;
    Variant v;
    GetFieldVariant(field, v);
    current.push_back(v);
  }
  const int32_t count = GetRecordCount();
  for (int32_t r = 0; r < count; ++r) {
    bool equal = true;
    for (size_t k = 0; k < keys.size() && equal; ++k) equal = VariantValuesEqual(GetFieldValue(r, keys[k]), current[k]);
    if (equal) return r;
  }
  return -1;
}

// More than a test: where needed it moves the dataset to the record, and it answers whether the
// dataset now stands there. Callers wrap it in BeginLocate and EndLocate. The cursor record is set
// only when the move has succeeded.
bool TcxDBDataController::IsDataSetCurrentRecord(int32_t ARecordIndex) {
  if (ARecordIndex < 0) return false;
  TDataSet* ds = GetDataSet();
  TcxDBDataProvider* p = DBProvider();
  if (!ds) return false;
  if (IsKeyFieldMode()) {
    const Variant key = GetRecordId(ARecordIndex);
    // Saves a Locate when the dataset is already there. The keys are compared as well, because the
    // cursor record alone does not prove that the dataset has not moved since.
    if (ARecordIndex == p->CursorRecord() && VariantValuesEqual(key, GetDataSetKeyValues())) return true;
    const bool found = ds->Locate(FKeyFieldNames, key, TLocateOptions());
    if (found) p->SetCursorRecord(ARecordIndex);
    return found;
  }
  // In grid mode a record is a row of the data link's window, which the dataset fills as it stands: the
  // distance between two rows of it is the distance between their records.
  if (IsGridMode()) {
    // With the cursor on record 2, asking for record 5 moves the dataset by 3.
    const int32_t distance = ARecordIndex - p->CursorRecord();
    if (distance != 0) ds->MoveBy(distance);
    p->SetCursorRecord(ARecordIndex);
    return true;
  }
  // Without keys the record is the one its bookmark names, in the open it was read at. Its place among
  // the loaded records is only the way there: the dataset usually lies that far from the record it stands
  // on, and where it does not the bookmark takes it.
  const TBookmarkStr mark = p->RecordBookmark(ARecordIndex);
  if (mark.empty() || p->RowsOutdated() || !ds->Active()) return false;
  if (p->SameBookmarks(ds->Bookmark(), mark)) {
    p->SetCursorRecord(ARecordIndex);
    return true;
  }
  if (p->CursorRecord() >= 0) {
    // From record 4 to record 9 this moves by 5. Rows added or removed in the dataset since
    // loading make that miss, so the bookmark is compared before the result is believed.
    const int32_t distance = ARecordIndex - p->CursorRecord();
    if (distance != 0) ds->MoveBy(distance);
    if (p->SameBookmarks(ds->Bookmark(), mark)) {
      p->SetCursorRecord(ARecordIndex);
      return true;
    }
  }
  // Checked first, since the record may have been deleted meanwhile. After the jump the position
  // is compared once more before the cursor record is changed.
  if (!p->BookmarkValid(mark)) return false;
  ds->SetBookmark(mark);
  if (!p->SameBookmarks(ds->Bookmark(), mark)) return false;
  p->SetCursorRecord(ARecordIndex);
  return true;
}

// True also means that there was nothing to do: no record, no sync mode, grid mode or a dataset
// being edited. Only false says that the dataset should have moved and could not.
bool TcxDBDataController::MoveDataSetToRecord(int32_t ARecordIndex, bool ATakeOver) {
  TcxDBDataProvider* p = DBProvider();
  TDataSet* ds = GetDataSet();
  if (ARecordIndex < 0 || !ds || !p->IsSyncMode() || p->IsGridMode() || ds->State() != dsBrowse) return true;
  const bool otherClone = IsDetailMode() && !p->DataSetCurrent();
  if (IsDetailMode() && FResettingDataSetCurrent) return true;
  // The dataset currently serves another clone of this detail level, and the caller has not asked
  // to take it over, so it is left where it is.
  if (otherClone && !ATakeOver) return true;
  bool stands;
  {
    p->BeginLocate();
    EndOnExit end{[p] { p->EndLocate(); }};
    stands = IsDataSetCurrentRecord(ARecordIndex);
  }
  // Done after the locate has ended, and only once the dataset stands on the record, so a failed
  // move leaves the other clone in charge.
  if (stands && otherClone) SetDataSetCurrent(true);
  return stands;
}

void TcxDBDataController::CheckDataSetOnRecord(int32_t ARecordIndex) {
  if (!MoveDataSetToRecord(ARecordIndex, true)) RefuseRecordNotInDataSet();
}

void TcxDBDataController::RefuseRecordNotInDataSet() {
  // The rows shown are read anew, so that the user sees what the dataset holds before trying again.
  if (!IsGridMode() && DBProvider()->IsActive()) DBProvider()->DataChanged(dcTotal, -1, -1);
  RaiseControllerError(cxSDataRecordNotInDataSet);
}

// The provider is told of each shift because it is asked for bookmarks by record index; without
// this, later records would answer with a neighbour's bookmark.
void TcxDBDataController::ShiftDetailsAfterInsert(int32_t ARecordIndex) {
  TcxCustomDataController::ShiftDetailsAfterInsert(ARecordIndex);
  DBProvider()->RecordInserted(ARecordIndex);
}

void TcxDBDataController::ShiftDetailsAfterDelete(int32_t ARecordIndex) {
  TcxCustomDataController::ShiftDetailsAfterDelete(ARecordIndex);
  DBProvider()->ForgetRecord(ARecordIndex);
  DBProvider()->RecordRemoved(ARecordIndex);
}

// The result is dropped: a forced focus stays even when the dataset cannot follow, and a detail
// does not take the dataset from another clone.
void TcxDBDataController::FollowForcedFocus(int32_t ARecordIndex) {
  // The focus that follows the dataset lands where the dataset already stands.
  if (ARecordIndex != DBProvider()->CursorRecord()) MoveDataSetToRecord(ARecordIndex, false);
}

// ---------------------------------------------------------------------------------------------------
// Focus and editing

bool TcxDBDataController::CanFocusRecord(int32_t ARecordIndex) {
  // In sync mode asking whether a record can take the focus also moves the dataset there, and the
  // focus is refused if that fails.
  TcxDBDataProvider* p = DBProvider();
  // Taking the focus away needs no cursor movement.
  if (ARecordIndex == -1) return TcxCustomDataController::CanFocusRecord(ARecordIndex);
  // The record being inserted needs no locating, since the dataset is already on it. Going to the
  // new item row from elsewhere first posts the pending edit.
  if ((p->IsInserting() && ARecordIndex == p->EditRecord()) || (UseNewItemRowForEditing() && ARecordIndex < 0)) {
    if (!p->IsInserting() && ARecordIndex < 0) PostEditingData();
    return true;
  }
  bool result;
  p->BeginLocate();
  try {
    const bool detailSync = IsDetailMode() && FDataModeController->DetailSyncEnabled();
    // While the current clone is being switched, the dataset must not be moved again from here, so
    // the base class decides alone.
    if (detailSync && FResettingDataSetCurrent)
      result = TcxCustomDataController::CanFocusRecord(ARecordIndex);
    else {
      // A SQL-mode detail first gets its master's rows back into the dataset.
      if (detailSync) CheckCurrentQuery();
      result = p->IsSyncMode() ? IsDataSetCurrentRecord(ARecordIndex) : TcxCustomDataController::CanFocusRecord(ARecordIndex);
    }
  } catch (...) {
    p->EndLocate();
    throw;
  }
  p->EndLocate();
  // Comes after EndLocate, so that what it sets off does not run as part of the locate. An
  // exception skips it.
  DataLoaded();
  return result;
}

void TcxDBDataController::CheckBrowseMode() {
  TDataSet* ds = GetDataSet();
  if (!ds) return;
  // TDataSet::CheckBrowseMode may post or cancel a pending edit, and its notifications can come
  // back to this controller. The flag marks that time and is reset if the post fails.
  FInBrowseCheck = true;
  ScopeExit reset{[this] { FInBrowseCheck = false; }};
  ds->CheckBrowseMode();
}

int32_t TcxDBDataController::GetFocusedRecordIndexVirtual() {
  // In grid mode the focus is the position of the data link within its window and is not kept
  // separately.
  if (IsGridMode()) return DBProvider()->DataLink()->ActiveRecord();
  return TcxCustomDataController::GetFocusedRecordIndexVirtual();
}

bool TcxDBDataController::GetFlag73() { return DBProvider()->IsSmartRefresh(); }

void TcxDBDataController::CheckFocusing() {
  TcxDBDataProvider* p = DBProvider();
  // The pattern of a detail level shows no rows: when its dataset moved, the masters follow it and the
  // clone of their focused record takes the focus.
  if (IsDetailMode() && GetMasterRecordIndex() == -1) {
    if (!p->ActiveChanging() && !p->IsDataSetBusy())
      if (TcxDBDataController* clone = DoDetailSync()) clone->CheckFocusing();
  }
  // The dataset may have moved on its own, so the cursor record is brought into line by key before
  // the base class looks at the focus. An inserted record is not among the loaded ones, so this
  // waits, and an unknown key leaves the cursor record alone.
  if (IsKeyFieldMode() && p->IsSyncMode() && !p->IsInserting() && p->LockNesting() == 0) {
    const int32_t record = LocateByKeyFields();
    if (record != -1) p->SetCursorRecord(record);
  }
  LockInfo();
  EndOnExit unlock([&] { UnlockInfo(); });
  TcxCustomDataController::CheckFocusing();
}

void TcxDBDataController::DoDataLoaded() { DBProvider()->NotifyWaitingProviders(); }

void TcxDBDataController::DoDeferredNotifications() {
  // The first call applies the layout to fields that were there before notifications could run.
  // The flag is set after the base call, so later calls skip this.
  if (!FFirstCheckDone && DBProvider()->HasFields()) LayoutChanged(1);
  TcxCustomDataController::DoDeferredNotifications();
  FFirstCheckDone = true;
}

// ---------------------------------------------------------------------------------------------------
// Structure and loading

int32_t TcxDBDataController::GridModeBufferCountValue() {
  // A stored count may be any integer: the window is at most what a data link keeps (each record of it is a
  // buffer filled at once), which is more than any view shows.
  const int32_t count = FDataModeController->GridModeBufferCount();
  // A stored count of 0 or less means the default. The result is at least 1 and at most
  // MaxBufferCount.
  return std::clamp(count > 0 ? count : GetDefaultBufferCount(), 1, TDataLink::MaxBufferCount);
}

void TcxDBDataController::UpdateStructure() {
  // A selection held as row entries or as bookmarks means nothing in the other mode.
  if (FStructureGridMode != IsGridMode()) ClearSelection();
  FStructureGridMode = IsGridMode();
  // Records read under the old structure must not be kept by LayoutKeepsStoredValues; ReadRecords
  // sets this again when it has finished.
  FRecordsRead = false;
  // Outside grid mode one buffer is enough, because ReadRecords copies the records into the
  // storage.
  if (!FStructureGridMode) DBProvider()->DataLink()->SetBufferCount(1);
  TcxCustomDataController::UpdateStructure();
}

void TcxDBDataController::UpdateControl(TcxUpdateControlInfo* AInfo) {
  TcxCustomDataController::UpdateControl(AInfo);
  // The structure is rebuilt only when the mode differs from the one it was built for.
  // FSwitchingStructure stops a nested update, set off by the rebuild itself, from starting it
  // again.
  if (FSwitchingStructure || IsDestroying() || IsGridMode() == FStructureGridMode) return;
  FSwitchingStructure = true;
  ScopeExit reset{[this] { FSwitchingStructure = false; }};
  UpdateStructure();
}

void TcxDBDataController::ReloadStorage() {
  FRecordsRead = false;
  LockInfo();
  try {
    TcxCustomDataController::ReloadStorage();
  } catch (...) {
    UnlockInfo();
    throw;
  }
  UnlockInfo();
  DBProvider()->SetPostLocate(false);
}

void TcxDBDataController::ReadRecords() {
  if (IsGridMode()) {
    TcxCustomDataController::ReadRecords();
    return;
  }
  TcxDBDataProvider* p = DBProvider();
  if (!p->IsActive()) return;
  p->LockNotify();
  TcxValueDefDBReader* reader = New<TcxValueDefDBReader>();
  // Runs on an exception too, so the reader is freed and the provider's notifications are not left
  // locked.
  EndOnExit unlock([&] {
    reader->Free();
    p->UnlockNotify();
  });
  // The position is saved before First moves the dataset. The cursor record is set to -1 so that,
  // after RestorePos, it shows whether the saved record was found.
  p->SavePos();
  p->SetCursorRecord(-1);
  p->BeginReadingRecords();
  FReadingRecords = true;
  EndOnExit reading{[this] { FReadingRecords = false; }};
  p->First();
  // Must come before the loader is built, which takes over the field pointers and defs and would
  // otherwise hold those of the old fields.
  if (p->FieldsRecreated()) UpdateFields();
  DataStorage()->StartLoading();
  TDBRecordLoader loader(DataStorage(), reader);
  while (!p->IsEOF()) {
    const int32_t index = DataStorage()->AddRecord();
    loader.Read(index);
    // Called before Next, while the dataset still stands on the record just stored, so the
    // provider can tie the index to it.
    p->RecordLoaded(index);
    p->Next();
  }
  DataStorage()->FinishLoading();
  p->EndReadingRecords();
  // Set only after a complete pass; an exception in the loop leaves it false, and the records are
  // not taken for valid ones.
  FRecordsRead = true;
  // If the cursor record is still -1 after this, it becomes the last index: 9 for ten records, and
  // still -1 for none.
  p->RestorePos();
  // Without the saved record among those read, the cursor was left on the last one.
  if (p->CursorRecord() == -1 && !IsKeyFieldMode()) p->SetCursorRecord(GetRecordCount() - 1);
}

// Reads from wherever the dataset stands, so the caller must have it on this record. Only a record
// update is reported, not a change of all the data.
void TcxDBDataController::ReadRecordFromDataSet(int32_t ARecordIndex) {
  TcxValueDefDBReader* reader = New<TcxValueDefDBReader>();
  try {
    DataStorage()->FillRecord(ARecordIndex, reader, true);
  } catch (...) {
    reader->Free();
    throw;
  }
  reader->Free();
  Change(dccUpdateRecord);
}

TcxDBProviderDetailFilterAdapter* TcxDBDataController::GetDetailFilterAdapter() {
  TDataSet* ds = GetDataSet();
  int32_t index = -1;
  TcxDBAdapterList* list = cxDetailFilterControllers();
  // The adapter is looked up by the dataset's class. The error leaves the method, so index is
  // valid below.
  if (!ds || !list->Find(ds->ClassType(), index)) RaiseControllerError(cxSDataDetailFilterControllerNotFound);
  return static_cast<TcxDBProviderDetailFilterAdapter*>(list->GetAdapter(index));
}

// ---------------------------------------------------------------------------------------------------
// Grid-mode bookmarks

TBookmarkStr TcxDBDataController::GetRecordBookmark(int32_t ARecordIndex) {
  TDataSet* ds = GetDataSet();
  TcxDBDataLink* link = DBProvider()->DataLink();
  if (!ds || !link->Active() || ARecordIndex < 0 || ARecordIndex >= link->RecordCount()) return TBookmarkStr();
  // The bookmark belongs to the link's active record, so that is switched for a moment. The return
  // value is made before the guard restores the old position, and the dataset's cursor does not
  // move.
  const int32_t saved = link->ActiveRecord();
  link->SetActiveRecord(ARecordIndex);
  EndOnExit restore{[link, saved] { link->SetActiveRecord(saved); }};
  return ds->Bookmark();
}

TBookmarkStr TcxDBDataController::GetRowBookmark(int32_t ARow) {
  if (!GetDataSet() || !DBProvider()->DataLink()->Active()) return TBookmarkStr();
  return GetRecordBookmark(GetRowInfo(ARow).RecordIndex);
}

TBookmarkStr TcxDBDataController::GetSelectedBookmark(int32_t AIndex) {
  if (!IsGridMode()) RaiseControllerError(cxSDataNotInGridMode);
  // With single selection AIndex is not used, and the focused row counts as the selection. With
  // multiple selection an index out of range throws from at().
  if (IsSingleSelection()) {
    const int32_t row = GetFocusedRowIndex();
    return row == -1 ? TBookmarkStr() : GetRowBookmark(row);
  }
  return DBSelection()->Bookmarks().at(static_cast<size_t>(AIndex));
}

bool TcxDBDataController::SaveBookmark() {
  if (!IsGridMode()) return TcxCustomDataController::SaveBookmark();
  TDataSet* ds = GetDataSet();
  if (ds && ds->Active()) {
    const TBookmarkStr current = ds->Bookmark();
    if (FSavedBookmark.empty() || FSavedBookmark != current) FSavedBookmark = current;
  }
  // In grid mode the result is false even when the bookmark was saved.
  return false;
}

void TcxDBDataController::ClearBookmark() {
  FSavedBookmark.clear();
  TcxCustomDataController::ClearBookmark();
}

bool TcxDBDataController::IsBookmarkAvailable() const {
  // IsGridMode is not const, hence the cast.
  if (!const_cast<TcxDBDataController*>(this)->IsGridMode()) return TcxCustomDataController::IsBookmarkAvailable();
  return !FSavedBookmark.empty();
}

bool TcxDBDataController::IsBookmarkRow(int32_t ARow) {
  if (!IsGridMode()) return TcxCustomDataController::IsBookmarkRow(ARow);
  if (FSavedBookmark.empty() || !GetDataSet()) return false;
  // Bookmarks are compared by the provider rather than as strings, as in IsDataSetCurrentRecord.
  return DBProvider()->SameBookmarks(GetRowBookmark(ARow), FSavedBookmark);
}

// In grid mode the record index does not matter: the bookmark is affected once the dataset can no
// longer find its record, or when there is no dataset.
bool TcxDBDataController::IsBookmarkAffected(int32_t ARecordIndex) {
  if (!IsGridMode()) return TcxCustomDataController::IsBookmarkAffected(ARecordIndex);
  TDataSet* ds = GetDataSet();
  return !ds || !DBProvider()->BookmarkValid(FSavedBookmark);
}

void TcxDBDataController::GotoBookmark() {
  if (!IsGridMode()) {
    TcxCustomDataController::GotoBookmark();
    return;
  }
  TDataSet* ds = GetDataSet();
  if (!ds || FSavedBookmark.empty()) return;
  // Moving the dataset is enough to move the focus in grid mode, so only the selection has to
  // follow.
  ds->SetBookmark(FSavedBookmark);
  SetFocusedSelected(true);
}

bool TcxDBDataController::SearchInProvider(const String& AText, bool AForward, bool ANext) {
  TcxCustomDataField* field = IncrementalSearchField();
  if (!field) return false;
  // The walk moves the focus; that must not end the search it belongs to.
  Search()->Lock();
  EndOnExit unlock{[this] { Search()->Unlock(); }};
  const bool found = DBProvider()->SearchInDataSet(field, AText, AForward, ANext);
  // The layout change is reported only on success, since a failed search has nothing new to show.
  if (found) Change(dccLayout);
  return found;
}

// TDataSet: the buffer ring, navigation, the editing state machine and notifications.
#include "db/DB.h"

#include <algorithm>
#include <cstring>

#include "db/detail/DBMessages.h"
#include "rtl/Assert.h"
#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"

// The buffer ring's indexes: the records held fit the ring, the active record is one of them (0 when
// there is none), the current one is one of them or none.
#define VORN_ASSERT_RING()                                                                             \
  VORN_ASSERT(FRecordCount >= 0 && FRecordCount <= std::max(FBufferCount, 1) &&                         \
              (FRecordCount == 0 ? FActiveRecord == 0 : FActiveRecord >= 0 && FActiveRecord < FRecordCount) && \
              FCurrentRecord >= -1 && FCurrentRecord < std::max(FRecordCount, 1))

namespace {
const char* const SDataSetClosed = "Cannot perform this operation on a closed dataset";
const char* const SDataSetOpen = "Cannot perform this operation on an open dataset";
const char* const SDataSetReadOnly = "Cannot modify a read-only dataset";
const char* const SDataSetEmpty = "Cannot perform this operation on an empty dataset";
const char* const SRecordNotFound = "Record not found";
const char* const SFieldRequired = "Field '%s' must have a value";
const char* const SDataSetUnidirectional = "Operation not allowed on a unidirectional dataset";
const char* const SCircularDataLink = "Circular datalinks are not allowed";
const char* const SFieldIndexError = "Field index out of range";
const char* const SDuplicateFieldName = "Duplicate field name '%s'";

// Splits "A;B; C" into trimmed names; empty parts are skipped.
std::vector<String> SplitNames(const String& names) {
  std::vector<String> out;
  size_t start = 0;
  // The `<=` admits a start equal to the length, where substr gives an empty piece; that covers an
  // empty text and a trailing semicolon. For "A;B; C" the ends are 1, 3 and 6, then start becomes
  // 7 and the loop stops.
  while (start <= names.size()) {
    size_t end = names.find(';', start);
    if (end == String::npos) end = names.size();
    String part = Trim(names.substr(start, end - start));
    if (!part.empty()) out.push_back(part);
    start = end + 1;
  }
  return out;
}
}  // namespace

void DatabaseError(const String& message, TComponent* component) {
  // Leaves by throwing on both paths, which callers rely on: FieldByName, for one, returns its
  // pointer right after the check. A named component puts its name in front of the message.
  if (component && !component->Name().empty()) throw EDatabaseError(component->Name() + ": " + message);
  throw EDatabaseError(message);
}

void DatabaseErrorFmt(const String& message, std::initializer_list<FormatArg> args, TComponent* component) {
  DatabaseError(Format(message, args), component);
}

String FieldTypeName(TFieldType type) {
  // Indexed by the numeric value of TFieldType, so the order must match the enum. A type added
  // before ftFMTBcd needs its name at the same position here.
  static const char* const names[] = {
      "Unknown", "String", "SmallInt", "Integer", "Word", "Boolean", "Float", "Currency", "BCD", "Date",
      "Time", "DateTime", "Bytes", "VarBytes", "AutoInc", "Blob", "Memo", "Graphic", "FmtMemo", "ParadoxOle",
      "DBaseOle", "TypedBinary", "Cursor", "FixedChar", "WideString", "Largeint", "ADT", "Array", "Reference",
      "DataSet", "OraBlob", "OraClob", "Variant", "Interface", "IDispatch", "Guid", "TimeStamp", "FMTBcd"};
  return type <= ftFMTBcd ? names[type] : "Unknown";
}

// ---------------------------------------------------------------------------------------------------
// TFieldDef / TFieldDefs

TFieldDef::TFieldDef(TCollection* collection) : TCollectionItem(collection) {}

// The required mark lives in the attribute set, so copying FAttributes in Assign carries it along.
void TFieldDef::SetRequired(bool v) {
  if (v) FAttributes.Include(faRequired);
  else FAttributes.Exclude(faRequired);
}

// A dataset can substitute its own field class for a type through GetFieldClass; a definition
// outside a dataset falls back to the default class.
TClass TFieldDef::FieldClass() const {
  auto* defs = dynamic_cast<TFieldDefs*>(Collection());
  if (defs && defs->DataSet()) return defs->DataSet()->GetFieldClass(FDataType);
  return DefaultFieldClass(FDataType);
}

// Creates the field, copies the definition into it and joins it to the dataset last, when its name
// is already set, because TFields::Add can test for a duplicate only when the name is there. On
// failure the half-built field is freed and the error goes on.
TField* TFieldDef::CreateField(TComponent* owner) {
  TClass cls = FieldClass();
  if (!cls) DatabaseErrorFmt("Field '%s' is of an unknown type", {FName});
  TField* field = CreateAs<TField>(cls, owner);
  try {
    field->SetSize(FSize);
    field->SetFieldName(FName);
    field->SetRequired(Required());
    field->FFieldNo = FieldNo();
    if (FAttributes.Contains(faReadonly)) field->SetReadOnly(true);
    if (FInternalCalcField) field->FFieldKind = fkInternalCalc;
    // One class serves several types (fixed char, the blob kinds): keep the definition's type.
    field->FDataType = FDataType == ftFixedChar || FDataType == ftFmtMemo || FDataType == ftTypedBinary ||
                               FDataType == ftParadoxOle || FDataType == ftDBaseOle
                           ? FDataType
                           : field->FDataType;
    // The cast is unchecked: whatever class GetFieldClass gives for ftFixedChar must derive from
    // TStringField.
    if (FDataType == ftFixedChar) static_cast<TStringField*>(field)->SetFixedChar(true);
    if (auto* bcd = dynamic_cast<TBCDField*>(field)) bcd->SetPrecision(FPrecision);
    // A float field takes the precision only when the definition has a positive one; with zero it
    // keeps its own default.
    if (auto* fl = dynamic_cast<TFloatField*>(field); fl && FPrecision > 0) fl->SetPrecision(FPrecision);
    auto* defs = static_cast<TFieldDefs*>(Collection());
    field->SetDataSet(defs ? defs->DataSet() : nullptr);
  } catch (...) {
    field->Free();
    throw;
  }
  return field;
}

// Copies the definition's values but not its place in a collection. A source of another class is
// left to the base method.
void TFieldDef::Assign(TPersistent* source) {
  if (auto* s = dynamic_cast<TFieldDef*>(source)) {
    FName = s->FName;
    FDataType = s->FDataType;
    FSize = s->FSize;
    FPrecision = s->FPrecision;
    FAttributes = s->FAttributes;
    FInternalCalcField = s->FInternalCalcField;
    return;
  }
  TCollectionItem::Assign(source);
}

TFieldDefs::TFieldDefs(TDataSet* owner) : TOwnedCollection(owner, TFieldDef::StaticClass()), FDataSet(owner) {}

void TFieldDefs::Add(const String& name, TFieldType dataType, int32_t size, bool required) {
  // Both checks run before the item is created, so a refused name leaves the collection as it was.
  if (name.empty()) DatabaseError("Field name missing", FDataSet);
  if (IndexOf(name) >= 0) DatabaseErrorFmt(SDuplicateFieldName, {name}, FDataSet);
  TFieldDef* def = AddFieldDef();
  def->SetName(name);
  def->SetDataType(dataType);
  def->SetSize(size);
  def->SetRequired(required);
}

int32_t TFieldDefs::IndexOf(const String& name) const {
  // A linear search that ignores case; the first match wins and -1 means not found.
  for (int32_t i = 0; i < Count(); ++i)
    if (AnsiSameText(Items(i)->Name(), name)) return i;
  return -1;
}

TFieldDef* TFieldDefs::Find(const String& name) const {
  int32_t i = IndexOf(name);
  if (i < 0) DatabaseErrorFmt(SFieldNotFound, {name}, FDataSet);
  return Items(i);
}

void TFieldDefs::GetItemNames(TStrings* list) const {
  for (int32_t i = 0; i < Count(); ++i) list->Add(Items(i)->Name());
}

void TFieldDefs::Update() {
  // The definitions are read again only after something has cleared the updated mark, as DataEvent
  // does on dePropertyChange. InitFieldDefs sets the mark once it succeeds.
  if (!FUpdated && FDataSet) FDataSet->InitFieldDefs();
}

// ---------------------------------------------------------------------------------------------------
// TFields

TField* TFields::Fields(int32_t index) const {
  if (index < 0 || index >= Count()) DatabaseError(SFieldIndexError, FDataSet);
  return FList[index];
}

void TFields::CheckFieldName(const String& name) const {
  if (name.empty()) DatabaseError("Field name missing", FDataSet);
  if (FindField(name)) DatabaseErrorFmt(SDuplicateFieldName, {name}, FDataSet);
}

void TFields::Add(TField* field) {
  // A field read from a form resource joins its dataset before its name is read.
  if (!field->FieldName().empty() && FindField(field->FieldName()))
    DatabaseErrorFmt(SDuplicateFieldName, {field->FieldName()}, FDataSet);
  // The list holds a plain pointer and does not own the field. The back pointer is set before the
  // event, so a listener already sees the field attached.
  FList.push_back(field);
  field->FDataSet = FDataSet;
  if (FDataSet) FDataSet->DataEvent(deFieldListChange, 0);
}

void TFields::Remove(TField* field) {
  // A field that is not in the list is ignored without an event. A found one is detached but not
  // freed.
  auto it = std::find(FList.begin(), FList.end(), field);
  if (it == FList.end()) return;
  FList.erase(it);
  field->FDataSet = nullptr;
  if (FDataSet) FDataSet->DataEvent(deFieldListChange, 0);
}

// Detaches the fields without freeing them and, unlike Remove, without sending deFieldListChange.
// BeforeDestruction calls it after DestroyFields, for the fields that belong to other owners.
void TFields::Clear() {
  while (!FList.empty()) {
    TField* f = FList.back();
    FList.pop_back();
    f->FDataSet = nullptr;
  }
}

int32_t TFields::IndexOf(const TField* field) const {
  auto it = std::find(FList.begin(), FList.end(), field);
  return it == FList.end() ? -1 : static_cast<int32_t>(it - FList.begin());
}

TField* TFields::FindField(const String& name) const {
  for (TField* f : FList)
    if (AnsiSameText(f->FieldName(), name)) return f;
  return nullptr;
}

TField* TFields::FieldByName(const String& name) const {
  TField* f = FindField(name);
  if (!f) DatabaseErrorFmt(SFieldNotFound, {name}, FDataSet);
  return f;
}

// Identifies stored fields only: BindFields gives calculated and lookup fields the same number,
// -1.
TField* TFields::FieldByNumber(int32_t fieldNo) const {
  for (TField* f : FList)
    if (f->FieldNo() == fieldNo) return f;
  return nullptr;
}

void TFields::SetFieldIndex(TField* field, int32_t value) {
  int32_t cur = IndexOf(field);
  if (cur < 0) return;
  // The target is clamped to the list and counts positions after the field has been taken out.
  // With A B C D, moving A to 2 gives B C D, then B C A D; a target of 10 becomes 3. The range is
  // valid because a found field means at least one entry.
  value = std::clamp(value, 0, Count() - 1);
  if (cur == value) return;
  FList.erase(FList.begin() + cur);
  FList.insert(FList.begin() + value, field);
  if (FDataSet) FDataSet->DataEvent(deFieldListChange, 0);
}

// ---------------------------------------------------------------------------------------------------
// TDataSet: life cycle

TDataSet::TDataSet(TComponent* AOwner) : TComponent(AOwner) {
  RegisterDBClasses();
  FFields = new TFields(this);
  FFieldDefs = new TFieldDefs(this);
}

// Descendant overrides are out of reach by the time a base destructor runs, so closing the cursor
// and letting the fields go belong to BeforeDestruction.
TDataSet::~TDataSet() {
  delete FFieldDefs;
  delete FFields;
}

void TDataSet::BeforeDestruction() {
  // Marks the component as destroying before the close, because SetActive leaves out the close
  // events and SetBufferCount stops reading records on that state.
  Destroying();
  // A failing close must not stop the destruction, so its error ends here and the links and fields
  // are still released.
  try {
    SetActive(false);
  } catch (...) {
  }
  while (!FDataSources.empty()) FDataSources.back()->SetDataSet(nullptr);
  // Fields owned elsewhere forget this dataset; default ones go with it.
  DestroyFields();
  // After DestroyFields has freed the fields this dataset owns, the ones owned elsewhere have
  // their dataset pointer cleared, so they do not point at a dead object.
  FFields->Clear();
  TComponent::BeforeDestruction();
}

void TDataSet::Loaded() {
  TComponent::Loaded();
  try {
    // Carries out the opening that SetActive put off while the component was being read. At design
    // time a failure goes to InternalHandleException and loading continues; at run time it reaches
    // the caller.
    if (FStreamedActive) SetActive(true);
  } catch (...) {
    if (ComponentState().Contains(csDesigning)) InternalHandleException();
    else throw;
  }
}

void TDataSet::GetChildren(TGetChildProc proc, TComponent* root) {
  // Streams the fields owned by the root. Default fields, which CreateFields makes with the
  // dataset as owner, are left out, since they are made again from the definitions.
  for (TField* f : *FFields)
    if (f->Owner() == root) proc(f);
}

void TDataSet::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove) {
    // Lookup fields hold a plain pointer to another dataset, so it is cleared when that dataset
    // goes away; otherwise the next lookup would use a freed object.
    for (TField* f : *FFields)
      if (f->FLookupDataSet == component) f->FLookupDataSet = nullptr;
  }
}

void TDataSet::InternalHandleException() {}

// Opening runs DoBeforeOpen, OpenCursor and OpenCursorComplete; closing sets dsInactive and then
// calls CloseCursor. While the component is being read the wish is just remembered, because the
// fields and other properties may not be there yet.
void TDataSet::SetActive(bool value) {
  if (ComponentState().Contains(csReading)) {
    FStreamedActive = value;
    return;
  }
  if (Active() == value) return;
  if (value) {
    DoBeforeOpen();
    try {
      OpenCursor(false);
    } catch (...) {
      // When InternalOpen throws, FInternalOpenComplete is still false, so OpenCursorComplete
      // takes its closing branch and the dataset ends inactive before the error goes on.
      if (FState != dsOpening) OpenCursorComplete();
      throw;
    }
    if (FState != dsOpening) OpenCursorComplete();
  } else {
    bool destroying = ComponentState().Contains(csDestroying);
    if (!destroying) DoBeforeClose();
    // Sources hear of the inactive state before CloseCursor frees the buffers, so they can let go
    // of the rows while those still exist.
    SetState(dsInactive);
    CloseCursor();
    if (!destroying) DoAfterClose();
  }
}

void TDataSet::OpenCursor(bool infoQuery) {
  // An info query reads just the field definitions. A dataset already in dsOpening is not opened a
  // second time.
  if (infoQuery) InternalInitFieldDefs();
  else if (FState != dsOpening) DoInternalOpen();
}

void TDataSet::DoInternalOpen() {
  ++FOpenCount;
  InternalOpen();
  // Set only after InternalOpen has returned, since OpenCursorComplete and CloseCursor use this
  // flag to tell a finished opening from a failed one.
  FInternalOpenComplete = true;
  UpdateBufferCount();
  // UpdateBufferCount has already read the first records, and ActivateBuffers cleared FBOF on the
  // way; it is set back because the dataset stands on its first row.
  FBOF = true;
}

void TDataSet::OpenCursorComplete() {
  if (FInternalOpenComplete) {
    SetState(dsBrowse);
    DoAfterOpen();
    // An empty dataset opens without an AfterScroll, as there is no record to arrive at.
    if (!IsEmpty()) DoAfterScroll();
  } else {
    SetState(dsInactive);
    CloseCursor();
  }
}

void TDataSet::CloseCursor() {
  // The buffers go first, while the cursor is still open, so a descendant's FreeRecordBuffer can
  // still use the record layout that InternalClose may drop.
  SetBufListSize(0);
  FBufferCount = 0;
  ClearBuffers();
  FBOF = FEOF = true;
  // The IsCursorOpen test catches a cursor that InternalOpen had opened before it failed, when the
  // flag was not yet set.
  if (FInternalOpenComplete || IsCursorOpen()) {
    FInternalOpenComplete = false;
    InternalClose();
  }
  FInternalOpenComplete = false;
}

void TDataSet::InitFieldDefs() {
  // An open dataset reads its definitions directly. A closed one passes through dsOpening for an
  // info query and returns to dsInactive, on success and on failure alike; the updated mark is set
  // only on success.
  if (IsCursorOpen()) InternalInitFieldDefs();
  else {
    SetState(dsOpening);
    try {
      OpenCursor(true);
    } catch (...) {
      CloseCursor();
      SetState(dsInactive);
      throw;
    }
    CloseCursor();
    SetState(dsInactive);
  }
  FFieldDefs->SetUpdated(true);
}

void TDataSet::InitFieldDefsFromFields() {
  // Definitions that already exist win. Otherwise they are derived from the fields, leaving out
  // calculated and lookup fields, which have no stored column.
  if (FFieldDefs->Count() != 0) return;
  for (TField* f : *FFields) {
    if (f->FieldKind() != fkData && f->FieldKind() != fkInternalCalc) continue;
    TFieldDef* def = FFieldDefs->AddFieldDef();
    def->SetName(f->FieldName());
    def->SetDataType(f->DataType());
    def->SetSize(f->Size());
    def->SetRequired(f->Required());
    if (f->FieldKind() == fkInternalCalc) def->SetInternalCalcField(true);
    if (auto* bcd = dynamic_cast<TBCDField*>(f)) def->SetPrecision(bcd->Precision());
  }
}

// ---------------------------------------------------------------------------------------------------
// Fields

void TDataSet::CreateFields() {
  for (int32_t i = 0; i < FFieldDefs->Count(); ++i) {
    TFieldDef* def = FFieldDefs->Items(i);
    // Definitions without a usable class are passed over here, whereas CreateField would raise an
    // error for them.
    if (def->DataType() == ftUnknown || !def->FieldClass()) continue;
    def->CreateField(this);
  }
}

void TDataSet::DestroyFields() {
  // Default fields belong to the dataset; persistent ones to their owner.
  std::vector<TField*> own;
  // The fields are gathered first because freeing one may take it out of FFields, which would
  // break a loop running over that list.
  for (TField* f : *FFields)
    if (f->Owner() == this) own.push_back(f);
  for (TField* f : own) f->Free();
}

// Binding numbers the stored fields and lays out the calculated ones in their own area; unbinding
// empties the lookup lists. The area size starts from zero on both paths, so a repeated binding
// does not add to the previous one.
void TDataSet::BindFields(bool binding) {
  FCalcFieldsSize = 0;
  FInternalCalcFields = false;
  int32_t fieldNo = 0;
  for (TField* f : *FFields) {
    ++fieldNo;
    if (binding) {
      if (f->FieldKind() == fkCalculated || f->FieldKind() == fkLookup) {
        f->FFieldNo = -1;
        // Offsets count from the start of the calculated area, and a field takes its data size
        // plus one byte. Fields of 4 and 8 bytes get offsets 0 and 5, and the area ends up 14
        // bytes long.
        f->FOffset = FCalcFieldsSize;
        FCalcFieldsSize += f->DataSize() + 1;
        VORN_ASSERT(f->FOffset >= 0 && FCalcFieldsSize > f->FOffset);
      } else {
        if (f->FieldKind() == fkInternalCalc) FInternalCalcFields = true;
        // With a matching definition the types are checked and its number is taken. Without one, a
        // field that has no positive number yet gets its 1-based position, which counts calculated
        // fields too.
        int32_t idx = FFieldDefs->IndexOf(f->FieldName());
        if (idx >= 0) {
          TFieldDef* def = FFieldDefs->Items(idx);
          CheckFieldCompatibility(f, def);
          f->FFieldNo = def->FieldNo();
        } else if (f->FFieldNo <= 0) {
          f->FFieldNo = fieldNo;
        }
      }
      if (f->FieldKind() == fkLookup && f->FLookupDataSet == this)
        DatabaseError(SCircularDataLink, this);
    } else {
      // Cached lookup values are dropped on closing, since the lookup dataset may have changed by
      // the next opening.
      f->FLookupList.clear();
    }
  }
}

// Equal types pass, and so do integer with auto-increment and string with fixed char, in either
// direction. In the message the field's type is the expected one and the definition's the actual
// one.
void TDataSet::CheckFieldCompatibility(TField* f, TFieldDef* def) {
  TFieldType a = def->DataType(), b = f->DataType();
  auto intLike = [](TFieldType t) { return t == ftInteger || t == ftAutoInc; };
  auto strLike = [](TFieldType t) { return t == ftString || t == ftFixedChar; };
  if (a == b || (intLike(a) && intLike(b)) || (strLike(a) && strLike(b))) return;
  DatabaseErrorFmt("Type mismatch for field '%s', expecting: %s actual: %s",
                   {f->DisplayName(), FieldTypeName(b), FieldTypeName(a)}, this);
}

// Copies without converting. The result leaves out the terminator, though it is copied: "abc"
// returns 3 and needs 4 bytes in dest. A null dest just measures, and memmove allows overlapping
// buffers.
int32_t TDataSet::Translate(const char* src, char* dest, bool) {
  if (!src) return 0;
  size_t n = std::strlen(src);
  if (dest && dest != src) std::memmove(dest, src, n + 1);
  return static_cast<int32_t>(n);
}

// Block reading starts only from dsBrowse, and a positive size is ignored in the editing states.
// Zero or less ends it.
void TDataSet::SetBlockReadSize(int32_t value) {
  if (value > 0) {
    CheckActive();
    if (FState == dsBrowse) {
      FBlockReadSize = value;
      FState = dsBlockRead;  // no notification: controls are not told while blocks are read
    } else if (FState == dsBlockRead) {
      FBlockReadSize = value;
    }
  } else {
    FBlockReadSize = 0;
    if (FState == dsBlockRead) {
      // The state changes before the event, because DataEvent keeps quiet in dsBlockRead and the
      // controls would miss the rows passed over meanwhile.
      FState = dsBrowse;
      DataEvent(deDataSetChange, 0);
    }
  }
}

bool TDataSet::FindRecord(bool restart, bool goForward) {
  if (restart) {
    if (goForward) First();
    else Last();
    FFound = !IsEmpty();
  } else {
    // MoveBy returns the distance really moved, so 0 at either end counts as not found.
    FFound = MoveBy(goForward ? 1 : -1) != 0;
  }
  return FFound;
}

TField* TDataSet::FieldByName(const String& name) const {
  TField* f = FFields->FindField(name);
  if (!f) DatabaseErrorFmt(SFieldNotFound, {name}, const_cast<TDataSet*>(this));
  return f;
}

TField* TDataSet::FindField(const String& name) const { return FFields->FindField(name); }

TField* TDataSet::FieldByNumber(int32_t fieldNo) const { return FFields->FieldByNumber(fieldNo); }

void TDataSet::GetFieldList(std::vector<TField*>& list, const String& fieldNames) const {
  // Names are added behind whatever the list already holds. An unknown name throws and leaves the
  // ones before it in the list.
  for (const String& n : SplitNames(fieldNames)) list.push_back(FieldByName(n));
}

void TDataSet::GetFieldNames(TStrings* list) const {
  if (FFields->Count() > 0) {
    for (TField* f : *FFields) list->Add(f->FieldName());
  } else {
    // With no fields made yet the names come from the definitions, and getting those may run a
    // closed dataset through the info query of InitFieldDefs.
    FFieldDefs->Update();
    FFieldDefs->GetItemNames(list);
  }
}

Variant TDataSet::FieldValues(const String& fieldNames) const {
  std::vector<TField*> list;
  GetFieldList(list, fieldNames);
  // One name gives the plain value; several give an array in the order of the names, the shape
  // that SetFieldValues takes back.
  if (list.size() == 1) return list[0]->AsVariant();
  std::vector<Variant> values;
  for (TField* f : list) values.push_back(f->AsVariant());
  return VarArrayOf(values);
}

void TDataSet::SetFieldValues(const String& fieldNames, const Variant& value) {
  std::vector<TField*> list;
  GetFieldList(list, fieldNames);
  // A single field takes a plain value whole. Given an array, it takes element 0 through the loop
  // below; several fields need an array with at least one element for each of them.
  if (list.size() == 1 && !VarIsArray(value)) {
    list[0]->SetAsVariant(value);
    return;
  }
  for (size_t i = 0; i < list.size(); ++i) list[i]->SetAsVariant(value[static_cast<int32_t>(i)]);
}

TStream* TDataSet::CreateBlobStream(TField*, TBlobStreamMode) { return nullptr; }

bool TDataSet::GetFieldData(TField*, void*) { return false; }

bool TDataSet::GetFieldData(int32_t fieldNo, void* buffer) {
  TField* f = FieldByNumber(fieldNo);
  // An unknown field number reads as null instead of raising an error.
  return f ? GetFieldData(f, buffer) : false;
}

namespace {
// These types are held in a native form that differs from the one fields exchange, such as a day
// count against a TDateTime; DataConvert translates between the two.
bool NeedsConversion(TFieldType t) {
  return t == ftDate || t == ftTime || t == ftDateTime || t == ftBCD;
}
}  // namespace

bool TDataSet::GetFieldData(TField* field, void* buffer, bool nativeFormat) {
  if (nativeFormat || !NeedsConversion(field->DataType())) return GetFieldData(field, buffer);
  // Without a buffer the caller just asks whether there is a value, so nothing is converted.
  if (!buffer) return GetFieldData(field, nullptr);
  // Dates and BCD values are small: the native form is read into the stack (every read converts).
  const size_t size = std::max<size_t>(field->DataSize(), 8) + 8;
  alignas(8) uint8_t small[64];
  // The vector stays empty, and allocates nothing, while the size fits the 64 stack bytes. A
  // 4-byte date asks for 8 + 8 = 16.
  std::vector<uint8_t> large(size > sizeof small ? size : 0);
  uint8_t* temp = size > sizeof small ? large.data() : small;
  std::memset(temp, 0, size);
  bool present = GetFieldData(field, temp);
  // A null value leaves the caller's buffer untouched; the result false is the sign to look at.
  if (present) DataConvert(field, temp, buffer, false);
  return present;
}

void TDataSet::SetFieldData(TField*, const void*) { DatabaseError(SNotEditing, this); }

void TDataSet::SetFieldData(TField* field, const void* buffer, bool nativeFormat) {
  // A null buffer stands for storing null and passes straight through, as there is nothing to
  // convert.
  if (nativeFormat || !buffer || !NeedsConversion(field->DataType())) {
    SetFieldData(field, buffer);
    return;
  }
  std::vector<uint8_t> temp(std::max<size_t>(field->DataSize(), 8) + 8);
  DataConvert(field, buffer, temp.data(), true);
  SetFieldData(field, temp.data());
}

// Native dates are a 4-byte day number, times 4-byte milliseconds of the day, date-times a double
// of milliseconds, and BCD values a TBcd. The other side uses TDateTime and Currency. Values move
// through memcpy because the buffers carry no promise of alignment.
void TDataSet::DataConvert(TField* field, const void* source, void* dest, bool toNative) {
  switch (field->DataType()) {
    case ftDate:
    case ftTime:
    case ftDateTime: {
      if (toNative) {
        TDateTime dt;
        std::memcpy(&dt, source, sizeof dt);
        TTimeStamp ts = DateTimeToTimeStamp(dt);
        TDateTimeRec rec{};
        if (field->DataType() == ftDate) {
          rec.Date = DateTimeToDayNumber(dt);
          std::memcpy(dest, &rec.Date, 4);
        } else if (field->DataType() == ftTime) {
          rec.Time = DateTimeToTimeOfDayMSecs(dt);
          std::memcpy(dest, &rec.Time, 4);
        } else {
          rec.DateTime = TimeStampToMSecs(ts);
          std::memcpy(dest, &rec.DateTime, 8);
        }
      } else {
        TTimeStamp ts{};
        if (field->DataType() == ftDate) {
          std::memcpy(&ts.Date, source, 4);
          ts.Time = 0;
        } else if (field->DataType() == ftTime) {
          std::memcpy(&ts.Time, source, 4);
          // A time has no day of its own. DateDelta is the day on which TDateTime is zero, so
          // 43,200,000 ms comes out as 0.5, noon with no date part.
          ts.Date = DateDelta;
        } else {
          double ms;
          std::memcpy(&ms, source, 8);
          ts = MSecsToTimeStamp(ms);
        }
        TDateTime dt = 0;
        // A zero day number is not a real date, so it stays TDateTime 0 instead of going through
        // TimeStampToDateTime. A time has its day set above and is converted in any case.
        if (ts.Date != 0 || field->DataType() == ftTime) dt = TimeStampToDateTime(ts);
        std::memcpy(dest, &dt, sizeof dt);
      }
      break;
    }
    case ftBCD: {
      if (toNative) {
        Currency c;
        std::memcpy(&c, source, sizeof c);
        TBcd bcd;
        // The field's Size serves as the number of decimals, within 32 digits.
        CurrToBCD(c, bcd, 32, field->Size());
        std::memcpy(dest, &bcd, sizeof bcd);
      } else {
        TBcd bcd;
        std::memcpy(&bcd, source, sizeof bcd);
        Currency c;
        // A BCD value that does not fit Currency raises an error naming the field, so no altered
        // number is handed out.
        if (!BCDToCurr(bcd, c)) DatabaseErrorFmt(SFieldValueError, {field->DisplayName()});
        std::memcpy(dest, &c, sizeof c);
      }
      break;
    }
    default:
      std::memcpy(dest, source, field->DataSize());
  }
}

Variant TDataSet::GetStateFieldValue(TDataSetState state, TField* field) {
  // The borrowed state makes the field read from the buffer that belongs to it, dsOldValue for
  // example. Both the normal and the failing path must restore it, or the dataset would stay in
  // that state with its controls disabled.
  TDataSetState save = SetTempState(state);
  Variant result;
  try {
    result = field->AsVariant();
  } catch (...) {
    RestoreState(save);
    throw;
  }
  RestoreState(save);
  return result;
}

void TDataSet::SetStateFieldValue(TDataSetState state, TField* field, const Variant& value) {
  // The same borrowed state as in GetStateFieldValue, here for writing.
  TDataSetState save = SetTempState(state);
  try {
    field->SetAsVariant(value);
  } catch (...) {
    RestoreState(save);
    throw;
  }
  RestoreState(save);
}

TRecordBuffer TDataSet::GetActiveRecBuf() const {
  // Chooses the buffer that field reads and writes work on. Browsing an empty dataset gives
  // nullptr, calculating gives the buffer under calculation, and filtering gives the temporary
  // one. Old, new and current values share the active buffer here; a descendant that keeps old
  // values apart must pick its own.
  switch (FState) {
    case dsBrowse:
    case dsBlockRead:
      return IsEmpty() ? nullptr : ActiveBuffer();
    case dsEdit:
    case dsInsert:
    case dsNewValue:
    case dsOldValue:
    case dsCurValue:
      return ActiveBuffer();
    case dsCalcFields:
    case dsInternalCalc:
      return FCalcBuffer;
    case dsFilter:
      return TempBuffer();
    default:
      return nullptr;
  }
}

// ---------------------------------------------------------------------------------------------------
// State and notifications

void TDataSet::SetState(TDataSetState value) {
  // Setting the same state again does nothing, so FModified survives. A real change clears it and
  // then tells the sources.
  if (FState == value) return;
  // Opening starts from a closed dataset, editing from browsing; the passing states of field
  // calculation and value reads go through SetTempState.
  VORN_ASSERT(value != dsOpening || FState == dsInactive);
  VORN_ASSERT(!dsEditModes.Contains(value) || FState == dsBrowse);
  VORN_ASSERT(value == dsInactive || value == dsBrowse || value == dsOpening || dsEditModes.Contains(value));
  FState = value;
  FModified = false;
  DataEvent(deUpdateState, 0);
}

TDataSetState TDataSet::SetTempState(TDataSetState value) {
  TDataSetState old = FState;
  // Writes the state directly, without deUpdateState, and raises the disable count so that
  // controls hear nothing of the detour. Each call needs its RestoreState.
  FState = value;
  ++FDisableCount;
  return old;
}

void TDataSet::RestoreState(TDataSetState value) {
  VORN_ASSERT(FDisableCount > 0);
  FState = value;
  // Lowers the count without the events EnableControls would send, because the controls have
  // nothing to catch up on.
  --FDisableCount;
}

void TDataSet::CheckActive() const {
  if (FState == dsInactive) DatabaseError(SDataSetClosed, const_cast<TDataSet*>(this));
}

void TDataSet::CheckInactive() const {
  if (Active()) DatabaseError(SDataSetOpen, const_cast<TDataSet*>(this));
}

void TDataSet::CheckCanModify() const {
  if (!GetCanModify()) DatabaseError(SDataSetReadOnly, const_cast<TDataSet*>(this));
}

void TDataSet::CheckBiDirectional() const {
  if (IsUniDirectional()) DatabaseError(SDataSetUnidirectional, const_cast<TDataSet*>(this));
}

void TDataSet::UpdateCalcFields() {
  // Recalculates only when automatic calculation is on and there are calculated or internally
  // calculated fields, and then just while browsing, editing or inserting.
  if (FState != dsSetKey && FAutoCalcFields && (FCalcFieldsSize > 0 || FInternalCalcFields)) {
    if (FState == dsBrowse || FState == dsEdit || FState == dsInsert) GetCalcFields(ActiveBuffer());
  }
}

void TDataSet::NotifyDetails() {}

void TDataSet::DataEvent(TDataEvent event, intptr_t info) {
  // Sources are kept out while controls are disabled or blocks are read, but the dataset's own
  // reaction below still runs.
  bool notifyDataSources = !(ControlsDisabled() || FState == dsBlockRead);
  switch (event) {
    case deFieldChange: {
      auto* field = reinterpret_cast<TField*>(info);
      // A change to a calculated or lookup field does not count as an edit. Calculated fields are
      // brought up to date before field->Change(), so a handler there sees the new values.
      if (field && (field->FieldKind() == fkData || field->FieldKind() == fkInternalCalc)) FModified = true;
      UpdateCalcFields();
      if (field && FState != dsSetKey) field->Change();
      break;
    }
    case dePropertyChange:
      FFieldDefs->SetUpdated(false);
      break;
    default:
      break;
  }
  // The change of the disabled state itself must get through, or sources would not learn when to
  // stop and start.
  if (event == deDisabledStateChange) notifyDataSources = true;
  if (notifyDataSources) {
    // Works on a copy because a source may be attached or detached in answer to the event.
    std::vector<TDataSource*> sources = FDataSources;
    for (TDataSource* ds : sources) ds->DataEvent(event, info);
  } else if ((event == deUpdateState && FState == dsInactive) || event == deLayoutChange) {
    // A close or a layout change missed while disabled is remembered, so EnableControls sends
    // deLayoutChange in place of the lighter deDataSetChange.
    FEnableEvent = deLayoutChange;
  }
}

void TDataSet::DisableControls() {
  // Only the outermost call notes the state and tells the sources, and it does so before the count
  // rises. Nested calls just count.
  if (FDisableCount == 0) {
    FDisableState = FState;
    FEnableEvent = deDataSetChange;
    DataEvent(deDisabledStateChange, 1);
  }
  ++FDisableCount;
}

void TDataSet::EnableControls() {
  // A call without a matching DisableControls is ignored.
  if (FDisableCount == 0) return;
  --FDisableCount;
  if (FDisableCount == 0) {
    DataEvent(deDisabledStateChange, 0);
    // Sources get just what they missed: a state update if the state differs from the one noted at
    // disabling, and the remembered event if the dataset was open then and is open now.
    if (FDisableState != FState) DataEvent(deUpdateState, 0);
    if (FDisableState != dsInactive && FState != dsInactive) DataEvent(FEnableEvent, 0);
  }
}

void TDataSet::AddDataSource(TDataSource* ds) {
  FDataSources.push_back(ds);
  // A new source may bring links that show more rows, so the ring is measured again;
  // RemoveDataSource does the same for the opposite case.
  UpdateBufferCount();
}

void TDataSet::RemoveDataSource(TDataSource* ds) {
  auto it = std::find(FDataSources.begin(), FDataSources.end(), ds);
  if (it != FDataSources.end()) FDataSources.erase(it);
  UpdateBufferCount();
}

bool TDataSet::IsLinkedTo(TDataSource* dataSource) const {
  // Climbs from the source to its dataset, then to that dataset's own master source, and so on,
  // until it meets this dataset or the chain ends.
  for (TDataSet* ds = dataSource ? dataSource->DataSet() : nullptr; ds;) {
    if (ds == this) return true;
    TDataSource* up = ds->DataSource();
    ds = up ? up->DataSet() : nullptr;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------------
// The buffer ring

void TDataSet::SetBufListSize(int32_t value) {
  if (FBufListSize == value) return;
  // Just the difference is allocated or freed through the descendant's virtual methods, so buffers
  // that stay keep their contents.
  if (value > FBufListSize) {
    FBuffers.resize(value, nullptr);
    for (int32_t i = FBufListSize; i < value; ++i) FBuffers[i] = AllocRecordBuffer();
  } else {
    for (int32_t i = value; i < FBufListSize; ++i) FreeRecordBuffer(FBuffers[i]);
    FBuffers.resize(value);
    if (value == 0) FCalcBuffer = nullptr;  // it only ever points at a buffer being calculated
  }
  FBufListSize = value;
}

void TDataSet::SetBufferCount(int32_t value) {
  // The ring is the largest window of its links, with one buffer more for temporary use, within the
  // bytes a ring may take.
  value = std::clamp(value, 1, TDataLink::MaxBufferCount);
  // A wide record lowers the number of buffers to what the byte limit holds, but not below one. A
  // size of zero leaves the count alone.
  if (const int64_t size = GetRecordBufferSize(); size > 0)
    value = static_cast<int32_t>(std::clamp<int64_t>(MaxBufferBytes / size, 1, value));
  if (FBufferCount == value) return;
  // Links remember which ring row they show first, so when rows shift, the active links must shift
  // by the same amount.
  auto adjustFirst = [this](int32_t delta) {
    if (!delta) return;
    for (TDataSource* ds : FDataSources)
      for (TDataLink* link : ds->FDataLinks)
        if (link->FActive) link->FFirstRecord += delta;
  };
  // Shrinking must keep the active record, so rows before it are rotated out first. With 5 rows,
  // row 4 active and a new size of 3, two rotations bring the active row to 2, delta is 2, three
  // rows remain and the links move by -2.
  if (FBufferCount > value && FRecordCount > 0) {
    int32_t delta = FActiveRecord;
    int32_t extra = FRecordCount - value;
    for (int32_t i = 0; i < extra; ++i) {
      if (FActiveRecord > 0) {
        MoveBuffer(0, FRecordCount - 1);
        --FActiveRecord;
      }
    }
    delta -= FActiveRecord;
    if (FCurrentRecord >= 0) FCurrentRecord = std::max(FCurrentRecord - delta, -1);
    if (FRecordCount > value) FRecordCount = value;
    // The row the cursor stood on has left the ring; -1 makes the next SetCurrentRecord place the
    // cursor anew.
    if (FCurrentRecord >= FRecordCount) FCurrentRecord = -1;
    adjustFirst(-delta);
  }
  // The extra buffer is where a record lands before it joins the ring, so FBuffers[FRecordCount]
  // exists even when the ring is full.
  SetBufListSize(value + 1);
  FBufferCount = value;
  VORN_ASSERT(static_cast<int32_t>(FBuffers.size()) == FBufferCount + 1);
  VORN_ASSERT_RING();
  if (!ComponentState().Contains(csDestroying)) {
    GetNextRecords();
    // Rows read in front push the others down, so the links' first row moves by the number read.
    adjustFirst(GetPriorRecords());
  }
}

void TDataSet::UpdateBufferCount() {
  // A closed cursor has no buffers to size; DoInternalOpen calls again once it is open.
  if (!IsCursorOpen()) return;
  int32_t maxCount = 1;
  for (TDataSource* ds : FDataSources)
    for (TDataLink* link : ds->FDataLinks)
      maxCount = std::max(maxCount, link->FBufferCount);
  SetBufferCount(maxCount);
}

// Moves a buffer by rotating pointers, so no record is copied. From a b c d, moving 0 to 3 gives b
// c d a, and moving 3 to 0 gives d a b c.
void TDataSet::MoveBuffer(int32_t curIndex, int32_t newIndex) {
  if (curIndex == newIndex) return;
  VORN_ASSERT(curIndex >= 0 && newIndex >= 0 && static_cast<size_t>(std::max(curIndex, newIndex)) < FBuffers.size());
  TRecordBuffer b = FBuffers[curIndex];
  if (curIndex < newIndex)
    std::move(FBuffers.begin() + curIndex + 1, FBuffers.begin() + newIndex + 1, FBuffers.begin() + curIndex);
  else
    std::move_backward(FBuffers.begin() + newIndex, FBuffers.begin() + curIndex, FBuffers.begin() + curIndex + 1);
  FBuffers[newIndex] = b;
}

// Marks the ring empty but keeps the buffers allocated. FBOF and FEOF both true mean there is no
// record, and -1 makes the cursor be placed again before its next use.
void TDataSet::ClearBuffers() {
  FRecordCount = 0;
  FActiveRecord = 0;
  FCurrentRecord = -1;
  FBOF = true;
  FEOF = true;
}

void TDataSet::ActivateBuffers() {
  FRecordCount = 1;
  FActiveRecord = 0;
  FCurrentRecord = 0;
  FBOF = false;
  FEOF = false;
}

void TDataSet::SetCurrentRecord(int32_t index) {
  // Trusts FCurrentRecord to say where the cursor stands, so code that moves the cursor by other
  // means must reset it.
  if (FCurrentRecord == index) return;
  VORN_ASSERT(index >= 0 && static_cast<size_t>(index) < FBuffers.size());
  if (!IsUniDirectional()) {
    TRecordBuffer b = FBuffers[index];
    // The bookmark flag decides the place: a real or inserted row goes to its record, while bfBOF
    // and bfEOF go before the first or behind the last one.
    switch (GetBookmarkFlag(b)) {
      case bfCurrent:
      case bfInserted:
        InternalSetToRecord(b);
        break;
      case bfBOF:
        InternalFirst();
        break;
      case bfEOF:
        InternalLast();
        break;
    }
  }
  FCurrentRecord = index;
}

void TDataSet::UpdateCursorPos() {
  if (FRecordCount > 0) SetCurrentRecord(FActiveRecord);
}

bool TDataSet::GetNextRecord() {
  TGetMode mode = gmNext;
  if (FRecordCount > 0) {
    SetCurrentRecord(FRecordCount - 1);
    // While inserting, a new row flagged bfCurrent has the cursor on a record that still has to be
    // shown below it, so that record itself is read, not the one after it.
    if (FState == dsInsert && FCurrentRecord == FActiveRecord && GetBookmarkFlag(ActiveBuffer()) == bfCurrent)
      mode = gmCurrent;
  }
  // Reads into the spare buffer, so a failed read leaves the visible rows as they were.
  bool ok = GetRecord(FBuffers[FRecordCount], mode, true) == grOK;
  if (ok) {
    // The first record starts the ring and a ring with room grows by one. A full ring a b c with d
    // in the spare rotates to b c d with a as the new spare, and FActiveRecord keeps its index.
    if (FRecordCount == 0) ActivateBuffers();
    else if (FRecordCount < FBufferCount) ++FRecordCount;
    else MoveBuffer(0, FRecordCount);
    FCurrentRecord = FRecordCount - 1;
  } else {
    // The failed read may have moved the cursor, so its known position is given up.
    CursorPosChanged();
  }
  VORN_ASSERT_RING();
  return ok;
}

bool TDataSet::GetPriorRecord() {
  CheckBiDirectional();
  if (FRecordCount > 0) SetCurrentRecord(0);
  bool ok = GetRecord(FBuffers[FRecordCount], gmPrior, true) == grOK;
  if (ok) {
    if (FRecordCount == 0) ActivateBuffers();
    else {
      // The new row goes to the front. With room left, the active index rises with its record; in
      // a full ring a b c, reading z gives z a b with c as the spare, and the index stays.
      MoveBuffer(FRecordCount, 0);
      if (FRecordCount < FBufferCount) {
        ++FRecordCount;
        ++FActiveRecord;
      }
    }
    FCurrentRecord = 0;
  } else {
    CursorPosChanged();
  }
  return ok;
}

int32_t TDataSet::GetNextRecords() {
  int32_t n = 0;
  while (FRecordCount < FBufferCount && GetNextRecord()) ++n;
  return n;
}

int32_t TDataSet::GetPriorRecords() {
  int32_t n = 0;
  while (FRecordCount < FBufferCount && GetPriorRecord()) ++n;
  return n;
}

void TDataSet::Resync(TResyncMode mode) {
  if (IsUniDirectional()) return;
  // An exact resync raises an error if the record is gone. Otherwise the current, the next and
  // then the prior record are tried, so after a delete the dataset lands on the following row or,
  // at the end, on the one before; with none it becomes empty.
  if (mode.Contains(rmExact)) {
    CursorPosChanged();
    if (GetRecord(FBuffers[FRecordCount], gmCurrent, true) != grOK) DatabaseError(SRecordNotFound, this);
  } else if (GetRecord(FBuffers[FRecordCount], gmCurrent, false) != grOK &&
             GetRecord(FBuffers[FRecordCount], gmNext, false) != grOK &&
             GetRecord(FBuffers[FRecordCount], gmPrior, false) != grOK) {
    ClearBuffers();
    DataEvent(deDataSetChange, 0);
    return;
  }
  // The number of rows wanted above the record, taken before ActivateBuffers resets FActiveRecord.
  // Centring in 7 buffers gives (7 - 1) / 2 = 3; otherwise the record keeps its row.
  int32_t count = mode.Contains(rmCenter) ? (FBufferCount - 1) / 2 : FActiveRecord;
  MoveBuffer(FRecordCount, 0);
  ActivateBuffers();
  try {
    while (count > 0 && GetPriorRecord()) --count;
    // Fills the rows below, then uses any room left, as near the end of the data, for more rows
    // above.
    GetNextRecords();
    GetPriorRecords();
  } catch (...) {
    DataEvent(deDataSetChange, 0);
    throw;
  }
  DataEvent(deDataSetChange, 0);
}

// ---------------------------------------------------------------------------------------------------
// Navigation

void TDataSet::First() {
  // A pending edit is posted or cancelled before the ring is cleared, otherwise its buffer would
  // be lost.
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  try {
    InternalFirst();
    GetNextRecord();
    GetNextRecords();
  } catch (...) {
    FBOF = true;
    DataEvent(deDataSetChange, 0);
    throw;
  }
  // Set after reading, because ActivateBuffers cleared it when the first record arrived.
  FBOF = true;
  DataEvent(deDataSetChange, 0);
  DoAfterScroll();
}

void TDataSet::Last() {
  CheckBiDirectional();
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  try {
    InternalLast();
    // Reads backwards from the end; GetPriorRecord raises the active index with every row put in
    // front, so the last record stays active.
    GetPriorRecord();
    GetPriorRecords();
  } catch (...) {
    FEOF = true;
    DataEvent(deDataSetChange, 0);
    throw;
  }
  FEOF = true;
  DataEvent(deDataSetChange, 0);
  DoAfterScroll();
}

// Returns the records really moved, negative when going back. With two records left, MoveBy(5)
// gives 2 and sets FEOF. BeforeScroll fires even at an end; AfterScroll fires only when a move was
// tried.
int32_t TDataSet::MoveBy(int32_t distance) {
  CheckBrowseMode();
  int32_t result = 0;
  DoBeforeScroll();
  if ((distance > 0 && !FEOF) || (distance < 0 && !FBOF)) {
    FBOF = false;
    FEOF = false;
    int32_t scroll = 0;
    try {
      while (distance > 0) {
        if (FActiveRecord < FRecordCount - 1) {
          ++FActiveRecord;
        } else {
          bool full = FRecordCount >= FBufferCount;
          if (!GetNextRecord()) {
            FEOF = true;
            break;
          }
          // In a full ring the window slides and the active index stays, which the sources learn
          // as a scroll amount. With three rows shown and the last one active, moving 2 further
          // gives a scroll of -2 and a result of 2.
          if (full) --scroll;
          else FActiveRecord = FRecordCount - 1;
        }
        --distance;
        ++result;
      }
      while (distance < 0) {
        if (FActiveRecord > 0) {
          --FActiveRecord;
        } else {
          bool full = FRecordCount >= FBufferCount;
          if (!GetPriorRecord()) {
            FBOF = true;
            break;
          }
          if (full) ++scroll;
          else FActiveRecord = 0;
        }
        ++distance;
        --result;
      }
    } catch (...) {
      DataEvent(deDataSetScroll, scroll);
      throw;
    }
    DataEvent(deDataSetScroll, scroll);
    DoAfterScroll();
  }
  return result;
}

bool TDataSet::FindFirst() { return FindRecord(true, true); }
bool TDataSet::FindLast() { return FindRecord(true, false); }
bool TDataSet::FindNext() { return FindRecord(false, true); }
bool TDataSet::FindPrior() { return FindRecord(false, false); }

// ---------------------------------------------------------------------------------------------------
// Editing

void TDataSet::CheckOperation(void (TDataSet::*operation)(), const TDataSetErrorEvent& errorEvent) {
  // Repeats the operation until it succeeds or the error handler gives up. An action other than
  // daFail or daAbort means another try, and the cursor is placed again each time. Without a
  // handler the error goes straight on.
  for (;;) {
    try {
      UpdateCursorPos();
      (this->*operation)();
      return;
    } catch (EDatabaseError& e) {
      TDataAction action = daFail;
      if (errorEvent.Assigned()) errorEvent(this, &e, action);
      if (action == daFail) throw;
      if (action == daAbort) Abort();
    }
  }
}

void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(deCheckBrowseMode, 0);
  switch (FState) {
    case dsEdit:
    case dsInsert:
      // Sources write their pending input into the record first, which may set FModified, so the
      // choice between Post and Cancel comes after it.
      UpdateRecord();
      if (FModified) Post();
      else Cancel();
      break;
    case dsSetKey:
      Post();
      break;
    default:
      break;
  }
}

void TDataSet::UpdateRecord() {
  if (!dsEditModes.Contains(FState)) DatabaseError(SNotEditing, this);
  DataEvent(deUpdateRecord, 0);
}

void TDataSet::Edit() {
  if (FState == dsEdit || FState == dsInsert) return;
  // There is nothing to edit in an empty dataset, so a new record is begun instead.
  if (FRecordCount == 0) {
    Insert();
    return;
  }
  CheckBrowseMode();
  CheckCanModify();
  DoBeforeEdit();
  CheckOperation(&TDataSet::InternalEditOp, OnEditError);
  // Runs before the state changes, so calculated values are ready when sources hear of dsEdit.
  GetCalcFields(ActiveBuffer());
  SetState(dsEdit);
  DataEvent(deRecordChange, 0);
  DoAfterEdit();
}

// The shared beginning of Insert, Append, InsertRecord and AppendRecord: settle a pending edit,
// check the right to modify and fire the events, all before the ring is touched.
void TDataSet::BeginInsertAppend() {
  CheckBrowseMode();
  CheckCanModify();
  DoBeforeInsert();
  DoBeforeScroll();
}

void TDataSet::EndInsertAppend() {
  SetState(dsInsert);
  try {
    DoOnNewRecord();
  } catch (...) {
    // If DoOnNewRecord throws, the new row is dropped and the ring is read again from the data.
    UpdateCursorPos();
    FreeFieldBuffers();
    SetState(dsBrowse);
    Resync(TResyncMode());
    throw;
  }
  // Defaults set by DoOnNewRecord do not count as edits, so CheckBrowseMode cancels a new row that
  // nobody touched afterwards.
  FModified = false;
  DataEvent(deDataSetChange, 0);
  DoAfterInsert();
  DoAfterScroll();
}

void TDataSet::Insert() {
  BeginInsertAppend();
  TBookmark oldCurrent;
  bool hadRecords = FRecordCount > 0;
  // The bookmark is taken before the buffers move, while the active index still points at the old
  // record.
  if (hadRecords && FBookmarkSize > 0) {
    oldCurrent.resize(FBookmarkSize);
    GetBookmarkData(ActiveBuffer(), oldCurrent.data());
  }
  // The spare buffer takes the active place and the old record moves one down. From a b c with b
  // active, the new row n gives a n b, and c becomes the spare.
  MoveBuffer(FRecordCount, FActiveRecord);
  TRecordBuffer buffer = ActiveBuffer();
  InitRecord(buffer);
  // The new row borrows the bookmark of the record it pushed down, which tells the cursor where it
  // stands. In an empty dataset it is flagged as the beginning instead.
  if (!hadRecords) SetBookmarkFlag(buffer, bfBOF);
  else if (!oldCurrent.empty()) SetBookmarkData(buffer, oldCurrent.data());
  if (FRecordCount < FBufferCount) ++FRecordCount;
  InternalInsert();
  EndInsertAppend();
}

void TDataSet::Append() {
  BeginInsertAppend();
  ClearBuffers();
  TRecordBuffer buffer = FBuffers[0];
  InitRecord(buffer);
  // The flag bfEOF makes SetCurrentRecord go behind the last record, so GetPriorRecords fills the
  // rows above with the end of the data while the new row stays active.
  SetBookmarkFlag(buffer, bfEOF);
  FRecordCount = 1;
  FBOF = false;
  GetPriorRecords();
  InternalInsert();
  EndInsertAppend();
}

void TDataSet::InitRecord(TRecordBuffer buffer) {
  InternalInitRecord(buffer);
  ClearCalcFields(buffer);
  // Marked last, after InternalInitRecord has had its chance to clear the buffer. Callers then
  // replace the flag where the row stands at an end.
  SetBookmarkFlag(buffer, bfInserted);
}

void TDataSet::CheckRequiredFields() {
  for (TField* f : *FFields) {
    // Read-only fields are exempt because the user could not fill them. The first empty field gets
    // the focus and ends the check with the error.
    if (f->Required() && !f->ReadOnly() && f->FieldKind() == fkData && f->IsNull()) {
      f->FocusControl();
      DatabaseErrorFmt(SFieldRequired, {f->DisplayName()});
    }
  }
}

void TDataSet::InternalPost() { CheckRequiredFields(); }

void TDataSet::InternalAddRecord(const void*, bool) {}

void TDataSet::FreeFieldBuffers() {
  for (TField* f : *FFields) f->FreeBuffers();
}

void TDataSet::Post() {
  UpdateRecord();
  // dsSetKey passes UpdateRecord but has no record to store, so it leaves here.
  if (FState != dsEdit && FState != dsInsert) return;
  DataEvent(deCheckBrowseMode, 0);
  DoBeforePost();
  // If storing fails, the error leaves before SetState, so the dataset stays in its editing state
  // and the input is kept for another try.
  CheckOperation(&TDataSet::InternalPostOp, OnPostError);
  FreeFieldBuffers();
  SetState(dsBrowse);
  // Storing can move the record or filter it out, so the ring is read again around the cursor.
  Resync(TResyncMode());
  DoAfterPost();
}

void TDataSet::Cancel() {
  if (FState != dsEdit && FState != dsInsert) return;
  DataEvent(deCheckBrowseMode, 0);
  DoBeforeCancel();
  // Noted before the state changes. Cancelling an insert leaves the new row for another record,
  // which counts as a scroll; cancelling an edit stays on the same one.
  bool scrollEvents = FState == dsInsert;
  if (scrollEvents) DoBeforeScroll();
  UpdateCursorPos();
  InternalCancel();
  FreeFieldBuffers();
  SetState(dsBrowse);
  Resync(TResyncMode());
  DoAfterCancel();
  if (scrollEvents) DoAfterScroll();
}

void TDataSet::Delete() {
  CheckActive();
  // A new row has not been stored yet, so deleting it means cancelling it.
  if (FState == dsInsert || FState == dsSetKey) {
    Cancel();
    return;
  }
  if (FRecordCount == 0) DatabaseError(SDataSetEmpty, this);
  DataEvent(deCheckBrowseMode, 0);
  DoBeforeDelete();
  DoBeforeScroll();
  CheckOperation(&TDataSet::InternalDeleteOp, OnDeleteError);
  FreeFieldBuffers();
  SetState(dsBrowse);
  Resync(TResyncMode());
  DoAfterDelete();
  DoAfterScroll();
}

void TDataSet::Refresh() {
  CheckBrowseMode();
  DoBeforeRefresh();
  UpdateCursorPos();
  InternalRefresh();
  Resync(TResyncMode());
  DoAfterRefresh();
}

void TDataSet::SetFields(const std::vector<Variant>& values) {
  // Values go to fields by position; spare values are ignored, and fields beyond the list keep
  // what they have.
  for (size_t i = 0; i < values.size() && i < static_cast<size_t>(FFields->Count()); ++i) {
    TField* f = FFields->Fields(static_cast<int32_t>(i));
    if (VarIsClear(values[i])) continue;  // an empty slot leaves the field as it is
    f->SetAsVariant(values[i]);
  }
}

// Prepares the row as Insert does, but AddRecordValues fills and stores it in one go, so
// DoOnNewRecord and DoAfterInsert are not called.
void TDataSet::InsertRecord(const std::vector<Variant>& values) {
  BeginInsertAppend();
  TBookmark oldCurrent;
  bool hadRecords = FRecordCount > 0;
  if (hadRecords && FBookmarkSize > 0) {
    oldCurrent.resize(FBookmarkSize);
    GetBookmarkData(ActiveBuffer(), oldCurrent.data());
  }
  MoveBuffer(FRecordCount, FActiveRecord);
  TRecordBuffer buffer = ActiveBuffer();
  InitRecord(buffer);
  if (!hadRecords) SetBookmarkFlag(buffer, bfBOF);
  else if (!oldCurrent.empty()) SetBookmarkData(buffer, oldCurrent.data());
  if (FRecordCount < FBufferCount) ++FRecordCount;
  AddRecordValues(buffer, values, false);
}

// Places the row at the end as Append does, then fills and stores it in one go.
void TDataSet::AppendRecord(const std::vector<Variant>& values) {
  BeginInsertAppend();
  ClearBuffers();
  TRecordBuffer buffer = FBuffers[0];
  InitRecord(buffer);
  SetBookmarkFlag(buffer, bfEOF);
  FRecordCount = 1;
  FBOF = false;
  GetPriorRecords();
  AddRecordValues(buffer, values, true);
}

void TDataSet::AddRecordValues(TRecordBuffer buffer, const std::vector<Variant>& values, bool append) {
  // The fields accept values only in an editing state. If filling or storing fails, the row is
  // dropped and the dataset returns to browsing before the error goes on; the error does not pass
  // through OnPostError.
  SetState(dsInsert);
  try {
    SetFields(values);
    DoBeforePost();
    InternalAddRecord(buffer, append);
  } catch (...) {
    FreeFieldBuffers();
    SetState(dsBrowse);
    Resync(TResyncMode());
    throw;
  }
  FreeFieldBuffers();
  SetState(dsBrowse);
  Resync(TResyncMode());
  DoAfterPost();
}

void TDataSet::ClearFields() {
  if (!dsEditModes.Contains(FState)) DatabaseError(SNotEditing, this);
  DataEvent(deCheckBrowseMode, 0);
  // Uses InternalInitRecord and not InitRecord, which would flag an edited record as newly
  // inserted.
  InternalInitRecord(ActiveBuffer());
  if (FState != dsSetKey) GetCalcFields(ActiveBuffer());
  DataEvent(deRecordChange, 0);
}

TUpdateStatus TDataSet::UpdateStatus() const {
  // A new record counts as inserted whether or not it has been changed.
  if (FState == dsInsert) return usInserted;
  return FModified ? usModified : usUnmodified;
}

// ---------------------------------------------------------------------------------------------------
// Calculated fields

void TDataSet::GetCalcFields(TRecordBuffer buffer) {
  if (FCalcFieldsSize > 0 || FInternalCalcFields) {
    // The temporary state makes GetActiveRecBuf hand out the buffer under calculation, so field
    // reads and writes in the handler go there. It is restored on failure too.
    TDataSetState save = FState;
    FState = dsCalcFields;
    try {
      CalculateFields(buffer);
    } catch (...) {
      FState = save;
      throw;
    }
    FState = save;
  }
}

void TDataSet::CalculateFields(TRecordBuffer buffer) {
  FCalcBuffer = buffer;
  // Lookups are filled before the event, so an OnCalcFields handler can use their values. For
  // dsInternalCalc both the clearing and the lookups are left out.
  if (FState != dsInternalCalc) {
    ClearCalcFields(FCalcBuffer);
    for (TField* f : *FFields)
      if (f->FieldKind() == fkLookup) f->CalcLookupValue();
  }
  DoOnCalcFields();
}

// ---------------------------------------------------------------------------------------------------
// Bookmarks

bool TDataSet::BookmarkAvailable() const {
  // A bookmark needs a stored record to point at, so a row being inserted or edited gives none.
  return FState == dsBrowse && !IsEmpty() && FBookmarkSize > 0 &&
         const_cast<TDataSet*>(this)->GetBookmarkFlag(ActiveBuffer()) == bfCurrent;
}

TBookmark TDataSet::GetBookmark() {
  TBookmark b;
  // Gives an empty bookmark when none is available, and GotoBookmark ignores an empty one, so the
  // pair can be used on an empty dataset.
  if (BookmarkAvailable()) {
    b.resize(FBookmarkSize);
    GetBookmarkData(ActiveBuffer(), b.data());
  }
  return b;
}

TBookmarkStr TDataSet::GetBookmarkStr() {
  TBookmark b = GetBookmark();
  return TBookmarkStr(b.begin(), b.end());
}

void TDataSet::SetBookmarkStr(const TBookmarkStr& value) {
  GotoBookmark(TBookmark(value.begin(), value.end()));
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
  if (bookmark.empty()) return;
  CheckBrowseMode();
  DoBeforeScroll();
  InternalGotoBookmark(bookmark.data());
  // Exact mode raises an error if the marked record cannot be read, and centring shows rows on
  // both sides of it.
  Resync(TResyncMode{rmExact, rmCenter});
  DoAfterScroll();
}

// The base class has no way to search: Locate reports nothing found and Lookup gives Null until a
// descendant overrides them.
bool TDataSet::Locate(const String&, const Variant&, TLocateOptions) { return false; }

Variant TDataSet::Lookup(const String&, const Variant&, const String&) { return Null(); }

// ---------------------------------------------------------------------------------------------------
// Filtering

void TDataSet::SetFilterText(const String& value) {
  // This and the three setters below just store their value. A descendant that filters must
  // override them and refresh its rows.
  FFilterText = value;
}

void TDataSet::SetFiltered(bool value) {
  FFiltered = value;
}

void TDataSet::SetFilterOptions(TFilterOptions value) {
  FFilterOptions = value;
}

void TDataSet::SetOnFilterRecord(const TFilterRecordEvent& value) {
  FOnFilterRecord = value;
}

// ---------------------------------------------------------------------------------------------------
// Events

#define DS_EVENT(Name, Ev) \
  void TDataSet::Name() {  \
    if (Ev.Assigned()) Ev(this); \
  }
// Each method fires its event only when a handler is assigned. They are virtual, so a descendant
// can hold the events back, for example during a load.
DS_EVENT(DoBeforeOpen, BeforeOpen)
DS_EVENT(DoAfterOpen, AfterOpen)
DS_EVENT(DoBeforeClose, BeforeClose)
DS_EVENT(DoAfterClose, AfterClose)
DS_EVENT(DoBeforeInsert, BeforeInsert)
DS_EVENT(DoAfterInsert, AfterInsert)
DS_EVENT(DoBeforeEdit, BeforeEdit)
DS_EVENT(DoAfterEdit, AfterEdit)
DS_EVENT(DoBeforePost, BeforePost)
DS_EVENT(DoAfterPost, AfterPost)
DS_EVENT(DoBeforeCancel, BeforeCancel)
DS_EVENT(DoAfterCancel, AfterCancel)
DS_EVENT(DoBeforeDelete, BeforeDelete)
DS_EVENT(DoAfterDelete, AfterDelete)
DS_EVENT(DoBeforeScroll, BeforeScroll)
DS_EVENT(DoAfterScroll, AfterScroll)
DS_EVENT(DoBeforeRefresh, BeforeRefresh)
DS_EVENT(DoAfterRefresh, AfterRefresh)
DS_EVENT(DoOnCalcFields, OnCalcFields)
DS_EVENT(DoOnNewRecord, OnNewRecord)
#undef DS_EVENT

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TFieldDef)
RTL_DEFINE_CLASS(TFieldDefs)
RTL_DEFINE_CLASS(TFields)
RTL_DEFINE_CLASS(TDataSet)
RTL_DEFINE_CLASS(TDetailDataLink)

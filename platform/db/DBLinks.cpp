// Data sources, data links and parameters.
#include <algorithm>

#include "db/DB.h"
#include "rtl/SysUtils.h"

// ---------------------------------------------------------------------------------------------------
// TDataSource

TDataSource::TDataSource(TComponent* AOwner) : TComponent(AOwner) {}

TDataSource::~TDataSource() = default;

// Detaching happens here rather than in the destructor, because SetDataSource and SetDataSet still
// call back into this object and need it whole.
void TDataSource::BeforeDestruction() {
  // Must come first: SetState tests csDestroying, so the drop to dsInactive caused by
  // SetDataSet(nullptr) below reaches no OnStateChange handler.
  Destroying();
  while (!FDataLinks.empty()) FDataLinks.back()->SetDataSource(nullptr);
  SetDataSet(nullptr);
  TComponent::BeforeDestruction();
}

void TDataSource::SetDataSet(TDataSet* value) {
  if (value == FDataSet) return;
  // The circularity test stands ahead of the first change, so a refused dataset leaves the old
  // connection as it was.
  if (value && value->IsLinkedTo(this)) DatabaseError("Circular datalinks are not allowed", this);
  if (FDataSet) {
    FDataSet->RemoveFreeNotification(this);
    FDataSet->RemoveDataSource(this);
  }
  FDataSet = value;
  if (value) {
    value->FreeNotification(this);
    value->AddDataSource(this);
  }
  // Reads the state from FDataSet, so it has to follow the assignment; with no dataset the state
  // becomes dsInactive.
  UpdateState();
}

// Disabling does not close the dataset. UpdateState reports dsInactive while FEnabled is false, so
// the links go inactive over an open dataset, and enabling picks up its real state again.
void TDataSource::SetEnabled(bool v) {
  FEnabled = v;
  UpdateState();
}

// Starts an edit from dsBrowse alone, so a dataset already editing or inserting is left as it is.
// With auto-edit off the request is dropped without an error.
void TDataSource::Edit() {
  if (FAutoEdit && FState == dsBrowse && FDataSet) FDataSet->Edit();
}

// Follows master-detail links downwards: a detail dataset of this source matches directly, or one
// of that dataset's own sources is searched in turn. If this source feeds detail B, and a source
// on B feeds detail C, asking for C answers true at the second level.
bool TDataSource::IsLinkedTo(TDataSet* dataSet) const {
  for (TDataLink* link : FDataLinks) {
    if (auto* detail = dynamic_cast<TDetailDataLink*>(link)) {
      TDataSet* d = detail->DetailDataSet();
      if (d == dataSet) return true;
      if (d && d->DataSourceCount() > 0)
        for (TDataSource* ds : d->FDataSources)
          if (ds->IsLinkedTo(dataSet)) return true;
    }
  }
  return false;
}

void TDataSource::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // A dataset that is being freed is let go through SetDataSet, which also takes the links to
  // inactive instead of leaving them over a dangling pointer.
  if (operation == opRemove && component == FDataSet) SetDataSet(nullptr);
}

void TDataSource::SetState(TDataSetState value) {
  if (FState == value) return;
  TDataSetState prior = FState;
  // Stored before the links are told, because TDataLink::UpdateState reads State() back instead of
  // taking the state from the event.
  FState = value;
  NotifyDataLinks(deUpdateState, 0);
  if (!ComponentState().Contains(csDestroying)) {
    if (OnStateChange.Assigned()) OnStateChange(this);
    // Waking up counts as a data change too: dsInactive to dsBrowse fires OnStateChange and then
    // OnDataChange with no field, while dsBrowse to dsEdit fires the first alone.
    if (prior == dsInactive && OnDataChange.Assigned()) OnDataChange(this, nullptr);
  }
}

void TDataSource::UpdateState() {
  if (FEnabled && FDataSet) SetState(FDataSet->State());
  else SetState(dsInactive);
}

void TDataSource::NotifyDataLinks(TDataEvent event, intptr_t info) {
  // A link may remove itself while it is told; walk a copy and skip the ones that left.
  std::vector<TDataLink*> links = FDataLinks;
  // The copied pointer is compared with the live list before it is used, so a link that has gone
  // meanwhile is not dereferenced.
  for (TDataLink* link : links)
    if (std::find(FDataLinks.begin(), FDataLinks.end(), link) != FDataLinks.end()) link->DataEvent(event, info);
}

void TDataSource::DataEvent(TDataEvent event, intptr_t info) {
  if (event == deUpdateState) {
    UpdateState();
    return;
  }
  // While inactive, or disabled, the source swallows dataset events; deDisabledStateChange is the
  // one let through to the links.
  if (FState == dsInactive && event != deDisabledStateChange) return;
  // Links run before the handlers, so on deUpdateRecord they have done their UpdateRecord by the
  // time OnUpdateData is called.
  NotifyDataLinks(event, info);
  switch (event) {
    case deFieldChange:
      if (OnDataChange.Assigned()) OnDataChange(this, reinterpret_cast<TField*>(info));
      break;
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
      if (OnDataChange.Assigned()) OnDataChange(this, nullptr);
      break;
    case deUpdateRecord:
      if (OnUpdateData.Assigned()) OnUpdateData(this);
      break;
    default:
      break;
  }
}

// Expects a link that belongs to no source; SetDataSource removes it from the old one first. The
// dataset's buffer count is brought up to date before link->UpdateState, since activating the link
// places its window within that buffer.
void TDataSource::AddDataLink(TDataLink* link) {
  FDataLinks.push_back(link);
  link->FDataSource = this;
  if (FDataSet) FDataSet->UpdateBufferCount();
  link->UpdateState();
}

void TDataSource::RemoveDataLink(TDataLink* link) {
  auto it = std::find(FDataLinks.begin(), FDataLinks.end(), link);
  if (it != FDataLinks.end()) FDataLinks.erase(it);
  // Cleared before UpdateState, which then finds no source and switches the link to inactive and
  // not editing. The buffer count follows last, when the link has already left the list.
  link->FDataSource = nullptr;
  link->UpdateState();
  if (FDataSet) FDataSet->UpdateBufferCount();
}

// ---------------------------------------------------------------------------------------------------
// TDataLink

TDataLink::TDataLink() = default;

// A last resort that takes the link off the source's list directly, without the notifications
// SetDataSource would send.
TDataLink::~TDataLink() {
  if (FDataSource) {
    auto& links = FDataSource->FDataLinks;
    links.erase(std::remove(links.begin(), links.end(), this), links.end());
  }
}

// Clearing both flags first keeps the detach silent: UpdateState then finds nothing to change and
// calls neither ActiveChanged nor EditingChanged. The fixed flag is dropped so that SetDataSource
// does not refuse.
void TDataLink::BeforeDestruction() {
  FActive = false;
  FEditing = false;
  FDataSourceFixed = false;
  SetDataSource(nullptr);
  TPersistent::BeforeDestruction();
}

TDataSet* TDataLink::DataSet() const { return FDataSource ? FDataSource->DataSet() : nullptr; }

void TDataLink::SetDataSource(TDataSource* value) {
  if (value == FDataSource) return;
  if (FDataSourceFixed) DatabaseError("Operation cannot be performed on a fixed data source", value);
  if (FDataSource) FDataSource->RemoveDataLink(this);
  if (value) value->AddDataLink(this);
}

void TDataLink::SetReadOnly(bool value) {
  if (FReadOnly == value) return;
  FReadOnly = value;
  UpdateState();
}

// Derives both flags from the source's state. A read-only link does not count as editing even
// while the dataset is in an edit mode.
void TDataLink::UpdateState() {
  SetActive(FDataSource && FDataSource->State() != dsInactive);
  SetEditing(FDataSource && dsEditModes.Contains(FDataSource->State()) && !FReadOnly);
}

void TDataLink::SetActive(bool v) {
  if (FActive == v) return;
  FActive = v;
  // The window is positioned before ActiveChanged, so an override already sees a valid
  // ActiveRecord.
  if (v) UpdateRange();
  else FFirstRecord = 0;
  ActiveChanged();
}

void TDataLink::SetEditing(bool v) {
  if (FEditing == v) return;
  FEditing = v;
  EditingChanged();
}

// The rows that can really be shown: a link asking for 20 rows over a dataset buffer of 12 has a
// window of 12. Until the dataset has a buffer, the link's own count stands.
int32_t TDataLink::WindowCount() const {
  TDataSet* ds = DataSet();
  return ds && ds->FBufferCount > 0 ? std::min(FBufferCount, ds->FBufferCount) : FBufferCount;
}

// Shifts the window as little as possible so that it holds the active record and stays within the
// dataset's buffer. With 5 rows, a buffer of 10 and active record 7, the first record must lie in
// 3..5: a first record of 0 becomes 3, and 8 becomes 5.
void TDataLink::UpdateRange() {
  TDataSet* ds = DataSet();
  if (!ds) return;
  int32_t minFirst = ds->FActiveRecord - FBufferCount + 1;
  if (minFirst < 0) minFirst = 0;
  int32_t maxFirst = ds->FBufferCount - FBufferCount;
  if (maxFirst > ds->FActiveRecord) maxFirst = ds->FActiveRecord;
  if (maxFirst < 0) maxFirst = 0;
  if (FFirstRecord < minFirst) FFirstRecord = minFirst;
  if (FFirstRecord > maxFirst) FFirstRecord = maxFirst;
}

// The active record as a row of this link's window, not of the dataset's buffer: active record 7
// with first record 3 gives row 4. In dsSetKey the answer is row 0.
int32_t TDataLink::ActiveRecord() const {
  if (!FDataSource || !DataSet() || FDataSource->State() == dsSetKey) return 0;
  return DataSet()->FActiveRecord - FFirstRecord;
}

void TDataLink::SetActiveRecord(int32_t value) {
  if (FDataSource && DataSet() && FDataSource->State() != dsSetKey)
    DataSet()->FActiveRecord = value + FFirstRecord;
}

void TDataLink::SetBufferCount(int32_t value) {
  value = std::clamp(value, 1, MaxBufferCount);
  if (FBufferCount == value) return;
  FBufferCount = value;
  if (FActive) {
    // Done twice because UpdateBufferCount may change the dataset's buffer, on which the permitted
    // range depends.
    UpdateRange();
    DataSet()->UpdateBufferCount();
    UpdateRange();
  }
}

int32_t TDataLink::RecordCount() const {
  TDataSet* ds = DataSet();
  if (!ds) return 0;
  int32_t n = ds->FRecordCount;
  return n > FBufferCount ? FBufferCount : n;
}

bool TDataLink::Bof() const { return DataSet() ? DataSet()->Bof() : true; }
bool TDataLink::Eof() const { return DataSet() ? DataSet()->Eof() : true; }

// The answer comes from FEditing, which the state change sets on its way back through the source,
// so false means that no edit was started, whatever the cause.
bool TDataLink::Edit() {
  if (!FReadOnly && FDataSource) FDataSource->Edit();
  return FEditing;
}

void TDataLink::UpdateRecord() {
  // While set, field and record changes do not reach RecordChanged, so writing the link's data
  // into the record does not make it reload halfway. It is reset on an exception too, or the link
  // would stay deaf to later changes.
  FUpdating = true;
  try {
    UpdateData();
  } catch (...) {
    FUpdating = false;
    throw;
  }
  FUpdating = false;
}

void TDataLink::DataSetChanged() { RecordChanged(nullptr); }
void TDataLink::DataSetScrolled(int32_t) { DataSetChanged(); }
void TDataLink::LayoutChanged() { DataSetChanged(); }
void TDataLink::RecordChanged(TField*) {}
void TDataLink::FocusControl(TField**) {}

void TDataLink::DataEvent(TDataEvent event, intptr_t info) {
  if (event == deUpdateState) {
    UpdateState();
    return;
  }
  if (!FActive) return;
  switch (event) {
    case deFieldChange:
    case deRecordChange:
      if (!FUpdating) RecordChanged(reinterpret_cast<TField*>(info));
      break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange: {
      // The window first moves by info, then by the least count that brings the active record back
      // in. With first record 0, info 0, a window of 5 and active record 7, last is 4, count is 3
      // and the first record becomes 3. DataSetScrolled receives this count.
      int32_t count = 0;
      if (FDataSource->State() != dsSetKey) {
        int32_t active = DataSet()->FActiveRecord;
        int32_t first = FFirstRecord + static_cast<int32_t>(info);
        int32_t last = first + WindowCount() - 1;
        if (active > last) count = active - last;
        else if (active < first) count = active - first;
        FFirstRecord = first + count;
      }
      if (event == deDataSetChange) DataSetChanged();
      else if (event == deDataSetScroll) DataSetScrolled(count);
      else LayoutChanged();
      break;
    }
    case deUpdateRecord:
      UpdateRecord();
      break;
    case deCheckBrowseMode:
      CheckBrowseMode();
      break;
    case deFocusControl:
      FocusControl(reinterpret_cast<TField**>(info));
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------------------------------
// TParam / TParams

TParam::TParam(TCollection* collection) : TCollectionItem(collection) {}

void TParam::SetDataType(TFieldType v) {
  FDataType = v;
}

// Unbinding also discards the value; binding leaves it alone.
void TParam::SetBound(bool v) {
  FBound = v;
  if (!v) FValue = Variant();
}

// Sets the value to Null and leaves the bound flag and data type untouched.
void TParam::Clear() { FValue = Null(); }

void TParam::SetValue(const Variant& v) {
  FValue = v;
  // The type is inferred just once, while still unknown. A 64-bit value makes the parameter
  // ftLargeint, and a string stored later through SetValue does not change that.
  if (FDataType == ftUnknown) {
    switch (VarType(v)) {
      case varSmallint: case varShortInt: case varByte: FDataType = ftSmallint; break;
      case varWord: FDataType = ftWord; break;
      case varInteger: case varLongWord: FDataType = ftInteger; break;
      case varInt64: FDataType = ftLargeint; break;
      case varSingle: case varDouble: FDataType = ftFloat; break;
      case varCurrency: FDataType = ftCurrency; break;
      case varDate: FDataType = ftDateTime; break;
      case varBoolean: FDataType = ftBoolean; break;
      case varString: case varOleStr: FDataType = ftString; break;
      default: break;
    }
  }
  FBound = !VarIsClear(v);
}

String TParam::AsString() const { return IsNull() ? String() : VarToStr(FValue); }
// Unlike SetValue, the typed setters overwrite the data type whatever it was; the typed getters
// read a null as an empty or zero value.
void TParam::SetAsString(const String& v) { FDataType = ftString; FValue = v; FBound = true; }
int32_t TParam::AsInteger() const { return IsNull() ? 0 : FValue.AsInteger(); }
void TParam::SetAsInteger(int32_t v) { FDataType = ftInteger; FValue = v; FBound = true; }
int64_t TParam::AsLargeInt() const { return IsNull() ? 0 : FValue.AsInt64(); }
void TParam::SetAsLargeInt(int64_t v) { FDataType = ftLargeint; FValue = v; FBound = true; }
double TParam::AsFloat() const { return IsNull() ? 0 : FValue.AsDouble(); }
void TParam::SetAsFloat(double v) { FDataType = ftFloat; FValue = v; FBound = true; }
Currency TParam::AsCurrency() const { return IsNull() ? Currency() : FValue.AsCurrency(); }
void TParam::SetAsCurrency(Currency v) { FDataType = ftCurrency; FValue = v; FBound = true; }
bool TParam::AsBoolean() const { return IsNull() ? false : FValue.AsBoolean(); }
void TParam::SetAsBoolean(bool v) { FDataType = ftBoolean; FValue = v; FBound = true; }
TDateTime TParam::AsDateTime() const { return IsNull() ? 0 : FValue.AsDateTime(); }
void TParam::SetAsDateTime(TDateTime v) { FDataType = ftDateTime; FValue = VarFromDateTime(v); FBound = true; }
void TParam::SetAsDate(TDateTime v) { FDataType = ftDate; FValue = VarFromDateTime(v); FBound = true; }
void TParam::SetAsTime(TDateTime v) { FDataType = ftTime; FValue = VarFromDateTime(v); FBound = true; }

// Takes over name, type, size and value. An auto-increment field becomes a plain ftInteger, as the
// parameter just carries the number.
void TParam::AssignField(TField* field) {
  if (!field) return;
  FDataType = field->DataType() == ftAutoInc ? ftInteger : field->DataType();
  FName = field->FieldName();
  FSize = field->Size();
  FValue = field->IsNull() ? Null() : field->AsVariant();
  FBound = true;
}

// Like AssignField, but the value comes from the caller and the parameter keeps its own name.
void TParam::AssignFieldValue(TField* field, const Variant& value) {
  if (!field) return;
  FDataType = field->DataType() == ftAutoInc ? ftInteger : field->DataType();
  FSize = field->Size();
  FValue = value;
  FBound = true;
}

void TParam::Assign(TPersistent* source) {
  if (auto* p = dynamic_cast<TParam*>(source)) {
    FName = p->FName;
    FDataType = p->FDataType;
    FParamType = p->FParamType;
    FSize = p->FSize;
    FPrecision = p->FPrecision;
    FNumericScale = p->FNumericScale;
    FBound = p->FBound;
    FValue = p->FValue;
    return;
  }
  if (auto* f = dynamic_cast<TField*>(source)) {
    AssignField(f);
    return;
  }
  TCollectionItem::Assign(source);
}

TParams::TParams() : TCollection(TParam::StaticClass()) {}
TParams::TParams(TPersistent* owner) : TCollection(TParam::StaticClass()), FOwner(owner) {}

TParam* TParams::AddParam() { return static_cast<TParam*>(Add()); }

TParam* TParams::CreateParam(TFieldType fldType, const String& paramName, TParamType paramType) {
  TParam* p = AddParam();
  p->SetName(paramName);
  p->SetDataType(fldType);
  p->SetParamType(paramType);
  return p;
}

// Ignores case and returns the first match, so of several parameters with the same name the
// earliest is found.
TParam* TParams::FindParam(const String& value) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (AnsiSameText(Items(i)->Name(), value)) return Items(i);
  return nullptr;
}

// Callers use the result without a null test, so a missing name has to end in the error raised
// here.
TParam* TParams::ParamByName(const String& value) const {
  TParam* p = FindParam(value);
  if (!p) {
    auto* comp = dynamic_cast<TComponent*>(FOwner);
    DatabaseErrorFmt("Parameter '%s' not found", {value}, comp);
  }
  return p;
}

// Matches by name, not position, and skips names this list lacks. Assign copies type, direction,
// size and bound state along with the value.
void TParams::AssignValues(TParams* value) {
  for (int32_t i = 0; i < value->Count(); ++i) {
    TParam* p = FindParam(value->Items(i)->Name());
    if (p) p->Assign(value->Items(i));
  }
}

// Position matters, and names are compared exactly, unlike in FindParam. Size, precision and scale
// are not compared.
bool TParams::IsEqual(TParams* value) const {
  if (Count() != value->Count()) return false;
  for (int32_t i = 0; i < Count(); ++i) {
    TParam* a = Items(i);
    TParam* b = value->Items(i);
    if (a->Name() != b->Name() || a->DataType() != b->DataType() || a->ParamType() != b->ParamType() ||
        a->Bound() != b->Bound() || !VarSameValue(a->Value(), b->Value()))
      return false;
  }
  return true;
}

// One name gives its plain value; a name list gives an array in list order. Blank entries are
// skipped, so "A;;B" yields two elements and "A;" an array of one.
Variant TParams::ParamValues(const String& paramName) const {
  if (paramName.find(';') == String::npos) return ParamByName(paramName)->Value();
  std::vector<Variant> values;
  size_t start = 0;
  while (start <= paramName.size()) {
    size_t end = paramName.find(';', start);
    if (end == String::npos) end = paramName.size();
    String n = Trim(paramName.substr(start, end - start));
    if (!n.empty()) values.push_back(ParamByName(n)->Value());
    start = end + 1;
  }
  return VarArrayOf(values);
}

void TParams::SetParamValues(const String& paramName, const Variant& value) {
  if (paramName.find(';') == String::npos) {
    ParamByName(paramName)->SetValue(value);
    return;
  }
  size_t start = 0;
  int32_t i = 0;
  while (start <= paramName.size()) {
    size_t end = paramName.find(';', start);
    if (end == String::npos) end = paramName.size();
    String n = Trim(paramName.substr(start, end - start));
    // The index advances on non-blank names alone, so "A;;B" takes value[0] and value[1], in step
    // with ParamValues.
    if (!n.empty()) ParamByName(n)->SetValue(value[i++]);
    start = end + 1;
  }
}

// Rewrites named parameters as "?" and, with doCreate, appends them to this list: "a = :x and b =
// ':y'" becomes "a = ? and b = ':y'" and adds just x. Entries already in the list are kept.
String TParams::ParseSQL(const String& sql, bool doCreate) {
  String out;
  size_t i = 0, n = sql.size();
  // Bytes from 0x80 up count as name characters, so multi-byte letters stay in one piece. The
  // parameter is unsigned because isalnum must not be given a negative value.
  auto isNameChar = [](unsigned char c) { return c >= 0x80 || std::isalnum(c) || c == '_' || c == '$'; };
  while (i < n) {
    char c = sql[i];
    if (c == '\'' || c == '"') {
      size_t j = i + 1;
      while (j < n && sql[j] != c) ++j;
      // Quoted text is copied untouched, so a colon in it starts no parameter. A doubled quote
      // simply reads as two adjacent literals, and an unclosed one runs to the end of the text.
      out.append(sql, i, std::min(j + 1, n) - i);
      i = j + 1;
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      size_t j = sql.find('\n', i);
      if (j == String::npos) j = n;
      out.append(sql, i, j - i);
      i = j;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      size_t j = sql.find("*/", i + 2);
      j = j == String::npos ? n : j + 2;
      out.append(sql, i, j - i);
      i = j;
    } else if (c == ':' && i + 1 < n && sql[i + 1] == ':') {
      // Both colons are consumed together; otherwise the second one in "x::int" would start a
      // parameter named int.
      out += "::";
      i += 2;
    } else if (c == ':' && i + 1 < n && (isNameChar(static_cast<unsigned char>(sql[i + 1])) || sql[i + 1] == '"')) {
      size_t j = i + 1;
      String name;
      // A quoted name may hold spaces and punctuation; the quotes themselves are not part of it.
      if (sql[j] == '"') {
        size_t k = sql.find('"', j + 1);
        if (k == String::npos) k = n;
        name = sql.substr(j + 1, k - j - 1);
        j = std::min(k + 1, n);
      } else {
        while (j < n && isNameChar(static_cast<unsigned char>(sql[j]))) ++j;
        name = sql.substr(i + 1, j - i - 1);
      }
      // Repeated names get an entry per occurrence, which keeps the list in step with the "?"
      // marks: ":a + :a" adds two parameters.
      if (doCreate) {
        TParam* p = AddParam();
        p->SetName(name);
      }
      out += '?';
      i = j;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TDataSource)
RTL_DEFINE_CLASS(TDataLink)
RTL_DEFINE_CLASS(TParam)
RTL_DEFINE_CLASS(TParams)

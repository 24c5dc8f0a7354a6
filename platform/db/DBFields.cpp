// The field family: native buffers, accessors, texts, validation.
#include <cmath>
#include <cstring>

#include "db/DB.h"
#include "db/detail/DBMessages.h"
#include "rtl/DateTime.h"
#include "rtl/GUID.h"
#include "rtl/SysUtils.h"
#include "rtl/Utf8.h"

namespace {
const char* const SFieldReadOnly = "Field '%s' cannot be modified";
const char* const SFieldAccessError = "Cannot access field '%s' as type %s";
const char* const SFieldRangeError = "%s must be between %s and %s";
const char* const SInvalidBoolValue = "'%s' is not a valid boolean value for field '%s'";
const char* const SInvalidFloatValue = "'%s' is not a valid floating point value for field '%s'";
const char* const SNoDataSet = "Field '%s' has no dataset";

String FloatText(double v) { return FloatToStr(v); }
}  // namespace

// ---------------------------------------------------------------------------------------------------
// TField

TField::TField(TComponent* AOwner) : TComponent(AOwner) {}

TField::~TField() = default;

// Takes the field out of its dataset before the destructor runs, so the field list keeps no
// pointer to a dead object. An active dataset is closed first, since its field list is not meant
// to change while it is open. A failure in Close is swallowed so that the removal still happens.
void TField::BeforeDestruction() {
  if (FDataSet) {
    TDataSet* ds = FDataSet;
    try {
      if (ds->Active()) ds->Close();
    } catch (...) {
    }
    ds->FFields->Remove(this);
  }
  TComponent::BeforeDestruction();
}

// Guards changes to a field's structure, such as its size and kind. A field without a dataset
// passes.
void TField::CheckInactive() const {
  if (FDataSet && FDataSet->Active())
    DatabaseError("Cannot perform this operation on an open dataset", FDataSet);
}

// FDataSet is not assigned here: the link is made and undone through the field list's Add and
// Remove. Both the old and the new dataset must be closed, and setting the same dataset again does
// nothing.
void TField::SetDataSet(TDataSet* value) {
  if (value == FDataSet) return;
  if (FDataSet) {
    FDataSet->CheckInactive();
    FDataSet->FFields->Remove(this);
  }
  if (value) {
    value->CheckInactive();
    value->FFields->Add(this);
  }
}

void TField::SetParentComponent(TComponent* value) {
  if (ComponentState().Contains(csLoading)) {
    if (auto* ds = dynamic_cast<TDataSet*>(value)) SetDataSet(ds);
  } else if (auto* ds = dynamic_cast<TDataSet*>(value)) {
    SetDataSet(ds);
  }
}

TComponent* TField::GetParentComponent() const { return FDataSet; }

// A name is checked for duplicates only when the field belongs to a dataset and the name really
// changes. The test against this accepts a new spelling under which FindField still finds this
// same field. The list-change event goes out even when the name stays the same.
void TField::SetFieldName(const String& value) {
  if (FDataSet && value != FFieldName) {
    FDataSet->CheckInactive();
    if (TField* other = FDataSet->FindField(value); other && other != this)
      DatabaseErrorFmt("Duplicate field name '%s'", {value}, FDataSet);
  }
  FFieldName = value;
  if (FDataSet) FDataSet->DataEvent(deFieldListChange, 0);
}

// The descendants that limit the size check the value first and then call this, which adds the
// closed-dataset check.
void TField::SetSize(int32_t value) {
  CheckInactive();
  FSize = value;
}

// The position comes from the dataset's field list and is not stored in the field; -1 means there
// is no dataset.
int32_t TField::Index() const { return FDataSet ? FDataSet->FFields->IndexOf(this) : -1; }

void TField::SetIndex(int32_t value) {
  if (FDataSet) FDataSet->FFields->SetFieldIndex(this, value);
}

void TField::SetFieldKind(TFieldKind value) {
  if (FFieldKind == value) return;
  CheckInactive();
  FFieldKind = value;
}

// A label equal to the field name is stored as empty, so FDisplayLabel holds only a text that
// differs from the name.
void TField::SetDisplayLabel(const String& v) {
  FDisplayLabel = v == FFieldName ? String() : v;
  if (FDataSet) FDataSet->DataEvent(deLayoutChange, 0);
}

// Zero or a negative stored width means not set, and the default for the field applies.
int32_t TField::DisplayWidth() const { return FDisplayWidth > 0 ? FDisplayWidth : DefaultDisplayWidth(); }

void TField::SetDisplayWidth(int32_t v) {
  FDisplayWidth = v;
  if (FDataSet) FDataSet->DataEvent(deLayoutChange, 0);
}

void TField::SetVisible(bool v) {
  if (FVisible == v) return;
  FVisible = v;
  if (FDataSet) FDataSet->DataEvent(deLayoutChange, 0);
}

// Unlike the layout properties, this sends deDataSetChange, because it alters what may be edited
// and not how columns are arranged.
void TField::SetReadOnly(bool v) {
  if (FReadOnly == v) return;
  FReadOnly = v;
  if (FDataSet) FDataSet->DataEvent(deDataSetChange, 0);
}

// FAlignmentSet records that the alignment was chosen explicitly, even when the value equals the
// current one; that is why there is no early return for an equal value here.
void TField::SetAlignment(TAlignment v) {
  FAlignment = v;
  FAlignmentSet = true;
  if (FDataSet) FDataSet->DataEvent(deLayoutChange, 0);
}

// ReadOnly or a missing dataset rules out changes. Fields that are neither fkData nor
// fkInternalCalc can change only while the dataset is entering a key, calculating fields or
// filtering; for the other two kinds the dataset decides.
bool TField::CanModify() const {
  if (FReadOnly || !FDataSet) return false;
  if (FFieldKind != fkData && FFieldKind != fkInternalCalc) {
    return FDataSet->State() == dsSetKey || FDataSet->State() == dsCalcFields || FDataSet->State() == dsFilter;
  }
  return FDataSet->CanModify();
}

// The field's own dataset is refused before anything changes. Free notification moves from the old
// lookup dataset to the new one so that Notification can drop the pointer when the dataset is
// destroyed. The cached pairs came from the old dataset and are discarded.
void TField::SetLookupDataSet(TDataSet* v) {
  if (v == FLookupDataSet) return;
  if (v && v == FDataSet) DatabaseError("Circular datalinks are not allowed", FDataSet);
  if (FLookupDataSet) FLookupDataSet->RemoveFreeNotification(this);
  FLookupDataSet = v;
  if (v) v->FreeNotification(this);
  FLookupList.clear();
}

// Without this reset FLookupDataSet would point to a destroyed object. The call arrives because
// SetLookupDataSet registered this field with FreeNotification.
void TField::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove) {
    if (component == FLookupDataSet) FLookupDataSet = nullptr;
  }
}

// Rebuilds the cache of key and result pairs by walking the whole lookup dataset. With no lookup
// dataset, or a closed one, the cache simply ends up empty.
void TField::RefreshLookupList() {
  FLookupList.clear();
  if (!FLookupDataSet || !FLookupDataSet->Active()) return;
  std::vector<TField*> keys;
  FLookupDataSet->GetFieldList(keys, FLookupKeyFields);
  TField* result = FLookupDataSet->FieldByName(FLookupResultField);
  // The walk moves the lookup dataset's cursor, so controls are disabled to keep them from
  // following each step. Every path from here must reach EnableControls exactly once, which is why
  // the catch block repeats it.
  FLookupDataSet->DisableControls();
  try {
    TBookmark bm = FLookupDataSet->GetBookmark();
    FLookupDataSet->First();
    while (!FLookupDataSet->Eof()) {
      // The key is read with the same FieldValues call that CalcLookupValue uses on the owning
      // dataset, so both sides of the later comparison have the same form, also for keys of
      // several fields.
      Variant key = FLookupDataSet->FieldValues(FLookupKeyFields);
      FLookupList.emplace_back(key, result->AsVariant());
      FLookupDataSet->Next();
    }
    // Puts the cursor back where the walk found it. An empty bookmark marks no position, so there
    // is nothing to return to.
    if (!bm.empty()) FLookupDataSet->GotoBookmark(bm);
  } catch (...) {
    FLookupDataSet->EnableControls();
    throw;
  }
  FLookupDataSet->EnableControls();
}

// Fills a lookup field from the current record's key. With FLookupCache the pairs in FLookupList
// are searched in order and the first match wins, so of duplicate keys the earliest record counts;
// with no match the field is left untouched. Without the cache the lookup dataset is asked
// directly, and a closed one also leaves the field untouched.
void TField::CalcLookupValue() {
  if (!FDataSet) return;
  Variant key = FDataSet->FieldValues(FKeyFields);
  if (FLookupCache) {
    // An empty list counts as not loaded yet, so the cache fills on first use and is tried again
    // on each call as long as the lookup dataset yields no records.
    if (FLookupList.empty()) RefreshLookupList();
    for (auto& [k, v] : FLookupList)
      if (VarSameValue(k, key)) {
        SetAsVariant(v);
        return;
      }
    return;
  }
  if (FLookupDataSet && FLookupDataSet->Active())
    SetAsVariant(FLookupDataSet->Lookup(FLookupKeyFields, key, FLookupResultField));
}

// Reads the value into buffer and returns false for NULL. A null buffer asks only whether there is
// a value, which IsNull relies on. While Validate runs, the value comes from the pending buffer
// and not from the record, so an OnValidate handler reading the field sees the value about to be
// stored.
bool TField::GetData(void* buffer, bool nativeFormat) const {
  if (!FDataSet) DatabaseErrorFmt(SNoDataSet, {DisplayName()});
  if (FValidating) {
    if (!FValueBuffer) return false;
    if (buffer) {
      // The pending buffer is in native form. A caller asking for the other form of a date, time
      // or BCD value gets it through DataConvert, where false means from native and true, as in
      // SetData, means to native. For ftWideString the buffer is a WideString object, so it has to
      // be assigned; copying its bytes would duplicate the object's internal pointers.
      if (!nativeFormat && (FDataType == ftDate || FDataType == ftTime || FDataType == ftDateTime || FDataType == ftBCD))
        FDataSet->DataConvert(const_cast<TField*>(this), FValueBuffer, buffer, false);
      else if (FDataType == ftWideString)
        *static_cast<WideString*>(buffer) = *static_cast<const WideString*>(FValueBuffer);
      else
        std::memcpy(buffer, FValueBuffer, DataSize());
    }
    return true;
  }
  return FDataSet->GetFieldData(const_cast<TField*>(this), buffer, nativeFormat);
}

// The one route by which non-blob fields write. The order matters: dataset present, write state,
// field modifiable, OnValidate, and only then SetFieldData, so a refusal at any step leaves the
// record unchanged. A null buffer stores NULL.
void TField::SetData(const void* buffer, bool nativeFormat) {
  if (!FDataSet) DatabaseErrorFmt(SNoDataSet, {DisplayName()});
  TDataSetState st = FDataSet->State();
  if (!dsWriteModes.Contains(st)) DatabaseError(SNotEditing, FDataSet);
  // In these states the value is a search key, a calculated result or a filter value and not a
  // user's edit, so the read-only test and OnValidate are skipped. Otherwise calculated fields
  // could not be filled at all.
  bool internal = st == dsSetKey || st == dsCalcFields || st == dsFilter || st == dsInternalCalc;
  if (!internal) {
    if (FReadOnly || !FDataSet->CanModify() || (FFieldKind != fkData && FFieldKind != fkInternalCalc))
      DatabaseErrorFmt(SFieldReadOnly, {DisplayName()});
    if (OnValidate.Assigned()) {
      // GetData treats the pending buffer as native during validation, so a value in the other
      // form is converted before the handler runs. The converted copy is then stored as native,
      // which saves a second conversion. A null buffer skips this and reaches the handler as NULL.
      if (!nativeFormat && buffer &&
          (FDataType == ftDate || FDataType == ftTime || FDataType == ftDateTime || FDataType == ftBCD)) {
        // Leaves spare room for the converted value: a DataSize of 4 gives max(4, 8) + 8 = 16
        // bytes.
        std::vector<uint8_t> temp(std::max<size_t>(DataSize(), 8) + 8);
        FDataSet->DataConvert(this, buffer, temp.data(), true);
        Validate(temp.data());
        FDataSet->SetFieldData(this, temp.data(), true);
        return;
      }
      Validate(buffer);
    }
  }
  FDataSet->SetFieldData(this, buffer, nativeFormat);
}

// Lends buffer to the field as its pending value while OnValidate runs; a handler rejects the
// value by raising an exception. The buffer belongs to the caller and is used only during this
// call.
void TField::Validate(const void* buffer) {
  if (!OnValidate.Assigned()) return;
  // The previous state is saved and not just reset, because a handler may assign to the same field
  // and start a nested validation. Restoring it on the exception path too is essential: otherwise
  // later reads would go to a buffer that no longer exists.
  const void* saveBuffer = FValueBuffer;
  bool saveValidating = FValidating;
  FValueBuffer = buffer;
  FValidating = true;
  try {
    OnValidate(this);
  } catch (...) {
    FValueBuffer = saveBuffer;
    FValidating = saveValidating;
    throw;
  }
  FValueBuffer = saveBuffer;
  FValidating = saveValidating;
}

// During validation a null pending buffer is what NULL looks like. A field without a dataset
// counts as NULL and does not raise, unlike GetData.
bool TField::IsNull() const {
  if (FValidating) return FValueBuffer == nullptr;
  if (!FDataSet) return true;
  return !GetData(nullptr);
}

void TField::Clear() { SetData(nullptr); }

// The event carries the address of a local pointer to the field, not the field pointer itself. A
// receiver must dereference once more and must not keep the address after DataEvent returns.
void TField::FocusControl() {
  if (FDataSet) {
    TField* self = this;
    FDataSet->DataEvent(deFocusControl, reinterpret_cast<intptr_t>(&self));
  }
}

void TField::Change() {
  if (OnChange.Assigned()) OnChange(this);
}

void TField::AccessError(const String& typeName) const {
  DatabaseErrorFmt(SFieldAccessError, {DisplayName(), typeName});
}

// The message names the field and the two limits; the rejected value is taken but not shown.
void TField::RangeError(const String& value, const String& minValue, const String& maxValue) const {
  (void)value;
  DatabaseErrorFmt(SFieldRangeError, {DisplayName(), minValue, maxValue});
}

// Defaults for field classes that do not support a type. Most raise through AccessError, and those
// getters have no return statement, so they depend on DatabaseErrorFmt never returning. The wide,
// large-integer and currency forms are routed through the string, integer and float accessors, so
// a class that supplies those gets the others as well. The string getter falls back to the class
// name.
String TField::GetAsString() const { return ClassName(); }
void TField::SetAsString(const String&) { AccessError("String"); }
WideString TField::GetAsWideString() const { return Utf8ToUtf16(GetAsString()); }
void TField::SetAsWideString(const WideString& v) { SetAsString(Utf16ToUtf8(v)); }
int32_t TField::GetAsInteger() const { AccessError("Integer"); }
void TField::SetAsInteger(int32_t) { AccessError("Integer"); }
int64_t TField::GetAsLargeInt() const { return GetAsInteger(); }
// The range is tested before narrowing; 2147483648 raises here, where a bare cast would turn it
// into -2147483648.
void TField::SetAsLargeInt(int64_t v) {
  if (v < INT32_MIN || v > INT32_MAX) AccessError("Largeint");
  SetAsInteger(static_cast<int32_t>(v));
}
double TField::GetAsFloat() const { AccessError("Float"); }
void TField::SetAsFloat(double) { AccessError("Float"); }
Currency TField::GetAsCurrency() const { return Currency::FromDouble(GetAsFloat()); }
void TField::SetAsCurrency(Currency v) { SetAsFloat(v.ToDouble()); }
TBcd TField::GetAsBCD() const { AccessError("BCD"); }
void TField::SetAsBCD(const TBcd&) { AccessError("BCD"); }
bool TField::GetAsBoolean() const { AccessError("Boolean"); }
void TField::SetAsBoolean(bool) { AccessError("Boolean"); }
TDateTime TField::GetAsDateTime() const { AccessError("DateTime"); }
void TField::SetAsDateTime(TDateTime) { AccessError("DateTime"); }
Variant TField::GetAsVariant() const { AccessError("Variant"); }

void TField::SetVarValue(const Variant&) { AccessError("Variant"); }

// These versions of the value are kept by the dataset, which is told by state which one is meant.
// The field must belong to a dataset.
Variant TField::OldValue() const { return FDataSet->GetStateFieldValue(dsOldValue, const_cast<TField*>(this)); }
Variant TField::NewValue() const { return FDataSet->GetStateFieldValue(dsNewValue, const_cast<TField*>(this)); }
void TField::SetNewValue(const Variant& v) { FDataSet->SetStateFieldValue(dsNewValue, this, v); }
Variant TField::CurValue() const { return FDataSet->GetStateFieldValue(dsCurValue, const_cast<TField*>(this)); }

void TField::GetText(String& text, bool) const { text = GetAsString(); }

// A handler replaces the standard text completely. It starts from an empty string, so a handler
// that sets nothing yields an empty text.
String TField::GetTextValue(bool displayText) const {
  String text;
  if (OnGetText.Assigned()) OnGetText(const_cast<TField*>(this), text, displayText);
  else GetText(text, displayText);
  return text;
}

// The counterpart of GetTextValue: with an OnSetText handler nothing is stored unless the handler
// does it.
void TField::SetText(const String& v) {
  if (OnSetText.Assigned()) OnSetText(this, v);
  else SetTextValue(v);
}

// A nil source or a NULL source field clears this one. Other fields are copied through Variant, so
// the two may be of different types as long as this field accepts the value; a source that is not
// a field goes to the inherited Assign.
void TField::Assign(TPersistent* source) {
  if (!source) {
    Clear();
    return;
  }
  if (auto* f = dynamic_cast<TField*>(source)) {
    if (f->IsNull()) Clear();
    else SetAsVariant(f->AsVariant());
    return;
  }
  TComponent::Assign(source);
}

// A field without a component name is identified through its dataset: field ID in dataset Orders
// gives "Orders.ID".
String TField::GetNamePath() {
  if (FDataSet && !FDataSet->Name().empty() && Name().empty()) return FDataSet->Name() + "." + FFieldName;
  return TComponent::GetNamePath();
}

namespace {
// Sets a field from a Variant in the common way: Null and Empty clear it.
bool VarClears(TField* f, const Variant& v) {
  // True tells the calling SetVarValue that the assignment is finished and it must return.
  if (VarIsNull(v) || VarIsClear(v)) {
    f->Clear();
    return true;
  }
  return false;
}
}  // namespace

// ---------------------------------------------------------------------------------------------------
// TStringField

TStringField::TStringField(TComponent* AOwner) : TField(AOwner) {
  FDataType = ftString;
  FSize = 20;
}

// Returns false for NULL and leaves value alone, which lets callers tell NULL from an empty text.
// The buffer has one zero byte beyond DataSize, and the text ends at the first zero byte or at
// DataSize bytes.
bool TStringField::GetValue(String& value) const {
  std::vector<char> buf(static_cast<size_t>(DataSize()) + 1, '\0');
  if (!GetData(buf.data())) return false;
  value.assign(buf.data(), strnlen(buf.data(), static_cast<size_t>(DataSize())));
  // A dataset may hold more than the field's Size (a column wider than its field): the field gives Size
  // characters.
  if (value.size() > static_cast<size_t>(FSize)) value.resize(Utf8ByteOffset(value, FSize));
  // Padding of fixed-length columns is removed, so "AB   " reads as "AB". A value of blanks only
  // becomes an empty text, yet the result is still true, not NULL.
  if (FFixedChar) {
    while (!value.empty() && value.back() == ' ') value.pop_back();
  }
  return true;
}

String TStringField::GetAsString() const {
  String s;
  if (!GetValue(s)) return String();
  return s;
}

// Stores an empty text as an empty text; unlike in the numeric, boolean and date fields it does
// not mean NULL. The dataset is told through TextPastFieldSize about a text that is too long
// before it is cut, and the cut follows if that call returns.
void TStringField::SetAsString(const String& v) {
  const size_t fits = Utf8ByteOffset(v, FSize);
  if (fits < v.size() && DataSet()) DataSet()->TextPastFieldSize(this, v);
  // The zero fill provides the terminator: at most DataSize() - 1 bytes are copied, so the last
  // byte stays zero.
  std::vector<char> buf(static_cast<size_t>(DataSize()), '\0');
  // A longer text is cut to Size characters, never inside one.
  const size_t n = std::min(fits, buf.size() - 1);
  std::memcpy(buf.data(), v.data(), n);
  SetData(buf.data());
}

// The conversions below go through the text in both directions. NULL reaches the parsing functions
// as an empty string.
int32_t TStringField::GetAsInteger() const { return StrToInt(GetAsString()); }
void TStringField::SetAsInteger(int32_t v) { SetAsString(IntToStr(v)); }
int64_t TStringField::GetAsLargeInt() const { return StrToInt64(GetAsString()); }
void TStringField::SetAsLargeInt(int64_t v) { SetAsString(IntToStr(v)); }
double TStringField::GetAsFloat() const { return StrToFloat(GetAsString()); }
void TStringField::SetAsFloat(double v) { SetAsString(FloatText(v)); }
// Only the first character counts, in either case: "True", "t" and "yes" are true, while "1",
// "on", an empty text and NULL are false. SetAsBoolean writes "T" or "F" to match.
bool TStringField::GetAsBoolean() const {
  String s = GetAsString();
  if (s.empty()) return false;
  char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
  return c == 'T' || c == 'Y';
}
void TStringField::SetAsBoolean(bool v) { SetAsString(v ? "T" : "F"); }
TDateTime TStringField::GetAsDateTime() const { return StrToDateTime(GetAsString()); }
void TStringField::SetAsDateTime(TDateTime v) { SetAsString(DateTimeToStr(v)); }

// Keeps NULL apart from an empty text, which GetAsString cannot do.
Variant TStringField::GetAsVariant() const {
  String s;
  if (!GetValue(s)) return Null();
  return Variant(s);
}

void TStringField::SetVarValue(const Variant& v) {
  if (VarClears(this, v)) return;
  SetAsString(VarToStr(v));
}

void TStringField::GetText(String& text, bool) const { text = GetAsString(); }

// ---------------------------------------------------------------------------------------------------
// TWideStringField

TWideStringField::TWideStringField(TComponent* AOwner) : TStringField(AOwner) { FDataType = ftWideString; }

// For this type GetData fills a WideString object, not a character buffer, so the inherited byte
// handling must not be used. The cut to Size and the trimming of fixed-length values done by
// TStringField do not take place here.
bool TWideStringField::GetValue(String& value) const {
  WideString w;
  if (!GetData(&w)) return false;
  value = Utf16ToUtf8(w);
  return true;
}

WideString TWideStringField::GetAsWideString() const {
  WideString w;
  if (!GetData(&w)) return WideString();
  return w;
}

// Size counts UTF-16 units here, and a Size of 0 means no limit.
void TWideStringField::SetAsWideString(const WideString& v) {
  // Cut at Size units without splitting a surrogate pair.
  size_t n = v.size();
  if (FSize > 0 && n > static_cast<size_t>(FSize)) {
    if (DataSet()) DataSet()->TextPastFieldSize(this, Utf16ToUtf8(v));
    n = static_cast<size_t>(FSize);
    // Dropping one more unit keeps a pair whole. With Size 3 and the units a, b, high, low, n
    // starts at 3; v[2] is a high and v[3] a low surrogate, so n becomes 2 and "ab" is stored.
    // Reading v[n] is valid because this branch runs only when the text is longer than n.
    if (v[n - 1] >= 0xD800 && v[n - 1] <= 0xDBFF && v[n] >= 0xDC00 && v[n] <= 0xDFFF) --n;
  }
  WideString w = v.substr(0, n);
  // Hands over the address of the WideString object, the form GetData and the dataset use for this
  // type.
  SetData(&w);
}

String TWideStringField::GetAsString() const { return Utf16ToUtf8(GetAsWideString()); }
void TWideStringField::SetAsString(const String& v) { SetAsWideString(Utf8ToUtf16(v)); }

Variant TWideStringField::GetAsVariant() const {
  WideString w;
  if (!GetData(&w)) return Null();
  return Variant(w);
}

void TWideStringField::SetVarValue(const Variant& v) {
  if (VarClears(this, v)) return;
  SetAsWideString(VarToWideStr(v));
}

// ---------------------------------------------------------------------------------------------------
// TGuidField

TGuidField::TGuidField(TComponent* AOwner) : TStringField(AOwner) {
  FDataType = ftGuid;
  FSize = 38;
}

void TStringField::SetSize(int32_t value) {
  // A size read from a stored form may be any integer; the end byte is added to it for the buffer.
  if (value < 0 || value > MaxDataFieldSize) DatabaseError("Invalid field size", FDataSet);
  TField::SetSize(value);
}

// The size is fixed: a GUID text has 32 hex digits, 4 hyphens and 2 braces, which makes 38. Zero
// is accepted for a size that was not given and is stored as 38 too.
void TGuidField::SetSize(int32_t value) {
  if (value != 38 && value != 0) DatabaseError("Invalid field size", FDataSet);
  TField::SetSize(38);
}

// NULL and an empty text both give a default TGUID; another text has to be a GUID that
// StringToGUID can parse.
TGUID TGuidField::AsGuid() const {
  String s = GetAsString();
  return s.empty() ? TGUID{} : StringToGUID(s);
}

void TGuidField::SetAsGuid(const TGUID& v) { SetAsString(GUIDToString(v)); }

// ---------------------------------------------------------------------------------------------------
// TNumericField

TNumericField::TNumericField(TComponent* AOwner) : TField(AOwner) { FAlignment = taRightJustify; }

void TNumericField::SetDisplayFormat(const String& v) {
  FDisplayFormat = v;
  if (FDataSet) FDataSet->DataEvent(deLayoutChange, 0);
}

void TNumericField::SetEditFormat(const String& v) {
  FEditFormat = v;
  if (FDataSet) FDataSet->DataEvent(deLayoutChange, 0);
}

// ---------------------------------------------------------------------------------------------------
// TIntegerField and its kin

TIntegerField::TIntegerField(TComponent* AOwner) : TNumericField(AOwner) { FDataType = ftInteger; }

// Works with a four-byte stored value. TSmallintField and TWordField replace this and SetAsInteger
// with two-byte versions, while conversions, range checks and texts stay shared in int32.
bool TIntegerField::GetValue(int32_t& value) const {
  int32_t v = 0;
  if (!GetData(&v)) return false;
  value = v;
  return true;
}

// The limits are the type's own range, narrowed by MinValue and MaxValue unless both are 0, which
// means not set. A smallint field with 0 and 100000 accepts max(-32768, 0) = 0 up to min(32767,
// 100000) = 32767. Once either is nonzero both count, so -10 and 0 cap the value at 0.
void TIntegerField::CheckRange(int64_t value) const {
  int64_t lo = FMinRange, hi = FMaxRange;
  if (FMinValue != 0 || FMaxValue != 0) {
    lo = std::max<int64_t>(lo, FMinValue);
    hi = std::min<int64_t>(hi, FMaxValue);
  }
  if (value < lo || value > hi) RangeError(IntToStr(value), IntToStr(lo), IntToStr(hi));
}

String TIntegerField::GetAsString() const {
  int32_t v;
  return GetValue(v) ? IntToStr(v) : String();
}

// A blank text means NULL. Parsing as 64-bit lets a number too big for the field reach CheckRange,
// so the user sees the permitted limits and not a conversion error.
void TIntegerField::SetAsString(const String& v) {
  String s = Trim(v);
  if (s.empty()) {
    Clear();
    return;
  }
  SetAsLargeInt(StrToInt64(s));
}

int32_t TIntegerField::GetAsInteger() const {
  int32_t v;
  return GetValue(v) ? v : 0;
}

void TIntegerField::SetAsInteger(int32_t v) {
  CheckRange(v);
  SetData(&v);
}

int64_t TIntegerField::GetAsLargeInt() const { return GetAsInteger(); }

// The check must come before the cast: 4294967297 would otherwise be narrowed to 1 and accepted.
// SetAsInteger then checks the narrowed value again.
void TIntegerField::SetAsLargeInt(int64_t v) {
  CheckRange(v);
  SetAsInteger(static_cast<int32_t>(v));
}

double TIntegerField::GetAsFloat() const { return GetAsInteger(); }

void TIntegerField::SetAsFloat(double v) {
  // Rounds by the current rounding mode, by default to the even neighbour on a tie: 2.5 becomes 2
  // and 3.5 becomes 4.
  double r = std::nearbyint(v);
  // The negated form also rejects NaN, for which both comparisons are false. The test has to come
  // before the cast, since converting an out-of-range double to an integer is undefined. MinValue
  // and MaxValue are applied later, in SetAsLargeInt.
  if (!(r >= static_cast<double>(FMinRange) && r <= static_cast<double>(FMaxRange)))
    RangeError(FloatText(v), IntToStr(FMinRange), IntToStr(FMaxRange));
  SetAsLargeInt(static_cast<int64_t>(r));
}

Variant TIntegerField::GetAsVariant() const {
  int32_t v;
  if (!GetValue(v)) return Null();
  return Variant(v);
}

void TIntegerField::SetVarValue(const Variant& v) {
  if (VarClears(this, v)) return;
  // Strings take the text route so that blanks clear the field and surrounding spaces are ignored.
  if (VarIsStr(v)) {
    SetAsString(VarToStr(v));
    return;
  }
  // A Variant that cannot become an integer is reported as a database error naming the field;
  // range errors raised by SetAsLargeInt are not caught here and pass through.
  try {
    SetAsLargeInt(v.AsInt64());
  } catch (EVariantError&) {
    DatabaseErrorFmt(SFieldValueError, {DisplayName()});
  }
}

void TIntegerField::GetText(String& text, bool displayText) const {
  int32_t v;
  if (!GetValue(v)) {
    text.clear();
    return;
  }
  // EditFormat is used only for edit text and only when it is set; in the other cases
  // DisplayFormat applies, and with that empty too the plain digits are given.
  const String& fmt = displayText || FEditFormat.empty() ? FDisplayFormat : FEditFormat;
  text = fmt.empty() ? IntToStr(v) : FormatFloat(fmt, v);
}

TSmallintField::TSmallintField(TComponent* AOwner) : TIntegerField(AOwner) {
  FDataType = ftSmallint;
  FMinRange = INT16_MIN;
  FMaxRange = INT16_MAX;
}

// The variable must have the stored width of two bytes, because GetData writes raw bytes into it;
// the sign is extended on the assignment to value.
bool TSmallintField::GetValue(int32_t& value) const {
  int16_t v = 0;
  if (!GetData(&v)) return false;
  value = v;
  return true;
}

// CheckRange has limited the value to the 16-bit range set in the constructor, so the cast loses
// nothing.
void TSmallintField::SetAsInteger(int32_t v) {
  CheckRange(v);
  int16_t s = static_cast<int16_t>(v);
  SetData(&s);
}

TWordField::TWordField(TComponent* AOwner) : TIntegerField(AOwner) {
  FDataType = ftWord;
  FMinRange = 0;
  FMaxRange = UINT16_MAX;
}

// Reading into an unsigned variable keeps the upper half positive: the bytes FF FF give 65535, not
// -1.
bool TWordField::GetValue(int32_t& value) const {
  uint16_t v = 0;
  if (!GetData(&v)) return false;
  value = v;
  return true;
}

void TWordField::SetAsInteger(int32_t v) {
  CheckRange(v);
  uint16_t w = static_cast<uint16_t>(v);
  SetData(&w);
}

TAutoIncField::TAutoIncField(TComponent* AOwner) : TIntegerField(AOwner) { FDataType = ftAutoInc; }

// ---------------------------------------------------------------------------------------------------
// TLargeintField

TLargeintField::TLargeintField(TComponent* AOwner) : TNumericField(AOwner) { FDataType = ftLargeint; }

bool TLargeintField::GetValue(int64_t& value) const {
  int64_t v = 0;
  if (!GetData(&v)) return false;
  value = v;
  return true;
}

// Every int64 fits the storage, so only MinValue and MaxValue can restrict the value, and both at
// 0 means no limits.
void TLargeintField::CheckRange(int64_t value) const {
  if ((FMinValue != 0 || FMaxValue != 0) && (value < FMinValue || value > FMaxValue))
    RangeError(IntToStr(value), IntToStr(FMinValue), IntToStr(FMaxValue));
}

String TLargeintField::GetAsString() const {
  int64_t v;
  return GetValue(v) ? IntToStr(v) : String();
}

// As in TIntegerField, a blank text clears the field.
void TLargeintField::SetAsString(const String& v) {
  String s = Trim(v);
  if (s.empty()) Clear();
  else SetAsLargeInt(StrToInt64(s));
}

int32_t TLargeintField::GetAsInteger() const { return static_cast<int32_t>(GetAsLargeInt()); }
void TLargeintField::SetAsInteger(int32_t v) { SetAsLargeInt(v); }

// NULL reads as 0; callers that need the difference use GetAsVariant or IsNull.
int64_t TLargeintField::GetAsLargeInt() const {
  int64_t v;
  return GetValue(v) ? v : 0;
}

void TLargeintField::SetAsLargeInt(int64_t v) {
  CheckRange(v);
  SetData(&v);
}

double TLargeintField::GetAsFloat() const { return static_cast<double>(GetAsLargeInt()); }
void TLargeintField::SetAsFloat(double v) { SetAsLargeInt(static_cast<int64_t>(std::nearbyint(v))); }

Variant TLargeintField::GetAsVariant() const {
  int64_t v;
  if (!GetValue(v)) return Null();
  return Variant(v);
}

void TLargeintField::SetVarValue(const Variant& v) {
  if (VarClears(this, v)) return;
  if (VarIsStr(v)) SetAsString(VarToStr(v));
  else SetAsLargeInt(v.AsInt64());
}

void TLargeintField::GetText(String& text, bool displayText) const {
  int64_t v;
  if (!GetValue(v)) {
    text.clear();
    return;
  }
  const String& fmt = displayText || FEditFormat.empty() ? FDisplayFormat : FEditFormat;
  // Without a format all digits are exact. With one the value passes through double, which
  // represents every integer only up to 9007199254740992 (2 to the power 53).
  text = fmt.empty() ? IntToStr(v) : FormatFloat(fmt, static_cast<double>(v));
}

// ---------------------------------------------------------------------------------------------------
// TFloatField

TFloatField::TFloatField(TComponent* AOwner) : TNumericField(AOwner) { FDataType = ftFloat; }

void TFloatField::SetCurrency(bool v) {
  FCurrency = v;
  if (FDataSet) FDataSet->DataEvent(deLayoutChange, 0);
}

// Keeps the number of significant digits between 2 and 15, the upper end being what a double holds
// reliably: 0 becomes 2 and 20 becomes 15.
void TFloatField::SetPrecision(int32_t v) {
  FPrecision = v < 2 ? 2 : (v > 15 ? 15 : v);
}

// Both limits at 0 mean no check; as soon as one is nonzero, both apply.
void TFloatField::CheckRange(double value) const {
  if ((FMinValue != 0 || FMaxValue != 0) && (value < FMinValue || value > FMaxValue))
    RangeError(FloatText(value), FloatText(FMinValue), FloatText(FMaxValue));
}

double TFloatField::GetAsFloat() const {
  double v = 0;
  return GetData(&v) ? v : 0;
}

void TFloatField::SetAsFloat(double v) {
  CheckRange(v);
  SetData(&v);
}

// Gives the value without regard to Precision, Currency or the formats; those shape only GetText.
String TFloatField::GetAsString() const {
  double v;
  return GetData(&v) ? FloatText(v) : String();
}

void TFloatField::SetAsString(const String& v) {
  String s = Trim(v);
  if (s.empty()) {
    Clear();
    return;
  }
  double d;
  // TryStrToFloat reports failure by its result, so the error can quote the text and name the
  // field.
  if (!TryStrToFloat(s, d)) DatabaseErrorFmt(SInvalidFloatValue, {s, DisplayName()});
  SetAsFloat(d);
}

// Rounds to the nearest integer, where a bare cast would cut the fraction: 2.7 gives 3. NULL gives
// 0.
int32_t TFloatField::GetAsInteger() const { return static_cast<int32_t>(std::nearbyint(GetAsFloat())); }
void TFloatField::SetAsInteger(int32_t v) { SetAsFloat(v); }
int64_t TFloatField::GetAsLargeInt() const { return static_cast<int64_t>(std::nearbyint(GetAsFloat())); }
::Currency TFloatField::GetAsCurrency() const { return ::Currency::FromDouble(GetAsFloat()); }
void TFloatField::SetAsCurrency(::Currency v) { SetAsFloat(v.ToDouble()); }

Variant TFloatField::GetAsVariant() const {
  double v;
  if (!GetData(&v)) return Null();
  return Variant(v);
}

void TFloatField::SetVarValue(const Variant& v) {
  if (VarClears(this, v)) return;
  if (VarIsStr(v)) {
    SetAsString(VarToStr(v));
    return;
  }
  try {
    SetAsFloat(v.AsDouble());
  } catch (EVariantError&) {
    DatabaseErrorFmt(SFieldValueError, {DisplayName()});
  }
}

// The first that applies wins: a format string, then the currency style, then general notation
// with Precision digits.
void TFloatField::GetText(String& text, bool displayText) const {
  double v;
  if (!GetData(&v)) {
    text.clear();
    return;
  }
  String fmt = displayText || FEditFormat.empty() ? FDisplayFormat : FEditFormat;
  if (!fmt.empty()) {
    text = FormatFloat(fmt, v);
    return;
  }
  // A currency value is displayed with the currency symbol but edited as a plain fixed number:
  // with two currency decimals 1234.5 is edited as 1234.50.
  const TFormatSettings& fs = FormatSettings();
  if (FCurrency)
    text = displayText ? FloatToStrF(v, ffCurrency, FPrecision, fs.CurrencyDecimals)
                       : FloatToStrF(v, ffFixed, FPrecision, fs.CurrencyDecimals);
  else
    text = FloatToStrF(v, ffGeneral, FPrecision, 0);
}

// The value is still read and written as a double by the TFloatField accessors; presetting
// FCurrency changes only how the text looks.
TCurrencyField::TCurrencyField(TComponent* AOwner) : TFloatField(AOwner) {
  FDataType = ftCurrency;
  FCurrency = true;
}

// ---------------------------------------------------------------------------------------------------
// TBooleanField

TBooleanField::TBooleanField(TComponent* AOwner) : TField(AOwner) {
  FDataType = ftBoolean;
  SetDisplayValues("True;False");
}

// Splits at the first semicolon, true text first: "Yes;No" puts "Yes" in FTextValues[1] and "No"
// in FTextValues[0], so the value itself serves as the index. Without a semicolon the false text
// is empty, and SetAsString then cannot match it.
void TBooleanField::SetDisplayValues(const String& v) {
  FDisplayValues = v;
  size_t p = v.find(';');
  if (p == String::npos) {
    FTextValues[1] = v;
    FTextValues[0].clear();
  } else {
    FTextValues[1] = v.substr(0, p);
    FTextValues[0] = v.substr(p + 1);
  }
  if (FDataSet) FDataSet->DataEvent(deLayoutChange, 0);
}

// Any nonzero word counts as true, not just the 0xFFFF that SetAsBoolean writes; NULL reads as
// false.
bool TBooleanField::GetAsBoolean() const {
  uint16_t v = 0;
  return GetData(&v) && v != 0;
}

void TBooleanField::SetAsBoolean(bool v) {
  uint16_t w = v ? 0xFFFF : 0;  // WordBool true
  SetData(&w);
}

String TBooleanField::GetAsString() const {
  uint16_t v = 0;
  if (!GetData(&v)) return String();
  return FTextValues[v != 0 ? 1 : 0];
}

void TBooleanField::SetAsString(const String& v) {
  String s = Trim(v);
  if (s.empty()) {
    Clear();
    return;
  }
  // Accepts a leading part of a display text in any case: with "True;False" the input "fa" is
  // compared with "Fa" and gives false. Input longer than the display text fails. The true text is
  // tried first, so with "On;Off" the input "o" means true.
  auto matches = [&](const String& t) { return !t.empty() && AnsiSameText(s, t.substr(0, std::min(t.size(), s.size()))) && s.size() <= t.size(); };
  if (matches(FTextValues[1])) SetAsBoolean(true);
  else if (matches(FTextValues[0])) SetAsBoolean(false);
  else DatabaseErrorFmt(SInvalidBoolValue, {s, DisplayName()});
}

int32_t TBooleanField::GetAsInteger() const { return GetAsBoolean() ? 1 : 0; }
void TBooleanField::SetAsInteger(int32_t v) { SetAsBoolean(v != 0); }

Variant TBooleanField::GetAsVariant() const {
  // Reads the word directly and not through GetAsBoolean, which would turn NULL into false.
  uint16_t v = 0;
  if (!GetData(&v)) return Null();
  return Variant(v != 0);
}

void TBooleanField::SetVarValue(const Variant& v) {
  if (VarClears(this, v)) return;
  if (VarIsStr(v)) SetAsString(VarToStr(v));
  else SetAsBoolean(v.AsBoolean());
}

void TBooleanField::GetText(String& text, bool) const { text = GetAsString(); }

// ---------------------------------------------------------------------------------------------------
// Date and time fields

TDateTimeField::TDateTimeField(TComponent* AOwner) : TField(AOwner) { FDataType = ftDateTime; }

void TDateTimeField::SetDisplayFormat(const String& v) {
  FDisplayFormat = v;
  if (FDataSet) FDataSet->DataEvent(deLayoutChange, 0);
}

// Passing false asks for a TDateTime whatever the native form is. Date, time and combined fields
// can therefore share these accessors and differ only in DefaultFormat and ParseText.
bool TDateTimeField::GetValue(TDateTime& value) const {
  TDateTime v = 0;
  if (!GetData(&v, false)) return false;
  value = v;
  return true;
}

// NULL reads as 0, which is also a valid TDateTime; GetValue and GetAsVariant keep the two apart.
TDateTime TDateTimeField::GetAsDateTime() const {
  TDateTime v;
  return GetValue(v) ? v : 0;
}

void TDateTimeField::SetAsDateTime(TDateTime v) { SetData(&v, false); }
double TDateTimeField::GetAsFloat() const { return GetAsDateTime(); }
void TDateTimeField::SetAsFloat(double v) { SetAsDateTime(v); }

String TDateTimeField::DefaultFormat() const {
  const TFormatSettings& fs = FormatSettings();
  return fs.ShortDateFormat + " " + fs.LongTimeFormat;
}

bool TDateTimeField::ParseText(const String& s, TDateTime& value) const { return TryStrToDateTime(s, value); }

// Asks GetText for the edit form, so DisplayFormat has no influence on the string value.
String TDateTimeField::GetAsString() const {
  String s;
  GetText(s, false);
  return s;
}

void TDateTimeField::SetAsString(const String& v) {
  String s = Trim(v);
  if (s.empty()) {
    Clear();
    return;
  }
  TDateTime dt;
  // ParseText depends on the class: a date field accepts a date, a time field a time, and the base
  // class date and time.
  if (!ParseText(s, dt)) DatabaseErrorFmt(SFieldValueError, {DisplayName()});
  SetAsDateTime(dt);
}

Variant TDateTimeField::GetAsVariant() const {
  TDateTime v;
  if (!GetValue(v)) return Null();
  // Keeps the date type in the Variant; a plain double would lose the information that this is a
  // date.
  return VarFromDateTime(v);
}

void TDateTimeField::SetVarValue(const Variant& v) {
  if (VarClears(this, v)) return;
  if (VarIsStr(v)) SetAsString(VarToStr(v));
  else SetAsDateTime(VarToDateTime(v));
}

void TDateTimeField::GetText(String& text, bool displayText) const {
  TDateTime v;
  if (!GetValue(v)) {
    text.clear();
    return;
  }
  // DisplayFormat shapes only the displayed text. Edit text follows the current format settings,
  // read anew on each call.
  String fmt = displayText && !FDisplayFormat.empty() ? FDisplayFormat : DefaultFormat();
  text = FormatDateTime(fmt, v);
}

TDateField::TDateField(TComponent* AOwner) : TDateTimeField(AOwner) { FDataType = ftDate; }
String TDateField::DefaultFormat() const { return FormatSettings().ShortDateFormat; }
bool TDateField::ParseText(const String& s, TDateTime& value) const { return TryStrToDate(s, value); }

TTimeField::TTimeField(TComponent* AOwner) : TDateTimeField(AOwner) { FDataType = ftTime; }
String TTimeField::DefaultFormat() const { return FormatSettings().LongTimeFormat; }
bool TTimeField::ParseText(const String& s, TDateTime& value) const { return TryStrToTime(s, value); }

// ---------------------------------------------------------------------------------------------------
// TBCDField / TFMTBCDField

TBCDField::TBCDField(TComponent* AOwner) : TNumericField(AOwner) {
  // Values are exchanged as Currency, a fixed-point number with four decimals, which the default
  // Size of 4 matches. Only GetAsBCD and SetAsBCD handle the native TBcd.
  FDataType = ftBCD;
  FSize = 4;
}

// Size here is the number of decimals, not a length in bytes.
void TBCDField::SetSize(int32_t value) {
  if (value < 0 || value > 32) DatabaseError("Invalid field size", FDataSet);
  TField::SetSize(value);
}

::Currency TBCDField::GetAsCurrency() const {
  ::Currency c;
  return GetData(&c, false) ? c : ::Currency();
}

// The false makes SetData convert the Currency to the native BCD before validating or storing it.
void TBCDField::SetAsCurrency(::Currency v) { SetData(&v, false); }
double TBCDField::GetAsFloat() const { return GetAsCurrency().ToDouble(); }
void TBCDField::SetAsFloat(double v) { SetAsCurrency(::Currency::FromDouble(v)); }
// Goes through double and rounds to the nearest integer, so 2.75 gives 3.
int32_t TBCDField::GetAsInteger() const { return static_cast<int32_t>(std::nearbyint(GetAsFloat())); }
void TBCDField::SetAsInteger(int32_t v) { SetAsCurrency(::Currency::FromDouble(v)); }
int64_t TBCDField::GetAsLargeInt() const { return static_cast<int64_t>(std::nearbyint(GetAsFloat())); }

// Reads the native form without a conversion, so digits beyond Currency's four decimals are kept.
// NULL gives a default TBcd.
TBcd TBCDField::GetAsBCD() const {
  TBcd b;
  if (!GetData(&b)) return TBcd{};
  return b;
}

void TBCDField::SetAsBCD(const TBcd& v) { SetData(&v); }

String TBCDField::GetAsString() const {
  ::Currency c;
  return GetData(&c, false) ? CurrToStr(c) : String();
}

// A blank text clears the field; a text that does not parse as Currency is reported with the text
// and the field name.
void TBCDField::SetAsString(const String& v) {
  String s = Trim(v);
  if (s.empty()) {
    Clear();
    return;
  }
  ::Currency c;
  if (!TryStrToCurr(s, c)) DatabaseErrorFmt(SInvalidFloatValue, {s, DisplayName()});
  SetAsCurrency(c);
}

Variant TBCDField::GetAsVariant() const {
  ::Currency c;
  if (!GetData(&c, false)) return Null();
  return Variant(c);
}

void TBCDField::SetVarValue(const Variant& v) {
  if (VarClears(this, v)) return;
  if (VarIsStr(v)) SetAsString(VarToStr(v));
  else SetAsCurrency(v.AsCurrency());
}

void TBCDField::GetText(String& text, bool displayText) const {
  ::Currency c;
  if (!GetData(&c, false)) {
    text.clear();
    return;
  }
  // A format string takes precedence over the currency style, as in TFloatField, but formatting
  // works on the Currency value without passing through double.
  String fmt = displayText || FEditFormat.empty() ? FDisplayFormat : FEditFormat;
  if (!fmt.empty()) text = FormatCurr(fmt, c);
  else if (FCurrency)
    text = CurrToStrF(c, displayText ? ffCurrency : ffFixed, FormatSettings().CurrencyDecimals);
  else
    text = CurrToStr(c);
}

TFMTBCDField::TFMTBCDField(TComponent* AOwner) : TBCDField(AOwner) {
  FDataType = ftFMTBcd;
  FSize = 8;
}

// The accessors of this class go through TBcd, the native form, and not through Currency as in the
// base class, so a value is not limited to four decimals.
TBcd TFMTBCDField::GetAsBCD() const {
  TBcd b;
  return GetData(&b) ? b : TBcd{};
}
void TFMTBCDField::SetAsBCD(const TBcd& v) { SetData(&v); }
::Currency TFMTBCDField::GetAsCurrency() const {
  ::Currency c;
  // NULL arrives here as a default TBcd, so the result is a number and not an indication of NULL.
  BCDToCurr(GetAsBCD(), c);
  return c;
}
void TFMTBCDField::SetAsCurrency(::Currency v) {
  TBcd b;
  // Builds a BCD of up to 32 digits with as many decimals as the field's Size.
  CurrToBCD(v, b, 32, FSize);
  SetAsBCD(b);
}
double TFMTBCDField::GetAsFloat() const { return BcdToDouble(GetAsBCD()); }
void TFMTBCDField::SetAsFloat(double v) { SetAsBCD(DoubleToBcd(v)); }

String TFMTBCDField::GetAsString() const {
  TBcd b;
  return GetData(&b) ? BcdToStr(b) : String();
}

void TFMTBCDField::SetAsString(const String& v) {
  String s = Trim(v);
  if (s.empty()) {
    Clear();
    return;
  }
  TBcd b;
  if (!TryStrToBcd(s, b)) DatabaseErrorFmt(SInvalidFloatValue, {s, DisplayName()});
  SetAsBCD(b);
}

Variant TFMTBCDField::GetAsVariant() const {
  TBcd b;
  if (!GetData(&b)) return Null();
  // Wraps the BCD in a Variant of its own kind, so no digits are lost as they would be in a double
  // or a Currency.
  return VarFMTBcdCreate(b);
}

void TFMTBCDField::SetVarValue(const Variant& v) {
  if (VarClears(this, v)) return;
  if (VarIsStr(v)) SetAsString(VarToStr(v));
  else SetAsBCD(VarToBcd(v));
}

void TFMTBCDField::GetText(String& text, bool displayText) const {
  TBcd b;
  if (!GetData(&b)) {
    text.clear();
    return;
  }
  String fmt = displayText || FEditFormat.empty() ? FDisplayFormat : FEditFormat;
  // Without a format every digit of the BCD is shown. A format takes the value through double, so
  // digits beyond about the fifteenth are not reliable.
  text = fmt.empty() ? BcdToStr(b) : FormatFloat(fmt, BcdToDouble(b));
}

// ---------------------------------------------------------------------------------------------------
// Binary fields

TBinaryField::TBinaryField(TComponent* AOwner) : TField(AOwner) { FSize = 16; }

void TBinaryField::SetSize(int32_t value) {
  if (value < 0 || value > MaxDataFieldSize) DatabaseError("Invalid field size", FDataSet);
  TField::SetSize(value);
}

// A fixed ftBytes value comes back with its full DataSize. An ftVarBytes value starts with a
// two-byte length followed by the data, so the length bytes 03 00 before AA BB CC give those three
// bytes on a little-endian machine. NULL and a zero-length value both give an empty vector.
std::vector<uint8_t> TBinaryField::AsBytes() const {
  std::vector<uint8_t> buf(static_cast<size_t>(DataSize()));
  if (!GetData(buf.data())) return {};
  if (FDataType == ftVarBytes) {
    uint16_t len;
    std::memcpy(&len, buf.data(), 2);
    // A stored length larger than Size is limited to Size, so the copy does not run past the data
    // area.
    return std::vector<uint8_t>(buf.begin() + 2, buf.begin() + 2 + std::min<size_t>(len, FSize));
  }
  return buf;
}

// Bytes beyond Size are dropped and unused ones are zero. For ftVarBytes DataSize has to be at
// least Size + 2 to hold the length. Three bytes written to a fixed field of 16 read back as 16
// with 13 zeros; in a variable field they read back as three.
void TBinaryField::SetAsBytes(const std::vector<uint8_t>& v) {
  std::vector<uint8_t> buf(static_cast<size_t>(DataSize()), 0);
  size_t n = std::min(v.size(), static_cast<size_t>(FSize));
  if (FDataType == ftVarBytes) {
    uint16_t len = static_cast<uint16_t>(n);
    std::memcpy(buf.data(), &len, 2);
    std::memcpy(buf.data() + 2, v.data(), n);
  } else {
    std::memcpy(buf.data(), v.data(), n);
  }
  SetData(buf.data());
}

String TBinaryField::GetAsString() const {
  std::vector<uint8_t> b = AsBytes();
  return String(b.begin(), b.end());
}

void TBinaryField::SetAsString(const String& v) { SetAsBytes(std::vector<uint8_t>(v.begin(), v.end())); }

Variant TBinaryField::GetAsVariant() const {
  // Must be asked first, because AsBytes returns an empty vector for NULL and for a zero-length
  // value alike.
  if (IsNull()) return Null();
  std::vector<uint8_t> b = AsBytes();
  // The array runs from 0 to size - 1, so an empty value asks for an upper bound of -1.
  Variant a = VarArrayCreate({0, static_cast<int32_t>(b.size()) - 1}, varByte);
  for (size_t i = 0; i < b.size(); ++i) VarArrayPut(a, Variant(b[i]), {static_cast<int32_t>(i)});
  return a;
}

void TBinaryField::SetVarValue(const Variant& v) {
  if (VarClears(this, v)) return;
  // The array may start at any index, as its own bounds are used. Each element is reduced to its
  // low eight bits. The 64-bit counter cannot overflow even when the upper bound is the largest
  // int32.
  if (VarIsArray(v)) {
    std::vector<uint8_t> b;
    for (int64_t i = VarArrayLowBound(v, 1); i <= VarArrayHighBound(v, 1); ++i)
      b.push_back(static_cast<uint8_t>(VarArrayGet(v, {static_cast<int32_t>(i)}).AsInteger()));
    SetAsBytes(b);
  } else {
    SetAsString(VarToStr(v));
  }
}

// Binary content is not shown: the text is the type name in parentheses, or empty for NULL.
void TBinaryField::GetText(String& text, bool) const { text = IsNull() ? String() : "(" + FieldTypeName(FDataType) + ")"; }

TBytesField::TBytesField(TComponent* AOwner) : TBinaryField(AOwner) { FDataType = ftBytes; }
TVarBytesField::TVarBytesField(TComponent* AOwner) : TBinaryField(AOwner) { FDataType = ftVarBytes; }

// ---------------------------------------------------------------------------------------------------
// Blob fields

TBlobField::TBlobField(TComponent* AOwner) : TField(AOwner) { FDataType = ftBlob; }

namespace {
// Reads the whole blob into memory. A field without a dataset, or a dataset that returns no
// stream, gives an empty result and no error. The stream belongs to this function and is freed on
// both the normal and the exception path.
std::vector<uint8_t> ReadBlob(const TBlobField* f) {
  std::vector<uint8_t> out;
  TDataSet* ds = f->DataSet();
  if (!ds) return out;
  TStream* s = ds->CreateBlobStream(const_cast<TBlobField*>(f), bmRead);
  if (!s) return out;
  try {
    int64_t size = s->Size();
    out.resize(static_cast<size_t>(size));
    if (size > 0) {
      s->SetPosition(0);
      s->ReadBuffer(out.data(), static_cast<int32_t>(size));
    }
  } catch (...) {
    s->Free();
    throw;
  }
  s->Free();
  return out;
}

// Blob content goes through a stream and not through SetData, so OnValidate is not called here and
// the write state has to be checked separately, before the stream is created. A dataset that
// returns no stream is reported as a field that cannot be modified.
void WriteBlob(TBlobField* f, const void* data, size_t size) {
  TDataSet* ds = f->DataSet();
  if (!ds) DatabaseErrorFmt(SNoDataSet, {f->DisplayName()});
  if (!dsWriteModes.Contains(ds->State())) DatabaseError(SNotEditing, ds);
  TStream* s = ds->CreateBlobStream(f, bmWrite);
  if (!s) DatabaseErrorFmt(SFieldReadOnly, {f->DisplayName()});
  try {
    // With size 0 the stream is opened and freed without a write; Clear and an empty assignment
    // work this way.
    if (size > 0) s->WriteBuffer(data, static_cast<int32_t>(size));
  } catch (...) {
    s->Free();
    throw;
  }
  s->Free();
}
}  // namespace

// Costs a full read of the blob, since the bytes are loaded in order to be counted.
int32_t TBlobField::BlobSize() const { return static_cast<int32_t>(ReadBlob(this).size()); }

std::vector<uint8_t> TBlobField::AsBytes() const { return ReadBlob(this); }
void TBlobField::SetAsBytes(const std::vector<uint8_t>& v) { WriteBlob(this, v.data(), v.size()); }

void TBlobField::Clear() { WriteBlob(this, nullptr, 0); }

// Takes the bytes from the stream's current position to its end, so a stream that was just written
// must be rewound first. The data is read completely before the field is touched; a failing read
// leaves the blob as it was.
void TBlobField::LoadFromStream(TStream* stream) {
  std::vector<uint8_t> data(static_cast<size_t>(stream->Size() - stream->Position()));
  if (!data.empty()) stream->ReadBuffer(data.data(), static_cast<int32_t>(data.size()));
  SetAsBytes(data);
}

// Writes at the stream's current position and does not move it beforehand; an empty blob writes
// nothing.
void TBlobField::SaveToStream(TStream* stream) const {
  std::vector<uint8_t> data = AsBytes();
  if (!data.empty()) stream->WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
}

void TBlobField::LoadFromFile(const String& fileName) {
  TFileStream* s = new TFileStream(fileName, fmOpenRead);
  try {
    LoadFromStream(s);
  } catch (...) {
    delete s;
    throw;
  }
  delete s;
}

// fmCreate makes a new file or empties an existing one, so an empty blob still leaves a file of
// zero bytes.
void TBlobField::SaveToFile(const String& fileName) const {
  TFileStream* s = new TFileStream(fileName, fmCreate);
  try {
    SaveToStream(s);
  } catch (...) {
    delete s;
    throw;
  }
  delete s;
}

// The bytes are taken as they are, including zero bytes; only the wide versions below assume that
// they are UTF-8.
String TBlobField::GetAsString() const {
  std::vector<uint8_t> b = AsBytes();
  return String(b.begin(), b.end());
}

void TBlobField::SetAsString(const String& v) { WriteBlob(this, v.data(), v.size()); }
WideString TBlobField::GetAsWideString() const { return Utf8ToUtf16(GetAsString()); }
void TBlobField::SetAsWideString(const WideString& v) { SetAsString(Utf16ToUtf8(v)); }

Variant TBlobField::GetAsVariant() const {
  // NULL has to be tested separately, as its string form would be empty like that of a blob
  // without content.
  if (IsNull()) return Null();
  return Variant(GetAsString());
}

void TBlobField::SetVarValue(const Variant& v) {
  if (VarIsNull(v) || VarIsClear(v)) {
    Clear();
    return;
  }
  // An array is taken element by element as bytes; any other value is stored through its string
  // form.
  if (VarIsArray(v)) {
    std::vector<uint8_t> b;
    for (int64_t i = VarArrayLowBound(v, 1); i <= VarArrayHighBound(v, 1); ++i)
      b.push_back(static_cast<uint8_t>(VarArrayGet(v, {static_cast<int32_t>(i)}).AsInteger()));
    SetAsBytes(b);
  } else {
    SetAsString(VarToStr(v));
  }
}

void TBlobField::GetText(String& text, bool) const {
  // The spelling of the placeholder shows whether there is content: the type name as FieldTypeName
  // gives it for NULL, in upper case when the blob has data.
  text = IsNull() ? "(" + FieldTypeName(FDataType) + ")" : "(" + AnsiUpperCase(FieldTypeName(FDataType)) + ")";
}

TMemoField::TMemoField(TComponent* AOwner) : TBlobField(AOwner) { FDataType = ftMemo; }

// A display shows the short placeholder of the base class; the full text is fetched only for
// editing.
void TMemoField::GetText(String& text, bool displayText) const {
  if (displayText) TBlobField::GetText(text, true);
  else text = GetAsString();
}

TGraphicField::TGraphicField(TComponent* AOwner) : TBlobField(AOwner) { FDataType = ftGraphic; }

// ---------------------------------------------------------------------------------------------------

TFieldClass DefaultFieldClass(TFieldType type) {
  // Chooses the class to create for a column type. Related types share a class, whose constructor
  // sets one fixed type: ftFixedChar gets a TStringField, which starts out as ftString. Types not
  // listed give nullptr, which callers must test before creating a field.
  switch (type) {
    case ftString:
    case ftFixedChar: return TStringField::StaticClass();
    case ftWideString: return TWideStringField::StaticClass();
    case ftSmallint: return TSmallintField::StaticClass();
    case ftInteger: return TIntegerField::StaticClass();
    case ftWord: return TWordField::StaticClass();
    case ftAutoInc: return TAutoIncField::StaticClass();
    case ftLargeint: return TLargeintField::StaticClass();
    case ftBoolean: return TBooleanField::StaticClass();
    case ftFloat: return TFloatField::StaticClass();
    case ftCurrency: return TCurrencyField::StaticClass();
    case ftBCD: return TBCDField::StaticClass();
    case ftFMTBcd: return TFMTBCDField::StaticClass();
    case ftDate: return TDateField::StaticClass();
    case ftTime: return TTimeField::StaticClass();
    case ftDateTime: return TDateTimeField::StaticClass();
    case ftBytes: return TBytesField::StaticClass();
    case ftVarBytes: return TVarBytesField::StaticClass();
    case ftBlob:
    case ftTypedBinary:
    case ftParadoxOle:
    case ftDBaseOle: return TBlobField::StaticClass();
    case ftMemo:
    case ftFmtMemo: return TMemoField::StaticClass();
    case ftGraphic: return TGraphicField::StaticClass();
    case ftGuid: return TGuidField::StaticClass();
    default: return nullptr;
  }
}

// Unused-constant guard for the message table above.
[[maybe_unused]] static const char* const kFieldMessages[] = {SFieldNotFound};

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TField)
RTL_DEFINE_CLASS(TStringField)
RTL_DEFINE_CLASS(TWideStringField)
RTL_DEFINE_CLASS(TGuidField)
RTL_DEFINE_CLASS(TNumericField)
RTL_DEFINE_CLASS(TIntegerField)
RTL_DEFINE_CLASS(TSmallintField)
RTL_DEFINE_CLASS(TWordField)
RTL_DEFINE_CLASS(TAutoIncField)
RTL_DEFINE_CLASS(TLargeintField)
RTL_DEFINE_CLASS(TFloatField)
RTL_DEFINE_CLASS(TCurrencyField)
RTL_DEFINE_CLASS(TBooleanField)
RTL_DEFINE_CLASS(TDateTimeField)
RTL_DEFINE_CLASS(TDateField)
RTL_DEFINE_CLASS(TTimeField)
RTL_DEFINE_CLASS(TBCDField)
RTL_DEFINE_CLASS(TFMTBCDField)
RTL_DEFINE_CLASS(TBinaryField)
RTL_DEFINE_CLASS(TBytesField)
RTL_DEFINE_CLASS(TVarBytesField)
RTL_DEFINE_CLASS(TBlobField)
RTL_DEFINE_CLASS(TMemoField)
RTL_DEFINE_CLASS(TGraphicField)

// The field classes of the SQL dataset that carry more than their platform ancestors: wide text of memo
// fields, array fields, GUID fields and exact BCD fields, and the old-value helpers of the generated
// modifying statements.
#include "datasets/ZAZDataSet.h"

#include <ibase.h>

#include <cmath>
#include <cstring>

#include "dbaccess/FIBDecimals.h"
#include "dbaccess/FIBMiscellaneous.h"
#include "dbaccess/ZAZQuery.h"
#include "rtl/FMTBcd.h"
#include "rtl/FormatSettings.h"
#include "rtl/SysUtils.h"
#include "rtl/Utf8.h"
#include "rtl/Variants.h"

// --- memo fields -------------------------------------------------------------------------------------------

int32_t TFIBMemoField::QueryInterface(const TGUID& iid, void** obj) {
  // The out pointer is written on both paths, so after a refusal the caller holds null and not an
  // old value.
  if (void* p = InterfaceByIID(iid)) {
    *obj = p;
    return RTL_S_OK;
  }
  *obj = nullptr;
  return RTL_E_NOINTERFACE;
}

// The four wide accessors keep no text of their own. The byte strings of the field are taken as
// UTF-8, so each read or write converts once and then goes through the ordinary string members.
WideString TFIBMemoField::WideValue() { return Utf8ToUtf16(AsString()); }
void TFIBMemoField::SetWideValue(const WideString& value) { SetAsString(Utf16ToUtf8(value)); }
WideString TFIBMemoField::WideDisplayText() { return Utf8ToUtf16(DisplayText()); }
WideString TFIBMemoField::WideEditText() { return Utf8ToUtf16(Text()); }
void TFIBMemoField::SetWideEditText(const WideString& value) { SetText(Utf16ToUtf8(value)); }

// --- array fields ------------------------------------------------------------------------------------------

uint64_t TFIBArrayField::ArrayId() const {
  // The field's data is exactly the 8-byte identifier; a wider field would not be an array column.
  if (DataSize() != static_cast<int32_t>(sizeof(uint64_t))) return 0;
  // Zero doubles as "no identifier": it comes back for a field of another size and when GetData
  // reports no value.
  uint64_t id = 0;
  if (!const_cast<TFIBArrayField*>(this)->GetData(&id)) return 0;
  return id;
}

// Records the identifier the row holds at the moment of the call; a later change of the field's
// data does not touch FOldArrayId.
void TFIBArrayField::KeepArrayId() { FOldArrayId = ArrayId(); }

// Only the letter case tells the two states apart: "(Array)" is a null field, "(ARRAY)" one with a
// value. The elements themselves are read through GetAsVariant.
String TFIBArrayField::GetAsString() const { return IsNull() ? String("(Array)") : String("(ARRAY)"); }

void TFIBArrayField::GetText(String& text, bool) const { text = GetAsString(); }

// The field holds just the identifier, so the dataset has to fetch the elements. Under a dataset
// of another class the variant comes back empty, without an error.
Variant TFIBArrayField::GetAsVariant() const {
  Variant values;
  if (auto* ds = dynamic_cast<TFIBCustomDataSet*>(DataSet()))
    ds->GetArrayFieldValues(const_cast<TFIBArrayField*>(this), values);
  return values;
}

// The counterpart of GetAsVariant: the dataset stores the elements. Under a dataset of another
// class the assignment does nothing and raises nothing.
void TFIBArrayField::SetVarValue(const Variant& value) {
  if (auto* ds = dynamic_cast<TFIBCustomDataSet*>(DataSet())) ds->SetArrayFieldValues(this, value);
}

void TFIBCustomDataSet::KeepArrayIdentifiers() {
  for (int32_t i = 0; i < FieldCount(); ++i)
    if (auto* f = dynamic_cast<TFIBArrayField*>(Fields()->Fields(i))) f->KeepArrayId();
}

// --- GUID fields -------------------------------------------------------------------------------------------

TGUID TFIBGuidField::GetGuidValue() const { return IsNull() ? GUID_NULL : AsGuid(); }

// GUID_NULL stands for null in both directions: GetGuidValue returns it for a null field, and
// assigning it clears the field. An all-zero GUID therefore cannot be stored as a value through
// this setter.
void TFIBGuidField::SetGuidValue(const TGUID& value) {
  if (value == GUID_NULL) Clear();
  else SetAsGuid(value);
}

// --- BCD fields --------------------------------------------------------------------------------------------

namespace {

const char* const SBcdValueError = "Invalid value for field '%s'";
const char* const SBcdTextError = "'%s' is not a valid floating point value for field '%s'";
const char* const SBcdIntegerError = "'%s' is not a valid integer value for field '%s'";

// Holds a flag set for the life of the scope (reads may nest: a read inside OnValidate).
class TFlagScope {
public:
  // FSaved takes the flag's former state before the body raises it, so leaving an inner scope puts
  // back true and not false while an outer scope is still open.
  explicit TFlagScope(bool& flag) : FFlag(flag), FSaved(flag) { FFlag = true; }
  ~TFlagScope() { FFlag = FSaved; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

private:
  bool& FFlag;
  bool FSaved;
};

}  // namespace

// FSize is the number of decimal places here, not a byte count. The 8 must stay equal to the
// default declared for Size in the published properties below, or a form that omits the property
// would load with another scale.
TFIBBCDField::TFIBBCDField(TComponent* AOwner) : TBCDField(AOwner) {
  FDataType = ftBCD;
  FSize = 8;
}

// Goes straight to TField and passes over TBCDField's own version. The range is checked later, in
// Places, when a value is converted.
void TFIBBCDField::SetSize(int32_t value) { TField::SetSize(value); }

// A data field's buffer is one scaled 64-bit integer, hence 8 bytes: with 2 places 123.45 is held
// as 12345. The raw reads and writes below rely on this size.
int32_t TFIBBCDField::GetDataSize() const { return IsDataField() ? 8 : TBCDField::GetDataSize(); }

// The conversions take their scale from here. 18 is the upper limit because 10^18 is the largest
// power of ten that fits a signed 64-bit integer.
int32_t TFIBBCDField::Places() const {
  if (FSize < 0 || FSize > 18) DatabaseErrorFmt(SBcdValueError, {DisplayName()});
  return FSize;
}

// SQL_DOUBLE is the answer whenever the column cannot be determined: no SQL dataset, no select, no
// such column, or an exception during the search. SetAsString then leaves the text to the
// ancestor.
int32_t TFIBBCDField::ColumnType() const {
  auto* ds = dynamic_cast<TFIBCustomDataSet*>(DataSet());
  if (!ds || !ds->QSelect()) return SQL_DOUBLE;
  try {
    TFIBXSQLVAR* column = ds->QSelect()->FindField(FieldName());
    return column ? column->GetSQLType() : SQL_DOUBLE;
  } catch (const Exception&) {
    return SQL_DOUBLE;
  }
}

bool TFIBBCDField::GetRawValue(int64_t& value, bool old) const {
  // Zeroed first so that a null leaves a defined 0; BCDValueChanged compares the two numbers even
  // when neither side has a value.
  value = 0;
  TFlagScope raw(FRawAccess);
  if (old) return GetFieldBuffer(const_cast<TFIBBCDField*>(this), true, &value);
  return GetData(&value);
}

// Takes a number already scaled to Places(); nothing is converted or range-checked here, so
// callers must do both first.
void TFIBBCDField::SetRawValue(int64_t value) {
  TFlagScope raw(FRawAccess);
  SetData(&value);
}

// Runs the conversion and stores its result. An exception from the conversion is raised again as
// EDatabaseError with the field's name on the line above the message, and the field keeps its
// former value.
void TFIBBCDField::StoreScaled(const std::function<int64_t()>& scaled) {
  int64_t value = 0;
  try {
    value = scaled();
  } catch (const Exception& e) {
    // The message names the field: a value typed into a grid may fail far from where it was typed.
    const String where = Name().empty() ? FullComponentName(this) + "." + FieldName() : FullComponentName(this);
    throw EDatabaseError(where + "\r\n" + e.Message());
  }
  // Outside the try block, so an exception raised while storing, for instance by a validation
  // handler, passes through with its own class and text.
  SetRawValue(value);
}

// --- reading

TBcd TFIBBCDField::GetAsBCD() const {
  if (!IsDataField()) return TBCDField::GetAsBCD();
  int64_t raw = 0;
  TBcd bcd{};
  // A null leaves the zero that bcd was initialised with; callers that must tell null from 0 have
  // to ask IsNull.
  if (GetRawValue(raw)) ScaledInt64ToBcd(Places(), bcd, raw);
  return bcd;
}

Currency TFIBBCDField::GetAsCurrency() const {
  if (!IsDataField()) return TBCDField::GetAsCurrency();
  int64_t raw = 0;
  if (!GetRawValue(raw)) return Currency();
  // Currency counts ten-thousandths, so the raw value is brought to 4 places: 12345 with 2 places
  // becomes 1234500, that is 123.45. Growing the scale can overflow: 10^15 with 0 places would
  // need 10^19, and that raises an error.
  int64_t ticks = 0;
  if (!RescaleScaledInt64(raw, Places(), 4, ticks)) DatabaseErrorFmt(SBcdValueError, {DisplayName()});
  return Currency::FromScaled(ticks);
}

double TFIBBCDField::GetAsFloat() const {
  if (!IsDataField()) return TBCDField::GetAsFloat();
  int64_t raw = 0;
  if (!GetRawValue(raw)) return 0;
  // The decimal point is placed in exact decimal form first, so binary rounding enters only once,
  // in the final conversion to double.
  TBcd bcd;
  ScaledInt64ToBcd(Places(), bcd, raw);
  return BcdToDouble(bcd);
}

int64_t TFIBBCDField::GetAsLargeInt() const {
  if (!IsDataField()) return TBCDField::GetAsLargeInt();
  int64_t raw = 0, whole = 0;
  if (!GetRawValue(raw)) return 0;
  // Going down to 0 places cannot leave the 64-bit range, so there is no overflow to handle here
  // as there is in GetAsCurrency.
  RescaleScaledInt64(raw, Places(), 0, whole);
  return whole;
}

int32_t TFIBBCDField::GetAsInteger() const {
  if (!IsDataField()) return TBCDField::GetAsInteger();
  // The fraction is dropped in 64 bits before the range check; a whole part outside 32 bits raises
  // an error and is not cut to its low half.
  const int64_t whole = GetAsLargeInt();
  if (whole < INT32_MIN || whole > INT32_MAX) DatabaseErrorFmt(SBcdValueError, {DisplayName()});
  return static_cast<int32_t>(whole);
}

Variant TFIBBCDField::GetAsVariant() const {
  if (!IsDataField()) return TBCDField::GetAsVariant();
  int64_t raw = 0;
  if (!GetRawValue(raw)) return Variant::Null();
  const int32_t places = Places();
  // Without decimals the raw number is the value itself, so a plain 64-bit integer variant is
  // exact.
  if (places == 0) return Variant(raw);
  // An exact decimal: a double would lose the digits of a value past 15 of them.
  TBcd bcd;
  ScaledInt64ToBcd(places, bcd, raw);
  return VarFMTBcdCreate(bcd);
}

String TFIBBCDField::GetAsString() const {
  if (!IsDataField()) return TBCDField::GetAsString();
  int64_t raw = 0;
  if (!GetRawValue(raw)) return String();
  const int32_t places = Places();
  if (places == 0) return IntToStr(raw);
  TBcd bcd;
  ScaledInt64ToBcd(places, bcd, raw);
  return BcdToStr(bcd);
}

void TFIBBCDField::GetText(String& text, bool displayText) const {
  if (!IsDataField()) {
    TBCDField::GetText(text, displayText);
    return;
  }
  text.clear();
  int64_t raw = 0;
  if (!GetRawValue(raw)) return;
  const int32_t places = Places();
  // Edit text falls back to the display format when no edit format is set. With neither, the order
  // is whole number, currency with the system's decimals, then the field's own places.
  const String& format = displayText || EditFormat().empty() ? DisplayFormat() : EditFormat();
  // A format is the platform's number format (sections, quoted text), applied to the exact value: laying
  // the digits into the mask character by character would take the point of a quoted "р." for the number's.
  if (!format.empty()) {
    text = FormatScaled(format, raw, places);
  } else if (places == 0) {
    text = IntToStr(raw);
  } else if (IsCurrency()) {
    text = ScaledToStrF(raw, places, ffFixed, FormatSettings().CurrencyDecimals);
  } else {
    text = ScaledInt64ToStr(places, raw);
  }
}

// --- writing

void TFIBBCDField::SetAsLargeInt(int64_t v) {
  if (!IsDataField()) {
    TBCDField::SetAsLargeInt(v);
    return;
  }
  int64_t raw = 0;
  const int32_t places = Places();
  // 12 in a field with 2 places is stored as 1200. The error shows the 64-bit limits at the
  // field's scale, so the user sees the range that this column can really hold.
  if (!RescaleScaledInt64(v, 0, places, raw))
    RangeError(IntToStr(v), ScaledInt64ToStr(places, INT64_MIN), ScaledInt64ToStr(places, INT64_MAX));
  SetRawValue(raw);
}

void TFIBBCDField::SetAsInteger(int32_t v) { SetAsLargeInt(v); }

void TFIBBCDField::SetAsCurrency(Currency v) {
  if (!IsDataField()) {
    TBCDField::SetAsCurrency(v);
    return;
  }
  const int32_t places = Places();
  StoreScaled([&] {
    // Limits that are both zero mean that none are set.
    if (places != 0 && (FMinValue.Value != 0 || FMaxValue.Value != 0)) {
      int64_t rounded = v.Value;
      // The limits are compared with the value as the field would keep it. With 2 places and a
      // maximum of 1.25, the value 1.2501 goes from 12501 ticks to 125 and back to 12500, and
      // passes.
      if (places < 4) {
        RescaleScaledInt64(v.Value, 4, places, rounded);
        RescaleScaledInt64(rounded, places, 4, rounded);
      }
      if (rounded < FMinValue.Value || rounded > FMaxValue.Value)
        RangeError(CurrToStr(v), CurrToStr(FMinValue), CurrToStr(FMaxValue));
    }
    int64_t raw = 0;
    if (!RescaleScaledInt64(v.Value, 4, places, raw))
      RangeError(CurrToStr(v), ScaledInt64ToStr(places, INT64_MIN), ScaledInt64ToStr(places, INT64_MAX));
    return raw;
  });
}

void TFIBBCDField::SetAsFloat(double v) {
  if (!IsDataField()) {
    TBCDField::SetAsFloat(v);
    return;
  }
  const int32_t places = Places();
  StoreScaled([&] {
    // The decimal the double shows (0.1, not the tail of its binary value), rounded half to even.
    int64_t scaled = 0;
    if (!DoubleToScaledInt64(v, places, TRoundTies::ToEven, scaled))
      RangeError(FloatToStr(v), ScaledInt64ToStr(places, INT64_MIN), ScaledInt64ToStr(places, INT64_MAX));
    return scaled;
  });
}

void TFIBBCDField::SetAsBCD(const TBcd& v) {
  if (!IsDataField()) {
    TBCDField::SetAsBCD(v);
    return;
  }
  // Two attempts: the digits as they stand, then the value rounded to the field's places. Thirty
  // digits of 0.333... do not fit 64 bits, but at 2 places they become digits 33 with scale 2,
  // stored as 33.
  const int32_t places = Places();
  int64_t digits = 0, raw = 0;
  int32_t scale = 0;
  bool ok = BcdToScaledInt64(v, digits, scale) && scale <= 18;
  if (!ok) {
    // More digits than 64 bits hold: rounded to the field's places first, they may fit.
    TBcd rounded;
    ok = NormalizeBcd(v, rounded, 64, places) && BcdToScaledInt64(rounded, digits, scale) && scale <= 18;
  }
  // The digits come with a scale of their own, so they still have to be brought to the field's
  // places: 15 with scale 1 becomes 150 in a field with 2 places.
  if (!ok || !RescaleScaledInt64(digits, scale, places, raw))
    RangeError(BcdToStr(v), ScaledInt64ToStr(places, INT64_MIN), ScaledInt64ToStr(places, INT64_MAX));
  SetRawValue(raw);
}

void TFIBBCDField::SetAsString(const String& v) {
  if (!IsDataField()) {
    TBCDField::SetAsString(v);
    return;
  }
  const String text = Trim(v);
  // Blank text means null, not zero.
  if (text.empty()) {
    Clear();
    return;
  }
  // Only 64-bit integer columns are parsed here. Other column types, and a column that could not
  // be determined, go to the ancestor, with the spaces already trimmed.
  if (ColumnType() != SQL_INT64) {
    TBCDField::SetAsString(text);
    return;
  }
  if (Places() != 0) {
    TBcd bcd;
    if (!TryStrToBcd(text, bcd)) DatabaseErrorFmt(SBcdTextError, {text, DisplayName()});
    SetAsBCD(bcd);
    return;
  }
  // With 0 places the text must be a whole number, so "12.5" is refused and not rounded.
  int64_t whole = 0;
  if (!TryStrToInt64(text, whole)) DatabaseErrorFmt(SBcdIntegerError, {text, DisplayName()});
  SetRawValue(whole);
}

void TFIBBCDField::SetVarValue(const Variant& v) {
  if (!IsDataField()) {
    TBCDField::SetVarValue(v);
    return;
  }
  if (VarIsNull(v) || VarIsEmpty(v)) {
    Clear();
    return;
  }
  // The mask removes the array and by-reference flags, leaving the bare type code for the switch.
  const TVarType type = v.VType() & varTypeMask;
  switch (type) {
    case varString:
    case varOleStr: SetAsString(v.AsString()); break;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64: SetAsLargeInt(v.AsInt64()); break;
    case varSingle:
    case varDouble:
    case varDate: SetAsFloat(v.AsDouble()); break;
    default:
      // The BCD variant's type code is obtained by a call, so it is compared here and not listed
      // as a case. Whatever is left goes through Currency and so carries at most 4 decimals.
      if (type == VarFMTBcd()) SetAsBCD(VarToBcd(v));
      else SetAsCurrency(v.AsCurrency());
      break;
  }
}

void TFIBBCDField::Assign(TPersistent* source) {
  auto* bcd = dynamic_cast<TBCDField*>(source);
  if (!bcd || !IsDataField()) {
    TBCDField::Assign(source);
    return;
  }
  // The value travels as text, so source and target may differ in scale; SetAsString then applies
  // this field's places and range check.
  const Variant text = GetBcdFieldVariant(bcd, false);
  if (VarIsNull(text)) Clear();
  else SetAsString(text.AsString());
}

RTL_PUBLISHED(TFIBBCDField) {
  using T = TFIBBCDField;
  prop("Size", &T::Size, &T::SetSize).Default(8);
  prop("RoundByScale", &T::RoundByScale, &T::SetRoundByScale).Stored(true);
  prop("MinValue", &T::MinValue, &T::SetMinValue);
  prop("MaxValue", &T::MaxValue, &T::SetMaxValue);
}

// --- old values --------------------------------------------------------------------------------------------

int64_t OldLargeintValue(TField* field) {
  // Zero is returned for a missing field, for a field kind with no old value to use, and for a
  // null old value; a caller cannot tell these from a stored 0.
  if (!field || (field->FieldKind() != fkData && field->FieldKind() != fkInternalCalc)) return 0;
  const Variant old = field->OldValue();
  if (VarIsNull(old) || VarIsEmpty(old)) return 0;
  return VarAsType(old, varInt64).AsInt64();
}

bool BCDValueChanged(TField* field) {
  if (!field) return false;
  // Data fields of this class compare raw integers. Both numbers have the same scale, so equal
  // integers mean equal values, and the two flags tell null from 0.
  if (auto* bcd = dynamic_cast<TFIBBCDField*>(field); bcd && bcd->FieldKind() == fkData) {
    int64_t now = 0, before = 0;
    const bool hasNow = bcd->GetRawValue(now), hasBefore = bcd->GetRawValue(before, true);
    return hasNow != hasBefore || now != before;
  }
  const Variant old = field->OldValue();
  const bool oldNull = VarIsNull(old) || VarIsEmpty(old);
  // A change to or from null counts as a change; past the next line both sides have values and can
  // be compared.
  if (field->IsNull() != oldNull) return true;
  if (oldNull) return false;
  // Exact decimal comparison: 1.10 and 1.1 are the same value.
  return BcdCompare(field->AsBCD(), VarToBcd(old)) != 0;
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TFIBMemoField)
RTL_DEFINE_CLASS(TFIBArrayField)
RTL_DEFINE_CLASS(TFIBGuidField)

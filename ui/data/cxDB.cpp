/*
 * Helpers between dataset fields and data-aware controls, followed by a registry that picks an
 * adapter class for a dataset class. The field helpers decide whether a field can be edited, how
 * its name appears in a filter, whether its text must be kept beside its value, and how values
 * move to and from Variants. IsDisplayTextOfValue is the gate for DisplayTextOfValue, which casts
 * on the strength of it. GetFieldValues and SetFieldValues share one Variant layout. The registry
 * depends on list order: RegisterAdapter keeps base classes ahead of derived ones, and Find
 * searches from the end.
 */
#include "ui/data/cxDB.h"

#include "rtl/DateTime.h"
#include "rtl/FMTBcd.h"
#include "rtl/FormatSettings.h"
#include "rtl/SysUtils.h"

namespace {

// The two range tests lean on the declaration order of TFieldType, so a value inserted between
// their ends is taken in as well.
bool IsByteOrObjectType(TFieldType AType) {
  return AType == ftBytes || AType == ftVarBytes || (AType >= ftBlob && AType <= ftCursor) ||
         (AType >= ftADT && AType <= ftDataSet);
}

// A BCD field at other places than a Currency's four: the SQL datasets' scaled 64-bit columns, whose values
// a Currency does not hold (more places, or past its range), given as exact decimals or 64-bit integers.
bool HoldsExactDecimals(TField* AField) { return AField->DataType() == ftBCD && AField->Size() != 4; }

// The decimal times 10^APlaces as a 64-bit integer; false when it has more places or does not fit.
bool ScaledOfBcd(const TBcd& ABcd, int32_t APlaces, int64_t& AValue) {
  TBcd b;
  // Normalizing to APlaces can drop digits, and the comparison with the original detects that:
  // 1.234 at two places no longer equals its source and is refused, while 1.25 goes on to become
  // 125.
  if (!NormalizeBcd(ABcd, b, 38, APlaces) || BcdCompare(b, ABcd) != 0) return false;
  // In the sign byte 0x80 marks a negative number and 0x40 a special value; with 0x40 set the
  // digits are skipped and the result is zero.
  const bool negative = (b.SignSpecialPlaces & 0x80) != 0 && (b.SignSpecialPlaces & 0x40) == 0;
  uint64_t magnitude = 0;
  if ((b.SignSpecialPlaces & 0x40) == 0)
    for (int32_t i = 0; i < b.Precision; ++i) {
      // Two decimal digits share a byte, the earlier one in the high half.
      const uint8_t pair = b.Fraction[i / 2];
      const uint64_t digit = i % 2 == 0 ? pair >> 4 : pair & 0x0F;
      // Tested before multiplying, because an unsigned overflow would wrap silently and could then
      // pass the limit check below.
      if (magnitude > (UINT64_MAX - digit) / 10) return false;
      magnitude = magnitude * 10 + digit;
    }
  // The negative range reaches one further than the positive one, so -2^63 is accepted and +2^63
  // is not.
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  if (magnitude > limit) return false;
  // Negating while still unsigned avoids the signed overflow that negating -2^63's magnitude as
  // int64_t would bring.
  AValue = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Field utilities

bool CanModifyLookupField(TField* AField) {
  if (!AField || !AField->DataSet()) return false;
  std::vector<TField*> keys;
  AField->DataSet()->GetFieldList(keys, AField->KeyFields());
  if (keys.empty()) return false;
  for (TField* f : keys)
    if (!f->CanModify()) return false;
  return true;
}

// Names that are valid identifiers stay bare; others are bracketed, so Order Date becomes [Order
// Date].
void QuoteFieldName(String& AName) {
  if (!IsValidIdent(AName)) AName = "[" + AName + "]";
}

// The origin is preferred unless the caller ignores it, and the field name stands in when the
// origin is empty. A null field gives an empty name.
void GetFilterFieldName(TField* AField, bool AIgnoreOrigin, String& AName) {
  AName.clear();
  if (!AField) return;
  if (!AIgnoreOrigin) AName = AField->Origin();
  if (AName.empty()) AName = AField->FieldName();
  QuoteFieldName(AName);
}

bool IsSameFieldName(const String& A, const String& B) { return AnsiUpperCase(A) == AnsiUpperCase(B); }

bool CanEditField(TField* AField, bool AAllowAnyType) {
  if (!AField || !AField->CanModify()) return false;
  if (AAllowAnyType) return true;
  // Byte and object types have no plain text to parse, so they are editable only when an OnSetText
  // handler takes the text over.
  return !IsByteOrObjectType(AField->DataType()) || AField->OnSetText.Assigned();
}

bool NeedsStoredText(TField* AField, bool AForOtherTypes) {
  if (!AField) return false;
  // Checked before any type test: a handler or mask can make the text differ from the value for
  // every kind of field.
  if (AField->OnGetText.Assigned() || !AField->EditMask().empty()) return true;
  if (IsByteOrObjectType(AField->DataType()) || AField->Is<TBooleanField>()) return AForOtherTypes;
  if (auto* numeric = dynamic_cast<TNumericField*>(AField)) {
    if (!numeric->DisplayFormat().empty() || !numeric->EditFormat().empty()) return true;
    if (auto* fl = dynamic_cast<TFloatField*>(AField)) return fl->IsCurrency();
    if (auto* bcd = dynamic_cast<TBCDField*>(AField)) return bcd->IsCurrency();
    return false;
  }
  if (auto* dt = dynamic_cast<TDateTimeField*>(AField)) return !dt->DisplayFormat().empty();
  return false;
}

// Must be true before DisplayTextOfValue is called for a field. A handler or mask rules the field
// out, since its text then can't be rebuilt from the value alone.
bool IsDisplayTextOfValue(TField* AField) {
  if (!AField || AField->OnGetText.Assigned() || !AField->EditMask().empty()) return false;
  if (auto* dt = dynamic_cast<TDateTimeField*>(AField)) return !dt->DisplayFormat().empty();
  if (AField->Is<TFMTBCDField>()) return false;
  return AField->Is<TIntegerField>() || AField->Is<TLargeintField>() || AField->Is<TFloatField>() ||
         AField->Is<TBCDField>();
}

// The fields' own display texts (their GetText for display), made from a value instead of a record.
String DisplayTextOfValue(TField* AField, const Variant& AValue) {
  if (VarIsNull(AValue) || VarIsEmpty(AValue)) return String();
  if (auto* dt = dynamic_cast<TDateTimeField*>(AField)) return FormatDateTime(dt->DisplayFormat(), AValue.AsDouble());
  // The unchecked cast here and the one to TBCDField further down hold only for fields that
  // IsDisplayTextOfValue accepted.
  const String& format = static_cast<TNumericField*>(AField)->DisplayFormat();
  if (AField->Is<TIntegerField>()) {
    const int32_t v = AValue.AsInteger();
    return format.empty() ? IntToStr(v) : FormatFloat(format, v);
  }
  if (AField->Is<TLargeintField>()) {
    const int64_t v = AValue.AsInt64();
    return format.empty() ? IntToStr(v) : FormatFloat(format, static_cast<double>(v));
  }
  if (auto* fl = dynamic_cast<TFloatField*>(AField)) {
    const double v = AValue.AsDouble();
    if (!format.empty()) return FormatFloat(format, v);
    return fl->IsCurrency() ? FloatToStrF(v, ffCurrency, fl->Precision(), FormatSettings().CurrencyDecimals)
                            : FloatToStrF(v, ffGeneral, fl->Precision(), 0);
  }
  auto* bcd = static_cast<TBCDField*>(AField);
  int64_t scaled = 0;
  const int32_t places = bcd->Size();
  // 10^18 is the largest power of ten that fits a signed 64-bit integer, hence the bound on
  // places. A value that can't be scaled exactly falls through to the Currency path.
  if (HoldsExactDecimals(AField) && places >= 0 && places <= 18 && ScaledOfBcd(VarToBcd(AValue), places, scaled)) {
    // Every digit, as such a field shows its own value.
    if (!format.empty()) return FormatScaled(format, scaled, places);
    if (places == 0) return IntToStr(scaled);
    return bcd->IsCurrency() ? ScaledToStrF(scaled, places, ffFixed, FormatSettings().CurrencyDecimals)
                             : ScaledToStrF(scaled, places, ffGeneral, 0);
  }
  const Currency v = AValue.AsCurrency();
  if (!format.empty()) return FormatCurr(format, v);
  return bcd->IsCurrency() ? CurrToStrF(v, ffCurrency, FormatSettings().CurrencyDecimals) : CurrToStr(v);
}

// Empty names between separators are kept, so "A;;B" gives three entries with a blank in the
// middle, while "A;" gives one and an empty string none.
void SplitFieldNames(const String& ANames, std::vector<String>& AList) {
  AList.clear();
  size_t pos = 0;
  while (pos <= ANames.size()) {
    size_t end = ANames.find(';', pos);
    if (end == String::npos) end = ANames.size();
    const String name = Trim(ANames.substr(pos, end - pos));
    // The platform's extraction skips an empty tail after the last separator.
    if (!name.empty() || end < ANames.size()) AList.push_back(name);
    pos = end + 1;
  }
}

int32_t GetFieldNameCount(const String& ANames) {
  std::vector<String> names;
  SplitFieldNames(ANames, names);
  return static_cast<int32_t>(names.size());
}

bool HasMultipleFieldNames(const String& ANames) { return GetFieldNameCount(ANames) > 1; }

bool IsCurrencyField(TField* AField) {
  auto* numeric = dynamic_cast<TNumericField*>(AField);
  // An explicit display format or an OnGetText handler decides the look itself, so the field's
  // currency flag no longer counts.
  if (!numeric || !numeric->DisplayFormat().empty() || AField->OnGetText.Assigned()) return false;
  if (auto* fl = dynamic_cast<TFloatField*>(AField)) return fl->IsCurrency();
  if (auto* bcd = dynamic_cast<TBCDField*>(AField)) return bcd->IsCurrency();
  return false;
}

void GetFieldVariant(TField* AField, Variant& AValue) {
  if (AField->IsNull())
    AValue = Null();
  else if (auto* wide = dynamic_cast<TWideStringField*>(AField))
    AValue = Variant(wide->AsWideString());
  else
    AValue = AField->AsVariant();
}

// The shape depends on the field count: Null for none, the bare value for one, and a variant array
// in field order for several. SetFieldValues expects the same shapes.
void GetFieldValues(TDataSet* ADataSet, const std::vector<TField*>& AFields, Variant& AValue) {
  (void)ADataSet;
  if (AFields.empty()) {
    AValue = Null();
    return;
  }
  if (AFields.size() == 1) {
    GetFieldVariant(AFields[0], AValue);
    return;
  }
  std::vector<Variant> values(AFields.size());
  for (size_t i = 0; i < AFields.size(); ++i) GetFieldVariant(AFields[i], values[i]);
  AValue = VarArrayOf(values);
}

void SetFieldValues(TDataSet* ADataSet, const std::vector<TField*>& AFields, const Variant& AValue) {
  (void)ADataSet;
  if (AFields.empty()) return;
  if (AFields.size() == 1) {
    SetFieldVariant(AFields[0], AValue);
    return;
  }
  for (size_t i = 0; i < AFields.size(); ++i) {
    const int32_t index = static_cast<int32_t>(i);
    // Fields without a matching element are set to Null: with three fields and a two-element array
    // the third is cleared, and a value that is no array clears them all.
    SetFieldVariant(AFields[i], VarIsArray(AValue) && index <= VarArrayHighBound(AValue, 1)
                                    ? VarArrayGet(AValue, {index})
                                    : Null());
  }
}

void SetFieldVariant(TField* AField, const Variant& AValue) {
  // A plain double written to a date field is taken as a date-time serial number.
  if (AField->Is<TDateTimeField>() && VarType(AValue) == varDouble)
    AField->SetAsDateTime(AValue.AsDouble());
  else
    AField->SetAsVariant(AValue);
}

TcxValueTypeClass GetValueTypeClassForField(TField* AField) {
  if (!AField) return TcxStringValueType::StaticClass();
  switch (AField->DataType()) {
    case ftString: return TcxStringValueType::StaticClass();
    case ftSmallint: return TcxSmallintValueType::StaticClass();
    case ftInteger:
    case ftAutoInc: return TcxIntegerValueType::StaticClass();
    case ftWord: return TcxWordValueType::StaticClass();
    case ftBoolean: return TcxBooleanValueType::StaticClass();
    case ftFloat:
    case ftCurrency: return TcxFloatValueType::StaticClass();
    // Four places map to Currency; a BCD field with, say, two or six places needs the exact
    // decimal type.
    case ftBCD:
      return HoldsExactDecimals(AField) ? TcxFMTBcdValueType::StaticClass() : TcxCurrencyValueType::StaticClass();
    case ftDate:
    case ftTime:
    case ftDateTime: return TcxDateTimeValueType::StaticClass();
    case ftWideString: return TcxWideStringValueType::StaticClass();
    case ftLargeint: return TcxLargeIntValueType::StaticClass();
    case ftFMTBcd: return TcxFMTBcdValueType::StaticClass();
    default: return TcxVariantValueType::StaticClass();
  }
}

// ---------------------------------------------------------------------------------------------------
// Adapter registries

TcxDBAdapterList::~TcxDBAdapterList() { Clear(); }

// The list owns its adapters, so they are freed here before the pointers are dropped.
void TcxDBAdapterList::Clear() {
  for (TcxDBAdapterItem* a : FAdapters) a->Free();
  FAdapters.clear();
}

// Searching backwards returns the most derived registered class that ADataSetClass descends from.
// On failure AIndex becomes the position of the first registered descendant, or stays untouched if
// there is none; RegisterAdapter uses it as an insertion point.
bool TcxDBAdapterList::Find(TClass ADataSetClass, int32_t& AIndex) {
  for (int32_t i = Count() - 1; i >= 0; --i) {
    TClass registered = FAdapters[static_cast<size_t>(i)]->RegisteredClass();
    if (ADataSetClass->InheritsFrom(registered)) {
      AIndex = i;
      return true;
    }
    if (registered->InheritsFrom(ADataSetClass)) AIndex = i;
  }
  return false;
}

// Keeps each base class ahead of its descendants. With A and C registered and B between them in
// the hierarchy, Find stops at A, index 0, and B goes in at 1, giving A, B, C. Registering a class
// again puts the new adapter after the old one, so the newer wins.
void TcxDBAdapterList::RegisterAdapter(TClass ADataSetClass, TcxDBAdapterItemClass AAdapterClass) {
  // Must start at -1, as Find leaves it alone when no registered class is related; the adapter is
  // then appended.
  int32_t index = -1;
  const bool found = Find(ADataSetClass, index);
  TcxDBAdapterItem* adapter = AAdapterClass->Create(ADataSetClass);
  if (found)
    FAdapters.insert(FAdapters.begin() + index + 1, adapter);
  else if (index == -1)
    FAdapters.push_back(adapter);
  else
    FAdapters.insert(FAdapters.begin() + index, adapter);
}

void TcxDBAdapterList::UnregisterAdapter(TClass ADataSetClass, TcxDBAdapterItemClass AAdapterClass) {
  // Going backwards keeps the unvisited indexes valid after an erase, so repeated registrations of
  // the same pair are all removed. Both classes must match exactly; descendants stay.
  for (int32_t i = Count() - 1; i >= 0; --i) {
    TcxDBAdapterItem* a = FAdapters[static_cast<size_t>(i)];
    if (a->RegisteredClass() == ADataSetClass && a->ClassType() == AAdapterClass->Class) {
      FAdapters.erase(FAdapters.begin() + i);
      a->Free();
    }
  }
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxDBAdapterItem)
RTL_DEFINE_CLASS(TcxDBAdapterList)

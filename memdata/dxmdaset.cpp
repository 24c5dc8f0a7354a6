/*
 * Keeps a dataset's rows in memory: they live in a TMemStore, while the framework works on record
 * buffers copied from it and stored back on posting. Opening turns the fields into fixed columns
 * and blob slots. After that FCurRec moves over a view, which is either the whole store or the
 * ascending list of positions the filter accepted, so code that adds, moves or removes a record
 * must keep store, filter list and indexes in step. Rows also pass through a text file, whose
 * values are checked to read back, and come in from a binary stream. FLoadFlag silences events and
 * postpones sorting meanwhile.
 */
#include "memdata/dxmdaset.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "memdata/detail/MemCodec.h"
#include "memdata/detail/MemStore.h"
#include "rtl/ClassRegistry.h"
#include "rtl/DateTime.h"
#include "rtl/Filer.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include "rtl/Utf8.h"
#include "rtl/Variants.h"

using memdata::TMemColumn;
using memdata::TMemKind;
using memdata::TMemRecord;
using memdata::TMemStore;

namespace {

// Fields of these types get no column in the record. Their values hang on pointers at the end of
// the record buffer, so BindMemFields uses this test to split the fields into columns and blob
// slots.
bool IsBlobType(TFieldType t) {
  switch (t) {
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary: return true;
    default: return false;
  }
}

// Several field types share one way of being held: an auto-increment is an integer, a currency
// amount is a double, and both decimal types are a TBcd. Blob types would fall to mkOther, but
// BindMemFields sets them aside before asking.
TMemKind KindOf(TFieldType t) {
  switch (t) {
    case ftString: return TMemKind::mkString;
    case ftWideString: return TMemKind::mkWideString;
    case ftSmallint: return TMemKind::mkSmallint;
    case ftInteger:
    case ftAutoInc: return TMemKind::mkInteger;
    case ftWord: return TMemKind::mkWord;
    case ftLargeint: return TMemKind::mkLargeint;
    case ftBoolean: return TMemKind::mkBoolean;
    case ftFloat:
    case ftCurrency: return TMemKind::mkFloat;
    case ftBCD:
    case ftFMTBcd: return TMemKind::mkBCD;
    case ftDate: return TMemKind::mkDate;
    case ftTime: return TMemKind::mkTime;
    case ftDateTime: return TMemKind::mkDateTime;
    default: return TMemKind::mkOther;
  }
}

// The writer leaves these fields out of the file, and the reader ignores a column that names one,
// so both sides must ask the same question.
bool IsStoredOutsideText(TField* f) {
  return f->FieldKind() == fkCalculated || f->FieldKind() == fkLookup || IsBlobType(f->DataType());
}

// Splits at semicolons and trims each name. "A; B" gives "A" and "B", an empty string gives no
// names, and "A;" gives just "A"; an empty name before a semicolon is kept, so "A;;B" gives three
// entries and the middle one fails the later field search.
std::vector<String> SplitFieldNames(const String& names) {
  std::vector<String> out;
  size_t start = 0;
  for (;;) {
    size_t p = names.find(';', start);
    String name = Trim(names.substr(start, p == String::npos ? String::npos : p - start));
    if (!name.empty() || p != String::npos) out.push_back(name);
    if (p == String::npos) break;
    start = p + 1;
  }
  return out;
}

// --- values in the text file ---

bool IsFloatField(const TField* f) { return f->DataType() == ftFloat || f->DataType() == ftCurrency; }
bool IsDateTimeField(const TField* f) {
  return f->DataType() == ftDate || f->DataType() == ftTime || f->DataType() == ftDateTime;
}

// Two doubles the same to the bit (the sign of a zero included); a NaN is a NaN of its sign, whatever
// the rest of its bits (the processor's own NaN is a negative one).
bool SameDouble(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// NaN and the infinities as the number's text gives them ("NAN", "INF", "-INF"), signs and letter case
// aside. A double field can hold them, so its file must carry them back.
bool ParseNonFinite(const String& text, double& v) {
  String s = UpperCase(Trim(text));
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.erase(0, 1);
  }
  if (s == "INF") v = std::numeric_limits<double>::infinity();
  else if (s == "NAN") v = std::numeric_limits<double>::quiet_NaN();
  else return false;
  // Negating a NaN flips its sign bit, so "-NAN" comes back as the negative NaN that DoubleText
  // wrote it for.
  if (negative) v = -v;
  return true;
}

// Whether text reads back as exactly v (the sign of a zero included).
bool ReadsAsDouble(const String& text, double v) {
  double back;
  // The ordinary number parser goes first and the special names are tried after it. The value is
  // compared only when one of the two has filled it.
  return (TryStrToFloat(Trim(text), back) || ParseNonFinite(text, back)) && SameDouble(back, v);
}

// The shortest general form of v that reads back as v: 15 significant digits where they do, up to 17.
String DoubleText(double v) {
  if (std::isnan(v)) return std::signbit(v) ? "-NAN" : "NAN";
  if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
  // A negative zero equals zero in a comparison, so the sign bit has to be asked for; otherwise
  // the sign could be lost in the text.
  if (v == 0 && std::signbit(v)) return "-0";
  // 0.1 already reads back from 15 digits. The sum 0.1 + 0.2 does not: 15 and 16 digits both give
  // 0.3, so it falls through to 17 digits, 0.30000000000000004. Seventeen significant digits
  // identify a double, which is why the last form needs no test.
  for (int32_t digits = 15; digits < 17; ++digits) {
    String text = FloatToStrF(v, ffGeneral, digits, 0);
    if (ReadsAsDouble(text, v)) return text;
  }
  return FloatToStrF(v, ffGeneral, 17, 0);
}

// A date-time as the dataset holds it: days for a date, milliseconds of the day for a time, milliseconds
// for a date and time.
double HeldDateTime(TFieldType type, TDateTime v) {
  // Going through whole milliseconds makes two date-times comparable although their day fractions
  // differ in the last bits. A time of 01:00:00.500 becomes 3600500.
  const TTimeStamp ts = DateTimeToTimeStamp(v);
  if (type == ftDate) return ts.Date;
  if (type == ftTime) return ts.Time;
  return TimeStampToMSecs(ts);
}

bool ParseDateTime(TFieldType type, const String& text, TDateTime& v) {
  const String s = Trim(text);
  if (type == ftDate) return TryStrToDate(s, v);
  if (type == ftTime) return TryStrToTime(s, v);
  return TryStrToDateTime(s, v);
}

// The format with the digits a value may need: four-digit years, and milliseconds after the seconds
// (behind the decimal separator, where the time is read back from).
String WidenDateTimeFormat(const String& format) {
  // Walks the format in runs of one letter and copies them, widening as it goes. With a point as
  // decimal separator, "m/d/yy h:nn:ss" becomes "m/d/yyyy h:nn:ss.zzz".
  String out;
  size_t lastSeconds = String::npos;
  bool hasMilliseconds = false;
  for (size_t i = 0; i < format.size();) {
    const char c = format[i];
    // Quoted text is copied whole, so a y or an s inside it is not taken for a year or for
    // seconds. A quote that is not closed runs to the end of the format.
    if (c == '\'' || c == '"') {
      const size_t close = format.find(c, i + 1);
      const size_t end = close == String::npos ? format.size() : close + 1;
      out.append(format, i, end - i);
      i = end;
      continue;
    }
    size_t run = i;
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    while (run < format.size() && std::toupper(static_cast<unsigned char>(format[run])) == upper) ++run;
    if (upper == 'Y' && run - i <= 2) {
      out += "yyyy";
    } else {
      out.append(format, i, run - i);
      // The place is measured in the output, not in the format, because a widened year has already
      // shifted what follows it.
      if (upper == 'S') lastSeconds = out.size();
      if (upper == 'Z') hasMilliseconds = true;
    }
    i = run;
  }
  // Inserting behind the last run of seconds, rather than appending, keeps a trailing marker in
  // its place: "h:nn:ss AM/PM" becomes "h:nn:ss.zzz AM/PM". A format without seconds gets no
  // milliseconds.
  if (lastSeconds != String::npos && !hasMilliseconds)
    out.insert(lastSeconds, String(1, FormatSettings().DecimalSeparator) + "zzz");
  return out;
}

// The value a date, time or date-time field holds, as the dataset holds it.
double HeldDateTime(TField* f) {
  // The variable must match the width of the slot: a date-time is held as an eight-byte double, a
  // date or a time as a four-byte integer.
  if (f->DataType() == ftDateTime) {
    double ms = 0;
    f->GetData(&ms, true);
    return ms;
  }
  int32_t v = 0;
  f->GetData(&v, true);
  return v;
}

// Whether a number field limits its values beyond its type's (MinValue and MaxValue set): the load's
// field refuses a held value outside them.
bool HasValueRange(TField* f) {
  // Both limits at zero mean that no range is set. A true answer makes FileText report the text as
  // unproven, so that TextReadsBack tries it on the field itself.
  if (auto* i = dynamic_cast<TIntegerField*>(f)) return i->MinValue() != 0 || i->MaxValue() != 0;
  if (auto* l = dynamic_cast<TLargeintField*>(f)) return l->MinValue() != 0 || l->MaxValue() != 0;
  if (auto* r = dynamic_cast<TFloatField*>(f)) return r->MinValue() != 0 || r->MaxValue() != 0;
  return false;
}

// The text a value is written with: the field's edit text when it reads back as the same value;
// otherwise the same form with the digits the value needs (a double in up to 17 significant digits, a
// time with its milliseconds, a year in four digits), or, for a number shown through a format (grouped
// digits, two decimals of an amount of four), its plain text. Answers whether the text is known here to
// read back as the value held; where it is not (a value outside the calendar, the kinds checked by
// reading the text back), the caller checks.
bool FileText(TField* f, String& text) {
  text = f->Text();
  // With a handler on either side the text belongs to the application and cannot be judged here,
  // so it is written as it stands. The same holds for the text of a null field.
  if (f->OnGetText.Assigned() || f->OnSetText.Assigned() || f->IsNull()) return true;
  if (IsFloatField(f)) {
    const double v = f->AsFloat();
    // If the field shows 1234.5678 as "1234.57", the text reads back as another number and
    // DoubleText replaces it with "1234.5678". A field with a range still answers false, since the
    // right number may be refused by the field.
    if (ReadsAsDouble(text, v)) return !HasValueRange(f);
    text = DoubleText(v);
    return ReadsAsDouble(text, v) && !HasValueRange(f);
  }
  switch (f->DataType()) {
    case ftString: return true;  // written as it is held, between quotes where it must be
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint: {
      int64_t back;
      // Compared as 64-bit integers, so one test serves the small types and the large one alike.
      if (!(TryStrToInt64(Trim(text), back) && back == f->AsLargeInt())) text = f->AsString();
      return !HasValueRange(f);
    }
    case ftBCD: {
      // Currency has four decimals, so a match here does not prove that further digits of the BCD
      // value survive. The answer is therefore false, and the caller compares the full value.
      Currency back;
      if (!(TryStrToCurr(Trim(text), back) && back == f->AsCurrency())) text = f->AsString();
      return false;
    }
    case ftFMTBcd: text = f->AsString(); return false;
    default: break;
  }
  if (IsDateTimeField(f)) {
    const TFieldType type = f->DataType();
    // The held number, not the TDateTime, is the measure of success, since it is what the load
    // will put into the slot again.
    const double held = HeldDateTime(f);
    auto readsBack = [&](const String& t) {
      TDateTime back;
      return ParseDateTime(type, t, back) && HeldDateTime(type, back) == held;
    };
    // The field's own text is kept where it loses nothing. A time with milliseconds shown as
    // "12:30:15" fails here, because the held value has the extra milliseconds.
    if (readsBack(text)) return true;
    const TDateTime v = f->AsDateTime();
    const TFormatSettings& fs = FormatSettings();
    const String dateFormat = fs.ShortDateFormat, timeFormat = fs.LongTimeFormat;
    const String own = type == ftDate   ? dateFormat
                       : type == ftTime ? timeFormat
                                        : dateFormat + " " + timeFormat;
    const String plain = type == ftDate   ? dateFormat
                         : type == ftTime ? String("hh:nn:ss")
                                          : dateFormat + " hh:nn:ss";
    // The user's own formats are tried first, widened. The second candidate replaces the time
    // format with a plain 24-hour one, for a time format whose text does not read back. If both
    // fail, the text stays as the field gave it and the answer is false.
    for (const String& format : {own, plain}) {
      String widened = FormatDateTime(WidenDateTimeFormat(format), v);
      if (readsBack(widened)) {
        text = widened;
        return true;
      }
    }
  }
  // Besides failed dates and times, types without a case above arrive here, booleans among them.
  // Their text is then checked by trying it on the field.
  return false;
}

// Gives a piece of a text file to its field through the field's text. A double's NaN and infinities read
// as they are written. Earlier versions wrote the greatest double in the field's precision (15 digits),
// rounded just past the range: it reads as the greatest. A boolean whose field has no text for its value
// (display values with an empty half) is written as True or False, which it takes when its own texts do
// not.
void SetFileText(TField* f, const String& piece) {
  // An OnSetText handler receives the piece untouched. The special readings below would bypass the
  // handler, so they come after this return.
  if (f->OnSetText.Assigned()) {
    f->SetText(piece);
    return;
  }
  const TFieldType type = f->DataType();
  auto* real = type == ftFloat || type == ftCurrency ? dynamic_cast<TFloatField*>(f) : nullptr;
  if (real) {
    double v;
    String s = Trim(piece);
    // A text that parses as a number is not stored from here; it falls through to the SetText at
    // the end, so the field applies its own rules to it.
    if (!TryStrToFloat(s, v)) {
      if (ParseNonFinite(s, v)) {
        f->SetAsFloat(v);
        return;
      }
      const bool negative = !s.empty() && s[0] == '-';
      if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.erase(0, 1);
      // At 15 digits the greatest double, 1.7976931348623157E308, is rounded up to
      // 1.79769313486232E308, which lies beyond the range and does not parse. The sign was taken
      // off first, so one comparison serves both ends of the range.
      if (s == FloatToStrF(DBL_MAX, ffGeneral, real->Precision(), 0)) {
        f->SetAsFloat(negative ? -DBL_MAX : DBL_MAX);
        return;
      }
    }
  }
  if (type == ftBoolean) {
    // The field's own texts come first, because a display text may itself be any word. Only when
    // the field refuses the piece are the plain words tried, and a piece that is neither raises
    // the field's error again.
    try {
      f->SetText(piece);
    } catch (const EDatabaseError&) {
      const String s = Trim(piece);
      if (AnsiSameText(s, "True")) f->SetAsBoolean(true);
      else if (AnsiSameText(s, "False")) f->SetAsBoolean(false);
      else throw;
    }
    return;
  }
  f->SetText(piece);
}

// Whether a value read back from a file is the value that was written: the same bytes, but any NaN is a
// NaN, a boolean is true or false whatever its bytes, and a BCD number is its value, however held.
bool SameValue(const TMemColumn& c, const memdata::TMemValue& a, const memdata::TMemValue& b) {
  // Two nulls are equal, and a null differs from any value. The bytes behind a null flag are not
  // looked at.
  if (a.Null || b.Null) return a.Null == b.Null;
  // The first byte of a slot says whether there is a value; the value itself starts one byte
  // later. It may therefore be unaligned, so it is copied out with memcpy instead of being read
  // through a typed pointer.
  const uint8_t* pa = a.Slot + 1;
  const uint8_t* pb = b.Slot + 1;
  switch (c.Kind) {
    case TMemKind::mkFloat:
    case TMemKind::mkDateTime: {
      double x, y;
      std::memcpy(&x, pa, 8);
      std::memcpy(&y, pb, 8);
      return SameDouble(x, y);
    }
    case TMemKind::mkBoolean: {
      // A boolean may be several bytes wide, and any byte that is not zero makes it true. A held 1
      // thus equals a held 0xFFFF.
      bool x = false, y = false;
      for (int32_t i = 0; i < c.DataSize; ++i) {
        x = x || pa[i] != 0;
        y = y || pb[i] != 0;
      }
      return x == y;
    }
    case TMemKind::mkBCD: {
      TBcd x, y;
      std::memcpy(&x, pa, sizeof x);
      std::memcpy(&y, pb, sizeof y);
      // The same number can be held with different precision or trailing zeros, so the bytes of
      // two equal BCD values may differ.
      return BcdCompare(x, y) == 0;
    }
    default: return std::memcmp(pa, pb, static_cast<size_t>(c.DataSize)) == 0;
  }
}

// Bookmarks lie in byte buffers without a promise of alignment, hence the copy.
int32_t LoadInt32(const void* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

RTL_PUBLISHED(TdxMemIndex) {
  prop("FieldName", &TdxMemIndex::FieldName, &TdxMemIndex::SetFieldName);
  prop("SortOptions", &TdxMemIndex::SortOptions, &TdxMemIndex::SetSortOptions).Default(TdxSortOptions());
}

RTL_PUBLISHED(TdxMemPersistent) {
  prop("Option", &TdxMemPersistent::Option, &TdxMemPersistent::SetOption).Default(poActive);
}

RTL_PUBLISHED(TdxMemData) {
  prop("Indexes", &TdxMemData::Indexes, &TdxMemData::SetIndexes);
  prop("Persistent", &TdxMemData::Persistent, &TdxMemData::SetPersistent);
  prop("ReadOnly", &TdxMemData::ReadOnly, &TdxMemData::SetReadOnly).Default(false);
  prop("SortOptions", &TdxMemData::SortOptions, &TdxMemData::SetSortOptions).Default(TdxSortOptions());
  prop("SortedField", &TdxMemData::SortedField, &TdxMemData::SetSortedField);
}

namespace {
// Form resources find the dataset by its class name.
const bool kRegistered = [] {
  // Runs when the statics of this unit are initialised. The constructor of TdxMemData mentions the
  // constant, which ties it to the class.
  RegisterClasses({TdxMemData::StaticClass()});
  return true;
}();
}  // namespace

// ---------------------------------------------------------------------------------------------------
// TdxMemField, TdxMemFields

TFieldType TdxMemField::DataType() const { return FField->DataType(); }
// These read the store's column each time instead of keeping a copy, so they follow a new layout
// or a raised maximum at once. FIndex has to stay the column's number in the store.
int32_t TdxMemField::DataSize() const { return FOwner->FDataSet->FStore->Column(FIndex).DataSize; }
int32_t TdxMemField::Offset() const { return FOwner->FDataSet->FStore->Column(FIndex).Offset; }
bool TdxMemField::AutoIncrement() const { return FOwner->FDataSet->FStore->Column(FIndex).AutoInc; }
int64_t TdxMemField::MaxIncValue() const { return FOwner->FDataSet->FStore->Column(FIndex).MaxAutoInc; }

TdxMemFields::~TdxMemFields() { Clear(); }

// FItems owns the objects. The three other lists point at some of the same ones and are only
// emptied; freeing through them as well would free an object twice.
void TdxMemFields::Clear() {
  for (TdxMemField* f : FItems) f->Free();
  FItems.clear();
  FCalcFields.clear();
  FAutoIncFields.clear();
  FWideFields.clear();
}

// Returns null for a blob field and for a field that joined after the layout was bound. Callers
// rely on this to tell a column from a blob.
TdxMemField* TdxMemFields::IndexOf(TField* field) const {
  for (TdxMemField* f : FItems)
    if (f->Field() == field) return f;
  return nullptr;
}

int32_t TdxMemFields::RecordSize() const { return FDataSet->FStore->RecordSize(); }

// ---------------------------------------------------------------------------------------------------
// TdxMemIndex, TdxMemIndexes

TdxMemIndex::TdxMemIndex(TCollection* collection)
    : TCollectionItem(collection), FData(std::make_unique<memdata::TMemIndexData>()) {}

TdxMemIndex::~TdxMemIndex() = default;

// Going through the setters looks the field up again in this item's own dataset and marks the
// index for rebuilding. Copying FField would keep a pointer into the other dataset.
void TdxMemIndex::Assign(TPersistent* source) {
  if (auto* src = dynamic_cast<TdxMemIndex*>(source)) {
    SetFieldName(src->FFieldName);
    SetSortOptions(src->FSortOptions);
    return;
  }
  TCollectionItem::Assign(source);
}

TdxMemData* TdxMemIndex::DataSet() const {
  auto* owner = static_cast<TdxMemIndexes*>(Collection());
  return owner ? owner->DataSet() : nullptr;
}

void TdxMemIndex::SetFieldName(const String& value) {
  FFieldName = value;
  ResolveField();
  // ResolveField returns early while the form loads or when there is no dataset, without marking
  // anything, so the index is marked here as well.
  FData->MarkDirty();
}

void TdxMemIndex::SetSortOptions(TdxSortOptions value) {
  FSortOptions = value;
  FData->MarkDirty();
}

// Turns the name into a field pointer. An unknown name gives null, and an index without a field
// stays out of searches and is never built.
void TdxMemIndex::ResolveField() {
  TdxMemData* ds = DataSet();
  // While the form loads, the fields may not exist yet; the name is resolved when loading ends.
  if (!ds || ds->ComponentState().Contains(csLoading)) {
    FField = nullptr;
    return;
  }
  FField = ds->FindField(FFieldName);
  FData->MarkDirty();
}

bool TdxMemIndex::IsDirty() const { return FData->Dirty(); }

// Builds the index when it is first needed, not at each change. It stays dirty when it has no
// field or the field has no column, as with a blob, so a caller must ask IsDirty afterwards before
// using it.
void TdxMemIndex::Prepare() {
  TdxMemData* ds = DataSet();
  if (!FField || !ds || !FData->Dirty()) return;
  TdxMemField* mf = ds->FData->IndexOf(FField);
  if (!mf) return;
  FData->Build(*ds->FStore, mf->Index(), FSortOptions.Contains(soDesc), FSortOptions.Contains(soCaseInsensitive));
}

String TdxMemIndex::GetDisplayName() { return FFieldName.empty() ? TCollectionItem::GetDisplayName() : FFieldName; }

TdxMemIndexes::TdxMemIndexes(TdxMemData* owner) : TOwnedCollection(owner, TdxMemIndex::StaticClass()), FDataSet(owner) {}

// The first index on the field wins. The extra test for null keeps a null argument from matching
// an index whose name was not resolved.
TdxMemIndex* TdxMemIndexes::GetIndexByField(TField* field) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (Items(i)->FField == field && field) return Items(i);
  return nullptr;
}

void TdxMemIndexes::SetDirty() {
  for (int32_t i = 0; i < Count(); ++i) Items(i)->FData->MarkDirty();
}

// A dirty index will be rebuilt from the store, so only current ones are corrected. The record is
// known by its data block, so this must run while the block still exists, before the store deletes
// the record.
void TdxMemIndexes::RemoveRecord(const uint8_t* data, int32_t recordPos) {
  for (int32_t i = 0; i < Count(); ++i)
    if (!Items(i)->FData->Dirty()) Items(i)->FData->Remove(data, recordPos);
}

void TdxMemIndexes::CheckFields() {
  for (int32_t i = 0; i < Count(); ++i) Items(i)->ResolveField();
}

// Keeps the indexes usable after one record was edited. The entry first gets the record's new
// block in place of the old one; then the entry is compared with its surroundings. If the edited
// value no longer fits there, the index is marked dirty and sorted again at its next use.
void TdxMemIndexes::AfterEdit(const uint8_t* was, const uint8_t* data) {
  for (int32_t i = 0; i < Count(); ++i) {
    TdxMemIndex* idx = Items(i);
    if (idx->FData->Dirty() || !idx->FField) continue;
    idx->FData->Replace(was, data);
    TdxMemField* mf = FDataSet->FData->IndexOf(idx->FField);
    if (!mf || !idx->FData->InOrder(*FDataSet->FStore, data, mf->Index(), idx->FSortOptions.Contains(soDesc),
                                    idx->FSortOptions.Contains(soCaseInsensitive)))
      idx->FData->MarkDirty();
  }
}

// ---------------------------------------------------------------------------------------------------
// TdxMemPersistent

TdxMemPersistent::TdxMemPersistent(TdxMemData* dataSet) : FDataSet(dataSet), FStream(New<TMemoryStream>()) {}

TdxMemPersistent::~TdxMemPersistent() { FreeAndNil(FStream); }

// Copies the option and the stored bytes, not the rows: the dataset behind this object is left as
// it is until LoadData runs. A count of zero asks CopyFrom for the whole source.
void TdxMemPersistent::Assign(TPersistent* source) {
  if (auto* src = dynamic_cast<TdxMemPersistent*>(source)) {
    FOption = src->FOption;
    FStream->Clear();
    src->FStream->SetPosition(0);
    FStream->CopyFrom(src->FStream, 0);
    return;
  }
  TPersistent::Assign(source);
}

TPersistent* TdxMemPersistent::GetOwner() { return FDataSet; }

// The rows go into the form resource as one binary property named "Data", and HasData keeps an
// empty one out of it.
void TdxMemPersistent::DefineProperties(TFiler* filer) {
  filer->DefineBinaryProperty("Data", TStreamProc(this, &TdxMemPersistent::ReadData),
                              TStreamProc(this, &TdxMemPersistent::WriteData), HasData());
}

void TdxMemPersistent::ReadData(TStream* stream) {
  FStream->Clear();
  // Takes what lies between the current position and the end, because the property's data need not
  // begin at the start of the stream it is given.
  FStream->CopyFrom(stream, stream->Size() - stream->Position());
}

void TdxMemPersistent::WriteData(TStream* stream) {
  FStream->SetPosition(0);
  stream->CopyFrom(FStream, 0);
}

// Replaces the bytes held so far. The source is rewound first, so a stream that has just been
// written can be passed as it is.
void TdxMemPersistent::SaveData(TStream* source) {
  FStream->Clear();
  source->SetPosition(0);
  FStream->CopyFrom(source, 0);
}

// Reading the stream closes and reopens the dataset, and DoAfterOpen would then call this method
// again. The flag breaks that circle, and it also tells ReadDataStream that the rows being read
// are the persisted ones. It is lowered on both ways out, or no later load would run.
void TdxMemPersistent::LoadData() {
  if (FIsLoadFromPersistent || !HasData()) return;
  FIsLoadFromPersistent = true;
  try {
    FStream->SetPosition(0);
    FDataSet->ReadDataStream(FStream);
  } catch (...) {
    FIsLoadFromPersistent = false;
    throw;
  }
  FIsLoadFromPersistent = false;
}

// ---------------------------------------------------------------------------------------------------
// TMemBlobStream

class TMemBlobStream : public TStream {
  // A stream over a private copy of one blob value. The constructor takes the copy, reading and
  // writing touch only FData, and the destructor hands the result back to the record. Until the
  // stream is freed, the record still holds the old value.
  RTL_CLASS(TMemBlobStream, TStream)
public:
  TMemBlobStream(TdxMemData* dataSet, TField* field, TBlobStreamMode mode)
      : FDataSet(dataSet), FField(field), FMode(mode) {
    auto* blob = dynamic_cast<TBlobField*>(field);
    if (mode != bmRead) {
      // A blob field already marked as modified skips the test of the dataset's state and of the
      // field's read-only setting; any other field must pass both before it can be written.
      if (!blob || !blob->Modified()) {
        if (!(dataSet->State() == dsEdit || dataSet->State() == dsInsert))
          DatabaseError("Dataset not in edit or insert mode");
        if (field->ReadOnly()) DatabaseErrorFmt("Field '%s' cannot be modified", {field->DisplayName()});
      }
    }
    FData = dataSet->GetBlobData(field);
    // Pure writing starts from an empty value and counts as a change at once, so a stream opened
    // for writing and freed without a write clears the blob. Reading and writing together keeps
    // the old content to work on.
    if (mode == bmWrite) {
      FData.clear();
      FModified = true;
    }
  }
  ~TMemBlobStream() override {
    if (FModified) {
      // Destructors do not let exceptions out by default: one that escaped would end the program,
      // so it stops here.
      try {
        FDataSet->SetBlobData(FField, FData);
        if (auto* blob = dynamic_cast<TBlobField*>(FField)) blob->SetModified(true);
        FDataSet->DataEvent(deFieldChange, reinterpret_cast<intptr_t>(FField));
      } catch (...) {
      }
    }
  }
  int32_t Read(void* buffer, int32_t count) override {
    // After seeking past the end the remainder is negative and is clamped to zero, so nothing is
    // read. With 10 bytes, position 8 and a count of 5, the result is 2.
    const int64_t left = static_cast<int64_t>(FData.size()) - FPosition;
    const int32_t n = static_cast<int32_t>(std::clamp<int64_t>(left, 0, count));
    if (n > 0) std::memcpy(buffer, FData.data() + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
  }
  int32_t Write(const void* buffer, int32_t count) override {
    if (count <= 0) return 0;
    const size_t end = static_cast<size_t>(FPosition) + static_cast<size_t>(count);
    // The value grows only when the write passes its end; bytes inside it are overwritten. A
    // position beyond the end makes the resize cover the gap too.
    if (FData.size() < end) FData.resize(end);
    std::memcpy(FData.data() + FPosition, buffer, static_cast<size_t>(count));
    FPosition += count;
    FModified = true;
    return count;
  }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    switch (origin) {
      case soBeginning: FPosition = offset; break;
      case soCurrent: FPosition += offset; break;
      case soEnd: FPosition = static_cast<int64_t>(FData.size()) + offset; break;
    }
    // A position before the start is pulled back to zero, while one past the end is allowed and
    // handled by Read and Write.
    if (FPosition < 0) FPosition = 0;
    return FPosition;
  }
  void SetSize(int64_t newSize) override {
    FData.resize(static_cast<size_t>(std::max<int64_t>(newSize, 0)));
    FModified = true;
  }

private:
  TdxMemData* FDataSet;
  TField* FField;
  TBlobStreamMode FMode;
  String FData;
  int64_t FPosition = 0;
  bool FModified = false;
};
RTL_DEFINE_CLASS(TMemBlobStream)

// ---------------------------------------------------------------------------------------------------
// TdxMemData: construction

TdxMemData::TdxMemData(TComponent* AOwner) : TDataSet(AOwner) { (void)kRegistered; }

TdxMemData::~TdxMemData() = default;

// The store and the helper objects do not exist while the constructor runs, so nothing called from
// there may use them. The store comes first, since the helpers reach it through the dataset.
void TdxMemData::AfterConstruction() {
  TDataSet::AfterConstruction();
  FStore = new TMemStore();
  FData = New<TdxMemFields>(this);
  FIndexes = New<TdxMemIndexes>(this);
  FPersistent = New<TdxMemPersistent>(this);
  CreateRecIdField();
}

void TdxMemData::BeforeDestruction() {
  // InternalClose still needs the store and the indexes, so the dataset must be closed before they
  // are freed.
  if (Active()) Close();
  TDataSet::BeforeDestruction();
  FreeAndNil(FIndexes);
  FreeAndNil(FPersistent);
  FreeAndNil(FData);
  delete FStore;
  FStore = nullptr;
}

void TdxMemData::CreateRecIdField() {
  // The hidden record number: calculated, invisible, first, and auto-incremented by its name.
  // Owned by the dataset, so that form resources never stream it: the constructor makes it every time.
  FRecIdField = New<TIntegerField>(this);
  FRecIdField->SetFieldName("RecId");
  FRecIdField->SetFieldKind(fkCalculated);
  FRecIdField->SetVisible(false);
  FRecIdField->SetDataSet(this);
  FRecIdField->SetIndex(0);
}

void TdxMemData::Notification(TComponent* component, TOperation operation) {
  TDataSet::Notification(component, operation);
  // Someone else may free the field. Forgetting it here is what makes the null tests in SetName
  // and DoOnNewRecord work.
  if (operation == opRemove && component == FRecIdField) FRecIdField = nullptr;
}

void TdxMemData::GetChildren(TGetChildProc proc, TComponent* root) {
  TDataSet::GetChildren(
      [&](TComponent* child) {
        if (child != FRecIdField) proc(child);
      },
      root);
}

void TdxMemData::SetIndexes(TdxMemIndexes* value) { FIndexes->Assign(value); }
void TdxMemData::SetPersistent(TdxMemPersistent* value) { FPersistent->Assign(value); }

void TdxMemData::SetName(const String& newName) {
  TDataSet::SetName(newName);
  // The hidden field's component name follows the dataset's: a dataset named "Mem1" has the field
  // "Mem1RecId". An empty name clears the field's name as well.
  if (FRecIdField) FRecIdField->SetName(newName.empty() ? String() : newName + "RecId");
}

// Opening refuses a field of any other type. A type added here also needs a case in IsBlobType or
// KindOf, or its column would be bound as mkOther.
bool TdxMemData::IsFieldTypeSupported(TFieldType fieldType) {
  switch (fieldType) {
    case ftString:
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftBoolean:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftAutoInc:
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftWideString:
    case ftLargeint:
    case ftFMTBcd: return true;
    default: return false;
  }
}

// ---------------------------------------------------------------------------------------------------
// Open and close

bool TdxMemData::IsCursorOpen() const { return FActive; }

// Makes the definitions match the persistent fields. Calculated and lookup fields are left out,
// RecId with them, because definitions describe data only.
void TdxMemData::InternalInitFieldDefs() {
  FieldDefs()->Clear();
  for (int32_t i = 0; i < FieldCount(); ++i) {
    TField* f = Fields()->Fields(i);
    if (f->FieldKind() != fkData) continue;
    TFieldDef* def = FieldDefs()->AddFieldDef();
    def->SetName(f->FieldName());
    def->SetDataType(f->DataType());
    def->SetSize(f->Size());
    def->SetRequired(f->Required());
  }
}

void TdxMemData::InternalOpen() {
  for (int32_t i = 0; i < FieldCount(); ++i) {
    TField* f = Fields()->Fields(i);
    if (!IsFieldTypeSupported(f->DataType())) DatabaseErrorFmt("Unsupported field type: %s", {f->FieldName()});
  }
  // Persistent data fields define the layout; without any, the field definitions make default fields.
  bool hasDataFields = false;
  // RecId is calculated, so a dataset that has no other field still counts as having no data
  // fields and can take its fields from the definitions.
  for (int32_t i = 0; i < FieldCount(); ++i)
    if (Fields()->Fields(i)->FieldKind() == fkData) hasDataFields = true;
  SetDefaultFields(!hasDataFields && FieldDefs()->Count() > 0);
  if (DefaultFields())
    CreateFields();
  else
    InternalInitFieldDefs();
  BindFields(true);
  // Must come before the buffer size is computed, because the store's record size and the number
  // of blob fields are known only after it.
  BindMemFields();
  FRecBufSize = BlobsOffset() + static_cast<int32_t>(FBlobFields.size() * sizeof(String*));
  // A record buffer: the stored record, the bookmark and its flag, then the blob pointers.
  VORN_ASSERT(BlobsOffset() >= BookmarkOffset() + 5 && FRecBufSize >= BlobsOffset());
  // Four bytes, the size of the int32_t number that a stored record carries as its bookmark.
  SetBookmarkSize(4);
  // Has to be set before MakeSort, which returns early on a dataset that is not active and would
  // then neither sort nor build the filter list.
  FActive = true;
  FCurRec = -1;
  FLastBookmark = 0;
  FFilterList.clear();
  MakeSort();
  ResolveIndexFields();
}

// Translates the dataset's fields into the store's layout. A field's place in FItems equals its
// column number, so both lists must be extended together, and a skipped field must be skipped in
// both.
void TdxMemData::BindMemFields() {
  FData->Clear();
  FBlobFields.clear();
  std::vector<TMemColumn> cols;
  int32_t recIdCol = -1;
  for (int32_t i = 0; i < FieldCount(); ++i) {
    TField* f = Fields()->Fields(i);
    // The order of FBlobFields gives the blob's slot number in the buffers and in the stored
    // records, which BlobFieldIndex later returns.
    if (IsBlobType(f->DataType())) {
      FBlobFields.push_back(f);
      continue;
    }
    TMemColumn c;
    c.Kind = KindOf(f->DataType());
    c.DataSize = f->DataSize();
    // The name test ignores letter case, so an ordinary field called "recid" is numbered as well.
    c.AutoInc = f->DataType() == ftAutoInc || AnsiSameText(f->FieldName(), "RECID");
    // Stays -1 when the hidden field has been freed; code that numbers the records tests for that.
    if (f == FRecIdField) recIdCol = static_cast<int32_t>(cols.size());
    auto* mf = New<TdxMemField>(FData, f, static_cast<int32_t>(cols.size()));
    FData->FItems.push_back(mf);
    if (f->FieldKind() == fkCalculated || f->FieldKind() == fkLookup) FData->FCalcFields.push_back(mf);
    if (c.AutoInc) FData->FAutoIncFields.push_back(mf);
    if (c.Kind == TMemKind::mkWideString) FData->FWideFields.push_back(mf);
    cols.push_back(c);
  }
  FStore->SetLayout(std::move(cols), static_cast<int32_t>(FBlobFields.size()), recIdCol);
}

void TdxMemData::InternalClose() {
  // Freeing walks the buffer by the current layout and the count of blob fields, so it is done
  // before anything else is taken down.
  FreeRecordBuffer(FOldValueBuffer);
  FStore->Clear();
  // Swapping with an empty vector gives the memory back, which clear alone does not promise.
  std::vector<int32_t>().swap(FFilterList);
  FSortedField = nullptr;
  FIndexes->SetDirty();
  if (DefaultFields()) {
    // Freeing a field takes it out of the list being walked, so the fields are collected first.
    // RecId stays, because the dataset creates it once and not at each opening.
    std::vector<TField*> own;
    for (int32_t i = 0; i < FieldCount(); ++i)
      if (Fields()->Fields(i)->Owner() == this && Fields()->Fields(i) != FRecIdField) own.push_back(Fields()->Fields(i));
    for (TField* f : own) f->Free();
  }
  FActive = false;
  FCurRec = -1;
  FLastBookmark = 0;
}

void TdxMemData::DoAfterOpen() {
  // The persisted rows come in with poActive, unless this opening is itself part of a load: one
  // flag marks the persisted stream being read, the other a text file or a foreign stream that
  // would be mixed with them.
  if (FPersistent->Option() == poActive && FPersistent->HasData() && !FPersistent->FIsLoadFromPersistent &&
      !FSkipPersistent)
    FPersistent->LoadData();
  if (!FLoadFlag) TDataSet::DoAfterOpen();
}

// Index names set while the form was being read were left unresolved, and the fields exist now.
// With poLoad this is the moment when the stored rows come in, replacing those an open dataset
// holds.
void TdxMemData::Loaded() {
  TDataSet::Loaded();
  ResolveIndexFields();
  if (Active() && FPersistent->Option() == poLoad) FPersistent->LoadData();
}

void TdxMemData::ResolveIndexFields() { FIndexes->CheckFields(); }

void TdxMemData::InternalHandleException() {}

// ---------------------------------------------------------------------------------------------------
// Record buffers

TRecordBuffer TdxMemData::AllocRecordBuffer() {
  // The zeroes matter: a zero flag byte is a null value and a zero pointer is an absent text or
  // blob, so a buffer that was never filled can be read and freed. The minimum of one byte covers
  // a dataset that has not been opened yet.
  auto* buf = static_cast<TRecordBuffer>(std::calloc(static_cast<size_t>(std::max(FRecBufSize, 1)), 1));
  return buf;
}

// The buffer owns the wide strings its slots point to and the blobs behind them, so those go
// before the block. The caller's pointer is set to null, which makes a second call harmless.
void TdxMemData::FreeRecordBuffer(TRecordBuffer& buffer) {
  if (!buffer) return;
  FStore->FreeImage(reinterpret_cast<uint8_t*>(buffer));
  TMemStore::FreeBlobs(BufferBlobs(buffer), static_cast<int32_t>(FBlobFields.size()));
  std::free(buffer);
  buffer = nullptr;
}

uint16_t TdxMemData::GetRecordSize() const { return static_cast<uint16_t>(FStore->RecordSize()); }

// The bookmark follows the record directly: four bytes for the number, then one byte for the flag.
int32_t TdxMemData::BookmarkOffset() const { return FStore->RecordSize(); }

// The blob pointers follow the bookmark and its flag, aligned for native pointers.
int32_t TdxMemData::BlobsOffset() const {
  // Rounds up to the next multiple of the pointer size. With a record of 20 bytes and 8-byte
  // pointers, the bookmark takes 20 to 23, the flag 24, and the blobs start at (20 + 5 + 7) / 8 *
  // 8 = 32.
  constexpr int32_t a = static_cast<int32_t>(alignof(String*));
  return (FStore->RecordSize() + 5 + a - 1) / a * a;
}

String** TdxMemData::BufferBlobs(TRecordBuffer buffer) const {
  return reinterpret_cast<String**>(reinterpret_cast<uint8_t*>(buffer) + BlobsOffset());
}

// A stored record's values and blobs, copied into a record buffer.
void TdxMemData::LoadBuffer(TRecordBuffer buffer, const TMemRecord& rec) const {
  FStore->LoadRecord(rec, reinterpret_cast<uint8_t*>(buffer), BufferBlobs(buffer));
}

void TdxMemData::GetBookmarkData(TRecordBuffer buffer, void* data) {
  // Copied byte by byte, because a record of odd length leaves the bookmark unaligned.
  std::memcpy(data, reinterpret_cast<uint8_t*>(buffer) + BookmarkOffset(), 4);
}

void TdxMemData::SetBookmarkData(TRecordBuffer buffer, const void* data) {
  std::memcpy(reinterpret_cast<uint8_t*>(buffer) + BookmarkOffset(), data, 4);
}

TBookmarkFlag TdxMemData::GetBookmarkFlag(TRecordBuffer buffer) {
  return static_cast<TBookmarkFlag>(reinterpret_cast<uint8_t*>(buffer)[BookmarkOffset() + 4]);
}

void TdxMemData::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag value) {
  reinterpret_cast<uint8_t*>(buffer)[BookmarkOffset() + 4] = static_cast<uint8_t>(value);
}

// ---------------------------------------------------------------------------------------------------
// The view over the records

bool TdxMemData::Filtering() const { return FActive && Filtered() && OnFilterRecord().Assigned(); }

// FCurRec counts in this view, not in the store: 0 to the count less one is a record, -1 stands
// before the first and the count itself stands after the last.
int32_t TdxMemData::ViewCount() const {
  return Filtering() ? static_cast<int32_t>(FFilterList.size()) : FStore->Count();
}

// With a filter list of 2, 5 and 7, view position 1 is record 5. Positions outside the list map
// outside the store, to -1 or to its count, so callers can test the result against the store's
// range.
int32_t TdxMemData::ViewToRecord(int32_t i) const {
  if (!Filtering()) return i;
  if (i < 0) return -1;
  if (i >= static_cast<int32_t>(FFilterList.size())) return FStore->Count();
  return FFilterList[static_cast<size_t>(i)];
}

// Bisects, which works only while FFilterList stays in ascending order. With a list of 2, 5 and 7,
// record 5 is view position 1, and record 6 gives -1 because the filter hides it.
int32_t TdxMemData::RecordToView(int32_t recordPos) const {
  if (!Filtering()) return recordPos;
  auto it = std::lower_bound(FFilterList.begin(), FFilterList.end(), recordPos);
  if (it == FFilterList.end() || *it != recordPos) return -1;
  return static_cast<int32_t>(it - FFilterList.begin());
}

// Asks the filter handler about one stored record. The record is copied into a buffer of its own,
// and the dsFilter state makes RecBuf hand that buffer to the fields the handler reads. State and
// former buffer are put back on both ways out, and a handler that sets nothing accepts the record.
bool TdxMemData::RecordAccepted(int32_t recordPos) {
  TRecordBuffer buf = AllocRecordBuffer();
  LoadBuffer(buf, FStore->Record(recordPos));
  TRecordBuffer saved = FFilterBuffer;
  FFilterBuffer = buf;
  bool accept = true;
  TDataSetState old = SetTempState(dsFilter);
  try {
    OnFilterRecord()(this, accept);
  } catch (...) {
    RestoreState(old);
    FFilterBuffer = saved;
    FreeRecordBuffer(buf);
    throw;
  }
  RestoreState(old);
  FFilterBuffer = saved;
  FreeRecordBuffer(buf);
  return accept;
}

// Records are visited in store order, so the list comes out ascending, as the bisecting methods
// need it.
void TdxMemData::UpdateFilterList() {
  FFilterList.clear();
  if (!Filtering()) return;
  for (int32_t i = 0; i < FStore->Count(); ++i)
    if (RecordAccepted(i)) FFilterList.push_back(i);
}

// Must follow an insertion into the store. Entries at or behind the new position move up by one: a
// list of 2 and 5 with an insertion at 3 becomes 2, 3 and 6. The new record is listed without
// asking the filter; FilterPostedRecord does that later.
void TdxMemData::FilterInserted(int32_t recordPos) {
  if (!Filtering()) return;
  auto it = std::lower_bound(FFilterList.begin(), FFilterList.end(), recordPos);
  for (auto j = it; j != FFilterList.end(); ++j) ++*j;
  FFilterList.insert(it, recordPos);
}

// The counterpart for a removal: with 2, 5 and 7, deleting record 5 leaves 2 and 6. Deleting a
// record that was not listed still shifts the entries behind it.
void TdxMemData::FilterDeleted(int32_t recordPos) {
  if (!Filtering()) return;
  auto it = std::lower_bound(FFilterList.begin(), FFilterList.end(), recordPos);
  if (it != FFilterList.end() && *it == recordPos) it = FFilterList.erase(it);
  for (auto j = it; j != FFilterList.end(); ++j) --*j;
}

// Asks the filter again once the record is stored. A refused record leaves the view but stays in
// the store. If it was the last one in the view, the cursor steps back, to -1 when nothing is
// left.
void TdxMemData::FilterPostedRecord() {
  if (!Filtering()) return;
  const int32_t pos = ViewToRecord(FCurRec);
  if (pos < 0 || pos >= FStore->Count()) return;
  if (!RecordAccepted(pos)) {
    auto it = std::lower_bound(FFilterList.begin(), FFilterList.end(), pos);
    if (it != FFilterList.end() && *it == pos) FFilterList.erase(it);
    if (FCurRec >= ViewCount()) FCurRec = ViewCount() - 1;
  }
}

void TdxMemData::SetFiltered(bool value) {
  TDataSet::SetFiltered(value);
  if (FActive) {
    // The list has to be new before First moves the cursor, since navigation counts in it.
    UpdateFilterList();
    First();
  }
}

void TdxMemData::SetOnFilterRecord(const TFilterRecordEvent& value) {
  TDataSet::SetOnFilterRecord(value);
  if (FActive) {
    UpdateFilterList();
    First();
  }
}

// ---------------------------------------------------------------------------------------------------
// Navigation

TGetResult TdxMemData::GetRecord(TRecordBuffer buffer, TGetMode getMode, bool doCheck) {
  // Moves the cursor as asked and fills the buffer from the record it lands on. An empty view
  // answers with the beginning or the end of the data and leaves the cursor alone.
  const int32_t count = ViewCount();
  if (count == 0) {
    if (getMode == gmCurrent && doCheck) DatabaseError("No Records");
    return getMode == gmPrior ? grBOF : grEOF;
  }
  switch (getMode) {
    case gmNext:
      if (FCurRec >= count - 1) {
        // Parked one past the end, so that a following gmPrior returns the last record. At the
        // other end -1 does the same for gmNext.
        FCurRec = count;
        return grEOF;
      }
      ++FCurRec;
      break;
    case gmPrior:
      if (FCurRec <= 0) {
        FCurRec = -1;
        return grBOF;
      }
      // The cursor may lie beyond a view that has become shorter. With 3 records, positions 3 and
      // 5 both lead to 2, the last one.
      FCurRec = std::min(FCurRec, count) - 1;
      break;
    case gmCurrent:
      if (FCurRec < 0 || FCurRec >= count) {
        if (doCheck) DatabaseError("No Records");
        return grError;
      }
      break;
  }
  const TMemRecord& rec = FStore->Record(ViewToRecord(FCurRec));
  LoadBuffer(buffer, rec);
  // The bookmark ties the buffer to its stored record. Positions change when records are sorted or
  // inserted, so later calls find the record again by this number.
  SetBookmarkData(buffer, &rec.Bookmark);
  SetBookmarkFlag(buffer, bfCurrent);
  // Calculated fields read other fields of this buffer, so they are computed after it is loaded.
  GetCalcFields(buffer);
  return grOK;
}

bool TdxMemData::GetCurrentRecord(TRecordBuffer buffer) {
  if (!IsEmpty() && FCurRec >= 0 && FCurRec < ViewCount()) {
    UpdateCursorPos();
    LoadBuffer(buffer, FStore->Record(ViewToRecord(FCurRec)));
    return true;
  }
  return false;
}

// Stands before the first record, not on it, so the next gmNext gives record 0. InternalLast
// mirrors this for gmPrior.
void TdxMemData::InternalFirst() { FCurRec = -1; }

void TdxMemData::InternalLast() { FCurRec = ViewCount(); }

void TdxMemData::InternalGotoBookmark(const void* bookmark) {
  const int32_t bm = LoadInt32(bookmark);
  // The current record is the usual target; look there first.
  int32_t pos = -1;
  const int32_t cur = ViewToRecord(FCurRec);
  if (cur >= 0 && cur < FStore->Count() && FStore->Record(cur).Bookmark == bm)
    pos = cur;
  else
    pos = FStore->IndexOfBookmark(bm);
  // A record the filter hides has no view position, so its bookmark raises the same error as one
  // whose record is gone.
  const int32_t view = pos < 0 ? -1 : RecordToView(pos);
  if (view < 0) DatabaseError("Bookmark not found");
  FCurRec = view;
}

void TdxMemData::InternalSetToRecord(TRecordBuffer buffer) {
  int32_t bm = 0;
  GetBookmarkData(buffer, &bm);
  InternalGotoBookmark(&bm);
}

bool TdxMemData::BookmarkValid(const TBookmark& bookmark) {
  // Anything shorter than the four bytes of a number is no bookmark, an empty one included.
  if (!FActive || bookmark.size() < 4) return false;
  const int32_t bm = LoadInt32(bookmark.data());
  const int32_t pos = FStore->IndexOfBookmark(bm);
  return pos >= 0 && RecordToView(pos) >= 0;
}

// Orders by bookmark number, not by the records' places, so in a sorted dataset the result says
// nothing about which row comes first. Missing bookmarks equal each other and come before real
// ones.
int32_t TdxMemData::CompareBookmarks(const TBookmark& bookmark1, const TBookmark& bookmark2) {
  const bool e1 = bookmark1.size() < 4, e2 = bookmark2.size() < 4;
  if (e1 || e2) return e1 == e2 ? 0 : (e1 ? -1 : 1);
  const int32_t a = LoadInt32(bookmark1.data()), b = LoadInt32(bookmark2.data());
  return a < b ? -1 : (a > b ? 1 : 0);
}

int32_t TdxMemData::GetRecordCount() const {
  CheckActive();
  return ViewCount();
}

int32_t TdxMemData::RecNo() const {
  CheckActive();
  const_cast<TdxMemData*>(this)->UpdateCursorPos();
  // The cursor may still stand before the first record although the view has rows; callers then
  // see row 1 instead of 0. An empty view gives 0.
  if (FCurRec == -1 && ViewCount() > 0) return 1;
  return FCurRec + 1;
}

void TdxMemData::SetRecNo(int32_t value) {
  CheckBrowseMode();
  // A number outside the view is ignored without an error, and no scroll events fire for it.
  if (value < 1 || value > ViewCount()) return;
  DoBeforeScroll();
  FCurRec = value - 1;
  Resync({});
  DoAfterScroll();
}

// A read-only dataset must still accept the rows that a load appends.
bool TdxMemData::GetCanModify() const { return !FReadOnly || FLoadFlag; }

// ---------------------------------------------------------------------------------------------------
// Field values

TRecordBuffer TdxMemData::RecBuf() const {
  // Decides which buffer the fields read and write in each state, so reading, writing and blobs
  // share one rule. Null means that there is no record to work on.
  switch (State()) {
    case dsBrowse: return IsEmpty() ? nullptr : ActiveBuffer();
    case dsCalcFields:
    case dsInternalCalc: return CalcBuffer();
    case dsFilter: return FFilterBuffer;
    case dsEdit:
    case dsInsert:
    case dsNewValue:
    case dsCurValue: return ActiveBuffer();
    case dsOldValue: {
      // The stored record is the old value of the record being edited.
      const int32_t pos = EditedRecord();
      // A record being inserted has no stored counterpart, so its old value is the active buffer
      // itself.
      if (pos < 0) return ActiveBuffer();
      // The stored record, in a buffer of its own.
      if (!FOldValueBuffer) FOldValueBuffer = const_cast<TdxMemData*>(this)->AllocRecordBuffer();
      // Loaded again at each call, because the buffer is kept between calls and may hold another
      // record. InternalClose frees it.
      LoadBuffer(FOldValueBuffer, FStore->Record(pos));
      return FOldValueBuffer;
    }
    default: return nullptr;
  }
}

// The stored record behind the active buffer, found by its bookmark; -1 for a new record.
int32_t TdxMemData::EditedRecord() const {
  TRecordBuffer buf = ActiveBuffer();
  // Any other flag marks a record on its way in; the bookmark then names the neighbour it will be
  // placed before, not the record itself.
  if (!buf || const_cast<TdxMemData*>(this)->GetBookmarkFlag(buf) != bfCurrent) return -1;
  int32_t bm = 0;
  const_cast<TdxMemData*>(this)->GetBookmarkData(buf, &bm);
  const int32_t cur = ViewToRecord(FCurRec);
  if (cur >= 0 && cur < FStore->Count() && FStore->Record(cur).Bookmark == bm) return cur;
  return FStore->IndexOfBookmark(bm);
}

// A slot is one flag byte, zero for null, followed by the value. The result is null when there is
// no buffer or the field has no column, as with a blob.
uint8_t* TdxMemData::FieldSlot(TRecordBuffer buffer, TField* field) const {
  TdxMemField* mf = FData->IndexOf(field);
  if (!mf || !buffer) return nullptr;
  VORN_ASSERT(FStore->Column(mf->Index()).Offset + FStore->Column(mf->Index()).DataSize + 1 <= FStore->RecordSize());
  return reinterpret_cast<uint8_t*>(buffer) + FStore->Column(mf->Index()).Offset;
}

bool TdxMemData::GetFieldData(TField* field, void* buffer) {
  // A blob has no flag byte: it counts as null when it is empty, and its content is fetched
  // through GetBlobData.
  if (BlobFieldIndex(field) >= 0) return !GetBlobData(field).empty();
  uint8_t* slot = FieldSlot(RecBuf(), field);
  if (!slot || slot[0] == 0) return false;
  // Without a buffer the call only answers whether there is a value.
  if (buffer) {
    TdxMemField* mf = FData->IndexOf(field);
    if (mf->IsWideString()) {
      // The slot holds a pointer to a string it owns, so the caller gets a copy of the text and
      // not the pointer.
      const WideString* w = memdata::SlotWide(slot);
      *static_cast<WideString*>(buffer) = w ? *w : WideString();
    } else {
      std::memcpy(buffer, slot + 1, static_cast<size_t>(mf->DataSize()));
    }
  }
  return true;
}

void TdxMemData::SetFieldData(TField* field, const void* buffer) {
  const TDataSetState st = State();
  // Calculating and filtering are allowed too. TextReadsBack relies on the latter: it sets the
  // filter state to write into a buffer of its own.
  if (!(st == dsEdit || st == dsInsert || st == dsCalcFields || st == dsFilter || st == dsNewValue))
    DatabaseError("Dataset not in edit or insert mode");
  uint8_t* slot = FieldSlot(RecBuf(), field);
  if (!slot) return;
  TdxMemField* mf = FData->IndexOf(field);
  if (mf->IsWideString()) {
    // The slot owns its string, so the old one is released before the pointer is replaced.
    delete memdata::SlotWide(slot);
    memdata::SetSlotWide(slot, buffer ? new WideString(*static_cast<const WideString*>(buffer)) : nullptr);
  } else if (buffer) {
    std::memcpy(slot + 1, buffer, static_cast<size_t>(mf->DataSize()));
  }
  slot[0] = buffer ? 1 : 0;
  // Clears what an earlier value left behind. For a wide string this comes after the pointer was
  // released, so nothing is lost.
  if (!buffer) std::memset(slot + 1, 0, static_cast<size_t>(mf->DataSize()));
  // A change while calculating or filtering is not an edit, so the controls are not told about it.
  if (st != dsCalcFields && st != dsFilter) DataEvent(deFieldChange, reinterpret_cast<intptr_t>(field));
}

int32_t TdxMemData::BlobFieldIndex(TField* field) const {
  for (size_t i = 0; i < FBlobFields.size(); ++i)
    if (FBlobFields[i] == field) return static_cast<int32_t>(i);
  return -1;
}

String TdxMemData::GetBlobData(TField* field) {
  const int32_t i = BlobFieldIndex(field);
  TRecordBuffer buf = RecBuf();
  if (i < 0 || !buf) return String();
  String** slots;
  // Old blobs are read straight from the stored record. A new record has none and gives an empty
  // value.
  if (State() == dsOldValue) {
    const int32_t pos = EditedRecord();
    if (pos < 0) return String();
    slots = FStore->Blobs(FStore->Record(pos));
  } else {
    slots = BufferBlobs(buf);
  }
  String* s = nullptr;
  std::memcpy(&s, slots + i, sizeof(s));
  return s ? *s : String();
}

// The buffer owns its blobs, so the old one is deleted. An empty value is kept as a null pointer,
// which makes an empty blob and a null one the same thing to GetFieldData.
void TdxMemData::SetBlobData(TField* field, const String& value) {
  const int32_t i = BlobFieldIndex(field);
  TRecordBuffer buf = RecBuf();
  if (i < 0 || !buf) return;
  String** slots = BufferBlobs(buf);
  String* old = nullptr;
  std::memcpy(&old, slots + i, sizeof(old));
  delete old;
  String* fresh = value.empty() ? nullptr : new String(value);
  std::memcpy(slots + i, &fresh, sizeof(fresh));
}

// The same rule of ownership for a list of slots: the old string is deleted, and an empty value
// becomes a null pointer.
void TdxMemData::SetBlobValue(std::vector<String*>& slots, int32_t index, const String& value) {
  delete slots[static_cast<size_t>(index)];
  slots[static_cast<size_t>(index)] = value.empty() ? nullptr : new String(value);
}

// The caller owns the stream and must free it, because the written content reaches the record only
// when the stream is destroyed.
TStream* TdxMemData::CreateBlobStream(TField* field, TBlobStreamMode mode) {
  return New<TMemBlobStream>(this, field, mode);
}

// ---------------------------------------------------------------------------------------------------
// Editing

void TdxMemData::InternalInitRecord(TRecordBuffer buffer) {
  // Texts and blobs have to be released before the zeroes overwrite the pointers to them.
  FStore->FreeImage(reinterpret_cast<uint8_t*>(buffer));
  TMemStore::FreeBlobs(BufferBlobs(buffer), static_cast<int32_t>(FBlobFields.size()));
  // Clears the record part only. The bookmark and its flag behind it are kept, since InternalPost
  // reads them to place a new record.
  std::memset(buffer, 0, static_cast<size_t>(FStore->RecordSize()));
}


void TdxMemData::DoOnNewRecord() {
  // The new record's number follows the highest so far.
  if (FRecIdField && FStore->RecIdColumn() >= 0) {
    // The highest number is not raised yet; SettleAutoInc does that at posting. With 7 as the
    // highest, the new record shows 8, and if it is cancelled the next one shows 8 again.
    TMemColumn& c = FStore->Column(FStore->RecIdColumn());
    memdata::SetSlotInt64(c, reinterpret_cast<uint8_t*>(ActiveBuffer()) + c.Offset, c.MaxAutoInc + 1);
  }
  if (!FLoadFlag) TDataSet::DoOnNewRecord();
}

// Gives a stored record its final numbers. With 7 as the highest so far, a given 10 stays and
// becomes the highest. A given 5 is replaced by 8, except during a load, where it stays 5. A
// missing value gets 8 in both cases.
void TdxMemData::SettleAutoInc(uint8_t* data) {
  for (TdxMemField* mf : FData->FAutoIncFields) {
    TMemColumn& c = FStore->Column(mf->Index());
    uint8_t* slot = FStore->FixedSlot(mf->Index(), data);
    const bool has = slot[0] != 0;
    const int64_t v = has ? memdata::SlotInt64(c, slot) : 0;
    if (has && v > c.MaxAutoInc)
      c.MaxAutoInc = v;
    else if (has && FLoadFlag) {
    } else
      memdata::SetSlotInt64(c, slot, ++c.MaxAutoInc);
  }
}

// Stores the active buffer, over the old record when editing and as a new one otherwise. An edit
// keeps its bookmark and tries to keep the indexes; an insertion gets the next bookmark and marks
// the indexes for rebuilding.
void TdxMemData::InternalPost() {
  TDataSet::InternalPost();
  uint8_t* buf = reinterpret_cast<uint8_t*>(ActiveBuffer());
  if (State() == dsEdit) {
    const int32_t pos = ViewToRecord(FCurRec);
    TMemRecord& rec = FStore->Record(pos);
    bool sortedChanged = false;
    if (FSortedField) {
      const int32_t col = FData->IndexOf(FSortedField)->Index();
      // The old sort value must be compared before StoreRecord overwrites it. An unchanged value
      // saves the move, so the record also keeps its place among equal ones.
      const TMemColumn& c = FStore->Column(col);
      sortedChanged = memdata::CompareValues(c, FStore->Value(col, rec.Data), memdata::ImageValue(c, buf), false) != 0;
    }
    // Indexes know the record by its block, which moves when its texts change length.
    const uint8_t* was = rec.Data;
    FStore->StoreRecord(rec, buf, BufferBlobs(reinterpret_cast<TRecordBuffer>(buf)));
    // Taken before the move: rec refers to a place in the store's list, and that place may hold
    // another record afterwards.
    const uint8_t* data = rec.Data;
    if (sortedChanged) MoveToSortedPlace(pos, false);
    FIndexes->AfterEdit(was, data);
  } else {
    TMemRecord rec = FStore->MakeRecord(buf, BufferBlobs(reinterpret_cast<TRecordBuffer>(buf)));
    // The framework marks where the new record goes: after the last one, at the top of an empty view, or
    // before the record that was current when the insert began.
    int32_t pos;
    const TBookmarkFlag flag = GetBookmarkFlag(reinterpret_cast<TRecordBuffer>(buf));
    if (flag == bfEOF) {
      pos = FStore->Count();
    } else if (flag == bfBOF) {
      pos = 0;
    } else {
      int32_t before = 0;
      GetBookmarkData(reinterpret_cast<TRecordBuffer>(buf), &before);
      // The record that was current may be gone by now. The new one then goes to the cursor's
      // place, or to the top when the cursor stands before the first record.
      pos = FStore->IndexOfBookmark(before);
      if (pos < 0) pos = FCurRec < 0 ? 0 : ViewToRecord(FCurRec);
    }
    pos = std::clamp(pos, 0, FStore->Count());
    rec.Bookmark = ++FLastBookmark;
    FStore->Insert(pos, rec);
    SettleAutoInc(rec.Data);
    // The filter list must count the new record before anything translates positions, or the
    // entries behind it would point one record too low. The filter itself is asked at the very
    // end, when the record has its final place.
    FilterInserted(pos);
    FCurRec = RecordToView(pos);
    MoveToSortedPlace(pos, true);
    FIndexes->SetDirty();
  }
  FIsModified = true;
  FilterPostedRecord();
}

// The record goes to the end of the store whatever the append argument says, and a sorted dataset
// then moves it into order. The buffer is the caller's and is copied by MakeRecord.
void TdxMemData::InternalAddRecord(const void* buffer, bool /*append*/) {
  TMemRecord rec = FStore->MakeRecord(static_cast<const uint8_t*>(buffer),
                                      BufferBlobs(static_cast<TRecordBuffer>(const_cast<void*>(buffer))));
  rec.Bookmark = ++FLastBookmark;
  const int32_t pos = FStore->Count();
  FStore->Insert(pos, rec);
  SettleAutoInc(rec.Data);
  FilterInserted(pos);
  FCurRec = RecordToView(pos);
  MoveToSortedPlace(pos, true);
  FIndexes->SetDirty();
  FIsModified = true;
  FilterPostedRecord();
}

// Takes the record out, bisects the remaining ones and puts it back. With 10, 20, 30 and the first
// changed to 25, the rest is 20, 30, the place found is 1, and the result is 20, 25, 30. Leaving
// the record in would bisect an unsorted list. During a load nothing moves, since MakeSort orders
// all rows at the end.
void TdxMemData::MoveToSortedPlace(int32_t recordPos, bool /*inserted*/) {
  if (!FSortedField || FLoadFlag) return;
  TdxMemField* mf = FData->IndexOf(FSortedField);
  if (!mf) return;
  const bool desc = FSortOptions.Contains(soDesc), ci = FSortOptions.Contains(soCaseInsensitive);
  auto& recs = FStore->Records();
  const TMemRecord rec = recs[static_cast<size_t>(recordPos)];
  // Remembered now, because FilterDeleted takes the record off the filter list and it has to
  // return only if it was there.
  const bool inView = RecordToView(recordPos) >= 0;
  recs.erase(recs.begin() + recordPos);
  FilterDeleted(recordPos);
  auto it = std::lower_bound(recs.begin(), recs.end(), rec, [&](const TMemRecord& a, const TMemRecord& b) {
    return FStore->CompareRecords(mf->Index(), a, b, desc, ci) < 0;
  });
  const int32_t np = static_cast<int32_t>(it - recs.begin());
  recs.insert(it, rec);
  // The record's return shifts the entries at or behind its new place. This happens for a hidden
  // record too, although that one is not listed itself.
  if (Filtering()) {
    auto f = std::lower_bound(FFilterList.begin(), FFilterList.end(), np);
    for (auto j = f; j != FFilterList.end(); ++j) ++*j;
    if (inView) FFilterList.insert(f, np);
  }
  // The cursor follows the record to its new place. If the filter hides the record, the cursor
  // stays where it was.
  const int32_t view = RecordToView(np);
  if (view >= 0) FCurRec = view;
}

void TdxMemData::InternalDelete() {
  const int32_t pos = ViewToRecord(FCurRec);
  if (pos < 0 || pos >= FStore->Count()) return;
  // The indexes know the record by its block, which is gone after the store's Delete, so they come
  // first. The filter list is corrected afterwards.
  FIndexes->RemoveRecord(FStore->Record(pos).Data, pos);
  FStore->Delete(pos);
  FilterDeleted(pos);
  // After the last record was deleted the cursor steps back to the new last one, or to -1 in an
  // empty view.
  if (FCurRec >= ViewCount()) FCurRec = ViewCount() - 1;
  FIsModified = true;
}

// ---------------------------------------------------------------------------------------------------
// Sorting

void TdxMemData::SetSortedField(const String& value) {
  if (FSortedFieldName == value) return;
  FSortedFieldName = value;
  // On a closed dataset the name is only remembered; InternalOpen calls MakeSort later.
  if (FActive) MakeSort();
}

void TdxMemData::SetSortOptions(TdxSortOptions value) {
  if (FSortOptions == value) return;
  FSortOptions = value;
  if (FActive) MakeSort();
}

// Finds the sort field, orders the store and starts again at the top. An unknown name leaves the
// records in their present order; the order from before a sort is not brought back.
void TdxMemData::MakeSort() {
  FSortedField = FSortedFieldName.empty() ? nullptr : FindField(FSortedFieldName);
  // A blob has no column to compare, so it cannot be a sort field.
  if (FSortedField && !FData->IndexOf(FSortedField)) FSortedField = nullptr;
  if (!FActive) return;
  if (FSortedField && !FLoadFlag) {
    FStore->Sort(FData->IndexOf(FSortedField)->Index(), FSortOptions.Contains(soDesc),
                 FSortOptions.Contains(soCaseInsensitive));
    FIndexes->SetDirty();
  }
  // Sorting has changed the positions of the records, so the list is built anew. This also happens
  // without a sort, because opening and loading depend on it.
  UpdateFilterList();
  // First needs a dataset that is being browsed. In other states, such as during opening, only the
  // cursor is reset.
  if (State() == dsBrowse) {
    First();
  } else {
    FCurRec = -1;
  }
}

// ---------------------------------------------------------------------------------------------------
// Locate and lookup

int32_t TdxMemData::LocateRecord(const String& keyFields, const Variant& keyValues, TLocateOptions options) {
  // Finds a record and returns its position in the store, not in the view, or -1. Depending on
  // what is available it bisects the filter list, the sorted store or an index, and otherwise
  // tests the records one after another. The cursor does not move.
  const std::vector<String> names = SplitFieldNames(keyFields);
  std::vector<TField*> fields;
  for (const String& n : names) {
    TField* f = FindField(n);
    if (!f) DatabaseErrorFmt("Field '%s' not found", {n});
    fields.push_back(f);
  }
  if (FStore->Count() == 0 || fields.empty()) return -1;
  // Several key fields need an array with their values; a single value cannot match them.
  if (fields.size() > 1 && !VarIsArray(keyValues)) return -1;

  const bool ci = options.Contains(loCaseInsensitive);
  const bool partial = options.Contains(loPartialKey);
  std::vector<memdata::TMemKeySlot> keys(fields.size());
  std::vector<const TMemColumn*> cols(fields.size());
  std::vector<int32_t> colIndex(fields.size());
  for (size_t i = 0; i < fields.size(); ++i) {
    TdxMemField* mf = FData->IndexOf(fields[i]);
    if (!mf) return -1;  // blob keys never match
    colIndex[i] = mf->Index();
    cols[i] = &FStore->Column(mf->Index());
    Variant v = VarIsArray(keyValues) ? keyValues[VarArrayIndexAt(keyValues, 1, static_cast<int64_t>(i))]
                                      : keyValues;
    // Each key is converted to its column's form once, before the search, so comparing a record
    // needs no further conversion.
    memdata::MakeKeySlot(*cols[i], v, keys[i]);
  }
  auto matches = [&](const TMemRecord& rec) {
    for (size_t i = 0; i < fields.size(); ++i)
      if (!memdata::ValueMatches(*cols[i], FStore->Value(colIndex[i], rec.Data), keys[i], ci, partial)) return false;
    return true;
  };

  // An order on the first key field that matches the case option lets the search bisect. A partial text
  // key in a descending order would bisect past the longer values that start with it, so it scans.
  bool sorted = false, desc = false;
  TdxMemIndex* index = nullptr;
  // Take "abd", "abc", "ab" in descending order and the partial key "ab": bisecting lands on the
  // exact "ab" at the end, behind two records that also match.
  const bool partialText = partial && keys[0].IsString;
  if (fields[0] == FSortedField && FSortOptions.Contains(soCaseInsensitive) == ci &&
      !(partialText && FSortOptions.Contains(soDesc))) {
    sorted = true;
    desc = FSortOptions.Contains(soDesc);
  } else if ((index = FIndexes->GetIndexByField(fields[0])) != nullptr &&
             index->SortOptions().Contains(soCaseInsensitive) == ci &&
             !(partialText && index->SortOptions().Contains(soDesc))) {
    index->Prepare();
    // An index that is still dirty after Prepare could not be built, so the search goes on without
    // it.
    if (index->IsDirty()) index = nullptr;
    else desc = index->SortOptions().Contains(soDesc);
  } else {
    index = nullptr;
  }
  const TMemColumn& c0 = *cols[0];
  const int32_t col0 = colIndex[0];
  const memdata::TMemValue key0 = keys[0].Value();

  if (sorted && Filtering()) {
    // The filter list keeps the sorted order: bisect over it.
    int32_t p = 0;
    auto at = [&](int32_t i) { return FStore->Value(col0, FStore->Record(FFilterList[static_cast<size_t>(i)]).Data); };
    memdata::BisectValues(c0, key0, desc, ci, 0, static_cast<int32_t>(FFilterList.size()), at, p);
    // Bisecting only finds where the first key begins. With the keys City and Name, the loop goes
    // through the rows of that city until the name fits too, and stops at the first row of another
    // city, behind which no match can follow.
    for (; p < static_cast<int32_t>(FFilterList.size()); ++p) {
      const TMemRecord& rec = FStore->Record(FFilterList[static_cast<size_t>(p)]);
      if (!memdata::ValueMatches(c0, FStore->Value(col0, rec.Data), keys[0], ci, partial)) break;
      if (matches(rec)) return FFilterList[static_cast<size_t>(p)];
    }
    return -1;
  }
  if (sorted) {
    int32_t p = 0;
    auto at = [&](int32_t i) { return FStore->Value(col0, FStore->Record(i).Data); };
    memdata::BisectValues(c0, key0, desc, ci, 0, FStore->Count(), at, p);
    for (; p < FStore->Count(); ++p) {
      const TMemRecord& rec = FStore->Record(p);
      if (!memdata::ValueMatches(c0, FStore->Value(col0, rec.Data), keys[0], ci, partial)) break;
      if (matches(rec)) return p;
    }
    return -1;
  }
  // An index covers all records, hidden ones included, so it is used only without a filter. Among
  // several matches the first in the index's order is returned, which need not be the first in the
  // store.
  if (index && !Filtering()) {
    memdata::TMemIndexData& d = *index->FData;
    int32_t p = 0;
    auto at = [&](int32_t i) { return FStore->Value(col0, d.Data(i)); };
    memdata::BisectValues(c0, key0, desc, ci, 0, d.Count(), at, p);
    for (; p < d.Count(); ++p) {
      if (!memdata::ValueMatches(c0, FStore->Value(col0, d.Data(p)), keys[0], ci, partial)) break;
      const int32_t pos = d.PositionOf(*FStore, p);
      if (pos >= 0 && matches(FStore->Record(pos))) return pos;
    }
    return -1;
  }
  // Without a fitting order, a filtered dataset is searched through its list alone, so a hidden
  // record cannot be found.
  if (Filtering()) {
    for (int32_t pos : FFilterList)
      if (matches(FStore->Record(pos))) return pos;
    return -1;
  }
  for (int32_t pos = 0; pos < FStore->Count(); ++pos)
    if (matches(FStore->Record(pos))) return pos;
  return -1;
}

bool TdxMemData::Locate(const String& keyFields, const Variant& keyValues, TLocateOptions options) {
  CheckBrowseMode();
  // Fires before the search, and thus also when nothing is found. DoAfterScroll follows only a
  // successful one, and a failed search leaves the cursor where it was.
  DoBeforeScroll();
  const int32_t pos = LocateRecord(keyFields, keyValues, options);
  const int32_t view = pos < 0 ? -1 : RecordToView(pos);
  if (view < 0) return false;
  FCurRec = view;
  Resync({rmExact, rmCenter});
  DoAfterScroll();
  return true;
}

int32_t TdxMemData::FindRecordNumber(const String& keyFields, const Variant& keyValues, TLocateOptions options) {
  const int32_t pos = LocateRecord(keyFields, keyValues, options);
  const int32_t view = pos < 0 ? -1 : RecordToView(pos);
  // Row numbers count from 1, so a failed search, with its -1, becomes 0.
  return view + 1;
}

// Reads the values straight from the stored record, without moving the cursor or firing scroll
// events. One result field gives its value, several give an array in the order of their names, and
// no match gives Null.
Variant TdxMemData::Lookup(const String& keyFields, const Variant& keyValues, const String& resultFields) {
  const int32_t pos = LocateRecord(keyFields, keyValues, {});
  if (pos < 0) return Null();
  const TMemRecord& rec = FStore->Record(pos);
  auto valueOf = [&](const String& name) -> Variant {
    TField* f = FieldByName(name);
    if (TdxMemField* mf = FData->IndexOf(f)) {
      const TMemColumn& c = FStore->Column(mf->Index());
      Variant v = memdata::ValueToVariant(c, FStore->Value(mf->Index(), rec.Data));
      // An amount is held as a double, so it is turned into a Currency here to give the caller the
      // type of the field.
      if (f->DataType() == ftCurrency && !VarIsNull(v)) return Variant(Currency::FromDouble(v.AsDouble()));
      return v;
    }
    const int32_t b = BlobFieldIndex(f);
    String** blobs = FStore->Blobs(rec);
    if (b >= 0 && blobs && blobs[b]) return Variant(*blobs[b]);
    return Null();
  };
  const std::vector<String> names = SplitFieldNames(resultFields);
  if (names.size() == 1) return valueOf(names[0]);
  std::vector<Variant> values;
  for (const String& n : names) values.push_back(valueOf(n));
  return VarArrayOf(values);
}

void TdxMemData::InternalRefresh() { RefreshCalcValues(); }

// Stored calculated and lookup values are computed again for every record, silently.
void TdxMemData::RefreshCalcValues() {
  if (FStore->Count() == 0 || FData->FCalcFields.empty()) return;
  // Without a handler and without an open lookup dataset there is nothing to compute from, and the
  // stored values are left as they are.
  bool needed = OnCalcFields.Assigned();
  for (TdxMemField* mf : FData->FCalcFields) {
    TField* f = mf->Field();
    if (f->FieldKind() == fkLookup && f->LookupDataSet() && f->LookupDataSet()->Active()) needed = true;
  }
  if (!needed) return;
  // The flag may already be up when this is called, so its former value is put back instead of a
  // plain false.
  const bool saveLoad = FLoadFlag;
  FLoadFlag = true;
  TRecordBuffer buf = AllocRecordBuffer();
  try {
    for (int32_t i = 0; i < FStore->Count(); ++i) {
      TMemRecord& rec = FStore->Record(i);
      LoadBuffer(buf, rec);
      // Computes over the loaded copy, which is then stored over the same record. One buffer
      // serves all records in turn.
      GetCalcFields(buf);
      FStore->StoreRecord(rec, reinterpret_cast<uint8_t*>(buf), BufferBlobs(buf));
    }
  } catch (...) {
    // Records stored again may have moved, and calculated values may order them anew.
    FIndexes->SetDirty();
    FreeRecordBuffer(buf);
    FLoadFlag = saveLoad;
    throw;
  }
  FIndexes->SetDirty();
  FreeRecordBuffer(buf);
  FLoadFlag = saveLoad;
}

// While FLoadFlag is up these events do not reach their handlers, so the many Append and Post
// calls of a load stay unseen by the application.
#define MEM_SILENT_EVENT(Name) \
  void TdxMemData::Name() {    \
    if (!FLoadFlag) TDataSet::Name(); \
  }
MEM_SILENT_EVENT(DoBeforeOpen)
MEM_SILENT_EVENT(DoBeforeClose)
MEM_SILENT_EVENT(DoAfterClose)
MEM_SILENT_EVENT(DoBeforeInsert)
MEM_SILENT_EVENT(DoAfterInsert)
MEM_SILENT_EVENT(DoBeforeEdit)
MEM_SILENT_EVENT(DoAfterEdit)
MEM_SILENT_EVENT(DoBeforePost)
MEM_SILENT_EVENT(DoAfterPost)
MEM_SILENT_EVENT(DoBeforeCancel)
MEM_SILENT_EVENT(DoAfterCancel)
MEM_SILENT_EVENT(DoBeforeDelete)
MEM_SILENT_EVENT(DoAfterDelete)
MEM_SILENT_EVENT(DoBeforeScroll)
MEM_SILENT_EVENT(DoAfterScroll)
#undef MEM_SILENT_EVENT

// ---------------------------------------------------------------------------------------------------
// Text file

// Whether text, read back as ReadTextFile reads it, gives the field the value the active record holds.
// The piece goes to the field as the load gives it, into a buffer of the check's own.
bool TdxMemData::TextReadsBack(TField* f, const String& text, TRecordBuffer scratch) {
  // A false answer covers both ways of failing: the field refuses the text, or it takes the text
  // and holds another value. Fields with text handlers pass unchecked, since what a handler does
  // with the text cannot be compared.
  TdxMemField* mf = FData->IndexOf(f);
  if (!mf || f->OnSetText.Assigned() || f->OnGetText.Assigned()) return true;
  const TMemColumn& c = FStore->Column(mf->Index());
  const uint8_t* held = reinterpret_cast<const uint8_t*>(ActiveBuffer());
  // A text is written as it is held (between quotes where it must be), and reads back so.
  if (c.Kind == TMemKind::mkString) return true;
  if (c.Kind == TMemKind::mkWideString) {
    // A lone surrogate has no UTF-8 form: it would read back as U+FFFD.
    const WideString* w = memdata::SlotWide(held + c.Offset);
    return held[c.Offset] == 0 || !w || Utf8ToUtf16(text) == *w;
  }
  // Cleared first, because the scratch buffer serves all rows and would otherwise still show the
  // value of an earlier one.
  uint8_t* slot = reinterpret_cast<uint8_t*>(scratch) + c.Offset;
  std::memset(slot, 0, static_cast<size_t>(c.DataSize) + 1);
  // In the filter state RecBuf returns this buffer and SetFieldData writes without telling the
  // controls. The field can thus take the text as it would in a load, while the active record
  // stays untouched.
  const TRecordBuffer saved = FFilterBuffer;
  FFilterBuffer = scratch;
  const TDataSetState old = SetTempState(dsFilter);
  bool taken = true;
  try {
    // ReadTextFile gives no unquoted empty piece to a field, so the slot stays null here too. An
    // empty text then passes only for a null value.
    if (!text.empty()) SetFileText(f, text);
  } catch (const Exception&) {
    taken = false;
  }
  RestoreState(old);
  FFilterBuffer = saved;
  return taken && SameValue(c, memdata::ImageValue(c, scratch), memdata::ImageValue(c, held));
}

// The text a value of the active record is written with, checked to read back as that value; a value no
// text carries back (a date outside the calendar, a BCD number past its field's, a lone surrogate) is
// refused, naming the field and the row.
String TdxMemData::WrittenText(TField* f, int32_t row, TRecordBuffer scratch) {
  String text;
  try {
    if (FileText(f, text) || TextReadsBack(f, text, scratch)) return text;
    // Display texts may leave one of the two values without a text. The plain words are then
    // tried, which SetFileText accepts when the field's own texts do not fit.
    if (f->DataType() == ftBoolean && !f->IsNull()) {
      text = f->AsBoolean() ? "True" : "False";
      if (TextReadsBack(f, text, scratch)) return text;
    }
  } catch (const Exception& e) {
    DatabaseErrorFmt("Field '%s' of row %d holds a value a text file cannot carry: %s",
                     {f->FieldName(), row, e.Message()});
  }
  // Stands outside the try block, so its own error is not caught above and wrapped in the same
  // message again.
  DatabaseErrorFmt("Field '%s' of row %d holds a value a text file cannot carry", {f->FieldName(), row});
}

void TdxMemData::WriteTextFile(const String& fileName) {
  if (!Active()) return;
  std::vector<TField*> cols;
  for (int32_t i = 0; i < FieldCount(); ++i)
    if (!IsStoredOutsideText(Fields()->Fields(i))) cols.push_back(Fields()->Fields(i));
  String text;
  std::vector<String> values;
  DisableControls();
  // The rows are read by moving through the dataset itself, so the user's place is remembered and
  // taken up again on both ways out.
  TBookmark bm = GetBookmark();
  TRecordBuffer scratch = AllocRecordBuffer();
  try {
    for (TField* f : cols) values.push_back(f->FieldName());
    text += memdata::JoinTextLine(values, FDelimiter) + "\r\n";
    // First and Next follow the view, so with an active filter only the accepted rows are written,
    // in their present order.
    First();
    std::vector<bool> present(cols.size());
    for (int32_t row = 1; !Eof(); ++row) {
      values.clear();
      for (size_t k = 0; k < cols.size(); ++k) {
        values.push_back(WrittenText(cols[k], row, scratch));
        // Null and an empty text look the same in values. This list lets the line show the
        // difference, so that reading can restore it.
        present[k] = !cols[k]->IsNull();
      }
      text += memdata::JoinTextLine(values, FDelimiter, &present) + "\r\n";
      Next();
    }
  } catch (...) {
    FreeRecordBuffer(scratch);
    if (BookmarkValid(bm)) GotoBookmark(bm);
    EnableControls();
    throw;
  }
  FreeRecordBuffer(scratch);
  if (!bm.empty() && BookmarkValid(bm)) GotoBookmark(bm);
  EnableControls();
  // The file is written only once every value has its text: a refused value leaves it as it was.
  TFileStream fs(fileName, fmCreate);
  // Written in blocks of at most 1 MiB, which keeps each count within the 32 bits that WriteBuffer
  // takes. A text of 2.5 MiB needs three writes.
  for (size_t at = 0; at < text.size();) {
    const size_t n = std::min<size_t>(text.size() - at, size_t{1} << 20);
    fs.WriteBuffer(text.data() + at, static_cast<int32_t>(n));
    at += n;
  }
}

void TdxMemData::ReadTextFile(const String& fileName) {
  TFileStream fs(fileName, fmOpenRead);
  // Read a block at a time: the load holds one block and one row beside the dataset, never the file.
  memdata::TMemTextReader reader(&fs, FDelimiter);
  std::vector<String> names, cells;
  std::vector<bool> quoted;
  bool ended = false;
  // A file without even a first line ends the call before the dataset is closed, so the rows it
  // holds stay.
  if (!reader.Next(names, ended)) return;
  // The names of a file cut inside its first line are not the file's: nothing is loaded.
  if (!ended) DatabaseErrorFmt("The text file \"%s\" ends inside its first line, the names of its fields", {fileName});
  FLoadFlag = true;
  DisableControls();
  try {
    // Reopening empties the dataset, but DoAfterOpen would fill it with the persisted rows. The
    // flag is lowered again right after opening, also when that fails.
    FSkipPersistent = true;
    Close();
    try {
      Open();
    } catch (...) {
      FSkipPersistent = false;
      throw;
    }
    FSkipPersistent = false;
    std::vector<TField*> cols;
    for (const String& name : names) {
      TField* f = FindField(name);
      // An unknown or calculated column keeps its place as a null entry. Leaving it out would
      // shift the values of the columns behind it to the wrong fields.
      cols.push_back(f && !IsStoredOutsideText(f) ? f : nullptr);
    }
    for (int32_t row = 1; reader.Next(cells, ended, &quoted); ++row) {
      // Every row the dataset writes ends with its line break; a row without one is where the file was
      // cut, and its last piece may be any part of its value ("2,25" cut to "2"): it is refused whole.
      if (!ended) {
        // The last piece is the one that was cut. Its number may lie beyond the names when the row
        // has more pieces than the first line.
        const size_t k = cells.size() - 1;
        if (k < names.size())
          DatabaseErrorFmt("The text file \"%s\" ends inside row %d, in field '%s'", {fileName, row, names[k]});
        DatabaseErrorFmt("The text file \"%s\" ends inside row %d, after its last field", {fileName, row});
      }
      // Each row passes through the normal insertion, which numbers records and stores them, but
      // without events and without sorting while FLoadFlag is up.
      Append();
      // An empty piece leaves its field null; two quotes are an empty text.
      for (size_t k = 0; k < cells.size() && k < cols.size(); ++k)
        if (cols[k] && (!cells[k].empty() || quoted[k])) SetFileText(cols[k], cells[k]);
      Post();
    }
  } catch (...) {
    // A refused value ends the load; the dataset leaves loading with its controls enabled again.
    if (State() == dsInsert || State() == dsEdit) Cancel();
    // Lowered before the error goes on, or the dataset would stay silent and unsorted from then
    // on. Rows posted before the refused one remain.
    FLoadFlag = false;
    EnableControls();
    throw;
  }
  // Must be lowered before MakeSort, which does not sort while a load is running.
  FLoadFlag = false;
  First();
  MakeSort();
  EnableControls();
}

// ---------------------------------------------------------------------------------------------------
// Data stream

void TdxMemData::ReadDataStream(TStream* stream) {
  DisableControls();
  // Reopening empties the dataset; the persisted rows load only when they are this stream.
  FSkipPersistent = !FPersistent->FIsLoadFromPersistent;
  try {
    Close();
    Open();
  } catch (...) {
    FSkipPersistent = false;
    EnableControls();
    throw;
  }
  FSkipPersistent = false;
  FLoadFlag = true;
  std::vector<TField*> colFields;
  // Ends the load after success and after an error alike, so even a partly read stream leaves a
  // dataset that can be used with the rows it got.
  auto finish = [&] {
    FLoadFlag = false;
    // The records were inserted without bookmarks of their own, so they are numbered now, and the
    // next new record continues from their count.
    FStore->RenumberBookmarks();
    FLastBookmark = FStore->Count();
    FSortedField = nullptr;
    MakeSort();
    UpdateFilterList();
    // The cursor is reset before the values are recomputed, and the buffers are filled from the
    // records only after that.
    FCurRec = -1;
    RefreshCalcValues();
    if (!Filtering())
      First();
    else
      Resync({});
    EnableControls();
  };
  try {
    memdata::TMemStreamHandler h;
    // Called with the columns the stream describes. Each is matched to a field by name, ignoring
    // letter case, and the answer says in what form its values are wanted. colFields keeps the
    // same order, with null for a column without a field, so the record handler can use one number
    // for both.
    h.Columns = [&](const std::vector<memdata::TMemStreamColumn>& columns) {
      std::vector<memdata::TMemStreamTarget> targets;
      for (const auto& c : columns) {
        TField* f = nullptr;
        for (int32_t i = 0; i < FieldCount() && !f; ++i)
          if (AnsiSameText(Fields()->Fields(i)->FieldName(), c.Name)) f = Fields()->Fields(i);
        colFields.push_back(f);
        memdata::TMemStreamTarget t;
        if (f) {
          const TFieldType ft = f->DataType();
          if (IsBlobType(ft)) t.Kind = memdata::TMemTarget::tkBlob;
          else if (ft == ftString) t.Kind = memdata::TMemTarget::tkString;
          else if (ft == ftWideString) t.Kind = memdata::TMemTarget::tkWideString;
          else t.Kind = memdata::TMemTarget::tkFixed;
          t.DataSize = f->DataSize();
        }
        targets.push_back(t);
      }
      return targets;
    };
    // Each record is put together in a record buffer and stored from there.
    TRecordBuffer image = AllocRecordBuffer();
    // Frees the record buffer when the block is left, also when reading raises an error.
    struct BufferGuard {
      TdxMemData* ds;
      TRecordBuffer& buf;
      ~BufferGuard() { ds->FreeRecordBuffer(buf); }
    } guard{this, image};
    auto* bytes = reinterpret_cast<uint8_t*>(image);
    h.Record = [&](const std::vector<memdata::TMemStreamValue>& values) {
      // The same buffer serves all records, so what the previous one left is cleared. Fields the
      // stream does not mention stay null.
      InternalInitRecord(image);
      for (size_t k = 0; k < values.size(); ++k) {
        TField* f = colFields[k];
        const memdata::TMemStreamValue& v = values[k];
        // RecId from the stream is ignored as well, because it is numbered below by the record's
        // place.
        if (!f || f == FRecIdField || v.Null) continue;
        if (TdxMemField* mf = FData->IndexOf(f)) {
          const TMemColumn& c = FStore->Column(mf->Index());
          uint8_t* slot = bytes + c.Offset;
          slot[0] = 1;
          if (c.Kind == TMemKind::mkWideString) {
            memdata::SetSlotWide(slot, new WideString(v.Wide));
          } else {
            // A string slot keeps its last byte for the closing zero, which is already there
            // because the record was cleared.
            const size_t room = c.Kind == TMemKind::mkString ? static_cast<size_t>(std::max(c.DataSize - 1, 0))
                                                            : static_cast<size_t>(c.DataSize);
            // The copy must pass neither the end of the slot nor the end of the value. With room
            // for 4 bytes and "abcé", five bytes in UTF-8, the cut would fall inside the last
            // letter; the loop sees that the byte after the cut continues a letter and steps back
            // to "abc".
            size_t n = std::min(room, v.Bytes.size());
            // A text longer than the field is cut as the field cuts it: to its Size in characters,
            // never inside one.
            if (c.Kind == TMemKind::mkString) {
              while (n > 0 && n < v.Bytes.size() && (static_cast<uint8_t>(v.Bytes[n]) & 0xC0) == 0x80) --n;
              n = std::min(n, Utf8ByteOffset(v.Bytes.substr(0, n), f->Size()));
            }
            std::memcpy(slot + 1, v.Bytes.data(), n);
          }
        } else {
          const int32_t b = BlobFieldIndex(f);
          if (b >= 0) TMemStore::SetBlob(BufferBlobs(image), b, v.Bytes);
        }
      }
      if (FStore->RecIdColumn() >= 0) {
        TMemColumn& c = FStore->Column(FStore->RecIdColumn());
        // The records are numbered from 1 in the order of the stream.
        memdata::SetSlotInt64(c, bytes + c.Offset, FStore->Count() + 1);
      }
      TMemRecord rec = FStore->AdoptRecord(bytes, BufferBlobs(image));
      // Given auto-increment values stay; the highest so far follows them.
      for (TdxMemField* mf : FData->FAutoIncFields) {
        TMemColumn& c = FStore->Column(mf->Index());
        const uint8_t* slot = FStore->FixedSlot(mf->Index(), rec.Data);
        // Unlike SettleAutoInc, this leaves missing and repeated numbers as they came and only
        // raises the maximum, so that records added later get higher ones.
        if (slot[0]) c.MaxAutoInc = std::max(c.MaxAutoInc, memdata::SlotInt64(c, slot));
      }
      // Goes straight into the store, without Post: sorting, filter list and bookmarks are left to
      // finish, which does them once for all records.
      FStore->Insert(FStore->Count(), rec);
    };
    memdata::ReadMemDataStream(stream, h);
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TdxMemField)
RTL_DEFINE_CLASS(TdxMemFields)
RTL_DEFINE_CLASS(TdxMemIndex)
RTL_DEFINE_CLASS(TdxMemIndexes)
RTL_DEFINE_CLASS(TdxMemPersistent)
RTL_DEFINE_CLASS(TdxMemData)

/*
 * Keeps records as fixed-length byte buffers whose columns are described by value defs. A def
 * knows the offset of its cell and its not-null bit, and its value type converts, compares,
 * streams and releases the cell. The storage runs two parallel sets of defs, buffers and text
 * heap: main records have indexes from 0 up, internal records from -1 down, and each main def has
 * a mirror among the internal ones. A value goes from record index to buffer, to def, to value
 * type. Adding or removing a def lays out the set anew and moves the cells of existing buffers, so
 * raw buffer pointers do not outlive such a change.
 */
#include "ui/data/cxDataStorage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "rtl/DateTime.h"
#include "rtl/FMTBcd.h"
#include "rtl/SqlTimSt.h"
#include "rtl/SysUtils.h"
#include "ui/base/cxVariants.h"
#include "ui/data/detail/cxDataHeaps.h"

namespace {

// Cells follow each other without padding, so a double may start at an odd address. Copying the
// bytes works at any address, where a typed pointer would need an aligned one.
template <class T>
T Get(const void* P) {
  T v;
  std::memcpy(&v, P, sizeof(T));
  return v;
}

template <class T>
void Put(void* P, T v) {
  std::memcpy(P, &v, sizeof(T));
}

// Compares instead of subtracting, because the difference of two 32-bit or 64-bit numbers can
// overflow and turn the sign round.
template <class T>
int32_t Order(T a, T b) {
  return a == b ? 0 : (a > b ? 1 : -1);
}

// Heap holders are reached through the pointer kept in the cell.
template <class T>
T* HolderAt(const void* P) {
  return Get<T*>(P);
}

// The pointer is cleared after the delete, so a second call deletes null, which does nothing.
template <class T>
void DisposeHolder(void* P) {
  delete HolderAt<T>(P);
  Put<T*>(P, nullptr);
}

// Makes the holder on the first write and reuses it later. The cell must hold null or a live
// holder of the same type, which is why emptied cells are zeroed.
template <class T>
T& EnsureHolder(void* P) {
  T* h = HolderAt<T>(P);
  if (!h) {
    h = new T();
    Put<T*>(P, h);
  }
  return *h;
}

// A missing holder sorts before any text, an empty one included, and the result is brought down to
// -1, 0 or 1.
template <class T>
int32_t CompareHolders(const T* a, const T* b) {
  if (!a) return b ? -1 : 0;
  if (!b) return 1;
  const int c = a->compare(*b);
  return c == 0 ? 0 : (c < 0 ? -1 : 1);
}

// Flipping the top bit makes unsigned order equal signed order: -1 becomes 7FFFFFFFFFFFFFFF hex, 0
// becomes 8000000000000000 and 1 becomes 8000000000000001.
uint64_t SignedKey(int64_t v) { return static_cast<uint64_t>(v) ^ (uint64_t{1} << 63); }

// Turns the bits of a double into a key in numeric order. Non-negative numbers get the top bit
// set; negative ones have all bits inverted, because their bit patterns grow as the number falls.
// So -2 (C000000000000000 hex) gives 3FFFFFFFFFFFFFFF, -1 (BFF0000000000000) gives
// 400FFFFFFFFFFFFF and 1 (3FF0000000000000) gives BFF0000000000000.
uint64_t DoubleKey(double d) {
  if (d == 0) d = 0;  // -0 sorts with 0
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  return (bits & (uint64_t{1} << 63)) ? ~bits : bits | (uint64_t{1} << 63);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// TcxValueType

TcxValueTypeClass TcxValueType::StaticClass() {
  // A value type is known by the address of its single instance, so classes are compared as
  // pointers. The instance is made on the first call.
  static const TcxValueType instance;
  return &instance;
}

// Walks up from the type itself, so a type inherits from itself; a null class gives false.
bool TcxValueType::InheritsFrom(TcxValueTypeClass AClass) const {
  for (TcxValueTypeClass c = this; c; c = c->ClassParent())
    if (c == AClass) return true;
  return false;
}

void TcxValueType::ReleaseText(void* P) { DisposeHolder<String>(P); }

// Goes through a variant, and a value that has no text form gives an empty string instead of an
// exception.
String TcxValueType::CellToText(const void* P) const {
  try {
    Variant v;
    CellToVariant(P, v);
    return VarToStr(v);
  } catch (const EVariantError&) {
    return String();
  }
}

String TcxValueType::TextFromHolder(const void* P) {
  const String* h = HolderAt<String>(P);
  return h ? *h : String();
}

// Reads the variant form that SaveCell writes. A type that overrides one of the two has to keep
// the other in step, or the rest of the stream is read from the wrong position.
void TcxValueType::LoadCell(void* P, TStream* AStream, cxdata::TTextHeap* AHeap) const {
  VariantToCell(P, StreamReadVariant(AStream), AHeap);
}

// The display text is streamed apart from the value, and the holder is created if the slot has
// none yet.
void TcxValueType::LoadText(void* P, TStream* AStream) { TextToHolder(P, StreamReadAnsiString(AStream)); }

void TcxValueType::TextToHolder(void* P, const String& S) { EnsureHolder<String>(P) = S; }

void TcxValueType::SaveCell(const void* P, TStream* AStream) const {
  Variant v;
  CellToVariant(P, v);
  StreamWriteVariant(AStream, v);
}

void TcxValueType::SaveText(const void* P, TStream* AStream) { StreamWriteAnsiString(AStream, TextFromHolder(P)); }

// Cuts the prefix and the middle part from the class name: TcxStringValueType gives String.
// FindByCaption searches by this result.
String TcxValueType::Caption() const {
  String s = ClassName();
  if (s.compare(0, 3, "Tcx") == 0) s.erase(0, 3);
  const size_t p = s.find("ValueType");
  if (p != String::npos) s.erase(p, 9);
  return s;
}

// Serves the types whose reference is the cell address itself. Types that put a holder in its
// place through CellToRef override this as well, since a holder cannot be read as a cell.
int32_t TcxValueType::CompareRefs(const void* R1, const void* R2) const {
  Variant v1, v2;
  CellToVariant(R1, v1);
  CellToVariant(R2, v2);
  return CompareVariantValues(v1, v2);
}

// Null passes for each type, and a type that stores variants takes any value as it is. A failed
// conversion returns false and leaves V as it was, because the exception comes before the
// assignment.
bool TcxValueType::CoerceVariant(Variant& V) const {
  if (VarIsNull(V) || VariantTypeCode() == varVariant) return true;
  try {
    V = VarAsType(V, VariantTypeCode());
    return true;
  } catch (const EVariantError&) {
    return false;
  }
}

// ---------------------------------------------------------------------------------------------------
// Strings

namespace {
// The text a string cell holds (its holder in the text heap, nil for none).
int32_t CompareStoredTexts(const void* A, const void* B) {
  // No holder sorts before any stored text, even an empty one.
  if (!A) return B ? -1 : 0;
  if (!B) return 1;
  const int c = cxdata::TTextHeap::View(A).compare(cxdata::TTextHeap::View(B));
  return c == 0 ? 0 : (c < 0 ? -1 : 1);
}
Variant StoredTextVariant(const void* AHolder) {
  return AHolder ? Variant(String(cxdata::TTextHeap::View(AHolder))) : Variant(String());
}
}  // namespace

int32_t TcxStringValueType::CompareCells(const void* P1, const void* P2) const {
  return CompareStoredTexts(Get<void*>(P1), Get<void*>(P2));
}
// The holder goes back to the heap it came from, so the caller has to pass the heap of the def's
// own collection; main and internal records have separate ones.
void TcxStringValueType::ReleaseCell(void* P, cxdata::TTextHeap* AHeap) const {
  AHeap->Release(Get<void*>(P));
  Put<void*>(P, nullptr);
}
void TcxStringValueType::CellToVariant(const void* P, Variant& V) const { V = StoredTextVariant(Get<void*>(P)); }
// Replace is given the holder the cell has now, null in an empty cell, and the holder it returns
// is stored back in the cell.
void TcxStringValueType::TextToCell(void* P, std::string_view AText, cxdata::TTextHeap* AHeap) {
  Put<void*>(P, AHeap->Replace(Get<void*>(P), AText));
}
void TcxStringValueType::VariantToCell(void* P, const Variant& V, cxdata::TTextHeap* AHeap) const {
  // A string variant is read in place, which spares a copy of the text; other kinds are converted
  // first.
  if (VarType(V) == varString)
    TextToCell(P, *static_cast<const String*>(V.RawData().p), AHeap);
  else
    TextToCell(P, VarToStr(V), AHeap);
}
// Strings are streamed as bare text without a variant's type mark, so this pair differs from the
// base's form on both sides.
void TcxStringValueType::LoadCell(void* P, TStream* AStream, cxdata::TTextHeap* AHeap) const {
  TextToCell(P, StreamReadAnsiString(AStream), AHeap);
}
void TcxStringValueType::SaveCell(const void* P, TStream* AStream) const {
  const void* h = Get<void*>(P);
  StreamWriteAnsiString(AStream, h ? String(cxdata::TTextHeap::View(h)) : String());
}
// The references here are the text holders, not cell addresses, as CellToRef delivers them.
int32_t TcxStringValueType::CompareRefs(const void* R1, const void* R2) const { return CompareStoredTexts(R1, R2); }
void TcxStringValueType::RefToVariant(const void* R, Variant& V) const { V = StoredTextVariant(R); }
// Swaps the cell address for the holder stored there, null for none; CompareRefs, RefToVariant and
// RefText expect exactly this.
void TcxStringValueType::CellToRef(const void*& P) const { P = Get<void*>(P); }
std::string_view TcxStringValueType::RefText(const void* R) {
  return R ? cxdata::TTextHeap::View(R) : std::string_view();
}

// Each cell owns its WideString outside the text heap, which is why the heap argument goes unused
// here and the cells have to be released one by one.
int32_t TcxWideStringValueType::CompareCells(const void* P1, const void* P2) const {
  return CompareHolders(HolderAt<WideString>(P1), HolderAt<WideString>(P2));
}
void TcxWideStringValueType::ReleaseCell(void* P, cxdata::TTextHeap*) const { DisposeHolder<WideString>(P); }
// A cell without a holder reads as an empty string, not as Null; being null is told by the bit in
// the record, not by the cell.
void TcxWideStringValueType::CellToVariant(const void* P, Variant& V) const {
  const WideString* h = HolderAt<WideString>(P);
  V = h ? Variant(*h) : Variant(WideString());
}
void TcxWideStringValueType::VariantToCell(void* P, const Variant& V, cxdata::TTextHeap*) const {
  EnsureHolder<WideString>(P) = VarToWideStr(V);
}
void TcxWideStringValueType::LoadCell(void* P, TStream* AStream, cxdata::TTextHeap*) const {
  EnsureHolder<WideString>(P) = StreamReadWideString(AStream);
}
void TcxWideStringValueType::SaveCell(const void* P, TStream* AStream) const {
  // Text is 8-bit UTF-8 here, so the round trip through it keeps every character.
  const WideString* h = HolderAt<WideString>(P);
  StreamWriteWideString(AStream, h ? *h : WideString());
}
int32_t TcxWideStringValueType::CompareRefs(const void* R1, const void* R2) const {
  return CompareHolders(static_cast<const WideString*>(R1), static_cast<const WideString*>(R2));
}
void TcxWideStringValueType::RefToVariant(const void* R, Variant& V) const {
  const WideString* h = static_cast<const WideString*>(R);
  V = h ? Variant(*h) : Variant(WideString());
}
void TcxWideStringValueType::CellToRef(const void*& P) const { P = HolderAt<WideString>(P); }

// ---------------------------------------------------------------------------------------------------
// Numbers

int32_t TcxSmallintValueType::CompareCells(const void* P1, const void* P2) const {
  // Both operands are widened to int, so the difference cannot overflow: the extreme is 32767 -
  // (-32768) = 65535.
  return Get<int16_t>(P1) - Get<int16_t>(P2);
}
void TcxSmallintValueType::CellToVariant(const void* P, Variant& V) const { V = Get<int16_t>(P); }
void TcxSmallintValueType::VariantToCell(void* P, const Variant& V, cxdata::TTextHeap*) const {
  // Keeps the low 16 bits of the integer, so 40000 is stored as -25536.
  Put<int16_t>(P, static_cast<int16_t>(V.AsInteger()));
}
void TcxSmallintValueType::LoadCell(void* P, TStream* AStream, cxdata::TTextHeap*) const { Put<int16_t>(P, StreamReadInt16(AStream)); }
void TcxSmallintValueType::SaveCell(const void* P, TStream* AStream) const { StreamWriteInt16(AStream, Get<int16_t>(P)); }
bool TcxSmallintValueType::CellToSortKey(const void* P, uint64_t& AKey) const {
  // The value is widened with its sign before the top bit is flipped, so the keys sort as
  // CompareCells does.
  AKey = SignedKey(Get<int16_t>(P));
  return true;
}

int32_t TcxIntegerValueType::CompareCells(const void* P1, const void* P2) const {
  return Order(Get<int32_t>(P1), Get<int32_t>(P2));
}
void TcxIntegerValueType::CellToVariant(const void* P, Variant& V) const { V = Get<int32_t>(P); }
void TcxIntegerValueType::VariantToCell(void* P, const Variant& V, cxdata::TTextHeap*) const { Put<int32_t>(P, V.AsInteger()); }
void TcxIntegerValueType::LoadCell(void* P, TStream* AStream, cxdata::TTextHeap*) const { Put<int32_t>(P, StreamReadInt32(AStream)); }
void TcxIntegerValueType::SaveCell(const void* P, TStream* AStream) const { StreamWriteInt32(AStream, Get<int32_t>(P)); }
bool TcxIntegerValueType::CellToSortKey(const void* P, uint64_t& AKey) const {
  AKey = SignedKey(Get<int32_t>(P));
  return true;
}

int32_t TcxWordValueType::CompareCells(const void* P1, const void* P2) const {
  return Get<uint16_t>(P1) - Get<uint16_t>(P2);
}
void TcxWordValueType::CellToVariant(const void* P, Variant& V) const { V = Get<uint16_t>(P); }
void TcxWordValueType::VariantToCell(void* P, const Variant& V, cxdata::TTextHeap*) const {
  Put<uint16_t>(P, static_cast<uint16_t>(V.AsInteger()));
}
void TcxWordValueType::LoadCell(void* P, TStream* AStream, cxdata::TTextHeap*) const { Put<uint16_t>(P, StreamReadWord(AStream)); }
void TcxWordValueType::SaveCell(const void* P, TStream* AStream) const { StreamWriteWord(AStream, Get<uint16_t>(P)); }
bool TcxWordValueType::CellToSortKey(const void* P, uint64_t& AKey) const {
  // Unsigned values already sort as they should once widened, so there is no sign bit to flip.
  AKey = Get<uint16_t>(P);
  return true;
}

int32_t TcxBooleanValueType::CompareCells(const void* P1, const void* P2) const {
  // Cells are written as 0 or 1, so the difference puts False before True.
  return Get<uint8_t>(P1) - Get<uint8_t>(P2);
}
void TcxBooleanValueType::CellToVariant(const void* P, Variant& V) const { V = Get<uint8_t>(P) != 0; }
// The second argument asks for the words instead of the numeric form.
String TcxBooleanValueType::CellToText(const void* P) const { return BoolToStr(Get<uint8_t>(P) != 0, true); }
// Whatever counts as true is stored as 1, which keeps the comparison and the sort key to two
// values.
void TcxBooleanValueType::VariantToCell(void* P, const Variant& V, cxdata::TTextHeap*) const { Put<uint8_t>(P, V.AsBoolean() ? 1 : 0); }
void TcxBooleanValueType::LoadCell(void* P, TStream* AStream, cxdata::TTextHeap*) const {
  Put<uint8_t>(P, StreamReadBoolean(AStream) ? 1 : 0);
}
void TcxBooleanValueType::SaveCell(const void* P, TStream* AStream) const {
  StreamWriteBoolean(AStream, Get<uint8_t>(P) != 0);
}
bool TcxBooleanValueType::CellToSortKey(const void* P, uint64_t& AKey) const {
  AKey = Get<uint8_t>(P);
  return true;
}

int32_t TcxFloatValueType::CompareCells(const void* P1, const void* P2) const {
  return Order(Get<double>(P1), Get<double>(P2));
}
void TcxFloatValueType::CellToVariant(const void* P, Variant& V) const { V = Get<double>(P); }
void TcxFloatValueType::VariantToCell(void* P, const Variant& V, cxdata::TTextHeap*) const { Put<double>(P, V.AsDouble()); }
// The stream holds the wider Extended form, which is narrowed back to the double of the cell.
void TcxFloatValueType::LoadCell(void* P, TStream* AStream, cxdata::TTextHeap*) const {
  Put<double>(P, static_cast<double>(StreamReadExtended(AStream)));
}
void TcxFloatValueType::SaveCell(const void* P, TStream* AStream) const { StreamWriteExtended(AStream, Get<double>(P)); }
bool TcxFloatValueType::CellToSortKey(const void* P, uint64_t& AKey) const {
  // A false result leaves AKey unset, so a caller has to look at the result before it uses the
  // key.
  const double d = Get<double>(P);
  if (d != d) return false;  // NaN has no place in the order of CompareCells
  AKey = DoubleKey(d);
  return true;
}

// The cell holds the scaled integer of a Currency, four decimals wide: 1.25 is 12500. Comparing
// and sorting these integers is exact, with no rounding.
int32_t TcxCurrencyValueType::CompareCells(const void* P1, const void* P2) const {
  return Order(Get<int64_t>(P1), Get<int64_t>(P2));
}
void TcxCurrencyValueType::CellToVariant(const void* P, Variant& V) const {
  Currency c;
  c.Value = Get<int64_t>(P);
  V = c;
}
void TcxCurrencyValueType::VariantToCell(void* P, const Variant& V, cxdata::TTextHeap*) const { Put<int64_t>(P, V.AsCurrency().Value); }
void TcxCurrencyValueType::LoadCell(void* P, TStream* AStream, cxdata::TTextHeap*) const {
  Put<int64_t>(P, StreamReadCurrency(AStream).Value);
}
void TcxCurrencyValueType::SaveCell(const void* P, TStream* AStream) const {
  Currency c;
  c.Value = Get<int64_t>(P);
  StreamWriteCurrency(AStream, c);
}
bool TcxCurrencyValueType::CellToSortKey(const void* P, uint64_t& AKey) const {
  AKey = SignedKey(Get<int64_t>(P));
  return true;
}

int32_t TcxDateTimeValueType::CompareCells(const void* P1, const void* P2) const {
  return Order(Get<double>(P1), Get<double>(P2));
}
void TcxDateTimeValueType::CellToVariant(const void* P, Variant& V) const { V = VarFromDateTime(Get<double>(P)); }
// A date that the variant conversion refuses still gets a text, through the direct formatting.
String TcxDateTimeValueType::CellToText(const void* P) const {
  try {
    return VarToStr(VarFromDateTime(Get<double>(P)));
  } catch (const EVariantError&) {
    return DateTimeToStr(Get<double>(P));
  }
}
// The cell keeps the date as a double, in days, so plain numbers are taken as well as date
// variants.
void TcxDateTimeValueType::VariantToCell(void* P, const Variant& V, cxdata::TTextHeap*) const { Put<double>(P, V.AsDouble()); }
void TcxDateTimeValueType::LoadCell(void* P, TStream* AStream, cxdata::TTextHeap*) const { Put<double>(P, StreamReadDateTime(AStream)); }
void TcxDateTimeValueType::SaveCell(const void* P, TStream* AStream) const {
  StreamWriteDateTime(AStream, Get<double>(P));
}
bool TcxDateTimeValueType::CellToSortKey(const void* P, uint64_t& AKey) const {
  const double d = Get<double>(P);
  // As with floats, NaN gets no key and the false result tells the caller so.
  if (d != d) return false;
  AKey = DoubleKey(d);
  return true;
}

int32_t TcxLargeIntValueType::CompareCells(const void* P1, const void* P2) const {
  return Order(Get<int64_t>(P1), Get<int64_t>(P2));
}
void TcxLargeIntValueType::CellToVariant(const void* P, Variant& V) const { V = Get<int64_t>(P); }
void TcxLargeIntValueType::VariantToCell(void* P, const Variant& V, cxdata::TTextHeap*) const { Put<int64_t>(P, V.AsInt64()); }
void TcxLargeIntValueType::LoadCell(void* P, TStream* AStream, cxdata::TTextHeap*) const { Put<int64_t>(P, StreamReadInt64(AStream)); }
void TcxLargeIntValueType::SaveCell(const void* P, TStream* AStream) const { StreamWriteInt64(AStream, Get<int64_t>(P)); }
bool TcxLargeIntValueType::CellToSortKey(const void* P, uint64_t& AKey) const {
  AKey = SignedKey(Get<int64_t>(P));
  return true;
}

int32_t TcxFMTBcdValueType::CompareCells(const void* P1, const void* P2) const {
  return BcdCompare(Get<TBcd>(P1), Get<TBcd>(P2));
}
int32_t TcxFMTBcdValueType::CellSize() const { return sizeof(TBcd); }
// The exact decimal: a double would keep 15 digits of the 18 a scaled 64-bit column holds.
void TcxFMTBcdValueType::CellToVariant(const void* P, Variant& V) const { V = VarFMTBcdCreate(Get<TBcd>(P)); }
String TcxFMTBcdValueType::CellToText(const void* P) const { return BcdToStrF(Get<TBcd>(P), ffGeneral, 0, 0); }
void TcxFMTBcdValueType::VariantToCell(void* P, const Variant& V, cxdata::TTextHeap*) const { Put<TBcd>(P, VarToBcd(V)); }
// Whatever variant the stream holds is converted to a decimal, so the floating form written by
// SaveCell loads here too.
void TcxFMTBcdValueType::LoadCell(void* P, TStream* AStream, cxdata::TTextHeap*) const { Put<TBcd>(P, VarToBcd(StreamReadVariant(AStream))); }
// The stream keeps its form: the value as a floating variant.
void TcxFMTBcdValueType::SaveCell(const void* P, TStream* AStream) const {
  StreamWriteVariant(AStream, Variant(BcdToDouble(Get<TBcd>(P))));
}
// The code of this variant type is assigned while the program runs, so it is asked for and cannot
// be a constant.
TVarType TcxFMTBcdValueType::VariantTypeCode() const { return VarFMTBcd(); }

// Compares from the year down, and the first part that differs decides. 1 February against 31
// January of the same year gives 2 - 1 = 1 at the month, and the days are not looked at.
int32_t TcxSQLTimeStampValueType::CompareCells(const void* P1, const void* P2) const {
  const TSQLTimeStamp a = Get<TSQLTimeStamp>(P1), b = Get<TSQLTimeStamp>(P2);
  if (a.Year != b.Year) return a.Year - b.Year;
  if (a.Month != b.Month) return a.Month - b.Month;
  if (a.Day != b.Day) return a.Day - b.Day;
  if (a.Hour != b.Hour) return a.Hour - b.Hour;
  if (a.Minute != b.Minute) return a.Minute - b.Minute;
  if (a.Second != b.Second) return a.Second - b.Second;
  return a.Fractions == b.Fractions ? 0 : (a.Fractions > b.Fractions ? 1 : -1);
}
int32_t TcxSQLTimeStampValueType::CellSize() const { return sizeof(TSQLTimeStamp); }
void TcxSQLTimeStampValueType::CellToVariant(const void* P, Variant& V) const {
  // Readers get an ordinary date variant, not the timestamp type that VariantTypeCode names.
  V = VarFromDateTime(SQLTimeStampToDateTime(Get<TSQLTimeStamp>(P)));
}
void TcxSQLTimeStampValueType::VariantToCell(void* P, const Variant& V, cxdata::TTextHeap*) const {
  Put<TSQLTimeStamp>(P, VarToSQLTimeStamp(V));
}
void TcxSQLTimeStampValueType::LoadCell(void* P, TStream* AStream, cxdata::TTextHeap*) const {
  Put<TSQLTimeStamp>(P, VarToSQLTimeStamp(StreamReadVariant(AStream)));
}
TVarType TcxSQLTimeStampValueType::VariantTypeCode() const { return VarSQLTimeStamp(); }

// The cell owns a Variant outside the storage, reached through its holder, so both sides are
// handed on as references.
int32_t TcxVariantValueType::CompareCells(const void* P1, const void* P2) const {
  return CompareRefs(HolderAt<Variant>(P1), HolderAt<Variant>(P2));
}
void TcxVariantValueType::ReleaseCell(void* P, cxdata::TTextHeap*) const { DisposeHolder<Variant>(P); }
void TcxVariantValueType::CellToVariant(const void* P, Variant& V) const {
  const Variant* h = HolderAt<Variant>(P);
  // A cell without a holder reads as Null here, while the string types read such a cell as empty
  // text.
  V = h ? *h : Null();
}
void TcxVariantValueType::VariantToCell(void* P, const Variant& V, cxdata::TTextHeap*) const { EnsureHolder<Variant>(P) = V; }
int32_t TcxVariantValueType::CompareRefs(const void* R1, const void* R2) const {
  const Variant* a = static_cast<const Variant*>(R1);
  const Variant* b = static_cast<const Variant*>(R2);
  // A missing holder sorts before any stored variant, even before a stored Null.
  if (!a) return b ? -1 : 0;
  if (!b) return 1;
  return CompareVariantValues(*a, *b);
}
void TcxVariantValueType::RefToVariant(const void* R, Variant& V) const {
  const Variant* h = static_cast<const Variant*>(R);
  V = h ? *h : Null();
}
void TcxVariantValueType::CellToRef(const void*& P) const { P = HolderAt<Variant>(P); }

// Objects are ordered by address, which tells equal from different but says nothing about their
// content.
int32_t TcxObjectValueType::CompareCells(const void* P1, const void* P2) const {
  return Order(Get<intptr_t>(P1), Get<intptr_t>(P2));
}
void TcxObjectValueType::ReleaseCell(void* P, cxdata::TTextHeap*) const {
  TObject* obj = reinterpret_cast<TObject*>(Get<intptr_t>(P));
  // The cell owns the object. It is cleared before the object is freed, so code run by the
  // destructor does not find a dying object in the cell.
  Put<intptr_t>(P, 0);
  FreeObject(obj);
}
void TcxObjectValueType::CellToVariant(const void* P, Variant& V) const { V = static_cast<int64_t>(Get<intptr_t>(P)); }
void TcxObjectValueType::VariantToCell(void* P, const Variant& V, cxdata::TTextHeap*) const {
  // The variant carries the address as a 64-bit integer, the form CellToVariant gives, and the
  // cell owns the object from here on.
  Put<intptr_t>(P, static_cast<intptr_t>(V.AsInt64()));
}
void TcxObjectValueType::LoadCell(void* P, TStream* AStream, cxdata::TTextHeap*) const {
  (void)AStream;
  // An address means nothing in a stream, so SaveCell writes nothing and this reads nothing; the
  // two stay in step. A loaded object cell is empty.
  Put<intptr_t>(P, 0);
}
void TcxObjectValueType::SaveCell(const void* P, TStream* AStream) const {
  (void)P;
  (void)AStream;
}
bool TcxObjectValueType::CellToSortKey(const void* P, uint64_t& AKey) const {
  AKey = SignedKey(Get<intptr_t>(P));
  return true;
}

// ---------------------------------------------------------------------------------------------------
// Registry

void TcxValueTypeClassList::RegisterType(TcxValueTypeClass AClass) {
  // Registering a type twice has no effect, so the list keeps each type once, in the order of
  // first registration.
  if (std::find(FItems.begin(), FItems.end(), AClass) == FItems.end()) FItems.push_back(AClass);
}

// A type that is not registered is ignored.
void TcxValueTypeClassList::UnregisterType(TcxValueTypeClass AClass) {
  auto it = std::find(FItems.begin(), FItems.end(), AClass);
  if (it != FItems.end()) FItems.erase(it);
}

// The first match in registration order wins, and an unknown caption gives null.
TcxValueTypeClass TcxValueTypeClassList::FindByCaption(const String& ACaption) const {
  for (TcxValueTypeClass c : FItems)
    if (c->Caption() == ACaption) return c;
  return nullptr;
}

TcxValueTypeClass TcxValueTypeClassList::FindByClassName(const String& AClassName) const {
  for (TcxValueTypeClass c : FItems)
    if (AClassName == c->ClassName()) return c;
  return nullptr;
}

namespace {
// The unit's state: the registry of value types.
TUnitState<TcxValueTypeClassList> ValueTypeRegistry;

// Start and finish share this list, so exactly the types registered are taken out again. The array
// behind the list lives as long as the static list itself.
const std::initializer_list<TcxValueTypeClass>& BuiltInValueTypes() {
  static const std::initializer_list<TcxValueTypeClass> types{
      TcxStringValueType::StaticClass(),   TcxWideStringValueType::StaticClass(), TcxSmallintValueType::StaticClass(),
      TcxIntegerValueType::StaticClass(),  TcxWordValueType::StaticClass(),       TcxBooleanValueType::StaticClass(),
      TcxFloatValueType::StaticClass(),    TcxCurrencyValueType::StaticClass(),   TcxDateTimeValueType::StaticClass(),
      TcxLargeIntValueType::StaticClass(), TcxFMTBcdValueType::StaticClass(),     TcxSQLTimeStampValueType::StaticClass(),
      TcxVariantValueType::StaticClass(),  TcxObjectValueType::StaticClass()};
  return types;
}

void StartDataStorage() {
  TcxValueTypeClassList& list = ValueTypeRegistry.Create();
  for (TcxValueTypeClass c : BuiltInValueTypes()) list.RegisterType(c);
}

// The types are taken out while the registry still exists; after Free there is nothing left to
// call.
void FinishDataStorage() {
  for (TcxValueTypeClass c : BuiltInValueTypes()) ValueTypeRegistry->UnregisterType(c);
  ValueTypeRegistry.Free();
}
}  // namespace

constinit const TUnit cxDataStorageUnit{"cxDataStorage", {}, &StartDataStorage, &FinishDataStorage};

// The registry exists from StartDataStorage to FinishDataStorage, and this must not be called
// outside that time.
TcxValueTypeClassList* cxValueTypeClassList() { return &*ValueTypeRegistry; }

// ---------------------------------------------------------------------------------------------------
// TcxValueDef

TcxValueDef::TcxValueDef(TcxValueDefs* AOwner, TcxValueTypeClass ATypeClass) : FOwner(AOwner), FTypeClass(ATypeClass) {}

// Detach still uses the def's type and offsets to release its cells, so it has to run before the
// def is gone. A def already detached has no owner and skips it.
TcxValueDef::~TcxValueDef() {
  if (FOwner) FOwner->Detach(this);
}

// While the storage is not in slotted-only mode each def gets a cell, whatever its own flag says.
// The answer can therefore change without the def being touched.
bool TcxValueDef::IsSlotted() const { return FSlotted || !FOwner->Storage()->SlottedOnly(); }

void TcxValueDef::AssignFlags(TcxValueDef* ASource) {
  SetSlotted(ASource->Slotted());
  SetKeepsText(ASource->KeepsText());
}

// Only a real change is reported. DefsChanged does no layout, so the offsets stay as they were
// until the next LayoutDefs.
void TcxValueDef::SetSlotted(bool AValue) {
  if (FSlotted == AValue) return;
  FSlotted = AValue;
  if (FOwner) FOwner->DefChanged(this, vdcSlotted);
}

void TcxValueDef::SetKeepsText(bool AValue) {
  if (FKeepsText == AValue) return;
  FKeepsText = AValue;
  if (FOwner) FOwner->DefChanged(this, vdcKeepsText);
}

// Takes the next free place and moves both counters on for the following def. With AOffset 5, ABit
// 9, a 4-byte cell, kept text and 8-byte pointers, the cell is at 5, the text pointer at 9, the
// slot size is 12 and the next def starts at 17. The not-null bit is in byte 1 with mask 2.
void TcxValueDef::Layout(int32_t& AOffset, int32_t& ABit) {
  FValueSize = FTypeClass->CellSize();
  FDataOffset = AOffset;
  if (IsSlotted()) {
    AOffset += FValueSize + (FKeepsText ? static_cast<int32_t>(sizeof(void*)) : 0);
    FSlotSize = AOffset - FDataOffset;
    FNullByte = ABit / 8;
    FNullMask = static_cast<uint8_t>(1u << (ABit % 8));
    ++ABit;
  } else {
    FSlotSize = 0;
    FNullByte = 0;
    // A zero mask marks a def without a slot; PlacesOf and MoveCells skip defs by it.
    FNullMask = 0;
  }
}

// The bit decides first, so the zeroed cell of a null value is never converted.
Variant TcxValueDef::ReadValue(const char* ABuffer) const {
  if (IsNullAt(ABuffer)) return Null();
  Variant v;
  FTypeClass->CellToVariant(DataOf(ABuffer), v);
  return v;
}

// The heap follows the collection that owns the def, so a main def and its internal mirror keep
// their texts apart.
cxdata::TTextHeap* TcxValueDef::TextHeap() const { return FOwner->Storage()->TextHeapOf(FOwner); }

// Null releases what the cell owned. For any other value the type writes over the cell and can
// reuse the holder it finds there.
void TcxValueDef::WriteValue(char* ABuffer, const Variant& AValue) const {
  if (VarIsNull(AValue)) {
    MarkNull(ABuffer, true);
    return;
  }
  MarkNull(ABuffer, false);
  FTypeClass->VariantToCell(DataOf(ABuffer), AValue, TextHeap());
}

// Goes past the value type and writes a text holder directly, so it may be used only for a def of
// a string type.
void TcxValueDef::WriteString(char* ABuffer, std::string_view AText) const {
  MarkNull(ABuffer, false);
  TcxStringValueType::TextToCell(DataOf(ABuffer), AText, TextHeap());
}

// A kept display text is returned even when the value is null. Without one, null gives an empty
// string and other values are formatted by their type.
String TcxValueDef::ReadText(const char* ABuffer) const {
  if (FKeepsText) return TcxValueType::TextFromHolder(TextSlotOf(ABuffer));
  if (IsNullAt(ABuffer)) return String();
  return FTypeClass->CellToText(DataOf(ABuffer));
}

void TcxValueDef::WriteText(char* ABuffer, const String& AText) const {
  TcxValueType::TextToHolder(TextSlotOf(ABuffer), AText);
}

// A set bit means the cell has a value. Making a cell null releases its content, while making it
// not null only sets the bit and leaves the value to the caller.
void TcxValueDef::MarkNull(char* ABuffer, bool AIsNull) const {
  if (AIsNull) {
    // A cell that is already null has nothing to release.
    if (!IsNullAt(ABuffer)) {
      FTypeClass->ReleaseCell(DataOf(ABuffer), TextHeap());
      // Zeroed bytes are the empty state that EnsureHolder and the text heap start from; a stale
      // pointer left here would be taken for a live holder.
      std::memset(DataOf(ABuffer), 0, static_cast<size_t>(FValueSize));
    }
    ABuffer[FNullByte] = static_cast<char>(static_cast<unsigned char>(ABuffer[FNullByte]) & ~FNullMask);
  } else
    ABuffer[FNullByte] = static_cast<char>(static_cast<unsigned char>(ABuffer[FNullByte]) | FNullMask);
}

// Two nulls are equal and a null sorts before any value; only two real values reach the type.
int32_t TcxValueDef::CompareInRecords(const char* ABuffer1, const char* ABuffer2) const {
  const bool n1 = IsNullAt(ABuffer1), n2 = IsNullAt(ABuffer2);
  if (n1) return n2 ? 0 : -1;
  if (n2) return 1;
  return FTypeClass->CompareCells(DataOf(ABuffer1), DataOf(ABuffer2));
}

// Applies the null order of CompareInRecords to references fetched earlier by CompareRef.
int32_t TcxValueDef::CompareNullable(bool ANull1, bool ANull2, const void* ARef1, const void* ARef2) const {
  if (ANull1) return ANull2 ? 0 : -1;
  if (ANull2) return 1;
  return FTypeClass->CompareRefs(ARef1, ARef2);
}

// For slots that are about to disappear: the contents are released but the null bit stays as it
// was.
void TcxValueDef::ReleaseValue(char* ABuffer) const {
  if (!IsSlotted()) return;
  if (!IsNullAt(ABuffer)) FTypeClass->ReleaseCell(DataOf(ABuffer), TextHeap());
  if (FKeepsText) TcxValueType::ReleaseText(TextSlotOf(ABuffer));
}

void TcxValueDef::LoadFromStream(char* ABuffer, TStream* AStream) const {
  const bool isNull = StreamReadBoolean(AStream);
  // What the cell held goes first, so that a loaded value never overwrites an owned one.
  MarkNull(ABuffer, true);
  if (isNull) return;
  // The cell was emptied just above, so the type loads into zeroed bytes.
  MarkNull(ABuffer, false);
  FTypeClass->LoadCell(DataOf(ABuffer), AStream, TextHeap());
}

void TcxValueDef::SaveToStream(const char* ABuffer, TStream* AStream) const {
  const bool isNull = IsNullAt(ABuffer);
  // The flag comes first and is all that is written for a null, which is what LoadFromStream
  // relies on.
  StreamWriteBoolean(AStream, isNull);
  if (!isNull) FTypeClass->SaveCell(DataOf(ABuffer), AStream);
}

void TcxValueDef::LoadTextFromStream(char* ABuffer, TStream* AStream) const {
  TcxValueType::LoadText(TextSlotOf(ABuffer), AStream);
}

void TcxValueDef::SaveTextToStream(const char* ABuffer, TStream* AStream) const {
  TcxValueType::SaveText(TextSlotOf(ABuffer), AStream);
}

// The link of an internal def is the main def it mirrors, so the link seen from outside is taken
// from that main def.
TObject* TcxInternalValueDef::GetLink() const {
  TcxValueDef* main = MainDef();
  return main ? main->Link() : nullptr;
}

// ---------------------------------------------------------------------------------------------------
// TcxValueDefs

TcxValueDefs::TcxValueDefs(TcxDataStorage* AStorage) : FStorage(AStorage) { LayoutAll(0); }

TcxValueDefs::~TcxValueDefs() { DeleteAll(); }

void TcxValueDefs::DefChanged(TcxValueDef* ADef, TcxValueDefChange AChange) { FStorage->DefsChanged(ADef, AChange); }

TcxValueDef* TcxValueDefs::CreateDef(TcxValueTypeClass ATypeClass) { return New<TcxValueDef>(this, ATypeClass); }

TcxValueDef* TcxInternalValueDefs::CreateDef(TcxValueTypeClass ATypeClass) {
  return New<TcxInternalValueDef>(this, ATypeClass);
}

// A record is made of flag bytes, then the id if ids are on, then the cells. Bit 0 of the first
// byte is the in-use mark of internal records, so the defs begin at bit 1. Seven slotted defs need
// (7 + 1 + 7) / 8 = 1 flag byte, eight need 2; with a 4-byte id the cells then start at 5 or 6.
void TcxValueDefs::LayoutAll(int32_t AIdSize) {
  int32_t slotted = 0;
  for (TcxValueDef* d : FItems) slotted += d->IsSlotted() ? 1 : 0;
  FIdOffset = (slotted + 1 + 7) / 8;
  int32_t r = FIdOffset + AIdSize, bit = 1;
  for (TcxValueDef* d : FItems) d->Layout(r, bit);
  FRecordLength = r;
}

bool TcxValueDefs::IsInternal() const { return FStorage && this == FStorage->InternalDefs(); }

TcxValueDef* TcxValueDefs::Add(TcxValueTypeClass ATypeClass, bool ASlotted, bool AKeepsText, TObject* ALink) {
  // CreateDef lets the internal collection make its own kind of def here.
  TcxValueDef* def = CreateDef(ATypeClass);
  def->FOwner = nullptr;  // no change notifications while it is set up
  def->SetLink(ALink);
  def->FSlotted = ASlotted;
  def->FKeepsText = AKeepsText;
  def->FOwner = this;
  // The places are noted before LayoutDefs overwrites the offsets. The new def is not listed yet,
  // so MoveCells finds no old place for it and leaves its cells null.
  const TcxDataStorage::TLayoutPlaces before = FStorage->PlacesOf(this);
  // For a main def this also adds the internal mirror, which moves the internal buffers in a step
  // of its own.
  FStorage->OpenSlot(this, def);
  FItems.push_back(def);
  FStorage->LayoutDefs(this);
  FStorage->MoveCells(this, before);
  return def;
}

// The loop ends because freeing a def detaches it, and Detach takes it out of the list.
void TcxValueDefs::DeleteAll() {
  while (!FItems.empty()) FItems.back()->Free();
}

// Releases the def's cells while they can still be found by the old layout, then removes the def
// and closes the gap. A def that is not in the list is ignored.
void TcxValueDefs::Detach(TcxValueDef* ADef) {
  auto it = std::find(FItems.begin(), FItems.end(), ADef);
  if (it == FItems.end()) return;
  // When the storage itself is going, its buffers are already freed, so there are no cells left to
  // release or move.
  const bool relayout = FStorage && !FStorage->InDestruction();
  if (relayout) FStorage->CloseSlot(this, ADef);
  TcxDataStorage::TLayoutPlaces before;
  // Taken after CloseSlot, which may have freed the buffers, but before the def leaves the list.
  if (relayout) before = FStorage->PlacesOf(this);
  it = std::find(FItems.begin(), FItems.end(), ADef);
  FItems.erase(it);
  ADef->FOwner = nullptr;
  if (relayout) {
    FStorage->LayoutDefs(this);
    FStorage->MoveCells(this, before);
  }
}

int32_t TcxValueDefs::SlottedCount() const {
  int32_t n = 0;
  for (TcxValueDef* d : FItems)
    if (d->IsSlotted()) ++n;
  return n;
}

// While a stream order is open, main defs are numbered in that order instead of the layout order.
// IndexOf keeps to the layout order, so the two do not match during that time.
TcxValueDef* TcxValueDefs::Defs(int32_t AIndex) const {
  if (FStorage && FStorage->FStreamOrderOpen && this == FStorage->FMainDefs)
    return FStorage->FStreamOrder.at(static_cast<size_t>(AIndex));
  return FItems.at(static_cast<size_t>(AIndex));
}

TcxValueDef* TcxValueDefs::FindByLink(TObject* ALink) const {
  // The qualified call reads the stored link. The override of internal defs would give the main
  // def's own link, and ResolveDef could not find a mirror by its main def.
  for (TcxValueDef* d : FItems)
    if (d->TcxValueDef::GetLink() == ALink) return d;
  return nullptr;
}

int32_t TcxValueDefs::IndexOf(TcxValueDef* ADef) const {
  auto it = std::find(FItems.begin(), FItems.end(), ADef);
  return it == FItems.end() ? -1 : static_cast<int32_t>(it - FItems.begin());
}

// ---------------------------------------------------------------------------------------------------
// TcxDataStorage

TcxDataStorage::TcxDataStorage() {
  // The length of 1 is provisional; NewBuffer sets the real one while a heap has no live buffers.
  FMainRecords = new cxdata::TRecordHeap(1);
  FInternalRecords = new cxdata::TRecordHeap(1);
  FMainTexts = new cxdata::TTextHeap();
  FInternalTexts = new cxdata::TTextHeap();
  FInternalDefs = New<TcxInternalValueDefs>(this);
  FMainDefs = New<TcxValueDefs>(this);
  LayoutDefs(FInternalDefs);
  LayoutDefs(FMainDefs);
}

TcxDataStorage::~TcxDataStorage() {
  // Set first, so that defs freed below do not lay out or move anything. Buffers go before the
  // defs because releasing a cell needs its def, and the heaps go last because the cells live in
  // them.
  FInDestruction = true;
  FreeAllBuffers(FInternalBuffers, FInternalDefs);
  FreeAllBuffers(FBuffers, FMainDefs);
  FInternalBuffers.clear();
  FBuffers.clear();
  FreeAndNil(FMainDefs);
  FreeAndNil(FInternalDefs);
  delete FInternalTexts;
  delete FMainTexts;
  delete FInternalRecords;
  delete FMainRecords;
}

size_t TcxDataStorage::MemoryUsed() const {
  // Holders that cells own outside the heaps, such as wide strings, variants and display texts,
  // are not counted.
  return FMainRecords->Capacity() + FInternalRecords->Capacity() + FMainTexts->Capacity() + FInternalTexts->Capacity() +
         (FBuffers.capacity() + FInternalBuffers.capacity()) * sizeof(THandle);
}

void TcxDataStorage::LayoutDefs(TcxValueDefs* ADefs) { ADefs->LayoutAll(RecordIdSize()); }

void TcxDataStorage::DefsChanged(TcxValueDef* ADef, TcxValueDefChange AChange) {
  (void)ADef;
  (void)AChange;
}

TcxValueDefs* TcxDataStorage::DefsForRecord(int32_t AIndex) const { return AIndex < 0 ? FInternalDefs : FMainDefs; }

TcxDataStorage::THandle& TcxDataStorage::BufferSlot(int32_t AIndex) {
  // Index -1 is entry 0, -2 is entry 1 and so on.
  if (AIndex < 0) return FInternalBuffers.at(static_cast<size_t>(-AIndex - 1));
  return FBuffers.at(static_cast<size_t>(AIndex));
}

char* TcxDataStorage::InternalBufferOf(int32_t AIndex) const {
  // Only negative indexes belong here, so any other is reported as out of range.
  if (AIndex >= 0) throw std::out_of_range("TcxDataStorage: record index out of range");
  // Widened before the sign is turned, because the lowest 32-bit integer has no positive
  // counterpart in 32 bits.
  const THandle h = FInternalBuffers.at(static_cast<size_t>(-static_cast<int64_t>(AIndex) - 1));
  return h ? FInternalRecords->At(h) : nullptr;
}

TcxDataStorage::THandle TcxDataStorage::NewBuffer(TcxValueDefs* ADefs) {
  cxdata::TRecordHeap* heap = RecordHeapOf(ADefs);
  // A buffer has at least one byte, for the flags.
  const int32_t length = std::max(ADefs->RecordLength(), 1);
  if (heap->Length() != length) {
    // A heap without buffers takes the new length. Buffers that a layout change left as they were (a
    // def's flags changed under records) are widened or cut at their end, so that no read or write
    // ever passes the end of a buffer.
    if (heap->LiveCount() == 0)
      heap->Clear(length);
    else
      Relayout(ADefs, std::min(heap->Length(), length), length - heap->Length());
  }
  return RecordHeapOf(ADefs)->Allocate();  // Relayout replaces the heap
}

// The cells are released before the memory goes, and the entry is set to 0 so that it counts as a
// record without a buffer. An entry already 0 is left alone.
void TcxDataStorage::FreeBuffer(THandle& AHandle, TcxValueDefs* ADefs) {
  if (!AHandle) return;
  cxdata::TRecordHeap* heap = RecordHeapOf(ADefs);
  char* b = heap->At(AHandle);
  for (TcxValueDef* d : ADefs->FItems) d->ReleaseValue(b);
  heap->Release(AHandle);
  AHandle = 0;
}

void TcxDataStorage::FreeAllBuffers(TBufferList& ABuffers, TcxValueDefs* ADefs) {
  // Strings live in the collection's text heap, which goes as a whole; only cells that own something
  // elsewhere (wide strings, variants, objects, display texts) are released one by one.
  std::vector<TcxValueDef*> owners;
  for (TcxValueDef* d : ADefs->FItems)
    if (d->IsSlotted() && (d->TypeClass()->HoldsOutsideStorage() || d->KeepsText())) owners.push_back(d);
  cxdata::TRecordHeap* heap = RecordHeapOf(ADefs);
  for (size_t i = 0; i < ABuffers.size(); ++i) {
    THandle& h = ABuffers[i];
    if (h)
      for (TcxValueDef* d : owners) d->ReleaseValue(heap->At(h));
    // Entries stay in the list with no buffer; callers that want them gone clear the list
    // themselves.
    h = 0;
  }
  // With no buffers left the heap can take the current record length at once.
  RecordHeapOf(ADefs)->Clear(std::max(ADefs->RecordLength(), 1));
  TextHeapOf(ADefs)->Clear();
}

// Moves the live buffers of a collection to a new heap and rewrites their entries. Cells are
// copied as bytes, so what they own passes to the new buffer without being cloned or released.
// Pointers into the old heap, and the old heap itself, are dead afterwards.
template <class Copy>
void TcxDataStorage::MoveBuffers(TcxValueDefs* ADefs, int32_t ALength, Copy ACopy) {
  TBufferList& buffers = ADefs == FMainDefs ? FBuffers : FInternalBuffers;
  cxdata::TRecordHeap* old = RecordHeapOf(ADefs);
  auto* heap = new cxdata::TRecordHeap(ALength);
  for (size_t i = 0; i < buffers.size(); ++i) {
    THandle& h = buffers[i];
    // Records without a buffer stay without one.
    if (!h) continue;
    // The old address is taken before the entry is overwritten with the new handle.
    const char* b = old->At(h);
    h = heap->Allocate();
    ACopy(b, heap->At(h));
  }
  (ADefs == FMainDefs ? FMainRecords : FInternalRecords) = heap;
  delete old;
}

// Opens or closes a gap of ADelta bytes at AAt in the buffers. For length 10, AAt 6 and ADelta 4,
// bytes 0 to 5 stay and 6 to 9 move to 10. For AAt 4 and ADelta -3, bytes 0 to 3 stay, 4 to 6 are
// dropped and 7 to 9 move to 4.
void TcxDataStorage::Relayout(TcxValueDefs* ADefs, int32_t AAt, int32_t ADelta) {
  const int32_t length = RecordHeapOf(ADefs)->Length(), newLength = std::max(length + ADelta, 1);
  MoveBuffers(ADefs, newLength, [&](const char* b, char* nb) {
    std::memcpy(nb, b, static_cast<size_t>(std::min(AAt, newLength)));
    if (ADelta >= 0)
      std::memcpy(nb + AAt + ADelta, b + AAt, static_cast<size_t>(length - AAt));
    else if (AAt - ADelta < length)
      std::memcpy(nb + AAt, b + AAt - ADelta, static_cast<size_t>(length - AAt + ADelta));
  });
}

// Notes the present layout so that MoveCells can find the old cells after LayoutDefs has
// overwritten the offsets. Defs without a slot have no cell and are left out.
TcxDataStorage::TLayoutPlaces TcxDataStorage::PlacesOf(const TcxValueDefs* ADefs) const {
  TLayoutPlaces places;
  places.IdOffset = ADefs->IdOffset();
  places.Length = ADefs->RecordLength();
  for (TcxValueDef* d : ADefs->FItems)
    if (d->FNullMask) places.Slots.push_back({d, d->FDataOffset, d->FSlotSize, d->FNullByte, d->FNullMask});
  return places;
}

// Carries each cell from its noted old place to its new one, matching by def. Expects LayoutDefs
// to have run since AOld was taken.
void TcxDataStorage::MoveCells(TcxValueDefs* ADefs, const TLayoutPlaces& AOld) {
  cxdata::TRecordHeap* old = RecordHeapOf(ADefs);
  if (old->LiveCount() == 0) return;  // the next buffer made takes the new length
  struct TMove {
    TSlotPlace From, To;
  };
  std::vector<TMove> moves;
  bool same = AOld.Length == ADefs->RecordLength() && AOld.IdOffset == ADefs->IdOffset();
  for (TcxValueDef* d : ADefs->FItems) {
    if (!d->FNullMask) continue;
    const TSlotPlace to{d, d->FDataOffset, d->FSlotSize, d->FNullByte, d->FNullMask};
    auto from = std::find_if(AOld.Slots.begin(), AOld.Slots.end(), [&](const TSlotPlace& p) { return p.Def == d; });
    // A def without an old place is new; its cells are not copied and start out null.
    if (from == AOld.Slots.end()) {
      same = false;
      continue;
    }
    same = same && from->DataOffset == to.DataOffset && from->Size == to.Size && from->NullByte == to.NullByte &&
           from->NullMask == to.NullMask;
    moves.push_back({*from, to});
  }
  // Nothing has shifted and the heap already has the right length, so the buffers can stay.
  if (same && old->Length() == std::max(ADefs->RecordLength(), 1)) return;
  const int32_t oldLength = old->Length(), newLength = std::max(ADefs->RecordLength(), 1);
  // Ids are copied only if their 4 bytes lie inside both the old and the new buffer.
  const bool ids = FRecordIdsOn && AOld.IdOffset + 4 <= oldLength && ADefs->IdOffset() + 4 <= newLength;
  MoveBuffers(ADefs, newLength, [&](const char* b, char* nb) {
    // Just the in-use mark is taken over as it stands. The not-null bits are set def by def, since
    // they shift: when the first of three defs goes, the third moves from mask 8 to mask 4.
    nb[0] = static_cast<char>(b[0] & 1);
    if (ids) std::memcpy(nb + ADefs->IdOffset(), b + AOld.IdOffset, 4);
    for (const TMove& m : moves) {
      // A cell past the end of an old buffer (flags changed under it) stays null and empty.
      if (m.From.DataOffset + m.From.Size > oldLength || m.From.NullByte >= oldLength) continue;
      if (static_cast<unsigned char>(b[m.From.NullByte]) & m.From.NullMask)
        nb[m.To.NullByte] = static_cast<char>(static_cast<unsigned char>(nb[m.To.NullByte]) | m.To.NullMask);
      // If the slot changed size, only the part common to both sizes is copied.
      std::memcpy(nb + m.To.DataOffset, b + m.From.DataOffset, static_cast<size_t>(std::min(m.From.Size, m.To.Size)));
    }
  });
}

// Buffers are made on the first write. NewBuffer may replace the heap, so the heap is fetched
// again afterwards; the entry reference stays good because only the entry's content changes.
char* TcxDataStorage::EnsureBuffer(int32_t AIndex) {
  TcxValueDefs* defs = DefsForRecord(AIndex);
  THandle& h = BufferSlot(AIndex);
  if (!h) h = NewBuffer(defs);
  return RecordHeapOf(defs)->At(h);
}

// A new record has no buffer yet, unless ids are on: giving it an id creates one at once.
int32_t TcxDataStorage::AddRecord() {
  FBuffers.push_back(0);
  const int32_t index = RecordCount() - 1;
  if (FRecordIdsOn) AssignMissingIds(index);
  return index;
}

int32_t TcxDataStorage::InsertEmptyRecord(int32_t AIndex) {
  FBuffers.insert(static_cast<size_t>(AIndex), 0);
  if (FRecordIdsOn) AssignMissingIds(AIndex);
  return AIndex;
}

void TcxDataStorage::RemoveRecord(int32_t AIndex) {
  // An internal entry stays and only loses its buffer, because removing it would renumber the
  // other internal records. A main entry is erased and the later records move down by one.
  if (AIndex < 0) {
    FreeBuffer(BufferSlot(AIndex), FInternalDefs);
    return;
  }
  FreeBuffer(BufferSlot(AIndex), FMainDefs);
  FBuffers.erase(static_cast<size_t>(AIndex));
  ResetIdCounterIfEmpty();
}

// A negative count is taken as 0. Surplus records are removed from the end, so the remaining ones
// keep their indexes.
void TcxDataStorage::ResizeTo(int32_t ACount) {
  if (ACount < 0) ACount = 0;
  if (ACount > RecordCount()) FBuffers.reserve(static_cast<size_t>(ACount));
  while (RecordCount() < ACount) AddRecord();
  while (RecordCount() > ACount) RemoveRecord(RecordCount() - 1);
}

int32_t TcxDataStorage::NewInternalRecord() {
  // Internal indexes start at -1, so 0 can stand for nothing found.
  int32_t index = 0;
  for (int32_t i = -1; i >= -InternalRecordCount(); --i) {
    char* b = BufferOf(i);
    // An entry is free if it has no buffer or its in-use bit is off.
    if (!b || !(b[0] & 1)) {
      index = i;
      break;
    }
  }
  if (index == 0) {
    FInternalBuffers.push_back(0);
    // The new entry is the last one: with two entries before, the count is now 3 and the index -3.
    index = -InternalRecordCount();
  }
  // Without this mark the next call would hand out the same record again.
  EnsureBuffer(index)[0] |= 1;
  return index;
}

// An index outside the internal records is ignored. The in-use mark goes with the buffer, which
// frees the entry for NewInternalRecord.
void TcxDataStorage::FreeInternalRecord(int32_t AIndex) {
  if (AIndex < 0 && -AIndex <= InternalRecordCount()) FreeBuffer(BufferSlot(AIndex), FInternalDefs);
}

void TcxDataStorage::Reset(bool AKeepInternal) {
  if (!AKeepInternal) DropInternalRecords();
  DropRecords(true);
}

void TcxDataStorage::DropInternalRecords() {
  FreeAllBuffers(FInternalBuffers, FInternalDefs);
  FInternalBuffers.clear();
  // Raised after the list is cleared, so a handler finds no internal records left.
  if (OnInternalRecordsCleared.Assigned()) OnInternalRecordsCleared(this);
}

// With ARemoveEntries false the record count stays and only the contents go. The ids go with the
// buffers, so records that stay are numbered anew: three records with ids 1 to 3 become 4 to 6, as
// the counter restarts only when the list is empty.
void TcxDataStorage::DropRecords(bool ARemoveEntries) {
  FreeAllBuffers(FBuffers, FMainDefs);
  if (ARemoveEntries) FBuffers.clear();
  ResetIdCounterIfEmpty();
  if (FRecordIdsOn) AssignMissingIds(-1);
}

// Callers may pass a main def for an internal record; it is swapped here for its mirror, whose
// offsets fit that record. False means no def was given or it has no mirror.
bool TcxDataStorage::ResolveDef(int32_t AIndex, TcxValueDef*& ADef) const {
  if (ADef && !ADef->Is<TcxInternalValueDef>() && AIndex < 0) ADef = FInternalDefs->FindByLink(ADef);
  return ADef != nullptr;
}

// Reading never creates a buffer: a record without one gives Null, as does a def without a slot.
Variant TcxDataStorage::RecordValue(int32_t AIndex, TcxValueDef* ADef) {
  const char* b = BufferOf(AIndex);
  if (b && ResolveDef(AIndex, ADef) && ADef->IsSlotted()) return ADef->ReadValue(b);
  return Null();
}

// The buffer is created even if it then turns out that the def has no slot and nothing is written.
void TcxDataStorage::PutRecordValue(int32_t AIndex, TcxValueDef* ADef, const Variant& AValue) {
  char* b = EnsureBuffer(AIndex);
  if (ResolveDef(AIndex, ADef) && ADef->IsSlotted()) ADef->WriteValue(b, AValue);
}

String TcxDataStorage::RecordText(int32_t AIndex, TcxValueDef* ADef) {
  const char* b = BufferOf(AIndex);
  if (b && ResolveDef(AIndex, ADef) && ADef->IsSlotted()) return ADef->ReadText(b);
  return String();
}

void TcxDataStorage::PutRecordText(int32_t AIndex, TcxValueDef* ADef, const String& AText) {
  char* b = EnsureBuffer(AIndex);
  // Without room for a display text the text is dropped.
  if (ResolveDef(AIndex, ADef) && ADef->HasTextHolder()) ADef->WriteText(b, AText);
}

int32_t TcxDataStorage::CompareRecords(int32_t AIndex1, int32_t AIndex2, TcxValueDef* ADef) {
  const char* b1 = BufferOf(AIndex1);
  const char* b2 = BufferOf(AIndex2);
  // A record without a buffer sorts before one that has a buffer, and two such records are equal.
  if (!b1) return b2 ? -1 : 0;
  if (!b2) return 1;
  TcxValueDef* d1 = ADef;
  TcxValueDef* d2 = ADef;
  // A def that one of the records does not have cannot order them, so they count as equal.
  if (!ResolveDef(AIndex1, d1) || !ResolveDef(AIndex2, d2)) return 0;
  if (d1 == d2) return d1->CompareInRecords(b1, b2);
  // One side is an internal record: its def mirrors the other at another offset.
  const bool n1 = d1->IsNullAt(b1), n2 = d2->IsNullAt(b2);
  if (n1) return n2 ? 0 : -1;
  if (n2) return 1;
  return d1->TypeClass()->CompareCells(d1->DataOf(b1), d2->DataOf(b2));
}

// Gives a reference for CompareNullable; false stands for null. It points into the buffer or at
// the cell's holder, so it is good only until the value is written or the buffers move.
bool TcxDataStorage::CompareRef(int32_t AIndex, TcxValueDef* ADef, const void*& ARef) {
  ARef = nullptr;
  const char* b = BufferOf(AIndex);
  if (!b || !ResolveDef(AIndex, ADef) || ADef->IsNullAt(b)) return false;
  ARef = ADef->DataOf(b);
  ADef->TypeClass()->CellToRef(ARef);
  return true;
}

// Usable only while record ids are on, since otherwise no bytes are set aside at that offset.
// Creates the buffer if the record has none.
int32_t TcxDataStorage::IdOfRecord(int32_t AIndex) {
  int32_t id;
  char* b = EnsureBuffer(AIndex);
  std::memcpy(&id, b + DefsForRecord(AIndex)->IdOffset(), 4);
  return id;
}

void TcxDataStorage::AssignRecordId(int32_t AIndex, int32_t AId) {
  char* b = EnsureBuffer(AIndex);
  std::memcpy(b + DefsForRecord(AIndex)->IdOffset(), &AId, 4);
}

void TcxDataStorage::AssignMissingIds(int32_t AIndex) {
  if (!FRecordIdsOn) return;
  // A negative index means all main records. An id of 0 means that none was given yet, so existing
  // ids are kept.
  const int32_t from = AIndex < 0 ? 0 : AIndex;
  const int32_t to = AIndex < 0 ? RecordCount() - 1 : AIndex;
  for (int32_t i = from; i <= to; ++i)
    if (IdOfRecord(i) == 0) AssignRecordId(i, FNextRecordId++);
}

void TcxDataStorage::ResetIdCounterIfEmpty() {
  if (FBuffers.empty()) FNextRecordId = 1;
}

void TcxDataStorage::AdvanceIdCounter(int32_t AId) {
  // Keeps the counter past each id that was loaded: with the counter at 3, loading id 7 sets it to
  // 8.
  if (AId >= FNextRecordId) FNextRecordId = AId + 1;
}

void TcxDataStorage::FillRecord(int32_t AIndex, TcxValueDefReader* AReader, bool ANonInternalOnly) {
  // The buffer address is held for the whole loop, so the reader must not add or remove defs or
  // otherwise make the buffers move.
  char* b = EnsureBuffer(AIndex);
  TcxValueDefs* defs = DefsForRecord(AIndex);
  for (TcxValueDef* d : defs->FItems) {
    if (!d->IsSlotted()) continue;
    if (ANonInternalOnly && AReader->SkipsDef(d)) continue;
    d->WriteValue(b, AReader->ReadDefValue(d));
    if (d->KeepsText()) d->WriteText(b, AReader->ReadDefText(d));
  }
}

// Reads what SaveRecord wrote: the no-buffer flag, the id, then the defs with their texts. Both
// sides need the same setting of record ids and the same defs in the same order, since the stream
// names neither.
void TcxDataStorage::LoadRecord(int32_t AIndex, TStream* AStream) {
  const bool noBuffer = StreamReadBoolean(AStream);
  THandle& slot = BufferSlot(AIndex);
  TcxValueDefs* defs = DefsForRecord(AIndex);
  if (noBuffer) {
    // The record had no buffer when it was saved, so what it holds now is dropped.
    FreeBuffer(slot, defs);
    return;
  }
  char* b = EnsureBuffer(AIndex);
  if (FRecordIdsOn) {
    const int32_t id = StreamReadInt32(AStream);
    AssignRecordId(AIndex, id);
    // Without this a record added later could get an id that was just loaded.
    AdvanceIdCounter(id);
  }
  for (int32_t i = 0; i < defs->Count(); ++i) {
    // Asked through Defs, so that an open stream order applies to main records.
    TcxValueDef* d = defs->Defs(i);
    if (!d->Streamed() || !d->IsSlotted()) continue;
    d->LoadFromStream(b, AStream);
    if (d->KeepsText()) d->LoadTextFromStream(b, AStream);
  }
}

void TcxDataStorage::SaveRecord(int32_t AIndex, TStream* AStream) {
  const char* b = BufferOf(AIndex);
  // True means that no buffer, and so nothing more, follows for this record.
  StreamWriteBoolean(AStream, b == nullptr);
  if (!b) return;
  if (FRecordIdsOn) StreamWriteInt32(AStream, IdOfRecord(AIndex));
  TcxValueDefs* defs = DefsForRecord(AIndex);
  for (int32_t i = 0; i < defs->Count(); ++i) {
    TcxValueDef* d = defs->Defs(i);
    if (!d->Streamed() || !d->IsSlotted()) continue;
    d->SaveToStream(b, AStream);
    if (d->KeepsText()) d->SaveTextToStream(b, AStream);
  }
}

// Sorts a copy, so the layout is not touched, and defs that compare equal keep their layout order.
// A def added or removed while the order is open is not reflected in the copy.
void TcxDataStorage::OpenStreamOrder(TcxDataStorageCompareDefs ACompare) {
  FStreamOrder = FMainDefs->FItems;
  std::stable_sort(FStreamOrder.begin(), FStreamOrder.end(),
                   [&](TcxValueDef* a, TcxValueDef* b) { return ACompare(a, b) < 0; });
  FStreamOrderOpen = true;
}

void TcxDataStorage::CloseStreamOrder() {
  FStreamOrder.clear();
  FStreamOrderOpen = false;
}

void TcxDataStorage::SetSlottedOnly(bool AValue) {
  if (FSlottedOnly == AValue) return;
  // The buffers go while the old mode still holds, because releasing a cell asks IsSlotted, which
  // depends on the mode. The record count stays.
  DropRecords(false);
  FSlottedOnly = AValue;
  // The internal mirrors are created as slotted, so this mode does not change their layout.
  LayoutDefs(FMainDefs);
}

void TcxDataStorage::SetRecordIdsOn(bool AValue) {
  if (FRecordIdsOn == AValue) return;
  // Done under the old layout, where the contents can still be found.
  DropRecords(false);
  // The internal records' header changes too: laid out under the old one, their values would be read
  // from the wrong places.
  if (!FInternalBuffers.empty()) DropInternalRecords();
  FRecordIdsOn = AValue;
  LayoutDefs(FMainDefs);
  LayoutDefs(FInternalDefs);
  // With ids just switched on, the records that stayed get theirs now; switched off, this does
  // nothing.
  AssignMissingIds(-1);
}

void TcxDataStorage::OpenSlot(TcxValueDefs* ADefs, TcxValueDef* ADef) {
  // The main def becomes the link of its mirror, which is how ResolveDef finds it. The inner Add
  // comes back here with the internal collection, and the test stops it.
  if (ADefs == FMainDefs) FInternalDefs->Add(ADef->TypeClass(), true, ADef->KeepsText(), ADef);
}

void TcxDataStorage::CloseSlot(TcxValueDefs* ADefs, TcxValueDef* ADef) {
  const bool isMain = ADefs == FMainDefs;
  if (isMain) {
    TcxValueDef* internal = FInternalDefs->FindByLink(ADef);
    // Freeing the mirror runs Detach on the internal collection, which releases and closes up the
    // cells there.
    if (internal) internal->Free();
  }
  if (!ADef->IsSlotted()) return;
  TBufferList& buffers = isMain ? FBuffers : FInternalBuffers;
  // The def going away is still counted, so less than 2 means that it is the last with a slot.
  // Whole buffers are then freed, while their entries stay.
  if (ADefs->SlottedCount() < 2) {
    for (size_t i = 0; i < buffers.size(); ++i) FreeBuffer(buffers[i], ADefs);
    return;
  }
  // Only this def's cells are released; Detach moves the others together afterwards.
  for (size_t i = 0; i < buffers.size(); ++i)
    if (const THandle h = buffers[i]) ADef->ReleaseValue(RecordHeapOf(ADefs)->At(h));
}

// ---------------------------------------------------------------------------------------------------
// TcxLookupList

bool TcxLookupList::Find(const Variant& AValue, int32_t& AIndex) const {
  int32_t l = 0, h = Count() - 1;
  while (l <= h) {
    const int32_t m = (l + h) / 2;
    const int32_t c = CompareVariantValues(FItems[static_cast<size_t>(m)].Value, AValue);
    if (c == 0) {
      AIndex = m;
      return true;
    }
    if (c < 0)
      l = m + 1;
    else
      h = m - 1;
  }
  AIndex = l;
  return false;
}

// Checks neither order nor duplicates; the index should come from a Find that failed for the same
// value, or later searches go astray.
void TcxLookupList::Insert(int32_t AIndex, const Variant& AValue, const String& AText) {
  FItems.insert(FItems.begin() + AIndex, TcxLookupListItem{AValue, AText});
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxValueTypeClassList)
RTL_DEFINE_CLASS(TcxValueDef)
RTL_DEFINE_CLASS(TcxInternalValueDef)
RTL_DEFINE_CLASS(TcxValueDefs)
RTL_DEFINE_CLASS(TcxInternalValueDefs)
RTL_DEFINE_CLASS(TcxValueDefReader)
RTL_DEFINE_CLASS(TcxDataStorage)
RTL_DEFINE_CLASS(TcxLookupList)

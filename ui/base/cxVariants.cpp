/*
 * Orders and compares variants, builds small variant arrays, and moves values to and from a
 * stream. Comparison runs through CompareVariantValues, which hands arrays to
 * CompareVariantArrays; that one calls back for each pair of elements, so nested arrays are
 * compared to any depth. The stream half has two layers: plain routines that read or write one
 * value of a type the caller already knows, and a tagged encoding in which a leading byte names
 * the kind. StreamWriteVariant and ReadTagged are the two ends of that encoding, so a tag or
 * layout changed in one must change in the other. Damaged input and values that cannot be written
 * end in exceptions, not in a partial result.
 */
#include "ui/base/cxVariants.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "rtl/SqlTimSt.h"
#include "rtl/FMTBcd.h"

// ---- comparison and tests ----------------------------------------------------------------------------

namespace {

// Values the platform cannot compare (a text that is no number against a number) still need one order, or a
// sort by them would depend on which value it happened to hold first: by type code, then by text.
int32_t CompareIncomparableVariants(const Variant& V1, const Variant& V2) {
  // The type code decides first, so values of different types never tie here, even when their
  // texts are the same. Text is only consulted within one type.
  const TVarType t1 = VarType(V1), t2 = VarType(V2);
  if (t1 != t2) return t1 < t2 ? -1 : 1;
  String s1, s2;
  try {
    s1 = VarToStr(V1);
    s2 = VarToStr(V2);
  } catch (const EVariantError&) {
    // Values of one type that have no text count as equal, which keeps the exception away from a
    // caller that is in the middle of sorting.
    return 0;
  }
  return s1 == s2 ? 0 : (s1 < s2 ? -1 : 1);
}

}  // namespace

// Returns a negative number, 0 or a positive number. A single array on either side is enough to
// leave for CompareVariantArrays, which calls back here only with two non-arrays or with elements,
// so the mutual recursion ends.
int32_t CompareVariantValues(const Variant& V1, const Variant& V2) {
  if (VarIsArray(V1) || VarIsArray(V2)) return CompareVariantArrays(V1, V2);
  try {
    // Equality is tested before the Null checks. After it, a Null on one side sorts first: Null
    // against 5 gives -1, and 5 against Null gives 1.
    if (V1 == V2) return 0;
    if (VarIsNull(V1)) return -1;
    if (VarIsNull(V2)) return 1;
    return V1 < V2 ? -1 : 1;
  } catch (const EVariantError&) {
    return CompareIncomparableVariants(V1, V2);
  }
}

bool VariantValuesEqual(const Variant& V1, const Variant& V2) { return CompareVariantValues(V1, V2) == 0; }

// Looser than VariantValuesEqual when a Boolean is involved: both sides become strings and the
// texts are compared, so a Boolean can match a string that spells it. A Null on either side skips
// this and goes through the ordinary comparison. A side that cannot become a string makes the pair
// unequal instead of raising.
bool VariantValuesEqualEx(const Variant& V1, const Variant& V2) {
  if (!VarIsNull(V1) && !VarIsNull(V2) && (VarType(V1) == varBoolean || VarType(V2) == varBoolean)) {
    try {
      return VarAsType(V1, varString).AsString() == VarAsType(V2, varString).AsString();
    } catch (const EVariantError&) {
      return false;
    }
  }
  return VariantValuesEqual(V1, V2);
}

// An array sorts after any non-array, and between two arrays the high bound counts before the
// contents. With zero-based arrays, [9] comes before [1, 1], because 0 - 1 gives -1 and no element
// is looked at. With equal high bounds the first differing pair decides.
int32_t CompareVariantArrays(const Variant& V1, const Variant& V2) {
  const bool array1 = VarIsArray(V1), array2 = VarIsArray(V2);
  if (array1 && !array2) return 1;
  if (!array1 && array2) return -1;
  if (!array1) return CompareVariantValues(V1, V2);
  const int32_t high1 = VarArrayHighBound(V1, 1), high2 = VarArrayHighBound(V2, 1);
  // The difference of the high bounds, kept within the result's range so that its sign never turns.
  if (high1 != high2)
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{high1} - high2, -INT32_MAX, INT32_MAX));
  // Arrays of this suite start at 0; an array that starts later is compared from its first element on.
  const int32_t low = std::max({0, VarArrayLowBound(V1, 1), VarArrayLowBound(V2, 1)});
  // The counter is 64 bits wide so that a high bound of INT32_MAX still ends the loop; a 32-bit
  // counter would overflow on the last increment. Two empty arrays, with a high bound of -1, skip
  // the loop and compare as equal.
  for (int64_t i = low; i <= high1; ++i) {
    const auto at = static_cast<int32_t>(i);
    int32_t r = CompareVariantValues(VarArrayGet(V1, {at}), VarArrayGet(V2, {at}));
    if (r != 0) return r;
  }
  return 0;
}

bool IsDateTimeVariant(const Variant& V) {
  TVarType t = VarType(V);
  return t == varDate || t == VarSQLTimeStamp();
}

bool IsNumericVariant(const Variant& V) { return VarIsNumeric(V) || VarType(V) == VarFMTBcd(); }

// Only Null and a string of length zero pass here; a string of spaces is not blank.
bool IsBlankVariant(const Variant& V) { return VarIsNull(V) || (VarIsStr(V) && V.AsString().empty()); }

// ---- builders ----------------------------------------------------------------------------------------

Variant CreateVariantPair(const Variant& V1, const Variant& V2) { return VarArrayOf({V1, V2}); }

Variant CreateVariantSingle(const Variant& V) { return VarArrayOf({V}); }

// The pair is complete before AResult is assigned, so AResult may be the same variable as V1 or
// V2.
void CreateVariantPair(const Variant& V1, const Variant& V2, Variant& AResult) { AResult = CreateVariantPair(V1, V2); }

void CreateVariantSingle(const Variant& V, Variant& AResult) { AResult = CreateVariantSingle(V); }

// Grows an array by one element by building a new one and copying, so each append costs time in
// proportion to the length. A value that is not an array, Null included, is replaced by a
// one-element array and does not become its first element.
void AppendVariantToArray(Variant& AArray, const Variant& AValue) {
  if (!VarIsArray(AArray)) {
    AArray = CreateVariantSingle(AValue);
    return;
  }
  const int32_t low = VarArrayLowBound(AArray, 1), high = VarArrayHighBound(AArray, 1);
  // The index of the new element equals the old element count. For [10, 20] the bounds are 0 and
  // 1, last is 2, and the result has bounds 0..2 with AValue at 2.
  const int32_t last = high - low + 1;
  Variant result = VarArrayCreate({0, last}, varVariant);
  for (int32_t i = std::max(low, 0); i <= std::min(high, last - 1); ++i) VarArrayPut(result, VarArrayGet(AArray, {i}), {i});
  VarArrayPut(result, AValue, {last});
  // AArray changes only now, so an exception during the copy leaves the caller's array as it was.
  AArray = std::move(result);
}

// ---- plain stream routines ---------------------------------------------------------------------------

namespace {
// The extended routines copy the first 10 bytes of a long double as they lie in memory. On a
// platform where long double has another format, the build stops here instead of producing
// unreadable streams.
static_assert(std::numeric_limits<long double>::digits == 64 && sizeof(long double) >= 10,
              "the 10-byte extended layout is the x87 80-bit format of long double");

// Being [[noreturn]], these two can close a switch in a function that returns a value, as in
// ReadTaggedCount.
[[noreturn]] void RaiseReadError() { throw EReadError(cxSReadError); }
[[noreturn]] void RaiseWriteError() { throw EWriteError(cxSWriteError); }

// Copies the bytes straight into the value, so the stream holds the machine's own byte order and T
// must be a plain type of fixed size.
template <class T>
T ReadValue(TStream* AStream) {
  T value;
  AStream->ReadBuffer(&value, sizeof(T));
  return value;
}

// T sets the number of bytes written. Callers name it explicitly where the argument's own type
// could give another width.
template <class T>
void WriteValue(TStream* AStream, T value) {
  AStream->WriteBuffer(&value, sizeof(T));
}

// A position beyond the end counts as nothing left, not as a negative number.
int64_t BytesLeft(TStream* AStream) { return std::max<int64_t>(AStream->Size() - AStream->Position(), 0); }

// A length read from the stream, checked against what is left: a negative one is damage (the text of the
// tagged stream's read error), one beyond the end fails as reading past the end does.
void CheckLength(TStream* AStream, int32_t count, int64_t unitSize) {
  if (count < 0) RaiseReadError();
  // The product is taken in 64 bits: 1,500,000,000 units of 2 bytes would not fit in 32. Ten units
  // of 2 bytes with 16 bytes left raise, since 20 > 16.
  if (static_cast<int64_t>(count) * unitSize > BytesLeft(AStream)) throw EReadError("Stream read error");
}

// The check comes before the string is allocated, so a damaged length cannot ask for more memory
// than the stream has bytes.
String ReadBytes(TStream* AStream, int32_t length) {
  CheckLength(AStream, length, 1);
  String s(static_cast<size_t>(length), '\0');
  if (length > 0) AStream->ReadBuffer(s.data(), length);
  return s;
}

// The length counts 16-bit units, not bytes, hence the unit size of 2 in the check and the
// doubling in the read.
WideString ReadWideChars(TStream* AStream, int32_t length) {
  CheckLength(AStream, length, 2);
  WideString s(static_cast<size_t>(length), u'\0');
  if (length > 0) AStream->ReadBuffer(s.data(), length * 2);
  return s;
}

void WriteWideChars(TStream* AStream, const WideString& AValue) {
  StreamWriteInt32(AStream, static_cast<int32_t>(AValue.size()));
  if (!AValue.empty()) AStream->WriteBuffer(AValue.data(), static_cast<int32_t>(AValue.size() * 2));
}
}  // namespace

// The layout is a 32-bit length followed by the bytes, with no terminator: "ab" takes 6 bytes. The
// length is read as an argument, so ReadBytes measures what is left after it.
String StreamReadAnsiString(TStream* AStream) { return ReadBytes(AStream, StreamReadInt32(AStream)); }
void StreamReadAnsiString(TStream* AStream, String& AValue) { AValue = StreamReadAnsiString(AStream); }
void StreamWriteAnsiString(TStream* AStream, const String& AValue) {
  StreamWriteInt32(AStream, static_cast<int32_t>(AValue.size()));
  if (!AValue.empty()) AStream->WriteBuffer(AValue.data(), static_cast<int32_t>(AValue.size()));
}

WideString StreamReadWideString(TStream* AStream) { return ReadWideChars(AStream, StreamReadInt32(AStream)); }
void StreamReadWideString(TStream* AStream, WideString& AValue) { AValue = StreamReadWideString(AStream); }
void StreamWriteWideString(TStream* AStream, const WideString& AValue) { WriteWideChars(AStream, AValue); }

// Any non-zero byte reads as true, while the writer produces only 0 and 1.
bool StreamReadBoolean(TStream* AStream) { return ReadValue<uint8_t>(AStream) != 0; }
void StreamReadBoolean(TStream* AStream, bool& AValue) { AValue = StreamReadBoolean(AStream); }
void StreamWriteBoolean(TStream* AStream, bool AValue) { WriteValue<uint8_t>(AStream, AValue ? 1 : 0); }

uint8_t StreamReadByte(TStream* AStream) { return ReadValue<uint8_t>(AStream); }
void StreamReadByte(TStream* AStream, uint8_t& AValue) { AValue = StreamReadByte(AStream); }
void StreamWriteByte(TStream* AStream, uint8_t AValue) { WriteValue(AStream, AValue); }

int16_t StreamReadSmallInt(TStream* AStream) { return ReadValue<int16_t>(AStream); }
void StreamReadSmallInt(TStream* AStream, int16_t& AValue) { AValue = StreamReadSmallInt(AStream); }
void StreamWriteSmallInt(TStream* AStream, int16_t AValue) { WriteValue(AStream, AValue); }

uint16_t StreamReadWord(TStream* AStream) { return ReadValue<uint16_t>(AStream); }
void StreamReadWord(TStream* AStream, uint16_t& AValue) { AValue = StreamReadWord(AStream); }
void StreamWriteWord(TStream* AStream, uint16_t AValue) { WriteValue(AStream, AValue); }

int32_t StreamReadInt32(TStream* AStream) { return ReadValue<int32_t>(AStream); }
void StreamReadInt32(TStream* AStream, int32_t& AValue) { AValue = StreamReadInt32(AStream); }
void StreamWriteInt32(TStream* AStream, int32_t AValue) { WriteValue(AStream, AValue); }

int64_t StreamReadInt64(TStream* AStream) { return ReadValue<int64_t>(AStream); }
void StreamReadInt64(TStream* AStream, int64_t& AValue) { AValue = StreamReadInt64(AStream); }
void StreamWriteInt64(TStream* AStream, int64_t AValue) { WriteValue(AStream, AValue); }

// The scaled integer inside the Currency travels as it is, so no rounding takes place either way.
Currency StreamReadCurrency(TStream* AStream) { return Currency::FromScaled(ReadValue<int64_t>(AStream)); }
void StreamReadCurrency(TStream* AStream, Currency& AValue) { AValue = StreamReadCurrency(AStream); }
void StreamWriteCurrency(TStream* AStream, Currency AValue) { WriteValue(AStream, AValue.Value); }

TDateTime StreamReadDateTime(TStream* AStream) { return ReadValue<double>(AStream); }
void StreamReadDateTime(TStream* AStream, TDateTime& AValue) { AValue = StreamReadDateTime(AStream); }
void StreamWriteDateTime(TStream* AStream, TDateTime AValue) { WriteValue<double>(AStream, AValue); }

long double StreamReadExtended(TStream* AStream) {
  uint8_t bytes[10];
  AStream->ReadBuffer(bytes, 10);
  // A long double usually occupies more than 10 bytes; starting from zero gives the bytes that the
  // copy does not reach a defined content.
  long double value = 0;
  std::memcpy(&value, bytes, 10);
  return value;
}
void StreamReadExtended(TStream* AStream, long double& AValue) { AValue = StreamReadExtended(AStream); }
void StreamWriteExtended(TStream* AStream, long double AValue) {
  uint8_t bytes[10];
  std::memcpy(bytes, &AValue, 10);
  AStream->WriteBuffer(bytes, 10);
}

// ---- the tagged encoding -----------------------------------------------------------------------------

namespace {
void WriteTag(TStream* AStream, uint8_t tag) { StreamWriteByte(AStream, tag); }

// Picks the narrowest width that holds the value, whatever the variant's own integer type was.
// With the tag, 127 takes 2 bytes, 128 takes 3 and 40000 takes 5.
void WriteTaggedInteger(TStream* AStream, int64_t value) {
  if (value >= -128 && value <= 127) {
    WriteTag(AStream, cxvtInt8);
    WriteValue<int8_t>(AStream, static_cast<int8_t>(value));
  } else if (value >= -32768 && value <= 32767) {
    WriteTag(AStream, cxvtInt16);
    WriteValue<int16_t>(AStream, static_cast<int16_t>(value));
  } else {
    WriteTag(AStream, cxvtInt32);
    WriteValue<int32_t>(AStream, static_cast<int32_t>(value));
  }
}

// Up to 255 characters the length fits in one byte; longer strings get another tag and a 32-bit
// length. A string of 255 takes 257 bytes in all, one of 256 takes 261.
void WriteTaggedString(TStream* AStream, const String& s) {
  if (s.size() <= 255) {
    WriteTag(AStream, cxvtString);
    StreamWriteByte(AStream, static_cast<uint8_t>(s.size()));
  } else {
    if (s.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) RaiseWriteError();
    WriteTag(AStream, cxvtLString);
    StreamWriteInt32(AStream, static_cast<int32_t>(s.size()));
  }
  if (!s.empty()) AStream->WriteBuffer(s.data(), static_cast<int32_t>(s.size()));
}

// A list count is a tagged integer of its own.
int32_t ReadTaggedCount(TStream* AStream) {
  switch (StreamReadByte(AStream)) {
    case cxvtInt8: return ReadValue<int8_t>(AStream);
    case cxvtInt16: return ReadValue<int16_t>(AStream);
    case cxvtInt32: return ReadValue<int32_t>(AStream);
    default: RaiseReadError();
  }
}

// Reads one value, calling itself for the elements of a list. The depth rises only with lists, and
// its limit keeps damaged input from exhausting the stack through endless nesting.
Variant ReadTagged(TStream* AStream, int32_t depth) {
  const uint8_t tag = StreamReadByte(AStream);
  switch (tag) {
    case cxvtNull: return Variant::Null();
    case cxvtList: {
      if (depth >= cxMaxVariantNesting) RaiseReadError();
      const int32_t count = ReadTaggedCount(AStream);
      // Every element takes at least its tag byte: a count beyond the bytes left is damage, found before
      // the array is made.
      CheckLength(AStream, count, 1);
      // The array is zero-based whatever bounds were written: one with bounds 1..3 comes back as
      // 0..2. A count of 0 gives bounds 0..-1, an empty array.
      Variant result = VarArrayCreate({0, count - 1}, varVariant);
      for (int32_t i = 0; i < count; ++i) VarArrayPut(result, ReadTagged(AStream, depth + 1), {i});
      return result;
    }
    case cxvtInt8: return Variant(ReadValue<int8_t>(AStream));
    case cxvtInt16: return Variant(ReadValue<int16_t>(AStream));
    case cxvtInt32: return Variant(ReadValue<int32_t>(AStream));
    // The stream holds 10 bytes, but the variant keeps a double. A value written from a double
    // survives unchanged, since the wider format holds each double exactly.
    case cxvtExtended: return Variant(static_cast<double>(StreamReadExtended(AStream)));
    case cxvtString: return Variant(ReadBytes(AStream, StreamReadByte(AStream)));
    case cxvtFalse: return Variant(false);
    case cxvtTrue: return Variant(true);
    case cxvtLString: return Variant(ReadBytes(AStream, StreamReadInt32(AStream)));
    // An unassigned variant has a tag separate from Null's, so the two stay distinct across a
    // round trip.
    case cxvtNil: return Variant();
    case cxvtSingle: return Variant(ReadValue<float>(AStream));
    case cxvtCurrency: return Variant(StreamReadCurrency(AStream));
    case cxvtDate: return Variant::FromDateTime(StreamReadDateTime(AStream));
    case cxvtWString: return Variant(ReadWideChars(AStream, StreamReadInt32(AStream)));
    default: RaiseReadError();
  }
}
}  // namespace

Variant StreamReadVariant(TStream* AStream) { return ReadTagged(AStream, 0); }
// AValue is assigned only once the whole value has been read. A failure leaves it untouched,
// though the stream has moved on.
void StreamReadVariant(TStream* AStream, Variant& AValue) { AValue = StreamReadVariant(AStream); }

void StreamWriteVariant(TStream* AStream, const Variant& AValue) {
  if (VarIsArray(AValue)) {
    // Checked before the list tag goes out, so an array of several dimensions writes nothing of
    // its own.
    if (VarArrayDimCount(AValue) != 1) RaiseWriteError();
    const int32_t low = VarArrayLowBound(AValue, 1), high = VarArrayHighBound(AValue, 1);
    WriteTag(AStream, cxvtList);
    WriteTaggedInteger(AStream, static_cast<int64_t>(high) - low + 1);
    // Each element carries its own tag, so a list may mix kinds and hold further lists.
    for (int64_t i = low; i <= high; ++i) StreamWriteVariant(AStream, VarArrayGet(AValue, {static_cast<int32_t>(i)}));
    return;
  }
  // The mask removes the flag bits above the type code, which would otherwise keep the value from
  // matching its case.
  switch (VarType(AValue) & varTypeMask) {
    case varEmpty: WriteTag(AStream, cxvtNil); return;
    case varNull: WriteTag(AStream, cxvtNull); return;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte: WriteTaggedInteger(AStream, AValue.AsInt64()); return;
    case varSingle:
      WriteTag(AStream, cxvtSingle);
      WriteValue<float>(AStream, AValue.RawData().f);
      return;
    case varDouble:
      WriteTag(AStream, cxvtExtended);
      StreamWriteExtended(AStream, AValue.AsDouble());
      return;
    case varCurrency:
      WriteTag(AStream, cxvtCurrency);
      StreamWriteCurrency(AStream, AValue.AsCurrency());
      return;
    case varDate:
      WriteTag(AStream, cxvtDate);
      StreamWriteDateTime(AStream, AValue.AsDateTime());
      return;
    case varOleStr:
      WriteTag(AStream, cxvtWString);
      WriteWideChars(AStream, AValue.AsWideString());
      return;
    case varBoolean: WriteTag(AStream, AValue.AsBoolean() ? cxvtTrue : cxvtFalse); return;
    case varString: WriteTaggedString(AStream, AValue.AsString()); return;
    // A 64-bit integer is among these, so it reads back as a string and not as a number. The
    // conversion finishes before any byte is written, so a value without a text leaves no stray
    // tag behind.
    default: {
      // Every other kind travels as its text.
      String text;
      try {
        text = VarToStr(AValue);
      } catch (const EVariantError&) {
        RaiseWriteError();
      }
      WriteTaggedString(AStream, text);
    }
  }
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxFiler)
RTL_DEFINE_CLASS(TcxReader)
RTL_DEFINE_CLASS(TcxWriter)

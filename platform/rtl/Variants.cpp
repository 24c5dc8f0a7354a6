/*
 * Implements a dynamically typed value as a type code plus a raw data field that holds the value
 * itself or a pointer to a heap object it owns. The As methods, VarAsType and the operators share
 * one set of conversion functions. Comparison and arithmetic first sort both operands into a Kind,
 * then pick the number format to work in. In arithmetic Null yields Null and Empty takes a neutral
 * value, while impossible conversions and overflows raise exceptions through the rtl_variant
 * helpers. Copying clones a heap payload and moving hands it over, so copy, move and Clear must
 * agree on which type codes own memory.
 */
#include "rtl/Variants.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "rtl/FMTBcd.h"
#include "rtl/SqlTimSt.h"
#include "rtl/SysUtils.h"
#include "rtl/Utf8.h"
#include "rtl/VariantsImpl.h"

using namespace rtl_variant;

namespace {

using i128 = __int128;

// Values under these two codes live in a heap object behind the data pointer. A further code of
// this sort needs its own branch in copy assignment, Clear, the conversions, KindOf and
// VarTypeAsText.
constexpr TVarType kSQLTimeStamp = 0x010F;
constexpr TVarType kFMTBcd = 0x0110;

bool IsIntType(TVarType t) {
  switch (t) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord:
    case varInt64:
      return true;
    default:
      return false;
  }
}
bool IsStrType(TVarType t) { return t == varString || t == varOleStr; }

// These four accessors cast the data pointer without looking at the type code, so the caller must
// have tested VType first. The reference is good only while the variant keeps its value.
const String& StrOf(const Variant& v) { return *static_cast<const String*>(v.RawData().p); }
const WideString& WStrOf(const Variant& v) { return *static_cast<const WideString*>(v.RawData().p); }
const TBcd& BcdOf(const Variant& v) { return *static_cast<const TBcd*>(v.RawData().p); }
const TSQLTimeStamp& TsOf(const Variant& v) { return *static_cast<const TSQLTimeStamp*>(v.RawData().p); }

// Text of a string variant of either width.
String TextOf(const Variant& v) { return v.VType() == varString ? StrOf(v) : Utf16ToUtf8(WStrOf(v)); }

// Banker's rounding of a double to Int64, EVariantOverflowError outside the range.
int64_t RoundToInt64(double d) {
  // nearbyint follows the current rounding mode, which by default sends ties to the even
  // neighbour: 2.5 gives 2 and 3.5 gives 4.
  double r = std::nearbyint(d);
  // The upper bound is exclusive because 2^63 is representable as a double but not as an int64_t.
  // Writing the test as a negated range also catches NaN, for which both comparisons are false.
  if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) VariantOverflow();
  return static_cast<int64_t>(r);
}

// Rounds a count of ten-thousandths to whole units in integer arithmetic, with ties going to even.
// 25000 gives q = 2 and a remainder of 5000, a tie on an even q, so 2 stays; 35000 gives q = 3,
// which is odd, so it becomes 4. For -15000 the quotient -1 moves away from zero to -2.
int64_t CurrencyToInt64(int64_t scaled) {
  i128 q = scaled / 10000, r = scaled % 10000;
  i128 r2 = r < 0 ? -r : r;
  if (2 * r2 > 10000 || (2 * r2 == 10000 && q % 2 != 0)) q += scaled < 0 ? -1 : 1;
  return static_cast<int64_t>(q);
}

// Folds only the letters a to z, so the result does not depend on the locale and other bytes must
// match exactly.
bool AsciiSameText(const String& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

String TrimBlanks(const String& s) {
  size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
  // Empty or all-blank text has no first non-blank character, and substr with npos would throw.
  return b == String::npos ? String() : s.substr(b, e - b + 1);
}

// Accepts the words True and False in either case with blanks around them, and otherwise a number,
// where non-zero means true. On failure it returns false and leaves out unchanged.
bool TextToBoolImpl(const String& s, bool& out) {
  String t = TrimBlanks(s);
  if (AsciiSameText(t, "True")) return out = true, true;
  if (AsciiSameText(t, "False")) return out = false, true;
  double d;
  if (VariantTextToFloat(s, d)) return out = d != 0, true;
  return false;
}

// Converts to Int64 by the platform's rules, for an integer `target` (used in error texts).
int64_t ToInt64Impl(const Variant& v, TVarType target) {
  // Null and arrays match no branch below and end in a cast error. The result is not checked
  // against the range of target; AsInteger and VarAsType do that afterwards.
  const auto& d = v.RawData();
  TVarType t = v.VType();
  switch (t) {
    case varEmpty: return 0;
    // True is -1, all bits set, so bitwise operations on converted Booleans agree with the logical
    // ones.
    case varBoolean: return d.b ? -1 : 0;
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord:
    case varInt64:
      return d.i64;
    case varSingle: return RoundToInt64(d.f);
    case varDouble: case varDate: return RoundToInt64(d.d);
    case varCurrency: return CurrencyToInt64(d.i64);
    case varString: case varOleStr: {
      String s = TextOf(v);
      int64_t i;
      // The integer parser goes first because a double cannot hold every integer above 2^53. Text
      // that only the float parser accepts is rounded, so a parsed 2.5 gives 2.
      if (VariantTextToInt64(s, i)) return i;
      double f;
      if (VariantTextToFloat(s, f)) return RoundToInt64(f);
      VariantCastError(t, target);
    }
    default:
      if (t == kFMTBcd) {
        TBcd n;
        // The BCD is brought to zero decimals first so that its text is a plain integer. The fixed
        // English settings keep that text independent of the user's locale.
        if (!NormalizeBcd(BcdOf(v), n, 64, 0)) VariantOverflow();
        String s = BcdToStr(n, TFormatSettings::English());
        int64_t i;
        // The text came from a valid number, so a failed parse here is reported as an overflow and
        // not as a cast error.
        if (!VariantTextToInt64(s, i)) VariantOverflow();
        return i;
      }
      // A time stamp is read as a date-time number, so its time of day is rounded into the day
      // count.
      if (t == kSQLTimeStamp) return RoundToInt64(SQLTimeStampToDateTime(TsOf(v)));
      VariantCastError(t, target);
  }
}

double ToDoubleImpl(const Variant& v, TVarType target) {
  // The target has two roles here: it is named in the error text, and varDate makes string
  // operands go through the date parser instead of the number parser.
  const auto& d = v.RawData();
  TVarType t = v.VType();
  switch (t) {
    case varEmpty: return 0;
    case varBoolean: return d.b ? -1 : 0;
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord:
    case varInt64:
      return static_cast<double>(d.i64);
    case varSingle: return d.f;
    case varDouble: case varDate: return d.d;
    case varCurrency: return Currency::FromScaled(d.i64).ToDouble();
    case varString: case varOleStr: {
      double f;
      if (target == varDate) {
        if (VariantTextToDate(TextOf(v), f)) return f;
      } else if (VariantTextToFloat(TextOf(v), f)) {
        return f;
      }
      VariantCastError(t, target);
    }
    default:
      if (t == kFMTBcd) return BcdToDouble(BcdOf(v));
      if (t == kSQLTimeStamp) return SQLTimeStampToDateTime(TsOf(v));
      VariantCastError(t, target);
  }
}

Currency ToCurrencyImpl(const Variant& v) {
  const auto& d = v.RawData();
  TVarType t = v.VType();
  // The largest whole number that still fits once scaled by 10000, which is 922337203685477.
  // Integers are tested against it before scaling, so the multiplication cannot overflow.
  constexpr int64_t kMaxUnits = std::numeric_limits<int64_t>::max() / 10000;
  switch (t) {
    case varEmpty: return Currency();
    case varBoolean: return Currency::FromInt(d.b ? -1 : 0);
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord:
    case varInt64:
      if (d.i64 > kMaxUnits || d.i64 < -kMaxUnits) VariantOverflow();
      return Currency::FromInt(d.i64);
    case varCurrency: return Currency::FromScaled(d.i64);
    case varString: case varOleStr: {
      Currency c;
      if (TryStrToCurr(TextOf(v), c)) return c;
      double f;
      if (VariantTextToFloat(TextOf(v), f)) VariantOverflow();  // a number, just too large
      VariantCastError(t, varCurrency);
    }
    default: {
      // BCD is converted directly, since a detour through double could lose decimal digits.
      if (t == kFMTBcd) {
        Currency c;
        if (!BCDToCurr(BcdOf(v), c)) VariantOverflow();
        return c;
      }
      double r = std::nearbyint(ToDoubleImpl(v, varCurrency) * 10000.0);
      if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) VariantOverflow();
      return Currency::FromScaled(static_cast<int64_t>(r));
    }
  }
}

bool ToBoolImpl(const Variant& v) {
  const auto& d = v.RawData();
  TVarType t = v.VType();
  switch (t) {
    case varEmpty: return false;
    case varBoolean: return d.b;
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord:
    // Currency shares the integer test because its scaled count sits in the same field, so even
    // 0.0001, stored as 1, is true.
    case varInt64: case varCurrency:
      return d.i64 != 0;
    case varSingle: return d.f != 0;
    case varDouble: case varDate: return d.d != 0;
    case varString: case varOleStr: {
      bool b;
      if (TextToBoolImpl(TextOf(v), b)) return b;
      VariantCastError(t, varBoolean);
    }
    default:
      return ToDoubleImpl(v, varBoolean) != 0;
  }
}

String ToStrImpl(const Variant& v) {
  const auto& d = v.RawData();
  TVarType t = v.VType();
  switch (t) {
    // Empty turns into empty text, while Null has no case here and raises a cast error. Callers
    // that want a softer answer for Null must test for it first, as VarToStrDef does.
    case varEmpty: return String();
    case varBoolean: return d.b ? "True" : "False";
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord:
    case varInt64:
      return std::to_string(d.i64);
    case varSingle: return VariantSingleText(d.f);
    case varDouble: return VariantFloatText(d.d);
    case varCurrency: return CurrToStr(Currency::FromScaled(d.i64));
    case varDate: return VariantDateText(d.d);
    case varString: return StrOf(v);
    case varOleStr: return Utf16ToUtf8(WStrOf(v));
    default:
      if (t == kFMTBcd) return BcdToStr(BcdOf(v));
      if (t == kSQLTimeStamp) return VariantDateText(SQLTimeStampToDateTime(TsOf(v)));
      VariantCastError(t, varString);
  }
}

// Every integer width is stored in the same 64-bit field, so nothing here stops a value that is
// too large for its type. The caller must have checked the range. VariantZeroOf also uses this for
// Currency, where v is a scaled count.
Variant MakeInt(TVarType type, int64_t v) {
  Variant::Data d;
  d.i64 = v;
  Variant r;
  r.SetRaw(type, d);
  return r;
}

Variant MakeDate(double v) {
  Variant::Data d;
  d.d = v;
  Variant r;
  r.SetRaw(varDate, d);
  return r;
}

// The smallest of Integer and Int64 that holds v, or Int64 when `wide`.
Variant IntResult(i128 v, bool wide) {
  // The test is made while the value is still 128 bits wide, because narrowing first would hide
  // the overflow.
  if (v < std::numeric_limits<int64_t>::min() || v > std::numeric_limits<int64_t>::max()) VariantOverflow();
  // With wide false, 2147483647 + 1 is returned as an Int64 of 2147483648. With wide true even a
  // small result stays Int64, so an Int64 operand never yields a narrower type.
  if (!wide && v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
    return MakeInt(varInteger, static_cast<int64_t>(v));
  return MakeInt(varInt64, static_cast<int64_t>(v));
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Errors and helpers shared by the implementation files

namespace rtl_variant {

// Builds texts such as "Could not convert variant of type (Null) into type (Integer)". It always
// throws, and the conversion functions rely on that where they call it in place of a return.
void VariantCastError(TVarType from, TVarType to) {
  throw EVariantTypeCastError("Could not convert variant of type (" + VarTypeAsText(from) + ") into type (" +
                              VarTypeAsText(to) + ")");
}
void VariantInvalidCast() { throw EVariantTypeCastError("Invalid variant type conversion"); }
void VariantInvalidOp() { throw EVariantInvalidOpError("Invalid variant operation"); }
void VariantOverflow() { throw EVariantOverflowError("Variant overflow"); }
void VariantInvalidArg() { throw EVariantInvalidArgError("Invalid argument"); }
void VariantBadIndex() { throw EVariantBadIndexError("Variant or safe array index out of bounds"); }

Variant VariantZeroOf(TVarType type) {
  switch (type) {
    case varVariant: return Variant();
    case varString: return Variant(String());
    case varOleStr: return Variant(WideString());
    case varBoolean: return Variant(false);
    case varSingle: return Variant(0.0f);
    case varDouble: return Variant(0.0);
    case varDate: return MakeDate(0);
    default:
      // Zero has the same representation for the integers and for Currency, whose scaled count is
      // also 0. Types not handled in this function raise an invalid cast.
      if (IsIntType(type) || type == varCurrency) return MakeInt(type, 0);
      if (type == kFMTBcd) return VarFMTBcdCreate(IntegerToBcd(0));
      VariantInvalidCast();
  }
}

}  // namespace rtl_variant

TVarType VarSQLTimeStamp() { return kSQLTimeStamp; }
TVarType VarFMTBcd() { return kFMTBcd; }

// ---------------------------------------------------------------------------------------------------
// Variant

Variant::Variant(const Variant& other) : FType(varEmpty) {
  // The assignment below works on an existing variant, so this one must already be a valid Empty
  // value that owns nothing.
  FData.i64 = 0;
  *this = other;
}

Variant& Variant::operator=(const Variant& other) {
  if (this == &other) return *this;
  // Starts as a plain bit copy, which is complete for values stored in place. For owning types the
  // pointer is then replaced by a clone, so two variants never share a payload. All cloning is
  // done before this object changes, so a failed allocation leaves the old value intact.
  Data d = other.FData;
  TVarType t = other.FType;
  if (t == varString)
    d.p = new String(*static_cast<const String*>(other.FData.p));
  else if (t == varOleStr)
    d.p = new WideString(*static_cast<const WideString*>(other.FData.p));
  else if (t & varArray)
    d.p = new ArrayData(*static_cast<const ArrayData*>(other.FData.p));
  else if (t == kFMTBcd)
    d.p = new TBcd(*static_cast<const TBcd*>(other.FData.p));
  else if (t == kSQLTimeStamp)
    d.p = new TSQLTimeStamp(*static_cast<const TSQLTimeStamp*>(other.FData.p));
  // Hands the new payload to this variant, which from here on is responsible for deleting it.
  SetRaw(t, d);
  return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept {
  if (this == &other) return *this;
  // The payload pointer is taken over without a copy. The source is then reset by hand and not
  // through Clear, which would delete the object that now belongs here.
  SetRaw(other.FType, other.FData);
  other.FType = varEmpty;
  other.FData.i64 = 0;
  return *this;
}

// Must delete exactly the types that copy assignment clones, each through its real type. Arrays
// are recognised by a flag bit whatever their element type. Because the variant ends up Empty, a
// second call deletes nothing.
void Variant::Clear() noexcept {
  if (FType == varString)
    delete static_cast<String*>(FData.p);
  else if (FType == varOleStr)
    delete static_cast<WideString*>(FData.p);
  else if (FType & varArray)
    delete static_cast<ArrayData*>(FData.p);
  else if (FType == kFMTBcd)
    delete static_cast<TBcd*>(FData.p);
  else if (FType == kSQLTimeStamp)
    delete static_cast<TSQLTimeStamp*>(FData.p);
  FType = varEmpty;
  FData.i64 = 0;
}

void Variant::InitString(const char* s, size_t n) {
  // The type code is set only after the allocation succeeds, so a throwing new leaves the code as
  // it was. An earlier payload is not released, so this is meant for a variant that owns nothing.
  FData.p = new String(s, n);
  FType = varString;
}

void Variant::InitWideString(const char16_t* s, size_t n) {
  FData.p = new WideString(s, n);
  FType = varOleStr;
}

void Variant::InitUInt64(uint64_t v) {
  // The value is stored as a signed Int64, so anything from 2^63 upwards raises an overflow
  // instead of turning negative.
  if (v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) VariantOverflow();
  FData.i64 = static_cast<int64_t>(v);
  FType = varInt64;
}

// The text must be a valid, zero-terminated string, since its length is found with strlen. The
// String overload passes the size along and so keeps embedded zero characters.
Variant::Variant(const char* s) : FType(varEmpty) { InitString(s, std::strlen(s)); }
Variant::Variant(const String& s) : FType(varEmpty) { InitString(s.data(), s.size()); }
Variant::Variant(String&& s) : FType(varString) { FData.p = new String(std::move(s)); }
Variant::Variant(const WideString& s) : FType(varOleStr) { FData.p = new WideString(s); }
Variant::Variant(const char16_t* s) : FType(varOleStr) { FData.p = new WideString(s); }

Variant Variant::FromDateTime(TDateTime dt) { return MakeDate(dt); }

Variant Variant::Null() {
  Variant v;
  v.FType = varNull;
  return v;
}

int32_t Variant::AsInteger() const {
  if (FType == varNull) VariantCastError(varNull, varInteger);
  int64_t v = ToInt64Impl(*this, varInteger);
  // Conversion runs at 64 bits and is narrowed only after this check, so 3000000000 raises an
  // overflow instead of wrapping.
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) VariantOverflow();
  return static_cast<int32_t>(v);
}

int64_t Variant::AsInt64() const {
  if (FType == varNull) VariantCastError(varNull, varInt64);
  return ToInt64Impl(*this, varInt64);
}

double Variant::AsDouble() const {
  if (FType == varNull) VariantCastError(varNull, varDouble);
  return ToDoubleImpl(*this, varDouble);
}

Currency Variant::AsCurrency() const {
  if (FType == varNull) VariantCastError(varNull, varCurrency);
  return ToCurrencyImpl(*this);
}

TDateTime Variant::AsDateTime() const {
  if (FType == varNull) VariantCastError(varNull, varDate);
  // Passing varDate makes text parse as a date. Numbers are taken as they are, as a date-time
  // value.
  return ToDoubleImpl(*this, varDate);
}

bool Variant::AsBoolean() const {
  if (FType == varNull) VariantCastError(varNull, varBoolean);
  return ToBoolImpl(*this);
}

String Variant::AsString() const {
  if (FType == varNull) VariantCastError(varNull, varString);
  return ToStrImpl(*this);
}

WideString Variant::AsWideString() const {
  // Wide text is returned directly, without a round trip through UTF-8. Other types are first
  // turned into UTF-8 text and then widened.
  if (FType == varOleStr) return WStrOf(*this);
  if (FType == varNull) VariantCastError(varNull, varOleStr);
  return Utf8ToUtf16(ToStrImpl(*this));
}

// ---------------------------------------------------------------------------------------------------
// Type tests and conversions

TVarType VarType(const Variant& v) { return v.VType(); }
bool VarIsNull(const Variant& v) { return v.VType() == varNull; }
bool VarIsEmpty(const Variant& v) { return v.VType() == varEmpty; }
// Gives the same answer as VarIsEmpty; Null does not count as clear.
bool VarIsClear(const Variant& v) { return v.VType() == varEmpty; }
bool VarIsOrdinal(const Variant& v) { return IsIntType(v.VType()) || v.VType() == varBoolean; }
bool VarIsFloat(const Variant& v) {
  TVarType t = v.VType();
  // Currency counts as a float in this test, although comparison and arithmetic treat it as a kind
  // of its own. Dates and BCD values are neither float nor numeric here.
  return t == varSingle || t == varDouble || t == varCurrency;
}
bool VarIsNumeric(const Variant& v) { return VarIsOrdinal(v) || VarIsFloat(v); }
bool VarIsStr(const Variant& v) { return IsStrType(v.VType()); }
bool VarIsArray(const Variant& v) { return (v.VType() & varArray) != 0; }
bool VarIsType(const Variant& v, TVarType type) { return v.VType() == type; }
bool VarIsType(const Variant& v, std::initializer_list<TVarType> types) {
  for (TVarType t : types)
    if (v.VType() == t) return true;
  return false;
}

String VarTypeAsText(TVarType type) {
  // Indexed directly by the type code, so the order of the names must follow the numeric values of
  // the codes.
  static const char* const kNames[] = {"Empty",   "Null",     "Smallint", "Integer", "Single",  "Double",
                                       "Currency", "Date",    "OleStr",   "Dispatch", "Error",  "Boolean",
                                       "Variant", "Unknown",  "Decimal",  "$000F",   "ShortInt", "Byte",
                                       "Word",    "LongWord", "Int64"};
  String prefix;
  if (type & varArray) prefix = "Array ";
  // The array prefix is added first, so a type with both flags reads "Ref to Array Integer".
  if (type & varByRef) prefix = "Ref to " + prefix;
  TVarType base = type & varTypeMask;
  if (base < sizeof kNames / sizeof kNames[0]) return prefix + kNames[base];
  if (base == varString) return prefix + "String";
  if (base == kFMTBcd) return prefix + "FMTBcdVariantType";
  if (base == kSQLTimeStamp) return prefix + "SQLTimeStampVariantType";
  // Room for the dollar sign, four hex digits and the terminator; snprintf would cut off anything
  // longer.
  char buf[8];
  std::snprintf(buf, sizeof buf, "$%04X", static_cast<unsigned>(base));
  return prefix + buf;
}

Variant VarAsType(const Variant& v, TVarType type) {
  TVarType t = v.VType();
  // The order of these early tests matters. A value of the requested type is copied even if it is
  // an array, while any other conversion involving arrays fails. The Empty, Null and Variant
  // targets come before the test for a Null source, so Null can still become Empty but not, say,
  // an Integer.
  if (t == type) return v;
  if ((t & varArray) || (type & varArray)) VariantCastError(t, type);
  if (type == varEmpty) return Variant();
  if (type == varNull) return Variant::Null();
  if (type == varVariant) return v;
  if (t == varNull) VariantCastError(varNull, type);
  switch (type) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord:
    case varInt64: {
      int64_t i = ToInt64Impl(v, type);
      // The full 64-bit range is the default and serves varInt64; the narrower types replace it
      // below.
      int64_t lo = std::numeric_limits<int64_t>::min(), hi = std::numeric_limits<int64_t>::max();
      switch (type) {
        case varSmallint: lo = INT16_MIN; hi = INT16_MAX; break;
        case varInteger: lo = INT32_MIN; hi = INT32_MAX; break;
        case varShortInt: lo = INT8_MIN; hi = INT8_MAX; break;
        case varByte: lo = 0; hi = UINT8_MAX; break;
        case varWord: lo = 0; hi = UINT16_MAX; break;
        case varLongWord: lo = 0; hi = UINT32_MAX; break;
        default: break;
      }
      // Out-of-range values raise instead of wrapping, so 300 cannot be turned into a Byte.
      if (i < lo || i > hi) VariantOverflow();
      return MakeInt(type, i);
    }
    case varSingle: {
      double d = ToDoubleImpl(v, type);
      // Only finite values can be too large for a Single; infinities and NaN pass through as
      // themselves.
      if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) VariantOverflow();
      return Variant(static_cast<float>(d));
    }
    case varDouble: return Variant(ToDoubleImpl(v, type));
    case varDate: return MakeDate(ToDoubleImpl(v, type));
    case varCurrency: return Variant(ToCurrencyImpl(v));
    case varBoolean: return Variant(ToBoolImpl(v));
    case varString: return Variant(ToStrImpl(v));
    case varOleStr: return Variant(v.AsWideString());
    default:
      if (type == kFMTBcd) return VarFMTBcdCreate(VarToBcd(v));
      // Asks for varDate so that text is parsed as a date and not as a number.
      if (type == kSQLTimeStamp) return VarSQLTimeStampCreate(ToDoubleImpl(v, varDate));
      VariantInvalidCast();
  }
}

String VarToStr(const Variant& v) { return VarToStrDef(v, String()); }

// Only Null is replaced by the default. Empty still gives empty text, and AsString, unlike this
// function, raises on Null.
String VarToStrDef(const Variant& v, const String& deflt) { return v.VType() == varNull ? deflt : ToStrImpl(v); }

WideString VarToWideStr(const Variant& v) {
  if (v.VType() == varNull) return WideString();
  return v.AsWideString();
}

TDateTime VarToDateTime(const Variant& v) { return v.AsDateTime(); }

// ---------------------------------------------------------------------------------------------------
// Comparison

namespace {

// Groups the type codes that compare and calculate alike, so the operators branch on pairs of
// kinds and not on pairs of types. Arrays and unknown codes become Other, which the operators
// reject.
enum class Kind { Null, Empty, Bool, Int, Cur, Float, Date, Str, Bcd, Other };

Kind KindOf(const Variant& v) {
  TVarType t = v.VType();
  if (t == varNull) return Kind::Null;
  if (t == varEmpty) return Kind::Empty;
  if (t == varBoolean) return Kind::Bool;
  if (IsIntType(t)) return Kind::Int;
  if (t == varCurrency) return Kind::Cur;
  if (t == varSingle || t == varDouble) return Kind::Float;
  if (t == varDate || t == kSQLTimeStamp) return Kind::Date;
  if (IsStrType(t)) return Kind::Str;
  if (t == kFMTBcd) return Kind::Bcd;
  return Kind::Other;
}

template <class T>
int Sign3(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// A number read exactly enough to compare: an integer, a currency count, a BCD or a floating value.
struct Num {
  // The kind decides which field counts: i for Int and for Cur, where it is a count of
  // ten-thousandths, f for Float and bcd for Bcd. A fresh Num of kind Int is zero, which
  // CompareImpl uses in place of Empty.
  explicit Num(Kind k) : kind(k) {}
  Kind kind;
  int64_t i = 0;
  long double f = 0;
  TBcd bcd;
};

Num NumOf(const Variant& v) {
  Num n(KindOf(v));
  // Reduces the operand to one of four kinds: Int, Cur, Float or Bcd. Empty and Booleans become
  // integers and dates become floats, while text becomes whichever number it parses as.
  switch (n.kind) {
    case Kind::Empty: n.kind = Kind::Int; break;
    case Kind::Bool: n.kind = Kind::Int; n.i = v.RawData().b ? -1 : 0; break;
    case Kind::Int: case Kind::Cur: n.i = v.RawData().i64; break;
    case Kind::Float: case Kind::Date: n.kind = Kind::Float; n.f = ToDoubleImpl(v, varDouble); break;
    case Kind::Bcd: n.bcd = BcdOf(v); break;
    case Kind::Str: {
      String s = TextOf(v);
      // Trying the integer parser first lets long digit strings compare exactly against integers.
      if (VariantTextToInt64(s, n.i)) {
        n.kind = Kind::Int;
      } else {
        double d;
        if (!VariantTextToFloat(s, d)) VariantCastError(v.VType(), varDouble);
        n.kind = Kind::Float;
        n.f = d;
      }
      break;
    }
    default: VariantInvalidOp();
  }
  return n;
}

long double FloatOf(const Num& n) {
  switch (n.kind) {
    case Kind::Int: return n.i;
    case Kind::Cur: return static_cast<long double>(n.i) / 10000;
    case Kind::Bcd: return BcdToDouble(n.bcd);
    default: return n.f;
  }
}

TBcd BcdOfNum(const Num& n) {
  if (n.kind == Kind::Bcd) return n.bcd;
  if (n.kind == Kind::Int) return IntegerToBcd(n.i);
  // CompareNum has dealt with Float before it calls this, so the kind left at this point is Cur.
  TBcd b;
  CurrToBCD(Currency::FromScaled(n.i), b);
  return b;
}

int CompareNum(const Num& a, const Num& b) {
  // The less exact format wins: one float makes the comparison a float one, and otherwise one BCD
  // makes it a BCD one. What remains is compared as whole numbers.
  if (a.kind == Kind::Float || b.kind == Kind::Float) return Sign3(FloatOf(a), FloatOf(b));
  if (a.kind == Kind::Bcd || b.kind == Kind::Bcd) return BcdCompare(BcdOfNum(a), BcdOfNum(b));
  i128 x = a.i, y = b.i;
  // Brings both sides to ten-thousandths: Currency 2.5 against integer 2 compares 25000 with
  // 20000. At 128 bits the multiplication cannot overflow.
  if (a.kind == Kind::Cur && b.kind == Kind::Int) y *= 10000;
  if (a.kind == Kind::Int && b.kind == Kind::Cur) x *= 10000;
  return Sign3(x, y);
}

// The ordering behind every comparison operator; Null orders below everything.
int CompareImpl(const Variant& a, const Variant& b) {
  Kind ka = KindOf(a), kb = KindOf(b);
  // This comes before the Null test, so comparing an array with Null raises instead of giving an
  // order.
  if (ka == Kind::Other || kb == Kind::Other) VariantInvalidOp();
  if (ka == Kind::Null || kb == Kind::Null) return ka == kb ? 0 : (ka == Kind::Null ? -1 : 1);
  if (ka == Kind::Empty && kb == Kind::Empty) return 0;
  // Swaps the operands and negates the answer, so only an Empty on the right needs handling below.
  // It recurses once at most, since two Empty values were dealt with above.
  if (ka == Kind::Empty) return -CompareImpl(b, a);
  if (kb == Kind::Empty) {
    // Empty equals empty text, False and zero, depending on what stands on the other side.
    if (ka == Kind::Str) return TextOf(a).empty() ? 0 : 1;
    if (ka == Kind::Bool) return a.RawData().b ? 1 : 0;
    return CompareNum(NumOf(a), Num(Kind::Int));
  }
  if (ka == Kind::Str && kb == Kind::Str) return AnsiCompareStr(TextOf(a), TextOf(b));
  if (ka == Kind::Bool || kb == Kind::Bool) {
    // Two Booleans order False before True. Against a number, though, True is read as -1 by NumOf
    // and so orders below 0.
    if (ka == Kind::Bool && kb == Kind::Bool) return Sign3(a.RawData().b, b.RawData().b);
    // The text is read as a Boolean, so text that is neither True, False nor a number raises a
    // cast error.
    if (ka == Kind::Str || kb == Kind::Str) return Sign3(ToBoolImpl(a), ToBoolImpl(b));
  }
  // Text next to a date is parsed as a date; next to a number it goes through NumOf below and is
  // parsed as a number.
  if ((ka == Kind::Str && kb == Kind::Date) || (ka == Kind::Date && kb == Kind::Str))
    return Sign3(ToDoubleImpl(a, varDate), ToDoubleImpl(b, varDate));
  return CompareNum(NumOf(a), NumOf(b));
}

}  // namespace

bool operator==(const Variant& a, const Variant& b) { return CompareImpl(a, b) == 0; }
bool operator<(const Variant& a, const Variant& b) { return CompareImpl(a, b) < 0; }
bool operator>(const Variant& a, const Variant& b) { return CompareImpl(a, b) > 0; }
bool operator<=(const Variant& a, const Variant& b) { return CompareImpl(a, b) <= 0; }
bool operator>=(const Variant& a, const Variant& b) { return CompareImpl(a, b) >= 0; }

// Stricter than the operators about missing values: Empty and Null equal only themselves. Empty
// against 0 gives vrNotEqual here, while == calls them equal. Null, too, is reported as not equal
// instead of less than.
TVariantRelationship VarCompareValue(const Variant& a, const Variant& b) {
  TVarType ta = a.VType(), tb = b.VType();
  if (ta == varEmpty) return tb == varEmpty ? vrEqual : vrNotEqual;
  if (ta == varNull) return tb == varNull ? vrEqual : vrNotEqual;
  if (tb == varEmpty || tb == varNull) return vrNotEqual;
  int c = CompareImpl(a, b);
  return c == 0 ? vrEqual : (c < 0 ? vrLessThan : vrGreaterThan);
}

// Follows the rule of VarCompareValue for Empty and Null, and leaves two real values to the ==
// operator.
bool VarSameValue(const Variant& a, const Variant& b) {
  TVarType ta = a.VType(), tb = b.VType();
  if (ta == varEmpty) return tb == varEmpty;
  if (ta == varNull) return tb == varNull;
  if (tb == varEmpty || tb == varNull) return false;
  return a == b;
}

// ---------------------------------------------------------------------------------------------------
// Arithmetic and logic

namespace {

enum class Op { Add, Sub, Mul, Div, IntDiv, Mod, And, Or, Xor };

// Empty stands for the neutral value of the other operand's kind.
Variant EmptyFor(const Variant& other) {
  // Empty plus the text "ab" is therefore "ab", while Empty plus 5 is 5. Kinds without a case of
  // their own, including a second Empty, get an Integer zero.
  switch (KindOf(other)) {
    case Kind::Str: return Variant(String());
    case Kind::Bool: return Variant(false);
    default: return MakeInt(varInteger, 0);
  }
}

// Reads an operand of an integer operation (div, mod, and, or, xor): floats and text are rounded.
int64_t IntOperand(const Variant& v) { return ToInt64Impl(v, varInt64); }

// Only the Int64 type itself makes a result wide. A LongWord operand does not, so its result drops
// to Integer when it fits.
bool WideInt(const Variant& v) { return v.VType() == varInt64; }

Variant Arith(Op op, const Variant& a0, const Variant& b0) {
  if (VarIsArray(a0) || VarIsArray(b0)) VariantInvalidOp();
  Kind ka = KindOf(a0), kb = KindOf(b0);
  if (ka == Kind::Other || kb == Kind::Other) VariantInvalidOp();
  // Null wins before any operand is converted or checked, so Null divided by zero is Null and
  // raises nothing.
  if (ka == Kind::Null || kb == Kind::Null) return Variant::Null();
  if (ka == Kind::Empty || kb == Kind::Empty) {
    Variant a = ka == Kind::Empty ? EmptyFor(b0) : a0;
    // Uses the already replaced a, so when both operands are Empty each becomes Integer zero.
    // Neither is Empty in the recursive call, which therefore goes only one level deep.
    Variant b = kb == Kind::Empty ? EmptyFor(a) : b0;
    return Arith(op, a, b);
  }
  const Variant& a = a0;
  const Variant& b = b0;

  switch (op) {
    case Op::And: case Op::Or: case Op::Xor: {
      // Logical only for two Booleans or a Boolean with text. A Boolean with a number is bitwise,
      // with True as -1, so True and 6 gives 6. Two strings are also combined bitwise, as
      // integers.
      bool boolish = (ka == Kind::Bool && kb == Kind::Bool) || (ka == Kind::Bool && kb == Kind::Str) ||
                     (ka == Kind::Str && kb == Kind::Bool);
      if (boolish) {
        bool x = ToBoolImpl(a), y = ToBoolImpl(b);
        return Variant(op == Op::And ? (x && y) : op == Op::Or ? (x || y) : (x != y));
      }
      int64_t x = IntOperand(a), y = IntOperand(b);
      int64_t r = op == Op::And ? (x & y) : op == Op::Or ? (x | y) : (x ^ y);
      return IntResult(r, WideInt(a) || WideInt(b));
    }
    case Op::IntDiv: case Op::Mod: {
      int64_t x = IntOperand(a), y = IntOperand(b);
      if (y == 0) throw EZeroDivide("Division by zero");
      // Dividing the smallest int64_t by -1 overflows, which is undefined in C++. Negating at 128
      // bits lets IntResult report it properly, and the remainder of a division by -1 is 0 in
      // every case.
      if (y == -1) return IntResult(op == Op::IntDiv ? -static_cast<i128>(x) : 0, WideInt(a) || WideInt(b));
      return IntResult(op == Op::IntDiv ? x / y : x % y, WideInt(a) || WideInt(b));
    }
    case Op::Div: {
      double x = ToDoubleImpl(a, varDouble), y = ToDoubleImpl(b, varDouble);
      // Zero divisors are caught by hand because plain floating-point division would return
      // infinity or NaN. A zero or NaN dividend gets the invalid-operation error, any other the
      // division-by-zero error.
      if (y == 0) {
        if (x == 0 || std::isnan(x)) throw EMathError("Invalid floating point operation");
        throw EZeroDivide("Floating point division by zero");
      }
      // The quotient is a Double even for two integers: 7 / 2 gives 3.5 and 6 / 2 gives 3.0.
      return Variant(x / y);
    }
    default: break;
  }

  // Only text plus text joins. Text with a number, or two texts under minus or times, continues
  // below as floating-point arithmetic. If either side is wide, the joined text is wide.
  if (op == Op::Add && ka == Kind::Str && kb == Kind::Str) {
    if (a.VType() == varOleStr || b.VType() == varOleStr) return Variant(a.AsWideString() + b.AsWideString());
    return Variant(TextOf(a) + TextOf(b));
  }

  // Dates: a date moved by a number stays a date; anything else about dates is a Double.
  if (ka == Kind::Date || kb == Kind::Date) {
    // Text is read as a number here, not as a date, because the target is varDouble.
    double x = ToDoubleImpl(a, varDouble), y = ToDoubleImpl(b, varDouble);
    double r = op == Op::Add ? x + y : op == Op::Sub ? x - y : x * y;
    // The inequality is true when exactly one side is a date. So date + 1 and date - 1 stay dates,
    // while date - date gives the days between them as a Double. 1 - date is also a Double.
    bool keepsDate = (op == Op::Add && (ka == Kind::Date) != (kb == Kind::Date)) ||
                     (op == Op::Sub && ka == Kind::Date && kb != Kind::Date);
    if (keepsDate && ka != Kind::Str && kb != Kind::Str) return MakeDate(r);
    return Variant(r);
  }

  bool anyFloat = ka == Kind::Float || kb == Kind::Float || ka == Kind::Str || kb == Kind::Str;
  if (ka == Kind::Bcd || kb == Kind::Bcd) {
    // BCD combined with an integer, Boolean, Currency or another BCD stays BCD. A float or text on
    // the other side turns the whole operation into Double.
    if (!anyFloat) {
      TBcd x = VarToBcd(a), y = VarToBcd(b), r;
      if (op == Op::Add) BcdAdd(x, y, r);
      else if (op == Op::Sub) BcdSubtract(x, y, r);
      else BcdMultiply(x, y, r);
      return VarFMTBcdCreate(r);
    }
    anyFloat = true;
  }
  if (anyFloat) {
    // Single survives only when both operands are Single; every other mix is calculated and
    // returned as Double.
    if (a.VType() == varSingle && b.VType() == varSingle) {
      float x = a.RawData().f, y = b.RawData().f;
      return Variant(op == Op::Add ? x + y : op == Op::Sub ? x - y : x * y);
    }
    double x = ToDoubleImpl(a, varDouble), y = ToDoubleImpl(b, varDouble);
    return Variant(op == Op::Add ? x + y : op == Op::Sub ? x - y : x * y);
  }
  if (ka == Kind::Cur || kb == Kind::Cur) {
    // Only Currency, integers and Booleans get this far, with at least one Currency among them. An
    // integer too large for Currency raises an overflow here.
    Currency x = ToCurrencyImpl(a), y = ToCurrencyImpl(b);
    try {
      if (op == Op::Mul) {
        if (ka == Kind::Cur && kb == Kind::Cur) return Variant(x * y);
        return Variant(ka == Kind::Cur ? x * IntOperand(b) : y * IntOperand(a));
      }
      // The sum of two 64-bit counts can need 65 bits, so it is formed at 128 bits and checked
      // before narrowing.
      i128 r = op == Op::Add ? static_cast<i128>(x.Value) + y.Value : static_cast<i128>(x.Value) - y.Value;
      if (r < std::numeric_limits<int64_t>::min() || r > std::numeric_limits<int64_t>::max()) VariantOverflow();
      return Variant(Currency::FromScaled(static_cast<int64_t>(r)));
    } catch (const EMathError&) {
      VariantOverflow();
    }
  }
  // Integers and Booleans.
  i128 x = IntOperand(a), y = IntOperand(b);
  // Even the product of two 64-bit values fits in 128 bits, so r is exact and IntResult alone
  // decides on type and overflow. True + True gives the Integer -2.
  i128 r = op == Op::Add ? x + y : op == Op::Sub ? x - y : x * y;
  return IntResult(r, WideInt(a) || WideInt(b));
}

}  // namespace

Variant operator+(const Variant& a, const Variant& b) { return Arith(Op::Add, a, b); }
Variant operator-(const Variant& a, const Variant& b) { return Arith(Op::Sub, a, b); }
Variant operator*(const Variant& a, const Variant& b) { return Arith(Op::Mul, a, b); }
Variant operator/(const Variant& a, const Variant& b) { return Arith(Op::Div, a, b); }
Variant operator%(const Variant& a, const Variant& b) { return Arith(Op::Mod, a, b); }
Variant operator&(const Variant& a, const Variant& b) { return Arith(Op::And, a, b); }
Variant operator|(const Variant& a, const Variant& b) { return Arith(Op::Or, a, b); }
Variant operator^(const Variant& a, const Variant& b) { return Arith(Op::Xor, a, b); }
Variant VarIntDiv(const Variant& a, const Variant& b) { return Arith(Op::IntDiv, a, b); }

Variant operator-(const Variant& a) {
  TVarType t = a.VType();
  switch (KindOf(a)) {
    case Kind::Null: return a;
    case Kind::Empty: return MakeInt(varInteger, 0);
    case Kind::Float:
      return t == varSingle ? Variant(-a.RawData().f) : Variant(-a.RawData().d);
    case Kind::Date:
      // A negated time stamp comes back as a plain date, because its value passes through a
      // double.
      return MakeDate(-ToDoubleImpl(a, varDate));
    case Kind::Cur:
      // The smallest 64-bit count has no positive counterpart, so negating it would overflow.
      if (a.RawData().i64 == std::numeric_limits<int64_t>::min()) VariantOverflow();
      return Variant(Currency::FromScaled(-a.RawData().i64));
    case Kind::Str: return Variant(-ToDoubleImpl(a, varDouble));
    case Kind::Bcd: {
      TBcd r = BcdOf(a);
      // Flips the sign bit, the top bit of this byte. Zero is left alone so that no negative zero
      // arises.
      if (BcdCompare(r, IntegerToBcd(0)) != 0) r.SignSpecialPlaces ^= 0x80;
      return VarFMTBcdCreate(r);
    }
    case Kind::Bool: case Kind::Int: {
      // Widening first makes the negation exact even for the smallest Int64, which IntResult then
      // rejects. True, being -1, becomes 1.
      i128 r = -static_cast<i128>(IntOperand(a));
      // Signed types keep their type while the result fits.
      if (t == varSmallint && r >= INT16_MIN && r <= INT16_MAX) return MakeInt(t, static_cast<int64_t>(r));
      // Negating the ShortInt -128 gives 128, which does not fit, so the result becomes an
      // Integer. Byte and Word operands have no such rule and go straight to IntResult.
      if (t == varShortInt && r >= INT8_MIN && r <= INT8_MAX) return MakeInt(t, static_cast<int64_t>(r));
      return IntResult(r, t == varInt64);
    }
    default: VariantInvalidOp();
  }
}

Variant operator~(const Variant& a) {
  switch (KindOf(a)) {
    case Kind::Null: return a;
    case Kind::Bool: return Variant(!a.RawData().b);
    case Kind::Str: {
      bool b;
      String s = TrimBlanks(TextOf(a));
      // Only the words themselves are inverted logically. Numeric text is inverted as an integer,
      // so "1" gives -2 and not False.
      if (AsciiSameText(s, "True") || AsciiSameText(s, "False")) {
        // Cannot fail, since the text has just been matched against both words, so b is set when
        // it is used.
        TextToBoolImpl(s, b);
        return Variant(!b);
      }
      return IntResult(~IntOperand(a), false);
    }
    case Kind::Other: VariantInvalidOp();
    default:
      if (VarIsArray(a)) VariantInvalidOp();
      // Other kinds are read as integers, with floats rounded first: 2.6 becomes 3 and then -4,
      // and Empty gives -1.
      return IntResult(~IntOperand(a), a.VType() == varInt64);
  }
}

// ---------------------------------------------------------------------------------------------------
// Custom kinds

Variant VarFMTBcdCreate(const TBcd& bcd) {
  Variant::Data d;
  // The variant owns its own copy, so the caller's BCD may change or go away afterwards.
  d.p = new TBcd(bcd);
  Variant r;
  r.SetRaw(kFMTBcd, d);
  return r;
}

bool VarIsFMTBcd(const Variant& v) { return v.VType() == kFMTBcd; }

TBcd VarToBcd(const Variant& v) {
  TVarType t = v.VType();
  if (t == kFMTBcd) return BcdOf(v);
  if (t == varNull) VariantCastError(t, kFMTBcd);
  // Integers and Currency are converted from their stored whole numbers, so no digits are lost on
  // the way through a double.
  if (t == varEmpty || t == varBoolean || IsIntType(t)) return IntegerToBcd(ToInt64Impl(v, kFMTBcd));
  if (t == varCurrency) {
    TBcd b;
    CurrToBCD(Currency::FromScaled(v.RawData().i64), b);
    return b;
  }
  if (IsStrType(t)) {
    TBcd b;
    // Text goes straight to BCD, which keeps decimal fractions such as 0.1 that a double can only
    // approximate.
    if (!TryStrToBcd(TextOf(v), b)) VariantCastError(t, kFMTBcd);
    return b;
  }
  // Leaves only floats, dates and time stamps for the last line, which goes through a double and
  // has no more precision than that.
  if (VarIsArray(v) || KindOf(v) == Kind::Other) VariantCastError(t, kFMTBcd);
  return DoubleToBcd(ToDoubleImpl(v, kFMTBcd));
}

Variant VarSQLTimeStampCreate(const TSQLTimeStamp& ts) {
  Variant::Data d;
  d.p = new TSQLTimeStamp(ts);
  Variant r;
  r.SetRaw(kSQLTimeStamp, d);
  return r;
}

Variant VarSQLTimeStampCreate(TDateTime dt) { return VarSQLTimeStampCreate(DateTimeToSQLTimeStamp(dt)); }

bool VarIsSQLTimeStamp(const Variant& v) { return v.VType() == kSQLTimeStamp; }

TSQLTimeStamp VarToSQLTimeStamp(const Variant& v) {
  if (v.VType() == kSQLTimeStamp) return TsOf(v);
  // Other types are read through AsDateTime, so text is parsed as a date, numbers count as
  // date-time values, and Null raises a cast error.
  return DateTimeToSQLTimeStamp(v.AsDateTime());
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(EVariantInvalidOpError)
RTL_DEFINE_CLASS(EVariantTypeCastError)
RTL_DEFINE_CLASS(EVariantOverflowError)
RTL_DEFINE_CLASS(EVariantInvalidArgError)
RTL_DEFINE_CLASS(EVariantBadVarTypeError)
RTL_DEFINE_CLASS(EVariantBadIndexError)
RTL_DEFINE_CLASS(EVariantArrayCreateError)

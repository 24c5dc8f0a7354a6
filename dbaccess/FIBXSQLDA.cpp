/*
 * Keeps statement parameters and result columns in the client library's XSQLDA descriptors and
 * converts between their raw buffers and the program's types. Reads test for null first and then
 * choose by the SQL type without its low bit, which marks a nullable entry. Typed stores go
 * through StoreValue, which finds the entries a name stands for and lets ApplyAction change the
 * raw fields; blob contents take a path of their own. SetCount sizes a descriptor, and once the
 * server has described it AfterDescribe names the columns, records the described types and
 * allocates buffers. Parameters can exist as a user's set and a server's set, joined by name, and
 * the server's description steers how a value is stored.
 */
#include "dbaccess/FIBXSQLDA.h"

#include <ibase.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "dbaccess/FIBArray.h"
#include "dbaccess/FIBDatabase.h"
#include "dbaccess/FIBDecimals.h"
#include "dbaccess/FIBErrors.h"
#include "dbaccess/FIBMiscellaneous.h"
#include "dbaccess/ServerDateTime.h"
#include "dbaccess/StrUtil.h"
#include "dbaccess/ZAZQuery.h"
#include "rtl/FMTBcd.h"
#include "rtl/FormatSettings.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "rtl/Utf8.h"
#include "rtl/VariantsImpl.h"

namespace {

// These type tests expect a type whose nullable bit is already removed, as GetSQLType gives it; a
// raw nullable sqltype would match none of them.
bool IsText(int32_t t) { return t == SQLTypeText || t == SQLTypeVarying; }
bool IsBooleanType(int32_t t) { return t == SQLTypeBoolean || t == SQLTypeBoolean64; }
bool IsNumericType(int32_t t) {
  return t == SQLTypeFloat || t == SQLTypeDouble || t == SQLTypeDFloat || t == SQLTypeShort ||
         t == SQLTypeLong || t == SQLTypeInt64;
}
bool IsDateType(int32_t t) { return t == SQLTypeDate || t == SQLTypeTime || t == SQLTypeTimeStamp; }

// Exact for n from 0 to 18; 10^19 no longer fits a signed 64-bit integer. A negative n gives 1.
int64_t Pow10(int32_t n) {
  int64_t r = 1;
  for (int32_t i = 0; i < n; ++i) r *= 10;
  return r;
}

// Digits of v with the separator placed `places` digits from the right (trailing zeros kept).
String PlacedDigits(int64_t v, int32_t places) {
  if (places <= 0) return Int64ToStr(v);
  String digits = Int64ToStr(v);
  String sign;
  // The sign comes off first so that padding zeros land between it and the digits.
  if (digits[0] == '-') {
    sign = "-";
    digits.erase(0, 1);
  }
  // Pads until one digit stands before the separator: -5 with 2 places becomes "5", then "005",
  // then "0.05", and the sign makes it "-0.05".
  if (static_cast<int32_t>(digits.size()) <= places)
    digits.insert(0, static_cast<size_t>(places - static_cast<int32_t>(digits.size()) + 1), '0');
  digits.insert(digits.size() - static_cast<size_t>(places), 1, FormatSettings().DecimalSeparator);
  return sign + digits;
}

// Descriptor names are counted, not terminated, and their fields hold 32 bytes, so the length is
// held to 0 to 32 before anything is read.
String SQLNameOf(const char* name, int16_t length) {
  if (length < 0) length = 0;
  if (length > 32) length = 32;
  return String(name, static_cast<size_t>(length));
}

// The buffers come from calloc, so free is their counterpart, not delete. Cleared pointers make a
// second call harmless.
void FreeRaw(fbapi::XSQLVAR* v) {
  std::free(v->sqldata);
  std::free(v->sqlind);
  v->sqldata = nullptr;
  v->sqlind = nullptr;
}

// A double as written in a message: as many digits as it needs, "." as separator.
String DoubleText(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
  char buffer[64];
  // Without a precision to_chars gives the shortest text that reads back as the same double, and
  // it ignores the locale. The 64 bytes are more than that form needs.
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
  return String(buffer, r.ptr);
}

// The old contents are lost and the new buffer starts zeroed. An empty value still gets one byte,
// so sqldata is not null for it. Bytes the caller means to copy in afterwards must not lie in the
// buffer freed here.
void ResizeData(fbapi::XSQLVAR* v, size_t size) {
  std::free(v->sqldata);
  v->sqldata = static_cast<ISC_SCHAR*>(std::calloc(size == 0 ? 1 : size, 1));
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// TFIBXSQLVAR

TFIBXSQLVAR::TFIBXSQLVAR(TFIBXSQLDA* parent, TFIBQuery* query) : FQuery(query), FParent(parent) {}

// The entry owns its blob contents and array accessor. The value buffer and indicator belong to
// the descriptor, whose owner frees them in ~TFIBXSQLDA.
TFIBXSQLVAR::~TFIBXSQLVAR() {
  delete BlobContents;
  if (FArray) FArray->Free();
}

// Must not return: several getters end with this call and have no return value after it.
void TFIBXSQLVAR::ConversionError() { RaiseClientError(33); }

String TFIBXSQLVAR::GetSQLName() const {
  if (FParent->IsParams()) return String();
  return SQLNameOf(FXSQLVAR->sqlname, FXSQLVAR->sqlname_length);
}

String TFIBXSQLVAR::GetRelationName() const {
  if (FParent->IsParams()) return String();
  return SQLNameOf(FXSQLVAR->relname, FXSQLVAR->relname_length);
}

// The order matters. Local blob contents count as a value whatever the indicator says. A result
// column is null while no record has been fetched, except for an executed procedure, whose values
// arrive without one. Then the indicator decides, and an entry with no type yet (sqltype 0 or 1)
// is null too.
bool TFIBXSQLVAR::GetIsNull() const {
  if (BlobContents) return false;
  if (!FParent->IsParams() && FQuery && FQuery->FRecordCount == 0 && FQuery->FSQLType != SQLExecProcedure)
    return true;
  if ((FXSQLVAR->sqltype & 1) && FXSQLVAR->sqlind && *FXSQLVAR->sqlind == -1) return true;
  return FXSQLVAR->sqltype < 2;
}

bool TFIBXSQLVAR::GetIsNullable() const {
  if ((FXSQLVAR->sqltype & 1) == 0) return false;
  // A nullable entry needs an indicator to point at; a missing one is made here, zeroed, which
  // means not null.
  if (!FXSQLVAR->sqlind) FXSQLVAR->sqlind = static_cast<ISC_SHORT*>(std::calloc(1, sizeof(ISC_SHORT)));
  return true;
}

// A CHAR column reserves the largest size per character, so its buffer ends in padding beyond the
// declared length. This walks the declared number of characters and returns the bytes they take.
// With CharsetUTF8Id and sqllen 6 there are 2 characters: "éa" takes 2 + 1 = 3 bytes, and the
// other 3 are dropped. Sets counted at one byte per character keep the whole sqllen.
int32_t FixedTextLength(int32_t sqlsubtype, const char* data, int32_t sqllen) {
  if (sqllen <= 0) return 0;
  const int32_t charset = sqlsubtype & 0xFF;
  const int32_t bytesPerChar = charset == 4 ? 4 : charset == CharsetUTF8Id ? 3 : 1;
  if (bytesPerChar == 1) return sqllen;
  const auto* p = reinterpret_cast<const uint8_t*>(data);
  int32_t chars = sqllen / bytesPerChar;
  int32_t at = 0;
  while (chars > 0 && at < sqllen) {
    const uint8_t lead = p[at];
    int32_t size = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 1;
    // A sequence cut short by a byte that does not continue it counts its lead alone.
    for (int32_t k = 1; k < size; ++k) {
      // The bound is tested before the byte is read, so a character cut by the end of the buffer
      // counts one byte and the result cannot pass sqllen.
      if (at + k >= sqllen || (p[at + k] & 0xC0) != 0x80) {
        size = 1;
        break;
      }
    }
    at += size;
    --chars;
  }
  return at;
}

String TFIBXSQLVAR::RawText() const {
  const int32_t t = GetSQLType();
  if (t == SQLTypeText)
    return String(Data(), static_cast<size_t>(FixedTextLength(FXSQLVAR->sqlsubtype, Data(), FXSQLVAR->sqllen)));
  if (t == SQLTypeVarying) {
    // A VARCHAR buffer starts with a two-byte length that sqllen does not include; the text
    // follows it.
    uint16_t n = 0;
    std::memcpy(&n, Data(), 2);
    return String(Data() + 2, n);
  }
  return String();
}

double TFIBXSQLVAR::ScaledDouble() const {
  double v = 0;
  switch (GetSQLType()) {
    case SQLTypeShort: v = *reinterpret_cast<const int16_t*>(Data()); break;
    case SQLTypeLong: v = *reinterpret_cast<const int32_t*>(Data()); break;
    case SQLTypeInt64: v = static_cast<double>(*reinterpret_cast<const int64_t*>(Data())); break;
    default: break;
  }
  const int32_t scale = FXSQLVAR->sqlscale;
  if (scale == 0) return v;
  // The factor for 10^scale sits at index scale + 18, so scales -18 to 18 use indexes 0 to 36. A
  // stored 1234 with scale -2 uses index 16 and gives 12.34.
  if (scale >= -18 && scale <= 18) return v * E10[scale + 18];
  return v * std::pow(10.0, scale);
}

namespace {
// Gives the integer as stored, before its scale is applied, and 0 for a type that is not an
// integer. sqldata must be set.
int64_t StoredInteger(const fbapi::XSQLVAR* x) {
  switch (x->sqltype & ~1) {
    case SQLTypeShort: return *reinterpret_cast<const int16_t*>(x->sqldata);
    case SQLTypeLong: return *reinterpret_cast<const int32_t*>(x->sqldata);
    case SQLTypeInt64: return *reinterpret_cast<const int64_t*>(x->sqldata);
    default: return 0;
  }
}
// The scaled value cut toward zero, without floating point.
int64_t TruncatedInteger(const fbapi::XSQLVAR* x) {
  int64_t v = StoredInteger(x);
  // Integer division cuts toward zero: 1299 with scale -2 gives 12, and -1299 gives -12.
  if (x->sqlscale < 0) v /= Pow10(-x->sqlscale);
  else if (x->sqlscale > 0) v *= Pow10(x->sqlscale);
  return v;
}
int32_t StoredBoolean(const fbapi::XSQLVAR* x) {
  // The 64-bit client gives BOOLEAN one byte; the older code a 16-bit word.
  if (x->sqllen >= 2) return *reinterpret_cast<const int16_t*>(x->sqldata);
  return static_cast<uint8_t>(x->sqldata[0]);
}
}  // namespace

int32_t TFIBXSQLVAR::GetAsInteger() const {
  if (GetIsNull()) return 0;
  const int32_t t = GetSQLType();
  if (IsText(t)) {
    int32_t v = 0;
    // Trimming removes the blanks that pad a CHAR value. Text that still does not parse is
    // refused, not read as 0.
    if (!TryStrToInt(TrimStr(RawText()), v)) ConversionError();
    return v;
  }
  if (t == SQLTypeShort || t == SQLTypeLong || t == SQLTypeInt64) return static_cast<int32_t>(TruncatedInteger(FXSQLVAR));
  if (t == SQLTypeFloat || t == SQLTypeDouble || t == SQLTypeDFloat) return static_cast<int32_t>(GetAsDouble());
  if (IsBooleanType(t)) return StoredBoolean(FXSQLVAR);
  ConversionError();
}

int64_t TFIBXSQLVAR::GetAsInt64() const {
  if (GetIsNull()) return 0;
  const int32_t t = GetSQLType();
  if (IsText(t)) {
    int64_t v = 0;
    if (!TryStrToInt64(TrimStr(RawText()), v)) ConversionError();
    return v;
  }
  if (t == SQLTypeShort || t == SQLTypeLong || t == SQLTypeInt64) return TruncatedInteger(FXSQLVAR);
  if (t == SQLTypeFloat || t == SQLTypeDouble || t == SQLTypeDFloat) return static_cast<int64_t>(GetAsDouble());
  // A BOOLEAN ends here as well: unlike GetAsInteger, this getter has no case for it.
  ConversionError();
}

double TFIBXSQLVAR::GetAsDouble() const {
  if (GetIsNull()) return 0;
  const int32_t t = GetSQLType();
  switch (t) {
    case SQLTypeText:
    case SQLTypeVarying: {
      double v = 0;
      if (!TryStrToFloat(TrimStr(RawText()), v)) ConversionError();
      return v;
    }
    case SQLTypeShort:
    case SQLTypeLong:
    case SQLTypeInt64: return ScaledDouble();
    case SQLTypeFloat: return *reinterpret_cast<const float*>(Data());
    case SQLTypeDouble:
    case SQLTypeDFloat: return *reinterpret_cast<const double*>(Data());
    default:
      // Just a stored 1 counts as true, the same test as in GetAsBoolean and GetAsString.
      if (IsBooleanType(t)) return StoredBoolean(FXSQLVAR) == 1 ? 1.0 : 0.0;
      ConversionError();
  }
}

long double TFIBXSQLVAR::GetAsExtended() const {
  if (GetIsNull()) return 0;
  const int32_t t = GetSQLType();
  if (t == SQLTypeShort || t == SQLTypeLong || t == SQLTypeInt64) {
    // Starts from the stored integer instead of ScaledDouble, so a long double wider than a double
    // keeps digits past 2^53. For 12345 with scale -3 the loop divides three times and gives
    // 12.345.
    long double v = static_cast<long double>(StoredInteger(FXSQLVAR));
    for (int32_t s = FXSQLVAR->sqlscale; s < 0; ++s) v /= 10;
    for (int32_t s = FXSQLVAR->sqlscale; s > 0; --s) v *= 10;
    return v;
  }
  // Refused here, because GetAsDouble below would turn a BOOLEAN into 1 or 0.
  if (IsBooleanType(t)) ConversionError();
  return GetAsDouble();
}

Currency TFIBXSQLVAR::GetAsCurrency() const {
  if (GetIsNull()) return Currency();
  // A 64-bit value is moved to ten-thousandths in integers, without a double. 12345 at scale -2
  // (123.45) has shift 2 and becomes 1234500. 1234567 at scale -6 has shift -2, so 12345.67 is
  // rounded to 12346, which is 1.2346.
  if (GetSQLType() == SQLTypeInt64 && FQuery && FQuery->SQLDialect() >= 3) {
    const int64_t v = StoredInteger(FXSQLVAR);
    const int32_t shift = FXSQLVAR->sqlscale + 4;  // digits to move to reach ten-thousandths
    if (shift >= 0) return Currency::FromScaled(v * Pow10(shift));
    return Currency::FromScaled(static_cast<int64_t>(std::nearbyint(static_cast<long double>(v) / Pow10(-shift))));
  }
  return Currency::FromScaled(static_cast<int64_t>(std::nearbyint(GetAsDouble() * 10000.0)));
}

long double TFIBXSQLVAR::GetAsComp() const {
  if (GetIsNull()) return 0;
  // A 64-bit integer goes through GetAsExtended, since a double holds whole numbers exactly just
  // up to 2^53.
  if (GetSQLType() == SQLTypeInt64) return std::nearbyint(GetAsExtended());
  return std::nearbyint(static_cast<long double>(GetAsDouble()));
}

TDateTime TFIBXSQLVAR::GetAsDateTime() const {
  // The 0 for null is also a real date, midnight of 1899-12-30, so a caller that must tell them
  // apart asks GetIsNull. Numeric columns are refused below, not read as a day count.
  if (GetIsNull()) return 0;
  const int32_t t = GetSQLType();
  switch (t) {
    case SQLTypeText:
    case SQLTypeVarying: {
      TDateTime d = 0;
      if (!TryStrToDateTime(TrimStr(RawText()), d)) ConversionError();
      return d;
    }
    case SQLTypeDate: return TServerDate::ToDateTime(*reinterpret_cast<const ISC_DATE*>(Data()));
    case SQLTypeTime: return TServerTime::ToDateTime(*reinterpret_cast<const ISC_TIME*>(Data()));
    case SQLTypeTimeStamp: return TServerTimeStamp::ToDateTime(*reinterpret_cast<const fbapi::ISC_TIMESTAMP*>(Data()));
    default: ConversionError();
  }
}

String TFIBXSQLVAR::GetAsString() const {
  if (GetIsNull()) return String();
  const int32_t t = GetSQLType();
  switch (t) {
    case SQLTypeText:
    case SQLTypeVarying: {
      // Text is UTF-8 on both sides, so the Unicode character set needs no conversion here.
      String s = RawText();
      // Trims the right end alone: leading blanks are part of the value.
      if (FQuery && FQuery->Options().Contains(qoTrimCharFields)) TrimRightInPlace(s);
      return s;
    }
    case SQLTypeShort:
    case SQLTypeLong:
      if (FXSQLVAR->sqlscale == 0) return IntToStr(static_cast<int32_t>(StoredInteger(FXSQLVAR)));
      return FloatToStr(GetAsDouble());
    case SQLTypeInt64:
      if (FXSQLVAR->sqlscale == 0) return Int64ToStr(StoredInteger(FXSQLVAR));
      // The digits come straight from the integer, so none are lost and trailing zeros stay: 12300
      // with scale -2 reads "123.00", with the locale's separator.
      return PlacedDigits(StoredInteger(FXSQLVAR), -FXSQLVAR->sqlscale);
    case SQLTypeFloat:
    case SQLTypeDouble:
    case SQLTypeDFloat: return FloatToStr(GetAsDouble());
    case SQLTypeDate: return DateToStr(GetAsDateTime());
    case SQLTypeTime: return TimeToStr(GetAsDateTime());
    case SQLTypeTimeStamp: return DateTimeToStr(GetAsDateTime());
    case SQLTypeArray: return "(ARRAY)";
    case SQLTypeBlob: {
      // Contents set on this side come before the identifier in the buffer, which may name an
      // older blob or none.
      if (BlobContents) {
        return String(static_cast<const char*>(BlobContents->Memory()), static_cast<size_t>(BlobContents->Size()));
      }
      // A parameter's blob is not read back from the server, and without a query there is nothing
      // to read through, so a placeholder stands for it.
      if (FParent->IsParams() || !FQuery) return "(BLOB)";
      try {
        return FQuery->ReadBlob(GetAsQuad());
      } catch (const Exception&) {
        // A failed read becomes the placeholder, so asking for a column's text does not fail with
        // an Exception from ReadBlob.
        return "(BLOB)";
      }
    }
    default:
      if (IsBooleanType(t)) return StoredBoolean(FXSQLVAR) == 1 ? "True" : "False";
      ConversionError();
  }
}

WideString TFIBXSQLVAR::GetAsWideString() const {
  if (GetIsNull()) return WideString();
  return Utf8ToUtf16(GetAsString());
}

Variant TFIBXSQLVAR::GetAsVariant() const {
  if (GetIsNull()) return Null();
  const int32_t t = GetSQLType();
  switch (t) {
    case SQLTypeText:
    case SQLTypeVarying: {
      if (FXSQLVAR->sqlsubtype == CharsetUTF8Id) return Variant(GetAsWideString());
      return Variant(GetAsString());
    }
    case SQLTypeShort:
    case SQLTypeLong:
      if (FXSQLVAR->sqlscale == 0) return Variant(static_cast<int32_t>(StoredInteger(FXSQLVAR)));
      return Variant(GetAsDouble());
    case SQLTypeInt64:
      if (FXSQLVAR->sqlscale == 0) return Variant(StoredInteger(FXSQLVAR));
      // Up to four decimals are divided in long double and rounded to a double at the end. The
      // other route multiplies by a power of ten such as 0.01, which has no exact binary form.
      if (FXSQLVAR->sqlscale >= -4) return Variant(static_cast<double>(GetAsExtended()));
      return Variant(GetAsDouble());
    case SQLTypeFloat:
    case SQLTypeDouble:
    case SQLTypeDFloat: return Variant(GetAsDouble());
    case SQLTypeDate:
    case SQLTypeTime:
    case SQLTypeTimeStamp: return VarFromDateTime(GetAsDateTime());
    case SQLTypeBlob: return Variant(GetAsString());
    case SQLTypeArray: return Variant("(Array)");
    default:
      if (IsBooleanType(t)) return Variant(StoredBoolean(FXSQLVAR) == 1);
      ConversionError();
  }
}

// Null gives an all-zero identifier. Types that hold no identifier are refused before 8 bytes are
// copied from their buffer, which may be shorter.
fbapi::ISC_QUAD TFIBXSQLVAR::GetAsQuad() const {
  fbapi::ISC_QUAD q{};
  if (GetIsNull()) return q;
  const int32_t t = GetSQLType();
  if (t != SQLTypeBlob && t != SQLTypeArray && t != SQLTypeQuad) ConversionError();
  std::memcpy(&q, Data(), sizeof q);
  return q;
}

TBcd TFIBXSQLVAR::GetAsBcd() const {
  TBcd bcd;
  // A 64-bit value keeps its digits and its own scale. Everything else, null included, goes
  // through Currency and so carries at most four decimals; null becomes 0.
  if (GetSQLType() == SQLTypeInt64 && !GetIsNull() && FQuery && FQuery->SQLDialect() >= 3) {
    if (!ScaledInt64ToBcd(-FXSQLVAR->sqlscale, bcd, StoredInteger(FXSQLVAR))) ConversionError();
    return bcd;
  }
  if (!CurrToBCD(GetAsCurrency(), bcd, 32, 4)) ConversionError();
  return bcd;
}

TGUID TFIBXSQLVAR::GetAsGuid() const {
  TGUID g;
  if (GetIsNull()) return g;
  const int32_t t = GetSQLType();
  // Takes 16 raw bytes, not a GUID written out as text, and skips the length prefix of a VARCHAR.
  // A column shorter than 16 bytes fills just the front of the result.
  if (t == SQLTypeVarying) std::memcpy(&g, Data() + 2, std::min<size_t>(16, static_cast<size_t>(FXSQLVAR->sqllen)));
  else if (t == SQLTypeText) std::memcpy(&g, Data(), std::min<size_t>(16, static_cast<size_t>(FXSQLVAR->sqllen)));
  return g;
}

bool TFIBXSQLVAR::GetAsBoolean() const {
  if (GetIsNull()) return false;
  const int32_t t = GetSQLType();
  // Looks for a stored 1; other numbers such as 2 or -1 read as false. Text and floating types are
  // refused.
  if (t == SQLTypeLong || t == SQLTypeShort || t == SQLTypeInt64) return StoredInteger(FXSQLVAR) == 1;
  if (IsBooleanType(t)) return StoredBoolean(FXSQLVAR) == 1;
  ConversionError();
}

// --- storing ---------------------------------------------------------------------------------------------

void TFIBXSQLVAR::ApplyAction(int32_t type, int32_t length, const void* data, TStoreAction action) {
  // Changes this one entry. What data points at depends on the action: a bool for saSetNull and
  // saSetNullable, an int16_t for saSetScale, length raw bytes for saSetValue, and a whole XSQLVAR
  // for saCopyRaw. The type and length arguments matter to saSetValue alone.
  fbapi::XSQLVAR* x = FXSQLVAR;
  switch (action) {
    case saSetNull: {
      const bool value = *static_cast<const bool*>(data);
      if (value) {
        // A null still needs a type in the descriptor, so an entry without one becomes a text of
        // length 0.
        if ((x->sqltype & ~1) == 0) {
          x->sqltype = static_cast<ISC_SHORT>(SQLTypeText | (x->sqltype & 1));
          x->sqllen = 0;
        }
        // The client looks at the indicator just when the nullable bit is set, so a null needs
        // both the bit and the -1.
        if ((x->sqltype & 1) == 0) x->sqltype |= 1;
        if (!x->sqlind) x->sqlind = static_cast<ISC_SHORT*>(std::calloc(1, sizeof(ISC_SHORT)));
        *x->sqlind = -1;
      } else if ((x->sqltype & 1) && x->sqlind) {
        *x->sqlind = 0;
      }
      FModified = true;
      break;
    }
    case saSetNullable: {
      const bool value = *static_cast<const bool*>(data);
      // Setting what already holds is a no-op. This action does not set FModified, because it
      // changes the description and not the value.
      if (value == ((x->sqltype & 1) != 0)) break;
      if (value) {
        x->sqltype |= 1;
        if (!x->sqlind) x->sqlind = static_cast<ISC_SHORT*>(std::calloc(1, sizeof(ISC_SHORT)));
      } else {
        // The indicator goes with the bit, and a null it marked goes too: the entry then reads as
        // whatever its buffer holds.
        x->sqltype &= ~1;
        std::free(x->sqlind);
        x->sqlind = nullptr;
      }
      break;
    }
    case saSetScale: x->sqlscale = *static_cast<const int16_t*>(data); break;
    case saSetValue: {
      if ((x->sqltype & 1) && x->sqlind) *x->sqlind = 0;
      // Storing a value resets the scale, so a setter that needs one calls SetScale after the
      // store. In the other order 1.25 sent as 12500 with scale -4 would arrive as 12500.
      x->sqlscale = 0;
      // An empty value has length 0 and a one-byte buffer. A value of the same length reuses the
      // buffer it finds; another length gets a new one.
      if (length <= 0) {
        x->sqllen = 0;
        ResizeData(x, 1);
      } else if (length != x->sqllen || !x->sqldata) {
        ResizeData(x, static_cast<size_t>(length));
        x->sqllen = static_cast<ISC_SHORT>(length);
      }
      // The nullable bit survives a change of type, so the indicator stays in use.
      x->sqltype = static_cast<ISC_SHORT>(type | (x->sqltype & 1));
      if (length > 0) std::memcpy(x->sqldata, data, static_cast<size_t>(length));
      FModified = true;
      break;
    }
    case saCopyRaw: {
      const fbapi::XSQLVAR* src = static_cast<const fbapi::XSQLVAR*>(data);
      // The structure copy below overwrites both pointers. The entry's own are kept aside and put
      // back; otherwise two entries would share buffers and both would free them.
      ISC_SCHAR* ownData = x->sqldata;
      ISC_SHORT* ownInd = x->sqlind;
      *x = *src;
      x->sqldata = ownData;
      x->sqlind = ownInd;
      if (src->sqltype & 1) {
        if (!x->sqlind) x->sqlind = static_cast<ISC_SHORT*>(std::calloc(1, sizeof(ISC_SHORT)));
        *x->sqlind = src->sqlind ? *src->sqlind : 0;
      } else {
        std::free(x->sqlind);
        x->sqlind = nullptr;
      }
      size_t size = static_cast<size_t>(src->sqllen < 0 ? 0 : src->sqllen);
      // sqllen leaves out a VARCHAR's length prefix, which has to be copied along with the text.
      if ((src->sqltype & ~1) == SQLTypeVarying) size += 2;
      ResizeData(x, size);
      if (src->sqldata && size > 0) std::memcpy(x->sqldata, src->sqldata, size);
      FModified = true;
      break;
    }
  }
}

void TFIBXSQLVAR::StoreValue(int32_t type, int32_t length, const void* data, TStoreAction action) {
  // A new value drops the mark of an unchecked one. StoreUncheckedDouble therefore sets the mark
  // after storing.
  FUncheckedDouble = false;
  const String key = TFIBXSQLDA::Key(FName);
  // A parameter written several times in a statement has one entry for each place, and a store
  // reaches every one of them: ":id" and ":ID" share the key "ID". Result columns with equal names
  // stay separate values.
  if (FParent->IsParams() && FParent->IsDuplicateName(key)) {
    for (int32_t i = 0; i < FParent->Count(); ++i) {
      TFIBXSQLVAR* v = FParent->FVars[static_cast<size_t>(i)];
      if (TFIBXSQLDA::Key(v->FName) == key) {
        v->ApplyAction(type, length, data, action);
        v->Assigned = true;
      }
    }
  } else {
    ApplyAction(type, length, data, action);
  }
  Assigned = true;
  // A macro value that differs from SavedValue marks the query's parameters as out of date;
  // FindByName then rebuilds them. FHoldValuesChanged suspends this.
  if (IsMacro && FQuery && !FQuery->FValuesChanged && !FQuery->FHoldValuesChanged) {
    if (GetAsString() != VarToStr(SavedValue)) FQuery->FValuesChanged = true;
  }
}

void TFIBXSQLVAR::SetAsColumnValue(int32_t sqlType, int16_t scale, int32_t length, const void* data) {
  int32_t size = 0;
  switch (sqlType) {
    case SQLTypeShort: size = 2; break;
    case SQLTypeLong:
    case SQLTypeFloat:
    case SQLTypeDate:
    case SQLTypeTime: size = 4; break;
    case SQLTypeInt64:
    case SQLTypeDouble:
    case SQLTypeDFloat:
    case SQLTypeTimeStamp: size = 8; break;
    default: ConversionError();
  }
  // Raw bytes carry no type of their own, so a length that does not match the type's size is
  // refused before anything is copied.
  if (length != size || !data) ConversionError();
  const bool integer = sqlType == SQLTypeShort || sqlType == SQLTypeLong || sqlType == SQLTypeInt64;
  StoreValue(sqlType == SQLTypeDFloat ? SQLTypeDouble : sqlType, size, data, saSetValue);
  if (integer && scale != 0) SetScale(scale);
}

// Returns false, with the entry unchanged, for a null source and for types it does not carry over
// byte for byte, such as text, blobs, DATE and floating types. The caller then has to store the
// value another way.
bool TFIBXSQLVAR::SetAsEntryValue(const TFIBXSQLVAR* source) {
  if (!source || source->GetIsNull() || !source->FXSQLVAR->sqldata) return false;
  const fbapi::XSQLVAR* x = source->FXSQLVAR;
  switch (source->GetSQLType()) {
    case SQLTypeShort:
    case SQLTypeLong:
    case SQLTypeInt64:
    case SQLTypeTime:
    case SQLTypeTimeStamp:
      SetAsColumnValue(source->GetSQLType(), x->sqlscale, x->sqllen, x->sqldata);
      return true;
    default: return false;
  }
}

void TFIBXSQLVAR::SetIsNull(bool v) { StoreValue(0, 0, &v, saSetNull); }
void TFIBXSQLVAR::SetIsNullable(bool v) { StoreValue(0, 0, &v, saSetNullable); }
void TFIBXSQLVAR::SetScale(int16_t scale) { StoreValue(0, 0, &scale, saSetScale); }
void TFIBXSQLVAR::SetAsInteger(int32_t v) { StoreValue(SQLTypeLong, 4, &v, saSetValue); }
void TFIBXSQLVAR::SetAsShort(int16_t v) { StoreValue(SQLTypeShort, 2, &v, saSetValue); }
void TFIBXSQLVAR::SetAsInt64(int64_t v) { StoreValue(SQLTypeInt64, 8, &v, saSetValue); }

// A refused value stays in the entry, marked unchecked: executing the statement anyway refuses it again
// instead of sending the value the entry held before.
void TFIBXSQLVAR::SetAsDouble(double v) {
  if (!std::isfinite(v)) {
    StoreUncheckedDouble(v);
    RaiseClientErrorMsg("%s %s cannot take %s: it is not a finite number",
                        {FParent->IsParams() ? "Parameter" : "Column", FName, DoubleText(v)});
  }
  // Before the server has described the column there is no range to check against. The double is
  // stored with a mark, and CheckUncheckedDouble sends it through here again later.
  int32_t type = 0, scale = 0;
  if (!DescribedColumn(type, scale)) {
    StoreUncheckedDouble(v);
    return;
  }
  switch (type) {
    case SQLTypeShort:
    case SQLTypeLong:
    case SQLTypeInt64: {
      // The server would bring the double to the column in double arithmetic, and a value at or past the
      // ends of the type (NaN too) to the type's least value. Here it is brought exactly and checked: as
      // the decimal the double shows (0.1, not the tail of its binary value), ties away from zero as the
      // server rounds them.
      const int32_t places = scale < 0 ? std::min<int32_t>(-scale, 18) : 0;
      // The limits are in units of the column's scale. For a SMALLINT with scale -2, 327.68
      // becomes 32768, above 32767, and is refused with the range -327.68 to 327.67. 1.005 becomes
      // 100.5, a tie, and is stored as 101.
      const int64_t least = type == SQLTypeShort ? INT16_MIN : type == SQLTypeLong ? INT32_MIN : INT64_MIN;
      const int64_t greatest = type == SQLTypeShort ? INT16_MAX : type == SQLTypeLong ? INT32_MAX : INT64_MAX;
      int64_t scaled = 0;
      if (!DoubleToScaledInt64(v, places, TRoundTies::AwayFromZero, scaled) || scaled < least || scaled > greatest) {
        StoreUncheckedDouble(v);
        DoubleRangeError(v, ScaledInt64ToStrSep(places, '.', least), ScaledInt64ToStrSep(places, '.', greatest));
      }
      if (type == SQLTypeInt64) SetAsInt64(scaled);
      else SetAsInteger(static_cast<int32_t>(scaled));
      // Comes after the store, which reset the scale: 1.5 for two places travels as 150 with scale
      // -2.
      SetScale(static_cast<int16_t>(-places));
      return;
    }
    case SQLTypeFloat:
      // Checks the range alone. A value that fits is still sent as a double below, and narrowing
      // it is left to the server.
      if (std::fabs(v) > std::numeric_limits<float>::max()) {
        StoreUncheckedDouble(v);
        DoubleRangeError(v, DoubleText(-std::numeric_limits<float>::max()),
                         DoubleText(std::numeric_limits<float>::max()));
      }
      break;
    default: break;
  }
  StoreValue(SQLTypeDouble, 8, &v, saSetValue);
}

void TFIBXSQLVAR::StoreUncheckedDouble(double v) {
  StoreValue(SQLTypeDouble, 8, &v, saSetValue);
  FUncheckedDouble = true;
}

// Finds what the server said of the column, not what the entry holds now, since storing a value
// overwrites sqltype and scale. A user's parameter looks up its name in the server's set, where
// the first entry of that name answers. False means not described yet.
bool TFIBXSQLVAR::DescribedColumn(int32_t& type, int32_t& scale) const {
  if (FQuery && FParent == FQuery->FUserSQLParams) {
    if (!FQuery->FSQLParams) return false;
    auto it = FQuery->FSQLParams->FNameIndex.find(TFIBXSQLDA::Key(FName));
    if (it == FQuery->FSQLParams->FNameIndex.end() || it->second.empty()) return false;
    const TFIBXSQLVAR* server = FQuery->FSQLParams->FVars[static_cast<size_t>(it->second.front())];
    if (server->DescribedType == 0) return false;
    type = server->DescribedType & ~1;
    scale = server->DescribedScale;
    return true;
  }
  if (DescribedType == 0) return false;
  type = DescribedType & ~1;
  scale = DescribedScale;
  return true;
}

void TFIBXSQLVAR::CheckUncheckedDouble() {
  if (!FUncheckedDouble) return;
  // The value was replaced by null or by another type since, so the mark no longer says anything.
  if (GetIsNull() || GetSQLType() != SQLTypeDouble || !FXSQLVAR->sqldata) {
    FUncheckedDouble = false;
    return;
  }
  double v = 0;
  std::memcpy(&v, FXSQLVAR->sqldata, sizeof v);
  int32_t type = 0, scale = 0;
  // No column takes a value that is no number, known or not.
  if (std::isfinite(v) && !DescribedColumn(type, scale)) return;
  // Either stores the value in the column's form, which clears the mark, or raises and leaves it
  // marked, so the next check refuses it again.
  SetAsDouble(v);
}

void TFIBXSQLVAR::DoubleRangeError(double v, const String& least, const String& greatest) const {
  RaiseClientErrorMsg("%s %s cannot take %s: its column holds values from %s to %s",
                      {FParent->IsParams() ? "Parameter" : "Column", FName, DoubleText(v), least, greatest});
}

void TFIBXSQLVAR::SetAsBoolean(bool v) {
  int32_t t = 0, cs = 0;
  ServerTypeOf(t, cs);
  if (IsBooleanType(t)) {
    // A BOOLEAN parameter takes the server's own one-byte form: the server converts no integer to it.
    uint8_t b = v ? 1 : 0;
    StoreValue(t, 1, &b, saSetValue);
    return;
  }
  // Any other type, or one not known yet, gets 1 or 0 as a SMALLINT.
  SetAsShort(static_cast<int16_t>(v ? 1 : 0));
}

void TFIBXSQLVAR::SetAsExtended(long double v) {
  // Below dialect 3 no scaled 64-bit integer is sent, so the value goes as a double.
  if (!FQuery || FQuery->SQLDialect() < 3) {
    SetAsDouble(static_cast<double>(v));
    return;
  }
  // Has to come before the digit count: for an infinity the loop below would not end.
  if (!std::isfinite(v)) ConversionError();
  int32_t d = IntegerDigitCount(std::fabs(v));
  if (d >= 19) {
    // The digit count goes on past 10^18: the integer keeps the 18 leading digits, the scale the rest.
    d = 18;
    for (long double rest = std::fabs(v) / 1e18L; rest >= 1; rest /= 10) ++d;
  }
  // Brings the number to 18 digits and lets the scale undo it. 123.45 has d = 3, is multiplied by
  // 10^15 and gets scale -15. 2.5e20 has 21 digits: the loop sees 250, 25 and 2.5, so d = 21, the
  // integer is 2.5e17 and the scale 3.
  const long double scaled = std::nearbyint(v * std::pow(10.0L, 18 - d));
  SetAsInt64(static_cast<int64_t>(scaled));
  SetScale(static_cast<int16_t>(d - 18));
}

void TFIBXSQLVAR::SetAsCurrency(Currency v) {
  if (FQuery && FQuery->SQLDialect() >= 3) {
    // A Currency counts ten-thousandths, so its integer goes unchanged with scale -4: 1.25 is
    // 12500.
    SetAsInt64(v.Value);
    SetScale(-4);
  } else {
    SetAsDouble(static_cast<double>(v.Value) / 10000.0);
  }
}

void TFIBXSQLVAR::SetAsBcd(const TBcd& v) {
  // Integer and scale together keep the decimal exact; the path below goes through a floating
  // value.
  if (FQuery && FQuery->SQLDialect() >= 3) {
    int64_t i = 0;
    int32_t s = 0;
    if (!BcdToScaledInt64(v, i, s) || s >= 64) ConversionError();
    SetAsInt64(i);
    SetScale(static_cast<int16_t>(-s));
    return;
  }
  long double x = 0;
  if (!BcdToExtended(v, x)) ConversionError();
  SetAsExtended(x);
}

void TFIBXSQLVAR::SetAsTimeStamp(const TTimeStamp& v) {
  const fbapi::ISC_TIMESTAMP ts = TServerTimeStamp::FromTimeStamp(v);
  StoreValue(SQLTypeTimeStamp, sizeof ts, &ts, saSetValue);
}

void TFIBXSQLVAR::StoreTimeStamp(TDateTime v) { SetAsTimeStamp(DateTimeToTimeStamp(v)); }
void TFIBXSQLVAR::SetAsDateTime(TDateTime v) { StoreTimeStamp(v); }
// A time of day keeps its day: one just before midnight is not rounded into the next day's 00:00, which
// the server would take as the time.
void TFIBXSQLVAR::SetAsTime(TDateTime v) {
  TTimeStamp ts;
  ts.Date = DateTimeToDayNumber(v);
  ts.Time = DateTimeToTimeOfDayMSecs(v);
  SetAsTimeStamp(ts);
}
// Uses trunc, not floor, because the time part of a negative TDateTime counts away from zero:
// -1.25 is 06:00 of day -1.
void TFIBXSQLVAR::SetAsDate(TDateTime v) { StoreTimeStamp(std::trunc(v)); }

void TFIBXSQLVAR::SetAsQuad(const fbapi::ISC_QUAD& v) {
  // Storing a value can overwrite sqltype, so the described type is asked as well before the
  // identifier is taken for a blob's.
  const int32_t t = GetSQLType() == SQLTypeArray || DescribedType == SQLTypeArray ? SQLTypeArray : SQLTypeBlob;
  // Contents left here would win over the new identifier in GetIsNull and GetAsString.
  delete BlobContents;
  BlobContents = nullptr;
  StoreValue(t, sizeof v, &v, saSetValue);
}

void TFIBXSQLVAR::SetAsGuid(const TGUID& v) { StoreValue(SQLTypeText, 16, &v, saSetValue); }

// Gives the type and character set to store for. A user's parameter takes them from the first
// server entry of its name, described type first; if there is none, the entry's own type stands,
// which may be 0 for unknown.
void TFIBXSQLVAR::ServerTypeOf(int32_t& type, int32_t& charset) const {
  type = GetSQLType();
  charset = FXSQLVAR->sqlsubtype;
  if (FQuery && FParent == FQuery->FUserSQLParams && FQuery->FSQLParams) {
    auto it = FQuery->FSQLParams->FNameIndex.find(TFIBXSQLDA::Key(FName));
    if (it != FQuery->FSQLParams->FNameIndex.end() && !it->second.empty()) {
      const TFIBXSQLVAR* server = FQuery->FSQLParams->FVars[static_cast<size_t>(it->second.front())];
      type = server->DescribedType != 0 ? (server->DescribedType & ~1) : server->GetSQLType();
      charset = server->FXSQLVAR->sqlsubtype;
    }
  }
}

void TFIBXSQLVAR::StoreBlobText(const String& text, int32_t charset) {
  if (!BlobContents) BlobContents = new TMemoryStream();
  BlobContents->SetSize(0);
  if (!text.empty()) BlobContents->WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
  BlobContents->SetPosition(0);
  if (FQuery) FQuery->FBlobParams = true;
  // This path goes round StoreValue, so it clears the null itself and sets FModified and Assigned
  // below.
  if ((FXSQLVAR->sqltype & 1) && FXSQLVAR->sqlind) *FXSQLVAR->sqlind = 0;
  // The entry will carry a blob identifier: its data must hold one, whatever its length said before.
  ResizeData(FXSQLVAR, sizeof(fbapi::ISC_QUAD));
  FXSQLVAR->sqllen = static_cast<ISC_SHORT>(sizeof(fbapi::ISC_QUAD));
  FXSQLVAR->sqltype = SQLTypeBlob;
  FXSQLVAR->sqlsubtype = static_cast<ISC_SHORT>(charset);
  FModified = true;
  Assigned = true;
}

void TFIBXSQLVAR::StoreString(const String& value, bool resolving) {
  int32_t t = 0, cs = 0;
  ServerTypeOf(t, cs);
  bool encode = false;
  // While the type is unknown the text is stored as it is and marked Deferred; ApplyDeferred calls
  // again with resolving set once the type is there. That second pass has work to do just when the
  // text must be marked as UTF-8, and otherwise returns early.
  if (!IsMacro && FQuery && FQuery->UnicodeOrNoneCharset()) {
    if (IsText(t)) {
      encode = (FQuery->UnicodeCharset() && cs >= 2) || cs == CharsetUTF8Id;
      Deferred = false;
      if (resolving && !encode) return;
    } else if (t == 0) {
      Deferred = true;
      FParent->FHasDeferred = true;
    }
  } else {
    Deferred = false;
  }
  // Text already is UTF-8; encoding only marks it as such.
  const int32_t length = static_cast<int32_t>(value.size());
  if (length > 32767 && t != SQLTypeBlob) {
    // Too long for a VARCHAR: the text travels as the contents of a text blob. Its subtype is the text
    // subtype, not the entry's character set, which a described VARCHAR keeps in the same place; a blob
    // of the character set's number as subtype is one the server has no filter to read as text.
    t = SQLTypeBlob;
    cs = 1;
  }
  if (t == SQLTypeBlob && !IsMacro) {
    StoreBlobText(value, cs);
    return;
  }
  // A text that fits replaces the blob contents a longer one left: those would be sent instead.
  delete BlobContents;
  BlobContents = nullptr;
  int32_t storeType = SQLTypeText;
  int32_t storeLength = length;
  // Read from the descriptor directly, because GetSQLName gives an empty name for parameters. A
  // database key keeps its described type and length, being bytes and not text.
  const String sqlName = SQLNameOf(FXSQLVAR->sqlname, FXSQLVAR->sqlname_length);
  if (sqlName == "DB_KEY" || sqlName == "RDB$DB_KEY") {
    storeType = GetSQLType();
    storeLength = FXSQLVAR->sqllen;
    // A key value is exactly the key's bytes; a shorter text would be read past its end.
    if (length < storeLength) ConversionError();
  }
  if (length <= 0) {
    // An empty text has no meaning as a number or a date, so it becomes null; for other types it
    // stays an empty string.
    if (IsNumericType(t) || IsDateType(t)) {
      SetIsNull(true);
      return;
    }
    StoreValue(SQLTypeText, 0, "", saSetValue);
  } else if (!IsMacro && IsNumericType(t)) {
    // The server reads numbers with a point, so a comma or the locale's separator is replaced:
    // "1,5" is sent as "1.5".
    String s = value;
    const char sep = FormatSettings().DecimalSeparator;
    for (char& c : s)
      if (c == ',' || (c == sep && sep != '.')) c = '.';
    StoreValue(storeType, storeLength, s.data(), saSetValue);
  } else {
    StoreValue(storeType, storeLength, value.data(), saSetValue);
  }
  // Set last: it applies to the text just stored, and the stores above do not touch the subtype.
  if (encode) FXSQLVAR->sqlsubtype = CharsetUTF8Id;
}

void TFIBXSQLVAR::SetAsString(const String& v) { StoreString(v, false); }

void TFIBXSQLVAR::SetAsVariant(const Variant& value) {
  int32_t t = 0, cs = 0;
  ServerTypeOf(t, cs);
  Variant v = value;
  // A Double for a TIMESTAMP or DATE column is taken as a day count; without this it would be
  // stored as a plain number.
  if ((t == SQLTypeTimeStamp || t == SQLTypeDate) && v.VType() == varDouble) v = VarFromDateTime(v.AsDouble());
  const TVarType vt = v.VType();
  // The array flag is combined with the element type, so it is tested before the switch, where the
  // mask would hide it.
  if (vt & (varArray)) {
    if (t == SQLTypeArray) {
      SetArrayValue(v);
    } else if (t == SQLTypeBlob || GetSQLType() == SQLTypeBlob) {
      // LoadFromStream copies the bytes, so this stream is temporary and is freed on the failing
      // path too.
      TMemoryStream* ms = new TMemoryStream();
      try {
        VariantArrayToStream(v, ms);
        LoadFromStream(ms);
      } catch (...) {
        delete ms;
        throw;
      }
      delete ms;
    }
    return;
  }
  if (vt & varByRef) RaiseClientError(2);
  switch (vt & varTypeMask) {
    case varEmpty:
    case varNull: SetIsNull(true); break;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord: SetAsInteger(v.AsInteger()); break;
    case varSingle:
    case varDouble: SetAsDouble(v.AsDouble()); break;
    case varCurrency: SetAsCurrency(v.AsCurrency()); break;
    case varDate:
      // The column decides what is kept: TIME keeps day and time of day unrounded, DATE drops the
      // time, and the rest take the whole moment.
      if (t == SQLTypeTime) SetAsTime(v.AsDateTime());
      else if (t == SQLTypeDate) SetAsDate(v.AsDateTime());
      else SetAsDateTime(v.AsDateTime());
      break;
    case varOleStr:
    case varString: SetAsString(v.AsString()); break;
    case varBoolean:
      if (IsBooleanType(t)) SetAsBoolean(v.AsBoolean());
      else SetAsInteger(v.AsBoolean() ? 1 : 0);
      break;
    case varInt64:
    case varLongWord: SetAsInt64(v.AsInt64()); break;
    case varDispatch:
    case varError:
    case varUnknown:
    case varVariant: RaiseClientError(2);
    default:
      if ((vt & varTypeMask) == VarFMTBcd()) {
        // Every digit goes: a decimal beyond a 64-bit integer travels as its text, which the server reads
        // at the column's scale.
        const TBcd bcd = VarToBcd(v);
        int64_t digits = 0;
        int32_t places = 0;
        if (FQuery && FQuery->SQLDialect() >= 3 && !(BcdToScaledInt64(bcd, digits, places) && places <= 18))
          SetAsString(BcdToStr(bcd, TFormatSettings::English()));
        else
          SetAsBcd(bcd);
      } else if ((vt & varTypeMask) == VarSQLTimeStamp()) {
        // The second pass sees a date variant and so follows the column's type in the varDate
        // case.
        SetAsVariant(VarFromDateTime(VarToDateTime(v)));
      } else {
        // A value the parameter cannot take is refused, never left as whatever the parameter held.
        ConversionError();
      }
      break;
  }
}

void TFIBXSQLVAR::LoadFromStream(TStream* stream) {
  // Copies the whole source from its start, wherever it stood, and the caller keeps the stream.
  // The source must not be this entry's BlobContents, which is emptied first.
  if (!BlobContents) BlobContents = new TMemoryStream();
  BlobContents->SetSize(0);
  stream->SetPosition(0);
  BlobContents->CopyFrom(stream, 0);
  BlobContents->SetPosition(0);
  if (FQuery) FQuery->FBlobParams = true;
  FXSQLVAR->sqltype = SQLTypeBlob;
  FModified = true;
  Assigned = true;
}

void TFIBXSQLVAR::NotArrayError() const { RaiseClientError(59, {GetRelationName() + "." + GetSQLName()}); }

void TFIBXSQLVAR::SetArrayValue(const Variant& v) {
  if (!FArray || GetSQLType() != SQLTypeArray || !FQuery || !FQuery->Database() || !FQuery->Transaction())
    NotArrayError();
  fbapi::ISC_QUAD id{};
  // The elements are written to the server first, within the query's transaction, and the entry
  // then holds just the identifier. If writing raises, the entry keeps its former value.
  FArray->PutValues(v, id, FQuery->Database()->HandleAddress(), FQuery->Transaction()->HandleAddress());
  SetAsQuad(id);
}

int64_t TFIBXSQLVAR::GetArraySize() const {
  if (!FArray) NotArrayError();
  return FArray->SliceSize();
}

void TFIBXSQLVAR::UpdateArrayAccessor() {
  const bool array = !FParent->IsParams() && GetSQLType() == SQLTypeArray;
  const String relation = array ? GetRelationName() : String();
  const String column = array ? GetSQLName() : String();
  // The accessor is tied to one table and field, so it is kept while the column stays the same and
  // dropped when the column changes or is no array.
  if (FArray && (!array || FArray->TableName() != relation || FArray->FieldName() != column)) {
    FArray->Free();
    FArray = nullptr;
  }
  // Building one needs the handles of a database and a transaction; without them the entry stays
  // without an accessor, and GetArraySize raises.
  if (!array || FArray || !FQuery || !FQuery->Database() || !FQuery->Transaction()) return;
  TFIBDatabase* db = FQuery->Database();
  FArray = New<TpZAZArray>(db->ClientLibrary(), FXSQLVAR, db->HandleAddress(), FQuery->Transaction()->HandleAddress(),
                           relation, column);
}

void TFIBXSQLVAR::Assign(TFIBXSQLVAR* source) {
  if (source->GetIsNull()) {
    SetIsNull(true);
    return;
  }
  // Arrays are not assigned here: the entry is left as it was.
  if (source->GetSQLType() == SQLTypeArray || GetSQLType() == SQLTypeArray) return;
  const bool srcBlob = source->GetSQLType() == SQLTypeBlob;
  bool dstBlob = GetSQLType() == SQLTypeBlob;
  if (!srcBlob && !dstBlob) {
    // A user's parameter may not know yet that its column is a blob, so the server's description
    // is asked before the raw copy is chosen.
    if (FQuery && FParent == FQuery->FUserSQLParams && FQuery->FSQLParams) {
      int32_t t = 0, cs = 0;
      ServerTypeOf(t, cs);
      dstBlob = t == SQLTypeBlob;
    }
    if (!dstBlob) {
      StoreValue(0, 0, source->FXSQLVAR, saCopyRaw);
      return;
    }
  }
  String buffer;
  // When either side is a blob the contents travel, not the identifier. They come from local
  // contents if the source has them, otherwise from the server through the source's query.
  if (srcBlob) {
    buffer = source->BlobContents ? source->GetAsString() : source->FQuery->ReadBlob(source->GetAsQuad());
  } else {
    const int32_t t = source->GetSQLType();
    buffer = t == SQLTypeVarying ? source->RawText()
                                 : String(source->Data(), static_cast<size_t>(source->FXSQLVAR->sqllen));
  }
  if (dstBlob) {
    StoreBlobText(buffer, FXSQLVAR->sqlsubtype);
  } else {
    StoreValue(SQLTypeText, static_cast<int32_t>(buffer.size()), buffer.data(), saSetValue);
  }
}

// ---------------------------------------------------------------------------------------------------------
// TFIBXSQLDA

TFIBXSQLDA::TFIBXSQLDA(TFIBQuery* query, bool isParams) : FQuery(query), FIsParams(isParams) {}

TFIBXSQLDA::~TFIBXSQLDA() {
  // Runs over FAllocated, not FCount, since a smaller SetCount leaves entries with buffers behind.
  // It comes before the block is freed, because the pointers are stored in it.
  for (int32_t i = 0; i < FAllocated; ++i) FreeRaw(&FXSQLDA->sqlvar[i]);
  for (TFIBXSQLVAR* v : FVars) delete v;
  std::free(FXSQLDA);
}

// Every lookup in FNameIndex goes by this key. Just ASCII letters are folded, so names that differ
// in the case of other letters stay different.
String TFIBXSQLDA::Key(const String& name) { return AsciiUpperCase(name); }

bool TFIBXSQLDA::IsDuplicateName(const String& upperName) const {
  auto it = FNameIndex.find(upperName);
  return it != FNameIndex.end() && it->second.size() > 1;
}

void TFIBXSQLDA::ClearNames() {
  // Index and cache go together: the cache points at entries found through the index.
  FNameIndex.clear();
  FNameCache.clear();
}

void TFIBXSQLDA::SetCount(int32_t n) {
  if (n < 0) n = 0;
  ClearNames();
  FCount = n;
  // The block only grows; a smaller count keeps the extra entries for later use. Names are dropped
  // on every call, even when the count stays the same.
  if (n > FAllocated) {
    const size_t oldSize = FAllocated > 0 ? fbapi::XsqldaLength(FAllocated) : 0;
    const size_t newSize = fbapi::XsqldaLength(n);
    void* block = FXSQLDA;
    // The buffers of existing entries stay, as their pointers move with the block. New entries
    // have to start zeroed, because FreeRaw and ResizeData free whatever the pointers hold.
    ReallocZeroed(block, oldSize, newSize);
    FXSQLDA = static_cast<fbapi::XSQLDA*>(block);
    FXSQLDA->version = SQLDA_VERSION1;
    while (static_cast<int32_t>(FVars.size()) < n) FVars.push_back(new TFIBXSQLVAR(this, FQuery));
    for (int32_t i = 0; i < n; ++i) {
      // The block may have moved, so every entry is bound again, not just the new ones. An XSQLVAR
      // pointer kept from before is invalid, while the TFIBXSQLVAR objects stay.
      FVars[static_cast<size_t>(i)]->FXSQLVAR = &FXSQLDA->sqlvar[i];
      FVars[static_cast<size_t>(i)]->FIndex = i;
    }
    FAllocated = n;
  }
  if (FXSQLDA) {
    // sqln tells the client how many entries there is room for, sqld how many are in use.
    FXSQLDA->sqln = static_cast<ISC_SHORT>(n);
    FXSQLDA->sqld = static_cast<ISC_SHORT>(n);
  }
}

TFIBXSQLVAR* TFIBXSQLDA::GetVar(int32_t index) const {
  // Checked against FCount, because FVars can be longer after the count was lowered.
  if (index < 0 || index >= FCount) RaiseClientError(23);
  return FVars[static_cast<size_t>(index)];
}

void TFIBXSQLDA::AddName(const String& name, int32_t index, bool keepCase) {
  // keepCase affects the displayed name alone; lookups fold case either way. Indexes of equal
  // names are kept in the order they were added, and the first one answers lookups.
  const String n = keepCase ? name : AsciiUpperCase(name);
  FNameIndex[Key(n)].push_back(index);
  TFIBXSQLVAR* v = FVars[static_cast<size_t>(index)];
  v->FName = n;
  v->FIndex = index;
}

void TFIBXSQLDA::RemoveIndexOfName(const String& name, int32_t index) {
  auto it = FNameIndex.find(Key(name));
  if (it == FNameIndex.end()) return;
  auto& list = it->second;
  for (auto p = list.begin(); p != list.end(); ++p) {
    if (*p == index) {
      list.erase(p);
      break;
    }
  }
  // An empty list must not stay, or AfterDescribe would take the name as used. The cache is
  // cleared because it may still lead to the removed entry.
  if (list.empty()) FNameIndex.erase(it);
  FNameCache.clear();
}

TFIBXSQLVAR* TFIBXSQLDA::FindByName(const String& name) {
  // The cache is keyed by the name as the caller wrote it, so repeated lookups skip unquoting and
  // folding; "id" and "ID" take one slot each.
  auto cached = FNameCache.find(name);
  if (cached != FNameCache.end()) return cached->second;
  String n = name;
  n = UnquoteIdentifier(n);
  auto it = FNameIndex.find(Key(n));
  TFIBXSQLVAR* found = nullptr;
  if (it != FNameIndex.end() && !it->second.empty()) found = FVars[static_cast<size_t>(it->second.front())];
  // A name missing from the user's set may still be in the server's, for instance after a macro
  // brought in new parameters, so a pending change is rebuilt first. An entry found there is not
  // cached.
  if (!found && FQuery && this == FQuery->FUserSQLParams) {
    if (FQuery->FValuesChanged && !FQuery->FHoldValuesChanged) FQuery->RebuildParams();
    TFIBXSQLDA* server = FQuery->FSQLParams;
    if (server && server != this) {
      auto s = server->FNameIndex.find(Key(n));
      if (s != server->FNameIndex.end() && !s->second.empty())
        return server->FVars[static_cast<size_t>(s->second.front())];
    }
    return nullptr;
  }
  if (found) FNameCache[name] = found;
  return found;
}

void TFIBXSQLDA::AfterDescribe() {
  // Decided before the loop, because AddName fills the index as it goes. Parameters already have
  // names here; result columns get theirs below.
  const bool named = !FNameIndex.empty();
  int32_t unnamed = 0;
  for (int32_t i = 0; i < FCount; ++i) {
    TFIBXSQLVAR* v = FVars[static_cast<size_t>(i)];
    fbapi::XSQLVAR* x = v->FXSQLVAR;
    // Recorded now, since storing a value later overwrites type and scale in the descriptor.
    v->DescribedType = x->sqltype & ~1;
    v->DescribedScale = x->sqlscale;
    v->Assigned = true;
    if (!named) {
      String alias = SQLNameOf(x->aliasname, x->aliasname_length);
      bool changed = false;
      if (alias.empty()) {
        // Counts unnamed columns alone, not positions: ID, then two without a name, become ID, F_1
        // and F_2.
        alias = "F_" + IntToStr(++unnamed);
        changed = true;
      } else if (FNameIndex.count(Key(alias))) {
        // Tries suffixes until a name is free: three columns ID become ID, ID1 and ID2. The base
        // is cut so that name and suffix fit in 31 bytes.
        for (int32_t k = 1;; ++k) {
          const String suffix = IntToStr(k);
          // The descriptor holds the name's bytes; a shortened name never ends in part of a character.
          size_t keep = std::min<size_t>(alias.size(), 31 - suffix.size());
          while (keep > 0 && keep < alias.size() && (static_cast<uint8_t>(alias[keep]) & 0xC0) == 0x80) --keep;
          String base = alias.substr(0, keep);
          if (!FNameIndex.count(Key(base + suffix))) {
            alias = base + suffix;
            break;
          }
        }
        changed = true;
      }
      if (changed) {
        // The new name is written back so that the descriptor's alias and the entry's name agree.
        std::memset(x->aliasname, 0, sizeof x->aliasname);
        std::memcpy(x->aliasname, alias.data(), std::min<size_t>(alias.size(), sizeof x->aliasname));
        x->aliasname_length = static_cast<ISC_SHORT>(std::min<size_t>(alias.size(), sizeof x->aliasname));
      }
      AddName(alias, i, true);
    }
    const int32_t t = x->sqltype & ~1;
    size_t size = static_cast<size_t>(x->sqllen < 0 ? 0 : x->sqllen);
    switch (t) {
      case SQLTypeVarying: size += 2; break;
      case SQLTypeText: if (size == 0) size = 1; break;
      case SQLTypeDouble: case SQLTypeFloat: case SQLTypeLong: case SQLTypeShort: case SQLTypeTimeStamp:
      case SQLTypeBlob: case SQLTypeDFloat: case SQLTypeArray: case SQLTypeQuad: case SQLTypeTime:
      case SQLTypeDate: case SQLTypeInt64: case SQLTypeBoolean: case SQLTypeBoolean64: break;
      case 0:
        // A user's parameter may have no type yet and then keeps the buffer it has. In any other
        // descriptor type 0 is an error.
        if (FQuery && this == FQuery->FUserSQLParams) {
          size = 0;
          break;
        }
        [[fallthrough]];
      default: RaiseClientError(30, {t});
    }
    if (t != 0) ResizeData(x, size);
    // An indicator exists exactly when the entry is nullable, so the client always finds one where
    // it writes it.
    if (x->sqltype & 1) {
      if (!x->sqlind) x->sqlind = static_cast<ISC_SHORT*>(std::calloc(1, sizeof(ISC_SHORT)));
    } else {
      std::free(x->sqlind);
      x->sqlind = nullptr;
    }
  }
}

void TFIBXSQLDA::AssignValues(TFIBXSQLDA* source) {
  for (int32_t i = 0; i < source->Count(); ++i) {
    TFIBXSQLVAR* src = source->FVars[static_cast<size_t>(i)];
    TFIBXSQLVAR* dst = nullptr;
    // Matched by name, not position; names without a counterpart are skipped. The first entry
    // suffices for duplicates, as StoreValue passes a value on to the others.
    auto it = FNameIndex.find(Key(src->Name()));
    if (it != FNameIndex.end() && !it->second.empty()) dst = FVars[static_cast<size_t>(it->second.front())];
    if (!dst) continue;
    const int32_t st = src->GetSQLType();
    const int32_t dt = dst->GetSQLType();
    if (src->GetIsNull()) {
      dst->SetIsNull(true);
    } else if (src->BlobContents) {
      dst->StoreBlobText(src->GetAsString(), dst->FXSQLVAR->sqlsubtype);
    } else if ((st == SQLTypeBlob || st == SQLTypeArray) && (dt == SQLTypeBlob || dt == SQLTypeArray)) {
      const fbapi::ISC_QUAD q = src->GetAsQuad();
      dst->StoreValue(dt, sizeof q, &q, TFIBXSQLVAR::saSetValue);
    } else if (st == SQLTypeInt64) {
      // Storing a 0 first turns the entry into a 64-bit integer. As an array it would be left
      // untouched by Assign.
      if (dt == SQLTypeBlob || dt == SQLTypeArray) dst->SetAsInt64(0);
      dst->Assign(src);
    } else if (IsDateType(dt)) {
      // An empty text ends in StoreString as a null and must not reach VarToDateTime. Other CHAR
      // text goes on as text, and the remaining values are converted to a date here.
      if (IsText(st) && src->GetAsString().empty()) dst->SetAsVariant(src->GetAsVariant());
      else if (st == SQLTypeText) dst->SetAsString(src->GetAsString());
      else {
        const TDateTime d = VarToDateTime(src->GetAsVariant());
        if (dt == SQLTypeTime) dst->SetAsTime(d);
        else if (dt == SQLTypeDate) dst->SetAsDate(d);
        else dst->SetAsDateTime(d);
      }
    } else {
      dst->SetAsVariant(src->GetAsVariant());
    }
  }
}

void TFIBXSQLDA::ClearValues() {
  for (int32_t i = 0; i < FCount; ++i) {
    fbapi::XSQLVAR* x = FVars[static_cast<size_t>(i)]->FXSQLVAR;
    // Just marks null: types and buffers stay. An entry without an indicator keeps its value.
    if (x->sqlind) *x->sqlind = -1;
  }
}

void TFIBXSQLDA::ResetModified() {
  for (int32_t i = 0; i < FCount; ++i) FVars[static_cast<size_t>(i)]->FModified = false;
}

void TFIBXSQLDA::ApplyDeferred() {
  for (int32_t i = 0; i < FCount; ++i) {
    TFIBXSQLVAR* v = FVars[static_cast<size_t>(i)];
    // Needs the server's types to be known: with the type still 0, StoreString would defer the
    // text again and the next line would drop that mark.
    if (v->Deferred && !v->GetIsNull()) v->StoreString(v->GetAsString(), true);
    v->Deferred = false;
  }
  FHasDeferred = false;
}

void TFIBXSQLDA::CheckUncheckedDoubles() {
  // The first refused value raises and ends the loop; entries after it keep their marks for the
  // next check.
  for (int32_t i = 0; i < FCount; ++i) FVars[static_cast<size_t>(i)]->CheckUncheckedDouble();
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TFIBXSQLVAR)
RTL_DEFINE_CLASS(TFIBXSQLDA)

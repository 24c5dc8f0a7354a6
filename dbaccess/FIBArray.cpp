/*
 * Reads and writes whole InterBase/Firebird array columns, converting between the server's flat
 * slice of bytes and a multi-dimensional variant array. The constructor fetches the array
 * descriptor and then the 32-bit bounds, and the later size, layout and transfer steps rest on
 * these two. Reading checks the size, fetches the slice and turns its bytes into variants element
 * by element; writing fills a zeroed buffer from the variants and sends it under a fresh
 * identifier. Both directions choose between the client's descriptor calls and a slice description
 * built here, depending on whether the bounds fit in 16 bits. The two free functions at the end
 * apply this to statement columns and parameters, making a temporary accessor where none is at
 * hand.
 */
#include "dbaccess/FIBArray.h"

#include <ibase.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "dbaccess/FIBErrors.h"
#include "dbaccess/FIBDatabase.h"
#include "dbaccess/FIBXSQLDA.h"
#include "dbaccess/ServerDateTime.h"
#include "dbaccess/VariantRtn.h"
#include "dbaccess/ZAZQuery.h"
#include "rtl/DateTime.h"
#include "rtl/Math.h"

namespace {

// Client error number used both for a dimension index outside the column and for values that have
// more dimensions than the column.
constexpr int32_t feDimensionMissing = 60;

// Element type codes of the array descriptor (the API's blr codes).
enum : uint8_t {
  etShort = 7, etLong = 8, etFloat = 10, etDouble = 11, etSqlDate = 12, etSqlTime = 13, etText = 14,
  etInt64 = 16, etDDouble = 27, etTimestamp = 35, etVarying = 37
};

// Powers from -18 to 18 come from the table, where exponent -2 is entry 16, or 0.01. Reading
// multiplies by the power of the (negative) scale and writing by its opposite.
double PowerOfTen(int32_t exponent) {
  static const double table[] = {1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9,
                                 1e-8,  1e-7,  1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,
                                 1e2,   1e3,   1e4,   1e5,   1e6,   1e7,   1e8,   1e9,   1e10,  1e11,
                                 1e12,  1e13,  1e14,  1e15,  1e16,  1e17,  1e18};
  if (exponent < -18 || exponent > 18) return std::pow(10.0, exponent);
  return table[exponent + 18];
}

// Every element type the conversion knows, and its field type.
TFieldType FieldTypeOf(uint8_t code) {
  switch (code) {
    case etShort: return ftSmallint;
    case etLong: return ftInteger;
    case etFloat: case etDouble: case etDDouble: return ftFloat;
    case etSqlDate: return ftDate;
    case etSqlTime: return ftTime;
    case etTimestamp: return ftDateTime;
    case etText: case etVarying: return ftString;
    case etInt64: return ftBCD;
    // An unknown code is not an error here: such elements read as an Empty variant and are left as
    // zero bytes when written.
    default: return ftUnknown;
  }
}

String ColumnText(const String& table, const String& field) { return table + "." + field; }

}  // namespace


TpZAZArray::TpZAZArray(IIBClientLibrary* clientLibrary, fbapi::XSQLVAR* xsqlvar, isc_db_handle* dbHandle,
                       isc_tr_handle* trHandle, const String& tableName, const String& fieldName)
    : FClientLibrary(clientLibrary), FXSQLVar(xsqlvar), FTableName(tableName), FFieldName(fieldName) {
  // A failed lookup would leave an empty descriptor that silently reads nothing; it is reported instead.
  ISC_STATUS status = 0;
  // The lookup can fail by throwing or by returning a nonzero status; both end in the same server
  // error.
  try {
    status = FClientLibrary->isc_array_lookup_bounds(StatusVector(), dbHandle, trHandle, FTableName.c_str(),
                                                     FFieldName.c_str(), &FDesc);
  } catch (const Exception&) {
    RaiseServerError(FClientLibrary.get(), this);
  }
  if (status) RaiseServerError(FClientLibrary.get(), this);
  // Must follow the descriptor lookup, since it takes the dimension count, the fallback bounds and
  // the relation and field names from FDesc.
  LookupEngineBounds(dbHandle, trHandle);
  FFieldType = FieldTypeOf(FDesc.array_desc_dtype);
  // A scaled integer holds a decimal value, so an integer field type would not describe it: a
  // SMALLINT element with scale -2 and raw value 1234 reads as 12.34.
  if (FDesc.array_desc_scale != 0 && (FFieldType == ftSmallint || FFieldType == ftInteger)) FFieldType = ftBCD;
}

std::vector<std::pair<int32_t, int32_t>> EngineArrayBounds(const fbapi::ISC_ARRAY_DESC& desc,
                                                           const std::vector<std::array<int32_t, 3>>& rows) {
  const int32_t dims = desc.array_desc_dimensions;
  // The row count must equal the dimension count. Together with the duplicate test below, this
  // proves that the result has no unfilled dimension, in whatever order the rows come.
  if (dims < 1 || dims > 16 || rows.size() != static_cast<size_t>(dims)) return {};
  std::vector<std::pair<int32_t, int32_t>> bounds(static_cast<size_t>(dims));
  std::vector<bool> seen(static_cast<size_t>(dims), false);
  for (const auto& [dimension, lower, upper] : rows) {
    if (dimension < 0 || dimension >= dims || seen[static_cast<size_t>(dimension)] || lower > upper) return {};
    const fbapi::ISC_ARRAY_BOUND& carried = desc.array_desc_bounds[dimension];
    // The descriptor keeps the low 16 bits of a bound, so the engine's value is cut the same way
    // before comparing: 70000 becomes 4464 and 40000 becomes -25536. A mismatch means the rows
    // describe some other array, and the whole set is dropped.
    if (static_cast<int16_t>(lower) != carried.array_bound_lower ||
        static_cast<int16_t>(upper) != carried.array_bound_upper)
      return {};
    seen[static_cast<size_t>(dimension)] = true;
    bounds[static_cast<size_t>(dimension)] = {lower, upper};
  }
  return bounds;
}

// Works in two stages: FBounds is first filled from the descriptor, then replaced as a whole if
// the catalogue query runs to its end and its rows agree with the descriptor. A failure in the
// second stage therefore still leaves usable bounds.
void TpZAZArray::LookupEngineBounds(isc_db_handle* dbHandle, isc_tr_handle* trHandle) {
  // The descriptor has room for 16 bounds, so a larger count must not drive the loop past them.
  const int32_t dims = std::clamp<int32_t>(FDesc.array_desc_dimensions, 0, 16);
  FBounds.clear();
  for (int32_t i = 0; i < dims; ++i) {
    const int32_t lower = FDesc.array_desc_bounds[i].array_bound_lower;
    int32_t upper = FDesc.array_desc_bounds[i].array_bound_upper;
    // With lower bound 1, an upper bound carried as -25536 becomes 40000. An upper bound that
    // wrapped to a value not below the lower one, such as 4464 for 70000, can't be told apart here
    // and needs the catalogue.
    if (upper < lower) upper = static_cast<uint16_t>(upper);
    FBounds.emplace_back(lower, upper);
  }
  if (dims == 0) return;
  // The descriptor's names, as the engine matched them.
  auto name = [](const ISC_SCHAR* text, size_t capacity) {
    // A name that fills its whole field may have no closing zero byte, so the search is limited to
    // the field's size.
    size_t length = strnlen(text, capacity);
    while (length > 0 && text[length - 1] == ' ') --length;
    String quoted;
    // The name goes into the statement as a quoted literal, so a quote inside it has to be
    // doubled.
    for (size_t i = 0; i < length; ++i) quoted += text[i] == '\'' ? String("''") : String(1, text[i]);
    return "'" + quoted + "'";
  };
  // The three columns come in the order that EngineArrayBounds unpacks: dimension, lower bound,
  // upper bound. No ordering is asked for, because each row is placed by its dimension number.
  const String sql =
      "SELECT CAST(D.RDB$DIMENSION AS INTEGER), CAST(D.RDB$LOWER_BOUND AS INTEGER), "
      "CAST(D.RDB$UPPER_BOUND AS INTEGER) FROM RDB$RELATION_FIELDS F JOIN RDB$FIELD_DIMENSIONS D "
      "ON D.RDB$FIELD_NAME = F.RDB$FIELD_SOURCE WHERE F.RDB$RELATION_NAME = " +
      name(FDesc.array_desc_relation_name, sizeof FDesc.array_desc_relation_name) +
      " AND F.RDB$FIELD_NAME = " + name(FDesc.array_desc_field_name, sizeof FDesc.array_desc_field_name);
  // A status of its own: a failed read leaves the descriptor's bounds and the thread's last error alone.
  ISC_STATUS status[ISC_STATUS_LENGTH] = {};
  isc_stmt_handle stmt = 0;
  std::array<int32_t, 3> row{};
  std::array<short, 3> nulls{};
  std::vector<uint8_t> area(fbapi::XsqldaLength(3), 0);
  auto* out = reinterpret_cast<fbapi::XSQLDA*>(area.data());
  out->version = SQLDA_VERSION1;
  out->sqln = 3;
  std::vector<std::array<int32_t, 3>> rows;
  bool read = false;
  // The chain stops at the first failure, so the output area is bound only after a successful
  // prepare that reports three columns. The length 0 given to prepare means that the text ends at
  // its zero byte.
  if (!FClientLibrary->isc_dsql_alloc_statement2(status, dbHandle, &stmt) &&
      !FClientLibrary->isc_dsql_prepare(status, trHandle, &stmt, static_cast<unsigned short>(0), sql.c_str(),
                                        static_cast<unsigned short>(1), out) &&
      out->sqld == 3) {
    for (int i = 0; i < 3; ++i) {
      // The added 1 marks the column as nullable, which makes the client fill the null indicator
      // that the fetch loop tests.
      out->sqlvar[i].sqltype = SQL_LONG + 1;
      out->sqlvar[i].sqlscale = 0;
      out->sqlvar[i].sqllen = sizeof(int32_t);
      // Each fetch overwrites the same row and indicators, so the loop copies the row into the
      // list before the next fetch.
      out->sqlvar[i].sqldata = reinterpret_cast<ISC_SCHAR*>(&row[static_cast<size_t>(i)]);
      out->sqlvar[i].sqlind = &nulls[static_cast<size_t>(i)];
    }
    if (!FClientLibrary->isc_dsql_execute(status, trHandle, &stmt, static_cast<unsigned short>(1),
                                          static_cast<const fbapi::XSQLDA*>(nullptr))) {
      // A null or more rows than dimensions cannot be right: the reading stops there, unfinished.
      ISC_STATUS fetched = 0;
      // Reads at most one row more than there are dimensions. With 2 dimensions, a third row ends
      // the loop while the last fetch status is still 0, so the result is not taken as complete.
      while (rows.size() <= static_cast<size_t>(dims) &&
             (fetched = FClientLibrary->isc_dsql_fetch(status, &stmt, static_cast<unsigned short>(1), out)) == 0 &&
             !nulls[0] && !nulls[1] && !nulls[2])
        rows.push_back(row);
      // Status 100 is the end of the cursor. Only then have the rows been read to the end; an
      // error, a null or a surplus row leaves another status here.
      read = fetched == 100;
    }
  }
  // Runs on failure paths as well, so that an allocated statement is dropped. Its outcome does not
  // matter, as the success of the read is already settled.
  if (stmt) FClientLibrary->isc_dsql_free_statement(status, &stmt, static_cast<unsigned short>(DSQL_drop));
  if (!read) return;
  std::vector<std::pair<int32_t, int32_t>> bounds = EngineArrayBounds(FDesc, rows);
  if (!bounds.empty()) FBounds = std::move(bounds);
}

std::pair<int32_t, int32_t> TpZAZArray::DimensionBounds(int32_t index) const {
  // The index is also checked against FBounds, which holds at most 16 entries even if the
  // descriptor claims more dimensions.
  if (index < 0 || index >= FDesc.array_desc_dimensions || static_cast<size_t>(index) >= FBounds.size())
    RaiseClientError(feDimensionMissing, {index, ColumnText(FTableName, FFieldName)});
  return FBounds[static_cast<size_t>(index)];
}

int32_t TpZAZArray::ElementStride() const {
  // For varying text of length 10 the step is 12 bytes. Reading and writing both advance by this
  // value, so a change here moves the elements in both directions.
  return FDesc.array_desc_length + (FDesc.array_desc_dtype == etVarying ? 2 : 0);
}

// Multiplies the extents of the dimensions: bounds 1 to 3 and 0 to 4 give 3 * 5 = 15. INT64_MAX
// stands for "too many to count" and must be checked before the result is used as a size.
int64_t TpZAZArray::ElementCount() const {
  int64_t count = 1;
  for (int32_t i = 0; i < std::clamp<int32_t>(FDesc.array_desc_dimensions, 0, 16); ++i) {
    const auto [lower, upper] = DimensionBounds(i);
    // A descriptor of the engine never has an empty dimension; a damaged one holds nothing.
    const int64_t extent = std::max<int64_t>(int64_t{upper} - lower + 1, 0);
    if (__builtin_mul_overflow(count, extent, &count)) return INT64_MAX;
  }
  return count;
}

int64_t TpZAZArray::SliceSize() const {
  // Varying text gets 2 more bytes after the last element, besides the 2 in each stride: 15
  // elements of length 10 take 15 * 12 + 2 = 182 bytes.
  const int64_t extra = FDesc.array_desc_dtype == etVarying ? 2 : 0;
  int64_t bytes;
  if (__builtin_mul_overflow(ElementCount(), int64_t{ElementStride()}, &bytes) || bytes > INT64_MAX - extra)
    return INT64_MAX;
  return bytes + extra;
}

// Callers run this before they allocate the slice or narrow its size to the client's 32-bit
// length, since an oversized value would be cut by that cast.
void TpZAZArray::CheckSliceFits(bool asVariants) const {
  const int64_t bytes = SliceSize();
  // The client's slice calls take a 32-bit length, and the buffer has one byte more.
  bool fits = bytes < INT32_MAX;
  if (fits && asVariants) {
    // Every element becomes a variant beside the slice.
    const auto pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    // If the system does not report its memory, the limit is set so high that it refuses nothing.
    const int64_t memory = pages > 0 && pageSize > 0 ? int64_t{pages} * pageSize : INT64_MAX;
    // Dividing the memory left beside the slice avoids a product of count and variant size that
    // could overflow. If the slice alone exceeds the memory, the quotient is not above zero and
    // the array is refused.
    fits = ElementCount() <= (memory - bytes) / static_cast<int64_t>(sizeof(Variant));
  }
  if (!fits)
    RaiseClientErrorMsg("Array %s is too large to be held: its slice has %s bytes",
                        {ColumnText(FTableName, FFieldName),
                         bytes == INT64_MAX ? String("more than 9223372036854775806") : IntToStr(bytes)});
  // Read, the elements become one variant array, which has a limit of its own.
  if (asVariants && ElementCount() > VarArrayMaxElements)
    RaiseClientErrorMsg("Array %s is too large to be held: it has %s elements, a variant array holds at most %s",
                        {ColumnText(FTableName, FFieldName), IntToStr(ElementCount()), IntToStr(VarArrayMaxElements)});
}

// For bounds 1 to 40000 the descriptor carries -25536 as the upper one, so the comparison differs
// and the answer is true. This holds for catalogue bounds and for the unsigned fallback alike.
bool TpZAZArray::BoundsBeyondDescriptor() const {
  for (int32_t i = 0; i < std::clamp<int32_t>(FDesc.array_desc_dimensions, 0, 16); ++i) {
    const auto [lower, upper] = DimensionBounds(i);
    if (lower != FDesc.array_desc_bounds[i].array_bound_lower || upper != FDesc.array_desc_bounds[i].array_bound_upper)
      return true;
  }
  return false;
}

// Writes the description in a fixed order: version, element type, relation and column names, one
// loop per dimension, then the element those loops address. The server parses it byte by byte, so
// neither the order nor the operand widths can change.
std::vector<uint8_t> TpZAZArray::SliceDescription() const {
  std::vector<uint8_t> sdl;
  auto word = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) sdl.push_back(static_cast<uint8_t>(v >> (8 * i)));  // low byte first
  };
  // Picks the narrowest form that holds the signed value: 100 takes one byte, 300 takes two (2C
  // 01), and 40000 is already past the signed 16-bit range and takes four (40 9C 00 00).
  auto literal = [&](int32_t v) {
    if (v >= INT8_MIN && v <= INT8_MAX) {
      sdl.push_back(isc_sdl_tiny_integer);
      word(static_cast<uint32_t>(v), 1);
    } else if (v >= INT16_MIN && v <= INT16_MAX) {
      sdl.push_back(isc_sdl_short_integer);
      word(static_cast<uint32_t>(v), 2);
    } else {
      sdl.push_back(isc_sdl_long_integer);
      word(static_cast<uint32_t>(v), 4);
    }
  };
  // A name of the descriptor: up to its first zero byte, without the blanks that pad it.
  auto name = [&](uint8_t verb, const ISC_SCHAR* text, size_t capacity) {
    size_t length = strnlen(text, capacity);
    while (length > 0 && text[length - 1] == ' ') --length;
    sdl.push_back(verb);
    sdl.push_back(static_cast<uint8_t>(length));
    sdl.insert(sdl.end(), text, text + length);
  };
  const int32_t dims = std::clamp<int32_t>(FDesc.array_desc_dimensions, 0, 16);
  sdl.push_back(isc_sdl_version1);
  sdl.push_back(isc_sdl_struct);
  sdl.push_back(1);
  sdl.push_back(FDesc.array_desc_dtype);
  // The operand depends on the type: integers are followed by a scale byte, text by a two-byte
  // length, and the remaining types by nothing. A missing or surplus byte would shift everything
  // after it.
  switch (FDesc.array_desc_dtype) {
    case blr_short: case blr_long: case blr_int64: case blr_quad:
      sdl.push_back(static_cast<uint8_t>(FDesc.array_desc_scale));
      break;
    case blr_text: case blr_cstring: case blr_varying:
      word(FDesc.array_desc_length, 2);
      break;
    default: break;
  }
  name(isc_sdl_relation, FDesc.array_desc_relation_name, sizeof FDesc.array_desc_relation_name);
  name(isc_sdl_field, FDesc.array_desc_field_name, sizeof FDesc.array_desc_field_name);
  // The engine's loop steps its variable past the upper bound to end: a dimension that ends at the top of
  // the integer range would overflow it and never end. Such a dimension runs its variable one lower, from
  // lower - 1 to upper - 1, and subscripts by the variable plus one.
  std::vector<bool> shifted(static_cast<size_t>(dims), false);
  for (int32_t i = 0; i < dims; ++i) {
    const auto [lower, upper] = DimensionBounds(i);
    // Bounds 5 to 2147483647 run the loop from 4 to 2147483646. A lower bound of INT32_MIN is not
    // shifted, because lower - 1 would itself overflow.
    shifted[static_cast<size_t>(i)] = upper == INT32_MAX && lower > INT32_MIN;
    const int32_t shift = shifted[static_cast<size_t>(i)] ? 1 : 0;
    // The short loop form starts at 1 by definition and carries just the upper bound; the other
    // form carries both. The test uses the shifted lower bound, as that is where the loop really
    // starts.
    if (lower - shift == 1) {
      sdl.push_back(isc_sdl_do1);
      sdl.push_back(static_cast<uint8_t>(i));
    } else {
      sdl.push_back(isc_sdl_do2);
      sdl.push_back(static_cast<uint8_t>(i));
      literal(lower - shift);
    }
    literal(upper - shift);
  }
  // One element: field 0 of the structure, subscripted by the loop variables in dimension order (the
  // last dimension fastest, as the descriptor calls lay slices out).
  sdl.push_back(isc_sdl_element);
  sdl.push_back(1);
  sdl.push_back(isc_sdl_scalar);
  sdl.push_back(0);
  sdl.push_back(static_cast<uint8_t>(dims));
  for (int32_t i = 0; i < dims; ++i) {
    if (shifted[static_cast<size_t>(i)]) {
      // Adds the 1 back that the shifted loop took off, so the subscripts still run over the
      // column's declared bounds.
      sdl.push_back(isc_sdl_add);
      sdl.push_back(isc_sdl_variable);
      sdl.push_back(static_cast<uint8_t>(i));
      literal(1);
      continue;
    }
    sdl.push_back(isc_sdl_variable);
    sdl.push_back(static_cast<uint8_t>(i));
  }
  sdl.push_back(isc_sdl_eoc);
  return sdl;
}

// On entry length is the size of the buffer; after a successful call it is the number of bytes the
// server returned. ReadSlice depends on this, because it takes a returned length of 0 as a null
// array.
ISC_STATUS TpZAZArray::GetSlice(fbapi::ISC_QUAD& arrayId, void* buffer, ISC_LONG& length, isc_db_handle* dbHandle,
                                isc_tr_handle* trHandle) const {
  if (!BoundsBeyondDescriptor())
    return FClientLibrary->isc_array_get_slice(StatusVector(), dbHandle, trHandle, &arrayId, &FDesc, buffer, &length);
  const std::vector<uint8_t> sdl = SliceDescription();
  // The count goes into a local first, so a failed call leaves the caller's length as it was.
  ISC_LONG returned = 0;
  const ISC_STATUS status = FClientLibrary->isc_get_slice(
      StatusVector(), dbHandle, trHandle, &arrayId, static_cast<short>(sdl.size()),
      reinterpret_cast<const ISC_SCHAR*>(sdl.data()), static_cast<short>(0), static_cast<const ISC_LONG*>(nullptr),
      length, buffer, &returned);
  if (!status) length = returned;
  return status;
}

// Chooses the call by the same test as GetSlice, so an array is written and read back under the
// same bounds. The server puts the identifier of the stored array into arrayId.
ISC_STATUS TpZAZArray::PutSlice(fbapi::ISC_QUAD& arrayId, void* buffer, ISC_LONG& length, isc_db_handle* dbHandle,
                                isc_tr_handle* trHandle) const {
  if (!BoundsBeyondDescriptor())
    return FClientLibrary->isc_array_put_slice(StatusVector(), dbHandle, trHandle, &arrayId, &FDesc, buffer, &length);
  const std::vector<uint8_t> sdl = SliceDescription();
  return FClientLibrary->isc_put_slice(StatusVector(), dbHandle, trHandle, &arrayId, static_cast<short>(sdl.size()),
                                       reinterpret_cast<const ISC_SCHAR*>(sdl.data()), static_cast<short>(0),
                                       static_cast<const ISC_LONG*>(nullptr), length, buffer);
}

Variant TpZAZArray::ElementToVariant(const uint8_t* element, bool isNull) const {
  if (isNull) return Variant::Null();
  // The scale is a signed byte, so it is read as one whatever the signedness of plain char: the
  // byte FE is -2.
  const int32_t scale = static_cast<int8_t>(FDesc.array_desc_scale);
  switch (FDesc.array_desc_dtype) {
    // A scaled integer (NUMERIC or DECIMAL) reads as its decimal value, not its raw digits.
    case etShort: {
      // Elements are copied out of the byte buffer rather than read through a cast pointer, which
      // keeps clear of alignment and aliasing rules.
      int16_t v;
      std::memcpy(&v, element, sizeof v);
      return scale ? Variant(v * PowerOfTen(scale)) : Variant(v);
    }
    case etLong: {
      int32_t v;
      std::memcpy(&v, element, sizeof v);
      return scale ? Variant(v * PowerOfTen(scale)) : Variant(v);
    }
    case etFloat: { float v; std::memcpy(&v, element, sizeof v); return Variant(static_cast<double>(v)); }
    case etDouble: case etDDouble: { double v; std::memcpy(&v, element, sizeof v); return Variant(v); }
    case etInt64: {
      int64_t v;
      std::memcpy(&v, element, sizeof v);
      return Variant(static_cast<double>(v) * PowerOfTen(scale));
    }
    case etSqlDate: {
      ISC_DATE raw;
      std::memcpy(&raw, element, sizeof raw);
      return Variant::FromDateTime(TServerDate::ToDateTime(raw));
    }
    case etSqlTime: {
      ISC_TIME raw;
      std::memcpy(&raw, element, sizeof raw);
      return Variant::FromDateTime(TServerTime::ToDateTime(raw));
    }
    case etTimestamp: {
      fbapi::ISC_TIMESTAMP raw;
      std::memcpy(&raw, element, sizeof raw);
      return Variant::FromDateTime(TServerTimeStamp::ToDateTime(raw));
    }
    case etText: case etVarying: {
      const size_t stride = static_cast<size_t>(ElementStride());
      const char* text = reinterpret_cast<const char*>(element);
      // Text that fills its element has no zero byte, so the search stops at the stride instead of
      // running into the next element.
      return Variant(String(text, strnlen(text, stride)));
    }
    default: return Variant();
  }
}

namespace {
// A SMALLINT or INTEGER element's value, scaled for a NUMERIC or DECIMAL element: a number past the
// element's integer is refused, naming the column; cut to 16 or 32 bits it stored another number.
template <class I>
I ElementInteger(const Variant& value, int32_t scale, const String& table, const String& field) {
  // With scale -2, 12.34 is multiplied by 100 and rounded to 1234; the rounding absorbs the small
  // error of the floating-point product. The range is tested on the 64-bit result before it is
  // narrowed, so 400 becomes 40000 and is refused for a SMALLINT element.
  const int64_t v = scale ? Round(value.AsDouble() * PowerOfTen(-scale)) : value.AsInt64();
  if (v < std::numeric_limits<I>::min() || v > std::numeric_limits<I>::max())
    RaiseClientErrorMsg("Value out of range for an element of array %s: %s",
                        {ColumnText(table, field), VarToStr(value)});
  return static_cast<I>(v);
}
}  // namespace

// The slice has no null mark for a single element, so a Null is stored as zero or as empty text
// and reads back as that value, not as Null.
void TpZAZArray::VariantToElement(const Variant& value, uint8_t* element) const {
  const bool isNull = VarIsNull(value);
  const int32_t scale = static_cast<int8_t>(FDesc.array_desc_scale);
  switch (FDesc.array_desc_dtype) {
    case etShort: {
      const int16_t v = isNull ? 0 : ElementInteger<int16_t>(value, scale, FTableName, FFieldName);
      std::memcpy(element, &v, sizeof v);
      break;
    }
    case etLong: {
      const int32_t v = isNull ? 0 : ElementInteger<int32_t>(value, scale, FTableName, FFieldName);
      std::memcpy(element, &v, sizeof v);
      break;
    }
    case etFloat: {
      // A finite number past what a float holds is refused as the integers' are; it became infinity.
      const double d = isNull ? 0.0 : value.AsDouble();
      // Infinities and NaN pass this test, since a float can represent them; only finite values
      // that are too large are refused.
      if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
        RaiseClientErrorMsg("Value out of range for an element of array %s: %s",
                            {ColumnText(FTableName, FFieldName), VarToStr(value)});
      const float v = static_cast<float>(d);
      std::memcpy(element, &v, sizeof v);
      break;
    }
    case etDouble: case etDDouble: {
      const double v = isNull ? 0.0 : value.AsDouble();
      std::memcpy(element, &v, sizeof v);
      break;
    }
    case etInt64: {
      const int64_t v = isNull ? 0 : Round(value.AsDouble() * PowerOfTen(-scale));
      std::memcpy(element, &v, sizeof v);
      break;
    }
    // A Null date, time or time stamp element is written as the server's day 0 at midnight.
    case etSqlDate: {
      const ISC_DATE v = isNull ? 0 : TServerDate::FromDateTime(VarToDateTime(value));
      std::memcpy(element, &v, sizeof v);
      break;
    }
    case etSqlTime: {
      const ISC_TIME v = isNull ? 0 : TServerTime::FromDateTime(VarToDateTime(value));
      std::memcpy(element, &v, sizeof v);
      break;
    }
    case etTimestamp: {
      fbapi::ISC_TIMESTAMP v{};
      if (!isNull) v = TServerTimeStamp::FromDateTime(VarToDateTime(value));
      std::memcpy(element, &v, sizeof v);
      break;
    }
    // The server takes a text element up to its first zero byte, varying or not: nothing is appended
    // (a trailing line feed would be stored as part of the text and overflow a full-length value).
    case etText: case etVarying: {
      // Relies on the caller having zeroed the buffer, as FillSlice does. The same zeros end a
      // text that is shorter than its element.
      if (isNull) break;  // the element's zero bytes
      String s = VarToStr(value);
      // A longer text would spill into the next element: refused rather than cut.
      if (s.size() > static_cast<size_t>(FDesc.array_desc_length))
        RaiseClientErrorMsg("Value too long for an element of array %s: %s",
                            {ColumnText(FTableName, FFieldName), s});
      std::memcpy(element, s.data(), s.size());
      break;
    }
    default: break;
  }
}

void TpZAZArray::ReadSlice(const fbapi::ISC_QUAD& arrayId, Variant& values, isc_db_handle* dbHandle,
                           isc_tr_handle* trHandle) {
  // Comes before the variant array and the byte buffer are created, so an oversized column is
  // refused without a large allocation.
  CheckSliceFits(true);
  std::vector<int32_t> bounds;
  for (int32_t i = 0; i < DimensionCount(); ++i) {
    const auto [lo, hi] = DimensionBounds(i);
    bounds.push_back(lo);
    bounds.push_back(hi);
  }
  // The bounds are passed as one flat list of lower and upper pairs, so the variant array is
  // indexed exactly as the column was declared.
  VarArrayCreateDims(bounds, varVariant, values, DimensionCount());
  const int64_t size = SliceSize();
  std::vector<uint8_t> buffer(static_cast<size_t>(size) + 1, 0);
  auto length = static_cast<ISC_LONG>(size);
  fbapi::ISC_QUAD id = arrayId;
  // A zero identifier is a null column: the server is not asked.
  if (id.gds_quad_high != 0 || id.gds_quad_low != 0) {
    if (GetSlice(id, buffer.data(), length, dbHandle, trHandle)) RaiseServerError(FClientLibrary.get(), this);
  } else {
    length = 0;
  }
  // True for a null column as well as for a slice the server returned empty. In both cases the
  // buffer holds no data, and the elements are set to Null instead of being decoded from zeros.
  const bool isNull = length == 0;
  const size_t stride = static_cast<size_t>(ElementStride());
  size_t k = 0;
  MapArrayElements(values, [&](const Variant&, const TArrayIndex&, bool&, Variant& newValue) {
    // The element visited k-th is taken from offset k * stride, for example 36 for the fourth
    // element at a stride of 12. The visiting order must therefore match the slice's layout, where
    // the last dimension runs fastest.
    newValue = ElementToVariant(buffer.data() + k * stride, isNull);
    ++k;
  });
}

void TpZAZArray::FillSlice(const Variant& values, void*& buffer) const {
  // The buffer is left as it is for a value that is not an array; PutValues hands in a zeroed one,
  // which is how such a value becomes a slice of zeros.
  if (!VarIsArray(values)) return;
  const int32_t dims = VarArrayDimCount(values);
  // Fewer dimensions than the column has are accepted, as long as the element count below fits;
  // the elements are then laid out one after another from the start of the slice.
  if (dims > DimensionCount()) RaiseClientError(feDimensionMissing, {dims, ColumnText(FTableName, FFieldName)});
  CheckSliceFits(false);
  const int64_t size = SliceSize();
  const size_t stride = static_cast<size_t>(ElementStride());
  const auto capacity = static_cast<uint64_t>(ElementCount());
  uint64_t count = 1;
  for (int32_t d = 1; d <= dims; ++d)
    count *= static_cast<uint64_t>(std::max<int64_t>(
        int64_t{VarArrayHighBound(values, d)} - VarArrayLowBound(values, d) + 1, 0));
  // More elements than the column holds would write past the slice.
  if (count > capacity)
    RaiseClientErrorMsg("Too many elements for array %s", {ColumnText(FTableName, FFieldName)});
  // The old buffer is given up first, so that the new one holds nothing but zeros. Empty elements,
  // Null texts and places past the last given element are not written and depend on that.
  ReallocZeroed(buffer, 0, 0);
  ReallocZeroed(buffer, 0, static_cast<size_t>(size) + 1);
  uint8_t* pos = static_cast<uint8_t*>(buffer);
  ForEachArrayElement(values, [&](const Variant& value, const TArrayIndex&, bool&, int32_t) {
    if (!VarIsEmpty(value)) VariantToElement(value, pos);
    // Advances for a skipped Empty element too, so the elements after it keep their places.
    pos += stride;
  });
}

// The buffer must hold at least SliceSize() bytes, as FillSlice allocates it, because the whole
// slice is sent whatever the number of elements filled.
void TpZAZArray::WriteSlice(void* buffer, fbapi::ISC_QUAD& arrayId, isc_db_handle* dbHandle, isc_tr_handle* trHandle) {
  CheckSliceFits(false);
  auto length = static_cast<ISC_LONG>(SliceSize());
  if (PutSlice(arrayId, buffer, length, dbHandle, trHandle)) RaiseServerError(FClientLibrary.get(), this);
}

void TpZAZArray::PutValues(const Variant& values, fbapi::ISC_QUAD& arrayId, isc_db_handle* dbHandle,
                           isc_tr_handle* trHandle) {
  CheckSliceFits(false);
  void* buffer = nullptr;
  // Allocated before FillSlice, which replaces it for an array and keeps it for other values, so
  // WriteSlice has a full slice in both cases. FillSlice takes the pointer by reference, so the
  // releases below free the current buffer.
  ReallocZeroed(buffer, 0, static_cast<size_t>(SliceSize()) + 1);
  try {
    FillSlice(values, buffer);
    WriteSlice(buffer, arrayId, dbHandle, trHandle);
  } catch (...) {
    ReallocZeroed(buffer, 0, 0);
    throw;
  }
  ReallocZeroed(buffer, 0, 0);
}

void TpZAZArray::GetFieldArrayValues(TField* field, Variant& values, isc_db_handle* dbHandle,
                                     isc_tr_handle* trHandle) {
  fbapi::ISC_QUAD id{};
  // A field without data gets a zero identifier, which ReadSlice turns into Null elements without
  // asking the server.
  if (!field->GetData(&id)) id = fbapi::ISC_QUAD{};
  ReadSlice(id, values, dbHandle, trHandle);
}

void TpZAZArray::SetFieldArrayValues(const Variant& values, TField* field, isc_db_handle* dbHandle,
                                     isc_tr_handle* trHandle) {
  // Always a new array, from a zero identifier: the whole slice is written anyway, and the field may
  // still hold the identifier a post gave the server, which no longer names an array once the row has
  // stored it (the server answers "invalid blob id").
  fbapi::ISC_QUAD id{};
  PutValues(values, id, dbHandle, trHandle);
  // Reached only if the write succeeded; after an error the field keeps its former data.
  field->SetData(&id);
}

Variant ReadArrayColumn(const TFIBXSQLVAR* column) {
  TFIBQuery* query = column->Query();
  const String rel = column->GetRelationName();
  const String col = column->GetSQLName();
  // Both names are needed to look up the descriptor, and the database and transaction supply the
  // handles, so a column lacking one of them is refused before the server is called.
  if (column->GetSQLType() != SQLTypeArray || !query || !query->Database() || !query->Transaction() ||
      rel.empty() || col.empty())
    RaiseClientError(59, {rel + "." + col});
  TFIBDatabase* db = query->Database();
  TFIBTransaction* tr = query->Transaction();
  const fbapi::ISC_QUAD id = column->GetIsNull() ? fbapi::ISC_QUAD{} : column->GetAsQuad();
  Variant values;
  // The column's own accessor, made when the statement was prepared, knows the bounds already.
  if (TpZAZArray* own = column->ArrayAccessor()) {
    // This accessor belongs to the column and is not freed here, unlike the temporary one below,
    // which is freed on success and on error.
    own->ReadSlice(id, values, db->HandleAddress(), tr->HandleAddress());
    return values;
  }
  TpZAZArray* accessor = New<TpZAZArray>(db->ClientLibrary(), column->GetXSQLVAR(), db->HandleAddress(),
                                         tr->HandleAddress(), rel, col);
  try {
    accessor->ReadSlice(id, values, db->HandleAddress(), tr->HandleAddress());
  } catch (...) {
    accessor->Free();
    throw;
  }
  accessor->Free();
  return values;
}

void WriteArrayParam(TFIBXSQLVAR* param, const String& tableName, const String& columnName,
                     const Variant& values) {
  // Handled before the query is looked at, so setting a parameter to null needs neither a database
  // nor a transaction.
  if (VarIsNull(values) || VarIsEmpty(values)) {
    param->SetIsNull(true);
    return;
  }
  TFIBQuery* query = param->Query();
  if (!query || !query->Database() || !query->Transaction()) RaiseClientError(59, {tableName + "." + columnName});
  if (!query->Prepared()) query->Prepare();
  TFIBDatabase* db = query->Database();
  TFIBTransaction* tr = query->Transaction();
  TpZAZArray* accessor =
      New<TpZAZArray>(db->ClientLibrary(), param->GetXSQLVAR(), db->HandleAddress(), tr->HandleAddress(),
                      tableName, columnName);
  // Starts from zero so that the server creates a new array instead of addressing an existing one.
  fbapi::ISC_QUAD id{};
  try {
    accessor->PutValues(values, id, db->HandleAddress(), tr->HandleAddress());
  } catch (...) {
    accessor->Free();
    throw;
  }
  accessor->Free();
  // The parameter is set last: if the write fails, the exception leaves it with its previous
  // value.
  param->SetAsQuad(id);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TpZAZArray)

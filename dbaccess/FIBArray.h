#pragma once
// The accessor of one array column: the column's array descriptor, fetched once from the server, and the
// conversion of a whole slice to a multi-dimensional variant array (reading) and back (writing, which
// gives the column a new array identifier).

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "db/DB.h"
#include "dbaccess/IB_Intf.h"
#include "rtl/Interfaces.h"
#include "rtl/System.h"
#include "rtl/Variants.h"

class TpZAZArray : public TObject {
  RTL_CLASS(TpZAZArray, TObject)
public:
  // Looks the column's bounds up on the server; a failed lookup raises the server error with this
  // accessor as sender. xsqlvar is kept for the caller only.
  TpZAZArray(IIBClientLibrary* clientLibrary, fbapi::XSQLVAR* xsqlvar, isc_db_handle* dbHandle,
             isc_tr_handle* trHandle, const String& tableName, const String& fieldName);

  const String& TableName() const { return FTableName; }
  const String& FieldName() const { return FFieldName; }
  fbapi::XSQLVAR* SQLVar() const { return FXSQLVar; }
  const fbapi::ISC_ARRAY_DESC& Descriptor() const { return FDesc; }
  // The platform field type of one element; ftUnknown for an element type without a conversion.
  TFieldType ElementFieldType() const { return FFieldType; }
  int32_t DimensionCount() const { return FDesc.array_desc_dimensions; }
  // Lower and upper bound of dimension `index` (0-based); client error 60 outside the column's dimensions.
  // The descriptor carries bounds in 16 bits while the engine keeps 32 (40000 comes as -25536, 70000 as
  // 4464): the bounds are the engine's own, read from its catalogue when the accessor is made. Where that
  // read fails or disagrees with the descriptor, the descriptor's are taken, an upper bound below its
  // lower one read unsigned (a column declared [40000] has bounds 1 to 40000).
  std::pair<int32_t, int32_t> DimensionBounds(int32_t index) const;
  // Bytes of one element in a slice: the element length, plus 2 for varying text.
  int32_t ElementStride() const;
  // Elements of the whole array, and bytes of its slice: computed in 64 bits, INT64_MAX when even that
  // overflows (16 dimensions of 65536 each).
  int64_t ElementCount() const;
  int64_t SliceSize() const;
  // Raises a client error naming the column and its size when the whole slice cannot be held: more than
  // the client's calls carry (a 32-bit length), or, read into variants, more than the machine's memory.
  void CheckSliceFits(bool asVariants) const;
  // Whether a dimension's bounds are beyond what the descriptor's 16 bits carry. The client's descriptor
  // calls would describe such a slice by the wrapped bounds (another slice, or none), so the accessor
  // describes it to the server itself (SliceDescription) and moves it with the calls that take a
  // description. Other arrays keep the descriptor calls.
  bool BoundsBeyondDescriptor() const;
  // The whole array as a slice description of the server's slice language, bounds in 32 bits: the element
  // as the descriptor gives it, the relation and the column, one loop per dimension over its bounds, and
  // the element those loops address. Bounds take the shortest literal, as the client's own generator
  // writes them, so that for an ordinary column both describe the same slice byte for byte.
  std::vector<uint8_t> SliceDescription() const;

  // The slice of a dataset field's array (the field's data is the array identifier; a field without data
  // reads as a null array: Null elements).
  void GetFieldArrayValues(TField* field, Variant& values, isc_db_handle* dbHandle, isc_tr_handle* trHandle);
  // Writes `values` as a new array for the field; its identifier becomes the field's data.
  void SetFieldArrayValues(const Variant& values, TField* field, isc_db_handle* dbHandle, isc_tr_handle* trHandle);

  // The slice of the array `arrayId` as a variant array with the column's bounds (varVariant elements).
  // A slice that comes back empty (a null column) gives Null elements.
  void ReadSlice(const fbapi::ISC_QUAD& arrayId, Variant& values, isc_db_handle* dbHandle, isc_tr_handle* trHandle);
  // Writes `values` as a new slice and stores the new identifier at arrayId. A value that is not a
  // variant array writes a slice of zero bytes.
  void PutValues(const Variant& values, fbapi::ISC_QUAD& arrayId, isc_db_handle* dbHandle, isc_tr_handle* trHandle);

  // The slice layout (exposed for callers that carry slices themselves). FillSlice allocates buffer
  // (malloc family, SliceSize() + 1 zero bytes) when values is a variant array and leaves it otherwise.
  void FillSlice(const Variant& values, void*& buffer) const;
  void WriteSlice(void* buffer, fbapi::ISC_QUAD& arrayId, isc_db_handle* dbHandle, isc_tr_handle* trHandle);

private:
  IPtr<IIBClientLibrary> FClientLibrary;
  fbapi::XSQLVAR* FXSQLVar;
  TFieldType FFieldType = ftUnknown;
  String FTableName;
  String FFieldName;
  fbapi::ISC_ARRAY_DESC FDesc{};
  // The bounds of every dimension of the descriptor, in 32 bits.
  std::vector<std::pair<int32_t, int32_t>> FBounds;

  // Fills FBounds: the engine's bounds of the column, or the descriptor's.
  void LookupEngineBounds(isc_db_handle* dbHandle, isc_tr_handle* trHandle);

  // The slice calls: by the descriptor, or by SliceDescription for bounds beyond it. Each returns the
  // call's status.
  ISC_STATUS GetSlice(fbapi::ISC_QUAD& arrayId, void* buffer, ISC_LONG& length, isc_db_handle* dbHandle,
                      isc_tr_handle* trHandle) const;
  ISC_STATUS PutSlice(fbapi::ISC_QUAD& arrayId, void* buffer, ISC_LONG& length, isc_db_handle* dbHandle,
                      isc_tr_handle* trHandle) const;
  Variant ElementToVariant(const uint8_t* element, bool isNull) const;
  void VariantToElement(const Variant& value, uint8_t* element) const;
};

// The bounds of an array of the descriptor `desc` from the engine's catalogue rows (dimension number,
// lower bound, upper bound): one row for each of the descriptor's dimensions, each bound agreeing with the
// descriptor's in its low 16 bits, lower not above upper. Empty when the rows are not that.
std::vector<std::pair<int32_t, int32_t>> EngineArrayBounds(const fbapi::ISC_ARRAY_DESC& desc,
                                                           const std::vector<std::array<int32_t, 3>>& rows);

class TFIBXSQLVAR;

// The whole array of a result column of an open statement (its relation and column name the server
// described), read within the statement's transaction. A null column gives Null elements.
Variant ReadArrayColumn(const TFIBXSQLVAR* column);
// Writes `values` as a new array of the column tableName.columnName (parameters do not carry their
// column) and sets the statement parameter to its identifier; Null or Empty sets the parameter null.
// The statement is prepared first, so that the parameter takes the array type.
void WriteArrayParam(TFIBXSQLVAR* param, const String& tableName, const String& columnName, const Variant& values);

/*
 * Turns the columns of a select statement into byte positions in the record buffer and the size of
 * a cache row. BuildRecordLayout refills the caller's list through Add, then walks it again for
 * the long character values and once more for the sub-millisecond bytes, because each group starts
 * where the one before it ends. The list owns its descriptors: pointers from Add or Items dangle
 * after Clear or the list's destruction.
 */
#include "datasets/pZAZFieldsDescr.h"

#include <ibase.h>

#include <algorithm>

#include "datasets/ZAZCacheManage.h"
#include "rtl/SysUtils.h"

TFIBFieldDescrList::~TFIBFieldDescrList() { Clear(); }

TFIBFieldDescr* TFIBFieldDescrList::Add(int16_t sqlType, int16_t scale, int16_t dataSize, uint8_t nullable,
                                        uint8_t isDBKey, uint8_t isLongString, uint8_t kind) {
  auto* item = new TFIBFieldDescr;
  item->SQLType = sqlType;
  item->Scale = scale;
  item->DataSize = dataSize;
  item->Nullable = nullable;
  item->IsDBKey = isDBKey;
  item->IsLongString = isLongString;
  item->Kind = kind;
  FItems.push_back(item);
  // Count() reports FCapacity, so adding past the reserved number has to raise it too.
  if (static_cast<int32_t>(FItems.size()) > FCapacity) FCapacity = static_cast<int32_t>(FItems.size());
  return item;
}

// Count() returns the new value at once, but Items is valid only for indexes already added.
void TFIBFieldDescrList::SetCapacity(int32_t capacity) {
  FItems.reserve(static_cast<size_t>(capacity));
  FCapacity = capacity;
}

void TFIBFieldDescrList::Clear() {
  for (TFIBFieldDescr* item : FItems) delete item;
  FItems.clear();
  FCapacity = 0;
}

int16_t InlineValueSize(int16_t sqlType, int16_t length) {
  // Clearing bit 0 lets nullable and non-nullable forms of a type share a case.
  switch (sqlType & ~1) {
    case SQL_SHORT:
      return 2;
    case SQL_LONG:
    case SQL_FLOAT:
    case SQL_TYPE_TIME:
    case SQL_TYPE_DATE:
      return 4;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
    case SQL_TIMESTAMP:
    case SQL_INT64:
      return 8;
    default:
      return length;
  }
}

// Example: INTEGER, a 20-byte VARCHAR and TIMESTAMP, without blobs or calculated fields. Inline
// values start at 6 + 3 = 9: INTEGER at 9, TIMESTAMP at 13. The VARCHAR takes 24 bytes from 21,
// the sub-millisecond byte is at 45, and the buffer has 46 bytes. RowSize is 1 + 3 + 4 + 8 + 1 =
// 17.
TFIBRecordLayout BuildRecordLayout(const std::vector<TFIBColumnInfo>& columns, TFIBFieldDescrList& list,
                                   int32_t blobFieldCount, int32_t calcFieldsSize, bool cacheCalcFields) {
  TFIBRecordLayout layout;
  const auto n = static_cast<int32_t>(columns.size());
  layout.ColumnCount = n;
  list.Clear();
  list.SetCapacity(n);
  int32_t offset = NullFlagsOffset + n;
  int32_t rowSize = 1 + n;
  for (const TFIBColumnInfo& column : columns) {
    const auto type = static_cast<int16_t>(column.SQLType & ~1);
    const int16_t size = InlineValueSize(type, column.Length);
    const bool isText = type == SQL_TEXT || type == SQL_VARYING;
    // A 12-byte text stays inline, a 13-byte one becomes long; a GUID column stays inline at any
    // length.
    const bool isLong = isText && size > MaxInlineStringSize && column.DataType != ftGuid;
    const uint8_t kind = column.DataType == ftWideString ? 2 : column.DataType == ftGuid ? 1 : 0;
    const bool isDBKey = column.Name == "DB_KEY" || column.Name == "RDB$DB_KEY";
    TFIBFieldDescr* d = list.Add(type, column.Scale, size, static_cast<uint8_t>(column.SQLType & 1), isDBKey,
                                 isLong, kind);
    if (isLong) {
      d->StringColumn = layout.LongColumnCount++;
    } else {
      d->Offset = offset;
      d->StringColumn = -1;
      offset += size;
      rowSize += size;
    }
  }
  // Long values can be placed only now that the end of all inline values is known; the extra 4
  // bytes hold the length word.
  for (int32_t i = 0; i < n; ++i) {
    TFIBFieldDescr* d = list.Items(i);
    if (!d->IsLongString) continue;
    d->Offset = offset;
    offset += d->DataSize + 4;
  }
  // Behind the blob slots, the tenths of a millisecond of the TIME and TIMESTAMP columns, in column order;
  // the cache row carries them as it carries the slots.
  const int32_t subMsOffset = offset + 4 * std::max(blobFieldCount, 0);
  int32_t subMsCount = 0;
  for (int32_t i = 0; i < n; ++i) {
    TFIBFieldDescr* d = list.Items(i);
    if (d->SQLType == SQL_TIMESTAMP || d->SQLType == SQL_TYPE_TIME) d->SubMsOffset = subMsOffset + subMsCount++;
  }
  // The calculated fields' size comes from the fields' stored sizes: the totals are taken in 64 bits and a
  // record beyond a 32-bit size is refused.
  const int64_t calcOffset = int64_t{offset} + int64_t{4} * std::max(blobFieldCount, 0) + subMsCount;
  const int64_t bufferSize = calcOffset + std::max(calcFieldsSize, 0);
  if (bufferSize > INT32_MAX)
    throw EMemManagerError(Format("Records cache too large: a record of %d bytes", {bufferSize}));
  layout.BlobSlotsOffset = offset;
  layout.SubMsOffset = subMsOffset;
  layout.CalcFieldsOffset = static_cast<int32_t>(calcOffset);
  layout.RecordBufferSize = static_cast<int32_t>(bufferSize);
  // Long values add nothing here beyond their null flags, since the cache keeps their text apart.
  layout.RowSize = rowSize + 4 * blobFieldCount + subMsCount + (cacheCalcFields ? calcFieldsSize : 0);
  return layout;
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TFIBFieldDescrList)

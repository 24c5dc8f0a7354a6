#pragma once
// The storage of the in-memory dataset, kept apart from the dataset framework so that the record layout,
// value comparison, sorting, bisecting search and indexes can be reasoned about (and tested) on their own.
//
// Two layouts of one record:
// - the record image, the head of every record buffer the framework passes around: for each stored column
//   a null-flag byte (0 null, 1 value) followed by the column's data size in the field's native buffer
//   format (a text of Size characters takes Size × 4 + 1 bytes there, room for four bytes a character);
// - the stored record, one heap block per record that the store keeps: the record's blob pointers, then
//   for each column its flag byte and either its native value or, for a text, its length in bytes, then
//   the texts one after another. A text costs what it takes, so a table of short texts is not held at the
//   width of its longest possible value.
// A wide-string value is a native pointer to a separately allocated WideString in both layouts. An empty
// blob is no block.
#include <cstdint>
#include <cstring>
#include <vector>

#include "rtl/Assert.h"
#include "rtl/System.h"

class Variant;

namespace memdata {

// How a column's native bytes compare; every type the dataset stores maps to one of these.
enum class TMemKind : uint8_t {
  mkString,
  mkWideString,
  mkSmallint,
  mkInteger,  // also auto-increment
  mkWord,
  mkLargeint,
  mkBoolean,   // 2-byte word-bool as the platform's field keeps it
  mkFloat,     // also currency: 8-byte double
  mkBCD,       // the platform's TBcd record, compared through Currency
  mkDate,      // int32 day number
  mkTime,      // int32 milliseconds since midnight
  mkDateTime,  // double milliseconds
  mkOther      // compares equal
};

struct TMemColumn {
  TMemKind Kind = TMemKind::mkOther;
  int32_t DataSize = 0;  // bytes of the value in the record image, without the flag byte
  int32_t Offset = 0;    // of the flag byte in the record image; the value follows at Offset + 1
  bool AutoInc = false;
  int64_t MaxAutoInc = 0;
  // Set by the layout: where the stored record keeps the column.
  int32_t StoredOffset = 0;  // of the flag byte; then the native value, or a text's length in bytes
  uint8_t LengthBytes = 0;   // texts: 1, 2 or 4, as the longest text of the column needs
  int32_t TextIndex = -1;    // texts: the place among the text columns, whose texts follow in that order
};

// One stored record with its bookmark; they travel together whenever records move. The record's blob
// values live in its block.
struct TMemRecord {
  uint8_t* Data = nullptr;
  int32_t Bookmark = 0;
};

// One value of a column, read from a stored record, a record image or a locate key: a text as its bytes,
// every other value as its slot (the flag byte, then the native value).
struct TMemValue {
  bool Null = true;
  const uint8_t* Slot = nullptr;
  const char* Text = nullptr;
  size_t Length = 0;
};

// The value of a column in a record image (image points at the image's first byte).
TMemValue ImageValue(const TMemColumn& col, const uint8_t* image);

// Compares two values of a column: a missing value sorts first, two missing values are equal; -1, 0 or 1.
int CompareValues(const TMemColumn& col, const TMemValue& a, const TMemValue& b, bool caseInsensitive);

// The text of a string value, and of a wide-string value converted to UTF-8.
String ValueString(const TMemColumn& col, const TMemValue& value);
WideString* SlotWide(const uint8_t* slot);
void SetSlotWide(uint8_t* slot, WideString* value);

int64_t SlotInt64(const TMemColumn& col, const uint8_t* slot);
void SetSlotInt64(const TMemColumn& col, uint8_t* slot, int64_t value);

// A locate key turned into a value of its column's layout, so that it compares like a stored value.
// A wide-string key keeps its text in Wide, which the slot points at.
struct TMemKeySlot {
  std::vector<uint8_t> Bytes;  // flag byte, then the native value (texts: the flag byte only)
  WideString Wide;
  String Text;                 // string and wide-string keys as UTF-8, for the partial-key test
  bool IsString = false;
  bool IsText = false;         // a key of a string column: its value is Text
  const uint8_t* Slot() const { return Bytes.data(); }
  TMemValue Value() const;
};

// Converts a key value to its column's native format; raises the variant's conversion error when the
// value does not convert. Null gives a null key.
void MakeKeySlot(const TMemColumn& col, const Variant& value, TMemKeySlot& key);
// A value as a Variant (Null when null).
Variant ValueToVariant(const TMemColumn& col, const TMemValue& value);
// A stored value against a key: a null key matches only null; a string key compares with the case option
// and, with the partial option, also matches a longer value that starts with it; other values are equal.
bool ValueMatchesAny(const TMemColumn& col, const TMemValue& value, const TMemKeySlot& key, bool caseInsensitive,
                     bool partial);
// The same; a scan asks it of every record, so case-sensitive text, the usual key, is matched here byte
// for byte.
inline bool ValueMatches(const TMemColumn& col, const TMemValue& value, const TMemKeySlot& key,
                         bool caseInsensitive, bool partial) {
  if (!key.IsText || caseInsensitive) return ValueMatchesAny(col, value, key, caseInsensitive, partial);
  const bool keyNull = key.Bytes[0] == 0;
  if (value.Null || keyNull) return value.Null == keyNull;
  const size_t len = key.Text.size();
  if (partial ? value.Length < len : value.Length != len) return false;
  return len == 0 || std::memcmp(value.Text, key.Text.data(), len) == 0;
}

// The length of a stored text, in the bytes the column gives it.
inline size_t StoredLength(const uint8_t* p, uint8_t bytes) {
  if (bytes == 1) return p[0];
  if (bytes == 2) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
  }
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

class TMemStore {
public:
  TMemStore() = default;
  TMemStore(const TMemStore&) = delete;
  TMemStore& operator=(const TMemStore&) = delete;
  ~TMemStore();

  // Layout: columns in field order, offsets computed here. Clears every record.
  void SetLayout(std::vector<TMemColumn> columns, int32_t blobCount, int32_t recIdColumn);
  const std::vector<TMemColumn>& Columns() const { return FColumns; }
  TMemColumn& Column(int32_t i) {
    VORN_ASSERT(i >= 0 && static_cast<size_t>(i) < FColumns.size());
    return FColumns[static_cast<size_t>(i)];
  }
  const TMemColumn& Column(int32_t i) const {
    VORN_ASSERT(i >= 0 && static_cast<size_t>(i) < FColumns.size());
    return FColumns[static_cast<size_t>(i)];
  }
  // Bytes of a record image.
  int32_t RecordSize() const { return FRecordSize; }
  int32_t BlobCount() const { return FBlobCount; }
  int32_t RecIdColumn() const { return FRecIdColumn; }

  int32_t Count() const { return static_cast<int32_t>(FRecords.size()); }
  TMemRecord& Record(int32_t i) {
    VORN_ASSERT(i >= 0 && static_cast<size_t>(i) < FRecords.size());
    return FRecords[static_cast<size_t>(i)];
  }
  const TMemRecord& Record(int32_t i) const {
    VORN_ASSERT(i >= 0 && static_cast<size_t>(i) < FRecords.size());
    return FRecords[static_cast<size_t>(i)];
  }
  std::vector<TMemRecord>& Records() { return FRecords; }

  // A new stored record with the values of a record image and copies of the blobs given (nullptr: none);
  // not yet in the list. Adopting, it takes the image's wide strings and the blobs themselves instead of
  // copies, and leaves null pointers in their place.
  TMemRecord MakeRecord(const uint8_t* image, String* const* blobs) const;
  TMemRecord AdoptRecord(uint8_t* image, String** blobs) const;
  // Replaces a stored record's values and blobs with those of a record image; its block may move
  // (rec.Data changes) when its texts take another number of bytes.
  void StoreRecord(TMemRecord& rec, const uint8_t* image, String* const* blobs) const;
  // Fills a record image (its old wide strings freed) and a blob array (its old blobs freed) with copies
  // of a stored record's values.
  void LoadRecord(const TMemRecord& rec, uint8_t* image, String** blobs) const;
  // Frees a record's wide strings and blob blocks and the record itself.
  void FreeRecord(TMemRecord& rec) const;
  void Insert(int32_t index, const TMemRecord& rec);
  void Delete(int32_t index);
  void Clear();

  // A stored value, and the slot of a column that is no text (flag byte, then the native value).
  TMemValue Value(int32_t col, const uint8_t* data) const {
    const TMemColumn& c = FColumns[static_cast<size_t>(col)];
    TMemValue v;
    const uint8_t* slot = data + c.StoredOffset;
    v.Null = slot[0] == 0;
    if (c.Kind != TMemKind::mkString) {
      v.Slot = slot;
      return v;
    }
    // The texts follow the record's other values in column order.
    size_t start = static_cast<size_t>(FFixedSize);
    for (int32_t k = 0; k < c.TextIndex; ++k) {
      const TMemColumn& before = FColumns[static_cast<size_t>(FTextColumns[static_cast<size_t>(k)])];
      start += StoredLength(data + before.StoredOffset + 1, before.LengthBytes);
    }
    v.Text = reinterpret_cast<const char*>(data + start);
    v.Length = StoredLength(slot + 1, c.LengthBytes);
    return v;
  }
  uint8_t* FixedSlot(int32_t col, uint8_t* data) const;
  // The blob pointers of a stored record (nullptr without blob columns).
  String** Blobs(const TMemRecord& rec) const;
  // Bytes of a stored record's block.
  size_t StoredSize(const uint8_t* data) const;

  // Frees a record image's wide strings.
  void FreeImage(uint8_t* image) const;
  // Blob helpers: an empty text leaves no block.
  static void SetBlob(String** slots, int32_t i, const String& value);
  static void FreeBlobs(String** slots, int32_t count);
  // Replaces dest's blobs with copies of src's.
  static void CopyBlobs(String** dest, String* const* src, int32_t count);

  int32_t IndexOfBookmark(int32_t bookmark) const;
  void RenumberBookmarks();

  int64_t RecId(const TMemRecord& rec) const;

  // The sort order: values compared by the column (case-insensitive when asked), nulls first in both
  // directions, descending reverses the value order, equal values ordered by RecId ascending.
  int CompareRecords(int32_t col, const TMemRecord& a, const TMemRecord& b, bool desc, bool caseInsensitive) const;
  // The record positions in that order.
  std::vector<int32_t> SortedOrder(int32_t col, bool desc, bool caseInsensitive) const;
  void Sort(int32_t col, bool desc, bool caseInsensitive);

private:
  size_t ImageTextBytes(const uint8_t* image) const;
  void WriteRecord(uint8_t* data, const uint8_t* image, String* const* blobs, bool adopt) const;
  size_t TextLength(const TMemColumn& col, const uint8_t* data) const;
  void FreeValues(uint8_t* data) const;
  std::vector<TMemColumn> FColumns;
  std::vector<int32_t> FWideColumns;
  std::vector<int32_t> FTextColumns;
  std::vector<TMemRecord> FRecords;
  int32_t FRecordSize = 0;
  int32_t FFixedSize = 0;  // of a stored record without its texts
  int32_t FBlobCount = 0;
  int32_t FRecIdColumn = -1;
};

// Bisecting search over an ordered sequence for a key. at(i) gives the value of the i-th element.
// Returns whether an equal value exists; pos is the first element of the run of equal values, or where
// the key belongs.
template <class At>
bool BisectValues(const TMemColumn& col, const TMemValue& key, bool desc, bool caseInsensitive, int32_t lo,
                  int32_t hi, At at, int32_t& pos) {
  // Nulls come first in both directions, so a descending order is ascending in "null, then reversed".
  auto cmp = [&](const TMemValue& v) {
    if (v.Null || key.Null) return v.Null == key.Null ? 0 : (v.Null ? -1 : 1);
    int c = CompareValues(col, v, key, caseInsensitive);
    return desc ? -c : c;
  };
  const int32_t end = hi;
  while (lo < hi) {
    int32_t mid = lo + (hi - lo) / 2;
    if (cmp(at(mid)) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  pos = lo;
  return lo < end && cmp(at(lo)) == 0;
}

// An index: the records ordered by one column, with their positions in the record list when it was built.
class TMemIndexData {
public:
  bool Dirty() const { return FDirty; }
  void MarkDirty() { FDirty = true; }
  void Build(const TMemStore& store, int32_t col, bool desc, bool caseInsensitive);
  int32_t Count() const { return static_cast<int32_t>(FRecords.size()); }
  const uint8_t* Data(int32_t i) const { return FRecords[static_cast<size_t>(i)]; }
  // The record's current position in the store: the remembered one when still right, else searched.
  int32_t PositionOf(const TMemStore& store, int32_t i) const;
  // Drops a deleted record that sat at recordPos; later records move up one place.
  void Remove(const uint8_t* data, int32_t recordPos);
  // An edited record whose block moved: the index follows it.
  void Replace(const uint8_t* was, const uint8_t* now);
  // Whether the record still sits in order among its neighbours.
  bool InOrder(const TMemStore& store, const uint8_t* data, int32_t col, bool desc, bool caseInsensitive) const;

private:
  std::vector<const uint8_t*> FRecords;
  std::vector<int32_t> FPositions;
  bool FDirty = true;
};

}  // namespace memdata

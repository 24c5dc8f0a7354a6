/*
 * Stores a dataset's records in memory as packed rows inside fixed-size blocks, with string
 * columns kept apart in a text table. A 1-based position leads through MapPosition to a physical
 * row number, and BlockRow turns that number into an address; the map exists only once rows have
 * been reordered or inserted. ReadRow and WriteRow convert between a packed row plus its strings
 * and the caller's record buffer, where the strings lie inline. Old values are kept either for one
 * row in FScratch or, with FLogOldValues, for many rows in a second set of blocks and strings
 * found through the sorted FEntries.
 */
#include "datasets/ZAZCacheManage.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "rtl/Assert.h"
#include "rtl/PageMemory.h"
#include "rtl/SysUtils.h"

namespace {

const char* const SIncompatibleSizes = "Incompatible Sizes";
const char* const SCantReadBuffer = "Can't read Buffer.Incorrect RecordNo";
const char* const SCantReadLogBuffer = "Can't read LogBuffer.Incorrect RecordNo";
const char* const SCantWriteBuffer = "Can't write to Buffer.Incorrect RecordNo";
const char* const SCantReadFieldData = "Can't read  FieldData .Incorrect RecordNo";
const char* const STooLargeBlock = "Records cache too large: a block of %d rows of %d bytes needs %d bytes";

// The largest block: a block's size is a 32-bit number, and no block may be more than the machine's memory.
int64_t MaxBlockBytes() {
  const auto pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  // sysconf gives -1 for a value it cannot tell; then only the 32-bit limit applies.
  const int64_t memory = pages > 0 && pageSize > 0 ? int64_t{pages} * pageSize : INT64_MAX;
  return std::min<int64_t>(INT32_MAX, memory);
}

// Copied bytewise because p may be unaligned: the text table packs values one after another
// without padding.
int32_t ReadInt32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void WriteInt32(uint8_t* p, int32_t v) { std::memcpy(p, &v, sizeof v); }

}  // namespace

TRecordsCache::TRecordsCache(int32_t rowsPerChunk, int32_t longColumnCount, int32_t rowSize,
                             int32_t fullBufferSize)
    : FRowSize(rowSize), FFullBufferSize(fullBufferSize) {
  // Rows per chunk come from a stored setting: the product is taken in 64 bits and a block the machine
  // cannot give is refused before anything is allocated.
  int64_t blockSize = int64_t{rowSize} * rowsPerChunk;
  // Small blocks are rounded so that a record buffer's worth of bytes always fits beyond 1 KB.
  if (blockSize < 1024 && fullBufferSize > 0) blockSize = 1024 + int64_t{fullBufferSize} - (1024 % fullBufferSize);
  // Checked after the rounding, so a small or even zero row count can still pass. With rowSize 10,
  // 50 rows and fullBufferSize 300, the 500 bytes become 1024 + 300 - 124 = 1200, a multiple of
  // 300. A rowSize of zero must be refused here, before the division below.
  if (blockSize < rowSize || rowSize <= 0) throw EMemManagerError(SIncompatibleSizes);
  if (blockSize > MaxBlockBytes())
    throw EMemManagerError(Format(STooLargeBlock, {rowsPerChunk, rowSize, blockSize}));
  FBlockSize = static_cast<int32_t>(blockSize);
  // Counted again from the final size, so it can exceed rowsPerChunk: 1200 bytes hold 120 rows of
  // 10 bytes where 50 were asked for.
  FRowsPerBlock = FBlockSize / rowSize;
  VORN_ASSERT(FRowsPerBlock >= 1 && static_cast<int64_t>(FRowsPerBlock) * FRowSize <= FBlockSize);
  // Large enough for a packed row as well as a full record buffer. The filler 1 is also what
  // OldRow returns for a position past the last row.
  FScratch.assign(static_cast<size_t>(std::max(fullBufferSize, rowSize)), 1);
  // Without long columns FStrings stays null, which the other methods take to mean that rows are
  // stored exactly as in the buffer.
  if (longColumnCount > 0) {
    FLongColumns.resize(static_cast<size_t>(longColumnCount));
    FStrings = std::make_unique<TTextTable>(longColumnCount);
  }
}

TRecordsCache::~TRecordsCache() = default;

// Columns are numbered from 1, and a number out of range is ignored. The offset is the one in the
// record buffer. ReadRow and WriteRow treat everything from the first column's offset to the last
// column's end as one string area, so the columns must be set in offset order with no other field
// between them.
void TRecordsCache::SetStringColumn(int32_t column, int32_t offset, int32_t maxLength) {
  if (column < 1 || column > static_cast<int32_t>(FLongColumns.size())) return;
  // A string column's length word and characters lie inside the row buffer.
  VORN_ASSERT(offset >= 0 && maxLength >= 0);
  FLongColumns[static_cast<size_t>(column - 1)] = {offset, maxLength};
}

// Hands out bytes from the front of the current slab; single items are never given back. When the
// rest of a slab is too short it is abandoned and a new slab starts. After 1 MB taken the next
// slab is 1 MB, after 10 MB it is 4 MB, and a 5 MB request gets a slab of its own size. Items get
// no alignment padding.
uint8_t* TRecordsCache::TSlabArena::Take(size_t bytes) {
  if (FLeft < bytes) {
    constexpr size_t MinSlab = size_t{64} << 10;
    constexpr size_t MaxSlab = size_t{4} << 20;
    // Each slab about as large as all that was taken before it.
    const size_t slab = std::max(std::clamp(FTaken, MinSlab, MaxSlab), bytes);
    // Room for the entry is made before the memory is allocated, so push_back cannot throw and
    // lose the new slab.
    FSlabs.reserve(FSlabs.size() + 1);
    const bool pages = slab >= HugePageBytes;
    auto* memory = static_cast<uint8_t*>(pages    ? AllocatePages(slab)
                                         : FZeroed ? std::calloc(slab, 1)
                                                   : std::malloc(slab));
    if (!memory) throw std::bad_alloc();
    FSlabs.push_back({memory, slab, pages});
    FNext = memory;
    FLeft = slab;
    FSlabBytes += slab;
  }
  VORN_ASSERT(FNext != nullptr && FLeft >= bytes);
  uint8_t* item = FNext;
  FNext += bytes;
  FLeft -= bytes;
  FTaken += bytes;
  return item;
}

// Ends the life of every pointer that Take has returned. Each slab carries its Pages flag because
// the two kinds of memory must be released by different calls.
void TRecordsCache::TSlabArena::Clear() {
  for (const TSlab& slab : FSlabs) {
    if (slab.Pages)
      FreePages(slab.Memory, slab.Bytes);
    else
      std::free(slab.Memory);
  }
  FSlabs.clear();
  FNext = nullptr;
  FLeft = 0;
  FTaken = 0;
  FSlabBytes = 0;
}

void TRecordsCache::TSlabArena::Swap(TSlabArena& other) noexcept {
  std::swap(FSlabs, other.FSlabs);
  std::swap(FNext, other.FNext);
  std::swap(FLeft, other.FLeft);
  std::swap(FTaken, other.FTaken);
  std::swap(FSlabBytes, other.FSlabBytes);
  // The flag goes with the slabs, since it tells how the unused rest of the current slab was
  // allocated.
  std::swap(FZeroed, other.FZeroed);
}

// Only the list of pointers can be reallocated when it grows; the blocks themselves stay put, so
// row addresses hold until Clear.
uint8_t* TRecordsCache::TBlockStore::Add(size_t blockSize) {
  uint8_t* block = FArena.Take(blockSize);
  FBlocks.push_back(block);
  return block;
}

void TRecordsCache::TBlockStore::Clear() {
  FBlocks.clear();
  FArena.Clear();
}

// --- long values ------------------------------------------------------------------------------------------

void TRecordsCache::TTextTable::EnsureRows(int32_t rows) {
  // Slots grow by whole chunks and existing chunks never move, so a reference to a slot survives
  // growth. The new slots are not cleared here: the chunk arena has to supply zeroed memory,
  // because a null slot stands for an empty value.
  while (Capacity() < rows) {
    const size_t slots = static_cast<size_t>(ChunkRows) * static_cast<size_t>(FColumnCount);
    FChunks.push_back(reinterpret_cast<uint8_t**>(FChunkArena.Take(slots * sizeof(uint8_t*))));
  }
  FCount = std::max(FCount, rows);
}

// Rows are numbered from 0, and those behind the deleted one move down by one. Only the slot
// pointers move, not the characters, at a cost that grows with the number of rows behind it.
void TRecordsCache::TTextTable::DeleteRow(int32_t row) {
  VORN_ASSERT(row >= 0 && row < FCount);
  for (int32_t k = 0; k < FColumnCount; ++k) {
    Set(k, row, nullptr, 0);
    for (int32_t r = row; r + 1 < FCount; ++r) Slot(k, r) = Slot(k, r + 1);
    // The last pointer now also stands in the row before; left in both, a later in-place Set would
    // change two rows at once.
    Slot(k, FCount - 1) = nullptr;
  }
  --FCount;
}

// A value is a 4-byte length followed by the characters with no terminator, so five characters
// take 9 bytes.
uint8_t* TRecordsCache::TTextTable::Store(TSlabArena& arena, const char* chars, int32_t length) {
  uint8_t* value = arena.Take(4 + static_cast<size_t>(length));
  WriteInt32(value, length);
  std::memcpy(value + 4, chars, static_cast<size_t>(length));
  return value;
}

// Stores a value in place if it fits in the current length, otherwise as a new record. Shortening
// 10 characters to 6 leaves 4 bytes of garbage, and the record then counts as 6 long; a following
// value of 8 needs a new 12-byte record and turns the old one's remaining 10 bytes into garbage
// too.
void TRecordsCache::TTextTable::Set(int32_t column, int32_t row, const char* chars, int32_t length) {
  VORN_ASSERT(column >= 0 && column < FColumnCount && row >= 0 && row < FCount);
  uint8_t*& slot = Slot(column, row);
  const int32_t stored = slot ? ReadInt32(slot) : 0;
  if (length <= 0) {
    if (slot) FGarbage += 4 + static_cast<size_t>(stored);
    slot = nullptr;
    return;
  }
  if (length <= stored) {
    // chars may be this very value, or a part of it.
    WriteInt32(slot, length);
    std::memmove(slot + 4, chars, static_cast<size_t>(length));
    FGarbage += static_cast<size_t>(stored - length);
    return;
  }
  // The old value stays where it is until a compaction, so chars may still point into it.
  if (slot) FGarbage += 4 + static_cast<size_t>(stored);
  slot = Store(FArena, chars, length);
  FStored += 4 + static_cast<size_t>(length);
  // FStored counts garbage as well, so FStored - FGarbage is the live part, and compaction waits
  // until garbage outweighs it. It runs after chars has been copied, but it moves every value, so
  // pointers obtained earlier from Value or FieldDataAddress must not be kept across a Set.
  if (FGarbage > CompactAbove && FGarbage > FStored - FGarbage) Compact();
}

void TRecordsCache::TTextTable::Compact() {
  // No zeroing is needed, since Store writes every byte it takes. The old arena stays intact
  // during the loop because the values are read from it, and it is exchanged only at the end.
  TSlabArena fresh(false);
  size_t stored = 0;
  for (int32_t r = 0; r < FCount; ++r)
    for (int32_t k = 0; k < FColumnCount; ++k) {
      uint8_t*& slot = Slot(k, r);
      if (!slot) continue;
      const int32_t length = ReadInt32(slot);
      slot = Store(fresh, reinterpret_cast<const char*>(slot + 4), length);
      stored += 4 + static_cast<size_t>(length);
    }
  FArena.Swap(fresh);
  FStored = stored;
  FGarbage = 0;
}

// Counts whole slabs, including unused ends and garbage.
size_t TRecordsCache::TTextTable::MemoryUsed() const {
  return FArena.SlabBytes() + FChunkArena.SlabBytes();
}

int32_t TRecordsCache::AddBlock() {
  FBlocks.Add(static_cast<size_t>(FBlockSize));
  return BlockCount();
}

// Without a map the position is returned unchecked and BlockRow does the range check; with one, -1
// marks an unknown position, for which BlockRow returns null.
int32_t TRecordsCache::MapPosition(int32_t position) const {
  if (!FHasMap) return position;
  if (position < 1 || position > static_cast<int32_t>(FMap.size())) return -1;
  return FMap[static_cast<size_t>(position - 1)];
}

// Numbers start at 1: with 120 rows per block, row 120 is the last of block 0 and row 121 the
// first of block 1. The check is against allocated blocks, not FRowCount, so a row not yet in use
// can have an address.
uint8_t* TRecordsCache::BlockRow(const TBlockStore& blocks, int32_t number) const {
  if (number < 1) return nullptr;
  const auto index = static_cast<size_t>((number - 1) / FRowsPerBlock);
  if (index >= blocks.Count()) return nullptr;
  VORN_ASSERT(FRowSize > 0 && static_cast<size_t>(FRowsPerBlock) * static_cast<size_t>(FRowSize) <=
                                  static_cast<size_t>(FBlockSize));
  return blocks[index] + static_cast<size_t>((number - 1) % FRowsPerBlock) * static_cast<size_t>(FRowSize);
}

void TRecordsCache::EnsureStringRows(TTextTable* table, int32_t rows) {
  if (table) table->EnsureRows(rows);
}

// Needs at least one long column. A last column at offset 40 with MaxLength 20 ends at 40 + 4 + 20
// = 64.
int32_t TRecordsCache::LongAreaEnd() const {
  const TLongColumn& last = FLongColumns.back();
  return last.Offset + 4 + last.MaxLength;
}

uint8_t* TRecordsCache::RowForWrite(int32_t position) {
  int32_t physical;
  if (FHasMap) {
    if (position > static_cast<int32_t>(FMap.size())) {
      int32_t next = FRowCount;
      while (static_cast<int32_t>(FMap.size()) < position) FMap.push_back(++next);
      FRowCount = static_cast<int32_t>(FMap.size());
      EnsureStringRows(FStrings.get(), FRowCount);
    }
    physical = MapPosition(position);
  } else {
    if (position > FRowCount) FRowCount = position;
    physical = position;
  }
  // At most one block is added per call: with 120 rows per block and one block, row 121 adds the
  // second, while row 241 finds none and throws. The test for physical >= 1 matters because (0 -
  // 1) / 120 is 0 in C++, which would match an empty store.
  if (physical >= 1 && (physical - 1) / FRowsPerBlock == BlockCount()) AddBlock();
  uint8_t* row = BlockRow(FBlocks, physical);
  if (!row) throw EMemManagerError(SCantWriteBuffer);
  return row;
}

uint8_t* TRecordsCache::RowAddress(int32_t position) const {
  uint8_t* row = BlockRow(FBlocks, MapPosition(position));
  if (!row) throw EMemManagerError(SCantReadBuffer);
  return row;
}

uint8_t* TRecordsCache::RowAddressOrNil(int32_t position) const { return BlockRow(FBlocks, MapPosition(position)); }

void TRecordsCache::ReadRow(int32_t position, uint8_t* buffer, bool fromOldValues) const {
  const int32_t physical = MapPosition(position);
  const uint8_t* source = nullptr;
  const TTextTable* strings = FStrings.get();
  int32_t stringRow = physical - 1;
  if (fromOldValues) {
    int32_t index;
    // A row without a log entry is no error: it has no separate old values, so its current ones
    // are read below.
    if (FindEntry(physical, index)) {
      const int32_t slot = FEntries[static_cast<size_t>(index)].Slot;
      source = BlockRow(FOldBlocks, slot);
      if (!source) throw EMemManagerError(SCantReadLogBuffer);
      strings = FOldStrings.get();
      stringRow = slot - 1;
    }
  }
  if (!source) {
    source = BlockRow(FBlocks, physical);
    if (!source) throw EMemManagerError(SCantReadBuffer);
  }
  if (FLongColumns.empty()) {
    std::memcpy(buffer, source, static_cast<size_t>(FRowSize));
    return;
  }
  // In the buffer the string area lies between two fixed parts; in the packed row these parts
  // touch. With the area at 40 to 64 and FRowSize 50, bytes 0 to 39 are copied straight, and
  // packed bytes 40 to 49 land at 64 to 73.
  const int32_t first = FLongColumns.front().Offset;
  VORN_ASSERT(first >= 0 && first <= FRowSize && LongAreaEnd() >= first);
  std::memcpy(buffer, source, static_cast<size_t>(first));
  for (size_t k = 0; k < FLongColumns.size(); ++k) {
    const TLongColumn& column = FLongColumns[k];
    // A row the table does not reach yet reads as empty strings.
    const bool present = strings && stringRow >= 0 && stringRow < strings->Count();
    const uint8_t* value = present ? strings->Value(static_cast<int32_t>(k), stringRow) : nullptr;
    // SetStringValue can store more than MaxLength characters; the cut here keeps them out of the
    // next column.
    const int32_t length = value ? std::min(ReadInt32(value), column.MaxLength) : 0;
    uint8_t* target = buffer + column.Offset;
    WriteInt32(target, length);
    if (length > 0) std::memcpy(target + 4, value + 4, static_cast<size_t>(length));
    // A value that fills the column gets no terminator, so readers of the buffer must go by the
    // length word.
    if (length < column.MaxLength) target[4 + length] = 0;
  }
  std::memcpy(buffer + LongAreaEnd(), source + first, static_cast<size_t>(FRowSize - first));
}

void TRecordsCache::WriteRow(int32_t position, const uint8_t* buffer, bool extend) {
  uint8_t* row;
  if (extend) {
    row = RowForWrite(position);
  } else {
    row = BlockRow(FBlocks, MapPosition(position));
    if (!row) throw EMemManagerError(SCantWriteBuffer);
  }
  if (!buffer) {
    std::memset(row, 0, static_cast<size_t>(FRowSize));
    return;
  }
  if (FLongColumns.empty()) {
    std::memcpy(row, buffer, static_cast<size_t>(FRowSize));
    return;
  }
  // Looked up only now, because RowForWrite may have just added the position to the map.
  const int32_t physical = MapPosition(position);
  const int32_t first = FLongColumns.front().Offset;
  VORN_ASSERT(first >= 0 && first <= FRowSize && LongAreaEnd() >= first);
  std::memcpy(row, buffer, static_cast<size_t>(first));
  std::memcpy(row + first, buffer + LongAreaEnd(), static_cast<size_t>(FRowSize - first));
  EnsureStringRows(FStrings.get(), physical);
  for (size_t k = 0; k < FLongColumns.size(); ++k) {
    const TLongColumn& column = FLongColumns[k];
    // A length beyond the column's area cannot come from a well-formed buffer; never read past it.
    const int32_t length = std::clamp(ReadInt32(buffer + column.Offset), 0, column.MaxLength);
    FStrings->Set(static_cast<int32_t>(k), physical - 1, reinterpret_cast<const char*>(buffer + column.Offset + 4),
                  length);
  }
}

// For stringColumn -1 the result points into the packed row, so offset must be the packed one.
// Otherwise stringColumn counts from 0 and the result points to a length word followed by the
// characters, not cut to MaxLength. An empty value yields a static zero length instead of null.
// rowAddress is set in both cases.
const void* TRecordsCache::FieldDataAddress(int32_t position, int32_t offset, uint8_t*& rowAddress,
                                            int32_t stringColumn) const {
  static constexpr uint8_t EmptyValue[4] = {0, 0, 0, 0};
  const int32_t physical = MapPosition(position);
  uint8_t* row = BlockRow(FBlocks, physical);
  if (!row) throw EMemManagerError(SCantReadFieldData);
  rowAddress = row;
  if (!FStrings || stringColumn == -1) return row + offset;
  if (physical > FStrings->Capacity() || stringColumn < 0 || stringColumn >= FStrings->ColumnCount())
    throw EMemManagerError(SCantReadFieldData);
  const uint8_t* value = FStrings->Value(stringColumn, physical - 1);
  return value ? value : EmptyValue;
}

void TRecordsCache::SetStringFromBuffer(int32_t stringColumn, int32_t position0, bool trim, int32_t length,
                                        char* chars) {
  const int32_t row = FHasMap ? PhysicalOfPosition(position0) - 1 : position0;
  EnsureStringRows(FStrings.get(), row + 1);
  const int32_t maxLength = FLongColumns[static_cast<size_t>(stringColumn)].MaxLength;
  if (trim) {
    // With trim, a negative length means that all maxLength bytes of chars are readable. Trailing
    // bytes up to 32 are dropped, zero fill included, and the terminator is written into the
    // caller's own buffer: "ab" with two blanks becomes length 2 with chars[2] = 0.
    if (length < 0) length = maxLength;
    while (length > 0 && static_cast<uint8_t>(chars[length - 1]) <= 32) --length;
    if (length < maxLength) chars[length] = 0;
  } else if (length < 0) {
    length = static_cast<int32_t>(std::strlen(chars));
  }
  FStrings->Set(stringColumn, row, chars, length);
}

void TRecordsCache::SetStringValue(int32_t stringColumn, int32_t position0, const String& text) {
  const int32_t row = FHasMap ? PhysicalOfPosition(position0) - 1 : position0;
  EnsureStringRows(FStrings.get(), row + 1);
  const auto maxLength = static_cast<size_t>(FLongColumns[static_cast<size_t>(stringColumn)].MaxLength);
  size_t length = text.size();
  // With a maximum of 5, "abc  xyz" is stored as "abc", because blanks precede the cut, while
  // "abcdefgh" is stored with all 8 characters.
  if (length > maxLength) {
    size_t cut = maxLength;
    while (cut > 0 && static_cast<uint8_t>(text[cut - 1]) <= 32) --cut;
    // A text cut at the maximum without blanks before it is kept whole: reading the row cuts it.
    if (cut < maxLength) length = cut;
  } else if (length > 0 && text.back() == ' ') {
    // Only spaces are dropped here, not tabs or line ends. For a text of nothing but spaces npos +
    // 1 wraps to 0, and the value is stored as empty.
    length = text.find_last_not_of(' ') + 1;
  }
  // The table keeps 32-bit lengths; beyond that no column reaches.
  length = std::min<size_t>(length, INT32_MAX - 4);
  FStrings->Set(stringColumn, row, text.data(), static_cast<int32_t>(length));
}

// Binary search over entries sorted by physical number. With entries 3, 7 and 9, looking for 7
// gives index 1 and true; looking for 8 gives index 2 and false, the place where LogRow inserts
// it. An empty log gives 0.
bool TRecordsCache::FindEntry(int32_t physical, int32_t& index) const {
  int32_t low = 1;
  int32_t high = static_cast<int32_t>(FEntries.size());
  bool found = false;
  while (low <= high) {
    const int32_t middle = (low + high) / 2;
    const int32_t value = FEntries[static_cast<size_t>(middle - 1)].Physical;
    if (value < physical) {
      low = middle + 1;
    } else {
      if (value == physical) found = true;
      high = middle - 1;
    }
  }
  index = low - 1;  // 0-based: the match, or where the number belongs
  return found;
}

// Must run before the row is changed. With logging each row keeps its own copy; without it
// FScratch holds a single row, and saving another replaces it.
void TRecordsCache::SaveOldRow(int32_t position) {
  if (FLogOldValues) {
    LogRow(position);
    return;
  }
  if (position > FRowCount)
    std::fill(FScratch.begin(), FScratch.end(), uint8_t{1});
  else
    ReadRow(position, FScratch.data(), false);
  FScratchRow = position;
}

// The result points into FScratch and is overwritten by the next call that fills it. Without
// logging, a position other than the saved one is captured as it is now, so its "old" values are
// the current ones.
uint8_t* TRecordsCache::OldRow(int32_t position) {
  if (FLogOldValues) {
    if (position <= FRowCount)
      ReadRow(position, FScratch.data(), true);
    else
      std::fill(FScratch.begin(), FScratch.end(), uint8_t{1});
  } else if (position != FScratchRow) {
    SaveOldRow(position);
  }
  return FScratch.data();
}

void TRecordsCache::LogRow(int32_t position) {
  const int32_t physical = MapPosition(position);
  const uint8_t* source = BlockRow(FBlocks, physical);
  if (!source) throw EMemManagerError(SCantReadBuffer);
  int32_t index;
  // Slots are given out in the order of first logging while entries stay sorted: logging row 9 and
  // then row 3 gives 3 with slot 2 and 9 with slot 1. Logging a row again overwrites its slot.
  if (!FindEntry(physical, index)) {
    const TOldEntry entry{physical, static_cast<int32_t>(FEntries.size()) + 1};
    FEntries.insert(FEntries.begin() + index, entry);
  }
  const int32_t slot = FEntries[static_cast<size_t>(index)].Slot;
  if ((slot - 1) / FRowsPerBlock >= static_cast<int32_t>(FOldBlocks.Count())) {
    FOldBlocks.Add(static_cast<size_t>(FBlockSize));
    if (FStrings && !FOldStrings) FOldStrings = std::make_unique<TTextTable>(FStrings->ColumnCount());
  }
  std::memcpy(BlockRow(FOldBlocks, slot), source, static_cast<size_t>(FRowSize));
  if (!FStrings) return;
  EnsureStringRows(FOldStrings.get(), slot);
  const bool present = physical - 1 < FStrings->Count();
  for (int32_t k = 0; k < FStrings->ColumnCount(); ++k) {
    const uint8_t* value = present ? FStrings->Value(k, physical - 1) : nullptr;
    // Empty values are written too: the slot may still hold text from before a ClearLog, which
    // leaves FOldStrings in place.
    FOldStrings->Set(k, slot - 1, value ? reinterpret_cast<const char*>(value + 4) : nullptr,
                     value ? ReadInt32(value) : 0);
  }
}

void TRecordsCache::RevertRow(int32_t position) { WriteRow(position, OldRow(position), false); }

// Slots are numbered from 1 again afterwards, and until a row is logged anew ReadRow gives its
// current values as the old ones.
void TRecordsCache::ClearLog() {
  FOldBlocks.Clear();
  FEntries.clear();
}

// Starts as the identity, {1, 2, 3} for three rows, so building it changes no position.
void TRecordsCache::EnsureMap() {
  if (FHasMap) return;
  FMap.resize(static_cast<size_t>(FRowCount));
  for (int32_t i = 0; i < FRowCount; ++i) FMap[static_cast<size_t>(i)] = i + 1;
  FHasMap = true;
}

int32_t TRecordsCache::PhysicalOfPosition(int32_t position0) const { return MapPosition(position0 + 1); }

// Returns a 0-based position, or -1 if the map lacks the number. A row still in its original place
// is found at once; others need a search through the map.
int32_t TRecordsCache::PositionOfPhysical(int32_t physical) const {
  if (!FHasMap) return physical - 1;
  if (physical >= 1 && physical <= static_cast<int32_t>(FMap.size()) &&
      FMap[static_cast<size_t>(physical - 1)] == physical)
    return physical - 1;
  const auto it = std::find(FMap.begin(), FMap.end(), physical);
  return it == FMap.end() ? -1 : static_cast<int32_t>(it - FMap.begin());
}

bool TRecordsCache::IsValidRow(int32_t physical) const {
  if (physical < 1) return false;
  if (!FHasMap) return physical <= FRowCount;
  return PositionOfPhysical(physical) >= 0;
}

// Positions count from 0 and must lie inside the map. Only row numbers trade places; the rows and
// their strings stay where they are.
void TRecordsCache::SwapPositions(int32_t i, int32_t j) {
  EnsureMap();
  std::swap(FMap[static_cast<size_t>(i)], FMap[static_cast<size_t>(j)]);
}

void TRecordsCache::MovePosition(int32_t from, int32_t to) {
  if (from == to) return;
  EnsureMap();
  const int32_t value = FMap[static_cast<size_t>(from)];
  // The number is inserted before the old one is erased, so the index to erase shifts when the
  // insertion lies at or before it. In {1, 2, 3, 4}, moving 0 to 2 passes through {1, 2, 3, 1, 4}
  // to {2, 3, 1, 4}; moving 3 to 1 gives {1, 4, 2, 3}.
  const int32_t insertAt = from < to ? to + 1 : to;
  FMap.insert(FMap.begin() + insertAt, value);
  FMap.erase(FMap.begin() + (insertAt <= from ? from + 1 : from));
}

// The new row takes the next physical number wherever it appears: inserting at 0 among three rows
// gives {4, 1, 2, 3}. No block is added here; RowForWrite does that when the row is written.
void TRecordsCache::InsertRowAt(int32_t position0) {
  EnsureMap();
  ++FRowCount;
  FMap.insert(FMap.begin() + position0, FRowCount);
  EnsureStringRows(FStrings.get(), FRowCount);
}

void TRecordsCache::RemoveRowAt(int32_t position) {
  if (!FHasMap) return;
  const int32_t physical = FMap[static_cast<size_t>(position - 1)];
  if (physical == FRowCount) --FRowCount;
  if (FStrings && physical - 1 < FStrings->Count()) FStrings->DeleteRow(physical - 1);
  FMap.erase(FMap.begin() + (position - 1));
}

size_t TRecordsCache::MemoryUsed() const {
  size_t total = (FBlocks.Count() + FOldBlocks.Count()) * static_cast<size_t>(FBlockSize);
  total += FMap.capacity() * sizeof(int32_t) + FEntries.capacity() * sizeof(TOldEntry);
  for (const TTextTable* table : {FStrings.get(), FOldStrings.get()})
    if (table) total += table->MemoryUsed();
  return total;
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(EMemManagerError)
RTL_DEFINE_CLASS(TRecordsCache)

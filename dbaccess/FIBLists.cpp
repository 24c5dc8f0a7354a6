/*
 * Provides three containers: strings with objects, sorted integers, and a table of strings by
 * column and row. The string list is either sorted by text or ordered by a hash of it, as chosen
 * at construction; the second mode searches a parallel vector of hashes. The sorted searches
 * return the place for insertion on a miss, and Add relies on that to keep the order. The table
 * holds its cells in chunks and raises its capacity as rows are added.
 */
#include "dbaccess/FIBLists.h"

#include <cstring>

#include "rtl/StringLists.h"

int32_t TextHash(const String& text) {
  // Signed 32-bit arithmetic with wrap-around, done unsigned.
  uint32_t h = 0;
  size_t len = text.size();
  if (len < 16) {
    for (unsigned char c : text) h = c + h * 37u - 32u;
  } else {
    size_t step = len / 8;
    // Longer texts are sampled: 20 characters give step 2 and 10 samples. Texts that differ only
    // between the samples share a hash, so Find must compare the text itself.
    for (size_t pos = 0; pos < len; pos += step) h = static_cast<unsigned char>(text[pos]) + h * 39u - 32u;
  }
  return static_cast<int32_t>(h);
}

// ---------------------------------------------------------------------------------------------------
// TObjStringList

TObjStringList::TObjStringList(bool useHash) : FList(New<TStringList>()), FUseHash(useHash) {
  if (!useHash) {
    FList->SetSorted(true);
    FList->SetDuplicates(dupIgnore);
  }
}

TObjStringList::~TObjStringList() {
  for (int32_t i = 0; i < FList->Count(); ++i) FreeObject(FList->Objects(i));
  FreeAndNil(FList);
}

int32_t TObjStringList::Count() const { return FList->Count(); }
TObject* TObjStringList::GetObject(int32_t index) const { return FList->Objects(index); }
String TObjStringList::GetText(int32_t index) const { return FList->Strings(index); }

int32_t TObjStringList::Add(const String& text, TObject* obj) {
  if (!FUseHash) return FList->AddObject(text, obj);
  int32_t index;
  // A text already present keeps its object; obj is not stored, so the caller still has to deal
  // with it.
  if (Find(text, index)) return index;
  FList->InsertObject(index, text, obj);
  // Both insertions use one index, since entry i of FHashList has to be the hash of string i.
  FHashList.insert(FHashList.begin() + index, TextHash(text));
  return index;
}

bool TObjStringList::Find(const String& text, int32_t& index) const {
  if (!FUseHash) return FList->Find(text, index);
  int32_t h = TextHash(text);
  int32_t count = static_cast<int32_t>(FHashList.size());
  int32_t lo = 0, hi = count - 1;
  while (lo <= hi) {
    int32_t mid = (lo + hi) / 2;
    int32_t v = FHashList[static_cast<size_t>(mid)];
    if (v < h) {
      lo = mid + 1;
    } else if (v > h) {
      hi = mid - 1;
    } else {
      // Without a match the search goes on to the left, so a new text lands before its run: hashes
      // 5, 5, 9 and a new 5 give index 0. If the run reaches the end, the index is count, which
      // keeps the order too.
      hi = mid - 1;
      if (FList->Strings(mid) == text) {
        index = mid;
        return true;
      }
      // Equal hashes stay adjacent: walk the whole run from its first entry.
      int32_t j = mid;
      while (j > 0 && FHashList[static_cast<size_t>(j - 1)] == h) --j;
      for (; j < count && FHashList[static_cast<size_t>(j)] == h; ++j)
        if (FList->Strings(j) == text) {
          index = j;
          return true;
        }
      if (j == count) {
        index = count;
        return false;
      }
    }
  }
  index = lo;
  return false;
}

void TObjStringList::Remove(const String& text) {
  if (!FUseHash) {
    int32_t i = FList->IndexOf(text);
    if (i >= 0) FList->Delete(i);
    return;
  }
  int32_t index;
  if (Find(text, index)) Delete(index);
}

void TObjStringList::Delete(int32_t index) {
  FList->Delete(index);
  if (FUseHash) FHashList.erase(FHashList.begin() + index);
}

// ---------------------------------------------------------------------------------------------------
// TSortedList

bool TSortedList::Find(int32_t value, int32_t& index) const {
  int32_t lo = 0, hi = GetCount() - 1;
  bool found = false;
  while (lo <= hi) {
    int32_t mid = (lo + hi) / 2;
    if (FItems[static_cast<size_t>(mid)] < value) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      // A hit does not stop the search, so index is the first position not below value: in 10, 20,
      // 30 it is 1 for 20 and 2 for 25.
      if (FItems[static_cast<size_t>(mid)] == value) found = true;
    }
  }
  index = lo;
  return found;
}

int32_t TSortedList::Add(int32_t value) {
  int32_t index;
  if (!Find(value, index)) FItems.insert(FItems.begin() + index, value);
  return index;
}

void TSortedList::Remove(int32_t value) {
  int32_t index;
  if (Find(value, index)) FItems.erase(FItems.begin() + index);
}

void TSortedList::ShiftFrom(int32_t value, int32_t delta) {
  int32_t index;
  Find(value, index);
  // Starts at the next larger entry if value is absent. From 5 with delta 1, the items 3, 5, 8
  // become 3, 6, 9. A negative delta must not push entries below the ones before them, or Find
  // loses the order it needs.
  for (size_t i = static_cast<size_t>(index); i < FItems.size(); ++i) FItems[i] += delta;
}

// ---------------------------------------------------------------------------------------------------
// TStringCollection

TStringCollection::TStringCollection(int32_t columnCount) : FColumns(static_cast<size_t>(columnCount)) {}

TStringCollection::~TStringCollection() { Clear(); }

int32_t TStringCollection::AddRow() {
  if (FCount == FCapacity) SetCapacity(FCapacity == 0 ? 128 : FCapacity + FCapacity / 2);
  for (int32_t k = 0; k < ColumnCount(); ++k) Cell(k, FCount).clear();
  // The result is the new row count, one more than the index of the added row.
  return ++FCount;
}

void TStringCollection::DeleteRow(int32_t row) {
  for (int32_t k = 0; k < ColumnCount(); ++k) {
    Cell(k, row).clear();
    // Swapping moves the emptied cell down to the last row without copying any text.
    for (int32_t r = row; r + 1 < FCount; ++r) Cell(k, r).swap(Cell(k, r + 1));
  }
  --FCount;
}

void TStringCollection::SetCapacity(int32_t rows) {
  if (rows < 0) rows = 0;
  const auto chunks = static_cast<size_t>((rows + ChunkRows - 1) >> ChunkShift);
  // Cells past a lowered capacity are emptied, as if they had been dropped and made anew.
  for (int32_t k = 0; k < ColumnCount(); ++k)
    for (int32_t r = rows; r < FCapacity; ++r) Cell(k, r).clear();
  for (auto& column : FColumns) {
    // Resizing moves only the chunk pointers, so cells in the chunks that remain keep their
    // addresses.
    column.resize(chunks);
    for (Chunk& chunk : column)
      if (!chunk) chunk = std::make_unique<String[]>(static_cast<size_t>(ChunkRows));
  }
  FCapacity = rows;
  if (FCount > rows) FCount = rows;
}

void TStringCollection::Clear() {
  for (auto& column : FColumns) std::vector<Chunk>().swap(column);
  FCount = 0;
  FCapacity = 0;
}

void TStringCollection::SetCellFromBuffer(int32_t column, int32_t row, int32_t length, const char* chars) {
  String* cell = CellPtr(column, row);
  // A negative length asks for text that ends with a zero byte.
  if (length < 0) length = static_cast<int32_t>(std::strlen(chars));
  if (length == 0)
    cell->clear();
  else
    cell->assign(chars, static_cast<size_t>(length));
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TObjStringList)
RTL_DEFINE_CLASS(TSortedList)
RTL_DEFINE_CLASS(TStringCollection)

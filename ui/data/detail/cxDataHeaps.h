#pragma once
// The record storage's own memory. Record buffers of one length are packed into large blocks, and so
// are texts (a length, then the bytes). Records read one after another lie one after another, so a walk
// over all records (filtering, summaries, search, sorting) reads memory in order instead of jumping
// between scattered heap blocks; a buffer costs its length and nothing more; and dropping every record
// gives the blocks back at once instead of one allocation at a time. What is freed alone goes to a free
// list of its size and is handed out again first.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace cxdata {

// A list of trivially copyable items in fixed-size segments that never move. Growing by one item at a
// time (a million records read one after another) takes one more segment now and then and frees
// nothing, where a doubling array would free every outgrown copy mid-load: the C heap keeps such blocks
// (its mmap threshold rises with each large block freed) and the process stays that much bigger. The
// first segment grows from a few items, so that a list of a few records stays small.
template <typename T>
class TSegmentedList {
public:
  static constexpr int kShift = 13;
  static constexpr size_t kSegment = size_t{1} << kShift;
  static constexpr size_t kMask = kSegment - 1;

  TSegmentedList() = default;
  TSegmentedList(const TSegmentedList&) = delete;
  TSegmentedList& operator=(const TSegmentedList&) = delete;
  ~TSegmentedList() { clear(); }

  size_t size() const { return FCount; }
  bool empty() const { return FCount == 0; }
  T& operator[](size_t AIndex) { return FSegments[AIndex >> kShift][AIndex & kMask]; }
  const T& operator[](size_t AIndex) const { return FSegments[AIndex >> kShift][AIndex & kMask]; }
  T& at(size_t AIndex) {
    if (AIndex >= FCount) ThrowRange();
    return (*this)[AIndex];
  }
  const T& at(size_t AIndex) const {
    if (AIndex >= FCount) ThrowRange();
    return (*this)[AIndex];
  }
  void push_back(T AItem) {
    if (FCount == FCapacity) Grow(FCount + 1);
    (*this)[FCount++] = AItem;
  }
  // AItem at AIndex (<= size()); the items from there move up by one.
  void insert(size_t AIndex, T AItem);
  // Removes the item at AIndex; the items after it move down by one.
  void erase(size_t AIndex);
  // Room for ACount items without another allocation.
  void reserve(size_t ACount) {
    if (ACount > FCapacity) Grow(ACount);
  }
  // Drops every item and gives every segment back.
  void clear();
  size_t capacity() const { return FCapacity; }
  // The segments as they stand (valid until the list grows or is cleared): item i is in segment
  // i >> kShift at i & kMask.
  T* const* Segments() const { return FSegments.data(); }

private:
  [[noreturn]] static void ThrowRange();
  void Grow(size_t AAtLeast);
  std::vector<T*> FSegments;
  size_t FCount = 0;
  size_t FCapacity = 0;
};

template <typename T>
void TSegmentedList<T>::ThrowRange() {
  throw std::out_of_range("TSegmentedList: index out of range");
}

template <typename T>
void TSegmentedList<T>::Grow(size_t AAtLeast) {
  if (FCapacity < kSegment) {
    // The first segment alone: it doubles (by realloc: it is small) until it is full-sized.
    size_t room = std::max<size_t>(FCapacity * 2, 16);
    while (room < AAtLeast && room < kSegment) room *= 2;
    room = std::min(room, kSegment);
    T* first = static_cast<T*>(std::realloc(FSegments.empty() ? nullptr : FSegments[0], room * sizeof(T)));
    if (!first) throw std::bad_alloc();
    if (FSegments.empty())
      FSegments.push_back(first);
    else
      FSegments[0] = first;
    FCapacity = room;
  }
  while (FCapacity < AAtLeast) {
    T* segment = static_cast<T*>(std::malloc(kSegment * sizeof(T)));
    if (!segment) throw std::bad_alloc();
    FSegments.push_back(segment);
    FCapacity += kSegment;
  }
}

template <typename T>
void TSegmentedList<T>::insert(size_t AIndex, T AItem) {
  if (AIndex > FCount) ThrowRange();
  if (FCount == FCapacity) Grow(FCount + 1);
  // Segment by segment from the end: each moves up by one and takes the last item of the one before.
  size_t end = FCount++;
  while (end > AIndex) {
    const size_t segment = (end - 1) >> kShift, from = std::max(AIndex, segment << kShift);
    T* base = FSegments[segment];
    const size_t lo = from & kMask, hi = (end - 1) & kMask;  // the items [lo, hi] of this segment move
    if (hi + 1 < kSegment)
      std::memmove(base + lo + 1, base + lo, (hi - lo + 1) * sizeof(T));
    else {
      FSegments[segment + 1][0] = base[hi];
      std::memmove(base + lo + 1, base + lo, (hi - lo) * sizeof(T));
    }
    end = from;
  }
  (*this)[AIndex] = AItem;
}

template <typename T>
void TSegmentedList<T>::erase(size_t AIndex) {
  if (AIndex >= FCount) ThrowRange();
  size_t at = AIndex;
  while (at + 1 < FCount) {
    const size_t segment = at >> kShift, last = std::min(FCount - 1, (segment << kShift) | kMask);
    T* base = FSegments[segment];
    std::memmove(base + (at & kMask), base + (at & kMask) + 1, (last - at) * sizeof(T));
    if (last + 1 < FCount) base[kMask] = FSegments[segment + 1][0];
    at = last + 1;
  }
  --FCount;
}

template <typename T>
void TSegmentedList<T>::clear() {
  for (T* segment : FSegments) std::free(segment);
  FSegments.clear();
  FSegments.shrink_to_fit();
  FCount = FCapacity = 0;
}

// Memory handed out from the front of large blocks, freed only all together.
class TBlockArena {
public:
  TBlockArena() = default;
  TBlockArena(const TBlockArena&) = delete;
  TBlockArena& operator=(const TBlockArena&) = delete;
  ~TBlockArena() { Clear(); }
  char* Take(size_t ASize) {
    if (static_cast<size_t>(FEnd - FNext) < ASize) NewBlock(ASize);
    char* p = FNext;
    FNext += ASize;
    return p;
  }
  void Clear();
  // Bytes of the blocks held.
  size_t Capacity() const { return FCapacity; }

private:
  void NewBlock(size_t AAtLeast);
  std::vector<char*> FBlocks;
  char* FNext = nullptr;
  char* FEnd = nullptr;
  size_t FNextSize = 4096;
  size_t FCapacity = 0;
};

// Zero-filled buffers of one length, named by 32-bit handles (0: none) instead of pointers: a record
// list of a million records is half the size. A handle is a block number (the high 12 bits) and the
// buffer's byte offset in the block (the low 20 bits), so that finding a buffer is a table look-up and an
// add. Blocks grow from 4 KiB (a storage of a few records stays small) to 1 MiB; 4096 blocks, 4 GiB of
// records, are as many as handles can name.
class TRecordHeap {
public:
  using THandle = uint32_t;
  static constexpr int kOffsetBits = 20;
  static constexpr size_t kLargestBlock = size_t{1} << kOffsetBits;

  explicit TRecordHeap(int32_t ALength) { Clear(ALength); }
  TRecordHeap(const TRecordHeap&) = delete;
  TRecordHeap& operator=(const TRecordHeap&) = delete;
  ~TRecordHeap() { FreeBlocks(); }
  int32_t Length() const { return FLength; }
  int32_t LiveCount() const { return FLive; }
  // The buffer of a handle this heap handed out and has not taken back.
  char* At(THandle AHandle) const { return FBlocks[AHandle >> kOffsetBits] + (AHandle & (kLargestBlock - 1)); }
  THandle Allocate() {
    THandle h;
    if (FFree) {
      h = FFree;
      std::memcpy(&FFree, At(h), sizeof(THandle));
    } else {
      if (FNext == FEnd) NewBlock();
      h = FNext;
      FNext += static_cast<THandle>(FSlot);
    }
    std::memset(At(h), 0, FSlot);
    ++FLive;
    return h;
  }
  void Release(THandle AHandle) {
    std::memcpy(At(AHandle), &FFree, sizeof(THandle));
    FFree = AHandle;
    --FLive;
  }
  // Forgets every buffer at once; the next ones have the given length.
  void Clear(int32_t ALength);
  size_t Capacity() const { return FCapacity; }
  // The blocks as they stand (valid until the next block is made or the heap is cleared), for At
  // without the heap: Blocks()[h >> kOffsetBits] + (h & (kLargestBlock - 1)).
  char* const* Blocks() const { return FBlocks.data(); }

private:
  void NewBlock();
  void FreeBlocks();
  std::vector<char*> FBlocks;
  THandle FFree = 0;
  THandle FNext = 0, FEnd = 0;  // the handles not yet handed out of the last block
  int32_t FLength = 0;
  size_t FSlot = 0;  // the length, and at least room for the free list's link
  int32_t FLive = 0;
  size_t FCapacity = 0;
};

// Texts: a length byte (255: a 32-bit length follows), then the bytes. Short texts come from blocks, each
// taking exactly its room (a freed one waits for a text of the same room); long ones have an allocation
// of their own, listed so that Clear frees them.
class TTextHeap {
public:
  TTextHeap() = default;
  TTextHeap(const TTextHeap&) = delete;
  TTextHeap& operator=(const TTextHeap&) = delete;
  ~TTextHeap() { Clear(); }

  static std::string_view View(const void* AText) {
    const unsigned char* p = static_cast<const unsigned char*>(AText);
    if (p[0] != 255) return {reinterpret_cast<const char*>(p + 1), p[0]};
    uint32_t n;
    std::memcpy(&n, p + 1, 4);
    return {reinterpret_cast<const char*>(p + 5), n};
  }
  void* Make(std::string_view AText);
  void Release(void* AText);
  // The text in place of an old one (nullptr: none): rewritten where it stands when the new text needs
  // the same room, otherwise released and made anew.
  void* Replace(void* AOld, std::string_view AText);
  // Forgets every text at once.
  void Clear();
  size_t Capacity() const { return FArena.Capacity() + FLargeBytes; }

private:
  static constexpr size_t kLargeFrom = 1024;  // room of the first text with an allocation of its own
  static size_t RoomOf(size_t ALength) {
    const size_t bytes = (ALength < 255 ? 1 : 5) + ALength;
    return bytes < sizeof(void*) ? sizeof(void*) : bytes;  // a freed text holds the free list's link
  }
  static void Write(void* ATo, std::string_view AText);
  struct Large {
    Large* Prev;
    Large* Next;
  };
  TBlockArena FArena;
  std::vector<void*> FFree;  // by room; made when the first text is freed
  Large* FLarge = nullptr;
  size_t FLargeBytes = 0;
};

}  // namespace cxdata

#include "ui/data/detail/cxDataHeaps.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace cxdata {

namespace {
// Blocks grow from 4 KiB (a storage of a few records stays small) to 1 MiB (a large one needs few).
constexpr size_t kLargestArenaBlock = size_t{1} << 20;
}  // namespace

void TBlockArena::NewBlock(size_t AAtLeast) {
  const size_t size = std::max(FNextSize, AAtLeast);
  char* block = static_cast<char*>(std::malloc(size));
  if (!block) throw std::bad_alloc();
  FBlocks.push_back(block);
  FNext = block;
  FEnd = block + size;
  FCapacity += size;
  FNextSize = std::min(FNextSize * 2, kLargestArenaBlock);
}

void TBlockArena::Clear() {
  for (char* b : FBlocks) std::free(b);
  FBlocks.clear();
  FNext = FEnd = nullptr;
  FNextSize = 4096;
  FCapacity = 0;
}

void TRecordHeap::FreeBlocks() {
  for (char* b : FBlocks) std::free(b);
  FBlocks.clear();
  FCapacity = 0;
}

void TRecordHeap::Clear(int32_t ALength) {
  FreeBlocks();
  FFree = FNext = FEnd = 0;
  FLength = std::max(ALength, 1);
  FSlot = std::max(static_cast<size_t>(FLength), sizeof(THandle));
  FLive = 0;
}

void TRecordHeap::NewBlock() {
  const size_t block = FBlocks.size();
  // No handle left, or a record longer than a block (hundreds of thousands of columns).
  if (block >= (size_t{1} << (32 - kOffsetBits)) || FSlot * 2 > kLargestBlock) throw std::bad_alloc();
  // Doubling from 4 KiB up to a full block; a block holds at least two buffers.
  const size_t size = block < 8 ? std::min(std::max(size_t{4096} << block, FSlot * 2), kLargestBlock) : kLargestBlock;
  char* b = static_cast<char*>(std::malloc(size));
  if (!b) throw std::bad_alloc();
  FBlocks.push_back(b);
  FCapacity += size;
  FNext = static_cast<THandle>(block << kOffsetBits);
  FEnd = static_cast<THandle>(FNext + size / FSlot * FSlot);
  // Handle 0 means none: the first buffer's room of the first block is never handed out.
  if (FNext == 0) FNext = static_cast<THandle>(FSlot);
}

void TTextHeap::Write(void* ATo, std::string_view AText) {
  unsigned char* p = static_cast<unsigned char*>(ATo);
  if (AText.size() < 255) {
    p[0] = static_cast<unsigned char>(AText.size());
    ++p;
  } else {
    p[0] = 255;
    const uint32_t n = static_cast<uint32_t>(AText.size());
    std::memcpy(p + 1, &n, 4);
    p += 5;
  }
  if (!AText.empty()) std::memmove(p, AText.data(), AText.size());  // the text may be the old one's own
}

void* TTextHeap::Make(std::string_view AText) {
  if (AText.size() > UINT32_MAX - 8) throw std::bad_alloc();
  const size_t room = RoomOf(AText.size());
  void* p;
  if (room >= kLargeFrom) {
    auto* large = static_cast<Large*>(std::malloc(sizeof(Large) + room));
    if (!large) throw std::bad_alloc();
    large->Prev = nullptr;
    large->Next = FLarge;
    if (FLarge) FLarge->Prev = large;
    FLarge = large;
    FLargeBytes += sizeof(Large) + room;
    p = large + 1;
  } else if (room < FFree.size() && FFree[room]) {
    p = FFree[room];
    std::memcpy(&FFree[room], p, sizeof(void*));
  } else {
    p = FArena.Take(room);
  }
  Write(p, AText);
  return p;
}

void TTextHeap::Release(void* AText) {
  if (!AText) return;
  const size_t room = RoomOf(View(AText).size());
  if (room >= kLargeFrom) {
    Large* large = static_cast<Large*>(AText) - 1;
    if (large->Prev)
      large->Prev->Next = large->Next;
    else
      FLarge = large->Next;
    if (large->Next) large->Next->Prev = large->Prev;
    FLargeBytes -= sizeof(Large) + room;
    std::free(large);
    return;
  }
  if (FFree.empty()) FFree.resize(kLargeFrom);
  void*& head = FFree[room];
  std::memcpy(AText, &head, sizeof(void*));
  head = AText;
}

void* TTextHeap::Replace(void* AOld, std::string_view AText) {
  if (AOld && RoomOf(View(AOld).size()) == RoomOf(AText.size()) && RoomOf(AText.size()) < kLargeFrom) {
    Write(AOld, AText);
    return AOld;
  }
  // The new text is made first: it may be a part of the old one.
  void* made = Make(AText);
  Release(AOld);
  return made;
}

void TTextHeap::Clear() {
  while (FLarge) {
    Large* next = FLarge->Next;
    std::free(FLarge);
    FLarge = next;
  }
  FLargeBytes = 0;
  FFree.clear();
  FArena.Clear();
}

}  // namespace cxdata

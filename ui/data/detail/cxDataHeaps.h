#pragma once
// The record storage's own memory. Record buffers of one length are packed into large blocks, and so
// are texts (a length, then the bytes). Records read one after another lie one after another, so a walk
// over all records (filtering, summaries, search, sorting) reads memory in order instead of jumping
// between scattered heap blocks; a buffer costs its length and nothing more; and dropping every record
// gives the blocks back at once instead of one allocation at a time. What is freed alone goes to a free
// list of its size and is handed out again first.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace cxdata {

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

// Zero-filled buffers of one length.
class TRecordHeap {
public:
  explicit TRecordHeap(int32_t ALength) { Clear(ALength); }
  int32_t Length() const { return FLength; }
  int32_t LiveCount() const { return FLive; }
  char* Allocate() {
    char* b;
    if (FFree) {
      b = FFree;
      std::memcpy(&FFree, b, sizeof(char*));
    } else {
      b = FArena.Take(FSlot);
    }
    std::memset(b, 0, FSlot);
    ++FLive;
    return b;
  }
  void Release(char* ABuffer) {
    std::memcpy(ABuffer, &FFree, sizeof(char*));
    FFree = ABuffer;
    --FLive;
  }
  // Forgets every buffer at once; the next ones have the given length.
  void Clear(int32_t ALength);
  size_t Capacity() const { return FArena.Capacity(); }

private:
  TBlockArena FArena;
  char* FFree = nullptr;
  int32_t FLength = 0;
  size_t FSlot = 0;  // the length, and at least room for the free list's link
  int32_t FLive = 0;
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

#pragma once
// A seeded mutation loop for the readers of stored or received bytes: a valid input is damaged in many
// ways (bytes flipped, counts and lengths set to extremes, cut short, slices repeated or dropped, and,
// where asked, numbers set to the extremes of their types or past them) and each damaged input is read
// once. The reader may accept the input or raise its error; it must not
// crash (the sanitizers watch), throw anything but the library's exceptions, ask for a large block of
// memory, or take long.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>

#include <time.h>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocation hook (its header is not always installed with the compiler).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

#include "rtl/Streams.h"
#include "rtl/SysUtils.h"

namespace mutation {

// The largest single allocation since the last Reset, seen through the sanitizer's allocation hook
// (0 in a build without it, where only the time bound applies).
class AllocationWatch {
public:
  AllocationWatch() {
#if defined(__SANITIZE_ADDRESS__)
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree) != 0;
    (void)installed;
#endif
    Reset();
  }
  void Reset() { Largest().store(0); }
  size_t Max() const { return Largest().load(); }

private:
  static std::atomic<size_t>& Largest() {
    static std::atomic<size_t> largest{0};
    return largest;
  }
  static void OnMalloc(const volatile void*, size_t size) {
    size_t seen = Largest().load(std::memory_order_relaxed);
    while (size > seen && !Largest().compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
  }
  static void OnFree(const volatile void*) {}
};

struct Limits {
  int Inputs = 3000;
  uint32_t Seed = 20261210;
  size_t MaxAllocation = 8u << 20;  // one block
  std::chrono::milliseconds MaxTime{2000};  // one input, in processor time of the reading thread
  // Also damage numbers (MutateNumber): for readers of inputs that hold floating values or numbers in
  // text. Off by default, so that the inputs of the loops that do not ask stay what they were.
  bool Numbers = false;
};

// The processor time the calling thread has used. The bound on one input counts this rather than the
// clock on the wall: a reader that loops long uses the processor all the while, but a machine busy with
// other work (a loaded CI runner) only stretches the wall time.
inline std::chrono::milliseconds ThreadTime() {
  timespec ts{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return std::chrono::milliseconds(static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000);
}

// One number of input set to an extreme: in a text, a run of digits (or the place where a value could
// start) becomes a literal past its type or at its edge (1e400, a Single or Currency literal too big, an
// infinity or NaN, a surrogate on its own); in bytes, four, eight or ten bytes become a float, a double or
// an 80-bit extended value at or past the edges of its type.
inline void MutateNumber(std::string& s, std::mt19937& rng) {
  auto pick = [&](size_t n) { return n == 0 ? size_t{0} : static_cast<size_t>(rng() % n); };
  if (rng() % 2 == 0) {
    static const char* const kLiterals[] = {"1e400", "-1e400", "1.8e308", "3.5e38s", "1e39", "922337203685478",
                                            "9223372036854775807c", "1e20", "+INF", "-INF", "+NAN", "#55296",
                                            "#57343#55296", "1e-400", "4.9406564584124654e-324", "1e5000"};
    const std::string literal = kLiterals[pick(std::size(kLiterals))];
    size_t at = pick(s.size() + 1);
    while (at < s.size() && !(s[at] >= '0' && s[at] <= '9')) ++at;
    size_t end = at;
    while (end < s.size() && ((s[end] >= '0' && s[end] <= '9') || s[end] == '.' || s[end] == 'e')) ++end;
    s.replace(at, end - at, literal);
    return;
  }
  static const uint64_t kDoubles[] = {0x7FF0000000000000ull, 0xFFF0000000000000ull, 0x7FEFFFFFFFFFFFFFull,
                                      0x7FF8000000000001ull, 0x0000000000000001ull, 0x43E0000000000000ull};
  static const uint32_t kSingles[] = {0x7F800000u, 0xFF800000u, 0x7F7FFFFFu, 0x7FC00001u, 0x00000001u};
  // 80-bit: +inf, -inf, the largest, NaN, an unnormal (integer bit clear), past a double's range.
  static const std::pair<uint64_t, uint16_t> kExtended[] = {
      {0x8000000000000000ull, 0x7FFF}, {0x8000000000000000ull, 0xFFFF}, {0xFFFFFFFFFFFFFFFFull, 0x7FFE},
      {0xC000000000000001ull, 0x7FFF}, {0x4000000000000000ull, 0x4000}, {0x8000000000000000ull, 0x43FF}};
  char bytes[10];
  size_t n = 0;
  switch (rng() % 3) {
    case 0: {
      const uint64_t v = kDoubles[pick(std::size(kDoubles))];
      std::memcpy(bytes, &v, n = 8);
      break;
    }
    case 1: {
      const uint32_t v = kSingles[pick(std::size(kSingles))];
      std::memcpy(bytes, &v, n = 4);
      break;
    }
    default: {
      const auto& [mantissa, signExp] = kExtended[pick(std::size(kExtended))];
      std::memcpy(bytes, &mantissa, 8);
      std::memcpy(bytes + 8, &signExp, 2);
      n = 10;
      break;
    }
  }
  const size_t at = pick(s.size());
  for (size_t b = 0; b < n && at + b < s.size(); ++b) s[at + b] = bytes[b];
}

// One damaged copy of input. The generator is used raw (no distributions), so that the inputs are
// the same on every standard library.
inline std::string Mutate(const std::string& input, std::mt19937& rng, bool numbers = false) {
  std::string s = input;
  auto pick = [&](size_t n) { return n == 0 ? size_t{0} : static_cast<size_t>(rng() % n); };
  static const uint32_t kExtremes[] = {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0x40000000u, 0x00FFFFFFu,
                                       0x0000FFFFu, 0x000000FFu, 0x00000100u, 0u,          1u};
  const int steps = 1 + static_cast<int>(rng() % 3);
  for (int k = 0; k < steps && !s.empty(); ++k) {
    switch (rng() % (numbers ? 8 : 7)) {
      case 0:  // flip one byte
        s[pick(s.size())] = static_cast<char>(rng());
        break;
      case 1:  // flip one bit
        s[pick(s.size())] ^= static_cast<char>(1u << (rng() % 8));
        break;
      case 2: {  // a count or length of four bytes set to an extreme
        const uint32_t v = kExtremes[pick(std::size(kExtremes))];
        const size_t at = pick(s.size());
        for (size_t b = 0; b < 4 && at + b < s.size(); ++b) s[at + b] = static_cast<char>(v >> (8 * b));
        break;
      }
      case 3:  // cut short
        s.resize(pick(s.size()));
        break;
      case 4: {  // a slice repeated
        const size_t at = pick(s.size());
        const size_t len = std::min<size_t>(1 + pick(64), s.size() - at);
        const std::string slice = s.substr(at, len);
        const int times = 1 + static_cast<int>(rng() % 8);
        for (int t = 0; t < times; ++t) s.insert(at, slice);
        break;
      }
      case 5: {  // a slice dropped
        const size_t at = pick(s.size());
        s.erase(at, 1 + pick(16));
        break;
      }
      case 6:  // one byte set to a small value (tags, flags, lengths of one byte)
        s[pick(s.size())] = static_cast<char>(rng() % 32);
        break;
      default:
        MutateNumber(s, rng);
        break;
    }
  }
  return s;
}

// The time bound is set for the address sanitizer's build; the thread sanitizer's runs the same code
// several times slower.
#if defined(__SANITIZE_THREAD__)
inline constexpr int kTimeScale = 5;
#else
inline constexpr int kTimeScale = 1;
#endif

// Runs read over Limits::Inputs damaged copies of valid; stops at the first input that breaks a rule
// and reports it (its number, so that the same seed finds it again).
inline void Run(const std::string& valid, const std::function<void(const std::string&)>& read,
                const Limits& limits = Limits()) {
  AllocationWatch watch;
  read(valid);
#if defined(__SANITIZE_ADDRESS__)
  ASSERT_GT(watch.Max(), 0u) << "the allocation hook sees nothing";
#endif
  std::mt19937 rng(limits.Seed);
  for (int i = 0; i < limits.Inputs; ++i) {
    const std::string input = Mutate(valid, rng, limits.Numbers);
    watch.Reset();
    const auto start = ThreadTime();
    try {
      read(input);
    } catch (const Exception&) {
      // the reader's error: accepted
    } catch (const std::exception& e) {
      FAIL() << "input " << i << " (" << input.size() << " bytes) raised " << e.what();
    }
    const auto took = ThreadTime() - start;
    ASSERT_LE(watch.Max(), limits.MaxAllocation) << "input " << i << " (" << input.size() << " bytes)";
    ASSERT_LE(took.count(), limits.MaxTime.count() * kTimeScale)
        << "input " << i << " (" << input.size() << " bytes)";
  }
}

// The bytes that save writes to a fresh stream.
inline std::string Saved(const std::function<void(TStream*)>& save) {
  TStringStream s;
  save(&s);
  return s.DataString();
}

// Run for a reader of streams: each damaged input is offered to load as a stream positioned at 0.
inline void RunStream(const std::string& valid, const std::function<void(TStream*)>& load,
                      const Limits& limits = Limits()) {
  Run(
      valid,
      [&](const std::string& input) {
        TStringStream s(input);
        load(&s);
      },
      limits);
}

}  // namespace mutation

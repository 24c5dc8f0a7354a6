// The in-memory dataset at the size the program could meet: 100,000 rows of five fields appended through
// the dataset, sorted by a string field, 1,000 keys located with and without an index, and the rows
// written to a text file and read back.
//
// The memory of text fields (BM_TextMemory): 1 M rows of five text fields, ASCII texts and Cyrillic texts
// of the fields' whole Size, filled through the dataset; the heap the rows hold (glibc's own count,
// mallinfo2), per row and in all, and the process's resident growth. Target: with Size 20, ASCII texts at
// most 1.15 times the heap of the layout that counted a Size in bytes (a text in Size + 1 bytes), Cyrillic
// texts at most 1.6 times. The Size is the first argument so that that layout can be measured with the
// build that held every text in Size × 4 + 1 bytes: there a field of Size 5 takes the 21 bytes of a Size 20
// counted in bytes (docs/benchmarks.md).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "memdata/dxmdaset.h"
#include "rtl/SysUtils.h"
#include "rtl/Variants.h"

namespace {

constexpr int32_t kRows = 100000;
constexpr int32_t kKeys = 1000;

struct Table {
  TComponent* owner;
  TdxMemData* ds;
  TStringField* name;
  TIntegerField* num;
  TFloatField* amount;
  TDateTimeField* when;
  TStringField* code;

  Table() {
    owner = New<TComponent>(nullptr);
    ds = New<TdxMemData>(owner);
    name = Add<TStringField>("name");
    name->SetSize(40);
    num = Add<TIntegerField>("num");
    amount = Add<TFloatField>("amount");
    when = Add<TDateTimeField>("when");
    code = Add<TStringField>("code");
    code->SetSize(10);
    ds->Open();
  }
  ~Table() { owner->Free(); }
  template <class F>
  F* Add(const String& n) {
    F* f = New<F>(owner);
    f->SetFieldName(n);
    f->SetDataSet(ds);
    return f;
  }
  // Names in a scrambled order so that sorting has work to do.
  static String NameOf(int32_t i) { return "Клиент " + IntToStr((i * 7919) % kRows); }
  void Fill() {
    ds->DisableControls();
    for (int32_t i = 0; i < kRows; ++i) {
      ds->Append();
      name->SetAsString(NameOf(i));
      num->SetAsInteger(i);
      amount->SetAsFloat(i * 1.25);
      when->SetAsDateTime(45000.0 + i / 1440.0);
      code->SetAsString(IntToStr(i % 997));
      ds->Post();
    }
    ds->EnableControls();
  }
};

void BM_Append(benchmark::State& state) {
  for (auto _ : state) {
    Table t;
    t.Fill();
    benchmark::DoNotOptimize(t.ds->RecordCount());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_Append)->Unit(benchmark::kMillisecond);

void BM_BuildIndex(benchmark::State& state) {
  Table t;
  TdxMemIndex* idx = t.ds->Indexes()->Add();
  idx->SetFieldName("name");
  t.Fill();
  for (auto _ : state) {
    idx->SetSortOptions(TdxSortOptions{});  // marks it dirty
    t.ds->Locate("name", Variant(Table::NameOf(1)), {});
  }
}
BENCHMARK(BM_BuildIndex)->Unit(benchmark::kMillisecond);

void BM_SortByString(benchmark::State& state) {
  Table t;
  t.Fill();
  bool desc = false;
  for (auto _ : state) {
    // Alternate the direction so that every round sorts for real.
    t.ds->SetSortOptions(desc ? TdxSortOptions{soDesc} : TdxSortOptions{});
    t.ds->SetSortedField("name");
    desc = !desc;
  }
}
BENCHMARK(BM_SortByString)->Unit(benchmark::kMillisecond);

void LocateKeys(benchmark::State& state, bool withIndex, bool sorted = false) {
  Table t;
  if (withIndex) t.ds->Indexes()->Add()->SetFieldName("name");
  t.Fill();
  if (sorted) t.ds->SetSortedField("name");
  // The index builds on its first search; that cost is measured with the sort, not here.
  t.ds->Locate("name", Variant(Table::NameOf(0)), {});
  for (auto _ : state) {
    int32_t found = 0;
    for (int32_t k = 0; k < kKeys; ++k)
      found += t.ds->Locate("name", Variant(Table::NameOf(k * (kRows / kKeys))), {}) ? 1 : 0;
    if (found != kKeys) state.SkipWithError("a key was not found");
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}
void BM_Locate1000_Scan(benchmark::State& state) { LocateKeys(state, false); }
void BM_Locate1000_Index(benchmark::State& state) { LocateKeys(state, true); }
void BM_Locate1000_Sorted(benchmark::State& state) { LocateKeys(state, false, true); }
BENCHMARK(BM_Locate1000_Scan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Locate1000_Sorted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Locate1000_Index)->Unit(benchmark::kMillisecond);

// The rows written to a text file and read back into the dataset.
void BM_FileRoundTrip(benchmark::State& state) {
  Table t;
  t.Fill();
  char dir[] = "/tmp/vorn-bench-memdata-XXXXXX";
  if (!mkdtemp(dir)) {
    state.SkipWithError("no scratch folder");
    return;
  }
  const String path = String(dir) + "/rows.txt";
  for (auto _ : state) {
    t.ds->WriteTextFile(path);
    t.ds->ReadTextFile(path);
    if (t.ds->RecordCount() != kRows) state.SkipWithError("the rows did not read back");
  }
  std::remove(path.c_str());
  rmdir(dir);
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_FileRoundTrip)->Unit(benchmark::kMillisecond);

// --- the memory of text fields ---

constexpr int32_t kMemoryRows = 1000000;

size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

double ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// The k-th text of row i: as many characters as the field holds (20 at most), ASCII letters and digits or
// Cyrillic letters, scrambled so that no two rows share their texts.
String MemoryText(int32_t i, int32_t k, int32_t chars, bool cyrillic) {
  static const char* const kCyrillic[] = {"а", "б", "в", "г", "д", "е", "ж", "з", "и", "к", "л", "м", "н", "о",
                                          "п", "р", "с", "т", "у", "ф", "х", "ц", "ч", "ш", "щ", "ы", "э", "ю",
                                          "я", "Б", "Г", "Д", "Ж", "З", "И", "Л", "П", "Ф"};
  static const char kAscii[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  uint64_t x = static_cast<uint64_t>(i) * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(k) * 0xBF58476D1CE4E5B9ull;
  String out;
  for (int32_t c = 0; c < chars; ++c) {
    x ^= x >> 29;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 32;
    if (cyrillic) out += kCyrillic[x % std::size(kCyrillic)];
    else out += kAscii[x % (sizeof kAscii - 1)];
  }
  return out;
}

void BM_TextMemory(benchmark::State& state) {
  const int32_t size = static_cast<int32_t>(state.range(0));
  const bool cyrillic = state.range(1) != 0;
  const int32_t chars = std::min(size, 20);
  double heap = 0, resident = 0, kept = 0, fill = 0;
  for (auto _ : state) {
    const size_t heap0 = HeapInUse();
    const double resident0 = ResidentBytes();
    auto* owner = New<TComponent>(nullptr);
    auto* ds = New<TdxMemData>(owner);
    std::vector<TStringField*> texts;
    for (int32_t k = 0; k < 5; ++k) {
      auto* f = New<TStringField>(owner);
      f->SetFieldName("text" + IntToStr(k));
      f->SetSize(size);
      f->SetDataSet(ds);
      texts.push_back(f);
    }
    ds->Open();
    const auto t0 = std::chrono::steady_clock::now();
    ds->DisableControls();
    for (int32_t i = 0; i < kMemoryRows; ++i) {
      ds->Append();
      for (int32_t k = 0; k < 5; ++k) texts[static_cast<size_t>(k)]->SetAsString(MemoryText(i, k, chars, cyrillic));
      ds->Post();
    }
    ds->EnableControls();
    fill = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    heap = static_cast<double>(HeapInUse() - heap0);
    resident = ResidentBytes() - resident0;
    // The texts are the ones given, whole.
    bool whole = ds->RecordCount() == kMemoryRows;
    for (int32_t i : {0, 12345, kMemoryRows - 1}) {
      ds->SetRecNo(i + 1);
      for (int32_t k = 0; k < 5; ++k) whole = whole && texts[static_cast<size_t>(k)]->AsString() == MemoryText(i, k, chars, cyrillic);
    }
    if (!whole) state.SkipWithError("a text did not read back");
    ds->Close();
    kept = static_cast<double>(HeapInUse()) - static_cast<double>(heap0);
    owner->Free();
  }
  state.counters["heap_MB"] = heap / 1e6;
  state.counters["heap_per_row"] = heap / kMemoryRows;
  state.counters["rss_MB"] = resident / 1e6;
  state.counters["kept_after_close_MB"] = kept / 1e6;
  state.counters["fill_s"] = fill;
}
// Size 20 with ASCII and with Cyrillic texts; Size 5 is the reference run of the earlier build (above).
// Each is best run in a process of its own: the resident growth of a later one counts only pages the
// earlier ones did not leave behind.
BENCHMARK(BM_TextMemory)->Args({20, 0})->Args({20, 1})->Args({5, 0})->Iterations(1)->Unit(benchmark::kSecond);

// Kilobytes of a /proc/self/status line ("VmHWM": the most the process was resident).
double StatusBytes(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::strtod(line.c_str() + std::strlen(key) + 1, nullptr) * 1024;
  return 0;
}

// Reading a text file of the 100,000 rows above into an empty dataset, and closing it: the heap the rows
// hold, the resident growth, the most the process was resident while reading (over what it was before),
// and what stays after Close. The file is written by a child process, so that this process's high-water
// mark is the read's. Run it in a process of its own.
void BM_ReadFileMemory(benchmark::State& state) {
  char dir[] = "/tmp/vorn-bench-memdata-XXXXXX";
  if (!mkdtemp(dir)) {
    state.SkipWithError("no scratch folder");
    return;
  }
  const String path = String(dir) + "/rows.txt";
  const pid_t child = fork();
  if (child == 0) {
    {
      Table t;
      t.Fill();
      t.ds->WriteTextFile(path);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  double heapRows = 0, residentRows = 0, peak = 0, residentKept = 0, heapKept = 0;
  for (auto _ : state) {
    Table t;
    const double heap0 = static_cast<double>(HeapInUse()), resident0 = ResidentBytes();
    t.ds->ReadTextFile(path);
    if (t.ds->RecordCount() != kRows) state.SkipWithError("the rows did not read");
    heapRows = static_cast<double>(HeapInUse()) - heap0;
    residentRows = ResidentBytes() - resident0;
    peak = StatusBytes("VmHWM:") - resident0;
    t.ds->Close();
    heapKept = static_cast<double>(HeapInUse()) - heap0;
    residentKept = ResidentBytes() - resident0;
  }
  std::remove(path.c_str());
  rmdir(dir);
  state.counters["heap_rows_MB"] = heapRows / 1e6;
  state.counters["heap_per_row"] = heapRows / kRows;
  state.counters["rss_rows_MB"] = residentRows / 1e6;
  state.counters["rss_peak_MB"] = peak / 1e6;
  state.counters["heap_after_close_MB"] = heapKept / 1e6;
  state.counters["rss_after_close_MB"] = residentKept / 1e6;
}
BENCHMARK(BM_ReadFileMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// The data controller at the size a large unbound view could meet: 1,000,000 records of an integer, a
// mixed Cyrillic/Latin text of 10 to 40 characters, a float and a date (1,000 distinct days).
//
// Each benchmark makes the state it starts from itself (no filter, sorting, grouping, footer items or
// search, no focused row), checks what the controller made, and runs its baseline in the same process
// on the same values:
// - sorting by the text (case-insensitive locale-like order, AnsiCompareText) and by the integer, and
//   grouping by the date: the baseline is a stable permutation of the record indexes under the same
//   comparison (std::stable_sort); the controller's record order must be that permutation;
// - filters (text LIKE '%ка%', integer BETWEEN two bounds that keep about a tenth): a plain loop over the
//   values keeps the same records; unfiltering: refilling the index list; the kept set must be equal;
// - footer SUM (integer), AVG (float) and COUNT: a plain loop over the values; the results must be equal;
//   beside it, the same loop over the controller's own record buffers (base_records_*, ratio_records);
// - incremental search typing the last row's text from no focused row: a plain scan over the texts for
//   the first one starting with the typed text (both case-insensitive), reported per typed character;
//   beside it, the same scan over the texts upper-cased beforehand (outside the timing: a byte
//   comparison of each text's start with the upper-cased typed text), base_prefolded_* and
//   ratio_prefolded (the controller's worst character against this scan's).
//
// Every figure is reported as the minimum and the median of the iterations' own times (min_ms,
// median_ms; the baseline's base_min_ms, base_median_ms); the baselines run outside the timed part.
// A result that differs from its baseline's, or a check or controller call that raises, ends that
// benchmark with an error that names it (the run fails), and the run goes on to the next benchmark.
// The controller's resets between iterations are outside the timed part too. Sorting and grouping also
// report the CPU time their thread spent (cpu_min_ms, cpu_median_ms): on a busy machine, what the elapsed
// time has on top of it is time spent waiting for a core.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <numeric>
#include <random>
#include <string>

#include "rtl/SysUtils.h"
#include "rtl/Utf8.h"
#include "rtl/Units.h"
#include "ui/data/cxData.h"
#include "ui/data/cxDataLibrary.h"

namespace {

constexpr int32_t kRecords = 1000000;
enum { kInt, kText, kFloat, kDate };

String RandomText(std::mt19937& rng) {
  static const char* const syllables[] = {"ка", "ро", "ми", "ль", "ёж", "Ша", "Пе", "тр", "ov", "an", "Ma", "ri",
                                          "de", "Lo", "на", "ст", "Ан", "ва", "x ", "Яр", "бо", "ul", "em", "Зи"};
  const int32_t chars = 10 + static_cast<int32_t>(rng() % 31);
  String s;
  int32_t n = 0;
  while (n < chars) {
    s += syllables[rng() % std::size(syllables)];
    n += 2;
  }
  return Utf8Copy(s, 1, chars);
}

struct Data {
  TcxDataController* DC = nullptr;
  TObject Items[4];
  std::vector<int32_t> Ints;
  std::vector<String> Texts;
  std::vector<double> Floats;
  std::vector<double> Dates;
  double BytesPerRecord = 0;

  Data() {
    // The controller's value types and storage are registered by the data library's units.
    StartUnits({&cxDataLibraryUnit});
    std::mt19937 rng(20261211);
    Ints.resize(kRecords);
    Texts.resize(kRecords);
    Floats.resize(kRecords);
    Dates.resize(kRecords);
    for (int32_t i = 0; i < kRecords; ++i) {
      const size_t k = static_cast<size_t>(i);
      Ints[k] = static_cast<int32_t>(rng());
      Texts[k] = RandomText(rng);
      Floats[k] = Ints[k] / 7.0;
      Dates[k] = 45000.0 + static_cast<double>(rng() % 1000);
    }
    const size_t before = mallinfo2().uordblks + mallinfo2().hblkhd;
    DC = New<TcxDataController>(nullptr);
    const TcxValueTypeClass types[] = {TcxIntegerValueType::StaticClass(), TcxStringValueType::StaticClass(),
                                       TcxFloatValueType::StaticClass(), TcxDateTimeValueType::StaticClass()};
    for (int32_t i = 0; i < 4; ++i) {
      DC->AddItem(&Items[i]);
      DC->ChangeValueTypeClass(i, types[i]);
    }
    DC->SetOptions(DC->GetOptions() + dcoAnsiSort + dcoCaseInsensitive);
    DC->BeginUpdate();
    DC->SetRecordCount(kRecords);
    for (int32_t r = 0; r < kRecords; ++r) {
      const size_t i = static_cast<size_t>(r);
      DC->SetValue(r, kInt, Ints[i]);
      DC->SetValue(r, kText, Texts[i]);
      DC->SetValue(r, kFloat, Floats[i]);
      DC->SetValue(r, kDate, VarFromDateTime(Dates[i]));
    }
    DC->EndUpdate();
    BytesPerRecord = static_cast<double>(mallinfo2().uordblks + mallinfo2().hblkhd - before) / kRecords;
  }
};

Data& Shared() {
  static Data data;
  return data;
}

// The texts upper-cased as the search compares them, made once (outside every timing) for the scan the
// search is measured against.
const std::vector<String>& FoldedTexts() {
  static const std::vector<String> folded = [] {
    const Data& d = Shared();
    std::vector<String> f(d.Texts.size());
    for (size_t i = 0; i < f.size(); ++i) f[i] = AnsiUpperCase(d.Texts[i]);
    return f;
  }();
  return folded;
}

double Ms(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

// CPU time of the calling thread: beside the elapsed time, it tells the work from the waiting for a core
// on a busy machine.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double Min(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The iterations' own times of the controller and of its baseline, reported as min and median.
struct Figures {
  std::vector<double> Own, Base, OwnCpu;
  void Report(benchmark::State& state) const {
    state.counters["min_ms"] = Min(Own);
    state.counters["median_ms"] = Median(Own);
    if (!OwnCpu.empty()) {
      state.counters["cpu_min_ms"] = Min(OwnCpu);
      state.counters["cpu_median_ms"] = Median(OwnCpu);
    }
    if (!Base.empty()) {
      state.counters["base_min_ms"] = Min(Base);
      state.counters["base_median_ms"] = Median(Base);
      state.counters["ratio"] = Median(Own) / Median(Base);
    }
    state.counters["bytes_per_record"] = Shared().BytesPerRecord;
  }
};

void ClearFilter(Data& d) {
  TcxDataFilterCriteria* f = d.DC->Filter();
  f->BeginUpdate();
  f->Clear();
  f->SetActive(false);
  f->EndUpdate();
}

// The state every benchmark starts from: every row shown in record order, none focused.
void Rest(Data& d) {
  d.DC->Search()->Cancel();
  ClearFilter(d);
  d.DC->Summary()->FooterSummaryItems()->Clear();
  d.DC->Groups()->ClearGrouping();
  d.DC->ClearSorting(false);
  d.DC->ChangeFocusedRowIndex(-1);
}

void SetFilter(Data& d, int32_t AItem, TcxFilterOperatorKind AKind, const Variant& AValue) {
  TcxDataFilterCriteria* f = d.DC->Filter();
  f->BeginUpdate();
  f->Clear();
  f->AddItem(nullptr, &d.Items[AItem], AKind, AValue, String());
  f->SetActive(true);
  f->EndUpdate();
}

const std::vector<int32_t>& Shown(Data& d) { return d.DC->DataControllerInfo()->RecordList(); }

// A check made while the timer is paused; the error is reported once the timer runs again (the library
// does not allow ending a benchmark from a paused region). A check, or work done while paused, that
// raises is a failed check with the error's text: the run goes on to the next benchmark.
struct Checked {
  std::string Error;
  void Expect(bool ok, const char* error) {
    if (!ok && Error.empty()) Error = error;
  }
  template <class F>
  void Expect(F f, const char* error) {
    try {
      Expect(static_cast<bool>(f()), error);
    } catch (const std::exception& e) {
      if (Error.empty()) Error = std::string(error) + " (" + e.what() + ")";
    }
  }
  // True when the benchmark must stop.
  bool Failed(benchmark::State& state) {
    if (Error.empty()) return false;
    state.SkipWithError(Error.c_str());
    return true;
  }
};

// The controller's timed work: what it raises stops this benchmark with the error (false), and the run
// goes on to the next one.
template <class F>
bool Timed(benchmark::State& state, F f) {
  try {
    f();
    return true;
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return false;
  }
}

template <class Less>
std::vector<int32_t> StablePermutation(Less less) {
  std::vector<int32_t> order(kRecords);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), less);
  return order;
}

// Sorting or grouping by one item, against the stable permutation under the same comparison.
template <class Less>
void SortBenchmark(benchmark::State& state, int32_t AItem, bool AGroup, Less less) {
  Data& d = Shared();
  Rest(d);
  Figures fig;
  std::vector<int32_t> expected;
  for (auto _ : state) {
    const double cpu = ThreadCpuMs();
    const auto start = std::chrono::steady_clock::now();
    if (!Timed(state, [&] {
          if (AGroup)
            d.DC->Groups()->ChangeGrouping(AItem, 0);
          else
            d.DC->ChangeSorting(AItem, soAscending);
        }))
      break;
    fig.Own.push_back(Ms(start));
    fig.OwnCpu.push_back(ThreadCpuMs() - cpu);
    state.PauseTiming();
    const auto base = std::chrono::steady_clock::now();
    expected = StablePermutation(less);
    fig.Base.push_back(Ms(base));
    Checked check;
    check.Expect(Shown(d) == expected, "the records are not in the order of a stable sort under the same comparison");
    if (AGroup) check.Expect([&] { return d.DC->GetRowCount() == 1000; }, "expected 1,000 group rows");
    check.Expect([&] { return Rest(d), true; }, "resetting the controller");
    state.ResumeTiming();
    if (check.Failed(state)) break;
  }
  fig.Report(state);
}

void BM_SortByText(benchmark::State& state) {
  const Data& d = Shared();
  SortBenchmark(state, kText, false, [&d](int32_t a, int32_t b) {
    return AnsiCompareText(d.Texts[static_cast<size_t>(a)], d.Texts[static_cast<size_t>(b)]) < 0;
  });
}

void BM_SortByInteger(benchmark::State& state) {
  const Data& d = Shared();
  SortBenchmark(state, kInt, false,
                [&d](int32_t a, int32_t b) { return d.Ints[static_cast<size_t>(a)] < d.Ints[static_cast<size_t>(b)]; });
}

void BM_GroupBy1000Dates(benchmark::State& state) {
  const Data& d = Shared();
  SortBenchmark(state, kDate, true,
                [&d](int32_t a, int32_t b) { return d.Dates[static_cast<size_t>(a)] < d.Dates[static_cast<size_t>(b)]; });
}

void BM_ExpandAll(benchmark::State& state) {
  Data& d = Shared();
  Rest(d);
  d.DC->Groups()->ChangeGrouping(kDate, 0);
  Figures fig;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!Timed(state, [&] { d.DC->Groups()->FullExpand(); })) break;
    fig.Own.push_back(Ms(start));
    state.PauseTiming();
    Checked check;
    check.Expect([&] { return d.DC->GetRowCount() == kRecords + 1000; }, "expected every row");
    check.Expect([&] { return d.DC->Groups()->FullCollapse(), true; }, "collapsing the groups");
    state.ResumeTiming();
    if (check.Failed(state)) break;
  }
  Rest(d);
  fig.Report(state);
}

// A filter of one condition, against a plain loop keeping the same records.
template <class Keep>
void FilterBenchmark(benchmark::State& state, int32_t AItem, TcxFilterOperatorKind AKind, const Variant& AValue, Keep keep) {
  Data& d = Shared();
  Rest(d);
  Figures fig;
  std::vector<int32_t> kept;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!Timed(state, [&] { SetFilter(d, AItem, AKind, AValue); })) break;
    fig.Own.push_back(Ms(start));
    state.PauseTiming();
    const auto base = std::chrono::steady_clock::now();
    kept.clear();
    for (int32_t r = 0; r < kRecords; ++r)
      if (keep(static_cast<size_t>(r))) kept.push_back(r);
    fig.Base.push_back(Ms(base));
    Checked check;
    check.Expect(Shown(d) == kept, "the filter kept other records than the plain loop");
    check.Expect(!kept.empty() && kept.size() < static_cast<size_t>(kRecords), "the filter should keep some rows");
    check.Expect([&] { return Rest(d), true; }, "resetting the controller");
    state.ResumeTiming();
    if (check.Failed(state)) break;
  }
  state.counters["rows_kept"] = static_cast<double>(kept.size());
  fig.Report(state);
}

void BM_FilterTextLike(benchmark::State& state) {
  const Data& d = Shared();
  FilterBenchmark(state, kText, foLike, "%ка%",
                  [&d](size_t r) { return d.Texts[r].find("ка") != String::npos; });
}

void BM_FilterIntegerRange(benchmark::State& state) {
  const Data& d = Shared();
  const int32_t low = 0, high = 429496729;  // about a tenth of the unsigned range the values come from
  FilterBenchmark(state, kInt, foBetween, VarArrayOf({low, high}),
                  [&d, low, high](size_t r) { return low <= d.Ints[r] && d.Ints[r] <= high; });
}

// Removing a filter shows every record again; the baseline refills an index list.
void BM_Unfilter(benchmark::State& state) {
  Data& d = Shared();
  Rest(d);
  Figures fig;
  std::vector<int32_t> all;
  for (auto _ : state) {
    state.PauseTiming();
    Checked setup;
    setup.Expect([&] { return SetFilter(d, kText, foLike, "%ка%"), true; }, "filtering before unfiltering");
    state.ResumeTiming();
    if (setup.Failed(state)) break;
    const auto start = std::chrono::steady_clock::now();
    if (!Timed(state, [&] { d.DC->Filter()->SetActive(false); })) break;
    fig.Own.push_back(Ms(start));
    state.PauseTiming();
    const auto base = std::chrono::steady_clock::now();
    all.resize(kRecords);
    std::iota(all.begin(), all.end(), 0);
    benchmark::DoNotOptimize(all.data());
    fig.Base.push_back(Ms(base));
    Checked check;
    check.Expect(Shown(d) == all, "expected every record back in record order");
    check.Expect([&] { return Rest(d), true; }, "resetting the controller");
    state.ResumeTiming();
    if (check.Failed(state)) break;
  }
  fig.Report(state);
}

// SUM of the integers, AVG of the floats and COUNT of the texts in the footer, against a plain loop.
void BM_FooterSumAvgCount(benchmark::State& state) {
  Data& d = Shared();
  Rest(d);
  TcxDataSummary* s = d.DC->Summary();
  s->BeginUpdate();
  s->FooterSummaryItems()->Add(&d.Items[kInt], spFooter, skSum);
  s->FooterSummaryItems()->Add(&d.Items[kFloat], spFooter, skAverage);
  s->FooterSummaryItems()->Add(&d.Items[kText], spFooter, skCount);
  s->EndUpdate();
  Figures fig;
  std::vector<double> records;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!Timed(state, [&] { s->CalculateFooterSummary(); })) break;
    fig.Own.push_back(Ms(start));
    state.PauseTiming();
    const auto base = std::chrono::steady_clock::now();
    int64_t sum = 0;
    double floats = 0;
    int32_t count = 0;
    for (size_t r = 0; r < static_cast<size_t>(kRecords); ++r) {
      sum += d.Ints[r];
      floats += d.Floats[r];
      ++count;
    }
    const double average = floats / count;
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(average);
    fig.Base.push_back(Ms(base));
    // The same loop over the controller's own records: each shown record's buffer, its null flags and
    // cells read where they lie. A record keeps its cells together, so this walk reads every record's
    // memory where the loop above reads two arrays of values; beside it, the controller's figure tells
    // what it adds to the records' layout.
    const auto stored = std::chrono::steady_clock::now();
    int64_t storedSum = 0;
    double storedFloats = 0;
    int32_t storedCount = 0, storedFloatCount = 0;
    {
      const TcxDataStorage::TMainBuffers buffers = d.DC->DataStorage()->MainBuffers();
      const TcxValueDef::TPlace ints = d.DC->Fields(kInt)->GetValueDef()->Place();
      const TcxValueDef::TPlace reals = d.DC->Fields(kFloat)->GetValueDef()->Place();
      const TcxValueDef::TPlace texts = d.DC->Fields(kText)->GetValueDef()->Place();
      for (int32_t r : Shown(d)) {
        const char* b = buffers(r);
        if (!b) continue;
        if (!ints.IsNullAt(b)) {
          int32_t v;
          std::memcpy(&v, ints.DataOf(b), 4);
          storedSum += v;
        }
        if (!reals.IsNullAt(b)) {
          double v;
          std::memcpy(&v, reals.DataOf(b), 8);
          storedFloats += v;
          ++storedFloatCount;
        }
        storedCount += !texts.IsNullAt(b);
      }
    }
    const double storedAverage = storedFloats / storedFloatCount;
    benchmark::DoNotOptimize(storedSum);
    benchmark::DoNotOptimize(storedAverage);
    records.push_back(Ms(stored));
    Checked check;
    check.Expect(storedSum == sum && storedAverage == average && storedCount == count,
                 "the loop over the records differs from the loop over the values");
    check.Expect([&] { return s->GetFooterSummaryValue(0).AsInt64() == sum; }, "the sum differs from the plain loop's");
    check.Expect([&] { return s->GetFooterSummaryValue(1).AsDouble() == average; }, "the average differs from the plain loop's");
    check.Expect([&] { return s->GetFooterSummaryValue(2) == Variant(count); }, "the count should be every record");
    state.ResumeTiming();
    if (check.Failed(state)) break;
  }
  Rest(d);
  fig.Report(state);
  state.counters["base_records_min_ms"] = Min(records);
  state.counters["base_records_median_ms"] = Median(records);
  state.counters["ratio_records"] = Median(fig.Own) / Median(records);
}

// The plain scan the search is measured against: the first text from a position on that starts with the
// typed text, upper-cased as the controller compares them (the typed text once, each text as far as the
// typed text reaches).
int32_t PlainScan(const std::vector<String>& texts, int32_t from, const String& upperPrefix) {
  const int32_t n = static_cast<int32_t>(texts.size());
  String folded;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t r = (from + k) % n;
    const String& t = texts[static_cast<size_t>(r)];
    size_t p = 0, i = 0;
    bool match = true;
    while (p < upperPrefix.size()) {
      if (i >= t.size()) {
        match = false;
        break;
      }
      size_t len = 0;
      const char32_t cp = Utf8CodePointAt(t, i, &len);
      folded.clear();
      Utf8Append(folded, UnicodeToUpper(cp));
      if (upperPrefix.compare(p, folded.size(), folded) != 0) {
        match = false;
        break;
      }
      p += folded.size();
      i += len ? len : 1;
    }
    if (match) return r;
  }
  return -1;
}

// The same scan over texts upper-cased beforehand: a byte comparison of each text's start.
int32_t PreFoldedScan(const std::vector<String>& folded, int32_t from, const String& upperPrefix) {
  const int32_t n = static_cast<int32_t>(folded.size());
  for (int32_t k = 0; k < n; ++k) {
    const int32_t r = (from + k) % n;
    const String& t = folded[static_cast<size_t>(r)];
    if (t.size() >= upperPrefix.size() && std::memcmp(t.data(), upperPrefix.data(), upperPrefix.size()) == 0) return r;
  }
  return -1;
}

// Types the last row's text character by character from no focused row, as a user searching a column.
void BM_IncrementalSearchToLastRow(benchmark::State& state) {
  Data& d = Shared();
  Rest(d);
  const String target = d.Texts.back();
  std::vector<String> prefixes;
  for (int32_t n = 1; n <= Utf8Length(target); ++n) prefixes.push_back(Utf8Copy(target, 1, n));
  const std::vector<String>& folded = FoldedTexts();
  std::vector<double> perChar, basePerChar, worst, baseWorst, foldedPerChar, foldedWorst;
  for (auto _ : state) {
    double w = 0;
    bool raised = false;
    for (const String& p : prefixes) {
      const auto start = std::chrono::steady_clock::now();
      if (!Timed(state, [&] { d.DC->Search()->Locate(kText, p); })) {
        raised = true;
        break;
      }
      const double ms = Ms(start);
      perChar.push_back(ms);
      w = std::max(w, ms);
    }
    if (raised) break;
    worst.push_back(w);
    state.PauseTiming();
    Checked check;
    const int32_t focused = d.DC->GetFocusedRecordIndex();
    check.Expect([&] { return focused >= 0 && d.DC->GetDisplayText(focused, kText) == target; },
                 "the search should end on a row with the last row's text");
    // A baseline scan typed character by character as the search was, each scan from the last one's find.
    const auto typeAll = [&prefixes](auto scan, std::vector<double>& APerChar, std::vector<double>& AWorst) {
      int32_t at = 0;
      double w = 0;
      for (const String& p : prefixes) {
        const auto start = std::chrono::steady_clock::now();
        const int32_t found = scan(at, AnsiUpperCase(p));
        const double ms = Ms(start);
        APerChar.push_back(ms);
        w = std::max(w, ms);
        if (found >= 0) at = found;
      }
      AWorst.push_back(w);
      return at;
    };
    const int32_t at = typeAll([&d](int32_t from, const String& upper) { return PlainScan(d.Texts, from, upper); },
                               basePerChar, baseWorst);
    check.Expect(at == focused, "the plain scan ends on another row");
    const int32_t foldedAt = typeAll(
        [&folded](int32_t from, const String& upper) { return PreFoldedScan(folded, from, upper); }, foldedPerChar,
        foldedWorst);
    check.Expect(foldedAt == focused, "the scan over the upper-cased texts ends on another row");
    check.Expect([&] { return Rest(d), true; }, "resetting the controller");
    state.ResumeTiming();
    if (check.Failed(state)) break;
  }
  state.counters["chars"] = static_cast<double>(prefixes.size());
  state.counters["char_median_ms"] = Median(perChar);
  state.counters["worst_char_min_ms"] = Min(worst);
  state.counters["worst_char_median_ms"] = Median(worst);
  state.counters["base_char_median_ms"] = Median(basePerChar);
  state.counters["base_worst_char_min_ms"] = Min(baseWorst);
  state.counters["base_worst_char_median_ms"] = Median(baseWorst);
  state.counters["base_prefolded_char_median_ms"] = Median(foldedPerChar);
  state.counters["base_prefolded_worst_char_min_ms"] = Min(foldedWorst);
  state.counters["base_prefolded_worst_char_median_ms"] = Median(foldedWorst);
  state.counters["ratio_prefolded"] = Median(worst) / Median(foldedWorst);
  state.counters["bytes_per_record"] = d.BytesPerRecord;
}

// A benchmark whose own work raises outside its checks (its setup, its report) stops with the error; the
// run goes on to the next one.
template <void (*Benchmark)(benchmark::State&)>
void Guarded(benchmark::State& state) {
  try {
    Benchmark(state);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

}  // namespace

BENCHMARK(Guarded<BM_FilterTextLike>)->Name("BM_FilterTextLike")->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(Guarded<BM_FilterIntegerRange>)->Name("BM_FilterIntegerRange")->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(Guarded<BM_Unfilter>)->Name("BM_Unfilter")->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(Guarded<BM_FooterSumAvgCount>)->Name("BM_FooterSumAvgCount")->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(Guarded<BM_IncrementalSearchToLastRow>)->Name("BM_IncrementalSearchToLastRow")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Guarded<BM_SortByText>)->Name("BM_SortByText")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Guarded<BM_SortByInteger>)->Name("BM_SortByInteger")->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(Guarded<BM_GroupBy1000Dates>)->Name("BM_GroupBy1000Dates")->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(Guarded<BM_ExpandAll>)->Name("BM_ExpandAll")->Unit(benchmark::kMillisecond)->Iterations(7);

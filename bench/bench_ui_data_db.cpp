// The dataset-bound data controller over a million-row SQL dataset (embedded engine), against the dataset
// alone, in the same run on the same database, connection and transaction:
// - grid mode: open, then page to the end 50 rows at a time, reading every shown cell of each page; the
//   dataset alone does the same through a plain data link of 50 buffered rows;
// - loaded: open and read every record into the controller; the dataset alone opens and fetches every
//   row into its cache (what the controller's side pays on top is the controller's own work).
// Both sides' timed parts include freeing what they made, not the checks between: each side's checksum
// of every value it holds (IDs, text lengths, amounts, dates, row count) and the display texts of sample
// rows must agree with the other side's. The two sides alternate within each iteration (which goes first
// alternating too) so that both meet the same load; the figures are the minimum and the median. Memory is
// the growth of the resident set while the side's objects are alive, measured from a trimmed heap: as it
// stands when the work is done (freed scratch memory the heap kept included) and after trimming the heap
// again. In grid mode both sides pay for the trims inside their timed parts alike; the loaded sides'
// timed parts leave them out.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchDb.h"
#include "datasets/pZAZDataSet.h"
#include "dbaccess/FIBDatabase.h"
#include "dbaccess/pZAZDataInfo.h"
#include "rtl/StringLists.h"
#include "rtl/Units.h"
#include "ui/data/cxDBData.h"
#include "ui/data/cxDataLibrary.h"

namespace {
// VORN_BENCH_ROWS overrides the row count, for shorter runs.
const int kRows = [] {
  const char* rows = std::getenv("VORN_BENCH_ROWS");
  return rows && std::atoi(rows) > 0 ? std::atoi(rows) : 1000000;
}();
const int kPage = 50;
const char* const kSelect = "SELECT ID, NAME, AMOUNT, CREATED FROM T ORDER BY ID";

using benchdb::Median;
using benchdb::Seconds;

double ResidentMB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct Fixture : benchdb::Connection {
  // The controller's value types, storage and provider list are kept by the data library's units.
  Fixture() : benchdb::Connection("uidata", kRows) { StartUnits({&cxDataLibraryUnit}); }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

TpZAZDataSet* NewDataSet() {
  auto* ds = New<TpZAZDataSet>(nullptr);
  ds->SetDatabase(Shared().DB);
  ds->SetTransaction(Shared().TR);
  ds->SelectSQL()->SetText(kSelect);
  return ds;
}

// What one side reports: the checksum of what it read (Sum; Texts, the display texts of sample rows), the
// time of its timed parts and the resident growth while alive.
struct Outcome {
  int64_t Sum = 0;
  String Texts;
  double Seconds = 0;
  double MB = 0;      // growth of the resident set, freed-but-kept heap included
  double KeptMB = 0;  // the same after the heap returned what is free
};

void Measure(Outcome& AOut, double ABefore) {
  AOut.MB = ResidentMB() - ABefore;
  malloc_trim(0);
  AOut.KeptMB = ResidentMB() - ABefore;
}

// The rows whose display texts both sides report: the ends, the middle and a spread between.
bool IsSampleRow(int64_t ARow) { return ARow == 0 || ARow == kRows - 1 || ARow == kRows / 2 || ARow % 99991 == 17; }

// One row's contribution to the checksum: the ID, the text's length, the amount in ten-thousandths and the
// date in seconds.
int64_t RowSum(int32_t AId, size_t ANameLength, Currency AAmount, double ACreated) {
  return AId + static_cast<int64_t>(ANameLength) * 7 + AAmount.Value * 3 + std::llround(ACreated * 86400.0) * 5;
}

// A grid's view of the dataset without a controller: a data link of one page of buffered rows.
class TPageLink : public TDataLink {
  RTL_CLASS(TPageLink, TDataLink)
};
RTL_DEFINE_CLASS(TPageLink)

[[gnu::noinline]] Outcome DataSetPages() {
  const auto t0 = std::chrono::steady_clock::now();
  malloc_trim(0);
  const double before = ResidentMB();
  Outcome out;
  TpZAZDataSet* ds = NewDataSet();
  TDataSource* source = New<TDataSource>(nullptr);
  source->SetDataSet(ds);
  TPageLink* link = New<TPageLink>();
  link->SetBufferCount(kPage);
  link->SetDataSource(source);
  ds->Open();
  std::vector<TField*> fields;
  for (int32_t i = 0; i < ds->FieldCount(); ++i) fields.push_back(ds->Fields()->Fields(i));
  for (;;) {
    const int32_t saved = link->ActiveRecord();
    for (int32_t row = 0; row < link->RecordCount(); ++row) {
      link->SetActiveRecord(row);
      for (TField* f : fields) out.Sum += static_cast<int64_t>(VarToStr(f->AsVariant()).size());
    }
    link->SetActiveRecord(saved);
    if (ds->Eof()) break;
    ds->MoveBy(kPage + link->RecordCount() - link->ActiveRecord() - 1);
  }
  Measure(out, before);
  link->Free();
  source->Free();
  ds->Free();
  out.Seconds = Seconds(t0);
  return out;
}

std::vector<std::unique_ptr<TObject>> BindItems(TcxDBDataController* dc) {
  std::vector<std::unique_ptr<TObject>> items;
  for (const char* name : {"ID", "NAME", "AMOUNT", "CREATED"}) {
    items.push_back(std::make_unique<TObject>());
    dc->AddItem(items.back().get());
    dc->ChangeFieldName(static_cast<int32_t>(items.size()) - 1, name);
  }
  return items;
}

[[gnu::noinline]] Outcome ControllerPages() {
  const auto t0 = std::chrono::steady_clock::now();
  malloc_trim(0);
  const double before = ResidentMB();
  Outcome out;
  TpZAZDataSet* ds = NewDataSet();
  TDataSource* source = New<TDataSource>(nullptr);
  source->SetDataSet(ds);
  auto* dc = New<TcxDBDataController>(nullptr);
  const auto items = BindItems(dc);
  dc->DataModeController()->SetGridModeBufferCount(kPage);
  dc->DataModeController()->SetGridMode(true);
  dc->SetDataSource(source);
  ds->Open();
  for (;;) {
    for (int32_t row = 0; row < dc->GetRowCount(); ++row) {
      const int32_t record = dc->GetRowInfo(row).RecordIndex;
      for (int32_t item = 0; item < 4; ++item) out.Sum += static_cast<int64_t>(VarToStr(dc->GetValue(record, item)).size());
    }
    if (ds->Eof()) break;
    dc->Provider()->Scroll(kPage);
  }
  Measure(out, before);
  dc->Free();
  source->Free();
  ds->Free();
  out.Seconds = Seconds(t0);
  return out;
}

[[gnu::noinline]] Outcome DataSetOpenFetchAll() {
  malloc_trim(0);
  const double before = ResidentMB();
  Outcome out;
  auto t0 = std::chrono::steady_clock::now();
  TpZAZDataSet* ds = NewDataSet();
  ds->Open();
  ds->FetchAll();
  out.Seconds = Seconds(t0);
  Measure(out, before);
  // Not timed: what the dataset holds.
  TField* fields[] = {ds->FieldByName("ID"), ds->FieldByName("NAME"), ds->FieldByName("AMOUNT"), ds->FieldByName("CREATED")};
  int64_t row = 0;
  for (ds->First(); !ds->Eof(); ds->Next(), ++row) {
    out.Sum += RowSum(fields[0]->AsInteger(), fields[1]->AsString().size(), fields[2]->AsCurrency(), fields[3]->AsDateTime());
    if (IsSampleRow(row))
      for (TField* f : fields) out.Texts += f->DisplayText() + "|";
  }
  out.Sum += row * 1000003;
  t0 = std::chrono::steady_clock::now();
  ds->Free();
  out.Seconds += Seconds(t0);
  return out;
}

[[gnu::noinline]] Outcome ControllerOpenLoad() {
  malloc_trim(0);
  const double before = ResidentMB();
  Outcome out;
  auto t0 = std::chrono::steady_clock::now();
  TpZAZDataSet* ds = NewDataSet();
  TDataSource* source = New<TDataSource>(nullptr);
  source->SetDataSet(ds);
  auto* dc = New<TcxDBDataController>(nullptr);
  const auto items = BindItems(dc);
  dc->SetDataSource(source);
  ds->Open();
  out.Seconds = Seconds(t0);
  Measure(out, before);
  // Not timed: what the controller holds, in its record order (the dataset's).
  const int32_t count = dc->GetRecordCount();
  for (int32_t r = 0; r < count; ++r) {
    out.Sum += RowSum(dc->GetValue(r, 0).AsInteger(), VarToStr(dc->GetValue(r, 1)).size(), dc->GetValue(r, 2).AsCurrency(),
                      dc->GetValue(r, 3).AsDouble());
    if (IsSampleRow(r))
      for (int32_t item = 0; item < 4; ++item) out.Texts += dc->GetDisplayText(r, item) + "|";
  }
  out.Sum += static_cast<int64_t>(count) * 1000003;
  t0 = std::chrono::steady_clock::now();
  dc->Free();
  source->Free();
  ds->Free();
  out.Seconds += Seconds(t0);
  return out;
}

double Min(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

template <Outcome (*Alone)(), Outcome (*Controlled)()>
void Compare(benchmark::State& state) {
  Shared();
  std::vector<double> alone, controlled, aloneMB, controlledMB, aloneKept, controlledKept;
  bool aloneFirst = true;
  const char* error = nullptr;
  for (auto _ : state) {
    Outcome outcomes[2];
    for (int side = 0; side < 2; ++side) {
      const bool runAlone = (side == 0) == aloneFirst;
      const Outcome o = runAlone ? Alone() : Controlled();
      (runAlone ? alone : controlled).push_back(o.Seconds);
      (runAlone ? aloneMB : controlledMB).push_back(o.MB);
      (runAlone ? aloneKept : controlledKept).push_back(o.KeptMB);
      outcomes[runAlone ? 0 : 1] = o;
    }
    aloneFirst = !aloneFirst;
    // Both sides read the same cells (pages) or hold the same values and show the same texts (loaded).
    if (outcomes[0].Sum != outcomes[1].Sum) error = "the two sides read different values";
    if (outcomes[0].Texts != outcomes[1].Texts) error = "the two sides show different display texts";
    if (error) {
      state.SkipWithError(error);
      break;
    }
  }
  state.counters["dataset_min_s"] = Min(alone);
  state.counters["dataset_s"] = Median(alone);
  state.counters["controller_min_s"] = Min(controlled);
  state.counters["controller_s"] = Median(controlled);
  state.counters["ratio"] = Median(controlled) / Median(alone);
  state.counters["dataset_MB"] = Median(aloneMB);
  state.counters["controller_MB"] = Median(controlledMB);
  state.counters["dataset_kept_MB"] = Median(aloneKept);
  state.counters["controller_kept_MB"] = Median(controlledKept);
  state.counters["memory_ratio"] = Median(controlledMB) / Median(aloneMB);
}

void BM_GridModePagesToTheEnd(benchmark::State& state) { Compare<DataSetPages, ControllerPages>(state); }

void BM_LoadedOpenLoad(benchmark::State& state) { Compare<DataSetOpenFetchAll, ControllerOpenLoad>(state); }
}  // namespace

BENCHMARK(BM_GridModePagesToTheEnd)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadedOpenLoad)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first header click of a process on a text column: an unbound table view of 1,000,000 records (an
// integer, a text of 1,000 distinct values, the scene of bench_ui_grid) in a grid on the headless backend,
// clicked with the mouse on a column's header (press, release, the sort, the view brought up to date and
// painted). Target: the first click within 1 s, and as cheap as the later ones (ratio about 1).
//
// What runs first in a process cannot be repeated in that process, so every iteration forks a child
// before anything is made: the child builds the scene, then times the clicks (the untimed parts, the
// building and the checks, are its own too), reports the times through a pipe and exits; the parent
// process makes nothing of the library's itself. "text first": the first click of the child is on the
// text column, then two more clicks on it (descending, ascending) are the later ones. "integer first":
// the child clicks the integer column first, then the text column twice (ascending, descending): its
// first text click after another sort, against its second. Between clicks the clock moves a second on,
// so that no two clicks make a double click.
//
// Reported: first_ms (min and median over the children), later_ms (the median of the later text clicks of
// all children), ratio (first / later, medians); the same for the CPU time the child spent in the clicks
// (user and system: first_cpu_ms, later_cpu_ms, cpu_ratio), since on a busy machine the elapsed time
// also holds the waiting for a core; and the page faults the clicks took (first_faults, later_faults):
// a fresh page costs a trip into the kernel the first time it is written. The check in each child after each click: every row in
// ascending or descending order of the clicked column's values (the texts ordinal, as the controller
// compares string cells without the locale options), equal values in record order. A child that fails a
// check, raises or dies ends the benchmark with an error.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "forms/Forms.h"
#include "rtl/SysUtils.h"
#include "ui/grid/cxGrid.h"
#include "ui/grid/cxGridLevel.h"
#include "ui/grid/cxGridTableView.h"
#include "ui/grid/cxGridTableViewInfo.h"
#include "winapi/Headless.h"

namespace {

constexpr int32_t kRecords = 1000000;
constexpr int32_t kCities = 1000;
constexpr int kNumber = 0, kCity = 1;

// One click as the child measured it: elapsed time, the CPU time the process spent (user and system:
// on a busy machine the elapsed time also holds the waiting for a core), and the page faults taken.
struct ClickFigures {
  double Ms = -1;
  double CpuMs = 0;
  double Faults = 0;
};

struct ChildReport {
  ClickFigures Clicks[3];
  char Error[200] = {0};
};

double Ms(const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; }

// Whether the rows are in the clicked column's order, ties in record order.
bool RowsInOrder(TcxCustomDataController* dc, int AColumn, bool AAscending) {
  const int32_t rows = dc->GetRowCount();
  if (rows != kRecords) return false;
  int32_t prevRecord = dc->GetRowInfo(0).RecordIndex;
  Variant prev = dc->GetValue(prevRecord, AColumn);
  for (int32_t row = 1; row < rows; ++row) {
    const int32_t record = dc->GetRowInfo(row).RecordIndex;
    const Variant value = dc->GetValue(record, AColumn);
    int c;
    if (AColumn == kNumber) {
      const int32_t a = prev.AsInteger(), b = value.AsInteger();
      c = a < b ? -1 : a > b ? 1 : 0;
    } else {
      c = VarToStr(prev).compare(VarToStr(value));
      c = c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    if (!AAscending) c = -c;
    if (c > 0 || (c == 0 && prevRecord > record)) return false;
    prevRecord = record;
    prev = value;
  }
  return true;
}

// The child's whole life: the scene, the clicks, the checks.
void RunChild(bool AIntegerFirst, ChildReport& AReport) {
  headless::Init(1280, 800);
  StartUnits({&FormsUnit, &cxGridUnit});
  auto* form = New<TForm>(Application, 0);
  form->SetBounds(0, 0, 1000, 700);
  form->Show();
  auto* grid = New<TcxGrid>(form);
  grid->SetParent(form);
  grid->SetBounds(0, 0, 900, 600);
  auto* view = New<TcxGridTableView>(form);
  view->SetParentComponent(grid);
  view->CreateColumn()->SetCaption("Number");
  view->CreateColumn()->SetCaption("City");
  view->DataController()->ChangeValueTypeClass(kNumber, TcxIntegerValueType::StaticClass());
  auto* level = New<TcxGridLevel>(form);
  level->SetParentComponent(grid);
  level->SetGridView(view);
  std::mt19937 rng(20261211);
  TcxCustomDataController* dc = view->DataController();
  dc->BeginUpdate();
  dc->SetRecordCount(kRecords);
  for (int32_t r = 0; r < kRecords; ++r) {
    dc->SetValue(r, kNumber, static_cast<int32_t>(rng()));
    dc->SetValue(r, kCity, "City " + IntToStr(static_cast<int32_t>(rng() % kCities)));
  }
  dc->EndUpdate();
  headless::RunUntilIdle();
  auto* info = static_cast<TcxGridTableViewInfo*>(view->ViewInfo());
  auto click = [&](int AColumn, bool AAscending) {
    headless::AdvanceClock(1000);
    headless::RunUntilIdle();
    const RECT header = info->HeaderViewInfo()->Items(AColumn)->Bounds();
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    headless::ClickAt(view->Site()->Handle(), (header.left + header.right) / 2, (header.top + header.bottom) / 2);
    headless::RunUntilIdle();
    ClickFigures figures;
    figures.Ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    getrusage(RUSAGE_SELF, &after);
    figures.CpuMs = Ms(after.ru_utime) - Ms(before.ru_utime) + Ms(after.ru_stime) - Ms(before.ru_stime);
    figures.Faults = static_cast<double>(after.ru_minflt - before.ru_minflt + after.ru_majflt - before.ru_majflt);
    if (!AReport.Error[0] && !RowsInOrder(dc, AColumn, AAscending))
      std::snprintf(AReport.Error, sizeof AReport.Error, "click %s: the rows are not in %s order of the column",
                    AColumn == kNumber ? "on the integer column" : "on the text column",
                    AAscending ? "ascending" : "descending");
    return figures;
  };
  if (AIntegerFirst) {
    click(kNumber, true);
    AReport.Clicks[0] = click(kCity, true);
    AReport.Clicks[1] = click(kCity, false);
  } else {
    AReport.Clicks[0] = click(kCity, true);
    AReport.Clicks[1] = click(kCity, false);
    AReport.Clicks[2] = click(kCity, true);
  }
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Forks a child that runs the clicks; the child's report, or an error when it did not give one.
bool ForkChild(bool AIntegerFirst, ChildReport& AReport, std::string& AError) {
  int fds[2];
  if (pipe(fds) != 0) {
    AError = "pipe failed";
    return false;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    AError = "fork failed";
    return false;
  }
  if (pid == 0) {
    close(fds[0]);
    ChildReport report;
    try {
      RunChild(AIntegerFirst, report);
    } catch (const std::exception& e) {
      std::snprintf(report.Error, sizeof report.Error, "the child raised: %s", e.what());
    }
    const ssize_t written = write(fds[1], &report, sizeof report);
    _exit(written == static_cast<ssize_t>(sizeof report) ? 0 : 1);
  }
  close(fds[1]);
  size_t got = 0;
  auto* bytes = reinterpret_cast<char*>(&AReport);
  while (got < sizeof AReport) {
    const ssize_t n = read(fds[0], bytes + got, sizeof AReport - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (got != sizeof AReport || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    AError = "the child process did not report (it died or failed)";
    return false;
  }
  if (AReport.Error[0]) {
    AError = AReport.Error;
    return false;
  }
  return true;
}

void BM_FirstTextSortInFreshProcess(benchmark::State& state) {
  const bool integerFirst = state.range(0) != 0;
  std::vector<double> first, firstCpu, firstFaults, later, laterCpu, laterFaults;
  std::string error;
  for (auto _ : state) {
    ChildReport report;
    if (!ForkChild(integerFirst, report, error)) break;
    first.push_back(report.Clicks[0].Ms);
    firstCpu.push_back(report.Clicks[0].CpuMs);
    firstFaults.push_back(report.Clicks[0].Faults);
    for (int i = 1; i < 3; ++i)
      if (report.Clicks[i].Ms >= 0) {
        later.push_back(report.Clicks[i].Ms);
        laterCpu.push_back(report.Clicks[i].CpuMs);
        laterFaults.push_back(report.Clicks[i].Faults);
      }
  }
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  state.counters["records"] = kRecords;
  state.counters["first_min_ms"] = *std::min_element(first.begin(), first.end());
  state.counters["first_median_ms"] = Median(first);
  state.counters["later_median_ms"] = Median(later);
  state.counters["ratio"] = Median(first) / Median(later);
  state.counters["first_cpu_ms"] = Median(firstCpu);
  state.counters["later_cpu_ms"] = Median(laterCpu);
  state.counters["cpu_ratio"] = Median(firstCpu) / Median(laterCpu);
  state.counters["first_faults"] = Median(firstFaults);
  state.counters["later_faults"] = Median(laterFaults);
}

}  // namespace

// The wall time of an iteration is a child's whole life (the scene included): the counters are the figures.
BENCHMARK(BM_FirstTextSortInFreshProcess)
    ->ArgName("integer_first")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

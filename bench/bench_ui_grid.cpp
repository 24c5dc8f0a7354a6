// An unbound table view of 1,000,000 records (an integer, a text of 1,000 distinct values) in a grid on the
// headless backend. Measured: sorting the rows by a header click (the controller's header-click sorting:
// the old sorting cleared, the column ascending, the view brought up to date), the descending sort of the
// second click, and grouping by the
// column with 1,000 values (the group rows made and the view's rows refreshed). Targets: sorting within 1 s,
// grouping within 1.5 s (Release).
//
// Baseline beside them: the data controller's own sort of the same field (ChangeSorting on the view's data
// controller, without the view's column and change handling) in the same process. The check after each
// run: the first rows are in order and the grouping made 1,000 group rows. Resets (clearing the sort or the
// grouping) are outside the timed part. The mouse side of the click (hit test, pressed header, painting)
// comes with the table's layout and is not part of this measurement yet.
#include <benchmark/benchmark.h>

#include <random>

#include "forms/Forms.h"
#include "rtl/SysUtils.h"
#include "ui/base/cxControls.h"
#include "ui/base/cxLookAndFeelPainters.h"
#include "ui/base/cxLookAndFeels.h"
#include "ui/base/dxThemeManager.h"
#include "ui/grid/cxGrid.h"
#include "ui/grid/cxGridLevel.h"
#include "ui/grid/cxGridTableController.h"
#include "ui/grid/cxGridTableView.h"
#include "ui/grid/cxGridTableViewInfo.h"
#include "winapi/Headless.h"

namespace {

constexpr int32_t kRecords = 1000000;
constexpr int32_t kCities = 1000;

struct GridScene {
  TForm* Form = nullptr;
  TcxGrid* Grid = nullptr;
  TcxGridTableView* View = nullptr;

  GridScene() {
    headless::Init(1280, 800);
    StartUnits({&FormsUnit, &cxGridUnit});
    Form = New<TForm>(Application, 0);
    Form->SetBounds(0, 0, 1000, 700);
    Form->Show();
    Grid = New<TcxGrid>(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 900, 600);
    View = New<TcxGridTableView>(Form);
    View->SetParentComponent(Grid);
    View->CreateColumn()->SetCaption("Number");
    View->CreateColumn()->SetCaption("City");
    View->DataController()->ChangeValueTypeClass(0, TcxIntegerValueType::StaticClass());
    auto* level = New<TcxGridLevel>(Form);
    level->SetParentComponent(Grid);
    level->SetGridView(View);
    std::mt19937 rng(20261211);
    TcxCustomDataController* dc = View->DataController();
    dc->BeginUpdate();
    dc->SetRecordCount(kRecords);
    for (int32_t r = 0; r < kRecords; ++r) {
      dc->SetValue(r, 0, static_cast<int32_t>(rng()));
      dc->SetValue(r, 1, "City " + IntToStr(static_cast<int32_t>(rng() % kCities)));
    }
    dc->EndUpdate();
    headless::RunUntilIdle();
  }
  ~GridScene() {
    if (Application) Application->DestroyComponents();
    FinishUnits();
    headless::Shutdown();
  }
  void HeaderClick(TcxGridColumn* AColumn) {
    static_cast<TcxGridTableController*>(View->Controller())->ColumnHeaderClickSorting(AColumn, {});
    headless::RunUntilIdle();
  }
  bool SortedBy(int32_t AItem, bool AAscending) {
    TcxCustomDataController* dc = View->DataController();
    for (int32_t row = 1; row < 1000; ++row) {
      const Variant a = dc->GetValue(dc->GetRowInfo(row - 1).RecordIndex, AItem);
      const Variant b = dc->GetValue(dc->GetRowInfo(row).RecordIndex, AItem);
      if (AAscending ? a.AsInteger() > b.AsInteger() : a.AsInteger() < b.AsInteger()) return false;
    }
    return true;
  }
};

GridScene& Scene() {
  static GridScene scene;
  return scene;
}

void Report(benchmark::State& state) { state.counters["records"] = kRecords; }

void BM_ColumnSortAscending(benchmark::State& state) {
  GridScene& s = Scene();
  TcxGridColumn* column = s.View->Columns(0);
  for (auto _ : state) {
    s.HeaderClick(column);
    state.PauseTiming();
    if (!s.SortedBy(0, true)) state.SkipWithError("rows not in ascending order");
    column->SetSortOrder(soNone);
    headless::RunUntilIdle();
    state.ResumeTiming();
  }
  Report(state);
}

void BM_ColumnSortDescendingAfterAscending(benchmark::State& state) {
  GridScene& s = Scene();
  TcxGridColumn* column = s.View->Columns(0);
  for (auto _ : state) {
    state.PauseTiming();
    s.HeaderClick(column);
    state.ResumeTiming();
    s.HeaderClick(column);
    state.PauseTiming();
    if (!s.SortedBy(0, false)) state.SkipWithError("rows not in descending order");
    column->SetSortOrder(soNone);
    headless::RunUntilIdle();
    state.ResumeTiming();
  }
  Report(state);
}

void BM_GroupByColumnWith1000Values(benchmark::State& state) {
  GridScene& s = Scene();
  TcxGridColumn* column = s.View->Columns(1);
  for (auto _ : state) {
    column->SetGroupIndex(0);
    headless::RunUntilIdle();
    state.PauseTiming();
    if (s.View->DataController()->GetRowCount() != kCities) state.SkipWithError("expected 1,000 group rows");
    column->SetGroupIndex(-1);
    headless::RunUntilIdle();
    state.ResumeTiming();
  }
  Report(state);
}

// The baseline: the data controller sorting the same field by itself.
void BM_DataControllerSort(benchmark::State& state) {
  GridScene& s = Scene();
  TcxCustomDataController* dc = s.View->DataController();
  for (auto _ : state) {
    dc->ChangeSorting(0, soAscending);
    state.PauseTiming();
    if (!s.SortedBy(0, true)) state.SkipWithError("rows not in ascending order");
    dc->ClearSorting(false);
    state.ResumeTiming();
  }
  Report(state);
}

}  // namespace

BENCHMARK(BM_ColumnSortAscending)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ColumnSortDescendingAfterAscending)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DataControllerSort)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GroupByColumnWith1000Values)->Unit(benchmark::kMillisecond)->Iterations(3);

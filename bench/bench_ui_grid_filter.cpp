// Filtering an unbound table view of 1,000,000 records (an integer, a text of 1,000 distinct values) on the
// headless backend. Measured: applying a filter built in a filter control linked to the view (the tree
// written into the view's criteria, the filter switched on, the view brought up to date); and filling the
// distinct-value list of the text column, which the column's filter drop-down shows. Targets: applying within
// 0.1 s, the value list within 0.3 s (Release).
//
// Baseline beside the first: the same condition added to the view's data controller filter directly. The
// check after each run: the rows left are exactly the records of the chosen city (counted when the scene is
// made), and the value list holds the 1,000 cities. Resets are outside the timed part.
#include <benchmark/benchmark.h>

#include <random>

#include "forms/Forms.h"
#include "rtl/StringLists.h"
#include "rtl/SysUtils.h"
#include "ui/data/cxCustomData.h"
#include "ui/grid/cxFilterControl.h"
#include "ui/grid/cxGrid.h"
#include "ui/grid/cxGridDataController.h"
#include "ui/grid/cxGridLevel.h"
#include "ui/grid/cxGridTableView.h"
#include "winapi/Headless.h"

namespace {

constexpr int32_t kRecords = 1000000;
constexpr int32_t kCities = 1000;
const char* const kChosen = "City 7";

struct FilterScene {
  TForm* Form = nullptr;
  TcxGrid* Grid = nullptr;
  TcxGridTableView* View = nullptr;
  TcxFilterControl* Control = nullptr;
  int32_t ChosenCount = 0;

  FilterScene() {
    headless::Init(1280, 800);
    StartUnits({&FormsUnit, &cxGridUnit, &cxFilterControlUtilsUnit});
    Form = New<TForm>(Application, 0);
    Form->SetBounds(0, 0, 1000, 700);
    Form->Show();
    Grid = New<TcxGrid>(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 900, 400);
    View = New<TcxGridTableView>(Form);
    View->SetParentComponent(Grid);
    View->CreateColumn()->SetCaption("Number");
    View->CreateColumn()->SetCaption("City");
    View->DataController()->ChangeValueTypeClass(0, TcxIntegerValueType::StaticClass());
    auto* level = New<TcxGridLevel>(Form);
    level->SetParentComponent(Grid);
    level->SetGridView(View);
    std::mt19937 rng(20261212);
    TcxCustomDataController* dc = View->DataController();
    dc->BeginUpdate();
    dc->SetRecordCount(kRecords);
    const String chosen = kChosen;
    for (int32_t r = 0; r < kRecords; ++r) {
      dc->SetValue(r, 0, static_cast<int32_t>(rng()));
      const String city = "City " + IntToStr(static_cast<int32_t>(rng() % kCities));
      ChosenCount += city == chosen;
      dc->SetValue(r, 1, city);
    }
    dc->EndUpdate();
    Control = New<TcxFilterControl>(Form);
    Control->SetParent(Form);
    Control->SetBounds(0, 410, 900, 200);
    Control->SetLinkComponent(View);
    headless::RunUntilIdle();
  }
  ~FilterScene() {
    if (Application) Application->DestroyComponents();
    FinishUnits();
    headless::Shutdown();
  }
  // A tree of one condition: City = "City 7".
  void BuildTree() {
    Control->Clear();
    Control->AddCondition(nullptr);
    auto* condition = static_cast<TcxConditionViewInfo*>(Control->Rows(1));
    condition->SetItem(1);
    condition->SetOperator(fcoEqual);
    condition->Values.assign(1, TcxValueInfo{});
    condition->Values[0].Value = Variant(String(kChosen));
    condition->Values[0].ValueText = kChosen;
  }
  void Reset() {
    View->DataController()->Filter()->Clear();
    View->DataController()->Filter()->SetActive(false);
    headless::RunUntilIdle();
  }
  bool Filtered() { return View->DataController()->GetRowCount() == ChosenCount; }
  // Outside the timed part: the check of a run, then the reset for the next one.
  void CheckAndReset(benchmark::State& state) {
    state.PauseTiming();
    if (!Filtered()) state.SkipWithError("the rows left are not the chosen city's");
    Reset();
    state.ResumeTiming();
  }
};

FilterScene& Scene() {
  static FilterScene scene;
  return scene;
}

void Report(benchmark::State& state) { state.counters["records"] = kRecords; }

void BM_ApplyFilterBuiltInTheControl(benchmark::State& state) {
  FilterScene& s = Scene();
  for (auto _ : state) {
    state.PauseTiming();
    s.BuildTree();
    state.ResumeTiming();
    s.Control->ApplyFilter();
    s.View->DataController()->Filter()->SetActive(true);
    headless::RunUntilIdle();
    s.CheckAndReset(state);
  }
  Report(state);
}

// The baseline: the same condition put into the data controller's filter directly.
void BM_DataControllerFilter(benchmark::State& state) {
  FilterScene& s = Scene();
  TcxDataFilterCriteria* filter = s.View->DataController()->Filter();
  for (auto _ : state) {
    filter->BeginUpdate();
    filter->AddItem(nullptr, s.View->Columns(1), 0, Variant(String(kChosen)), kChosen);
    filter->SetActive(true);
    filter->EndUpdate();
    headless::RunUntilIdle();
    s.CheckAndReset(state);
  }
  Report(state);
}

void BM_ColumnValueListOf1000Values(benchmark::State& state) {
  FilterScene& s = Scene();
  TcxDataFilterCriteria* filter = s.View->DataController()->Filter();
  filter->SetMaxValueListCount(0);
  for (auto _ : state) {
    TcxDataFilterValueList* list = filter->CreateValueList();
    list->Load(1);
    state.PauseTiming();
    int32_t values = 0;
    for (int32_t i = 0; i < list->Count(); ++i) values += list->GetItem(i).ItemKind == fviValue;
    if (values != kCities) state.SkipWithError("expected 1,000 distinct values");
    list->Free();
    state.ResumeTiming();
  }
  Report(state);
}

// What the column's filter drop-down does when it opens: the value list and one line per entry (with the
// column's recent values). Baseline: the value list alone, above.
void BM_ColumnFilterDropDownLines(benchmark::State& state) {
  FilterScene& s = Scene();
  TcxDataFilterCriteria* filter = s.View->DataController()->Filter();
  filter->SetMaxValueListCount(0);
  TStringList* lines = New<TStringList>();
  for (auto _ : state) {
    TcxDataFilterValueList* list = filter->CreateValueList();
    s.View->Columns(1)->DataBinding()->GetFilterStrings(lines, list);
    state.PauseTiming();
    int32_t values = 0;
    for (int32_t i = 0; i < list->Count(); ++i) values += list->GetItem(i).ItemKind == fviValue;
    if (values != kCities || lines->Count() != list->Count()) state.SkipWithError("expected a line per entry, 1,000 values");
    list->Free();
    state.ResumeTiming();
  }
  lines->Free();
  Report(state);
}

}  // namespace

BENCHMARK(BM_ApplyFilterBuiltInTheControl)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DataControllerFilter)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ColumnValueListOf1000Values)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ColumnFilterDropDownLines)->Unit(benchmark::kMillisecond)->Iterations(3);

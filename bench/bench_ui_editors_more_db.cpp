// A lookup combo box over an SQL dataset of 100,000 rows (embedded engine) in grid mode, on the headless
// backend. Measured: opening its list (the drop-down prepared, the grid put into the popup, laid out and
// painted) and typing ahead (a prefix of a row's text located in the list dataset, the text completed).
// Target: opening at most 50 ms (Release); neither fetches every row.
//
// Baseline beside it, in the same run on the same database: opening the list dataset alone (the SQL
// statement run and its first rows fetched), which the drop-down may not undercut. Checks: the open list
// shows rows, typing completes the text and chooses the row's key, and the dataset has fetched far fewer
// rows than it holds afterwards.
#include <benchmark/benchmark.h>

#include <memory>

#include "BenchDb.h"
#include "datasets/pZAZDataSet.h"
#include "forms/Forms.h"
#include "rtl/SysUtils.h"
#include "ui/editors-more/cxEditorsMoreLibrary.h"
#include "ui/editors-more/cxLookupComboBox.h"
#include "winapi/Headless.h"

namespace {

constexpr int kRows = 100000;
const char* const kSelect = "SELECT ID, NAME, AMOUNT FROM T ORDER BY ID";

struct LookupScreen {
  LookupScreen() {
    headless::Init(1024, 768);
    StartUnits({&FormsUnit, &cxEditorsMoreLibraryUnit});
  }
  ~LookupScreen() {
    if (Application) Application->DestroyComponents();
    FinishUnits();
    headless::Shutdown();
  }
};

struct LookupScene {
  benchdb::Connection Db{"uieditorsmore", kRows};
  TForm* Form = nullptr;
  TcxLookupComboBox* Combo = nullptr;
  TpZAZDataSet* DataSet = nullptr;
  TDataSource* Source = nullptr;

  LookupScene() {
    Form = New<TForm>(Application, 0);
    Form->SetBounds(0, 0, 600, 500);
    Form->Show();
    Source = New<TDataSource>(Form);
    Combo = New<TcxLookupComboBox>(Form);
    Combo->SetParent(Form);
    Combo->SetBounds(10, 10, 300, 21);
    TcxLookupComboBoxProperties* p = Combo->Properties();
    p->SetGridMode(true);
    p->SetListSource(Source);
    p->SetKeyFieldNames("ID");
    p->SetListFieldNames("NAME;AMOUNT");
    headless::RunUntilIdle();
    Combo->SetFocus();
    headless::RunUntilIdle();
  }
  ~LookupScene() {
    Close();
    Form->Free();
  }
  void Open() {
    DataSet = New<TpZAZDataSet>(nullptr);
    DataSet->SetDatabase(Db.DB);
    DataSet->SetTransaction(Db.TR);
    DataSet->SelectSQL()->SetText(kSelect);
    Source->SetDataSet(DataSet);
    DataSet->Open();
  }
  void Close() {
    if (Combo->DroppedDown()) Combo->ClosePopup(false);
    headless::RunUntilIdle();
    if (!DataSet) return;
    Source->SetDataSet(nullptr);
    DataSet->Free();
    DataSet = nullptr;
  }
  bool FetchedFew() const { return DataSet->FetchedCount() * 2 < kRows; }
};

LookupScene& Scene() {
  static LookupScreen screen;
  static std::unique_ptr<LookupScene> scene = std::make_unique<LookupScene>();
  return *scene;
}

void BM_LookupComboOpensItsList(benchmark::State& state) {
  LookupScene& s = Scene();
  s.Open();
  for (auto _ : state) {
    s.Combo->DropDown();
    headless::RunUntilIdle();
    state.PauseTiming();
    TcxLookupDBGrid* grid = s.Combo->Properties()->Grid();
    const bool shown = s.Combo->DroppedDown() && grid->ViewInfo()->Rows.size() >= 8;
    state.counters["fetched"] = s.DataSet->FetchedCount();
    s.Combo->ClosePopup(false);
    headless::RunUntilIdle();
    if (!shown || !s.FetchedFew()) {
      state.SkipWithError(shown ? "opening the list fetched every row" : "the list did not show its rows");
      break;
    }
    state.ResumeTiming();
  }
  state.counters["rows"] = kRows;
  s.Close();
}

void BM_LookupComboTypesAhead(benchmark::State& state) {
  LookupScene& s = Scene();
  s.Open();
  int i = 0;
  for (auto _ : state) {
    // Row numbers spread over the first fifth of the list; the prefix names exactly one row.
    const int id = 1000 + (i++ * 7919) % (kRows / 5);
    String text = "row number " + IntToStr(id), tail;
    const bool found = s.Combo->LookupData()->LocateText(text, tail);
    state.PauseTiming();
    const Variant key = s.Combo->LookupData()->GetCurrentKey();
    state.counters["fetched"] = s.DataSet->FetchedCount();
    if (!found || VarIsNull(key) || key.AsInteger() != id || !s.FetchedFew()) {
      state.SkipWithError(!found ? "typing found no row" : !s.FetchedFew() ? "typing fetched every row" : "wrong row");
      break;
    }
    state.ResumeTiming();
  }
  state.counters["rows"] = kRows;
  s.Close();
}

// The baseline: the list dataset opened alone.
void BM_ListDataSetOpenOnly(benchmark::State& state) {
  LookupScene& s = Scene();
  for (auto _ : state) {
    s.Open();
    state.PauseTiming();
    s.Close();
    state.ResumeTiming();
  }
  state.counters["rows"] = kRows;
}

}  // namespace

BENCHMARK(BM_LookupComboOpensItsList)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LookupComboTypesAhead)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListDataSetOpenOnly)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

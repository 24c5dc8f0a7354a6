// A DB table view in grid mode over an SQL dataset of 10,000 and of 1,000,000 rows (embedded engine), in a
// grid of 1280x800 on the headless backend. Measured per frame: scrolling the view by a page (the data
// controller's page step: the dataset moves by a page and the grid-mode window is re-read) and painting the
// whole view again. Target: at most 5 ms per frame, flat in the row count (Release). Also measured: opening
// the view (the dataset opened, the first page read and painted), which must not fetch every row.
//
// Baseline beside it, in the same run on the same database: painting the same view again without scrolling
// (what a frame costs the painting alone). Checks: each frame's first shown row is a page after the previous
// frame's, and after opening the dataset has fetched far fewer rows than it holds. Going back to the first
// row when the end is near is outside the timed part.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "BenchDb.h"
#include "datasets/pZAZDataSet.h"
#include "forms/Forms.h"
#include "rtl/SysUtils.h"
#include "ui/grid/cxGrid.h"
#include "ui/grid/cxGridCustomTableController.h"
#include "ui/grid/cxGridDBTableView.h"
#include "ui/grid/cxGridLevel.h"
#include "winapi/Headless.h"

namespace {

const char* const kSelect = "SELECT ID, NAME, AMOUNT, CREATED FROM T ORDER BY ID";

// The window system and the grid's units, once for the process.
struct Screen {
  Screen() {
    headless::Init(1280, 800);
    StartUnits({&FormsUnit, &cxGridDBTableViewUnit});
  }
  ~Screen() {
    if (Application) Application->DestroyComponents();
    FinishUnits();
    headless::Shutdown();
  }
};

// A generated database of ARows rows and a grid-mode view over it in a 1280x800 grid.
struct Scene {
  benchdb::Connection Db;
  TForm* Form = nullptr;
  TcxGrid* Grid = nullptr;
  TcxGridDBTableView* View = nullptr;
  TpZAZDataSet* DataSet = nullptr;
  TDataSource* Source = nullptr;

  explicit Scene(int ARows) : Db("uigrid", ARows) {
    Form = New<TForm>(Application, 0);
    Form->SetBounds(0, 0, 1300, 840);
    Form->Show();
    Grid = New<TcxGrid>(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 1280, 800);
    View = New<TcxGridDBTableView>(Form);
    View->SetParentComponent(Grid);
    for (const char* field : {"ID", "NAME", "AMOUNT", "CREATED"}) {
      TcxGridDBColumn* column = View->CreateColumn();
      column->DataBinding()->SetFieldName(field);
      column->SetWidth(300);
    }
    auto* level = New<TcxGridLevel>(Form);
    level->SetParentComponent(Grid);
    level->SetGridView(View);
    View->DataController()->DataModeController()->SetGridMode(true);
    Source = New<TDataSource>(Form);
    View->DataController()->SetDataSource(Source);
    headless::RunUntilIdle();
  }
  ~Scene() {
    Close();
    Form->Free();
  }
  // Opens the dataset (the server counts its rows for the scroll bar) and lets the view show its first page.
  void Open() {
    DataSet = New<TpZAZDataSet>(nullptr);
    DataSet->SetDatabase(Db.DB);
    DataSet->SetTransaction(Db.TR);
    TpPrepareOptions options = DataSet->PrepareOptions();
    options.Include(psAskRecordCount);
    DataSet->SetPrepareOptions(options);
    DataSet->SelectSQL()->SetText(kSelect);
    Source->SetDataSet(DataSet);
    DataSet->Open();
    Repaint();
  }
  void Close() {
    if (!DataSet) return;
    Source->SetDataSet(nullptr);
    DataSet->Free();
    DataSet = nullptr;
  }
  void Repaint() {
    HWND site = View->Site()->Handle();
    InvalidateRect(site, nullptr, FALSE);
    UpdateWindow(site);
    headless::RunUntilIdle();
  }
  int32_t FirstShownId() {
    TcxCustomDataController* dc = View->DataController();
    return dc->GetRowCount() > 0 ? dc->GetValue(dc->GetRowInfo(0).RecordIndex, 0).AsInteger() : -1;
  }
};

Screen& TheScreen() {
  static Screen screen;
  return screen;
}

constexpr int kFewRows = 10000;
constexpr int kManyRows = 1000000;

// Each scene is a static made by its first use, after its connection has loaded the client library and
// the engine: exit destroys the later-made statics first, so the scene commits and detaches while both
// still work (a container made before them would outlive their own exit-time teardown).
Scene& SceneOf(int ARows) {
  TheScreen();
  if (ARows == kFewRows) {
    static Scene few(kFewRows);
    return few;
  }
  if (ARows != kManyRows) std::abort();
  static Scene many(kManyRows);
  return many;
}

void BM_OpenShowsTheFirstPage(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  Scene& s = SceneOf(rows);
  for (auto _ : state) {
    s.Open();
    state.PauseTiming();
    const bool firstRow = s.FirstShownId() == 0;
    const bool fetchedAll = s.DataSet->FetchedCount() * 2 > rows;
    state.counters["fetched"] = s.DataSet->FetchedCount();
    s.Close();
    if (!firstRow || fetchedAll) {
      state.SkipWithError(firstRow ? "opening fetched every row" : "the first page does not start at the first row");
      break;
    }
    state.ResumeTiming();
  }
  state.counters["rows"] = rows;
}

void BM_PageDownAndRepaint(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  Scene& s = SceneOf(rows);
  s.Open();
  TcxGridDBDataController* dc = s.View->DataController();
  const int32_t window = dc->GetRecordCount();
  bool failed = false;
  for (auto _ : state) {
    if (failed) continue;
    const int32_t before = s.FirstShownId();
    // The scroll bar's page step: the record number moves by the rows the view shows.
    dc->SetScrollBarPos(dc->GetScrollBarPos() + window);
    s.Repaint();
    state.PauseTiming();
    if (s.FirstShownId() <= before) {
      state.SkipWithError("the view did not move by a page");
      failed = true;
      continue;
    }
    if (s.FirstShownId() + 3 * window > rows) {
      dc->SetScrollBarPos(0);
      s.Repaint();
    }
    state.ResumeTiming();
  }
  state.counters["rows"] = rows;
  state.counters["window"] = window;
  s.Close();
}

// The baseline: the same frame without the scroll.
void BM_RepaintOnly(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  Scene& s = SceneOf(rows);
  s.Open();
  for (auto _ : state) s.Repaint();
  state.counters["rows"] = rows;
  s.Close();
}

}  // namespace

BENCHMARK(BM_OpenShowsTheFirstPage)->Arg(kFewRows)->Arg(kManyRows)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PageDownAndRepaint)->Arg(kFewRows)->Arg(kManyRows)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RepaintOnly)->Arg(kFewRows)->Arg(kManyRows)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

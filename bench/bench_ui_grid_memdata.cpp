// A DB table view over an in-memory table of 1,000,000 rows (ID, NAME of Size 20, AMOUNT), with all its
// records loaded into the data controller (not grid mode), in a grid of 1280x800 on the headless backend.
// The controller keeps each loaded record's bookmark and finds the dataset's record by it: when it reads
// the records again, the record the dataset stood on is the one it finds among them, and an edit or a
// delete first checks by bookmark that the dataset stands on the record shown. Each bookmark checked is
// looked up in the dataset, so the cost of a lookup is paid once per record read.
// Measured:
// - BM_BindAndLoad: the data source given the table again: every record read, the dataset on its first;
// - BM_ReloadStandingOn/n: the table refreshed while the dataset stands on its n-th record, every record
//   read again and the focus put back on that record;
// - BM_EditAndPostOn/n: the n-th record's name changed through the controller and posted (the records
//   are read again after the post);
// - BM_DeleteSelected/n: 100 selected records from the n-th on deleted through the controller.
// Target: each flat in n (a bookmark found in constant or logarithmic time), and none slower than before
// the controller kept bookmarks.
// The check after each run: the controller holds every record of the table, its focused record is the
// dataset's current record, and that record is the one the benchmark stood on (the name edited, the
// records after the deleted ones).
#include <benchmark/benchmark.h>

#include <memory>

#include "forms/Forms.h"
#include "memdata/dxmdaset.h"
#include "rtl/SysUtils.h"
#include "rtl/Units.h"
#include "ui/grid/cxGrid.h"
#include "ui/grid/cxGridDBTableView.h"
#include "ui/grid/cxGridLevel.h"
#include "winapi/Headless.h"

namespace {

constexpr int32_t kRows = 1000000;
constexpr int32_t kDeleted = 100;

struct Scene {
  TForm* Form = nullptr;
  TcxGrid* Grid = nullptr;
  TcxGridDBTableView* View = nullptr;
  TdxMemData* Data = nullptr;
  TDataSource* Source = nullptr;

  Scene() {
    headless::Init(1280, 800);
    StartUnits({&FormsUnit, &cxGridDBTableViewUnit});
    Form = New<TForm>(Application, 0);
    Form->SetBounds(0, 0, 1300, 840);
    Form->Show();
    Data = New<TdxMemData>(Form);
    auto* id = New<TIntegerField>(Data);
    id->SetFieldName("ID");
    id->SetDataSet(Data);
    auto* name = New<TStringField>(Data);
    name->SetFieldName("NAME");
    name->SetSize(20);
    name->SetDataSet(Data);
    auto* amount = New<TFloatField>(Data);
    amount->SetFieldName("AMOUNT");
    amount->SetDataSet(Data);
    Data->Open();
    Data->DisableControls();
    for (int32_t r = 0; r < kRows; ++r) {
      Data->Append();
      id->SetAsInteger(r);
      name->SetAsString("name " + IntToStr(r));
      amount->SetAsFloat(r * 0.25);
      Data->Post();
    }
    Data->First();
    Data->EnableControls();
    Source = New<TDataSource>(Form);
    Grid = New<TcxGrid>(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 1280, 800);
    View = New<TcxGridDBTableView>(Form);
    View->SetParentComponent(Grid);
    for (const char* field : {"ID", "NAME", "AMOUNT"}) {
      TcxGridDBColumn* column = View->CreateColumn();
      column->DataBinding()->SetFieldName(field);
      column->SetWidth(300);
    }
    auto* level = New<TcxGridLevel>(Form);
    level->SetParentComponent(Grid);
    level->SetGridView(View);
    View->DataController()->SetDataSource(Source);
    Source->SetDataSet(Data);
    headless::RunUntilIdle();
  }
  ~Scene() {
    Form->Free();
    if (Application) Application->DestroyComponents();
    FinishUnits();
    headless::Shutdown();
  }

  TcxDBDataController* DC() { return static_cast<TcxDBDataController*>(View->DataController()); }
  int32_t Id() { return Data->FieldByName("ID")->AsInteger(); }
  // The dataset and the controller stand on the record of the given ID.
  bool StandsOn(int32_t AId) {
    TcxDBDataController* dc = DC();
    const int32_t focused = dc->GetFocusedRecordIndex();
    return focused >= 0 && Id() == AId && dc->GetValue(focused, 0).AsInteger() == AId;
  }
  bool HoldsAll() { return DC()->GetRecordCount() == Data->RecordCount(); }
  // The controller's focus on its n-th record, the dataset there too.
  void Focus(int32_t ARecord) {
    DC()->ChangeFocusedRecordIndex(ARecord);
    headless::RunUntilIdle();
  }
};

Scene& TheScene() {
  static std::unique_ptr<Scene> scene = std::make_unique<Scene>();
  return *scene;
}

void BM_BindAndLoad(benchmark::State& state) {
  Scene& s = TheScene();
  for (auto _ : state) {
    s.Source->SetDataSet(nullptr);
    s.Source->SetDataSet(s.Data);
  }
  if (!s.HoldsAll() || !s.StandsOn(s.DC()->GetValue(0, 0).AsInteger()))
    state.SkipWithError("the controller does not hold the table or stand on its first record");
  state.counters["records"] = s.DC()->GetRecordCount();
}

void BM_ReloadStandingOn(benchmark::State& state) {
  Scene& s = TheScene();
  const auto at = static_cast<int32_t>(state.range(0));
  s.Focus(at);
  const int32_t id = s.Id();
  for (auto _ : state) s.Data->Refresh();
  if (!s.HoldsAll() || !s.StandsOn(id) || s.DC()->GetFocusedRecordIndex() != at)
    state.SkipWithError("the reload lost the record the dataset stood on");
  state.counters["records"] = s.DC()->GetRecordCount();
}

void BM_EditAndPostOn(benchmark::State& state) {
  Scene& s = TheScene();
  const auto at = static_cast<int32_t>(state.range(0));
  s.Focus(at);
  const int32_t id = s.Id();
  TcxDBDataController* dc = s.DC();
  int64_t n = 0;
  String last;
  for (auto _ : state) {
    last = "edited " + IntToStr(++n);
    dc->Edit();
    dc->SetEditValue(1, Variant(last), evsValue);
    dc->Post();
  }
  if (!s.HoldsAll() || !s.StandsOn(id) || s.Data->FieldByName("NAME")->AsString() != last)
    state.SkipWithError("the edit did not reach the record shown");
  state.counters["records"] = s.DC()->GetRecordCount();
}

void BM_DeleteSelected(benchmark::State& state) {
  Scene& s = TheScene();
  const auto at = static_cast<int32_t>(state.range(0));
  TcxDBDataController* dc = s.DC();
  dc->ChangeMultiSelect(true);
  const int32_t before = s.Data->RecordCount();
  int32_t expected = -1;
  for (auto _ : state) {
    state.PauseTiming();
    s.Focus(at);
    dc->ClearSelection();
    dc->SelectRows(at, at + kDeleted - 1);
    expected = dc->GetValue(at + kDeleted, 0).AsInteger();
    state.ResumeTiming();
    dc->DeleteSelection();
  }
  const auto deleted = static_cast<int32_t>(state.iterations()) * kDeleted;
  if (s.Data->RecordCount() != before - deleted || !s.HoldsAll() ||
      dc->GetValue(at, 0).AsInteger() != expected)
    state.SkipWithError("the selected records were not the ones deleted");
  dc->ClearSelection();
  dc->ChangeMultiSelect(false);
  state.counters["records"] = s.DC()->GetRecordCount();
}

}  // namespace

BENCHMARK(BM_BindAndLoad)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReloadStandingOn)->Arg(0)->Arg(10000)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EditAndPostOn)->Arg(0)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DeleteSelected)->Arg(0)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Scrolling an unbound table view by a page and painting it: a grid of 1280 x 800 on the headless backend
// over 1,000, 100,000 and 1,000,000 records (three text columns and an integer). One frame is a page down
// (a page up once the end is reached), the layout of the new page and the repaint of the whole view. Target
// (Release): at most 5 ms per frame, and flat in the record count, because a layout makes view infos and
// record objects only for the rows it shows. Baseline beside it: a widely used toolkit's table view takes
// 6.8 ms per frame on the same task (reported as the counter baseline_ms). The check after each run: the
// top record moved and the first shown row is the record at the top record index.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "forms/Forms.h"
#include "rtl/SysUtils.h"
#include "rtl/Units.h"
#include "ui/grid/cxGrid.h"
#include "ui/grid/cxGridLevel.h"
#include "ui/grid/cxGridTableView.h"
#include "ui/grid/cxGridTableViewInfo.h"
#include "winapi/Headless.h"

namespace {

struct PaintScene {
  TForm* Form = nullptr;
  TcxGrid* Grid = nullptr;
  TcxGridTableView* View = nullptr;

  explicit PaintScene(int32_t ARecords) {
    Form = New<TForm>(Application, 0);
    Form->SetBounds(0, 0, 1280, 800);
    Form->Show();
    Grid = New<TcxGrid>(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 1280, 800);
    View = New<TcxGridTableView>(Form);
    View->SetParentComponent(Grid);
    for (const char* caption : {"Number", "File", "Folder", "State"}) View->CreateColumn()->SetCaption(caption);
    for (int32_t i = 0; i < 4; ++i) View->Columns(i)->SetWidth(300);
    View->OptionsView()->SetIndicator(true);
    View->DataController()->ChangeValueTypeClass(0, TcxIntegerValueType::StaticClass());
    auto* level = New<TcxGridLevel>(Form);
    level->SetParentComponent(Grid);
    level->SetGridView(View);
    TcxCustomDataController* dc = View->DataController();
    dc->BeginUpdate();
    dc->SetRecordCount(ARecords);
    for (int32_t r = 0; r < ARecords; ++r) {
      dc->SetValue(r, 0, r);
      dc->SetValue(r, 1, "base" + IntToStr(r) + ".fdb");
      dc->SetValue(r, 2, "/srv/firebird/" + IntToStr(r % 97));
      dc->SetValue(r, 3, r % 2 ? "checked" : "new");
    }
    dc->EndUpdate();
    headless::RunUntilIdle();
    UpdateWindow(View->Site()->Handle());
  }
  ~PaintScene() { Form->Free(); }
  TcxGridTableController* Controller() { return static_cast<TcxGridTableController*>(View->Controller()); }
  // One frame: a page on, the new layout and a full repaint.
  void Frame(bool& ADown) {
    TcxGridTableController* controller = Controller();
    const int32_t before = controller->TopRecordIndex();
    if (ADown)
      controller->ShowNextPage();
    else
      controller->ShowPrevPage();
    if (controller->TopRecordIndex() == before) {
      ADown = !ADown;
      if (ADown)
        controller->ShowNextPage();
      else
        controller->ShowPrevPage();
    }
    headless::RunUntilIdle();
    HWND site = View->Site()->Handle();
    InvalidateRect(site, nullptr, FALSE);
    UpdateWindow(site);
  }
  bool Consistent() {
    auto* info = static_cast<TcxGridTableViewInfo*>(View->ViewInfo());
    TcxGridRowsViewInfo* rows = info->RowsViewInfo();
    return rows->Count() > 0 && rows->Items(0)->GridRecord()->Index() == Controller()->TopRecordIndex() &&
           rows->FullyVisibleCount() > 30;
  }
};

struct Environment {
  Environment() {
    headless::Init(1280, 800);
    StartUnits({&FormsUnit, &cxGridUnit});
  }
  ~Environment() {
    Scenes.clear();
    if (Application) Application->DestroyComponents();
    FinishUnits();
    headless::Shutdown();
  }
  PaintScene& Scene(int32_t ARecords) {
    auto& scene = Scenes[ARecords];
    if (!scene) scene = std::make_unique<PaintScene>(ARecords);
    return *scene;
  }
  std::map<int32_t, std::unique_ptr<PaintScene>> Scenes;
};

Environment& Env() {
  static Environment env;
  return env;
}

void BM_PageDownAndRepaint(benchmark::State& state) {
  PaintScene& scene = Env().Scene(static_cast<int32_t>(state.range(0)));
  bool down = true;
  const int32_t start = scene.Controller()->TopRecordIndex();
  for (auto _ : state) scene.Frame(down);
  if (scene.Controller()->TopRecordIndex() == start || !scene.Consistent()) state.SkipWithError("the page did not move");
  state.counters["records"] = static_cast<double>(state.range(0));
  state.counters["rows_shown"] = static_cast<TcxGridTableViewInfo*>(scene.View->ViewInfo())->RowsViewInfo()->Count();
  state.counters["baseline_ms"] = 6.8;
}

}  // namespace

BENCHMARK(BM_PageDownAndRepaint)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Scrolling an unbound table view by a page and painting it: a grid of 1280 x 800 on the headless backend
// over 1,000, 100,000 and 1,000,000 records (three text columns and an integer). One frame is a page down
// (a page up once the end is reached), the layout of the new page and the repaint of the whole view. Target
// (Release): at most 5 ms per frame, and flat in the record count, because a layout makes view infos and
// record objects only for the rows it shows. A reference figure of 6.8 ms per frame for the same task is
// reported beside it as the counter baseline_ms. The check after each run: every frame moved the top record
// and the first shown row is the record at the top record index.
//
// The same frame over 1,000,000 records with a Content background bitmap (a 16 x 16 tile under every row and
// cell): measured, with no target of its own; the check after each run also finds the tile's colour in the
// first row.
//
// Wide views: the same frame over 1,000,000 records of 10 and of 200 columns. Both grids show the same
// part: columns of 140 pixels, so that the site shows the first nine of either, with the same values
// (small integers, the record number plus the column's index). Target: the 200-column frame within 1.2
// times the 10-column one, because a row makes cells only for the columns in view. The check after each
// run: as above, and the first row holds a cell for each column in view and none for the others.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "GridPaging.h"
#include "forms/Forms.h"
#include "rtl/SysUtils.h"
#include "rtl/Units.h"
#include "ui/grid/cxGrid.h"
#include "ui/grid/cxGridLevel.h"
#include "ui/grid/cxGridTableController.h"
#include "ui/grid/cxGridTableView.h"
#include "ui/grid/cxGridTableViewInfo.h"
#include "winapi/Headless.h"

namespace {

using gridbench::PageFrame;

struct PaintScene {
  TForm* Form = nullptr;
  TcxGrid* Grid = nullptr;
  TcxGridTableView* View = nullptr;

  explicit PaintScene(int32_t ARecords, bool AContentBitmap = false) {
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
    if (AContentBitmap) {
      TBitmap* tile = New<TBitmap>();
      tile->SetWidth(16);
      tile->SetHeight(16);
      tile->Canvas()->Brush()->SetColor(kTileColor);
      tile->Canvas()->FillRect(RECT{0, 0, 16, 16});
      View->GetBackgroundBitmaps()->SetContent(tile);
      tile->Free();
    }
    headless::RunUntilIdle();
    UpdateWindow(View->Site()->Handle());
  }
  ~PaintScene() { Form->Free(); }
  static constexpr TColor kTileColor = 0x00C8F0C8;
  // Pixels of the tile's colour in the first row.
  int32_t TilePixels() {
    auto* info = static_cast<TcxGridTableViewInfo*>(View->ViewInfo());
    const RECT r = info->RowsViewInfo()->Items(0)->Bounds();
    const uint32_t tile = (uint32_t(GetRValue(kTileColor)) << 16) | (uint32_t(GetGValue(kTileColor)) << 8) | GetBValue(kTileColor);
    int32_t count = 0;
    for (int32_t x = r.left; x < r.right; x += 3) count += headless::Pixel(View->Site()->Handle(), x, (r.top + r.bottom) / 2) == tile;
    return count;
  }
  TcxGridTableController* Controller() { return static_cast<TcxGridTableController*>(View->Controller()); }
  // One frame: a page on, the new layout and a full repaint.
  bool Frame(bool& ADown) { return PageFrame(View, ADown); }
  bool Consistent() {
    auto* info = static_cast<TcxGridTableViewInfo*>(View->ViewInfo());
    TcxGridRowsViewInfo* rows = info->RowsViewInfo();
    return rows->Count() > 0 && rows->Items(0)->GridRecord()->Index() == Controller()->TopRecordIndex() &&
           rows->FullyVisibleCount() > 30;
  }
};

struct WideScene {
  TForm* Form = nullptr;
  TcxGrid* Grid = nullptr;
  TcxGridTableView* View = nullptr;

  WideScene(int32_t AColumns, int32_t ARecords) {
    Form = New<TForm>(Application, 0);
    Form->SetBounds(0, 0, 1280, 800);
    Form->Show();
    Grid = New<TcxGrid>(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 1280, 800);
    View = New<TcxGridTableView>(Form);
    View->SetParentComponent(Grid);
    View->OptionsView()->SetIndicator(true);
    TcxCustomDataController* dc = View->DataController();
    for (int32_t i = 0; i < AColumns; ++i) {
      TcxGridColumn* column = View->CreateColumn();
      column->SetCaption("C" + IntToStr(i));
      column->SetWidth(140);
      dc->ChangeValueTypeClass(i, TcxSmallintValueType::StaticClass());
    }
    auto* level = New<TcxGridLevel>(Form);
    level->SetParentComponent(Grid);
    level->SetGridView(View);
    dc->BeginUpdate();
    dc->SetRecordCount(ARecords);
    for (int32_t r = 0; r < ARecords; ++r)
      for (int32_t i = 0; i < AColumns; ++i) dc->SetValue(r, i, (r + i) % 30000);
    dc->EndUpdate();
    headless::RunUntilIdle();
    UpdateWindow(View->Site()->Handle());
  }
  ~WideScene() { Form->Free(); }
  TcxGridTableController* Controller() { return static_cast<TcxGridTableController*>(View->Controller()); }
  TcxGridTableViewInfo* Info() { return static_cast<TcxGridTableViewInfo*>(View->ViewInfo()); }
  bool Frame(bool& ADown) { return PageFrame(View, ADown); }
  // The cells made in the first row: exactly the columns whose header cells are in view.
  int32_t CellsMade(bool& AExact) {
    TcxGridRowsViewInfo* rows = Info()->RowsViewInfo();
    auto* row = rows->DataRows(0);
    TcxGridHeaderViewInfo* header = Info()->HeaderViewInfo();
    AExact = row != nullptr;
    int32_t made = 0;
    for (int32_t i = 0; row && i < row->CellCount(); ++i) {
      const bool shown = header->Items(i)->Visible();
      made += row->Cells(i) != nullptr;
      AExact = AExact && (row->Cells(i) != nullptr) == shown;
    }
    return made;
  }
  bool Consistent() {
    TcxGridRowsViewInfo* rows = Info()->RowsViewInfo();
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
    BitmapScenes.clear();
    WideScenes.clear();
    if (Application) Application->DestroyComponents();
    FinishUnits();
    headless::Shutdown();
  }
  PaintScene& Scene(int32_t ARecords) {
    auto& scene = Scenes[ARecords];
    if (!scene) scene = std::make_unique<PaintScene>(ARecords);
    return *scene;
  }
  // A scene of its own: the bitmap scene shares nothing with the plain ones.
  PaintScene& BitmapScene(int32_t ARecords) {
    auto& scene = BitmapScenes[ARecords];
    if (!scene) scene = std::make_unique<PaintScene>(ARecords, true);
    return *scene;
  }
  // One wide scene at a time: 200 columns of a million records take their room.
  WideScene& Wide(int32_t AColumns) {
    if (!WideScenes.count(AColumns)) {
      WideScenes.clear();
      WideScenes[AColumns] = std::make_unique<WideScene>(AColumns, 1000000);
    }
    return *WideScenes[AColumns];
  }
  std::map<int32_t, std::unique_ptr<PaintScene>> Scenes;
  std::map<int32_t, std::unique_ptr<PaintScene>> BitmapScenes;
  std::map<int32_t, std::unique_ptr<WideScene>> WideScenes;
};

Environment& Env() {
  static Environment env;
  return env;
}

// The frames of a run over a scene, checked afterwards; answers the scene for further checks.
PaintScene& RunPageFrames(benchmark::State& state, PaintScene& scene) {
  bool down = true;
  int64_t still = 0;
  for (auto _ : state) still += !scene.Frame(down);
  if (still != 0 || !scene.Consistent()) state.SkipWithError("the page did not move");
  state.counters["records"] = static_cast<double>(state.range(0));
  state.counters["rows_shown"] = static_cast<TcxGridTableViewInfo*>(scene.View->ViewInfo())->RowsViewInfo()->Count();
  return scene;
}

void BM_PageDownAndRepaint(benchmark::State& state) {
  RunPageFrames(state, Env().Scene(static_cast<int32_t>(state.range(0))));
  state.counters["baseline_ms"] = 6.8;
}

void BM_PageDownAndRepaintOverContentBitmap(benchmark::State& state) {
  PaintScene& scene = RunPageFrames(state, Env().BitmapScene(static_cast<int32_t>(state.range(0))));
  if (scene.TilePixels() == 0) state.SkipWithError("the rows show no bitmap");
}

void BM_WidePageDownAndRepaint(benchmark::State& state) {
  WideScene& scene = Env().Wide(static_cast<int32_t>(state.range(0)));
  bool down = true;
  int64_t still = 0;
  for (auto _ : state) still += !scene.Frame(down);
  bool exact = false;
  const int32_t made = scene.CellsMade(exact);
  if (still != 0 || !scene.Consistent()) state.SkipWithError("the page did not move");
  if (!exact) state.SkipWithError("the row made cells for columns out of view");
  state.counters["columns"] = static_cast<double>(state.range(0));
  state.counters["records"] = 1000000;
  state.counters["cells_per_row"] = made;
  state.counters["rows_shown"] = scene.Info()->RowsViewInfo()->Count();
}

}  // namespace

BENCHMARK(BM_WidePageDownAndRepaint)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PageDownAndRepaint)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PageDownAndRepaintOverContentBitmap)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Long memo texts in a table view with CellAutoHeight: a DB table view over an in-memory table of 60 rows
// whose memo field holds 100 KB of text each, against the same grid over 1 KB memos, in a grid of
// 1280 x 800 on the headless backend. One frame is a page down (a page up once the end is reached), the
// layout of the new page with every row measured for its height, and the repaint of the whole view.
// Each size comes in two shapes with the same words and bytes: lines of 13 words, and one paragraph (a
// space where the lines end), which only word wrapping breaks into rows.
// Target: the 100 KB frame within twice the 1 KB one of the same shape, because a row is never taller than
// the grid: the text is laid out only as far as the grid shows it, however long it is (a text whose line
// ends alone fill the grid is not laid out at all to find its height), and a row is measured in about as
// many bytes as it holds (expanded tabs included: the extents of a row's text come from one measure, not
// one per character). A cell reads its value from the data once per layout and the editor checks it where
// it is; a page of one tall row moves on without laying out the view's end.
// What copies are left (the display texts) still cost more with the C library's default heap, which gives
// memory back when a 100 KB copy at the heap's top is freed: run with MALLOC_TRIM_THRESHOLD_=67108864 to
// see the grid's own share.
//
// The check after each run: every frame moved the top record, the first row shown is the record at the
// top record index, no row is taller than the grid (plus its padding), and the rows show the whole texts.
#include <benchmark/benchmark.h>

#include <map>
#include <utility>
#include <memory>

#include "GridPaging.h"
#include "forms/Forms.h"
#include "memdata/dxmdaset.h"
#include "rtl/SysUtils.h"
#include "rtl/Units.h"
#include "ui/editors-more/cxMemo.h"
#include "ui/grid/cxGrid.h"
#include "ui/grid/cxGridDBTableView.h"
#include "ui/grid/cxGridLevel.h"
#include "ui/grid/cxGridTableController.h"
#include "ui/grid/cxGridTableViewInfo.h"
#include "winapi/Headless.h"

namespace {

constexpr int32_t kRows = 60;

// Words up to ABytes bytes: what a long note holds, either in lines of 13 words or as one paragraph (the
// same words, a space where the lines end).
String MemoText(int32_t ARow, size_t ABytes, bool ALines) {
  static const char* const kWords[] = {"backup", "database", "restore", "server", "file", "copy", "check", "log"};
  String text = "Note " + IntToStr(ARow) + ": ";
  for (size_t i = 0; text.size() < ABytes; ++i) {
    text += kWords[(i + ARow) % 8];
    text += i % 13 == 12 ? (ALines ? "\r\n" : "  ") : " ";
  }
  text.resize(ABytes);
  return text;
}

struct MemoScene {
  TForm* Form = nullptr;
  TcxGrid* Grid = nullptr;
  TcxGridDBTableView* View = nullptr;
  TdxMemData* Data = nullptr;
  TDataSource* Source = nullptr;
  size_t TextBytes = 0;

  MemoScene(size_t ATextBytes, bool ALines) : TextBytes(ATextBytes) {
    Form = New<TForm>(Application, 0);
    Form->SetBounds(0, 0, 1280, 800);
    Form->Show();
    Data = New<TdxMemData>(Form);
    auto* id = New<TIntegerField>(Data);
    id->SetFieldName("ID");
    id->SetDataSet(Data);
    auto* note = New<TMemoField>(Data);
    note->SetFieldName("NOTE");
    note->SetDataSet(Data);
    Data->Open();
    for (int32_t r = 0; r < kRows; ++r) {
      Data->Append();
      Data->FieldByName("ID")->SetAsInteger(r);
      Data->FieldByName("NOTE")->SetAsString(MemoText(r, ATextBytes, ALines));
      Data->Post();
    }
    Data->First();
    Source = New<TDataSource>(Form);
    Source->SetDataSet(Data);
    Grid = New<TcxGrid>(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 1280, 800);
    View = New<TcxGridDBTableView>(Form);
    View->SetParentComponent(Grid);
    TcxGridDBColumn* idColumn = View->CreateColumn();
    idColumn->DataBinding()->SetFieldName("ID");
    idColumn->SetWidth(80);
    TcxGridDBColumn* noteColumn = View->CreateColumn();
    noteColumn->DataBinding()->SetFieldName("NOTE");
    noteColumn->SetPropertiesClass(TcxMemoProperties::StaticClass());
    noteColumn->SetWidth(1100);
    View->OptionsView()->SetIndicator(true);
    View->OptionsView()->SetCellAutoHeight(true);
    auto* level = New<TcxGridLevel>(Form);
    level->SetParentComponent(Grid);
    level->SetGridView(View);
    View->DataController()->SetDataSource(Source);
    headless::RunUntilIdle();
    UpdateWindow(View->Site()->Handle());
  }
  ~MemoScene() { Form->Free(); }

  TcxGridTableController* Controller() { return static_cast<TcxGridTableController*>(View->Controller()); }
  TcxGridTableViewInfo* Info() { return static_cast<TcxGridTableViewInfo*>(View->ViewInfo()); }

  bool Frame(bool& ADown) { return gridbench::PageFrame(View, ADown); }

  bool Consistent() {
    TcxGridRowsViewInfo* rows = Info()->RowsViewInfo();
    if (rows->Count() == 0 || rows->Items(0)->GridRecord()->Index() != Controller()->TopRecordIndex()) return false;
    const int32_t tallest = Grid->ClientHeight() + 3 * Info()->GetFontHeight(Grid->Font()) + 16;
    for (int32_t i = 0; i < rows->Count(); ++i) {
      if (rows->Items(i)->GetHeight() > tallest) return false;
      const String text = VarToStr(rows->Items(i)->GridRecord()->GetValue(1));
      if (text.size() != TextBytes) return false;
    }
    return true;
  }
};

struct Environment {
  Environment() {
    headless::Init(1280, 800);
    StartUnits({&FormsUnit, &cxGridDBTableViewUnit});
  }
  ~Environment() {
    Scenes.clear();
    if (Application) Application->DestroyComponents();
    FinishUnits();
    headless::Shutdown();
  }
  MemoScene& Scene(size_t ABytes, bool ALines) {
    auto& scene = Scenes[{ABytes, ALines}];
    if (!scene) scene = std::make_unique<MemoScene>(ABytes, ALines);
    return *scene;
  }
  std::map<std::pair<size_t, bool>, std::unique_ptr<MemoScene>> Scenes;
};

Environment& Env() {
  static Environment env;
  return env;
}

void BM_MemoPageDownAndRepaint(benchmark::State& state) {
  MemoScene& scene = Env().Scene(static_cast<size_t>(state.range(0)) * 1024, state.range(1) != 0);
  bool down = true;
  int64_t still = 0;
  for (auto _ : state) still += !scene.Frame(down);
  if (still != 0) state.SkipWithError("the page did not move");
  if (!scene.Consistent()) state.SkipWithError("a row is taller than the grid or does not show its text");
  state.counters["memo_kb"] = static_cast<double>(state.range(0));
  state.counters["lines"] = static_cast<double>(state.range(1));
  state.counters["rows_shown"] = scene.Info()->RowsViewInfo()->Count();
}

}  // namespace

// Second argument: 1 for lines of 13 words, 0 for one paragraph.
BENCHMARK(BM_MemoPageDownAndRepaint)
    ->ArgNames({"kb", "lines"})
    ->Args({1, 1})
    ->Args({100, 1})
    ->Args({1, 0})
    ->Args({100, 0})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

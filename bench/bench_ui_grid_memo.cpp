// Long memo texts in a table view with CellAutoHeight: a DB table view over an in-memory table of 60 rows
// whose memo field holds 100 KB of text each, against the same grid over 1 KB memos, in a grid of
// 1280 x 800 on the headless backend. One frame is a page down (a page up once the end is reached), the
// layout of the new page with every row measured for its height, and the repaint of the whole view.
// Each size comes in three shapes with the same words and bytes: lines of 13 words, one paragraph (a
// space where the lines end), which only word wrapping breaks into rows, and the same paragraph with a tab
// after every 13th word (a tab where the lines end). One paragraph also comes in 1 MB.
// Targets: the 100 KB frame within twice the 1 KB one of the same shape, because a row is never taller than
// the grid: the text is laid out only as far as the grid shows it, however long it is (a text whose line
// ends alone fill the grid is not laid out at all to find its height), and a row is measured in about as
// many bytes as it holds (expanded tabs included: the extents of a row's text come from one measure, not
// one per character, and a tab's stop follows from the extent before it). The paragraph with tabs within
// 1.5 times the one without, at either size. The 1 MB paragraph within 12 times the 100 KB one: what still
// grows with the text (each shown value is read and copied whole) grows no faster than the text.
// A cell reads its value from the data once per layout and the editor checks it where it is; a page of
// one tall row moves on without laying out the view's end.
// What copies are left (the display texts) still cost more with the C library's default heap, which gives
// memory back when a 100 KB copy at the heap's top is freed: run with MALLOC_TRIM_THRESHOLD_=67108864 to
// see the grid's own share.
//
// The check after each run: every frame moved the top record, the first row shown is the record at the
// top record index, no row is taller than the grid (plus its padding), and the rows show the whole texts.
#include <benchmark/benchmark.h>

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

// The shapes of a long note: the same words in lines of 13, as one paragraph, and as one paragraph with
// a tab after every 13th word.
enum TMemoShape : int64_t { msParagraph = 0, msLines = 1, msTabs = 2 };

// Words up to ABytes bytes: what a long note holds, in one of the shapes (the same words and bytes in
// each: what ends a line of 13 words is a line end, two spaces, or a tab and a space).
String MemoText(int32_t ARow, size_t ABytes, TMemoShape AShape) {
  static const char* const kWords[] = {"backup", "database", "restore", "server", "file", "copy", "check", "log"};
  const char* const lineEnd = AShape == msLines ? "\r\n" : AShape == msTabs ? "\t " : "  ";
  String text = "Note " + IntToStr(ARow) + ": ";
  for (size_t i = 0; text.size() < ABytes; ++i) {
    text += kWords[(i + ARow) % 8];
    text += i % 13 == 12 ? lineEnd : " ";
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

  MemoScene(size_t ATextBytes, TMemoShape AShape) : TextBytes(ATextBytes) {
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
      Data->FieldByName("NOTE")->SetAsString(MemoText(r, ATextBytes, AShape));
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
    Current.reset();
    if (Application) Application->DestroyComponents();
    FinishUnits();
    headless::Shutdown();
  }
  // One scene at a time: the 1 MB paragraphs alone take 60 MB.
  MemoScene& Scene(size_t ABytes, TMemoShape AShape) {
    if (!(Key == std::make_pair(ABytes, AShape))) {
      Current.reset();
      Current = std::make_unique<MemoScene>(ABytes, AShape);
      Key = {ABytes, AShape};
    }
    return *Current;
  }
  std::pair<size_t, TMemoShape> Key{0, msParagraph};
  std::unique_ptr<MemoScene> Current;
};

Environment& Env() {
  static Environment env;
  return env;
}

void BM_MemoPageDownAndRepaint(benchmark::State& state) {
  MemoScene& scene = Env().Scene(static_cast<size_t>(state.range(0)) * 1024, static_cast<TMemoShape>(state.range(1)));
  bool down = true;
  int64_t still = 0;
  for (auto _ : state) still += !scene.Frame(down);
  if (still != 0) state.SkipWithError("the page did not move");
  if (!scene.Consistent()) state.SkipWithError("a row is taller than the grid or does not show its text");
  state.counters["memo_kb"] = static_cast<double>(state.range(0));
  state.counters["shape"] = static_cast<double>(state.range(1));
  state.counters["rows_shown"] = scene.Info()->RowsViewInfo()->Count();
}

}  // namespace

// Second argument, the shape: 1 for lines of 13 words, 0 for one paragraph, 2 for one paragraph with tabs.
BENCHMARK(BM_MemoPageDownAndRepaint)
    ->ArgNames({"kb", "shape"})
    ->Args({1, msLines})
    ->Args({100, msLines})
    ->Args({1, msParagraph})
    ->Args({100, msParagraph})
    ->Args({1, msTabs})
    ->Args({100, msTabs})
    ->Args({1024, msParagraph})  // last: its 60 MB of notes leave the heap larger for what would follow
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

// The report page's memo: service output lines appended one at a time to a memo with a vertical scroll
// bar, the main window (and the memo in it) repainted after each line, as the program does while a backup
// runs. Every run starts from an empty memo and appends all of its lines, so the figure per line is the
// average over the whole run; "last_1000" is the cost per line of the last thousand appends alone, which
// shows whether a line costs more once the memo is long. The platform's own memo runs the same loop with
// the same lines, form and repaint, as the floor the editor adds its work to.
//
// A long paragraph in the memo: one paragraph of 100 KB or 1 MB set as the memo's text and shown, as a
// blob or a long note is; the memo wraps all of it into lines at its width (its scroll bar counts them).
// The same words with a tab after every 13th of them, or a space there. Targets: the 1 MB paragraph within
// 12 times the 100 KB one (wrapping is linear in the text: a line is measured in the characters it holds,
// not in the rest of its paragraph), and tabs within 1.5 times no tabs.
//
// A key in a long memo: one letter typed and taken back with Backspace, at the end or at the start of a
// memo of 5 MB (words with a tab after every fifth), focused, the key's messages and the repaint it causes
// all handled, as a person types; the text is one paragraph, or paragraphs of sixty words. Beside it, in
// the same form and the same process, a memo of 100 KB of the same kind takes the same keys at the same
// place: both memos are 600 by 400 pixels, and each iteration times a block of ten letters (and their
// Backspaces) in each in turn, so both sides run under the same load (giving the focus to a memo reads
// its whole text and is not timed). Reported: the median per key of each (key_100kb_us, key_5mb_us) and
// their ratio. Target: the ratio within 3. Checked: every letter typed and taken back (length and
// caret), and afterwards the text as it was and every line start equal to that of the same text laid
// out from scratch in a memo of the same size.
//
// A paste into a long memo: 1 MB of text (words with a tab after every fifth, a line break after every
// 60th) pasted with Ctrl+V at the end or at the start of a memo of 1 MB or 5 MB of the same kind, the
// paste's messages and the repaint it causes all handled; beside it, in the same process, the same paste
// into a memo of 100 KB. The memo stands alone (600 by 400 pixels) or is the editor of a grid cell (a
// memo column 560 pixels wide, rows 400 pixels high, one row). Each iteration loads each memo afresh
// (untimed: a stand-alone memo takes its text again, a cell takes its text again and its editor is
// opened), puts the caret and times one paste in each in turn, so that both sides run under the same
// load. Reported: the median per paste of each (paste_100kb_ms, paste_big_ms) and their ratio. Target:
// the ratio within 3 (a paste costs what the pasted text costs, not what the text around it costs).
// Checked after every paste: the memo's text, by its length and a checksum, is the old text with the
// pasted one at the caret; after the last, a grid cell's editor closed with the change gives the cell
// that text.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "forms/Clipbrd.h"
#include "forms/Forms.h"
#include "forms/StdCtrls.h"
#include "ui/editors-more/cxEditorsMoreLibrary.h"
#include "ui/editors-more/cxMemo.h"
#include "ui/grid/cxGrid.h"
#include "ui/grid/cxGridCustomTableController.h"
#include "ui/grid/cxGridLevel.h"
#include "ui/grid/cxGridTableView.h"
#include "winapi/Headless.h"

namespace {

// A service output line; every tenth one is long enough to wrap at the memo's width.
std::string MemoBenchLine(int i) {
  std::string s = "gbak: запись данных таблицы BACKUPS, строка " + std::to_string(i);
  if (i % 10 == 0) s += " — подробности: страница данных прочитана, индексы проверены, контрольные суммы совпали";
  return s;
}

void RepaintWindow(TForm* form) {
  RedrawWindow(form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

template <class Setup>
void RunReport(benchmark::State& state, Setup setup) {
  const int lines = static_cast<int>(state.range(0));
  constexpr int kTail = 1000;
  double tailSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    headless::Init(1024, 768);
    StartUnits({&cxEditorsMoreLibraryUnit});
    auto* form = New<TForm>(Application);
    form->SetClientWidth(600);
    form->SetClientHeight(400);
    TStrings* target = setup(form);
    form->Show();
    Application->ProcessMessages();
    state.ResumeTiming();
    auto tailStart = std::chrono::steady_clock::now();
    for (int i = 0; i < lines; ++i) {
      if (i == lines - kTail) tailStart = std::chrono::steady_clock::now();
      target->Add(MemoBenchLine(i));
      RepaintWindow(form);
    }
    tailSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - tailStart).count();
    state.PauseTiming();
    Application->ProcessMessages();
    form->Free();
    FinishUnits();
    headless::Shutdown();
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["per_line"] =
      benchmark::Counter(n * lines, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["last_1000_us"] = benchmark::Counter(tailSeconds / (n * kTail) * 1e6);
}

void BM_MemoReportAppend(benchmark::State& state) {
  RunReport(state, [](TForm* form) -> TStrings* {
    auto* memo = New<TcxMemo>(form);
    memo->SetParent(form);
    memo->SetAlign(alClient);
    memo->Properties()->SetScrollBars(ssVertical);
    return memo->Lines();
  });
}

void BM_PlatformMemoReportAppend(benchmark::State& state) {
  RunReport(state, [](TForm* form) -> TStrings* {
    auto* memo = New<TMemo>(form);
    memo->SetParent(form);
    memo->SetAlign(alClient);
    memo->SetScrollBars(ssVertical);
    return memo->Lines();
  });
}

// Wall-clock time throughout: the per-line figure and the last thousand lines are measured alike.
BENCHMARK(BM_MemoReportAppend)
    ->ArgName("lines")
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
// One paragraph of about ABytes bytes: words, and after every 13th a tab and a space, or two spaces.
String MemoParagraph(size_t ABytes, bool ATabs) {
  static const char* const kWords[] = {"backup", "database", "restore", "server", "file", "copy", "check", "log"};
  String text;
  text.reserve(ABytes + 16);
  for (size_t i = 0; text.size() < ABytes; ++i) {
    text += kWords[i % 8];
    text += i % 13 == 12 ? (ATabs ? "\t " : "  ") : " ";
  }
  text.resize(ABytes);
  return text;
}

void BM_MemoParagraphLayout(benchmark::State& state) {
  const auto bytes = static_cast<size_t>(state.range(0)) * 1024;
  const bool tabs = state.range(1) != 0;
  headless::Init(1024, 768);
  StartUnits({&cxEditorsMoreLibraryUnit});
  auto* form = New<TForm>(Application);
  form->SetClientWidth(600);
  form->SetClientHeight(400);
  auto* memo = New<TcxMemo>(form);
  memo->SetParent(form);
  memo->SetAlign(alClient);
  memo->Properties()->SetScrollBars(ssVertical);
  form->Show();
  Application->ProcessMessages();
  const String texts[2] = {MemoParagraph(bytes, tabs), MemoParagraph(bytes, tabs) + "."};
  int64_t lines = 0;
  int which = 0;
  for (auto _ : state) {
    // Two texts taken in turn, so that each round sets a text the memo does not hold.
    memo->Lines()->SetText(texts[which]);
    which = 1 - which;
    RepaintWindow(form);
    lines = SendMessage(memo->InnerMemoControl()->Handle(), EM_GETLINECOUNT, 0, 0);
  }
  // Wrapped at 600 pixels, a line holds some 100 characters at most: the paragraph takes thousands.
  if (lines < static_cast<int64_t>(bytes / 200)) state.SkipWithError("the paragraph was not wrapped into lines");
  if (memo->Lines()->Text().size() < bytes) state.SkipWithError("the memo does not hold the whole paragraph");
  state.counters["kb"] = static_cast<double>(state.range(0));
  state.counters["tabs"] = static_cast<double>(state.range(1));
  state.counters["lines"] = static_cast<double>(lines);
  form->Free();
  FinishUnits();
  headless::Shutdown();
}

// About ABytes bytes of words with a tab after every fifth; with paragraphs, a line break after every 60th.
String MemoTypingText(size_t ABytes, bool AParagraphs) {
  static const char* const kWords[] = {"backup", "database", "restore", "сервер", "file", "copy", "проверка", "log"};
  String text;
  text.reserve(ABytes + 16);
  for (size_t i = 0; text.size() < ABytes; ++i) {
    text += kWords[i % 8];
    if (AParagraphs && i % 60 == 59)
      text += "\r\n";
    else
      text += i % 5 == 4 ? "\t" : " ";
  }
  text.resize(ABytes);
  // no half character nor half line break at the end
  while (!text.empty() && (static_cast<unsigned char>(text.back()) >= 0x80 || text.back() == '\r')) text.pop_back();
  return text;
}

// A memo 600 by 400 pixels on the form, holding the text.
TcxMemo* TypingMemo(TForm* AForm, TAlign AAlign, const String& AText) {
  auto* memo = New<TcxMemo>(AForm);
  memo->SetParent(AForm);
  memo->SetWidth(600);
  memo->SetAlign(AAlign);
  memo->Properties()->SetScrollBars(ssVertical);
  AForm->Show();
  headless::RunUntilIdle();
  memo->Lines()->SetText(AText);
  headless::RunUntilIdle();
  return memo;
}

// Every line start of the memo's window, in order.
std::vector<LRESULT> LineStarts(TcxMemo* AMemo) {
  HWND h = AMemo->InnerMemoControl()->Handle();
  const LRESULT n = SendMessage(h, EM_GETLINECOUNT, 0, 0);
  std::vector<LRESULT> starts;
  starts.reserve(static_cast<size_t>(n));
  for (LRESULT i = 0; i < n; ++i) starts.push_back(SendMessage(h, EM_LINEINDEX, static_cast<WPARAM>(i), 0));
  return starts;
}

// One memo of the comparison: its text, where its caret stays, and the times of its keys.
struct TypedMemo {
  String Text;
  TcxMemo* Memo = nullptr;
  int32_t Length = 0;
  int32_t Caret = 0;
  std::vector<double> PerKeyUs;  // one figure per block of keys
};

double MedianOf(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Both memos side by side on one form, the same size, the same shape of text, the same keys at the same
// place; only the lengths differ. Each iteration gives the focus to each memo in turn (untimed: a focus
// change reads the whole text) and times a block of keys in it, so both sides run under the same load.
void BM_MemoKey(benchmark::State& state) {
  const bool atEnd = state.range(0) != 0;
  const bool paragraphs = state.range(1) != 0;
  constexpr int kBlock = 10;  // letters typed and taken back per memo and iteration
  headless::Init(1280, 800);
  StartUnits({&cxEditorsMoreLibraryUnit});
  auto* form = New<TForm>(Application);
  form->SetClientWidth(1200);
  form->SetClientHeight(400);
  TypedMemo memos[2];
  memos[0].Text = MemoTypingText(100 * 1024, paragraphs);
  memos[1].Text = MemoTypingText(5 * 1024 * 1024, paragraphs);
  memos[0].Memo = TypingMemo(form, alLeft, memos[0].Text);
  memos[1].Memo = TypingMemo(form, alClient, memos[1].Text);
  std::string error;
  for (TypedMemo& m : memos) {
    m.Memo->SetFocus();
    headless::RunUntilIdle();
    headless::KeyDown(VK_CONTROL);
    headless::KeyPress(atEnd ? VK_END : VK_HOME);
    headless::KeyUp(VK_CONTROL);
    headless::RunUntilIdle();
    m.Length = m.Memo->InnerMemoControl()->TextLength();
    m.Caret = atEnd ? m.Length : 0;
    if (m.Memo->SelStart() != m.Caret) error = "the caret is not where the keys put it";
  }
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    if (!error.empty()) break;
    double seconds = 0;
    for (TypedMemo& m : memos) {
      m.Memo->SetFocus();
      headless::RunUntilIdle();
      TcxCustomInnerMemo* inner = m.Memo->InnerMemoControl();
      Clock::duration spent{};
      for (int k = 0; k < kBlock && error.empty(); ++k) {
        auto t = Clock::now();
        headless::TypeText("x");
        headless::RunUntilIdle();
        spent += Clock::now() - t;
        if (inner->TextLength() != m.Length + 1 || m.Memo->SelStart() != m.Caret + 1) error = "the letter was not typed";
        t = Clock::now();
        headless::KeyPress(VK_BACK);
        headless::RunUntilIdle();
        spent += Clock::now() - t;
        if (inner->TextLength() != m.Length || m.Memo->SelStart() != m.Caret) error = "Backspace did not take the letter back";
      }
      const double s = std::chrono::duration<double>(spent).count();
      m.PerKeyUs.push_back(s / (2 * kBlock) * 1e6);
      seconds += s;
    }
    state.SetIterationTime(seconds);
  }
  // The lines after all the keys, against the same text laid out from scratch in a memo of the same size.
  int64_t lines = 0;
  for (TypedMemo& m : memos) {
    if (!error.empty()) break;
    const std::vector<LRESULT> kept = LineStarts(m.Memo);
    auto* fresh = New<TForm>(Application);
    fresh->SetClientWidth(1200);
    fresh->SetClientHeight(400);
    TcxMemo* full = TypingMemo(fresh, alLeft, m.Text);
    if (m.Memo->Lines()->Text() != full->Lines()->Text())
      error = "the text is not as it was";
    else if (kept != LineStarts(full))
      error = "the lines differ from the same text laid out anew";
    else if (kept.size() < m.Text.size() / 200)
      error = "the text was not laid out in lines";
    lines = static_cast<int64_t>(kept.size());
    fresh->Free();
  }
  if (!error.empty()) state.SkipWithError(error.c_str());
  state.counters["lines_5mb"] = static_cast<double>(lines);
  state.counters["key_100kb_us"] = MedianOf(memos[0].PerKeyUs);
  state.counters["key_5mb_us"] = MedianOf(memos[1].PerKeyUs);
  state.counters["ratio"] = MedianOf(memos[1].PerKeyUs) / MedianOf(memos[0].PerKeyUs);
  form->Free();
  FinishUnits();
  headless::Shutdown();
}

// A checksum of a text (FNV-1a over its bytes).
uint64_t Checksum(const String& AText) {
  uint64_t h = 1469598103934665603ull;
  for (char c : AText) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h;
}

// One memo of the paste comparison: stand-alone, or the editor of the one cell of a grid.
class PastedMemo {
public:
  PastedMemo(TForm* AForm, int32_t ALeft, bool ACell, const String& AText) : FText(AText), FCell(ACell) {
    if (!ACell) {
      FMemo = New<TcxMemo>(AForm);
      FMemo->SetParent(AForm);
      FMemo->SetBounds(ALeft, 0, 600, 400);
      FMemo->Properties()->SetScrollBars(ssVertical);
      return;
    }
    FGrid = New<TcxGrid>(AForm);
    FGrid->SetParent(AForm);
    FGrid->SetBounds(ALeft, 0, 600, 500);
    FView = New<TcxGridTableView>(AForm);
    FView->SetParentComponent(FGrid);
    FColumn = FView->CreateColumn();
    FColumn->SetCaption("Note");
    FColumn->SetPropertiesClass(TcxMemoProperties::StaticClass());
    FColumn->SetWidth(560);
    FView->OptionsView()->SetDataRowHeight(400);
    auto* level = New<TcxGridLevel>(AForm);
    level->SetParentComponent(FGrid);
    level->SetGridView(FView);
    FView->DataController()->SetRecordCount(1);
    FView->DataController()->SetValue(0, 0, Variant(AText));
  }

  // The memo holding its text anew, focused, the caret at the end or at the start. Untimed.
  TcxCustomMemo* Load(bool AAtEnd) {
    if (!FCell) {
      FMemo->Lines()->SetText(FText);
      headless::RunUntilIdle();
      FMemo->SetFocus();
    } else {
      auto* controller = static_cast<TcxCustomGridTableController*>(FView->Controller());
      // The editor closed when the other memo took the focus, and the cell took its text: it gets its own
      // text back.
      if (controller->EditingController()->Edit()) controller->EditingController()->HideEdit(false);
      FView->DataController()->SetValue(0, 0, Variant(FText));
      FView->Site()->SetFocus();
      controller->SetFocusedRecordIndex(0);
      FColumn->SetFocused(true);
      controller->EditingController()->ShowEdit(FColumn);
      FMemo = dynamic_cast<TcxCustomMemo*>(controller->EditingController()->Edit());
      if (!FMemo) return nullptr;
    }
    headless::RunUntilIdle();
    headless::KeyDown(VK_CONTROL);
    headless::KeyPress(AAtEnd ? VK_END : VK_HOME);
    headless::KeyUp(VK_CONTROL);
    headless::RunUntilIdle();
    return FMemo;
  }

  // Closes a cell's editor with its change: the cell's value afterwards.
  String Accept() {
    auto* controller = static_cast<TcxCustomGridTableController*>(FView->Controller());
    controller->EditingController()->HideEdit(true);
    headless::RunUntilIdle();
    return VarToStr(FView->DataController()->GetValue(0, 0));
  }

  const String& Text() const { return FText; }
  bool Cell() const { return FCell; }
  std::vector<double> PerPasteMs;

private:
  String FText;
  bool FCell;
  TcxCustomMemo* FMemo = nullptr;
  TcxGrid* FGrid = nullptr;
  TcxGridTableView* FView = nullptr;
  TcxGridColumn* FColumn = nullptr;
};

// Both memos side by side on one form (the 100 KB one and the long one), the same paste at the same
// place in each; the time of an iteration is that of its two pastes.
void BM_MemoPaste(benchmark::State& state) {
  const size_t bigBytes = static_cast<size_t>(state.range(0)) * 1024 * 1024;
  const bool atEnd = state.range(1) != 0;
  const bool cell = state.range(2) != 0;
  headless::Init(1280, 800);
  StartUnits({&cxEditorsMoreLibraryUnit, &cxGridUnit});
  auto* form = New<TForm>(Application);
  form->SetClientWidth(1220);
  form->SetClientHeight(520);
  form->Show();
  const String pasted = MemoTypingText(1024 * 1024, true);
  PastedMemo memos[2] = {PastedMemo(form, 0, cell, MemoTypingText(100 * 1024, true)),
                         PastedMemo(form, 610, cell, MemoTypingText(bigBytes, true))};
  headless::RunUntilIdle();
  Clipboard()->SetAsText(pasted);
  std::string error;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    if (!error.empty()) break;
    double seconds = 0;
    for (PastedMemo& m : memos) {
      TcxCustomMemo* memo = m.Load(atEnd);
      if (!memo) {
        error = "the cell's editor is no memo";
        break;
      }
      const auto t = Clock::now();
      headless::KeyDown(VK_CONTROL);
      headless::KeyPress('V');
      headless::KeyUp(VK_CONTROL);
      headless::RunUntilIdle();
      const double s = std::chrono::duration<double>(Clock::now() - t).count();
      m.PerPasteMs.push_back(s * 1e3);
      seconds += s;
      const String expected = atEnd ? m.Text() + pasted : pasted + m.Text();
      const String shown = memo->InnerMemoControl()->Text();
      if (shown.size() != expected.size() || Checksum(shown) != Checksum(expected)) {
        error = "the memo does not hold the old text with the pasted one at the caret";
        break;
      }
    }
    state.SetIterationTime(seconds);
  }
  if (error.empty() && cell) {
    const String expected = atEnd ? memos[1].Text() + pasted : pasted + memos[1].Text();
    const String value = memos[1].Accept();
    if (value.size() != expected.size() || Checksum(value) != Checksum(expected))
      error = "the cell did not take the pasted text";
  }
  if (!error.empty()) state.SkipWithError(error.c_str());
  state.counters["paste_100kb_ms"] = MedianOf(memos[0].PerPasteMs);
  state.counters["paste_big_ms"] = MedianOf(memos[1].PerPasteMs);
  state.counters["ratio"] = MedianOf(memos[1].PerPasteMs) / MedianOf(memos[0].PerPasteMs);
  form->Free();
  FinishUnits();
  headless::Shutdown();
}

BENCHMARK(BM_PlatformMemoReportAppend)
    ->ArgName("lines")
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

BENCHMARK(BM_MemoParagraphLayout)
    ->ArgNames({"kb", "tabs"})
    ->Args({100, 0})
    ->Args({1024, 0})
    ->Args({100, 1})
    ->Args({1024, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The key at the end (1) or at the start (0); paragraphs (1) or one paragraph (0). The time of an
// iteration is that of its keys alone (both memos); the counters give the figures.
BENCHMARK(BM_MemoKey)
    ->ArgNames({"end", "paragraphs"})
    ->ArgsProduct({{1, 0}, {1, 0}})
    ->Iterations(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The long memo of 1 or 5 MB; the paste at the end (1) or at the start (0); a stand-alone memo (0) or
// a grid cell's editor (1). The time of an iteration is that of its two pastes; the counters give the
// figures.
BENCHMARK(BM_MemoPaste)
    ->ArgNames({"mb", "end", "cell"})
    ->ArgsProduct({{1, 5}, {1, 0}, {0, 1}})
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

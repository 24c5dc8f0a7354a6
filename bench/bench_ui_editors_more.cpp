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

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "forms/Forms.h"
#include "forms/StdCtrls.h"
#include "ui/editors-more/cxEditorsMoreLibrary.h"
#include "ui/editors-more/cxMemo.h"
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

}  // namespace

// The window manager's message paths and timer scheduling, and a click in the built-in edit control, on
// the headless backend.

#include <benchmark/benchmark.h>

#include <string>

#include "rtl/Utf8.h"
#include "winapi/Headless.h"
#include "winapi/Messages.h"
#include "winapi/Windows.h"

namespace {

int64_t gHandled = 0;

LRESULT CountingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER || m == WM_TIMER) {
    ++gHandled;
    return 1;
  }
  return DefWindowProc(h, m, w, l);
}

HWND Setup() {
  headless::Init(1024, 768);
  WNDCLASS wc{};
  wc.lpfnWndProc = CountingProc;
  wc.lpszClassName = "Bench";
  RegisterClass(&wc);
  return CreateWindowEx(0, "Bench", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

void BM_SendMessage(benchmark::State& state) {
  HWND h = Setup();
  for (auto _ : state) benchmark::DoNotOptimize(SendMessage(h, WM_USER, 1, 2));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendMessage);

void BM_PostPeekDispatch(benchmark::State& state) {
  HWND h = Setup();
  const int batch = static_cast<int>(state.range(0));
  MSG m;
  for (auto _ : state) {
    for (int i = 0; i < batch; ++i) PostMessage(h, WM_USER, static_cast<WPARAM>(i), 0);
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  }
  state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_PostPeekDispatch)->Arg(1)->Arg(1000);

// 1,000 window timers with spread intervals; each iteration moves the clock one second, stopping at every
// due time, so every WM_TIMER of that second is scheduled, found and dispatched.
void BM_ThousandTimers(benchmark::State& state) {
  HWND h = Setup();
  for (UINT_PTR id = 1; id <= 1000; ++id) SetTimer(h, id, static_cast<UINT>(10 + (id * 7) % 990), nullptr);
  gHandled = 0;
  for (auto _ : state) headless::AdvanceClock(1000);
  state.SetItemsProcessed(gHandled);
  state.counters["timers/s"] = benchmark::Counter(static_cast<double>(gHandled), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ThousandTimers)->Unit(benchmark::kMillisecond);

void BM_SetAndKillTimerAmongThousand(benchmark::State& state) {
  HWND h = Setup();
  for (UINT_PTR id = 1; id <= 1000; ++id) SetTimer(h, id, 100 + static_cast<UINT>(id), nullptr);
  UINT_PTR id = 1;
  for (auto _ : state) {
    SetTimer(h, id, 50, nullptr);
    KillTimer(h, id);
    SetTimer(h, id, 100 + static_cast<UINT>(id), nullptr);
    id = id % 1000 + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetAndKillTimerAmongThousand);

// A click in a single-line edit holding state.range(0) characters, scrolled to the end of its text: the
// mouse goes down and up over a character near the end, and the caret lands on it. The two points
// clicked in turn are checked first (each lies past the middle of the character before the caret and
// before the middle of the character after it, the edges read back through EM_POSFROMCHAR), and every
// click must find the same character again. With "paint" the field's repaint after the click is part of
// each iteration too.
void EditClick(benchmark::State& state, bool paint) {
  Setup();
  HWND parent = CreateWindowEx(0, "Bench", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 100, nullptr, nullptr, nullptr, nullptr);
  HWND edit = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 200, 24, parent, nullptr,
                             nullptr, nullptr);
  SendMessage(edit, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
  const int n = static_cast<int>(state.range(0));
  std::u32string text;
  const char32_t* words[] = {U"backup ", U"база ", U"restore\t", U"сервер ", U"Wide "};
  for (int i = 0; static_cast<int>(text.size()) < n; ++i) text += words[i % 5];
  text.resize(static_cast<size_t>(n));
  SendMessage(edit, EM_LIMITTEXT, 0, 0);
  SetWindowText(edit, Utf8FromCodePoints(text).c_str());
  SetFocus(edit);
  SendMessage(edit, EM_SETSEL, static_cast<WPARAM>(n), n);
  headless::RunUntilIdle();
  auto xOf = [&](int p) {
    return static_cast<int>(static_cast<short>(LOWORD(SendMessage(edit, EM_POSFROMCHAR, static_cast<WPARAM>(p), 0))));
  };
  auto click = [&](int x) {
    SendMessage(edit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 8));
    SendMessage(edit, WM_LBUTTONUP, 0, MAKELPARAM(x, 8));
    if (paint) UpdateWindow(edit);
    DWORD a = 0, b = 0;
    SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    return static_cast<int>(b);
  };
  const int xs[2] = {40, 110};  // the end of the text is shown three quarters across the field
  int found[2];
  for (int k = 0; k < 2; ++k) {
    const int x = xs[k], p = found[k] = click(x);
    if (p < n - 100 || p + 1 >= n || x < (xOf(p - 1) + xOf(p) + 1) / 2 || x >= (xOf(p) + xOf(p + 1) + 1) / 2) {
      state.SkipWithError("the caret is not at the character clicked");
      return;
    }
  }
  int k = 0;
  for (auto _ : state) {
    if (click(xs[k]) != found[k]) {
      state.SkipWithError("a click found another character");
      break;
    }
    k ^= 1;
  }
  state.SetItemsProcessed(state.iterations());
  DestroyWindow(parent);
}

void BM_EditClickInALongLine(benchmark::State& state) { EditClick(state, false); }
BENCHMARK(BM_EditClickInALongLine)->Arg(1000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMicrosecond);

void BM_EditClickInALongLineAndPaint(benchmark::State& state) { EditClick(state, true); }
BENCHMARK(BM_EditClickInALongLineAndPaint)->Arg(1000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMicrosecond);

}  // namespace

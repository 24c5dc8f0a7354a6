// A megabyte pasted by Ctrl+V into a memo on the X11 backend: the text as xclip holds it (sent whole, as
// xclip sends a text up to about a megabyte), and the same text copied by the program itself, each paste
// timed the same way, from the keys to the memo holding the text with the loop idle. The ratio of the two
// is what reading another program's clipboard costs. Needs an X server (VORN_X11_DISPLAY, as
// scripts/bench.sh starts one, or DISPLAY) and xclip.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "forms/Clipbrd.h"
#include "forms/Forms.h"
#include "rtl/Units.h"
#include "ui/editors-more/cxEditorsMoreLibrary.h"
#include "ui/editors-more/cxMemo.h"
#include "winapi/Headless.h"
#include "winapi/Windows.h"
#include "winapi/X11Backend.h"

namespace {

const char* Display() {
  const char* d = std::getenv("VORN_X11_DISPLAY");
  if (!d || !*d) d = std::getenv("DISPLAY");
  return d && *d ? d : nullptr;
}

double MedianOf(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// xclip holding the file's text, in the foreground; ended by its process id.
class Xclip {
public:
  Xclip(const char* display, const std::string& file) {
    pid_ = fork();
    if (pid_ != 0) return;
    setenv("DISPLAY", display, 1);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execlp("xclip", "xclip", "-quiet", "-selection", "clipboard", "-i", file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ~Xclip() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  bool Running() { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

private:
  pid_t pid_ = -1;
};

// The memo's text length in characters, from its line table.
LRESULT Length(TcxMemo* memo) { return ::SendMessage(memo->InnerControl()->Handle(), WM_GETTEXTLENGTH, 0, 0); }

double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// One Ctrl+V into the empty memo: the time from the keys to the memo holding `expected` characters with
// nothing left for the loop, and the processor time the program spent on it (what a loaded machine's
// waits for the X server and the other program leave out); negative when the text never came.
double PasteMs(TcxMemo* memo, LRESULT expected, double& cpuMs) {
  memo->SetEditValue(Variant(String()));
  memo->SetFocus();
  Application->ProcessMessages();
  winapi::FlushX11Backend();
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = CpuMs();
  headless::KeyDown(VK_CONTROL);
  headless::KeyPress('V');
  headless::KeyUp(VK_CONTROL);
  for (;;) {
    Application->ProcessMessages();
    winapi::FlushX11Backend();
    if (Length(memo) == expected) break;
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(30)) return -1;
  }
  cpuMs = CpuMs() - cpuStart;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_MemoPasteOfAMegabyteFromXclipAndOwn(benchmark::State& state) {
  const char* display = Display();
  if (!display || !winapi::InstallX11Backend(display)) {
    state.SkipWithError("no X display (set VORN_X11_DISPLAY or DISPLAY, e.g. under Xvfb)");
    return;
  }
  StartUnits({&cxEditorsMoreLibraryUnit});
  auto* form = New<TForm>(Application);
  form->SetBounds(100, 100, 500, 400);
  auto* memo = New<TcxMemo>(form);
  memo->SetParent(form);
  memo->SetBounds(10, 10, 460, 340);
  memo->Properties()->SetScrollBars(ssVertical);
  form->Show();
  Application->ProcessMessages();
  // 1,048,574 bytes of lines ended by LF: what xclip sends whole. The program's own copy is the same text
  // with its CR LF line ends, as a paste from xclip makes it.
  std::string lf;
  for (int i = 0;; ++i) {
    const std::string line = "строка " + std::to_string(i) + " текста, скопированного в xclip\n";
    if (lf.size() + line.size() > 1048574) break;
    lf += line;
  }
  lf += std::string(1048574 - lf.size() - 1, 'x') + "\n";
  std::string crlf;
  for (char c : lf) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  char dir[] = "/tmp/vorn-bench-clipboard-XXXXXX";
  const std::string file = std::string(mkdtemp(dir)) + "/copied.txt";
  std::ofstream(file, std::ios::binary) << lf;
  memo->SetEditValue(Variant(String(crlf)));
  const LRESULT expected = Length(memo);
  // The two pastes alternate, so that both meet the machine as it is: xclip ends when the program's own
  // copy takes the clipboard, and another is started for the next (untimed).
  constexpr int kPastes = 11;
  std::vector<double> xclipMs, ownMs, xclipCpuMs, ownCpuMs;
  std::string error;
  for (auto _ : state) {
    xclipMs.clear();
    ownMs.clear();
    xclipCpuMs.clear();
    ownCpuMs.clear();
    for (int i = 0; i < kPastes && error.empty(); ++i) {
      {
        // Nobody holds the clipboard until xclip does: the program's own copy before is given up.
        Clipboard()->Clear();
        Xclip holder(display, file);
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
             !IsClipboardFormatAvailable(CF_TEXT) && std::chrono::steady_clock::now() < end && holder.Running();)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        double cpu = 0;
        const double ms = PasteMs(memo, expected, cpu);
        if (ms < 0) error = "the text xclip holds was not pasted";
        xclipMs.push_back(ms);
        xclipCpuMs.push_back(cpu);
      }
      Clipboard()->SetAsText(String(crlf));
      double cpu = 0;
      const double ms = PasteMs(memo, expected, cpu);
      if (ms < 0) error = "the program's own text was not pasted";
      ownMs.push_back(ms);
      ownCpuMs.push_back(cpu);
    }
    state.SetIterationTime((MedianOf(xclipMs) + MedianOf(ownMs)) / 1e3);
  }
  if (!error.empty()) state.SkipWithError(error.c_str());
  state.counters["xclip_ms"] = MedianOf(xclipMs);
  state.counters["own_ms"] = MedianOf(ownMs);
  state.counters["ratio"] = MedianOf(ownMs) > 0 ? MedianOf(xclipMs) / MedianOf(ownMs) : 0;
  state.counters["cpu_ratio"] = MedianOf(ownCpuMs) > 0 ? MedianOf(xclipCpuMs) / MedianOf(ownCpuMs) : 0;
  std::remove(file.c_str());
  rmdir(dir);
  form->Free();
  FinishUnits();
  winapi::UninstallX11Backend();
}

}  // namespace

BENCHMARK(BM_MemoPasteOfAMegabyteFromXclipAndOwn)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

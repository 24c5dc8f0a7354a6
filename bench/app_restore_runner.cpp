// One restore run through the program's own window, in a fresh process, so that it pays a process start
// as the server's restore tool does for each of its runs: the program starts on the headless backend with
// the given program folder (its db.gdb holds one project and the newest backup row), the login is
// answered, the restore page is shown (which lists the files of the newest backup), every listed file is
// marked, the restore button runs the restore with every server line appended to the report memo, and the
// window is closed.
// Usage: app_restore_runner <program folder>
// Prints "<seconds of the run> seconds, <report lines> lines" (the run alone, from the button's click to
// its end); exits 1 with the reason when the run did not succeed.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/VORN.h"
#include "app/dmMain.h"
#include "app/login.h"
#include "app/mainForm.h"
#include "memdata/dxmdaset.h"
#include "rtl/Clock.h"
#include "rtl/Variants.h"
#include "ui/editors-more/cxMemo.h"
#include "ui/editors/cxButtons.h"
#include "winapi/Headless.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <program folder>\n", argv[0]);
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  auto at = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  double unitsAt = 0, loginAt = 0, runAt = 0, endAt = 0, closedAt = 0, finishedAt = 0;
  PrepareProcessEnvironment();
  headless::Init(1280, 800);
  SetClock(nullptr);  // real time: the report's throttle and the window's timers as on a screen
  StartProgramUnits();
  unitsAt = at();
  double seconds = 0;
  int32_t lines = 0;
  std::string failure = "the restore did not run";
  headless::WhenIdle([&] {
    loginAt = at();
    headless::ClickWindow(fmLogin->cxButton2->Handle());  // the empty first password
  });
  headless::WhenIdle([&] {
    fmMain->bbRestoreClick(nullptr);
    TdmMain* module = fmMain->Module();
    int marked = 0;
    module->mdDbFiles->First();
    while (!module->mdDbFiles->Eof()) {
      module->mdDbFiles->Edit();
      module->mdDbFiles->FieldByName("check")->SetAsBoolean(true);
      module->mdDbFiles->Post();
      ++marked;
      module->mdDbFiles->Next();
    }
    const auto t0 = std::chrono::steady_clock::now();
    runAt = at();
    fmMain->btBkResClick(fmMain->btBkRes);
    endAt = at();
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    lines = fmMain->meReport->Lines()->Count();
    const String text = VarToStr(fmMain->meReport->EditValue());
    if (marked == 0) failure = "the restore page listed no backup file";
    else if (fmMain->VisiblePage() != mpReport) failure = "the report page was not shown";
    else if (text.find("Восстановление успешно завершено!") == String::npos ||
             text.find("gbak:finishing, closing, and going home") == String::npos)
      failure = "the run failed: " + text.substr(0, 600);
    else failure.clear();
    PostMessage(fmMain->Handle(), WM_CLOSE, 0, 0);
  });
  const int code = RunProgram(argv[1]);
  closedAt = at();
  FinishProgramUnits();
  headless::Shutdown();
  finishedAt = at();
  if (code != 0 && failure.empty()) failure = "the program ended with " + std::to_string(code);
  if (failure.empty()) std::printf("%.6f seconds, %d lines\n", seconds, static_cast<int>(lines));
  else std::fprintf(stderr, "%s\n", failure.c_str());
  std::fflush(stdout);
  std::fflush(stderr);
  // As the program's executable: the engine down before the process ends; _exit so that no engine thread
  // meets the library's static destructors.
  ShutdownDatabaseEngine();
  // Where the process's time went, for a look at its start and end (seconds from main's start): the
  // program's units started, the login answered, the run's start and end, the window closed and its forms
  // and units finished, the engine shut down.
  if (std::getenv("VORN_RUNNER_PHASES")) {
    std::fprintf(stderr, "units %.3f login %.3f run %.3f end %.3f closed %.3f finished %.3f engine %.3f\n", unitsAt,
                 loginAt, runAt, endAt, closedAt, finishedAt, at());
    std::fflush(stderr);
  }
  _exit(failure.empty() ? 0 : 1);
}

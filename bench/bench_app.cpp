// The program's backup run against the server's own backup tool on a database of 200,000 rows, and its
// restore run against the server's restore tool (at the end).
//
// Fair: both are clients of the private loopback server (started by scripts/bench.sh) whose service
// manager does the backup into a file in the same folder, verbose, with every output line handed to the
// client; neither side starts an engine. The program side is the whole run as the backup button starts
// it: the dated folder, the protocol frame, the service run with every line appended to the report memo
// of a shown window that handles its messages and repaints as the run goes (headless backend, real time
// clock, so the report's throttle works as on a screen), the BACKUPS row with its commit, and the beep.
// The tool side is "gbak -b -v -se" started for each run, its output read to the end. The program puts each
// backup on the disk before it takes its name (written out while the server writes it); the tool does not:
// "gbak_sync_s" is what an fdatasync of its file takes right after its run (untimed). Sides alternate
// their order and each figure is the median of the runs; "ratio" is program / tool ("library_ratio" is
// the service component alone, the library's own figure of 0.97-1.00, for the baseline).
// "window_process" is the program itself started for each run as the tool is (app_backup_runner): the
// program's main window on the headless backend, its login answered, the backup page's button pressed, the
// report page shown with every line appended to its memo, the window closed, the engine shut down; timed
// from the process's start to its exit like the tool, so both pay a process start and a connection to the
// same server's service manager ("window_process_ratio" = window_process / tool). Its start-up includes
// what the program does before any backup (its own database opened through the embedded engine, the
// forms read), which the tool does not have.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "BenchBackup.h"
#include "BenchDb.h"
#include "BenchRuns.h"
#include "FirstWindow.h"
#include "app/VORN.h"
#include "app/dmMain.h"
#include "app/owndb/OwnDatabaseBuilder.h"
#include "datasets/pZAZDataSet.h"
#include "db/DB.h"
#include "forms/Dialogs.h"
#include "forms/Forms.h"
#include "memdata/dxmdaset.h"
#include "rtl/Clock.h"
#include "rtl/Files.h"
#include "rtl/StringLists.h"
#include "ui/base/cxControls.h"
#include "ui/base/cxLookAndFeels.h"
#include "ui/base/dxThemeManager.h"
#include "ui/editors-more/cxMemo.h"
#include "ui/editors/cxContainer.h"
#include "ui/editors/cxEdit.h"
#include "ui/editors/cxEditPaintUtils.h"
#include "winapi/Headless.h"

namespace {

constexpr int kProgramRows = 200000;

// The report page always shown; messages in a box would stop the run, so they fail the benchmark.
class BenchWindow : public TMainWindowDialogs {
public:
  TMainPage VisiblePage() override { return mpReport; }
  void ShowPage(TMainPage) override {}
  void ShowMessageText(const String& text) override { Messages.push_back(text); }
  void Beep() override {}
  void RunStateChanged(bool) override {}
  void ProjectsChanged(const TProjectsView&) override {}
  void BackupsChanged(bool) override {}
  void FileListChanged() override {}
  std::vector<String> Messages;
};

// The one project of a program folder: the benchmark's database on the private server (or, not remote, the
// same folder opened by the engine in the program's process), backups in `into`.
void ConfigureProject(TdmMain* m, IMainWindow* window, const std::string& folder, const std::string& into,
                      const std::string& dbDir, const char* server, const char* password, bool remote = true) {
  m->SetWindow(window);
  m->OpenOwnDatabase(folder);
  m->AddProject();
  m->qProjects->Edit();
  m->qProjects->FieldByName("RSFOLDER")->SetAsString(dbDir);
  m->qProjects->FieldByName("RMFOLDER")->SetAsString(dbDir);
  m->qProjects->FieldByName("BKFOLDER")->SetAsString(into);
  m->qProjects->FieldByName("ISREMOTE")->SetAsString(remote ? "T" : "F");
  m->qProjects->FieldByName("PROTOCOL")->SetAsInteger(3);
  m->qProjects->FieldByName("SERVERNAME")->SetAsString(server);
  m->qProjects->FieldByName("OPTIONSDB")->SetAsString(std::string("user_name=SYSDBA\r\npassword=") + password);
  m->SaveProject();
}

struct TProgramScratch {
  TProgramScratch() {
    char templ[] = "/tmp/vorn-bench-app-XXXXXX";
    Dir = mkdtemp(templ);
    std::filesystem::permissions(Dir, std::filesystem::perms::all);  // the server writes here too
  }
  ~TProgramScratch() { std::filesystem::remove_all(Dir); }
  std::string Dir;
};

// What making its output durable would have added to the tool's runs (SyncSeconds, untimed): "gbak_sync_s",
// and the program's median over the tool's with it added, "ratio_if_tool_synced".
void ReportToolSync(benchmark::State& state, const std::vector<double>& toolSync, double program, double tool) {
  if (toolSync.empty()) return;
  const double sync = benchdb::Median(toolSync);
  state.counters["gbak_sync_s"] = sync;
  if (tool + sync > 0) state.counters["ratio_if_tool_synced"] = program / (tool + sync);
}

// One start of the program for a backup (app_backup_runner with the program folder `folder`, whose project
// backs up into `backups`), timed from the process's start to its exit as the tool's runs are. The run
// alone, as the runner measured it from the button's click to the run's end, goes into `runs`, the
// report's lines into `lines`. The dated folder goes afterwards, and a second passes so that the next run
// has a stamp of its own. Empty on success, else why not.
std::string RunProgramProcess(const std::string& folder, const std::string& backups, const std::string& out,
                              double& seconds, std::vector<double>& runs, double& lines, int& crashes) {
  const std::string error = benchruns::RunBackupProgram({VORN_APP_BACKUP_RUNNER, folder}, benchruns::kRunnerEnd,
                                                        backups + "/none", out + ".window", seconds, crashes);
  std::ifstream printed(out + ".window");
  double run = 0;
  std::string unit;
  if (printed >> run >> unit >> lines) runs.push_back(run);
  for (const auto& e : std::filesystem::directory_iterator(backups))
    if (e.is_directory()) std::filesystem::remove_all(e.path());
  sleep(1);
  return error;
}

}  // namespace

static void BM_ProgramBackupServer(benchmark::State& state) {
  using namespace benchruns;
  const char* server = nullptr;
  const char* password = nullptr;
  if (!PrivateServer(state, server, password)) return;
  PrepareProcessEnvironment();
  TProgramScratch scratch;
  const std::string programDir = scratch.Dir + "/program", dbDir = scratch.Dir + "/databases",
                    backups = scratch.Dir + "/backups", toolGbk = backups + "/tool.gbk", out = scratch.Dir + "/out",
                    windowDir = scratch.Dir + "/window", windowBackups = scratch.Dir + "/window-backups";
  for (const std::string& d : {programDir, dbDir, backups, windowDir, windowBackups}) {
    ForceDirectories(d);
    std::filesystem::permissions(d, std::filesystem::perms::all);
  }
  const std::string db = dbDir + "/bench.gdb";
  benchdb::CreateDatabase(std::string(server) + ":" + db, kProgramRows, false, password);
  CreateOwnDatabase(programDir + "/db.gdb");
  CreateOwnDatabase(windowDir + "/db.gdb");

  headless::Init(1280, 800);
  SetClock(nullptr);  // real time: the report's throttle and the window's timers as on a screen
  StartUnits({&VornUnit});
  InstallDialogs();
  auto* form = New<TForm>(Application, 0);
  form->SetBounds(0, 0, 800, 600);
  auto* memo = New<TcxMemo>(form);
  memo->SetParent(form);
  memo->SetAlign(alClient);
  memo->Properties()->SetScrollBars(ssVertical);
  form->Show();
  Application->ProcessMessages();

  BenchWindow window;
  auto configure = [&](TdmMain* m, const std::string& folder, const std::string& into) {
    ConfigureProject(m, &window, folder, into, dbDir, server, password);
  };
  // The program started for each run (app_backup_runner) has a program folder of its own, set up and let go
  // here first: the embedded engine gives a database file to one process at a time.
  {
    TdmMain* own = New<TdmMain>(nullptr);
    configure(own, windowDir, windowBackups);
    own->Free();
  }
  TdmMain* module = New<TdmMain>(nullptr);
  configure(module, programDir, backups);
  module->Report().SetLines(memo->Lines());

  int crashes = 0;
  std::vector<double> windowRuns, toolSync;
  int32_t memoLines = 0;
  std::vector<TSide> sides{
      {"program",
       [&](double& s) {
         memo->Lines()->Clear();
         const auto t0 = std::chrono::steady_clock::now();
         module->BackupDatabases(0);
         s = Seconds(t0);
         memoLines = memo->Lines()->Count();
         // Every run makes a new dated folder: the stamp must move on, and the files go.
         for (const auto& e : std::filesystem::directory_iterator(backups))
           if (e.is_directory()) std::filesystem::remove_all(e.path());
         sleep(1);
         if (!window.Messages.empty()) return std::string("the run said: ") + window.Messages.front();
         const String text = VarToStr(memo->EditValue());
         if (text.find("Резервирование успешно завершено!") == String::npos) return std::string("the run failed");
         return std::string();
       }},
      {"window_process",
       [&](double& s) {
         double lines = 0;
         return RunProgramProcess(windowDir, windowBackups, out, s, windowRuns, lines, crashes);
       }},
      {"library",
       [&](double& s) {
         std::filesystem::remove(toolGbk);
         const auto t0 = std::chrono::steady_clock::now();
         benchbackup::Backup(db, toolGbk, server, password);
         s = Seconds(t0);
         return std::string();
       }},
      {"gbak",
       [&](double& s) {
         const std::string error = RunServerBackupTool(server, password, db, toolGbk, out, s, crashes);
         if (error.empty()) toolSync.push_back(SyncSeconds(toolGbk));
         return error;
       }},
  };
  Measure(state, sides);
  const double gbak = MedianOf(sides, "gbak");
  ReportToolSync(state, toolSync, MedianOf(sides, "window_process"), gbak);
  state.counters["ratio"] = MedianOf(sides, "program") / gbak;
  state.counters["library_ratio"] = MedianOf(sides, "library") / gbak;
  state.counters["window_process_ratio"] = MedianOf(sides, "window_process") / gbak;
  state.counters["window_run_s"] = benchdb::Median(windowRuns);
  state.counters["window_run_ratio"] = benchdb::Median(windowRuns) / gbak;
  state.counters["report_lines"] = memoLines;
  state.counters["gbak_crashes"] = crashes;

  module->Free();
  Application->DestroyComponents();
  FinishUnits();
  headless::Shutdown();
}
// The program's timing leaves out the one-second pause that gives each run a stamp of its own.
BENCHMARK(BM_ProgramBackupServer)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole program against the server's tool on a database whose backup takes most of a minute (30 million
// rows, some 3 GB: 41 to 58 s for the tool on a shared 8-core machine; gbak writes a "records written"
// line every 10,000, so the report takes some 3,060 lines, at the rate of a large backup): the program
// started for each run as its user starts it (app_backup_runner: the main window, the login, the backup
// page's button, every line into the report memo, the window closed, the engine shut down) and "gbak -b -v
// -se" started for each run, timed alike from the process's start to its exit.
//
// Fair: the same database on the same private server, whose service manager does both backups into the
// same folder, verbose, every line handed to the client; each side removes its file before it runs; one
// untimed run of each first (the server's cache and the file cache warm for both); then pairs, the order
// of the two sides swapped from pair to pair, so that a drift of the machine's load falls on both. The
// program's start and end (its own database opened through the embedded engine, its forms read, the engine
// shut down: under a second) are in its figure: the user pays them too. "ratio" is the median program run
// over the median tool run; "pair_ratio_median" and "pair_ratio_max" are the ratios of the pairs.
static void BM_ProgramProcessMinute(benchmark::State& state) {
  using namespace benchruns;
  const int rows = static_cast<int>(state.range(0));
  const char* server = nullptr;
  const char* password = nullptr;
  if (!PrivateServer(state, server, password)) return;
  PrepareProcessEnvironment();
  TProgramScratch scratch;
  const std::string dbDir = scratch.Dir + "/databases", toolBackups = scratch.Dir + "/backups",
                    toolGbk = toolBackups + "/tool.gbk", out = scratch.Dir + "/out", windowDir = scratch.Dir + "/window",
                    windowBackups = scratch.Dir + "/window-backups";
  for (const std::string& d : {dbDir, toolBackups, windowDir, windowBackups}) {
    ForceDirectories(d);
    std::filesystem::permissions(d, std::filesystem::perms::all);
  }
  const std::string db = dbDir + "/bench.gdb";
  benchdb::CreateDatabase(std::string(server) + ":" + db, rows, false, password);
  CreateOwnDatabase(windowDir + "/db.gdb");
  // The program's folder set up here and let go: the runner's process opens it on its own.
  headless::Init(1280, 800);
  StartUnits({&VornUnit});
  InstallDialogs();
  {
    BenchWindow window;
    TdmMain* own = New<TdmMain>(nullptr);
    ConfigureProject(own, &window, windowDir, windowBackups, dbDir, server, password);
    own->Free();
  }
  Application->DestroyComponents();
  FinishUnits();
  headless::Shutdown();

  int crashes = 0;
  std::vector<double> runs, toolSync;
  double reportLines = 0;
  std::vector<TSide> sides{
      {"window_process",
       [&](double& s) { return RunProgramProcess(windowDir, windowBackups, out, s, runs, reportLines, crashes); }},
      {"gbak",
       [&](double& s) {
         const std::string error = RunServerBackupTool(server, password, db, toolGbk, out, s, crashes);
         if (error.empty()) toolSync.push_back(SyncSeconds(toolGbk));
         std::filesystem::remove(toolGbk);
         return error;
       }},
  };
  Measure(state, sides);
  const TSide& program = sides[0];
  const TSide& tool = sides[1];
  ReportToolSync(state, toolSync, MedianOf(sides, "window_process"), MedianOf(sides, "gbak"));
  std::vector<double> pairs;
  for (size_t i = 0; i < program.Times.size() && i < tool.Times.size(); ++i) pairs.push_back(program.Times[i] / tool.Times[i]);
  state.counters["ratio"] = MedianOf(sides, "window_process") / MedianOf(sides, "gbak");
  state.counters["pair_ratio_median"] = benchdb::Median(pairs);
  state.counters["pair_ratio_max"] = pairs.empty() ? 0 : *std::max_element(pairs.begin(), pairs.end());
  state.counters["window_process_min_s"] = program.Times.empty() ? 0 : *std::min_element(program.Times.begin(), program.Times.end());
  state.counters["gbak_min_s"] = tool.Times.empty() ? 0 : *std::min_element(tool.Times.begin(), tool.Times.end());
  state.counters["window_run_s"] = benchdb::Median(runs);
  state.counters["report_lines"] = reportLines;
  state.counters["gbak_crashes"] = crashes;
}
// Five pairs after the untimed first runs, with the database made first: about a quarter of an hour. The
// same at 2,000,000 rows (a backup of some 3.5 s, where the program's start and end weigh more), in about
// a minute and a half.
BENCHMARK(BM_ProgramProcessMinute)->Arg(30000000)->Iterations(5)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ProgramProcessMinute)->Arg(2000000)->Iterations(5)->Unit(benchmark::kSecond)->UseRealTime();

// The program's start as its user sees it, against xmessage: from the process's start to its first
// painted window on the X server (Xvfb of scripts/bench.sh, or VORN_X11_DISPLAY / DISPLAY). The program is
// the built executable copied beside a db.gdb of its own, started with its user folders in a scratch
// folder; its first window is its main window with the login dialog over it (the database engine starts
// beside them and the password waits for it). xmessage shows one line of text and a button. Both are
// watched by the same observer (FirstWindow.h: the server's own report of every change to a new
// top-level window, whose pixels are then looked at), started in alternating order, and ended with
// SIGTERM before the next start. "ratio" is the program's median over xmessage's (the goal: at most 2).
// What each had used at that moment, read from /proc: "*_cpu_ms" its CPU time (all threads; counted in
// clock ticks of 10 ms, so only the medians say much) and "*_rss_mb" its resident memory, both medians.
static void BM_ProgramFirstWindowAgainstXmessage(benchmark::State& state) {
  const char* display = std::getenv("VORN_X11_DISPLAY");
  if (!display || !*display) display = std::getenv("DISPLAY");
  if (!display || !*display) {
    state.SkipWithError("no X display (set VORN_X11_DISPLAY or DISPLAY, e.g. under Xvfb)");
    return;
  }
  if (!FileExists("/usr/bin/xmessage")) {
    state.SkipWithError("no /usr/bin/xmessage");
    return;
  }
  PrepareProcessEnvironment();
  TProgramScratch scratch;
  const std::string programDir = scratch.Dir + "/program";
  for (const char* d : {"/program", "/home", "/config", "/data", "/state", "/registry"}) ForceDirectories(scratch.Dir + d);
  const std::string executable = programDir + "/vorn";
  std::filesystem::copy_file(VORN_PROGRAM_PATH, executable);
  CreateOwnDatabase(programDir + "/db.gdb");
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const char* drop : {"DISPLAY=", "HOME=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_STATE_HOME=", "VORN_REGISTRY_DIR="})
      replaced = replaced || entry.rfind(drop, 0) == 0;
    if (!replaced) env.push_back(entry);
  }
  env.push_back(std::string("DISPLAY=") + display);
  env.push_back("HOME=" + scratch.Dir + "/home");
  env.push_back("XDG_CONFIG_HOME=" + scratch.Dir + "/config");
  env.push_back("XDG_DATA_HOME=" + scratch.Dir + "/data");
  env.push_back("XDG_STATE_HOME=" + scratch.Dir + "/state");
  env.push_back("VORN_REGISTRY_DIR=" + scratch.Dir + "/registry");
  std::vector<double> cpu[2], rss[2];
  auto run = [&](int side, const std::vector<std::string>& argv, double& s) {
    firstwindow::TUsage usage;
    std::string error = firstwindow::TimeFirstPaintedWindow(display, argv, env, s, &usage);
    if (error.empty()) {
      cpu[side].push_back(usage.CpuSeconds * 1000);
      rss[side].push_back(usage.ResidentMB);
    }
    return error;
  };
  std::vector<benchruns::TSide> sides{
      {"program", [&](double& s) { return run(0, {executable}, s); }},
      {"xmessage", [&](double& s) { return run(1, {"/usr/bin/xmessage", "Vorn"}, s); }},
  };
  benchruns::Measure(state, sides);
  // The usage of the timed runs only: each side's untimed first run is left out, as its time is.
  for (int side = 0; side < 2; ++side)
    if (cpu[side].size() > sides[side].Times.size()) {
      cpu[side].erase(cpu[side].begin());
      rss[side].erase(rss[side].begin());
    }
  const double program = benchruns::MedianOf(sides, "program"), xmessage = benchruns::MedianOf(sides, "xmessage");
  state.counters["program_ms"] = program * 1000;
  state.counters["xmessage_ms"] = xmessage * 1000;
  state.counters["ratio"] = xmessage > 0 ? program / xmessage : 0;
  state.counters["program_cpu_ms"] = benchdb::Median(cpu[0]);
  state.counters["xmessage_cpu_ms"] = benchdb::Median(cpu[1]);
  state.counters["cpu_ratio"] = benchdb::Median(cpu[1]) > 0 ? benchdb::Median(cpu[0]) / benchdb::Median(cpu[1]) : 0;
  state.counters["program_rss_mb"] = benchdb::Median(rss[0]);
  state.counters["xmessage_rss_mb"] = benchdb::Median(rss[1]);
}
BENCHMARK(BM_ProgramFirstWindowAgainstXmessage)->Iterations(15)->Unit(benchmark::kMillisecond)->UseRealTime();

// The program's restore run against the server's own restore tool ("gbak -c -v -se") on the database of
// the backup benchmark: 2,000,000 rows (some 470 MB, a restore of 10 to 20 s here), and the 30,000,000 rows
// of the minute-long backup for a restore of about a minute (its database takes long to build; run it on
// its own with --benchmark_filter).
//
// Fair: the same backup file, made once by the program (its dated folder and BACKUPS row), restored by
// the same private server's service manager, verbose, every line handed to the client, into the same
// folder. The tool creates a new database (its file removed before each run); the program's run is the
// whole restore as the button starts it: the side copy of the database (a second link to it, nothing
// copied), the restore into "<db>.restoring" with every line into the report memo of a shown window,
// the check that the restored database opens and is online and that nobody else holds the old one, the
// swap, the side copy taking the name "<db>~" (the older one replaced) and the protocol's end. One untimed
// run of each first, then pairs with the order of the sides swapped from pair to pair. "ratio" is the
// median program run over the median tool run; "pair_ratio_median" and "pair_ratio_max" those of the
// pairs; "side_copy_linked" is 1 when the side copy after the last run is the database's earlier file
// itself.
static void BM_ProgramRestore(benchmark::State& state) {
  using namespace benchruns;
  const int rows = static_cast<int>(state.range(0));
  const char* server = nullptr;
  const char* password = nullptr;
  if (!PrivateServer(state, server, password)) return;
  PrepareProcessEnvironment();
  TProgramScratch scratch;
  const std::string programDir = scratch.Dir + "/program", dbDir = scratch.Dir + "/databases",
                    backups = scratch.Dir + "/backups", toolDir = scratch.Dir + "/tool", out = scratch.Dir + "/out";
  for (const std::string& d : {programDir, dbDir, backups, toolDir}) {
    ForceDirectories(d);
    std::filesystem::permissions(d, std::filesystem::perms::all);
  }
  const std::string db = dbDir + "/bench.gdb", toolDb = toolDir + "/bench.gdb";
  benchdb::CreateDatabase(std::string(server) + ":" + db, rows, false, password);
  CreateOwnDatabase(programDir + "/db.gdb");

  headless::Init(1280, 800);
  SetClock(nullptr);
  StartUnits({&VornUnit});
  InstallDialogs();
  auto* form = New<TForm>(Application, 0);
  form->SetBounds(0, 0, 800, 600);
  auto* memo = New<TcxMemo>(form);
  memo->SetParent(form);
  memo->SetAlign(alClient);
  memo->Properties()->SetScrollBars(ssVertical);
  form->Show();
  Application->ProcessMessages();

  BenchWindow window;
  TdmMain* module = New<TdmMain>(nullptr);
  ConfigureProject(module, &window, programDir, backups, dbDir, server, password);
  module->Report().SetLines(memo->Lines());
  // The backup both sides restore, made by the program; its file checked on the restore list.
  module->BackupDatabases(0);
  std::string gbk, setupError;
  for (const auto& e : std::filesystem::directory_iterator(backups))
    if (e.is_directory()) gbk = e.path().string() + "/bench.gdb.gbk";
  if (gbk.empty() || !std::filesystem::exists(gbk) || !window.Messages.empty()) {
    setupError = "the backup for the restores was not made";
  } else {
    module->qBackups->First();
    module->FillFileList(ExtractFileDir(gbk), "*.gbk");
    module->mdDbFiles->First();
    module->mdDbFiles->Edit();
    module->mdDbFiles->FieldByName("check")->SetAsBoolean(true);
    module->mdDbFiles->Post();
  }

  int crashes = 0;
  std::vector<double> toolSync;
  ino_t earlier = 0;
  std::vector<TSide> sides{
      {"program",
       [&](double& s) {
         if (!setupError.empty()) return setupError;
         memo->Lines()->Clear();
         struct stat st {};
         ::stat(db.c_str(), &st);
         earlier = st.st_ino;
         const auto t0 = std::chrono::steady_clock::now();
         module->RestoreDatabases();
         s = Seconds(t0);
         if (!window.Messages.empty()) return std::string("the run said: ") + window.Messages.front();
         const String text = VarToStr(memo->EditValue());
         if (text.find("Восстановление успешно завершено!") == String::npos ||
             text.find("gbak:finishing, closing, and going home") == String::npos)
           return "the restore failed: " + text.substr(0, 600);
         return std::string();
       }},
      {"gbak",
       [&](double& s) {
         const std::string error = RunBackupProgram(
             {"gbak", "-c", "-v", "-se", std::string(server) + ":service_mgr", gbk, toolDb, "-user", "SYSDBA",
              "-password", password},
             "finishing, closing, and going home", toolDb, out, s, crashes);
         if (error.empty()) toolSync.push_back(SyncSeconds(toolDb));
         std::filesystem::remove(toolDb);
         return error;
       }},
  };
  Measure(state, sides);
  const TSide& program = sides[0];
  const TSide& tool = sides[1];
  ReportToolSync(state, toolSync, MedianOf(sides, "program"), MedianOf(sides, "gbak"));
  std::vector<double> pairs;
  for (size_t i = 0; i < program.Times.size() && i < tool.Times.size(); ++i) pairs.push_back(program.Times[i] / tool.Times[i]);
  state.counters["ratio"] = MedianOf(sides, "program") / MedianOf(sides, "gbak");
  state.counters["pair_ratio_median"] = benchdb::Median(pairs);
  state.counters["pair_ratio_max"] = pairs.empty() ? 0 : *std::max_element(pairs.begin(), pairs.end());
  struct stat copy {};
  state.counters["side_copy_linked"] = ::stat((db + "~").c_str(), &copy) == 0 && copy.st_ino == earlier ? 1 : 0;
  state.counters["gbak_crashes"] = crashes;

  module->Free();
  Application->DestroyComponents();
  FinishUnits();
  headless::Shutdown();
}
BENCHMARK(BM_ProgramRestore)->Arg(2000000)->Iterations(5)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ProgramRestore)->Arg(30000000)->Iterations(5)->Unit(benchmark::kSecond)->UseRealTime();

namespace {
// The rows of table T of a database on the private server, read by isql (untimed); -1 when unreadable.
int64_t ServerRows(const std::string& server, const std::string& password, const std::string& db,
                   const std::string& scratch) {
  const std::string script = scratch + "/count.sql", out = scratch + "/count.out";
  std::ofstream(script) << "set heading off;\nselect count(*) from t;\n";
  const benchruns::TRun run = benchruns::Spawn(
      {"isql-fb", "-q", "-user", "SYSDBA", "-password", password, "-i", script, server + ":" + db}, out);
  if (!benchruns::Succeeded(run)) return -1;
  std::istringstream text(run.Output);
  int64_t rows = -1;
  text >> rows;
  return text ? rows : -1;
}
}  // namespace

// The whole program restoring a backup against the server's own restore tool, each started as a process
// for every run: the program as its user starts it (app_restore_runner: the main window, the login, the
// restore page listing the newest backup's files, every file marked, the restore button, every line into
// the report memo, the window closed, the engine shut down) and "gbak -c -v -se" naming the same backup
// file, timed alike from the process's start to its exit. 2,000,000 rows (a backup of some 113 MB, a
// restore of about 10 s), and 30,000,000 rows (below). The second argument 1 makes the project a local one:
// the program restores through the engine in its own process, and the tool is "gbak -c -v" run on the
// files, through the engine in its own process too.
//
// Fair: the database and its backup are made once, in the benchmark's own folder, by the program (its
// dated folder and BACKUPS row); both sides restore that one file through the same private server's
// service manager (a local project: each through the engine in its own process), verbose, every output
// line handed to the client, into the same folder. The tool creates a new database (its file removed
// after each run); the program's run is its whole restore: the
// check of the backup file, the side copy of the database (a second link), the restore into
// "<db>.restoring" (written out to the disk while the server restores it), the check that the restored
// database opens and is online, the wait for it to be on the disk, the swap, its names on the disk and
// the protocol's end, the older side copy let go (its blocks freed while the process ends). The tool
// leaves its file to the system's writing: "gbak_sync_s" is what an fdatasync of it takes right after its
// run and "gbak_remove_s" what removing it then takes (both untimed); "ratio_if_tool_synced" is the ratio
// with the first added, "ratio_like_for_like" with both (each side then makes one file durable and frees
// one a run). One untimed run of each first (the server's and the file cache warm for both), then
// pairs with the order of the sides swapped from pair to pair. After every run, untimed, the restored
// database's rows are counted. "ratio" is the median program run over the median tool run;
// "pair_ratio_median" and "pair_ratio_max" those of the pairs, "pairN_*_s" each pair's two times.
static void BM_ProgramRestoreProcess(benchmark::State& state) {
  using namespace benchruns;
  const int rows = static_cast<int>(state.range(0));
  const bool local = state.range(1) != 0;
  const char* server = nullptr;
  const char* password = nullptr;
  if (!PrivateServer(state, server, password)) return;
  PrepareProcessEnvironment();
  TProgramScratch scratch;
  const std::string dbDir = scratch.Dir + "/databases", backups = scratch.Dir + "/backups",
                    toolDir = scratch.Dir + "/tool", out = scratch.Dir + "/out", windowDir = scratch.Dir + "/window";
  for (const std::string& d : {dbDir, backups, toolDir, windowDir}) {
    ForceDirectories(d);
    std::filesystem::permissions(d, std::filesystem::perms::all);
  }
  const std::string db = dbDir + "/bench.gdb", toolDb = toolDir + "/bench.gdb";
  benchdb::CreateDatabase(std::string(server) + ":" + db, rows, false, password);
  CreateOwnDatabase(windowDir + "/db.gdb");
  // The project and the backup, made by the program in its folder, which is then let go: the runner's
  // process opens it on its own.
  std::string gbk, setupError;
  headless::Init(1280, 800);
  StartUnits({&VornUnit});
  InstallDialogs();
  {
    BenchWindow window;
    TdmMain* own = New<TdmMain>(nullptr);
    ConfigureProject(own, &window, windowDir, backups, dbDir, server, password, !local);
    own->BackupDatabases(0);
    if (!window.Messages.empty()) setupError = "the backup said: " + window.Messages.front();
    own->Free();
  }
  Application->DestroyComponents();
  FinishUnits();
  headless::Shutdown();
  for (const auto& e : std::filesystem::directory_iterator(backups))
    if (e.is_directory()) gbk = e.path().string() + "/bench.gdb.gbk";
  if (setupError.empty() && (gbk.empty() || !std::filesystem::exists(gbk))) setupError = "the backup was not made";

  int crashes = 0;
  std::vector<double> runs, toolSync, toolRemove;
  double reportLines = 0;
  std::string wrongRows;
  auto checkRows = [&](const std::string& which, const std::string& path) {
    const int64_t found = ServerRows(server, password, path, scratch.Dir);
    if (found != rows && wrongRows.empty())
      wrongRows = which + " restored " + std::to_string(found) + " rows of " + std::to_string(rows);
  };
  std::vector<TSide> sides{
      {"window_process",
       [&](double& s) {
         if (!setupError.empty()) return setupError;
         const std::string error =
             RunBackupProgram({VORN_APP_RESTORE_RUNNER, windowDir}, kRunnerEnd, backups + "/none", out + ".window", s, crashes);
         std::ifstream printed(out + ".window");
         double run = 0;
         std::string unit;
         if (printed >> run >> unit >> reportLines) runs.push_back(run);
         if (std::getenv("VORN_RUNNER_PHASES")) {
           std::ifstream again(out + ".window");
           std::fprintf(stderr, "%.3f s: %s", s, std::string(std::istreambuf_iterator<char>(again), {}).c_str());
         }
         if (error.empty()) checkRows("the program", db);
         return error.empty() ? wrongRows : error;
       }},
      {"gbak",
       [&](double& s) {
         if (!setupError.empty()) return setupError;
         const std::vector<std::string> tool =
             local ? std::vector<std::string>{"gbak", "-c", "-v", gbk, toolDb, "-user", "SYSDBA"}
                   : std::vector<std::string>{"gbak", "-c", "-v", "-se", std::string(server) + ":service_mgr", gbk,
                                              toolDb, "-user", "SYSDBA", "-password", password};
         const std::string error =
             RunBackupProgram(tool, "finishing, closing, and going home", toolDb, out, s, crashes);
         if (error.empty()) toolSync.push_back(SyncSeconds(toolDb));
         if (error.empty()) checkRows("the tool", toolDb);
         // Removed once on the disk: what the program's run pays when it lets go of the older side copy.
         const auto removing = std::chrono::steady_clock::now();
         std::filesystem::remove(toolDb);
         if (error.empty()) toolRemove.push_back(Seconds(removing));
         return error.empty() ? wrongRows : error;
       }},
  };
  Measure(state, sides);
  const TSide& program = sides[0];
  const TSide& tool = sides[1];
  std::vector<double> pairs;
  for (size_t i = 0; i < program.Times.size() && i < tool.Times.size(); ++i) {
    pairs.push_back(program.Times[i] / tool.Times[i]);
    state.counters["pair" + std::to_string(i + 1) + "_program_s"] = program.Times[i];
    state.counters["pair" + std::to_string(i + 1) + "_gbak_s"] = tool.Times[i];
  }
  state.counters["ratio"] = MedianOf(sides, "window_process") / MedianOf(sides, "gbak");
  state.counters["pair_ratio_median"] = benchdb::Median(pairs);
  state.counters["pair_ratio_max"] = pairs.empty() ? 0 : *std::max_element(pairs.begin(), pairs.end());
  ReportToolSync(state, toolSync, MedianOf(sides, "window_process"), MedianOf(sides, "gbak"));
  if (!toolSync.empty() && !toolRemove.empty()) {
    const double remove = benchdb::Median(toolRemove);
    state.counters["gbak_remove_s"] = remove;
    state.counters["ratio_like_for_like"] =
        MedianOf(sides, "window_process") / (MedianOf(sides, "gbak") + benchdb::Median(toolSync) + remove);
  }
  state.counters["window_run_s"] = benchdb::Median(runs);
  state.counters["report_lines"] = reportLines;
  state.counters["gbak_crashes"] = crashes;
  struct stat st {};
  state.counters["backup_mb"] = ::stat(gbk.c_str(), &st) == 0 ? static_cast<double>(st.st_size) / 1e6 : 0;
  double load[3] = {};
  if (getloadavg(load, 3) > 0) state.counters["load_1min"] = load[0];
}
// Five pairs after the untimed first runs.
BENCHMARK(BM_ProgramRestoreProcess)->Args({2000000, 0})->Iterations(5)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ProgramRestoreProcess)->Args({2000000, 1})->Iterations(5)->Unit(benchmark::kSecond)->UseRealTime();
// The 30,000,000 rows of the minute-long backup (a 1.7 GB backup, a restore of minutes): the program's
// start and end and its checks around the restore (traced at 2,000,000 rows: some 0.4 s to start, 0.1 s of
// checks and records before the engine starts, 0.15 s of checks after it, on a machine at load 5 to 15)
// weigh as they do for a user's large database. Its database takes long to build: run it on its own with --benchmark_filter.
BENCHMARK(BM_ProgramRestoreProcess)->Args({30000000, 0})->Iterations(4)->Unit(benchmark::kSecond)->UseRealTime();

#pragma once
// Timed runs for the benchmarks that compare a backup of ours with the server's own backup tool: a
// program started directly (no shell) with its output captured, a crash at exit after complete output
// repeated and counted, and sides measured in turn, each figure the median of its runs.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "BenchDb.h"

extern char** environ;

namespace benchruns {

inline constexpr int kCrashRetries = 3;
using benchdb::Median;
using benchdb::Seconds;

struct TRun {
  int Status = -1;  // as from waitpid
  double Seconds = 0;
  double Cpu = 0;  // the process's user and system time, its threads' included
  std::string Output;
};

// The CPU time of the program the last RunBackupProgram timed, and the private server's CPU time during it
// (-1 when it cannot be read): figures of the work itself, which a busy machine stretches in wall time but
// not in CPU time.
inline double& LastChildCpu() {
  static double cpu = 0;
  return cpu;
}
inline double& LastServerCpu() {
  static double cpu = -1;
  return cpu;
}

// Starts argv directly (no shell), its standard output and error into one file, and waits for it.
inline TRun Spawn(const std::vector<std::string>& argv, const std::string& outputFile) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  TRun run;
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  rusage usage {};
  if (rc == 0) wait4(pid, &run.Status, 0, &usage);
  run.Seconds = Seconds(t0);
  run.Cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  std::ifstream in(outputFile);
  std::stringstream text;
  text << in.rdbuf();
  run.Output = text.str();
  return run;
}

// The CPU time the private server (VORN_FB_SERVER_PID, from scripts/bench.sh) has used, all its threads;
// -1 when it cannot be read. A run's share is the difference around it: the server does both sides' work.
inline double ServerCpuSeconds() {
  const char* pid = std::getenv("VORN_FB_SERVER_PID");
  if (!pid || !*pid) return -1;
  std::ifstream stat(std::string("/proc/") + pid + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return -1;
  // The fields after the command's name (which may hold blanks) in parentheses: utime and stime are the
  // 12th and 13th of them.
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  double ticks = 0;
  for (int i = 1; i <= 13 && fields >> field; ++i)
    if (i >= 12) ticks += std::stod(field);
  return fields ? ticks / static_cast<double>(sysconf(_SC_CLK_TCK)) : -1;
}

// The seconds an fdatasync of the file takes right after a run wrote it (-1 when it cannot be opened): what
// making the server's tool's output durable would have added to its run. The program's runs put what
// they made on the disk before they say it is done (overlapped with the server's work); the tool does not.
inline double SyncSeconds(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  const auto t0 = std::chrono::steady_clock::now();
  const int synced = ::fdatasync(fd);
  const double seconds = Seconds(t0);
  ::close(fd);
  return synced == 0 ? seconds : -1;
}

inline bool Succeeded(const TRun& run) { return WIFEXITED(run.Status) && WEXITSTATUS(run.Status) == 0; }

inline std::string Describe(const TRun& run) {
  const std::string how = WIFSIGNALED(run.Status) ? "signal " + std::to_string(WTERMSIG(run.Status))
                                                  : "exit code " + std::to_string(WEXITSTATUS(run.Status));
  return how + ": " + run.Output.substr(0, 300);
}

// The last line of the tool's verbose output, and the runner's only one: the backup is complete once it
// has been written.
inline const char* const kToolEnd = "committing, and finishing";
inline const char* const kRunnerEnd = " lines\n";

// One timed run of a program that backs up into backupFile; a crash after its output ended (a fault of
// the embedded engine's shutdown at exit, seen with the tool and the runner alike) is repeated and
// counted. Empty error on success.
inline std::string RunBackupProgram(const std::vector<std::string>& argv, const char* endMarker,
                             const std::string& backupFile, const std::string& outputFile, double& seconds,
                             int& crashes) {
  for (int attempt = 0; attempt <= kCrashRetries; ++attempt) {
    std::filesystem::remove(backupFile);
    const double server = ServerCpuSeconds();
    const TRun run = Spawn(argv, outputFile);
    const double serverAfter = ServerCpuSeconds();
    const bool ended = run.Output.find(endMarker) != std::string::npos;
    if (Succeeded(run) && ended) {
      seconds = run.Seconds;
      LastChildCpu() = run.Cpu;
      LastServerCpu() = server >= 0 && serverAfter >= server ? serverAfter - server : -1;
      return {};
    }
    if (!ended || !WIFSIGNALED(run.Status)) return argv[0] + " failed, " + Describe(run);
    ++crashes;
  }
  return argv[0] + " crashed at exit on every retry";
}

// With VORN_RUNNER_PHASES set, a line on standard error as a side's run starts and ends: the monotonic
// clock (perf's timestamps use it too), the kernel's dirty and writeback memory and the load, so that a
// cost one run leaves to the next (pages still to be written, a file still being freed) shows.
inline void NoteRun(const std::string& side, const char* what) {
  if (!std::getenv("VORN_RUNNER_PHASES")) return;
  timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  long dirty = -1, writeback = -1;
  std::ifstream meminfo("/proc/meminfo");
  for (std::string line; std::getline(meminfo, line);) {
    long kb = 0;
    if (std::sscanf(line.c_str(), "Dirty: %ld", &kb) == 1) dirty = kb / 1024;
    if (std::sscanf(line.c_str(), "Writeback: %ld", &kb) == 1) writeback = kb / 1024;
  }
  double load[1] = {};
  getloadavg(load, 1);
  std::fprintf(stderr, "[%.3f] %s %s: dirty %ld MB, writeback %ld MB, load %.1f, server CPU %.2f s\n",
               static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9, side.c_str(), what, dirty, writeback, load[0],
               ServerCpuSeconds());
}

// Runs the named sides once untimed (first opens, file cache), then once each per iteration in an order
// rotated each iteration; reports each side's median seconds and every ratio asked for.
struct TSide {
  TSide(std::string name, std::function<std::string(double&)> run) : Name(std::move(name)), Run(std::move(run)) {}
  std::string Name;
  std::function<std::string(double&)> Run;  // error text, or empty with the seconds set
  std::vector<double> Times;
  std::vector<double> Cpu;        // of the program a run timed as a process (RunBackupProgram)
  std::vector<double> ServerCpu;  // of the private server meanwhile, where it can be read
};

inline void Measure(benchmark::State& state, std::vector<TSide>& sides) {
  double unused = 0;
  for (TSide& side : sides) {
    NoteRun(side.Name, "starts (untimed)");
    std::string error = side.Run(unused);
    NoteRun(side.Name, "ended");
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  size_t rotation = 0;
  for (auto _ : state) {
    for (size_t k = 0; k < sides.size(); ++k) {
      TSide& side = sides[(k + rotation) % sides.size()];
      double seconds = 0;
      NoteRun(side.Name, "starts");
      LastChildCpu() = 0;
      LastServerCpu() = -1;
      std::string error = side.Run(seconds);
      NoteRun(side.Name, "ended");
      if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
      }
      side.Times.push_back(seconds);
      if (LastChildCpu() > 0) side.Cpu.push_back(LastChildCpu());
      if (LastServerCpu() >= 0) side.ServerCpu.push_back(LastServerCpu());
    }
    ++rotation;
  }
  for (const TSide& side : sides) {
    state.counters[side.Name + "_s"] = Median(side.Times);
    if (!side.Cpu.empty()) state.counters[side.Name + "_cpu_s"] = Median(side.Cpu);
    if (!side.ServerCpu.empty()) state.counters[side.Name + "_server_cpu_s"] = Median(side.ServerCpu);
  }
}

inline double MedianOf(const std::vector<TSide>& sides, const std::string& name) {
  for (const TSide& side : sides)
    if (side.Name == name) return Median(side.Times);
  return 0;
}

inline const char* Env(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

// The private server scripts/bench.sh starts (its name and SYSDBA's password); false, with the benchmark
// skipped, when there is none.
inline bool PrivateServer(benchmark::State& state, const char*& server, const char*& password) {
  server = Env("VORN_FB_SERVER");
  password = Env("VORN_FB_SERVER_PASSWORD");
  if (server && password) return true;
  state.SkipWithError("no private server: run through scripts/bench.sh");
  for (auto _ : state) {
  }
  return false;
}
// The server's own verbose backup through the service manager of `server`, as SYSDBA with password.
inline std::string RunServerBackupTool(const std::string& server, const std::string& password,
                                       const std::string& database, const std::string& backupFile,
                                       const std::string& outputFile, double& seconds, int& crashes) {
  return RunBackupProgram({"gbak", "-b", "-v", "-se", server + ":service_mgr", database, backupFile, "-user", "SYSDBA",
                           "-password", password},
                          kToolEnd, backupFile, outputFile, seconds, crashes);
}

}  // namespace benchruns

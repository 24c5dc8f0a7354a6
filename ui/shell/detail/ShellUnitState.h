#pragma once
// The shell unit's one state object: the folder watcher (one inotify descriptor and its thread for the
// whole process), the sort mutex and the built-in image lists.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "winapi/Windows.h"

namespace cx_shell_detail {

class TcxShellWatcher {
public:
  TcxShellWatcher();
  ~TcxShellWatcher();
  TcxShellWatcher(const TcxShellWatcher&) = delete;
  TcxShellWatcher& operator=(const TcxShellWatcher&) = delete;
  // A registration number (0 when the folder cannot be watched).
  int32_t Add(const std::string& path, HWND wnd, UINT message);
  void Remove(int32_t id);

private:
  struct Watch {
    int Wd;
    HWND Wnd;
    UINT Message;
  };
  void Run();

  int FNotify = -1;
  int FWake = -1;
  std::mutex FMutex;
  std::map<int32_t, Watch> FWatches;
  int32_t FLastID = 0;
  std::thread FThread;
};

class TcxShellUnitState {
public:
  ~TcxShellUnitState();
  TcxShellWatcher& Watcher();
  std::mutex SortMutex;
  HIMAGELIST SmallImages = nullptr;
  HIMAGELIST LargeImages = nullptr;

private:
  std::mutex FWatcherMutex;
  std::unique_ptr<TcxShellWatcher> FWatcher;  // made on the first registration
};

// Null while the unit is not started.
TcxShellUnitState* ShellState();

}  // namespace cx_shell_detail

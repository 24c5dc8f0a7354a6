#pragma once
// The moment a program's first window shows painted content on an X server, seen from outside as any
// user sees it: the start-up benchmark starts a program and waits for it here.
#include <string>
#include <vector>

namespace firstwindow {

// What the program had used when its window showed painted content, read from /proc as it stood then.
struct TUsage {
  double CpuSeconds = 0;  // user and system time of all its threads, ended ones included (in clock ticks)
  double ResidentMB = 0;  // resident memory then (VmRSS)
};

// Starts `argv` (argv[0] the executable's path) with the environment `env` and waits until one of its
// top-level windows on `display` shows painted content: a window that is mapped and whose pixels are no
// longer all of one colour (the background the server fills a new window with). Each change the server
// reports on a window (the DAMAGE extension) has its pixels looked at; nothing is polled. Then the program
// is sent SIGTERM and waited for (SIGKILL after 30 s). `seconds` is the time from the start to the painted
// window, `usage` (when given) what the program had used by then. Empty on success, else why not.
std::string TimeFirstPaintedWindow(const std::string& display, const std::vector<std::string>& argv,
                                   const std::vector<std::string>& env, double& seconds, TUsage* usage = nullptr);

}  // namespace firstwindow

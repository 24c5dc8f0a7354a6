// The observer of the start-up benchmark: an X client of its own that watches the root window for new
// top-level windows and asks the server (DAMAGE) to say when each one changes. The extension's client
// library is loaded at run time (its few calls are declared here), so that the benchmark needs no headers
// beyond Xlib's.
#include "FirstWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

namespace firstwindow {
namespace {

using Damage = XID;
// The extension's client calls (libXdamage) and its event, as its protocol defines them.
using QueryExtensionFn = Bool (*)(Display*, int*, int*);
using CreateFn = Damage (*)(Display*, Drawable, int);
using SubtractFn = void (*)(Display*, Damage, XID, XID);
constexpr int kReportNonEmpty = 3;
struct DamageNotifyEvent {
  int type;
  unsigned long serial;
  Bool send_event;
  Display* display;
  Drawable drawable;
  Damage damage;
  int level;
  Bool more;
  Time timestamp;
  XRectangle area;
  XRectangle geometry;
};

struct DamageLibrary {
  void* Handle = nullptr;
  QueryExtensionFn QueryExtension = nullptr;
  CreateFn Create = nullptr;
  SubtractFn Subtract = nullptr;
  bool Load() {
    if (Handle) return true;
    Handle = dlopen("libXdamage.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!Handle) return false;
    QueryExtension = reinterpret_cast<QueryExtensionFn>(dlsym(Handle, "XDamageQueryExtension"));
    Create = reinterpret_cast<CreateFn>(dlsym(Handle, "XDamageCreate"));
    Subtract = reinterpret_cast<SubtractFn>(dlsym(Handle, "XDamageSubtract"));
    return QueryExtension && Create && Subtract;
  }
};

DamageLibrary& Library() {
  static DamageLibrary library;
  return library;
}

// Windows may go away while they are looked at: their errors are expected.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// Whether the window is shown on the screen with something drawn: its pixels are not all of one colour.
bool Painted(Display* dpy, Window w) {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(dpy, w, &a) || a.map_state != IsViewable || a.c_class != InputOutput) return false;
  const int sw = DisplayWidth(dpy, DefaultScreen(dpy)), sh = DisplayHeight(dpy, DefaultScreen(dpy));
  // Only the part on the screen can be read.
  const int x0 = a.x < 0 ? -a.x : 0, y0 = a.y < 0 ? -a.y : 0;
  const int x1 = a.x + a.width > sw ? sw - a.x : a.width, y1 = a.y + a.height > sh ? sh - a.y : a.height;
  if (x1 - x0 < 8 || y1 - y0 < 8) return false;
  XImage* image = XGetImage(dpy, w, x0, y0, static_cast<unsigned>(x1 - x0), static_cast<unsigned>(y1 - y0), AllPlanes, ZPixmap);
  if (!image) return false;
  bool varied = false;
  const unsigned long first = XGetPixel(image, 0, 0);
  if (image->bits_per_pixel == 32) {
    const uint32_t mask = image->depth >= 32 ? 0xFFFFFFFFu : ((1u << image->depth) - 1);
    for (int y = 0; y < image->height && !varied; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(image->data + static_cast<size_t>(y) * image->bytes_per_line);
      for (int x = 0; x < image->width; ++x)
        if ((row[x] & mask) != (first & mask)) {
          varied = true;
          break;
        }
    }
  } else {
    for (int y = 0; y < image->height && !varied; ++y)
      for (int x = 0; x < image->width; ++x)
        if (XGetPixel(image, x, y) != first) {
          varied = true;
          break;
        }
  }
  XDestroyImage(image);
  return varied;
}

// A busy server may turn a connection away for a moment (its queue of new connections full while it
// works): the observer asks again, a little later each time, for up to 30 s before it gives up.
Display* OpenDisplayPatiently(const std::string& display) {
  const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (int pause = 10;; pause = std::min(pause * 2, 500)) {
    if (Display* dpy = XOpenDisplay(display.c_str())) return dpy;
    if (std::chrono::steady_clock::now() > due) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(pause));
  }
}

// The process's CPU time (/proc/<pid>/stat: utime and stime, the 14th and 15th fields, counted after the
// command's closing parenthesis, which may itself contain blanks) and its resident memory (/proc/<pid>/status).
TUsage ReadUsage(pid_t pid) {
  TUsage u;
  const std::string proc = "/proc/" + std::to_string(pid);
  std::ifstream stat(proc + "/stat");
  std::string line;
  if (std::getline(stat, line)) {
    const size_t close = line.rfind(')');
    if (close != std::string::npos) {
      std::istringstream fields(line.substr(close + 1));
      std::string field;
      unsigned long long utime = 0, stime = 0;
      // After the parenthesis: state (3), ppid (4) ... utime (14), stime (15).
      for (int n = 3; n <= 15 && (fields >> field); ++n) {
        if (n == 14) utime = std::stoull(field);
        if (n == 15) stime = std::stoull(field);
      }
      u.CpuSeconds = static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
  }
  std::ifstream status(proc + "/status");
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) u.ResidentMB = std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  return u;
}

void EndProgram(pid_t pid) {
  kill(pid, SIGTERM);
  const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > due) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

std::string TimeFirstPaintedWindow(const std::string& display, const std::vector<std::string>& argv,
                                   const std::vector<std::string>& env, double& seconds, TUsage* usage) {
  DamageLibrary& damage = Library();
  if (!damage.Load()) return "no libXdamage.so.1";
  Display* dpy = OpenDisplayPatiently(display);
  if (!dpy) return "cannot open display " + display + " (tried for 30 s)";
  int eventBase = 0, errorBase = 0;
  if (!damage.QueryExtension(dpy, &eventBase, &errorBase)) {
    XCloseDisplay(dpy);
    return "the X server has no DAMAGE extension";
  }
  XErrorHandler previous = XSetErrorHandler(&IgnoreErrors);
  const Window root = DefaultRootWindow(dpy);
  XSelectInput(dpy, root, SubstructureNotifyMask);
  XSync(dpy, False);

  std::vector<std::string> args = argv, environment = env;
  std::vector<char*> argp, envp;
  for (std::string& a : args) argp.push_back(a.data());
  argp.push_back(nullptr);
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  // The program too may be turned away by a busy server: one that ends before it made any window is
  // started again (twice at most), its time counted from its last start.
  std::string error;
  pid_t pid = -1;
  bool painted = false;
  for (int attempt = 0; attempt < 3 && !painted; ++attempt) {
    error.clear();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    const int failed = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
      pid = -1;
      error = "cannot start " + args[0] + ": " + std::strerror(failed);
      break;
    }

    std::map<Window, Damage> watched;
    bool madeWindow = false;
    const auto due = start + std::chrono::seconds(60);
    while (error.empty() && !painted) {
      if (XPending(dpy) == 0) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
          pid = -1;
          error = "the program ended before it showed a window";
          if (!madeWindow) error += " (it made none: the display turned it away?)";
          break;
        }
        if (std::chrono::steady_clock::now() > due) {
          error = "no painted window within 60 s";
          break;
        }
        pollfd p{ConnectionNumber(dpy), POLLIN, 0};
        poll(&p, 1, 20);
        continue;
      }
      XEvent e;
      XNextEvent(dpy, &e);
      Window check = 0;
      if (e.type == CreateNotify && e.xcreatewindow.parent == root) {
        const Window w = e.xcreatewindow.window;
        madeWindow = true;
        XWindowAttributes a{};
        if (XGetWindowAttributes(dpy, w, &a) && a.c_class == InputOutput && !watched.count(w))
          watched[w] = damage.Create(dpy, w, kReportNonEmpty);
        check = w;
      } else if (e.type == MapNotify && e.xmap.event == root) {
        check = e.xmap.window;
      } else if (e.type == eventBase) {
        const auto& d = reinterpret_cast<const DamageNotifyEvent&>(e);
        damage.Subtract(dpy, d.damage, None, None);  // told again at the next change
        check = d.drawable;
      }
      if (check && watched.count(check) && Painted(dpy, check)) {
        painted = true;
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (usage) *usage = ReadUsage(pid);
      }
    }
    if (painted || madeWindow || pid > 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  if (pid > 0) EndProgram(pid);
  XSelectInput(dpy, root, NoEventMask);
  XSync(dpy, True);
  XSetErrorHandler(previous);
  XCloseDisplay(dpy);
  return error;
}

}  // namespace firstwindow

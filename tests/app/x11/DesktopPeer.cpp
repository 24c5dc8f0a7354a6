#include "DesktopPeer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace desktop {

namespace {

::Display* D(void* p) { return static_cast<::Display*>(p); }

std::string TitleOf(::Display* d, ::Window w) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  const Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
  if (XGetWindowProperty(d, w, netName, 0, 4096, False, AnyPropertyType, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
    if (!title.empty()) return title;
  }
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    title = name;
    XFree(name);
  }
  return title;
}

}  // namespace

Desktop::Desktop(const char* display) : display_(XOpenDisplay(display)) {}

Desktop::~Desktop() {
  if (display_) XCloseDisplay(D(display_));
}

std::vector<TopWindow> Desktop::Windows(const char* instance) {
  std::vector<TopWindow> found;
  ::Display* d = D(display_);
  if (!d) return found;
  XSync(d, False);
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return found;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable || a.override_redirect) continue;
    XClassHint hint{};
    if (!XGetClassHint(d, children[i], &hint)) continue;
    const bool ours = hint.res_name && std::strcmp(hint.res_name, instance) == 0;
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    if (!ours) continue;
    found.push_back(TopWindow{children[i], TitleOf(d, children[i]), a.x, a.y, a.width, a.height});
  }
  if (children) XFree(children);
  return found;
}

bool Desktop::RequestClose(unsigned long window) {
  ::Display* d = D(display_);
  if (!d) return false;
  const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
  const Atom deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
  Atom* list = nullptr;
  int count = 0;
  bool takesPart = false;
  if (XGetWMProtocols(d, window, &list, &count)) {
    for (int i = 0; i < count; ++i) takesPart = takesPart || list[i] == deleteWindow;
    XFree(list);
  }
  if (!takesPart) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.display = d;
  e.xclient.window = window;
  e.xclient.message_type = protocols;
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(deleteWindow);
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, window, False, NoEventMask, &e);
  XFlush(d);
  return true;
}

unsigned long Desktop::Focused() {
  ::Display* d = D(display_);
  if (!d) return 0;
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(d, &focus, &revert);
  return focus == PointerRoot ? 0 : focus;
}

PrivateXServer::PrivateXServer(int width, int height) {
  int fds[2];
  if (pipe(fds) != 0) return;
  // The write end goes to the server (it names its display there once it listens); the read end stays.
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  std::string fd = std::to_string(fds[1]);
  std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  std::string program = "Xvfb", displayFd = "-displayfd", screenOpt = "-screen", zero = "0", nolisten = "-nolisten",
              tcp = "tcp", noreset = "-noreset";
  char* argv[] = {program.data(), displayFd.data(), fd.data(), screenOpt.data(), zero.data(), screen.data(),
                  nolisten.data(), tcp.data(), noreset.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int started = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (started != 0) {
    close(fds[0]);
    return;
  }
  pid_ = pid;
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  // Up to 20 s: the machine may be busy.
  for (int waited = 0; waited < 200 && number.find('\n') == std::string::npos; ++waited) {
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[32];
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    number.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  const size_t end = number.find('\n');
  if (end != std::string::npos && end > 0) display_ = ":" + number.substr(0, end);
}

PrivateXServer::~PrivateXServer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace desktop

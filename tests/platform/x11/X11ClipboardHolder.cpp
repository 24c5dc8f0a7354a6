// Other programs that hold the CLIPBOARD selection, for the clipboard's tests (see X11ClipboardHolder.h).

#include "X11ClipboardHolder.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace x11clip {

namespace {
Display* D(void* d) { return static_cast<Display*>(d); }
}  // namespace

// ---- Holder ------------------------------------------------------------------------------------------

Holder::Holder(const char* display) : display_(XOpenDisplay(display)) {
  // Without a connection no thread is started; Close() then has nothing to join, and Ok() tells
  // the caller. Copy() must not be called in that state.
  if (!display_) return;
  Display* d = D(display_);
  // Its first resource: a program that connects after it has gone, on the number the server gave it,
  // makes the same window (see the test of a new holder on a gone one's window).
  window_ = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  clipboard_ = XInternAtom(d, "CLIPBOARD", False);
  utf8_ = XInternAtom(d, "UTF8_STRING", False);
  targets_ = XInternAtom(d, "TARGETS", False);
  incr_ = XInternAtom(d, "INCR", False);
  XSync(d, False);
  // Started last: Run() uses the window and the atoms set above without taking the lock for them.
  thread_ = std::thread([this] { Run(); });
}

Holder::~Holder() { Close(); }

// The thread is joined before the connection closes, since Run() uses it until it sees the flag.
// The null pointer then makes a second call, such as the destructor's after an explicit Close(),
// do nothing.
void Holder::Close() {
  if (!display_) return;
  stop_ = true;
  thread_.join();
  XCloseDisplay(D(display_));
  display_ = nullptr;
}

void Holder::Copy(const std::string& text, const Script& script) {
  // The lock guards the Xlib connection as well as the fields: Run() makes its Xlib calls under
  // the same lock.
  std::lock_guard<std::mutex> lock(mutex_);
  text_ = text;
  script_ = script;
  pending_.clear();  // what the copy before left unanswered stays so
  XSetSelectionOwner(D(display_), clipboard_, window_, CurrentTime);
  // The round trip means the server has made this window the owner by the time Copy() returns, so
  // a test may rely on that order.
  XSync(D(display_), False);
}

// The count is compared with the running total over all transfers, by equality: pieces written
// before this call count too, and a total already past the number does not match again.
void Holder::ExposeAfter(int pieces, unsigned long window) {
  std::lock_guard<std::mutex> lock(mutex_);
  exposeAfter_ = pieces;
  exposeWindow_ = window;
  exposed_ = false;
}

void Holder::WritePiece(Transfer& t) {
  t.taken = false;
  // A stalled transfer stays in the list with nothing written, so the requestor has nothing to
  // delete and no further piece falls due. With stallAfter 2, two pieces go out and the third call
  // returns here.
  if (t.stallAfter >= 0 && t.written >= t.stallAfter) return;
  // Once all is sent this gives 0, which writes the empty piece that ends an INCR transfer. A text
  // of 150000 bytes in pieces of 65536 goes as 65536, 65536, 18928 and 0.
  const size_t n = std::min(script_.pieceBytes, t.bytes.size() - t.sent);
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(t.bytes.data() + t.sent);
  // With switchAfter 2 the first two pieces are 8-bit UTF8_STRING and the third is the first to
  // differ. Xlib counts items, not bytes, hence half of n for 16-bit ones.
  if (t.switchAfter >= 0 && t.written >= t.switchAfter && t.switchFormat)
    XChangeProperty(D(display_), t.requestor, t.property, utf8_, 16, PropModeReplace, bytes, static_cast<int>(n / 2));
  else
    XChangeProperty(D(display_), t.requestor, t.property, t.switchAfter >= 0 && t.written >= t.switchAfter ? XA_STRING : utf8_,
                    8, PropModeReplace, bytes, static_cast<int>(n));
  t.sent += n;
  ++t.written;
  // A requestor of 0 marks the transfer as finished; Run() erases it after its loop, as erasing
  // here would upset the iteration that called this.
  if (n == 0) t.requestor = 0;  // the empty piece was the last
  if (++pieces_ == exposeAfter_ && exposeWindow_) {
    // Marked before the server is asked: the program may have the expose, and have put the window back,
    // before this connection's round trip has ended (a put the test counts only once the mark is set).
    exposed_ = true;
    // A width and height of 0 reach to the window's right and bottom edges, and the last argument
    // asks for the Expose event.
    XClearArea(D(display_), exposeWindow_, 0, 0, 0, 0, True);
    XSync(D(display_), False);
  }
  XFlush(D(display_));
}

void Holder::Answer(const Pending& r) {
  Display* d = D(display_);
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.requestor = r.requestor;
  reply.selection = clipboard_;
  reply.target = r.target;
  reply.time = r.time;
  // None is the refusal: it stands for any target other than TARGETS and UTF8_STRING, so the
  // requestor gets an answer instead of waiting.
  reply.property = None;
  if (r.target == targets_) {
    // Items of format 32 are passed to Xlib as longs, also where a long has 64 bits, so an array
    // of Atom fits as it is.
    Atom forms[] = {static_cast<Atom>(targets_), static_cast<Atom>(utf8_)};
    XChangeProperty(d, r.requestor, r.property, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(forms), 2);
    reply.property = r.property;
  } else if (r.target == utf8_) {
    if (script_.pieceBytes > 0 && text_.size() > script_.pieceBytes) {
      // Asked for before the announcement is written: the requestor's deletion of that property is
      // what starts the first piece, and it would go unseen if it came before this.
      XSelectInput(d, r.requestor, PropertyChangeMask);
      long size = static_cast<long>(text_.size());
      XChangeProperty(d, r.requestor, r.property, incr_, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&size),
                      script_.sizeless ? 0 : 1);
      // The transfer takes its own copy of the text and of the stall and switch settings, so a
      // later Copy() does not change them. No text is written yet; the first piece waits for the
      // announcement to be deleted.
      transfers_.push_back(Transfer{r.requestor, r.property, text_, 0, 0, script_.stallAfter, script_.switchAfter,
                                    script_.switchFormat, false, {}});
    } else {
      // Whole, in requests of a few MiB appended one to the other: a text may pass the largest request the
      // server takes (16 MiB), as one another program built up so would.
      constexpr size_t kRequestBytes = 4u << 20;
      size_t at = 0;
      // The body runs at least once, so an empty text still leaves a property of zero length. A
      // text of 10 MiB goes as 4, 4 and 2 MiB, the first replacing what was there and the others
      // appended.
      do {
        const size_t n = std::min(kRequestBytes, text_.size() - at);
        XChangeProperty(d, r.requestor, r.property, utf8_, 8, at == 0 ? PropModeReplace : PropModeAppend,
                        reinterpret_cast<const unsigned char*>(text_.data() + at), static_cast<int>(n));
        at += n;
      } while (at < text_.size());
    }
    reply.property = r.property;
  }
  // Sent after the property is written, because the requestor reads the property as soon as this
  // event reaches it.
  XSendEvent(d, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
  XFlush(d);
}

void Holder::Run() {
  Display* d = D(display_);
  while (!stop_) {
    pollfd fd{ConnectionNumber(d), POLLIN, 0};
    // Waits without the lock, so Copy() can get in. The short timeout serves answers and pieces
    // that fall due while the connection is quiet, and events that Copy()'s round trip has already
    // moved into Xlib's queue, which the socket no longer shows.
    poll(&fd, 1, 5);
    std::lock_guard<std::mutex> lock(mutex_);
    while (XPending(d)) {
      XEvent ev;
      XNextEvent(d, &ev);
      if (ev.type == PropertyNotify && ev.xproperty.state == PropertyDelete) {
        // The requestor took a piece: the next one, after the gap.
        for (Transfer& t : transfers_)
          if (t.requestor == ev.xproperty.window && t.property == ev.xproperty.atom) {
            t.taken = true;
            t.due = std::chrono::steady_clock::now() + std::chrono::milliseconds(script_.pieceGapMs);
          }
        continue;
      }
      // This also drops the notices of the pieces this holder writes itself, which come because it
      // watches the requestor's properties, and the notice that it lost the selection.
      if (ev.type != SelectionRequest || ev.xselectionrequest.owner != window_) continue;
      const XSelectionRequestEvent& r = ev.xselectionrequest;
      ++requests_;
      if (r.target == utf8_) ++textRequests_;
      // The request is counted but not queued, so a later Copy() with another script does not
      // answer it either.
      if (script_.hung) continue;
      // A requestor that names no property is an old-style client; by convention the answer then
      // goes into a property named after the target.
      pending_.push_back(Pending{r.requestor, r.property != None ? r.property : r.target, r.target, r.time,
                                 std::chrono::steady_clock::now() + std::chrono::milliseconds(script_.answerAfterMs)});
    }
    const auto now = std::chrono::steady_clock::now();
    for (Transfer& t : transfers_)
      if (t.taken && t.due <= now) WritePiece(t);
    transfers_.erase(std::remove_if(transfers_.begin(), transfers_.end(), [](const Transfer& t) { return !t.requestor; }),
                     transfers_.end());
    for (size_t i = 0; i < pending_.size();) {
      if (pending_[i].due > now) {
        ++i;
        continue;
      }
      // Copied out first, since erasing the entry would leave a reference to it dangling. The
      // index stays put because the next entry moves into its place.
      const Pending r = pending_[i];
      pending_.erase(pending_.begin() + static_cast<long>(i));
      Answer(r);
    }
  }
}

// ---- ProgramHolder -----------------------------------------------------------------------------------

ProgramHolder::ProgramHolder(const char* display, const std::vector<std::string>& argv, const std::string& input) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t parent = getpid();
  pid_ = fork();
  // The parent leaves here, also when fork failed and the id is -1, which Started() reports as
  // false. The rest runs in the child.
  if (pid_ != 0) return;
  // It ends with the test's process, also one killed (the check: the test may have gone already).
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);
  setenv("DISPLAY", display, 1);
  const int in = open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY);
  const int out = open("/dev/null", O_WRONLY);
  if (in < 0 || out < 0) _exit(127);
  dup2(in, 0);
  dup2(out, 1);
  dup2(out, 2);
  execvp(args[0], args.data());
  // Reached only when the program could not be executed. _exit leaves out the exit handlers and
  // stream buffers the child inherited from the test. Started() is true even so; Running() shows
  // the end.
  _exit(127);
}

ProgramHolder::~ProgramHolder() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

bool ProgramHolder::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
  // The process has been reaped, so its id may be given to another one; forgetting it keeps the
  // destructor from signalling that.
  pid_ = -1;
  return false;
}

bool OnPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (size_t at = 0; at <= dirs.size();) {
    // The last entry has no colon after it, so its end is the string's length. For "/usr/bin:/bin"
    // the entries are 0 to 8 and 9 to 13, and the next start, 14, ends the loop. Empty entries are
    // skipped.
    const size_t end = std::min(dirs.find(':', at), dirs.size());
    const std::string file = dirs.substr(at, end - at) + "/" + program;
    if (end > at && access(file.c_str(), X_OK) == 0) return true;
    at = end + 1;
  }
  return false;
}

// ---- CoresBusy ---------------------------------------------------------------------------------------

CoresBusy::CoresBusy(int perCore) {
  cpu_set_t mine;
  CPU_ZERO(&mine);
  if (sched_getaffinity(0, sizeof mine, &mine) != 0 || !OnPath("stress-ng")) return;
  // Two of them at the most (a machine's other cores are not the test's to take), the calling thread
  // pinned to them meanwhile, and what it starts meanwhile with it.
  cpu_set_t chosen;
  CPU_ZERO(&chosen);
  std::string cores;
  for (int c = 0; c < CPU_SETSIZE && cores_ < 2; ++c)
    if (CPU_ISSET(c, &mine)) {
      CPU_SET(c, &chosen);
      cores += (cores.empty() ? "" : ",") + std::to_string(c);
      ++cores_;
    }
  if (sched_setaffinity(0, sizeof chosen, &chosen) != 0) return;
  // Kept only once the pinning has succeeded, so the destructor restores a mask only if one was
  // changed.
  before_.assign(reinterpret_cast<const char*>(&mine), sizeof mine);
  const std::string workers = std::to_string(cores_ * perCore);
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ > 0) setpgid(pid_, pid_);  // its workers with it, ended as one (set on both sides: no race)
  if (pid_ != 0) return;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);
  setpgid(0, 0);
  const int out = open("/dev/null", O_WRONLY);
  if (out >= 0) {
    dup2(out, 1);
    dup2(out, 2);
  }
  execlp("stress-ng", "stress-ng", "--cpu", workers.c_str(), "--taskset", cores.c_str(), "--timeout", "0", "--quiet",
         static_cast<char*>(nullptr));
  _exit(127);
}

CoresBusy::~CoresBusy() {
  // This applies to the calling thread, so the object must be destroyed on the thread that made
  // it.
  if (before_.size() == sizeof(cpu_set_t)) sched_setaffinity(0, sizeof(cpu_set_t), reinterpret_cast<const cpu_set_t*>(before_.data()));
  if (pid_ <= 0) return;
  // A negative id signals the whole process group, which takes in the workers stress-ng has
  // forked.
  kill(-pid_, SIGTERM);
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  kill(-pid_, SIGKILL);  // a worker that outlived it
}

// ---- Watcher -----------------------------------------------------------------------------------------

Watcher::Watcher(const char* display) : display_(XOpenDisplay(display)) {}

Watcher::~Watcher() {
  if (display_) XCloseDisplay(D(display_));
}

unsigned long Watcher::Owner() {
  Display* d = D(display_);
  return XGetSelectionOwner(d, XInternAtom(d, "CLIPBOARD", False));
}

bool Watcher::AwaitOwnerOtherThan(unsigned long before, int ms, const std::function<bool()>& gaveUp) {
  for (auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
       std::chrono::steady_clock::now() < end && !(gaveUp && gaveUp());) {
    const unsigned long owner = Owner();
    // No owner at all does not count as another one, so a gap between two holders is waited
    // through. With `before` 0 any owner will do.
    if (owner != None && owner != before) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

bool Watcher::AwaitNoOwner(int ms) {
  for (auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms); std::chrono::steady_clock::now() < end;) {
    if (Owner() == None) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

std::string Watcher::Fetch(const char* target, const std::function<void()>& pump) {
  Display* d = D(display_);
  const Atom clipboard = XInternAtom(d, "CLIPBOARD", False), incr = XInternAtom(d, "INCR", False);
  const Atom prop = XInternAtom(d, "VORN_TEST_FETCH", False);
  XSetWindowAttributes a{};
  a.event_mask = PropertyChangeMask;
  // A new window for each call keeps a late answer to an earlier request apart from this one. Its
  // event mask is set at creation, so no property change is missed.
  const ::Window w = XCreateWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                                   CWEventMask, &a);
  XConvertSelection(d, clipboard, XInternAtom(d, target, False), prop, w, CurrentTime);
  XFlush(d);
  std::string got;
  bool answered = false, pieces = false, done = false;
  auto take = [&](bool piece) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Reads and deletes in one request; the deletion tells a holder sending pieces to write the
    // next. The length is in 32-bit units, so up to 64 MiB are read, and the property is deleted
    // only if nothing is left over.
    XGetWindowProperty(d, w, prop, 0, 1 << 24, True, AnyPropertyType, &type, &format, &count, &after, &data);
    if (!piece && type == incr) {
      pieces = true;
    } else if (data) {
      got.append(reinterpret_cast<char*>(data), count);
      // A text sent whole is complete after one read, while pieces end with an empty one, for
      // which Xlib still returns a buffer.
      if (!pieces || count == 0) done = true;
    } else if (type == None) {
      done = !pieces;
    }
    if (data) XFree(data);
    XFlush(d);
  };
  for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10); !done;) {
    if (std::chrono::steady_clock::now() > end) {
      // The limit covers the whole transfer, not each piece, and a partly received text is
      // replaced.
      got = "(no answer)";
      break;
    }
    // The clipboard may be held by the program on this very thread, which can answer only while
    // its loop runs.
    pump();
    while (!done && XPending(d)) {
      XEvent ev;
      XNextEvent(d, &ev);
      if (ev.type == SelectionNotify && ev.xselection.requestor == w) {
        answered = true;
        // A refused request ends with an empty text, unlike one that got no answer.
        if (ev.xselection.property == None) done = true;
        else take(false);
      } else if (ev.type == PropertyNotify && ev.xproperty.window == w && ev.xproperty.state == PropertyNewValue &&
                 answered && pieces) {
        // Changes before the SelectionNotify are passed over: the announcement itself raises one,
        // and it is read through that event instead.
        take(true);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  XDestroyWindow(d, w);
  XFlush(d);
  return got;
}

}  // namespace x11clip

#pragma once
// Other programs that hold the CLIPBOARD selection, for the clipboard's tests, kept apart from the forms
// headers (Xlib's Screen type and the application's Screen object cannot meet in one source): a holder of
// the tests' own, scripted; the real xclip and xsel run as programs of their own; and another program's
// look at the selection and request for it.

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace x11clip {

// A program that holds the clipboard, on a connection and a thread of its own (a read of ours waits for
// its answers). It serves its text as UTF8_STRING, whole or in pieces (INCR) as its script says, each piece
// once the requestor has taken the one before.
class Holder {
public:
  struct Script {
    int answerAfterMs = 0;  // each answer comes so long after its request
    bool hung = false;      // it answers nothing (its requests stay unanswered for good)
    size_t pieceBytes = 0;  // texts longer than this go in pieces of this size (0: always whole)
    bool sizeless = false;  // its announcement of pieces holds no size (as xclip's)
    int stallAfter = -1;    // a transfer in pieces stops for good after so many pieces (-1: never)
    int pieceGapMs = 0;     // each piece comes so long after the requestor took the one before
    int switchAfter = -1;   // the pieces after so many switch to Latin-1 text (STRING) (-1: never)
    bool switchFormat = false;  // ... to 16-bit items of UTF8_STRING instead
  };
  explicit Holder(const char* display);
  ~Holder();
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  bool Ok() const { return display_ != nullptr; }
  // Its window, made first on its connection: the one the selection names while it holds it.
  unsigned long Window() const { return window_; }
  // A copy in that program: it takes the selection (again) with this text, served so from now on;
  // transfers begun before go on as they were.
  void Copy(const std::string& text, const Script& script);
  // The program ends: its connection closes, and its window with it.
  void Close();
  // The requests for the selection it was sent, and those for its text (UTF8_STRING).
  int Requests() const { return requests_; }
  int TextRequests() const { return textRequests_; }
  // The pieces it has written (the empty last one included), over all its transfers.
  int Pieces() const { return pieces_; }
  // Another window of that program over `window` goes once it has written `pieces` pieces: the server
  // exposes what it covered (the window's whole area). Exposed() tells that it has gone, or is going: it is
  // set just before the server is asked.
  void ExposeAfter(int pieces, unsigned long window);
  bool Exposed() const { return exposed_; }

private:
  struct Transfer {
    unsigned long requestor = 0, property = 0;
    std::string bytes;
    size_t sent = 0;
    int written = 0, stallAfter = -1, switchAfter = -1;
    bool switchFormat = false;
    bool taken = false;  // the requestor took the last piece written: the next one is due
    std::chrono::steady_clock::time_point due;
  };
  struct Pending {
    unsigned long requestor = 0, property = 0, target = 0, time = 0;
    std::chrono::steady_clock::time_point due;
  };
  void Run();
  void Answer(const Pending& r);
  void WritePiece(Transfer& t);

  void* display_ = nullptr;
  unsigned long window_ = 0;
  unsigned long clipboard_ = 0, utf8_ = 0, targets_ = 0, incr_ = 0;
  std::mutex mutex_;
  std::string text_;
  Script script_;
  std::vector<Pending> pending_;
  std::vector<Transfer> transfers_;
  std::atomic<int> requests_{0}, textRequests_{0}, pieces_{0};
  int exposeAfter_ = -1;
  unsigned long exposeWindow_ = 0;
  std::atomic<bool> exposed_{false};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A real program that holds the clipboard (xclip, xsel), started with its arguments, its standard input
// from a file when one is named, in the foreground: ended (by its process id) with the object, or with the
// test's process however that ends.
class ProgramHolder {
public:
  ProgramHolder(const char* display, const std::vector<std::string>& argv, const std::string& input = "");
  ~ProgramHolder();
  ProgramHolder(const ProgramHolder&) = delete;
  ProgramHolder& operator=(const ProgramHolder&) = delete;
  bool Started() const { return pid_ > 0; }
  bool Running();

private:
  int pid_ = -1;
};

// Whether a program of that name is on the PATH.
bool OnPath(const char* program);

// stress-ng keeping two of the cores the test's process may run on busy (`perCore` workers a core, on those
// cores), as a loaded machine would, with the calling thread and the programs it starts meanwhile pinned
// to them; ended with the object (the thread free again), or with the test's process however that ends.
class CoresBusy {
public:
  explicit CoresBusy(int perCore);
  ~CoresBusy();
  CoresBusy(const CoresBusy&) = delete;
  CoresBusy& operator=(const CoresBusy&) = delete;
  bool Started() const { return pid_ > 0; }
  int Cores() const { return cores_; }

private:
  int pid_ = -1;
  int cores_ = 0;
  std::string before_;  // the thread's cores before (a cpu_set_t)
};

// Another program's look at the clipboard, on a connection of its own kept open (connections made and
// ended meanwhile would change the numbers the server gives the next program).
class Watcher {
public:
  explicit Watcher(const char* display);
  ~Watcher();
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;
  bool Ok() const { return display_ != nullptr; }
  // The window that holds the clipboard now (0: none), as the server says.
  unsigned long Owner();
  // Waits until a window other than `before` holds the clipboard (or `gaveUp` says to stop); false when
  // none did within `ms`.
  bool AwaitOwnerOtherThan(unsigned long before, int ms, const std::function<bool()>& gaveUp = {});
  // Waits until nobody holds the clipboard; false when someone still did after `ms`.
  bool AwaitNoOwner(int ms);
  // What another program gets when it asks for the clipboard as `target` (taken in pieces when it comes
  // so), running `pump` (our program's loop) while it waits; "(no answer)" when none came within 10 s.
  std::string Fetch(const char* target, const std::function<void()>& pump);

private:
  void* display_ = nullptr;
};

}  // namespace x11clip

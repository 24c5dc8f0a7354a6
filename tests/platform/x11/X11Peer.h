#pragma once
// The other X client of the form tests, kept apart from the forms headers (Xlib's Screen type and the
// application's Screen object cannot meet in one source): it reads the screen, sends synthetic input
// through XTEST and writes PNG files.

#include <cstdint>
#include <string>
#include <vector>

namespace x11peer {

// A rectangle of the screen.
struct Area {
  int x = 0, y = 0, width = 0, height = 0;
};

// The top-level window of a program that holds the root point, topmost first, looked for through a window
// manager's frames: its rectangle on the screen (`display` is an Xlib Display*). False when none is there.
bool ProgramWindowAt(void* display, int x, int y, Area& area);

class Peer {
public:
  explicit Peer(const char* display);
  ~Peer();
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  bool Ok() const { return display_ != nullptr; }
  // The root window's pixels (0x00RRGGBB) in the rectangle.
  std::vector<uint32_t> Grab(int x, int y, int w, int h);
  uint32_t Pixel(int x, int y);
  // The _NET_WM_WINDOW_OPACITY of the topmost top-level window at the root point: false when it has none
  // (an opaque window) or no window is there.
  bool OpacityAt(int x, int y, uint32_t& opacity);
  void Click(int x, int y);
  // The right button pressed and released at the point.
  void RightClick(int x, int y);
  // The pointer alone, and the left button held and let go where the pointer is (a drag).
  void Move(int x, int y);
  void Press();
  void Release();
  // Presses and releases the key of each (ASCII) character.
  void Type(const char* text);
  // A key of the keyboard pressed or released, by its X key symbol (0xFFE9 Alt_L, 0xFF54 Down, ...).
  void Key(unsigned long keysym, bool down);
  // See ProgramWindowAt.
  bool WindowAt(int x, int y, Area& area) { return ProgramWindowAt(display_, x, y, area); }

private:
  void* display_;
};

// Another program's side of XDND, on a connection of its own (used by one thread at a time), stepped by
// the test while our program runs its loop.
//
// The source drags bytes of one format to the window at a root point: XdndEnter and XdndPosition with
// the action; once the target's status accepts, XdndDrop; it serves the conversion of XdndSelection and
// ends with the target's XdndFinished (or a refusal, or the time running out).
class XdndSource {
public:
  explicit XdndSource(const char* display);
  ~XdndSource();
  XdndSource(const XdndSource&) = delete;
  XdndSource& operator=(const XdndSource&) = delete;
  bool Ok() const { return display_ != nullptr; }
  // action: "copy", "move" or "link".
  void Start(int x, int y, const std::string& format, const std::string& bytes, const char* action);
  // Handles what arrived; false once the drag has ended.
  bool Step();
  bool Accepted() const { return accepted_; }
  bool Finished() const { return finished_; }
  // The action the target reported it performed ("none" when it did not succeed).
  const std::string& FinishedAction() const { return finishedAction_; }
  const std::string& Error() const { return error_; }

private:
  void* display_;
  unsigned long window_ = 0, target_ = 0;
  std::string format_, bytes_;
  int state_ = 0;  // 0 idle, 1 waiting for the status, 2 waiting for the end, 3 ended
  bool accepted_ = false, finished_ = false;
  std::string finishedAction_ = "none", error_;
};

// A window of another program that takes drops of one format: it answers every position with its action,
// and on the drop converts the selection and finishes with that action. Log lines: "enter <formats>",
// "position <x>,<y> <action>", "leave", "drop", "data <bytes>".
class XdndTarget {
public:
  XdndTarget(const char* display, int x, int y, int w, int h, const std::string& format, const char* action);
  ~XdndTarget();
  XdndTarget(const XdndTarget&) = delete;
  XdndTarget& operator=(const XdndTarget&) = delete;
  bool Ok() const { return display_ != nullptr && window_ != 0; }
  void Step();
  // Mapped and known to the server (after a few steps).
  bool Shown();
  const std::vector<std::string>& Log() const { return log_; }
  bool GotData() const { return gotData_; }

private:
  void* display_;
  unsigned long window_ = 0, source_ = 0;
  std::string format_;
  std::string action_;
  bool mapped_ = false, gotData_ = false;
  std::vector<std::string> log_;
};

// An X server of the tests' own (Xvfb, one screen of the given size, 24 bits, on a display number it picks
// itself), with a window manager on it when asked (openbox, its settings and cache in a folder of the
// object's own, so that the user's are never read); both stopped, and waited for, with the object.
// Display() is empty when the server or the window manager could not start.
class PrivateXServer {
public:
  PrivateXServer(int width, int height, bool windowManager = false);
  ~PrivateXServer();
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;
  const std::string& Display() const { return display_; }

private:
  int pid_ = -1, wmPid_ = -1;
  std::string display_, home_;
};

// A colour of the window system (0x00BBGGRR) as the screen holds it (0x00RRGGBB), to compare with Pixel.
inline uint32_t Rgb(uint32_t colorref) {
  return ((colorref & 0xFF) << 16) | (colorref & 0xFF00) | ((colorref >> 16) & 0xFF);
}

bool SavePng(const std::string& path, const std::vector<uint32_t>& pixels, int w, int h);

}  // namespace x11peer

#pragma once
// The other X client of the form tests, kept apart from the forms headers (Xlib's Screen type and the
// application's Screen object cannot meet in one source): it reads the screen, sends synthetic input
// through XTEST and writes PNG files.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace x11peer {

// Makes an X error of a peer's request harmless (a window that went while it was looked at, as windows
// of a closing program and a window manager's frames do): the call that met it answers false or nothing,
// instead of Xlib's default of ending the process. The peers below call it as they open.
void TolerateXErrors();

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
  // Waits until the server has handled every request sent so far (the input above has reached its
  // windows' queues).
  void Sync();
  // See ProgramWindowAt.
  bool WindowAt(int x, int y, Area& area) { return ProgramWindowAt(display_, x, y, area); }

private:
  void* display_;
};

// The configures the server reports of a window (its size as it changes), each with the moment it reached
// a connection of the test's own whose thread sleeps until the server writes: when a window manager's
// geometry reached the clients, whatever a look at the screen costs meanwhile.
class ConfigureLog {
public:
  ConfigureLog(const char* display, unsigned long window);
  ~ConfigureLog();
  ConfigureLog(const ConfigureLog&) = delete;
  ConfigureLog& operator=(const ConfigureLog&) = delete;
  bool Ok() const;
  // The moment the first configure of this size came; false when none has.
  bool FirstSized(int width, int height, std::chrono::steady_clock::time_point& at);

private:
  struct State;
  State* state_;
};

// Another client that has the X server to itself for a while (XGrabServer), on a connection and a thread of
// its own: from `afterMs` after it is made, for `forMs`, the server handles no other client's requests, as a
// server busy with another client. The object waits for the end.
class ServerHold {
public:
  ServerHold(const char* display, int afterMs, int forMs);
  ~ServerHold();
  ServerHold(const ServerHold&) = delete;
  ServerHold& operator=(const ServerHold&) = delete;

private:
  struct State;
  State* state_;
};

// Another program's side of XDND, on a connection of its own (used by one thread at a time), stepped by
// the test while our program runs its loop.
//
// The source drags bytes of one format to the window at a root point: XdndEnter (of the version given)
// and XdndPosition with the action; once the target's status accepts, XdndDrop; it serves the conversion
// of XdndSelection (in pieces, INCR, when the bytes are longer than the piece size set) and ends with the
// target's XdndFinished (or a refusal, or the time running out). The action "ask" lists the actions
// given on the source's window (XdndActionList).
class XdndSource {
public:
  explicit XdndSource(const char* display);
  ~XdndSource();
  XdndSource(const XdndSource&) = delete;
  XdndSource& operator=(const XdndSource&) = delete;
  bool Ok() const { return display_ != nullptr; }
  // action: "copy", "move", "link" or "ask"; asked: the actions listed for "ask".
  void Start(int x, int y, const std::string& format, const std::string& bytes, const char* action, int version = 5,
             const std::vector<std::string>& asked = {});
  // Bytes longer than this go in pieces (0: always whole).
  void SetPieceBytes(size_t n) { piece_ = n; }
  // A source that stops half way: after this many pieces no more are written (-1: all of them).
  void SetStallAfter(int pieces) { stallAfter_ = pieces; }
  // A late piece of a stalled transfer, written where its pieces went (even after the drag has ended);
  // false when no transfer in pieces was started.
  bool WriteLatePiece(const std::string& bytes);
  // A source whose button stays down until the test lets it go: a status only notes what the target said
  // (a refusal ends nothing), and the drop comes with DropNow.
  void HoldDrop() { hold_ = true; }
  // The pointer moved on over the target: another XdndPosition.
  void MoveTo(int x, int y);
  // Drops at once, whatever the target said last, then waits for XdndFinished.
  void DropNow();
  // How many statuses the target sent.
  int Statuses() const { return statuses_; }
  // Handles what arrived; false once the drag has ended.
  bool Step();
  bool Accepted() const { return accepted_; }
  bool Finished() const { return finished_; }
  // The action of the target's last status ("none" before one came).
  const std::string& StatusAction() const { return statusAction_; }
  // The action the target reported it performed ("none" when it did not succeed).
  const std::string& FinishedAction() const { return finishedAction_; }
  // Pieces written (the empty last one counted).
  int Pieces() const { return pieces_; }
  const std::string& Error() const { return error_; }

private:
  void* display_;
  unsigned long window_ = 0, target_ = 0;
  std::string format_, bytes_;
  int state_ = 0;  // 0 idle, 1 waiting for the status, 2 waiting for the end, 3 ended
  bool accepted_ = false, finished_ = false;
  size_t piece_ = 0, sent_ = 0;
  unsigned long incrRequestor_ = 0, incrProperty_ = 0;
  unsigned long lateRequestor_ = 0, lateProperty_ = 0;
  int pieces_ = 0, stallAfter_ = -1, statuses_ = 0;
  bool hold_ = false;
  std::string action_;
  std::string statusAction_ = "none", finishedAction_ = "none", error_;
};

// A window of another program that takes drops of one format: it answers every position with its action,
// and on the drop converts the selection (taking it in pieces when it comes so) and finishes with that
// action. With a proxy, the window itself carries no XdndAware: its XdndProxy names a window of the program
// that does (and names itself), and every message reaches the program through that one. Log lines:
// "enter <formats>", "position <x>,<y> <action>", "actions <listed actions>" (once, for a source that
// asks), "leave", "drop", "data <bytes>" ("data <n> bytes in <p> pieces" for a list that came in pieces),
// and "not for the target window" for a message whose window field names another.
class XdndTarget {
public:
  XdndTarget(const char* display, int x, int y, int w, int h, const std::string& format, const char* action,
             bool proxy = false);
  ~XdndTarget();
  XdndTarget(const XdndTarget&) = delete;
  XdndTarget& operator=(const XdndTarget&) = delete;
  bool Ok() const { return display_ != nullptr && window_ != 0; }
  void Step();
  // Mapped and known to the server (after a few steps).
  bool Shown();
  const std::vector<std::string>& Log() const { return log_; }
  bool GotData() const { return gotData_; }
  const std::string& Data() const { return data_; }

private:
  void Finish();
  void* display_;
  unsigned long window_ = 0, proxy_ = 0, source_ = 0;
  std::string format_;
  std::string action_;
  bool mapped_ = false, gotData_ = false, incr_ = false, actionsLogged_ = false;
  int pieces_ = 0;
  std::string data_;
  std::vector<std::string> log_;
};

// A window manager's view of a program's top-level windows and the requests a desktop's panel or pager
// makes of it (EWMH), on a connection of its own. Windows are the program's X windows (inside the window
// manager's frames).
class WmPeer {
public:
  explicit WmPeer(const char* display);
  ~WmPeer();
  WmPeer(const WmPeer&) = delete;
  WmPeer& operator=(const WmPeer&) = delete;
  bool Ok() const { return display_ != nullptr; }
  // The mapped window of a program whose title (_NET_WM_NAME) is `title`; 0 when there is none.
  unsigned long Find(const std::string& title);
  // The frame the window manager reports around the window (_NET_FRAME_EXTENTS); false before it does.
  bool FrameExtents(unsigned long window, int& left, int& top, int& right, int& bottom);
  // The window's rectangle on the screen, and its frame's: the outermost window the manager put it in.
  bool WindowArea(unsigned long window, Area& area);
  bool FrameArea(unsigned long window, Area& area);
  // What the window manager offers (_NET_WM_ALLOWED_ACTIONS) and the window's state (_NET_WM_STATE), by the
  // atoms' last words: "CLOSE", "MAXIMIZE_HORZ", "MINIMIZE", "RESIZE", ...; "MAXIMIZED_VERT", "HIDDEN", ...
  std::vector<std::string> AllowedActions(unsigned long window);
  std::vector<std::string> State(unsigned long window);
  // The window's kind (_NET_WM_WINDOW_TYPE: "NORMAL", "DIALOG", "UTILITY") and the window it belongs to.
  std::string Type(unsigned long window);
  unsigned long TransientFor(unsigned long window);
  // The managed windows from bottom to top, as the window manager stacks them (_NET_CLIENT_LIST_STACKING).
  std::vector<unsigned long> Stacking();
  // What the window asks the window manager to offer and to draw (_MOTIF_WM_HINTS functions and
  // decorations); false when it asks nothing.
  bool MotifHints(unsigned long window, long& functions, long& decorations);
  // The least and greatest sizes of the window (WM_NORMAL_HINTS; 0 where none is given).
  bool SizeHints(unsigned long window, int& minWidth, int& minHeight, int& maxWidth, int& maxHeight);
  // The geometry WM_NORMAL_HINTS gives with them (the place and size the window asks for in the normal
  // state); false when it gives none.
  bool HintedGeometry(unsigned long window, Area& area);
  // ICCCM's WM_STATE: 1 normal, 3 an icon (0 when not set).
  long WmState(unsigned long window);
  // The images of the window's icon (_NET_WM_ICON: width, height, then as many pixels), each as its size
  // and the count of its pixels that are not transparent; empty when it has none, and one of size -1 x -1
  // when the property is not made of such images (a count that runs past its end).
  struct IconImage {
    int width = 0, height = 0, opaque = 0;
  };
  std::vector<IconImage> Icons(unsigned long window);
  // The windows the manager manages (_NET_CLIENT_LIST), in the order it mapped them.
  std::vector<unsigned long> Clients();
  // Requests: close (_NET_CLOSE_WINDOW), maximise or restore (_NET_WM_STATE), minimise (WM_CHANGE_STATE),
  // bring forward (_NET_ACTIVE_WINDOW), and move and size (_NET_MOVERESIZE_WINDOW: the frame's corner at
  // x, y, the window's size).
  void Close(unsigned long window);
  void Maximize(unsigned long window, bool on);
  void Minimize(unsigned long window);
  void Activate(unsigned long window);
  void MoveResize(unsigned long window, int x, int y, int width, int height);
  // What a manager sends the window when its close button is pressed (WM_DELETE_WINDOW), sent straight to
  // the window: a manager of the test's own that does not pass _NET_CLOSE_WINDOW on.
  void AskToClose(unsigned long window);
  // What a manager sends the window before it sizes it when the window counts its pictures
  // (_NET_WM_SYNC_REQUEST with the value the manager then waits for), and the value of the window's counter
  // (_NET_WM_SYNC_REQUEST_COUNTER; false when it has none).
  void SyncRequest(unsigned long window, int64_t value);
  bool SyncCounter(unsigned long window, int64_t& value);
  // A round trip with the window manager: true once it has answered a request sent now, which it handles
  // after every request sent to it before (by any program); false when it did not answer within `ms`. A
  // manager still starting drops the request (openbox, a while after it named its window): it is made
  // again each second until the manager runs and answers.
  bool Sync(int ms = 20000);
  // The window the running manager names as its own (_NET_SUPPORTING_WM_CHECK, on the root and on itself);
  // 0 when none runs.
  unsigned long ManagerWindow();
  // Whether the manager's report of the window's frame (_NET_FRAME_EXTENTS) agrees with where it put the
  // window and its frame: what the window's geometry and its frame's say, once the manager has told all.
  bool FrameAgrees(unsigned long window);
  // The window that has the keyboard on the server (0: none, or the root).
  unsigned long KeyboardFocus();
  // A window of another program (this connection's) titled `title`, mapped for the manager to frame, and
  // its end.
  unsigned long OpenWindow(const std::string& title, int x, int y, int width, int height);
  void CloseWindow(unsigned long window);

private:
  void* display_;
};

// An X server of the tests' own (Xvfb, one screen of the given size, 24 bits, on a display number it picks
// itself), with a window manager on it when asked (openbox, or the one named: "openbox", "xfwm4", "metacity"
// or "icewm", its settings and cache in a folder of the object's own, so that the user's are never read;
// xfwm4 and metacity with a session bus of their own for their settings, and without a compositor); all
// stopped, and waited for, with the object. Display() is empty when the server or the window manager could
// not start, and Error() says which did not, and why.
//
// Each waits up to a minute for the server and the manager to announce themselves. Where the programs are
// installed (Installed), a server or a manager that does not start is a failure of the test, not a reason
// to skip it.
class PrivateXServer {
public:
  PrivateXServer(int width, int height, bool windowManager = false);
  PrivateXServer(int width, int height, const std::string& manager);
  ~PrivateXServer();
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;
  const std::string& Display() const { return display_; }
  const std::string& Error() const { return error_; }
  // Another window manager takes over from the running one, as its --replace does while programs run:
  // true once the new one announced itself (the old one has ended then).
  bool ReplaceManager(const std::string& manager);
  // The X server is killed, as a crash ends it: its clients (the window manager too) find their connections
  // closed. Every connection of this process to it must be closed first (Xlib would end the process).
  void KillServer();
  // The manager is held still (stopped, with the helpers of its own) until it is let go on, as a manager
  // kept busy on a loaded machine: what comes meanwhile waits in its queue and is handled in order.
  void HoldManager();
  void ReleaseManager();
  // Whether Xvfb and the manager named ("" for none), with what it needs, are installed.
  static bool Installed(const std::string& manager);

private:
  static constexpr std::chrono::seconds kStartLimit{60};
  bool StartManager(const std::string& display, const std::string& manager, bool replace);
  int pid_ = -1, wmPid_ = -1;
  bool held_ = false;
  std::string display_, home_, error_;
};

// A window manager of the test's own, on a connection and a thread of its own, that takes the steps of a
// maximise and a restore in an order and at a pace the test chooses (no real manager can be made to). It
// frames each window it is given in a frame of fixed extents (one for the normal state, one for the
// maximised: left, top, right, bottom), moves and sizes its windows as asked, answers
// _NET_REQUEST_FRAME_EXTENTS, and answers a maximise or a restore asked of it (_NET_WM_STATE) as its script
// says: "S" the state (_NET_WM_STATE), "C" the geometry (the frame and the window moved and sized, and the
// configure that tells it), "M" the same moves and sizes without the manager's configure (the server's
// alone), "E" the frame (_NET_FRAME_EXTENTS), "R" the window sized within its frame where
// the frame is (the server's configure alone, as openbox does before it moves the frame), "W" the window
// alone sized within its frame, which keeps its place and size until "C" (openbox and xfwm4 before they
// draw the frame anew: the window's grown part stays hidden meanwhile), "T" the geometry told (the
// manager's configure) before the window and its frame are moved or sized (openbox at a restore), "H"
// nothing until the test lets it go on (Release), each letter followed by the milliseconds it waits before
// the next ("S300C300E": the state, the geometry 300 ms later, the frame 300 ms after that).
// A maximised window fills the screen with its frame. It also minimises a window (WM_CHANGE_STATE) with the
// windows that belong to it (WM_TRANSIENT_FOR), brings a minimised one back when it is activated, and
// moves and sizes a window at a pager's request (_NET_MOVERESIZE_WINDOW).
class ScriptedManager {
public:
  // `answerFramesAfterMs`: as AnswerFrameRequestsAfter, from the start (a manager busy as it takes over).
  ScriptedManager(const char* display, const int normal[4], const int maximised[4], int answerFramesAfterMs = 0);
  ~ScriptedManager();
  ScriptedManager(const ScriptedManager&) = delete;
  ScriptedManager& operator=(const ScriptedManager&) = delete;
  // It manages the screen (no other manager did).
  bool Ok() const { return display_ != nullptr; }
  void SetScript(const std::string& script);
  // It answers a request for the frame it would give a window this long after it came (a manager busy as
  // it takes over).
  void AnswerFrameRequestsAfter(int ms);
  // A request of the program to move or size its window that comes while a maximise or a restore is under
  // way is carried out at once (as openbox does: a maximised window keeps its geometry, and the restore's
  // own geometry comes after), not after the last step of the script.
  void HandleRequestsAtOnce();
  // A minimised window activated comes back after the windows that belong to it, `ms` later: they come
  // first and take the keyboard, the window then, and they are put back above it (without the keyboard).
  // Without it the window comes first, with the keyboard, and they come with it.
  void RestoreTransientsFirst(int ms);
  // The normal geometry of a window it frames maximised as it maps it is the one the window was mapped
  // with, moved by (dx, dy) (xfwm4 places it with the maximised frame, a border's width up and left).
  void KeepMappedMaximisedOffBy(int dx, int dy);
  // How many maximises and restores it has answered to the end of its script.
  int Answered() const;
  // No step of its script is still to come.
  bool Idle() const;
  // It has come to an "H" of its script, and waits there until it is let go on.
  bool Holding() const;
  void Release();

private:
  void Run();
  struct State;
  void* display_ = nullptr;
  State* state_ = nullptr;
};

// A colour of the window system (0x00BBGGRR) as the screen holds it (0x00RRGGBB), to compare with Pixel.
inline uint32_t Rgb(uint32_t colorref) {
  return ((colorref & 0xFF) << 16) | (colorref & 0xFF00) | ((colorref >> 16) & 0xFF);
}

bool SavePng(const std::string& path, const std::vector<uint32_t>& pixels, int w, int h);

// Another program that holds the CLIPBOARD selection, on a connection and a thread of its own (a read of
// the clipboard by ours waits for its answers). It serves its text as UTF8_STRING; or only as STRING
// (Latin-1, its bytes as given); or it has no text (it refuses every form but TARGETS); or it is hung and
// answers nothing until it recovers (then it answers what it was asked meanwhile). A text longer than the
// piece size set goes in pieces (INCR), as every toolkit sends a long text, each piece once the requestor
// has taken the one before; a holder may stop after some pieces and go on later. Its connection closes
// (the program ends) with the object.
class ClipboardOwner {
public:
  enum Mode { kServes, kLatin1, kNoText, kHung };
  explicit ClipboardOwner(const char* display);
  ~ClipboardOwner();
  ClipboardOwner(const ClipboardOwner&) = delete;
  ClipboardOwner& operator=(const ClipboardOwner&) = delete;
  bool Ok() const { return display_ != nullptr; }
  // A copy in that program: it takes the selection (again) with this text, or in that mode.
  void Copy(const std::string& text, Mode mode = kServes);
  // A hung owner comes back and serves its text, answering what it was asked meanwhile.
  void Recover(const std::string& text);
  // Texts longer than this go in pieces of this size (0: always whole).
  void SetPieceBytes(size_t n);
  // After this many pieces of a transfer no more are written until GoOn (-1: all of them).
  void SetStallAfter(int pieces);
  void GoOn();
  // The requests for the selection it was sent.
  int Requests() const;
  // Pieces written (the empty last ones counted), and the transfers in pieces that ended with one.
  int Pieces() const;
  int TransfersEnded() const;
  // The window of the last request, which its answers go to (0: none came).
  unsigned long LastRequestor() const;

private:
  struct State;
  void Run();
  void* display_ = nullptr;
  State* state_ = nullptr;
};

}  // namespace x11peer

#pragma once
// Drag and drop with other programs (XDND), both sides: another program's drag over our windows and its
// drop's bytes coming in (in pieces when long), and our drag over another program's window with our bytes
// going out. Its state: the drag coming in, the drag going out, and the properties the drops' bytes come in.

#include "X11Shared.h"
#include "X11Clipboard.h"

namespace x11 {

class X11Dnd final : public X11Clipboard::Drag {
public:
  X11Dnd(X11Display& x, X11Clipboard& clip);
  ~X11Dnd();
  // The names of the drops' properties, which the connection interns as it opens (with the backend's own
  // atoms, in one request); Open takes their atoms in this order. Close forgets the drags.
  static std::vector<std::string> AtomNames();
  void Open(const Atom* atoms);
  void Close();
  // Our bytes still go to the window in pieces.
  bool SendsTo(::Window requestor) const override { return outIncr_.requestor == requestor; }
  // A drop's transfer goes on (its conversion asked, its bytes not all come).
  bool Converting() const { return in_.converting != 0; }

  // The program's drag over another program's windows (the drag loop's side).
  uint64_t ForeignDropWindowAt(POINT pt);
  DWORD ForeignDragOver(uint64_t window, const IDataObject* data, POINT pt, DWORD keyState, DWORD okEffects);
  void ForeignDragLeave(uint64_t window);
  DWORD ForeignDrop(uint64_t window, const IDataObject* data);

  // XDND, both sides.
  bool IsXdndMessage(Atom type) const;
  void HandleXdnd(XClientMessageEvent& m);
  void ReceiveDrop(XSelectionEvent& ev);
  void ServeDrag(XSelectionRequestEvent& req);
  // A property change that belongs to an incremental transfer of a drop (ours or another program's).
  bool IsXdndTransfer(const XPropertyEvent& ev) const;
  void XdndPropertyChanged(const XPropertyEvent& ev);
  // Ends a drop's transfer that has brought nothing new for the stall time as a refused drop (after a
  // round trip has brought in whatever was on its way); the wait (ms) left before that happens, which the
  // loop is granted for the source.
  void EndStalledDrop();
  DWORD StalledDropWait();

private:
  // A client message naming the window `to`, delivered to `via` (a proxy) when given, else to `to`.
  void SendXdnd(::Window to, Atom type, long l0, long l1, long l2 = 0, long l3 = 0, long l4 = 0, ::Window via = 0);
  // Our drag's messages to its target (through the target's proxy when it has one).
  void SendToTarget(Atom type, long l0, long l1, long l2 = 0, long l3 = 0, long l4 = 0);
  void ReceiveDropChunk();
  void EndReceiveDrop(bool ok, std::string bytes);
  void ServeDragChunk();
  void SendPosition(POINT pt, Atom action);
  // Handles X events (and nothing else) until done holds or the time is up.
  void PumpUntil(const std::function<bool()>& done, int ms);
  int XdndVersionOf(::Window w);
  // The window that takes XDND messages for w: its XdndProxy when that is a window pointing to itself,
  // else 0 (w takes them itself).
  ::Window XdndProxyOf(::Window w);
  // The effects of a source's XdndActionList (none when it has none).
  DWORD XdndActionListOf(::Window source);
  bool IsOurs(::Window w) const;
  std::string AtomName(Atom a);
  Atom ActionOf(DWORD effect) const;
  DWORD EffectOf(Atom action) const;
  uint64_t inTransfers_ = 0;   // numbers the drops' transfers
  int TakeDropSlot();
  void FreeDropSlot();
  // A new drag comes while another program's drop still waits for its XdndFinished (its bytes on the way):
  // that program hears that nothing was done, and its transfer is given up.
  void GiveUpDrop();
  // The transfer moved on (its start, the answer, a piece); the silence the program saw since its last look.
  void DropProgress();
  void CountDropSilence();

  X11Display& x_;
  X11Clipboard& clip_;
  // Another program's drag over our windows.
  struct DropIn {
    ::Window source = 0;  // its window (0: no drag)
    int version = 0;
    bool accepted = false;  // our last status accepted it
    Atom format = 0;        // the format being converted after the drop
    ::Window target = 0;    // our window it is over (the one its messages name)
    bool dropped = false;   // it dropped, and has not heard XdndFinished yet
    ::Window converting = 0;  // our window the drop is on, while its conversion goes on (to x_.hidden_)
    Atom property = 0;        // the property of x_.hidden_ the bytes come in (one of the transfer slots)
    int slot = -1;
    uint64_t transfer = 0;    // the transfer's number, which its slot holds while it goes on
    bool incr = false;        // the bytes come in pieces (INCR)
    std::string bytes;        // the pieces so far
    // How long the source has said nothing since the conversion's start or its last piece while the
    // program looked for it: the time between two looks counts only up to a short gap, or up to the wait
    // the loop was granted for it, so that a program or a machine too busy to look does not count against
    // the source.
    std::chrono::steady_clock::duration silent{};
    std::chrono::steady_clock::time_point lookedAt{};
    std::chrono::steady_clock::time_point waitFrom{};  // the loop's last wait for the source, and its length
    std::chrono::milliseconds waitGranted{0};
  };
  DropIn in_;
  uint64_t inGeneration_ = 0;  // a new drag makes posted work of the old one void
  // The properties of x_.hidden_ that the drops' bytes come in: a few, interned once, taken in turn (the one
  // free the longest), so that a source given up on, which may still write one more piece where its
  // transfer went, writes it where no transfer goes for a while; each holds the number of the transfer
  // it serves (0: none), and what comes in a slot that no transfer holds is left alone (not even deleted,
  // which would ask its source for more).
  static constexpr int kDropSlots = 4;
  struct DropSlot {
    Atom property = 0;
    uint64_t transfer = 0;
    std::chrono::steady_clock::time_point freed{};
  };
  DropSlot slots_[kDropSlots];
  // Our drag over another program's window.
  struct DragOut {
    ::Window target = 0;
    ::Window proxy = 0;  // the window that takes the target's messages (0: the target itself)
    int version = 0;
    const IDataObject* data = nullptr;
    bool sent = false, awaiting = false, pending = false;
    POINT sentPt{0, 0}, pendingPt{0, 0};
    Atom sentAction = 0, pendingAction = 0;
    DWORD effect = 0;  // its last status
    bool finished = false;
    DWORD finishedEffect = 0;
  };
  DragOut out_;
  // Our bytes going to another program in pieces (INCR): who asks, into which property, what is left.
  struct DragIncr {
    ::Window requestor = 0;  // 0: none going
    Atom property = 0, type = 0;
    std::string bytes;
    size_t sent = 0;
    uint64_t pieces = 0;  // written so far (a wait for the end goes on while they come)
  };
  DragIncr outIncr_;
};

}  // namespace x11

#pragma once
// The clipboard, both sides: the program's copy offered as the CLIPBOARD selection (ours out, in pieces when
// long), and what another program holds read at each paste (theirs in; detail/ForeignText.h makes it the
// program's text). Its state: what we offer, the reads' properties and our transfers in pieces.

#include "X11Shared.h"

namespace x11 {

class X11Clipboard {
public:
  explicit X11Clipboard(X11Display& x) : x_(x) {}
  // The unit that sends our drag's bytes in pieces (XDND): a window it still writes to stays watched.
  struct Drag {
    virtual bool SendsTo(::Window requestor) const = 0;
  };
  void SetDrag(const Drag* drag) { drag_ = drag; }
  // The names of the reads' properties, which the connection interns as it opens (with the backend's own
  // atoms, in one request); Open takes their atoms in this order. Close forgets the clipboard.
  static std::vector<std::string> AtomNames();
  void Open(const Atom* atoms);
  void Close();

  // The program copied (its clipboard changed), and the program reads the clipboard another program holds.
  void ClipboardChanged();
  // While it waits long it takes in what the screen exposed of our windows and calls `meanwhile` (which
  // paints and puts what waits to be painted).
  winapi::Backend::ForeignClipboard FetchClipboard(std::string& text, const std::function<void()>& meanwhile);
  // Another program took the CLIPBOARD selection.
  void SelectionCleared(const XSelectionClearEvent& clear);
  // The events of the clipboard, both sides.
  void ReceiveClipboard(XSelectionEvent& ev);
  void ServeClipboard(XSelectionRequestEvent& ev);
  // A property change that belongs to a transfer of the clipboard (a piece of ours taken, or one of a late
  // answer written).
  bool IsClipboardTransfer(const XPropertyEvent& ev) const;
  void ClipboardPropertyChanged(const XPropertyEvent& ev);
  // Stops hearing of the properties of another program's window, unless a transfer still goes to it
  // (`forDrag`: the drag's own transfer has ended).
  void StopWatchingRequestor(::Window requestor, bool forDrag);


private:
  // A read's property: one no read waits for, nor a holder given up on may still answer into (-1: none).
  int TakeClipSlot();
  // An answer to a read that has ended came to the slot's property: it is taken out and the slot is free
  // again, or, when the answer comes in pieces, once they have all been taken out.
  void ClipLateAnswer(int slot, const XSelectionEvent& ev);
  int ClipSlotOf(Atom property) const;
  void ServeClipboardPiece(size_t transfer);
  // Ends our transfers in pieces that another program stopped taking.
  void EndStalledClipboardPieces();

  X11Display& x_;
  const Drag* drag_ = nullptr;
  // The clipboard while it is ours: its text as other programs take it (LF line ends), whether it has
  // text at all (a picture alone has none), and the files on it as "text/uri-list" (empty: none).
  std::string clipText_;
  bool clipHasText_ = false;
  std::string clipUris_;
  bool ownClipboard_ = false;
  Time clipOwnedAt_ = CurrentTime;  // the server's time we took it at
  unsigned long clipOwnedRequest_ = 0;  // the number of the request that took it
  // The properties the reads of the clipboard ask their answers into. A read takes one that no holder may
  // still answer into: one whose read ended without its answer (a holder given up on, an answer in pieces
  // left half way) stays with that holder until its answer has come and been taken out, so that a late
  // answer is never taken for a later read's.
  static constexpr unsigned kClipReadProps = 8;
  struct ClipSlot {
    Atom property = 0;
    ::Window heldBy = 0;    // the holder whose answer may still come here (0: the slot is free)
    bool draining = false;  // that answer comes in pieces, each taken out as it comes, up to the empty one
    std::chrono::steady_clock::time_point since{};  // held since, or free since
  };
  ClipSlot clipSlots_[kClipReadProps];
  // Our text going to other programs in pieces (INCR), each piece written once the one before is taken.
  struct ClipPieces {
    ::Window requestor = 0;
    Atom property = 0, type = 0;
    std::string bytes;
    size_t sent = 0;
    std::chrono::steady_clock::time_point moved{};  // the last piece taken
  };
  std::vector<ClipPieces> clipOut_;
};

}  // namespace x11

#pragma once
// Presenting pixels: the windows' buffers put on their X windows (through the MIT shared segment when the
// server offers it, else XPutImage), the pictures a window waits to have whole before it goes out, the
// picture a maximised window keeps for its restore, and the memory a first maximise needs. Its state: the
// shared segment (of the size the puts need) and its image, and whether its pages are made and free to be
// written.

#include "X11Shared.h"

namespace x11 {

class X11Pixels {
public:
  explicit X11Pixels(X11Display& x) : x_(x) {}
  // Attaches a small shared segment (when `sharedMemory` and the server can reach it), and lets go of it.
  void Open(bool sharedMemory);
  void Close();
  // Whether buffers go to the screen through the shared segment.
  bool shm() const { return shm_; }
  void TopLevelPainted(HWND hwnd, const RECT& rect);
  // The window laid out anew for the manager's reports shows that picture before it takes more in.
  void AwaitPicture(HWND h) {
    auto it = x_.natives_.find(h);
    wd::Window* w = wd::FindWindowObj(h);
    if (it == x_.natives_.end() || !w || !wd::PaintPending(w)) return;
    it->second.awaitingPicture = true;
    StartPicture(it->second, w);
  }
  // A picture is whole once every window of the tree that owed a paint when it began, or came to owe one
  // while it was made, has painted: the time its paints take does not count, however long. A window that
  // invalidates itself as it paints owes one paint, not every one. A tree whose loop paints nothing of it
  // for a while (a loop that takes only some messages) shows what it has.
  void StartPicture(Native& n, wd::Window* w) {
    n.givenUp = false;
    n.owed = wd::OwedPaints(w);
    n.owedLeft = n.owed.size();
    n.owedProgress = Now();
  }
  bool PictureDone(Native& n, wd::Window* w) {
    size_t left = wd::PaintsOwed(n.owed);
    const auto now = Now();
    if (left == 0) {
      for (const wd::OwedPaint& o : wd::OwedPaints(w))
        if (std::none_of(n.owed.begin(), n.owed.end(), [&](const wd::OwedPaint& p) { return p.window == o.window; })) {
          n.owed.push_back(o);
          ++left;
        }
      if (left == 0) return true;
      n.owedLeft = left;
      n.owedProgress = now;
      return false;
    }
    if (left < n.owedLeft) {
      n.owedLeft = left;
      n.owedProgress = now;
    }
    if (now - n.owedProgress < kPictureStall) return false;
    n.givenUp = true;
    return true;
  }
  // What a first maximise would otherwise make on its way to the screen, made once the loop has had nothing
  // to do for a while after the start: the buffers of the maximised size and the segment's pages; and a
  // segment larger than the windows shown need made smaller then.
  void PrepareWhenQuiet(DWORD& timeoutMs);
  // The memory of the window's first maximise, made on its way (see the definition).
  void PrepareMaximise(Native& n, wd::Window* w);
  void AwaitSegment() {
    if (!segmentBusy_) return;
    XSync(x_.dpy_, False);
    segmentBusy_ = false;
  }
  // Keeps the picture of the window's client at `area`, shown from `shown` in its buffer, for its restore
  // (Native::restorePicture).
  void KeepRestorePicture(Native& n, wd::Window* w, POINT shown, const RECT& area);
  // Has the server make the pixmap of that picture ahead (Native::restoreGround), as a maximise is taken in.
  void ReadyRestoreGround(Native& n, wd::Window* w);
  // Lets go of the kept picture, and gives the X window its usual background back.
  void DropRestorePicture(Native& n, wd::Window* w);
  // The background the X window keeps: the kept picture while it is maximised, else the plain colour.
  void SetRestingBackground(Native& n, wd::Window* w);
  // Puts the part `r` (window coordinates) of the window's buffer on its X window, or on `to` (a drawable
  // of the X window's size at least); `shows`: the screen shows it (the observer of the tests hears of it).
  void Present(Native& n, wd::Window* w, RECT r, Drawable to = 0, bool shows = true);

  // The room of the shared segment now (0: none), for the tests.
  size_t SegmentBytes() const { return segBytes_; }

private:
  X11Display& x_;
  bool shm_ = false;
  XShmSegmentInfo seg_{};
  XImage* shmImage_ = nullptr;  // its size is set to each band's before the band is sent
  int screenWidth_ = 0, screenHeight_ = 0;  // a band is at most a screen's width and height
  // The segment's room: what the puts have needed so far (a band of a screen's size at most), made larger
  // as a put needs more, and smaller once the windows shown need much less (see PrepareWhenQuiet).
  size_t segBytes_ = 0;
  // A put through the shared segment went out that the server may not have read yet: the segment is
  // written again only after a round trip, made then (AwaitSegment).
  bool segmentBusy_ = false;
  static constexpr std::chrono::milliseconds kPictureStall{1000};
  static constexpr std::chrono::milliseconds kQuietBeforePreparing{1000};
  // The segment made first: a dialog's or a message box's puts fit in it.
  static constexpr size_t kSegmentFirst = 256u << 10;
  bool segmentPresent_ = false;  // this side's pages of the segment were made so
  bool segmentPagesMade_ = false;  // both sides' pages of a segment of a screen's size were made
  size_t ScreenBytes() const { return static_cast<size_t>(screenWidth_) * screenHeight_ * 4; }
  // Gives the segment room for `bytes` (at most a screen's): a larger one replaces it. False when none
  // could be made (the buffers go out through XPutImage from then on).
  bool SegmentRoom(size_t bytes);
  // Makes a segment of `bytes` and has the server attach it, in place of the one there; false when that
  // failed (no segment then).
  bool AttachSegment(size_t bytes);
  void DetachSegment();
  // The room the windows shown need for their puts: the largest one's, a screen's when one of them may be
  // maximised (its first maximise then finds the segment made).
  size_t SegmentWanted() const;
  void PutRows(Native& n, wd::Window* w, const RECT& r, Drawable to);
};

}  // namespace x11

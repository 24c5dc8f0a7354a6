#pragma once
// The window manager's dialogue: its frames (asked of it for each kind of window, and reported for each
// window), the _NET_WM states the program asks for and those the manager gives, the geometries it reports
// taken in together once it has sent them all, the maximise and restore and their memory of the normal
// rectangle, its sync requests, the work area, and a manager replacing another. Its state: the manager
// running, the frames it gave each kind, and the questions it has not answered yet.

#include "X11Shared.h"
#include "X11Pixels.h"
#include "X11Windows.h"

namespace x11 {

class X11Wm {
public:
  explicit X11Wm(X11Display& x, X11Pixels& pix, X11Windows& wins) : x_(x), pix_(pix), wins_(wins) {}
  // Looks for a running manager (as the connection opens), and forgets the frames learnt (as it closes).
  void Open();
  void Close();
  // The program showed, hid, moved or changed a top-level window; the frame the manager gives it.
  void TopLevelChanged(HWND hwnd);
  winapi::Backend::NativeFrame FrameOf(HWND hwnd, DWORD style, DWORD exStyle);
  // The manager reported something since the last round trip for the rest (cleared as that is made).
  bool ReportsNew() const { return reportsNew_; }
  void ClearReportsNew() { reportsNew_ = false; }
  // The window is one of the questions about a kind's frame still waiting for a late answer.
  bool IsLateProbe(::Window w) const { return lateProbes_.count(w) != 0; }
  void GiveSyncValues();
  void HandleConfigure(HWND h, Native& n, XConfigureEvent& ev);
  void HandleProperty(HWND h, Native& n, XPropertyEvent& ev);
  // The window manager's reports (frames, states, geometries) are taken in once everything it sent has
  // been read, each window's in one step; see the definition.
  bool WmReportsPending() const;
  void TakeWmReports();
  void NoteReport(Native& n) {
    reportsNew_ = true;
    if (n.reportedExtents || n.reportedState || n.reportedArea) return;
    n.reportedFirst = ++reports_;
  }
  // The window a running window manager names as its own (_NET_SUPPORTING_WM_CHECK); 0 when none runs.
  ::Window ReadWmCheck();
  void WmChanged();
  // A late answer about a kind's frame came (see lateProbes_): the frame is the kind's, and the windows
  // that wait for it take it (see KindFrameTold).
  void TakeLateProbe(::Window probe);
  // Takes the manager's state in; true when the window was restored from maximised (it goes to the normal
  // rectangle it has, see TakeWmReports).
  bool SyncStateFromWm(HWND h, Native& n, bool maximized, bool iconic);
  void ReadWorkArea();
private:
  void KeepSizeBeforeMaximise(const Native& n, wd::Window* w, const std::vector<Native::Sized>& sizes,
                              const RECT* maximized);
  // A geometry of a maximised window's size read where its frame was before the maximise is placed where
  // the maximised frame puts it (see the definition); false when it is no such geometry.
  bool PlaceMaximisedSize(const Native& n, wd::Window* w, RECT* area);
  void TakeArea(HWND h, Native& n, const RECT& area, bool frameChanged);
  // `kindTold`: the manager told the frame of a normal window of the kind, and the window has no report of
  // its own in the normal state: the kind's frame is its frame.
  void KeepClient(HWND h, bool kindTold = false);
  // See Native::keepRestored (`kindTold`: as for KeepClient).
  void KeepRestoredRect(HWND h, bool kindTold = false);
  // The part of the window at `rect` in the normal state the X window shows: `rect` less the frame the
  // manager gives a normal window of its kind (as it reported it, else the platform's).
  RECT NormalArea(wd::Window* w, const RECT& rect) const;
  // Whether a geometry reported after the window went at once to the place it was mapped with at its first
  // restore is the manager's and not the window's (see Native::restoredAtOnce): the maximised one the
  // manager keeps until it carries the restore out, or its late geometry of the restore a frame's width
  // away, which the window answers by going back to its place (`moveBack`). Any other ends the watch.
  bool LateRestoreGeometry(Native& n, wd::Window* w, const RECT& reported, bool leftNormal,
                           std::chrono::steady_clock::time_point now, bool* moveBack);
  // The normal rectangle of a window kept maximised or minimised through a change of manager takes the
  // client it had around the new manager's normal frame, once that is known (`force`: the window leaves that
  // state now, and keeps its rectangle when the frame is still unknown).
  void KeepNormalClient(Native& n, wd::Window* w, bool force);
  // The maximised frame the manager gives the window, as far as known: its own last one, else its kind's.
  bool MaximizedFrame(const Native& n, wd::Window* w, RECT* ext) const;
  // Where the X window is on the screen now, as the server has it.
  bool ServerArea(const Native& n, RECT* area);
  void KindFrameTold(const Decor& d);
  RECT NormalFrame(const Native& n, wd::Window* w);
  // The frame of the window's kind (or its own) in the normal state, as the manager reported it.
  bool ReportedNormalFrame(const Native& n, wd::Window* w, RECT* ext) const;
  bool MaximizedFrameAnnounced(const Native& n, wd::Window* w, const RECT& ext) const;
  void SetSizeHints(Native& n, wd::Window* w, bool force);
  void SendWmState(Native& n, bool add, Atom a, Atom b);
  void ReadWmState(const Native& n, bool* maximized, bool* iconic);
  bool ReadExtents(::Window xw, RECT* ext);
  // Takes the frame the manager reports in (without placing the window); true when it is another frame.
  bool ExtentsChanged(HWND h, Native& n, bool maximizedNow, bool iconicNow);
  // The frame the window manager gives a window of this kind, asked of it once with a window that is never
  // shown (false when it does not answer).
  bool ProbeExtents(const Decor& d, RECT* ext);
  X11Display& x_;
  X11Pixels& pix_;
  X11Windows& wins_;
  bool reportsNew_ = false;  // the manager reported something since the last round trip for the rest
  ::Window wmCheck_ = 0;  // its window: another one is another manager
  // The frames it gives each kind of window, as it reported them (false: it did not answer), and those it
  // gave a window of the kind maximised.
  std::map<Decor, std::pair<bool, RECT>> extents_;
  std::map<Decor, RECT> maxExtents_;
  // The questions about a kind's frame the manager did not answer in time (busy, or one that drops what
  // comes while it starts): their windows wait for a late answer, which is taken in when it comes, until
  // the manager changes (an answer is the frames of the manager that gave it).
  std::map<::Window, Decor> lateProbes_;

  uint64_t reports_ = 0;  // counts the windows' first reports of the manager (see NoteReport)
};

}  // namespace x11

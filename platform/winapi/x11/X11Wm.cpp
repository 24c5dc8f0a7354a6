// The window manager's dialogue (X11Wm.h).

#include "X11Wm.h"

namespace x11 {

void X11Wm::Open() {
  wmCheck_ = ReadWmCheck();
  x_.wm_ = wmCheck_ != 0;
}

void X11Wm::Close() {
  x_.wm_ = false;
  wmCheck_ = 0;
  extents_.clear();
  maxExtents_.clear();
}

// The work area of the first desktop as the window manager publishes it; the whole screen without one.
void X11Wm::ReadWorkArea() {
  RECT area{0, 0, wd::ScreenWidth(), wd::ScreenHeight()};
  const std::vector<long> v = x_.Longs(x_.root_, x_.aWorkArea_, XA_CARDINAL, 4);
  if (v.size() == 4) {
    RECT r{static_cast<LONG>(v[0]), static_cast<LONG>(v[1]), static_cast<LONG>(v[0] + v[2]), static_cast<LONG>(v[1] + v[3])};
    if (r.right > r.left && r.bottom > r.top) area = r;
  }
  wd::SetWorkAreaRect(area);
}

void X11Wm::HandleConfigure(HWND h, Native& n, XConfigureEvent& ev) {
  if (!ev.send_event) {
    n.serverWidth = ev.width;
    n.serverHeight = ev.height;
  }
  if (ev.serial < n.configSerial) return;  // answers a move we have since replaced
  // Before a window manager has framed the window, its geometry is our own request's, in its terms.
  if (x_.ManagedByWm(n) && !n.reparented && !ev.send_event) return;
  // A window taken off the screen stays where it was for its next showing. The manager letting it go
  // tells where it leaves the bare X window (openbox: at its frame's corner, in a synthetic configure),
  // which is no place of a framed window: taken in, the frame would be taken off it a second time and
  // the window would come back up and left of where it was, by its frame, at each showing.
  if (x_.ManagedByWm(n) && !n.mapped) return;
  // A geometry of the maximised size is a maximise under way, whatever state the manager has told yet:
  // the memory it needs that the program's quiet time has not made is made now, before the round trip
  // below, which waits for a server busy with its own side of the maximise (the window's new pixmaps).
  if (n.maximiseDue && !n.overrideRedirect)
    if (wd::Window* w = wd::FindWindowObj(h); w && MaximisedSize(w, RECT{0, 0, ev.width, ev.height})) pix_.PrepareMaximise(n, w);
  int x = ev.x, y = ev.y;
  if (!ev.send_event && !n.overrideRedirect) {
    ::Window child = 0;
    XTranslateCoordinates(x_.dpy_, n.xwin, x_.root_, 0, 0, &x, &y, &child);
  }
  NoteReport(n);
  n.syncConfigured = true;
  n.reported = RECT{x, y, x + ev.width, y + ev.height};
  n.reportedSerial = ev.serial;
  if (n.sizes.size() == kSizesKept) n.sizes.erase(n.sizes.begin());
  n.sizes.push_back(Native::Sized{n.reported, ev.serial});
  n.reportedArea = true;
  // A maximise or a restore shows in the geometry first: the window takes its state before its size.
  if (x_.ManagedByWm(n)) n.reportedState = true;
}

// The window manager moved or sized the window: the window hears it as usual, its rectangle taking the
// frame in. A new frame around the same part (frameChanged) is taken in too; before the manager framed the
// window, a new frame leaves its rectangle, and the part the X window shows follows.
void X11Wm::TakeArea(HWND h, Native& n, const RECT& area, bool frameChanged) {
  wd::Window* w = wd::FindWindowObj(h);
  if (!w) return;
  constexpr UINT kFrame = SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
  if ((w->style & WS_MINIMIZE) || (frameChanged && !n.reparented)) {
    if (frameChanged) SetWindowPos(h, nullptr, 0, 0, 0, 0, kFrame | SWP_NOMOVE | SWP_NOSIZE);
    if ((w->style & WS_MINIMIZE) || !(w = wd::FindWindowObj(h)) || x_.natives_.find(h) == x_.natives_.end()) return;
    frameChanged = false;
  }
  const UINT flags = frameChanged ? kFrame : SWP_NOZORDER | SWP_NOACTIVATE;
  if (SameRect(area, n.area) && !frameChanged) return;
  const RECT before = n.area;
  n.area = area;
  RECT in = wd::NativeFrameInsets(w);
  RECT r{area.left - in.left, area.top - in.top, area.right + in.right, area.bottom + in.bottom};
  n.rect = r;
  if (SameRect(w->rect, r) && !frameChanged) {
    // The window had this rectangle already (it took the manager's state before the manager sized the X
    // window to it): what the X window shows now is put on the screen again, all of it, for the pictures
    // made meanwhile were cut to the X window's size before.
    if (before.right - before.left != area.right - area.left || before.bottom - before.top != area.bottom - area.top)
      pix_.TopLevelPainted(h, RECT{0, 0, w->Width(), w->Height()});
    return;
  }
  SetWindowPos(h, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, flags);
}

void X11Wm::HandleProperty(HWND h, Native& n, XPropertyEvent& ev) {
  (void)h;
  if (n.overrideRedirect) return;
  if (ev.atom == x_.aWmState_ && n.withdrawing && !n.mapped) {
    const std::vector<long> state =
        ev.state == PropertyDelete ? std::vector<long>{} : x_.Longs(n.xwin, x_.aWmState_, x_.aWmState_, 1);
    if (state.empty() || state[0] == WithdrawnState) n.withdrawing = false;
  }
  if (ev.atom == x_.aFrameExtents_) {
    NoteReport(n);
    n.reportedExtents = true;
  } else if ((ev.atom == x_.aNetState_ || ev.atom == x_.aWmState_) && x_.ManagedByWm(n)) {
    NoteReport(n);
    n.reportedState = true;
  }
}

bool X11Wm::WmReportsPending() const {
  for (const auto& [h, n] : x_.natives_)
    if (n.reportedExtents || n.reportedState || n.reportedArea) return true;
  return false;
}

// What the window manager does to a window comes as several reports (its state, its frame, its geometry),
// in an order of its own: openbox tells the state before the geometry, xfwm4 the maximised frame before the
// state. Taken in one by one, each would lay the window out again, at a size that is not the one the
// manager gives it (a maximised window measured with the frame of a normal one, a restored one at the
// maximised size), and put that picture on the screen between the manager's steps. They are taken in
// together once everything the manager sent has been read: the frame, then the state (whose geometry is
// then the manager's: a maximised window fills the work area with the frame it has there), then the
// geometry of the last configure, so that the window is laid out once, at the size the manager gives it.
void X11Wm::TakeWmReports() {
  // In the order the windows' reports came: a dialog brought back with its message box is restored (and
  // activated) before the box it carries.
  std::vector<std::pair<uint64_t, HWND>> reporting;
  for (const auto& [h, n] : x_.natives_)
    if (n.reportedExtents || n.reportedState || n.reportedArea) reporting.emplace_back(n.reportedFirst, h);
  std::sort(reporting.begin(), reporting.end());
  const auto now = Now();
  for (const auto& [first, h] : reporting) {
    auto it = x_.natives_.find(h);
    if (it == x_.natives_.end()) continue;
    Native& n = it->second;
    // A window whose layout for the manager's last report has not reached the screen yet paints and shows
    // it first: the manager may size a window faster than it lays out and paints (a frame dragged on a
    // busy machine), and a window that took in every size would show none until the sizing stops. The
    // sizes that come meanwhile make one, the latest, and each picture is a whole one, however long its
    // paints take.
    if (wd::Window* w = wd::FindWindowObj(h); w && n.awaitingPicture && n.mapped) {
      if (wd::PaintPending(w) && !pix_.PictureDone(n, w)) continue;
      if (n.dirty) {
        n.dirty = n.held = false;
        pix_.Present(n, w, n.damage);
      }
      n.awaitingPicture = false;
    }
    const bool extents = n.reportedExtents, state = n.reportedState;
    // A geometry older than our last move or size of the window is no longer the window's.
    bool area = n.reportedArea && n.reportedSerial >= n.configSerial;
    RECT reported = n.reported;
    // The manager's state is read once for all that follows: it may change on the server meanwhile, and a
    // maximise read after the checks below would be taken up without them.
    bool wmMaximized = false, wmIconic = false;
    if (state || extents) ReadWmState(n, &wmMaximized, &wmIconic);
    bool atOnce = false;  // restored to the geometry it was mapped with, without the manager's
    if (area && wmMaximized && !wmIconic && x_.ManagedByWm(n) && n.reparented)
      if (wd::Window* w = wd::FindWindowObj(h)) PlaceMaximisedSize(n, w, &reported);
    if (state && x_.ManagedByWm(n) && n.reparented && n.mapped) {
      // Maximised, and the geometry that goes with it has not come (openbox sends it a little after the
      // state; the size of the window within its frame, which comes before the frame's move, counts as it,
      // placed where the frame goes: see PlaceMaximisedSize). The window is not laid
      // out at a size of its own making: it waits for the manager's geometry, one that fills the work area,
      // unless it has the frame the manager gives it maximised (reported with the state, or known from
      // before). A manager that sends none leaves the window where the server has it.
      const bool maximized = wmMaximized, iconic = wmIconic;
      RECT known{}, work{};
      wd::Window* w = wd::FindWindowObj(h);
      RECT announced{};
      const bool framed = extents && w && ReadExtents(n.xwin, &announced) && MaximizedFrameAnnounced(n, w, announced);
      if (w && maximized && !iconic && !(w->style & WS_MAXIMIZE) && !framed && !MaximizedFrame(n, w, &known) &&
          SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0)) {
        bool within = area && FillsWorkArea(w, reported, work);
        // The geometry may have come already and gone by without a report here: taken in alone before the
        // state (icewm sends it first, and a busy program reads it alone), or in a configure that came
        // before a move of the program's own had reached the server (read as answering that move). The
        // server has the window's geometry whatever reached the program: it is asked as the state comes,
        // and now and then while the state waits. (The size within the old frame, which openbox and xfwm4
        // give before they move the frame, counts as the configure of it does.)
        RECT onServer{};
        if (!within && (!n.awaitingGeometry || now - n.serverAsked >= kGeometryLook) && ServerArea(n, &onServer)) {
          n.serverAsked = now;
          if (FillsWorkArea(w, onServer, work) || PlaceMaximisedSize(n, w, &onServer)) {
            within = area = true;
            reported = onServer;
          }
        }
        if (!within) {
          if (!n.awaitingGeometry) {
            n.awaitingSince = now;
            if (gGeometryWaitObserver) gGeometryWaitObserver(h);
          }
          if (now - n.awaitingSince < kGeometryWait) {
            n.awaitingGeometry = true;
            continue;
          }
          area = ServerArea(n, &reported);
        }
      } else if (w && !maximized && !iconic && (w->style & WS_MAXIMIZE) && n.pendingMaximized < 0 &&
                 SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0)) {
        // Restored, and the manager's geometry of the restore has not come (openbox sends it a little after
        // the state): the window waits for it before it goes to its normal place, so that its own move comes
        // after the manager's and is not undone by it.
        const bool restoredArea = area && !FillsWorkArea(w, reported, work);
        // A window mapped maximised and restored for the first time goes back to the geometry it was mapped
        // with: the normal one every manager keeps for it but icewm, which keeps the maximised one and gives
        // none. The window's move and the manager's go to the same place, so their order does not matter.
        // (The same rectangle, or one of the same client measured with another frame since; a frame of the
        // kind told late makes the window's place a few pixels off the manager's, which the window's own
        // move then overrides: see LateRestoreGeometry.)
        const RECT goes = NormalArea(w, w->normalRect);
        const RECT& normal = w->normalRect;
        const bool mappedPlace =
            n.mappedMaximized && normal.left == n.mappedRect.left && normal.top == n.mappedRect.top &&
            ((goes.right - goes.left == n.mappedArea.right - n.mappedArea.left &&
              goes.bottom - goes.top == n.mappedArea.bottom - n.mappedArea.top) ||
             SameRect(normal, n.mappedRect));
        atOnce = !restoredArea && mappedPlace;
        if (!restoredArea && !mappedPlace) {
          if (!n.awaitingGeometry) {
            n.awaitingSince = now;
            if (gGeometryWaitObserver) gGeometryWaitObserver(h);
          }
          if (now - n.awaitingSince < kGeometryWait) {
            n.awaitingGeometry = true;
            continue;
          }
        }
      }
    }
    n.reportedExtents = n.reportedState = n.reportedArea = false;
    n.awaitingGeometry = false;
    std::vector<Native::Sized> sizes;
    sizes.swap(n.sizes);
    const bool frameChanged = extents && ExtentsChanged(h, n, wmMaximized, wmIconic);
    if (state && area && (!extents || !n.extMaximized) && x_.ManagedByWm(n) && n.reparented) {
      // Maximised with its geometry but before the frame that goes with it is reported (openbox tells the
      // frame after drawing it, a while later): a maximised window fills the work area with its frame, so
      // the frame is what lies between the two. The report that comes later is then no change.
      const bool maximized = wmMaximized, iconic = wmIconic;
      RECT work{};
      wd::Window* w = wd::FindWindowObj(h);
      if (w && maximized && !iconic && !(w->style & WS_MAXIMIZE) && SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0) &&
          FillsWorkArea(w, reported, work)) {
        const RECT ext{reported.left - work.left, reported.top - work.top, work.right - reported.right,
                       work.bottom - reported.bottom};
        if (ext.left >= 0 && ext.top >= 0 && ext.right >= 0 && ext.bottom >= 0 && ext.left + ext.right < 4096 &&
            ext.top + ext.bottom < 4096) {
          n.ext = ext;
          n.extKnown = true;
          n.extMaximized = true;
          n.maxExt = ext;
          n.maxExtKnown = true;
          maxExtents_[DecorFor(w->style, w->exStyle)] = ext;
        }
      }
    }
    bool restored = false;
    const wd::Window* before = wd::FindWindowObj(h);
    const bool wasMaximized = before && (before->style & WS_MAXIMIZE);
    if (state && x_.ManagedByWm(n)) {
      // Leaving the maximised or minimised state it had while the managers changed: the normal rectangle
      // it goes to holds the client it had.
      if (before && (before->style & (WS_MAXIMIZE | WS_MINIMIZE)) && !wmMaximized && !wmIconic)
        if (wd::Window* w = wd::FindWindowObj(h)) KeepNormalClient(n, w, true);
      if (before && !(before->style & (WS_MAXIMIZE | WS_MINIMIZE)) && wmMaximized && !wmIconic)
        if (wd::Window* w = wd::FindWindowObj(h)) pix_.ReadyRestoreGround(n, w);
      restored = SyncStateFromWm(h, n, wmMaximized, wmIconic);
      it = x_.natives_.find(h);
      if (it == x_.natives_.end()) continue;
      // A ground the maximise did not take (the window took no maximise, or kept its picture before) goes.
      if (Native& m = it->second; m.restoreGround) {
        XFreePixmap(x_.dpy_, m.restoreGround);
        m.restoreGround = 0;
      }
    }
    Native& m = it->second;
    wd::Window* w = wd::FindWindowObj(h);
    if (!w) continue;
    if (restored && !(w->style & (WS_MAXIMIZE | WS_MINIMIZE))) {
      // Restored from maximised, the window goes to the normal rectangle it has, whatever the manager
      // remembers: the program may have changed it meanwhile, and a manager that took the window maximised
      // may have placed its normal geometry with the maximised frame (xfwm4 puts it a border's width up and
      // left). What the X window shows of it is measured with the frame of a normal window of its kind.
      RECT told{};
      const bool guessed = !ReportedNormalFrame(m, w, &told) && !(m.extKnown && !m.extMaximized);
      const RECT& rect = w->rect;
      const RECT want = NormalArea(w, rect);
      m.mappedMaximized = false;
      m.rect = rect;
      m.area = want;
      if (!area || !SameRect(reported, want)) wins_.MoveXWindow(m);
      m.restoredAtOnce = atOnce;
      m.atOnceArea = want;
      m.atOnceSerial = m.configSerial;
      m.atOnceAt = now;
      m.keepRestored = guessed;
      m.restoredRect = rect;
      m.restoredSerial = m.configSerial;
      m.restoredAt = now;
      // The manager has sized the window for the restore: the normal picture the restore showed has served
      // (a manager that moves the window first and sizes it after, as openbox does, sizes it later). One
      // that told the size before the server sized the window (openbox) has the window shrink later: the
      // picture stays its background until then, else the shrink would keep the maximised layout's corner.
      if (area && !MaximisedSize(w, reported) && ServerSized(m, reported)) pix_.DropRestorePicture(m, w);
      // The frame of the normal state reported with the restore sizes a client kept from a manager before.
      if (extents) KeepClient(h);
      pix_.AwaitPicture(h);
      continue;
    }
    // Maximised now with the frame the manager reported, before its geometry came: the window fills the
    // work area with that frame, and the rectangle it had in the normal state is no longer its own.
    const bool maximizedNow = !wasMaximized && (w->style & WS_MAXIMIZE);
    if (maximizedNow) {
      // A geometry that does not fill the work area is one the manager gave before the maximise (whose own
      // comes later): the window's normal one, not the maximised window's.
      RECT work{};
      const bool fills = area && SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0) && FillsWorkArea(w, reported, work);
      // The maximise's geometry came first and was taken in the normal state: the normal rectangle is the
      // one the window had before it.
      if (m.filledFromNormal && now - m.filledAt < kFillBeforeState && SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0)) {
        const RECT in = NormalFrame(m, w);
        const RECT& r = w->normalRect;
        const RECT client{r.left + in.left, r.top + in.top, r.right - in.right, r.bottom - in.bottom};
        if (FillsWorkArea(w, client, work) || MaximisedSize(w, client)) w->normalRect = m.beforeFill;
      }
      m.filledFromNormal = false;
      KeepSizeBeforeMaximise(m, w, sizes, fills ? &reported : nullptr);
      area = fills;
    } else if (area && x_.ManagedByWm(m) && m.reparented && !(w->style & (WS_MAXIMIZE | WS_MINIMIZE)) && !wmMaximized &&
               !wmIconic) {
      // A geometry that fills the work area taken in the normal state may be that of a maximise whose state
      // is still to come: the rectangle before it is kept for that maximise. So may one of the maximised
      // size anywhere (openbox sizes the window within its old frame first, and moves the frame after).
      RECT work{};
      const bool fills = SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0) &&
                         (FillsWorkArea(w, reported, work) || MaximisedSize(w, reported));
      if (fills && !m.filledFromNormal) {
        m.filledFromNormal = true;
        m.beforeFill = w->rect;
        m.filledAt = now;
        // And the picture of that rectangle, for the restore of that maximise.
        pix_.KeepRestorePicture(m, w, m.shown, m.area);
      } else if (!fills) {
        m.filledFromNormal = false;
      }
    }
    if (bool moveBack = false;
        area && m.restoredAtOnce && LateRestoreGeometry(m, w, reported, wmMaximized || wmIconic, now, &moveBack)) {
      if (moveBack) wins_.MoveXWindow(m);
      area = false;
    }
    if (area || (frameChanged && !maximizedNow)) TakeArea(h, m, area ? reported : m.area, frameChanged);
    if (frameChanged || extents) KeepClient(h);
    if (frameChanged || extents) KeepRestoredRect(h);
    // Laid out in the normal state at a size of the manager's that does not fill the work area: a restore
    // has shown the normal picture kept for it, or a picture kept for a maximise that did not come is void.
    if (auto kept = x_.natives_.find(h); kept != x_.natives_.end() && kept->second.restorePicture && area)
      if (wd::Window* laid = wd::FindWindowObj(h);
          laid && !(laid->style & (WS_MAXIMIZE | WS_MINIMIZE)) && !wmMaximized && !MaximisedSize(laid, reported) &&
          ServerSized(kept->second, reported))
        pix_.DropRestorePicture(kept->second, laid);
    pix_.AwaitPicture(h);
  }
}

RECT X11Wm::NormalArea(wd::Window* w, const RECT& rect) const {
  RECT in = wd::NativeFrameInsets(w);
  if (auto known = extents_.find(DecorFor(w->style, w->exStyle)); known != extents_.end() && known->second.first)
    in = known->second.second;
  return RECT{rect.left + in.left, rect.top + in.top, std::max(rect.left + in.left, rect.right - in.right),
              std::max(rect.top + in.top, rect.bottom - in.bottom)};
}

bool X11Wm::LateRestoreGeometry(Native& n, wd::Window* w, const RECT& reported, bool leftNormal,
                                     std::chrono::steady_clock::time_point now, bool* moveBack) {
  *moveBack = false;
  const RECT& went = n.atOnceArea;
  if (SameRect(reported, went)) return false;  // the window's own move, or the manager's to the same place
  if (leftNormal || (w->style & (WS_MAXIMIZE | WS_MINIMIZE)) || n.configSerial != n.atOnceSerial ||
      now - n.atOnceAt > kGeometryWait) {
    n.restoredAtOnce = false;
    return false;
  }
  // The maximised geometry the manager keeps until it carries the restore out (it answers the window's move
  // with it meanwhile): not the window's, and the restore's own is still to come.
  RECT work{};
  if (MaximisedSize(w, reported) ||
      (SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0) && FillsWorkArea(w, reported, work)))
    return true;
  n.restoredAtOnce = false;
  // Within a frame's width of where the window went, on every side (the place and the size the manager
  // worked out with another frame).
  const RECT in = NormalFrame(n, w);
  const LONG reach = std::max({in.left, in.top, in.right, in.bottom});
  *moveBack = std::abs(reported.left - went.left) <= reach && std::abs(reported.top - went.top) <= reach &&
              std::abs(reported.right - went.right) <= reach && std::abs(reported.bottom - went.bottom) <= reach;
  return *moveBack;
}

// The window was measured with a frame of its own making when another manager took over (the new one had
// not answered yet): now that the manager reported the window's frame in the normal state, the window shows
// the client it showed before the change again, within the least size the manager is told. A window off the
// screen takes it as soon as the frame of its kind is told: that is the frame it shows with, and its
// rectangle, measured with the frame of the program's making, would otherwise give it a client that much
// larger or smaller when it comes back (a dialog closed before the change and opened again after it).
void X11Wm::KeepClient(HWND h, bool kindTold) {
  auto it = x_.natives_.find(h);
  wd::Window* w = wd::FindWindowObj(h);
  if (it == x_.natives_.end() || !w || !it->second.keepClient ||
      (!kindTold && (!it->second.extKnown || it->second.extMaximized)) || (!it->second.mapped && !kindTold))
    return;
  Native& n = it->second;
  if (w->style & (WS_MAXIMIZE | WS_MINIMIZE)) return;
  n.keepClient = false;
  const RECT in = n.keepWhole ? RECT{0, 0, 0, 0} : wd::NativeFrameInsets(w);
  n.keepWhole = false;
  const MINMAXINFO mmi = wd::TrackLimits(w);
  const LONG width = std::max<LONG>(n.keptWidth + in.left + in.right, mmi.ptMinTrackSize.x);
  const LONG height = std::max<LONG>(n.keptHeight + in.top + in.bottom, mmi.ptMinTrackSize.y);
  if (width == w->Width() && height == w->Height()) return;
  SetWindowPos(h, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

void X11Wm::KeepRestoredRect(HWND h, bool kindTold) {
  auto it = x_.natives_.find(h);
  wd::Window* w = wd::FindWindowObj(h);
  if (it == x_.natives_.end() || !w || !it->second.keepRestored) return;
  Native& n = it->second;
  if ((w->style & (WS_MAXIMIZE | WS_MINIMIZE)) || !n.mapped || n.wmMaximized || n.wmIconic ||
      Now() - n.restoredAt > 5 * kGeometryWait) {
    n.keepRestored = false;
    return;
  }
  if (!kindTold && (!n.extKnown || n.extMaximized)) return;  // the normal frame is still to be told
  n.keepRestored = false;
  const RECT r = n.restoredRect;
  if (n.configSerial != n.restoredSerial || SameRect(w->rect, r)) return;
  SetWindowPos(h, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

void X11Wm::KeepNormalClient(Native& n, wd::Window* w, bool force) {
  if (!n.keepNormalClient) return;
  // The new manager's frame of a normal window of the kind (asked of it as it took over, or reported since).
  RECT in{};
  const DWORD normalStyle = w->style & ~(WS_MAXIMIZE | WS_MINIMIZE);
  if (!ReportedNormalFrame(n, w, &in) && force) {
    // A manager busy as it took over may not have answered then: it is asked again now.
    if (auto asked = extents_.find(DecorFor(normalStyle, w->exStyle)); asked != extents_.end() && !asked->second.first)
      extents_.erase(asked);
    FrameOf(w->handle, normalStyle, w->exStyle);
  }
  if (!ReportedNormalFrame(n, w, &in)) {
    // Not told yet: the window goes back to the rectangle it has, and takes the client it had once the
    // manager reports the frame of its normal state (see KeepClient).
    if (force) {
      n.keepNormalClient = false;
      n.keepClient = true;
      n.keptWidth = n.normalWidth;
      n.keptHeight = n.normalHeight;
    }
    return;
  }
  n.keepNormalClient = false;
  const RECT& r = w->normalRect;
  w->normalRect = RECT{r.left, r.top, r.left + n.normalWidth + in.left + in.right, r.top + n.normalHeight + in.top + in.bottom};
}

// The manager sized the window and maximised it before the window took the size in (both read at once):
// the window's normal rectangle is the one of that size, not the one it had before. It is the last geometry
// reported before the maximised one that is neither of the maximised size nor fills the work area, and is
// not older than the program's own last move of the window.
void X11Wm::KeepSizeBeforeMaximise(const Native& n, wd::Window* w, const std::vector<Native::Sized>& sizes,
                                        const RECT* maximized) {
  RECT work{};
  if (!SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0)) return;
  for (auto it = sizes.rbegin(); it != sizes.rend(); ++it) {
    const RECT& a = it->area;
    const LONG width = a.right - a.left, height = a.bottom - a.top;
    if (it->serial < n.configSerial) break;
    if (width <= 0 || height <= 0) continue;
    if (maximized && width == maximized->right - maximized->left && height == maximized->bottom - maximized->top)
      continue;
    // (wherever it is: a geometry the server reports relative to the frame is placed where the frame is
    // when it is read, which may be before the manager moved it)
    if (FillsWorkArea(w, RECT{work.left, work.top, work.left + width, work.top + height}, work)) continue;
    const RECT in = NormalFrame(n, w);
    // One placed where the maximised window is was read after the manager moved the frame for the
    // maximise (openbox shrinks a window it restores after telling the restore's geometry, and a maximise
    // may come before the shrink is read): only its size is the normal window's, which keeps the place it
    // had.
    if (maximized && a.left == maximized->left && a.top == maximized->top) {
      const RECT& r = w->normalRect;
      w->normalRect = RECT{r.left, r.top, r.left + width + in.left + in.right, r.top + height + in.top + in.bottom};
      return;
    }
    w->normalRect = RECT{a.left - in.left, a.top - in.top, a.right + in.right, a.bottom + in.bottom};
    return;
  }
}

// openbox and xfwm4 size a window they maximise within its frame first, where the frame still is, and move
// and grow the frame a while later (openbox draws it meanwhile: 150 ms and more on a busy machine); the
// grown part stays hidden by the old frame until then. The window takes that size at once, placed where the
// maximised frame will put it (the frame it had maximised, else one with borders of one width on its sides
// and bottom and the rest on top, as all three managers draw it): it lays out and paints while its grown
// part is hidden, and shows whole when the frame grows, instead of the colour the server fills it with.
// A wrong guess of the frame's split places the window a few pixels off until the manager's own report of
// the place and the frame, which come a moment later; the size, and so the layout, is the manager's.
bool X11Wm::PlaceMaximisedSize(const Native& n, wd::Window* w, RECT* area) {
  RECT work{};
  if (!SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0) || FillsWorkArea(w, *area, work)) return false;
  const LONG width = area->right - area->left, height = area->bottom - area->top;
  if (!FillsWorkArea(w, RECT{work.left, work.top, work.left + width, work.top + height}, work)) return false;
  RECT ext{};
  if (!MaximizedFrame(n, w, &ext)) {
    const LONG dx = work.right - work.left - width, dy = work.bottom - work.top - height;
    const LONG side = std::clamp<LONG>(dx / 2, 0, std::max<LONG>(0, dy));
    ext = RECT{side, dy - side, dx - side, side};
  }
  const RECT placed{work.left + ext.left, work.top + ext.top, work.left + ext.left + width, work.top + ext.top + height};
  if (!FillsWorkArea(w, placed, work)) return false;
  *area = placed;
  return true;
}

bool X11Wm::MaximizedFrame(const Native& n, wd::Window* w, RECT* ext) const {
  if (n.extKnown && n.extMaximized) {
    *ext = n.ext;
    return true;
  }
  if (n.maxExtKnown) {
    *ext = n.maxExt;
    return true;
  }
  auto known = maxExtents_.find(DecorFor(w->style, w->exStyle));
  if (known == maxExtents_.end()) return false;
  *ext = known->second;
  return true;
}

bool X11Wm::ServerArea(const Native& n, RECT* area) {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(x_.dpy_, n.xwin, &a)) return false;
  int x = 0, y = 0;
  ::Window child = 0;
  if (!XTranslateCoordinates(x_.dpy_, n.xwin, x_.root_, 0, 0, &x, &y, &child)) return false;
  *area = RECT{x, y, x + a.width, y + a.height};
  return true;
}


// ---- the window manager --------------------------------------------------------------------------------

// A window manager says it runs with a window of its own named on the root and on itself.
::Window X11Wm::ReadWmCheck() {
  const std::vector<long> check = x_.Longs(x_.root_, x_.aWmCheck_, XA_WINDOW, 1);
  if (check.size() != 1 || !check[0]) return 0;
  const std::vector<long> self = x_.Longs(static_cast<::Window>(check[0]), x_.aWmCheck_, XA_WINDOW, 1);
  return self.size() == 1 && self[0] == check[0] ? static_cast<::Window>(check[0]) : 0;
}

// A window manager came, went or replaced another: frames are worked out again, from what the new one
// reports. Every framed window keeps the client it shows (a dialog its designed size), whether it is on
// the screen or made and hidden for later, under whatever frame the new manager gives it; a maximised or
// minimised one takes the geometry the new manager gives it. The client is measured with the frame the
// window has until then: the old manager's, or the platform's while none ran (a manager that ends takes
// its announcement with it before the next one comes).
void X11Wm::WmChanged() {
  const ::Window check = ReadWmCheck();
  if (check == wmCheck_) return;
  struct Kept {
    HWND h;
    bool resize;
    LONG width, height;
    bool whole;  // width and height are the whole size, frame included (see Native::frameTold)
  };
  std::vector<Kept> kept;
  for (wd::Window* t : wd::Desktop()->children) {
    if (t->destroyed || WantsOverrideRedirect(t)) continue;
    const RECT in = wd::NativeFrameInsets(t);
    Kept k{t->handle, !(t->style & (WS_MAXIMIZE | WS_MINIMIZE)), t->Width() - in.left - in.right,
           t->Height() - in.top - in.bottom, false};
    auto it = x_.natives_.find(t->handle);
    // A window the user may size, shown with a frame of the program's guessing only (no manager had told
    // one): the whole size it was given is the one kept.
    if (it != x_.natives_.end() && !it->second.frameTold && (t->style & WS_THICKFRAME)) {
      k.whole = true;
      k.width = t->Width();
      k.height = t->Height();
    }
    // A client still to be kept from a manager before (measured since with a frame of the program's own
    // making, and perhaps grown to the least size with it) is the one kept.
    if (it != x_.natives_.end() && it->second.keepClient) {
      k.width = it->second.keptWidth;
      k.height = it->second.keptHeight;
      k.whole = it->second.keepWhole;
    }
    // A maximised or minimised window goes back to a normal rectangle measured with the leaving manager's
    // normal frame: the client in it is what it keeps.
    if (!k.resize && it != x_.natives_.end() && !it->second.keepNormalClient) {
      const RECT normalIn = NormalFrame(it->second, t);
      const RECT& r = t->normalRect;
      it->second.keepNormalClient = true;
      it->second.normalWidth = std::max<LONG>(0, r.right - r.left - normalIn.left - normalIn.right);
      it->second.normalHeight = std::max<LONG>(0, r.bottom - r.top - normalIn.top - normalIn.bottom);
    }
    kept.push_back(k);
  }
  wmCheck_ = check;
  x_.wm_ = check != 0;
  extents_.clear();
  maxExtents_.clear();
  // What the manager before may still answer is none of the new one's frames: it is asked again.
  for (const auto& [probe, d] : lateProbes_) XDestroyWindow(x_.dpy_, probe);
  lateProbes_.clear();
  for (auto& [h, n] : x_.natives_) {
    n.extKnown = false;
    n.withdrawing = false;  // the manager that kept it is gone
    n.normalExtKnown = false;
    n.maxExtKnown = false;
    n.reparented = false;
    // The geometry a window was mapped with is none the new manager keeps for it.
    n.mappedMaximized = false;
  }
  const UINT flags = SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
  for (const Kept& k : kept) {
    wd::Window* w = wd::FindWindowObj(k.h);
    if (!w) continue;
    if (!k.resize) {
      SetWindowPos(k.h, nullptr, 0, 0, 0, 0, flags | SWP_NOSIZE);
      if (auto it = x_.natives_.find(k.h); it != x_.natives_.end() && (w = wd::FindWindowObj(k.h)) != nullptr)
        KeepNormalClient(it->second, w, false);
      continue;
    }
    // The new manager's frame; one that did not answer yet (busy as it takes over) reports the window's own
    // frame later, and the client is kept again then (see KeepClient).
    const bool known = FrameOf(k.h, w->style, w->exStyle).known;
    const RECT in = k.whole ? RECT{0, 0, 0, 0} : wd::NativeFrameInsets(w);
    if (auto it = x_.natives_.find(k.h); it != x_.natives_.end()) {
      it->second.keepClient = !known;
      it->second.keepWhole = !known && k.whole;
      it->second.keptWidth = std::max<LONG>(0, k.width);
      it->second.keptHeight = std::max<LONG>(0, k.height);
      if (known && x_.wm_) it->second.frameTold = true;
    }
    SetWindowPos(k.h, nullptr, 0, 0, std::max<LONG>(0, k.width) + in.left + in.right,
                 std::max<LONG>(0, k.height) + in.top + in.bottom, flags);
  }
}

// The frame a window of its kind has in the normal state, as the window manager reported it (for a window
// of the kind, or for this one before it was maximised), else the one the window has now.
RECT X11Wm::NormalFrame(const Native& n, wd::Window* w) {
  RECT ext{};
  return ReportedNormalFrame(n, w, &ext) ? ext : wd::NativeFrameInsets(w);
}

bool X11Wm::ReportedNormalFrame(const Native& n, wd::Window* w, RECT* ext) const {
  if (auto known = extents_.find(DecorFor(w->style, w->exStyle)); known != extents_.end() && known->second.first) {
    *ext = known->second.second;
    return true;
  }
  if (!n.normalExtKnown) return false;
  *ext = n.normalExt;
  return true;
}

// Whether the frame the manager announces for a window being maximised is the maximised one. The frame and
// the state are two properties, read one after the other: openbox sets the maximised frame a while after the
// state, and xfwm4 may set both between the two reads, so the normal frame read with the maximised state is
// the frame before the maximise, not the maximised window's (a manager that keeps the frame maximised tells
// it by the geometry).
bool X11Wm::MaximizedFrameAnnounced(const Native& n, wd::Window* w, const RECT& ext) const {
  RECT normal{};
  return (w->style & WS_MAXIMIZE) || !ReportedNormalFrame(n, w, &normal) || !SameRect(ext, normal);
}

// The sizes the window may take, for the part the X window shows: one size when it may not be resized,
// else what the window answers to WM_GETMINMAXINFO (its constraints) less the frame. The constraints are
// sizes of the whole window: they are converted with the frame of the normal state, whatever the frame of
// the moment (a manager may drop a maximised window's borders), so that what the manager is told stays the
// same for the window's life, and the size it restores a maximised window to is never below the least.
// The geometry that goes with them is the normal one, also while the window is maximised.
void X11Wm::SetSizeHints(Native& n, wd::Window* w, bool force) {
  const RECT frame = NormalFrame(n, w);
  const long dx = frame.left + frame.right, dy = frame.top + frame.bottom;
  const bool maximized = (w->style & WS_MAXIMIZE) || (n.mapped && n.wmMaximized);
  const RECT& normal = maximized ? w->normalRect : n.rect;
  long x = normal.left, y = normal.top;
  long width = maximized ? normal.right - normal.left - dx : n.area.right - n.area.left;
  long height = maximized ? normal.bottom - normal.top - dy : n.area.bottom - n.area.top;
  long v[4] = {0, 0, 0, 0};
  if (DecorFor(w->style, w->exStyle).fixed) {
    v[0] = v[2] = std::max(1L, width);
    v[1] = v[3] = std::max(1L, height);
  } else {
    MINMAXINFO mmi = wd::TrackLimits(w);
    v[0] = std::max(1L, mmi.ptMinTrackSize.x - dx);
    v[1] = std::max(1L, mmi.ptMinTrackSize.y - dy);
    // The platform's greatest sizes are larger than the screen: only smaller ones (constraints) are given.
    bool maxW = mmi.ptMaxTrackSize.x < GetSystemMetrics(SM_CXMAXTRACK);
    bool maxH = mmi.ptMaxTrackSize.y < GetSystemMetrics(SM_CYMAXTRACK);
    if (maxW || maxH) {
      v[2] = maxW ? std::max(v[0], mmi.ptMaxTrackSize.x - dx) : 32767;
      v[3] = maxH ? std::max(v[1], mmi.ptMaxTrackSize.y - dy) : 32767;
    }
  }
  width = std::max({1L, width, v[0]});
  height = std::max({1L, height, v[1]});
  if (!force && std::equal(v, v + 4, n.sizeHints)) return;
  std::copy(v, v + 4, n.sizeHints);
  XSizeHints* size = XAllocSizeHints();
  // The position is the frame's corner (north-west gravity), as the window's rectangle has it.
  size->flags = USPosition | USSize | PPosition | PSize | PMinSize | PWinGravity;
  size->x = static_cast<int>(x);
  size->y = static_cast<int>(y);
  size->width = static_cast<int>(width);
  size->height = static_cast<int>(height);
  size->min_width = static_cast<int>(v[0]);
  size->min_height = static_cast<int>(v[1]);
  if (v[2] > 0) {
    size->flags |= PMaxSize;
    size->max_width = static_cast<int>(v[2]);
    size->max_height = static_cast<int>(v[3]);
  }
  size->win_gravity = NorthWestGravity;
  XSetWMNormalHints(x_.dpy_, n.xwin, size);
  XFree(size);
}

void X11Wm::SendWmState(Native& n, bool add, Atom a, Atom b) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.display = x_.dpy_;
  e.xclient.window = n.xwin;
  e.xclient.message_type = x_.aNetState_;
  e.xclient.format = 32;
  e.xclient.data.l[0] = add ? 1 : 0;
  e.xclient.data.l[1] = static_cast<long>(a);
  e.xclient.data.l[2] = static_cast<long>(b);
  e.xclient.data.l[3] = 1;  // from an application
  XSendEvent(x_.dpy_, x_.root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

void X11Wm::ReadWmState(const Native& n, bool* maximized, bool* iconic) {
  bool vert = false, horz = false, hidden = false;
  for (long a : x_.Longs(n.xwin, x_.aNetState_, XA_ATOM, 64)) {
    vert = vert || static_cast<Atom>(a) == x_.aMaxVert_;
    horz = horz || static_cast<Atom>(a) == x_.aMaxHorz_;
    hidden = hidden || static_cast<Atom>(a) == x_.aHidden_;
  }
  *maximized = vert && horz;
  *iconic = hidden;
  // WM_STATE, when the manager keeps it, says whether the window is an icon.
  const std::vector<long> state = x_.Longs(n.xwin, x_.aWmState_, x_.aWmState_, 2);
  if (!state.empty()) *iconic = state[0] == IconicState;
}

// The window takes the state the window manager gave it (as read by the caller): minimised, maximised or
// restored, with the WM_SIZE the windows expect.
bool X11Wm::SyncStateFromWm(HWND h, Native& n, bool maximized, bool iconic) {
  if (!n.mapped) return false;
  bool patient = Now() - n.pendingSince < std::chrono::seconds(2);
  if (n.pendingMaximized >= 0) {
    if ((n.pendingMaximized == 1) == maximized || !patient) n.pendingMaximized = -1;
    else maximized = n.pendingMaximized == 1;
  }
  if (n.pendingIconic >= 0) {
    if ((n.pendingIconic == 1) == iconic || !patient) n.pendingIconic = -1;
    else iconic = n.pendingIconic == 1;
  }
  n.wmMaximized = maximized;
  n.wmIconic = iconic;
  // Back in the normal state the window has the frame it had in it, whether or not the manager has said so
  // yet: a maximised window's frame kept meanwhile would make its normal size seem smaller than it is.
  if (!maximized && !iconic && n.extKnown && n.extMaximized && n.normalExtKnown) {
    n.ext = n.normalExt;
    n.extMaximized = false;
  }
  wd::Window* w = wd::FindWindowObj(h);
  if (!w || !(w->style & WS_VISIBLE)) return false;
  bool localMax = (w->style & WS_MAXIMIZE) != 0, localIcon = (w->style & WS_MINIMIZE) != 0;
  int cmd = -1;
  if (iconic && !localIcon)
    cmd = SW_SHOWMINNOACTIVE;
  else if (!iconic && (localIcon || maximized != localMax))
    cmd = maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;  // the manager's state, whatever the window had
  if (cmd < 0) return false;
  // The geometry that goes with a maximise is the manager's (the work area with the frame it reported for
  // the maximised window); a restored window goes to its normal rectangle (see TakeWmReports).
  n.takingWmState = true;
  ShowWindow(h, cmd);
  auto it = x_.natives_.find(h);
  if (it == x_.natives_.end()) return false;
  it->second.takingWmState = false;
  // Brought back and made active while a modal window of its own keeps it disabled (a dialog under its
  // message box): the activation goes on to that window, as a click on the disabled one would send it,
  // whichever of the two the manager's reports brought back first. It is the topmost window the disabled
  // one owns that takes input (the one activated last may be the disabled one itself by now), else the
  // last active popup of its owners.
  if (localIcon && !iconic && GetActiveWindow() == h && !IsWindowEnabled(h)) {
    const wd::Window* self = wd::FindWindowObj(h);
    HWND popup = nullptr;
    for (const wd::Window* t : wd::Desktop()->children)
      if (!popup && self && wd::IsDescendantOwner(t, self) && IsWindowVisible(t->handle) && IsWindowEnabled(t->handle) &&
          !(t->style & WS_MINIMIZE))
        popup = t->handle;
    if (!popup) {
      const wd::Window* root = self;
      while (root && root->owner) root = root->owner;
      popup = root ? GetLastActivePopup(root->handle) : nullptr;
    }
    if (popup && popup != h && IsWindowEnabled(popup) && IsWindowVisible(popup)) SetActiveWindow(popup);
  }
  return cmd == SW_SHOWNORMAL && localMax;
}

bool X11Wm::ReadExtents(::Window xw, RECT* ext) {
  const std::vector<long> v = x_.Longs(xw, x_.aFrameExtents_, XA_CARDINAL, 4);  // left, right, top, bottom
  if (v.size() != 4) return false;
  auto clamp = [](long e) { return static_cast<LONG>(std::clamp(e, 0L, 4096L)); };
  *ext = RECT{clamp(v[0]), clamp(v[2]), clamp(v[1]), clamp(v[3])};
  return true;
}

// The window manager reported the window's frame. Before the window shows, it keeps its rectangle and the
// part the X window shows follows; once on the screen, what shows stays and the rectangle takes the
// frame around it (see TakeArea).
bool X11Wm::ExtentsChanged(HWND h, Native& n, bool maximizedNow, bool iconicNow) {
  RECT ext{};
  // A window taken off the screen hears the manager drop its frame (openbox reports none then, also when
  // the report is read after the window came back): that is no frame of the window, which keeps the one
  // it had for its next showing, nor of its kind.
  if (!x_.ManagedByWm(n) || !n.mapped || !ReadExtents(n.xwin, &ext)) return false;
  wd::Window* w = wd::FindWindowObj(h);
  if (!w) return false;
  const Decor decor = DecorFor(w->style, w->exStyle);
  if (SameRect(ext, RECT{0, 0, 0, 0}) && (decor.decorations & kDecorTitle)) return false;
  RECT before = wd::NativeFrameInsets(w);
  n.ext = ext;
  n.extKnown = true;
  n.frameTold = true;
  // The frame of a window in its normal state stands for its kind, and sizes the windows of the kind made
  // later; a maximised window's is its own (openbox and xfwm4 drop its borders then). The manager's state
  // is the one read with the frame, as it is now: the report of the frame may come before the report of the
  // state that goes with it, and a maximised window's frame taken for a normal one would convert every size
  // with it.
  if (maximizedNow && !MaximizedFrameAnnounced(n, w, ext)) maximizedNow = false;
  n.extMaximized = maximizedNow;
  if (maximizedNow && !iconicNow) {
    n.maxExt = ext;
    n.maxExtKnown = true;
    maxExtents_[decor] = ext;
  }
  if (!(w->style & (WS_MAXIMIZE | WS_MINIMIZE)) && !n.wmMaximized && !n.wmIconic && !maximizedNow && !iconicNow) {
    extents_[decor] = {true, ext};
    n.normalExt = ext;
    n.normalExtKnown = true;
  }
  return !SameRect(before, ext);
}

bool X11Wm::ProbeExtents(const Decor& d, RECT* ext) {
  XSetWindowAttributes a{};
  a.event_mask = PropertyChangeMask;
  ::Window probe = XCreateWindow(x_.dpy_, x_.root_, -200, -200, 100, 100, 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWEventMask, &a);
  wins_.SetDecor(probe, d, x_.aTypeNormal_);
  XSizeHints* size = XAllocSizeHints();
  size->flags = PMinSize | (d.fixed ? PMaxSize : 0);
  size->min_width = size->max_width = d.fixed ? 100 : 1;
  size->min_height = size->max_height = d.fixed ? 100 : 1;
  XSetWMNormalHints(x_.dpy_, probe, size);
  XFree(size);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.display = x_.dpy_;
  e.xclient.window = probe;
  e.xclient.message_type = x_.aRequestExtents_;
  e.xclient.format = 32;
  XSendEvent(x_.dpy_, x_.root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  const bool answered = x_.AwaitProperty(probe, x_.aFrameExtents_, 1000);
  bool ok = answered && ReadExtents(probe, ext);
  if (!answered) {
    // Its answer is taken in when it comes (see TakeLateProbe); one still awaited for the kind is void.
    for (auto it = lateProbes_.begin(); it != lateProbes_.end();) {
      if (!(it->second < d) && !(d < it->second)) {
        XDestroyWindow(x_.dpy_, it->first);
        it = lateProbes_.erase(it);
      } else {
        ++it;
      }
    }
    lateProbes_[probe] = d;
    XFlush(x_.dpy_);
    return false;
  }
  XDestroyWindow(x_.dpy_, probe);
  XFlush(x_.dpy_);
  return ok;
}

void X11Wm::TakeLateProbe(::Window probe) {
  auto it = lateProbes_.find(probe);
  if (it == lateProbes_.end()) return;
  const Decor d = it->second;
  lateProbes_.erase(it);
  RECT ext{};
  const bool ok = ReadExtents(probe, &ext);
  XDestroyWindow(x_.dpy_, probe);
  if (!ok || !x_.wm_) return;
  // A report of a window of the kind in the normal state came meanwhile: that is the kind's frame.
  if (auto known = extents_.find(d); known != extents_.end() && known->second.first) return;
  extents_[d] = {true, ext};
  KindFrameTold(d);
}

void X11Wm::KindFrameTold(const Decor& d) {
  std::vector<HWND> windows;
  for (const auto& [h, n] : x_.natives_) windows.push_back(h);
  for (HWND h : windows) {
    auto it = x_.natives_.find(h);
    wd::Window* w = wd::FindWindowObj(h);
    if (it == x_.natives_.end() || !w || it->second.overrideRedirect) continue;
    const Decor kind = DecorFor(w->style & ~(WS_MAXIMIZE | WS_MINIMIZE), w->exStyle);
    if (kind < d || d < kind) continue;
    Native& n = it->second;
    // A normal rectangle kept through a change of manager takes the client it had around the frame told.
    if (n.keepNormalClient) KeepNormalClient(n, w, false);
    // A window back in the normal state with a frame of the program's guessing takes the client it had,
    // and the place it was given.
    if (!(w->style & (WS_MAXIMIZE | WS_MINIMIZE)) && !n.wmMaximized && !n.wmIconic && (!n.extKnown || n.extMaximized)) {
      if (n.keepClient)
        KeepClient(h, true);
      else
        KeepRestoredRect(h, true);
    }
  }
}

winapi::Backend::NativeFrame X11Wm::FrameOf(HWND h, DWORD style, DWORD ex) {
  winapi::Backend::NativeFrame f;
  if (!x_.dpy_ || WantsOverrideRedirect(style, ex)) return f;
  f.framed = true;
  RECT ext{};
  auto it = h ? x_.natives_.find(h) : x_.natives_.end();
  wd::Window* w = h ? wd::FindWindowObj(h) : nullptr;
  if (it != x_.natives_.end() && w && !it->second.overrideRedirect && (style & WS_MAXIMIZE) &&
      MaximizedFrame(it->second, w, &ext)) {
    // Maximised (by the manager or the program) before the manager reported the frame of this maximise:
    // the one it gave the window, or its kind, maximised before.
    f.known = true;
  } else if (it != x_.natives_.end() && it->second.extKnown && !it->second.overrideRedirect &&
             ((style & WS_MAXIMIZE) || !it->second.extMaximized || it->second.normalExtKnown)) {
    ext = it->second.ext;
    // Back in the normal state before the manager reported the frame of it: the normal frame it had (one
    // that was never reported is its kind's, below, not the maximised one).
    if (!(style & WS_MAXIMIZE) && it->second.extMaximized && it->second.normalExtKnown) ext = it->second.normalExt;
    f.known = true;
  } else if (x_.wm_ && x_.OnGuiThread()) {
    // Before the window manager reports a window's own frame: the frame it gives windows of the kind.
    const Decor d = DecorFor(style, ex);
    auto known = extents_.find(d);
    if (known == extents_.end()) {
      RECT probed{};
      bool ok = ProbeExtents(d, &probed);
      known = extents_.emplace(d, std::make_pair(ok, probed)).first;
    }
    f.known = known->second.first;
    ext = known->second.second;
  }
  if (f.known) {
    f.left = ext.left;
    f.top = ext.top;
    f.right = ext.right;
    f.bottom = ext.bottom;
  }
  return f;
}

void X11Wm::TopLevelChanged(HWND h) {
  if (!x_.dpy_ || !x_.OnGuiThread()) return;
  wd::Window* w = wd::FindWindowObj(h);
  if (!w || w->destroyed || !w->IsTopLevel()) {
    wins_.DestroyNative(h);
    wins_.Restack();
    return;
  }
  auto it = x_.natives_.find(h);
  if (it != x_.natives_.end() && it->second.overrideRedirect != WantsOverrideRedirect(w)) {
    wins_.DestroyNative(h);  // the style changed between managed and unmanaged: a new X window
    it = x_.natives_.end();
  }
  // A window manager keeps a minimised window as its icon; the bare server shows nothing of it.
  const bool byWm = x_.wm_ && !WantsOverrideRedirect(w);
  const bool iconic = (w->style & WS_MINIMIZE) != 0, maximized = (w->style & WS_MAXIMIZE) != 0;
  bool visible = (w->style & WS_VISIBLE) && (!iconic || byWm) && w->Width() > 0 && w->Height() > 0;
  if (!visible) {
    if (it != x_.natives_.end()) it->second.mapDue = false;  // shown and hidden before its picture was whole
    if (it != x_.natives_.end() && it->second.mapped) {
      if (byWm) {
        // The manager keeps the window (it gave it a state): it is told, and says when it let go.
        const std::vector<long> state = x_.Longs(it->second.xwin, x_.aWmState_, x_.aWmState_, 1);
        it->second.withdrawing = !state.empty() && state[0] != WithdrawnState;
        it->second.withdrawnAt = Now();
        XWithdrawWindow(x_.dpy_, it->second.xwin, x_.screen_);
      } else
        XUnmapWindow(x_.dpy_, it->second.xwin);
      it->second.mapped = false;
      // A window that may have had the keyboard: the server's time just after the unmap, asked in the same
      // stream of requests, parts what was typed while it showed from what came after (HiddenAt). The
      // answer is taken in with the events; the hide does not wait for it.
      if (!it->second.overrideRedirect && !gDisplayLost) {
        XChangeProperty(x_.dpy_, x_.hidden_, x_.aHiddenAt_, XA_INTEGER, 8, PropModeAppend, nullptr, 0);
        x_.hideStamps_.push_back(h);
      }
      wins_.Restack();
    }
    return;
  }
  if (it == x_.natives_.end()) {
    it = x_.natives_.emplace(h, Native{}).first;
    wins_.CreateNative(h, w, it->second);
    // Windows given this one as their owner before it had an X window belong to it now.
    for (auto& [owned, on] : x_.natives_)
      if (wd::Window* o = wd::FindWindowObj(owned); o && o->owner == w && owned != h) wins_.SyncOwner(o, on);
  }
  Native& n = it->second;
  wins_.SyncOwner(w, n);
  wins_.SetShape(n, w);
  wins_.SetOpacity(n, w);
  // While minimised the rectangle is the platform's icon place. While the window manager maximises the
  // window, or as it maximises or restores it, the geometry is the manager's: it restores the one it kept.
  // A window that starts maximised starts from its normal rectangle, which the manager keeps for it.
  const bool placed = !iconic && !(byWm && (maximized || n.takingWmState || (n.mapped && n.wmMaximized)));
  RECT oldRect = n.rect, oldArea = n.area;
  const POINT oldShown = n.shown;
  if (!iconic) {
    wins_.PlaceArea(n, w, byWm && maximized && !n.mapped ? w->normalRect : w->rect);
    if (!n.overrideRedirect) SetSizeHints(n, w, !n.mapped);
    // (Measured with the frame the manager told for its kind: its size is no guess.)
    if (byWm && !n.frameTold && !n.overrideRedirect) n.frameTold = FrameOf(h, w->style, w->exStyle).known;
  }
  const bool wasMapped = n.mapped;
  if (!n.mapped) {
    if (!n.overrideRedirect) {
      // The state a window starts in is part of what the window manager reads when it takes the window.
      XWMHints* hints = XAllocWMHints();
      hints->flags = InputHint | StateHint;
      hints->input = (w->exStyle & WS_EX_NOACTIVATE) ? False : True;
      hints->initial_state = iconic ? IconicState : NormalState;
      XSetWMHints(x_.dpy_, n.xwin, hints);
      XFree(hints);
      Atom states[2] = {x_.aMaxVert_, x_.aMaxHorz_};
      if (maximized && byWm)
        XChangeProperty(x_.dpy_, n.xwin, x_.aNetState_, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(states), 2);
      else
        XDeleteProperty(x_.dpy_, n.xwin, x_.aNetState_);
    }
    n.wmMaximized = maximized;
    n.wmIconic = iconic;
    n.pendingMaximized = n.pendingIconic = -1;
    wins_.MoveXWindow(n);
    n.mappedMaximized = maximized && !iconic && byWm;
    n.mappedRect = n.rect;
    n.mappedArea = n.area;
  } else if (byWm) {
    // Minimise, maximise and restore go to the window manager, which answers with the state and the
    // geometry the window then takes. An icon keeps the state it had on the screen: a maximised window
    // minimised stays maximised for the window manager, which restores it so.
    if (!iconic && maximized != n.wmMaximized) {
      SendWmState(n, maximized, x_.aMaxVert_, x_.aMaxHorz_);
      n.wmMaximized = maximized;
      n.pendingMaximized = maximized ? 1 : 0;
      n.pendingSince = Now();
    }
    if (iconic != n.wmIconic) {
      if (iconic)
        XIconifyWindow(x_.dpy_, n.xwin, x_.screen_);
      else
        XMapRaised(x_.dpy_, n.xwin);
      n.wmIconic = iconic;
      n.pendingIconic = iconic ? 1 : 0;
      n.pendingSince = Now();
    }
    if (placed && (!SameRect(oldRect, n.rect) || !SameRect(oldArea, n.area))) wins_.MoveXWindow(n);
  } else if (!SameRect(oldArea, n.area)) {
    wins_.MoveXWindow(n);
  }
  if (!placed && wasMapped) {
    n.rect = oldRect;  // the geometry stays the one last asked for or reported
    n.area = oldArea;
  }
  // Maximised now (by the manager, or asked of it): the picture of the normal state, still in the corner of
  // the buffer grown for the maximised layout, is what the window's restore shows (Native::restorePicture).
  // One kept as the window took the maximised geometry in the normal state a moment ago is that picture.
  if (byWm && !iconic && maximized && !n.styleMaximized && wasMapped && !n.overrideRedirect) {
    RECT work{};
    if (n.restorePicture && Now() - n.restoreTaken >= kFillBeforeState)
      pix_.DropRestorePicture(n, w);
    if (!n.restorePicture && SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0) && !FillsWorkArea(w, oldArea, work))
      pix_.KeepRestorePicture(n, w, oldShown, oldArea);
    if (n.restorePicture) {
      n.restoreBackground = true;
      if (!n.pictureBackground) pix_.SetRestingBackground(n, w);
    }
  }
  if (!iconic) n.styleMaximized = maximized;
  if (!n.mapped) {
    // A window goes to the screen with its first picture whole: one whose controls have still to paint (a
    // message box made and shown at once) is mapped once they have (see Flush), else it would show its face
    // without its text and buttons for as long as its paints take. An icon is not on the screen.
    if (!iconic && (wd::PaintPending(w) || wins_.Withdrawing(n))) {
      if (!n.mapDue) pix_.StartPicture(n, w);
      n.mapDue = true;
    } else {
      wins_.MapWithPicture(h, n, w);
    }
  }
  wins_.Restack();
}

// A window the manager asked to count its pictures has drawn the size the manager gave after asking once
// that geometry is taken in, laid out and painted, and its picture is out: the counter takes the value then.
// A manager that sends no geometry after all (the size did not change), or a window that does not get to
// paint, is not kept waiting for long.
void X11Wm::GiveSyncValues() {
  const auto now = Now();
  for (auto& [h, n] : x_.natives_) {
    if (!n.syncWanted || !n.syncCounter) continue;
    wd::Window* w = wd::FindWindowObj(h);
    const bool drawn = n.syncConfigured && !n.reportedExtents && !n.reportedState && !n.reportedArea &&
                       !n.awaitingPicture && !n.awaitingGeometry && !n.dirty && !(w && wd::PaintPending(w));
    if (!drawn && now - n.syncSince < kSyncWait) continue;
    XSyncValue value;
    XSyncIntsToValue(&value, static_cast<unsigned int>(n.syncValue & 0xFFFFFFFF), static_cast<int>(n.syncValue >> 32));
    XSyncSetCounter(x_.dpy_, n.syncCounter, value);
    n.syncWanted = false;
  }
}

}  // namespace x11

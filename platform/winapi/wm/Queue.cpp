// The window manager's message queues, posting and sending, timers and hooks.

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "rtl/Clock.h"
#include "winapi/Messages.h"
#include "winapi/Windows.h"
#include "winapi/detail/Ctl.h"
#include "winapi/detail/Gdi.h"
#include "winapi/detail/WmState.h"

namespace winapi::detail::wm {

// ---- hooks -------------------------------------------------------------------------------------------
LRESULT CallHookAt(size_t index, int kind, int code, WPARAM wp, LPARAM lp) {
  DWORD self = CurrentThread();
  // Runs only the first hook that fits; later ones get their turn when that hook calls
  // CallNextHookEx. Removed hooks may still stand in the list and are passed over, and a hook with
  // thread 0 serves every thread.
  for (size_t i = index; i < gWm.hooks.size(); ++i) {
    Hook* h = gWm.hooks[i];
    if (h->removed || h->kind != kind || (h->thread && h->thread != self)) continue;
    try {
      return h->proc(code, wp, lp);
    } catch (...) {
      HandleCallbackException();
      return 0;
    }
  }
  return 0;
}

LRESULT CallHooks(int kind, int code, WPARAM wp, LPARAM lp) {
  if (!HasHooks(kind)) return 0;
  return CallHookAt(0, kind, code, wp, lp);
}

// ---- queues ------------------------------------------------------------------------------------------
Queue* QueueOf(DWORD thread) {
  // Takes no lock itself: the caller holds handleMutex, as PostTo does, for as long as it uses the
  // queue.
  auto it = gWm.queues.find(thread);
  return it == gWm.queues.end() ? nullptr : it->second;
}

// Held as a thread_local by CurrentQueue, so its destructor runs as the thread ends. The queue
// leaves the map under handleMutex before it is deleted, and since PostTo keeps that mutex while
// it uses a queue, no post can reach a deleted one.
struct QueueOwner {
  Queue* q = nullptr;
  ~QueueOwner() {
    if (!q) return;
    {
      std::lock_guard<std::mutex> lock(gWm.handleMutex);
      gWm.queues.erase(q->thread);
    }
    delete q;
    q = nullptr;
  }
};

void Wake() {
  if (gWm.backend) gWm.backend->Wake();
}

// Drops a window's messages from the queues of all threads. The locks go in the order handles,
// then queue, as in PostTo; the opposite order could deadlock.
void PurgePosted(HWND h) {
  std::lock_guard<std::mutex> lock(gWm.handleMutex);
  for (auto& [id, q] : gWm.queues) {
    std::lock_guard<std::mutex> ql(q->mutex);
    q->posted.erase(std::remove_if(q->posted.begin(), q->posted.end(), [h](const MSG& m) { return m.hwnd == h; }),
                    q->posted.end());
  }
}

bool PostTo(DWORD thread, HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // Time and pointer position are those of the posting, not of the later take.
  MSG m{h, msg, wp, lp, GetTickCount(), SharedCursor()};
  {
    std::lock_guard<std::mutex> lock(gWm.handleMutex);
    Queue* q = QueueOf(thread);
    // A thread that has not made a queue yet cannot be posted to.
    if (!q) return false;
    std::lock_guard<std::mutex> ql(q->mutex);
    q->posted.push_back(m);
  }
  // Done after both locks are released, so the woken thread does not run straight into them.
  Wake();
  return true;
}

// ---- timers ------------------------------------------------------------------------------------------
std::tuple<HWND, UINT_PTR, DWORD> IndexKey(const Timer& t) { return {t.hwnd, t.id, t.hwnd ? 0 : t.thread}; }

void TimerInsert(const Timer& t) {
  // The map is ordered by due time, and the sequence number keeps two timers due at the same
  // moment apart, the one set earlier coming first.
  TimerKey k{t.due, t.seq};
  // every insertion takes a fresh sequence number, and a timer's earlier entry is erased before
  bool freshTimer = gWm.timers.emplace(k, t).second;
  bool freshIndex = gWm.timerIndex.insert_or_assign(IndexKey(t), k).second;
  VORN_ASSERT(freshTimer && freshIndex);
  VORN_ASSERT(t.seq <= gWm.timerSeq);
}

// Each timer is indexed once under its own (window, id, thread), and each index entry finds its timer.
void CheckTimers() {
#if VORN_ASSERTIONS_ON
  VORN_ASSERT(gWm.timers.size() == gWm.timerIndex.size());
  for (const auto& [key, timerKey] : gWm.timerIndex) {
    auto it = gWm.timers.find(timerKey);
    VORN_ASSERT(it != gWm.timers.end());
    VORN_ASSERT(IndexKey(it->second) == key);
    VORN_ASSERT(TimerKey(it->second.due, it->second.seq) == timerKey);
  }
#endif
}

std::map<TimerKey, Timer>::iterator TimerErase(std::map<TimerKey, Timer>::iterator it) {
  // The index entry goes first, because its key is read from the timer that the next line
  // destroys. The iterator returned lets a caller go on through the map.
  gWm.timerIndex.erase(IndexKey(it->second));
  return gWm.timers.erase(it);
}

void RemoveTimersOf(HWND h) {
  for (auto it = gWm.timers.begin(); it != gWm.timers.end();) {
    // A null handle removes nothing, so timers without a window are left alone.
    if (h && it->second.hwnd == h)
      it = TimerErase(it);
    else
      ++it;
  }
}

std::map<TimerKey, Timer>::iterator FindTimer(HWND h, UINT_PTR id, DWORD thread) {
  // The thread is part of the key only for timers without a window; for the others it is 0, as in
  // IndexKey. If nothing is found the result is the end of gWm.timers, not of the index.
  auto it = gWm.timerIndex.find({h, id, h ? 0 : thread});
  return it == gWm.timerIndex.end() ? gWm.timers.end() : gWm.timers.find(it->second);
}

// ---- the queue ---------------------------------------------------------------------------------------

// Keys, characters, buttons and the wheel keep their order among themselves; mouse moves do not need to.
bool TakenInOrder(const InputEvent& e) { return e.kind != InputEvent::Mouse || e.msg != WM_MOUSEMOVE; }

// PeekImpl resolves these events anew at every look, because the focus may have moved since the
// last one.
bool GoesToFocus(const InputEvent& e) {
  return e.kind != InputEvent::Mouse || e.msg == WM_MOUSEWHEEL || e.msg == WM_MOUSEHWHEEL;
}

bool Deliverable(MSG* out, UINT remove) {
  // The hook gets the caller's own MSG and may change it, which is why q->last is copied only
  // after this call.
  if (HasHooks(WH_GETMESSAGE)) CallHooks(WH_GETMESSAGE, HC_ACTION, remove & PM_REMOVE, (LPARAM)out);
  return true;
}

BOOL PeekImpl(MSG* out, HWND hwnd, UINT lo, UINT hi, UINT flags) {
  Queue* q = CurrentQueue();
  // Lets the backend bring in fresh input first. The search then goes through posted messages,
  // quit, input, painting and timers, and the first match ends it.
  if (gWm.backend) gWm.backend->ProcessEvents();
  bool remove = (flags & PM_REMOVE) != 0;
  // The high word of the flags picks the kinds of message to look at; zero there means all of
  // them.
  UINT qs = flags >> 16;
  if (qs == 0) qs = QS_ALLINPUT;
  // A window handle of -1 asks only for messages that belong to no window. A real handle matches
  // that window alone, not its children.
  bool onlyNull = hwnd == reinterpret_cast<HWND>(-1);
  if (hwnd && !onlyNull && !FindWindowObj(hwnd)) return FALSE;
  auto matchWnd = [&](HWND h) { return onlyNull ? h == nullptr : (!hwnd || h == hwnd); };
  DWORD self = q->thread;
  if (OnMainThread()) CaretIdle();
  MSG m{};
  // posted messages
  if (qs & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE)) {
    bool found = false;
    {
      // same lock order as the posting side: handles, then the queue
      std::scoped_lock lock(gWm.handleMutex, q->mutex);
      for (auto it = q->posted.begin(); it != q->posted.end();) {
        // Messages for windows that no longer exist are thrown out on the way. The window table is
        // read here, which is why handleMutex is held as well.
        if (it->hwnd && !gWm.windows.count(reinterpret_cast<uintptr_t>(it->hwnd))) {
          it = q->posted.erase(it);
          continue;
        }
        if (matchWnd(it->hwnd) && MatchRange(it->message, lo, hi)) {
          m = *it;
          if (remove) q->posted.erase(it);
          found = true;
          break;
        }
        ++it;
      }
    }
    // The hook runs only now that the locks are released, since a hook that posts a message would
    // need the same mutexes.
    if (found) {
      *out = m;
      Deliverable(out, flags);
      if (remove) q->last = *out;
      return TRUE;
    }
  }
  // Quit is a flag, not a queued message, so matching posted messages are handed out before it.
  // The window and range filters do not hide it, and a look without PM_REMOVE leaves it set.
  if (q->quit) {
    *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q->quitCode), 0, GetTickCount(), gWm.cursor};
    if (remove) q->quit = false;
    return TRUE;
  }
  // input, on the thread that owns the windows
  if ((qs & QS_INPUT) && gWm.desktop && self == gWm.desktop->thread) {
    // Input is taken in the order it came: a key, a button or the wheel waits while one of those before it
    // is still queued (the earlier one may move the focus, as a click or Tab does), and is not even looked
    // at meanwhile. Only mouse moves, which change no focus, may be taken past them.
    bool held = false;
    // The index moves on only where an event is kept. Erasing brings the next event to the same
    // place, and after callbacks the scan starts again at 0.
    for (size_t i = 0; i < gWm.input.size();) {
      const bool ordered = TakenInOrder(gWm.input[i]);
      if (held && ordered) {
        ++i;
        continue;
      }
      // Quiet events bring the key state up to date and never become messages.
      if (gWm.input[i].quiet) {
        UpdateKeyState(gWm.syncKeys, gWm.input[i].vk, gWm.input[i].down);
        gWm.input.erase(gWm.input.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      // Resolving may run callbacks that change the queue, so the event is found again by its
      // number instead of its index.
      uint64_t seq = gWm.input[i].seq;
      // what goes to the focus goes to the focus of the moment it is taken, not of a look before
      if (GoesToFocus(gWm.input[i])) gWm.input[i].resolved = false;
      ResolveEvent(gWm.input[i]);
      auto it = std::find_if(gWm.input.begin(), gWm.input.end(), [seq](const InputEvent& e) { return e.seq == seq; });
      if (it == gWm.input.end()) {
        i = 0;
        continue;
      }
      i = static_cast<size_t>(it - gWm.input.begin());
      InputEvent e = *it;
      if (!e.target || !FindWindowObj(e.target)) {
        // The key has no window to go to, but its state is recorded all the same, so that later
        // modifier checks stay right.
        if (e.kind == InputEvent::Key) UpdateKeyState(gWm.syncKeys, e.vk, e.down);
        if (e.kind == InputEvent::Mouse && e.vk && !e.down) ++gWm.releasesTaken;  // released where no window of ours is
        if (e.kind == InputEvent::Mouse && !e.target && e.msg != WM_MOUSEWHEEL && e.msg != WM_MOUSEHWHEEL)
          PointerOverNone();
        gWm.input.erase(it);
        continue;
      }
      MSG im = MessageOf(e);
      if (!matchWnd(im.hwnd) || !MatchRange(im.message, lo, hi)) {
        // From here on, ordered events are passed over. With a key, a move and a click queued and
        // only WM_MOUSEMOVE asked for, the key sets held, the move is taken and the click would
        // not be looked at.
        held = held || ordered;
        ++i;
        continue;
      }
      if (remove) {
        // Removed before the callbacks run, so that a nested message loop cannot take the same
        // event again.
        gWm.input.erase(it);
        SetCursorPoint(e.pt);
        if (!TakeInput(e, im)) {
          i = 0;
          continue;
        }
        im = MessageOf(e);  // positions may have moved during the callbacks
        im.hwnd = e.target;
        // The callbacks may have destroyed the target; the event is then gone and the search
        // starts over.
        if (!FindWindowObj(im.hwnd)) {
          i = 0;
          continue;
        }
      } else if (e.kind == InputEvent::Key && HasHooks(WH_KEYBOARD)) {
        // Even a mere look asks the keyboard hook, and a nonzero answer deletes the key from the
        // queue. It is found by number again because the hook may have changed the queue.
        if (CallHooks(WH_KEYBOARD, HC_NOREMOVE, im.wParam, im.lParam) != 0) {
          auto again = std::find_if(gWm.input.begin(), gWm.input.end(), [seq](const InputEvent& x) { return x.seq == seq; });
          if (again != gWm.input.end()) gWm.input.erase(again);
          i = 0;
          continue;
        }
      }
      *out = im;
      Deliverable(out, flags);
      if (remove) q->last = *out;
      return TRUE;
    }
  }
  // paint
  if ((qs & QS_PAINT) && MatchRange(WM_PAINT, lo, hi) && gWm.maybeDirty && !onlyNull) {
    Window* only = hwnd ? FindWindowObj(hwnd) : nullptr;
    // A window with only its frame pending is served here without any message, and the loop goes
    // on. WM_PAINT is not used up by being taken: it comes again until BeginPaint or a validation
    // clears the window's pending state.
    while (Window* d = FindDirty(gWm.desktop, self, only)) {
      HWND dh = d->handle;
      SendNcPaint(d);
      Window* again = FindWindowObj(dh);
      if (again && NeedsPaint(again)) {
        *out = MSG{dh, WM_PAINT, 0, 0, GetTickCount(), gWm.cursor};
        Deliverable(out, flags);
        if (remove) q->last = *out;
        return TRUE;
      }
    }
    // A search limited to one window says nothing about the others, so it leaves the flag up.
    if (!only) gWm.maybeDirty = false;
  }
  // timers
  if (qs & QS_TIMER) {
    CheckHover();
    if (MatchRange(WM_TIMER, lo, hi) && !gWm.timers.empty()) {
      uint64_t now = Now();
      // Timers are sorted by due time, so the loop can stop at the first one that is not due.
      for (auto it = gWm.timers.begin(); it != gWm.timers.end() && it->first.first <= now; ++it) {
        Timer t = it->second;
        if (t.thread != self || !matchWnd(t.hwnd)) continue;
        if (remove) {
          TimerErase(it);
          // The next period counts from now, so missed ticks melt into one. With a period of 100,
          // due at 1000 and taken at 1350, one WM_TIMER comes and the next is due at 1450. The new
          // sequence number puts it behind others due at the same time.
          t.due = now + t.elapse;
          t.seq = ++gWm.timerSeq;
          TimerInsert(t);
        }
        *out = MSG{t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), GetTickCount(), gWm.cursor};
        Deliverable(out, flags);
        if (remove) q->last = *out;
        return TRUE;
      }
    }
  }
  return FALSE;
}

DWORD NextTimerWait(DWORD self) {
  uint64_t now = Now();
  uint64_t due = UINT64_MAX;
  // The first timer of this thread is also its earliest, because the map is sorted by due time.
  for (auto& [key, t] : gWm.timers) {
    if (t.thread != self) continue;
    due = key.first;
    break;
  }
  // the caret's blink is a timer of the window layer on the main thread
  if (self == CurrentThread() && OnMainThread()) due = std::min(due, CaretFlipDue());
  if (due == UINT64_MAX) return INFINITE;
  // Tested before the manual clock, so a timer that is already due is reported under any clock.
  if (due <= now) return 0;
  // a manual clock moves only when told to: sleeping for it would never end
  if (CurrentClock().IsManual()) return INFINITE;
  // The cap keeps a distant timer from being cut off by the narrower type or read as INFINITE.
  // Waking early does no harm in GetMessage, which looks again and waits anew.
  return static_cast<DWORD>(std::min<uint64_t>(due - now, 0x7FFFFFFF));
}

void WaitForEvents(DWORD timeout) {
  if (gWm.backend) gWm.backend->WaitEvents(timeout);
}

}  // namespace winapi::detail::wm

namespace winapi::detail {
using namespace wm;

Queue* CurrentQueue() {
  const DWORD self = CurrentThread();
  auto made = [self] {
    auto* q = new Queue();
    // Set before the queue enters the map, where other threads can find it.
    q->thread = self;
    std::lock_guard<std::mutex> lock(gWm.handleMutex);
    gWm.queues[self] = q;
    return q;
  };
  // The initial thread's queue belongs to gWm.initialQueue and so is not tied to the end of that
  // thread; the other threads' queues are deleted by their QueueOwner.
  if (self == gWm.initialThread) {
    if (!gWm.initialQueue) gWm.initialQueue.reset(made());
    return gWm.initialQueue.get();
  }
  thread_local QueueOwner owner;
  if (!owner.q) owner.q = made();
  return owner.q;
}

// Nonzero while the main thread's loop handles a message, with a new number for each one. Other
// threads get 0.
uint64_t MessageInHand() { return OnMainThread() ? CurrentQueue()->inHand : 0; }

// Gives a point in time, where NextTimerWait gives a span; UINT64_MAX means nothing is due. It
// also counts the hover tracking.
uint64_t NextTimerDue() {
  uint64_t best = UINT64_MAX;
  DWORD self = CurrentThread();
  for (auto& [key, t] : gWm.timers)
    if (t.thread == self) {
      best = key.first;
      break;
    }
  if (gWm.track.hwnd && (gWm.track.flags & TME_HOVER)) best = std::min(best, gWm.track.hoverDue);
  if (OnMainThread()) best = std::min(best, CaretFlipDue());
  return best;
}

}  // namespace winapi::detail

using namespace winapi::detail;
using namespace winapi::detail::wm;

// ---- messages ----------------------------------------------------------------------------------------
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (hwnd == HWND_BROADCAST) {
    Api([&] { SendToAllTopLevels(msg, wp, lp); });
    return 0;
  }
  Window* w = FindWindowObj(hwnd);
  if (!w) return 0;
  return Api([&] { return Send(w, msg, wp, lp); });
}

LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT, UINT, DWORD_PTR* result) {
  Window* w = FindWindowObj(hwnd);
  // Windows of other threads are refused with 0 instead of being waited for. The handler's own
  // result goes to *result, and the return value only says that the call was made.
  if (!w || w->thread != CurrentThread()) return 0;
  LRESULT r = SendMessage(hwnd, msg, wp, lp);
  if (result) *result = static_cast<DWORD_PTR>(r);
  return 1;
}

BOOL SendNotifyMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = FindWindowObj(hwnd);
  if (!w) return FALSE;
  // A window of another thread gets the message through its queue; one of this thread has handled
  // it by the time the call returns.
  if (w->thread != CurrentThread()) return PostMessage(hwnd, msg, wp, lp);
  SendMessage(hwnd, msg, wp, lp);
  return TRUE;
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (hwnd == HWND_BROADCAST) {
    // any thread may broadcast while the main thread reorders, creates and destroys top-levels: the list
    // is read under the lock its writers take
    std::vector<std::pair<DWORD, HWND>> tops;
    {
      std::lock_guard<std::mutex> lock(gWm.handleMutex);
      if (!gWm.desktop) return FALSE;
      for (Window* t : gWm.desktop->children) tops.emplace_back(t->thread, t->handle);
    }
    // PostTo takes handleMutex itself, and a std::mutex must not be locked twice by one thread, so
    // the posting waits until the list has been copied.
    for (auto& [th, h] : tops) PostTo(th, h, msg, wp, lp);
    return TRUE;
  }
  if (!hwnd) return PostThreadMessage(GetCurrentThreadId(), msg, wp, lp);
  DWORD thread;
  {
    // The lock covers only the lookup. If the window dies before the message is taken, PeekImpl
    // throws the message out.
    std::lock_guard<std::mutex> lock(gWm.handleMutex);
    auto it = gWm.windows.find(reinterpret_cast<uintptr_t>(hwnd));
    if (it == gWm.windows.end()) return FALSE;
    thread = it->second->thread;
  }
  return PostTo(thread, hwnd, msg, wp, lp) ? TRUE : FALSE;
}

BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wp, LPARAM lp) {
  // Makes the caller's own queue if need be, so posting to oneself works from the start.
  if (threadId == CurrentThread()) CurrentQueue();
  return PostTo(threadId, nullptr, msg, wp, lp) ? TRUE : FALSE;
}

namespace {
std::atomic<uint64_t> gTakes{0};  // numbers the messages the loops take (see MessageInHand)

// A loop's take of any message starts the handling of the message it took, or ends the one before.
void NoteTake(Queue* q, HWND hwnd, UINT lo, UINT hi, UINT remove, BOOL took) {
  if (!(remove & PM_REMOVE) || hwnd || lo || hi) return;  // a look, or a take of some messages only
  // The count is raised before it is stored, so the first message gets 1 and 0 is left to mean
  // that none is in hand.
  q->inHand = took ? ++gTakes : 0;
}
}  // namespace

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT lo, UINT hi, UINT remove) {
  if (!msg) return FALSE;
  return Api([&] {
    const BOOL took = PeekImpl(msg, hwnd, lo, hi, remove);
    NoteTake(CurrentQueue(), hwnd, lo, hi, remove, took);
    return took;
  });
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT lo, UINT hi) {
  if (!msg) return -1;
  // The result has three values: -1 for bad arguments, FALSE for WM_QUIT and TRUE for anything
  // else. A loop that only tests for nonzero also runs on -1.
  if (hwnd && hwnd != reinterpret_cast<HWND>(-1) && !FindWindowObj(hwnd)) return -1;
  return Api([&]() -> BOOL {
    Queue* q = CurrentQueue();
    for (;;) {
      const BOOL took = PeekImpl(msg, hwnd, lo, hi, PM_REMOVE);
      // A failed take ends the message before it, so nothing is in hand while the thread sleeps
      // below.
      NoteTake(q, hwnd, lo, hi, PM_REMOVE, took);
      if (took) return msg->message != WM_QUIT;
      // Sleeps until the backend wakes or the next timer is due. The reason for waking does not
      // matter, as the loop searches everything again.
      WaitForEvents(NextTimerWait(q->thread));
    }
  });
}

BOOL WaitMessage() {
  Queue* q = CurrentQueue();
  MSG m;
  if (PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE)) return TRUE;
  // Waits once and returns, whether or not a message for the caller has come.
  WaitForEvents(NextTimerWait(q->thread));
  return TRUE;
}

DWORD GetQueueStatus(UINT flags) {
  Queue* q = CurrentQueue();
  UINT s = 0;
  {
    std::lock_guard<std::mutex> lock(q->mutex);
    if (!q->posted.empty()) s |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
  }
  if (q->quit) s |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
  if (gWm.desktop && q->thread == gWm.desktop->thread) {
    // Events are counted unresolved, so one that PeekImpl later drops for want of a window still
    // shows here. The wheel counts as a button.
    for (const InputEvent& e : gWm.input) {
      if (e.kind != InputEvent::Mouse)
        s |= QS_KEY;
      else if (e.msg == WM_MOUSEMOVE)
        s |= QS_MOUSEMOVE;
      else
        s |= QS_MOUSEBUTTON;
    }
  }
  if (gWm.maybeDirty && gWm.desktop && FindDirty(gWm.desktop, q->thread, nullptr)) s |= QS_PAINT;
  // A wait of zero means that a timer is due.
  if (NextTimerWait(q->thread) == 0) s |= QS_TIMER;
  s &= flags;
  // Both words get the same bits: what is new since the last call is not told apart from what was
  // there before.
  return MAKELONG(static_cast<WORD>(s), static_cast<WORD>(s));
}

BOOL InSendMessage() { return FALSE; }
// Set by takes only; a look without PM_REMOVE leaves the last message as it was.
DWORD GetMessageTime() { return CurrentQueue()->last.time; }
DWORD GetMessagePos() {
  POINT p = CurrentQueue()->last.pt;
  // Each coordinate is cut to 16 bits, so a caller must read the halves as signed: x -5 is stored
  // as 0xFFFB.
  return MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
}
LPARAM GetMessageExtraInfo() { return 0; }

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE*, BOOL, DWORD ms, DWORD wakeMask) {
  if (count > 0) return WAIT_FAILED;  // waiting on kernel objects is not supported
  if (HIWORD(GetQueueStatus(wakeMask))) return WAIT_OBJECT_0;
  Queue* q = CurrentQueue();
  DWORD wait = ms;
  // A timer wakes no one by itself, so the wait is cut short for it. With ms 500 and a timer due
  // in 120 the wait is 120, and the second look then finds it.
  if (wakeMask & QS_TIMER) wait = std::min(wait, NextTimerWait(q->thread));
  WaitForEvents(wait);
  if (gWm.backend) gWm.backend->ProcessEvents();
  return HIWORD(GetQueueStatus(wakeMask)) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

UINT RegisterWindowMessage(LPCSTR name) {
  if (!name) return 0;
  std::string key;
  // Folding ASCII letters to lower case makes names that differ only in case share one number.
  for (const char* p = name; *p; ++p) key += static_cast<char>(*p >= 'A' && *p <= 'Z' ? *p - 'A' + 'a' : *p);
  std::lock_guard<std::mutex> lock(gWm.nameMutex);
  auto& names = gWm.messageNames;
  auto it = names.find(key);
  if (it != names.end()) return it->second;
  // Numbers are handed out in order: 0xC000 for the first name, 0xC002 for the third. That stays
  // unique because names are only added here.
  UINT id = 0xC000 + static_cast<UINT>(names.size());
  names[key] = id;
  return id;
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg) return FALSE;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) {
    return msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP ? TRUE : FALSE;
  }
  int vk = static_cast<int>(msg->wParam);
  // These are the keys as the input already taken left them, not as they are held now. Bit 0x80
  // means down, and bit 0x01 means switched on.
  bool shift = gWm.syncKeys[VK_SHIFT] & 0x80, ctrl = gWm.syncKeys[VK_CONTROL] & 0x80, alt = gWm.syncKeys[VK_MENU] & 0x80;
  bool caps = gWm.syncKeys[VK_CAPITAL] & 0x01, num = gWm.syncKeys[VK_NUMLOCK] & 0x01;
  uint32_t ch = 0;
  switch (vk) {
    case VK_BACK: ch = ctrl ? 0x7F : 0x08; break;
    case VK_TAB: ch = ctrl ? 0 : 0x09; break;
    case VK_RETURN: ch = ctrl ? 0x0A : 0x0D; break;
    case VK_ESCAPE: ch = 0x1B; break;
    case VK_CANCEL: ch = ctrl ? 0x03 : 0; break;
    case VK_MULTIPLY: ch = '*'; break;
    case VK_ADD: ch = '+'; break;
    case VK_SUBTRACT: ch = '-'; break;
    case VK_DIVIDE: ch = '/'; break;
    case VK_DECIMAL: ch = num ? '.' : 0; break;
    default:
      if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
        ch = num ? static_cast<uint32_t>('0' + vk - VK_NUMPAD0) : 0;
      } else if (ctrl && alt) {
        ch = 0;  // no third level in the built-in layouts
      } else if (ctrl) {
        // Ctrl with a letter gives its place in the alphabet: C is 67, and 67 - 65 + 1 is 3.
        if (vk >= 'A' && vk <= 'Z')
          ch = static_cast<uint32_t>(vk - 'A' + 1);
        else if (vk == VK_OEM_4)
          ch = 0x1B;
        else if (vk == VK_OEM_5)
          ch = 0x1C;
        else if (vk == VK_OEM_6)
          ch = 0x1D;
        else if (vk == VK_SPACE)
          ch = ' ';
      } else {
        ch = LayoutChar(vk, shift, caps);
      }
  }
  if (ch) {
    UINT m = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    Window* w = FindWindowObj(msg->hwnd);
    // Posted messages are taken before input, so the character arrives ahead of the next key. A
    // key without a character posts nothing, yet the result is still TRUE.
    if (w) PostTo(w->thread, msg->hwnd, m, ch, msg->lParam);
  }
  return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  return Api([&]() -> LRESULT {
    if (msg->message == WM_TIMER && msg->lParam) {
      auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
      // Any program code can post a WM_TIMER with some lParam, and the timer may have been killed
      // since the take. The pointer is called only if a live timer of this thread has that very
      // callback.
      auto it = FindTimer(msg->hwnd, msg->wParam, CurrentThread());
      if (it == gWm.timers.end() || it->second.proc != proc) return 0;  // only callbacks the program set
      try {
        proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
      } catch (...) {
        HandleCallbackException();
      }
      return 0;
    }
    Window* w = FindWindowObj(msg->hwnd);
    // A window's procedure is run here only on the thread that owns the window.
    if (!w || w->thread != CurrentThread()) return 0;
    return CallProc(w->proc, msg->hwnd, msg->message, msg->wParam, msg->lParam);
  });
}

void PostQuitMessage(int exitCode) {
  Queue* q = CurrentQueue();
  // Nothing is queued; PeekImpl makes the WM_QUIT once no matching posted message is left.
  q->quit = true;
  q->quitCode = exitCode;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return Api([&] { return CallProc(proc, hwnd, msg, wp, lp); });
}

DWORD GetCurrentThreadId() { return CurrentThread(); }
DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
  Window* w = FindWindowObj(hwnd);
  if (!w) return 0;
  if (processId) *processId = GetCurrentProcessId();
  return w->thread;
}

// ---- timers: the calls -------------------------------------------------------------------------------
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  DWORD self = CurrentThread();
  if (hwnd) {
    Window* w = FindWindowObj(hwnd);
    if (!w || w->thread != self) return 0;
  }
  // A period of 0 becomes 10, which keeps a timer from being due at every look and starving the
  // loop.
  elapse = std::clamp<UINT>(elapse, 10, 0x7FFFFFFF);
  auto it = FindTimer(hwnd, id, self);
  // Without a window the caller's id counts only if it names a live timer of this thread, which is
  // then replaced. Otherwise a new id is handed out.
  if (!hwnd && (id == 0 || it == gWm.timers.end())) {
    id = gWm.nextThreadTimerId++;
    it = gWm.timers.end();
  }
  // Setting a timer again replaces it and starts its period over.
  if (it != gWm.timers.end()) TimerErase(it);
  Timer t{hwnd, id, elapse, proc, self, Now() + elapse, ++gWm.timerSeq};
  TimerInsert(t);
  // Zero means failure, so a window's timer with id 0 is reported as 1; it is still stored, and
  // killed, under 0.
  return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  auto it = FindTimer(hwnd, id, CurrentThread());
  if (it == gWm.timers.end()) return FALSE;
  // No message has to be purged, because WM_TIMER is made only when a due timer is found.
  TimerErase(it);
  return TRUE;
}

// ---- hooks: the calls --------------------------------------------------------------------------------
HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE, DWORD threadId) {
  switch (idHook) {
    case WH_KEYBOARD:
    case WH_MOUSE:
    case WH_GETMESSAGE:
    case WH_CALLWNDPROC:
    case WH_CALLWNDPROCRET: break;
    default: return nullptr;  // other hook kinds are not implemented
  }
  if (!proc) return nullptr;
  auto* h = new Hook{idHook, proc, threadId, false};
  // New hooks go to the front, so the latest one is called first and passes on to the older ones.
  gWm.hooks.insert(gWm.hooks.begin(), h);
  // The index is shifted by one because the platform's hook numbers begin at -1.
  ++gWm.hookCount[idHook + 1];
  return reinterpret_cast<HHOOK>(h);
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  auto* h = reinterpret_cast<Hook*>(hook);
  auto it = std::find(gWm.hooks.begin(), gWm.hooks.end(), h);
  // The handle is used as a pointer only after it was found in the list, so an unknown one is just
  // refused.
  if (it == gWm.hooks.end() || h->removed) return FALSE;
  h->removed = true;  // freed once no call is running
  --gWm.hookCount[h->kind + 1];
  // Inside a running call the hook stays in the list, marked as removed, so that its own
  // CallNextHookEx can still find its place.
  if (ThisThread().depth == 0) FreeZombies();
  return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wp, LPARAM lp) {
  auto* h = reinterpret_cast<Hook*>(hook);
  auto it = std::find(gWm.hooks.begin(), gWm.hooks.end(), h);
  if (it == gWm.hooks.end()) return 0;
  // Goes on just behind the calling hook. A hook at position 0 passes to the next one of its kind
  // from position 1, and the result is 0 when there is none.
  return CallHookAt(static_cast<size_t>(it - gWm.hooks.begin()) + 1, h->kind, code, wp, lp);
}

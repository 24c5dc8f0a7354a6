// The queue: sent messages, posted messages from other threads, filters, nested loops and WM_QUIT,
// timers on the test clock, hooks, and exceptions at the window procedure boundary.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Support.h"
#include "rtl/Clock.h"

using namespace wt;

namespace {

// The tests fill a thread's queue with posts, sends, timers and simulated input, drain it with
// PeekMessage, GetMessage or Run, and compare the order in which things arrived. Handlers
// installed with On act inside the window procedure, while Log picks the messages recorded under a
// window's name. A handler that notes its own steps in the same log shows how calls nest. Time
// moves when a test advances the clock, so timers fire at exact ticks. The last fixture has
// windows destroy themselves while messages are being handled.
class Queue : public WinapiTest {};

TEST_F(Queue, SentMessagesNestInsideSentMessagesAndReturnTheirResults) {
  HWND a = Make("A", WS_POPUP, 0, 0, 10, 10);
  HWND b = Make("B", WS_POPUP, 0, 0, 10, 10);
  On("A", [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT& r) {
    if (m == WM_USER) {
      r = 100 + SendMessage(b, WM_USER + 1, 0, 0);
      S().log.push_back("A back");
      return true;
    }
    if (m == WM_USER + 2) {
      r = static_cast<LRESULT>(w) * 2;
      return true;
    }
    return false;
  });
  On("B", [&](HWND, UINT m, WPARAM, LPARAM, LRESULT& r) {
    if (m != WM_USER + 1) return false;
    r = 10 + SendMessage(a, WM_USER + 2, 3, 0);
    S().log.push_back("B back");
    return true;
  });
  Log({WM_USER, WM_USER + 1, WM_USER + 2});
  // The innermost call returns 3 * 2 = 6, B adds 10 to make 16, and A adds 100 to make 116.
  // Messages are logged on arrival and the "back" lines on return, so the latter come in reverse
  // order.
  EXPECT_EQ(SendMessage(a, WM_USER, 0, 0), 116);
  EXPECT_EQ(Logged(), (Lines{"A USER", "B USER+1", "A USER+2", "B back", "A back"}));
}

TEST_F(Queue, MessagesPostedFromAnotherThreadArriveInOrder) {
  HWND a = Make("A", WS_POPUP, 0, 0, 10, 10);
  std::vector<WPARAM> got;
  On("A", [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT&) {
    if (m == WM_USER) got.push_back(w);
    return false;
  });
  // Taken here because the same call inside the thread would name the poster and not the receiver.
  DWORD main = GetCurrentThreadId();
  std::thread t([a, main] {
    for (WPARAM i = 0; i < 500; ++i) PostMessage(a, WM_USER, i, 0);
    // Posted last, so when the loop meets it the 500 window messages have been dispatched. It
    // carries no window, which is how the loop below recognises it.
    PostThreadMessage(main, WM_APP, 7, 0);
  });
  MSG m;
  WPARAM threadMsg = 0;
  // The handler runs on this thread, inside DispatchMessage, so got needs no lock.
  while (GetMessage(&m, nullptr, 0, 0)) {
    if (!m.hwnd && m.message == WM_APP) {
      threadMsg = m.wParam;
      break;
    }
    DispatchMessage(&m);
  }
  t.join();
  EXPECT_EQ(threadMsg, 7u);
  ASSERT_EQ(got.size(), 500u);
  for (WPARAM i = 0; i < 500; ++i) ASSERT_EQ(got[i], i);
}

TEST_F(Queue, BroadcastsFromOtherThreadsReachALastingWindowWhileTopLevelsComeAndGo) {
  HWND keep = Make("Keep", WS_POPUP, 0, 0, 10, 10);
  ASSERT_TRUE(keep);
  int kept = 0;
  On("Keep", [&](HWND, UINT m, WPARAM, LPARAM, LRESULT&) {
    if (m == WM_APP + 1) ++kept;
    return false;
  });
  constexpr int kThreads = 3;
  constexpr int kPosts = 1000;
  // Shared between threads and hence atomic, unlike kept, which just the main thread's handler
  // touches.
  std::atomic<int> running{kThreads};
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t)
    posters.emplace_back([&running] {
      for (int i = 0; i < kPosts; ++i) PostMessage(HWND_BROADCAST, WM_APP + 1, 0, 0);
      // Counted down after the last post, so zero means that this thread has nothing more to add.
      --running;
    });
  // meanwhile the top-level list the broadcasts walk keeps growing, moving and shrinking
  std::vector<HWND> churn;
  MSG m;
  // Runs as long as a poster is active, and for at least 40 rounds even if the posters finish
  // early.
  for (int round = 0; running > 0 || round < 40; ++round) {
    churn.push_back(Make("Churn", WS_POPUP, 0, 0, 10, 10));
    // Raises the oldest extra window to the top, so the order of the list changes as well as its
    // length.
    SetWindowPos(churn.front(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // A seventh window makes the oldest go, so at most six are left after each round.
    if (churn.size() > 6) {
      DestroyWindow(churn.front());
      churn.erase(churn.begin());
    }
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  }
  // Posts may have arrived after the last drain in the loop, so the queue is emptied once more
  // when the threads are done.
  for (std::thread& t : posters) t.join();
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  // Exactly 3000: a lost broadcast and one delivered twice both show.
  EXPECT_EQ(kept, kThreads * kPosts);
}

TEST_F(Queue, PeekMessageFiltersByWindowAndRangeAndCanLeaveMessagesQueued) {
  HWND a = Make("A", WS_POPUP, 0, 0, 10, 10);
  HWND b = Make("B", WS_POPUP, 0, 0, 10, 10);
  PostMessage(a, WM_USER, 1, 0);
  PostMessage(b, WM_USER + 1, 2, 0);
  PostThreadMessage(GetCurrentThreadId(), WM_APP, 3, 0);
  MSG m;
  struct Case {
    HWND hwnd;
    UINT lo, hi;
    UINT remove;
    bool found;
    WPARAM wParam;
  };
  // The order counts. The first four cases leave the queue as it was; the later ones take out 1, 2
  // and 3. A window of -1 picks messages posted to the thread itself, and a range of 0 to 0 means
  // no range filter. The fourth finds nothing because the message waiting for a is WM_USER, just
  // below the range.
  const Case cases[] = {
      {b, 0, 0, PM_NOREMOVE, true, 2},
      {nullptr, WM_USER + 1, WM_USER + 2, PM_NOREMOVE, true, 2},
      {reinterpret_cast<HWND>(-1), 0, 0, PM_NOREMOVE, true, 3},
      {a, WM_USER + 1, WM_USER + 5, PM_NOREMOVE, false, 0},
      {nullptr, 0, 0, PM_REMOVE, true, 1},
      {nullptr, 0, 0, PM_REMOVE, true, 2},
      {a, 0, 0, PM_REMOVE, false, 0},
      {nullptr, 0, 0, PM_REMOVE, true, 3},
      {nullptr, 0, 0, PM_REMOVE, false, 0},
  };
  int i = 0;
  for (const Case& c : cases) {
    BOOL r = PeekMessage(&m, c.hwnd, c.lo, c.hi, c.remove);
    EXPECT_EQ(r != FALSE, c.found) << "case " << i;
    // Without a message, m may still hold the one from an earlier case, so wParam is compared just
    // when one was found.
    if (r && c.found) {
      EXPECT_EQ(m.wParam, c.wParam) << "case " << i;
    }
    ++i;
  }
}

TEST_F(Queue, QuitIsDeliveredAfterPostedMessagesAndIgnoresFilters) {
  HWND a = Make("A", WS_POPUP, 0, 0, 10, 10);
  // A quit request is kept apart from the posted messages, so WM_USER comes out first although it
  // was posted later.
  PostQuitMessage(3);
  PostMessage(a, WM_USER, 0, 0);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER);
  // WM_QUIT is handed out although the filter asks for WM_USER of one window.
  ASSERT_TRUE(PeekMessage(&m, a, WM_USER, WM_USER, PM_REMOVE));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 3u);
  // Taking WM_QUIT out uses the request up.
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Queue, MsgWaitReportsQueuedMessagesByKind) {
  HWND a = Make("A", WS_POPUP, 0, 0, 10, 10);
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT), WAIT_TIMEOUT);
  PostMessage(a, WM_USER, 0, 0);
  // The posted message is no key input, so a wait for keys alone still times out.
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_KEY), WAIT_TIMEOUT);
  // The message is there already, so even an endless wait returns at once.
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_POSTMESSAGE), WAIT_OBJECT_0);
  // The high word tells which kinds are in the queue now; the low word tells what was added since
  // the last query.
  EXPECT_EQ(HIWORD(GetQueueStatus(QS_ALLINPUT)), QS_POSTMESSAGE);
  headless::KeyPress('A');
  EXPECT_EQ(HIWORD(GetQueueStatus(QS_KEY)), QS_KEY);
  HANDLE h = reinterpret_cast<HANDLE>(1);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &h, FALSE, 0, QS_ALLINPUT), WAIT_FAILED);  // kernel objects: none
}

TEST_F(Queue, NestedLoopEndsOnQuitAndPostsItAgainForTheOuterLoop) {
  HWND a = Make("A", WS_POPUP, 0, 0, 10, 10);
  On("A", [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT&) {
    if (msg != WM_USER) return false;
    PostMessage(h, WM_USER + 1, 0, 0);
    // Asked for before the inner loop starts, so that loop first empties the queue and then ends:
    // WM_USER + 2, posted by the test, comes ahead of the WM_USER + 1 posted just above.
    PostQuitMessage(5);
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
    S().log.push_back("inner loop ended");
    // The inner loop has used the request up, so without this the outer loop would wait forever.
    // GetMessage fills m for WM_QUIT too, which is where the exit code 5 comes from.
    PostQuitMessage(static_cast<int>(m.wParam));
    return true;
  });
  Log({WM_USER, WM_USER + 1, WM_USER + 2});
  PostMessage(a, WM_USER, 0, 0);
  PostMessage(a, WM_USER + 2, 0, 0);
  MSG m;
  while (GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 5u);
  // the inner loop drains what was posted before the quit, the outer loop ends at the re-posted quit
  EXPECT_EQ(Logged(), (Lines{"A USER", "A USER+2", "A USER+1", "inner loop ended"}));
}

TEST_F(Queue, TimersFireInOrderOnTheTestClock) {
  HWND a = Make("A", WS_POPUP, 0, 0, 10, 10);
  std::vector<UINT_PTR> ids;
  std::vector<DWORD> times;
  On("A", [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT&) {
    if (m == WM_TIMER) {
      ids.push_back(w);
      times.push_back(GetTickCount());
    }
    return false;
  });
  DWORD start = GetTickCount();
  SetTimer(a, 1, 100, nullptr);
  SetTimer(a, 2, 250, nullptr);
  headless::AdvanceClock(99);
  EXPECT_TRUE(ids.empty());
  // The clock now stands 500 after the start. Timer 1 fires at 100, 200, 300, 400 and 500, timer 2
  // at 250 and 500; at 500, where both are due, timer 2 comes first.
  headless::AdvanceClock(401);
  EXPECT_EQ(ids, (std::vector<UINT_PTR>{1, 1, 2, 1, 1, 2, 1}));
  // Each tick read in the handler equals the due time, so the clock stops at each timer on its way
  // instead of jumping to the end.
  EXPECT_EQ(times.front() - start, 100u);
  EXPECT_EQ(times.back() - start, 500u);
  ids.clear();
  KillTimer(a, 1);
  headless::AdvanceClock(500);
  // Timer 2 goes on alone, at 750 and 1000.
  EXPECT_EQ(ids, (std::vector<UINT_PTR>{2, 2}));
  ids.clear();
  // Destroying the window ends its remaining timer, with no KillTimer needed.
  DestroyWindow(a);
  headless::AdvanceClock(1000);
  EXPECT_TRUE(ids.empty());
}

TEST_F(Queue, ThreadTimersCallTheirCallbackAndComeAfterPostedMessages) {
  // The callback is a plain function pointer and cannot capture, so what it records must be
  // static; it is cleared in case the test runs more than once in a process.
  static std::vector<UINT_PTR> calls;
  calls.clear();
  // Without a window the id passed in is ignored and the one returned counts, both for the
  // callback and for KillTimer.
  UINT_PTR id = SetTimer(nullptr, 0, 50, [](HWND h, UINT m, UINT_PTR i, DWORD) {
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(m, WM_TIMER);
    calls.push_back(i);
  });
  ASSERT_NE(id, 0u);
  headless::AdvanceClock(200);
  EXPECT_EQ(calls, (std::vector<UINT_PTR>{id, id, id, id}));
  KillTimer(nullptr, id);
  headless::AdvanceClock(200);
  EXPECT_EQ(calls.size(), 4u);
  // a timer that is due waits for the posted messages
  TScopedTestClock clock;
  HWND a = Make("A", WS_POPUP, 0, 0, 10, 10);
  SetTimer(a, 9, 10, nullptr);
  // This moves the time without running the loop, so the timer and the message posted next are
  // both waiting when the peeking starts.
  clock.Advance(20);
  PostMessage(a, WM_USER, 0, 0);
  MSG m;
  std::vector<UINT> order;
  while (PeekMessage(&m, a, 0, 0, PM_REMOVE) && order.size() < 3) order.push_back(m.message);
  // At 20 ms two periods of 10 have passed, yet just one WM_TIMER comes: missed ticks do not pile
  // up.
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_TIMER}));
}

TEST_F(Queue, KeyboardHookSeesKeysBeforeTranslationAndCanDiscardThem) {
  HWND a = Make("A", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100);
  static std::vector<std::string> seen;
  // Static because the hooks are captureless functions that need their own handle to call the next
  // hook.
  static HHOOK first = nullptr, second = nullptr;
  seen.clear();
  first = SetWindowsHookEx(WH_KEYBOARD, [](int code, WPARAM vk, LPARAM data) -> LRESULT {
    // The top bit of the data marks a key being released, which makes the value negative.
    seen.push_back("first " + std::string(1, static_cast<char>(vk)) + ((data < 0) ? " up" : " down"));
    // A nonzero result discards the key, press and release alike, so the window sees neither them
    // nor a WM_CHAR.
    if (code == HC_ACTION && vk == 'X') return 1;
    return CallNextHookEx(first, code, vk, data);
  }, nullptr, GetCurrentThreadId());
  second = SetWindowsHookEx(WH_KEYBOARD, [](int code, WPARAM vk, LPARAM data) -> LRESULT {
    seen.push_back("second " + std::string(1, static_cast<char>(vk)));
    return CallNextHookEx(second, code, vk, data);
  }, nullptr, GetCurrentThreadId());
  Log({WM_KEYDOWN, WM_KEYUP, WM_CHAR});
  headless::KeyPress('A');
  headless::KeyPress('X');
  Run();
  // The hook installed last is called first, and it reaches the older one through CallNextHookEx.
  // So second still sees the X that first throws away.
  EXPECT_EQ(seen, (Lines{"second A", "first A down", "second A", "first A up", "second X", "first X down",
                         "second X", "first X up"}));
  EXPECT_EQ(Logged(), (Lines{"A KEYDOWN", "A CHAR", "A KEYUP"}));
  UnhookWindowsHookEx(second);
  UnhookWindowsHookEx(first);
  Clear();
  headless::KeyPress('X');
  Run();
  EXPECT_EQ(Logged(), (Lines{"A KEYDOWN", "A CHAR", "A KEYUP"}));
  (void)a;
}

TEST_F(Queue, MouseHookSeesPointWindowAndHitCodeAndCanDiscard) {
  HWND a = Make("A", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 200, 150);
  Run();
  static std::vector<std::tuple<WPARAM, HWND, UINT, LONG, LONG>> seen;
  static HHOOK hook = nullptr;
  seen.clear();
  hook = SetWindowsHookEx(WH_MOUSE, [](int code, WPARAM msg, LPARAM l) -> LRESULT {
    auto* mh = reinterpret_cast<MOUSEHOOKSTRUCT*>(l);
    seen.emplace_back(msg, mh->hwnd, mh->wHitTestCode, mh->pt.x, mh->pt.y);
    // Swallows presses in the client area; those in the frame arrive as WM_NCLBUTTONDOWN and go
    // through.
    if (msg == WM_LBUTTONDOWN) return 1;
    return CallNextHookEx(hook, code, msg, l);
  }, nullptr, GetCurrentThreadId());
  Log({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_NCLBUTTONDOWN});
  headless::Click(150, 150);
  headless::Click(150, 110);
  Run();
  // Each click reaches the hook three times, with the press second, so the two presses are at 1
  // and 4.
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[1], std::make_tuple(WPARAM{WM_LBUTTONDOWN}, a, UINT{HTCLIENT}, 150, 150));
  // y 110 is 10 below the window's top edge, in the caption. The hook gets screen coordinates.
  EXPECT_EQ(seen[4], std::make_tuple(WPARAM{WM_NCLBUTTONDOWN}, a, UINT{HTCAPTION}, 150, 110));
  EXPECT_EQ(Logged(), (Lines{"A LBUTTONUP", "A NCLBUTTONDOWN"}));
  UnhookWindowsHookEx(hook);
}

TEST_F(Queue, CallWndProcHookSeesSentButNotPostedMessagesAndGetMessageHookCanRewrite) {
  HWND a = Make("A", WS_POPUP, 0, 0, 10, 10);
  static std::vector<UINT> sent;
  static HHOOK cwp = nullptr, gm = nullptr;
  sent.clear();
  cwp = SetWindowsHookEx(WH_CALLWNDPROC, [](int code, WPARAM w, LPARAM l) -> LRESULT {
    auto* c = reinterpret_cast<CWPSTRUCT*>(l);
    // Skips the system's own messages, which would make the expected list depend on unrelated
    // traffic.
    if (c->message >= WM_USER) sent.push_back(c->message);
    return CallNextHookEx(cwp, code, w, l);
  }, nullptr, GetCurrentThreadId());
  gm = SetWindowsHookEx(WH_GETMESSAGE, [](int code, WPARAM w, LPARAM l) -> LRESULT {
    auto* m = reinterpret_cast<MSG*>(l);
    // Changes the message as it leaves the queue; one that is merely peeked at stays as it is. The
    // loop dispatches the same MSG, so the window receives the new number.
    if (w == PM_REMOVE && m->message == WM_USER + 1) m->message = WM_USER + 2;
    return CallNextHookEx(gm, code, w, l);
  }, nullptr, GetCurrentThreadId());
  Log({WM_USER, WM_USER + 1, WM_USER + 2});
  SendMessage(a, WM_USER, 0, 0);
  PostMessage(a, WM_USER + 1, 0, 0);
  Run();
  // The posted message is missing even after its dispatch, because this hook watches sends and not
  // dispatched posts.
  EXPECT_EQ(sent, (std::vector<UINT>{WM_USER}));
  EXPECT_EQ(Logged(), (Lines{"A USER", "A USER+2"}));
  UnhookWindowsHookEx(cwp);
  UnhookWindowsHookEx(gm);
}

TEST_F(Queue, ExceptionsFromWindowProceduresSurfaceAfterTheOutermostCall) {
  HWND a = Make("A", WS_POPUP, 0, 0, 10, 10);
  HWND b = Make("B", WS_POPUP, 0, 0, 10, 10);
  On("B", [](HWND, UINT m, WPARAM, LPARAM, LRESULT&) -> bool {
    if (m == WM_USER) throw std::runtime_error("boom");
    return false;
  });
  On("A", [&](HWND, UINT m, WPARAM, LPARAM, LRESULT& r) {
    if (m != WM_USER) return false;
    // B's exception does not unwind through this handler: the inner call returns, A finishes, and
    // the exception comes out of the outermost SendMessage in the test.
    r = SendMessage(b, WM_USER, 0, 0);
    S().log.push_back("A continues");
    return true;
  });
  EXPECT_THROW(SendMessage(a, WM_USER, 0, 0), std::runtime_error);
  EXPECT_EQ(Logged(), (Lines{"A continues"}));
  // with a handler installed nothing escapes
  static std::string caught;
  winapi::SetExceptionHandler(
      [](void*) {
        // The handler runs while the exception is being handled, so a bare throw raises it again
        // and its type can be examined. Its text is copied because the exception may be gone
        // afterwards.
        try {
          throw;
        } catch (const std::exception& e) {
          caught = e.what();
        }
      },
      nullptr);
  PostMessage(b, WM_USER, 0, 0);
  EXPECT_NO_THROW(Run());
  EXPECT_EQ(caught, "boom");
}

// exit() destroys the thread's own objects before the program's static ones; a static object that
// frees its windows and pumps the last messages in its destructor still finds a working queue then.
TEST_F(Queue, StaticObjectsDestroyedAtExitStillRunTheMessageLoop) {
  HWND a = Make("A", WS_POPUP, 0, 0, 10, 10);
  // The child gets a copy of the process, including the window and the queue, so it can go through
  // exit while the test process lives on and reads its status.
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Its destructor is the test body: it posts, pumps, sends and destroys during exit, then ends
    // the process with 0 if everything worked and 3 if not. _exit skips the remaining exit
    // handlers.
    struct LastWindow {
      HWND window;
      ~LastWindow() {
        WPARAM posted = 0;
        On("A", [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT&) -> bool {
          if (m == WM_USER) posted = w;
          if (m == WM_USER + 1) throw std::runtime_error("late");
          return false;
        });
        PostMessage(window, WM_USER, 42, 0);
        PostThreadMessage(GetCurrentThreadId(), WM_APP, 0, 0);
        bool threadMessage = false;
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
          if (!m.hwnd && m.message == WM_APP) threadMessage = true;
          DispatchMessage(&m);
        }
        bool thrown = false;
        try {
          // An exception must still find its way out of the outermost call this late.
          SendMessage(window, WM_USER + 1, 0, 0);
        } catch (const std::runtime_error&) {
          thrown = true;
        }
        DestroyWindow(window);
        headless::RunUntilIdle();
        ::_exit(posted == 42 && threadMessage && thrown && !IsWindow(window) ? 0 : 3);
      }
    };
    // Constructed on reaching this line, in the child alone, and so destroyed by the exit below.
    static LastWindow last{a};
    std::exit(0);
  }
  ASSERT_GT(pid, 0);
  int status = 0;
  // Polled against a deadline because a queue that breaks during exit may hang rather than crash,
  // and a plain wait would then hang the test as well.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  pid_t done = 0;
  while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    ::usleep(10000);
  // waitpid gives 0 while the child still runs. It is killed and then waited for, so that no
  // zombie process stays behind.
  if (done == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    FAIL() << "the child hung in its exit handlers";
  }
  // A child ended by a signal has no exit code, so that case is told apart first.
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

namespace {

// One test runs a round for each message; in it the window V destroys itself on that message while
// a second window must survive.
class Reentrancy : public WinapiTest {};

// A window may destroy itself inside any message; the manager must not touch it afterwards.
TEST_F(Reentrancy, WindowsDestroyingThemselvesInsideMessagesLeaveTheManagerSound) {
  const UINT messages[] = {WM_MOUSEACTIVATE, WM_SETCURSOR, WM_LBUTTONDOWN, WM_NCHITTEST, WM_ACTIVATE, WM_SETFOCUS,
                           WM_NCACTIVATE, WM_PAINT, WM_TIMER, WM_WINDOWPOSCHANGING, WM_SHOWWINDOW, WM_KEYDOWN,
                           WM_CHAR, WM_CREATE, WM_NCCALCSIZE, WM_SIZE};
  for (UINT victim : messages) {
    HWND other = Make("O", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 400, 0, 100, 100);
    // Installed before the window exists, because WM_CREATE and WM_NCCALCSIZE already arrive
    // during creation.
    On("V", [victim](HWND h, UINT m, WPARAM, LPARAM, LRESULT&) {
      // Returning false after the destruction lets the usual handling go on with a handle that is
      // no longer a window.
      if (m == victim) DestroyWindow(h);
      return false;
    });
    HWND v = Make("V", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200);
    // If V died during its creation there is no handle to work with.
    if (v) {
      SetTimer(v, 1, 10, nullptr);
      ShowWindow(v, SW_SHOW);
      InvalidateRect(v, nullptr, TRUE);
    }
    // These steps provoke the remaining messages: activating O deactivates V, the click at
    // (100,100) lands in V and activates it again, the text brings key messages, and 20 ms outlast
    // its 10 ms timer.
    SetActiveWindow(other);
    headless::Click(100, 100);
    headless::TypeText("a");
    headless::AdvanceClock(20);
    // Also shows that the message really came, since a V that never received it would still be
    // there.
    EXPECT_FALSE(IsWindow(v)) << MsgName(victim);
    EXPECT_TRUE(IsWindow(other)) << MsgName(victim);
    DestroyWindow(other);
    // Handlers go by window name, so the old victim's would otherwise still answer for the next
    // round's windows.
    S().handlers.clear();
    S().names.clear();
  }
}

}  // namespace

/*
 * Tests TThread and the main-thread queue, with the test itself acting as the main thread. Worker
 * code gets calls onto the main thread through Synchronize, which waits for the call, or Queue,
 * which doesn't; they run when the main thread calls CheckSynchronize or sits in WaitFor. A test
 * that waits for such a call must therefore keep serving the queue. Thread bodies capture locals
 * by reference, so each test waits for the thread or frees it before those locals go.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "rtl/SyncObjs.h"
#include "rtl/Threads.h"

namespace {

// A thread whose Execute is a function given by the test.
class TFuncThread : public TThread {
  RTL_CLASS(TFuncThread, TThread)
public:
  TFuncThread(bool suspended, std::function<void(TFuncThread&)> body) : TThread(suspended), FBody(std::move(body)) {}
  using TThread::Queue;
  using TThread::SetReturnValue;
  using TThread::Synchronize;

protected:
  // The body gets the thread itself, so it can call the members that the using declarations make
  // public.
  void Execute() override { FBody(*this); }

private:
  std::function<void(TFuncThread&)> FBody;
};
RTL_DEFINE_CLASS(TFuncThread)

// Drains the main-thread queue until pred holds (or five seconds pass).
template <class Pred>
bool PumpUntil(Pred pred) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    // Must run on the main thread, since other threads get EThread here.
    CheckSynchronize(10);
  }
  return true;
}

TEST(TThread, RunsExecuteAndWaitForGivesTheReturnValue) {
  std::atomic<TThreadID> ran{0};
  auto* t = New<TFuncThread>(false, [&](TFuncThread& self) {
    ran = CurrentThreadID();
    self.SetReturnValue(42);
  });
  EXPECT_NE(t->ThreadID(), 0u) << "known as soon as the thread is started";
  EXPECT_EQ(t->WaitFor(), 42);
  EXPECT_TRUE(t->Finished());
  EXPECT_NE(ran.load(), MainThreadID());
  EXPECT_EQ(ran.load(), t->ThreadID());
  t->Free();
}

TEST(TThread, SuspendedThreadWaitsForStartAndCannotStartTwice) {
  std::atomic<bool> ran{false};
  auto* t = New<TFuncThread>(true, [&](TFuncThread&) { ran = true; });
  // Time for a thread that wrongly ignored the suspended flag to run and set ran.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(ran.load());
  EXPECT_TRUE(t->Suspended());
  t->Start();
  t->WaitFor();
  EXPECT_TRUE(ran.load());
  // A thread can't be restarted, even after it has finished.
  EXPECT_THROW(t->Start(), EThread);
  t->Free();
}

TEST(TThread, SynchronizeRunsOnTheMainThreadThroughCheckSynchronize) {
  EXPECT_TRUE(IsMainThread());
  std::atomic<TThreadID> ranOn{0};
  std::atomic<bool> returned{false};
  auto* t = New<TFuncThread>(false, [&](TFuncThread& self) {
    self.Synchronize(TThreadMethod([&] { ranOn = CurrentThreadID(); }));
    returned = true;
  });
  // The queue isn't served during this sleep, so the worker must still be stuck in Synchronize.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(returned.load()) << "Synchronize waits for the main thread";
  EXPECT_TRUE(PumpUntil([&] { return returned.load(); }));
  EXPECT_EQ(ranOn.load(), MainThreadID());
  t->WaitFor();
  t->Free();
}

TEST(TThread, ExceptionInSynchronizedCodeReturnsToTheCallingThread) {
  String caught;
  auto* t = New<TFuncThread>(false, [&](TFuncThread& self) {
    try {
      // Thrown on the main thread, but handed back and rethrown inside the worker's Synchronize
      // call, where the handler below sees it.
      self.Synchronize(TThreadMethod([] { throw EConvertError("bad value"); }));
    } catch (const EConvertError& e) {
      caught = e.Message();
    }
  });
  t->WaitFor();  // serves the queue while it waits
  EXPECT_EQ(caught, "bad value");
  t->Free();
}

TEST(TThread, SynchronizeAndQueueOnTheMainThreadRunAtOnce) {
  int calls = 0;
  // Already on the main thread, so the call runs inline; waiting for the queue here would mean
  // waiting for itself.
  TThread::Synchronize(nullptr, TThreadMethod([&] { ++calls; }));
  TThread::Queue(nullptr, TThreadMethod([&] { ++calls; }));
  EXPECT_EQ(calls, 2);
}

TEST(TThread, QueuedCallsDoNotBlockAndRunInOrder) {
  std::vector<int> order;
  auto* t = New<TFuncThread>(false, [&](TFuncThread& self) {
    // i is captured by value because the calls run after the loop has moved on.
    for (int i = 0; i < 3; ++i) self.Queue(TThreadMethod([&order, i] { order.push_back(i); }));
  });
  // WaitFor on another thread would not serve the queue; finish first, then drain.
  std::thread waiter([t] { t->WaitFor(); });
  waiter.join();
  // Still empty: the worker finished without its calls having run.
  EXPECT_TRUE(order.empty());
  EXPECT_TRUE(CheckSynchronize());
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  // The result tells whether there was anything to run; the queue is now empty.
  EXPECT_FALSE(CheckSynchronize());
  t->Free();
}

// Kept outside the object, which no longer exists when the test looks.
std::atomic<bool> gSelfFreeingDestroyed{false};

class TSelfFreeing : public TThread {
  RTL_CLASS(TSelfFreeing, TThread)
public:
  // Created suspended, so that a handler can be set before the thread runs and frees itself.
  TSelfFreeing() : TThread(true) { SetFreeOnTerminate(true); }
  ~TSelfFreeing() override { gSelfFreeingDestroyed = true; }

protected:
  void Execute() override {}
};
RTL_DEFINE_CLASS(TSelfFreeing)

TEST(TThread, FreeOnTerminateFreesItselfAfterOnTerminateRanOnTheMainThread) {
  gSelfFreeingDestroyed = false;
  TThreadID terminateOn = 0;
  TObject* sender = nullptr;
  auto* t = New<TSelfFreeing>();
  t->SetOnTerminate(TNotifyEvent([&](TObject* s) {
    terminateOn = CurrentThreadID();
    sender = s;
  }));
  // From here the thread owns itself: the test must neither call through t nor free it.
  t->Start();
  EXPECT_TRUE(PumpUntil([&] { return gSelfFreeingDestroyed.load(); }));
  EXPECT_EQ(terminateOn, MainThreadID());
  EXPECT_EQ(sender, static_cast<TObject*>(t));
}

TEST(TThread, FreeingARunningThreadTerminatesAndWaits) {
  std::atomic<int> loops{0};
  auto* t = New<TFuncThread>(false, [&](TFuncThread& self) {
    // Free asks for termination and waits, so a body must check Terminated regularly or Free would
    // not return.
    while (!self.Terminated()) {
      ++loops;
      Sleep(1);
    }
  });
  // Waits for the first pass, so that Free really meets a running loop.
  EXPECT_TRUE(PumpUntil([&] { return loops.load() > 0; }));
  t->Free();
  const int after = loops.load();
  Sleep(10);
  // An unchanged count shows that the thread had ended before Free returned.
  EXPECT_EQ(loops.load(), after);
}

TEST(TThread, ExceptionEscapingExecuteIsKeptAsFatalException) {
  auto* t = New<TFuncThread>(false, [](TFuncThread&) { throw EAbort("stop"); });
  t->WaitFor();
  // The exception that left Execute is kept as an exception pointer and does not end the program;
  // rethrowing it shows that its type survived.
  ASSERT_TRUE(t->FatalException());
  EXPECT_THROW(std::rethrow_exception(t->FatalException()), EAbort);
  t->Free();
}

TEST(CheckSynchronize, RefusesOtherThreadsAndWakesTheMainLoop) {
  bool threw = false;
  std::thread other([&] {
    try {
      CheckSynchronize();
    } catch (const EThread&) {
      threw = true;
    }
  });
  other.join();
  EXPECT_TRUE(threw);

  std::atomic<int> wakes{0};
  SetWakeMainThread(TNotifyEvent([&](TObject*) { ++wakes; }));
  std::thread queuer([] { TThread::Queue(nullptr, TThreadMethod([] {})); });
  queuer.join();
  // The handler refers to the local counter, so it must be removed before the test returns.
  SetWakeMainThread(TNotifyEvent());
  EXPECT_EQ(wakes.load(), 1);
  // Runs the empty call queued above, so that it isn't left for a later test.
  EXPECT_TRUE(CheckSynchronize());
}

}  // namespace

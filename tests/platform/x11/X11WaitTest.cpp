// Every wait of the X11 backend on its connection lasts no less than nothing and no more than its bound,
// whatever the backend's clock does between two readings (a thread held up between them reads a due time
// long past, or, with a clock set back, one far ahead): a read of the clipboard from a holder that never
// answers, and the loop's own wait, with nothing due and with the memory of a first maximise due after a
// quiet second. A wait that would not end by itself (a negative one, which the system takes as no limit, or
// one of hours) is ended by the test's pointer, moved over the program's window from a while on; the test
// then fails on the wait it saw, and on the time.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "X11ClipboardHolder.h"
#include "X11FormsFixture.h"
#include "X11Peer.h"
#include "X11Steps.h"
#include "forms/Forms.h"
#include "winapi/Windows.h"
#include "winapi/X11Backend.h"

namespace x11wait_test {

using Clock = std::chrono::steady_clock;

// The backend's clock in these tests: the monotonic clock, moved by `gLeapMs` more at each reading.
std::atomic<long long> gLeapMs{0};
std::atomic<long long> gMovedMs{0};
Clock::time_point LeapingClock() { return Clock::now() + std::chrono::milliseconds(gMovedMs += gLeapMs); }

// The waits the backend began (their lengths as handed to the system).
struct Waits {
  int count = 0, least = INT_MAX, most = INT_MIN;
};
Waits gWaits;
void NoteWait(int ms) {
  ++gWaits.count;
  gWaits.least = std::min(gWaits.least, ms);
  gWaits.most = std::max(gWaits.most, ms);
}

// After `afterMs` of the test's time, moves the pointer to and fro over the rectangle (a window of the
// program) every 200 ms until it goes: the server then sends the program an event, which ends any wait.
class PointerLater {
public:
  PointerLater(const char* display, const RECT& over, int afterMs)
      : thread_([this, display, over, afterMs] {
          x11peer::Peer peer(display);
          const auto from = Clock::now() + std::chrono::milliseconds(afterMs);
          for (int i = 0; !stop_; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(i < 1 || Clock::now() < from ? 20 : 200));
            if (Clock::now() < from || !peer.Ok()) continue;
            const int x = (over.left + over.right) / 2 + (i % 2 ? 8 : -8), y = (over.top + over.bottom) / 2;
            peer.Move(x, y);
            peer.Sync();
          }
        }) {}
  ~PointerLater() {
    stop_ = true;
    thread_.join();
  }

private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class X11WaitTest : public x11steps::FormsFixture {
protected:
  void SetUp() override {
    FormsFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    form_ = New<TForm>(Application, 0);
    form_->SetCaption("ожидания");
    form_->SetBounds(160, 120, 320, 200);
    form_->Show();
    ASSERT_TRUE(x11steps::PumpUntil([] { return winapi::X11BackendSettled(); }, 20000));
  }
  void TearDown() override {
    winapi::SetX11ClockForTests(nullptr);
    winapi::SetX11WaitObserver(nullptr);
    if (form_) form_->Free();
    FormsFixture::TearDown();
  }
  // Runs `what` with the clock moved `leapMs` at each reading, and answers how long it took (the test's
  // own clock) and the waits it began.
  std::chrono::milliseconds Leaping(long long leapMs, const std::function<void()>& what, Waits& waits) {
    RECT r{};
    GetWindowRect(form_->Handle(), &r);
    PointerLater pointer(display_, r, kPointerAfterMs);
    gWaits = Waits{};
    gMovedMs = 0;
    gLeapMs = leapMs;
    winapi::SetX11WaitObserver(&NoteWait);
    winapi::SetX11ClockForTests(&LeapingClock);
    const auto start = Clock::now();
    what();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    winapi::SetX11ClockForTests(nullptr);
    winapi::SetX11WaitObserver(nullptr);
    waits = gWaits;
    return took;
  }

  static constexpr int kPointerAfterMs = 8000;
  TForm* form_ = nullptr;
};

// The holder never answers: the read gives up once the clock says its 3 s of silence have passed, and each
// of its waits lasts no more than the 20 ms between its looks (at the screen, at the silence).
TEST_F(X11WaitTest, AReadOfASilentHolderWaitsWithinItsBoundWhateverTheClockDoes) {
  struct Case {
    const char* clock;
    long long leapMs;
    bool waits;  // the silence is not over at the first look (an hour's leap has it over at once)
  } cases[] = {
      {"300 ms ahead at each reading", 300, true},
      {"1 ms ahead at each reading", 1, true},
      {"an hour ahead at each reading", 3600000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clock);
    x11clip::Holder holder(display_);
    ASSERT_TRUE(holder.Ok());
    holder.Copy("не ответит", x11clip::Holder::Script{.hung = true});
    bool text = true;
    Waits waits;
    const auto took = Leaping(c.leapMs, [&] { text = IsClipboardFormatAvailable(CF_TEXT) != 0; }, waits);
    EXPECT_FALSE(text);
    if (c.waits) {
      EXPECT_GT(waits.count, 0) << "the read never waited: the case is not made";
    }
    if (waits.count > 0) {
      EXPECT_GE(waits.least, 0) << "a wait without a limit";
      EXPECT_LE(waits.most, 20) << "a wait past the read's look at the screen";
    }
    EXPECT_LT(took.count(), kPointerAfterMs) << "the read waited until the pointer moved";
  }
}

// The loop with nothing due waits no longer than the backend's bound (it looks again then); with the memory
// of a first maximise due once the loop has been quiet for a second, no longer than that second.
TEST_F(X11WaitTest, TheLoopsWaitLastsWithinItsBoundWhateverTheClockDoes) {
  struct Case {
    const char* clock;
    long long leapMs;
  } cases[] = {
      // (First, while the memory of a first maximise waits for the quiet second: a clock set back has
      // that second end an hour later.)
      {"an hour back at each reading", -3600000},
      {"the monotonic clock", 0},
      {"an hour ahead at each reading", 3600000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clock);
    Waits waits;
    const auto took = Leaping(
        c.leapMs,
        [] {
          // An event that came before the wait (a late one of the window's showing, on a busy machine) ends
          // it before it begins; once it is handled the loop is asked again, until it waits.
          for (int i = 0; i < 20 && gWaits.count == 0; ++i) {
            MSG m{};
            while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
            WaitMessage();
          }
        },
        waits);
    EXPECT_GT(waits.count, 0) << "the loop never waited: the case is not made";
    EXPECT_GE(waits.least, 0) << "a wait without a limit";
    EXPECT_LE(waits.most, 1000) << "a wait past the backend's bound";
    EXPECT_LT(took.count(), kPointerAfterMs) << "the loop waited until the pointer moved";
    x11steps::PumpUntil([] { return false; }, 50);
  }
}

}  // namespace x11wait_test

// What the X11 backend makes for the windows it shows is sized by what they draw. A dialog's start makes
// neither a shared segment nor a background picture of the screen's size (16 MB each on a screen of
// 2560x1600 for a dialog of a few hundred pixels, made at every start); a window that may be maximised has
// the segment of the screen's size made once the program is quiet (its first maximise finds it made), and
// once no such window is shown the segment is made small again.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "X11FormsFixture.h"
#include "X11Peer.h"
#include "X11Resources.h"
#include "X11Steps.h"
#include "forms/Forms.h"
#include "winapi/Windows.h"
#include "winapi/X11Backend.h"

namespace x11screenmemory_test {

// The size of the shared segments the process has attached (the mappings /proc names "/SYSV…"), whether
// their pages are made or not.
long SegmentBytes() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  long total = 0;
  while (std::getline(maps, line)) {
    if (line.find(" /SYSV") == std::string::npos) continue;
    const size_t dash = line.find('-'), space = line.find(' ');
    total += static_cast<long>(std::stoul(line.substr(dash + 1, space - dash - 1), nullptr, 16) -
                               std::stoul(line.substr(0, dash), nullptr, 16));
  }
  return total;
}

class X11ScreenMemoryTest : public x11steps::FormsFixture {
protected:
  // Runs the loop a message at a time until the window titled is on the screen (its picture is then its
  // background, until the loop's next look at the server takes its expose in); false after 20 s.
  static bool OnTheScreenNow(x11peer::WmPeer& looker, const char* title, unsigned long& window) {
    const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((window = looker.Find(title)) == 0) {
      if (std::chrono::steady_clock::now() > due) return false;
      MSG m;
      if (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
    }
    return true;
  }
  // Runs the loop as a program runs it (waiting for its next message, a timer's to look again) until
  // `done` holds; false when 20 s passed first.
  static bool LoopUntil(const std::function<bool()>& done) {
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, nullptr);
    const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < due) Application->HandleMessage();
    KillTimer(nullptr, timer);
    return done();
  }
};

TEST_F(X11ScreenMemoryTest, WhatTheWindowsGoOutThroughIsSizedByWhatTheyDraw) {
  ASSERT_TRUE(winapi::X11BackendUsesShm()) << "the server offers no shared memory to weigh";
  x11peer::WmPeer looker(display_);
  ASSERT_TRUE(looker.Ok());
  const long screen = static_cast<long>(GetSystemMetrics(SM_CXSCREEN)) * GetSystemMetrics(SM_CYSCREEN) * 4;
  // A dialog of a size of its own, as a login is: right after its show the server maps it with its picture
  // as its background.
  auto* dialog = New<TForm>(Application, 0);
  dialog->SetBorderStyle(bsDialog);
  dialog->SetCaption("диалог без экрана");
  dialog->SetBounds(200, 150, 300, 120);
  dialog->Show();
  unsigned long dialogWindow = 0;
  ASSERT_TRUE(OnTheScreenNow(looker, "диалог без экрана", dialogWindow));
  const long pixmaps = x11res::ClientPixmapBytes(display_, dialogWindow);
  EXPECT_LT(SegmentBytes(), screen / 4) << "the shared segment as the dialog shows";
  if (pixmaps >= 0) {
    EXPECT_LT(pixmaps, screen / 4) << "the pictures the server holds for the program as the dialog shows";
  }
  // A window the user may maximise: the segment its first maximise needs is made once the program is quiet.
  auto* form = New<TForm>(Application, 0);
  form->SetCaption("окно, которое разворачивают");
  form->SetBounds(260, 200, 420, 300);
  form->Show();
  EXPECT_TRUE(LoopUntil([&] { return SegmentBytes() >= screen; }))
      << "no segment of the screen's size for a window that may be maximised: " << SegmentBytes() / 1024 << " KB";
  // Gone, it needs that no more.
  form->Hide();
  EXPECT_TRUE(LoopUntil([&] { return SegmentBytes() < screen / 4; }))
      << "the segment stays of " << SegmentBytes() / 1024 << " KB once only the dialog is shown";
  // And it still shows what it draws.
  dialog->Invalidate();
  EXPECT_TRUE(x11steps::PumpUntil([] { return winapi::X11BackendSettled(); }, 20000));
  form->Free();
  dialog->Free();
}

// A system that grants no larger segment (its limits, its memory): a window whose puts need more room than
// the segment has goes out without shared memory, whole, the segment let go, and the backend closes what it
// made for the segment all the same (its image was left behind, a leak at every such close).
TEST_F(X11ScreenMemoryTest, AWindowTheSegmentCannotGrowForShowsWholeWithoutIt) {
  ASSERT_TRUE(winapi::X11BackendUsesShm()) << "the server offers no shared memory to weigh";
  ASSERT_GT(SegmentBytes(), 0);
  winapi::SetX11SegmentLimitForTests(SegmentBytes());
  auto* form = New<TForm>(Application, 0);
  form->SetBorderStyle(bsDialog);
  form->SetCaption("окно больше сегмента");
  form->SetColor(static_cast<TColor>(0x00CC6633));
  form->SetBounds(100, 80, 700, 500);
  form->Show();
  EXPECT_TRUE(x11steps::PumpUntil([] { return winapi::X11BackendSettled(); }, 20000));
  winapi::SetX11SegmentLimitForTests(0);
  EXPECT_FALSE(winapi::X11BackendUsesShm());
  EXPECT_EQ(SegmentBytes(), 0) << "a segment is still attached";
  // The screen shows the window's buffer.
  const RECT shown = x11steps::ShownArea(form->Handle());
  winapi::PixelBuffer buf{};
  POINT origin{};
  ASSERT_TRUE(winapi::GetWindowBuffer(form->Handle(), &buf, &origin));
  RECT wr{};
  GetWindowRect(form->Handle(), &wr);
  const int width = shown.right - shown.left, height = shown.bottom - shown.top;
  const int ox = origin.x + shown.left - wr.left, oy = origin.y + shown.top - wr.top;
  ASSERT_TRUE(width > 0 && height > 0 && ox >= 0 && oy >= 0 && ox + width <= buf.width && oy + height <= buf.height);
  const std::vector<uint32_t> seen = peer_->Grab(shown.left, shown.top, width, height);
  int differing = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if ((seen[static_cast<size_t>(y) * width + x] & 0xFFFFFF) !=
          (buf.pixels[static_cast<size_t>(oy + y) * buf.stride + ox + x] & 0xFFFFFF))
        ++differing;
  EXPECT_EQ(differing, 0) << "of " << width << "x" << height;
  EXPECT_EQ(seen[static_cast<size_t>(height / 2) * width + width / 2], 0x3366CCu);
  form->Free();
  // The fixture's end closes the backend: nothing it made for the segment may be left (the leak check of
  // the sanitizer build reads that as the process ends).
}

}  // namespace x11screenmemory_test

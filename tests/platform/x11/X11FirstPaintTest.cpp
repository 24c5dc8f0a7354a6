// What the X server shows of a window before its controls paint: as the form reaches the screen without its
// controls painted (a window goes to the screen with its first picture whole, or with what it has once its
// loop has painted nothing of it for a second, as here), and in the area a resize adds, the screen holds the
// window's unpainted colour, never black. The screen is read while only the X events are pumped (exposes
// present the buffer), before any paint message is dispatched.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Artifacts.h"
#include "X11FormsFixture.h"
#include "X11Peer.h"
#include "forms/ExtCtrls.h"
#include "forms/Forms.h"
#include "forms/StdCtrls.h"
#include "ui/editors/cxComboBox.h"
#include "winapi/X11Backend.h"

namespace {

using x11peer::Rgb;

class X11FirstPaintTest : public x11steps::FormsFixture {
protected:
  // The X events alone (maps, exposes, configures) and the presents they cause; no message leaves the queue.
  void PumpXEventsOnly(int rounds = 20) {
    for (int i = 0; i < rounds; ++i) {
      MSG m;
      PeekMessage(&m, nullptr, WM_APP + 0x3FFF, WM_APP + 0x3FFF, PM_NOREMOVE);
      winapi::FlushX11Backend();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  bool PaintPending() {
    MSG m;
    return PeekMessage(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE) != FALSE;
  }
  std::vector<uint32_t> Grab(const RECT& r) { return peer_->Grab(r.left, r.top, r.right - r.left, r.bottom - r.top); }
  // The part of the form its X window shows on the screen (the window less its frame).
  RECT Shown(TForm* form) {
    POINT c = form->ClientToScreen(POINT{0, 0});
    x11peer::Area a;
    EXPECT_TRUE(peer_->WindowAt(c.x, c.y, a)) << "the form is not on the screen";
    return RECT{a.x, a.y, a.x + a.width, a.y + a.height};
  }
  static size_t BlackPixels(const std::vector<uint32_t>& px) {
    size_t n = 0;
    for (uint32_t p : px) n += (p & 0xFFFFFF) == 0;
    return n;
  }
  void Keep(const char* name, const std::vector<uint32_t>& px, const RECT& r) {
    std::string path = ArtifactPath(name);
    EXPECT_TRUE(x11peer::SavePng(path, px, r.right - r.left, r.bottom - r.top)) << path;
  }
};

}  // namespace

TEST_F(X11FirstPaintTest, NothingBlackReachesTheScreenBeforeTheFirstPaintOrInAGrownArea) {
  auto* form = New<TForm>(Application, 0);
  form->SetCaption("First paint");
  form->SetBounds(200, 150, 420, 300);
  // The windows that used to show black first: a client area, a custom-drawn control, a scroll-bar strip
  // and a combo editor.
  auto* panel = New<TPanel>(form);
  panel->SetAlign(alTop);
  panel->SetHeight(30);
  panel->SetParent(form);
  auto* memo = New<TMemo>(form);
  memo->SetBounds(12, 44, 180, 120);
  memo->SetScrollBars(ssBoth);
  memo->SetParent(form);
  auto* list = New<TListBox>(form);
  list->SetBounds(204, 44, 180, 120);
  list->SetParent(form);
  for (int i = 0; i < 30; ++i) list->Items()->Add("line");
  auto* combo = New<TcxComboBox>(form);
  combo->SetBounds(12, 176, 180, 21);
  combo->SetParent(form);

  form->Show();
  // On the screen once its loop has painted nothing of it for a second, the X events pumped meanwhile.
  const POINT corner = form->ClientToScreen(POINT{0, 0});
  x11peer::Area on;
  const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!peer_->WindowAt(corner.x, corner.y, on) && std::chrono::steady_clock::now() < due) PumpXEventsOnly(1);
  RECT wr = Shown(form);
  std::vector<uint32_t> mapped = Grab(wr);
  PumpXEventsOnly();
  ASSERT_TRUE(PaintPending()) << "the form painted before the screen was read";
  std::vector<uint32_t> exposed = Grab(wr);
  Keep("x11-first-paint-shown.png", exposed, wr);
  EXPECT_EQ(BlackPixels(mapped), 0u) << "as the window was mapped";
  EXPECT_EQ(BlackPixels(exposed), 0u) << "after the expose, before the first paint";
  EXPECT_EQ(exposed[exposed.size() / 2], Rgb(GetSysColor(COLOR_BTNFACE)));

  // Painted, then grown: the added strips show no black until they paint.
  for (int i = 0; i < 50 && PaintPending(); ++i) Application->ProcessMessages();
  winapi::FlushX11Backend();
  form->SetBounds(200, 150, 560, 420);
  winapi::FlushX11Backend();
  RECT grown = Shown(form);
  RECT right{wr.right, grown.top, grown.right, grown.bottom}, bottom{grown.left, wr.bottom, grown.right, grown.bottom};
  std::vector<uint32_t> rightMapped = Grab(right), bottomMapped = Grab(bottom);
  PumpXEventsOnly();
  ASSERT_TRUE(PaintPending()) << "the form painted before the screen was read";
  std::vector<uint32_t> whole = Grab(grown);
  Keep("x11-first-paint-grown.png", whole, grown);
  EXPECT_EQ(BlackPixels(rightMapped) + BlackPixels(bottomMapped), 0u) << "as the window grew";
  EXPECT_EQ(BlackPixels(Grab(right)) + BlackPixels(Grab(bottom)), 0u) << "after the expose, before the paint";
  form->Free();
}

// The caret on a real X server: a click into the middle of a field's text puts the caret there, the
// screen shows it as a dark bar on the white field, it blinks on the real clock, and typing shows it
// steady at its new place. A grab of the field with its caret is kept as a PNG artifact.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Artifacts.h"
#include "X11FormsFixture.h"
#include "X11Peer.h"
#include "X11Steps.h"
#include "forms/Forms.h"
#include "forms/StdCtrls.h"
#include "ui/editors/cxTextEdit.h"
#include "winapi/X11Backend.h"

namespace {

class X11CaretTest : public x11steps::FormsFixture {
protected:
  void Run(const std::vector<x11steps::Step>& steps) { x11steps::RunSteps(steps); }
  // The screen's pixels down the caret's bar (its rows less one at each end, where antialiased text of a
  // neighbour may reach): all dark, or all the field's white.
  bool BarOnScreen(HWND field, bool dark) {
    POINT c{};
    GetCaretPos(&c);
    ClientToScreen(field, &c);
    for (int y = 2; y < 12; ++y) {
      const uint32_t p = peer_->Pixel(c.x, c.y + y) & 0xFFFFFF;
      if (dark ? p != 0 : p != 0xFFFFFF) return false;
    }
    return true;
  }
};

}  // namespace

TEST_F(X11CaretTest, AFieldClickedInTheMiddleShowsABlinkingCaretThere) {
  auto* form = New<TForm>(Application, 0);
  form->SetCaption("Caret test");
  form->SetBounds(120, 90, 360, 140);
  auto* field = New<TcxTextEdit>(form);
  field->SetBounds(16, 20, 320, 24);
  field->SetParent(form);
  // a wide gap of blanks in the middle: a click there puts the caret on white
  field->SetText("/srv/firebird/" + String(40, ' ') + "main.fdb");
  auto* other = New<TEdit>(form);
  other->SetBounds(16, 60, 320, 24);
  other->SetParent(form);
  form->Show();
  other->SetFocus();

  HWND inner = nullptr;
  POINT clicked{};
  const std::string shot = ArtifactPath("x11-caret.png");
  Run({
      {"the form on the screen",
       [&] {
         POINT p = form->ClientToScreen(POINT{form->ClientWidth() - 4, form->ClientHeight() - 4});
         return GetActiveWindow() == form->Handle() && other->Focused() &&
                peer_->Pixel(p.x, p.y) == x11peer::Rgb(GetSysColor(COLOR_BTNFACE));
       },
       [&] {
         // the middle of the gap, as the field lays its text out
         POINT p = field->ClientToScreen(POINT{field->Width() / 2 - 10, field->Height() / 2});
         peer_->Click(p.x, p.y);
       }},
      {"the caret where the click went, lit on the screen",
       [&] {
         inner = GetFocus();
         if (!inner || !IsChild(field->Handle(), inner)) return false;
         GetCaretPos(&clicked);
         return clicked.x > 60 && BarOnScreen(inner, true);
       },
       [&] {
         RECT area = x11steps::ShownArea(form->Handle());
         std::vector<uint32_t> px = peer_->Grab(area.left, area.top, area.right - area.left, area.bottom - area.top);
         EXPECT_TRUE(x11peer::SavePng(shot, px, area.right - area.left, area.bottom - area.top)) << shot;
       }},
      {"the caret blinks: dark for a while", [&] { return BarOnScreen(inner, false); }, [] {}},
      {"and lit again", [&] { return BarOnScreen(inner, true); }, [&] { peer_->Type("x"); }},
      {"typing moves it and shows it at once",
       [&] {
         POINT now{};
         GetCaretPos(&now);
         return field->Text().find(" x ") != String::npos && now.x > clicked.x && BarOnScreen(inner, true);
       },
       [] {}},
  });
  EXPECT_NE(field->Text().find(" x "), String::npos);
  form->Free();
}

// A program that repaints a form, peeks once so that the display takes the pixels, and then works a while
// without its loop (the program builds its main window so under the login): the caret of the focused field
// is on the screen all that while, not only once the loop runs again.
TEST_F(X11CaretTest, APaintShownByOnePeekShowsTheCaretWhileTheProgramWorks) {
  auto* form = New<TForm>(Application, 0);
  form->SetCaption("Caret test");
  form->SetBounds(120, 90, 360, 100);
  auto* field = New<TcxTextEdit>(form);
  field->SetBounds(16, 20, 320, 24);
  field->SetParent(form);
  field->SetText("/srv/firebird/main.fdb");
  form->Show();
  const UINT blink = GetCaretBlinkTime();
  SetCaretBlinkTime(INFINITE);  // steady: the bar is lit whenever it shows
  HWND inner = nullptr;
  bool shownWhileWorking = false;
  Run({
      {"the field focused, its caret on the screen",
       [&] {
         field->SetFocus();
         inner = GetFocus();
         return inner && IsChild(field->Handle(), inner) && GetActiveWindow() == form->Handle() &&
                BarOnScreen(inner, true);
       },
       [&] {
         RedrawWindow(form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
         MSG pending;
         PeekMessage(&pending, nullptr, 0, 0, PM_NOREMOVE);
         // the work: the loop does not run meanwhile
         std::this_thread::sleep_for(std::chrono::milliseconds(300));
         shownWhileWorking = BarOnScreen(inner, true);
       }},
  });
  SetCaretBlinkTime(blink);
  EXPECT_TRUE(shownWhileWorking);
  form->Free();
}

// A custom-drawn suite control with both painted scroll bars and a popup window on the real X server:
// scrolled by a click on an arrow and by dragging a thumb with XTEST input, and kept as a screenshot.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Artifacts.h"
#include "X11FormsFixture.h"
#include "X11Peer.h"
#include "X11Steps.h"
#include "forms/ExtCtrls.h"
#include "forms/Forms.h"
#include "ui/base/cxControls.h"
#include "ui/base/cxLookAndFeels.h"
#include "winapi/X11Backend.h"

namespace {

using x11peer::Rgb;

// A sheet of 1000 x 1000 pixels with a 20-pixel grid, scrolled ten pixels per step.
class TSheet : public TcxControl {
  RTL_CLASS(TSheet, TcxControl)
public:
  using TcxControl::TcxControl;
  // Scroll offsets in steps of ten pixels, not in pixels: Left10 == 3 means that the sheet is
  // shifted 30 pixels to the left.
  int Left10 = 0, Top10 = 0;
  // Each code passed to Scroll, in order of arrival; the test reads the last one to tell that a
  // click on an arrow has run its course.
  std::vector<TScrollCode> Codes;

  void ComputeScrollBarsData() override {
    RECT r = ContentRect();
    // Range, page and position all count ten-pixel steps, so a content area 280 pixels wide gives
    // a page of 28 out of the 100 positions 0 to 99.
    SetScrollBarInfo(sbHorizontal, 0, 99, 1, (r.right - r.left) / 10, Left10, true, true);
    SetScrollBarInfo(sbVertical, 0, 99, 1, (r.bottom - r.top) / 10, Top10, true, true);
  }
  void Scroll(TScrollBarKind AKind, TScrollCode ACode, int32_t& APos) override {
    Codes.push_back(ACode);
    // A reference, so the switch and the clamp below change the field of the scrolled axis
    // directly; APos is only read.
    int& pos = AKind == sbHorizontal ? Left10 : Top10;
    RECT r = ContentRect();
    int page = (AKind == sbHorizontal ? r.right - r.left : r.bottom - r.top) / 10;
    switch (ACode) {
      case scLineUp: pos -= 1; break;
      case scLineDown: pos += 1; break;
      case scPageUp: pos -= page; break;
      case scPageDown: pos += page; break;
      case scTrack:
      case scPosition: pos = APos; break;
      // scEndScroll lands here: it moves nothing, but it is still recorded and still refreshes the
      // bars.
      default: break;
    }
    // Keeps the last page full: with a page of 28 the offset stops at 72. The outer max also gives
    // 0 when the page is larger than the sheet.
    pos = std::max(0, std::min(pos, 100 - page));
    // While a thumb is being tracked the bars are left alone and only the sheet is repainted;
    // every other code brings them up to date with the new offset.
    if (ACode != scTrack) RefreshScrollBars();
    Invalidate();
  }

protected:
  void Paint() override {
    TcxControl::Paint();
    RECT r = ContentRect();
    TcxCanvas* c = ControlCanvas();
    c->SetBrushColor(clWindow);
    c->FillRect(r);
    c->Pen()->SetColor(RGB(160, 190, 230));
    // The remainder keeps the sign of the negative offset, so the first line falls at or just left
    // of the edge: Left10 == 3 gives -30 % 20 = -10, and lines follow at 10, 30 and so on.
    for (int x = -(Left10 * 10) % 20; x < r.right; x += 20) {
      c->MoveTo(x, 0);
      c->LineTo(x, r.bottom);
    }
    for (int y = -(Top10 * 10) % 20; y < r.bottom; y += 20) {
      c->MoveTo(0, y);
      c->LineTo(r.right, y);
    }
    c->Canvas()->Font()->SetColor(clWindowText);
    // A clear brush lets the grid show through behind the text; the solid style is put back
    // afterwards for later fills.
    c->Canvas()->Brush()->SetStyle(bsClear);
    c->Canvas()->TextOut(10 - Left10 * 10 + 200, 10 - Top10 * 10 + 100,
                         "cell " + std::to_string(Left10) + ":" + std::to_string(Top10));
    c->Canvas()->Brush()->SetStyle(bsSolid);
  }
};
RTL_DEFINE_CLASS(TSheet)

class X11ControlTest : public x11steps::FormsFixture {
protected:
  using Step = x11steps::Step;
  void Run(const std::vector<Step>& steps) { x11steps::RunSteps(steps); }

};

}  // namespace

TEST_F(X11ControlTest, PaintedBarsScrollWithRealInputBesideAPopup) {
  auto* form = New<TForm>(Application, 0);
  form->SetCaption("Control test");
  form->SetBounds(140, 100, 420, 320);
  auto* sheet = New<TSheet>(form);
  sheet->SetBounds(10, 10, 300, 220);
  sheet->SetBorderStyle(cxcbsDefault);
  sheet->LookAndFeel()->SetKind(lfFlat);
  sheet->SetParent(form);
  form->Show();
  sheet->ClientAreaChanged();

  auto* popup = New<TcxPopupWindow>();
  auto* list = New<TPanel>(popup);
  list->SetCaption("Popup");
  // The same colour as the 0xFFFADC pixel that the last step waits for.
  list->SetColor(RGB(255, 250, 220));
  list->SetParentColor(false);
  list->SetBounds(0, 0, 88, 60);
  list->SetParent(popup);
  popup->SetPopupBorderStyle(pbsSingle);
  popup->SetAnchorParent(form);
  popup->SetAnchorBounds(RECT{318, 10, 408, 30});  // right of the sheet
  popup->SetHorzAlignment(phaRight);

  TcxControlScrollBar* vbar = sheet->VScrollBar();
  TcxControlScrollBar* hbar = sheet->HScrollBar();
  // Set in one step and used in a later one, so it has to live outside the lambdas, which capture
  // it by reference.
  POINT thumbStart{};
  std::string shot = ArtifactPath("x11-control.png");
  Run({
      {"both bars on the screen",
       [&] {
         // The point (151, 101) lies between the grid lines at 140 and 160 and at 100 and 120, and
         // left of the text at 210, so an unscrolled sheet shows plain window colour there.
         return GetActiveWindow() == form->Handle() && vbar->Visible() && hbar->Visible() &&
                sheet->SizeGrip()->Visible() &&
                peer_->Pixel(sheet->ClientToScreen(POINT{151, 101}).x, sheet->ClientToScreen(POINT{151, 101}).y) ==
                    Rgb(GetSysColor(COLOR_WINDOW));
       },
       [&] {
         // Four pixels above the bar's lower end is inside its down arrow, so the click scrolls by
         // one line.
         POINT arrow = vbar->ClientToScreen(POINT{vbar->Width() / 2, vbar->Height() - 4});
         peer_->Click(arrow.x, arrow.y);
       }},
      {"one step down", [&] { return sheet->Top10 == 1 && !sheet->Codes.empty() && sheet->Codes.back() == scEndScroll; },
       [&] {
         RECT t = hbar->ThumbRect();
         thumbStart = hbar->ClientToScreen(POINT{(t.left + t.right) / 2, hbar->Height() / 2});
         peer_->Move(thumbStart.x, thumbStart.y);
       }},
      {"over the thumb", [&] { return hbar->HotPart() == spThumb; }, [&] { peer_->Press(); }},
      {"thumb pressed", [&] { return hbar->PressedPart() == spThumb; },
       [&] { peer_->Move(thumbStart.x + 60, thumbStart.y + 3); }},
      {"thumb dragged", [&] { return sheet->Left10 > 0; }, [&] { peer_->Release(); }},
      {"drag ended", [&] { return hbar->PressedPart() == spNone; }, [&] { popup->ShowPopup(); }},
      {"popup on the screen",
       [&] {
         RECT pr;
         GetWindowRect(popup->Handle(), &pr);
         // The corner pixel belongs to the popup's single border; the second point is in the
         // panel, above its centred caption.
         return popup->Visible() && peer_->Pixel(pr.left, pr.top) == Rgb(GetSysColor(COLOR_WINDOWTEXT)) &&
                peer_->Pixel(pr.left + 44, pr.top + 10) == 0xFFFADC;
       },
       [&] {
         RECT wr, pr, area;
         wr = x11steps::ShownArea(form->Handle());
         GetWindowRect(popup->Handle(), &pr);
         // The union takes in both windows, even where the popup reaches past the form.
         UnionRect(&area, &wr, &pr);
         auto pixels = peer_->Grab(area.left, area.top, area.right - area.left, area.bottom - area.top);
         EXPECT_TRUE(x11peer::SavePng(shot, pixels, area.right - area.left, area.bottom - area.top)) << shot;
       }},
  });
  // Still 1 after the drag: the three pixels of vertical movement did not scroll the other axis.
  EXPECT_EQ(sheet->Top10, 1);
  EXPECT_GT(sheet->Left10, 0);
  // Tracking skips the refresh, so this checks that the bar and the sheet agree once the thumb is
  // released.
  EXPECT_EQ(hbar->Position(), sheet->Left10);
  EXPECT_EQ(vbar->Position(), 1);
  // The popup was created without an owner, so the test has to free it; the panel, which it owns,
  // goes with it.
  popup->Free();
}

/*
 * Drives a scroll bar on a form through its properties, direct calls and mouse input, and checks
 * its geometry, its range rules, the events it raises and what it paints. The fixture hooks
 * OnScroll and OnChange, so a test can read the scroll codes in order, count the changes and,
 * through Override, replace the position the bar proposes. Tests clear these records just before
 * the step they measure, because setting up a range can raise events too. Expected positions are
 * derived from the arrow size and the length of the track between the arrows.
 */
#include <set>
#include <string>
#include <vector>

#include "cxControlSupport.h"
#include "ui/base/cxScrollBar.h"

using namespace uibase_test;

namespace {

class cxScrollBarTest : public ControlTest {
protected:
  void SetUp() override {
    ControlTest::SetUp();
    Bar = New<TcxScrollBar>(Form);
    Bar->SetParent(Form);
    Bar->OnScroll = [this](TObject*, TScrollCode code, int32_t& pos) {
      Codes.push_back(code);
      // pos is a reference, so writing to it changes the position the bar goes on to use. A
      // negative Override leaves it alone.
      if (Override >= 0) pos = Override;
    };
    Bar->OnChange = [this](TObject*) { ++Changes; };
    Arrow = GetSystemMetrics(SM_CXVSCROLL);
  }
  void MakeVertical(int track) {
    Bar->SetKind(sbVertical);
    // Adds both arrows to the length, so the track between them is exactly the number of pixels
    // asked for.
    Bar->SetBounds(10, 10, Arrow, track + 2 * Arrow);
  }
  TcxScrollBar* Bar = nullptr;
  std::vector<TScrollCode> Codes;
  int Changes = 0;
  int Override = -1;
  int Arrow = 0;
};

TEST_F(cxScrollBarTest, PageOfTenInAHundredOnTwoHundredPixelsGivesAThumbOfTwenty) {
  MakeVertical(200);
  // The arguments are minimum, maximum, position and page. The range 0 to 99 has 100 values, so a
  // page of 10 on 200 pixels makes a thumb of 200 * 10 / 100 = 20. The highest position it can
  // show is 99 - 10 + 1 = 90.
  Bar->SetScrollParams(0, 99, 0, 10);
  RECT t = Bar->ThumbRect();
  EXPECT_EQ(t.bottom - t.top, 20);
  EXPECT_EQ(t.top, Arrow);
  // The last position puts the thumb against the second arrow.
  Bar->SetPosition(90);
  EXPECT_EQ(Bar->ThumbRect().bottom, Bar->SecondArrowRect().top);
  EXPECT_EQ(Bar->PageUpRect().top, Arrow);
  EXPECT_EQ(Bar->PageUpRect().bottom, Bar->ThumbRect().top);
}

TEST_F(cxScrollBarTest, HitTestFindsEachPart) {
  MakeVertical(200);
  // Position 50 of 90 over 180 free pixels puts the thumb 100 pixels into the track, which leaves
  // a page area on either side to hit.
  Bar->SetScrollParams(0, 99, 50, 10);
  RECT t = Bar->ThumbRect();
  struct Case {
    POINT p;
    TcxScrollPart part;
  } cases[] = {
      {{2, 2}, spLineUp},
      {{2, 200 + 2 * Arrow - 2}, spLineDown},
      {{2, (t.top + t.bottom) / 2}, spThumb},
      {{2, t.top - 1}, spPageUp},
      {{2, t.bottom + 1}, spPageDown},
      {{-1, 40}, spNone},
  };
  for (const Case& c : cases) EXPECT_EQ(Bar->HitTest(c.p), c.part) << c.p.x << "," << c.p.y;
}

TEST_F(cxScrollBarTest, OutOfRangeRaisesAndKeepsTheOldRange) {
  Bar->SetScrollParams(0, 50, 5, 10);
  try {
    Bar->SetMax(-1);
    FAIL() << "no error";
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(std::string(e.Message()), "Scrollbar property out of range");
  }
  // A page of 10 does not fit the six values from 0 to 5. The refused call must change nothing,
  // not even the maximum.
  EXPECT_THROW(Bar->SetScrollParams(0, 5, 0, 10), EInvalidOperation);
  EXPECT_EQ(Bar->Min(), 0);
  EXPECT_EQ(Bar->Max(), 50);
  EXPECT_EQ(Bar->Position(), 5);
}

TEST_F(cxScrollBarTest, UnchangedParamsFireNothingAndPositionEnablesADisabledBar) {
  Bar->SetScrollParams(0, 50, 5, 10);
  Changes = 0;
  Bar->SetScrollParams(0, 50, 5, 10);
  EXPECT_EQ(Changes, 0);
  Bar->SetEnabled(false);
  // A disabled bar has an empty thumb rectangle.
  EXPECT_TRUE(Bar->ThumbRect().right <= Bar->ThumbRect().left);
  // Setting a position switches the bar on again, and the single change counted comes from the
  // move, not from disabling or enabling.
  Bar->SetPosition(7);
  EXPECT_TRUE(Bar->Enabled());
  EXPECT_EQ(Changes, 1);
}

TEST_F(cxScrollBarTest, NarrowBarGetsTwoHalfArrowsAndNoTrack) {
  // Too short for two full arrows, so they share the 20 pixels, 10 each, and no track remains
  // between them.
  Bar->SetBounds(0, 0, 20, 17);
  EXPECT_EQ(Bar->FirstArrowRect().right, 10);
  EXPECT_EQ(Bar->SecondArrowRect().left, 10);
  EXPECT_EQ(Bar->HitTest(POINT{15, 5}), spLineDown);
}

TEST_F(cxScrollBarTest, HeldArrowRepeatsAfter400ThenEvery60AndPausesOffThePart) {
  MakeVertical(200);
  Bar->SetScrollParams(0, 1000, 0, 10);
  Idle();
  Press(Bar, 2, 200 + 2 * Arrow - 3);
  // The press itself takes the first step; the repeat delay starts after it.
  EXPECT_EQ(Bar->Position(), 1);
  Advance(399);
  EXPECT_EQ(Bar->Position(), 1);
  Advance(1);
  EXPECT_EQ(Bar->Position(), 2);
  Advance(60);
  EXPECT_EQ(Bar->Position(), 3);
  Advance(60);
  EXPECT_EQ(Bar->Position(), 4);
  // Off the arrow (the mouse is captured): the repeat pauses; back on it, it resumes.
  MoveTo(Bar, 2, 40);
  Advance(300);
  EXPECT_EQ(Bar->Position(), 4);
  MoveTo(Bar, 2, 200 + 2 * Arrow - 3);
  // After the pause the next step comes within one repeat interval, without another initial delay.
  Advance(60);
  EXPECT_EQ(Bar->Position(), 5);
  Release();
  EXPECT_EQ(Bar->PressedPart(), spNone);
  EXPECT_FALSE(Bar->Timer()->Enabled());
  Advance(500);
  EXPECT_EQ(Bar->Position(), 5);
  EXPECT_EQ(Codes.back(), scEndScroll);
}

TEST_F(cxScrollBarTest, ThumbDragTracksWithoutChangeAndSnapsBackOutsideTheTrackingArea) {
  Bar->SetBounds(10, 10, 200 + 2 * Arrow, GetSystemMetrics(SM_CYHSCROLL));
  Bar->SetScrollParams(0, 99, 0, 10);
  Idle();
  RECT t = Bar->ThumbRect();
  int y = 5, x = (t.left + t.right) / 2;
  Press(Bar, x, y);
  Changes = 0;
  Codes.clear();
  // The button stays down through all these moves, so they form one drag measured from the point
  // of the press.
  MoveTo(Bar, x + 90, y);
  EXPECT_EQ(Bar->Position(), 45);  // 90 of the 180 free pixels: half of the 90 positions
  EXPECT_EQ(Bar->ThumbRect().left, t.left + 90);
  EXPECT_EQ(Codes, std::vector<TScrollCode>{scTrack});
  EXPECT_EQ(Changes, 0);
  // 136 pixels beside the bar is still inside; one more and the thumb goes back to where the drag began.
  MoveTo(Bar, x + 90, y + 130);
  EXPECT_EQ(Bar->Position(), 45);  // 90 of the 180 free pixels: half of the 90 positions
  MoveTo(Bar, x + 90, Bar->Height() + 137);
  EXPECT_EQ(Bar->Position(), 0);
  // Coming back near the bar resumes the same drag: 40 of 180 free pixels over 90 positions is
  // about position 20.
  MoveTo(Bar, x + 40, y);
  int tracked = Bar->Position();
  EXPECT_GT(tracked, 0);
  Codes.clear();
  Release();
  // Letting go reports the final position before the end of scrolling.
  EXPECT_EQ(Codes, (std::vector<TScrollCode>{scPosition, scEndScroll}));
  EXPECT_EQ(Bar->Position(), tracked);
}

TEST_F(cxScrollBarTest, ScrollHandlerMayChangeThePosition) {
  Bar->SetScrollParams(0, 100, 10, 10);
  Override = 42;
  Bar->Scroll(scLineDown);
  EXPECT_EQ(Bar->Position(), 42);
  Override = 500;  // clamped
  Bar->Scroll(scPageDown);
  // The limit is the maximum itself, not the 91 at which a thumb with a page of 10 already touches
  // the far arrow.
  EXPECT_EQ(Bar->Position(), 100);
}

TEST_F(cxScrollBarTest, DisabledBarPaintsItsWholeTrackAsOnePage) {
  MakeVertical(100);
  Bar->SetScrollParams(0, 99, 0, 10);
  Bar->SetEnabled(false);
  Idle();
  Bar->Repaint();
  // No thumb: the middle of the bar shows the track, like the page area of an enabled bar.
  auto disabledMid = headless::Pixel(Bar->Handle(), Arrow / 2, 50 + Arrow);
  Bar->SetEnabled(true);
  Bar->SetPosition(0);
  Bar->Repaint();
  // At position 0 the thumb lies next to the first arrow, so a point 90 pixels into the 100 pixel
  // track belongs to the page area.
  auto pageMid = headless::Pixel(Bar->Handle(), Arrow / 2, 90 + Arrow);
  EXPECT_EQ(disabledMid, pageMid);
}

// A bar longer than the screen keeps an off-screen bitmap of at most the screen's size and paints the part
// that shows: its lower arrow, on the form, looks like a short bar's.
TEST_F(cxScrollBarTest, BarLongerThanTheScreenPaintsThePartThatShows) {
  const int tall = 2000;
  Bar->SetKind(sbVertical);
  // Puts the top at -1800 and the bottom at 200, level with the short bar's bottom, so both lower
  // arrows are visible on the form.
  Bar->SetBounds(10, 200 - tall, Arrow, tall);
  auto* shortBar = New<TcxScrollBar>(Form);
  shortBar->SetParent(Form);
  shortBar->SetKind(sbVertical);
  shortBar->SetBounds(60, 0, Arrow, 200);
  Idle();
  Bar->Repaint();
  shortBar->Repaint();
  EXPECT_LE(Bar->OffScreenBitmap()->Height(), GetSystemMetrics(SM_CYSCREEN));
  int differing = 0;
  // Guards the comparison: two blank areas would also match, so the sampled arrow must contain at
  // least two colours.
  std::set<uint32_t> colours;
  for (int y = 0; y < Arrow; ++y)
    for (int x = 0; x < Arrow; ++x) {
      // Each bar is read in its own client coordinates, hence the different offsets for the same
      // spot on the arrow.
      const uint32_t expected = headless::Pixel(shortBar->Handle(), x, 200 - Arrow + y);
      colours.insert(expected);
      differing += headless::Pixel(Bar->Handle(), x, tall - Arrow + y) != expected;
    }
  EXPECT_EQ(differing, 0);
  EXPECT_GE(colours.size(), 2u) << "the arrow button is drawn";
}

}  // namespace

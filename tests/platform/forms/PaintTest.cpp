// Painting: windowed and graphic controls draw on their canvas at their own origin, clipped to
// themselves; hints appear after the pause.

#include "FormsSupport.h"
#include "rtl/Clock.h"

using namespace ft;

// The box covers x 50 to 79 and y 40 to 59 of the form. The handler draws in the box's own
// coordinates, so its (0, 0) has to land on the form's (50, 40), and the part of its 100 x 100
// fill beyond 30 x 20 must be cut off.
TEST_F(FormsTest, GraphicControlPaintsAtItsOwnOriginClippedToItself) {
  auto* form = New<TForm>(Application, 0);
  form->SetBounds(20, 20, 300, 200);
  form->SetColor(clWhite);
  auto* box = New<TPaintBox>(form);
  box->SetBounds(50, 40, 30, 20);
  box->SetParent(form);
  // A list, since the handler may run more than once before the checks; the first entry is enough.
  std::vector<SIZE> textSizes;
  box->OnPaint = [&](TObject*) {
    TCanvas* c = box->Canvas();
    c->Brush()->SetColor(clRed);
    c->FillRect(RECT{0, 0, 100, 100});  // larger than the box: clipped
    c->Pen()->SetColor(clBlue);
    c->MoveTo(0, 0);
    c->LineTo(10, 0);
    textSizes.push_back(c->TextExtent("Hello"));
  };
  form->Show();
  Pump();
  // The box is read through the form's window, so each point is the box's origin plus a local one:
  // (55, 50) is local (5, 10), (85, 50) is local x 35, past the width of 30, and (55, 65) is local
  // y 25, past the height of 20.
  HWND h = form->Handle();
  EXPECT_EQ(headless::Pixel(h, 55, 50), 0xFF0000u);  // inside the box: red (0x00RRGGBB)
  EXPECT_EQ(headless::Pixel(h, 51, 40), 0x0000FFu);  // the line on the box's top row
  EXPECT_EQ(headless::Pixel(h, 85, 50), 0xFFFFFFu);  // right of the box: the form's colour
  EXPECT_EQ(headless::Pixel(h, 55, 65), 0xFFFFFFu);  // below it
  // An assertion that stops the test: if the handler never ran, indexing the empty list below
  // would be undefined.
  ASSERT_FALSE(textSizes.empty());
  EXPECT_GT(textSizes[0].cx, 10);
  EXPECT_GT(textSizes[0].cy, 5);
  form->Free();
}

TEST_F(FormsTest, PanelPaintsItsColorAndRepaintsWhenChanged) {
  auto* form = New<TForm>(Application, 0);
  form->SetBounds(20, 20, 300, 200);
  auto* panel = New<TPanel>(form);
  panel->SetBounds(10, 10, 100, 50);
  panel->SetBevelOuter(bvNone);
  panel->SetColor(clLime);
  panel->SetParent(form);
  form->Show();
  Pump();
  EXPECT_EQ(headless::Pixel(panel->Handle(), 5, 5), 0x00FF00u);
  // Nothing here invalidates the panel: the colour's setter has to ask for the repaint itself, and
  // the pump then delivers it.
  panel->SetColor(clNavy);
  Pump();
  EXPECT_EQ(headless::Pixel(panel->Handle(), 5, 5), 0x000080u);
  form->Free();
}

TEST_F(FormsTest, HintShowsAfterThePauseOverAControlThatAsksForIt) {
  auto* form = New<TForm>(Application, 0);
  form->SetBounds(20, 20, 300, 200);
  auto* panel = New<TPanel>(form);
  panel->SetBounds(10, 10, 100, 50);
  // The text has two parts around the bar. Only the part before it is expected in the hint that is
  // shown.
  panel->SetHint("Start the backup|Starts the backup of the selected database");
  panel->SetShowHint(true);
  panel->SetParent(form);
  form->Show();
  Pump();
  // The handler copies the hint's details out, then puts in the text it was passed as its first
  // argument, so the check on HintStr below is a check of that argument.
  THintInfo seen;
  Application->OnShowHint = [&](String& s, bool&, THintInfo& info) {
    seen = info;
    seen.HintStr = s;
  };
  POINT p = Center(panel);
  // The order matters: the move puts the pointer on the panel, the second step looks before the
  // clock has been advanced, and only the third goes past the pause, by 10.
  RunScript({[&] { headless::MouseMove(p.x, p.y); },
             [&] { EXPECT_TRUE(!Application->HintWindow() || !Application->HintWindow()->IsHintVisible()); },
             [&] { headless::AdvanceClock(static_cast<uint32_t>(Application->HintPause()) + 10); }, [] {}});
  Application->Run();
  ASSERT_NE(Application->HintWindow(), nullptr);
  EXPECT_TRUE(Application->HintWindow()->IsHintVisible());
  EXPECT_EQ(seen.HintStr, "Start the backup");
  EXPECT_EQ(seen.HintControl, panel);
  EXPECT_EQ(seen.HintPos.x, p.x);
  EXPECT_EQ(seen.HintPos.y, p.y + 20);
  RECT wr;
  // HintPos is only what the handler was told; the window's own screen rectangle shows that the
  // hint really went there, 20 below the pointer.
  GetWindowRect(Application->HintWindow()->Handle(), &wr);
  EXPECT_EQ(wr.left, p.x);
  EXPECT_EQ(wr.top, p.y + 20);
  form->Free();
}

// A program at rest with the pointer on a control that asks for a hint wakes when the pause ends, so that
// the hint shows then: nothing else wakes a program that waits.
TEST_F(FormsTest, AProgramAtRestWakesWhenAHintsPauseEnds) {
  auto* form = New<TForm>(Application, 0);
  form->SetBounds(20, 20, 300, 200);
  auto* panel = New<TPanel>(form);
  panel->SetBounds(10, 10, 100, 50);
  panel->SetHint("Start the backup");
  panel->SetShowHint(true);
  panel->SetParent(form);
  form->Show();
  Pump();
  const POINT p = Center(panel);
  headless::MouseMove(p.x, p.y);
  const auto pause = static_cast<uint64_t>(Application->HintPause());
  // Both results start at the failing value, so the expectations pass only if the idle callback
  // has measured and overwritten them.
  bool waited = false, early = true, due = false;
  headless::WhenIdle([&] {
    // The loop waits for its next message: the clock goes on without running anything.
    auto& clock = dynamic_cast<TTestClock&>(CurrentClock());
    // The two advances add up to exactly the pause: for a pause of 500 the queue is looked at
    // after 495 and again after 500. The subtraction is unsigned, so the pause must be at least 5.
    clock.Advance(pause - 5);
    // The high word tells which kinds of message are in the queue now; the low word would tell
    // only what was added since the last look. Asking removes nothing, so the timer stays queued.
    early = HIWORD(GetQueueStatus(QS_TIMER)) != 0;
    clock.Advance(5);
    due = HIWORD(GetQueueStatus(QS_TIMER)) != 0;
    waited = true;
  });
  while (!waited) Application->HandleMessage();
  EXPECT_FALSE(early) << "woken before the pause ended";
  EXPECT_TRUE(due) << "nothing wakes the waiting program when the pause ends";
  // Lets the timer that came due be handled while the form and its panel still exist.
  Application->ProcessMessages();
  form->Free();
}

TEST_F(FormsTest, AControlMayPlaceItsHint) {
  auto* form = New<TForm>(Application, 0);
  form->SetBounds(20, 20, 300, 200);
  auto* panel = New<TPanel>(form);
  panel->SetBounds(10, 10, 100, 50);
  panel->SetHint("Placed");
  panel->SetShowHint(true);
  panel->SetParent(form);
  form->Show();
  Pump();
  // A point outside the form, which starts at (20, 20), so the default place under the pointer
  // cannot pass for it.
  Application->OnShowHint = [&](String&, bool&, THintInfo& info) { info.HintPos = POINT{5, 7}; };
  POINT p = Center(panel);
  RunScript({[&] { headless::MouseMove(p.x, p.y); },
             [&] { headless::AdvanceClock(static_cast<uint32_t>(Application->HintPause()) + 10); }, [] {}});
  Application->Run();
  ASSERT_NE(Application->HintWindow(), nullptr);
  RECT wr;
  GetWindowRect(Application->HintWindow()->Handle(), &wr);
  EXPECT_EQ(wr.left, 5);
  EXPECT_EQ(wr.top, 7);
  form->Free();
}

TEST_F(FormsTest, AHintOfAPartOfAControlIsAskedForAgainOnAnotherPart) {
  auto* form = New<TForm>(Application, 0);
  form->SetBounds(20, 20, 300, 200);
  auto* panel = New<TPanel>(form);
  panel->SetBounds(10, 10, 100, 50);
  panel->SetShowHint(true);  // no text of its own: the text comes with the part under the pointer
  panel->SetParent(form);
  form->Show();
  Pump();
  std::vector<std::string> shown;
  Application->OnShowHint = [&](String& s, bool&, THintInfo& info) {
    // The handler splits the 100-wide panel at x 50 in the panel's own coordinates. CursorRect
    // names the half the text is for: as long as the pointer stays in it, the hint is not asked
    // for again.
    const bool left = info.CursorPos.x < 50;
    s = left ? "left" : "right";
    info.CursorRect = left ? RECT{0, 0, 50, 50} : RECT{50, 0, 100, 50};
    shown.push_back(s);
  };
  const POINT o = panel->ClientToScreen(POINT{0, 0});
  const uint32_t pause = static_cast<uint32_t>(Application->HintPause()) + 10;
  // The pointer goes to local x 10, then 30, then 70. The first two lie in the left half and the
  // third in the right, so the handler must run twice although the pause passes three times.
  RunScript({[&] { headless::MouseMove(o.x + 10, o.y + 10); }, [&] { headless::AdvanceClock(pause); },
             [&] { headless::MouseMove(o.x + 30, o.y + 20); },  // the same part: the hint stays
             [&] { headless::AdvanceClock(pause); },
             [&] {
               EXPECT_TRUE(Application->HintWindow()->IsHintVisible());
               headless::MouseMove(o.x + 70, o.y + 20);  // another part: hidden, asked again after the pause
             },
             [&] { EXPECT_FALSE(Application->HintWindow()->IsHintVisible()); },
             [&] { headless::AdvanceClock(pause); }, [] {}});
  Application->Run();
  EXPECT_EQ(shown, (std::vector<std::string>{"left", "right"}));
  EXPECT_TRUE(Application->HintWindow()->IsHintVisible());
  // The handler refers to the local list of shown texts, so it is taken off before that list goes
  // out of scope.
  Application->OnShowHint = nullptr;
  form->Free();
}

TEST_F(FormsTest, DoubleBufferedControlPaintsTheSamePicture) {
  auto* form = New<TForm>(Application, 0);
  form->SetBounds(20, 20, 300, 200);
  auto* panel = New<TPanel>(form);
  panel->SetBounds(10, 10, 100, 50);
  panel->SetBevelOuter(bvNone);
  panel->SetColor(clYellow);
  panel->SetDoubleBuffered(true);
  panel->SetParent(form);
  // Owned by the form but placed in the panel, so its bounds count from the panel's corner: x 20
  // to 29, y 10 to 19. Of the points read below, (25, 15) is inside it and (35, 15) is just panel.
  auto* box = New<TPaintBox>(form);
  box->SetBounds(20, 10, 10, 10);
  box->SetParent(panel);
  box->OnPaint = [&](TObject*) {
    box->Canvas()->Brush()->SetColor(clRed);
    box->Canvas()->FillRect(RECT{0, 0, 10, 10});
  };
  form->Show();
  Pump();
  EXPECT_EQ(headless::Pixel(panel->Handle(), 5, 5), 0xFFFF00u);
  EXPECT_EQ(headless::Pixel(panel->Handle(), 25, 15), 0xFF0000u);
  EXPECT_EQ(headless::Pixel(panel->Handle(), 35, 15), 0xFFFF00u);
  form->Free();
}

TEST_F(FormsTest, ParentBackgroundErasesWithTheParentsColor) {
  auto* form = New<TForm>(Application, 0);
  form->SetBounds(20, 20, 300, 200);
  form->SetColor(clTeal);
  auto* panel = New<TTestControl>(form);
  panel->SetBounds(10, 10, 100, 50);
  // A colour of its own that must not show: were the parent's background ignored, the pixel below
  // would be lime instead of the form's teal.
  panel->SetColor(clLime);
  panel->SetParentBackground(true);
  panel->SetParent(form);
  form->Show();
  Pump();
  EXPECT_EQ(headless::Pixel(panel->Handle(), 5, 5), 0x008080u);
  form->Free();
}

TEST_F(FormsTest, ImageDrawsItsBitmapStretchedAndTransparent) {
  auto* form = New<TForm>(Application, 0);
  form->SetBounds(20, 20, 300, 200);
  form->SetColor(clWhite);
  auto* image = New<TImage>(form);
  image->SetBounds(10, 10, 40, 40);
  image->SetParent(form);
  TBitmap* bmp = image->Picture()->Bitmap();
  // Stretched to 40 x 40 at (10, 10), each bitmap pixel becomes a 10 x 10 block. Pixel (3, 0)
  // fills x 40 to 49, y 10 to 19, which holds (45, 12); pixel (0, 3) fills x 10 to 19, y 40 to 49,
  // which holds (12, 45).
  bmp->SetSize(4, 4);
  bmp->Canvas()->Brush()->SetColor(clBlue);
  bmp->Canvas()->FillRect(RECT{0, 0, 4, 4});
  bmp->Canvas()->SetPixels(3, 0, clRed);  // the top-right corner
  bmp->Canvas()->SetPixels(0, 3, clLime);  // bottom-left: the transparent colour in auto mode
  EXPECT_EQ(bmp->ScanLine(0)[3], 0xFF0000u);
  EXPECT_EQ(bmp->TransparentColor(), clLime);
  image->SetStretch(true);
  image->SetTransparent(true);
  form->Show();
  Pump();
  HWND h = form->Handle();
  EXPECT_EQ(headless::Pixel(h, 15, 15), 0x0000FFu);  // stretched blue
  EXPECT_EQ(headless::Pixel(h, 45, 12), 0xFF0000u);  // the red corner, ten times larger
  EXPECT_EQ(headless::Pixel(h, 12, 45), 0xFFFFFFu);  // transparent: the form shows through
  // A copy through TPicture keeps the pixels.
  TPicture copy;
  copy.Assign(image->Picture());
  ASSERT_NE(dynamic_cast<TBitmap*>(copy.Graphic()), nullptr);
  EXPECT_EQ(static_cast<TBitmap*>(copy.Graphic())->ScanLine(0)[3], 0xFF0000u);
  EXPECT_THROW(copy.LoadFromFile("picture.unknown"), EInvalidGraphic);
  form->Free();
}

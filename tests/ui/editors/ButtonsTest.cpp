// The push button on the headless screen: layout of glyph and caption, colours per state read back from
// the screen, the painter per look, clicks and drop-down menus through real mouse and key messages, hot
// tracking, and a picture board of every kind and state.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "Artifacts.h"
#include "UnitsEnvironment.h"
#include "forms/Forms.h"
#include "forms/PngImage.h"
#include "forms/StdCtrls.h"
#include "ui/base/cxControls.h"
#include "ui/base/cxLookAndFeelPainters.h"
#include "ui/base/cxLookAndFeels.h"
#include "ui/base/dxThemeManager.h"
#include "ui/editors/cxButtons.h"
#include "winapi/Headless.h"
#include "winapi/UxTheme.h"
#include "winapi/WinText.h"

namespace button_test {

// Drives a single TcxButton through simulated mouse and key input and checks its state, its clicks
// and the pixels it leaves on the screen. The fixture builds a form with an edit and the button,
// and its helpers send input and then drain the messages, so a test reads results only after the
// button has reacted. Menus run a loop of their own, so tests that open one first install an idle
// handler that records what it sees and closes the menu. Colours are compared as 0xRRGGBB, the
// order in which screen pixels are read back, while a TColor holds red in its low byte.
uint32_t Rgb(TColor c) {
  COLORREF v = ColorToRGB(c);
  return (uint32_t(GetRValue(v)) << 16) | (uint32_t(GetGValue(v)) << 8) | GetBValue(v);
}

// SetSysColors takes arrays, so the addresses of the two parameters serve as arrays of one
// element.
void SetSysColor(int index, COLORREF c) { SetSysColors(1, &index, &c); }

// A 16x16 picture per image of a strip: a dark square with a lighter centre on the transparent olive.
TBitmap* MakeGlyph(int images = 1, int size = 16) {
  // The caller owns the bitmap and frees it once it has been handed on. RECT excludes its right
  // and bottom edges, so at size 16 the square covers pixels 2 to 13 and the centre 5 to 10 of
  // each image. The first image is navy and later ones maroon, and the untouched corner keeps the
  // transparent colour.
  TBitmap* b = New<TBitmap>();
  b->SetSize(size * images, size);
  b->Canvas()->Brush()->SetColor(clOlive);
  b->Canvas()->FillRect(RECT{0, 0, size * images, size});
  for (int i = 0; i < images; ++i) {
    b->Canvas()->Brush()->SetColor(i == 0 ? clNavy : clMaroon);
    b->Canvas()->FillRect(RECT{i * size + 2, 2, i * size + size - 2, size - 2});
    b->Canvas()->Brush()->SetColor(clAqua);
    b->Canvas()->FillRect(RECT{i * size + 5, 5, i * size + size - 5, size - 5});
  }
  return b;
}

// Each test gets a fresh fixture, so Clicks starts at 0. The form owns the edit and the button,
// and the application owns the form, so no test frees them itself.
class ButtonTest : public ::testing::Test {
protected:
  void SetUp() override {
    headless::Init(800, 600);
    // The system colours are fixed to values that differ from one another, so a pixel can be
    // matched to one role such as shadow, highlight or face.
    SetSysColor(COLOR_BTNFACE, RGB(212, 208, 200));
    SetSysColor(COLOR_WINDOW, RGB(255, 255, 255));
    SetSysColor(COLOR_BTNSHADOW, RGB(128, 128, 128));
    SetSysColor(COLOR_BTNHIGHLIGHT, RGB(250, 250, 250));
    SetSysColor(COLOR_BTNTEXT, RGB(0, 0, 0));
    SetSysColor(COLOR_3DDKSHADOW, RGB(64, 64, 64));
    SetSysColor(COLOR_3DLIGHT, RGB(230, 226, 220));
    SetSysColor(COLOR_GRAYTEXT, RGB(120, 120, 120));
    units_test::StartCaseUnits();
    Form = New<TForm>(Application, 0);
    Form->SetBounds(50, 50, 400, 300);
    Edit = New<TEdit>(Form);
    Edit->SetParent(Form);
    Edit->SetBounds(10, 200, 100, 21);
    Button = New<TcxButton>(Form);
    Button->SetParent(Form);
    Button->SetBounds(20, 20, 120, 30);
    Button->SetCaption("Go");
    Button->LookAndFeel()->SetKind(lfUltraFlat);
    Button->OnClick = [this](TObject*) { ++Clicks; };
    Form->Show();
    Idle();
    // The edit takes the focus so that the button starts in its normal state. A focused button
    // paints as default instead, which would upset every test that expects cxbsNormal first.
    Edit->SetFocus();
    Idle();
  }
  void TearDown() override {
    // The handler goes first because it may hold references to locals of the test body, which are
    // gone by now. Theme settings outlive a single test, so they are put back as well.
    if (Application) Application->OnIdle = nullptr;
    winapi::SetThemeActive(false);
    winapi::SetThemeName("Plain.theme", "Light", "Normal");
    units_test::FinishCaseUnits();
    headless::Shutdown();
  }
  // Through the application's own loop, so that keys reach the controls as they do in the program.
  static void Idle() {
    Application->ProcessMessages();
    headless::RunUntilIdle();
  }
  static void MoveTo(TControl* c, int x, int y) {
    POINT p = c->ClientToScreen(POINT{x, y});
    headless::MouseMove(p.x, p.y);
    Idle();
  }
  static void MoveAway() {
    // The point lies on the 800x600 screen but outside the form, which spans 50 to 450 across and
    // 50 to 350 down. The clock is then moved on and the messages drained again, so that timed
    // work due by then has run before the caller looks.
    headless::MouseMove(790, 590);
    Idle();
    headless::AdvanceClock(50);
    Idle();
  }
  // The coordinates are in the button's client area. Messages are drained after each half of the
  // click, so a menu opened by it runs its loop in here, and the idle handler has to close that
  // menu for the call to return.
  void ClickAt(int x, int y) {
    MoveTo(Button, x, y);
    headless::MouseDown();
    Idle();
    headless::MouseUp();
    Idle();
  }
  // While a popup menu runs its loop, notes where it stands and what the button paints, then closes it.
  struct MenuSeen {
    // Counts idle passes that found an open menu. Each pass also sends the input that closes it,
    // so one opening gives a count of 1.
    int Count = 0;
    RECT Window{};
    bool MenuVisible = false;
    TcxButtonState State = cxbsNormal;
  };
  // The handler keeps a reference to seen, so seen must live through every idle pass until the
  // handler is replaced or cleared.
  void WatchMenus(MenuSeen& seen, bool closeByClickOnButton = false) {
    Application->OnIdle = [this, &seen, closeByClickOnButton](TObject*, bool& done) {
      // Leaving done false keeps the application from sleeping until the next message, so the
      // menu's loop goes on turning and reaches this handler again.
      done = false;
      TPopupMenu* menu = TPopupMenu::ActivePopup();
      // Idle passes also come while no menu is up, or before the menu has its window. They must
      // not be counted, nor send a key that would land elsewhere.
      if (!menu || !menu->PopupWindow()) return;
      ++seen.Count;
      GetWindowRect(menu->PopupWindow(), &seen.Window);
      seen.MenuVisible = Button->MenuVisible();
      seen.State = Button->PaintedState();
      if (closeByClickOnButton) {
        // This point is on the button's main part, clear of the arrow, and so outside the menu
        // that is open.
        POINT p = Button->ClientToScreen(POINT{30, 15});
        headless::Click(p.x, p.y);
      } else {
        headless::KeyPress(VK_ESCAPE);
      }
    };
  }
  TPopupMenu* MakeMenu() {
    auto* menu = New<TPopupMenu>(Form);
    for (const char* text : {"One", "Two", "Three"}) {
      auto* item = New<TMenuItem>(menu);
      item->SetCaption(text);
      menu->Items()->Add(item);
    }
    return menu;
  }
  // Samples six pixels in from the left at half height, which is inside the border and well left
  // of the short centred caption, so it reads plain face colour.
  uint32_t FacePixel() { return headless::Pixel(Button->Handle(), 6, Button->Height() / 2); }
  TForm* Form = nullptr;
  TEdit* Edit = nullptr;
  TcxButton* Button = nullptr;
  int Clicks = 0;
};

// ---- layout ----------------------------------------------------------------------------------------------

struct LayoutCase {
  const char* name;
  TButtonLayout layout;
  // A margin of -1 centres glyph and caption together; a spacing of -1 shares the free room out as
  // equal gaps. Other values are distances in pixels.
  int margin, spacing;
  const char* caption;
  bool glyph;
  // expected glyph position and caption rectangle, in characters of the fixed-pitch font where noted
  std::function<POINT(int cw, int fh)> glyphPos;
  std::function<RECT(int cw, int fh)> text;
};

// Compares CalcLayout with positions worked out by hand for each glyph side, margin and spacing.
// The expectations are built from the measured character width and font height, so they hold
// whatever size the font really has.
TEST_F(ButtonTest, GlyphAndCaptionLayoutTable) {
  // Client 100x40 at (10, 5), offset (1, 2); glyph 16x16; "Abcd" is four characters of a fixed-pitch font.
  std::unique_ptr<TBitmap, void (*)(TBitmap*)> canvasHost(New<TBitmap>(), [](TBitmap* b) { b->Free(); });
  canvasHost->SetSize(200, 100);
  canvasHost->Canvas()->Font()->SetName("Courier New");
  canvasHost->Canvas()->Font()->SetHeight(-13);
  canvasHost->Canvas()->TextWidth("x");
  const int cw = canvasHost->Canvas()->TextWidth("x");
  TEXTMETRIC tm{};
  GetTextMetrics(canvasHost->Canvas()->Handle(), &tm);
  const int fh = tm.tmHeight;
  const int tw = 4 * cw;
  const int L = 10 + 1, T = 5 + 2;  // client origin plus offset
  // In a 100x40 client a 16x16 glyph is centred at (42, 12). Beside a glyph the caption's top is
  // (40 - fh - 1) / 2, which rounds upwards on the screen: a height of 16 gives 11, not 12. An
  // empty caption has height 0, hence T + 19, and its spacing of 4 is dropped.
  std::vector<LayoutCase> cases = {
      {"left, centred", blGlyphLeft, -1, 4, "Abcd", true,
       [&](int, int) { return POINT{L + (100 - (16 + 4 + tw)) / 2, T + 12}; },
       [&](int, int fh) {
         // With characters 8 wide, tw is 32 and the group is 16 + 4 + 32 = 52, leaving 24 on each
         // side: the glyph starts at 11 + 24 = 35 and the caption 20 further on, at 55.
         int x = L + (100 - (16 + 4 + tw)) / 2 + 20;
         return RECT{x, T + (40 - fh - 1) / 2, x + tw, T + (40 - fh - 1) / 2 + fh};
       }},
      {"right, margin 3", blGlyphRight, 3, 4, "Abcd", true, [&](int, int) { return POINT{L + 100 - 3 - 16, T + 12}; },
       [&](int, int fh) {
         int x = L + 100 - 3 - 16 - 4 - tw;
         return RECT{x, T + (40 - fh - 1) / 2, x + tw, T + (40 - fh - 1) / 2 + fh};
       }},
      {"top, centred", blGlyphTop, -1, 2, "Abcd", true,
       [&](int, int fh) { return POINT{L + 42, T + (40 - (16 + 2 + fh)) / 2}; },
       [&](int, int fh) {
         int y = T + (40 - (16 + 2 + fh)) / 2 + 18;
         return RECT{L + (100 - tw) / 2, y, L + (100 - tw) / 2 + tw, y + fh};
       }},
      {"bottom, margin 0", blGlyphBottom, 0, 2, "Abcd", true, [&](int, int) { return POINT{L + 42, T + 40 - 16}; },
       [&](int, int fh) {
         int y = T + 40 - 16 - 2 - fh;
         return RECT{L + (100 - tw) / 2, y, L + (100 - tw) / 2 + tw, y + fh};
       }},
      {"three equal gaps", blGlyphLeft, -1, -1, "Abcd", true,
       [&](int, int) { return POINT{L + (100 - (16 + tw)) / 3, T + 12}; },
       [&](int, int fh) {
         // The free width is split before, between and after the two parts. With tw 32 that is
         // (100 - 48) / 3 = 17, so the glyph starts at 28 and the caption at 28 + 16 + 17 = 61.
         int g = (100 - (16 + tw)) / 3;
         return RECT{L + g + 16 + g, T + (40 - fh - 1) / 2, L + g + 16 + g + tw, T + (40 - fh - 1) / 2 + fh};
       }},
      {"three equal gaps, top", blGlyphTop, -1, -1, "Abcd", true,
       [&](int, int fh) { return POINT{L + 42, T + (40 - (16 + fh)) / 3}; },
       [&](int, int fh) {
         int g = (40 - (16 + fh)) / 3;
         return RECT{L + (100 - tw) / 2, T + g + 16 + g, L + (100 - tw) / 2 + tw, T + g + 16 + g + fh};
       }},
      {"margin given, spacing spread", blGlyphLeft, 5, -1, "Abcd", true, [&](int, int) { return POINT{L + 5, T + 12}; },
       [&](int, int fh) {
         // The glyph is pinned by its margin and the caption is centred in what remains to its
         // right: with tw 32, (79 - 32) / 2 = 23 pixels on either side, the odd one falling on the
         // right.
         int s = ((100 - (5 + 16)) - tw) / 2;
         return RECT{L + 5 + 16 + s, T + (40 - fh - 1) / 2, L + 5 + 16 + s + tw, T + (40 - fh - 1) / 2 + fh};
       }},
      {"empty caption: no spacing", blGlyphLeft, -1, 4, "", true, [&](int, int) { return POINT{L + 42, T + 12}; },
       [&](int, int) { return RECT{L + 42 + 16, T + 19, L + 42 + 16, T + 19}; }},
      {"no glyph: caption centred, no spacing", blGlyphLeft, -1, 4, "Abcd", false,
       [&](int, int) { return POINT{L + (100 - tw) / 2, T + 20}; },
       [&](int, int fh) {
         // Without a glyph its size counts as zero, so its position coincides with the caption's
         // left edge, at half the height, and the spacing of 4 must not shift the caption.
         return RECT{L + (100 - tw) / 2, T + (40 - fh - 1) / 2, L + (100 - tw) / 2 + tw, T + (40 - fh - 1) / 2 + fh};
       }},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto* glyph = New<TcxButtonGlyph>();
    if (c.glyph) {
      TBitmap* b = MakeGlyph();
      glyph->SetGlyph(b);
      // The bitmap is freed before the layout is calculated, so the test also relies on the glyph
      // object having kept its own picture.
      b->Free();
    }
    TcxCanvas canvas(canvasHost->Canvas());
    TcxButtonGlyphLayout r = glyph->CalcLayout(&canvas, RECT{10, 5, 110, 45}, POINT{1, 2}, c.caption, c.layout,
                                               c.margin, c.spacing, 0, false);
    POINT g = c.glyphPos(cw, fh);
    RECT t = c.text(cw, fh);
    EXPECT_EQ(r.GlyphPos.x, g.x);
    EXPECT_EQ(r.GlyphPos.y, g.y);
    EXPECT_EQ(r.TextBounds.left, t.left);
    EXPECT_EQ(r.TextBounds.top, t.top);
    EXPECT_EQ(r.TextBounds.right, t.right);
    EXPECT_EQ(r.TextBounds.bottom, t.bottom);
    glyph->Free();
  }
}

// The same left layout with margin 3 is measured from the right edge once DT_RIGHT is passed: 100
// - 3 - 16 = 81 instead of 3.
TEST_F(ButtonTest, RightToLeftReadingSwapsTheGlyphSide) {
  auto* glyph = New<TcxButtonGlyph>();
  TBitmap* b = MakeGlyph();
  glyph->SetGlyph(b);
  b->Free();
  std::unique_ptr<TBitmap, void (*)(TBitmap*)> host(New<TBitmap>(), [](TBitmap* x) { x->Free(); });
  host->SetSize(10, 10);
  TcxCanvas canvas(host->Canvas());
  TcxButtonGlyphLayout r =
      glyph->CalcLayout(&canvas, RECT{0, 0, 100, 40}, POINT{0, 0}, "", blGlyphLeft, 3, 4, DT_RIGHT, false);
  EXPECT_EQ(r.GlyphPos.x, 100 - 3 - 16);
  glyph->Free();
}

// A new picture sets the count to width / height when that divides evenly and is at most 4: 64/16
// gives 4 and 16/16 brings 3 back to 1. A width of 96 would mean six images and the count stays 1;
// 40 is no multiple of 16, so the 2 set before is kept.
TEST_F(ButtonTest, NumGlyphsFollowsTheStripWidth) {
  struct Case {
    int width, height, before, after;
  } cases[] = {{64, 16, 1, 4}, {96, 16, 1, 1}, {40, 16, 2, 2}, {32, 16, 1, 2}, {16, 16, 3, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    Button->SetNumGlyphs(c.before);
    TBitmap* b = New<TBitmap>();
    b->SetSize(c.width, c.height);
    Button->SetGlyph(b);
    b->Free();
    EXPECT_EQ(Button->NumGlyphs(), c.after);
  }
  // A count set directly is capped at four rather than refused.
  Button->SetNumGlyphs(9);
  EXPECT_EQ(Button->NumGlyphs(), 4);
}

TEST_F(ButtonTest, PressedImageIsTheDownPictureOnlyWithThreeOrMoreImages) {
  TBitmap* b = MakeGlyph(3);
  Button->SetGlyph(b);
  b->Free();
  // The call yields the index of the image to draw. Three images give pressed its own at 2; with
  // two, pressed and hot fall back to image 0 while disabled uses 1; with no picture the answer is
  // -1.
  EXPECT_EQ(Button->GlyphObject()->CreateButtonGlyph(cxbsPressed), 2);
  Button->SetNumGlyphs(2);
  EXPECT_EQ(Button->GlyphObject()->CreateButtonGlyph(cxbsPressed), 0);
  EXPECT_EQ(Button->GlyphObject()->CreateButtonGlyph(cxbsHot), 0);
  EXPECT_EQ(Button->GlyphObject()->CreateButtonGlyph(cxbsDisabled), 1);
  Button->SetGlyph(nullptr);
  EXPECT_EQ(Button->GlyphObject()->CreateButtonGlyph(cxbsNormal), -1);
}

TEST_F(ButtonTest, MarginBelowMinusOneIsRefused) {
  Button->SetMargin(7);
  // -1 is the lowest accepted margin because it means centred. Anything below leaves the earlier
  // value in place instead of being clamped to -1.
  Button->SetMargin(-2);
  EXPECT_EQ(Button->Margin(), 7);
  Button->SetMargin(-1);
  EXPECT_EQ(Button->Margin(), -1);
}

// ---- colours and states ----------------------------------------------------------------------------------

TEST_F(ButtonTest, EachStatePaintsItsOwnColour) {
  // These literals are in TColor order, 0xBBGGRR, whereas the expected faces in the table below
  // are 0xRRGGBB: 0x0000C0 here is read back as 0xC00000.
  Button->Colors()->SetNormal(TColor(0x0000C0));    // red
  Button->Colors()->SetHot(TColor(0x00C000));       // green
  Button->Colors()->SetPressed(TColor(0xC00000));   // blue
  Button->Colors()->SetDefault(TColor(0x00C0C0));   // olive-yellow
  Button->Colors()->SetDisabled(TColor(0x808000));  // teal
  Idle();
  struct Step {
    const char* name;
    std::function<void()> go;
    TcxButtonState state;
    uint32_t face;
  } steps[] = {
      {"normal", [] { MoveAway(); }, cxbsNormal, 0xC00000},
      {"hot", [this] { MoveTo(Button, 60, 15); }, cxbsHot, 0x00C000},
      {"pressed",
       [this] {
         headless::MouseDown();
         Idle();
       },
       cxbsPressed, 0x0000C0},
      {"default (focused)",
       [this] {
         headless::MouseUp();
         Idle();
         MoveAway();
       },
       cxbsDefault, 0xC0C000},
      {"disabled",
       [this] {
         Button->SetEnabled(false);
         Idle();
       },
       cxbsDisabled, 0x008080},
  };
  // The steps depend on their order. The press needs the mouse left over the button by the hot
  // step, and the default state comes from the focus that the press gave the button. That one
  // press and release accounts for the single click checked at the end.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.go();
    EXPECT_EQ(Button->PaintedState(), s.state);
    EXPECT_EQ(FacePixel(), s.face);
  }
  EXPECT_EQ(Clicks, 1);
}

TEST_F(ButtonTest, ClearedColourGoesBackToThePainter) {
  Button->Colors()->SetHot(TColor(0x00C000));
  EXPECT_TRUE(Button->Colors()->AssignedColors().Contains(cxbsHot));
  // clNone removes the entry instead of storing a colour, so the set no longer contains the state
  // and reading the colour gives clDefault.
  Button->Colors()->SetHot(clNone);
  EXPECT_FALSE(Button->Colors()->AssignedColors().Contains(cxbsHot));
  EXPECT_EQ(Button->Colors()->Hot(), clDefault);
  MoveTo(Button, 60, 15);
  ASSERT_EQ(Button->PaintedState(), cxbsHot);
  EXPECT_EQ(FacePixel(), Rgb(Button->GetPainterClass()->ButtonFaceColor(cxbsHot)));
  // Assigned colours change only at design time.
  Button->Colors()->SetAssignedColors(TcxButtonAssignedColors{cxbsHot});
  EXPECT_FALSE(Button->Colors()->AssignedColors().Contains(cxbsHot));
}

TEST_F(ButtonTest, DrawParamsEventChangesColourAndFont) {
  // The handler receives the colour by reference, and its value wins over the painter's. Pure
  // green reads the same in both byte orders.
  Button->OnGetDrawParams = [](TObject*, TcxButtonState, TColor& c, TFont*) { c = TColor(0x00FF00); };
  Button->Invalidate();
  Idle();
  EXPECT_EQ(FacePixel(), 0x00FF00u);
}

TEST_F(ButtonTest, DisabledGlyphIsEmbossedAndCaptionDoubled) {
  TBitmap* b = MakeGlyph();
  Button->SetGlyph(b);
  b->Free();
  Button->SetEnabled(false);
  Idle();
  // Image 1 is the disabled picture. The strip has only one image, so this one is derived from it
  // by embossing.
  TBitmap* image = Button->GlyphObject()->Image(1);
  ASSERT_NE(image, nullptr);
  // The square's top-left ink is shadow; the highlight copy sits one pixel down-right of the last ink.
  EXPECT_EQ(image->ScanLine(2)[2] & 0xFFFFFF, Rgb(clBtnShadow));
  // The dark square's last pixel is at 13, so its highlight copy, moved by one, ends at (14, 14),
  // outside the original ink.
  EXPECT_EQ(image->ScanLine(14)[14] & 0xFFFFFF, Rgb(clBtnHighlight));
  EXPECT_EQ(image->ScanLine(0)[0] & 0xFFFFFF, Rgb(clBtnFace));
  // Somewhere on the face the caption's highlight copy shows.
  bool highlight = false;
  for (int y = 0; y < Button->Height() && !highlight; ++y)
    for (int x = 40; x < Button->Width() && !highlight; ++x)
      highlight = headless::Pixel(Button->Handle(), x, y) == Rgb(clBtnHighlight);
  EXPECT_TRUE(highlight);
}

// ---- painter per look ------------------------------------------------------------------------------------

TEST_F(ButtonTest, PainterPerLookAndFeelKind) {
  struct Case {
    TcxLookAndFeelKind kind;
    bool native, themes;
    const char* painter;
  } cases[] = {
      {lfFlat, false, false, "TcxFlatLookAndFeelPainter"},
      {lfStandard, false, false, "TcxStandardLookAndFeelPainter"},
      {lfUltraFlat, false, false, "TcxUltraFlatLookAndFeelPainter"},
      {lfOffice11, false, false, "TcxStandardLookAndFeelPainter"},
      {lfOffice11, false, true, "TcxWinXPLookAndFeelPainter"},
      {lfStandard, true, true, "TcxWinXPLookAndFeelPainter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.painter << " " << int(c.kind) << c.themes);
    // The kind alone does not decide the painter. lfOffice11 takes the themed painter when themes
    // are active and the standard one otherwise, while for lfStandard the themed painter is
    // expected with native style and active themes together.
    winapi::SetThemeActive(c.themes);
    Button->LookAndFeel()->SetKind(c.kind);
    Button->LookAndFeel()->SetNativeStyle(c.native);
    Idle();
    EXPECT_STREQ(Button->GetPainterClass()->ClassName(), c.painter);
    EXPECT_NE(Button->Handle(), nullptr);
  }
}

// ---- clicks, menus and keys ------------------------------------------------------------------------------

TEST_F(ButtonTest, StandardButtonClicksByMouseSpaceAndEnter) {
  // The mouse click comes first because it also moves the focus from the edit to the button;
  // without it the space and Enter keys would go to the edit.
  ClickAt(60, 15);
  EXPECT_EQ(Clicks, 1);
  headless::KeyPress(VK_SPACE);
  Idle();
  EXPECT_EQ(Clicks, 2);
  headless::KeyPress(VK_RETURN);
  Idle();
  EXPECT_EQ(Clicks, 3);
}

TEST_F(ButtonTest, DropDownOpensItsMenuUnderTheButtonAndNeverClicks) {
  Button->SetKind(cxbkDropDown);
  Button->SetDropDownMenu(MakeMenu());
  Idle();
  MenuSeen seen;
  WatchMenus(seen);
  ClickAt(60, 15);
  EXPECT_EQ(seen.Count, 1);
  // The menu's top left corner must meet the button's bottom left corner, both in screen
  // coordinates.
  POINT bottomLeft = Button->ClientToScreen(POINT{0, Button->Height()});
  EXPECT_EQ(seen.Window.left, bottomLeft.x);
  EXPECT_EQ(seen.Window.top, bottomLeft.y);
  EXPECT_TRUE(seen.MenuVisible);
  EXPECT_EQ(seen.State, cxbsPressed);
  EXPECT_FALSE(Button->MenuVisible());
  EXPECT_EQ(Clicks, 0);
  // Space opens it too, without a click.
  headless::KeyPress(VK_SPACE);
  Idle();
  EXPECT_EQ(seen.Count, 2);
  EXPECT_EQ(Clicks, 0);
}

TEST_F(ButtonTest, DropDownButtonClicksOnItsMainPartAndOpensOnItsArrow) {
  Button->SetKind(cxbkDropDownButton);
  Button->SetDropDownMenu(MakeMenu());
  Idle();
  MenuSeen seen;
  WatchMenus(seen);
  ClickAt(30, 15);
  EXPECT_EQ(Clicks, 1);
  EXPECT_EQ(seen.Count, 0);
  // The arrow takes up the right end of the button, so at width 120 this hits x = 113, while the
  // earlier click at 30 is on the main part. The click count must stay at 1.
  ClickAt(Button->Width() - 7, 15);
  EXPECT_EQ(Clicks, 1);
  EXPECT_EQ(seen.Count, 1);
  // With its menu open the button paints pressed.
  EXPECT_EQ(seen.State, cxbsPressed);
  // Alt+Down opens it from the keyboard.
  headless::KeyDown(VK_MENU);
  headless::KeyPress(VK_DOWN);
  headless::KeyUp(VK_MENU);
  Idle();
  EXPECT_EQ(seen.Count, 2);
  EXPECT_EQ(Clicks, 1);
}

TEST_F(ButtonTest, MenuThatDoesNotFitBelowOpensAbove) {
  // The form ends exactly at the bottom of the 600 pixel screen, from 520 to 600, so the
  // three-item menu has no room below the button.
  Form->SetBounds(50, 600 - 80, 400, 80);
  Button->SetBounds(20, 10, 120, 30);
  Button->SetKind(cxbkDropDown);
  TPopupMenu* menu = MakeMenu();
  Button->SetDropDownMenu(menu);
  Idle();
  MenuSeen seen;
  WatchMenus(seen);
  ClickAt(60, 15);
  ASSERT_EQ(seen.Count, 1);
  POINT top = Button->ClientToScreen(POINT{0, 0});
  EXPECT_EQ(seen.Window.top, top.y - CalcPopupMenuHeight(menu) - 2);
  EXPECT_LE(seen.Window.bottom, top.y);
}

// A press on the button could close the menu and then be taken as a new press, which would open it
// again or click. One opening and no clicks show that the press is used up by closing.
TEST_F(ButtonTest, PressOnTheButtonWhileItsMenuIsOpenOnlyClosesIt) {
  for (TcxButtonKind kind : {cxbkDropDown, cxbkDropDownButton}) {
    SCOPED_TRACE(int(kind));
    Button->SetKind(kind);
    Button->SetDropDownMenu(MakeMenu());
    Idle();
    MenuSeen seen;
    WatchMenus(seen, true);
    // Five pixels from the right edge is on the arrow, so the same point opens the menu for both
    // kinds.
    ClickAt(Button->Width() - 5, 15);
    // The handler refers to this pass's seen, so it is taken off before that variable goes out of
    // scope.
    Application->OnIdle = nullptr;
    Idle();
    EXPECT_EQ(seen.Count, 1);
    EXPECT_FALSE(Button->MenuVisible());
    EXPECT_EQ(Clicks, 0);
  }
}

// The button's alignment overrides the menu's own for the time of the popup. The menu is set to
// paCenter so that the left and right cases show both that the override took effect and that the
// old value was restored.
TEST_F(ButtonTest, PopupAlignmentPlacesTheMenuAndIsGivenBack) {
  Button->SetKind(cxbkDropDown);
  TPopupMenu* menu = MakeMenu();
  menu->SetAlignment(paCenter);
  Button->SetDropDownMenu(menu);
  Idle();
  const POINT tl = Button->ClientToScreen(POINT{0, 0});
  struct Case {
    TPopupAlignment alignment;
    std::function<int(const RECT&)> edge;
    int expected;
  } cases[] = {
      {paLeft, [](const RECT& r) { return int(r.left); }, tl.x},
      {paRight, [](const RECT& r) { return int(r.right); }, tl.x + Button->Width()},
      {paCenter, [](const RECT& r) { return int(r.left + r.right) / 2; }, tl.x + Button->Width() / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.alignment));
    Button->SetPopupAlignment(c.alignment);
    MenuSeen seen;
    WatchMenus(seen);
    ClickAt(60, 15);
    ASSERT_EQ(seen.Count, 1);
    // One pixel of tolerance allows for the rounding of the halves in the centred case.
    EXPECT_NEAR(c.edge(seen.Window), c.expected, 1);
    EXPECT_EQ(menu->Alignment(), paCenter);
  }
}

TEST_F(ButtonTest, DropDownMenuPopupEventMayTakeOver) {
  Button->SetKind(cxbkDropDown);
  Button->SetDropDownMenu(MakeMenu());
  int asked = 0;
  Button->OnDropDownMenuPopup = [&](TObject*, TPopupMenu*&, bool& handled) {
    ++asked;
    // Setting handled tells the button that the event has dealt with the request, so it must not
    // open its own menu.
    handled = true;
  };
  Idle();
  MenuSeen seen;
  WatchMenus(seen);
  ClickAt(60, 15);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(seen.Count, 0);
}

TEST_F(ButtonTest, FreedDropDownMenuIsForgotten) {
  TPopupMenu* menu = MakeMenu();
  Button->SetDropDownMenu(menu);
  // The button must drop its pointer when the menu goes, or the next click would use a freed
  // object.
  menu->Free();
  EXPECT_EQ(Button->DropDownMenu(), nullptr);
  Button->SetPopupMenu(Edit);  // not a menu
  EXPECT_EQ(Button->PopupMenu(), nullptr);
}

// ---- hot tracking ----------------------------------------------------------------------------------------

TEST_F(ButtonTest, HotTrackingFollowsTheMouse) {
  MoveTo(Button, 60, 15);
  EXPECT_TRUE(Button->IsHot());
  EXPECT_EQ(Button->PaintedState(), cxbsHot);
  MoveAway();
  EXPECT_FALSE(Button->IsHot());
  EXPECT_EQ(Button->PaintedState(), cxbsNormal);
  // A look whose buttons do not track the mouse stays normal.
  Button->LookAndFeel()->SetKind(lfStandard);
  Idle();
  MoveTo(Button, 60, 15);
  EXPECT_FALSE(Button->IsHot());
  EXPECT_EQ(Button->PaintedState(), cxbsNormal);
}

// A split button's focus rectangle goes round its main part: the drop arrow beside it looks as it does
// in the same (default) state without the focus, in every look, and the main part shows the rectangle.
TEST_F(ButtonTest, SplitButtonFocusRectangleStaysOffItsArrow) {
  Button->SetKind(cxbkDropDownButton);
  // Being the default button keeps it in the default state without the focus too, so the two
  // snapshots differ only by what the focus itself draws.
  Button->SetDefault(true);
  const int arrowLeft = Button->Width() - 15;
  auto pixels = [&] {
    std::vector<uint32_t> p;
    for (int y = 0; y < Button->Height(); ++y)
      for (int x = 0; x < Button->Width(); ++x) p.push_back(headless::Pixel(Button->Handle(), x, y));
    return p;
  };
  struct Look {
    TcxLookAndFeelKind Kind;
    bool Native;
  };
  for (const Look look : {Look{lfStandard, false}, Look{lfFlat, false}, Look{lfUltraFlat, false}, Look{lfFlat, true}}) {
    SCOPED_TRACE(std::to_string(look.Kind) + (look.Native ? " native" : ""));
    winapi::SetThemeActive(look.Native);
    Button->LookAndFeel()->SetNativeStyle(look.Native);
    Button->LookAndFeel()->SetKind(look.Kind);
    // A button made default while the edit already has the focus takes the default style only at the
    // next change of focus: the focus goes to the button and back to the edit.
    Button->SetFocus();
    Idle();
    Edit->SetFocus();
    MoveAway();
    ASSERT_EQ(Button->PaintedState(), cxbsDefault);
    const std::vector<uint32_t> unfocused = pixels();
    Button->SetFocus();
    Idle();
    ASSERT_TRUE(Button->Focused());
    ASSERT_EQ(Button->PaintedState(), cxbsDefault);
    const std::vector<uint32_t> focused = pixels();
    int onArrow = 0, onMain = 0;
    for (int y = 0; y < Button->Height(); ++y)
      for (int x = 0; x < Button->Width(); ++x) {
        const size_t i = static_cast<size_t>(y * Button->Width() + x);
        // Pixels that are equal in both snapshots say nothing; the rest are counted by the side of
        // the arrow's left edge on which they lie.
        if (focused[i] == unfocused[i]) continue;
        ++(x >= arrowLeft ? onArrow : onMain);
      }
    EXPECT_EQ(onArrow, 0) << "the focus rectangle crosses the drop arrow";
    // With the arrow starting at 105 this asks for more than 52 changed pixels, a lower bound that
    // does not depend on the exact pattern of the rectangle.
    EXPECT_GT(onMain, arrowLeft / 2) << "the focus rectangle goes round the main part";
  }
}

// ---- picture board ---------------------------------------------------------------------------------------

TEST_F(ButtonTest, PictureBoardOfEveryKindAndState) {
  // A cell of 112x34 holds the 104x28 button with 4 pixels at each side and 3 above and below. The
  // nine rows are three looks times three kinds, and the columns are the five states.
  const int cw = 112, ch = 34, cols = 5;
  const TcxLookAndFeelKind looks[] = {lfStandard, lfFlat, lfUltraFlat};
  const TcxButtonKind kinds[] = {cxbkStandard, cxbkDropDown, cxbkDropDownButton};
  std::unique_ptr<TBitmap, void (*)(TBitmap*)> board(New<TBitmap>(), [](TBitmap* b) { b->Free(); });
  board->SetSize(cols * cw, 9 * ch);
  board->Canvas()->Brush()->SetColor(clWhite);
  board->Canvas()->FillRect(RECT{0, 0, board->Width(), board->Height()});
  TBitmap* glyph = MakeGlyph();
  Button->SetGlyph(glyph);
  glyph->Free();
  Button->SetBounds(20, 20, 104, 28);
  // Pass idle as false from within the idle handler: draining the messages there would enter the
  // application's loop again while the menu is still running.
  auto grab = [&](int row, int col, bool idle = true) {
    if (idle) Idle();
    for (int y = 0; y < Button->Height(); ++y)
      for (int x = 0; x < Button->Width(); ++x)
        board->ScanLine(row * ch + 3 + y)[col * cw + 4 + x] = headless::Pixel(Button->Handle(), x, y);
  };
  int row = 0;
  // A drop-down kind shows its pressed face only while its menu runs: it is taken from inside the loop.
  Application->OnIdle = [&](TObject*, bool& done) {
    done = false;
    TPopupMenu* menu = TPopupMenu::ActivePopup();
    if (!menu || !menu->PopupWindow()) return;
    grab(row, 2, false);
    headless::KeyPress(VK_ESCAPE);
  };
  Button->SetDropDownMenu(MakeMenu());
  for (TcxLookAndFeelKind look : looks)
    for (TcxButtonKind kind : kinds) {
      // The previous pass ended with the button disabled and its focus state used up, so both are
      // reset before the normal face is taken.
      Button->SetEnabled(true);
      Button->LookAndFeel()->SetKind(look);
      Button->SetKind(kind);
      Edit->SetFocus();
      MoveAway();
      grab(row, 0);  // normal
      MoveTo(Button, 30, 14);
      grab(row, 1);  // hot
      headless::MouseDown();
      Idle();
      // For cxbkDropDown the menu has opened and closed by the time the messages are drained, so a
      // picture taken here would overwrite the pressed one with a later state.
      if (kind != cxbkDropDown) grab(row, 2);  // pressed
      headless::MouseUp();
      Idle();
      MoveAway();
      grab(row, 3);  // default (focused)
      Button->SetEnabled(false);
      grab(row, 4);  // disabled
      ++row;
    }
  // The pixels were written straight into the scan lines, past the canvas, so the bitmap has to be
  // told that it changed before it is drawn from.
  board->Modified();
  {
    std::unique_ptr<TBitmap, void (*)(TBitmap*)> big(New<TBitmap>(), [](TBitmap* b) { b->Free(); });
    big->SetSize(board->Width() * 2, board->Height() * 2);
    StretchBlt(big->Canvas()->Handle(), 0, 0, big->Width(), big->Height(), board->Canvas()->Handle(), 0, 0,
               board->Width(), board->Height(), SRCCOPY);
    TPngImage png;
    png.Assign(big.get());
    png.SaveToFile(ArtifactPath("cxButton-kinds-and-states.png"));
  }
  EXPECT_EQ(Clicks, 6);  // the presses on standard buttons and on main parts; a drop-down never clicks
}

}  // namespace button_test

// Menus measured and drawn by each bar style's painter: the metrics table of the five styles, the geometry of
// a recent-items menu collapsed and expanded with its shading, an accelerator that reaches a hidden line,
// disabled pictures, and pictures of the menu in every style.

#include "BarControlsSupport.h"
#include "forms/ImgList.h"
#include "forms/PngImage.h"
#include "ui/barcontrols/dxBarSubMenu.h"
#include "ui/base/dxOffice11.h"

using namespace barcontrols_test;

namespace {

class MenuPaintersTest : public ToolbarTest {
protected:
  void SetUp() override {
    ToolbarTest::SetUp();
    File = Make<TdxBarSubItem>("bsFile", "&File");
    NewFile = GlyphButton("bbNew");
    NewFile->SetCaption("&New");
    NewFile->SetEnabled(false);
    Open = Button("bbOpen", "&Open");
    Open->SetButtonStyle(bsChecked);
    Open->SetDown(true);
    Save = GlyphButton("bbSave");
    Save->SetCaption("&Save");
    Export = Button("bbExport", "E&xport");
    Print = Button("bbPrint", "&Print");
    Quit = Button("bbQuit", "&Quit");
    for (TdxBarItem* item : std::initializer_list<TdxBarItem*>{NewFile, Open, Save, Export, Print, Quit})
      File->ItemLinks()->AddItem(item);
    File->ItemLinks()->Items(2)->SetBeginGroup(true);
    File->ItemLinks()->Items(5)->SetBeginGroup(true);
    MainMenu = MainMenuBar(Manager, {File});
  }
  // Export and Print are used rarely: a recent-items menu shows them only once it is expanded.
  void UseRecentItems() {
    Manager->SetMenusShowRecentItemsFirst(true);
    Manager->SetShowFullMenusAfterDelay(false);
    File->ItemLinks()->Items(3)->SetMostRecentlyUsed(false);
    File->ItemLinks()->Items(4)->SetMostRecentlyUsed(false);
  }
  static void Press(int AKey) {
    headless::KeyPress(AKey);
    Idle();
  }
  TdxBarSubMenuControl* OpenFile() {
    Press(VK_MENU);
    Press(VK_DOWN);
    return AsSubMenu(File->ItemLinks()->BarControl());
  }
  void CloseMenus() {
    Press(VK_ESCAPE);
    Press(VK_ESCAPE);
    Press(VK_ESCAPE);
    Idle();
  }
  void Expand() {
    headless::KeyDown(VK_CONTROL);
    headless::KeyPress(VK_DOWN);
    headless::KeyUp(VK_CONTROL);
    Idle();
  }
  static RECT Line(int AIndex) { return File->ItemLinks()->Items(AIndex)->ItemRect(); }
  static uint32_t MenuPixel(TdxBarSubMenuControl* AMenu, int X, int Y) {
    return headless::Pixel(AMenu->Handle(), X, Y);
  }
  static void SaveMenu(TdxBarSubMenuControl* AMenu, const char* AName) {
    RECT w;
    GetWindowRect(AMenu->Handle(), &w);
    w.right += 4;
    w.bottom += 4;
    SaveScreenPart(w, 3, AName);
  }

  static inline TdxBarSubItem* File = nullptr;
  TdxBarButton* NewFile = nullptr;
  TdxBarButton* Open = nullptr;
  TdxBarButton* Save = nullptr;
  TdxBarButton* Export = nullptr;
  TdxBarButton* Print = nullptr;
  TdxBarButton* Quit = nullptr;
  TdxBar* MainMenu = nullptr;
};

struct TStyleName {
  TdxBarManagerStyle Style;
  const char* Name;
};
const TStyleName kStyles[] = {{bmsStandard, "standard"}, {bmsEnhanced, "enhanced"}, {bmsFlat, "flat"},
                              {bmsOffice11, "office11"}, {bmsXP, "xp"}};

TEST_F(MenuPaintersTest, PicturesOfTheMenuInEachStyle) {
  UseRecentItems();
  for (const TStyleName& s : kStyles) {
    UseStyle(s.Style);
    TdxBarSubMenuControl* menu = OpenFile();
    ASSERT_NE(menu, nullptr) << s.Name;
    SaveMenu(menu, (std::string("barcontrols-menu-recent-collapsed-") + s.Name + ".png").c_str());
    Expand();
    Press(VK_DOWN);
    Press(VK_DOWN);
    SaveMenu(menu, (std::string("barcontrols-menu-recent-") + s.Name + ".png").c_str());
    CloseMenus();
    ASSERT_EQ(GetActiveBarControl(), nullptr) << s.Name;
  }
}

}  // namespace


namespace {

// A disabled line shows its picture disabled in every style, whether the picture is the item's own glyph or an
// image of the manager's list: none of the picture's own colour is left (an enabled line shows it, faded in
// the styles that fade idle pictures).
TEST_F(MenuPaintersTest, DisabledLinesOfAPopupMenuShowTheirPicturesDisabled) {
  constexpr COLORREF kRed = RGB(220, 30, 30);
  auto* images = New<TImageList>(Form);
  images->SetWidth(16);
  images->SetHeight(16);
  TBitmap picture;
  picture.SetSize(16, 16);
  RECT all{0, 0, 16, 16}, inner{3, 3, 13, 13};
  FillRect(picture.Canvas()->Handle(), &all, GetSysColorBrush(COLOR_WINDOW));
  HBRUSH red = CreateSolidBrush(kRed);
  FillRect(picture.Canvas()->Handle(), &inner, red);
  images->Add(&picture, nullptr);
  Manager->SetImages(images);
  auto* listed = Button("bbListed", "Listed");
  listed->SetImageIndex(0);
  listed->SetEnabled(false);
  auto* own = Button("bbOwn", "Own");
  own->SetGlyph(&picture);
  own->SetEnabled(false);
  auto* shown = Button("bbShown", "Shown");
  shown->SetImageIndex(0);
  DeleteObject(red);
  auto* popup = New<TdxBarPopupMenu>(Form);
  for (TdxBarItem* item : {static_cast<TdxBarItem*>(listed), static_cast<TdxBarItem*>(own), static_cast<TdxBarItem*>(shown)})
    popup->ItemLinks()->AddItem(item);
  for (const TStyleName& s : kStyles) {
    UseStyle(s.Style);
    std::vector<int> reds;
    headless::WhenIdle([&] {
      auto* menu = AsSubMenu(popup->SubMenuControl());
      for (int line = 0; line < 3; ++line) {
        const RECT r = popup->ItemLinks()->Items(line)->ItemRect();
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
          for (int x = r.left; x < r.left + (r.bottom - r.top); ++x) {
            // Red, faded or not: well above green and blue.
            const uint32_t c = MenuPixel(menu, x, y);
            const int red = (c >> 16) & 0xFF, green = (c >> 8) & 0xFF, blue = c & 0xFF;
            n += red > green + 60 && red > blue + 60;
          }
        reds.push_back(n);
      }
      SaveMenu(menu, (std::string("barcontrols-popup-disabled-") + s.Name + ".png").c_str());
      headless::KeyPress(VK_ESCAPE);
    });
    popup->Popup(400, 300);
    ASSERT_EQ(reds.size(), 3u) << s.Name;
    EXPECT_EQ(reds[0], 0) << s.Name;
    EXPECT_EQ(reds[1], 0) << s.Name;
    EXPECT_GT(reds[2], 50) << s.Name;  // the enabled line's picture in its own colour
  }
}

}  // namespace

namespace {

// What each style gives a menu of the test font (the height of "0" is 13): the line height, separator
// thickness and indent, glyph scale base, arrow width, expand button height, the margin round the lines, a
// menu line's height, the window's extra width and height round the lines, the bottom margin of the space
// below them, the recent-items gap and frame reach, whether the style shades rarely used lines itself, the
// caption part beside an edit on a menu (over a text 10 wide), the expand chevrons for buttons 14 and 16 high,
// the drop-down list frame and the inner edit's style.
struct TMenuMetrics {
  TdxBarManagerStyle Style;
  int32_t LineHeight, Separator, Indent, GlyphBase, ArrowWidth, ExpandHeight, Margin, ItemHeight, ExtraWidth,
      ExtraHeight, BottomMargin;
  bool Gap;
  int32_t ColumnExtra;
  bool Shading;
  int32_t EditCaption, Chevron14, Chevron16, ListFrame;
  uint32_t EditStyle;
};
const TMenuMetrics kMenuMetrics[] = {
    {bmsStandard, 19, 10, 2, 19, 13, 14, 2, 19, 6, 4, 2, true, 2, false, 16, 4, 5, 2, 0x80},
    {bmsEnhanced, 19, 10, 12, 19, 13, 14, 2, 19, 6, 4, 2, true, 2, false, 16, 4, 5, 2, 0x80},
    {bmsFlat, 20, 5, 8, 20, 16, 12, 1, 22, 4, 3, 2, false, 1, false, 21, 4, 6, 2, 0x84},
    // The glyph column (bar strip 0 + line height 20 + 2, plus the style's 2) and one pixel join the caption.
    {bmsOffice11, 20, 5, 8, 20, 16, 13, 1, 22, 4, 3, 2, false, 1, true, 21 + 24 + 1, 4, 6, 2, 0x84},
    // The separator is the theme's vertical tool bar separator part.
    {bmsXP, 19, 6, 0, 19, 13, 14, 1, 20, 4, 3, 1, false, 1, false, 21, 4, 5, 2, 0x84},
};

TEST_F(MenuPaintersTest, MetricsOfTheMenuInEachStyle) {
  for (const TMenuMetrics& m : kMenuMetrics) {
    UseStyle(m.Style);
    const std::string name = Manager->PainterClass()->ClassName();
    TdxBarSubMenuControl* menu = OpenFile();
    ASSERT_NE(menu, nullptr) << name;
    const TdxBarItemControlPainter* p = Manager->PainterClass();
    ASSERT_EQ(menu->Canvas()->TextHeight("0"), 13) << name;
    EXPECT_EQ(menu->LineHeight(), m.LineHeight) << name;
    EXPECT_EQ(menu->GetSeparatorSize(), m.Separator) << name;
    EXPECT_EQ(Manager->MenuSeparatorIndent(), m.Indent) << name;
    EXPECT_EQ(menu->GlyphScaleBase(), m.GlyphBase) << name;
    EXPECT_EQ(menu->MenuArrowWidth(), m.ArrowWidth) << name;
    EXPECT_EQ(menu->ExpandButtonHeight(), m.ExpandHeight) << name;
    EXPECT_EQ(p->GetMenuBottomMargin(), m.BottomMargin) << name;
    EXPECT_EQ(p->HasRecentItemsGap(), m.Gap) << name;
    EXPECT_EQ(p->GetMenuGlyphColumnExtra(menu), m.ColumnExtra) << name;
    EXPECT_EQ(p->PaintsRecentItemShading(), m.Shading) << name;
    EXPECT_EQ(p->GetEditCaptionWidth(File->ItemLinks()->Items(0)->Control(), 10), m.EditCaption) << name;
    EXPECT_EQ(p->GetMenuExpandChevronSize(menu, 14), m.Chevron14) << name;
    EXPECT_EQ(p->GetMenuExpandChevronSize(menu, 16), m.Chevron16) << name;
    EXPECT_EQ(p->GetDropDownListFrameSize(), m.ListFrame) << name;
    EXPECT_EQ(p->GetEditStyle(), m.EditStyle) << name;
    // The lines: the margin round them, one under the other, the group separator above Save and Quit.
    EXPECT_EQ(Line(0).left, m.Margin) << name;
    EXPECT_EQ(Line(0).top, m.Margin) << name;
    EXPECT_EQ(Line(0).bottom - Line(0).top, m.ItemHeight) << name;
    EXPECT_EQ(Line(1).top, Line(0).bottom) << name;
    EXPECT_EQ(Line(2).top, Line(1).bottom + m.Separator) << name;
    EXPECT_EQ(Line(5).top, Line(4).bottom + m.Separator) << name;
    EXPECT_EQ(menu->ClientWidth(), Line(0).right + m.Margin) << name;
    EXPECT_EQ(menu->ClientHeight(), Line(5).bottom + m.Margin) << name;
    // The window: the widest line and the last line's bottom, with the style's extra.
    int32_t widest = 0;
    for (int i = 0; i < 6; ++i) widest = std::max(widest, File->ItemLinks()->Items(i)->Control()->GetWidth());
    RECT w;
    GetWindowRect(menu->Handle(), &w);
    EXPECT_EQ(w.right - w.left, widest + m.ExtraWidth) << name;
    EXPECT_EQ(w.bottom - w.top, Line(5).bottom + m.ExtraHeight) << name;
    CloseMenus();
  }
}

// The separators' pixels: the flat style's one shadow line after the glyph column and its indent, the classic
// etched line inside the indent and four rows above and below.
TEST_F(MenuPaintersTest, SeparatorLinesOfTheFlatAndTheStandardStyle) {
  UseStyle(bmsFlat);
  TdxBarSubMenuControl* menu = OpenFile();
  RECT sep = File->ItemLinks()->Items(2)->Control()->SeparatorRect;
  EXPECT_EQ(sep.bottom, Line(2).top);
  EXPECT_EQ(sep.bottom - sep.top, 5);
  const int middle = sep.top + 2;
  const int lineStart = Line(2).left + menu->LineHeight() + 3 + 8;
  EXPECT_EQ(MenuPixel(menu, lineStart, middle), Rgb(GetSysColor(COLOR_BTNSHADOW)));
  EXPECT_EQ(MenuPixel(menu, lineStart - 1, middle), Rgb(GetSysColor(COLOR_WINDOW)));
  EXPECT_EQ(MenuPixel(menu, Line(2).right, middle), Rgb(GetSysColor(COLOR_BTNSHADOW)));
  EXPECT_EQ(MenuPixel(menu, lineStart, middle - 1), Rgb(GetSysColor(COLOR_WINDOW)));
  // The glyph column runs on through the separator.
  EXPECT_EQ(MenuPixel(menu, Line(2).left + 2, middle), BrushColor(Manager->FlatBrush(1)));
  CloseMenus();
  UseStyle(bmsStandard);
  menu = OpenFile();
  sep = File->ItemLinks()->Items(2)->Control()->SeparatorRect;
  EXPECT_EQ(sep.bottom - sep.top, 10);
  EXPECT_EQ(MenuPixel(menu, sep.left + 2, sep.top + 4), Rgb(GetSysColor(COLOR_BTNSHADOW)));
  EXPECT_EQ(MenuPixel(menu, sep.left + 2, sep.top + 5), Rgb(GetSysColor(COLOR_BTNHIGHLIGHT)));
  EXPECT_EQ(MenuPixel(menu, sep.left + 1, sep.top + 4), Rgb(GetSysColor(COLOR_BTNFACE)));
  EXPECT_EQ(MenuPixel(menu, sep.left + 2, sep.top + 3), Rgb(GetSysColor(COLOR_BTNFACE)));
  CloseMenus();
}

// A recent-items menu collapsed shows the lines used often and the expand button below them; expanded, the
// rarely used lines are marked and shaded, each style its way.
TEST_F(MenuPaintersTest, RecentItemsMenuCollapsedAndExpanded) {
  UseRecentItems();
  const uint32_t face = Rgb(GetSysColor(COLOR_BTNFACE));
  const uint32_t recent = ((((face >> 16) & 0xFF) + 20) << 16) | ((((face >> 8) & 0xFF) + 20) << 8) | ((face & 0xFF) + 20);
  for (const TMenuMetrics& m : kMenuMetrics) {
    if (m.Style == bmsStandard) continue;  // the Standard style has no recent-items menus
    UseStyle(m.Style);
    const std::string name = Manager->PainterClass()->ClassName();
    TdxBarSubMenuControl* menu = OpenFile();
    ASSERT_NE(menu, nullptr) << name;
    // Collapsed: New, Open, Save and Quit, then the expand button at the bottom of one more line height.
    ASSERT_TRUE(menu->HasMark()) << name;
    EXPECT_EQ(File->ItemLinks()->VisibleItemCount(), 4) << name;
    const RECT last = File->ItemLinks()->VisibleItems(3)->ItemRect();
    const RECT button = menu->GetExpandButtonRect();
    EXPECT_EQ(button.bottom - button.top, m.ExpandHeight) << name;
    EXPECT_EQ(button.bottom, last.bottom + m.LineHeight) << name;
    EXPECT_EQ(menu->ClientHeight(), button.bottom + m.Margin) << name;
    int dark = 0;
    for (int y = button.top; y < button.bottom; ++y)
      for (int x = button.left; x < button.right; ++x) dark += (MenuPixel(menu, x, y) & 0xFFFFFF) < 0x404040;
    EXPECT_GE(dark, 6) << name;  // the chevrons
    Expand();
    ASSERT_EQ(File->ItemLinks()->VisibleItemCount(), 6) << name;
    ASSERT_FALSE(menu->HasMark()) << name;
    const bool rarely[] = {false, false, false, true, true, false};
    const bool boundary[] = {false, false, false, true, false, true};
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(File->ItemLinks()->Items(i)->Control()->RarelyUsed, rarely[i]) << name << " " << i;
      EXPECT_EQ(File->ItemLinks()->Items(i)->Control()->ShadeBoundary, boundary[i]) << name << " " << i;
    }
    const int gap = m.Gap ? 1 : 0;
    EXPECT_EQ(Line(3).top, Line(2).bottom + gap) << name;
    EXPECT_EQ(Line(4).top, Line(3).bottom) << name;
    EXPECT_EQ(Line(5).top, Line(4).bottom + m.Separator + gap) << name;
    EXPECT_EQ(menu->GetItemFullRect(File->ItemLinks()->Items(3)->Control(), false).top, Line(3).top - gap) << name;
    // A pixel of the text part of a rarely used line, left of its text.
    const int textX = Line(3).left + m.ItemHeight + 3, textY = Line(3).top + 2;
    if (m.Shading) {
      // Office11: the menu colour in the text part, the darker glyph column behind the rarely used line.
      EXPECT_EQ(MenuPixel(menu, textX, textY), Rgb(ColorToRGB(Office11Color32()))) << name;
      EXPECT_NE(MenuPixel(menu, Line(3).left + 2, Line(3).top + 2), MenuPixel(menu, Line(2).left + 2, Line(2).top + 2))
          << name;
    } else {
      EXPECT_EQ(MenuPixel(menu, textX, textY), recent) << name;
      EXPECT_NE(MenuPixel(menu, textX, Line(2).top + 2), recent) << name;
    }
    if (m.Gap) {
      // The classic frame: a dark row above the rarely used block, a light one above the separator after it,
      // and the block reaching into the margin left of the lines.
      EXPECT_EQ(MenuPixel(menu, textX, Line(3).top - 1), Rgb(GetSysColor(COLOR_BTNSHADOW))) << name;
      EXPECT_EQ(MenuPixel(menu, textX, Line(5).top - m.Separator - 1), Rgb(GetSysColor(COLOR_BTNHIGHLIGHT))) << name;
      EXPECT_EQ(MenuPixel(menu, Line(3).left - 1, textY), recent) << name;
    }
    CloseMenus();
  }
}

// An accelerator of a line a collapsed menu hides expands the menu and chooses the line; a key shared with a
// shown line only selects the next one.
TEST_F(MenuPaintersTest, AcceleratorOfAHiddenLineExpandsTheMenu) {
  UseRecentItems();
  UseStyle(bmsFlat);
  int printed = 0;
  Print->OnClick = TNotifyEvent([&](TObject*) { ++printed; });
  TdxBarSubMenuControl* menu = OpenFile();
  ASSERT_TRUE(menu->HasMark());
  ASSERT_EQ(File->ItemLinks()->VisibleItemCount(), 4);
  Press('P');
  EXPECT_EQ(printed, 1);
  EXPECT_TRUE(MenusExpanded());  // the line showed before it was chosen
  EXPECT_EQ(GetActiveBarControl(), nullptr);
  // Export's x is its accelerator; shared with a new line's, it selects without choosing.
  auto* extra = Button("bbExtra", "E&xtra");
  File->ItemLinks()->AddItem(extra);
  menu = OpenFile();
  ASSERT_TRUE(menu->HasMark());
  Press('X');
  EXPECT_FALSE(menu->HasMark());
  EXPECT_EQ(menu->SelectedControl(), File->ItemLinks()->Items(3)->Control());
  EXPECT_EQ(GetActiveBarControl(), menu);
  CloseMenus();
}

}  // namespace

namespace {

// A popup menu's window: the bar strip along its left edge painted by OnPaintBar, the lines after it, the
// menu's own font and its own picture behind the lines.
TEST_F(MenuPaintersTest, PopupMenuShowsItsBarStripFontAndPicture) {
  auto* popup = New<TdxBarPopupMenu>(Form);
  popup->ItemLinks()->AddItem(Open);
  popup->ItemLinks()->AddItem(Save);
  popup->SetBarSize(24);
  RECT strip{};
  popup->OnPaintBar = TdxBarPaintSubMenuBarEvent([&](TObject*, TCanvas* ACanvas, RECT R) {
    strip = R;
    HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
    FillRect(ACanvas->Handle(), &R, green);
    DeleteObject(green);
  });
  TFont big;
  big.Assign(Manager->Font());
  big.SetHeight(-20);
  popup->SetFont(&big);
  EXPECT_TRUE(popup->UseOwnFont());  // a font set from outside is the menu's own
  TBitmap picture;
  picture.SetSize(8, 8);
  const RECT all{0, 0, 8, 8};
  HBRUSH yellow = CreateSolidBrush(RGB(250, 240, 120));
  FillRect(picture.Canvas()->Handle(), &all, yellow);
  DeleteObject(yellow);
  popup->SetBackgroundBitmap(&picture);
  int32_t lineHeight = 0, textHeight = 0;
  RECT line{};
  uint32_t stripPixel = 0, textPartPixel = 0;
  bool doubleBuffered = false;
  headless::WhenIdle([&] {
    auto* menu = AsSubMenu(popup->SubMenuControl());
    lineHeight = menu->LineHeight();
    textHeight = menu->Canvas()->TextHeight("0");
    line = popup->ItemLinks()->Items(1)->ItemRect();
    stripPixel = MenuPixel(menu, 10, 10);
    textPartPixel = MenuPixel(menu, line.right - 3, line.top + 2);
    doubleBuffered = menu->IsDoubleBufferNeeded();
    SaveMenu(menu, "barcontrols-popup-bar-strip.png");
    headless::KeyPress(VK_ESCAPE);
  });
  popup->Popup(300, 200);
  // The flat style: the strip right inside the border, the lines one pixel after it.
  EXPECT_EQ(strip.left, 1);
  EXPECT_EQ(strip.top, 1);
  EXPECT_EQ(strip.right, 25);
  EXPECT_EQ(line.left, 25);
  EXPECT_EQ(stripPixel, 0x00A000u);
  EXPECT_GT(textHeight, 13);
  EXPECT_EQ(lineHeight, textHeight + 7);
  EXPECT_TRUE(doubleBuffered);
  EXPECT_EQ(textPartPixel, 0xFAF078u);
}

// A sub-menu speaks the font of the window it opens from.
TEST_F(MenuPaintersTest, SubMenuTakesTheFontOfItsToolBar) {
  MainMenu->SetUseOwnFont(true);
  TFont big;
  big.Assign(Manager->Font());
  big.SetHeight(-18);
  MainMenu->SetFont(&big);
  Idle();
  TdxBarSubMenuControl* menu = OpenFile();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->Font()->Height(), -18);
  EXPECT_EQ(menu->LineHeight(), Window(MainMenu)->LineHeight() + 1);  // the flat style's extra pixel
  CloseMenus();
}

}  // namespace

namespace {

// With the manager's StretchGlyphs, menu glyphs grow with the glyph column against the style's scale base.
TEST_F(MenuPaintersTest, MenuGlyphsStretchWithTheGlyphColumn) {
  auto* popup = New<TdxBarPopupMenu>(Form);
  popup->ItemLinks()->AddItem(Save);
  TFont big;
  big.Assign(Manager->Font());
  big.SetHeight(-24);
  popup->SetFont(&big);
  // The glyph's inner square, in the highlight colour (faded while idle): its pixels in the glyph cell.
  auto squarePixels = [&]() {
    int n = 0;
    headless::WhenIdle([&] {
      auto* menu = AsSubMenu(popup->SubMenuControl());
      const RECT r = popup->ItemLinks()->Items(0)->ItemRect();
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.left + (r.bottom - r.top); ++x) {
          const uint32_t c = MenuPixel(menu, x, y);
          n += (c & 0xFF) > ((c >> 16) & 0xFF) + 40;
        }
      headless::KeyPress(VK_ESCAPE);
    });
    popup->Popup(300, 200);
    return n;
  };
  Manager->SetStretchGlyphs(false);
  const int plain = squarePixels();
  EXPECT_EQ(plain, 100);  // 10 x 10: the glyph's own size
  Manager->SetStretchGlyphs(true);
  const int stretched = squarePixels();
  EXPECT_GT(stretched, 2 * plain);
}

}  // namespace

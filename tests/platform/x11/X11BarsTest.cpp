// A form with docked tool bars in the flat style on the real X server: page buttons clicked through
// XTEST, a bar floated by a double click on its grip (its own override-redirect top-level window) and
// docked again by a double click on its caption, and a screenshot of the form with the floating bar; the
// program's two menus opened by Alt, keys and clicks.

#include "Artifacts.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "X11FormsFixture.h"
#include "X11Peer.h"
#include "X11Steps.h"
#include "forms/Forms.h"
#include "forms/CheckLst.h"
#include "forms/ExtCtrls.h"
#include "forms/StdCtrls.h"
#include "ui/barcontrols/dxBarControls.h"
#include "ui/barcontrols/dxBarCustForm.h"
#include "ui/barcontrols/dxBarItems.h"
#include "ui/barcontrols/dxBarQuickCustomize.h"
#include "ui/bars/dxBarCommon.h"
#include "ui/base/cxControls.h"
#include "ui/base/cxLookAndFeelPainters.h"
#include "ui/base/cxLookAndFeels.h"
#include "ui/base/dxThemeManager.h"

namespace {

using x11peer::Rgb;

class X11BarsTest : public x11steps::FormsFixture {
protected:
  void SetUp() override {
    FormsFixture::SetUp();
    if (!peer_) return;
    // The bar controls beside the editors the other cases use; the fixture finishes them all.
    units_test::StartCaseUnits({&dxBarControlsUnit});
  }
  // A picture of the screen's rectangles side by side, top-aligned, 8 pixels apart on a grey ground.
  bool SaveSideBySide(const std::string& path, std::initializer_list<RECT> areas) {
    int width = -8, height = 0;
    for (const RECT& r : areas) {
      width += (r.right - r.left) + 8;
      height = std::max<int>(height, r.bottom - r.top);
    }
    if (width <= 0 || height <= 0) return false;
    std::vector<uint32_t> picture(static_cast<size_t>(width) * height, 0x808080);
    int x = 0;
    for (const RECT& r : areas) {
      const int w = r.right - r.left, h = r.bottom - r.top;
      const std::vector<uint32_t> part = peer_->Grab(r.left, r.top, w, h);
      for (int row = 0; row < h && part.size() == static_cast<size_t>(w) * h; ++row)
        std::copy_n(part.begin() + static_cast<ptrdiff_t>(row) * w, w, picture.begin() + static_cast<ptrdiff_t>(row) * width + x);
      x += w + 8;
    }
    return x11peer::SavePng(path, picture, width, height);
  }
  static POINT CentreOf(TdxBar* ABar, int AIndex) {
    TCustomdxBarControl* window = ABar->GetControl();
    const RECT r = ABar->ItemLinks()->Items(AIndex)->ItemRect();
    return window->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  }
};

TEST_F(X11BarsTest, ToolbarButtonsClickedAndABarFloatedAndDockedAgain) {
  auto* form = New<TForm>(Application, 0);
  form->SetName("fmBars");
  form->SetCaption("Bars");
  form->SetBounds(100, 80, 560, 260);
  auto* manager = New<TdxBarManager>(form);
  manager->SetName("dxBarManager1");
  manager->SetStyle(bmsFlat);
  std::vector<TdxBarButton*> pages;
  for (const char* caption : {"Проекты", "Проверка БД", "Резервирование БД", "Восстановление БД", "Отчет"}) {
    auto* b = New<TdxBarButton>(form);
    b->SetName(("bbPage" + std::to_string(pages.size())).c_str());
    b->SetCaption(caption);
    b->SetCategory(0);
    b->SetButtonStyle(bsChecked);
    b->SetGroupIndex(1);
    pages.push_back(b);
  }
  pages[0]->SetDown(true);
  int clicks = 0;
  for (TdxBarButton* b : pages) b->OnClick = [&](TObject*) { ++clicks; };
  TdxBar* toolbar = manager->Bars()->Add();
  toolbar->SetCaption("Pages");
  for (size_t i = 0; i < pages.size(); ++i) toolbar->ItemLinks()->AddItem(pages[i], i == 1 || i == 4);
  toolbar->SetNotDocking(TdxBarDockingStyles{dsNone, dsLeft, dsTop, dsRight, dsBottom});
  toolbar->SetDockingStyle(dsTop);
  toolbar->SetVisible(true);
  TdxBar* edit = manager->Bars()->Add();
  edit->SetCaption("Правка");
  for (const char* caption : {"Вырезать", "Копировать", "Вставить"}) {
    auto* b = New<TdxBarButton>(form);
    b->SetName(("bb" + std::to_string(edit->ItemLinks()->Count())).c_str());
    b->SetCaption(caption);
    b->SetCategory(0);
    edit->ItemLinks()->AddItem(b);
  }
  edit->SetFloatLeft(260);
  edit->SetFloatTop(200);
  edit->SetDockingStyle(dsTop);
  edit->SetVisible(true);
  form->Show();

  auto downs = [&] {
    std::string s;
    for (TdxBarButton* b : pages) s += b->Down() ? '1' : '0';
    return s;
  };
  auto grip = [&] {
    TCustomdxBarControl* w = edit->GetControl();
    RECT r;
    GetWindowRect(w->Handle(), &r);
    return POINT{r.left + 4, r.top + (r.bottom - r.top) / 2};
  };
  auto caption = [&] {
    TCustomdxBarControl* w = edit->GetControl();
    RECT r;
    GetWindowRect(w->Handle(), &r);
    const RECT c = w->GetCaptionRect();
    return POINT{r.left + c.left + 8, r.top + c.top + 4};
  };
  auto doubleClick = [&](POINT p) {
    peer_->Click(p.x, p.y);
    peer_->Click(p.x, p.y);
  };
  const std::string shot = ArtifactPath("x11-bars.png");
  std::vector<uint32_t> pixels;
  RECT area{};
  x11steps::RunSteps({
      {"form and tool bars on the screen",
       [&] {
         TCustomdxBarControl* w = toolbar->GetControl();
         if (GetActiveWindow() != form->Handle() || !w || !IsWindowVisible(w->Handle())) return false;
         // The down page button's frame in the highlight colour has reached the screen.
         const RECT r = toolbar->ItemLinks()->Items(0)->ItemRect();
         const POINT p = w->ClientToScreen(POINT{r.left, r.top + 5});
         return peer_->Pixel(p.x, p.y) == Rgb(GetSysColor(COLOR_HIGHLIGHT));
       },
       [&] { peer_->Click(CentreOf(toolbar, 3).x, CentreOf(toolbar, 3).y); }},
      {"fourth page down", [&] { return downs() == "00010" && clicks == 1; },
       [&] { peer_->Click(CentreOf(toolbar, 1).x, CentreOf(toolbar, 1).y); }},
      {"second page down", [&] { return downs() == "01000" && clicks == 2; }, [&] { doubleClick(grip()); }},
      {"bar floating on the screen",
       [&] {
         TCustomdxBarControl* w = edit->GetControl();
         if (edit->GetDockingStyle() != dsNone || !w || !IsWindowVisible(w->Handle())) return false;
         // A point of the caption between its text and its buttons.
         RECT r;
         GetWindowRect(w->Handle(), &r);
         const RECT c = w->GetCaptionRect();
         return peer_->Pixel(r.left + c.right - 3 * (c.bottom - c.top), r.top + c.top + 2) ==
                Rgb(GetSysColor(COLOR_INACTIVECAPTION));
       },
       [&] {
         RECT fr, br;
         fr = x11steps::ShownArea(form->Handle());
         GetWindowRect(edit->GetControl()->Handle(), &br);
         UnionRect(&area, &fr, &br);
         pixels = peer_->Grab(area.left, area.top, area.right - area.left, area.bottom - area.top);
         EXPECT_TRUE(x11peer::SavePng(shot, pixels, area.right - area.left, area.bottom - area.top)) << shot;
         EXPECT_EQ(edit->ItemLinks()->Count(), 3);
         for (int i = 0; i < 3; ++i) EXPECT_NE(edit->ItemLinks()->Items(i)->Control(), nullptr);
         doubleClick(caption());
       }},
      {"bar docked again",
       [&] {
         TCustomdxBarControl* w = edit->GetControl();
         return edit->GetDockingStyle() == dsTop && w && w->Parent() && IsWindowVisible(w->Handle());
       },
       [] {}},
  });
  EXPECT_EQ(downs(), "01000");
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(edit->ItemLinks()->Count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_NE(edit->ItemLinks()->Items(i)->Control(), nullptr) << i;
  ASSERT_FALSE(pixels.empty());
  // The screenshot shows the floating bar's caption and the down page button's highlight frame.
  const int width = area.right - area.left;
  auto at = [&](POINT screen) {
    return pixels[static_cast<size_t>(screen.y - area.top) * static_cast<size_t>(width) +
                  static_cast<size_t>(screen.x - area.left)];
  };
  int frame = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) frame += at(POINT{x, y}) == Rgb(GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_GT(frame, 40);
  std::printf("screenshot: %s\n", shot.c_str());
  form->Free();
}

// The program's two menus: the main menu entered by a synthetic Alt, a menu opened by Down and closed by
// Escape, the other menu opened by a click and a line chosen by a click, and a screenshot of the open menu.
TEST_F(X11BarsTest, ProgramMenusOpenedByAltAndByClicks) {
  auto* form = New<TForm>(Application, 0);
  form->SetName("fmMenus");
  form->SetCaption("Vorn");
  form->SetBounds(100, 80, 560, 300);
  auto* manager = New<TdxBarManager>(form);
  manager->SetName("dxBarManager1");
  manager->SetStyle(bmsFlat);
  auto item = [&](const char* name, const char* caption, int shortCut = 0) {
    auto* b = New<TdxBarButton>(form);
    b->SetName(name);
    b->SetCaption(caption);
    b->SetCategory(0);
    if (shortCut) b->SetShortCut(static_cast<TShortCut>(shortCut));
    return b;
  };
  auto* program = New<TdxBarSubItem>(form);
  program->SetName("bbProgram");
  program->SetCaption("Программа");
  program->SetCategory(0);
  auto* help = New<TdxBarSubItem>(form);
  help->SetName("bbHelp");
  help->SetCaption("Помощь");
  help->SetCategory(0);
  program->ItemLinks()->AddItem(item("bbOptions", "Настройки"));
  program->ItemLinks()->AddItem(item("bbPassword", "Смена пароля для входа"));
  program->ItemLinks()->AddItem(item("bbLogin", "Ввести пароль для входа"));
  program->ItemLinks()->AddItem(item("bbExit", "Выход", VK_F10), true);
  help->ItemLinks()->AddItem(item("bbHelpExec", "Справка", VK_F1));
  help->ItemLinks()->AddItem(item("bbAbout", "О программе"), true);
  help->ItemLinks()->AddItem(item("bbWeb", "Домашняя страница Компании \"Pellwick\""));
  TdxBar* menu = manager->Bars()->Add();
  menu->SetCaption("Main");
  menu->ItemLinks()->AddItem(program);
  menu->ItemLinks()->AddItem(help);
  menu->SetIsMainMenu(true);
  menu->SetDockingStyle(dsTop);
  menu->SetVisible(true);
  std::vector<std::string> clicked;
  manager->OnClickItem = TdxBarClickItemEvent([&](TdxBarManager*, TdxBarItem* i) {
    if (dynamic_cast<TdxBarButton*>(i)) clicked.push_back(i->Name());
  });
  form->Show();
  auto shown = [](TCustomdxBarSubItem* s) {
    TCustomdxBarControl* w = s->ItemLinks()->BarControl();
    return w && w->HandleAllocated() && IsWindowVisible(w->Handle());
  };
  auto centre = [&](TCustomdxBarControl* w, TdxBarItemLink* link) {
    const RECT r = w->GetItemRect(link->Control());
    return w->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  };
  const std::string shot = ArtifactPath("x11-menu.png");
  x11steps::RunSteps({
      {"form and main menu on the screen",
       [&] {
         TCustomdxBarControl* w = menu->GetControl();
         return GetActiveWindow() == form->Handle() && w && IsWindowVisible(w->Handle());
       },
       [&] {
         peer_->Key(0xFFE9, true);  // Alt_L
         peer_->Key(0xFFE9, false);
       }},
      {"main menu in menu mode", [&] { return manager->MenuModeBar() == menu->GetControl(); },
       [&] {
         peer_->Key(0xFF54, true);  // Down
         peer_->Key(0xFF54, false);
       }},
      {"program menu open", [&] { return shown(program); },
       [&] {
         peer_->Key(0xFF1B, true);  // Escape: back to the main menu
         peer_->Key(0xFF1B, false);
       }},
      {"program menu closed", [&] { return !shown(program) && menu->GetControl()->Active(); },
       [&] {
         peer_->Key(0xFF1B, true);
         peer_->Key(0xFF1B, false);
         const POINT p = centre(menu->GetControl(), menu->ItemLinks()->Items(1));
         peer_->Click(p.x, p.y);
       }},
      {"help menu open by a click",
       [&] {
         if (!shown(help)) return false;
         // The menu's frame, in the flat style's border brush, has reached the screen.
         RECT r;
         GetWindowRect(help->ItemLinks()->BarControl()->Handle(), &r);
         TBitmap border;
         border.SetSize(1, 1);
         RECT one{0, 0, 1, 1};
         FillRect(border.Canvas()->Handle(), &one, manager->FlatBrush(0));
         return peer_->Pixel(r.left, r.top + 5) == (border.ScanLine(0)[0] & 0xFFFFFF);
       },
       [&] {
         TCustomdxBarControl* w = help->ItemLinks()->BarControl();
         RECT fr, mr;
         fr = x11steps::ShownArea(form->Handle());
         GetWindowRect(w->Handle(), &mr);
         RECT area;
         UnionRect(&area, &fr, &mr);
         const auto pixels = peer_->Grab(area.left, area.top, area.right - area.left, area.bottom - area.top);
         EXPECT_TRUE(x11peer::SavePng(shot, pixels, area.right - area.left, area.bottom - area.top)) << shot;
         const POINT p = centre(w, help->ItemLinks()->Items(1));
         peer_->Click(p.x, p.y);
       }},
      {"line chosen and menus closed", [&] { return !clicked.empty() && !shown(help) && !GetActiveBarControl(); },
       [] {}},
  });
  EXPECT_EQ(clicked, std::vector<std::string>{"bbAbout"});
  std::printf("screenshot: %s\n", shot.c_str());
  form->Free();
}

// A bar popup menu attached to a panel through the manager's popup-menu links, opened by a right click on
// the real X server: it shows at the pointer with its bar strip (painted by OnPaintBar) and its own font;
// a click on a line runs it. The screenshot shows the form with the open menu.
TEST_F(X11BarsTest, PopupMenuOpenedByARightClick) {
  auto* form = New<TForm>(Application, 0);
  form->SetName("fmPopup");
  form->SetCaption("Popup");
  form->SetBounds(120, 90, 420, 260);
  auto* manager = New<TdxBarManager>(form);
  manager->SetName("dxBarManager1");
  manager->SetStyle(bmsFlat);
  auto* panel = New<TPanel>(form);
  panel->SetName("pnList");
  panel->SetParent(form);
  panel->SetBounds(10, 10, 390, 200);
  panel->SetCaption("Список резервных копий");
  auto* menu = New<TdxBarPopupMenu>(form);
  menu->SetName("pmBackups");
  menu->SetBarSize(20);
  menu->Font()->SetName("DejaVu Sans");
  menu->Font()->SetHeight(-15);
  std::vector<std::string> clicked;
  for (const char* caption : {"Восстановить", "Удалить резервную копию", "Обновить"}) {
    auto* b = New<TdxBarButton>(form);
    b->SetCaption(caption);
    b->SetCategory(0);
    b->OnClick = TNotifyEvent([&clicked, caption](TObject*) { clicked.push_back(caption); });
    menu->ItemLinks()->AddItem(b, clicked.empty() && menu->ItemLinks()->Count() == 2);
  }
  int strips = 0;
  menu->OnPaintBar = TdxBarPaintSubMenuBarEvent([&](TObject*, TCanvas* ACanvas, RECT R) {
    ++strips;
    ACanvas->Brush()->SetColor(static_cast<TColor>(RGB(40, 90, 160)));
    ACanvas->FillRect(R);
  });
  TdxBarPopupMenuLink* link = manager->PopupMenuLinks()->Add();
  link->SetControl(panel);
  link->SetPopupMenu(menu);
  form->Show();
  const POINT at = panel->ClientToScreen(POINT{60, 40});
  const std::string shot = ArtifactPath("x11-popup-menu.png");
  auto window = [&] { return menu->SubMenuControl(); };
  x11steps::RunSteps({
      {"form on the screen",
       [&] { return GetActiveWindow() == form->Handle() && IsWindowVisible(panel->Handle()); },
       [&] { peer_->RightClick(at.x, at.y); }},
      {"menu open with its strip on the screen",
       [&] {
         TCustomdxBarControl* w = window();
         if (!w || !menu->IsShowing() || strips == 0) return false;
         const POINT strip = w->ClientToScreen(POINT{10, 10});
         return peer_->Pixel(strip.x, strip.y) == 0x285AA0u;
       },
       [&] {
         TCustomdxBarControl* w = window();
         RECT fr, mr;
         fr = x11steps::ShownArea(form->Handle());
         GetWindowRect(w->Handle(), &mr);
         EXPECT_EQ(mr.left, at.x);
         EXPECT_EQ(mr.top, at.y);
         EXPECT_EQ(w->GetFontHandle(), menu->FontHandle());
         RECT area;
         UnionRect(&area, &fr, &mr);
         const auto pixels = peer_->Grab(area.left, area.top, area.right - area.left, area.bottom - area.top);
         EXPECT_TRUE(x11peer::SavePng(shot, pixels, area.right - area.left, area.bottom - area.top)) << shot;
         const RECT line = menu->ItemLinks()->Items(2)->ItemRect();
         const POINT p = w->ClientToScreen(POINT{(line.left + line.right) / 2, (line.top + line.bottom) / 2});
         peer_->Click(p.x, p.y);
       }},
      {"line chosen and the menu closed", [&] { return !clicked.empty() && !menu->IsShowing(); }, [] {}},
  });
  EXPECT_EQ(clicked, std::vector<std::string>{"Обновить"});
  std::printf("screenshot: %s\n", shot.c_str());
  form->Free();
}

// A drop-down button's menu on the real X server: a click on the arrow part opens it below the button, drawn
// joined to it (the menu's top edge stays open under the button); a click on a line runs the line and closes
// the menu and the bar's menu mode.
TEST_F(X11BarsTest, DropDownButtonMenuOpenedByItsArrow) {
  auto* form = New<TForm>(Application, 0);
  form->SetName("fmDropDown");
  form->SetCaption("Drop-down");
  form->SetBounds(140, 100, 420, 260);
  auto* manager = New<TdxBarManager>(form);
  manager->SetName("dxBarManager1");
  manager->SetStyle(bmsFlat);
  auto* menu = New<TdxBarPopupMenu>(form);
  std::vector<std::string> clicked;
  for (const char* caption : {"Текст", "Специальная вставка...", "Ссылка"}) {
    auto* b = New<TdxBarButton>(form);
    b->SetCaption(caption);
    b->SetCategory(0);
    b->OnClick = TNotifyEvent([&clicked, caption](TObject*) { clicked.push_back(caption); });
    menu->ItemLinks()->AddItem(b);
  }
  auto* paste = New<TdxBarButton>(form);
  paste->SetCaption("Вставить");
  paste->SetCategory(0);
  paste->SetButtonStyle(bsDropDown);
  paste->SetDropDownMenu(menu);
  TdxBar* bar = manager->Bars()->Add();
  bar->SetCaption("Правка");
  bar->ItemLinks()->AddItem(paste);
  bar->SetDockingStyle(dsTop);
  bar->SetVisible(true);
  form->Show();
  auto buttonRect = [&] {
    TCustomdxBarControl* w = bar->GetControl();
    RECT r = bar->ItemLinks()->Items(0)->ItemRect();
    const POINT tl = w->ClientToScreen(POINT{r.left, r.top});
    OffsetRect(&r, tl.x - r.left, tl.y - r.top);
    return r;
  };
  const std::string shot = ArtifactPath("x11-dropdown-menu.png");
  x11steps::RunSteps({
      {"form and tool bar on the screen",
       [&] {
         TCustomdxBarControl* w = bar->GetControl();
         return GetActiveWindow() == form->Handle() && w && IsWindowVisible(w->Handle());
       },
       [&] {
         const RECT r = buttonRect();
         peer_->Click(r.right - 4, (r.top + r.bottom) / 2);
       }},
      {"menu open below the button and joined to it",
       [&] {
         TCustomdxBarControl* w = menu->SubMenuControl();
         if (!w || !menu->IsShowing()) return false;
         const RECT b = buttonRect();
         RECT m;
         GetWindowRect(w->Handle(), &m);
         // The frame's top line right of the button is drawn; above the button's middle it is open.
         return peer_->Pixel(m.right - 3, m.top) != peer_->Pixel((b.left + b.right) / 2, m.top);
       },
       [&] {
         TCustomdxBarControl* w = menu->SubMenuControl();
         const RECT b = buttonRect();
         RECT m;
         GetWindowRect(w->Handle(), &m);
         EXPECT_EQ(m.left, b.left);
         EXPECT_EQ(m.top, b.bottom);
         // The button and its menu with a margin of the form around them, and nothing beyond the form and
         // the menu (the bare screen around them is no part of what the step checks).
         const RECT shown = x11steps::ShownArea(form->Handle());
         RECT area{std::max(b.left - 10, shown.left), std::max(b.top - 10, shown.top),
                   std::min(m.right + 12, std::max(shown.right, m.right)), std::min(m.bottom + 12, std::max(shown.bottom, m.bottom))};
         for (POINT corner : {POINT{area.left, area.top}, POINT{area.right - 1, area.top}, POINT{area.left, area.bottom - 1},
                              POINT{area.right - 1, area.bottom - 1}}) {
           x11peer::Area on;
           EXPECT_TRUE(peer_->WindowAt(corner.x, corner.y, on)) << "the picture reaches past the windows at "
                                                                 << corner.x << "," << corner.y;
         }
         const auto pixels = peer_->Grab(area.left, area.top, area.right - area.left, area.bottom - area.top);
         EXPECT_TRUE(x11peer::SavePng(shot, pixels, area.right - area.left, area.bottom - area.top)) << shot;
         const RECT line = menu->ItemLinks()->Items(2)->ItemRect();
         const POINT p = w->ClientToScreen(POINT{(line.left + line.right) / 2, (line.top + line.bottom) / 2});
         peer_->Click(p.x, p.y);
       }},
      {"line chosen, menu and menu mode closed",
       [&] { return !clicked.empty() && !menu->IsShowing() && !GetActiveBarControl(); }, [] {}},
  });
  EXPECT_EQ(clicked, std::vector<std::string>{"Ссылка"});
  std::printf("screenshot: %s\n", shot.c_str());
  form->Free();
}

// The customizing form on the real X server: the form whose bars it customizes waits (disabled), a click
// on the check square of a bar's line hides that bar, and a press on a bar of the disabled form selects its
// button. The screenshot shows the form with its remaining bar and the customizing form with the line
// unchecked.
TEST_F(X11BarsTest, CustomizingFormHidesABar) {
  auto* form = New<TForm>(Application, 0);
  form->SetName("fmCustomize");
  form->SetCaption("Customize");
  form->SetBounds(60, 60, 520, 220);
  auto* manager = New<TdxBarManager>(form);
  manager->SetName("dxBarManager1");
  manager->SetStyle(bmsFlat);
  auto bar = [&](const char* caption, std::initializer_list<const char*> buttons) {
    TdxBar* b = manager->Bars()->Add();
    b->SetCaption(caption);
    for (const char* text : buttons) {
      auto* item = New<TdxBarButton>(form);
      item->SetCaption(text);
      item->SetCategory(0);
      b->ItemLinks()->AddItem(item);
    }
    b->SetDockingStyle(dsTop);
    b->SetVisible(true);
    return b;
  };
  TdxBar* edit = bar("Правка", {"Вырезать", "Копировать", "Вставить"});
  TdxBar* view = bar("Вид", {"Крупно", "Мелко"});
  form->Show();
  const std::string shot = ArtifactPath("x11-customizing-form.png");
  TdxBarCustomizingForm* cust = nullptr;
  auto square = [&](int ALine) {
    const RECT r = cust->BarsListBox->ItemRect(ALine);
    return cust->BarsListBox->ClientToScreen(POINT{r.left + 6, (r.top + r.bottom) / 2});
  };
  x11steps::RunSteps({
      {"form and bars on the screen",
       [&] {
         TCustomdxBarControl* w = view->GetControl();
         return GetActiveWindow() == form->Handle() && w && IsWindowVisible(w->Handle());
       },
       [&] { manager->SetCustomizing(true); }},
      {"customizing form on the screen",
       [&] {
         cust = GetCustomizingForm();
         return cust && IsWindowVisible(cust->Handle()) && GetActiveWindow() == cust->Handle();
       },
       [&] {
         EXPECT_FALSE(IsWindowEnabled(form->Handle()));
         const POINT p = square(1);
         peer_->Click(p.x, p.y);
       }},
      {"bar hidden",
       [&] { return !view->Visible() && !cust->BarsListBox->Checked(1) && !view->GetControl(); },
       [&] {
         // A press on a button of the disabled form selects it.
         const RECT r = edit->ItemLinks()->Items(1)->ItemRect();
         const POINT p = edit->GetControl()->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
         peer_->Click(p.x, p.y);
       }},
      {"button selected on the disabled form",
       [&] { return manager->SelectedControl() == edit->ItemLinks()->Items(1)->Control(); },
       [&] {
         // The two windows side by side, each as the screen shows it (a grab of the rectangle around both
         // would take the bare screen between them).
         EXPECT_TRUE(SaveSideBySide(shot, {x11steps::ShownArea(form->Handle()), x11steps::ShownArea(cust->Handle())}))
             << shot;
         cust->Close();
       }},
      {"customizing over", [&] { return !GetCustomizingForm() && IsWindowEnabled(form->Handle()); }, [] {}},
  });
  EXPECT_FALSE(view->Visible());
  EXPECT_TRUE(edit->Visible());
  EXPECT_FALSE(manager->IsCustomizing());
  std::printf("screenshot: %s\n", shot.c_str());
  form->Free();
}

// Menus that open from a window of the bars that is itself a popup, on the real X server: the
// quick-customize bar's "add or remove buttons" menu (opened by the pointer resting on its line, by resting
// there and then a click on the line, and by a click), a menu's sub-menu and a popup menu's sub-menu (each
// opened by the pointer resting on its line). In each the line under the pointer lights on the screen and a
// click on it acts: a check line of the quick menu takes its button off the tool bar and a second click puts
// it back, the menu staying open; a line of the other menus runs its command and closes the menus.
TEST_F(X11BarsTest, NestedMenusLightTheLineUnderThePointerAndTakeItsClick) {
  auto* form = New<TForm>(Application, 0);
  form->SetName("fmNested");
  form->SetCaption("Vorn");
  form->SetBounds(100, 80, 560, 320);
  auto* manager = New<TdxBarManager>(form);
  manager->SetName("dxBarManager1");
  manager->SetStyle(bmsFlat);
  std::vector<std::string> clicked;
  auto button = [&](const char* caption) {
    auto* b = New<TdxBarButton>(form);
    b->SetCaption(caption);
    b->SetCategory(0);
    b->OnClick = TNotifyEvent([&clicked, caption](TObject*) { clicked.push_back(caption); });
    return b;
  };
  auto subItem = [&](const char* caption, std::initializer_list<const char*> lines) {
    auto* s = New<TdxBarSubItem>(form);
    s->SetCaption(caption);
    s->SetCategory(0);
    for (const char* line : lines) s->ItemLinks()->AddItem(button(line));
    return s;
  };
  // The main menu: "Программа" with a line and the "Вид" sub-item.
  TdxBarSubItem* view = subItem("Вид", {"Крупные значки", "Список"});
  TdxBarSubItem* program = subItem("Программа", {"Настройки"});
  program->ItemLinks()->AddItem(view);
  TdxBar* mainMenu = manager->Bars()->Add();
  mainMenu->SetCaption("Main");
  mainMenu->ItemLinks()->AddItem(program);
  mainMenu->SetIsMainMenu(true);
  mainMenu->SetDockingStyle(dsTop);
  mainMenu->SetVisible(true);
  // The page bar, with its mark.
  TdxBar* pages = manager->Bars()->Add();
  pages->SetCaption("Pages");
  for (const char* caption : {"Проекты", "Проверка БД", "Резервирование БД", "Восстановление БД", "Отчет"}) {
    TdxBarButton* b = button(caption);
    b->SetButtonStyle(bsChecked);
    b->SetGroupIndex(1);
    pages->ItemLinks()->AddItem(b);
  }
  pages->SetDockingStyle(dsTop);
  pages->SetVisible(true);
  // A panel whose popup menu has a line and the "Сортировать" sub-item.
  auto* panel = New<TPanel>(form);
  panel->SetParent(form);
  panel->SetBounds(10, 110, 300, 150);
  auto* popup = New<TdxBarPopupMenu>(form);
  popup->ItemLinks()->AddItem(button("Обновить"));
  TdxBarSubItem* sort = subItem("Сортировать", {"По имени", "По дате"});
  popup->ItemLinks()->AddItem(sort);
  TdxBarPopupMenuLink* popupLink = manager->PopupMenuLinks()->Add();
  popupLink->SetControl(panel);
  popupLink->SetPopupMenu(popup);
  form->Show();

  auto shown = [](TCustomdxBarControl* w) {
    return w && IsBarControlAlive(w) && w->HandleAllocated() && IsWindowVisible(w->Handle());
  };
  auto menuOf = [&](TCustomdxBarSubItem* s) -> TCustomdxBarControl* {
    TCustomdxBarControl* w = s->ItemLinks()->BarControl();
    return shown(w) ? w : nullptr;
  };
  auto centre = [](TCustomdxBarControl* w, TdxBarItemLink* link) {
    const RECT r = w->GetItemRect(link->Control());
    return w->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  };
  // A point of the line away from its text and glyph, where a lit line shows its highlight.
  auto probe = [](TCustomdxBarControl* w, TdxBarItemLink* link) {
    const RECT r = w->GetItemRect(link->Control());
    return w->ClientToScreen(POINT{r.right - 6, r.top + 3});
  };
  // The line is the menu's selection and looks so on the screen: unlike another line of the menu.
  auto lit = [&](TCustomdxBarControl* w, TdxBarItemLink* line, TdxBarItemLink* other) {
    if (!shown(w) || !line->Control() || !other->Control() || w->SelectedControl() != line->Control()) return false;
    const POINT a = probe(w, line), b = probe(w, other);
    return peer_->Pixel(a.x, a.y) != peer_->Pixel(b.x, b.y);
  };
  auto click = [&](POINT p) { peer_->Click(p.x, p.y); };
  auto move = [&](POINT p) { peer_->Move(p.x, p.y); };
  auto mark = [&] {
    TdxBarControl* w = static_cast<TdxBarControl*>(pages->GetControl());
    const RECT m = w->GetMarkRect();
    return w->ClientToScreen(POINT{(m.left + m.right) / 2, (m.top + m.bottom) / 2});
  };
  auto quickShown = [&] {
    TdxBarQuickControl* q = ActiveQuickControl();
    return q && shown(q) ? q : nullptr;
  };
  auto addLine = [&](TdxBarQuickControl* q) {
    TdxBarItemLinks* links = q->CarrierBar()->ItemLinks();
    return links->Items(links->Count() - 1);
  };
  auto quickMenu = [&]() -> TCustomdxBarControl* {
    TdxBarQuickControl* q = quickShown();
    return q ? menuOf(q->QuickSubItem()) : nullptr;
  };
  // The second page button's line in the quick menu, and where the third button starts on the bar.
  auto entries = [&] { return ActiveQuickControl()->QuickSubItem()->ItemLinks(); };
  auto thirdLeft = [&] { return pages->ItemLinks()->Items(2)->ItemRect().left; };
  auto closed = [&] { return !ActiveQuickControl() && !GetActiveBarControl() && !popup->IsShowing(); };
  const POINT outside = form->ClientToScreen(POINT{form->ClientWidth() - 20, form->ClientHeight() - 20});

  std::vector<x11steps::Step> steps{
      {"form and bars on the screen",
       [&] {
         TCustomdxBarControl* w = pages->GetControl();
         return GetActiveWindow() == form->Handle() && shown(w) && shown(mainMenu->GetControl());
       },
       [] {}},
  };
  enum How { Rest, RestThenClick, Click };
  int32_t before = 0;
  for (const How how : {Rest, RestThenClick, Click}) {
    steps.push_back({"no menu open", closed, [&] { click(mark()); }});
    steps.push_back({"quick bar open", [&] { return quickShown() && addLine(quickShown())->Control(); },
                     [&, how] {
                       const POINT p = centre(quickShown(), addLine(quickShown()));
                       if (how == Click)
                         click(p);
                       else
                         move(p);
                     }});
    steps.push_back({"quick menu open", [&] { return quickMenu() != nullptr; },
                     [&, how] {
                       if (how == RestThenClick)
                         click(centre(quickShown(), addLine(quickShown())));
                       else
                         move(centre(quickMenu(), entries()->Items(1)));
                     }});
    if (how == RestThenClick)
      steps.push_back({"line of the open menu clicked",
                       [&] { return quickMenu() && static_cast<TdxBarControl*>(quickShown())->MenusDropped(); },
                       [&] { move(centre(quickMenu(), entries()->Items(1))); }});
    steps.push_back({"check line lit", [&] { return lit(quickMenu(), entries()->Items(1), entries()->Items(3)); },
                     [&] {
                       before = thirdLeft();
                       click(centre(quickMenu(), entries()->Items(1)));
                     }});
    steps.push_back({"button off the bar, the menu open",
                     [&] { return !pages->ItemLinks()->Items(1)->Visible() && thirdLeft() < before && quickMenu(); },
                     [&] { click(centre(quickMenu(), entries()->Items(1))); }});
    steps.push_back({"button back on the bar, the menu open",
                     [&] { return pages->ItemLinks()->Items(1)->Visible() && thirdLeft() == before && quickMenu(); },
                     [&] { click(outside); }});
  }
  steps.insert(steps.end(), {
      {"no menu open", closed, [&] { click(centre(mainMenu->GetControl(), mainMenu->ItemLinks()->Items(0))); }},
      {"program menu open", [&] { return menuOf(program) != nullptr; },
       [&] { move(centre(menuOf(program), program->ItemLinks()->Items(1))); }},
      {"view menu open", [&] { return menuOf(view) != nullptr; },
       [&] { move(centre(menuOf(view), view->ItemLinks()->Items(1))); }},
      {"view line lit", [&] { return lit(menuOf(view), view->ItemLinks()->Items(1), view->ItemLinks()->Items(0)); },
       [&] { click(centre(menuOf(view), view->ItemLinks()->Items(1))); }},
      {"view line chosen", [&] { return !clicked.empty() && closed(); },
       [&] { peer_->RightClick(panel->ClientToScreen(POINT{40, 30}).x, panel->ClientToScreen(POINT{40, 30}).y); }},
      {"popup menu open", [&] { return popup->IsShowing() && shown(popup->SubMenuControl()); },
       [&] { move(centre(popup->SubMenuControl(), popup->ItemLinks()->Items(1))); }},
      {"sort menu open", [&] { return menuOf(sort) != nullptr; },
       [&] { move(centre(menuOf(sort), sort->ItemLinks()->Items(1))); }},
      {"sort line lit", [&] { return lit(menuOf(sort), sort->ItemLinks()->Items(1), sort->ItemLinks()->Items(0)); },
       [&] { click(centre(menuOf(sort), sort->ItemLinks()->Items(1))); }},
      {"sort line chosen", [&] { return clicked.size() == 2 && closed(); }, [] {}},
  });
  x11steps::RunSteps(steps);
  EXPECT_EQ(clicked, (std::vector<std::string>{"Список", "По дате"}));
  EXPECT_TRUE(pages->ItemLinks()->Items(1)->Visible());
  form->Free();
}

// A floating bar's AlphaBlendValue reaches the X window as its opacity property, which compositing window
// managers honour; back at 255 the property goes.
TEST_F(X11BarsTest, FloatingBarAlphaIsTheWindowsOpacity) {
  auto* form = New<TForm>(Application, 0);
  form->SetName("fmAlpha");
  form->SetBounds(80, 80, 300, 160);
  auto* manager = New<TdxBarManager>(form);
  manager->SetStyle(bmsFlat);
  manager->SetHideFloatingBarsWhenInactive(false);
  TdxBar* bar = manager->Bars()->Add();
  bar->SetCaption("Прозрачная");
  auto* item = New<TdxBarButton>(form);
  item->SetCaption("Кнопка");
  bar->ItemLinks()->AddItem(item);
  bar->SetFloatLeft(420);
  bar->SetFloatTop(300);
  bar->SetDockingStyle(dsNone);
  bar->SetAlphaBlendValue(128);
  bar->SetVisible(true);
  form->Show();
  auto centre = [&] {
    RECT r{};
    GetWindowRect(bar->GetControl()->Handle(), &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  };
  uint32_t opacity = 0;
  x11steps::RunSteps({
      {"floating bar on the screen",
       [&] {
         TCustomdxBarControl* w = bar->GetControl();
         return w && IsWindowVisible(w->Handle()) && peer_->OpacityAt(centre().x, centre().y, opacity);
       },
       [&] {
         EXPECT_EQ(opacity, static_cast<uint32_t>(uint64_t{128} * 0xFFFFFFFFu / 255u));
         bar->SetAlphaBlendValue(255);
       }},
      {"opaque again", [&] { return !peer_->OpacityAt(centre().x, centre().y, opacity); }, [] {}},
  });
  form->Free();
}

// The page bar's quick-customize menu opened by clicks (the mark, then its "add or remove buttons" line)
// under each window manager, while a field of the form holds an unsaved edit and the keyboard: the menu has
// the keyboard until it closes, as every menu has. Down lights its lines one by one, Return chooses the lit
// one (its button leaves the bar, the menu staying open), Escape closes the menu; none of these keys
// reaches the field, which throws its edit away on Escape.
class X11QuickMenuKeysTest : public ::testing::TestWithParam<const char*> {
protected:
  void SetUp() override {
    server_ = std::make_unique<x11peer::PrivateXServer>(1280, 800, std::string(GetParam()));
    if (server_->Display().empty()) {
      if (!x11peer::PrivateXServer::Installed(GetParam())) GTEST_SKIP() << "Xvfb or " << GetParam() << " is not installed";
      FAIL() << "no Xvfb with " << GetParam() << " of the test's own: " << server_->Error();
    }
    peer_ = std::make_unique<x11peer::Peer>(server_->Display().c_str());
    ASSERT_TRUE(peer_->Ok());
    ASSERT_TRUE(winapi::InstallX11Backend(server_->Display().c_str()));
    units_test::StartCaseUnits({&dxBarControlsUnit});
  }
  void TearDown() override {
    if (peer_) {
      units_test::FinishCaseUnits();
      winapi::UninstallX11Backend();
    }
    peer_.reset();
    server_.reset();
  }
  std::unique_ptr<x11peer::PrivateXServer> server_;
  std::unique_ptr<x11peer::Peer> peer_;
};

TEST_P(X11QuickMenuKeysTest, AMenuOpenedByAClickTakesTheKeysAndEscapeLeavesTheFieldsEdit) {
  constexpr unsigned long kDown = 0xFF54, kReturn = 0xFF0D, kEscape = 0xFF1B, kEnd = 0xFF57, kQ = 0x71;
  auto* form = New<TForm>(Application, 0);
  form->SetName("fmQuickKeys");
  form->SetCaption("Vorn");
  form->SetBounds(100, 80, 560, 320);
  auto* manager = New<TdxBarManager>(form);
  manager->SetName("dxBarManager1");
  manager->SetStyle(bmsFlat);
  TdxBar* pages = manager->Bars()->Add();
  pages->SetCaption("Pages");
  for (const char* caption : {"Проекты", "Проверка БД", "Резервирование БД", "Восстановление БД", "Отчет"}) {
    auto* b = New<TdxBarButton>(form);
    b->SetCaption(caption);
    b->SetCategory(0);
    b->SetButtonStyle(bsChecked);
    b->SetGroupIndex(1);
    pages->ItemLinks()->AddItem(b);
  }
  pages->SetDockingStyle(dsTop);
  pages->SetVisible(true);
  // The field throws its unsaved edit away on Escape, as the program's fields do.
  auto* field = New<TEdit>(form);
  field->SetParent(form);
  field->SetBounds(20, 120, 200, 24);
  field->SetText("Склад Сева");
  std::vector<uint16_t> fieldKeys;
  field->OnKeyDown = TKeyEvent([&](TObject*, uint16_t& key, TShiftState) {
    fieldKeys.push_back(key);
    if (key == VK_ESCAPE) field->SetText("Склад Сева");
  });
  form->SetActiveControl(field);
  form->Show();

  auto shown = [](TCustomdxBarControl* w) {
    return w && IsBarControlAlive(w) && w->HandleAllocated() && IsWindowVisible(w->Handle());
  };
  auto centre = [](TCustomdxBarControl* w, TdxBarItemLink* link) {
    const RECT r = w->GetItemRect(link->Control());
    return w->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  };
  auto mark = [&] {
    TdxBarControl* w = static_cast<TdxBarControl*>(pages->GetControl());
    const RECT m = w->GetMarkRect();
    return w->ClientToScreen(POINT{(m.left + m.right) / 2, (m.top + m.bottom) / 2});
  };
  auto quickShown = [&] {
    TdxBarQuickControl* q = ActiveQuickControl();
    return q && shown(q) ? q : nullptr;
  };
  auto addLine = [&](TdxBarQuickControl* q) {
    TdxBarItemLinks* links = q->CarrierBar()->ItemLinks();
    return links->Items(links->Count() - 1);
  };
  auto quickMenu = [&]() -> TCustomdxBarControl* {
    TdxBarQuickControl* q = quickShown();
    TCustomdxBarControl* m = q ? q->QuickSubItem()->ItemLinks()->BarControl() : nullptr;
    return shown(m) ? m : nullptr;
  };
  auto entries = [&] { return ActiveQuickControl()->QuickSubItem()->ItemLinks(); };
  auto lit = [&](int line) {
    TCustomdxBarControl* m = quickMenu();
    return m && entries()->Items(line)->Control() && m->SelectedControl() == entries()->Items(line)->Control();
  };
  auto tap = [&](unsigned long key) {
    peer_->Key(key, true);
    peer_->Key(key, false);
  };
  auto click = [&](POINT p) { peer_->Click(p.x, p.y); };
  x11steps::RunSteps({
      {"the field has the keyboard",
       [&] { return GetActiveWindow() == form->Handle() && GetFocus() == field->Handle() && shown(pages->GetControl()); },
       [&] {
         tap(kEnd);
         tap(kQ);
       }},
      {"the field edited", [&] { return field->Text() == "Склад Севаq"; },
       [&] {
         fieldKeys.clear();
         click(mark());
       }},
      {"quick bar open", [&] { return quickShown() && addLine(quickShown())->Control(); },
       [&] { click(centre(quickShown(), addLine(quickShown()))); }},
      {"quick menu open", [&] { return quickMenu() != nullptr; }, [&] { tap(kDown); }},
      {"Down lit the first line", [&] { return lit(0); }, [&] { tap(kDown); }},
      {"Down lit the second line", [&] { return lit(1); }, [&] { tap(kReturn); }},
      {"Return took its button off the bar, the menu open",
       [&] { return !pages->ItemLinks()->Items(1)->Visible() && quickMenu(); }, [&] { tap(kReturn); }},
      {"Return put it back, the menu open", [&] { return pages->ItemLinks()->Items(1)->Visible() && quickMenu(); },
       [&] { tap(kEscape); }},
      {"Escape closed the menu", [&] { return !quickMenu(); }, [] {}},
  });
  EXPECT_EQ(field->Text(), "Склад Севаq");
  EXPECT_TRUE(fieldKeys.empty()) << "a key of the menu reached the field: " << fieldKeys.front();
  EXPECT_EQ(GetFocus(), field->Handle());
  form->Free();
}

INSTANTIATE_TEST_SUITE_P(Managers, X11QuickMenuKeysTest, ::testing::Values("openbox", "xfwm4", "metacity", "icewm"));

}  // namespace

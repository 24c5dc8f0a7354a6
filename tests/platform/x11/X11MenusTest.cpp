// The program's two menus on the real X server: the main menu entered by a synthetic Alt, a menu opened by
// Down and closed by Escape, the other menu opened by a click and a line chosen by a click, and a
// screenshot of the open menu.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "X11FormsFixture.h"
#include "X11Peer.h"
#include "X11Steps.h"
#include "forms/Forms.h"
#include "ui/barcontrols/dxBarControls.h"
#include "ui/barcontrols/dxBarItems.h"
#include "ui/bars/dxBarCommon.h"
#include "ui/base/cxControls.h"
#include "ui/base/cxLookAndFeelPainters.h"
#include "ui/base/cxLookAndFeels.h"
#include "ui/base/dxThemeManager.h"

#ifndef VORN_ARTIFACT_DIR
// The fallback is a relative path, so without a definition from the build the picture lands below
// the working directory of the test process.
#define VORN_ARTIFACT_DIR "artifacts"
#endif

namespace {

using x11peer::Rgb;

class X11MenusTest : public x11steps::FormsFixture {
protected:
  void SetUp() override {
    FormsFixture::SetUp();
    // The base setup can leave peer_ null, and then the bar controls unit is not started.
    if (!peer_) return;
    StartUnits({&dxBarControlsUnit});
  }
  void FinalizeUnits() override {
    FinishUnits();
    cxControlsFinalize();
    DonePainterImages();
    DoneLookAndFeels();
    DoneThemeManager();
  }
};

TEST_F(X11MenusTest, ProgramMenusOpenedByAltAndByClicks) {
  auto* form = New<TForm>(Application, 0);
  form->SetName("fmMenus");
  form->SetCaption("Vorn");
  form->SetBounds(100, 80, 560, 300);
  auto* manager = New<TdxBarManager>(form);
  manager->SetName("dxBarManager1");
  manager->SetStyle(bmsFlat);
  // Makes a button owned by the form; a shortCut of 0 means that none is set.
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
  // The cast lets button items alone into the list, so what is recorded is the chosen lines and
  // the final check can compare exact names.
  manager->OnClickItem = TdxBarClickItemEvent([&](TdxBarManager*, TdxBarItem* i) {
    if (dynamic_cast<TdxBarButton*>(i)) clicked.push_back(i->Name());
  });
  form->Show();
  // The parts are tested in this order because the sub item may have no bar control, and the
  // control may have no window handle yet.
  auto shown = [](TCustomdxBarSubItem* s) {
    TCustomdxBarControl* w = s->ItemLinks()->BarControl();
    return w && w->HandleAllocated() && IsWindowVisible(w->Handle());
  };
  // Gives screen coordinates, which the peer's Click needs: an item from 10 to 50 across has its
  // middle at 30 in the control, then moved by the control's place on the screen.
  auto centre = [&](TCustomdxBarControl* w, TdxBarItemLink* link) {
    const RECT r = w->GetItemRect(link->Control());
    return w->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  };
  const std::string shot = std::string(VORN_ARTIFACT_DIR) + "/x11-menu.png";
  // Each entry holds a name, a condition and an action; the action of one entry brings about the
  // condition of the next, so their order matters.
  x11steps::RunSteps({
      {"form and main menu on the screen",
       [&] {
         // Synthetic keys go to the window that has the keyboard, so the form has to be active
         // before Alt is sent.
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
         // The first Escape closed the program menu and left the main menu active. This second one
         // goes out before the click on link 1, the help menu.
         peer_->Key(0xFF1B, true);
         peer_->Key(0xFF1B, false);
         const POINT p = centre(menu->GetControl(), menu->ItemLinks()->Items(1));
         peer_->Click(p.x, p.y);
       }},
      {"help menu open by a click",
       [&] {
         if (!shown(help)) return false;
         // The menu's frame has reached the screen.
         RECT r;
         GetWindowRect(help->ItemLinks()->BarControl()->Handle(), &r);
         // A visible window may not be drawn yet, so a pixel on the left edge, 5 below the top, is
         // compared with the shadow colour before the screenshot is taken.
         return peer_->Pixel(r.left, r.top + 5) == Rgb(GetSysColor(COLOR_BTNSHADOW));
       },
       [&] {
         TCustomdxBarControl* w = help->ItemLinks()->BarControl();
         RECT fr, mr;
         GetWindowRect(form->Handle(), &fr);
         GetWindowRect(w->Handle(), &mr);
         RECT area;
         // The open menu can reach beyond the form, so the picture covers the rectangle around
         // both.
         UnionRect(&area, &fr, &mr);
         const auto pixels = peer_->Grab(area.left, area.top, area.right - area.left, area.bottom - area.top);
         std::filesystem::create_directories(VORN_ARTIFACT_DIR);
         EXPECT_TRUE(x11peer::SavePng(shot, pixels, area.right - area.left, area.bottom - area.top)) << shot;
         // Link 1 is the second line added to the help menu, bbAbout.
         const POINT p = centre(w, help->ItemLinks()->Items(1));
         peer_->Click(p.x, p.y);
       }},
      {"line chosen and menus closed", [&] { return !clicked.empty() && !shown(help) && !GetActiveBarControl(); },
       [] {}},
  });
  // Exactly one entry is expected: the Alt, Down and Escape keys and the click that opened the
  // help menu must not have chosen a line.
  EXPECT_EQ(clicked, std::vector<std::string>{"bbAbout"});
  std::printf("screenshot: %s\n", shot.c_str());
  form->Free();
}

}  // namespace

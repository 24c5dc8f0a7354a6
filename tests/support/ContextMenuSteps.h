#pragma once
// Context menus driven as a user drives them, on the headless backend: a right click (or Shift+F10, or the
// Menu key) through the application's own loop; while the menu that opens waits for input, its items are
// read (captions and enabled states) and one is picked by a click on it, or the menu is closed by Esc.
// Used by the tests of the edit menu of the platform's edits and of the suite's text editors.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "forms/Forms.h"
#include "forms/Menus.h"
#include "winapi/Headless.h"

namespace ctxmenu {

// The texts of the desktop's edit menu, in order ("-" for a line).
inline const std::vector<std::string> kEditMenu = {"Отменить", "-",      "Вырезать", "Копировать", "Вставить",
                                                   "Удалить",  "-",      "Выделить все"};

struct Seen {
  bool Opened = false;
  std::vector<std::string> Captions;  // the visible items of the menu, in order
  std::vector<std::string> Enabled;   // the captions of the enabled items other than lines
  POINT At{0, 0};                     // where the menu was shown (screen)
  RECT Window{0, 0, 0, 0};            // the screen rectangle of its window
  TComponent* Component = nullptr;    // the menu's PopupComponent
  HWND Focus = nullptr;               // the window with the keyboard focus while it was open
};

// The menu open now (its outermost level) as Seen.
inline Seen Read() {
  Seen seen;
  TPopupMenu* menu = TPopupMenu::ActivePopup();
  if (!menu || TMenu::OpenLevelCount() < 1) return seen;
  seen.Opened = true;
  seen.At = menu->PopupPoint();
  GetWindowRect(TMenu::OpenLevelWindow(0), &seen.Window);
  seen.Component = menu->PopupComponent();
  seen.Focus = GetFocus();
  TMenuItem* parent = TMenu::OpenLevelItem(0);
  for (int i = 0; i < parent->Count(); ++i) {
    TMenuItem* item = parent->Items(i);
    if (!item->Visible()) continue;
    seen.Captions.push_back(item->Caption());
    if (!item->IsLine() && item->Enabled()) seen.Enabled.push_back(item->Caption());
  }
  return seen;
}

// The item of the open menu with the caption (without "&") and the point of its middle in the menu
// window's client area; null when there is none.
inline TMenuItem* ItemPlace(const std::string& caption, POINT& at) {
  if (TMenu::OpenLevelCount() < 1) return nullptr;
  TMenuItem* parent = TMenu::OpenLevelItem(0);
  int y = 1;
  for (int i = 0; i < parent->Count(); ++i) {
    TMenuItem* item = parent->Items(i);
    if (!item->Visible()) continue;
    const int h = item->IsLine() ? TMenu::LineHeight : TMenu::ItemHeight;
    if (StripHotkey(item->Caption()) == caption) {
      at = POINT{30, y + h / 2};
      return item;
    }
    y += h;
  }
  return nullptr;
}

// Queues a click on the item of the open menu with the caption (without "&"); false when there is none
// or it is disabled (a click on it would leave the menu open).
inline bool ClickItem(const std::string& caption) {
  POINT at{};
  TMenuItem* item = ItemPlace(caption, at);
  if (!item || !item->Enabled()) return false;
  headless::ClickAt(TMenu::OpenLevelWindow(0), at.x, at.y);
  return true;
}

// Runs input that should open a menu (queued by `open`), reads the menu while it waits (and runs
// `whileOpen` then, when given) and picks the item `pick` (empty: Esc closes it). What was seen comes back;
// Opened is false when no menu opened.
template <class F>
Seen Drive(F&& open, const std::string& pick, const std::function<void()>& whileOpen = nullptr) {
  Seen seen;
  // A wait before the menu shows (a loop that waits for a key to go up, say) asks again at the next one.
  std::function<void()> step = [&] {
    seen = Read();
    if (!seen.Opened) {
      headless::WhenIdle(step);
      return;
    }
    if (whileOpen) whileOpen();
    if (pick.empty() || !ClickItem(pick)) headless::KeyPress(VK_ESCAPE);
  };
  headless::WhenIdle(step);
  open();
  Application->ProcessMessages();
  headless::ClearIdleSteps();  // no loop waited for a menu: none opened
  Application->ProcessMessages();
  EXPECT_EQ(TPopupMenu::ActivePopup(), nullptr) << "a menu stayed open";
  return seen;
}

// A popup menu of the owner with one item, as a control's own menu.
inline TPopupMenu* MenuWith(TComponent* owner, const char* caption) {
  auto* menu = New<TPopupMenu>(owner);
  auto* item = New<TMenuItem>(menu);
  item->SetCaption(caption);
  menu->Items()->Add(item);
  return menu;
}

// A right click at a point of a control (client coordinates).
inline Seen RightClick(TControl* control, POINT client, const std::string& pick = std::string(),
                       const std::function<void()>& whileOpen = nullptr) {
  const POINT p = control->ClientToScreen(client);
  return Drive([&] { headless::Click(p.x, p.y, VK_RBUTTON); }, pick, whileOpen);
}

// Shift+F10, or the Menu key (VK_APPS), on the control that has the focus.
inline Seen Keys(bool menuKey, const std::string& pick = std::string()) {
  return Drive(
      [&] {
        if (menuKey) {
          headless::KeyPress(VK_APPS);
        } else {
          headless::KeyDown(VK_SHIFT);
          headless::KeyPress(VK_F10);
          headless::KeyUp(VK_SHIFT);
        }
      },
      pick);
}

}  // namespace ctxmenu

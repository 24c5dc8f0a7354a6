// The desktop's edit menu of a text field on the real X server, opened by a right click through XTEST:
// where it opens near the screen's corner, and what "Вставить" offers and pastes after a copy in another
// program made while ours kept the keyboard.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "X11FormsFixture.h"
#include "X11Peer.h"
#include "X11Steps.h"
#include "ContextMenuSteps.h"
#include "forms/Clipbrd.h"
#include "forms/Forms.h"
#include "forms/Menus.h"
#include "forms/StdCtrls.h"
#include "winapi/X11Backend.h"

namespace {

constexpr unsigned long kXkEscape = 0xFF1B, kXkControlL = 0xFFE3, kXkV = 0x0076;

class X11EditMenuTest : public x11steps::FormsFixture {
protected:
  // A form with one edit that has the keyboard, its window's bottom right corner `fromRight`, `fromBottom`
  // pixels from the screen's.
  TEdit* MakeForm(int fromRight, int fromBottom) {
    Form = New<TForm>(Application, 0);
    Form->SetCaption("Edit menu");
    const int w = 300, h = 110;
    Form->SetBounds(Screen->Width() - fromRight - w, Screen->Height() - fromBottom - h, w, h);
    auto* edit = New<TEdit>(Form);
    edit->SetBounds(10, 10, 270, 24);
    edit->SetParent(Form);
    Form->SetActiveControl(edit);
    Form->Show();
    return edit;
  }
  void TearDown() override {
    if (Form) Form->Free();
    FormsFixture::TearDown();
  }
  bool FormReady(TEdit* edit) {
    return GetActiveWindow() == Form->Handle() && GetFocus() == edit->Handle() && IsWindowVisible(edit->Handle());
  }
  // The open menu's item with the caption: its enabled state, and the screen point of its middle.
  static bool MenuItem(const std::string& caption, bool& enabled, POINT& at) {
    TMenuItem* item = ctxmenu::ItemPlace(caption, at);
    if (!item) return false;
    enabled = item->Enabled();
    ClientToScreen(TMenu::OpenLevelWindow(0), &at);
    return true;
  }
  static bool MenuOnScreen() {
    HWND w = TMenu::OpenLevelWindow(0);
    return TPopupMenu::ActivePopup() && w && IsWindowVisible(w);
  }
  void CtrlV() {
    peer_->Key(kXkControlL, true);
    peer_->Key(kXkV, true);
    peer_->Key(kXkV, false);
    peer_->Key(kXkControlL, false);
  }

  TForm* Form = nullptr;
};

}  // namespace

// A right click near the screen's bottom right corner opens the menu to the left of and above the pointer
// (the X server shows it there), not pushed into the corner under the pointer; Esc closes it.
TEST_F(X11EditMenuTest, NearTheScreensCornerTheMenuOpensLeftOfAndAboveThePointer) {
  TEdit* edit = MakeForm(20, 20);
  edit->SetText("near the corner");
  const POINT pointer = edit->ClientToScreen(POINT{edit->ClientWidth() - 8, edit->ClientHeight() - 4});
  ASSERT_GT(pointer.x, Screen->Width() - 100);
  ASSERT_GT(pointer.y, Screen->Height() - 120);
  x11peer::Area menu, under;
  bool menuFound = false, underFound = false;
  RECT menuRect{};
  x11steps::RunSteps({
      {"form on the screen", [&] { return FormReady(edit); }, [&] { peer_->RightClick(pointer.x, pointer.y); }},
      {"menu on the screen",
       [&] { return MenuOnScreen() && peer_->WindowAt(pointer.x - 3, pointer.y - 3, menu) && menu.width < Form->Width(); },
       [&] {
         menuFound = true;
         GetWindowRect(TMenu::OpenLevelWindow(0), &menuRect);
         underFound = peer_->WindowAt(pointer.x, pointer.y, under);
         peer_->Key(kXkEscape, true);
         peer_->Key(kXkEscape, false);
       }},
      {"menu closed", [] { return !TPopupMenu::ActivePopup(); }, [] {}},
  });
  ASSERT_TRUE(menuFound);
  EXPECT_EQ(menu.x + menu.width, pointer.x);
  EXPECT_EQ(menu.y + menu.height, pointer.y);
  EXPECT_EQ(menu.x, menuRect.left);
  EXPECT_EQ(menu.y, menuRect.top);
  // Under the pointer: the form, not the menu.
  ASSERT_TRUE(underFound);
  const RECT shown = x11steps::ShownArea(Form->Handle());
  EXPECT_EQ(under.x, shown.left);
  EXPECT_EQ(under.y, shown.top);
}

// Another program copies while ours keeps the keyboard: the menu's "Вставить" offers its text and pastes
// it, and so does Ctrl+V; once it holds no text, "Вставить" is disabled.
TEST_F(X11EditMenuTest, PasteOffersWhatAnotherProgramCopiedWhileOursKeptTheKeyboard) {
  TEdit* edit = MakeForm(400, 300);
  x11peer::ClipboardOwner other(display_);
  ASSERT_TRUE(other.Ok());
  const POINT inField = edit->ClientToScreen(POINT{100, 10});
  bool pasteEnabled = false, pasteEnabledWithoutText = true;
  POINT pasteAt{};
  std::string afterMenu, afterKeys;
  x11steps::RunSteps({
      {"form on the screen", [&] { return FormReady(edit); },
       [&] {
         // The first copy there: ours learns of it as it loses the clipboard.
         Clipboard()->SetAsText("наше");
         other.Copy("первая");
       }},
      {"the first copy taken in", [&] { return Clipboard()->AsText() == "первая"; },
       [&] {
         other.Copy("из другой программы");
         peer_->RightClick(inField.x, inField.y);
       }},
      {"menu on the screen", [&] { return MenuOnScreen() && MenuItem("Вставить", pasteEnabled, pasteAt); },
       [&] { peer_->Click(pasteAt.x, pasteAt.y); }},
      {"pasted from the menu", [&] { return !TPopupMenu::ActivePopup() && !edit->Text().empty(); },
       [&] {
         afterMenu = edit->Text();
         edit->SetText("");
         other.Copy("по Ctrl+V");
         CtrlV();
       }},
      {"pasted by the keys", [&] { return !edit->Text().empty(); },
       [&] {
         afterKeys = edit->Text();
         other.Copy("", x11peer::ClipboardOwner::kNoText);
         peer_->RightClick(inField.x, inField.y);
       }},
      {"menu on the screen again", [&] { return MenuOnScreen() && MenuItem("Вставить", pasteEnabledWithoutText, pasteAt); },
       [&] {
         peer_->Key(kXkEscape, true);
         peer_->Key(kXkEscape, false);
       }},
      {"menu closed", [] { return !TPopupMenu::ActivePopup(); }, [] {}},
  });
  EXPECT_TRUE(pasteEnabled);
  EXPECT_EQ(afterMenu, "из другой программы");
  EXPECT_EQ(afterKeys, "по Ctrl+V");
  EXPECT_FALSE(pasteEnabledWithoutText);
}

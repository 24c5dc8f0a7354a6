// The bar managers' thread hooks with real keys and clicks on the headless backend: Alt and F10 into the
// main menu, shortcuts from any focused control, keys of an open bar going to it, and the hooks' lifetime.

#include "BarControlsSupport.h"
#include "forms/StdCtrls.h"

using namespace barcontrols_test;

namespace {

class MenuHooksTest : public ToolbarTest {
protected:
  void SetUp() override {
    ToolbarTest::SetUp();
    Edit = New<TEdit>(Form);
    Edit->SetParent(Form);
    Edit->SetBounds(10, 150, 120, 22);
    File = Make<TdxBarSubItem>("bsFile", "&File");
    Open = Button("bbOpen", "&Open");
    Open->SetShortCut(ShortCut(VK_F5, {}));
    File->ItemLinks()->AddItem(Open);
    Help = Button("bbHelp", "&Help");
    MainMenu = Toolbar("Main", {File, Help});
    MainMenu->SetIsMainMenu(true);
    Idle();
    Manager->OnClickItem = TdxBarClickItemEvent([this](TdxBarManager*, TdxBarItem* item) { Clicked.push_back(item->Name()); });
    Edit->OnKeyDown = TKeyEvent([this](TObject*, uint16_t& key, TShiftState) { EditKeys.push_back(key); });
    Form->SetActiveControl(Edit);
    Idle();
  }
  bool InMenuMode() const { return Manager->MenuModeBar() == Window(MainMenu) && Window(MainMenu)->Active(); }
  static void Press(int AKey) {
    headless::KeyPress(AKey);
    Idle();
  }

  TEdit* Edit = nullptr;
  TdxBarSubItem* File = nullptr;
  TdxBarButton* Open = nullptr;
  TdxBarButton* Help = nullptr;
  TdxBar* MainMenu = nullptr;
  std::vector<std::string> Clicked;
  std::vector<uint16_t> EditKeys;
};

TEST_F(MenuHooksTest, AltAloneEntersTheMainMenuAndAltWithAnotherKeyDoesNot) {
  ASSERT_TRUE(HooksInstalled());
  headless::KeyDown(VK_MENU);
  headless::KeyPress('Q');
  headless::KeyUp(VK_MENU);
  Idle();
  EXPECT_FALSE(InMenuMode());
  Press(VK_MENU);
  EXPECT_TRUE(InMenuMode());
  EXPECT_EQ(Window(MainMenu)->SelectedControl(), Control(MainMenu, 0));
  // In menu mode the keys go to the bar, not to the focused edit; Escape leaves the mode and its key-up
  // does not reach the edit either.
  EditKeys.clear();
  Press(VK_RIGHT);
  EXPECT_EQ(Window(MainMenu)->SelectedControl(), Control(MainMenu, 1));
  Press(VK_ESCAPE);
  EXPECT_FALSE(InMenuMode());
  EXPECT_TRUE(EditKeys.empty());
  Press('A');
  EXPECT_EQ(EditKeys, std::vector<uint16_t>{'A'});
}

TEST_F(MenuHooksTest, F10EntersTheMainMenuOnlyWhileTheManagerUsesIt) {
  Press(VK_F10);
  EXPECT_TRUE(InMenuMode());
  Press(VK_F10);  // a second F10 leaves the mode again
  EXPECT_FALSE(InMenuMode());
  Manager->SetUseF10ForMenu(false);
  Press(VK_F10);
  EXPECT_FALSE(InMenuMode());
}

TEST_F(MenuHooksTest, ShortcutsReachTheirItemsFromTheFocusedEdit) {
  Press(VK_F5);
  EXPECT_EQ(Clicked, std::vector<std::string>{"bbOpen"});
  EXPECT_TRUE(EditKeys.empty());  // the key that ran the item does not reach the control
  // A disabled item takes no key: it goes on to the edit.
  Clicked.clear();
  Open->SetEnabled(false);
  Press(VK_F5);
  EXPECT_TRUE(Clicked.empty());
  EXPECT_EQ(EditKeys, std::vector<uint16_t>{VK_F5});
}

TEST_F(MenuHooksTest, AltAcceleratorClicksAUniqueButtonAndSelectsAnAmbiguousOne) {
  headless::KeyDown(VK_MENU);
  headless::KeyPress('H');
  headless::KeyUp(VK_MENU);
  Idle();
  EXPECT_EQ(Clicked, std::vector<std::string>{"bbHelp"});
  EXPECT_FALSE(InMenuMode());
  Help->SetCaption("&Fetch");  // two captions with F now
  Idle();
  Clicked.clear();
  headless::KeyDown(VK_MENU);
  headless::KeyPress('F');
  headless::KeyUp(VK_MENU);
  Idle();
  EXPECT_TRUE(Clicked.empty());
  EXPECT_TRUE(InMenuMode());
  EXPECT_EQ(Window(MainMenu)->SelectedControl(), Control(MainMenu, 0));
}

TEST_F(MenuHooksTest, ClickOutsideClosesTheOpenBar) {
  Press(VK_MENU);
  ASSERT_TRUE(InMenuMode());
  const POINT p = Edit->ClientToScreen(POINT{5, 5});
  headless::Click(p.x, p.y);
  Idle();
  EXPECT_FALSE(InMenuMode());
  EXPECT_EQ(GetActiveBarControl(), nullptr);
}

// F1 in an open menu asks the application's help for the help context of the selected item (or of the
// item the menu was opened from), closing the menus; a form with a help button asks for a popup beside
// the item. Help asked for a bar window with the mouse over an item shows that item's help.
TEST_F(MenuHooksTest, F1ShowsTheHelpContextOfTheItemUnderTheKeyboardOrTheMouse) {
  struct Call {
    uint32_t Command;
    intptr_t Data;
    POINT Point;
  };
  std::vector<Call> calls;
  Application->OnHelp = THelpEvent([&](uint32_t ACommand, intptr_t AData) {
    Call c{ACommand, AData, POINT{}};
    if (ACommand == HELP_SETPOPUP_POS) c.Point = *reinterpret_cast<const POINT*>(AData);
    calls.push_back(c);
    return true;
  });
  struct Restore {
    ~Restore() { Application->OnHelp = THelpEvent(); }
  } restore;
  Open->SetHelpContext(42);
  File->SetHelpContext(7);
  // Alt enters the main menu on File; Down opens its menu, and Down again selects Open.
  Press(VK_MENU);
  Press(VK_DOWN);
  Press(VK_DOWN);
  TCustomdxBarControl* menu = GetActiveBarControl();
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(menu, Window(MainMenu));
  ASSERT_NE(menu->SelectedControl(), nullptr);
  ASSERT_EQ(menu->SelectedControl()->Item(), Open);
  EditKeys.clear();
  Press(VK_F1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Command, HELP_CONTEXT);
  EXPECT_EQ(calls[0].Data, 42);
  EXPECT_EQ(GetActiveBarControl(), nullptr);
  // Neither the key nor its release reaches the focused edit.
  EXPECT_TRUE(EditKeys.empty());

  // An item without a context: the one the menu was opened from gives it.
  calls.clear();
  Open->SetHelpContext(0);
  Press(VK_MENU);
  Press(VK_DOWN);
  Press(VK_DOWN);
  ASSERT_NE(GetActiveBarControl(), nullptr);
  Press(VK_F1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Data, 7);

  // Help for a bar window with the help point over an item, on a form with a help button: the popup goes
  // below the item's centre.
  calls.clear();
  Help->SetHelpContext(99);
  Form->SetBorderIcons(TBorderIcons{biSystemMenu, biHelp});
  Idle();
  HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, 0, Window(MainMenu)->Handle(), 0, Centre(MainMenu, 1)};
  SendMessage(Form->Handle(), WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
  const RECT r = Window(MainMenu)->GetItemRect(Control(MainMenu, 1));
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Command, HELP_SETPOPUP_POS);
  const POINT expected = Window(MainMenu)->ClientToScreen(POINT{(r.left + r.right) / 2, r.bottom});
  EXPECT_EQ(calls[0].Point.x, expected.x);
  EXPECT_EQ(calls[0].Point.y, expected.y);
  EXPECT_EQ(calls[1].Command, HELP_CONTEXTPOPUP);
  EXPECT_EQ(calls[1].Data, 99);
  // Over no item nothing is shown.
  calls.clear();
  info.MousePos = Window(MainMenu)->ClientToScreen(POINT{Window(MainMenu)->ClientWidth() - 2, 2});
  SendMessage(Form->Handle(), WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_TRUE(calls.empty());
}

TEST_F(MenuHooksTest, HooksLeaveWithTheLastManagerEvenWhenItGoesDuringAHookCall) {
  // A hook of the application installed after ours runs first; freeing the manager from inside it
  // takes the bar hooks out while the chain is being called.
  static TdxBarManager* victim = nullptr;
  static HHOOK outer = nullptr;
  static int calls = 0;
  victim = Manager;
  calls = 0;
  outer = SetWindowsHookEx(WH_KEYBOARD, [](int code, WPARAM vk, LPARAM data) -> LRESULT {
    ++calls;
    if (victim) {
      TdxBarManager* m = victim;
      victim = nullptr;
      m->Free();
    }
    return CallNextHookEx(outer, code, vk, data);
  }, nullptr, GetCurrentThreadId());
  Press('A');
  EXPECT_GE(calls, 1);
  EXPECT_FALSE(HooksInstalled());
  Manager = nullptr;
  Press('B');
  EXPECT_EQ(EditKeys, (std::vector<uint16_t>{'A', 'B'}));
  UnhookWindowsHookEx(outer);
  // A new manager installs them again.
  Manager = MakeManager();
  EXPECT_TRUE(HooksInstalled());
}

}  // namespace

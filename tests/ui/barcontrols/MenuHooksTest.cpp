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

// The menu window on the headless backend: sub-menus of the main menu's sub-items opened by keys and by the
// mouse, the open and close delays on the test clock, closing one level at a time, recent-items menus,
// placing on the screen, scrolling, the drop shadow and the popup menu component.

#include "BarControlsSupport.h"
#include "forms/StdCtrls.h"
#include "ui/barcontrols/dxBarShadow.h"
#include "ui/barcontrols/dxBarSubMenu.h"

using namespace barcontrols_test;

namespace {

class MenuWindowTest : public ToolbarTest {
protected:
  void SetUp() override {
    ToolbarTest::SetUp();
    File = Make<TdxBarSubItem>("bsFile", "&File");
    More = Make<TdxBarSubItem>("bsMore", "&More");
    for (const char* name : {"bbNew", "bbOpen", "bbSave"}) Lines.push_back(Button(name, name + 2));
    Lines[1]->SetShortCut(ShortCut(VK_F3, {}));
    File->ItemLinks()->AddItem(Lines[0]);
    File->ItemLinks()->AddItem(Lines[1]);
    File->ItemLinks()->AddItem(More, true);
    File->ItemLinks()->AddItem(Lines[2]);
    Deep = Button("bbDeep", "Deep");
    More->ItemLinks()->AddItem(Deep);
    Help = Button("bbHelp", "&Help");
    MainMenu = Toolbar("Main", {File, Help});
    MainMenu->SetIsMainMenu(true);
    Idle();
    // Opening a menu clicks its sub-item too: only the buttons count here.
    Manager->OnClickItem = TdxBarClickItemEvent([this](TdxBarManager*, TdxBarItem* item) {
      if (dynamic_cast<TdxBarButton*>(item)) Clicked.push_back(item->Name());
    });
  }
  static TdxBarSubMenuControl* MenuOf(TCustomdxBarSubItem* AItem) { return AsSubMenu(AItem->ItemLinks()->BarControl()); }
  static bool Shown(TCustomdxBarSubItem* AItem) {
    TdxBarSubMenuControl* m = MenuOf(AItem);
    return m && m->HandleAllocated() && IsWindowVisible(m->Handle());
  }
  static void Press(int AKey) {
    headless::KeyPress(AKey);
    Idle();
  }
  // Opens the File menu from the keyboard: Alt, then Down on the selected sub-item.
  void OpenFileByKeys() {
    Press(VK_MENU);
    Press(VK_DOWN);
  }
  static POINT LineCentre(TCustomdxBarSubItem* AMenuItem, int AIndex) {
    TdxBarSubMenuControl* m = MenuOf(AMenuItem);
    const RECT r = AMenuItem->ItemLinks()->Items(AIndex)->ItemRect();
    return m->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  }

  TdxBarSubItem* File = nullptr;
  TdxBarSubItem* More = nullptr;
  TdxBarButton* Deep = nullptr;
  TdxBarButton* Help = nullptr;
  std::vector<TdxBarButton*> Lines;
  TdxBar* MainMenu = nullptr;
  std::vector<std::string> Clicked;
};

TEST_F(MenuWindowTest, KeysOpenNavigateAndPerformAndEscapeClosesOneLevel) {
  OpenFileByKeys();
  ASSERT_TRUE(Shown(File));
  TdxBarSubMenuControl* menu = MenuOf(File);
  EXPECT_EQ(GetActiveBarControl(), menu);
  EXPECT_EQ(menu->SelectedControl(), File->ItemLinks()->Items(0)->Control());
  Press(VK_DOWN);
  EXPECT_EQ(menu->SelectedControl(), File->ItemLinks()->Items(1)->Control());
  Press(VK_DOWN);  // onto the sub-item after the group line
  EXPECT_EQ(menu->SelectedControl(), File->ItemLinks()->Items(2)->Control());
  Press(VK_RIGHT);  // a sub-item line opens its menu at once from the keyboard
  ASSERT_TRUE(Shown(More));
  Press(VK_ESCAPE);  // closes only the deepest menu
  EXPECT_FALSE(Shown(More));
  EXPECT_TRUE(Shown(File));
  Press(VK_ESCAPE);  // back to the main menu, its item still selected
  EXPECT_FALSE(Shown(File));
  EXPECT_EQ(Window(MainMenu)->SelectedControl(), Control(MainMenu, 0));
  EXPECT_TRUE(Window(MainMenu)->Active());
  Press(VK_ESCAPE);
  EXPECT_FALSE(Window(MainMenu)->Active());
  // Enter on a line runs its item and closes the whole chain.
  OpenFileByKeys();
  Press(VK_DOWN);
  Press(VK_RETURN);
  EXPECT_EQ(Clicked, std::vector<std::string>{"bbOpen"});
  EXPECT_FALSE(Shown(File));
  EXPECT_EQ(GetActiveBarControl(), nullptr);
}

// Every way the keyboard opens a menu (Alt or F10 into the main menu, then Down or Enter on its item, and
// Right on a sub-item's line) shows the menu with its first enabled line selected and painted highlighted,
// so that the user sees where the next key acts; a disabled first line is passed over, as the arrow keys
// pass over it. The mouse opens a menu with nothing selected.
TEST_F(MenuWindowTest, KeyboardOpensAMenuWithItsFirstLineSelectedAndHighlighted) {
  struct Case {
    int Enter, Open;
    bool FirstDisabled;
  };
  const Case cases[] = {
      {VK_MENU, VK_DOWN, false},  {VK_MENU, VK_RETURN, false}, {VK_F10, VK_DOWN, false},
      {VK_F10, VK_RETURN, false}, {VK_MENU, VK_DOWN, true},    {VK_F10, VK_RETURN, true},
  };
  const uint32_t highlight = BrushColor(Manager->FlatBrush(4));
  // A spot inside a line, past the glyph column and clear of its caption.
  auto linePixel = [](TdxBarSubMenuControl* AMenu, TCustomdxBarSubItem* AItem, int AIndex) {
    const RECT r = AItem->ItemLinks()->Items(AIndex)->ItemRect();
    return headless::Pixel(AMenu->Handle(), r.right - 4, (r.top + r.bottom) / 2);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Enter) + " " + std::to_string(c.Open) + (c.FirstDisabled ? " disabled" : ""));
    Lines[0]->SetEnabled(!c.FirstDisabled);
    Idle();
    Press(c.Enter);
    Press(c.Open);
    ASSERT_TRUE(Shown(File));
    TdxBarSubMenuControl* menu = MenuOf(File);
    EXPECT_EQ(GetActiveBarControl(), menu);
    const int at = c.FirstDisabled ? 1 : 0;
    TdxBarItemControl* first = File->ItemLinks()->Items(at)->Control();
    EXPECT_EQ(menu->SelectedControl(), first);
    EXPECT_TRUE(first->IsHighlighted());
    EXPECT_EQ(linePixel(menu, File, at), highlight);
    EXPECT_NE(linePixel(menu, File, at + 1), highlight);
    if (c.FirstDisabled) {
      EXPECT_NE(linePixel(menu, File, 0), highlight);
    }
    // The next Down goes on from there.
    Press(VK_DOWN);
    EXPECT_EQ(menu->SelectedControl(), File->ItemLinks()->Items(at + 1)->Control());
    EXPECT_NE(linePixel(menu, File, at), highlight);
    Press(VK_ESCAPE);
    Press(VK_ESCAPE);
    ASSERT_EQ(GetActiveBarControl(), nullptr);
  }
  Lines[0]->SetEnabled(true);
  // Right on a sub-item's line: its menu opens on its first line.
  Press(VK_MENU);
  Press(VK_DOWN);
  Press(VK_DOWN);
  Press(VK_DOWN);
  ASSERT_EQ(MenuOf(File)->SelectedControl(), File->ItemLinks()->Items(2)->Control());
  Press(VK_RIGHT);
  ASSERT_TRUE(Shown(More));
  EXPECT_EQ(MenuOf(More)->SelectedControl(), More->ItemLinks()->Items(0)->Control());
  EXPECT_EQ(linePixel(MenuOf(More), More, 0), highlight);
  Press(VK_ESCAPE);
  Press(VK_ESCAPE);
  Press(VK_ESCAPE);
  ASSERT_EQ(GetActiveBarControl(), nullptr);
  // A click opens the menu with no line selected: the pointer chooses.
  const POINT p = Centre(MainMenu, 0);
  headless::Click(p.x, p.y);
  Idle();
  ASSERT_TRUE(Shown(File));
  EXPECT_EQ(MenuOf(File)->SelectedControl(), nullptr);
  EXPECT_NE(linePixel(MenuOf(File), File, 0), highlight);
}

// The arrows, Home, End and Tab pass over disabled lines and go round at the ends, as desktop menus do; a
// menu without an enabled line opens with nothing selected, and its keys select nothing.
TEST_F(MenuWindowTest, KeysPassOverDisabledLinesAndGoRoundAtTheEnds) {
  Lines[1]->SetEnabled(false);  // "Open", the second line
  Lines[2]->SetEnabled(false);  // "Save", the last line
  Idle();
  OpenFileByKeys();
  ASSERT_TRUE(Shown(File));
  TdxBarSubMenuControl* menu = MenuOf(File);
  auto line = [this](int AIndex) { return File->ItemLinks()->Items(AIndex)->Control(); };
  EXPECT_EQ(menu->SelectedControl(), line(0));
  const struct {
    int Key, Line;
  } steps[] = {{VK_DOWN, 2}, {VK_DOWN, 0}, {VK_UP, 2}, {VK_UP, 0}, {VK_END, 2}, {VK_HOME, 0}, {VK_TAB, 2}};
  for (const auto& step : steps) {
    Press(step.Key);
    EXPECT_EQ(menu->SelectedControl(), line(step.Line)) << "key " << step.Key;
  }
  Press(VK_ESCAPE);
  Press(VK_ESCAPE);
  ASSERT_EQ(GetActiveBarControl(), nullptr);
  Lines[0]->SetEnabled(false);
  More->SetEnabled(false);
  Idle();
  OpenFileByKeys();
  ASSERT_TRUE(Shown(File));
  EXPECT_EQ(MenuOf(File)->SelectedControl(), nullptr);
  for (int key : {VK_DOWN, VK_UP, VK_HOME, VK_END}) {
    Press(key);
    EXPECT_EQ(MenuOf(File)->SelectedControl(), nullptr) << "key " << key;
  }
  Press(VK_ESCAPE);
  EXPECT_FALSE(Shown(File));
}

TEST_F(MenuWindowTest, MenuHangsBelowItsItemWithLinesInOrderAndAGroupSeparator) {
  OpenFileByKeys();
  TdxBarSubMenuControl* menu = MenuOf(File);
  ASSERT_NE(menu, nullptr);
  RECT window;
  GetWindowRect(menu->Handle(), &window);
  const RECT item = Window(MainMenu)->GetItemRect(Control(MainMenu, 0));
  const POINT itemBottom = Window(MainMenu)->ClientToScreen(POINT{item.left, item.bottom});
  EXPECT_EQ(window.left, itemBottom.x);
  EXPECT_EQ(window.top, itemBottom.y);
  int previousBottom = 0;
  for (int i = 0; i < 4; ++i) {
    const RECT r = File->ItemLinks()->Items(i)->ItemRect();
    EXPECT_GT(r.bottom, r.top) << i;
    if (i > 0) {
      EXPECT_EQ(r.top, previousBottom + (i == 2 ? menu->GetSeparatorSize() : 0)) << i;
    }
    previousBottom = r.bottom;
  }
  // The window is as wide as the widest line needs and ends below the last line: the flat style keeps one
  // pixel round the lines.
  RECT client;
  GetClientRect(menu->Handle(), &client);
  EXPECT_EQ(window.bottom - window.top, client.bottom + 2);
  EXPECT_EQ(client.bottom, previousBottom + 1);
  EXPECT_EQ(client.right, File->ItemLinks()->Items(0)->ItemRect().right + 1);
  EXPECT_EQ(File->ItemLinks()->Items(0)->ItemRect().left, 1);
  EXPECT_EQ(File->ItemLinks()->Items(0)->ItemRect().top, 1);
}

TEST_F(MenuWindowTest, SubMenuOpensAndClosesAfterTheDelayOnTheTestClock) {
  headless::Click(Centre(MainMenu, 0).x, Centre(MainMenu, 0).y);
  Idle();
  ASSERT_TRUE(Shown(File));
  const POINT more = LineCentre(File, 2);
  headless::MouseMove(more.x, more.y);
  Idle();
  EXPECT_FALSE(Shown(More));
  headless::AdvanceClock(399);
  Idle();
  EXPECT_FALSE(Shown(More));
  headless::AdvanceClock(2);
  Idle();
  ASSERT_TRUE(Shown(More));
  // Moving onto another line closes the sub-menu only after the delay as well.
  const POINT other = LineCentre(File, 0);
  headless::MouseMove(other.x, other.y);
  Idle();
  EXPECT_TRUE(Shown(More));
  headless::AdvanceClock(401);
  Idle();
  EXPECT_FALSE(Shown(More));
  // A click on a line runs it and closes every menu.
  headless::Click(other.x, other.y);
  Idle();
  EXPECT_EQ(Clicked, std::vector<std::string>{"bbNew"});
  EXPECT_FALSE(Shown(File));
}

TEST_F(MenuWindowTest, ClickOutsideClosesTheMenuChain) {
  OpenFileByKeys();
  ASSERT_TRUE(Shown(File));
  headless::Click(Form->Left() + 300, Form->Top() + 250);
  Idle();
  EXPECT_FALSE(Shown(File));
  EXPECT_EQ(GetActiveBarControl(), nullptr);
}

TEST_F(MenuWindowTest, ClickOpensTheMenuAgainAfterEscapeTwiceWithThePointerResting) {
  const POINT p = Centre(MainMenu, 0);
  headless::Click(p.x, p.y);
  Idle();
  ASSERT_TRUE(Shown(File));
  Press(VK_ESCAPE);  // the menu closes, the main menu keeps its selection
  EXPECT_FALSE(Shown(File));
  Press(VK_ESCAPE);  // menu mode ends
  EXPECT_EQ(GetActiveBarControl(), nullptr);
  // Within the double-click time the press comes as a double click: with no menu open it must act as a press.
  headless::Click(p.x, p.y);  // the pointer never left the item
  Idle();
  EXPECT_TRUE(Shown(File));
  headless::Click(p.x, p.y);
  Idle();
  EXPECT_FALSE(Shown(File));
}

TEST_F(MenuWindowTest, CollapsedRecentItemsMenuExpandsByCtrlDownAndByDownOnTheLastLine) {
  Manager->SetMenusShowRecentItemsFirst(true);
  File->ItemLinks()->Items(1)->SetMostRecentlyUsed(false);
  File->ItemLinks()->Items(3)->SetMostRecentlyUsed(false);
  for (int round = 0; round < 3; ++round) {
    More->SetEnabled(round != 2);
    Idle();
    OpenFileByKeys();
    TdxBarSubMenuControl* menu = MenuOf(File);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->HasMark()) << round;
    EXPECT_EQ(File->ItemLinks()->VisibleItemCount(), 2);
    const RECT button = menu->GetExpandButtonRect();
    EXPECT_FALSE(IsRectEmpty(&button));
    if (round == 0) {
      headless::KeyDown(VK_CONTROL);
      headless::KeyPress(VK_DOWN);
      headless::KeyUp(VK_CONTROL);
      Idle();
      EXPECT_EQ(File->ItemLinks()->VisibleItemCount(), 4);
      EXPECT_FALSE(menu->HasMark());
    } else if (round == 1) {
      Press(VK_DOWN);  // from the first line onto the last shown line
      EXPECT_EQ(menu->SelectedControl(), File->ItemLinks()->Items(2)->Control());
      Press(VK_DOWN);  // expands, and the selection moves on in the full menu
      EXPECT_EQ(File->ItemLinks()->VisibleItemCount(), 4);
      EXPECT_EQ(menu->SelectedControl(), File->ItemLinks()->Items(3)->Control());
      // Lines that were hidden are marked as rarely used.
      EXPECT_TRUE(File->ItemLinks()->Items(1)->Control()->RarelyUsed);
    } else {
      // The last shown line is disabled: the first line is the last the keys reach, and Down expands.
      Press(VK_DOWN);
      EXPECT_EQ(File->ItemLinks()->VisibleItemCount(), 4);
      EXPECT_EQ(menu->SelectedControl(), File->ItemLinks()->Items(1)->Control());
    }
    Press(VK_ESCAPE);
    Press(VK_ESCAPE);
    ASSERT_EQ(GetActiveBarControl(), nullptr);
  }
}

TEST_F(MenuWindowTest, UntouchedRecentItemsMenuExpandsAfterTheDelay) {
  Manager->SetMenusShowRecentItemsFirst(true);
  Manager->SetShowFullMenusAfterDelay(true);
  File->ItemLinks()->Items(1)->SetMostRecentlyUsed(false);
  // Opened by a click, with the pointer resting on the main menu's item.
  const POINT p = Centre(MainMenu, 0);
  headless::Click(p.x, p.y);
  Idle();
  ASSERT_TRUE(Shown(File));
  EXPECT_EQ(File->ItemLinks()->VisibleItemCount(), 3);
  headless::AdvanceClock(3990);
  Idle();
  EXPECT_EQ(File->ItemLinks()->VisibleItemCount(), 3);
  headless::AdvanceClock(20);
  Idle();
  EXPECT_EQ(File->ItemLinks()->VisibleItemCount(), 4);
  Press(VK_ESCAPE);
  Press(VK_ESCAPE);
  ASSERT_EQ(GetActiveBarControl(), nullptr);
  // Opened by the keyboard the menu selects its first line: the delay counts from that selection and
  // turns the expand button hot, pointing at the rest of the menu.
  OpenFileByKeys();
  TdxBarSubMenuControl* menu = MenuOf(File);
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(menu->HasMark());
  EXPECT_EQ(menu->SelectedControl(), File->ItemLinks()->Items(0)->Control());
  headless::AdvanceClock(4010);
  Idle();
  EXPECT_EQ(menu->MarkState(), 1);
}

TEST_F(MenuWindowTest, SubMenuThatDoesNotFitOnTheRightOpensOnTheLeftOfItsLine) {
  Form->SetBounds(1000 - 200, 20, 200, 300);
  Idle();
  OpenFileByKeys();
  Press(VK_DOWN);
  Press(VK_DOWN);
  Press(VK_RIGHT);
  ASSERT_TRUE(Shown(More));
  RECT parent, child;
  GetWindowRect(MenuOf(File)->Handle(), &parent);
  GetWindowRect(MenuOf(More)->Handle(), &child);
  EXPECT_LE(child.right, parent.left + 4);
  EXPECT_GE(child.left, 0);
}

TEST_F(MenuWindowTest, TallMenuShrinksToTheScreenAndScrollsOneLinePerTick) {
  auto* big = Make<TdxBarSubItem>("bsBig", "&Big");
  for (int i = 0; i < 60; ++i) big->ItemLinks()->AddItem(Button(("bbL" + std::to_string(i)).c_str(), "Line"));
  MainMenu->ItemLinks()->AddItem(big);
  Idle();
  Press(VK_MENU);
  Press(VK_RIGHT);
  Press(VK_RIGHT);
  Press(VK_DOWN);
  TdxBarSubMenuControl* menu = MenuOf(big);
  ASSERT_NE(menu, nullptr);
  RECT window;
  GetWindowRect(menu->Handle(), &window);
  EXPECT_LE(window.bottom, 700);
  EXPECT_TRUE(menu->CanScrollDown());
  EXPECT_FALSE(menu->CanScrollUp());
  const RECT down = menu->GetScrollDownRect();
  const POINT p = menu->ClientToScreen(POINT{(down.left + down.right) / 2, (down.top + down.bottom) / 2});
  headless::MouseMove(p.x, p.y);
  Idle();
  headless::AdvanceClock(80 * 3 + 1);
  Idle();
  EXPECT_EQ(menu->TopIndex(), 3);
  // Selecting the first line from the keyboard scrolls back.
  headless::MouseMove(window.left - 50, window.top);
  Idle();
  Press(VK_HOME);
  EXPECT_EQ(menu->TopIndex(), 0);
  // Selecting the last line scrolls it into view.
  Press(VK_END);
  EXPECT_FALSE(menu->CanScrollDown());
  const RECT last = big->ItemLinks()->Items(59)->ItemRect();
  EXPECT_GT(last.bottom, last.top);
}

// ---- the drop shadow -----------------------------------------------------------------------------------------------

std::string ShadowText(const std::vector<TdxBarShadowPartInfo>& AParts) {
  std::string s;
  for (const auto& p : AParts)
    s += std::to_string(p.Rect.left) + "," + std::to_string(p.Rect.top) + "," + std::to_string(p.Rect.right) + "," +
         std::to_string(p.Rect.bottom) + (p.Kind ? "v" : "h") + std::to_string(p.CornerSides) + " ";
  return s;
}

TEST(MenuShadowGeometry, StripsForMenusWithAndWithoutAnItem) {
  struct Case {
    RECT Owner, Window;
    const char* Expected;
  };
  const Case cases[] = {
      // A popup at a point: below and right of the window.
      {{}, {100, 100, 200, 160}, "102,160,202,162h3 200,102,202,160v4 "},
      // Dropped from a narrower button: right of the button, below the menu, right of the menu.
      {{100, 80, 140, 100}, {100, 100, 200, 160}, "140,82,142,100v4 102,160,202,162h3 200,102,202,160v4 "},
      // From a wider button: the menu's right strip continues the button's, no fading.
      {{100, 80, 240, 100}, {100, 100, 200, 160},
       "240,82,242,100v4 102,160,202,162h3 200,100,242,102h2 200,100,202,160v0 "},
      // Opened upwards (flipped): the rectangles change places.
      {{100, 160, 140, 180}, {100, 100, 200, 160},
       "200,102,202,160v4 102,180,142,182h3 140,160,202,162h2 140,160,142,180v0 "},
      // A sub-menu beside its line.
      {{100, 100, 200, 120}, {200, 96, 300, 150}, "300,98,302,150v4 102,120,200,122h1 202,150,302,152h3 "},
  };
  for (const Case& c : cases) EXPECT_EQ(ShadowText(CalcShadowParts(c.Owner, c.Window, 2)), c.Expected);
  // A fading strip smaller than the shadow is not drawn.
  EXPECT_FALSE(IsShadowPartDrawable(TdxBarShadowPartInfo{{0, 0, 1, 10}, 1, 4}, 2));
  EXPECT_TRUE(IsShadowPartDrawable(TdxBarShadowPartInfo{{0, 0, 1, 10}, 1, 0}, 2));
}

TEST_F(MenuWindowTest, OpenMenuCastsItsShadowAndClicksPassThroughIt) {
  OpenFileByKeys();
  TdxBarSubMenuControl* menu = MenuOf(File);
  ASSERT_NE(menu->Shadow(), nullptr);
  EXPECT_TRUE(menu->Shadow()->Visible());
  EXPECT_GE(menu->Shadow()->WindowCount(), 2);
  RECT window;
  GetWindowRect(menu->Handle(), &window);
  // The strip below the menu is drawn in the button-shadow colour.
  EXPECT_EQ(headless::Pixel(nullptr, (window.left + window.right) / 2, window.bottom), Rgb(GetSysColor(COLOR_BTNSHADOW)));
  HWND under = WindowFromPoint(POINT{(window.left + window.right) / 2, window.bottom});
  EXPECT_FALSE(under && dynamic_cast<TCustomControl*>(FindControl(under)) &&
               std::string(FindControl(under)->ClassName().c_str()) == "TdxBarShadowPart");
  Press(VK_ESCAPE);
  Press(VK_ESCAPE);
  EXPECT_EQ(MenuOf(File), nullptr);
}

TEST_F(MenuWindowTest, PictureOfAnOpenSubMenu) {
  Lines[0]->SetEnabled(false);
  OpenFileByKeys();  // on "Open": the disabled first line is passed over
  Press(VK_DOWN);
  Press(VK_RIGHT);
  ASSERT_TRUE(Shown(More));
  Press(VK_DOWN);
  ASSERT_TRUE(headless::SavePng(nullptr, Artifact("barcontrols-menu.png").c_str()));
}

TEST_F(MenuWindowTest, PicturesOfTheMenuInTheOtherStyles) {
  Lines[0]->SetButtonStyle(bsChecked);
  Lines[0]->SetDown(true);
  Lines[2]->SetEnabled(false);
  for (const auto& [style, name] : {std::pair{bmsStandard, "barcontrols-menu-standard.png"},
                                    std::pair{bmsOffice11, "barcontrols-menu-office11.png"},
                                    std::pair{bmsXP, "barcontrols-menu-xp.png"}}) {
    winapi::SetThemeActive(style == bmsXP);
    Manager->SetStyle(style);
    Idle();
    OpenFileByKeys();
    Press(VK_DOWN);
    ASSERT_TRUE(Shown(File));
    ASSERT_TRUE(headless::SavePng(nullptr, Artifact(name).c_str()));
    Press(VK_ESCAPE);
    Press(VK_ESCAPE);
  }
  winapi::SetThemeActive(false);
  Idle();
}

// ---- the popup menu component ------------------------------------------------------------------------------------

TEST_F(MenuWindowTest, PopupRunsModallyUntilALineIsChosenAndKeepsCommandsForLater) {
  auto* popup = New<TdxBarPopupMenu>(Form);
  popup->ItemLinks()->AddItem(Lines[0]);
  popup->ItemLinks()->AddItem(Lines[2]);
  int popups = 0, closeUps = 0;
  popup->OnPopup = TNotifyEvent([&](TObject*) { ++popups; });
  popup->OnCloseUp = TNotifyEvent([&](TObject*) { ++closeUps; });
  static int commands = 0;
  commands = 0;
  auto* target = New<TButton>(Form);
  target->SetParent(Form);
  target->OnClick = TNotifyEvent([](TObject*) { ++commands; });
  Idle();
  headless::WhenIdle([&] {
    // A second Popup while open does nothing; a command sent meanwhile waits for the menu to close.
    popup->Popup(10, 10);
    PostMessage(Form->Handle(), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED), reinterpret_cast<LPARAM>(target->Handle()));
  });
  headless::WhenIdle([&] {
    EXPECT_EQ(commands, 0);
    const RECT r = popup->ItemLinks()->Items(1)->ItemRect();
    const POINT p = popup->SubMenuControl()->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    headless::Click(p.x, p.y);
  });
  popup->Popup(400, 300);
  EXPECT_EQ(Clicked, std::vector<std::string>{"bbSave"});
  EXPECT_EQ(popups, 1);
  EXPECT_EQ(closeUps, 1);
  EXPECT_FALSE(popup->Active());
  EXPECT_EQ(popup->SubMenuControl(), nullptr);
  Idle();
  EXPECT_EQ(commands, 1);
}

TEST_F(MenuWindowTest, PopupNearTheScreenBottomOpensUpwardsAndEscapeEndsIt) {
  auto* popup = New<TdxBarPopupMenu>(Form);
  popup->ItemLinks()->AddItem(Lines[0]);
  popup->ItemLinks()->AddItem(Lines[1]);
  RECT window{};
  headless::WhenIdle([&] {
    GetWindowRect(popup->SubMenuControl()->Handle(), &window);
    headless::KeyPress(VK_ESCAPE);
  });
  popup->Popup(500, 690);
  EXPECT_EQ(window.bottom, 690);
  EXPECT_EQ(popup->SubMenuControl(), nullptr);
  EXPECT_TRUE(Clicked.empty());
}

TEST(PopupMenuWithoutManagers, RaisesTheMessage) {
  headless::Init(400, 300);
  units_test::StartCaseUnits();
  try {
    TdxBarPopupMenu* popup = New<TdxBarPopupMenu>(nullptr);
    popup->Free();
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "There are no TdxBarManagers available");
  }
  units_test::FinishCaseUnits();
  headless::Shutdown();
}

}  // namespace

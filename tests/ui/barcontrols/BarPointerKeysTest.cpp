// The pointer and the keys over bar windows on the headless backend: the text cursor over the edit part of
// edit and combo items (and, while one is typed into, over no other item), the pointer passing by or leaving
// without ending the typing, Up and Down in a menu the mouse opened, the application's hint from the lines of
// a popup menu shown for no window of its own, and the expand button of a recent-items menu while one of its
// lines is typed into.

#include "BarControlsSupport.h"
#include "forms/ExtCtrls.h"
#include "rtl/ScopeExit.h"
#include "ui/barcontrols/dxBarSubMenu.h"

using namespace barcontrols_test;

namespace {

class BarPointerKeysTest : public ToolbarTest {
protected:
  void SetUp() override {
    ToolbarTest::SetUp();
    Edit = Make<TdxBarEdit>("eName", "Name");
    Edit->SetWidth(120);
    Combo = Make<TdxBarCombo>("cbFruit", "Fruit");
    Combo->SetWidth(120);
    for (const char* line : {"apple", "banana"}) Combo->Items()->Add(line);
    Go = Button("bbGo", "Go");
    Bar = Toolbar("Edits", {Edit, Combo, Go});
    MoveTo(POINT{600, 400});
  }
  static void MoveTo(POINT P) {
    headless::MouseMove(P.x, P.y);
    Idle();
  }
  static void Wait(uint32_t AMs) {
    headless::AdvanceClock(AMs);
    Idle();
  }
  static void Press(int AKey) {
    headless::KeyPress(AKey);
    Idle();
  }
  static bool Shows(TCursor ACursor) { return GetCursor() == Screen->Cursors(ACursor); }
  static const char* CursorName() {
    return Shows(crIBeam) ? "the text cursor" : Shows(crDefault) ? "the arrow" : "another cursor";
  }
  // A point of a link's rectangle at a fraction of its width, in screen coordinates.
  static POINT Along(TCustomdxBarControl* AWindow, TdxBarItemLink* ALink, double AFraction) {
    const RECT r = ALink->ItemRect();
    return AWindow->ClientToScreen(
        POINT{r.left + static_cast<LONG>((r.right - r.left) * AFraction), (r.top + r.bottom) / 2});
  }
  TdxBarEdit* Edit = nullptr;
  TdxBarCombo* Combo = nullptr;
  TdxBarButton* Go = nullptr;
  TdxBar* Bar = nullptr;
};

TEST_F(BarPointerKeysTest, TheTextCursorShowsOverTheEditPartOfEditItemsOnly) {
  TdxBarControl* window = Window(Bar);
  struct Case {
    const char* Where;
    int Link;
    double Fraction;
    bool Enabled;
    TCursor Expected;
  };
  // From place to place along the bar: each case follows one that shows the other cursor.
  const Case cases[] = {
      {"the edit's text", 0, 0.5, true, crIBeam},
      {"the combo's drop-down button", 1, 0.97, true, crDefault},
      {"the combo's text", 1, 0.3, true, crIBeam},
      {"a button", 2, 0.5, true, crDefault},
      {"the edit's text once more", 0, 0.6, true, crIBeam},
      {"a disabled edit's text", 0, 0.4, false, crDefault},
      {"the edit's text enabled again", 0, 0.5, true, crIBeam},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Where);
    Edit->SetEnabled(c.Enabled);
    Idle();
    MoveTo(Along(window, Bar->ItemLinks()->Items(c.Link), c.Fraction));
    EXPECT_TRUE(Shows(c.Expected)) << "the pointer shows " << CursorName();
    EXPECT_EQ(window->Cursor(), c.Expected);
  }
}

TEST_F(BarPointerKeysTest, WhileAnEditIsTypedIntoThePointerPassesByWithoutEndingIt) {
  TdxBarControl* window = Window(Bar);
  headless::Click(Along(window, Bar->ItemLinks()->Items(0), 0.5).x, Along(window, Bar->ItemLinks()->Items(0), 0.5).y);
  Idle();
  auto* edit = dynamic_cast<TdxBarWinControl*>(Control(Bar, 0));
  ASSERT_TRUE(edit && edit->IsEditing());
  headless::TypeText("ab");
  Idle();
  // Over the combo's text the pointer is no text cursor now: the edit being typed into has the keys.
  MoveTo(Along(window, Bar->ItemLinks()->Items(1), 0.3));
  EXPECT_TRUE(Shows(crDefault)) << "over another edit item the pointer shows " << CursorName();
  MoveTo(Along(window, Bar->ItemLinks()->Items(2), 0.5));
  MoveTo(POINT{600, 400});  // off the bar
  Wait(100);
  EXPECT_TRUE(edit->IsEditing()) << "the pointer took the typing away";
  EXPECT_EQ(window->SelectedControl(), edit);
  EXPECT_EQ(GetFocus(), edit->InnerHandle());
  headless::TypeText("c");
  Idle();
  EXPECT_EQ(edit->GetInnerText(), "abc");
  // A press elsewhere ends it, as before.
  const POINT go = Along(window, Bar->ItemLinks()->Items(2), 0.5);
  headless::Click(go.x, go.y);
  Idle();
  EXPECT_FALSE(edit->IsEditing());
}

// ---- menus -----------------------------------------------------------------------------------------------------------

class MenuPointerKeysTest : public BarPointerKeysTest {
protected:
  void SetUp() override {
    BarPointerKeysTest::SetUp();
    File = Make<TdxBarSubItem>("bsFile", "&File");
    Find = Make<TdxBarEdit>("eFind", "Find");
    Find->SetWidth(80);
    File->ItemLinks()->AddItem(Find);
    for (const char* name : {"bbNew", "bbOpen", "bbSave", "bbQuit"}) Lines.push_back(Button(name, name + 2));
    Lines[3]->SetEnabled(false);
    for (TdxBarButton* line : Lines) File->ItemLinks()->AddItem(line);
    MainMenu = Toolbar("Main", {File});
    MainMenu->SetIsMainMenu(true);
    Idle();
  }
  TdxBarSubMenuControl* FileMenu() const { return AsSubMenu(File->ItemLinks()->BarControl()); }
  void OpenFileByClick() {
    const POINT p = Centre(MainMenu, 0);
    MoveTo(p);
    headless::Click(p.x, p.y);
    Idle();
  }
  void CloseMenus() {
    Press(VK_ESCAPE);
    Press(VK_ESCAPE);
    MoveTo(POINT{600, 400});
    Wait(100);  // the bar learns that the pointer left it
    ASSERT_EQ(GetActiveBarControl(), nullptr);
  }
  TdxBarSubItem* File = nullptr;
  TdxBarEdit* Find = nullptr;
  std::vector<TdxBarButton*> Lines;
  TdxBar* MainMenu = nullptr;
};

TEST_F(MenuPointerKeysTest, TheTextCursorShowsOverTheEditPartOfAMenuLineNotOverItsCaption) {
  OpenFileByClick();
  TdxBarSubMenuControl* menu = FileMenu();
  ASSERT_TRUE(menu && IsWindowVisible(menu->Handle()));
  TdxBarItemLink* find = File->ItemLinks()->Items(0);
  MoveTo(Along(menu, find, 0.1));
  EXPECT_TRUE(Shows(crDefault)) << "over the caption the pointer shows " << CursorName();
  MoveTo(Along(menu, find, 0.8));
  EXPECT_TRUE(Shows(crIBeam)) << "over the edit part the pointer shows " << CursorName();
  MoveTo(Along(menu, File->ItemLinks()->Items(1), 0.8));
  EXPECT_TRUE(Shows(crDefault)) << "over a plain line the pointer shows " << CursorName();
}

// A menu the mouse opened has no line selected: Down comes in from the top, Up from the bottom (the last
// enabled line), as desktop menus do; once a line is selected the keys move from it.
TEST_F(MenuPointerKeysTest, UpAndDownInAMenuTheMouseOpenedStartFromTheBottomAndTheTop) {
  struct Case {
    int Key;
    int Expected;  // the link selected
  };
  for (const Case c : {Case{VK_UP, 3}, Case{VK_DOWN, 0}}) {
    SCOPED_TRACE(c.Key == VK_UP ? "Up" : "Down");
    Wait(1000);  // a press at the place of the last one is no double click
    OpenFileByClick();
    TdxBarSubMenuControl* menu = FileMenu();
    ASSERT_TRUE(menu && IsWindowVisible(menu->Handle()));
    ASSERT_EQ(menu->SelectedControl(), nullptr);
    Press(c.Key);
    EXPECT_EQ(menu->SelectedControl(), File->ItemLinks()->Items(c.Expected)->Control());
    Press(VK_UP);
    EXPECT_EQ(menu->SelectedControl(), File->ItemLinks()->Items(c.Expected == 0 ? 3 : 2)->Control())
        << "from a selected line Up goes to the one above it (wrapping round)";
    ASSERT_NO_FATAL_FAILURE(CloseMenus());
  }
}

TEST_F(MenuPointerKeysTest, LinesOfAPopupMenuShownForNoWindowGiveTheApplicationTheirHint) {
  Lines[0]->SetHint("New file|Makes a new file");
  Lines[1]->SetHint("Open|Opens a file from the disk");
  auto* more = Make<TdxBarSubItem>("bsMore", "More");
  TdxBarButton* deep = Button("bbDeep", "Deep");
  deep->SetHint("Deep|A line of a sub-menu");
  more->ItemLinks()->AddItem(deep);
  auto* panel = New<TPanel>(Form);
  panel->SetParent(Form);
  panel->SetBounds(10, 150, 100, 60);
  Idle();
  std::vector<String> heard;
  Application->OnHint = TNotifyEvent([&](TObject*) { heard.push_back(Application->Hint()); });
  ScopeExit restore([] {
    Application->OnHint = TNotifyEvent();
    Application->SetHint(String());
  });
  struct Case {
    const char* Owner;
    TComponent* Component;
    bool Tells;
  };
  for (const Case c : {Case{"the form", Form, true}, Case{"a panel", panel, false}}) {
    SCOPED_TRACE(c.Owner);
    Application->SetHint("before");
    heard.clear();
    auto* popup = New<TdxBarPopupMenu>(c.Component);
    popup->ItemLinks()->AddItem(Lines[0]);
    popup->ItemLinks()->AddItem(Lines[1]);
    popup->ItemLinks()->AddItem(more);
    std::vector<String> seen;
    auto lineCentre = [](TCustomdxBarControl* AWindow, TdxBarItemLinks* ALinks, int AIndex) {
      const RECT r = ALinks->Items(AIndex)->ItemRect();
      return AWindow->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    };
    // The popup runs its own loop: each step runs when that loop waits for input.
    auto moveTo = [](POINT P) { headless::MouseMove(P.x, P.y); };
    headless::WhenIdle([&] { moveTo(lineCentre(popup->SubMenuControl(), popup->ItemLinks(), 1)); });
    headless::WhenIdle([&] {
      seen.push_back(Application->Hint());
      moveTo(lineCentre(popup->SubMenuControl(), popup->ItemLinks(), 0));
    });
    headless::WhenIdle([&] {
      seen.push_back(Application->Hint());
      // The sub-menu of a line opens after the delay; its lines count as the popup's own.
      moveTo(lineCentre(popup->SubMenuControl(), popup->ItemLinks(), 2));
    });
    headless::WhenIdle([] { headless::AdvanceClock(500); });
    headless::WhenIdle([&] {
      TCustomdxBarControl* sub = more->ItemLinks()->BarControl();
      if (sub && sub->HandleAllocated() && IsWindowVisible(sub->Handle()))
        moveTo(lineCentre(sub, more->ItemLinks(), 0));
    });
    headless::WhenIdle([&] {
      if (more->ItemLinks()->BarControl()) seen.push_back(Application->Hint());
      headless::KeyPress(VK_ESCAPE);
    });
    headless::WhenIdle([] { headless::KeyPress(VK_ESCAPE); });
    popup->Popup(300, 150);
    headless::ClearIdleSteps();
    popup->Free();
    ASSERT_EQ(seen.size(), 3u) << "the sub-menu did not open";
    if (c.Tells) {
      EXPECT_EQ(seen[0], "Opens a file from the disk");
      EXPECT_EQ(seen[1], "Makes a new file");
      EXPECT_EQ(seen[2], "A line of a sub-menu");
      EXPECT_FALSE(heard.empty()) << "the application's OnHint did not run";
    } else {
      for (const String& s : seen) EXPECT_EQ(s, "before");
      EXPECT_TRUE(heard.empty());
    }
  }
  // A menu of the main menu bar is no popup menu: its lines leave the application's hint alone.
  Application->SetHint("before");
  OpenFileByClick();
  MoveTo(Along(FileMenu(), File->ItemLinks()->Items(2), 0.5));
  EXPECT_EQ(Application->Hint(), "before");
}

class RecentItemsPointerKeysTest : public MenuPointerKeysTest {
protected:
  void SetUp() override {
    MenuPointerKeysTest::SetUp();
    Manager->SetMenusShowRecentItemsFirst(true);
    File->ItemLinks()->Items(3)->SetMostRecentlyUsed(false);
    File->ItemLinks()->Items(4)->SetMostRecentlyUsed(false);
    Idle();
  }
  POINT ExpandButtonCentre() const {
    const RECT b = FileMenu()->GetExpandButtonRect();
    return FileMenu()->ClientToScreen(POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2});
  }
  bool Collapsed() const { return File->ItemLinks()->VisibleItemCount() < File->ItemLinks()->Count(); }
};

// While the find line of a collapsed recent-items menu is typed into, the expand button stays as it is: the
// pointer on it does not light it up, explain it or (after a second) expand the menu under the typing, and
// neither does the delay that lights it up after the last change of the selection. Once the typing ends the
// button answers the pointer again.
TEST_F(RecentItemsPointerKeysTest, ExpandButtonStaysNormalWhileALineIsTypedInto) {
  for (const bool afterDelay : {false, true}) {
    SCOPED_TRACE(afterDelay ? "menus expand after a delay" : "menus expand on request");
    Manager->SetShowFullMenusAfterDelay(afterDelay);
    OpenFileByClick();
    TdxBarSubMenuControl* menu = FileMenu();
    ASSERT_TRUE(menu && menu->HasMark());
    const POINT find = Along(menu, File->ItemLinks()->Items(0), 0.8);
    MoveTo(find);
    headless::Click(find.x, find.y);
    Idle();
    auto* edit = dynamic_cast<TdxBarWinControl*>(File->ItemLinks()->Items(0)->Control());
    ASSERT_TRUE(edit && edit->IsEditing());
    Wait(4500);  // the delay after the selection changed
    EXPECT_EQ(menu->MarkState(), 0);
    MoveTo(ExpandButtonCentre());
    EXPECT_EQ(menu->MarkState(), 0) << "the pointer lit the button up";
    Wait(1500);
    EXPECT_FALSE(IsBarHintVisible()) << "the button explained itself";
    EXPECT_TRUE(Collapsed()) << "the menu expanded under the typing";
    EXPECT_EQ(menu->MarkState(), 0);
    EXPECT_TRUE(edit->IsEditing());
    headless::TypeText("x");
    Idle();
    EXPECT_EQ(edit->GetInnerText(), "x");
    // Escape ends the typing and leaves the line selected: the button answers the pointer again.
    Press(VK_ESCAPE);
    ASSERT_FALSE(edit->IsEditing());
    MoveTo(Along(menu, File->ItemLinks()->Items(1), 0.5));
    MoveTo(ExpandButtonCentre());
    EXPECT_EQ(menu->MarkState(), 1);
    Wait(1001);
    if (afterDelay)
      EXPECT_FALSE(Collapsed()) << "resting on the button expands the menu";
    else
      EXPECT_TRUE(IsBarHintVisible()) << "resting on the button explains it";
    ASSERT_NO_FATAL_FAILURE(CloseMenus());
  }
}

// The delay after the last change of the selection lights the expand button up to point at the rest of the
// menu; it expands the menu only when the pointer rests on the button.
TEST_F(RecentItemsPointerKeysTest, ButtonLitByTheDelayExpandsOnlyUnderThePointer) {
  Manager->SetShowFullMenusAfterDelay(true);
  OpenFileByClick();
  TdxBarSubMenuControl* menu = FileMenu();
  ASSERT_TRUE(menu && menu->HasMark());
  MoveTo(Along(menu, File->ItemLinks()->Items(1), 0.5));
  ASSERT_EQ(menu->SelectedControl(), File->ItemLinks()->Items(1)->Control());
  Wait(4010);
  EXPECT_EQ(menu->MarkState(), 1);
  Wait(3000);
  EXPECT_TRUE(Collapsed()) << "expanded with the pointer away from the button";
  // The pointer on the menu's lines puts the button back; resting on it then expands the menu.
  MoveTo(Along(menu, File->ItemLinks()->Items(2), 0.5));
  EXPECT_EQ(menu->MarkState(), 0);
  MoveTo(ExpandButtonCentre());
  Wait(999);
  EXPECT_TRUE(Collapsed());
  Wait(2);
  EXPECT_FALSE(Collapsed());
}

}  // namespace

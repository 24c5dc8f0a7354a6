// The sub-menu editor: a caption bar with the menu of a sub-item or of a popup menu below it, the menu
// following the caption bar, links dragged into the menu, and the ways the editor goes.

#include <gtest/gtest.h>

#include "BarControlsSupport.h"
#include "ui/barcontrols/dxBarCustForm.h"
#include "ui/barcontrols/dxBarItems.h"
#include "ui/barcontrols/dxBarPopupMenuEd.h"
#include "ui/barcontrols/dxBarSubMenu.h"
#include "ui/bars/dxBarCommon.h"

namespace {

using barcontrols_test::ToolbarTest;

// Drives the editor through OpenSubMenuEditor, simulated mouse input and plain window messages,
// then reads back screen rectangles, item captions and the bar control of the edited links. SetUp
// gives every test a tool bar with the sub-item Tools before the button Paste, and two buttons
// inside Tools. The helpers look the editor up again at each call, so they notice when it goes or
// its menu is closed. Idle runs after a step so that its effects are in place before they are
// checked.
class SubMenuEditorTest : public ToolbarTest {
protected:
  void SetUp() override {
    ToolbarTest::SetUp();
    Tools = Make<TdxBarSubItem>("bbTools", "Сервис");
    Tools->ItemLinks()->AddItem(Button("bbOptions", "Параметры"));
    Tools->ItemLinks()->AddItem(Button("bbBackup", "Резервная копия"));
    Paste = Button("bbPaste", "Вставить");
    // The order matters: the tests address Tools as link 0 of the bar and Paste as link 1.
    Bar = Toolbar("Edit", {Tools, Paste});
  }
  void TearDown() override {
    // A test may end with the editor open or already gone, so it is looked up afresh here, and it
    // is freed while the manager and the base fixture are still in place.
    if (TdxBarSubMenuEditor* editor = GetSubMenuEditor()) editor->Free();
    Manager->SetCustomizing(false);
    Idle();
    ToolbarTest::TearDown();
  }
  static TdxBarSubMenuEditor* Editor() { return GetSubMenuEditor(); }
  // Null has two meanings here: no editor at all, or an editor whose menu is closed. A test that
  // needs to tell them apart also checks Editor().
  static TCustomdxBarControl* Menu() { return Editor() ? Editor()->MenuWindow() : nullptr; }
  // Gives the outer rectangle in screen coordinates, so the editor and its menu, two separate
  // windows, can be compared directly.
  static RECT WindowRect(TWinControl* AControl) {
    RECT r{};
    GetWindowRect(AControl->Handle(), &r);
    return r;
  }
  // Keeps the order of the links, so one comparison checks both which items are there and where a
  // drop put them.
  static std::vector<std::string> Captions(TdxBarItemLinks* ALinks) {
    std::vector<std::string> result;
    for (int32_t i = 0; i < ALinks->Count(); ++i) result.push_back(ALinks->Items(i)->Item()->Caption().c_str());
    return result;
  }
  // The screen centre of a line of the editor's menu.
  static POINT LineCentre(int32_t AIndex) {
    // Needs an open menu: the item rectangle is in client coordinates and Menu() converts it to
    // the screen.
    const RECT r = Editor()->ItemLinks()->Items(AIndex)->ItemRect();
    return Menu()->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  }
  // A screen point on the editor's caption bar answering AHit to the hit test.
  static POINT CaptionPoint(LRESULT AHit) {
    const RECT r = WindowRect(Editor());
    const int y = (r.top + r.bottom) / 2;
    // Scans the middle row from right to left and stops at the first match. The right edge is
    // exclusive: for a window from 100 to 300 the points tried are 299 down to 101. For HTCAPTION
    // this yields the rightmost caption point.
    for (int x = r.right - 1; x > r.left; --x)
      if (SendMessage(Editor()->Handle(), WM_NCHITTEST, 0, MAKELPARAM(x, y)) == AHit) return POINT{x, y};
    // Marks the test as failed but lets it run on, because the function has to return a point; the
    // corner below is only a filler.
    ADD_FAILURE() << "no point with hit code " << AHit;
    return POINT{r.left, r.top};
  }
  TdxBarSubItem* Tools = nullptr;
  TdxBarButton* Paste = nullptr;
  TdxBar* Bar = nullptr;
};

TEST_F(SubMenuEditorTest, OpensTheMenuOfASubItemBelowACaptionBarWhileCustomizing) {
  OpenSubMenuEditor(Tools->ItemLinks());
  Idle();
  ASSERT_NE(Editor(), nullptr);
  EXPECT_TRUE(Manager->IsCustomizing());
  ASSERT_NE(GetCustomizingForm(), nullptr);
  EXPECT_EQ(GetCustomizingForm()->Tabs->TabIndex(), 1);  // the commands page
  EXPECT_EQ(Editor()->Caption(), "Sub-menu Editor");
  EXPECT_TRUE(IsWindowVisible(Editor()->Handle()));
  // The window is all frame and caption, so its outer bottom edge is where the menu begins.
  EXPECT_EQ(Editor()->ClientHeight(), 0);
  EXPECT_EQ(GetWindow(Editor()->Handle(), GW_OWNER), Form->Handle());
  const LONG_PTR style = GetWindowLongPtr(Editor()->Handle(), GWL_STYLE);
  // WS_CAPTION consists of two bits, so the masked value is compared with the whole set instead of
  // being tested for non-zero.
  EXPECT_EQ(style & (WS_POPUP | WS_CAPTION | WS_SYSMENU), WS_POPUP | WS_CAPTION | WS_SYSMENU);
  ASSERT_NE(Menu(), nullptr);
  EXPECT_EQ(Menu(), Tools->ItemLinks()->BarControl());
  EXPECT_TRUE(IsWindowVisible(Menu()->Handle()));
  const RECT editor = WindowRect(Editor()), menu = WindowRect(Menu());
  EXPECT_EQ(menu.left, editor.left);
  // Bottom is exclusive, so equality means the menu touches the editor with neither a gap nor an
  // overlap.
  EXPECT_EQ(menu.top, editor.bottom);
  EXPECT_EQ(editor.right - editor.left, menu.right - menu.left);
  EXPECT_EQ(Menu()->ItemLinks()->VisibleItemCount(), 2);
  EXPECT_TRUE(headless::SavePng(nullptr, Artifact("barcontrols-submenu-editor.png").c_str()));
  // A second call for the same links keeps the one editor and its menu.
  TdxBarSubMenuEditor* first = Editor();
  TCustomdxBarControl* firstMenu = Menu();
  OpenSubMenuEditor(Tools->ItemLinks());
  Idle();
  EXPECT_EQ(Editor(), first);
  EXPECT_EQ(Menu(), firstMenu);
}

TEST_F(SubMenuEditorTest, MenuFollowsTheMovedEditorAndTheEditorKeepsItsSize) {
  OpenSubMenuEditor(Tools->ItemLinks());
  Idle();
  ASSERT_NE(Menu(), nullptr);
  const RECT before = WindowRect(Editor());
  // Only the position changes; width and height are passed on as they were.
  Editor()->SetBounds(before.left + 37, before.top + 21, before.right - before.left, before.bottom - before.top);
  Idle();
  const RECT editor = WindowRect(Editor()), menu = WindowRect(Menu());
  EXPECT_EQ(editor.left, before.left + 37);
  EXPECT_EQ(menu.left, editor.left);
  EXPECT_EQ(menu.top, editor.bottom);
  EXPECT_TRUE(IsWindowVisible(Menu()->Handle()));
  MINMAXINFO info{};
  // Starts with a large maximum, so a handler that left the structure alone would fail below with
  // 0 and 2000.
  info.ptMaxTrackSize = POINT{2000, 2000};
  SendMessage(Editor()->Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  // Equal minimum and maximum leave no room for sizing: the width is tied to the menu, the height
  // to the caption bar.
  EXPECT_EQ(info.ptMinTrackSize.x, menu.right - menu.left);
  EXPECT_EQ(info.ptMaxTrackSize.x, menu.right - menu.left);
  EXPECT_EQ(info.ptMinTrackSize.y, editor.bottom - editor.top);
  EXPECT_EQ(info.ptMaxTrackSize.y, editor.bottom - editor.top);
}

TEST_F(SubMenuEditorTest, ButtonDraggedOntoTheClosedMenuOpensItAndIsLinkedWhereDroppedAndDraggedOffGoes) {
  OpenSubMenuEditor(Tools->ItemLinks());
  Idle();
  // In the upper half of the second line: the drop goes before it.
  const RECT second = Editor()->ItemLinks()->Items(1)->ItemRect();
  // Worked out while the menu is still open, as Menu() is null after CloseMenu. The point stays
  // good because the menu reopens at the same place below the unmoved editor.
  const POINT between = Menu()->ClientToScreen(POINT{(second.left + second.right) / 2, second.top + 3});
  Editor()->CloseMenu();
  Idle();
  ASSERT_EQ(Menu(), nullptr);
  // Over the caption bar the menu opens again; dropped on its second line with Ctrl held, a copy of the
  // button's link goes there and the menu stays open.
  const POINT caption = CaptionPoint(HTCAPTION);
  // The caption has to come before the drop point in the path: until the pointer has been there,
  // no menu lies under the last point.
  DragLink(Centre(Bar, 1), {POINT{Centre(Bar, 1).x + 10, Centre(Bar, 1).y + 10}, caption, between}, true);
  ASSERT_NE(Menu(), nullptr);
  EXPECT_EQ(Captions(Tools->ItemLinks()), (std::vector<std::string>{"Параметры", "Вставить", "Резервная копия"}));
  EXPECT_EQ(Captions(Bar->ItemLinks()), (std::vector<std::string>{"Сервис", "Вставить"}));
  EXPECT_EQ(Menu()->ItemLinks()->VisibleItemCount(), 3);
  // Dragged off the menu onto nothing, the line goes again.
  const POINT added = LineCentre(1);
  // Without Ctrl this time, so the link itself is dragged and not a copy.
  DragLink(added, {POINT{added.x + 10, added.y + 10}, Form->ClientToScreen(POINT{300, 200})});
  EXPECT_EQ(Captions(Tools->ItemLinks()), (std::vector<std::string>{"Параметры", "Резервная копия"}));
  EXPECT_FALSE(Manager->IsDraggingItem());
}

TEST_F(SubMenuEditorTest, MenuOfASubItemThatForbidsCustomizingTakesNoDrop) {
  Tools->SetAllowCustomizing(false);
  OpenSubMenuEditor(Tools->ItemLinks());
  Idle();
  ASSERT_NE(Menu(), nullptr);
  const POINT line = LineCentre(1);
  // Ctrl is held as in the accepted drop of the previous test, so the refusal comes from the
  // sub-item's setting. The menu still opens; it just takes nothing.
  DragLink(Centre(Bar, 1), {POINT{Centre(Bar, 1).x + 10, Centre(Bar, 1).y + 10}, line}, true);
  EXPECT_EQ(Captions(Tools->ItemLinks()), (std::vector<std::string>{"Параметры", "Резервная копия"}));
  EXPECT_EQ(Captions(Bar->ItemLinks()), (std::vector<std::string>{"Сервис", "Вставить"}));
}

TEST_F(SubMenuEditorTest, SubItemDraggedOverItsOwnEditorLeavesItsMenuClosed) {
  OpenSubMenuEditor(Tools->ItemLinks());
  Idle();
  Editor()->CloseMenu();
  Idle();
  const POINT caption = CaptionPoint(HTCAPTION);
  const POINT away = Form->ClientToScreen(POINT{300, 200});
  // Link 0 is Tools itself, whose links are being edited; dropping it in that menu would nest it
  // in itself. Pausing on the caption, which opens the menu for another button, must therefore do
  // nothing.
  DragLink(Centre(Bar, 0), {POINT{Centre(Bar, 0).x + 10, Centre(Bar, 0).y + 10}, caption, away});
  EXPECT_EQ(Menu(), nullptr);
  // Activated again (outside any drag) it opens.
  ASSERT_NE(Editor(), nullptr);
  SendMessage(Editor()->Handle(), CM_ACTIVATE, 0, 0);
  EXPECT_NE(Menu(), nullptr);
}

TEST_F(SubMenuEditorTest, CaptionPressKeepsTheMenuAndTheCloseBoxClosesTheMenuFirstThenTheEditor) {
  OpenSubMenuEditor(Tools->ItemLinks());
  Idle();
  ASSERT_NE(Menu(), nullptr);
  const POINT caption = CaptionPoint(HTCAPTION);
  headless::AdvanceClock(1000);
  headless::Click(caption.x, caption.y);
  Idle();
  ASSERT_NE(Menu(), nullptr);
  EXPECT_TRUE(IsWindowVisible(Menu()->Handle()));
  EXPECT_EQ(WindowRect(Menu()).top, WindowRect(Editor()).bottom);
  const POINT close = CaptionPoint(HTCLOSE);
  // Moves the clock on so that this press does not pair with the click above into a double click.
  headless::AdvanceClock(1000);
  headless::MouseMove(close.x, close.y);
  // Press and release are sent separately so the state between them can be checked.
  headless::MouseDown();
  Idle();
  // The press alone takes the menu away; the editor goes on the release.
  EXPECT_EQ(Tools->ItemLinks()->BarControl(), nullptr);
  ASSERT_NE(Editor(), nullptr);
  headless::MouseUp();
  Idle();
  EXPECT_EQ(Editor(), nullptr);
  // Asked of the links, since Menu() would be null anyway once the editor is gone.
  EXPECT_EQ(Tools->ItemLinks()->BarControl(), nullptr);
  EXPECT_EQ(Captions(Tools->ItemLinks()), (std::vector<std::string>{"Параметры", "Резервная копия"}));
}

TEST_F(SubMenuEditorTest, FreeingTheSubItemTakesTheEditorAway) {
  OpenSubMenuEditor(Tools->ItemLinks());
  Idle();
  ASSERT_NE(Menu(), nullptr);
  Tools->Free();
  // The object is gone, so the fixture must not keep a dangling pointer to it.
  Tools = nullptr;
  Idle();
  EXPECT_EQ(Editor(), nullptr);
}

TEST_F(SubMenuEditorTest, EditsTheLinksOfAPopupMenuAndSwitchesBetweenLinks) {
  auto* popup = New<TdxBarPopupMenu>(Form);
  // The same Paste is also on the tool bar: an item can be linked from several places.
  popup->ItemLinks()->AddItem(Paste);
  OpenSubMenuEditor(Tools->ItemLinks());
  Idle();
  TCustomdxBarControl* toolsMenu = Menu();
  ASSERT_NE(toolsMenu, nullptr);
  // Switches without closing first; the old links must give up their bar control and the editor
  // must take the width of the new menu.
  OpenSubMenuEditor(popup->ItemLinks());
  Idle();
  EXPECT_EQ(Tools->ItemLinks()->BarControl(), nullptr);
  ASSERT_NE(Menu(), nullptr);
  EXPECT_EQ(Menu(), popup->ItemLinks()->BarControl());
  EXPECT_EQ(Menu()->ItemLinks()->VisibleItemCount(), 1);
  const RECT editor = WindowRect(Editor()), menu = WindowRect(Menu());
  EXPECT_EQ(menu.top, editor.bottom);
  EXPECT_EQ(editor.right - editor.left, menu.right - menu.left);
  popup->Free();
  Idle();
  EXPECT_EQ(Editor(), nullptr);
}

TEST_F(SubMenuEditorTest, HidesAndShowsWithTheFormAndGoesWhenCustomizingEnds) {
  OpenSubMenuEditor(Tools->ItemLinks());
  Idle();
  ASSERT_NE(Menu(), nullptr);
  Form->Hide();
  Idle();
  // Hiding the form only hides the editor; the object stays, ready to be shown again.
  ASSERT_NE(Editor(), nullptr);
  EXPECT_FALSE(IsWindowVisible(Editor()->Handle()));
  Form->Show();
  Idle();
  EXPECT_TRUE(IsWindowVisible(Editor()->Handle()));
  // Coming back with the form must not make the editor the active window.
  EXPECT_NE(GetActiveWindow(), Editor()->Handle());
  Manager->SetCustomizing(false);
  Idle();
  EXPECT_EQ(Editor(), nullptr);
  EXPECT_EQ(Tools->ItemLinks()->BarControl(), nullptr);
}

}  // namespace

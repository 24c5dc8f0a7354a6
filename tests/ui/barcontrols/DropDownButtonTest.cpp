// A drop-down button's menu: opened by the arrow part or by the keyboard, it hangs from the button (joined
// frame and one shadow where the style draws them), runs in the bars' menu chain rather than a loop of its
// own, selects its first line when the keyboard opened it, and hands the bar back as the way it closed
// asks. Pictures of the joined menu in every style.

#include "BarControlsSupport.h"
#include "rtl/ScopeExit.h"
#include "ui/barcontrols/dxBarShadow.h"
#include "ui/barcontrols/dxBarSubMenu.h"
#include "ui/base/cxClasses.h"

using namespace barcontrols_test;

namespace {

class DropDownButtonTest : public ToolbarTest {
protected:
  void SetUp() override {
    ToolbarTest::SetUp();
    Popup = New<TdxBarPopupMenu>(Form);
    for (const char* name : {"bbPasteText", "bbPasteSpecial", "bbPasteLink"}) {
      TdxBarButton* line = Button(name, name);
      line->OnClick = TNotifyEvent([this, name](TObject*) { Clicked.push_back(name); });
      Popup->ItemLinks()->AddItem(line);
    }
    Popup->ItemLinks()->Items(0)->Item()->SetCaption("Текст");
    Popup->ItemLinks()->Items(1)->Item()->SetCaption("Специальная вставка...");
    Popup->ItemLinks()->Items(2)->Item()->SetCaption("Ссылка");
    Popup->OnPopup = TNotifyEvent([this](TObject*) { ++Popups; });
    Paste = Button("bbPaste", "Вставить");
    Paste->SetButtonStyle(bsDropDown);
    Paste->SetDropDownMenu(Popup);
    Paste->OnClick = TNotifyEvent([this](TObject*) { Clicked.push_back("bbPaste"); });
    Bar = Toolbar("Edit", {Button("bbCut", "Вырезать"), Paste, Button("bbCopy", "Копировать")});
  }
  TdxBarSubMenuControl* Menu() const { return AsSubMenu(Popup->SubMenuControl()); }
  TdxBarButtonControl* PasteControl() const { return dynamic_cast<TdxBarButtonControl*>(Control(Bar, 1)); }
  // The button's rectangle on the screen.
  RECT PasteRect() const {
    RECT r = ItemRect(Bar, 1);
    const POINT tl = Window(Bar)->ClientToScreen(POINT{r.left, r.top});
    OffsetRect(&r, tl.x - r.left, tl.y - r.top);
    return r;
  }
  POINT ArrowPoint() const {
    const RECT r = PasteRect();
    return POINT{r.right - 4, (r.top + r.bottom) / 2};
  }
  POINT FacePoint() const {
    const RECT r = PasteRect();
    return POINT{r.left + 4, (r.top + r.bottom) / 2};
  }
  // A press and a release, apart from the last one (no double click).
  static void Press(POINT P) {
    headless::AdvanceClock(1000);
    headless::MouseMove(P.x, P.y);
    headless::MouseDown();
    Idle();
  }
  static void Release() {
    headless::MouseUp();
    Idle();
  }
  static void Key(int AKey) {
    headless::KeyPress(AKey);
    Idle();
  }
  static RECT WindowRect(TCustomdxBarControl* AWindow) {
    RECT r{};
    GetWindowRect(AWindow->Handle(), &r);
    return r;
  }
  TdxBarItemControl* Line(int AIndex) const { return Popup->ItemLinks()->Items(AIndex)->Control(); }

  TdxBarPopupMenu* Popup = nullptr;
  TdxBarButton* Paste = nullptr;
  TdxBar* Bar = nullptr;
  std::vector<std::string> Clicked;
  int Popups = 0;
};

// The arrow part opens the menu below the button, joined to it, and the press returns with the menu open:
// the menu runs in the bars' chain. A line chosen runs its command and closes the menu and the bar's menu
// mode.
TEST_F(DropDownButtonTest, ArrowPartOpensTheMenuJoinedToTheButton) {
  Press(ArrowPoint());
  Release();
  TdxBarSubMenuControl* menu = Menu();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(IsWindowVisible(menu->Handle()));
  EXPECT_TRUE(Popup->Active());
  EXPECT_EQ(Popups, 1);
  EXPECT_TRUE(Clicked.empty());  // the arrow does not click the button
  EXPECT_EQ(GetActiveBarControl(), menu);
  EXPECT_EQ(menu->DropDownControl, Control(Bar, 1));
  EXPECT_TRUE(PasteControl()->DroppedDown());
  EXPECT_EQ(PasteControl()->GetSubMenuControl(), menu);
  EXPECT_EQ(menu->SelectedControl(), nullptr);  // the mouse opened it: no line chosen yet
  // Hanging from the button: its rectangle is the owner rectangle in the tool bar, and the menu's top edge
  // lies on the button's bottom edge from the button's left.
  const RECT button = PasteRect();
  const RECT owner = menu->OwnerRect();
  EXPECT_TRUE(EqualRect(&owner, &button));
  EXPECT_EQ(menu->GetAnchorControl(), Window(Bar));
  const RECT w = WindowRect(menu);
  EXPECT_EQ(w.left, button.left);
  EXPECT_EQ(w.top, button.bottom);
  EXPECT_TRUE(menu->IsAttachedToOwnerRect());
  // The shared edge stays open in the menu's frame: the pixel above the button's middle is not the frame's.
  const uint32_t joint = headless::Pixel(nullptr, (button.left + button.right) / 2, w.top);
  const uint32_t frame = headless::Pixel(nullptr, w.right - 3, w.top);
  EXPECT_NE(joint, frame);
  // One shadow for the two: a strip right of the button down to the menu, then along the menu.
  ASSERT_NE(menu->Shadow(), nullptr);
  EXPECT_TRUE(menu->Shadow()->Visible());
  const auto expected = CalcShadowParts(button, w, ShadowThickness());
  const auto& parts = menu->Shadow()->Parts();
  ASSERT_EQ(parts.size(), expected.size());
  for (size_t i = 0; i < parts.size(); ++i) EXPECT_TRUE(EqualRect(&parts[i].Rect, &expected[i].Rect)) << i;
  EXPECT_TRUE(std::any_of(parts.begin(), parts.end(), [&](const TdxBarShadowPartInfo& p) {
    return p.Kind == 1 && p.Rect.left == button.right && p.Rect.bottom == button.bottom;
  }));
  // A line chosen with the mouse.
  const RECT line = Popup->ItemLinks()->Items(1)->ItemRect();
  const POINT onLine = menu->ClientToScreen(POINT{(line.left + line.right) / 2, (line.top + line.bottom) / 2});
  Press(onLine);
  Release();
  EXPECT_EQ(Clicked, std::vector<std::string>{"bbPasteSpecial"});
  EXPECT_EQ(Menu(), nullptr);
  EXPECT_FALSE(Popup->Active());
  EXPECT_FALSE(PasteControl()->DroppedDown());
  EXPECT_EQ(GetActiveBarControl(), nullptr);
}

// Pressing the arrow of the open menu closes it and it stays closed; pressing the face instead closes it
// and clicks the button; Escape closes it and leaves the bar in menu mode on the button.
TEST_F(DropDownButtonTest, ThePressThatClosesTheMenuDecidesWhatFollows) {
  Press(ArrowPoint());
  Release();
  ASSERT_NE(Menu(), nullptr);
  Press(ArrowPoint());
  EXPECT_EQ(Menu(), nullptr);
  Release();
  EXPECT_EQ(Menu(), nullptr);
  EXPECT_FALSE(PasteControl()->DroppedDown());
  EXPECT_EQ(GetActiveBarControl(), nullptr);
  EXPECT_FALSE(Window(Bar)->IgnoreNextClick());
  EXPECT_TRUE(Clicked.empty());

  Press(ArrowPoint());
  Release();
  ASSERT_NE(Menu(), nullptr);
  Press(FacePoint());
  EXPECT_EQ(Menu(), nullptr);
  Release();
  EXPECT_EQ(Clicked, std::vector<std::string>{"bbPaste"});
  EXPECT_EQ(GetActiveBarControl(), nullptr);

  Press(ArrowPoint());
  Release();
  ASSERT_NE(Menu(), nullptr);
  Key(VK_ESCAPE);
  EXPECT_EQ(Menu(), nullptr);
  EXPECT_EQ(GetActiveBarControl(), Window(Bar));
  EXPECT_EQ(Window(Bar)->SelectedControl(), Control(Bar, 1));
  Key(VK_ESCAPE);
  EXPECT_EQ(GetActiveBarControl(), nullptr);

  // A press elsewhere on the form closes the menu and the bar's menu mode.
  Press(ArrowPoint());
  Release();
  ASSERT_NE(Menu(), nullptr);
  Press(Form->ClientToScreen(POINT{300, 200}));
  Release();
  EXPECT_EQ(Menu(), nullptr);
  EXPECT_EQ(GetActiveBarControl(), nullptr);

  // A quick click, its release queued before its press is handled (a tap), opens the menu all the same.
  Clicked.clear();
  headless::AdvanceClock(1000);
  headless::Click(ArrowPoint().x, ArrowPoint().y);
  Idle();
  EXPECT_NE(Menu(), nullptr);
  EXPECT_TRUE(Clicked.empty());
  Key(VK_ESCAPE);
  Key(VK_ESCAPE);
}

// The bar made again while the menu is open (the button's control is made anew): the menu hangs from the
// old control no more and closes cleanly.
TEST_F(DropDownButtonTest, BarMadeAgainWhileTheMenuIsOpen) {
  Press(ArrowPoint());
  Release();
  ASSERT_NE(Menu(), nullptr);
  // A weak link tells that the old control is gone (a new one may well take its address).
  TcxObjectLink* before = AddObjectLink(Control(Bar, 1));
  ScopeExit release([before] { RemoveObjectLink(before); });
  Paste->SetPaintStyle(psCaptionGlyph);  // the bar makes its controls again
  Idle();
  ASSERT_EQ(before->Target(), nullptr);
  ASSERT_NE(Control(Bar, 1), nullptr);
  if (TdxBarSubMenuControl* menu = Menu()) {
    EXPECT_EQ(menu->DropDownControl, nullptr);
  }
  Key(VK_ESCAPE);
  Key(VK_ESCAPE);
  EXPECT_EQ(Menu(), nullptr);
  EXPECT_EQ(GetActiveBarControl(), nullptr);
  Press(ArrowPoint());
  Release();
  ASSERT_NE(Menu(), nullptr);
  EXPECT_EQ(Menu()->DropDownControl, Control(Bar, 1));
  Key(VK_ESCAPE);
  Key(VK_ESCAPE);
}

// The Down key on the selected button opens the menu with its first line chosen, without animation; the
// keys then move in the menu and Enter runs the line.
TEST_F(DropDownButtonTest, DownKeyOpensTheMenuWithItsFirstLineSelected) {
  Manager->SetMenuAnimations(maUnfold);
  Window(Bar)->EnterMenuMode(Control(Bar, 1));
  Idle();
  ASSERT_EQ(GetActiveBarControl(), Window(Bar));
  Key(VK_DOWN);
  TdxBarSubMenuControl* menu = Menu();
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(menu->IsAnimating());
  EXPECT_EQ(menu->DropDownControl, Control(Bar, 1));
  EXPECT_EQ(menu->SelectedControl(), Line(0));
  EXPECT_EQ(GetActiveBarControl(), menu);
  const RECT owner = menu->OwnerRect();
  const RECT button = PasteRect();
  EXPECT_TRUE(EqualRect(&owner, &button));
  Key(VK_DOWN);
  EXPECT_EQ(menu->SelectedControl(), Line(1));
  Key(VK_RETURN);
  EXPECT_EQ(Clicked, std::vector<std::string>{"bbPasteSpecial"});
  EXPECT_EQ(Menu(), nullptr);
  EXPECT_EQ(GetActiveBarControl(), nullptr);
}

// In a menu the button's menu opens beside its line by the Right key; the menu the button sits in records
// it as its child menu until it closes, and Left closes it again.
TEST_F(DropDownButtonTest, ButtonInAMenuOpensItsMenuBesideTheLine) {
  auto* edit = Make<TdxBarSubItem>("bsEdit", "Правка");
  edit->ItemLinks()->AddItem(Button("bbUndo", "Отменить"));
  edit->ItemLinks()->AddItem(Paste);
  TdxBar* main = MainMenuBar(Manager, {edit});
  const RECT r = ItemRect(main, 0);
  Press(Window(main)->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}));
  Release();
  TdxBarSubMenuControl* parent = AsSubMenu(edit->ItemLinks()->BarControl());
  ASSERT_NE(parent, nullptr);
  Key(VK_DOWN);
  Key(VK_DOWN);
  TdxBarItemControl* line = edit->ItemLinks()->Items(1)->Control();
  ASSERT_EQ(parent->SelectedControl(), line);
  Key(VK_RIGHT);
  TdxBarSubMenuControl* menu = Menu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(parent->ChildMenu(), menu);
  EXPECT_EQ(menu->DropDownControl, line);
  EXPECT_EQ(menu->SelectedControl(), Line(0));
  const RECT owner = menu->OwnerRect();
  EXPECT_TRUE(IsRectEmpty(&owner));  // a menu joins no line
  const RECT lineRect = parent->GetItemRect(line);
  EXPECT_EQ(menu->FlipWidth, lineRect.right - lineRect.left);
  EXPECT_EQ(WindowRect(menu).left, parent->ClientToScreen(POINT{lineRect.right, 0}).x);
  Key(VK_LEFT);
  EXPECT_EQ(Menu(), nullptr);
  EXPECT_EQ(parent->ChildMenu(), nullptr);
  EXPECT_EQ(GetActiveBarControl(), parent);
  EXPECT_EQ(parent->SelectedControl(), line);
  Key(VK_ESCAPE);
  Key(VK_ESCAPE);
  Key(VK_ESCAPE);
  EXPECT_EQ(GetActiveBarControl(), nullptr);
}

// The button with its menu open, in every style: the styles that join menus to their items (flat and
// Office11) draw the two as one shape with one shadow; the others show the menu below the button.
TEST_F(DropDownButtonTest, PicturesOfTheJoinedMenuInEachStyle) {
  struct {
    TdxBarManagerStyle Style;
    const char* Name;
    bool Joined;
  } const styles[] = {{bmsStandard, "standard", false}, {bmsEnhanced, "enhanced", false}, {bmsFlat, "flat", true},
                      {bmsOffice11, "office11", true},   {bmsXP, "xp", false}};
  for (const auto& s : styles) {
    UseStyle(s.Style);
    Press(ArrowPoint());
    Release();
    TdxBarSubMenuControl* menu = Menu();
    ASSERT_NE(menu, nullptr) << s.Name;
    const RECT button = PasteRect();
    const RECT w = WindowRect(menu);
    const RECT owner = menu->OwnerRect();
    EXPECT_EQ(!IsRectEmpty(&owner), s.Joined) << s.Name;
    EXPECT_EQ(w.top, button.bottom) << s.Name;
    EXPECT_EQ(w.left, button.left) << s.Name;
    if (s.Joined) {
      EXPECT_NE(headless::Pixel(nullptr, (button.left + button.right) / 2, w.top), headless::Pixel(nullptr, w.right - 3, w.top))
          << s.Name;
    }
    const RECT area{button.left - 6, button.top - 4, std::max(button.right, w.right) + 8, w.bottom + 8};
    SaveScreenPart(area, 3, std::string("barcontrols-dropdown-") + s.Name + ".png");
    Key(VK_ESCAPE);
    Key(VK_ESCAPE);
    ASSERT_EQ(GetActiveBarControl(), nullptr) << s.Name;
  }
}

}  // namespace

// Categories keep their items' categories in step; groups switch many items at once; popup-menu links
// find the popup menu of a control; backgrounds reach the docks.

#include "BarsSupport.h"
#include "forms/ExtCtrls.h"
#include "forms/StdCtrls.h"

using namespace bars_test;

namespace {

// Exercises the bar manager's categories, groups, popup menus, popup-menu links and bar
// backgrounds on a live headless form. SetUp replaces the manager's first category with four named
// ones and gives each an item, so item n starts in category n and ItemCategories reads {0, 1, 2,
// 3}. The cases then change the manager and check how items, bars, menus and docks follow. Items
// holds plain pointers to components owned by Form, so a case that frees an item must not read its
// entry again.
class CategoriesTest : public BarsTest {
protected:
  void SetUp() override {
    BarsTest::SetUp();
    Manager = MakeManager();
    // A new manager already has one category. Left in place, it would push the four names to 1 to
    // 4 and item n would no longer sit in category n.
    Manager->Categories()->Clear();
    for (const char* c : {"Main", "Программа", "Сервис", "Помощь"}) Manager->Categories()->Add(c);
    // The items come after the categories because SetCategory ignores an index that does not exist
    // yet.
    for (int c = 0; c < 4; ++c) Items.push_back(MakeItem(Manager, ("bb" + std::to_string(c)).c_str(), c));
  }
  // Dereferences the whole of Items, so it may be called only while those items are alive.
  std::vector<int32_t> ItemCategories() {
    std::vector<int32_t> v;
    for (TTestItem* item : Items) v.push_back(item->Category());
    return v;
  }
  TdxBarManager* Manager = nullptr;
  std::vector<TTestItem*> Items;
};

TEST_F(CategoriesTest, DeletingTheOnlyCategoryFreesItsItemsAndLeavesTheDefault) {
  // A form and manager of its own, because the fixture's manager has already lost its initial
  // category. The item is never handed to the manager: owning both by one form is what joins them.
  auto* form = New<TForm>(Application, 0);
  auto* m = New<TdxBarManager>(form);
  auto* item = New<TTestItem>(form);
  item->SetCategory(0);
  ASSERT_EQ(m->Categories()->Count(), 1);
  m->Categories()->Delete(0);
  EXPECT_EQ(m->GetItemCount(), 0);
  EXPECT_EQ(form->ComponentCount(), 1);  // the manager alone
  ASSERT_EQ(m->Categories()->Count(), 1);
  EXPECT_EQ(m->Categories()->Strings(0), "По умолчанию");
  form->Free();
}

TEST_F(CategoriesTest, InsertingAndDeletingShiftTheItems) {
  // The items at or above the insertion point move up by one; at 0 that is the whole set, {0, 1,
  // 2, 3} to {1, 2, 3, 4}.
  Manager->Categories()->Insert(0, "New");
  EXPECT_EQ(ItemCategories(), (std::vector<int32_t>{1, 2, 3, 4}));
  // Only categories from 2 up move: 1 stays, and 2, 3, 4 become 3, 4, 5.
  Manager->Categories()->Insert(2, "Middle");
  EXPECT_EQ(ItemCategories(), (std::vector<int32_t>{1, 3, 4, 5}));
  // The higher index goes first. Deleting 0 first would shift "Middle" to 1, and Delete(2) would
  // then remove "Программа" and free its item. Both categories deleted here are empty, so no item
  // is lost.
  Manager->Categories()->Delete(2);
  Manager->Categories()->Delete(0);
  EXPECT_EQ(ItemCategories(), (std::vector<int32_t>{0, 1, 2, 3}));
  Manager->Categories()->Add("Last");  // appending moves nothing
  EXPECT_EQ(ItemCategories(), (std::vector<int32_t>{0, 1, 2, 3}));
}

TEST_F(CategoriesTest, DeletingACategoryFreesItsItems) {
  TTestItem* doomed = Items[1];
  TdxBar* bar = MakeBar(Manager, "Tools", {doomed, Items[2]});
  // Frees bb1, which also takes its link off the bar (two links become one), and moves the later
  // items down: 2 to 1 and 3 to 2. From here doomed and Items[1] dangle, so the checks go by name
  // and by the other entries.
  Manager->Categories()->Delete(1);
  EXPECT_EQ(Manager->FindItemByName("bb1"), nullptr);
  EXPECT_EQ(bar->ItemLinks()->Count(), 1);
  EXPECT_EQ(Items[2]->Category(), 1);
  EXPECT_EQ(Items[3]->Category(), 2);
}

TEST_F(CategoriesTest, MovingAndExchangingCarryTheItems) {
  // Category 2 goes to the front and pushes 0 and 1 up by one; 3 lies outside the moved span and
  // stays.
  Manager->Categories()->Move(2, 0);
  EXPECT_EQ(ItemCategories(), (std::vector<int32_t>{1, 2, 0, 3}));
  EXPECT_EQ(Manager->Categories()->Strings(0), "Сервис");
  // The order is now "Сервис", "Main", "Программа", "Помощь". Taking the first to the end moves
  // the other three down by one, so bb2 goes from 0 to 3.
  Manager->Categories()->Move(0, 3);
  EXPECT_EQ(ItemCategories(), (std::vector<int32_t>{0, 1, 3, 2}));
  // Swaps the two ends only: bb0 goes from 0 to 2 and bb3 from 2 to 0, while 1 and 3 keep their
  // places.
  Manager->Categories()->Exchange(0, 2);
  EXPECT_EQ(ItemCategories(), (std::vector<int32_t>{2, 1, 3, 0}));
  EXPECT_EQ(Manager->Categories()->Strings(2), "Main");
}

TEST_F(CategoriesTest, CategoryQueriesAndOutOfRangeIndexes) {
  EXPECT_EQ(Manager->GetCategoryItemsVisible(1), ivAlways);
  // An index outside the categories reads as never shown instead of raising.
  EXPECT_EQ(Manager->GetCategoryItemsVisible(9), ivNever);
  EXPECT_TRUE(Manager->GetCategoryVisible(1));
  EXPECT_FALSE(Manager->GetCategoryVisible(-1));
  Manager->SetCategoryVisible(1, false);
  // Translates a position among the visible categories into a category index. With 1 hidden the
  // visible ones are 0, 2, 3, so position 1 is category 2 and position 3 is past the end.
  EXPECT_EQ(Manager->GetVisibleCategoryIndex(1), 2);
  EXPECT_EQ(Manager->GetVisibleCategoryIndex(3), -1);
  TList list;
  EXPECT_EQ(Manager->GetItemsOfCategory(2, &list), 1);
  EXPECT_EQ(list.Get(0), Items[2]);
  EXPECT_EQ(Manager->GetItemsOfCategory(7, &list), 0);
  Items[3]->SetCategory(9);  // outside the categories: ignored
  EXPECT_EQ(Items[3]->Category(), 3);
}

TEST_F(CategoriesTest, ItemsVisibleOfACategoryHidesAndShowsEmptyBars) {
  Manager->SetAutoHideEmptyBars(true);
  TdxBar* only = MakeBar(Manager, "Only", {Items[1]});
  TdxBar* mixed = MakeBar(Manager, "Mixed", {Items[1], Items[2]});
  TdxBar* empty = MakeBar(Manager, "Empty", {});
  // The bars must be showing before the category changes, since the case is about bars that become
  // empty while visible.
  for (TdxBar* b : {only, mixed, empty}) {
    b->SetDockingStyle(dsTop);
    b->SetVisible(true);
  }
  // Hiding bb1 leaves "Only" without a shown link, so it is hidden and marked AutoHidden; "Mixed"
  // still shows bb2.
  Manager->SetCategoryItemsVisible(1, ivNever);
  EXPECT_EQ(Items[1]->Visible(), ivNever);
  EXPECT_FALSE(only->Visible());
  EXPECT_TRUE(only->AutoHidden());
  EXPECT_TRUE(mixed->Visible());
  EXPECT_TRUE(empty->Visible());  // it was empty before: left as it was
  // The bar comes back with its item, and its AutoHidden mark is cleared.
  Manager->SetCategoryItemsVisible(1, ivAlways);
  EXPECT_EQ(Items[1]->Visible(), ivAlways);
  EXPECT_TRUE(only->Visible());
  EXPECT_FALSE(only->AutoHidden());
  // An item set apart from its category's value keeps it.
  Items[2]->SetVisible(ivInCustomizing);
  // Category 2 still stands at ivAlways while bb2 is at ivInCustomizing; since the two differ, the
  // new value passes the item by.
  Manager->SetCategoryItemsVisible(2, ivNever);
  EXPECT_EQ(Items[2]->Visible(), ivInCustomizing);
}

TEST_F(CategoriesTest, GroupsCascadeEnabledAndVisible) {
  TdxBarGroup* outer = Manager->AddGroup();
  TdxBarGroup* inner = Manager->AddGroup();
  outer->AddMember(Items[0]);
  outer->AddMember(inner);
  inner->AddMember(Items[1]);
  inner->AddMember(Items[2]);
  outer->AddMember(Items[0]);  // already a member
  outer->AddMember(nullptr);
  outer->AddMember(Form);  // neither an item nor a group
  // Items[0] and inner: the duplicate, the null and the form were dropped without an error.
  EXPECT_EQ(outer->MemberCount(), 2);
  // Reaches bb1 and bb2 through inner, though outer does not hold them directly.
  outer->SetVisible(ivNever);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Items[static_cast<size_t>(i)]->Visible(), ivNever) << i;
  EXPECT_EQ(Items[3]->Visible(), ivAlways);
  outer->SetEnabled(false);
  EXPECT_FALSE(Items[2]->Enabled());
  EXPECT_FALSE(inner->Enabled());
  // The cascade must leave the manager's update lock released.
  EXPECT_FALSE(Manager->UpdateLock());
  // A freed member leaves its groups.
  Items[1]->Free();
  // Drops the dangling pointer; Items[1] is now the former bb2.
  Items.erase(Items.begin() + 1);
  EXPECT_EQ(inner->MemberCount(), 1);
  // A freed group leaves both the group that holds it and the manager's list, so each count falls
  // from 2 to 1.
  inner->Free();
  EXPECT_EQ(outer->MemberCount(), 1);
  EXPECT_EQ(Manager->GroupCount(), 1);
}

TEST_F(CategoriesTest, RecursiveGroupsAreRefusedBeforeAnythingChanges) {
  TdxBarGroup* a = Manager->AddGroup();
  TdxBarGroup* b = Manager->AddGroup();
  TdxBarGroup* c = Manager->AddGroup();
  a->AddMember(b);
  b->AddMember(c);
  for (TdxBarGroup* target : {a, b, c}) {
    try {
      // The three targets cover a group added to itself, to its direct member b, and to c, which a
      // reaches only through b.
      target->AddMember(a);
      FAIL() << "a recursive group was made";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "You cannot create recursive groups");
    }
  }
  // Unchanged counts show that the check runs before the member is stored.
  EXPECT_EQ(a->MemberCount(), 1);
  EXPECT_EQ(b->MemberCount(), 1);
  EXPECT_EQ(c->MemberCount(), 0);
}

TEST_F(CategoriesTest, ManagerFreesItsGroupsAndPopupMenus) {
  auto* form = New<TForm>(Application, 0);
  auto* m = New<TdxBarManager>(form);
  m->AddGroup();
  New<TdxBarPopupMenu>(form);
  EXPECT_EQ(m->GroupCount(), 1);
  EXPECT_EQ(m->PopupMenuCount(), 1);
  // The group and the menu go with the manager, although the form owns the menu; nothing is left
  // for the form to free.
  m->Free();
  EXPECT_EQ(form->ComponentCount(), 0);
  form->Free();
}

// A popup menu that records where it was asked to pop up.
class TRecordingPopupMenu : public TdxBarPopupMenu {
  RTL_CLASS(TRecordingPopupMenu, TdxBarPopupMenu)
public:
  using TdxBarPopupMenu::TdxBarPopupMenu;
  // Replaces the whole showing, so no window opens and a case can compare the requested screen
  // points.
  void Popup(int32_t X, int32_t Y) override { Shown.push_back(POINT{X, Y}); }
  std::vector<POINT> Shown;
};
RTL_DEFINE_CLASS(TRecordingPopupMenu)

// A popup menu belongs to a manager for as long as it lives: another manager is taken, nil is refused
// while it runs. It is a popup menu of the suite: the interface is found by its identifier.
TEST_F(CategoriesTest, PopupMenuKeepsAManagerAndIsASuitePopupMenu) {
  auto* menu = New<TdxBarPopupMenu>(Form);
  ASSERT_EQ(menu->BarManager(), Manager);
  menu->SetBarManager(nullptr);
  EXPECT_EQ(menu->BarManager(), Manager);
  EXPECT_EQ(Manager->PopupMenuCount(), 1);
  // The second manager gets a form of its own, so that each form has one manager.
  auto* other = New<TForm>(Application, 0);
  auto* second = New<TdxBarManager>(other);
  menu->SetBarManager(second);
  EXPECT_EQ(menu->BarManager(), second);
  EXPECT_EQ(menu->ItemLinks()->BarManager(), second);
  EXPECT_EQ(Manager->PopupMenuCount(), 0);
  EXPECT_EQ(second->PopupMenuCount(), 1);
  EXPECT_TRUE(Supports(static_cast<TObject*>(menu), IcxPopupMenuSupport::IID));
  void* found = nullptr;
  EXPECT_EQ(menu->QueryInterface(IcxPopupMenuSupport::IID, &found), RTL_S_OK);
  // The interface is a base subobject, so the pointer returned must equal the cast one, not merely
  // the menu's address.
  EXPECT_EQ(found, static_cast<IcxPopupMenuSupport*>(menu));
  // The manager frees its popup menus: the menu lets go of it on its way out.
  other->Free();
  EXPECT_EQ(Manager->PopupMenuCount(), 0);
}

// A key message is a shortcut of the menu when its key with the Shift and Ctrl keys held now and the Alt
// bit of its key data matches an item's shortcut.
TEST_F(CategoriesTest, PopupMenuTakesKeyMessagesAsShortcuts) {
  auto* menu = New<TdxBarPopupMenu>(Form);
  menu->ItemLinks()->AddItem(Items[0]);
  menu->ItemLinks()->AddItem(Items[1]);
  Items[0]->SetShortCut(ShortCut('P', {ssCtrl}));
  Items[1]->SetShortCut(ShortCut('Q', {ssAlt}));
  TMessage key{};
  key.Msg = WM_KEYDOWN;
  key.WParam = 'P';
  EXPECT_FALSE(menu->IsShortCut(key));
  // WM_KEYDOWN carries no Ctrl state, so the key has to be held in the headless keyboard; the same
  // message then changes from no match to a match.
  headless::KeyDown(VK_CONTROL);
  Idle();
  // IsShortCut also carries out the match: the item is clicked by this call, so asking twice would
  // click twice.
  EXPECT_TRUE(menu->IsShortCut(key));
  headless::KeyUp(VK_CONTROL);
  Idle();
  EXPECT_EQ(Items[0]->Clicks, 1);
  key.Msg = WM_SYSKEYDOWN;
  key.WParam = 'Q';
  key.LParam = 0x20000000;  // Alt held
  EXPECT_TRUE(menu->IsShortCut(key));
  EXPECT_EQ(Items[1]->Clicks, 1);
  key.WParam = 0;
  EXPECT_FALSE(menu->IsShortCut(key));
}

// PopupEx gives the one showing it starts what the menu hangs from, the owner's size and the animation;
// a plain Popup afterwards shows without them.
TEST_F(CategoriesTest, PopupExAppliesToItsOwnShowingOnly) {
  auto* menu = New<TdxBarPopupMenu>(Form);
  menu->ItemLinks()->AddItem(Items[0]);
  const RECT button{100, 120, 180, 142};
  // The last two arguments are the owner's height, then its width, the reverse of
  // SetPopupPlacement. The button is 142 - 120 = 22 high and 180 - 100 = 80 wide, and the point is
  // its lower left corner.
  menu->PopupEx(100, 142, &button, false, 22, 80);
  auto* window = dynamic_cast<TTestMenuControl*>(menu->SubMenuControl());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Left(), 100);
  EXPECT_EQ(window->Top(), 142);
  const RECT hangsFrom = window->OwnerRect();
  EXPECT_TRUE(EqualRect(&button, &hangsFrom));
  EXPECT_EQ(window->OwnerHeight, 22);
  EXPECT_EQ(window->OwnerWidth, 80);
  EXPECT_FALSE(window->Animate);
  // Freeing the window closes the menu, which must forget it; otherwise the next Popup would count
  // as a second one while open.
  window->Free();
  Idle();
  ASSERT_EQ(menu->SubMenuControl(), nullptr);
  menu->Popup(10, 20);
  window = dynamic_cast<TTestMenuControl*>(menu->SubMenuControl());
  ASSERT_NE(window, nullptr);
  const RECT none = window->OwnerRect();
  EXPECT_TRUE(IsRectEmpty(&none));
  // Zero rather than the test window's initial -1 shows that a plain Popup passes a placement too.
  EXPECT_EQ(window->OwnerHeight, 0);
  EXPECT_EQ(window->OwnerWidth, 0);
  EXPECT_TRUE(window->Animate);
  // A second Popup while it is open does nothing.
  menu->Popup(300, 300);
  EXPECT_EQ(menu->SubMenuControl(), window);
  EXPECT_EQ(window->Left(), 10);
  window->Free();
}

// A menu without a font of its own follows the manager's font; a font set on it is its own.
TEST_F(CategoriesTest, PopupMenuFollowsTheManagersFontUntilItHasItsOwn) {
  auto* menu = New<TdxBarPopupMenu>(Form);
  EXPECT_FALSE(menu->UseOwnFont());
  Manager->Font()->SetName("DejaVu Serif");
  EXPECT_STREQ(menu->Font()->Name().c_str(), "DejaVu Serif");
  EXPECT_FALSE(menu->UseOwnFont());
  EXPECT_EQ(menu->FontHandle(), nullptr);
  // Changing the menu's own font object is enough to turn UseOwnFont on; the name taken from the
  // manager earlier stays.
  menu->Font()->SetHeight(-20);
  EXPECT_TRUE(menu->UseOwnFont());
  EXPECT_NE(menu->FontHandle(), nullptr);
  Manager->Font()->SetName("DejaVu Sans");
  EXPECT_STREQ(menu->Font()->Name().c_str(), "DejaVu Serif");
  // Giving up the own font takes over the manager's current one at once, not at its next change.
  menu->SetUseOwnFont(false);
  EXPECT_STREQ(menu->Font()->Name().c_str(), "DejaVu Sans");
  EXPECT_EQ(menu->FontHandle(), nullptr);
  menu->SetBarSize(-5);
  EXPECT_EQ(menu->BarSize(), 0);
}

TEST_F(CategoriesTest, PopupMenuLinksFindTheControlOrItsParent) {
  auto* panel = New<TPanel>(Form);
  panel->SetParent(Form);
  panel->SetBounds(10, 10, 200, 100);
  auto* edit = New<TEdit>(Form);
  edit->SetParent(panel);
  edit->SetBounds(10, 10, 100, 20);
  auto* menu = New<TRecordingPopupMenu>(Form);
  TdxBarPopupMenuLink* link = Manager->PopupMenuLinks()->Add();
  link->SetControl(panel);
  link->SetPopupMenu(menu);
  Idle();
  const POINT at = edit->ClientToScreen(POINT{5, 5});
  // The edit has no link itself; the search climbs to the panel, whose link accepts children by
  // default.
  EXPECT_TRUE(Manager->PopupMenuLinks()->ShowPopup(edit, edit->Handle(), at));
  ASSERT_EQ(menu->Shown.size(), 1u);
  EXPECT_EQ(menu->Shown[0].x, at.x);
  link->SetProcessChildren(false);
  EXPECT_FALSE(Manager->PopupMenuLinks()->ShowPopup(edit, edit->Handle(), at));
  EXPECT_TRUE(Manager->PopupMenuLinks()->ShowPopup(panel, panel->Handle(), at));
  // The action event may move the point or refuse.
  link->OnAction = TdxBarPopupMenuLinkActionEvent([](TdxBarPopupMenuLink*, int32_t& x, int32_t& y, bool byMouse,
                                                      bool& allow) {
    EXPECT_TRUE(byMouse);
    x = 1;
    y = 2;
    allow = true;
  });
  EXPECT_TRUE(Manager->PopupMenuLinks()->ShowPopup(panel, panel->Handle(), at));
  // The event works in the control's client coordinates: its (1, 2) is converted to the screen
  // before the menu is shown.
  EXPECT_EQ(menu->Shown.back().x, panel->ClientToScreen(POINT{1, 2}).x);
  // A control of another form is refused.
  auto* other = New<TForm>(Application, 0);
  auto* foreign = New<TPanel>(other);
  foreign->SetParent(other);
  link->SetControl(foreign);
  // Refusal leaves the link without a control; it does not keep the panel it had.
  EXPECT_EQ(link->Control(), nullptr);
  // Freeing the menu clears the link.
  menu->Free();
  EXPECT_EQ(link->PopupMenu(), nullptr);
}

TEST_F(CategoriesTest, PopupMenuLinkOffersShortcutsToItsMenu) {
  auto* menu = New<TdxBarPopupMenu>(Form);
  menu->ItemLinks()->AddItem(Items[0]);
  Items[0]->SetShortCut(ShortCut('P', {ssCtrl}));
  auto* panel = New<TPanel>(Form);
  panel->SetParent(Form);
  TdxBarPopupMenuLink* link = Manager->PopupMenuLinks()->Add();
  link->SetControl(panel);
  link->SetPopupMenu(menu);
  EXPECT_TRUE(Manager->PopupMenuLinks()->ProcessShortCut(panel, ShortCut('P', {ssCtrl})));
  EXPECT_EQ(Items[0]->Clicks, 1);
  // A shortcut has no mouse point and hands the event x = -1. This handler refuses just that
  // value, so the false result below proves what was passed.
  link->OnAction = TdxBarPopupMenuLinkActionEvent(
      [](TdxBarPopupMenuLink*, int32_t& x, int32_t&, bool, bool& allow) { allow = x != -1; });
  EXPECT_FALSE(Manager->PopupMenuLinks()->ProcessShortCut(panel, ShortCut('P', {ssCtrl})));
}

TEST_F(CategoriesTest, BarBackgroundRestylesAndDocksUseIt) {
  int changes = 0;
  // Counts restyles by the calls to GetDragGripIndent. It is static because the pointer given to
  // RegisterBarPainter must stay valid after the body returns, while TearDown still runs.
  static const struct TCountingPainter : TdxBarItemControlPainter {
    int* Counter = nullptr;
    int32_t GetDragGripIndent() const override {
      if (Counter) ++*Counter;
      return 0;
    }
  } painter;
  const_cast<TCountingPainter&>(painter).Counter = &changes;
  RegisterBarPainter(bmsEnhanced, &painter);
  Manager->StyleChanged();
  // Discards the calls made while the manager took up the new painter.
  changes = 0;
  TBitmap picture;
  picture.SetSize(8, 8);
  Manager->Backgrounds()->SetBar(&picture);
  EXPECT_EQ(changes, 1);
  Manager->Backgrounds()->SetSubMenu(&picture);
  // A submenu background does not restyle the bars, so the count stays at 1.
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(Manager->Bars()->DockControls(dsTop)->IsDoubleBufferNeeded());
  TBitmap empty;
  // A bitmap without a size counts as no background: the bars restyle once more and the dock stops
  // needing a double buffer.
  Manager->Backgrounds()->SetBar(&empty);
  EXPECT_EQ(changes, 2);
  EXPECT_FALSE(Manager->Bars()->DockControls(dsTop)->IsDoubleBufferNeeded());
  // The painter outlives this body but changes does not, so the pointer is cleared before the
  // teardown can ask for the indent again.
  const_cast<TCountingPainter&>(painter).Counter = nullptr;
}

}  // namespace

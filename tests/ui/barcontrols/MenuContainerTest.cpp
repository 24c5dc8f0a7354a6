// Container items in menus on the headless backend: their lines poured into the menu in their link's place,
// chosen like any line, and taken out again when the menu closes.

#include "BarControlsSupport.h"
#include "rtl/ScopeExit.h"
#include "ui/barcontrols/dxBarSubMenu.h"

using namespace barcontrols_test;

namespace {

// Opens menus with simulated clicks and checks which lines they hold while open and which links
// remain after closing. Each test changes items or input, calls Idle() so that pending work runs,
// and then reads the result from an item's ItemLinks(). That collection is the shared state: its
// BarControl() is the open menu window, or null once closed, and lines of a container or list are
// added to it only while the menu is open. One fixture puts a container between two buttons of a
// File menu. The other makes string lists and either pours them straight into a spare collection
// or opens them from a menu or tool bar.
class MenuContainerTest : public ToolbarTest {
protected:
  void SetUp() override {
    ToolbarTest::SetUp();
    File = Make<TdxBarSubItem>("bsFile", "&File");
    Edit = Make<TdxBarContainerItem>("ciEdit", "Edit");
    // The caption is the name without its first two characters, so "bbCut" gives "Cut".
    for (const char* name : {"bbCut", "bbCopy"}) Edit->ItemLinks()->AddItem(Button(name, name + 2));
    File->ItemLinks()->AddItem(Button("bbNew", "New"));
    File->ItemLinks()->AddItem(Edit);
    File->ItemLinks()->AddItem(Button("bbSave", "Save"));
    MainMenu = Toolbar("Main", {File});
    MainMenu->SetIsMainMenu(true);
    // Only buttons are recorded, so opening the File sub-item can never add an entry and the tests
    // can compare the whole vector.
    Manager->OnClickItem = TdxBarClickItemEvent([this](TdxBarManager*, TdxBarItem* item) {
      if (dynamic_cast<TdxBarButton*>(item)) Clicked.push_back(item->Name());
    });
    Idle();
  }
  // Reads the visible links, not all links: with the menu open this includes the container's
  // poured-in lines.
  std::vector<std::string> Captions() const {
    std::vector<std::string> captions;
    for (int32_t i = 0; i < File->ItemLinks()->VisibleItemCount(); ++i)
      captions.push_back(File->ItemLinks()->VisibleItems(i)->Item()->Caption());
    return captions;
  }
  TdxBarSubItem* File = nullptr;
  TdxBarContainerItem* Edit = nullptr;
  TdxBar* MainMenu = nullptr;
  std::vector<std::string> Clicked;
};

TEST_F(MenuContainerTest, ContainerLinesShowInItsPlaceAndGoWithTheMenu) {
  int supplied = 0, handled = 0;
  // The handler throws on the second opening only. The first round therefore checks the normal
  // path and the second checks that the menu still opens with the same four lines.
  Edit->OnGetData = TNotifyEvent([&](TObject*) {
    ++supplied;
    if (supplied == 2) throw Exception("no data");  // the lines come from what is there
  });
  Application->OnException = TExceptionEvent([&](TObject* sender, Exception* e) {
    EXPECT_EQ(sender, Edit);
    EXPECT_EQ(e->Message(), "no data");
    ++handled;
  });
  // The handler captures this test's locals by reference, and a failing ASSERT returns early.
  // Resetting it on every exit keeps Application from calling into a dead stack frame.
  ScopeExit restore([] { Application->OnException = TExceptionEvent(); });
  for (int round = 0; round < 2; ++round) {
    headless::MouseMove(600, 400);
    Idle();
    headless::Click(Centre(MainMenu, 0).x, Centre(MainMenu, 0).y);
    Idle();
    TdxBarSubMenuControl* menu = AsSubMenu(File->ItemLinks()->BarControl());
    ASSERT_TRUE(menu && IsWindowVisible(menu->Handle())) << round;
    EXPECT_EQ(Captions(), (std::vector<std::string>{"New", "Cut", "Copy", "Save"}));
    // Index 1 is Cut, the first poured-in line. It begins a group although SetUp never asked for
    // one.
    EXPECT_TRUE(File->ItemLinks()->VisibleItems(1)->GetBeginGroup());
    // The data event comes exactly once per opening: 1 after the first round, 2 after the second.
    EXPECT_EQ(supplied, round + 1);
    // Nothing is thrown in round 0, and one exception has been handled by round 1, so the count
    // equals the round number.
    EXPECT_EQ(handled, round);
    if (round == 0) {
      // A click on a poured-in line runs its item.
      const RECT r = File->ItemLinks()->VisibleItems(2)->ItemRect();
      // ItemRect() is in the menu's client coordinates while the simulated mouse takes screen
      // coordinates, hence the conversion.
      const POINT p = menu->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
      headless::Click(p.x, p.y);
      Idle();
      EXPECT_EQ(Clicked, std::vector<std::string>{"bbCopy"});
    } else {
      // The second round closes the menu without choosing a line, so removal of the poured-in
      // lines is checked for both ways of closing.
      headless::Click(Form->Left() + 500, Form->Top() + 250);
      Idle();
    }
    // Closed: the sub-item's links are its own again.
    EXPECT_EQ(File->ItemLinks()->BarControl(), nullptr);
    // New, the container and Save. Poured-in links left behind would raise the count, and the
    // assertion also guards the indexed read that follows.
    ASSERT_EQ(File->ItemLinks()->Count(), 3);
    EXPECT_EQ(File->ItemLinks()->Items(1)->Item(), Edit);
    // Pouring leaves the container's own collection intact, which is what lets the next opening
    // show the same lines again.
    EXPECT_EQ(Edit->ItemLinks()->Count(), 2);
  }
}

// A container whose links change shows or hides with its contents in the menus that list it: an empty
// container is no line of its menu, and one given a link becomes one at once.
TEST_F(MenuContainerTest, ContainerLinksChangedShowOrHideItsLine) {
  auto* empty = Make<TdxBarContainerItem>("ciLater", "Later");
  File->ItemLinks()->AddItem(empty);
  Idle();
  // Index 3 is the link just added after New, Edit and Save. A negative result means that the link
  // is not among the active ones.
  auto isActive = [&] { return File->ItemLinks()->IndexOfActive(File->ItemLinks()->Items(3)) >= 0; };
  EXPECT_FALSE(isActive());
  empty->ItemLinks()->AddItem(Button("bbLater", "Later line"));
  // There is no Idle() between the change and this check, so the active list has to be up to date
  // when AddItem returns. The same holds for Clear below.
  EXPECT_TRUE(isActive());
  empty->ItemLinks()->Clear();
  EXPECT_FALSE(isActive());
}

TEST_F(MenuContainerTest, ContainerFreedWhileItsLinesShowLeavesNothingBehind) {
  headless::Click(Centre(MainMenu, 0).x, Centre(MainMenu, 0).y);
  Idle();
  TdxBarSubMenuControl* menu = AsSubMenu(File->ItemLinks()->BarControl());
  ASSERT_TRUE(menu && IsWindowVisible(menu->Handle()));
  ASSERT_EQ(Captions(), (std::vector<std::string>{"New", "Cut", "Copy", "Save"}));
  // This pointer is used after the container is freed, so the test relies on the poured-in link
  // living until the menu closes.
  TdxBarItemLink* cut = File->ItemLinks()->VisibleItems(1);
  EXPECT_NE(cut->GetSourceLink(), cut);  // the poured-in line remembers the container's link
  Edit->Free();
  // The fixture's pointer would otherwise dangle after Free().
  Edit = nullptr;
  Idle();
  EXPECT_EQ(cut->GetSourceLink(), cut);  // ... and forgets it with the container
  // Moving over and choosing the lines that stayed touches nothing that is gone.
  const RECT r = cut->ItemRect();
  const POINT p = menu->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  headless::MouseMove(p.x, p.y);
  Idle();
  headless::Click(p.x, p.y);
  Idle();
  // The container only linked to the button and did not take it along when freed, so the line
  // still runs its item.
  EXPECT_EQ(Clicked, std::vector<std::string>{"bbCut"});
  EXPECT_EQ(File->ItemLinks()->BarControl(), nullptr);
  // Closing takes out the poured-in lines, and the freed container's own link is gone too, which
  // leaves the two direct buttons.
  EXPECT_EQ(Captions(), (std::vector<std::string>{"New", "Save"}));
}

}  // namespace

namespace {

class ListItemTest : public ToolbarTest {
protected:
  // The lines a list item pours into an empty link collection: caption and whether it begins a group.
  std::vector<std::pair<std::string, bool>> Poured(TdxBarListItem* AList) {
    // Each call pours into a new sub-item with a numbered name, bsTarget1, bsTarget2 and so on, so
    // nothing from an earlier call can mix in.
    TdxBarItemLinks* target = Make<TdxBarSubItem>(("bsTarget" + std::to_string(++Targets)).c_str())->ItemLinks();
    // The return value is the number of links inserted from index 0. The same start and count are
    // handed back to RemoveListedItemLinks, so a wrong count would leave links behind or remove
    // too many.
    const int32_t n = AList->AddListedItemLinks(target, 0, nullptr, false);
    std::vector<std::pair<std::string, bool>> lines;
    for (int32_t i = 0; i < target->Count(); ++i)
      lines.emplace_back(target->Items(i)->Item()->Caption(), target->Items(i)->GetBeginGroup());
    EXPECT_EQ(n, target->Count());
    AList->RemoveListedItemLinks(target, 0, n);
    EXPECT_EQ(target->Count(), 0);
    return lines;
  }
  // A "-" in ALines is stored like any other string; it becomes a group mark only when the lines
  // are generated.
  TdxBarListItem* List(const std::vector<const char*>& ALines) {
    auto* list = Make<TdxBarListItem>(("liList" + std::to_string(++Lists)).c_str(), "List");
    for (const char* line : ALines) list->Items()->Add(line);
    return list;
  }
  int Targets = 0, Lists = 0;
};

TEST_F(ListItemTest, LinesAreNumberedAndADashBeginsTheNextGroup) {
  using Lines = std::vector<std::pair<std::string, bool>>;
  // The dash yields no line and uses up no number: "two" is the third string but is numbered 2,
  // and it carries the group mark.
  EXPECT_EQ(Poured(List({"one", "-", "two", "three"})),
            (Lines{{"&1 one", false}, {"&2 two", true}, {"&3 three", false}}));  // the first shown line never shows one
  // Digits run out after nine, so the tenth line is marked A and the twelfth C.
  std::vector<const char*> twelve = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"};
  const Lines lines = Poured(List(twelve));
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[8].first, "&9 i");
  EXPECT_EQ(lines[9].first, "&A j");
  EXPECT_EQ(lines[11].first, "&C l");
  TdxBarListItem* plain = List({"x"});
  plain->SetShowNumbers(false);
  EXPECT_EQ(Poured(plain), (Lines{{"x", false}}));
}

// ItemIndex counts all strings, dashes included, while DataIndex counts only the strings that
// become lines. With "one", "-", "two", the string "two" has ItemIndex 2 and DataIndex 1.
TEST_F(ListItemTest, CheckAndDataIndexFollowTheDataLines) {
  TdxBarListItem* list = List({"one", "-", "two"});
  list->SetShowCheck(true);
  list->SetItemIndex(2);
  // Called only for its side effect of generating the buttons, which can still be read after their
  // links have left the target.
  Poured(list);
  ASSERT_EQ(list->GeneratedButtonCount(), 2);
  EXPECT_FALSE(list->GeneratedButtons(0)->Down());
  EXPECT_TRUE(list->GeneratedButtons(1)->Down());
  EXPECT_EQ(list->DataIndex(), 1);
  list->SetDataIndex(0);
  EXPECT_EQ(list->ItemIndex(), 0);
  list->SetDataIndex(1);
  EXPECT_EQ(list->ItemIndex(), 2);
  list->SetDataIndex(5);  // beyond the data lines: none is current
  // Out of range is stored as the number of strings, 3 here, one past the last; DataIndex reports
  // that as -1.
  EXPECT_EQ(list->ItemIndex(), 3);
  EXPECT_EQ(list->DataIndex(), -1);
  TdxBarListItem* empty = List({});
  empty->SetDataIndex(0);
  // With no strings at all the result is -1, not the string count of 0.
  EXPECT_EQ(empty->ItemIndex(), -1);
}

TEST_F(ListItemTest, ContainerOfEmptyLinksCountsAsHavingVisibleItems) {
  auto* container = Make<TdxBarContainerItem>("ciEmpty");
  EXPECT_FALSE(container->HasVisibleItems());
  // Adds a link with no item assigned. The check goes by the presence of a link, not by what it
  // would show.
  container->ItemLinks()->Add();
  EXPECT_TRUE(container->HasVisibleItems());
}

TEST_F(ListItemTest, ChoosingALineInAMenuMakesItCurrentAndClicksTheList) {
  auto* file = Make<TdxBarSubItem>("bsFile", "&File");
  TdxBarListItem* recent = List({"first.gdb", "second.gdb"});
  int clicks = 0;
  recent->OnClick = TNotifyEvent([&](TObject*) { ++clicks; });
  file->ItemLinks()->AddItem(Button("bbOpen", "Open"));
  file->ItemLinks()->AddItem(recent);
  TdxBar* main = Toolbar("Main", {file});
  main->SetIsMainMenu(true);
  Idle();
  headless::Click(Centre(main, 0).x, Centre(main, 0).y);
  Idle();
  TdxBarSubMenuControl* menu = AsSubMenu(file->ItemLinks()->BarControl());
  ASSERT_TRUE(menu && IsWindowVisible(menu->Handle()));
  // Open plus the two generated lines; the list itself takes no line of its own.
  ASSERT_EQ(file->ItemLinks()->VisibleItemCount(), 3);
  const RECT r = file->ItemLinks()->VisibleItems(2)->ItemRect();
  const POINT p = menu->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  headless::Click(p.x, p.y);
  Idle();
  EXPECT_EQ(recent->ItemIndex(), 1);
  EXPECT_EQ(clicks, 1);
  // The generated links are gone again: only Open and the link to the list remain.
  EXPECT_EQ(file->ItemLinks()->Count(), 2);
  EXPECT_EQ(file->ItemLinks()->BarControl(), nullptr);
}

// A list item and a container item on a tool bar open menu windows of their lines.
TEST_F(ListItemTest, OnAToolbarAListOpensItsGeneratedLinesAndTakesThemOutOnClose) {
  TdxBarListItem* recent = List({"first.gdb", "-", "second.gdb"});
  auto* tools = Make<TdxBarContainerItem>("ciTools", "Tools");
  tools->ItemLinks()->AddItem(Button("bbCut", "Cut"));
  tools->ItemLinks()->AddItem(Button("bbCopy", "Copy"));
  int supplied = 0, clicks = 0;
  recent->OnGetData = TNotifyEvent([&](TObject*) { ++supplied; });
  recent->OnClick = TNotifyEvent([&](TObject*) { ++clicks; });
  TdxBar* bar = Toolbar("Tools", {recent, tools});
  Idle();
  ASSERT_TRUE(dynamic_cast<TdxBarContainerItemControl*>(Control(bar, 0)));
  for (int round = 0; round < 2; ++round) {
    headless::Click(Centre(bar, 0).x, Centre(bar, 0).y);
    Idle();
    // On a tool bar the generated lines go into the list's own ItemLinks(), so the open window is
    // found there and not through a parent sub-item.
    auto* menu = dynamic_cast<TContainerItemSubMenuControl*>(recent->ItemLinks()->BarControl());
    ASSERT_TRUE(menu && IsWindowVisible(menu->Handle())) << round;
    EXPECT_EQ(menu->Container(), recent);
    EXPECT_EQ(supplied, round + 1);
    ASSERT_EQ(recent->ItemLinks()->Count(), 2);
    EXPECT_EQ(recent->ItemLinks()->Items(0)->Item()->Caption(), "&1 first.gdb");
    EXPECT_EQ(recent->ItemLinks()->Items(1)->Item()->Caption(), "&2 second.gdb");
    EXPECT_TRUE(recent->ItemLinks()->Items(1)->GetBeginGroup());
    if (round == 0) {
      ASSERT_TRUE(headless::SavePng(nullptr, Artifact("barcontrols-container-toolbar.png").c_str()));
      const RECT r = recent->ItemLinks()->Items(1)->ItemRect();
      const POINT p = menu->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
      headless::Click(p.x, p.y);
      Idle();
      // The chosen line is generated link 1 but string 2, since the dash counts in ItemIndex.
      EXPECT_EQ(recent->ItemIndex(), 2);
      EXPECT_EQ(clicks, 1);
    } else {
      // The second round leaves by keyboard without choosing, and the generated links must go just
      // as they do after a click.
      Key(bar, VK_ESCAPE);
      Key(bar, VK_ESCAPE);
    }
    EXPECT_EQ(recent->ItemLinks()->BarControl(), nullptr);
    EXPECT_EQ(recent->ItemLinks()->Count(), 0) << round;
  }
  // A container shows its own links.
  headless::Click(Centre(bar, 1).x, Centre(bar, 1).y);
  Idle();
  auto* menu = dynamic_cast<TContainerItemSubMenuControl*>(tools->ItemLinks()->BarControl());
  ASSERT_TRUE(menu && IsWindowVisible(menu->Handle()));
  // These links belong to the container and are not generated, so the count is 2 both while the
  // menu is open and after it closes.
  EXPECT_EQ(tools->ItemLinks()->Count(), 2);
  headless::Click(Form->Left() + 500, Form->Top() + 250);
  Idle();
  EXPECT_EQ(tools->ItemLinks()->BarControl(), nullptr);
  EXPECT_EQ(tools->ItemLinks()->Count(), 2);
}

TEST_F(ListItemTest, ListFreedWhileItsToolbarMenuIsOpen) {
  TdxBarListItem* recent = List({"first.gdb", "second.gdb"});
  TdxBar* bar = Toolbar("Tools", {recent, Button("bbSave", "Save")});
  Idle();
  headless::Click(Centre(bar, 0).x, Centre(bar, 0).y);
  Idle();
  ASSERT_TRUE(recent->ItemLinks()->BarControl());
  recent->Free();
  Idle();
  // Either no bar is active or the active one still exists; the null test comes first so that only
  // a real pointer is looked up.
  EXPECT_TRUE(!GetActiveBarControl() || IsBarControlAlive(GetActiveBarControl()));
  // The tool bar's window must also drop its reference to the menu that went with the list.
  EXPECT_EQ(Window(bar)->ChildMenu(), nullptr);
  // The bar goes on working.
  headless::Click(Centre(bar, 0).x, Centre(bar, 0).y);
  Idle();
  headless::Click(Form->Left() + 500, Form->Top() + 250);
  Idle();
  // The list's link went with it, so the click above landed on Save, now the first control.
  EXPECT_EQ(bar->ItemLinks()->Count(), 1);
}

}  // namespace

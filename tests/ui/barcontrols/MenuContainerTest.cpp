// Container items in menus on the headless backend: their lines poured into the menu in their link's place,
// chosen like any line, and taken out again when the menu closes.

#include "BarControlsSupport.h"
#include "ui/barcontrols/dxBarSubMenu.h"

using namespace barcontrols_test;

namespace {

class MenuContainerTest : public ToolbarTest {
protected:
  void SetUp() override {
    ToolbarTest::SetUp();
    File = Make<TdxBarSubItem>("bsFile", "&File");
    Edit = Make<TdxBarContainerItem>("ciEdit", "Edit");
    for (const char* name : {"bbCut", "bbCopy"}) Edit->ItemLinks()->AddItem(Button(name, name + 2));
    File->ItemLinks()->AddItem(Button("bbNew", "New"));
    File->ItemLinks()->AddItem(Edit);
    File->ItemLinks()->AddItem(Button("bbSave", "Save"));
    MainMenu = Toolbar("Main", {File});
    MainMenu->SetIsMainMenu(true);
    Manager->OnClickItem = TdxBarClickItemEvent([this](TdxBarManager*, TdxBarItem* item) {
      if (dynamic_cast<TdxBarButton*>(item)) Clicked.push_back(item->Name());
    });
    Idle();
  }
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
  int supplied = 0;
  Edit->OnGetData = TNotifyEvent([&](TObject*) {
    ++supplied;
    if (supplied == 2) throw Exception("no data");  // swallowed: the lines come from what is there
  });
  for (int round = 0; round < 2; ++round) {
    headless::MouseMove(600, 400);
    Idle();
    headless::Click(Centre(MainMenu, 0).x, Centre(MainMenu, 0).y);
    Idle();
    TdxBarSubMenuControl* menu = AsSubMenu(File->ItemLinks()->BarControl());
    ASSERT_TRUE(menu && IsWindowVisible(menu->Handle())) << round;
    EXPECT_EQ(Captions(), (std::vector<std::string>{"New", "Cut", "Copy", "Save"}));
    EXPECT_TRUE(File->ItemLinks()->VisibleItems(1)->GetBeginGroup());
    EXPECT_EQ(supplied, round + 1);
    if (round == 0) {
      // A click on a poured-in line runs its item.
      const RECT r = File->ItemLinks()->VisibleItems(2)->ItemRect();
      const POINT p = menu->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
      headless::Click(p.x, p.y);
      Idle();
      EXPECT_EQ(Clicked, std::vector<std::string>{"bbCopy"});
    } else {
      headless::Click(Form->Left() + 500, Form->Top() + 250);
      Idle();
    }
    // Closed: the sub-item's links are its own again.
    EXPECT_EQ(File->ItemLinks()->BarControl(), nullptr);
    ASSERT_EQ(File->ItemLinks()->Count(), 3);
    EXPECT_EQ(File->ItemLinks()->Items(1)->Item(), Edit);
    EXPECT_EQ(Edit->ItemLinks()->Count(), 2);
  }
}

}  // namespace

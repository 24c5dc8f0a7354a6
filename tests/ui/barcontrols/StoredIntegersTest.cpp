// Integers of a stored bar form that become positions, counts or sizes (bar rows and places, floating
// sizes, link widths, an item's category, a combo's current line, drop-down line count, width and line
// height, a list item's current line, the side bar widths of menus, the dock sizes): each at -2, a valid
// value then -1000, and INT32_MAX, then random sets of them together; the form loads, shows its docked and
// floating bars, opens the main menu, the combo's list, every popup menu the form holds and every menu of
// a sub-item in them and in the bars, and paints without harm.
#include <gtest/gtest.h>

#include "BarItemsSupport.h"
#include "StoredIntegerSweep.h"
#include "rtl/Filer.h"
#include "rtl/Resources.h"

using namespace baritems_test;

namespace {

constexpr const char* kBarsForm = R"(object SweepForm: TSweepForm
  Left = 20
  Top = 20
  Width = 480
  Height = 340
  object Dock: TdxBarDockControl
    Left = 0
    Top = 0
    Width = 472
    Height = 50
    Align = dalTop
    BarManager = Manager
  end
  object Manager: TdxBarManager
    Bars = <
      item
        Caption = 'Main'
        DockControl = Dock
        DockedLeft = 0
        DockedTop = 0
        FloatLeft = 0
        FloatTop = 0
        FloatClientWidth = 0
        FloatClientHeight = 0
        IsMainMenu = True
        ItemLinks = <
          item
            Item = smFile
            Visible = True
          end>
        MultiLine = True
        Name = 'Main'
        OneOnRow = True
        Row = 0
        UseOwnFont = False
        Visible = True
        WholeRow = True
      end
      item
        Caption = 'Tools'
        DockControl = Dock
        DockedLeft = 0
        DockedTop = 24
        FloatLeft = 40
        FloatTop = 40
        FloatClientWidth = 120
        FloatClientHeight = 30
        ItemLinks = <
          item
            Item = bbOne
            Visible = True
          end
          item
            BeginGroup = True
            Item = edName
            UserDefine = [udWidth]
            UserWidth = 80
            Visible = True
          end
          item
            Item = cbKind
            Visible = True
          end>
        Name = 'Tools'
        OneOnRow = True
        Row = 1
        UseOwnFont = False
        Visible = True
        WholeRow = False
      end
      item
        Caption = 'Floating'
        DockingStyle = dsNone
        FloatLeft = 60
        FloatTop = 120
        FloatClientWidth = 100
        FloatClientHeight = 24
        ItemLinks = <
          item
            Item = bbTwo
            Visible = True
          end>
        Name = 'Floating'
        Row = 0
        UseOwnFont = False
        Visible = True
      end>
    Categories.Strings = (
      'Main'
      'Tools')
    Categories.ItemsVisibles = (
      2
      2)
    Categories.Visibles = (
      True
      True)
    Style = bmsFlat
    UseSystemFont = True
    DockControlHeights = (
      0
      0
      50
      0)
    object smFile: TdxBarSubItem
      Caption = 'File'
      Category = 0
      Visible = ivAlways
      ItemLinks = <
        item
          Item = bbOne
          Visible = True
        end
        item
          Item = lsRecent
          Visible = True
        end
        item
          Item = ciMore
          Visible = True
        end
        item
          Item = smTools
          Visible = True
        end>
    end
    object smTools: TdxBarSubItem
      Caption = 'Tools'
      Category = 0
      Visible = ivAlways
      ItemLinks = <
        item
          Item = bbTwo
          Visible = True
        end>
    end
    object bbOne: TdxBarButton
      Caption = 'One'
      Category = 1
      Hint = 'One'
      Visible = ivAlways
      ButtonStyle = bsChecked
      GroupIndex = 1
    end
    object bbTwo: TdxBarButton
      Caption = 'Two'
      Category = 1
      Visible = ivAlways
    end
    object edName: TdxBarEdit
      Caption = 'Name'
      Category = 1
      Visible = ivAlways
      Width = 100
    end
    object cbKind: TdxBarCombo
      Caption = 'Kind'
      Category = 1
      Visible = ivAlways
      Width = 100
      Items.Strings = (
        'first'
        'second'
        'third')
      ItemIndex = 1
    end
    object lsRecent: TdxBarListItem
      Caption = 'Recent'
      Category = 0
      Visible = ivAlways
      Items.Strings = (
        'a.gdb'
        'b.gdb')
    end
    object ciMore: TdxBarContainerItem
      Caption = 'More'
      Category = 0
      Visible = ivAlways
      ItemLinks = <
        item
          Item = bbTwo
          Visible = True
        end>
    end
    object Group: TdxBarGroup
      Items = (
        'bbOne'
        'bbTwo')
    end
  end
  object Popup: TdxBarPopupMenu
    BarManager = Manager
    BarSize = 16
    ItemLinks = <
      item
        Item = bbOne
        Visible = True
      end
      item
        Item = cbKind
        Visible = True
      end
      item
        Item = smTools
        Visible = True
      end>
  end
end
)";

void Idle() { headless::RunUntilIdle(); }

// How many menu windows the steps below found open and painted.
int MenusOpened = 0;

// The menus of the sub-items a shown menu window lists, opened one by one by clicks on their lines and
// painted, and theirs in turn (a few levels down).
void OpenSubMenus(TCustomdxBarControl* AMenu, int ADepth) {
  if (ADepth > 3) return;
  for (int32_t i = 0; IsBarControlAlive(AMenu) && i < AMenu->ItemLinks()->VisibleItemCount(); ++i) {
    TdxBarItemLink* link = AMenu->ItemLinks()->VisibleItems(i);
    if (!link->Control() || !link->Control()->HasSubMenu()) continue;
    const RECT r = link->ItemRect();
    if (r.right <= r.left || r.bottom <= r.top || !AMenu->HandleAllocated()) continue;
    const POINT p = AMenu->ClientToScreen(POINT{r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2});
    headless::Click(p.x, p.y);
    Idle();
    if (!IsBarControlAlive(AMenu) || !link->Control()) return;
    TCustomdxBarControl* sub = link->Control()->GetSubMenuControl();
    if (!sub || !IsBarControlAlive(sub)) continue;
    ++MenusOpened;
    sub->Repaint();
    Idle();
    OpenSubMenus(sub, ADepth + 1);
  }
}

// Presses Escape until no menu window is open (a few at most).
void CloseMenus() {
  for (int i = 0; i < 5 && GetActiveBarControl(); ++i) {
    headless::KeyPress(VK_ESCAPE);
    Idle();
  }
}

// Every popup menu of the form opened at a point (the test drives it: no loop of its own runs), painted,
// the menus of its sub-items opened, then closed; and every menu a bar's sub-item opens, with theirs.
void OpenEveryMenu(TComponent* AForm, TdxBarManager* AManager) {
  for (int32_t c = 0; c < AForm->ComponentCount(); ++c) {
    auto* popup = dynamic_cast<TdxBarPopupMenu*>(AForm->Components(c));
    if (!popup) continue;
    popup->SetDropDown(true);
    popup->Popup(200, 150);
    popup->SetDropDown(false);
    Idle();
    if (TCustomdxBarControl* menu = popup->SubMenuControl(); menu && IsBarControlAlive(menu)) {
      ++MenusOpened;
      menu->Repaint();
      Idle();
      OpenSubMenus(menu, 0);
    }
    CloseMenus();
  }
  for (int32_t b = 0; b < AManager->Bars()->Count(); ++b) {
    auto* window = dynamic_cast<TdxBarControl*>(AManager->Bars()->Items(b)->GetControl());
    if (!window || !window->HandleAllocated() || !IsWindowVisible(window->Handle())) continue;
    OpenSubMenus(window, 0);
    CloseMenus();
  }
}

// The combo's list dropped and closed again, the main menu opened by keys and closed.
void Exercise(TComponent* AForm) {
  auto* manager = dynamic_cast<TdxBarManager*>(AForm->FindComponent("Manager"));
  auto* combo = dynamic_cast<TdxBarCombo*>(AForm->FindComponent("cbKind"));
  if (!manager || !combo) return;
  for (int32_t b = 0; b < manager->Bars()->Count(); ++b) {
    TdxBar* bar = manager->Bars()->Items(b);
    auto* window = dynamic_cast<TdxBarControl*>(bar->GetControl());
    if (!window || !window->HandleAllocated() || !IsWindowVisible(window->Handle())) continue;
    for (int32_t i = 0; i < bar->ItemLinks()->Count(); ++i) {
      TdxBarItemLink* link = bar->ItemLinks()->Items(i);
      if (link->Item() != combo || !link->Control()) continue;
      const RECT r = link->ItemRect();
      if (r.right - r.left < 12 || r.bottom - r.top < 2) continue;
      const POINT p = window->ClientToScreen(POINT{(r.left + r.right) / 2 - 5, (r.top + r.bottom) / 2});
      headless::Click(p.x, p.y);
      Idle();
      headless::KeyPress(VK_F4);
      Idle();
      headless::KeyPress(VK_DOWN);
      Idle();
      headless::KeyPress(VK_ESCAPE);
      Idle();
      headless::KeyPress(VK_ESCAPE);
      Idle();
    }
  }
  for (int vk : {VK_F10, VK_DOWN, VK_DOWN, VK_RIGHT, VK_ESCAPE, VK_ESCAPE, VK_ESCAPE}) {
    headless::KeyPress(vk);
    Idle();
  }
  OpenEveryMenu(AForm, manager);
}

// Current lines read back as lines of their lists (or -1); bar sizes and rows as sizes and rows.
void Check(TComponent* AForm, const String& AWhat) {
  if (auto* combo = dynamic_cast<TdxBarCombo*>(AForm->FindComponent("cbKind"))) {
    EXPECT_TRUE(combo->ItemIndex() >= -1 && combo->ItemIndex() < combo->Items()->Count()) << AWhat << ": " << combo->ItemIndex();
  }
  auto* manager = dynamic_cast<TdxBarManager*>(AForm->FindComponent("Manager"));
  if (!manager) return;
  for (int32_t b = 0; b < manager->Bars()->Count(); ++b) {
    TdxBar* bar = manager->Bars()->Items(b);
    EXPECT_GE(bar->Row(), 0) << AWhat;
    EXPECT_GE(bar->FloatClientWidth(), 0) << AWhat;
    EXPECT_GE(bar->FloatClientHeight(), 0) << AWhat;
    for (int32_t i = 0; i < bar->ItemLinks()->Count(); ++i) {
      EXPECT_GE(bar->ItemLinks()->Items(i)->UserWidth(), 0) << AWhat;
    }
  }
}

class BarStoredIntegersTest : public BarItemsTest {};

TEST_F(BarStoredIntegersTest, ExtremeValuesOfEveryObjectOfABarForm) {
  intsweep::TRunner run;
  run.Text = kBarsForm;
  run.Idle = &Idle;
  run.Exercise = &Exercise;
  run.Check = &Check;
  run.Run();
  EXPECT_TRUE(run.Tried("cbKind", "ItemIndex"));
  EXPECT_TRUE(run.Tried("cbKind", "DropDownCount"));
  EXPECT_TRUE(run.Tried("bbOne", "Category"));
  EXPECT_TRUE(run.Tried("Manager.Bars[1]", "Row"));
  EXPECT_TRUE(run.Tried("Manager.Bars[1].ItemLinks[1]", "UserWidth"));
  EXPECT_TRUE(run.Tried("lsRecent", "ItemIndex"));
  EXPECT_TRUE(run.Tried("Popup", "BarSize"));
}

// The side bar width of the popup menu (read from the form) and of a sub-item (which a form does not
// store: set by code) at the ends of the range, a table of cases: the form loads, every menu opens and
// paints, and the form saved and read again holds the popup menu's width as it was read (a negative one
// as 0).
TEST_F(BarStoredIntegersTest, MenuSideBarWidthsAtTheEndsOfTheRange) {
  const int64_t kMax = intsweep::kIntMax, kMin = intsweep::kIntMin;
  const std::vector<std::pair<int64_t, int32_t>> cases = {{kMax, INT32_MAX}, {kMax, 0}, {0, INT32_MAX}, {kMin, -1},
                                                          {kMax - 1, 1 << 20}, {-1, INT32_MIN}};
  RegisterClass(sweep::TSweepForm::StaticClass());
  for (const auto& [popupSize, subSize] : cases) {
    SCOPED_TRACE(std::to_string(popupSize) + " / " + std::to_string(subSize));
    String text = kBarsForm;
    const size_t line = text.find("BarSize = ", text.find("object Popup: TdxBarPopupMenu"));
    ASSERT_NE(line, String::npos);
    text.replace(line, text.find('\n', line) - line, "BarSize = " + std::to_string(popupSize));
    intsweep::TRunner run;
    run.Idle = &Idle;
    sweep::TSweepForm* form = run.Make(text);
    ASSERT_NE(form, nullptr) << run.LastRefusal;
    auto* sub = static_cast<TdxBarSubItem*>(form->FindComponent("smTools"));
    sub->SetBarSize(subSize);
    EXPECT_EQ(sub->BarSize(), std::max(subSize, 0));
    form->Show();
    Idle();
    MenusOpened = 0;
    Exercise(form);
    // The popup menu, the menu of its sub-item, the main menu's sub-item's menu and the menu in it; a side
    // bar wider than a window can be leaves the popup menu's lines outside it, where no click reaches them.
    EXPECT_GE(MenusOpened, popupSize >= MaxWindowCoord ? 3 : 4);
    form->SetBounds(10, 10, 520, 380);
    Idle();
    const int32_t popupRead = static_cast<TdxBarPopupMenu*>(form->FindComponent("Popup"))->BarSize();
    EXPECT_EQ(popupRead, std::max<int64_t>(popupSize, 0));
    const String written = ComponentToText(form);
    form->Free();
    Idle();
    form = run.Make(written);
    ASSERT_NE(form, nullptr) << run.LastRefusal;
    form->Show();
    Idle();
    Exercise(form);
    EXPECT_EQ(static_cast<TdxBarPopupMenu*>(form->FindComponent("Popup"))->BarSize(), popupRead);
    form->Free();
    Idle();
  }
}

// The dock sizes are a list of four integers in the manager's form; each at the extremes, alone and
// after a valid one, leaves the docks at sizes the window system takes.
TEST_F(BarStoredIntegersTest, DockSizesOfAStoredManager) {
  const int64_t kMax = intsweep::kIntMax;
  const std::vector<std::vector<int64_t>> cases = {{-2, 0, 0, 0}, {0, 50, -1000, 0}, {kMax, kMax, kMax, kMax},
                                                   {0, 0, 50, 0, -1000, kMax}};
  const String text = kBarsForm;
  const size_t from = text.find("    DockControlHeights = (");
  const size_t to = text.find(")\n", from) + 2;
  for (const std::vector<int64_t>& sizes : cases) {
    SCOPED_TRACE(::testing::PrintToString(sizes));
    String list = "    DockControlHeights = (";
    for (int64_t v : sizes) list += "\n      " + std::to_string(v);
    list += ")\n";
    intsweep::TRunner run;
    run.Text = text.substr(0, from) + list + text.substr(to);
    run.Idle = &Idle;
    run.Exercise = &Exercise;
    run.Check = &Check;
    RegisterClass(sweep::TSweepForm::StaticClass());
    run.Load(run.Text, "DockControlHeights");
    EXPECT_EQ(run.Refused, 0);
  }
}

}  // namespace

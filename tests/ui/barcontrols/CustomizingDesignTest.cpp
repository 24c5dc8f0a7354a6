// The customizing form of a manager being designed: its edit buttons with the category and command menus,
// the page of all commands, the page of groups, a command dropped on a category, and what the form
// designer (the manager's stand-in for it) is told. Driven by real mouse and key messages.

#include <gtest/gtest.h>

#include <tuple>

#include "BarControlsSupport.h"
#include "forms/StdCtrls.h"
#include "rtl/ScopeExit.h"
#include "ui/barcontrols/dxBarAddGroupItemsEd.h"
#include "ui/barcontrols/dxBarCustForm.h"
#include "ui/barcontrols/dxBarItemEd.h"
#include "ui/barcontrols/dxBarNameEd.h"
#include "ui/barcontrols/dxBarPopupMenuEd.h"
#include "ui/barcontrols/dxBarSubMenu.h"

namespace {

using barcontrols_test::ToolbarTest;

class CustomizingDesignTest : public ToolbarTest {
protected:
  void SetUp() override {
    ToolbarTest::SetUp();
    Design = New<TForm>(Application, 0);
    Design->SetDesigning(true);
    Design->SetName("fmDesign");
    Design->SetBounds(40, 360, 420, 200);
    Design->Show();
    Designed = New<TdxBarManager>(Design);
    Designed->SetStyle(bmsFlat);
    Designed->Categories()->Insert(0, "Файл");
    for (const char* name : {"bbOpen", "bbSave"}) {
      auto* b = New<TdxBarButton>(Design);
      b->SetName(name);
      b->SetCaption(name);
      b->SetCategory(0);
    }
    Open = dynamic_cast<TdxBarButton*>(Designed->FindItemByName("bbOpen"));
    Open->SetShortCut(ShortCut('O', {ssCtrl}));
    Idle();
  }
  void TearDown() override {
    if (Designed->IsCustomizing() && GetCustomizingForm()) {
      GetCustomizingForm()->Close();
      Idle();
    }
    Design->Free();
    ToolbarTest::TearDown();
  }
  TdxBarCustomizingForm* OpenForm() {
    Designed->SetCustomizing(true);
    Idle();
    TdxBarCustomizingForm* form = GetCustomizingForm();
    if (form) {
      // The commands page.
      const RECT r = form->Tabs->TabRect(1);
      const POINT p = form->Tabs->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
      headless::Click(p.x, p.y);
      Idle();
    }
    return form;
  }
  static std::vector<std::string> Lines(TCustomListBox* AList) {
    std::vector<std::string> lines;
    for (int32_t i = 0; i < AList->Items()->Count(); ++i) lines.push_back(AList->Items()->Strings(i).c_str());
    return lines;
  }
  // The screen point of the line of the popup menu that shows AItem.
  static POINT LineOf(TdxBarPopupMenu* AMenu, TdxBarItem* AItem) {
    TCustomdxBarControl* window = AMenu->SubMenuControl();
    TdxBarItemLinks* links = AMenu->ItemLinks();
    for (int32_t i = 0; window && i < links->Count(); ++i)
      if (links->Items(i)->Item() == AItem) {
        const RECT r = links->Items(i)->ItemRect();
        return window->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
      }
    ADD_FAILURE() << "no line of " << AItem->Name().c_str();
    return POINT{0, 0};
  }
  // Presses the edit button: its menu opens (the press returns once it closed), then the idle steps run.
  static void Press(TCheckableButton* AButton) {
    const POINT p = AButton->Parent()->ClientToScreen(POINT{AButton->Left() + 5, AButton->Top() + 5});
    headless::AdvanceClock(1000);
    headless::Click(p.x, p.y);
    Idle();
    headless::ClearIdleSteps();
  }
  static TdxBarNameEd* NameEditor() {
    for (int32_t i = Application->ComponentCount(); i-- > 0;)
      if (auto* ed = dynamic_cast<TdxBarNameEd*>(Application->Components(i)); ed && ed->Visible()) return ed;
    return nullptr;
  }
  static TdxBarItemAddEditor* ItemEditor() {
    for (int32_t i = Application->ComponentCount(); i-- > 0;)
      if (auto* ed = dynamic_cast<TdxBarItemAddEditor*>(Application->Components(i)); ed && ed->Visible()) return ed;
    return nullptr;
  }
  static void ClickAt(POINT AScreen) {
    headless::AdvanceClock(1000);
    headless::Click(AScreen.x, AScreen.y);
  }
  TForm* Design = nullptr;
  TdxBarManager* Designed = nullptr;
  TdxBarButton* Open = nullptr;
};

TEST_F(CustomizingDesignTest, PagesAndEditButtonsExistOnlyWhileDesigning) {
  TdxBarCustomizingForm* form = OpenForm();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->Tabs->Captions.size(), 5u);
  ASSERT_NE(form->CategoriesPopupButton, nullptr);
  EXPECT_STREQ(form->CategoriesPopupButton->Caption().c_str(), "... изменть");
  EXPECT_STREQ(form->CategoriesAdd->Caption().c_str(), "Добавить...");
  EXPECT_STREQ(form->CommandsSubMenuEditor->Caption().c_str(), "SubMenu Editor...");
  EXPECT_EQ(form->CategoriesItemsVisible->Items()->Count(), 3);
  EXPECT_TRUE(form->CategoriesPopupButton->Visible());
  EXPECT_FALSE(form->BBarReset->Visible());
  // Nothing is cut: the five tabs lie whole within the tab strip, and each list's label and edit button
  // stand side by side above the list.
  const int32_t tabs = static_cast<int32_t>(form->Tabs->Captions.size());
  EXPECT_LE(form->Tabs->TabRect(tabs - 1).right, form->Tabs->ClientWidth());
  EXPECT_LE(form->Tabs->Left() + form->Tabs->Width(), form->ClientWidth());
  for (auto [label, button, list] : {std::tuple<TControl*, TControl*, TControl*>{form->LabelCategories, form->CategoriesPopupButton, form->LCategories},
                                     {form->LabelCommands, form->CommandsPopupButton, form->LCommands}}) {
    EXPECT_LE(label->Left() + label->Width(), button->Left()) << label->Name();
    EXPECT_GE(button->Left(), list->Left()) << label->Name();
    EXPECT_LE(button->Left() + button->Width(), list->Left() + list->Width()) << label->Name();
  }
  EXPECT_LE(form->BBarNew->Left() + form->BBarNew->Width(), form->TabSheet1->Width());
  Idle();
  headless::SavePng(form->Handle(), Artifact("barcust-design-commands.png").c_str());
  form->SelectPage(0);
  Idle();
  headless::SavePng(form->Handle(), Artifact("barcust-design-toolbars.png").c_str());
  form->Close();
  Idle();
  // At run time the form has neither.
  Manager->SetCustomizing(true);
  Idle();
  TdxBarCustomizingForm* runtime = GetCustomizingForm();
  ASSERT_NE(runtime, nullptr);
  EXPECT_EQ(runtime->Tabs->Captions.size(), 3u);
  EXPECT_EQ(runtime->CategoriesPopupButton, nullptr);
  EXPECT_EQ(runtime->TabSheet4, nullptr);
  runtime->Close();
  Idle();
}

// A category and a command added through the edit buttons' menus: the category's name is asked with the
// name editor, the command made with the item editor; both are selected in their lists.
TEST_F(CustomizingDesignTest, EditButtonsAddACategoryAndACommand) {
  TdxBarCustomizingForm* form = OpenForm();
  ASSERT_NE(form, nullptr);
  std::string caption;
  bool downWhileOpen = false;
  headless::WhenIdle([&] {
    downWhileOpen = form->CategoriesPopupButton->Down();
    ClickAt(LineOf(form->CategoriesPopupMenu, form->CategoriesAdd));
  });
  headless::WhenIdle([&] {
    TdxBarNameEd* ed = NameEditor();
    ASSERT_NE(ed, nullptr);
    caption = ed->Caption().c_str();
    ed->EName->SetText("Правка");
    headless::ClickButton(ed->Handle(), "ОК");
  });
  Press(form->CategoriesPopupButton);
  EXPECT_TRUE(downWhileOpen);
  EXPECT_FALSE(form->CategoriesPopupButton->Down());
  EXPECT_EQ(caption, "Добавить категорию");
  TStrings* categories = Designed->Categories();
  ASSERT_EQ(categories->Count(), 3);
  EXPECT_STREQ(categories->Strings(2).c_str(), "Правка");
  EXPECT_EQ(Lines(form->LCategories), (std::vector<std::string>{"Файл", "По умолчанию", "Правка"}));
  EXPECT_EQ(form->LCategories->ItemIndex(), 2);
  EXPECT_TRUE(Lines(form->LCommands).empty());

  // A command of the selected category: the item editor offers the design-time classes.
  headless::WhenIdle([&] { ClickAt(LineOf(form->CommandsPopupMenu, form->CommandsAdd)); });
  headless::WhenIdle([&] {
    TdxBarItemAddEditor* ed = ItemEditor();
    ASSERT_NE(ed, nullptr);
    EXPECT_EQ(ed->ComboBox2->ItemIndex(), 2);
    ed->ComboBox1->SetItemIndex(ed->ComboBox1->Items()->IndexOf("TdxBarButton"));
    ed->ProposeName();
    ed->Edit1->SetText("bbCut");
    ed->Edit2->SetText("Вырезать");
    headless::ClickButton(ed->Handle(), "OK");
  });
  Press(form->CommandsPopupButton);
  TdxBarItem* cut = Designed->FindItemByName("bbCut");
  ASSERT_NE(cut, nullptr);
  EXPECT_TRUE(dynamic_cast<TdxBarButton*>(cut) != nullptr);
  EXPECT_EQ(cut->Category(), 2);
  EXPECT_EQ(cut->Owner(), Design);
  EXPECT_EQ(Lines(form->LCommands), (std::vector<std::string>{"Вырезать"}));
  EXPECT_EQ(form->LCommands->ItemAt(form->LCommands->ItemIndex()), cut);
  EXPECT_EQ(Designed->DesignerSelection(), cut);
  EXPECT_GT(Designed->DesignerModifiedCount(), 0);
}

// The category menu enables what applies; insert, rename, hide and delete (asked first, never the last
// category) act on the selected category, and a line dragged along the list takes its category along.
TEST_F(CustomizingDesignTest, CategoryCommandsAndDraggingAlongTheList) {
  TdxBarCustomizingForm* form = OpenForm();
  ASSERT_NE(form, nullptr);
  form->LCategories->SetItemIndex(1);
  form->LoadCommands();
  // Insert before the selected line (mode 1 of the name editor).
  std::string caption;
  headless::WhenIdle([&] {
    TdxBarNameEd* ed = NameEditor();
    ASSERT_NE(ed, nullptr);
    caption = ed->Caption().c_str();
    ed->EName->SetText("Вид");
    headless::ClickButton(ed->Handle(), "ОК");
  });
  form->LCategories->SetFocus();
  Idle();
  headless::KeyPress(VK_INSERT);
  Idle();
  headless::ClearIdleSteps();
  EXPECT_EQ(caption, "Вставить категорию");
  EXPECT_EQ(Lines(form->LCategories), (std::vector<std::string>{"Файл", "Вид", "По умолчанию"}));
  EXPECT_EQ(Open->Category(), 0);
  // The popup's states follow the selection.
  form->UpdateCategoriesPopup();
  EXPECT_TRUE(form->CategoriesDelete->Enabled());
  EXPECT_TRUE(form->CategoriesVisible->Down());
  form->CategoryToggleVisible();
  EXPECT_FALSE(Designed->GetCategoryVisible(1));
  form->CategorySetItemsVisible(ivInCustomizing);
  EXPECT_EQ(Designed->GetCategoryItemsVisible(1), ivInCustomizing);
  // Dragging "Файл" down to the last line moves the category with its items.
  const RECT first = form->LCategories->ItemRect(0), last = form->LCategories->ItemRect(2);
  const POINT from = form->LCategories->ClientToScreen(POINT{10, (first.top + first.bottom) / 2});
  const POINT to = form->LCategories->ClientToScreen(POINT{10, (last.top + last.bottom) / 2});
  headless::AdvanceClock(1000);
  headless::MouseMove(from.x, from.y);
  headless::MouseDown();
  headless::MouseMove(from.x, (from.y + to.y) / 2);
  headless::MouseMove(to.x, to.y);
  headless::MouseUp();
  Idle();
  EXPECT_EQ(Lines(form->LCategories), (std::vector<std::string>{"Вид", "По умолчанию", "Файл"}));
  EXPECT_EQ(Open->Category(), 2);
  EXPECT_STREQ(Designed->Categories()->Strings(2).c_str(), "Файл");
  // Delete asks first; OK frees the category with its items.
  std::string question;
  headless::WhenIdle([&] {
    auto* box = dynamic_cast<TCustomForm*>(FindControl(headless::ActiveWindow()));
    auto* label = box ? dynamic_cast<TLabel*>(box->FindComponent("Message")) : nullptr;
    if (label) question = label->Caption().c_str();
    headless::ClickButton(headless::ActiveWindow(), "OK");
  });
  form->LCategories->SetItemIndex(2);
  form->LoadCommands();
  form->LCategories->SetFocus();
  Idle();
  headless::KeyPress(VK_DELETE);
  Idle();
  headless::ClearIdleSteps();
  EXPECT_EQ(question, "Are you sure you want to delete the 'Файл' category?");
  EXPECT_EQ(Lines(form->LCategories), (std::vector<std::string>{"Вид", "По умолчанию"}));
  EXPECT_EQ(Designed->FindItemByName("bbOpen"), nullptr);
  EXPECT_EQ(form->LCategories->ItemIndex(), 1);
}

// The command menu: move down and up (the manager's item order follows), the sub-menu editor of a
// sub-item, delete, and clear (asked first).
TEST_F(CustomizingDesignTest, CommandCommandsMoveDeleteAndClear) {
  auto* sub = New<TdxBarSubItem>(Design);
  sub->SetName("siRecent");
  sub->SetCaption("Recent");
  sub->SetCategory(0);
  TdxBarCustomizingForm* form = OpenForm();
  ASSERT_NE(form, nullptr);
  ASSERT_EQ(Lines(form->LCommands), (std::vector<std::string>{"bbOpen", "bbSave", "Recent"}));
  form->LCommands->SetItemIndex(0);
  form->LCommands->SetFocus();
  Idle();
  headless::KeyDown(VK_CONTROL);
  headless::KeyPress(VK_DOWN);
  headless::KeyUp(VK_CONTROL);
  Idle();
  EXPECT_EQ(Lines(form->LCommands), (std::vector<std::string>{"bbSave", "bbOpen", "Recent"}));
  EXPECT_EQ(form->LCommands->ItemIndex(), 1);
  EXPECT_LT(Designed->IndexOfItem(Designed->FindItemByName("bbSave")), Designed->IndexOfItem(Open));
  // The menu enables the sub-menu editor for a sub-item only.
  form->UpdateCommandsPopup();
  EXPECT_FALSE(form->CommandsSubMenuEditor->Enabled());
  EXPECT_TRUE(form->CommandsMoveUp->Enabled());
  form->LCommands->SetItemIndex(2);
  form->UpdateCommandsPopup();
  EXPECT_TRUE(form->CommandsSubMenuEditor->Enabled());
  EXPECT_FALSE(form->CommandsMoveDown->Enabled());
  form->CommandSubMenuEditor();
  Idle();
  ASSERT_NE(GetSubMenuEditor(), nullptr);
  EXPECT_EQ(GetSubMenuEditor()->ItemLinks(), sub->ItemLinks());
  GetSubMenuEditor()->Close();
  Idle();
  // Delete frees the selected command; the list follows.
  form->LCommands->SetItemIndex(0);
  form->LCommands->SetFocus();
  Idle();
  headless::KeyPress(VK_DELETE);
  Idle();
  EXPECT_EQ(Designed->FindItemByName("bbSave"), nullptr);
  EXPECT_EQ(Lines(form->LCommands), (std::vector<std::string>{"bbOpen", "Recent"}));
  // Clear asks, then frees every command of the category.
  headless::WhenIdle([&] { headless::ClickButton(headless::ActiveWindow(), "OK"); });
  form->CommandsClearAll();
  headless::ClearIdleSteps();
  Idle();
  EXPECT_TRUE(Lines(form->LCommands).empty());
  EXPECT_EQ(Designed->FindItemByName("bbOpen"), nullptr);
  EXPECT_EQ(Designed->FindItemByName("siRecent"), nullptr);
}

// A command dragged from the list onto a line of the category list joins that category and moves behind
// the category's last item.
TEST_F(CustomizingDesignTest, CommandDroppedOnACategoryJoinsIt) {
  auto* other = New<TdxBarButton>(Design);
  other->SetName("bbOther");
  other->SetCaption("bbOther");
  other->SetCategory(1);
  TdxBarCustomizingForm* form = OpenForm();
  ASSERT_NE(form, nullptr);
  const RECT line = form->LCommands->ItemRect(0);
  const POINT from = form->LCommands->ClientToScreen(POINT{line.left + 30, (line.top + line.bottom) / 2});
  const RECT target = form->LCategories->ItemRect(1);
  const POINT to = form->LCategories->ClientToScreen(POINT{10, (target.top + target.bottom) / 2});
  DragLink(from, {POINT{from.x + 10, from.y + 10}, to});
  EXPECT_EQ(Open->Category(), 1);
  EXPECT_EQ(Designed->IndexOfItem(Open), Designed->IndexOfItem(other) + 1);
  EXPECT_FALSE(Designed->IsDraggingItem());
  // Dropped over the category list but on no line: nothing changes.
  const POINT below = form->LCategories->ClientToScreen(POINT{10, form->LCategories->ClientHeight() - 3});
  const int32_t index = form->LCommands->Items()->IndexOfObject(Open);
  ASSERT_GE(index, 0);
  const RECT again = form->LCommands->ItemRect(index);
  const POINT from2 = form->LCommands->ClientToScreen(POINT{again.left + 30, (again.top + again.bottom) / 2});
  DragLink(from2, {POINT{from2.x + 10, from2.y + 10}, below});
  EXPECT_EQ(Open->Category(), 1);
}

// The page of all commands lists the commands in three columns, those whose class has a shortcut unless
// the box is cleared; the groups page adds and deletes groups and their members.
TEST_F(CustomizingDesignTest, AllCommandsAndGroupsPages) {
  auto* list = New<TdxBarListItem>(Design);
  list->SetName("liWindows");
  list->SetCaption("Windows");
  list->SetCategory(0);
  TdxBarCustomizingForm* form = OpenForm();
  ASSERT_NE(form, nullptr);
  std::vector<std::string> names = Lines(form->LAllCommands);
  EXPECT_EQ(names, (std::vector<std::string>{"bbOpen", "bbSave"}));
  EXPECT_GT(form->LAllCommands->NameWidth, 0);
  form->CBShowCommandsWithShortCut->SetChecked(false);
  Idle();
  names = Lines(form->LAllCommands);
  EXPECT_EQ(names, (std::vector<std::string>{"bbOpen", "bbSave", "liWindows"}));
  form->SelectPage(3);
  Idle();
  headless::SavePng(form->Handle(), Artifact("barcust-design-allcommands.png").c_str());

  // Groups: a new group is named by the designer; members come from the member editor.
  form->SelectPage(4);
  Idle();
  headless::SavePng(form->Handle(), Artifact("barcust-design-groups.png").c_str());
  headless::ClickButton(form->Handle(), "Add");
  Idle();
  ASSERT_EQ(Designed->GroupCount(), 1);
  TdxBarGroup* group = Designed->Groups(0);
  EXPECT_STREQ(group->Name().c_str(), "dxBarGroup1");
  EXPECT_EQ(Lines(form->lbGroups), (std::vector<std::string>{"dxBarGroup1"}));
  headless::WhenIdle([&] {
    auto* ed = dynamic_cast<TfrmAddGroupItems*>(FindControl(headless::ActiveWindow()));
    ASSERT_NE(ed, nullptr);
    for (int32_t i = 0; i < ed->lbGroupItems->Items()->Count(); ++i)
      if (ed->lbGroupItems->Items()->Objects(i) == Open) ed->lbGroupItems->SetSelected(i, true);
    headless::ClickButton(ed->Handle(), "ОК");
  });
  form->btnGroupItemAdd->Click();
  headless::ClearIdleSteps();
  Idle();
  ASSERT_EQ(group->MemberCount(), 1);
  EXPECT_EQ(group->Members(0), Open);
  EXPECT_EQ(Lines(form->lbGroupItems), (std::vector<std::string>{"bbOpen"}));
  // A member freed elsewhere leaves the page.
  Open->Free();
  Open = nullptr;
  Idle();
  EXPECT_TRUE(Lines(form->lbGroupItems).empty());
  form->lbGroups->SetItemIndex(0);
  form->GroupDelete();
  EXPECT_EQ(Designed->GroupCount(), 0);
  EXPECT_TRUE(Lines(form->lbGroups).empty());
}

// The designer hears of what the user selects: a control selected on a designed bar selects its item,
// a double click on a command asks for its default event handler.
TEST_F(CustomizingDesignTest, DesignerSelectsTheItemAndOpensItsEvent) {
  TdxBar* bar = Designed->Bars()->Add();
  bar->SetCaption("Design");
  bar->ItemLinks()->AddItem(Open);
  bar->SetDockingStyle(dsTop);
  bar->SetVisible(true);
  Idle();
  TdxBarCustomizingForm* form = OpenForm();
  ASSERT_NE(form, nullptr);
  Designed->SetSelectedControl(bar->ItemLinks()->Items(0)->Control());
  EXPECT_EQ(Designed->DesignerSelection(), Open);
  const RECT r = form->LCommands->ItemRect(1);
  headless::AdvanceClock(1000);
  headless::DoubleClickAt(form->LCommands->Handle(), r.left + 30, (r.top + r.bottom) / 2);
  Idle();
  EXPECT_EQ(Designed->DesignerEventComponent(), Designed->FindItemByName("bbSave"));
}

}  // namespace

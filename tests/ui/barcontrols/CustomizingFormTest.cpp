// The customizing form: its pages, the toolbars page with the name editor and the confirmations, dragging a
// command onto a bar, and the options that change the menus; driven by real mouse messages.

#include <gtest/gtest.h>

#include "BarControlsSupport.h"
#include "forms/Buttons.h"
#include "forms/CheckLst.h"
#include "forms/StdCtrls.h"
#include "ui/barcontrols/dxBarCustForm.h"
#include "ui/barcontrols/dxBarItemEd.h"
#include "ui/barcontrols/dxBarNameEd.h"
#include "ui/barcontrols/dxBarSubMenu.h"

namespace {

using barcontrols_test::ToolbarTest;

class CustomizingFormTest : public ToolbarTest {
protected:
  void SetUp() override {
    ToolbarTest::SetUp();
    Edit = Toolbar("Edit", {GlyphButton("bbCut"), GlyphButton("bbCopy")});
    Edit->SetLoadedFromForm(true);
  }
  TdxBarCustomizingForm* Open() {
    Manager->SetCustomizing(true);
    Idle();
    return GetCustomizingForm();
  }
  // Clicks the middle of a control of the form.
  static void ClickOn(TControl* AControl) {
    const POINT p = AControl->ClientToScreen(POINT{AControl->Width() / 2, AControl->Height() / 2});
    headless::AdvanceClock(1000);
    headless::Click(p.x, p.y);
    Idle();
  }
  static void ClickTab(TdxBarCustomizingForm* AForm, int AIndex) {
    const RECT r = AForm->Tabs->TabRect(AIndex);
    const POINT p = AForm->Tabs->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    headless::Click(p.x, p.y);
    Idle();
  }
  // The name editor that is open now (inside its modal loop).
  static TdxBarNameEd* NameEditor() {
    for (int32_t i = Application->ComponentCount(); i-- > 0;)
      if (auto* ed = dynamic_cast<TdxBarNameEd*>(Application->Components(i)); ed && ed->Visible()) return ed;
    return nullptr;
  }
  // The text of the message box open now.
  static std::string MessageText() {
    auto* form = dynamic_cast<TCustomForm*>(FindControl(headless::ActiveWindow()));
    auto* label = form ? dynamic_cast<TLabel*>(form->FindComponent("Message")) : nullptr;
    return label ? std::string(label->Caption().c_str()) : std::string();
  }
  static std::vector<std::string> Lines(TCustomListBox* AList) {
    std::vector<std::string> lines;
    for (int32_t i = 0; i < AList->Items()->Count(); ++i) lines.push_back(AList->Items()->Strings(i).c_str());
    return lines;
  }
  void SavePicture(TdxBarCustomizingForm* AForm, const char* AName) {
    Idle();
    headless::SavePng(AForm->Handle(), Artifact(AName).c_str());
  }
  TdxBar* Edit = nullptr;
};

TEST_F(CustomizingFormTest, OpensWithItsTextsListsShownBarsAndClosesCustomizing) {
  TdxBar* secret = Toolbar("Secret", {GlyphButton("bbHid")});
  secret->SetHidden(true);
  Manager->Bars()->Items(1)->SetIndex(0);  // the hidden bar comes first
  TdxBarCustomizingForm* form = Open();
  ASSERT_NE(form, nullptr);
  EXPECT_STREQ(form->Caption().c_str(), "Настроить");
  EXPECT_STREQ(form->BClose->Caption().c_str(), "Закрыть");
  EXPECT_EQ(form->Tabs->Captions, (std::vector<String>{" Панели инструментов ", " Команды ", " Настройка "}));
  EXPECT_EQ(Lines(form->BarsListBox), (std::vector<std::string>{"Edit"}));
  EXPECT_EQ(form->BarsListBox->ItemIndex(), 0);
  EXPECT_TRUE(form->BarsListBox->Checked(0));
  // Bars from the form's resource are neither renamed nor deleted at run time.
  EXPECT_FALSE(form->BBarRename->Enabled());
  EXPECT_FALSE(form->BBarDelete->Enabled());
  SavePicture(form, "barcust-form-toolbars.png");
  ClickTab(form, 1);
  EXPECT_TRUE(form->TabSheet2->Visible());
  EXPECT_FALSE(form->TabSheet1->Visible());
  SavePicture(form, "barcust-form-commands.png");
  ClickTab(form, 2);
  EXPECT_TRUE(form->EnhancedOptionsPanel->Visible());
  SavePicture(form, "barcust-form-options.png");
  ClickOn(form->BClose);
  EXPECT_EQ(GetCustomizingForm(), nullptr);
  EXPECT_FALSE(Manager->IsCustomizing());
}

TEST_F(CustomizingFormTest, NewToolbarIsCreatedRenamedRefusedAndDeletedWithItsConfirmation) {
  TdxBarCustomizingForm* form = Open();
  ASSERT_NE(form, nullptr);
  // New: the editor proposes a name; OK makes a floating, shown bar whose line is selected.
  std::string caption, proposal;
  bool okEnabled = false;
  headless::WhenIdle([&] {
    TdxBarNameEd* ed = NameEditor();
    ASSERT_NE(ed, nullptr);
    caption = ed->Caption().c_str();
    proposal = ed->EName->Text().c_str();
    ed->EName->SetText("");
    okEnabled = ed->BOK->Enabled();
    ed->EName->SetText("Mine");
    headless::ClickButton(ed->Handle(), "ОК");
  });
  ClickOn(form->BBarNew);
  headless::ClearIdleSteps();
  EXPECT_EQ(caption, "Добавить панель инструментов");
  EXPECT_EQ(proposal, "Пользовательская 1");
  EXPECT_FALSE(okEnabled);
  TdxBar* mine = Manager->FindBarByCaption("Mine");
  ASSERT_NE(mine, nullptr);
  EXPECT_TRUE(mine->Visible());
  EXPECT_EQ(mine->GetDockingStyle(), dsNone);
  EXPECT_EQ(Lines(form->BarsListBox), (std::vector<std::string>{"Edit", "Mine"}));
  EXPECT_EQ(form->BarsListBox->ItemIndex(), 1);
  EXPECT_TRUE(form->BBarRename->Enabled());
  EXPECT_TRUE(form->BBarDelete->Enabled());
  // Rename to another bar's caption: refused with the message, the editor stays; then Cancel.
  std::string refusal;
  headless::WhenIdle([&] {
    TdxBarNameEd* ed = NameEditor();
    ASSERT_NE(ed, nullptr);
    caption = ed->Caption().c_str();
    ed->EName->SetText("Edit");
    headless::ClickButton(ed->Handle(), "ОК");
  });
  headless::WhenIdle([&] {
    refusal = MessageText();
    headless::ClickButton(headless::ActiveWindow(), "OK");
  });
  headless::WhenIdle([&] {
    TdxBarNameEd* ed = NameEditor();
    ASSERT_NE(ed, nullptr);
    headless::ClickButton(ed->Handle(), "Отмена");
  });
  ClickOn(form->BBarRename);
  headless::ClearIdleSteps();
  EXPECT_EQ(caption, "Переименовать панель инструментов");
  EXPECT_EQ(refusal, "A toolbar named 'Edit' already exists. Type another name.");
  EXPECT_STREQ(mine->Caption().c_str(), "Mine");
  // Its own caption is accepted; a new one renames the bar and its line.
  headless::WhenIdle([&] {
    TdxBarNameEd* ed = NameEditor();
    ASSERT_NE(ed, nullptr);
    ed->EName->SetText("Ours");
    headless::ClickButton(ed->Handle(), "ОК");
  });
  ClickOn(form->BBarRename);
  headless::ClearIdleSteps();
  EXPECT_STREQ(mine->Caption().c_str(), "Ours");
  EXPECT_EQ(Lines(form->BarsListBox), (std::vector<std::string>{"Edit", "Ours"}));
  // Delete asks first: Cancel keeps the bar, OK frees it.
  std::string question;
  headless::WhenIdle([&] {
    question = MessageText();
    headless::ClickButton(headless::ActiveWindow(), "Отмена");
  });
  ClickOn(form->BBarDelete);
  headless::ClearIdleSteps();
  EXPECT_EQ(question, "Are you sure you want to delete the 'Ours' toolbar?");
  EXPECT_NE(Manager->FindBarByCaption("Ours"), nullptr);
  headless::WhenIdle([&] { headless::ClickButton(headless::ActiveWindow(), "OK"); });
  ClickOn(form->BBarDelete);
  headless::ClearIdleSteps();
  EXPECT_EQ(Manager->FindBarByCaption("Ours"), nullptr);
  EXPECT_EQ(Lines(form->BarsListBox), (std::vector<std::string>{"Edit"}));
  EXPECT_EQ(form->BarsListBox->ItemIndex(), 0);
}

TEST_F(CustomizingFormTest, CheckBoxOfABarThatCannotCloseBeepsAndKeepsItShown) {
  Edit->SetAllowClose(false);
  TdxBar* other = Toolbar("Other", {GlyphButton("bbOther")}, {}, dsBottom);
  TdxBarCustomizingForm* form = Open();
  ASSERT_NE(form, nullptr);
  auto clickBox = [&](int ALine) {
    const RECT r = form->BarsListBox->ItemRect(ALine);
    const POINT p = form->BarsListBox->ClientToScreen(POINT{r.left + 6, (r.top + r.bottom) / 2});
    headless::AdvanceClock(1000);
    headless::Click(p.x, p.y);
    Idle();
  };
  clickBox(0);
  EXPECT_TRUE(Edit->Visible());
  EXPECT_TRUE(form->BarsListBox->Checked(0));
  clickBox(1);
  EXPECT_FALSE(other->Visible());
  EXPECT_FALSE(form->BarsListBox->Checked(1));
}

TEST_F(CustomizingFormTest, CommandDraggedFromTheListLandsOnABar) {
  TdxBarButton* paste = GlyphButton("bbPaste");
  TdxBarCustomizingForm* form = Open();
  ASSERT_NE(form, nullptr);
  ClickTab(form, 1);
  const std::vector<std::string> commands = Lines(form->LCommands);
  const auto at = std::find(commands.begin(), commands.end(), "bbPaste");
  ASSERT_NE(at, commands.end());
  const RECT line = form->LCommands->ItemRect(static_cast<int32_t>(at - commands.begin()));
  const POINT from = form->LCommands->ClientToScreen(POINT{line.left + 30, (line.top + line.bottom) / 2});
  // Onto the right half of "bbCopy": after it.
  const RECT copy = ItemRect(Edit, 1);
  const POINT to = Window(Edit)->ClientToScreen(POINT{copy.right - 3, (copy.top + copy.bottom) / 2});
  headless::WhenIdle([to] { headless::MouseMove(to.x, to.y); });
  headless::WhenIdle([] { headless::MouseUp(); });
  headless::AdvanceClock(1000);
  headless::MouseMove(from.x, from.y);
  headless::MouseDown();
  headless::MouseMove(from.x + 20, from.y + 20);
  Idle();
  headless::ClearIdleSteps();
  ASSERT_EQ(Edit->ItemLinks()->Count(), 3);
  EXPECT_EQ(Edit->ItemLinks()->Items(2)->Item(), paste);
  EXPECT_EQ(Manager->SelectedControl(), Control(Edit, 2));
  EXPECT_FALSE(Manager->IsDraggingItem());
}

// The command list takes the focus with its first line selected when none was; a line selected before
// stays selected when the focus comes back.
TEST_F(CustomizingFormTest, CommandListFocusedWithoutASelectionSelectsItsFirstLine) {
  GlyphButton("bbPaste");
  TdxBarCustomizingForm* form = Open();
  ASSERT_NE(form, nullptr);
  ClickTab(form, 1);
  const RECT category = form->LCategories->ItemRect(0);
  const POINT c = form->LCategories->ClientToScreen(POINT{category.left + 10, (category.top + category.bottom) / 2});
  headless::Click(c.x, c.y);
  Idle();
  ASSERT_EQ(GetFocus(), form->LCategories->Handle());
  ASSERT_GE(form->LCommands->Items()->Count(), 3);
  EXPECT_EQ(form->LCommands->ItemIndex(), -1);
  // Tab from the category list, as the keyboard sends it.
  headless::KeyPress(VK_TAB);
  Idle();
  ASSERT_EQ(GetFocus(), form->LCommands->Handle());
  EXPECT_EQ(form->LCommands->ItemIndex(), 0);

  headless::KeyPress(VK_DOWN);
  headless::KeyPress(VK_DOWN);
  Idle();
  ASSERT_EQ(form->LCommands->ItemIndex(), 2);
  headless::KeyDown(VK_SHIFT);
  headless::KeyPress(VK_TAB);
  headless::KeyUp(VK_SHIFT);
  Idle();
  ASSERT_EQ(GetFocus(), form->LCategories->Handle());
  headless::KeyPress(VK_TAB);
  Idle();
  ASSERT_EQ(GetFocus(), form->LCommands->Handle());
  EXPECT_EQ(form->LCommands->ItemIndex(), 2);
}

// A click that activates the customizing form selects the line under the pointer before the list is
// focused: the focus finds that line selected and does not pick the first one on the way.
TEST_F(CustomizingFormTest, MouseActivationSelectsTheCommandUnderThePointer) {
  GlyphButton("bbPaste");
  TdxBarCustomizingForm* form = Open();
  ASSERT_NE(form, nullptr);
  ClickTab(form, 1);
  ASSERT_GE(form->LCommands->Items()->Count(), 3);
  ASSERT_EQ(form->LCommands->ItemIndex(), -1);
  // Another window becomes active (not the form of the bars: it waits while customizing); the list is the
  // form's focused control meanwhile.
  form->LCommands->SetFocus();
  form->LCommands->SetItemIndex(-1);
  auto* other = New<TForm>(Application, 0);
  other->SetBounds(600, 420, 200, 150);
  other->Show();
  Idle();
  const POINT elsewhere = other->ClientToScreen(POINT{50, 50});
  headless::AdvanceClock(1000);
  headless::Click(elsewhere.x, elsewhere.y);
  Idle();
  ASSERT_NE(headless::ActiveWindow(), form->Handle());

  // What the list shows as selected when the focus and the press reach it.
  static int32_t atFocus, atPress;
  static WNDPROC previous;
  atFocus = atPress = -2;
  const HWND list = form->LCommands->Handle();
  previous = reinterpret_cast<WNDPROC>(GetWindowLongPtr(list, GWLP_WNDPROC));
  SetWindowLongPtr(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_SETFOCUS && atFocus == -2) atFocus = static_cast<int32_t>(SendMessage(h, LB_GETCURSEL, 0, 0));
    if (m == WM_LBUTTONDOWN) atPress = static_cast<int32_t>(SendMessage(h, LB_GETCURSEL, 0, 0));
    return CallWindowProc(previous, h, m, w, l);
  }));
  const RECT line = form->LCommands->ItemRect(2);
  const POINT p = form->LCommands->ClientToScreen(POINT{line.left + 30, (line.top + line.bottom) / 2});
  headless::AdvanceClock(1000);
  headless::Click(p.x, p.y);
  Idle();
  SetWindowLongPtr(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
  EXPECT_EQ(headless::ActiveWindow(), form->Handle());
  EXPECT_EQ(GetFocus(), list);
  EXPECT_EQ(atFocus, 2);
  EXPECT_EQ(atPress, 2);
  EXPECT_EQ(form->LCommands->ItemIndex(), 2);
}

TEST_F(CustomizingFormTest, RecentItemsOptionChangesTheMenus) {
  auto* file = Make<TdxBarSubItem>("bsFile", "&File");
  for (const char* name : {"bbNew", "bbOpen", "bbSave", "bbClose"}) file->ItemLinks()->AddItem(Button(name, name));
  file->ItemLinks()->Items(1)->SetMostRecentlyUsed(false);
  file->ItemLinks()->Items(3)->SetMostRecentlyUsed(false);
  TdxBar* menu = Toolbar("Menu", {file}, {}, dsBottom);
  Manager->SetMenusShowRecentItemsFirst(true);
  auto openFile = [&] {
    headless::AdvanceClock(1000);
    const POINT p = Centre(menu, 0);
    headless::Click(p.x, p.y);
    Idle();
    const int32_t shown = file->ItemLinks()->VisibleItemCount();
    headless::KeyPress(VK_ESCAPE);
    headless::KeyPress(VK_ESCAPE);
    Idle();
    return shown;
  };
  EXPECT_EQ(openFile(), 2);
  TdxBarCustomizingForm* form = Open();
  ASSERT_NE(form, nullptr);
  ClickTab(form, 2);
  EXPECT_TRUE(form->CBMenusShowRecentItemsFirst->Checked());
  EXPECT_TRUE(form->CBShowFullMenusAfterDelay->Enabled());
  ClickOn(form->CBMenusShowRecentItemsFirst);
  EXPECT_FALSE(Manager->MenusShowRecentItemsFirst());
  EXPECT_FALSE(form->CBShowFullMenusAfterDelay->Enabled());
  ClickOn(form->BClose);
  EXPECT_EQ(openFile(), 4);
  form = Open();
  ClickTab(form, 2);
  ClickOn(form->CBMenusShowRecentItemsFirst);
  EXPECT_TRUE(Manager->MenusShowRecentItemsFirst());
  ClickOn(form->BClose);
  EXPECT_EQ(openFile(), 2);
}

// The bar list follows the bars changed by code while the form is open: hidden, shown, renamed, made
// unclosable, made the main menu. A click on a line's square then acts on what the line shows.
TEST_F(CustomizingFormTest, BarListFollowsBarsChangedWhileTheFormIsOpen) {
  TdxBar* other = Toolbar("Other", {GlyphButton("bbOther")}, {}, dsBottom);
  TdxBarCustomizingForm* form = Open();
  ASSERT_NE(form, nullptr);
  ASSERT_EQ(Lines(form->BarsListBox), (std::vector<std::string>{"Edit", "Other"}));
  ASSERT_TRUE(form->BarsListBox->Checked(1));
  other->SetVisible(false);
  EXPECT_FALSE(form->BarsListBox->Checked(1));
  other->SetVisible(true);
  EXPECT_TRUE(form->BarsListBox->Checked(1));
  other->SetCaption("Renamed");
  EXPECT_EQ(Lines(form->BarsListBox), (std::vector<std::string>{"Edit", "Renamed"}));
  // Made unclosable, the line's square no longer hides the bar.
  other->SetAllowClose(false);
  const RECT r = form->BarsListBox->ItemRect(1);
  const POINT p = form->BarsListBox->ClientToScreen(POINT{r.left + 6, (r.top + r.bottom) / 2});
  headless::AdvanceClock(1000);
  headless::Click(p.x, p.y);
  Idle();
  EXPECT_TRUE(other->Visible());
  EXPECT_TRUE(form->BarsListBox->Checked(1));
}

// A bar freed while the form lists it leaves the lists (the form kept a pointer to it): the lines, the
// buttons and a click on the line that took its place touch only live bars (run under the sanitizer).
TEST_F(CustomizingFormTest, BarFreedWhileTheFormIsOpenLeavesItsLine) {
  TdxBar* other = Toolbar("Other", {GlyphButton("bbOther")}, {}, dsBottom);
  TdxBar* third = Toolbar("Third", {GlyphButton("bbThird")}, {}, dsBottom);
  TdxBarCustomizingForm* form = Open();
  ASSERT_NE(form, nullptr);
  form->BarsListBox->SetItemIndex(1);
  form->RefreshBarButtons();
  other->Free();
  Idle();
  EXPECT_EQ(Lines(form->BarsListBox), (std::vector<std::string>{"Edit", "Third"}));
  EXPECT_EQ(form->BarOfLine(1), third);
  EXPECT_EQ(form->BarOfLine(2), nullptr);
  // The line now at that place acts on its own bar.
  const RECT r = form->BarsListBox->ItemRect(1);
  const POINT p = form->BarsListBox->ClientToScreen(POINT{r.left + 6, (r.top + r.bottom) / 2});
  headless::AdvanceClock(1000);
  headless::Click(p.x, p.y);
  Idle();
  EXPECT_FALSE(third->Visible());
  EXPECT_FALSE(form->BarsListBox->Checked(1));
  // Every bar freed at once (the collection cleared) empties the list.
  Manager->Bars()->Clear();
  Idle();
  EXPECT_TRUE(Lines(form->BarsListBox).empty());
  form->RefreshBarButtons();
  EXPECT_FALSE(form->BBarRename->Enabled());
}

// An item freed while the command list shows it: the list is loaded again without it (the list kept the
// item as a line's object).
TEST_F(CustomizingFormTest, ItemFreedWhileListedLeavesTheCommandList) {
  TdxBarButton* paste = GlyphButton("bbPaste");
  TdxBarCustomizingForm* form = Open();
  ASSERT_NE(form, nullptr);
  ClickTab(form, 1);
  const std::vector<std::string> before = Lines(form->LCommands);
  ASSERT_NE(std::find(before.begin(), before.end(), "bbPaste"), before.end());
  form->LCommands->SetItemIndex(static_cast<int32_t>(before.size()) - 1);
  paste->Free();
  Idle();
  const std::vector<std::string> after = Lines(form->LCommands);
  EXPECT_EQ(after.size(), before.size() - 1);
  EXPECT_EQ(std::find(after.begin(), after.end(), "bbPaste"), after.end());
  // The selection stays at its place, clamped to the last line.
  EXPECT_EQ(form->LCommands->ItemIndex(), static_cast<int32_t>(after.size()) - 1);
  Idle();
  // A caption changed by code shows at once.
  TdxBarItem* first = form->LCommands->ItemAt(0);
  ASSERT_NE(first, nullptr);
  form->LCommands->SetItemIndex(0);
  first->SetDescription("Вырезать выделенное");
  EXPECT_STREQ(form->DescriptionLabel->Caption().c_str(), "Вырезать выделенное");
}

// The options page and the help button follow the manager changed by code; the help button shows the
// manager's glyph, and its click runs OnHelpButtonClick and then the application's help.
TEST_F(CustomizingFormTest, OptionsAndTheHelpButtonFollowTheManager) {
  TdxBarCustomizingForm* form = Open();
  ASSERT_NE(form, nullptr);
  ClickTab(form, 2);
  EXPECT_FALSE(form->CBLargeIconsEx->Checked());
  Manager->SetLargeIcons(true);
  EXPECT_TRUE(form->CBLargeIconsEx->Checked());
  Manager->SetShowHint(false);
  EXPECT_FALSE(form->CBHint1Ex->Checked());
  EXPECT_FALSE(form->CBHint2Ex->Enabled());
  Manager->SetMenuAnimations(maSlide);
  EXPECT_EQ(form->ComboBoxMenuAnimationsEx->ItemIndex(), static_cast<int32_t>(maSlide));
  Manager->SetStyle(bmsStandard);
  EXPECT_TRUE(form->StandardOptionsPanel->Visible());
  EXPECT_FALSE(form->EnhancedOptionsPanel->Visible());

  EXPECT_FALSE(form->BHelp->Visible());
  Manager->SetShowHelpButton(true);
  EXPECT_TRUE(form->BHelp->Visible());
  TBitmap glyph;
  glyph.SetSize(12, 10);
  Manager->SetHelpButtonGlyph(&glyph);
  EXPECT_EQ(form->BHelp->Glyph()->Width(), 12);
  EXPECT_EQ(form->BHelp->Glyph()->Height(), 10);
  std::vector<std::string> order;
  Manager->OnHelpButtonClick = TNotifyEvent([&](TObject*) { order.push_back("event"); });
  Application->OnHelp = THelpEvent([&](uint32_t ACommand, intptr_t AData) {
    order.push_back(ACommand == HELP_CONTEXT ? "help " + std::to_string(AData) : "other");
    return true;
  });
  struct Restore {
    ~Restore() { Application->OnHelp = THelpEvent(); }
  } restore;
  ClickOn(form->BHelp);
  EXPECT_EQ(order, (std::vector<std::string>{"event"}));
  order.clear();
  Manager->SetHelpContext(55);
  ClickOn(form->BHelp);
  EXPECT_EQ(order, (std::vector<std::string>{"event", "help 55"}));
}

// The form shows and hides with the form whose bars it customizes; a move of that form leaves it where
// it is. Activating the disabled form passes the activation to the customizing form's caption.
TEST_F(CustomizingFormTest, FollowsItsOwnerFormsVisibility) {
  TdxBarCustomizingForm* form = Open();
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(IsWindowVisible(form->Handle()));
  // The form whose bars are customized waits meanwhile.
  EXPECT_FALSE(IsWindowEnabled(Form->Handle()));
  RECT before{};
  GetWindowRect(form->Handle(), &before);
  Form->SetBounds(Form->Left() + 30, Form->Top() + 20, Form->Width(), Form->Height());
  Idle();
  RECT after{};
  GetWindowRect(form->Handle(), &after);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  EXPECT_TRUE(IsWindowVisible(form->Handle()));
  Form->Hide();
  Idle();
  EXPECT_FALSE(IsWindowVisible(form->Handle()));
  Form->Show();
  Idle();
  EXPECT_TRUE(IsWindowVisible(form->Handle()));
  EXPECT_TRUE(Manager->IsCustomizing());
  ClickOn(form->BClose);
  EXPECT_TRUE(IsWindowEnabled(Form->Handle()));
}

// The wheel over a list that does not have the focus scrolls that list; the list with the focus keeps
// its place.
TEST_F(CustomizingFormTest, WheelScrollsTheListUnderThePointer) {
  for (int i = 0; i < 30; ++i) Manager->Categories()->Add(("Категория " + std::to_string(i)).c_str());
  for (int i = 0; i < 30; ++i) Make(("bbMany" + std::to_string(i)).c_str(), "Many");
  TdxBarCustomizingForm* form = Open();
  ASSERT_NE(form, nullptr);
  ClickTab(form, 1);
  form->LCommands->SetFocus();
  Idle();
  ASSERT_EQ(form->ActiveControl(), form->LCommands);
  const POINT over = form->LCategories->ClientToScreen(POINT{10, 10});
  headless::MouseMove(over.x, over.y);
  headless::Wheel(-120);
  Idle();
  UINT lines = 3;
  SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  EXPECT_EQ(form->LCategories->TopIndex(), static_cast<int32_t>(lines));
  EXPECT_EQ(form->LCommands->TopIndex(), 0);
  headless::Wheel(120);
  Idle();
  EXPECT_EQ(form->LCategories->TopIndex(), 0);
}

// While the form is open its own form is disabled: a press on a bar of it reaches the bar (the bar hooks
// pass it on) and selects the item under it; the customizing form stays active.
TEST_F(CustomizingFormTest, PressOnABarOfTheDisabledFormSelectsItsItem) {
  TdxBarCustomizingForm* form = Open();
  ASSERT_NE(form, nullptr);
  ASSERT_FALSE(IsWindowEnabled(Form->Handle()));
  headless::AdvanceClock(1000);
  const POINT p = Centre(Edit, 1);
  headless::Click(p.x, p.y);
  Idle();
  EXPECT_EQ(Manager->SelectedControl(), Control(Edit, 1));
  EXPECT_EQ(headless::ActiveWindow(), form->Handle());
}

TEST_F(CustomizingFormTest, ItemEditorReportsWhyAnItemCouldNotBeMadeAndStaysOpen) {
  std::string reason, proposal, typed;
  auto editor = [] {
    for (int32_t i = Application->ComponentCount(); i-- > 0;)
      if (auto* ed = dynamic_cast<TdxBarItemAddEditor*>(Application->Components(i)); ed && ed->Visible()) return ed;
    return static_cast<TdxBarItemAddEditor*>(nullptr);
  };
  headless::WhenIdle([&] {
    TdxBarItemAddEditor* ed = editor();
    ASSERT_NE(ed, nullptr);
    ed->Edit1->SetText("bad name");
    headless::ClickButton(ed->Handle(), "OK");
  });
  headless::WhenIdle([&] {
    reason = MessageText();
    headless::ClickButton(headless::ActiveWindow(), "OK");
  });
  headless::WhenIdle([&] {
    TdxBarItemAddEditor* ed = editor();
    ASSERT_NE(ed, nullptr);
    proposal = ed->Edit1->Text().c_str();
    headless::ClickButton(ed->Handle(), "OK");
  });
  TdxBarItem* item = AddBarItem(Manager, 0);
  headless::ClearIdleSteps();
  EXPECT_NE(reason.find("bad name"), std::string::npos) << reason;
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(std::string(item->Name().c_str()), proposal);
  EXPECT_STREQ(item->Caption().c_str(), "New Item");
  EXPECT_EQ(Manager->FindItemByName(item->Name()), item);
}

}  // namespace

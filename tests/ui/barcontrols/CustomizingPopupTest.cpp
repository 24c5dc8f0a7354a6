// The customizing popup: a right click on a link while the manager is customized, its entries and their
// states, what each entry does to the link, the name edit, and what closing the popup leaves behind.

#include <gtest/gtest.h>

#include "BarControlsSupport.h"
#include "forms/StdCtrls.h"
#include "rtl/ScopeExit.h"
#include "ui/barcontrols/dxBarCustomizingPopup.h"
#include "ui/bars/dxBarCommon.h"

namespace {

using barcontrols_test::ToolbarTest;

// One entry as the popup shows it: caption, enabled, down (buttons only).
struct Entry {
  std::string Caption;
  bool Enabled;
  // False for an entry that is no button, so the name edit compares as not down without being
  // asked.
  bool Down;
  // Compares the three members in turn, which lets the tests check a whole popup, order included,
  // with one EXPECT_EQ on vectors.
  bool operator==(const Entry&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Entry.
// Without it a failed comparison would print the bytes of the struct instead of its caption and
// flags.
void PrintTo(const Entry& E, std::ostream* os) { *os << "{" << E.Caption << ", " << E.Enabled << ", " << E.Down << "}"; }

// Fixture with a bar of three links that the tests address by position: 0 is Cut, 1 is Copy, 2 is
// the sub-item More. Customizing is already on when a test body starts.
class CustomizingPopupTest : public ToolbarTest {
protected:
  void SetUp() override {
    ToolbarTest::SetUp();
    // Link 1 comes out of this as the beginning of a group. The tests rely on it: the group entry
    // is down the first time the popup opens on Copy, and the first click on it clears the mark.
    Bar = Toolbar("Edit", {Button("bbCut", "Cut"), Button("bbCopy", "Copy"), Make<TdxBarSubItem>("siMore", "More")}, {1});
    Manager->SetCustomizing(true);
    Idle();
  }
  // A right click on a link of the bar: the popup of that link opens. An open popup is closed first (it
  // may cover the link).
  TdxBarCustomizingPopup* RightClick(int AIndex) {
    if (ActiveCustomizingPopup()) {
      headless::KeyPress(VK_ESCAPE);
      Idle();
    }
    // A second passes so that this press can't pair with an earlier one into a double click.
    headless::AdvanceClock(1000);
    // Worked out at each call, because entries chosen before may have deleted a link or changed
    // its width and so moved the others.
    const POINT p = Centre(Bar, AIndex);
    headless::Click(p.x, p.y, VK_RBUTTON);
    Idle();
    // Null when the click opened no customizing popup.
    return ActiveCustomizingPopup();
  }
  // Lists the entries in link order, so tests can use fixed indexes: at run time 3 to 6 are the
  // paint styles and 7 the group mark. While designing, three entries stand in front, which puts
  // the group mark at 10, followed by visibility at 11 and recent use at 12.
  static std::vector<Entry> Entries(TdxBarCustomizingPopup* APopup) {
    std::vector<Entry> result;
    TdxBarItemLinks* links = APopup->ItemLinks();
    for (int32_t i = 0; i < links->Count(); ++i) {
      TdxBarItem* item = links->Items(i)->Item();
      // Null for the name edit and for sub-items; the test of button below then yields false for
      // Down.
      auto* button = dynamic_cast<TdxBarButton*>(item);
      result.push_back({item->Caption().c_str(), item->GetEnabled(), button && button->Down()});
    }
    return result;
  }
  // Looks an entry up by tag and not by position, since the design entries shift the positions.
  // Returns null when the popup has no such entry.
  static TdxBarItemLink* EntryLink(TdxBarCustomizingPopup* APopup, int32_t ATag) {
    TdxBarItemLinks* links = APopup->ItemLinks();
    for (int32_t i = 0; i < links->Count(); ++i)
      if (links->Items(i)->Item()->Tag() == ATag) return links->Items(i);
    return nullptr;
  }
  // Clicks the line of the entry with ATag.
  static void ClickEntry(TdxBarCustomizingPopup* APopup, int32_t ATag) {
    TdxBarItemLink* link = EntryLink(APopup, ATag);
    // A failed ASSERT leaves only this helper, not the test that called it; the test goes on and
    // its own checks then report that nothing happened.
    ASSERT_NE(link, nullptr);
    // The rectangle is in the popup's client coordinates, while the mouse input takes screen
    // coordinates, hence the conversion of its centre.
    const RECT r = link->ItemRect();
    const POINT p = APopup->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    headless::AdvanceClock(1000);
    headless::Click(p.x, p.y);
    Idle();
  }
  // Reads the text of the message box in front: from the active window to its form, then to the
  // label component named "Message". If one of these steps finds nothing the result is an empty
  // string, which can't match an expected message.
  static std::string MessageText() {
    auto* form = dynamic_cast<TCustomForm*>(FindControl(headless::ActiveWindow()));
    auto* label = form ? dynamic_cast<TLabel*>(form->FindComponent("Message")) : nullptr;
    return label ? std::string(label->Caption().c_str()) : std::string();
  }
  // Looks the link up anew at each call, so an index means the current order: once Copy is
  // deleted, Link(1) is More.
  TdxBarItemLink* Link(int AIndex) const { return Bar->ItemLinks()->Items(AIndex); }
  TdxBar* Bar = nullptr;
};

TEST_F(CustomizingPopupTest, RightClickOnAButtonShowsTheRunTimeEntriesWithTheLinksStates) {
  int shown = 0;
  // The event comes once for each popup, with the eight run-time entries already in the list.
  // Three right clicks in this test bring the counter to 3.
  Manager->OnShowCustomizingPopup = TdxBarShowPopupEvent([&](TdxBarManager*, TdxBarItemLinks* ALinks) {
    ++shown;
    EXPECT_EQ(ALinks->Count(), 8);
  });
  TdxBarCustomizingPopup* popup = RightClick(1);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(IsWindowVisible(popup->Handle()));
  // The popup itself is not in customizing mode though its manager is: a click on one of its lines
  // has to carry out the command, not select the line for editing.
  EXPECT_FALSE(popup->IsCustomizing());
  EXPECT_EQ(CustomizingPopupLink(), Link(1));
  EXPECT_EQ(CustomizingPopupItemLinks(), Bar->ItemLinks());
  EXPECT_EQ(Manager->SelectedControl(), Control(Bar, 1));
  // Copy has no paint style of its own yet, so the default style is the one that is down; the
  // group mark is down because of the fixture.
  EXPECT_EQ(Entries(popup), (std::vector<Entry>{{"Сбросить", true, false},
                                                {"Удалить", true, false},
                                                {"Имя:", true, false},
                                                {"Стиль по умолчанию", true, true},
                                                {"Только текст (всегда)", true, false},
                                                {"Только текст (в меню)", true, false},
                                                {"Иконка и текст", true, false},
                                                {"Начать группу", true, true}}));
  // The entry's caption is only the label; the name being edited is the text of the edit item,
  // filled from the clicked link.
  auto* edit = dynamic_cast<TdxBarEdit*>(EntryLink(popup, cpName)->Item());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->Text(), "Copy");
  // The groups: reset, the name, the styles and the group mark each begin one.
  for (int32_t tag : {cpReset, cpName, cpDefaultStyle, cpBeginGroup}) EXPECT_TRUE(EntryLink(popup, tag)->BeginGroup()) << tag;
  // Counting from the first tag to the last needs these four tags to stay consecutive. The common
  // group index is what ties the four buttons together as one choice.
  for (int32_t tag = cpDefaultStyle; tag <= cpImageAndText; ++tag)
    EXPECT_EQ(dynamic_cast<TdxBarButton*>(EntryLink(popup, tag)->Item())->GroupIndex(), kCustomizingPaintStyleGroup);

  // The first link cannot begin a group; a sub-item has no paint style to choose.
  Link(0)->SetUserPaintStyle(psCaptionGlyph);
  popup = RightClick(0);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(CustomizingPopupLink(), Link(0));
  std::vector<Entry> entries = Entries(popup);
  EXPECT_EQ(entries[6], (Entry{"Иконка и текст", true, true}));
  EXPECT_EQ(entries[3].Down, false);
  EXPECT_EQ(entries[7], (Entry{"Начать группу", false, false}));
  popup = RightClick(2);
  ASSERT_NE(popup, nullptr);
  entries = Entries(popup);
  // Disabled does not mean cleared: the default style is still shown down for the sub-item, as the
  // next check requires.
  for (int i = 3; i <= 6; ++i) EXPECT_FALSE(entries[i].Enabled) << entries[i].Caption;
  EXPECT_TRUE(entries[3].Down);
  EXPECT_EQ(shown, 3);
}

TEST_F(CustomizingPopupTest, RightClickOnAMenuLineOpensThePopupOfThatLink) {
  auto* more = dynamic_cast<TdxBarSubItem*>(Link(2)->Item());
  ASSERT_NE(more, nullptr);
  more->ItemLinks()->AddItem(Button("bbPaste", "Paste"));
  more->ItemLinks()->AddItem(Button("bbClear", "Clear"));
  // Kept for later: the same point opens the menu a second time if the drag attempt has closed it.
  const POINT p = Centre(Bar, 2);
  headless::AdvanceClock(1000);
  headless::Click(p.x, p.y);
  Idle();
  // The click selects the sub-item and opens its menu.
  ASSERT_EQ(Manager->SelectedControl(), Control(Bar, 2));
  auto* menu = dynamic_cast<TdxBarSubMenuControl*>(more->ItemLinks()->BarControl());
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(menu->IsCustomizing());
  const RECT r = more->ItemLinks()->Items(1)->ItemRect();
  const POINT at = menu->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  // Moving with the right button held drags nothing.
  bool dragging = false;
  // Queued before the mouse input so that it can run while that input is being handled. It notes
  // whether a drag is going on, and its Escape ends whatever the input has opened or started.
  headless::WhenIdle([&] {
    dragging = Manager->IsDraggingItem();
    headless::KeyPress(VK_ESCAPE);
  });
  headless::AdvanceClock(1000);
  headless::MouseMove(at.x, at.y);
  headless::MouseDown(VK_RBUTTON);
  // Sixty pixels each way is far more than the small movement that begins a drag with the left
  // button.
  headless::MouseMove(at.x + 60, at.y + 60);
  headless::MouseUp(VK_RBUTTON);
  Idle();
  // A step that has not run yet must go now, or its Escape could close the menu or the popup
  // opened below.
  headless::ClearIdleSteps();
  EXPECT_FALSE(dragging);
  ASSERT_EQ(more->ItemLinks()->Count(), 2);
  // The Escape may have closed the menu as well, and the rest of the test needs it open, in the
  // same place, because the point at is used again.
  if (!more->ItemLinks()->BarControl()) {
    headless::AdvanceClock(1000);
    headless::Click(p.x, p.y);
    Idle();
  }
  // Asked for again, since the earlier pointer may belong to the menu that was closed.
  menu = dynamic_cast<TdxBarSubMenuControl*>(more->ItemLinks()->BarControl());
  ASSERT_NE(menu, nullptr);

  headless::AdvanceClock(1000);
  headless::Click(at.x, at.y, VK_RBUTTON);
  Idle();
  TdxBarCustomizingPopup* popup = ActiveCustomizingPopup();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(CustomizingPopupLink(), more->ItemLinks()->Items(1));
  EXPECT_EQ(CustomizingPopupItemLinks(), more->ItemLinks());
  EXPECT_EQ(GetCapture(), nullptr);
  // (The manager's selection follows the pointer over the popup's own lines meanwhile.)
  EXPECT_EQ(menu->SelectedControl(), more->ItemLinks()->Items(1)->Control());
  // The entry has to act on the menu's own list of links, not on the bar's: Clear goes and Paste
  // remains.
  ClickEntry(popup, cpDelete);
  ASSERT_EQ(more->ItemLinks()->Count(), 1);
  EXPECT_STREQ(more->ItemLinks()->Items(0)->Item()->Caption().c_str(), "Paste");
}

TEST_F(CustomizingPopupTest, NoPopupOutsideCustomizingOrOnEmptySpace) {
  Manager->SetCustomizing(false);
  Idle();
  // Outside customizing the click shows the toolbars popup (a menu with its own loop) instead.
  bool toolbarsPopup = false;
  // The toolbars popup runs its loop inside the right click below, so the look at it and the
  // Escape that ends it must be queued beforehand. An active bar control that is not the
  // customizing popup tells the two menus apart.
  headless::WhenIdle([&] {
    toolbarsPopup = GetActiveBarControl() != nullptr && ActiveCustomizingPopup() == nullptr;
    headless::KeyPress(VK_ESCAPE);
  });
  EXPECT_EQ(RightClick(0), nullptr);
  headless::ClearIdleSteps();
  EXPECT_TRUE(toolbarsPopup);
  Manager->SetCustomizing(true);
  Idle();
  const RECT r = ItemRect(Bar, 2);
  // Twenty pixels to the right of the last link and level with it, so the click hits no link. At
  // run time that opens nothing, whereas a design-time bar offers its own entries there.
  const POINT beyond = Window(Bar)->ClientToScreen(POINT{r.right + 20, (r.top + r.bottom) / 2});
  headless::Click(beyond.x, beyond.y, VK_RBUTTON);
  Idle();
  EXPECT_EQ(ActiveCustomizingPopup(), nullptr);
}

TEST_F(CustomizingPopupTest, DeleteRemovesTheLink) {
  // Taken before the deletion, because afterwards index 1 is another link. The entry removes the
  // link alone; the item lives on and is left with a link count of 0.
  TdxBarItem* copy = Link(1)->Item();
  ClickEntry(RightClick(1), cpDelete);
  EXPECT_EQ(ActiveCustomizingPopup(), nullptr);
  ASSERT_EQ(Bar->ItemLinks()->Count(), 2);
  EXPECT_STREQ(Link(0)->Item()->Caption().c_str(), "Cut");
  EXPECT_STREQ(Link(1)->Item()->Caption().c_str(), "More");
  EXPECT_EQ(CustomizingPopupLink(), nullptr);
  EXPECT_TRUE(copy->LinkCount() == 0);
  EXPECT_EQ(Manager->SelectedControl(), nullptr);
}

TEST_F(CustomizingPopupTest, BeginGroupPaintStyleAndResetActOnTheLink) {
  // The entry toggles the mark: the fixture set it on link 1, this click clears it and the third
  // one below sets it again.
  ClickEntry(RightClick(1), cpBeginGroup);
  EXPECT_FALSE(Link(1)->BeginGroup());
  ClickEntry(RightClick(0), cpBeginGroup);  // disabled on the first link
  EXPECT_FALSE(Link(0)->BeginGroup());
  // A click on a disabled line leaves the popup open.
  EXPECT_NE(ActiveCustomizingPopup(), nullptr);
  // The popup left open by the disabled entry is closed by RightClick itself before it clicks
  // here.
  ClickEntry(RightClick(1), cpBeginGroup);
  EXPECT_TRUE(Link(1)->BeginGroup());

  // The size before a style is chosen; after the reset the link must be exactly as wide again.
  const RECT before = ItemRect(Bar, 1);
  ClickEntry(RightClick(1), cpTextOnlyAlways);
  EXPECT_EQ(Link(1)->UserPaintStyle(), psCaption);
  EXPECT_TRUE(Link(1)->UserDefine().Contains(udPaintStyle));
  EXPECT_EQ(Link(1)->GetPaintStyle(), psCaption);
  TdxBarCustomizingPopup* popup = RightClick(1);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(Entries(popup)[4], (Entry{"Только текст (всегда)", true, true}));
  ClickEntry(popup, cpImageAndText);
  EXPECT_EQ(Link(1)->GetPaintStyle(), psCaptionGlyph);
  ClickEntry(RightClick(1), cpReset);
  // The whole set has to be empty, not merely without the paint style.
  EXPECT_EQ(Link(1)->UserDefine(), TdxBarUserDefines{});
  EXPECT_EQ(Link(1)->GetPaintStyle(), TdxBarPaintStyle::psStandard);
  EXPECT_EQ(ItemRect(Bar, 1).right - ItemRect(Bar, 1).left, before.right - before.left);
}

TEST_F(CustomizingPopupTest, TheNameEditRenamesTheLinkAndRefusesAnEmptyName) {
  TdxBarCustomizingPopup* popup = RightClick(1);
  ASSERT_NE(popup, nullptr);
  ClickEntry(popup, cpName);
  auto* control = dynamic_cast<TdxBarWinControl*>(EntryLink(popup, cpName)->Control());
  // Typing reaches the name only while the line's editor is open, so this is checked before a key
  // is sent.
  ASSERT_TRUE(control && control->IsEditing());
  // The editor opens with the old name selected: what is typed replaces "Copy" and isn't added to
  // it.
  headless::TypeText("Copy all");
  Idle();
  headless::KeyPress(VK_RETURN);
  Idle();
  EXPECT_EQ(ActiveCustomizingPopup(), nullptr);
  // At run time the new name belongs to the link, which shows it in place of the item's caption;
  // the item, and with it other links to it, keeps "Copy".
  EXPECT_STREQ(Link(1)->UserCaption().c_str(), "Copy all");
  EXPECT_TRUE(Link(1)->UserDefine().Contains(udCaption));
  EXPECT_STREQ(Link(1)->GetCaption().c_str(), "Copy all");
  EXPECT_STREQ(Link(1)->Item()->Caption().c_str(), "Copy");

  popup = RightClick(1);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(dynamic_cast<TdxBarEdit*>(EntryLink(popup, cpName)->Item())->Text(), "Copy all");
  ClickEntry(popup, cpName);
  // The old name is selected when the editor opens, so a single Delete empties it.
  headless::KeyPress(VK_DELETE);
  Idle();
  std::string refusal;
  bool popupGone = false;
  // The refusal is a message box that holds up the Return key below until it is answered, so the
  // step that reads it and presses OK is queued first. By then the popup has already gone.
  headless::WhenIdle([&] {
    refusal = MessageText();
    popupGone = ActiveCustomizingPopup() == nullptr;
    headless::ClickButton(headless::ActiveWindow(), "OK");
  });
  headless::KeyPress(VK_RETURN);
  Idle();
  headless::ClearIdleSteps();
  EXPECT_EQ(refusal, "A command name cannot be blank. Please enter a name.");
  EXPECT_TRUE(popupGone);
  EXPECT_STREQ(Link(1)->GetCaption().c_str(), "Copy all");
}

TEST_F(CustomizingPopupTest, ClosingClearsTheSelectionOfTheLink) {
  TdxBarCustomizingPopup* popup = RightClick(1);
  ASSERT_NE(popup, nullptr);
  // The bar window's own selection is the one to check while the popup is open, because the
  // manager's can move to the popup's lines with the pointer.
  EXPECT_EQ(Window(Bar)->SelectedControl(), Control(Bar, 1));
  headless::KeyPress(VK_ESCAPE);
  Idle();
  EXPECT_EQ(ActiveCustomizingPopup(), nullptr);
  EXPECT_EQ(GetActiveBarControl(), nullptr);
  EXPECT_EQ(Window(Bar)->SelectedControl(), nullptr);
  EXPECT_EQ(Manager->SelectedControl(), nullptr);
  // A left click afterwards selects as customizing does; a right click elsewhere moves the popup along.
  const POINT p = Centre(Bar, 0);
  headless::AdvanceClock(1000);
  headless::Click(p.x, p.y);
  Idle();
  EXPECT_EQ(Manager->SelectedControl(), Control(Bar, 0));
  ASSERT_NE(RightClick(1), nullptr);
  ASSERT_NE(RightClick(0), nullptr);
  EXPECT_EQ(CustomizingPopupLink(), Link(0));
  EXPECT_EQ(Window(Bar)->SelectedControl(), Control(Bar, 0));
  // Customizing ends here with a popup still open, and it has to close along with it.
  Manager->SetCustomizing(false);
  Idle();
  EXPECT_EQ(ActiveCustomizingPopup(), nullptr);
}

// At design time the popup leads with the entries that make items; on empty space of a tool bar it offers
// only those and the deletion of the bar.
TEST_F(CustomizingPopupTest, DesignTimeEntriesMakeItemsAndDeleteTheBar) {
  Manager->SetCustomizing(false);
  auto* form = New<TForm>(Application, 0);
  // Frees the form however the test ends, a failed ASSERT included. The manager and the items have
  // the form as owner and go with it.
  ScopeExit freeForm([&] { form->Free(); });
  // No call below switches customizing on for this form's manager; being on a form in design mode
  // is enough, as the check of IsCustomizing confirms.
  form->SetDesigning(true);
  form->SetName("fmDesign");
  form->SetBounds(40, 340, 400, 200);
  form->Show();
  auto* manager = New<TdxBarManager>(form);
  manager->SetStyle(bmsFlat);
  // Put in front so that the default category moves from index 0 to 1. A new item found in
  // category 1 is then there by choice and not because 0 is the initial value.
  manager->Categories()->Insert(0, "Файл");
  ASSERT_EQ(manager->Categories()->IndexOf("По умолчанию"), 1);
  auto* one = New<TdxBarButton>(form);
  one->SetName("bbOne");
  one->SetCaption("One");
  TdxBar* bar = manager->Bars()->Add();
  bar->SetCaption("Design");
  // The bar takes the rest of its row, which leaves empty space to the right of its links for the
  // last part of the test to click.
  bar->SetUseRestSpace(true);
  bar->ItemLinks()->AddItem(one);
  bar->SetDockingStyle(dsTop);
  bar->SetVisible(true);
  Idle();
  ASSERT_TRUE(manager->IsCustomizing());
  ASSERT_NE(bar->GetControl(), nullptr);
  auto* window = Window(bar);
  auto rightClickAt = [&](POINT AClient) {
    if (ActiveCustomizingPopup()) {
      headless::KeyPress(VK_ESCAPE);
      Idle();
    }
    headless::AdvanceClock(1000);
    const POINT p = window->ClientToScreen(AClient);
    headless::Click(p.x, p.y, VK_RBUTTON);
    Idle();
    return ActiveCustomizingPopup();
  };
  // Measured once and used for every later click on the first link. That works because new links
  // are inserted after it and it stays where it is.
  const RECT r = bar->ItemLinks()->Items(0)->ItemRect();
  TdxBarCustomizingPopup* popup = rightClickAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  ASSERT_NE(popup, nullptr);
  // Counts only the entries that make items. Visibility and recent use are also added while
  // designing but come at the end, so the list has 3 + 8 + 2 = 13 entries.
  EXPECT_EQ(popup->DesignEntryCount(), 3);
  std::vector<std::string> captions;
  for (const Entry& e : Entries(popup)) captions.push_back(e.Caption);
  EXPECT_EQ(captions, (std::vector<std::string>{"Добавить &SubItem", "Добавить &Button", "Добавить &Item", "Сбросить",
                                                "Удалить", "Подпись:", "Стиль по умолчанию", "Только текст (всегда)",
                                                "Только текст (в меню)", "Иконка и текст", "Начать группу", "Видимый",
                                                "Часто используемый"}));
  auto* classes = dynamic_cast<TdxBarSubItem*>(EntryLink(popup, cpAddItem)->Item());
  ASSERT_NE(classes, nullptr);
  // One line for each registered class, in the order of registration. These lines share one tag,
  // so a line's position is what tells which class it makes.
  ASSERT_EQ(classes->ItemLinks()->Count(), GetDesignItemClassCount());
  EXPECT_EQ(classes->ItemLinks()->Items(0)->Item()->Tag(), cpAddItemClass);
  EXPECT_STREQ(classes->ItemLinks()->Items(0)->Item()->Caption().c_str(), GetDesignItemClass(0)->ClassName().c_str());

  // A new button goes right after the clicked link, in the default category, with a name of its own.
  ClickEntry(popup, cpAddButton);
  ASSERT_EQ(bar->ItemLinks()->Count(), 2);
  TdxBarItem* made = bar->ItemLinks()->Items(1)->Item();
  EXPECT_TRUE(dynamic_cast<TdxBarButton*>(made) != nullptr);
  EXPECT_STREQ(made->Caption().c_str(), "New Item");
  EXPECT_EQ(made->Category(), 1);
  EXPECT_FALSE(made->Name().empty());
  EXPECT_EQ(made->Owner(), form);
  EXPECT_EQ(manager->SelectedControl(), bar->ItemLinks()->Items(1)->Control());

  // The caption entry renames the item itself while designing.
  popup = rightClickAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  ASSERT_NE(popup, nullptr);
  ClickEntry(popup, cpName);
  headless::TypeText("Uno");
  headless::KeyPress(VK_RETURN);
  Idle();
  EXPECT_STREQ(one->Caption().c_str(), "Uno");
  // Unlike at run time, the link gets no caption of its own, because the item's caption was
  // changed.
  EXPECT_FALSE(bar->ItemLinks()->Items(0)->UserDefine().Contains(udCaption));

  // Visibility and the recent-use mark of the link, while designing.
  TdxBarItemLink* first = bar->ItemLinks()->Items(0);
  ClickEntry(rightClickAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}), cpMostRecentlyUsed);
  EXPECT_FALSE(first->MostRecentlyUsed());
  popup = rightClickAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  ASSERT_NE(popup, nullptr);
  // Index 12 is recent use, just switched off, and 11 is visibility, still on.
  EXPECT_FALSE(Entries(popup)[12].Down);
  EXPECT_TRUE(Entries(popup)[11].Down);
  ClickEntry(popup, cpVisible);
  // A hidden link stays on the bar while customizing, so the next right click at the same point
  // still finds it.
  EXPECT_FALSE(first->Visible());

  // An item of a registered class, from the sub-menu of the classes (which clicks although it was opened
  // while customizing).
  popup = rightClickAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  ASSERT_NE(popup, nullptr);
  ClickEntry(popup, cpAddItem);
  // Fetched again from this popup; the pointer from above came from a popup that has closed since.
  classes = dynamic_cast<TdxBarSubItem*>(EntryLink(popup, cpAddItem)->Item());
  auto* classMenu = dynamic_cast<TdxBarSubMenuControl*>(classes->ItemLinks()->BarControl());
  ASSERT_NE(classMenu, nullptr);
  EXPECT_FALSE(classMenu->IsCustomizing());
  // The last class rather than the first, so that the test would notice if the line's position
  // were ignored.
  const int32_t last = GetDesignItemClassCount() - 1;
  const RECT line = classes->ItemLinks()->Items(last)->ItemRect();
  const POINT at = classMenu->ClientToScreen(POINT{(line.left + line.right) / 2, (line.top + line.bottom) / 2});
  headless::AdvanceClock(1000);
  headless::Click(at.x, at.y);
  Idle();
  ASSERT_EQ(bar->ItemLinks()->Count(), 3);
  // Inserted right after the clicked link at 0, which pushes the button made earlier from index 1
  // to 2.
  EXPECT_EQ(bar->ItemLinks()->Items(1)->Item()->ClassType(), GetDesignItemClass(last));

  // Empty space: the four design entries; the last deletes the bar.
  const RECT end = bar->ItemLinks()->Items(2)->ItemRect();
  popup = rightClickAt(POINT{end.right + 30, (end.top + end.bottom) / 2});
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->DesignEntryCount(), 4);
  captions.clear();
  for (const Entry& e : Entries(popup)) captions.push_back(e.Caption);
  EXPECT_EQ(captions, (std::vector<std::string>{"Добавить &SubItem", "Добавить &Button", "Добавить &Item", "Удалить Bar"}));
  // No link was clicked, so there is none for the popup to act on, and the entries that change a
  // link are absent.
  EXPECT_EQ(CustomizingPopupLink(), nullptr);
  // Takes the bar with its window and links, so the pointers to them must not be used after this
  // line.
  ClickEntry(popup, cpDeleteBar);
  EXPECT_EQ(manager->Bars()->Count(), 0);
  EXPECT_EQ(ActiveCustomizingPopup(), nullptr);
}

// The glyph strip on the left of the popup has one colour beside every line, on the screen as in the
// window's own surface; beside the command lines at the top it must not show the white of the line bodies.
TEST_F(CustomizingPopupTest, StripBesideEveryLineShowsTheSameColourOnTheScreen) {
  // Shown after two other popups, at the place of the first.
  ASSERT_NE(RightClick(2), nullptr);
  ASSERT_NE(RightClick(0), nullptr);
  TdxBarCustomizingPopup* popup = RightClick(1);
  ASSERT_NE(popup, nullptr);
  const HWND h = popup->Handle();
  // The pointer passes over the top lines first (each is highlighted and drawn again as it is left).
  for (int32_t tag : {cpReset, cpDelete, cpBeginGroup}) {
    const RECT r = EntryLink(popup, tag)->ItemRect();
    const POINT p = popup->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    headless::MouseMove(p.x, p.y);
    Idle();
  }
  const RECT lower = EntryLink(popup, cpImageAndText)->ItemRect();
  const uint32_t strip = headless::Pixel(h, lower.left + 4, (lower.top + lower.bottom) / 2);
  const RECT reset = EntryLink(popup, cpReset)->ItemRect();
  // Near the right edge and just below the top, clear of the caption, to catch the plain
  // background of the line.
  const uint32_t body = headless::Pixel(h, reset.right - 4, reset.top + 2);
  // If strip and body had the same colour, the comparisons below would pass without proving
  // anything.
  ASSERT_NE(strip, body);
  for (int32_t tag : {cpReset, cpDelete, cpTextOnlyAlways, cpTextOnlyInMenus}) {
    const RECT r = EntryLink(popup, tag)->ItemRect();
    // Three columns across the strip and three rows from the first to the last of the line; bottom
    // itself is already outside, hence the minus one.
    for (int x : {r.left + 1, r.left + 10, r.left + 18})
      for (int y : {r.top, (r.top + r.bottom) / 2, r.bottom - 1}) {
        const POINT s = popup->ClientToScreen(POINT{x, y});
        EXPECT_EQ(headless::Pixel(h, x, y), strip) << tag << " at " << x << "," << y;
        // Without a window handle the pixel is read from the screen, in screen coordinates. This
        // catches a strip that is right in the window's surface but was not brought to the screen.
        EXPECT_EQ(headless::Pixel(nullptr, s.x, s.y), strip) << tag << " on the screen at " << s.x << "," << s.y;
      }
  }
}

TEST_F(CustomizingPopupTest, PictureOfThePopupOverACustomizingToolbar) {
  TdxBarCustomizingPopup* popup = RightClick(1);
  ASSERT_NE(popup, nullptr);
  // A null handle saves the whole screen, so the picture shows the popup together with the bar
  // beneath it.
  ASSERT_TRUE(headless::SavePng(nullptr, Artifact("custpop-popup.png").c_str()));
  RECT r{};
  GetWindowRect(popup->Handle(), &r);
  // The window rectangle is in screen coordinates; only its size is used, as the part to save is
  // counted from the window's own corner.
  SaveZoomed(popup->Handle(), RECT{0, 0, r.right - r.left, r.bottom - r.top}, 2, "custpop-popup-zoomed.png");
  // Checks only that the picture was written; what it shows is left to the eye.
  EXPECT_TRUE(std::filesystem::exists(Artifact("custpop-popup.png")));
}

}  // namespace

// Menu merging of a multiple-document frame. The platform has no multiple-document client, so the frame is
// a test double: child forms that keep their maximised state and get the window messages a frame's client
// would send them (WM_CHILDACTIVATE when activated, maximised or restored; destruction on SC_CLOSE). The bar
// hooks see those messages and tell the merger; the tests never call it.

#include <gtest/gtest.h>

#include <map>

#include "BarControlsSupport.h"
#include "forms/Forms.h"
#include "ui/barcontrols/dxBarMDIMerge.h"

namespace {

using barcontrols_test::ToolbarTest;

class TFrameDouble;

// A child form of the double: maximise, restore and close through WM_SYSCOMMAND; a change of size is told
// with WM_CHILDACTIVATE, as the frame's client tells a child it sizes or activates; closing destroys the
// window.
class TChildFormDouble : public TForm {
public:
  using TForm::TForm;
  TFrameDouble* Frame = nullptr;
  bool Maximized = false;
  int Closes = 0;
  void WndProc(TMessage& Message) override;
};

class TFrameDouble : public TdxBarMDIFrame {
public:
  HWND Active = nullptr;
  std::map<HWND, TChildFormDouble*> Children;
  std::vector<TdxBarSystemMenuEntry> SystemMenu;

  // The client makes the child the active one, then tells it.
  void Activate(TForm* AChild) {
    Active = AChild->Handle();
    SendMessage(Active, WM_CHILDACTIVATE, 0, 0);
  }
  HWND GetActiveChild() override { return Active; }
  bool IsChildMaximized(HWND AChild) override { return Children.count(AChild) && Children[AChild]->Maximized; }
  TCustomForm* GetChildForm(HWND AChild) override { return Children.count(AChild) ? Children[AChild] : nullptr; }
  bool GetSystemMenu(HWND AChild, std::vector<TdxBarSystemMenuEntry>& AEntries) override {
    if (!Children.count(AChild)) return false;
    AEntries = SystemMenu;
    return true;
  }
};

void TChildFormDouble::WndProc(TMessage& Message) {
  if (Message.Msg == WM_SYSCOMMAND) {
    const WPARAM command = Message.WParam & 0xFFF0;
    if (command == SC_MAXIMIZE || command == SC_RESTORE) {
      Maximized = command == SC_MAXIMIZE;
      SendMessage(Handle(), WM_CHILDACTIVATE, 0, 0);
      return;
    }
    if (command == SC_CLOSE) {
      ++Closes;
      Maximized = false;
      if (Frame->Active == Handle()) Frame->Active = nullptr;
      DestroyHandle();
      return;
    }
  }
  TForm::WndProc(Message);
}

class MDIMergeTest : public ToolbarTest {
protected:
  void SetUp() override {
    ToolbarTest::SetUp();
    Merger = new TdxBarMDIMerger(Manager, &Frame);
    Frame.SystemMenu.resize(4);
    Frame.SystemMenu[0].Text = "&Restore";
    Frame.SystemMenu[0].Id = SC_RESTORE;
    Frame.SystemMenu[1].Text = "&Maximize";
    Frame.SystemMenu[1].Id = SC_MAXIMIZE;
    Frame.SystemMenu[1].Checked = true;
    Frame.SystemMenu[2].Separator = true;
    Frame.SystemMenu[3].Text = "&Close\tCtrl+F4";
    Frame.SystemMenu[3].Id = SC_CLOSE;
    Frame.SystemMenu[3].Default = true;
    auto* file = Make<TdxBarSubItem>("siFrameFile", "Файл");
    FrameMenu = MainMenuBar(Manager, {file});
  }
  void TearDown() override {
    delete Merger;
    ToolbarTest::TearDown();
  }
  // A child form with its own manager and a main menu of File and Window.
  TChildFormDouble* Child(const char* AName, TdxBar** AMenu = nullptr) {
    auto* form = New<TChildFormDouble>(Application, 0);
    form->SetName(AName);
    form->Frame = &Frame;
    form->SetBounds(100, 100, 300, 200);
    form->Show();
    auto* manager = New<TdxBarManager>(form);
    manager->SetStyle(bmsFlat);
    std::vector<TdxBarItem*> items;
    for (const char* caption : {"File", "Window"}) {
      auto* item = New<TdxBarSubItem>(form);
      item->SetCaption(std::string(AName) + " " + caption);
      items.push_back(item);
    }
    TdxBar* menu = MainMenuBar(manager, items);
    if (AMenu) *AMenu = menu;
    Frame.Children[form->Handle()] = form;
    return form;
  }
  // A child made active and maximised: its window-menu entry stands first on the frame's main-menu bar.
  TChildFormDouble* MaximisedChild(const char* AName) {
    TChildFormDouble* child = Child(AName);
    Frame.Activate(child);
    Idle();
    Send(child, WM_SYSCOMMAND, SC_MAXIMIZE);
    return child;
  }
  TSystemMenuSubItem* IconItem() { return dynamic_cast<TSystemMenuSubItem*>(FrameMenu->ItemLinks()->Items(0)->Item()); }
  std::string Captions() {
    std::string s;
    for (int i = 0; i < FrameMenu->ItemLinks()->Count(); ++i) {
      TdxBarItem* item = FrameMenu->ItemLinks()->Items(i)->Item();
      s += dynamic_cast<TSystemMenuSubItem*>(item) ? "[icon]" : item->Caption();
      s += "|";
    }
    return s;
  }
  static void Send(TForm* AForm, UINT AMsg, WPARAM AWParam = 0) {
    SendMessage(AForm->Handle(), AMsg, AWParam, 0);
    Idle();
  }
  TFrameDouble Frame;
  TdxBarMDIMerger* Merger = nullptr;
  TdxBar* FrameMenu = nullptr;
};

TEST_F(MDIMergeTest, MaximisingAChildMergesItsMenuAndTheIconAndRestoringTakesThemOut) {
  TdxBar* childMenu = nullptr;
  TChildFormDouble* child = Child("Doc1", &childMenu);
  Frame.Activate(child);
  Idle();
  // A restored child is not merged.
  EXPECT_EQ(Captions(), "Файл|");
  EXPECT_TRUE(childMenu->Visible());
  Send(child, WM_SYSCOMMAND, SC_MAXIMIZE);
  EXPECT_EQ(Captions(), "[icon]|Файл|Doc1 File|Doc1 Window|");
  EXPECT_FALSE(childMenu->Visible());
  // The merged entries are shown on the frame's main-menu bar.
  EXPECT_NE(FrameMenu->ItemLinks()->Items(2)->Control(), nullptr);
  Send(child, WM_SYSCOMMAND, SC_RESTORE);
  EXPECT_EQ(Captions(), "Файл|");
  EXPECT_TRUE(childMenu->Visible());
}

TEST_F(MDIMergeTest, MdiActivateAndDestructionMakeTheMergerRecheck) {
  TChildFormDouble* one = Child("Doc1");
  TChildFormDouble* two = Child("Doc2");
  two->Maximized = true;
  Frame.Activate(one);
  Idle();
  EXPECT_EQ(Captions(), "Файл|");
  // The frame switched children without sizing one: WM_MDIACTIVATE tells it.
  Frame.Active = two->Handle();
  Send(two, WM_MDIACTIVATE);
  EXPECT_EQ(Captions(), "[icon]|Файл|Doc2 File|Doc2 Window|");
  // The active child closes (its window is destroyed) with no child left active: its entries go with it.
  Send(two, WM_SYSCOMMAND, SC_CLOSE);
  EXPECT_FALSE(two->HandleAllocated());
  EXPECT_EQ(Captions(), "Файл|");
}

TEST_F(MDIMergeTest, FreedMergerIsToldNothingMore) {
  TChildFormDouble* child = Child("Doc1");
  delete Merger;
  Merger = nullptr;
  Frame.Activate(child);
  Idle();
  Send(child, WM_SYSCOMMAND, SC_MAXIMIZE);
  EXPECT_EQ(Captions(), "Файл|");
  // A new merger for the frame follows from the next message on.
  Merger = new TdxBarMDIMerger(Manager, &Frame);
  Frame.Activate(child);
  Idle();
  EXPECT_EQ(Captions(), "[icon]|Файл|Doc1 File|Doc1 Window|");
}

TEST_F(MDIMergeTest, AlwaysMergeSwapsTheEntriesOfRestoredChildrenAndMaximisingAddsOnlyTheIcon) {
  Manager->SetAlwaysMerge(true);
  TChildFormDouble* one = Child("Doc1");
  TChildFormDouble* two = Child("Doc2");
  Frame.Activate(one);
  Idle();
  EXPECT_EQ(Captions(), "Файл|Doc1 File|Doc1 Window|");
  Frame.Activate(two);
  Idle();
  EXPECT_EQ(Captions(), "Файл|Doc2 File|Doc2 Window|");
  Send(two, WM_SYSCOMMAND, SC_MAXIMIZE);
  EXPECT_EQ(Captions(), "[icon]|Файл|Doc2 File|Doc2 Window|");
  Send(two, WM_SYSCOMMAND, SC_RESTORE);
  EXPECT_EQ(Captions(), "Файл|Doc2 File|Doc2 Window|");
}

TEST_F(MDIMergeTest, OnMenuMergeReplacesTheCopyButUnmergingStillRemovesTheChildLinks) {
  std::vector<bool> calls;
  Manager->OnMenuMerge = TdxBarMenuMergeEvent([&](TdxBarManager*, TdxBarManager* child, bool add) {
    calls.push_back(add);
    if (add) FrameMenu->ItemLinks()->AddItem(child->MainMenuBar()->ItemLinks()->Items(1)->Item());
  });
  TChildFormDouble* child = Child("Doc1");
  Frame.Activate(child);
  Idle();
  Send(child, WM_SYSCOMMAND, SC_MAXIMIZE);
  EXPECT_EQ(Captions(), "[icon]|Файл|Doc1 Window|");
  Send(child, WM_SYSCOMMAND, SC_RESTORE);
  EXPECT_EQ(Captions(), "Файл|");
  EXPECT_EQ(calls, (std::vector<bool>{true, false}));
}

TEST_F(MDIMergeTest, IconMenuIsTheWindowMenuAndADoubleClickClosesTheChild) {
  TChildFormDouble* child = MaximisedChild("Doc1");
  TSystemMenuSubItem* icon = IconItem();
  ASSERT_NE(icon, nullptr);
  TdxBarItemControl* control = FrameMenu->ItemLinks()->Items(0)->Control();
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->GetWidth(), GetSystemMetrics(SM_CXSMICON));
  // A click opens the window menu: a separator begins the Close group, the tab part is the shortcut and a
  // checked entry is a pressed check button.
  TCustomdxBarControl* bar = control->Parent();
  const RECT r = bar->GetItemRect(control);
  const POINT p = bar->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  headless::Click(p.x, p.y);
  Idle();
  TdxBarItemLinks* lines = icon->ItemLinks();
  ASSERT_EQ(lines->Count(), 3);
  EXPECT_EQ(lines->Items(0)->Item()->Caption(), "&Restore");
  auto* maximize = dynamic_cast<TdxBarButton*>(lines->Items(1)->Item());
  ASSERT_NE(maximize, nullptr);
  EXPECT_EQ(maximize->ButtonStyle(), bsChecked);
  EXPECT_TRUE(maximize->Down());
  EXPECT_EQ(lines->Items(2)->Item()->Caption(), "&Close");
  EXPECT_TRUE(lines->Items(2)->GetBeginGroup());
  EXPECT_EQ(lines->Items(2)->Item()->ShortCut(), TextToShortCut("Ctrl+F4"));
  EXPECT_EQ(lines->Items(2)->Item()->Tag(), static_cast<int32_t>(SC_CLOSE));
  headless::KeyPress(VK_ESCAPE);
  headless::KeyPress(VK_ESCAPE);
  Idle();
  // A double click on the icon runs the default command: the child closes and its entries go.
  headless::DoubleClickAt(bar->Handle(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  Idle();
  EXPECT_EQ(child->Closes, 1);
  EXPECT_EQ(Captions(), "Файл|");
}

// The window menu's close, restore, maximise and minimise entries show the menu's own pictures; another
// entry shows the picture the menu gives its check state, or none.
TEST_F(MDIMergeTest, WindowMenuEntriesShowTheirPictures) {
  TBitmap mark;
  mark.SetSize(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) mark.ScanLine(y)[x] = x > 3 && x < 12 && y > 3 && y < 12 ? 0x2040C0 : 0xFF00FF;
  Frame.SystemMenu.clear();
  Frame.SystemMenu.resize(7);
  const struct {
    const char* Text;
    WPARAM Id;
    UINT Picture;
  } entries[] = {{"&Restore", SC_RESTORE, dxBarMenuPictureRestore},  {"&Move", SC_MOVE, 0},
                 {"Mi&nimize", SC_MINIMIZE, dxBarMenuPictureMinimize}, {"Ma&ximize", SC_MAXIMIZE, dxBarMenuPictureMaximize},
                 {"", 0, 0},                                           {"&Close\tCtrl+F4", SC_CLOSE, dxBarMenuPictureClose},
                 {"Nex&t\tCtrl+F6", SC_NEXTWINDOW, 0}};
  for (size_t i = 0; i < std::size(entries); ++i) {
    Frame.SystemMenu[i].Text = entries[i].Text;
    Frame.SystemMenu[i].Id = static_cast<UINT>(entries[i].Id);
    Frame.SystemMenu[i].ItemBitmap = entries[i].Picture;
    Frame.SystemMenu[i].Separator = !entries[i].Id;
  }
  Frame.SystemMenu[3].Grayed = true;  // the child is maximised
  Frame.SystemMenu[5].Default = true;
  Frame.SystemMenu[6].UncheckedBitmap = &mark;
  MaximisedChild("Doc1");
  TSystemMenuSubItem* icon = IconItem();
  ASSERT_NE(icon, nullptr);
  const POINT onIcon = Centre(FrameMenu, 0);
  headless::Click(onIcon.x, onIcon.y);
  Idle();
  TdxBarItemLinks* lines = icon->ItemLinks();
  ASSERT_EQ(lines->Count(), 6);
  // The black pixels of each line's picture, as text rows: the four commands' pictures differ.
  auto picture = [&](int ALine) {
    TBitmap* glyph = lines->Items(ALine)->Item()->Glyph();
    std::string s;
    for (int y = 0; y < glyph->Height(); ++y)
      for (int x = 0; x < glyph->Width(); ++x) s += (glyph->ScanLine(y)[x] & 0xFFFFFF) == 0 ? '#' : '.';
    return s;
  };
  std::vector<std::string> pictures;
  for (int line : {0, 2, 3, 4}) {
    TBitmap* glyph = lines->Items(line)->Item()->Glyph();
    EXPECT_EQ(glyph->Width(), 16) << line;
    EXPECT_EQ(glyph->Height(), 16) << line;
    const std::string s = picture(line);
    EXPECT_GT(std::count(s.begin(), s.end(), '#'), 10) << line;
    EXPECT_EQ(std::find(pictures.begin(), pictures.end(), s), pictures.end()) << line;
    pictures.push_back(s);
  }
  EXPECT_TRUE(lines->Items(1)->Item()->Glyph()->Empty());  // Move has none
  TBitmap* next = lines->Items(5)->Item()->Glyph();
  ASSERT_EQ(next->Width(), 16);
  EXPECT_EQ(next->ScanLine(8)[8] & 0xFFFFFF, 0x2040C0u);  // the picture of its check state
  TCustomdxBarControl* menu = lines->BarControl();
  ASSERT_NE(menu, nullptr);
  RECT w{};
  GetWindowRect(menu->Handle(), &w);
  barcontrols_test::SaveScreenPart(RECT{w.left, w.top, w.right + 4, w.bottom + 4}, 3, "barmdi-window-menu.png");
  headless::KeyPress(VK_ESCAPE);
  headless::KeyPress(VK_ESCAPE);
  Idle();
}

// The frame's manager answers the frame's active child. A maximised child's minimise, restore and close
// buttons show at the end of the frame's main-menu bar (drawn there); a click on the close button sends
// the child its close command, and the buttons go with the child.
TEST_F(MDIMergeTest, MaximisedChildButtonsShowOnTheMainMenuAndCloseClosesTheChild) {
  TChildFormDouble* child = Child("Doc1");
  EXPECT_EQ(Manager->GetActiveMDIChild(), nullptr);
  Frame.Activate(child);
  Idle();
  EXPECT_EQ(Manager->GetActiveMDIChild(), child->Handle());
  TdxBarControl* menu = Window(FrameMenu);
  // Restored: no buttons.
  EXPECT_FALSE(menu->HasCaptionButtons());
  Send(child, WM_SYSCOMMAND, SC_MAXIMIZE);
  menu = Window(FrameMenu);
  ASSERT_TRUE(menu->HasCaptionButtons());
  // The three buttons lie side by side at the end of the bar, the close button 2 pixels apart.
  const RECT minimize = menu->GetCaptionButtonRect(0), restore = menu->GetCaptionButtonRect(1),
             close = menu->GetCaptionButtonRect(2);
  EXPECT_EQ(restore.left, minimize.right);
  EXPECT_EQ(close.left, restore.right + 2);
  EXPECT_LE(close.right, menu->ClientWidth());
  Idle();
  SaveZoomed(menu->Handle(), RECT{minimize.left - 4, 0, menu->Width(), menu->Height()}, 4, "barmdi-buttons.png");
  // Each button shows its glyph: dark pixels of the caption glyph inside it.
  for (const RECT& r : {minimize, restore, close}) {
    int dark = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        POINT w = menu->ClientToScreen(POINT{x, y});
        RECT wr{};
        GetWindowRect(menu->Handle(), &wr);
        if ((headless::Pixel(menu->Handle(), w.x - wr.left, w.y - wr.top) & 0xFFFFFF) == 0) ++dark;
      }
    EXPECT_GT(dark, 3) << r.left;
  }
  const POINT p = menu->ClientToScreen(POINT{(close.left + close.right) / 2, (close.top + close.bottom) / 2});
  headless::AdvanceClock(1000);
  headless::Click(p.x, p.y);
  Idle();
  EXPECT_EQ(child->Closes, 1);
  EXPECT_FALSE(child->HandleAllocated());
  EXPECT_EQ(Manager->GetActiveMDIChild(), nullptr);
  EXPECT_EQ(Captions(), "Файл|");
  EXPECT_FALSE(Window(FrameMenu)->HasCaptionButtons());
}

// Links assigned to the frame's main-menu bar keep the maximised child's window-menu entry first.
TEST_F(MDIMergeTest, AssigningTheMainMenuLinksKeepsTheWindowMenuEntryFirst) {
  TChildFormDouble* child = Child("Doc1");
  Frame.Activate(child);
  Idle();
  Send(child, WM_SYSCOMMAND, SC_MAXIMIZE);
  ASSERT_EQ(Captions(), "[icon]|Файл|Doc1 File|Doc1 Window|");
  auto* other = Make<TdxBarSubItem>("siOther", "Другое");
  auto* source = Make<TdxBarSubItem>("siSource", "Source");
  source->ItemLinks()->AddItem(other);
  FrameMenu->ItemLinks()->Assign(source->ItemLinks());
  EXPECT_EQ(Captions(), "[icon]|Другое|");
}

// Merging hides the child's own main-menu bar without moving or sizing the child's window: a maximised
// child returns to the size it had when it is restored.
TEST_F(MDIMergeTest, MergingKeepsTheChildsBounds) {
  TChildFormDouble* child = Child("Doc1");
  Frame.Activate(child);
  Idle();
  RECT before{};
  GetWindowRect(child->Handle(), &before);
  Send(child, WM_SYSCOMMAND, SC_MAXIMIZE);
  RECT merged{};
  GetWindowRect(child->Handle(), &merged);
  EXPECT_EQ(merged.left, before.left);
  EXPECT_EQ(merged.top, before.top);
  EXPECT_EQ(merged.right, before.right);
  EXPECT_EQ(merged.bottom, before.bottom);
  EXPECT_EQ(child->BoundsRect().right - child->BoundsRect().left, 300);
  Send(child, WM_SYSCOMMAND, SC_RESTORE);
  EXPECT_EQ(child->Width(), 300);
  EXPECT_EQ(child->Height(), 200);
}

// While the children change places the frame's main-menu bar is locked; the lock ends with the change.
TEST_F(MDIMergeTest, SwitchingChildrenHoldsTheMainMenuLockedMeanwhile) {
  Manager->SetAlwaysMerge(true);
  TChildFormDouble* one = Child("Doc1");
  TChildFormDouble* two = Child("Doc2");
  Frame.Activate(one);
  Idle();
  ASSERT_FALSE(Merger->MainMenuLocked());
  int added = 0;
  bool lockedMeanwhile = false;
  Manager->OnItemLinkAdd = TdxBarItemLinkEvent([&](TdxBarManager*, TdxBarItemLink*) {
    ++added;
    lockedMeanwhile = lockedMeanwhile || Merger->MainMenuLocked();
  });
  Manager->OnItemLinkDelete = TdxBarItemLinkEvent([&](TdxBarManager*, TdxBarItemLink*) {
    lockedMeanwhile = lockedMeanwhile || Merger->MainMenuLocked();
  });
  Frame.Activate(two);
  Idle();
  Manager->OnItemLinkAdd = TdxBarItemLinkEvent();
  Manager->OnItemLinkDelete = TdxBarItemLinkEvent();
  EXPECT_TRUE(lockedMeanwhile);
  EXPECT_FALSE(Merger->MainMenuLocked());
  EXPECT_EQ(added, 2);
  EXPECT_EQ(Captions(), "Файл|Doc2 File|Doc2 Window|");
}

// With a child of the frame active, the keys reach the child's bars too: a shortcut goes to the frame's bars
// (the main form's) first and then to the child's; an accelerator to the child's first.
TEST_F(MDIMergeTest, KeysGoToTheFrameFirstForShortcutsAndToTheActiveChildFirstForAccelerators) {
  Application->SetMainForm(Form);
  Form->SetFormStyle(fsMDIForm);
  auto* child = New<TChildFormDouble>(Application, 0);
  child->SetName("fmDoc");
  child->Frame = &Frame;
  child->SetFormStyle(fsMDIChild);
  child->SetBorderStyle(bsNone);
  child->SetParent(Form);
  child->SetBounds(10, 60, 300, 150);
  child->Show();
  Frame.Children[child->Handle()] = child;
  auto* childManager = New<TdxBarManager>(child);
  childManager->SetStyle(bmsFlat);
  std::vector<std::string> clicked;
  auto button = [&](TComponent* AOwner, const char* AName, const char* ACaption, TShortCut AShortCut) {
    auto* b = New<TdxBarButton>(AOwner);
    b->SetName(AName);
    b->SetCategory(0);
    b->SetCaption(ACaption);
    b->SetShortCut(AShortCut);
    b->OnClick = TNotifyEvent([&clicked, AName](TObject*) { clicked.push_back(AName); });
    return b;
  };
  Toolbar("Frame", {button(Form, "bbFrameSave", "&Quit", ShortCut('S', {ssCtrl}))});
  TdxBar* childBar = childManager->Bars()->Add();
  childBar->ItemLinks()->AddItem(button(child, "bbChildSave", "&Query", ShortCut('S', {ssCtrl})));
  childBar->ItemLinks()->AddItem(button(child, "bbChildOnly", "&Date", ShortCut('D', {ssCtrl})));
  childBar->SetDockingStyle(dsTop);
  childBar->SetVisible(true);
  Frame.Activate(child);
  Idle();
  ASSERT_EQ(GetActiveWindow(), Form->Handle());
  ASSERT_EQ(Manager->GetActiveMDIChild(), child->Handle());
  auto press = [](uint16_t AModifier, uint16_t AKey) {
    headless::KeyDown(AModifier);
    headless::KeyPress(AKey);
    headless::KeyUp(AModifier);
    Idle();
  };
  press(VK_CONTROL, 'S');  // both have it: the frame's
  press(VK_CONTROL, 'D');  // only the child's
  press(VK_MENU, 'Q');     // Quit on the frame, Query on the child: the child's
  EXPECT_EQ(clicked, (std::vector<std::string>{"bbFrameSave", "bbChildOnly", "bbChildSave"}));
  // Without an active child the frame's bars alone see the keys.
  Frame.Active = nullptr;
  clicked.clear();
  press(VK_CONTROL, 'D');
  press(VK_MENU, 'Q');
  EXPECT_EQ(clicked, std::vector<std::string>{"bbFrameSave"});
  child->Free();
  Form->SetFormStyle(fsNormal);
}

// A frame passes a change of the system colours on to its children's managers: a child form inside the
// frame (a child window, which the system's broadcast to top-level windows does not reach) takes the new
// colours with the frame.
TEST_F(MDIMergeTest, FrameSysColorChangeReachesTheChildManagers) {
  Form->SetFormStyle(fsMDIForm);
  auto* child = New<TForm>(Application, 0);
  child->SetName("fmInside");
  child->SetFormStyle(fsMDIChild);
  child->SetBorderStyle(bsNone);
  child->SetParent(Form);
  child->SetBounds(10, 60, 200, 100);
  child->Show();
  auto* childManager = New<TdxBarManager>(child);
  childManager->SetStyle(bmsFlat);
  Idle();
  ASSERT_TRUE(GetWindowLong(child->Handle(), GWL_STYLE) & WS_CHILD);
  const uint32_t before = BrushColor(childManager->FlatBrush(1));
  ASSERT_EQ(before, BrushColor(Manager->FlatBrush(1)));
  const int indexes[] = {COLOR_BTNFACE};
  const COLORREF colors[] = {RGB(200, 180, 160)};
  SetSysColors(1, indexes, colors);
  Idle();
  EXPECT_NE(BrushColor(Manager->FlatBrush(1)), before);
  EXPECT_EQ(BrushColor(childManager->FlatBrush(1)), BrushColor(Manager->FlatBrush(1)));
  // A frame that is no multiple-document frame keeps it to itself.
  Form->SetFormStyle(fsNormal);
  const COLORREF again[] = {RGB(212, 208, 200)};
  SetSysColors(1, indexes, again);
  Idle();
  EXPECT_NE(BrushColor(childManager->FlatBrush(1)), BrushColor(Manager->FlatBrush(1)));
  child->Free();
}

}  // namespace

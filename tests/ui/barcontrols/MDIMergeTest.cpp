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
  TChildFormDouble* child = Child("Doc1");
  Frame.Activate(child);
  Idle();
  Send(child, WM_SYSCOMMAND, SC_MAXIMIZE);
  auto* icon = dynamic_cast<TSystemMenuSubItem*>(FrameMenu->ItemLinks()->Items(0)->Item());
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

}  // namespace

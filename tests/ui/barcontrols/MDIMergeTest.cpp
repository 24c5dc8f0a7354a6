// Menu merging of a multiple-document frame. The platform has no multiple-document client, so the frame is
// a test double: child forms that keep their maximised state and, on the window messages a frame's client
// would send (activation, maximise, restore, close), tell the merger as the bar hooks would.

#include <gtest/gtest.h>

#include <map>

#include "BarControlsSupport.h"
#include "forms/Forms.h"
#include "ui/barcontrols/dxBarMDIMerge.h"

namespace {

using barcontrols_test::ToolbarTest;

class TFrameDouble;

// A child form of the double: maximise, restore and close through WM_SYSCOMMAND, activation through
// WM_CHILDACTIVATE.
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
  TdxBarMDIMerger* Merger = nullptr;
  std::vector<TdxBarSystemMenuEntry> SystemMenu;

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
  if (Message.Msg == WM_CHILDACTIVATE) {
    Frame->Active = Handle();
    Frame->Merger->CheckActiveMDIChild();
    return;
  }
  if (Message.Msg == WM_SYSCOMMAND) {
    const WPARAM command = Message.WParam & 0xFFF0;
    if (command == SC_MAXIMIZE || command == SC_RESTORE) {
      Maximized = command == SC_MAXIMIZE;
      Frame->Merger->CheckActiveMDIChild();
      return;
    }
    if (command == SC_CLOSE) {
      ++Closes;
      Maximized = false;
      if (Frame->Active == Handle()) Frame->Active = nullptr;
      Frame->Merger->CheckActiveMDIChild();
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
    Frame.Merger = Merger;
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
  Send(child, WM_CHILDACTIVATE);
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

TEST_F(MDIMergeTest, AlwaysMergeSwapsTheEntriesOfRestoredChildrenAndMaximisingAddsOnlyTheIcon) {
  Manager->SetAlwaysMerge(true);
  TChildFormDouble* one = Child("Doc1");
  TChildFormDouble* two = Child("Doc2");
  Send(one, WM_CHILDACTIVATE);
  EXPECT_EQ(Captions(), "Файл|Doc1 File|Doc1 Window|");
  Send(two, WM_CHILDACTIVATE);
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
  Send(child, WM_CHILDACTIVATE);
  Send(child, WM_SYSCOMMAND, SC_MAXIMIZE);
  EXPECT_EQ(Captions(), "[icon]|Файл|Doc1 Window|");
  Send(child, WM_SYSCOMMAND, SC_RESTORE);
  EXPECT_EQ(Captions(), "Файл|");
  EXPECT_EQ(calls, (std::vector<bool>{true, false}));
}

TEST_F(MDIMergeTest, IconMenuIsTheWindowMenuAndADoubleClickClosesTheChild) {
  TChildFormDouble* child = Child("Doc1");
  Send(child, WM_CHILDACTIVATE);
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

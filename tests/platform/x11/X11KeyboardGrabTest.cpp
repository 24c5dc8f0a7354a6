// Input under a window manager (openbox, on an Xvfb of the test's own) that takes some of it first. A click
// on a window reaches the program only once the window manager replays it (it focuses and raises the window
// on the press), after the keys typed behind it: the click still goes first. The keys it takes for itself:
// its Alt+F4 closes the window (here the close is refused, as the program refuses it during a run) and the
// Alt released after it is no "Alt alone" that would leave the main menu in menu mode; F10, a command's
// shortcut and the menu key at once, leaves no menu mode behind when the command does nothing. The page
// keys work at once after either.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "UnitsEnvironment.h"
#include "X11Peer.h"
#include "X11Steps.h"
#include "forms/Forms.h"
#include "forms/StdCtrls.h"
#include "ui/barcontrols/dxBarControls.h"
#include "ui/barcontrols/dxBarItems.h"
#include "ui/bars/dxBar.h"
#include "ui/bars/dxBarCommon.h"
#include "winapi/X11Backend.h"

namespace {

constexpr unsigned long kAltL = 0xFFE9, kF4 = 0xFFC1, kF5 = 0xFFC2, kF10 = 0xFFC7;

class X11KeyboardGrabTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { server_ = new x11peer::PrivateXServer(1024, 768, true); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (server_->Display().empty()) {
      if (!x11peer::PrivateXServer::Installed("openbox")) GTEST_SKIP() << "Xvfb or openbox is not installed";
      FAIL() << "no Xvfb with openbox of the test's own: " << server_->Error();
    }
    peer_ = std::make_unique<x11peer::Peer>(server_->Display().c_str());
    wm_ = std::make_unique<x11peer::WmPeer>(server_->Display().c_str());
    ASSERT_TRUE(peer_->Ok() && wm_->Ok());
    ASSERT_TRUE(winapi::InstallX11Backend(server_->Display().c_str()));
    units_test::StartCaseUnits({&dxBarControlsUnit});
  }
  void TearDown() override {
    if (!peer_) return;
    units_test::FinishCaseUnits();
    winapi::UninstallX11Backend();
    peer_.reset();
    wm_.reset();
  }
  // Runs the loop until `done` holds; false when the time (ten seconds) passes first.
  static bool Until(const std::function<bool()>& done, int ms = 10000) {
    return x11steps::PumpUntil(done, ms);
  }
  void Press(unsigned long keysym) {
    peer_->Key(keysym, true);
    peer_->Key(keysym, false);
    peer_->Sync();
  }
  // The manager has handled everything sent until now (the input replayed or taken for itself), and the
  // program has taken in all that came of it.
  bool Settled() {
    peer_->Sync();
    return wm_->Sync() && Until(winapi::X11BackendSettled);
  }
  // The manager framed the form and gave it the keyboard, and the form is active.
  bool FramedWithTheKeyboard(TCustomForm* form) {
    unsigned long w = 0;
    return Until([&] {
             return (w = wm_->Find(form->Caption())) != 0 && wm_->FrameAgrees(w) && wm_->KeyboardFocus() == w &&
                    GetActiveWindow() == form->Handle();
           }) &&
           Settled();
  }

  static x11peer::PrivateXServer* server_;
  std::unique_ptr<x11peer::Peer> peer_;
  std::unique_ptr<x11peer::WmPeer> wm_;
};

x11peer::PrivateXServer* X11KeyboardGrabTest::server_ = nullptr;

TEST_F(X11KeyboardGrabTest, ARefusedCloseByTheWindowManagersKeysOrByF10LeavesNoMenuMode) {
  auto* form = New<TForm>(Application, 0);
  form->SetName("fmKeys");
  form->SetCaption("Keys");
  form->SetBounds(100, 80, 480, 240);
  int closeAsked = 0;
  form->OnCloseQuery = [&](TObject*, bool& canClose) {
    ++closeAsked;
    canClose = false;  // as during a run
  };
  auto* manager = New<TdxBarManager>(form);
  manager->SetName("dxBarManager1");
  manager->SetStyle(bmsFlat);
  auto* program = New<TdxBarSubItem>(form);
  program->SetName("bbProgram");
  program->SetCaption("Программа");
  program->SetCategory(0);
  auto* exit = New<TdxBarButton>(form);
  exit->SetName("bbExit");
  exit->SetCaption("Выход");
  exit->SetCategory(0);
  exit->SetShortCut(VK_F10);
  exit->OnClick = [form](TObject*) { form->Close(); };
  program->ItemLinks()->AddItem(exit);
  auto* page = New<TdxBarButton>(form);
  page->SetName("bbBackup");
  page->SetCaption("Резервирование БД");
  page->SetCategory(0);
  page->SetShortCut(VK_F5);
  int pages = 0;
  page->OnClick = [&](TObject*) { ++pages; };
  TdxBar* menu = manager->Bars()->Add();
  menu->SetCaption("Main");
  menu->ItemLinks()->AddItem(program);
  menu->SetIsMainMenu(true);
  menu->SetDockingStyle(dsTop);
  menu->SetVisible(true);
  TdxBar* tools = manager->Bars()->Add();
  tools->SetCaption("Pages");
  tools->ItemLinks()->AddItem(page);
  tools->SetDockingStyle(dsTop);
  tools->SetVisible(true);
  form->Show();
  ASSERT_TRUE(Until([&] {
    TCustomdxBarControl* w = menu->GetControl();
    return GetActiveWindow() == form->Handle() && w && IsWindowVisible(w->Handle()) && GetFocus();
  }));
  ASSERT_TRUE(FramedWithTheKeyboard(form)) << "the window manager framed the window and gave it the keyboard";

  // The window manager's Alt+F4: it asks the window to close, the window refuses.
  // At a person's pace: each key is handled, by the manager and the program, before the next comes.
  for (auto [keysym, down] : {std::pair{kAltL, true}, {kF4, true}, {kF4, false}, {kAltL, false}}) {
    peer_->Key(keysym, down);
    ASSERT_TRUE(Settled()) << "a key of Alt+F4 handled";
  }
  EXPECT_TRUE(Until([&] { return closeAsked == 1 && GetKeyState(VK_MENU) >= 0; }))
      << "close asked " << closeAsked << " times, Alt " << (GetKeyState(VK_MENU) < 0 ? "down" : "up");
  ASSERT_TRUE(Settled());
  Application->ProcessMessages();
  EXPECT_EQ(manager->MenuModeBar(), nullptr) << "Alt+F4 left the main menu in menu mode";
  EXPECT_EQ(GetActiveBarControl(), nullptr);
  Press(kF5);
  EXPECT_TRUE(Until([&] { return pages == 1; })) << "F5 after Alt+F4";

  // F10: the exit command runs and is refused; no menu mode follows its release.
  Press(kF10);
  EXPECT_TRUE(Until([&] { return closeAsked == 2 && GetKeyState(VK_F10) >= 0; })) << closeAsked;
  ASSERT_TRUE(Settled());
  Application->ProcessMessages();
  EXPECT_EQ(manager->MenuModeBar(), nullptr) << "F10 left the main menu in menu mode";
  EXPECT_EQ(GetActiveBarControl(), nullptr);
  Press(kF5);
  EXPECT_TRUE(Until([&] { return pages == 2; })) << "F5 after F10";

  // Alt alone still opens the menus.
  Press(kAltL);
  EXPECT_TRUE(Until([&] { return manager->MenuModeBar() == menu->GetControl(); }));
  form->OnCloseQuery = nullptr;
  form->Free();
}

// A program that lags behind its user finds a click and the keys after it waiting together, the click (held
// by the window manager and replayed) behind the keys: it takes them in the order they were made.
TEST_F(X11KeyboardGrabTest, AClickTheWindowManagerReplaysGoesBeforeTheKeysTypedAfterIt) {
  auto* form = New<TForm>(Application, 0);
  form->SetCaption("Click and type");
  form->SetBounds(120, 100, 360, 160);
  auto* first = New<TEdit>(form);
  first->SetParent(form);
  first->SetBounds(10, 10, 200, 24);
  auto* second = New<TEdit>(form);
  second->SetParent(form);
  second->SetBounds(10, 60, 200, 24);
  form->Show();
  ASSERT_TRUE(FramedWithTheKeyboard(form)) << "the window manager framed the window and gave it the keyboard";
  for (const char* text : {"path", "dir"}) {
    first->SetText("");
    second->SetText("");
    first->SetFocus();
    ASSERT_TRUE(Until([&] { return first->Focused(); }));
    const POINT p = second->ClientToScreen(POINT{20, 12});
    peer_->Click(p.x, p.y);
    peer_->Type(text);
    peer_->Sync();
    // The program is busy meanwhile: everything has arrived before it looks (the manager has replayed the
    // click it held).
    ASSERT_TRUE(wm_->Sync());
    EXPECT_TRUE(Until([&] { return second->Text() == text || first->Text().size() + second->Text().size() >= std::string(text).size(); }));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(second->Text(), text);
    EXPECT_EQ(first->Text(), "");
  }
  form->Free();
}

// Two clicks, each with the keys typed after it, all waiting together: the window manager holds the second
// press until it has replayed the first, and every key came with a button down; each key goes where the
// last click before it was made, whichever of the two presses is still held when the program looks.
TEST_F(X11KeyboardGrabTest, ClicksEachFollowedByKeysInOneBatchGiveEachEditorItsKeys) {
  auto* form = New<TForm>(Application, 0);
  form->SetCaption("Two clicks");
  form->SetBounds(120, 100, 360, 200);
  TEdit* edits[3] = {};
  for (int i = 0; i < 3; ++i) {
    edits[i] = New<TEdit>(form);
    edits[i]->SetParent(form);
    edits[i]->SetBounds(10, 10 + 50 * i, 200, 24);
  }
  form->Show();
  ASSERT_TRUE(FramedWithTheKeyboard(form)) << "the window manager framed the window and gave it the keyboard";
  // Each step: the editor clicked (-1: none, the keys go to the first, focused at the start) and the keys
  // typed after it; the program looks away for a while once the whole batch is sent.
  struct Case {
    std::vector<std::pair<int, std::string>> steps;
    int busyMs;
  };
  const Case cases[] = {{{{-1, "Sklad"}, {1, "/srv/db"}, {2, "/srv/bk"}}, 400},
                        {{{-1, "n"}, {1, "d"}, {2, "b"}}, 0},
                        {{{-1, "name"}, {1, "db"}, {2, "bk"}}, 1000},
                        // three clicks: the last two are held behind the first, and reported where the
                        // pointer is once the first is replayed
                        {{{2, "/b"}, {1, "/d"}, {0, "x"}}, 400}};
  for (const Case& c : cases) {
    for (TEdit* e : edits) e->SetText("");
    edits[0]->SetFocus();
    ASSERT_TRUE(Until([&] { return edits[0]->Focused(); }));
    std::string expected[3];
    size_t total = 0;
    int last = 0;
    for (const auto& [clicked, text] : c.steps) {
      if (clicked >= 0) {
        const POINT p = edits[clicked]->ClientToScreen(POINT{20, 12});
        peer_->Click(p.x, p.y);
        last = clicked;
        // A hand types its first key some milliseconds after the click, never within the same one.
        peer_->Sync();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      peer_->Type(text.c_str());
      expected[last] += text;
      total += text.size();
    }
    peer_->Sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(c.busyMs));
    EXPECT_TRUE(Until([&] {
      size_t got = 0;
      for (TEdit* e : edits) got += e->Text().size();
      return got >= total && edits[last]->Focused();
    }));
    ASSERT_TRUE(Settled());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(edits[i]->Text(), expected[i]) << "editor " << i << " of " << c.steps.back().second;
  }
  form->Free();
}

}  // namespace

// Forms on an X server with a window manager (openbox, on an Xvfb of the tests' own): the manager frames
// them with the buttons their border icons allow, and what a user does with its frame (close, maximise,
// minimise, restore, move, size) reaches the form as the messages and the state it expects; the form's
// Left and Top are its frame's corner and its constraints are the manager's size hints.

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Artifacts.h"
#include "UnitsEnvironment.h"
#include "X11Peer.h"
#include "X11StateReads.h"
#include "X11Steps.h"
#include "forms/Dialogs.h"
#include "forms/ExtCtrls.h"
#include "forms/Forms.h"
#include "forms/StdCtrls.h"
#include "rtl/ScopeExit.h"
#include "winapi/X11Backend.h"

extern char** environ;

namespace {

// A form that keeps the kinds of WM_SIZE and the system commands it was sent.
class TRecordingForm : public TForm {
  RTL_CLASS(TRecordingForm, TForm)
public:
  explicit TRecordingForm(TComponent* AOwner) : TForm(AOwner, 0) {}
  void WndProc(TMessage& m) override {
    if (m.Msg == WM_SIZE) Sizes.push_back(m.WParam);
    if (m.Msg == WM_SYSCOMMAND) Commands.push_back(m.WParam & 0xFFF0);
    TForm::WndProc(m);
  }
  std::vector<WPARAM> Sizes, Commands;
};
RTL_DEFINE_CLASS(TRecordingForm)

bool Has(const std::vector<std::string>& words, const std::string& w) {
  return std::find(words.begin(), words.end(), w) != words.end();
}

std::string Joined(const std::vector<std::string>& words) {
  std::string s;
  for (const std::string& w : words) s += (s.empty() ? "" : " ") + w;
  return s;
}

// Gives a maximised form another normal rectangle, as a stored state applied to a shown window does.
bool GiveNormalRectangle(TCustomForm* form, const RECT& normal) {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  if (!GetWindowPlacement(form->Handle(), &placement)) return false;
  placement.rcNormalPosition = normal;
  placement.showCmd = SW_SHOWMAXIMIZED;
  return SetWindowPlacement(form->Handle(), &placement) != FALSE;
}

// Whether the screen shows what the form's buffer holds, all over what its X window shows (its client);
// `differ`: how many pixels do not.
bool ScreenShowsFormBuffer(x11peer::WmPeer& wm, const std::string& display, TCustomForm* form, unsigned long w,
                           int* differ = nullptr) {
  x11peer::Area a;
  winapi::PixelBuffer buf{};
  POINT origin{};
  if (!wm.WindowArea(w, a) || !winapi::GetWindowBuffer(form->Handle(), &buf, &origin)) return false;
  RECT wr{};
  GetWindowRect(form->Handle(), &wr);
  const int ox = origin.x + a.x - wr.left, oy = origin.y + a.y - wr.top;
  if (ox < 0 || oy < 0 || ox + a.width > buf.width || oy + a.height > buf.height) return false;
  x11peer::Peer peer(display.c_str());
  const std::vector<uint32_t> shown = peer.Grab(a.x, a.y, a.width, a.height);
  int count = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if ((shown[static_cast<size_t>(y) * a.width + x] & 0xFFFFFF) !=
          (buf.pixels[static_cast<size_t>(oy + y) * buf.stride + ox + x] & 0xFFFFFF))
        ++count;
  if (differ) *differ = count;
  return count == 0;
}

class X11WindowManagerTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { server_ = new x11peer::PrivateXServer(1280, 800, true); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (server_->Display().empty()) {
      if (!x11peer::PrivateXServer::Installed("openbox")) GTEST_SKIP() << "Xvfb or openbox is not installed";
      FAIL() << "no Xvfb with openbox of the test's own: " << server_->Error();
    }
    wm_ = std::make_unique<x11peer::WmPeer>(server_->Display().c_str());
    ASSERT_TRUE(wm_->Ok());
    ASSERT_TRUE(winapi::InstallX11Backend(server_->Display().c_str()));
    units_test::StartCaseUnits();
  }
  void TearDown() override {
    if (!wm_) return;
    units_test::FinishCaseUnits();
    winapi::UninstallX11Backend();
    wm_.reset();
  }

  // Runs the loop until `done` holds; false when the time (twenty seconds) passes first.
  bool Until(const std::function<bool()>& done, int ms = 20000) {
    return x11steps::PumpUntil(done, ms);
  }
  // The manager has answered everything asked of it until now, and the program has taken in all it said
  // and put its pictures on the screen: what would come of the steps before has come.
  bool Settled() { return wm_->Sync() && Until(winapi::X11BackendSettled); }

  // The form's X window once the window manager framed it and the form's rectangle is its frame's.
  unsigned long Framed(TCustomForm* form) {
    unsigned long w = 0;
    x11peer::Area frame;
    EXPECT_TRUE(Until([&] {
      w = wm_->Find(form->Caption());
      int l = 0, t = 0, r = 0, b = 0;
      return w && wm_->FrameExtents(w, l, t, r, b) && wm_->FrameArea(w, frame) && SameAsForm(form, frame);
    })) << form->Caption() << ": frame " << frame.x << "," << frame.y << " " << frame.width << "x" << frame.height
        << ", form " << form->Left() << "," << form->Top() << " " << form->Width() << "x" << form->Height();
    return w;
  }
  // The same without waiting: 0 while the form is not framed so (for steps of a modal loop).
  unsigned long FramedNow(TCustomForm* form) {
    if (!form->HandleAllocated()) return 0;
    const unsigned long w = wm_->Find(form->Caption());
    int l = 0, t = 0, r = 0, b = 0;
    x11peer::Area frame;
    return w && wm_->FrameExtents(w, l, t, r, b) && wm_->FrameArea(w, frame) && SameAsForm(form, frame) ? w : 0;
  }
  static bool SameAsForm(TCustomForm* f, const x11peer::Area& a) {
    return f->Left() == a.x && f->Top() == a.y && f->Width() == a.width && f->Height() == a.height;
  }
  // The client area of a form without a menu is what its X window shows.
  bool ClientIsTheXWindow(TCustomForm* form, unsigned long w) {
    x11peer::Area a;
    if (!wm_->WindowArea(w, a)) return false;
    const POINT c = form->ClientToScreen(POINT{0, 0});
    return c.x == a.x && c.y == a.y && form->ClientWidth() == a.width && form->ClientHeight() == a.height;
  }
  // Whether the screen shows what the form's buffer holds, all over what its X window shows (its client).
  bool ScreenShowsBuffer(TCustomForm* form, unsigned long w, int* differ = nullptr) {
    return ScreenShowsFormBuffer(*wm_, server_->Display(), form, w, differ);
  }
  void Shot(const char* name, const x11peer::Area& a) {
    x11peer::Peer peer(server_->Display().c_str());
    EXPECT_TRUE(x11peer::SavePng(ArtifactPath(name), peer.Grab(a.x, a.y, a.width, a.height), a.width, a.height));
  }

  static x11peer::PrivateXServer* server_;
  std::unique_ptr<x11peer::WmPeer> wm_;
};

x11peer::PrivateXServer* X11WindowManagerTest::server_ = nullptr;

}  // namespace

TEST_F(X11WindowManagerTest, TheFrameCarriesTheButtonsTheBorderIconsAllow) {
  // An owner for the dialogs, as the program's main form owns its dialogs.
  auto* main = New<TForm>(Application, 0);
  main->SetCaption("Owner");
  main->SetBounds(20, 20, 300, 200);
  TCustomForm* savedMain = Application->MainForm();
  Application->SetMainForm(main);
  main->Show();
  const unsigned long owner = Framed(main);
  // What the form asks (_MOTIF_WM_HINTS: functions move 4, resize 2, minimise 8, maximise 16, close 32;
  // decorations border 2, resize handle 4, title 8, menu 16, minimise 32, maximise 64), and what openbox
  // makes of it: it honours the resize function and the fixed size (no resize, and then no maximise:
  // it maximises nothing it may not resize) and keeps its own minimise and close on every window.
  struct Case {
    const char* name;
    TBorderStyle style;
    TBorderIcons icons;
    long functions, decorations;
    std::vector<std::string> offered, refused;
    const char* type;
    bool fixed;  // min = max in the size hints
  };
  const TBorderIcons all{biSystemMenu, biMinimize, biMaximize};
  const Case cases[] = {
      {"sizeable", bsSizeable, all, 62, 126, {"MOVE", "RESIZE", "MINIMIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT", "CLOSE"}, {}, "DIALOG", false},
      {"no maximise", bsSizeable, {biSystemMenu, biMinimize}, 46, 62, {"MOVE", "RESIZE", "MINIMIZE", "CLOSE"}, {}, "DIALOG", false},
      {"no system menu", bsSizeable, {biMinimize, biMaximize}, 6, 14, {"MOVE", "RESIZE"}, {}, "DIALOG", false},
      {"single", bsSingle, all, 60, 122, {"MOVE", "MINIMIZE", "CLOSE"}, {"RESIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT"}, "DIALOG", false},
      {"single, no maximise", bsSingle, {biSystemMenu, biMinimize}, 44, 58, {"MOVE", "CLOSE"}, {"RESIZE", "MAXIMIZE_HORZ"}, "DIALOG", true},
      {"dialog", bsDialog, all, 36, 26, {"MOVE", "CLOSE"}, {"RESIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT"}, "DIALOG", true},
      {"tool window", bsToolWindow, all, 36, 26, {"MOVE", "CLOSE"}, {"RESIZE", "MAXIMIZE_HORZ"}, "UTILITY", true},
      {"sizeable tool window", bsSizeToolWin, all, 38, 30, {"MOVE", "RESIZE", "CLOSE"}, {}, "UTILITY", false},
  };
  int i = 0;
  for (const Case& c : cases) {
    auto* form = New<TForm>(Application, 0);
    form->SetCaption(std::string("Frame ") + c.name);
    form->SetBorderStyle(c.style);
    form->SetBorderIcons(c.icons);
    form->SetBounds(360 + 40 * i, 60 + 50 * i, 420, 260);
    ++i;
    form->Show();
    const unsigned long w = Framed(form);
    ASSERT_NE(w, 0u) << c.name;
    EXPECT_TRUE(ClientIsTheXWindow(form, w)) << c.name;
    int l = 0, t = 0, r = 0, b = 0;
    wm_->FrameExtents(w, l, t, r, b);
    EXPECT_GT(t, 0) << c.name << ": a title bar";
    std::vector<std::string> actions;
    Until([&] { return !(actions = wm_->AllowedActions(w)).empty(); });
    for (const std::string& a : c.offered) EXPECT_TRUE(Has(actions, a)) << c.name << " lacks " << a << ": " << Joined(actions);
    for (const std::string& a : c.refused) EXPECT_FALSE(Has(actions, a)) << c.name << " offers " << a << ": " << Joined(actions);
    long functions = 0, decorations = 0;
    ASSERT_TRUE(wm_->MotifHints(w, functions, decorations)) << c.name;
    EXPECT_EQ(functions, c.functions) << c.name;
    EXPECT_EQ(decorations, c.decorations) << c.name;
    EXPECT_EQ(wm_->Type(w), c.type) << c.name;
    EXPECT_EQ(wm_->TransientFor(w), owner) << c.name;
    int minW = 0, minH = 0, maxW = 0, maxH = 0;
    ASSERT_TRUE(wm_->SizeHints(w, minW, minH, maxW, maxH));
    if (c.fixed) {
      EXPECT_EQ(minW, form->ClientWidth()) << c.name;
      EXPECT_EQ(maxW, form->ClientWidth()) << c.name;
      EXPECT_EQ(minH, form->ClientHeight()) << c.name;
      EXPECT_EQ(maxH, form->ClientHeight()) << c.name;
    } else {
      EXPECT_LT(minW, form->ClientWidth()) << c.name;
      EXPECT_EQ(maxW, 0) << c.name;
    }
    if (c.style == bsDialog) {
      x11peer::Area frame;
      wm_->FrameArea(w, frame);
      Shot("x11-wm-dialog.png", frame);
    }
    form->Free();
  }
  x11peer::Area frame;
  wm_->FrameArea(owner, frame);
  EXPECT_EQ(wm_->Type(owner), "NORMAL");
  EXPECT_EQ(wm_->TransientFor(owner), 0u);
  Shot("x11-wm-sizeable.png", frame);
  Application->SetMainForm(savedMain);
  main->Free();
}

// A window shown before the one that owns it exists (a program's first dialog, its main window built
// beneath it) is given its owner later: the manager learns it then, as soon as the owner has a window of
// its own, and keeps the dialog above it; given an owner that is on the screen already, at once.
TEST_F(X11WindowManagerTest, AWindowGivenItsOwnerAfterItShowsBecomesItsDialog) {
  TCustomForm* savedMain = Application->MainForm();
  Application->SetMainForm(nullptr);
  auto make = [](const char* caption, TBorderStyle style, int left) {
    auto* form = New<TForm>(Application, 0);
    form->SetCaption(caption);
    form->SetBorderStyle(style);
    form->SetBounds(left, 200, 300, 160);
    return form;
  };
  TForm* first = make("Shown first", bsDialog, 400);
  first->Show();
  const unsigned long dialog = Framed(first);
  ASSERT_NE(dialog, 0u);
  EXPECT_EQ(wm_->Type(dialog), "NORMAL");
  EXPECT_EQ(wm_->TransientFor(dialog), 0u);
  // Its owner is made hidden and shown after it was given the dialog.
  TForm* owner = make("Owner shown later", bsSizeable, 100);
  SetWindowLongPtr(first->Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner->Handle()));
  owner->Show();
  const unsigned long ownerWindow = Framed(owner);
  ASSERT_NE(ownerWindow, 0u);
  EXPECT_TRUE(Until([&] { return wm_->TransientFor(dialog) == ownerWindow && wm_->Type(dialog) == "DIALOG"; }))
      << wm_->TransientFor(dialog) << " " << wm_->Type(dialog);
  EXPECT_EQ(wm_->Type(ownerWindow), "NORMAL");
  bool above = false;
  for (HWND w = GetWindow(first->Handle(), GW_HWNDNEXT); w; w = GetWindow(w, GW_HWNDNEXT)) above = above || w == owner->Handle();
  EXPECT_TRUE(above) << "the dialog is below its owner";
  // The manager knows it as the owner's: the owner minimised and brought back keeps the dialog above it.
  auto dialogOnTop = [&] {
    const std::vector<unsigned long> order = wm_->Stacking();
    const auto d = std::find(order.begin(), order.end(), dialog), o = std::find(order.begin(), order.end(), ownerWindow);
    return d != order.end() && o != order.end() && d > o;
  };
  wm_->Minimize(ownerWindow);
  EXPECT_TRUE(Until([&] { return wm_->WmState(ownerWindow) == 3; }));
  wm_->Activate(ownerWindow);
  EXPECT_TRUE(Until([&] { return wm_->WmState(ownerWindow) == 1 && dialogOnTop(); }) && Settled() && dialogOnTop())
      << "the window manager put the owner over its dialog";
  // Given an owner on the screen already.
  TForm* second = make("Given a shown owner", bsDialog, 700);
  second->Show();
  const unsigned long other = Framed(second);
  ASSERT_NE(other, 0u);
  SetWindowLongPtr(second->Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner->Handle()));
  EXPECT_TRUE(Until([&] { return wm_->TransientFor(other) == ownerWindow && wm_->Type(other) == "DIALOG"; }))
      << wm_->TransientFor(other) << " " << wm_->Type(other);
  second->Free();
  first->Free();
  owner->Free();
  Application->SetMainForm(savedMain);
}

// A dialog gone with keys still queued for the program: what was typed while it was on the screen goes
// with it, and what was typed once the manager gave its owner the keyboard stays for the owner. Nothing of
// the program's loop runs between the dialog's end and the take (as in a program that closes a dialog and
// takes what was typed for it before the window under it handles anything).
TEST_F(X11WindowManagerTest, InputMadeBeforeADialogWentIsTakenOutAndInputMadeAfterStays) {
  auto* owner = New<TForm>(Application, 0);
  owner->SetCaption("Keys after the dialog");
  owner->SetBounds(100, 100, 400, 300);
  std::vector<WPARAM> ownerKeys;
  owner->OnKeyDown = TKeyEvent([&](TObject*, uint16_t& key, TShiftState) { ownerKeys.push_back(key); });
  owner->Show();
  const unsigned long ownerWindow = Framed(owner);
  ASSERT_NE(ownerWindow, 0u);
  auto* dialog = New<TForm>(Application, 0);
  dialog->SetCaption("Typed for the dialog");
  dialog->SetBorderStyle(bsDialog);
  dialog->SetBounds(200, 200, 300, 160);
  std::vector<WPARAM> dialogKeys;
  dialog->OnKeyDown = TKeyEvent([&](TObject*, uint16_t& key, TShiftState) { dialogKeys.push_back(key); });
  SetWindowLongPtr(dialog->Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner->Handle()));
  dialog->Show();
  const unsigned long dialogWindow = Framed(dialog);
  ASSERT_NE(dialogWindow, 0u);
  ASSERT_TRUE(Until([&] { return wm_->KeyboardFocus() == dialogWindow && GetActiveWindow() == dialog->Handle(); }));
  x11peer::Peer keys(server_->Display().c_str());
  ASSERT_TRUE(keys.Ok());
  keys.Key('a', true);
  keys.Key('a', false);
  keys.Sync();
  dialog->Hide();
  winapi::FlushX11Backend();  // the hide reaches the server (a program's next request would take it there)
  wm_->Activate(ownerWindow);
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (wm_->KeyboardFocus() != ownerWindow && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(wm_->KeyboardFocus(), ownerWindow);
  keys.Key('b', true);
  keys.Key('b', false);
  keys.Sync();
  EXPECT_EQ(winapi::DiscardInputMadeBeforeHidden(dialog->Handle()), 2u) << "the A's press and release";
  EXPECT_TRUE(Until([&] { return !ownerKeys.empty(); }, 5000));
  EXPECT_TRUE(Settled());
  EXPECT_EQ(ownerKeys, std::vector<WPARAM>{'B'});
  EXPECT_TRUE(dialogKeys.empty());
  // Where the window system cannot tell (no dialog named), everything queued goes.
  keys.Key('c', true);
  keys.Key('c', false);
  keys.Sync();
  EXPECT_EQ(winapi::DiscardInputMadeBeforeHidden(nullptr), 2u);
  EXPECT_TRUE(Settled());
  EXPECT_EQ(ownerKeys, std::vector<WPARAM>{'B'});
  dialog->Free();
  owner->Free();
}

TEST_F(X11WindowManagerTest, TheFramesCloseIsTheSystemMenusClose) {
  auto* form = New<TRecordingForm>(Application);
  form->SetCaption("Closed by its frame");
  form->SetBounds(200, 150, 400, 300);
  int closes = 0;
  form->OnClose = [&](TObject*, TCloseAction& a) {
    ++closes;
    a = caHide;
  };
  form->Show();
  const unsigned long w = Framed(form);
  ASSERT_NE(w, 0u);
  // A disabled window (one under a modal dialog) does not close, as its own close button would not.
  EnableWindow(form->Handle(), FALSE);
  wm_->Close(w);
  ASSERT_TRUE(Settled()) << "the manager's close request did not come";
  EXPECT_EQ(closes, 0);
  EXPECT_TRUE(form->Visible());
  EnableWindow(form->Handle(), TRUE);
  wm_->Close(w);
  EXPECT_TRUE(Until([&] { return closes == 1 && !form->Visible(); }));
  EXPECT_EQ(form->Commands, (std::vector<WPARAM>{SC_CLOSE}));
  EXPECT_TRUE(Until([&] { return wm_->Find("Closed by its frame") == 0; }));
  form->Free();
}

// What a message box uncovers as it closes is painted at once, also when the program goes on at once to
// other work (a page of its window shown anew, a while in which its loop does not run): no rectangle of the
// window's background stays where the box was.
TEST_F(X11WindowManagerTest, WhatAClosedMessageBoxUncoveredIsPaintedAtOnce) {
  auto* main = New<TForm>(Application, 0);
  main->SetCaption("Under the box");
  main->SetBounds(60, 60, 640, 460);
  TCustomForm* savedMain = Application->MainForm();
  Application->SetMainForm(main);
  TMemo* pages[2] = {};
  for (int i = 0; i < 2; ++i) {
    pages[i] = New<TMemo>(main);
    pages[i]->SetAlign(alClient);
    pages[i]->SetParent(main);
    for (int line = 0; line < 30; ++line)
      pages[i]->Lines()->Add((i ? "Отчет, строка " : "Проекты, строка ") + std::to_string(line));
    pages[i]->SetVisible(i == 0);
  }
  unsigned long mainWindow = 0;
  int rounds = 0, differ = 0;
  auto later = [](std::function<void()> what) {
    auto* timer = New<TTimer>(Application);
    timer->SetInterval(1);
    timer->SetOnTimer([timer, what](TObject*) {
      timer->SetEnabled(false);
      what();
    });
  };
  bool synced = false;
  std::function<void()> round = [&] {
    later([&] {
      MessageDlg("Найдены файлы незавершенного восстановления.", mtInformation, TMsgDlgButtons{mbOK}, 0);
      // The other page at once, and a while of work before the loop runs again.
      pages[rounds % 2]->SetVisible(false);
      pages[1 - rounds % 2]->SetVisible(true);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      ++rounds;
      synced = false;
    });
  };
  std::vector<x11steps::Step> steps{
      {"main window framed", [&] { return main->Visible() && (mainWindow = FramedNow(main)) != 0; }, round}};
  for (int r = 0; r < 3; ++r) {
    steps.push_back({"the box framed",
                     [&] {
                       TCustomForm* box = Screen->ActiveForm();
                       unsigned long w = 0;
                       return box && box != main && (w = FramedNow(box)) != 0 && wm_->KeyboardFocus() == w;
                     },
                     [&] { Screen->ActiveForm()->SetModalResult(mrOk); }});
    steps.push_back({"the box closed and all settled",
                     [&, r] { return rounds == r + 1 && (synced = synced || wm_->Sync()) && winapi::X11BackendSettled(); },
                     [&, r] {
                       EXPECT_TRUE(ScreenShowsBuffer(main, mainWindow, &differ))
                           << "round " << r << ": " << differ << " pixels of the window differ from its picture";
                       x11peer::Area frame;
                       if (differ && wm_->FrameArea(mainWindow, frame)) Shot("x11-wm-uncovered.png", frame);
                       if (r < 2) round();
                     }});
  }
  x11steps::RunSteps(steps);
  Application->SetMainForm(savedMain);
  main->Free();
}

TEST_F(X11WindowManagerTest, MaximiseMinimiseAndRestoreComeBackAsTheFormsState) {
  auto* form = New<TRecordingForm>(Application);
  form->SetCaption("States");
  form->SetBounds(150, 100, 500, 360);
  auto* panel = New<TPanel>(form);
  panel->SetAlign(alClient);
  panel->SetParent(form);
  form->Show();
  const unsigned long w = Framed(form);
  ASSERT_NE(w, 0u);
  const RECT normal{form->Left(), form->Top(), form->Left() + form->Width(), form->Top() + form->Height()};
  RECT work = Screen->WorkAreaRect();

  // The window manager maximises: the form is maximised and its client fills the screen less the frame.
  form->Sizes.clear();
  wm_->Maximize(w, true);
  int l = 0, t = 0, r = 0, b = 0;
  EXPECT_TRUE(Until([&] {
    x11peer::Area frame;
    return form->WindowState() == wsMaximized && wm_->FrameExtents(w, l, t, r, b) && wm_->FrameArea(w, frame) &&
           SameAsForm(form, frame) && form->ClientWidth() == (work.right - work.left) - l - r &&
           form->ClientHeight() == (work.bottom - work.top) - t - b;
  })) << form->Width() << "x" << form->Height() << ", client " << form->ClientWidth() << "x" << form->ClientHeight();
  EXPECT_TRUE(ClientIsTheXWindow(form, w));
  EXPECT_EQ(panel->Width(), form->ClientWidth());
  EXPECT_EQ(panel->Height(), form->ClientHeight());
  ASSERT_FALSE(form->Sizes.empty());
  EXPECT_EQ(form->Sizes.back(), static_cast<WPARAM>(SIZE_MAXIMIZED));

  // And restores: the form is back where it was.
  form->Sizes.clear();
  wm_->Maximize(w, false);
  EXPECT_TRUE(Until([&] {
    return form->WindowState() == wsNormal && form->Left() == normal.left && form->Top() == normal.top &&
           form->Width() == normal.right - normal.left && form->Height() == normal.bottom - normal.top;
  })) << form->Left() << "," << form->Top() << " " << form->Width() << "x" << form->Height();
  ASSERT_FALSE(form->Sizes.empty());
  EXPECT_EQ(form->Sizes.back(), static_cast<WPARAM>(SIZE_RESTORED));

  // Minimised by the window manager, and brought back.
  form->Sizes.clear();
  wm_->Minimize(w);
  EXPECT_TRUE(Until([&] { return form->WindowState() == wsMinimized; }));
  EXPECT_EQ(wm_->WmState(w), 3);
  ASSERT_FALSE(form->Sizes.empty());
  EXPECT_EQ(form->Sizes.back(), static_cast<WPARAM>(SIZE_MINIMIZED));
  wm_->Activate(w);
  EXPECT_TRUE(Until([&] { return form->WindowState() == wsNormal && wm_->WmState(w) == 1; }));
  EXPECT_EQ(form->Left(), normal.left);
  EXPECT_EQ(form->Top(), normal.top);

  // The program asks: WindowState := wsMaximized is the window manager's maximise.
  form->SetWindowState(wsMaximized);
  EXPECT_TRUE(Until([&] {
    std::vector<std::string> s = wm_->State(w);
    return Has(s, "MAXIMIZED_VERT") && Has(s, "MAXIMIZED_HORZ") && form->WindowState() == wsMaximized &&
           form->ClientWidth() > normal.right - normal.left;
  }));
  form->SetWindowState(wsNormal);
  EXPECT_TRUE(Until([&] {
    return !Has(wm_->State(w), "MAXIMIZED_VERT") && form->WindowState() == wsNormal && form->Left() == normal.left &&
           form->Width() == normal.right - normal.left;
  }));
  form->Free();
}

TEST_F(X11WindowManagerTest, AMaximisedFormMinimisedAndRestoredComesBackMaximised) {
  auto* form = New<TRecordingForm>(Application);
  form->SetCaption("Maximised, then an icon");
  form->SetBounds(150, 100, 500, 360);
  auto* panel = New<TPanel>(form);
  panel->SetAlign(alClient);
  panel->SetParent(form);
  form->Show();
  const unsigned long w = Framed(form);
  ASSERT_NE(w, 0u);
  const RECT normal{form->Left(), form->Top(), form->Left() + form->Width(), form->Top() + form->Height()};
  const RECT work = Screen->WorkAreaRect();
  int l = 0, t = 0, r = 0, b = 0;
  auto maximised = [&] {
    return form->WindowState() == wsMaximized && wm_->WmState(w) == 1 && wm_->FrameExtents(w, l, t, r, b) &&
           form->ClientWidth() == (work.right - work.left) - l - r &&
           form->ClientHeight() == (work.bottom - work.top) - t - b && ClientIsTheXWindow(form, w) &&
           panel->Width() == form->ClientWidth() && panel->Height() == form->ClientHeight();
  };
  auto stillMaximisedForTheManager = [&] {
    const std::vector<std::string> s = wm_->State(w);
    return Has(s, "HIDDEN") && Has(s, "MAXIMIZED_VERT") && Has(s, "MAXIMIZED_HORZ");
  };
  // Both ways in: the manager's and the program's.
  for (const bool byTheProgram : {false, true}) {
    const char* how = byTheProgram ? "by the program" : "by the manager";
    if (byTheProgram)
      form->SetWindowState(wsMaximized);
    else
      wm_->Maximize(w, true);
    ASSERT_TRUE(Until(maximised)) << how << ": " << form->ClientWidth() << "x" << form->ClientHeight();
    if (byTheProgram)
      form->SetWindowState(wsMinimized);
    else
      wm_->Minimize(w);
    EXPECT_TRUE(Until([&] { return form->WindowState() == wsMinimized && wm_->WmState(w) == 3; })) << how;
    // The icon stays maximised for the manager (the window answered nothing that undoes it), and the form
    // keeps its normal bounds meanwhile.
    EXPECT_TRUE(Until(stillMaximisedForTheManager)) << how << ": " << Joined(wm_->State(w));
    EXPECT_TRUE(Settled()) << how;
    EXPECT_TRUE(stillMaximisedForTheManager()) << how << ": " << Joined(wm_->State(w));
    EXPECT_EQ(form->Width(), normal.right - normal.left) << how;
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    ASSERT_TRUE(GetWindowPlacement(form->Handle(), &placement));
    EXPECT_EQ(placement.flags, WPF_RESTORETOMAXIMIZED) << how;
    // Brought back: maximised, as it was, its client filling the work area less the frame.
    form->Sizes.clear();
    wm_->Activate(w);
    EXPECT_TRUE(Until(maximised)) << how << ": " << form->Left() << "," << form->Top() << " " << form->Width() << "x"
                                  << form->Height() << ", " << Joined(wm_->State(w));
    ASSERT_FALSE(form->Sizes.empty()) << how;
    EXPECT_EQ(form->Sizes.back(), static_cast<WPARAM>(SIZE_MAXIMIZED)) << how;
    // And restored from there to its normal bounds.
    wm_->Maximize(w, false);
    EXPECT_TRUE(Until([&] {
      return form->WindowState() == wsNormal && form->Left() == normal.left && form->Top() == normal.top &&
             form->Width() == normal.right - normal.left && form->Height() == normal.bottom - normal.top &&
             ClientIsTheXWindow(form, w);
    })) << how << ": " << form->Left() << "," << form->Top() << " " << form->Width() << "x" << form->Height();
  }
  form->Free();
}

TEST_F(X11WindowManagerTest, ADialogMinimisedAndRestoredKeepsItsLayout) {
  auto* main = New<TForm>(Application, 0);
  main->SetCaption("The dialog's owner");
  main->SetBounds(40, 40, 400, 300);
  TCustomForm* savedMain = Application->MainForm();
  Application->SetMainForm(main);
  main->Show();
  ASSERT_NE(Framed(main), 0u);
  // A dialog laid out to fill its client: a page that scrolls nothing, a bar of buttons at the bottom.
  auto* dialog = New<TForm>(Application, 0);
  dialog->SetCaption("Minimised dialog");
  dialog->SetBorderStyle(bsDialog);
  dialog->SetBounds(300, 160, 440, 320);
  auto* bar = New<TPanel>(dialog);
  bar->SetAlign(alBottom);
  bar->SetHeight(44);
  bar->SetParent(dialog);
  auto* page = New<TPanel>(dialog);
  page->SetBounds(8, 8, dialog->ClientWidth() - 16, dialog->ClientHeight() - 44 - 16);
  page->SetAnchors(TAnchors{akLeft, akTop, akRight, akBottom});
  page->SetParent(dialog);
  std::vector<TButton*> buttons;
  for (int i = 0; i < 2; ++i) {
    auto* button = New<TButton>(dialog);
    button->SetBounds(dialog->ClientWidth() - 2 * 88 + i * 88, 10, 80, 25);
    button->SetCaption(i ? "Отмена" : "OK");
    button->SetAnchors(TAnchors{akRight, akBottom});
    button->SetParent(bar);
    buttons.push_back(button);
  }
  dialog->Show();
  const unsigned long w = Framed(dialog);
  ASSERT_NE(w, 0u);
  const int32_t clientW = dialog->ClientWidth(), clientH = dialog->ClientHeight();
  auto laidOut = [&](std::string* why) {
    auto fail = [&](const std::string& what) {
      if (why) *why = what;
      return false;
    };
    if (dialog->ClientWidth() != clientW || dialog->ClientHeight() != clientH)
      return fail("client " + std::to_string(dialog->ClientWidth()) + "x" + std::to_string(dialog->ClientHeight()));
    if (GetWindowLong(dialog->Handle(), GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL)) return fail("scroll bars");
    if (bar->Top() + bar->Height() != clientH || bar->Width() != clientW) return fail("the bar");
    if (page->Width() != clientW - 16 || page->Height() != clientH - 44 - 16) return fail("the page");
    for (TButton* button : buttons) {
      const POINT at = dialog->ScreenToClient(button->ClientToScreen(POINT{0, 0}));
      if (at.x < 0 || at.y < 0 || at.x + button->Width() > clientW || at.y + button->Height() > clientH)
        return fail("a button outside at " + std::to_string(at.x) + "," + std::to_string(at.y));
    }
    return true;
  };
  std::string why;
  ASSERT_TRUE(laidOut(&why)) << why;
  wm_->Minimize(w);
  EXPECT_TRUE(Until([&] { return dialog->WindowState() == wsMinimized && wm_->WmState(w) == 3; }));
  // While an icon the dialog keeps the client it shows: the icon's size is nobody's layout.
  EXPECT_TRUE(laidOut(&why)) << "minimised: " << why;
  wm_->Activate(w);
  EXPECT_TRUE(Until([&] {
    return dialog->WindowState() == wsNormal && wm_->WmState(w) == 1 && ClientIsTheXWindow(dialog, w) && laidOut(nullptr);
  }));
  EXPECT_TRUE(laidOut(&why)) << "restored: " << why;
  // The picture is of the dialog back on the screen: once the manager's frame is around it again (openbox
  // animates a restore with the title bar alone) and the dialog's picture is on the screen.
  x11peer::Area frame;
  EXPECT_TRUE(Until([&] { return wm_->FrameAgrees(w) && wm_->FrameArea(w, frame) && SameAsForm(dialog, frame); }) &&
              Settled())
      << "frame " << frame.width << "x" << frame.height;
  EXPECT_TRUE(ScreenShowsBuffer(dialog, w));
  if (wm_->FrameArea(w, frame)) Shot("x11-wm-dialog-restored.png", frame);
  dialog->Free();
  Application->SetMainForm(savedMain);
  main->Free();
}

TEST_F(X11WindowManagerTest, AMoveAndAResizeByTheManagerReachTheFormAndItsLayout) {
  auto* form = New<TForm>(Application, 0);
  form->SetCaption("Moved and sized");
  form->SetBounds(100, 80, 480, 320);
  auto* bottom = New<TPanel>(form);
  bottom->SetAlign(alBottom);
  bottom->SetHeight(40);
  bottom->SetParent(form);
  auto* rest = New<TPanel>(form);
  rest->SetAlign(alClient);
  rest->SetParent(form);
  form->Show();
  const unsigned long w = Framed(form);
  ASSERT_NE(w, 0u);
  int l = 0, t = 0, r = 0, b = 0;
  ASSERT_TRUE(wm_->FrameExtents(w, l, t, r, b));
  // The frame's corner to 300,200, the window (the client) to 600x400.
  wm_->MoveResize(w, 300, 200, 600, 400);
  EXPECT_TRUE(Until([&] {
    return form->Left() == 300 && form->Top() == 200 && form->ClientWidth() == 600 && form->ClientHeight() == 400;
  })) << form->Left() << "," << form->Top() << " client " << form->ClientWidth() << "x" << form->ClientHeight();
  EXPECT_EQ(form->Width(), 600 + l + r);
  EXPECT_EQ(form->Height(), 400 + t + b);
  EXPECT_TRUE(ClientIsTheXWindow(form, w));
  EXPECT_EQ(bottom->Top(), 360);
  EXPECT_EQ(bottom->Width(), 600);
  EXPECT_EQ(rest->Height(), 360);

  // A position set by the program is the frame's corner too. The manager moves the frame and sizes the
  // window in steps of its own, each heard by the form as a configure; the form and its X window agree once
  // the last has come.
  form->SetBounds(240, 130, 520, 300);
  EXPECT_TRUE(Until([&] {
    x11peer::Area frame;
    return wm_->FrameArea(w, frame) && frame.x == 240 && frame.y == 130 && frame.width == 520 && frame.height == 300 &&
           ClientIsTheXWindow(form, w);
  }));
  EXPECT_TRUE(SameAsForm(form, x11peer::Area{240, 130, 520, 300}))
      << form->Left() << "," << form->Top() << " " << form->Width() << "x" << form->Height();
  form->Free();
}

TEST_F(X11WindowManagerTest, ConstraintsAreTheManagersSizeHints) {
  auto* form = New<TForm>(Application, 0);
  form->SetCaption("Constrained");
  form->Constraints()->SetMinWidth(400);
  form->Constraints()->SetMinHeight(300);
  form->Constraints()->SetMaxWidth(900);
  form->Constraints()->SetMaxHeight(700);
  form->SetBounds(100, 100, 500, 400);
  form->Show();
  const unsigned long w = Framed(form);
  ASSERT_NE(w, 0u);
  int l = 0, t = 0, r = 0, b = 0;
  ASSERT_TRUE(wm_->FrameExtents(w, l, t, r, b));
  int minW = 0, minH = 0, maxW = 0, maxH = 0;
  ASSERT_TRUE(wm_->SizeHints(w, minW, minH, maxW, maxH));
  EXPECT_EQ(minW, 400 - l - r);
  EXPECT_EQ(minH, 300 - t - b);
  EXPECT_EQ(maxW, 900 - l - r);
  EXPECT_EQ(maxH, 700 - t - b);
  // Smaller than allowed: the window manager keeps the least size.
  wm_->MoveResize(w, 100, 100, 200, 150);
  EXPECT_TRUE(Until([&] { return form->Width() == 400 && form->Height() == 300; }))
      << form->Width() << "x" << form->Height();
  // A constraint changed at run time reaches the window manager.
  form->Constraints()->SetMinWidth(450);
  EXPECT_TRUE(Until([&] { return wm_->SizeHints(w, minW, minH, maxW, maxH) && minW == 450 - l - r; })) << minW;
  form->Free();
}


// A message box shown while a modal dialog is up belongs to that dialog (its transient window), not to the
// main window: the manager keeps it above the dialog, and a minimise and a restore of the dialog bring it
// back with the dialog, above it.
TEST_F(X11WindowManagerTest, AMessageBoxOverAModalDialogBelongsToTheDialog) {
  auto* main = New<TForm>(Application, 0);
  main->SetCaption("Main of the boxes");
  main->SetBounds(40, 40, 600, 450);
  TCustomForm* savedMain = Application->MainForm();
  Application->SetMainForm(main);
  auto* dialog = New<TForm>(Application, 0);
  dialog->SetCaption("The modal dialog");
  dialog->SetBorderStyle(bsDialog);
  dialog->SetBounds(200, 150, 360, 220);
  TCustomForm* box = nullptr;
  unsigned long mainWindow = 0, dialogWindow = 0, boxWindow = 0;
  auto later = [](std::function<void()> what) {
    auto* timer = New<TTimer>(Application);
    timer->SetInterval(1);
    timer->SetOnTimer([timer, what](TObject*) {
      timer->SetEnabled(false);
      what();
    });
  };
  auto boxAboveDialog = [&] {
    const std::vector<unsigned long> order = wm_->Stacking();
    const auto b = std::find(order.begin(), order.end(), boxWindow), d = std::find(order.begin(), order.end(), dialogWindow);
    return b != order.end() && d != order.end() && b > d;
  };
  int boxResult = -1;
  bool synced = false;
  x11steps::RunSteps({
      {"main window framed", [&] { return main->Visible() && (mainWindow = FramedNow(main)) != 0; },
       [&] { later([&] { dialog->ShowModal(); }); }},
      {"dialog framed", [&] { return dialog->Visible() && (dialogWindow = FramedNow(dialog)) != 0; },
       [&] {
         EXPECT_EQ(wm_->TransientFor(dialogWindow), mainWindow);
         later([&] { boxResult = MessageDlg("Пароль успешно изменен!", mtInformation, TMsgDlgButtons{mbOK}, 0); });
       }},
      {"box framed",
       [&] {
         box = Screen->ActiveForm() != dialog && Screen->ActiveForm() != main ? Screen->ActiveForm() : nullptr;
         return box && (boxWindow = FramedNow(box)) != 0;
       },
       [&] {
         EXPECT_EQ(wm_->TransientFor(boxWindow), dialogWindow);
         EXPECT_EQ(wm_->Type(boxWindow), "DIALOG");
         wm_->Minimize(dialogWindow);
       }},
      {"dialog minimised", [&] { return wm_->WmState(dialogWindow) == 3; }, [&] { wm_->Activate(dialogWindow); }},
      {"dialog restored with the box above it",
       [&] { return wm_->WmState(dialogWindow) == 1 && wm_->WmState(boxWindow) == 1 && boxAboveDialog(); }, [] {}},
      // Whatever else the manager does of the restore has been done, and the program took it in.
      {"settled", [&] { return (synced = synced || wm_->Sync()) && winapi::X11BackendSettled(); },
       [&] {
         EXPECT_TRUE(boxAboveDialog()) << "the manager put the dialog over its box";
         EXPECT_EQ(GetActiveWindow(), box->Handle());
         box->SetModalResult(mrOk);
       }},
      {"box closed", [&] { return boxResult == mrOk && GetActiveWindow() == dialog->Handle(); },
       [&] { dialog->SetModalResult(mrCancel); }},
      {"dialog closed", [&] { return !dialog->Visible(); }, [] {}},
  });
  dialog->Free();
  Application->SetMainForm(savedMain);
  main->Free();
}

namespace {

// What went to the screen of one form: each put of its buffer, and those made while a window of the form
// still had a paint to come: a torn picture (the new parts beside the old), or one the program gave up
// waiting for as its loop painted nothing of it for a while (which a busy machine may make of any).
struct PutLog {
  HWND form = nullptr;
  int puts = 0, torn = 0, givenUp = 0;
  unsigned long givenUpBefore = 0;
};
PutLog gPuts;

bool TreeAwaitsPaint(HWND w) {
  RECT r{};
  if (IsWindowVisible(w) && GetUpdateRect(w, &r, FALSE)) return true;
  for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (TreeAwaitsPaint(c)) return true;
  return false;
}

void NotePut(HWND window, const RECT&) {
  const unsigned long givenUp = winapi::X11PicturesGivenUp();
  const bool thisGivenUp = givenUp != gPuts.givenUpBefore;
  gPuts.givenUpBefore = givenUp;
  if (window != gPuts.form) return;
  ++gPuts.puts;
  if (TreeAwaitsPaint(window)) ++(thisGivenUp ? gPuts.givenUp : gPuts.torn);
}

}  // namespace

// A form sized by the manager (and by the program) goes to the screen once its every control has painted
// at the new size: each size change is one put of the form's buffer, never one with controls still to
// paint over the old picture.
TEST_F(X11WindowManagerTest, ASizeChangeReachesTheScreenInOnePiece) {
  auto* form = New<TRecordingForm>(Application);
  form->SetCaption("Sized in one piece");
  form->SetBounds(80, 60, 480, 320);
  auto* top = New<TPanel>(form);
  top->SetAlign(alTop);
  top->SetHeight(40);
  top->SetParent(form);
  auto* left = New<TPanel>(form);
  left->SetAlign(alLeft);
  left->SetWidth(120);
  left->SetParent(form);
  auto* rest = New<TPanel>(form);
  rest->SetAlign(alClient);
  rest->SetParent(form);
  for (int i = 0; i < 6; ++i) {
    auto* button = New<TButton>(form);
    button->SetCaption("Кнопка " + std::to_string(i));
    button->SetBounds(10 + 90 * (i % 3), 10 + 40 * (i / 3), 80, 28);
    button->SetAnchors(TAnchors{akRight, akBottom});
    button->SetParent(rest);
  }
  form->Show();
  const unsigned long w = Framed(form);
  ASSERT_NE(w, 0u);
  gPuts = PutLog{form->Handle(), 0, 0, 0, winapi::X11PicturesGivenUp()};
  winapi::SetX11PresentObserver(&NotePut);
  struct Change {
    const char* how;
    int width, height;
  };
  for (const Change& c : {Change{"by the manager", 900, 600}, Change{"by the program", 640, 420},
                          Change{"by the manager", 500, 330}}) {
    ASSERT_TRUE(Settled()) << c.how << ": every earlier put done";
    gPuts.puts = gPuts.torn = gPuts.givenUp = 0;
    form->Sizes.clear();
    if (std::string(c.how) == "by the manager")
      wm_->MoveResize(w, 80, 60, c.width, c.height);
    else
      form->SetClientSize(c.width, c.height);
    EXPECT_TRUE(Until([&] { return form->ClientWidth() == c.width && form->ClientHeight() == c.height && ClientIsTheXWindow(form, w); }))
        << c.how;
    EXPECT_TRUE(Until([&] { return wm_->FrameAgrees(w); }) && Settled()) << c.how << ": the manager's last reports";
    EXPECT_EQ(gPuts.torn, 0) << c.how << ": " << gPuts.puts << " puts";
    EXPECT_GE(gPuts.puts, 1) << c.how;
    // A picture given up for a loop that did not paint is followed by the whole one, once it has painted.
    EXPECT_LE(gPuts.puts, static_cast<int>(form->Sizes.size()) + gPuts.givenUp)
        << c.how << ": " << form->Sizes.size() << " size changes, " << gPuts.givenUp << " pictures given up";
    EXPECT_TRUE(ScreenShowsBuffer(form, w)) << c.how;
  }
  winapi::SetX11PresentObserver(nullptr);
  form->Free();
}

namespace {

// The process's resident memory (VmRSS), in bytes; -1 when it cannot be read.
long ResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10) * 1024;
  return -1;
}

// The resident part of the shared segments the process has attached (the mappings /proc names "/SYSV…"):
// what the segment a picture goes through holds in pages.
long SegmentResidentBytes() {
  std::ifstream maps("/proc/self/smaps");
  std::string line;
  long total = 0;
  bool segment = false;
  while (std::getline(maps, line)) {
    if (line.find(" /SYSV") != std::string::npos) {
      segment = true;
    } else if (segment && line.rfind("Rss:", 0) == 0) {
      total += std::strtol(line.c_str() + 4, nullptr, 10) * 1024;
      segment = false;
    }
  }
  return total;
}

// The address sanitizer keeps freed memory resident for a while and lays its own over each block: there the
// process's resident memory says little of what the backend made, and only its shared segment is weighed.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentMemoryTells = false;
#else
constexpr bool kResidentMemoryTells = true;
#endif

}  // namespace

// A program's start makes what its first window shows, and nothing more: the memory a first maximise needs
// (a buffer of the screen's size, and the pages of the shared segment its picture goes through, as large
// again) is made neither as the program connects nor as the window goes to the screen, where it held back
// the first window; it is made once the program has been quiet for a while after the window showed (a
// caret's blinking is no work that keeps it from being so).
TEST_F(X11WindowManagerTest, TheMemoryOfAFirstMaximiseIsMadeAfterTheStartNotOnItsWay) {
  const long screen = static_cast<long>(GetSystemMetrics(SM_CXSCREEN)) * GetSystemMetrics(SM_CYSCREEN) * 4;
  units_test::FinishCaseUnits();
  winapi::UninstallX11Backend();
  const long before = ResidentBytes();
  ASSERT_GT(before, 0);
  ASSERT_TRUE(winapi::InstallX11Backend(server_->Display().c_str()));
  ASSERT_TRUE(winapi::X11BackendUsesShm()) << "the server offers no shared memory to weigh";
  units_test::StartCaseUnits();
  auto* form = New<TForm>(Application, 0);
  form->SetCaption("Started");
  form->SetBounds(200, 150, 520, 380);
  auto* panel = New<TPanel>(form);
  panel->SetAlign(alClient);
  panel->SetParent(form);
  // A login's password box: its caret blinks on while the program waits for its user.
  auto* edit = New<TEdit>(form);
  edit->SetBounds(20, 20, 200, 24);
  edit->SetParent(panel);
  form->Show();
  edit->SetFocus();
  const long shown = ResidentBytes(), shownSegment = SegmentResidentBytes();
  EXPECT_LT(shownSegment, screen / 2) << "the segment holds " << shownSegment / 1024 << " KB as the window shows";
  if (kResidentMemoryTells) {
    EXPECT_LT(shown - before, screen) << "connected and shown with " << (shown - before) / 1024 << " KB more";
  }
  ASSERT_NE(Framed(form), 0u);
  // The loop as a program runs it: waiting for its next message (a timer's, to look again).
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, nullptr);
  long quiet = 0, quietSegment = 0;
  auto made = [&] {
    quiet = ResidentBytes();
    quietSegment = SegmentResidentBytes();
    return quietSegment >= screen * 9 / 10 && (!kResidentMemoryTells || quiet - before >= screen + screen / 2);
  };
  const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!made() && std::chrono::steady_clock::now() < due) Application->HandleMessage();
  KillTimer(nullptr, timer);
  EXPECT_GE(quietSegment, screen * 9 / 10) << "the segment's pages were not made once the program was quiet: "
                                           << quietSegment / 1024 << " KB";
  if (kResidentMemoryTells) {
    EXPECT_GE(quiet - before, screen + screen / 2)
        << "the memory of a maximise was not made once the program was quiet: " << (quiet - before) / 1024 << " KB more";
  }
  // The first maximise then finds it made.
  const unsigned long w = wm_->Find("Started");
  wm_->Maximize(w, true);
  ASSERT_TRUE(Until([&] { return form->WindowState() == wsMaximized && wm_->FrameAgrees(w); }) && Settled());
  const long maximised = ResidentBytes();
  if (kResidentMemoryTells) {
    EXPECT_LT(maximised - quiet, screen / 2) << "the maximise made " << (maximised - quiet) / 1024 << " KB more";
  }
  form->Free();
}

namespace {

// The peer that types as the backend starts the memory of a first maximise (see the test below).
x11peer::Peer* gTypingPeer = nullptr;
std::atomic<int> gPreparations{0};
void TypeAsThePreparationStarts() {
  if (gPreparations++ != 0 || !gTypingPeer) return;
  gTypingPeer->Key(0xFFC3, true);  // F6
  gTypingPeer->Key(0xFFC3, false);
  gTypingPeer->Sync();  // the server has sent the key before it answers the preparation's round trip
}

}  // namespace

// A key typed while the program, quiet after its start, makes the memory of a first maximise (a round
// trip that reads the key in with its answer) reaches the window at once, not only once something else
// wakes the loop: nothing else comes here, the window having no caret nor timer, until a thread wakes the
// loop five seconds later.
TEST_F(X11WindowManagerTest, AKeyTypedAsTheMemoryOfAMaximiseIsMadeReachesTheWindowAtOnce) {
  auto* form = New<TForm>(Application, 0);
  form->SetCaption("Quiet then typed");
  form->SetBounds(200, 150, 420, 300);
  auto* button = New<TButton>(form);
  button->SetBounds(20, 20, 120, 30);
  button->SetParent(form);
  form->SetKeyPreview(true);
  std::atomic<bool> woken{false};
  bool keyBeforeTheWake = false, keySeen = false;
  form->OnKeyDown = TKeyEvent([&](TObject*, uint16_t& key, TShiftState) {
    if (key != VK_F6 || keySeen) return;
    keySeen = true;
    keyBeforeTheWake = !woken;
  });
  form->Show();
  button->SetFocus();
  ASSERT_NE(Framed(form), 0u);
  ASSERT_TRUE(Settled());
  x11peer::Peer keys(server_->Display().c_str());
  ASSERT_TRUE(keys.Ok());
  gPreparations = 0;
  gTypingPeer = &keys;
  winapi::SetX11QuietPreparationObserver(&TypeAsThePreparationStarts);
  ScopeExit unobserve([] {
    winapi::SetX11QuietPreparationObserver(nullptr);
    gTypingPeer = nullptr;
  });
  // The wake: a message posted five seconds after the key was typed (or once the key came).
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  const HWND target = form->Handle();
  std::thread waker([&] {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::unique_lock<std::mutex> lock(m);
    while (gPreparations == 0 && std::chrono::steady_clock::now() < giveUp)
      if (cv.wait_for(lock, std::chrono::milliseconds(20), [&] { return done; })) return;
    if (cv.wait_for(lock, std::chrono::seconds(5), [&] { return done; })) return;
    woken = true;
    PostMessage(target, WM_NULL, 0, 0);
  });
  ScopeExit joinWaker([&] {
    {
      std::lock_guard<std::mutex> lock(m);
      done = true;
    }
    cv.notify_all();
    waker.join();
  });
  // The loop as a program runs it, with nothing to wake it but what comes.
  while (!keySeen && !woken) Application->HandleMessage();
  if (!keySeen) Until([&] { return keySeen; }, 2000);
  EXPECT_GE(gPreparations.load(), 1) << "the memory of a maximise was never made";
  EXPECT_TRUE(keySeen) << "the key never reached the window";
  EXPECT_TRUE(keyBeforeTheWake) << "the key waited in the program until another message woke its loop";
  form->Free();
}

namespace {

// An icon of one opaque colour (0xAARRGGBB with alpha) and the given size.
HICON SolidIcon(int size, uint32_t argb) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = size;
  bi.bmiHeader.biHeight = -size;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* color = nullptr;
  void* mask = nullptr;
  HBITMAP hc = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &color, nullptr, 0);
  HBITMAP hm = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &mask, nullptr, 0);
  for (int k = 0; k < size * size; ++k) {
    static_cast<uint32_t*>(color)[k] = argb;
    static_cast<uint32_t*>(mask)[k] = 0;
  }
  ICONINFO info{TRUE, 0, 0, hm, hc};
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(hc);
  DeleteObject(hm);
  return icon;
}

std::string Sizes(const std::vector<x11peer::WmPeer::IconImage>& icons) {
  std::string s;
  for (const auto& i : icons) s += (s.empty() ? "" : " ") + std::to_string(i.width) + "x" + std::to_string(i.height) + ":" + std::to_string(i.opaque);
  return s;
}

}  // namespace

// Every framed window carries an icon for the manager to show: a form its own, else the application's (a
// change of either reaches the window), and a window without one its owner's.
TEST_F(X11WindowManagerTest, EveryWindowCarriesTheApplicationsIconOrItsOwn) {
  Application->Icon()->SetHandle(SolidIcon(32, 0xFF3366CCu));
  auto* plain = New<TForm>(Application, 0);
  plain->SetCaption("Application's icon");
  plain->SetBounds(60, 60, 300, 200);
  plain->Show();
  auto* own = New<TForm>(Application, 0);
  own->SetCaption("Own icon");
  own->SetBounds(420, 60, 300, 200);
  own->Icon()->SetHandle(SolidIcon(16, 0xFFCC3333u));
  own->Show();
  const unsigned long plainWindow = Framed(plain), ownWindow = Framed(own);
  ASSERT_NE(plainWindow, 0u);
  ASSERT_NE(ownWindow, 0u);
  EXPECT_EQ(Sizes(wm_->Icons(plainWindow)), "32x32:1024");
  EXPECT_EQ(Sizes(wm_->Icons(ownWindow)), "16x16:256");
  // A window of the window system's own, with a caption and an owner but no icon: its owner's.
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "IconlessWindow";
  RegisterClass(&wc);
  HWND bare = CreateWindowEx(0, "IconlessWindow", "Iconless", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 320, 300, 180,
                             own->Handle(), nullptr, nullptr, nullptr);
  unsigned long bareWindow = 0;
  EXPECT_TRUE(Until([&] { return (bareWindow = wm_->Find("Iconless")) != 0 && !wm_->Icons(bareWindow).empty(); }));
  EXPECT_EQ(Sizes(wm_->Icons(bareWindow)), "16x16:256");
  // The application's icon changes: the form without its own shows the new one.
  Application->Icon()->SetHandle(SolidIcon(48, 0x80339933u));
  EXPECT_TRUE(Until([&] { return Sizes(wm_->Icons(plainWindow)) == "48x48:2304"; })) << Sizes(wm_->Icons(plainWindow));
  EXPECT_EQ(Sizes(wm_->Icons(ownWindow)), "16x16:256");
  DestroyWindow(bare);
  own->Free();
  plain->Free();
  Application->Icon()->Assign(nullptr);
}

// A form shows the client its form gives it, also when it is shown after another window of its kind went
// off the screen (openbox reports no frame for a window it lets go) or was maximised (openbox drops a
// maximised window's borders): neither is the frame a window of the kind gets. (The program's dialogs are
// made at its start and shown later.)
TEST_F(X11WindowManagerTest, AFormShownAfterAnotherOfItsKindClosedOrMaximisedShowsItsDesignedClient) {
  auto make = [](const char* caption, TBorderStyle style, int left) {
    auto* form = New<TForm>(Application, 0);
    form->SetCaption(caption);
    form->SetBorderStyle(style);
    form->SetLeft(left);
    form->SetTop(120);
    form->SetClientWidth(297);
    form->SetClientHeight(137);
    return form;
  };
  TForm* first = make("First dialog", bsDialog, 100);
  TForm* sizeable = make("Maximised", bsSizeable, 50);
  first->Show();
  sizeable->Show();
  ASSERT_NE(Framed(first), 0u);
  const unsigned long sizeableWindow = Framed(sizeable);
  ASSERT_NE(sizeableWindow, 0u);
  // Made now, shown once the others are gone or maximised.
  TForm* seconds[] = {make("Second dialog", bsDialog, 400), make("Second sizeable", bsSizeable, 420)};
  first->Hide();
  EXPECT_TRUE(Until([&] { return wm_->Find("First dialog") == 0; }));
  wm_->Maximize(sizeableWindow, true);
  EXPECT_TRUE(Until([&] { return sizeable->WindowState() == wsMaximized; }));
  EXPECT_TRUE(Settled()) << "the manager's last words on the windows";
  for (TForm* second : seconds) {
    const String caption = second->Caption();
    EXPECT_EQ(second->ClientWidth(), 297) << caption << " before it shows";
    EXPECT_EQ(second->ClientHeight(), 137) << caption << " before it shows";
    second->Show();
    const unsigned long w = Framed(second);
    ASSERT_NE(w, 0u) << caption;
    x11peer::Area a;
    ASSERT_TRUE(wm_->WindowArea(w, a));
    EXPECT_EQ(a.width, 297) << caption;
    EXPECT_EQ(a.height, 137) << caption;
    EXPECT_EQ(second->ClientWidth(), 297) << caption;
    EXPECT_EQ(second->ClientHeight(), 137) << caption;
    second->Free();
  }
  // And the first, shown again, has the frame it had.
  first->Show();
  const unsigned long again = Framed(first);
  ASSERT_NE(again, 0u);
  EXPECT_TRUE(ClientIsTheXWindow(first, again));
  EXPECT_EQ(first->ClientWidth(), 297);
  EXPECT_EQ(first->ClientHeight(), 137);
  sizeable->Free();
  first->Free();
}

// A maximised window whose normal place the program changes (a stored state applied to a window that is
// already maximised) goes there when the manager restores it, not where the manager saw it last.
TEST_F(X11WindowManagerTest, AMaximisedWindowRestoredByTheManagerGoesToTheNormalPlaceTheProgramGaveIt) {
  auto* form = New<TRecordingForm>(Application);
  form->SetCaption("Placed while maximised");
  form->SetBounds(0, 0, 420, 300);
  form->SetWindowState(wsMaximized);
  form->Show();
  int l = 0, t = 0, r = 0, b = 0;
  unsigned long w = 0;
  EXPECT_TRUE(Until([&] { return (w = wm_->Find("Placed while maximised")) != 0 && wm_->FrameExtents(w, l, t, r, b) &&
                                 Has(wm_->State(w), "MAXIMIZED_VERT") && form->WindowState() == wsMaximized; }))
      << w << " " << Joined(wm_->State(w)) << " " << form->WindowState();
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(GiveNormalRectangle(form, RECT{260, 170, 260 + 520, 170 + 380}));
  ASSERT_TRUE(Settled());
  wm_->Maximize(w, false);
  EXPECT_TRUE(Until([&] {
    x11peer::Area frame;
    return form->WindowState() == wsNormal && wm_->FrameArea(w, frame) && SameAsForm(form, frame) && form->Left() == 260 &&
           form->Top() == 170 && form->Width() == 520 && form->Height() == 380 && ClientIsTheXWindow(form, w);
  })) << form->Left() << "," << form->Top() << " " << form->Width() << "x" << form->Height();
  form->Free();
}

namespace {

// A form that keeps the client size of every WM_SIZE but a minimise's.
class TSizeLogForm : public TForm {
  RTL_CLASS(TSizeLogForm, TForm)
public:
  explicit TSizeLogForm(TComponent* AOwner) : TForm(AOwner, 0) {}
  void WndProc(TMessage& m) override;
  std::vector<std::string> Sizes;
  std::vector<std::string> MaximizedSizes;  // those of the WM_SIZEs that said maximised
  int SlowPaintMs = 0;  // each paint of the form's own part takes this long
};
RTL_DEFINE_CLASS(TSizeLogForm)

// The client size of each put of the form's buffer, the order of the form's layouts ('L') and puts ('P'),
// and the puts made while a window of the form still had a paint to come (a torn picture). The program
// shows what a tree has once its loop has painted nothing of it for a second (its own limit, which a loaded
// machine may reach), and says so (X11PicturesGivenUp): such a put is `stalled`, which a user accepts from a
// machine that busy; any other is a fault.
struct SizedPuts {
  HWND form = nullptr;
  std::vector<std::string> sizes;
  std::string order;
  int torn = 0, stalled = 0;
  unsigned long givenUpBefore = winapi::X11PicturesGivenUp();
};
SizedPuts gSizedPuts;
// A put with a paint still to come is torn, unless the program gave that picture up as its loop painted
// nothing of it for a while (it says so).
void NoteSizedPut(HWND window, const RECT&) {
  const unsigned long givenUp = winapi::X11PicturesGivenUp();
  const bool thisGivenUp = givenUp != gSizedPuts.givenUpBefore;
  gSizedPuts.givenUpBefore = givenUp;
  RECT c{};
  if (window != gSizedPuts.form || !GetClientRect(window, &c)) return;
  gSizedPuts.sizes.push_back(std::to_string(c.right) + "x" + std::to_string(c.bottom));
  gSizedPuts.order += 'P';
  if (TreeAwaitsPaint(window)) ++(thisGivenUp ? gSizedPuts.stalled : gSizedPuts.torn);
}

void TSizeLogForm::WndProc(TMessage& m) {
  if (m.Msg == WM_SIZE && m.WParam != SIZE_MINIMIZED) {
    Sizes.push_back(std::to_string(LOWORD(m.LParam)) + "x" + std::to_string(HIWORD(m.LParam)));
    if (m.WParam == SIZE_MAXIMIZED) MaximizedSizes.push_back(Sizes.back());
    gSizedPuts.order += 'L';
  }
  if (m.Msg == WM_PAINT && SlowPaintMs) std::this_thread::sleep_for(std::chrono::milliseconds(SlowPaintMs));
  TForm::WndProc(m);
}

// What a test of a manager of the test's own needs: the loop run until a condition holds, and a settle
// (the manager has answered what was asked of it, the program took in what it said).
struct Driver {
  std::function<bool(const std::function<bool()>&)> until;
  std::function<bool()> settled;
  std::string display;  // the X server's, for what the screen shows
};

// A form laid out to fill its client (a panel over it), framed by the manager: its X window and its rect.
struct LaidOutForm {
  TSizeLogForm* form = nullptr;
  TPanel* panel = nullptr;
  unsigned long window = 0;
  RECT normal{};
};

// Each picture of the form takes long to paint: the form paints its own part slowly, and after it two
// panels, each slowly.
void MakePaintSlow(const LaidOutForm& f) {
  f.form->SlowPaintMs = 150;
  for (TAlign align : {alLeft, alClient}) {
    auto* part = New<TPanel>(f.form);
    part->SetAlign(align);
    part->SetWidth(200);
    part->SetParent(f.panel);
    auto* slow = New<TPaintBox>(f.form);
    slow->SetAlign(alClient);
    slow->SetParent(part);
    slow->OnPaint = [](TObject*) { std::this_thread::sleep_for(std::chrono::milliseconds(150)); };
  }
  f.form->Invalidate();
}

LaidOutForm ShowLaidOutForm(x11peer::WmPeer& wm, const Driver& d) {
  LaidOutForm f;
  f.form = New<TSizeLogForm>(Application);
  f.form->SetCaption("One layout");
  f.form->SetBounds(160, 120, 520, 380);
  f.panel = New<TPanel>(f.form);
  f.panel->SetAlign(alClient);
  f.panel->SetParent(f.form);
  f.form->Show();
  x11peer::Area frame;
  EXPECT_TRUE(d.until([&] {
    f.window = wm.Find(f.form->Caption());
    return f.window && wm.FrameAgrees(f.window) && wm.FrameArea(f.window, frame) && f.form->Left() == frame.x &&
           f.form->Width() == frame.width;
  })) << "the form framed by the manager";
  f.normal = RECT{f.form->Left(), f.form->Top(), f.form->Left() + f.form->Width(), f.form->Top() + f.form->Height()};
  return f;
}

// Maximised and restored by the manager, twice: each step is laid out once, at the size the manager gives
// the form, and every picture that reaches the screen on the way has that size.
void ExpectMaximisesLaidOutOnce(x11peer::WmPeer& wm, const LaidOutForm& f, const Driver& d) {
  TSizeLogForm* form = f.form;
  const unsigned long w = f.window;
  gSizedPuts = SizedPuts{form->Handle(), {}, {}, 0};
  winapi::SetX11PresentObserver(&NoteSizedPut);
  struct Step {
    const char* what;
    bool maximise;
  };
  for (const Step& s : {Step{"maximised", true}, Step{"restored", false}, Step{"maximised again", true},
                        Step{"restored again", false}}) {
    SCOPED_TRACE(s.what);
    ASSERT_TRUE(d.settled()) << "the puts of the step before";
    form->Sizes.clear();
    gSizedPuts.sizes.clear();
    wm.Maximize(w, s.maximise);
    x11peer::Area shown;
    // The manager has told all of the step (its frame report agrees with its geometry), and the form has
    // the state and the size it was given.
    ASSERT_TRUE(d.until([&] {
      const std::vector<std::string> st = wm.State(w);
      const bool managerMax = Has(st, "MAXIMIZED_VERT") && Has(st, "MAXIMIZED_HORZ");
      return managerMax == s.maximise && wm.FrameAgrees(w) &&
             form->WindowState() == (s.maximise ? wsMaximized : wsNormal) && wm.WindowArea(w, shown) &&
             form->ClientWidth() == shown.width && form->ClientHeight() == shown.height &&
             (s.maximise || (form->Left() == f.normal.left && form->Top() == f.normal.top &&
                             form->Width() == f.normal.right - f.normal.left));
    })) << form->Left() << "," << form->Top() << " " << form->Width() << "x" << form->Height() << " ["
        << Joined(wm.State(w)) << " ]";
    ASSERT_TRUE(d.settled()) << "whatever else would come of it";
    const std::string final = std::to_string(form->ClientWidth()) + "x" + std::to_string(form->ClientHeight());
    EXPECT_EQ(f.panel->Width(), form->ClientWidth());
    EXPECT_EQ(f.panel->Height(), form->ClientHeight());
    EXPECT_EQ(Joined(form->Sizes), final) << "the sizes the form was laid out at";
    for (const std::string& put : gSizedPuts.sizes) EXPECT_EQ(put, final) << "a picture put on the screen";
    EXPECT_EQ(gSizedPuts.torn, 0) << "pictures put with a paint still to come (and " << gSizedPuts.stalled
                                  << " after the program's own wait for a paint ran out)";
    gSizedPuts.torn = gSizedPuts.stalled = 0;
    // And the screen shows all of it: none of what the X window shows stayed as the server filled it.
    int differ = 0;
    EXPECT_TRUE(ScreenShowsFormBuffer(wm, d.display, form, w, &differ)) << differ << " pixels not the form's";
  }
  winapi::SetX11PresentObserver(nullptr);
}

// Each manager on an Xvfb of the test's own.
class X11ManagerStateLayoutTest : public ::testing::TestWithParam<const char*> {
protected:
  // The manager the server starts with: the parameter's first name ("metacity>xfwm4": metacity).
  std::string First() const {
    const std::string p = GetParam();
    return p.substr(0, p.find('>'));
  }
  void SetUp() override {
    const std::string first = First();
    server_ = std::make_unique<x11peer::PrivateXServer>(1280, 800, first);
    if (server_->Display().empty()) {
      if (!x11peer::PrivateXServer::Installed(first)) GTEST_SKIP() << "Xvfb or " << first << " is not installed";
      FAIL() << "no Xvfb with " << first << " of the test's own: " << server_->Error();
    }
    wm_ = std::make_unique<x11peer::WmPeer>(server_->Display().c_str());
    ASSERT_TRUE(wm_->Ok());
    ASSERT_TRUE(winapi::InstallX11Backend(server_->Display().c_str()));
    units_test::StartCaseUnits();
  }
  void TearDown() override {
    winapi::SetX11PresentObserver(nullptr);
    if (wm_) {
      units_test::FinishCaseUnits();
      winapi::UninstallX11Backend();
    }
    wm_.reset();
    server_.reset();
  }
  bool Until(const std::function<bool()>& done, int ms = 20000) {
    return x11steps::PumpUntil(done, ms);
  }
  bool Settled() { return wm_->Sync() && Until(winapi::X11BackendSettled); }
  Driver Drive() {
    return Driver{[this](const std::function<bool()>& done) { return Until(done); }, [this] { return Settled(); },
                  server_->Display()};
  }
  std::unique_ptr<x11peer::PrivateXServer> server_;
  std::unique_ptr<x11peer::WmPeer> wm_;
};

}  // namespace

// The manager tells a maximise or a restore in several reports (the state, the frame, the geometry), in an
// order of its own. The form is laid out once, at the size the manager gives it, and nothing of another
// size reaches the screen on the way: the new layout is the next picture. Sized by the manager faster than
// it paints (a frame dragged on a busy machine), the form shows each layout it makes before it makes the
// next, at the latest size the manager gave meanwhile, however long its paint takes, and ends at the last.
TEST_P(X11ManagerStateLayoutTest, AMaximiseARestoreOrASizingIsLaidOutAtTheManagersSizesEachShownBeforeTheNext) {
  const LaidOutForm f = ShowLaidOutForm(*wm_, Drive());
  ASSERT_NE(f.window, 0u);
  ExpectMaximisesLaidOutOnce(*wm_, f, Drive());
  if (HasFatalFailure()) return;

  // Sized in quick steps while each picture takes long to paint.
  TSizeLogForm* form = f.form;
  const unsigned long w = f.window;
  MakePaintSlow(f);
  ASSERT_TRUE(Settled());
  gSizedPuts = SizedPuts{form->Handle(), {}, {}, 0};
  winapi::SetX11PresentObserver(&NoteSizedPut);
  // The sizes come from another client (a connection of its own, on a thread of its own) while the program
  // runs its loop, as a manager's configures come while a window paints.
  std::atomic<bool> sent{false};
  std::thread sizer([&] {
    x11peer::WmPeer pager(server_->Display().c_str());
    for (int step = 1; step <= 12; ++step) {
      pager.MoveResize(w, f.normal.left, f.normal.top, 420 + 10 * step, 300 + 5 * step);
      std::this_thread::sleep_for(std::chrono::milliseconds(8));
    }
    pager.Sync();
    sent = true;
  });
  EXPECT_TRUE(Until([&] { return sent.load(); })) << "the sizes were not sent";
  sizer.join();
  x11peer::Area shown;
  EXPECT_TRUE(Until([&] {
    return wm_->WindowArea(w, shown) && shown.width == 540 && shown.height == 360 && form->ClientWidth() == 540 &&
           form->ClientHeight() == 360;
  })) << form->ClientWidth() << "x" << form->ClientHeight();
  EXPECT_TRUE(Until([&] { return wm_->FrameAgrees(w); }) && Settled()) << "the manager's last reports";
  const std::string order = gSizedPuts.order;
  EXPECT_EQ(order.find("LL"), std::string::npos) << "layouts with no picture between them: " << order;
  EXPECT_EQ(gSizedPuts.torn, 0) << "pictures put with a paint still to come: " << order << " (and "
                                << gSizedPuts.stalled << " after the program's own wait for a paint ran out)";
  ASSERT_FALSE(order.empty());
  EXPECT_EQ(order.back(), 'P') << order;
  winapi::SetX11PresentObserver(nullptr);
  form->Free();
}

namespace {

// A form's X window once the manager framed it and the form's rectangle is its frame's; 0 until then.
unsigned long FramedNow(x11peer::WmPeer& wm, TCustomForm* form) {
  if (!form->HandleAllocated()) return 0;
  const unsigned long w = wm.Find(form->Caption());
  int l = 0, t = 0, r = 0, b = 0;
  x11peer::Area frame;
  return w && wm.FrameExtents(w, l, t, r, b) && wm.FrameArea(w, frame) && form->Left() == frame.x &&
                 form->Top() == frame.y && form->Width() == frame.width && form->Height() == frame.height
             ? w
             : 0;
}

}  // namespace

// A close asked of a window that a modal dialog of the program keeps disabled (its frame's close button, a
// pager's or wmctrl's close) does not close it: the dialog comes to the front, over another program's window
// that had the keyboard, and takes the keyboard, to show the user why. The user worked in the program before
// the other window was brought forward by a pager (a manager weighs a request to come forward against the
// latest activation it made), and the close comes from a pager too, with no time of its own.
TEST_P(X11ManagerStateLayoutTest, ACloseAskedOfAWindowUnderAModalDialogBringsTheDialogForward) {
  auto* main = New<TRecordingForm>(Application);
  main->SetCaption("Main under a dialog");
  main->SetBounds(60, 60, 640, 480);
  int closes = 0, clicks = 0;
  main->OnClose = [&](TObject*, TCloseAction& a) {
    ++closes;
    a = caHide;
  };
  main->OnClick = [&](TObject*) { ++clicks; };
  TCustomForm* savedMain = Application->MainForm();
  Application->SetMainForm(main);
  auto* dialog = New<TForm>(Application, 0);
  dialog->SetCaption("The dialog in the way");
  dialog->SetBorderStyle(bsDialog);
  dialog->SetBounds(200, 160, 320, 180);
  auto* field = New<TEdit>(dialog);
  field->SetBounds(16, 16, 200, 24);
  field->SetParent(dialog);
  unsigned long mainWindow = 0, dialogWindow = 0, other = 0;
  x11peer::Peer user(server_->Display().c_str());
  auto later = [](std::function<void()> what) {
    auto* timer = New<TTimer>(Application);
    timer->SetInterval(1);
    timer->SetOnTimer([timer, what](TObject*) {
      timer->SetEnabled(false);
      what();
    });
  };
  auto above = [&](unsigned long upper, unsigned long lower) {
    const std::vector<unsigned long> order = wm_->Stacking();
    const auto u = std::find(order.begin(), order.end(), upper), l = std::find(order.begin(), order.end(), lower);
    return u != order.end() && l != order.end() && u > l;
  };
  x11steps::RunSteps({
      {"main window framed with the keyboard",
       [&] {
         return main->Visible() && (mainWindow = FramedNow(*wm_, main)) != 0 && wm_->KeyboardFocus() == mainWindow;
       },
       [&] {
         const POINT at = main->ClientToScreen(POINT{20, 20});
         user.Click(at.x, at.y);
       }},
      {"the user's click taken", [&] { return clicks == 1; }, [&] { later([&] { dialog->ShowModal(); }); }},
      {"dialog framed with the keyboard",
       [&] {
         return dialog->Visible() && (dialogWindow = FramedNow(*wm_, dialog)) != 0 &&
                wm_->KeyboardFocus() == dialogWindow;
       },
       [&] {
         // Another program's window comes over the dialog, and a pager gives it the keyboard.
         other = wm_->OpenWindow("Another program", 180, 140, 400, 260);
       }},
      {"the other program's window framed", [&] { return wm_->FrameAgrees(other); }, [&] { wm_->Activate(other); }},
      {"the other program's window above the dialog with the keyboard",
       [&] { return wm_->KeyboardFocus() == other && above(other, dialogWindow) && GetActiveWindow() == nullptr; },
       [&] { wm_->Close(mainWindow); }},
      {"the dialog in front with the keyboard",
       [&] {
         return above(dialogWindow, other) && wm_->KeyboardFocus() == dialogWindow &&
                GetActiveWindow() == dialog->Handle() && GetFocus() == field->Handle();
       },
       [&] {
         EXPECT_EQ(closes, 0);
         EXPECT_TRUE(main->Visible());
         EXPECT_EQ(main->Commands, std::vector<WPARAM>{}) << "the disabled window was sent its close";
         dialog->SetModalResult(mrCancel);
       }},
      {"dialog closed", [&] { return !dialog->Visible(); }, [] {}},
  });
  wm_->CloseWindow(other);
  dialog->Free();
  Application->SetMainForm(savedMain);
  main->Free();
}

// Sized by a pager and maximised straight after, before the program read either: the size the manager
// gave before the maximise is the form's normal one, and a restore goes back to it, not to the size the
// form had before that. (The place it gave is not always known: the server's report of a size tells no
// place, and one read once the frame moved for the maximise is no normal place.)
TEST_P(X11ManagerStateLayoutTest, ASizeGivenJustBeforeAMaximiseIsTheOneARestoreGoesBackTo) {
  const LaidOutForm f = ShowLaidOutForm(*wm_, Drive());
  ASSERT_NE(f.window, 0u);
  TSizeLogForm* form = f.form;
  const unsigned long w = f.window;
  // Twice: the second time the program knows the frame the manager gives the form maximised, and may lay
  // the maximise out before the manager's geometry of it comes.
  struct Step {
    int x, y, width, height;
  };
  for (const Step& s : {Step{60, 40, 420, 300}, Step{90, 70, 460, 320}}) {
    SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
    ASSERT_TRUE(Settled());
    // Both requests are answered by the manager before the program reads any of its reports.
    wm_->MoveResize(w, s.x, s.y, s.width, s.height);
    ASSERT_TRUE(wm_->Sync()) << "the manager did not answer the resize";
    x11peer::Area sized, sizedFrame;
    ASSERT_TRUE(wm_->WindowArea(w, sized) && wm_->FrameArea(w, sizedFrame));
    ASSERT_EQ(sized.width, s.width);
    ASSERT_EQ(sized.height, s.height);
    form->MaximizedSizes.clear();
    wm_->Maximize(w, true);
    ASSERT_TRUE(Until([&] {
      const std::vector<std::string> st = wm_->State(w);
      x11peer::Area shown;
      return Has(st, "MAXIMIZED_VERT") && wm_->FrameAgrees(w) && form->WindowState() == wsMaximized &&
             wm_->WindowArea(w, shown) && form->ClientWidth() == shown.width && form->ClientHeight() == shown.height;
    })) << "maximised: " << form->ClientWidth() << "x" << form->ClientHeight();
    ASSERT_TRUE(Settled());
    // Maximised, the form is laid out at the manager's maximised size only, never at the size before.
    const std::string maximized = std::to_string(form->ClientWidth()) + "x" + std::to_string(form->ClientHeight());
    EXPECT_EQ(Joined(form->MaximizedSizes), maximized);
    wm_->Maximize(w, false);
    x11peer::Area shown, frame;
    EXPECT_TRUE(Until([&] {
      return !Has(wm_->State(w), "MAXIMIZED_VERT") && wm_->FrameAgrees(w) && form->WindowState() == wsNormal &&
             wm_->WindowArea(w, shown) && wm_->FrameArea(w, frame) && shown.width == s.width &&
             shown.height == s.height && form->ClientWidth() == s.width && form->ClientHeight() == s.height &&
             form->Left() == frame.x && form->Top() == frame.y && form->Width() == frame.width &&
             form->Height() == frame.height;
    })) << "restored: client " << form->ClientWidth() << "x" << form->ClientHeight() << ", shown " << shown.width
        << "x" << shown.height << "; form " << form->Left() << "," << form->Top() << ", frame " << frame.x << ","
        << frame.y << " (before the maximise " << sizedFrame.x << "," << sizedFrame.y << ")";
    ASSERT_TRUE(Settled());
    EXPECT_EQ(form->ClientWidth(), s.width);
    EXPECT_EQ(form->ClientHeight(), s.height);
  }
  form->Free();
}

namespace {

// What the screen showed of a program's window, looked at again and again from another client (a thread and
// connections of its own) while the program runs its loop: the window's place, and the pixels of the part
// of it its frame lets show.
struct SeenWindow {
  x11peer::Area window, visible;
  std::vector<uint32_t> pixels;  // of `visible`
  std::chrono::steady_clock::time_point at{};  // when it was grabbed
};

class ScreenWatch {
public:
  ScreenWatch(const std::string& display, const std::string& title, size_t most = 400)
      : thread_([this, display, title, most] {
          x11peer::WmPeer wm(display.c_str());
          x11peer::Peer peer(display.c_str());
          while (!stop_) {
            SeenWindow seen;
            const unsigned long w = wm.Find(title);
            x11peer::Area frame;
            if (w && wm.WindowArea(w, seen.window) && wm.FrameArea(w, frame)) {
              const int left = std::max({seen.window.x, frame.x, 0}), top = std::max({seen.window.y, frame.y, 0});
              const int right = std::min(seen.window.x + seen.window.width, frame.x + frame.width);
              const int bottom = std::min(seen.window.y + seen.window.height, frame.y + frame.height);
              if (right > left && bottom > top) {
                seen.visible = x11peer::Area{left, top, right - left, bottom - top};
                seen.at = std::chrono::steady_clock::now();
                seen.pixels = peer.Grab(left, top, right - left, bottom - top);
                // A window sized while it was grabbed showed neither size: the look is not kept.
                x11peer::Area after;
                const bool steady = wm.WindowArea(w, after) && after.x == seen.window.x && after.y == seen.window.y &&
                                    after.width == seen.window.width && after.height == seen.window.height;
                std::lock_guard<std::mutex> lock(mutex_);
                if (steady && seen_.size() < most && (seen_.empty() || seen_.back().pixels != seen.pixels ||
                                            seen_.back().window.width != seen.window.width ||
                                            seen_.back().window.height != seen.window.height))
                  seen_.push_back(std::move(seen));
              }
            }
            ++looks_;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        }) {}
  ~ScreenWatch() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // It has looked at the screen once (what the test does next is seen from its start).
  bool Looking() const { return looks_ > 0; }
  // Whether a look seen so far (and not taken out) is one the test waits for.
  bool Saw(const std::function<bool(const SeenWindow&)>& wanted) {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::any_of(seen_.begin(), seen_.end(), wanted);
  }
  // How many looks it kept so far.
  size_t Count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_.size();
  }
  // What was seen so far, taken out.
  std::vector<SeenWindow> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<SeenWindow> out;
    out.swap(seen_);
    return out;
  }

private:
  std::atomic<bool> stop_{false};
  std::atomic<int> looks_{0};
  std::mutex mutex_;
  std::vector<SeenWindow> seen_;
  std::thread thread_;
};

bool SameRect(const x11peer::Area& a, const RECT& r) {
  return a.x == r.left && a.y == r.top && a.width == r.right - r.left && a.height == r.bottom - r.top;
}
bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
bool ClientIsTheXWindow(TCustomForm* form, unsigned long w, x11peer::WmPeer& wm) {
  x11peer::Area a;
  if (!wm.WindowArea(w, a)) return false;
  const POINT c = form->ClientToScreen(POINT{0, 0});
  return c.x == a.x && c.y == a.y && form->ClientWidth() == a.width && form->ClientHeight() == a.height;
}

// Each manager, icewm among them, showing, maximising and restoring a form.
class X11ManagerShowTest : public X11ManagerStateLayoutTest {};

// A copy of what a form's X window shows of its buffer (its client), with its size.
struct FormPicture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};
FormPicture PictureOf(TCustomForm* form) {
  FormPicture p;
  winapi::PixelBuffer buf{};
  POINT origin{};
  if (!winapi::GetWindowBuffer(form->Handle(), &buf, &origin)) return p;
  const POINT client = form->ClientToScreen(POINT{0, 0});
  RECT wr{};
  GetWindowRect(form->Handle(), &wr);
  const int ox = origin.x + client.x - wr.left, oy = origin.y + client.y - wr.top;
  p.width = form->ClientWidth();
  p.height = form->ClientHeight();
  if (ox < 0 || oy < 0 || ox + p.width > buf.width || oy + p.height > buf.height) return FormPicture{};
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      p.pixels.push_back(buf.pixels[static_cast<size_t>(oy + y) * buf.stride + ox + x] & 0xFFFFFF);
  return p;
}

// How many pixels of what was seen differ from the picture (-1: seen at another size).
int Differing(const SeenWindow& seen, const FormPicture& picture) {
  if (seen.window.width != picture.width || seen.window.height != picture.height) return -1;
  int count = 0;
  for (int y = 0; y < seen.visible.height; ++y)
    for (int x = 0; x < seen.visible.width; ++x) {
      const int px = seen.visible.x - seen.window.x + x, py = seen.visible.y - seen.window.y + y;
      if ((seen.pixels[static_cast<size_t>(y) * seen.visible.width + x] & 0xFFFFFF) !=
          picture.pixels[static_cast<size_t>(py) * picture.width + px])
        ++count;
    }
  return count;
}

// Where a look at the picture's size differs from it, in the picture's coordinates.
std::string DifferingBounds(const SeenWindow& seen, const FormPicture& picture) {
  int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
  for (int y = 0; y < seen.visible.height; ++y)
    for (int x = 0; x < seen.visible.width; ++x) {
      const int px = seen.visible.x - seen.window.x + x, py = seen.visible.y - seen.window.y + y;
      if ((seen.pixels[static_cast<size_t>(y) * seen.visible.width + x] & 0xFFFFFF) ==
          picture.pixels[static_cast<size_t>(py) * picture.width + px])
        continue;
      left = std::min(left, px);
      top = std::min(top, py);
      right = std::max(right, px);
      bottom = std::max(bottom, py);
    }
  if (right < 0) return "nothing";
  return std::to_string(left) + "," + std::to_string(top) + " to " + std::to_string(right) + "," + std::to_string(bottom) +
         " of " + std::to_string(picture.width) + "x" + std::to_string(picture.height);
}

void SaveSeen(const char* name, const SeenWindow& seen) {
  EXPECT_TRUE(x11peer::SavePng(ArtifactPath(name), seen.pixels, seen.visible.width, seen.visible.height)) << name;
}

// A form like a message box, whose controls take long to paint: a text, a button's face, and parts that
// each paint for a while.
TForm* SlowMessageForm(const char* caption) {
  auto* form = New<TForm>(Application, 0);
  form->SetCaption(caption);
  form->SetBorderStyle(bsDialog);
  form->SetLeft(300);
  form->SetTop(220);
  form->SetClientWidth(400);
  form->SetClientHeight(170);
  auto* text = New<TLabel>(form);
  text->SetCaption("Найдены файлы незавершенного восстановления.");
  text->SetBounds(60, 24, 340, 20);
  text->SetParent(form);
  auto* button = New<TPanel>(form);
  button->SetCaption("OK");
  button->SetBounds(170, 130, 80, 26);
  button->SetParent(form);
  for (int i = 0; i < 3; ++i) {
    auto* part = New<TPaintBox>(form);
    part->SetBounds(12 + 14 * i, 24, 12, 40);
    part->SetParent(form);
    part->OnPaint = [part](TObject*) {
      part->Canvas()->Brush()->SetColor(clRed);
      part->Canvas()->FillRect(part->ClientRect());
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    };
  }
  return form;
}

}  // namespace

// A window the program shows reaches the screen with its first picture whole: a message box whose
// controls take a while to paint never shows its face without its text and its button, from the moment the
// manager shows it.
TEST_P(X11ManagerShowTest, AWindowReachesTheScreenWithItsWholeFirstPicture) {
  TForm* form = SlowMessageForm("A slow message");
  ScreenWatch watch(server_->Display(), "A slow message");
  ASSERT_TRUE(Until([&] { return watch.Looking(); }));
  form->Show();
  unsigned long w = 0;
  ASSERT_TRUE(Until([&] { return (w = wm_->Find("A slow message")) != 0 && wm_->FrameAgrees(w); }));
  ASSERT_TRUE(Settled());
  // The screen's last look is taken too.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  watch.Stop();
  const FormPicture picture = PictureOf(form);
  ASSERT_FALSE(picture.pixels.empty());
  const std::vector<SeenWindow> seen = watch.Take();
  ASSERT_FALSE(seen.empty()) << "the window was never seen";
  SaveSeen(("x11-wm-" + First() + "-first-picture.png").c_str(), seen.front());
  for (size_t i = 0; i < seen.size(); ++i)
    EXPECT_EQ(Differing(seen[i], picture), 0) << "look " << i << " of " << seen.size() << " (the picture " << picture.width << "x" << picture.height << ") at "
                                              << seen[i].window.width << "x" << seen[i].window.height;
  form->Free();
}

// A form shown maximised (its state kept from the last session) reaches the screen with the maximised
// picture it has: from the moment the manager shows it maximised, and while the program's loop does not
// answer yet, the screen shows that picture (the X window's background), where the manager's size differs
// from the one the program laid the form out at the colour of parts not painted yet, never the picture of
// the size the X window had before the manager sized it, repeated over the larger window. Once the program
// has answered, the screen shows its picture of the manager's size.
std::function<void(HWND)> gOnPut;
void NotePutToHook(HWND window, const RECT&) {
  if (gOnPut) gOnPut(window);
}

// How many pixels of the look differ from the picture where both are (the look's corner is the picture's).
int DifferingWhereBoth(const SeenWindow& seen, const FormPicture& picture) {
  int count = 0;
  for (int y = 0; y < seen.visible.height; ++y)
    for (int x = 0; x < seen.visible.width; ++x) {
      const int px = seen.visible.x - seen.window.x + x, py = seen.visible.y - seen.window.y + y;
      if (px >= picture.width || py >= picture.height) continue;
      if ((seen.pixels[static_cast<size_t>(y) * seen.visible.width + x] & 0xFFFFFF) !=
          picture.pixels[static_cast<size_t>(py) * picture.width + px])
        ++count;
    }
  return count;
}

TEST_P(X11ManagerShowTest, AFormShownMaximisedShowsItsMaximisedPictureFromTheStart) {
  auto* form = New<TForm>(Application, 0);
  form->SetCaption("Shown maximised");
  form->SetBounds(160, 120, 520, 380);
  auto* left = New<TPanel>(form);
  left->SetAlign(alLeft);
  left->SetWidth(200);
  left->SetCaption("The list");
  left->SetParent(form);
  auto* rest = New<TPanel>(form);
  rest->SetAlign(alClient);
  rest->SetCaption("The page");
  rest->SetParent(form);
  form->SetWindowState(wsMaximized);
  ScreenWatch watch(server_->Display(), "Shown maximised");
  ASSERT_TRUE(Until([&] { return watch.Looking(); }));
  // The program's first put on the screen once the manager shows the window (its answer to the server's
  // exposure) waits until the watch has seen the window maximised (it then fills the screen's width): until
  // then the screen shows what the server fills the window with, the picture the window was mapped with
  // (its first put, into the background). The manager's geometry may come before that answer on a busy
  // machine: the answer is then a picture of the new size, which the looks before it do not show.
  bool seenMaximised = false;
  size_t held = 0;  // the looks taken meanwhile
  FormPicture mapped;
  x11peer::WmPeer other(server_->Display().c_str());
  gOnPut = [&](HWND window) {
    if (window != form->Handle()) return;
    if (mapped.pixels.empty()) mapped = PictureOf(form);
    if (held || !other.Find("Shown maximised")) return;
    const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!seenMaximised && std::chrono::steady_clock::now() < due) {
      seenMaximised = watch.Saw([&](const SeenWindow& look) { return look.window.width >= 1200; });
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    held = std::max<size_t>(watch.Count(), 1);
  };
  winapi::SetX11PresentObserver(&NotePutToHook);
  form->Show();
  unsigned long w = 0;
  ASSERT_TRUE(Until([&] {
    return (w = wm_->Find("Shown maximised")) != 0 && form->WindowState() == wsMaximized && wm_->FrameAgrees(w) &&
           Has(wm_->State(w), "MAXIMIZED_VERT");
  }) && Settled());
  winapi::SetX11PresentObserver(nullptr);
  gOnPut = nullptr;
  ASSERT_TRUE(seenMaximised) << "the window was not seen maximised before the program put a picture";
  ASSERT_FALSE(mapped.pixels.empty());
  const FormPicture final = PictureOf(form);
  ASSERT_FALSE(final.pixels.empty());
  ASSERT_TRUE(Until([&] { return watch.Saw([&](const SeenWindow& look) { return Differing(look, final) == 0; }); }));
  watch.Stop();
  int heldLooks = 0;
  const std::vector<SeenWindow> seen = watch.Take();
  for (size_t i = 0; i < seen.size(); ++i) {
    if (seen[i].window.width < 1200) continue;
    if (i < held) {
      ++heldLooks;
      EXPECT_EQ(DifferingWhereBoth(seen[i], mapped), 0)
          << "look " << i << " of " << seen.size() << ", before the program answered: the picture mapped at "
          << mapped.width << "x" << mapped.height << ", the window " << seen[i].window.width << "x"
          << seen[i].window.height;
    } else if (Differing(seen[i], final) >= 0) {
      EXPECT_EQ(Differing(seen[i], final), 0) << "look " << i << " of " << seen.size() << " at the maximised size";
    }
  }
  EXPECT_GT(heldLooks, 0);
  form->Free();
}

// A form shown right after the manager started, while the manager is busy, comes framed at its size once
// the manager gets to it: the manager the test starts has started (it answers) before the test goes on, for
// one that is still starting drops what comes meanwhile (openbox: the map, and the window never shows).
TEST_P(X11ManagerShowTest, AFormShownWhileTheNewlyStartedManagerIsBusyIsFramedAtItsSize) {
  server_->HoldManager();
  auto* form = New<TForm>(Application, 0);
  form->SetCaption("Shown as the manager started");
  form->SetBounds(60, 50, 640, 480);
  form->Show();
  // The manager stays busy for a while, while the program's loop runs on.
  Until([] { return false; }, 300);
  server_->ReleaseManager();
  unsigned long w = 0;
  x11peer::Area a;
  EXPECT_TRUE(Until([&] {
    return (w = wm_->Find(form->Caption())) != 0 && wm_->FrameAgrees(w) && wm_->WindowArea(w, a) &&
           form->ClientWidth() == a.width && form->ClientHeight() == a.height;
  })) << (w ? "framed at another size: shown " + std::to_string(a.width) + "x" + std::to_string(a.height)
            : std::string("never shown"));
  EXPECT_TRUE(Settled());
  form->Free();
}

// A dialog hidden and shown again at once while the manager is busy (it has not yet handled the hide when
// the show comes) comes back, framed at its client: the manager is let go of the window before it is asked
// to map it again.
TEST_P(X11ManagerShowTest, ADialogHiddenAndShownAgainWhileTheManagerIsBusyComesBack) {
  auto* main = New<TForm>(Application, 0);
  main->SetCaption("The main window");
  main->SetBounds(40, 40, 600, 420);
  TCustomForm* savedMain = Application->MainForm();
  Application->SetMainForm(main);
  main->Show();
  ASSERT_TRUE(Until([&] {
    const unsigned long m = wm_->Find(main->Caption());
    return m != 0 && wm_->FrameAgrees(m);
  }));
  auto* dialog = New<TForm>(Application, 0);
  dialog->SetCaption("Shown again at once");
  dialog->SetBorderStyle(bsDialog);
  dialog->SetPosition(poMainFormCenter);
  dialog->SetClientWidth(297);
  dialog->SetClientHeight(137);
  auto framedAtItsClient = [&] {
    unsigned long w = 0;
    x11peer::Area a;
    return (w = wm_->Find(dialog->Caption())) != 0 && wm_->FrameAgrees(w) && wm_->WmState(w) == 1 &&
           wm_->WindowArea(w, a) && a.width == 297 && a.height == 137 && dialog->ClientWidth() == 297 &&
           dialog->ClientHeight() == 137;
  };
  dialog->Show();
  ASSERT_TRUE(Until(framedAtItsClient)) << "first shown";
  ASSERT_TRUE(Settled());
  for (int again = 1; again <= 2; ++again) {
    SCOPED_TRACE("shown again " + std::to_string(again));
    server_->HoldManager();
    dialog->Hide();
    EXPECT_TRUE(Until([&] { return wm_->Find(dialog->Caption()) == 0; }));
    dialog->Show();
    // The manager stays busy for a while after the show, while the program's loop runs on (the dialog goes
    // to the screen from there, once it has painted): whatever the program asks of it meanwhile waits.
    Until([] { return false; }, 300);
    server_->ReleaseManager();
    EXPECT_TRUE(Until(framedAtItsClient)) << "the dialog did not come back under " << GetParam();
    EXPECT_TRUE(Settled());
  }
  dialog->Hide();
  EXPECT_TRUE(Until([&] { return wm_->Find(dialog->Caption()) == 0; }));
  dialog->Free();
  Application->SetMainForm(savedMain);
  main->Free();
}

// A restore asked right after a maximise, before the manager has told all of the maximise (a user's second
// click on the button, or a double click on the title, on a busy machine): the form ends in the normal state
// at its normal rectangle, never at the maximised size, and the normal rectangle the program keeps (and
// stores) is the one it had.
TEST_P(X11ManagerShowTest, ARestoreRightAfterAMaximiseEndsAtTheNormalRectangle) {
  const LaidOutForm f = ShowLaidOutForm(*wm_, Drive());
  ASSERT_NE(f.window, 0u);
  TSizeLogForm* form = f.form;
  ASSERT_TRUE(Settled());
  auto maximised = [&] {
    const std::vector<std::string> st = wm_->State(f.window);
    return Has(st, "MAXIMIZED_VERT") && Has(st, "MAXIMIZED_HORZ");
  };
  auto normalAgain = [&] {
    x11peer::Area frame;
    return !maximised() && wm_->FrameAgrees(f.window) && form->WindowState() == wsNormal &&
           wm_->FrameArea(f.window, frame) && SameRect(frame, f.normal) && form->Left() == f.normal.left &&
           form->Top() == f.normal.top && form->Width() == f.normal.right - f.normal.left &&
           form->Height() == f.normal.bottom - f.normal.top && ClientIsTheXWindow(form, f.window, *wm_);
  };
  // The first maximise and a restore, each to its end.
  wm_->Maximize(f.window, true);
  ASSERT_TRUE(Until([&] { return maximised() && wm_->FrameAgrees(f.window) && form->WindowState() == wsMaximized; }) &&
              Settled());
  wm_->Maximize(f.window, false);
  ASSERT_TRUE(Until(normalAgain) && Settled());
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    wm_->Maximize(f.window, true);
    // The restore as soon as the manager has set the state, before the program has taken anything in.
    const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!maximised() && std::chrono::steady_clock::now() < due) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(maximised());
    wm_->Maximize(f.window, false);
    x11peer::Area frame;
    EXPECT_TRUE(Until(normalAgain) && Settled() && normalAgain())
        << "form " << form->Left() << "," << form->Top() << " " << form->Width() << "x" << form->Height() << " "
        << (form->WindowState() == wsNormal ? "normal" : "not normal") << "; frame "
        << (wm_->FrameArea(f.window, frame) ? std::to_string(frame.x) + "," + std::to_string(frame.y) + " " +
                                                 std::to_string(frame.width) + "x" + std::to_string(frame.height)
                                           : std::string("none"));
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    ASSERT_TRUE(GetWindowPlacement(form->Handle(), &placement));
    EXPECT_TRUE(SameRect(placement.rcNormalPosition, f.normal))
        << "the normal rectangle kept " << placement.rcNormalPosition.left << "," << placement.rcNormalPosition.top
        << " " << placement.rcNormalPosition.right - placement.rcNormalPosition.left << "x"
        << placement.rcNormalPosition.bottom - placement.rcNormalPosition.top;
    if (HasFailure()) break;
  }
  form->Free();
}

namespace {

// The form's own colour, which the server fills a part of its window with that the program has not painted.
uint32_t GroundPixel() {
  const COLORREF c = GetSysColor(COLOR_BTNFACE);
  return (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}

// What a look at the maximised size shows: the whole maximised picture; the normal picture in its corner on
// the plain ground (what the server shows of the window's background before the program's put); the plain
// ground alone; or another layout, which the form never had at that size.
enum class MaximisedLook { Whole, NormalOnGround, Ground, Other };
MaximisedLook Classify(const SeenWindow& seen, const FormPicture& normal, const FormPicture& big, uint32_t ground) {
  bool whole = true, normalOnGround = true, plain = true;
  for (int y = 0; y < seen.visible.height; ++y)
    for (int x = 0; x < seen.visible.width; ++x) {
      const int px = seen.visible.x - seen.window.x + x, py = seen.visible.y - seen.window.y + y;
      const uint32_t p = seen.pixels[static_cast<size_t>(y) * seen.visible.width + x] & 0xFFFFFF;
      whole = whole && p == big.pixels[static_cast<size_t>(py) * big.width + px];
      plain = plain && p == ground;
      if (px < normal.width && py < normal.height)
        normalOnGround = normalOnGround && p == normal.pixels[static_cast<size_t>(py) * normal.width + px];
      else
        normalOnGround = normalOnGround && p == ground;
    }
  if (whole) return MaximisedLook::Whole;
  if (normalOnGround) return MaximisedLook::NormalOnGround;
  if (plain) return MaximisedLook::Ground;
  return MaximisedLook::Other;
}

// The longest the program may take to put the whole picture of a maximise on the screen, from the moment
// the manager's configure of the maximised size reached the clients: to take the size in, lay the form
// out, paint it and put it (milliseconds; under a heavy load some hundreds at a first maximise, which makes
// the memory of that size on its way). What the bound rules out is a picture that waits for anything else:
// the second the program gives a paint that does not come, the two it gives the manager's geometry, or the
// seconds of a busy machine's page faults. Both ends are timed where they happen (a connection that sleeps
// until the configure comes, the backend's word as it puts), not by a look at the screen, which comes round
// only every so often on a busy machine.
constexpr std::chrono::milliseconds kMaximiseShownWhole{1500};

// Each put of a watched form's buffer: when, the part of the client it holds (client coordinates: a put's
// part is in the window's, whose frame may change with the state), the client's size then, and whether a
// window of the form still had a paint to come.
struct TimedPut {
  std::chrono::steady_clock::time_point at;
  RECT part;
  int width, height;
  bool paintToCome;
};
struct TimedPuts {
  HWND form = nullptr;
  std::vector<TimedPut> puts;
};
TimedPuts gTimedPuts;
void NoteTimedPut(HWND window, const RECT& part) {
  RECT c{}, w{};
  POINT o{0, 0};
  if (window != gTimedPuts.form || !GetClientRect(window, &c) || !GetWindowRect(window, &w) || !ClientToScreen(window, &o))
    return;
  const LONG dx = o.x - w.left, dy = o.y - w.top;
  gTimedPuts.puts.push_back({std::chrono::steady_clock::now(),
                             RECT{part.left - dx, part.top - dy, part.right - dx, part.bottom - dy}, c.right, c.bottom,
                             TreeAwaitsPaint(window)});
}

// When the whole picture of a client of this size went out: the first put of that size with no paint still
// to come after which the puts of that size, together, cover the client (the rest of the X window shows
// what the server filled it with).
bool WholePictureAt(const std::vector<TimedPut>& puts, int width, int height, std::chrono::steady_clock::time_point& at) {
  std::vector<char> covered(static_cast<size_t>(width) * height, 0);
  size_t left = covered.size();
  for (const TimedPut& put : puts) {
    if (put.width != width || put.height != height) continue;
    for (LONG y = std::max<LONG>(put.part.top, 0); y < std::min<LONG>(put.part.bottom, height); ++y)
      for (LONG x = std::max<LONG>(put.part.left, 0); x < std::min<LONG>(put.part.right, width); ++x) {
        char& c = covered[static_cast<size_t>(y) * width + x];
        if (!c) {
          c = 1;
          --left;
        }
      }
    if (left == 0 && !put.paintToCome) {
      at = put.at;
      return true;
    }
  }
  return false;
}

// A maximise seen by the watch: each look at the normal size is the normal picture, each look at the
// maximised size the whole maximised picture, or before the program's put the normal picture on the plain
// ground, never another layout. And the program put the whole picture within the bound of the manager's
// configure of the maximised size.
void ExpectAMaximiseShownWholeInTime(const std::vector<SeenWindow>& seen, const FormPicture& normal,
                                     const FormPicture& big, const std::string& name,
                                     std::chrono::steady_clock::time_point configured,
                                     std::chrono::steady_clock::time_point put) {
  const uint32_t ground = GroundPixel();
  std::chrono::steady_clock::time_point sized{}, whole{};
  int partial = 0;
  for (size_t i = 0; i < seen.size(); ++i) {
    const SeenWindow& look = seen[i];
    if (look.window.width == normal.width && look.window.height == normal.height) {
      EXPECT_EQ(Differing(look, normal), 0) << "look " << i << " of " << seen.size() << " at the normal size";
      continue;
    }
    if (look.window.width != big.width || look.window.height != big.height) continue;
    if (sized == std::chrono::steady_clock::time_point{}) sized = look.at;
    const MaximisedLook kind = Classify(look, normal, big, ground);
    if (kind == MaximisedLook::Whole) {
      if (whole == std::chrono::steady_clock::time_point{}) whole = look.at;
      continue;
    }
    ++partial;
    EXPECT_TRUE(kind != MaximisedLook::Other) << "look " << i << " of " << seen.size()
                                              << " at the maximised size shows another layout";
    if (kind == MaximisedLook::Other) SaveSeen((name + "-other-look.png").c_str(), look);
  }
  ASSERT_NE(sized, std::chrono::steady_clock::time_point{}) << "no look at the maximised size";
  ASSERT_NE(whole, std::chrono::steady_clock::time_point{}) << "the whole maximised picture never seen";
  auto since = [&](std::chrono::steady_clock::time_point t) {
    return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(t - configured).count());
  };
  const long long ms = std::max(0LL, since(put));
  ::testing::Test::RecordProperty("maximise_whole_ms", static_cast<int>(ms));
  std::printf("%s: the whole picture put %lld ms after the manager's configure of the maximised size (the watch "
              "saw that size %lld ms after it, and the whole picture %lld ms after it, %d looks before it)\n",
              name.c_str(), ms, since(sized), since(whole), partial);
  std::string puts;  // what the program put meanwhile, for a late picture's message
  for (const TimedPut& p : gTimedPuts.puts)
    puts += "\n  at " + std::to_string(since(p.at)) + " ms: " + std::to_string(p.part.left) + "," +
            std::to_string(p.part.top) + " to " + std::to_string(p.part.right) + "," + std::to_string(p.part.bottom) +
            " of the client at " + std::to_string(p.width) + "x" + std::to_string(p.height) +
            (p.paintToCome ? ", a paint still to come" : "");
  EXPECT_LE(ms, kMaximiseShownWhole.count()) << "the whole picture put late; the puts since the configure:" << puts;
}

}  // namespace

// A restore from maximised shows the form's normal layout from the first frame the screen shows of the normal
// size, though the form takes long to paint it anew: never the maximised layout cut by the normal frame, nor
// a plain colour. The first maximise (of a form that paints at its usual pace) and the restore are pictured
// as the screen first showed them.
TEST_P(X11ManagerShowTest, ARestoreShowsTheNormalLayoutFromItsFirstFrame) {
  const LaidOutForm f = ShowLaidOutForm(*wm_, Drive());
  ASSERT_NE(f.window, 0u);
  TSizeLogForm* form = f.form;
  ASSERT_TRUE(Settled());
  auto maximised = [&] {
    const std::vector<std::string> st = wm_->State(f.window);
    return Has(st, "MAXIMIZED_VERT") && Has(st, "MAXIMIZED_HORZ");
  };
  // The watch's last look is the picture the form ends with.
  auto seenWhole = [](ScreenWatch& watch, const FormPicture& picture) {
    return [&watch, &picture] { return watch.Saw([&](const SeenWindow& look) { return Differing(look, picture) == 0; }); };
  };
  // The first look at a size, pictured.
  auto saveFirst = [&](const std::vector<SeenWindow>& seen, const FormPicture& picture, const std::string& name) {
    for (const SeenWindow& look : seen)
      if (Differing(look, picture) >= 0) {
        SaveSeen(("x11-wm-" + First() + "-" + name + ".png").c_str(), look);
        return;
      }
    ADD_FAILURE() << "no look at " << picture.width << "x" << picture.height << " for " << name;
  };
  {
    const FormPicture small = PictureOf(form);
    ASSERT_FALSE(small.pixels.empty());
    ScreenWatch watch(server_->Display(), form->Caption());
    ASSERT_TRUE(Until([&] { return watch.Looking(); }));
    x11peer::ConfigureLog configures(server_->Display().c_str(), f.window);
    ASSERT_TRUE(configures.Ok());
    gTimedPuts = TimedPuts{form->Handle(), {}};
    winapi::SetX11PresentObserver(&NoteTimedPut);
    wm_->Maximize(f.window, true);
    // Until the form is maximised and its picture of that size has gone out with no paint to come, the loop
    // runs as a program runs it, waiting for its next message (a timer's, to look again), with nothing of
    // the test's between its turns but a look at the form: a round trip of the test's own with the server
    // (the manager's state, its frame, or a flush that waits for the server) would hold the program's loop
    // up for as long as the server takes to answer, a while on a busy machine, and count as its time.
    auto putMaximised = [&] {
      if (form->WindowState() != wsMaximized || gTimedPuts.puts.empty()) return false;
      const TimedPut& last = gTimedPuts.puts.back();
      return !last.paintToCome && last.width == form->ClientWidth() && last.height == form->ClientHeight();
    };
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, nullptr);
    const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!putMaximised() && std::chrono::steady_clock::now() < due) Application->HandleMessage();
    KillTimer(nullptr, timer);
    ASSERT_TRUE(putMaximised()) << "no picture of the maximised form put";
    ASSERT_TRUE(Until([&] { return maximised() && wm_->FrameAgrees(f.window) && form->WindowState() == wsMaximized; }) &&
                Settled());
    winapi::SetX11PresentObserver(nullptr);
    const FormPicture big = PictureOf(form);
    ASSERT_TRUE(Until(seenWhole(watch, big))) << "the maximised picture never seen";
    watch.Stop();
    std::chrono::steady_clock::time_point configured{}, put{};
    ASSERT_TRUE(configures.FirstSized(big.width, big.height, configured)) << "no configure of the maximised size";
    ASSERT_TRUE(WholePictureAt(gTimedPuts.puts, big.width, big.height, put))
        << "the whole maximised picture was never put (" << gTimedPuts.puts.size() << " puts)";
    const std::vector<SeenWindow> seen = watch.Take();
    saveFirst(seen, big, "first-maximise");
    ExpectAMaximiseShownWholeInTime(seen, small, big, "x11-wm-" + First() + "-first-maximise", configured, put);
  }
  wm_->Maximize(f.window, false);
  ASSERT_TRUE(Until([&] { return !maximised() && wm_->FrameAgrees(f.window) && form->WindowState() == wsNormal; }) &&
              Settled());
  // Maximised again, now that each of the form's pictures takes long to paint.
  MakePaintSlow(f);
  ASSERT_TRUE(Settled());
  const FormPicture normal = PictureOf(form);
  ASSERT_FALSE(normal.pixels.empty());
  wm_->Maximize(f.window, true);
  ASSERT_TRUE(Until([&] { return maximised() && wm_->FrameAgrees(f.window) && form->WindowState() == wsMaximized; }) &&
              Settled());
  ScreenWatch watch(server_->Display(), form->Caption());
  ASSERT_TRUE(Until([&] { return watch.Looking(); }));
  gSizedPuts = SizedPuts{form->Handle(), {}, {}, 0};
  winapi::SetX11PresentObserver(&NoteSizedPut);
  wm_->Maximize(f.window, false);
  ASSERT_TRUE(Until([&] { return !maximised() && wm_->FrameAgrees(f.window) && form->WindowState() == wsNormal; }) &&
              Settled());
  winapi::SetX11PresentObserver(nullptr);
  EXPECT_EQ(gSizedPuts.torn, 0) << "pictures put with a paint still to come";
  ASSERT_EQ(form->ClientWidth(), normal.width);
  ASSERT_EQ(form->ClientHeight(), normal.height);
  ASSERT_TRUE(Until(seenWhole(watch, normal))) << "the normal picture never seen";
  watch.Stop();
  const std::vector<SeenWindow> seen = watch.Take();
  saveFirst(seen, normal, "restore");
  int looks = 0;
  for (size_t i = 0; i < seen.size(); ++i) {
    const int differ = Differing(seen[i], normal);
    if (differ < 0) continue;
    ++looks;
    // (A machine so busy that the program's own wait for a paint ran out shows the picture as it was then.)
    if (gSizedPuts.stalled == 0) {
      EXPECT_EQ(differ, 0) << "look " << i << " of " << seen.size() << " at the normal size; differing within "
                           << DifferingBounds(seen[i], normal);
      if (differ > 0) {
        SaveSeen(("x11-wm-" + First() + "-restore-differing-look.png").c_str(), seen[i]);
        EXPECT_TRUE(x11peer::SavePng(ArtifactPath(("x11-wm-" + First() + "-restore-expected.png").c_str()), normal.pixels,
                                     normal.width, normal.height));
      }
    }
  }
  EXPECT_GT(looks, 0);
  form->Free();
}

// A form shown maximised (its state kept from the last session) and restored for the first time goes to
// its normal rectangle as soon as the manager has restored it, without waiting for a geometry of the
// manager's restore: that geometry is the one the form was mapped with, the one it goes to itself (icewm
// sends none then, keeping the maximised size as the normal one of a window it took maximised). A second
// maximise and restore end there too.
std::vector<HWND> gGeometryWaits;
void NoteGeometryWait(HWND window) { gGeometryWaits.push_back(window); }

TEST_P(X11ManagerShowTest, AFormShownMaximisedGoesToItsNormalRectangleAtItsFirstRestoreWithoutWaiting) {
  auto* form = New<TForm>(Application, 0);
  form->SetCaption("Restored from the start");
  form->SetBounds(160, 120, 520, 380);
  auto* page = New<TPanel>(form);
  page->SetAlign(alClient);
  page->SetParent(form);
  form->SetWindowState(wsMaximized);
  const RECT normal{160, 120, 680, 500};
  form->Show();
  unsigned long w = 0;
  auto maximised = [&] {
    const std::vector<std::string> st = wm_->State(w);
    return Has(st, "MAXIMIZED_VERT") && Has(st, "MAXIMIZED_HORZ");
  };
  ASSERT_TRUE(Until([&] {
    return (w = wm_->Find("Restored from the start")) != 0 && form->WindowState() == wsMaximized &&
           wm_->FrameAgrees(w) && maximised();
  }) && Settled());
  auto normalAgain = [&] {
    x11peer::Area frame;
    return !maximised() && wm_->FrameAgrees(w) && form->WindowState() == wsNormal && wm_->FrameArea(w, frame) &&
           SameRect(frame, normal) && form->Left() == normal.left && form->Top() == normal.top &&
           form->Width() == normal.right - normal.left && form->Height() == normal.bottom - normal.top &&
           ClientIsTheXWindow(form, w, *wm_);
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "the first restore" : "the second restore");
    gGeometryWaits.clear();
    winapi::SetX11GeometryWaitObserver(&NoteGeometryWait);
    wm_->Maximize(w, false);
    x11peer::Area frame;
    EXPECT_TRUE(Until(normalAgain) && Settled() && normalAgain())
        << "form " << form->Left() << "," << form->Top() << " " << form->Width() << "x" << form->Height() << "; frame "
        << (wm_->FrameArea(w, frame) ? std::to_string(frame.x) + "," + std::to_string(frame.y) + " " +
                                           std::to_string(frame.width) + "x" + std::to_string(frame.height)
                                     : std::string("none"));
    winapi::SetX11GeometryWaitObserver(nullptr);
    // (The manager knows the normal rectangle from the maximise before the second restore, and openbox
    // tells its geometry after its state: the form may wait for it then.)
    if (round == 0) {
      EXPECT_EQ(std::count(gGeometryWaits.begin(), gGeometryWaits.end(), form->Handle()), 0)
          << "the form waited for a geometry of the manager's restore";
    }
    if (HasFailure() || round == 1) break;
    wm_->Maximize(w, true);
    ASSERT_TRUE(Until([&] { return maximised() && wm_->FrameAgrees(w) && form->WindowState() == wsMaximized; }) &&
                Settled());
  }
  form->Free();
}

// A message box (a dialog of a size of its own, as the grids' custom filter dialog is) asks the manager for
// no minimise and no maximise: it is the main window's dialog (WM_TRANSIENT_FOR, _NET_WM_WINDOW_TYPE_DIALOG),
// of one size (WM_NORMAL_HINTS least = greatest), and its _MOTIF_WM_HINTS offer neither; the main window
// keeps both. xfwm4, metacity and icewm offer the box neither; openbox keeps its own minimise (and draws its
// title layout's buttons) on every window it frames, and maximises nothing it may not size.
TEST_P(X11ManagerShowTest, AMessageBoxOffersNoMinimiseNorMaximiseWhileTheMainWindowKeepsBoth) {
  auto* main = New<TForm>(Application, 0);
  main->SetCaption("Main of the box");
  main->SetBounds(40, 40, 600, 450);
  TCustomForm* savedMain = Application->MainForm();
  Application->SetMainForm(main);
  auto* timer = New<TTimer>(Application);
  timer->SetEnabled(false);
  timer->SetInterval(1);
  int boxResult = -1;
  timer->SetOnTimer([&](TObject*) {
    timer->SetEnabled(false);
    boxResult = MessageDlg("Введен неверный пароль!", mtError, TMsgDlgButtons{mbOK}, 0);
  });
  TCustomForm* box = nullptr;
  unsigned long mainWindow = 0, boxWindow = 0;
  std::vector<std::string> mainActions, boxActions;
  const bool openbox = First() == "openbox";
  x11steps::RunSteps({
      {"main window framed and offered its actions",
       [&] {
         return main->Visible() && (mainWindow = wm_->Find(main->Caption())) != 0 && wm_->FrameAgrees(mainWindow) &&
                !(mainActions = wm_->AllowedActions(mainWindow)).empty();
       },
       [&] { timer->SetEnabled(true); }},
      {"box framed and offered its actions",
       [&] {
         box = Screen->ActiveForm() != main ? Screen->ActiveForm() : nullptr;
         return box && box->HandleAllocated() && (boxWindow = wm_->Find(box->Caption())) != 0 &&
                boxWindow != mainWindow && wm_->FrameAgrees(boxWindow) && !(boxActions = wm_->AllowedActions(boxWindow)).empty();
       },
       [&] {
         for (const char* a : {"MINIMIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT", "RESIZE", "CLOSE"})
           EXPECT_TRUE(Has(mainActions, a)) << "the main window lacks " << a << ": " << Joined(mainActions);
         long functions = 0, decorations = 0;
         EXPECT_TRUE(wm_->MotifHints(mainWindow, functions, decorations));
         EXPECT_EQ(functions & (8 | 16), 8 | 16) << functions;
         // The box: what it asks.
         EXPECT_EQ(wm_->Type(boxWindow), "DIALOG");
         EXPECT_EQ(wm_->TransientFor(boxWindow), mainWindow);
         functions = decorations = 0;
         EXPECT_TRUE(wm_->MotifHints(boxWindow, functions, decorations));
         EXPECT_EQ(functions & (2 | 8 | 16), 0) << "functions " << functions;
         EXPECT_EQ(decorations & (4 | 32 | 64), 0) << "decorations " << decorations;
         EXPECT_EQ(functions & 32, 32) << "no close: " << functions;
         int minW = 0, minH = 0, maxW = 0, maxH = 0;
         EXPECT_TRUE(wm_->SizeHints(boxWindow, minW, minH, maxW, maxH));
         EXPECT_EQ(minW, box->ClientWidth());
         EXPECT_EQ(maxW, box->ClientWidth());
         EXPECT_EQ(minH, box->ClientHeight());
         EXPECT_EQ(maxH, box->ClientHeight());
         // What the manager offers of it.
         for (const char* a : {"MAXIMIZE_HORZ", "MAXIMIZE_VERT", "RESIZE"})
           EXPECT_FALSE(Has(boxActions, a)) << "the box offers " << a << ": " << Joined(boxActions);
         if (!openbox) {
           EXPECT_FALSE(Has(boxActions, "MINIMIZE")) << "the box offers MINIMIZE: " << Joined(boxActions);
         }
         EXPECT_TRUE(Has(boxActions, "CLOSE")) << Joined(boxActions);
         box->SetModalResult(mrOk);
       }},
      {"box closed", [&] { return boxResult == mrOk; }, [] {}},
  });
  timer->Free();
  Application->SetMainForm(savedMain);
  main->Free();
}

INSTANTIATE_TEST_SUITE_P(Managers, X11ManagerStateLayoutTest, ::testing::Values("openbox", "xfwm4", "metacity", "icewm"));
INSTANTIATE_TEST_SUITE_P(Managers, X11ManagerShowTest, ::testing::Values("openbox", "xfwm4", "metacity", "icewm"));

namespace {

// A manager of the test's own that tells a maximise and a restore in the order and at the pace of its
// script (see x11peer::ScriptedManager), on an Xvfb of the test's own.
class X11ScriptedScreen : public ::testing::Test {
protected:
  void SetUp() override {
    server_ = std::make_unique<x11peer::PrivateXServer>(1280, 800, std::string());
    if (server_->Display().empty()) {
      if (!x11peer::PrivateXServer::Installed("")) GTEST_SKIP() << "Xvfb is not installed";
      FAIL() << "no Xvfb of the test's own: " << server_->Error();
    }
    const int normal[4] = {4, 24, 4, 4}, maximised[4] = {0, 20, 0, 0};
    manager_ = std::make_unique<x11peer::ScriptedManager>(server_->Display().c_str(), normal, maximised);
    ASSERT_TRUE(manager_->Ok());
    wm_ = std::make_unique<x11peer::WmPeer>(server_->Display().c_str());
    ASSERT_TRUE(wm_->Ok());
    ASSERT_TRUE(winapi::InstallX11Backend(server_->Display().c_str()));
    units_test::StartCaseUnits();
  }
  void TearDown() override {
    winapi::SetX11PresentObserver(nullptr);
    if (wm_) {
      units_test::FinishCaseUnits();
      winapi::UninstallX11Backend();
    }
    wm_.reset();
    manager_.reset();
    server_.reset();
  }
  bool Until(const std::function<bool()>& done, int ms = 20000) {
    return x11steps::PumpUntil(done, ms);
  }
  // The manager has ended its script and answered a round trip; the program took in what it said.
  bool Settled() { return Until([&] { return manager_->Idle(); }) && wm_->Sync() && Until(winapi::X11BackendSettled); }
  Driver Drive() {
    return Driver{[this](const std::function<bool()>& done) { return Until(done); }, [this] { return Settled(); },
                  server_->Display()};
  }
  bool Maximised(unsigned long w) {
    const std::vector<std::string> state = wm_->State(w);
    return Has(state, "MAXIMIZED_VERT") && Has(state, "MAXIMIZED_HORZ");
  }
  std::unique_ptr<x11peer::PrivateXServer> server_;
  std::unique_ptr<x11peer::ScriptedManager> manager_;
  std::unique_ptr<x11peer::WmPeer> wm_;
};

// The same, with the maximise and the restore in the order and at the pace of the parameter's script.
class X11ScriptedManagerTest : public X11ScriptedScreen, public ::testing::WithParamInterface<const char*> {
protected:
  void SetUp() override {
    X11ScriptedScreen::SetUp();
    if (manager_ && manager_->Ok()) manager_->SetScript(GetParam());
  }
};

}  // namespace

// The state of a maximise comes before its geometry, and its frame may come last: the form waits for the
// manager's geometry (or, maximised again, lays itself out with the frame the manager gave it maximised
// before) and is laid out once, at the manager's size, never at a size it works out with the frame of a
// normal window. A restore goes straight to the normal size.
TEST_P(X11ScriptedManagerTest, AMaximiseWhoseReportsComeApartIsLaidOutOnceAtTheManagersSize) {
  const Driver d{[this](const std::function<bool()>& done) { return Until(done); }, [this] { return Settled(); },
                 server_->Display()};
  const LaidOutForm f = ShowLaidOutForm(*wm_, d);
  ASSERT_NE(f.window, 0u);
  ExpectMaximisesLaidOutOnce(*wm_, f, d);
  EXPECT_EQ(manager_->Answered(), 4);
  f.form->Free();
}

// The manager maximises the form and asks it to close at once, before the maximise's geometry came: the
// form closes maximised (a program keeps the state its window closed in), not in the state it had before.
TEST_P(X11ScriptedManagerTest, AFormMaximisedAndClosedAtOnceClosesMaximised) {
  const Driver d{[this](const std::function<bool()>& done) { return Until(done); }, [this] { return Settled(); },
                 server_->Display()};
  const LaidOutForm f = ShowLaidOutForm(*wm_, d);
  ASSERT_NE(f.window, 0u);
  ASSERT_TRUE(Settled());
  int closes = 0;
  TWindowState closedIn = wsNormal;
  f.form->OnClose = [&](TObject*, TCloseAction&) {
    ++closes;
    closedIn = f.form->WindowState();
  };
  // The program's loop does not run until the manager has told the state and the close is on its way.
  wm_->Maximize(f.window, true);
  const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  auto maximised = [&] {
    const std::vector<std::string> state = wm_->State(f.window);
    return std::find(state.begin(), state.end(), "MAXIMIZED_VERT") != state.end();
  };
  while (!maximised() && std::chrono::steady_clock::now() < due) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(maximised()) << "the manager did not report the maximise";
  wm_->AskToClose(f.window);
  ASSERT_TRUE(Until([&] { return closes > 0; })) << "the close did not reach the form";
  EXPECT_EQ(closedIn, wsMaximized) << "the form closed in the state it had before the maximise";
  EXPECT_EQ(closes, 1);
  f.form->Free();
}

INSTANTIATE_TEST_SUITE_P(Scripts, X11ScriptedManagerTest,
                         ::testing::Values("S300C300E", "S0C0E", "S300E300C", "S40C200E", "S0R300C300E"));

// A busy manager that answers no request for a frame in time, and maps a window shown maximised with its
// maximised frame alone: the frame of the normal state is first told with the restore. The window restored
// goes to the normal rectangle the program gave it, measured with that frame, not with a frame of the
// program's own guessing.
TEST_F(X11ScriptedScreen, AFormShownMaximisedBeforeAnyNormalFrameWasToldIsRestoredToItsWholeNormalRectangle) {
  manager_->AnswerFrameRequestsAfter(3000);
  manager_->HandleRequestsAtOnce();
  manager_->SetScript("S0C0E");
  auto* form = New<TForm>(Application, 0);
  form->SetCaption("No normal frame told");
  form->SetBounds(0, 0, 420, 300);
  form->SetWindowState(wsMaximized);
  form->Show();
  unsigned long w = 0;
  ASSERT_TRUE(Until([&] {
    return (w = wm_->Find("No normal frame told")) != 0 && Maximised(w) && form->WindowState() == wsMaximized;
  }) && Settled());
  ASSERT_TRUE(GiveNormalRectangle(form, RECT{260, 170, 260 + 520, 170 + 380}));
  ASSERT_TRUE(Settled());
  manager_->SetScript("S0C100E");
  wm_->Maximize(w, false);
  EXPECT_TRUE(Until([&] { return !Maximised(w) && form->WindowState() == wsNormal && manager_->Idle(); }));
  ASSERT_TRUE(Settled());
  x11peer::Area frame;
  ASSERT_TRUE(wm_->FrameArea(w, frame));
  EXPECT_EQ(frame.x, 260);
  EXPECT_EQ(frame.y, 170);
  EXPECT_EQ(frame.width, 520);
  EXPECT_EQ(frame.height, 380);
  EXPECT_EQ(form->Left(), 260);
  EXPECT_EQ(form->Top(), 170);
  EXPECT_EQ(form->Width(), 520);
  EXPECT_EQ(form->Height(), 380);
  EXPECT_TRUE(ClientIsTheXWindow(form, w, *wm_));
  form->Free();
}

// The same, with the program moving the restored window before the manager tells the normal frame: the
// program's move stands, the rectangle given while maximised does not come back with the frame.
TEST_F(X11ScriptedScreen, AWindowMovedAfterItsRestoreKeepsTheMoveWhenTheNormalFrameIsTold) {
  manager_->AnswerFrameRequestsAfter(3000);
  manager_->HandleRequestsAtOnce();
  manager_->SetScript("S0C0E");
  auto* form = New<TForm>(Application, 0);
  form->SetCaption("Moved before the frame");
  form->SetBounds(0, 0, 420, 300);
  form->SetWindowState(wsMaximized);
  form->Show();
  unsigned long w = 0;
  ASSERT_TRUE(Until([&] {
    return (w = wm_->Find("Moved before the frame")) != 0 && Maximised(w) && form->WindowState() == wsMaximized;
  }) && Settled());
  ASSERT_TRUE(GiveNormalRectangle(form, RECT{260, 170, 260 + 520, 170 + 380}));
  ASSERT_TRUE(Settled());
  // The frame of the normal state is told only once the test lets the manager go on.
  manager_->SetScript("S0C0H0E");
  wm_->Maximize(w, false);
  ASSERT_TRUE(Until([&] { return !Maximised(w) && form->WindowState() == wsNormal && manager_->Holding(); }));
  ASSERT_TRUE(Until(winapi::X11BackendSettled));
  form->SetBounds(100, 90, 600, 400);
  ASSERT_TRUE(Until(winapi::X11BackendSettled));
  const int clientWidth = form->ClientWidth(), clientHeight = form->ClientHeight();
  manager_->Release();
  ASSERT_TRUE(Settled());
  // (The frame told then is the rectangle's: what the window shows stays, as at any change of the frame.)
  EXPECT_EQ(form->Left(), 100);
  EXPECT_EQ(form->Top(), 90);
  EXPECT_EQ(form->ClientWidth(), clientWidth);
  EXPECT_EQ(form->ClientHeight(), clientHeight);
  form->Free();
}

// openbox sizes a window it maximises within the old frame first, and a busy one sets the state after it:
// the program takes that size in the normal state, and lays itself out and paints at it, before the state
// comes. The restore of that maximise still shows the normal layout from its first frame (the server fills
// the window as the manager sizes it, before the program has read the restore), not a corner of the
// maximised layout.
TEST_F(X11ScriptedScreen, ARestoreOfAMaximiseWhoseSizeCameBeforeItsStateShowsTheNormalLayoutFirst) {
  const LaidOutForm f = ShowLaidOutForm(*wm_, Drive());
  ASSERT_NE(f.window, 0u);
  ASSERT_TRUE(Settled());
  const FormPicture normal = PictureOf(f.form);
  ASSERT_FALSE(normal.pixels.empty());
  manager_->SetScript("W0H0S0C0E");
  wm_->Maximize(f.window, true);
  ASSERT_TRUE(Until([&] { return manager_->Holding() && f.form->ClientWidth() == 1280 && winapi::X11BackendSettled(); }))
      << "the size within the old frame laid out before the state: " << f.form->ClientWidth();
  manager_->Release();
  ASSERT_TRUE(Until([&] { return Maximised(f.window) && f.form->WindowState() == wsMaximized; }) && Settled());
  manager_->SetScript("S0C0E");
  wm_->Maximize(f.window, false);
  // The program's loop does not run until the screen is looked at.
  const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  x11peer::Area shown;
  auto restored = [&] {
    return manager_->Idle() && !Maximised(f.window) && wm_->WindowArea(f.window, shown) && shown.width == normal.width &&
           shown.height == normal.height;
  };
  while (!restored() && std::chrono::steady_clock::now() < due) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(restored()) << "the manager did not restore the window";
  ASSERT_TRUE(wm_->Sync());
  x11peer::Peer look(server_->Display().c_str());
  ASSERT_TRUE(look.Ok());
  const std::vector<uint32_t> first = look.Grab(shown.x, shown.y, shown.width, shown.height);
  int differ = 0;
  for (size_t i = 0; i < first.size() && i < normal.pixels.size(); ++i) differ += (first[i] & 0xFFFFFF) != normal.pixels[i];
  EXPECT_EQ(differ, 0) << "pixels of the restore's first look not the normal layout's";
  if (differ > 0) {
    EXPECT_TRUE(x11peer::SavePng(ArtifactPath("x11-wm-scripted-restore-first-look.png"), first, shown.width, shown.height));
  }
  // And the window stays at its normal rectangle: the size taken in the normal state was the maximise's.
  EXPECT_TRUE(Until([&] { return f.form->WindowState() == wsNormal; }) && Settled());
  EXPECT_EQ(f.form->Left(), f.normal.left);
  EXPECT_EQ(f.form->Top(), f.normal.top);
  EXPECT_EQ(f.form->Width(), f.normal.right - f.normal.left);
  EXPECT_EQ(f.form->Height(), f.normal.bottom - f.normal.top);
  f.form->Free();
}

// openbox tells a restore's geometry (a configure of its own) before it sizes the window, and the program
// may take the restore in between: the window is then shrunk by the server after the program laid it out
// anew. The moment it shrinks the screen shows the normal picture, not the maximised layout's corner: the
// program's loop reads the manager's reports but paints nothing until the screen is looked at.
TEST_F(X11ScriptedScreen, ARestoreToldBeforeTheWindowIsSizedShowsTheNormalPictureAsItShrinks) {
  const LaidOutForm f = ShowLaidOutForm(*wm_, Drive());
  ASSERT_NE(f.window, 0u);
  ASSERT_TRUE(Settled());
  const FormPicture normal = PictureOf(f.form);
  ASSERT_FALSE(normal.pixels.empty());
  manager_->SetScript("S0C0E");
  wm_->Maximize(f.window, true);
  ASSERT_TRUE(Until([&] { return Maximised(f.window) && f.form->WindowState() == wsMaximized; }) && Settled());
  manager_->SetScript("S0T0H0C0E");
  wm_->Maximize(f.window, false);
  const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!manager_->Holding() && std::chrono::steady_clock::now() < due) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(manager_->Holding()) << "the manager did not tell the restore";
  // The reports read and taken in (a look for a message that never comes), no paint made.
  MSG none{};
  while (f.form->WindowState() != wsNormal && std::chrono::steady_clock::now() < due) {
    PeekMessage(&none, nullptr, WM_APP + 0x3F00, WM_APP + 0x3F00, PM_NOREMOVE);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(f.form->WindowState(), wsNormal) << "the restore was not taken in before the window was sized";
  manager_->Release();
  while (!manager_->Idle() && std::chrono::steady_clock::now() < due) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(manager_->Idle());
  ASSERT_TRUE(wm_->Sync());
  x11peer::Area shown;
  ASSERT_TRUE(wm_->WindowArea(f.window, shown));
  ASSERT_EQ(shown.width, normal.width);
  ASSERT_EQ(shown.height, normal.height);
  x11peer::Peer look(server_->Display().c_str());
  ASSERT_TRUE(look.Ok());
  const std::vector<uint32_t> first = look.Grab(shown.x, shown.y, shown.width, shown.height);
  int differ = 0;
  for (size_t i = 0; i < first.size() && i < normal.pixels.size(); ++i) differ += (first[i] & 0xFFFFFF) != normal.pixels[i];
  EXPECT_EQ(differ, 0) << "pixels of the shrunk window not the normal layout's";
  if (differ > 0) {
    EXPECT_TRUE(x11peer::SavePng(ArtifactPath("x11-wm-scripted-told-restore-look.png"), first, shown.width, shown.height));
  }
  ASSERT_TRUE(Settled());
  EXPECT_EQ(f.form->Left(), f.normal.left);
  EXPECT_EQ(f.form->Top(), f.normal.top);
  EXPECT_EQ(f.form->Width(), f.normal.right - f.normal.left);
  EXPECT_EQ(f.form->Height(), f.normal.bottom - f.normal.top);
  EXPECT_TRUE(ScreenShowsFormBuffer(*wm_, server_->Display(), f.form, f.window, &differ)) << differ << " pixels at the end";
  f.form->Free();
}

// openbox tells a restore's geometry before it shrinks the window, and a maximise may follow before the
// program reads the shrink: the server's configure of the shrink is then read with the frame already moved
// for the maximise, and its place is the maximised frame's. The normal rectangle kept for the maximise is
// still the one the window was restored to, and the next restore goes back there.
TEST_F(X11ScriptedScreen, AShrinkReadAfterTheNextMaximiseKeepsTheNormalPlace) {
  const LaidOutForm f = ShowLaidOutForm(*wm_, Drive());
  ASSERT_NE(f.window, 0u);
  ASSERT_TRUE(Settled());
  manager_->SetScript("S0C0E");
  wm_->Maximize(f.window, true);
  ASSERT_TRUE(Until([&] { return Maximised(f.window) && f.form->WindowState() == wsMaximized; }) && Settled());
  // The restore told and taken in by the program; the frame moved back and the window shrunk (the server's
  // configure alone) once the test lets the manager go on.
  manager_->SetScript("S0T0H0M");
  wm_->Maximize(f.window, false);
  const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!manager_->Holding() && std::chrono::steady_clock::now() < due) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(manager_->Holding()) << "the manager did not tell the restore";
  MSG none{};
  while (f.form->WindowState() != wsNormal && std::chrono::steady_clock::now() < due) {
    PeekMessage(&none, nullptr, WM_APP + 0x3F00, WM_APP + 0x3F00, PM_NOREMOVE);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(f.form->WindowState(), wsNormal) << "the restore was not taken in before the window was sized";
  // The shrink and the next maximise, both made before the program reads either.
  manager_->Release();
  while (!manager_->Idle() && std::chrono::steady_clock::now() < due) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(manager_->Idle());
  const int answered = manager_->Answered();
  manager_->SetScript("S0C0E");
  wm_->Maximize(f.window, true);
  while (manager_->Answered() == answered && std::chrono::steady_clock::now() < due)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_GT(manager_->Answered(), answered) << "the manager did not maximise the window";
  ASSERT_TRUE(Until([&] { return Maximised(f.window) && f.form->WindowState() == wsMaximized; }) && Settled());
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  ASSERT_TRUE(GetWindowPlacement(f.form->Handle(), &placement));
  const RECT& kept = placement.rcNormalPosition;
  EXPECT_EQ(kept.left, f.normal.left);
  EXPECT_EQ(kept.top, f.normal.top);
  EXPECT_EQ(kept.right, f.normal.right);
  EXPECT_EQ(kept.bottom, f.normal.bottom);
  manager_->SetScript("S0C0E");
  wm_->Maximize(f.window, false);
  ASSERT_TRUE(Until([&] { return !Maximised(f.window) && f.form->WindowState() == wsNormal; }) && Settled());
  EXPECT_EQ(f.form->Left(), f.normal.left);
  EXPECT_EQ(f.form->Top(), f.normal.top);
  EXPECT_EQ(f.form->Width(), f.normal.right - f.normal.left);
  EXPECT_EQ(f.form->Height(), f.normal.bottom - f.normal.top);
  f.form->Free();
}

// openbox and xfwm4 size a window they maximise within its old frame first, and grow the frame a while later
// (openbox draws it meanwhile). The form takes the maximised size at once, placed where the maximised frame
// puts it (not where the X window is within the old frame: that is where it would be once the program's own
// wait for the manager's geometry ran out), lays itself out and paints while the frame still hides its grown
// part, and the grown part shows the form's picture the moment the frame grows, not the colour the server
// fills a window with: the program's loop does not run from before the frame grows until the screen is
// looked at.
TEST_F(X11ScriptedScreen, AMaximisedFormShowsWholeTheMomentItsFrameGrows) {
  // The state, the window sized in its frame at once, the frame grown and moved once the test lets it.
  manager_->SetScript("S0W0H0C0E");
  const LaidOutForm f = ShowLaidOutForm(*wm_, Drive());
  ASSERT_NE(f.window, 0u);
  ASSERT_TRUE(Settled());
  wm_->Maximize(f.window, true);
  // Laid out at the manager's maximised size where the maximised frame (no borders, a title bar of 20 px)
  // puts it, and that picture put, while the frame is still the old one.
  const bool early = Until([&] {
    const POINT client = f.form->ClientToScreen(POINT{0, 0});
    return manager_->Holding() && f.form->WindowState() == wsMaximized && f.form->ClientWidth() == 1280 &&
           f.form->ClientHeight() == 780 && client.x == 0 && client.y == 20 && winapi::X11BackendSettled();
  });
  const POINT client = f.form->ClientToScreen(POINT{0, 0});
  EXPECT_TRUE(early) << "not laid out before the frame grew: " << f.form->ClientWidth() << "x" << f.form->ClientHeight()
                     << " at " << client.x << "," << client.y;
  manager_->Release();
  const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!manager_->Idle() && std::chrono::steady_clock::now() < due)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(manager_->Idle()) << "the manager did not grow and move the frame within 20 s of being let go on";
  ASSERT_TRUE(wm_->Sync());
  int differ = 0;
  EXPECT_TRUE(ScreenShowsFormBuffer(*wm_, server_->Display(), f.form, f.window, &differ))
      << differ << " pixels not the form's as the frame grew";
  ASSERT_TRUE(Settled());
  EXPECT_EQ(Joined(f.form->MaximizedSizes), "1280x780") << "the sizes the form was laid out at maximised";
  f.form->Free();
}

namespace {
// The value of a window's counter as its first picture of a size is put on the screen.
struct CounterAtPut {
  x11peer::WmPeer* wm = nullptr;
  HWND form = nullptr;
  unsigned long window = 0;
  int width = 0, height = 0;
  std::chrono::steady_clock::time_point asked{};  // when the manager asked
  bool seen = false;
  int64_t value = -1;
  std::chrono::steady_clock::duration after{};  // the put's time since
};
CounterAtPut gCounterAtPut;
void NoteCounterAtPut(HWND window, const RECT&) {
  CounterAtPut& c = gCounterAtPut;
  RECT r{};
  if (c.seen || window != c.form || !GetClientRect(window, &r) || r.right != c.width || r.bottom != c.height) return;
  c.seen = c.wm->SyncCounter(c.window, c.value);
  c.after = std::chrono::steady_clock::now() - c.asked;
}
}  // namespace

// A manager that sizes a window that counts its pictures (_NET_WM_SYNC_REQUEST, as openbox and xfwm4 do
// while a frame is dragged) waits until the counter has the value it asked for before it shows the size or
// gives the next one: the counter takes that value once the size that came after the request is laid out
// and its picture is on the screen, never before (unless the program's own limit for a picture it owes the
// manager, a second, has passed), and with that picture, not later. The size may come a while after the
// request or with it; values past 32 bits are counted too.
TEST_F(X11ScriptedScreen, ASyncRequestIsAnsweredWithThePictureOfTheSizeThatCameAfterIt) {
  const LaidOutForm f = ShowLaidOutForm(*wm_, Drive());
  ASSERT_NE(f.window, 0u);
  f.form->SlowPaintMs = 200;  // each picture of a new size takes a while
  ASSERT_TRUE(Settled());
  int64_t counted = -1;
  ASSERT_TRUE(wm_->SyncCounter(f.window, counted)) << "the window has no counter";
  EXPECT_EQ(counted, 0);
  struct Step {
    int64_t asked;
    int width, height;
    bool sizeLater;  // the program takes the request in before the size comes
  };
  for (const Step& step : {Step{5, 440, 300, true}, Step{(int64_t{1} << 32) + 3, 470, 330, false}}) {
    SCOPED_TRACE(step.asked);
    wm_->SyncRequest(f.window, step.asked);
    const auto asked = std::chrono::steady_clock::now();
    if (step.sizeLater) {
      ASSERT_TRUE(wm_->Sync() && Until(winapi::X11BackendSettled));
      ASSERT_TRUE(wm_->SyncCounter(f.window, counted));
      if (std::chrono::steady_clock::now() - asked < std::chrono::milliseconds(1000)) {
        EXPECT_LT(counted, step.asked) << "the counter took the value before the size came";
      }
    }
    gCounterAtPut = CounterAtPut{wm_.get(), f.form->Handle(), f.window, step.width, step.height, asked};
    winapi::SetX11PresentObserver(&NoteCounterAtPut);
    wm_->MoveResize(f.window, f.normal.left, f.normal.top, step.width, step.height);
    ASSERT_TRUE(wm_->Sync());
    bool early = false, late = false;
    auto when = std::chrono::steady_clock::duration{};
    const bool answered = Until([&] {
      const bool drawn = f.form->ClientWidth() == step.width && f.form->ClientHeight() == step.height &&
                         winapi::X11BackendSettled();
      int64_t value = 0;
      if (!wm_->SyncCounter(f.window, value)) return false;
      if (value >= step.asked) {
        early = !drawn;
        when = std::chrono::steady_clock::now() - asked;
        return true;
      }
      late = late || drawn;
      return false;
    });
    ASSERT_TRUE(answered) << "the counter never took the value";
    winapi::SetX11PresentObserver(nullptr);
    ASSERT_TRUE(wm_->SyncCounter(f.window, counted));
    EXPECT_EQ(counted, step.asked);
    EXPECT_TRUE(gCounterAtPut.seen) << "no picture of the new size was put";
    if (gCounterAtPut.value >= step.asked) {
      EXPECT_GE(gCounterAtPut.after, std::chrono::milliseconds(1000))
          << "the counter had the value before the first picture of the new size was put";
    }
    if (early) {
      EXPECT_GE(when, std::chrono::milliseconds(1000))
          << "the counter took the value before the picture of the new size was on the screen";
    }
    EXPECT_FALSE(late) << "the picture of the new size was on the screen, and the counter did not have the value";
    ASSERT_TRUE(Settled());
    int differ = 0;
    EXPECT_TRUE(ScreenShowsFormBuffer(*wm_, server_->Display(), f.form, f.window, &differ)) << differ;
  }
  f.form->Free();
}

// A manager that sends a maximise's geometry before its state (icewm does, and on a busy machine the program
// takes the geometry in before the state comes): the form, sized to fill the screen in the normal state for
// a moment, keeps the normal rectangle it had before, and a restore right after goes back to it.
TEST_F(X11ScriptedScreen, AMaximiseWhoseGeometryComesBeforeItsStateKeepsTheNormalRectangle) {
  manager_->SetScript("C500S0E");
  const LaidOutForm f = ShowLaidOutForm(*wm_, Drive());
  ASSERT_NE(f.window, 0u);
  TSizeLogForm* form = f.form;
  ASSERT_TRUE(Settled());
  wm_->Maximize(f.window, true);
  ASSERT_TRUE(Until([&] { return Maximised(f.window) && form->WindowState() == wsMaximized && manager_->Idle(); }) &&
              Settled());
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  ASSERT_TRUE(GetWindowPlacement(form->Handle(), &placement));
  const RECT& kept = placement.rcNormalPosition;
  EXPECT_EQ(kept.left, f.normal.left);
  EXPECT_EQ(kept.top, f.normal.top);
  EXPECT_EQ(kept.right, f.normal.right);
  EXPECT_EQ(kept.bottom, f.normal.bottom);
  wm_->Maximize(f.window, false);
  x11peer::Area frame;
  EXPECT_TRUE(Until([&] { return !Maximised(f.window) && form->WindowState() == wsNormal && manager_->Idle(); }));
  ASSERT_TRUE(Settled());
  ASSERT_TRUE(wm_->FrameArea(f.window, frame));
  EXPECT_EQ(form->Left(), f.normal.left);
  EXPECT_EQ(form->Top(), f.normal.top);
  EXPECT_EQ(form->Width(), f.normal.right - f.normal.left);
  EXPECT_EQ(form->Height(), f.normal.bottom - f.normal.top);
  EXPECT_EQ(frame.width, f.normal.right - f.normal.left);
  EXPECT_EQ(frame.height, f.normal.bottom - f.normal.top);
  form->Free();
}

// The maximise's geometry taken in alone before its state came (icewm sends it first, and a busy program
// reads it alone), and no new frame told with the state (icewm keeps the frame's extents): when the state
// comes, the geometry it goes with has come already, and the form is maximised at once, without waiting
// for another.
TEST_F(X11ScriptedScreen, AMaximiseWhoseGeometryWasTakenInBeforeItsStateWaitsForNoOther) {
  manager_->SetScript("C0H0S");
  const LaidOutForm f = ShowLaidOutForm(*wm_, Drive());
  ASSERT_NE(f.window, 0u);
  TSizeLogForm* form = f.form;
  ASSERT_TRUE(Settled());
  const int normalWidth = form->Width();
  wm_->Maximize(f.window, true);
  ASSERT_TRUE(Until([&] { return manager_->Holding() && form->Width() > normalWidth + 100; }))
      << "the form did not take the maximise's geometry in alone";
  ASSERT_EQ(form->WindowState(), wsNormal);
  gGeometryWaits.clear();
  winapi::SetX11GeometryWaitObserver(&NoteGeometryWait);
  manager_->Release();
  const bool maximised = Until([&] { return Maximised(f.window) && form->WindowState() == wsMaximized; });
  winapi::SetX11GeometryWaitObserver(nullptr);
  ASSERT_TRUE(maximised);
  EXPECT_EQ(std::count(gGeometryWaits.begin(), gGeometryWaits.end(), form->Handle()), 0)
      << "the form waited for a geometry that had come";
  ASSERT_TRUE(Settled());
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  ASSERT_TRUE(GetWindowPlacement(form->Handle(), &placement));
  EXPECT_TRUE(SameRect(placement.rcNormalPosition, f.normal));
  form->Free();
}

// A manager that sets the state just after the program read it, in the middle of the program's taking in
// of its reports (here: of a size a pager gave): the program goes on with the state it read, and takes the
// maximise up with the next reports, where the checks that hold a maximise until its geometry see it. The
// form is laid out once maximised, at the manager's size, never at one it worked out with a normal
// window's frame.
TEST_F(X11ScriptedScreen, AStateSetJustAfterTheProgramReadItIsTakenUpWithItsGeometry) {
  // The state at once, the geometry and the frame 300 ms later.
  manager_->SetScript("S300C0E");
  const LaidOutForm f = ShowLaidOutForm(*wm_, Drive());
  ASSERT_NE(f.window, 0u);
  ASSERT_TRUE(Settled());
  f.form->MaximizedSizes.clear();
  x11peer::WmPeer pager(server_->Display().c_str());
  x11peer::AfterNextStateRead(f.window, [&] {
    pager.Maximize(f.window, true);
    const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Has(pager.State(f.window), "MAXIMIZED_VERT") && std::chrono::steady_clock::now() < due)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  });
  // A pager sizes the form: the program reads the state as it takes the new geometry in.
  wm_->MoveResize(f.window, f.normal.left, f.normal.top, 500, 360);
  EXPECT_TRUE(Until([&] { return x11peer::StateReadActed(); })) << "the program read no state";
  EXPECT_TRUE(Until([&] { return f.form->WindowState() == wsMaximized && manager_->Idle(); }));
  ASSERT_TRUE(Settled());
  EXPECT_TRUE(Maximised(f.window));
  EXPECT_EQ(Joined(f.form->MaximizedSizes), "1280x780") << "the sizes the form was laid out at maximised";
  f.form->Free();
}

// A maximise the manager reports while the form still paints the picture of a size it gave just before (a
// picture seconds long) is taken up once that picture is out, and waits for its geometry from then: not
// from when the state came, which would leave the form maximised at the size it had, laid out again when
// the geometry comes.
TEST_F(X11ScriptedScreen, AMaximiseTakenUpLateWaitsForItsGeometryFromThen) {
  const LaidOutForm f = ShowLaidOutForm(*wm_, Drive());
  ASSERT_NE(f.window, 0u);
  TSizeLogForm* form = f.form;
  // Its picture takes about 2.4 s: sixteen windows, each paints for 150 ms (and the loop runs between them).
  for (int i = 0; i < 16; ++i) {
    auto* part = New<TPanel>(form);
    part->SetBounds(8 + 24 * i, 8, 20, 20);
    part->SetParent(f.panel);
    auto* box = New<TPaintBox>(form);
    box->SetAlign(alClient);
    box->SetParent(part);
    box->OnPaint = [](TObject*) { std::this_thread::sleep_for(std::chrono::milliseconds(150)); };
  }
  ASSERT_TRUE(Settled());
  // The manager sizes the form, and maximises it as soon as the form has laid itself out at that size (its
  // picture still to paint); the maximise's geometry comes 3 s after its state.
  manager_->SetScript("S3000C0E");
  bool asked = false;
  form->OnResize = [&](TObject*) {
    if (asked || form->ClientWidth() != 500 || form->ClientHeight() != 360) return;
    asked = true;
    wm_->Maximize(f.window, true);
  };
  form->MaximizedSizes.clear();
  wm_->MoveResize(f.window, f.normal.left, f.normal.top, 500, 360);
  EXPECT_TRUE(Until([&] { return asked && Maximised(f.window) && form->WindowState() == wsMaximized && manager_->Idle(); }));
  form->OnResize = nullptr;
  ASSERT_TRUE(Settled());
  EXPECT_EQ(Joined(form->MaximizedSizes), "1280x780") << "the sizes the form was laid out at maximised";
  form->Free();
}

// A restore whose geometry the manager reports a while after its state takes the form to the normal place
// the program gave it while it was maximised: the form's own move comes after the manager's geometry of
// the restore, which would undo it otherwise (a manager that carries the program's requests out at once, as
// openbox does, keeps a maximised window where it is, and restores it to the place it kept).
TEST_F(X11ScriptedScreen, ARestoreReportedInTwoStepsEndsAtTheNormalPlaceTheProgramGave) {
  manager_->HandleRequestsAtOnce();
  manager_->SetScript("S0C0E");
  const LaidOutForm f = ShowLaidOutForm(*wm_, Drive());
  ASSERT_NE(f.window, 0u);
  TSizeLogForm* form = f.form;
  wm_->Maximize(f.window, true);
  ASSERT_TRUE(Until([&] { return Maximised(f.window) && form->WindowState() == wsMaximized; }) && Settled());
  ASSERT_TRUE(GiveNormalRectangle(form, RECT{300, 200, 300 + 520, 200 + 380}));
  ASSERT_TRUE(Settled());
  manager_->SetScript("S400C0E");
  wm_->Maximize(f.window, false);
  x11peer::Area frame;
  EXPECT_TRUE(Until([&] { return !Maximised(f.window) && form->WindowState() == wsNormal && manager_->Idle(); }));
  ASSERT_TRUE(Settled());
  ASSERT_TRUE(wm_->FrameArea(f.window, frame));
  EXPECT_EQ(frame.x, 300);
  EXPECT_EQ(frame.y, 200);
  EXPECT_EQ(form->Left(), 300);
  EXPECT_EQ(form->Top(), 200);
  EXPECT_EQ(form->Width(), 520);
  EXPECT_EQ(form->Height(), 380);
  form->Free();
}

// A form shown maximised whose normal rectangle the program changed while it was maximised (another place,
// another size), restored by a manager that reports the geometry of the restore a while after its state (and
// keeps the geometry it took the window with as the normal one): the form waits for that geometry, and its
// own move to the new rectangle comes after it, not undone by it.
TEST_F(X11ScriptedScreen, AFormShownMaximisedAndGivenAnotherNormalRectangleGoesThereAtItsFirstRestore) {
  manager_->HandleRequestsAtOnce();
  for (const RECT& normal : {RECT{300, 200, 300 + 520, 200 + 380}, RECT{160, 120, 160 + 600, 120 + 420}}) {
    SCOPED_TRACE("to " + std::to_string(normal.left) + "," + std::to_string(normal.top) + " " +
                 std::to_string(normal.right - normal.left) + "x" + std::to_string(normal.bottom - normal.top));
    manager_->SetScript("S0C0E");
    auto* form = New<TForm>(Application, 0);
    form->SetCaption("Given another rectangle");
    form->SetBounds(160, 120, 520, 380);
    form->SetWindowState(wsMaximized);
    form->Show();
    unsigned long w = 0;
    ASSERT_TRUE(Until([&] {
      return (w = wm_->Find("Given another rectangle")) != 0 && Maximised(w) && form->WindowState() == wsMaximized;
    }) && Settled());
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    ASSERT_TRUE(GetWindowPlacement(form->Handle(), &placement));
    placement.rcNormalPosition = normal;
    placement.showCmd = SW_SHOWMAXIMIZED;
    ASSERT_TRUE(SetWindowPlacement(form->Handle(), &placement));
    ASSERT_TRUE(Settled());
    manager_->SetScript("S400C0E");
    wm_->Maximize(w, false);
    EXPECT_TRUE(Until([&] { return !Maximised(w) && form->WindowState() == wsNormal && manager_->Idle(); }));
    ASSERT_TRUE(Settled());
    x11peer::Area frame;
    ASSERT_TRUE(wm_->FrameArea(w, frame));
    EXPECT_EQ(frame.x, normal.left);
    EXPECT_EQ(frame.y, normal.top);
    EXPECT_EQ(form->Left(), normal.left);
    EXPECT_EQ(form->Top(), normal.top);
    EXPECT_EQ(form->Width(), normal.right - normal.left);
    EXPECT_EQ(form->Height(), normal.bottom - normal.top);
    form->Free();
    ASSERT_TRUE(Until([&] { return wm_->Find("Given another rectangle") == 0; }));
  }
}

// A form shown maximised and restored for the first time goes to the rectangle it was mapped with at once,
// and stays there when the manager's own geometry of the restore comes a while later a border's width away
// (a manager that placed the normal geometry with the maximised frame, as xfwm4 does): the window's move
// comes after the manager's, as it does when the window waits for that geometry.
TEST_F(X11ScriptedScreen, AFormShownMaximisedStaysAtItsNormalRectangleWhenTheManagersRestoreComesLaterElsewhere) {
  manager_->HandleRequestsAtOnce();
  manager_->KeepMappedMaximisedOffBy(-4, -4);
  manager_->SetScript("S0C0E");
  auto* form = New<TForm>(Application, 0);
  form->SetCaption("Restored before the manager placed it");
  form->SetBounds(160, 120, 520, 380);
  form->SetWindowState(wsMaximized);
  form->Show();
  unsigned long w = 0;
  ASSERT_TRUE(Until([&] {
    return (w = wm_->Find("Restored before the manager placed it")) != 0 && Maximised(w) &&
           form->WindowState() == wsMaximized;
  }) && Settled());
  manager_->SetScript("S400C0E");
  wm_->Maximize(w, false);
  EXPECT_TRUE(Until([&] { return !Maximised(w) && form->WindowState() == wsNormal && manager_->Idle(); }));
  ASSERT_TRUE(Settled());
  x11peer::Area frame;
  ASSERT_TRUE(wm_->FrameArea(w, frame));
  EXPECT_EQ(frame.x, 160);
  EXPECT_EQ(frame.y, 120);
  EXPECT_EQ(form->Left(), 160);
  EXPECT_EQ(form->Top(), 120);
  EXPECT_EQ(form->Width(), 520);
  EXPECT_EQ(form->Height(), 380);
  form->Free();
}

// A maximise laid out from its state (the maximised frame known from before) whose picture goes out before
// the manager's geometry is taken in (it takes long to paint, and the window grew meanwhile): the whole
// picture is put once the geometry is taken in, and nothing of the window stays as the server filled it.
TEST_F(X11ScriptedScreen, AMaximisePaintedBeforeItsGeometryIsTakenInShowsWhole) {
  // The geometry of a maximise comes 100 ms after its state.
  manager_->SetScript("S100C0E");
  const LaidOutForm f = ShowLaidOutForm(*wm_, Drive());
  ASSERT_NE(f.window, 0u);
  TSizeLogForm* form = f.form;
  auto maximise = [&](bool on) {
    wm_->Maximize(f.window, on);
    return Until([&] {
             return Maximised(f.window) == on && form->WindowState() == (on ? wsMaximized : wsNormal) &&
                    manager_->Idle();
           }) &&
           Settled();
  };
  ASSERT_TRUE(maximise(true) && maximise(false)) << "the frame it has maximised, learnt";
  MakePaintSlow(f);
  ASSERT_TRUE(Settled());
  ASSERT_TRUE(maximise(true));
  int differ = 0;
  EXPECT_TRUE(ScreenShowsFormBuffer(*wm_, server_->Display(), form, f.window, &differ))
      << differ << " pixels not the form's";
  form->Free();
}

// A dialog minimised with the message box over it, brought back by the manager box first (the box takes the
// keyboard, and the dialog comes back a moment later without it): the box, which keeps the dialog disabled,
// stays the active window, not the dialog brought back under it.
TEST_F(X11ScriptedScreen, ADialogBroughtBackAfterItsMessageBoxLeavesTheBoxActive) {
  manager_->RestoreTransientsFirst(300);
  auto* main = New<TForm>(Application, 0);
  main->SetCaption("Main of the box");
  main->SetBounds(40, 40, 600, 450);
  TCustomForm* savedMain = Application->MainForm();
  Application->SetMainForm(main);
  auto* dialog = New<TForm>(Application, 0);
  dialog->SetCaption("The dialog under the box");
  dialog->SetBorderStyle(bsDialog);
  dialog->SetBounds(200, 150, 360, 220);
  TCustomForm* box = nullptr;
  unsigned long dialogWindow = 0, boxWindow = 0;
  auto later = [](std::function<void()> what) {
    auto* timer = New<TTimer>(Application);
    timer->SetInterval(1);
    timer->SetOnTimer([timer, what](TObject*) {
      timer->SetEnabled(false);
      what();
    });
  };
  int boxResult = -1;
  bool synced = false;
  x11steps::RunSteps({
      {"main window framed", [&] { return main->Visible() && FramedNow(*wm_, main) != 0; },
       [&] { later([&] { dialog->ShowModal(); }); }},
      {"dialog framed", [&] { return dialog->Visible() && (dialogWindow = FramedNow(*wm_, dialog)) != 0; },
       [&] { later([&] { boxResult = MessageDlg("Пароль успешно изменен!", mtInformation, TMsgDlgButtons{mbOK}, 0); }); }},
      {"box framed",
       [&] {
         box = Screen->ActiveForm() != dialog && Screen->ActiveForm() != main ? Screen->ActiveForm() : nullptr;
         return box && (boxWindow = FramedNow(*wm_, box)) != 0;
       },
       [&] { wm_->Minimize(dialogWindow); }},
      {"dialog and box minimised",
       [&] { return wm_->WmState(dialogWindow) == 3 && wm_->WmState(boxWindow) == 3 && dialog->WindowState() == wsMinimized; },
       [&] { wm_->Activate(dialogWindow); }},
      {"both back", [&] { return wm_->WmState(dialogWindow) == 1 && wm_->WmState(boxWindow) == 1 && manager_->Idle(); },
       [] {}},
      // Whatever else the manager does of it has been done, and the program took it in.
      {"settled", [&] { return (synced = synced || wm_->Sync()) && winapi::X11BackendSettled(); },
       [&] {
         EXPECT_EQ(dialog->WindowState(), wsNormal);
         EXPECT_EQ(GetActiveWindow(), box->Handle()) << "the dialog under the box was made active";
         box->SetModalResult(mrOk);
       }},
      {"box closed", [&] { return boxResult == mrOk; }, [&] { dialog->SetModalResult(mrCancel); }},
      {"dialog closed", [&] { return !dialog->Visible(); }, [] {}},
  });
  dialog->Free();
  Application->SetMainForm(savedMain);
  main->Free();
}

// One manager ends and, a moment later, another takes the windows over (a manager replaced on a busy
// machine, the screen unmanaged meanwhile): a form at its least size shows the client it showed under the
// first, grown only to the least size the second is told, not a client measured with a frame of its own
// making while no manager ran.
// The second manager answers the program's question for the frame it gives at once, or only after the
// program stopped waiting for the answer (busy as it takes over); the form keeps its client either way.
class X11ManagersInTurnTest : public ::testing::TestWithParam<int> {};

TEST_P(X11ManagersInTurnTest, AFormAtItsLeastSizeKeepsItsClientThroughAScreenLeftUnmanagedAMoment) {
  x11peer::PrivateXServer server(1280, 800, std::string());
  if (server.Display().empty()) {
    if (!x11peer::PrivateXServer::Installed("")) GTEST_SKIP() << "Xvfb is not installed";
    FAIL() << "no Xvfb of the test's own: " << server.Error();
  }
  const int tall[4] = {0, 37, 0, 0}, bordered[4] = {5, 29, 5, 5};
  auto first = std::make_unique<x11peer::ScriptedManager>(server.Display().c_str(), tall, tall);
  ASSERT_TRUE(first->Ok());
  x11peer::WmPeer wm(server.Display().c_str());
  ASSERT_TRUE(wm.Ok());
  ASSERT_TRUE(winapi::InstallX11Backend(server.Display().c_str()));
  units_test::StartCaseUnits();
  auto settled = [&] { return wm.Sync() && x11steps::PumpUntil(winapi::X11BackendSettled, 20000); };
  auto* form = New<TForm>(Application);
  form->SetCaption("Least size");
  form->Constraints()->SetMinWidth(400);
  form->Constraints()->SetMinHeight(300);
  form->SetBounds(100, 80, 400, 300);
  form->Show();
  unsigned long w = 0;
  EXPECT_TRUE(x11steps::PumpUntil([&] {
    int l = 0, t = 0, r = 0, b = 0;
    return (w = wm.Find("Least size")) != 0 && wm.FrameExtents(w, l, t, r, b) && t == 37 && form->ClientHeight() == 263;
  }, 20000)) << form->ClientWidth() << "x" << form->ClientHeight();
  ASSERT_TRUE(settled());
  EXPECT_EQ(form->ClientWidth(), 400);

  first.reset();  // the screen without a manager, and the program runs meanwhile
  // The program measures the form with a frame of its own then (the least size holds it up).
  ASSERT_TRUE(x11steps::PumpUntil([&] { return form->ClientHeight() != 263; }, 20000)) << "the manager's end not seen";
  ASSERT_TRUE(x11steps::PumpUntil(winapi::X11BackendSettled, 20000));
  x11peer::ScriptedManager second(server.Display().c_str(), bordered, bordered);
  ASSERT_TRUE(second.Ok());
  second.AnswerFrameRequestsAfter(GetParam());
  x11peer::Area shown;
  EXPECT_TRUE(x11steps::PumpUntil([&] {
    int l = 0, t = 0, r = 0, b = 0;
    return wm.FrameExtents(w, l, t, r, b) && t == 29 && wm.WindowArea(w, shown) && shown.width == 400 &&
           shown.height == 266 && form->ClientWidth() == 400 && form->ClientHeight() == 266;
  }, 20000)) << "client " << form->ClientWidth() << "x" << form->ClientHeight() << ", shown " << shown.width << "x"
             << shown.height;
  ASSERT_TRUE(settled());
  EXPECT_EQ(form->ClientWidth(), 400);
  EXPECT_EQ(form->ClientHeight(), 266);
  form->Free();
  units_test::FinishCaseUnits();
  winapi::UninstallX11Backend();
}

// A form maximised under one manager and restored under the next, which answers the program's questions
// about frames late (busy as it takes over) and gives a maximised window the frame of a normal one (so that
// no report of a new frame comes with the restore): the form comes back at the client it had, around the
// new manager's frame, once that manager has told it.
TEST_P(X11ManagersInTurnTest, AFormMaximisedUnderOneManagerComesBackAtItsOwnClientUnderASlowNext) {
  x11peer::PrivateXServer server(1280, 800, std::string());
  if (server.Display().empty()) {
    if (!x11peer::PrivateXServer::Installed("")) GTEST_SKIP() << "Xvfb is not installed";
    FAIL() << "no Xvfb of the test's own: " << server.Error();
  }
  const int thin[4] = {1, 20, 1, 5}, thinMaximised[4] = {0, 19, 0, 0}, bordered[4] = {5, 29, 5, 5};
  auto first = std::make_unique<x11peer::ScriptedManager>(server.Display().c_str(), thin, thinMaximised);
  ASSERT_TRUE(first->Ok());
  x11peer::WmPeer wm(server.Display().c_str());
  ASSERT_TRUE(wm.Ok());
  ASSERT_TRUE(winapi::InstallX11Backend(server.Display().c_str()));
  units_test::StartCaseUnits();
  auto settled = [&] { return wm.Sync() && x11steps::PumpUntil(winapi::X11BackendSettled, 20000); };
  auto* form = New<TForm>(Application);
  form->SetCaption("Maximised in turn");
  form->SetBounds(60, 50, 640, 480);
  form->Show();
  unsigned long w = 0;
  x11peer::Area normal;
  ASSERT_TRUE(x11steps::PumpUntil([&] {
    return (w = wm.Find("Maximised in turn")) != 0 && wm.FrameAgrees(w) && wm.WindowArea(w, normal) &&
           form->ClientWidth() == normal.width && form->ClientHeight() == normal.height;
  }, 20000));
  ASSERT_TRUE(settled());
  ASSERT_TRUE(wm.WindowArea(w, normal));
  auto maximised = [&] {
    const std::vector<std::string> state = wm.State(w);
    return Has(state, "MAXIMIZED_VERT") && Has(state, "MAXIMIZED_HORZ");
  };
  wm.Maximize(w, true);
  ASSERT_TRUE(x11steps::PumpUntil([&] { return form->WindowState() == wsMaximized && maximised() && wm.FrameAgrees(w); },
                                  20000));
  ASSERT_TRUE(settled());

  first.reset();
  ASSERT_TRUE(x11steps::PumpUntil(winapi::X11BackendSettled, 20000));
  x11peer::ScriptedManager second(server.Display().c_str(), bordered, bordered, GetParam());
  ASSERT_TRUE(second.Ok());
  second.SetScript("SC");
  ASSERT_TRUE(x11steps::PumpUntil([&] {
    int l = 0, t = 0, r = 0, b = 0;
    return wm.FrameExtents(w, l, t, r, b) && t == 29 && wm.FrameAgrees(w) && maximised() &&
           form->WindowState() == wsMaximized;
  }, 20000)) << "maximised under the next: the form " << (form->WindowState() == wsMaximized ? "maximised" : "not maximised")
             << ", the manager's state " << (maximised() ? "maximised" : "not maximised") << ", the frame "
             << (wm.FrameAgrees(w) ? "agrees" : "does not agree");
  ASSERT_TRUE(settled());
  wm.Maximize(w, false);
  x11peer::Area shown;
  EXPECT_TRUE(x11steps::PumpUntil([&] {
    return !maximised() && form->WindowState() == wsNormal && wm.FrameAgrees(w) && wm.WindowArea(w, shown) &&
           shown.width == normal.width && shown.height == normal.height && form->ClientWidth() == normal.width &&
           form->ClientHeight() == normal.height;
  }, 20000)) << "client " << form->ClientWidth() << "x" << form->ClientHeight() << ", shown " << shown.width << "x"
             << shown.height << ", for " << normal.width << "x" << normal.height;
  ASSERT_TRUE(settled());
  ASSERT_TRUE(wm.WindowArea(w, shown));
  EXPECT_EQ(shown.width, normal.width);
  EXPECT_EQ(shown.height, normal.height);
  EXPECT_EQ(form->ClientWidth(), normal.width);
  EXPECT_EQ(form->ClientHeight(), normal.height);
  form->Free();
  units_test::FinishCaseUnits();
  winapi::UninstallX11Backend();
}

// A form hidden while one manager leaves and the next takes over, which may answer the program's questions
// about frames late: the form keeps its client, around the new manager's frame, before it is shown again
// (a dialog closed and opened again), and its X window shows that client from the first.
TEST_P(X11ManagersInTurnTest, AFormHiddenWhileTheManagerChangesComesBackAtItsOwnClient) {
  x11peer::PrivateXServer server(1280, 800, std::string());
  if (server.Display().empty()) {
    if (!x11peer::PrivateXServer::Installed("")) GTEST_SKIP() << "Xvfb is not installed";
    FAIL() << "no Xvfb of the test's own: " << server.Error();
  }
  const int thin[4] = {1, 20, 1, 5}, bordered[4] = {5, 29, 5, 5};
  auto first = std::make_unique<x11peer::ScriptedManager>(server.Display().c_str(), thin, thin);
  ASSERT_TRUE(first->Ok());
  x11peer::WmPeer wm(server.Display().c_str());
  ASSERT_TRUE(wm.Ok());
  ASSERT_TRUE(winapi::InstallX11Backend(server.Display().c_str()));
  units_test::StartCaseUnits();
  auto settled = [&] { return wm.Sync() && x11steps::PumpUntil(winapi::X11BackendSettled, 20000); };
  auto* form = New<TForm>(Application);
  form->SetCaption("Hidden in turn");
  form->SetBounds(60, 50, 400, 300);
  form->SetClientWidth(300);
  form->SetClientHeight(200);
  form->Show();
  unsigned long w = 0;
  ASSERT_TRUE(x11steps::PumpUntil([&] {
    int l = 0, t = 0, r = 0, b = 0;
    return (w = wm.Find("Hidden in turn")) != 0 && wm.FrameExtents(w, l, t, r, b) && t == 20 && wm.FrameAgrees(w) &&
           form->ClientWidth() == 300 && form->ClientHeight() == 200;
  }, 20000)) << "client " << form->ClientWidth() << "x" << form->ClientHeight();
  ASSERT_TRUE(settled());
  form->Hide();
  ASSERT_TRUE(settled());

  first.reset();
  ASSERT_TRUE(x11steps::PumpUntil(winapi::X11BackendSettled, 20000));
  x11peer::ScriptedManager second(server.Display().c_str(), bordered, bordered, GetParam());
  ASSERT_TRUE(second.Ok());
  // Off the screen, the form takes the new manager's frame around its client once the manager told it.
  EXPECT_TRUE(x11steps::PumpUntil([&] {
    return form->Width() == 310 && form->Height() == 234 && form->ClientWidth() == 300 && form->ClientHeight() == 200;
  }, 20000)) << "hidden: " << form->Width() << "x" << form->Height() << ", client " << form->ClientWidth() << "x"
             << form->ClientHeight();
  ASSERT_TRUE(settled());
  form->Show();
  x11peer::Area shown;
  ASSERT_TRUE(x11steps::PumpUntil([&] {
    int l = 0, t = 0, r = 0, b = 0;
    return wm.FrameExtents(w, l, t, r, b) && t == 29 && wm.FrameAgrees(w) && wm.WindowArea(w, shown);
  }, 20000));
  EXPECT_EQ(shown.width, 300);
  EXPECT_EQ(shown.height, 200);
  ASSERT_TRUE(settled());
  ASSERT_TRUE(wm.WindowArea(w, shown));
  EXPECT_EQ(shown.width, 300);
  EXPECT_EQ(shown.height, 200);
  EXPECT_EQ(form->ClientWidth(), 300);
  EXPECT_EQ(form->ClientHeight(), 200);
  form->Free();
  units_test::FinishCaseUnits();
  winapi::UninstallX11Backend();
}

INSTANTIATE_TEST_SUITE_P(FrameAnswers, X11ManagersInTurnTest, ::testing::Values(0, 3000));

namespace {

// A form hidden and shown again, under each manager.
class X11ManagerReshowTest : public X11ManagerStateLayoutTest {
protected:
  // The corner of the form's frame on the screen, by the manager's own account: where its X window is less
  // the frame the manager reports, and the outermost window the manager put it in. False while the form is
  // not framed on the screen, or the two disagree.
  bool FrameCorner(TCustomForm* form, POINT& corner, unsigned long* window = nullptr) {
    const unsigned long w = wm_->Find(form->Caption());
    int l = 0, t = 0, r = 0, b = 0;
    x11peer::Area client, frame;
    if (!w || !wm_->FrameExtents(w, l, t, r, b) || !wm_->WindowArea(w, client) || !wm_->FrameArea(w, frame)) return false;
    if (client.x - l != frame.x || client.y - t != frame.y) return false;
    corner = POINT{frame.x, frame.y};
    if (window) *window = w;
    return true;
  }
  // Shows the form and waits until the manager framed it and the form's Left and Top are its frame's corner.
  bool ShownFramed(TCustomForm* form, POINT& corner, unsigned long* window = nullptr) {
    form->Show();
    return Until([&] { return FrameCorner(form, corner, window) && form->Left() == corner.x && form->Top() == corner.y; });
  }
};

}  // namespace

// A dialog made once and shown again and again (the program's dialogs are made at its start), or a window
// closed and opened again, comes back exactly where it was: its Left and Top and its frame's corner on the
// screen are those of its first showing, also when the user moved it before it was hidden.
TEST_P(X11ManagerReshowTest, AFormHiddenAndShownAgainComesBackWhereItWas) {
  auto* main = New<TForm>(Application, 0);
  main->SetCaption("Owner of the shown again");
  main->SetBounds(20, 20, 300, 200);
  TCustomForm* savedMain = Application->MainForm();
  Application->SetMainForm(main);
  main->Show();
  struct Case {
    const char* caption;
    TBorderStyle style;
    TPosition position;
    bool movedByTheUser;
  };
  const Case cases[] = {
      {"Centred dialog", bsDialog, poDesktopCenter, false},
      {"Placed sizeable", bsSizeable, poDesigned, false},
      {"Moved dialog", bsDialog, poDesktopCenter, true},
      {"Moved sizeable", bsSizeable, poDesigned, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    auto* form = New<TForm>(Application, 0);
    form->SetCaption(c.caption);
    form->SetBorderStyle(c.style);
    form->SetBounds(140, 110, 300, 160);
    form->SetPosition(c.position);
    POINT first{}, corner{};
    unsigned long w = 0;
    ASSERT_TRUE(ShownFramed(form, first, &w)) << form->Left() << "," << form->Top();
    if (c.movedByTheUser) {
      // Where the user puts it, by the frame's corner: the manager moves it.
      const POINT to{first.x + 130, first.y - 70};
      wm_->MoveResize(w, to.x, to.y, form->ClientWidth(), form->ClientHeight());
      ASSERT_TRUE(Until([&] { return FrameCorner(form, corner) && corner.x == to.x && corner.y == to.y &&
                                     form->Left() == to.x && form->Top() == to.y; }))
          << "moved: form " << form->Left() << "," << form->Top() << ", frame " << corner.x << "," << corner.y;
      first = to;
    }
    const int32_t width = form->Width(), height = form->Height();
    for (int again = 1; again <= 3; ++again) {
      form->Hide();
      ASSERT_TRUE(Until([&] { return wm_->Find(c.caption) == 0; })) << "hidden " << again;
      EXPECT_TRUE(Settled()) << "whatever the manager says of a window it let go";
      EXPECT_EQ(form->Left(), first.x) << "hidden " << again;
      EXPECT_EQ(form->Top(), first.y) << "hidden " << again;
      ASSERT_TRUE(ShownFramed(form, corner)) << "shown again " << again << ": form " << form->Left() << "," << form->Top();
      EXPECT_TRUE(Settled()) << "and what it says after";
      EXPECT_TRUE(FrameCorner(form, corner));
      EXPECT_EQ(corner.x, first.x) << "shown again " << again;
      EXPECT_EQ(corner.y, first.y) << "shown again " << again;
      EXPECT_EQ(form->Left(), first.x) << "shown again " << again;
      EXPECT_EQ(form->Top(), first.y) << "shown again " << again;
      EXPECT_EQ(form->Width(), width) << "shown again " << again;
      EXPECT_EQ(form->Height(), height) << "shown again " << again;
    }
    form->Free();
  }
  Application->SetMainForm(savedMain);
  main->Free();
}

INSTANTIATE_TEST_SUITE_P(Managers, X11ManagerReshowTest, ::testing::Values("openbox", "xfwm4", "metacity", "icewm"));

namespace {

// The program starts on a screen no manager runs on yet (one started after the program, or slow to come
// up as the session starts), and the manager named comes then.
class X11ManagerComesLateTest : public ::testing::TestWithParam<const char*> {
protected:
  void SetUp() override {
    server_ = std::make_unique<x11peer::PrivateXServer>(1280, 800, std::string());
    if (server_->Display().empty()) {
      if (!x11peer::PrivateXServer::Installed(GetParam())) GTEST_SKIP() << "Xvfb or " << GetParam() << " is not installed";
      FAIL() << "no Xvfb of the test's own: " << server_->Error();
    }
    wm_ = std::make_unique<x11peer::WmPeer>(server_->Display().c_str());
    ASSERT_TRUE(wm_->Ok());
    ASSERT_TRUE(winapi::InstallX11Backend(server_->Display().c_str()));
    units_test::StartCaseUnits();
  }
  void TearDown() override {
    if (wm_) {
      units_test::FinishCaseUnits();
      winapi::UninstallX11Backend();
    }
    wm_.reset();
    server_.reset();
  }
  bool Until(const std::function<bool()>& done, int ms = 20000) { return x11steps::PumpUntil(done, ms); }
  bool Settled() { return wm_->Sync() && Until(winapi::X11BackendSettled); }
  std::unique_ptr<x11peer::PrivateXServer> server_;
  std::unique_ptr<x11peer::WmPeer> wm_;
};

}  // namespace

// A window the user may size whose whole size the program gave before a manager ran (the size it had at the
// program's last end, restored) keeps that whole size under the frame of the manager that comes, as it
// would with that frame known from the start: measured meanwhile with a frame of the program's guessing, it
// kept the client of the guess, its whole size changed by the difference, and the program stored that as
// its size at its end (a 640x480 window came back at 642x487 after a start under xfwm4 and one under
// openbox). A dialog keeps its client, its design.
TEST_P(X11ManagerComesLateTest, AWindowSizedBeforeTheManagerCameKeepsItsWholeSizeADialogItsClient) {
  auto* form = New<TForm>(Application, 0);
  form->SetCaption("Sized before the manager");
  form->Constraints()->SetMinWidth(640);
  form->Constraints()->SetMinHeight(480);
  form->SetBounds(100, 60, 642, 505);
  form->Show();
  auto* dialog = New<TForm>(Application, 0);
  dialog->SetCaption("Designed before the manager");
  dialog->SetBorderStyle(bsDialog);
  dialog->SetBounds(300, 200, 300, 160);
  dialog->SetClientWidth(297);
  dialog->SetClientHeight(137);
  dialog->Show();
  unsigned long formWindow = 0, dialogWindow = 0;
  ASSERT_TRUE(Until([&] {
    return (formWindow = wm_->Find(form->Caption())) != 0 && (dialogWindow = wm_->Find(dialog->Caption())) != 0;
  }));
  ASSERT_TRUE(Until(winapi::X11BackendSettled));  // (no manager to make a round trip with yet)
  ASSERT_TRUE(server_->ReplaceManager(GetParam())) << GetParam() << " did not come: " << server_->Error();
  int l = 0, t = 0, r = 0, b = 0;
  x11peer::Area formArea, dialogArea;
  EXPECT_TRUE(Until([&] {
    return wm_->FrameAgrees(formWindow) && wm_->FrameAgrees(dialogWindow) && wm_->FrameExtents(formWindow, l, t, r, b) &&
           t > 0 && wm_->WindowArea(formWindow, formArea) && wm_->WindowArea(dialogWindow, dialogArea) &&
           form->ClientWidth() == formArea.width && form->ClientHeight() == formArea.height &&
           form->Width() == 642 && form->Height() == 505;
  })) << GetParam() << ": the form " << form->Width() << "x" << form->Height() << ", its client " << form->ClientWidth()
      << "x" << form->ClientHeight() << ", its X window " << formArea.width << "x" << formArea.height;
  EXPECT_TRUE(Settled());
  EXPECT_EQ(form->Width(), 642);
  EXPECT_EQ(form->Height(), 505);
  EXPECT_EQ(form->ClientWidth(), 642 - l - r);
  EXPECT_EQ(form->ClientHeight(), 505 - t - b);
  EXPECT_EQ(formArea.width, form->ClientWidth());
  EXPECT_EQ(formArea.height, form->ClientHeight());
  EXPECT_EQ(dialog->ClientWidth(), 297);
  EXPECT_EQ(dialog->ClientHeight(), 137);
  EXPECT_EQ(dialogArea.width, 297);
  EXPECT_EQ(dialogArea.height, 137);
  dialog->Free();
  form->Free();
}

INSTANTIATE_TEST_SUITE_P(Managers, X11ManagerComesLateTest, ::testing::Values("openbox", "xfwm4", "metacity", "icewm"));

namespace {

// One manager replaced by another while the program runs ("metacity>xfwm4": metacity first).
class X11ManagerReplacedTest : public X11ManagerStateLayoutTest {
protected:
  std::string Second() const {
    const std::string p = GetParam();
    return p.substr(p.find('>') + 1);
  }
};

}  // namespace

// The test's own round trip with the manager (Settled) is answered from the moment the new manager names
// its window on the root, though a manager still starting then drops what is asked of it (openbox).
TEST_P(X11ManagerReplacedTest, ARoundTripWithTheNextManagerIsAnsweredFromTheMomentItNamesItsWindow) {
  const unsigned long before = wm_->ManagerWindow();
  ASSERT_NE(before, 0u);
  std::atomic<bool> replaced{false}, done{false};
  std::thread replacing([&] {
    replaced = server_->ReplaceManager(Second());
    done = true;
  });
  unsigned long now = 0;
  const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!done && ((now = wm_->ManagerWindow()) == 0 || now == before) && std::chrono::steady_clock::now() < due)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (now == 0 || now == before) now = wm_->ManagerWindow();  // (named by the time the replacement ended)
  const bool named = now != 0 && now != before;
  const bool answered = named && wm_->Sync();
  replacing.join();
  ASSERT_TRUE(replaced) << Second() << " did not take over: " << server_->Error();
  ASSERT_TRUE(named) << Second() << " named no window of its own";
  EXPECT_TRUE(answered) << Second() << " did not answer";
}

// A dialog made and shown under one manager, and shown again after another took over, comes out at its
// designed client under the new manager's frame at every showing (a manager that ends takes its
// announcement with it before the next one comes: the window is measured with the frame it has meanwhile);
// a window on the screen while the managers change keeps the client it shows.
TEST_P(X11ManagerReplacedTest, AFormMadeUnderOneManagerKeepsItsClientUnderTheNext) {
  auto* main = New<TForm>(Application, 0);
  main->SetCaption("Kept on the screen");
  main->SetBounds(40, 40, 600, 420);
  TCustomForm* savedMain = Application->MainForm();
  Application->SetMainForm(main);
  main->Show();
  unsigned long mainWindow = 0;
  ASSERT_TRUE(Until([&] { return (mainWindow = wm_->Find(main->Caption())) != 0 && wm_->FrameAgrees(mainWindow); }));
  auto* dialog = New<TForm>(Application, 0);
  dialog->SetCaption("Made under the first");
  dialog->SetBorderStyle(bsDialog);
  dialog->SetPosition(poMainFormCenter);
  dialog->SetClientWidth(297);
  dialog->SetClientHeight(137);
  auto shownAtItsClient = [&](const char* when) {
    dialog->Show();
    unsigned long w = 0;
    x11peer::Area a;
    EXPECT_TRUE(Until([&] {
      return (w = wm_->Find(dialog->Caption())) != 0 && wm_->FrameAgrees(w) && wm_->WindowArea(w, a) &&
             dialog->ClientWidth() == a.width && dialog->ClientHeight() == a.height;
    })) << when;
    EXPECT_TRUE(Settled()) << when;
    EXPECT_EQ(a.width, 297) << when;
    EXPECT_EQ(a.height, 137) << when;
    EXPECT_EQ(dialog->ClientWidth(), 297) << when;
    EXPECT_EQ(dialog->ClientHeight(), 137) << when;
    int minW = 0, minH = 0, maxW = 0, maxH = 0;
    EXPECT_TRUE(w && wm_->SizeHints(w, minW, minH, maxW, maxH)) << when;
    EXPECT_EQ(minW, 297) << when << ": the size the program asks for";
    EXPECT_EQ(minH, 137) << when << ": the size the program asks for";
    dialog->Hide();
    EXPECT_TRUE(Until([&] { return wm_->Find(dialog->Caption()) == 0; })) << when;
  };
  shownAtItsClient(("under " + First()).c_str());
  x11peer::Area before;
  ASSERT_TRUE(wm_->WindowArea(mainWindow, before));
  // The program's loop runs while one manager gives way to the other, as a program's loop runs on while the
  // user replaces the manager: it hears of every step, the first one ending included.
  std::atomic<bool> replaced{false}, done{false};
  std::thread replacing([&] {
    replaced = server_->ReplaceManager(Second());
    done = true;
  });
  EXPECT_TRUE(Until([&] { return done.load(); }, 120000));
  replacing.join();
  ASSERT_TRUE(replaced) << Second() << " did not take over: " << server_->Error();
  ASSERT_TRUE(Until([&] { return wm_->FrameAgrees(mainWindow) && wm_->WmState(mainWindow) == 1; }))
      << "the main window framed by " << Second();
  ASSERT_TRUE(Settled());
  for (int again = 1; again <= 3; ++again)
    shownAtItsClient(("under " + Second() + ", showing " + std::to_string(again)).c_str());
  x11peer::Area after;
  ASSERT_TRUE(wm_->WindowArea(mainWindow, after));
  EXPECT_EQ(after.width, before.width) << "the main window's client";
  EXPECT_EQ(after.height, before.height) << "the main window's client";
  EXPECT_EQ(main->ClientWidth(), before.width);
  EXPECT_EQ(main->ClientHeight(), before.height);
  dialog->Free();
  Application->SetMainForm(savedMain);
  main->Free();
}

// A window maximised under one manager stays maximised under the one that takes over, whether or not the
// manager that left took the state off the window: the new one is asked again if it did not take it up.
TEST_P(X11ManagerReplacedTest, AFormMaximisedUnderOneManagerStaysMaximisedUnderTheNext) {
  auto* form = New<TForm>(Application, 0);
  form->SetCaption("Maximised while the managers change");
  form->SetBounds(40, 40, 600, 420);
  form->Show();
  unsigned long w = 0;
  ASSERT_TRUE(Until([&] { return (w = wm_->Find(form->Caption())) != 0 && wm_->FrameAgrees(w); }));
  auto maximised = [&] {
    const std::vector<std::string> state = wm_->State(w);
    return std::find(state.begin(), state.end(), "MAXIMIZED_VERT") != state.end() &&
           std::find(state.begin(), state.end(), "MAXIMIZED_HORZ") != state.end();
  };
  wm_->Maximize(w, true);
  ASSERT_TRUE(Until([&] { return form->WindowState() == wsMaximized && maximised() && wm_->FrameAgrees(w); }))
      << "maximised under " << First();
  ASSERT_TRUE(Settled());
  std::atomic<bool> replaced{false}, done{false};
  std::thread replacing([&] {
    replaced = server_->ReplaceManager(Second());
    done = true;
  });
  EXPECT_TRUE(Until([&] { return done.load(); }, 120000));
  replacing.join();
  ASSERT_TRUE(replaced) << Second() << " did not take over: " << server_->Error();
  ASSERT_TRUE(Until([&] { return wm_->FrameAgrees(w) && wm_->WmState(w) == 1; })) << "framed by " << Second();
  x11peer::Area a;
  EXPECT_TRUE(Until([&] {
    return maximised() && form->WindowState() == wsMaximized && wm_->FrameAgrees(w) && wm_->WindowArea(w, a) &&
           form->ClientWidth() == a.width && form->ClientHeight() == a.height && a.width > 1000;
  })) << "maximised under " << Second() << ": the form " << (form->WindowState() == wsMaximized ? "maximised" : "not maximised")
      << ", the manager's state " << (maximised() ? "maximised" : "not maximised") << ", shown " << a.width << "x" << a.height;
  EXPECT_TRUE(Settled());
  EXPECT_TRUE(maximised());
  EXPECT_EQ(form->WindowState(), wsMaximized);
  form->Free();
}

// A window maximised under one manager and restored under the one that took over comes back at the client
// it had before the maximise, under the new manager's frame: the rectangle it goes back to was measured
// with the leaving manager's frame.
TEST_P(X11ManagerReplacedTest, AFormMaximisedUnderOneManagerComesBackAtItsOwnClientUnderTheNext) {
  auto* form = New<TForm>(Application, 0);
  form->SetCaption("Restored after the managers changed");
  form->SetBounds(60, 50, 640, 480);
  form->Show();
  unsigned long w = 0;
  x11peer::Area normal;
  ASSERT_TRUE(Until([&] {
    return (w = wm_->Find(form->Caption())) != 0 && wm_->FrameAgrees(w) && wm_->WindowArea(w, normal) &&
           form->ClientWidth() == normal.width && form->ClientHeight() == normal.height;
  }));
  ASSERT_TRUE(Settled());
  ASSERT_TRUE(wm_->WindowArea(w, normal));
  auto maximised = [&] {
    const std::vector<std::string> state = wm_->State(w);
    return Has(state, "MAXIMIZED_VERT") && Has(state, "MAXIMIZED_HORZ");
  };
  wm_->Maximize(w, true);
  ASSERT_TRUE(Until([&] { return form->WindowState() == wsMaximized && maximised() && wm_->FrameAgrees(w); }))
      << "maximised under " << First();
  ASSERT_TRUE(Settled());
  std::atomic<bool> replaced{false}, done{false};
  std::thread replacing([&] {
    replaced = server_->ReplaceManager(Second());
    done = true;
  });
  EXPECT_TRUE(Until([&] { return done.load(); }, 120000));
  replacing.join();
  ASSERT_TRUE(replaced) << Second() << " did not take over: " << server_->Error();
  ASSERT_TRUE(Until([&] { return wm_->FrameAgrees(w) && wm_->WmState(w) == 1 && maximised(); }))
      << "maximised under " << Second();
  ASSERT_TRUE(Settled());
  wm_->Maximize(w, false);
  x11peer::Area shown;
  EXPECT_TRUE(Until([&] {
    return !maximised() && form->WindowState() == wsNormal && wm_->FrameAgrees(w) && wm_->WindowArea(w, shown) &&
           form->ClientWidth() == shown.width && form->ClientHeight() == shown.height;
  })) << "restored under " << Second() << ": shown " << shown.width << "x" << shown.height;
  EXPECT_TRUE(Settled());
  ASSERT_TRUE(wm_->WindowArea(w, shown));
  EXPECT_EQ(shown.width, normal.width) << "the client after the restore under " << Second();
  EXPECT_EQ(shown.height, normal.height) << "the client after the restore under " << Second();
  EXPECT_EQ(form->ClientWidth(), normal.width);
  EXPECT_EQ(form->ClientHeight(), normal.height);
  form->Free();
}

INSTANTIATE_TEST_SUITE_P(Managers, X11ManagerReplacedTest,
                         ::testing::Values("metacity>xfwm4", "metacity>openbox", "openbox>xfwm4", "xfwm4>openbox",
                                           "openbox>metacity", "metacity>icewm"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '>', '_');
                           return name;
                         });

namespace {

// A process as /proc tells it: its number, its start (in clock ticks since the machine started: a number
// taken again by another process later is told apart by it), and its name.
struct SeenProcess {
  pid_t pid = 0;
  unsigned long long start = 0;
  std::string name;
};

// The fields of /proc/<pid>/stat the test reads; false when there is no such process.
bool ReadStat(pid_t pid, pid_t* parent, char* state, SeenProcess* seen) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(file, line)) return false;
  const size_t open = line.find('('), close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  seen->pid = pid;
  seen->name = line.substr(open + 1, close - open - 1);
  std::vector<std::string> fields;  // from the state on: field 3 of the file is fields[0]
  size_t at = close + 2;
  while (at < line.size()) {
    const size_t end = std::min(line.find(' ', at), line.size());
    fields.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  if (fields.size() < 20) return false;
  *state = fields[0].empty() ? '?' : fields[0][0];
  *parent = static_cast<pid_t>(std::strtol(fields[1].c_str(), nullptr, 10));
  seen->start = std::strtoull(fields[19].c_str(), nullptr, 10);
  return true;
}

// Every process `root` started, and those they started, as they run now.
std::vector<SeenProcess> Descendants(pid_t root) {
  std::vector<std::pair<pid_t, SeenProcess>> all;  // parent, process
  if (DIR* proc = opendir("/proc")) {
    while (dirent* e = readdir(proc)) {
      char* end = nullptr;
      const long pid = std::strtol(e->d_name, &end, 10);
      pid_t parent = 0;
      char state = 0;
      SeenProcess p;
      if (end && !*end && pid > 0 && ReadStat(static_cast<pid_t>(pid), &parent, &state, &p) && state != 'Z')
        all.emplace_back(parent, p);
    }
    closedir(proc);
  }
  std::vector<SeenProcess> found;
  std::vector<pid_t> parents{root};
  for (size_t i = 0; i < parents.size(); ++i)
    for (const auto& [parent, p] : all)
      if (parent == parents[i]) {
        found.push_back(p);
        parents.push_back(p.pid);
      }
  return found;
}

// Whether the process still runs (a process that ended may stay a zombie until a parent reaps it).
bool StillRuns(const SeenProcess& p) {
  pid_t parent = 0;
  char state = 0;
  SeenProcess now;
  return ReadStat(p.pid, &parent, &state, &now) && now.start == p.start && state != 'Z' && state != 'X';
}

// The variable that makes this test, run again in a process of its own, the one that is killed: the
// descriptor it names the processes it started on.
constexpr const char* kServersChild = "VORN_X11_SERVERS_CHILD";

// The killed process: an Xvfb with openbox, and one with metacity (started under a session bus of its
// own, a group of processes), every process it started named once they run, then a wait for the end (not
// for ever: it ends when the test that started it has gone).
void StartServersAndWait(int fd) {
  const pid_t parent = getppid();
  x11peer::PrivateXServer plain(640, 480, std::string("openbox")), bus(640, 480, std::string("metacity"));
  std::string report;
  if (plain.Display().empty() || bus.Display().empty()) {
    report = "failed " + plain.Error() + " " + bus.Error() + "\n";
  } else {
    for (const SeenProcess& p : Descendants(getpid()))
      report += std::to_string(p.pid) + " " + std::to_string(p.start) + " " + p.name + "\n";
  }
  report += "end\n";
  for (size_t at = 0; at < report.size();) {
    const ssize_t n = write(fd, report.data() + at, report.size() - at);
    if (n <= 0) break;
    at += static_cast<size_t>(n);
  }
  close(fd);
  const auto due = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  while (getppid() == parent && std::chrono::steady_clock::now() < due)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// How long the servers of a killed test process may outlive it.
constexpr std::chrono::seconds kServersEndWithin{15};

// The homes of the window managers a test process started (/tmp/vorn-wm-<its number>-…) that are there now.
std::vector<std::string> ManagerHomesOf(pid_t process) {
  std::vector<std::string> homes;
  const std::string prefix = "vorn-wm-" + std::to_string(process) + "-";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/tmp", error))
    if (entry.path().filename().string().rfind(prefix, 0) == 0) homes.push_back(entry.path().string());
  return homes;
}

class X11PrivateServerTest : public ::testing::TestWithParam<int> {};

}  // namespace

// The X servers and window managers a test starts end with the test's process also when a signal ends it
// (CTest kills a test past its time limit with SIGKILL), which runs no destructor: a test process of its
// own (this test, run again) starts two servers, one with openbox and one with metacity and its session
// bus, names every process it started, and is ended by the signal; each of those processes has ended a
// while later, and the managers' homes are gone.
TEST_P(X11PrivateServerTest, TheServersOfATestProcessEndWithItWhenASignalEndsIt) {
  if (const char* fd = std::getenv(kServersChild)) {
    StartServersAndWait(std::atoi(fd));
    return;
  }
  if (!x11peer::PrivateXServer::Installed("openbox") || !x11peer::PrivateXServer::Installed("metacity"))
    GTEST_SKIP() << "Xvfb, openbox or metacity is not installed";
  const ::testing::TestInfo* self = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") + self->test_suite_name() + "." + self->name();
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.push_back(std::string(kServersChild) + "=3");
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string exe = "/proc/self/exe";
  std::string filterArg = filter;
  char* argv[] = {exe.data(), filterArg.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t child = -1;
  const int failed = posix_spawn(&child, exe.c_str(), &actions, &attributes, argv, envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  ScopeExit closeRead([&] { close(fds[0]); });
  ASSERT_EQ(failed, 0) << std::strerror(failed);
  ScopeExit endChild([&] {
    if (child <= 0) return;
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  });
  // What it names, once its servers run (a busy machine takes a while to start two).
  std::string report;
  const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(150);
  while (report.find("end\n") == std::string::npos && std::chrono::steady_clock::now() < due) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[512];
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    report.append(buf, static_cast<size_t>(n));
  }
  ASSERT_NE(report.find("end\n"), std::string::npos) << "the test process named no servers: " << report;
  ASSERT_EQ(report.rfind("failed", 0), std::string::npos) << report;
  std::vector<SeenProcess> started;
  std::string names;
  for (size_t at = 0; at < report.size();) {
    const size_t end = report.find('\n', at);
    const std::string line = report.substr(at, end - at);
    at = end + 1;
    SeenProcess p;
    char name[64] = {};
    long pid = 0;
    if (std::sscanf(line.c_str(), "%ld %llu %63s", &pid, &p.start, name) != 3) continue;
    p.pid = static_cast<pid_t>(pid);
    p.name = name;
    started.push_back(p);
    names += " " + p.name;
  }
  for (const char* expected : {"Xvfb", "openbox", "metacity", "dbus-daemon"})
    EXPECT_TRUE(std::any_of(started.begin(), started.end(), [&](const SeenProcess& p) { return p.name == expected; }))
        << "no " << expected << " among what the test process started:" << names;
  const pid_t killed = child;
  EXPECT_EQ(ManagerHomesOf(killed).size(), 2u) << "the managers' homes are not where they are looked for";
  kill(child, GetParam());
  waitpid(child, nullptr, 0);
  child = -1;
  const auto ended = std::chrono::steady_clock::now();
  std::vector<SeenProcess> left;
  std::vector<std::string> homes;
  do {
    left.clear();
    for (const SeenProcess& p : started)
      if (StillRuns(p)) left.push_back(p);
    homes = ManagerHomesOf(killed);
    if (left.empty() && homes.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() - ended < kServersEndWithin);
  for (const std::string& home : homes) {
    ADD_FAILURE() << home << " is still there " << kServersEndWithin.count() << " s after the test process ended";
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);  // not left behind by this test either
  }
  std::string running;
  for (const SeenProcess& p : left) {
    running += " " + p.name + " (" + std::to_string(p.pid) + ")";
    kill(p.pid, SIGKILL);  // not left behind by this test either
  }
  EXPECT_TRUE(left.empty()) << "still running " << kServersEndWithin.count() << " s after the test process ended:"
                            << running << " (it started" << names << ")";
}

// A test process killed with all it started at once (its whole tree, the shell that would remove its
// managers' homes included) leaves them: the next test that starts a manager removes them, and the home of
// a process that still runs stays.
TEST(X11PrivateServerHomes, TheHomesOfATestProcessGoneWithAllItStartedAreRemovedByTheNext) {
  if (!x11peer::PrivateXServer::Installed("openbox")) GTEST_SKIP() << "Xvfb or openbox is not installed";
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  waitpid(gone, nullptr, 0);
  const std::string left = "/tmp/vorn-wm-" + std::to_string(gone) + "-left";
  const std::string running = "/tmp/vorn-wm-" + std::to_string(getppid()) + "-running";
  std::error_code error;
  ASSERT_TRUE(std::filesystem::create_directories(left + "/config", error)) << error.message();
  ASSERT_TRUE(std::filesystem::create_directory(running, error)) << error.message();
  ScopeExit removeRunning([&] {
    std::error_code ignored;
    std::filesystem::remove_all(running, ignored);
    std::filesystem::remove_all(left, ignored);
  });
  {
    x11peer::PrivateXServer server(320, 240, std::string("openbox"));
    ASSERT_FALSE(server.Display().empty()) << server.Error();
    EXPECT_EQ(ManagerHomesOf(getpid()).size(), 1u);
  }
  EXPECT_FALSE(std::filesystem::exists(left)) << left << " was left";
  EXPECT_TRUE(std::filesystem::exists(running)) << "the home of a process that runs was removed";
  EXPECT_TRUE(ManagerHomesOf(getpid()).empty()) << "the manager's own home stayed after it";
}

INSTANTIATE_TEST_SUITE_P(Signals, X11PrivateServerTest, ::testing::Values(SIGKILL, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGKILL ? "SIGKILL" : "SIGTERM");
                         });

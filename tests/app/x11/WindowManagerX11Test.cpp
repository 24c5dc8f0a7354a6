// The program on a desktop with a window manager (openbox, on an X server of the test's own): the main
// window and every dialog wear the manager's frame with the buttons their border icons allow, the dialogs
// and the main window close by their frames, a resize and a maximise by the manager lay the pages out
// again, and a window moved by the manager comes back at the same place, frame included, after a restart.
// A picture of each window with its frame goes to the artifacts folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CaretCheck.h"
#include "DesktopPeer.h"
#include "X11AppSession.h"
#include "app/about.h"
#include "app/bkOptions.h"
#include "app/password.h"
#include "forms/ExtCtrls.h"
#include "ui/barcontrols/dxBarControls.h"
#include "ui/barcontrols/dxBarItems.h"
#include "ui/bars/dxBar.h"
#include "ui/editors/cxButtons.h"
#include "ui/pagecontrol/cxPC.h"
#include "winapi/Headless.h"

namespace apptest {
namespace {

constexpr const char* LoginTitle = "Вход в программу";
constexpr const char* AboutTitle = "О программе";
constexpr const char* PasswordTitle = "Смена пароля для входа";
constexpr const char* OptionsTitle = "Настройки";

bool Has(const std::vector<std::string>& words, const char* w) {
  return std::find(words.begin(), words.end(), w) != words.end();
}

class UnderAWindowManager : public X11AppSession {
protected:
  void SetUp() override {
    server_ = std::make_unique<x11peer::PrivateXServer>(1280, 800, true);
    if (server_->Display().empty()) GTEST_SKIP() << "no Xvfb with openbox of the test's own could be started";
    ASSERT_TRUE(StartSession(server_->Display().c_str()));
    wm_ = std::make_unique<x11peer::WmPeer>(server_->Display().c_str());
    ASSERT_TRUE(wm_->Ok());
  }
  void TearDown() override {
    wm_.reset();
    X11AppSession::TearDown();
    server_.reset();
  }

  // The window titled `title` once the window manager framed it and the form's rectangle is its frame's.
  unsigned long Framed(TCustomForm* form, const char* title) {
    if (!form || !form->HandleAllocated()) return 0;
    const unsigned long w = wm_->Find(title);
    int l = 0, t = 0, r = 0, b = 0;
    x11peer::Area frame;
    if (!w || !wm_->FrameExtents(w, l, t, r, b) || !wm_->FrameArea(w, frame) || wm_->AllowedActions(w).empty())
      return 0;
    RECT wr{};
    GetWindowRect(form->Handle(), &wr);
    return wr.left == frame.x && wr.top == frame.y && wr.right - wr.left == frame.width && wr.bottom - wr.top == frame.height
               ? w
               : 0;
  }
  // Whether the manager's frame holds the whole window: not while it animates a minimise or a restore
  // (openbox shrinks the frame to its title bar then).
  bool FrameHoldsWindow(unsigned long w) {
    x11peer::Area frame, window;
    return wm_->FrameArea(w, frame) && wm_->WindowArea(w, window) && frame.x <= window.x && frame.y <= window.y &&
           frame.x + frame.width >= window.x + window.width && frame.y + frame.height >= window.y + window.height;
  }
  // A picture of the window with the frame the manager drew around it.
  void FrameShot(const char* name, unsigned long w) {
    winapi::FlushX11Backend();
    EXPECT_TRUE(FrameHoldsWindow(w)) << name << ": the frame does not hold the window";
    x11peer::Area a;
    ASSERT_TRUE(wm_->FrameArea(w, a));
    EXPECT_TRUE(x11peer::SavePng(ArtifactPath(name), peer_->Grab(a.x, a.y, a.width, a.height), a.width, a.height));
  }
  // The X window that shows the form's client (a message box's title is the program's, as the main window's).
  unsigned long XWindowOf(TCustomForm* form) {
    if (!form || !form->HandleAllocated()) return 0;
    const POINT c = form->ClientToScreen(POINT{0, 0});
    for (unsigned long w : wm_->Clients()) {
      x11peer::Area a;
      if (wm_->WindowArea(w, a) && a.x == c.x && a.y == c.y && a.width == form->ClientWidth() &&
          a.height == form->ClientHeight())
        return w;
    }
    return 0;
  }
  // A dialog shows its client at the size its form file gives it: the form's and the X window's.
  void ExpectDesignedClient(TCustomForm* form, unsigned long w, int width, int height, const char* what) {
    EXPECT_EQ(form->ClientWidth(), width) << what;
    EXPECT_EQ(form->ClientHeight(), height) << what;
    x11peer::Area a;
    ASSERT_TRUE(wm_->WindowArea(w, a)) << what;
    EXPECT_EQ(a.width, width) << what;
    EXPECT_EQ(a.height, height) << what;
  }
  // The window carries the program's icon (the manager shows it in its frame, its task list and its
  // window switcher): every size the program keeps it in, 16, 32, 48 and 64 pixels, each with its picture
  // drawn.
  void ExpectIcon(unsigned long w, const std::string& what) {
    std::string sizes;
    int found = 0;
    const std::vector<x11peer::WmPeer::IconImage> icons = wm_->Icons(w);
    for (const x11peer::WmPeer::IconImage& i : icons) {
      EXPECT_GT(i.width, 0) << what << ": the icon property is not made of images";
      sizes += " " + std::to_string(i.width) + "x" + std::to_string(i.height);
      for (int size : {16, 32, 48, 64})
        if (i.width == size && i.height == size && i.opaque > size * size / 3) ++found;
    }
    EXPECT_EQ(found, 4) << what << ":" << sizes;
  }
  // A dialog's frame: moved and closed, neither resized nor maximised.
  void ExpectDialogFrame(unsigned long w, const char* what) {
    const std::vector<std::string> actions = wm_->AllowedActions(w);
    EXPECT_TRUE(Has(actions, "MOVE")) << what;
    EXPECT_TRUE(Has(actions, "CLOSE")) << what;
    EXPECT_FALSE(Has(actions, "RESIZE")) << what;
    EXPECT_FALSE(Has(actions, "MAXIMIZE_HORZ")) << what;
    EXPECT_EQ(wm_->Type(w), "DIALOG") << what;
    int l = 0, t = 0, r = 0, b = 0;
    EXPECT_TRUE(wm_->FrameExtents(w, l, t, r, b) && t > 0) << what << ": a title bar";
  }
  // Runs `what` from the message loop after the current step (a dialog's modal loop then runs while the
  // steps go on).
  static void Later(std::function<void()> what) {
    auto* timer = New<TTimer>(Application);
    timer->SetInterval(1);
    timer->SetOnTimer([timer, what](TObject*) {
      timer->SetEnabled(false);
      what();
    });
  }
  // The page control and its visible page fill the main window's client area below the tool bars.
  static bool PagesFill() {
    TcxPageControl* pages = fmMain->pcAll;
    TcxTabSheet* page = pages->ActivePage();
    return pages->Width() == fmMain->ClientWidth() && pages->Top() + pages->Height() == fmMain->ClientHeight() &&
           page && page->Width() == pages->ClientWidth() && page->Height() == pages->ClientHeight();
  }

  std::unique_ptr<x11peer::PrivateXServer> server_;
  std::unique_ptr<x11peer::WmPeer> wm_;
};

TEST_F(UnderAWindowManager, EveryWindowWearsTheFrameItsBorderIconsAllowAndClosesByIt) {
  unsigned long main = 0, dialog = 0;
  int l = 0, t = 0, r = 0, b = 0;
  RECT work{};
  std::vector<Step> steps = {
      {"login framed", [&] { return (dialog = Framed(fmLogin, LoginTitle)) != 0 && Top() == fmLogin->Handle(); },
       [&] {
         ExpectDialogFrame(dialog, "login");
         ExpectDesignedClient(fmLogin, dialog, 265, 97, "login");
         ExpectIcon(dialog, "login");
         EXPECT_EQ(wm_->TransientFor(dialog), wm_->Find(ProductTitle));
         FrameShot("x11-wm-app-login.png", dialog);
         Tap(XkReturn);
       }},
      {"main window framed",
       [&] { return Top() == fmMain->Handle() && !fmLogin->Visible() && (main = Framed(fmMain, ProductTitle)) != 0; },
       [&] {
         const std::vector<std::string> actions = wm_->AllowedActions(main);
         for (const char* a : {"MOVE", "RESIZE", "MINIMIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT", "CLOSE"})
           EXPECT_TRUE(Has(actions, a)) << "the main window lacks " << a;
         EXPECT_EQ(wm_->Type(main), "NORMAL");
         // Designed at a client of 640x480: all of it shows, and the least size is the form's constraint.
         EXPECT_GE(fmMain->ClientWidth(), 640);
         EXPECT_GE(fmMain->ClientHeight(), 480);
         ASSERT_TRUE(wm_->FrameExtents(main, l, t, r, b));
         int minW = 0, minH = 0, maxW = 0, maxH = 0;
         EXPECT_TRUE(wm_->SizeHints(main, minW, minH, maxW, maxH));
         EXPECT_EQ(minW, 640 - l - r);
         EXPECT_EQ(minH, 480 - t - b);
         EXPECT_TRUE(PagesFill());
         ExpectIcon(main, "main window");
         FrameShot("x11-wm-app-main.png", main);
         Later([] { fmMain->bbAbout->Click(); });
       }},
      {"about framed", [&] { return (dialog = Framed(fmAbout, AboutTitle)) != 0 && Top() == fmAbout->Handle(); },
       [&] {
         ExpectDialogFrame(dialog, "about");
         ExpectDesignedClient(fmAbout, dialog, 337, 201, "about");
         ExpectIcon(dialog, "about");
         FrameShot("x11-wm-app-about.png", dialog);
         wm_->Close(dialog);
       }},
      {"about closed by its frame", [] { return !fmAbout->Visible() && Top() == fmMain->Handle(); },
       [] { Later([] { fmMain->bbPassword->Click(); }); }},
      {"password framed", [&] { return (dialog = Framed(fmPassword, PasswordTitle)) != 0 && Top() == fmPassword->Handle(); },
       [&] {
         ExpectDialogFrame(dialog, "password");
         ExpectDesignedClient(fmPassword, dialog, 297, 137, "password");
         ExpectIcon(dialog, "password");
         FrameShot("x11-wm-app-password.png", dialog);
         wm_->Close(dialog);
       }},
      {"password closed by its frame", [] { return !fmPassword->Visible() && Top() == fmMain->Handle(); },
       [] { Later([] { fmMain->bbOptions->Click(); }); }},
      {"options framed",
       [&] {
         auto* options = dynamic_cast<TfmOptions*>(Screen->ActiveForm());
         return options && (dialog = Framed(options, OptionsTitle)) != 0 && Top() == options->Handle();
       },
       [&] {
         ExpectDialogFrame(dialog, "options");
         ExpectDesignedClient(Screen->ActiveForm(), dialog, 313, 93, "options");
         // Every window the manager has of the program by now.
         for (unsigned long w : wm_->Clients()) ExpectIcon(w, "window " + std::to_string(w));
         FrameShot("x11-wm-app-options.png", dialog);
         wm_->Close(dialog);
       }},
      {"options closed by its frame",
       [] { return !dynamic_cast<TfmOptions*>(Screen->ActiveForm()) && Top() == fmMain->Handle(); },
       // Sized by the window manager: the frame's corner to 60,40, the window to 1000x680.
       [&] { wm_->MoveResize(main, 60, 40, 1000, 680); }},
      {"resized by the manager",
       [&] {
         return fmMain->Left() == 60 && fmMain->Top() == 40 && fmMain->ClientWidth() == 1000 &&
                fmMain->ClientHeight() == 680 && PagesFill();
       },
       [&] {
         FrameShot("x11-wm-app-main-resized.png", main);
         wm_->Maximize(main, true);
       }},
      {"maximised by the manager",
       [&] {
         work = Screen->WorkAreaRect();
         return fmMain->WindowState() == wsMaximized && wm_->FrameExtents(main, l, t, r, b) &&
                fmMain->ClientWidth() == work.right - work.left - l - r &&
                fmMain->ClientHeight() == work.bottom - work.top - t - b && PagesFill();
       },
       [&] {
         FrameShot("x11-wm-app-main-maximised.png", main);
         wm_->Maximize(main, false);
       }},
      {"restored by the manager",
       [&] { return fmMain->WindowState() == wsNormal && fmMain->ClientWidth() == 1000 && PagesFill(); },
       [&] { wm_->Close(main); }},
  };
  EXPECT_EQ(Run(steps), 0);
}

// Under a window manager the login is active, its password field focused and showing the caret, before the
// main window is built beneath it, so that the field shows where the keys go from the start.
TEST_F(UnderAWindowManager, TheLoginIsActiveWithTheCaretInItsFieldBeforeTheMainWindowIsBuilt) {
  struct Activation {
    String form;
    bool mainBuilt = false;
  };
  std::vector<Activation> activations;
  bool caretShown = false;
  ::testing::AssertionResult lastLook = ::testing::AssertionFailure() << "not looked at";
  std::chrono::steady_clock::time_point since;
  auto password = [] { return fmLogin->edPassword->InnerControl()->Handle(); };
  std::vector<Step> steps = {
      {"login framed and the main window built",
       [&] { return Framed(fmLogin, LoginTitle) != 0 && Top() == fmLogin->Handle() && fmMain != nullptr; }, [] {}},
      // The keyboard is in the field while the login is the active window.
      {"the password field has the keyboard", [&] { return Top() == fmLogin->Handle() && GetFocus() == password(); },
       [&] { since = std::chrono::steady_clock::now(); }},
      // The caret blinks: its bar is watched, without touching the blink, over a whole blink period and a
      // little more, and looked at closely once lit (the field is empty: the caret stands at its left, on
      // the field's background).
      {"the caret lit in the field, or a blink period gone by",
       [&] {
         const HWND field = password();
         if (GetFocus() != field) {
           lastLook = ::testing::AssertionFailure() << "the field lost the keyboard";
           return true;
         }
         POINT caret{};
         GetCaretPos(&caret);
         const int y = caret.y + 4;
         if (headless::Pixel(field, caret.x, y) != headless::Pixel(field, caret.x + 4, y)) {
           lastLook = caret_check::ShowsCaret(field);
           caretShown = lastLook;
           return true;
         }
         const auto period = std::chrono::milliseconds(2 * GetCaretBlinkTime() + 100);
         if (std::chrono::steady_clock::now() - since < period) return false;
         lastLook = ::testing::AssertionFailure() << "no caret lit in " << period.count() << " ms";
         return true;
       },
       [&] { Tap(XkReturn); }},
      {"main window shown", [] { return Top() == fmMain->Handle() && !fmLogin->Visible(); },
       [] { fmMain->Close(); }},
  };
  EXPECT_EQ(Run(steps,
                [&] {
                  Screen->OnActiveFormChange = [&](TObject*) {
                    TCustomForm* form = Screen->ActiveForm();
                    activations.push_back({form ? form->Name() : String("(none)"), fmMain != nullptr});
                  };
                }),
            0);
  ASSERT_FALSE(activations.empty());
  EXPECT_EQ(activations.front().form, "fmLogin");
  EXPECT_FALSE(activations.front().mainBuilt) << "the main window was built before the manager activated the login";
  EXPECT_TRUE(caretShown) << lastLook.message();
}

// The login cancelled at the start and reopened from the "Программа" menu, three times, by clicks as a
// user makes them: each time it comes up active with its field empty, the keyboard there and the caret
// showing in the field, on the window system's pixels and on the screen.
TEST_F(UnderAWindowManager, TheLoginReopenedFromTheMenuShowsTheCaretInItsEmptyField) {
  constexpr unsigned long XkEscape = 0xFF1B;
  // The screen point of a shown menu item.
  auto itemPoint = [](TdxBarItemLinks* links, TdxBarItem* item, POINT& p) {
    for (int32_t i = 0; i < links->Count(); ++i) {
      TdxBarItemLink* link = links->Items(i);
      TCustomdxBarControl* bar = link->Item() == item ? link->GetBarControl() : nullptr;
      if (!bar || !bar->HandleAllocated() || !IsWindowVisible(bar->Handle())) continue;
      const RECT r = link->ItemRect();
      p = bar->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
      return true;
    }
    return false;
  };
  // What the reopened login shows: whether it is active with the keyboard in its field, the field's text,
  // the caret on the window system's pixels and the same pixels on the screen.
  auto lookAt = [this] {
    const HWND password = fmLogin->edPassword->InnerControl()->Handle();
    String state = String(Top() == fmLogin->Handle() && GetFocus() == password ? "focused" : "not focused") + " [" +
                   fmLogin->edPassword->Text() + "]";
    // The blink starts lit again (a caret put where it is), so that a look sees it unless it is not there.
    POINT caret{};
    GetCaretPos(&caret);
    SetCaretPos(caret.x, caret.y);
    state += caret_check::ShowsCaret(password) ? " caret" : " no caret";
    SetCaretPos(caret.x, caret.y);
    winapi::FlushX11Backend();
    RECT r{};
    GetClientRect(password, &r);
    POINT origin{0, 0};
    ClientToScreen(password, &origin);
    const std::vector<uint32_t> shown = peer_->Grab(origin.x, origin.y, r.right, r.bottom);
    bool same = shown.size() == static_cast<size_t>(r.right) * static_cast<size_t>(r.bottom);
    for (int y = 0; same && y < r.bottom; ++y)
      for (int x = 0; same && x < r.right; ++x)
        same = (shown[static_cast<size_t>(y) * static_cast<size_t>(r.right) + static_cast<size_t>(x)] & 0xFFFFFF) ==
               (headless::Pixel(password, x, y) & 0xFFFFFF);
    return state + (same ? " on screen" : " not on screen");
  };
  std::vector<String> seen;
  POINT at{};
  std::chrono::steady_clock::time_point since;
  // What the login showed while it was waited for: where the program and the manager have it, which
  // window is active and which has the keyboard.
  std::string waiting;
  auto LoginState = [this] {
    std::string state = fmLogin->Visible() ? "visible" : "hidden";
    if (!fmLogin->HandleAllocated()) return state + ", no window";
    RECT wr{};
    GetWindowRect(fmLogin->Handle(), &wr);
    state += ", at " + std::to_string(wr.left) + "," + std::to_string(wr.top) + " " + std::to_string(wr.right - wr.left) +
             "x" + std::to_string(wr.bottom - wr.top);
    const unsigned long w = wm_->Find(LoginTitle);
    x11peer::Area frame;
    int l = 0, t = 0, r = 0, b = 0;
    if (!w) {
      state += ", not named to the manager";
    } else {
      if (wm_->FrameArea(w, frame))
        state += ", frame " + std::to_string(frame.x) + "," + std::to_string(frame.y) + " " + std::to_string(frame.width) +
                 "x" + std::to_string(frame.height);
      if (wm_->FrameExtents(w, l, t, r, b))
        state += ", extents " + std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(r) + "," + std::to_string(b);
      else
        state += ", no extents";
      state += ", actions " + std::to_string(wm_->AllowedActions(w).size()) + ", WM_STATE " + std::to_string(wm_->WmState(w));
    }
    state += Top() == fmLogin->Handle() ? ", active" : ", not active";
    state += GetFocus() ? ", a window has the keyboard" : ", no window has the keyboard";
    return state;
  };
  std::vector<Step> steps = {
      {"login framed", [&] { return Framed(fmLogin, LoginTitle) != 0 && Top() == fmLogin->Handle(); },
       [&] {
         peer_->Type("abc");
         Tap(XkEscape);
       }},
  };
  for (int round = 0; round < 3; ++round) {
    steps.push_back({"main window active", [] { return !fmLogin->Visible() && Top() == fmMain->Handle(); },
                     [&, itemPoint] {
                       POINT p{};
                       if (itemPoint(fmMain->dxBarManager->Bars()->Items(0)->ItemLinks(), fmMain->bbProgram, p)) Click(p);
                     }});
    steps.push_back({"menu open", [&, itemPoint] { return itemPoint(fmMain->bbProgram->ItemLinks(), fmMain->bbLogin, at); },
                     [&] { Click(at); }});
    // Looked at as soon as it is the active window, and again once the window manager had time to settle
    // its focus (a late change would take the caret away).
    steps.push_back({"login reopened",
                     [&] {
                       const unsigned long dialog = Framed(fmLogin, LoginTitle);
                       const bool ready = fmLogin->Visible() && Top() == fmLogin->Handle() && GetFocus() != nullptr &&
                                          dialog != 0 && wm_->WmState(dialog) == 1;
                       if (!ready) waiting = LoginState();
                       return ready;
                     },
                     [&, lookAt] {
                       seen.push_back(lookAt());
                       since = std::chrono::steady_clock::now();
                     }});
    steps.push_back({"login settled",
                     [&] { return std::chrono::steady_clock::now() - since > std::chrono::milliseconds(700); },
                     [&, lookAt, round] {
                       seen.push_back(lookAt());
                       Shot(("x11-wm-app-login-reopened-" + std::to_string(round + 1) + ".png").c_str());
                       Tap(XkEscape);
                     }});
  }
  steps.push_back({"main window active at the end", [] { return !fmLogin->Visible() && Top() == fmMain->Handle(); },
                   [] { fmMain->Close(); }});
  EXPECT_EQ(Run(steps), 0) << "the login as last seen: " << waiting;
  EXPECT_EQ(seen, std::vector<String>(6, "focused [] caret on screen"));
}

TEST_F(UnderAWindowManager, AWindowMovedByTheManagerComesBackAtTheSamePlaceAfterARestart) {
  unsigned long main = 0;
  RECT moved{};
  std::vector<Step> first = {
      {"login shown", [] { return fmLogin && fmLogin->Visible() && Top() == fmLogin->Handle(); }, [&] { Tap(XkReturn); }},
      {"main window framed",
       [&] { return Top() == fmMain->Handle() && !fmLogin->Visible() && (main = Framed(fmMain, ProductTitle)) != 0; },
       [&] { wm_->MoveResize(main, 210, 130, 700, 520); }},
      {"moved by the manager",
       [&] { return fmMain->Left() == 210 && fmMain->Top() == 130 && fmMain->ClientWidth() == 700 && Framed(fmMain, ProductTitle); },
       [&] {
         GetWindowRect(fmMain->Handle(), &moved);
         wm_->Close(main);
       }},
  };
  EXPECT_EQ(Run(first), 0);
  if (HasFailure()) return;

  RECT again{};
  x11peer::Area frame;
  std::vector<Step> second = {
      {"login shown", [] { return fmLogin && fmLogin->Visible() && Top() == fmLogin->Handle(); }, [&] { Tap(XkReturn); }},
      {"main window framed",
       [&] { return Top() == fmMain->Handle() && !fmLogin->Visible() && (main = Framed(fmMain, ProductTitle)) != 0; },
       [&] {
         GetWindowRect(fmMain->Handle(), &again);
         wm_->FrameArea(main, frame);
         FrameShot("x11-wm-app-main-after-restart.png", main);
         wm_->Close(main);
       }},
  };
  EXPECT_EQ(Run(second), 0);
  EXPECT_EQ(again.left, moved.left);
  EXPECT_EQ(again.top, moved.top);
  EXPECT_EQ(again.right, moved.right);
  EXPECT_EQ(again.bottom, moved.bottom);
  // The frame the user sees is where it was left.
  EXPECT_EQ(frame.x, 210);
  EXPECT_EQ(frame.y, 130);
  EXPECT_EQ(frame.width, moved.right - moved.left);
  EXPECT_EQ(frame.height, moved.bottom - moved.top);
}

TEST_F(UnderAWindowManager, AMinimisedWindowOrDialogComesBackAsItWasAndTheMaximisedStateOutlivesARestart) {
  unsigned long main = 0, dialog = 0;
  int l = 0, t = 0, r = 0, b = 0;
  auto maximised = [&] {
    RECT area = Screen->WorkAreaRect();
    return fmMain->WindowState() == wsMaximized && wm_->WmState(main) == 1 && wm_->FrameExtents(main, l, t, r, b) &&
           fmMain->ClientWidth() == area.right - area.left - l - r &&
           fmMain->ClientHeight() == area.bottom - area.top - t - b && PagesFill();
  };
  // The options dialog as it was laid out when it came up: its client, and its buttons inside it.
  TfmOptions* options = nullptr;
  int32_t optionsW = 0, optionsH = 0;
  TCustomForm* box = nullptr;
  unsigned long boxWindow = 0;
  RECT normal{};
  auto optionsLaidOut = [&](std::string* why) {
    auto fail = [&](const std::string& what) {
      if (why) *why = what;
      return false;
    };
    if (options->ClientWidth() != optionsW || options->ClientHeight() != optionsH)
      return fail("client " + std::to_string(options->ClientWidth()) + "x" + std::to_string(options->ClientHeight()));
    if (GetWindowLong(options->Handle(), GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL)) return fail("scroll bars");
    for (TControl* button : std::initializer_list<TControl*>{options->btOK, options->btCancel}) {
      const POINT at = options->ScreenToClient(button->ClientToScreen(POINT{0, 0}));
      if (at.x < 0 || at.y < 0 || at.x + button->Width() > optionsW || at.y + button->Height() > optionsH)
        return fail(button->Name() + " outside at " + std::to_string(at.x) + "," + std::to_string(at.y));
    }
    return true;
  };
  std::string why;
  std::vector<Step> first = {
      {"login shown", [] { return fmLogin && fmLogin->Visible() && Top() == fmLogin->Handle(); }, [&] { Tap(XkReturn); }},
      {"main window framed",
       [&] { return Top() == fmMain->Handle() && !fmLogin->Visible() && (main = Framed(fmMain, ProductTitle)) != 0; },
       [&] {
         GetWindowRect(fmMain->Handle(), &normal);
         wm_->Maximize(main, true);
       }},
      {"maximised", maximised, [&] { wm_->Minimize(main); }},
      {"minimised",
       [&] {
         const std::vector<std::string> state = wm_->State(main);
         return fmMain->WindowState() == wsMinimized && wm_->WmState(main) == 3 && Has(state, "HIDDEN");
       },
       [&] {
         // The icon stays maximised for the manager: nothing of the program undid it.
         const std::vector<std::string> state = wm_->State(main);
         EXPECT_TRUE(Has(state, "MAXIMIZED_VERT") && Has(state, "MAXIMIZED_HORZ"));
         wm_->Activate(main);
       }},
      {"back maximised", [&] { return maximised() && Top() == fmMain->Handle() && FrameHoldsWindow(main); },
       [&] {
         FrameShot("x11-wm-app-main-maximised-after-icon.png", main);
         Later([] { fmMain->bbOptions->Click(); });
       }},
      {"options framed",
       [&] {
         options = dynamic_cast<TfmOptions*>(Screen->ActiveForm());
         return options && (dialog = Framed(options, OptionsTitle)) != 0 && Top() == options->Handle();
       },
       [&] {
         optionsW = options->ClientWidth();
         optionsH = options->ClientHeight();
         EXPECT_TRUE(optionsLaidOut(&why)) << why;
         wm_->Minimize(dialog);
       }},
      {"options minimised", [&] { return options->WindowState() == wsMinimized && wm_->WmState(dialog) == 3; },
       [&] {
         EXPECT_TRUE(optionsLaidOut(&why)) << "minimised: " << why;
         wm_->Activate(dialog);
       }},
      {"options restored",
       [&] {
         return options->WindowState() == wsNormal && wm_->WmState(dialog) == 1 && Top() == options->Handle() &&
                Framed(options, OptionsTitle) == dialog && optionsLaidOut(nullptr);
       },
       [&] {
         FrameShot("x11-wm-app-options-after-icon.png", dialog);
         wm_->Close(dialog);
       }},
      {"options closed", [] { return !dynamic_cast<TfmOptions*>(Screen->ActiveForm()) && Top() == fmMain->Handle(); },
       [] { Later([] { fmMain->bbPassword->Click(); }); }},
      // The password dialog's message box belongs to the dialog: minimised and restored with it, it comes
      // back above it, and the dialog's OK closes both.
      {"password framed", [&] { return (dialog = Framed(fmPassword, PasswordTitle)) != 0 && Top() == fmPassword->Handle(); },
       [&] { Tap(XkReturn); }},
      {"its message box framed",
       [&] {
         box = Screen->ActiveForm() != fmPassword ? Screen->ActiveForm() : nullptr;
         return box && (boxWindow = XWindowOf(box)) != 0 && Top() == box->Handle();
       },
       [&] {
         EXPECT_EQ(wm_->TransientFor(boxWindow), dialog);
         wm_->Minimize(dialog);
       }},
      {"the dialog minimised", [&] { return fmPassword->WindowState() == wsMinimized && wm_->WmState(dialog) == 3; },
       [&] { wm_->Activate(dialog); }},
      {"the dialog restored, its box above it",
       [&] {
         const std::vector<unsigned long> order = wm_->Stacking();
         const auto b = std::find(order.begin(), order.end(), boxWindow), d = std::find(order.begin(), order.end(), dialog);
         return wm_->WmState(dialog) == 1 && wm_->WmState(boxWindow) == 1 && b != order.end() && d != order.end() &&
                b > d && Top() == box->Handle() && FrameHoldsWindow(dialog);
       },
       [&] {
         FrameShot("x11-wm-app-password-box-after-icon.png", dialog);
         Tap(XkReturn);
       }},
      {"box and dialog closed", [] { return !fmPassword->Visible() && Top() == fmMain->Handle(); },
       [&] { wm_->Close(main); }},
  };
  EXPECT_EQ(Run(first), 0);
  if (HasFailure()) return;
  // The state kept at the end is the maximised one the window came back to.
  std::vector<Step> second = {
      {"login shown", [] { return fmLogin && fmLogin->Visible() && Top() == fmLogin->Handle(); }, [&] { Tap(XkReturn); }},
      {"main window framed",
       [&] { return Top() == fmMain->Handle() && !fmLogin->Visible() && (main = wm_->Find(ProductTitle)) != 0; },
       [] {}},
      {"maximised again", maximised, [&] { wm_->Maximize(main, false); }},
      // Restored by the manager: to the normal place and size it had, not to the screen's corner.
      {"restored to its normal place",
       [&] {
         RECT r{};
         GetWindowRect(fmMain->Handle(), &r);
         return fmMain->WindowState() == wsNormal && r.left == normal.left && r.top == normal.top &&
                r.right == normal.right && r.bottom == normal.bottom && Framed(fmMain, ProductTitle) == main;
       },
       [&] {
         FrameShot("x11-wm-app-main-restored-after-restart.png", main);
         wm_->Close(main);
       }},
  };
  EXPECT_EQ(Run(second), 0);
}

// The tests' double click on a title bar (the program's process tests maximise and restore the main window
// so) is one the manager takes also when the X server, busy with another client, makes its second press
// long after the first: metacity, whose double-click time is 400 ms, maximises the window whose title was
// double clicked while the server was held from between the two presses until 700 ms after the first.
TEST(DesktopDoubleClick, IsOneTheManagerTakesThoughTheServerMakesItsSecondPressLate) {
  x11peer::PrivateXServer server(1280, 800, std::string("metacity"));
  if (server.Display().empty()) {
    if (!x11peer::PrivateXServer::Installed("metacity")) GTEST_SKIP() << "Xvfb or metacity is not installed";
    FAIL() << "no Xvfb with metacity of the test's own: " << server.Error();
  }
  const char* display = server.Display().c_str();
  x11peer::WmPeer wm(display);
  desktop::Desktop desktop(display);
  ASSERT_TRUE(wm.Ok() && desktop.Ok());
  const unsigned long w = wm.OpenWindow("Double clicked", 200, 150, 400, 300);
  int l = 0, t = 0, r = 0, b = 0;
  auto waitFor = [](const std::function<bool()>& done) {
    const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < due) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
  };
  ASSERT_TRUE(waitFor([&] { return wm.FrameExtents(w, l, t, r, b) && t > 0 && wm.FrameAgrees(w); }))
      << "the window was not framed";
  ASSERT_TRUE(wm.Sync());
  x11peer::Area frame;
  ASSERT_TRUE(wm.FrameArea(w, frame));
  {
    // The second press due 250 ms after the first; the server held from 100 ms to 800 ms.
    x11peer::ServerHold hold(display, 100, 700);
    desktop.DoubleClick(frame.x + frame.width / 2, frame.y + t / 2, 250);
  }
  EXPECT_TRUE(waitFor([&] {
    const std::vector<std::string> state = wm.State(w);
    return std::find(state.begin(), state.end(), "MAXIMIZED_VERT") != state.end();
  })) << "metacity did not maximise the window whose title was double clicked";
  wm.CloseWindow(w);
}

}  // namespace
}  // namespace apptest

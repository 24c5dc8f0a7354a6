/*
 * Opens popup windows on the headless window system, feeds them clicks, keys and window messages,
 * and checks when they stay up and when they close. The fixture builds a form with an owner
 * control, a second edit to click on and a popup that closes on Esc. A typical case opens the
 * popup, pumps the queue with Idle, acts, pumps again and then asks Shown or cxShownPopups for the
 * outcome. Popups are made non-modal so that Popup() returns to the case; the one modal case has
 * to queue its click beforehand. The list of shown popups and the input hooks are shared by the
 * whole process, so a case must not leave them changed.
 */
#include "ContextMenuSteps.h"
#include "cxContainerTestSupport.h"

#include "forms/StdCtrls.h"
#include "rtl/Assert.h"
#include "rtl/ObjLinks.h"
#include "ui/editors/detail/cxContainerState.h"

using namespace cxcontainer_test;

namespace {

// A form that remembers whether its caption was last painted active.
class TCaptionForm : public TForm {
  RTL_CLASS(TCaptionForm, TForm)
public:
  using TForm::TForm;
  void WndProc(TMessage& m) override {
    // Recorded before the inherited handler runs: the WParam of WM_NCACTIVATE says whether the
    // caption is to be drawn active, so the field holds the last state asked for.
    if (m.Msg == WM_NCACTIVATE) CaptionActive = m.WParam != 0;
    if (m.Msg == WM_SYSKEYDOWN) SysKeys.push_back(static_cast<int>(m.WParam));
    inherited::WndProc(m);
  }
  bool CaptionActive = false;
  // Holds the Alt keys that got as far as this window procedure; a key dropped on the way leaves
  // no entry.
  std::vector<int> SysKeys;
};
RTL_DEFINE_CLASS(TCaptionForm)

// Closes itself with Esc the way a drop-down editor's popup does: posted, without accepting.
class TEscPopup : public TcxCustomPopupWindow {
  RTL_CLASS(TEscPopup, TcxCustomPopupWindow)
public:
  using TcxCustomPopupWindow::TcxCustomPopupWindow;

protected:
  void KeyDown(uint16_t& Key, TShiftState Shift) override {
    inherited::KeyDown(Key, Shift);
    // Tested after the inherited handler, so a key which that handler has already zeroed does not
    // close the popup.
    if (Key == VK_ESCAPE) {
      PostCloseUp(this);
      // Zero marks the key as used, so nothing further acts on it. The popup itself goes later,
      // when the posted message is pumped.
      Key = 0;
    }
  }
};
RTL_DEFINE_CLASS(TEscPopup)

class TShrinkingPopup : public TcxCustomPopupWindow {
  RTL_CLASS(TShrinkingPopup, TcxCustomPopupWindow)
public:
  using TcxCustomPopupWindow::TcxCustomPopupWindow;
  bool CanShrinkToWorkArea() override { return true; }
};
RTL_DEFINE_CLASS(TShrinkingPopup)

class cxPopupTest : public ContainerTest {
protected:
  void SetUp() override {
    ContainerTest::SetUp();
    Main = New<TCaptionForm>(Application, 0);
    Main->SetBounds(100, 100, 400, 300);
    Main->SetCaption("Owner");
    Owner = New<TcxContainer>(Main);
    Owner->SetBounds(20, 20, 150, 24);
    Owner->SetParent(Main);
    Owner->OnMouseDown = TMouseEvent([this](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { ++OwnerClicks; });
    Other = New<TEdit>(Main);
    // Placed at y 200, far below the owner's lower edge at 20 + 24 = 44, so that a popup opened
    // there leaves this edit free to be clicked.
    Other->SetBounds(20, 200, 150, 24);
    Other->SetParent(Main);
    Main->Show();
    Idle();
    Popup = MakePopup<TEscPopup>();
  }
  void TearDown() override {
    // Made holds plain pointers, so a case whose popup frees itself must take it out first, or
    // this loop would free it a second time.
    for (TcxCustomPopupWindow* p : Made) p->Free();
    ContainerTest::TearDown();
  }
  template <class T>
  T* MakePopup() {
    T* p = New<T>(Owner);
    // Must be created first: PopupEdit takes Controls(0), and the focus checks expect the first
    // tab stop to be this edit.
    auto* edit = New<TEdit>(p);
    edit->SetBounds(0, 0, 150, 24);
    edit->SetParent(p);
    auto* panel = New<TEdit>(p);
    panel->SetBounds(0, 24, 150, 40);
    panel->SetParent(p);
    // A modal popup would run its own message loop inside Popup() and the case could not go on to
    // its clicks.
    p->SetIsModal(false);
    Made.push_back(p);
    return p;
  }
  TEdit* PopupEdit(TcxCustomPopupWindow* p) { return static_cast<TEdit*>(p->Controls(0)); }
  // Asks both the list of shown popups and the control itself, so a popup that left only one of
  // the two counts as closed.
  bool Shown(TcxCustomPopupWindow* p) { return IsPopupWindowShown(p) && p->Visible(); }
  void ClickScreen(POINT p, int button = VK_LBUTTON) {
    headless::Click(p.x, p.y, button);
    Idle();
  }

  TCaptionForm* Main = nullptr;
  TcxContainer* Owner = nullptr;
  TEdit* Other = nullptr;
  TEscPopup* Popup = nullptr;
  int OwnerClicks = 0;
  std::vector<TcxCustomPopupWindow*> Made;
};

TEST_F(cxPopupTest, OpensBelowItsOwnerAndListsItself) {
  EXPECT_TRUE(cxPopupHooksInstalled());
  int showing = 0, showed = 0;
  Popup->OnShowing = TNotifyEvent([&](TObject*) { ++showing; });
  Popup->OnShowed = TNotifyEvent([&](TObject*) { ++showed; });
  Popup->Popup(nullptr);
  Idle();
  ASSERT_TRUE(Shown(Popup));
  // The owner's lower left corner: (20, 20 + 24) = (20, 44) in the form's client area, turned into
  // screen coordinates like the popup's own position.
  POINT below = Owner->ClientToScreen(POINT{0, Owner->Height()});
  EXPECT_EQ(Popup->Left(), below.x);
  EXPECT_EQ(Popup->Top(), below.y);
  ASSERT_EQ(cxShownPopups().size(), 1u);
  // Capturing the focus, the popup is active and its first tab stop has the keyboard.
  EXPECT_EQ(GetActiveWindow(), Popup->Handle());
  EXPECT_EQ(GetFocus(), PopupEdit(Popup)->Handle());
  EXPECT_TRUE(Popup->Focused());
  // Showing again changes nothing.
  Popup->Popup(nullptr);
  EXPECT_EQ(showing, 1);
  EXPECT_EQ(showed, 1);
}

TEST_F(cxPopupTest, OwnerCaptionStaysActiveWhileThePopupHasTheFocus) {
  Main->SetFocus();
  Idle();
  ASSERT_TRUE(Main->CaptionActive);
  Popup->Popup(nullptr);
  Idle();
  EXPECT_EQ(GetActiveWindow(), Popup->Handle());
  // Activating the popup takes the activation from the form, which would normally repaint its
  // caption inactive. The recorded state shows that the form was last told to paint it active.
  EXPECT_TRUE(Main->CaptionActive);
}

TEST_F(cxPopupTest, ClickOutsideOnTheOwnerFormClosesAndReachesTheTarget) {
  // Runs once with the popup holding the focus and once with the focus left on the form, since the
  // click has to close it either way.
  for (bool capture : {true, false}) {
    Popup->SetCaptureFocus(capture);
    Main->SetFocus();
    Idle();
    Popup->Popup(capture ? nullptr : Owner);
    Idle();
    ASSERT_TRUE(Shown(Popup)) << capture;
    int closed = 0;
    Popup->OnClosed = TNotifyEvent([&](TObject*) { ++closed; });
    ClickScreen(Other->ClientToScreen(POINT{10, 10}));
    EXPECT_FALSE(Shown(Popup)) << capture;
    EXPECT_EQ(closed, 1) << capture;
    EXPECT_EQ(GetFocus(), Other->Handle()) << capture;  // the click still reached the edit
    EXPECT_TRUE(Main->CaptionActive) << capture;
    EXPECT_TRUE(cxShownPopups().empty());
  }
}

TEST_F(cxPopupTest, ClicksInsideKeepItOpen) {
  Popup->Popup(nullptr);
  Idle();
  // Y 30 lies in the second edit, which covers 24 to 64, so the click moves the focus within the
  // popup.
  ClickScreen(Popup->ClientToScreen(POINT{10, 30}));
  EXPECT_TRUE(Shown(Popup));
  // A popup opened from a control of this popup counts as inside it.
  auto* nested = New<TcxCustomPopupWindow>(PopupEdit(Popup));
  Made.push_back(nested);
  nested->SetCaptureFocus(false);
  nested->SetIsModal(false);
  nested->SetBounds(0, 0, 80, 40);
  nested->Popup(nullptr);
  Idle();
  ASSERT_TRUE(Shown(nested));
  EXPECT_TRUE(IsWindowInsidePopup(Popup, nested->Handle()));
  ClickScreen(nested->ClientToScreen(POINT{5, 5}));
  EXPECT_TRUE(Shown(Popup));
  EXPECT_TRUE(Shown(nested));
  // Closing the outer one by a click outside takes the nested one along.
  ClickScreen(Other->ClientToScreen(POINT{10, 10}));
  EXPECT_FALSE(Shown(Popup));
  EXPECT_FALSE(Shown(nested));
}

TEST_F(cxPopupTest, RightClickLeavesANonCapturingPopupOpen) {
  Popup->SetCaptureFocus(false);
  Popup->Popup(Owner);
  Idle();
  // The click opens the field's edit menu, which Esc closes.
  EXPECT_EQ(ctxmenu::RightClick(Other, POINT{10, 10}).Captions, ctxmenu::kEditMenu);
  Idle();
  EXPECT_TRUE(Shown(Popup));
  // The popup stays up without having the focus, so it is not the focus that keeps it open. A left
  // click at the same spot closes it, as an earlier case shows.
  EXPECT_FALSE(Popup->Focused());
}

TEST_F(cxPopupTest, ClickOnTheOwnerClosesAndReachesItUnlessClosingHidItsOwner) {
  Popup->SetCaptureFocus(false);
  Popup->Popup(Owner);
  Idle();
  ClickScreen(Owner->ClientToScreen(POINT{5, 5}));
  EXPECT_FALSE(Shown(Popup));
  EXPECT_EQ(OwnerClicks, 1);

  // Hiding the owner while the popup closes takes away the target of the very click that caused
  // the close, so the count must stay at 1.
  Popup->OnClosed = TNotifyEvent([this](TObject*) { Owner->Hide(); });
  Popup->Popup(Owner);
  Idle();
  ClickScreen(Owner->ClientToScreen(POINT{5, 5}));
  EXPECT_FALSE(Shown(Popup));
  EXPECT_EQ(OwnerClicks, 1);  // swallowed
}

TEST_F(cxPopupTest, FocusLossToAnotherWindowClosesACapturingPopup) {
  auto* second = New<TForm>(Application, 0);
  // Starts at x 500, exactly where the main form ends (100 + 400), so the click at its (50, 50)
  // cannot land on the main form.
  second->SetBounds(500, 100, 200, 150);
  second->Show();
  Main->SetFocus();
  Idle();
  Popup->Popup(nullptr);
  Idle();
  ASSERT_TRUE(Shown(Popup));
  ClickScreen(second->ClientToScreen(POINT{50, 50}));
  EXPECT_FALSE(Shown(Popup));
  EXPECT_EQ(GetActiveWindow(), second->Handle());
}

TEST_F(cxPopupTest, ApplicationSwitchClosesNonCapturingPopupsAndKeepsTheActiveOne) {
  for (bool capture : {true, false}) {
    Popup->SetCaptureFocus(capture);
    Main->SetFocus();
    Idle();
    Popup->Popup(capture ? nullptr : Owner);
    Idle();
    ASSERT_TRUE(Shown(Popup)) << capture;
    EXPECT_TRUE(Main->CaptionActive) << capture;
    headless::SwitchToOtherApplication();
    Idle();
    // A popup that holds the focus survives the switch and one that does not is closed, so the
    // expected visibility equals the loop variable.
    EXPECT_EQ(Shown(Popup), capture) << capture;
    EXPECT_FALSE(Main->CaptionActive) << capture;  // repainted inactive
    // Closes the capturing popup that survived, so the next pass starts with nothing shown. In the
    // second pass the popup is already closed and the call changes nothing.
    Popup->CloseUp();
  }
}

TEST_F(cxPopupTest, EscClosesThroughThePostedMessageAndTheOwnerGetsTheFocusBack) {
  auto* box = New<TEdit>(Main);
  box->SetBounds(200, 20, 100, 24);
  box->SetParent(Main);
  Main->SetFocus();
  box->SetFocus();
  Idle();
  Popup->Popup(nullptr);
  Idle();
  ASSERT_EQ(GetFocus(), PopupEdit(Popup)->Handle());
  headless::KeyPress(VK_ESCAPE);
  Idle();
  EXPECT_FALSE(Shown(Popup));
  EXPECT_EQ(GetActiveWindow(), Main->Handle());
  EXPECT_TRUE(Main->CaptionActive);
}

TEST_F(cxPopupTest, EscWithTheMouseCapturedOnlyReleasesTheCapture) {
  // A plain popup has no Esc handling of its own from this test, so the key meets only what the
  // popup window class does with it.
  auto* plain = MakePopup<TcxCustomPopupWindow>();
  plain->Popup(nullptr);
  Idle();
  SetCapture(plain->Handle());
  headless::KeyPress(VK_ESCAPE);
  Idle();
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_TRUE(Shown(plain));
}

TEST_F(cxPopupTest, HidingTheOwnerClosesItsPopupAndTheOnesOpenedAfter) {
  auto later = [&] {
    auto* p = New<TcxCustomPopupWindow>(Other);
    Made.push_back(p);
    p->SetCaptureFocus(false);
    p->SetIsModal(false);
    p->SetBounds(0, 0, 60, 30);
    return p;
  };
  auto* earlier = later();
  auto* after = later();
  earlier->Popup(Other);
  Popup->SetCaptureFocus(false);
  Popup->Popup(Owner);
  // The opening order is earlier, Popup, after, and it decides what closes below.
  after->Popup(Other);
  Idle();
  ASSERT_EQ(cxShownPopups().size(), 3u);
  // Hides the window directly, without going through the control. The owner's popup goes and so
  // does the one opened after it, leaving 1 of 3.
  ShowWindow(Owner->Handle(), SW_HIDE);
  Idle();
  EXPECT_EQ(cxShownPopups(), (std::vector<TcxCustomPopupWindow*>{earlier}));

  // Hiding the control closes only the popups of that control.
  ShowWindow(Owner->Handle(), SW_SHOW);
  Popup->Popup(Owner);
  after->Popup(Other);
  Idle();
  // Goes through the control this time, and the popup opened later on another control stays.
  Owner->Hide();
  Idle();
  EXPECT_EQ(cxShownPopups(), (std::vector<TcxCustomPopupWindow*>{earlier, after}));
}

TEST_F(cxPopupTest, AltShortcutsAreMutedWhileANonModalPopupIsUp) {
  Popup->SetCaptureFocus(false);
  Popup->Popup(Owner);
  Idle();
  PostMessage(Main->Handle(), WM_SYSKEYDOWN, 'X', 0);
  PostMessage(Main->Handle(), WM_SYSKEYDOWN, VK_DOWN, 0);
  PostMessage(Main->Handle(), WM_SYSKEYDOWN, VK_F4, 0);
  Idle();
  // The letter is dropped before it reaches the form, while Alt+Down and Alt+F4 pass. After the
  // close-up below the same letter arrives again.
  EXPECT_EQ(Main->SysKeys, (std::vector<int>{VK_DOWN, VK_F4}));
  Popup->CloseUp();
  PostMessage(Main->Handle(), WM_SYSKEYDOWN, 'X', 0);
  Idle();
  EXPECT_EQ(Main->SysKeys.back(), 'X');
}

TEST_F(cxPopupTest, ModalPopupRunsItsOwnLoopUntilAClickOutside) {
  Popup->SetIsModal(true);
  POINT outside = Other->ClientToScreen(POINT{10, 10});
  bool sawShown = false;
  // Has to be queued before Popup(), which does not return until the popup is hidden. The callback
  // runs inside the modal loop, and sawShown proves that it did.
  headless::WhenIdle([&] {
    sawShown = Shown(Popup);
    headless::Click(outside.x, outside.y);
  });
  Popup->Popup(nullptr);  // returns once the loop has seen the popup hidden
  EXPECT_TRUE(sawShown);
  EXPECT_FALSE(Shown(Popup));
}

TEST_F(cxPopupTest, CloseQueryCanRefuseAnAskedClose) {
  Popup->OnCloseQuery = TCloseQueryEvent([](TObject*, bool& can) { can = false; });
  Popup->Popup(nullptr);
  Idle();
  Popup->SetModalResult(mrOk);
  // An asked close consults OnCloseQuery. The refusal keeps the popup up and resets the result
  // from mrOk to mrNone, so no stale answer remains.
  Popup->CloseUp(true);
  EXPECT_TRUE(Shown(Popup));
  EXPECT_EQ(Popup->ModalResult(), mrNone);
  // Closes although the handler would still refuse, because an unasked close does not consult it.
  Popup->CloseUp(false);
  EXPECT_FALSE(Shown(Popup));
}

TEST_F(cxPopupTest, ShrinksIntoTheWorkArea) {
  auto* p = MakePopup<TShrinkingPopup>();
  RECT work = GetMonitorWorkAreaAtPoint(POINT{10, 10});
  p->SetBounds(0, 0, 150, 64);
  // Starts 30 left of the work area: the position moves to its edge and the width drops by the
  // same 30, from 150 to 120.
  POINT at{work.left - 30, work.top + 10};
  p->CalculatePosition(at);
  EXPECT_EQ(at.x, work.left);
  EXPECT_EQ(p->Width(), 120);
  // Only 50 remain to the right edge, so the width of 120 left by the first step is cut to 50.
  at = POINT{work.right - 50, work.top + 10};
  p->CalculatePosition(at);
  EXPECT_EQ(p->Width(), 50);
  EXPECT_TRUE(p->IsPopupKey(VK_F4));
  EXPECT_FALSE(p->IsPopupKey('A'));
}

}  // namespace

// A popup that its own closing handler frees, closed by the posted close-up message: nothing of it is
// touched after the handler (the sanitizer build reports any write to the freed window).
TEST_F(cxPopupTest, APopupFreedByItsClosingHandlerIsLeftAlone) {
  TEscPopup* doomed = MakePopup<TEscPopup>();
  // The handler below frees this popup, so TearDown must not find it in the list.
  Made.pop_back();
  doomed->OnClosed = TNotifyEvent([doomed](TObject*) { doomed->Free(); });
  // The link turns false when the object is destroyed, which lets the case ask about the popup
  // without touching freed memory.
  TObjectLink<TcxCustomPopupWindow> alive(doomed);
  doomed->Popup(nullptr);
  Idle();
  ASSERT_TRUE(Shown(doomed));
  PostCloseUp(doomed);
  Idle();
  EXPECT_FALSE(alive);
  EXPECT_TRUE(cxShownPopups().empty());
}

// The hook state's own checks.
using cxPopupDeathTest = cxPopupTest;

TEST_F(cxPopupDeathTest, HooksInstalledTwiceOrMissingAtAPopupStop) {
  if (!VORN_ASSERTIONS_ON) GTEST_SKIP() << "assertions are part of the sanitizer build";
  // A second set would chain every hook twice.
  EXPECT_DEATH(cx_container_detail::InstallPopupHooks(), "assertion failed");
  // Without the hooks a popup that keeps no focus would never close on a click elsewhere.
  EXPECT_DEATH(
      {
        cx_container_detail::RemovePopupHooks();
        Popup->Popup(nullptr);
      },
      "assertion failed");
  EXPECT_TRUE(cxPopupHooksInstalled());
}

// The popup edit on a headless form, driven through the message loop: a control of the form lifted into the
// popup and given back exactly however the popup closes, the refusal of a control that holds the editor,
// the size rule, the focus, and the editor or the control going away while the popup is open.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "UnitsEnvironment.h"
#include "EditSupport.h"
#include "cxContainerTestSupport.h"
#include "forms/ExtCtrls.h"
#include "forms/StdCtrls.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Filer.h"
#include "ui/editors/cxEditPaintUtils.h"
#include "ui/editors/cxPopupEdit.h"
#include "winapi/Headless.h"

using namespace cxcontainer_test;

namespace {

// Russian for "Cyclic references are not allowed". The refusal test compares it byte for byte,
// both with the exception caught directly and with the text collected in Errors.
const char* const kPopupEditCyclicText = "Циклические ссылки не допустимы";

// Fixture with one closed, focused popup editor. Control lies on Host and holds Inner, so a test
// can see the whole subtree move into the popup and come back. All of these are owned by Form
// whatever their parent is, so parentage alone changes when the popup opens.
class PopupEditTest : public ContainerTest {
protected:
  void SetUp() override {
    ContainerTest::SetUp();
    // Exceptions that reach the application's handler while Idle runs messages are kept in Errors,
    // so a test can demand that there were none or check the text. The handler captures this,
    // which is why TearDown has to take it off again.
    Application->OnException = TExceptionEvent([this](TObject*, Exception* E) {
      Errors.push_back(std::string(E->Message().c_str()));
    });
    Form->SetBounds(0, 0, 800, 600);
    Host = New<TPanel>(Form);
    Host->SetParent(Form);
    Host->SetBounds(400, 20, 300, 200);
    Control = New<TPanel>(Form);
    Control->SetParent(Host);
    Control->SetBounds(10, 20, 160, 90);
    Inner = New<TEdit>(Form);
    Inner->SetParent(Control);
    Inner->SetBounds(5, 5, 100, 21);
    Edit = New<TcxPopupEdit>(Form);
    Edit->SetParent(Form);
    Edit->SetBounds(20, 20, 150, 24);
    Edit->Properties()->SetPopupControl(Control);
    Other = New<TEdit>(Form);
    Other->SetParent(Form);
    Other->SetBounds(20, 300, 100, 21);
    Idle();
    // Focus comes last, so each test starts with the editor focused; the tests for typing and for
    // the F4 key depend on that.
    Edit->SetFocus();
    Idle();
  }
  void TearDown() override {
    // The handler points into this fixture, so it is removed before the base class takes the form
    // down and before the fixture itself ends.
    Application->OnException = TExceptionEvent();
    ContainerTest::TearDown();
  }
  // Opens through the posted request, as the drop-down button does.
  void Open() {
    // DropDown by itself already moves the control into the popup window; Idle then delivers the
    // message that shows it. Tests that need the moment in between call DropDown without Idle.
    Edit->DropDown();
    Idle();
  }
  // Tells whether the popup is open, not whether a window object exists: PopupWindow() is also
  // used while this is false, for instance to give the closed window a size.
  bool IsOpen() { return Edit->HasPopupWindow(); }

  TPanel* Host = nullptr;
  TPanel* Control = nullptr;
  TEdit* Inner = nullptr;
  TcxPopupEdit* Edit = nullptr;
  // Takes the focus when a test needs it to leave both the editor and the popup.
  TEdit* Other = nullptr;
  std::vector<std::string> Errors;
};

// One starting position of the hosted control, which has to be found again after the popup has
// closed.
struct PopupEditPlace {
  TAlign align;
  bool visible;
  bool onForm;  // directly on the form instead of on the host panel
};

std::string PopupEditPlaceName(const PopupEditPlace& p) {
  // Indexed directly by the TAlign value, so the names must keep the order of that enumeration.
  // The place {alTop, false, true} gives "alTop hidden on the form".
  static const char* const kAligns[] = {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"};
  return std::string(kAligns[p.align]) + (p.visible ? " visible" : " hidden") + (p.onForm ? " on the form" : " on a panel");
}

// The ways in which a popup ends. DroppedRequest is the odd one: the popup is asked for but never
// shown, and still the control has to go back.
enum class PopupEditClose { Accept, Cancel, OutsideClick, FocusElsewhere, CloseButton, DroppedRequest };

const char* PopupEditCloseName(PopupEditClose c) {
  switch (c) {
    case PopupEditClose::Accept: return "accept";
    case PopupEditClose::Cancel: return "cancel";
    case PopupEditClose::OutsideClick: return "outside click";
    case PopupEditClose::FocusElsewhere: return "focus elsewhere";
    case PopupEditClose::CloseButton: return "close button";
    case PopupEditClose::DroppedRequest: return "dropped show request";
  }
  return "";
}

// The control's place in its parent's list, which decides what paints over what.
int32_t PopupEditIndexIn(TControl* AControl) {
  TWinControl* parent = AControl->Parent();
  // A control without a parent skips the loop and gives -1, the same answer as for one its parent
  // does not list.
  for (int32_t i = 0; parent && i < parent->ControlCount(); ++i)
    if (parent->Controls(i) == AControl) return i;
  return -1;
}

// Runs 10 places against 6 ways of closing, 60 rounds on the same controls. A round sets the
// place, records what can be observed, opens and closes the popup, and compares. Because nothing
// is rebuilt between rounds, a state left behind by one can also show up in the next.
TEST_F(PopupEditTest, AHostedControlIsGivenBackExactlyHoweverThePopupCloses) {
  const PopupEditPlace places[] = {
      {alNone, true, false},  {alTop, true, false},   {alBottom, true, false}, {alLeft, true, true},
      {alRight, true, false}, {alClient, true, false}, {alNone, false, false}, {alTop, false, true},
      {alClient, false, true}, {alLeft, false, false},
  };
  const PopupEditClose closes[] = {PopupEditClose::Accept,         PopupEditClose::Cancel,
                                   PopupEditClose::OutsideClick,   PopupEditClose::FocusElsewhere,
                                   PopupEditClose::CloseButton,    PopupEditClose::DroppedRequest};
  Edit->Properties()->SetPopupSysPanelStyle(true);
  // A sibling on the host keeps the aligned layout non-trivial.
  auto* sibling = New<TPanel>(Form);
  sibling->SetParent(Host);
  sibling->SetBounds(200, 120, 60, 40);
  sibling->SetAlign(alTop);
  for (const PopupEditPlace& place : places) {
    for (PopupEditClose how : closes) {
      SCOPED_TRACE(PopupEditPlaceName(place) + ", " + PopupEditCloseName(how));
      // The alignment of the previous round is taken off first, since an aligned control gets its
      // bounds from the layout and not from SetBounds. The new alignment then starts from the same
      // 160 by 90 each time.
      Control->SetAlign(alNone);
      Control->SetParent(place.onForm ? static_cast<TWinControl*>(Form) : Host);
      Control->SetBounds(10, 50, 160, 90);
      Control->SetAlign(place.align);
      Control->SetVisible(place.visible);
      Idle();
      // Read only after Idle has let the layout settle, and copied by value, because opening the
      // popup changes the live bounds.
      const RECT bounds = Control->BoundsRect();
      const RECT siblingBounds = sibling->BoundsRect();
      TWinControl* const parent = Control->Parent();
      const int32_t tabOrder = Control->TabOrder();
      const int32_t index = PopupEditIndexIn(Control);

      if (how == PopupEditClose::DroppedRequest) {
        // The show request is taken off the queue before it arrives, as validation does.
        Edit->DropDown();
        MSG m;
        // The filter names one message and one window, so other queued messages are left for Idle.
        // The empty loop drains the request even if it was queued more than once.
        while (PeekMessage(&m, Edit->PopupWindow()->Handle(), CM_SHOWPOPUPWINDOW, CM_SHOWPOPUPWINDOW, PM_REMOVE)) {
        }
        // Losing the message does not return the control at once: it still sits in the popup
        // window here. The return is expected to happen while the following Idle runs.
        EXPECT_EQ(Edit->PopupWindow(), Control->Parent());
        Idle();
      } else {
        Open();
        ASSERT_TRUE(IsOpen());
        EXPECT_EQ(Edit->PopupWindow(), Control->Parent());
        // While hosted, the control fills the popup and is visible, even in the rounds where it
        // was hidden or aligned differently on its own parent. That is why both properties have to
        // be restored later.
        EXPECT_EQ(alClient, Control->Align());
        EXPECT_TRUE(Control->Visible());
        EXPECT_EQ(R4(Edit->PopupWindow()->ViewInfo()->ClientRect), R4(Control->BoundsRect()));
        switch (how) {
          case PopupEditClose::Accept: Edit->ClosePopup(true); break;
          case PopupEditClose::Cancel: Edit->ClosePopup(false); break;
          // The point is bare form: Host ends at y 220 and Other at x 120, y 321.
          case PopupEditClose::OutsideClick: Click(Form, 300, 450); break;
          case PopupEditClose::FocusElsewhere:
            Other->SetFocus();
            break;
          case PopupEditClose::CloseButton: {
            const RECT& b = Edit->PopupWindow()->ViewInfo()->CloseButtonRect;
            // The centre of an empty rectangle would be some unrelated point, and the click would
            // then test something else, so the round stops here instead.
            ASSERT_FALSE(IsRectEmpty(&b));
            Click(Edit->PopupWindow(), (b.left + b.right) / 2, (b.top + b.bottom) / 2);
            break;
          }
          default: break;
        }
        Idle();
      }
      EXPECT_FALSE(IsOpen());
      EXPECT_EQ(nullptr, Edit->HostedControl());
      EXPECT_EQ(parent, Control->Parent());
      EXPECT_EQ(place.align, Control->Align());
      EXPECT_EQ(place.visible, Control->Visible());
      EXPECT_EQ(R4(bounds), R4(Control->BoundsRect()));
      // Setting the parent again would be enough for the checks above, but it appends the control
      // to the parent's lists. Tab order and list index show whether it went back to its old place
      // among its siblings.
      EXPECT_EQ(tabOrder, Control->TabOrder());
      EXPECT_EQ(index, PopupEditIndexIn(Control));
      // The sibling is aligned to the top. When the control is too, their order decides which lies
      // above the other, so a wrong order after the return would move the sibling.
      EXPECT_EQ(R4(siblingBounds), R4(sibling->BoundsRect()));
      EXPECT_EQ(Inner->Parent(), Control);
      EXPECT_TRUE(Errors.empty());
      // Some ways of closing leave the focus elsewhere; the next round has to start from the
      // focused editor again.
      Edit->SetFocus();
      Idle();
    }
  }
}

// A form as popup control has more to lose than a panel: besides parent and bounds, its border
// style is changed while it is hosted. Afterwards it must be a hidden top-level form again, so its
// parent is expected to be null.
TEST_F(PopupEditTest, AFormLosesItsBorderWhileShownAndGetsItBack) {
  auto* form = New<TForm>(Application, 0);
  form->SetBorderStyle(bsSizeToolWin);
  form->SetBounds(500, 300, 180, 120);
  Edit->Properties()->SetPopupControl(form);
  Open();
  ASSERT_TRUE(IsOpen());
  EXPECT_EQ(bsNone, form->BorderStyle());
  EXPECT_EQ(Edit->PopupWindow(), form->Parent());
  EXPECT_TRUE(form->Visible());
  Edit->ClosePopup(false);
  Idle();
  EXPECT_EQ(bsSizeToolWin, form->BorderStyle());
  EXPECT_EQ(nullptr, form->Parent());
  EXPECT_FALSE(form->Visible());
  // The bounds set above as position and size, written as edges: 500 + 180 = 680 and 300 + 120 =
  // 420.
  EXPECT_EQ(R4(RECT{500, 300, 680, 420}), R4(form->BoundsRect()));
  form->Free();
}

// Hosting a control that contains the editor would make the popup's content its own ancestor.
// DropDown has to throw before it changes anything, so the checks after the exception look for an
// untouched parent, untouched bounds and no event.
TEST_F(PopupEditTest, AControlHoldingTheEditorIsRefused) {
  struct CyclicCase {
    const char* name;
    // A function rather than a pointer, so that the control is looked up inside the loop, after
    // the editor has been given its parent for that case.
    std::function<TControl*()> control;
  };
  auto* holder = New<TPanel>(Form);
  holder->SetParent(Form);
  holder->SetBounds(10, 200, 300, 80);
  auto* inner = New<TPanel>(Form);
  inner->SetParent(holder);
  inner->SetBounds(5, 5, 200, 60);
  const CyclicCase cases[] = {
      {"the editor itself", [&] { return static_cast<TControl*>(Edit); }},
      {"the editor's form", [&] { return static_cast<TControl*>(Form); }},
      {"the editor's parent panel", [&] { return static_cast<TControl*>(inner); }},
      {"a panel two levels up", [&] { return static_cast<TControl*>(holder); }},
      {"the popup window", [&] { return static_cast<TControl*>(Edit->PopupWindow()); }},
  };
  for (const CyclicCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The parent is chosen by comparing the case's text. A case that is renamed in the table but
    // not here would silently put the editor into the inner panel.
    Edit->SetParent(std::string(c.name) == "the editor's form" || std::string(c.name) == "the editor itself" ||
                            std::string(c.name) == "the popup window"
                        ? static_cast<TWinControl*>(Form)
                        : inner);
    Edit->SetBounds(20, 20, 150, 24);
    TControl* control = c.control();
    Edit->Properties()->SetPopupControl(control);
    Idle();
    const RECT bounds = control->BoundsRect();
    TWinControl* parent = control->Parent();
    int inits = 0;
    // The counter must stay 0, which proves that the refusal comes before OnInitPopup. The lambda
    // refers to a local of this iteration, so the event is cleared at the end of the loop body.
    Edit->Properties()->OnInitPopup = TNotifyEvent([&](TObject*) { ++inits; });
    try {
      Edit->DropDown();
      ADD_FAILURE() << "no exception";
    } catch (Exception& e) {
      EXPECT_EQ(kPopupEditCyclicText, std::string(e.Message().c_str()));
      EXPECT_EQ("Exception", std::string(e.ClassName().c_str()));
    }
    Idle();
    EXPECT_EQ(0, inits);
    EXPECT_FALSE(IsOpen());
    EXPECT_EQ(nullptr, Edit->HostedControl());
    EXPECT_EQ(parent, control->Parent());
    EXPECT_EQ(R4(bounds), R4(control->BoundsRect()));
    Edit->Properties()->OnInitPopup = TNotifyEvent();
  }
  // Through the keyboard the message reaches the application's exception handling.
  Edit->SetParent(inner);
  Edit->Properties()->SetPopupControl(holder);
  Edit->SetFocus();
  Idle();
  headless::KeyPress(VK_F4);
  Idle();
  // The direct DropDown calls above threw to their caller and added nothing here, so the one entry
  // comes from the F4 key.
  ASSERT_EQ(1u, Errors.size());
  EXPECT_EQ(kPopupEditCyclicText, Errors[0]);
  EXPECT_FALSE(IsOpen());
  EXPECT_EQ(Form, holder->Parent());
}

// Checks how the popup's size follows from the control, the properties and the minimums, and that
// the control, stretched to the client area meanwhile, gets its own size back.
TEST_F(PopupEditTest, SizeRule) {
  struct SizeCase {
    bool autoSize, sizeable;
    int popupWidth, popupHeight;
    int controlWidth, controlHeight;
    int wantWidth, wantHeight;  // of the popup; -1: the control's size plus the frame
  };
  // The minimums are the default 100 by 100. With a 160 by 90 control, 160 plus the frame stays
  // above 100, but 90 plus the frame does not, so the height becomes 100. A 40 by 30 control gives
  // 100 by 100 when sizeable, and 40 and 30 plus the frame when not. The 150 in the last row is
  // the editor's width from SetUp.
  const SizeCase cases[] = {
      {true, true, 250, 200, 160, 120, -1, -1},     // the control's own size plus the frame
      {true, true, 250, 200, 300, 220, -1, -1},
      {true, true, 250, 200, 160, 90, -1, 100},     // sizeable: never below the minimum height
      {true, true, 250, 200, 40, 30, 100, 100},
      {true, false, 250, 200, 40, 30, -1, -1},      // the minimums hold only for a sizeable popup
      {false, true, 250, 200, 160, 90, 250, 200},   // the popup's size; the control follows
      {false, false, 0, 120, 160, 90, 150, 120},    // width 0: as wide as the editor
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.autoSize << c.sizeable << " " << c.popupWidth << "x" << c.popupHeight
                                    << " control " << c.controlWidth << "x" << c.controlHeight);
    Edit->Properties()->SetPopupAutoSize(c.autoSize);
    Edit->Properties()->SetPopupSizeable(c.sizeable);
    Edit->Properties()->SetPopupWidth(c.popupWidth);
    Edit->Properties()->SetPopupHeight(c.popupHeight);
    Control->SetBounds(10, 50, c.controlWidth, c.controlHeight);
    Open();
    ASSERT_TRUE(IsOpen());
    TcxCustomEditPopupWindow* w = Edit->PopupWindow();
    RECT e;
    // The RECT is used here as four edge thicknesses, not as a rectangle, so the frame's width is
    // left plus right and not their difference.
    w->ViewInfo()->GetClientExtent(e);
    const int frameW = e.left + e.right, frameH = e.top + e.bottom;
    EXPECT_EQ(c.wantWidth < 0 ? c.controlWidth + frameW : c.wantWidth, w->Width());
    EXPECT_EQ(c.wantHeight < 0 ? c.controlHeight + frameH : c.wantHeight, w->Height());
    // The control fills the client area.
    EXPECT_EQ(w->Width() - frameW, Control->Width());
    EXPECT_EQ(w->Height() - frameH, Control->Height());
    Edit->ClosePopup(false);
    Idle();
    // In the 250 by 200 row the control had been stretched to the popup's client area; after
    // closing it must be 160 by 90 again.
    EXPECT_EQ(c.controlWidth, Control->Width());
    EXPECT_EQ(c.controlHeight, Control->Height());
    Edit->SetFocus();
    Idle();
  }
}

TEST_F(PopupEditTest, AnAlignedControlIsMeasuredAtItsOwnSize) {
  // Whatever size the popup had before, an aligned control is measured as it lies in its own parent.
  Edit->Properties()->SetPopupSysPanelStyle(false);
  const TAlign aligns[] = {alClient, alTop, alLeft, alClient};
  // Sizes given to the closed popup before each round. alClient is tried with a large one first
  // and a small one last, so a control measured against the popup's old size instead of its own
  // parent would give a different result.
  const SIZE previous[] = {{400, 300}, {120, 110}, {500, 150}, {130, 120}};
  for (size_t i = 0; i < std::size(aligns); ++i) {
    SCOPED_TRACE(i);
    Control->SetAlign(alNone);
    Control->SetBounds(10, 50, 160, 90);
    Control->SetAlign(aligns[i]);
    Idle();
    // Taken after the layout ran, because alignment overrides part of the 160 by 90: alTop takes
    // its width from the host, alLeft its height.
    const SIZE own{Control->Width(), Control->Height()};
    Edit->PopupWindow()->SetBounds(0, 0, previous[i].cx, previous[i].cy);
    Open();
    ASSERT_TRUE(IsOpen());
    TcxCustomEditPopupWindow* w = Edit->PopupWindow();
    RECT e;
    w->ViewInfo()->GetClientExtent(e);
    // The popup is sizeable by default, so the minimum of 100 applies. It matters for alTop, where
    // the control keeps its height of 90.
    EXPECT_EQ(std::max<int>(own.cx + e.left + e.right, 100), w->Width());
    EXPECT_EQ(std::max<int>(own.cy + e.top + e.bottom, 100), w->Height());
    Edit->ClosePopup(false);
    Idle();
    EXPECT_EQ(own.cx, Control->Width());
    EXPECT_EQ(own.cy, Control->Height());
    Edit->SetFocus();
    Idle();
  }
}

TEST_F(PopupEditTest, FocusGoesIntoTheControlAndBack) {
  ASSERT_TRUE(Edit->Focused());
  Open();
  ASSERT_TRUE(IsOpen());
  // A panel takes no focus of its own: its first tab stop does.
  EXPECT_EQ(Inner->Handle(), GetFocus());
  EXPECT_TRUE(IsOpen());  // the focus moving into the popup does not close it
  Edit->ClosePopup(true);
  Idle();
  EXPECT_FALSE(IsOpen());
  EXPECT_TRUE(Edit->Focused());
  // A windowed control that is a tab stop gets the focus itself.
  Edit->Properties()->SetPopupControl(Inner);
  Open();
  ASSERT_TRUE(IsOpen());
  EXPECT_EQ(Inner->Handle(), GetFocus());
  Edit->ClosePopup(false);
  Idle();
  // Inner was lifted out of Control this time, so it has to return there and not to Host.
  EXPECT_EQ(Control, Inner->Parent());
  EXPECT_TRUE(Edit->Focused());
}

// At the moment of the Free the control is a child of the popup window, and a window frees its
// children with it. The control therefore has to be moved back to Host before the window goes.
TEST_F(PopupEditTest, FreeingTheEditorWhileOpenGivesTheControlBack) {
  Control->SetAlign(alBottom);
  Idle();
  const RECT bounds = Control->BoundsRect();
  Open();
  ASSERT_TRUE(IsOpen());
  Edit->Free();
  Edit = nullptr;
  Idle();
  EXPECT_EQ(Host, Control->Parent());
  EXPECT_EQ(alBottom, Control->Align());
  EXPECT_TRUE(Control->Visible());
  EXPECT_EQ(R4(bounds), R4(Control->BoundsRect()));
  EXPECT_EQ(Control, Inner->Parent());
  // The list of shown popups must not keep an entry for a window that went away with its editor.
  EXPECT_TRUE(cxShownPopups().empty());
}

TEST_F(PopupEditTest, FreeingTheEditorBeforeThePopupShowedGivesTheControlBack) {
  const RECT bounds = Control->BoundsRect();
  Edit->DropDown();
  // No Idle has run yet: the control has already moved, but the popup is not shown. Freeing the
  // editor now has to undo the move without any close taking place, and the Idle that follows must
  // cope with the request made earlier.
  ASSERT_EQ(Edit->PopupWindow(), Control->Parent());
  Edit->Free();
  Edit = nullptr;
  Idle();
  EXPECT_EQ(Host, Control->Parent());
  EXPECT_EQ(alNone, Control->Align());
  EXPECT_TRUE(Control->Visible());
  EXPECT_EQ(R4(bounds), R4(Control->BoundsRect()));
}

TEST_F(PopupEditTest, ChangingPopupControlWhileOpenGivesBackTheHostedOne) {
  auto* next = New<TPanel>(Form);
  next->SetParent(Form);
  next->SetBounds(30, 400, 120, 60);
  Open();
  ASSERT_TRUE(IsOpen());
  // From here the property names next while the popup was opened with Control. Giving back must
  // follow the control actually hosted; going by the property would leave Control in the popup and
  // put next on Host.
  Edit->Properties()->SetPopupControl(next);
  Idle();
  Edit->ClosePopup(false);
  Idle();
  EXPECT_EQ(Host, Control->Parent());
  EXPECT_EQ(Form, next->Parent());
  Edit->SetFocus();
  Idle();
  Open();
  ASSERT_TRUE(IsOpen());
  EXPECT_EQ(Edit->PopupWindow(), next->Parent());
  EXPECT_EQ(Host, Control->Parent());
  Edit->ClosePopup(false);
  Idle();
  EXPECT_EQ(Form, next->Parent());
  // The bounds set at the start as edges: 30 + 120 = 150 and 400 + 60 = 460. Being hosted once has
  // not changed them.
  EXPECT_EQ(R4(RECT{30, 400, 150, 460}), R4(next->BoundsRect()));
}

TEST_F(PopupEditTest, TypingIntoTheClosedEditorOpensThePopupAndReachesTheControl) {
  ASSERT_TRUE(Edit->Focused());
  headless::TypeText("a");
  Idle();
  ASSERT_TRUE(IsOpen());
  EXPECT_EQ(Inner->Handle(), GetFocus());
  // The character that opened the popup is neither lost nor put into the editor: it arrives in the
  // control that took the focus.
  EXPECT_EQ("a", std::string(Inner->Text().c_str()));
  EXPECT_EQ("", std::string(Edit->Text().c_str()));
  Edit->ClosePopup(true);
  Idle();
  EXPECT_EQ(Control, Inner->Parent());
}

TEST_F(PopupEditTest, FreeingTheControlWhileOpenClosesThePopupAndForgetsIt) {
  Open();
  ASSERT_TRUE(IsOpen());
  Control->Free();
  Control = nullptr;
  // Inner is a child of Control and is destroyed with it, so both pointers are cleared.
  Inner = nullptr;
  Idle();
  EXPECT_FALSE(IsOpen());
  EXPECT_EQ(nullptr, Edit->HostedControl());
  EXPECT_EQ(nullptr, Edit->Properties()->PopupControl());
  // Without a popup control there is nothing to show. The DropDown below must then do nothing,
  // without an exception reaching Errors.
  EXPECT_FALSE(Edit->CanDropDown());
  Edit->SetFocus();
  Idle();
  Edit->DropDown();
  Idle();
  EXPECT_FALSE(IsOpen());
  EXPECT_TRUE(Errors.empty());
}

TEST_F(PopupEditTest, TheHostPanelFreedWhileOpenLeavesTheControlWithoutParent) {
  Open();
  ASSERT_TRUE(IsOpen());
  // The control survives because it is a child of the popup window at this moment, not of Host.
  // The saved parent no longer exists, so on closing the control is left without one instead of
  // being attached to a freed panel.
  Host->Free();
  Host = nullptr;
  Edit->ClosePopup(false);
  Idle();
  EXPECT_EQ(nullptr, Control->Parent());
  EXPECT_EQ(nullptr, Edit->HostedControl());
}

TEST_F(PopupEditTest, ASecondRequestBeforeShowingKeepsTheFirstSavedState) {
  Control->SetAlign(alLeft);
  Idle();
  const RECT bounds = Control->BoundsRect();
  Edit->DropDown();
  // By now the control is already in the popup window and aligned alClient. Saving its state a
  // second time would record that as the original, and closing would never bring it back to Host
  // and alLeft.
  Edit->DropDown();
  Idle();
  ASSERT_TRUE(IsOpen());
  EXPECT_EQ(Host, Edit->SavedPopupControlState().Parent);
  EXPECT_EQ(alLeft, Edit->SavedPopupControlState().Align);
  Edit->ClosePopup(false);
  Idle();
  EXPECT_EQ(Host, Control->Parent());
  EXPECT_EQ(alLeft, Control->Align());
  EXPECT_EQ(R4(bounds), R4(Control->BoundsRect()));
}

TEST_F(PopupEditTest, PropertiesDefaultsAssignAndFreeNotification) {
  auto* p = New<TcxPopupEditProperties>(nullptr);
  EXPECT_TRUE(p->PopupAutoSize());
  EXPECT_EQ(200, p->PopupHeight());
  EXPECT_EQ(100, p->PopupMinHeight());
  EXPECT_EQ(100, p->PopupMinWidth());
  EXPECT_TRUE(p->PopupSizeable());
  EXPECT_EQ(250, p->PopupWidth());
  EXPECT_TRUE(p->ImmediateDropDown());
  EXPECT_TRUE(p->ImmediatePopup());
  EXPECT_TRUE(p->PopupCapturesFocus());
  EXPECT_FALSE(p->UsesDropDownLookup());
  EXPECT_EQ(TcxPopupEdit::StaticClass(), p->GetContainerClass());
  EXPECT_EQ(TcxPopupEditPopupWindow::StaticClass(), p->GetPopupWindowClass());
  // The base class differs from the registered one in ImmediatePopup, which is false here and true
  // there, while the width of 250 is common to both.
  auto* custom = New<TcxCustomPopupEditProperties>(nullptr);
  EXPECT_FALSE(custom->ImmediatePopup());
  EXPECT_EQ(250, custom->PopupWidth());

  auto* panel = New<TPanel>(Form);
  p->SetPopupControl(panel);
  p->SetPopupWidth(300);
  // Assign copies the reference, not the panel: both property sets point to the same control
  // afterwards, and each has to drop it for itself when it is freed.
  custom->Assign(p);
  EXPECT_EQ(panel, custom->PopupControl());
  EXPECT_EQ(300, custom->PopupWidth());
  // Both forget the control when it goes; one that no longer refers to it is not told.
  custom->SetPopupControl(Control);
  panel->Free();
  EXPECT_EQ(nullptr, p->PopupControl());
  EXPECT_EQ(Control, custom->PopupControl());
  custom->Free();
  p->Free();

  // The kind is registered under its text.
  TcxRegisteredClasses* r = GetRegisteredEditProperties();
  int32_t i = r->IndexOfClass(TcxPopupEditProperties::StaticClass());
  ASSERT_GE(i, 0);
  EXPECT_EQ("PopupEdit|Represents an edit control with a dropdown list", std::string(r->Descriptions(i).c_str()));
  EXPECT_EQ(TcxPopupEdit::StaticClass(), FindClass("TcxPopupEdit"));
}

TEST_F(PopupEditTest, PopupControlIsStoredAsAReferenceAndReadBack) {
  // The reference is written as the control's name, so the panel needs one before the editor is
  // turned into text.
  Control->SetName("Pan");
  Edit->SetName("Pe");
  Edit->Properties()->SetPopupWidth(300);
  String written = ComponentToText(Edit);
  EXPECT_NE(written.find("Properties.PopupControl = Pan"), String::npos) << written;
  EXPECT_NE(written.find("Properties.PopupWidth = 300"), String::npos) << written;
  // Defaults are not written.
  EXPECT_EQ(written.find("PopupHeight"), String::npos) << written;
  EXPECT_EQ(written.find("ImmediatePopup"), String::npos) << written;

  // The reader creates objects from the class names in the text, so those classes have to be
  // registered first.
  RegisterClasses({TPanel::StaticClass(), TcxPopupEdit::StaticClass()});
  auto* form = New<TForm>(Application, 0);
  // Pe2 refers to Pan2 before Pan2 appears, so the reference can only be resolved once the later
  // object has been read.
  const String text =
      "object PopupEditForm: TForm\r\n"
      "  object Pe2: TcxPopupEdit\r\n"
      "    Properties.PopupControl = Pan2\r\n"
      "    Properties.PopupWidth = 300\r\n"
      "  end\r\n"
      "  object Pan2: TPanel\r\n"
      "  end\r\n"
      "end\r\n";
  ReadComponentFromText(text, form);
  auto* pe = dynamic_cast<TcxPopupEdit*>(form->FindComponent("Pe2"));
  auto* pan = dynamic_cast<TPanel*>(form->FindComponent("Pan2"));
  ASSERT_NE(nullptr, pe);
  ASSERT_NE(nullptr, pan);
  EXPECT_EQ(pan, pe->Properties()->PopupControl());
  EXPECT_EQ(300, pe->Properties()->PopupWidth());
  // The height is missing from the text and so keeps its default, the counterpart of defaults not
  // being written above.
  EXPECT_EQ(200, pe->Properties()->PopupHeight());
  form->Free();
}

// Draws the border on a bitmap with no popup involved. Both ClientEdge values must give the same
// picture, and DrawBorder has to shrink the rectangle by the four rings it drew: 20 by 20 becomes
// 4 to 16 on each axis.
TEST_F(PopupEditTest, TheThreeDimensionalFrameIsFourPlainRings) {
  TcxPopupEditPopupWindowViewInfo vi;
  vi.PopupBorderStyle = epbsFrame3D;
  for (bool clientEdge : {false, true}) {
    SCOPED_TRACE(clientEdge);
    vi.ClientEdge = clientEdge;
    auto* b = New<TBitmap>();
    b->SetSize(20, 20);
    {
      // The canvas wrapper lives only in this block, so it is gone before the pixels are read and
      // the bitmap is freed.
      TcxCanvas cx(b->Canvas());
      RECT r{0, 0, 20, 20};
      vi.DrawBorder(&cx, r);
      EXPECT_EQ(R4(RECT{4, 4, 16, 16}), R4(r));
    }
    auto px = [&](int x, int y) {
      // A COLORREF holds red in its lowest byte. The bytes are turned round to compare with Rgb,
      // so pure red 0x0000FF becomes 0xFF0000.
      COLORREF c = b->Canvas()->Pixels(x, y);
      return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
    };
    // Row 5 lies below the four top rings, so x 0 to 3 cross only their left sides, from the
    // outermost inwards. x 19 and 18 are the right sides of the two outer rings, which have a
    // darker colour there than on the left.
    EXPECT_EQ(Rgb(cl3DLight), px(0, 5));
    EXPECT_EQ(Rgb(cl3DDkShadow), px(19, 5));
    EXPECT_EQ(Rgb(clBtnHighlight), px(1, 5));
    EXPECT_EQ(Rgb(clBtnShadow), px(18, 5));
    EXPECT_EQ(Rgb(TColor(clSystemColor | COLOR_INACTIVEBORDER)), px(2, 5));
    EXPECT_EQ(Rgb(clBtnFace), px(3, 5));
    b->Free();
  }
}

}  // namespace

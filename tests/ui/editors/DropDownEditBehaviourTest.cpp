// The drop-down editor as a user meets it: opening and closing by keys, the button, focus and typing; the
// lookup list in the popup and what accepting or cancelling does to the value; the popup's frame, size and
// side taken from the editor; in-place activation with the popup size kept per record.

#include "UnitsEnvironment.h"
#include "cxContainerTestSupport.h"

#include <cstring>
#include <vector>

#include "forms/StdCtrls.h"
#include "rtl/SysUtils.h"
#include "ui/editors/cxDropDownEdit.h"
#include "ui/editors/cxEditListBox.h"
#include "ui/editors/cxEditPaintUtils.h"
#include "winapi/Messages.h"

using namespace cxcontainer_test;

namespace {

// Lookup data over the properties' lookup items that shows a real list in the popup.
class TDdBehaviourLookupData : public TcxCustomTextEditLookupData {
  RTL_CLASS(TDdBehaviourLookupData, TcxCustomTextEditLookupData)
public:
  using TcxCustomTextEditLookupData::TcxCustomTextEditLookupData;
  // The tests cast LookupListControl() to TcxCustomEditListBox and assert that the cast succeeds,
  // so returning another class here breaks the paste, accept, cancel and wheel tests.
  TClass GetListBoxClass() override { return TcxCustomEditListBox::StaticClass(); }
};
RTL_DEFINE_CLASS(TDdBehaviourLookupData)

class TDdBehaviourProperties : public TcxCustomDropDownEditProperties {
  RTL_CLASS(TDdBehaviourProperties, TcxCustomDropDownEditProperties)
public:
  using TcxCustomDropDownEditProperties::TcxCustomDropDownEditProperties;
  // Pairs the class reference with a factory, so the lookup data is built as this test's type for
  // the given editor. The class and the lambda must name the same type.
  TcxTextEditLookupDataClass GetLookupDataClass() override {
    return TcxTextEditLookupDataClass{
        TDdBehaviourLookupData::StaticClass(),
        [](TcxCustomTextEdit* AEdit) -> IcxTextEditLookupData* { return New<TDdBehaviourLookupData>(AEdit); }};
  }
};
RTL_DEFINE_CLASS(TDdBehaviourProperties)

// A drop-down editor whose popup is its lookup list (or a fixed area when it has no items).
class TDdBehaviourEdit : public TcxCustomDropDownEdit {
  RTL_CLASS(TDdBehaviourEdit, TcxCustomDropDownEdit)
public:
  using TcxCustomDropDownEdit::TcxCustomDropDownEdit;
  // This choice starts the chain the popup list depends on: the editor names its properties class,
  // the properties name the lookup data class, and the lookup data names the list box class.
  TClass GetPropertiesClass() const override { return TDdBehaviourProperties::StaticClass(); }
  // Unconditional, so an editor made without items still opens. Many tests call Make() with no
  // arguments and rely on that.
  bool CanDropDown() override { return true; }
  // The answer ignores the items and the fonts, which lets the size tests work out the expected
  // popup size from Content and the frame alone.
  void CalculatePopupSize(SIZE& ASize) override { ASize = Content; }
  // Counts the notification before handing it on, so a test can tell whether a style change
  // reached the editor while the normal handling still takes place.
  void PopupControlsLookAndFeelChanged(TcxLookAndFeel* Sender, TcxLookAndFeelValues AChanged) override {
    ++LookAndFeelChanges;
    inherited::PopupControlsLookAndFeelChanged(Sender, AChanged);
  }
  // The size tests repeat these numbers as the literals 120 and 80, so a new default here has to
  // be carried over to them. A test that needs another size sets the field before it opens the
  // popup.
  SIZE Content{120, 80};
  int LookAndFeelChanges = 0;
};
RTL_DEFINE_CLASS(TDdBehaviourEdit)

class DdBehaviourTest : public ContainerTest {
protected:
  // The form's fixed place and size give the side-picking test known room above and below the
  // editor. The second control sits at y 300, well under a default popup opened from an editor at
  // y 20, so a click on it is not covered by the popup.
  void SetUp() override {
    ContainerTest::SetUp();
    Form->SetBounds(0, 0, 800, 600);
    Other = New<TEdit>(Form);
    Other->SetParent(Form);
    Other->SetBounds(20, 300, 100, 21);
    Idle();
  }
  void TearDown() override {
    ContainerTest::TearDown();
  }
  // Items go in before the focus does, so the editor is complete when it is entered. The form owns
  // the result, but tests that loop free it themselves, because each editor is placed at the same
  // spot.
  TDdBehaviourEdit* Make(std::initializer_list<const char*> items = {}, bool focus = true) {
    auto* edit = New<TDdBehaviourEdit>(Form);
    edit->SetParent(Form);
    edit->SetBounds(20, 20, 150, 24);
    for (const char* s : items) edit->ActiveProperties()->LookupItems()->Add(s);
    Idle();
    if (focus) {
      edit->SetFocus();
      Idle();
    }
    return edit;
  }
  // Leaves the editor hidden and without focus, as a host would before activation. The caller
  // activates it with a data pointer that starts out null, and frees that data after the editor.
  TDdBehaviourEdit* MakeInplace() {
    auto* edit = TcxCustomEdit::CreateInplace<TDdBehaviourEdit>(Form);
    edit->SetVisible(false);
    edit->SetBounds(20, 20, 150, 24);
    edit->SetParent(Form);
    Idle();
    return edit;
  }
  // The modifier is held down around the whole key press and released before the queue is drained.
  // Draining it with Idle() means that work the key posted, such as a queued opening, is done when
  // this returns.
  static void Key(int vk, int modifier = 0) {
    if (modifier) headless::KeyDown(modifier);
    headless::KeyPress(vk);
    if (modifier) headless::KeyUp(modifier);
    Idle();
  }
  static void Type(const char* text) {
    headless::TypeText(text);
    Idle();
  }
  // Gives the middle of the first button in the editor's own coordinates, the form Click expects.
  // Bounds running from 130 to 148 would give x = 139. A caller that needs parent coordinates must
  // add Left and Top.
  static POINT ButtonCenter(TcxCustomDropDownEdit* edit) {
    const RECT& b = edit->EditViewInfo()->Button(0)->Bounds;
    return POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
  }
  // Maps the client origin to the screen but takes the full width and height, so the result is
  // exact only where the client area begins at the control's top left corner. It is used for the
  // popup window.
  static RECT ScreenRect(TControl* c) {
    POINT p = c->ClientToScreen(POINT{0, 0});
    return RECT{p.x, p.y, p.x + c->Width(), p.y + c->Height()};
  }
  // Goes through the parent's client area and the control's Left and Top, so a non-client border
  // on the control cannot shift the result. The side test compares edges for equality, where one
  // pixel would matter.
  static RECT EditScreenRect(TControl* c) {
    POINT p = c->Parent()->ClientToScreen(POINT{c->Left(), c->Top()});
    return RECT{p.x, p.y, p.x + c->Width(), p.y + c->Height()};
  }
  // Drags the size grip of an open popup by (dx, dy).
  static void DragGrip(TcxCustomEditPopupWindow* w, int dx, int dy) {
    // Taken by value, because the window's layout changes while the grip is dragged. The popup
    // must show its panel and be sizeable, otherwise this rectangle is empty and there is nothing
    // to grab.
    const RECT g = w->ViewInfo()->SizeGripSizingRect;
    // The right and bottom edges of a RECT lie just outside it, so stepping back two pixels puts
    // the pointer inside the grip's corner.
    POINT start = w->ClientToScreen(POINT{g.right - 2, g.bottom - 2});
    headless::MouseMove(start.x, start.y);
    Idle();
    // The queue is drained after the press, after the move and after the release, so the popup
    // handles them as separate steps: it starts sizing, follows the pointer, then ends.
    headless::MouseDown(VK_LBUTTON);
    Idle();
    headless::MouseMove(start.x + dx, start.y + dy);
    Idle();
    headless::MouseUp(VK_LBUTTON);
    Idle();
  }
  TEdit* Other = nullptr;
};

// ---- opening and closing ---------------------------------------------------------------------------------

TEST_F(DdBehaviourTest, TheDropDownButtonTogglesAndOtherClicksClose) {
  auto* edit = Make();
  POINT b = ButtonCenter(edit);
  struct Step {
    const char* what;
    int x, y;  // in the editor; negative: the other control
    bool open;
  } steps[] = {
      {"button opens", b.x, b.y, true},
      {"button again closes and the click does not reopen", b.x, b.y, false},
      {"button opens again", b.x, b.y, true},
      {"a click on another control closes", -1, -1, false},
  };
  // The steps share one editor and each starts from the state the previous one left, so their
  // order is part of the test. The last step needs the popup opened by the third.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.x < 0)
      Click(Other, 5, 5);
    else
      Click(edit, s.x, s.y);
    EXPECT_EQ(s.open, edit->HasPopupWindow());
  }
}

TEST_F(DdBehaviourTest, EscClosesWithoutResettingTheEditorAndFocusStaysInIt) {
  auto* edit = Make();
  Type("ab");
  ASSERT_TRUE(edit->HasPopupWindow()) << "typing opens the popup";
  ASSERT_EQ("ab", edit->Text());
  // The popup consumes this Esc. Had it gone on to the editor as well, the text would already be
  // restored here and the second Esc would have nothing left to prove.
  Key(VK_ESCAPE);
  EXPECT_FALSE(edit->HasPopupWindow());
  EXPECT_EQ("ab", edit->Text()) << "the Esc that closed the popup does not undo the typing";
  EXPECT_TRUE(edit->ModifiedAfterEnter());
  EXPECT_TRUE(edit->Focused());
  // The next Esc, with the popup closed, goes to the editor and restores the value before editing.
  Key(VK_ESCAPE);
  EXPECT_EQ("", edit->Text());
}

// The space row covers the lowest printable character, which must count as typing. Backspace also
// arrives as a character, but as a control code below the space, and it is checked separately
// after the loop.
TEST_F(DdBehaviourTest, TypingOpensThePopupOnlyWithImmediateDropDown) {
  struct Case {
    bool immediate;
    const char* typed;
    bool open;
  } cases[] = {{true, "x", true}, {false, "x", false}, {true, " ", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.immediate << " '" << c.typed << "'");
    auto* edit = Make();
    edit->ActiveProperties()->SetImmediateDropDown(c.immediate);
    Type(c.typed);
    EXPECT_EQ(c.open, edit->HasPopupWindow());
    EXPECT_EQ(String(c.typed), edit->Text()) << "the character still reaches the text";
    // The next case builds its editor at the same bounds, so this one has to be gone, along with
    // its popup, before the loop goes on.
    edit->Free();
    Idle();
  }
  // Backspace and other control characters never open it.
  auto* edit = Make();
  Key(VK_BACK);
  EXPECT_FALSE(edit->HasPopupWindow());
}

TEST_F(DdBehaviourTest, OnInitPopupRunsBeforeEveryAttemptAndOnCloseQueryMayKeepItOpen) {
  auto* edit = Make();
  int inits = 0, popups = 0, closeUps = 0;
  bool allow = false;
  edit->ActiveProperties()->OnInitPopup = TNotifyEvent([&](TObject*) { ++inits; });
  edit->ActiveProperties()->OnPopup = TNotifyEvent([&](TObject*) { ++popups; });
  edit->ActiveProperties()->OnCloseUp = TNotifyEvent([&](TObject*) { ++closeUps; });
  // The handler holds allow by reference, so setting the variable to true later changes the answer
  // without assigning a new handler.
  edit->ActiveProperties()->OnCloseQuery = TCloseQueryEvent([&](TObject*, bool& can) { can = allow; });
  Key(VK_F4);
  EXPECT_EQ(1, inits);
  EXPECT_EQ(1, popups);
  // The close button asks; refused, the popup stays.
  edit->ActiveProperties()->SetPopupSysPanelStyle(true);
  Idle();
  TcxCustomEditPopupWindow* w = edit->PopupWindow();
  ASSERT_TRUE(edit->HasPopupWindow());
  // A copy, so both clicks land on the same spot. The first is refused by OnCloseQuery and the
  // second is accepted.
  RECT c = w->ViewInfo()->CloseButtonRect;
  ASSERT_FALSE(IsRectEmpty(&c));
  Click(w, (c.left + c.right) / 2, (c.top + c.bottom) / 2);
  EXPECT_TRUE(edit->HasPopupWindow());
  allow = true;
  Click(w, (c.left + c.right) / 2, (c.top + c.bottom) / 2);
  EXPECT_FALSE(edit->HasPopupWindow());
  EXPECT_EQ(1, closeUps);
  // The init event runs even when the editor then refuses to open.
  edit->SetDroppedDown(true);
  Idle();
  EXPECT_EQ(2, inits);
  // The handlers count into this test's locals, and the form closes the popup only when the fixture tears
  // down, after they are gone.
  edit->ActiveProperties()->OnInitPopup = TNotifyEvent();
  edit->ActiveProperties()->OnPopup = TNotifyEvent();
  edit->ActiveProperties()->OnCloseUp = TNotifyEvent();
  edit->ActiveProperties()->OnCloseQuery = TCloseQueryEvent();
}

// A drop-down editor whose popup takes the focus and holds an edit box of its own.
class TDdBehaviourFocusProperties : public TDdBehaviourProperties {
  RTL_CLASS(TDdBehaviourFocusProperties, TDdBehaviourProperties)
public:
  using TDdBehaviourProperties::TDdBehaviourProperties;
  // This is what separates this editor from the base one: once the popup opens, the keyboard goes
  // to the popup's edit box, and the character that opened it has to be passed on there.
  bool PopupCapturesFocus() override { return true; }
};
RTL_DEFINE_CLASS(TDdBehaviourFocusProperties)

class TDdBehaviourFocusEdit : public TDdBehaviourEdit {
  RTL_CLASS(TDdBehaviourFocusEdit, TDdBehaviourEdit)
public:
  using TDdBehaviourEdit::TDdBehaviourEdit;
  TClass GetPropertiesClass() const override { return TDdBehaviourFocusProperties::StaticClass(); }
  // Creates the box on the first call made when the popup window exists and returns the same box
  // afterwards. Before that it falls back to the inherited answer. The popup window owns the box,
  // so the box goes when the window is destroyed.
  TWinControl* GetPopupFocusedControl() override {
    if (!Box && PopupWindow()) {
      Box = New<TEdit>(PopupWindow());
      Box->SetParent(PopupWindow());
      Box->SetBounds(4, 4, 100, 21);
    }
    return Box ? Box : inherited::GetPopupFocusedControl();
  }
  TEdit* Box = nullptr;
};
RTL_DEFINE_CLASS(TDdBehaviourFocusEdit)

TEST_F(DdBehaviourTest, ACharacterTypedIntoAFocusTakingPopupsEditorGoesOnToThePopup) {
  // Built by hand because Make() creates the plain editor type. The same three setup steps are
  // repeated here for the focus-taking one.
  auto* edit = New<TDdBehaviourFocusEdit>(Form);
  edit->SetParent(Form);
  edit->SetBounds(20, 20, 150, 24);
  Idle();
  edit->SetFocus();
  Idle();
  Type("x");
  ASSERT_TRUE(edit->HasPopupWindow());
  ASSERT_NE(edit->Box, nullptr);
  EXPECT_EQ(GetFocus(), edit->Box->Handle()) << "the popup took the focus";
  EXPECT_EQ("x", edit->Box->Text()) << "the opening character was forwarded";
  EXPECT_EQ("", edit->Text()) << "and not typed into the editor";
  Type("y");
  EXPECT_EQ("xy", edit->Box->Text());
  // A character beyond 16 bits arrives whole.
  PostMessage(edit->PopupWindow()->Handle(), CM_DROPDOWNFORWARDCHAR, WPARAM(U'\U0001F600'), 0);
  Idle();
  EXPECT_EQ("xy\xF0\x9F\x98\x80", edit->Box->Text());
  EXPECT_TRUE(edit->HasPopupWindow()) << "the focus in the popup does not close it";
}

// The popup window lives on after its first showing; while it is closed, typing belongs to the text
// unless the character is the one that opens it.
TEST_F(DdBehaviourTest, AClosedFocusTakingPopupLeavesTypingToTheTextUnlessTheKeyOpensIt) {
  // Without immediate drop-down, "a" and later "b" both stay in the editor, giving "ab", and the
  // box gets nothing. With it, "b" opens the popup again and lands in the box, so the editor's own
  // text gets nothing.
  struct Case {
    bool immediate;
    const char* text;  // the editor's text after "a", opening and closing, "b"
    const char* box;   // the popup's edit box
    bool open;
  } cases[] = {{false, "ab", "", false}, {true, "", "b", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "immediate " << c.immediate);
    auto* edit = New<TDdBehaviourFocusEdit>(Form);
    edit->SetParent(Form);
    edit->SetBounds(20, 20, 150, 24);
    edit->ActiveProperties()->SetImmediateDropDown(c.immediate);
    Idle();
    edit->SetFocus();
    Idle();
    // A window that exists but is hidden is the interesting state: deciding where a character goes
    // by the window's existence, and not by whether it is shown, would fail the checks below.
    ASSERT_NE(edit->PopupWindow(), nullptr) << "the window exists before the first showing";
    // Skipped in the immediate case, where this character would itself open the popup and end up
    // in its box, upsetting the F4 step that follows.
    if (!c.immediate) {
      Type("a");
      EXPECT_EQ("a", edit->Text()) << "before the first showing";
    }
    Key(VK_F4);
    ASSERT_TRUE(edit->HasPopupWindow());
    // Closes by code, so no key press reaches either the editor or the box and the typed text
    // stays as it was.
    edit->SetDroppedDown(false);
    Idle();
    ASSERT_FALSE(edit->HasPopupWindow());
    EXPECT_TRUE(edit->Focused()) << "closing gives the focus back";
    // Empties the box so that the final comparison sees only what the last typed character put
    // there.
    if (edit->Box) edit->Box->SetText("");
    Type("b");
    EXPECT_EQ(c.open, edit->HasPopupWindow());
    EXPECT_EQ(String(c.text), edit->Text());
    ASSERT_NE(edit->Box, nullptr);
    EXPECT_EQ(String(c.box), edit->Box->Text());
    edit->Free();
    Idle();
  }
}

TEST_F(DdBehaviourTest, PastingTextOpensThePopupAndTheListFollowsTheText) {
  auto* edit = Make({"Apple", "Apricot", "Banana"});
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // CF_TEXT data must end with a zero byte, and sizeof counts it: "Ban" takes 4 bytes, all of
  // which are allocated and copied.
  const char kText[] = "Ban";
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, sizeof kText);
  std::memcpy(GlobalLock(g), kText, sizeof kText);
  GlobalUnlock(g);
  // On success the system takes over the memory block, so it must not be freed here. This is also
  // why it is allocated as movable memory.
  SetClipboardData(CF_TEXT, g);
  // The clipboard has to be closed before Ctrl+V is sent, because the editor must be able to open
  // it to read the text.
  CloseClipboard();
  Key('V', VK_CONTROL);
  EXPECT_EQ("Ban", edit->Text());
  ASSERT_TRUE(edit->HasPopupWindow());
  auto* list = dynamic_cast<TcxCustomEditListBox*>(edit->LookupListControl());
  ASSERT_NE(list, nullptr);
  // Indexes start at zero, so 2 is "Banana", the only item that begins with "Ban".
  EXPECT_EQ(2, list->ItemIndex()) << "the list shows the item the pasted text starts";
}

struct DdSelectionBarCase {
  const char* what;
  bool inplace, focused, open;
  bool bar;
};

TEST_F(DdBehaviourTest, AFixedListEditorPaintsItsTextAsASelectionBarOnlyFocusedAndClosed) {
  class TFixedProperties : public TDdBehaviourProperties {
  public:
    using TDdBehaviourProperties::TDdBehaviourProperties;
    TcxEditEditingStyle GetEditingStyle() override { return esFixedList; }
  };
  // Each of the last three rows changes one condition of the first, except that the closed state
  // is kept for the unfocused and in-place rows. The bar needs the editor to be stand-alone,
  // focused and closed at once.
  const DdSelectionBarCase cases[] = {
      {"focused and closed", false, true, false, true},
      {"focused and open", false, true, true, false},
      {"not focused", false, false, false, false},
      {"in place", true, true, false, false},
  };
  for (const DdSelectionBarCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto* edit = Make({}, false);
    auto* props = New<TFixedProperties>(nullptr);
    auto* view = static_cast<TcxCustomDropDownEditViewData*>(
        props->GetViewDataClass().Create(props, edit->Style(), c.inplace));
    auto* vi = New<TcxCustomTextEditViewInfo>();
    // Focus and popup state are written straight into the view data, so the paint decision is
    // checked without focusing a control or opening a window.
    view->Focused = c.focused;
    view->HasPopupWindow = c.open;
    // The pointer position of -1, -1 lies outside the 150 by 24 bounds, so no part of the editor
    // counts as being under the mouse.
    view->CalculateEditRects(nullptr, RECT{0, 0, 150, 24}, false, vi, TShiftState{}, mbLeft, POINT{-1, -1});
    EXPECT_EQ(c.bar, vi->DrawSelectionBar);
    vi->Free();
    // The view data was created over these properties, so it is freed before them.
    view->Free();
    props->Free();
    edit->Free();
    Idle();
  }
}

class TDdBehaviourPopupOnlyProperties : public TDdBehaviourProperties {
  RTL_CLASS(TDdBehaviourPopupOnlyProperties, TDdBehaviourProperties)
public:
  using TDdBehaviourProperties::TDdBehaviourProperties;
  // Turns a click on the text into a request for the popup. The plain editor at the end of the
  // test below shows the contrast, since it leaves this at its default.
  bool IsPopupOnlyEditing() override { return true; }
};
RTL_DEFINE_CLASS(TDdBehaviourPopupOnlyProperties)

class TDdBehaviourPopupOnlyEdit : public TDdBehaviourEdit {
  RTL_CLASS(TDdBehaviourPopupOnlyEdit, TDdBehaviourEdit)
public:
  using TDdBehaviourEdit::TDdBehaviourEdit;
  TClass GetPropertiesClass() const override { return TDdBehaviourPopupOnlyProperties::StaticClass(); }
};
RTL_DEFINE_CLASS(TDdBehaviourPopupOnlyEdit)

TEST_F(DdBehaviourTest, WhenTheValueComesOnlyFromThePopupAClickOnTheTextOpensIt) {
  auto* edit = New<TDdBehaviourPopupOnlyEdit>(Form);
  edit->SetParent(Form);
  edit->SetBounds(20, 20, 150, 24);
  Idle();
  // The click focuses the editor, which then opens its popup; a second click closes it again.
  Click(edit, 10, 10);
  EXPECT_TRUE(edit->Focused());
  EXPECT_TRUE(edit->HasPopupWindow());
  Click(edit, 10, 10);
  EXPECT_FALSE(edit->HasPopupWindow());
  Click(edit, 10, 10);
  EXPECT_TRUE(edit->HasPopupWindow());
  // Without popup-only editing a click in the text just places the caret.
  Key(VK_ESCAPE);
  auto* plain = Make();
  Click(plain, 10, 10);
  EXPECT_FALSE(plain->HasPopupWindow());
}

TEST_F(DdBehaviourTest, InPlaceTheArrowsStepTheListOnlyWhileItIsOpen) {
  auto* edit = MakeInplace();
  edit->ActiveProperties()->LookupItems()->Add("Apple");
  edit->ActiveProperties()->LookupItems()->Add("Apricot");
  uint16_t passed = 0;
  // Records the key code as it stands after the editor has handled it. Seeing VK_DOWN here means
  // the editor left the key for its host and did not consume it.
  edit->OnAfterKeyDown = TKeyEvent([&](TObject*, uint16_t& AKey, TShiftState) { passed = AKey; });
  TcxCustomEditData* data = nullptr;
  edit->Activate(data);
  Idle();
  Key(VK_DOWN);
  EXPECT_EQ("", edit->Text()) << "closed, the arrow is the host's";
  EXPECT_EQ(VK_DOWN, passed);
  // With the popup closed the two arguments give different answers; once F4 has opened it, false
  // is enough as well.
  EXPECT_FALSE(edit->CanLookupNow(false));
  EXPECT_TRUE(edit->CanLookupNow(true));
  Key(VK_F4);
  EXPECT_TRUE(edit->CanLookupNow(false));
  // Opening highlights nothing, so the first Down moves to item 0, "Apple", and Enter then accepts
  // it.
  Key(VK_DOWN);
  Key(VK_RETURN);
  EXPECT_EQ("Apple", edit->Text());
  edit->Free();
  Idle();
  data->Free();
}

TEST_F(DdBehaviourTest, NoHintOverAnOpenPopupAndFreeingTheEditorWithItOpenOrPending) {
  auto* edit = Make({"Apple"});
  // A zero result lets the hint appear and a non-zero one suppresses it, so the same message is
  // sent before and after opening.
  EXPECT_EQ(0, SendMessage(edit->Handle(), CM_HINTSHOW, 0, 0));
  Key(VK_F4);
  ASSERT_TRUE(edit->HasPopupWindow());
  EXPECT_NE(0, SendMessage(edit->Handle(), CM_HINTSHOW, 0, 0));
  // The inner control is a window with its own handle and receives its own hint message, so it has
  // to refuse the hint separately from the editor around it.
  EXPECT_NE(0, SendMessage(edit->InnerControl()->Handle(), CM_HINTSHOW, 0, 0));
  int closeUps = 0;
  // Attached after the opening and left in place while the editor is freed, so a close-up event
  // raised during destruction would be counted.
  edit->ActiveProperties()->OnCloseUp = TNotifyEvent([&](TObject*) { ++closeUps; });
  edit->Free();
  Idle();
  EXPECT_TRUE(cxShownPopups().empty());
  EXPECT_EQ(0, closeUps) << "a dying editor fires no events";
  // An opening still queued when the editor goes is dropped with its window.
  auto* second = Make({"Apple"});
  // DropDown() only queues the opening. There is deliberately no Idle() before Free(), so the
  // request is still pending when the editor is destroyed, and the Idle() after it would expose a
  // late delivery.
  second->DropDown();
  second->Free();
  Idle();
  EXPECT_TRUE(cxShownPopups().empty());
}

// ---- the lookup list -----------------------------------------------------------------------------------

struct DdCloseCase {
  const char* what;
  int downs;  // Down presses while the list is open
  int closeKey, closeModifier;
  const char* text;
  bool postOnTab;
};

TEST_F(DdBehaviourTest, AcceptingTakesTheListsSelectionAndCancellingKeepsTheValue) {
  const DdCloseCase cases[] = {
      {"Enter accepts", 2, VK_RETURN, 0, "Apricot", false},
      {"Alt+Down accepts", 3, VK_DOWN, VK_MENU, "Banana", false},
      {"F4 accepts", 1, VK_F4, 0, "Apple", false},
      {"Esc cancels", 2, VK_ESCAPE, 0, "", false},
      {"Tab cancels without PostPopupValueOnTab", 2, VK_TAB, 0, "", false},
      {"Tab accepts with PostPopupValueOnTab", 2, VK_TAB, 0, "Apricot", true},
  };
  for (const DdCloseCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto* edit = Make({"Apple", "Apricot", "Banana"});
    // Set before the popup opens. The two Tab rows press the same keys and differ only in this
    // flag: without it the highlight is discarded, with it "Apricot" becomes the value.
    edit->ActiveProperties()->SetPostPopupValueOnTab(c.postOnTab);
    int clicks = 0;
    edit->OnClick = TNotifyEvent([&](TObject*) { ++clicks; });
    Key(VK_F4);
    ASSERT_TRUE(edit->HasPopupWindow());
    // The list lives in the popup and fills its client area.
    auto* list = dynamic_cast<TcxCustomEditListBox*>(edit->LookupListControl());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Parent(), edit->PopupWindow());
    EXPECT_EQ(R4(edit->PopupWindow()->ViewInfo()->ClientRect), R4(list->BoundsRect()));
    EXPECT_TRUE(list->IsListVisible());
    for (int i = 0; i < c.downs; ++i) Key(VK_DOWN);
    // The list starts with no highlight, so the first Down gives index 0. Two presses give index
    // 1, "Apricot", and three give index 2, "Banana".
    EXPECT_EQ(c.downs - 1, list->ItemIndex()) << "the keys move the highlight only";
    EXPECT_EQ("", edit->Text());
    Key(c.closeKey, c.closeModifier);
    EXPECT_FALSE(edit->HasPopupWindow());
    EXPECT_EQ(String(c.text), edit->Text());
    EXPECT_EQ(String(c.text), VarToStr(edit->EditValue()));
    // Rows that accept an item expect exactly one click event, and rows that cancel expect none.
    // Merely moving the highlight must not raise it.
    EXPECT_EQ(String(c.text).empty() ? 0 : 1, clicks);
    // Closing re-selects the current item in the list.
    auto* data = static_cast<TcxCustomTextEditLookupData*>(edit->LookupDataObject());
    // After a cancel the highlight has moved but the value has not. Two Downs followed by Esc
    // leave the highlight on index 1, and closing must bring the list back to the key of the
    // unchanged value.
    EXPECT_EQ(data->CurrentKey(), data->ListIndex());
    edit->Free();
    Idle();
  }
}

TEST_F(DdBehaviourTest, InPlaceAcceptingWithImmediatePostPostsTheChosenValueOnce) {
  struct Case {
    bool immediatePost;
    int closeKey;
    int posts;
  } cases[] = {{true, VK_RETURN, 1}, {false, VK_RETURN, 0}, {true, VK_ESCAPE, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.immediatePost << " key " << c.closeKey);
    auto* edit = MakeInplace();
    edit->ActiveProperties()->LookupItems()->Add("Apple");
    edit->ActiveProperties()->LookupItems()->Add("Apricot");
    edit->ActiveProperties()->SetImmediatePost(c.immediatePost);
    std::vector<String> posted;
    // Reads the value at the moment the event fires, so the test also proves that the chosen item
    // was already in the editor when the post was announced.
    edit->OnPostEditValue = TNotifyEvent([&](TObject*) { posted.push_back(VarToStr(edit->EditValue())); });
    TcxCustomEditData* data = nullptr;
    edit->Activate(data);
    Idle();
    Key(VK_F4);
    ASSERT_TRUE(edit->HasPopupWindow());
    Key(VK_DOWN);
    Key(VK_DOWN);
    Key(c.closeKey);
    EXPECT_FALSE(edit->HasPopupWindow());
    // An assertion and not an expectation, because posted[0] is read next and would be out of
    // range if no post had happened.
    ASSERT_EQ(size_t(c.posts), posted.size());
    if (c.posts) {
      EXPECT_EQ("Apricot", posted[0]);
    }
    edit->Free();
    Idle();
    data->Free();
  }
}

TEST_F(DdBehaviourTest, TheWheelOverAnOpenPopupScrollsTheListAndNotTheValue) {
  std::initializer_list<const char*> many = {"a0", "a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9",
                                            "b0", "b1", "b2", "b3", "b4", "b5", "b6", "b7", "b8", "b9"};
  auto* edit = Make(many);
  // The popup asks for its size on opening, so this must come before F4. At 60 pixels high it
  // cannot show twenty items, which leaves the list room to scroll.
  edit->Content = SIZE{120, 60};
  Key(VK_F4);
  auto* list = dynamic_cast<TcxCustomEditListBox*>(edit->LookupListControl());
  ASSERT_NE(list, nullptr);
  int top = list->TopIndex();
  POINT p = ScreenRect(edit).left == 0 ? POINT{} : edit->ClientToScreen(POINT{10, 10});
  // The wheel distance is the high word of WPARAM and is signed: -120 is stored as 65416. A
  // negative distance scrolls down, so the top index has to grow. The message goes to the editor,
  // which must pass it to the list.
  SendMessage(edit->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, uint16_t(int16_t(-WHEEL_DELTA))), MAKELPARAM(p.x, p.y));
  Idle();
  EXPECT_GT(list->TopIndex(), top);
  EXPECT_EQ("", edit->Text());
  EXPECT_TRUE(edit->HasPopupWindow());
}

// ---- the popup's frame, size and side ----------------------------------------------------------------------

TEST_F(DdBehaviourTest, SetupTakesTheFrameFromTheStyleAndTheProperties) {
  struct Case {
    TcxEditPopupBorderStyle styleBorder;
    bool shadow, clientEdge, panel, sizeable, closeButton;
    TcxEditPopupBorderStyle border;  // as the popup gets it
  } cases[] = {
      {epbsDefault, false, false, false, false, true, epbsSingle},
      {epbsFrame3D, true, true, true, true, true, epbsFrame3D},
      {epbsFlat, false, false, true, false, false, epbsFlat},
      {epbsSingle, true, false, true, true, false, epbsSingle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.styleBorder) << c.shadow << c.clientEdge << c.panel << c.sizeable
                                    << c.closeButton);
    auto* edit = Make();
    edit->Style()->SetPopupBorderStyle(c.styleBorder);
    edit->Style()->SetShadow(c.shadow);
    edit->Style()->SetPopupCloseButton(c.closeButton);
    edit->ActiveProperties()->SetPopupClientEdge(c.clientEdge);
    edit->ActiveProperties()->SetPopupSysPanelStyle(c.panel);
    edit->ActiveProperties()->SetPopupSizeable(c.sizeable);
    Idle();
    Key(VK_F4);
    TcxCustomEditPopupWindow* w = edit->PopupWindow();
    ASSERT_TRUE(edit->HasPopupWindow());
    EXPECT_EQ(c.border, w->BorderStyle());
    EXPECT_EQ(c.shadow, w->Shadow());
    EXPECT_EQ(c.clientEdge, w->ClientEdge());
    EXPECT_EQ(c.panel, w->SysPanelStyle());
    EXPECT_EQ(c.sizeable, w->Sizeable());
    EXPECT_EQ(c.closeButton, w->CloseButton());
    EXPECT_EQ(c.panel && c.closeButton, !IsRectEmpty(&w->ViewInfo()->CloseButtonRect));
    EXPECT_EQ(c.panel && c.sizeable, !IsRectEmpty(&w->ViewInfo()->SizeGripSizingRect));
    // The content fills what the frame, panel and shadow leave.
    RECT e;
    // The four fields are the thicknesses taken on each side, not a rectangle. With 2 on the left
    // and 2 on the right the popup would be 2 + 2 + 120 = 124 wide.
    w->ViewInfo()->GetClientExtent(e);
    EXPECT_EQ(w->Width(), e.left + e.right + 120);
    EXPECT_EQ(w->Height(), e.top + e.bottom + 80);
    edit->Free();
    Idle();
  }
}

TEST_F(DdBehaviourTest, PopupWidthRules) {
  struct Case {
    bool autoSize, sizeable;
    int width, minWidth;
    int want;  // -1: the editor's width; -2: the content plus the frame
  } cases[] = {
      {false, false, 0, 0, -1},     // no width: as wide as the editor
      {false, false, 300, 0, 300},  // a width of its own
      {false, false, 50, 100, 100}, // the minimum raises the stored width
      {false, true, 0, 200, 200},   // sizeable: at least the minimum even as wide as the editor
      {false, false, 0, 200, -1},   // not sizeable: the minimum does not count
      {true, false, 300, 0, -2},    // auto size: the content decides
      {true, true, 0, 250, 250},    // ... but a sizeable popup keeps its minimum
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.autoSize << c.sizeable << " " << c.width << " min " << c.minWidth);
    auto* edit = Make();
    TcxCustomDropDownEditProperties* p = edit->ActiveProperties();
    p->SetPopupAutoSize(c.autoSize);
    p->SetPopupSizeable(c.sizeable);
    // The minimum goes in before the width, so the row with width 50 stores it against a minimum
    // of 100 and expects 100. A width of 0 still means the editor's own width, even with a minimum
    // set.
    p->SetPopupMinWidth(c.minWidth);
    p->SetPopupWidth(c.width);
    Idle();
    Key(VK_F4);
    TcxCustomEditPopupWindow* w = edit->PopupWindow();
    ASSERT_TRUE(edit->HasPopupWindow());
    RECT e;
    w->ViewInfo()->GetClientExtent(e);
    // Turns the two negative markers into real widths once the popup is open, because the frame's
    // share is known only then. For a sizeable popup the larger of the basic width and the minimum
    // wins: 150 against 200 gives 200.
    int want = c.want == -1 ? edit->Width() : c.want == -2 ? e.left + e.right + 120 : c.want;
    EXPECT_EQ(want, w->Width());
    edit->Free();
    Idle();
  }
}

TEST_F(DdBehaviourTest, TheRoomAboveAndBelowPicksTheSide) {
  struct Case {
    int top, contentHeight;
    bool below;
    bool shrunk;
  } cases[] = {
      {20, 80, true, false},    // room below
      {540, 80, false, false},  // no room below, more above
      {250, 200, true, false},  // fits below
      {250, 400, true, true},   // fits nowhere, more room below: stays below and shrinks to the screen
      {330, 400, false, true},  // fits nowhere, more room above: above, shrunk, never over the editor
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "top " << c.top << " content " << c.contentHeight);
    auto* edit = Make();
    // Moving the editor is what changes the room. On a work area 600 high, with the form's client
    // area at its top, a 24-high editor at 250 has 250 above and 326 below; at 330 it has 330
    // above and 246 below. Content of 400 fits neither way, so the larger side wins.
    edit->SetTop(c.top);
    edit->Content = SIZE{120, c.contentHeight};
    Idle();
    Key(VK_F4);
    TcxCustomEditPopupWindow* w = edit->PopupWindow();
    ASSERT_TRUE(edit->HasPopupWindow());
    RECT p = ScreenRect(w), o = EditScreenRect(edit);
    RECT work = GetMonitorWorkAreaAtPoint(POINT{o.left, o.top});
    // The popup must touch the editor exactly, with no gap and no overlap. Below, its top equals
    // the editor's bottom; above, its bottom equals the editor's top, even after shrinking.
    if (c.below) {
      EXPECT_EQ(o.bottom, p.top);
    } else {
      EXPECT_EQ(o.top, p.bottom);
    }
    EXPECT_GE(p.top, work.top);
    EXPECT_LE(p.bottom, work.bottom);
    RECT e;
    w->ViewInfo()->GetClientExtent(e);
    // Compares the real height with the height the content and frame would need, so a popup that
    // was not cut down must not come out smaller.
    EXPECT_EQ(c.shrunk, w->Height() < e.top + e.bottom + c.contentHeight);
    edit->Free();
    Idle();
  }
}

TEST_F(DdBehaviourTest, PopupControlsFollowTheButtonsLookAndFeel) {
  auto* edit = Make();
  TcxEditPopupControlLookAndFeel* lf = edit->PopupControlsLookAndFeel();
  ASSERT_NE(lf, nullptr);
  struct Case {
    TcxEditButtonStyle style;
    TcxLookAndFeelKind kind;
  } cases[] = {{bts3D, lfStandard}, {btsFlat, lfFlat}, {btsHotFlat, lfFlat}, {btsUltraFlat, lfUltraFlat},
               {btsOffice11, lfOffice11}, {btsSimple, lfFlat}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.style));
    int before = edit->LookAndFeelChanges;
    // The cases share one editor, so the kind before each change comes from the previous row.
    // Going from btsFlat to btsHotFlat keeps lfFlat, and there the counter must not move.
    TcxLookAndFeelKind previous = lf->Kind();
    edit->Style()->SetButtonStyle(c.style);
    Idle();
    EXPECT_EQ(c.kind, lf->Kind());
    EXPECT_EQ(previous != c.kind, edit->LookAndFeelChanges > before) << "the editor hears of a change only";
    Key(VK_F4);
    EXPECT_EQ(c.kind, edit->PopupWindow()->ViewInfo()->PainterKind) << "the close button paints in it";
    // Closes the popup so that the next round's F4 opens it again. On an open popup F4 would
    // accept and close.
    Key(VK_ESCAPE);
  }
}

TEST_F(DdBehaviourTest, InPlacePopupControlsFollowTheStylesLookAndFeel) {
  auto* edit = MakeInplace();
  TcxCustomEditData* data = nullptr;
  edit->Activate(data);
  Idle();
  for (TcxLookAndFeelKind kind : {lfOffice11, lfStandard, lfUltraFlat}) {
    SCOPED_TRACE(int(kind));
    // In place the kind comes straight from the style's look and feel, where the stand-alone test
    // above gets it through the button style.
    edit->Style()->LookAndFeel()->SetKind(kind);
    Key(VK_F4);
    ASSERT_TRUE(edit->HasPopupWindow());
    EXPECT_EQ(kind, edit->PopupControlsLookAndFeel()->Kind());
    EXPECT_EQ(kind, edit->PopupWindow()->ViewInfo()->PainterKind);
    Key(VK_ESCAPE);
  }
  edit->Free();
  Idle();
  data->Free();
}

// ---- in place --------------------------------------------------------------------------------------------

TEST_F(DdBehaviourTest, InPlaceThePopupSizeIsKeptPerRecord) {
  auto* edit = MakeInplace();
  TcxCustomDropDownEditProperties* p = edit->ActiveProperties();
  // Auto size has to be off for the stored 200 by 120 to count. The size grip needs both the
  // sizeable flag and the panel, which are switched on next.
  p->SetPopupAutoSize(false);
  p->SetPopupSizeable(true);
  p->SetPopupSysPanelStyle(true);
  p->SetPopupWidth(200);
  p->SetPopupHeight(120);
  TcxCustomEditData* first = nullptr;
  TcxCustomEditData* second = nullptr;
  edit->Activate(first);
  Idle();
  // Activate() fills the null pointer with data of the editor's choosing. This check of the real
  // type is what the static_cast further down rests on.
  ASSERT_NE(nullptr, dynamic_cast<TcxCustomDropDownEditData*>(first));
  Key(VK_F4);
  TcxCustomEditPopupWindow* w = edit->PopupWindow();
  ASSERT_TRUE(edit->HasPopupWindow());
  EXPECT_EQ(200, w->Width());
  // Adds 40 to the width of 200 and 30 to the height of 120, which gives the 240 by 150 expected
  // in the record's data after closing.
  DragGrip(w, 40, 30);
  Key(VK_ESCAPE);
  auto* d1 = static_cast<TcxCustomDropDownEditData*>(first);
  EXPECT_TRUE(d1->SizeChanged);
  EXPECT_EQ(240, d1->Width);
  EXPECT_EQ(150, d1->Height);
  EXPECT_EQ(200, p->PopupWidth()) << "the properties, shared by every record, keep their size";
  // Ends the work on the first record before the editor is handed to the second. The editor and
  // its popup window are reused, so only the data object keeps the two sizes apart.
  edit->ValidateInput();

  // Another record opens at the properties' size ...
  edit->Activate(second);
  Idle();
  // The second record has fresh data, so the size dragged for the first must not leak into it
  // through the shared window.
  EXPECT_FALSE(edit->PopupSizeChanged());
  Key(VK_F4);
  EXPECT_EQ(200, w->Width());
  EXPECT_EQ(120, w->Height());
  Key(VK_ESCAPE);
  edit->ValidateInput();
  // ... and the first record at its own.
  edit->Activate(first);
  Idle();
  EXPECT_TRUE(edit->PopupSizeChanged());
  Key(VK_F4);
  EXPECT_EQ(240, w->Width());
  EXPECT_EQ(150, w->Height());
  Key(VK_ESCAPE);
  edit->Free();
  Idle();
  // The data objects outlive the editor that filled them and belong to the caller, so they are
  // freed here, after the editor.
  first->Free();
  second->Free();
}

TEST_F(DdBehaviourTest, InPlaceImmediatePopupOpensOnActivation) {
  struct Case {
    bool immediatePopup;
    bool open;
  } cases[] = {{false, false}, {true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.immediatePopup);
    auto* edit = MakeInplace();
    // Has to be set before Activate(), since the activation itself is what opens the popup.
    edit->ActiveProperties()->SetImmediatePopup(c.immediatePopup);
    TcxCustomEditData* data = nullptr;
    edit->Activate(data);
    Idle();
    EXPECT_EQ(c.open, edit->HasPopupWindow());
    edit->Free();
    Idle();
    data->Free();
  }
}

TEST_F(DdBehaviourTest, InPlaceActivationByAKeyTypesItAndOpens) {
  auto* edit = MakeInplace();
  TcxCustomEditData* data = nullptr;
  edit->ActivateByKey(U'q', data);
  Idle();
  EXPECT_TRUE(edit->Focused());
  EXPECT_EQ("q", edit->Text());
  EXPECT_TRUE(edit->HasPopupWindow()) << "the typed character opened the popup";
  // Validation closes the popup without accepting and drops a request still queued.
  edit->ValidateInput();
  EXPECT_FALSE(edit->HasPopupWindow());
  // Queues an opening and validates before the queue is drained. An Idle() between the two calls
  // would open the popup first and test something else.
  edit->DropDown();
  edit->ValidateInput();
  Idle();
  EXPECT_FALSE(edit->HasPopupWindow()) << "a request queued before validation is dropped";
  edit->Free();
  Idle();
  data->Free();
}

TEST_F(DdBehaviourTest, InPlaceAClickOnTheButtonOpensThePopup) {
  auto* edit = MakeInplace();
  TcxCustomEditData* data = nullptr;
  edit->Activate(data);
  Idle();
  POINT b = ButtonCenter(edit);
  // ActivateByMouse takes coordinates in the parent, while the button's centre is relative to the
  // editor, so the editor's Left and Top of 20 each are added.
  POINT inParent{edit->Left() + b.x, edit->Top() + b.y};
  edit->ActivateByMouse(TShiftState{ssLeft}, inParent.x, inParent.y, data);
  // Only the release is sent, because the activation call already stands for the press. The
  // release completes the click on the button.
  headless::MouseUp(VK_LBUTTON);
  Idle();
  EXPECT_TRUE(edit->HasPopupWindow());
  // Keys with Ctrl or Alt, and keys outside the character range, belong to the open popup.
  EXPECT_TRUE(edit->IsClickKey(VK_DOWN, TShiftState{ssAlt}));
  EXPECT_TRUE(edit->IsClickKey(VK_RETURN, TShiftState{}));
  // F4 and a plain letter are not claimed even while the popup is open, unlike Enter and Alt+Down.
  EXPECT_FALSE(edit->IsClickKey(VK_F4, TShiftState{}));
  EXPECT_FALSE(edit->IsClickKey('A', TShiftState{}));
  Key(VK_ESCAPE);
  // The same Enter that was claimed a moment ago is not claimed once the popup has closed, so the
  // answer depends on the popup's state as well as the key.
  EXPECT_FALSE(edit->IsClickKey(VK_RETURN, TShiftState{}));
  edit->Free();
  Idle();
  data->Free();
}

}  // namespace

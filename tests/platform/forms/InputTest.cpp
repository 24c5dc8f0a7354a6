// Focus and tab order, mouse and keys reaching the right control, modal forms, exceptions in handlers,
// popup menus, dragging, the message maps, and controls freed by their own handlers.

#include "FormsSupport.h"
#include "forms/StdCtrls.h"
#include "rtl/ObjLinks.h"

using namespace ft;

namespace {

// A form built in code: three focusable controls in a panel and one directly on the form.
struct TabForm {
  // Owner of the panel and the controls made here, whatever their parent, so freeing Form is
  // enough to free them all.
  TForm* Form;
  TPanel* Panel;
  TTestControl* A;
  TTestControl* B;
  TTestControl* C;
  TTestControl* D;

  // Builds the tab order by creation order: the panel holds A, B, C from left to right and comes
  // before D on the form. The three in the panel cover x 10 to 70, 80 to 140 and 150 to 210, so
  // they do not overlap and a click or drop point belongs to one of them.
  TabForm() {
    Form = New<TForm>(Application, 0);
    Form->SetBounds(50, 50, 400, 300);
    Panel = New<TPanel>(Form);
    Panel->SetName("Panel");
    Panel->SetBounds(0, 0, 300, 100);
    Panel->SetParent(Form);
    A = Make("A", Panel, 10);
    B = Make("B", Panel, 80);
    C = Make("C", Panel, 150);
    D = Make("D", Form, 0);
    // Make puts its controls at top 10, which on the form would lie within the panel's 0 to 100; D
    // is moved below it.
    D->SetTop(150);
  }
  // Owner and parent differ on purpose: Form owns the control, while the parent decides where it
  // sits and in whose tab order it takes part. The name is what the event logs show.
  TTestControl* Make(const char* name, TWinControl* parent, int left) {
    auto* c = New<TTestControl>(Form);
    c->SetName(name);
    c->SetBounds(left, 10, 60, 20);
    c->SetParent(parent);
    return c;
  }
};

}  // namespace

// The tests of this group share one pattern: build, show, Pump so that the window messages are
// handled, send input, Pump again, and only then check.
TEST_F(FormsTest, TabMovesFocusInTabOrderWithKillBeforeSetAndExitBeforeEnter) {
  TabForm f;
  f.Form->SetActiveControl(f.A);
  f.Form->Show();
  Pump();
  ASSERT_TRUE(f.A->Focused());
  EXPECT_EQ(Screen->ActiveControl(), f.A);
  EXPECT_EQ(Screen->ActiveForm(), f.Form);
  // Showing the form and focusing A have already logged entries; without this they would precede
  // the four expected below.
  Log().clear();

  headless::KeyPress(VK_TAB);
  Pump();
  EXPECT_TRUE(f.B->Focused());
  EXPECT_EQ(f.Form->ActiveControl(), f.B);
  // "set B" stands before "exit A", so the focus change of the windows is complete before the
  // controls hear of leaving and entering.
  EXPECT_EQ(Log(), (std::vector<std::string>{"kill A", "set B", "exit A", "enter B"}));

  // Disabled and non-tab-stop controls are passed over; the order wraps around the form.
  f.C->SetEnabled(false);
  // From B the next candidates are C (disabled) and D (no tab stop), so the search wraps to A, the
  // first control of the panel.
  f.D->SetTabStop(false);
  headless::KeyPress(VK_TAB);
  Pump();
  EXPECT_TRUE(f.A->Focused());

  // Shift+Tab goes back; a changed tab order is followed.
  f.C->SetEnabled(true);
  f.C->SetTabOrder(0);  // C A B
  // Shift has to be held across the Tab press, since the direction is read from the key state.
  // Focus is on A, now at index 1, and one step back is C at index 0.
  headless::KeyDown(VK_SHIFT);
  headless::KeyPress(VK_TAB);
  headless::KeyUp(VK_SHIFT);
  Pump();
  EXPECT_TRUE(f.C->Focused());
  f.Form->Free();
}

// A non-modal form built in code: Tab and Shift+Tab, as real key messages through the application's loop,
// walk a list box, an edit and a button in tab order; the list box takes the arrows but not Tab.
TEST_F(FormsTest, TabAndShiftTabWalkAListBoxAnEditAndAButtonOfANonModalForm) {
  TForm* form = New<TForm>(Application, 0);
  form->SetBounds(60, 60, 300, 220);
  auto* box = New<TListBox>(form);
  box->SetParent(form);
  box->SetBounds(8, 8, 120, 100);
  for (const char* s : {"one", "two", "three"}) box->Items()->Add(s);
  auto* edit = New<TEdit>(form);
  edit->SetParent(form);
  edit->SetBounds(140, 8, 120, 21);
  auto* button = New<TButton>(form);
  button->SetParent(form);
  button->SetBounds(140, 40, 75, 25);
  form->Show();
  Pump();
  box->SetFocus();
  Pump();
  ASSERT_TRUE(box->Focused());
  // One Tab step, forward or back, with its messages handled before the caller looks at the focus.
  const auto tab = [](bool shift) {
    if (shift) headless::KeyDown(VK_SHIFT);
    headless::KeyPress(VK_TAB);
    if (shift) headless::KeyUp(VK_SHIFT);
    Pump();
  };
  // The arrows stay with the list box.
  headless::KeyPress(VK_DOWN);
  Pump();
  EXPECT_TRUE(box->Focused());
  // The list box stands at both ends, so the forward walk also checks the wrap from the button
  // back to the start.
  const std::vector<TWinControl*> order{box, edit, button, box};
  for (size_t i = 1; i < order.size(); ++i) {
    tab(false);
    EXPECT_TRUE(order[i]->Focused()) << "Tab " << i;
    EXPECT_EQ(form->ActiveControl(), order[i]);
  }
  // The decrement sits in the condition, so the body sees 2, 1, 0: from the list box Shift+Tab
  // wraps to the button, then goes to the edit, then to the list box.
  for (size_t i = order.size() - 1; i-- > 0;) {
    tab(true);
    EXPECT_TRUE(order[i]->Focused()) << "Shift+Tab to " << i;
  }
  form->Free();
}

TEST_F(FormsTest, ControlThatWantsTabKeepsIt) {
  TabForm f;
  f.Form->SetActiveControl(f.A);
  f.Form->Show();
  Pump();
  // Makes the control claim Tab as its own input, so the form must not use the key for navigation.
  f.A->WantTab = true;
  // Stays 0 if the form swallows the key, which tells "focus did not move" apart from "the control
  // got the key".
  uint16_t seen = 0;
  f.A->OnKeyDown = [&](TObject*, uint16_t& key, TShiftState) { seen = key; };
  headless::KeyPress(VK_TAB);
  Pump();
  EXPECT_TRUE(f.A->Focused());
  EXPECT_EQ(seen, VK_TAB);
  f.Form->Free();
}

TEST_F(FormsTest, KeyPreviewLetsTheFormSeeKeysFirst) {
  TabForm f;
  f.Form->SetActiveControl(f.A);
  f.Form->Show();
  Pump();
  std::vector<std::string> order;
  // With the preview on, the form's handler runs before the focused control's and shares the key
  // by reference, so its change decides whether the control is asked.
  f.Form->SetKeyPreview(true);
  f.Form->OnKeyDown = [&](TObject*, uint16_t& key, TShiftState) {
    order.push_back("form");
    if (key == 'X') key = 0;  // eaten: the control never sees it
  };
  f.A->OnKeyDown = [&](TObject*, uint16_t&, TShiftState) { order.push_back("control"); };
  // Q passes through both handlers and gives "form", "control"; X is set to 0 by the form and
  // gives only the second "form".
  headless::KeyPress('Q');
  headless::KeyPress('X');
  Pump();
  EXPECT_EQ(order, (std::vector<std::string>{"form", "control", "form"}));
  f.Form->Free();
}

TEST_F(FormsTest, MouseReachesTheControlUnderItWindowedOrGraphic) {
  TabForm f;
  // A paint box has no window of its own: the form's window receives the mouse message and has to
  // find the box and convert the point to the box's coordinates.
  auto* box = New<TPaintBox>(f.Form);
  box->SetBounds(200, 150, 50, 40);
  box->SetParent(f.Form);
  f.Form->Show();
  Pump();

  std::vector<std::string> log;
  // The button is logged as its enum number, 0 being the left one. The name is read when the event
  // comes, so naming the box after this lambda is fine.
  auto onDown = [&](TObject* s, TMouseButton b, TShiftState, int32_t x, int32_t y) {
    log.push_back(static_cast<TComponent*>(s)->Name() + " down " + std::to_string(b) + " " + std::to_string(x) + "," +
                  std::to_string(y));
  };
  auto onClick = [&](TObject* s) { log.push_back(static_cast<TComponent*>(s)->Name() + " click"); };
  box->SetName("Box");
  // The element type is spelled out because B and the box are of different classes and a plain
  // braced list would not deduce a common one.
  for (TControl* c : std::initializer_list<TControl*>{f.B, box}) {
    c->OnMouseDown = onDown;
    c->OnClick = onClick;
  }
  // The point is converted to screen coordinates for the input and must come back to the handler
  // as the same client point, 5,6.
  POINT p = f.B->ClientToScreen(POINT{5, 6});
  headless::Click(p.x, p.y);
  Pump();
  p = box->ClientToScreen(POINT{7, 8});
  headless::Click(p.x, p.y);
  Pump();
  // A press that leaves the control before release is no click.
  p = box->ClientToScreen(POINT{1, 1});
  headless::MouseMove(p.x, p.y);
  headless::MouseDown();
  // The box is 50 by 40, so moving 100 each way from 1,1 ends well outside it. The press is still
  // logged, the click is not.
  headless::MouseMove(p.x + 100, p.y + 100);
  headless::MouseUp();
  Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"B down 0 5,6", "B click", "Box down 0 7,8", "Box click", "Box down 0 1,1"}));
  f.Form->Free();
}

TEST_F(FormsTest, ModalFormEndsWithItsModalResult) {
  TabForm main;
  // The dialog's poMainFormCenter position is worked out from this form, so it has to be set
  // before the dialog is shown.
  Application->SetMainForm(main.Form);
  main.Form->Show();
  Pump();

  TabForm dlg;
  dlg.Form->SetPosition(poMainFormCenter);
  // Setting a result other than mrNone is what ends ShowModal; the handler does not close the form
  // itself.
  dlg.B->OnClick = [&](TObject*) { dlg.Form->SetModalResult(mrOk); };
  bool closed = false;
  dlg.Form->OnClose = [&](TObject*, TCloseAction&) { closed = true; };
  bool mainDisabledDuringModal = false;
  // The script has to be in place before ShowModal, which does not return until the dialog ends.
  // The main window's state is sampled inside a step because it is enabled again by the time
  // ShowModal returns.
  RunScript({[&] {
               mainDisabledDuringModal = !IsWindowEnabled(main.Form->Handle());
               ClickOn(dlg.B);
             }});
  TModalResult r = dlg.Form->ShowModal();
  EXPECT_EQ(r, mrOk);
  EXPECT_TRUE(closed);
  EXPECT_TRUE(mainDisabledDuringModal);
  EXPECT_FALSE(dlg.Form->Visible());
  EXPECT_TRUE(IsWindowEnabled(main.Form->Handle()));
  // Centred on the main form.
  EXPECT_EQ(dlg.Form->Left(), main.Form->Left() + (main.Form->Width() - dlg.Form->Width()) / 2);
  // No idle handler may remain to run after the forms it could refer to are freed.
  Application->OnIdle = nullptr;
  dlg.Form->Free();
  main.Form->Free();
}

TEST_F(FormsTest, ExceptionInHandlerReachesHandleExceptionAndTheLoopGoesOn) {
  TabForm f;
  Application->SetMainForm(f.Form);
  int clicks = 0;
  f.A->OnClick = [&](TObject*) {
    ++clicks;
    throw EConvertError("'abc' is not a valid integer value");
  };
  f.B->OnClick = [&](TObject*) {
    ++clicks;
    Abort();
  };
  // A comes a second time after both exceptions: its click is counted only if the loop survived
  // them.
  RunScript({[&] { ClickOn(f.A); }, [&] { ClickOn(f.B); }, [&] { ClickOn(f.A); }});
  Application->Run();
  EXPECT_EQ(clicks, 3);
  // Two of the three clicks throw EConvertError and are shown; the one that calls Abort is counted
  // as a click but not as a shown exception.
  EXPECT_EQ(Application->ShownExceptionCount(), 2);  // EAbort is silent
  // The display adds a final full stop that the exception's own message lacks; compare the text
  // given to OnException below.
  EXPECT_EQ(Application->LastExceptionMessage(), "'abc' is not a valid integer value.");

  // OnException takes over from the default display.
  Exception* seen = nullptr;
  String seenMessage;
  Application->OnException = [&](TObject*, Exception* e) {
    // The exception object does not outlive its catch block, so the text is copied here and the
    // pointer is later only compared with null.
    seen = e;
    seenMessage = e->Message();
  };
  // Perform calls the control directly, outside the message loop, so the exception reaches this
  // test. The catch block then hands it to HandleException while it is still the current
  // exception.
  f.A->Perform(WM_LBUTTONDOWN, 0, MAKELPARAM(1, 1));
  try {
    f.A->Perform(WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
  } catch (...) {
    Application->HandleException(f.A);
  }
  EXPECT_NE(seen, nullptr);
  EXPECT_EQ(seenMessage, "'abc' is not a valid integer value");
  // Still the two from before: with OnException assigned, the default display is not used.
  EXPECT_EQ(Application->ShownExceptionCount(), 2);
}

TEST_F(FormsTest, PopupMenuItemChosenByKeysAndByAccelerator) {
  TabForm f;
  auto* menu = New<TPopupMenu>(f.Form);
  std::vector<std::string> clicked;
  auto add = [&](const char* caption, bool enabled = true) {
    auto* item = New<TMenuItem>(f.Form);
    item->SetCaption(caption);
    item->SetEnabled(enabled);
    // The item is captured by value because the local variable is gone when the lambda returns;
    // the log is captured by reference since it outlives the menu's use.
    item->OnClick = [&clicked, item](TObject*) { clicked.push_back(StripHotkey(item->Caption())); };
    menu->Items()->Add(item);
    return item;
  };
  add("&Open");
  add("-");
  add("&Disabled", false);
  add("&Save");
  f.A->SetPopupMenu(menu);
  bool popped = false;
  menu->OnPopup = [&](TObject*) { popped = true; };
  f.Form->Show();
  Pump();

  // Down, Down passes over the line and the disabled item to "Save".
  POINT p = Center(f.A);
  std::vector<int> highlights;
  // Each step runs as a separate turn while the menu is open, so a key is handled before the next
  // step reads the highlight.
  RunScript({[&] { headless::Click(p.x, p.y, VK_RBUTTON); },
             [&] {
               // In a step a failed ASSERT leaves only that lambda; the remaining steps still run.
               ASSERT_NE(TPopupMenu::ActivePopup(), nullptr);
               headless::KeyPress(VK_DOWN);
             },
             [&] {
               highlights.push_back(menu->HighlightedIndex());
               headless::KeyPress(VK_DOWN);
             },
             [&] {
               highlights.push_back(menu->HighlightedIndex());
               headless::KeyPress(VK_RETURN);
             },
             [&] { EXPECT_EQ(TPopupMenu::ActivePopup(), nullptr); },
             // The accelerator chooses at once; Escape closes without a choice.
             [&] { headless::Click(p.x, p.y, VK_RBUTTON); },
             [&] { headless::TypeText("o"); },
             [&] { headless::Click(p.x, p.y, VK_RBUTTON); },
             [&] { headless::KeyPress(VK_ESCAPE); }});
  Application->Run();
  EXPECT_TRUE(popped);
  // The first Down highlights item 0, the second jumps from 0 to 3.
  EXPECT_EQ(highlights, (std::vector<int>{0, 3}));
  // The menu was opened three times but gives two entries, as Escape chooses nothing.
  EXPECT_EQ(clicked, (std::vector<std::string>{"Save", "Open"}));
  // The component that the menu was opened for stays readable after the menu has closed.
  EXPECT_EQ(menu->PopupComponent(), f.A);
  f.Form->Free();
}

TEST_F(FormsTest, MenuShortCutRunsItsItem) {
  TabForm f;
  auto* menu = New<TPopupMenu>(f.Form);
  auto* item = New<TMenuItem>(f.Form);
  item->SetShortCut(ShortCut('S', TShiftState{ssCtrl}));
  int runs = 0;
  item->OnClick = [&](TObject*) { ++runs; };
  // The menu is attached to no control and is never opened; being owned by the form is enough for
  // its shortcuts to be found.
  menu->Items()->Add(item);
  f.Form->SetActiveControl(f.A);
  f.Form->Show();
  Pump();
  headless::KeyDown(VK_CONTROL);
  headless::KeyPress('S');
  headless::KeyUp(VK_CONTROL);
  // The same letter without Ctrl must not match the shortcut, so the count stays at 1.
  headless::KeyPress('S');
  Pump();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(ShortCutToText(item->ShortCut()), "Ctrl+S");
  EXPECT_EQ(TextToShortCut("Ctrl+S"), item->ShortCut());
  // The letter after the mark is returned in upper case, for Cyrillic too. In the next check a
  // doubled mark stands for a real ampersand and only the single one is removed.
  EXPECT_EQ(GetHotkey("Со&хранить"), U'Х');
  EXPECT_EQ(StripHotkey("&Save && Close"), "Save & Close");
}

TEST_F(FormsTest, DragAndDropBetweenTwoControls) {
  TabForm f;
  f.Form->Show();
  Pump();
  // An automatic drag starts from the mouse press itself, without a call to begin it.
  f.A->SetDragMode(dmAutomatic);
  std::vector<std::string> log;
  f.C->OnDragOver = [&](TObject*, TObject* source, int32_t, int32_t, TDragState state, bool& accept) {
    accept = source == f.A;
    // This event comes for moves within the target too; logging only the entry keeps the log
    // independent of how many moves are reported.
    if (state == dsDragEnter) log.push_back("enter C");
  };
  f.C->OnDragDrop = [&](TObject* sender, TObject* source, int32_t x, int32_t y) {
    log.push_back(static_cast<TComponent*>(sender)->Name() + " got " + static_cast<TComponent*>(source)->Name() +
                  " at " + std::to_string(x) + "," + std::to_string(y));
  };
  f.A->OnStartDrag = [&](TObject*, TDragObject*&) { log.push_back("start"); };
  f.A->OnEndDrag = [&](TObject*, TObject* target, int32_t, int32_t) {
    // The target is null when nobody took the drop, so it has to be tested before its name is
    // read.
    log.push_back(std::string("end ") + (target ? static_cast<TComponent*>(target)->Name() : "none"));
  };
  POINT from = Center(f.A);
  POINT to = f.C->ClientToScreen(POINT{12, 7});
  headless::MouseMove(from.x, from.y);
  headless::MouseDown();
  Pump();
  // No movement has happened yet: with immediate dragging on, the press alone starts the drag.
  EXPECT_TRUE(f.A->Dragging());
  // The midpoint lies over B, which has no OnDragOver and so adds nothing to the log on the way to
  // C.
  headless::MouseMove((from.x + to.x) / 2, to.y);
  headless::MouseMove(to.x, to.y);
  Pump();
  headless::MouseUp();
  Pump();
  // The target hears of the drop before the source hears of the end, and the drop point is in C's
  // client coordinates.
  EXPECT_EQ(log, (std::vector<std::string>{"start", "enter C", "C got A at 12,7", "end C"}));
  EXPECT_FALSE(f.A->Dragging());
  EXPECT_EQ(DragObject(), nullptr);

  // Dropped where nobody accepts: the source hears of the end without a target.
  log.clear();
  headless::MouseMove(from.x, from.y);
  headless::MouseDown();
  // D has no OnDragOver handler and therefore accepts nothing.
  POINT nowhere = f.D->ClientToScreen(POINT{5, 5});
  headless::MouseMove(nowhere.x, nowhere.y);
  headless::MouseUp();
  Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"start", "end none"}));
  f.Form->Free();
}

// While a control is dragged, the cursor is its DragCursor over a target that accepts it, and the no-drop
// cursor elsewhere.
TEST_F(FormsTest, DraggedControlShowsItsDragCursorWhereItIsAccepted) {
  TabForm f;
  f.Form->Show();
  Pump();
  f.A->SetDragMode(dmAutomatic);
  f.A->SetDragCursor(crHandPoint);
  f.C->OnDragOver = [&](TObject*, TObject* source, int32_t, int32_t, TDragState, bool& accept) {
    accept = source == f.A;
  };
  POINT from = Center(f.A);
  POINT over = Center(f.C);
  POINT nowhere = f.D->ClientToScreen(POINT{5, 5});
  headless::MouseMove(from.x, from.y);
  headless::MouseDown();
  Pump();
  headless::MouseMove(over.x, over.y);
  Pump();
  EXPECT_EQ(GetCursor(), Screen->Cursors(crHandPoint));
  headless::MouseMove(nowhere.x, nowhere.y);
  Pump();
  EXPECT_EQ(GetCursor(), Screen->Cursors(crNoDrop));
  // Changed while the drag is under way: the next move over an accepting target must already show
  // the new cursor.
  f.A->SetDragCursor(crDrag);
  headless::MouseMove(over.x, over.y);
  Pump();
  EXPECT_EQ(GetCursor(), Screen->Cursors(crDrag));
  headless::MouseUp();
  Pump();
  f.Form->Free();
}

TEST_F(FormsTest, DragWaitsForTheThresholdWhenNotImmediate) {
  TabForm f;
  f.Form->Show();
  Pump();
  // Mouse is shared by all the tests, so this setting is put back at the end.
  Mouse->SetDragImmediate(false);
  f.A->SetDragMode(dmAutomatic);
  int starts = 0;
  f.A->OnStartDrag = [&](TObject*, TDragObject*&) { ++starts; };
  POINT p = Center(f.A);
  headless::MouseMove(p.x, p.y);
  headless::MouseDown();
  // Two pixels stay within the threshold and ten go beyond it; the exact distance is not fixed by
  // this test.
  headless::MouseMove(p.x + 2, p.y + 2);
  Pump();
  EXPECT_EQ(starts, 0);
  headless::MouseMove(p.x + 10, p.y);
  Pump();
  EXPECT_EQ(starts, 1);
  headless::MouseUp();
  Pump();
  Mouse->SetDragImmediate(true);
  f.Form->Free();
}

namespace {
// Covers three ways a message can go: CM_COLORCHANGED is handled here and passed on to the base
// class, WM_USER is answered here and goes no further, and WM_USER + 1 has no entry in the map and
// falls through to DefaultHandler.
class TMapControl : public TTestControl {
  RTL_CLASS(TMapControl, TTestControl)
public:
  using TTestControl::TTestControl;
  void CMColorChanged(TMessage& m) {
    ++ColorChanges;
    // Passing the message on keeps the base class's own reaction to a new colour.
    inherited::CMColorChanged(m);
  }
  void WMUser(TMessage& m) { m.Result = 42; }
  void DefaultHandler(TMessage& m) override {
    if (m.Msg == WM_USER + 1) ++Defaults;
    inherited::DefaultHandler(m);
  }
  int ColorChanges = 0;
  int Defaults = 0;
};
RTL_DEFINE_CLASS(TMapControl)
RTL_MESSAGE(TMapControl, CM_COLORCHANGED, CMColorChanged);
// The map entry is what ties the number to the method; without it WM_USER would end in
// DefaultHandler and the result 42 would not be set.
RTL_MESSAGE(TMapControl, WM_USER, WMUser);
}  // namespace

TEST_F(FormsTest, MessageMapDispatchesToTheMostDerivedHandler) {
  // The control has no owner and no parent. Perform dispatches to it directly, and the test has to
  // free it itself.
  auto* c = New<TMapControl>(nullptr);
  EXPECT_EQ(c->Perform(WM_USER), 42);
  c->Perform(WM_USER + 1);
  EXPECT_EQ(c->Defaults, 1);
  c->SetColor(clRed);
  EXPECT_EQ(c->ColorChanges, 1);
  // These numbers are a contract with code that uses the messages by value, so a change in their
  // order shows up here.
  EXPECT_EQ(CM_BASE, 0xB000u);
  EXPECT_EQ(CM_MOUSEENTER, 0xB013u);
  EXPECT_EQ(CM_RELEASE, 0xB021u);
  EXPECT_EQ(CM_CONTROLLISTCHANGE, 0xB02Cu);
  c->Free();
}

TEST_F(FormsTest, ParentFontAndColorFlowToChildren) {
  TabForm f;
  f.Panel->SetColor(clYellow);
  f.Panel->Font()->SetName("Arial");
  EXPECT_EQ(f.A->Font()->Name(), "Arial");
  EXPECT_TRUE(f.A->ParentFont());
  // From here on a colour set on the panel is taken over by A; the font needed no such step, as
  // ParentFont was already on.
  f.A->SetParentColor(true);
  f.Panel->SetColor(clAqua);
  EXPECT_EQ(f.A->Color(), clAqua);
  // Giving B a font of its own switches its ParentFont off, so the panel's later change to Tahoma
  // passes it by.
  f.B->Font()->SetName("Courier");
  EXPECT_FALSE(f.B->ParentFont());
  f.Panel->Font()->SetName("Tahoma");
  EXPECT_EQ(f.B->Font()->Name(), "Courier");
  f.Form->Free();
}

TEST_F(FormsTest, ReparentingMovesTheWindowWithoutRecreatingIt) {
  TabForm f;
  f.Form->Show();
  Pump();
  HWND before = f.A->Handle();
  f.A->SetParent(f.Form);
  EXPECT_EQ(f.A->Handle(), before);
  EXPECT_EQ(GetParent(before), f.Form->Handle());
  // The panel held A, B and C; only A has moved to the form.
  EXPECT_EQ(f.Panel->ControlCount(), 2);
  // Re-creating keeps the control's state and focus.
  f.A->SetFocus();
  // The window is destroyed and made anew here, unlike in the move above, so focus has to be
  // restored by the control.
  f.A->RecreateWnd();
  EXPECT_TRUE(f.A->HandleAllocated());
  EXPECT_TRUE(f.A->Focused());
  f.Form->Free();
}

TEST_F(FormsTest, TimerFiresOnTheClock) {
  TabForm f;
  auto* timer = New<TTimer>(f.Form);
  int ticks = 0;
  timer->SetInterval(100);
  timer->SetOnTimer([&](TObject*) { ++ticks; });
  // The test clock passes 100, 200 and 300, which makes three ticks; the remaining 50 are not
  // enough for a fourth.
  headless::AdvanceClock(350);
  Pump();
  EXPECT_EQ(ticks, 3);
  timer->SetEnabled(false);
  // Long enough for five more ticks if the timer were still running.
  headless::AdvanceClock(500);
  Pump();
  EXPECT_EQ(ticks, 3);
  f.Form->Free();
}

TEST_F(FormsTest, WheelGoesToTheFocusedControlAndUpToItsParents) {
  TabForm f;
  f.Form->SetActiveControl(f.A);
  f.Form->Show();
  Pump();
  std::vector<std::string> log;
  f.A->OnMouseWheelDown = [&](TObject*, TShiftState, POINT, bool& handled) {
    log.push_back("A down");
    // Leaving the event unhandled is what lets it climb to the parent; the panel ends the climb by
    // setting true.
    handled = false;
  };
  f.Panel->OnMouseWheel = [&](TObject*, TShiftState, int32_t delta, POINT, bool& handled) {
    log.push_back("Panel " + std::to_string(delta));
    handled = true;
  };
  POINT p = Center(f.A);
  headless::MouseMove(p.x, p.y);
  headless::Wheel(-WHEEL_DELTA);
  Pump();
  // A gets the event for the downward direction, the panel the general one with the signed
  // distance, WHEEL_DELTA being 120.
  EXPECT_EQ(log, (std::vector<std::string>{"A down", "Panel -120"}));
  f.Form->Free();
}

namespace {

// A control freed by one of its own handlers, and the input that runs that handler.
struct FreedByHandlerCase {
  const char* Event;
  // Plain function pointers are enough: the lambdas in the table capture nothing, and only the
  // handler they install captures the control.
  void (*Install)(TWinControl* AControl);
  void (*Input)(TWinControl* AControl);
};

void FreedByHandlerClick(TWinControl* AControl) {
  POINT p = AControl->ClientToScreen(POINT{5, 5});
  headless::Click(p.x, p.y);
}

// Both clicks are queued before either is handled; the second makes the double click.
void FreedByHandlerDoubleClick(TWinControl* AControl) {
  FreedByHandlerClick(AControl);
  FreedByHandlerClick(AControl);
}

void FreedByHandlerRightClick(TWinControl* AControl) {
  POINT p = AControl->ClientToScreen(POINT{5, 5});
  headless::Click(p.x, p.y, VK_RBUTTON);
}

void FreedByHandlerType(TWinControl* AControl) {
  // Keys go to the focused window, so the control has to be focused before the press.
  AControl->SetFocus();
  headless::KeyPress('A');
}

// Each row pairs a handler that frees its control with input that reaches it. OnMouseDown appears
// twice because the right button arrives by other messages than the left.
const FreedByHandlerCase kFreedByHandlerCases[] = {
    {"OnMouseDown",
     [](TWinControl* c) { c->OnMouseDown = [c](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { c->Free(); }; },
     FreedByHandlerClick},
    {"OnMouseUp",
     [](TWinControl* c) { c->OnMouseUp = [c](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { c->Free(); }; },
     FreedByHandlerClick},
    {"right OnMouseDown",
     [](TWinControl* c) { c->OnMouseDown = [c](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { c->Free(); }; },
     FreedByHandlerRightClick},
    {"OnClick", [](TWinControl* c) { c->OnClick = [c](TObject*) { c->Free(); }; }, FreedByHandlerClick},
    {"OnDblClick", [](TWinControl* c) { c->OnDblClick = [c](TObject*) { c->Free(); }; }, FreedByHandlerDoubleClick},
    {"OnKeyDown", [](TWinControl* c) { c->OnKeyDown = [c](TObject*, uint16_t&, TShiftState) { c->Free(); }; },
     FreedByHandlerType},
    {"OnKeyPress", [](TWinControl* c) { c->OnKeyPress = [c](TObject*, char32_t&) { c->Free(); }; }, FreedByHandlerType},
    {"OnKeyUp", [](TWinControl* c) { c->OnKeyUp = [c](TObject*, uint16_t&, TShiftState) { c->Free(); }; },
     FreedByHandlerType},
};

}  // namespace

// The control's own message handling goes no further once a handler freed it: nothing touches the freed
// control, and the form goes on taking input.
TEST_F(FormsTest, AControlFreedByItsOwnMouseOrKeyHandlerIsNotTouchedAgain) {
  TForm* form = New<TForm>(Application, 0);
  form->SetBounds(50, 50, 400, 300);
  TEdit* other = New<TEdit>(form);
  // Placed at y 200, clear of the tested control, which covers y 10 to 70.
  other->SetBounds(10, 200, 100, 20);
  other->SetParent(form);
  form->Show();
  Pump();
  using Maker = TWinControl* (*)(TForm*);
  // Three makers and eight rows give 24 rounds. The lambdas spell out their return type so that
  // all convert to one pointer type.
  const struct {
    const char* Kind;
    Maker Make;
  } kinds[] = {
      {"custom control", [](TForm* f) -> TWinControl* { return New<TTestControl>(f); }},
      {"edit", [](TForm* f) -> TWinControl* { return New<TEdit>(f); }},
      {"list box",
       [](TForm* f) -> TWinControl* {
         // Items are added so that a click at 5,5 lands on a row and the list has something to
         // select.
         auto* list = New<TListBox>(f);
         list->Items()->Add("first");
         list->Items()->Add("second");
         return list;
       }},
  };
  for (const auto& kind : kinds) {
    for (const FreedByHandlerCase& c : kFreedByHandlerCases) {
      SCOPED_TRACE(std::string(kind.Kind) + " " + c.Event);
      // A new control for each round, since the previous one was freed by its handler.
      TWinControl* control = kind.Make(form);
      control->SetBounds(10, 10, 120, 60);
      control->SetParent(form);
      Pump();
      // The link empties itself when the control is destroyed, so the check below does not have to
      // touch the freed pointer.
      TObjectLink<TWinControl> alive(control);
      c.Install(control);
      c.Input(control);
      Pump();
      EXPECT_FALSE(alive.Assigned());
      // The form must still route focus and keys after losing its focused control. The B key
      // without Shift types a small letter, and the text is emptied for the next round.
      other->SetFocus();
      headless::KeyPress('B');
      Pump();
      EXPECT_EQ(other->Text(), "b");
      other->SetText("");
    }
  }
  form->Free();
}

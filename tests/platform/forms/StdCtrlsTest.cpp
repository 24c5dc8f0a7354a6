// The standard controls on a form read from text: edits and memos over the edit window, buttons and
// check boxes over the button window, labels that hand their accelerator to another control.

#include <cstring>

#include "FormsSupport.h"
#include "forms/StdCtrls.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Resources.h"
#include "rtl/TypInfo.h"

using namespace ft;

// The form the tests read from kStdForm and drive. Its handlers do no work beyond recording: each
// OnChange appends the edit's current text, and the two click handlers count, so a test can check
// both that an event fired and how often.
class TStdForm : public TForm {
  RTL_CLASS(TStdForm, TForm)
  RTL_PUBLISHED_DECL
public:
  using TForm::TForm;
  TLabel* lbName = nullptr;
  TEdit* edName = nullptr;
  TMemo* mmNotes = nullptr;
  TButton* btOk = nullptr;
  TButton* btCancel = nullptr;
  TCheckBox* cbActive = nullptr;
  TGroupBox* gbOptions = nullptr;
  // One entry per OnChange of edName, holding the text as it stood when the event ran. Its size
  // counts the events, and its last entry is the latest text reported.
  std::vector<std::string> Changes;
  int Clicks = 0;
  int CheckClicks = 0;
  void edNameChange(TObject*) { Changes.push_back(edName->Text()); }
  void btOkClick(TObject*) { ++Clicks; }
  void cbActiveClick(TObject*) { ++CheckClicks; }
};
RTL_DEFINE_CLASS(TStdForm)

RTL_PUBLISHED(TStdForm) {
  // These strings are what the form text is matched against: object names for the fields, handler
  // names for the OnChange and OnClick lines. Renaming one means changing kStdForm as well.
  field("lbName", &TStdForm::lbName);
  field("edName", &TStdForm::edName);
  field("mmNotes", &TStdForm::mmNotes);
  field("btOk", &TStdForm::btOk);
  field("btCancel", &TStdForm::btCancel);
  field("cbActive", &TStdForm::cbActive);
  field("gbOptions", &TStdForm::gbOptions);
  method("edNameChange", &TStdForm::edNameChange);
  method("btOkClick", &TStdForm::btOkClick);
  method("cbActiveClick", &TStdForm::cbActiveClick);
}

namespace {
// lbName refers to edName before the text has reached that object, so the reference can be settled
// only once the later object exists. cbActive is nested inside gbOptions, which makes the group
// box its parent rather than the form. ModalResult 1 and 2 are the values the tests meet as mrOk
// and mrCancel.
const char* kStdForm = R"(object StdForm: TStdForm
  Left = 100
  Top = 80
  Caption = 'Standard'
  ClientWidth = 400
  ClientHeight = 300
  object lbName: TLabel
    Left = 8
    Top = 12
    Caption = '&Name'
    FocusControl = edName
  end
  object edName: TEdit
    Left = 80
    Top = 8
    Width = 200
    Height = 21
    MaxLength = 10
    OnChange = edNameChange
  end
  object mmNotes: TMemo
    Left = 8
    Top = 40
    Width = 300
    Height = 120
    ScrollBars = ssVertical
  end
  object gbOptions: TGroupBox
    Left = 8
    Top = 170
    Width = 200
    Height = 60
    Caption = 'Options'
    object cbActive: TCheckBox
      Left = 8
      Top = 24
      Width = 120
      Height = 17
      Caption = 'Active'
      OnClick = cbActiveClick
    end
  end
  object btOk: TButton
    Left = 230
    Top = 260
    Caption = 'OK'
    Default = True
    ModalResult = 1
    OnClick = btOkClick
  end
  object btCancel: TButton
    Left = 310
    Top = 260
    Caption = 'Cancel'
    Cancel = True
    ModalResult = 2
  end
end
)";

class StdCtrlsTest : public FormsTest {
protected:
  // The class and its text are registered before New, because constructing the form already reads
  // the text: the first test finds the controls filled in without showing anything.
  void SetUp() override {
    FormsTest::SetUp();
    RegisterClass(TStdForm::StaticClass());
    RegisterFormResource("TStdForm", kStdForm);
    Form = New<TStdForm>(Application);
  }
  // Undoes SetUp in reverse. Whatever a test left in OnIdle is dropped first, so it can't run
  // against a freed form, and the form goes before its resource and the base fixture do.
  void TearDown() override {
    Application->OnIdle = nullptr;
    Form->Free();
    UnregisterFormResource("TStdForm");
    FormsTest::TearDown();
  }
  // For tests that need real windows. Those calling ShowModal skip it, since ShowModal shows the
  // form itself.
  void ShowIt() {
    Form->Show();
    Pump();
  }
  TStdForm* Form = nullptr;
};
}  // namespace

TEST_F(StdCtrlsTest, ReadsEveryControlFromText) {
  EXPECT_EQ(Form->edName->MaxLength(), 10);
  EXPECT_EQ(Form->mmNotes->ScrollBars(), ssVertical);
  EXPECT_TRUE(Form->btOk->Default());
  EXPECT_TRUE(Form->btCancel->Cancel());
  EXPECT_EQ(Form->btCancel->ModalResult(), mrCancel);
  EXPECT_EQ(Form->cbActive->Parent(), Form->gbOptions);
  EXPECT_EQ(Form->lbName->FocusControl(), Form->edName);
  EXPECT_EQ(Form->CheckClicks, 0);  // streaming the state in is no click
  // The label sized itself to its caption.
  EXPECT_GT(Form->lbName->Width(), 0);
  EXPECT_NE(Form->lbName->Width(), 65);
}

TEST_F(StdCtrlsTest, TypingCyrillicFiresOnChangeAndReadsBack) {
  ShowIt();
  Form->edName->SetFocus();
  headless::TypeText("Привет");
  Pump();
  EXPECT_EQ(Form->edName->Text(), "Привет");
  // Six letters give six events although they take twelve bytes in UTF-8, so a letter isn't
  // reported in halves. The ASSERT also stops the test before front() and back() could touch an
  // empty vector.
  ASSERT_EQ(Form->Changes.size(), 6u);
  EXPECT_EQ(Form->Changes.front(), "П");
  EXPECT_EQ(Form->Changes.back(), "Привет");
  EXPECT_TRUE(Form->edName->Modified());

  // MaxLength holds the typing at 10 characters.
  headless::TypeText(" мир!!");
  // The edit already holds 6 characters; the space and "мир" bring it to 10, and both exclamation
  // marks are refused.
  Pump();
  EXPECT_EQ(Form->edName->Text(), "Привет мир");

  // Selection counts characters, not bytes.
  Form->edName->SetSelStart(2);
  Form->edName->SetSelLength(3);
  EXPECT_EQ(Form->edName->SelText(), "иве");
  Form->edName->SetSelText("X");
  // Three selected characters give way to one, so the length drops from 10 to 8, the number
  // SelectAll must report below.
  EXPECT_EQ(Form->edName->Text(), "ПрXт мир");
  Form->edName->SelectAll();
  EXPECT_EQ(Form->edName->SelLength(), 8);
  Form->edName->Clear();
  EXPECT_EQ(Form->edName->Text(), "");
  // Clear counts as a change too, so the handler sees the empty text.
  EXPECT_EQ(Form->Changes.back(), "");
}

// Text and the modified flag set before a window exists must be held by the control and passed on
// when Show creates the window. Filling that new window must not reset the flag.
TEST_F(StdCtrlsTest, EditKeepsTextAndModifiedWithoutAWindow) {
  EXPECT_FALSE(Form->edName->HandleAllocated());
  Form->edName->SetText("abc");
  Form->edName->SetModified(true);
  EXPECT_EQ(Form->edName->Text(), "abc");
  EXPECT_TRUE(Form->edName->Modified());
  ShowIt();
  EXPECT_EQ(Form->edName->Text(), "abc");
  EXPECT_TRUE(Form->edName->Modified());
}

TEST_F(StdCtrlsTest, MemoLinesAddDeleteInsertAndText) {
  ShowIt();
  TStrings* lines = Form->mmNotes->Lines();
  EXPECT_EQ(lines->Count(), 0);
  lines->Add("first");
  lines->Append("второй");
  lines->Add("");
  lines->Add("fourth");
  EXPECT_EQ(lines->Count(), 4);
  EXPECT_EQ(lines->Strings(1), "второй");
  EXPECT_EQ(lines->Strings(2), "");
  // Each added line ends in its own CR LF, so the empty third line shows as two breaks in a row.
  // The break at the very end does not count as a fifth line.
  EXPECT_EQ(Form->mmNotes->Text(), "first\r\nвторой\r\n\r\nfourth\r\n");
  lines->Insert(0, "zero");
  // After the insertion at 0, index 2 is "второй"; deleting it leaves the empty line in place.
  lines->Delete(2);
  EXPECT_EQ(lines->Text(), "zero\r\nfirst\r\n\r\nfourth\r\n");
  // Bare line feeds separate lines on the way in and come back as CR LF.
  lines->SetText("a\nb\nc");
  EXPECT_EQ(lines->Count(), 3);
  EXPECT_EQ(lines->Strings(2), "c");
  lines->Add("d");  // the last line had no break of its own
  EXPECT_EQ(Form->mmNotes->Text(), "a\r\nb\r\nc\r\nd\r\n");
  // A new window (scroll bars are a creation style) keeps the lines.
  Form->mmNotes->SetScrollBars(ssBoth);
  EXPECT_EQ(lines->Text(), "a\r\nb\r\nc\r\nd\r\n");
  // Handle() is asked for after the change, as a handle taken earlier would name the replaced
  // window.
  EXPECT_TRUE(GetWindowLong(Form->mmNotes->Handle(), GWL_STYLE) & WS_HSCROLL);
  lines->Clear();
  EXPECT_EQ(lines->Count(), 0);
  EXPECT_EQ(Form->mmNotes->Text(), "");
}

TEST_F(StdCtrlsTest, MemoTypesEnterAsALineBreakOnlyWithWantReturns) {
  ShowIt();
  TMemo* memo = Form->mmNotes;
  for (bool want : {true, false}) {
    memo->SetWantReturns(want);
    memo->SetText("ab");
    // An empty selection at 1 puts the caret between "a" and "b". The character is then sent
    // straight to the memo's window procedure, so the form's own handling of Enter plays no part.
    SendMessage(memo->Handle(), EM_SETSEL, 1, 1);
    SendMessage(memo->Handle(), WM_CHAR, '\r', 0);
    EXPECT_EQ(memo->Text(), want ? "a\r\nb" : "ab") << want;
  }
}

TEST_F(StdCtrlsTest, ButtonClickFiresOnClickAndEndsShowModal) {
  // The script has to be set up first, because ShowModal does not return until the click inside it
  // has closed the form.
  RunScript({[&] { ClickOn(Form->btOk); }});
  TModalResult r = Form->ShowModal();
  EXPECT_EQ(r, mrOk);
  EXPECT_EQ(Form->Clicks, 1);
}

// Focus sits in the edit, not on a button, so the keys must find their way to the buttons marked
// Default and Cancel.
TEST_F(StdCtrlsTest, EnterAndEscapeGoToDefaultAndCancelButtons) {
  struct Case {
    int vk;
    TModalResult expected;
    int clicks;
  };
  for (Case c : {Case{VK_RETURN, mrOk, 1}, Case{VK_ESCAPE, mrCancel, 0}}) {
    SCOPED_TRACE(c.vk);
    // Both rounds show the same form, so the count from the Enter round has to be cleared.
    Form->Clicks = 0;
    RunScript({[&] { Form->edName->SetFocus(); }, [&] {
                 headless::KeyPress(c.vk);
                 Pump();
               }});
    EXPECT_EQ(Form->ShowModal(), c.expected);
    // Escape leaves the count at 0 because btCancel has no OnClick in the form text; only its
    // modal result shows that it was pressed.
    EXPECT_EQ(Form->Clicks, c.clicks);
  }
}

TEST_F(StdCtrlsTest, CheckBoxTogglesByClickAndBySpace) {
  ShowIt();
  TCheckBox* cb = Form->cbActive;
  ClickOn(cb);
  EXPECT_TRUE(cb->Checked());
  EXPECT_EQ(SendMessage(cb->Handle(), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(Form->CheckClicks, 1);
  // The space key goes to the focused control, so the steps below mean nothing unless the mouse
  // click also moved the focus here.
  ASSERT_TRUE(cb->Focused());
  headless::KeyPress(VK_SPACE);
  Pump();
  EXPECT_FALSE(cb->Checked());
  EXPECT_EQ(Form->CheckClicks, 2);
  // With the third state allowed, the next step from unchecked is grayed, not checked.
  cb->SetAllowGrayed(true);
  headless::KeyPress(VK_SPACE);
  Pump();
  EXPECT_EQ(cb->State(), cbGrayed);
  EXPECT_EQ(SendMessage(cb->Handle(), BM_GETCHECK, 0, 0), BST_INDETERMINATE);
  cb->SetChecked(true);
  EXPECT_EQ(cb->State(), cbChecked);
  // The fourth click comes from SetChecked: changing the state from code fires OnClick just as the
  // mouse and the space key did.
  EXPECT_EQ(Form->CheckClicks, 4);
}

TEST_F(StdCtrlsTest, LabelAcceleratorFocusesItsControl) {
  ShowIt();
  // A letter the focused control does not take is offered to the form as an accelerator.
  Form->cbActive->SetFocus();
  // The letter comes from "&Name" and is typed without Alt. lbName claims it and passes the focus
  // to its FocusControl, edName.
  headless::TypeText("n");
  Pump();
  EXPECT_TRUE(Form->edName->Focused());
}

TEST_F(StdCtrlsTest, LabelDrawsItsCaption) {
  ShowIt();
  TLabel* lb = Form->lbName;
  lb->SetColor(clWhite);
  lb->SetTransparent(false);
  Form->Repaint();
  Pump();
  // Some pixel inside the label is neither the label's background nor the form's.
  int dark = 0;
  // The label has no window, so its pixels are read from the form's window at the label's offset.
  // The comparison takes the packed colour as a single number, not channel by channel.
  for (int y = 0; y < lb->Height(); ++y)
    for (int x = 0; x < lb->Width(); ++x)
      if (headless::Pixel(Form->Handle(), lb->Left() + x, lb->Top() + y) < 0x808080) ++dark;
  EXPECT_GT(dark, 5);
}

// The caption takes 2+2+2+4+1 = 11 bytes, and the size passed includes the terminator. Size 4
// leaves room for 3 bytes, so one letter fits and the odd byte stays unused; size 10 leaves 9,
// which is one short of the four-byte character after the first three letters. The result is the
// count of bytes copied, without the terminator.
TEST_F(StdCtrlsTest, AWindowlessControlsTextGoesIntoAShortBufferAsWholeCharacters) {
  TLabel* lb = Form->lbName;
  lb->SetCaption("Жук\U0001F600!");
  struct Case {
    WPARAM Size;
    const char* Text;
  } cases[] = {{2, ""}, {3, "Ж"}, {4, "Ж"}, {7, "Жук"}, {10, "Жук"}, {11, "Жук\U0001F600"}, {13, "Жук\U0001F600!"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Size);
    char cut[16];
    // Filling the buffer with 'x' makes a missing terminator show up as a wrong text.
    std::memset(cut, 'x', sizeof cut);
    EXPECT_EQ(lb->Perform(WM_GETTEXT, c.Size, reinterpret_cast<LPARAM>(cut)), static_cast<LRESULT>(std::strlen(c.Text)));
    EXPECT_STREQ(cut, c.Text);
  }
}

TEST_F(StdCtrlsTest, ReadOnlyRefusesTypingAndPasswordCharReachesTheWindow) {
  ShowIt();
  TEdit* ed = Form->edName;
  ed->SetReadOnly(true);
  ed->SetFocus();
  headless::TypeText("abc");
  Pump();
  EXPECT_EQ(ed->Text(), "");
  EXPECT_TRUE(Form->Changes.empty());
  ed->SetReadOnly(false);
  ed->SetPasswordChar(U'•');
  // The bullet's code point does not fit in one byte, so equality here shows the window received
  // it whole.
  EXPECT_EQ(SendMessage(ed->Handle(), EM_GETPASSWORDCHAR, 0, 0), static_cast<LRESULT>(U'•'));
  headless::TypeText("abc");
  Pump();
  EXPECT_EQ(ed->Text(), "abc");  // the text stays readable to the program
}

// The caret of the standard edit and memo: shown where typing goes, after typing, moving, selecting and a
// click into the middle of the text, kept out of the other edit, and gone with the form's activation.

#include "CaretCheck.h"
#include "FormsSupport.h"
#include "forms/StdCtrls.h"

namespace {

class EditCaretTest : public ft::FormsTest {};

TEST_F(EditCaretTest, EditAndMemoShowTheCaretWhereTypingGoes) {
  auto* form = New<TForm>(Application, 0);
  form->SetBounds(40, 40, 400, 300);
  auto* edit = New<TEdit>(form);
  edit->SetParent(form);
  edit->SetBounds(10, 10, 250, 21);
  auto* memo = New<TMemo>(form);
  memo->SetParent(form);
  memo->SetBounds(10, 40, 250, 120);
  form->Show();
  Pump();
  for (TCustomEdit* e : {static_cast<TCustomEdit*>(edit), static_cast<TCustomEdit*>(memo)}) {
    SCOPED_TRACE(e == edit ? "edit" : "memo");
    e->SetFocus();
    Pump();
    caret_check::WalkTyping(e->Handle(), e == edit ? "/home/user/backups" : "one line\rand another", [] {
      Application->ProcessMessages();
      headless::RunUntilIdle();
    });
  }
  EXPECT_TRUE(caret_check::ShowsNoCaret(edit->Handle()));
  // another program takes the keyboard: the caret goes, and comes back with the form
  headless::SwitchToOtherApplication();
  Pump();
  EXPECT_TRUE(caret_check::ShowsNoCaret(memo->Handle()));
  SetActiveWindow(form->Handle());
  Pump();
  EXPECT_EQ(GetFocus(), memo->Handle());
  EXPECT_TRUE(caret_check::ShowsCaret(memo->Handle()));
  form->Free();
}

}  // namespace

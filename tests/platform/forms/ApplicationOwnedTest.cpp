// Forms owned by the application and freed with everything it owns: every window of their controls goes,
// and with it the state the built-in window classes keep for them.

#include "FormsSupport.h"
#include "forms/ComCtrls.h"
#include "forms/StdCtrls.h"

using namespace ft;

namespace {

// Raw pointers into a form tree that the application owns; they dangle once the application
// destroys its components.
struct TOwnedForm {
  TForm* Form;
  TListView* List;
  TTreeView* Tree;
  TListBox* Box;
  TEdit* Edit;
};

// Covers several kinds of control, each with some content, so that their windows hold state to be
// released. Showing the form at the end brings the windows into being.
TOwnedForm MakeOwnedForm() {
  TOwnedForm f{};
  f.Form = New<TForm>(Application, 0);
  f.Form->SetBounds(40, 40, 420, 320);
  f.List = New<TListView>(f.Form);
  f.List->SetParent(f.Form);
  f.List->SetBounds(4, 4, 200, 150);
  f.List->SetViewStyle(vsReport);
  f.List->Columns()->Add()->SetCaption("Name");
  for (const char* s : {"one", "two", "three"}) f.List->Items()->Add()->SetCaption(s);
  f.Tree = New<TTreeView>(f.Form);
  f.Tree->SetParent(f.Form);
  f.Tree->SetBounds(210, 4, 200, 150);
  f.Tree->Items()->AddChild(f.Tree->Items()->Add(nullptr, "root"), "child");
  f.Box = New<TListBox>(f.Form);
  f.Box->SetParent(f.Form);
  f.Box->SetBounds(4, 160, 200, 100);
  f.Box->Items()->Add("line");
  f.Edit = New<TEdit>(f.Form);
  f.Edit->SetParent(f.Form);
  f.Edit->SetBounds(210, 160, 200, 21);
  f.Form->Show();
  return f;
}

}  // namespace

TEST_F(FormsTest, FormsFreedByTheApplicationTakeEveryWindowOfTheirControls) {
  TOwnedForm shown = MakeOwnedForm();
  TOwnedForm hidden = MakeOwnedForm();
  Pump();
  // Hiding must not cost the form its handles: the loop below asserts them for this form as well.
  hidden.Form->Hide();
  shown.List->SetFocus();
  // Focus and a selected row give the shown form live state at the moment it is destroyed.
  shown.List->Items()->Item(1)->SetSelected(true);
  Pump();
  std::vector<HWND> windows;
  for (const TOwnedForm& f : {shown, hidden})
    for (TWinControl* c : std::initializer_list<TWinControl*>{f.Form, f.List, f.Tree, f.Box, f.Edit}) {
      ASSERT_TRUE(c->HandleAllocated()) << c->ClassName();
      // Handles are noted as plain values, since afterwards the controls can no longer be asked.
      windows.push_back(c->Handle());
    }

  // Frees both forms, so the test must not free them itself.
  Application->DestroyComponents();
  EXPECT_EQ(Application->ComponentCount(), 0);
  for (HWND h : windows) EXPECT_FALSE(IsWindow(h)) << h;
  Pump();
}

// The caret of the text, mask and combo box editors: their inner edit shows it where typing goes, after
// typing, moving, selecting and a click into the middle of the text, and none of it stays when the focus
// goes.

#include <functional>
#include <string>

#include "CaretCheck.h"
#include "cxContainerTestSupport.h"
#include "forms/StdCtrls.h"
#include "ui/editors/cxComboBox.h"
#include "ui/editors/cxMaskEdit.h"
#include "ui/editors/cxTextEdit.h"

namespace {

class EditorCaretTest : public cxcontainer_test::ContainerTest {
protected:
  void SetUp() override {
    ContainerTest::SetUp();
    // A plain edit well below the tested editors gives the focus somewhere to go, and serves as
    // the control that must then show a caret.
    Other = New<TEdit>(Form);
    Other->SetParent(Form);
    Other->SetBounds(10, 200, 100, 21);
    Idle();
  }
  TEdit* Other = nullptr;
};

// One row per editor: how to build it, and a text that its mask, if any, accepts.
struct EditorKind {
  const char* name;
  std::function<TcxCustomTextEdit*(TForm*)> make;
  const char* typed;
};

TEST_F(EditorCaretTest, EveryTextEditorShowsTheCaretWhereTypingGoes) {
  const EditorKind kinds[] = {
      {"text", [](TForm* f) { return New<TcxTextEdit>(f); }, "C:/backups/base"},
      {"mask, regular expression",
       [](TForm* f) {
         auto* e = New<TcxMaskEdit>(f);
         e->Properties()->SetMaskKind(emkRegExpr);
         e->Properties()->SetEditMask("[a-z/:]+");
         return e;
       },
       "c:/backups"},
      {"mask, standard",
       [](TForm* f) {
         auto* e = New<TcxMaskEdit>(f);
         e->Properties()->SetMaskKind(emkStandard);
         // Six digit places with a literal hyphen between them; the typed text leaves the hyphen
         // out, as the mask supplies it.
         e->Properties()->SetEditMask("000-000;1;_");
         return e;
       },
       "123456"},
      {"combo box",
       [](TForm* f) {
         auto* e = New<TcxComboBox>(f);
         e->Properties()->Items()->Add("alpha");
         return e;
       },
       "beta gamma"},
  };
  for (const EditorKind& k : kinds) {
    SCOPED_TRACE(k.name);
    TcxCustomTextEdit* edit = k.make(Form);
    edit->SetParent(Form);
    edit->SetBoundsRect(RECT{10, 10, 250, 31});
    Idle();
    edit->SetFocus();
    Idle();
    // The focus given to the editor must end up in a child window of it, the inner edit. The
    // asserts make sure of this, because the caret is checked on that window and not on the
    // editor's own handle.
    HWND inner = GetFocus();
    ASSERT_TRUE(inner);
    ASSERT_NE(inner, edit->Handle());
    ASSERT_TRUE(IsChild(edit->Handle(), inner));
    caret_check::WalkTyping(inner, k.typed, [] { Idle(); });
    Other->SetFocus();
    Idle();
    EXPECT_TRUE(caret_check::ShowsNoCaret(inner)) << "left";
    EXPECT_TRUE(caret_check::ShowsCaret(Other->Handle())) << "the other edit";
    // The next editor is placed on the same bounds, so this one goes first, after the focus has
    // left it.
    edit->Free();
    Idle();
  }
}

}  // namespace

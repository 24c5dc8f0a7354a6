// The caret of the specialised text editors (memo, spin, date, time, calculator, currency, MRU, button,
// hyperlink, lookup combo box): their inner edit shows it where typing goes, after typing, moving,
// selecting and a click into the middle of the text, and none of it stays when the focus goes.

#include <functional>

#include "CaretCheck.h"
#include "EditorScreen.h"
#include "LookupComboScreen.h"
#include "LookupTestData.h"
#include "forms/StdCtrls.h"
#include "ui/editors-more/cxButtonEdit.h"
#include "ui/editors-more/cxCalc.h"
#include "ui/editors-more/cxCalendar.h"
#include "ui/editors-more/cxCurrencyEdit.h"
#include "ui/editors-more/cxHyperLinkEdit.h"
#include "ui/editors-more/cxMRUEdit.h"
#include "ui/editors-more/cxMemo.h"
#include "ui/editors-more/cxSpinEdit.h"
#include "ui/editors-more/cxTimeEdit.h"

namespace {

class EditorsMoreCaretTest : public EditorScreenTest {
protected:
  void SetUp() override {
    EditorScreenTest::SetUp();
    Other = New<TEdit>(Form);
    Other->SetParent(Form);
    Other->SetBounds(10, 200, 100, 21);
    Idle();
  }
  TEdit* Other = nullptr;
};

struct MoreEditorKind {
  const char* name;
  std::function<TcxCustomEdit*(TForm*)> make;
  const char* typed;
  int height;
};

void RunLoop() {
  Application->ProcessMessages();
  headless::RunUntilIdle();
}

// Enters the editor, walks its inner edit through typing, and leaves it for the other edit.
void WalkEditor(TcxCustomEdit* AEdit, TEdit* AOther, const char* ATyped) {
  AEdit->SetFocus();
  RunLoop();
  HWND inner = GetFocus();
  ASSERT_TRUE(inner);
  ASSERT_NE(inner, AEdit->Handle());
  ASSERT_TRUE(IsChild(AEdit->Handle(), inner));
  caret_check::WalkTyping(inner, ATyped, [] { RunLoop(); });
  AOther->SetFocus();
  RunLoop();
  EXPECT_TRUE(caret_check::ShowsNoCaret(inner)) << "left";
  EXPECT_TRUE(caret_check::ShowsCaret(AOther->Handle())) << "the other edit";
}

TEST_F(EditorsMoreCaretTest, EveryTextEditorShowsTheCaretWhereTypingGoes) {
  const MoreEditorKind kinds[] = {
      {"memo", [](TForm* f) { return New<TcxMemo>(f); }, "first line\rsecond line", 80},
      {"spin", [](TForm* f) { return New<TcxSpinEdit>(f); }, "123456", 21},
      {"date", [](TForm* f) { return New<TcxDateEdit>(f); }, "01.02.2024", 21},
      {"time", [](TForm* f) { return New<TcxTimeEdit>(f); }, "123456", 21},
      {"calculator", [](TForm* f) { return New<TcxCalcEdit>(f); }, "1234567", 21},
      {"currency", [](TForm* f) { return New<TcxCurrencyEdit>(f); }, "1234567", 21},
      {"MRU", [](TForm* f) { return New<TcxMRUEdit>(f); }, "/home/backups", 21},
      {"button", [](TForm* f) { return New<TcxButtonEdit>(f); }, "/home/backups", 21},
      {"hyperlink", [](TForm* f) { return New<TcxHyperLinkEdit>(f); }, "example.org/a", 21},
  };
  for (const MoreEditorKind& k : kinds) {
    SCOPED_TRACE(k.name);
    TcxCustomEdit* edit = k.make(Form);
    edit->SetParent(Form);
    edit->SetBoundsRect(RECT{10, 10, 250, 10 + k.height});
    Idle();
    WalkEditor(edit, Other, k.typed);
    edit->Free();
    Idle();
  }
}

class LookupCaretTest : public LookupComboScreenTest {
protected:
  LookupCaretTest() : LookupComboScreenTest({&cxLookupComboBoxUnit}) {}
};

TEST_F(LookupCaretTest, LookupComboBoxShowsTheCaretWhereTypingGoes) {
  FillCityTable(List, {{"ARH", "Архангельск"}, {"MSK", "Москва"}, {"OMS", "Омск"}});
  MakeCombo("NAME", 180);
  P()->SetDropDownListStyle(lsEditList);
  auto* other = New<TEdit>(Form);
  other->SetParent(Form);
  other->SetBounds(10, 200, 100, 21);
  Idle();
  WalkEditor(Combo, other, "Москва");
}

}  // namespace

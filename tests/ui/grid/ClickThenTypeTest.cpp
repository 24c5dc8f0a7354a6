// A click and the keys typed after it, all queued before the program looks at its queue (a busy program
// that lags behind its user): the keys go where the click put the focus, whatever the clicked control is
// (another editor, a grid cell that opens its editor, a combo box), and whatever the program's handlers do
// with the queue meanwhile (a look at the queue for one window's messages only).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "GridTestSupport.h"
#include "rtl/Variants.h"
#include "ui/editors/cxComboBox.h"
#include "ui/editors/cxTextEdit.h"
#include "ui/grid/cxGridCustomTableController.h"
#include "ui/grid/cxGridTableView.h"
#include "ui/grid/cxGridTableViewInfo.h"

namespace grid_test {
namespace {

class ClickThenTypeTest : public GridTest {
protected:
  void SetUp() override {
    GridTest::SetUp();
    Form->SetBounds(0, 0, 640, 400);
    First = New<TcxTextEdit>(Form);
    First->SetParent(Form);
    First->SetBounds(10, 10, 200, 21);
    Second = New<TcxTextEdit>(Form);
    Second->SetParent(Form);
    Second->SetBounds(10, 40, 200, 21);
    Combo = New<TcxComboBox>(Form);
    Combo->SetParent(Form);
    Combo->SetBounds(10, 70, 200, 21);
    Grid = MakeGrid(400, 200);
    Grid->SetBounds(220, 10, 400, 200);
    View = New<TcxGridTableView>(Form);
    View->SetParentComponent(Grid);
    Name = View->CreateColumn();
    Name->SetCaption("Name");
    Name->SetPropertiesClass(TcxTextEditProperties::StaticClass());
    Name->SetWidth(150);
    AddLevel(Grid, View);
    View->OptionsView()->SetGroupByBox(false);
    TcxCustomDataController* dc = View->DataController();
    dc->BeginUpdate();
    dc->SetRecordCount(3);
    for (int32_t r = 0; r < 3; ++r) dc->SetValue(r, 0, String("row") + std::to_string(r));
    dc->EndUpdate();
    Idle();
    First->SetFocus();
    Idle();
    ASSERT_TRUE(First->Focused());
  }
  TcxGridTableViewInfo* Info() { return static_cast<TcxGridTableViewInfo*>(View->ViewInfo()); }
  TcxGridEditingController* Editing() {
    return View->Controller()->EditingController();
  }
  static POINT Centre(TControl* AControl) {
    return AControl->ClientToScreen(POINT{AControl->Width() / 2, AControl->Height() / 2});
  }
  POINT CellCentre(int32_t ARow) {
    const RECT r = Info()->RowsViewInfo()->DataRows(ARow)->Cells(0)->Bounds();
    return View->Site()->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  }
  // The click and the keys after it go into the queue at once; only then does the program run.
  static void ClickAndType(POINT AAt, const char* AText) {
    headless::Click(AAt.x, AAt.y);
    headless::TypeText(AText);
    Idle();
  }

  TcxTextEdit* First = nullptr;
  TcxTextEdit* Second = nullptr;
  TcxComboBox* Combo = nullptr;
  TcxGrid* Grid = nullptr;
  TcxGridTableView* View = nullptr;
  TcxGridColumn* Name = nullptr;
};

TEST_F(ClickThenTypeTest, TheKeysAfterAClickGoWhereTheClickPutTheFocus) {
  struct Case {
    const char* what;
    std::function<POINT()> at;
    std::function<String()> typed;  // the text of the control the keys should have reached
  };
  const Case cases[] = {
      {"another editor", [&] { return Centre(Second); }, [&] { return Second->Text(); }},
      {"a combo box", [&] { return Centre(Combo); }, [&] { return Combo->Text(); }},
      {"a grid cell", [&] { return CellCentre(1); },
       [&] {
         auto* edit = dynamic_cast<TcxCustomTextEdit*>(Editing()->Edit());
         return edit && Name->Editing() ? edit->Text() : String("(no editor open)");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    First->SetEditValue(Variant(""));
    if (Name->Editing()) Editing()->HideEdit(false);
    First->SetFocus();
    Idle();
    ASSERT_TRUE(First->Focused());
    ClickAndType(c.at(), "path");
    EXPECT_EQ(First->Text(), "") << "the editor the click left took the keys";
    EXPECT_NE(c.typed().find("path"), String::npos) << c.typed();
  }
}

// A handler that looks at the queue for its own window's messages while the click and the keys wait (as the
// bars do when they paint at once, or an editor that drops a character) leaves the keys to the window the
// click makes focused.
TEST_F(ClickThenTypeTest, ALookAtTheQueueForOneWindowDoesNotFixWhereTheWaitingKeysGo) {
  const HWND first = First->InnerControl()->Handle();
  headless::Click(Centre(Second).x, Centre(Second).y);
  headless::TypeText("dir");
  MSG m{};
  EXPECT_FALSE(PeekMessage(&m, first, WM_CHAR, WM_CHAR, PM_REMOVE));
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_PAINT + 0x7000, WM_PAINT + 0x7000, PM_NOREMOVE));
  Idle();
  EXPECT_EQ(First->Text(), "");
  EXPECT_EQ(Second->Text(), "dir");
}

}  // namespace
}  // namespace grid_test

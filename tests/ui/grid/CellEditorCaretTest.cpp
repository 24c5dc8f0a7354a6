// The caret of a grid cell's in-place editor: a click on a cell opens its editor from the editors' pool,
// and the editor's inner edit shows the caret where typing goes; when the editor closes, no caret and no
// trail of one stay on the grid.
#include <gtest/gtest.h>

#include <string>

#include "Artifacts.h"
#include "CaretCheck.h"
#include "GridTestSupport.h"
#include "rtl/Variants.h"
#include "ui/editors-more/cxSpinEdit.h"
#include "ui/editors/cxTextEdit.h"
#include "ui/grid/cxGridCustomTableController.h"
#include "ui/grid/cxGridTableView.h"
#include "ui/grid/cxGridTableViewInfo.h"

namespace grid_test {
namespace {

class CellEditorCaretTest : public GridTest {
protected:
  void SetUp() override {
    GridTest::SetUp();
    Form->SetBounds(0, 0, 640, 400);
    Grid = MakeGrid(500, 200);
    Grid->SetBounds(10, 10, 500, 200);
    View = New<TcxGridTableView>(Form);
    View->SetParentComponent(Grid);
    Name = View->CreateColumn();
    Name->SetCaption("Path");
    Name->SetPropertiesClass(TcxTextEditProperties::StaticClass());
    Name->SetWidth(220);
    Count = View->CreateColumn();
    Count->SetCaption("Count");
    Count->SetPropertiesClass(TcxSpinEditProperties::StaticClass());
    Count->SetWidth(120);
    AddLevel(Grid, View);
    View->OptionsView()->SetGroupByBox(false);
    TcxCustomDataController* dc = View->DataController();
    dc->BeginUpdate();
    dc->SetRecordCount(3);
    for (int32_t r = 0; r < 3; ++r) {
      dc->SetValue(r, 0, String("/srv/base") + std::to_string(r));
      dc->SetValue(r, 1, Variant(r * 10));
    }
    dc->EndUpdate();
    Idle();
  }
  TcxGridTableViewInfo* Info() { return static_cast<TcxGridTableViewInfo*>(View->ViewInfo()); }
  POINT CellCentre(int32_t ARow, int32_t AColumn) {
    const RECT r = Info()->RowsViewInfo()->DataRows(ARow)->Cells(AColumn)->Bounds();
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }

  TcxGrid* Grid = nullptr;
  TcxGridTableView* View = nullptr;
  TcxGridColumn* Name = nullptr;
  TcxGridColumn* Count = nullptr;
};

TEST_F(CellEditorCaretTest, CellEditorsShowTheCaretAndLeaveNoTrailWhenTheyClose) {
  struct Case {
    const char* what;
    int32_t column;
    const char* typed;
  } cases[] = {{"text cell", 0, "/db/main"}, {"spin cell", 1, "12345"}};
  TControl* site = View->Site();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const POINT cell = CellCentre(1, c.column);
    ClickAt(site, cell.x, cell.y);
    ClickAt(site, cell.x, cell.y);  // a click on the focused cell opens its editor
    TcxCustomEdit* edit = View->Controller()->EditingController()->Edit();
    ASSERT_TRUE(edit && View->Controller()->EditingController()->IsEditing());
    HWND inner = GetFocus();
    ASSERT_TRUE(IsChild(edit->Handle(), inner));
    EXPECT_TRUE(caret_check::ShowsCaret(inner)) << "opened by a click";
    // everything selected: the typed text replaces it
    headless::KeyDown(VK_CONTROL);
    headless::KeyPress('A');
    headless::KeyUp(VK_CONTROL);
    Idle();
    caret_check::WalkTyping(inner, c.typed, [] { Idle(); });
    if (c.column == 0) {
      // a picture of the open editor with the caret inside its text
      headless::KeyPress(VK_HOME);
      for (int i = 0; i < 4; ++i) headless::KeyPress(VK_RIGHT);
      Idle();
      EXPECT_TRUE(caret_check::ShowsCaret(inner)) << "inside the text";
      EXPECT_TRUE(headless::SavePng(Form->Handle(), ArtifactPath("grid-cell-editor-caret.png").c_str()));
    }
    headless::KeyPress(VK_ESCAPE);
    Idle();
    EXPECT_FALSE(View->Controller()->EditingController()->IsEditing());
    EXPECT_TRUE(caret_check::ShowsNoCaret(static_cast<TWinControl*>(site)->Handle())) << "closed";
  }
}

}  // namespace
}  // namespace grid_test

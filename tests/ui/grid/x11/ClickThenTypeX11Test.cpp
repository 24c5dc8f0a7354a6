// A click and the keys typed right after it reach the program in one batch of X events (a program that lags
// behind its user): the keys go into the control the click focused, be it another editor, a grid cell that
// opens its editor, or a combo box.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "X11FormsFixture.h"
#include "X11Peer.h"
#include "X11Steps.h"
#include "ui/editors/cxComboBox.h"
#include "ui/editors/cxTextEdit.h"
#include "ui/grid/cxGrid.h"
#include "ui/grid/cxGridCustomTableController.h"
#include "ui/grid/cxGridCustomTableController.h"
#include "ui/grid/cxGridLevel.h"
#include "ui/grid/cxGridTableView.h"
#include "ui/grid/cxGridTableViewInfo.h"

namespace {

using ClickThenTypeX11Test = x11steps::FormsFixture;

// Sends a mouse click and the word "path" in one go and checks that the word lands in the control
// that was clicked. A form holds two text editors, a combo box and a grid, and each case gets a
// pair of steps: one puts the focus back on the first editor and sends the input, the other waits
// for the text and records where it went. The steps only collect results; the expectations are
// checked after all of them have run.
TEST_F(ClickThenTypeX11Test, TheKeysAfterAClickGoWhereTheClickPutTheFocus) {
  auto* form = New<TForm>(Application, 0);
  form->SetCaption("Click and type");
  form->SetBounds(100, 80, 640, 300);
  auto* first = New<TcxTextEdit>(form);
  first->SetParent(form);
  first->SetBounds(10, 10, 200, 21);
  auto* second = New<TcxTextEdit>(form);
  second->SetParent(form);
  second->SetBounds(10, 40, 200, 21);
  auto* combo = New<TcxComboBox>(form);
  combo->SetParent(form);
  combo->SetBounds(10, 70, 200, 21);
  auto* grid = New<TcxGrid>(form);
  grid->SetParent(form);
  grid->SetBounds(220, 10, 400, 200);
  auto* view = New<TcxGridTableView>(form);
  view->SetParentComponent(grid);
  TcxGridColumn* name = view->CreateColumn();
  name->SetCaption("Name");
  name->SetPropertiesClass(TcxTextEditProperties::StaticClass());
  name->SetWidth(150);
  view->OptionsView()->SetGroupByBox(false);
  auto* level = New<TcxGridLevel>(form);
  level->SetParentComponent(grid);
  level->SetGridView(view);
  TcxCustomDataController* dc = view->DataController();
  dc->SetRecordCount(3);
  for (int32_t r = 0; r < 3; ++r) dc->SetValue(r, 0, Variant(String("row") + std::to_string(r)));
  form->Show();

  auto centre = [](TControl* c) { return c->ClientToScreen(POINT{c->Width() / 2, c->Height() / 2}); };
  auto info = [&] { return static_cast<TcxGridTableViewInfo*>(view->ViewInfo()); };
  auto editing = [&] { return view->Controller()->EditingController(); };
  // Worked out at the moment of the click, from the layout the grid has then. It aims at the first
  // cell of data row 1, the middle one of three.
  auto cellCentre = [&] {
    const RECT r = info()->RowsViewInfo()->DataRows(1)->Cells(0)->Bounds();
    return view->Site()->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  };
  // Position and text are functions, not values, because the cases are listed before the steps
  // run, and the cell's editor only exists once the click has opened it.
  struct Case {
    const char* what;
    std::function<POINT()> at;
    std::function<String()> typed;
  };
  const std::vector<Case> cases = {
      {"another editor", [&] { return centre(second); }, [&] { return second->Text(); }},
      {"a combo box", [&] { return centre(combo); }, [&] { return combo->Text(); }},
      {"a grid cell", cellCentre,
       [&] {
         // Without an open text editor in the column the answer is an empty string, so the waiting
         // step goes on waiting instead of reading through a null pointer.
         auto* edit = dynamic_cast<TcxCustomTextEdit*>(editing()->Edit());
         return edit && name->Editing() ? edit->Text() : String();
       }},
  };
  std::vector<String> reached(cases.size()), left(cases.size());
  std::vector<x11steps::Step> steps;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    steps.push_back({"the first editor focused",
                     [&, i] {
                       // Only the first case has to wait for the window: it must be active and
                       // have a pixel that is not black where the second editor stands.
                       if (i == 0) {
                         // The window is on the screen and active.
                         const POINT p = second->ClientToScreen(POINT{4, 4});
                         if (GetActiveWindow() != form->Handle() || peer_->Pixel(p.x, p.y) == 0) return false;
                       }
                       // Closes a cell editor that may still be open from an earlier round, so
                       // that each case starts with the focus in the first editor.
                       if (name->Editing()) editing()->HideEdit(false);
                       if (!first->Focused()) first->SetFocus();
                       return first->Focused();
                     },
                     [&, c] {
                       // The first editor is emptied before the click, so any letter found in it
                       // later came from this round's keys.
                       first->SetEditValue(Variant(""));
                       // The click and the keys, all sent before the program reads any of them.
                       const POINT p = c.at();
                       peer_->Click(p.x, p.y);
                       peer_->Type("path");
                       peer_->Sync();
                     }});
    // Either outcome ends the wait: the whole word in the target, or an "h", its last letter, in
    // the first editor. Keys that went astray thus show up in the expectations below. The case is
    // captured by copy, while the vectors are captured by reference and must outlive RunSteps.
    steps.push_back({c.what, [&, c] { return c.typed().find("path") != String::npos || first->Text().find("h") != String::npos; },
                     [&, c, i] {
                       reached[i] = c.typed();
                       left[i] = first->Text();
                     }});
  }
  x11steps::RunSteps(steps);
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_NE(reached[i].find("path"), String::npos) << cases[i].what << ": " << reached[i];
    EXPECT_EQ(left[i], "") << cases[i].what << ": the editor the click left took the keys";
  }
  form->Free();
}

}  // namespace

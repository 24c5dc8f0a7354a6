// On the real X server, the DB table view at its defaults over the in-memory dataset and over a SQL dataset on
// the private server: a filter chosen by clicks in a column's drop-down (or in the custom filter dialog) hides
// the dataset's record and the view focuses another row; F2, typed text and the row left post into the row the
// view focused, and Ctrl+Del confirmed at the question deletes that row; every other row stays as it was. Read
// back from the dataset, and for the SQL dataset through a second connection.

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "X11FormsFixture.h"
#include "X11Peer.h"
#include "X11Steps.h"
#include "datasets/pZAZDataSet.h"
#include "dbaccess/FIBErrors.h"
#include "dbaccess/IB_Intf.h"
#include "dbaccess/ZAZQuery.h"
#include "forms/Dialogs.h"
#include "forms/StdCtrls.h"
#include "memdata/dxmdaset.h"
#include "rtl/StringLists.h"
#include "ScratchDatabase.h"
#include "ScratchFolder.h"
#include "ui/editors/cxButtons.h"
#include "ui/editors/cxEdit.h"
#include "ui/editors/cxTextEdit.h"
#include "ui/grid/cxFilterDialog.h"
#include "ui/grid/cxGrid.h"
#include "ui/grid/cxGridCustomTableController.h"
#include "ui/grid/cxGridDBTableView.h"
#include "ui/grid/cxGridFilterPopup.h"
#include "ui/grid/cxGridLevel.h"
#include "ui/grid/cxGridTableController.h"
#include "ui/grid/cxGridTableHeaders.h"
#include "ui/grid/cxGridTableViewInfo.h"

namespace {

// One row of the test table. NAME is not listed because it is made from the id, so row 3 is stored
// as "n3". The same six rows fill the memory dataset and the SQL table.
struct TRow {
  int Id;
  const char* City;
  const char* Kind;
};
// The dataset stands on 1 (city A): city B hides it, city C hides the rows of B.
const TRow kRows[] = {{1, "A", "x"}, {2, "B", "x"}, {3, "B", "y"}, {4, "C", "y"}, {5, "B", "x"}, {6, "C", "x"}};
// The order matters: the view's columns are created from this list, so Columns(1) is NAME,
// Columns(2) is CITY and Columns(3) is KIND, and item 0 of the data controller is the ID that
// FocusedId and ShownIds read. The INSERT in SetUp gives its values in the same order without
// naming columns.
const char* const kFields[] = {"ID", "NAME", "CITY", "KIND"};

enum class Kind { Memory, Sql };
// How the first filter, city B, is set. Grouped also picks it from the drop-down, but with the
// view grouped by KIND; Dialog goes through the custom entry and types the value. The second
// filter, city C, is picked from the drop-down in all three.
enum class How { DropDown, Grouped, Dialog };

struct TParam {
  Kind K;
  How H;
};

// Builds the test name's suffix, for example {Sql, Grouped} gives "SqlGroupedAndExpanded".
// GoogleTest accepts only letters, digits and underscores here, and each combination must give a
// different name.
std::string ParamName(const ::testing::TestParamInfo<TParam>& AInfo) {
  const char* kind = AInfo.param.K == Kind::Memory ? "Memory" : "Sql";
  const char* how = AInfo.param.H == How::DropDown ? "DropDown" : AInfo.param.H == How::Grouped ? "GroupedAndExpanded" : "CustomDialog";
  return std::string(kind) + how;
}

using TConnection = scratch::ServerConnection;

// The database file is made once for the suite, while the form, dataset and view are built anew
// for each test. Form owns the components created on it; Grid holds the connection that the SQL
// dataset works on.
class FilteredRowX11Test : public x11steps::FormsFixture, public ::testing::WithParamInterface<TParam> {
protected:
  // Without a port or a password Dir stays null, which SetUp takes as the sign to skip the Sql
  // runs, while the Memory runs go on. An empty port counts as missing; an empty password does
  // not.
  static void SetUpTestSuite() {
    const char* port = std::getenv("VORN_FB_SERVER_PORT");
    const char* pass = std::getenv("VORN_FB_SERVER_PASSWORD");
    if (!port || !*port || !pass) return;
    Password = pass;
    Dir = new scratch::Folder("filtered-row-x11");
    Path = "localhost/" + String(port) + ":" + Dir->File("rows.fdb");
    scratch::CreateDatabase(Path, 3, "UTF8", Password);
    TConnection setup(Path, Password);
    setup.Exec("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), CITY VARCHAR(10), KIND VARCHAR(10))");
    // The table must be committed here, as the tests reach it through connections of their own.
    setup.TR->Commit();
  }
  static void TearDownTestSuite() {
    delete Dir;
    Dir = nullptr;
  }

  // A skip or fatal failure in the base SetUp returns only from that function, so it has to be
  // asked for here before any form is built.
  void SetUp() override {
    x11steps::FormsFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (GetParam().K == Kind::Sql && !Dir) GTEST_SKIP() << "no loopback server (VORN_FB_SERVER_PORT, VORN_FB_SERVER_PASSWORD)";
    // The question before a delete is the window system's message box, as in the program.
    InstallDialogs();
    Form = New<TForm>(Application, 0);
    Form->SetCaption("Filtered rows");
    Form->SetBounds(100, 80, 600, 360);
    if (GetParam().K == Kind::Memory) {
      auto* data = New<TdxMemData>(Form);
      for (const char* name : kFields) {
        // ID is an integer field so that it reads back as a number; the other three are strings of
        // size 20.
        TField* f = std::string(name) == "ID" ? static_cast<TField*>(New<TIntegerField>(data)) : New<TStringField>(data);
        f->SetFieldName(name);
        if (std::string(name) != "ID") f->SetSize(20);
        f->SetDataSet(data);
      }
      data->Open();
      for (const TRow& r : kRows) {
        data->Append();
        data->FieldByName("ID")->SetAsInteger(r.Id);
        data->FieldByName("NAME")->SetAsString("n" + std::to_string(r.Id));
        data->FieldByName("CITY")->SetAsString(r.City);
        data->FieldByName("KIND")->SetAsString(r.Kind);
        data->Post();
      }
      Data = data;
    } else {
      {
        TConnection writer(Path, Password);
        // The database is shared by the suite, and an earlier Sql run leaves it with one row
        // edited and one deleted, so the table is emptied and filled again.
        writer.Exec("DELETE FROM T");
        for (const TRow& r : kRows)
          writer.Exec("INSERT INTO T VALUES (" + std::to_string(r.Id) + ", 'n" + std::to_string(r.Id) + "', '" + r.City +
                      "', '" + r.Kind + "')");
        // Committed before the dataset's own connection selects, or its transaction would not see
        // the rows.
        writer.TR->Commit();
      }
      // This connection stays open for the whole test, because the dataset uses its database and
      // transaction.
      Grid = std::make_unique<TConnection>(Path, Password);
      auto* ds = New<TpZAZDataSet>(Form);
      ds->SetDatabase(Grid->DB);
      ds->SetTransaction(Grid->TR);
      ds->SelectSQL()->SetText("SELECT ID, NAME, CITY, KIND FROM T ORDER BY ID");
      // The update, delete and refresh statements each find one row by its key, so an edit sent
      // for the wrong record would show up as a change to another row in Stored.
      ds->UpdateSQL()->SetText("UPDATE T SET NAME = ?NAME, CITY = ?CITY, KIND = ?KIND WHERE ID = ?OLD_ID");
      ds->DeleteSQL()->SetText("DELETE FROM T WHERE ID = ?OLD_ID");
      ds->RefreshSQL()->SetText("SELECT ID, NAME, CITY, KIND FROM T WHERE ID = ?OLD_ID");
      // No line here commits Grid's transaction by hand. Stored reads through another connection
      // and sees the edit and the delete only once they are committed.
      ds->SetAutoCommit(true);
      ds->Open();
      Data = ds;
    }
    // The appends leave the memory dataset on its last row; this puts both kinds on the row with
    // ID 1.
    Data->First();
    auto* source = New<TDataSource>(Form);
    source->SetDataSet(Data);
    auto* grid = New<TcxGrid>(Form);
    grid->SetParent(Form);
    grid->SetBounds(8, 8, 580, 340);
    View = New<TcxGridDBTableView>(Form);
    View->SetParentComponent(grid);
    auto* level = New<TcxGridLevel>(Form);
    level->SetParentComponent(grid);
    level->SetGridView(View);
    View->DataController()->SetDataSource(source);
    for (const char* name : kFields) {
      TcxGridDBColumn* column = View->CreateColumn();
      column->DataBinding()->SetFieldName(name);
      column->SetWidth(120);
    }
  }
  // The form goes first, since it owns the dataset that still uses Grid's connection. Form is null
  // when SetUp skipped before creating it.
  void TearDown() override {
    if (Form) Form->Free();
    Form = nullptr;
    Grid.reset();
    x11steps::FormsFixture::TearDown();
  }

  TcxGridTableViewInfo* Info() { return static_cast<TcxGridTableViewInfo*>(View->ViewInfo()); }
  TcxGridTableController* Controller() { return static_cast<TcxGridTableController*>(View->Controller()); }
  TcxCustomDataController* DC() { return View->DataController(); }
  // Reads the ID through the view's data controller and not through the dataset, so the test can
  // tell which row the view itself has focused. It gives -1 when no record is focused.
  int FocusedId() {
    const int32_t record = DC()->GetFocusedRecordIndex();
    return record < 0 ? -1 : DC()->GetValue(record, 0).AsInteger();
  }
  // A data row lies below all grouping levels, so its level equals the number of grouping items: 0
  // when ungrouped; with KIND grouped, group rows have level 0 and data rows level 1.
  bool FocusedIsDataRow() {
    const int32_t row = DC()->GetFocusedRowIndex();
    return row >= 0 && DC()->GetRowInfo(row).Level == DC()->Groups()->GetGroupingItemCount();
  }
  // Gives the centre of R, which must be in AControl's client coordinates. Inside the fixture this
  // name hides the global Screen object, which is why the code elsewhere writes ::Screen.
  POINT Screen(TWinControl* AControl, const RECT& R) {
    return AControl->ClientToScreen(POINT{(R.left + R.right) / 2, (R.top + R.bottom) / 2});
  }
  void ClickAt(const POINT& P) {
    peer_->Click(P.x, P.y);
    peer_->Sync();
  }
  void Tap(unsigned long AKeysym) {
    peer_->Key(AKeysym, true);
    peer_->Key(AKeysym, false);
  }
  // The filter button of the CITY column's header.
  void ClickCityFilterButton() {
    // The header is looked up by its column and not by position 2, so the result does not depend
    // on which headers are shown or in what order.
    TcxGridColumnHeaderViewInfo* header = nullptr;
    for (int32_t i = 0; i < Info()->HeaderViewInfo()->Count(); ++i)
      if (Info()->HeaderViewInfo()->Items(i)->Column() == View->Columns(2)) header = Info()->HeaderViewInfo()->Items(i);
    ASSERT_NE(header, nullptr);
    ClickAt(Screen(View->Site(), header->FilterButton()->Bounds()));
  }
  bool PopupShows(const char* ALine) { return LineOf(ALine) != -1; }
  // Gives -1 when the popup does not exist, is hidden or lacks the line, so PopupShows can be
  // asked repeatedly while the popup is still opening.
  int32_t LineOf(const char* ALine) {
    if (!Controller()->HasFilterPopup() || !Controller()->FilterPopup()->Visible()) return -1;
    TStrings* items = Controller()->FilterPopup()->ListBox()->Items();
    for (int32_t i = 0; i < items->Count(); ++i)
      if (items->Strings(i) == ALine) return i;
    return -1;
  }
  // Call it only once PopupShows is true for the same line, as LineOf's -1 is no index for
  // ItemRect. The rectangle belongs to the inner list box, so that control does the conversion to
  // screen coordinates.
  void ClickLine(const char* ALine) {
    TcxCustomInnerListBox* inner = Controller()->FilterPopup()->ListBox()->InnerListBox();
    ClickAt(Screen(inner, inner->ItemRect(LineOf(ALine))));
  }
  // The rows shown, by id.
  std::vector<int> ShownIds() {
    std::vector<int> ids;
    // Row and record indices differ once the view is filtered or grouped, so the record index is
    // taken from the row info. Group rows are passed over, and the ids come in the view's order.
    for (int32_t row = 0; row < DC()->GetRowCount(); ++row) {
      const TcxRowInfo info = DC()->GetRowInfo(row);
      if (info.Level == DC()->Groups()->GetGroupingItemCount()) ids.push_back(DC()->GetValue(info.RecordIndex, 0).AsInteger());
    }
    return ids;
  }
  // Recognises the delete question by the exact text of the label named "Message". For another
  // active form it gives null, so the steps can wait both for the question to appear and for it to
  // go.
  TForm* Question() {
    TCustomForm* active = ::Screen->ActiveForm();
    auto* label = dynamic_cast<TLabel*>(active->FindComponent("Message"));
    return label && label->Caption() == String("Удалить запись?") ? static_cast<TForm*>(active) : nullptr;
  }
  // The rows as they are stored: id to name.
  std::map<int, std::string> Stored() {
    std::map<int, std::string> rows;
    if (GetParam().K == Kind::Sql) {
      // A connection of its own reads only what was committed, so the rows found here really
      // reached the database.
      TConnection reader(Path, Password);
      TFIBQuery* q = New<TFIBQuery>(reader.Owner);
      q->SetDatabase(reader.DB);
      q->SetTransaction(reader.TR);
      q->SQL()->SetText("SELECT ID, NAME FROM T ORDER BY ID");
      q->ExecQuery();
      for (; !q->Eof(); q->FetchNext()) rows[q->Fields(0)->GetAsVariant().AsInteger()] = q->Fields(1)->GetAsVariant().AsString();
      q->CloseCursor();
      q->Free();
      return rows;
    }
    // With its controls disabled the dataset can be walked from end to end without the view
    // following each move.
    Data->DisableControls();
    for (Data->First(); !Data->Eof(); Data->Next())
      rows[Data->FieldByName("ID")->AsInteger()] = Data->FieldByName("NAME")->AsString();
    Data->EnableControls();
    return rows;
  }

  static inline scratch::Folder* Dir = nullptr;
  static inline String Path, Password;
  // The SQL dataset's connection, not the grid control; it stays null in the Memory runs.
  std::unique_ptr<TConnection> Grid;
  TForm* Form = nullptr;
  TDataSet* Data = nullptr;
  TcxGridDBTableView* View = nullptr;
};

// Each step pairs a condition to wait for with the action that follows it. The ids of the edited
// and deleted rows are read from the view on the way, and the expected table is worked out from
// them at the end. If the view focuses row 2 and then row 4, "n2" must become "n2ed", row 4 must
// be gone and the other four rows must be unchanged.
TEST_P(FilteredRowX11Test, KeysEditAndCtrlDelDeletesTheRowTheViewFocusedAfterAFilter) {
  const How how = GetParam().H;
  if (how == How::Grouped) {
    // Column 3 is KIND, so the groups are x with rows 1, 2, 5 and 6, and y with rows 3 and 4.
    View->Columns(3)->SetGroupIndex(0);
    DC()->Groups()->FullExpand();
  }
  // The name column has the cell focus; the dataset stands on record 1.
  View->Columns(1)->SetFocused(true);
  Form->Show();
  const std::map<int, std::string> before = Stored();
  ASSERT_EQ(before.size(), 6u);
  // -1 marks a value whose step has not run.
  int edited = -1, deleted = -1, dataSetAfterFirst = -1, dataSetAfterSecond = -1;
  std::string typed;
  // The lambdas hold the locals by reference, so the steps must be run before this function
  // returns.
  std::vector<x11steps::Step> steps;
  steps.push_back({"the grid shown and active",
                   [&] {
                     // The header has no rectangle to click until the view is laid out, and the
                     // click needs a visible window under it.
                     return GetActiveWindow() == Form->Handle() && Info()->HeaderViewInfo() &&
                            Info()->HeaderViewInfo()->Count() > 0 && View->Site()->HandleAllocated() &&
                            IsWindowVisible(View->Site()->Handle());
                   },
                   [&] {
                     View->Site()->SetFocus();
                     ClickCityFilterButton();
                   }});
  if (how == How::Dialog) {
    steps.push_back({"the drop-down open", [&] { return PopupShows("(Выбор...)"); }, [&] { ClickLine("(Выбор...)"); }});
    steps.push_back({"the custom filter dialog open",
                     [&] {
                       auto* d = dynamic_cast<TcxFilterDialog*>(::Screen->ActiveForm());
                       // The dialog can be active before its value editor is there, so the editor,
                       // its handle and its visibility are all checked.
                       return d && d->Edit1 && d->Edit1->HandleAllocated() && IsWindowVisible(d->Edit1->Handle());
                     },
                     [&] {
                       // The dialog is looked up afresh in each lambda, so no pointer to it is
                       // kept after it closes.
                       auto* d = dynamic_cast<TcxFilterDialog*>(::Screen->ActiveForm());
                       ClickAt(Screen(d->Edit1, d->Edit1->ClientRect()));
                       peer_->Type("B");
                       peer_->Sync();
                     }});
    // Typed keys arrive through the X server, so OK is clicked only once the editor really holds
    // the value.
    steps.push_back({"the value typed",
                     [&] {
                       auto* d = dynamic_cast<TcxFilterDialog*>(::Screen->ActiveForm());
                       auto* edit = d ? dynamic_cast<TcxCustomTextEdit*>(d->Edit1) : nullptr;
                       return edit && edit->Text() == String("B");
                     },
                     [&] {
                       auto* d = dynamic_cast<TcxFilterDialog*>(::Screen->ActiveForm());
                       ClickAt(Screen(d->btnOK, d->btnOK->ClientRect()));
                     }});
  } else {
    steps.push_back({"the drop-down open", [&] { return PopupShows("B"); }, [&] { ClickLine("B"); }});
  }
  // Ungrouped, the rows of city B follow the ids: 2, 3, 5. Grouped, those of kind x (2 and 5) come
  // before the one of kind y (3), which gives 2, 5, 3.
  steps.push_back({"filtered by city B",
                   [&] { return ShownIds() == std::vector<int>{2, 3, 5} || ShownIds() == std::vector<int>{2, 5, 3}; },
                   [&] {
                     // Read before a key is sent, since Down would move the focus and hide where
                     // the filter itself left the dataset.
                     dataSetAfterFirst = Data->FieldByName("ID")->AsInteger();
                     // Grouped, the view focuses a group row: the first data row is one row down.
                     if (!FocusedIsDataRow()) Tap(XK_Down);
                     Tap(XK_F2);
                     peer_->Sync();
                   }});
  steps.push_back({"the editor open", [&] { return View->Columns(1)->Editing() && FocusedIsDataRow(); },
                   [&] {
                     // Taken while the editor is open, so it is the row being edited; the later
                     // Down moves the focus on.
                     edited = FocusedId();
                     auto* edit = dynamic_cast<TcxCustomTextEdit*>(Controller()->EditingController()->Edit());
                     typed = edit ? std::string(edit->Text()) : std::string();
                     // End puts the caret behind the existing text, so the typing appends to it:
                     // "n2" becomes "n2ed".
                     Tap(XK_End);
                     peer_->Type("ed");
                     peer_->Sync();
                   }});
  // Comparing the whole text also shows that the typing did not replace the old value.
  steps.push_back({"the text typed",
                   [&] {
                     auto* edit = dynamic_cast<TcxCustomTextEdit*>(Controller()->EditingController()->Edit());
                     return edit && std::string(edit->Text()) == typed + "ed";
                   },
                   [&] {
                     // The row left: the edit posted.
                     Tap(XK_Down);
                     peer_->Sync();
                   }});
  // Both signs are needed before the next click: the dataset is out of edit mode and the cell's
  // editor is closed.
  steps.push_back({"posted", [&] { return Data->State() == dsBrowse && !View->Columns(1)->Editing(); },
                   [&] { ClickCityFilterButton(); }});
  steps.push_back({"the drop-down open again", [&] { return PopupShows("C"); }, [&] { ClickLine("C"); }});
  // Grouped, row 6 of kind x comes before row 4 of kind y.
  steps.push_back({"filtered by city C",
                   [&] { return ShownIds() == std::vector<int>{4, 6} || ShownIds() == std::vector<int>{6, 4}; },
                   [&] {
                     dataSetAfterSecond = Data->FieldByName("ID")->AsInteger();
                     if (!FocusedIsDataRow()) Tap(XK_Down);
                     peer_->Sync();
                   }});
  // The Down sent for a grouped view takes effect later, so Ctrl+Del waits until a data row has
  // the focus.
  steps.push_back({"a data row focused", [&] { return FocusedIsDataRow(); },
                   [&] {
                     deleted = FocusedId();
                     // Control is held down around the whole tap of Delete, so the view receives
                     // the combination and not a plain Delete.
                     peer_->Key(XK_Control_L, true);
                     Tap(XK_Delete);
                     peer_->Key(XK_Control_L, false);
                     peer_->Sync();
                   }});
  steps.push_back({"the question asked", [&] { return Question() != nullptr; },
                   [&] {
                     Tap(XK_Return);
                     peer_->Sync();
                   }});
  // The record count includes rows hidden by the filter: six less the deleted one is 5, although a
  // single row of city C is left on view.
  steps.push_back({"deleted", [&] { return Question() == nullptr && DC()->GetRecordCount() == 5; }, [] {}});
  x11steps::RunSteps(steps);
  // Both ids are used as map keys below, so a step that never ran must stop the test here.
  ASSERT_NE(edited, -1);
  ASSERT_NE(deleted, -1);
  EXPECT_NE(edited, 1) << "the row the filter hid is never the one focused";
  if (how != How::Grouped) {
    // Ungrouped, the focus goes to the first row left: the dataset stands there too.
    EXPECT_EQ(dataSetAfterFirst, 2);
    EXPECT_EQ(dataSetAfterSecond, 4);
  }
  std::map<int, std::string> expected = before;
  // The edited row is of city B and the deleted one of city C, so the two changes never fall on
  // the same row.
  expected[edited] = typed + "ed";
  expected.erase(deleted);
  EXPECT_EQ(Stored(), expected) << "edited " << edited << ", deleted " << deleted;
}

// Both datasets with all three ways of filtering; without a server the three Sql runs are skipped.
INSTANTIATE_TEST_SUITE_P(Kinds, FilteredRowX11Test,
                         ::testing::Values(TParam{Kind::Memory, How::DropDown}, TParam{Kind::Memory, How::Grouped},
                                           TParam{Kind::Memory, How::Dialog}, TParam{Kind::Sql, How::DropDown},
                                           TParam{Kind::Sql, How::Grouped}, TParam{Kind::Sql, How::Dialog}),
                         ParamName);

}  // namespace

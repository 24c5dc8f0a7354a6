// On the real X server, two DB table views, each in a grid of its own, over a master and a detail SQL dataset
// on the private server: the detail's select takes the master's key (INTEGER, BIGINT past 2^53, NUMERIC(18,6))
// through its data source and reopens inside DisableControls and EnableControls whenever the master moves.
// The masters clicked one by one: from its first paint after each click the detail grid paints that master's
// rows and no other. F2 with typing, the row left, and Ctrl+Del confirmed at the question act on the detail
// rows the grid shows focused; read back on a second connection, every other row as it was.

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <set>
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
#include "rtl/StringLists.h"
#include "ScratchDatabase.h"
#include "ScratchFolder.h"
#include "ui/editors/cxTextEdit.h"
#include "ui/grid/cxGrid.h"
#include "ui/grid/cxGridCustomTableController.h"
#include "ui/grid/cxGridDBTableView.h"
#include "ui/grid/cxGridLevel.h"
#include "ui/grid/cxGridTableController.h"
#include "ui/grid/cxGridTableRows.h"
#include "ui/grid/cxGridTableViewInfo.h"

namespace {

// One way to link the detail to its master. The parameter in DetailSelect carries the name of the
// master's field that supplies the key, and Name becomes the test's suffix.
struct TLinkKind {
  const char* Name;
  const char* DetailSelect;
};
// GoogleTest finds this overload by the argument's type and prints the name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const TLinkKind& AKind, std::ostream* AOut) { *AOut << AKind.Name; }

// The three selects compare different key columns but must find the same detail rows. A key that
// passed through a double would fail: 9007199254740993 is 2^53 + 1 and rounds to 9007199254740992,
// so a click on master 1 would bring the rows of master 2.
const TLinkKind kLinks[] = {
    {"Integer", "SELECT * FROM DT WHERE MID = :ID ORDER BY ID"},
    {"BigintPast2To53", "SELECT * FROM DT WHERE MB = :B ORDER BY ID"},
    {"Numeric18_6", "SELECT * FROM DT WHERE MN = :N ORDER BY ID"},
};
// Masters 1 and 2 hold BIGINT and NUMERIC(18,6) keys that read as the same double.
const char* const kMasterKeys[] = {"", "1, 9007199254740993, 123456789012.345678",
                                   "2, 9007199254740992, 123456789012.345677",
                                   "3, 9223372036854775807, -999999999999.999999"};
// Detail rows: id, master.
const int kDetails[][2] = {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 2}, {6, 3}};

// The ids come out ascending because kDetails is listed by id, and std::includes in the test
// depends on that. Master 2 gives 3, 4, 5.
std::vector<int> DetailIdsOf(int AMaster) {
  std::vector<int> ids;
  for (const auto& d : kDetails)
    if (d[1] == AMaster) ids.push_back(d[0]);
  return ids;
}

using TLinkedConnection = scratch::ServerConnection;

// The suite shares one database file; each test refills its tables and builds a form with the
// master's grid above the detail's. Both datasets work on the single connection in Grids, while
// Stored opens another one.
class LinkedGridsX11Test : public x11steps::FormsFixture, public ::testing::WithParamInterface<TLinkKind> {
protected:
  // If the port or password is not set, Dir stays null and SetUp skips every test of this suite.
  static void SetUpTestSuite() {
    const char* port = std::getenv("VORN_FB_SERVER_PORT");
    const char* pass = std::getenv("VORN_FB_SERVER_PASSWORD");
    if (!port || !*port || !pass) return;
    Password = pass;
    Dir = new scratch::Folder("linked-grids-x11");
    Path = "localhost/" + String(port) + ":" + Dir->File("linked.fdb");
    scratch::CreateDatabase(Path, 3, "UTF8", Password);
    TLinkedConnection setup(Path, Password);
    setup.Exec("CREATE TABLE M (ID INTEGER NOT NULL PRIMARY KEY, B BIGINT, N NUMERIC(18,6), NAME VARCHAR(20))");
    setup.Exec("CREATE TABLE DT (ID INTEGER NOT NULL PRIMARY KEY, MID INTEGER, MB BIGINT, MN NUMERIC(18,6), TXT VARCHAR(20))");
    // Committed so that the later connections find both tables.
    setup.TR->Commit();
  }
  static void TearDownTestSuite() {
    delete Dir;
    Dir = nullptr;
  }

  void SetUp() override {
    x11steps::FormsFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!Dir) GTEST_SKIP() << "no loopback server (VORN_FB_SERVER_PORT, VORN_FB_SERVER_PASSWORD)";
    {
      TLinkedConnection writer(Path, Password);
      // The test before this one left row 4 changed and row 5 deleted in the shared database, so
      // both tables start again from nothing.
      writer.Exec("DELETE FROM DT");
      writer.Exec("DELETE FROM M");
      // kMasterKeys is indexed by the master's number, so the loop runs from 1 to 3. Each entry
      // holds the ID, B and N values as SQL text and goes into the statement as it stands, which
      // keeps every digit.
      for (int m = 1; m <= 3; ++m)
        writer.Exec(String("INSERT INTO M VALUES (") + kMasterKeys[m] + ", 'm" + std::to_string(m) + "')");
      // A detail row carries all three keys of its master, so it is found by whichever column the
      // select compares. Row 4 becomes 4, 2, 9007199254740992, 123456789012.345677, 'of m2'.
      for (const auto& d : kDetails)
        writer.Exec("INSERT INTO DT VALUES (" + std::to_string(d[0]) + ", " + String(kMasterKeys[d[1]]) + ", 'of m" +
                    std::to_string(d[1]) + "')");
      writer.TR->Commit();
    }
    // The question before a delete is the window system's message box, as in the program.
    InstallDialogs();
    Form = New<TForm>(Application, 0);
    Form->SetCaption("Linked grids");
    Form->SetBounds(100, 60, 600, 440);
    // Opened after the writer has committed, so the datasets' transaction can see the new rows.
    Grids = std::make_unique<TLinkedConnection>(Path, Password);
    MasterSet = New<TpZAZDataSet>(Form);
    MasterSet->SetDatabase(Grids->DB);
    MasterSet->SetTransaction(Grids->TR);
    MasterSet->SelectSQL()->SetText("SELECT * FROM M ORDER BY ID");
    auto* masterSource = New<TDataSource>(Form);
    masterSource->SetDataSet(MasterSet);
    DetailSet = New<TpZAZDataSet>(Form);
    DetailSet->SetDatabase(Grids->DB);
    DetailSet->SetTransaction(Grids->TR);
    // The select is the only thing that differs between the three tests.
    DetailSet->SelectSQL()->SetText(GetParam().DetailSelect);
    // Only TXT is written back, so an edit in the grid leaves the key columns alone.
    DetailSet->UpdateSQL()->SetText("UPDATE DT SET TXT = ?TXT WHERE ID = ?OLD_ID");
    DetailSet->DeleteSQL()->SetText("DELETE FROM DT WHERE ID = ?OLD_ID");
    DetailSet->RefreshSQL()->SetText("SELECT * FROM DT WHERE ID = ?OLD_ID");
    // The test checks the result on a second connection, which sees the edit and the delete only
    // after they are committed.
    DetailSet->SetAutoCommit(true);
    DetailSet->SetDataSource(masterSource);
    auto* detailSource = New<TDataSource>(Form);
    detailSource->SetDataSet(DetailSet);
    // The master is opened first, because the detail's parameter takes its value from the master's
    // current row.
    MasterSet->Open();
    DetailSet->Open();
    // The tests click columns by their place in these lists: 3 is NAME in the master, 2 is TXT in
    // the detail. The upper grid ends at 188 and the lower one starts at 200, so neither covers
    // the other.
    MasterView = NewGridView(8, 180, masterSource, {"ID", "B", "N", "NAME"});
    DetailView = NewGridView(200, 220, detailSource, {"ID", "MID", "TXT"});
    // Notes what the detail grid really paints, not what its dataset holds. A repaint adds the
    // same id again, which is why the test compares sets.
    DetailView->SetOnCustomDrawCell(TcxGridTableDataCellCustomDrawEvent(
        [this](TcxCustomGridTableView*, TcxCanvas*, TcxGridTableDataCellViewInfo* ACell, bool&) {
          // Column 0 is the ID, so a painted row adds one entry and not one for each of its cells.
          if (ACell->Item()->Index() != 0) return;
          String text;
          ACell->GetText(text);
          Painted.push_back(std::atoi(text.c_str()));
        }));
  }
  void TearDown() override {
    // Freed while the connection and this fixture still exist: the form owns the datasets that use
    // Grids, and the draw handler refers to the fixture.
    if (Form) Form->Free();
    Form = nullptr;
    Grids.reset();
    x11steps::FormsFixture::TearDown();
  }

  // Builds a grid with one level and a view bound to ASource. The columns follow the order of
  // AFields, and Form owns everything made here.
  TcxGridDBTableView* NewGridView(int32_t ATop, int32_t AHeight, TDataSource* ASource,
                                  std::initializer_list<const char*> AFields) {
    auto* grid = New<TcxGrid>(Form);
    grid->SetParent(Form);
    grid->SetBounds(8, ATop, 580, AHeight);
    auto* view = New<TcxGridDBTableView>(Form);
    view->SetParentComponent(grid);
    auto* level = New<TcxGridLevel>(Form);
    level->SetParentComponent(grid);
    level->SetGridView(view);
    view->DataController()->SetDataSource(ASource);
    for (const char* name : AFields) {
      TcxGridDBColumn* column = view->CreateColumn();
      column->DataBinding()->SetFieldName(name);
      column->SetWidth(140);
    }
    return view;
  }
  static TcxGridTableViewInfo* Info(TcxGridDBTableView* AView) {
    return static_cast<TcxGridTableViewInfo*>(AView->ViewInfo());
  }
  // The handle is checked before the window is asked about, and at least one laid-out row is
  // required, because ClickCell needs a row's rectangle.
  static bool Shown(TcxGridDBTableView* AView) {
    return AView->Site()->HandleAllocated() && IsWindowVisible(AView->Site()->Handle()) && Info(AView)->RowsViewInfo() &&
           Info(AView)->RowsViewInfo()->Count() > 0;
  }
  // ARow counts the rows the view has laid out, from 0. The selects order by ID, so master m
  // stands in row m - 1.
  void ClickCell(TcxGridDBTableView* AView, int32_t ARow, int32_t AColumn) {
    TcxGridDataRowViewInfo* row = Info(AView)->RowsViewInfo()->DataRows(ARow);
    ASSERT_NE(row, nullptr);
    const RECT r = row->Cells(AColumn)->Bounds();
    const POINT p = AView->Site()->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    peer_->Click(p.x, p.y);
    peer_->Sync();
  }
  void Tap(unsigned long AKeysym) {
    peer_->Key(AKeysym, true);
    peer_->Key(AKeysym, false);
  }
  // The ID in the record the detail view has focused, or -1 when there is none.
  int FocusedDetailId() {
    TcxCustomDataController* dc = DetailView->DataController();
    const int32_t record = dc->GetFocusedRecordIndex();
    return record < 0 ? -1 : dc->GetValue(record, 0).AsInteger();
  }
  // Null while no text editor is open, so the steps can ask for it while they wait.
  TcxCustomTextEdit* Editor() {
    return dynamic_cast<TcxCustomTextEdit*>(
        static_cast<TcxGridTableController*>(DetailView->Controller())->EditingController()->Edit());
  }
  // Finds the delete question by its label's exact text; with no active form, or a different one,
  // it gives null.
  TForm* Question() {
    TCustomForm* active = ::Screen->ActiveForm();
    auto* label = active ? dynamic_cast<TLabel*>(active->FindComponent("Message")) : nullptr;
    return label && label->Caption() == String("Удалить запись?") ? static_cast<TForm*>(active) : nullptr;
  }
  // The detail table as stored, read on a connection of its own: id to text.
  std::map<int, std::string> Stored() {
    std::map<int, std::string> rows;
    // The new connection sees committed rows only, so the grid's own pending changes cannot pass
    // for stored ones.
    TLinkedConnection reader(Path, Password);
    TFIBQuery* q = New<TFIBQuery>(reader.Owner);
    q->SetDatabase(reader.DB);
    q->SetTransaction(reader.TR);
    q->SQL()->SetText("SELECT ID, TXT FROM DT ORDER BY ID");
    q->ExecQuery();
    for (; !q->Eof(); q->FetchNext()) rows[q->Fields(0)->GetAsVariant().AsInteger()] = q->Fields(1)->GetAsVariant().AsString();
    q->CloseCursor();
    q->Free();
    return rows;
  }

  static inline scratch::Folder* Dir = nullptr;
  static inline String Path, Password;
  std::unique_ptr<TLinkedConnection> Grids;
  TForm* Form = nullptr;
  TpZAZDataSet* MasterSet = nullptr;
  TpZAZDataSet* DetailSet = nullptr;
  TcxGridDBTableView* MasterView = nullptr;
  TcxGridDBTableView* DetailView = nullptr;
  std::vector<int> Painted;  // the detail rows painted since the last click on a master, by id
};

// The test first clicks through the masters and keeps the paints of each click, then edits one
// detail row and deletes another by mouse and keyboard. The paints and the stored table are
// compared after all steps have run.
TEST_P(LinkedGridsX11Test, TheDetailGridPaintsTheClickedMastersRowsAndItsKeysActOnTheRowShown) {
  Form->Show();
  const std::map<int, std::string> before = Stored();
  ASSERT_EQ(before.size(), 6u);
  // Each click goes to a master other than the current one, so each makes the detail reopen. The
  // last move goes from 1 to 2, the pair whose keys read as the same double, and ends on the
  // master with three detail rows.
  const std::vector<int> masters = {2, 3, 1, 2};
  // Keyed by the click and not by the master, because master 2 is clicked twice.
  std::map<int, std::vector<int>> paintedFor;  // each click's paints, by the click's number
  std::string typed;
  std::vector<x11steps::Step> steps;
  steps.push_back({"the grids shown and active",
                   [&] { return GetActiveWindow() == Form->Handle() && Shown(MasterView) && Shown(DetailView); },
                   [&] {
                     // Drops the paints made while the form was opening, so only those after the
                     // click count.
                     Painted.clear();
                     ClickCell(MasterView, masters[0] - 1, 3);
                   }});
  for (size_t i = 0; i < masters.size(); ++i) {
    // The loop has ended by the time the steps run, so master and i are captured by value.
    const int master = masters[i];
    steps.push_back({"the clicked master's rows painted",
                     [this, master] {
                       const std::vector<int> ids = DetailIdsOf(master);
                       const std::set<int> painted(Painted.begin(), Painted.end());
                       // This waits until the expected rows have all been painted. A foreign row
                       // does not hold it up; it stays in the list and fails the comparison at the
                       // end. Both ranges must be sorted, which the set and DetailIdsOf provide.
                       return MasterSet->FieldByName("ID")->AsInteger() == master &&
                              std::includes(painted.begin(), painted.end(), ids.begin(), ids.end());
                     },
                     [&, i] {
                       // The paints are put aside and the list cleared before the next click, so
                       // no paint is counted for two masters.
                       paintedFor[static_cast<int>(i)] = Painted;
                       Painted.clear();
                       if (i + 1 < masters.size()) ClickCell(MasterView, masters[i + 1] - 1, 3);
                     }});
  }
  // Master 2 shows rows 3, 4 and 5: the middle one is edited, the last one deleted.
  steps.push_back({"clicked into the detail grid", [] { return true; }, [&] { ClickCell(DetailView, 1, 2); }});
  // Master 2 shows 3, 4, 5, so the click on row index 1 must focus id 4.
  steps.push_back({"row 4 focused", [&] { return FocusedDetailId() == 4; },
                   [&] {
                     Tap(XK_F2);
                     peer_->Sync();
                   }});
  steps.push_back({"the editor open", [&] { return DetailView->Columns(2)->Editing() && Editor(); },
                   [&] {
                     // The old text is kept so that the next step can tell when "ed" has been
                     // added to it; for row 4 it is "of m2".
                     typed = std::string(Editor()->Text());
                     Tap(XK_End);
                     peer_->Type("ed");
                     peer_->Sync();
                   }});
  steps.push_back({"the text typed", [&] { return Editor() && std::string(Editor()->Text()) == typed + "ed"; },
                   [&] {
                     // The row left: the edit posted.
                     Tap(XK_Down);
                     peer_->Sync();
                   }});
  // The next click waits until the dataset is back in browse mode and the editor has closed, so it
  // cannot fall into the running edit.
  steps.push_back({"posted", [&] { return DetailSet->State() == dsBrowse && !DetailView->Columns(2)->Editing(); },
                   [&] { ClickCell(DetailView, 2, 2); }});
  // Ctrl+Del acts on the focused row, so the keys are sent only once that row is id 5.
  steps.push_back({"row 5 focused", [&] { return FocusedDetailId() == 5; },
                   [&] {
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
  // The detail dataset holds the rows of master 2 only, so the count falls from 3 to 2.
  steps.push_back({"deleted", [&] { return Question() == nullptr && DetailView->DataController()->GetRecordCount() == 2; },
                   [] {}});
  x11steps::RunSteps(steps);
  // Every paint after a click showed the clicked master's rows, and only those.
  for (size_t i = 0; i < masters.size(); ++i) {
    SCOPED_TRACE("master " + std::to_string(masters[i]));
    const std::vector<int> ids = DetailIdsOf(masters[i]);
    const std::set<int> painted(paintedFor[static_cast<int>(i)].begin(), paintedFor[static_cast<int>(i)].end());
    // Equality also catches rows left over from the master before: after the click on master 3 the
    // set must be {6}, and a single paint of row 4 would fail it.
    EXPECT_EQ(painted, std::set<int>(ids.begin(), ids.end()));
  }
  EXPECT_EQ(typed, "of m2");
  // The edit and the delete are the only changes allowed; rows 1, 2, 3 and 6 must read as they did
  // before.
  std::map<int, std::string> expected = before;
  expected[4] = "of m2ed";
  expected.erase(5);
  EXPECT_EQ(Stored(), expected);
}

// The names must be valid as test name suffixes, hence the underscore in "Numeric18_6".
INSTANTIATE_TEST_SUITE_P(Keys, LinkedGridsX11Test, ::testing::ValuesIn(kLinks),
                         [](const ::testing::TestParamInfo<TLinkKind>& AInfo) { return std::string(AInfo.param.Name); });

}  // namespace

// The table view's model and behaviour over an unbound view: items, sorting and grouping through columns,
// the controller's keys, selection, deleting with its confirmation, the clipboard text, stored properties
// and in-place editing with the pooled text editor.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Artifacts.h"
#include "GridTestSupport.h"
#include "forms/Clipbrd.h"
#include "rtl/StringLists.h"
#include "ui/base/dxOffice11.h"
#include "ui/editors/cxTextEdit.h"
#include "ui/grid/cxGridCustomTableController.h"
#include "ui/grid/cxGridTableController.h"
#include "ui/grid/cxGridTableDragAndDrop.h"
#include "ui/grid/cxGridTableView.h"
#include "ui/grid/cxGridTableViewInfo.h"

namespace grid_test {
namespace {

// The delete question's callback for the fixture. SetGridConfirmDeleteFunc takes a plain function
// pointer, so the callback can carry no object and its settings and its log are static members.
// Ask logs the caption and text first, so a test can read them whatever follows, then frees a view
// if told to, and last returns Answer.
struct TConfirmations {
  static inline std::vector<String> Texts;
  static inline std::vector<String> Captions;
  static inline bool Answer = true;
  static inline TcxCustomGridView* FreeOnAsk = nullptr;
  static bool Ask(const String& ACaption, const String& AText) {
    Captions.push_back(ACaption);
    Texts.push_back(AText);
    // The pointer is copied and cleared before Free runs, so a further question, even one raised
    // while the view is being destroyed, finds nullptr and does not free the same view twice.
    if (FreeOnAsk) {
      TcxCustomGridView* view = FreeOnAsk;
      FreeOnAsk = nullptr;
      view->Free();
    }
    return Answer;
  }
};

// Fixture with a 400 by 300 grid and one table view on its level. The view has three unbound
// columns, Name, Size and City, whose identifiers, indexes and data fields are 0, 1 and 2 at the
// start. A test that moves or frees columns has to take new pointers or indexes into account from
// then on.
class TableViewTest : public GridTest {
protected:
  // The static members of TConfirmations outlive a test, so they are reset here; otherwise a
  // refusal or a logged text from one test would show up in the next.
  void SetUp() override {
    GridTest::SetUp();
    TConfirmations::Texts.clear();
    TConfirmations::Captions.clear();
    TConfirmations::Answer = true;
    TConfirmations::FreeOnAsk = nullptr;
    // The function set before comes back as the result and is kept, so TearDown can put it back.
    SavedConfirm = SetGridConfirmDeleteFunc(&TConfirmations::Ask);
    Grid = MakeGrid(400, 300);
    View = New<TcxGridTableView>(Form);
    View->SetParentComponent(Grid);
    for (const char* caption : {"Name", "Size", "City"}) {
      TcxGridColumn* column = View->CreateColumn();
      column->SetCaption(caption);
    }
    AddLevel(Grid, View);
  }
  // The previous question function is put back before the base class takes the form apart, so the
  // process-wide setting does not keep pointing at this fixture's callback.
  void TearDown() override {
    SetGridConfirmDeleteFunc(SavedConfirm);
    GridTest::TearDown();
  }
  // Rows of (name, size, city).
  void FillRows(const std::vector<std::vector<String>>& ARows) {
    // The record count is set before the values, since SetValue addresses records by index and
    // they have to exist. The update bracket turns the many cell writes into one change for the
    // view. Calling this again replaces the rows, as the looping tests do; the columns' sorting
    // and grouping are not touched here.
    TcxCustomDataController* dc = View->DataController();
    dc->BeginUpdate();
    dc->SetRecordCount(static_cast<int32_t>(ARows.size()));
    for (size_t r = 0; r < ARows.size(); ++r)
      for (size_t c = 0; c < ARows[r].size(); ++c) dc->SetValue(static_cast<int32_t>(r), static_cast<int32_t>(c), ARows[r][c]);
    dc->EndUpdate();
    Idle();
  }
  // Reads one item's display text row by row. The rows are those of the data controller after
  // sorting and grouping, not the records in the order they were filled, which is why the sorting
  // tests can compare the result directly. AItem is an item index, so it names another column
  // after a move.
  std::vector<String> RowTexts(int32_t AItem) {
    std::vector<String> result;
    TcxCustomDataController* dc = View->DataController();
    for (int32_t row = 0; row < dc->GetRowCount(); ++row) {
      // A new copy per row: should the call alter its argument, the next row still starts from
      // AItem.
      int32_t item = AItem;
      result.push_back(dc->GetRowDisplayText(dc->GetRowInfo(row), item));
    }
    return result;
  }
  TcxGridTableController* Controller() { return static_cast<TcxGridTableController*>(View->Controller()); }
  // Sends a key down to the controller through a local copy, so what KeyDown leaves in the key is
  // lost. A test that has to see whether the key was consumed calls KeyDown itself with its own
  // variable.
  void Key(uint16_t AKey, TShiftState AShift = {}) {
    uint16_t key = AKey;
    Controller()->KeyDown(key, AShift);
  }

  TcxGridConfirmDeleteFunc SavedConfirm = nullptr;
  TcxGrid* Grid = nullptr;
  TcxGridTableView* View = nullptr;
};

// The pixels of R that are black (text ink).
int DarkPixels(HWND AWindow, RECT R) {
  // Right and bottom are exclusive, as in a Windows RECT. A pixel counts when it is exactly
  // 0x000000, so lighter pixels at a letter's edge add nothing; callers therefore compare with a
  // low bound such as 5.
  int dark = 0;
  for (int32_t y = R.top; y < R.bottom; ++y)
    for (int32_t x = R.left; x < R.right; ++x) dark += headless::Pixel(AWindow, x, y) == 0x000000u;
  return dark;
}

// The records are in no column's sorted order, so a sort is visible. City gives two groups of two:
// Oslo holds records 1 and 3, Riga holds 0 and 2. With group rows expanded that makes 2 + 4 = 6
// rows.
const std::vector<std::vector<String>> kRows = {
    {"beta", "2", "Riga"}, {"alpha", "10", "Oslo"}, {"gamma", "1", "Riga"}, {"delta", "5", "Oslo"}};

// ---- items --------------------------------------------------------------------------------------------------------

TEST_F(TableViewTest, ItemsTakeIdsInOrderAndTheLastIdIsReused) {
  ASSERT_EQ(View->ColumnCount(), 3);
  EXPECT_EQ(View->Columns(2)->ID(), 2);
  // With identifier 2 gone the highest one left is 1, so the next column gets 2 again.
  View->Columns(2)->Free();
  EXPECT_EQ(View->CreateColumn()->ID(), 2) << "the highest identifier comes back";
  // Here the lowest identifier goes, leaving 1 and 2. The next one is the highest plus one, 3, and
  // 0 is not filled in. Stored layouts can name a column by its identifier, so it must not be
  // confused with the position.
  View->Columns(0)->Free();
  EXPECT_EQ(View->CreateColumn()->ID(), 3) << "a gap stays a gap";
  // Unlike identifiers, indexes stay gapless: after the frees and creations they run 0, 1, 2
  // again, and the data controller has one item per column.
  for (int32_t i = 0; i < View->ColumnCount(); ++i) EXPECT_EQ(View->Columns(i)->Index(), i);
  EXPECT_EQ(View->DataController()->GetItemCount(), View->ColumnCount());
}

// ChangeItemIndex returns the index the column really ended at. With three columns the range is 0
// to 2, so -5 gives 0 and 99 gives 2, and asking for the present index just returns it.
TEST_F(TableViewTest, ChangeItemIndexClampsAndKeepsTheDataFieldsInStep) {
  FillRows(kRows);
  TcxGridColumn* city = View->Columns(2);
  EXPECT_EQ(View->ChangeItemIndex(city, -5), 0);
  EXPECT_EQ(View->Columns(0), city);
  EXPECT_EQ(View->VisibleColumns(0), city);
  // The first record is {"beta", "2", "Riga"}. Item 0 read "beta" before the move; if the columns
  // moved without their data fields it still would, and cells would show another column's values.
  EXPECT_EQ(RowTexts(0)[0], "Riga") << "the field moved with its column";
  EXPECT_EQ(View->ChangeItemIndex(city, 99), 2);
  EXPECT_EQ(View->ChangeItemIndex(city, 2), 2);
  EXPECT_EQ(RowTexts(2)[0], "Riga");
}

TEST_F(TableViewTest, HidingTheFocusedColumnFocusesTheNextOne) {
  FillRows(kRows);
  View->Columns(1)->SetFocused(true);
  ASSERT_EQ(Controller()->FocusedItem(), View->Columns(1));
  // Hiding leaves the column's Index at 1 but takes it out of the visible list, where its
  // VisibleIndex becomes -1. A hidden column cannot hold the focus, so it passes to the column
  // after it, City.
  View->Columns(1)->SetVisible(false);
  EXPECT_EQ(View->VisibleColumnCount(), 2);
  EXPECT_EQ(View->Columns(1)->VisibleIndex(), -1);
  EXPECT_EQ(Controller()->FocusedItem(), View->Columns(2));
}

// Follows one column through its limits: 64 by default, a request of 5 raised to the default
// minimum of 20, then a minimum of 80 that lifts the present width at once, without a new
// SetWidth.
TEST_F(TableViewTest, WidthsRespectMinWidth) {
  TcxGridColumn* column = View->Columns(0);
  EXPECT_EQ(column->Width(), 64);
  column->SetWidth(5);
  EXPECT_EQ(column->Width(), 20);
  column->SetMinWidth(80);
  EXPECT_EQ(column->Width(), 80);
  // A column with sizing off reports its present width as its minimum, so code that shares out
  // space by minimums cannot shrink it.
  column->Options()->SetHorzSizing(false);
  EXPECT_EQ(column->MinWidth(), column->Width()) << "a column that cannot be sized";
}

// ---- sorting and grouping -----------------------------------------------------------------------------------------

TEST_F(TableViewTest, SortingByAColumnOrdersTheRowsAndNoneRemovesIt) {
  FillRows(kRows);
  View->Columns(0)->SetSortOrder(soAscending);
  EXPECT_EQ(RowTexts(0), (std::vector<String>{"alpha", "beta", "delta", "gamma"}));
  // SortIndex is the column's place among the sorted columns, from 0; it is -1 when the column
  // takes no part in the sort.
  EXPECT_EQ(View->Columns(0)->SortIndex(), 0);
  View->Columns(0)->SetSortOrder(soDescending);
  EXPECT_EQ(RowTexts(0), (std::vector<String>{"gamma", "delta", "beta", "alpha"}));
  View->Columns(0)->SetSortOrder(soNone);
  EXPECT_EQ(View->Columns(0)->SortIndex(), -1);
  // Without a sort the rows are back in record order, which shows that sorting rearranged the rows
  // and left the records where they were.
  EXPECT_EQ(RowTexts(0), (std::vector<String>{"beta", "alpha", "gamma", "delta"}));
}

// Drives the sort through the handler of a header click, with the modifier keys passed in. The two
// rows named "a" have different sizes, so a second sort column has a tie to break.
TEST_F(TableViewTest, HeaderClicksSortAscendingThenDescendingShiftAddsCtrlRemoves) {
  FillRows({{"b", "2", "x"}, {"a", "2", "y"}, {"c", "1", "z"}, {"a", "1", "w"}});
  TcxGridColumn* name = View->Columns(0);
  TcxGridColumn* size = View->Columns(1);
  Controller()->ColumnHeaderClickSorting(name, {});
  EXPECT_EQ(name->SortOrder(), soAscending);
  EXPECT_EQ(RowTexts(0), (std::vector<String>{"a", "a", "b", "c"}));
  Controller()->ColumnHeaderClickSorting(name, {});
  EXPECT_EQ(name->SortOrder(), soDescending);
  EXPECT_EQ(RowTexts(0), (std::vector<String>{"c", "b", "a", "a"}));
  // Name is descending at this point and Size joins as an ascending second key. That gives c, b,
  // then the two "a" rows by size: 1 (w) before 2 (y), so City reads z, x, w, y.
  Controller()->ColumnHeaderClickSorting(size, TShiftState{ssShift});
  EXPECT_EQ(name->SortIndex(), 0) << "Shift keeps the first column's order";
  EXPECT_EQ(size->SortIndex(), 1);
  EXPECT_EQ(RowTexts(2), (std::vector<String>{"z", "x", "w", "y"}));
  // Size was ascending as the second key. A plain click drops Name from the sort and toggles Size,
  // which is why it comes out descending and not ascending as on a first click.
  Controller()->ColumnHeaderClickSorting(size, {});
  EXPECT_EQ(name->SortOrder(), soNone) << "a plain click sorts by that column alone";
  EXPECT_EQ(size->SortOrder(), soDescending) << "it was ascending: the click toggles it";
  Controller()->ColumnHeaderClickSorting(size, TShiftState{ssCtrl});
  EXPECT_EQ(size->SortOrder(), soNone);
  EXPECT_EQ(View->DataController()->GetSortingItemCount(), 0);
}

TEST_F(TableViewTest, GroupingByAColumnMakesGroupRowsWithTheirCaptions) {
  FillRows(kRows);
  View->Columns(2)->SetGroupIndex(0);
  EXPECT_EQ(View->GroupedColumnCount(), 1);
  EXPECT_EQ(View->GroupedColumns(0), View->Columns(2));
  EXPECT_FALSE(View->Columns(2)->IsVisibleInView()) << "grouped columns leave the header by default";
  // Groups are ordered by their value, so the first row is Oslo's although the first record is
  // from Riga. Until they are expanded, the rows of the view are group rows.
  TcxCustomGridRecord* first = View->ViewData()->GetRecord(0);
  auto* group = dynamic_cast<TcxGridGroupRow*>(first);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->DisplayCaption(), "City : Oslo");
  View->DataController()->Groups()->FullExpand();
  Idle();
  // Two group rows and four data rows. Record 1 of the view is then the first data row under Oslo;
  // view record indexes count group rows too and differ from data record indexes.
  EXPECT_EQ(View->DataController()->GetRowCount(), 6);
  EXPECT_NE(dynamic_cast<TcxGridDataRow*>(View->ViewData()->GetRecord(1)), nullptr);
  // A group index of -1 ungroups: the group rows go, leaving one row per record, and the column
  // returns to the header.
  View->Columns(2)->SetGroupIndex(-1);
  EXPECT_EQ(View->DataController()->GetRowCount(), 4);
  EXPECT_TRUE(View->Columns(2)->IsVisibleInView());
}

TEST_F(TableViewTest, GroupIndexesReadDuringLoadingApplyInIndexOrder) {
  FillRows(kRows);
  // Index 1 is set before index 0 on purpose. Applied one at a time the first would ask for a
  // second level while there is no first one. Between BeginItemsLoading and EndItemsLoading the
  // indexes are held back, and the end applies them from the lowest up.
  View->BeginItemsLoading();
  View->Columns(0)->SetGroupIndex(1);
  View->Columns(2)->SetGroupIndex(0);
  EXPECT_EQ(View->GroupedColumnCount(), 0) << "nothing applies while loading";
  View->EndItemsLoading();
  // Asserted, not expected, because the two lines after it read GroupedColumns(0) and
  // GroupedColumns(1).
  ASSERT_EQ(View->GroupedColumnCount(), 2);
  EXPECT_EQ(View->GroupedColumns(0), View->Columns(2));
  EXPECT_EQ(View->GroupedColumns(1), View->Columns(0));
}

// ---- the controller: keys, selection, deleting -------------------------------------------------------------------

TEST_F(TableViewTest, CtrlAKeySelectsEveryRowAndCtrlCCopiesThem) {
  FillRows(kRows);
  // Selecting several rows needs MultiSelect, so it goes on before Ctrl+A.
  View->OptionsSelection()->SetMultiSelect(true);
  Key('A', TShiftState{ssCtrl});
  EXPECT_EQ(View->DataController()->GetSelectedCount(), 4);
  Key('C', TShiftState{ssCtrl});
  // The layout of the text: a line of captions, then one line per selected row, cells parted by
  // tabs, and a line end after each line including the last.
  EXPECT_EQ(Clipboard()->AsText(),
            "Name\tSize\tCity\r\nbeta\t2\tRiga\r\nalpha\t10\tOslo\r\ngamma\t1\tRiga\r\ndelta\t5\tOslo\r\n");
}

// Tabs and line breaks mark cells and rows in the clipboard text, so those inside a value have to
// become spaces or a paste would spread the cell over several. A tab gives one space, and so does
// a CR LF pair or a lone LF: "line1\r\nline2" becomes "line1 line2".
TEST_F(TableViewTest, ClipboardTextKeepsEveryCellInItsColumnAndRow) {
  FillRows({{"a\tb", "line1\r\nline2", "x\ny"}});
  // Captions are switched off so that the expected text holds the record's line and nothing else.
  View->OptionsBehavior()->SetCopyCaptionsToClipboard(false);
  View->Controller()->SetFocusedRecordIndex(0);
  View->DataController()->ChangeRowSelection(0, true);
  EXPECT_EQ(View->GetClipboardText(false), "a b\tline1 line2\tx y\r\n");
  View->Columns(0)->SetVisible(false);
  View->Columns(1)->SetVisible(false);
  View->Columns(2)->SetVisible(false);
  EXPECT_EQ(View->GetClipboardText(true), "\r\n") << "no visible items: an empty line per row";
}

// Follows the selected rows through a series of clicks: {0}, Shift to 2 gives {0, 1, 2}, Ctrl on 1
// gives {0, 2}, Ctrl on 3 gives {0, 2, 3}, and a plain click on 0 leaves {0} once the button is
// up.
TEST_F(TableViewTest, MouseSelectionWithShiftAndCtrl) {
  FillRows(kRows);
  View->OptionsSelection()->SetMultiSelect(true);
  // The view has to be the grid's focused view before the clicks are simulated; the assertion two
  // lines below stops the test if it is not.
  View->Site()->SetFocus();
  Idle();
  ASSERT_EQ(Grid->FocusedView(), View);
  Controller()->RecordMouseDown(0, mbLeft, {});
  TcxCustomDataController* dc = View->DataController();
  EXPECT_EQ(dc->GetSelectedCount(), 1);
  Controller()->RecordMouseDown(2, mbLeft, TShiftState{ssShift});
  EXPECT_EQ(dc->GetSelectedCount(), 3) << "rows 0 to 2";
  // Row 1 is already selected, so the press alone does not settle the matter: the toggle happens
  // in MouseUp. Row 3 further down is not selected, and there the press is enough.
  Controller()->RecordMouseDown(1, mbLeft, TShiftState{ssCtrl});
  Controller()->MouseUp(mbLeft, TShiftState{ssCtrl}, 0, 0);
  EXPECT_FALSE(dc->IsRowSelected(1)) << "Ctrl toggles a selected row on release";
  EXPECT_EQ(dc->GetSelectedCount(), 2);
  Controller()->RecordMouseDown(3, mbLeft, TShiftState{ssCtrl});
  EXPECT_TRUE(dc->IsRowSelected(3));
  // A plain click on a selected row keeps the selection until the button is released.
  Controller()->RecordMouseDown(0, mbLeft, {});
  EXPECT_EQ(dc->GetSelectedCount(), 3);
  // The release without a move is what reduces the three rows to the clicked one. Waiting until
  // then lets a press on a selected row begin a drag of the whole selection.
  Controller()->MouseUp(mbLeft, {}, 0, 0);
  EXPECT_EQ(dc->GetSelectedCount(), 1);
  EXPECT_TRUE(dc->IsRowSelected(0));
}

// The singular question is for the case where the one selected record is also the focused one. In
// the second case a single record is selected but the focus is on another, and the plural question
// is asked.
TEST_F(TableViewTest, DeleteAsksTheRightQuestion) {
  struct TCase {
    std::vector<int32_t> Selected;
    int32_t Focused;
    const char* Text;
    int32_t RowsLeft;
  };
  const TCase cases[] = {
      {{1}, 1, "Удалить запись?", 3},
      {{2}, 1, "Удалить выделенные записи?", 3},
      {{0, 3}, 0, "Удалить выделенные записи?", 2},
  };
  // The loop refills the rows because each round deletes some. RowsLeft is four less the number of
  // selected rows, so {0, 3} leaves 2.
  for (const TCase& c : cases) {
    FillRows(kRows);
    View->OptionsSelection()->SetMultiSelect(true);
    View->SetFocused(true);
    Controller()->SetFocusedRecordIndex(c.Focused);
    // The selection is emptied after the focus was moved, so that it then holds exactly the rows
    // of the case, whatever moving the focus did to it.
    View->DataController()->ClearSelection();
    for (int32_t row : c.Selected) View->DataController()->ChangeRowSelection(row, true);
    TConfirmations::Texts.clear();
    Key(VK_DELETE);
    ASSERT_EQ(TConfirmations::Texts.size(), 1u);
    EXPECT_EQ(TConfirmations::Texts[0], c.Text);
    EXPECT_EQ(TConfirmations::Captions[0], "Подтверждение");
    EXPECT_EQ(View->DataController()->GetRecordCount(), c.RowsLeft) << c.Text;
  }
}

// Del on a group row deletes every record of the group: the question says how many, in the count's form of
// the word, and which group (the grouped column's caption and the group's value, as its row shows them). A
// refusal deletes nothing; a yes deletes exactly the group's records, its subgroups' included.
TEST_F(TableViewTest, DeleteOnAGroupRowNamesTheGroupAndHowManyRecordsGo) {
  struct TCase {
    int32_t InGroup;  // records of city "Riga"; one record of "Oslo" besides
    const char* Text;
  };
  // The counts cover the three Russian plural forms. 1 and 21 take "запись", 2, 4 and 22 take
  // "записи", 5 and 25 take "записей". 11 and 12 also take "записей" although they end in 1 and 2,
  // so a rule that looked at the last digit alone would fail on them.
  const TCase cases[] = {
      {1, "Удалить 1 запись группы \"City : Riga\"?"},    {2, "Удалить 2 записи группы \"City : Riga\"?"},
      {4, "Удалить 4 записи группы \"City : Riga\"?"},    {5, "Удалить 5 записей группы \"City : Riga\"?"},
      {11, "Удалить 11 записей группы \"City : Riga\"?"}, {12, "Удалить 12 записей группы \"City : Riga\"?"},
      {21, "Удалить 21 запись группы \"City : Riga\"?"},  {22, "Удалить 22 записи группы \"City : Riga\"?"},
      {25, "Удалить 25 записей группы \"City : Riga\"?"},
  };
  TcxCustomDataController* dc = View->DataController();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.InGroup);
    std::vector<std::vector<String>> rows = {{"x", "1", "Oslo"}};
    // Size alternates between "0" and "1", so grouping by it as well splits Riga into two
    // subgroups. With 5 records they hold 3 and 2, and the question still has to say 5.
    for (int32_t i = 0; i < c.InGroup; ++i) rows.push_back({"r" + std::to_string(i), std::to_string(i % 2), "Riga"});
    // The grouping of the previous round is taken off first, so each round fills an ungrouped view
    // and then builds its own levels.
    View->Columns(2)->SetGroupIndex(-1);
    View->Columns(1)->SetGroupIndex(-1);
    FillRows(rows);
    View->Columns(2)->SetGroupIndex(0);
    // A second level below: the group row of Riga takes its subgroups' records with it.
    if (c.InGroup > 2) View->Columns(1)->SetGroupIndex(1);
    Idle();
    // Collapsed, the view has just the two outer group rows, which makes index 1 the row of Riga
    // whatever the number of records or levels.
    dc->Groups()->FullCollapse();
    Idle();
    // Oslo's group row first, then Riga's.
    Controller()->SetFocusedRecordIndex(1);
    // A row whose Level is below the number of grouping columns is a group row. Were the focus on
    // a data row, the questions below would be those for a record.
    ASSERT_LT(dc->GetRowInfo(dc->GetFocusedRowIndex()).Level, dc->Groups()->GetGroupingItemCount());
    // The refusal comes first because it must leave the group whole for the second question. The
    // yes is given to Ctrl+Del and the refusal to plain Del, so both keys are seen to ask the same
    // thing.
    for (bool answer : {false, true}) {
      TConfirmations::Texts.clear();
      TConfirmations::Answer = answer;
      Key(VK_DELETE, answer ? TShiftState{ssCtrl} : TShiftState{});
      ASSERT_EQ(TConfirmations::Texts.size(), 1u);
      EXPECT_EQ(TConfirmations::Texts[0], String(c.Text));
      // For 5 records in Riga, 6 are left after the refusal and 1 after the yes: the record of
      // Oslo, checked by value below.
      EXPECT_EQ(dc->GetRecordCount(), answer ? 1 : c.InGroup + 1);
    }
    EXPECT_EQ(VarToStr(dc->GetValue(0, 2)), String("Oslo"));
  }
}

// Three settings in turn decide what Del does: a refused question keeps all 4 records, no
// confirmation deletes at once and leaves 3, and with deleting not allowed the key changes
// nothing.
TEST_F(TableViewTest, DeleteWithoutConfirmationOrWhenRefused) {
  FillRows(kRows);
  Controller()->SetFocusedRecordIndex(0);
  TConfirmations::Answer = false;
  Key(VK_DELETE);
  EXPECT_EQ(View->DataController()->GetRecordCount(), 4);
  View->OptionsData()->SetDeletingConfirmation(false);
  // The text of the refused question is still logged; it is cleared so that an empty log proves
  // that no second question was asked.
  TConfirmations::Texts.clear();
  Key(VK_DELETE);
  EXPECT_TRUE(TConfirmations::Texts.empty());
  EXPECT_EQ(View->DataController()->GetRecordCount(), 3);
  View->OptionsData()->SetDeleting(false);
  Key(VK_DELETE);
  EXPECT_EQ(View->DataController()->GetRecordCount(), 3);
}

// The question is asked from inside KeyDown, and the callback frees the view before it answers
// yes. When control comes back, KeyDown has to notice that its view is gone, touch nothing of it
// and set the key to 0.
TEST_F(TableViewTest, AViewFreedInsideItsOwnQuestionDropsTheKey) {
  FillRows(kRows);
  Controller()->SetFocusedRecordIndex(0);
  TConfirmations::FreeOnAsk = View;
  // KeyDown changes the key through the reference, so the test passes its own variable in place of
  // the Key helper.
  uint16_t key = VK_DELETE;
  Controller()->KeyDown(key, {});
  EXPECT_EQ(key, 0) << "the key of a view that died is dropped";
  // The view was destroyed by the callback; the fixture's pointer is cleared so that nothing
  // reaches for it later.
  View = nullptr;
  Idle();
}

// Tab depends on two options. FocusCellOnTab gives the key to the grid at all, and
// FocusCellOnCycle decides what happens at the last cell: without it the focus stays, with it the
// focus goes on to the first cell of the next record.
TEST_F(TableViewTest, TabMovesBetweenCellsAndOnToTheNextRecordOnCycle) {
  FillRows(kRows);
  Controller()->SetFocusedRecordIndex(0);
  View->Columns(0)->SetFocused(true);
  Key(VK_TAB);
  EXPECT_EQ(Controller()->FocusedItem(), View->Columns(0)) << "Tab is the dialog's without FocusCellOnTab";
  View->OptionsBehavior()->SetFocusCellOnTab(true);
  Key(VK_TAB);
  EXPECT_EQ(Controller()->FocusedItem(), View->Columns(1));
  Key(VK_TAB, TShiftState{ssShift});
  EXPECT_EQ(Controller()->FocusedItem(), View->Columns(0));
  // Puts the focus on the last visible column, the one place where cycling makes a difference.
  View->Columns(2)->SetFocused(true);
  Key(VK_TAB);
  EXPECT_EQ(Controller()->FocusedItem(), View->Columns(2)) << "no cycling: the focus stays on the last cell";
  View->OptionsBehavior()->SetFocusCellOnCycle(true);
  Key(VK_TAB);
  EXPECT_EQ(Controller()->FocusedRecordIndex(), 1);
  EXPECT_EQ(Controller()->FocusedItem(), View->Columns(0));
}

TEST_F(TableViewTest, EscCancelsAnInsertedRecordAndCtrlSpaceTogglesSelection) {
  FillRows(kRows);
  Controller()->SetFocusedRecordIndex(1);
  // Insert adds a record at once and puts it in edit mode, so the count goes from 4 to 5. Escape
  // takes back the whole record, not just the values typed into it.
  Key(VK_INSERT);
  EXPECT_TRUE(View->DataController()->IsEditing());
  EXPECT_EQ(View->DataController()->GetRecordCount(), 5);
  Key(VK_ESCAPE);
  EXPECT_FALSE(View->DataController()->IsEditing());
  EXPECT_EQ(View->DataController()->GetRecordCount(), 4);
  View->OptionsSelection()->SetMultiSelect(true);
  View->Site()->SetFocus();
  Idle();
  Controller()->SetFocusedRecordIndex(2);
  View->DataController()->ClearSelection();
  Key(VK_SPACE, TShiftState{ssCtrl});
  EXPECT_TRUE(View->DataController()->IsRowSelected(2));
  // Windows sends the character after the key down, so the space of Ctrl+Space arrives in KeyPress
  // as well. The controller sets it to 0; otherwise the same press would also count as typed text.
  char32_t ch = U' ';
  Controller()->KeyPress(ch);
  EXPECT_EQ(ch, 0u) << "the space of Ctrl+Space is not typed";
  // The same key again takes the selection off, so the toggle works both ways and the swallowed
  // character left nothing behind.
  Key(VK_SPACE, TShiftState{ssCtrl});
  EXPECT_FALSE(View->DataController()->IsRowSelected(2));
}

TEST_F(TableViewTest, PageKeysAndFocusAcrossGroups) {
  FillRows(kRows);
  View->Columns(2)->SetGroupIndex(0);
  // The groups are collapsed here, so the view has two records, the group rows of Oslo (0) and
  // Riga (1). GoToNext and Page Up move between them like between data rows.
  Controller()->FocusFirstRecord();
  EXPECT_EQ(Controller()->FocusedRecordIndex(), 0);
  EXPECT_NE(dynamic_cast<TcxGridGroupRow*>(Controller()->FocusedRecord()), nullptr);
  Controller()->GoToNext(false, false);
  EXPECT_EQ(Controller()->FocusedRecordIndex(), 1) << "from the first group to the second, collapsed";
  Key(VK_PRIOR);
  EXPECT_EQ(Controller()->FocusedRecordIndex(), 0);
  // Expanded, the six rows are Oslo, two records, Riga, two records. The focus stands on row 0,
  // and a single Page Down gets to row 5 because the page is large enough for all six.
  View->DataController()->Groups()->FullExpand();
  Key(VK_NEXT);
  EXPECT_EQ(Controller()->FocusedRecordIndex(), 5) << "the last row of the expanded groups";
  EXPECT_TRUE(Controller()->IsFinish());
}

// The numbers are button indexes, known here by their effect: 0 first, 2 previous, 3 next, 5 last,
// 6 insert, 7 delete, 10 cancel. The focus goes 0, 1, 3, 2 through the first four moves.
TEST_F(TableViewTest, NavigatorButtonsMoveInsertAndDelete) {
  FillRows(kRows);
  View->RunButtonAction(0);
  EXPECT_EQ(Controller()->FocusedRecordIndex(), 0);
  EXPECT_TRUE(View->AtFirst());
  View->RunButtonAction(3);
  EXPECT_EQ(Controller()->FocusedRecordIndex(), 1);
  View->RunButtonAction(5);
  EXPECT_EQ(Controller()->FocusedRecordIndex(), 3);
  EXPECT_TRUE(View->AtLast());
  View->RunButtonAction(2);
  EXPECT_EQ(Controller()->FocusedRecordIndex(), 2);
  // No button has this index; the view must ignore it and keep both the focus and the data.
  View->RunButtonAction(15);
  EXPECT_EQ(Controller()->FocusedRecordIndex(), 2) << "an unknown button does nothing";
  View->RunButtonAction(6);
  EXPECT_TRUE(View->InEditState());
  // Cancelling ends the edit state and takes the inserted record back, so the count is 4 again
  // before the delete button is tried.
  View->RunButtonAction(10);
  EXPECT_FALSE(View->InEditState());
  EXPECT_EQ(View->DataController()->GetRecordCount(), 4);
  // The button deletes through the same question as the Del key, and the answer is yes by default,
  // so one record goes.
  View->RunButtonAction(7);
  EXPECT_EQ(TConfirmations::Texts, std::vector<String>{"Удалить запись?"});
  EXPECT_EQ(View->DataController()->GetRecordCount(), 3);
}

// A navigator host that counts its refreshes and may leave its notifier while it refreshes.
class TRecordingNavigatorHost : public IcxNavigatorOwner {
public:
  // Apart from RefreshStates the members do nothing or give empty answers: no buttons, canvas,
  // control or owner. A caller of this host has to cope with those nulls; the test relies on the
  // notifier asking for nothing but refreshes.
  void NotifyChanged(int32_t) override {}
  RECT GetBounds() override { return RECT{}; }
  TcxCustomNavigatorButtons* GetButtons() override { return nullptr; }
  TCanvas* GetCanvas() override { return nullptr; }
  TWinControl* GetControl() override { return nullptr; }
  bool IsFocused() override { return false; }
  TcxLookAndFeel* GetLookAndFeel() override { return nullptr; }
  TComponent* GetOwnerComponent() override { return nullptr; }
  bool ShowsHints() override { return false; }
  bool IsTabStop() override { return false; }
  // Counts before leaving, so the refresh during which the host takes itself off the list is
  // included. The removal happens while the notifier is calling its hosts, which means its loop
  // has to survive a list that shrinks under it.
  void RefreshStates() override {
    ++Refreshes;
    if (LeaveOnRefresh) LeaveOnRefresh->RemoveNavigator(this);
  }
  void InvalidateLayout() override {}
  int32_t Refreshes = 0;
  // Not owned. Null, the default, makes a host that stays on the list.
  TcxNavigatorControlNotifier* LeaveOnRefresh = nullptr;
};

// Uses the view through its IcxNavigator interface, first directly and then through the grid,
// which passes queries and actions on to its focused view.
TEST_F(TableViewTest, NavigatorHostsHearStateChangesThroughTheViewsNotifier) {
  IcxNavigator* navigator = View;
  TcxNavigatorControlNotifier* notifier = navigator->GetChangeNotifier();
  ASSERT_NE(notifier, nullptr);
  EXPECT_TRUE(navigator->AcceptsButtonActions());
  // The view's own navigator (its view info) is listed from the start.
  ASSERT_EQ(notifier->NavigatorCount(), 1);
  // The hosts are locals and are gone before TearDown frees the grid, while the notifiers keep
  // pointers to them. So each one is taken off before the test ends: "leaves" by itself, "stays"
  // and the grid's host by the RemoveNavigator calls.
  TRecordingNavigatorHost stays, leaves;
  notifier->AddNavigator(&stays);
  // The second registration of the same host must not count: the view's own navigator, "stays" and
  // "leaves" make 3, and a double entry would refresh the host twice.
  notifier->AddNavigator(&stays);
  notifier->AddNavigator(&leaves);
  leaves.LeaveOnRefresh = notifier;
  EXPECT_EQ(notifier->NavigatorCount(), 3) << "a host registers once";
  FillRows(kRows);
  EXPECT_GT(stays.Refreshes, 0) << "the data change reached the host";
  EXPECT_EQ(leaves.Refreshes, 1) << "a host that left hears no more";
  EXPECT_EQ(notifier->NavigatorCount(), 2);
  // The count so far comes from filling the rows, so the focus move is judged by the increase and
  // not by a total.
  const int32_t before = stays.Refreshes;
  navigator->RunButtonAction(5);
  EXPECT_GT(stays.Refreshes, before) << "moving the focus refreshes the buttons";
  EXPECT_TRUE(navigator->AtLast());
  EXPECT_FALSE(navigator->AtFirst());
  EXPECT_TRUE(navigator->IsDataActive());
  EXPECT_FALSE(navigator->HasBookmark());
  // Button 12 sets the bookmark at the focused record, which DropBookmark then forgets.
  navigator->RunButtonAction(12);
  EXPECT_TRUE(navigator->HasBookmark());
  navigator->DropBookmark();
  EXPECT_FALSE(navigator->HasBookmark());
  notifier->RemoveNavigator(&stays);

  // A navigator bound to the grid follows the focused view.
  IcxNavigator* gridNavigator = Grid;
  ASSERT_EQ(Grid->FocusedView(), View);
  TRecordingNavigatorHost gridHost;
  // This host is on the grid's notifier, not on the view's. It hears the focus move only if the
  // grid passes its focused view's changes on.
  gridNavigator->GetChangeNotifier()->AddNavigator(&gridHost);
  EXPECT_TRUE(gridNavigator->AtLast());
  gridNavigator->RunButtonAction(0);
  EXPECT_EQ(Controller()->FocusedRecordIndex(), 0);
  EXPECT_TRUE(gridNavigator->AtFirst());
  EXPECT_GT(gridHost.Refreshes, 0) << "the focused view's changes reach the grid's navigators";
  // A second grid without any view. Its navigator has nothing to ask, so it must answer false
  // instead of following a null view.
  TcxGrid* empty = MakeGrid();
  IcxNavigator* emptyNavigator = empty;
  EXPECT_FALSE(emptyNavigator->AtFirst()) << "no focused view: every query answers false";
  EXPECT_FALSE(emptyNavigator->IsDataActive());
  emptyNavigator->RunButtonAction(5);
  // Button 5 would have taken the first grid's focus to record 3; it is still on 0, so the action
  // did not stray to the other grid.
  EXPECT_EQ(Controller()->FocusedRecordIndex(), 0) << "and actions do nothing";
  gridNavigator->GetChangeNotifier()->RemoveNavigator(&gridHost);
}

// The view offers itself to a filter control as a list of items. Size is not filterable and is
// left out, so the list's index 1 stands for City, whose column index is 2.
TEST_F(TableViewTest, FilterControlLinkListsTheFilterableItems) {
  View->Columns(1)->Options()->SetFiltering(false);
  View->Columns(2)->DataBinding()->SetValueType("TcxIntegerValueType");
  IcxFilterControl* link = View;
  ASSERT_EQ(link->GetCount(), 2);
  EXPECT_EQ(link->GetCaption(0), "Name");
  EXPECT_EQ(link->GetCaption(1), "City");
  // The link is the column's identifier and not its place in the list: 2 for City at list index 1.
  // It still finds the column when the list is shortened or rearranged.
  EXPECT_EQ(link->GetItemLink(1).AsInteger(), View->Columns(2)->ID());
  EXPECT_EQ(link->GetCriteria(), View->DataController()->Filter());
  EXPECT_EQ(link->GetFieldName(0), "") << "an unbound item has no field name";
  // Checked for null before the comparison, which would also hold between two nulls.
  ASSERT_NE(link->GetValueType(1), nullptr);
  EXPECT_EQ(link->GetValueType(1), View->Columns(2)->DataBinding()->GetValueTypeClass());
  EXPECT_EQ(link->GetProperties(0), View->Columns(0)->GetProperties());
}

// ---- stored properties -------------------------------------------------------------------------------------------

TEST_F(TableViewTest, StoredPropertiesOfColumnsRoundTrip) {
  FillRows(kRows);
  TcxGridColumn* size = View->Columns(1);
  size->SetName("SizeColumn");
  TStringList names;
  size->GetStoredProperties(&names);
  // The names are pinned together with their order, since a restore that walks the list applies
  // the values in this order: SortOrder, for one, before SortIndex.
  EXPECT_EQ(names.CommaText(), "GroupIndex,Width,AlignmentHorz,Index,Visible,SortOrder,SortIndex");
  size->SetWidth(120);
  size->SetSortOrder(soDescending);
  std::vector<Variant> values;
  // Reads the values by name while the column is 120 wide and sorted downwards. They are kept in
  // the order of the names, so index i means the same property when they are written back.
  for (int32_t i = 0; i < names.Count(); ++i) {
    Variant value;
    size->GetStoredPropertyValue(names.Strings(i), value);
    values.push_back(value);
  }
  // Width and sort order are changed away from the saved values; without this the checks would
  // pass even if writing back did nothing.
  size->SetWidth(64);
  size->SetSortOrder(soNone);
  for (int32_t i = 0; i < names.Count(); ++i) size->SetStoredPropertyValue(names.Strings(i), values[static_cast<size_t>(i)]);
  EXPECT_EQ(size->Width(), 120);
  EXPECT_EQ(size->SortOrder(), soDescending);
  EXPECT_EQ(View->FindItemByStoredName("SizeColumn"), size);
  // With StoresChildrenByID a column is stored under its identifier, "1" for Size, in place of its
  // component name. FindItemByStoredName follows the same switch, so saving and restoring have to
  // run with the same setting.
  View->SetStoresChildrenByID(true);
  EXPECT_EQ(size->GetStoredObjectName(), "1");
  EXPECT_EQ(View->FindItemByStoredName("1"), size);
}

// GroupFooters can be stored as a boolean text or as a number. "True" becomes
// gfVisibleWhenExpanded, and the number 2 is taken as the enumeration's value gfAlwaysVisible.
TEST_F(TableViewTest, StoredGroupFootersAcceptTextAndNumbers) {
  View->WriteStoredValue("GroupFooters", Variant(String("True")));
  EXPECT_EQ(View->OptionsView()->GroupFooters(), gfVisibleWhenExpanded);
  View->WriteStoredValue("GroupFooters", Variant(2));
  EXPECT_EQ(View->OptionsView()->GroupFooters(), gfAlwaysVisible);
  TStringList names;
  View->ListStoredProperties(&names);
  // Two positions of the property list are pinned, as a check on its order.
  EXPECT_EQ(names.Strings(0), "Footer");
  EXPECT_EQ(names.Strings(3), "NewItemRow");
}

// ---- options ------------------------------------------------------------------------------------------------------

TEST_F(TableViewTest, OptionLimitsAndCellMultiSelect) {
  TcxGridTableOptionsView* options = View->OptionsView();
  // Out of range values are raised to the limit and not refused: a separator of 1 becomes 2, and
  // an indicator width of -3 becomes 0.
  options->SetNewItemRowSeparatorWidth(1);
  EXPECT_EQ(options->NewItemRowSeparatorWidth(), 2);
  options->SetIndicatorWidth(-3);
  EXPECT_EQ(options->IndicatorWidth(), 0);
  EXPECT_EQ(options->NewItemRowInfoText(), "Щелкните здесь, чтобы добавить запись");
  TcxGridTableOptionsSelection* selection = View->OptionsSelection();
  // Selecting single cells across rows depends on the other selection options, so switching it on
  // sets CellSelect and MultiSelect and clears InvertSelect.
  selection->SetCellMultiSelect(true);
  EXPECT_TRUE(selection->CellSelect());
  EXPECT_TRUE(selection->MultiSelect());
  EXPECT_FALSE(selection->InvertSelect());
  // As long as cell multi-selection is on, this request has no effect; the two options cannot
  // contradict each other.
  selection->SetMultiSelect(false);
  EXPECT_TRUE(selection->MultiSelect()) << "cell multi-selection keeps multi-selection on";
}

TEST_F(TableViewTest, PreviewTakesOnlyItsOwnViewsColumns) {
  TcxGridColumn* column = View->Columns(2);
  // Taking a column for the preview marks it as hidden, so that its text is not shown twice, as a
  // cell and as a preview. An active preview also rules out merged cells.
  View->Preview()->SetColumn(column);
  View->Preview()->SetVisible(true);
  EXPECT_TRUE(View->Preview()->Active());
  EXPECT_FALSE(column->Visible()) << "the preview column leaves the header";
  EXPECT_TRUE(column->Hidden());
  EXPECT_FALSE(View->AllowsCellMerging());
  // The preview holds a pointer to the column. Freeing the column has to clear it, or the next
  // layout would read a destroyed object.
  column->Free();
  EXPECT_EQ(View->Preview()->Column(), nullptr);
}

// ---- pull focusing -------------------------------------------------------------------------------------------------

TEST_F(TableViewTest, PullFocusingFollowsTheHeldMouseAndScrollsBeyondTheRecords) {
  std::vector<std::vector<String>> rows;
  // Thirty rows are more than the 300 pixels of the grid can show, so there is something to scroll
  // to below.
  for (int32_t i = 0; i < 30; ++i) rows.push_back({"n" + IntToStr(i), IntToStr(i), "c"});
  FillRows(rows);
  View->OptionsBehavior()->SetPullFocusing(true);
  View->OptionsSelection()->SetMultiSelect(true);
  auto* info = static_cast<TcxGridTableViewInfo*>(View->ViewInfo());
  // Gives the middle of a cell in site coordinates. The row is an index among the rows laid out;
  // it equals the record index here because the view is still at its top when this is used.
  auto centre = [&](int32_t ARow, int32_t ACell) {
    const RECT b = info->RowsViewInfo()->DataRows(ARow)->Cells(ACell)->Bounds();
    return POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
  };
  POINT p = centre(1, 0);
  MoveTo(View->Site(), p.x, p.y);
  headless::MouseDown(VK_LBUTTON);
  Idle();
  ASSERT_TRUE(Controller()->IsPullFocusing());
  EXPECT_EQ(Controller()->FocusedRecordIndex(), 1);
  p = centre(4, 2);
  MoveTo(View->Site(), p.x, p.y);
  EXPECT_EQ(Controller()->FocusedRecordIndex(), 4) << "the focus follows the mouse";
  EXPECT_EQ(Controller()->FocusedItem(), View->Columns(2)) << "and a cell's column takes the focus";
  // The press on record 1 is the anchor and the mouse is over record 4, so records 1, 2, 3 and 4
  // are selected.
  EXPECT_EQ(View->DataController()->GetSelectedCount(), 4) << "the range from the pressed record is selected";

  // Below the site: the records scroll one by one every 50 ms.
  const RECT client = View->ViewInfo()->ClientBounds();
  // Twenty pixels below the client area there is no row to hit. The controller turns to scrolling
  // instead, in direction 4, downwards.
  MoveTo(View->Site(), p.x, client.bottom + 20);
  EXPECT_EQ(Controller()->PullFocusingScrollingDirection(), 4);
  const int32_t before = Controller()->FocusedRecordIndex();
  Advance(50);
  // The first step is only required to go forward. The exact step of one record is checked on the
  // second interval, counted from where the first one ended.
  EXPECT_GT(Controller()->FocusedRecordIndex(), before);
  const int32_t after = Controller()->FocusedRecordIndex();
  Advance(50);
  EXPECT_EQ(Controller()->FocusedRecordIndex(), after + 1);
  headless::MouseUp(VK_LBUTTON);
  Idle();
  EXPECT_FALSE(Controller()->IsPullFocusing());
  EXPECT_EQ(Controller()->PullFocusingScrollingDirection(), 0) << "the scroll timer stops with the button";
  // Enough time for four more scroll steps of 50 ms; the focus must not take one of them.
  Advance(200);
  EXPECT_EQ(Controller()->FocusedRecordIndex(), after + 1);
}

// ---- editing a copy of the layout ------------------------------------------------------------------------------

TEST_F(TableViewTest, AnEditedLayoutCopyGoesBackToTheItemsItStandsFor) {
  // The tag, the switched off editing and the switched off cell selection are marks on the
  // original. They tell later whether a value came from the copy or stayed.
  View->Columns(0)->SetTag(7);
  View->OptionsData()->SetEditing(false);
  View->OptionsSelection()->SetCellSelect(false);
  auto* copy = New<TcxGridTableView>(Form);
  // The copy's columns are made in the original's order, so index i means the same column in both
  // views until one of them is rearranged.
  for (int32_t i = 0; i < View->ColumnCount(); ++i) copy->CreateColumn()->Assign(View->Columns(i));
  // Switches the editing, selection and navigator options on for the copy, whatever the original
  // has, and notes in each of its columns the identifier of the column it stands for. That link is
  // what AssignLayout goes by later, since positions may change.
  View->PrepareLayoutView(copy);
  EXPECT_TRUE(copy->OptionsData()->Editing());
  EXPECT_TRUE(copy->OptionsData()->Appending());
  EXPECT_TRUE(copy->OptionsData()->Deleting());
  EXPECT_TRUE(copy->OptionsData()->Inserting());
  EXPECT_TRUE(copy->OptionsSelection()->CellSelect());
  EXPECT_TRUE(copy->OptionsView()->Navigator());
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(copy->Columns(i)->DataBinding()->LayoutItemID(), View->Columns(i)->ID());
  EXPECT_EQ(View->Columns(0)->DataBinding()->LayoutItemID(), -1) << "the original remembers nothing";

  // The user renames "City", moves it first, widens "Name" and tags it; the group-by box goes.
  TcxGridColumn* name = View->Columns(0);
  TcxGridColumn* city = View->Columns(2);
  copy->Columns(2)->SetCaption("Town");
  copy->Columns(2)->SetIndex(0);
  // Moving City to the front has changed the copy's order to City, Name, Size. Index 1 is
  // therefore Name from here on, and it is Name that gets the width and the tag.
  copy->Columns(1)->SetWidth(211);
  copy->Columns(1)->SetTag(99);
  // Set to the opposite of the original's value, so the check after the assignment means something
  // whatever the default is.
  copy->OptionsView()->SetGroupByBox(!View->OptionsView()->GroupByBox());
  const bool groupByBox = copy->OptionsView()->GroupByBox();
  View->BeginUpdate();
  View->AssignLayout(copy);
  View->EndUpdate();
  // City was found by its identifier and moved. Had the layout been applied by position or by
  // making new columns, these pointers would differ and the data fields would have lost their
  // owners.
  EXPECT_EQ(View->Columns(0), city) << "the same column objects, in the copy's order";
  EXPECT_EQ(View->Columns(1), name);
  EXPECT_EQ(city->Caption(), String("Town"));
  EXPECT_EQ(name->Width(), 211);
  // The copy has 99 here. A tag belongs to the program using the column and is not part of the
  // layout, so it does not travel back.
  EXPECT_EQ(name->Tag(), 7) << "the original keeps its own tag";
  EXPECT_EQ(View->OptionsView()->GroupByBox(), groupByBox);
  EXPECT_FALSE(View->OptionsData()->Editing()) << "the copy's editing options stay on the copy";

  // An original that left meanwhile is skipped.
  View->Columns(1)->Free();
  // The column freed was Name, at index 1 since the assignment. The copy still has a column
  // standing for it; that one is passed over, and no new column is made, so two remain.
  View->AssignLayout(copy);
  EXPECT_EQ(View->ColumnCount(), 2);
  copy->Free();
}

// ---- custom drawing ---------------------------------------------------------------------------------------------

TEST_F(TableViewTest, HeaderFooterAndIndicatorCustomDrawingRunsTheColumnsEventBeforeTheViews) {
  FillRows({{"a", "1", "x"}, {"b", "2", "y"}});
  View->OptionsView()->SetFooter(true);
  View->OptionsView()->SetIndicator(true);
  std::vector<String> calls;
  for (int32_t i = 0; i < 3; ++i) {
    TcxGridColumn* column = View->Columns(i);
    // Gives each column a summary, so that its footer cell has something to draw.
    column->Summary()->SetFooterKind(skCount);
    // The list is captured by reference and the index by value: the handlers run long after this
    // loop has ended, when its variables are gone. The list itself must outlive the painting.
    column->OnCustomDrawHeader = TcxGridColumnCustomDrawHeaderEvent(
        [&calls, i](TcxGridTableView*, TcxCanvas* ACanvas, TcxGridColumnHeaderViewInfo* AViewInfo, bool& ADone) {
          calls.push_back("column header " + IntToStr(i));
          // The middle column draws its header itself.
          if (i != 1) return;
          ACanvas->SetBrushColor(clRed);
          ACanvas->FillRect(AViewInfo->Bounds());
          // Done means that neither the view's handler nor the default painting follows for this
          // cell. That is why "view header 1" is absent from the expected calls.
          ADone = true;
        });
    column->OnCustomDrawFooterCell = TcxGridColumnCustomDrawHeaderEvent(
        [&calls, i](TcxGridTableView*, TcxCanvas*, TcxGridColumnHeaderViewInfo*, bool&) {
          calls.push_back("column footer " + IntToStr(i));
        });
  }
  View->OnCustomDrawColumnHeader = TcxGridColumnCustomDrawHeaderEvent(
      [&calls](TcxGridTableView*, TcxCanvas*, TcxGridColumnHeaderViewInfo* AViewInfo, bool&) {
        calls.push_back("view header " + IntToStr(AViewInfo->Column()->Index()));
      });
  View->OnCustomDrawFooterCell = TcxGridColumnCustomDrawHeaderEvent(
      [&calls](TcxGridTableView*, TcxCanvas*, TcxGridColumnHeaderViewInfo* AViewInfo, bool& ADone) {
        calls.push_back("view footer " + IntToStr(AViewInfo->Column()->Index()));
        // The view's handler finishes the last footer cell. It comes after the column's, so all
        // three columns still log both of their footer calls.
        ADone = AViewInfo->Column()->Index() == 2;
      });
  int32_t indicatorCalls = 0;
  View->OnCustomDrawIndicatorCell = TcxGridIndicatorCellCustomDrawEvent(
      [&indicatorCalls](TcxGridTableView*, TcxCanvas*, TcxCustomGridIndicatorItemViewInfo*, bool&) { ++indicatorCalls; });
  Idle();
  HWND site = View->Site()->Handle();
  // Whatever painting is pending is finished here and the log is then emptied, so the calls
  // compared below belong to the one full repaint that follows.
  UpdateWindow(site);
  Idle();
  calls.clear();
  indicatorCalls = 0;
  // Marks the whole site as dirty without erasing it; UpdateWindow then paints at once, before the
  // test goes on.
  InvalidateRect(site, nullptr, FALSE);
  UpdateWindow(site);
  Idle();
  // The header from left to right, then the footer. In each cell the column's handler comes before
  // the view's, and the middle header has no second call because its column drew it.
  const std::vector<String> expected = {"column header 0", "view header 0", "column header 1", "column header 2",
                                        "view header 2",   "column footer 0", "view footer 0", "column footer 1",
                                        "view footer 1",   "column footer 2", "view footer 2"};
  std::vector<String> painted;
  for (const String& c : calls)
    if (c.find("header") != String::npos || c.find("footer") != String::npos) painted.push_back(c);
  EXPECT_EQ(painted, expected);
  EXPECT_GE(indicatorCalls, 3) << "the indicator's header, its rows and its footer";
  auto* info = static_cast<TcxGridTableViewInfo*>(View->ViewInfo());
  const RECT header = info->HeaderViewInfo()->Items(1)->Bounds();
  // The centre of the cell is where a caption or the standard background would have covered the
  // red fill.
  EXPECT_EQ(headless::Pixel(site, (header.left + header.right) / 2, (header.top + header.bottom) / 2), Rgb(clRed))
      << "a cell drawn by its event is not painted over";
}

// ---- sizing columns by the header's edge ------------------------------------------------------------------------

TEST_F(TableViewTest, DraggingAHeadersEdgeSizesItsColumnWithinItsMinimum) {
  FillRows({{"a", "1", "x"}, {"b", "2", "y"}, {"c", "3", "z"}});
  for (int32_t i = 0; i < 3; ++i) View->Columns(i)->SetWidth(100);
  // The event's calls are counted apart from the widths, because a drag that ends where it began
  // must not raise it.
  int32_t sizeChanges = 0;
  TcxGridColumn* changed = nullptr;
  View->OnColumnSizeChanged = TcxGridColumnEvent([&](TcxGridTableView*, TcxGridColumn* AColumn) {
    ++sizeChanges;
    changed = AColumn;
  });
  Idle();
  auto* info = static_cast<TcxGridTableViewInfo*>(View->ViewInfo());
  HWND site = View->Site()->Handle();
  struct Case {
    int32_t Column;
    int32_t Dx;
    int32_t Width;
  };
  // (column, mouse offset, width after): a minimum of MinWidth (20), a drag back to the start changes nothing.
  const Case cases[] = {{0, 40, 140}, {0, -30, 110}, {1, -200, 20}, {1, 0, 20}, {2, 75, 175}};
  // The widths carry over from case to case. Column 0 goes 100 + 40 = 140, then 140 - 30 = 110.
  // Column 1 would get 100 - 200 = -100 and stops at 20, then stays there with offset 0. Column 2
  // goes 100 + 75 = 175. Four of the five cases change a width.
  int32_t expectedChanges = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Column << " by " << c.Dx);
    Advance(1000);  // no double click with the previous press
    // Read anew in each round, since the previous case may have moved this cell's edges.
    const RECT cell = info->HeaderViewInfo()->Items(c.Column)->Bounds();
    const int32_t y = (cell.top + cell.bottom) / 2;
    // The right bound is exclusive, so right - 1 is the last pixel of the cell. It belongs to the
    // zone where a press sizes the column and does not sort or move it.
    MoveTo(View->Site(), cell.right - 1, y);
    TcxCustomGridHitTest* hit = info->GetHitTest(POINT{cell.right - 1, y});
    ASSERT_EQ(hit->GetHitTestCode(), htColumnHeaderHorzSizingEdge);
    // The last pixel of the column at its new width. With a left bound of 0 and a width of 140
    // that is x = 139. It comes from the limited width, not from the mouse, so in the third case
    // the mark stays at the minimum.
    const int32_t markX = cell.left + c.Width - 1;
    // Ten pixels below the last row, in the empty area, to see that the mark does not end with the
    // rows.
    const int32_t rowY = info->RowsViewInfo()->DataRows(2)->Bounds().bottom + 10;
    // The colour before the drag. The mark inverts what is under it, so this is needed to say what
    // it should look like; the mask drops the top byte, which is not part of the colour.
    const uint32_t before = headless::Pixel(site, markX, rowY);
    headless::MouseDown(VK_LBUTTON);
    Idle();
    EXPECT_EQ(Controller()->SizingItem(), View->Columns(c.Column)) << "sizing starts at the press";
    // Moved by the offset from the point of the press, so the size changes by the same number of
    // pixels.
    MoveTo(View->Site(), cell.right - 1 + c.Dx, y);
    auto* sizing = dynamic_cast<TcxGridColumnHorzSizingObject*>(View->Site()->DragAndDropObject());
    ASSERT_NE(sizing, nullptr);
    EXPECT_EQ(sizing->GetCurrentSize(), c.Width);
    EXPECT_EQ(Screen->Cursor(), crcxGridHorzSize);
    // The mark: one inverted pixel column where the edge would go, down to the bottom of the view.
    EXPECT_EQ(headless::Pixel(site, markX, rowY), ~before & 0xFFFFFFu);
    if (c.Column == 0 && c.Dx == 40) {
      EXPECT_TRUE(headless::SavePng(site, ArtifactPath("column-sizing-mark.png").c_str()));
    }
    headless::MouseUp(VK_LBUTTON);
    Idle();
    EXPECT_NE(headless::Pixel(site, markX, rowY), ~before & 0xFFFFFFu) << "the mark is gone";
    EXPECT_EQ(View->Columns(c.Column)->Width(), c.Width);
    EXPECT_EQ(Controller()->SizingItem(), nullptr);
    if (c.Dx != 0) {
      ++expectedChanges;
      EXPECT_EQ(changed, View->Columns(c.Column));
    }
    EXPECT_EQ(sizeChanges, expectedChanges);
  }
}

TEST_F(TableViewTest, TheSizingMarkStopsAboveTheFooterAndAFilterBoxDockedAtTheBottom) {
  FillRows(kRows);
  View->Columns(0)->SetWidth(100);
  HWND site = View->Site()->Handle();
  struct Case {
    bool Footer;
    TcxGridFilterVisible Filter;
  };
  // The four combinations of footer and filter box, so that each is tried alone, both together and
  // neither.
  const Case cases[] = {{false, fvNever}, {true, fvNever}, {false, fvAlways}, {true, fvAlways}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "footer " << c.Footer << ", filter box " << int(c.Filter));
    View->OptionsView()->SetFooter(c.Footer);
    View->Filtering()->SetVisible(c.Filter);
    Advance(1000);  // no double click with the previous press
    auto* info = static_cast<TcxGridTableViewInfo*>(View->ViewInfo());
    const RECT client = info->ClientBounds();
    // What the footer and the filter box leave above them: the bottom of the rows area.
    int32_t docked = 0;
    if (c.Footer) docked += info->FooterViewInfo()->Height();
    if (c.Filter == fvAlways) docked += info->FilterViewInfo()->Height();
    const int32_t rowsBottom = client.bottom - docked;
    // Asserted first: the expectations below count pixels from this value, and would mislead if
    // the layout put the rows' end elsewhere.
    ASSERT_EQ(info->GetRecordsAreaBounds().bottom, rowsBottom);
    const RECT cell = info->HeaderViewInfo()->Items(0)->Bounds();
    const int32_t y = (cell.top + cell.bottom) / 2;
    // The column starts each round 100 wide and is dragged 30 further, so the mark is on the last
    // pixel of a width of 130.
    const int32_t markX = cell.left + 130 - 1;
    std::vector<uint32_t> before;
    // One colour for each pixel of the mark's column, from the header's bottom to the end of the
    // client area. The entry for y is at y - cell.bottom.
    for (int32_t py = cell.bottom; py < client.bottom; ++py) before.push_back(headless::Pixel(site, markX, py));
    MoveTo(View->Site(), cell.right - 1, y);
    headless::MouseDown(VK_LBUTTON);
    Idle();
    MoveTo(View->Site(), cell.right - 1 + 30, y);
    auto* sizing = dynamic_cast<TcxGridColumnHorzSizingObject*>(View->Site()->DragAndDropObject());
    ASSERT_NE(sizing, nullptr);
    const RECT mark = sizing->GetSizingMarkBounds();
    // The mark is one pixel wide. It begins at the header's top, not at the first row, and its
    // bottom is exclusive, so the first pixel of a docked part is not in it.
    EXPECT_EQ(RectText(mark), RectText(RECT{markX, cell.top, markX + 1, rowsBottom}));
    // Every pixel of the column is inverted down to the rows' bottom, and none over the docked parts.
    int32_t inverted = 0, dockedTouched = 0;
    for (int32_t py = cell.bottom; py < client.bottom; ++py) {
      const uint32_t was = before[static_cast<size_t>(py - cell.bottom)];
      const bool flipped = headless::Pixel(site, markX, py) == (~was & 0xFFFFFFu);
      if (py < rowsBottom) inverted += flipped;
      else dockedTouched += headless::Pixel(site, markX, py) != was;
    }
    // The number of inverted pixels has to equal the height of the stretch, so a single gap in the
    // mark is enough to fail.
    EXPECT_EQ(inverted, rowsBottom - cell.bottom);
    EXPECT_EQ(dockedTouched, 0);
    if (c.Footer && c.Filter == fvAlways) {
      EXPECT_TRUE(headless::SavePng(site, ArtifactPath("column-sizing-mark-docked-parts.png").c_str()));
    }
    headless::MouseUp(VK_LBUTTON);
    Idle();
    // The release left the column at 130. It goes back to 100 because the next round's mark
    // position is worked out from that width.
    View->Columns(0)->SetWidth(100);
    Idle();
  }
}

TEST_F(TableViewTest, ADoubleClickOnAHeadersEdgeFitsTheColumnToItsWidestCellAndCaption) {
  FillRows({{"a", "1", "x"}, {"a much longer name than the column shows", "2", "y"}});
  // Both widths are too small on purpose. Name is cut by a long value, Size by a long caption over
  // one-character values, so the two columns test the two sources of the best width separately.
  View->Columns(0)->SetWidth(40);
  View->Columns(1)->SetWidth(30);
  View->Columns(1)->SetCaption("A caption wider than its values");
  std::vector<TcxGridColumn*> sized;
  View->OnColumnSizeChanged = TcxGridColumnEvent([&](TcxGridTableView*, TcxGridColumn* AColumn) { sized.push_back(AColumn); });
  Idle();
  auto* info = static_cast<TcxGridTableViewInfo*>(View->ViewInfo());
  for (int32_t i = 0; i < 2; ++i) {
    // Keeps this double click apart from the one before it, so that the clicks are not joined in a
    // different way.
    Advance(1000);
    // Fitting the first column has moved the second one's edge, so the cell is read inside the
    // loop.
    const RECT cell = info->HeaderViewInfo()->Items(i)->Bounds();
    headless::DoubleClickAt(View->Site()->Handle(), cell.right - 1, (cell.top + cell.bottom) / 2);
    Idle();
    // The view info is fetched again after the change and not kept over it, as the view may build
    // a new one.
    info = static_cast<TcxGridTableViewInfo*>(View->ViewInfo());
  }
  ASSERT_EQ(sized, (std::vector<TcxGridColumn*>{View->Columns(0), View->Columns(1)}));
  // Name fits its long value; Size fits its caption, not its one-character values.
  const int32_t nameText = View->Site()->Canvas()->TextWidth("a much longer name than the column shows");
  EXPECT_GE(View->Columns(0)->Width(), nameText);
  // The upper bound leaves 30 pixels for margins. It rules out a width that is merely large
  // enough.
  EXPECT_LT(View->Columns(0)->Width(), nameText + 30);
  EXPECT_GE(View->Columns(1)->Width(), info->HeaderViewInfo()->Items(1)->TextWidth());
  // More than 100 is far above both the starting width of 30 and what "1" or "2" would need, so
  // the caption must have been measured.
  EXPECT_GT(View->Columns(1)->Width(), 100);
}

TEST_F(TableViewTest, WithAutoWidthAColumnGrowsOnlyIntoWhatTheOthersMinimumsLeave) {
  FillRows({{"a", "1", "x"}});
  // With automatic width the columns share the width of the view, and one can grow only at the
  // others' cost.
  View->OptionsView()->SetColumnAutoWidth(true);
  Idle();
  auto* info = static_cast<TcxGridTableViewInfo*>(View->ViewInfo());
  TcxGridHeaderViewInfo* header = info->HeaderViewInfo();
  int32_t available = 0;
  // Sums up the widths as laid out. RealWidth is used because the stretched width on the screen
  // can differ from the Width set on the column.
  for (int32_t i = 0; i < header->Count(); ++i) available += header->Items(i)->RealWidth();
  const RECT cell = header->Items(0)->Bounds();
  const int32_t y = (cell.top + cell.bottom) / 2;
  MoveTo(View->Site(), cell.right - 1, y);
  headless::MouseDown(VK_LBUTTON);
  Idle();
  MoveTo(View->Site(), cell.right + 1000, y);
  auto* sizing = dynamic_cast<TcxGridColumnHorzSizingObject*>(View->Site()->DragAndDropObject());
  ASSERT_NE(sizing, nullptr);
  // The mouse asks for some 1000 pixels more. The two other columns must keep their minimum of 20
  // each, so the largest size on offer is the sum less 40.
  EXPECT_EQ(sizing->GetCurrentSize(), available - 2 * 20);
  headless::MouseUp(VK_LBUTTON);
  Idle();
  // Fetched again through the view, since the change of width has led to a new layout.
  header = static_cast<TcxGridTableViewInfo*>(View->ViewInfo())->HeaderViewInfo();
  int32_t sum = 0;
  for (int32_t i = 0; i < header->Count(); ++i) {
    sum += header->Items(i)->RealWidth();
    EXPECT_GE(header->Items(i)->RealWidth(), 20) << i;
  }
  // What the first column gained the others gave up; a sum above or below would mean an overhang
  // or a gap at the right.
  EXPECT_EQ(sum, available) << "the columns still fill the view";
  EXPECT_GT(header->Items(0)->RealWidth(), cell.right - cell.left);
}

// ---- moving columns by their headers --------------------------------------------------------------------------

class ColumnMovingTest : public TableViewTest {
protected:
  // Adds to the table view fixture what the header drags need: two rows, columns of 100 pixels, a
  // group-by box as a second place to drop on, and a log of the columns whose position changed.
  void SetUp() override {
    TableViewTest::SetUp();
    FillRows({{"a", "1", "x"}, {"b", "2", "y"}});
    for (int32_t i = 0; i < 3; ++i) View->Columns(i)->SetWidth(100);
    View->OptionsView()->SetGroupByBox(true);
    View->OnColumnPosChanged = TcxGridColumnEvent([this](TcxGridTableView*, TcxGridColumn* AColumn) { Moved.push_back(AColumn); });
    Idle();
  }
  // Asked from the view on each call, so that a layout made anew between two steps is not read
  // through an old pointer.
  TcxGridTableViewInfo* Info() { return static_cast<TcxGridTableViewInfo*>(View->ViewInfo()); }
  // Searches by column, because header items follow the visible columns and their index differs
  // from the column's once one is hidden or grouped. A column without a header cell gives an empty
  // rectangle at 0, 0.
  RECT HeaderCell(TcxGridColumn* AColumn) {
    TcxGridHeaderViewInfo* header = Info()->HeaderViewInfo();
    for (int32_t i = 0; i < header->Count(); ++i)
      if (header->Items(i)->Column() == AColumn) return header->Items(i)->Bounds();
    return RECT{};
  }
  // Presses at A, moves past the drag threshold and on to B (site coordinates); the button stays down.
  TcxGridColumnHeaderMovingObject* DragTo(POINT A, POINT B) {
    // Time passes so that this press does not form a double click with one from an earlier drag.
    Advance(1000);
    MoveTo(View->Site(), A.x, A.y);
    headless::MouseDown(VK_LBUTTON);
    Idle();
    // The first move of 8 pixels both ways is there to turn the press into a drag; the second one
    // brings the drag to its target. The result is null if the press did not start a header drag,
    // so callers assert it first.
    MoveTo(View->Site(), A.x + 8, A.y + 8);
    MoveTo(View->Site(), B.x, B.y);
    return dynamic_cast<TcxGridColumnHeaderMovingObject*>(View->Site()->DragAndDropObject());
  }
  static POINT Centre(const RECT& R) { return POINT{(R.left + R.right) / 2, (R.top + R.bottom) / 2}; }
  // Filled by the OnColumnPosChanged handler; one entry per change, in order.
  std::vector<TcxGridColumn*> Moved;
};

TEST_F(ColumnMovingTest, AHeaderDraggedPastTheLastColumnMovesThereWithArrowsAtThePlace) {
  TcxGridColumn* name = View->Columns(0);
  TcxGridColumn* size = View->Columns(1);
  TcxGridColumn* city = View->Columns(2);
  const RECT cityCell = HeaderCell(city);
  // Ten pixels before the right edge is in the right half of City's cell, which means the place
  // after it.
  TcxGridColumnHeaderMovingObject* moving = DragTo(Centre(HeaderCell(name)), POINT{cityCell.right - 10, Centre(cityCell).y});
  ASSERT_NE(moving, nullptr);
  EXPECT_EQ(moving->Column(), name);
  EXPECT_EQ(moving->SourceItemContainerKind(), ccHeader);
  EXPECT_EQ(moving->DestItemContainerKind(), ccHeader);
  ASSERT_NE(moving->DestZone(), nullptr);
  // Places are counted with the dragged column still in the header: 3 is the place after the third
  // column. Once Name is taken out of place 0 it ends at index 2, as checked after the drop.
  EXPECT_EQ(moving->DestZone()->ItemIndex, 3);
  EXPECT_TRUE(moving->AreArrowsVisible());
  EXPECT_TRUE(moving->ImageVisible());
  ASSERT_TRUE(moving->ArrowsVisible());
  // The arrows: 11 by 9, centred on the last cell's right edge, the first ending at the header's top and
  // pointing down, the second starting at its bottom and pointing up.
  const POINT edgeTop = View->Site()->ClientToScreen(POINT{cityCell.right, cityCell.top});
  const POINT edgeBottom = View->Site()->ClientToScreen(POINT{cityCell.right, cityCell.bottom});
  RECT down{}, up{}, image{};
  GetWindowRect(moving->ArrowWindowHandle(0), &down);
  GetWindowRect(moving->ArrowWindowHandle(1), &up);
  GetWindowRect(moving->ImageWindowHandle(), &image);
  // Eleven pixels wide with the edge in the middle: five to the left, the edge itself and five to
  // the right. The right bound is exclusive, hence 6.
  EXPECT_EQ(down.left, edgeTop.x - 5);
  EXPECT_EQ(down.right, edgeTop.x + 6);
  EXPECT_EQ(down.bottom, edgeTop.y);
  EXPECT_EQ(down.bottom - down.top, 9);
  EXPECT_EQ(up.top, edgeBottom.y);
  EXPECT_EQ(up.left, down.left);
  // Lime inside each arrow, black at its outline; the picture is the dragged header's size.
  EXPECT_EQ(headless::Pixel(nullptr, down.left + 5, down.top + 4), 0x00FF00u);
  EXPECT_EQ(headless::Pixel(nullptr, up.left + 5, up.bottom - 5), 0x00FF00u);
  // The arrow is 9 high, so top + 8 is its last line, where the downward tip is.
  EXPECT_EQ(headless::Pixel(nullptr, down.left + 5, down.top + 8), 0x000000u) << "the tip's outline";
  const RECT nameCell = HeaderCell(name);
  EXPECT_EQ(image.right - image.left, nameCell.right - nameCell.left);
  EXPECT_EQ(image.bottom - image.top, nameCell.bottom - nameCell.top);
  EXPECT_TRUE(headless::SavePng(nullptr, ArtifactPath("column-moving-arrows.png").c_str()));
  // The handle is kept because the moving object is not to be used after the release, which ends
  // the drag.
  HWND downWindow = moving->ArrowWindowHandle(0);
  headless::MouseUp(VK_LBUTTON);
  Idle();
  EXPECT_FALSE(IsWindow(downWindow)) << "the overlay windows live only while the drag runs";
  EXPECT_EQ(View->Columns(0), size);
  EXPECT_EQ(View->Columns(1), city);
  EXPECT_EQ(View->Columns(2), name);
  EXPECT_EQ(Moved, std::vector<TcxGridColumn*>{name});
  // The press and the release were both on header cells. If the drag were also taken for a click,
  // Name would now be sorted.
  EXPECT_EQ(View->DataController()->GetSortingItemCount(), 0) << "a drag is not a click that sorts";
}

TEST_F(ColumnMovingTest, AHeaderLetGoUpTo15PixelsAboveOrBelowTheHeaderLandsInIt) {
  // Room above the grid, so that the pixels above the header are on the screen too.
  View->OptionsView()->SetGroupByBox(false);
  // Moves the grid down so that there is screen above it; with the group-by box gone the header is
  // at the very top of the site.
  Grid->SetTop(80);
  Idle();
  TcxGridColumn* name = View->Columns(0);
  const RECT header = Info()->HeaderViewInfo()->Bounds();
  const RECT client = Info()->ClientBounds();
  const RECT cityCell = HeaderCell(View->Columns(2));
  // The drop zone reaches 15 pixels over and under the header. To the right it goes on to the end
  // of the client area, so a drop beyond the last column counts as well.
  EXPECT_EQ(RectText(Info()->HeaderViewInfo()->GetZonesArea()),
            RectText(RECT{header.left, header.top - 15, client.right, header.bottom + 15}));
  struct Case {
    int32_t Y;
    bool Lands;
  };
  // (y, whether the header takes the drop): 15 pixels beyond each of its edges, and not one more.
  const Case cases[] = {{header.top - 16, false},   {header.top - 15, true},    {header.top - 1, true},
                        {Centre(header).y, true},   {header.bottom + 7, true}, {header.bottom + 14, true},
                        {header.bottom + 15, false}};
  // Since the bottom bound is exclusive, bottom + 14 is the last line that lands and bottom + 15
  // the first that does not; on top it is top - 15 and top - 16.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "y " << c.Y << " of header " << header.top << ".." << header.bottom);
    TcxGridColumnHeaderMovingObject* moving = DragTo(Centre(HeaderCell(name)), POINT{cityCell.right - 10, c.Y});
    ASSERT_NE(moving, nullptr);
    EXPECT_EQ(moving->DestItemContainerKind(), c.Lands ? ccHeader : ccNone);
    if (c.Lands) {
      ASSERT_NE(moving->DestZone(), nullptr);
      EXPECT_EQ(moving->DestZone()->ItemIndex, 3);
    }
    EXPECT_EQ(moving->ArrowsVisible(), c.Lands);
    EXPECT_EQ(Screen->Cursor(), c.Lands ? crArrow : crcxNoDrop);
    // Escape ends the drag without a drop. The column order stays as it was, so the cell positions
    // read before the loop hold for the next case. The button is still down and is released after
    // it.
    headless::KeyPress(VK_ESCAPE);
    Idle();
    headless::MouseUp(VK_LBUTTON);
    Idle();
  }
  EXPECT_TRUE(Moved.empty());
  // Let go 8 pixels below the header, the column goes where the arrows pointed.
  TcxGridColumnHeaderMovingObject* moving = DragTo(Centre(HeaderCell(name)), POINT{cityCell.right - 10, header.bottom + 7});
  ASSERT_NE(moving, nullptr);
  headless::MouseUp(VK_LBUTTON);
  Idle();
  EXPECT_EQ(View->Columns(2), name);
  EXPECT_EQ(Moved, std::vector<TcxGridColumn*>{name});
}

TEST_F(ColumnMovingTest, DroppingAHeaderOnItsOwnPlaceChangesNothingAndShowsNoArrows) {
  TcxGridColumn* size = View->Columns(1);
  const RECT cell = HeaderCell(size);
  // The left half of its own cell means the place before the column and the right half the place
  // after it. Both lead back to index 1, so neither is a new position.
  for (int32_t x : {cell.left + 5, cell.right - 5}) {
    TcxGridColumnHeaderMovingObject* moving = DragTo(Centre(cell), POINT{x, Centre(cell).y});
    ASSERT_NE(moving, nullptr);
    EXPECT_FALSE(moving->IsNewPosition()) << x;
    EXPECT_FALSE(moving->ArrowsVisible()) << x;
    headless::MouseUp(VK_LBUTTON);
    Idle();
  }
  EXPECT_EQ(View->Columns(1), size);
  EXPECT_TRUE(Moved.empty());
}

TEST_F(ColumnMovingTest, AHeaderDroppedInTheGroupByBoxGroupsAndHidesItAndOutOfTheGridUngroupsAndShowsIt) {
  TcxGridColumn* city = View->Columns(2);
  const RECT box = Info()->GroupByBoxViewInfo()->Bounds();
  // Any point in the empty box would mean the first group; the arrows below are placed by the
  // box's own margins, not by this point.
  TcxGridColumnHeaderMovingObject* moving = DragTo(Centre(HeaderCell(city)), POINT{box.left + 30, Centre(box).y});
  ASSERT_NE(moving, nullptr);
  EXPECT_EQ(moving->DestItemContainerKind(), ccGroupByBox);
  EXPECT_TRUE(moving->ArrowsVisible());
  RECT down{};
  GetWindowRect(moving->ArrowWindowHandle(0), &down);
  const POINT boxTop = View->Site()->ClientToScreen(POINT{box.left + 6, box.top + 8});
  EXPECT_EQ(down.left, boxTop.x - 5) << "an empty box: 6 pixels in";
  EXPECT_EQ(down.bottom, boxTop.y) << "and 8 down";
  EXPECT_TRUE(headless::SavePng(nullptr, ArtifactPath("column-moving-group-by-box.png").c_str()));
  headless::MouseUp(VK_LBUTTON);
  Idle();
  // The first grouping level. By default a grouped column is also hidden, and the move is reported
  // once although both the grouping and the visibility changed.
  EXPECT_EQ(city->GroupIndex(), 0);
  EXPECT_FALSE(city->Visible()) << "hidden on grouping";
  EXPECT_EQ(Moved, std::vector<TcxGridColumn*>{city});

  // Its group-by box cell dragged out of the grid: ungrouped and shown again.
  TcxGridGroupByBoxViewInfo* groupBox = Info()->GroupByBoxViewInfo();
  // The box now has one cell, City's. The next drag starts from it, because the column has no
  // header cell any more.
  ASSERT_EQ(groupBox->Count(), 1);
  const RECT groupCell = groupBox->Items(0)->Bounds();
  const RECT client = Info()->ClientBounds();
  moving = DragTo(Centre(groupCell), POINT{Centre(groupCell).x, client.bottom + 40});
  ASSERT_NE(moving, nullptr);
  EXPECT_EQ(moving->SourceItemContainerKind(), ccGroupByBox);
  EXPECT_EQ(moving->DestItemContainerKind(), ccNone);
  // Taking a column out of the group-by box is allowed without ItemHiding: it only ends the
  // grouping and brings the column back to the header.
  EXPECT_TRUE(moving->CanRemove());
  headless::MouseUp(VK_LBUTTON);
  Idle();
  EXPECT_EQ(city->GroupIndex(), -1);
  EXPECT_TRUE(city->Visible());
}

// Goes through four stages with the same column: a drop outside with hiding off, a drag outside
// and back with hiding on, a cancelled drag, and at last a drop that hides it.
TEST_F(ColumnMovingTest, WithoutColumnHidingAHeaderDraggedOutOfTheGridStays) {
  TcxGridColumn* name = View->Columns(0);
  const RECT client = Info()->ClientBounds();
  TcxGridColumnHeaderMovingObject* moving = DragTo(Centre(HeaderCell(name)), POINT{40, client.bottom + 40});
  ASSERT_NE(moving, nullptr);
  // ItemHiding is off by default, so a header dropped outside has nowhere to go and the cursor
  // says so.
  EXPECT_FALSE(moving->CanRemove());
  EXPECT_EQ(Screen->Cursor(), crcxNoDrop);
  headless::MouseUp(VK_LBUTTON);
  Idle();
  EXPECT_TRUE(name->Visible());
  View->OptionsCustomize()->SetItemHiding(true);
  moving = DragTo(Centre(HeaderCell(name)), POINT{40, client.bottom + 40});
  ASSERT_NE(moving, nullptr);
  EXPECT_TRUE(moving->CanRemove());
  EXPECT_EQ(Screen->Cursor(), crcxRemove);
  // Still the same drag: the cursor follows the place under the mouse and does not stay at the
  // remove sign once shown.
  MoveTo(View->Site(), Centre(HeaderCell(View->Columns(2))).x, Centre(HeaderCell(View->Columns(2))).y);
  EXPECT_EQ(Screen->Cursor(), crArrow) << "over the header the drop is accepted";
  MoveTo(View->Site(), 40, client.bottom + 40);
  // Escape cancels: the button's release afterwards drops nothing.
  headless::KeyPress(VK_ESCAPE);
  Idle();
  // The drag has ended although the button is still held. The release that follows must not be
  // taken for a drop, or Escape would hide the column after all.
  EXPECT_EQ(View->Site()->DragAndDropState(), ddIdle);
  headless::MouseUp(VK_LBUTTON);
  Idle();
  EXPECT_TRUE(name->Visible());
  EXPECT_TRUE(Moved.empty());
  moving = DragTo(Centre(HeaderCell(name)), POINT{40, client.bottom + 40});
  ASSERT_NE(moving, nullptr);
  headless::MouseUp(VK_LBUTTON);
  Idle();
  EXPECT_FALSE(name->Visible()) << "hidden by dragging it out";
  EXPECT_EQ(Moved, std::vector<TcxGridColumn*>{name});
}

// ---- platform drags of records -----------------------------------------------------------------------------------

TEST_F(TableViewTest, ADragOfRecordsShowsTheFocusedCellsTextInThreeFramesBesideTheCursor) {
  FillRows({{"a", "1", "x"}, {"drag me", "2", "y"}, {"c", "3", "z"}});
  Controller()->SetFocusedRecordIndex(1);
  Controller()->SetFocusedItem(View->Columns(0));
  TDragObject* dragObject = nullptr;
  // StartDrag settles the cursor and the text of the drag. With DragDropText off there is no text,
  // and the image size of 0 tells that no image is shown.
  Controller()->StartDrag(dragObject);
  EXPECT_EQ(Controller()->DragDropText(), String()) << "no text unless DragDropText is on";
  SIZE size{};
  Controller()->GetDragImagesSize(size);
  EXPECT_EQ(size.cx, 0);
  EXPECT_EQ(View->Site()->DragCursor(), crcxDrag);

  View->OptionsBehavior()->SetDragDropText(true);
  View->OptionsSelection()->SetMultiSelect(true);
  View->DataController()->SelectAll();
  // Called again because the options and the selection changed. All three records are selected
  // now, so the cursor is the one for several, while the text is still that of the focused cell.
  Controller()->StartDrag(dragObject);
  EXPECT_EQ(View->Site()->DragCursor(), crcxMultiDrag) << "more than one record selected";
  EXPECT_EQ(Controller()->DragDropText(), String("drag me"));
  Controller()->GetDragImagesSize(size);
  // Measures the text with the site's font on a bitmap of its own. The image is that size plus a
  // fixed margin: 35 pixels in width and 10 in height.
  TBitmap* probe = new TBitmap();
  probe->Canvas()->Font()->Assign(View->Site()->Font());
  EXPECT_EQ(size.cx, probe->Canvas()->TextWidth("drag me") + 35);
  EXPECT_EQ(size.cy, probe->Canvas()->TextHeight("drag me") + 10);
  delete probe;

  TBitmap* image = new TBitmap();
  image->SetWidth(size.cx);
  image->SetHeight(size.cy);
  // The canvas object wraps the bitmap's canvas and does not own it, so it is freed before the
  // bitmap is read and deleted.
  TcxCanvas* canvas = New<TcxCanvas>(image->Canvas());
  Controller()->DrawDragImage(canvas, RECT{0, 0, size.cx, size.cy});
  canvas->Free();
  auto pixel = [&](int32_t x, int32_t y) { return Rgb(image->Canvas()->Pixels(x, y)); };
  EXPECT_EQ(pixel(10, size.cy / 2), Rgb(clWindow)) << "left of the frames: the fill";
  // The three frames lie one inside the other, each a pixel wide, so along the middle line their
  // left sides are at x = 25, 26 and 27. At 28 the fill begins again.
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(pixel(25 + i, size.cy / 2), Rgb(clWindowText)) << "frame " << i;
  // Close to the bottom, where the text does not reach, so that the pixel shows the fill and not a
  // letter.
  EXPECT_EQ(pixel(28, size.cy - 4), Rgb(clWindow)) << "inside the frames";
  delete image;
}

// ---- scrolling while something is dragged ---------------------------------------------------------------------

TEST_F(TableViewTest, AnItemDragScrollsEvery35MsInItsDirectionUntilItStops) {
  std::vector<std::vector<String>> rows;
  for (int32_t i = 0; i < 40; ++i) rows.push_back({"n" + IntToStr(i), IntToStr(i), "c"});
  FillRows(rows);
  // Three columns of 300 make 900 pixels in a grid of 400, and 40 rows do not fit either, so there
  // is room to scroll both ways.
  for (int32_t i = 0; i < 3; ++i) View->Columns(i)->SetWidth(300);
  Idle();
  auto* controller = static_cast<TcxGridTableController*>(View->Controller());
  auto* info = static_cast<TcxGridTableViewInfo*>(View->ViewInfo());
  const RECT area = info->RowsClientBounds();
  // Within 15 pixels of the data area's right edge the columns scroll right; in the middle nothing.
  const int32_t middle = (area.top + area.bottom) / 2;
  // Direction 1 is left, 2 right, 3 up and 4 down, and 0 means none. The strip is 15 pixels wide:
  // left + 14 is its last pixel and left + 15 is outside; at the other side right - 15 is its
  // first. The right bound itself is already out of the area.
  const struct {
    int32_t X;
    int32_t Direction;
  } edges[] = {{area.left, 1}, {area.left + 14, 1}, {area.left + 15, 0}, {area.right - 16, 0}, {area.right - 15, 2},
               {area.right - 1, 2}, {area.right, 0}};
  for (const auto& e : edges) {
    controller->CheckDragScrollDirection(POINT{e.X, middle});
    EXPECT_EQ(controller->DragScrollDirection(), e.Direction) << e.X;
  }
  // Sets the direction directly, without a mouse position, to look at the timer alone.
  controller->SetDragScrollDirection(2);
  // One millisecond short of the interval nothing has moved; the next one completes the 35 and
  // brings a step of 10 pixels.
  Advance(34);
  EXPECT_EQ(controller->LeftPos(), 0);
  Advance(1);
  EXPECT_EQ(controller->LeftPos(), 10);
  Advance(35);
  EXPECT_EQ(controller->LeftPos(), 20);
  controller->SetDragScrollDirection(4);
  // Two intervals, so two records down. The horizontal position stays at 20, which shows that the
  // new direction took the place of the old one.
  Advance(70);
  EXPECT_EQ(controller->TopRecordIndex(), 2) << "down: one record a step";
  EXPECT_EQ(controller->LeftPos(), 20);
  controller->SetDragScrollDirection(0);
  Advance(200);
  EXPECT_EQ(controller->TopRecordIndex(), 2) << "no direction, no timer";
  // Up from the top: no step is possible, nothing moves.
  controller->SetTopRecordIndex(0);
  controller->SetDragScrollDirection(3);
  // The timer may run here, but each step finds the first record already on top; the index must
  // not go below 0.
  Advance(100);
  EXPECT_EQ(controller->TopRecordIndex(), 0);
  controller->SetDragScrollDirection(0);
}

TEST_F(TableViewTest, APlatformDragOverTheEdgeRecordsScrollsEvery20MsAndHighlights) {
  std::vector<std::vector<String>> rows;
  for (int32_t i = 0; i < 40; ++i) rows.push_back({"n" + IntToStr(i), IntToStr(i), "c"});
  FillRows(rows);
  // Makes the focus go along with the drag, in addition to the highlight.
  View->OptionsBehavior()->SetDragFocusing(dfDragOver);
  auto* info = static_cast<TcxGridTableViewInfo*>(View->ViewInfo());
  // The row is counted among the rows laid out, from the top of the view. After scrolling, row 0
  // is another record than before.
  auto centre = [&](int32_t ARow) {
    const RECT b = info->RowsViewInfo()->DataRows(ARow)->Bounds();
    return POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
  };
  // The last fully visible row is the lower edge row. There must be more than three, so that row 1
  // used first is not an edge row itself.
  const int32_t fully = info->RowsViewInfo()->FullyVisibleCount();
  ASSERT_GT(fully, 3);
  bool accept = true;
  POINT p = centre(1);
  Controller()->DragOver(nullptr, p.x, p.y, dsDragMove, accept);
  EXPECT_EQ(Controller()->DragOverScrollDirection(), 0);
  EXPECT_EQ(Controller()->DragHighlightedRecord(), View->ViewData()->GetRecord(1));
  EXPECT_EQ(Controller()->FocusedRecordIndex(), 1) << "focus follows the drag";
  p = centre(fully - 1);
  Controller()->DragOver(nullptr, p.x, p.y, dsDragMove, accept);
  EXPECT_EQ(Controller()->DragOverScrollDirection(), 4);
  // No step at 19 ms, the first at 20 and two more in the next 40, which puts record 3 on top.
  Advance(19);
  EXPECT_EQ(Controller()->TopRecordIndex(), 0);
  Advance(1);
  EXPECT_EQ(Controller()->TopRecordIndex(), 1);
  Advance(40);
  EXPECT_EQ(Controller()->TopRecordIndex(), 3);
  // Row 0 is the upper edge row, now showing record 3. Dragging over it turns the direction round,
  // and one interval brings the top back to 2.
  p = centre(0);
  Controller()->DragOver(nullptr, p.x, p.y, dsDragMove, accept);
  EXPECT_EQ(Controller()->DragOverScrollDirection(), 3);
  Advance(20);
  EXPECT_EQ(Controller()->TopRecordIndex(), 2);
  // Leaving stops the scrolling and takes the highlight away.
  Controller()->DragOver(nullptr, p.x, p.y, dsDragLeave, accept);
  EXPECT_EQ(Controller()->DragOverScrollDirection(), 0);
  EXPECT_EQ(Controller()->DragHighlightedRecord(), nullptr);
  Advance(100);
  EXPECT_EQ(Controller()->TopRecordIndex(), 2);
  // Without DragScrolling the edge rows do not scroll; ending the drag clears the highlight.
  View->OptionsBehavior()->SetDragScrolling(false);
  // The same row as the one that scrolled down before. The highlight still appears, so the option
  // stops the scrolling and not the whole reaction to the drag.
  p = centre(fully - 1);
  Controller()->DragOver(nullptr, p.x, p.y, dsDragMove, accept);
  EXPECT_EQ(Controller()->DragOverScrollDirection(), 0);
  EXPECT_NE(Controller()->DragHighlightedRecord(), nullptr);
  Controller()->EndDrag(nullptr, p.x, p.y);
  EXPECT_EQ(Controller()->DragHighlightedRecord(), nullptr);
}

// ---- style resolution -----------------------------------------------------------------------------------------

TEST_F(TableViewTest, HeaderFooterAndGroupStylesResolveFromColumnToViewToPainter) {
  auto* repository = New<TcxStyleRepository>(Form);
  // Makes a style with just a colour in the repository, so that each source can be told by the
  // colour it gives.
  auto colour = [&](TColor AColor) {
    auto* style = static_cast<TcxStyle*>(repository->CreateStyle(TcxStyle::StaticClass()));
    style->SetColor(AColor);
    return style;
  };
  TcxGridColumn* column = View->Columns(0);
  TcxGridTableViewStyles* styles = View->Styles();
  TcxCustomLookAndFeelPainterClass painter = View->LookAndFeelPainter();
  // Resolves afresh on each call. The test adds the sources from the weakest to the strongest and
  // leaves the earlier ones set, so each new colour proves that it beats those before it.
  auto header = [&] {
    TcxViewParamsRec params;
    column->Styles()->ResolveHeaderParams(params);
    return params.Color;
  };
  EXPECT_EQ(header(), painter->DefaultHeaderColor());
  styles->SetHeader(colour(clRed));
  EXPECT_EQ(header(), clRed) << "the view's slot";
  // Kept in a variable that the handler captures by reference; it must stay alive as long as the
  // handler can be called.
  TcxStyle* viewEvent = colour(clGreen);
  styles->SetOnGetHeaderStyle(TcxGridGetHeaderStyleEvent([&](TcxGridTableView*, TcxGridColumn*, TcxStyle*& AStyle) { AStyle = viewEvent; }));
  EXPECT_EQ(header(), clGreen) << "the view's event before its slot";
  column->Styles()->SetHeader(colour(clBlue));
  EXPECT_EQ(header(), clBlue) << "the column's slot before the view's";
  TcxStyle* columnEvent = colour(clYellow);
  column->Styles()->OnGetHeaderStyle = TcxGridGetHeaderStyleEvent([&](TcxGridTableView*, TcxGridColumn*, TcxStyle*& AStyle) { AStyle = columnEvent; });
  EXPECT_EQ(header(), clYellow) << "the column's event first";

  // Footers: the Ex event sees the level and may replace the plain event's style.
  std::vector<int32_t> levels;
  TcxStyle* footerStyle = colour(clAqua);
  styles->SetOnGetFooterStyleEx(TcxGridGetFooterStyleExEvent(
      [&](TcxGridTableView*, TcxCustomGridRow*, TcxGridColumn*, int32_t ALevel, TcxStyle*& AStyle) {
        levels.push_back(ALevel);
        AStyle = footerStyle;
      }));
  TcxViewParamsRec footer;
  // No row is given, only the level 2, which the handler has to receive unchanged.
  column->Styles()->ResolveFooterParams(nullptr, 2, footer);
  EXPECT_EQ(footer.Color, clAqua);
  EXPECT_EQ(levels, std::vector<int32_t>{2});

  // Group rows: standard colours, or the Office11 ones.
  FillRows(kRows);
  View->Columns(2)->SetGroupIndex(0);
  TcxCustomGridRecord* group = View->ViewData()->GetRecord(0);
  ASSERT_NE(dynamic_cast<TcxGridGroupRow*>(group), nullptr);
  TcxViewParamsRec params;
  styles->GetRecordContentParams(group, nullptr, params);
  EXPECT_EQ(params.Color, painter->DefaultGroupColor());
  // The same record and the same parameter object again: only the option has changed, so the
  // difference comes from the group row style.
  View->OptionsView()->SetGroupRowStyle(grsOffice11);
  styles->GetRecordContentParams(group, nullptr, params);
  EXPECT_EQ(params.Color, clWindow);
  EXPECT_EQ(params.TextColor, Office11GroupTextColor());
  // Asks for the group's own parameters, which carry the Office11 background, while the row's
  // content above is painted in the window colour.
  styles->ResolveGroupParams(nullptr, 0, params);
  EXPECT_EQ(params.Color, Office11GroupBackgroundColor());
}

// ---- best fit ----------------------------------------------------------------------------------------------------

TEST_F(TableViewTest, BestFitMeasuresTheRecordsInRangeAndRespectsTheCap) {
  std::vector<std::vector<String>> rows;
  for (int32_t i = 0; i < 40; ++i) rows.push_back({"ab", "1", "x"});
  // One long text in record 2, so whether it lies in the measured range shows at once in the
  // width.
  rows[2][0] = "a much longer name than the others";
  FillRows(rows);
  TcxGridColumn* name = View->Columns(0);
  name->SetPropertiesClass(TcxTextEditProperties::StaticClass());
  // No limit is set yet, so the records are all measured and the long text decides.
  const int32_t all = name->GetBestFitWidth();
  TcxCanvas* canvas = View->ViewInfo()->Canvas();
  EXPECT_GT(all, canvas->TextWidth("a much longer name than the others")) << "the longest text with its frame";

  // Ten records from the top record: the long one lies before them.
  View->OptionsBehavior()->SetBestFitMaxRecordCount(10);
  // Ten records from record 5 are records 5 to 14. The long one at 2 is outside, so the width is
  // that of "ab" with its frame.
  Controller()->SetTopRecordIndex(5);
  ASSERT_EQ(Controller()->TopRecordIndex(), 5);
  const int32_t shortOnes = name->GetBestFitWidth();
  EXPECT_LT(shortOnes, all);
  EXPECT_GT(shortOnes, canvas->TextWidth("ab"));
  Controller()->SetTopRecordIndex(0);
  EXPECT_EQ(name->GetBestFitWidth(), all) << "records 0..9 hold the long one";

  // The cap wins over the measured width, both when asked for and when applied. A cap of 0 means
  // none, as the return to the full width shows below.
  name->SetBestFitMaxWidth(40);
  EXPECT_EQ(name->GetBestFitWidth(), 40);
  name->ApplyBestFit();
  EXPECT_EQ(name->Width(), 40);
  name->SetBestFitMaxWidth(0);
  View->ApplyBestFit();
  EXPECT_EQ(name->Width(), all) << "the view fits every visible column";
  EXPECT_NE(name->EditStyle(), nullptr) << "the cells that show the column keep its edit style";

  // The kept view data serves cells of the current properties; other properties get a new one each time.
  bool isNew = true;
  // Starts as true so that the false afterwards is known to have been written by the call: the
  // column handed out the view data it keeps.
  TcxCustomEditViewData* kept = name->GetCellEditViewData(name->GetProperties(), isNew);
  ASSERT_NE(kept, nullptr);
  EXPECT_FALSE(isNew);
  EXPECT_EQ(name->GetCellEditViewData(name->GetProperties(), isNew), kept);
  // With isNew false the release leaves the kept view data alone, and the edit style is still
  // there. Data made for the caller would have to be given back with true.
  name->ReleaseCellEditViewData(kept, isNew);
  EXPECT_NE(name->EditStyle(), nullptr);
  name->SetPropertiesClass(TcxTextEditProperties::StaticClass());
  // Takes the properties away again after the class was set anew. The cells must not go on with
  // the old properties object, so they are compared with the column's present one.
  name->SetPropertiesClass(nullptr);
  Idle();
  auto* info = static_cast<TcxGridTableViewInfo*>(View->ViewInfo());
  TcxGridDataCellViewInfo* cell = info->RowsViewInfo()->DataRows(0)->Cells(0);
  EXPECT_EQ(cell->Properties(), name->GetProperties()) << "the cells follow the column's current properties";
  // The two exist together or not at all; a style left over without properties would belong to an
  // editor that is no longer there.
  EXPECT_EQ(name->EditStyle() != nullptr, name->GetProperties() != nullptr);
}

// ---- in-place editing -------------------------------------------------------------------------------------------

TEST_F(TableViewTest, DelayedEditorDisplayWaitsForTheDoubleClickTimeAndAPressCancelsIt) {
  FillRows(kRows);
  TcxGridColumn* name = View->Columns(0);
  // The properties class decides which editor the column opens, here the text editor.
  name->SetPropertiesClass(TcxTextEditProperties::StaticClass());
  // Editors open only in a grid that holds the keyboard.
  View->Site()->SetFocus();
  Controller()->SetFocusedRecordIndex(1);
  TcxGridEditingController* editing = Controller()->EditingController();
  // The delay is the system's double-click time, so the waits are worked out from it: first 10 ms
  // short of it, then 20 more, which is 10 past it.
  const uint32_t wait = GetDoubleClickTime();
  editing->StartEditShowingTimer(name);
  Advance(wait - 10);
  EXPECT_FALSE(name->Editing()) << "not before the double-click time";
  EXPECT_TRUE(editing->IsEditShowingPending());
  Advance(20);
  EXPECT_TRUE(name->Editing());
  EXPECT_FALSE(editing->IsEditShowingPending()) << "the timer goes once it fired";
  // Closed without taking over a value, so the next part starts with no editor open.
  editing->HideEdit(false);

  editing->StartEditShowingTimer(name);
  // The point is outside the view and hits no cell. The press itself is what cancels the timer,
  // not what lies under it.
  Controller()->MouseDown(mbLeft, {ssLeft}, -100, -100);
  Advance(wait + 10);
  EXPECT_FALSE(name->Editing()) << "a press in the view cancels the pending display";

  editing->StartEditShowingTimer(name);
  // The timer refers to the column. It has to be dropped with it; the wait that follows would
  // otherwise run the timer on a destroyed object.
  name->Free();
  EXPECT_FALSE(editing->IsEditShowingPending()) << "a removed item takes its pending display with it";
  Advance(wait + 10);
}

TEST_F(TableViewTest, EditingStartsPostsAndCancels) {
  FillRows(kRows);
  TcxGridColumn* name = View->Columns(0);
  name->SetPropertiesClass(TcxTextEditProperties::StaticClass());
  // Both handlers write to one list, so their order can be checked: permission is asked first, and
  // the editor is prepared after it.
  std::vector<std::string> events;
  View->SetOnEditing(TcxGridEditingEvent([&](TcxCustomGridTableView*, TcxCustomGridTableItem* AItem, bool& AAllow) {
    events.push_back("editing " + AItem->Caption());
    AAllow = true;
  }));
  View->SetOnInitEdit(TcxGridInitEditEvent([&](TcxCustomGridTableView*, TcxCustomGridTableItem*, TObject*) {
    events.push_back("init");
  }));
  View->Site()->SetFocus();
  Controller()->SetFocusedRecordIndex(1);
  // SetEditing asks the view's OnEditing, takes an editor from the pool, fills it with the focused
  // record's value, calls OnInitEdit and puts the editor on the site.
  name->SetEditing(true);
  ASSERT_TRUE(name->Editing());
  TcxCustomEdit* edit = Controller()->EditingController()->Edit();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->Parent(), View->Site());
  EXPECT_EQ(edit->EditValue().AsString(), "alpha");
  EXPECT_EQ(events, (std::vector<std::string>{"editing Name", "init"}));

  edit->SetEditValue(Variant(String("omega")));
  // A value set from code does not count as typed by the user. The flag says that it does, since
  // an unmodified editor has nothing to hand over.
  edit->SetModifiedAfterEnter(true);
  // True hands the value over to the data controller while closing the editor; Post then finishes
  // the record's edit. With false, further down, the editor's value is thrown away.
  Controller()->EditingController()->HideEdit(true);
  EXPECT_FALSE(name->Editing());
  EXPECT_EQ(edit->Parent(), nullptr) << "the editor goes back to the pool";
  View->DataController()->Post();
  EXPECT_EQ(View->DataController()->GetValue(1, 0).AsString(), "omega");

  name->SetEditing(true);
  // The pool gives back the same object, so whatever was left in the editor from the first use has
  // to be replaced on opening.
  ASSERT_EQ(Controller()->EditingController()->Edit(), edit) << "the same pooled editor";
  edit->SetEditValue(Variant(String("never")));
  edit->SetModifiedAfterEnter(true);
  Controller()->EditingController()->HideEdit(false);
  EXPECT_EQ(View->DataController()->GetValue(1, 0).AsString(), "omega") << "cancelled: nothing written";

  // The column's own option forbids editing, even though the view's handler would still allow it.
  name->Options()->SetEditing(false);
  name->SetEditing(true);
  EXPECT_FALSE(name->Editing()) << "an item that may not edit";
}


// ---- layout and painting -------------------------------------------------------------------------------------------

TEST_F(TableViewTest, TheHeaderAndTheRowsAreLaidOutAndPaintedThroughTheLookAndFeelPainter) {
  // Without the group-by box the header begins at y = 0, which the row positions below rely on.
  View->OptionsView()->SetGroupByBox(false);
  FillRows(kRows);
  auto* info = static_cast<TcxGridTableViewInfo*>(View->ViewInfo());
  TcxGridHeaderViewInfo* header = info->HeaderViewInfo();
  TcxGridRowsViewInfo* rows = info->RowsViewInfo();
  ASSERT_EQ(header->Count(), 3);
  const int32_t width = View->Columns(0)->Width();
  const int32_t headerHeight = header->Height();
  // The header: "Qq" of the header font plus 4 plus both frame lines; cells side by side, each a column wide.
  EXPECT_EQ(headerHeight, header->CalculateItemHeight());
  std::vector<RECT> headerRects, rowRects;
  for (int32_t i = 0; i < 3; ++i) headerRects.push_back(header->Items(i)->Bounds());
  EXPECT_EQ(headerRects[0].left, 0);
  // A cell starts where the one before it ends, less the overlap by which neighbouring frames
  // share a line.
  for (int32_t i = 1; i < 3; ++i) EXPECT_EQ(headerRects[i].left, headerRects[i - 1].right - header->Items(i)->Overlap());
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(header->Items(i)->RealWidth(), width);
  // The rows: one per record under the header, the text height plus 4 plus the horizontal grid line.
  ASSERT_EQ(rows->Count(), 4);
  // The font height plus 4, plus 1 for the grid line at the bottom.
  EXPECT_EQ(rows->DataRowHeight(), info->GetFontHeight(rows->DataRows(0)->Cells(0)->Params().Font) + 4 + 1);
  for (int32_t r = 0; r < 4; ++r) {
    const RECT b = rows->Items(r)->Bounds();
    // With a header of 19 and rows of 18 the tops are at 19, 37, 55 and 73. Each row is as wide as
    // the columns together, 3 * 64 = 192.
    EXPECT_EQ(b.top, headerHeight + r * rows->DataRowHeight()) << r;
    EXPECT_EQ(b.right - b.left, 3 * width) << r;
    rowRects.push_back(b);
    // Each visible record points back at its row.
    EXPECT_EQ(View->ViewData()->GetRecord(r)->ViewInfo(), rows->Items(r)) << r;
  }
  EXPECT_EQ(rows->DataRows(1)->Cells(2)->Text(), String("Oslo"));
  EXPECT_EQ(rows->DataRows(1)->Cells(2)->Bounds().left, 2 * width);
  // Pinned figures of the headless test font and the program's look-and-feel.
  EXPECT_EQ(width, 64);
  EXPECT_EQ(headerHeight, 19);
  EXPECT_EQ(rows->DataRowHeight(), 18);

  // Hit tests: a header cell, a data cell.
  TcxCustomGridHitTest* hit = info->GetHitTest(POINT{width + 5, 5});
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->GetHitTestCode(), htColumnHeader);
  EXPECT_EQ(static_cast<TcxGridColumnHeaderHitTest*>(hit)->Column(), View->Columns(1));
  // With columns of 64, x = 133 is 5 pixels into the third one, and y is 3 pixels into the second
  // row.
  hit = info->GetHitTest(POINT{2 * width + 5, rowRects[1].top + 3});
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->GetHitTestCode(), htCell);
  EXPECT_EQ(static_cast<TcxGridRecordCellHitTest*>(hit)->Item(), View->Columns(2));

  HWND site = View->Site()->Handle();
  // The site is painted before pixels are read; otherwise they would show whatever was there
  // earlier.
  UpdateWindow(site);
  Idle();
  TcxCustomLookAndFeelPainterClass painter = View->LookAndFeelPainter();
  // Inside a header cell, away from its caption: the header colour; a frame line at the cell's bottom.
  EXPECT_EQ(headless::Pixel(site, width - 6, headerHeight / 2), Rgb(painter->DefaultHeaderColor()));
  // A data cell away from its text: the content colour; its right and bottom edges: the grid line colour.
  EXPECT_EQ(headless::Pixel(site, width - 6, rowRects[2].top + 3), Rgb(clWindow));
  // The grid lines are inside the cell: the right one is on its last column of pixels, 63, and the
  // bottom one on the row's last line.
  EXPECT_EQ(headless::Pixel(site, width - 1, rowRects[2].top + 3), Rgb(info->GetGridLineColor()));
  EXPECT_EQ(headless::Pixel(site, 10, rowRects[2].bottom - 1), Rgb(info->GetGridLineColor()));
  // Some of the caption and of the cell text is drawn in the text colours.
  EXPECT_GT(DarkPixels(site, RECT{2, 2, 30, headerHeight - 2}), 5) << "\"Name\"";
  // The area is taken one pixel inside the row, so the grid lines are left out and the dark pixels
  // come from the text.
  EXPECT_GT(DarkPixels(site, RECT{2, rowRects[1].top + 1, 30, rowRects[1].bottom - 1}), 5) << "\"alpha\"";
  // Right of the columns and below the rows: the view's background.
  EXPECT_EQ(headless::Pixel(site, 3 * width + 20, rowRects[3].bottom + 20), Rgb(painter->DefaultContentColor()));
  EXPECT_TRUE(headless::SavePng(site, ArtifactPath("table-view-header-and-rows.png").c_str()));
}

}  // namespace
}  // namespace grid_test

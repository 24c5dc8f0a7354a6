// The filter arrows of the program's grids on the real X server, every action a click or a key through
// XTEST: on the backup page, the validation page and each of the restore page's three columns the arrow
// opens its drop-down, a value chosen there filters the list, and "(Выбор...)" opens the custom filter
// dialog, whose value filters too. A run started while the filter hides files it takes (or the backup a
// restore takes them from) asks first, saying how many files it takes and which of them the filter hides:
// "Да" runs them all, hidden ones too, "Нет" runs nothing. The session's end while the question waits ends
// the program, with no run. A picture of every drop-down, dialog and question goes to the artifacts folder.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "X11AppSession.h"
#include "app/dmMain.h"
#include "datasets/pZAZDataSet.h"
#include "forms/StdCtrls.h"
#include "rtl/MainLoop.h"
#include "ui/editors/cxButtons.h"
#include "ui/editors/cxTextEdit.h"
#include "ui/grid/cxFilterDialog.h"
#include "ui/grid/cxGridCustomTableController.h"
#include "ui/grid/cxGridFilterPopup.h"
#include "ui/grid/cxGridTableHeaders.h"

namespace apptest {
namespace {

// Drives the real program through lists of steps, each pairing a condition on the program's state
// with the action due once it holds. The conditions read the grids, drop-downs, dialogs and
// message boxes directly, while the actions aim real clicks and keys at screen points worked out
// from those same objects. Steps depend on what earlier ones left behind: the restore page has a
// backup to show only because the first question was answered "Да". What the steps see is kept in
// locals of the test and compared after Run returns.
class FilterArrows : public X11AppSession {
protected:
  // Lays down the data before a test builds its steps: three databases in one folder, an empty
  // folder for backups, and a project row that ties the two together. Without a display name,
  // unset or empty, the test is skipped rather than failed. ASSERT_TRUE leaves SetUp at once, so
  // nothing is written when the session did not start.
  void SetUp() override {
    const char* display = std::getenv("VORN_X11_DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X server for the tests (VORN_X11_DISPLAY is not set)";
    ASSERT_TRUE(StartSession(display));
    Databases = Root.File("dbs");
    Backups = Root.File("bk");
    ForceDirectories(Databases);
    ForceDirectories(Backups);
    // The later numbers follow from these three names: 3 rows on the backup page, and 2 hidden
    // whenever a filter leaves one database in view.
    for (const char* name : {"alpha.gdb", "beta.gdb", "gamma.gdb"}) MakeSampleDatabase(Databases + "/" + name, 5);
    ExecOwn("UPDATE OPTIONS SET EXTENSION = '*.gdb'");
    // The project's name is the value the restore page's project column is expected to offer in
    // its drop-down, so the two texts must stay the same.
    ExecOwn("INSERT INTO PROJECTS (ID, NAME, RSFOLDER, BKFOLDER, ISREMOTE, OPTIONSDB) VALUES (GEN_ID(PROJECTS_ID, 1), "
            "'Склад', '" + Databases + "', '" + Backups + "', 'F', 'user_name=SYSDBA')");
  }

  static TcxCustomGridTableController* ControllerOf(TcxGridDBColumn* column) {
    // The cast is unchecked: it holds only for columns whose view has a table controller, as those
    // of the grids used here do.
    return static_cast<TcxCustomGridTableController*>(column->GridView()->Controller());
  }
  // The arrow in the column's header, clicked at its middle.
  void ClickArrow(TcxGridDBColumn* column) {
    // The arrow is found through the view's layout objects, not by a fixed offset, so the click
    // follows the column's width and position. A header that is not this column's, or has no
    // filter button, is passed over.
    auto* info = static_cast<TcxGridTableViewInfo*>(column->GridView()->ViewInfo());
    TcxGridHeaderViewInfo* header = info->HeaderViewInfo();
    for (int32_t i = 0; i < header->Count(); ++i) {
      if (header->Items(i)->Column() != column || !header->Items(i)->FilterButton()) continue;
      const RECT r = header->Items(i)->FilterButton()->Bounds();
      // The middle of the button in the grid site's own coordinates, turned into a screen point
      // because the click is made on the screen: edges 80 and 96 give x = 88.
      Click(column->GridView()->Site()->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}));
      peer_->Sync();
      return;
    }
    // This records a failure but does not stop the step list, so the step that waits for the
    // drop-down is the next to notice.
    ADD_FAILURE() << "no filter arrow in the header of " << column->Caption();
  }
  // The lines of the column's drop-down while it shows (none while it does not).
  static std::vector<String> DropDownLines(TcxGridDBColumn* column) {
    std::vector<String> lines;
    TcxCustomGridTableController* controller = ControllerOf(column);
    // An absent popup and a hidden one give the same empty list, so callers can use this as a
    // waiting condition. HasFilterPopup comes first, so the popup is not touched unless there is
    // one.
    if (!controller->HasFilterPopup() || !controller->FilterPopup()->Visible()) return lines;
    TStrings* items = controller->FilterPopup()->ListBox()->Items();
    for (int32_t i = 0; i < items->Count(); ++i) lines.push_back(items->Strings(i));
    return lines;
  }
  static bool DropDownShows(TcxGridDBColumn* column, const String& line) {
    const std::vector<String> lines = DropDownLines(column);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  void ClickLine(TcxGridDBColumn* column, const String& line) {
    const std::vector<String> lines = DropDownLines(column);
    // DropDownLines copies every item in order, so a position in `lines` is also the item's index
    // in the list box. With equal lines the first is taken.
    const auto at = std::find(lines.begin(), lines.end(), line);
    if (at == lines.end()) {
      ADD_FAILURE() << "no line " << line << " in the drop-down of " << column->Caption();
      return;
    }
    TcxCustomInnerListBox* inner = ControllerOf(column)->FilterPopup()->ListBox()->InnerListBox();
    const RECT r = inner->ItemRect(static_cast<int32_t>(at - lines.begin()));
    // Five pixels in from the left edge and halfway down the item, so the point depends on neither
    // the text's length nor the list's width.
    Click(inner->ClientToScreen(POINT{r.left + 5, (r.top + r.bottom) / 2}));
    peer_->Sync();
  }
  // The custom filter dialog once it shows with its value field.
  static TcxFilterDialog* FilterDialog() {
    auto* d = dynamic_cast<TcxFilterDialog*>(::Screen->ActiveForm());
    // The checks run left to right, so Handle() is asked only of an edit that already has a
    // window. Until the last one holds the result is null, and a step waiting for non-null does
    // not click or type too early.
    return d && d->Edit1 && d->Edit1->HandleAllocated() && IsWindowVisible(d->Edit1->Handle()) ? d : nullptr;
  }
  // Both halves matter: the dialog is no longer the active form, and the main window is on top
  // again, so that the next click lands on it.
  static bool DialogGone() { return !dynamic_cast<TcxFilterDialog*>(::Screen->ActiveForm()) && Top() == fmMain->Handle(); }
  static String FilterValueTyped() {
    // Gives an empty string both without a dialog and when its value field is not a text edit.
    // Steps compare this with the full text typed, so OK is clicked only after the last character
    // has arrived.
    TcxFilterDialog* d = FilterDialog();
    auto* edit = d ? dynamic_cast<TcxCustomTextEdit*>(d->Edit1) : nullptr;
    return edit ? edit->Text() : String();
  }
  // The dialog's value replaced as a user does it: a click into it, Home, Shift+End, the new text.
  void RetypeFilterValue(const char* text) {
    // The dialog is used without a null check, so call this only from a step whose condition has
    // found FilterDialog().
    Click(CentreOf(FilterDialog()->Edit1));
    Tap(XkHome);
    peer_->Key(XkShift, true);
    // Home followed by Shift+End selects the whole old value, and the typed text then replaces it.
    // Shift is let go before typing, or the letters would be typed with it held.
    Tap(XkEnd);
    peer_->Key(XkShift, false);
    peer_->Type(text);
    peer_->Sync();
  }
  // The question of the message box that is up ("" when none is).
  static String Question() {
    TCustomForm* box = ::Screen->ActiveForm();
    // The main window is ruled out, so a form is taken for a message box only when it is another
    // one with a label called "Message". The empty result serves as "no question", both when
    // waiting for one and when waiting for it to go.
    auto* label = box && box != fmMain ? dynamic_cast<TLabel*>(box->FindComponent("Message")) : nullptr;
    return label ? label->Caption() : String();
  }
  static String StripHotkey(String caption) {
    // Drops every '&', the mark of a button's hotkey, so that a caption such as "&Да" compares
    // equal to "Да".
    caption.erase(std::remove(caption.begin(), caption.end(), '&'), caption.end());
    return caption;
  }
  void ClickAnswer(const char* caption) {
    TCustomForm* box = ::Screen->ActiveForm();
    // With no active form the loop does not run at all, and the call ends in the failure below.
    // The first button whose caption matches is clicked and the search stops there.
    for (int32_t i = 0; box && i < box->ComponentCount(); ++i)
      if (auto* button = dynamic_cast<TButton*>(box->Components(i)); button && StripHotkey(button->Caption()) == caption) {
        Click(CentreOf(button));
        peer_->Sync();
        return;
      }
    ADD_FAILURE() << "no button " << caption << " in the question";
  }
  // The steps that open the column's drop-down, picture it and cancel the custom filter dialog opened from
  // it.
  // The column is the main window's member (the window is made once the program runs).
  using Column = TcxGridDBColumn* TfmMain::*;
  // The arrow must be clicked by the step before these two, and the caller adds the step that
  // waits for the dialog to go. The lambdas hold `column` and `picture` by value because they run
  // after this function has returned; `picture` is a bare pointer, so it has to be a literal or
  // outlive the run. fmMain is read only when a step runs, not while the list is built.
  std::vector<Step> CustomDialogCancelled(Column column, const char* picture) {
    return {{"the drop-down for the dialog", [=] { return DropDownShows(fmMain->*column, "(Выбор...)"); },
             [=, this] { ClickLine(fmMain->*column, "(Выбор...)"); }},
            {"the custom filter dialog", [] { return FilterDialog() != nullptr; },
             [=, this] {
               Shot(picture);
               Click(CentreOf(FilterDialog()->btnCancel));
               peer_->Sync();
             }}};
  }
  std::vector<String> BackupFiles() const {
    std::vector<String> names;
    std::error_code ec;
    // An error, such as a missing folder, ends the walk without throwing and leaves the names
    // found so far. The search goes into subfolders because a run puts its files in a folder of
    // its own beneath `Backups`.
    for (std::filesystem::recursive_directory_iterator e(Backups.c_str(), ec), end; !ec && e != end; e.increment(ec))
      if (e->path().extension() == ".gbk") names.push_back(e->path().filename().string());
    // Directory order is unspecified, so the names are sorted to compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Set in SetUp under the session's root; the tests look into `Backups` to see what a run really
  // wrote.
  String Databases, Backups;
};

// One long run, because each page builds on the one before: the backup page's files feed the
// restore page, and the file filter is carried over to the validation page. The lambdas capture
// the locals by reference, which is sound because Run is called within this function.
TEST_F(FilterArrows, EachArrowOpensItsDropDownAValueOrTheCustomDialogFiltersAndARunSaysWhatItTakes) {
  std::vector<String> backupLines, projectLines, dateLines;
  String backupQuestion, validationQuestion, restoreQuestion, hiddenBackupDate;
  // The starting values of each compared pair differ (-1 against -2, and 0 against -1), so the
  // "Нет" checks fail if their steps were never reached instead of passing on equal defaults.
  int32_t before = 0, beforeValidation = -1, afterNo = -2, afterRestoreNo = -1;
  std::vector<String> backedUp;
  std::vector<Step> steps = {
      {"login shown", [] { return fmLogin && fmLogin->Visible() && Top() == fmLogin->Handle(); }, [&] { Tap(XkReturn); }},
      {"main window", [] { return fmMain->Visible() && !fmLogin->Visible() && Top() == fmMain->Handle(); },
       [&] { Tap(XkF5); }},
      {"backup page", [] { return fmMain->VisiblePage() == mpBackup && Rows(fmMain->gDbFilesTfilename) == 3; }, [] {}},
      CheckRow(false, "beta.gdb"),
      CheckRow(false, "gamma.gdb"),
      {"rows checked", [] { return Checked("beta.gdb") && Checked("gamma.gdb"); },
       [&] { ClickArrow(fmMain->gDbFilesTfilename); }},
      {"the backup page's drop-down", [] { return DropDownShows(fmMain->gDbFilesTfilename, "alpha.gdb"); },
       [&] {
         // Read before the click on a line, since the drop-down's lines are available only while
         // it shows.
         backupLines = DropDownLines(fmMain->gDbFilesTfilename);
         Shot("x11-filter-backup-drop-down.png");
         // alpha.gdb is the one row left unchecked, so this filter hides both checked files, and
         // the question has to count 2 taken and 2 hidden.
         ClickLine(fmMain->gDbFilesTfilename, "alpha.gdb");
       }},
      {"the backup page's list filtered",
       [] { return Rows(fmMain->gDbFilesTfilename) == 1 && RowOf(fmMain->gDbFilesTfilename, "alpha.gdb") == 0; },
       [&] {
         Shot("x11-filter-backup-filtered.png");
         ClickArrow(fmMain->gDbFilesTfilename);
       }},
  };
  // The helper returns a vector, which cannot be placed inside a braced list, so the steps are
  // joined from several pieces, in order.
  for (Step& s : CustomDialogCancelled(&TfmMain::gDbFilesTfilename, "x11-filter-backup-dialog.png")) steps.push_back(s);
  std::vector<Step> more = {
      {"the dialog closed", [] { return DialogGone() && Rows(fmMain->gDbFilesTfilename) == 1; },
       [&] {
         // Counted before the click, as RunEnded later compares the report with this number; taken
         // afterwards it could already include lines of the run.
         before = ReportLines();
         Click(CentreOf(fmMain->btBackupSel));
       }},
      {"the backup's question", [] { return !Question().empty(); },
       [&] {
         backupQuestion = Question();
         Shot("x11-filter-backup-question.png");
         ClickAnswer("Да");
       }},
      {"the backup ended", [&] { return RunEnded(before); },
       [&] {
         backedUp = BackupFiles();
         Tap(XkF7);
       }},
      // The validation page shows the same list (filled anew, unchecked) through the same grid, filtered still.
      {"validation page",
       [] {
         // Backup and validation share mpBackup, so the page value alone cannot tell them apart;
         // the validation button's visibility does. One row shows that the alpha.gdb filter is
         // still on.
         return fmMain->VisiblePage() == mpBackup && fmMain->btValidateFull->Visible() && Rows(fmMain->gDbFilesTfilename) == 1;
       },
       [&] { ClickArrow(fmMain->gDbFilesTfilename); }},
      {"the validation page's drop-down", [] { return DropDownShows(fmMain->gDbFilesTfilename, "beta.gdb"); },
       [&] { ClickLine(fmMain->gDbFilesTfilename, "beta.gdb"); }},
      {"the validation page's list filtered",
       [] { return Rows(fmMain->gDbFilesTfilename) == 1 && RowOf(fmMain->gDbFilesTfilename, "beta.gdb") == 0; },
       [&] { ClickArrow(fmMain->gDbFilesTfilename); }},
      {"the drop-down for the dialog", [] { return DropDownShows(fmMain->gDbFilesTfilename, "(Выбор...)"); },
       [&] { ClickLine(fmMain->gDbFilesTfilename, "(Выбор...)"); }},
      {"the validation page's custom filter dialog", [] { return FilterDialog() != nullptr; },
       [&] {
         // It shows the column's condition ("равно", the value chosen in the drop-down).
         Shot("x11-filter-validation-dialog.png");
         // Replaces beta.gdb, so gamma.gdb alone stays in view and the question should name the
         // other two of the 3 databases as hidden.
         RetypeFilterValue("gamma.gdb");
       }},
      {"the dialog's value typed", [] { return FilterValueTyped() == "gamma.gdb"; },
       [&] { Click(CentreOf(FilterDialog()->btnOK)); }},
      {"the validation page's list filtered by the dialog",
       [] { return DialogGone() && Rows(fmMain->gDbFilesTfilename) == 1 && RowOf(fmMain->gDbFilesTfilename, "gamma.gdb") == 0; },
       [&] {
         Shot("x11-filter-validation-filtered.png");
         beforeValidation = ReportLines();
         Click(CentreOf(fmMain->btValidateFull));
       }},
      {"the validation's question", [] { return !Question().empty(); },
       [&] {
         validationQuestion = Question();
         ClickAnswer("Нет");
       }},
      {"no validation", [] { return Question().empty() && Top() == fmMain->Handle() && !fmMain->Module()->Running(); },
       [&] {
         // Counted only once the question is gone, the main window is on top and nothing is
         // running; an equal count then means that no run wrote to the report.
         afterNo = ReportLines();
         Tap(XkF6);
       }},
      {"restore page",
       [] {
         // The one backup and its two files are those made by the run answered "Да", so a failure
         // there shows up here as well.
         return fmMain->VisiblePage() == mpRestore && Rows(fmMain->gBackupTNAME) == 1 && Rows(fmMain->gBkFilesTfilename) == 2;
       },
       [&] { ClickArrow(fmMain->gBackupTNAME); }},
      {"the project column's drop-down", [] { return DropDownShows(fmMain->gBackupTNAME, "Склад"); },
       [&] {
         projectLines = DropDownLines(fmMain->gBackupTNAME);
         Shot("x11-filter-restore-project-drop-down.png");
         // The only backup belongs to this project, so the row count stays 1 with the filter on;
         // the next step therefore also asks the filter itself whether it is filtering.
         ClickLine(fmMain->gBackupTNAME, "Склад");
       }},
      {"the backups filtered by project",
       [] { return fmMain->gBackupT->DataController()->Filter()->IsFiltering() && Rows(fmMain->gBackupTNAME) == 1; },
       [&] { ClickArrow(fmMain->gBackupTBKDATE); }},
      {"the date column's drop-down", [] { return DropDownLines(fmMain->gBackupTBKDATE).size() == 3; },
       [&] {
         dateLines = DropDownLines(fmMain->gBackupTBKDATE);
         Shot("x11-filter-restore-date-drop-down.png");
         // The date depends on when the backup ran, so it is not spelled out: the drop-down has
         // two fixed lines and one date, and back() is that date.
         ClickLine(fmMain->gBackupTBKDATE, dateLines.back());
       }},
      {"the backups filtered by date",
       [] { return fmMain->gBackupTBKDATE->Filtered() && Rows(fmMain->gBackupTBKDATE) == 1; },
       [&] { ClickArrow(fmMain->gBackupTBKDATE); }},
  };
  for (Step& s : more) steps.push_back(s);
  for (Step& s : CustomDialogCancelled(&TfmMain::gBackupTBKDATE, "x11-filter-restore-date-dialog.png")) steps.push_back(s);
  steps.push_back({"the date's dialog closed", [] { return DialogGone(); },
                   [&] { ClickArrow(fmMain->gBackupTNAME); }});
  steps.push_back({"the project's drop-down for the dialog", [] { return DropDownShows(fmMain->gBackupTNAME, "(Выбор...)"); },
                   [&] { ClickLine(fmMain->gBackupTNAME, "(Выбор...)"); }});
  steps.push_back({"the project column's custom filter dialog", [] { return FilterDialog() != nullptr; },
                   [&] {
                     Shot("x11-filter-restore-project-dialog.png");
                     // No project has this name, so the only backup disappears from view while it
                     // stays the current one, which is the case the restore's question must
                     // report.
                     RetypeFilterValue("zzz");
                   }});
  steps.push_back({"the project's value typed", [] { return FilterValueTyped() == "zzz"; },
                   [&] { Click(CentreOf(FilterDialog()->btnOK)); }});
  // No backup is shown; the list of files is still the current backup's.
  steps.push_back({"no backup shown",
                   [] { return DialogGone() && Rows(fmMain->gBackupTNAME) == 0 && Rows(fmMain->gBkFilesTfilename) == 2; },
                   [] {}});
  // Both files are checked while the file list is still whole; the filter set afterwards hides
  // gamma.gdb.gbk, giving 2 taken and 1 hidden.
  steps.push_back(CheckRow(true, "beta.gdb.gbk"));
  steps.push_back(CheckRow(true, "gamma.gdb.gbk"));
  steps.push_back({"backup files checked", [] { return Checked("beta.gdb.gbk") && Checked("gamma.gdb.gbk"); },
                   [&] { ClickArrow(fmMain->gBkFilesTfilename); }});
  steps.push_back({"the file column's drop-down", [] { return DropDownShows(fmMain->gBkFilesTfilename, "beta.gdb.gbk"); },
                   [&] {
                     Shot("x11-filter-restore-files-drop-down.png");
                     ClickLine(fmMain->gBkFilesTfilename, "beta.gdb.gbk");
                   }});
  steps.push_back({"the backup files filtered",
                   [] { return Rows(fmMain->gBkFilesTfilename) == 1 && RowOf(fmMain->gBkFilesTfilename, "beta.gdb.gbk") == 0; },
                   [&] { ClickArrow(fmMain->gBkFilesTfilename); }});
  for (Step& s : CustomDialogCancelled(&TfmMain::gBkFilesTfilename, "x11-filter-restore-files-dialog.png")) steps.push_back(s);
  steps.push_back({"the files' dialog closed", [] { return DialogGone(); },
                   [&] {
                     // The grid shows no backup at this point, so the date is read from the
                     // current record of the dataset, to be built into the expected question.
                     hiddenBackupDate = fmMain->Module()->qBackups->FieldByName("BKDATE")->AsString();
                     // Reuses the variable of the backup run. That is sound because the step that
                     // compared against the old count has already passed.
                     before = ReportLines();
                     Click(CentreOf(fmMain->btBkRes));
                   }});
  steps.push_back({"the restore's question", [] { return !Question().empty(); },
                   [&] {
                     restoreQuestion = Question();
                     Shot("x11-filter-restore-question.png");
                     ClickAnswer("Нет");
                   }});
  steps.push_back({"no restore", [] { return Question().empty() && Top() == fmMain->Handle() && !fmMain->Module()->Running(); },
                   [&] {
                     afterRestoreNo = ReportLines();
                     Tap(XkF10);
                   }});
  // A failure here does not leave the test, so the comparisons below still run and show how far
  // the steps came.
  EXPECT_EQ(Run(steps), 0);

  EXPECT_EQ(backupLines, (std::vector<String>{"(Все)", "(Выбор...)", "alpha.gdb", "beta.gdb", "gamma.gdb"}));
  EXPECT_EQ(backupQuestion,
            "Будет производиться резервирование БД: 2.\r\nФильтр списка файлов скрывает из них 2:\r\nbeta.gdb\r\ngamma.gdb\r\n"
            "Продолжить?");
  EXPECT_EQ(backedUp, (std::vector<String>{"beta.gdb.gbk", "gamma.gdb.gbk"})) << "the files the filter hid are backed up";
  EXPECT_EQ(validationQuestion,
            "Будет производиться проверка БД: 3.\r\nФильтр списка файлов скрывает из них 2:\r\nalpha.gdb\r\nbeta.gdb\r\n"
            "Продолжить?");
  EXPECT_EQ(afterNo, beforeValidation) << "\"Нет\" validated nothing";
  EXPECT_EQ(projectLines, (std::vector<String>{"(Все)", "(Выбор...)", "Склад"}));
  // The date itself is not compared, only the number of lines: "(Все)", "(Выбор...)" and one date.
  ASSERT_EQ(dateLines.size(), 3u);
  // Guards the next comparison: with an empty date, a question that left the date out would match
  // the expected text.
  EXPECT_FALSE(hiddenBackupDate.empty());
  // Two separate notices are expected together: the source backup is hidden by the backup list's
  // filter, and 1 of the 2 files by the file list's.
  EXPECT_EQ(restoreQuestion, "Будет производиться восстановление БД: 2.\r\nРезервную копию БД от " + hiddenBackupDate +
                                 ", из которой будет производиться восстановление, скрывает фильтр списка резервных копий."
                                 "\r\nФильтр списка файлов скрывает из них 1:\r\ngamma.gdb.gbk\r\nПродолжить?");
  EXPECT_EQ(afterRestoreNo, before) << "\"Нет\" restored nothing";
}

// SIGTERM (a logout) while a run's question waits: the question ends as "Нет", no run starts, and the
// program ends as its window's close ends it, with no report kept of a run that never began.
TEST_F(FilterArrows, TheSessionsEndWhileARunsQuestionWaitsEndsTheProgramWithNoRun) {
  String question;
  // Stays 0 when the last step is never reached, which is how the code after Run knows whether
  // there is a timer to remove.
  uintptr_t watchdog = 0;
  std::vector<Step> steps = {
      {"login shown", [] { return fmLogin && fmLogin->Visible() && Top() == fmLogin->Handle(); }, [&] { Tap(XkReturn); }},
      {"main window", [] { return fmMain->Visible() && !fmLogin->Visible() && Top() == fmMain->Handle(); },
       [&] { Tap(XkF5); }},
      {"backup page", [] { return fmMain->VisiblePage() == mpBackup && Rows(fmMain->gDbFilesTfilename) == 3; }, [] {}},
      CheckRow(false, "beta.gdb"),
      {"row checked", [] { return Checked("beta.gdb"); }, [&] { ClickArrow(fmMain->gDbFilesTfilename); }},
      {"the drop-down", [] { return DropDownShows(fmMain->gDbFilesTfilename, "alpha.gdb"); },
       [&] { ClickLine(fmMain->gDbFilesTfilename, "alpha.gdb"); }},
      {"the list filtered", [] { return Rows(fmMain->gDbFilesTfilename) == 1; },
       [&] { Click(CentreOf(fmMain->btBackupSel)); }},
      {"the backup's question", [] { return !Question().empty(); },
       [&] {
         // Saved before the signal is sent, as the question is gone by the time Run returns.
         question = Question();
         // A question the session's end left waiting would hold the program: ended here after a while.
         watchdog = SetMainLoopTimer(30000, [] {
           // The failure is recorded first and the program is then ended, so a hang becomes a
           // failed test instead of blocking the tests after it.
           ADD_FAILURE() << "the program did not end within 30 s of the session's end";
           Application->Terminate();
         });
         // As the session's manager sends it to the process.
         kill(getpid(), SIGTERM);
       }},
  };
  // The signal handling is handed to Run for the program under test; with SIGTERM's default action
  // the kill above would end the whole test process.
  const int code = Run(steps, [] { CatchSessionEndSignals(); });
  // A timer left running could fire during a later test, and report a failure and end the program
  // there.
  if (watchdog) KillMainLoopTimer(watchdog);
  RequestSessionEnd(0);
  EXPECT_EQ(code, 0);
  // A search from the end limited to position 0 can match only at the very start, so this compares
  // the beginning of the question: one file, the checked beta.gdb.
  EXPECT_EQ(question.rfind("Будет производиться резервирование БД: 1.", 0), 0u) << question;
  EXPECT_TRUE(BackupFiles().empty());
  std::error_code ec;
  // Stricter than the check above, which looks only for .gbk files: even an empty subfolder fails
  // here. is_empty returns false on an error, so a missing backups folder fails too.
  EXPECT_TRUE(std::filesystem::is_empty(Backups.c_str(), ec)) << "no dated folder";
  std::vector<std::string> kept;
  for (std::filesystem::recursive_directory_iterator e(StateHome.c_str(), ec), end; !ec && e != end; e.increment(ec))
    if (e->path().extension() == ".txt") kept.push_back(e->path().string());
  // The text after << is evaluated only when the check fails, that is when `kept` has an element,
  // so front() is not called on an empty vector.
  EXPECT_TRUE(kept.empty()) << "a report kept: " << kept.front();
}

}  // namespace
}  // namespace apptest

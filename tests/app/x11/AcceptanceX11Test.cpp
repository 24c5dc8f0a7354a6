// A new user's first session with the program on the real X server, every action a synthetic key or click
// through XTEST: log in, make a project over a folder of three databases (one named in Cyrillic with a
// space), back them all up, look at the backup list, restore one (its side copy made), validate, repair,
// delete the backup, save the report, quit, and start again (the window's place and page kept). The
// databases are real, on the embedded engine. A picture of every screen goes to the artifacts folder.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AppSupport.h"
#include "Artifacts.h"
#include "X11Peer.h"
#include "app/VORN.h"
#include "app/login.h"
#include "app/mainForm.h"
#include "forms/Dialogs.h"
#include "forms/Forms.h"
#include "forms/StdCtrls.h"
#include "rtl/Files.h"
#include "rtl/Registry.h"
#include "ui/editors-more/cxCheckBox.h"
#include "ui/editors-more/cxDBEdit.h"
#include "ui/editors-more/cxMemo.h"
#include "ui/barcontrols/dxBarControls.h"
#include "ui/barcontrols/dxBarItems.h"
#include "ui/bars/dxBar.h"
#include "ui/editors/cxButtons.h"
#include "ui/grid/cxGrid.h"
#include "ui/grid/cxGridCustomTableController.h"
#include "ui/grid/cxGridCustomTableView.h"
#include "ui/grid/cxGridCustomViewInfo.h"
#include "ui/grid/cxGridDBTableView.h"
#include "ui/grid/cxGridTableViewInfo.h"
#include "winapi/X11Backend.h"

namespace apptest {
namespace {

struct Step {
  const char* name;
  std::function<bool()> ready;
  std::function<void()> act;
};

// X key symbols.
constexpr unsigned long XkReturn = 0xFF0D, XkSpace = 0x20, XkHome = 0xFF50, XkEnd = 0xFF57, XkShift = 0xFFE1, XkF2 = 0xFFBF,
                        XkF5 = 0xFFC2, XkF6 = 0xFFC3, XkF7 = 0xFFC4, XkF10 = 0xFFC7;

class Acceptance : public AppTest {
protected:
  void SetUp() override {
    display_ = std::getenv("VORN_X11_DISPLAY");
    if (!display_ || !*display_) GTEST_SKIP() << "no X server for the tests (VORN_X11_DISPLAY is not set)";
    AppTest::SetUp();
    ClockInstalled.reset();  // the program's own clock: the report and the backup folder carry the real time
    peer_ = std::make_unique<x11peer::Peer>(display_);
    ASSERT_TRUE(peer_->Ok());
    ASSERT_TRUE(CopyFile(TemplateOwnDatabase(), ProgramFolder + "/db.gdb", true));
    ConfigFolder = Root.File("config");
    ForceDirectories(ConfigFolder);
    SetRegistryRoot(ConfigFolder);
    // Typed through the keyboard: plain ASCII paths.
    Databases = Root.File("dbs");
    Backups = Root.File("bk");
    ForceDirectories(Databases);
    ForceDirectories(Backups);
    MakeSampleDatabase(Databases + "/alpha.gdb", 300);
    MakeSampleDatabase(Databases + "/beta.fdb", 200);
    MakeSampleDatabase(Databases + "/Склад учёт.gdb", 100);
  }
  void TearDown() override {
    if (!peer_) return;
    SetRegistryRoot("");
    peer_.reset();
    AppTest::TearDown();
  }

  // One start of the program as its executable starts it, on the X server; the steps run from the
  // program's idle time, each once its condition holds (a step that waits too long fails the test).
  int Run(std::vector<Step> steps) {
    EXPECT_TRUE(winapi::InstallX11Backend(display_));
    StartProgramUnits();
    size_t i = 0;
    auto due = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    Application->OnIdle = [&](TObject*, bool& done) {
      done = false;
      winapi::FlushX11Backend();
      if (i < steps.size() && steps[i].ready()) {
        steps[i].act();
        ++i;
        due = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      }
      if (i < steps.size() && std::chrono::steady_clock::now() > due) {
        ADD_FAILURE() << "step \"" << steps[i].name << "\" never became ready";
        Shot((std::string("x11-app-stuck-") + std::to_string(i) + ".png").c_str());
        i = steps.size();
        Application->Terminate();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    int code = -1;
    try {
      code = RunProgram(ProgramFolder);
    } catch (const Exception& e) {
      ADD_FAILURE() << "the program raised: " << e.Message();
    }
    if (Application) Application->OnIdle = nullptr;
    EXPECT_EQ(i, steps.size()) << "steps left";
    FinishProgramUnits();
    winapi::UninstallX11Backend();
    return code;
  }

  void Tap(unsigned long key) {
    peer_->Key(key, true);
    peer_->Key(key, false);
  }
  void Click(POINT p) { peer_->Click(p.x, p.y); }
  static POINT CentreOf(TControl* c) { return c->ClientToScreen(POINT{c->Width() / 2, c->Height() / 2}); }
  // The text of an edit replaced as a user does it: a click into it, Home, Shift+End, the new text, Enter.
  void Retype(TControl* edit, const String& text) {
    Click(edit->ClientToScreen(POINT{20, edit->Height() / 2}));
    Tap(XkHome);
    peer_->Key(XkShift, true);
    Tap(XkEnd);
    peer_->Key(XkShift, false);
    peer_->Type(text.c_str());
    Tap(XkReturn);
  }
  // The screen point of a grid cell.
  static POINT CellPoint(TcxGridDBColumn* column, int32_t row) {
    TcxCustomGridTableView* view = column->GridView();
    auto* info = static_cast<TcxCustomGridTableViewInfo*>(view->ViewInfo());
    TcxCustomGridRecordViewInfo* record = info->RecordsViewInfo()->Items(row);
    TcxCustomGridCellViewInfo* cell = record ? record->GetCellViewInfoByItem(column) : nullptr;
    if (!cell) {
      ADD_FAILURE() << "no cell of row " << row;
      return POINT{0, 0};
    }
    const RECT r = cell->Bounds();
    return view->Site()->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  }
  static int32_t Rows(TcxGridDBColumn* column) { return column->GridView()->DataController()->GetRowCount(); }
  static int32_t RowOf(TcxGridDBColumn* column, const String& text) {
    TcxCustomDataController* dc = column->GridView()->DataController();
    for (int32_t row = 0; row < dc->GetRowCount(); ++row)
      if (dc->GetDisplayText(dc->GetRowInfo(row).RecordIndex, column->Index()) == text) return row;
    return -1;
  }
  // The check of a file list row, by file name.
  static bool Checked(const String& file) {
    TDataSet* list = fmMain->Module()->mdDbFiles;
    bool checked = false;
    TBookmark mark = list->GetBookmark();
    for (list->First(); !list->Eof(); list->Next())
      if (list->FieldByName("filename")->AsString() == file) checked = list->FieldByName("check")->AsBoolean();
    list->GotoBookmark(mark);
    list->FreeBookmark(mark);
    return checked;
  }
  // The window on top: the main form, a dialog or a message box.
  static HWND Top() { return GetActiveWindow(); }
  void Shot(const char* name, HWND window = nullptr) {
    if (!window) window = Top();
    if (!window) return;
    winapi::FlushX11Backend();
    RECT area;
    GetWindowRect(window, &area);
    const int w = area.right - area.left, h = area.bottom - area.top;
    EXPECT_TRUE(x11peer::SavePng(ArtifactPath(name), peer_->Grab(area.left, area.top, w, h), w, h)) << name;
  }
  // A run started by a click has ended once its report has grown and no run goes on.
  int32_t ReportLines() const { return fmMain->meReport->Lines()->Count(); }
  bool RunEnded(int32_t before) const {
    return ReportLines() > before && !fmMain->Module()->Running() && fmMain->VisiblePage() == mpReport &&
           Top() == fmMain->Handle();
  }
  // The check of a row clicked until it shows checked (the first click may only focus the cell).
  Step CheckRow(bool backupFiles, const String& file) {
    auto clicked = std::make_shared<std::chrono::steady_clock::time_point>();
    auto state = std::make_shared<int>(0);
    return {"row checked",
            [=, this] {
              if (Checked(file)) return true;
              TcxGridDBColumn* check = backupFiles ? fmMain->gBkFilesTcheck : fmMain->gDbFilesTcheck;
              TcxGridDBColumn* names = backupFiles ? fmMain->gBkFilesTfilename : fmMain->gDbFilesTfilename;
              // A click on the check cell opens the in-place check box and toggles it; the grid posts the
              // change at once. The click is repeated if the first one only focused the grid.
              const auto now = std::chrono::steady_clock::now();
              if (*state < 3 && (*state == 0 || now > *clicked + std::chrono::milliseconds(700))) {
                Click(CellPoint(check, RowOf(names, file)));
                *clicked = now;
                ++*state;
              }
              return false;
            },
            [] {}};
  }

  const char* display_ = nullptr;
  std::unique_ptr<x11peer::Peer> peer_;
  String ConfigFolder, Databases, Backups;
};

TEST_F(Acceptance, ANewUsersFirstSession) {
  const String report = Root.File("report");
  int32_t before = 0;
  RECT placed{};
  std::vector<Step> first = {
      {"login shown", [] { return fmLogin && fmLogin->Visible() && Top() == fmLogin->Handle(); },
       [&] {
         Shot("x11-app-01-login.png");
         Tap(XkReturn);  // the first password is empty
       }},
      {"main window", [] { return fmMain->Visible() && !fmLogin->Visible() && Top() == fmMain->Handle(); },
       [&] {
         Shot("x11-app-02-main.png");
         Tap(XkF2);
       }},
      {"projects page", [] { return fmMain->VisiblePage() == mpProjects && fmMain->btProjectAdd->Visible(); },
       [&] {
         Shot("x11-app-03-projects-empty.png");
         Click(CentreOf(fmMain->btProjectAdd));
       }},
      {"new project", [] { return fmMain->edDBName->Enabled() && fmMain->edDBName->IsEditFocused(); },
       [&] { Retype(fmMain->edDBName, "Sklad"); }},
      {"named", [] { return fmMain->Module()->qProjects->FieldByName("NAME")->AsString() == "Sklad"; },
       [&] { Retype(fmMain->edDBRSFolder, Databases); }},
      {"database folder", [&] { return fmMain->Module()->qProjects->FieldByName("RSFOLDER")->AsString() == Databases; },
       [&] { Retype(fmMain->edDBBKFolder, Backups); }},
      {"backup folder", [&] { return fmMain->Module()->qProjects->FieldByName("BKFOLDER")->AsString() == Backups; },
       [&] {
         Shot("x11-app-04-project-typed.png");
         Click(CentreOf(fmMain->cxButton1));
       }},
      {"saved, files listed",
       [] { return fmMain->Module()->qProjects->State() == dsBrowse && Rows(fmMain->gDbFiles1Tfilename) == 3; },
       [&] {
         Shot("x11-app-05-project-saved.png");
         Tap(XkF5);
       }},
      {"backup page", [] { return fmMain->VisiblePage() == mpBackup && Rows(fmMain->gDbFilesTfilename) == 3; },
       [&] {
         Shot("x11-app-06-backup-page.png");
         before = ReportLines();
         Click(CentreOf(fmMain->btBackupAll));
       }},
      {"backup ended", [&] { return RunEnded(before); },
       [&] {
         Shot("x11-app-07-backup-report.png");
         Tap(XkF6);
       }},
      {"backup list",
       [] { return fmMain->VisiblePage() == mpRestore && Rows(fmMain->gBackupTNAME) == 1 && Rows(fmMain->gBkFilesTfilename) == 3; },
       [&] { Shot("x11-app-08-backup-list.png"); }},
      CheckRow(true, "alpha.gdb.gbk"),
      {"restore", [] { return true; },
       [&] {
         Shot("x11-app-09-restore-checked.png");
         before = ReportLines();
         Click(CentreOf(fmMain->btBkRes));
       }},
      {"restore ended", [&] { return RunEnded(before); },
       [&] {
         Shot("x11-app-10-restore-report.png");
         Tap(XkF7);
       }},
      {"validation page", [] { return fmMain->VisiblePage() == mpBackup && fmMain->btValidateFull->Visible(); },
       [&] {
         Shot("x11-app-11-validation-page.png");
         before = ReportLines();
         Click(CentreOf(fmMain->btValidateFull));
       }},
      {"validation ended", [&] { return RunEnded(before); },
       [&] {
         Shot("x11-app-12-validation-report.png");
         Tap(XkF7);
       }},
      {"validation page again", [] { return fmMain->VisiblePage() == mpBackup && fmMain->cxButton4->Visible(); }, [] {}},
      CheckRow(false, "Склад учёт.gdb"),
      {"repair", [] { return true; },
       [&] {
         before = ReportLines();
         Click(CentreOf(fmMain->cxButton4));
       }},
      {"repair ended", [&] { return RunEnded(before); },
       [&] {
         Shot("x11-app-13-repair-report.png");
         Tap(XkF6);
       }},
      {"restore page", [] { return fmMain->VisiblePage() == mpRestore && Rows(fmMain->gBackupTNAME) == 1; },
       [&] { Click(CentreOf(fmMain->btBkDel)); }},
      {"delete question", [] { return Top() && Top() != fmMain->Handle() && Screen->ActiveForm(); },
       [&] {
         Shot("x11-app-14-delete-question.png");
         Tap(XkReturn);  // "Да" is the default button
       }},
      {"backup deleted", [] { return Top() == fmMain->Handle() && Rows(fmMain->gBackupTNAME) == 0; },
       [&] {
         Shot("x11-app-15-backup-deleted.png");
         Click(ToolbarPoint(fmMain->bbReport));
       }},
      {"report page", [] { return fmMain->VisiblePage() == mpReport; },
       [&] { Click(CentreOf(fmMain->btSaveReport)); }},
      {"save dialog", [] { return Top() && Top() != fmMain->Handle(); },
       [&] {
         Shot("x11-app-16-save-dialog.png");
         peer_->Type(report.c_str());
         Tap(XkReturn);
       }},
      {"report saved", [&] { return Top() == fmMain->Handle() && FileExists(report + ".txt"); },
       [&] {
         Shot("x11-app-17-report-saved.png");
         GetWindowRect(fmMain->Handle(), &placed);
         Tap(XkF10);
       }},
  };
  EXPECT_EQ(Run(first), 0);
  if (HasFailure()) return;
  // What the session left on disk: the side copy of the restored database, no backup folder, the report.
  EXPECT_TRUE(FileExists(Databases + "/alpha.gdb~"));
  EXPECT_EQ(CountSampleRows(Databases + "/alpha.gdb"), 300);
  EXPECT_EQ(VarToStr(OwnValue("SELECT COUNT(*) FROM BACKUPS")), "0");
  const std::string saved = FileBytes(report + ".txt");
  EXPECT_NE(saved.find("\r\n"), std::string::npos);
  EXPECT_NE(saved.find("alpha.gdb"), std::string::npos);
  EXPECT_NE(saved.find("Склад учёт.gdb"), std::string::npos);

  // The second start opens on the page and at the place the first one left.
  RECT again{};
  TMainPage page = mpClean;
  std::vector<Step> second = {
      {"login shown", [] { return fmLogin && fmLogin->Visible() && Top() == fmLogin->Handle(); },
       [&] { Tap(XkReturn); }},
      {"main window", [] { return fmMain->Visible() && !fmLogin->Visible() && Top() == fmMain->Handle(); },
       [&] {
         Shot("x11-app-18-second-start.png");
         page = fmMain->VisiblePage();
         GetWindowRect(fmMain->Handle(), &again);
         Tap(XkF10);
       }},
  };
  EXPECT_EQ(Run(second), 0);
  EXPECT_EQ(page, mpReport);
  EXPECT_EQ(again.left, placed.left);
  EXPECT_EQ(again.top, placed.top);
  EXPECT_EQ(again.right, placed.right);
  EXPECT_EQ(again.bottom, placed.bottom);
}

}  // namespace
}  // namespace apptest

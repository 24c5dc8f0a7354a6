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
#include "X11AppSession.h"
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
#include "ui/editors-more/cxDBLabel.h"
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

class Acceptance : public X11AppSession {
protected:
  void SetUp() override {
    const char* display = std::getenv("VORN_X11_DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X server for the tests (VORN_X11_DISPLAY is not set)";
    ASSERT_TRUE(StartSession(display));
    // Typed through the keyboard: plain ASCII paths.
    Databases = Root.File("dbs");
    Backups = Root.File("bk");
    ForceDirectories(Databases);
    ForceDirectories(Backups);
    MakeSampleDatabase(Databases + "/alpha.gdb", 300);
    MakeSampleDatabase(Databases + "/beta.fdb", 200);
    MakeSampleDatabase(Databases + "/Склад учёт.gdb", 100);
  }

  String Databases, Backups;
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
         // "Нет" is the default button (a Return keeps the backup): "Да" is clicked.
         TCustomForm* box = Screen->ActiveForm();
         for (int32_t i = 0; box && i < box->ComponentCount(); ++i)
           if (auto* b = dynamic_cast<TButton*>(box->Components(i)); b && b->ModalResult() == mrYes) Click(CentreOf(b));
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

// A backup made, then the project's database folder changed on the projects page and saved: the restore
// page shows the new folder for that backup, and its restore writes the database there; the old folder
// keeps its database and gets no side copy.
TEST_F(Acceptance, ARestoreAfterTheProjectsFolderWasChangedGoesToTheNewFolder) {
  const String moved = Root.File("moved");
  ForceDirectories(moved);
  ExecOwn("INSERT INTO PROJECTS (ID, NAME, RSFOLDER, BKFOLDER, ISREMOTE, OPTIONSDB) VALUES (GEN_ID(PROJECTS_ID, 1), "
          "'Sklad', '" + Databases + "', '" + Backups + "', 'F', 'user_name=SYSDBA')");
  // A restore puts its file in the database's place: the name then leads to another file.
  const TFileIdentity before = IdentityOfPath(Databases + "/alpha.gdb");
  int32_t reportBefore = 0;
  String shownFolder;
  std::vector<Step> steps = {
      {"login shown", [] { return fmLogin && fmLogin->Visible() && Top() == fmLogin->Handle(); }, [&] { Tap(XkReturn); }},
      {"main window", [] { return fmMain->Visible() && !fmLogin->Visible() && Top() == fmMain->Handle(); },
       [&] { Tap(XkF5); }},
      {"backup page", [] { return fmMain->VisiblePage() == mpBackup && Rows(fmMain->gDbFilesTfilename) == 3; },
       [&] {
         reportBefore = ReportLines();
         Click(CentreOf(fmMain->btBackupAll));
       }},
      {"backup ended", [&] { return RunEnded(reportBefore); }, [&] { Tap(XkF2); }},
      {"projects page", [] { return fmMain->VisiblePage() == mpProjects && fmMain->edDBRSFolder->Enabled(); },
       [&] { Retype(fmMain->edDBRSFolder, moved); }},
      {"database folder typed",
       [&] { return fmMain->Module()->qProjects->FieldByName("RSFOLDER")->AsString() == moved; },
       [&] { Click(CentreOf(fmMain->cxButton1)); }},
      {"saved", [] { return fmMain->Module()->qProjects->State() == dsBrowse; }, [&] { Tap(XkF6); }},
      {"backup list",
       [] { return fmMain->VisiblePage() == mpRestore && Rows(fmMain->gBackupTNAME) == 1 && Rows(fmMain->gBkFilesTfilename) == 3; },
       [&] {
         shownFolder = fmMain->lbBackupRsFolder->Caption();
         Shot("x11-app-restore-after-edit.png");
       }},
      CheckRow(true, "alpha.gdb.gbk"),
      {"restore", [] { return true; },
       [&] {
         reportBefore = ReportLines();
         Click(CentreOf(fmMain->btBkRes));
       }},
      {"restore ended", [&] { return RunEnded(reportBefore); },
       [&] {
         Shot("x11-app-restore-after-edit-report.png");
         Tap(XkF10);
       }},
  };
  EXPECT_EQ(Run(steps), 0);
  EXPECT_EQ(shownFolder, moved);
  if (PathExists(moved + "/alpha.gdb"))
    EXPECT_EQ(CountSampleRows(moved + "/alpha.gdb"), 300);
  else
    ADD_FAILURE() << "nothing was restored into the new folder";
  EXPECT_TRUE(IdentityOfPath(Databases + "/alpha.gdb") == before) << "the database in the old folder was replaced";
  EXPECT_FALSE(PathExists(Databases + "/alpha.gdb~"));
}


// A project whose database folder and backup folder are chosen in the folder picker by names outside UTF-8
// (typed in the picker's path edit as the picker shows such a name): each field shows its folder as the
// picker does, the project is saved, and its database is backed up into that backup folder and restored
// from there, every run reaching the folders' bytes.
TEST_F(Acceptance, AProjectOverFoldersNamedOutsideUtf8IsSavedBackedUpAndRestored) {
  const String databases = Root.File("\xCF\xE0\xEF\xEA\xE0 1251");
  const String backups = Root.File("dir\xFF" "bad");
  ForceDirectories(databases);
  ForceDirectories(backups);
  const String plain = Root.File("plain.gdb");
  MakeSampleDatabase(plain, 120);
  ASSERT_EQ(::rename(plain.c_str(), (databases + "/gamma.gdb").c_str()), 0);
  ExecOwn("INSERT INTO PROJECTS (ID, NAME, ISREMOTE, OPTIONSDB) VALUES (GEN_ID(PROJECTS_ID, 1), 'Folders', 'F', "
          "'user_name=SYSDBA')");
  // A click on the editor's ellipsis button, then the folder typed into the picker's path edit and Return.
  // The editor is the main window's, which exists once the program runs.
  auto pick = [&](std::function<TControl*()> editorOf, const String& folder) -> std::vector<Step> {
    return {
        {"picker button", [=] { return editorOf()->Enabled() && Top() == fmMain->Handle(); },
         [=, this] {
           TControl* editor = editorOf();
           Click(editor->ClientToScreen(POINT{editor->Width() - 8, editor->Height() / 2}));
         }},
        {"picker shown", [] { return Top() && Top() != fmMain->Handle(); },
         [=, this] {
           Shot("x11-app-picker.png");
           Tap(XkTab);  // from the tree to the path edit
           Tap(XkHome);
           peer_->Key(XkShift, true);
           Tap(XkEnd);
           peer_->Key(XkShift, false);
           peer_->Type(FileNameText(folder).c_str());
           Tap(XkReturn);
         }},
    };
  };
  int32_t before = 0;
  std::vector<Step> steps = {
      {"login shown", [] { return fmLogin && fmLogin->Visible() && Top() == fmLogin->Handle(); }, [&] { Tap(XkReturn); }},
      {"main window", [] { return fmMain->Visible() && !fmLogin->Visible() && Top() == fmMain->Handle(); },
       [&] { Tap(XkF2); }},
      {"projects page", [] { return fmMain->VisiblePage() == mpProjects && fmMain->edDBRSFolder->Enabled(); }, [] {}},
  };
  for (const Step& step : pick([] { return static_cast<TControl*>(fmMain->edDBRSFolder); }, databases)) steps.push_back(step);
  steps.push_back({"database folder chosen",
                   [&] { return Top() == fmMain->Handle() && fmMain->Module()->qProjects->FieldByName("RSFOLDER")->AsString() == FileNameText(databases); },
                   [] {}});
  for (const Step& step : pick([] { return static_cast<TControl*>(fmMain->edDBBKFolder); }, backups)) steps.push_back(step);
  const std::vector<Step> rest = {
      {"backup folder chosen",
       [&] { return Top() == fmMain->Handle() && fmMain->Module()->qProjects->FieldByName("BKFOLDER")->AsString() == FileNameText(backups); },
       [&] {
         Shot("x11-app-folders-outside-utf8.png");
         Click(CentreOf(fmMain->cxButton1));
       }},
      {"saved, file listed",
       [] { return fmMain->Module()->qProjects->State() == dsBrowse && Rows(fmMain->gDbFiles1Tfilename) == 1; },
       [&] {
         Shot("x11-app-folders-outside-utf8-saved.png");
         Tap(XkF5);
       }},
      {"backup page", [] { return fmMain->VisiblePage() == mpBackup && Rows(fmMain->gDbFilesTfilename) == 1; },
       [&] {
         before = ReportLines();
         Click(CentreOf(fmMain->btBackupAll));
       }},
      {"backup ended", [&] { return RunEnded(before); },
       [&] {
         Shot("x11-app-folders-outside-utf8-backup.png");
         Tap(XkF6);
       }},
      {"backup list",
       [] { return fmMain->VisiblePage() == mpRestore && Rows(fmMain->gBackupTNAME) == 1 && Rows(fmMain->gBkFilesTfilename) == 1; },
       [] {}},
      CheckRow(true, "gamma.gdb.gbk"),
      {"restore", [] { return true; },
       [&] {
         Shot("x11-app-folders-outside-utf8-restore-page.png");
         before = ReportLines();
         Click(CentreOf(fmMain->btBkRes));
       }},
      {"restore ended", [&] { return RunEnded(before); },
       [&] {
         Shot("x11-app-folders-outside-utf8-restore.png");
         Tap(XkF10);
       }},
  };
  steps.insert(steps.end(), rest.begin(), rest.end());
  EXPECT_EQ(Run(steps), 0);
  EXPECT_EQ(OwnValue("SELECT RSFOLDER FROM PROJECTS").AsString(), FileNameText(databases));
  EXPECT_EQ(OwnValue("SELECT BKFOLDER FROM PROJECTS").AsString(), FileNameText(backups));
  EXPECT_EQ(VarToStr(OwnValue("SELECT COUNT(*) FROM BACKUPS")), "1");
  // The restore put the backup in the database's place and kept the database before it as its side copy.
  EXPECT_TRUE(PathExists(databases + "/gamma.gdb~"));
  EXPECT_TRUE(PathExists(databases + "/gamma.gdb"));
  const String link = Root.File("count.gdb");
  ASSERT_EQ(::link((databases + "/gamma.gdb").c_str(), link.c_str()), 0);
  EXPECT_EQ(CountSampleRows(link), 120);
  // No second name of the program is left beside the folders.
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(ExtractFileDir(link), ec))
    EXPECT_NE(e.path().filename().string().rfind(".vorn-", 0), 0u) << e.path().filename().string();
}

// The report saved into a folder typed in the save dialog's "Папка:": a click in the field, the folder typed
// and Return list it; the file name typed then and Return save the report there, not in the folder the
// dialog showed first.
TEST_F(Acceptance, TheReportIsSavedIntoTheFolderTypedInTheSaveDialog) {
  const String folder = Root.File("reports");
  ForceDirectories(folder);
  // The screen point of the middle of a control of the dialog on top.
  auto dialogField = [](int id) {
    RECT r{};
    GetWindowRect(GetDlgItem(Top(), id), &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  };
  auto fieldText = [](int id) {
    char buf[512] = {};
    GetWindowText(GetDlgItem(Top(), id), buf, sizeof(buf));
    return String(buf);
  };
  std::vector<Step> steps = {
      {"login shown", [] { return fmLogin && fmLogin->Visible() && Top() == fmLogin->Handle(); }, [&] { Tap(XkReturn); }},
      {"main window", [] { return fmMain->Visible() && !fmLogin->Visible() && Top() == fmMain->Handle(); },
       [&] { Click(ToolbarPoint(fmMain->bbReport)); }},
      {"report page", [] { return fmMain->VisiblePage() == mpReport; }, [&] { Click(CentreOf(fmMain->btSaveReport)); }},
      {"save dialog", [] { return Top() && Top() != fmMain->Handle() && GetDlgItem(Top(), idDlgFolderPath); },
       [&] { Click(dialogField(idDlgFolderPath)); }},
      {"folder field has the keyboard", [] { return GetFocus() == GetDlgItem(Top(), idDlgFolderPath); },
       [&] { TypeOver(folder); }},
      {"folder listed", [&] { return fieldText(idDlgFolderPath) == folder; },
       [&] {
         Shot("x11-app-save-dialog-typed-folder.png");
         Click(dialogField(idDlgFileName));
       }},
      {"file name field has the keyboard", [] { return GetFocus() == GetDlgItem(Top(), idDlgFileName); },
       [&] { TypeOver("saved"); }},
      {"report saved", [&] { return Top() == fmMain->Handle() && FileExists(folder + "/saved.txt"); },
       [&] { Tap(XkF10); }},
  };
  EXPECT_EQ(Run(steps), 0);
  EXPECT_FALSE(FileExists(Root.File("saved.txt")));
  EXPECT_FALSE(FileExists(ProgramFolder + "/saved.txt"));
}

// The program under metacity, the login answered by Return, and F8 typed in the moment after the dialog
// went: once the manager gave the main window the keyboard, before the program's loop ran again (a program
// descheduled on a busy machine). That key was typed in the main window, as the user saw it, and is its
// first command (the report page); the keys typed for the login were not.
constexpr const char* LoginTitle = "Вход в программу";

class LoginUnderMetacity : public X11AppSession {
protected:
  void SetUp() override {
    server_ = std::make_unique<x11peer::PrivateXServer>(1280, 800, "metacity");
    if (server_->Display().empty()) {
      if (!x11peer::PrivateXServer::Installed("metacity")) GTEST_SKIP() << "Xvfb or metacity is not installed";
      FAIL() << "no Xvfb with metacity of the test's own: " << server_->Error();
    }
    ASSERT_TRUE(StartSession(server_->Display().c_str()));
  }
  void TearDown() override {
    LoginClosedSeam() = nullptr;
    X11AppSession::TearDown();
    server_.reset();  // after the program's connections
  }

  std::unique_ptr<x11peer::PrivateXServer> server_;
};

TEST_F(LoginUnderMetacity, AKeyTypedOnceTheMainWindowHasTheKeyboardIsItsFirstCommand) {
  x11peer::WmPeer wm(server_->Display().c_str());
  ASSERT_TRUE(wm.Ok());
  bool mainHadKeyboard = false, typed = false;
  LoginClosedSeam() = [&] {
    winapi::FlushX11Backend();  // the login's hide reaches the server, and the manager moves the keyboard
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    unsigned long main = 0;
    while (!((main = wm.Find(ProductTitle)) != 0 && wm.KeyboardFocus() == main) &&
           std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    mainHadKeyboard = main != 0 && wm.KeyboardFocus() == main;
    Tap(XkF8);
    peer_->Sync();
    typed = true;
  };
  std::vector<Step> steps = {
      {"login with the keyboard",
       [&] {
         const unsigned long login = fmLogin && fmLogin->Visible() ? wm.Find(LoginTitle) : 0;
         return login != 0 && wm.KeyboardFocus() == login && Top() == fmLogin->Handle() && fmMain && fmMain->Visible();
       },
       [&] {
         Tap(XkReturn);  // the first password is empty
         Tap(XkReturn);  // typed for the login too: no command of the main window
       }},
      {"report page", [&] { return typed && fmMain->VisiblePage() == mpReport && Top() == fmMain->Handle(); },
       [&] {
         Shot("x11-app-key-after-login.png");
         Tap(XkF10);
       }},
  };
  EXPECT_EQ(Run(steps), 0);
  EXPECT_TRUE(mainHadKeyboard) << "metacity did not give the main window the keyboard";
  EXPECT_TRUE(typed);
  EXPECT_EQ(OwnValue("SELECT COUNT(*) FROM PROJECTS").AsInteger(), 0) << "a Return typed for the login pressed \"Добавить\"";
}

}  // namespace
}  // namespace apptest

#pragma once
// The program's data side over real databases on the embedded engine: a program folder holding a fresh
// db.gdb, the data module opened on it, a window that records what the module asks of it, and project
// databases with rows to back up, restore and validate.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "ScratchDatabase.h"
#include "ScratchFolder.h"
#include "app/dmMain.h"
#include "app/madeFiles.h"
#include "app/mainPaths.h"
#include "app/owndb/OwnDatabaseBuilder.h"
#include "datasets/pZAZDataSet.h"
#include "db/DB.h"
#include "dbaccess/pZAZDatabase.h"
#include "memdata/dxmdaset.h"
#include "rtl/Clock.h"
#include "rtl/DateTime.h"
#include "rtl/Files.h"
#include "rtl/StringLists.h"
#include "rtl/Variants.h"
#include "winapi/Windows.h"

class TdxBarButton;

namespace apptest {

// The screen point at the middle of a tool bar item of the main window's tool bar.
POINT ToolbarPoint(TdxBarButton* item);

// A window that remembers every request and answers the questions from a queue (No when it is empty).
class TTestWindow : public IMainWindow {
public:
  TMainPage VisiblePage() override { return Page; }
  void ShowPage(TMainPage page) override {
    Page = page;
    PagesShown.push_back(page);
    if (OnShowPage) OnShowPage(page);
  }
  void ShowMessageText(const String& text) override { Messages.push_back(text); }
  bool ConfirmYesNo(const String& text) override {
    Questions.push_back(text);
    if (OnQuestion) OnQuestion(text);
    if (Answers.empty()) return false;
    const bool a = Answers.front();
    Answers.pop_front();
    return a;
  }
  void Beep() override { ++Beeps; }
  void UpdateDuringRun() override {
    ++Updates;
    if (OnUpdate) OnUpdate();
  }
  void RunStateChanged(bool running) override { RunStates.push_back(running); }
  void ProjectsChanged(const TProjectsView& view) override {
    Projects = view;
    ++ProjectsChanges;
  }
  void BackupsChanged(bool hasBackups) override { Backups.push_back(hasBackups); }
  void FileListChanged() override { ++FileListChanges; }

  TMainPage Page = mpClean;
  std::vector<TMainPage> PagesShown;
  std::vector<String> Messages;
  std::vector<String> Questions;
  std::deque<bool> Answers;
  int Beeps = 0;
  int Updates = 0;
  std::function<void()> OnUpdate;
  // Called while a question is up, before it is answered.
  std::function<void(const String&)> OnQuestion;
  std::function<void(TMainPage)> OnShowPage;
  std::vector<bool> RunStates;
  TProjectsView Projects;
  int ProjectsChanges = 0;
  std::vector<bool> Backups;
  int FileListChanges = 0;
};

// The bytes of a file ("" when it cannot be read).
inline std::string FileBytes(const String& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline bool PathExists(const String& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// Makes a file impossible to delete for this process and back: the immutable flag for the administrator
// (who may delete from any folder), a folder without write access for anyone else. False when neither
// works on this file system.
bool ProtectFromDeletion(const String& file, bool protect);

// Another program that holds a database open: isql-fb on the embedded engine, attached until the holder
// goes. Started() is false when the tool is missing or did not attach within a minute.
class THoldingProcess {
public:
  explicit THoldingProcess(const String& database);
  ~THoldingProcess();
  THoldingProcess(const THoldingProcess&) = delete;
  THoldingProcess& operator=(const THoldingProcess&) = delete;
  bool Started() const { return FPid > 0 && FAttached; }

private:
  int FPid = -1;
  int FInput = -1;
  bool FAttached = false;
};

// The user's data folder (XDG_DATA_HOME) pointed elsewhere for one scope.
class TScopedDataHome {
public:
  explicit TScopedDataHome(const String& path) : FSaved(GetEnvironmentVariable("XDG_DATA_HOME")) {
    setenv("XDG_DATA_HOME", path.c_str(), 1);
  }
  ~TScopedDataHome() { setenv("XDG_DATA_HOME", FSaved.c_str(), 1); }
  TScopedDataHome(const TScopedDataHome&) = delete;
  TScopedDataHome& operator=(const TScopedDataHome&) = delete;

private:
  String FSaved;
};

// Makes a file impossible to write for this process and back (the immutable flag for the administrator,
// the permission bits for anyone else); false when that does not work here.
bool ProtectFromWriting(const String& file, bool protect);

// Makes a folder refuse new files and back (the immutable flag for the administrator, who may write
// anywhere; the permission bits for anyone else); false when that does not work here.
bool ProtectFolderFromNewFiles(const String& folder, bool protect);

// A dialect 3 database with table T (ID, NAME) holding `rows` rows.
void MakeSampleDatabase(const String& path, int32_t rows);
// The rows of T and the sum of their IDs.
int64_t CountSampleRows(const String& path, int64_t* idSum = nullptr);
// A statement on a database of the tests, on a connection of its own in the dialect given, committed; and
// the first value of a query there.
void ExecOnDatabase(const String& path, const String& sql, int dialect = 3);
Variant DatabaseValue(const String& path, const String& sql, int dialect = 3);
// The program's own database made once per process, copied for each test.
const String& TemplateOwnDatabase();

// The program's record of the files it made (madeFiles.h), as a killed program leaves it: every file in it
// made by a process that is gone. RecordLeftover records the file under path that way, as what it is now
// (and, for a side copy, the restored file that took its database's place).
void MakersGone();
void RecordLeftover(TMadeFileKind kind, const String& path, const TFileIdentity& restored = TFileIdentity{});
// The identity of what path names (a link itself); {0, 0} when nothing is there.
TFileIdentity IdentityOfPath(const String& path);

// Another copy of the program in a process of its own: this test executable run again with the one case
// SecondCopy.ActsWhenAsked, which opens the program's data module on programFolder (with the databases,
// backups and state folders given), does the work the role names and stops where the role says, telling
// this process so; it waits there until it is killed. Roles: "restore" (of a.gdb from the backup of the
// case's moment, stopped just before the restored file takes the database's place), "backup" (of every
// database, stopped while the server writes b.gdb, or the file VORN_SECOND_COPY_PART names) and "hold"
// (no database: the lock of a backup run taken on the dated folder of the case's moment, and kept).
class TSecondCopy {
public:
  // environment: "NAME=value" entries that replace the variables of this process (another install's HOME
  // and XDG folders, say). launcher: a command that runs the copy (unshare and its options, to start it in
  // a process id namespace of its own, say); Pid() is then the launcher's.
  TSecondCopy(const String& role, const String& programFolder, const String& databases, const String& backups,
              const String& state, const String& log, const std::vector<std::string>& environment = {},
              const std::vector<std::string>& launcher = {});
  ~TSecondCopy();
  TSecondCopy(const TSecondCopy&) = delete;
  TSecondCopy& operator=(const TSecondCopy&) = delete;
  // Waits until the copy stopped where its role says; false when it ended or did not get there in time.
  bool WaitStopped(int seconds);
  // Ends it as a kill -9 does, and waits for it.
  void Kill();
  pid_t Pid() const { return FPid; }
  // What it wrote.
  std::string Output() const;

  static constexpr const char* RoleVariable = "VORN_SECOND_COPY";
  static constexpr int StoppedFd = 3;

private:
  pid_t FPid = -1;
  int FStopped = -1;
  String FLog;
};

// The module over a fresh db.gdb in a program folder of its own, on a manual clock.
class AppTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Opens the module on the program folder (the test may place db.gdb first).
  void OpenModule(bool withDatabase = true);
  // A statement on a connection of its own, committed (what another program would see).
  void ExecOwn(const String& sql);
  Variant OwnValue(const String& sql);

  // A project row through the module's dataset; returns its ID.
  int32_t AddLocalProject(const String& name, const String& rsFolder, const String& bkFolder = String());
  // The report as one text, each line followed by CR LF.
  String ReportText() const;
  std::vector<String> ReportLines() const;
  bool ReportHas(const String& line) const;
  // A list line, an empty line, the names one a line and an empty line, in the report in this order.
  bool ReportHasList(const String& head, const std::vector<String>& names) const;
  int CountLinesStartingWith(const String& prefix) const;
  // The rows of the file list in list order.
  std::vector<String> FileList();
  void CheckFiles(std::initializer_list<const char*> names);

  scratch::Folder Root{"vorn-app"};
  // The process's working folder before the case: a file dialog of the case may change it (as the
  // program's dialogs do) into the case's folder, which is gone once the case ends.
  std::string SavedWorkingFolder;
  String ProgramFolder;
  String DatabasesFolder;  // the project's database files
  String BackupsFolder;    // the project's backup root
  String StateHome;        // XDG_STATE_HOME of the case
  TTestClock Clock{EncodeDate(2026, 12, 11) + EncodeTime(6, 0, 0, 0)};
  std::unique_ptr<TClockInstaller> ClockInstalled;
  TTestWindow Window;
  TStringList* Lines = nullptr;
  TdmMain* Module = nullptr;
  String SavedDataHome;
  // XDG_STATE_HOME as it was before the case pointed it at its own folder (null: unset).
  std::optional<std::string> SavedStateHome;
};

}  // namespace apptest

// The restore's verdict against real databases on the embedded engine: databases come back with the page
// size of their backup (an index on a long UTF8 column that fits 8 KB pages and not 4 KB ones), a restore
// the server finished without an error but left offline is a failure that leaves the database and the
// older side copy as they were, a restored file that is shut down or does not open never takes the
// database's place, a side copy that cannot be made is said with its reason, what an unfinished restore
// left is named at start, and a run takes its files in the order the list shows them.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "AppSupport.h"
#include "app/VORN.h"
#include "app/mainForm.h"
#include "forms/Dialogs.h"
#include "forms/Forms.h"
#include "dbaccess/pZAZServices.h"
#include "rtl/Files.h"
#include "winapi/Headless.h"

namespace apptest {
namespace {

const char* const kVerdictStamp = "11-12-2026-06-00-00";
constexpr int kLongKeyRows = 3;

// A database of the given page size whose index on a VARCHAR(500) UTF8 column has keys of up to 2,000
// bytes: within the limit of 8 KB pages and beyond that of 4 KB ones.
void MakeLongKeyDatabase(const String& path, int pageSize) {
  IIBClientLibrary* lib = GetClientLibraryByName(DefaultClientLibraryName).get();
  isc_db_handle db = 0;
  isc_tr_handle tr = 0;
  const String create = "CREATE DATABASE '" + path + "' USER 'SYSDBA' PAGE_SIZE " + IntToStr(pageSize) +
                        " DEFAULT CHARACTER SET UTF8";
  if (lib->isc_dsql_execute_immediate(StatusVector(), &db, &tr, static_cast<unsigned short>(0), create.c_str(),
                                      static_cast<unsigned short>(3), nullptr))
    RaiseServerError(lib, nullptr);
  lib->isc_detach_database(StatusVector(), &db);
  ExecOnDatabase(path, "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(500) CHARACTER SET UTF8)");
  ExecOnDatabase(path, "CREATE INDEX IX_T_NAME ON T (NAME)");
  String text;
  for (int i = 0; i < 95; ++i) text += "склад";
  for (int id = 1; id <= kLongKeyRows; ++id)
    ExecOnDatabase(path, "INSERT INTO T VALUES (" + IntToStr(id) + ", '" + IntToStr(id) + text + "')");
}

// The page size a database file's header records.
int PageSizeOf(const String& path) {
  std::ifstream f(path, std::ios::binary);
  unsigned char header[18] = {};
  f.read(reinterpret_cast<char*>(header), sizeof header);
  return header[16] | header[17] << 8;
}

class RestoreVerdict : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    MakeLongKeyDatabase(DatabasesFolder + "/long.gdb", 8192);
    MakeLongKeyDatabase(DatabasesFolder + "/large.gdb", 16384);
    OpenModule();
    AddLocalProject("Склад", DatabasesFolder, BackupsFolder);
  }

  String BackupFolder() const { return BackupsFolder + "/" + kVerdictStamp; }
  // Backs up the database files, then checks their backup files on the restore page.
  void BackUpAndChoose(std::initializer_list<const char*> databases) {
    for (const char* d : databases) CheckFiles({d});
    Module->BackupDatabases(1);
    for (const char* d : databases) ASSERT_GT(FileSize(BackupFolder() + "/" + d + ".gbk"), 0) << ReportText();
    Lines->Clear();
    Window.Page = mpRestore;
    Module->qBackups->First();
    for (const char* d : databases) CheckFiles({(String(d) + ".gbk").c_str()});
  }
  // The state of a database as an ordinary connection finds it.
  static int64_t Rows(const String& path) { return DatabaseValue(path, "SELECT COUNT(*) FROM T").AsInt64(); }
  static int32_t ShutdownMode(const String& path) {
    return DatabaseValue(path, "SELECT MON$SHUTDOWN_MODE FROM MON$DATABASE").AsInteger();
  }
  static int32_t InactiveIndexes(const String& path) {
    return DatabaseValue(path, "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_INACTIVE = 1").AsInteger();
  }
  static int64_t IndexedRows(const String& path) {
    // Read through the index: a row is found by its long key.
    return DatabaseValue(path, "SELECT COUNT(*) FROM T WHERE NAME STARTING WITH '2склад'").AsInt64();
  }
};

TEST_F(RestoreVerdict, DatabasesComeBackWithThePageSizeOfTheirBackupAndTheirIndex) {
  BackUpAndChoose({"long.gdb", "large.gdb"});
  for (const char* name : {"long.gdb", "large.gdb"}) {
    const String database = DatabasesFolder + "/" + name;
    ExecOnDatabase(database, "DELETE FROM T");  // the restore brings the rows back
  }
  Module->RestoreDatabases();
  EXPECT_TRUE(Window.Messages.empty());
  EXPECT_TRUE(ReportHas("Восстановление успешно завершено!")) << ReportText();
  EXPECT_EQ(CountLinesStartingWith("Произошла ошибка"), 0) << ReportText();
  const std::pair<const char*, int> expected[] = {{"long.gdb", 8192}, {"large.gdb", 16384}};
  for (const auto& [name, pageSize] : expected) {
    SCOPED_TRACE(name);
    const String database = DatabasesFolder + "/" + name;
    EXPECT_EQ(PageSizeOf(database), pageSize);
    EXPECT_EQ(Rows(database), kLongKeyRows);
    EXPECT_EQ(IndexedRows(database), 1);
    EXPECT_EQ(InactiveIndexes(database), 0);
    EXPECT_EQ(ShutdownMode(database), 0);
    EXPECT_EQ(Rows(database + "~"), 0);  // the side copy holds the state before the restore
    EXPECT_FALSE(PathExists(database + ".restoring"));
  }
  EXPECT_TRUE(UnfinishedRestoreFiles(DatabasesFolder).empty());
}

TEST_F(RestoreVerdict, ARestoreIntoPagesTooSmallForTheIndexFailsAndKeepsTheDatabaseAndTheOlderCopy) {
  BackUpAndChoose({"long.gdb"});
  const String database = DatabasesFolder + "/long.gdb";
  const std::string before = FileBytes(database);
  std::ofstream(database + "~", std::ios::binary) << "the state before an earlier restore";
  // Pages of 4 KB, as the program once forced: the server prints an error, activates no index and
  // leaves the database offline, and then ends its output with its closing line and no error.
  Module->RestoreService->SetPageSize(4096);
  Module->RestoreDatabases();
  EXPECT_TRUE(FileBytes(database) == before);
  EXPECT_EQ(PageSizeOf(database), 8192);
  EXPECT_EQ(ShutdownMode(database), 0);
  EXPECT_EQ(Rows(database), kLongKeyRows);
  EXPECT_EQ(FileBytes(database + "~"), "the state before an earlier restore");
  EXPECT_FALSE(PathExists(database + ".restoring"));
  EXPECT_TRUE(UnfinishedRestoreFiles(DatabasesFolder).empty());
  EXPECT_EQ(CountLinesStartingWith("gbak:Database is not online"), 1) << ReportText();
  EXPECT_EQ(CountLinesStartingWith("Произошла ошибка : Восстановление не удалось: сервер не смог активировать индекс и "
                                   "оставил восстановленную БД отключенной : cannot commit index IX_T_NAME"),
            1)
      << ReportText();
  EXPECT_TRUE(ReportHas("Файл БД не изменен : " + database));
  EXPECT_TRUE(ReportHas("Новая копия файла удалена (БД не изменена), прежняя копия сохранена : " + database + "~"));
  EXPECT_TRUE(ReportHasList("Восстановление завершено с ошибками! Не восстановлены файлы:", {"long.gdb"}));
  EXPECT_FALSE(ReportHas("Восстановление успешно завершено!"));
  // Without a page size asked for, the same backup restores.
  Module->RestoreService->SetPageSize(0);
  Lines->Clear();
  const std::string current = FileBytes(database);  // the reads above moved its header on
  Module->RestoreDatabases();
  EXPECT_TRUE(ReportHas("Восстановление успешно завершено!")) << ReportText();
  EXPECT_EQ(IndexedRows(database), 1);
  EXPECT_TRUE(FileBytes(database + "~") == current);
}

TEST_F(RestoreVerdict, ARestoredFileThatIsShutDownOrDoesNotOpenCannotTakeTheDatabasesPlace) {
  BackUpAndChoose({"long.gdb"});
  TProjectSettings project;
  project.OptionsDB = "user_name=SYSDBA";
  EXPECT_EQ(RestoredDatabaseProblem(project, DatabasesFolder + "/long.gdb"), "");
  // What the server leaves when it cannot activate an index: a database in shutdown.
  const String offline = Root.File("offline.gdb");
  auto* restore = New<TpZAZRestoreService>(nullptr);
  restore->SetLoginPrompt(false);
  restore->SetVerbose(true);
  restore->SetPageSize(4096);
  restore->Params()->Add("user_name=SYSDBA");
  restore->BackupFile()->Add(BackupFolder() + "/long.gdb.gbk");
  restore->DatabaseName()->Add(offline);
  restore->SetActive(true);
  EXPECT_THROW(restore->ServiceStart(), EpZAZRestoreFailed);
  restore->Free();
  ASSERT_TRUE(FileExists(offline));
  EXPECT_EQ(RestoredDatabaseProblem(project, offline), "Восстановленная БД отключена (shutdown) и не может заменить рабочую БД");
  // A file that is no database.
  const String garbage = Root.File("garbage.gdb");
  std::ofstream(garbage, std::ios::binary) << String(65536, 'Z');
  EXPECT_EQ(RestoredDatabaseProblem(project, garbage).rfind("Восстановленная БД не открывается : ", 0), 0u)
      << RestoredDatabaseProblem(project, garbage);
}

TEST_F(RestoreVerdict, ASideCopyThatCannotBeMadeIsSaidWithItsReason) {
  BackUpAndChoose({"long.gdb"});
  const String database = DatabasesFolder + "/long.gdb";
  const std::string before = FileBytes(database);
  if (!ProtectFolderFromNewFiles(DatabasesFolder, true)) GTEST_SKIP() << "no way to protect a folder here";
  Module->RestoreDatabases();
  ProtectFolderFromNewFiles(DatabasesFolder, false);
  EXPECT_TRUE(ReportHas("Произошла ошибка : Не удается создать копию файла " + database + "~ : нет прав доступа"))
      << ReportText();
  EXPECT_TRUE(ReportHas("Файл БД не изменен : " + database));
  EXPECT_TRUE(ReportHasList("Восстановление завершено с ошибками! Не восстановлены файлы:", {"long.gdb"}));
  EXPECT_TRUE(FileBytes(database) == before);
  EXPECT_FALSE(PathExists(database + "~"));
}

TEST_F(RestoreVerdict, WhatAnUnfinishedRestoreLeftIsNamedAtStart) {
  const String restoring = DatabasesFolder + "/long.gdb.restoring";
  const String copy = DatabasesFolder + "/long.gdb~.999999999.1";
  std::ofstream(restoring, std::ios::binary) << "cut off";
  std::ofstream(copy, std::ios::binary) << "cut off";
  // As a restore of the program that was killed left them: the record knows them.
  RecordLeftover(mfRestoredFile, restoring);
  RecordLeftover(mfSideCopy, copy);
  Module->Free();
  Module = nullptr;
  Window.Messages.clear();
  OpenModule(false);
  ASSERT_EQ(Window.Messages.size(), 1u);
  const String& text = Window.Messages[0];
  EXPECT_EQ(text.rfind("Найдены файлы незавершенного восстановления БД", 0), 0u) << text;
  // The restored file that never took the database's place can go; the copy is of a database that has
  // changed since (another file): it may be its only earlier state.
  EXPECT_NE(text.find("\r\n" + restoring + " — восстановленная БД, которая не заняла место файла БД " +
                      DatabasesFolder + "/long.gdb (восстановление прервано): файл БД ею не изменен, этот файл "
                      "можно удалить\r\n" + copy + " — копия БД " + DatabasesFolder + "/long.gdb до восстановления;"),
            String::npos)
      << text;
  EXPECT_NE(text.find("не удаляйте их"), String::npos) << text;
  EXPECT_NE(ReportText().find(restoring), String::npos);
  // Named, never deleted by the program itself.
  EXPECT_TRUE(PathExists(restoring));
  EXPECT_TRUE(PathExists(copy));
  // Nothing left: nothing said.
  DeleteFile(restoring);
  DeleteFile(copy);
  Module->Free();
  Module = nullptr;
  Window.Messages.clear();
  OpenModule(false);
  EXPECT_TRUE(Window.Messages.empty());
}

// The side copy cannot take the name "~" after a successful restore (a folder is in the way): it stays under
// its temporary name, no report line claims a copy under "~", and at the next start that copy, the only
// earlier state of the database, is named as such and never called deletable.
TEST_F(RestoreVerdict, ACopyThatCouldNotBeKeptIsNamedAsTheOnlyEarlierStateAtTheNextStart) {
  BackUpAndChoose({"long.gdb"});
  const String database = DatabasesFolder + "/long.gdb";
  ExecOnDatabase(database, "DELETE FROM T WHERE ID = 1");  // the earlier state differs from the backup
  ForceDirectories(database + "~/inside");
  Module->RestoreDatabases();
  EXPECT_TRUE(ReportHas("Восстановление успешно завершено!")) << ReportText();
  EXPECT_EQ(CountLinesStartingWith("Создана копия файла"), 0) << ReportText();
  std::vector<String> copies;
  for (const auto& e : std::filesystem::directory_iterator(DatabasesFolder))
    if (e.path().filename().string().rfind("long.gdb~.", 0) == 0) copies.push_back(e.path().string());
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(CountLinesStartingWith("Копия файла до восстановления сохранена под именем " + copies[0] + " : "), 1)
      << ReportText();
  EXPECT_EQ(Rows(database), kLongKeyRows);
  EXPECT_EQ(Rows(copies[0]), kLongKeyRows - 1);
  // The next start, as another process finds the copy (its own process gone).
  const String left = copies[0];
  MakersGone();
  Module->Free();
  Module = nullptr;
  Window.Messages.clear();
  OpenModule(false);
  ASSERT_EQ(Window.Messages.size(), 1u);
  const String& text = Window.Messages[0];
  EXPECT_EQ(text.find("можно удалить"), String::npos) << text;
  EXPECT_NE(text.find("\r\n" + left + " — копия БД " + database +
                      " до восстановления, а файл БД заменен восстановленной БД: это единственное прежнее состояние "
                      "БД, не удаляйте этот файл"),
            String::npos)
      << text;
  EXPECT_TRUE(PathExists(left));
}

// The database's name was turned into a link to the side copy a killed restore left (the database's file):
// the next start never calls that copy deletable.
TEST_F(RestoreVerdict, ASideCopyTheDatabasesNameLeadsToIsNeverCalledDeletableAtStart) {
  const String database = DatabasesFolder + "/long.gdb";
  String error;
  const String copy = MakeSideCopy(database, error);
  ASSERT_FALSE(copy.empty()) << error;
  MakersGone();  // the restore that made it was killed
  ASSERT_EQ(unlink(database.c_str()), 0);
  ASSERT_EQ(symlink(ExtractFileName(copy).c_str(), database.c_str()), 0);
  ASSERT_EQ(Rows(database), kLongKeyRows);  // the database, through the link
  Module->Free();
  Module = nullptr;
  Window.Messages.clear();
  OpenModule(false);
  ASSERT_EQ(Window.Messages.size(), 1u);
  const String& text = Window.Messages[0];
  EXPECT_NE(text.find("\r\n" + copy + " — имя БД " + database + " — ссылка на этот файл: это и есть файл БД, не удаляйте его"),
            String::npos)
      << text;
  EXPECT_EQ(text.find("можно удалить"), String::npos) << text;
  EXPECT_TRUE(PathExists(copy));
}

TEST_F(RestoreVerdict, ARunTakesTheFilesInTheOrderTheListShowsThem) {
  const String folder = Root.File("порядок");
  ForceDirectories(folder);
  // By bytes: B, a, Г, в; letter case ignored: a, B, в, Г; the list's own rows: the reverse of that.
  for (const char* name : {"a.gdb", "B.gdb", "в.gdb", "Г.gdb"}) MakeSampleDatabase(folder + "/" + name, 5);
  Module->qProjects->Edit();
  Module->qProjects->FieldByName("RSFOLDER")->SetAsString(folder);
  Module->qProjects->Post();
  Module->qProjects->First();
  ASSERT_EQ(FileList(), (std::vector<String>{"Г.gdb", "в.gdb", "B.gdb", "a.gdb"}));
  Module->ValidateDatabases(0);
  std::vector<String> handled;
  for (const String& line : ReportLines())
    if (line.rfind("Будет обрабатываться ", 0) == 0) handled.push_back(ExtractFileName(line.substr(std::strlen("Будет обрабатываться "))));
  EXPECT_EQ(handled, (std::vector<String>{"B.gdb", "a.gdb", "Г.gdb", "в.gdb"})) << ReportText();
}

// The start-up message over the platform's real message box on the headless backend.
class StartMessage : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    // The backend brings a clock of its own; the test's goes back on top of it.
    ClockInstalled.reset();
    headless::Init(1024, 768);
    ClockInstalled = std::make_unique<TClockInstaller>(Clock);
    StartUnits({&VornUnit});
    InstallDialogs();
    OpenModule();
    AddLocalProject("Склад", DatabasesFolder, BackupsFolder);
  }
  void TearDown() override {
    if (Module) Module->Free();
    Module = nullptr;
    if (Application) Application->DestroyComponents();
    AppTest::TearDown();
    headless::Shutdown();
  }
};

// Hundreds of files of the side copy's name that the program never made: the message box names three and
// their number and stays on the screen, as small as with three files; the report names them all.
TEST_F(StartMessage, ManyFilesTheProgramNeverMadeKeepItOnTheScreen) {
  auto messageAtStart = [&] {
    Module->Free();
    Module = nullptr;
    Window.Messages.clear();
    Lines->Clear();
    OpenModule(false);
    return Window.Messages.size() == 1 ? Window.Messages[0] : String();
  };
  auto boxHeight = [](const String& text) {
    TForm* box = CreateMessageDialog(WrapLongWords(text), mtInformation, TMsgDlgButtons{mbOK});
    const int32_t height = box->Height();
    box->Free();
    return height;
  };
  std::vector<String> names;
  for (int i = 0; i < 301; ++i) {
    names.push_back(DatabasesFolder + "/long.gdb~.999999999." + IntToStr(1000 + i));
    std::ofstream(names.back(), std::ios::binary) << "another program's";
  }
  const String many = messageAtStart();
  ASSERT_FALSE(many.empty());
  EXPECT_EQ(many.rfind("Найдены файлы с такими именами, какие программа дает файлам восстановления БД, но программа их "
                       "не создавала: она их не трогает и не знает, что в них:", 0),
            0u)
      << many;
  EXPECT_NE(many.find("\r\n…и еще 298 (весь список — на странице «Отчет»)"), String::npos) << many;
  const String report = ReportText();
  for (const String& n : names) EXPECT_NE(report.find(n + " — файл с именем временной копии БД"), String::npos) << n;
  for (size_t i = 3; i < names.size(); ++i) DeleteFile(names[i]);
  const String three = messageAtStart();
  ASSERT_FALSE(three.empty());
  const int32_t manyHeight = boxHeight(many), threeHeight = boxHeight(three);
  EXPECT_LE(manyHeight, threeHeight + 40);
  EXPECT_LE(manyHeight, Screen->Height() * 2 / 3);
  for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(PathExists(names[i]));  // never touched
}

}  // namespace
}  // namespace apptest

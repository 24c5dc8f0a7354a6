// The runs under faults, against real databases on the embedded engine (and the private loopback server
// where a path needs one): a missing database folder, nothing to do, a restore over a deleted database and
// over one another connection holds, a file that takes the database's name while a restore runs, links
// that lead nowhere, a path the engine cannot record, a row that
// cannot be written, a file the system cannot put on the disk, an unreachable server and a wrong service
// password.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "AppSupport.h"
#include "dbaccess/pZAZServices.h"
#include "rtl/Files.h"
#include "rtl/ScopeExit.h"

namespace apptest {
namespace {

const char* const kFaultStamp = "11-12-2026-06-00-00";

class Faults : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    MakeSampleDatabase(DatabasesFolder + "/a.gdb", 300);
    OpenModule();
    ProjectID = AddLocalProject("Склад", DatabasesFolder, BackupsFolder);
  }

  String BackupFolder() const { return BackupsFolder + "/" + kFaultStamp; }
  int BackupRows() { return OwnValue("SELECT COUNT(*) FROM BACKUPS").AsInteger(); }
  void SetProject(const std::function<void(TDataSet*)>& set) {
    Module->qProjects->Edit();
    set(Module->qProjects);
    Module->qProjects->Post();
  }
  // A backup of a.gdb, then the restore page on it with its file checked.
  void BackUpAndChooseTheBackup() {
    CheckFiles({"a.gdb"});
    Module->BackupDatabases(1);
    ASSERT_GT(FileSize(BackupFolder() + "/a.gdb.gbk"), 0) << ReportText();
    Lines->Clear();
    Window.Page = mpRestore;
    Module->qBackups->First();
    CheckFiles({"a.gdb.gbk"});
  }

  int32_t ProjectID = 0;
};

TEST_F(Faults, EveryRunRefusesAMissingDatabaseFolderBeforeItStarts) {
  CheckFiles({"a.gdb"});
  Module->BackupDatabases(1);
  Window.Page = mpRestore;
  Module->qBackups->First();
  CheckFiles({"a.gdb.gbk"});
  Window.Page = mpBackup;
  Lines->Clear();
  const int rows = BackupRows();
  std::filesystem::rename(DatabasesFolder, DatabasesFolder + ".moved");
  struct Case {
    const char* name;
    std::function<void()> run;
  } cases[] = {
      {"backup", [&] { Module->BackupDatabases(0); }},
      {"validation", [&] { Module->ValidateDatabases(0); }},
      {"repair", [&] { Module->ValidateDatabases(2); }},
      {"restore", [&] { Module->RestoreDatabases(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window.Messages.clear();
    Window.PagesShown.clear();
    c.run();
    EXPECT_EQ(Window.Messages, std::vector<String>{"Не найдена директория с БД!"});
    EXPECT_EQ(Lines->Count(), 0);
    // The user stays on the page the message is about.
    EXPECT_TRUE(Window.PagesShown.empty());
  }
  EXPECT_EQ(BackupRows(), rows);
  Clock.Advance(1000);
  EXPECT_FALSE(PathExists(BackupsFolder + "/11-12-2026-06-00-01"));
}

TEST_F(Faults, ARunWithNothingToDoSaysSoAndClaimsNoSuccess) {
  // A folder without database files: "all" has nothing to handle.
  Module->qProjects->Edit();
  Module->qProjects->FieldByName("RSFOLDER")->SetAsString(Root.File("пусто"));
  Module->qProjects->Post();
  ForceDirectories(Root.File("пусто"));
  Module->qProjects->First();
  struct Case {
    intptr_t tag;
    bool backup;
    const char* message;
  } cases[] = {
      {0, true, "Нет БД для резервирования!"},
      {1, true, "Не отмечено ни одной БД для резервирования!"},
      {0, false, "Нет БД для проверки!"},
      {1, false, "Не отмечено ни одной БД для проверки!"},
      {2, false, "Не отмечено ни одной БД для исправления!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Window.Messages.clear();
    Window.PagesShown.clear();
    if (c.backup)
      Module->BackupDatabases(c.tag);
    else
      Module->ValidateDatabases(c.tag);
    EXPECT_EQ(Window.Messages, std::vector<String>{c.message});
    EXPECT_TRUE(Window.PagesShown.empty());
  }
  EXPECT_EQ(Lines->Count(), 0);
  EXPECT_EQ(Window.Beeps, 0);
  EXPECT_EQ(BackupRows(), 0);
  EXPECT_FALSE(PathExists(BackupFolder()));
}

TEST_F(Faults, ARestoreBringsBackADatabaseWhoseFileIsGone) {
  BackUpAndChooseTheBackup();
  const String database = DatabasesFolder + "/a.gdb";
  ASSERT_TRUE(DeleteFile(database));
  Module->RestoreDatabases();
  EXPECT_TRUE(Window.Messages.empty());
  EXPECT_EQ(CountSampleRows(database), 300);
  EXPECT_FALSE(PathExists(database + "~"));  // there was nothing to copy aside
  EXPECT_FALSE(PathExists(database + ".restoring"));
  EXPECT_TRUE(ReportHas("Файл БД не найден, он будет создан : " + database)) << ReportText();
  EXPECT_TRUE(ReportHas("Восстановление успешно завершено!")) << ReportText();
}

// Another program writes a file under the database's name while the restore runs (just before the
// restored file would take its place): where there was no database it appears in the free name, where
// there was one a new file is moved over it. That file is never replaced and the run claims no success;
// the same where the file system can neither rename without replacing nor exchange (EINVAL).
TEST_F(Faults, ARestoreNeverReplacesAFileThatTookTheDatabasesNameMeanwhile) {
  BackUpAndChooseTheBackup();
  const String database = DatabasesFolder + "/a.gdb";
  const String original = Root.File("a.gdb.original");
  std::filesystem::copy_file(database, original);
  ScopeExit resetSeams([] { FileSystemSeams() = TFileSystemSeams{}; });
  FileSystemSeams().BeforeSwap = [](const String& db) {
    // Written elsewhere and moved in: a new file under the name.
    std::ofstream(db + ".other", std::ios::binary) << "another program's file";
    std::filesystem::rename(db + ".other", db);
  };
  const struct Case {
    const char* name;
    bool databaseAtStart;
    bool flagsRefused;
  } cases[] = {{"appears", false, false},
               {"replaced", true, false},
               {"appears, no rename flags", false, true},
               {"replaced, no rename flags", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& e : std::filesystem::directory_iterator(DatabasesFolder)) std::filesystem::remove(e.path());
    if (c.databaseAtStart) std::filesystem::copy_file(original, database);
    FileSystemSeams().RenameFlagsRefused = c.flagsRefused;
    Lines->Clear();
    Module->RestoreDatabases();
    EXPECT_EQ(FileBytes(database), "another program's file");
    EXPECT_EQ(CountLinesStartingWith("Произошла ошибка : за время восстановления появился файл " + database +
                                     ", он не заменен"),
              1)
        << ReportText();
    EXPECT_TRUE(ReportHasList("Восстановление завершено с ошибками! Не восстановлены файлы:", {"a.gdb"})) << ReportText();
    EXPECT_FALSE(ReportHas("Восстановление успешно завершено!"));
    EXPECT_FALSE(PathExists(database + ".restoring"));
    EXPECT_FALSE(PathExists(database + "~"));  // no older side copy is replaced after a failure
    EXPECT_EQ(CountLinesStartingWith("Создана копия файла"), 0);
    // The database the run saw lives on in the copy made for this restore: the newcomer took its name.
    std::vector<String> copies;
    for (const auto& e : std::filesystem::directory_iterator(DatabasesFolder))
      if (e.path().filename().string().rfind("a.gdb~.", 0) == 0) copies.push_back(e.path().string());
    if (c.databaseAtStart) {
      EXPECT_EQ(copies.size(), 1u);
      if (copies.size() != 1) continue;
      EXPECT_TRUE(ReportHas("Копия файла БД, какой она была в начале восстановления, сохранена под именем " +
                            copies[0]))
          << ReportText();
      EXPECT_TRUE(FileBytes(copies[0]) == FileBytes(original));
    } else {
      EXPECT_TRUE(copies.empty());
      EXPECT_TRUE(ReportHas("Файл БД не создан : " + database)) << ReportText();
    }
  }
  // Nothing took the name: the same file system refusals restore both ways.
  FileSystemSeams().BeforeSwap = nullptr;
  for (bool databaseAtStart : {false, true}) {
    SCOPED_TRACE(databaseAtStart);
    for (const auto& e : std::filesystem::directory_iterator(DatabasesFolder)) std::filesystem::remove(e.path());
    if (databaseAtStart) std::filesystem::copy_file(original, database);
    Lines->Clear();
    Module->RestoreDatabases();
    EXPECT_TRUE(ReportHas("Восстановление успешно завершено!")) << ReportText();
    EXPECT_EQ(CountSampleRows(database), 300);
    EXPECT_FALSE(PathExists(database + ".restoring"));
    EXPECT_EQ(PathExists(database + "~"), databaseAtStart);
  }
}

TEST_F(Faults, ARestoreReplacesTheFileALinkLeadsToAndKeepsTheLink) {
  // The database lives elsewhere; the database folder holds a link to it.
  scratch::Folder elsewhere("vorn-app-elsewhere");
  const String real = elsewhere.File("a.gdb");
  std::filesystem::rename(DatabasesFolder + "/a.gdb", real);
  ASSERT_EQ(symlink(real.c_str(), (DatabasesFolder + "/a.gdb").c_str()), 0);
  chmod(real.c_str(), 0640);
  Module->qProjects->First();
  BackUpAndChooseTheBackup();
  Module->RestoreDatabases();
  EXPECT_TRUE(ReportHas("Восстановление успешно завершено!")) << ReportText();
  struct stat st {};
  ASSERT_EQ(lstat((DatabasesFolder + "/a.gdb").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // the database's permissions stay
  EXPECT_EQ(CountSampleRows(real), 300);
}

TEST_F(Faults, ARestoreDoesNotReplaceADatabaseAnotherConnectionHolds) {
  BackUpAndChooseTheBackup();
  const String database = DatabasesFolder + "/a.gdb";
  // The file under the database's name is the same file (its connection writes into it meanwhile).
  auto fileId = [&] {
    struct stat st {};
    stat(database.c_str(), &st);
    return st.st_ino;
  };
  const ino_t original = fileId();
  {
    // A connection of this process, through the same engine.
    TFIBDatabase* db = New<TFIBDatabase>(nullptr);
    scratch::Configure(db, database, 3);
    db->Open();
    Module->RestoreDatabases();
    EXPECT_EQ(fileId(), original);
    EXPECT_TRUE(db->Connected());
    db->Close();
    db->Free();
  }
  EXPECT_EQ(CountLinesStartingWith("Произошла ошибка : БД открыта другим подключением, файл БД не заменен"), 1)
      << ReportText();
  EXPECT_TRUE(ReportHas("Файл БД не изменен : " + database));
  EXPECT_TRUE(ReportHasList("Восстановление завершено с ошибками! Не восстановлены файлы:", {"a.gdb"}));
  EXPECT_FALSE(PathExists(database + ".restoring"));
  EXPECT_EQ(CountSampleRows(database), 300);
  // Another program on the engine: the file is not replaced either.
  {
    THoldingProcess holder(database);
    if (!holder.Started()) GTEST_SKIP() << "isql-fb did not hold the database";
    Lines->Clear();
    Module->RestoreDatabases();
    EXPECT_EQ(fileId(), original);
    EXPECT_FALSE(ReportHas("Восстановление успешно завершено!")) << ReportText();
    EXPECT_TRUE(ReportHas("Файл БД не изменен : " + database)) << ReportText();
  }
  // Once nobody holds it, the same restore replaces it.
  Lines->Clear();
  Module->RestoreDatabases();
  EXPECT_TRUE(ReportHas("Восстановление успешно завершено!")) << ReportText();
  EXPECT_NE(fileId(), original);
  EXPECT_EQ(CountSampleRows(database), 300);
}

TEST_F(Faults, ALocalDatabaseAnotherProgramHoldsIsNamedAsSuch) {
  // The embedded engine opens a file for its own process only.
  THoldingProcess holder(DatabasesFolder + "/a.gdb");
  if (!holder.Started()) GTEST_SKIP() << "isql-fb did not hold the database";
  CheckFiles({"a.gdb"});
  Module->BackupDatabases(1);
  EXPECT_EQ(CountLinesStartingWith("Произошла ошибка : Файл БД открыт другой программой : "), 1) << ReportText();
  EXPECT_EQ(BackupRows(), 0);
  Lines->Clear();
  CheckFiles({"a.gdb"});
  Module->ValidateDatabases(1);
  EXPECT_EQ(CountLinesStartingWith("Произошла ошибка : Файл БД открыт другой программой : "), 1) << ReportText();
  EXPECT_TRUE(ReportHasList("Проверка завершена с ошибками! Не удалось проверить файлы:", {"a.gdb"}));
}

TEST_F(Faults, LinksThatLeadNowhereAreNeitherListedNorHandedToTheEngine) {
  const String folder = DatabasesFolder;
  auto link = [&](const char* target, const char* name) {
    ASSERT_EQ(symlink(target, (folder + "/" + name).c_str()), 0) << name;
  };
  link("loop.gdb", "loop.gdb");      // a link to itself
  link("ping.gdb", "pong.gdb");      // two links to each other
  link("pong.gdb", "ping.gdb");
  link("gone.gdb", "dangling.gdb");  // a link to nothing
  ForceDirectories(folder + "/folder.gdb.d");
  link("folder.gdb.d", "folder.gdb");  // a link to a folder
  link("a.gdb", "alias.gdb");          // a link to a database: listed, backed up through the link
  Module->qProjects->First();
  EXPECT_EQ(FileList(), (std::vector<String>{"alias.gdb", "a.gdb"}));
  Module->BackupDatabases(0);
  EXPECT_TRUE(Window.Messages.empty());
  EXPECT_TRUE(ReportHas("Резервирование успешно завершено!")) << ReportText();
  EXPECT_GT(FileSize(BackupFolder() + "/alias.gdb.gbk"), 0);
  // A listed file that turned into a loop before the run reached it fails with its own line.
  Clock.Advance(1000);
  Lines->Clear();
  CheckFiles({"alias.gdb", "a.gdb"});
  DeleteFile(folder + "/alias.gdb");
  link("alias.gdb", "alias.gdb");
  Module->BackupDatabases(1);
  EXPECT_TRUE(ReportHas("Произошла ошибка : Ссылка не ведет к файлу БД : " + folder + "/alias.gdb")) << ReportText();
  EXPECT_TRUE(ReportHasList("Резервирование завершено с ошибками! Не удалось резервировать:", {"alias.gdb"}));
  EXPECT_GT(FileSize(BackupsFolder + "/11-12-2026-06-00-01/a.gdb.gbk"), 0);
  // Listed anew, the loop is left out.
  Module->qProjects->First();
  EXPECT_EQ(FileList(), std::vector<String>{"a.gdb"});
}

// A run whose every path is too long for the engine to record is refused before it starts; one such file
// among others fails alone, named with its path, and the others are backed up.
TEST_F(Faults, APathLongerThanTheEngineRecordsFailsAloneAndRefusesARunOfNothingElse) {
  // 200 Cyrillic letters: 400 bytes.
  String longName;
  for (int i = 0; i < 100; ++i) longName += "ж";
  const String folder = DatabasesFolder + "/" + longName + "/" + longName;
  ForceDirectories(folder);
  std::ofstream(folder + "/b.gdb", std::ios::binary) << String(4096, 'x');  // refused before the engine reads it
  ASSERT_GT((folder + "/b.gdb").size(), EnginePathLimit);
  Module->qProjects->Edit();
  Module->qProjects->FieldByName("RSFOLDER")->SetAsString(folder);
  Module->qProjects->Post();
  Module->qProjects->First();
  ASSERT_EQ(FileList(), std::vector<String>{"b.gdb"});
  Module->BackupDatabases(0);
  ASSERT_EQ(Window.Messages.size(), 1u);
  EXPECT_EQ(Window.Messages[0].rfind("Путь до БД длиннее 255 байт", 0), 0u) << Window.Messages[0];
  EXPECT_NE(Window.Messages[0].find(folder + "/b.gdb"), String::npos);
  EXPECT_EQ(Lines->Count(), 0);
  EXPECT_FALSE(PathExists(BackupFolder()));
  EXPECT_EQ(BackupRows(), 0);

  // Beside a.gdb, whose path is short: "all" backs up a.gdb and names the other one's path.
  Window.Messages.clear();
  const String longFile = longName + "жжжжжжжжжжжжжжжжжжжж.gdb";  // 244 bytes
  std::filesystem::rename(folder + "/b.gdb", DatabasesFolder + "/" + longFile);
  ASSERT_GT((DatabasesFolder + "/" + longFile).size(), EnginePathLimit);
  Module->qProjects->Edit();
  Module->qProjects->FieldByName("RSFOLDER")->SetAsString(DatabasesFolder);
  Module->qProjects->Post();
  Module->qProjects->First();
  ASSERT_EQ(FileList().size(), 2u);
  Module->BackupDatabases(0);
  EXPECT_TRUE(Window.Messages.empty()) << Window.Messages[0];
  EXPECT_TRUE(ReportHas("Произошла ошибка : Путь до БД длиннее 255 байт: такую БД сервер резервирует, но восстановить "
                        "ее копию не сможет. Переименуйте файл или директорию: " + DatabasesFolder + "/" + longFile))
      << ReportText();
  EXPECT_TRUE(ReportHasList("Резервирование завершено с ошибками! Не удалось резервировать:", {longFile})) << ReportText();
  EXPECT_GT(FileSize(BackupFolder() + "/a.gdb.gbk"), 0);
  EXPECT_FALSE(PathExists(BackupFolder() + "/" + longFile + ".gbk"));
  EXPECT_EQ(BackupRows(), 1);
}

TEST_F(Faults, ARowThatCannotBeWrittenFailsTheBackupBeforeAnySuccessIsClaimed) {
  ExecOwn("CREATE EXCEPTION NO_BACKUP_ROWS 'строки резервных копий не принимаются'");
  ExecOwn("CREATE TRIGGER BACKUPS_REFUSE FOR BACKUPS ACTIVE BEFORE INSERT POSITION 1 AS BEGIN EXCEPTION NO_BACKUP_ROWS; END");
  CheckFiles({"a.gdb"});
  Module->BackupDatabases(1);
  EXPECT_EQ(BackupRows(), 0);
  EXPECT_FALSE(ReportHas("Резервирование успешно завершено!")) << ReportText();
  EXPECT_EQ(CountLinesStartingWith("Произошла ошибка : резервная копия не записана в базу данных программы : "), 1)
      << ReportText();
  EXPECT_TRUE(ReportHas("Файлы резервной копии остались в директории " + BackupFolder()));
  EXPECT_TRUE(ReportHasList("Резервирование завершено с ошибками! Не удалось резервировать:", {"a.gdb"}));
  EXPECT_NE(Module->qBackups->State(), dsInsert);
}

// What a run says it made is on the disk before it says so, so that a crash of the system afterwards loses
// nothing the run reported: a backup's data before it takes the name the restore page lists, that name
// and its dated folder's before the row lists the backup; the restored database's data before it takes
// the database's place, the names the swap and the side copy changed before the success line. Told by
// the order of the program's waits for the disk against the names, the row and the swap.
TEST_F(Faults, WhatARunSaysItMadeIsOnTheDiskBeforeItSaysSo) {
  ScopeExit resetSeams([] { FileSystemSeams() = TFileSystemSeams{}; });
  const String backupFile = BackupFolder() + "/a.gdb.gbk";
  // The waits for a file's data and the swap are the run's thread's: the events are kept under a lock.
  std::mutex eventsLock;
  std::vector<String> backupEvents, restoreEvents;
  auto note = [&](std::vector<String>& events, const String& event) {
    std::lock_guard<std::mutex> hold(eventsLock);
    events.push_back(event);
  };
  FileSystemSeams().Synced = [&](const String& path) {
    // The rows are counted on the window's thread only, where the names are synced.
    const bool data = path == backupFile + ".part";
    note(backupEvents, path + (PathExists(backupFile) ? " named" : "") +
                           (data ? String() : ", rows " + IntToStr(static_cast<int64_t>(BackupRows()))));
  };
  CheckFiles({"a.gdb"});
  Module->BackupDatabases(1);
  ASSERT_TRUE(ReportHas("Резервирование успешно завершено!")) << ReportText();
  EXPECT_EQ(backupEvents, (std::vector<String>{backupFile + ".part", BackupFolder() + " named, rows 0",
                                               ExtractFileDir(BackupFolder()) + " named, rows 0"}));
  EXPECT_EQ(BackupRows(), 1);

  Lines->Clear();
  Window.Page = mpRestore;
  Module->qBackups->First();
  CheckFiles({"a.gdb.gbk"});
  const String database = DatabasesFolder + "/a.gdb";
  FileSystemSeams().Synced = [&](const String& path) { note(restoreEvents, "synced " + path); };
  FileSystemSeams().BeforeSwap = [&](const String& db) { note(restoreEvents, "swap " + db); };
  Module->RestoreDatabases();
  ASSERT_TRUE(ReportHas("Восстановление успешно завершено!")) << ReportText();
  EXPECT_EQ(restoreEvents, (std::vector<String>{"synced " + database + ".restoring", "swap " + database,
                                                "synced " + DatabasesFolder}));
  EXPECT_TRUE(PathExists(database + "~"));
}

// A file the system cannot put on the disk (an I/O error, a full thin volume, a network share that lost
// its server) is no backup and no restored database: the backup is not listed and leaves no row, the
// database stays the file it was, and the report says why.
TEST_F(Faults, AFileTheSystemCannotPutOnTheDiskIsNeitherListedNorPutInTheDatabasesPlace) {
  ScopeExit resetSeams([] { FileSystemSeams() = TFileSystemSeams{}; });
  FileSystemSeams().SyncError = [](const String&) { return EIO; };
  CheckFiles({"a.gdb"});
  Module->BackupDatabases(1);
  EXPECT_TRUE(ReportHas("Произошла ошибка : Резервную копию " + BackupFolder() +
                        "/a.gdb.gbk.part не удается записать на диск : ошибка ввода-вывода"))
      << ReportText();
  EXPECT_TRUE(ReportHasList("Резервирование завершено с ошибками! Не удалось резервировать:", {"a.gdb"})) << ReportText();
  EXPECT_EQ(BackupRows(), 0);
  EXPECT_FALSE(PathExists(BackupFolder()));

  FileSystemSeams().SyncError = nullptr;
  Lines->Clear();
  Window.Page = mpBackup;
  BackUpAndChooseTheBackup();
  const String database = DatabasesFolder + "/a.gdb";
  const TFileIdentity seen = IdentityOfPath(database);
  const std::string bytes = FileBytes(database);
  FileSystemSeams().SyncError = [](const String&) { return EIO; };
  Module->RestoreDatabases();
  EXPECT_TRUE(ReportHas("Произошла ошибка : Восстановленную БД " + database +
                        ".restoring не удается записать на диск : ошибка ввода-вывода"))
      << ReportText();
  EXPECT_TRUE(ReportHas("Файл БД не изменен : " + database)) << ReportText();
  EXPECT_TRUE(ReportHasList("Восстановление завершено с ошибками! Не восстановлены файлы:", {"a.gdb"})) << ReportText();
  EXPECT_FALSE(ReportHas("Восстановление успешно завершено!"));
  EXPECT_EQ(IdentityOfPath(database), seen);
  EXPECT_TRUE(FileBytes(database) == bytes) << "the database's bytes changed";
  EXPECT_FALSE(PathExists(database + ".restoring"));
  EXPECT_FALSE(PathExists(database + "~"));
  EXPECT_EQ(CountSampleRows(database), 300);
}

// Every wait of a backup for the disk that fails fails that database's backup with its reason, and the
// other databases of the run are backed up: the file's data (the file keeps its temporary name), its name
// in the dated folder and the dated folder's in the backup root. A file whose name did not reach the
// disk loses the name the restore page lists, in a folder the run's other backup has listed.
TEST_F(Faults, EachWaitOfABackupForTheDiskThatFailsFailsThatDatabasesBackupWithItsReason) {
  ScopeExit resetSeams([] { FileSystemSeams() = TFileSystemSeams{}; });
  MakeSampleDatabase(DatabasesFolder + "/b.gdb", 10);
  Module->FillFileList(DatabasesFolder, "*.gdb");
  struct TCase {
    const char* wait;
    std::function<String(const String& folder)> failing;  // given the dated folder, the path whose wait fails
    std::function<String(const String& folder)> reason;
  };
  const std::vector<TCase> cases = {
      {"the data", [](const String& f) { return f + "/a.gdb.gbk.part"; },
       [](const String& f) { return "Резервную копию " + f + "/a.gdb.gbk.part не удается записать на диск"; }},
      {"the dated folder", [](const String& f) { return f; },
       [](const String& f) { return "Имя резервной копии " + f + "/a.gdb.gbk не удается записать на диск"; }},
      {"the backup root", [](const String& f) { return ExtractFileDir(f); },
       [](const String& f) { return "Имя резервной копии " + f + "/a.gdb.gbk не удается записать на диск"; }},
  };
  int rows = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.wait);
    const String folder = BackupsFolder + "/" + BackupStamp(Now());
    // Only the first wait for the path fails: b.gdb's waits for the same folders succeed.
    const String failing = c.failing(folder);
    std::atomic<bool> failed{false};
    FileSystemSeams().SyncError = [&](const String& path) { return path == failing && !failed.exchange(true) ? EIO : 0; };
    Lines->Clear();
    Window.Page = mpBackup;
    CheckFiles({"a.gdb", "b.gdb"});
    Module->BackupDatabases(1);
    EXPECT_TRUE(failed.load());
    EXPECT_TRUE(ReportHas("Произошла ошибка : " + c.reason(folder) + " : ошибка ввода-вывода")) << ReportText();
    EXPECT_TRUE(ReportHasList("Резервирование завершено с ошибками! Не удалось резервировать:", {"a.gdb"})) << ReportText();
    EXPECT_EQ(BackupRows(), ++rows);
    std::vector<String> listed;
    for (const auto& e : std::filesystem::directory_iterator(folder))
      if (e.path().filename().string().ends_with(".gbk")) listed.push_back(e.path().filename().string());
    EXPECT_EQ(listed, std::vector<String>{"b.gdb.gbk"});
    EXPECT_TRUE(PathExists(folder + "/a.gdb.gbk.failed"));
    Clock.Advance(60 * 1000);  // the next run's dated folder
  }
}

// The restored database took the database's place, but the names the swap changed cannot be put on the
// disk (those of the database's folder, or where the database's name is a link, those of the folder the
// link leads to): the run does not call the database restored, and says why and where.
TEST_F(Faults, ARestoreWhoseNewNamesCannotBePutOnTheDiskIsNoSuccess) {
  ScopeExit resetSeams([] { FileSystemSeams() = TFileSystemSeams{}; });
  scratch::Folder elsewhere("vorn-app-elsewhere");
  BackUpAndChooseTheBackup();
  for (const bool link : {false, true}) {
    SCOPED_TRACE(link ? "a link" : "a file");
    const String database = DatabasesFolder + "/a.gdb";
    if (link) {
      std::filesystem::rename(database, elsewhere.File("a.gdb"));
      ASSERT_EQ(symlink(elsewhere.File("a.gdb").c_str(), database.c_str()), 0);
    }
    char* real = realpath((link ? elsewhere.File("a.gdb") : database).c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    const String failing = ExtractFileDir(String(real));
    free(real);
    FileSystemSeams().SyncError = [&](const String& path) { return path == failing ? EIO : 0; };
    Lines->Clear();
    Window.Page = mpRestore;
    Module->qBackups->First();
    CheckFiles({"a.gdb.gbk"});
    Module->RestoreDatabases();
    EXPECT_TRUE(ReportHas("Произошла ошибка : Новые имена файлов в директории " + failing +
                          " не удается записать на диск : ошибка ввода-вывода"))
        << ReportText();
    EXPECT_TRUE(ReportHasList("Восстановление завершено с ошибками! Не восстановлены файлы:", {"a.gdb"})) << ReportText();
    EXPECT_FALSE(ReportHas("Восстановление успешно завершено!"));
    Clock.Advance(60 * 1000);  // the next run's report of its own
  }
}

// A file system that knows no wait for the disk (the system answers EINVAL or EOPNOTSUPP, as some network
// and user-space file systems do, for a folder above all) writes what its writes write: nothing failed,
// the backup is listed and the database restored.
TEST_F(Faults, AFileSystemThatKnowsNoWaitForTheDiskFailsNoRun) {
  ScopeExit resetSeams([] { FileSystemSeams() = TFileSystemSeams{}; });
  int rows = 0;
  for (const int answer : {EINVAL, EOPNOTSUPP}) {
    SCOPED_TRACE(ErrnoText(answer));
    // The restored file's wait is the run's thread's.
    std::atomic<int> asked{0};
    FileSystemSeams().SyncError = [&](const String&) { return ++asked, answer; };
    const String folder = BackupsFolder + "/" + BackupStamp(Now());
    Lines->Clear();
    Window.Page = mpBackup;
    Module->FillFileList(DatabasesFolder, "*.gdb");
    CheckFiles({"a.gdb"});
    Module->BackupDatabases(1);
    EXPECT_TRUE(ReportHas("Резервирование успешно завершено!")) << ReportText();
    EXPECT_EQ(BackupRows(), ++rows);
    EXPECT_GT(FileSize(folder + "/a.gdb.gbk"), 0);
    EXPECT_EQ(asked.load(), 3);  // the data, the dated folder's names, the backup root's

    Lines->Clear();
    Window.Page = mpRestore;
    Module->qBackups->First();
    CheckFiles({"a.gdb.gbk"});
    Module->RestoreDatabases();
    EXPECT_TRUE(ReportHas("Восстановление успешно завершено!")) << ReportText();
    EXPECT_EQ(asked.load(), 5);  // and the restored file's data, the database folder's names
    EXPECT_EQ(CountSampleRows(DatabasesFolder + "/a.gdb"), 300);
    Clock.Advance(60 * 1000);
  }
}

// The side copies of a.gdb the runs left under their temporary names.
std::vector<String> TemporaryCopies(const String& folder) {
  std::vector<String> copies;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().filename().string().rfind("a.gdb~.", 0) == 0) copies.push_back(e.path().string());
  std::sort(copies.begin(), copies.end());
  return copies;
}

// Runs work while a watchdog waits: a run that waits on a named pipe for longer than a minute is freed by
// a writer opening each pipe of pipes (the test then fails instead of hanging). True when it had to.
bool RunsWaitedOnAPipe(const std::vector<String>& pipes, const std::function<void()>& work) {
  std::atomic<bool> done{false}, hung{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 600 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    while (!done) {
      hung = true;
      for (const String& p : pipes) {
        const int fd = open(p.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) close(fd);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  work();
  done = true;
  watchdog.join();
  return hung;
}

// A named pipe under one of the names a restore reads or writes: under the database's name while the
// restore runs (before the name is looked at for the swap), under the name the restored file is written
// under, under the backup file's name. Nothing opens it (which would wait for a writer for ever), nothing
// replaces it; the run ends with its reason in Russian and leaves the database as it was.
TEST_F(Faults, ANamedPipeUnderANameOfTheRestoreEndsTheRunWithItsReasonAndNoWait) {
  BackUpAndChooseTheBackup();
  const String database = DatabasesFolder + "/a.gdb", backupFile = BackupFolder() + "/a.gdb.gbk";
  const String moved = Root.File("a.gdb.moved"), backupKept = Root.File("a.gdb.gbk.kept");
  const std::string before = FileBytes(database);
  ScopeExit resetSeams([] { FileSystemSeams() = TFileSystemSeams{}; });
  auto pipeAt = [](const String& path, const String& keep) {
    if (!keep.empty()) std::filesystem::rename(path, keep);
    return mkfifo(path.c_str(), 0600) == 0;
  };
  const struct Case {
    const char* name;
    std::function<void()> arrange;
    std::function<void()> restore;
    String pipe;
    String reason;
    bool copyKept;
  } cases[] = {
      {"the database's name during the restore",
       [&] { FileSystemSeams().BeforeReplace = [&](const String& db) { ASSERT_TRUE(pipeAt(db, moved)); }; },
       [&] {
         FileSystemSeams().BeforeReplace = nullptr;
         std::filesystem::remove(database);
         std::filesystem::rename(moved, database);
       },
       database,
       "за время восстановления под именем " + database + " появился не файл БД, а именованный канал (fifo), он не "
       "заменен",
       true},
      {"the restored file's name", [&] { ASSERT_TRUE(pipeAt(database + ".restoring", String())); },
       [&] { std::filesystem::remove(database + ".restoring"); }, database + ".restoring",
       "Под именем " + database + ".restoring находится именованный канал (fifo): восстановление этой БД не начато, "
       "ничего не изменено",
       false},
      {"the backup file's name", [&] { ASSERT_TRUE(pipeAt(backupFile, backupKept)); },
       [&] {
         std::filesystem::remove(backupFile);
         std::filesystem::rename(backupKept, backupFile);
       },
       backupFile, "Файл архива " + backupFile + " не является файлом", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lines->Clear();
    const int beeps = Window.Beeps;
    c.arrange();
    EXPECT_FALSE(RunsWaitedOnAPipe({c.pipe}, [&] { Module->RestoreDatabases(); })) << "the run waited on the pipe";
    EXPECT_EQ(Window.Beeps, beeps + 1);  // the run ended
    EXPECT_FALSE(Module->Running());
    EXPECT_EQ(CountLinesStartingWith("Произошла ошибка : " + c.reason), 1) << ReportText();
    EXPECT_TRUE(ReportHasList("Восстановление завершено с ошибками! Не восстановлены файлы:", {"a.gdb"}));
    struct stat st {};
    ASSERT_EQ(lstat(c.pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));  // neither replaced nor removed
    const std::vector<String> copies = TemporaryCopies(DatabasesFolder);
    if (c.copyKept) {
      // The database the run saw lives on in its copy: the pipe took its name.
      ASSERT_EQ(copies.size(), 1u);
      EXPECT_TRUE(ReportHas("Копия файла БД, какой она была в начале восстановления, сохранена под именем " + copies[0]))
          << ReportText();
      EXPECT_TRUE(FileBytes(copies[0]) == before);
      std::filesystem::remove(copies[0]);
    } else {
      EXPECT_TRUE(copies.empty());
      EXPECT_TRUE(ReportHas("Файл БД не изменен : " + database)) << ReportText();
    }
    c.restore();
    EXPECT_TRUE(FileBytes(database) == before);
    EXPECT_FALSE(PathExists(database + ".restoring") && c.pipe != database + ".restoring");
  }
  // Each name free again: the same restore goes through.
  Lines->Clear();
  Module->RestoreDatabases();
  EXPECT_TRUE(ReportHas("Восстановление успешно завершено!")) << ReportText();
}

// What is under the restore's own name before it starts: the restored file a killed restore of the program
// left goes (the record says the program made it, and its process is gone); a file the program never made
// stays, and that database is not restored, touching nothing.
TEST_F(Faults, ARestoreRemovesOnlyTheRestoredFileTheProgramLeftUnderItsName) {
  BackUpAndChooseTheBackup();
  const String database = DatabasesFolder + "/a.gdb", work = database + ".restoring";
  const std::string before = FileBytes(database);
  std::ofstream(work, std::ios::binary) << "another program's file";
  Module->RestoreDatabases();
  EXPECT_EQ(FileBytes(work), "another program's file");
  EXPECT_TRUE(FileBytes(database) == before);
  EXPECT_TRUE(TemporaryCopies(DatabasesFolder).empty());
  EXPECT_FALSE(PathExists(database + "~"));
  EXPECT_EQ(CountLinesStartingWith("Произошла ошибка : Под именем " + work +
                                   " есть файл, которого программа не создавала или который еще нужен: восстановление "
                                   "этой БД не начато, ничего не изменено"),
            1)
      << ReportText();
  EXPECT_TRUE(ReportHas("Файл БД не изменен : " + database));
  EXPECT_TRUE(ReportHasList("Восстановление завершено с ошибками! Не восстановлены файлы:", {"a.gdb"}));
  // The same file as a killed restore of the program left it.
  RecordLeftover(mfRestoredFile, work);
  Lines->Clear();
  Module->RestoreDatabases();
  EXPECT_TRUE(ReportHas("Удален файл, оставшийся от прерванного восстановления : " + work)) << ReportText();
  EXPECT_TRUE(ReportHas("Восстановление успешно завершено!")) << ReportText();
  EXPECT_FALSE(PathExists(work));
  EXPECT_EQ(CountSampleRows(database), 300);
  EXPECT_TRUE(FileBytes(database + "~") == before);
}

// The exchange put the restored file in place and brought out a file another program had moved over the
// database; putting that file back failed. The report says what is on disk: the database was replaced,
// the other file is kept under the restore's name. The next start names that file as what it is, and the
// next restore leaves it alone.
TEST_F(Faults, AFileThatCouldNotBePutBackIsNamedAsKeptAndTheDatabaseAsReplaced) {
  BackUpAndChooseTheBackup();
  const String database = DatabasesFolder + "/a.gdb", work = database + ".restoring";
  const std::string before = FileBytes(database);
  ScopeExit resetSeams([] { FileSystemSeams() = TFileSystemSeams{}; });
  FileSystemSeams().BeforeSwap = [](const String& db) {
    std::ofstream(db + ".other", std::ios::binary) << "another program's file";
    std::filesystem::rename(db + ".other", db);
  };
  FileSystemSeams().ExchangeBackError = EBUSY;
  Module->RestoreDatabases();
  FileSystemSeams() = TFileSystemSeams{};
  EXPECT_EQ(CountLinesStartingWith("Произошла ошибка : за время восстановления появился файл " + database +
                                   ", он не заменен: вернуть его на место не удалось (файл занят), он сохранен под "
                                   "именем " + work + ", а восстановленная БД записана в " + database),
            1)
      << ReportText();
  EXPECT_TRUE(ReportHas("Файл БД заменен восстановленной БД : " + database)) << ReportText();
  EXPECT_FALSE(ReportHas("Файл БД не изменен : " + database)) << ReportText();
  EXPECT_TRUE(ReportHas("Создана копия файла : " + database + "~")) << ReportText();
  EXPECT_TRUE(ReportHasList("Восстановление завершено с ошибками! Не восстановлены файлы:", {"a.gdb"}));
  EXPECT_EQ(CountSampleRows(database), 300);
  EXPECT_EQ(FileBytes(work), "another program's file");
  EXPECT_TRUE(FileBytes(database + "~") == before);
  // The next start (this process gone, as far as the record goes).
  MakersGone();
  Module->Free();
  Module = nullptr;
  Window.Messages.clear();
  OpenModule(false);
  ASSERT_EQ(Window.Messages.size(), 1u);
  EXPECT_NE(Window.Messages[0].find("\r\n" + work + " — файл, который занял имя БД " + database +
                                    " во время восстановления: программа не смогла вернуть его на место и сохранила "
                                    "под этим именем; это не ее файл, не удаляйте его, не проверив, что в нем"),
            String::npos)
      << Window.Messages[0];
  EXPECT_EQ(Window.Messages[0].find("можно удалить"), String::npos) << Window.Messages[0];
  // The next restore: the file stays, the database is not restored.
  Window.Page = mpRestore;
  Module->qBackups->First();
  CheckFiles({"a.gdb.gbk"});
  Lines->Clear();
  Module->RestoreDatabases();
  EXPECT_EQ(FileBytes(work), "another program's file");
  EXPECT_EQ(CountLinesStartingWith("Произошла ошибка : Под именем " + work + " есть файл"), 1) << ReportText();
}

// After a swap that was refused (another file took the database's name), the next start says what is on
// disk: the copy is the database as the restore found it, and the name holds another file, not a restored
// database.
TEST_F(Faults, AfterARefusedSwapTheNextStartSaysTheNameHoldsAnotherFile) {
  BackUpAndChooseTheBackup();
  const String database = DatabasesFolder + "/a.gdb";
  const std::string before = FileBytes(database);
  ScopeExit resetSeams([] { FileSystemSeams() = TFileSystemSeams{}; });
  FileSystemSeams().BeforeSwap = [](const String& db) {
    std::ofstream(db + ".other", std::ios::binary) << "another program's file";
    std::filesystem::rename(db + ".other", db);
  };
  Module->RestoreDatabases();
  FileSystemSeams() = TFileSystemSeams{};
  EXPECT_TRUE(ReportHas("Файл БД не изменен, но под его именем теперь другой файл : " + database)) << ReportText();
  const std::vector<String> copies = TemporaryCopies(DatabasesFolder);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_TRUE(FileBytes(copies[0]) == before);
  MakersGone();
  Module->Free();
  Module = nullptr;
  Window.Messages.clear();
  OpenModule(false);
  ASSERT_EQ(Window.Messages.size(), 1u);
  const String& text = Window.Messages[0];
  EXPECT_NE(text.find("\r\n" + copies[0] + " — копия БД " + database + ", какой она была в начале восстановления, а под "
                      "именем БД теперь другой файл: копия может быть единственным прежним состоянием БД, не удаляйте "
                      "ее"),
            String::npos)
      << text;
  EXPECT_EQ(text.find("заменен восстановленной БД"), String::npos) << text;
  EXPECT_EQ(text.find("можно удалить"), String::npos) << text;
}

// A backup file under its temporary name is named at start as unfinished, unless the process that writes
// it still runs (a backup of another copy of the program that goes on).
TEST_F(Faults, ABackupFileStillBeingWrittenIsNotNamedAsUnfinished) {
  const String folder = BackupsFolder + "/10-12-2026-05-00-00", partial = folder + "/a.gdb.gbk.part";
  ASSERT_TRUE(ForceDirectories(folder));
  std::ofstream(partial, std::ios::binary) << "part of a backup";
  ASSERT_TRUE(RecordExistingFile(mfPartialBackup, partial, IdentityOfPath(partial)));  // this process writes it
  auto messagesAtStart = [&] {
    Module->Free();
    Module = nullptr;
    Window.Messages.clear();
    OpenModule(false);
    return Window.Messages;
  };
  EXPECT_TRUE(messagesAtStart().empty());
  EXPECT_TRUE(Window.Questions.empty());
  // Its writer gone: named, with the question whether to remove it (the program made it). No: it stays,
  // and is named again at the next start.
  MakersGone();
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    Window.Questions.clear();
    Window.Answers = {false};
    EXPECT_TRUE(messagesAtStart().empty());
    ASSERT_EQ(Window.Questions.size(), 1u);
    const String& asked = Window.Questions[0];
    EXPECT_NE(asked.find("запись которых не была завершена"), String::npos) << asked;
    EXPECT_NE(asked.find("\r\n" + partial + "\r\n"), String::npos) << asked;
    EXPECT_NE(asked.find("Их создала эта программа, и резервирование, которое их записывало, прервано. Удалить их?"),
              String::npos)
        << asked;
    EXPECT_EQ(FileBytes(partial), "part of a backup");
  }
  // Yes: it goes, and its dated folder with it (nothing else was in it); the next start names nothing.
  Window.Questions.clear();
  Window.Answers = {true};
  Lines->Clear();
  EXPECT_TRUE(messagesAtStart().empty());
  EXPECT_EQ(Window.Questions.size(), 1u);
  EXPECT_TRUE(ReportHas("Удален файл незавершенной резервной копии : " + partial)) << ReportText();
  EXPECT_FALSE(PathExists(partial));
  EXPECT_FALSE(PathExists(folder));
  Window.Questions.clear();
  EXPECT_TRUE(messagesAtStart().empty());
  EXPECT_TRUE(Window.Questions.empty());
  // A file of that name that is not the one the record knows (another took its name) is named, never
  // offered for removal.
  ASSERT_TRUE(ForceDirectories(folder));
  std::ofstream(partial, std::ios::binary) << "part of a backup";
  ASSERT_TRUE(RecordExistingFile(mfPartialBackup, partial, IdentityOfPath(partial)));
  MakersGone();
  std::filesystem::rename(partial, partial + ".moved");
  std::ofstream(partial, std::ios::binary) << "another program's";
  Window.Answers = {true};
  const std::vector<String> said = messagesAtStart();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("\r\n" + partial), String::npos) << said[0];
  EXPECT_TRUE(Window.Questions.empty());
  EXPECT_EQ(FileBytes(partial), "another program's");
  // A run cut off before the server said it made its file: what is under the name may be another
  // program's. It is named, never offered for removal.
  DeleteFile(partial);
  DeleteFile(partial + ".moved");
  ASSERT_TRUE(RecordMadeFile(mfPartialBackup, partial));
  std::ofstream(partial, std::ios::binary) << "another program's";
  MakersGone();
  Window.Questions.clear();
  Window.Answers = {true};
  const std::vector<String> named = messagesAtStart();
  ASSERT_EQ(named.size(), 1u);
  EXPECT_NE(named[0].find("\r\n" + partial), String::npos) << named[0];
  EXPECT_TRUE(Window.Questions.empty());
  EXPECT_EQ(FileBytes(partial), "another program's");
}


// Backups of another copy of the program with a list of its own (two programs sharing a backup root):
// named at start as backups that are not in this program's list, never as the leftovers of a run that was
// cut off.
TEST_F(Faults, BackupsNotInThisProgramsListAreNamedAsSuch) {
  const String folder = BackupsFolder + "/10-12-2026-05-00-00";
  ASSERT_TRUE(ForceDirectories(folder));
  std::ofstream(folder + "/a.gdb.gbk", std::ios::binary) << "a complete backup";
  Module->Free();
  Module = nullptr;
  Window.Messages.clear();
  OpenModule(false);
  ASSERT_EQ(Window.Messages.size(), 1u);
  EXPECT_EQ(Window.Messages[0],
            "Найдены резервные копии БД, которых нет в списке резервных копий этой программы (их сделала другая копия "
            "программы со своим списком, или их запись в список не удалась): программа не предлагает их для "
            "восстановления. Директории с ними:\r\n" + folder);
  EXPECT_EQ(Window.Messages[0].find("прерван"), String::npos);
  EXPECT_TRUE(Window.Questions.empty());
}

// Another program's file appears under the restored file's name after the restore looked at it and before
// the engine makes its file: the engine refuses the name, and that file is neither taken for the restored
// one nor removed. Then the database's name is made a link that reaches the side copy through another path
// to the folder, while the engine writes: the copy is then the only name of the database's data, and the
// restored file does not take its place.
TEST_F(Faults, ARestoreTakesOnlyTheFileTheEngineMadeAndKeepsACopyTheDatabasesNameReaches) {
  BackUpAndChooseTheBackup();
  const String database = DatabasesFolder + "/a.gdb", work = database + ".restoring";
  ExecOnDatabase(database, "DELETE FROM T WHERE ID <= 100");  // the database differs from its backup
  ASSERT_EQ(CountSampleRows(database), 200);
  const std::string before = FileBytes(database);
  ScopeExit resetSeams([] { FileSystemSeams() = TFileSystemSeams{}; });
  FileSystemSeams().BeforeEngineCreates = [](const String& name) {
    std::ofstream(name, std::ios::binary) << "another program's file";
  };
  Module->RestoreDatabases();
  FileSystemSeams() = TFileSystemSeams{};
  EXPECT_EQ(FileBytes(work), "another program's file");
  EXPECT_TRUE(FileBytes(database) == before);
  EXPECT_EQ(CountLinesStartingWith("Произошла ошибка : Под именем " + work + " появился файл другой программы, пока "
                                   "восстановление начиналось: сервер БД не стал его заменять, восстановление этой БД "
                                   "не выполнено, этот файл не тронут"),
            1)
      << ReportText();
  EXPECT_TRUE(ReportHas("Файл БД не изменен : " + database)) << ReportText();
  EXPECT_TRUE(ReportHasList("Восстановление завершено с ошибками! Не восстановлены файлы:", {"a.gdb"}));
  EXPECT_TRUE(TemporaryCopies(DatabasesFolder).empty());
  EXPECT_EQ(FindMadeFile(ReadMadeFiles(), work), nullptr);
  // The next start names it as a file the program did not make.
  Module->Free();
  Module = nullptr;
  Window.Messages.clear();
  OpenModule(false);
  ASSERT_EQ(Window.Messages.size(), 1u);
  EXPECT_NE(Window.Messages[0].find("\r\n" + work + " — файл с именем файла восстановления БД " + database +
                                    ", но программа его не создавала"),
            String::npos)
      << Window.Messages[0];
  ASSERT_TRUE(DeleteFile(work));

  // The database's name made a link to the side copy, by a path through a link to the folder.
  Window.Page = mpRestore;
  Module->qBackups->First();
  CheckFiles({"a.gdb.gbk"});
  Lines->Clear();
  const String via = Root.File("via");
  ASSERT_EQ(symlink(DatabasesFolder.c_str(), via.c_str()), 0);
  FileSystemSeams().EngineCreated = [&](const String& name) {
    // The engine has made its file: the record names it as the program's restored file, by what it is,
    // so that a program cut off from here on leaves a file the next start knows.
    const std::vector<TMadeFile> record = ReadMadeFiles();
    const TMadeFile* entry = FindMadeFile(record, name);
    EXPECT_TRUE(entry && entry->Kind == mfRestoredFile && entry->Identity == IdentityOfPath(name) &&
                entry->Maker == ThisProcessStamp());
    const std::vector<String> copies = TemporaryCopies(DatabasesFolder);
    ASSERT_EQ(copies.size(), 1u);
    std::filesystem::remove(database);
    std::filesystem::create_symlink((via + "/" + ExtractFileName(copies[0])).c_str(), database.c_str());
  };
  Module->RestoreDatabases();
  FileSystemSeams() = TFileSystemSeams{};
  const std::vector<String> copies = TemporaryCopies(DatabasesFolder);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(CountLinesStartingWith("Произошла ошибка : На копию файла БД " + copies[0] + " ведет ссылка " + database +
                                   ", файл БД не заменен"),
            1)
      << ReportText();
  EXPECT_TRUE(ReportHas("Копия файла БД сохранена под именем " + copies[0] + ": на нее ведет ссылка " + database))
      << ReportText();
  EXPECT_FALSE(ReportHas("Восстановление успешно завершено!"));
  EXPECT_TRUE(FileBytes(copies[0]) == before);
  EXPECT_EQ(CountSampleRows(database), 200);  // the database's data, through its name
  EXPECT_FALSE(PathExists(work));
  EXPECT_FALSE(PathExists(database + "~"));
}

// The record of the files the program makes cannot be read (here a folder took its name): the program says
// so once in the report, at the end of the run that found it and at the next start, and the record stays
// as it is; the runs go on.
TEST_F(Faults, ARecordThatCannotBeReadIsSaidOnceAndTheRunsGoOn) {
  const String record = MadeFilesFolder() + "/made-files";
  const String said = "Запись о файлах, созданных программой, не читается : " + record +
                      " : под этим именем директория, а не файл записи. Пока это так, ";
  ASSERT_TRUE(ForceDirectories(record));
  CheckFiles({"a.gdb"});
  Module->BackupDatabases(1);
  EXPECT_TRUE(ReportHas("Резервирование успешно завершено!")) << ReportText();
  EXPECT_EQ(CountLinesStartingWith(said), 1) << ReportText();
  Window.Page = mpRestore;
  Module->qBackups->First();
  CheckFiles({"a.gdb.gbk"});
  Module->RestoreDatabases();
  EXPECT_TRUE(ReportHas("Восстановление успешно завершено!")) << ReportText();
  EXPECT_EQ(CountLinesStartingWith(said), 1) << ReportText();
  EXPECT_EQ(CountSampleRows(DatabasesFolder + "/a.gdb"), 300);
  // The next start says it again, once.
  Module->Free();
  Module = nullptr;
  Lines->Clear();
  OpenModule(false);
  EXPECT_EQ(CountLinesStartingWith(said), 1) << ReportText();
  EXPECT_TRUE(DirectoryExists(record));
}

// ---- a network project whose server cannot be reached or refuses the password ----------------------------

class NetworkFaults : public Faults {
protected:
  void MakeNetwork(const String& server, const String& password) {
    SetProject([&](TDataSet* q) {
      q->FieldByName("ISREMOTE")->SetAsString("T");
      q->FieldByName("PROTOCOL")->SetAsInteger(3);
      q->FieldByName("SERVERNAME")->SetAsString(server);
      q->FieldByName("RMFOLDER")->SetAsString(DatabasesFolder);
      q->FieldByName("OPTIONSDB")->SetAsString("user_name=SYSDBA\r\npassword=" + password);
    });
    Module->qProjects->First();
  }
  // The project through the private loopback server, whose process writes the files (the folders are
  // opened to it); false when there is no such server here.
  bool ThroughTheServer() {
    const char* server = getenv("VORN_FB_SERVER");
    const char* password = getenv("VORN_FB_SERVER_PASSWORD");
    if (!server || !*server) return false;
    Server = server;
    Password = password ? password : "";
    chmod(DatabasesFolder.c_str(), 0777);
    chmod(BackupsFolder.c_str(), 0777);
    chmod((DatabasesFolder + "/a.gdb").c_str(), 0666);
    MakeNetwork(Server, Password);
    return true;
  }
  // A connection of the test's own to a database through the server, opened.
  TFIBDatabase* ServerConnection(const String& database) {
    TFIBDatabase* db = New<TFIBDatabase>(nullptr);
    db->SetDBName(Server + ":" + database);
    db->DBParams()->Add("user_name=SYSDBA");
    db->DBParams()->Add("password=" + Password);
    db->Open();
    return db;
  }

  String Server, Password;
};

// A TCP port on the loopback interface where nobody listens.
int ClosedPort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);  // nobody listens there now
  return ntohs(a.sin_port);
}

TEST_F(NetworkFaults, AnUnreachableServerIsSaidInRussian) {
  const String server = "127.0.0.1/" + IntToStr(ClosedPort());
  MakeNetwork(server, "x");
  const String place = "Произошла ошибка : Сервер БД «" + server + "», БД на сервере «" + DatabasesFolder + "/a.gdb» : ";
  CheckFiles({"a.gdb"});
  Module->BackupDatabases(1);
  EXPECT_EQ(CountLinesStartingWith(place + "Нет связи с сервером БД : "), 1) << ReportText();
  EXPECT_TRUE(ReportHasList("Резервирование завершено с ошибками! Не удалось резервировать:", {"a.gdb"}));
  EXPECT_EQ(ReportText().find("BackupService:"), String::npos) << ReportText();
  EXPECT_EQ(BackupRows(), 0);
  EXPECT_FALSE(PathExists(BackupFolder()));
  Lines->Clear();
  CheckFiles({"a.gdb"});
  Module->ValidateDatabases(1);
  EXPECT_EQ(CountLinesStartingWith(place + "Нет связи с сервером БД : "), 1) << ReportText();
  EXPECT_TRUE(ReportHasList("Проверка завершена с ошибками! Не удалось проверить файлы:", {"a.gdb"})) << ReportText();
}

TEST_F(NetworkFaults, AWrongServicePasswordIsNamedAsSuch) {
  const char* server = getenv("VORN_FB_SERVER");
  if (!server || !*server) GTEST_SKIP() << "no loopback server in this environment";
  chmod(DatabasesFolder.c_str(), 0777);
  chmod(BackupsFolder.c_str(), 0777);
  chmod((DatabasesFolder + "/a.gdb").c_str(), 0666);
  MakeNetwork(server, "not-the-password");
  CheckFiles({"a.gdb"});
  Module->BackupDatabases(1);
  EXPECT_EQ(CountLinesStartingWith("Произошла ошибка : Сервер БД «" + String(server) + "», БД на сервере «" + DatabasesFolder +
                                   "/a.gdb» : Неверное имя пользователя или пароль"),
            1)
      << ReportText();
  EXPECT_TRUE(ReportHasList("Резервирование завершено с ошибками! Не удалось резервировать:", {"a.gdb"}));
  EXPECT_EQ(BackupRows(), 0);
}

// A backup through the server that fails names the server and the path on it as typed, and says why in
// Russian, the server's own words beside it: a file the server does not find, a path of another computer's
// form (the private server runs on Linux: "D:\xbase" is no path of its own), and the server stopped (nobody
// answers at its port). The saved report holds the same line.
TEST_F(NetworkFaults, AFailedBackupThroughTheServerNamesTheServerAndThePathAndSaysWhyInRussian) {
  if (!ThroughTheServer()) GTEST_SKIP() << "no loopback server in this environment";
  const String stopped = "127.0.0.1/" + IntToStr(ClosedPort());
  const struct {
    const char* what;
    String server;
    String folder;
    String reason;  // the Russian words, then the server's own
    const char* servers;
  } cases[] = {
      {"a file the server does not find", Server, DatabasesFolder + "/нет такой", "Файл не найден: нет такого файла или такой папки.",
       "No such file or directory"},
      {"a path of a Windows server", Server, "D:\\xbase", "БД недоступна: сервер БД не может открыть БД по этому пути",
       "unavailable database"},
      {"the server stopped", stopped, DatabasesFolder, "Нет связи с сервером БД : ", "Unable to complete network request"},
  };
  const String saved = Root.File("report.txt");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetProject([&](TDataSet* q) {
      q->FieldByName("SERVERNAME")->SetAsString(c.server);
      q->FieldByName("RMFOLDER")->SetText(c.folder);
    });
    Lines->Clear();
    CheckFiles({"a.gdb"});
    Module->BackupDatabases(1);
    const String path = c.folder + (c.folder.find('\\') != String::npos ? "\\" : "/") + "a.gdb";
    const String head = "Произошла ошибка : Сервер БД «" + c.server + "», БД на сервере «" + path + "» : " + c.reason;
    std::vector<String> errors;
    for (const String& line : ReportLines())
      if (line.rfind("Произошла ошибка : ", 0) == 0) errors.push_back(line);
    ASSERT_EQ(errors.size(), 1u) << ReportText();
    EXPECT_EQ(errors[0].rfind(head, 0), 0u) << errors[0];
    EXPECT_NE(ReportText().find(c.servers), String::npos) << ReportText();
    EXPECT_TRUE(ReportHasList("Резервирование завершено с ошибками! Не удалось резервировать:", {"a.gdb"})) << ReportText();
    SaveReportToFile(Lines, saved);
    EXPECT_NE(FileBytes(saved).find(head), std::string::npos) << FileBytes(saved);
  }
  EXPECT_EQ(BackupRows(), 0);
}

// Each failure is said by the reason the server's answer gives for it, against the private server (and the
// embedded engine for a local project): a database file the server may not open (mode 000, also in a folder
// named like the system's words on a missing file), a user without the right for the backup, a missing
// file, a wrong password and a stopped server. A file's rights are never laid on the user, nor a user's on
// the file. The server answers a file it may not write with "no permission for read-write access to
// database" when it runs as root (it takes a file nobody may write for read-only) and with the system's
// "Permission denied" otherwise.
TEST_F(NetworkFaults, EachReasonOfAFailedBackupIsTheOneTheServersAnswerGives) {
  if (!ThroughTheServer()) GTEST_SKIP() << "no loopback server in this environment";
  const bool root = geteuid() == 0;
  const String fileRights = root ? "Нет доступа к файлу БД: его права не разрешают серверу БД открыть его для чтения и записи"
                                 : "Нет доступа к файлу: не хватает прав на этот файл или папку";
  const String fileRightsSaid = root ? "no permission for read-write access to database" : "Permission denied";
  const String user = "VORN_NR_" + IntToStr(static_cast<int64_t>(getpid()));
  {
    TFIBDatabase* db = ServerConnection(DatabasesFolder + "/a.gdb");
    TFIBTransaction* tr = New<TFIBTransaction>(nullptr);
    tr->SetDefaultDatabase(db);
    tr->StartTransaction();
    scratch::Exec(db, tr, "CREATE USER " + user + " PASSWORD 'nr'");
    tr->Commit();
    tr->Free();
    db->Close();
    db->Free();
  }
  ScopeExit dropUser([&] {
    try {
      TFIBDatabase* db = ServerConnection(DatabasesFolder + "/a.gdb");
      TFIBTransaction* tr = New<TFIBTransaction>(nullptr);
      tr->SetDefaultDatabase(db);
      tr->StartTransaction();
      scratch::Exec(db, tr, "DROP USER " + user);
      tr->Commit();
      tr->Free();
      db->Close();
      db->Free();
    } catch (const Exception& e) {
      ADD_FAILURE() << "the test's user stays on the server: " << e.Message();
    }
  });
  // Copies of the database nobody may open, in a folder of their own.
  const String closed = Root.File("closed"), named = Root.File("No such file or directory");
  for (const String& folder : {closed, named}) {
    ASSERT_TRUE(ForceDirectories(folder));
    chmod(folder.c_str(), 0777);
    ASSERT_TRUE(CopyFile(DatabasesFolder + "/a.gdb", folder + "/a.gdb", true));
    ASSERT_EQ(chmod((folder + "/a.gdb").c_str(), 0), 0);
  }
  const String stopped = "127.0.0.1/" + IntToStr(ClosedPort());
  const String sysdba = "user_name=SYSDBA\r\npassword=" + Password;
  const struct {
    const char* what;
    bool remote;
    String server;
    String folder;
    String options;
    String reason;  // the Russian words the line has after the place
    String said;    // the server's own words after them
    const char* notSaid;
  } cases[] = {
      {"a file the server may not open", true, Server, closed, sysdba, fileRights, fileRightsSaid, "пользовател"},
      {"a file the server may not open, in a folder named like a missing file's words", true, Server, named, sysdba,
       fileRights, fileRightsSaid, "Файл не найден"},
      {"a local project's file the engine may not open", false, String(), closed, sysdba, fileRights, fileRightsSaid,
       "пользовател"},
      {"a user without the right for a backup", true, Server, DatabasesFolder, "user_name=" + user + "\r\npassword=nr",
       "Нет прав: пользователь из дополнительных настроек проекта не SYSDBA и не владелец этой БД, а это действие сервер "
       "БД разрешает только им",
       "You must be either SYSDBA or owner of the database", "файл"},
      {"a missing file", true, Server, DatabasesFolder + "/нет такой", sysdba,
       "Файл не найден: нет такого файла или такой папки.", "No such file or directory", "прав"},
      {"a wrong password", true, Server, DatabasesFolder, "user_name=SYSDBA\r\npassword=not-the-password",
       "Неверное имя пользователя или пароль", "Your user name and password are not defined", "прав"},
      {"a stopped server", true, stopped, DatabasesFolder, sysdba, "Нет связи с сервером БД", "Unable to complete network request",
       "прав"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetProject([&](TDataSet* q) {
      q->FieldByName("ISREMOTE")->SetAsString(c.remote ? "T" : "F");
      q->FieldByName("SERVERNAME")->SetAsString(c.server);
      q->FieldByName("RMFOLDER")->SetText(c.folder);
      q->FieldByName("RSFOLDER")->SetText(c.remote ? DatabasesFolder : c.folder);
      q->FieldByName("OPTIONSDB")->SetAsString(c.options);
    });
    Module->qProjects->First();
    Lines->Clear();
    CheckFiles({"a.gdb"});
    Module->BackupDatabases(1);
    std::vector<String> errors;
    for (const String& line : ReportLines())
      if (line.rfind("Произошла ошибка : ", 0) == 0) errors.push_back(line);
    ASSERT_EQ(errors.size(), 1u) << ReportText();
    const size_t at = errors[0].find(c.reason);
    EXPECT_NE(at, String::npos) << errors[0];
    EXPECT_NE(errors[0].find(c.said, at), String::npos) << errors[0];
    EXPECT_EQ(errors[0].substr(0, errors[0].find(c.said)).find(c.notSaid), String::npos) << errors[0];
  }
  EXPECT_EQ(BackupRows(), 0);

  // A restore by the same user: the server refuses to make the database it would write, and says so by the
  // same code with other parameters ("CREATE" access to "DATABASE"): that is the user's right.
  SetProject([&](TDataSet* q) {
    q->FieldByName("ISREMOTE")->SetAsString("T");
    q->FieldByName("SERVERNAME")->SetAsString(Server);
    q->FieldByName("RMFOLDER")->SetText(DatabasesFolder);
    q->FieldByName("RSFOLDER")->SetText(DatabasesFolder);
    q->FieldByName("OPTIONSDB")->SetAsString(sysdba);
  });
  Module->qProjects->First();
  BackUpAndChooseTheBackup();
  // The backup's row reads its project's options again once the project is stored.
  SetProject([&](TDataSet* q) { q->FieldByName("OPTIONSDB")->SetAsString("user_name=" + user + "\r\npassword=nr"); });
  Module->qBackups->First();
  CheckFiles({"a.gdb.gbk"});
  Lines->Clear();
  Module->RestoreDatabases();
  const String refusal = "Нет прав: пользователю из дополнительных настроек проекта это действие на сервере БД не разрешено : ";
  std::vector<String> errors;
  for (const String& line : ReportLines())
    if (line.rfind("Произошла ошибка : ", 0) == 0) errors.push_back(line);
  ASSERT_EQ(errors.size(), 1u) << ReportText();
  EXPECT_NE(errors[0].find(refusal + "no permission for CREATE access to DATABASE"), String::npos) << errors[0];
  EXPECT_EQ(CountSampleRows(DatabasesFolder + "/a.gdb"), 300);
}

TEST_F(NetworkFaults, ARestoreThroughTheServerDoesNotReplaceADatabaseItServesToAnother) {
  if (!ThroughTheServer()) GTEST_SKIP() << "no loopback server in this environment";
  BackUpAndChooseTheBackup();
  const String database = DatabasesFolder + "/a.gdb";
  {
    TFIBDatabase* db = ServerConnection(database);
    Module->RestoreDatabases();
    db->Close();
    db->Free();
  }
  EXPECT_EQ(CountLinesStartingWith("Произошла ошибка : БД открыта другим подключением, файл БД не заменен"), 1)
      << ReportText();
  EXPECT_FALSE(PathExists(database + ".restoring"));
  Lines->Clear();
  Module->RestoreDatabases();
  EXPECT_TRUE(ReportHas("Восстановление успешно завершено!")) << ReportText();
}

TEST_F(NetworkFaults, ARestoreThroughTheServerReplacesADatabaseItCannotOpen) {
  if (!ThroughTheServer()) GTEST_SKIP() << "no loopback server in this environment";
  BackUpAndChooseTheBackup();
  const String database = DatabasesFolder + "/a.gdb";
  {
    // The first 16 KB zeroed: the server cannot open the file at all, so nobody can be connected to it.
    std::fstream f(database, std::ios::in | std::ios::out | std::ios::binary);
    const String zeros(16384, '\0');
    f.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
  }
  const std::string damaged = FileBytes(database);
  Module->RestoreDatabases();
  EXPECT_TRUE(ReportHas("Восстановление успешно завершено!")) << ReportText();
  EXPECT_EQ(CountLinesStartingWith("Прежний файл БД не открывается, он заменен : "), 1) << ReportText();
  {
    // Read where the server reads it (an embedded engine must not open a file a server may hold).
    TFIBDatabase* db = ServerConnection(database);
    TFIBTransaction* tr = New<TFIBTransaction>(nullptr);
    TFIBQuery* q = New<TFIBQuery>(nullptr);
    tr->SetDefaultDatabase(db);
    tr->StartTransaction();
    q->SetDatabase(db);
    q->SetTransaction(tr);
    q->SQL()->SetText("SELECT COUNT(*) FROM T");
    q->ExecQuery();
    EXPECT_EQ(q->Fields(0)->GetAsInteger(), 300);
    q->CloseCursor();
    tr->Commit();
    q->Free();
    tr->Free();
    db->Close();
    db->Free();
  }
  EXPECT_TRUE(FileBytes(database + "~") == damaged);  // the side copy keeps even the damaged file
  EXPECT_FALSE(PathExists(database + ".restoring"));
}

}  // namespace
}  // namespace apptest

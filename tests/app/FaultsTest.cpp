// The runs under faults, against real databases on the embedded engine (and the private loopback server
// where a path needs one): a missing database folder, nothing to do, a restore over a deleted database and
// over one another connection holds, a file that takes the database's name while a restore runs, links
// that lead nowhere, a path the engine cannot record, a row that
// cannot be written, an unreachable server and a wrong service password.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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
    EXPECT_TRUE(ReportHasList("Восстановление завершено c ошибками! Не восстановлены файлы:", {"a.gdb"})) << ReportText();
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
  EXPECT_TRUE(ReportHasList("Восстановление завершено c ошибками! Не восстановлены файлы:", {"a.gdb"}));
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
  EXPECT_TRUE(ReportHasList("Проверка завершена c ошибками! Не удалось проверить файлы:", {"a.gdb"}));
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
  EXPECT_TRUE(ReportHasList("Резервирование завершено c ошибками! Не удалось резервировать:", {"alias.gdb"}));
  EXPECT_GT(FileSize(BackupsFolder + "/11-12-2026-06-00-01/a.gdb.gbk"), 0);
  // Listed anew, the loop is left out.
  Module->qProjects->First();
  EXPECT_EQ(FileList(), std::vector<String>{"a.gdb"});
}

TEST_F(Faults, ABackupOfAPathLongerThanTheEngineRecordsIsRefused) {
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
  EXPECT_TRUE(ReportHasList("Резервирование завершено c ошибками! Не удалось резервировать:", {"a.gdb"}));
  EXPECT_NE(Module->qBackups->State(), dsInsert);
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
  MakeNetwork("127.0.0.1/" + IntToStr(ClosedPort()), "x");
  CheckFiles({"a.gdb"});
  Module->BackupDatabases(1);
  EXPECT_EQ(CountLinesStartingWith("Произошла ошибка : Нет связи с сервером БД : "), 1) << ReportText();
  EXPECT_TRUE(ReportHasList("Резервирование завершено c ошибками! Не удалось резервировать:", {"a.gdb"}));
  EXPECT_EQ(ReportText().find("BackupService:"), String::npos) << ReportText();
  EXPECT_EQ(BackupRows(), 0);
  EXPECT_FALSE(PathExists(BackupFolder()));
  Lines->Clear();
  CheckFiles({"a.gdb"});
  Module->ValidateDatabases(1);
  EXPECT_EQ(CountLinesStartingWith("Произошла ошибка : Нет связи с сервером БД : "), 1) << ReportText();
  EXPECT_TRUE(ReportHasList("Проверка завершена c ошибками! Не удалось проверить файлы:", {"a.gdb"})) << ReportText();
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
  EXPECT_EQ(CountLinesStartingWith("Произошла ошибка : Неверное имя пользователя или пароль"), 1) << ReportText();
  EXPECT_TRUE(ReportHasList("Резервирование завершено c ошибками! Не удалось резервировать:", {"a.gdb"}));
  EXPECT_EQ(BackupRows(), 0);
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

// Start-up and shutdown over the program's own database, the data module's components as its form
// resource declares them, the login check and the page codes.
#include "AppSupport.h"
#include "app/VORN.h"
#include "app/login.h"
#include "app/owndb/OwnDatabase.h"
#include "dbaccess/pZAZServices.h"
#include "rtl/Files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

namespace apptest {
namespace {

using StartUp = AppTest;

TEST_F(StartUp, FindsDbGdbInTheProgramFolderAndOpensTheThreeDatasets) {
  OpenModule();
  EXPECT_TRUE(Window.Messages.empty());
  EXPECT_EQ(Module->Database->DBName(), ProgramFolder + "/db.gdb");
  EXPECT_TRUE(Module->Database->Connected());
  EXPECT_TRUE(Module->qBackups->Active());
  EXPECT_TRUE(Module->qProjects->Active());
  EXPECT_TRUE(Module->qOptions->Active());
  EXPECT_EQ(Module->DataFolder(), ProgramFolder);
  EXPECT_EQ(Module->FallbackBackupRoot(), ProgramFolder + "/bk");
}

TEST_F(StartUp, TheFileMayBeSpeltInAnyLetterCase) {
  ASSERT_TRUE(CopyFile(TemplateOwnDatabase(), ProgramFolder + "/DB.GDB", true));
  OpenModule(false);
  EXPECT_TRUE(Window.Messages.empty());
  EXPECT_EQ(Module->Database->DBName(), ProgramFolder + "/DB.GDB");
  EXPECT_TRUE(Module->qOptions->Active());
}

TEST_F(StartUp, AnInstalledProgramUsesTheUsersDataFolder) {
  const String dataFolder = GetEnvironmentVariable("XDG_DATA_HOME") + "/vorn";
  ForceDirectories(dataFolder);
  ASSERT_TRUE(CopyFile(TemplateOwnDatabase(), dataFolder + "/db.gdb", false));
  OpenModule(false);
  DeleteFile(dataFolder + "/db.gdb");
  EXPECT_TRUE(Window.Messages.empty());
  EXPECT_EQ(Module->DataFolder(), dataFolder);
  EXPECT_EQ(Module->FallbackBackupRoot(), dataFolder + "/bk");
  EXPECT_TRUE(Module->qProjects->Active());
}

TEST_F(StartUp, TheFirstStartMakesTheUsersOwnDatabase) {
  scratch::Folder home("vorn-app-first-start");
  TScopedDataHome data(home.Path());
  OpenModule(false);
  EXPECT_TRUE(Window.Messages.empty()) << Window.Messages.front();
  EXPECT_EQ(Module->DataFolder(), home.Path() + "/vorn");
  EXPECT_TRUE(FileExists(home.Path() + "/vorn/db.gdb"));
  EXPECT_TRUE(DirectoryExists(home.Path() + "/vorn/bk"));
  EXPECT_TRUE(Module->qOptions->Active());
  EXPECT_EQ(Module->LoginRefusal(), "");
  EXPECT_TRUE(LoginPasswordMatches(Module->qOptions, ""));
  // The user's data stay the user's.
  struct stat st {};
  ASSERT_EQ(stat((home.Path() + "/vorn").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat((home.Path() + "/vorn/db.gdb").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(StartUp, WithoutDbGdbTheProgramSaysSoAndEnds) {
  // No db.gdb anywhere, and none can be made: the user's data folder is taken by a file.
  scratch::Folder home("vorn-app-no-data");
  std::ofstream(home.File("vorn")) << "a file, not a folder";
  TScopedDataHome data(home.Path());
  Module = New<TdmMain>(nullptr);
  Module->SetWindow(&Window);
  EXPECT_FALSE(Module->OpenOwnDatabase(ProgramFolder));
  EXPECT_EQ(Window.Messages, std::vector<String>{"Не найдена база данных DB.GDB! Программа будет закрыта."});
  EXPECT_FALSE(Module->Database->Connected());
  EXPECT_FALSE(Module->qBackups->Active());
  EXPECT_FALSE(Module->qProjects->Active());
  EXPECT_FALSE(Module->qOptions->Active());
}

TEST_F(StartUp, ADbGdbThatCannotBeOpenedIsSaidSoAndNoPasswordIsCalledWrong) {
  const String path = ProgramFolder + "/db.gdb";
  struct Case {
    const char* name;
    std::function<bool()> spoil;  // false: cannot be done here
    const char* reason;
  } cases[] = {
      {"damaged",
       [&] {
         std::ofstream(path, std::ios::binary | std::ios::trunc) << String(65536, 'Z');
         return true;
       },
       "Файл поврежден или не является базой данных."},
      {"cut short",
       [&] {
         std::ofstream(path, std::ios::binary | std::ios::trunc) << "db";
         return true;
       },
       "Файл поврежден или не является базой данных."},
      {"not writable",
       [&] { return CopyFile(TemplateOwnDatabase(), path, false) && ProtectFromWriting(path, true); },
       "Нет прав на чтение и запись этого файла."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFile(path);
    if (!c.spoil()) {
      ADD_FAILURE() << "cannot prepare the case here";
      continue;
    }
    Window.Messages.clear();
    if (Module) Module->Free();
    Module = nullptr;
    OpenModule(false);
    ProtectFromWriting(path, false);
    ASSERT_EQ(Window.Messages.size(), 1u);
    const String& message = Window.Messages[0];
    EXPECT_EQ(message.rfind("Не удается открыть базу данных программы " + path + "!\r\n" + c.reason, 0), 0u) << message;
    // Every line is Russian; the engine's own words follow on a line of their own, said to be its.
    for (size_t start = 0; start < message.size();) {
      const size_t end = std::min(message.find("\r\n", start), message.size());
      const String line = message.substr(start, end - start);
      EXPECT_TRUE(std::any_of(line.begin(), line.end(), [](char ch) { return (static_cast<unsigned char>(ch) & 0xE0) == 0xC0; }))
          << "a line without a Russian word: " << line;
      start = end + 2;
    }
    EXPECT_FALSE(Module->qOptions->Active());
    EXPECT_FALSE(Module->OwnDatabaseOpen());
    EXPECT_EQ(Module->LoginRefusal(), "Вход невозможен: база данных программы не открыта!\r\n" + message);
  }
}

TEST_F(StartUp, ADbGdbThatAnotherCopyHoldsIsSaidSo) {
  const String path = ProgramFolder + "/db.gdb";
  ASSERT_TRUE(CopyFile(TemplateOwnDatabase(), path, true));
  THoldingProcess other(path);
  if (!other.Started()) GTEST_SKIP() << "isql-fb did not hold the database";
  OpenModule(false);
  ASSERT_EQ(Window.Messages.size(), 1u);
  EXPECT_EQ(Window.Messages[0].rfind("Не удается открыть базу данных программы " + path +
                                         "!\r\nФайл открыт другой копией программы или другой программой.",
                                     0),
            0u)
      << Window.Messages[0];
  EXPECT_NE(Module->LoginRefusal(), "");
}

TEST_F(StartUp, AnOlderDatabaseInWin1251StillOpens) {
  const String path = ProgramFolder + "/db.gdb";
  scratch::CreateDatabase(path, 1, "WIN1251");
  {
    TFIBDatabase* db = New<TFIBDatabase>(nullptr);
    TFIBTransaction* tr = New<TFIBTransaction>(nullptr);
    scratch::Configure(db, path, 1, "UTF8");  // the text is transliterated into the columns' WIN1251
    tr->SetDefaultDatabase(db);
    db->Open();
    tr->StartTransaction();
    for (const char* sql : owndb::Schema) {
      scratch::Exec(db, tr, sql);
      tr->Commit();
      tr->StartTransaction();
    }
    scratch::Exec(db, tr, "INSERT INTO OPTIONS (PASS, EXTENSION) VALUES ('пароль', '*.gdb')");
    scratch::Exec(db, tr, "INSERT INTO PROJECTS (ID, NAME) VALUES (1, 'Бухгалтерия')");
    tr->Commit();
    tr->Free();
    db->Close();
    db->Free();
  }
  OpenModule(false);
  EXPECT_TRUE(Window.Messages.empty());
  EXPECT_EQ(Module->qProjects->FieldByName("NAME")->AsString(), "Бухгалтерия");
  EXPECT_TRUE(LoginPasswordMatches(Module->qOptions, "пароль"));
}

TEST_F(StartUp, TheComponentsCarryTheirSettings) {
  OpenModule();
  EXPECT_EQ(Module->Name(), "dmMain");
  TStrings* params = Module->Database->DBParams();
  ASSERT_EQ(params->Count(), 4);
  EXPECT_EQ(params->Strings(0), "lc_ctype=UTF8");
  EXPECT_EQ(params->Strings(2), "user_name=SYSDBA");
  EXPECT_EQ(params->Strings(3), "password=plumtrove");
  EXPECT_EQ(Module->Database->SQLDialect(), 1);
  EXPECT_EQ(Module->qProjects->SelectSQL()->Text(), "SELECT * FROM projects ORDER BY name\r\n");
  EXPECT_EQ(Module->qBackups->SelectSQL()->Text(),
            "SELECT backups.*, projects.* FROM backups LEFT JOIN projects ON (projects.id = backups.idproject) "
            "ORDER BY  bkdate DESC\r\n");
  EXPECT_EQ(Module->qOptions->SelectSQL()->Text(), "SELECT * FROM options\r\n");
  EXPECT_NE(Module->qProjects->RefreshSQL()->Text().find("PROJECTS.ID = ?OLD_ID"), String::npos);
  // The backups dataset wrote its own statements for BACKUPS on its first open.
  EXPECT_NE(Module->qBackups->InsertSQL()->Text().find("Insert into BACKUPS"), String::npos);
  EXPECT_EQ(Module->qBackups->FieldByName("BKDATE")->ClassType()->ClassName(), String("TFIBDateTimeField"));
  EXPECT_TRUE(Module->BackupService->Verbose());
  EXPECT_FALSE(Module->BackupService->LoginPrompt());
  EXPECT_TRUE(Module->BackupService->Options() == (TBackupOptions{IgnoreChecksums, IgnoreLimbo}));
  // A restore asks for no page size: the database comes back with the page size it was backed up with
  // (an index key that fitted its pages fits them again).
  EXPECT_EQ(Module->RestoreService->PageSize(), 0);
  // A restore writes a new file and never replaces one itself.
  EXPECT_TRUE(Module->RestoreService->Options() == (TRestoreOptions{CreateNewDB}));
  EXPECT_FALSE(Module->ValidationService->LoginPrompt());
  EXPECT_EQ(Module->mdDbFilesfilename->Size(), 255);
  EXPECT_TRUE(Module->dsProjects->OnDataChange.Assigned());
  EXPECT_TRUE(Module->BackupService->OnTextNotify().Assigned());
}

TEST_F(StartUp, ClosingPostsAPendingEditAndCommits) {
  OpenModule();
  AddLocalProject("Склад", DatabasesFolder);
  Module->qProjects->Edit();
  Module->qProjects->FieldByName("NAME")->SetAsString("Склад «Восток»");
  Module->CloseOwnDatabase();
  EXPECT_EQ(OwnValue("SELECT NAME FROM PROJECTS").AsString(), "Склад «Восток»");
}

// A copy of the program killed while it wrote the record of the files it makes leaves the record's
// temporary file ("made-files.<pid>.tmp") in the state folder. The next start removes those whose writer is
// gone (a process id no process has, and its own, which it is not writing); it keeps the file of a process
// that runs, every name of another form, and what is no regular file. While another copy holds the record's
// lock, nothing goes.
TEST_F(StartUp, TheTemporaryRecordsOfKilledWritersGoAtTheNextStart) {
  const String state = KeptReportFolder(ProgramFolder);
  ASSERT_TRUE(ForceDirectories(state));
  const String own = "made-files." + IntToStr(static_cast<int64_t>(getpid())) + ".tmp";
  const std::vector<String> gone = {"made-files.999999999.tmp", own};
  const std::vector<String> kept = {"made-files.1.tmp", "made-files.0999999999.tmp", "made-files.x.tmp",
                                    "made-files..tmp", "made-files.999999999.tmp~", "other.999999999.tmp"};
  auto leave = [&] {
    for (const String& name : gone) std::ofstream(state + "/" + name, std::ios::binary) << "VORNMF3\n";
    for (const String& name : kept) std::ofstream(state + "/" + name, std::ios::binary) << "VORNMF3\n";
  };
  leave();
  ASSERT_TRUE(ForceDirectories(state + "/made-files.999999998.tmp"));
  ASSERT_EQ(symlink((state + "/made-files.1.tmp").c_str(), (state + "/made-files.999999997.tmp").c_str()), 0);
  // Another copy holds the record's lock: the start leaves everything.
  {
    const int held = open((state + "/made-files.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    OpenModule();
    close(held);
    for (const String& name : gone) EXPECT_TRUE(FileExists(state + "/" + name)) << name;
    Module->Free();
    Module = nullptr;
  }
  OpenModule(false);
  EXPECT_TRUE(Window.Messages.empty());
  for (const String& name : gone) EXPECT_FALSE(PathExists(state + "/" + name)) << name;
  for (const String& name : kept) EXPECT_TRUE(FileExists(state + "/" + name)) << name;
  EXPECT_TRUE(DirectoryExists(state + "/made-files.999999998.tmp"));
  EXPECT_TRUE(PathExists(state + "/made-files.999999997.tmp"));
}

TEST(Login, ThePasswordMustMatchExactly) {
  struct Case {
    const char* stored;  // null: no password
    const char* entered;
    bool matches;
  } cases[] = {
      {nullptr, "", true},       {nullptr, "x", false},          {"", "", true},
      {"Секрет", "Секрет", true}, {"Секрет", "секрет", false},    {"secret", "Secret", false},
      {"secret", "secret ", false},
  };
  for (const Case& c : cases) {
    auto* md = New<TdxMemData>(nullptr);
    auto* pass = New<TStringField>(md);
    pass->SetFieldName("PASS");
    pass->SetSize(200);
    pass->SetDataSet(md);
    md->Open();
    md->Append();
    if (c.stored) pass->SetAsString(c.stored);
    md->Post();
    EXPECT_EQ(LoginPasswordMatches(md, c.entered), c.matches) << (c.stored ? c.stored : "<null>") << " / " << c.entered;
    md->Free();
  }
  EXPECT_FALSE(LoginPasswordMatches(nullptr, ""));
}

TEST(Pages, TheLoginOpensThePageOfTheStoredCode) {
  const std::pair<intptr_t, TPageCode> cases[] = {
      {0, pcProjectsPage}, {1, pcProjectsPage}, {2, pcValidatePage}, {3, pcBackupPage},
      {4, pcRestorePage},  {5, pcReportPage},   {6, pcNoPage},       {-1, pcNoPage}};
  for (const auto& [tag, page] : cases) EXPECT_EQ(LoginPageCommand(tag), page) << tag;
}

TEST(Pages, TheTagKeepsPageCodesNotPositions) {
  struct Case {
    TMainPage shown;
    intptr_t previous;
    TPageCode code;
  } cases[] = {
      {mpProjects, 5, pcProjectsPage}, {mpBackup, 2, pcValidatePage}, {mpBackup, 3, pcBackupPage},
      {mpBackup, 1, pcBackupPage},     {mpRestore, 1, pcRestorePage}, {mpReport, 2, pcReportPage},
      {mpClean, 4, pcRestorePage},     {mpClean, 9, pcNoPage},
  };
  for (const Case& c : cases) EXPECT_EQ(PageCodeOfShownPage(c.shown, c.previous), c.code) << c.shown << "/" << c.previous;
  // A run that switches to the report leaves the report's code, which the login reads as the report.
  EXPECT_EQ(LoginPageCommand(PageCodeOfShownPage(mpReport, pcBackupPage)), pcReportPage);
}

TEST(ProgramBlock, TheLocaleTakesFileNamesAsUtf8) {
  EXPECT_TRUE(LocaleIsUtf8());
  EXPECT_EQ(String(ProductTitle), "Vorn");
  EXPECT_FALSE(GetEnvironmentVariable("FIREBIRD_LOCK").empty());
}

}  // namespace
}  // namespace apptest

// The runs against real databases on the embedded engine: backup of all and of the checked databases, the
// backup list, restore with its side copy (also from a cut backup), deleting a backup, validation and
// repair of a damaged copy, and the refusals before a run starts. The runs under faults are in
// FaultsTest.cpp.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <algorithm>

#include "AppSupport.h"
#include "app/login.h"
#include "rtl/Files.h"

namespace apptest {
namespace {

const char* const kStamp = "11-12-2026-06-00-00";
const char* const kTimeLine = "============== 11.12.2026 6:00:00 ==============";

class Runs : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    MakeSampleDatabase(DatabasesFolder + "/a.gdb", 300);
    MakeSampleDatabase(DatabasesFolder + "/b.gdb", 20);
    MakeSampleDatabase(DatabasesFolder + "/склад запасов.gdb", 1500);
    OpenModule();
    ProjectID = AddLocalProject("Склад", DatabasesFolder, BackupsFolder);
    ASSERT_EQ(FileList(), (std::vector<String>{"склад запасов.gdb", "b.gdb", "a.gdb"}));
  }

  String BackupFolder() const { return BackupsFolder + "/" + kStamp; }
  int BackupRows() { return OwnValue("SELECT COUNT(*) FROM BACKUPS").AsInteger(); }
  void ShowRestorePage() {
    Window.Page = mpRestore;
    Module->qBackups->First();
  }

  int32_t ProjectID = 0;
};

TEST_F(Runs, BackupOfAllMakesTheDatedFolderInsideTheRootAndRecordsIt) {
  Module->BackupDatabases(0);
  EXPECT_TRUE(Window.Messages.empty()) << Window.Messages.front();
  // The dated folder lies inside the chosen root, one .gbk per database.
  ASSERT_TRUE(DirectoryExists(BackupFolder()));
  for (const char* name : {"a.gdb", "b.gdb", "склад запасов.gdb"})
    EXPECT_GT(FileSize(BackupFolder() + "/" + name + ".gbk"), 0) << name;
  EXPECT_FALSE(DirectoryExists(BackupsFolder + kStamp));
  // One row, with the run's moment and the project.
  EXPECT_EQ(BackupRows(), 1);
  EXPECT_EQ(OwnValue("SELECT IDPROJECT FROM BACKUPS").AsInteger(), ProjectID);
  EXPECT_EQ(FormatDateTime("dd.mm.yyyy hh:nn:ss", OwnValue("SELECT BKDATE FROM BACKUPS").AsDateTime()), "11.12.2026 06:00:00");
  // The refreshed row shows its project's columns.
  Module->qBackups->First();
  EXPECT_EQ(Module->qBackups->FieldByName("NAME")->AsString(), "Склад");
  // The frame around the service's lines.
  const std::vector<String> lines = ReportLines();
  ASSERT_GT(lines.size(), 10u);
  EXPECT_EQ(lines[0], kTimeLine);
  EXPECT_EQ(lines[1], "Будет производиться резервирование БД");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[lines.size() - 3], "Резервирование успешно завершено!");
  EXPECT_EQ(lines[lines.size() - 2], kTimeLine);
  EXPECT_EQ(lines[lines.size() - 1], "");
  EXPECT_EQ(CountLinesStartingWith("gbak:closing file, committing, and finishing"), 3);
  EXPECT_EQ(Window.Beeps, 1);
  EXPECT_EQ(Window.PagesShown, (std::vector<TMainPage>{mpReport, mpReport}));
  EXPECT_EQ(Window.RunStates, (std::vector<bool>{true, false}));
  EXPECT_FALSE(Module->Running());
}

TEST_F(Runs, BackupOfTheCheckedDatabasesOnly) {
  CheckFiles({"склад запасов.gdb"});
  Module->BackupDatabases(1);
  std::vector<String> made;
  for (const auto& e : std::filesystem::directory_iterator(BackupFolder())) made.push_back(e.path().filename().string());
  EXPECT_EQ(made, std::vector<String>{"склад запасов.gdb.gbk"});
  EXPECT_EQ(BackupRows(), 1);
  EXPECT_TRUE(ReportHas("Резервирование успешно завершено!"));
}

TEST_F(Runs, NothingToBackUpIsRefusedBeforeTheRun) {
  // Nothing checked: no frame, no success, no row, no dated folder.
  Module->BackupDatabases(1);
  EXPECT_EQ(Window.Messages, std::vector<String>{"Не отмечено ни одной БД для резервирования!"});
  EXPECT_EQ(BackupRows(), 0);
  EXPECT_FALSE(DirectoryExists(BackupFolder()));
  EXPECT_EQ(Lines->Count(), 0);
  EXPECT_EQ(Window.Beeps, 0);
}

void MakeDamagedDatabase(const String& damaged);

TEST_F(Runs, WhenEveryFileFailsNoRowClaimsABackup) {
  // The server makes the backup's file (under the temporary name it writes it under), writes the rows
  // before the damage and fails on it.
  ASSERT_NO_FATAL_FAILURE(MakeDamagedDatabase(DatabasesFolder + "/d.gdb"));
  Module->qProjects->First();  // the list again, with the damaged one
  CheckFiles({"d.gdb"});
  Module->BackupDatabases(1);
  EXPECT_NE(ReportText().find("gbak:creating file " + BackupFolder() + "/d.gdb.gbk.part"), String::npos) << ReportText();
  EXPECT_EQ(BackupRows(), 0);
  EXPECT_EQ(CountLinesStartingWith("Произошла ошибка : "), 1) << ReportText();
  EXPECT_TRUE(ReportHasList("Резервирование завершено с ошибками! Не удалось резервировать:", {"d.gdb"})) << ReportText();
  EXPECT_FALSE(ReportHas("Резервирование успешно завершено!"));
  // What the failed backup wrote goes with the dated folder: nothing is left that no row lists.
  EXPECT_FALSE(PathExists(BackupFolder())) << ReportText();
}

TEST_F(Runs, AFailedFileIsListedAndMarkedWhileTheOthersAreRecorded) {
  std::ofstream(DatabasesFolder + "/b.gdb", std::ios::binary | std::ios::trunc) << String(65536, 'Z');
  Module->BackupDatabases(0);
  EXPECT_EQ(BackupRows(), 1);
  EXPECT_TRUE(ReportHasList("Резервирование завершено с ошибками! Не удалось резервировать:", {"b.gdb"}));
  EXPECT_GT(FileSize(BackupFolder() + "/a.gdb.gbk"), 0);
  EXPECT_FALSE(PathExists(BackupFolder() + "/b.gdb.gbk"));
  // The restore page lists only the good backups.
  ShowRestorePage();
  EXPECT_EQ(FileList(), (std::vector<String>{"склад запасов.gdb.gbk", "a.gdb.gbk"}));
}

TEST_F(Runs, TheRefusalsBeforeABackupStarts) {
  struct Case {
    const char* name;
    std::function<void(TDataSet*)> set;
    const char* message;
  } cases[] = {
      {"no root", [&](TDataSet* q) { q->FieldByName("BKFOLDER")->SetAsString(BackupsFolder + "/нет"); },
       "Не найден путь до резервных копий БД!"},
      {"network without backup folder",
       [](TDataSet* q) {
         q->FieldByName("ISREMOTE")->SetAsString("T");
         q->FieldByName("PROTOCOL")->SetAsInteger(3);
         q->FieldByName("BKFOLDER")->Clear();
       },
       "При работе с сетевой БД необходимо указывать директорию для архивных копий!"},
      {"network without protocol", [](TDataSet* q) { q->FieldByName("ISREMOTE")->SetAsString("T"); },
       "Для сетевой БД не указан сетевой протокол!"},
      {"network with protocol 0",
       [](TDataSet* q) {
         q->FieldByName("ISREMOTE")->SetAsString("T");
         q->FieldByName("PROTOCOL")->SetAsInteger(0);
       },
       "Для сетевой БД не указан сетевой протокол!"},
      {"SPX",
       [](TDataSet* q) {
         q->FieldByName("ISREMOTE")->SetAsString("T");
         q->FieldByName("PROTOCOL")->SetAsInteger(1);
       },
       "Сетевой протокол Novell SPX не поддерживается, используйте TCP/IP!"},
      {"NetBEUI",
       [](TDataSet* q) {
         q->FieldByName("ISREMOTE")->SetAsString("T");
         q->FieldByName("PROTOCOL")->SetAsInteger(2);
       },
       "Сетевой протокол NetBEUI не поддерживается, используйте TCP/IP!"},
      {"no database folder", [&](TDataSet* q) { q->FieldByName("RSFOLDER")->SetAsString(DatabasesFolder + "/нет"); },
       "Не найдена директория с БД!"},
      {"database folder not set", [](TDataSet* q) { q->FieldByName("RSFOLDER")->Clear(); }, "Не найдена директория с БД!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Module->qProjects->Edit();
    Module->qProjects->FieldByName("ISREMOTE")->SetAsString("F");
    Module->qProjects->FieldByName("PROTOCOL")->Clear();
    Module->qProjects->FieldByName("BKFOLDER")->SetAsString(BackupsFolder);
    Module->qProjects->FieldByName("RSFOLDER")->SetAsString(DatabasesFolder);
    c.set(Module->qProjects);
    Module->qProjects->Post();
    Window.Messages.clear();
    Module->BackupDatabases(0);
    EXPECT_EQ(Window.Messages, std::vector<String>{c.message});
    EXPECT_EQ(Lines->Count(), 0);  // nothing written
    EXPECT_FALSE(PathExists(BackupFolder()));
    EXPECT_EQ(Window.Beeps, 0);
  }
  EXPECT_EQ(BackupRows(), 0);
}

TEST_F(Runs, TwoBackupsInOneSecondAndTheFallbackRoot) {
  CheckFiles({"b.gdb"});
  Module->BackupDatabases(1);
  Module->BackupDatabases(1);
  EXPECT_EQ(Window.Messages, std::vector<String>{"Не удается создать файлы резервных копий БД!"});
  Clock.Advance(1000);
  // A local project without a backup folder backs up into "bk" beside db.gdb.
  Module->qProjects->Edit();
  Module->qProjects->FieldByName("BKFOLDER")->Clear();
  Module->qProjects->Post();
  CheckFiles({"b.gdb"});
  Module->BackupDatabases(1);
  EXPECT_GT(FileSize(ProgramFolder + "/bk/11-12-2026-06-00-01/b.gdb.gbk"), 0);
  EXPECT_EQ(BackupRows(), 2);
}

TEST_F(Runs, ARunCannotBeStartedWhileOneGoesOn) {
  int nested = 0;
  Window.OnUpdate = [&] {
    // The user presses a run button again while the window handles its messages.
    ++nested;
    Module->BackupDatabases(0);
    Module->ValidateDatabases(0);
    Module->RestoreDatabases();
    EXPECT_FALSE(Module->DeleteBackup());
  };
  Module->BackupDatabases(0);
  Window.OnUpdate = nullptr;
  EXPECT_GT(nested, 0);
  EXPECT_EQ(CountLinesStartingWith("============== "), 2);  // one frame only
  EXPECT_EQ(BackupRows(), 1);
  EXPECT_EQ(Window.RunStates, (std::vector<bool>{true, false}));
}

TEST_F(Runs, ARunStopsBeforeItsNextFileWhenTheSessionEndsTheProgram) {
  // The session's request (a signal) comes while the first file is backed up.
  Window.OnUpdate = [&] {
    if (!DirectoryExists(BackupFolder())) return;
    for (const auto& e : std::filesystem::directory_iterator(BackupFolder()))
      if (e.path().extension() == ".gbk") RequestSessionEnd(SIGTERM);
  };
  Module->BackupDatabases(0);
  Window.OnUpdate = nullptr;
  RequestSessionEnd(0);
  // What was backed up is recorded; the files after it were not handled, and the report says so.
  std::vector<String> made;
  for (const auto& e : std::filesystem::directory_iterator(BackupFolder())) made.push_back(e.path().filename().string());
  EXPECT_EQ(made, std::vector<String>{"a.gdb.gbk"});
  EXPECT_EQ(BackupRows(), 1);
  EXPECT_EQ(CountLinesStartingWith("Получен запрос на завершение программы (SIGTERM): программа будет закрыта, как только "
                                   "закончится работа с текущим файлом БД."),
            1)
      << ReportText();
  EXPECT_TRUE(ReportHas("Работа остановлена из-за завершения программы, остальные файлы не обработаны."));
  EXPECT_TRUE(ReportHasList("Резервирование завершено с ошибками! Не удалось резервировать:", {"b.gdb", "склад запасов.gdb"}))
      << ReportText();
  EXPECT_EQ(Window.RunStates, (std::vector<bool>{true, false}));
  // The window closes right after the run: its report is kept in a file named by the moment, in the
  // user's state folder, and the next start says where.
  const String kept = StateHome + "/vorn/Отчет-11-12-2026-06-00-00.txt";
  const String text = FileBytes(kept);
  EXPECT_NE(text.find("Будет производиться резервирование БД\r\n"), String::npos) << text;
  EXPECT_NE(text.find("Работа остановлена из-за завершения программы, остальные файлы не обработаны.\r\n"), String::npos)
      << text;
  Module->Free();
  Module = nullptr;
  Window.Messages.clear();
  Lines->Clear();
  Module = New<TdmMain>(nullptr);
  Module->SetWindow(&Window);
  Module->Report().SetLines(Lines);
  Module->OpenOwnDatabase(ProgramFolder);
  const String said =
      "Работа программы была прервана ее завершением (сигнал или потеря дисплея), отчет о ней сохранен в файле:\r\n" + kept;
  EXPECT_EQ(Window.Messages, std::vector<String>{said});
  EXPECT_TRUE(ReportHas(said));
  // Said once.
  Module->Free();
  Module = nullptr;
  Window.Messages.clear();
  Module = New<TdmMain>(nullptr);
  Module->SetWindow(&Window);
  Module->Report().SetLines(Lines);
  Module->OpenOwnDatabase(ProgramFolder);
  EXPECT_TRUE(Window.Messages.empty()) << Window.Messages.front();
}

TEST_F(Runs, AtStartTheDatedFoldersWithBackupsButNoRowAreNamed) {
  CheckFiles({"b.gdb"});
  Module->BackupDatabases(1);  // recorded
  ASSERT_EQ(BackupRows(), 1);
  // Backups with no row (of another copy of the program with a list of its own, or whose row could not be
  // written): in the project's root and in the fallback root; a dated folder without backups and a folder
  // of another name are no backups.
  const String died = BackupsFolder + "/11-12-2026-07-00-00", fallback = ProgramFolder + "/bk/10-12-2026-05-00-00";
  for (const String& f : {died, fallback, BackupsFolder + "/11-12-2026-08-00-00", BackupsFolder + "/копии"})
    ASSERT_TRUE(ForceDirectories(f));
  ASSERT_TRUE(CopyFile(BackupFolder() + "/b.gdb.gbk", died + "/b.gdb.gbk", true));
  ASSERT_TRUE(CopyFile(BackupFolder() + "/b.gdb.gbk", fallback + "/a.gdb.gbk", true));
  ASSERT_TRUE(CopyFile(BackupFolder() + "/b.gdb.gbk", BackupsFolder + "/копии/b.gdb.gbk", true));
  std::ofstream(BackupsFolder + "/11-12-2026-08-00-00/заметки.txt") << "x";
  Module->Free();
  Module = nullptr;
  Window.Messages.clear();
  Lines->Clear();
  Module = New<TdmMain>(nullptr);
  Module->SetWindow(&Window);
  Module->Report().SetLines(Lines);
  Module->OpenOwnDatabase(ProgramFolder);
  const String said =
      "Найдены резервные копии БД, которых нет в списке резервных копий этой программы (их сделала другая копия "
      "программы со своим списком, или их запись в список не удалась): программа не предлагает их для "
      "восстановления. Директории с ними:\r\n" + fallback + "\r\n" + died;
  EXPECT_EQ(Window.Messages, std::vector<String>{said});
  EXPECT_TRUE(ReportHas(said));
}

TEST_F(Runs, TheFirstFinishedFileOfABackupIsRecordedBeforeTheNextOneStarts) {
  // The run dies while the second file is backed up (as with the display gone or a kill): the row of the
  // backup is already there, committed, for every other program to see.
  struct TRunDied {};
  int rowsSeen = -1;
  Window.OnUpdate = [&] {
    if (!FileExists(BackupFolder() + "/b.gdb.gbk")) return;
    rowsSeen = BackupRows();
    throw TRunDied{};
  };
  EXPECT_THROW(Module->BackupDatabases(0), TRunDied);
  Window.OnUpdate = nullptr;
  EXPECT_EQ(rowsSeen, 1);
  EXPECT_EQ(BackupRows(), 1);
  EXPECT_EQ(OwnValue("SELECT IDPROJECT FROM BACKUPS").AsInteger(), ProjectID);
  EXPECT_GT(FileSize(BackupFolder() + "/a.gdb.gbk"), 0);
  EXPECT_FALSE(Module->Running());
}

TEST_F(Runs, TheDatedFolderTakesTheGroupAndTheGroupBitsOfItsRoot) {
  // A root a server of another account writes into: set-group-id, group write, the group the server is in
  // (here the user's own group). The program's umask would leave the group without write.
  ASSERT_EQ(chown(BackupsFolder.c_str(), static_cast<uid_t>(-1), getegid()), 0);
  ASSERT_EQ(chmod(BackupsFolder.c_str(), 02775), 0);
  const mode_t saved = umask(022);
  CheckFiles({"b.gdb"});
  Module->BackupDatabases(1);
  umask(saved);
  struct stat st {};
  ASSERT_EQ(stat(BackupFolder().c_str(), &st), 0) << ReportText();
  EXPECT_EQ(st.st_mode & 07777, 02775u);
  EXPECT_EQ(st.st_gid, getegid());
  // A root without them: the folder as the umask made it.
  ASSERT_EQ(chmod(BackupsFolder.c_str(), 0755), 0);
  Clock.Advance(1000);
  const String second = BackupsFolder + "/11-12-2026-06-00-01";
  umask(022);
  Module->BackupDatabases(1);
  umask(saved);
  ASSERT_EQ(stat(second.c_str(), &st), 0) << ReportText();
  EXPECT_EQ(st.st_mode & 07777, 0755u);
}

TEST_F(Runs, TheBackupListShowsTheFilesOfTheSelectedBackupOnTheRestorePageOnly) {
  Module->BackupDatabases(0);
  Clock.Advance(60000);
  CheckFiles({"b.gdb"});
  Module->BackupDatabases(1);
  // Elsewhere a backup row does not touch the list.
  Window.Page = mpProjects;
  Module->qProjects->First();
  Module->qBackups->First();
  EXPECT_EQ(FileList().size(), 3u);
  EXPECT_TRUE(Window.Backups.empty());
  ShowRestorePage();
  // Newest first: the second backup holds one file.
  EXPECT_EQ(FileList(), std::vector<String>{"b.gdb.gbk"});
  EXPECT_EQ(Window.Backups.back(), true);
  Module->qBackups->Next();
  EXPECT_EQ(FileList(), (std::vector<String>{"склад запасов.gdb.gbk", "b.gdb.gbk", "a.gdb.gbk"}));
}

TEST_F(Runs, RestoreMakesTheSideCopyFirstAndBringsTheBackupsRowsBack) {
  CheckFiles({"склад запасов.gdb"});
  Module->BackupDatabases(1);
  const String database = DatabasesFolder + "/склад запасов.gdb";
  // Rows added after the backup are gone after the restore, and live on in the side copy.
  scratch::Folder scratchCopy("vorn-app-copy");
  {
    TFIBDatabase* db = New<TFIBDatabase>(nullptr);
    TFIBTransaction* tr = New<TFIBTransaction>(nullptr);
    scratch::Configure(db, database, 3);
    tr->SetDefaultDatabase(db);
    db->Open();
    tr->StartTransaction();
    scratch::Exec(db, tr, "INSERT INTO T VALUES (100000, 'после копии')");
    tr->Commit();
    tr->Free();
    db->Close();
    db->Free();
  }
  const std::string before = FileBytes(database);
  struct stat st {};
  ASSERT_EQ(stat(database.c_str(), &st), 0);
  const ino_t earlier = st.st_ino;
  Lines->Clear();
  ShowRestorePage();
  CheckFiles({"склад запасов.gdb.gbk"});
  Module->RestoreDatabases();
  EXPECT_TRUE(Window.Messages.empty());
  EXPECT_EQ(FileBytes(database + "~"), before);
  // The side copy is the earlier file itself under its new name: nothing was copied.
  ASSERT_EQ(stat((database + "~").c_str(), &st), 0);
  EXPECT_EQ(st.st_ino, earlier);
  EXPECT_EQ(st.st_nlink, 1u);
  EXPECT_EQ(CountSampleRows(database), 1500);
  EXPECT_EQ(CountSampleRows(database + "~"), 1501);
  EXPECT_FALSE(PathExists(database + ".restoring"));
  const std::vector<String> lines = ReportLines();
  ASSERT_GT(lines.size(), 8u);
  EXPECT_EQ(lines[0], kTimeLine);
  EXPECT_EQ(lines[1], "Будет производиться восстановление БД");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "Файл архива : " + BackupFolder() + "/склад запасов.gdb.gbk");
  EXPECT_EQ(lines[4], "Файл БД : " + database);
  EXPECT_EQ(lines[5], "");
  // Said once the copy has its name, after the restore.
  const auto copied = std::find(lines.begin(), lines.end(), "Создана копия файла : " + database + "~");
  ASSERT_NE(copied, lines.end()) << ReportText();
  const auto finished = std::find_if(lines.begin(), lines.end(), [](const String& l) {
    return l.rfind("gbak:finishing, closing, and going home", 0) == 0;
  });
  EXPECT_GT(copied - finished, 0) << ReportText();
  EXPECT_EQ(lines[lines.size() - 3], "Восстановление успешно завершено!");
  EXPECT_EQ(CountLinesStartingWith("gbak:finishing, closing, and going home"), 1);
  // A second restore replaces the older side copy.
  Lines->Clear();
  Module->RestoreDatabases();
  EXPECT_EQ(CountSampleRows(database + "~"), 1500);
}

// A backup row carries its project's folders as the backup list read them. Once the project is saved with
// other ones (its databases to be restored elsewhere, its backups moved with their root, another name),
// the restore page lists and every restore uses the project as it is: on the backup that was chosen, into
// the new database folder, the old one untouched. A deleted project's backups stay listed with no project.
TEST_F(Runs, ARestoreGoesWhereTheSavedProjectNowPoints) {
  CheckFiles({"a.gdb"});
  Module->BackupDatabases(1);
  Clock.Advance(60000);
  Module->BackupDatabases(1);
  ASSERT_EQ(BackupRows(), 2);
  // The older backup chosen on the restore page.
  ShowRestorePage();
  Module->qBackups->Next();
  const TDateTime chosen = Module->qBackups->FieldByName("BKDATE")->AsDateTime();
  ASSERT_EQ(FormatDateTime("hh:nn", chosen), "06:00");
  const String database = DatabasesFolder + "/a.gdb";
  const std::string before = FileBytes(database);
  const String moved = Root.File("moved");
  const String backups = Root.File("backups-moved");
  ForceDirectories(moved);
  std::filesystem::rename(BackupsFolder, backups);

  Window.Page = mpProjects;
  Module->qProjects->Edit();
  Module->qProjects->FieldByName("NAME")->SetAsString("Склад у реки");
  Module->qProjects->FieldByName("RSFOLDER")->SetAsString(moved);
  Module->qProjects->FieldByName("BKFOLDER")->SetAsString(backups);
  Module->SaveProject();
  // The chosen backup stays the current one, with the project's columns as saved.
  EXPECT_EQ(Module->qBackups->FieldByName("BKDATE")->AsDateTime(), chosen);
  EXPECT_EQ(Module->qBackups->FieldByName("NAME")->AsString(), "Склад у реки");
  EXPECT_EQ(Module->qBackups->FieldByName("RSFOLDER")->AsString(), moved);
  EXPECT_EQ(Module->qBackups->FieldByName("BKFOLDER")->AsString(), backups);

  ShowRestorePage();
  Module->qBackups->Next();
  ASSERT_EQ(FileList(), std::vector<String>{"a.gdb.gbk"});
  CheckFiles({"a.gdb.gbk"});
  Lines->Clear();
  Module->RestoreDatabases();
  EXPECT_TRUE(Window.Messages.empty()) << Window.Messages.front();
  EXPECT_TRUE(ReportHas("Файл архива : " + backups + "/" + kStamp + "/a.gdb.gbk")) << ReportText();
  EXPECT_TRUE(ReportHas("Файл БД : " + moved + "/a.gdb")) << ReportText();
  EXPECT_TRUE(ReportHas("Восстановление успешно завершено!")) << ReportText();
  EXPECT_EQ(CountSampleRows(moved + "/a.gdb"), 300);
  // The old folder is as it was: its database not replaced, no side copy made there.
  EXPECT_TRUE(FileBytes(database) == before);
  EXPECT_FALSE(PathExists(database + "~"));

  // A deleted project: its backups stay listed, with no project (the fallback root, no database folder).
  Window.Page = mpProjects;
  Window.Answers = {true};
  ASSERT_TRUE(Module->DeleteProject());
  EXPECT_EQ(BackupRows(), 2);
  EXPECT_EQ(Module->qBackups->RecordCount(), 2);
  EXPECT_EQ(Module->qBackups->FieldByName("BKDATE")->AsDateTime(), chosen);
  EXPECT_TRUE(Module->qBackups->FieldByName("NAME")->IsNull());
  EXPECT_TRUE(Module->qBackups->FieldByName("RSFOLDER")->IsNull());
}

TEST_F(Runs, RestoreFromACutBackupFailsAndLeavesTheDatabaseAsItWas) {
  CheckFiles({"a.gdb"});
  Module->BackupDatabases(1);
  const String gbk = BackupFolder() + "/a.gdb.gbk";
  std::filesystem::resize_file(gbk, static_cast<uintmax_t>(FileSize(gbk) / 2));
  const String database = DatabasesFolder + "/a.gdb";
  const std::string before = FileBytes(database);
  // The side copy an earlier restore left: the state before that restore.
  std::ofstream(database + "~", std::ios::binary) << "the state before an earlier restore";
  Lines->Clear();
  ShowRestorePage();
  CheckFiles({"a.gdb.gbk"});
  Module->RestoreDatabases();
  // The restore wrote beside the database: the database is the one it was, and so is the older side
  // copy (the copy made for this restore goes with it); nothing is left.
  EXPECT_TRUE(FileBytes(database) == before);
  EXPECT_EQ(CountSampleRows(database), 300);
  EXPECT_EQ(FileBytes(database + "~"), "the state before an earlier restore");
  EXPECT_FALSE(PathExists(database + ".restoring"));
  EXPECT_TRUE(UnfinishedRestoreFiles(DatabasesFolder).empty());
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(DatabasesFolder)) ++files;
  EXPECT_EQ(files, 4);  // a.gdb, its side copy, b.gdb, склад запасов.gdb
  EXPECT_EQ(CountLinesStartingWith("Произошла ошибка : "), 1);
  EXPECT_TRUE(ReportHas("Файл БД не изменен : " + database));
  EXPECT_TRUE(ReportHas("Новая копия файла удалена (БД не изменена), прежняя копия сохранена : " + database + "~")) << ReportText();
  EXPECT_TRUE(ReportHasList("Восстановление завершено с ошибками! Не восстановлены файлы:", {"a.gdb"}));
  EXPECT_FALSE(ReportHas("Восстановление успешно завершено!"));
  // No English in the report: the cut is said in Russian, the server's own sentences apart.
  EXPECT_EQ(ReportText().find("the restore did not complete"), String::npos) << ReportText();
  EXPECT_EQ(ReportText().find("RestoreService:"), String::npos) << ReportText();
}

TEST_F(Runs, TheRefusalsBeforeARestoreStarts) {
  Module->BackupDatabases(0);
  Lines->Clear();
  ShowRestorePage();
  const int beeps = Window.Beeps;
  // Nothing checked: nothing to do, said before the run.
  Module->RestoreDatabases();
  EXPECT_EQ(Window.Messages, std::vector<String>{"Не отмечено ни одной БД для восстановления!"});
  EXPECT_EQ(Lines->Count(), 0);
  EXPECT_EQ(Window.Beeps, beeps);
  // A missing database folder.
  CheckFiles({"a.gdb.gbk"});
  std::filesystem::rename(DatabasesFolder, DatabasesFolder + ".moved");
  Window.Messages.clear();
  Module->RestoreDatabases();
  EXPECT_EQ(Window.Messages, std::vector<String>{"Не найдена директория с БД!"});
  EXPECT_EQ(Lines->Count(), 0);
  std::filesystem::rename(DatabasesFolder + ".moved", DatabasesFolder);
  // A missing root is refused before anything is written.
  std::filesystem::rename(BackupsFolder, BackupsFolder + ".moved");
  Window.Messages.clear();
  Module->RestoreDatabases();
  EXPECT_EQ(Window.Messages, std::vector<String>{"Не найден путь до резервных копий БД!"});
  EXPECT_EQ(Lines->Count(), 0);
}

// A project row stored by another program (or an earlier version) with a folder or a path on the server that
// ends in a blank, next to the twin folder without it that holds the databases and the backups: the program
// reads the row as stored, and every run of the project is refused in Russian, naming the field, before
// anything is touched; nothing of the twin's is backed up, validated or replaced.
TEST_F(Runs, ARowStoredWithAPathEndingInABlankIsReadAsStoredAndItsRunsAreRefused) {
  CheckFiles({"a.gdb"});
  Module->BackupDatabases(1);
  ASSERT_EQ(BackupRows(), 1);
  const String database = DatabasesFolder + "/a.gdb";
  const std::string before = FileBytes(database);
  const struct {
    const char* column;
    const char* label;
    String stored;
    bool remote;
  } cases[] = {
      {"RSFOLDER", "Директория с БД", DatabasesFolder + " ", false},
      {"BKFOLDER", "Директория для архивных копий", BackupsFolder + " ", false},
      {"RMFOLDER", "Путь до БД на сервере", DatabasesFolder + " ", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column);
    ExecOwn("UPDATE PROJECTS SET RSFOLDER = '" + DatabasesFolder + "', BKFOLDER = '" + BackupsFolder + "', RMFOLDER = NULL, "
            "ISREMOTE = 'F', PROTOCOL = NULL, SERVERNAME = NULL");
    ExecOwn("UPDATE PROJECTS SET " + String(c.column) + " = '" + c.stored + "'" +
            (c.remote ? ", ISREMOTE = 'T', PROTOCOL = 3, SERVERNAME = '127.0.0.1/1'" : ""));
    Module->Free();
    Module = nullptr;
    OpenModule(false);
    Window.Page = mpBackup;
    Module->qProjects->First();
    EXPECT_EQ(Module->qProjects->FieldByName(c.column)->AsString(), c.stored);
    // The blank it is about shown as a no-break space: the box keeps it on the name's line.
    const String shownPath = c.stored.substr(0, c.stored.size() - 1) + "\u00A0";
    const String refusal = "Поле «" + String(c.label) + "» проекта «Склад» оканчивается пробелом: «" + shownPath +
                           "». Такой путь программа не использует: прежние версии программы читают текст без пробелов в "
                           "конце и работали бы с другой папкой (без пробела в имени). Уберите пробел в конце пути на "
                           "странице «Проекты»; папку, имя которой оканчивается пробелом, переименуйте. Ничего не сделано.";
    Lines->Clear();
    Window.Messages.clear();
    Module->FillFileList(DatabasesFolder, "*.gdb");
    Module->BackupDatabases(0);
    Module->ValidateDatabases(0);
    ShowRestorePage();
    Module->FillFileList(BackupFolder(), "*.gbk");
    CheckFiles({"a.gdb.gbk"});
    Module->RestoreDatabases();
    EXPECT_EQ(Window.Messages, (std::vector<String>{refusal, refusal, refusal}));
    EXPECT_EQ(Lines->Count(), 0) << ReportText();
    EXPECT_EQ(BackupRows(), 1);
    EXPECT_EQ(FileBytes(database), before);
    EXPECT_FALSE(PathExists(database + "~"));
    std::vector<std::string> folders;
    for (const auto& e : std::filesystem::directory_iterator(BackupsFolder)) folders.push_back(e.path().filename().string());
    EXPECT_EQ(folders, std::vector<std::string>{kStamp});
  }
}

// Every text of the program's own database reads as stored, the blanks it ends in kept: the project's name
// and connection options, the masks and the login password.
TEST_F(Runs, EveryTextOfTheProgramsOwnDatabaseReadsAsStored) {
  ExecOwn("UPDATE PROJECTS SET NAME = 'Склад ', OPTIONSDB = 'user_name=SYSDBA ', SERVERNAME = 'localhost  '");
  ExecOwn("UPDATE OPTIONS SET EXTENSION = '*.gdb ', PASS = 'ключ '");
  Module->Free();
  Module = nullptr;
  OpenModule(false);
  Module->qProjects->First();
  EXPECT_EQ(Module->qProjects->FieldByName("NAME")->AsString(), "Склад ");
  EXPECT_EQ(Module->qProjects->FieldByName("OPTIONSDB")->AsString(), "user_name=SYSDBA ");
  EXPECT_EQ(Module->qProjects->FieldByName("SERVERNAME")->AsString(), "localhost  ");
  EXPECT_EQ(Module->qOptions->FieldByName("EXTENSION")->AsString(), "*.gdb ");
  EXPECT_TRUE(LoginPasswordMatches(Module->qOptions, "ключ "));
  EXPECT_FALSE(LoginPasswordMatches(Module->qOptions, "ключ"));
  // A host name holds no blank: the runs reach the server without those typed around it.
  EXPECT_EQ(ReadProjectSettings(Module->qProjects).ServerName, "localhost");
  EXPECT_EQ(ReadProjectSettings(Module->qProjects).Name, "Склад ");
}

// A backup whose folder another install deleted, or whose file system is not mounted now: a restore
// says that the folder is gone (not that nothing was marked) and offers to remove the row; "Нет" keeps
// it, and so does a folder that is back by the time of the answer.
TEST_F(Runs, ARestoreOfABackupWhoseFolderIsGoneSaysSoAndOffersToRemoveItsRow) {
  Module->BackupDatabases(0);
  ShowRestorePage();
  CheckFiles({"a.gdb.gbk"});  // marked before the folder went: the list is the one shown then
  const String date = Module->qBackups->FieldByName("BKDATE")->AsString();
  const String moved = BackupsFolder + "/elsewhere";
  std::filesystem::rename(BackupFolder(), moved);
  const String question = GoneBackupQuestion(BackupFolder(), date);
  EXPECT_EQ(question, "Директории резервной копии БД от " + date + " больше нет: " + BackupFolder() +
                          "\r\nЕе удалили (возможно, другой копией программы), или она находится на файловой системе, "
                          "которая сейчас не подключена. Восстановить БД из этой резервной копии нельзя.\r\nУдалить эту "
                          "резервную копию из списка? (Если файловая система не подключена, подключите ее и не удаляйте "
                          "строку.)");
  Lines->Clear();
  const int beeps = Window.Beeps;
  for (const bool listShownAgain : {false, true}) {
    SCOPED_TRACE(listShownAgain ? "the list shown anew, empty" : "the list as it was shown");
    if (listShownAgain) {
      ShowRestorePage();
      EXPECT_TRUE(FileList().empty());
    }
    Window.Questions.clear();
    Window.Answers = {false};
    Module->RestoreDatabases();
    EXPECT_EQ(Window.Questions, std::vector<String>{question});
    EXPECT_TRUE(Window.Messages.empty()) << Window.Messages[0];
    EXPECT_EQ(BackupRows(), 1);
    EXPECT_EQ(Lines->Count(), 0) << ReportText();
    EXPECT_EQ(Window.Beeps, beeps);
  }
  // The file system mounted while the question waits: the folder is back, the row stays.
  Window.Questions.clear();
  Window.Answers = {true};
  Window.OnQuestion = [&](const String&) { std::filesystem::rename(moved, BackupFolder()); };
  Module->RestoreDatabases();
  Window.OnQuestion = nullptr;
  EXPECT_EQ(Window.Questions.size(), 1u);
  EXPECT_EQ(Window.Messages, std::vector<String>{"Директория резервной копии снова на месте, резервная копия осталась в "
                                                  "списке: " + BackupFolder()});
  EXPECT_EQ(BackupRows(), 1);
  // Gone for good: "Да" removes the row, and the folder's neighbours stay.
  std::filesystem::remove_all(BackupFolder());
  Window.Messages.clear();
  Window.Questions.clear();
  Window.Answers = {true};
  Module->RestoreDatabases();
  EXPECT_EQ(Window.Questions.size(), 1u);
  EXPECT_TRUE(Window.Messages.empty()) << Window.Messages[0];
  EXPECT_EQ(BackupRows(), 0);
  EXPECT_TRUE(DirectoryExists(BackupsFolder));
  EXPECT_EQ(Lines->Count(), 0) << ReportText();
}

TEST_F(Runs, DeletingABackupAsksAndRemovesFolderAndRow) {
  Module->BackupDatabases(0);
  ShowRestorePage();
  Window.Answers = {false};
  EXPECT_FALSE(Module->DeleteBackup());
  ASSERT_EQ(Window.Questions.size(), 1u);
  EXPECT_EQ(Window.Questions[0],
            "Удалить резервную копию БД от " + Module->qBackups->FieldByName("BKDATE")->AsString() + "?");
  EXPECT_TRUE(DirectoryExists(BackupFolder()));
  EXPECT_EQ(BackupRows(), 1);
  Window.Answers = {true};
  const String cwd = GetCurrentDir();
  EXPECT_TRUE(Module->DeleteBackup());
  EXPECT_FALSE(PathExists(BackupFolder()));
  EXPECT_EQ(BackupRows(), 0);
  EXPECT_EQ(GetCurrentDir(), cwd);
  EXPECT_TRUE(Window.Messages.empty());
}

TEST_F(Runs, DeletingABackupRemovesALinkInsideItNotWhatItPointsTo) {
  Module->BackupDatabases(0);
  scratch::Folder outside("vorn-app-outside");
  std::ofstream(outside.File("precious.gdb")) << "keep me";
  ASSERT_EQ(symlink(outside.Path().c_str(), (BackupFolder() + "/link").c_str()), 0);
  ASSERT_EQ(symlink(outside.File("precious.gdb").c_str(), (BackupFolder() + "/file-link").c_str()), 0);
  ShowRestorePage();
  Window.Answers = {true};
  EXPECT_TRUE(Module->DeleteBackup());
  EXPECT_FALSE(PathExists(BackupFolder()));
  EXPECT_EQ(FileBytes(outside.File("precious.gdb")), "keep me");
  EXPECT_EQ(BackupRows(), 0);
}

TEST_F(Runs, ABackupWhoseFolderCannotBeDeletedKeepsItsRow) {
  CheckFiles({"b.gdb"});
  Module->BackupDatabases(1);
  const String locked = BackupFolder() + "/b.gdb.gbk";
  if (!ProtectFromDeletion(locked, true)) GTEST_SKIP() << "no way to protect a file here";
  ShowRestorePage();
  Window.Answers = {true};
  const bool deleted = Module->DeleteBackup();
  ProtectFromDeletion(locked, false);
  EXPECT_FALSE(deleted);
  EXPECT_EQ(Window.Messages, std::vector<String>{"Не могу удалить файл: b.gdb.gbk"});
  EXPECT_TRUE(DirectoryExists(BackupFolder()));
  EXPECT_EQ(BackupRows(), 1);
  // Once the file may go, the same command deletes both.
  Window.Answers = {true};
  EXPECT_TRUE(Module->DeleteBackup());
  EXPECT_EQ(BackupRows(), 0);
}

TEST_F(Runs, ABackupWhoseFolderIsGoneLosesItsRowAfterTheMessage) {
  Module->BackupDatabases(0);
  std::filesystem::remove_all(BackupFolder());
  ShowRestorePage();
  Window.Answers = {true};
  EXPECT_TRUE(Module->DeleteBackup());
  EXPECT_EQ(Window.Messages, std::vector<String>{"Не могу открыть каталог: " + BackupFolder()});
  EXPECT_EQ(BackupRows(), 0);
}

TEST_F(Runs, ValidationOfCleanDatabasesAndOfAMissingOne) {
  CheckFiles({"a.gdb", "b.gdb"});
  DeleteFile(DatabasesFolder + "/b.gdb");  // deleted after the list was built
  Module->ValidateDatabases(1);
  EXPECT_EQ(ReportLines(), (std::vector<String>{kTimeLine, "Будет производиться проверка БД", "",
                                                "Будет обрабатываться " + DatabasesFolder + "/a.gdb", "",
                                                "Проверка завершена с ошибками! Не найдены файлы:", "", "b.gdb", "",
                                                kTimeLine, ""}));
  EXPECT_EQ(Window.Beeps, 1);
  Lines->Clear();
  // Repairing a sound database finds nothing to mend, and says so.
  Module->ValidateDatabases(2);
  EXPECT_EQ(ReportLines(), (std::vector<String>{kTimeLine, "Будет производиться исправление БД", "",
                                                "Будет обрабатываться " + DatabasesFolder + "/a.gdb", "",
                                                "Ошибок не найдено.", "После исправления БД открывается.", "",
                                                "Исправление завершено с ошибками! Не найдены файлы:", "", "b.gdb", "",
                                                kTimeLine, ""}));
  // With nothing checked: nothing to do, said before the run.
  Lines->Clear();
  Module->qProjects->First();
  Module->ValidateDatabases(2);
  EXPECT_EQ(Window.Messages, std::vector<String>{"Не отмечено ни одной БД для исправления!"});
  EXPECT_EQ(Lines->Count(), 0);
  // A negative tag is no repair: the marked files are validated.
  CheckFiles({"a.gdb"});
  Module->ValidateDatabases(-1);
  EXPECT_EQ(ReportLines()[1], "Будет производиться проверка БД");
  EXPECT_TRUE(ReportHas("Проверка завершена!"));
}

// A sample database of 20,000 rows with four of the table's data pages, from the middle of the file,
// zeroed. The page size is read from the header page and each page's type from its first byte, so the
// damage always lands on rows, wherever the engine placed them.
void MakeDamagedDatabase(const String& damaged) {
  MakeSampleDatabase(damaged, 20000);
  {
    std::fstream f(damaged, std::ios::in | std::ios::out | std::ios::binary);
    unsigned char header[18] = {};
    f.read(reinterpret_cast<char*>(header), sizeof header);
    const std::streamoff pageSize = header[16] | header[17] << 8;
    ASSERT_TRUE(pageSize >= 4096 && pageSize <= 65536) << pageSize;
    f.seekg(0, std::ios::end);
    const std::streamoff pages = f.tellg() / pageSize;
    std::vector<std::streamoff> dataPages;
    for (std::streamoff page = 1; page < pages; ++page) {
      char type = 0;
      f.seekg(page * pageSize);
      f.read(&type, 1);
      if (type == 5) dataPages.push_back(page);
    }
    ASSERT_GE(dataPages.size(), 8u);
    const String zeros(static_cast<size_t>(pageSize), '\0');
    for (size_t i = dataPages.size() / 2; i < dataPages.size() / 2 + 4; ++i) {
      f.seekp(dataPages[i] * pageSize);
      f.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
    }
  }
}

TEST_F(Runs, ValidationFindsTheDamageOfACopyAndRepairMendsIt) {
  const String damaged = DatabasesFolder + "/копия.gdb";
  ASSERT_NO_FATAL_FAILURE(MakeDamagedDatabase(damaged));
  Module->qProjects->First();  // the list again, with the copy
  CheckFiles({"копия.gdb", "a.gdb"});
  Module->ValidateDatabases(1);
  // A file found with errors is no file not found, and no failure of the run: it has a line of its own.
  EXPECT_EQ(CountLinesStartingWith("Произошла ошибка : "), 0) << ReportText();
  // The server's summary always says so; the counts behind it ("data page errors") come with it on a quiet
  // machine but not always when the engine is busy, so only the summary is required here.
  EXPECT_EQ(CountLinesStartingWith("Найдены ошибки : Summary of validation errors."), 1) << ReportText();
  EXPECT_TRUE(ReportHasList("Проверка завершена! Найдены ошибки в файлах:", {"копия.gdb"})) << ReportText();
  EXPECT_EQ(ReportText().find("Не найдены файлы"), String::npos);
  EXPECT_EQ(ReportText().find("Firebird error.Summary"), String::npos);
  // The repair mends the data pages and says per file what it found and that the database opens.
  Lines->Clear();
  Module->ValidateDatabases(2);
  EXPECT_EQ(ReportLines()[1], "Будет производиться исправление БД");
  const std::vector<String> lines = ReportLines();
  const auto at = std::find(lines.begin(), lines.end(), "Будет обрабатываться " + damaged);
  ASSERT_NE(at, lines.end());
  ASSERT_GE(lines.end() - at, 3);
  EXPECT_EQ(at[1].rfind("Найдены ошибки : Summary of validation errors.", 0), 0u) << at[1];
  EXPECT_EQ(at[2], "После исправления БД открывается.");
  EXPECT_TRUE(ReportHas("Ошибок не найдено."));  // a.gdb
  EXPECT_TRUE(ReportHasList("Исправление завершено! Найдены ошибки в файлах:", {"копия.gdb"})) << ReportText();
  EXPECT_EQ(CountLinesStartingWith("Произошла ошибка : "), 0) << ReportText();
  // The damaged table reads again, without the rows of the zeroed pages.
  const int64_t rows = CountSampleRows(damaged);
  EXPECT_GT(rows, 0);
  EXPECT_LT(rows, 20000);
  // Validated again, the data pages are sound (the freed pages may still be reported as page warnings).
  Lines->Clear();
  Module->ValidateDatabases(1);
  EXPECT_EQ(ReportText().find("data page errors"), String::npos) << ReportText();
}

TEST(ValidationFindings, TheEnginesOwnCountsOfErrorsAndWarnings) {
  struct Case {
    const char* text;  // the server's summary as the status vector holds it
    int64_t errors, warnings;
    bool errorsFound;
    std::vector<String> lines;
  } cases[] = {
      {"Summary of validation errors\n-\tNumber of data page errors\t: 4\n-\tNumber of database page errors\t: 4\n"
       "-\tNumber of pointer page warnings\t: 4\n-\tNumber of database page warnings\t: 4",
       8, 8, true,
       {"Number of data page errors : 4", "Number of database page errors : 4", "Number of pointer page warnings : 4",
        "Number of database page warnings : 4"}},
      // What a validation finds after a repair freed the damaged pages: warnings only, as the server says
      // it and as the library keeps it (each sentence ended with a full stop).
      {"Summary of validation errors\r\n-\tNumber of database page warnings\t: 4", 0, 4, false,
       {"Number of database page warnings : 4"}},
      {"Summary of validation errors.\r\n-\tNumber of database page warnings\t: 4.\r\n", 0, 4, false,
       {"Number of database page warnings : 4"}},
      {"Summary of validation errors\n-\tNumber of record level errors\t: 0\n-\tNumber of index page warnings\t: 2", 0, 2,
       false, {"Number of record level errors : 0", "Number of index page warnings : 2"}},
      // A summary without counts tells of errors nobody counted.
      {"Summary of validation errors", 0, 0, true, {}},
      {"Summary of validation errors\n-\tNumber of data page errors\t: many\n-\tNumber of things\t: 3", 0, 0, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TValidationFindings found = ReadValidationFindings(c.text);
    EXPECT_EQ(found.Errors, c.errors);
    EXPECT_EQ(found.Warnings, c.warnings);
    EXPECT_EQ(found.ErrorsFound(), c.errorsFound);
    EXPECT_EQ(found.CountLines, c.lines);
  }
}

TEST_F(Runs, ValidationAndRepairSayTheSameOfADatabaseWithOnlyPageWarnings) {
  const String damaged = DatabasesFolder + "/копия.gdb";
  ASSERT_NO_FATAL_FAILURE(MakeDamagedDatabase(damaged));
  Module->qProjects->First();
  CheckFiles({"копия.gdb"});
  Module->ValidateDatabases(2);
  ASSERT_TRUE(ReportHasList("Исправление завершено! Найдены ошибки в файлах:", {"копия.gdb"})) << ReportText();
  // After the repair the engine may still count the pages it freed, as warnings: no errors for either run.
  // Each run's verdict on the file, by what it wrote after the file's line. A busy engine sometimes sends
  // its summary without a single count (see above), which the program rightly takes for errors; the run is
  // then asked again, a few times at most, until the engine says what it counted.
  const String uncounted = "Найдены ошибки : Summary of validation errors.";
  auto verdict = [&](intptr_t tag) {
    String said;
    for (int attempt = 0; attempt < 5; ++attempt) {
      Lines->Clear();
      CheckFiles({"копия.gdb"});
      Module->ValidateDatabases(tag);
      const std::vector<String> lines = ReportLines();
      auto at = std::find(lines.begin(), lines.end(), "Будет обрабатываться " + damaged);
      if (at == lines.end()) return String("(no line)");
      while (++at != lines.end() && at->empty()) {
      }
      said = at != lines.end() ? *at : String("(no line)");
      if (said != uncounted) break;
    }
    return said;
  };
  const String validation = verdict(1);
  EXPECT_FALSE(ReportHasList("Проверка завершена! Найдены ошибки в файлах:", {"копия.gdb"})) << ReportText();
  EXPECT_EQ(CountLinesStartingWith("Найдены ошибки : "), 0) << ReportText();
  EXPECT_TRUE(ReportHas("Проверка завершена!")) << ReportText();
  const String repair = verdict(2);
  EXPECT_FALSE(ReportHasList("Исправление завершено! Найдены ошибки в файлах:", {"копия.gdb"})) << ReportText();
  EXPECT_TRUE(ReportHas("Исправление завершено!")) << ReportText();
  // Warnings are said alike by both runs; a clean validation says nothing of the file.
  const String onlyWarnings = "Ошибок не найдено, только предупреждения : Number of ";
  EXPECT_TRUE(validation.rfind(onlyWarnings, 0) == 0 || validation == "Проверка завершена!") << validation;
  EXPECT_TRUE(repair.rfind(onlyWarnings, 0) == 0 || repair == "Ошибок не найдено.") << repair;
}

TEST_F(Runs, ANetworkProjectRunsThroughTheServer) {
  const char* server = getenv("VORN_FB_SERVER");
  const char* password = getenv("VORN_FB_SERVER_PASSWORD");
  if (!server || !*server) GTEST_SKIP() << "no loopback server in this environment";
  // The server writes the files: the folders must be open to it.
  chmod(DatabasesFolder.c_str(), 0777);
  chmod(BackupsFolder.c_str(), 0777);
  for (const char* f : {"a.gdb", "b.gdb", "склад запасов.gdb"}) chmod((DatabasesFolder + "/" + f).c_str(), 0666);
  Module->qProjects->Edit();
  Module->qProjects->FieldByName("ISREMOTE")->SetAsString("T");
  Module->qProjects->FieldByName("PROTOCOL")->SetAsInteger(3);
  Module->qProjects->FieldByName("SERVERNAME")->SetAsString(server);
  Module->qProjects->FieldByName("RMFOLDER")->SetAsString(DatabasesFolder);
  Module->qProjects->FieldByName("OPTIONSDB")->SetAsString(String("user_name=SYSDBA\r\npassword=") + password);
  Module->qProjects->Post();
  CheckFiles({"b.gdb"});
  Module->BackupDatabases(1);
  EXPECT_TRUE(Window.Messages.empty());
  EXPECT_TRUE(ReportHas("Резервирование успешно завершено!")) << ReportText();
  EXPECT_GT(FileSize(BackupFolder() + "/b.gdb.gbk"), 0);
  Lines->Clear();
  Module->ValidateDatabases(1);
  EXPECT_TRUE(ReportHas("Проверка завершена!")) << ReportText();
}

// A network project's path on a Windows server names its folders with backslashes: the report and the
// messages write it as typed, never as a name of this computer (where "\x" and two hexadecimal digits
// would read as an escaped byte): "D:\xbase\a.gdb", not "D:\x5Cxbase\a.gdb". The server is one that
// refuses at once (a closed port of this computer): each line that names the path comes before it is
// asked.
TEST_F(Runs, ANetworkProjectsPathIsWrittenAsTypedInTheReportAndTheMessages) {
  const String serverFolder = "D:\\xbase\\ab\\x41";
  Module->qProjects->Edit();
  Module->qProjects->FieldByName("ISREMOTE")->SetAsString("T");
  Module->qProjects->FieldByName("PROTOCOL")->SetAsInteger(3);
  Module->qProjects->FieldByName("SERVERNAME")->SetAsString("127.0.0.1/1");
  Module->qProjects->FieldByName("RMFOLDER")->SetText(serverFolder);
  Module->SaveProject();
  ASSERT_EQ(OwnValue("SELECT RMFOLDER FROM PROJECTS").AsString(), serverFolder);
  CheckFiles({"a.gdb"});
  Module->ValidateDatabases(1);
  EXPECT_TRUE(ReportHas("Будет обрабатываться " + serverFolder + "\\a.gdb")) << ReportText();
  EXPECT_EQ(ReportText().find("\\x5C"), String::npos) << ReportText();
  // A path the engine cannot record in a backup, refused before the run, names it as typed as well.
  Module->qProjects->Edit();
  Module->qProjects->FieldByName("RMFOLDER")->SetText(serverFolder + "\\" + String(250, 'x'));
  Module->SaveProject();
  Window.Messages.clear();
  Module->BackupDatabases(0);
  ASSERT_EQ(Window.Messages.size(), 1u) << ReportText();
  EXPECT_EQ(Window.Messages[0].rfind("Путь до БД длиннее 255 байт", 0), 0u) << Window.Messages[0];
  EXPECT_NE(Window.Messages[0].find("\r\n" + serverFolder + "\\" + String(250, 'x') + "\\a.gdb"), String::npos)
      << Window.Messages[0];
  EXPECT_EQ(Window.Messages[0].find("\\x5C"), String::npos) << Window.Messages[0];
}

}  // namespace
}  // namespace apptest

// Two copies of the program at once, each in a process of its own (the second one is this executable run
// again, TSecondCopy): a restore of a database that another copy is restoring is refused at once and
// touches nothing, and the refusal goes with the process that held the database; a backup killed while
// the server writes its second file leaves nothing that the restore page offers as a backup, and the
// next start names what it left; so does one killed while it holds the hidden second name of a database
// named outside UTF-8, which the next run in that folder takes away.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "AppSupport.h"
#include "app/fileNames.h"
#include "rtl/Files.h"
#include "rtl/ScopeExit.h"

namespace apptest {
namespace {

const char* const kCopyStamp = "11-12-2026-06-00-00";

class SecondCopy : public AppTest {
protected:
  String BackupFolder() const { return BackupsFolder + "/" + kCopyStamp; }
  // A program folder of its own for the other copy, its db.gdb holding the case's project (and, for a
  // restore, the backup of the case's moment).
  String OtherProgramFolder(bool withBackup) {
    const String folder = Root.File("другая копия");
    ForceDirectories(folder + "/bk");
    EXPECT_TRUE(CopyFile(TemplateOwnDatabase(), folder + "/db.gdb", true));
    const String db = folder + "/db.gdb";
    ExecOnDatabase(db,
                   "INSERT INTO PROJECTS (ID, NAME, RSFOLDER, BKFOLDER, ISREMOTE, OPTIONSDB) VALUES (1, 'Склад', '" +
                       DatabasesFolder + "', '" + BackupsFolder + "', 'F', 'user_name=SYSDBA')",
                   1);
    if (withBackup) ExecOnDatabase(db, "INSERT INTO BACKUPS (ID, BKDATE, IDPROJECT) VALUES (1, '2026-12-11 06:00:00', 1)", 1);
    return folder;
  }
  // The program folder of the case with the project, for a copy that is killed; then this process starts on
  // it, as the user does after the kill.
  void ProjectInProgramFolder() {
    ASSERT_TRUE(CopyFile(TemplateOwnDatabase(), ProgramFolder + "/db.gdb", true));
    ForceDirectories(ProgramFolder + "/bk");
    ExecOwn("INSERT INTO PROJECTS (ID, NAME, RSFOLDER, BKFOLDER, ISREMOTE, OPTIONSDB) VALUES (1, 'Склад', '" +
            DatabasesFolder + "', '" + BackupsFolder + "', 'F', 'user_name=SYSDBA')");
  }
  // Waits, with a generous limit, until the record holds the file under path as made (its identity).
  bool WaitRecordedAsMade(const String& path) {
    for (int i = 0; i < 600; ++i) {
      const std::vector<TMadeFile> record = ReadMadeFiles();
      if (const TMadeFile* entry = FindMadeFile(record, path); entry && entry->Made()) return true;
      usleep(100 * 1000);
    }
    return false;
  }
  std::vector<String> TemporaryCopiesOf(const String& name) {
    std::vector<String> copies;
    for (const auto& e : std::filesystem::directory_iterator(DatabasesFolder))
      if (e.path().filename().string().rfind(name + "~.", 0) == 0) copies.push_back(e.path().string());
    std::sort(copies.begin(), copies.end());
    return copies;
  }
};

// The other copy (run by TSecondCopy only): does its role's work and stops where the role says.
TEST_F(SecondCopy, ActsWhenAsked) {
  const char* role = std::getenv(TSecondCopy::RoleVariable);
  if (!role) GTEST_SKIP() << "the second copy of the program, run by the other cases of this suite";
  ProgramFolder = std::getenv("VORN_SECOND_COPY_PROGRAM");
  DatabasesFolder = std::getenv("VORN_SECOND_COPY_DATABASES");
  BackupsFolder = std::getenv("VORN_SECOND_COPY_BACKUPS");
  StateHome = std::getenv("VORN_SECOND_COPY_STATE");
  setenv("XDG_STATE_HOME", StateHome.c_str(), 1);
  // Tells the first copy that it stopped where asked, and waits there for its end.
  auto stopHere = [] {
    const char c = 's';
    [[maybe_unused]] const ssize_t written = write(TSecondCopy::StoppedFd, &c, 1);
    for (;;) pause();
  };
  OpenModule(false);
  ASSERT_TRUE(Module->OwnDatabaseOpen());
  if (String(role) == "restore") {
    Window.Page = mpRestore;
    Module->qBackups->First();
    CheckFiles({"a.gdb.gbk"});
    // The side copy made, the restored file made by the engine (and recorded as the program's), the engine
    // writing it.
    FileSystemSeams().EngineCreated = [&](const String&) { stopHere(); };
    Module->RestoreDatabases();
  } else if (String(role) == "backup") {
    Module->qProjects->First();
    // The server writes the second file (or the one the case names).
    const char* named = std::getenv("VORN_SECOND_COPY_PARTIAL");
    const String partial = named && *named ? String(named) : BackupFolder() + "/b.gdb.gbk.part";
    Window.OnUpdate = [&] {
      if (PathExists(partial)) stopHere();
    };
    Module->BackupDatabases(0);
  }
  ADD_FAILURE() << "the run ended without stopping where asked:\n" << ReportText();
}

TEST_F(SecondCopy, ARestoreOfADatabaseAnotherCopyRestoresIsRefusedAtOnceUntilThatCopyIsGone) {
  MakeSampleDatabase(DatabasesFolder + "/a.gdb", 300);
  OpenModule();
  AddLocalProject("Склад", DatabasesFolder, BackupsFolder);
  CheckFiles({"a.gdb"});
  Module->BackupDatabases(1);
  ASSERT_GT(FileSize(BackupFolder() + "/a.gdb.gbk"), 0) << ReportText();
  Window.Page = mpRestore;
  Module->qBackups->First();
  CheckFiles({"a.gdb.gbk"});
  const String database = DatabasesFolder + "/a.gdb", work = database + ".restoring";
  const std::string before = FileBytes(database);

  TSecondCopy other("restore", OtherProgramFolder(true), DatabasesFolder, BackupsFolder, StateHome,
                    Root.File("second-copy.log"));
  ASSERT_TRUE(other.WaitStopped(300)) << other.Output();
  // The other copy is in the middle of its restore: its side copy made, its restored file being written.
  const std::vector<String> itsCopies = TemporaryCopiesOf("a.gdb");
  ASSERT_EQ(itsCopies.size(), 1u);
  const TFileIdentity itsWork = IdentityOfPath(work), itsCopy = IdentityOfPath(itsCopies[0]);
  ASSERT_FALSE(itsWork == TFileIdentity{});

  Lines->Clear();
  Module->RestoreDatabases();
  EXPECT_EQ(CountLinesStartingWith("Произошла ошибка : БД уже восстанавливается (другой копией программы), это "
                                   "восстановление не начато, ничего не изменено : " + database),
            1)
      << ReportText();
  EXPECT_TRUE(ReportHasList("Восстановление завершено c ошибками! Не восстановлены файлы:", {"a.gdb"})) << ReportText();
  EXPECT_FALSE(ReportHas("Файл БД не изменен : " + database)) << ReportText();
  // Nothing of the other copy's work and nothing of the database was touched.
  EXPECT_TRUE(FileBytes(database) == before);
  EXPECT_TRUE(IdentityOfPath(work) == itsWork);
  EXPECT_EQ(TemporaryCopiesOf("a.gdb"), itsCopies);
  EXPECT_TRUE(IdentityOfPath(itsCopies[0]) == itsCopy);
  EXPECT_FALSE(PathExists(database + "~"));

  // The lock went with the process. The next start names what it left as the program's (the record
  // shared by the copies knows both files): the restored file that never took the database's place and
  // the copy that is a second name of the database's file, both of which can go.
  other.Kill();
  Module->Free();
  Module = nullptr;
  Window.Messages.clear();
  OpenModule(false);
  ASSERT_EQ(Window.Messages.size(), 1u);
  EXPECT_NE(Window.Messages[0].find("Они не нужны, их можно удалить:\r\n" + work +
                                    " — восстановленная БД, которая не заняла место файла БД " + database +
                                    " (восстановление прервано): файл БД ею не изменен, этот файл можно удалить\r\n" +
                                    itsCopies[0] + " — второе имя самого файла БД " + database),
            String::npos)
      << Window.Messages[0];
  // The restore goes through and takes away what the other copy's restore wrote.
  Window.Page = mpRestore;
  Module->qBackups->First();
  CheckFiles({"a.gdb.gbk"});
  Lines->Clear();
  Module->RestoreDatabases();
  EXPECT_TRUE(ReportHas("Удален файл, оставшийся от прерванного восстановления : " + work)) << ReportText();
  EXPECT_TRUE(ReportHas("Восстановление успешно завершено!")) << ReportText();
  EXPECT_EQ(CountSampleRows(database), 300);
  EXPECT_TRUE(FileBytes(database + "~") == before);
  // The other copy's side copy stays, named at the next start as the same file as the kept copy.
  EXPECT_TRUE(IdentityOfPath(itsCopies[0]) == itsCopy);
  Module->Free();
  Module = nullptr;
  Window.Messages.clear();
  OpenModule(false);
  ASSERT_EQ(Window.Messages.size(), 1u);
  EXPECT_NE(Window.Messages[0].find(itsCopies[0] + " — второе имя копии " + database + "~ (тот же файл): это имя можно "
                                                   "удалить"),
            String::npos)
      << Window.Messages[0];
}

TEST_F(SecondCopy, ABackupKilledWhileTheServerWritesItsSecondFileLeavesNoFileOfferedAsABackup) {
  MakeSampleDatabase(DatabasesFolder + "/a.gdb", 300);
  // Large enough that the server writes it for longer than the report's update interval on a fast machine:
  // the killed copy looks for the second file at its window's updates.
  MakeSampleDatabase(DatabasesFolder + "/b.gdb", 200000);
  ProjectInProgramFolder();
  const String partial = BackupFolder() + "/b.gdb.gbk.part";
  {
    TSecondCopy killed("backup", ProgramFolder, DatabasesFolder, BackupsFolder, StateHome, Root.File("killed.log"));
    ASSERT_TRUE(killed.WaitStopped(300)) << killed.Output();
    // While it writes, a copy of the program with a list of its own that lists the same backup (this process,
    // on a program folder of its own) starts: the file being written is not named as unfinished (the
    // record says whose it is), and the backup is not deleted.
    const String programFolder = ProgramFolder;
    ProgramFolder = OtherProgramFolder(true);
    OpenModule(false);
    EXPECT_TRUE(Window.Messages.empty()) << Window.Messages[0];
    EXPECT_TRUE(Window.Questions.empty());
    Window.Page = mpRestore;
    Module->qBackups->First();
    Window.Answers = {true};
    EXPECT_FALSE(Module->DeleteBackup());
    ASSERT_EQ(Window.Messages.size(), 1u);
    EXPECT_EQ(Window.Messages[0], "Резервная копия не удалена: в директории " + BackupFolder() +
                                      " еще записывается файл b.gdb.gbk.part (резервирование идет в другой копии "
                                      "программы, процесс " + IntToStr(static_cast<int64_t>(killed.Pid())) +
                                      "). Удалите резервную копию, когда резервирование закончится.");
    EXPECT_TRUE(PathExists(partial));
    EXPECT_GT(FileSize(BackupFolder() + "/a.gdb.gbk"), 0);
    EXPECT_EQ(OwnValue("SELECT COUNT(*) FROM BACKUPS").AsInteger(), 1);
    Module->Free();
    Module = nullptr;
    ProgramFolder = programFolder;
    Window.Messages.clear();
    Window.Questions.clear();
    // The server said it made the file, and the record took what it is.
    SetMadeFilesFolder(StateHome + "/vorn");
    ASSERT_TRUE(WaitRecordedAsMade(partial)) << killed.Output();
    killed.Kill();
  }
  EXPECT_GT(FileSize(BackupFolder() + "/a.gdb.gbk"), 0);
  EXPECT_TRUE(PathExists(partial));
  EXPECT_FALSE(PathExists(BackupFolder() + "/b.gdb.gbk"));
  Window.Answers = {false};
  OpenModule(false);
  // The backup is listed (its first file was complete before the second began) with that file only.
  EXPECT_EQ(OwnValue("SELECT COUNT(*) FROM BACKUPS").AsInteger(), 1);
  Window.Page = mpRestore;
  Module->qBackups->First();
  EXPECT_EQ(FileList(), std::vector<String>{"a.gdb.gbk"});
  // The start named what the killed backup left, and asked whether to remove it: the program made it.
  EXPECT_TRUE(Window.Messages.empty());
  ASSERT_EQ(Window.Questions.size(), 1u);
  const String named =
      "Найдены файлы резервных копий, запись которых не была завершена (резервирование было прервано или еще "
      "идет в другой копии программы): это не резервные копии, программа не предлагает их для восстановления:\r\n" +
      partial;
  EXPECT_EQ(Window.Questions[0], named + "\r\n\r\nИх создала эта программа, и резервирование, которое их записывало, "
                                         "прервано. Удалить их?");
  EXPECT_TRUE(ReportHas(named));
  EXPECT_TRUE(PathExists(partial));
  // Yes, at the next start: it goes, the backup stays as it is, and nothing more is named.
  Module->Free();
  Module = nullptr;
  Window.Questions.clear();
  Window.Answers = {true};
  OpenModule(false);
  EXPECT_EQ(Window.Questions.size(), 1u);
  EXPECT_FALSE(PathExists(partial));
  EXPECT_GT(FileSize(BackupFolder() + "/a.gdb.gbk"), 0);
  Module->Free();
  Module = nullptr;
  Window.Questions.clear();
  OpenModule(false);
  EXPECT_TRUE(Window.Messages.empty());
  EXPECT_TRUE(Window.Questions.empty());
}

// A backup killed while it holds the hidden second name of a database named in CP1251 (the engine takes only
// UTF-8 names): the next start names that name as the program's, with its database by its own name, and the
// next run in the folder takes it away; the user's own file with a name of that form is never touched.
TEST_F(SecondCopy, ASecondNameAKilledBackupHeldIsNamedAtTheNextStartAndTheNextRunTakesItAway) {
  const String name = "\xD1\xEA\xEB\xE0\xE4.gdb";  // "Склад" in CP1251
  const String db = DatabasesFolder + "/" + name;
  // Large enough that the server writes it for a while.
  MakeSampleDatabase(DatabasesFolder + "/made.gdb", 200000);
  ASSERT_EQ(::rename((DatabasesFolder + "/made.gdb").c_str(), db.c_str()), 0);
  std::ofstream(DatabasesFolder + "/notes.txt", std::ios::binary) << "the user's notes";
  const String notesName = DatabasesFolder + "/.vorn-4000000-notes.txt";
  ASSERT_EQ(link((DatabasesFolder + "/notes.txt").c_str(), notesName.c_str()), 0);
  ProjectInProgramFolder();
  const String partial = PartialBackupFile(BackupFolder() + "/" + name + ".gbk");
  setenv("VORN_SECOND_COPY_PARTIAL", partial.c_str(), 1);
  ScopeExit unset([] { unsetenv("VORN_SECOND_COPY_PARTIAL"); });
  String alias;
  {
    TSecondCopy killed("backup", ProgramFolder, DatabasesFolder, BackupsFolder, StateHome, Root.File("killed.log"));
    ASSERT_TRUE(killed.WaitStopped(300)) << killed.Output();
    SetMadeFilesFolder(StateHome + "/vorn");
    ASSERT_TRUE(WaitRecordedAsMade(partial)) << killed.Output();
    // The second name it holds, recorded as its own with the database it stands for.
    const std::vector<TMadeFile> record = ReadMadeFiles();
    for (const TMadeFile& f : record)
      if (f.Kind == mfEngineName) {
        EXPECT_TRUE(alias.empty());
        alias = f.Path;
        EXPECT_EQ(f.Of, db);
        EXPECT_EQ(f.Maker.Pid, killed.Pid());
        EXPECT_TRUE(f.Identity == IdentityOfPath(db));
      }
    ASSERT_FALSE(alias.empty());
    EXPECT_TRUE(IdentityOfPath(alias) == IdentityOfPath(db));
    killed.Kill();
  }
  ASSERT_TRUE(PathExists(alias));
  Window.Answers = {false};
  OpenModule(false);
  // The leftovers' box names the second name by what it is, its database by its own name; the question is
  // the backup's file, which the server made.
  ASSERT_EQ(Window.Messages.size(), 1u);
  const String& box = Window.Messages[0];
  EXPECT_EQ(box.rfind("Найдены файлы, оставшиеся от прерванной работы программы с БД (резервирования, проверки или "
                      "восстановления: программа была закрыта или остановлена, или копия БД до восстановления не "
                      "получила свое имя). Они не нужны, их можно удалить:\r\n" + alias +
                          " — второе имя файла БД " + NameText(db) + ", которое программа давала ему для сервера БД, а ее "
                          "работа была прервана: БД не изменена, это имя можно удалить (программа удалит его сама при "
                          "следующей работе с этой БД)",
                      0),
            0u)
      << box;
  EXPECT_EQ(box.find("notes"), String::npos) << box;
  ASSERT_EQ(Window.Questions.size(), 1u);
  EXPECT_NE(Window.Questions[0].find("\r\n" + partial + "\r\n\r\nИх создала эта программа"), String::npos)
      << Window.Questions[0];
  // The next run in the folder (a validation) takes the name away; the database, the user's file and its
  // second name stay.
  Module->qProjects->First();
  Module->FillFileList(DatabasesFolder, "*.gdb");
  Lines->Clear();
  Module->ValidateDatabases(0);
  EXPECT_TRUE(ReportHas("Проверка завершена!")) << ReportText();
  EXPECT_FALSE(PathExists(alias));
  EXPECT_EQ(FileBytes(notesName), "the user's notes");
  for (const TMadeFile& f : ReadMadeFiles()) EXPECT_NE(f.Kind, mfEngineName) << f.Path;
  std::vector<String> hidden;
  for (const auto& e : std::filesystem::directory_iterator(DatabasesFolder))
    if (e.path().filename().string().rfind(".vorn-", 0) == 0) hidden.push_back(e.path().filename().string());
  EXPECT_EQ(hidden, std::vector<String>{".vorn-4000000-notes.txt"});
  // The next start names nothing of it.
  Module->Free();
  Module = nullptr;
  Window.Messages.clear();
  Window.Questions.clear();
  Window.Answers = {false};
  OpenModule(false);
  EXPECT_TRUE(Window.Messages.empty()) << Window.Messages[0];
}

}  // namespace
}  // namespace apptest

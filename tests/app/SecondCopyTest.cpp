// Two copies of the program at once, each in a process of its own (the second one is this executable run
// again, TSecondCopy): a restore of a database that another copy is restoring is refused at once and
// touches nothing, and the refusal goes with the process that held the database; a backup killed while
// the server writes its second file leaves nothing that the restore page offers as a backup, and the
// next start names what it left; so does one killed while it holds the hidden second name of a database
// named outside UTF-8, which the next run in that folder takes away.
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <thread>

#include "AppSupport.h"
#include "app/backupLock.h"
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
  if (String(role) == "hold") {
    TBackupFolderLock writing;
    ASSERT_EQ(writing.TakeForWriting(BackupFolder()), "");
    ASSERT_TRUE(writing.Held());
    stopHere();
  }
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
    // A whole path (VORN_SECOND_COPY_PARTIAL) or a name in the backup folder (VORN_SECOND_COPY_PART).
    const char* named = std::getenv("VORN_SECOND_COPY_PARTIAL");
    const char* part = std::getenv("VORN_SECOND_COPY_PART");
    const String partial = named && *named ? String(named) : BackupFolder() + "/" + (part ? part : "b.gdb.gbk.part");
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
  EXPECT_TRUE(ReportHasList("Восстановление завершено с ошибками! Не восстановлены файлы:", {"a.gdb"})) << ReportText();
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
  // The restore goes through and takes away what the other copy's restore wrote: its side copy (a second
  // name of the database's file, before anything is touched) and its restored file.
  Window.Page = mpRestore;
  Module->qBackups->First();
  CheckFiles({"a.gdb.gbk"});
  Lines->Clear();
  Module->RestoreDatabases();
  EXPECT_TRUE(ReportHas("Удалено второе имя файла БД, оставшееся от прерванного восстановления (временная копия) : " +
                        itsCopies[0]))
      << ReportText();
  EXPECT_TRUE(ReportHas("Удален файл, оставшийся от прерванного восстановления : " + work)) << ReportText();
  EXPECT_TRUE(ReportHas("Восстановление успешно завершено!")) << ReportText();
  EXPECT_EQ(CountSampleRows(database), 300);
  EXPECT_TRUE(FileBytes(database + "~") == before);
  EXPECT_TRUE(TemporaryCopiesOf("a.gdb").empty());
  // The database's earlier file is its side copy, under that one name; the next start names nothing.
  struct stat st {};
  ASSERT_EQ(::lstat((database + "~").c_str(), &st), 0);
  EXPECT_EQ(st.st_nlink, 1u);
  Module->Free();
  Module = nullptr;
  Window.Messages.clear();
  OpenModule(false);
  EXPECT_TRUE(Window.Messages.empty()) << Window.Messages[0];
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

// ---- a backup that is still written, as another install sees it ----------------------------------------

// Stops a process as a stalled writer is stopped (SIGSTOP), and waits until it is.
void StopLikeAStalledWriter(pid_t pid) {
  ASSERT_EQ(kill(pid, SIGSTOP), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
  ASSERT_TRUE(WIFSTOPPED(status));
}

// Waits until nothing is written to the file any more: its size and its time stay as they are for a
// second (a server goes on with a backup for a while after its client stopped reading). False when it
// was still written after `seconds`.
bool WaitUntilNoLongerWritten(const String& path, int seconds) {
  struct stat last {};
  if (stat(path.c_str(), &last) != 0) return false;
  int steady = 0;
  for (int i = 0; i < seconds * 10; ++i) {
    usleep(100 * 1000);
    struct stat now {};
    if (stat(path.c_str(), &now) != 0) return false;
    const bool same = now.st_size == last.st_size && now.st_mtim.tv_sec == last.st_mtim.tv_sec &&
                      now.st_mtim.tv_nsec == last.st_mtim.tv_nsec;
    steady = same ? steady + 1 : 0;
    last = now;
    if (steady >= 10) return true;
  }
  return false;
}

// The file's last change put `seconds` back: quiet for longer than any time-based rule waits.
void AgeLastChange(const String& path, int seconds) {
  timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  const timespec times[2] = {{now.tv_sec - seconds, 0}, {now.tv_sec - seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Another install of the program: a program folder, a home and XDG folders of its own.
std::vector<std::string> OtherInstallEnvironment(const String& home) {
  ForceDirectories(home + "/.local/share");
  return {"HOME=" + home, "XDG_DATA_HOME=" + home + "/.local/share", "XDG_CONFIG_HOME=" + home + "/.config"};
}

// The lock a run keeps on its dated folder, tested from another process: a run that holds it writes
// there, whoever it is and however long it has been stopped; once its process is gone the folder is free.
// A look holds the folder shared while it works, so that no run takes it meanwhile, and the run waits for
// a look only as long as one takes.
TEST_F(SecondCopy, TheRunsLockOnItsFolderIsSeenByEveryCopyAndGoesWithItsProcess) {
  ASSERT_TRUE(ForceDirectories(BackupFolder()));
  std::ofstream(BackupFolder() + "/a.gdb.gbk.part", std::ios::binary) << "part of a backup";
  AgeLastChange(BackupFolder() + "/a.gdb.gbk.part", 3600);
  {
    TBackupFolderLock look;
    EXPECT_EQ(look.TakeForDeleting(BackupFolder()), TBackupFolderLock::blFree);
    EXPECT_TRUE(look.Held());
  }
  TSecondCopy holder("hold", ProgramFolder, DatabasesFolder, BackupsFolder, Root.File("other-state"),
                     Root.File("hold.log"), OtherInstallEnvironment(Root.File("other-home")));
  ASSERT_TRUE(holder.WaitStopped(120)) << holder.Output();
  StopLikeAStalledWriter(holder.Pid());
  TBackupFolderLock look;
  EXPECT_EQ(look.TakeForDeleting(BackupFolder()), TBackupFolderLock::blWritten);
  EXPECT_FALSE(look.Held());
  EXPECT_EQ(look.Writer(), holder.Pid());
  EXPECT_TRUE(BackupFolderWritten(BackupFolder()));
  EXPECT_TRUE(BackupFolderWritten(BackupFolder() + "/"));
  EXPECT_EQ(BackupFolderWrittenText(BackupFolder(), look.Writer()),
            "Резервная копия не удалена: резервирование в директорию " + BackupFolder() +
                " еще идет в работающей копии программы (процесс " + IntToStr(static_cast<int64_t>(holder.Pid())) +
                "), даже если ее файлы давно не изменялись. Удалите резервную копию, когда резервирование закончится.");
  // Looking takes nothing from the run: it holds the folder as before.
  EXPECT_TRUE(BackupFolderWritten(BackupFolder()));
  // A link to the folder is no folder of a run (a deletion removes the link alone), and nothing is no run's.
  const String link = BackupsFolder + "/ссылка";
  ASSERT_EQ(symlink(BackupFolder().c_str(), link.c_str()), 0);
  EXPECT_EQ(look.TakeForDeleting(link), TBackupFolderLock::blFree);
  EXPECT_EQ(look.TakeForDeleting(BackupsFolder + "/нет"), TBackupFolderLock::blFree);
  look.Release();
  holder.Kill();
  EXPECT_EQ(look.TakeForDeleting(BackupFolder()), TBackupFolderLock::blFree);
  EXPECT_EQ(look.Writer(), 0);

  // A run that finds its new folder looked at waits for the look to end (which ends here while the run
  // waits, after its third try)...
  TBackupFolderLock writing;
  int waits = 0;
  ScopeExit noSeams([] { FileSystemSeams() = TFileSystemSeams{}; });
  FileSystemSeams().WaitingForLock = [&](const String& path) {
    EXPECT_EQ(path, BackupFolder());
    if (++waits == 3) look.Release();
  };
  EXPECT_EQ(writing.TakeForWriting(BackupFolder()), "");
  EXPECT_EQ(waits, 3);
  FileSystemSeams().WaitingForLock = nullptr;
  EXPECT_TRUE(writing.Held());
  EXPECT_EQ(look.TakeForDeleting(BackupFolder()), TBackupFolderLock::blWritten);
  writing.Release();
  // ...but not for one that never ends, and never writes into a name that is no folder of its own.
  ASSERT_EQ(look.TakeForDeleting(BackupFolder()), TBackupFolderLock::blFree);
  EXPECT_EQ(writing.TakeForWriting(BackupFolder()),
            "Директорию резервной копии " + BackupFolder() + " держит другая программа: резервирование в нее не начато");
  EXPECT_FALSE(writing.Held());
  look.Release();
  EXPECT_NE(writing.TakeForWriting(link), "");
  EXPECT_FALSE(writing.Held());
}

// Install A backs up a database and goes quiet (its process stopped, as a stalled server or machine
// would stop it); install B, with a list, a home and a record of its own, lists the same backup. B's start
// does not name A's file as a leftover, and B's "Удалить резервную копию" refuses, however long the file
// has not changed, until A's process is gone. The server's part (the engine in A's process, or a server
// that writes the file itself) changes nothing of that.
TEST_F(SecondCopy, AnotherInstallNeverDeletesABackupWhoseRunGoesOnHoweverQuiet) {
  MakeSampleDatabase(DatabasesFolder + "/a.gdb", 200000);
  ASSERT_TRUE(CopyFile(TemplateOwnDatabase(), ProgramFolder + "/db.gdb", true));
  ForceDirectories(ProgramFolder + "/bk");
  const char* server = getenv("VORN_FB_SERVER");
  const char* password = getenv("VORN_FB_SERVER_PASSWORD");
  for (const bool remote : {false, true}) {
    SCOPED_TRACE(remote ? "the server writes the backup" : "the embedded engine writes the backup");
    if (remote && (!server || !*server)) {
      std::printf("no loopback server in this environment: the server's case is left out\n");
      continue;
    }
    ExecOwn("DELETE FROM PROJECTS");
    if (remote) {
      // The server writes the files: the folders must be open to it.
      chmod(DatabasesFolder.c_str(), 0777);
      chmod(BackupsFolder.c_str(), 0777);
      chmod((DatabasesFolder + "/a.gdb").c_str(), 0666);
      ExecOwn("INSERT INTO PROJECTS (ID, NAME, RSFOLDER, BKFOLDER, ISREMOTE, SERVERNAME, PROTOCOL, RMFOLDER, OPTIONSDB) "
              "VALUES (1, 'Склад', '" + DatabasesFolder + "', '" + BackupsFolder + "', 'T', '" + server + "', 3, '" +
              DatabasesFolder + "', 'user_name=SYSDBA' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'password=" + password + "')");
    } else {
      ExecOwn("INSERT INTO PROJECTS (ID, NAME, RSFOLDER, BKFOLDER, ISREMOTE, OPTIONSDB) VALUES (1, 'Склад', '" +
              DatabasesFolder + "', '" + BackupsFolder + "', 'F', 'user_name=SYSDBA')");
    }
    const String partial = BackupFolder() + "/a.gdb.gbk.part";
    std::vector<std::string> install = OtherInstallEnvironment(Root.File("home-a"));
    install.push_back("VORN_SECOND_COPY_PART=a.gdb.gbk.part");
    TSecondCopy a("backup", ProgramFolder, DatabasesFolder, BackupsFolder, Root.File("state-a"), Root.File("a.log"), install);
    ASSERT_TRUE(a.WaitStopped(300)) << a.Output();
    StopLikeAStalledWriter(a.Pid());
    ASSERT_TRUE(WaitUntilNoLongerWritten(partial, 120)) << "the backup file was still written two minutes after its run stopped";
    AgeLastChange(partial, 10 * 60);

    // B: this process, on a program folder and a state folder of its own.
    const String programFolder = ProgramFolder;
    DeleteFile(Root.File("другая копия") + "/db.gdb");
    ProgramFolder = OtherProgramFolder(true);
    Window.Messages.clear();
    Window.Questions.clear();
    OpenModule(false);
    EXPECT_TRUE(Window.Messages.empty()) << Window.Messages[0];
    EXPECT_TRUE(Window.Questions.empty());
    Window.Page = mpRestore;
    Module->qBackups->First();
    Window.Answers = {true};
    EXPECT_FALSE(Module->DeleteBackup());
    ASSERT_EQ(Window.Messages.size(), 1u);
    EXPECT_EQ(Window.Messages[0], BackupFolderWrittenText(BackupFolder(), a.Pid()));
    EXPECT_TRUE(PathExists(partial));
    EXPECT_EQ(OwnValue("SELECT COUNT(*) FROM BACKUPS").AsInteger(), 1);

    // A is gone: its folder is free, and what it left is deleted on the user's word.
    a.Kill();
    ASSERT_TRUE(WaitUntilNoLongerWritten(partial, 120)) << "the backup file was still written two minutes after its run ended";
    AgeLastChange(partial, 10 * 60);
    Window.Messages.clear();
    Window.Questions.clear();
    Window.Answers = {true};
    EXPECT_TRUE(Module->DeleteBackup()) << (Window.Messages.empty() ? String() : Window.Messages[0]);
    EXPECT_FALSE(PathExists(BackupFolder()));
    EXPECT_EQ(OwnValue("SELECT COUNT(*) FROM BACKUPS").AsInteger(), 0);
    Module->Free();
    Module = nullptr;
    ProgramFolder = programFolder;
    ExecOwn("DELETE FROM BACKUPS");
  }
}

// A copy of the program in a process id namespace of its own (a container of this machine) writes a backup
// and is killed while the server writes its second file. Its entry in the record shared with this copy names
// a process that cannot be looked at from here by its id, which a record once took for a writer for ever;
// but the lock the copy held while it lived (its maker's lock, and the folder's, which every writer on a
// local file system takes in the kernel's one table) says that it is gone: the backup is deleted.
TEST_F(SecondCopy, ABackupOfAKilledCopyInAnotherProcessNamespaceCanBeDeleted) {
  if (std::system("unshare --kill-child -pf true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no process id namespace can be made here";
  MakeSampleDatabase(DatabasesFolder + "/a.gdb", 300);
  MakeSampleDatabase(DatabasesFolder + "/b.gdb", 200000);
  ProjectInProgramFolder();
  const String partial = BackupFolder() + "/b.gdb.gbk.part";
  TMadeFile entry;
  {
    TSecondCopy contained("backup", ProgramFolder, DatabasesFolder, BackupsFolder, StateHome, Root.File("contained.log"),
                          {}, {"unshare", "--kill-child", "-pf"});
    ASSERT_TRUE(contained.WaitStopped(300)) << contained.Output();
    SetMadeFilesFolder(StateHome + "/vorn");
    ASSERT_TRUE(WaitRecordedAsMade(partial)) << contained.Output();
    const std::vector<TMadeFile> record = ReadMadeFiles();
    ASSERT_NE(FindMadeFile(record, partial), nullptr);
    entry = *FindMadeFile(record, partial);
    EXPECT_FALSE(MakerOfThisNamespace(entry.Maker));
    EXPECT_EQ(MakerState(entry.Maker), msRunning);
    EXPECT_TRUE(BackupFolderWritten(BackupFolder()));
    contained.Kill();
  }
  // Its process goes with the launcher; once it is gone, so are its locks.
  for (int i = 0; i < 600 && BackupFolderWritten(BackupFolder()); ++i) usleep(100 * 1000);
  ASSERT_FALSE(BackupFolderWritten(BackupFolder()));
  ASSERT_TRUE(WaitUntilNoLongerWritten(partial, 120));
  EXPECT_EQ(MakerState(entry.Maker), msGone);
  Window.Answers = {false};
  OpenModule(false);
  Window.Page = mpRestore;
  Module->qBackups->First();
  Window.Messages.clear();
  Window.Answers = {true};
  EXPECT_TRUE(Module->DeleteBackup()) << (Window.Messages.empty() ? String() : Window.Messages[0]);
  EXPECT_FALSE(PathExists(BackupFolder()));
  EXPECT_EQ(OwnValue("SELECT COUNT(*) FROM BACKUPS").AsInteger(), 0);
}

// Install A restores a database from a backup and is stopped while its engine reads the backup; install B,
// with a list, a home and a record of its own, lists the same backup and is asked to delete it: it refuses
// in Russian, saying that a restore reads it, and the backup stays whole. Once A is gone, B deletes it.
TEST_F(SecondCopy, AnotherInstallNeverDeletesABackupARestoreReads) {
  MakeSampleDatabase(DatabasesFolder + "/a.gdb", 300);
  OpenModule();
  AddLocalProject("Склад", DatabasesFolder, BackupsFolder);
  CheckFiles({"a.gdb"});
  Module->BackupDatabases(1);
  const String backup = BackupFolder() + "/a.gdb.gbk";
  ASSERT_GT(FileSize(backup), 0) << ReportText();
  const std::string bytes = FileBytes(backup);
  TSecondCopy a("restore", OtherProgramFolder(true), DatabasesFolder, BackupsFolder, Root.File("state-a"),
                Root.File("a.log"), OtherInstallEnvironment(Root.File("home-a")));
  ASSERT_TRUE(a.WaitStopped(300)) << a.Output();
  Window.Page = mpRestore;
  Module->qBackups->First();
  Window.Answers = {true};
  EXPECT_FALSE(Module->DeleteBackup());
  ASSERT_EQ(Window.Messages.size(), 1u);
  EXPECT_EQ(Window.Messages[0], "Резервная копия не удалена: из нее идет восстановление БД в другой копии программы "
                                "(процесс " + IntToStr(static_cast<int64_t>(a.Pid())) + "), она читает файл a.gdb.gbk "
                                "в директории " + BackupFolder() + ". Удалите резервную копию, когда восстановление "
                                "закончится.");
  EXPECT_TRUE(FileBytes(backup) == bytes);
  EXPECT_EQ(OwnValue("SELECT COUNT(*) FROM BACKUPS").AsInteger(), 1);
  a.Kill();
  Window.Messages.clear();
  Window.Answers = {true};
  EXPECT_TRUE(Module->DeleteBackup()) << (Window.Messages.empty() ? String() : Window.Messages[0]);
  EXPECT_FALSE(PathExists(BackupFolder()));
  EXPECT_EQ(OwnValue("SELECT COUNT(*) FROM BACKUPS").AsInteger(), 0);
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

// A restore of a database in a folder named outside UTF-8, in a copy of the program killed once the server
// had made the restored database under a hidden name of the UTF-8 folder above and the program had taken
// it in (its record holds the file as made, under that name and under the restore's own name beside the
// database, which the program linked). Then the restore's own name goes first: the user deletes it, as
// the start's box says one may. The hidden name is then the restored file's last: a restored copy of a
// backup that never took the database's place, which the record holds as the server's file of that
// restore.
class KilledRestoreAboveOutsideUtf8 : public SecondCopy {
protected:
  void SetUp() override {
    SecondCopy::SetUp();
    Dbs = DatabasesFolder + "/базы \xCF\xE0";
    Db = Dbs + "/a.gdb";
    Work = Db + ".restoring";
    ASSERT_TRUE(ForceDirectories(Dbs));
    // Made where the engine takes the path, then moved.
    MakeSampleDatabase(DatabasesFolder + "/made.gdb", 300);
    ASSERT_EQ(::rename((DatabasesFolder + "/made.gdb").c_str(), Db.c_str()), 0);
    OpenModule();
    AddLocalProject("Склад", NameText(Dbs), BackupsFolder);
    CheckFiles({"a.gdb"});
    Module->BackupDatabases(1);
    ASSERT_GT(FileSize(BackupFolder() + "/a.gdb.gbk"), 0) << ReportText();
    // The other copy: a program folder of its own with the same project and backup.
    const String folder = Root.File("другая копия");
    ASSERT_TRUE(ForceDirectories(folder + "/bk"));
    ASSERT_TRUE(CopyFile(TemplateOwnDatabase(), folder + "/db.gdb", true));
    ExecOnDatabase(folder + "/db.gdb",
                   "INSERT INTO PROJECTS (ID, NAME, RSFOLDER, BKFOLDER, ISREMOTE, OPTIONSDB) VALUES (1, 'Склад', '" +
                       NameText(Dbs) + "', '" + BackupsFolder + "', 'F', 'user_name=SYSDBA')",
                   1);
    ExecOnDatabase(folder + "/db.gdb", "INSERT INTO BACKUPS (ID, BKDATE, IDPROJECT) VALUES (1, '2026-12-11 06:00:00', 1)", 1);
    {
      TSecondCopy killed("restore", folder, Dbs, BackupsFolder, StateHome, Root.File("killed.log"));
      ASSERT_TRUE(killed.WaitStopped(300)) << killed.Output();
      for (const TMadeFile& f : ReadMadeFiles())
        if (f.Kind == mfEngineName && IsRestoreEngineName(ExtractFileName(f.Path), "a.gdb")) {
          EXPECT_TRUE(Hidden.empty()) << Hidden;
          Hidden = f.Path;
          EXPECT_EQ(f.Of, Db);
          EXPECT_EQ(f.Maker.Pid, killed.Pid());
          EXPECT_TRUE(f.Made());
        }
      ASSERT_FALSE(Hidden.empty()) << killed.Output();
      EXPECT_EQ(ExtractFileDir(Hidden), DatabasesFolder);
      const std::vector<TMadeFile> record = ReadMadeFiles();
      const TMadeFile* work = FindMadeFile(record, Work);
      ASSERT_TRUE(work && work->Made()) << killed.Output();
      ASSERT_TRUE(IdentityOfPath(Hidden) == IdentityOfPath(Work));
      killed.Kill();
    }
    ASSERT_EQ(::unlink(Work.c_str()), 0);
    struct stat st {};
    ASSERT_EQ(::lstat(Hidden.c_str(), &st), 0);
    ASSERT_EQ(st.st_nlink, 1u);
  }
  void Restart(std::initializer_list<bool> answers) {
    Module->Free();
    Module = nullptr;
    Window.Messages.clear();
    Window.Questions.clear();
    Window.Answers = answers;
    Lines->Clear();
    OpenModule(false);
  }
  String Dbs, Db, Work, Hidden;
};

// The start names the hidden name as the restored database that never took the database's place, which
// can go, and offers it with the restore's other files; "Да" removes it with them.
TEST_F(KilledRestoreAboveOutsideUtf8, TheStartRemovesTheHiddenNameOnDa) {
  Restart({true});
  ASSERT_EQ(Window.Questions.size(), 1u) << ReportText();
  // The whole line, as the box shows it: a line past the box's length (a long temp folder makes the paths
  // long) keeps its start and its end.
  const String line = Hidden + " — временное имя, под которым сервер БД создавал восстановленную БД " + NameText(Db) +
                      " (путь к директории БД не в кодировке UTF-8), а восстановление было прервано; других имен у "
                      "этого файла нет: это восстановленная БД, которая не заняла место файла БД " + NameText(Db) +
                      ", файл БД ею не изменен: этот файл можно удалить (программа удалит его сама при следующей "
                      "работе с этой БД); программа удалит его, если вы согласитесь";
  EXPECT_NE(Window.Questions[0].find(BoundedLines({line}, 1, 600)), String::npos) << Window.Questions[0];
  EXPECT_EQ(Window.Questions[0].find("не удаляйте его, не проверив"), String::npos) << Window.Questions[0];
  EXPECT_FALSE(PathExists(Hidden));
  EXPECT_TRUE(ReportHas("Удален файл прерванного восстановления : " + Hidden)) << ReportText();
  EXPECT_EQ(FindMadeFile(ReadMadeFiles(), Hidden), nullptr);
  // Nothing of the restore is left: the next start names nothing.
  Restart({});
  EXPECT_TRUE(Window.Questions.empty()) << Window.Questions[0];
  EXPECT_TRUE(Window.Messages.empty()) << Window.Messages[0];
}

// Refused at the start, the hidden name goes with the next run on the database: a whole restore takes it
// away first, and says so.
TEST_F(KilledRestoreAboveOutsideUtf8, TheNextRestoreOfTheDatabaseRemovesTheHiddenName) {
  Restart({false});
  ASSERT_EQ(Window.Questions.size(), 1u) << ReportText();
  ASSERT_TRUE(PathExists(Hidden));
  Window.Page = mpRestore;
  Module->qBackups->First();
  CheckFiles({"a.gdb.gbk"});
  Lines->Clear();
  Module->RestoreDatabases();
  EXPECT_TRUE(ReportHas("Удалено временное имя восстановленной БД, оставшееся от прерванного восстановления : " + Hidden))
      << ReportText();
  EXPECT_TRUE(ReportHas("Восстановление успешно завершено!")) << ReportText();
  EXPECT_FALSE(PathExists(Hidden));
  for (const auto& e : std::filesystem::directory_iterator(DatabasesFolder))
    EXPECT_NE(e.path().filename().string().rfind(".vorn-", 0), 0u) << e.path();
  // The engine takes no path outside UTF-8: counted through a link in the folder above.
  const String count = DatabasesFolder + "/count.gdb";
  ASSERT_EQ(::link(Db.c_str(), count.c_str()), 0);
  EXPECT_EQ(CountSampleRows(count), 300);
  ::unlink(count.c_str());
}

// A backup in a copy of the program in a process id namespace of its own (a container of this machine, where
// it is process 1), killed while it holds the hidden second name of a database named in CP1251: the name
// (".vorn-1-…") holds a process id that means nothing here, and process 1 of this namespace always runs.
// While the copy lives, its lock says so and nothing of it is named; once it is gone, the next start here
// names the second name as the program's, and the next run on the database takes it away.
TEST_F(SecondCopy, ASecondNameACopyInAnotherProcessNamespaceHeldIsNamedOnceItIsGoneAndTakenAway) {
  if (std::system("unshare --kill-child -pf true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no process id namespace can be made here";
  const String name = "\xD1\xEA\xEB\xE0\xE4.gdb";  // "Склад" in CP1251
  const String db = DatabasesFolder + "/" + name;
  // Large enough that the server writes it for a while.
  MakeSampleDatabase(DatabasesFolder + "/made.gdb", 200000);
  ASSERT_EQ(::rename((DatabasesFolder + "/made.gdb").c_str(), db.c_str()), 0);
  ProjectInProgramFolder();
  const String partial = PartialBackupFile(BackupFolder() + "/" + name + ".gbk");
  setenv("VORN_SECOND_COPY_PARTIAL", partial.c_str(), 1);
  ScopeExit unset([] { unsetenv("VORN_SECOND_COPY_PARTIAL"); });
  String alias;
  TMakerStamp maker;
  {
    TSecondCopy contained("backup", ProgramFolder, DatabasesFolder, BackupsFolder, StateHome, Root.File("contained.log"),
                          {}, {"unshare", "--kill-child", "-pf"});
    ASSERT_TRUE(contained.WaitStopped(300)) << contained.Output();
    SetMadeFilesFolder(StateHome + "/vorn");
    ASSERT_TRUE(WaitRecordedAsMade(partial)) << contained.Output();
    for (const TMadeFile& f : ReadMadeFiles())
      if (f.Kind == mfEngineName) {
        alias = f.Path;
        maker = f.Maker;
      }
    ASSERT_FALSE(alias.empty());
    EXPECT_EQ(ExtractFileName(alias).rfind(".vorn-1-", 0), 0u) << alias;
    EXPECT_FALSE(MakerOfThisNamespace(maker));
    EXPECT_EQ(MakerState(maker), msRunning);
    // A look in the folder while it lives takes nothing of it.
    RemoveLeftEngineNames(DatabasesFolder);
    EXPECT_TRUE(PathExists(alias));
    contained.Kill();
  }
  // Its process goes with the launcher.
  for (int i = 0; i < 600 && MakerState(maker) != msGone; ++i) usleep(100 * 1000);
  ASSERT_EQ(MakerState(maker), msGone);
  ASSERT_TRUE(PathExists(alias));
  Window.Answers = {false};
  OpenModule(false);
  ASSERT_EQ(Window.Messages.size(), 1u);
  EXPECT_NE(Window.Messages[0].find(alias + " — второе имя файла БД " + NameText(db) + ", которое программа давала ему для "
                                    "сервера БД, а ее работа была прервана: БД не изменена, это имя можно удалить "
                                    "(программа удалит его сама при следующей работе с этой БД)"),
            String::npos)
      << Window.Messages[0];
  Module->qProjects->First();
  Module->FillFileList(DatabasesFolder, "*.gdb");
  Lines->Clear();
  Module->ValidateDatabases(0);
  EXPECT_TRUE(ReportHas("Проверка завершена!")) << ReportText();
  EXPECT_TRUE(ReportHas("Удалено временное второе имя файла БД, оставшееся от прерванной работы программы : " + alias))
      << ReportText();
  EXPECT_FALSE(PathExists(alias));
  for (const TMadeFile& f : ReadMadeFiles()) EXPECT_NE(f.Kind, mfEngineName) << f.Path;
}

}  // namespace
}  // namespace apptest

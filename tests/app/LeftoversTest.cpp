// What killed runs of the program leave, and what it says and does of them: a second name a killed backup
// held goes with the next run on its database (a restore, a backup, a validation), whatever became of the
// database since, as the start-up promises; a damaged record never makes the program take a file that is
// not a second name of its own; an entry of a copy in another process id namespace or of a boot that has
// ended does not hold a backup for ever; what a restore cut off early left is said as far as it is known
// and removed on the user's word; and a backup that a restore reads is not deleted.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "AppSupport.h"
#include "MutationLoop.h"
#include "ScratchFolder.h"
#include "app/backupLock.h"
#include "app/fileNames.h"
#include "app/madeFiles.h"
#include "app/mainPaths.h"
#include "rtl/Files.h"
#include "rtl/ScopeExit.h"
#include "rtl/SysUtils.h"

namespace apptest {
namespace leftovers {

const String kCp1251 = "\xD1\xEA\xEB\xE0\xE4.gdb";  // "Склад" in CP1251
const char* const kStamp = "11-12-2026-06-00-00";

// The names of a folder that have the form of the program's second names.
std::vector<String> HiddenNames(const String& folder) {
  std::vector<String> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().filename().string().rfind(".vorn-", 0) == 0) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The rows of a database whose name the engine does not take, through a second name that it does.
int64_t RowsThroughLink(const String& path) {
  const String link = ExtractFileDir(path) + "/count-through.gdb";
  ::unlink(link.c_str());
  if (::link(path.c_str(), link.c_str()) != 0) return -1;
  const int64_t rows = CountSampleRows(link);
  ::unlink(link.c_str());
  return rows;
}

// A maker that is gone, as MakersGone leaves it: a process id no process has, of this boot.
TMakerStamp GoneMaker() { return TMakerStamp{0x7FFFFFF0, 1, ThisProcessStamp().Boot}; }

void WriteRecord(const std::vector<TMadeFile>& files) {
  std::ofstream(JoinPath(MadeFilesFolder(), "made-files"), std::ios::binary | std::ios::trunc) << EncodeMadeFiles(files);
}

// A second name's entry as the program writes it: the process id the name holds is its maker's.
TMadeFile SecondNameEntry(const String& path, const String& of, const TMakerStamp& maker) {
  TMadeFile f;
  f.Kind = mfEngineName;
  f.Path = path;
  f.Of = of;
  f.Maker = maker;
  if (const pid_t pid = EngineNamePid(ExtractFileName(path)); pid > 0) f.Maker.Pid = pid;
  f.Identity = IdentityOfPath(path);
  return f;
}

// ---- a second name a killed backup held, and the next run on its database ---------------------------------

// The database under its name in CP1251, a project on it, and a backup of it.
class SecondNameLeft : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    Db = DatabasesFolder + "/" + kCp1251;
    MakeSampleDatabase(DatabasesFolder + "/made.gdb", 300);
    ASSERT_EQ(::rename((DatabasesFolder + "/made.gdb").c_str(), Db.c_str()), 0);
    OpenModule();
    AddLocalProject("Склад", DatabasesFolder, BackupsFolder);
    CheckFiles({kCp1251.c_str()});
    Module->BackupDatabases(1);
    ASSERT_TRUE(ReportHas("Резервирование успешно завершено!")) << ReportText();
  }
  // The second name a backup killed while it held it leaves: recorded before it was made, its identity
  // after, its maker gone.
  String LeaveSecondName(int n) {
    const String alias = DatabasesFolder + "/.vorn-999999999-" + std::to_string(n) + ".gdb";
    EXPECT_TRUE(RecordMadeFile(mfEngineName, alias, Db));
    EXPECT_EQ(::link(Db.c_str(), alias.c_str()), 0);
    // Its maker is the process the name holds.
    MakersGone();
    EXPECT_TRUE(ConfirmMadeFile(alias, IdentityOfPath(alias)));
    return alias;
  }
  // The program started anew, as the user does.
  void Restart() {
    Module->Free();
    Module = nullptr;
    Window.Messages.clear();
    Window.Questions.clear();
    Lines->Clear();
    OpenModule(false);
  }
  void Run(const String& kind) {
    Lines->Clear();
    if (kind == "restore") {
      Window.Page = mpRestore;
      Module->qBackups->First();
      CheckFiles({(kCp1251 + ".gbk").c_str()});
      Module->RestoreDatabases();
      EXPECT_TRUE(ReportHas("Восстановление успешно завершено!")) << ReportText();
    } else {
      Window.Page = mpBackup;
      Module->qProjects->First();
      Module->FillFileList(DatabasesFolder, "*.gdb");
      if (kind == "backup") {
        Clock.Advance(60 * 1000);
        Module->BackupDatabases(0);
        EXPECT_TRUE(ReportHas("Резервирование успешно завершено!")) << ReportText();
      } else {
        Module->ValidateDatabases(0);
        EXPECT_TRUE(ReportHas("Проверка завершена!")) << ReportText();
      }
    }
  }
  String Db;  // named once the case's folders are
};

// The restore of the database is the next run on it: the second name goes before the restore touches the
// database, and is never a third name of the database's earlier file beside its side copy.
TEST_F(SecondNameLeft, TheNextRestoreOfItsDatabaseTakesItAway) {
  const String alias = LeaveSecondName(1);
  Restart();
  ASSERT_EQ(Window.Messages.size(), 1u);
  EXPECT_NE(Window.Messages[0].find(alias + " — второе имя файла БД " + NameText(Db) + ", которое программа давала ему для "
                                    "сервера БД, а ее работа была прервана: БД не изменена, это имя можно удалить "
                                    "(программа удалит его сама при следующей работе с этой БД)"),
            String::npos)
      << Window.Messages[0];
  const TFileIdentity before = IdentityOfPath(Db);
  Run("restore");
  EXPECT_TRUE(ReportHas("Удалено временное второе имя файла БД, оставшееся от прерванной работы программы : " + alias))
      << ReportText();
  EXPECT_FALSE(PathExists(alias));
  EXPECT_TRUE(HiddenNames(DatabasesFolder).empty());
  // The database's earlier file is its side copy alone, with one name.
  EXPECT_TRUE(IdentityOfPath(Db + "~") == before);
  struct stat st {};
  ASSERT_EQ(::lstat((Db + "~").c_str(), &st), 0);
  EXPECT_EQ(st.st_nlink, 1u);
  for (const TMadeFile& f : ReadMadeFiles()) EXPECT_NE(f.Kind, mfEngineName) << f.Path;
  Restart();
  EXPECT_TRUE(Window.Messages.empty()) << Window.Messages[0];
}

// A second name that an earlier restore left as a third name of the database's earlier file (what a
// version before did): the start-up promises its removal, and the next run of any kind keeps the promise;
// the earlier file stays under its side copy's name, the database as it is.
TEST_F(SecondNameLeft, AnyNextRunOnItsDatabaseTakesAwayANameItsSideCopyKeeps) {
  for (const char* kind : {"backup", "validation", "restore"}) {
    SCOPED_TRACE(kind);
    ::unlink((Db + "~").c_str());
    const String alias = LeaveSecondName(1);
    // A restore replaced the database since: its earlier file is the side copy.
    ASSERT_EQ(::rename(Db.c_str(), (Db + "~").c_str()), 0);
    ASSERT_TRUE(CopyFile(Db + "~", Db, true));
    const TFileIdentity earlier = IdentityOfPath(Db + "~");
    ASSERT_TRUE(IdentityOfPath(alias) == earlier);
    Restart();
    ASSERT_EQ(Window.Messages.size(), 1u);
    EXPECT_NE(Window.Messages[0].find(alias + " — второе имя прежнего файла БД " + NameText(Db) + ", которое программа "
                                      "давала ему для сервера БД, а ее работа была прервана; это тот же файл, что и копия " +
                                      NameText(Db + "~") + ": это имя можно удалить, прежнее состояние БД хранит " +
                                      NameText(Db + "~") + " (программа удалит его сама при следующей работе с этой БД)"),
              String::npos)
        << Window.Messages[0];
    Run(kind);
    EXPECT_TRUE(ReportHas("Удалено временное второе имя файла БД, оставшееся от прерванной работы программы : " + alias))
        << ReportText();
    EXPECT_FALSE(PathExists(alias));
    EXPECT_TRUE(HiddenNames(DatabasesFolder).empty());
    if (String(kind) != "restore") {
      EXPECT_TRUE(IdentityOfPath(Db + "~") == earlier);
    }
    EXPECT_EQ(RowsThroughLink(Db + "~"), 300);
    Restart();
    EXPECT_TRUE(Window.Messages.empty()) << Window.Messages[0];
  }
}

// ---- a damaged record ------------------------------------------------------------------------------------

class DamagedRecord : public ::testing::Test {
protected:
  void SetUp() override {
    SetMadeFilesFolder(Record.Path());
    std::ofstream(Db, std::ios::binary) << "the database";
  }
  void TearDown() override { SetMadeFilesFolder(String()); }
  scratch::Folder Dir{"vorn-app-damaged"};
  scratch::Folder Outside{"vorn-app-damaged-outside"};
  scratch::Folder Record{"vorn-app-damaged-record"};
  const String Db = Dir.File("\xF1\xEA\xEB\xE0\xE4.gdb");
};

// Entries that a damaged record (or one written by hand) holds of files that are no second names of the
// program's own: the user's notes (a hard link to the database), the database's own name, the second name
// of a copy that runs (its process id in the name; the record's stamp of it says otherwise), a name made
// for a database of another folder, a name made for a database whose own name the engine takes, and the
// last name of a database's earlier file. None of them is removed, by the folder's look or by a run on the
// database, nor called deletable; the one second name of a run that is over goes. (The entries of the notes
// and of the database's own name, whose names hold no process id, are not read as the program's at all.)
TEST_F(DamagedRecord, NothingButARecordedSecondNameOfTheProgramsOwnFormIsTaken) {
  const pid_t running = fork();
  ASSERT_GE(running, 0);
  if (running == 0) {
    for (;;) pause();
  }
  bool ended = false;
  auto endChild = [&] {
    if (ended) return;
    ended = true;
    kill(running, SIGKILL);
    waitpid(running, nullptr, 0);
  };
  ScopeExit endAtLast(endChild);
  const String notes = Dir.File("notes.txt"), plain = Dir.File("plain.gdb"), legit = Dir.File(".vorn-999999999-1.gdb");
  const String runningName = Dir.File(".vorn-" + IntToStr(static_cast<int64_t>(running)) + "-1.gdb");
  const String ownName = Dir.File(".vorn-" + IntToStr(static_cast<int64_t>(getpid())) + "-7.gdb");
  const String elsewhere = Dir.File(".vorn-999999999-2.gdb"), forPlain = Dir.File(".vorn-999999999-3.gdb");
  const String last = Dir.File(".vorn-999999999-4.gdb"), other = Dir.File("\xC1\xEE.gdb");
  for (const String& name : {notes, plain, legit, runningName, ownName, elsewhere, forPlain})
    ASSERT_EQ(::link(Db.c_str(), name.c_str()), 0) << name;
  std::ofstream(Outside.File(ExtractFileName(Db)), std::ios::binary) << "another folder's database";
  // A database replaced since, with no side copy: the name is its earlier file's last.
  std::ofstream(other, std::ios::binary) << "the earlier database";
  ASSERT_EQ(::link(other.c_str(), last.c_str()), 0);
  ::unlink(other.c_str());
  std::ofstream(other, std::ios::binary) << "the restored database";
  const TMakerStamp gone = GoneMaker();
  TMakerStamp stale = ThisProcessStamp();  // the running copy as the damaged record tells it: started otherwise
  stale.Pid = running;
  stale.Start = 1;
  WriteRecord({SecondNameEntry(notes, Db, gone), SecondNameEntry(Db, Db, gone), SecondNameEntry(runningName, Db, stale),
               SecondNameEntry(ownName, Db, gone), SecondNameEntry(elsewhere, Outside.File(ExtractFileName(Db)), gone),
               SecondNameEntry(forPlain, plain, gone), SecondNameEntry(last, other, gone), SecondNameEntry(legit, Db, gone)});
  ASSERT_EQ(ReadMadeFiles().size(), 6u);

  // The start names only the second name that can go (and the last name, which must stay), never the others
  // as deletable.
  for (const TUnfinishedRestoreFile& f : UnfinishedRestoreLeftovers(Dir.Path())) {
    SCOPED_TRACE(f.Path);
    EXPECT_TRUE(f.Path == legit || f.Path == last) << f.Meaning;
    EXPECT_EQ(f.Deletable, f.Path == legit) << f.Meaning;
  }
  RemoveLeftEngineNames(Dir.Path());
  EXPECT_TRUE(RemoveLeftEngineNamesOf(Db).empty());
  EXPECT_TRUE(RemoveLeftEngineNamesOf(other).empty());
  for (const String& name : {notes, plain, runningName, ownName, elsewhere, forPlain, Db}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(FileBytes(name), "the database");
  }
  EXPECT_EQ(FileBytes(last), "the earlier database");
  EXPECT_FALSE(PathExists(legit));
  const std::vector<TMadeFile> record = ReadMadeFiles();
  EXPECT_EQ(record.size(), 5u);
  EXPECT_EQ(FindMadeFile(record, legit), nullptr);
  // Once the copy that runs is gone, its name is a leftover like any other.
  endChild();
  EXPECT_EQ(RemoveLeftEngineNamesOf(Db), std::vector<String>{runningName});
}

// ---- makers that cannot be looked at from here ---------------------------------------------------------

TEST(MakerStates, AProcessOfABootThatHasEndedIsGoneWhateverNamespaceItRanIn) {
  const TMakerStamp self = ThisProcessStamp();
  EXPECT_NE(self.Machine, 0u);
  EXPECT_NE(self.Machine, self.Host);
  const uint64_t endedBoot = self.Boot ^ 0x5A5A5A5AULL, otherNamespace = self.Host ^ 0x0F0F0F0FULL;
  const struct Case {
    const char* name;
    TMakerStamp stamp;
    TMakerState state;
  } cases[] = {
      {"this process", self, msRunning},
      {"a process of this namespace that ended", {0x7FFFFFF0, 1, self.Boot, self.Host, self.Machine}, msGone},
      {"a process of this namespace in a boot that ended", {self.Pid, self.Start, endedBoot, self.Host, self.Machine}, msGone},
      {"another namespace of this boot", {3999999, 77, self.Boot, otherNamespace, self.Machine}, msUnknown},
      {"another namespace of this machine in a boot that ended", {3999999, 77, endedBoot, otherNamespace, self.Machine}, msGone},
      {"another machine", {3999999, 77, endedBoot, otherNamespace, self.Machine ^ 1}, msUnknown},
      {"another namespace, recorded by the form before (no machine)", {3999999, 77, endedBoot, otherNamespace, 0}, msUnknown},
      {"recorded by the oldest form (no host), a boot that ended", {self.Pid, self.Start, endedBoot, 0, 0}, msGone},
      {"no process id", {0, 1, self.Boot, self.Host, self.Machine}, msGone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MakerState(c.stamp), c.state);
    EXPECT_EQ(MakerAlive(c.stamp), c.state != msGone);
  }
}

// The form of the record before this one (no makers' machines) still reads, every entry as it was; the
// first change writes the form of now, which reads back what it wrote; damaged bytes of either form are
// refused in bounded time and memory.
TEST(MakerStates, TheRecordOfTheFormBeforeStillReadsAndTheMachineReadsBack) {
  std::vector<TMadeFile> files(2);
  files[0].Kind = mfPartialBackup;
  files[0].Path = "/архив/11-12-2026-06-00-00/a.gdb.gbk.part";
  files[0].Maker = TMakerStamp{3999999, 77, 0x1111, 0x2222, 0x3333};
  files[0].Identity = TFileIdentity{5, 6};
  files[1].Kind = mfEngineName;
  files[1].Path = "/базы/.vorn-3999999-1.gdb";
  files[1].Of = "/базы/\xC1.gdb";
  files[1].Maker = files[0].Maker;
  // The form before: the host after the boot, no machine.
  std::string before("VORNMF2\n");
  auto put = [&](uint64_t v, int n) {
    for (int i = 0; i < n; ++i) before += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  put(files.size(), 4);
  for (const TMadeFile& f : files) {
    put(f.Kind, 1);
    put(static_cast<uint32_t>(f.Maker.Pid), 4);
    put(f.Maker.Start, 8);
    put(f.Maker.Boot, 8);
    put(f.Maker.Host, 8);
    put(f.Identity.Device, 8);
    put(f.Identity.Inode, 8);
    put(f.Restored.Device, 8);
    put(f.Restored.Inode, 8);
    put(f.Path.size(), 4);
    before += f.Path;
    put(f.Of.size(), 4);
    before += f.Of;
  }
  bool olderForm = true;
  const std::vector<TMadeFile> read = DecodeMadeFiles(before, &olderForm);
  EXPECT_FALSE(olderForm);  // it knew second names
  ASSERT_EQ(read.size(), 2u);
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(read[i].Path, files[i].Path);
    EXPECT_EQ(read[i].Of, files[i].Of);
    EXPECT_EQ(read[i].Maker.Host, 0x2222u);
    EXPECT_EQ(read[i].Maker.Machine, 0u);
    EXPECT_TRUE(read[i].Identity == files[i].Identity);
  }
  const std::string now = EncodeMadeFiles(files);
  EXPECT_EQ(now.substr(0, 8), "VORNMF3\n");
  const std::vector<TMadeFile> back = DecodeMadeFiles(now);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_TRUE(back[0].Maker == files[0].Maker);
  EXPECT_EQ(back[1].Of, files[1].Of);
  // The form before with a count its entries cannot hold is refused before anything is reserved.
  std::string counted = before;
  counted[8] = 3;
  EXPECT_THROW(DecodeMadeFiles(counted), Exception);
  mutation::Run(before, [](const std::string& input) { DecodeMadeFiles(input); });
  mutation::Run(now, [](const std::string& input) { DecodeMadeFiles(input); });
}

// ---- a backup file that a copy of another namespace or machine wrote ----------------------------------------

// A backup of the program's list whose folder holds a file that the record says a copy in another process
// id namespace (a container) writes: "процесс 3999999", which cannot be looked at from here.
class ForeignWriter : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    Part = Folder() + "/b.gdb.gbk.part";
    MakeSampleDatabase(DatabasesFolder + "/a.gdb", 100);
    OpenModule();
    AddLocalProject("Склад", DatabasesFolder, BackupsFolder);
    CheckFiles({"a.gdb"});
    Module->BackupDatabases(1);
    ASSERT_TRUE(ReportHas("Резервирование успешно завершено!")) << ReportText();
    Window.Page = mpRestore;
    Module->qBackups->First();
  }
  void TearDown() override {
    FileSystemSeams() = TFileSystemSeams{};
    AppTest::TearDown();
  }
  // The file under its temporary name, recorded as such a copy records it.
  void Written(const TMakerStamp& maker) {
    std::ofstream(Part, std::ios::binary) << "part of a backup";
    AgeLastChange(Part);
    TMadeFile f;
    f.Kind = mfPartialBackup;
    f.Path = Part;
    f.Maker = maker;
    f.Identity = IdentityOfPath(Part);
    WriteRecord({f});
  }
  static void AgeLastChange(const String& path) {
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    const timespec times[2] = {{now.tv_sec - 3600, 0}, {now.tv_sec - 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
  TMakerStamp OtherNamespace() const {
    TMakerStamp maker = ThisProcessStamp();
    maker.Pid = 3999999;
    maker.Start = 77;
    maker.Host ^= 0x0F0F0F0FULL;
    return maker;
  }
  String Folder() const { return BackupsFolder + "/" + kStamp; }
  String LastMessage() const { return Window.Messages.empty() ? String() : Window.Messages.back(); }
  String Part;  // named once the case's folders are
};

// On a local file system every writer takes the folder's lock in the kernel's one table, whatever
// namespace it runs in: while the folder is free, nobody writes, and the backup is deleted.
TEST_F(ForeignWriter, OnALocalFileSystemTheFoldersLockIsTheAuthority) {
  Written(OtherNamespace());
  ASSERT_TRUE(MakerAlive(ReadMadeFiles()[0].Maker));
  ASSERT_TRUE(FolderLocksShared(Folder()));
  EXPECT_EQ(BackupStillWritten(Folder()), "");
  Window.Answers = {true};
  EXPECT_TRUE(Module->DeleteBackup()) << (Window.Messages.empty() ? String() : Window.Messages[0]);
  EXPECT_FALSE(PathExists(Folder()));
  EXPECT_EQ(OwnValue("SELECT COUNT(*) FROM BACKUPS").AsInteger(), 0);
  // Its file gone, the entry goes with the next change of the record.
  ASSERT_TRUE(RecordMadeFile(mfSideCopy, DatabasesFolder + "/a.gdb~.1.1"));
  EXPECT_EQ(FindMadeFile(ReadMadeFiles(), Part), nullptr);
}

// Where a client may keep its locks to itself (a network share used by installs on two machines), such a
// writer holds the backup while its file is there, and the refusal says how to end that once the writer
// is known to be gone; an entry of this machine from a boot that has ended holds nothing.
TEST_F(ForeignWriter, OnANetworkShareItHoldsTheBackupWhileItsFileIsThereAndTheUserIsToldHowToEndThat) {
  FileSystemSeams().FolderLocksPerClient = true;
  ASSERT_FALSE(FolderLocksShared(Folder()));
  Written(OtherNamespace());
  const String refusal =
      "Резервная копия не удалена: в директории " + Folder() + " еще записывается файл b.gdb.gbk.part (резервирование "
      "идет в копии программы на другом компьютере или в другом контейнере, процесс 3999999 там; работает ли она, "
      "отсюда не видно, а блокировки этой директории ее не показывают). Удалите резервную копию, когда резервирование "
      "закончится. Если оно уже не идет (та копия программы закрыта или остановлена, или ее компьютер выключен), "
      "удалите файл b.gdb.gbk.part сами: после этого резервную копию можно будет удалить.";
  EXPECT_EQ(BackupStillWritten(Folder()), refusal);
  Window.Answers = {true};
  EXPECT_FALSE(Module->DeleteBackup());
  ASSERT_EQ(Window.Messages.size(), 1u);
  EXPECT_EQ(Window.Messages[0], refusal);
  EXPECT_TRUE(PathExists(Part));
  // The user deletes the file, as told: the backup goes.
  ASSERT_EQ(::unlink(Part.c_str()), 0);
  Window.Answers = {true};
  EXPECT_TRUE(Module->DeleteBackup()) << LastMessage();
  EXPECT_FALSE(PathExists(Folder()));

  // A copy of another namespace of this machine, in a boot that has ended: gone with its boot.
  Clock.Advance(60 * 1000);
  Window.Page = mpBackup;
  Module->qProjects->First();
  Module->FillFileList(DatabasesFolder, "*.gdb");
  CheckFiles({"a.gdb"});
  Module->BackupDatabases(1);
  Window.Page = mpRestore;
  Module->qBackups->First();
  const String folder = BackupsFolder + "/11-12-2026-06-01-00";
  TMakerStamp ended = OtherNamespace();
  ended.Boot ^= 0x5A5A5A5AULL;
  std::ofstream(folder + "/b.gdb.gbk.part", std::ios::binary) << "part of a backup";
  TMadeFile f;
  f.Kind = mfPartialBackup;
  f.Path = folder + "/b.gdb.gbk.part";
  f.Maker = ended;
  f.Identity = IdentityOfPath(f.Path);
  WriteRecord({f});
  EXPECT_EQ(BackupStillWritten(folder), "");
  Window.Answers = {true};
  EXPECT_TRUE(Module->DeleteBackup()) << LastMessage();
  EXPECT_FALSE(PathExists(folder));
}

// ---- a backup that a restore reads ------------------------------------------------------------------------

// The locks themselves, two holders in one process as in two: a restore that reads a backup file keeps every
// deleter off the backup, and a deleter that deletes keeps a restore from starting on it.
TEST(BackupReaders, ARestoreAndADeletionOfOneBackupKeepEachOtherOff) {
  scratch::Folder root("vorn-app-readers");
  ScopeExit noSeams([] { FileSystemSeams() = TFileSystemSeams{}; });
  const String folder = root.File(kStamp), file = folder + "/a.gdb.gbk";
  ASSERT_TRUE(ForceDirectories(folder));
  std::ofstream(file, std::ios::binary) << "a backup";
  std::ofstream(folder + "/b.gdb.gbk", std::ios::binary) << "another backup";
  {
    TBackupFileRead reading, second;
    ASSERT_EQ(reading.Take(file), "");
    EXPECT_TRUE(reading.Held());
    // Two restores read one backup at once.
    ASSERT_EQ(second.Take(file), "");
    TBackupFolderLock look;
    ASSERT_EQ(look.TakeForDeleting(folder), TBackupFolderLock::blFree);
    EXPECT_EQ(look.TakeFilesFromReaders(folder),
              "Резервная копия не удалена: из нее идет восстановление БД в другой копии программы (процесс " +
                  IntToStr(static_cast<int64_t>(getpid())) + "), она читает файл a.gdb.gbk в директории " + folder +
                  ". Удалите резервную копию, когда восстановление закончится.");
    reading.Release();
    EXPECT_NE(look.TakeFilesFromReaders(folder), "");
    second.Release();
    EXPECT_EQ(look.TakeFilesFromReaders(folder), "");
    // The deleter holds the files: a restore waits a moment for a deleter that gives up (here while the
    // restore waits for it)...
    TBackupFileRead waiting;
    int waits = 0;
    FileSystemSeams().WaitingForLock = [&](const String& path) {
      EXPECT_EQ(path, file);
      if (++waits == 2) look.Release();
    };
    EXPECT_EQ(waiting.Take(file), "");
    EXPECT_EQ(waits, 2);
    EXPECT_TRUE(waiting.Held());
    FileSystemSeams().WaitingForLock = nullptr;
  }
  // ...and does not start on a backup that is deleted.
  TBackupFolderLock look;
  ASSERT_EQ(look.TakeFilesFromReaders(folder), "");
  TBackupFileRead late;
  EXPECT_EQ(late.Take(file), "Резервную копию удаляет другая копия программы: восстановление из файла архива " + file +
                                 " не начато");
  // (The deletion deletes while the restore waits for it.)
  int deletions = 0;
  FileSystemSeams().WaitingForLock = [&](const String&) {
    if (++deletions > 1) return;
    String message;
    EXPECT_TRUE(DeleteFolderTree(folder, message)) << message;
    look.Release();
  };
  EXPECT_EQ(late.Take(file), "Файл архива " + file + " удален или заменен другой программой: восстановление из него не начато");
  EXPECT_EQ(deletions, 1);
  EXPECT_FALSE(late.Held());
}

// A backup file removed or replaced by hand while the restore reads it (nothing of the program's holds
// it then): the restore fails with the reason in Russian, and the database is not touched.
TEST_F(ForeignWriter, ABackupFileReplacedWhileTheRestoreReadsItIsSaidInRussian) {
  const String backup = Folder() + "/a.gdb.gbk";
  const std::string database = FileBytes(DatabasesFolder + "/a.gdb");
  ScopeExit resetSeams([] { FileSystemSeams() = TFileSystemSeams{}; });
  FileSystemSeams().EngineCreated = [&](const String&) {
    const String other = Folder() + "/other";
    ASSERT_TRUE(CopyFile(backup, other, true));
    ASSERT_EQ(::rename(other.c_str(), backup.c_str()), 0);
  };
  CheckFiles({"a.gdb.gbk"});
  Lines->Clear();
  Module->RestoreDatabases();
  EXPECT_TRUE(ReportHas("Произошла ошибка : Файл архива " + backup + " удален или изменен другой программой, пока "
                        "восстановление читало его: восстановленная БД не заняла место файла БД"))
      << ReportText();
  EXPECT_TRUE(ReportHas("Файл БД не изменен : " + DatabasesFolder + "/a.gdb")) << ReportText();
  EXPECT_EQ(ReportText().find("changed while"), String::npos) << ReportText();
  EXPECT_TRUE(FileBytes(DatabasesFolder + "/a.gdb") == database);
}

// ---- a restore cut off early ------------------------------------------------------------------------------

// A restore killed before the server said it made its file: the server's file is under the restore's name
// already (1.4 MB of it), recorded as the program's only by its name.
class CutRestore : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    Db = DatabasesFolder + "/a.gdb";
    Work = Db + ".restoring";
    MakeSampleDatabase(Db, 300);
    OpenModule();
    AddLocalProject("Склад", DatabasesFolder, BackupsFolder);
    CheckFiles({"a.gdb"});
    Module->BackupDatabases(1);
    ASSERT_TRUE(ReportHas("Резервирование успешно завершено!")) << ReportText();
    ASSERT_TRUE(RecordMadeFile(mfRestoredFile, Work));
    std::ofstream(Work, std::ios::binary) << std::string(1400000, '\x01');
    MakersGone();
    Module->Free();
    Module = nullptr;
    Lines->Clear();
  }
  void Restore() {
    Lines->Clear();
    Window.Page = mpRestore;
    Module->qBackups->First();
    CheckFiles({"a.gdb.gbk"});
    Module->RestoreDatabases();
  }
  String Db, Work;  // named once the case's folders are
};

// The start says what is known of the file (when it appeared, its size, that the database is as it was) and
// offers its removal; on the user's word it goes, and the restore of the database works again.
TEST_F(CutRestore, TheStartSaysWhatIsKnownAndRemovesTheFileOnTheUsersWord) {
  const std::string database = FileBytes(Db);
  Window.Answers = {true};
  OpenModule(false);
  ASSERT_EQ(Window.Questions.size(), 1u);
  EXPECT_TRUE(Window.Messages.empty()) << Window.Messages[0];
  const String& question = Window.Questions[0];
  EXPECT_EQ(question.rfind("Найдены файлы незавершенного восстановления БД", 0), 0u) << question;
  EXPECT_NE(question.find(Work + " — файл восстановления БД " + Db + ", которое было прервано (программа была закрыта или "
                          "остановлена), когда сервер БД начинал записывать этот файл: в начале восстановления этого "
                          "имени не было, файл (1400000 байт) появился после, а сервер не успел сообщить, что создал его. "
                          "Скорее всего, это незавершенная восстановленная БД; файл БД этим восстановлением не изменен; "
                          "пока он здесь, эта БД не восстанавливается; программа удалит его, если вы согласитесь"),
            String::npos)
      << question;
  EXPECT_EQ(question.find("она не знает"), String::npos) << question;
  EXPECT_NE(question.find("\r\n\r\nУдалить их?"), String::npos) << question;
  EXPECT_FALSE(PathExists(Work));
  EXPECT_TRUE(ReportHas("Удален файл прерванного восстановления : " + Work)) << ReportText();
  EXPECT_EQ(FindMadeFile(ReadMadeFiles(), Work), nullptr);
  EXPECT_TRUE(FileBytes(Db) == database);
  Restore();
  EXPECT_TRUE(ReportHas("Восстановление успешно завершено!")) << ReportText();
  EXPECT_EQ(CountSampleRows(Db), 300);
}

// Refused, the file stays, and the restore of its database says why it does not start and what to do; a
// file that took the name while the question was up is not the one the user was asked about, and stays.
TEST_F(CutRestore, AFileThatTookTheNameMeanwhileOrARefusalKeepsItAndTheRestoreSaysWhy) {
  Window.Answers = {false};
  OpenModule(false);
  ASSERT_EQ(Window.Questions.size(), 1u);
  EXPECT_EQ(FileSize(Work), 1400000);
  Restore();
  EXPECT_TRUE(ReportHas("Произошла ошибка : Под именем " + Work + " остался файл прерванного восстановления этой БД: он "
                        "появился, когда восстановление уже шло, и сервер БД не успел сообщить, что создал его, поэтому "
                        "программа не удаляет его сама (при запуске она предлагает удалить его): восстановление этой БД "
                        "не начато, ничего не изменено. Если этот файл не нужен, удалите или переименуйте его"))
      << ReportText();
  EXPECT_EQ(FileSize(Work), 1400000);

  Module->Free();
  Module = nullptr;
  Window.Questions.clear();
  Window.Answers = {true};
  Window.OnQuestion = [&](const String&) {
    const String other = DatabasesFolder + "/other";
    std::ofstream(other, std::ios::binary) << "another program's file";
    ASSERT_EQ(::rename(other.c_str(), Work.c_str()), 0);
  };
  OpenModule(false);
  Window.OnQuestion = nullptr;
  ASSERT_EQ(Window.Questions.size(), 1u);
  EXPECT_EQ(FileBytes(Work), "another program's file");
  EXPECT_EQ(CountLinesStartingWith("Файл " + Work + " не удален : под именем " + Work + " теперь другой файл, он не удален"), 1)
      << ReportText();
}

// ---- a restore cut off early, with its side copy -----------------------------------------------------------

// A restore killed right after its restored file appeared: it left that file (the server had not said it
// made it yet) and its temporary side copy, a second hard link of the database's own file. Beside it, the
// side copy a restore of b.gdb left before b.gdb was changed since: the only earlier state of that database.
class CutRestoreWithCopy : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    Db = DatabasesFolder + "/a.gdb";
    Other = DatabasesFolder + "/b.gdb";
    Work = Db + ".restoring";
    MakeSampleDatabase(Db, 300);
    MakeSampleDatabase(Other, 200);
    OpenModule();
    AddLocalProject("Склад", DatabasesFolder, BackupsFolder);
    String error;
    Copy = MakeSideCopy(Db, error);
    ASSERT_FALSE(Copy.empty()) << error;
    if (!(IdentityOfPath(Copy) == IdentityOfPath(Db))) GTEST_SKIP() << "no hard links in the folder of the case";
    OtherCopy = MakeSideCopy(Other, error);
    ASSERT_FALSE(OtherCopy.empty()) << error;
    ASSERT_TRUE(RecordMadeFile(mfRestoredFile, Work));
    std::ofstream(Work, std::ios::binary) << std::string(1400000, '\x01');
    MakersGone();
    // b.gdb changed since (a restore of another copy put another file under its name, say).
    const String moved = DatabasesFolder + "/b-new.gdb";
    ASSERT_TRUE(CopyFile(Other, moved, true));
    ExecOnDatabase(moved, "INSERT INTO T (ID, NAME) VALUES (100000, 'later')");
    ASSERT_EQ(::rename(moved.c_str(), Other.c_str()), 0);
    OtherBytes = FileBytes(OtherCopy);
    Module->Free();
    Module = nullptr;
    Lines->Clear();
  }
  void Restart(std::initializer_list<bool> answers) {
    if (Module) Module->Free();
    Module = nullptr;
    Window.Messages.clear();
    Window.Questions.clear();
    Window.Answers = answers;
    Lines->Clear();
    OpenModule(false);
  }
  // The side copy that is the only earlier state of b.gdb is never taken.
  void ExpectOtherCopyKept() {
    EXPECT_TRUE(FileBytes(OtherCopy) == OtherBytes);
    EXPECT_NE(FindMadeFile(ReadMadeFiles(), OtherCopy), nullptr);
  }
  String Db, Other, Work, Copy, OtherCopy;  // named once the case's folders are
  std::string OtherBytes;
};

// The start names the side copy as a second name of the database's own file that the program removes, and
// on the user's word it goes with the restored file: nothing is left that the user has to delete by hand.
TEST_F(CutRestoreWithCopy, TheStartRemovesTheSecondNameOfTheLiveFileWithTheRestOnTheUsersWord) {
  const std::string database = FileBytes(Db);
  Restart({true});
  ASSERT_EQ(Window.Questions.size(), 1u);
  EXPECT_TRUE(Window.Messages.empty()) << Window.Messages[0];
  const String& question = Window.Questions[0];
  EXPECT_NE(question.find(Copy + " — второе имя самого файла БД " + Db + " (не копия): БД не изменена, это имя можно "
                          "удалить (программа удалит его сама при следующей работе с этой БД)"),
            String::npos)
      << question;
  EXPECT_NE(question.find("Удалить эти файлы прерванного восстановления?\r\n" + Work + "\r\n" + Copy), String::npos)
      << question;
  EXPECT_EQ(question.find("Удалить эти файлы прерванного восстановления?\r\n" + OtherCopy), String::npos) << question;
  EXPECT_FALSE(PathExists(Work));
  EXPECT_FALSE(PathExists(Copy));
  EXPECT_TRUE(ReportHas("Удален файл прерванного восстановления : " + Copy)) << ReportText();
  EXPECT_TRUE(ReportHas("Удален файл прерванного восстановления : " + Work)) << ReportText();
  EXPECT_EQ(FindMadeFile(ReadMadeFiles(), Copy), nullptr);
  EXPECT_EQ(FindMadeFile(ReadMadeFiles(), Work), nullptr);
  EXPECT_TRUE(FileBytes(Db) == database);
  struct stat st {};
  ASSERT_EQ(::lstat(Db.c_str(), &st), 0);
  EXPECT_EQ(st.st_nlink, 1u);
  ExpectOtherCopyKept();
  // The next start names only what must not be lost, with no question.
  Restart({});
  EXPECT_TRUE(Window.Questions.empty()) << Window.Questions[0];
  ASSERT_EQ(Window.Messages.size(), 1u);
  EXPECT_EQ(Window.Messages[0].find(Copy), String::npos) << Window.Messages[0];
  EXPECT_NE(Window.Messages[0].find(OtherCopy), String::npos) << Window.Messages[0];
}

// Refused, the restored file stays for the user to decide; the side copy goes with the next run on its
// database (a backup here), which says so, and the next start no longer names it.
TEST_F(CutRestoreWithCopy, TheNextRunOnTheDatabaseRemovesTheSecondNameOfTheLiveFile) {
  Restart({false});
  ASSERT_EQ(Window.Questions.size(), 1u);
  EXPECT_TRUE(PathExists(Copy));
  EXPECT_TRUE(PathExists(Work));
  Window.Page = mpBackup;
  Module->qProjects->First();
  Module->FillFileList(DatabasesFolder, "*.gdb");
  CheckFiles({"a.gdb", "b.gdb"});
  Lines->Clear();
  Module->BackupDatabases(1);
  EXPECT_TRUE(ReportHas("Резервирование успешно завершено!")) << ReportText();
  EXPECT_EQ(CountLinesStartingWith("Удалено второе имя файла БД, оставшееся от прерванного восстановления (временная "
                                   "копия) : " + Copy),
            1)
      << ReportText();
  EXPECT_EQ(CountLinesStartingWith("Удалено второе имя файла БД"), 1) << ReportText();
  EXPECT_FALSE(PathExists(Copy));
  EXPECT_EQ(FindMadeFile(ReadMadeFiles(), Copy), nullptr);
  EXPECT_EQ(CountSampleRows(Db), 300);
  EXPECT_TRUE(PathExists(Work));
  ExpectOtherCopyKept();
  Restart({false});
  ASSERT_EQ(Window.Questions.size(), 1u);
  EXPECT_EQ(Window.Questions[0].find(Copy), String::npos) << Window.Questions[0];
  EXPECT_NE(Window.Questions[0].find(Work), String::npos) << Window.Questions[0];
}

// ---- killed runs through folders named outside UTF-8 ------------------------------------------------------

// What runs killed while they worked through a database folder and a backup root named outside UTF-8 left
// in the UTF-8 folders above them, where the server wrote: a backup's file under its hidden name (a hard
// link of the one in its dated folder), the file of a restore killed after the server made it (a hard link
// of the restore's own name beside the database), and the file of a restore killed before the server said
// it made it (its one name). Beside them, a user's files of the same forms that the record does not hold.
class KilledThroughFoldersOutsideUtf8 : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    Dbs = DatabasesFolder + "/базы \xCF\xE0";
    Root = BackupsFolder + "/копии \xCF\xE0";
    ASSERT_EQ(::mkdir(Dbs.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(Root.c_str(), 0700), 0);
    // Made where the engine takes the path, then moved.
    for (const auto& [name, rows] : {std::pair<const char*, int>{"a.gdb", 300}, {"b.gdb", 200}}) {
      MakeSampleDatabase(DatabasesFolder + "/" + name, rows);
      ASSERT_EQ(::rename((DatabasesFolder + "/" + name).c_str(), (Dbs + "/" + name).c_str()), 0);
    }
    OpenModule();
    AddLocalProject("Склад", NameText(Dbs), NameText(Root));
    Window.Page = mpBackup;
    Module->qProjects->First();
    Module->BackupDatabases(0);
    ASSERT_TRUE(ReportHas("Резервирование успешно завершено!")) << ReportText();

    // The backup killed while the server wrote a.gdb.
    Dated = Root + "/11-12-2026-07-00-00";
    ASSERT_EQ(::mkdir(Dated.c_str(), 0700), 0);
    Partial = Dated + "/a.gdb.gbk.part";
    UpperPartial = BackupsFolder + "/.vorn-999999999-1.gbk.part";
    std::ofstream(UpperPartial, std::ios::binary) << std::string(1400000, '\x02');
    ASSERT_EQ(::link(UpperPartial.c_str(), Partial.c_str()), 0);
    // The restore of a.gdb killed after the server made its file.
    Work = Dbs + "/a.gdb.restoring";
    UpperWork = DatabasesFolder + "/.vorn-999999999-2.restoring";
    std::ofstream(UpperWork, std::ios::binary) << std::string(1200000, '\x03');
    ASSERT_EQ(::link(UpperWork.c_str(), Work.c_str()), 0);
    // The restore of b.gdb killed before the server said it made its file.
    CutWork = DatabasesFolder + "/.vorn-999999999-3.restoring";
    std::ofstream(CutWork, std::ios::binary) << std::string(1300000, '\x04');
    // The record as those runs left it (their maker, whose process id the names hold, gone).
    auto entry = [](TMadeFileKind kind, const String& path, const String& of, bool made) {
      TMadeFile f;
      f.Kind = kind;
      f.Path = path;
      f.Of = of;
      f.Maker = TMakerStamp{999999999, 1, ThisProcessStamp().Boot};
      if (made) f.Identity = IdentityOfPath(path);
      return f;
    };
    std::vector<TMadeFile> files = ReadMadeFiles();
    files.push_back(entry(mfPartialBackup, UpperPartial, String(), true));
    files.push_back(entry(mfPartialBackup, Partial, String(), true));
    files.push_back(entry(mfRestoredFile, Work, String(), true));
    files.push_back(entry(mfEngineName, UpperWork, Dbs + "/a.gdb", true));
    files.push_back(entry(mfRestoredFile, Dbs + "/b.gdb.restoring", String(), false));
    files.push_back(entry(mfEngineName, CutWork, Dbs + "/b.gdb", false));
    WriteRecord(files);
    ASSERT_EQ(ReadMadeFiles().size(), files.size());
    // The user's own files of those forms.
    UsersBackup = BackupsFolder + "/.vorn-999999999-9.gbk.part";
    UsersRestore = DatabasesFolder + "/.vorn-999999999-8.restoring";
    std::ofstream(UsersBackup) << "the user's";
    std::ofstream(UsersRestore) << "the user's";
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
  String Dbs, Root, Dated, Partial, UpperPartial, Work, UpperWork, CutWork, UsersBackup, UsersRestore;
};

// The start names each of the program's names up there with what it is, never the user's files; on the
// user's word the backup's and the early cut restore's go, and the name of the later cut restore goes with
// the next run on its database, with the restore's own name: nothing of the program's is left anywhere.
TEST_F(KilledThroughFoldersOutsideUtf8, TheStartNamesWhatTheyLeftAboveAndEverythingOfTheProgramsGoes) {
  Restart({true, true});
  ASSERT_EQ(Window.Questions.size(), 2u) << ReportText();
  const String& restores = Window.Questions[0];
  EXPECT_NE(restores.find(UpperWork + " — временное имя, под которым сервер БД создавал восстановленную БД " +
                          NameText(Dbs + "/a.gdb") + " (путь к директории БД не в кодировке UTF-8), а восстановление было "
                          "прервано; это тот же файл, что и " + NameText(Work) + ": это имя можно удалить (программа "
                          "удалит его сама при следующей работе с этой БД)"),
            String::npos)
      << restores;
  EXPECT_NE(ReportText().find(CutWork + " — файл восстановления БД " + NameText(Dbs + "/b.gdb") + " под временным именем "
                              "(путь к директории БД не в кодировке UTF-8): восстановление было прервано, когда сервер БД "
                              "начинал записывать этот файл (1300000 байт), и сервер не успел сообщить, что создал его. "
                              "Скорее всего, это незавершенная восстановленная БД; файл БД ею не изменен; программа "
                              "удалит его, если вы согласитесь"),
            String::npos)
      << ReportText();
  EXPECT_NE(restores.find("Удалить эти файлы прерванного восстановления?\r\n" + CutWork), String::npos) << restores;
  const String& backups = Window.Questions[1];
  EXPECT_NE(backups.find(NameText(Partial)), String::npos) << backups;
  EXPECT_NE(backups.find(UpperPartial + " (временное имя, под которым сервер БД записывал резервную копию в директорию с "
                         "именем не в кодировке UTF-8)"),
            String::npos)
      << backups;
  EXPECT_NE(backups.find("Удалить их?"), String::npos) << backups;
  for (const String& q : Window.Questions) {
    EXPECT_EQ(q.find(UsersBackup), String::npos) << q;
    EXPECT_EQ(q.find(UsersRestore), String::npos) << q;
  }
  // "Да" twice.
  EXPECT_FALSE(PathExists(CutWork));
  EXPECT_FALSE(PathExists(Partial));
  EXPECT_FALSE(PathExists(UpperPartial));
  EXPECT_FALSE(PathExists(Dated));
  EXPECT_TRUE(ReportHas("Удален файл прерванного восстановления : " + CutWork)) << ReportText();
  EXPECT_TRUE(ReportHas("Удален файл незавершенной резервной копии : " + UpperPartial)) << ReportText();
  for (const String& gone : {CutWork, Partial, UpperPartial}) EXPECT_EQ(FindMadeFile(ReadMadeFiles(), gone), nullptr) << NameText(gone);
  EXPECT_TRUE(PathExists(UpperWork));
  EXPECT_TRUE(PathExists(Work));

  // The next restore of a.gdb takes the name above first, then the restore's own name, and restores.
  Lines->Clear();
  Window.Page = mpRestore;
  Module->qBackups->First();
  CheckFiles({"a.gdb.gbk"});
  Module->RestoreDatabases();
  EXPECT_TRUE(ReportHas("Восстановление успешно завершено!")) << ReportText();
  EXPECT_TRUE(ReportHas("Удалено временное имя восстановленной БД, оставшееся от прерванного восстановления : " + UpperWork))
      << ReportText();
  EXPECT_TRUE(ReportHas("Удален файл, оставшийся от прерванного восстановления : " + NameText(Work))) << ReportText();
  // The engine takes no path outside UTF-8: counted through a link in the folder above.
  const String count = DatabasesFolder + "/count.gdb";
  ASSERT_EQ(::link((Dbs + "/a.gdb").c_str(), count.c_str()), 0);
  EXPECT_EQ(CountSampleRows(count), 300);
  ::unlink(count.c_str());

  // Nothing of the program's is left, and the next start names nothing; the user's files stay as they were.
  EXPECT_EQ(HiddenNames(BackupsFolder), std::vector<String>{ExtractFileName(UsersBackup)});
  EXPECT_EQ(HiddenNames(DatabasesFolder), std::vector<String>{ExtractFileName(UsersRestore)});
  EXPECT_EQ(FileBytes(UsersBackup), "the user's");
  EXPECT_EQ(FileBytes(UsersRestore), "the user's");
  Restart({});
  EXPECT_TRUE(Window.Questions.empty()) << Window.Questions[0];
  EXPECT_TRUE(Window.Messages.empty()) << Window.Messages[0];
}

// Refused, they stay; a backup of the database takes the name of the later cut restore (the restore's own
// name keeps its file), and a damaged record's entry for a user's file up there takes nothing.
TEST_F(KilledThroughFoldersOutsideUtf8, RefusedTheyStayAndTheNextBackupTakesTheNameItsRestoreKeeps) {
  // A record that names the user's file as a restore's name of this database, with its identity: not a file
  // the program made there (the user's file is no file of the restore's name beside the database).
  TMadeFile users;
  users.Kind = mfEngineName;
  users.Path = UsersRestore;
  users.Of = Dbs + "/a.gdb";
  users.Maker = TMakerStamp{999999999, 0, ThisProcessStamp().Boot};
  users.Identity = IdentityOfPath(UsersRestore);
  std::vector<TMadeFile> files = ReadMadeFiles();
  files.push_back(users);
  WriteRecord(files);
  Restart({false, false});
  ASSERT_EQ(Window.Questions.size(), 2u) << ReportText();
  for (const String& kept : {CutWork, Partial, UpperPartial, UpperWork, Work, UsersRestore}) EXPECT_TRUE(PathExists(kept)) << NameText(kept);
  Lines->Clear();
  Window.Page = mpBackup;
  Module->qProjects->First();
  Clock.Advance(60 * 1000);
  Module->BackupDatabases(0);
  EXPECT_TRUE(ReportHas("Резервирование успешно завершено!")) << ReportText();
  EXPECT_TRUE(ReportHas("Удалено временное имя восстановленной БД, оставшееся от прерванного восстановления : " + UpperWork))
      << ReportText();
  EXPECT_FALSE(PathExists(UpperWork));
  EXPECT_TRUE(PathExists(Work));
  EXPECT_EQ(FileBytes(UsersRestore), "the user's");
  EXPECT_TRUE(PathExists(CutWork));
}

// The restore of a.gdb killed after the server made its file above and the program linked it beside the
// database, but before the program recorded that it had: the start offers the restore's own name as the
// file of a cut restore, and names the name above as the same file. On "Да" both go: the name above would
// otherwise be the restored file's last name, kept for good (and named at every start as a file not to
// delete unchecked).
TEST_F(KilledThroughFoldersOutsideUtf8, TheNameAboveGoesOnDaWithTheOfferedRestoresOwnName) {
  std::vector<TMadeFile> files = ReadMadeFiles();
  for (TMadeFile& f : files)
    if (f.Path == Work) f.Identity = TFileIdentity{};
  WriteRecord(files);
  Restart({true, true});
  ASSERT_EQ(Window.Questions.size(), 2u) << ReportText();
  const String& restores = Window.Questions[0];
  // Every file named is offered.
  EXPECT_NE(restores.find(UpperWork + " — временное имя"), String::npos) << restores;
  EXPECT_EQ(restores.substr(restores.size() - std::strlen("Удалить их?")), "Удалить их?") << restores;
  EXPECT_FALSE(PathExists(Work));
  EXPECT_FALSE(PathExists(UpperWork));
  EXPECT_FALSE(PathExists(CutWork));
  for (const String& gone : {UpperWork, NameText(Work), CutWork})
    EXPECT_TRUE(ReportHas("Удален файл прерванного восстановления : " + gone)) << ReportText();
  for (const String& gone : {UpperWork, Work, CutWork}) EXPECT_EQ(FindMadeFile(ReadMadeFiles(), gone), nullptr) << NameText(gone);
  EXPECT_EQ(FileBytes(UsersRestore), "the user's");
  // The next start names nothing of that restore.
  Restart({true});
  for (const String& q : Window.Questions) EXPECT_EQ(q.find("a.gdb"), String::npos) << q;
  for (const String& m : Window.Messages) EXPECT_EQ(m.find("a.gdb"), String::npos) << m;
}

// The folder above is a project's database folder too. Its scan takes no file of the second names' form
// ending in ".restoring" for a restore of its own: the user's own files of that form are named by no start
// (the program picks such a name free and records it first: one the record does not hold is not the
// program's, and no restore needs it), and the names the program's restores of the folder below left are
// named once, by that folder's scan, with what they are.
TEST_F(KilledThroughFoldersOutsideUtf8, AFolderAboveThatIsAProjectsFolderTooNamesNoNameOfTheFormAsARestoreOfItsOwn) {
  const String usersOwn = DatabasesFolder + "/.vorn-1-1.restoring";
  std::ofstream(usersOwn) << "the user's";
  AddLocalProject("Верх", DatabasesFolder, BackupsFolder);
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    Restart({false, false});
    String said = ReportText();
    for (const String& m : Window.Messages) said += m;
    for (const String& q : Window.Questions) said += q;
    for (const String& users : {usersOwn, UsersRestore}) EXPECT_EQ(said.find(users), String::npos) << said;
    EXPECT_EQ(said.find("не создавала"), String::npos) << said;
    for (const String& program : {UpperWork, CutWork}) {
      const String report = ReportText();
      const size_t first = report.find(program + " — ");
      EXPECT_NE(first, String::npos) << report;
      EXPECT_EQ(report.find(program + " — ", first + 1), String::npos) << report;
    }
  }
  EXPECT_EQ(FileBytes(usersOwn), "the user's");
  EXPECT_EQ(FileBytes(UsersRestore), "the user's");
}

// A user's own file of the second names' form ending in ".restoring" in a project's database folder
// (a UTF-8 one): the start says nothing of it, this time or the next, and a restore of the folder's
// database works beside it.
TEST_F(CutRestore, AUsersFileOfTheSecondNamesFormIsNotToldAtEveryStart) {
  ASSERT_TRUE(DeleteFile(Work));
  ASSERT_TRUE(ForgetMadeFile(Work));
  const String usersOwn = DatabasesFolder + "/.vorn-1-1.restoring";
  std::ofstream(usersOwn) << "the user's";
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    if (Module) {
      Module->Free();
      Module = nullptr;
    }
    Window.Messages.clear();
    Window.Questions.clear();
    Lines->Clear();
    OpenModule(false);
    EXPECT_TRUE(Window.Messages.empty()) << Window.Messages[0];
    EXPECT_TRUE(Window.Questions.empty()) << Window.Questions[0];
    EXPECT_EQ(ReportText().find(usersOwn), String::npos) << ReportText();
  }
  Restore();
  EXPECT_TRUE(ReportHas("Восстановление успешно завершено!")) << ReportText();
  EXPECT_EQ(FileBytes(usersOwn), "the user's");
}

// ---- entries the program never writes -------------------------------------------------------------------

// A well-formed record whose entries cannot be the program's, each naming a text file of the user's with a
// name of the program's forms, recorded with its identity by a maker that is gone: a maker with process id
// 0, one with a negative process id, a second name and a side copy whose names hold a process id other
// than their maker's, and a name recorded twice. None is named by the start (never as "единственное имя
// прежнего файла БД" or as a copy that is the earlier state of a database), none is removed by a run on the
// database, and the next change of the record drops them; an entry as the program writes it stays.
TEST_F(DamagedRecord, EntriesThatCannotBeTheProgramsAreNeitherTakenNorKept) {
  const TMakerStamp gone = GoneMaker();
  auto userText = [&](const String& name) {
    const String path = Dir.File(name);
    std::ofstream(path, std::ios::binary) << "the user's text " << name;
    return path;
  };
  auto entry = [&](TMadeFileKind kind, const String& path, int32_t pid) {
    TMadeFile f;
    f.Kind = kind;
    f.Path = path;
    f.Of = kind == mfEngineName ? Db : String();
    f.Maker = gone;
    f.Maker.Pid = pid;
    f.Identity = IdentityOfPath(path);
    return f;
  };
  const String noPid = userText(".vorn-0-1.gdb"), negative = userText(".vorn-999999991-1.gdb");
  const String otherPid = userText(".vorn-999999992-1.gdb"), twice = userText(".vorn-999999993-1.gdb");
  const String copy = userText(ExtractFileName(Db) + "~.999999994.1");
  const String legit = Dir.File(".vorn-999999995-1.gdb");
  ASSERT_EQ(::link(Db.c_str(), legit.c_str()), 0);
  const std::vector<TMadeFile> written = {
      entry(mfEngineName, noPid, 0),          entry(mfEngineName, negative, -999999991),
      entry(mfEngineName, otherPid, 4242),    entry(mfEngineName, twice, 999999993),
      entry(mfEngineName, twice, 999999993),  entry(mfSideCopy, copy, 4242),
      entry(mfEngineName, legit, 999999995)};
  WriteRecord(written);
  ASSERT_EQ(DecodeMadeFiles(FileBytes(Record.File("made-files"))).size(), written.size());

  const std::vector<TMadeFile> read = ReadMadeFiles();
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].Path, legit);
  for (const TUnfinishedRestoreFile& f : UnfinishedRestoreLeftovers(Dir.Path())) {
    SCOPED_TRACE(f.Path);
    EXPECT_EQ(f.Meaning.find("единственное имя прежнего файла БД"), String::npos) << f.Meaning;
    EXPECT_FALSE(f.EarlierState) << f.Meaning;
    EXPECT_FALSE(f.Known && f.Path != legit) << f.Meaning;
    EXPECT_TRUE(f.Path == legit || f.Path == copy) << f.Meaning;
  }
  EXPECT_EQ(RemoveLeftEngineNamesOf(Db), std::vector<String>{legit});
  for (const String& path : {noPid, negative, otherPid, twice, copy}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(FileBytes(path), "the user's text " + ExtractFileName(path));
  }
  // The removal of the one second name of the program's changed the record: nothing else is left in it.
  EXPECT_TRUE(DecodeMadeFiles(FileBytes(Record.File("made-files"))).empty());
}

// ---- a maker of another process id namespace ---------------------------------------------------------------

// A maker of another namespace of this running kernel lives while it holds its lock, and is gone once the lock
// is free, however it ended; without its file (a version that took none) it cannot be told. A process
// that records a file holds its own, and a change of the record takes away the files of makers that are
// gone and that no entry names.
TEST(MakerStates, AMakerOfAnotherNamespaceLivesWhileItHoldsItsLock) {
  scratch::Folder record("vorn-app-makers");
  SetMadeFilesFolder(record.Path());
  ScopeExit noRecord([] { SetMadeFilesFolder(String()); });
  TMakerStamp other = ThisProcessStamp();
  other.Pid = 1;
  other.Start = 77;
  other.Host ^= 0x0F0F0F0FULL;
  const String lock = MakerLockPath(other);
  ASSERT_FALSE(lock.empty());
  EXPECT_EQ(MakerState(other), msUnknown);
  // The other copy: a process of its own that makes its file locked, as the program does, and holds it.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const String makers = ExtractFileDir(lock);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    ::mkdir(makers.c_str(), 0700);
    const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) _exit(1);
    const char c = 'r';
    if (::write(ready[1], &c, 1) != 1) _exit(1);
    for (;;) pause();
  }
  ::close(ready[1]);
  ScopeExit endHolder([&] {
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
  });
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(MakerState(other), msRunning);
  EXPECT_TRUE(MakerAlive(other));
  // An entry of it keeps its file through a change of the record, while it lives and after.
  TMadeFile f;
  f.Kind = mfPartialBackup;
  f.Path = record.File("elsewhere.gbk.part");
  f.Maker = other;
  std::ofstream(f.Path, std::ios::binary) << "part of a backup";
  WriteRecord({f});
  ASSERT_TRUE(RecordMadeFile(mfSideCopy, record.File("a.gdb~." + IntToStr(static_cast<int64_t>(getpid())) + ".1")));
  EXPECT_TRUE(PathExists(MakerLockPath(ThisProcessStamp())));
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  endHolder.Dismiss();
  EXPECT_EQ(MakerState(other), msGone);
  EXPECT_FALSE(MakerAlive(other));
  ASSERT_TRUE(ForgetMadeFile(record.File("a.gdb~." + IntToStr(static_cast<int64_t>(getpid())) + ".1")));
  EXPECT_TRUE(PathExists(lock));
  // Its entry gone (its file deleted, its maker gone), so is its lock's file; this process keeps its own.
  ::unlink(f.Path.c_str());
  ASSERT_TRUE(RecordMadeFile(mfSideCopy, record.File("b.gdb~." + IntToStr(static_cast<int64_t>(getpid())) + ".1")));
  EXPECT_EQ(FindMadeFile(ReadMadeFiles(), f.Path), nullptr);
  EXPECT_FALSE(PathExists(lock));
  EXPECT_EQ(MakerState(other), msUnknown);
  EXPECT_TRUE(PathExists(MakerLockPath(ThisProcessStamp())));
}

}  // namespace leftovers
}  // namespace apptest

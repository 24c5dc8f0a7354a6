// What killed runs of the program leave, and what it says and does of them: a second name a killed backup
// held goes with the next run on its database (a restore, a backup, a validation), whatever became of the
// database since, as the start-up promises; a damaged record never makes the program take a file that is
// not a second name of its own; an entry of a copy in another process id namespace or of a boot that has
// ended does not hold a backup for ever; what a restore cut off early left is said as far as it is known
// and removed on the user's word; and a backup that a restore reads is not deleted.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

TMadeFile SecondNameEntry(const String& path, const String& of, const TMakerStamp& maker) {
  TMadeFile f;
  f.Kind = mfEngineName;
  f.Path = path;
  f.Of = of;
  f.Maker = maker;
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
    EXPECT_TRUE(ConfirmMadeFile(alias, IdentityOfPath(alias)));
    MakersGone();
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
// database, nor called deletable; the one second name of a run that is over goes.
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
  ASSERT_EQ(ReadMadeFiles().size(), 8u);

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
  EXPECT_EQ(record.size(), 7u);
  EXPECT_EQ(FindMadeFile(record, legit), nullptr);
  // Once the copy that runs is gone, its name is a leftover like any other.
  endChild();
  EXPECT_EQ(RemoveLeftEngineNamesOf(Db), std::vector<String>{runningName});
}

}  // namespace leftovers
}  // namespace apptest

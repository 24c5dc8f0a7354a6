// A backup root on a FUSE mount (bindfs over a folder of the case). Such a file system keeps a file that is
// unlinked while a descriptor holds it open under a hidden name of its own (".fuse_hidden…") until it is
// closed, as an NFS client does (".nfs…"): a deletion that unlinked the backup files it held against
// restores left the folder with those names in it, and failed once ("Не могу удалить каталог"). The first
// deletion removes the backup, and a restore still keeps it off, as on a local file system.
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "AppSupport.h"
#include "app/backupLock.h"
#include "rtl/Files.h"

namespace apptest {
namespace {

constexpr uint64_t kFuseMagic = 0x65735546;

bool OnFuse(const String& folder) {
  struct statfs fs {};
  return ::statfs(folder.c_str(), &fs) == 0 && static_cast<uint64_t>(fs.f_type) == kFuseMagic;
}

// The names a file system keeps for files unlinked while open.
std::vector<String> HiddenByTheFileSystem(const String& folder) {
  std::vector<String> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder, ec)) {
    const String name = e.path().filename().string();
    if (name.rfind(".fuse_hidden", 0) == 0 || name.rfind(".nfs", 0) == 0) names.push_back(e.path().string());
  }
  return names;
}

class FuseRoot : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    if (::access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/fuse here: FUSE mounts cannot be made";
    if (std::system("command -v bindfs >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "bindfs is not installed (scripts/deps.sh installs it)";
    Source = Root.File("under the mount");
    Mount = Root.File("архив на FUSE");
    ASSERT_TRUE(ForceDirectories(Source));
    ASSERT_TRUE(ForceDirectories(Mount));
    // From "/": the process's current folder may be one a case before removed.
    const String command = "cd / && bindfs '" + Source + "' '" + Mount + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0 || !OnFuse(Mount))
      GTEST_SKIP() << "the kernel refuses a FUSE mount here (bindfs could not mount)";
    Mounted = true;
  }
  void TearDown() override {
    if (Module) Module->Free();
    Module = nullptr;
    if (Mounted) {
      const String command =
          "cd / && (fusermount -u '" + Mount + "' >/dev/null 2>&1 || umount -l '" + Mount + "' >/dev/null 2>&1)";
      EXPECT_EQ(std::system(command.c_str()), 0) << "the FUSE mount could not be taken down: " << Mount;
    }
    AppTest::TearDown();
  }
  String Source, Mount;
  bool Mounted = false;
};

// "Удалить резервную копию" of a backup on the mount: refused while a restore reads it, and once nothing
// reads it, done at the first attempt, leaving no hidden file behind.
TEST_F(FuseRoot, ABackupIsDeletedAtTheFirstAttemptAndARestoreStillKeepsItsDeletionOff) {
  MakeSampleDatabase(DatabasesFolder + "/a.gdb", 300);
  MakeSampleDatabase(DatabasesFolder + "/b.gdb", 100);
  OpenModule();
  AddLocalProject("Склад", DatabasesFolder, Mount);
  CheckFiles({"a.gdb", "b.gdb"});
  Module->BackupDatabases(1);
  ASSERT_TRUE(ReportHas("Резервирование успешно завершено!")) << ReportText();
  const String folder = Mount + "/11-12-2026-06-00-00", backup = folder + "/a.gdb.gbk";
  ASSERT_GT(FileSize(backup), 0);
  const std::string bytes = FileBytes(backup);
  Window.Page = mpRestore;
  Module->qBackups->First();
  {
    TBackupFileRead reading;
    ASSERT_EQ(reading.Take(backup), "");
    ASSERT_TRUE(reading.Held());
    Window.Answers = {true};
    EXPECT_FALSE(Module->DeleteBackup());
    ASSERT_EQ(Window.Messages.size(), 1u);
    EXPECT_EQ(Window.Messages[0].rfind("Резервная копия не удалена: из нее идет восстановление БД в другой копии программы", 0),
              0u)
        << Window.Messages[0];
    EXPECT_TRUE(FileBytes(backup) == bytes);
    EXPECT_GT(FileSize(folder + "/b.gdb.gbk"), 0);
    EXPECT_EQ(OwnValue("SELECT COUNT(*) FROM BACKUPS").AsInteger(), 1);
  }
  Window.Messages.clear();
  Window.Answers = {true};
  EXPECT_TRUE(Module->DeleteBackup()) << (Window.Messages.empty() ? String() : Window.Messages[0]);
  EXPECT_TRUE(Window.Messages.empty()) << Window.Messages[0];
  EXPECT_FALSE(PathExists(folder));
  EXPECT_FALSE(PathExists(Source + "/11-12-2026-06-00-00"));
  EXPECT_TRUE(HiddenByTheFileSystem(Source).empty());
  EXPECT_EQ(OwnValue("SELECT COUNT(*) FROM BACKUPS").AsInteger(), 0);
}

// The deleter's side on the mount: while it holds the files, no restore starts on them; it moves them out of
// a restore's reach before it lets them go, so that the folder goes at once and a restore that comes after
// finds nothing to read.
TEST_F(FuseRoot, TheDeleterHoldsTheFilesUntilTheyAreOutOfAReadersReach) {
  const String folder = Mount + "/11-12-2026-06-00-00", file = folder + "/a.gdb.gbk";
  ASSERT_TRUE(ForceDirectories(folder));
  std::ofstream(file, std::ios::binary) << "a backup";
  std::ofstream(folder + "/b.gdb.gbk", std::ios::binary) << "another backup";
  TBackupFolderLock look;
  ASSERT_EQ(look.TakeForDeleting(folder), TBackupFolderLock::blFree);
  ASSERT_EQ(look.TakeFilesFromReaders(folder), "");
  TBackupFileRead late;
  EXPECT_EQ(late.Take(file), "Резервную копию удаляет другая копия программы: восстановление из файла архива " + file +
                                 " не начато");
  String message;
  ASSERT_TRUE(look.MoveFilesOutOfReach(message)) << message;
  EXPECT_FALSE(PathExists(file));
  EXPECT_FALSE(late.Held());
  ASSERT_TRUE(DeleteFolderTree(folder, message)) << message;
  look.Release();
  EXPECT_FALSE(PathExists(folder));
  EXPECT_TRUE(HiddenByTheFileSystem(Source).empty());
}

// A deletion that stops after the files went out of reach puts back what is still there: the backup stays
// listed with its files.
TEST_F(FuseRoot, FilesMovedOutOfReachGoBackWhenTheDeletionStops) {
  const String folder = Mount + "/11-12-2026-06-00-00";
  ASSERT_TRUE(ForceDirectories(folder));
  for (const char* name : {"a.gdb.gbk", "b.gdb.gbk"}) std::ofstream(folder + "/" + name, std::ios::binary) << name;
  TBackupFolderLock look;
  ASSERT_EQ(look.TakeFilesFromReaders(folder), "");
  String message;
  ASSERT_TRUE(look.MoveFilesOutOfReach(message)) << message;
  std::vector<String> left;
  for (const auto& e : std::filesystem::directory_iterator(folder)) left.push_back(e.path().filename().string());
  EXPECT_EQ(left.size(), 2u);
  for (const String& name : left) EXPECT_EQ(name.rfind(".", 0), 0u) << name;
  look.PutFilesBack();
  EXPECT_EQ(FileBytes(folder + "/a.gdb.gbk"), "a.gdb.gbk");
  EXPECT_EQ(FileBytes(folder + "/b.gdb.gbk"), "b.gdb.gbk");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 2);
}

}  // namespace
}  // namespace apptest

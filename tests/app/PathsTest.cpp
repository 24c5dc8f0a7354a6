// Joining paths, the backup stamp and names, protocols, listing by masks, the side copy and the deletion of
// a folder tree that never follows a link.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "AppSupport.h"
#include "dbaccess/pZAZServices.h"
#include "rtl/Files.h"
#include "rtl/ScopeExit.h"

namespace apptest {
namespace {

TEST(Paths, JoinUsesTheSeparatorTheFolderAlreadyUses) {
  struct Case {
    const char* folder;
    const char* name;
    const char* joined;
  } cases[] = {
      {"/data/db", "a.gdb", "/data/db/a.gdb"},
      {"/data/db/", "a.gdb", "/data/db/a.gdb"},
      {"D:\\base", "a.gdb", "D:\\base\\a.gdb"},    // a server that runs Windows
      {"D:\\base\\", "a.gdb", "D:\\base\\a.gdb"},
      {"D:/base\\x", "a.gdb", "D:/base\\x/a.gdb"},  // a slash anywhere: "/"
      {"/архив", "11-12-2026-06-00-00", "/архив/11-12-2026-06-00-00"},
      {"/", "a.gdb", "/a.gdb"},
  };
  for (const Case& c : cases) EXPECT_EQ(JoinPath(c.folder, c.name), c.joined) << c.folder;
  try {
    JoinPath("", "a.gdb");
    ADD_FAILURE() << "joined to an empty folder";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Не указана директория для файла a.gdb!");
  }
}

TEST(Paths, StampNamesAndTheBackupFolder) {
  const TDateTime moment = EncodeDate(2026, 1, 2) + EncodeTime(3, 4, 5, 600);
  EXPECT_EQ(BackupStamp(moment), "02-01-2026-03-04-05");
  EXPECT_EQ(BackupFolderOf("/arc", moment), "/arc/02-01-2026-03-04-05");
  EXPECT_EQ(BackupFolderOf("/arc/", moment), "/arc/02-01-2026-03-04-05");
  const std::pair<const char*, const char*> names[] = {
      {"x.gdb.gbk", "x.gdb"}, {"база.gdb.gbk", "база.gdb"}, {".gbk", ""}, {"a.gb", ""}, {"ab.gbk", "ab"}};
  for (const auto& [file, name] : names) EXPECT_EQ(DatabaseNameOfBackup(file), name) << file;
}

TEST(Paths, TheProtocolOfANetworkProject) {
  struct Case {
    bool remote;
    int32_t protocol;
    const char* refusal;
  } cases[] = {
      {false, 0, ""},
      {false, 1, ""},
      {true, 3, ""},
      {true, 0, "Для сетевой БД не указан сетевой протокол!"},
      {true, 7, "Для сетевой БД не указан сетевой протокол!"},
      {true, 1, "Сетевой протокол Novell SPX не поддерживается, используйте TCP/IP!"},
      {true, 2, "Сетевой протокол NetBEUI не поддерживается, используйте TCP/IP!"},
  };
  for (const Case& c : cases) {
    TProjectSettings p;
    p.IsRemote = c.remote;
    p.Protocol = c.protocol;
    EXPECT_EQ(CheckRunProtocol(p), c.refusal) << c.remote << "/" << c.protocol;
  }
  // The service follows the project whatever the previous run left in it.
  auto* svc = New<TpZAZBackupService>(nullptr);
  TProjectSettings remote;
  remote.IsRemote = true;
  remote.Protocol = 3;
  remote.ServerName = "db.example/3055";
  remote.OptionsDB = "user_name=SYSDBA\r\npassword=x\r\nsql_role_name=ADMIN";
  ConnectServiceTo(svc, remote);
  EXPECT_EQ(svc->Protocol(), TCP);
  EXPECT_EQ(svc->ServerName(), "db.example/3055");
  EXPECT_EQ(svc->Params()->Count(), 3);
  EXPECT_EQ(svc->ServiceName(), "db.example/3055:service_mgr");
  ConnectServiceTo(svc, TProjectSettings{});
  EXPECT_EQ(svc->Protocol(), Local);
  EXPECT_EQ(svc->ServerName(), "");
  EXPECT_EQ(svc->Params()->Count(), 0);
  svc->Free();
}

class FolderTest : public ::testing::Test {
protected:
  scratch::Folder Dir{"vorn-app-paths"};
  scratch::Folder Outside{"vorn-app-outside"};
  void Write(const String& path, const char* text = "x") { std::ofstream(path, std::ios::binary) << text; }
};

TEST_F(FolderTest, ListsRegularVisibleFilesByTheMasksSorted) {
  for (const char* name : {"b.gdb", "A.gdb", "в.GDB", "a.txt", ".h.gdb", "z.gdba"}) Write(Dir.File(name));
  ForceDirectories(Dir.File("d.gdb"));
  symlink(Dir.File("b.gdb").c_str(), Dir.File("link.gdb").c_str());
  EXPECT_EQ(ListFilesByMasks(Dir.Path(), "*.gdb; *.gdba"),
            (std::vector<String>{"A.gdb", "b.gdb", "link.gdb", "z.gdba", "в.GDB"}));
  EXPECT_TRUE(ListFilesByMasks(Dir.Path(), "").empty());
  EXPECT_TRUE(ListFilesByMasks(Dir.Path(), " ; ").empty());
  EXPECT_TRUE(ListFilesByMasks(Dir.File("none"), "*.*").empty());
  EXPECT_TRUE(ListFilesByMasks("", "*.*").empty());
}

TEST_F(FolderTest, TheSideCopyReplacesAnOlderOneOnlyWhenKeptAndNeverWritesThroughALink) {
  const String db = Dir.File("a.gdb");
  String error;
  Write(db, "first");
  String copy = MakeSideCopy(db, error);
  ASSERT_FALSE(copy.empty()) << error;
  EXPECT_EQ(ExtractFileDir(copy), Dir.Path());
  EXPECT_EQ(FileBytes(copy), "first");
  EXPECT_FALSE(PathExists(db + "~"));  // not before it is kept
  ASSERT_TRUE(KeepSideCopy(copy, db, error)) << error;
  EXPECT_FALSE(PathExists(copy));
  EXPECT_EQ(FileBytes(db + "~"), "first");
  // A copy that is not kept leaves the older one as it was. (The database is a new file, as a restore
  // leaves it: the side copy may be the earlier file itself.)
  Write(db + ".new", "second");
  ASSERT_EQ(rename((db + ".new").c_str(), db.c_str()), 0);
  copy = MakeSideCopy(db, error);
  ASSERT_FALSE(copy.empty()) << error;
  EXPECT_EQ(FileBytes(db + "~"), "first");
  ASSERT_TRUE(KeepSideCopy(copy, db, error)) << error;
  EXPECT_EQ(FileBytes(db + "~"), "second");
  // A link put where the side copy goes is replaced; its target stays as it was.
  DeleteFile(db + "~");
  Write(Outside.File("target"), "untouched");
  symlink(Outside.File("target").c_str(), (db + "~").c_str());
  copy = MakeSideCopy(db, error);
  ASSERT_TRUE(KeepSideCopy(copy, db, error)) << error;
  EXPECT_EQ(FileBytes(Outside.File("target")), "untouched");
  EXPECT_EQ(FileBytes(db + "~"), "second");
  // No source: no copy, the reason said, and nothing left behind.
  EXPECT_EQ(MakeSideCopy(Dir.File("missing.gdb"), error), "");
  EXPECT_EQ(error, "Не удается создать копию файла " + Dir.File("missing.gdb") + "~ : файл не найден");
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(Dir.Path())) ++entries;
  EXPECT_EQ(entries, 2);
}

// The side copy is a second link to the database (the same file, nothing copied) where the file system
// allows it, a copy with the database's permission bits and times where it refuses links; either way it
// names the file it holds. A temporary name another file already has is skipped: that file stays.
TEST_F(FolderTest, TheSideCopyIsALinkWhereItCanBeAndNeverTakesAnothersName) {
  const String db = Dir.File("a.gdb");
  Write(db, "the database");
  chmod(db.c_str(), 0640);
  struct stat dbSt {};
  ASSERT_EQ(stat(db.c_str(), &dbSt), 0);
  const TFileIdentity dbId{dbSt.st_dev, dbSt.st_ino};
  ScopeExit resetSeams([] { FileSystemSeams() = TFileSystemSeams{}; });
  for (bool linksRefused : {false, true}) {
    SCOPED_TRACE(linksRefused);
    FileSystemSeams().HardLinksRefused = linksRefused;
    String error;
    TFileIdentity source;
    const String copy = MakeSideCopy(db, error, &source);
    ASSERT_FALSE(copy.empty()) << error;
    EXPECT_TRUE(source == dbId);
    struct stat st {};
    ASSERT_EQ(stat(copy.c_str(), &st), 0);
    EXPECT_EQ(FileBytes(copy), "the database");
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_ino == dbSt.st_ino, !linksRefused);
    EXPECT_EQ(st.st_nlink, linksRefused ? 1u : 2u);
    EXPECT_EQ(st.st_mtim.tv_sec, dbSt.st_mtim.tv_sec);
    EXPECT_EQ(st.st_mtim.tv_nsec, dbSt.st_mtim.tv_nsec);
    // The next temporary names taken by files of others: skipped, and those files stay as they were.
    const size_t dot = copy.rfind('.');
    const int64_t number = StrToInt64(copy.substr(dot + 1));
    const String taken1 = copy.substr(0, dot + 1) + IntToStr(number + 1);
    const String taken2 = copy.substr(0, dot + 1) + IntToStr(number + 2);
    Write(taken1, "another's");
    Write(taken2, "another's too");
    const String next = MakeSideCopy(db, error);
    ASSERT_FALSE(next.empty()) << error;
    EXPECT_EQ(next, copy.substr(0, dot + 1) + IntToStr(number + 3));
    EXPECT_EQ(FileBytes(taken1), "another's");
    EXPECT_EQ(FileBytes(taken2), "another's too");
    EXPECT_EQ(FileBytes(next), "the database");
    for (const String& f : {copy, taken1, taken2, next}) DeleteFile(f);
  }
  // A database reached through a link: the file it leads to is the one held.
  Write(Outside.File("real.gdb"), "elsewhere");
  symlink(Outside.File("real.gdb").c_str(), Dir.File("b.gdb").c_str());
  String error;
  TFileIdentity source;
  const String copy = MakeSideCopy(Dir.File("b.gdb"), error, &source);
  ASSERT_FALSE(copy.empty()) << error;
  EXPECT_EQ(FileBytes(copy), "elsewhere");
  struct stat real {}, st {};
  ASSERT_EQ(stat(Outside.File("real.gdb").c_str(), &real), 0);
  ASSERT_EQ(lstat(copy.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_TRUE(source == (TFileIdentity{real.st_dev, real.st_ino}));
}

// What an unfinished restore left is told from the disk: a copy that is the database's own file or a copy
// of it as it still is can go; one whose database was replaced, changed or is gone is the earlier state
// and never called deletable.
TEST_F(FolderTest, ALeftoverThatIsTheOnlyEarlierStateIsNeverCalledDeletable) {
  const String dead = "~.999999999.";
  // a: the copy is a second link of the database (a restore cut off before the swap).
  Write(Dir.File("a.gdb"), "a");
  ASSERT_EQ(link(Dir.File("a.gdb").c_str(), Dir.File("a.gdb" + dead + "1").c_str()), 0);
  Write(Dir.File("a.gdb.restoring"), "half restored");
  // b: a copy of the database as it still is (size and times alike).
  Write(Dir.File("b.gdb"), "b");
  ASSERT_TRUE(CopyFile(Dir.File("b.gdb"), Dir.File("b.gdb" + dead + "1"), true));
  // c: the database was replaced by the restored one, the copy is the earlier file (a failed keep).
  Write(Dir.File("c.gdb"), "earlier");
  ASSERT_EQ(link(Dir.File("c.gdb").c_str(), Dir.File("c.gdb" + dead + "1").c_str()), 0);
  Write(Dir.File("c.gdb.new"), "restored");
  ASSERT_EQ(rename(Dir.File("c.gdb.new").c_str(), Dir.File("c.gdb").c_str()), 0);
  // d: a copy whose database is gone.
  Write(Dir.File("d.gdb" + dead + "1"), "d");
  // e: stopped between the exchange and its end: the earlier file under both the copy's and the
  // restoring name.
  Write(Dir.File("e.gdb"), "restored");
  Write(Dir.File("e.gdb.restoring"), "earlier");
  ASSERT_EQ(link(Dir.File("e.gdb.restoring").c_str(), Dir.File("e.gdb" + dead + "1").c_str()), 0);
  // f: as c, with the side copy's usual name held by a later restore's copy, which a rename would replace.
  Write(Dir.File("f.gdb"), "earlier");
  ASSERT_EQ(link(Dir.File("f.gdb").c_str(), Dir.File("f.gdb" + dead + "1").c_str()), 0);
  Write(Dir.File("f.gdb.new"), "restored");
  ASSERT_EQ(rename(Dir.File("f.gdb.new").c_str(), Dir.File("f.gdb").c_str()), 0);
  Write(Dir.File("f.gdb~"), "a later restore's copy");
  const std::vector<TUnfinishedRestoreFile> found = UnfinishedRestoreLeftovers(Dir.Path());
  std::vector<std::pair<String, bool>> verdicts;
  for (const TUnfinishedRestoreFile& f : found) verdicts.emplace_back(ExtractFileName(f.Path), f.Deletable);
  EXPECT_EQ(verdicts, (std::vector<std::pair<String, bool>>{{"a.gdb.restoring", true},
                                                            {"a.gdb" + dead + "1", true},
                                                            {"b.gdb" + dead + "1", true},
                                                            {"c.gdb" + dead + "1", false},
                                                            {"d.gdb" + dead + "1", false},
                                                            {"e.gdb.restoring", true},
                                                            {"e.gdb" + dead + "1", false},
                                                            {"f.gdb" + dead + "1", false}}));
  const String text = UnfinishedRestoresText(found);
  EXPECT_NE(text.find("не удаляйте их"), String::npos) << text;
  for (const TUnfinishedRestoreFile& f : found) {
    const size_t at = text.find("\r\n" + f.Path + " — ");
    ASSERT_NE(at, String::npos) << f.Path;
    const size_t end = text.find("\r\n", at + 2);
    const String line = text.substr(at + 2, end == String::npos ? String::npos : end - at - 2);
    EXPECT_EQ(line.find("можно удалить") != String::npos, f.Deletable) << line;
    if (!f.Deletable) {
      EXPECT_NE(line.find("прежн"), String::npos) << line;
    }
    // Renaming to the usual side copy's name is offered only while that name is free.
    const String name = ExtractFileName(f.Path);
    if (name == "c.gdb" + dead + "1" || name == "f.gdb" + dead + "1") {
      EXPECT_EQ(line.find("переименовать") != String::npos, name[0] == 'c') << line;
    }
  }
  EXPECT_NE(text.find("файл БД заменен восстановленной БД"), String::npos) << text;
  EXPECT_EQ(UnfinishedRestoresText({}), "");
}

TEST_F(FolderTest, ASideCopyThatCannotBeMadeSaysWhy) {
  const String db = Dir.File("a.gdb");
  Write(db, "data");
  if (!ProtectFolderFromNewFiles(Dir.Path(), true)) GTEST_SKIP() << "no way to protect a folder here";
  String error;
  const String copy = MakeSideCopy(db, error);
  ProtectFolderFromNewFiles(Dir.Path(), false);
  EXPECT_EQ(copy, "");
  EXPECT_EQ(error, "Не удается создать копию файла " + db + "~ : нет прав доступа");
}

TEST(Paths, TheSystemsReasonsInRussian) {
  const std::pair<int, const char*> cases[] = {
      {ENOSPC, "нет места на диске"}, {EROFS, "файловая система только для чтения"}, {EACCES, "нет прав доступа"},
      {EPERM, "нет прав доступа"},    {EDQUOT, "превышена дисковая квота"},           {EIO, "ошибка ввода-вывода"},
      {EEXIST, "файл с этим именем уже есть"}, {EINVAL, "файловая система не поддерживает эту операцию"}};
  for (const auto& [error, text] : cases) EXPECT_EQ(ErrnoText(error), text) << error;
  // A reason met seldom: the program's words first, the system's after them.
  EXPECT_EQ(ErrnoText(EHOSTDOWN).rfind("системная ошибка " + IntToStr(EHOSTDOWN) + " (", 0), 0u) << ErrnoText(EHOSTDOWN);
}

TEST_F(FolderTest, ARenameThatMustNotReplaceFallsBackOnALink) {
  // Both ways: the kernel's rename without replacing, and the link that stands in where a file system
  // refuses it.
  for (auto rename : {&RenameNoReplace, &RenameByLink}) {
    const String from = Dir.File("a.gdb.restoring"), to = Dir.File("a.gdb");
    Write(from, "restored");
    EXPECT_EQ(rename(from, to), 0);
    EXPECT_EQ(FileBytes(to), "restored");
    EXPECT_FALSE(PathExists(from));
    // What appeared meanwhile is never replaced, and the restored file stays.
    Write(from, "newer");
    EXPECT_EQ(rename(from, to), EEXIST);
    EXPECT_EQ(FileBytes(to), "restored");
    EXPECT_EQ(FileBytes(from), "newer");
    DeleteFile(from);
    DeleteFile(to);
  }
}

TEST_F(FolderTest, WhatAnUnfinishedRestoreLeftIsFoundUnlessItsRestoreGoesOn) {
  Write(Dir.File("a.gdb"));
  Write(Dir.File("a.gdb.restoring"));
  Write(Dir.File("b.gdb~.999999999.0"));  // a copy whose process is gone
  Write(Dir.File("b.gdb~." + IntToStr(static_cast<int64_t>(getpid())) + ".3"));  // this process: going on
  Write(Dir.File("c.gdb~"));
  Write(Dir.File("d.gdb~.12.x"));
  ForceDirectories(Dir.File("e.gdb.restoring"));
  symlink(Outside.File("x").c_str(), Dir.File("f.gdb.restoring").c_str());
  EXPECT_EQ(UnfinishedRestoreFiles(Dir.Path()),
            (std::vector<String>{Dir.File("a.gdb.restoring"), Dir.File("b.gdb~.999999999.0")}));
  EXPECT_TRUE(UnfinishedRestoreFiles(Dir.File("нет")).empty());
  // A restore that goes on in another program: its engine holds the file's lock (a lock of another open
  // file conflicts with the look, even in one process).
  const int fd = open(Dir.File("a.gdb.restoring").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  EXPECT_EQ(UnfinishedRestoreFiles(Dir.Path()), std::vector<String>{Dir.File("b.gdb~.999999999.0")});
  close(fd);
}

TEST_F(FolderTest, DeletingATreeRemovesLinksAndNeverEntersThem) {
  const String tree = Dir.File("11-12-2026-06-00-00");
  ForceDirectories(tree + "/вложенная/глубже");
  Write(tree + "/a.gdb.gbk");
  Write(tree + "/вложенная/b.gbk");
  Write(tree + "/вложенная/глубже/c");
  Write(Outside.File("keep.gdb"), "keep");
  ForceDirectories(Outside.File("folder"));
  Write(Outside.File("folder/inner"), "inner");
  symlink(Outside.Path().c_str(), (tree + "/to-outside").c_str());
  symlink(Outside.File("keep.gdb").c_str(), (tree + "/вложенная/to-file").c_str());
  symlink(Outside.File("folder").c_str(), (tree + "/вложенная/глубже/to-folder").c_str());
  symlink("/nonexistent/target", (tree + "/dangling").c_str());
  const String cwd = GetCurrentDir();
  String message;
  EXPECT_TRUE(DeleteFolderTree(tree, message)) << message;
  EXPECT_EQ(message, "");
  EXPECT_FALSE(PathExists(tree));
  EXPECT_EQ(GetCurrentDir(), cwd);
  EXPECT_EQ(FileBytes(Outside.File("keep.gdb")), "keep");
  EXPECT_EQ(FileBytes(Outside.File("folder/inner")), "inner");
}

TEST_F(FolderTest, ABackupFolderThatIsItselfALinkLosesTheLinkOnly) {
  Write(Outside.File("keep.gbk"), "keep");
  const String link = Dir.File("11-12-2026-06-00-00");
  symlink(Outside.Path().c_str(), link.c_str());
  String message;
  EXPECT_TRUE(DeleteFolderTree(link, message));
  EXPECT_FALSE(PathExists(link));
  EXPECT_EQ(FileBytes(Outside.File("keep.gbk")), "keep");
}

TEST_F(FolderTest, AFolderThatCannotBeOpenedIsNamed) {
  String message;
  EXPECT_FALSE(DeleteFolderTree(Dir.File("нет"), message));
  EXPECT_EQ(message, "Не могу открыть каталог: " + Dir.File("нет"));
  Write(Dir.File("file"));
  EXPECT_FALSE(DeleteFolderTree(Dir.File("file"), message));
  EXPECT_EQ(message, "Не могу открыть каталог: " + Dir.File("file"));
  EXPECT_TRUE(FileExists(Dir.File("file")));
}

TEST_F(FolderTest, AFileThatCannotBeDeletedStopsTheDeletionWithItsName) {
  const String tree = Dir.File("tree");
  ForceDirectories(tree + "/locked");
  Write(tree + "/locked/a.gbk");
  if (!ProtectFromDeletion(tree + "/locked/a.gbk", true)) GTEST_SKIP() << "no way to protect a file here";
  String message;
  const bool deleted = DeleteFolderTree(tree, message);
  ProtectFromDeletion(tree + "/locked/a.gbk", false);
  EXPECT_FALSE(deleted);
  EXPECT_EQ(message, "Не могу удалить файл: a.gbk");
  EXPECT_TRUE(FileExists(tree + "/locked/a.gbk"));
}

}  // namespace
}  // namespace apptest

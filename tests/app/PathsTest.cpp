// Joining paths, the backup stamp and names, protocols, listing by masks, the side copy and the deletion of
// a folder tree that never follows a link.
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "AppSupport.h"
#include "MutationLoop.h"
#include "app/fileNames.h"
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
  // A path on the server the server cannot be given: not UTF-8. A local project does not use it.
  TProjectSettings named;
  named.IsRemote = true;
  named.Protocol = 3;
  named.RmFolder = "/srv/dir\xFF\x01" "bad";
  EXPECT_EQ(CheckRunProtocol(named),
            "Путь до БД на сервере /srv/dir\\xFF\\x01bad содержит имя не в кодировке UTF-8: сервер БД не может "
            "открыть файлы по такому пути. Переименуйте папку на сервере и укажите новый путь в проекте.");
  named.RmFolder = "/srv/склад";
  EXPECT_EQ(CheckRunProtocol(named), "");
  named.IsRemote = false;
  named.RmFolder = "/srv/dir\xFF" "bad";
  EXPECT_EQ(CheckRunProtocol(named), "");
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
  // The record of the files the program made lives in a folder of the case's own.
  void SetUp() override { SetMadeFilesFolder(Record.Path()); }
  void TearDown() override { SetMadeFilesFolder(String()); }
  scratch::Folder Dir{"vorn-app-paths"};
  scratch::Folder Outside{"vorn-app-outside"};
  scratch::Folder Record{"vorn-app-record"};
  void Write(const String& path, const char* text = "x") { std::ofstream(path, std::ios::binary) << text; }
};

TEST_F(FolderTest, ListsRegularVisibleFilesByTheMasksSorted) {
  for (const char* name : {"b.gdb", "A.gdb", "в.GDB", "a.txt", ".h.gdb", "z.gdba"}) Write(Dir.File(name));
  ForceDirectories(Dir.File("d.gdb"));
  ASSERT_EQ(symlink(Dir.File("b.gdb").c_str(), Dir.File("link.gdb").c_str()), 0);
  EXPECT_EQ(ListFilesByMasks(Dir.Path(), "*.gdb; *.gdba"),
            (std::vector<String>{"A.gdb", "b.gdb", "link.gdb", "z.gdba", "в.GDB"}));
  EXPECT_TRUE(ListFilesByMasks(Dir.Path(), "").empty());
  EXPECT_TRUE(ListFilesByMasks(Dir.Path(), " ; ").empty());
  EXPECT_TRUE(ListFilesByMasks(Dir.File("none"), "*.*").empty());
  EXPECT_TRUE(ListFilesByMasks("", "*.*").empty());
}

// The older side copy a kept one replaces is freed on a thread of its own: for a database of gigabytes
// the file system takes seconds to free it, which the restore's result does not wait for. A name that
// is no regular file of its own (a link, a file with a second name) is only replaced.
TEST_F(FolderTest, TheOlderSideCopyAKeptOneReplacesIsFreedOnAThreadOfItsOwn) {
  ScopeExit resetSeams([] { FileSystemSeams() = TFileSystemSeams{}; });
  std::mutex lock;
  std::vector<String> letGo;
  std::promise<std::thread::id> last;
  const String lastDb = Dir.File("last.gdb");
  FileSystemSeams().OlderSideCopyLetGo = [&](const String& sideCopy) {
    std::lock_guard<std::mutex> guard(lock);
    letGo.push_back(sideCopy);
    if (sideCopy == lastDb + "~") last.set_value(std::this_thread::get_id());
  };
  String error;
  auto keep = [&](const String& db) {
    Write(db, ("current " + db).c_str());
    const String copy = MakeSideCopy(db, error);
    ASSERT_FALSE(copy.empty()) << error;
    ASSERT_TRUE(KeepSideCopy(copy, db, error)) << error;
    EXPECT_EQ(FileBytes(db + "~"), "current " + db);
  };
  // None there, a link there, a second name of a file that stays.
  keep(Dir.File("none.gdb"));
  Write(Outside.File("target"), "untouched");
  ASSERT_EQ(symlink(Outside.File("target").c_str(), Dir.File("link.gdb~").c_str()), 0);
  keep(Dir.File("link.gdb"));
  Write(Dir.File("twice.gdb~"), "older");
  ASSERT_EQ(link(Dir.File("twice.gdb~").c_str(), Outside.File("second").c_str()), 0);
  keep(Dir.File("twice.gdb"));
  EXPECT_EQ(FileBytes(Outside.File("second")), "older");
  EXPECT_EQ(FileBytes(Outside.File("target")), "untouched");
  // An older side copy of its own.
  Write(lastDb + "~", "older");
  std::future<std::thread::id> freed = last.get_future();
  keep(lastDb);
  ASSERT_EQ(freed.wait_for(std::chrono::seconds(60)), std::future_status::ready)
      << "the older side copy was freed by the rename over it, on the run's own thread";
  EXPECT_NE(freed.get(), std::this_thread::get_id());
  std::lock_guard<std::mutex> guard(lock);
  EXPECT_EQ(letGo, std::vector<String>{lastDb + "~"});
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
  ASSERT_EQ(symlink(Outside.File("target").c_str(), (db + "~").c_str()), 0);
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
  ASSERT_EQ(symlink(Outside.File("real.gdb").c_str(), Dir.File("b.gdb").c_str()), 0);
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
  // Each left by a restore of the program that was killed: the record knows them (and, for c and f, the
  // restored file that took the database's place).
  for (const char* name : {"a", "b", "c", "d", "e", "f"}) {
    const String copy = Dir.File(String(name) + ".gdb" + dead + "1");
    const bool replaced = name[0] == 'c' || name[0] == 'f';
    RecordLeftover(mfSideCopy, copy, replaced ? IdentityOfPath(Dir.File(String(name) + ".gdb")) : TFileIdentity{});
  }
  for (const char* name : {"a", "e"}) RecordLeftover(mfRestoredFile, Dir.File(String(name) + ".gdb.restoring"));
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
  ASSERT_EQ(symlink(Outside.File("x").c_str(), Dir.File("f.gdb.restoring").c_str()), 0);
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
  ASSERT_EQ(symlink(Outside.Path().c_str(), (tree + "/to-outside").c_str()), 0);
  ASSERT_EQ(symlink(Outside.File("keep.gdb").c_str(), (tree + "/вложенная/to-file").c_str()), 0);
  ASSERT_EQ(symlink(Outside.File("folder").c_str(), (tree + "/вложенная/глубже/to-folder").c_str()), 0);
  ASSERT_EQ(symlink("/nonexistent/target", (tree + "/dangling").c_str()), 0);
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
  ASSERT_EQ(symlink(Outside.Path().c_str(), link.c_str()), 0);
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


// ---- the record of the files the program made ------------------------------------------------------------

// The name of a temporary side copy of database this process makes.
String OwnCopyName(const String& database) { return database + "~." + IntToStr(static_cast<int64_t>(getpid())) + ".1"; }

std::vector<TMadeFile> SampleRecord() {
  std::vector<TMadeFile> files(3);
  files[0].Kind = mfSideCopy;
  files[0].Path = "/базы/склад.gdb~.4242.0";
  files[0].Maker = TMakerStamp{4242, 123456789, 0xABCDEF0123456789ull};
  files[0].Identity = TFileIdentity{2049, 77};
  files[0].Restored = TFileIdentity{2049, 78};
  files[1].Kind = mfRestoredFile;
  files[1].Path = "/базы/склад.gdb.restoring";
  files[1].Maker = files[0].Maker;
  files[2].Kind = mfPartialBackup;
  files[2].Path = "/архив/11-12-2026-06-00-00/склад.gdb.gbk.part";
  files[2].Maker = TMakerStamp{7, 1, 2};
  files[2].Identity = TFileIdentity{static_cast<dev_t>(~0ull), static_cast<ino_t>(~0ull)};
  TMadeFile& name = files.emplace_back();
  name.Kind = mfEngineName;
  name.Path = "/базы/.vorn-4242-1.gdb";
  name.Of = "/базы/\xF1\xEA\xEB\xE0\xE4.gdb";
  name.Maker = TMakerStamp{4242, 123456789, 0xABCDEF0123456789ull, 0x0123456789ABCDEFull};
  name.Identity = TFileIdentity{2049, 77};
  return files;
}

// A record as the version before kept it: no makers' hosts, no second names. Each entry: kind, pid, start,
// boot, identity, restored identity, path.
std::string OlderFormRecord(const std::vector<TMadeFile>& files) {
  std::string out = "VORNMF1\n";
  auto put = [&](uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  put(files.size(), 4);
  for (const TMadeFile& f : files) {
    put(f.Kind, 1);
    put(static_cast<uint32_t>(f.Maker.Pid), 4);
    put(f.Maker.Start, 8);
    put(f.Maker.Boot, 8);
    put(f.Identity.Device, 8);
    put(f.Identity.Inode, 8);
    put(f.Restored.Device, 8);
    put(f.Restored.Inode, 8);
    put(f.Path.size(), 4);
    out += f.Path;
  }
  return out;
}

TEST(MadeFiles, TheRecordReadsBackWhatItWrote) {
  const std::vector<TMadeFile> files = SampleRecord();
  const std::vector<TMadeFile> back = DecodeMadeFiles(EncodeMadeFiles(files));
  ASSERT_EQ(back.size(), files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(back[i].Kind, files[i].Kind);
    EXPECT_EQ(back[i].Path, files[i].Path);
    EXPECT_TRUE(back[i].Maker == files[i].Maker);
    EXPECT_TRUE(back[i].Identity == files[i].Identity);
    EXPECT_TRUE(back[i].Restored == files[i].Restored);
    EXPECT_EQ(back[i].Of, files[i].Of);
  }
  EXPECT_TRUE(DecodeMadeFiles(EncodeMadeFiles({})).empty());
}

// A record the version before kept still reads, every entry as it was; the first change keeps them all
// (in the form written now), and until then a second name the record does not hold is not known never to
// have been the program's (that version did not record them).
TEST(MadeFiles, ARecordOfTheOlderFormStillReadsAndLosesNothing) {
  std::vector<TMadeFile> files = SampleRecord();
  files.pop_back();  // the older form knew no second names
  const std::string older = OlderFormRecord(files);
  bool olderForm = false;
  const std::vector<TMadeFile> back = DecodeMadeFiles(older, &olderForm);
  EXPECT_TRUE(olderForm);
  ASSERT_EQ(back.size(), files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(back[i].Kind, files[i].Kind);
    EXPECT_EQ(back[i].Path, files[i].Path);
    EXPECT_TRUE(back[i].Maker == files[i].Maker);
    EXPECT_EQ(back[i].Maker.Host, 0u);
    EXPECT_TRUE(back[i].Identity == files[i].Identity);
    EXPECT_TRUE(back[i].Restored == files[i].Restored);
    EXPECT_EQ(back[i].Of, "");
  }
  DecodeMadeFiles(EncodeMadeFiles(files), &olderForm);
  EXPECT_FALSE(olderForm);
  // A kind the older form never had is a damaged record of that form.
  std::string unknownKind = older;
  unknownKind[12] = mfEngineName;
  EXPECT_THROW(DecodeMadeFiles(unknownKind), Exception);
  mutation::Run(older, [](const std::string& input) { DecodeMadeFiles(input); });

  // On disk: the entries of files that are there (their makers gone) all outlive the first change.
  scratch::Folder record("vorn-app-older-record"), dir("vorn-app-older-files");
  SetMadeFilesFolder(record.Path());
  ScopeExit noRecord([] { SetMadeFilesFolder(String()); });
  std::vector<TMadeFile> onDisk;
  for (const char* name : {"a.gdb~.999999999.1", "b.gdb.restoring", "c.gdb.gbk.part"}) {
    std::ofstream(dir.File(name), std::ios::binary) << name;
    TMadeFile& f = onDisk.emplace_back();
    f.Kind = onDisk.size() == 1 ? mfSideCopy : onDisk.size() == 2 ? mfRestoredFile : mfPartialBackup;
    f.Path = dir.File(name);
    // A process id no process has, the one the side copy's name holds.
    f.Maker = TMakerStamp{999999999, 1, ThisProcessStamp().Boot};
    f.Identity = IdentityOfPath(f.Path);
  }
  std::ofstream(record.File("made-files"), std::ios::binary) << OlderFormRecord(onDisk);
  TMadeFilesRecord read = ReadMadeFileRecord();
  EXPECT_EQ(read.Files.size(), 3u);
  EXPECT_TRUE(read.Complete);
  EXPECT_FALSE(read.SecondNamesComplete);
  ASSERT_TRUE(RecordMadeFile(mfSideCopy, dir.File(OwnCopyName("d.gdb"))));
  read = ReadMadeFileRecord();
  ASSERT_EQ(read.Files.size(), 4u);
  EXPECT_TRUE(read.SecondNamesComplete);
  for (size_t i = 0; i < onDisk.size(); ++i) {
    EXPECT_EQ(read.Files[i].Path, onDisk[i].Path);
    EXPECT_EQ(read.Files[i].Kind, onDisk[i].Kind);
    EXPECT_TRUE(read.Files[i].Identity == onDisk[i].Identity);
    EXPECT_TRUE(read.Files[i].Maker == onDisk[i].Maker);
  }
  EXPECT_EQ(FileBytes(record.File("made-files")).substr(0, 8), "VORNMF3\n");
}

// A path the record could not read back is never written into it: one such entry would leave the whole
// record unreadable.
TEST(MadeFiles, APathTheRecordCannotHoldIsNotRecorded) {
  scratch::Folder record("vorn-app-paths-record");
  SetMadeFilesFolder(record.Path());
  ScopeExit noRecord([] { SetMadeFilesFolder(String()); });
  ASSERT_TRUE(RecordMadeFile(mfSideCopy, "/базы/" + OwnCopyName("a.gdb")));
  EXPECT_FALSE(RecordMadeFile(mfSideCopy, "базы/" + OwnCopyName("b.gdb")));
  EXPECT_FALSE(RecordMadeFile(mfEngineName, "/базы/.vorn-1-1.gdb", "базы/c.gdb"));
  EXPECT_FALSE(RecordExistingFile(mfPartialBackup, "", TFileIdentity{1, 2}));
  EXPECT_FALSE(RecordMadeFile(mfSideCopy, "/" + String(MadeFilePathLimit, 'a')));
  const TMadeFilesRecord read = ReadMadeFileRecord();
  EXPECT_TRUE(read.Complete);
  ASSERT_EQ(read.Files.size(), 1u);
  EXPECT_EQ(read.Files[0].Path, "/базы/" + OwnCopyName("a.gdb"));
}

// Every count and length is checked against what is left before anything is reserved or read: a damaged
// record is refused with the clear error in bounded time and memory.
TEST(MadeFiles, ADamagedRecordIsRefusedInBoundedTimeAndMemory) {
  const std::string valid = EncodeMadeFiles(SampleRecord());
  auto put32 = [](std::string s, size_t at, uint32_t v) {
    for (int b = 0; b < 4; ++b) s[at + b] = static_cast<char>(v >> (8 * b));
    return s;
  };
  const size_t firstPathLength = 8 + 4 + 1 + 4 + 8 * 8;
  // The last entry: its path, then the length of its database's path.
  const size_t lastOfLength = valid.size() - SampleRecord().back().Of.size() - 4;
  const struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"another file", "#!/bin/sh\n"},
      {"a count past the bytes", put32(valid, 8, 0xFFFFFFFFu)},
      {"a count past the limit", put32(valid, 8, MadeFilesLimit + 1)},
      {"a path length past the bytes", put32(valid, firstPathLength, 0x7FFFFFFFu)},
      {"a path length past the limit", put32(valid, firstPathLength, MadeFilePathLimit + 1)},
      {"an empty path", put32(valid, firstPathLength, 0)},
      {"an unknown kind", [&] { std::string s = valid; s[12] = 9; return s; }()},
      {"a database path length past the bytes", put32(valid, lastOfLength, 0x7FFFFFFFu)},
      {"a database path length past the limit", put32(valid, lastOfLength, MadeFilePathLimit + 1)},
      {"a database path that is not absolute", [&] { std::string s = valid; s[lastOfLength + 4] = 'x'; return s; }()},
      {"cut short", valid.substr(0, valid.size() - 3)},
      {"a byte more", valid + "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      DecodeMadeFiles(c.bytes);
      ADD_FAILURE() << "read";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Запись о файлах, созданных программой, повреждена");
    }
  }
  mutation::Run(valid, [](const std::string& input) { DecodeMadeFiles(input); });
}

TEST_F(FolderTest, TheRecordKeepsWhatIsMadeUntilItIsGoneAndNeverTakesOverAnotherFilesName) {
  const String file = Dir.File("a.gdb.restoring");
  ASSERT_TRUE(RecordMadeFile(mfRestoredFile, file));
  std::vector<TMadeFile> files = ReadMadeFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_FALSE(files[0].Made());
  EXPECT_TRUE(files[0].Maker == ThisProcessStamp());
  EXPECT_TRUE(MakerAlive(files[0].Maker));
  Write(file);
  ASSERT_TRUE(ConfirmMadeFile(file, IdentityOfPath(file)));
  ASSERT_NE(FindMadeFile(ReadMadeFiles(), file), nullptr);
  EXPECT_TRUE(FindMadeFile(ReadMadeFiles(), file)->Identity == IdentityOfPath(file));
  // Its maker gone, the file stays known while it is there; a name whose file is there is not taken over.
  MakersGone();
  EXPECT_FALSE(MakerAlive(ReadMadeFiles()[0].Maker));
  EXPECT_FALSE(RecordMadeFile(mfRestoredFile, file));
  // Gone from the disk: the entry goes with the next change.
  DeleteFile(file);
  ASSERT_TRUE(RecordMadeFile(mfSideCopy, Dir.File(OwnCopyName("b.gdb"))));
  files = ReadMadeFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].Path, Dir.File(OwnCopyName("b.gdb")));
  ASSERT_TRUE(ForgetMadeFile(Dir.File(OwnCopyName("b.gdb"))));
  EXPECT_TRUE(ReadMadeFiles().empty());
  // A damaged record knows nothing (every file is unknown then), and is never replaced: the entries it
  // holds would be lost with it.
  const std::string damaged = "VORNMF1\n" + std::string(40, '\xFF');
  std::ofstream(Record.File("made-files"), std::ios::binary) << damaged;
  EXPECT_TRUE(ReadMadeFiles().empty());
  EXPECT_FALSE(ReadMadeFileRecord().Complete);
  EXPECT_FALSE(RecordMadeFile(mfPartialBackup, Dir.File("c.gbk.part")));
  EXPECT_EQ(FileBytes(Record.File("made-files")), damaged);
}

// A record that cannot be read (damaged, a folder or a link or a named pipe under its name) knows nothing
// and is never replaced; that is said once, with what it means for the files the program left, and a file
// of the program's names is named as one the program does not know whether it made, never as one it did
// not make.
TEST_F(FolderTest, ARecordThatCannotBeReadIsNeverReplacedAndSaidOnce) {
  const String record = Record.File("made-files"), copy = Dir.File("a.gdb~.999999999.1");
  const String work = Dir.File("b.gdb.restoring");
  Write(Dir.File("a.gdb"), "the database");
  Write(copy, "the database before a restore");
  Write(Dir.File("b.gdb"), "b");
  Write(work, "restored");
  const struct Case {
    const char* name;
    std::function<void()> spoil;
    const char* reason;
  } cases[] = {
      {"damaged", [&] { std::ofstream(record, std::ios::binary) << "VORNMF1\n" << std::string(40, '\xFF'); },
       "запись повреждена"},
      {"a folder", [&] { ForceDirectories(record + "/inside"); }, "под этим именем директория, а не файл записи"},
      {"a link", [&] { ASSERT_EQ(symlink(Outside.File("elsewhere").c_str(), record.c_str()), 0); },
       "под этим именем символическая ссылка, а не файл записи"},
      {"a named pipe", [&] { mkfifo(record.c_str(), 0600); }, "под этим именем не обычный файл"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The files as a killed restore of the program left them, in a record that could be read.
    std::filesystem::remove_all(Record.Path());
    ForceDirectories(Record.Path());
    SetMadeFilesFolder(Record.Path());
    RecordLeftover(mfSideCopy, copy);
    RecordLeftover(mfRestoredFile, work);
    ASSERT_EQ(UnfinishedRestoreLeftovers(Dir.Path()).size(), 2u);
    std::filesystem::remove(record);
    c.spoil();
    struct stat before {};
    ASSERT_EQ(lstat(record.c_str(), &before), 0);
    const std::string bytes = S_ISREG(before.st_mode) ? FileBytes(record) : std::string();
    const TMadeFilesRecord read = ReadMadeFileRecord();
    EXPECT_TRUE(read.Files.empty());
    EXPECT_FALSE(read.Complete);
    // Never replaced.
    EXPECT_FALSE(RecordMadeFile(mfPartialBackup, Dir.File("c.gbk.part")));
    EXPECT_FALSE(ForgetMadeFile(copy));
    struct stat after {};
    ASSERT_EQ(lstat(record.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
    if (S_ISREG(after.st_mode)) {
      EXPECT_EQ(FileBytes(record), bytes);
    }
    // Said once.
    const String said = TakeMadeFilesTrouble();
    EXPECT_EQ(said.rfind("Запись о файлах, созданных программой, не читается : " + record + " : " + c.reason +
                             ". Пока это так, программа не знает, какие из оставшихся файлов временных копий БД, "
                             "восстановления БД и незавершенных резервных копий создала она: ни одного из них она не "
                             "удаляет, не называет ненужным и не предлагает удалить",
                         0),
              0u)
        << said;
    EXPECT_EQ(TakeMadeFilesTrouble(), "");
    ReadMadeFileRecord();
    EXPECT_EQ(TakeMadeFilesTrouble(), "");
    // What the program left: not known to be its own, nor known not to be; never deletable, never removed.
    const std::vector<TUnfinishedRestoreFile> found = UnfinishedRestoreLeftovers(Dir.Path());
    ASSERT_EQ(found.size(), 2u);
    for (const TUnfinishedRestoreFile& f : found) {
      SCOPED_TRACE(f.Path);
      EXPECT_TRUE(f.Unsure);
      EXPECT_FALSE(f.Known);
      EXPECT_FALSE(f.Deletable);
      EXPECT_NE(f.Meaning.find("; создала ли его программа, она не знает (запись о созданных ею файлах не читается или "
                               "была удалена)"),
                String::npos)
          << f.Meaning;
      EXPECT_EQ(f.Meaning.find("не создавала"), String::npos) << f.Meaning;
    }
    const String text = UnfinishedRestoresText(found);
    EXPECT_EQ(text.rfind("Найдены файлы с такими именами, какие программа дает файлам восстановления БД; создала ли их "
                         "программа, она не знает: она их не трогает и не знает, что в них:",
                         0),
              0u)
        << text;
    bool removed = true;
    EXPECT_EQ(ClearRestoreWorkFile(work, Dir.File("b.gdb"), removed),
              "Под именем " + work + " есть файл, о котором программа не знает, создавала ли она его (запись о созданных "
              "ею файлах не читается или была удалена): восстановление этой БД не начато, ничего не изменено. Если "
              "этот файл не нужен, удалите или переименуйте его");
    EXPECT_FALSE(removed);
    EXPECT_EQ(FileBytes(work), "restored");
    std::filesystem::remove_all(record);
  }
}

// A record that was deleted: said once, and from then on a file that is not in the record (the ones made
// before it went) is not called one the program never made, also once a new record is kept. A record an
// older program removed when it held nothing (its lock file without a word) was not deleted.
TEST_F(FolderTest, ADeletedRecordIsSaidOnceAndTheFilesMadeBeforeAreNotDisowned) {
  const String record = Record.File("made-files"), copy = Dir.File("a.gdb~.999999999.1");
  Write(Dir.File("a.gdb"), "the database");
  std::ofstream(Record.File("made-files.lock"), std::ios::binary);
  EXPECT_TRUE(ReadMadeFileRecord().Complete);
  EXPECT_EQ(TakeMadeFilesTrouble(), "");
  // Kept once, it stays also when it holds nothing.
  ASSERT_TRUE(RecordMadeFile(mfPartialBackup, Dir.File("c.gbk.part")));
  ASSERT_TRUE(ForgetMadeFile(Dir.File("c.gbk.part")));
  EXPECT_TRUE(PathExists(record));
  EXPECT_TRUE(ReadMadeFileRecord().Complete);
  // A killed restore's side copy, which the record knows.
  Write(copy, "the database before a restore");
  RecordLeftover(mfSideCopy, copy);
  ASSERT_EQ(UnfinishedRestoreLeftovers(Dir.Path()).size(), 1u);
  EXPECT_TRUE(UnfinishedRestoreLeftovers(Dir.Path())[0].Known);
  // Deleted.
  ASSERT_TRUE(DeleteFile(record));
  EXPECT_FALSE(ReadMadeFileRecord().Complete);
  EXPECT_EQ(TakeMadeFilesTrouble(),
            "Запись о файлах, созданных программой, удалена : " + record +
                ". Файлы, которые программа создала до этого и которые остались, ей больше не известны: программа не "
                "знает, какие из оставшихся файлов временных копий БД, восстановления БД и незавершенных резервных "
                "копий создала она: ни одного из них она не удаляет, не называет ненужным и не предлагает удалить.");
  EXPECT_EQ(TakeMadeFilesTrouble(), "");
  auto leftover = [&] {
    const std::vector<TUnfinishedRestoreFile> found = UnfinishedRestoreLeftovers(Dir.Path());
    return found.size() == 1 ? found[0] : TUnfinishedRestoreFile{};
  };
  EXPECT_TRUE(leftover().Unsure);
  EXPECT_FALSE(leftover().Deletable);
  // A new record is kept; what was made before stays unknown.
  ASSERT_TRUE(RecordMadeFile(mfPartialBackup, Dir.File("d.gbk.part")));
  EXPECT_EQ(ReadMadeFileRecord().Files.size(), 1u);
  EXPECT_FALSE(ReadMadeFileRecord().Complete);
  EXPECT_TRUE(leftover().Unsure);
  EXPECT_EQ(leftover().Meaning.find("не создавала"), String::npos) << leftover().Meaning;
  EXPECT_EQ(TakeMadeFilesTrouble(), "");
}

// ---- a file known by what it is, not by the text of its path ------------------------------------------------

// Runs check on a thread of its own that sees folder mounted once more at view (a bind mount: a second
// mount of the same file system, as another mount namespace of the system may have it). False, with
// nothing run, where the system refuses mounts.
bool WithSecondMount(const String& folder, const String& view, const std::function<void()>& check) {
  bool mounted = false;
  // The mount namespace is the thread's own: the rest of the process never sees the mount, and it goes
  // with the thread.
  std::thread thread([&] {
    if (unshare(CLONE_NEWNS) != 0) return;
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return;
    if (mount(folder.c_str(), view.c_str(), nullptr, MS_BIND, nullptr) != 0) return;
    mounted = true;
    check();
  });
  thread.join();
  return mounted;
}

class ReachedLeftovers : public FolderTest {
protected:
  // The two leftovers of a killed restore whose database's names were made links to them by path(name),
  // a path of its own to the leftover: a side copy that is the only name of a's data (a.gdb moved away
  // and deleted), and the restored file b.gdb.restoring (b.gdb moved to b.gdb.keep).
  void Arrange(const std::function<String(const String&)>& path) {
    Write(Copy, "a's data");
    RecordLeftover(mfSideCopy, Copy);
    ASSERT_EQ(symlink(path(ExtractFileName(Copy)).c_str(), Dir.File("a.gdb").c_str()), 0);
    Write(Dir.File("b.gdb.keep"), "b's earlier database");
    Write(Work, "restored");
    RecordLeftover(mfRestoredFile, Work);
    ASSERT_EQ(symlink(path(ExtractFileName(Work)).c_str(), Dir.File("b.gdb").c_str()), 0);
  }
  // Neither is called deletable nor removed: each is what a database's name leads to.
  void CheckKept() {
    const std::vector<TUnfinishedRestoreFile> found = UnfinishedRestoreLeftovers(Dir.Path());
    ASSERT_EQ(found.size(), 2u);
    const std::pair<String, String> expected[] = {
        {Copy, "имя БД " + Dir.File("a.gdb") + " — ссылка на этот файл: это и есть файл БД, не удаляйте его"},
        {Work, "имя БД " + Dir.File("b.gdb") + " — ссылка на этот файл: это и есть файл БД, не удаляйте его"}};
    for (size_t i = 0; i < found.size(); ++i) {
      SCOPED_TRACE(found[i].Path);
      EXPECT_EQ(found[i].Path, expected[i].first);
      EXPECT_EQ(found[i].Meaning, expected[i].second);
      EXPECT_FALSE(found[i].Deletable);
    }
    const String text = UnfinishedRestoresText(found);
    EXPECT_EQ(text.find("можно удалить"), String::npos) << text;
    EXPECT_EQ(LinkLeadingTo(Copy, Dir.File("a.gdb")), Dir.File("a.gdb"));
    bool removed = true;
    EXPECT_EQ(ClearRestoreWorkFile(Work, Dir.File("b.gdb"), removed),
              "На файл " + Work + " ведет ссылка " + Dir.File("b.gdb") +
                  ": восстановление этой БД не начато, ничего не изменено");
    EXPECT_FALSE(removed);
    EXPECT_EQ(FileBytes(Work), "restored");
    EXPECT_EQ(FileBytes(Copy), "a's data");
  }
  const String Copy = Dir.File("a.gdb~.999999999.1");
  const String Work = Dir.File("b.gdb.restoring");
};

// The database's name is a link to the leftover through a bind mount of the database's folder: the path
// differs from the leftover's own, the file is the same.
TEST_F(ReachedLeftovers, ThroughASecondMountOfTheFolder) {
  const String view = Outside.File("вид");
  ASSERT_TRUE(ForceDirectories(view));
  Arrange([&](const String& name) { return view + "/" + name; });
  if (!WithSecondMount(Dir.Path(), view, [&] { CheckKept(); })) GTEST_SKIP() << "no mounts here";
}

// The same name reached by other kinds of paths: through a link to the folder, through "..", through the
// process's open descriptor of the folder.
TEST_F(ReachedLeftovers, ThroughOtherPathsToTheFolder) {
  const int folder = open(Dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  ScopeExit closeFolder([&] { close(folder); });
  ASSERT_EQ(symlink(Dir.Path().c_str(), Outside.File("via").c_str()), 0);
  const String descriptor = "/proc/" + IntToStr(static_cast<int64_t>(getpid())) + "/fd/" + IntToStr(folder);
  const struct Case {
    const char* name;
    std::function<String(const String&)> path;
  } cases[] = {
      {"a link to the folder", [&](const String& name) { return Outside.File("via/" + name); }},
      {"..", [&](const String& name) { return Outside.File("../" + ExtractFileName(Dir.Path()) + "/" + name); }},
      {"a descriptor", [&](const String& name) { return descriptor + "/" + name; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& e : std::filesystem::directory_iterator(Dir.Path())) std::filesystem::remove(e.path());
    Arrange(c.path);
    CheckKept();
  }
}

// A link that reaches the same file through another name of it (a second hard link elsewhere): the side
// copy is then only a second name of the database's file and can go, and the restore of a database under
// such a link works (the link keeps leading to the file). The restored file, whatever way a name of the
// database leads to it, stays.
TEST_F(ReachedLeftovers, ThroughASecondHardLinkTheCopyIsASecondName) {
  Arrange([&](const String& name) {
    const String other = Outside.File(name);
    EXPECT_EQ(link(Dir.File(name).c_str(), other.c_str()), 0);
    return other;
  });
  const std::vector<TUnfinishedRestoreFile> found = UnfinishedRestoreLeftovers(Dir.Path());
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].Meaning, "второе имя самого файла БД " + Dir.File("a.gdb") + " (не копия): БД не изменена, это "
                              "имя можно удалить (программа удалит его сама при следующей работе с этой БД)");
  EXPECT_TRUE(found[0].Deletable);
  EXPECT_EQ(LinkLeadingTo(Copy, Dir.File("a.gdb")), "");
  EXPECT_EQ(found[1].Meaning, "имя БД " + Dir.File("b.gdb") + " — ссылка на этот файл: это и есть файл БД, не удаляйте его");
  EXPECT_FALSE(found[1].Deletable);
  bool removed = true;
  EXPECT_NE(ClearRestoreWorkFile(Work, Dir.File("b.gdb"), removed), "");
  EXPECT_FALSE(removed);
  EXPECT_EQ(FileBytes(Work), "restored");
}

// A backup's folder is not deleted while a backup file in it is still written: by a process of the program
// that runs (the record says so), or, when the record does not know the file, one written to a moment ago.
TEST_F(FolderTest, ABackupFolderIsNotDeletedWhileABackupFileInItIsWritten) {
  const String folder = Dir.File("11-12-2026-06-00-00"), part = folder + "/b.gdb.gbk.part";
  ASSERT_TRUE(ForceDirectories(folder));
  Write(folder + "/a.gdb.gbk", "complete");
  Write(folder + "/c.gdb.gbk.failed", "what a failed backup wrote");
  EXPECT_EQ(BackupStillWritten(folder), "");
  Write(part, "being written");
  auto age = [&](int seconds) {
    timespec times[2] = {{0, UTIME_OMIT}, {0, 0}};
    clock_gettime(CLOCK_REALTIME, &times[1]);
    times[1].tv_sec -= seconds;
    ASSERT_EQ(utimensat(AT_FDCWD, part.c_str(), times, 0), 0);
  };
  const String later = ". Удалите резервную копию, когда резервирование закончится.";
  // Its writer runs.
  ASSERT_TRUE(RecordExistingFile(mfPartialBackup, part, IdentityOfPath(part)));
  age(3600);
  EXPECT_EQ(BackupStillWritten(folder), "Резервная копия не удалена: в директории " + folder +
                                            " еще записывается файл b.gdb.gbk.part (резервирование идет в другой копии "
                                            "программы, процесс " + IntToStr(static_cast<int64_t>(getpid())) + ")" + later);
  // Its writer is gone: a file of a run that is over, however recent.
  MakersGone();
  age(0);
  EXPECT_EQ(BackupStillWritten(folder), "");
  // A file the record does not know: written to a moment ago, it may be written still.
  ASSERT_TRUE(ForgetMadeFile(part));
  EXPECT_EQ(BackupStillWritten(folder), "Резервная копия не удалена: в директории " + folder +
                                            " есть файл b.gdb.gbk.part, который изменялся меньше минуты назад, а кто "
                                            "его записывает, программа не знает (в ее записи о созданных файлах его "
                                            "нет): возможно, резервирование еще идет в другой копии программы" + later);
  age(static_cast<int>(kPartialBackupQuiet) + 5);
  EXPECT_EQ(BackupStillWritten(folder), "");
  EXPECT_EQ(BackupStillWritten(Dir.File("нет")), "");
}

// A backup file that a running copy of the program writes, recorded through another path to its folder (a
// link to the backup root): found by what the folder is, also before the server made the file.
TEST_F(FolderTest, ABackupFileWrittenThroughAnotherPathToItsFolderIsFoundByWhatItIs) {
  const String folder = Dir.File("11-12-2026-06-00-00"), via = Outside.File("корень");
  ASSERT_TRUE(ForceDirectories(folder));
  ASSERT_EQ(symlink(Dir.Path().c_str(), via.c_str()), 0);
  const String recorded = via + "/11-12-2026-06-00-00/b.gdb.gbk.part", part = folder + "/b.gdb.gbk.part";
  const String busy = "Резервная копия не удалена: в директории " + folder + " еще записывается файл b.gdb.gbk.part "
                      "(резервирование идет в другой копии программы, процесс " + IntToStr(static_cast<int64_t>(getpid())) +
                      "). Удалите резервную копию, когда резервирование закончится.";
  // Recorded, the server not yet at work.
  ASSERT_TRUE(RecordMadeFile(mfPartialBackup, recorded));
  EXPECT_EQ(BackupStillWritten(folder), busy);
  // Written, and quiet for an hour: its writer runs all the same.
  Write(part, "being written");
  ASSERT_TRUE(ConfirmMadeFile(recorded, IdentityOfPath(part)));
  timespec times[2] = {{0, UTIME_OMIT}, {0, 0}};
  clock_gettime(CLOCK_REALTIME, &times[1]);
  times[1].tv_sec -= 3600;
  ASSERT_EQ(utimensat(AT_FDCWD, part.c_str(), times, 0), 0);
  EXPECT_EQ(BackupStillWritten(folder), busy);
  EXPECT_EQ(BackupStillWritten(via + "/11-12-2026-06-00-00"),
            "Резервная копия не удалена: в директории " + via + "/11-12-2026-06-00-00 еще записывается файл "
            "b.gdb.gbk.part (резервирование идет в другой копии программы, процесс " +
                IntToStr(static_cast<int64_t>(getpid())) + "). Удалите резервную копию, когда резервирование закончится.");
  // Its writer gone: the file of a run that is over (the record knows it), however recent.
  MakersGone();
  times[1].tv_sec += 3600;
  ASSERT_EQ(utimensat(AT_FDCWD, part.c_str(), times, 0), 0);
  EXPECT_EQ(BackupStillWritten(folder), "");
  // A writer of another machine or container sharing the record: it cannot be looked at, and counts as running
  // where the folder's lock cannot tell (a network share whose clients keep their locks to themselves); on a
  // local file system the lock, which every writer takes, says that nobody writes.
  std::vector<TMadeFile> files = ReadMadeFiles();
  ASSERT_EQ(files.size(), 1u);
  files[0].Maker = TMakerStamp{1, 1, 1, ~ThisProcessStamp().Host};
  std::ofstream(Record.File("made-files"), std::ios::binary | std::ios::trunc) << EncodeMadeFiles(files);
  EXPECT_TRUE(MakerAlive(files[0].Maker));
  EXPECT_EQ(BackupStillWritten(folder), "");
  ScopeExit resetSeams([] { FileSystemSeams() = TFileSystemSeams{}; });
  FileSystemSeams().FolderLocksPerClient = true;
  EXPECT_NE(BackupStillWritten(folder), "");
}

// What a killed run recorded through another path to the database folder (a link to it) is its own all the
// same: the record is read by what the folder is.
TEST_F(FolderTest, ALeftoverRecordedThroughALinkToItsFolderIsKnownAsTheProgramsOwn) {
  const String via = Outside.File("базы");
  ASSERT_EQ(symlink(Dir.Path().c_str(), via.c_str()), 0);
  Write(Dir.File("b.gdb"), "the database");
  Write(Dir.File("b.gdb.restoring"), "restored");
  RecordLeftover(mfRestoredFile, via + "/b.gdb.restoring");
  std::vector<TUnfinishedRestoreFile> found = UnfinishedRestoreLeftovers(Dir.Path());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Meaning, "восстановленная БД, которая не заняла место файла БД " + Dir.File("b.gdb") +
                                  " (восстановление прервано): файл БД ею не изменен, этот файл можно удалить");
  EXPECT_TRUE(found[0].Known && found[0].Deletable);
  // The restore by the folder's own path takes it away.
  bool removed = false;
  EXPECT_EQ(ClearRestoreWorkFile(Dir.File("b.gdb.restoring"), Dir.File("b.gdb"), removed), "");
  EXPECT_TRUE(removed);
  EXPECT_FALSE(PathExists(Dir.File("b.gdb.restoring")));
  EXPECT_EQ(FileBytes(Dir.File("b.gdb")), "the database");
}

// ---- the second names a database outside UTF-8 gets for the engine ----------------------------------------

class SecondNames : public FolderTest {
protected:
  void SetUp() override {
    FolderTest::SetUp();
    Write(Db, "the database");
    Write(Notes, "the user's notes");
  }
  // A second name of the database as a run of the program killed while it held it leaves it: recorded
  // before it was made, its identity after, and its maker gone.
  String LeftName(int n) {
    const String name = Dir.File(".vorn-999999999-" + std::to_string(n) + ".gdb");
    EXPECT_TRUE(RecordMadeFile(mfEngineName, name, Db));
    EXPECT_EQ(link(Db.c_str(), name.c_str()), 0);
    // Its maker is the process the name holds.
    MakersGone();
    EXPECT_TRUE(ConfirmMadeFile(name, IdentityOfPath(name)));
    return name;
  }
  const TUnfinishedRestoreFile* Leftover(const std::vector<TUnfinishedRestoreFile>& found, const String& path) {
    for (const TUnfinishedRestoreFile& f : found)
      if (f.Path == path) return &f;
    return nullptr;
  }
  const String Db = Dir.File("\xF1\xEA\xEB\xE0\xE4.gdb");  // "склад" in CP1251
  const String Notes = Dir.File("notes.txt");
  // A user's own file with a second name of the program's form, which the record does not hold.
  const String NotesName = Dir.File(".vorn-4000000-notes.txt");
};

// While the object lives its second name is recorded as the program's, with the database it stands for and
// the file it is; then both go.
TEST_F(SecondNames, ASecondNameIsRecordedWhileItLives) {
  String alias;
  {
    const TEngineName name(Dir.Path(), ExtractFileName(Db));
    ASSERT_EQ(name.Problem(), "");
    alias = Dir.File(name.Name());
    EXPECT_TRUE(IsEngineNameForm(name.Name()));
    EXPECT_TRUE(IdentityOfPath(alias) == IdentityOfPath(Db));
    const std::vector<TMadeFile> record = ReadMadeFiles();
    ASSERT_EQ(record.size(), 1u);
    EXPECT_EQ(record[0].Kind, mfEngineName);
    EXPECT_EQ(record[0].Path, alias);
    EXPECT_EQ(record[0].Of, Db);
    EXPECT_TRUE(record[0].Identity == IdentityOfPath(Db));
    EXPECT_TRUE(record[0].Maker == ThisProcessStamp());
    // A run that goes on: nothing of it is named.
    EXPECT_TRUE(UnfinishedRestoreLeftovers(Dir.Path()).empty());
  }
  EXPECT_FALSE(PathExists(alias));
  EXPECT_TRUE(ReadMadeFiles().empty());
  EXPECT_EQ(FileBytes(Db), "the database");
}

// The start names the second names the record holds of runs that are over, each with what it is now (a name
// that can go, or the last name of a database's earlier file), never a user's file of that form; and the
// next second name made in the folder removes only a name the record holds, while it is the file recorded
// and the database's own name leads to it.
TEST_F(SecondNames, OnlyTheRecordedNamesOfRunsThatAreOverAreNamedAndRemoved) {
  ASSERT_EQ(link(Notes.c_str(), NotesName.c_str()), 0);
  const String spare = LeftName(1);
  // Recorded, but another file took the name since (the user's notes, with another link besides).
  const String taken = LeftName(2);
  ASSERT_EQ(rename(Dir.File("notes.txt").c_str(), Dir.File("notes.keep").c_str()), 0);
  ASSERT_EQ(link(Dir.File("notes.keep").c_str(), Dir.File("notes.txt").c_str()), 0);
  ASSERT_EQ(rename(Dir.File("notes.keep").c_str(), taken.c_str()), 0);
  // A database replaced by a restore whose side copy is gone: the second name is its earlier file's last.
  const String Other = Dir.File("\xC1\xEE.gdb");
  Write(Other, "the other database");
  const String last = Dir.File(".vorn-999999999-3.gdb");
  ASSERT_TRUE(RecordMadeFile(mfEngineName, last, Other));
  ASSERT_EQ(link(Other.c_str(), last.c_str()), 0);
  MakersGone();
  ASSERT_TRUE(ConfirmMadeFile(last, IdentityOfPath(last)));
  DeleteFile(Other);
  Write(Other, "the restored database");
  // The same, the side copy kept as a second name of the earlier file: the copy holds it.
  const String Third = Dir.File("\xC2\xEE.gdb"), kept = Dir.File(".vorn-999999999-4.gdb");
  Write(Third, "the third database");
  ASSERT_TRUE(RecordMadeFile(mfEngineName, kept, Third));
  ASSERT_EQ(link(Third.c_str(), kept.c_str()), 0);
  MakersGone();
  ASSERT_TRUE(ConfirmMadeFile(kept, IdentityOfPath(kept)));
  ASSERT_EQ(rename(Third.c_str(), (Third + "~").c_str()), 0);
  Write(Third, "the restored third database");

  const std::vector<TUnfinishedRestoreFile> found = UnfinishedRestoreLeftovers(Dir.Path());
  ASSERT_EQ(found.size(), 4u) << UnfinishedRestoresText(found);
  EXPECT_EQ(Leftover(found, NotesName), nullptr);
  const TUnfinishedRestoreFile* f = Leftover(found, spare);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Meaning, "второе имя файла БД " + NameText(Db) + ", которое программа давала ему для сервера БД, а ее "
                            "работа была прервана: БД не изменена, это имя можно удалить (программа удалит его сама при "
                            "следующей работе с этой БД)");
  EXPECT_TRUE(f->Deletable && f->Known && f->SecondName);
  f = Leftover(found, taken);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Meaning, "файл с именем второго имени, которое программа давала файлу БД " + NameText(Db) +
                            ", но программа его не создавала: что в нем, она не знает, и она его не трогает");
  EXPECT_FALSE(f->Deletable || f->Known);
  f = Leftover(found, last);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Meaning, "единственное имя прежнего файла БД " + NameText(Other) + " (второе имя, которое программа давала "
                            "ему для сервера БД, а ее работа была прервана), а под именем БД теперь другой файл: это может "
                            "быть единственное прежнее состояние БД, не удаляйте этот файл (его можно переименовать)");
  EXPECT_TRUE(f->EarlierState && !f->Deletable);
  f = Leftover(found, kept);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Meaning, "второе имя прежнего файла БД " + NameText(Third) + ", которое программа давала ему для сервера БД, а "
                            "ее работа была прервана; это тот же файл, что и копия " + NameText(Third + "~") + ": это имя "
                            "можно удалить, прежнее состояние БД хранит " + NameText(Third + "~") +
                            " (программа удалит его сама при следующей работе с этой БД)");
  EXPECT_TRUE(f->Deletable && !f->EarlierState);
  const String text = UnfinishedRestoresText(found);
  EXPECT_EQ(text.rfind("Найдены файлы, оставшиеся от прерванной работы программы с БД (резервирования, проверки или "
                       "восстановления: программа была закрыта или остановлена, или копия БД до восстановления не "
                       "получила свое имя). Среди них есть единственные копии прежнего состояния БД, не удаляйте их",
                       0),
            0u)
      << text;

  // The next second name in the folder: only the name that can go goes, and the record forgets it.
  {
    const TEngineName name(Dir.Path(), ExtractFileName(Db));
    ASSERT_EQ(name.Problem(), "");
    EXPECT_FALSE(PathExists(spare));
  }
  EXPECT_EQ(FileBytes(taken), "the user's notes");
  EXPECT_EQ(FileBytes(NotesName), "the user's notes");
  EXPECT_EQ(FileBytes(last), "the other database");
  EXPECT_EQ(FileBytes(kept), "the third database");
  EXPECT_EQ(FileBytes(Db), "the database");
  const std::vector<TMadeFile> record = ReadMadeFiles();
  EXPECT_EQ(FindMadeFile(record, spare), nullptr);
  EXPECT_NE(FindMadeFile(record, taken), nullptr);
  EXPECT_NE(FindMadeFile(record, last), nullptr);
  // The same names without the record: nothing is named, nothing removed.
  EXPECT_TRUE(ForgetMadeFile(taken));
  EXPECT_TRUE(ForgetMadeFile(last));
  EXPECT_TRUE(ForgetMadeFile(kept));
  const String unrecorded = Dir.File(".vorn-999999999-5.gdb");
  ASSERT_EQ(link(Db.c_str(), unrecorded.c_str()), 0);
  EXPECT_TRUE(UnfinishedRestoreLeftovers(Dir.Path()).empty());
  { const TEngineName name(Dir.Path(), ExtractFileName(Db)); }
  EXPECT_TRUE(PathExists(unrecorded));
  EXPECT_TRUE(PathExists(taken));
  EXPECT_TRUE(PathExists(NotesName));
}

// The removal acts only on the file it looked at: a file that takes the name between the look and the
// removal stays.
TEST_F(SecondNames, TheRemovalTakesOnlyTheFileItLookedAt) {
  const String left = LeftName(1);
  ScopeExit resetSeams([] { FileSystemSeams() = TFileSystemSeams{}; });
  int looked = 0;
  FileSystemSeams().BeforeLeftoverRemoved = [&](const String& path) {
    ++looked;
    EXPECT_EQ(path, left);
    // The user's notes, with a second name of their own, take the name.
    const String spare = Dir.File("notes.spare");
    ASSERT_EQ(link(Notes.c_str(), spare.c_str()), 0);
    ASSERT_EQ(rename(spare.c_str(), path.c_str()), 0);
  };
  RemoveLeftEngineNames(Dir.Path());
  EXPECT_EQ(looked, 1);
  EXPECT_EQ(FileBytes(left), "the user's notes");
  EXPECT_EQ(FileBytes(Db), "the database");
  // Whatever was moved aside for the look went back: the folder holds its files and no other.
  std::vector<String> names;
  for (const auto& e : std::filesystem::directory_iterator(Dir.Path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<String>{".vorn-999999999-1.gdb", "notes.txt", ExtractFileName(Db)}));
}

// A record that cannot tell (one of the older form, which kept no second names): a name of the program's
// form is named as one the program does not know whether it made, and is neither removed nor called
// deletable; a name of a process that runs is not named.
TEST_F(SecondNames, WhileTheRecordCannotTellANameOfTheFormIsNamedAndKept) {
  ASSERT_EQ(link(Notes.c_str(), NotesName.c_str()), 0);
  const String running = Dir.File(".vorn-" + IntToStr(static_cast<int64_t>(getpid())) + "-1.gdb");
  ASSERT_EQ(link(Db.c_str(), running.c_str()), 0);
  std::ofstream(Record.File("made-files"), std::ios::binary) << OlderFormRecord({});
  const std::vector<TUnfinishedRestoreFile> found = UnfinishedRestoreLeftovers(Dir.Path());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Path, NotesName);
  EXPECT_EQ(found[0].Meaning, "файл с именем, какое программа дает вторым именам файлов БД; создала ли его программа, она "
                              "не знает (запись о созданных ею файлах не читается, была удалена или сделана прежней "
                              "версией программы, которая вторых имен не записывала): что в нем, она не знает, и она его "
                              "не трогает");
  EXPECT_TRUE(found[0].Unsure);
  EXPECT_FALSE(found[0].Deletable);
  EXPECT_EQ(UnfinishedRestoresText(found).rfind("Найдены файлы с такими именами, какие программа дает временным вторым "
                                                "именам файлов БД; создала ли их программа, она не знает", 0),
            0u);
  RemoveLeftEngineNames(Dir.Path());
  EXPECT_EQ(FileBytes(NotesName), "the user's notes");
}

// What a restore of a database named outside UTF-8 left: the restored file has the engine's spelling of the
// name, and is named with its database's own name, which is also the name the link check looks at. A
// database whose name is that spelling has a restored file of its own.
TEST_F(FolderTest, ARestoredFileOfANameOutsideUtf8IsNamedWithItsDatabasesOwnName) {
  const String db = Dir.File("\xC1\xEE\xEB\xFC\xF8\xE0\xFF.gdb"), spelt = Dir.File("%C1%EE%EB%FC%F8%E0%FF.gdb");
  Write(spelt, "a database really named so");
  const String work = RestoreWorkFile(db);
  EXPECT_EQ(work, spelt + ".restoring");
  EXPECT_NE(RestoreWorkFile(spelt), work);
  Write(work, "restored");
  RecordLeftover(mfRestoredFile, work);
  Write(db, "the database");
  std::vector<TUnfinishedRestoreFile> found = UnfinishedRestoreLeftovers(Dir.Path());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Meaning, "восстановленная БД, которая не заняла место файла БД " + NameText(db) +
                                  " (восстановление прервано): файл БД ею не изменен, этот файл можно удалить");
  EXPECT_TRUE(found[0].Deletable);
  // The database's name made a link to the restored file: that is the database's file now.
  DeleteFile(db);
  ASSERT_EQ(symlink(ExtractFileName(work).c_str(), db.c_str()), 0);
  found = UnfinishedRestoreLeftovers(Dir.Path());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Meaning, "имя БД " + NameText(db) + " — ссылка на этот файл: это и есть файл БД, не удаляйте его");
  EXPECT_FALSE(found[0].Deletable);
  bool removed = true;
  EXPECT_EQ(ClearRestoreWorkFile(work, db, removed),
            "На файл " + work + " ведет ссылка " + NameText(db) + ": восстановление этой БД не начато, ничего не изменено");
  EXPECT_FALSE(removed);
  EXPECT_EQ(FileBytes(spelt), "a database really named so");
}

// ---- what a restore leaves, and the names of a database ------------------------------------------------------

// The database's name is a link to the side copy a killed restore left (the database's earlier file):
// deleting the copy would lose the database. No file that a link in the folder leads to is deletable.
TEST_F(FolderTest, AFileThatAnyNameOfTheDatabaseLeadsToIsNeverCalledDeletable) {
  const String dead = "~.999999999.1";
  // a: the name a.gdb is a link to the copy.
  Write(Dir.File("a.gdb" + dead), "the database");
  ASSERT_EQ(symlink(("a.gdb" + dead).c_str(), Dir.File("a.gdb").c_str()), 0);
  // b: the name b.gdb is a link to the restored file a restore left.
  Write(Dir.File("b.gdb.restoring"), "restored");
  ASSERT_EQ(symlink("b.gdb.restoring", Dir.File("b.gdb").c_str()), 0);
  // c: a second link of the database (deletable by itself) that another name of the folder leads to.
  Write(Dir.File("c.gdb"), "c");
  ASSERT_EQ(link(Dir.File("c.gdb").c_str(), Dir.File("c.gdb" + dead).c_str()), 0);
  ASSERT_EQ(symlink(Dir.File("c.gdb" + dead).c_str(), Dir.File("alias.gdb").c_str()), 0);
  for (const char* name : {"a", "c"}) RecordLeftover(mfSideCopy, Dir.File(String(name) + ".gdb" + dead));
  RecordLeftover(mfRestoredFile, Dir.File("b.gdb.restoring"));
  const std::vector<TUnfinishedRestoreFile> found = UnfinishedRestoreLeftovers(Dir.Path());
  ASSERT_EQ(found.size(), 3u);
  const std::pair<String, String> expected[] = {
      {Dir.File("a.gdb" + dead), "имя БД " + Dir.File("a.gdb") + " — ссылка на этот файл: это и есть файл БД, не удаляйте его"},
      {Dir.File("b.gdb.restoring"), "имя БД " + Dir.File("b.gdb") + " — ссылка на этот файл: это и есть файл БД, не удаляйте его"},
      {Dir.File("c.gdb" + dead), "на этот файл ведет ссылка " + Dir.File("alias.gdb") + ": не удаляйте его, пока она на него ведет"}};
  for (size_t i = 0; i < found.size(); ++i) {
    SCOPED_TRACE(found[i].Path);
    EXPECT_EQ(found[i].Path, expected[i].first);
    EXPECT_EQ(found[i].Meaning, expected[i].second);
    EXPECT_FALSE(found[i].Deletable);
  }
  const String text = UnfinishedRestoresText(found);
  EXPECT_EQ(text.find("можно удалить"), String::npos) << text;
  EXPECT_NE(text.find("Среди них есть файлы, которые нельзя удалять"), String::npos) << text;
}

// Files of the names a restore gives its files, which the program never made: each is named as that, never
// as an earlier state of a database nor as deletable; the message box names a few and their number,
// whatever their number, the report all of them.
TEST_F(FolderTest, FilesOfTheSameNamesTheProgramNeverMadeAreNamedAsSuchAndTheMessageBoxStaysSmall) {
  Write(Dir.File("a.gdb"), "a");
  std::vector<String> names;
  for (int i = 0; i < 301; ++i) {
    names.push_back(Dir.File("a.gdb~.999999999." + IntToStr(i)));
    Write(names.back(), "another program's");
  }
  Write(Dir.File("b.gdb.restoring"), "another program's");
  const std::vector<TUnfinishedRestoreFile> found = UnfinishedRestoreLeftovers(Dir.Path());
  ASSERT_EQ(found.size(), 302u);
  for (const TUnfinishedRestoreFile& f : found) {
    SCOPED_TRACE(f.Path);
    EXPECT_FALSE(f.Known);
    EXPECT_FALSE(f.Deletable);
    EXPECT_NE(f.Meaning.find("программа его не создавала"), String::npos) << f.Meaning;
    EXPECT_EQ(f.Meaning.find("прежн"), String::npos) << f.Meaning;
  }
  const String full = UnfinishedRestoresText(found);
  EXPECT_EQ(full.rfind("Найдены файлы с такими именами, какие программа дает файлам восстановления БД, но программа их "
                       "не создавала", 0),
            0u)
      << full.substr(0, 400);
  EXPECT_EQ(full.find("единственн"), String::npos);
  for (const String& n : names) EXPECT_NE(full.find("\r\n" + n + " — "), String::npos) << n;
  const String shown = UnfinishedRestoresText(found, MessageListShown);
  int lines = 1;
  for (size_t at = shown.find("\r\n"); at != String::npos; at = shown.find("\r\n", at + 2)) ++lines;
  EXPECT_EQ(lines, 1 + static_cast<int>(MessageListShown) + 1) << shown;
  EXPECT_NE(shown.find("\r\n…и еще 299 (весь список — на странице «Отчет»)"), String::npos) << shown;
  EXPECT_LT(shown.size(), 2000u);
}

TEST(Paths, ALongLineOfAMessageBoxKeepsItsStartAndItsEnd) {
  String path = "/";
  for (int i = 0; i < 100; ++i) path += "каталог/";
  const String line = path + "a.gdb~.1.0 — копия БД, не удаляйте ее";
  const String shown = BoundedLines({line}, 3, 240);
  EXPECT_EQ(shown.rfind("\r\n/каталог/", 0), 0u) << shown;
  EXPECT_NE(shown.find("…"), String::npos);
  EXPECT_EQ(shown.substr(shown.size() - std::strlen("не удаляйте ее")), "не удаляйте ее");
  size_t characters = 0;
  for (const char c : shown) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  EXPECT_LE(characters, 2u + 240u);
  EXPECT_EQ(BoundedLines({line}, SIZE_MAX), "\r\n" + line);
  EXPECT_EQ(BoundedLines({"a", "b", "c", "d"}, 2), "\r\na\r\nb\r\n…и еще 2 (весь список — на странице «Отчет»)");
}

// ---- a restore's lock, the name it writes under, and what it removes ---------------------------------------

TEST_F(FolderTest, ARestoreLockRefusesASecondRestoreOfTheSameDatabaseByAnyOfItsNames) {
  Write(Dir.File("a.gdb"), "a");
  Write(Dir.File("b.gdb"), "b");
  ASSERT_EQ(symlink(Dir.Path().c_str(), Outside.File("via").c_str()), 0);
  ASSERT_EQ(symlink("a.gdb", Dir.File("alias.gdb").c_str()), 0);
  TRestoreLock first;
  ASSERT_EQ(first.Take(Dir.File("a.gdb")), "");
  EXPECT_TRUE(first.Held());
  const struct Case {
    String path;
    bool refused;
  } cases[] = {{Dir.File("a.gdb"), true},
               {Outside.File("via") + "/a.gdb", true},  // its folder through a link
               {Dir.File("alias.gdb"), true},           // a link to it
               {Dir.File("b.gdb"), false},
               {Dir.File("new.gdb"), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    TRestoreLock second;
    const String refusal = second.Take(c.path);
    if (c.refused) {
      EXPECT_EQ(refusal, "БД уже восстанавливается (другой копией программы), это восстановление не начато, ничего не "
                         "изменено : " + c.path);
      EXPECT_FALSE(second.Held());
    } else {
      EXPECT_EQ(refusal, "");
    }
  }
  // Let go, it is free for the next restore; it leaves nothing on the disk.
  first.Release();
  TRestoreLock again;
  EXPECT_EQ(again.Take(Dir.File("alias.gdb")), "");
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(Dir.Path())) ++entries;
  EXPECT_EQ(entries, 3);
}

TEST_F(FolderTest, AFileIsRemovedOnlyWhileItIsTheFileLookedAt) {
  const String file = Dir.File("a.gdb.restoring"), kept = Outside.File("kept");
  Write(file, "restored");
  const TFileIdentity id = IdentityOfPath(file);
  // Another file under the name stays (the first one lives on elsewhere, so that its number is not reused).
  ASSERT_EQ(rename(file.c_str(), kept.c_str()), 0);
  Write(file, "another program's");
  String error;
  EXPECT_FALSE(RemoveIfSame(file, id, error));
  EXPECT_EQ(error, "под именем " + file + " теперь другой файл, он не удален");
  EXPECT_EQ(FileBytes(file), "another program's");
  // The file looked at goes.
  DeleteFile(file);
  ASSERT_EQ(rename(kept.c_str(), file.c_str()), 0);
  EXPECT_TRUE(RemoveIfSame(file, id, error)) << error;
  EXPECT_FALSE(PathExists(file));
  EXPECT_TRUE(RemoveIfSame(file, id, error));  // nothing there: nothing to do
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(Dir.Path())) ++entries;
  EXPECT_EQ(entries, 0);
}

TEST_F(FolderTest, TheNameARestoreWritesUnderIsClearedOnlyOfWhatTheProgramLeftThere) {
  const String db = Dir.File("a.gdb"), work = Dir.File("a.gdb.restoring");
  Write(db, "the database");
  auto clear = [&](bool& removed) { return ClearRestoreWorkFile(work, db, removed); };
  const String notStarted = ": восстановление этой БД не начато, ничего не изменено";
  bool removed = true;
  EXPECT_EQ(clear(removed), "");  // a free name
  EXPECT_FALSE(removed);
  // A named pipe: never opened, never removed.
  ASSERT_EQ(mkfifo(work.c_str(), 0600), 0);
  EXPECT_EQ(clear(removed), "Под именем " + work + " находится именованный канал (fifo)" + notStarted);
  struct stat st {};
  ASSERT_EQ(lstat(work.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  DeleteFile(work);
  // A file the program never made.
  Write(work, "another program's");
  const String foreign = "Под именем " + work + " есть файл, которого программа не создавала или который еще нужен" +
                         notStarted + ". Если этот файл не нужен, удалите или переименуйте его";
  EXPECT_EQ(clear(removed), foreign);
  EXPECT_EQ(FileBytes(work), "another program's");
  // A file under the name of a restore cut off before the engine said it made its file: it appeared after the
  // restore found the name free. It stays (the restore removes nothing it is not sure of), and is named with
  // what is known of it, offered for removal on the user's word.
  ASSERT_TRUE(RecordMadeFile(mfRestoredFile, work));
  MakersGone();
  EXPECT_EQ(clear(removed), "Под именем " + work + " остался файл прерванного восстановления этой БД: он появился, когда "
                            "восстановление уже шло, и сервер БД не успел сообщить, что создал его, поэтому программа не "
                            "удаляет его сама (при запуске она предлагает удалить его)" + notStarted +
                            ". Если этот файл не нужен, удалите или переименуйте его");
  EXPECT_EQ(FileBytes(work), "another program's");
  const std::vector<TUnfinishedRestoreFile> left = UnfinishedRestoreLeftovers(Dir.Path());
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].Meaning, "файл восстановления БД " + db + ", которое было прервано (программа была закрыта или "
                             "остановлена), когда сервер БД начинал записывать этот файл: в начале восстановления этого "
                             "имени не было, файл (17 байт) появился после, а сервер не успел сообщить, что создал его. "
                             "Скорее всего, это незавершенная восстановленная БД; файл БД этим восстановлением не "
                             "изменен; пока он здесь, эта БД не восстанавливается; программа удалит его, если вы "
                             "согласитесь");
  EXPECT_TRUE(left[0].Offered);
  EXPECT_FALSE(left[0].Unsure);
  EXPECT_FALSE(left[0].Deletable);
  // The restored file of a restore that goes on (its process runs): not this restore's to remove.
  ASSERT_TRUE(RecordExistingFile(mfRestoredFile, work, IdentityOfPath(work)));
  EXPECT_EQ(clear(removed), foreign);
  // Left by a restore of the program that was killed, the database's name a link to it: it stays.
  MakersGone();
  ASSERT_EQ(rename(db.c_str(), Dir.File("a.gdb.old").c_str()), 0);
  ASSERT_EQ(symlink("a.gdb.restoring", db.c_str()), 0);
  EXPECT_EQ(clear(removed), "На файл " + work + " ведет ссылка " + db + notStarted);
  EXPECT_TRUE(PathExists(work));
  DeleteFile(db);
  ASSERT_EQ(rename(Dir.File("a.gdb.old").c_str(), db.c_str()), 0);
  // Another file took the name since: it stays.
  ASSERT_EQ(rename(work.c_str(), Dir.File("moved").c_str()), 0);
  Write(work, "newer");
  EXPECT_EQ(clear(removed), foreign);
  EXPECT_EQ(FileBytes(work), "newer");
  DeleteFile(work);
  ASSERT_EQ(rename(Dir.File("moved").c_str(), work.c_str()), 0);
  // As it was left: removed, and the record forgets it.
  EXPECT_EQ(clear(removed), "");
  EXPECT_TRUE(removed);
  EXPECT_FALSE(PathExists(work));
  EXPECT_EQ(FindMadeFile(ReadMadeFiles(), work), nullptr);
  EXPECT_EQ(FileBytes(db), "the database");
}

// A named pipe put under the database's name while the restore ran: never opened (which would wait for a
// writer for ever), never replaced; the run says what is there. A watchdog that writes into the pipe ends
// a run that waits, so that the test fails instead of hanging.
TEST_F(FolderTest, ANamedPipeUnderTheDatabasesNameIsNeitherOpenedNorReplaced) {
  const String db = Dir.File("a.gdb"), restored = Dir.File("a.gdb.restoring");
  Write(db, "the database");
  Write(restored, "restored");
  const TFileIdentity seen = IdentityOfPath(db);
  ASSERT_EQ(rename(db.c_str(), Dir.File("a.gdb.moved").c_str()), 0);
  ASSERT_EQ(mkfifo(db.c_str(), 0600), 0);
  std::atomic<bool> done{false}, hung{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 200 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (done) return;
    hung = true;
    const int fd = open(db.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) close(fd);
  });
  String error;
  const TReplaceResult result = ReplaceDatabaseFile(restored, db, &seen, error);
  done = true;
  watchdog.join();
  EXPECT_FALSE(hung) << "the restore waited on the named pipe";
  EXPECT_EQ(result, rrRefused);
  EXPECT_EQ(error, "за время восстановления под именем " + db + " появился не файл БД, а именованный канал (fifo), он не "
                   "заменен");
  struct stat st {};
  ASSERT_EQ(lstat(db.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_FALSE(PathExists(restored));
  EXPECT_EQ(FileBytes(Dir.File("a.gdb.moved")), "the database");
}

// A named pipe under the database's name when the side copy is made: neither linked as a copy nor opened
// (which would wait for a writer), whether the file system gives hard links or not.
TEST_F(FolderTest, ANamedPipeIsNeverTakenForTheDatabaseItsSideCopyHolds) {
  const String db = Dir.File("a.gdb");
  ASSERT_EQ(mkfifo(db.c_str(), 0600), 0);
  ScopeExit resetSeams([] { FileSystemSeams() = TFileSystemSeams{}; });
  for (bool linksRefused : {false, true}) {
    SCOPED_TRACE(linksRefused);
    FileSystemSeams().HardLinksRefused = linksRefused;
    std::atomic<bool> done{false}, hung{false};
    std::thread watchdog([&] {
      for (int i = 0; i < 200 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (done) return;
      hung = true;
      const int fd = open(db.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd >= 0) close(fd);
    });
    String error;
    const String copy = MakeSideCopy(db, error);
    done = true;
    watchdog.join();
    EXPECT_FALSE(hung) << "the copy waited on the named pipe";
    EXPECT_EQ(copy, "");
    EXPECT_EQ(error, "Не удается создать копию файла " + db + "~ : " + db + " не является файлом");
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(Dir.Path())) ++entries;
    EXPECT_EQ(entries, 1);
    EXPECT_TRUE(ReadMadeFiles().empty());
  }
}

// The dated folder is opened without following a link: a link put under its name (by the server's account,
// which may write into the root) leaves the folder it leads to as it was.
TEST_F(FolderTest, TheDatedFolderIsSharedThroughItselfNeverThroughALink) {
  const String root = Dir.File("архив");
  ASSERT_TRUE(ForceDirectories(root));
  ASSERT_EQ(chmod(root.c_str(), 02775), 0);
  const String privateFolder = Outside.File("личное");
  ASSERT_TRUE(ForceDirectories(privateFolder));
  ASSERT_EQ(chmod(privateFolder.c_str(), 0700), 0);
  const String dated = root + "/11-12-2026-06-00-00";
  ASSERT_EQ(symlink(privateFolder.c_str(), dated.c_str()), 0);
  ShareLikeItsRoot(dated);
  struct stat st {};
  ASSERT_EQ(stat(privateFolder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  // Another user's folder put under the name (the administrator can make one) stays as it is too.
  DeleteFile(dated);
  if (geteuid() == 0) {
    ASSERT_EQ(mkdir(dated.c_str(), 0700), 0);
    ASSERT_EQ(chown(dated.c_str(), 54321, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(stat(dated.c_str(), &st), 0);
    const mode_t before = st.st_mode & 07777;  // the set-group-id bit comes from the root at mkdir
    ShareLikeItsRoot(dated);
    ASSERT_EQ(stat(dated.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, before);
    ASSERT_EQ(rmdir(dated.c_str()), 0);
  }
  // The folder itself takes the root's group bits.
  ASSERT_EQ(mkdir(dated.c_str(), 0700), 0);
  ShareLikeItsRoot(dated);
  ASSERT_EQ(stat(dated.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 02770u);
}

}  // namespace
}  // namespace apptest

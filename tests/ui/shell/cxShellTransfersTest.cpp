// What drops and renames do to files that are not theirs: a dropped folder URI ending in "/" keeps its
// name, a name taken by somebody else between its choice and its use is never replaced, a move to another
// file system removes the original only once the copy is whole and never what it did not copy, a copy that
// fails or is cancelled half way takes back only what it made, a rename never replaces, and the trash takes
// names too long for its records and notes the size of the folders it takes.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "MutationLoop.h"
#include "ShellSupport.h"
#include "ui/shell/cxShellControls.h"
#include "ui/shell/detail/ShellFileOps.h"

using shell_test::ShellTest;

namespace transfers_test {

using shell_test::Read;
using shell_test::Write;

bool Present(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// The entries of a folder, sorted ("" for a missing folder).
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> out;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) out.push_back(e->d_name);
    closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The seams set for one case and cleared after it, whatever happens.
class SeamsScope {
public:
  SeamsScope() = default;
  ~SeamsScope() { cx_shell_detail::FileOpsSeams() = cx_shell_detail::TcxShellFileOpsSeams{}; }
  SeamsScope(const SeamsScope&) = delete;
  SeamsScope& operator=(const SeamsScope&) = delete;
  cx_shell_detail::TcxShellFileOpsSeams& operator*() { return cx_shell_detail::FileOpsSeams(); }
  cx_shell_detail::TcxShellFileOpsSeams* operator->() { return &cx_shell_detail::FileOpsSeams(); }
};

// renameat2 answering EXDEV, as between two file systems.
int AcrossFileSystems(const std::string&, const std::string&) {
  errno = EXDEV;
  return -1;
}

class TransfersTest : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    T.Dir("folder");
    T.Dir("folder/sub");
    Write(T.Path("folder/a.txt"), "aaa");
    Write(T.Path("folder/sub/b.bin"), std::string(200000, 'b'));
    T.Link("a.txt", "folder/link");
    T.Dir("target");
  }
  // The folder's tree as "name" lines (folders with "/", links with "->" and their target, files with
  // their size), to compare a copy with its original.
  static std::string Describe(const std::string& folder, const std::string& prefix = std::string()) {
    std::string out;
    for (const std::string& name : Entries(folder)) {
      const std::string path = folder + "/" + name;
      struct stat st {};
      lstat(path.c_str(), &st);
      if (S_ISDIR(st.st_mode)) {
        out += prefix + name + "/\n" + Describe(path, prefix + name + "/");
      } else if (S_ISLNK(st.st_mode)) {
        char target[256] = {};
        EXPECT_GT(readlink(path.c_str(), target, sizeof target - 1), 0) << path;
        out += prefix + name + " -> " + target + "\n";
      } else {
        out += prefix + name + " " + std::to_string(st.st_size) + "\n";
      }
    }
    return out;
  }
  const std::string FolderTree = "a.txt 3\nlink -> a.txt\nsub/\nsub/b.bin 200000\n";
};

}  // namespace transfers_test

using shell_test::Read;
using shell_test::Write;
using transfers_test::Entries;
using transfers_test::Present;
using transfers_test::SeamsScope;
using transfers_test::TransfersTest;

// ---- dropped folder URIs ------------------------------------------------------------------------------------------

TEST_F(TransfersTest, AFolderUriWithOrWithoutTheSlashKeepsItsNameByCopyAndByMove) {
  struct Case {
    const char* name;
    DWORD effect;
    const char* uriTail;
  };
  const Case cases[] = {
      {"copy without the slash", DROPEFFECT_COPY, ""},
      {"copy with the slash", DROPEFFECT_COPY, "/"},
      {"copy with slashes and a dot", DROPEFFECT_COPY, "/./"},
      {"move without the slash", DROPEFFECT_MOVE, ""},
      {"move with the slash", DROPEFFECT_MOVE, "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string uris = "file://" + PercentEncodedPath(T.Path("folder")) + c.uriTail + "\r\n";
    const std::vector<std::string> paths = PathsFromFileUris(uris);
    ASSERT_EQ(paths.size(), 1u);
    std::string error;
    ASSERT_TRUE(cxShellTransferFiles(paths, T.Path("target"), c.effect, error)) << error;
    EXPECT_EQ(Entries(T.Path("target")), std::vector<std::string>{"folder"});
    EXPECT_EQ(Describe(T.Path("target/folder")), FolderTree);
    if (c.effect == DROPEFFECT_MOVE) {
      EXPECT_FALSE(Present(T.Path("folder")));
      ASSERT_EQ(rename(T.Path("target/folder").c_str(), T.Path("folder").c_str()), 0);  // back for the next case
    } else {
      EXPECT_EQ(Describe(T.Path("folder")), FolderTree);
      ASSERT_TRUE(std::filesystem::remove_all(T.Path("target/folder")) > 0);
    }
  }
}

TEST_F(TransfersTest, AFolderNeverGoesIntoItselfWithOrWithoutTheSlash) {
  for (const char* tail : {"", "/", "//"}) {
    for (DWORD effect : {DROPEFFECT_COPY, DROPEFFECT_MOVE, DROPEFFECT_LINK}) {
      SCOPED_TRACE(std::string("\"") + tail + "\" effect " + std::to_string(effect));
      const std::string path = T.Path("folder") + tail;
      std::string error;
      EXPECT_FALSE(cxShellTransferFiles({path}, T.Path("folder"), effect, error));
      EXPECT_NE(error.find("Invalid argument"), std::string::npos) << error;
      EXPECT_FALSE(cxShellTransferFiles({path}, T.Path("folder/sub"), effect, error));
      // Nothing was made: no "folder (2)" below itself, and the folder is whole.
      EXPECT_EQ(Entries(T.Path("folder")), (std::vector<std::string>{"a.txt", "link", "sub"}));
      EXPECT_EQ(Entries(T.Path("folder/sub")), std::vector<std::string>{"b.bin"});
    }
  }
  // A move of a folder given with its slash into the folder it is in does nothing.
  std::string error;
  EXPECT_TRUE(cxShellTransferFiles({T.Path("folder/sub/")}, T.Path("folder"), DROPEFFECT_MOVE, error)) << error;
  EXPECT_EQ(Describe(T.Path("folder")), FolderTree);
  // The root and a last ".." name no item.
  EXPECT_FALSE(cxShellTransferFiles({"/"}, T.Path("target"), DROPEFFECT_COPY, error));
  EXPECT_FALSE(cxShellTransferFiles({T.Path("folder/sub/..")}, T.Path("target"), DROPEFFECT_COPY, error));
  EXPECT_TRUE(Entries(T.Path("target")).empty());
}

// ---- a name taken between its choice and the copy -------------------------------------------------------------------

TEST_F(TransfersTest, ANameTakenBeforeTheCopyIsNeverReplacedNorRemoved) {
  struct Case {
    const char* name;
    const char* item;
    DWORD effect;
    bool otherIsFolder;
  };
  const Case cases[] = {
      {"a folder copied onto another party's folder", "folder", DROPEFFECT_COPY, true},
      {"a folder copied onto another party's file", "folder", DROPEFFECT_COPY, false},
      {"a file copied onto another party's file", "folder/a.txt", DROPEFFECT_COPY, false},
      {"a file moved onto another party's file", "folder/a.txt", DROPEFFECT_MOVE, false},
      {"a link made onto another party's folder", "folder/sub", DROPEFFECT_LINK, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SeamsScope seams;
    const std::string base = T.Path(c.item).substr(T.Path(c.item).find_last_of('/') + 1);
    int chosen = 0;
    // The first name chosen is taken by somebody else before anything is made under it.
    seams->NameChosen = [&](const std::string& dest) {
      if (chosen++ != 0) return;
      if (c.otherIsFolder) {
        ASSERT_EQ(mkdir(dest.c_str(), 0755), 0);
        Write(dest + "/theirs.txt", "theirs");
      } else {
        Write(dest, "theirs");
      }
    };
    std::string error;
    ASSERT_TRUE(cxShellTransferFiles({T.Path(c.item)}, T.Path("target"), c.effect, error)) << error;
    EXPECT_EQ(chosen, 2);
    const std::string theirs = T.Path("target/" + base);
    EXPECT_EQ(Read(c.otherIsFolder ? theirs + "/theirs.txt" : theirs), "theirs");
    if (c.otherIsFolder) {
      EXPECT_EQ(Entries(theirs), std::vector<std::string>{"theirs.txt"});
    }
    const size_t dot = base.find_last_of('.');
    const std::string ours = T.Path("target/" + (dot == std::string::npos ? base + " (2)" : base.substr(0, dot) + " (2)" + base.substr(dot)));
    EXPECT_TRUE(Present(ours));
    // Back to the start for the next case.
    if (c.effect == DROPEFFECT_MOVE) {
      ASSERT_EQ(rename(ours.c_str(), T.Path(c.item).c_str()), 0);
    }
    std::filesystem::remove_all(T.Path("target"));
    T.Dir("target");
    EXPECT_EQ(Describe(T.Path("folder")), FolderTree);
  }
}

// ---- a move to another file system, and copies that stop half way ---------------------------------------------------

TEST_F(TransfersTest, AMoveToAnotherFileSystemCopiesThenRemovesExactlyWhatItCopied) {
  SeamsScope seams;
  seams->RenameNoReplace = &transfers_test::AcrossFileSystems;
  std::string error;
  // Once every byte is copied, another party puts a new a.txt in place of the one copied: the new one is
  // not the original's and stays, and so does the folder that holds it; the reasons say so.
  bool replaced = false;
  seams->BlockCopied = [&](uint64_t done) {
    if (done < 200003 || replaced) return;
    ASSERT_EQ(unlink(T.Path("folder/a.txt").c_str()), 0);
    Write(T.Path("folder/a.txt"), "came late");
    replaced = true;
  };
  TcxShellTransferProgress progress;
  EXPECT_FALSE(cxShellTransferFiles({T.Path("folder")}, T.Path("target"), DROPEFFECT_MOVE, error, &progress));
  EXPECT_TRUE(replaced);
  EXPECT_EQ(Describe(T.Path("target/folder")), FolderTree);
  EXPECT_EQ(Describe(T.Path("folder")), "a.txt 9\n");
  EXPECT_EQ(Read(T.Path("folder/a.txt")), "came late");
  EXPECT_NE(error.find(T.Path("folder/a.txt") + ": changed while it was moved"), std::string::npos) << error;
  EXPECT_NE(error.find(T.Path("folder") + ": Directory not empty"), std::string::npos) << error;
  EXPECT_EQ(progress.Total, 200003u);
  EXPECT_EQ(progress.Done, 200003u);
  // Without a latecomer the original goes whole.
  std::filesystem::remove_all(T.Path("folder"));
  ASSERT_EQ(rename(T.Path("target/folder").c_str(), T.Path("folder").c_str()), 0);
  seams->BlockCopied = nullptr;
  ASSERT_TRUE(cxShellTransferFiles({T.Path("folder/")}, T.Path("target"), DROPEFFECT_MOVE, error)) << error;
  EXPECT_FALSE(Present(T.Path("folder")));
  EXPECT_EQ(Describe(T.Path("target/folder")), FolderTree);
}

TEST_F(TransfersTest, ACopyThatFailsHalfWayLeavesNothingOfItselfAndTheSourceWhole) {
  // A pipe in the folder: it cannot be copied, and the copy stops there.
  ASSERT_EQ(mkfifo(T.Path("folder/sub/pipe").c_str(), 0600), 0);
  const std::string tree = "a.txt 3\nlink -> a.txt\nsub/\nsub/b.bin 200000\nsub/pipe 0\n";
  for (DWORD effect : {DROPEFFECT_COPY, DROPEFFECT_MOVE}) {
    SCOPED_TRACE(effect == DROPEFFECT_MOVE ? "move across file systems" : "copy");
    SeamsScope seams;
    seams->RenameNoReplace = &transfers_test::AcrossFileSystems;
    std::string error;
    EXPECT_FALSE(cxShellTransferFiles({T.Path("folder")}, T.Path("target"), effect, error));
    EXPECT_EQ(error, T.Path("folder/sub/pipe") + ": Operation not supported");
    EXPECT_TRUE(Entries(T.Path("target")).empty());
    EXPECT_EQ(Describe(T.Path("folder")), tree);
  }
}

TEST_F(TransfersTest, ACancelledMoveTakesBackOnlyWhatItMadeAndTheSourceStaysWhole) {
  SeamsScope seams;
  seams->RenameNoReplace = &transfers_test::AcrossFileSystems;
  Write(T.Path("folder/sub/c.bin"), std::string(300000, 'c'));
  TcxShellTransferProgress progress;
  std::string dest;
  seams->NameChosen = [&](const std::string& d) { dest = d; };
  // At the first block another party puts a file into the copy's folder, and the user cancels.
  seams->BlockCopied = [&](uint64_t) {
    if (!Present(dest + "/theirs.txt")) Write(dest + "/theirs.txt", "theirs");
    progress.Cancel = true;
  };
  std::string error;
  EXPECT_FALSE(cxShellTransferFiles({T.Path("folder"), T.Path("target/../folder/a.txt")}, T.Path("target"),
                                    DROPEFFECT_MOVE, error, &progress));
  EXPECT_EQ(error, "");  // a cancel is no failure to report
  // What the copy made is gone; the other party's file stays, with the folder that holds it.
  EXPECT_EQ(Describe(T.Path("target")), "folder/\nfolder/theirs.txt 6\n");
  EXPECT_EQ(Describe(T.Path("folder")), "a.txt 3\nlink -> a.txt\nsub/\nsub/b.bin 200000\nsub/c.bin 300000\n");
  EXPECT_EQ(progress.Total, 500003u);  // the second item was not reached
  EXPECT_LT(progress.Done, 500003u);
}

TEST_F(TransfersTest, AMoveToARealSecondFileSystem) {
  // /dev/shm is a memory file system of its own on most systems: a real EXDEV when it is one.
  struct stat shm {}, tmp {};
  if (stat("/dev/shm", &shm) != 0 || stat(T.Root().c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev ||
      access("/dev/shm", W_OK) != 0)
    GTEST_SKIP() << "no second file system to move to";
  char templ[] = "/dev/shm/vorn-shell-XXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  const std::string other = templ;
  struct Remove {
    std::string Path;
    ~Remove() { std::filesystem::remove_all(Path); }
  } remove{other};
  std::string error;
  ASSERT_TRUE(cxShellTransferFiles({T.Path("folder/")}, other, DROPEFFECT_MOVE, error)) << error;
  EXPECT_FALSE(Present(T.Path("folder")));
  EXPECT_EQ(Describe(other + "/folder"), FolderTree);
  EXPECT_EQ(Read(other + "/folder/sub/b.bin"), std::string(200000, 'b'));
  // And back, half way: a pipe stops it, and the original on the memory file system stays whole.
  ASSERT_EQ(mkfifo((other + "/folder/pipe").c_str(), 0600), 0);
  EXPECT_FALSE(cxShellTransferFiles({other + "/folder"}, T.Root(), DROPEFFECT_MOVE, error));
  EXPECT_FALSE(Present(T.Path("folder")));
  EXPECT_EQ(Describe(other + "/folder"), "a.txt 3\nlink -> a.txt\npipe 0\nsub/\nsub/b.bin 200000\n");
}

// ---- renames ------------------------------------------------------------------------------------------------------

TEST_F(TransfersTest, ARenameOntoANameThatAppearedIsRefusedAndNothingIsReplaced) {
  TcxShellFolderRef folder = TcxShellFolder::Bind(TcxPidlHolder(T.Pidl("folder")).Get());
  ASSERT_TRUE(folder);
  TcxPidlHolder a(CreateItemPidl("a.txt"));
  struct Case {
    const char* name;
    bool fileSystemLacksTheFlag;
  };
  for (const Case& c : {Case{"renameat2", false}, Case{"a file system without RENAME_NOREPLACE", true}}) {
    SCOPED_TRACE(c.name);
    SeamsScope seams;
    // The new name comes into being just before the rename itself.
    seams->RenameNoReplace = [&](const std::string& from, const std::string& to) {
      Write(to, "theirs");
      if (c.fileSystemLacksTheFlag) {
        errno = EINVAL;
        return -1;
      }
      return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    };
    LPITEMIDLIST fresh = nullptr;
    EXPECT_FALSE(folder->SetNameOf(a.Get(), "b.txt", &fresh));
    EXPECT_EQ(fresh, nullptr);
    EXPECT_EQ(Read(T.Path("folder/b.txt")), "theirs");
    EXPECT_EQ(Read(T.Path("folder/a.txt")), "aaa");
    ASSERT_EQ(unlink(T.Path("folder/b.txt").c_str()), 0);
  }
  // Without the flag a free name is still taken.
  SeamsScope seams;
  seams->RenameNoReplace = [](const std::string&, const std::string&) {
    errno = EINVAL;
    return -1;
  };
  LPITEMIDLIST fresh = nullptr;
  EXPECT_TRUE(folder->SetNameOf(a.Get(), "c.txt", &fresh));
  TcxPidlHolder hold(fresh);
  EXPECT_EQ(PidlItemName(fresh), "c.txt");
  EXPECT_EQ(Read(T.Path("folder/c.txt")), "aaa");
  // Any other refusal is not retried without the flag.
  seams->RenameNoReplace = [](const std::string&, const std::string&) {
    errno = EXDEV;
    return -1;
  };
  TcxPidlHolder c(CreateItemPidl("c.txt"));
  EXPECT_FALSE(folder->SetNameOf(c.Get(), "d.txt", &fresh));
  EXPECT_EQ(Read(T.Path("folder/c.txt")), "aaa");
}

// ---- the trash ------------------------------------------------------------------------------------------------------

TEST_F(TransfersTest, TheTrashVerbNamesEveryItemItCouldNotMove) {
  setenv("XDG_DATA_HOME", T.Path("data").c_str(), 1);
  ScopeExit env([] { unsetenv("XDG_DATA_HOME"); });
  try {
    cxShellRunFileVerb(svTrash, {T.Path("missing-1"), T.Path("folder/a.txt"), T.Path("missing-2")});
    ADD_FAILURE() << "no error";
  } catch (const EcxShellError& e) {
    const std::string m = e.Message();
    EXPECT_EQ(m.rfind("Не удалось переместить в корзину: ", 0), 0u) << m;
    EXPECT_NE(m.find(T.Path("missing-1") + ": No such file or directory\n" + T.Path("missing-2") + ": No such file"),
              std::string::npos)
        << m;
  }
  EXPECT_FALSE(Present(T.Path("folder/a.txt")));
  EXPECT_EQ(Read(T.Path("data/Trash/files/a.txt")), "aaa");
}

TEST(ShellTrashNames, EntryNamesFitTheirRecordsAndStayUtf8) {
  const std::string cyr = "Ж";  // two bytes
  struct Case {
    std::string name;
    int n;
    std::string expected;
  };
  const std::string longAscii(250, 'a');
  std::string longCyr;
  for (int i = 0; i < 124; ++i) longCyr += cyr;  // 248 bytes
  const Case cases[] = {
      {"notes.txt", 1, "notes.txt"},
      {"notes.txt", 3, "notes.txt.3"},
      {std::string(245, 'a'), 1, std::string(245, 'a')},        // fits exactly: 245 + ".trashinfo" = 255
      {std::string(246, 'a'), 1, std::string(245, 'a')},
      {longAscii, 2, std::string(243, 'a') + ".2"},
      {longAscii + ".fbk", 1, std::string(241, 'a') + ".fbk"},  // a short extension is kept
      {longCyr, 1, longCyr.substr(0, 244)},                    // 245 would cut a letter in two
      {longCyr + ".txt", 12, longCyr.substr(0, 238) + ".txt.12"},
  };
  for (const Case& c : cases) {
    const std::string got = cx_shell_detail::TrashEntryName(c.name, c.n, 255);
    EXPECT_EQ(got, c.expected) << c.name.size() << " bytes, try " << c.n;
    EXPECT_LE(got.size() + 10, 255u);
    EXPECT_EQ(cxShellNameToText(got), got);  // valid UTF-8 throughout
  }
}

TEST_F(TransfersTest, TheTrashTakesNamesTooLongForItsRecordsAndKeepsTheRealName) {
  setenv("XDG_DATA_HOME", T.Path("data").c_str(), 1);
  ScopeExit env([] { unsetenv("XDG_DATA_HOME"); });
  std::string name;
  for (int i = 0; i < 126; ++i) name += "Я";  // 252 bytes: the file system takes it, "<name>.trashinfo" not
  for (const char* content : {"first", "second"}) {
    Write(T.Path(name), content);
    std::string error;
    ASSERT_TRUE(cxShellMoveToTrash(T.Path(name), error)) << error;
    EXPECT_FALSE(Present(T.Path(name)));
  }
  const std::vector<std::string> files = Entries(T.Path("data/Trash/files"));
  ASSERT_EQ(files.size(), 2u);
  for (const std::string& entry : files) {
    EXPECT_EQ(cxShellNameToText(entry), entry);
    const std::string info = Read(T.Path("data/Trash/info/" + entry + ".trashinfo"));
    EXPECT_NE(info.find("\nPath=" + PercentEncodedPath(T.Path(name)) + "\n"), std::string::npos) << info;
  }
  EXPECT_EQ(Read(T.Path("data/Trash/files/" + files[0])) + Read(T.Path("data/Trash/files/" + files[1])),
            files[0].size() < files[1].size() ? "firstsecond" : "secondfirst");
}

TEST_F(TransfersTest, ATrashedFolderHasItsSizeNotedInDirectorySizes) {
  setenv("XDG_DATA_HOME", T.Path("data").c_str(), 1);
  ScopeExit env([] { unsetenv("XDG_DATA_HOME"); });
  T.Dir("Отчёты 2024");
  Write(T.Path("Отчёты 2024/a"), std::string(1000, 'a'));
  T.Dir("Отчёты 2024/in");
  Write(T.Path("Отчёты 2024/in/b"), std::string(24, 'b'));
  std::string error;
  ASSERT_TRUE(cxShellMoveToTrash(T.Path("Отчёты 2024"), error)) << error;
  ASSERT_TRUE(cxShellMoveToTrash(T.Path("folder/a.txt"), error)) << error;  // a file: no line
  struct stat info {};
  ASSERT_EQ(stat(T.Path("data/Trash/info/Отчёты 2024.trashinfo").c_str(), &info), 0);
  EXPECT_EQ(Read(T.Path("data/Trash/directorysizes")),
            "1024 " + std::to_string(info.st_mtime) + " " + PercentEncodedPath("Отчёты 2024") + "\n");
  // A second folder adds its line; nothing is left aside.
  ASSERT_TRUE(cxShellMoveToTrash(T.Path("folder/sub"), error)) << error;
  const std::string sizes = Read(T.Path("data/Trash/directorysizes"));
  EXPECT_NE(sizes.find("\n200000 "), std::string::npos) << sizes;
  EXPECT_NE(sizes.find(" sub\n"), std::string::npos) << sizes;
  EXPECT_EQ(Entries(T.Path("data/Trash")), (std::vector<std::string>{"directorysizes", "files", "info"}));
}

TEST(ShellTrashNames, DirectorySizesKeepsOtherLinesAndReplacesItsOwn) {
  EXPECT_EQ(cx_shell_detail::DirectorySizesWith("", 5, 7, "a b"), "5 7 a%20b\n");
  EXPECT_EQ(cx_shell_detail::DirectorySizesWith("1 2 x\n3 4 a%20b\nbad line here too\n\n9 9 y", 5, 7, "a b"),
            "1 2 x\n9 9 y\n5 7 a%20b\n");
  const std::string valid = "1024 1700000000 %D0%9E\n200000 1700000001 sub\n7 7 x%0Ay\n";
  mutation::Run(valid, [](const std::string& input) {
    const std::string out = cx_shell_detail::DirectorySizesWith(input, 1, 2, "z");
    ASSERT_LE(out.size(), input.size() + 8);
    ASSERT_EQ(out.substr(out.size() - 6), "1 2 z\n");
  });
}

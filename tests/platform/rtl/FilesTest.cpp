/*
 * Runs the file functions against a real file system and checks the pure name and path functions
 * with tables of input and expected result. Tests that create files do so in a TempDir, whose
 * destructor removes the whole tree, so one test's files are not seen by another. The search tests
 * share a fixture that fills such a folder anew for each test and gather the hits in a set,
 * because a folder's entries come in no fixed order. The last test also changes the environment
 * and the current folder, which belong to the whole process.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>

#include "rtl/Files.h"
#include "rtl/Utf8.h"

namespace {

// A fresh folder under the temporary folder, removed with everything in it.
class TempDir {
public:
  // mkdtemp replaces the six X's in place, so it needs the string's own writable buffer. The name
  // is joined without a slash because GetTempDir ends in one.
  TempDir() {
    String templ = GetTempDir() + "vorn-files-XXXXXX";
    FPath = ::mkdtemp(templ.data());
  }
  ~TempDir() { std::filesystem::remove_all(FPath); }
  const String& Path() const { return FPath; }
  String operator/(const String& name) const { return FPath + "/" + name; }

private:
  String FPath;
};

// The temporary stream is closed at the end of the statement, so the text is in the file on
// return. An existing file is replaced, which the copy test uses to change its source.
void WriteText(const String& file, const String& text) { std::ofstream(file, std::ios::binary) << text; }

// The loop stops at the first non-zero result, so a search with no match gives an empty set.
// FindClose is called in that case too.
std::set<String> Find(const String& path, int32_t attr) {
  std::set<String> names;
  TSearchRec sr;
  for (int32_t r = FindFirst(path, attr, sr); r == 0; r = FindNext(sr)) names.insert(sr.Name);
  FindClose(sr);
  return names;
}

// The names are picked to be near misses of one another: an extension in capitals, one that only
// begins with .gdb, a name with no dot, a hidden file and a folder that looks like a database
// file.
class FindFirstTest : public ::testing::Test {
protected:
  void SetUp() override {
    WriteText(dir / "База.GDB", "12345");
    WriteText(dir / "данные.gdba", "");
    WriteText(dir / "notes.txt", "");
    WriteText(dir / "README", "");
    WriteText(dir / ".hidden.gdb", "");
    ASSERT_TRUE(CreateDir(dir / "Подпапка"));
    ASSERT_TRUE(CreateDir(dir / "sub.gdb"));
  }
  TempDir dir;
};

// The attribute adds kinds to the ordinary files, which are found even with 0; it does not filter
// them out. So faDirectory still returns База.GDB, and faArchive adds nothing. With "*" and
// faDirectory the entries "." and ".." appear, but .hidden.gdb does not, as faHidden was not
// given. "*.*" also finds README, which has no dot.
TEST_F(FindFirstTest, FilesAlwaysFolderAndHiddenOnlyWhenAsked) {
  struct Case {
    const char* mask;
    int32_t attr;
    std::set<String> expected;
  } cases[] = {
      {"*.gdb", 0, {"База.GDB"}},
      {"*.gdb", faHidden, {"База.GDB", ".hidden.gdb"}},
      {"*.gdb", faDirectory, {"База.GDB", "sub.gdb"}},
      {"*.gdb", faAnyFile, {"База.GDB", ".hidden.gdb", "sub.gdb"}},
      {"*.*", faArchive, {"База.GDB", "данные.gdba", "notes.txt", "README"}},
      {"*", faDirectory, {".", "..", "База.GDB", "данные.gdba", "notes.txt", "README", "Подпапка", "sub.gdb"}},
      {"БАЗА.*", 0, {"База.GDB"}},
      {"?АННЫЕ.GDB?", 0, {"данные.gdba"}},
      {"подпапка", faDirectory, {"Подпапка"}},
      {"*.zip", faAnyFile, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Find(dir / c.mask, c.attr), c.expected) << c.mask << " " << c.attr;
}

TEST_F(FindFirstTest, RecordCarriesSizeAttributesAndTime) {
  // Taking away the write permission is what should show up as faReadOnly below.
  ASSERT_EQ(::chmod((dir / "notes.txt").c_str(), 0444), 0);
  struct Case {
    const char* name;
    int64_t size;
    int32_t attr;
  } cases[] = {
      {"База.GDB", 5, faArchive},
      {"notes.txt", 0, faArchive | faReadOnly},
      {"Подпапка", 0, faDirectory},
      {".hidden.gdb", 0, faArchive | faHidden},
  };
  // A folder reports size 0 and no archive bit, and a leading dot gives faHidden. FileGetAttr must
  // agree with the attributes the search returned for the same name.
  for (const Case& c : cases) {
    TSearchRec sr;
    ASSERT_EQ(FindFirst(dir / c.name, faAnyFile, sr), 0) << c.name;
    EXPECT_EQ(sr.Name, c.name);
    EXPECT_EQ(sr.Size, c.size) << c.name;
    EXPECT_EQ(sr.Attr, c.attr) << c.name;
    EXPECT_GT(sr.Time, 0);
    EXPECT_GT(sr.TimeStamp, 40000.0);  // after 2009
    FindClose(sr);
    EXPECT_EQ(FileGetAttr(dir / c.name), c.attr) << c.name;
  }
  EXPECT_EQ(FileGetAttr(dir / "missing"), -1);
}

TEST_F(FindFirstTest, MissingFolderOrNoMatchFails) {
  TSearchRec sr;
  EXPECT_NE(FindFirst(dir / "nowhere/*", faAnyFile, sr), 0);
  EXPECT_NE(FindFirst(dir / "*.none", faAnyFile, sr), 0);
  // One record serves both failed searches, and no open search may be left in it.
  EXPECT_FALSE(sr.FindHandle);
}

// The mask must cover the whole name, so "*.gdb" refuses "base.gdba". A question mark takes
// exactly one character, not one byte: "ж" is two bytes in UTF-8 and still matches "?", while
// "*.gdb?" refuses "base.gdb" because nothing is left for it.
TEST(MatchesMask, WildcardsIgnoreLetterCase) {
  struct Case {
    const char* name;
    const char* mask;
    bool match;
  } cases[] = {
      {"base.gdb", "*.gdb", true},     {"BASE.GDB", "*.gdb", true},       {"base.gdba", "*.gdb", false},
      {"base.gdb", "*.gdb?", false},   {"a", "?", true},                  {"ab", "?", false},
      {"Ёжик.txt", "ё*.TXT", true},    {"ÄÖÜ.doc", "äöü.*", true},        {"ЪЫЬ", "ъыь", true},
      {"x", "*.*", true},              {"a.b.c", "*.c", true},            {"abc", "a*b*c*", true},
      {"abc", "*d*", false},           {"ж", "?", true},                  {"", "*", true},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " ~ " << c.mask;
}

// Spaces around a mask are trimmed and empty pieces dropped, so the doubled comma and the last
// semicolon add no entry. An empty list matches nothing, rather than everything.
TEST(MatchesMask, MaskListsSplitOnSemicolonsAndCommas) {
  EXPECT_EQ(SplitMaskList(" *.gdb ; *.gdba,,*.fdb ;"), (std::vector<String>{"*.gdb", "*.gdba", "*.fdb"}));
  EXPECT_TRUE(MatchesMaskList("DATA.GDBA", "*.gdb; *.gdba"));
  EXPECT_TRUE(MatchesMaskList("data.gdb", "*.gdb; *.gdba"));
  EXPECT_FALSE(MatchesMaskList("data.gbk", "*.gdb; *.gdba"));
  EXPECT_FALSE(MatchesMaskList("data.gdb", ""));
}

TEST(FoldNameCase, FoldsLatinGreekAndCyrillic) {
  EXPECT_EQ(FoldNameCase("ПРИВЕТ World ЁЖ ΣΩ Ää ŁŹ"), "привет world ёж σω ää łź");
  EXPECT_TRUE(SameFileName("Файл.GDB", "файл.gdb"));
  EXPECT_FALSE(SameFileName("a", "b"));
}

// One text for a name wherever it shows: the bytes outside UTF-8 and the control characters escaped, the
// rest unchanged, and the text read back to the same bytes, so that a view that shows it can act on it.
TEST(NameText, ShowsEveryByteOfANameAsValidUtf8AndReadsBackToIt) {
  // A backslash is escaped only where reading back would take it for an escape, that is before a
  // small x and two hexadecimal digits. So \xFF typed as four characters becomes \x5CxFF, while
  // \x1.gdb stays, as "1." is not two digits. The C1 control is valid UTF-8 but is still escaped,
  // byte by byte.
  struct Case {
    const char* what;
    // The name is a String and not a char pointer because one case ends in a zero byte, which has
    // to be appended separately.
    String name, shown;
  } cases[] = {
      {"UTF-8 stays", "Архив 2026.gbk", "Архив 2026.gbk"},
      {"a real U+FFFD stays", "a\xEF\xBF\xBD" "b", "a\xEF\xBF\xBD" "b"},
      {"CP1251", "\xC1\xF3\xF5 1251", "\\xC1\\xF3\\xF5 1251"},
      {"FF", "x\xFF.fdb", "x\\xFF.fdb"},
      {"overlong C0 8D", "x\xC0\x8D", "x\\xC0\\x8D"},
      {"cut sequence at the end", "x\xE2\x82", "x\\xE2\\x82"},
      {"surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
      {"C0 controls and DEL", String("a\r\n\t\x7F") + '\0', "a\\x0D\\x0A\\x09\\x7F\\x00"},
      {"a C1 control", "a\xC2\x85", "a\\xC2\\x85"},
      {"a backslash that reads as an escape", "x\\xFF", "x\\x5CxFF"},
      {"a backslash that reads as an escape in small letters", "x\\xfe", "x\\x5Cxfe"},
      {"backslashes that do not", "C:\\db\\x1.gdb \\X41 \\x4", "C:\\db\\x1.gdb \\X41 \\x4"},
      {"a backslash before an escaped byte", "\\\xFF", "\\\\xFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FileNameText(c.name), c.shown);
    EXPECT_EQ(FileNameFromText(c.shown), c.name);
  }
  // Typed by hand: small hexadecimal letters read as the same byte; "\x" without two digits stays.
  EXPECT_EQ(FileNameFromText("\\xc1\\xF3 1251"), "\xC1\xF3 1251");
  EXPECT_EQ(FileNameFromText("a\\x4"), "a\\x4");
  EXPECT_EQ(FileNameFromText("a\\xG1"), "a\\xG1");
  EXPECT_EQ(FileNameFromText("/plain/path"), "/plain/path");
}

TEST(NameText, EveryNameReadsBackFromItsText) {
  // Short names over an alphabet that makes escapes and near-escapes: every one of them, and random
  // longer ones.
  const char alphabet[] = {'\\', 'x',    'X',    'F',    'f',    '0',    '5',    'C',    'g',   '\xFF',
                           '\xC1', '\xD0', '\x90', '\x0A', '\xC2', '\x85', '\xE2', '\x82', '\xAC'};
  // The array is a list of characters and not a string literal, so there is no terminator to
  // count: 19 letters, and 19 + 361 + 6859 + 130321 = 137560 names up to length 4.
  const size_t letters = sizeof alphabet;
  // A failed ASSERT leaves only this lambda. The loops therefore ask HasFatalFailure after each
  // call, or one fault would be reported again for name after name.
  auto check = [](const String& name) {
    const String shown = FileNameText(name);
    ASSERT_EQ(FileNameFromText(shown), name) << shown;
    ASSERT_TRUE(Utf8IsValid(shown)) << shown;
    // The unsigned type matters: as a signed char, the bytes of a Cyrillic letter would be
    // negative and fail the comparison with 0x20.
    for (unsigned char c : shown) ASSERT_TRUE(c >= 0x20 && c != 0x7F) << shown;
  };
  for (size_t length = 1; length <= 4; ++length) {
    size_t count = 1;
    for (size_t i = 0; i < length; ++i) count *= letters;
    for (size_t n = 0; n < count; ++n) {
      String name;
      // Reads n as a number in base 19, lowest digit first, so each n gives a different name. With
      // length 2, n = 19 has the digits 0 and 1 and gives a backslash followed by x.
      for (size_t k = 0, v = n; k < length; ++k, v /= letters) name += alphabet[v % letters];
      check(name);
      if (HasFatalFailure()) return;
    }
  }
  // A fixed seed makes the same names in each run, so a failure can be repeated. The upper bits
  // are used because the low bits of such a generator repeat after short periods.
  uint32_t seed = 12345;
  for (int round = 0; round < 20000; ++round) {
    String name;
    seed = seed * 1103515245u + 12345u;
    const size_t length = 1 + (seed >> 16) % 24;
    for (size_t k = 0; k < length; ++k) {
      seed = seed * 1103515245u + 12345u;
      // The cast keeps bits 16 to 23, so any byte can occur, zero included.
      name += static_cast<char>(seed >> 16);
    }
    check(name);
    if (HasFatalFailure()) return;
  }
}

TEST(PathPieces, ExtractAndChange) {
  struct Case {
    String in, path, dir, name, ext;
  } cases[] = {
      {"/a/b/c.txt", "/a/b/", "/a/b", "c.txt", ".txt"},
      {"/a/b.d/c", "/a/b.d/", "/a/b.d", "c", ""},
      {"c.tar.gz", "", "", "c.tar.gz", ".gz"},
      {"/x", "/", "/", "x", ""},
      {"/dir/", "/dir/", "/dir", "", ""},
      {"/д/файл.гдб", "/д/", "/д", "файл.гдб", ".гдб"},
  };
  // The path keeps its last slash and the folder drops it, except for the root, which stays "/".
  // Only the last dot of the last part starts an extension: c.tar.gz gives .gz, and the dot in
  // /a/b.d/c gives none.
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractFilePath(c.in), c.path) << c.in;
    EXPECT_EQ(ExtractFileDir(c.in), c.dir) << c.in;
    EXPECT_EQ(ExtractFileName(c.in), c.name) << c.in;
    EXPECT_EQ(ExtractFileExt(c.in), c.ext) << c.in;
    EXPECT_EQ(ExtractFileDrive(c.in), "");
  }
  EXPECT_EQ(ChangeFileExt("/a/b.gdb", ".gbk"), "/a/b.gbk");
  // The dot belongs to the folder, so the new extension is appended instead of replacing text from
  // that dot on.
  EXPECT_EQ(ChangeFileExt("/a.d/b", ".gbk"), "/a.d/b.gbk");
  EXPECT_EQ(ChangeFileExt("b.x", ""), "b");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");
  EXPECT_EQ(IncludeTrailingBackslash("a"), "a/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/a/"), "/a");
  EXPECT_EQ(ExcludeTrailingBackslash("/a"), "/a");
  // Positions count from 1: in "/a/" the second slash is at 3, the letter at 2, and 4 is past the
  // end, which gives false.
  EXPECT_TRUE(IsPathDelimiter("/a/", 3));
  EXPECT_FALSE(IsPathDelimiter("/a/", 2));
  EXPECT_FALSE(IsPathDelimiter("/a/", 4));
}

TEST(PathPieces, ExpandFileNameResolvesAgainstTheCurrentFolder) {
  const String cwd = GetCurrentDir();
  // Dot parts and doubled slashes are resolved, but a slash at the end is kept. Going up from the
  // root stays there, and an empty name stays empty instead of becoming the current folder.
  EXPECT_EQ(ExpandFileName("/a/./b/../c"), "/a/c");
  EXPECT_EQ(ExpandFileName("/a//b/"), "/a/b/");
  EXPECT_EQ(ExpandFileName("/.."), "/");
  EXPECT_EQ(ExpandFileName("x.txt"), cwd + "/x.txt");
  EXPECT_EQ(ExpandFileName(""), "");
}

// Needs a file system that tells letter case apart, since three of the files differ only in that.
// For tWo.txt all three fit, and TWO.txt sorts before Two.TXT because capital W comes before small
// w.
TEST(PathPieces, ExpandFileNameCaseFindsTheSpellingOnDisk) {
  TempDir dir;
  WriteText(dir / "DB.GDB", "x");
  WriteText(dir / "База.FDB", "x");
  WriteText(dir / "two.txt", "x");
  WriteText(dir / "TWO.txt", "x");
  WriteText(dir / "Two.TXT", "x");
  struct Case {
    const char* asked;
    const char* found;
    TFilenameCaseMatch match;
  } cases[] = {
      {"db.gdb", "DB.GDB", mkSingleMatch},
      {"DB.GDB", "DB.GDB", mkExactMatch},
      {"база.fdb", "База.FDB", mkSingleMatch},  // Cyrillic letters fold too
      {"two.txt", "two.txt", mkExactMatch},      // the name as given wins
      {"tWo.txt", "TWO.txt", mkAmbiguous},       // the first spelling in sorted order
      {"none.gdb", "none.gdb", mkNone},
  };
  for (const Case& c : cases) {
    TFilenameCaseMatch match = mkExactMatch;
    EXPECT_EQ(ExpandFileNameCase(dir / c.asked, match), dir / c.found) << c.asked;
    EXPECT_EQ(match, c.match) << c.asked;
  }
  // Starts from a value other than the expected one, so the call has to set it even when the
  // folder itself is missing.
  TFilenameCaseMatch match = mkExactMatch;
  EXPECT_EQ(ExpandFileNameCase(dir / "missing/db.gdb", match), dir / "missing/db.gdb");
  EXPECT_EQ(match, mkNone);
}

// Folders are made from the outermost missing one in, for a path of many levels too: 100,000 levels were
// a call each (the stack ran out); a path longer than any name the system takes is refused at once, with
// nothing made.
TEST(FileOps, ForceDirectoriesMakesEveryMissingLevel) {
  TempDir dir;
  EXPECT_TRUE(ForceDirectories(dir / "a/b/c/"));
  EXPECT_TRUE(DirectoryExists(dir / "a/b/c"));
  EXPECT_TRUE(ForceDirectories(dir / "a/b/c/d/e"));
  EXPECT_TRUE(DirectoryExists(dir / "a/b/c/d/e"));
  WriteText(dir / "a/file", "x");
  EXPECT_FALSE(ForceDirectories(dir / "a/file/below"));  // a file in the way
  EXPECT_FALSE(DirectoryExists(dir / "a/file/below"));
  EXPECT_TRUE(ForceDirectories("/"));
  EXPECT_FALSE(ForceDirectories(""));
  String levels = dir / "deep";
  for (int i = 0; i < 100000; ++i) levels += "/x";
  // Cleared so that the code checked below can only come from this call.
  errno = 0;
  EXPECT_FALSE(ForceDirectories(levels));
  EXPECT_EQ(errno, ENAMETOOLONG);
  EXPECT_FALSE(DirectoryExists(dir / "deep"));
  // Just within the longest path: every level made.
  String within = dir / "w";
  while (within.size() + 201 < PATH_MAX) within += "/" + String(200, 'y');
  // Each step added a slash and 200 letters while the total stayed below PATH_MAX, which also
  // counts the terminating zero. The parts are 200 long to keep each one under the usual limit of
  // 255 bytes for a single name.
  EXPECT_TRUE(ForceDirectories(within));
  EXPECT_TRUE(DirectoryExists(within));
}

TEST(FileOps, CreateCopyRenameAndDeleteWithCyrillicNames) {
  TempDir dir;
  const String deep = dir / "Архив/2024/копии";
  EXPECT_TRUE(ForceDirectories(deep));
  EXPECT_TRUE(DirectoryExists(deep));
  EXPECT_TRUE(ForceDirectories(deep + "/"));  // already there
  EXPECT_FALSE(CreateDir(dir / "нет/такой"));  // the parent is missing

  const String a = deep + "/база.gdb";
  WriteText(a, "content");
  EXPECT_TRUE(FileExists(a));
  EXPECT_FALSE(FileExists(deep));
  EXPECT_FALSE(DirectoryExists(a));
  EXPECT_EQ(FileSize(a), 7);
  EXPECT_EQ(FileSize(dir / "missing"), -1);

  const String b = deep + "/копия.gdb";
  // With true as the last argument the copy fails if the target exists, so the same call succeeds
  // here and fails the second time.
  EXPECT_TRUE(CopyFile(a, b, true));
  EXPECT_EQ(FileSize(b), 7);
  EXPECT_FALSE(CopyFile(a, b, true));
  WriteText(a, "longer content");
  EXPECT_TRUE(CopyFile(a, b, false));
  EXPECT_EQ(FileSize(b), 14);
  // Copying a file onto itself must be refused before the target is opened for writing, which
  // would empty the source; the size check shows the content survived.
  EXPECT_FALSE(CopyFile(a, a, false));
  EXPECT_EQ(FileSize(a), 14);

  // Differs from the POSIX rename call, which would silently replace the target.
  EXPECT_FALSE(RenameFile(a, b));  // the target exists
  EXPECT_TRUE(RenameFile(a, deep + "/новое.gdb"));
  EXPECT_FALSE(FileExists(a));
  EXPECT_TRUE(FileExists(deep + "/новое.gdb"));

  EXPECT_FALSE(RemoveDir(deep));  // not empty
  EXPECT_FALSE(DeleteFile(deep));  // a folder
  EXPECT_TRUE(DeleteFile(b));
  EXPECT_TRUE(DeleteFile(deep + "/новое.gdb"));
  EXPECT_FALSE(DeleteFile(b));
  EXPECT_TRUE(RemoveDir(deep));
  EXPECT_FALSE(DirectoryExists(deep));
}

TEST(FileOps, FileDateRoundTrips) {
  TempDir dir;
  const String f = dir / "f";
  WriteText(f, "x");
  // Whole days count from 1899-12-30 and the fraction is the time of day: .5 is noon, and 7/86400
  // adds seven seconds.
  const TDateTime when = 45000.5 + 1.0 / 86400 * 7;  // 2023-03-15 12:00:07 local
  EXPECT_EQ(FileSetDate(f, when), 0);
  TDateTime age = 0;
  ASSERT_TRUE(FileAge(f, age));
  // A millionth of a day is about 0.09 seconds, so an error of one second would fail.
  EXPECT_NEAR(age, when, 1e-6);
  EXPECT_FALSE(FileAge(dir / "missing", age));
  EXPECT_NE(FileSetDate(dir / "missing", when), 0);
  // NaN stands for no moment at all, so it must give an error code and not be converted to a file
  // time.
  EXPECT_NE(FileSetDate(f, std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(Process, ProgramPathParamsEnvironmentAndTempFiles) {
  // Tied to the name of the test program; renaming that target means changing this line.
  EXPECT_EQ(ExtractFileName(ProgramFilePath()), "rtl_tests");
  EXPECT_EQ(ParamStr(0), ProgramFilePath());
  EXPECT_GE(ParamCount(), 0);
  EXPECT_EQ(ParamStr(ParamCount() + 1), "");

  EXPECT_TRUE(SetEnvironmentVariable("VORN_FILES_TEST", "значение"));
  EXPECT_EQ(GetEnvironmentVariable("VORN_FILES_TEST"), "значение");
  // An unset variable reads as empty text, so the result alone does not tell it from one set to
  // nothing.
  EXPECT_EQ(GetEnvironmentVariable("VORN_FILES_TEST_UNSET"), "");

  TempDir dir;
  // The call creates the file as well as naming it, which is how the second call with the same
  // prefix comes to a different name.
  const String t1 = GetTempFileName(dir.Path(), "bk");
  const String t2 = GetTempFileName(dir.Path(), "bk");
  EXPECT_NE(t1, t2);
  EXPECT_TRUE(FileExists(t1));
  EXPECT_EQ(ExtractFilePath(t1), dir.Path() + "/");
  EXPECT_EQ(ExtractFileName(t1).substr(0, 2), "bk");
  EXPECT_EQ(GetTempDir().back(), '/');

  // The current folder is shared by the whole process, so it is put back before TempDir removes
  // the folder and before other tests resolve relative names.
  const String before = GetCurrentDir();
  EXPECT_TRUE(SetCurrentDir(dir.Path()));
  // The system reports the current folder with symbolic links resolved, and the temporary folder
  // may be reached through one.
  EXPECT_EQ(GetCurrentDir(), std::filesystem::canonical(dir.Path()).string());
  EXPECT_TRUE(SetCurrentDir(before));
  EXPECT_FALSE(SetCurrentDir(dir / "missing"));
}

}  // namespace

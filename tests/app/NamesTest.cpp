// File names in any encoding: how every message and report line shows them (the memo and the saved
// report), and the backup, validation and restore of databases whose names are not UTF-8, on the
// embedded engine and through the loopback server.
#include <sys/stat.h>
#include <unistd.h>

#include <iterator>
#include <random>
#include <set>

#include "AppSupport.h"
#include "InvalidUtf8.h"
#include "app/fileNames.h"
#include "dbaccess/FIBErrors.h"
#include "rtl/Files.h"
#include "rtl/ScopeExit.h"

namespace apptest {
namespace {

TEST(FileNames, EveryNameShowsExactlyAsValidUtf8OnOneLine) {
  struct Case {
    const char* name;
    String raw;
    String shown;
    bool utf8;
  } cases[] = {
      {"plain", "a.fdb", "a.fdb", true},
      {"Cyrillic in UTF-8", "Пример.fdb", "Пример.fdb", true},
      {"four-byte character", "\xF0\x9F\x98\x80.fdb", "\xF0\x9F\x98\x80.fdb", true},
      {"FF", "x\xFF.fdb", "x\\xFF.fdb", false},
      {"FE", "x\xFE.fdb", "x\\xFE.fdb", false},
      {"CP1251", "\xCF\xF0\xE8\xEC\xE5\xF0.fdb", "\\xCF\\xF0\\xE8\\xEC\\xE5\\xF0.fdb", false},
      {"overlong carriage return C0 8D", "x\xC0\x8D.fdb", "x\\xC0\\x8D.fdb", false},
      {"cut sequence", "x\xD0.fdb", "x\\xD0.fdb", false},
      {"cut sequence at the end", "x.fdb\xE2\x82", "x.fdb\\xE2\\x82", false},
      {"surrogate", "x\xED\xA0\x80", "x\\xED\\xA0\\x80", false},
      {"above U+10FFFF", "x\xF4\x90\x80\x80", "x\\xF4\\x90\\x80\\x80", false},
      {"carriage return", "a\rb.fdb", "a\\x0Db.fdb", true},
      {"line feed and tab", "a\nb\tc", "a\\x0Ab\\x09c", true},
      {"DEL", "a\x7F", "a\\x7F", true},
      {"C1 control U+0085", "a\xC2\x85", "a\\xC2\\x85", true},
      {"a backslash that reads as an escape", "x\\xFF.fdb", "x\\x5CxFF.fdb", true},
      {"a server path on Windows", "C:\\db\\x1.gdb", "C:\\db\\x1.gdb", true},
  };
  std::set<String> seen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NameText(c.raw), c.shown);
    EXPECT_EQ(IsUtf8(c.raw), c.utf8);
    EXPECT_TRUE(IsUtf8(NameText(c.raw)));
    EXPECT_EQ(NameText(c.raw).find_first_of("\r\n"), String::npos);
    // Two names never read the same.
    EXPECT_TRUE(seen.insert(NameText(c.raw)).second);
  }
  // A report line keeps its line breaks; only what is not UTF-8 is escaped.
  EXPECT_EQ(Utf8Line("сервер:\r\nfile x\xFF.fdb"), "сервер:\r\nfile x\\xFF.fdb");
  EXPECT_EQ(Utf8Line("a\\xFF"), "a\\xFF");
  // The engine makes files under names it takes: only the last part changes.
  EXPECT_EQ(EngineFileName("/d/x\xFF.fdb.restoring"), "/d/x%FF.fdb.restoring");
  EXPECT_EQ(EngineFileName("/d/Пример.fdb.restoring"), "/d/Пример.fdb.restoring");
  EXPECT_EQ(EngineFileName("C:\\d\\x\xC0\x8D.gbk.part"), "C:\\d\\x%C0%8D.gbk.part");
}

// Two files of one folder never share a file the engine makes for them (the restored file, the backup
// under its temporary name), whatever bytes their names hold: a name outside UTF-8 and one that spells its
// escape, or holds "%" itself. Each such name reads back as the file's own.
TEST(FileNames, TheEngineNamesOfTwoFilesOfAFolderNeverMeet) {
  const struct Pair {
    const char* what;
    String a, b;
  } pairs[] = {
      {"FF and its spelling", "x\xFF.fdb", "x%FF.fdb"},
      {"CP1251 and its spelling", "\xC1\xEE\xEB.fdb", "%C1%EE%EB.fdb"},
      {"two names outside UTF-8, one with a spelling in it", "x%FF\xFE.fdb", "x\xFF\xFE.fdb"},
      {"an escaped percent sign", "x\xFF%25.fdb", "x\xFF%.fdb"},
      {"UTF-8 names with a percent sign", "a%.fdb", "a%25.fdb"},
      {"an overlong form and its spelling", "x\xC0\x8D.fdb", "x%C0%8D.fdb"},
  };
  const String folder = "/d";
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.what);
    for (const String& name : {p.a, p.b}) {
      const String db = folder + "/" + name;
      for (const String& made : {RestoreWorkFile(db), PartialBackupFile(db + ".gbk")}) {
        EXPECT_TRUE(IsUtf8(made)) << NameText(made);
        EXPECT_EQ(ExtractFileDir(made), folder);
        EXPECT_EQ(FileNameOfEngineName(made), made == RestoreWorkFile(db) ? db + ".restoring" : db + ".gbk.part");
      }
    }
    EXPECT_NE(RestoreWorkFile(folder + "/" + p.a), RestoreWorkFile(folder + "/" + p.b));
    EXPECT_NE(PartialBackupFile(folder + "/" + p.a + ".gbk"), PartialBackupFile(folder + "/" + p.b + ".gbk"));
  }
  // A name that is UTF-8 without "%" is the engine's as it is; one that no name gives reads as itself.
  EXPECT_EQ(RestoreWorkFile("/d/Пример.fdb"), "/d/Пример.fdb.restoring");
  EXPECT_EQ(FileNameOfEngineName("/d/Пример.fdb.restoring"), "/d/Пример.fdb.restoring");
  EXPECT_EQ(FileNameOfEngineName("/d/a%b.fdb.restoring"), "/d/a%b.fdb.restoring");
  EXPECT_EQ(FileNameOfEngineName("/d/x%ff.fdb.restoring"), "/d/x%ff.fdb.restoring");
  EXPECT_EQ(FileNameOfEngineName("/d/x%41.fdb.restoring"), "/d/x%41.fdb.restoring");
  // Only the last part: a folder's "%" is the folder's.
  EXPECT_EQ(EngineFileName("/d%FF/x\xFF.fdb"), "/d%FF/x%FF.fdb");
  EXPECT_EQ(FileNameOfEngineName("/d%FF/x%FF.fdb"), "/d%FF/x\xFF.fdb");
  // The form of the program's second names, and nothing else.
  for (const char* name : {".vorn-1-1.fdb", ".vorn-4000000-notes.txt", ".vorn-12-"}) EXPECT_TRUE(IsEngineNameForm(name)) << name;
  for (const char* name : {".vorn-", ".vorn--1", ".vorn-12", ".vorn-a-1", "vorn-1-1", "x.vorn-1-1"})
    EXPECT_FALSE(IsEngineNameForm(name)) << name;
}

// Whatever is typed as a server's path reads back as typed, however its backslashes, "x", hexadecimal
// digits and escapes of control characters fall: texts made at random of the pieces that matter.
TEST(FileNames, EveryServerPathTypedReadsBackAsTyped) {
  const char* const pieces[] = {"\\", "x", "X", "5", "C", "c", "1", "B", "b", "a", "F", "f", "7", "0", "/", "й", ":", "\\x"};
  std::mt19937 rng(20261216);
  for (int round = 0; round < 200000; ++round) {
    String typed;
    for (int n = static_cast<int>(rng() % 14); n > 0; --n) typed += pieces[rng() % std::size(pieces)];
    const String stored = ServerPathFieldText(typed);
    ASSERT_EQ(ServerPathOfFieldText(stored), typed) << "stored as " << stored;
    // Only a text that would read as another is stored otherwise.
    if (stored != typed) {
      ASSERT_NE(ServerPathOfFieldText(typed), typed) << typed;
    }
  }
}

// The server's lines name the files the program gave it in its own spelling: the report shows each of them
// as the program names the file it stands for, and leaves everything else of the line as the server wrote it.
TEST(FileNames, TheServerLinesNameTheProgramsFilesAsTheProgramDoes) {
  const String part = PartialBackupFile("/b/\xC1\xF3\xF5.gdb.gbk");  // /b/%C1%F3%F5.gdb.gbk.part
  const String work = RestoreWorkFile("C:\\d\\x%FF.gdb");         // a server path: C:\d\x%25FF.gdb.restoring
  const std::vector<String> given = {part, work};
  const struct Case {
    const char* what;
    String line, shown;
  } cases[] = {
      {"the backup's temporary name", "gbak:creating file " + part,
       "gbak:creating file /b/\\xC1\\xF3\\xF5.gdb.gbk.part"},
      {"twice in a line", part + " " + part, "/b/\\xC1\\xF3\\xF5.gdb.gbk.part /b/\\xC1\\xF3\\xF5.gdb.gbk.part"},
      {"a server path with a percent sign of its own", "gbak:created database " + work + ", ok",
       "gbak:created database C:\\d\\x%FF.gdb.restoring, ok"},
      {"a percent sign of the server's", "gbak: 100% done, %C1 of /b/x.gbk", "gbak: 100% done, %C1 of /b/x.gbk"},
      {"another file's spelling", "gbak:creating file /b/%C1%F3.gdb.gbk.part",
       "gbak:creating file /b/%C1%F3.gdb.gbk.part"},
      {"no name at all", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ServerLineText(c.line, given), c.shown);
  }
  // A path the engine got as it is gives nothing to change.
  EXPECT_EQ(ServerLineText("gbak: /b/x.gdb.gbk.part", {PartialBackupFile("/b/x.gdb.gbk")}), "gbak: /b/x.gdb.gbk.part");
  EXPECT_EQ(ServerLineText("gbak: /b/%C1.gbk", {}), "gbak: /b/%C1.gbk");
}

// A path on a network project's server is the server's text: shown as typed wherever the program names it
// (its own lines and the server's), a backslash before "x" and two hexadecimal digits included; only what
// would reach the report raw (a control character, a byte outside UTF-8) is written "\xHH".
TEST(FileNames, AServersPathIsShownAsTyped) {
  const struct {
    String path, shown;
  } cases[] = {
      {"D:\\xbase\\sklad.fdb", "D:\\xbase\\sklad.fdb"},
      {"D:\\x5C\\x41\\склад.fdb", "D:\\x5C\\x41\\склад.fdb"},
      {"/srv/db/a.fdb", "/srv/db/a.fdb"},
      {"D:\\a\tb\x01\x7F.fdb", "D:\\a\\x09b\\x01\\x7F.fdb"},
      {"D:\\\xC2\x85.fdb", "D:\\\\xC2\\x85.fdb"},
      {"D:\\\xFF.fdb", "D:\\\\xFF.fdb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ServerPathText(c.path), c.shown);
  }
  const String database = "D:\\xbase\\sklad.fdb";
  EXPECT_EQ(ServerLineTextOf("cannot attach to " + database + ".", {{database, database, true}}),
            "cannot attach to D:\\xbase\\sklad.fdb.");
  // The same path taken for a name of this computer is written in the one spelling of names.
  EXPECT_EQ(ServerLineTextOf("cannot attach to " + database + ".", {{database, database}}),
            "cannot attach to D:\\x5Cxbase\\sklad.fdb.");
}

// Two files of a folder whose engine names meet in the text shown: "q%FF.fdb" (a percent sign of its own,
// given to the engine as q%25FF.fdb, shown q%FF.fdb) and "q" FF ".fdb" (given as q%FF.fdb). The line is read
// once: what replaced one path is never read as the other's, in whichever order they are given. A name
// given as it is (UTF-8 with control characters) is shown as the program shows it, and a control character
// the server writes elsewhere is written "\xHH" too; a tab and the line ends stay.
TEST(FileNames, TheServerLinesAreReadInOnePassAndHoldNoControlCharacter) {
  const String percent = EngineFileName("/d/q%FF.fdb");
  const String byte = EngineFileName("/d/q\xFF.fdb");
  ASSERT_EQ(percent, "/d/q%25FF.fdb");
  ASSERT_EQ(byte, "/d/q%FF.fdb");
  const String control = "/d/ctl\x01\x1B[31mred\tTab.fdb";
  ASSERT_EQ(EngineFileName(control), control);
  const struct Case {
    const char* what;
    String line, shown;
  } cases[] = {
      {"the percent sign's file", "gbak: " + percent + " done", "gbak: /d/q%FF.fdb done"},
      {"the byte's file", "gbak: " + byte + " done", "gbak: /d/q\\xFF.fdb done"},
      {"both", percent + " " + byte, "/d/q%FF.fdb /d/q\\xFF.fdb"},
      {"a name with control characters", "gbak: opened " + control + "\tok",
       "gbak: opened /d/ctl\\x01\\x1B[31mred\\x09Tab.fdb\tok"},
      {"control characters of the server's own", "\x1B[0m\a\x7F \xC2\x9B end\r\n",
       "\\x1B[0m\\x07\\x7F \\xC2\\x9B end\r\n"},
  };
  for (const std::vector<String>& given : {std::vector<String>{percent, byte, control}, std::vector<String>{control, byte, percent}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      EXPECT_EQ(ServerLineText(c.line, given), c.shown);
    }
  }
}

// Whatever the memo holds (a line typed or pasted there), the saved report holds no control character but
// a tab and the line ends.
TEST(FileNames, TheSavedReportHoldsNoControlCharacterButTabsAndLineEnds) {
  scratch::Folder dir("vorn-app-controls");
  TStringList lines;
  lines.Add("a\x1B[31mred\tTab\x01 \xC2\x85next");
  lines.Add("\x7F");
  const String file = dir.File("отчет.txt");
  SaveReportToFile(&lines, file);
  EXPECT_EQ(FileBytes(file), "a\\x1B[31mred\tTab\\x01 \\xC2\\x85next\r\n\\x7F\r\n");
}

// Whatever bytes the memo holds (text another program put on the clipboard, a line of a server), the
// saved report is UTF-8: each byte that starts no well-formed sequence is written as a name's is.
TEST(FileNames, TheSavedReportIsUtf8WhateverTheMemoHolds) {
  scratch::Folder dir("vorn-app-bytes");
  TStringList lines;
  lines.Add("вставлено: a\xFF" "b\xC0\x8D c\xE2\x82 конец");
  lines.Add("целое: ☺ \xEF\xBF\xBD ё");
  const String file = dir.File("отчет.txt");
  SaveReportToFile(&lines, file);
  EXPECT_EQ(FileBytes(file), "вставлено: a\\xFFb\\xC0\\x8D c\\xE2\\x82 конец\r\nцелое: ☺ \xEF\xBF\xBD ё\r\n");
  for (const invalid_utf8::Case& c : invalid_utf8::Cases()) {
    SCOPED_TRACE(c.Name);
    TStringList one;
    one.Add(c.Text);
    SaveReportToFile(&one, file);
    EXPECT_TRUE(IsUtf8(FileBytes(file)));
  }
}

TEST(FileNames, TheMemoAndTheSavedReportNameEachFileExactly) {
  scratch::Folder dir("vorn-app-names");
  TStringList lines;
  TReport report;
  report.SetLines(&lines);
  const String folder = "/базы";
  struct Case {
    String raw;
    String shown;
  } cases[] = {{"x\xFF.fdb", "x\\xFF.fdb"},
               {"x\xFE.fdb", "x\\xFE.fdb"},
               {"\xCF\xF0\xE8\xEC\xE5\xF0.fdb", "\\xCF\\xF0\\xE8\\xEC\\xE5\\xF0.fdb"},
               {"x\xC0\x8D.fdb", "x\\xC0\\x8D.fdb"},
               {"x\xD0.fdb", "x\\xD0.fdb"},
               {"a\rb.fdb", "a\\x0Db.fdb"}};
  TRunProtocol protocol(report, rkRestore);
  protocol.Begin();
  for (const Case& c : cases) {
    report.Add("Файл БД : " + NameText(folder + "/" + c.raw));
    protocol.Failed(c.raw);
  }
  // A server's line that quotes a name in its own bytes.
  report.Add("gbak: ERROR: cannot open x\xFF.fdb");
  protocol.Result();
  protocol.End();
  const String file = dir.File("отчет.txt");
  SaveReportToFile(&lines, file);
  const String saved = FileBytes(file);
  EXPECT_TRUE(IsUtf8(saved));
  std::vector<String> savedLines;
  for (size_t start = 0; start < saved.size();) {
    const size_t end = saved.find("\r\n", start);
    ASSERT_NE(end, String::npos);
    savedLines.push_back(saved.substr(start, end - start));
    start = end + 2;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    // In the memo and in the file: one line each, for the report line and in the failure list.
    for (const std::vector<String>* in : {&savedLines}) {
      EXPECT_EQ(std::count(in->begin(), in->end(), "Файл БД : " + folder + "/" + c.shown), 1);
      EXPECT_EQ(std::count(in->begin(), in->end(), c.shown), 1);
    }
    int memo = 0, listed = 0;
    for (int32_t i = 0; i < lines.Count(); ++i) {
      EXPECT_TRUE(IsUtf8(lines.Strings(i)));
      if (lines.Strings(i) == "Файл БД : " + folder + "/" + c.shown) ++memo;
      if (lines.Strings(i) == c.shown) ++listed;
    }
    EXPECT_EQ(memo, 1);
    EXPECT_EQ(listed, 1);
  }
  EXPECT_EQ(std::count(savedLines.begin(), savedLines.end(), "gbak: ERROR: cannot open x\\xFF.fdb"), 1);
}

// A database made under a name the engine takes, then given its name in another encoding.
void MakeNamedDatabase(const String& folder, const String& name, int32_t rows) {
  const String made = folder + "/made-" + std::to_string(rows) + ".gdb";
  MakeSampleDatabase(made, rows);
  ASSERT_EQ(::rename(made.c_str(), (folder + "/" + name).c_str()), 0);
}

// The rows of a database whose name the engine does not take, through a second name that it does.
int64_t RowsOf(const String& path) {
  const String link = ExtractFileDir(path) + "/count-through.gdb";
  ::unlink(link.c_str());
  if (::link(path.c_str(), link.c_str()) != 0) return -1;
  const int64_t rows = CountSampleRows(link);
  ::unlink(link.c_str());
  return rows;
}

// The names in other encodings: CP1251 bytes, FF, the overlong C0 8D and a cut sequence; and a UTF-8 name
// that spells the FF one as the engine's files of that one did before "%" was spelt too.
const String kCp1251 = "\xF1\xEA\xEB\xE0\xE4.gdb";  // "склад" in CP1251
const std::vector<String> kNames = {kCp1251, "x\xFF.gdb", "x\xC0\x8D.gdb", "x\xD0.gdb", "x%FF.gdb"};
const std::vector<int32_t> kRows = {40, 30, 20, 10, 5};

class Names : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    for (size_t i = 0; i < kNames.size(); ++i) MakeNamedDatabase(DatabasesFolder, kNames[i], kRows[i]);
    OpenModule();
    AddLocalProject("Кодировки", DatabasesFolder, BackupsFolder);
  }
  String BackupFolder() const { return BackupsFolder + "/11-12-2026-06-00-00"; }
  void MakeRemote() {
    const char* server = getenv("VORN_FB_SERVER");
    const char* password = getenv("VORN_FB_SERVER_PASSWORD");
    chmod(DatabasesFolder.c_str(), 0777);
    chmod(BackupsFolder.c_str(), 0777);
    for (const String& n : kNames) chmod((DatabasesFolder + "/" + n).c_str(), 0666);
    Module->qProjects->Edit();
    Module->qProjects->FieldByName("ISREMOTE")->SetAsString("T");
    Module->qProjects->FieldByName("PROTOCOL")->SetAsInteger(3);
    Module->qProjects->FieldByName("SERVERNAME")->SetAsString(server);
    Module->qProjects->FieldByName("RMFOLDER")->SetAsString(DatabasesFolder);
    Module->qProjects->FieldByName("OPTIONSDB")->SetAsString(String("user_name=SYSDBA\r\npassword=") + password);
    Module->qProjects->Post();
  }
  // Nothing of the program's second names and no unfinished file is left in the folders.
  void ExpectNothingLeft() {
    for (const String& folder : {DatabasesFolder, BackupFolder()}) {
      std::error_code ec;
      for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        const String name = e.path().filename().string();
        EXPECT_NE(name.rfind(".vorn-", 0), 0u) << NameText(name);
        EXPECT_FALSE(name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0) << NameText(name);
        EXPECT_FALSE(name.size() > 10 && name.compare(name.size() - 10, 10, ".restoring") == 0) << NameText(name);
      }
    }
  }
  // The files the server's lines name after prefix (up to end, when given), one for each such line.
  std::multiset<String> ServerNames(const String& prefix, const String& end) const {
    std::multiset<String> names;
    for (const String& line : ReportLines()) {
      if (line.compare(0, prefix.size(), prefix) != 0) continue;
      String name = line.substr(prefix.size());
      if (!end.empty()) name = name.substr(0, name.find(end));
      names.insert(Trim(name));
    }
    return names;
  }
  // Runs on the databases of these names only (the others are removed first).
  void BackupValidateRestore(const std::vector<String>& used) {
    Used = used;
    for (const String& n : kNames)
      if (std::find(used.begin(), used.end(), n) == used.end()) ::unlink((DatabasesFolder + "/" + n).c_str());
    Module->FillFileList(DatabasesFolder, "*.gdb");
    // The list shows every file.
    std::vector<String> listed = FileList();
    std::sort(listed.begin(), listed.end());
    std::vector<String> expected = used;
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(listed, expected);
    // The lists show each name as the report writes it; the value stays the name's bytes.
    for (Module->mdDbFiles->First(); !Module->mdDbFiles->Eof(); Module->mdDbFiles->Next()) {
      const String name = Module->mdDbFilesfilename->AsString();
      EXPECT_EQ(Module->mdDbFilesfilename->DisplayText(), NameText(name));
    }

    Module->BackupDatabases(0);
    EXPECT_TRUE(Window.Messages.empty());
    EXPECT_TRUE(ReportHas("Резервирование успешно завершено!")) << ReportText();
    EXPECT_EQ(CountLinesStartingWith("gbak:closing file, committing, and finishing"), static_cast<int>(Used.size()))
        << ReportText();
    for (const String& n : Used) EXPECT_GT(FileSize(BackupFolder() + "/" + n + ".gbk"), 0) << NameText(n);
    // The server's lines name a second name: the report says once whose it is and where the copy goes.
    auto noted = [&](const String& n) {
      return CountLinesStartingWith("Имя файла " + NameText(DatabasesFolder + "/" + n) + " не в кодировке UTF-8: ");
    };
    for (const String& n : Used) EXPECT_EQ(noted(n), IsUtf8(n) ? 0 : 1) << NameText(n) << ReportText();
    for (const String& n : Used) {
      if (IsUtf8(n)) continue;
      EXPECT_NE(ReportText().find(", резервная копия будет записана в файл " + NameText(BackupFolder() + "/" + n + ".gbk")),
                String::npos)
          << ReportText();
    }
    // The server's lines name the backup's temporary file as the program names it, never in the engine's
    // spelling of a name outside UTF-8 (or of one holding "%"; "x%FF.gdb" is spelt "x%25FF.gdb", and
    // "x%FF.gdb" is the spelling of "x" FF ".gdb").
    std::multiset<String> made;
    for (const String& n : Used) made.insert(NameText(BackupFolder() + "/" + n + ".gbk.part"));
    EXPECT_EQ(ServerNames("gbak:creating file ", ""), made) << ReportText();
    ExpectNothingLeft();

    Lines->Clear();
    Module->ValidateDatabases(0);
    EXPECT_TRUE(ReportHas("Проверка завершена!")) << ReportText();
    for (const String& n : Used)
      EXPECT_TRUE(ReportHas("Будет обрабатываться " + NameText(DatabasesFolder + "/" + n))) << ReportText();
    EXPECT_EQ(CountLinesStartingWith("Произошла ошибка"), 0) << ReportText();
    for (const String& n : Used) EXPECT_EQ(noted(n), IsUtf8(n) ? 0 : 1) << NameText(n) << ReportText();
    ExpectNothingLeft();

    // Rows added after the backup go with the restore.
    for (const String& n : Used) {
      const String link = DatabasesFolder + "/add.gdb";
      ASSERT_EQ(::link((DatabasesFolder + "/" + n).c_str(), link.c_str()), 0);
      ExecOnDatabase(link, "INSERT INTO T VALUES (100000, 'после копии')");
      ::unlink(link.c_str());
    }
    Lines->Clear();
    Window.Page = mpRestore;
    Module->qBackups->First();
    for (const String& n : Used) {
      const String file = n + ".gbk";
      CheckFiles({file.c_str()});
    }
    Module->RestoreDatabases();
    EXPECT_TRUE(ReportHas("Восстановление успешно завершено!")) << ReportText();
    // The restore's file in the engine's spelling is named as the program names it.
    made.clear();
    for (const String& n : Used) made.insert(NameText(DatabasesFolder + "/" + n + ".restoring"));
    EXPECT_EQ(ServerNames("gbak:created database ", ", page_size"), made) << ReportText();
    for (size_t i = 0; i < kNames.size(); ++i) {
      if (std::find(Used.begin(), Used.end(), kNames[i]) == Used.end()) continue;
      const String db = DatabasesFolder + "/" + kNames[i];
      SCOPED_TRACE(NameText(kNames[i]));
      EXPECT_EQ(RowsOf(db), kRows[i]);
      EXPECT_EQ(RowsOf(db + "~"), kRows[i] + 1);
      EXPECT_TRUE(ReportHas("Файл архива : " + NameText(BackupFolder() + "/" + kNames[i] + ".gbk"))) << ReportText();
      EXPECT_TRUE(ReportHas("Файл БД : " + NameText(db))) << ReportText();
      EXPECT_TRUE(ReportHas("Создана копия файла : " + NameText(db + "~"))) << ReportText();
    }
    ExpectNothingLeft();
    // Every line of the report is UTF-8 and the saved report too.
    const String saved = Root.File("отчет.txt");
    SaveReportToFile(Lines, saved);
    EXPECT_TRUE(IsUtf8(FileBytes(saved)));
  }
  std::vector<String> Used;
};

TEST_F(Names, DatabasesNamedInAnyEncodingAreBackedUpValidatedAndRestoredOnTheEmbeddedEngine) {
  BackupValidateRestore(kNames);
}

TEST_F(Names, DatabasesNamedInAnyEncodingAreBackedUpValidatedAndRestoredThroughTheServer) {
  if (!getenv("VORN_FB_SERVER") || !*getenv("VORN_FB_SERVER")) GTEST_SKIP() << "no loopback server in this environment";
  MakeRemote();
  // The server takes the same second names as the embedded engine: two of the names show it.
  BackupValidateRestore({kCp1251, "x\xD0.gdb"});
}

// The server's error on the file the program gave it in its spelling names the file as the program does:
// here the restore of a database named in CP1251 fails when the folder takes no new file just before the
// engine makes the restored one.
TEST_F(Names, AServerErrorOnTheRestoredFileNamesItAsTheProgramDoes) {
  for (const String& n : kNames)
    if (n != kCp1251) ::unlink((DatabasesFolder + "/" + n).c_str());
  Module->FillFileList(DatabasesFolder, "*.gdb");
  CheckFiles({kCp1251.c_str()});
  Module->BackupDatabases(1);
  ASSERT_TRUE(ReportHas("Резервирование успешно завершено!")) << ReportText();
  const String database = DatabasesFolder + "/" + kCp1251;
  ASSERT_EQ(::unlink(database.c_str()), 0);  // restored as a new file: no copy of it is made first
  Window.Page = mpRestore;
  Module->qBackups->First();
  const String backup = kCp1251 + ".gbk";
  CheckFiles({backup.c_str()});
  Lines->Clear();
  bool protectedFolder = false;
  ScopeExit unprotect([&] {
    FileSystemSeams() = TFileSystemSeams{};
    if (protectedFolder) ProtectFolderFromNewFiles(DatabasesFolder, false);
  });
  FileSystemSeams().BeforeEngineCreates = [&](const String&) {
    protectedFolder = ProtectFolderFromNewFiles(DatabasesFolder, true);
  };
  Module->RestoreDatabases();
  if (!protectedFolder) GTEST_SKIP() << "the folder cannot be protected here";
  EXPECT_TRUE(ReportHasList("Восстановление завершено с ошибками! Не восстановлены файлы:", {NameText(kCp1251)}))
      << ReportText();
  const String work = database + ".restoring";
  ASSERT_NE(RestoreWorkFile(database), work);
  EXPECT_EQ(ReportText().find(ExtractFileName(RestoreWorkFile(database))), String::npos) << ReportText();
  std::vector<String> errors;
  for (const String& line : ReportLines())
    if (line.rfind("Произошла ошибка : ", 0) == 0) errors.push_back(line);
  ASSERT_EQ(errors.size(), 1u) << ReportText();
  EXPECT_NE(errors[0].find(NameText(work)), String::npos) << errors[0];
}

TEST_F(Names, ANameThatCannotBeGivenToTheEngineIsSaidInRussianNamingTheFile) {
  // The folder takes no new name, so the file gets no second name the engine would take.
  if (!ProtectFolderFromNewFiles(DatabasesFolder, true)) GTEST_SKIP() << "the folder cannot be protected here";
  CheckFiles({"x\xFF.gdb"});
  Module->BackupDatabases(1);
  Module->ValidateDatabases(1);
  ProtectFolderFromNewFiles(DatabasesFolder, false);
  const String said = "Произошла ошибка : Имя файла " + NameText(DatabasesFolder + "/x\xFF.gdb") +
                      " не в кодировке UTF-8, а сервер БД принимает только такие имена; дать файлу временное второе "
                      "имя в директории " + NameText(DatabasesFolder) + " не удалось : ";
  EXPECT_EQ(CountLinesStartingWith(said), 2) << ReportText();
  EXPECT_TRUE(ReportHasList("Резервирование завершено с ошибками! Не удалось резервировать:", {"x\\xFF.gdb"})) << ReportText();
  EXPECT_EQ(ReportText().find("Cannot transliterate"), String::npos) << ReportText();
}

TEST_F(Names, ValidatingAFileThatIsNoDatabaseSaysItInRussianFirst) {
  std::ofstream(DatabasesFolder + "/junk.gdb", std::ios::binary) << String(65536, '\x5A');
  Module->FillFileList(DatabasesFolder, "*.gdb");
  CheckFiles({"junk.gdb"});
  Module->ValidateDatabases(1);
  // The Russian sentence first, the server's own text on the next line.
  EXPECT_NE(ReportText().find("Произошла ошибка : Файл не является базой данных Firebird (или его начало повреждено).\r\n"
                              "file " + DatabasesFolder + "/junk.gdb is not a valid database"),
            String::npos)
      << ReportText();
}

// Every message of the program that names a file, driven through the program's own paths (the start-up
// boxes, backup, validation, restore, deleting a backup, saving the report), with names that hold a
// carriage return, a line feed, the bytes FF and FE, and a backslash followed by "xFF": each names its file
// once, exactly as NameText shows it, never raw (a line broken, FF and FE read the same, the last name
// read as the FF one) and never escaped twice.
using NameMessages = AppTest;

TEST_F(NameMessages, EveryMessageNamesItsFileOnceAsNameTextShowsIt) {
  struct Case {
    const char* what;
    String name;
    bool rawVisible;  // its raw form would show in a line (its unescaped bytes read as no other case's name)
  };
  const std::vector<Case> cases = {{"carriage return", "a\rb.gdb", true},
                                   {"line feed", "a\nb.gdb", true},
                                   {"FF", "x\xFF.gdb", true},
                                   {"FE", "x\xFE.gdb", true},
                                   {"a backslash before xFF", "x\\xFF.gdb", false}};
  OpenModule();
  AddLocalProject("Имена", DatabasesFolder, BackupsFolder);
  const String dated = BackupsFolder + "/10-12-2026-06-00-00";
  ExecOwn("INSERT INTO BACKUPS (BKDATE, IDPROJECT) VALUES ('2026-12-10 06:00:00', " +
          IntToStr(Module->qProjects->FieldByName("ID")->AsInteger()) + ")");
  ASSERT_TRUE(ForceDirectories(dated));
  for (const Case& c : cases) {
    const String db = DatabasesFolder + "/" + c.name;
    for (const String& file : {db, db + ".restoring", dated + "/" + c.name + ".gbk", dated + "/" + c.name + ".gbk.part"})
      std::ofstream(file, std::ios::binary) << "not a database";
  }
  // The next start: a restore's leftover and a cut backup of each name.
  Module->Free();
  Module = nullptr;
  OpenModule(false);
  const std::vector<String> startBoxes = Window.Messages;
  ASSERT_EQ(startBoxes.size(), 2u);
  Window.Messages.clear();
  // Each run over files that went after they were listed.
  Module->FillFileList(DatabasesFolder, "*.gdb");
  ASSERT_EQ(FileList().size(), cases.size());
  for (const Case& c : cases) ASSERT_EQ(::unlink((DatabasesFolder + "/" + c.name).c_str()), 0);
  Module->BackupDatabases(0);
  Module->ValidateDatabases(0);
  Window.Page = mpRestore;
  Module->FillFileList(dated, "*.gbk");
  for (const Case& c : cases) {
    const String file = c.name + ".gbk";
    CheckFiles({file.c_str()});
    ASSERT_EQ(::unlink((dated + "/" + file).c_str()), 0);
  }
  Module->RestoreDatabases();
  // A backup whose folder holds a file written less than a minute ago is not deleted.
  Window.Answers = {true};
  EXPECT_FALSE(Module->DeleteBackup());
  ASSERT_EQ(Window.Messages.size(), 1u);
  const String deleteBox = Window.Messages[0];
  std::vector<String> saveFailures;
  for (const Case& c : cases) {
    try {
      SaveReportToFile(Lines, Root.File(c.name) + "/отчет.txt");
    } catch (const Exception& e) {
      saveFailures.push_back(e.Message());
    }
  }
  ASSERT_EQ(saveFailures.size(), cases.size());
  const String savedFile = Root.File("отчет.txt");
  SaveReportToFile(Lines, savedFile);
  const std::string saved = FileBytes(savedFile);

  auto split = [](const std::vector<String>& texts) {
    std::vector<String> lines;
    for (const String& text : texts) {
      for (size_t start = 0;;) {
        const size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end == String::npos ? String::npos : end - start));
        if (end == String::npos) break;
        start = end + 2;
      }
    }
    return lines;
  };
  const std::vector<String> memo = split(ReportLines());
  const std::vector<String> file = split({saved});
  const std::vector<String> boxes = split(startBoxes);
  auto equal = [](const std::vector<String>& lines, const String& line) {
    return std::count(lines.begin(), lines.end(), line);
  };
  auto starting = [](const std::vector<String>& lines, const String& head) {
    return std::count_if(lines.begin(), lines.end(), [&](const String& l) { return l.rfind(head, 0) == 0; });
  };
  // Every text as it is shown or written: valid UTF-8, a line break only between lines.
  std::vector<String> everything = memo;
  everything.insert(everything.end(), file.begin(), file.end());
  everything.insert(everything.end(), boxes.begin(), boxes.end());
  everything.insert(everything.end(), saveFailures.begin(), saveFailures.end());
  everything.push_back(deleteBox);
  for (const String& text : everything) {
    EXPECT_TRUE(IsUtf8(text)) << NameText(text);
    EXPECT_EQ(text.find_first_of("\r\n"), String::npos) << NameText(text);
  }
  int boxLeftovers = 0, boxPartials = 0, deleteNames = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const String db = DatabasesFolder + "/" + c.name;
    const String leftover = NameText(db + ".restoring") + " — файл с именем файла восстановления БД " + NameText(db) + ",";
    const String partial = NameText(dated + "/" + c.name + ".gbk.part");
    const String missing = "Произошла ошибка : Не найден файл БД : " + NameText(db);
    const String noArchive = "Произошла ошибка : Не удается найти файл архива " + NameText(dated + "/" + c.name + ".gbk") + " : ";
    const String notMade = "Файл БД не создан : " + NameText(db);
    // In the memo and in the saved report alike.
    for (const std::vector<String>* lines : {&memo, &file}) {
      EXPECT_EQ(starting(*lines, leftover), 1) << ReportText();
      EXPECT_EQ(equal(*lines, partial), 1) << ReportText();
      EXPECT_EQ(equal(*lines, missing), 1) << ReportText();
      EXPECT_EQ(starting(*lines, noArchive), 1) << ReportText();
      EXPECT_EQ(equal(*lines, notMade), 1) << ReportText();
      // The lists of the backup, the validation and the restore.
      EXPECT_EQ(equal(*lines, NameText(c.name)), 3) << ReportText();
    }
    // The start-up boxes name a few of each kind, each at most once.
    EXPECT_LE(starting(boxes, leftover), 1);
    EXPECT_LE(equal(boxes, partial), 1);
    boxLeftovers += static_cast<int>(starting(boxes, leftover));
    boxPartials += static_cast<int>(equal(boxes, partial));
    deleteNames += deleteBox.rfind("Резервная копия не удалена: в директории " + NameText(dated) + " есть файл " +
                                       NameText(c.name + ".gbk.part") + ", который изменялся меньше минуты назад",
                                   0) == 0;
    EXPECT_EQ(std::count(saveFailures.begin(), saveFailures.end(),
                         "Не удается создать файл " + NameText(Root.File(c.name) + "/отчет.txt") +
                             " : директория не найдена"),
              1);
    // Never raw, never escaped twice (FF escaped twice reads as the backslash's name: the counts above catch it).
    const String twice = NameText(NameText(c.name));
    const bool twiceReadsAsAnother =
        std::any_of(cases.begin(), cases.end(), [&](const Case& other) { return NameText(other.name) == twice; });
    for (const String& text : everything) {
      if (c.rawVisible) {
        EXPECT_EQ(text.find(c.name), String::npos) << NameText(text);
      }
      if (!twiceReadsAsAnother) {
        EXPECT_EQ(text.find(twice), String::npos) << text;
      }
    }
  }
  EXPECT_EQ(boxLeftovers, static_cast<int>(MessageListShown)) << NameText(startBoxes[0]);
  EXPECT_EQ(boxPartials, static_cast<int>(MessageListShown)) << NameText(startBoxes[1]);
  EXPECT_EQ(deleteNames, 1) << deleteBox;
  // FF and FE, and FF and the backslash, read differently.
  EXPECT_NE(NameText(cases[2].name), NameText(cases[3].name));
  EXPECT_NE(NameText(cases[2].name), NameText(cases[4].name));
}

// A database named with control characters (UTF-8, so the engine gets the name as it is): backed up,
// validated and restored, the server's lines name it as the program does, and neither the report nor its
// saved file holds a control character but tabs and line ends.
using ControlNames = AppTest;

TEST_F(ControlNames, ADatabaseNamedWithControlCharactersNeverReachesTheReportRaw) {
  const String name = "ctl\x01\x1B[31mred\tTab.gdb";
  MakeNamedDatabase(DatabasesFolder, name, 25);
  OpenModule();
  AddLocalProject("Управляющие", DatabasesFolder, BackupsFolder);
  ASSERT_EQ(FileList(), std::vector<String>{name});
  Module->BackupDatabases(0);
  ASSERT_TRUE(ReportHas("Резервирование успешно завершено!")) << NameText(ReportText());
  Module->ValidateDatabases(0);
  EXPECT_TRUE(ReportHas("Проверка завершена!")) << NameText(ReportText());
  Window.Page = mpRestore;
  Module->qBackups->First();
  const String backup = name + ".gbk";
  CheckFiles({backup.c_str()});
  Module->RestoreDatabases();
  EXPECT_TRUE(ReportHas("Восстановление успешно завершено!")) << NameText(ReportText());
  EXPECT_EQ(RowsOf(DatabasesFolder + "/" + name), 25);
  // The server named the files it was given: each as the program names it.
  const String backupFolder = BackupsFolder + "/11-12-2026-06-00-00";
  EXPECT_EQ(CountLinesStartingWith("gbak:creating file " + NameText(backupFolder + "/" + backup + ".part")), 1)
      << NameText(ReportText());
  EXPECT_EQ(CountLinesStartingWith("gbak:created database " + NameText(DatabasesFolder + "/" + name + ".restoring")), 1)
      << NameText(ReportText());
  auto controls = [](const String& text) {
    return std::count_if(text.begin(), text.end(), [](char c) {
      const auto b = static_cast<unsigned char>(c);
      return (b < 0x20 && c != '\t' && c != '\r' && c != '\n') || b == 0x7F;
    });
  };
  for (const String& line : ReportLines()) EXPECT_EQ(controls(line), 0) << NameText(line);
  const String saved = Root.File("отчет.txt");
  SaveReportToFile(Lines, saved);
  EXPECT_EQ(controls(FileBytes(saved)), 0);
  EXPECT_EQ(FileBytes(saved).find("\x1B[31m"), std::string::npos);
}

}  // namespace
}  // namespace apptest

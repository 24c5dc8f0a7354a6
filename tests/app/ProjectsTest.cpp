// Projects (add, delete, save, the folder pickers), the database-file list with the extension masks, the
// password change and the options.
#include "AppSupport.h"
#include "app/bkOptions.h"
#include "app/fileNames.h"
#include "app/login.h"
#include "app/owndb/OwnDatabase.h"
#include "app/password.h"
#include "dbaccess/pZAZServices.h"
#include "rtl/Files.h"
#include "rtl/Utf8.h"

namespace apptest {
namespace {

using Projects = AppTest;

TEST_F(Projects, AddMakesANewProjectWithTheDefaultConnectionAndCommitsIt) {
  OpenModule();
  Module->AddProject();
  TDataSet* q = Module->qProjects;
  EXPECT_EQ(q->State(), dsBrowse);
  EXPECT_EQ(q->FieldByName("NAME")->AsString(), "Новый проект");
  EXPECT_EQ(q->FieldByName("OPTIONSDB")->AsString(), "user_name=SYSDBA\r\npassword=plumtrove");
  const int32_t id = q->FieldByName("ID")->AsInteger();
  EXPECT_GT(id, 0);
  // Committed: another connection sees it, with every other column null.
  EXPECT_EQ(OwnValue("SELECT COUNT(*) FROM PROJECTS WHERE ID = " + IntToStr(id) +
                     " AND NAME = 'Новый проект' AND BKFOLDER IS NULL AND RSFOLDER IS NULL AND SERVERNAME IS NULL "
                     "AND PROTOCOL IS NULL AND RMFOLDER IS NULL AND ISREMOTE IS NULL")
                .AsInteger(),
            1);
  EXPECT_EQ(OwnValue("SELECT GEN_ID(PROJECTS_ID, 0) FROM RDB$DATABASE").AsInteger(), id);
}

TEST_F(Projects, DeleteAsksFirstAndKeepsTheProjectsBackups) {
  OpenModule();
  AddLocalProject("Склад", DatabasesFolder);
  ExecOwn("INSERT INTO BACKUPS (BKDATE, IDPROJECT) VALUES ('2026-12-01 10:00:00', " +
          IntToStr(Module->qProjects->FieldByName("ID")->AsInteger()) + ")");
  Window.Answers = {false};
  EXPECT_FALSE(Module->DeleteProject());
  EXPECT_EQ(Window.Questions, std::vector<String>{"Удалить проект Склад?"});
  EXPECT_EQ(OwnValue("SELECT COUNT(*) FROM PROJECTS").AsInteger(), 1);
  Window.Answers = {true};
  EXPECT_TRUE(Module->DeleteProject());
  EXPECT_EQ(OwnValue("SELECT COUNT(*) FROM PROJECTS").AsInteger(), 0);
  EXPECT_EQ(OwnValue("SELECT COUNT(*) FROM BACKUPS").AsInteger(), 1);
}

TEST_F(Projects, SaveAndTheFolderPickers) {
  OpenModule();
  AddLocalProject("Склад", DatabasesFolder);
  // A picker's choice waits in edit state, neither posted nor committed.
  Module->SetProjectFolder("BKFOLDER", BackupsFolder);
  EXPECT_EQ(Module->qProjects->State(), dsEdit);
  EXPECT_EQ(Module->qProjects->FieldByName("BKFOLDER")->AsString(), BackupsFolder);
  EXPECT_TRUE(VarIsNull(OwnValue("SELECT BKFOLDER FROM PROJECTS")));
  Module->SaveProject();
  EXPECT_EQ(Module->qProjects->State(), dsBrowse);
  EXPECT_EQ(OwnValue("SELECT BKFOLDER FROM PROJECTS").AsString(), BackupsFolder);
  // Saving with nothing pending commits too.
  EXPECT_NO_THROW(Module->SaveProject());
}

TEST_F(Projects, TheDataChangeTellsTheWindowAboutTheCurrentProject) {
  OpenModule();
  Module->qProjects->First();
  EXPECT_FALSE(Window.Projects.HasProjects);
  AddLocalProject("Архив 2026", DatabasesFolder);
  EXPECT_TRUE(Window.Projects.HasProjects);
  EXPECT_EQ(Window.Projects.Name, "Архив 2026");
  EXPECT_FALSE(Window.Projects.IsRemote);
  // "Сетевая БД" posts at once; the change shows the network fields.
  for (const char* remote : {"T", "t", "Y", "y"}) {
    Module->qProjects->Edit();
    Module->qProjects->FieldByName("ISREMOTE")->SetAsString(remote);
    Module->qProjects->Post();
    EXPECT_TRUE(Window.Projects.IsRemote) << remote;
  }
  for (const char* local : {"F", "N", "1", ""}) {
    Module->qProjects->Edit();
    Module->qProjects->FieldByName("ISREMOTE")->SetAsString(local);
    Module->qProjects->Post();
    EXPECT_FALSE(Window.Projects.IsRemote) << local;
  }
  Window.Answers = {true};
  Module->DeleteProject();
  EXPECT_FALSE(Window.Projects.HasProjects);
}

class FileListTest : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    for (const char* name : {"b.gdb", "A.GDB", "c.gdba", "склад запасов.gdb", "d.fdb", "notes.txt", ".hidden.gdb",
                             "e.gdb~"})
      std::ofstream(DatabasesFolder + "/" + name) << "x";
    ForceDirectories(DatabasesFolder + "/folder.gdb");
  }
};

TEST_F(FileListTest, ListsTheProjectFolderByTheMasksInTheOrderTheInsertsLeave) {
  OpenModule();
  const int before = Window.FileListChanges;
  AddLocalProject("Склад", DatabasesFolder);
  EXPECT_GT(Window.FileListChanges, before);
  // Sorted by name (case ignored), each file inserted before the one listed before it.
  EXPECT_EQ(FileList(), (std::vector<String>{"склад запасов.gdb", "d.fdb", "c.gdba", "b.gdb", "A.GDB"}));
  Module->mdDbFiles->First();
  for (; !Module->mdDbFiles->Eof(); Module->mdDbFiles->Next())
    EXPECT_FALSE(Module->mdDbFilescheck->AsBoolean());
}

TEST_F(FileListTest, TheMasksOfTheOptionsApplyFromTheNextList) {
  OpenModule();
  AddLocalProject("Склад", DatabasesFolder);
  const struct {
    const char* masks;
    std::vector<String> files;
  } cases[] = {
      {"*.gdb", {"склад запасов.gdb", "b.gdb", "A.GDB"}},
      {" *.FDB ;*.txt", {"notes.txt", "d.fdb"}},
      {"", {}},
      {"a.*, c.*", {"c.gdba", "A.GDB"}},
  };
  for (const auto& c : cases) {
    SaveDatabaseExtensions(Module, c.masks);
    EXPECT_EQ(ReadDatabaseExtensions(Module), c.masks);
    EXPECT_EQ(OwnValue("SELECT COALESCE(EXTENSION, '') FROM OPTIONS").AsString(), Trim(c.masks).empty() ? String() : String(c.masks));
    Module->qProjects->First();  // the next data change builds the list anew
    EXPECT_EQ(FileList(), c.files) << c.masks;
  }
}

TEST_F(FileListTest, AFolderThatDoesNotExistGivesAnEmptyList) {
  OpenModule();
  AddLocalProject("Склад", DatabasesFolder + "/нет такой");
  EXPECT_TRUE(FileList().empty());
  AddLocalProject("Пустой", String());
  EXPECT_TRUE(FileList().empty());
}

// Each text limit is the one the database declares for its column, counted in characters: the most a
// field takes (Cyrillic letters, two bytes each in UTF8) is stored; one more is refused with a message
// that names the field, and nothing is stored.
TEST_F(Projects, TheTextsAreCheckedAgainstTheirColumnsInCharactersBeforeAnythingIsStored) {
  OpenModule();
  const struct {
    const char* table;
    const char* column;
    int32_t length;
  } columns[] = {
      {"PROJECTS", "NAME", owndb::ProjectNameLength},        {"PROJECTS", "BKFOLDER", owndb::ProjectFolderLength},
      {"PROJECTS", "RSFOLDER", owndb::ProjectFolderLength},  {"PROJECTS", "RMFOLDER", owndb::ProjectFolderLength},
      {"PROJECTS", "SERVERNAME", owndb::ServerNameLength},    {"PROJECTS", "OPTIONSDB", owndb::ConnectionOptionsLength},
      {"OPTIONS", "EXTENSION", owndb::ExtensionsLength},
  };
  for (const auto& c : columns)
    EXPECT_EQ(OwnValue(String("SELECT F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON "
                              "F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE WHERE R.RDB$RELATION_NAME = '") +
                       c.table + "' AND R.RDB$FIELD_NAME = '" + c.column + "'")
                  .AsInteger(),
              c.length)
        << c.column;
  auto letters = [](int32_t n) {
    String s;
    for (int32_t i = 0; i < n; ++i) s += "ж";
    return s;
  };
  // The masks of the options dialog.
  const String masks = letters(owndb::ExtensionsLength);
  EXPECT_EQ(DatabaseExtensionsProblem(masks), "");
  SaveDatabaseExtensions(Module, masks);
  EXPECT_EQ(OwnValue("SELECT EXTENSION FROM OPTIONS").AsString(), masks);
  EXPECT_EQ(DatabaseExtensionsProblem(masks + "ж"),
            "Поле «Расширения БД» длиннее 255 символов (в нем 256): сократите список масок. Настройки не сохранены.");
  // A post the server refuses all the same leaves the row as it was, not in edit state (the next password
  // change would post the refused masks with it).
  EXPECT_THROW(SaveDatabaseExtensions(Module, masks + "ж"), Exception);
  EXPECT_EQ(Module->qOptions->State(), dsBrowse);
  EXPECT_EQ(ReadDatabaseExtensions(Module), masks);

  // A project's name, folders and connection options.
  AddLocalProject("Склад", DatabasesFolder);
  const struct {
    const char* column;
    const char* label;
    int32_t length;
  } fields[] = {
      {"NAME", "Наименование проекта", owndb::ProjectNameLength},
      {"BKFOLDER", "Директория для архивных копий", owndb::ProjectFolderLength},
      {"SERVERNAME", "Сервер БД", owndb::ServerNameLength},
      {"OPTIONSDB", "Дополнительные настройки", owndb::ConnectionOptionsLength},
  };
  for (const auto& f : fields) {
    SCOPED_TRACE(f.column);
    // The options' lines stay ones the service takes: empty lines fill the field.
    String longest;
    if (String(f.column) == "OPTIONSDB") {
      longest = "user_name=SYSDBA";
      while (Utf8Length(longest) < f.length) longest += "\r\n";
    } else {
      longest = letters(f.length);
    }
    Module->qProjects->Edit();
    EXPECT_NO_THROW(Module->qProjects->FieldByName(f.column)->SetText(longest));
    EXPECT_NO_THROW(Module->SaveProject());
    EXPECT_EQ(OwnValue(String("SELECT ") + f.column + " FROM PROJECTS").AsString(), longest);
    Module->qProjects->Edit();
    try {
      // Typed as the editors hand it over: the field itself holds only the column's characters.
      Module->qProjects->FieldByName(f.column)->SetText(longest + "ж");
      Module->SaveProject();
      ADD_FAILURE() << "posted";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Поле «" + String(f.label) + "» длиннее " + IntToStr(f.length) + " символов (в нем " +
                                 IntToStr(f.length + 1) + ").\r\nИзменения проекта не сохранены.");
    }
    // The edit waits to be mended.
    EXPECT_EQ(Module->qProjects->State(), dsEdit);
    EXPECT_EQ(OwnValue(String("SELECT ") + f.column + " FROM PROJECTS").AsString(), longest);
    Module->qProjects->Cancel();
  }
}

// A text is refused with its own length, however far past the column it goes: the field's buffer holds
// what the column may hold at most and would cut the rest without a word, so that the refusal counted the
// buffer ("(в нем 2048)" for two million characters) and a text of four-byte characters one past the
// column was cut to the column and stored. The editors hand their text to the field (as SetText does),
// the folder pickers their folder; either is refused at once and the field keeps its value.
TEST_F(Projects, ATextLongerThanItsFieldIsRefusedWithItsOwnLengthAndNeverCut) {
  OpenModule();
  AddLocalProject("Склад", DatabasesFolder);
  const String emoji = "\xF0\x9F\x98\x80";
  auto times = [](const String& piece, int32_t n) {
    String s;
    for (int32_t i = 0; i < n; ++i) s += piece;
    return s;
  };
  const struct {
    const char* column;
    const char* label;
    String text;
    int32_t length, characters;
  } cases[] = {
      {"OPTIONSDB", "Дополнительные настройки", String(2000000, 'x'), owndb::ConnectionOptionsLength, 2000000},
      {"OPTIONSDB", "Дополнительные настройки", times("ж", 1500), owndb::ConnectionOptionsLength, 1500},
      {"NAME", "Наименование проекта", times(emoji, owndb::ProjectNameLength + 1), owndb::ProjectNameLength,
       owndb::ProjectNameLength + 1},
      {"SERVERNAME", "Сервер БД", times(emoji, owndb::ServerNameLength + 1), owndb::ServerNameLength,
       owndb::ServerNameLength + 1},
      {"RSFOLDER", "Директория с БД", "/" + times(emoji, owndb::ProjectFolderLength), owndb::ProjectFolderLength,
       owndb::ProjectFolderLength + 1},
      {"RMFOLDER", "Путь до БД на сервере", "D:\\" + times(emoji, owndb::ProjectFolderLength),
       owndb::ProjectFolderLength, owndb::ProjectFolderLength + 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column + String(" ") + IntToStr(static_cast<int64_t>(c.text.size())));
    const Variant before = OwnValue(String("SELECT ") + c.column + " FROM PROJECTS");
    Module->qProjects->Edit();
    const String kept = Module->qProjects->FieldByName(c.column)->AsString();
    String message;
    try {
      Module->qProjects->FieldByName(c.column)->SetText(c.text);
      Module->SaveProject();
    } catch (const Exception& e) {
      message = e.Message();
    }
    EXPECT_EQ(message, "Поле «" + String(c.label) + "» длиннее " + IntToStr(c.length) + " символов (в нем " +
                           IntToStr(c.characters) + ").\r\nИзменения проекта не сохранены.");
    EXPECT_EQ(Module->qProjects->FieldByName(c.column)->AsString(), kept);
    if (Module->qProjects->State() != dsBrowse) Module->qProjects->Cancel();
    EXPECT_EQ(VarToStr(OwnValue(String("SELECT ") + c.column + " FROM PROJECTS")), VarToStr(before));
  }
  // The folder picker's folder, in the one spelling of names (four characters for each byte outside
  // UTF-8).
  const String folder = "/" + String(600, '\xFF');
  try {
    Module->SetProjectFolder("BKFOLDER", folder);
    ADD_FAILURE() << "taken";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Поле «Директория для архивных копий» длиннее 510 символов (в нем 2401).\r\nИзменения проекта "
                           "не сохранены.");
  }
  EXPECT_EQ(Module->qProjects->FieldByName("BKFOLDER")->AsString(), "");
  Module->qProjects->Cancel();
}

// Connection options whose last line ends in a blank are refused (the program's earlier versions read the
// value of that line without it: a password ending in a blank would never reach the server from them); a
// line of blanks at the end, which says nothing, and blanks before a line break are taken as typed.
TEST_F(Projects, ConnectionOptionsWhoseLastValueEndsInABlankAreRefusedAndTheRestTakenAsTyped) {
  OpenModule();
  AddLocalProject("Склад", DatabasesFolder);
  const struct {
    String text;
    bool refused;
  } cases[] = {
      {"user_name=SYSDBA\r\npassword=plum ", true},
      {"password=plum  ", true},
      {"user_name=SYSDBA\r\npassword=plum \r\n", false},
      {"user_name=SYSDBA\r\npassword=plum\r\n   ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("[" + c.text + "]");
    const Variant before = OwnValue("SELECT OPTIONSDB FROM PROJECTS");
    Module->qProjects->Edit();
    String message;
    try {
      Module->qProjects->FieldByName("OPTIONSDB")->SetText(c.text);
      Module->SaveProject();
    } catch (const Exception& e) {
      message = e.Message();
    }
    if (Module->qProjects->State() != dsBrowse) Module->qProjects->Cancel();
    if (c.refused) {
      EXPECT_EQ(message, "Поле «Дополнительные настройки» оканчивается пробелом: прежние версии программы читают текст "
                         "без пробелов в конце, и значение последней строки дошло бы до сервера без него. Уберите пробел "
                         "в конце или перейдите после него на новую строку.\r\nИзменения проекта не сохранены.");
      EXPECT_EQ(VarToStr(OwnValue("SELECT OPTIONSDB FROM PROJECTS")), VarToStr(before));
    } else {
      EXPECT_EQ(message, "");
      // Read back as the runs read it: as typed, every line's value and the blanks at the end.
      EXPECT_EQ(Module->qProjects->FieldByName("OPTIONSDB")->AsString(), c.text);
    }
  }
}

// A database whose masks column counts bytes (no character set): the refusal of masks too long counts
// bytes, and asks to shorten the list.
TEST_F(Projects, MasksTooLongForAColumnOfBytesAreCountedInBytes) {
  const String path = ProgramFolder + "/db.gdb";
  scratch::CreateDatabase(path, 1, "UTF8");
  for (const char* sql : owndb::Schema) {
    String statement = sql;
    if (const size_t at = statement.find("EXTENSION VARCHAR(255)"); at != String::npos)
      statement.replace(at, 22, "EXTENSION VARCHAR(255) CHARACTER SET NONE");
    ExecOwn(statement);
  }
  ExecOwn("INSERT INTO OPTIONS (PASS, EXTENSION) VALUES (NULL, '*.gdb')");
  OpenModule(false);
  ASSERT_EQ(Module->OwnColumns().at("OPTIONS.EXTENSION").CharacterSet, "NONE");
  String masks;
  for (int i = 0; i < 200; ++i) masks += "ж";
  EXPECT_EQ(DatabaseExtensionsProblem(masks, Module),
            "Поле «Расширения БД» длиннее 255 байт (в нем 400): сократите список масок. Настройки не сохранены.");
}

// A folder named outside UTF-8, as the folder picker gives it (its bytes): stored and shown in the one
// spelling of names, listed, backed up into and restored from, each run reaching the bytes it stands for.
// A path typed in that spelling reaches the same bytes; a project stored before still reads.
TEST_F(Projects, AFolderNamedOutsideUtf8IsStoredAsTheProgramSpellsItAndEveryRunReachesIt) {
  OpenModule();
  const String databases = DatabasesFolder + "/\xCF\xE0\xEF\xEA\xE0 1251";
  const String backups = BackupsFolder + "/dir\xFF" "bad";
  ASSERT_TRUE(ForceDirectories(databases));
  ASSERT_TRUE(ForceDirectories(backups));
  // The engine makes and opens databases only by UTF-8 paths: this one is made elsewhere and counted
  // through a second name.
  MakeSampleDatabase(DatabasesFolder + "/made.gdb", 15);
  ASSERT_EQ(::rename((DatabasesFolder + "/made.gdb").c_str(), (databases + "/a.gdb").c_str()), 0);
  auto rows = [&](const String& path) {
    const String link = DatabasesFolder + "/count.gdb";
    ::unlink(link.c_str());
    if (::link(path.c_str(), link.c_str()) != 0) return int64_t{-1};
    const int64_t n = CountSampleRows(link);
    ::unlink(link.c_str());
    return n;
  };
  AddLocalProject("Папки", DatabasesFolder);
  Module->SetProjectFolder("RSFOLDER", databases);
  Module->SetProjectFolder("BKFOLDER", backups);
  ASSERT_NO_THROW(Module->SaveProject());
  EXPECT_EQ(OwnValue("SELECT RSFOLDER FROM PROJECTS").AsString(), NameText(databases));
  EXPECT_EQ(OwnValue("SELECT BKFOLDER FROM PROJECTS").AsString(), NameText(backups));
  for (const char* column : {"RSFOLDER", "BKFOLDER"}) {
    TField* field = Module->qProjects->FieldByName(column);
    const String shown = NameText(String(column) == "RSFOLDER" ? databases : backups);
    EXPECT_EQ(field->Text(), shown);
    EXPECT_EQ(field->DisplayText(), shown);
  }
  const TProjectSettings project = ReadProjectSettings(Module->qProjects);
  EXPECT_EQ(project.RsFolder, databases);
  EXPECT_EQ(project.BkFolder, backups);
  Module->qProjects->First();
  EXPECT_EQ(FileList(), std::vector<String>{"a.gdb"});

  Module->BackupDatabases(0);
  EXPECT_TRUE(Window.Messages.empty()) << (Window.Messages.empty() ? String() : Window.Messages[0]);
  EXPECT_TRUE(ReportHas("Резервирование успешно завершено!")) << ReportText();
  EXPECT_GT(FileSize(backups + "/11-12-2026-06-00-00/a.gdb.gbk"), 0) << ReportText();
  // The server's lines name the backup's file in the dated folder, where it was written.
  EXPECT_EQ(CountLinesStartingWith("gbak:creating file " + NameText(backups + "/11-12-2026-06-00-00/a.gdb.gbk.part")), 1)
      << ReportText();
  Module->ValidateDatabases(0);
  EXPECT_TRUE(ReportHas("Проверка завершена!")) << ReportText();
  ASSERT_EQ(::link((databases + "/a.gdb").c_str(), (DatabasesFolder + "/add.gdb").c_str()), 0);
  ExecOnDatabase(DatabasesFolder + "/add.gdb", "INSERT INTO T VALUES (100000, 'после копии')");
  ::unlink((DatabasesFolder + "/add.gdb").c_str());
  Window.Page = mpRestore;
  Module->qBackups->First();
  EXPECT_EQ(Module->qBackups->FieldByName("RSFOLDER")->DisplayText(), NameText(databases));
  CheckFiles({"a.gdb.gbk"});
  Module->RestoreDatabases();
  EXPECT_TRUE(ReportHas("Восстановление успешно завершено!")) << ReportText();
  EXPECT_EQ(rows(databases + "/a.gdb"), 15);
  EXPECT_EQ(rows(databases + "/a.gdb~"), 16);
  // Nothing of the engine's names is left in the folder above.
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(DatabasesFolder, ec))
    EXPECT_NE(e.path().filename().string().rfind(".vorn-", 0), 0u) << NameText(e.path().filename().string());

  // Typed in the spelling the field shows (hexadecimal digits in either case): the same bytes, stored in
  // the one spelling.
  TField* rs = Module->qProjects->FieldByName("RSFOLDER");
  Module->qProjects->Edit();
  rs->SetText(DatabasesFolder + "/\\xcf\\xe0\\xef\\xea\\xe0 1251");
  EXPECT_EQ(rs->AsString(), NameText(databases));
  EXPECT_EQ(ReadProjectSettings(Module->qProjects).RsFolder, databases);
  Module->SaveProject();

  // Stored before, in the folder's own bytes: a backslash escape the spelling would not write, and a tab,
  // stand for themselves, and the fields show them in the one spelling.
  const struct {
    const char* column;
    String stored;
  } before[] = {{"RMFOLDER", "C:\\xfer\\base"}, {"RSFOLDER", DatabasesFolder + "/\\x41"}, {"BKFOLDER", BackupsFolder + "/a\tb"}};
  for (const auto& b : before) ExecOwn(String("UPDATE PROJECTS SET ") + b.column + " = '" + b.stored + "'");
  Module->qProjects->FullRefresh();
  const TProjectSettings stored = ReadProjectSettings(Module->qProjects);
  EXPECT_EQ(stored.RmFolder, before[0].stored);
  EXPECT_EQ(stored.RsFolder, before[1].stored);
  EXPECT_EQ(stored.BkFolder, before[2].stored);
  for (const auto& b : before) {
    if (String(b.column) != "RMFOLDER") {
      EXPECT_EQ(Module->qProjects->FieldByName(b.column)->DisplayText(), NameText(b.stored)) << b.column;
    }
  }
  // The server's path is the server's text: it shows as it was typed.
  EXPECT_EQ(Module->qProjects->FieldByName("RMFOLDER")->DisplayText(), "C:\\xfer\\base");
}

// A network project's path on a Windows server holds backslashes before folder names such as "xbase",
// "xdata" or "xfact": typed so, it is stored, shown and given to the server as typed, and the run starts.
// What projects stored earlier hold reads as it read then, unless that was a path no run could give the
// server (the one spelling of names turned the typed "\xba" into a byte): that reads as the text it is.
TEST_F(Projects, TheServersPathIsStoredShownAndUsedAsTypedAndStoredProjectsStillRead) {
  OpenModule();
  AddLocalProject("Сервер", DatabasesFolder, BackupsFolder);
  auto setRemote = [&] {
    Module->qProjects->Edit();
    Module->qProjects->FieldByName("ISREMOTE")->SetAsString("T");
    Module->qProjects->FieldByName("SERVERNAME")->SetAsString("server");
    Module->qProjects->FieldByName("PROTOCOL")->SetAsInteger(3);
    Module->SaveProject();
  };
  setRemote();
  TField* rm = Module->qProjects->FieldByName("RMFOLDER");
  const String typed[] = {
      "D:\\xbase", "D:\\xdata\\склад", "E:\\xfact\\", "D:\\xBAse",     "C:\\x41\\base",
      "D:\\xC3\\xA9",  "D:\\x5Cxbase",       "D:\\x1b\\a",     "D:\\x1B\\a", "/srv/a\\x7Fb",
      "/srv/склад", "D:\\x5C\\x5Cx41",   "\\\\host\\xbase",
  };
  for (const String& text : typed) {
    SCOPED_TRACE(text);
    Module->qProjects->Edit();
    rm->SetText(text);
    Module->SaveProject();
    // Read again from the program's database, as the next start reads it.
    Module->qProjects->FullRefresh();
    EXPECT_EQ(Module->qProjects->FieldByName("RMFOLDER")->Text(), text);
    EXPECT_EQ(Module->qProjects->FieldByName("RMFOLDER")->DisplayText(), text);
    const TProjectSettings project = ReadProjectSettings(Module->qProjects);
    EXPECT_EQ(project.RmFolder, text);
    EXPECT_EQ(CheckRunProtocol(project), "");
    const String separator = text.find('/') == String::npos ? "\\" : "/";
    const String folder = text.back() == separator[0] ? text : text + separator;
    EXPECT_EQ(EnginePathOf(project, "sklad.fdb"), folder + "sklad.fdb");
  }

  // Stored before: by a version that stored the typed text (the first four rows), or the one spelling of
  // names (the rest).
  const struct {
    String stored;
    String reads;
  } before[] = {
      {"C:\\xfer\\base", "C:\\xfer\\base"},
      {"D:\\x41\\base", "D:\\x41\\base"},
      {"D:\\xC3\\xA9", "D:\\xC3\\xA9"},
      {"/srv/склад", "/srv/склад"},
      // "D:\\xbase" typed then: a byte the server never took, the text it is.
      {"D:\\xBAse\\sklad", "D:\\xBAse\\sklad"},
      {"/srv/\\xCF\\xE0", "/srv/\\xCF\\xE0"},
      // A path the server took, as then.
      {"D:\\x5Cxbase", "D:\\xbase"},
      {"/srv/a\\x1Bb", "/srv/a\x1B" "b"},
  };
  for (const auto& b : before) {
    SCOPED_TRACE(b.stored);
    ExecOwn("UPDATE PROJECTS SET RMFOLDER = '" + b.stored + "'");
    Module->qProjects->FullRefresh();
    const TProjectSettings project = ReadProjectSettings(Module->qProjects);
    EXPECT_EQ(project.RmFolder, b.reads);
    EXPECT_EQ(CheckRunProtocol(project), "");
    EXPECT_EQ(Module->qProjects->FieldByName("RMFOLDER")->Text(), b.reads);
    // Shown and posted again unchanged, it keeps reading the same.
    Module->qProjects->Edit();
    Module->qProjects->FieldByName("RMFOLDER")->SetText(Module->qProjects->FieldByName("RMFOLDER")->Text());
    Module->SaveProject();
    Module->qProjects->FullRefresh();
    EXPECT_EQ(ReadProjectSettings(Module->qProjects).RmFolder, b.reads);
  }
}

// Every text of the program's database against its column as the database declares it: an older database
// in WIN1251 whose project names are shorter than the program makes them. What does not fit, or what the
// column's character set has no place for, is refused in Russian before anything is posted, naming the
// field and the limit; what fits is stored.
TEST_F(Projects, TextsAreCheckedAgainstTheColumnsTheDatabaseDeclares) {
  const String path = ProgramFolder + "/db.gdb";
  scratch::CreateDatabase(path, 1, "WIN1251");
  for (const char* sql : owndb::Schema) {
    String statement = sql;
    if (const size_t at = statement.find("NAME VARCHAR(255)"); at != String::npos && statement.find("TABLE PROJECTS") != String::npos)
      statement.replace(at, 17, "NAME VARCHAR(100)");
    ExecOwn(statement);
  }
  ExecOwn("INSERT INTO OPTIONS (PASS, EXTENSION) VALUES (NULL, '*.gdb')");
  OpenModule(false);
  EXPECT_EQ(Module->OwnColumns().at("PROJECTS.NAME").Length, 100);
  EXPECT_EQ(Module->OwnColumns().at("PROJECTS.NAME").CharacterSet, "WIN1251");
  AddLocalProject("Склад", DatabasesFolder);
  const struct {
    const char* column;
    String text;
    const char* problem;  // null: stored
  } cases[] = {
      {"NAME", String(100, 'x'), nullptr},
      {"NAME", String(101, 'x'), "Поле «Наименование проекта» длиннее 100 символов (в нем 101)."},
      {"NAME", "Склад №1 «Главный» — ёЁ", nullptr},
      {"NAME", "Café", "Поле «Наименование проекта»: символ «é» (U+00E9) не может храниться в базе данных программы (ее "
                       "кодировка WIN1251)."},
      {"SERVERNAME", "сервер\xF0\x9F\x98\x80", "Поле «Сервер БД»: символ «\xF0\x9F\x98\x80» (U+1F600) не может "
                                                 "храниться в базе данных программы (ее кодировка WIN1251)."},
      {"RSFOLDER", DatabasesFolder + "/日本", "Поле «Директория с БД»: символ «日» (U+65E5) не может храниться в базе "
                                             "данных программы (ее кодировка WIN1251)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Module->qProjects->Edit();
    String message;
    try {
      // Typed as the editors hand it over: the field itself holds only the column's characters.
      Module->qProjects->FieldByName(c.column)->SetText(c.text);
      Module->SaveProject();
    } catch (const Exception& e) {
      message = e.Message();
    }
    if (!c.problem) {
      EXPECT_EQ(message, "");
      EXPECT_EQ(OwnValue(String("SELECT ") + c.column + " FROM PROJECTS").AsString(), c.text);
      continue;
    }
    EXPECT_EQ(message, String(c.problem) + "\r\nИзменения проекта не сохранены.");
    EXPECT_EQ(Module->qProjects->State(), dsEdit);  // to be mended
    Module->qProjects->Cancel();
  }
  EXPECT_EQ(DatabaseExtensionsProblem("*.café", Module),
            "Поле «Расширения БД»: символ «é» (U+00E9) не может храниться в базе данных программы (ее кодировка "
            "WIN1251). Настройки не сохранены.");
  EXPECT_EQ(ChangeLoginPassword(Module, "", "пароль€", "пароль€").Message, "Пароль успешно изменен!");
  EXPECT_EQ(ChangeLoginPassword(Module, "пароль€", "ключ✓", "ключ✓").Message,
            "Поле «Новый пароль»: символ «✓» (U+2713) не может храниться в базе данных программы (ее кодировка "
            "WIN1251). Пароль не изменен.");
  EXPECT_TRUE(LoginPasswordMatches(Module->qOptions, "пароль€"));
}

// The lines of "Дополнительные настройки" as the service reads them: what it would refuse ("SPB Constant
// Unknown") or pass by without a word is refused where it is typed, naming the field, the line and why.
TEST_F(Projects, ALineOfTheConnectionOptionsTheServiceWouldNotTakeIsRefusedWithItsNumber) {
  const String hint = "\r\nДопустимы строки user_name=имя пользователя, password=пароль и sql_role_name=роль.";
  const struct {
    const char* options;
    const char* problem;  // "": taken
  } cases[] = {
      {"", ""},
      {"user_name=SYSDBA\r\npassword=plumtrove", ""},
      {"USER_NAME=sysdba\r\n\r\n   \r\nIsc_Spb_Password=x=y\r\nsql_role_name=", ""},
      {"user_name=SYSDBA\r\nuseruser_name=SYSDBA",
       "В поле «Дополнительные настройки» строка 2 «useruser_name=SYSDBA»: неизвестный параметр «useruser_name»."},
      {"user_name =SYSDBA", "В поле «Дополнительные настройки» строка 1 «user_name =SYSDBA»: пробел в имени параметра «user_name »."},
      {"\r\nsys_user_name=x", "В поле «Дополнительные настройки» строка 2 «sys_user_name=x»: параметр «sys_user_name» не поддерживается."},
      {"password plumtrove", "В поле «Дополнительные настройки» строка 1 «password plumtrove»: нет знака «=» (строка вида имя=значение)."},
      {"=SYSDBA", "В поле «Дополнительные настройки» строка 1 «=SYSDBA»: не указано имя параметра перед знаком «=»."},
      {"password=", nullptr},  // filled below: a value of 256 bytes
  };
  auto* service = New<TpZAZBackupService>(nullptr);
  for (const auto& c : cases) {
    String options = c.options;
    String problem = c.problem ? String(c.problem) : String();
    if (!c.problem) {
      options += String(256, 'x');
      problem = "В поле «Дополнительные настройки» строка 1 «password=" + String(51, 'x') +
                "…»: значение длиннее 255 байт.";
    }
    SCOPED_TRACE(options);
    EXPECT_EQ(ConnectionOptionsProblem(options), problem.empty() ? problem : problem + hint);
    // What is taken, the service sends.
    service->Params()->SetText(options);
    if (problem.empty()) {
      EXPECT_NO_THROW(service->BuildSPB());
    }
  }
  // What the service refuses is refused here too.
  for (const char* refused : {"useruser_name=SYSDBA", "user_name =x", " user_name=x", "db_name=x", "role=x"}) {
    service->Params()->SetText(refused);
    EXPECT_THROW(service->BuildSPB(), Exception) << refused;
    EXPECT_NE(ConnectionOptionsProblem(refused), "") << refused;
  }
  service->Free();
}

// A row with such a line is not stored, whatever posts it; a run of a project that has one (stored before
// it was checked, or typed and not yet saved) is refused with the same words before it starts.
TEST_F(Projects, AProjectWithABadConnectionLineIsNeitherStoredNorRun) {
  OpenModule();
  AddLocalProject("Склад", DatabasesFolder);
  MakeSampleDatabase(DatabasesFolder + "/a.gdb", 10);
  const String bad = "user_name=SYSDBA\r\nuseruser_name=SYSDBA";
  const String said =
      "В поле «Дополнительные настройки» строка 2 «useruser_name=SYSDBA»: неизвестный параметр «useruser_name».\r\n"
      "Допустимы строки user_name=имя пользователя, password=пароль и sql_role_name=роль.";
  Module->qProjects->Edit();
  Module->qProjects->FieldByName("OPTIONSDB")->SetAsString(bad);
  try {
    Module->SaveProject();
    ADD_FAILURE() << "posted";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), said + "\r\nИзменения проекта не сохранены.");
  }
  EXPECT_EQ(OwnValue("SELECT OPTIONSDB FROM PROJECTS").AsString(), "user_name=SYSDBA\r\npassword=plumtrove");
  // The unsaved edit is what a run would read: it is refused, and so is a row stored before.
  for (bool stored : {false, true}) {
    SCOPED_TRACE(stored);
    if (stored) {
      Module->qProjects->Cancel();
      ExecOwn("UPDATE PROJECTS SET OPTIONSDB = '" + bad + "'");
      Module->qProjects->FullRefresh();
    }
    ASSERT_EQ(Module->qProjects->FieldByName("OPTIONSDB")->AsString(), bad);
    Window.Messages.clear();
    Module->BackupDatabases(0);
    Module->ValidateDatabases(0);
    Module->ValidateDatabases(2);
    EXPECT_EQ(Window.Messages, std::vector<String>(3, "Проект «Склад»: " + said));
    EXPECT_EQ(Lines->Count(), 0);
  }
  EXPECT_EQ(OwnValue("SELECT COUNT(*) FROM BACKUPS").AsInteger(), 0);
}

using Password = AppTest;

TEST_F(Password, TheOldPasswordMustMatchAndTheNewOneItsConfirmation) {
  OpenModule();
  struct Case {
    const char* oldPassword;
    const char* newPassword;
    const char* confirmation;
    bool changed;
    const char* message;
    const char* stored;  // null: PASS is null afterwards
  } cases[] = {
      {"x", "a", "a", false, "Неверно указан старый пароль!", nullptr},
      {"", "Пароль1", "пароль1", false, "Новый пароль не совпадает с подтверждением!", nullptr},
      {"", "Пароль1", "Пароль1", true, "Пароль успешно изменен!", "Пароль1"},
      {"пароль1", "b", "b", false, "Неверно указан старый пароль!", "Пароль1"},
      {"Пароль1", "", "", true, "Пароль успешно изменен!", nullptr},
  };
  for (const Case& c : cases) {
    const TPasswordChange r = ChangeLoginPassword(Module, c.oldPassword, c.newPassword, c.confirmation);
    EXPECT_EQ(r.Changed, c.changed) << c.oldPassword << " -> " << c.newPassword;
    EXPECT_EQ(r.Message, c.message);
    const Variant stored = OwnValue("SELECT PASS FROM OPTIONS");
    if (c.stored) EXPECT_EQ(stored.AsString(), c.stored);
    else EXPECT_TRUE(VarIsNull(stored));
  }
  // The empty password stored as null lets an empty entry in.
  EXPECT_TRUE(LoginPasswordMatches(Module->qOptions, ""));
  EXPECT_FALSE(LoginPasswordMatches(Module->qOptions, "Пароль1"));
}

// A new password ending in a blank is refused: the program's earlier versions read the stored password
// without it, and their login, comparing with that, would never take the password as typed. A blank inside or in front is
// kept as typed.
TEST_F(Password, ANewPasswordEndingInABlankIsRefusedAndOneWithBlanksElsewhereLetsItsOwnTextIn) {
  OpenModule();
  const TPasswordChange refused = ChangeLoginPassword(Module, "", "ключ ", "ключ ");
  EXPECT_FALSE(refused.Changed);
  EXPECT_EQ(refused.Message, "Новый пароль оканчивается пробелом: прежние версии программы читают текст без пробелов в "
                             "конце, и войти в них с таким паролем было бы нельзя. Пароль не изменен.");
  EXPECT_TRUE(VarIsNull(OwnValue("SELECT PASS FROM OPTIONS")));
  EXPECT_TRUE(LoginPasswordMatches(Module->qOptions, ""));
  const TPasswordChange changed = ChangeLoginPassword(Module, "", " к лю ч", " к лю ч");
  EXPECT_TRUE(changed.Changed) << changed.Message;
  Module->qOptions->Close();
  Module->qOptions->Open();
  EXPECT_TRUE(LoginPasswordMatches(Module->qOptions, " к лю ч"));
}

// A new password longer than its column is refused before anything is posted, in Russian, naming the field
// and its limit: the row stays as the database holds it, so the right old password stays the right one and
// the next save of the options stores only the masks.
TEST_F(Password, ATooLongPasswordIsRefusedBeforeThePostAndNothingStaysBehind) {
  OpenModule();
  const String longest(owndb::PasswordLength, 'x');
  const TPasswordChange refused = ChangeLoginPassword(Module, "", longest + "ж", longest + "ж");
  EXPECT_FALSE(refused.Changed);
  EXPECT_EQ(refused.Message, "Поле «Новый пароль» длиннее 50 символов (в нем 51). Пароль не изменен.");
  EXPECT_EQ(Module->qOptions->State(), dsBrowse);
  EXPECT_TRUE(Module->qOptions->FieldByName("PASS")->IsNull());
  EXPECT_TRUE(VarIsNull(OwnValue("SELECT PASS FROM OPTIONS")));
  EXPECT_TRUE(LoginPasswordMatches(Module->qOptions, ""));
  SaveDatabaseExtensions(Module, "*.fdb");
  EXPECT_TRUE(VarIsNull(OwnValue("SELECT PASS FROM OPTIONS")));
  EXPECT_EQ(OwnValue("SELECT EXTENSION FROM OPTIONS").AsString(), "*.fdb");
  // The old password is still the empty one: the longest password the column holds is taken.
  const TPasswordChange changed = ChangeLoginPassword(Module, "", longest, longest);
  EXPECT_TRUE(changed.Changed) << changed.Message;
  EXPECT_EQ(OwnValue("SELECT PASS FROM OPTIONS").AsString(), longest);
}

// A write the server refuses for any reason (here a trigger of the database) is cancelled: the screen, the
// dataset and the database agree, and the message says in Russian what was not stored, without the
// engine's words or a component path. The password's old value stays the one the dialog compares with.
TEST_F(Password, AWriteTheServerRefusesIsCancelledAndSaidInRussian) {
  ASSERT_TRUE(CopyFile(TemplateOwnDatabase(), ProgramFolder + "/db.gdb", true));
  ExecOwn("CREATE EXCEPTION NO_WRITE 'refused by the database'");
  ExecOwn("CREATE TRIGGER OPTIONS_NO FOR OPTIONS BEFORE UPDATE AS BEGIN IF (NEW.PASS = 'refused' OR NEW.EXTENSION = "
          "'refused') THEN EXCEPTION NO_WRITE; END");
  ExecOwn("CREATE TRIGGER PROJECTS_NO FOR PROJECTS BEFORE INSERT OR UPDATE OR DELETE AS BEGIN IF (NEW.NAME = "
          "'refused' OR (DELETING AND OLD.NAME = 'kept')) THEN EXCEPTION NO_WRITE; END");
  OpenModule(false);
  auto english = [](const String& text) {
    for (const char* words : {"refused by the database", "exception", "qProjects", "qOptions", "dmMain", "Dynamic SQL"})
      if (text.find(words) != String::npos) return true;
    return false;
  };
  const TPasswordChange change = ChangeLoginPassword(Module, "", "refused", "refused");
  EXPECT_FALSE(change.Changed);
  EXPECT_EQ(change.Message, "Пароль не изменен: сервер БД отказался записать изменения (код ошибки 335544517).");
  EXPECT_EQ(Module->qOptions->State(), dsBrowse);
  EXPECT_TRUE(Module->qOptions->FieldByName("PASS")->IsNull());
  EXPECT_EQ(ChangeLoginPassword(Module, "", "a", "a").Message, "Пароль успешно изменен!");
  try {
    SaveDatabaseExtensions(Module, "refused");
    ADD_FAILURE() << "stored";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Настройки не сохранены: сервер БД отказался записать изменения (код ошибки 335544517).");
  }
  EXPECT_EQ(Module->qOptions->State(), dsBrowse);
  EXPECT_EQ(ReadDatabaseExtensions(Module), "*.gdb; *.gdba; *.fdb");

  AddLocalProject("kept", DatabasesFolder);
  for (const char* step : {"post", "move", "delete"}) {
    SCOPED_TRACE(step);
    String message;
    try {
      if (String(step) == "delete") {
        Window.Answers = {true};
        Module->DeleteProject();
      } else {
        Module->qProjects->Edit();
        Module->qProjects->FieldByName("NAME")->SetAsString("refused");
        if (String(step) == "post")
          Module->SaveProject();
        else
          Module->qProjects->First();  // whatever moves the dataset posts the edit
      }
      ADD_FAILURE() << "written";
    } catch (const Exception& e) {
      message = e.Message();
    }
    EXPECT_EQ(message, String(step) == "delete"
                           ? "Проект не удален: сервер БД отказался записать изменения (код ошибки 335544517)."
                           : "Изменения проекта не сохранены: сервер БД отказался записать изменения (код ошибки 335544517).");
    EXPECT_FALSE(english(message)) << message;
    EXPECT_EQ(Module->qProjects->State(), dsBrowse);
    EXPECT_EQ(Module->qProjects->FieldByName("NAME")->AsString(), "kept");
    EXPECT_EQ(OwnValue("SELECT NAME FROM PROJECTS").AsString(), "kept");
  }
}

}  // namespace
}  // namespace apptest

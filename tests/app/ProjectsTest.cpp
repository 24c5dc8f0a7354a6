// Projects (add, delete, save, the folder pickers), the database-file list with the extension masks, the
// password change and the options.
#include "AppSupport.h"
#include "app/bkOptions.h"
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
    Module->qProjects->FieldByName(f.column)->SetAsString(longest);
    EXPECT_NO_THROW(Module->SaveProject());
    EXPECT_EQ(OwnValue(String("SELECT ") + f.column + " FROM PROJECTS").AsString(), longest);
    Module->qProjects->Edit();
    Module->qProjects->FieldByName(f.column)->SetAsString(longest + "ж");
    try {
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

TEST_F(Password, ATooLongPasswordIsRefusedByThePostAndStaysInEdit) {
  OpenModule();
  EXPECT_THROW(ChangeLoginPassword(Module, "", String(60, 'x'), String(60, 'x')), Exception);
  EXPECT_EQ(Module->qOptions->State(), dsEdit);
  Module->qOptions->Cancel();
  EXPECT_TRUE(VarIsNull(OwnValue("SELECT PASS FROM OPTIONS")));
}

}  // namespace
}  // namespace apptest

// The program's own three datasets over a database made from the program's schema, embedded.
#include <gtest/gtest.h>
#include <ibase.h>
#include <unistd.h>

#include <filesystem>

#include "datasets/pZAZDataSet.h"
#include "dbaccess/FIBErrors.h"
#include "dbaccess/IB_Intf.h"
#include "dbaccess/ZAZQuery.h"
#include "dbaccess/pFIBProps.h"
#include "dbaccess/pZAZDatabase.h"
#include "rtl/DateTime.h"
#include "rtl/StringLists.h"

#include "ScratchDatabase.h"

namespace {

// SetUp runs these one at a time through Exec, because a query takes a single statement. In
// dialect 1 a DATE column holds date and time together, which is why the tests can expect hours
// and seconds back from BKDATE.
const char* const SchemaDDL[] = {
    "CREATE GENERATOR PROJECTS_ID",
    "CREATE GENERATOR BACKUPS_ID",
    "CREATE TABLE PROJECTS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(255), BKFOLDER VARCHAR(510), "
    "RSFOLDER VARCHAR(510), SERVERNAME VARCHAR(255), PROTOCOL INTEGER, RMFOLDER VARCHAR(510), "
    "ISREMOTE CHAR(1), OPTIONSDB VARCHAR(512))",
    "CREATE TABLE BACKUPS (ID INTEGER NOT NULL PRIMARY KEY, BKDATE DATE, IDPROJECT INTEGER)",
    "CREATE TABLE OPTIONS (PASS VARCHAR(50), EXTENSION VARCHAR(255))",
};

// A dialect 1 database in WIN1251, as the program's own database is.
void CreateProgramDatabase(const String& path) { scratch::CreateDatabase(path, 1, "WIN1251"); }

using TempFolder = scratch::Folder;

// Google Test builds a new fixture object for each test, so each one starts from a new database
// with two projects, two backups and one options row, and may change rows freely. SetUp leaves the
// three datasets closed, so a test can still alter statements, options or fields before Open. The
// datasets and the helper queries share one transaction, so each sees what the others have written
// without a commit.
class ProgramDataSets : public ::testing::Test {
protected:
  void SetUp() override {
    const String path = Dir.Path() + "/db.gdb";
    CreateProgramDatabase(path);
    DB = New<TpZAZDatabase>(nullptr);
    DB->SetName("Database");
    DB->SetDBName(path);
    DB->SetSQLDialect(1);
    DB->DBParams()->Add("user_name=SYSDBA");
    // The connection talks UTF-8 while the database is WIN1251, so the server converts text both
    // ways. RefusedPostKeepsTheEditState depends on that conversion failing.
    DB->DBParams()->Add("lc_ctype=UTF8");
    TR = New<TpZAZTransaction>(nullptr);
    TR->SetName("Transaction");
    TR->SetDefaultDatabase(DB);
    DB->Open();
    TR->StartTransaction();
    for (const char* ddl : SchemaDDL) Exec(ddl);
    // The new tables can be used by other statements only once their DDL is committed, so the rows
    // go in under a second transaction.
    TR->Commit();
    TR->StartTransaction();
    Exec("INSERT INTO OPTIONS (PASS, EXTENSION) VALUES ('masterkey', 'gbk')");
    Exec("INSERT INTO PROJECTS (ID, NAME, PROTOCOL, ISREMOTE) VALUES (1, 'Бухгалтерия', 0, '0')");
    Exec("INSERT INTO PROJECTS (ID, NAME, PROTOCOL, ISREMOTE) VALUES (2, 'Archive', 1, '1')");
    Exec("INSERT INTO BACKUPS (ID, BKDATE, IDPROJECT) VALUES (1, '2026-01-02 03:04:05', 1)");
    Exec("INSERT INTO BACKUPS (ID, BKDATE, IDPROJECT) VALUES (2, '2026-03-04 05:06:07', 2)");
    // The generators start well past the fixed keys 1 and 2, so a generated key is easy to tell
    // apart: the next project gets 10 + 1 = 11 and the next backup 20 + 1 = 21.
    Exec("SET GENERATOR PROJECTS_ID TO 10");
    Exec("SET GENERATOR BACKUPS_ID TO 20");
    // A retaining commit stores the rows but keeps the transaction active, so the datasets can
    // open without another StartTransaction.
    TR->CommitRetaining();

    qProjects = NewDataSet("qProjects", "SELECT * FROM projects ORDER BY name");
    // Plain parameter names take the edited values, while OLD_ID takes the key as it was before
    // the edit. ID itself is not in the SET list, so this statement cannot change a key.
    qProjects->UpdateSQL()->SetText(
        "UPDATE PROJECTS SET NAME = ?NAME, BKFOLDER = ?BKFOLDER, RSFOLDER = ?RSFOLDER, SERVERNAME = ?SERVERNAME, "
        "PROTOCOL = ?PROTOCOL, RMFOLDER = ?RMFOLDER, ISREMOTE = ?ISREMOTE, OPTIONSDB = ?OPTIONSDB "
        "WHERE ID = ?OLD_ID");
    qProjects->InsertSQL()->SetText(
        "INSERT INTO PROJECTS (ID, NAME, BKFOLDER, RSFOLDER, SERVERNAME, PROTOCOL, RMFOLDER, ISREMOTE, OPTIONSDB) "
        "VALUES (?ID, ?NAME, ?BKFOLDER, ?RSFOLDER, ?SERVERNAME, ?PROTOCOL, ?RMFOLDER, ?ISREMOTE, ?OPTIONSDB)");
    qProjects->DeleteSQL()->SetText("DELETE FROM PROJECTS WHERE ID = ?OLD_ID");
    qProjects->RefreshSQL()->SetText("SELECT * FROM projects\r\nWHERE PROJECTS.ID = ?OLD_ID\r\nORDER BY name");
    Auto(qProjects, "PROJECTS", "PROJECTS_ID", wgOnNewRecord);

    // Only the select is given here; the other statements are generated on Open from the settings
    // passed to Auto. Since backups.* comes first, the backup's key keeps the name ID and the
    // project's key becomes ID1. The left join keeps a backup whose project is missing.
    qBackups = NewDataSet("qBackups",
                          "SELECT backups.*, projects.* FROM backups LEFT JOIN projects ON (projects.id = "
                          "backups.idproject) ORDER BY  bkdate DESC");
    Auto(qBackups, "BACKUPS", "BACKUPS_ID", wgOnNewRecord);

    qOptions = NewDataSet("qOptions", "SELECT * FROM options");
    qOptions->RefreshSQL()->SetText("SELECT * FROM options");
    // With no WHERE clause this writes to every row of OPTIONS, which suits a table holding a
    // single row.
    qOptions->UpdateSQL()->SetText("UPDATE OPTIONS\r\nSET \r\nPASS = ?PASS,\r\nEXTENSION = ?EXTENSION");
    // A blank delete text, like the insert text that is never set, makes the dataset refuse the
    // operation with EAbort.
    qOptions->DeleteSQL()->SetText("   ");
    qOptions->AutoUpdateOptions()->SetGeneratorName("GEN__ID");
  }

  // The order matters: the datasets go before the transaction and database they use, and the
  // transaction ends before the connection closes. A dataset pointer is still null if SetUp
  // stopped before creating it.
  void TearDown() override {
    for (TpZAZDataSet* ds : {qOptions, qBackups, qProjects})
      if (ds) ds->Free();
    if (TR->InTransaction()) TR->Commit();
    TR->Free();
    DB->Close();
    DB->Free();
  }

  // Runs one statement inside the shared transaction and does not commit, so a caller that changes
  // the schema must commit before using the result.
  void Exec(const String& sql) {
    TFIBQuery* q = New<TFIBQuery>(nullptr);
    q->SetDatabase(DB);
    q->SetTransaction(TR);
    q->SQL()->SetText(sql);
    q->ExecQuery();
    q->Free();
  }

  // Returns the first column of the first row, or Null when there is no row. A Null can therefore
  // mean a missing row or a null column, and a test must know which it is asking about. The read
  // shares the datasets' transaction, so it sees posted changes that are not committed yet.
  Variant Value(const String& sql) {
    TFIBQuery* q = New<TFIBQuery>(nullptr);
    q->SetDatabase(DB);
    q->SetTransaction(TR);
    q->SQL()->SetText(sql);
    q->ExecQuery();
    Variant v = q->Eof() ? Variant::Null() : q->Fields(0)->GetAsVariant();
    q->Free();
    return v;
  }

  // The dataset has no owner, so TearDown must free it. In the date format, mm after hh means
  // minutes while the earlier mm means the month, giving for example 04.03.2026 05:06:07.
  TpZAZDataSet* NewDataSet(const String& name, const String& select) {
    auto* ds = New<TpZAZDataSet>(nullptr);
    ds->SetName(name);
    ds->SetDatabase(DB);
    ds->SetTransaction(TR);
    ds->SelectSQL()->SetText(select);
    ds->DefaultFormats()->SetDateTimeDisplayFormat("dd.mm.yyyy hh:mm:ss");
    ds->DefaultFormats()->SetDisplayFormatTime("hh:mm:ss");
    return ds;
  }

  // Sets up statement generation for one table keyed by ID. Statements that already have text are
  // kept and only the empty ones are filled in on Open. With wgOnNewRecord the key is drawn when
  // the record is created, not when it is posted.
  static void Auto(TpZAZDataSet* ds, const String& table, const String& generator, TWhenGetGenID when) {
    TAutoUpdateOptions* a = ds->AutoUpdateOptions();
    a->SetUpdateTableName(table);
    a->SetKeyFields("ID");
    a->SetAutoReWriteSqls(true);
    a->SetGeneratorName(generator);
    a->SetWhenGetGenID(when);
  }

  // Destroyed with the fixture, after TearDown has closed the database file that lies in it.
  TempFolder Dir;
  TpZAZDatabase* DB = nullptr;
  TpZAZTransaction* TR = nullptr;
  TpZAZDataSet* qProjects = nullptr;
  TpZAZDataSet* qBackups = nullptr;
  TpZAZDataSet* qOptions = nullptr;
};

TEST_F(ProgramDataSets, OpenInStartUpOrderAndReadRows) {
  qBackups->Open();
  qProjects->Open();
  qOptions->Open();

  EXPECT_EQ(qBackups->RecordCount(), 1);  // fetched on demand: one row so far
  EXPECT_EQ(qBackups->FieldByName("ID")->AsInteger(), 2);  // newest first
  EXPECT_EQ(qBackups->FieldByName("BKDATE")->DisplayText(), "04.03.2026 05:06:07");
  EXPECT_EQ(qBackups->FieldByName("NAME")->AsString(), "Archive");
  EXPECT_NE(qBackups->FindField("ID1"), nullptr);
  qBackups->Next();
  EXPECT_EQ(qBackups->FieldByName("NAME")->AsString(), "Бухгалтерия");
  qBackups->Next();
  EXPECT_TRUE(qBackups->Eof());
  // The count reaches 2 only now, because moving on to Eof has fetched the remaining row.
  EXPECT_EQ(qBackups->RecordCount(), 2);

  EXPECT_EQ(qProjects->FieldByName("NAME")->AsString(), "Archive");
  EXPECT_EQ(qProjects->FieldByName("ISREMOTE")->AsString(), "1");
  EXPECT_TRUE(qProjects->FieldByName("BKFOLDER")->IsNull());
  qProjects->Last();
  EXPECT_EQ(qProjects->FieldByName("NAME")->AsString(), "Бухгалтерия");
  EXPECT_EQ(qProjects->RecNo(), 2);
  qProjects->First();
  EXPECT_EQ(qProjects->RecNo(), 1);

  EXPECT_EQ(qOptions->FieldByName("PASS")->AsString(), "masterkey");
  EXPECT_EQ(qOptions->FieldByName("EXTENSION")->AsString(), "gbk");
}

TEST_F(ProgramDataSets, GivenStatementsAreKeptAndMissingOnesGenerated) {
  const String givenUpdate = qProjects->UpdateSQL()->Text();
  qProjects->Open();
  EXPECT_EQ(qProjects->UpdateSQL()->Text(), givenUpdate);
  // The text was set without a line end; reading a string list back as text ends each line with CR
  // LF.
  EXPECT_EQ(qProjects->DeleteSQL()->Text(), "DELETE FROM PROJECTS WHERE ID = ?OLD_ID\r\n");

  qBackups->Open();
  EXPECT_EQ(qBackups->DeleteSQL()->Text(), "Delete from BACKUPS BACKUPS\r\nwhere BACKUPS.ID=?OLD_ID\r\n");
  // Only the columns of BACKUPS appear here, although the select also returns those of the joined
  // project.
  EXPECT_EQ(qBackups->UpdateSQL()->Text(),
            "Update BACKUPS BACKUPS Set\r\n     ID=?NEW_ID,\r\n     BKDATE=?NEW_BKDATE,\r\n"
            "     IDPROJECT=?NEW_IDPROJECT\r\nwhere BACKUPS.ID=?OLD_ID\r\n");
  EXPECT_EQ(qBackups->InsertSQL()->Text(),
            "Insert into BACKUPS(\r\n     ID,\r\n     BKDATE,\r\n     IDPROJECT\r\n)\r\nvalues (\r\n     ?NEW_ID,\r\n"
            "     ?NEW_BKDATE,\r\n     ?NEW_IDPROJECT\r\n)\r\n");
  // The key condition has to be worked into the select ahead of its ORDER BY, as a WHERE placed
  // after it would not be valid SQL. The select's own double space survives.
  const String refresh = qBackups->RefreshSQL()->Text();
  EXPECT_NE(refresh.find("BACKUPS.ID=?OLD_ID"), String::npos) << refresh;
  EXPECT_NE(refresh.find("ORDER BY  bkdate DESC"), String::npos) << refresh;
  EXPECT_LT(refresh.find("WHERE"), refresh.find("ORDER BY")) << refresh;
}

TEST_F(ProgramDataSets, InsertWithGeneratorKeyPostRefreshAndDelete) {
  qProjects->Open();
  qProjects->Append();
  EXPECT_EQ(qProjects->FieldByName("ID")->AsInteger(), 11);  // taken from PROJECTS_ID on the new record
  qProjects->FieldByName("NAME")->SetAsString("Склад «Восток»");
  qProjects->FieldByName("BKFOLDER")->SetAsString("");  // empty text is stored as null
  qProjects->FieldByName("RSFOLDER")->SetAsString("/восстановление");
  qProjects->FieldByName("PROTOCOL")->SetAsInteger(2);
  qProjects->FieldByName("ISREMOTE")->SetAsString("0");
  qProjects->Post();
  EXPECT_EQ(qProjects->State(), dsBrowse);
  EXPECT_EQ(qProjects->RecordCount(), 3);
  EXPECT_EQ(qProjects->FieldByName("ID")->AsInteger(), 11);
  EXPECT_EQ(Value("SELECT NAME FROM PROJECTS WHERE ID = 11").AsString(), "Склад «Восток»");
  // The NAME read above has shown that row 11 exists, so Null here means an empty column and not a
  // missing row.
  EXPECT_TRUE(VarIsNull(Value("SELECT BKFOLDER FROM PROJECTS WHERE ID = 11")));
  EXPECT_EQ(Value("SELECT RSFOLDER FROM PROJECTS WHERE ID = 11").AsString(), "/восстановление");

  // The server changes the row behind the dataset's back; a refresh re-reads it.
  Exec("UPDATE PROJECTS SET SERVERNAME = 'сервер' WHERE ID = 11");
  qProjects->RefreshRecord();
  EXPECT_EQ(qProjects->FieldByName("SERVERNAME")->AsString(), "сервер");
  EXPECT_EQ(qProjects->FieldByName("NAME")->AsString(), "Склад «Восток»");

  qProjects->Edit();
  qProjects->FieldByName("NAME")->SetAsString("Склад");
  qProjects->Post();
  EXPECT_EQ(Value("SELECT NAME FROM PROJECTS WHERE ID = 11").AsString(), "Склад");

  qProjects->Delete();
  EXPECT_EQ(qProjects->RecordCount(), 2);
  EXPECT_TRUE(VarIsNull(Value("SELECT NAME FROM PROJECTS WHERE ID = 11")));
  // Walks the whole dataset to show that the deleted record is gone from the fetched rows as well
  // as from the table.
  qProjects->First();
  int rows = 0;
  while (!qProjects->Eof()) {
    EXPECT_NE(qProjects->FieldByName("ID")->AsInteger(), 11);
    ++rows;
    qProjects->Next();
  }
  EXPECT_EQ(rows, 2);
}

TEST_F(ProgramDataSets, GeneratedStatementsWriteBackups) {
  qBackups->Open();
  qBackups->Insert();
  EXPECT_EQ(qBackups->FieldByName("ID")->AsInteger(), 21);
  // A date-time is a day count plus a fraction of a day, so the date and time parts can simply be
  // added.
  qBackups->FieldByName("BKDATE")->SetAsDateTime(EncodeDate(2026, 12, 10) + EncodeTime(14, 15, 16, 0));
  qBackups->FieldByName("IDPROJECT")->SetAsInteger(2);
  qBackups->Post();
  // The refresh after the post brings the joined project's columns.
  EXPECT_EQ(qBackups->FieldByName("NAME")->AsString(), "Archive");
  EXPECT_EQ(qBackups->FieldByName("BKDATE")->DisplayText(), "10.12.2026 14:15:16");
  EXPECT_EQ(Value("SELECT IDPROJECT FROM BACKUPS WHERE ID = 21").AsInteger(), 2);

  qBackups->Edit();
  qBackups->FieldByName("IDPROJECT")->SetAsInteger(1);
  qBackups->Post();
  // Only IDPROJECT was edited; the project name follows because the row is read again through the
  // join after the post.
  EXPECT_EQ(qBackups->FieldByName("NAME")->AsString(), "Бухгалтерия");
  EXPECT_EQ(Value("SELECT IDPROJECT FROM BACKUPS WHERE ID = 21").AsInteger(), 1);

  qBackups->Delete();
  EXPECT_TRUE(VarIsNull(Value("SELECT ID FROM BACKUPS WHERE ID = 21")));
}

TEST_F(ProgramDataSets, KeyFromThePrimaryKeyAndNoComputedColumnsInGeneratedText) {
  TR->Commit();
  TR->StartTransaction();
  Exec("ALTER TABLE BACKUPS ADD TWICE COMPUTED BY (IDPROJECT * 2)");
  TR->Commit();
  TR->StartTransaction();
  // With no key fields named, Open has to find the key from the table's primary key and store it
  // back in the options.
  qBackups->AutoUpdateOptions()->SetKeyFields("");
  qBackups->Open();
  EXPECT_EQ(qBackups->AutoUpdateOptions()->KeyFields(), "ID");
  EXPECT_EQ(qBackups->DeleteSQL()->Text(), "Delete from BACKUPS BACKUPS\r\nwhere BACKUPS.ID=?OLD_ID\r\n");
  // The server does not accept writes to a computed column, so it must stay out of the generated
  // update, yet it remains readable as a field.
  EXPECT_EQ(qBackups->UpdateSQL()->Text().find("TWICE"), String::npos) << qBackups->UpdateSQL()->Text();
  EXPECT_NE(qBackups->FindField("TWICE"), nullptr);
}

TEST_F(ProgramDataSets, AsSQLObjectGivesNewAndOldValues) {
  qProjects->Open();  // Archive
  ISQLObject* obj = qProjects;
  // An arbitrary starting value, used to show that a failed lookup leaves the index untouched.
  int32_t index = 77;
  EXPECT_FALSE(obj->FieldExist("NOPE", index));
  EXPECT_EQ(index, 77);
  ASSERT_TRUE(obj->FieldExist("NAME", index));
  EXPECT_EQ(obj->ParamCount(), 0);
  EXPECT_THROW(obj->FieldValue("NOPE", false), EDatabaseError);
  qProjects->Edit();
  qProjects->FieldByName("NAME")->SetAsString("Новое");
  EXPECT_EQ(obj->FieldValue(index, false).AsString(), "Новое");
  EXPECT_EQ(obj->FieldValue(index, true).AsString(), "Archive");
  EXPECT_EQ(obj->FieldValue("NAME", true).AsString(), "Archive");
  qProjects->Cancel();
  qProjects->Insert();
  qProjects->FieldByName("NAME")->SetAsString("x");
  // On an inserted record the two overloads differ: asked for the old value, the index form gives
  // the current text, while the name form gives Null.
  EXPECT_EQ(obj->FieldValue(index, true).AsString(), "x");
  EXPECT_TRUE(VarIsNull(obj->FieldValue("NAME", true)));
  qProjects->Cancel();
}

TEST_F(ProgramDataSets, OptionsUpdateEveryRowAndRefuseDeleteAndInsert) {
  qOptions->Open();
  qOptions->Edit();
  qOptions->FieldByName("PASS")->SetAsString("новый");
  qOptions->Post();
  EXPECT_EQ(Value("SELECT PASS FROM OPTIONS").AsString(), "новый");
  EXPECT_THROW(qOptions->Delete(), EAbort);
  EXPECT_THROW(qOptions->Insert(), EAbort);
  EXPECT_EQ(qOptions->RecordCount(), 1);
}

TEST_F(ProgramDataSets, RefusedPostKeepsTheEditState) {
  qProjects->Open();
  qProjects->Edit();
  // The field holds the column's 255 characters: a longer text is refused, never cut to them.
  EXPECT_THROW(qProjects->FieldByName("NAME")->SetAsString(String(300, 'x')), EDatabaseError);
  EXPECT_EQ(qProjects->FieldByName("NAME")->AsString(), "Archive");
  // A character WIN1251 has no place for is the server's to refuse.
  qProjects->FieldByName("NAME")->SetAsString("\xF0\x9F\x98\x80");
  try {
    qProjects->Post();
    FAIL() << "the server took a character its column cannot hold";
  } catch (const EFIBError& e) {
    EXPECT_NE(e.Message().find("transliterate"), String::npos) << e.Message();
  }
  // A failed post leaves the record in edit mode with its changes, so the user can correct them or
  // cancel, as done next.
  EXPECT_EQ(qProjects->State(), dsEdit);
  qProjects->Cancel();
  EXPECT_EQ(qProjects->FieldByName("NAME")->AsString(), "Archive");
  EXPECT_EQ(Value("SELECT NAME FROM PROJECTS WHERE ID = 2").AsString(), "Archive");
}

TEST_F(ProgramDataSets, NoActionDeleteIsRefusedAndTheRowStays) {
  qBackups->Open();
  // Set after Open so that it replaces the generated delete. The dataset takes this text as a ban
  // on deleting and raises an error.
  qBackups->DeleteSQL()->SetText("No Action");
  try {
    qBackups->Delete();
    FAIL();
  } catch (const EFIBError& e) {
    EXPECT_NE(e.Message().find("Can't delete from dataset."), String::npos) << e.Message();
  }
  // One is the count of rows fetched so far, the same as before the refused delete; the table
  // still holds two.
  EXPECT_EQ(qBackups->RecordCount(), 1);
  EXPECT_EQ(qBackups->FieldByName("ID")->AsInteger(), 2);
}

TEST_F(ProgramDataSets, PersistentFieldsOfTheLibraryClasses) {
  auto* pass = New<TFIBStringField>(qOptions);
  pass->SetFieldName("PASS");
  // 200 is the column's 50 characters times 4, the most bytes UTF-8 needs for one; likewise 1020
  // below is 255 times 4.
  pass->SetSize(200);
  pass->SetDataSet(qOptions);
  EXPECT_TRUE(pass->EmptyStrToNull());  // taken from the dataset's prepare options
  auto* extension = New<TFIBStringField>(qOptions);
  extension->SetFieldName("EXTENSION");
  extension->SetSize(1020);
  extension->SetDataSet(qOptions);
  // This must follow SetDataSet, which sets the flag from the dataset's options and would
  // overwrite an earlier value.
  extension->SetEmptyStrToNull(false);
  qOptions->Open();
  EXPECT_EQ(pass->AsString(), "masterkey");
  qOptions->Edit();
  pass->SetAsString("");
  extension->SetAsString("");
  EXPECT_TRUE(pass->IsNull());
  EXPECT_FALSE(extension->IsNull());
  qOptions->Post();
  EXPECT_TRUE(VarIsNull(Value("SELECT PASS FROM OPTIONS")));
  EXPECT_EQ(Value("SELECT EXTENSION FROM OPTIONS").AsString(), "");
}

TEST_F(ProgramDataSets, IntegerFieldsReadAndWriteBooleans) {
  // Despite the variable's name, this field is bound to PROTOCOL. Any conversion goes through the
  // integer: 1 reads as true, and false and true are written as 0 and 1.
  auto* id = New<TFIBIntegerField>(qProjects);
  id->SetFieldName("PROTOCOL");
  id->SetDataSet(qProjects);
  qProjects->Open();  // Archive, protocol 1
  EXPECT_TRUE(id->AsBoolean());
  qProjects->Edit();
  id->SetAsBoolean(false);
  EXPECT_EQ(id->AsInteger(), 0);
  id->SetAsBoolean(true);
  EXPECT_EQ(id->AsInteger(), 1);
  qProjects->Cancel();
}

}  // namespace

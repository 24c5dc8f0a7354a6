// The connection, the transaction and a dataset as the main form declares them in its resource text.
#include <gtest/gtest.h>
#include <ibase.h>
#include <unistd.h>

#include <filesystem>

#include "datasets/pZAZDataSet.h"
#include "dbaccess/FIBConditions.h"
#include "dbaccess/FIBErrors.h"
#include "dbaccess/IB_Intf.h"
#include "dbaccess/ZAZQuery.h"
#include "dbaccess/pFIBProps.h"
#include "dbaccess/pZAZDatabase.h"
#include "rtl/Filer.h"
#include "rtl/StringLists.h"
#include "rtl/TypInfo.h"

#include "ScratchFolder.h"

namespace form_resource_test {
// A form whose handler fills the client blobs of its datasets.
class TBlobForm : public TComponent {
  RTL_CLASS(TBlobForm, TComponent)
  RTL_PUBLISHED_DECL
public:
  using TComponent::TComponent;
  // Its components are stored with it, as a form's are.
  void GetChildren(TGetChildProc Proc, TComponent* Root) override {
    // Passes on the components that Root itself owns and that have no parent. In the round-trip
    // test this is how qRows, owned by the form, gets into the form's text.
    for (int32_t i = 0; i < ComponentCount(); ++i)
      if (!Components(i)->HasParent() && Components(i)->Owner() == Root) Proc(Components(i));
  }
  // Kept per instance: comparing the count on the written and the read form shows which of the two
  // a handler is bound to.
  int32_t Fills = 0;
  void FillBlob(TDataSet*, TField*, TStream*) { ++Fills; }
};
RTL_DEFINE_CLASS(TBlobForm)
}  // namespace form_resource_test

using form_resource_test::TBlobForm;

// Publishes the handler under the name used in the text. The stored line is just "OnFillClientBlob
// = FillBlob", so reading has to find the method by that name on the form being read.
RTL_PUBLISHED(TBlobForm) { method("FillBlob", &TBlobForm::FillBlob); }

namespace {

// The statement as one string. It must match the pieces in FormText character for character, the
// two spaces after ORDER BY included, because the test compares whole strings.
const char* const kBackupsSelect =
    "SELECT backups.*, projects.* FROM backups LEFT JOIN projects ON (projects.id = backups.idproject) ORDER BY  "
    "bkdate DESC";

// Runs one statement outside the component layer, on a null transaction handle. With CREATE
// DATABASE the call itself fills *db with an attachment, which the caller then has to detach.
void ExecImmediate(isc_db_handle* db, const String& sql) {
  IIBClientLibrary* lib = GetClientLibraryByName(DefaultClientLibraryName).get();
  isc_tr_handle tr = 0;
  // A length of 0 means the statement is null-terminated; the 1 after it is the SQL dialect. A
  // nonzero result is turned into an exception from the status vector.
  if (lib->isc_dsql_execute_immediate(StatusVector(), db, &tr, static_cast<unsigned short>(0), sql.c_str(),
                                      static_cast<unsigned short>(1), nullptr))
    RaiseServerError(lib, nullptr);
}

// A dialect 1 database with the two tables the backups dataset joins.
void CreateDatabase(const String& path) {
  IIBClientLibrary* lib = GetClientLibraryByName(DefaultClientLibraryName).get();
  isc_db_handle db = 0;
  ExecImmediate(&db, "CREATE DATABASE '" + path + "' USER 'SYSDBA' DEFAULT CHARACTER SET WIN1251");
  // CREATE DATABASE leaves its creator attached. Detaching here lets the test connect through its
  // own TpZAZDatabase instead.
  lib->isc_detach_database(StatusVector(), &db);
}

using TempFolder = scratch::Folder;

// Database names Transaction before that object is declared, and Transaction names Database back,
// so the reader has to settle links after it has met both objects. The select is split inside a
// word and joined with +, and one of the DBParams lines is empty; the test checks that both are
// read as written.
String FormText(const String& dbName) {
  return "object fmMain: TComponent\r\n"
         "  object Database: TpZAZDatabase\r\n"
         "    DBName = '" +
         dbName +
         "'\r\n"
         "    DBParams.Strings = (\r\n"
         "      'lc_ctype=WIN1251'\r\n"
         "      ''\r\n"
         "      'user_name=SYSDBA'\r\n"
         "      'password=plumtrove')\r\n"
         "    DefaultTransaction = Transaction\r\n"
         "    DefaultUpdateTransaction = Transaction\r\n"
         "    SQLDialect = 1\r\n"
         "    Timeout = 0\r\n"
         "  end\r\n"
         "  object Transaction: TpZAZTransaction\r\n"
         "    DefaultDatabase = Database\r\n"
         "    TimeoutAction = TACommitRetaining\r\n"
         "  end\r\n"
         "  object qBackups: TpZAZDataSet\r\n"
         "    SelectSQL.Strings = (\r\n"
         "      'SELECT backups.*, projects.* FROM backups LEFT JOIN projects ON (pr' +\r\n"
         "        'ojects.id = backups.idproject) ORDER BY  bkdate DESC')\r\n"
         "    Database = Database\r\n"
         "    Transaction = Transaction\r\n"
         "    AutoUpdateOptions.UpdateTableName = 'BACKUPS'\r\n"
         "    AutoUpdateOptions.KeyFields = 'ID'\r\n"
         "    AutoUpdateOptions.AutoReWriteSqls = True\r\n"
         "    AutoUpdateOptions.GeneratorName = 'BACKUPS_ID'\r\n"
         "    AutoUpdateOptions.WhenGetGenID = wgOnNewRecord\r\n"
         "    DefaultFormats.DateTimeDisplayFormat = 'dd.mm.yyyy hh:mm:ss'\r\n"
         "    DefaultFormats.DisplayFormatTime = 'hh:mm:ss'\r\n"
         "    oFetchAll = True\r\n"
         "  end\r\n"
         "end\r\n";
}

TEST(FormResource, MainFormDataComponentsLinkAndOpen) {
  // Declared before the component holder, so it is destroyed after it: the connection is gone
  // before the folder is.
  TempFolder dir;
  const String path = dir.Path() + "/db.gdb";
  CreateDatabase(path);

  TComponent* root = New<TComponent>(nullptr);
  // Frees the root on each way out, including the early return of a failed ASSERT; the components
  // it owns go with it.
  struct Freer {
    TComponent* C;
    ~Freer() { C->Free(); }
  } freer{root};
  ReadComponentFromText(FormText(path), root);

  auto* db = dynamic_cast<TpZAZDatabase*>(root->FindComponent("Database"));
  auto* tr = dynamic_cast<TpZAZTransaction*>(root->FindComponent("Transaction"));
  auto* ds = dynamic_cast<TpZAZDataSet*>(root->FindComponent("qBackups"));
  // The links are followed through these pointers below, so a missing or wrongly typed component
  // has to end the test here.
  ASSERT_TRUE(db && tr && ds);

  EXPECT_EQ(db->DBName(), path);
  // The empty line counts as an item, which puts the password at index 3 and the total at 4.
  EXPECT_EQ(db->DBParams()->Count(), 4);
  EXPECT_EQ(db->DBParams()->Strings(3), "password=plumtrove");
  EXPECT_EQ(db->SQLDialect(), 1);
  EXPECT_EQ(db->DefaultTransaction(), tr);
  EXPECT_EQ(db->DefaultUpdateTransaction(), tr);
  EXPECT_EQ(tr->DefaultDatabase(), db);
  EXPECT_EQ(tr->TimeoutAction(), TACommitRetaining);
  EXPECT_EQ(ds->Database(), db);
  EXPECT_EQ(ds->Transaction(), tr);
  // Two quoted pieces joined by + make one line; without the + they would be two items.
  ASSERT_EQ(ds->SelectSQL()->Count(), 1);
  EXPECT_EQ(ds->SelectSQL()->Strings(0), kBackupsSelect);
  EXPECT_EQ(ds->AutoUpdateOptions()->UpdateTableName(), "BACKUPS");
  EXPECT_EQ(ds->AutoUpdateOptions()->GeneratorName(), "BACKUPS_ID");
  EXPECT_EQ(ds->AutoUpdateOptions()->WhenGetGenID(), wgOnNewRecord);
  EXPECT_EQ(ds->DefaultFormats()->DateTimeDisplayFormat(), "dd.mm.yyyy hh:mm:ss");
  EXPECT_TRUE(ds->Options().Contains(poFetchAll));
  // FormText does not mention this option. It is still set, so reading oFetchAll adds one option
  // to the defaults and does not replace the set.
  EXPECT_TRUE(ds->Options().Contains(poTrimCharFields));

  // Written back, the statement travels as its lines and the links by name.
  const String text = ComponentToText(ds);
  EXPECT_NE(text.find("SelectSQL.Strings = ("), String::npos) << text;
  // The dataset is written alone here, so the link carries the root's name, fmMain, which itself
  // came from the text; inside the form's text it was plain Database.
  EXPECT_NE(text.find("Database = fmMain.Database"), String::npos) << text;
  // The search includes the space and the equals sign, so dotted names such as
  // AutoUpdateOptions.KeyFields do not match it.
  EXPECT_EQ(text.find("Options ="), String::npos) << text;

  db->Open();
  tr->StartTransaction();
  for (const char* ddl :
       {"CREATE GENERATOR BACKUPS_ID",
        "CREATE TABLE PROJECTS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(255), BKFOLDER VARCHAR(510), "
        "RSFOLDER VARCHAR(510), SERVERNAME VARCHAR(255), PROTOCOL INTEGER, RMFOLDER VARCHAR(510), "
        "ISREMOTE CHAR(1), OPTIONSDB VARCHAR(512))",
        "CREATE TABLE BACKUPS (ID INTEGER NOT NULL PRIMARY KEY, BKDATE DATE, IDPROJECT INTEGER)"}) {
    TFIBQuery* q = New<TFIBQuery>(nullptr);
    q->SetDatabase(db);
    q->SetTransaction(tr);
    q->SQL()->SetText(ddl);
    q->ExecQuery();
    q->Free();
  }
  // The new tables have to be committed before the dataset prepares a select on them.
  tr->Commit();

  ds->Open();
  EXPECT_TRUE(ds->Active());
  // BACKUPS gives 3 columns and PROJECTS 9. Both have an ID, and each counts as a field of its
  // own: 3 + 9 = 12. The tables are empty, so this checks fields, not rows.
  EXPECT_EQ(ds->FieldCount(), 12);
  EXPECT_NE(ds->FindField("BKDATE"), nullptr);
  // Default fields are the library's own classes, so their settings are published.
  EXPECT_TRUE(ds->FieldByName("NAME")->InheritsFrom(TFIBStringField::StaticClass()));
  EXPECT_TRUE(ds->FieldByName("ID")->InheritsFrom(TFIBIntegerField::StaticClass()));
  // In dialect 1 a DATE column holds a time as well, hence the date-time field.
  EXPECT_TRUE(ds->FieldByName("BKDATE")->InheritsFrom(TFIBDateTimeField::StaticClass()));
  // An open dataset is written open only while its connection is written connected.
  EXPECT_NE(ComponentToText(ds).find("Active = True"), String::npos);
  // With the design options emptied the connection is no longer written as connected, so Active is
  // left out although the dataset is still open.
  db->SetDesignDBOptions(TDesignDBOptions{});
  EXPECT_EQ(ComponentToText(ds).find("Active ="), String::npos);
  ds->Close();
  // The test started no transaction after its commit, so it ends one only if opening the dataset
  // left one active.
  if (tr->Active()) tr->Commit();
  db->Close();
}

// The select's conditions and the client blob handler are stored with the dataset and work when read.
TEST(FormResource, ConditionsAndTheClientBlobHandlerTravelWithTheDataSet) {
  FreeingPtr<TBlobForm> written(New<TBlobForm>(nullptr));
  written->SetName("Form1");
  auto* ds = New<TpZAZDataSet>(written.get());
  ds->SetName("qRows");
  ds->SelectSQL()->SetText("SELECT ID, NAME FROM T");
  // One condition on and one off, so that after reading both states can be told apart.
  ds->Conditions()->AddCondition("Small", "ID < 3", true);
  ds->Conditions()->AddCondition("Named", "NAME IS NOT NULL", false);
  ds->OnFillClientBlob = TFIBFillClientBlobEvent(written.get(), &TBlobForm::FillBlob);
  const String text = ComponentToText(written.get());
  EXPECT_NE(text.find("Conditions.Data = ("), String::npos) << text;
  EXPECT_NE(text.find("OnFillClientBlob = FillBlob"), String::npos) << text;

  FreeingPtr<TBlobForm> read(New<TBlobForm>(nullptr));
  ReadComponentFromText(text, read.get());
  // Equal text covers the properties not checked one by one. The form read was given no name, so
  // Form1 must have come from the text too.
  EXPECT_EQ(ComponentToText(read.get()), text);
  auto* rds = dynamic_cast<TpZAZDataSet*>(read->FindComponent("qRows"));
  ASSERT_NE(rds, nullptr);
  ASSERT_EQ(rds->Conditions()->Count(), 2);
  EXPECT_TRUE(rds->Conditions()->FindCondition("Small")->Enabled());
  EXPECT_FALSE(rds->Conditions()->FindCondition("Named")->Enabled());
  // Applied, the enabled condition read restricts the select; the handler read is the form's.
  rds->Conditions()->Apply();
  EXPECT_NE(rds->SelectSQL()->Text().find("ID < 3"), String::npos) << rds->SelectSQL()->Text();
  EXPECT_EQ(rds->SelectSQL()->Text().find("NAME IS NOT NULL"), String::npos) << rds->SelectSQL()->Text();
  ASSERT_TRUE(rds->OnFillClientBlob.Assigned());
  // The null field and stream do no harm because FillBlob ignores its arguments and just counts.
  rds->OnFillClientBlob(rds, nullptr, nullptr);
  EXPECT_EQ(read->Fills, 1);
  EXPECT_EQ(written->Fills, 0);
}

}  // namespace

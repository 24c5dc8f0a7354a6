// customers [--check] DATABASE
//
// A form over a table: the SQL dataset over CUSTOMERS (its update, insert and delete statements generated
// from its select) and the grid's DB table view bound to it. DATABASE is a Firebird database file opened
// on the embedded engine; the program makes it, with the table and two rows, when it is not there.
//
// With --check it does what a user would do in the grid (a new row, a name typed into it, the row posted),
// then reads the row back on a connection of its own and exits non-zero when it is not there.

#include <cstdio>
#include <cstring>

#include "datasets/pZAZDataSet.h"
#include "db/DB.h"
#include "dbaccess/FIBDatabase.h"
#include "dbaccess/FIBErrors.h"
#include "dbaccess/IB_Intf.h"
#include "dbaccess/ZAZQuery.h"
#include "forms/Dialogs.h"
#include "forms/Forms.h"
#include "rtl/Files.h"
#include "rtl/ScopeExit.h"
#include "rtl/StringLists.h"
#include "rtl/Units.h"
#include "ui/grid/cxFilterControlUtils.h"
#include "ui/grid/cxGrid.h"
#include "ui/grid/cxGridCommon.h"
#include "ui/grid/cxGridDBTableView.h"
#include "ui/grid/cxGridFilterPopup.h"
#include "ui/grid/cxGridLevel.h"
#include "winapi/X11Backend.h"

namespace {

// A connection to the database file as SYSDBA (the embedded engine asks for no password).
void Connect(TFIBDatabase* db, const String& path) {
  db->SetDBName(path);
  db->SetSQLDialect(3);
  db->DBParams()->Add("user_name=SYSDBA");
  db->DBParams()->Add("lc_ctype=UTF8");
}

void Run(TFIBDatabase* db, TFIBTransaction* tr, const char* sql) {
  TFIBQuery* q = New<TFIBQuery>(nullptr);
  ScopeExit freeQuery([q] { q->Free(); });
  q->SetDatabase(db);
  q->SetTransaction(tr);
  q->SQL()->SetText(sql);
  q->ExecQuery();
}

// The database with its table, its generator and two rows.
void MakeDatabase(const String& path) {
  IIBClientLibrary* lib = GetClientLibraryByName(DefaultClientLibraryName).get();
  isc_db_handle handle = 0;
  isc_tr_handle none = 0;
  const String create = "CREATE DATABASE " + QuotedStr(path) + " USER 'SYSDBA' DEFAULT CHARACTER SET UTF8";
  if (lib->isc_dsql_execute_immediate(StatusVector(), &handle, &none, 0, create.c_str(), 3, nullptr))
    RaiseServerError(lib, nullptr);
  lib->isc_detach_database(StatusVector(), &handle);

  TFIBDatabase* db = New<TFIBDatabase>(nullptr);
  TFIBTransaction* tr = New<TFIBTransaction>(db);  // freed with the connection, its owner
  ScopeExit freeDb([db] { db->Free(); });
  Connect(db, path);
  tr->SetDefaultDatabase(db);
  db->Open();
  tr->StartTransaction();
  Run(db, tr, "CREATE TABLE CUSTOMERS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(60), CITY VARCHAR(40))");
  Run(db, tr, "CREATE SEQUENCE GEN_CUSTOMERS_ID");
  tr->CommitRetaining();
  Run(db, tr, "INSERT INTO CUSTOMERS VALUES (NEXT VALUE FOR GEN_CUSTOMERS_ID, 'Иванов И. И.', 'Тверь')");
  Run(db, tr, "INSERT INTO CUSTOMERS VALUES (NEXT VALUE FOR GEN_CUSTOMERS_ID, 'Петров П. П.', 'Казань')");
  tr->Commit();
  db->Close();
}

// The city of the customer, read on a connection of its own ("" when there is no such row).
String StoredCity(const String& path, const String& name) {
  TFIBDatabase* db = New<TFIBDatabase>(nullptr);
  TFIBTransaction* tr = New<TFIBTransaction>(db);
  TFIBQuery* q = New<TFIBQuery>(db);
  ScopeExit freeDb([db] { db->Free(); });
  Connect(db, path);
  tr->SetDefaultDatabase(db);
  db->Open();
  tr->StartTransaction();
  q->SetDatabase(db);
  q->SetTransaction(tr);
  q->SQL()->SetText("SELECT CITY FROM CUSTOMERS WHERE NAME = ?NAME");
  q->ParamByName("NAME")->SetAsString(name);
  q->ExecQuery();
  const String city = q->Eof() ? String() : q->FieldByName("CITY")->GetAsString();
  q->CloseCursor();
  tr->Commit();
  db->Close();
  return city;
}

// The form: the connection, its transaction, the dataset and the grid, all owned by the form.
struct CustomersForm {
  TForm* Form;
  TFIBDatabase* Database;
  TFIBTransaction* Transaction;
  TpZAZDataSet* Customers;
  TcxGridDBTableView* View;

  explicit CustomersForm(const String& path) {
    Form = New<TForm>(Application, 0);  // a form built in code, not read from a form file
    Form->SetCaption("Покупатели");
    Form->SetBounds(100, 100, 520, 320);
    Form->OnClose = TCloseEvent([](TObject*, TCloseAction&) { Application->Terminate(); });

    Database = New<TFIBDatabase>(Form);
    Connect(Database, path);
    Transaction = New<TFIBTransaction>(Form);
    Transaction->SetDefaultDatabase(Database);
    Database->Open();

    Customers = New<TpZAZDataSet>(Form);
    Customers->SetDatabase(Database);
    Customers->SetTransaction(Transaction);
    Customers->SelectSQL()->SetText("SELECT ID, NAME, CITY FROM CUSTOMERS ORDER BY ID");
    // The update, insert, delete and refresh statements are generated from the select for this table and
    // key; a new row takes its key from the generator as it is made. Each posted change is committed.
    TAutoUpdateOptions* autoUpdate = Customers->AutoUpdateOptions();
    autoUpdate->SetUpdateTableName("CUSTOMERS");
    autoUpdate->SetKeyFields("ID");
    autoUpdate->SetAutoReWriteSqls(true);
    autoUpdate->SetGeneratorName("GEN_CUSTOMERS_ID");
    autoUpdate->SetWhenGetGenID(wgOnNewRecord);
    TpZAZDsOptions options = Customers->Options();
    options.Include(poStartTransaction);
    Customers->SetOptions(options);
    Customers->SetAutoCommit(true);
    auto* source = New<TDataSource>(Form);
    source->SetDataSet(Customers);

    auto* grid = New<TcxGrid>(Form);
    grid->SetParent(Form);
    grid->SetAlign(alClient);
    View = New<TcxGridDBTableView>(Form);
    View->SetParentComponent(grid);
    auto* level = New<TcxGridLevel>(Form);
    level->SetParentComponent(grid);
    level->SetGridView(View);
    View->DataController()->SetDataSource(source);
    Transaction->StartTransaction();
    Customers->Open();
    // A column for each field of the dataset, captioned by the field (a column is as wide as its field's
    // display width unless told otherwise).
    dynamic_cast<IcxGridDataControllerDesign*>(View->DataController())->CreateAllItems();
    View->GetColumnByFieldName("ID")->SetVisible(false);
    View->GetColumnByFieldName("NAME")->SetCaption("Имя");
    View->GetColumnByFieldName("NAME")->SetWidth(240);
    View->GetColumnByFieldName("CITY")->SetCaption("Город");
    View->GetColumnByFieldName("CITY")->SetWidth(160);
  }
};

// What a user does in the grid: a new row, a name and a city typed in, the row posted.
bool AppendAndReadBack(CustomersForm& form, const String& path) {
  const String name = "Сидорова А. В.", city = "Новгород";
  TcxCustomDataController* rows = form.View->DataController();
  rows->Append();
  rows->SetEditValue(form.View->GetColumnByFieldName("NAME")->Index(), Variant(name), evsText);
  rows->SetEditValue(form.View->GetColumnByFieldName("CITY")->Index(), Variant(city), evsText);
  rows->Post();
  Application->ProcessMessages();
  const int32_t shown = rows->GetRecordCount();
  const String stored = StoredCity(path, name);
  std::printf("rows shown: %d; the new row's city as stored: \"%s\"\n", shown, stored.c_str());
  return shown == 3 && stored == city;
}

}  // namespace

int main(int argc, char** argv) {
  const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
  if (argc != 2 && !check) {
    std::fprintf(stderr, "usage: customers [--check] DATABASE\n");
    return 2;
  }
  const String path = ExpandFileName(argv[argc - 1]);
  // The embedded engine's lock files go to a folder of the user's own (before the client library loads).
  PrepareEmbeddedLockFolder();
  // The window system first: the units make windows, cursors and brushes on it.
  if (!winapi::InstallX11Backend()) {
    std::fprintf(stderr, "customers: cannot open the X display (DISPLAY)\n");
    return 2;
  }
  int status = 0;
  try {
    InstallDialogs();  // message boxes, and exceptions shown in them
    // Each library's units, and with them the units they need (the forms unit makes Application).
    StartUnits({&FIBDatabaseUnit, &cxGridUnit, &cxGridDBTableViewUnit, &cxFilterControlUtilsUnit,
                &cxGridFilterPopupUnit});
    Application->Initialize();
    Application->SetTitle("Покупатели");
    if (!FileExists(path)) MakeDatabase(path);
    CustomersForm form(path);
    form.Form->Show();
    if (check) {
      Application->ProcessMessages();
      status = AppendAndReadBack(form, path) ? 0 : 1;
    } else {
      Application->Run();
    }
  } catch (const Exception& e) {
    std::fprintf(stderr, "customers: %s\n", e.Message().c_str());
    status = 1;
  }
  // The end, in this order: the forms (the connection closes with its form), the units in the reverse
  // order of their start, the window system, and the database engine's threads.
  if (Application) Application->DestroyComponents();
  FinishUnits();
  winapi::UninstallX11Backend();
  ShutdownClientLibraries();
  return status;
}

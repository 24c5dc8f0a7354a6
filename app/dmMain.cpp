// The data module: its form resource, the program's own database at start-up and shutdown, the project
// commands, the database-file list and the data-change handlers.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "app/dmMain.h"
#include "app/fileNames.h"
#include "app/madeFiles.h"
#include "app/mainPaths.h"
#include "app/owndb/OwnDatabase.h"
#include "app/owndb/OwnDatabaseBuilder.h"
#include "datasets/pZAZDataSet.h"
#include "db/DB.h"
#include "dbaccess/FIBDatabase.h"
#include "dbaccess/FIBErrors.h"
#include "dbaccess/ZAZQuery.h"
#include "dbaccess/pZAZDatabase.h"
#include "dbaccess/pZAZServices.h"
#include "memdata/dxmdaset.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Files.h"
#include "rtl/Resources.h"
#include "rtl/ScopeExit.h"
#include "rtl/StringLists.h"
#include "rtl/TypInfo.h"
#include "rtl/Utf8.h"

namespace {

// The classes the module's form resource names that no library registers for the streamer itself.
void StartMainUnit() {
  RegisterClasses({TpZAZBackupService::StaticClass(), TpZAZRestoreService::StaticClass(),
                   TpZAZValidationService::StaticClass(), TdmMain::StaticClass()});
}

void FinishMainUnit() {
  UnRegisterClasses({TpZAZBackupService::StaticClass(), TpZAZRestoreService::StaticClass(),
                     TpZAZValidationService::StaticClass(), TdmMain::StaticClass()});
}

}  // namespace

constinit const TUnit mainUnit{"main", {&dmMainResourcesUnit}, &StartMainUnit, &FinishMainUnit};

RTL_PUBLISHED(TdmMain) {
  using T = TdmMain;
  field("Database", &T::Database);
  field("Transaction", &T::Transaction);
  field("qProjects", &T::qProjects);
  field("qBackups", &T::qBackups);
  field("qOptions", &T::qOptions);
  field("mdDbFiles", &T::mdDbFiles);
  field("mdDbFilesfilename", &T::mdDbFilesfilename);
  field("mdDbFilescheck", &T::mdDbFilescheck);
  field("dsProjects", &T::dsProjects);
  field("dsBackups", &T::dsBackups);
  field("dsDbFiles", &T::dsDbFiles);
  field("BackupService", &T::BackupService);
  field("RestoreService", &T::RestoreService);
  field("ValidationService", &T::ValidationService);
  method("dsProjectsDataChange", &T::dsProjectsDataChange);
  method("dsBackupsDataChange", &T::dsBackupsDataChange);
  method("qProjectsBeforePost", &T::qProjectsBeforePost);
  method("qProjectsAfterPost", &T::qProjectsAfterPost);
  method("BackupServiceTextNotify", &T::BackupServiceTextNotify);
  method("RestoreServiceTextNotify", &T::RestoreServiceTextNotify);
  method("ValidationServiceTextNotify", &T::ValidationServiceTextNotify);
}

TdmMain::TdmMain(TComponent* AOwner)
    : TComponent(AOwner), FThread(std::this_thread::get_id()), FWorkerLines(std::make_unique<TWorkerLines>()) {}

TdmMain::~TdmMain() {
  if (FEngineStart.joinable()) FEngineStart.join();
}

void TdmMain::AfterConstruction() {
  TComponent::AfterConstruction();
  if (!ReadComponentResource(this, ClassName())) throw EResNotFound("Resource " + ClassName() + " not found");
  // The lists show a file's name as the report writes it: two names in another encoding would otherwise
  // both read as boxes. The value stays the name's own bytes, which is what the runs are given.
  if (mdDbFilesfilename)
    mdDbFilesfilename->OnGetText = [](TField* field, String& text, bool) { text = NameText(field->AsString()); };
  // The three datasets read every text as stored, the blanks it ends in kept: their form resource turns
  // the library's default of trimming them off (a folder "sp " would otherwise be used as its twin "sp").
  // The folder fields of this computer show and take a folder in the one spelling of names; what is stored
  // is that text (FolderFieldText), whatever the folder's bytes. The server's path is its own text.
  for (TpZAZDataSet* dataSet : {qProjects, qBackups})
    if (dataSet) dataSet->AfterOpen = TDataSetNotifyEvent(this, &TdmMain::OwnDataSetAfterOpen);
  // A post or a deletion the server refuses leaves the row as the database has it, and says why in Russian.
  for (TpZAZDataSet* dataSet : {qProjects, qOptions}) {
    if (!dataSet) continue;
    dataSet->OnPostError = TDataSetErrorEvent(this, &TdmMain::OwnDataSetWriteError);
    dataSet->OnDeleteError = TDataSetErrorEvent(this, &TdmMain::OwnDataSetWriteError);
  }
}

void TdmMain::OwnDataSetAfterOpen(TDataSet* DataSet) {
  // What the editors type reaches a field through its text; a text longer than the field can hold is
  // refused there, with its own length (StoreProjectText).
  for (const char* name : {"NAME", "SERVERNAME", "OPTIONSDB"})
    if (TField* field = DataSet->FindField(name))
      field->OnSetText = [this](TField* f, const String& text) { StoreProjectText(f, text, FOwnColumns); };
  for (const char* name : {"BKFOLDER", "RSFOLDER"}) {
    TField* field = DataSet->FindField(name);
    if (!field) continue;
    field->OnGetText = [](TField* f, String& text, bool) { text = FolderFieldText(FolderOfFieldText(f->AsString())); };
    // Typed in the spelling the field shows: the folder it reads back to, stored in that spelling.
    field->OnSetText = [this](TField* f, const String& text) {
      StoreProjectText(f, FolderFieldText(FileNameFromText(text)), FOwnColumns);
    };
  }
  // The path on the server is the server's text, shown and stored as typed: a backslash in it separates
  // the server's folders, it starts no escape of a name of this computer.
  if (TField* field = DataSet->FindField("RMFOLDER")) {
    field->OnGetText = [](TField* f, String& text, bool) { text = ServerPathOfFieldText(f->AsString()); };
    field->OnSetText = [this](TField* f, const String& text) { StoreProjectText(f, ServerPathFieldText(text), FOwnColumns); };
  }
}

void TdmMain::OwnDataSetWriteError(TDataSet* DataSet, EDatabaseError* E, TDataAction& Action) {
  const bool deleting = DataSet->State() == dsBrowse;
  // Cancelled: the screen, the dataset and the database show the same row again.
  if (DataSet->State() == dsEdit || DataSet->State() == dsInsert) DataSet->Cancel();
  Action = daFail;
  // The options row is written by the two dialogs, each of which says what it did not store; a project is
  // posted by whatever moves it as well (a list, the check box, a page command), and the message says it.
  if (DataSet == qOptions) return;
  throw Exception(OwnDatabaseWriteMessage(deleting ? "Проект не удален" : "Изменения проекта не сохранены", *E));
}

void TdmMain::BeforeDestruction() {
  LetGoOfEngineConnection();
  // The data sources go quiet before the datasets close with the module: a data change would otherwise
  // reach a handler that reads datasets already freed, or call the window.
  if (dsProjects) dsProjects->OnDataChange = TDataChangeEvent();
  if (dsBackups) dsBackups->OnDataChange = TDataChangeEvent();
  FWindow = nullptr;
  FReport.SetWindow(nullptr);
  FReport.SetLines(nullptr);
  TComponent::BeforeDestruction();
}

void TdmMain::SetWindow(IMainWindow* window) {
  FWindow = window;
  FReport.SetWindow(window);
}

// ---- start-up and shutdown --------------------------------------------------------------------------------

String TdmMain::FindOwnDatabase(const String& programFolder, String& dataFolder) {
  dataFolder.clear();
  for (const String& folder : {programFolder, owndb::UserDataFolder()}) {
    if (folder.empty()) continue;
    TFilenameCaseMatch match = mkNone;
    const String path = ExpandFileNameCase(IncludeTrailingPathDelimiter(folder) + owndb::FileName, match);
    if (match != mkNone && FileExists(path)) {
      dataFolder = ExcludeTrailingPathDelimiter(folder);
      return path;
    }
  }
  return String();
}

namespace {

// The user's own db.gdb in the user's data folder, made when no db.gdb exists anywhere (the first start
// of an installed program); "" when it cannot be made.
String MakeUsersOwnDatabase() {
  const String folder = owndb::UserDataFolder();
  if (folder.empty()) return String();
  try {
    if (!DirectoryExists(folder)) {
      if (!ForceDirectories(folder)) return String();
      ::chmod(folder.c_str(), 0700);  // the user's own data
    }
    return MakeOwnDatabase(IncludeTrailingPathDelimiter(folder) + owndb::FileName).Path;
  } catch (const Exception&) {
    return String();
  }
}

// Why db.gdb did not open, in the user's words, with the engine's own text after it.
String OwnDatabaseFailureText(const String& path, const Exception& error) {
  constexpr int32_t kNoPermission = 335544352;  // no permission for read-write access
  constexpr int32_t kNotADatabase = 335544323;  // file is not a valid database
  constexpr int32_t kWrongOds = 335544379;      // unsupported on-disk structure
  constexpr int32_t kIoError = 335544344;       // I/O error during an operation on the file
  String reason;
  const auto* fib = dynamic_cast<const EFIBError*>(&error);
  const String detail = ServerErrorText(error);
  const int32_t code = fib ? fib->IBErrorCode() : 0;
  if (detail.find("already opened with engine instance") != String::npos || detail.find("\"lock\" operation") != String::npos)
    reason = "Файл открыт другой копией программы или другой программой.";
  else if (code == kNoPermission || ::access(path.c_str(), R_OK | W_OK) != 0)
    reason = "Нет прав на чтение и запись этого файла.";
  else if (code == kNotADatabase || code == kWrongOds || code == kIoError)
    reason = "Файл поврежден или не является базой данных.";
  else if (!fib)
    reason = detail;
  else if (const String said = ErrorText(error); said != detail)
    reason = said.substr(0, std::min(said.find(" : "), said.find("\r\n")));  // the Russian sentence of a known failure
  else
    reason = "Сервер БД не открыл файл.";
  String text = "Не удается открыть базу данных программы " + NameText(path) + "!";
  if (!reason.empty()) text += "\r\n" + reason;
  // The engine's own words, for an administrator, on a line of their own.
  if (reason != detail && !detail.empty()) text += "\r\nСообщение сервера БД: " + detail;
  return text;
}

}  // namespace

bool TdmMain::OpenOwnDatabase(const String& programFolder) {
  if (!LocateOwnDatabase(programFolder)) return false;
  FinishOpeningOwnDatabase();
  return true;
}

bool TdmMain::LocateOwnDatabase(const String& programFolder) {
  FOwnDatabaseFailure.clear();
  FOwnDatabasePath.clear();
  FOwnDatabasePending = false;
  String path;
  try {
    path = FindOwnDatabase(programFolder, FDataFolder);
    if (path.empty() && !MakeUsersOwnDatabase().empty()) path = FindOwnDatabase(programFolder, FDataFolder);
  } catch (const Exception&) {
    path.clear();
  }
  if (path.empty()) {
    if (FWindow) FWindow->ShowMessageText("Не найдена база данных DB.GDB! Программа будет закрыта.");
    return false;
  }
  FOwnDatabasePath = path;
  FOwnDatabasePending = true;
  // The record of the files the program makes beside the user's databases lives with the kept reports:
  // shared by every copy of the program of this user, whatever db.gdb it uses.
  SetMadeFilesFolder(KeptReportFolder(FDataFolder));
  return true;
}

void TdmMain::StartEngine(std::function<void()> ready) {
  if (!FOwnDatabasePending || FEngineStart.joinable()) return;
  // The engine starts (its libraries load, it looks for its collation library) with a connection of its
  // own to the program's database, on a thread of its own: the window is shown meanwhile. The connection
  // stays until the module's own one is open, so that the database stays open in the engine in between.
  const String path = FOwnDatabasePath;
  const String params = Database->DBParams()->Text();
  FEngineUp = false;
  const std::function<void()> hold = BeforeEngineStarts();
  FEngineStart = std::thread([this, path, params, hold, ready = std::move(ready)] {
    if (hold) hold();
    TFIBDatabase* db = nullptr;
    try {
      db = New<TFIBDatabase>(nullptr);
      db->SetDBName(path);
      db->DBParams()->SetText(params);
      db->Open();
    } catch (...) {
      // The module's own opening meets the failure again and says it.
      if (db) db->Free();
      db = nullptr;
    }
    FEngineConnection = db;
    FEngineUp = true;
    if (ready) ready();
  });
}

std::function<void()>& BeforeEngineStarts() {
  static std::function<void()> hook;
  return hook;
}

void TdmMain::WaitForEngine() {
  if (FEngineStart.joinable()) FEngineStart.join();
}

void TdmMain::LetGoOfEngineConnection() {
  WaitForEngine();
  if (!FEngineConnection) return;
  try {
    FEngineConnection->Close();
  } catch (const Exception&) {
    // a connection that was only there to start the engine: nothing depends on its end
  }
  FEngineConnection->Free();
  FEngineConnection = nullptr;
}

void TdmMain::FinishOpeningOwnDatabase() {
  if (!FOwnDatabasePending) return;
  FOwnDatabasePending = false;
  WaitForEngine();
  const String path = FOwnDatabasePath;
  try {
    Database->Close();
    Database->SetDBName(path);
    Database->Open();
    qBackups->Open();
    qProjects->Open();
    qOptions->Open();
    ReadOwnColumns();
  } catch (const Exception& e) {
    LetGoOfEngineConnection();
    FOwnDatabaseFailure = OwnDatabaseFailureText(path, e);
    FStartUpFindingsDue = true;
    TellStartUpFindings();
    return;
  }
  LetGoOfEngineConnection();
  FStartUpFindingsDue = true;
  TellStartUpFindings();
}

void TdmMain::ReadOwnColumns() {
  FOwnColumns.clear();
  try {
    TFIBQuery* q = New<TFIBQuery>(nullptr);
    ScopeExit freeQuery([&] { q->Free(); });
    q->SetDatabase(Database);
    q->SetTransaction(Transaction);
    // The length in characters (a database of an older engine gives only the bytes) and the character set
    // (none named: NONE) of every text column of the tables the program writes.
    q->SQL()->SetText(
        "SELECT TRIM(R.RDB$RELATION_NAME), TRIM(R.RDB$FIELD_NAME), COALESCE(F.RDB$CHARACTER_LENGTH, "
        "F.RDB$FIELD_LENGTH), TRIM(COALESCE(C.RDB$CHARACTER_SET_NAME, 'NONE')) FROM RDB$RELATION_FIELDS R JOIN "
        "RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE LEFT JOIN RDB$CHARACTER_SETS C ON "
        "C.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID WHERE R.RDB$RELATION_NAME IN ('PROJECTS', 'OPTIONS') AND "
        "F.RDB$FIELD_TYPE IN (14, 37)");
    q->ExecQuery();
    while (!q->Eof()) {
      TOwnColumn column;
      column.Length = q->Fields(2)->GetAsInteger();
      column.CharacterSet = q->Fields(3)->GetAsString();
      FOwnColumns[q->Fields(0)->GetAsString() + "." + q->Fields(1)->GetAsString()] = column;
      q->FetchNext();
    }
    q->CloseCursor();
  } catch (const Exception&) {
    FOwnColumns.clear();  // the builder's columns stand in; the server still refuses what does not fit
  }
}

void TdmMain::TellStartUpFindings() {
  if (!FStartUpFindingsDue || (FWindow && FWindow->LoginPending())) return;
  if (!FOwnDatabaseFailure.empty()) {
    FStartUpFindingsDue = false;
    if (FWindow) FWindow->ShowMessageText(FOwnDatabaseFailure);
    return;
  }
  if (FWindow && !FWindow->LoggedIn()) return;
  FStartUpFindingsDue = false;
  TellOfUnfinishedRestores();
  TellOfUnrecordedBackups();
  TellOfKeptReports();
  // What is wrong with the record of the files the program makes, once.
  ReadMadeFileRecord();
  if (const String trouble = TakeMadeFilesTrouble(); !trouble.empty()) {
    FReport.Add(trouble);
    FReport.Flush();
  }
}

void TdmMain::TellOfUnfinishedRestores() {
  std::vector<TUnfinishedRestoreFile> left;
  try {
    TFIBQuery* q = New<TFIBQuery>(nullptr);
    ScopeExit freeQuery([&] { q->Free(); });
    q->SetDatabase(Database);
    q->SetTransaction(Transaction);
    q->SQL()->SetText("SELECT DISTINCT RSFOLDER FROM PROJECTS WHERE RSFOLDER IS NOT NULL");
    q->ExecQuery();
    while (!q->Eof()) {
      for (const TUnfinishedRestoreFile& file : UnfinishedRestoreLeftovers(FolderOfFieldText(q->Fields(0)->GetAsString())))
        left.push_back(file);
      q->FetchNext();
    }
    q->CloseCursor();
  } catch (const Exception&) {
    return;  // nothing to tell what could not be read; the program works on as before
  }
  if (left.empty()) return;
  // Each file with what it is: a copy that may be the only earlier state of its database is never called
  // deletable.
  FReport.Add(UnfinishedRestoresText(left));
  FReport.Flush();
  // The message box names a few, whatever their number: it has to stay on the screen.
  if (!FWindow) return;
  const String question = CutRestoresQuestion(left, MessageListShown);
  if (question.empty()) {
    FWindow->ShowMessageText(UnfinishedRestoresText(left, MessageListShown));
    return;
  }
  // What a restore cut off early left goes on the user's word, each file only as it was looked at.
  if (!FWindow->ConfirmYesNo(question)) return;
  for (const TUnfinishedRestoreFile& file : left) {
    if (!file.Offered && !file.GoesWithOffered) continue;
    const String refusal = RemoveCutRestoreFile(file);
    FReport.Add(refusal.empty() ? "Удален файл прерванного восстановления : " + NameText(file.Path) : refusal);
  }
  FReport.Flush();
}

bool TdmMain::OwnDatabaseOpen() const { return qOptions && qOptions->Active() && !qOptions->IsEmpty(); }

String TdmMain::LoginRefusal() const {
  if (OwnDatabaseOpen()) return String();
  if (qOptions && qOptions->Active())
    return "Вход невозможен: в базе данных программы нет строки настроек (таблица OPTIONS пуста)!";
  String text = "Вход невозможен: база данных программы не открыта!";
  if (!FOwnDatabaseFailure.empty()) text += "\r\n" + FOwnDatabaseFailure;
  return text;
}

void TdmMain::CloseOwnDatabase() {
  if (qProjects->State() == dsEdit || qProjects->State() == dsInsert) qProjects->Post();
  if (Transaction->InTransaction()) Transaction->CommitRetaining();
}

void TdmMain::KeepMessageOfSessionEnd(const String& text) {
  std::fprintf(stderr, "Vorn: %s\n", text.c_str());
  FReport.Add(text);
  FReport.Flush();
  KeepReportOfStoppedRun();
}

String TdmMain::FallbackBackupRoot() const {
  return IncludeTrailingPathDelimiter(FDataFolder) + owndb::FallbackBackupFolder;
}

// ---- projects -------------------------------------------------------------------------------------------------

void TdmMain::AddProject() {
  qProjects->Insert();
  qProjects->FieldByName("NAME")->SetAsString("Новый проект");
  qProjects->FieldByName("OPTIONSDB")->SetAsString("user_name=SYSDBA\r\npassword=plumtrove");
  qProjects->Post();
  CommitOwnChanges("Новый проект не сохранен");
}

bool TdmMain::DeleteProject() {
  const String name = qProjects->FieldByName("NAME")->AsString();
  if (!FWindow || !FWindow->ConfirmYesNo("Удалить проект " + name + "?")) return false;
  qProjects->Delete();
  CommitOwnChanges("Проект не удален");
  return true;
}

void TdmMain::SaveProject() {
  if (qProjects->State() == dsEdit || qProjects->State() == dsInsert) qProjects->Post();
  CommitOwnChanges("Изменения проекта не сохранены");
}

void TdmMain::CommitOwnChanges(const String& what) {
  try {
    Transaction->CommitRetaining();
  } catch (const Exception& e) {
    throw Exception(OwnDatabaseWriteMessage(what, e));
  }
}

void TdmMain::SetProjectFolder(const String& fieldName, const String& folder) {
  qProjects->Edit();
  StoreProjectText(qProjects->FieldByName(fieldName), FolderFieldText(folder), FOwnColumns);
}

// ---- the file list ------------------------------------------------------------------------------------------

void TdmMain::FillFileList(const String& folder, const String& masks) {
  mdDbFiles->Close();
  mdDbFiles->Open();
  const std::vector<String> names = ListFilesByMasks(folder, masks);
  if (names.empty()) return;
  mdDbFiles->DisableControls();
  ScopeExit enable([&] { mdDbFiles->EnableControls(); });
  for (const String& name : names) {
    // Inserted at the current row, not appended: each file goes before the one listed before it.
    mdDbFiles->Insert();
    mdDbFilesfilename->SetAsString(name);
    mdDbFilescheck->SetAsBoolean(false);
    mdDbFiles->Post();
  }
}

std::vector<String> TdmMain::ListedFiles(bool all, TMainPage page) {
  std::vector<String> names;
  if (!mdDbFiles->Active()) return names;
  mdDbFiles->First();
  while (!mdDbFiles->Eof()) {
    if (all || mdDbFilescheck->AsBoolean()) names.push_back(mdDbFilesfilename->AsString());
    mdDbFiles->Next();
  }
  mdDbFiles->First();
  // The list holds the files in the reverse of the order the inserts came in; the user sees them in the
  // grid, and the run handles them in the order its rows show (a header click may have turned it), so
  // that the report reads as the grid does. Without a grid, and for a name the grid does not show, they
  // go by name compared byte by byte, the grids' own order until a header is clicked.
  std::sort(names.begin(), names.end());
  if (!FWindow) return names;
  std::vector<String> ordered;
  ordered.reserve(names.size());
  std::vector<bool> taken(names.size(), false);
  for (const String& name : FWindow->ShownFileOrder(page)) {
    const auto at = std::lower_bound(names.begin(), names.end(), name);
    if (at == names.end() || *at != name) continue;
    const size_t i = static_cast<size_t>(at - names.begin());
    if (taken[i]) continue;
    taken[i] = true;
    ordered.push_back(name);
  }
  for (size_t i = 0; i < names.size(); ++i)
    if (!taken[i]) ordered.push_back(names[i]);
  return ordered;
}

void TdmMain::dsProjectsDataChange(TObject*, TField*) {
  TProjectsView view;
  view.HasProjects = qProjects->Active() && !qProjects->IsEmpty();
  String folder;
  if (view.HasProjects) {
    const TProjectSettings project = ReadProjectSettings(qProjects);
    view.IsRemote = project.IsRemote;
    view.Name = project.Name;
    folder = project.RsFolder;
  }
  if (FWindow) FWindow->ProjectsChanged(view);
  const String masks = qOptions->Active() && !qOptions->IsEmpty() ? qOptions->FieldByName("EXTENSION")->AsString() : String();
  FillFileList(folder, masks);
  if (FWindow) FWindow->FileListChanged();
}

// ---- the backups ----------------------------------------------------------------------------------------------

String TdmMain::BackupRootOf(const TProjectSettings& project) const {
  return project.BkFolder.empty() ? FallbackBackupRoot() : project.BkFolder;
}

String TdmMain::CurrentBackupFolder() {
  if (!qBackups->Active() || qBackups->IsEmpty()) return String();
  const TProjectSettings project = ReadProjectSettings(qBackups, "ID1");
  return BackupFolderOf(BackupRootOf(project), qBackups->FieldByName("BKDATE")->AsDateTime());
}

void TdmMain::dsBackupsDataChange(TObject*, TField*) {
  if (!FWindow || FWindow->VisiblePage() != mpRestore) return;
  FillFileList(CurrentBackupFolder(), "*.gbk");
  FWindow->FileListChanged();
  FWindow->BackupsChanged(qBackups->Active() && !qBackups->IsEmpty());
}

// ---- projects and protocols ----------------------------------------------------------------------------

TProjectSettings ReadProjectSettings(TDataSet* dataSet, const String& idField) {
  TProjectSettings p;
  auto text = [&](const char* name) {
    TField* f = dataSet->FindField(name);
    return f && !f->IsNull() ? f->AsString() : String();
  };
  if (TField* id = dataSet->FindField(idField); id && !id->IsNull()) p.ID = id->AsInteger();
  p.Name = text("NAME");
  p.BkFolder = FolderOfFieldText(text("BKFOLDER"));
  p.RsFolder = FolderOfFieldText(text("RSFOLDER"));
  // A host name holds no blank: one typed around it (and stored, as every text is) is no part of it.
  p.ServerName = Trim(text("SERVERNAME"));
  if (TField* protocol = dataSet->FindField("PROTOCOL"); protocol && !protocol->IsNull())
    p.Protocol = protocol->AsInteger();
  p.RmFolder = ServerPathOfFieldText(text("RMFOLDER"));
  p.IsRemote = IsRemoteText(text("ISREMOTE"));
  p.OptionsDB = text("OPTIONSDB");
  return p;
}

String CheckRunProtocol(const TProjectSettings& project) {
  if (project.IsRemote) {
    switch (project.Protocol) {
      case 3:
        break;
      case 1:
        return "Сетевой протокол Novell SPX не поддерживается, используйте TCP/IP!";
      case 2:
        return "Сетевой протокол NetBEUI не поддерживается, используйте TCP/IP!";
      default:
        return "Для сетевой БД не указан сетевой протокол!";
    }
    // The server takes every path of a connection as UTF-8 text: a name of other bytes never reaches it,
    // and the server would answer in its own words.
    if (!IsUtf8(project.RmFolder))
      return "Путь до БД на сервере " + ServerPathText(project.RmFolder) +
             " содержит имя не в кодировке UTF-8: сервер БД не может открыть файлы по такому пути. "
             "Переименуйте папку на сервере и укажите новый путь в проекте.";
  }
  if (const String problem = ConnectionOptionsProblem(project.OptionsDB); !problem.empty())
    return "Проект «" + project.Name + "»: " + problem;
  return String();
}

namespace {

constexpr const char* kOptionsField = "Дополнительные настройки";

// A line as a message quotes it: long ones cut (the whole line is in the field).
String QuotedLine(const String& line) {
  constexpr int32_t shown = 60;
  if (Utf8Length(line) <= shown) return "«" + line + "»";
  return "«" + Utf8Copy(line, 1, shown) + "…»";
}

}  // namespace

String ConnectionOptionsProblem(const String& optionsDB) {
  // The names the service's parameter block knows, as it reads them; only the first three are sent.
  static const char* const kSent[] = {"user_name", "password", "sql_role_name"};
  static const char* const kRefused[] = {"sys_user_name", "sys_user_name_enc", "password_enc", "command_line",
                                         "db_name", "verbose", "options", "connect_timeout",
                                         "dummy_packet_interval"};
  auto among = [](const String& name, const auto& names) {
    return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return name == n; });
  };
  auto bare = [](String name) {
    name = LowerCase(name);
    if (name.compare(0, 8, "isc_spb_") == 0) name.erase(0, 8);
    return name;
  };
  if (const int32_t length = Utf8Length(optionsDB); length > owndb::ConnectionOptionsLength)
    return "Поле «" + String(kOptionsField) + "» длиннее " + IntToStr(owndb::ConnectionOptionsLength) +
           " символов (в нем " + IntToStr(length) + ").";
  TStringList* lines = New<TStringList>();
  ScopeExit freeLines([&] { lines->Free(); });
  // Split as the service's parameter list splits the text.
  lines->SetText(optionsDB);
  for (int32_t i = 0; i < lines->Count(); ++i) {
    const String line = lines->Strings(i);
    if (Trim(line).empty()) continue;
    const size_t eq = line.find('=');
    const String namePart = eq == String::npos ? String() : line.substr(0, eq);
    const String name = bare(namePart);
    String why;
    if (eq == String::npos)
      why = "нет знака «=» (строка вида имя=значение)";
    else if (Trim(namePart).empty())
      why = "не указано имя параметра перед знаком «=»";
    else if (among(name, kSent)) {
      if (line.size() - eq - 1 > 255) why = "значение длиннее 255 байт";
    } else if (among(bare(Trim(namePart)), kSent))
      why = "пробел в имени параметра «" + namePart + "»";
    else if (among(name, kRefused))
      why = "параметр «" + namePart + "» не поддерживается";
    else
      why = "неизвестный параметр «" + namePart + "»";
    if (why.empty()) continue;
    return "В поле «" + String(kOptionsField) + "» строка " + IntToStr(i + 1) + " " + QuotedLine(line) + ": " + why +
           ".\r\nДопустимы строки user_name=имя пользователя, password=пароль и sql_role_name=роль.";
  }
  return String();
}

namespace {

// Whether the code page WIN1251 has a place for the character (its upper half: Cyrillic letters,
// typographic signs; the lower half is ASCII).
bool InWin1251(char32_t c) {
  if (c < 0x80) return true;
  if (c >= 0x0410 && c <= 0x044F) return true;
  static const char32_t kUpper[] = {
      0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
      0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x2122, 0x0459,
      0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
      0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491,
      0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};
  return std::find(std::begin(kUpper), std::end(kUpper), c) != std::end(kUpper);
}

String CodePointText(char32_t c) {
  static const char digits[] = "0123456789ABCDEF";
  String hex;
  for (int shift = c > 0xFFFFF ? 20 : c > 0xFFFF ? 16 : 12; shift >= 0; shift -= 4) hex += digits[(c >> shift) & 0xF];
  return "U+" + hex;
}

}  // namespace

TOwnColumn OwnColumnOf(const TOwnColumns& columns, const String& table, const String& column) {
  if (const auto it = columns.find(table + "." + column); it != columns.end()) return it->second;
  static const struct {
    const char* Name;
    int32_t Length;
  } kBuilt[] = {
      {"PROJECTS.NAME", owndb::ProjectNameLength},       {"PROJECTS.BKFOLDER", owndb::ProjectFolderLength},
      {"PROJECTS.RSFOLDER", owndb::ProjectFolderLength}, {"PROJECTS.SERVERNAME", owndb::ServerNameLength},
      {"PROJECTS.RMFOLDER", owndb::ProjectFolderLength}, {"PROJECTS.OPTIONSDB", owndb::ConnectionOptionsLength},
      {"PROJECTS.ISREMOTE", 1},                          {"OPTIONS.PASS", owndb::PasswordLength},
      {"OPTIONS.EXTENSION", owndb::ExtensionsLength},
  };
  TOwnColumn built;
  built.CharacterSet = owndb::CharacterSet;
  for (const auto& b : kBuilt)
    if (table + "." + column == b.Name) built.Length = b.Length;
  return built;
}

int32_t OwnTextLength(const String& text, const TOwnColumn& column) {
  const String set = UpperCase(column.CharacterSet);
  return set == "NONE" || set == "OCTETS" ? static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX)) : Utf8Length(text);
}

String OwnTextProblem(const String& label, const String& text, const TOwnColumn& column) {
  const String field = "Поле «" + label + "»";
  // The program talks to its database in UTF-8: other bytes would reach it as a malformed string.
  if (!IsUtf8(text)) return field + " содержит байты не в кодировке UTF-8, такой текст база данных программы не хранит";
  const String set = UpperCase(column.CharacterSet);
  const bool bytes = set == "NONE" || set == "OCTETS";
  const int32_t length = OwnTextLength(text, column);
  if (column.Length > 0 && length > column.Length)
    return field + " длиннее " + IntToStr(column.Length) + (bytes ? " байт" : " символов") + " (в нем " + IntToStr(length) + ")";
  if (set != "WIN1251") return String();
  for (size_t i = 0; i < text.size();) {
    size_t n = 0;
    const char32_t c = Utf8CodePointAt(text, i, &n);
    if (!InWin1251(c)) {
      const String shown = c < 0x20 || (c >= 0x7F && c < 0xA0) ? String() : "«" + text.substr(i, n) + "» ";
      return field + ": символ " + shown + "(" + CodePointText(c) + ") не может храниться в базе данных программы (ее "
             "кодировка WIN1251)";
    }
    i += n;
  }
  return String();
}

String OwnDatabaseWriteFailure(const Exception& error) {
  // The engine's words are only read here, never shown.
  const String server = ServerErrorText(error);
  auto says = [&](const char* words) { return server.find(words) != String::npos; };
  if (says("string right truncation")) return "текст длиннее, чем может хранить поле базы данных программы";
  if (says("Cannot transliterate") || says("Malformed string"))
    return "текст содержит символы, которые база данных программы не может хранить";
  if (says("lock conflict") || says("deadlock") || says("update conflicts"))
    return "эту запись в то же время изменяет другая копия программы, повторите позже";
  if (says("read-only")) return "база данных программы открыта только для чтения";
  if (const auto* fib = dynamic_cast<const EFIBError*>(&error)) {
    constexpr int32_t kShutdownCodes[] = {335544721, 335544421, 335544856, 335544528,
                                          335544332, 335544324, 335544648, 335544741};
    if (std::find(std::begin(kShutdownCodes), std::end(kShutdownCodes), fib->IBErrorCode()) != std::end(kShutdownCodes))
      return "связь с базой данных программы потеряна";
    if (says("I/O error")) return "ошибка ввода-вывода в файле базы данных программы";
    if (dynamic_cast<const EFIBInterBaseError*>(&error))
      return "сервер БД отказался записать изменения (код ошибки " + IntToStr(fib->IBErrorCode()) + ")";
  }
  return "ошибка библиотеки доступа к базе данных программы";
}

String OwnDatabaseWriteMessage(const String& what, const Exception& error) {
  if (!dynamic_cast<const EDatabaseError*>(&error)) return error.Message();
  return what + ": " + OwnDatabaseWriteFailure(error) + ".";
}

namespace {

// Why a text that ends in a blank is not stored: what the program's earlier versions made of it.
constexpr const char* kBlankReadOff = "прежние версии программы читают текст без пробелов в конце";

// The texts of a project the user types, by column, with the labels of their fields.
const struct {
  const char* Column;
  const char* Label;
  bool Path;  // a folder or a path, which the program uses exactly as stored
} kProjectTexts[] = {
    {"NAME", "Наименование проекта", false},
    {"RSFOLDER", "Директория с БД", true},
    {"BKFOLDER", "Директория для архивных копий", true},
    {"SERVERNAME", "Сервер БД", false},
    {"RMFOLDER", "Путь до БД на сервере", true},
    {"OPTIONSDB", kOptionsField, false},
};

}  // namespace

void StoreProjectText(TField* field, const String& stored, const TOwnColumns& columns) {
  String label = field->FieldName();
  bool path = false;
  for (const auto& t : kProjectTexts)
    if (field->FieldName() == t.Column) {
      label = t.Label;
      path = t.Path;
    }
  // The field holds as many characters as the column (its Size), and the record as many bytes: anything
  // longer would be cut without a word, and the refusal at the post would then count only what was left
  // of it.
  const TOwnColumn column = OwnColumnOf(columns, "PROJECTS", field->FieldName());
  if (Utf8Length(stored) > field->Size() || (column.Length > 0 && OwnTextLength(stored, column) > column.Length)) {
    String problem = OwnTextProblem(label, stored, column);
    if (problem.empty()) problem = "Поле «" + label + "» длиннее, чем может хранить база данных программы";
    throw Exception(problem + ".\r\nИзменения проекта не сохранены.");
  }
  // This program reads its database exactly as stored, but its earlier versions read every text without
  // the blanks it ends in (the datasets' default): a copy of such a version over the same database, or
  // the user back on one, would work with the folder of the name without them (another folder, or none).
  // Nor does a blank at the end show on the screen. A row stored so elsewhere is refused at its runs
  // (ProjectPathsProblem).
  if (path && !stored.empty() && stored.back() == ' ')
    throw Exception("Поле «" + label + "» оканчивается пробелом: " + kBlankReadOff + " и работали бы с другой папкой (без "
                    "пробела в имени). Уберите пробел в конце пути; папку, имя которой оканчивается пробелом, "
                    "переименуйте.\r\nИзменения проекта не сохранены.");
  // The same for the connection options: to those versions, blanks that end their last line would end the
  // value of that line (a password ending in a blank) without them. Blanks on a line of their own at the
  // end say nothing.
  if (field->FieldName() == "OPTIONSDB" && !stored.empty() && stored.back() == ' ') {
    const size_t lineEnd = stored.find_last_of("\r\n");
    if (!Trim(lineEnd == String::npos ? stored : stored.substr(lineEnd + 1)).empty())
      throw Exception("Поле «" + label + "» оканчивается пробелом: " + kBlankReadOff + ", и значение последней строки "
                      "дошло бы до сервера без него. Уберите пробел в конце или перейдите после него на новую строку."
                      "\r\nИзменения проекта не сохранены.");
  }
  field->SetAsString(stored);
}

String ProjectRowProblem(TDataSet* projects, const TOwnColumns& columns) {
  for (const auto& t : kProjectTexts) {
    TField* field = projects->FindField(t.Column);
    if (!field || field->IsNull()) continue;
    if (const String problem = OwnTextProblem(t.Label, field->AsString(), OwnColumnOf(columns, "PROJECTS", t.Column));
        !problem.empty())
      return problem + ".";
  }
  TField* options = projects->FindField("OPTIONSDB");
  return options && !options->IsNull() ? ConnectionOptionsProblem(options->AsString()) : String();
}

void TdmMain::qProjectsBeforePost(TDataSet* DataSet) {
  if (const String problem = ProjectRowProblem(DataSet, FOwnColumns); !problem.empty())
    throw Exception(problem + "\r\nИзменения проекта не сохранены.");
}

void TdmMain::qProjectsAfterPost(TDataSet*) {
  // A backup being recorded (inserted, not yet posted) is read again once it is posted.
  if (!qBackups->Active() || qBackups->State() != dsBrowse) return;
  qBackups->ReopenKeepingPosition("ID");
}

namespace {

// A name whose blanks at its end are no-break spaces: a message box wraps its lines at blanks, and would
// break the line at the very blank the message is about, leaving the name on the screen without it.
String WithUnbrokenEnd(const String& shown) {
  size_t end = shown.size();
  while (end > 0 && shown[end - 1] == ' ') --end;
  String out = shown.substr(0, end);
  for (size_t i = end; i < shown.size(); ++i) out += "\u00A0";
  return out;
}

}  // namespace

String ProjectPathsProblem(const TProjectSettings& project) {
  // As the runs use them: a folder of this computer in its one spelling of names, a path on the server
  // as typed.
  const struct {
    const char* Column;
    String Path;
    String Shown;
  } paths[] = {
      {"RSFOLDER", project.RsFolder, NameText(project.RsFolder)},
      {"BKFOLDER", project.BkFolder, NameText(project.BkFolder)},
      {"RMFOLDER", project.IsRemote ? project.RmFolder : String(), ServerPathText(project.RmFolder)},
  };
  for (const auto& p : paths) {
    if (p.Path.empty() || p.Path.back() != ' ') continue;
    String label = p.Column;
    for (const auto& t : kProjectTexts)
      if (label == t.Column) label = t.Label;
    return "Поле «" + label + "» проекта «" + project.Name + "» оканчивается пробелом: «" + WithUnbrokenEnd(p.Shown) + "». Такой путь "
           "программа не использует: " + kBlankReadOff + " и работали бы с другой папкой (без пробела в имени). "
           "Уберите пробел в конце пути на странице «Проекты»; папку, имя которой оканчивается пробелом, "
           "переименуйте. Ничего не сделано.";
  }
  return String();
}

String CheckDatabaseFolder(const TProjectSettings& project) {
  if (project.RsFolder.empty() || !DirectoryExists(project.RsFolder)) return "Не найдена директория с БД!";
  return String();
}

String EnginePathOf(const TProjectSettings& project, const String& fileName) {
  return JoinPath(project.IsRemote ? project.RmFolder : project.RsFolder, fileName);
}

String ServerPlaceText(const TProjectSettings& project, const String& fileName) {
  if (!project.IsRemote) return String();
  return "Сервер БД «" + ServerPathText(project.ServerName) + "», БД на сервере «" +
         ServerPathText(EnginePathOf(project, fileName)) + "»";
}

String EnginePathText(const TProjectSettings& project, const String& enginePath) {
  return project.IsRemote ? ServerPathText(enginePath) : NameText(enginePath);
}

void ConnectServiceTo(TpZAZControlAndQueryService* service, const TProjectSettings& project) {
  service->SetActive(false);
  // A server that reads a cut backup file by its name asks for the next volume on descriptors that are its
  // own files and sockets, and then refuses attaches for a while; and a backup file's name need not be one
  // the server takes. So the server reads by its name only a backup file checked whole (its records reach
  // the backup's end record), under a UTF-8 name, unchanged from the check to the restore's end; any other
  // file the restore sends to the service itself, 64 KB a round trip.
  if (auto* restore = dynamic_cast<TpZAZRestoreService*>(service)) {
    restore->SetSendBackupFile(true);
    restore->SetNameWholeBackupFile(true);
  }
  service->Params()->SetText(project.OptionsDB);
  if (project.IsRemote) {
    service->SetServerName(project.ServerName);
    service->SetProtocol(TCP);
  } else {
    service->SetServerName(String());
    service->SetProtocol(Local);
  }
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TdmMain)

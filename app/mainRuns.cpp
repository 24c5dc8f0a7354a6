// The runs over the service manager: backup, restore, validation and repair, and the deletion of a backup.
//
// A run reads what it works on when it starts: the project's settings and the names of the files to
// handle. The window handles its messages while the run goes on, so the user may select another project
// or backup meanwhile (which rebuilds the file list); the run goes on with what it started with, and
// records its backup under the project it backed up.
//
// Every call into the database engine runs on a thread of its own (RunAlive), the services included: a
// validation says nothing until it ends, a restore nothing while it builds its indexes, and a server that
// cannot be reached keeps a connection waiting; the window repaints meanwhile.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <exception>

#include "app/dmMain.h"
#include "app/mainPaths.h"
#include "datasets/pZAZDataSet.h"
#include "db/DB.h"
#include "dbaccess/FIBDatabase.h"
#include "dbaccess/FIBErrors.h"
#include "dbaccess/ZAZQuery.h"
#include "dbaccess/pZAZDatabase.h"
#include "dbaccess/pZAZServices.h"
#include "memdata/dxmdaset.h"
#include "rtl/DateTime.h"
#include "rtl/Files.h"
#include "rtl/ScopeExit.h"
#include "rtl/StringLists.h"
#include "rtl/SysUtils.h"

// Marks a run as going on for its lifetime and tells the window both ways; a run asked for meanwhile
// (the window handles its messages during a run) is refused.
class TdmMain::TRunScope {
public:
  explicit TRunScope(TdmMain& module) : FModule(module), FStarted(!module.FRunning) {
    if (!FStarted) return;
    FModule.FRunning = true;
    if (FModule.FWindow) FModule.FWindow->RunStateChanged(true);
  }
  ~TRunScope() {
    if (!FStarted) return;
    try {
      FModule.FReport.Flush();
    } catch (...) {
      // the lines that could not be handed over are lost with the failure that ends the run
    }
    FModule.FRunning = false;
    if (FModule.FWindow) FModule.FWindow->RunStateChanged(false);
  }
  TRunScope(const TRunScope&) = delete;
  TRunScope& operator=(const TRunScope&) = delete;
  bool Started() const { return FStarted; }

private:
  TdmMain& FModule;
  bool FStarted;
};

namespace {

// The server's answer when a validation or a repair found errors: "Summary of validation errors" with
// the counts.
constexpr int32_t kValidationErrorsFound = 335740952;

// The services stay detached between runs: a run leaves nothing attached to a server.
template <class TService>
struct TDetachAtEnd {
  TService* Service;
  ~TDetachAtEnd() {
    try {
      Service->SetActive(false);
    } catch (...) {
      // a failed detach leaves nothing to clean up
    }
  }
};

// The project's user name, password and role lines of OPTIONSDB for a database connection.
void CopyConnectionParams(const String& optionsDB, TStrings* params) {
  TStringList* lines = New<TStringList>();
  ScopeExit freeLines([&] { lines->Free(); });
  lines->SetText(optionsDB);
  for (int32_t i = 0; i < lines->Count(); ++i) {
    String line = lines->Strings(i);
    const size_t eq = line.find('=');
    if (eq == String::npos) continue;
    String name = LowerCase(Trim(line.substr(0, eq)));
    if (name.rfind("isc_spb_", 0) == 0) name.erase(0, 8);
    if (name == "user_name" || name == "password" || name == "sql_role_name") params->Add(name + "=" + line.substr(eq + 1));
  }
}

}  // namespace

// ---- keeping the window alive while the engine works ------------------------------------------------

void TdmMain::DeliverLine(const String& line) {
  if (std::this_thread::get_id() == FThread) {
    FReport.Add(line);
    return;
  }
  std::lock_guard<std::mutex> lock(FWorkerLines->Lock);
  FWorkerLines->Lines.push_back(line);
}

void TdmMain::RunAlive(const std::function<void()>& work) {
  TWorkerLines& queue = *FWorkerLines;
  std::exception_ptr failure;
  bool done = false;  // under queue.Lock
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(queue.Lock);
    done = true;
    queue.Done.notify_all();
  });
  // The work uses this frame: whatever ends the waiting here, the thread is waited for.
  ScopeExit join([&] { worker.join(); });
  const auto interval = std::chrono::milliseconds(TReport::ThrottleInterval);
  for (;;) {
    std::vector<String> lines;
    bool finished = false;
    {
      std::unique_lock<std::mutex> lock(queue.Lock);
      queue.Done.wait_for(lock, interval, [&] { return done; });
      lines.swap(queue.Lines);
      finished = done;
    }
    for (const String& line : lines) FReport.Add(line);
    if (finished) break;
    // The window repaints and handles its messages also while no line comes.
    FReport.Flush();
  }
  join.Dismiss();
  worker.join();
  if (failure) std::rethrow_exception(failure);
}

// ---- checks before a run --------------------------------------------------------------------------------

String TdmMain::CheckEnginePaths(const TProjectSettings& project, const std::vector<String>& files) const {
  String tooLong;
  const String& folder = project.IsRemote ? project.RmFolder : project.RsFolder;
  if (folder.empty()) return String();  // each file fails on its own (no folder to join)
  for (const String& file : files) {
    const String path = EnginePathOf(project, file);
    if (path.size() > EnginePathLimit) tooLong += "\r\n" + path;
  }
  if (tooLong.empty()) return String();
  return "Путь до БД длиннее 255 байт: такую БД сервер резервирует, но восстановить ее копию не сможет. "
         "Переименуйте файл или директорию:" +
         tooLong;
}

int32_t OtherConnections(const TProjectSettings& project, const String& enginePath) {
  TFIBDatabase* db = New<TFIBDatabase>(nullptr);
  TFIBTransaction* tr = New<TFIBTransaction>(nullptr);
  TFIBQuery* q = New<TFIBQuery>(nullptr);
  ScopeExit freeAll([&] {
    q->Free();
    tr->Free();
    db->Free();
  });
  db->SetDBName(project.IsRemote ? project.ServerName + ":" + enginePath : enginePath);
  CopyConnectionParams(project.OptionsDB, db->DBParams());
  tr->SetDefaultDatabase(db);
  db->Open();
  ScopeExit close([&] {
    try {
      if (tr->InTransaction()) tr->Rollback();
      db->Close();
    } catch (const Exception&) {
      // the answer is known; a failed detach changes nothing
    }
  });
  tr->StartTransaction();
  q->SetDatabase(db);
  q->SetTransaction(tr);
  q->SQL()->SetText(
      "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0");
  q->ExecQuery();
  const int32_t others = q->Fields(0)->GetAsInteger();
  q->CloseCursor();
  return others;
}

// ---- backup -----------------------------------------------------------------------------------------------

void TdmMain::BackupDatabases(intptr_t tag) {
  TRunScope run(*this);
  if (!run.Started()) return;
  IMainWindow* window = FWindow;
  auto message = [&](const String& text) {
    if (window) window->ShowMessageText(text);
  };
  if (window) window->ShowPage(mpReport);
  const TDateTime moment = Now();
  const TProjectSettings project = ReadProjectSettings(qProjects);
  String root;
  if (project.IsRemote) {
    if (project.BkFolder.empty()) {
      message("При работе с сетевой БД необходимо указывать директорию для архивных копий!");
      return;
    }
    root = project.BkFolder;
  } else {
    root = BackupRootOf(project);
  }
  if (const String refusal = CheckRunProtocol(project); !refusal.empty()) {
    message(refusal);
    return;
  }
  if (!DirectoryExists(root)) {
    message("Не найден путь до резервных копий БД!");
    return;
  }
  if (const String refusal = CheckDatabaseFolder(project); !refusal.empty()) {
    message(refusal);
    return;
  }
  const std::vector<String> files = ListedFiles(tag == 0);
  if (files.empty()) {
    message(tag == 0 ? RunTexts(rkBackup).NothingAll : RunTexts(rkBackup).NothingMarked);
    return;
  }
  if (const String refusal = CheckEnginePaths(project, files); !refusal.empty()) {
    message(refusal);
    return;
  }
  const String folder = BackupFolderOf(root, moment);
  if (!CreateDir(folder)) {
    message("Не удается создать файлы резервных копий БД!");
    return;
  }

  TRunProtocol protocol(FReport, rkBackup);
  protocol.Begin();
  TDetachAtEnd<TpZAZBackupService> detach{BackupService};
  std::vector<String> backedUp;
  std::vector<String> written;  // what the failed backups left
  for (const String& file : files) {
    const String target = JoinPath(folder, file + ".gbk");
    try {
      if (const String problem = RegularFileProblem(JoinPath(project.RsFolder, file)); !problem.empty())
        throw Exception(problem);
      const String database = EnginePathOf(project, file);
      RunAlive([&] {
        ConnectServiceTo(BackupService, project);
        BackupService->SetDatabaseName(database);
        BackupService->BackupFile()->Clear();
        BackupService->BackupFile()->Add(target);
        BackupService->SetActive(true);
        BackupService->ServiceStart();
      });
      FReport.Add(String());
      backedUp.push_back(file);
    } catch (const Exception& e) {
      protocol.Error(file, e);
      // What a failed backup wrote is no backup: renamed out of the "*.gbk" the restore page lists.
      if (FileExists(target)) {
        if (RenameFile(target, target + ".failed"))
          written.push_back(target + ".failed");
        else
          written.push_back(target);
      }
    }
    FReport.Flush();
  }
  if (window) window->ShowPage(mpReport);
  if (!backedUp.empty()) {
    // The row first: a backup the program cannot list is no success.
    try {
      qBackups->Insert();
      qBackups->FieldByName("BKDATE")->SetAsDateTime(moment);
      qBackups->FieldByName("IDPROJECT")->SetAsInteger(project.ID);
      qBackups->Post();
      Transaction->CommitRetaining();
    } catch (const Exception& e) {
      if (qBackups->State() == dsInsert) qBackups->Cancel();
      FReport.Add("Произошла ошибка : резервная копия не записана в базу данных программы : " + ErrorText(e));
      FReport.Add("Файлы резервной копии остались в директории " + folder);
      for (const String& file : backedUp) protocol.NotDone(file);
    }
  } else {
    // Nothing was backed up: no row claims a usable backup, and what the failed backups wrote goes with
    // the dated folder.
    for (const String& file : written) ::unlink(file.c_str());
    RemoveDir(folder);
  }
  protocol.Result();
  protocol.End();
  if (window) window->Beep();
}

// ---- restore ----------------------------------------------------------------------------------------------

void TdmMain::RestoreDatabases() {
  TRunScope run(*this);
  if (!run.Started()) return;
  IMainWindow* window = FWindow;
  auto message = [&](const String& text) {
    if (window) window->ShowMessageText(text);
  };
  if (window) window->ShowPage(mpReport);
  const TProjectSettings project = ReadProjectSettings(qBackups, "ID1");
  const String root = BackupRootOf(project);
  if (!DirectoryExists(root)) {
    message("Не найден путь до резервных копий БД!");
    return;
  }
  if (const String refusal = CheckRunProtocol(project); !refusal.empty()) {
    message(refusal);
    return;
  }
  if (const String refusal = CheckDatabaseFolder(project); !refusal.empty()) {
    message(refusal);
    return;
  }
  const std::vector<String> files = ListedFiles(false);
  if (files.empty()) {
    message(RunTexts(rkRestore).NothingMarked);
    return;
  }
  const TDateTime moment = qBackups->FieldByName("BKDATE")->AsDateTime();

  TRunProtocol protocol(FReport, rkRestore);
  protocol.Begin();
  TDetachAtEnd<TpZAZRestoreService> detach{RestoreService};
  const String folder = BackupFolderOf(root, moment);
  for (const String& file : files) {
    const String name = DatabaseNameOfBackup(file);
    String database, sideCopy, work;
    bool existed = false;
    try {
      if (name.empty()) throw Exception("Имя файла " + file + " не называет БД");
      database = JoinPath(project.RsFolder, name);
      struct stat st {};
      existed = ::lstat(database.c_str(), &st) == 0;
      if (existed) {
        if (const String problem = RegularFileProblem(database); !problem.empty()) throw Exception(problem);
        if (!MakeSideCopy(database)) {
          protocol.Failed(name);
          continue;
        }
        sideCopy = database + "~";
        FReport.Add("Создана копия файла : " + sideCopy);
      } else {
        FReport.Add("Файл БД не найден, он будет создан : " + database);
      }
      const String backupFile = JoinPath(folder, file);
      FReport.Add("Файл архива : " + backupFile);
      FReport.Add("Файл БД : " + database);
      FReport.Add(String());
      // The backup is restored into a new file beside the database, which takes the database's place
      // only once the restore succeeded: a failed restore never touches the database.
      work = RestoreWorkFile(database);
      ::unlink(work.c_str());  // left by a restore that was cut off
      const String engineWork = RestoreWorkFile(EnginePathOf(project, name));
      TReplaceResult replaced = rrFailed;
      String replaceError;
      int32_t others = 0;
      RunAlive([&] {
        ConnectServiceTo(RestoreService, project);
        RestoreService->DatabaseName()->Clear();
        RestoreService->DatabaseName()->Add(engineWork);
        RestoreService->BackupFile()->Clear();
        RestoreService->BackupFile()->Add(backupFile);
        RestoreService->SetActive(true);
        RestoreService->ServiceStart();
        RestoreService->SetActive(false);
        // A server elsewhere holds its files where no lock of this computer reaches: it is asked.
        if (existed && project.IsRemote) others = OtherConnections(project, EnginePathOf(project, name));
        if (others == 0) replaced = ReplaceDatabaseFile(work, database, replaceError);
      });
      if (others > 0 || replaced == rrInUse)
        throw Exception("БД открыта другим подключением, файл БД не заменен");
      if (replaced != rrReplaced) throw Exception(replaceError);
      work.clear();
      FReport.Add(String());
    } catch (const Exception& e) {
      protocol.Error(name.empty() ? file : name, e);
      if (!work.empty()) ::unlink(work.c_str());
      if (!database.empty()) FReport.Add((existed ? "Файл БД не изменен : " : "Файл БД не создан : ") + database);
      if (!sideCopy.empty())
        FReport.Add("Копия файла до восстановления сохранена : " + sideCopy + " (переименовав ее в " +
                    ExtractFileName(database) + ", можно вернуть БД к состоянию до восстановления)");
      FReport.Add(String());
    }
    FReport.Flush();
  }
  if (window) window->ShowPage(mpReport);
  protocol.Result();
  protocol.End();
  if (window) window->Beep();
}

// ---- deleting a backup ----------------------------------------------------------------------------------

bool TdmMain::DeleteBackup() {
  if (FRunning || !qBackups->Active() || qBackups->IsEmpty()) return false;
  const String question = "Удалить резервную копию БД от " + qBackups->FieldByName("BKDATE")->AsString() + "?";
  if (!FWindow || !FWindow->ConfirmYesNo(question)) return false;
  const String folder = CurrentBackupFolder();
  String message;
  if (!DeleteFolderTree(folder, message) && FWindow) FWindow->ShowMessageText(message);
  // The row goes only with its folder: a backup that could not be deleted stays listed.
  struct stat st {};
  if (::lstat(folder.c_str(), &st) == 0) return false;
  qBackups->Delete();
  Transaction->CommitRetaining();
  return true;
}

// ---- validation and repair ----------------------------------------------------------------------------

void TdmMain::ValidateDatabases(intptr_t tag) {
  TRunScope run(*this);
  if (!run.Started()) return;
  IMainWindow* window = FWindow;
  auto message = [&](const String& text) {
    if (window) window->ShowMessageText(text);
  };
  const bool repair = tag >= 2;
  const TRunKind kind = repair ? rkRepair : rkValidation;
  if (window) window->ShowPage(mpReport);
  const TProjectSettings project = ReadProjectSettings(qProjects);
  if (const String refusal = CheckRunProtocol(project); !refusal.empty()) {
    message(refusal);
    return;
  }
  if (const String refusal = CheckDatabaseFolder(project); !refusal.empty()) {
    message(refusal);
    return;
  }
  const std::vector<String> files = ListedFiles(tag == 0);
  if (files.empty()) {
    message(tag == 0 ? RunTexts(kind).NothingAll : RunTexts(kind).NothingMarked);
    return;
  }

  TRunProtocol protocol(FReport, kind);
  protocol.Begin();
  TDetachAtEnd<TpZAZValidationService> detach{ValidationService};
  for (const String& file : files) {
    try {
      // Only a path that leads to a regular file goes to the engine.
      if (!RegularFileProblem(JoinPath(project.RsFolder, file)).empty()) {
        protocol.Failed(file);
        continue;
      }
      const String database = EnginePathOf(project, file);
      FReport.Add("Будет обрбатываться " + database);
      bool errorsFound = false;
      String findings;
      bool opens = false;
      String openError;
      RunAlive([&] {
        ConnectServiceTo(ValidationService, project);
        ValidationService->SetDatabaseName(database);
        ValidationService->SetOptions(repair ? TValidateOptions{MendDB, ValidateFull} : TValidateOptions{ValidateDB, ValidateFull});
        ValidationService->SetActive(true);
        try {
          ValidationService->ServiceStart();
          while (!ValidationService->Eof()) DeliverLine(ValidationService->FetchNextLine());
        } catch (const EFIBError& e) {
          // The server tells the errors it found as the failure of the run.
          if (e.IBErrorCode() != kValidationErrorsFound) throw;
          errorsFound = true;
          findings = ErrorText(e);
        }
        if (!repair) return;
        try {
          OtherConnections(project, database);
          opens = true;
        } catch (const Exception& e) {
          openError = ErrorText(e);
        }
      });
      // The verdict on the file; a clean validation has none (the service's output ended with its empty
      // line).
      if (errorsFound) FReport.Add("Найдены ошибки : " + findings);
      if (!repair) {
        if (errorsFound) protocol.Damaged(file);
      } else {
        if (!errorsFound) FReport.Add("Ошибок не найдено.");
        if (opens) {
          FReport.Add("После исправления БД открывается.");
          if (errorsFound) protocol.Damaged(file);
        } else {
          FReport.Add("После исправления БД не открывается : " + openError);
          protocol.NotDone(file);
        }
      }
      if (errorsFound || repair) FReport.Add(String());
    } catch (const Exception& e) {
      protocol.Error(file, e);
    }
    FReport.Flush();
  }
  if (window) window->ShowPage(mpReport);
  protocol.Result();
  protocol.End();
  if (window) window->Beep();
}

// ---- the services' output ---------------------------------------------------------------------------------

void TdmMain::BackupServiceTextNotify(TObject*, const String& Text) { DeliverLine(Text); }
void TdmMain::RestoreServiceTextNotify(TObject*, const String& Text) { DeliverLine(Text); }
void TdmMain::ValidationServiceTextNotify(TObject*, const String& Text) { DeliverLine(Text); }

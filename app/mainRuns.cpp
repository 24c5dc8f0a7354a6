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
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <set>
#include <string>
#include <utility>

#include "app/backupLock.h"
#include "app/dmMain.h"
#include "app/fileNames.h"
#include "app/madeFiles.h"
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
    FModule.FSessionEndSaid = false;
    if (FModule.FWindow) FModule.FWindow->RunStateChanged(true);
  }
  ~TRunScope() {
    if (!FStarted) return;
    try {
      FModule.FReport.Flush();
    } catch (...) {
      // the lines that could not be handed over are lost with the failure that ends the run
    }
    // What went wrong with the record of the files the program makes, once.
    try {
      if (const String trouble = TakeMadeFilesTrouble(); !trouble.empty()) {
        FModule.FReport.Add(trouble);
        FModule.FReport.Flush();
      }
    } catch (...) {
      // said at the next run's end or start
    }
    // A run the session's end stopped: the window closes right after it, and its report with it. One it
    // stopped at its question, before its work, wrote nothing to keep.
    if (!FModule.FSessionEndBeforeWork && (FModule.FSessionEndSaid || SessionEndSignal() != 0))
      FModule.KeepReportOfStoppedRun();
    FModule.FSessionEndBeforeWork = false;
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

// The services stay detached between runs: a run leaves nothing attached to a server. The detach waits
// for the server's answer, so the run makes it as it makes its other work, on a thread of its own while
// the window repaints (Detach, at the run's end); a run left early detaches at the end of its scope.
template <class TService>
struct TDetachAtEnd {
  TdmMain& Module;
  TService* Service;
  void Detach() {
    try {
      Module.RunAlive([this] { Service->SetActive(false); });
    } catch (...) {
      // a failed detach leaves nothing to clean up
    }
  }
  ~TDetachAtEnd() {
    try {
      Service->SetActive(false);  // nothing to do once detached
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

// A connection to a database the way the project's runs reach it (the project's server, or the embedded
// engine), with the project's user name, password and role, in a transaction of its own; closed with
// the object.
class TProjectConnection {
public:
  TProjectConnection(const TProjectSettings& project, const String& enginePath)
      : FDatabase(New<TFIBDatabase>(nullptr)), FTransaction(New<TFIBTransaction>(nullptr)), FQuery(New<TFIBQuery>(nullptr)) {
    try {
      FDatabase->SetDBName(project.IsRemote ? project.ServerName + ":" + enginePath : enginePath);
      CopyConnectionParams(project.OptionsDB, FDatabase->DBParams());
      FTransaction->SetDefaultDatabase(FDatabase);
      FDatabase->Open();
      FTransaction->StartTransaction();
      FQuery->SetDatabase(FDatabase);
      FQuery->SetTransaction(FTransaction);
    } catch (...) {
      Close();
      throw;
    }
  }
  ~TProjectConnection() { Close(); }
  TProjectConnection(const TProjectConnection&) = delete;
  TProjectConnection& operator=(const TProjectConnection&) = delete;

  // The integer in the first column of a query's first row.
  int32_t Value(const String& sql) {
    FQuery->SQL()->SetText(sql);
    FQuery->ExecQuery();
    const int32_t value = FQuery->Fields(0)->GetAsInteger();
    FQuery->CloseCursor();
    return value;
  }

private:
  void Close() {
    if (!FDatabase) return;
    try {
      if (FTransaction->InTransaction()) FTransaction->Rollback();
      FDatabase->Close();
    } catch (const Exception&) {
      // the answer is known; a failed detach changes nothing
    }
    FQuery->Free();
    FTransaction->Free();
    FDatabase->Free();
    FDatabase = nullptr;
  }

  TFIBDatabase* FDatabase;
  TFIBTransaction* FTransaction;
  TFIBQuery* FQuery;
};

std::atomic<int> gSessionEndSignal{0};

String SignalName(int signal) {
  switch (signal) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGHUP:
      return "SIGHUP";
    case SessionEndDisplayLost:
      return "потеряно соединение с дисплеем X11";
    default:
      return "сигнал " + IntToStr(static_cast<int64_t>(signal));
  }
}

}  // namespace

void RequestSessionEnd(int signal) { gSessionEndSignal.store(signal); }
int SessionEndSignal() { return gSessionEndSignal.load(); }

// ---- the session's request to end the program during a run ----------------------------------------

void TdmMain::AnnounceSessionEnd() {
  const int signal = SessionEndSignal();
  if (signal == 0 || FSessionEndSaid) return;
  FSessionEndSaid = true;
  FReport.Add("Получен запрос на завершение программы (" + SignalName(signal) +
              "): программа будет закрыта, как только закончится работа с текущим файлом БД.");
  FReport.Flush();
}

bool TdmMain::StopsForSessionEnd(TRunProtocol& protocol, const std::vector<String>& names, size_t next) {
  if (SessionEndSignal() == 0 || next >= names.size()) return false;
  AnnounceSessionEnd();
  FReport.Add("Работа остановлена из-за завершения программы, остальные файлы не обработаны.");
  FReport.Add(String());
  for (size_t i = next; i < names.size(); ++i) protocol.NotDone(names[i]);
  return true;
}

// ---- what a stopped run leaves for the next start ------------------------------------------------------

namespace {

// The list of the reports kept for the next start, one path a line, in the folder of the kept reports.
constexpr const char* kKeptReportsList = "kept-reports";
// More than any list of kept reports needs: a longer file is not read.
constexpr off_t kKeptReportsListLimit = 64 * 1024;

bool IsBackupStamp(const String& name) {
  // "dd-mm-yyyy-hh-nn-ss"
  if (name.size() != 19) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const bool dash = i == 2 || i == 5 || i == 10 || i == 13 || i == 16;
    if (dash ? name[i] != '-' : (name[i] < '0' || name[i] > '9')) return false;
  }
  return true;
}

bool EndsWith(const String& name, const String& end) {
  return name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
}

// Whether a dated folder holds backup files ("*.gbk"); the backup files it holds that were never
// complete (their temporary name) are added to partial, unless the process that writes them still runs.
bool HoldsBackupFiles(const String& folder, const std::vector<TMadeFile>& record, std::vector<String>& partial) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return false;
  // A run that goes on holds its folder (whoever made it, however quiet it is): its files are written.
  const bool written = BackupFolderWritten(folder);
  bool found = false;
  std::vector<String> unfinished;
  while (dirent* e = ::readdir(dir)) {
    const String name = e->d_name;
    const bool backup = EndsWith(name, ".gbk");
    if (!backup && !EndsWith(name, PartialBackupFile(".gbk"))) continue;
    const String path = JoinPath(folder, name);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (backup) {
      found = true;
    } else if (!written) {
      const TMadeFile* entry = FindMadeFileOf(record, path);
      if (!entry || !MakerAlive(entry->Maker)) unfinished.push_back(path);
    }
  }
  ::closedir(dir);
  std::sort(unfinished.begin(), unfinished.end());
  partial.insert(partial.end(), unfinished.begin(), unfinished.end());
  return found;
}

// Whether a backup file left under its temporary name is one the server wrote in the folder above a dated
// folder whose path is not UTF-8 (a name of the second names' form there), not in a dated folder.
bool IsEnginePartialBackup(const String& path) {
  const String name = ExtractFileName(path);
  return IsEngineNameForm(name) && EndsWith(name, PartialBackupFile(".gbk"));
}

// The backup files that runs of the program which are over left under a name of the second names' form in
// folder, the folder above a backup root whose path is not UTF-8, where the server wrote them: only what
// the record holds as such a backup of a maker that is gone (and whose process id, in the name, runs no
// copy of this boot). Any other file there is a user's and is never named.
void EnginePartialBackupsLeft(const String& folder, const std::vector<TMadeFile>& record, std::vector<String>& partial) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  std::vector<String> left;
  const TMakerStamp self = ThisProcessStamp();
  while (dirent* e = ::readdir(dir)) {
    const String path = JoinPath(folder, e->d_name);
    if (!IsEnginePartialBackup(path)) continue;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const TMadeFile* entry = FindMadeFileOf(record, path);
    if (!entry || entry->Kind != mfPartialBackup || MakerAlive(entry->Maker)) continue;
    const pid_t pid = EngineNamePid(e->d_name);
    if (entry->Maker.Boot == self.Boot && MakerOfThisNamespace(entry->Maker) && (pid == ::getpid() || ProcessRuns(pid)))
      continue;
    left.push_back(path);
  }
  ::closedir(dir);
  std::sort(left.begin(), left.end());
  partial.insert(partial.end(), left.begin(), left.end());
}

}  // namespace

String KeptReportFolder(const String& dataFolder) {
  String base = GetEnvironmentVariable("XDG_STATE_HOME");
  if (base.empty() || base[0] != '/') {
    const String home = GetEnvironmentVariable("HOME");
    if (home.empty() || home[0] != '/') return dataFolder;
    base = IncludeTrailingPathDelimiter(home) + ".local/state";
  }
  return IncludeTrailingPathDelimiter(base) + "vorn";
}

void TdmMain::KeepReportOfStoppedRun() {
  TStrings* lines = FReport.Lines();
  if (!lines) return;
  String folder = KeptReportFolder(FDataFolder);
  if (!DirectoryExists(folder)) {
    if (!ForceDirectories(folder)) folder = FDataFolder;
    else ::chmod(folder.c_str(), 0700);  // the user's own reports
  }
  if (folder.empty()) return;
  // Named by the moment, as the save command names a report; a second stop in the same second gets a number.
  const String stamp = "Отчет-" + BackupStamp(Now());
  String path = JoinPath(folder, stamp + ".txt");
  for (int n = 2; FileExists(path) && n < 100; ++n) path = JoinPath(folder, stamp + "-" + IntToStr(static_cast<int64_t>(n)) + ".txt");
  try {
    SaveReportToFile(lines, path);
  } catch (const Exception& e) {
    std::fprintf(stderr, "Vorn: отчет прерванной работы не сохранен: %s\n", e.Message().c_str());
    return;
  }
  const String list = JoinPath(folder, kKeptReportsList);
  const int fd = ::open(list.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const String entry = path + "\n";
  [[maybe_unused]] const ssize_t written = ::write(fd, entry.data(), entry.size());
  ::close(fd);
}

void TdmMain::TellOfKeptReports() {
  std::vector<String> kept;
  for (const String& folder : {KeptReportFolder(FDataFolder), FDataFolder}) {
    if (folder.empty()) continue;
    const String list = JoinPath(folder, kKeptReportsList);
    const int fd = ::open(list.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) continue;
    struct stat st {};
    String text;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size <= kKeptReportsListLimit) {
      text.resize(static_cast<size_t>(st.st_size));
      size_t got = 0;
      while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
      }
      text.resize(got);
    }
    ::close(fd);
    ::unlink(list.c_str());  // said once
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == String::npos) end = text.size();
      const String path = text.substr(start, end - start);
      if (!path.empty() && FileExists(path) &&
          std::find(kept.begin(), kept.end(), path) == kept.end())
        kept.push_back(path);
      start = end + 1;
    }
  }
  if (kept.empty()) return;
  const String text = "Работа программы была прервана ее завершением (сигнал или потеря дисплея), отчет о ней сохранен в файле:";
  FReport.Add(text + BoundedLines(NameTexts(kept), SIZE_MAX));
  FReport.Flush();
  if (FWindow) FWindow->ShowMessageText(text + BoundedLines(NameTexts(kept), MessageListShown));
}

std::vector<String> TdmMain::UnrecordedBackupFolders() {
  std::vector<String> partial;
  return UnrecordedBackupFolders(partial);
}

std::vector<String> TdmMain::UnrecordedBackupFolders(std::vector<String>& partial) {
  partial.clear();
  std::vector<String> roots{FallbackBackupRoot()};
  std::set<std::pair<dev_t, ino_t>> recorded;
  try {
    TFIBQuery* q = New<TFIBQuery>(nullptr);
    ScopeExit freeQuery([&] { q->Free(); });
    q->SetDatabase(Database);
    q->SetTransaction(Transaction);
    q->SQL()->SetText("SELECT DISTINCT BKFOLDER FROM PROJECTS WHERE BKFOLDER IS NOT NULL");
    q->ExecQuery();
    while (!q->Eof()) {
      roots.push_back(FolderOfFieldText(q->Fields(0)->GetAsString()));
      q->FetchNext();
    }
    q->CloseCursor();
    // Each row's folder by the rule the restore page finds it with; a deleted project's rows fall back.
    q->SQL()->SetText("SELECT B.BKDATE, P.BKFOLDER FROM BACKUPS B LEFT JOIN PROJECTS P ON P.ID = B.IDPROJECT");
    q->ExecQuery();
    while (!q->Eof()) {
      TProjectSettings project;
      if (!q->Fields(1)->GetIsNull()) project.BkFolder = FolderOfFieldText(q->Fields(1)->GetAsString());
      const String folder = BackupFolderOf(BackupRootOf(project), q->Fields(0)->GetAsDateTime());
      struct stat st {};
      if (::stat(folder.c_str(), &st) == 0) recorded.emplace(st.st_dev, st.st_ino);
      q->FetchNext();
    }
    q->CloseCursor();
  } catch (const Exception&) {
    return {};  // nothing to tell what could not be read
  }
  std::vector<String> found;
  std::set<std::pair<dev_t, ino_t>> seen;
  const std::vector<TMadeFile> record = ReadMadeFiles();
  for (const String& root : roots) {
    if (root.empty()) continue;
    DIR* dir = ::opendir(root.c_str());
    if (!dir) continue;
    std::vector<String> names;
    while (dirent* e = ::readdir(dir))
      if (IsBackupStamp(e->d_name)) names.push_back(e->d_name);
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    for (const String& name : names) {
      const String folder = JoinPath(root, name);
      struct stat st {};
      if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
      const std::pair<dev_t, ino_t> id(st.st_dev, st.st_ino);
      if (!seen.insert(id).second) continue;
      if (HoldsBackupFiles(folder, record, partial) && !recorded.count(id)) found.push_back(folder);
    }
  }
  // Into a root whose path is not UTF-8 the server wrote under a name of the folder above it that is
  // (EngineFolderOf): what a run cut off left there is named with the rest.
  std::set<std::pair<dev_t, ino_t>> above;
  for (const String& root : roots) {
    if (root.empty() || IsUtf8(root)) continue;
    const String folder = EngineFolderOf(root);
    struct stat st {};
    if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || !above.emplace(st.st_dev, st.st_ino).second) continue;
    EnginePartialBackupsLeft(folder, record, partial);
  }
  return found;
}

void TdmMain::TellOfUnrecordedBackups() {
  std::vector<String> partial;
  const std::vector<String> folders = UnrecordedBackupFolders(partial);
  if (folders.empty() && partial.empty()) return;
  // The files of a backup of the program whose run is over (its process is gone): they can go, on a
  // question. Each as it is now (its identity): only that file is removed.
  std::vector<std::pair<String, TFileIdentity>> ours;
  const TMadeFilesRecord record = ReadMadeFileRecord();
  for (const String& path : partial) {
    const TMadeFile* entry = FindMadeFileOf(record.Files, path);
    struct stat st {};
    if (!entry || entry->Kind != mfPartialBackup || MakerAlive(entry->Maker) || ::lstat(path.c_str(), &st) != 0 ||
        !S_ISREG(st.st_mode))
      continue;
    // Only the file the server is known to have made: one under the name before it did may be another's.
    const TFileIdentity id{st.st_dev, st.st_ino};
    if (entry->Made() && entry->Identity == id) ours.emplace_back(path, id);
  }
  // The report names every folder and file; the message box a few, whatever their number, so that it
  // stays on the screen. A file the server wrote above a root says where it belongs.
  auto PartialLines = [](const std::vector<String>& paths) {
    std::vector<String> lines;
    for (const String& path : paths)
      lines.push_back(NameText(path) + (IsEnginePartialBackup(path)
                                            ? " (временное имя, под которым сервер БД записывал резервную копию в "
                                              "директорию с именем не в кодировке UTF-8)"
                                            : String()));
    return lines;
  };
  auto text = [&](size_t shown) {
    String said;
    if (!folders.empty())
      said = "Найдены резервные копии БД, которых нет в списке резервных копий этой программы (их сделала другая копия "
             "программы со своим списком, или их запись в список не удалась): программа не предлагает их для "
             "восстановления. Директории с ними:" + BoundedLines(NameTexts(folders), shown);
    if (!partial.empty())
      said += (said.empty() ? "" : "\r\n") +
              String("Найдены файлы резервных копий, запись которых не была завершена (резервирование было прервано "
                     "или еще идет в другой копии программы): это не резервные копии, программа не предлагает их для "
                     "восстановления:") +
              BoundedLines(PartialLines(partial), shown);
    return said;
  };
  FReport.Add(text(SIZE_MAX));
  FReport.Flush();
  if (!FWindow) return;
  if (ours.empty()) {
    FWindow->ShowMessageText(text(MessageListShown));
    return;
  }
  std::vector<String> names;
  for (const auto& [path, id] : ours) names.push_back(path);
  const String question =
      text(MessageListShown) + "\r\n\r\n" +
      (ours.size() == partial.size()
           ? String("Их создала эта программа, и резервирование, которое их записывало, прервано. Удалить их?")
           : "Из них эта программа создала, и резервирование, которое их записывало, прервано:" +
                 BoundedLines(PartialLines(names), MessageListShown) + "\r\nУдалить эти файлы?");
  if (!FWindow->ConfirmYesNo(question)) return;
  for (const auto& [path, id] : ours) {
    String error;
    // The question may have waited long: a run that took the folder since (none can while it is looked
    // at here) keeps its files. A name above a root is its run's alone (its process id is in it): no run
    // takes it again while it is there, and its folder is the user's, which no backup locks.
    const bool above = IsEnginePartialBackup(path);
    TBackupFolderLock look;
    if (!above && look.TakeForDeleting(ExtractFileDir(path)) == TBackupFolderLock::blWritten) {
      FReport.Add("Файл не удален, в его директорию идет резервирование : " + NameText(path));
      continue;
    }
    if (RemoveIfSame(path, id, error)) {
      ForgetMadeFile(path);
      FReport.Add("Удален файл незавершенной резервной копии : " + NameText(path));
      // A dated folder that held nothing else goes with it (only an empty one is removed).
      if (!above) ::rmdir(ExtractFileDir(path).c_str());
    } else {
      FReport.Add("Не удается удалить файл незавершенной резервной копии " + NameText(path) + " : " + error);
    }
  }
  FReport.Flush();
}

// ---- keeping the window alive while the engine works ------------------------------------------------

void TdmMain::DeliverLine(const String& line) {
  String shown = ServerLineTextOf(line, FEnginePaths);
  if (std::this_thread::get_id() == FThread) {
    FReport.Add(shown);
    return;
  }
  std::lock_guard<std::mutex> lock(FWorkerLines->Lock);
  FWorkerLines->Lines.push_back(std::move(shown));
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
  const auto interval = std::chrono::milliseconds(TReport::AliveInterval);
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
    AnnounceSessionEnd();
    // The window repaints and handles its messages also while no line comes.
    FReport.KeepAlive();
  }
  join.Dismiss();
  worker.join();
  if (failure) std::rethrow_exception(failure);
}

// ---- checks before a run --------------------------------------------------------------------------------

namespace {

constexpr const char* kEnginePathTooLong =
    "Путь до БД длиннее 255 байт: такую БД сервер резервирует, но восстановить ее копию не сможет. "
    "Переименуйте файл или директорию:";

}  // namespace

// The second names a killed run of the program left for the database, which the run about to work on it
// removes first (each only while it is the file recorded and its data stays under another name): those it
// gave the engine, and the temporary side copies of a restore cut off before it replaced the database; the
// report names each, as the start-up named it.
void RemoveLeftSecondNamesOf(TReport& report, const String& database) {
  for (const String& path : RemoveLeftEngineNamesOf(database))
    report.Add((IsRestoreEngineName(ExtractFileName(path), ExtractFileName(database))
                    ? "Удалено временное имя восстановленной БД, оставшееся от прерванного восстановления : "
                    : "Удалено временное второе имя файла БД, оставшееся от прерванной работы программы : ") +
               NameText(path));
  for (const String& path : RemoveLeftSideCopiesOf(database))
    report.Add("Удалено второе имя файла БД, оставшееся от прерванного восстановления (временная копия) : " + NameText(path));
}

// The restore library's words on the backup file it reads (its own texts, in English), in the report's:
// "" when the error is not of them.
String BackupFileReadProblem(const Exception& error, const String& backupFile) {
  if (!dynamic_cast<const EFIBClientError*>(&error)) return String();
  const String& text = error.Message();
  if (text.find("changed while the restore read it") != String::npos)
    return "Файл архива " + NameText(backupFile) + " удален или изменен другой программой, пока восстановление читало "
           "его: восстановленная БД не заняла место файла БД";
  if (text.find("Cannot open backup file") != String::npos)
    return "Не удается открыть файл архива " + NameText(backupFile);
  if (text.find("Cannot read backup file") != String::npos)
    return "Не удается прочитать файл архива " + NameText(backupFile) + ": восстановленная БД не заняла место файла БД";
  if (text.find("is not a regular file") != String::npos) return "Файл архива " + NameText(backupFile) + " не является файлом";
  return String();
}

String EnginePathProblem(const TProjectSettings& project, const String& file) {
  const String& folder = project.IsRemote ? project.RmFolder : project.RsFolder;
  if (folder.empty()) return String();  // the file fails on its own (no folder to join)
  const String path = EnginePathOf(project, file);
  if (path.size() <= EnginePathLimit) return String();
  return String(kEnginePathTooLong) + " " + EnginePathText(project, path);
}

String TdmMain::CheckEnginePaths(const TProjectSettings& project, const std::vector<String>& files) const {
  String tooLong;
  for (const String& file : files) {
    // Only a run with no other file to back up is refused: each such file fails on its own otherwise.
    if (EnginePathProblem(project, file).empty()) return String();
    tooLong += "\r\n" + EnginePathText(project, EnginePathOf(project, file));
  }
  if (tooLong.empty()) return String();
  return kEnginePathTooLong + tooLong;
}

int32_t OtherConnections(const TProjectSettings& project, const String& enginePath) {
  TProjectConnection connection(project, enginePath);
  return connection.Value(
      "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0");
}

bool IsUnusableDatabaseError(const Exception& error) {
  const auto* fib = dynamic_cast<const EFIBInterBaseError*>(&error);
  if (!fib) return false;
  constexpr int32_t kNotADatabase = 335544323;  // file ... is not a valid database
  constexpr int32_t kDatabaseCorrupt = 335544335;  // database file appears corrupt
  constexpr int32_t kWrongOds = 335544379;      // unsupported on-disk structure
  constexpr int32_t kBadOdsVersion = 335544394;  // incompatible on-disk structure version
  constexpr int32_t kBadChecksum = 335544649;   // bad checksum
  constexpr int32_t kIoError = 335544344;       // I/O error during an operation on the file
  switch (fib->IBErrorCode()) {
    case kNotADatabase:
    case kDatabaseCorrupt:
    case kWrongOds:
    case kBadOdsVersion:
    case kBadChecksum:
      return true;
    case kIoError:
      // A read that failed is a damaged file; a lock that failed is a file another engine holds.
      return ServerErrorText(error).find("\"lock\"") == String::npos;
    default:
      return false;
  }
}

String RestoredDatabaseProblem(const TProjectSettings& project, const String& enginePath) {
  try {
    TProjectConnection connection(project, enginePath);
    // 0 online; multi-user, single-user and full shutdown otherwise (a restore that could not activate
    // an index leaves the database in single-user shutdown).
    if (connection.Value("SELECT MON$SHUTDOWN_MODE FROM MON$DATABASE") != 0)
      return "Восстановленная БД отключена (shutdown) и не может заменить рабочую БД";
  } catch (const Exception& e) {
    return "Восстановленная БД не открывается : " + ErrorText(e);
  }
  return String();
}

TValidationFindings ReadValidationFindings(const String& serverText) {
  TValidationFindings found;
  TStringList* lines = New<TStringList>();
  ScopeExit freeLines([&] { lines->Free(); });
  lines->SetText(serverText);
  for (int32_t i = 0; i < lines->Count(); ++i) {
    // "-\tNumber of data page errors\t: 4.": the client's continuation mark, tabs and blanks around, and
    // the library's full stop.
    String line = lines->Strings(i);
    for (char& c : line)
      if (c == '\t') c = ' ';
    line = Trim(line);
    while (!line.empty() && (line[0] == '-' || line[0] == ' ')) line.erase(0, 1);
    const size_t colon = line.find(':');
    if (!AnsiStartsStr("Number of ", line) || colon == String::npos) continue;
    const String kind = Trim(line.substr(0, colon));
    String count = Trim(line.substr(colon + 1));
    while (!count.empty() && (count.back() == '.' || count.back() == ' ')) count.pop_back();  // the library's full stop
    if (count.empty() || count.find_first_not_of("0123456789") != String::npos || count.size() > 18) continue;
    const int64_t n = std::stoll(count);
    if (AnsiEndsStr(" errors", kind))
      found.Errors += n;
    else if (AnsiEndsStr(" warnings", kind))
      found.Warnings += n;
    else
      continue;
    found.Counted = true;
    found.CountLines.push_back(kind + " : " + count);
  }
  return found;
}

// ---- what the grids' filters hide --------------------------------------------------------------------------

String FilterHiddenRunQuestion(TRunKind kind, size_t files, const std::vector<String>& hidden,
                               const String& hiddenBackupDate) {
  String text = String(RunTexts(kind).Opening) + ": " + IntToStr(static_cast<int64_t>(files)) + ".";
  if (!hiddenBackupDate.empty())
    text += "\r\nРезервную копию БД от " + hiddenBackupDate +
            ", из которой будет производиться восстановление, скрывает фильтр списка резервных копий.";
  if (!hidden.empty()) {
    // A few of the names, so that the box stays on the screen; nothing was written to the report yet.
    const size_t shown = std::min(hidden.size(), MessageListShown);
    std::vector<String> names = NameTexts(hidden);
    names.resize(shown);
    text += "\r\nФильтр списка файлов скрывает из них " + IntToStr(static_cast<int64_t>(hidden.size())) + ":" +
            BoundedLines(names, shown);
    if (shown < hidden.size()) text += "\r\n…и еще " + IntToStr(static_cast<int64_t>(hidden.size() - shown));
  }
  return text + "\r\nПродолжить?";
}

bool TdmMain::ConfirmWhatFiltersHide(TRunKind kind, TMainPage page, const std::vector<String>& files) {
  if (!FWindow) return true;
  // A run walks the file list itself, as it was filled, whatever the grid over it shows: the user is told
  // what of it the grid does not show before the run takes it.
  const std::vector<String> filtered = FWindow->FilteredOutFiles(page);
  std::vector<String> hidden;
  for (const String& file : files)
    if (std::find(filtered.begin(), filtered.end(), file) != filtered.end()) hidden.push_back(file);
  String backupDate;
  if (kind == rkRestore && FWindow->CurrentBackupFilteredOut() && qBackups->Active() && !qBackups->IsEmpty())
    backupDate = qBackups->FieldByName("BKDATE")->AsString();
  if (hidden.empty() && backupDate.empty()) return true;
  FAskingBeforeRun = true;
  ScopeExit asked([this] { FAskingBeforeRun = false; });
  const bool yes = FWindow->ConfirmYesNo(FilterHiddenRunQuestion(kind, files.size(), hidden, backupDate));
  // The session's end answers the question "Нет" (it ends the box): no run starts.
  FSessionEndBeforeWork = SessionEndSignal() != 0;
  return yes && !FSessionEndBeforeWork;
}

// ---- backup -----------------------------------------------------------------------------------------------

void TdmMain::BackupDatabases(intptr_t tag) {
  TRunScope run(*this);
  if (!run.Started()) return;
  IMainWindow* window = FWindow;
  auto message = [&](const String& text) {
    if (window) window->ShowMessageText(text);
  };
  const TProjectSettings project = ReadProjectSettings(qProjects);
  if (const String refusal = ProjectPathsProblem(project); !refusal.empty()) {
    message(refusal);
    return;
  }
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
  const std::vector<String> files = ListedFiles(tag == 0, mpBackup);
  if (files.empty()) {
    message(tag == 0 ? RunTexts(rkBackup).NothingAll : RunTexts(rkBackup).NothingMarked);
    return;
  }
  if (const String refusal = CheckEnginePaths(project, files); !refusal.empty()) {
    message(refusal);
    return;
  }
  if (!ConfirmWhatFiltersHide(rkBackup, mpBackup, files)) return;
  // The run's moment is when it starts: after the question, however long that waited for its answer.
  const TDateTime moment = Now();
  const String folder = BackupFolderOf(root, moment);
  if (!CreateDir(folder)) {
    message("Не удается создать файлы резервных копий БД!");
    return;
  }
  // Held until the run ends, before anything is written into the folder: every copy of the program sees
  // that the backup is still written, however long its files stay as they are.
  TBackupFolderLock writing;
  if (const String refusal = writing.TakeForWriting(folder); !refusal.empty()) {
    ::rmdir(folder.c_str());  // only while it is empty: the run's own
    message("Не удается создать файлы резервных копий БД!\r\n" + refusal);
    return;
  }
  ShareLikeItsRoot(folder);

  TRunProtocol protocol(FReport, rkBackup);
  protocol.Begin();
  TDetachAtEnd<TpZAZBackupService> detach{*this, BackupService};
  std::vector<String> backedUp;
  std::vector<std::pair<String, TFileIdentity>> written;  // what the failed backups left, and what it is
  // The row is written as soon as the first file is complete: whatever ends the process afterwards (a
  // kill, the display gone), what the folder holds stays listed. One attempt: a row that cannot be
  // written fails every file of the run.
  bool recorded = false;
  String recordFailure;
  auto record = [&] {
    if (recorded || !recordFailure.empty()) return;
    try {
      qBackups->Insert();
      qBackups->FieldByName("BKDATE")->SetAsDateTime(moment);
      qBackups->FieldByName("IDPROJECT")->SetAsInteger(project.ID);
      qBackups->Post();
      Transaction->CommitRetaining();
      recorded = true;
    } catch (const Exception& e) {
      if (qBackups->State() == dsInsert) qBackups->Cancel();
      recordFailure = ErrorText(e);
    }
  };
  ScopeExit forgetEnginePaths([&] { FEnginePaths.clear(); });
  for (size_t next = 0; next < files.size(); ++next) {
    FEnginePaths.clear();
    if (StopsForSessionEnd(protocol, files, next)) break;
    const String& file = files[next];
    const String target = JoinPath(folder, file + ".gbk");
    // The server writes the backup under a temporary name, which becomes its name once the backup's end
    // line arrived: a backup that is cut off (the program killed, the server gone) is never under a name
    // the restore page lists.
    const String partial = PartialBackupFile(target);
    String enginePartial = partial;  // where the server writes it
    TFileIdentity enginePartialId{};
    // The server's file gets its temporary name in the dated folder (when it wrote elsewhere); its name
    // there goes once the file has that name. Its identity is recorded first: a run cut off from the
    // moment the server made it leaves a file the next start knows, wherever it is.
    auto nameEngineFile = [&] {
      struct stat made {};
      if (enginePartial == partial) return;
      if (::lstat(enginePartial.c_str(), &made) != 0 || !S_ISREG(made.st_mode)) return;
      if (const TFileIdentity id{made.st_dev, made.st_ino}; !(id == enginePartialId)) {
        enginePartialId = id;
        ConfirmMadeFile(enginePartial, id);
      }
      if (::lstat(partial.c_str(), &made) == 0) return;
      [[maybe_unused]] const int linked = ::link(enginePartial.c_str(), partial.c_str());
    };
    // Only while the file has its name in the dated folder: the server's file never loses its last name.
    auto dropEngineFile = [&] {
      if (enginePartial == partial) return;
      struct stat engineFile {}, named {};
      String ignored;
      if (::lstat(enginePartial.c_str(), &engineFile) == 0 && S_ISREG(engineFile.st_mode) &&
          ::lstat(partial.c_str(), &named) == 0 && named.st_dev == engineFile.st_dev && named.st_ino == engineFile.st_ino)
        RemoveIfSame(enginePartial, TFileIdentity{engineFile.st_dev, engineFile.st_ino}, ignored);
      if (::lstat(enginePartial.c_str(), &engineFile) != 0) ForgetMadeFile(enginePartial);
    };
    bool complete = false;
    bool partialConfirmed = false;
    TFileIdentity partialIdentity{};
    try {
      // A path the engine cannot record fails this file alone; the others are backed up.
      if (const String problem = EnginePathProblem(project, file); !problem.empty()) throw Exception(problem);
      if (const String problem = RegularFileProblem(JoinPath(project.RsFolder, file)); !problem.empty())
        throw Exception(problem);
      RemoveLeftSecondNamesOf(FReport, JoinPath(project.RsFolder, file));
      const TEngineName engineName(project.RsFolder, file, !project.IsRemote);
      if (!engineName.Problem().empty()) throw Exception(engineName.Problem());
      const String database = project.IsRemote ? EnginePathOf(project, engineName.Name()) : engineName.Path();
      // The server takes only UTF-8 paths: into a dated folder whose path is not, it writes the backup under a
      // name of the folder above it that is (on the same file system), and the file takes its temporary
      // name in the dated folder as soon as the server made it.
      if (!IsUtf8(partial)) {
        const String engineFolder = EngineFolderOf(folder);
        enginePartial = engineFolder.empty() ? String() : NewEngineName(engineFolder, ".gbk.part");
        if (enginePartial.empty())
          throw Exception("Путь к директории " + NameText(folder) + " не в кодировке UTF-8, а сервер БД принимает только "
                          "такие имена; выше по пути на том же диске нет директории, где сервер мог бы записать копию");
        RecordMadeFile(mfPartialBackup, enginePartial);
      }
      FEnginePaths = {{database, FileNameOfEngineName(database), project.IsRemote},
                      {enginePartial, FileNameOfEngineName(partial)}};
      // The server's lines name the second name and the backup's temporary name in its own spelling:
      // the report says which file they are.
      if (!engineName.Note().empty())
        FReport.Add(engineName.Note() + ", резервная копия будет записана в файл " + NameText(target));
      RecordMadeFile(mfPartialBackup, partial);
      // The file under the temporary name is the program's once the server said it made it: its identity
      // is recorded then, so that a run cut off from there on leaves a file the next start knows. The
      // server tells it is creating the file just before it opens it: a client quicker than the server
      // finds no file yet, and looks again at each of the lines that follow (the server writes them once
      // the file is open).
      bool creatingSaid = false;
      const TServiceGetTextNotify deliver = BackupService->OnTextNotify();
      ScopeExit backupDeliver([&] { BackupService->SetOnTextNotify(deliver); });
      BackupService->SetOnTextNotify([&](TObject* sender, const String& line) {
        creatingSaid = creatingSaid || line.find("gbak:creating file ") != String::npos;
        if (creatingSaid && !partialConfirmed) nameEngineFile();
        struct stat made {};
        if (creatingSaid && !partialConfirmed && ::lstat(partial.c_str(), &made) == 0 && S_ISREG(made.st_mode)) {
          partialConfirmed = true;
          partialIdentity = TFileIdentity{made.st_dev, made.st_ino};
          ConfirmMadeFile(partial, partialIdentity);
        }
        // The temporary name in the engine's spelling is the one the report gives the backup file
        // (DeliverLine).
        if (deliver) deliver(sender, line);
      });
      RunAlive([&] {
        ConnectServiceTo(BackupService, project);
        BackupService->SetDatabaseName(database);
        BackupService->BackupFile()->Clear();
        BackupService->BackupFile()->Add(enginePartial);
        BackupService->SetActive(true);
        BackupService->ServiceStart();
      });
      nameEngineFile();
      dropEngineFile();
      complete = true;
      if (const int failed = RenameNoReplace(partial, target); failed != 0) {
        ForgetMadeFile(partial);
        throw Exception(failed == ENOENT
                            ? "Резервная копия записана сервером БД под именем " + NameText(partial) +
                                  ", но программа не видит этого файла и не может дать ему имя " + NameText(target)
                            : "Резервная копия записана полностью, но не получила свое имя: не удается переименовать " +
                                  NameText(partial) + " в " + NameText(target) + " : " + ErrnoText(failed) +
                                  "; она осталась под именем " + NameText(partial));
      }
      ForgetMadeFile(partial);
      FReport.Add(String());
      backedUp.push_back(file);
      record();
    } catch (const Exception& e) {
      // What the server wrote elsewhere takes its temporary name in the dated folder, where a failed
      // backup's file is handled below.
      nameEngineFile();
      dropEngineFile();
      protocol.Error(file, e, FEnginePaths.empty() ? std::vector<TEnginePath>{{partial, FileNameOfEngineName(partial)}} : FEnginePaths,
                     ServerPlaceText(project, file));
      if (ServerErrorText(e).find("cannot open backup file") != String::npos)
        FReport.Add("Возможно, у учетной записи, под которой работает сервер БД, нет права на запись в директорию " + NameText(folder));
      // What a failed backup wrote is no backup: it keeps a name the restore page does not list. Once the
      // server said which file it made, only that file is the run's (another one under the name stays);
      // before, what is under the name in the run's own new folder is what its server wrote. Either is
      // removed later only while it is the file looked at here.
      struct stat now {};
      if (!complete && ::lstat(partial.c_str(), &now) == 0 && S_ISREG(now.st_mode) &&
          (!partialConfirmed || TFileIdentity{now.st_dev, now.st_ino} == partialIdentity)) {
        partialIdentity = TFileIdentity{now.st_dev, now.st_ino};
        if (RenameNoReplace(partial, target + ".failed") == 0)
          written.emplace_back(target + ".failed", partialIdentity);
        else
          written.emplace_back(partial, partialIdentity);
      }
      if (!complete) ForgetMadeFile(partial);
    }
    FReport.Flush();
  }
  detach.Detach();
  if (window) window->ShowPage(mpReport);
  if (!backedUp.empty()) {
    // A backup the program cannot list is no success.
    if (!recorded) {
      FReport.Add("Произошла ошибка : резервная копия не записана в базу данных программы : " + recordFailure);
      FReport.Add("Файлы резервной копии остались в директории " + NameText(folder));
      for (const String& file : backedUp) protocol.NotDone(file);
    }
  } else {
    // Nothing was backed up: no row claims a usable backup, and what the failed backups wrote goes with
    // the dated folder.
    for (const auto& [file, identity] : written) {
      String error;
      if (!RemoveIfSame(file, identity, error)) FReport.Add("Произошла ошибка : " + error);
    }
    RemoveDir(folder);
  }
  protocol.Result();
  protocol.End();
  if (window) window->Beep();
}

// ---- restore ----------------------------------------------------------------------------------------------

namespace {

// Whether the engine's words say that it could not make the database file (its own texts, in English
// whatever the language of the system).
bool RefusesToCreate(const String& text) {
  return text.find(" already exists") != String::npos || text.find("failed to create database") != String::npos;
}

// The engine refused to make the restored file: another program's file took the name after the run
// looked at it.
String TakenWorkFileText(const String& work) {
  return "Под именем " + NameText(work) + " появился файл другой программы, пока восстановление начиналось: сервер БД не стал "
         "его заменять, восстановление этой БД не выполнено, этот файл не тронут";
}

}  // namespace

void TdmMain::RestoreDatabases() {
  TRunScope run(*this);
  if (!run.Started()) return;
  IMainWindow* window = FWindow;
  auto message = [&](const String& text) {
    if (window) window->ShowMessageText(text);
  };
  const TProjectSettings project = ReadProjectSettings(qBackups, "ID1");
  if (const String refusal = ProjectPathsProblem(project); !refusal.empty()) {
    message(refusal);
    return;
  }
  const String root = BackupRootOf(project);
  if (!DirectoryExists(root)) {
    message("Не найден путь до резервных копий БД!");
    return;
  }
  const TDateTime moment = qBackups->FieldByName("BKDATE")->AsDateTime();
  // A backup whose folder is gone (deleted by another copy of the program, or on a file system that is
  // not mounted now) lists no file: that is said, not that nothing was marked.
  if (const String folder = BackupFolderOf(root, moment); BackupFolderGone(folder)) {
    ForgetGoneBackup(folder);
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
  const std::vector<String> files = ListedFiles(false, mpRestore);
  if (files.empty()) {
    message(RunTexts(rkRestore).NothingMarked);
    return;
  }
  if (!ConfirmWhatFiltersHide(rkRestore, mpRestore, files)) return;

  TRunProtocol protocol(FReport, rkRestore);
  protocol.Begin();
  TDetachAtEnd<TpZAZRestoreService> detach{*this, RestoreService};
  const String folder = BackupFolderOf(root, moment);
  // The names the protocol lists: the database a backup file was made of, or the file when it names none.
  std::vector<String> names;
  for (const String& file : files) {
    const String name = DatabaseNameOfBackup(file);
    names.push_back(name.empty() ? file : name);
  }
  ScopeExit forgetEnginePaths([&] { FEnginePaths.clear(); });
  for (size_t next = 0; next < files.size(); ++next) {
    FEnginePaths.clear();
    if (StopsForSessionEnd(protocol, names, next)) break;
    const String& file = files[next];
    const String name = DatabaseNameOfBackup(file);
    String database, sideCopy, work;
    String engineWork;  // work as the engine got it (its spelling of a name outside UTF-8)
    bool existed = false;
    bool olderSideCopy = false;
    // The file under the restore's name is the one the engine wrote for this run (removed when the run
    // fails), and whether the database's name now holds the restored file.
    bool workOurs = false;
    bool replacedDatabase = false;
    // The database as this run found it: only that file is ever replaced. The copy made of it, and the
    // file the engine wrote, by their identities: only these are ever removed.
    TFileIdentity seen, copyId, workId;
    // The engine refused the restore's name: another program's file took it after the run looked at it.
    bool nameTaken = false;
    // No other restore of this database, by any copy of the program, while this one works on it.
    TRestoreLock lock;
    // No copy of the program deletes the backup while this restore reads it.
    TBackupFileRead reading;
    try {
      if (name.empty()) throw Exception("Имя файла " + NameText(file) + " не называет БД");
      const String path = JoinPath(project.RsFolder, name);
      if (const String refusal = lock.Take(path); !refusal.empty()) throw Exception(refusal);
      database = path;
      struct stat st {};
      existed = ::lstat(database.c_str(), &st) == 0;
      if (existed) {
        if (const String problem = RegularFileProblem(database); !problem.empty()) throw Exception(problem);
      }
      const String backupFile = JoinPath(folder, file);
      // The engine reads only a regular file: a named pipe under the backup's name would hold it for ever.
      if (::stat(backupFile.c_str(), &st) != 0)
        throw Exception("Не удается найти файл архива " + NameText(backupFile) + " : " + ErrnoText(errno));
      if (!S_ISREG(st.st_mode)) throw Exception("Файл архива " + NameText(backupFile) + " не является файлом");
      if (const String refusal = reading.Take(backupFile); !refusal.empty()) throw Exception(refusal);
      // What a run cut off left of this database's second names goes before the restore touches it.
      RemoveLeftSecondNamesOf(FReport, database);
      // The name the restored file is written under must be free; what an earlier restore of the program
      // left there goes, anything else stays and this database is not restored.
      work = RestoreWorkFile(database);
      bool leftoverRemoved = false;
      if (const String refusal = ClearRestoreWorkFile(work, database, leftoverRemoved); !refusal.empty())
        throw Exception(refusal);
      if (leftoverRemoved) FReport.Add("Удален файл, оставшийся от прерванного восстановления : " + NameText(work));
      if (existed) {
        // Made under a temporary name: it replaces an older side copy only once the restore succeeded.
        olderSideCopy = ::lstat((database + "~").c_str(), &st) == 0;
        String copyError;
        sideCopy = MakeSideCopy(database, copyError, &seen, &copyId);
        if (sideCopy.empty()) throw Exception(copyError);
      } else {
        FReport.Add("Файл БД не найден, он будет создан : " + NameText(database));
      }
      FReport.Add("Файл архива : " + NameText(backupFile));
      FReport.Add("Файл БД : " + NameText(database));
      FReport.Add(String());
      // The backup is restored into a new file beside the database, which takes the database's place
      // only once the restore succeeded: a failed restore never touches the database. The file is recorded
      // as the program's before the engine makes it.
      RecordMadeFile(mfRestoredFile, work);
      if (::lstat(work.c_str(), &st) == 0) {
        ForgetMadeFile(work);
        throw Exception("За время подготовки восстановления появился файл " + NameText(work) +
                        ", восстановление этой БД не начато");
      }
      if (const auto& beforeEngine = FileSystemSeams().BeforeEngineCreates) beforeEngine(work);
      workOurs = true;
      engineWork = RestoreWorkFile(EnginePathOf(project, name));
      // The engine takes only UTF-8 paths: for a database folder whose path is not, it makes its file in the
      // folder above it that is (on the same file system), and the file takes the restore's name beside the
      // database as soon as the engine said it made it. That first name goes when the restore ends.
      const bool workElsewhere = !project.IsRemote && !IsUtf8(engineWork);
      int workLinkError = 0;
      if (workElsewhere) {
        const String engineFolder = EngineFolderOf(project.RsFolder);
        engineWork = engineFolder.empty() ? String() : NewEngineName(engineFolder, ".restoring");
        if (engineWork.empty())
          throw Exception("Путь к директории " + NameText(project.RsFolder) + " не в кодировке UTF-8, а сервер БД "
                          "принимает только такие имена; выше по пути на том же диске нет директории, где сервер мог бы "
                          "создать восстановленную БД");
        RecordMadeFile(mfEngineName, engineWork, database);
      }
      TFileIdentity engineWorkId;
      ScopeExit dropEngineWork([&] {
        if (!workElsewhere || engineWork.empty()) return;
        String ignored;
        if (!(engineWorkId == TFileIdentity{})) RemoveIfSame(engineWork, engineWorkId, ignored);
        struct stat there {};
        if (::lstat(engineWork.c_str(), &there) != 0) ForgetMadeFile(engineWork);
      });
      auto linkWork = [&] {
        struct stat made {};
        if (!workElsewhere || !(engineWorkId == TFileIdentity{}) || ::lstat(engineWork.c_str(), &made) != 0 ||
            !S_ISREG(made.st_mode))
          return;
        engineWorkId = TFileIdentity{made.st_dev, made.st_ino};
        ConfirmMadeFile(engineWork, engineWorkId);
        if (::link(engineWork.c_str(), work.c_str()) != 0) workLinkError = errno;
      };
      FEnginePaths = {{engineWork, FileNameOfEngineName(work)},
                      {backupFile, backupFile},
                      {EnginePathOf(project, name), EnginePathOf(project, name), project.IsRemote}};
      TReplaceResult replaced = rrFailed;
      String replaceError;
      int32_t others = 0;
      String oldUnusable;
      // The engine said it could not make its file, and a file is under the name: one another program put
      // there after the look above (the engine makes its file only under a free name).
      bool createRefused = false;
      auto nameWasTaken = [&](const String& failure) {
        struct stat there {};
        nameTaken = workId == TFileIdentity{} && (createRefused || RefusesToCreate(failure)) &&
                    ::lstat(work.c_str(), &there) == 0;
        return nameTaken;
      };
      // The file under the restore's name is taken for the engine's only once the engine is known to have
      // made it: it says so in its output, or it ended without an error. It creates the file only under a
      // free name (CreateNewDB): a file another program put there after the look above is refused by the
      // engine, and it is neither recorded nor removed. The identity is recorded at once, so that a
      // program cut off from then on leaves a file the next start knows.
      auto confirmWork = [&] {
        struct stat made {};
        if (!(workId == TFileIdentity{}) || ::lstat(work.c_str(), &made) != 0 || !S_ISREG(made.st_mode)) return;
        workId = TFileIdentity{made.st_dev, made.st_ino};
        ConfirmMadeFile(work, workId);
      };
      const TServiceGetTextNotify deliver = RestoreService->OnTextNotify();
      ScopeExit restoreDeliver([&] { RestoreService->SetOnTextNotify(deliver); });
      RestoreService->SetOnTextNotify([&](TObject* sender, const String& line) {
        if (line.find("gbak:created database ") != String::npos) {
          linkWork();
          confirmWork();
          if (const auto& created = FileSystemSeams().EngineCreated) created(work);
        }
        if (workId == TFileIdentity{} && RefusesToCreate(line)) createRefused = true;
        if (deliver) deliver(sender, line);  // the paths given named as the program names them (DeliverLine)
      });
      try {
        RunAlive([&] {
          ConnectServiceTo(RestoreService, project);
          RestoreService->DatabaseName()->Clear();
          RestoreService->DatabaseName()->Add(engineWork);
          RestoreService->BackupFile()->Clear();
          RestoreService->BackupFile()->Add(backupFile);
          RestoreService->SetActive(true);
          RestoreService->ServiceStart();
          linkWork();
          confirmWork();
          RestoreService->SetActive(false);
          // The engine's file made elsewhere never took the restore's name: nothing under that name is
          // the restored database.
          if (workElsewhere && workId == TFileIdentity{})
            throw Exception(workLinkError == EEXIST ? TakenWorkFileText(work)
                                                    : "Восстановленной БД не удается дать имя " + NameText(work) + " : " +
                                                          ErrnoText(workLinkError ? workLinkError : ENOENT));
          // The server may finish without an error and still leave a database nobody can use: it has to
          // open, and be online, before it takes the database's place.
          if (const String problem = RestoredDatabaseProblem(project, engineWork); !problem.empty())
            throw Exception(problem);
          // A server elsewhere holds its files where no lock of this computer reaches: it is asked. A
          // database it cannot open at all (a damaged file) has nobody connected to it.
          if (existed && project.IsRemote) {
            try {
              // The second name, if the database's needs one, goes before the database is replaced.
              const TEngineName engineName(project.RsFolder, name);
              if (!engineName.Problem().empty()) throw Exception(engineName.Problem());
              others = OtherConnections(project, EnginePathOf(project, engineName.Name()));
            } catch (const Exception& e) {
              if (!IsUnusableDatabaseError(e)) throw;
              oldUnusable = ErrorText(e);
            }
          }
          // A link of the folder that leads to the side copy (the database's name turned into one, by
          // whatever path) would have the swap put the restored file there, and the copy's name is the
          // database's only one then.
          if (!sideCopy.empty()) {
            if (const String link = LinkLeadingTo(sideCopy, database); !link.empty())
              throw Exception("На копию файла БД " + NameText(sideCopy) + " ведет ссылка " + NameText(link) + ", файл БД не заменен");
          }
          if (others == 0) replaced = ReplaceDatabaseFile(work, database, existed ? &seen : nullptr, replaceError);
        });
      } catch (const EpZAZRestoreFailed& e) {
        String lines;
        for (const String& l : e.Lines()) lines += (lines.empty() ? "" : " ") + l;
        if (nameWasTaken(lines)) throw Exception(TakenWorkFileText(work));
        throw Exception(e.IndexNotActivated()
                            ? "Восстановление не удалось: сервер не смог активировать индекс и оставил "
                              "восстановленную БД отключенной : " + lines
                            : "Восстановление не удалось: сервер сообщил об ошибке : " + lines);
      } catch (const Exception& e) {
        if (nameWasTaken(e.Message())) throw Exception(TakenWorkFileText(work));
        if (const String problem = BackupFileReadProblem(e, backupFile); !problem.empty()) throw Exception(problem);
        throw;
      }
      if (!oldUnusable.empty())
        FReport.Add("Прежний файл БД не открывается, он заменен : " + ServerLineTextOf(oldUnusable, FEnginePaths));
      if (others > 0 || replaced == rrInUse)
        throw Exception("БД открыта другим подключением, файл БД не заменен");
      if (replaced == rrReplaced || replaced == rrReplacedKeptOther) {
        replacedDatabase = true;
        workOurs = false;
        // The restored file is the database now: the next start tells its side copy by it.
        if (!sideCopy.empty()) SetRestoredOf(sideCopy, workId);
        struct stat left {};
        if (replaced == rrReplacedKeptOther && ::lstat(work.c_str(), &left) == 0)
          // Another program's file, kept under the restore's name: the next start names it as such.
          RecordExistingFile(mfKeptOther, work, TFileIdentity{left.st_dev, left.st_ino});
        else
          ForgetMadeFile(work);
      }
      if (replaced != rrReplaced) throw Exception(replaceError);
      // The restore succeeded: its side copy replaces the older one.
      if (!sideCopy.empty()) {
        String keepError;
        if (KeepSideCopy(sideCopy, database, keepError))
          FReport.Add("Создана копия файла : " + NameText(database + "~"));
        else
          FReport.Add("Копия файла до восстановления сохранена под именем " + NameText(sideCopy) + " : " + keepError);
        sideCopy.clear();
      }
      FReport.Add(String());
    } catch (const Exception& e) {
      protocol.Error(name.empty() ? file : name, e, FEnginePaths, name.empty() ? String() : ServerPlaceText(project, name));
      // What the engine wrote for this run goes (only while it is that file).
      if (workOurs) {
        String removeError;
        if (workId == TFileIdentity{}) {
          // The engine is not known to have made what is under the name: it stays as it is.
          ForgetMadeFile(work);
          struct stat there {};
          if (::lstat(work.c_str(), &there) == 0 && !nameTaken)
            FReport.Add("Под именем " + NameText(work) + " есть файл, о котором сервер БД не сообщил, что создал его в этом "
                        "восстановлении: он не тронут");
        } else if (RemoveIfSame(work, workId, removeError)) {
          ForgetMadeFile(work);
        } else {
          FReport.Add("Файл восстановления не удален : " + removeError);
        }
      }
      // What is under the database's name now, as it is. A restore refused before it took the database
      // (no name, another restore of it going on) says nothing of it: its refusal says why.
      struct stat now {};
      const bool stillSeen = ::stat(database.c_str(), &now) == 0 && TFileIdentity{now.st_dev, now.st_ino} == seen;
      if (replacedDatabase) {
        FReport.Add("Файл БД заменен восстановленной БД : " + NameText(database));
      } else if (!database.empty() && lock.Held()) {
        if (!existed)
          FReport.Add("Файл БД не создан : " + NameText(database));
        else if (sideCopy.empty() || stillSeen)
          FReport.Add("Файл БД не изменен : " + NameText(database));
        else
          FReport.Add("Файл БД не изменен, но под его именем теперь другой файл : " + NameText(database));
      }
      if (!sideCopy.empty()) {
        if (replacedDatabase) {
          // The database was replaced: its copy is its earlier state, kept as after a restore that succeeded.
          String keepError;
          if (KeepSideCopy(sideCopy, database, keepError))
            FReport.Add("Создана копия файла : " + NameText(database + "~"));
          else
            FReport.Add("Копия файла до восстановления сохранена под именем " + NameText(sideCopy) + " : " + keepError);
        } else if (const String link = stillSeen ? LinkLeadingTo(sideCopy, database) : String(); !link.empty()) {
          // A name of the database leads to the copy: it may be the database's only name now.
          FReport.Add("Копия файла БД сохранена под именем " + NameText(sideCopy) + ": на нее ведет ссылка " +
                      NameText(link));
        } else if (stillSeen) {
          // The database is as it was: the copy made for this restore goes, an older one stays.
          String removeError;
          if (RemoveIfSame(sideCopy, copyId, removeError)) {
            ForgetMadeFile(sideCopy);
            FReport.Add(olderSideCopy ? "Новая копия файла удалена (БД не изменена), прежняя копия сохранена : " + NameText(database + "~")
                                      : String("Новая копия файла удалена: БД не изменена"));
          } else {
            FReport.Add("Новая копия файла не удалена : " + removeError);
          }
        } else {
          // The database's name leads to another file: the copy may hold the only state left of the one seen.
          FReport.Add("Копия файла БД, какой она была в начале восстановления, сохранена под именем " + NameText(sideCopy));
        }
      }
      FReport.Add(String());
    }
    FReport.Flush();
  }
  detach.Detach();
  if (window) window->ShowPage(mpReport);
  protocol.Result();
  protocol.End();
  if (window) window->Beep();
}

// ---- deleting a backup ----------------------------------------------------------------------------------

bool BackupFolderGone(const String& folder) {
  struct stat st {};
  return ::stat(folder.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

String GoneBackupQuestion(const String& folder, const String& date) {
  return "Директории резервной копии БД от " + date + " больше нет: " + NameText(folder) +
         "\r\nЕе удалили (возможно, другой копией программы), или она находится на файловой системе, которая сейчас не "
         "подключена. Восстановить БД из этой резервной копии нельзя.\r\nУдалить эту резервную копию из списка? "
         "(Если файловая система не подключена, подключите ее и не удаляйте строку.)";
}

bool TdmMain::ForgetGoneBackup(const String& folder) {
  if (!FWindow || !qBackups->Active() || qBackups->IsEmpty()) return false;
  const String date = qBackups->FieldByName("BKDATE")->AsString();
  FAskingBeforeRun = true;
  ScopeExit asked([this] { FAskingBeforeRun = false; });
  const bool yes = FWindow->ConfirmYesNo(GoneBackupQuestion(folder, date));
  FSessionEndBeforeWork = SessionEndSignal() != 0;
  if (!yes || FSessionEndBeforeWork) return false;
  // Looked at again after the answer: a file system mounted meanwhile brings the folder back.
  if (!BackupFolderGone(folder)) {
    FWindow->ShowMessageText("Директория резервной копии снова на месте, резервная копия осталась в списке: " + NameText(folder));
    return false;
  }
  qBackups->Delete();
  Transaction->CommitRetaining();
  return true;
}

bool TdmMain::DeleteBackup() {
  if (FRunning || !qBackups->Active() || qBackups->IsEmpty()) return false;
  const String question = "Удалить резервную копию БД от " + qBackups->FieldByName("BKDATE")->AsString() + "?";
  if (!FWindow || !FWindow->ConfirmYesNo(question)) return false;
  const String folder = CurrentBackupFolder();
  // Never a folder that a backup is still written into: the record of made files names the file and its
  // writer when a copy of this user made it; a run that goes on holds its folder in any case (in any copy
  // of the program, however long it has been quiet), and while none does, the look keeps any from taking
  // it until the deletion is over.
  if (const String busy = BackupStillWritten(folder); !busy.empty()) {
    FWindow->ShowMessageText(busy);
    return false;
  }
  TBackupFolderLock look;
  if (look.TakeForDeleting(folder) == TBackupFolderLock::blWritten) {
    FWindow->ShowMessageText(BackupFolderWrittenText(folder, look.Writer()));
    return false;
  }
  // Nor one that a restore reads: its files are held until the deletion is over, so that none starts.
  if (const String read = look.TakeFilesFromReaders(folder); !read.empty()) {
    FWindow->ShowMessageText(read);
    return false;
  }
  // The files go out of a restore's reach before they are let go, and are unlinked once nothing holds them.
  String message;
  if (!look.MoveFilesOutOfReach(message) || !DeleteFolderTree(folder, message)) {
    look.PutFilesBack();
    FWindow->ShowMessageText(message);
  }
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
  const TProjectSettings project = ReadProjectSettings(qProjects);
  if (const String refusal = ProjectPathsProblem(project); !refusal.empty()) {
    message(refusal);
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
  const std::vector<String> files = ListedFiles(tag == 0, mpBackup);
  if (files.empty()) {
    message(tag == 0 ? RunTexts(kind).NothingAll : RunTexts(kind).NothingMarked);
    return;
  }
  if (!ConfirmWhatFiltersHide(kind, mpBackup, files)) return;

  TRunProtocol protocol(FReport, kind);
  protocol.Begin();
  TDetachAtEnd<TpZAZValidationService> detach{*this, ValidationService};
  ScopeExit forgetEnginePaths([&] { FEnginePaths.clear(); });
  for (size_t next = 0; next < files.size(); ++next) {
    FEnginePaths.clear();
    if (StopsForSessionEnd(protocol, files, next)) break;
    const String& file = files[next];
    try {
      // Only a path that leads to a regular file goes to the engine.
      if (!RegularFileProblem(JoinPath(project.RsFolder, file)).empty()) {
        protocol.Failed(file);
        continue;
      }
      FReport.Add("Будет обрабатываться " + EnginePathText(project, EnginePathOf(project, file)));
      RemoveLeftSecondNamesOf(FReport, JoinPath(project.RsFolder, file));
      const TEngineName engineName(project.RsFolder, file, !project.IsRemote);
      if (!engineName.Problem().empty()) throw Exception(engineName.Problem());
      if (!engineName.Note().empty()) FReport.Add(engineName.Note());
      const String database = project.IsRemote ? EnginePathOf(project, engineName.Name()) : engineName.Path();
      FEnginePaths = {{database, FileNameOfEngineName(database), project.IsRemote}};
      bool summary = false;
      TValidationFindings findings;
      String summaryText;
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
          // The server tells what it found as the failure of the run, with its counts of errors and of
          // warnings.
          if (e.IBErrorCode() != kValidationErrorsFound) throw;
          summary = true;
          findings = ReadValidationFindings(!e.IBMessage().empty() ? e.IBMessage() : e.Message());
          summaryText = ErrorText(e);
        }
        if (!repair) return;
        try {
          OtherConnections(project, database);
          opens = true;
        } catch (const Exception& e) {
          openError = ErrorText(e);
        }
      });
      // The verdict on the file, the same for both runs: errors when the engine counted any (or gave no
      // counts at all), otherwise only warnings, which make no file one with errors. A clean validation
      // says nothing (the service's output ended with its empty line).
      const bool errorsFound = summary && findings.ErrorsFound();
      if (errorsFound) {
        FReport.Add("Найдены ошибки : " + ServerLineTextOf(summaryText, FEnginePaths));
      } else if (summary) {
        String counts;
        for (const String& line : findings.CountLines) counts += (counts.empty() ? "" : "; ") + line;
        FReport.Add("Ошибок не найдено, только предупреждения : " + counts);
      }
      if (!repair) {
        if (errorsFound) protocol.Damaged(file);
      } else {
        if (!summary) FReport.Add("Ошибок не найдено.");
        if (opens) {
          FReport.Add("После исправления БД открывается.");
          if (errorsFound) protocol.Damaged(file);
        } else {
          FReport.Add("После исправления БД не открывается : " + ServerLineTextOf(openError, FEnginePaths));
          protocol.NotDone(file);
        }
      }
      if (summary || repair) FReport.Add(String());
    } catch (const Exception& e) {
      protocol.Error(file, e, FEnginePaths, ServerPlaceText(project, file));
    }
    FReport.Flush();
  }
  detach.Detach();
  if (window) window->ShowPage(mpReport);
  protocol.Result();
  protocol.End();
  if (window) window->Beep();
}

// ---- the services' output ---------------------------------------------------------------------------------

void TdmMain::BackupServiceTextNotify(TObject*, const String& Text) { DeliverLine(Text); }
void TdmMain::RestoreServiceTextNotify(TObject*, const String& Text) { DeliverLine(Text); }
void TdmMain::ValidationServiceTextNotify(TObject*, const String& Text) { DeliverLine(Text); }

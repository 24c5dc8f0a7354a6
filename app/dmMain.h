#pragma once
// The main window's work apart from its controls: the program's own database and its datasets, the
// database-file list, the report and the run protocol, and the runs (backup, restore, validation and
// repair), the deletion of backups and the project commands.
//
// The data components live in the data module TdmMain, streamed from its form resource. The main window
// (TfmMain) owns one, binds its grids and editors to the module's data sources, and implements
// IMainWindow, through which the module asks for what only the window can do: show a page, a message or a
// question, repaint while a run goes on. Each handler of the window calls the module's command of the
// same job (btBackupAllClick -> BackupDatabases, btBkResClick -> RestoreDatabases, ...), passing what it
// reads from its own controls (the pressed button's tag).
//
// The module lives on the main thread. A run hands each call into the database engine (attaching to the
// service manager, the service's work, a connection that checks a database) to a thread of its own and
// waits for it while the window stays alive: the report takes the output lines as they come and the
// window repaints and handles its messages at least every TReport::AliveInterval milliseconds, also
// while the server works without a word (RunAlive). While a run goes on, its commands are disabled and
// another run is refused (Running()).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <memory>
#include <thread>
#include <vector>

#include "app/fileNames.h"
#include "rtl/Components.h"
#include "rtl/Units.h"

class Exception;
class EDatabaseError;
enum TDataAction : uint8_t;
class TBooleanField;
class TDataSet;
class TDataSource;
class TField;
class TStringField;
class TStrings;
class TdxMemData;
class TFIBDatabase;
class TpZAZBackupService;
class TpZAZDataSet;
class TpZAZDatabase;
class TpZAZRestoreService;
class TpZAZTransaction;
class TpZAZValidationService;
class TpZAZControlAndQueryService;

// The unit of the main window's data side: registers the classes its form resource names; it needs the
// unit of the compiled-in form resources (generated from dmMain.dfm, see app/CMakeLists.txt).
extern const TUnit mainUnit;
extern const TUnit dmMainResourcesUnit;

// ---- pages ----------------------------------------------------------------------------------------------

// The pages of pcAll in page order: the value is the page's position.
enum TMainPage : int32_t { mpClean, mpProjects, mpBackup, mpRestore, mpReport };

// The page codes kept in pcAll's tag (stored with the window state, read by the login).
enum TPageCode : int32_t {
  pcNoPage = 0,
  pcProjectsPage = 1,
  pcValidatePage = 2,
  pcBackupPage = 3,
  pcRestorePage = 4,
  pcReportPage = 5
};

// The page command the login runs for a stored tag: 0 and 1 the projects page, 2 to 5 their own page,
// anything else none (pcNoPage).
TPageCode LoginPageCommand(intptr_t tag);

// The code pcAll's tag keeps once `shown` became the visible page (the page control's change event). The
// backup page serves the backup and the validation command, so there the code stays the one of the
// command that showed it (3 when it was neither); the empty page keeps the code it had. Storing the code,
// not the page's position, keeps the next login opening the page the user left.
TPageCode PageCodeOfShownPage(TMainPage shown, intptr_t previousCode);

// ---- what the data side asks of the main window -----------------------------------------------------------

// What the projects page shows of the current project (the window's part of the projects data change).
struct TProjectsView {
  bool HasProjects = false;  // "Удалить", the three run items and the editors
  bool IsRemote = false;     // the server, protocol and server path fields
  String Name;               // the caption of the name panel
};

class IMainWindow {
public:
  virtual TMainPage VisiblePage() = 0;
  virtual void ShowPage(TMainPage page) = 0;
  // A message box with OK.
  virtual void ShowMessageText(const String& text) = 0;
  // A confirmation box with Yes and No; true for Yes. Every question of the program asks whether to
  // delete or replace something: "Нет" is the default button, which Return answers.
  virtual bool ConfirmYesNo(const String& text) = 0;
  // The system's default beep that ends a run.
  virtual void Beep() = 0;
  // Repaints what changed and handles the messages that wait, so that the window stays alive during a
  // run (the report calls it throttled).
  virtual void UpdateDuringRun() = 0;
  // A run starts or ended: the window disables or enables its run commands and refuses to close meanwhile.
  virtual void RunStateChanged(bool running) = 0;
  // The projects dataset changed (scroll, post, refresh, first-row move).
  virtual void ProjectsChanged(const TProjectsView& view) = 0;
  // The restore page's backups changed: its two buttons work only while there is a backup.
  virtual void BackupsChanged(bool hasBackups) = 0;
  // The file list was filled anew: the grid views that show it move to their first row.
  virtual void FileListChanged() = 0;
  // The names of the file list as the file grid of `page` (the backup page's, which validation shares, or
  // the restore page's) shows them: in the order of its rows, which a click on a header may have changed.
  // Empty where no grid shows the list: a run then takes its files by name.
  virtual std::vector<String> ShownFileOrder(TMainPage page) {
    (void)page;
    return {};
  }
  // The names of the file list whose rows the filter of the file grid of `page` hides. A grid's filter
  // narrows what the grid shows, never the list a run walks: a run takes a hidden row too. Empty where
  // no grid shows the list or no filter is on.
  virtual std::vector<String> FilteredOutFiles(TMainPage page) {
    (void)page;
    return {};
  }
  // Whether the filter of the restore page's list of backups hides the current backup, the one a restore
  // takes its files from (the filter leaves no backup to show, and the list's row stays where it was).
  virtual bool CurrentBackupFilteredOut() { return false; }
  // Whether a login dialog is up or still to come at the program's start, and whether the user has
  // logged in. The start's messages and questions wait for the login (a key typed for the dialog would
  // answer them), and what they offer to remove is offered only to a user who logged in.
  virtual bool LoginPending() { return false; }
  virtual bool LoggedIn() { return true; }

protected:
  ~IMainWindow() = default;
};

// The platform's standard ways for the four window-independent parts of IMainWindow: message boxes
// under the application's title, the confirmation box, the beep, and handling the waiting messages.
class TMainWindowDialogs : public IMainWindow {
public:
  void ShowMessageText(const String& text) override;
  bool ConfirmYesNo(const String& text) override;
  void Beep() override;
  void UpdateDuringRun() override;

protected:
  ~TMainWindowDialogs() = default;
};

// ---- the report ---------------------------------------------------------------------------------------------

// The report: the lines of meReport, the program's only log. Lines are appended at the end as they come;
// they are kept back and handed to the memo together at most every ThrottleInterval milliseconds (a few
// times a second whatever the line rate), after which the window repaints and handles its messages, so
// that a run of ten thousand output lines costs a few dozen updates of the memo. Flush hands over what
// waits at once.
class TReport {
public:
  static constexpr uint32_t ThrottleInterval = 250;
  // How often a run lets the window handle its messages while it waits for the engine (KeepAlive).
  static constexpr uint32_t AliveInterval = 50;

  TReport() = default;
  TReport(const TReport&) = delete;
  TReport& operator=(const TReport&) = delete;

  // The memo's lines (meReport->Lines()); null: the report keeps nothing.
  void SetLines(TStrings* lines);
  TStrings* Lines() const { return FLines; }
  void SetWindow(IMainWindow* window) { FWindow = window; }
  IMainWindow* Window() const { return FWindow; }

  // Appends one line; a text holding line breaks is appended as one text, as it is.
  void Add(const String& text);
  // Hands the waiting lines to the memo and lets the window update.
  void Flush();
  // Lets the window handle its messages; the waiting lines go to the memo only once the interval passed.
  void KeepAlive();
  size_t Pending() const { return FPending.size(); }

private:
  TStrings* FLines = nullptr;
  IMainWindow* FWindow = nullptr;
  std::vector<String> FPending;
  uint64_t FLastFlush = 0;
};

// The run kinds and their texts.
enum TRunKind : uint8_t { rkBackup, rkRestore, rkValidation, rkRepair };

struct TRunTexts {
  const char* Opening;
  const char* Success;
  const char* Failure;  // followed by an empty line and the failure list, one name a line
  // Validation and repair only (null for the others): the line over the files whose work failed (the
  // service could not check or mend them), and the one over the files it found errors in.
  const char* NotDone;
  const char* Damaged;
  // The message that refuses a run with no file to handle: every file ("all") or the marked ones.
  const char* NothingAll;
  const char* NothingMarked;
};
const TRunTexts& RunTexts(TRunKind kind);

// The question before a run that takes what a filter of the page's grids hides: the run's opening words
// with the number of files it takes, the backup a restore takes them from when the list of backups hides
// it (its date as text; "" when it shows), and how many of the files the file list hides, with the first
// few of their names.
String FilterHiddenRunQuestion(TRunKind kind, size_t files, const std::vector<String>& hidden,
                               const String& hiddenBackupDate = String());

// The frame every run writes around its work.
//
// Backup and restore name every failed file in their one failure list. Validation and repair keep three:
// the files not found (the run's failure line), the files the service could not handle, and the files it
// found errors in (the run itself went well for those); each non-empty list gets its line.
class TRunProtocol {
public:
  TRunProtocol(TReport& report, TRunKind kind) : FReport(report), FKind(kind) {}

  // Clears the lists; the time line, the opening line and an empty line.
  void Begin();
  // A file the run gave up itself (validation and repair: a file not found): named only.
  void Failed(const String& name);
  // A file whose work raised: named, and "Произошла ошибка : " with the error's text (ErrorText), the
  // paths the run gave the engine in its spelling named as the program names them (ServerLineText).
  // A network project's error of the server or its client library comes after the place it is about
  // (place: ServerPlaceText), so that the line says which server and which path failed.
  void Error(const String& name, const Exception& error, const std::vector<TEnginePath>& enginePaths = {},
             const String& place = String());
  // A file whose work failed after the run wrote its own line on it: named only.
  void NotDone(const String& name);
  // A file the validation or repair found errors in.
  void Damaged(const String& name);
  bool HasFailures() const { return !FFailures.empty() || !FNotDone.empty(); }
  // The names of the run's failure line, each followed by one carriage return.
  const String& FailureList() const { return FFailures; }
  const std::vector<String>& DamagedFiles() const { return FDamaged; }
  // The success line when every list is empty; otherwise each list's line, an empty line and the names,
  // one a line, then an empty line.
  void Result();
  // The closing time line and an empty line.
  void End();

  // "============== <date and time> ==============" in the short date and long time format.
  static String TimeLine();

private:
  bool KeepsApart() const { return FKind == rkValidation || FKind == rkRepair; }
  void AddList(const char* line, const std::vector<String>& names);

  TReport& FReport;
  TRunKind FKind;
  String FFailures;  // each name followed by one carriage return
  std::vector<String> FFailureNames;
  std::vector<String> FNotDone;
  std::vector<String> FDamaged;
};

// The text of an error as the report and the message boxes show it: a database library error without
// the component path its message starts with, and the server's own sentences (not the general sentence of
// its SQL code) on one line, separated by blanks; a backup or restore that stopped short, a wrong user name
// or password, an unreachable server and a database another program holds are said in Russian first.
String ErrorText(const Exception& error);
// The same without the Russian sentence before the known failures: what the library or the server said.
String ServerErrorText(const Exception& error);
// The Russian sentence of a failure the server says in its own words whatever its code: the disk full
// ("free disk space exhausted", "No space left on device"), the connection lost ("Error reading data from
// the connection"), a backup file it cannot open ("cannot open backup file"), a validation or repair of a
// database another connection holds ("secondary server attachments cannot validate databases"); "" for
// any other text.
// ErrorText puts it first, with the server's text on a line of its own after it.
String ServerFailureSentence(const String& serverText);

// Writes the report's text to the file as UTF-8 text: the lines as they were appended (a line the memo
// wraps on screen stays one line; a line the user typed stays) without the blanks at their ends, each
// followed by CR LF; a carriage return or a line feed alone becomes a line end too. Any other control
// character (C0 but the tab, DEL, C1), and each byte that starts no well-formed UTF-8 sequence, is
// written "\xHH" as NameText writes it, so that the file is UTF-8 throughout. The file is replaced;
// a failure raises EFCreateError, saying in Russian which file and why, and leaves the report as it was.
void SaveReportToFile(TStrings* lines, const String& fileName);

// Whether a backup's folder is gone: nothing under its path (a deleted folder, or one on a file system
// that is not mounted now). A folder that is there but cannot be read is not gone.
bool BackupFolderGone(const String& folder);
// The question that says so and offers to remove the backup's row.
String GoneBackupQuestion(const String& folder, const String& date);

// ---- projects and protocols ----------------------------------------------------------------------------

// The settings of a project as a run reads them (from the projects row, or from a backup row's joined
// project columns).
struct TProjectSettings {
  int32_t ID = 0;
  String Name;
  String BkFolder;
  String RsFolder;
  String ServerName;
  int32_t Protocol = 0;  // 0 for null
  String RmFolder;
  bool IsRemote = false;
  String OptionsDB;
};
TProjectSettings ReadProjectSettings(TDataSet* dataSet, const String& idField = "ID");

// Sets a service's connection from the project: its Params from OPTIONSDB, and for a network project the
// server and TCP/IP, for a local one the embedded engine. The service is deactivated first. A network
// project whose protocol is not TCP/IP is refused before (CheckRunProtocol).
void ConnectServiceTo(TpZAZControlAndQueryService* service, const TProjectSettings& project);
// "" when a run may use the project's connection; otherwise the message that refuses the run: a network
// project needs a protocol, and of the three only TCP/IP exists here; and every line of the project's
// connection options must be one the service takes (ConnectionOptionsProblem; a row stored before that
// was checked, or an edit not yet saved).
String CheckRunProtocol(const TProjectSettings& project);
// "" when the lines of a project's connection options ("Дополнительные настройки", OPTIONSDB) can be
// handed to the server as they are: blank lines, and name=value lines of user_name, password and
// sql_role_name (the name in any letter case, "isc_spb_" before it allowed), each value at most 255 bytes.
// Otherwise the message that names the field and the first line the service would refuse ("SPB Constant
// Unknown", "... Not supported") or silently pass by (no "=", no name), and why.
String ConnectionOptionsProblem(const String& optionsDB);
// ---- what the program's own database holds ----------------------------------------------------------------

// A text column of the program's own database, as the database declares it.
struct TOwnColumn {
  int32_t Length = 0;   // in characters; in bytes for a column of no character set (NONE, OCTETS); 0: unknown
  String CharacterSet;  // "UTF8", "WIN1251", ...
};
// The text columns of the program's database by "TABLE.COLUMN" (TdmMain reads them when it opens it).
using TOwnColumns = std::map<String, TOwnColumn>;
// The column as the database declares it, else as the program's database builder makes it (UTF8, the
// lengths of owndb).
TOwnColumn OwnColumnOf(const TOwnColumns& columns, const String& table, const String& column);
// "" when the column holds the text as it is; otherwise why not, naming the field by its label and the
// limit, without a full stop: bytes that are not UTF-8 (the connection's character set), a text longer
// than the column ("Поле «…» длиннее N символов (в нем M)"), or a character the column's character set
// has no place for (WIN1251: "Поле «…»: символ «…» не может храниться …").
String OwnTextProblem(const String& label, const String& text, const TOwnColumn& column);
// The text's length as the column counts it: in characters, in bytes for a column of no character set.
int32_t OwnTextLength(const String& text, const TOwnColumn& column);
// Why a write to the program's database failed, in Russian and without the engine's words or a component
// path: a text too long or one the column cannot hold, a row another copy of the program writes at the
// same time, a database open only for reading, a lost connection; else the engine's error code.
String OwnDatabaseWriteFailure(const Exception& error);
// The message of a failed write to the program's database: `what` (what was not stored) and the reason,
// for an error of the engine or the dataset library (OwnDatabaseWriteFailure); the message itself for the
// program's own exceptions (a refusal before the post, which names the field already).
String OwnDatabaseWriteMessage(const String& what, const Exception& error);
// "" when the current row of the projects dataset may be posted: every text fits its column (counted as
// the server counts, and in a character set the column has) and the connection options pass
// ConnectionOptionsProblem; otherwise the message that names the field (and the line).
String ProjectRowProblem(TDataSet* projects, const TOwnColumns& columns = {});
// Puts the text to be stored into a text field of the projects dataset (the editors' text reaches the
// fields through it, and the folder pickers' folders). Refused instead, with the message that names the
// field and ends "\r\nИзменения проекта не сохранены.", the field keeping its value: a text longer than
// the field can hold (which the field would cut without a word), with the text's own length ("… (в нем
// M)"); and a folder or path that ends in a blank, which earlier versions of the program read without it
// (they would work with another folder).
void StoreProjectText(TField* field, const String& stored, const TOwnColumns& columns);
// "" unless a folder or path of the project a run uses ends in a blank ("Директория с БД", "Директория для
// архивных копий", and for a network project "Путь до БД на сервере"): the message that refuses the run
// and names the field. Such a row was stored by another program or an earlier version (a text typed so is
// refused, StoreProjectText); the program reads it exactly as stored and never runs on it.
String ProjectPathsProblem(const TProjectSettings& project);
// "" when the project's database folder (RSFOLDER, where its files are listed, side copies made and
// restored files put in place) exists; otherwise the message that refuses the run.
String CheckDatabaseFolder(const TProjectSettings& project);
// The path of a database of the project as the engine that runs its services reaches it: on the server
// (RMFOLDER) for a network project, in RSFOLDER for a local one.
String EnginePathOf(const TProjectSettings& project, const String& fileName);
// For a network project, the server and the path of a database file of the project on it as the error
// lines of a run name them, as typed ("Сервер БД «…», БД на сервере «…»"); "" for a local project.
String ServerPlaceText(const TProjectSettings& project, const String& fileName);
// Such a path as messages and the report show it: a path on the server as typed (ServerPathText), a path
// of this computer in the one spelling of names (NameText).
String EnginePathText(const TProjectSettings& project, const String& enginePath);
// "" when the engine can record the database's path in a backup (EnginePathLimit); otherwise the report's
// sentence that says so and names the path.
String EnginePathProblem(const TProjectSettings& project, const String& fileName);
// Opens a database the way the project's runs reach it (the project's server, or the embedded engine),
// with the project's user name, password and role, and returns how many other connections it has (those
// the user may see: all of them for the administrator). Raises the library's error when it does not open.
int32_t OtherConnections(const TProjectSettings& project, const String& enginePath);
// Whether a database failed to open because its file is no usable database (not a database at all, a
// damaged or unknown on-disk structure, a read error): nobody can have it open then. A lock, a file
// in use and every other failure (the server, the password) are not that.
bool IsUnusableDatabaseError(const Exception& error);
// "" when a restored database opens the way the project's runs reach it and is online; otherwise why it
// cannot take its database's place (it does not open, or it is shut down), in the report's words.
String RestoredDatabaseProblem(const TProjectSettings& project, const String& enginePath);

// What a validation or a repair found, read from the server's summary ("Summary of validation errors"
// and one "Number of ... errors" or "Number of ... warnings" line per kind): the engine's own counts.
// A summary without any count tells of errors it did not count.
struct TValidationFindings {
  int64_t Errors = 0;
  int64_t Warnings = 0;
  bool Counted = false;
  std::vector<String> CountLines;  // "Number of database page warnings : 4", as the server wrote them
  // Errors, not only warnings: the validation and the repair name such a file among those with errors.
  bool ErrorsFound() const { return Errors > 0 || !Counted; }
};
TValidationFindings ReadValidationFindings(const String& serverText);

// The tests' way into the start of the engine beside the window (TdmMain::StartEngine): called on the
// engine's thread before the engine starts, it may hold the start there as a busy machine does.
std::function<void()>& BeforeEngineStarts();

// ---- the session's request to end the program ---------------------------------------------------------

// The folder of the reports kept of runs the session's end stopped: $XDG_STATE_HOME/vorn, or
// ~/.local/state/vorn when the variable is unset or not absolute; dataFolder (the folder of the program's
// own database) when neither is usable.
String KeptReportFolder(const String& dataFolder);

// A request of the session to end the program: a signal (SIGTERM from a logout, systemctl, kill or
// timeout; SIGINT; SIGHUP), made from any thread. While a run goes on, it says so in the report at once and
// stops before its next file (naming the files it did not handle); the window closes once no run goes on.
// 0 withdraws the request.
void RequestSessionEnd(int signal);
// The request made when the connection to the display was lost (no signal).
inline constexpr int SessionEndDisplayLost = -1;
// The signal of the request, 0 when none came.
int SessionEndSignal();

// ---- the data module ----------------------------------------------------------------------------------------

class TdmMain : public TComponent {
  RTL_CLASS(TdmMain, TComponent)
  RTL_PUBLISHED_DECL
public:
  explicit TdmMain(TComponent* AOwner);
  ~TdmMain() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // The components of the form resource.
  TpZAZDatabase* Database = nullptr;
  TpZAZTransaction* Transaction = nullptr;
  TpZAZDataSet* qProjects = nullptr;
  TpZAZDataSet* qBackups = nullptr;
  TpZAZDataSet* qOptions = nullptr;
  TdxMemData* mdDbFiles = nullptr;
  TStringField* mdDbFilesfilename = nullptr;
  TBooleanField* mdDbFilescheck = nullptr;
  TDataSource* dsProjects = nullptr;
  TDataSource* dsBackups = nullptr;
  TDataSource* dsDbFiles = nullptr;
  TpZAZBackupService* BackupService = nullptr;
  TpZAZRestoreService* RestoreService = nullptr;
  TpZAZValidationService* ValidationService = nullptr;

  void SetWindow(IMainWindow* window);
  IMainWindow* Window() const { return FWindow; }
  TReport& Report() { return FReport; }

  // ---- start-up and shutdown ----
  // The program's own database: "db.gdb" (any letter case) in the program's folder, else in the user's
  // data folder (owndb::UserDataFolder); "" when neither holds it. dataFolder is set to the folder found.
  static String FindOwnDatabase(const String& programFolder, String& dataFolder);
  // The window's creation: finds db.gdb, connects with UTF8 through the embedded engine and opens the
  // backups, projects and options datasets. When no db.gdb exists anywhere, the user's own is made in the
  // user's data folder (the first start of an installed program). Missing and not made: the message "Не
  // найдена база данных DB.GDB! Программа будет закрыта." and false (the program ends). A failure to
  // connect or open: the message that the program's database cannot be opened and why
  // (OwnDatabaseFailure), and true (the window comes up with what was opened).
  bool OpenOwnDatabase(const String& programFolder);
  // OpenOwnDatabase in steps, so that the window is shown while the engine starts: LocateOwnDatabase finds
  // (or makes) db.gdb, or says that it is missing and returns false; StartEngine starts the engine on a
  // thread of its own (a connection to db.gdb) and calls `ready` on that thread once it is up;
  // FinishOpeningOwnDatabase, on the module's thread, waits for the engine and opens the connection and the
  // datasets as OpenOwnDatabase does (once; later calls do nothing). Without StartEngine it starts the
  // engine itself.
  bool LocateOwnDatabase(const String& programFolder);
  void StartEngine(std::function<void()> ready);
  void FinishOpeningOwnDatabase();
  // What the start found (the database that did not open, what cut-off runs left, the kept reports),
  // said once the window lets it: not while a login dialog is up or still to come, and what is not the
  // failure to open only after the login succeeded (LoginPending, LoggedIn). FinishOpeningOwnDatabase
  // says it at once when nothing holds it; the window calls this again whenever a login dialog closed.
  void TellStartUpFindings();
  // Whether db.gdb was found and is still to be opened (FinishOpeningOwnDatabase).
  bool OwnDatabasePending() const { return FOwnDatabasePending; }
  // Whether the engine started by StartEngine is not up yet: FinishOpeningOwnDatabase would wait for it.
  bool EngineStarting() const { return FEngineStart.joinable() && !FEngineUp.load(); }
  // Whether the program's own database is open and its options row there.
  bool OwnDatabaseOpen() const;
  // "" when a login can be checked; otherwise why it cannot (the program's database is not open, or has
  // no options row): the login says that instead of calling the password wrong.
  String LoginRefusal() const;
  // The dated folders of the backup roots that hold backup files (*.gbk) and have no BACKUPS row, by root
  // and name; and in partial the backup files of the dated folders that were never complete (left under
  // their temporary name by a backup that was cut off, unless the process that writes them still runs).
  std::vector<String> UnrecordedBackupFolders();
  std::vector<String> UnrecordedBackupFolders(std::vector<String>& partial);
  // The message of the failed opening ("" when none failed).
  const String& OwnDatabaseFailure() const { return FOwnDatabaseFailure; }
  // The window's close: posts a pending edit of the projects, commits with retaining.
  void CloseOwnDatabase();
  // A message of a close the session's end made, which no one is there to answer: it goes to the report,
  // the report is kept for the next start (which names it), and to the standard error.
  void KeepMessageOfSessionEnd(const String& text);
  // The folder db.gdb was found in; the fallback backup root lives there.
  const String& DataFolder() const { return FDataFolder; }
  String FallbackBackupRoot() const;

  // ---- projects and the file list ----
  // "Добавить": a new project "Новый проект" with the administrator's default connection options, posted
  // and committed. The window then puts the focus into the name editor.
  void AddProject();
  // "Удалить": asks "Удалить проект <name>?"; on Yes deletes the project and commits. True when deleted.
  bool DeleteProject();
  // "Сохранить изменения": posts a pending edit, commits with retaining.
  void SaveProject();
  // A folder picker's choice (the folder's bytes): the projects row in edit state with the field (BKFOLDER
  // or RSFOLDER) set to it in the one spelling of names (FolderFieldText); neither posted nor committed.
  void SetProjectFolder(const String& fieldName, const String& folder);
  // Fills the file list from a folder and masks, in the order the inserts leave (each file inserted
  // before the one listed before it); an unknown folder leaves the list empty.
  void FillFileList(const String& folder, const String& masks);

  // ---- runs ----
  bool Running() const { return FRunning; }
  // Whether a run asks a question before its work begins (a filter hides what it takes, the backup's
  // folder is gone): the session's end answers it "Нет" and the run does not start.
  bool AskingBeforeRun() const { return FAskingBeforeRun; }
  // "Резервировать все БД" (tag 0) / "Резервировать выбранные БД" (any other tag).
  void BackupDatabases(intptr_t tag);
  // "Восстановить БД из резервной копии".
  void RestoreDatabases();
  // "Удалить резервную копию": asks, deletes the folder and, when the folder is gone, the row. A folder a
  // backup is still written into stays, and a message says why: a run of any copy of the program holds
  // it (TBackupFolderLock), or the record of made files or the files' times say so (BackupStillWritten).
  bool DeleteBackup();
  // "Проверить все БД" (0), "Проверить выбранные БД" (1), "Исправить выбранные БД" (2 and more); a
  // negative tag validates the marked files.
  void ValidateDatabases(intptr_t tag);

  // Runs work on a thread of its own and returns when it ended, raising what it raised. Meanwhile this
  // thread hands the output lines the services pass to their events (from the work's thread) to the
  // report, and lets the window repaint and handle its messages at least every AliveInterval ms.
  void RunAlive(const std::function<void()>& work);

  // ---- handlers named by the form resource ----
  void dsProjectsDataChange(TObject* Sender, TField* Field);
  void dsBackupsDataChange(TObject* Sender, TField* Field);
  // Whatever posts the projects row (the save button, a move to another project, the check box, the
  // window's close): a row the server would refuse, or whose connection options the service would, is not
  // posted; the exception's message says which field and line to mend.
  void qProjectsBeforePost(TDataSet* DataSet);
  // The folder fields of the projects and the backups (BKFOLDER, RSFOLDER) show and take a folder in the
  // one spelling of names (FolderFieldText, FolderOfFieldText); the server's path (RMFOLDER) shows and takes
  // its text as typed (ServerPathFieldText, ServerPathOfFieldText).
  void OwnDataSetAfterOpen(TDataSet* DataSet);
  // A post or a deletion of the projects or the options that the server refused: the row is cancelled (the
  // screen, the dataset and the database agree). For the projects an exception with the Russian reason
  // (OwnDatabaseWriteMessage) replaces the engine's; the options' writers say it themselves.
  void OwnDataSetWriteError(TDataSet* DataSet, EDatabaseError* E, TDataAction& Action);
  // The text columns of the program's database as it declares them (read when it opened).
  const TOwnColumns& OwnColumns() const { return FOwnColumns; }
  // A projects row posted or deleted: the backup list is read again, on the backup that was current. Its
  // rows carry their project's columns as the list read them, and the restore page shows them and every
  // restore and deletion of a backup takes its folders from them: the project as it is now, not as it was
  // when the list was read (a database folder changed would otherwise be restored into the old one).
  void qProjectsAfterPost(TDataSet* DataSet);
  void BackupServiceTextNotify(TObject* Sender, const String& Text);
  void RestoreServiceTextNotify(TObject* Sender, const String& Text);
  void ValidationServiceTextNotify(TObject* Sender, const String& Text);

private:
  class TRunScope;
  struct TWorkerLines;
  // A service's output line: to the report on the module's thread, queued for RunAlive on another; the
  // paths the file at hand gave the engine named as the program names them (ServerLineText).
  void DeliverLine(const String& line);
  // Between two files of a run: when the session asked the program to end, the run stops here and the
  // names of the files it did not handle (names[next] on) go into the protocol as not done. True when it
  // stops.
  bool StopsForSessionEnd(TRunProtocol& protocol, const std::vector<String>& names, size_t next);
  // Says once in a run's report that the program will close once the file at hand is done.
  void AnnounceSessionEnd();
  // At start: names the files an unfinished restore left in the projects' database folders, each with what
  // it is (the report all of them, the message a few and their number).
  void TellOfUnfinishedRestores();
  // At start: names the dated folders of the backup roots (the projects' and the fallback one) that hold
  // backup files but have no BACKUPS row (backups not in this program's list), and the backup files a run
  // that was cut off left under their temporary name, a message and the report; those of them the
  // program made, whose run is over, it offers to remove (a question).
  void TellOfUnrecordedBackups();
  // At start: names the reports kept of runs the session's end stopped (KeepReportOfStoppedRun), once.
  void TellOfKeptReports();
  // After a run the session's end stopped (the window closes right after it): the report goes into a file
  // named by the moment ("Отчет-dd-mm-yyyy-hh-nn-ss.txt") in the folder of kept reports
  // (KeptReportFolder), and the next start says where it is.
  void KeepReportOfStoppedRun();
  // The refusal of a backup none of whose database paths the engine can record in a backup ("" when one
  // can be: the others then fail one by one, EnginePathProblem).
  String CheckEnginePaths(const TProjectSettings& project, const std::vector<String>& files) const;
  // Before a run of `files` on `page`: when a filter of the page's grids hides some of them (or the backup
  // a restore takes them from), asks FilterHiddenRunQuestion. True when the run goes on: nothing is
  // hidden, or the answer is "Да".
  bool ConfirmWhatFiltersHide(TRunKind kind, TMainPage page, const std::vector<String>& files);
  // The names of the list's rows in the order the file grid of `page` shows them (the window's
  // ShownFileOrder; by name where it shows none): every row, or the checked ones.
  std::vector<String> ListedFiles(bool all, TMainPage page);
  // The root of the backups of a project (its backup folder, or the fallback root when empty).
  String BackupRootOf(const TProjectSettings& project) const;
  // The folder of the current backup row; false (folder empty) when the row has no root to join.
  String CurrentBackupFolder();
  // The current backup's folder is gone: says so and offers to remove its row (a question whose "Да"
  // deletes the row, after a second look that the folder is still gone). True when the row went.
  bool ForgetGoneBackup(const String& folder);

  // Reads the text columns of the program's database (OwnColumns); none when they cannot be read.
  void ReadOwnColumns();
  // Commits with retaining; a failure raises the Russian message (OwnDatabaseWriteMessage) of `what`.
  void CommitOwnChanges(const String& what);
  // The start of the engine beside the window (StartEngine).
  void WaitForEngine();
  void LetGoOfEngineConnection();

  IMainWindow* FWindow = nullptr;
  TReport FReport;
  String FDataFolder;
  String FOwnDatabasePath;
  bool FOwnDatabasePending = false;
  bool FStartUpFindingsDue = false;  // said by TellStartUpFindings once the window lets it
  std::thread FEngineStart;
  std::atomic<bool> FEngineUp{false};  // set by FEngineStart as it ends
  TFIBDatabase* FEngineConnection = nullptr;  // written by FEngineStart, read after it was joined
  String FOwnDatabaseFailure;
  bool FRunning = false;
  bool FAskingBeforeRun = false;
  bool FSessionEndBeforeWork = false;  // the session's end answered the run's question: it did not start
  bool FSessionEndSaid = false;  // the run that goes on said that the program will close
  std::thread::id FThread;
  std::unique_ptr<TWorkerLines> FWorkerLines;
  // The paths the run's file at hand gave the engine (the database, the backup file, the restore's file):
  // set on the module's thread before the engine works, read by DeliverLine on RunAlive's thread.
  std::vector<TEnginePath> FEnginePaths;
  TOwnColumns FOwnColumns;
};

// The lines a service passes from RunAlive's work thread, waiting for the module's thread.
struct TdmMain::TWorkerLines {
  std::mutex Lock;
  std::condition_variable Done;
  std::vector<String> Lines;
};

// Password change, options and the other dialogs keep their logic in their own units (password.h,
// bkOptions.h, login.h).

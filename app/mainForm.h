#pragma once
// The main window fmMain: one page control with hidden tabs (pcAll) under the main menu bar and the tool
// bar of page commands. Its data side is the data module (dmMain.h), which it owns and answers through
// IMainWindow; the handlers named by the form resource call the module's commands.
//
// The projects list, the database-file lists and the backup list are grids with their own panels on the
// pages. The projects page's editors (pnProjectEditors) are bound to the module's dsProjects when the
// window is created.

#include "app/dmMain.h"
#include "forms/Forms.h"

// What the report says when the window is asked to close while a run goes on.
inline constexpr const char* CloseRefusalText =
    "Программу нельзя закрыть, пока идет резервирование, восстановление или проверка БД. Дождитесь окончания "
    "и закройте программу снова.";

// A message box text whose words (paths, mostly) longer than `limit` characters are broken into lines
// of at most that many, after a "/" where there is one: the box wraps at blanks only and would otherwise
// grow wider than the screen.
String WrapLongWords(const String& text, size_t limit = 64);

class TButton;
class TLabel;
class TPanel;
class TPropStorageEh;
class TRegPropStorageManEh;
class TSaveDialog;
class TcxButton;
class TcxDBButtonEdit;
class TcxDBCheckBox;
class TcxDBImageComboBox;
class TcxDBMemo;
class TcxDBTextEdit;
class TcxDBLabel;
class TcxLabel;
class TcxGroupBox;
class TcxCustomGridTableItem;
class TcxCustomGridTableView;
class TcxGrid;
class TcxGridDBColumn;
class TcxGridDBTableView;
class TcxGridLevel;
class TcxMemo;
class TcxPageControl;
class TcxTabSheet;
class TdxBarButton;
class TdxBarDockControl;
class TdxBarManager;
class TdxBarSubItem;
class TfmMain;

extern TfmMain* fmMain;

class TfmMain : public TForm, public TMainWindowDialogs {
  RTL_CLASS(TfmMain, TForm)
  RTL_PUBLISHED_DECL
public:
  explicit TfmMain(TComponent* AOwner);
  void BeforeDestruction() override;
  void WndProc(TMessage& Message) override;

  // The folder the program looks for db.gdb in (set before the window is created).
  static void SetProgramFolder(const String& folder);
  static const String& ProgramFolderOfRun();

  TdmMain* Module() const { return FModule; }
  bool LoginShown() const { return FLoginShown; }
  // The login of the program's start comes before the window is built (TfmLogin::ShowAtStart): it is the
  // one of the first activation. The window is shown beneath it, disabled while it is up as under any
  // modal dialog, and becomes its owner; once it is closed the window is enabled and activated and its
  // page's first control takes the focus.
  void ShowBeneathLogin();
  void LoginAtStartClosed();
  // A successful login: the commands enabled, the login item hidden, the page of the stored code opened.
  void LoginAccepted();
  // The page command of a page code (LoginPageCommand's codes); pcNoPage does nothing.
  void RunPageCommand(TPageCode code);

  // ---- IMainWindow ----
  // A message box, its long paths broken into lines (WrapLongWords).
  void ShowMessageText(const String& text) override;
  TMainPage VisiblePage() override;
  void ShowPage(TMainPage page) override;
  void RunStateChanged(bool running) override;
  void ProjectsChanged(const TProjectsView& view) override;
  void BackupsChanged(bool hasBackups) override;
  void FileListChanged() override;
  std::vector<String> ShownFileOrder(TMainPage page) override;
  std::vector<String> FilteredOutFiles(TMainPage page) override;
  bool CurrentBackupFilteredOut() override;
  void UpdateDuringRun() override;
  // The start's login is up or still to come, or the menu's login is up: no start-up box comes meanwhile.
  bool LoginPending() override;
  bool LoggedIn() override { return FLoginAccepted; }

  // ---- components of the form resource ----
  TdxBarDockControl* dxBarDockControl1 = nullptr;
  TdxBarDockControl* dxBarDockControl2 = nullptr;
  TcxPageControl* pcAll = nullptr;
  TcxTabSheet* tsClean = nullptr;
  TcxTabSheet* tsProjects = nullptr;
  TcxTabSheet* tsBackup = nullptr;
  TcxTabSheet* tsRestory = nullptr;
  TcxTabSheet* tsReport = nullptr;
  // projects page
  TPanel* pnProjectsList = nullptr;
  TcxButton* btProjectAdd = nullptr;
  TcxButton* btProjectDel = nullptr;
  TPanel* pnPName = nullptr;
  TPanel* pnProjectEditors = nullptr;
  TLabel* lbName = nullptr;
  TcxDBTextEdit* edDBName = nullptr;
  TLabel* lbRSFolder = nullptr;
  TcxDBButtonEdit* edDBRSFolder = nullptr;
  TLabel* lbBKFolder = nullptr;
  TcxDBButtonEdit* edDBBKFolder = nullptr;
  TLabel* lbOptions = nullptr;
  TcxDBMemo* cxDBMemo = nullptr;
  TcxDBCheckBox* cbRemote = nullptr;
  TLabel* lbServername = nullptr;
  TcxDBTextEdit* edServername = nullptr;
  TLabel* lbProtocol = nullptr;
  TcxDBImageComboBox* cbProtocol = nullptr;
  TLabel* lbRmPath = nullptr;
  TcxDBTextEdit* edRmPath = nullptr;
  TPanel* pnProjectFiles = nullptr;
  TcxButton* cxButton1 = nullptr;
  // backup and validation page
  TcxGroupBox* gbBackup = nullptr;
  TPanel* pnBkProjects = nullptr;
  TPanel* pnDbFiles = nullptr;
  TcxPageControl* pcBkVal = nullptr;
  TcxTabSheet* tsBkControl = nullptr;
  TcxTabSheet* tsValControl = nullptr;
  TcxButton* btBackupAll = nullptr;
  TcxButton* btBackupSel = nullptr;
  TcxButton* btValidateFull = nullptr;
  TcxButton* btValidateSel = nullptr;
  TcxButton* cxButton4 = nullptr;
  // the current project's database folder under the lists
  TcxGroupBox* gbBkDBPath = nullptr;
  TcxDBLabel* lbBkDBPath = nullptr;
  // restore page
  TcxGroupBox* gbRestore = nullptr;
  TPanel* pnBackups = nullptr;
  TPanel* pnBkFiles = nullptr;
  TcxButton* btBkRes = nullptr;
  TcxButton* btBkDel = nullptr;
  // the chosen backup's folders
  TcxGroupBox* gbBkCurrent = nullptr;
  TcxLabel* lbBackupBkFolderTitle = nullptr;
  TcxDBLabel* lbBackupBkFolder = nullptr;
  TcxLabel* lbBackupRsFolderTitle = nullptr;
  TcxDBLabel* lbBackupRsFolder = nullptr;
  // report page
  TcxGroupBox* gbReport = nullptr;
  TcxMemo* meReport = nullptr;
  TcxButton* btSaveReport = nullptr;
  TSaveDialog* SaveDialog = nullptr;
  // bars
  TdxBarManager* dxBarManager = nullptr;
  TdxBarSubItem* bbProgram = nullptr;
  TdxBarSubItem* bbHelp = nullptr;
  TdxBarButton* bbOptions = nullptr;
  TdxBarButton* bbPassword = nullptr;
  TdxBarButton* bbLogin = nullptr;
  TdxBarButton* bbExit = nullptr;
  TdxBarButton* bbHelpExec = nullptr;
  TdxBarButton* bbAbout = nullptr;
  TdxBarButton* bbWeb = nullptr;
  TdxBarButton* bbProjects = nullptr;
  TdxBarButton* bbValidate = nullptr;
  TdxBarButton* bbBackup = nullptr;
  TdxBarButton* bbRestore = nullptr;
  TdxBarButton* bbReport = nullptr;
  // grids: the projects lists, the database-file lists, the backup list
  TcxGrid* gProjects = nullptr;
  TcxGridDBTableView* gProjectsT = nullptr;
  TcxGridDBColumn* gProjectsTNAME = nullptr;
  TcxGridLevel* gProjectsL = nullptr;
  TcxGrid* gDbFiles1 = nullptr;
  TcxGridDBTableView* gDbFiles1T = nullptr;
  TcxGridDBColumn* gDbFiles1Tfilename = nullptr;
  TcxGridLevel* gDbFiles1L = nullptr;
  TcxGrid* gBkProjects = nullptr;
  TcxGridDBTableView* gBkProjectsT = nullptr;
  TcxGridDBColumn* gBkProjectsTname = nullptr;
  TcxGridLevel* gBkProjectsL = nullptr;
  TcxGrid* gDbFiles = nullptr;
  TcxGridDBTableView* gDbFilesT = nullptr;
  TcxGridDBColumn* gDbFilesTcheck = nullptr;
  TcxGridDBColumn* gDbFilesTfilename = nullptr;
  TcxGridLevel* gDbFilesL = nullptr;
  TcxGrid* gBackup = nullptr;
  TcxGridDBTableView* gBackupT = nullptr;
  TcxGridDBColumn* gBackupTNAME = nullptr;
  TcxGridDBColumn* gBackupTBKDATE = nullptr;
  TcxGridLevel* gBackupL = nullptr;
  TcxGrid* gBkFiles = nullptr;
  TcxGridDBTableView* gBkFilesT = nullptr;
  TcxGridDBColumn* gBkFilesTcheck = nullptr;
  TcxGridDBColumn* gBkFilesTfilename = nullptr;
  TcxGridLevel* gBkFilesL = nullptr;
  // window state
  TPropStorageEh* PropStorageEh = nullptr;
  TRegPropStorageManEh* RegPropStorage = nullptr;

  // ---- handlers named by the form resource ----
  void FormCreate(TObject* Sender);
  // The backup date as the list shows it: "dd.mm.yyyy hh:mm:ss".
  void gBackupTBKDATEGetDataText(TcxCustomGridTableItem* Sender, int32_t ARecordIndex, String& AText);
  void FormActivate(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void pcAllChange(TObject* Sender);
  void bbProjectsClick(TObject* Sender);
  void bbValidateClick(TObject* Sender);
  void bbBackupClick(TObject* Sender);
  void bbRestoreClick(TObject* Sender);
  void bbReportClick(TObject* Sender);
  void bbExitClick(TObject* Sender);
  void bbHelpExecClick(TObject* Sender);
  void bbAboutClick(TObject* Sender);
  void bbWebClick(TObject* Sender);
  void bbPasswordClick(TObject* Sender);
  void bbLoginClick(TObject* Sender);
  void bbOptionsClick(TObject* Sender);
  void btProjectAddClick(TObject* Sender);
  void btProjectDelClick(TObject* Sender);
  void cxButton1Click(TObject* Sender);
  void edDBBKFolderPropertiesButtonClick(TObject* Sender, int32_t AButtonIndex);
  void edDBRSFolderPropertiesButtonClick(TObject* Sender, int32_t AButtonIndex);
  void btBackupAllClick(TObject* Sender);
  void btValidateFullClick(TObject* Sender);
  void btBkResClick(TObject* Sender);
  void btBkDelClick(TObject* Sender);
  void btSaveReportClick(TObject* Sender);

private:
  void PressPageButton(TdxBarButton* button);
  void SetRunCommandsEnabled(bool enabled);
  // The commands that open a modal window: their loop would run inside the run's message handling and
  // hold the run (its next file, its report, its clock) until the window closed.
  void SetModalCommandsEnabled(bool enabled);
  // The projects data change once more on the page just shown: its lists are rebuilt for the current
  // project, which stays the one the user chose, and the projects page shows its name and fields.
  void ShowCurrentProject();
  // The first control of the visible page takes the focus (only the window's active control while
  // another window is active: it takes the focus when the window is activated again).
  void FocusPageStart();
  // A report that grew taller shows as many lines as fit, its last one at the bottom, instead of empty
  // space under the last line.
  void ReportResized(TObject* Sender);
  void FillReportView();
  // The folder picker of a folder editor: the chosen folder goes into the editor and the project's column.
  void PickProjectFolder(TcxDBButtonEdit* editor, const String& title, const String& fieldName);

  // Opens a file or an address with the desktop's handler; a failure, also one reported later, is shown.
  void OpenInDesktop(const String& target);
  // The opener's failure in a message box; during a run in the report instead.
  void SayOpenFailure(const String& failure);
  // A grid's filter dialog or filter builder about to open: refused (done) during a run.
  void GridFilterDialogShow(TcxCustomGridTableView* Sender, TcxCustomGridTableItem* AItem, bool& ADone);
  // The report's title during a run: the time the run has taken so far.
  void ShowRunTime();

  // A login dialog closed: what the start found is said now, if the login lets it.
  void LoginClosed();

  TdmMain* FModule = nullptr;
  bool FLoginShown = false;
  bool FStartLoginClosed = false;  // the login of the program's start (or of the first activation) closed
  bool FLoginAccepted = false;
  bool FStartUpFindingsPosted = false;
  bool FLoginPosted = false;
  bool FDisabledForLogin = false;  // disabled by ShowBeneathLogin
  bool FRunning = false;
  bool FCloseRefused = false;  // a close request came during the run that goes on
  String FReportCaption;
  uint64_t FRunStart = 0;
  int64_t FRunSeconds = -1;
  bool FReportFillPosted = false;
  String FReportFolder;  // where the report was saved last
};

// The unit of the program's forms: registers the classes their form resources name.
extern const TUnit mainFormUnit;

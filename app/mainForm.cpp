#include "app/mainForm.h"

#include <algorithm>
#include <utility>

#include "app/about.h"
#include "app/bkOptions.h"
#include "app/fileNames.h"
#include "app/login.h"
#include "app/password.h"
#include "app/VORN.h"
#include "datasets/pZAZDataSet.h"
#include "db/DB.h"
#include "forms/Dialogs.h"
#include "forms/ExtCtrls.h"
#include "forms/Menus.h"
#include "forms/StdCtrls.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Clock.h"
#include "rtl/DateTime.h"
#include "rtl/Variants.h"
#include "rtl/Files.h"
#include "rtl/TypInfo.h"
#include "ui/barcontrols/dxBarItems.h"
#include "ui/bars/dxBar.h"
#include "ui/editors-more/cxDBEdit.h"
#include "ui/editors-more/cxDBLabel.h"
#include "ui/editors-more/cxGroupBox.h"
#include "ui/editors-more/cxLabel.h"
#include "ui/editors-more/cxMemo.h"
#include "ui/editors/cxButtons.h"
#include "ui/grid/cxGrid.h"
#include "ui/grid/cxGridDBTableView.h"
#include "ui/grid/cxGridLevel.h"
#include "ui/pagecontrol/cxPC.h"
#include "ui/propstorage/BrowseFolderDlg.h"
#include "ui/propstorage/PropStorageEh.h"

TfmMain* fmMain = nullptr;

namespace {

// Posted by the first activation: the login dialog comes once the window is fully shown.
constexpr UINT WM_SHOWLOGIN = WM_APP + 1;
// Posted by the thread that waits for the desktop's opener (help, home page) when it failed.
constexpr UINT WM_DESKTOPOPENFAILED = WM_APP + 2;
// Posted by the report's resize: its view is filled once the memo has its new size.
constexpr UINT WM_FILLREPORTVIEW = WM_APP + 3;
// Posted by the thread that starts the database engine once it is up: the program's database opens.
constexpr UINT WM_OWNDATABASEREADY = WM_APP + 4;
// Posted when a login dialog closed: what the start found is said (TdmMain::TellStartUpFindings).
constexpr UINT WM_TELLSTARTUPFINDINGS = WM_APP + 5;

String& ProgramFolderSetting() {
  static String folder;
  return folder;
}

// The name the save dialog offers for the report: the moment it is saved, as the backup folders are named.
String ReportFileName(TDateTime moment) { return "Отчет-" + FormatDateTime("dd-mm-yyyy-hh-nn-ss", moment) + ".txt"; }

void StartMainForm() {
  RegisterClasses({TfmMain::StaticClass(), TcxPageControl::StaticClass(), TcxTabSheet::StaticClass(),
                   TcxButton::StaticClass(), TSaveDialog::StaticClass(), TPropStorageEh::StaticClass(),
                   TRegPropStorageManEh::StaticClass()});
}

void FinishMainForm() {
  UnRegisterClasses({TfmMain::StaticClass(), TcxPageControl::StaticClass(), TcxTabSheet::StaticClass(),
                     TcxButton::StaticClass(), TSaveDialog::StaticClass(), TPropStorageEh::StaticClass(),
                     TRegPropStorageManEh::StaticClass()});
}

}  // namespace

constinit const TUnit mainFormUnit{"mainForm", {&mainUnit}, &StartMainForm, &FinishMainForm};

RTL_PUBLISHED(TfmMain) {
  using T = TfmMain;
  field("dxBarDockControl1", &T::dxBarDockControl1);
  field("dxBarDockControl2", &T::dxBarDockControl2);
  field("pcAll", &T::pcAll);
  field("lbName", &T::lbName);
  field("edDBName", &T::edDBName);
  field("lbRSFolder", &T::lbRSFolder);
  field("edDBRSFolder", &T::edDBRSFolder);
  field("lbBKFolder", &T::lbBKFolder);
  field("edDBBKFolder", &T::edDBBKFolder);
  field("lbOptions", &T::lbOptions);
  field("cxDBMemo", &T::cxDBMemo);
  field("cbRemote", &T::cbRemote);
  field("lbServername", &T::lbServername);
  field("edServername", &T::edServername);
  field("lbProtocol", &T::lbProtocol);
  field("cbProtocol", &T::cbProtocol);
  field("lbRmPath", &T::lbRmPath);
  field("edRmPath", &T::edRmPath);
  field("tsClean", &T::tsClean);
  field("tsProjects", &T::tsProjects);
  field("tsBackup", &T::tsBackup);
  field("tsRestory", &T::tsRestory);
  field("tsReport", &T::tsReport);
  field("pnProjectsList", &T::pnProjectsList);
  field("btProjectAdd", &T::btProjectAdd);
  field("btProjectDel", &T::btProjectDel);
  field("pnPName", &T::pnPName);
  field("pnProjectEditors", &T::pnProjectEditors);
  field("pnProjectFiles", &T::pnProjectFiles);
  field("cxButton1", &T::cxButton1);
  field("gbBackup", &T::gbBackup);
  field("pnBkProjects", &T::pnBkProjects);
  field("pnDbFiles", &T::pnDbFiles);
  field("pcBkVal", &T::pcBkVal);
  field("tsBkControl", &T::tsBkControl);
  field("tsValControl", &T::tsValControl);
  field("btBackupAll", &T::btBackupAll);
  field("btBackupSel", &T::btBackupSel);
  field("btValidateFull", &T::btValidateFull);
  field("btValidateSel", &T::btValidateSel);
  field("cxButton4", &T::cxButton4);
  field("gbBkDBPath", &T::gbBkDBPath);
  field("lbBkDBPath", &T::lbBkDBPath);
  field("gbRestore", &T::gbRestore);
  field("pnBackups", &T::pnBackups);
  field("pnBkFiles", &T::pnBkFiles);
  field("btBkRes", &T::btBkRes);
  field("btBkDel", &T::btBkDel);
  field("gbBkCurrent", &T::gbBkCurrent);
  field("lbBackupBkFolderTitle", &T::lbBackupBkFolderTitle);
  field("lbBackupBkFolder", &T::lbBackupBkFolder);
  field("lbBackupRsFolderTitle", &T::lbBackupRsFolderTitle);
  field("lbBackupRsFolder", &T::lbBackupRsFolder);
  field("gbReport", &T::gbReport);
  field("meReport", &T::meReport);
  field("btSaveReport", &T::btSaveReport);
  field("SaveDialog", &T::SaveDialog);
  field("dxBarManager", &T::dxBarManager);
  field("bbProgram", &T::bbProgram);
  field("bbHelp", &T::bbHelp);
  field("bbOptions", &T::bbOptions);
  field("bbPassword", &T::bbPassword);
  field("bbLogin", &T::bbLogin);
  field("bbExit", &T::bbExit);
  field("bbHelpExec", &T::bbHelpExec);
  field("bbAbout", &T::bbAbout);
  field("bbWeb", &T::bbWeb);
  field("bbProjects", &T::bbProjects);
  field("bbValidate", &T::bbValidate);
  field("bbBackup", &T::bbBackup);
  field("bbRestore", &T::bbRestore);
  field("bbReport", &T::bbReport);
  field("PropStorageEh", &T::PropStorageEh);
  field("RegPropStorage", &T::RegPropStorage);
  field("gProjects", &T::gProjects);
  field("gProjectsT", &T::gProjectsT);
  field("gProjectsTNAME", &T::gProjectsTNAME);
  field("gProjectsL", &T::gProjectsL);
  field("gDbFiles1", &T::gDbFiles1);
  field("gDbFiles1T", &T::gDbFiles1T);
  field("gDbFiles1Tfilename", &T::gDbFiles1Tfilename);
  field("gDbFiles1L", &T::gDbFiles1L);
  field("gBkProjects", &T::gBkProjects);
  field("gBkProjectsT", &T::gBkProjectsT);
  field("gBkProjectsTname", &T::gBkProjectsTname);
  field("gBkProjectsL", &T::gBkProjectsL);
  field("gDbFiles", &T::gDbFiles);
  field("gDbFilesT", &T::gDbFilesT);
  field("gDbFilesTcheck", &T::gDbFilesTcheck);
  field("gDbFilesTfilename", &T::gDbFilesTfilename);
  field("gDbFilesL", &T::gDbFilesL);
  field("gBackup", &T::gBackup);
  field("gBackupT", &T::gBackupT);
  field("gBackupTNAME", &T::gBackupTNAME);
  field("gBackupTBKDATE", &T::gBackupTBKDATE);
  field("gBackupL", &T::gBackupL);
  field("gBkFiles", &T::gBkFiles);
  field("gBkFilesT", &T::gBkFilesT);
  field("gBkFilesTcheck", &T::gBkFilesTcheck);
  field("gBkFilesTfilename", &T::gBkFilesTfilename);
  field("gBkFilesL", &T::gBkFilesL);
  method("FormCreate", &T::FormCreate);
  method("FormActivate", &T::FormActivate);
  method("FormClose", &T::FormClose);
  method("FormCloseQuery", &T::FormCloseQuery);
  method("pcAllChange", &T::pcAllChange);
  method("bbProjectsClick", &T::bbProjectsClick);
  method("bbValidateClick", &T::bbValidateClick);
  method("bbBackupClick", &T::bbBackupClick);
  method("bbRestoreClick", &T::bbRestoreClick);
  method("bbReportClick", &T::bbReportClick);
  method("bbExitClick", &T::bbExitClick);
  method("bbHelpExecClick", &T::bbHelpExecClick);
  method("bbAboutClick", &T::bbAboutClick);
  method("bbWebClick", &T::bbWebClick);
  method("bbPasswordClick", &T::bbPasswordClick);
  method("bbLoginClick", &T::bbLoginClick);
  method("bbOptionsClick", &T::bbOptionsClick);
  method("btProjectAddClick", &T::btProjectAddClick);
  method("btProjectDelClick", &T::btProjectDelClick);
  method("cxButton1Click", &T::cxButton1Click);
  method("edDBBKFolderPropertiesButtonClick", &T::edDBBKFolderPropertiesButtonClick);
  method("edDBRSFolderPropertiesButtonClick", &T::edDBRSFolderPropertiesButtonClick);
  method("btBackupAllClick", &T::btBackupAllClick);
  method("btValidateFullClick", &T::btValidateFullClick);
  method("btBkResClick", &T::btBkResClick);
  method("btBkDelClick", &T::btBkDelClick);
  method("btSaveReportClick", &T::btSaveReportClick);
}

TfmMain::TfmMain(TComponent* AOwner) : TForm(AOwner) {}

void TfmMain::BeforeDestruction() {
  // The module's data changes must not reach a window whose controls are going.
  if (FModule) FModule->SetWindow(nullptr);
  if (FModule) FModule->Report().SetLines(nullptr);
  if (fmMain == this) fmMain = nullptr;
  TForm::BeforeDestruction();
}

void TfmMain::SetProgramFolder(const String& folder) { ProgramFolderSetting() = folder; }
const String& TfmMain::ProgramFolderOfRun() { return ProgramFolderSetting(); }

// ---- start-up, login and shutdown ------------------------------------------------------------------------

void TfmMain::FormCreate(TObject*) {
  fmMain = this;
  FModule = New<TdmMain>(this);
  FModule->Report().SetLines(meReport->Lines());
  FModule->SetWindow(this);
  // The text editors of the project take what is typed or pasted whole (their form resource sets no
  // maximum length, which would default to the field's size in bytes and cut a paste without a word): a
  // text longer than its column is refused as it is handed over, with its own length.
  for (TcxCustomEdit* editor : std::initializer_list<TcxCustomEdit*>{edDBName, edDBRSFolder, edDBBKFolder, cxDBMemo,
                                                                     cbRemote, edServername, edRmPath, cbProtocol})
    static_cast<TcxDBEditDataBinding*>(editor->DataBinding())->SetDataSource(FModule->dsProjects);
  lbBkDBPath->DataBinding()->SetDataSource(FModule->dsProjects);
  for (TcxDBLabel* label : {lbBackupBkFolder, lbBackupRsFolder}) label->DataBinding()->SetDataSource(FModule->dsBackups);
  // The grids read the module's data sources, which exist only now that the module does.
  for (TcxGridDBTableView* view : {gProjectsT, gBkProjectsT}) view->DataController()->SetDataSource(FModule->dsProjects);
  for (TcxGridDBTableView* view : {gDbFiles1T, gDbFilesT, gBkFilesT}) view->DataController()->SetDataSource(FModule->dsDbFiles);
  gBackupT->DataController()->SetDataSource(FModule->dsBackups);
  gBackupTBKDATE->OnGetDataText = TcxGridGetDataTextEvent(this, &TfmMain::gBackupTBKDATEGetDataText);
  for (TcxGridDBTableView* view : {gProjectsT, gBkProjectsT, gDbFiles1T, gDbFilesT, gBkFilesT, gBackupT})
    view->SetOnFilterDialogShow(TcxGridFilterDialogShowEvent(this, &TfmMain::GridFilterDialogShow));
  if (TWinControl* inner = meReport->InnerControl()) inner->OnResize = TNotifyEvent(this, &TfmMain::ReportResized);
  // Before the login every command is disabled: the page control, which is no Tab stop (it shows no focus),
  // takes the focus at the first activation, so that the window has its activation and the login comes.
  SetActiveControl(pcAll);
  String folder = ProgramFolderSetting();
  if (folder.empty()) folder = ProgramFolder();
  if (!FModule->LocateOwnDatabase(folder)) {
    SetProgramExitCode(ExitNoOwnDatabase);
    Application->Terminate();
    return;
  }
  // The engine starts beside the window: the window and the login dialog are shown meanwhile, and the
  // program's database opens once the engine is up (or when the password is checked, whichever comes
  // first).
  const HWND window = Handle();
  FModule->StartEngine([window] { PostMessage(window, WM_OWNDATABASEREADY, 0, 0); });
}

void TfmMain::FormActivate(TObject*) {
  // The first activation can come before the window is shown in full (and before its stored state, the
  // page code the login opens, is read); the dialog is shown from the message queue instead. The window is
  // activated again while the dialog is up and when it closes: the flags keep the login to one showing.
  if (FLoginShown || FLoginPosted || Application->Terminated()) return;
  FLoginPosted = PostMessage(Handle(), WM_SHOWLOGIN, 0, 0);
}

void TfmMain::WndProc(TMessage& Message) {
  if (Message.Msg == WM_DESKTOPOPENFAILED) {
    for (String failure = TakeDesktopOpenFailure(); !failure.empty(); failure = TakeDesktopOpenFailure())
      SayOpenFailure(failure);
    return;
  }
  if (Message.Msg == WM_OWNDATABASEREADY) {
    if (FModule && !Application->Terminated()) FModule->FinishOpeningOwnDatabase();
    return;
  }
  if (Message.Msg == WM_TELLSTARTUPFINDINGS) {
    FStartUpFindingsPosted = false;
    if (FModule && !Application->Terminated()) FModule->TellStartUpFindings();
    return;
  }
  if (Message.Msg == WM_FILLREPORTVIEW) {
    FReportFillPosted = false;
    FillReportView();
    return;
  }
  if (Message.Msg != WM_SHOWLOGIN) {
    TForm::WndProc(Message);
    return;
  }
  if (FLoginShown || Application->Terminated()) return;
  FLoginShown = true;
  if (fmLogin) fmLogin->ShowModal();
  // The focus the window had before the dialog (the page control, which hands it to its page's first
  // list) is not what the page command chose: the page's first stop takes it and shows it at once.
  if (!Application->Terminated()) FocusPageStart();
  LoginClosed();
}

bool TfmMain::LoginPending() { return !FStartLoginClosed || (fmLogin && fmLogin->Visible()); }

void TfmMain::LoginClosed() {
  FStartLoginClosed = true;
  // Said from the message queue: once the window is shown and has the keyboard, after the dialog's own
  // keys were handled.
  if (!FStartUpFindingsPosted && HandleAllocated() && !Application->Terminated())
    FStartUpFindingsPosted = PostMessage(Handle(), WM_TELLSTARTUPFINDINGS, 0, 0);
}

void TfmMain::ShowBeneathLogin() {
  FLoginShown = true;
  if (!fmLogin || !fmLogin->Visible() || Application->Terminated()) return;  // the application shows the window
  SetWindowLongPtr(fmLogin->Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(Handle()));
  EnableWindow(Handle(), FALSE);
  FDisabledForLogin = true;
  Show();
  // Showing the window activated it; the dialog, its keyboard and its password editor have it again.
  if (fmLogin && fmLogin->Visible()) SetActiveWindow(fmLogin->Handle());
}

void TfmMain::LoginAtStartClosed() {
  // The window takes keys and clicks from now on: those made before the login went from the screen (a
  // second Return while it checked the password) are no commands of this window. What was typed after it
  // went, once the window system gave this window the keyboard, is the user's first command here.
  DiscardInputTypedFor(fmLogin);
  if (FDisabledForLogin) {
    FDisabledForLogin = false;
    EnableWindow(Handle(), TRUE);
  }
  LoginClosed();
  if (!Visible() || Application->Terminated()) return;
  SetActiveWindow(Handle());
  FocusPageStart();
}

void TfmMain::LoginAccepted() {
  for (TdxBarButton* b : {bbProjects, bbPassword, bbBackup, bbRestore, bbValidate, bbOptions, bbReport})
    b->SetEnabled(true);
  bbLogin->SetVisible(ivNever);
  FLoginAccepted = true;
  RunPageCommand(LoginPageCommand(pcAll->Tag()));
}

void TfmMain::RunPageCommand(TPageCode code) {
  switch (code) {
    case pcProjectsPage: bbProjectsClick(bbProjects); break;
    case pcValidatePage: bbValidateClick(bbValidate); break;
    case pcBackupPage: bbBackupClick(bbBackup); break;
    case pcRestorePage: bbRestoreClick(bbRestore); break;
    case pcReportPage: bbReportClick(bbReport); break;
    case pcNoPage: break;
  }
}

void TfmMain::FormCloseQuery(TObject*, bool& CanClose) {
  // A run holds the service call and the datasets; the window stays until it ends, and says why where the
  // run shows itself: once in the report, and in the report's title for the rest of the run. A message box
  // would hold the report and the run's next file until the user answers it.
  if (!FModule || !FModule->Running()) return;
  CanClose = false;
  if (FCloseRefused) return;
  FCloseRefused = true;
  FModule->Report().Add(CloseRefusalText);
  FModule->Report().Flush();
  FRunSeconds = -1;
  ShowRunTime();
}

void TfmMain::FormClose(TObject*, TCloseAction&) {
  if (!FModule) return;
  try {
    FModule->CloseOwnDatabase();
  } catch (const Exception& e) {
    const String text = OwnDatabaseWriteMessage("Изменения проекта не сохранены", e);
    // At the session's end no one answers a message box (a logout waits for the program, a lost display
    // cannot show one): the message waits for the next start instead.
    if (SessionEndSignal() != 0) FModule->KeepMessageOfSessionEnd(text);
    else ShowMessageText(text);
  }
}

String WrapLongWords(const String& text, size_t limit) {
  // Counted in characters, not bytes: a Cyrillic letter takes two.
  auto isLead = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
  auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); };
  String out;
  out.reserve(text.size() + text.size() / 16);
  size_t i = 0;
  while (i < text.size()) {
    const size_t end = text.find_first_of(" \t\r\n", i);
    const size_t wordEnd = end == String::npos ? text.size() : end;
    // The word in pieces of at most `limit` characters, each ending after its last "/" when it has one.
    size_t start = i;
    while (start < wordEnd) {
      size_t chars = 0, pos = start, cut = String::npos;
      while (pos < wordEnd) {
        // A byte of a name written as "\xHH" (NameText) stays whole on one line, and its backslash is no
        // place to break.
        const bool escape = text[pos] == '\\' && pos + 3 < wordEnd && text[pos + 1] == 'x' &&
                            isHex(text[pos + 2]) && isHex(text[pos + 3]);
        const size_t width = escape ? 4 : isLead(text[pos]) ? 1 : 0;
        if (width > 0 && chars > 0 && chars + width > limit) break;
        chars += width;
        if (escape) {
          pos += 4;
          continue;
        }
        if (text[pos] == '/' || text[pos] == '\\') cut = pos + 1;
        ++pos;
      }
      if (pos >= wordEnd) {
        out.append(text, start, wordEnd - start);
        break;
      }
      if (cut == String::npos || cut <= start) cut = pos;
      out.append(text, start, cut - start);
      out += "\r\n";
      start = cut;
    }
    if (end == String::npos) break;
    out += text[end];
    i = end + 1;
  }
  return out;
}

void TfmMain::ShowMessageText(const String& text) {
  // A message waits for the user: the pointer over it is the normal one, also when it comes while the
  // login dialog shows that the program is busy (a missing db.gdb found while the main window is built).
  const TCursor busy = Screen->Cursor();
  if (busy == crHourGlass) SetScreenCursorBack(crDefault);
  TMainWindowDialogs::ShowMessageText(WrapLongWords(Utf8Line(text)));
  if (busy == crHourGlass && Screen) Screen->SetCursor(busy);
}

// ---- pages ------------------------------------------------------------------------------------------------

TMainPage TfmMain::VisiblePage() {
  const int32_t index = pcAll->ActivePageIndex();
  return index >= mpClean && index <= mpReport ? static_cast<TMainPage>(index) : mpClean;
}

void TfmMain::ShowPage(TMainPage page) { pcAll->SetActivePageIndex(static_cast<int32_t>(page)); }

void TfmMain::pcAllChange(TObject*) {
  const int32_t index = pcAll->ActivePageIndex();
  if (index < mpClean || index > mpReport) return;
  pcAll->SetTag(PageCodeOfShownPage(static_cast<TMainPage>(index), pcAll->Tag()));
  // The bar lights the report page however it came: a run shows it from the page that started the run,
  // whose button would stay down otherwise.
  if (index == mpReport) PressPageButton(bbReport);
}

void TfmMain::PressPageButton(TdxBarButton* button) {
  if (button && !button->Down()) button->SetDown(true);
}

void TfmMain::ShowCurrentProject() {
  // The current project is the one the user chose last (a click in a projects list), not the first one:
  // the page's lists and the projects page's name and server fields are made anew for it. A change left
  // in the editors is posted first, as a move of the dataset would post it.
  if (FModule->qProjects->Active()) FModule->qProjects->CheckBrowseMode();
  FModule->dsProjectsDataChange(FModule->dsProjects, nullptr);
}

namespace {

// A list shows the focus on its current row: one with no rows shows none.
bool ShowsItsFocus(TWinControl* control) {
  // The stop is the list's view site, inside the grid.
  TcxGrid* grid = nullptr;
  for (TWinControl* c = control; c && !grid; c = c->Parent()) grid = dynamic_cast<TcxGrid*>(c);
  if (!grid) return true;
  TcxCustomGridView* view = grid->FocusedView() ? grid->FocusedView() : grid->ActiveView();
  return !view || view->DataController()->GetRecordCount() > 0;
}

}  // namespace

void TfmMain::FocusPageStart() {
  TcxTabSheet* page = pcAll->ActivePage();
  if (!page || !page->Showing()) return;
  // The page's first stop that shows the focus takes it (with no project yet the projects list is empty, and
  // "Добавить" comes first).
  TWinControl* first = page->FindNextControl(nullptr, true, true, false);
  for (TWinControl* c = first; c;) {
    if (ShowsItsFocus(c)) {
      first = c;
      break;
    }
    c = page->FindNextControl(c, true, true, false);
    if (c == first) break;  // none shows it: the first stop
  }
  if (!first || !first->CanFocus()) return;
  if (Active())
    first->SetFocus();
  else
    SetActiveControl(first);
}

void TfmMain::bbProjectsClick(TObject*) {
  PressPageButton(bbProjects);
  ShowPage(mpProjects);
  pcAll->SetTag(pcProjectsPage);
  ShowCurrentProject();
  FocusPageStart();
}

void TfmMain::bbValidateClick(TObject*) {
  PressPageButton(bbValidate);
  gbBackup->SetCaption(" Проверка БД ");
  pcAll->SetTag(pcValidatePage);
  ShowPage(mpBackup);
  pcAll->SetTag(pcValidatePage);
  pcBkVal->SetActivePage(tsValControl);
  ShowCurrentProject();
  FocusPageStart();
}

void TfmMain::bbBackupClick(TObject*) {
  PressPageButton(bbBackup);
  gbBackup->SetCaption(" Резервирование БД ");
  pcAll->SetTag(pcBackupPage);
  ShowPage(mpBackup);
  pcAll->SetTag(pcBackupPage);
  pcBkVal->SetActivePage(tsBkControl);
  ShowCurrentProject();
  FocusPageStart();
}

void TfmMain::bbRestoreClick(TObject*) {
  PressPageButton(bbRestore);
  ShowPage(mpRestore);
  FModule->qBackups->First();
  pcAll->SetTag(pcRestorePage);
  FocusPageStart();
}

void TfmMain::bbReportClick(TObject*) {
  PressPageButton(bbReport);
  ShowPage(mpReport);
  pcAll->SetTag(pcReportPage);
  FocusPageStart();
}

// ---- program and help commands ----------------------------------------------------------------------------

void TfmMain::bbExitClick(TObject*) { Close(); }

void TfmMain::OpenInDesktop(const String& target) {
  HWND window = Handle();
  const String failure = OpenWithDesktop(target, [window] { PostMessage(window, WM_DESKTOPOPENFAILED, 0, 0); });
  if (!failure.empty()) SayOpenFailure(failure);
}

void TfmMain::GridFilterDialogShow(TcxCustomGridTableView*, TcxCustomGridTableItem*, bool& ADone) {
  // The filter dialogs of the grids are modal too: not during a run (their drop-downs filter as before).
  ADone = FRunning;
}

void TfmMain::SayOpenFailure(const String& failure) {
  // Help and the home page stay at hand during a run; a box there would hold the run until it closed.
  if (FRunning)
    FModule->Report().Add(failure);
  else
    ShowMessageText(failure);
}

void TfmMain::bbHelpExecClick(TObject*) { OpenInDesktop(IncludeTrailingPathDelimiter(ProgramFolder()) + HelpPageName); }

void TfmMain::bbWebClick(TObject*) { OpenInDesktop(HomePageAddress); }

// The dialogs are disabled during a run (SetModalCommandsEnabled); the handlers refuse them too.
void TfmMain::bbAboutClick(TObject*) {
  if (fmAbout && !FRunning) fmAbout->ShowModal();
}

void TfmMain::bbPasswordClick(TObject*) {
  if (fmPassword && !FRunning) fmPassword->ShowModal();
}

void TfmMain::bbLoginClick(TObject*) {
  if (!fmLogin || FRunning) return;
  fmLogin->ShowModal();
  // What was typed for the dialog after its answer (a second Return) is no command of this window.
  DiscardInputTypedFor(fmLogin);
  LoginClosed();
}

void TfmMain::bbOptionsClick(TObject*) {
  if (!FRunning) ShowOptionsDialog(FModule);
}

// ---- projects, runs and the report ------------------------------------------------------------------------

void TfmMain::btProjectAddClick(TObject*) {
  FModule->AddProject();
  if (edDBName->CanFocus()) edDBName->SetFocus();
}

void TfmMain::btProjectDelClick(TObject*) { FModule->DeleteProject(); }

void TfmMain::cxButton1Click(TObject*) { FModule->SaveProject(); }

void TfmMain::PickProjectFolder(TcxDBButtonEdit* editor, const String& title, const String& fieldName) {
  if (FRunning) return;
  // The field shows the folder in the one spelling of names, which the picker reads back to its bytes.
  String folder = FileNameFromText(editor->GetEditText());
  // The platform's windows carry no help context of their own; the dialog gets none.
  if (!BrowseForDirectory(folder, title)) return;
  editor->PutEditText(FolderFieldText(folder));
  FModule->SetProjectFolder(fieldName, folder);
}

void TfmMain::edDBBKFolderPropertiesButtonClick(TObject*, int32_t) {
  PickProjectFolder(edDBBKFolder, "Директория для архивных копий", "BKFOLDER");
}

void TfmMain::edDBRSFolderPropertiesButtonClick(TObject*, int32_t) {
  PickProjectFolder(edDBRSFolder, "Директория с БД", "RSFOLDER");
}

void TfmMain::btBackupAllClick(TObject* Sender) {
  auto* c = dynamic_cast<TComponent*>(Sender);
  FModule->BackupDatabases(c ? c->Tag() : 0);
}

void TfmMain::btValidateFullClick(TObject* Sender) {
  auto* c = dynamic_cast<TComponent*>(Sender);
  FModule->ValidateDatabases(c ? c->Tag() : 0);
}

void TfmMain::btBkResClick(TObject*) { FModule->RestoreDatabases(); }

void TfmMain::btBkDelClick(TObject*) { FModule->DeleteBackup(); }

void TfmMain::btSaveReportClick(TObject*) {
  // The dialog opens where the report was saved last, else in the user's home (not in the folder the
  // program happens to run in), with a name that tells the reports apart.
  String folder = FReportFolder;
  if (folder.empty() || !DirectoryExists(folder)) folder = GetEnvironmentVariable("HOME");
  SaveDialog->SetInitialDir(folder);
  SaveDialog->SetFileName(ReportFileName(Now()));
  if (!SaveDialog->Execute()) return;
  try {
    SaveReportToFile(meReport->Lines(), SaveDialog->FileName());
    FReportFolder = ExtractFileDir(SaveDialog->FileName());
  } catch (const Exception& e) {
    ShowMessageText(e.Message());
  }
}

// ---- what the module asks of the window -------------------------------------------------------------------

void TfmMain::SetRunCommandsEnabled(bool enabled) {
  for (TcxButton* b : {btBackupAll, btBackupSel, btValidateFull, btValidateSel, cxButton4, btBkRes, btBkDel,
                       btProjectAdd, btProjectDel, cxButton1, btSaveReport})
    b->SetEnabled(enabled);
}

void TfmMain::SetModalCommandsEnabled(bool enabled) {
  for (TdxBarButton* b : {bbOptions, bbPassword, bbAbout, bbLogin}) b->SetEnabled(enabled);
  for (TcxDBButtonEdit* picker : {edDBRSFolder, edDBBKFolder})
    for (int32_t i = 0; i < picker->Properties()->Buttons()->Count(); ++i)
      picker->Properties()->Buttons()->Items(i)->SetEnabled(enabled);
}

void TfmMain::RunStateChanged(bool running) {
  FRunning = running;
  SetRunCommandsEnabled(!running);
  // Runs come only after the login, which enabled every one of them.
  SetModalCommandsEnabled(!running);
  // The report's title shows that a run goes on and for how long.
  if (running) {
    // Shown from the first update of the run on: a run refused before it starts shows nothing.
    FReportCaption = gbReport->Caption();
    FRunStart = GetTickCount64();
    FRunSeconds = -1;
    FCloseRefused = false;
  } else {
    if (!FReportCaption.empty()) {
      gbReport->SetCaption(FReportCaption);
      FReportCaption.clear();
    }
    // The run's button was disabled with the focus on it, on a page the run left: the report page's first
    // control takes the focus, where Space and Enter work.
    if (VisiblePage() == mpReport) FocusPageStart();
  }
}

void TfmMain::ShowRunTime() {
  const auto seconds = static_cast<int64_t>((GetTickCount64() - FRunStart) / 1000);
  if (seconds == FRunSeconds) return;
  FRunSeconds = seconds;
  const String ss = IntToStr(seconds % 60);
  gbReport->SetCaption(" Протокол действий : выполняется " + IntToStr(seconds / 60) + ":" + (ss.size() < 2 ? "0" : "") +
                       ss + (FCloseRefused ? " (закрыть программу можно после окончания)" : "") + " ");
}

void TfmMain::UpdateDuringRun() {
  if (FRunning) ShowRunTime();
  Update();
  TMainWindowDialogs::UpdateDuringRun();
}

void TfmMain::ProjectsChanged(const TProjectsView& view) {
  btProjectDel->SetVisible(view.HasProjects);
  for (TdxBarButton* b : {bbValidate, bbBackup, bbRestore}) b->SetVisible(view.HasProjects ? ivAlways : ivNever);
  for (TControl* editor : std::initializer_list<TControl*>{edDBName, edDBRSFolder, edDBBKFolder, cbRemote, edServername,
                                                          edRmPath, cxDBMemo})
    editor->SetEnabled(view.HasProjects);
  if (VisiblePage() != mpProjects) return;
  pnPName->SetCaption(view.Name);
  pnPName->Invalidate();  // the title shows the new name at once
  for (TControl* network : std::initializer_list<TControl*>{lbServername, edServername, lbProtocol, cbProtocol,
                                                            lbRmPath, edRmPath})
    network->SetVisible(view.IsRemote);
}

void TfmMain::BackupsChanged(bool hasBackups) {
  btBkRes->SetEnabled(hasBackups && !FRunning);
  btBkDel->SetEnabled(hasBackups && !FRunning);
}

void TfmMain::FileListChanged() {
  // A new file list starts at its first row in every grid that shows it.
  for (TcxGridDBTableView* view : {gDbFilesT, gDbFiles1T, gBkFilesT}) view->DataController()->GotoFirst();
}

std::vector<String> TfmMain::ShownFileOrder(TMainPage page) {
  TcxGridDBColumn* column = page == mpBackup ? gDbFilesTfilename : page == mpRestore ? gBkFilesTfilename : nullptr;
  std::vector<String> names;
  if (!column) return names;
  // The view's record list is the rows' order as sorted (and grouped) for showing, whether or not a
  // group is collapsed or the page is on screen.
  TcxCustomDataController* dc = column->GridView()->DataController();
  for (const int32_t record : dc->DataControllerInfo()->RecordList())
    names.push_back(VarToStr(dc->GetValue(record, column->Index())));
  return names;
}

std::vector<String> TfmMain::FilteredOutFiles(TMainPage page) {
  TcxGridDBColumn* column = page == mpBackup ? gDbFilesTfilename : page == mpRestore ? gBkFilesTfilename : nullptr;
  std::vector<String> names;
  if (!column) return names;
  TcxCustomDataController* dc = column->GridView()->DataController();
  if (!dc->Filter()->IsFiltering()) return names;
  // Every row of the list is a record of the view; the record list holds those its filter lets through.
  const int32_t records = dc->GetRecordCount();
  std::vector<bool> shown(static_cast<size_t>(std::max(records, 0)), false);
  for (const int32_t record : dc->DataControllerInfo()->RecordList())
    if (record >= 0 && record < records) shown[static_cast<size_t>(record)] = true;
  for (int32_t record = 0; record < records; ++record)
    if (!shown[static_cast<size_t>(record)]) names.push_back(VarToStr(dc->GetValue(record, column->Index())));
  return names;
}

bool TfmMain::CurrentBackupFilteredOut() {
  TcxCustomDataController* dc = gBackupT->DataController();
  if (!dc->Filter()->IsFiltering() || !FModule->qBackups->Active() || FModule->qBackups->IsEmpty()) return false;
  // The view follows the list's current row to the record that shows it; a row the filter hides has none.
  const int32_t focused = dc->GetFocusedRecordIndex();
  const std::vector<int32_t>& shown = dc->DataControllerInfo()->RecordList();
  return focused < 0 || std::find(shown.begin(), shown.end(), focused) == shown.end();
}

void TfmMain::ReportResized(TObject*) {
  // The memo's edit takes its new size after this event: the view is filled from the message queue.
  if (FReportFillPosted || !HandleAllocated()) return;
  FReportFillPosted = PostMessage(Handle(), WM_FILLREPORTVIEW, 0, 0);
}

void TfmMain::FillReportView() {
  TWinControl* inner = meReport->InnerControl();
  if (!inner || !inner->HandleAllocated()) return;
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE;
  if (!GetScrollInfo(inner->Handle(), SB_VERT, &si) || si.nPage == 0) return;
  // Lines hidden above while the memo shows empty space under the last one: scrolled back until the last
  // line is at the bottom (a report that was at its end stays there). The first shown line is the edit's
  // own: its scroll bar clamps the position it is given and may show the thumb at the end meanwhile.
  const auto first = static_cast<int32_t>(SendMessage(inner->Handle(), EM_GETFIRSTVISIBLELINE, 0, 0));
  const int32_t lines = si.nMax - si.nMin + 1;
  const int32_t firstWanted = std::max<int32_t>(0, lines - static_cast<int32_t>(si.nPage));
  if (first > firstWanted) SendMessage(inner->Handle(), EM_LINESCROLL, 0, static_cast<LPARAM>(firstWanted - first));
}

void TfmMain::gBackupTBKDATEGetDataText(TcxCustomGridTableItem* Sender, int32_t ARecordIndex, String& AText) {
  const Variant value = Sender->GridView()->DataController()->GetValue(ARecordIndex, Sender->Index());
  if (!VarIsNull(value) && !VarIsEmpty(value)) AText = FormatDateTime("dd.mm.yyyy hh:mm:ss", VarToDateTime(value));
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TfmMain)

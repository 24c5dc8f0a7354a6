#include "app/VORN.h"

#include <langinfo.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <clocale>
#include <cstring>

#include "app/about.h"
#include "app/bkOptions.h"
#include "app/login.h"
#include "app/dmMain.h"
#include "app/mainForm.h"
#include "app/password.h"
#include "dbaccess/IB_Intf.h"
#include "forms/Dialogs.h"
#include "forms/Forms.h"
#include "forms/LoginDialog.h"
#include "ui/grid/cxGridDBTableView.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Files.h"
#include "rtl/ScopeExit.h"
#include "ui/barcontrols/dxBarControls.h"
#include "ui/editors-more/cxEditorsMoreLibrary.h"
#include "ui/htmlabel/HTMLabel.h"
#include "ui/pagecontrol/cxPageControlLibrary.h"
#include "ui/propstorage/PropStorageLibrary.h"

extern char** environ;

namespace {

int gExitCode = 0;

// The program's dialog classes, known by name to the form reader while the program runs.
void StartProgramControls() {
  RegisterClasses({THTMLabel::StaticClass(), TfmLogin::StaticClass(), TfmPassword::StaticClass(), TfmOptions::StaticClass(),
                   TfmAbout::StaticClass()});
}

void FinishProgramControls() {
  UnRegisterClasses({THTMLabel::StaticClass(), TfmLogin::StaticClass(), TfmPassword::StaticClass(), TfmOptions::StaticClass(),
                     TfmAbout::StaticClass()});
}

// The libraries' own units, each folder by its one library unit, then the program's dialogs.
constinit const TUnit programControlsUnit{"VornControls",
                                         {&FormsUnit, &LoginDialogUnit, &cxEditorsMoreLibraryUnit, &cxPageControlLibraryUnit,
                                          &PropStorageLibraryUnit, &HTMLabelUnit, &cxGridDBTableViewUnit},
                                         &StartProgramControls,
                                         &FinishProgramControls};

}  // namespace

constinit const TUnit VornUnit{"VORN", {&programControlsUnit, &mainUnit, &mainFormUnit, &dxBarControlsUnit}, nullptr, nullptr};

bool LocaleIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

void PrepareProcessEnvironment() {
  std::setlocale(LC_ALL, "");
  if (!LocaleIsUtf8()) std::setlocale(LC_CTYPE, "C.UTF-8");
  PrepareEmbeddedLockFolder();
}

String ProgramFolder() { return ExtractFileDir(ProgramFilePath()); }

void ShutdownDatabaseEngine() { ShutdownClientLibraries(); }

void SetProgramExitCode(int code) { gExitCode = code; }

String OpenWithDesktop(const String& target) {
  const String failure = "Не удалось открыть " + target;
  std::string opener = "xdg-open";
  std::string argument = target;
  char* argv[] = {opener.data(), argument.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return failure + " (нет программы xdg-open)";
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return failure;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? String() : failure;
}

void StartProgramUnits() {
  InstallDialogs();
  StartUnits({&VornUnit});
}

void FinishProgramUnits() {
  // The forms go first (their controls still use the units' state), then the units in reverse order.
  ScopeExit finish([] { FinishUnits(); });
  if (Application) Application->DestroyComponents();
}

int RunProgram(const String& programFolder) {
  gExitCode = 0;
  TfmMain::SetProgramFolder(programFolder);
  Application->Initialize();
  Application->SetTitle(ProductTitle);
  Application->SetHelpFile(HelpPageName);
  Application->CreateForm(fmMain);
  Application->CreateForm(fmAbout);
  Application->CreateForm(fmPassword);
  Application->CreateForm(fmLogin);
  if (!Application->Terminated()) Application->Run();
  // The windows close with the program: a second run in this process starts from new forms.
  for (TComponent* form : {static_cast<TComponent*>(fmLogin), static_cast<TComponent*>(fmPassword),
                           static_cast<TComponent*>(fmAbout), static_cast<TComponent*>(fmMain)})
    if (form) form->Free();
  return gExitCode;
}

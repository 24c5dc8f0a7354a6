#include "app/VORN.h"

#include <fcntl.h>
#include <langinfo.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include "app/about.h"
#include "app/bkOptions.h"
#include "app/login.h"
#include "app/dmMain.h"
#include "app/fileNames.h"
#include "app/mainForm.h"
#include "app/password.h"
#include "dbaccess/FIBDatabase.h"
#include "dbaccess/IB_Intf.h"
#include "dbaccess/RegUtils.h"
#include "dbaccess/pZAZDatabase.h"
#include "forms/Dialogs.h"
#include "forms/Forms.h"
#include "forms/Graphics.h"
#include "forms/LoginDialog.h"
#include "ui/grid/cxFilterShellComboBoxHelper.h"
#include "ui/grid/cxGridDBTableView.h"
#include "ui/grid/cxGridFilterPopup.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Files.h"
#include "rtl/MainLoop.h"
#include "rtl/ScopeExit.h"
#include "rtl/Threads.h"
#include "ui/barcontrols/dxBarControls.h"
#include "ui/editors-more/cxEditorsMoreLibrary.h"
#include "ui/htmlabel/HTMLabel.h"
#include "ui/pagecontrol/cxPageControlLibrary.h"
#include "ui/propstorage/PropStorageLibrary.h"
#include "ui/shell/cxShellLibrary.h"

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

// The libraries' own units, each folder by its one library unit (the grid's by each of its units: it has no
// such unit), then the program's dialogs. No window of the program shows the shell controls, but their
// combo box is an editor kind and the filter's editor of path values in every run. The grids' filter
// buttons open their drop-downs only once the drop-down's unit has started.
constinit const TUnit programControlsUnit{"VornControls",
                                         {&FormsUnit, &LoginDialogUnit, &cxEditorsMoreLibraryUnit, &cxPageControlLibraryUnit,
                                          &PropStorageLibraryUnit, &HTMLabelUnit, &cxGridDBTableViewUnit,
                                          &cxGridFilterPopupUnit, &cxShellLibraryUnit, &cxFilterShellComboBoxHelperUnit},
                                         &StartProgramControls,
                                         &FinishProgramControls};

// A reconnect that failed for good ends the program; the database library, which has no windows, shows
// why in a message box first.
void ShowLostConnectMessage(const String& message) {
  if (Application) Application->MessageBox(message, Application->Title(), MB_OK | MB_ICONSTOP);
}

// A paste whose text the program that copied it stopped sending (or never sent) pastes nothing, and says
// so once the paste has been handled.
void ShowClipboardGivenUpMessage() {
  if (Application)
    Application->MessageBox("Текст из буфера обмена не вставлен: программа, из которой он скопирован, перестала отвечать.",
                            Application->Title(), MB_OK | MB_ICONWARNING);
}

// A paste whose text is longer than the program takes pastes nothing, and says so the same way.
void ShowClipboardTooLongMessage() {
  if (Application)
    Application->MessageBox("Текст из буфера обмена не вставлен: он длиннее 16 МБ, больше, чем программа может принять.",
                            Application->Title(), MB_OK | MB_ICONWARNING);
}

void StartVorn() {
  SetLostConnectMessageProc(&ShowLostConnectMessage);
  winapi::SetForeignClipboardGivenUpHandler(&ShowClipboardGivenUpMessage);
  winapi::SetForeignClipboardTooLongHandler(&ShowClipboardTooLongMessage);
}
void FinishVorn() {
  winapi::SetForeignClipboardTooLongHandler(nullptr);
  winapi::SetForeignClipboardGivenUpHandler(nullptr);
  SetLostConnectMessageProc(nullptr);
}

}  // namespace

// The connections' unit first: it finishes last, closing what the forms left open. The registry value lists
// serve a connection that names an alias.
constinit const TUnit VornUnit{"VORN",
                               {&FIBDatabaseUnit, &RegUtilsUnit, &programControlsUnit, &mainUnit, &mainFormUnit,
                                &dxBarControlsUnit},
                               &StartVorn,
                               &FinishVorn};

bool LocaleIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

void LetGoOfTerminal() {
  const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return;  // none
  // A session leader that gives up its terminal hangs up its foreground group, itself included.
  const bool leader = ::getsid(0) == ::getpid();
  struct sigaction ignore {}, saved {};
  ignore.sa_handler = SIG_IGN;
  if (leader) ::sigaction(SIGHUP, &ignore, &saved);
  ::ioctl(tty, TIOCNOTTY);
  if (leader) ::sigaction(SIGHUP, &saved, nullptr);
  ::close(tty);
}

void PrepareProcessEnvironment() {
  std::setlocale(LC_ALL, "");
  if (!LocaleIsUtf8()) std::setlocale(LC_CTYPE, "C.UTF-8");
  LetGoOfTerminal();
  PrepareEmbeddedLockFolder();
}

String ProgramFolder() { return ExtractFileDir(ProgramFilePath()); }

void SetProgramIcon() {
  // An icon file of PNG images: its header, one directory entry for each image, and the images.
  const std::vector<std::string_view> images = ProgramIconImages();
  String file;
  auto le16 = [&file](uint32_t v) { file.append({static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}); };
  auto le32 = [&](uint32_t v) {
    le16(v & 0xFFFF);
    le16(v >> 16);
  };
  le16(0);
  le16(1);
  le16(static_cast<uint32_t>(images.size()));
  size_t offset = 6 + 16 * images.size();
  for (std::string_view png : images) {
    // The sizes in the directory are hints (the reader takes them from the images): 0 stands for 256.
    file.append(4, '\0');
    le16(1);
    le16(32);
    le32(static_cast<uint32_t>(png.size()));
    le32(static_cast<uint32_t>(offset));
    offset += png.size();
  }
  for (std::string_view png : images) file.append(png.data(), png.size());
  auto* stream = New<TStringStream>(file);
  ScopeExit freeStream([stream] { stream->Free(); });
  Application->Icon()->LoadFromStream(stream);
}

// ---- the session's requests to end the program ----------------------------------------------------------

namespace {

// The signal handler only writes the signal's number into a pipe (all it may do there); a thread of its
// own reads it and hands the request to the main thread, whose message loop runs it once it is idle.
int gSessionEndPipe[2] = {-1, -1};
uintptr_t gSessionEndTimer = 0;  // main thread: waits for the run that goes on
bool gDisplayGone = false;       // main thread: the X server's connection was lost

void OnSessionEndSignal(int signal) {
  const int saved = errno;
  const unsigned char number = static_cast<unsigned char>(signal);
  if (gSessionEndPipe[1] >= 0) {
    [[maybe_unused]] const ssize_t written = ::write(gSessionEndPipe[1], &number, 1);
  }
  errno = saved;
}

// The modal windows that wait for an answer (a message box, the innermost last) end as the program's end
// ends them.
void EndModalWindows() {
  if (!Screen) return;
  for (int32_t i = 0; i < Screen->FormCount(); ++i) {
    TCustomForm* form = Screen->Forms(i);
    if (form->FormState().Contains(fsModal) && form->ModalResult() == mrNone) form->SetModalResult(mrCancel);
  }
}

// On the main thread: the window closes as its own close does, once no run goes on (a run that goes on
// stops before its next file and said why in its report).
void CloseForSessionEnd() {
  if (!Application || Application->Terminated()) return;
  // Before the main window is the application's (a start-up message waits, say for a database that cannot
  // be opened) there is no window to close: the program ends, and the waiting message with it.
  if (!fmMain || Application->MainForm() != fmMain) {
    Application->Terminate();
    return;
  }
  if (TdmMain* module = fmMain->Module(); module && module->Running()) {
    // A run may wait for the answer to a message box it showed. On a display that is gone nobody can give
    // it: the box ends as the program's end ends it (Cancel; "Нет" to a question) and the run goes on to
    // its end; a box the run shows later ends so at the next look. A question asked before the run's work
    // begins ends so in any case: the run does not start.
    if (gDisplayGone || module->AskingBeforeRun()) EndModalWindows();
    if (gSessionEndTimer == 0) gSessionEndTimer = SetMainLoopTimer(100, [] { CloseForSessionEnd(); });
    return;
  }
  if (gSessionEndTimer != 0) {
    KillMainLoopTimer(gSessionEndTimer);
    gSessionEndTimer = 0;
  }
  fmMain->Close();
}

void WatchSessionEndSignals() {
  for (;;) {
    unsigned char number = 0;
    const ssize_t n = ::read(gSessionEndPipe[0], &number, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    RequestSessionEnd(number);
    TThread::Queue(nullptr, TThreadMethod([] { CloseForSessionEnd(); }));
  }
}

}  // namespace

void EndProgramForLostDisplay() {
  // Nothing can be shown or saved of the windows any more; the run that goes on stops after its file and
  // is recorded, its report kept, and the program's database closed as at a session's end.
  gDisplayGone = true;
  RequestSessionEnd(SessionEndDisplayLost);
  CloseForSessionEnd();
}

void CatchSessionEndSignals() {
  if (gSessionEndPipe[0] >= 0) return;
  if (::pipe2(gSessionEndPipe, O_CLOEXEC) != 0) return;
  // Handled before the client library loads: the library then hands these signals on to the program's
  // handler, and its own would only shut the engine down, which it is told to refuse.
  RefuseEngineShutdownOnSignals();
  struct sigaction action {};
  action.sa_handler = &OnSessionEndSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigset_t ending;
  sigemptyset(&ending);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    ::sigaction(signal, &action, nullptr);
    sigaddset(&ending, signal);
  }
  // A launcher may start the program with these signals blocked, and the block is inherited: the session's
  // SIGTERM would then wait unseen while the window goes on. The threads started from here on inherit the
  // unblocked mask.
  ::pthread_sigmask(SIG_UNBLOCK, &ending, nullptr);
  std::thread(&WatchSessionEndSignals).detach();
}

void ShutdownDatabaseEngine() { ShutdownClientLibraries(); }

void SetProgramExitCode(int code) { gExitCode = code; }

namespace {

std::mutex& DesktopFailuresLock() {
  static std::mutex lock;
  return lock;
}

std::deque<String>& DesktopFailures() {
  static std::deque<String> failures;
  return failures;
}

}  // namespace

String OpenWithDesktop(const String& target, std::function<void()> failed) {
  const String failure = "Не удалось открыть " + NameText(target);
  std::string opener = "xdg-open";
  std::string argument = target;
  char* argv[] = {opener.data(), argument.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return failure + " (нет программы xdg-open)";
  // xdg-open may run a browser in its own place and last as long as it: it is reaped where the window
  // does not wait for it.
  std::thread([pid, failure, failed = std::move(failed)] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
      if (errno != EINTR) return;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
    // xdg-open's own statuses: 2 the file is not there, 3 no program opens it.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const String reason = code == 2 ? " (файл не найден)" : code == 3 ? " (нет программы, которая его открывает)" : "";
    {
      std::lock_guard<std::mutex> lock(DesktopFailuresLock());
      DesktopFailures().push_back(failure + reason);
    }
    if (failed) failed();
  }).detach();
  return String();
}

String TakeDesktopOpenFailure() {
  std::lock_guard<std::mutex> lock(DesktopFailuresLock());
  if (DesktopFailures().empty()) return String();
  String failure = DesktopFailures().front();
  DesktopFailures().pop_front();
  return failure;
}

namespace {

// The names of the units started, one a line, into the new file named by VORN_STARTED_UNITS when it is set:
// the tests that start the program as a process read there what its start started. Written under a
// name of its own and renamed whole, so that a reader finds the whole list or none.
void WriteStartedUnits() {
  const char* path = std::getenv("VORN_STARTED_UNITS");
  if (!path || !*path) return;
  std::string names;
  for (const TUnit* unit : StartedUnits()) names += std::string(unit->Name) + "\n";
  const std::string part = std::string(path) + ".part";
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const bool whole = ::write(fd, names.data(), names.size()) == static_cast<ssize_t>(names.size());
  ::close(fd);
  if (!whole || ::rename(part.c_str(), path) != 0) ::unlink(part.c_str());
}

}  // namespace

void StartProgramUnits() {
  InstallDialogs();
  StartUnits({&VornUnit});
  WriteStartedUnits();
}

void FinishProgramUnits() {
  // The forms go first (their controls still use the units' state), then the units in reverse order,
  // also when freeing a form failed.
  std::exception_ptr first;
  try {
    if (Application) Application->DestroyComponents();
  } catch (...) {
    first = std::current_exception();
  }
  try {
    FinishUnits();
  } catch (...) {
    if (!first) first = std::current_exception();
  }
  if (first) std::rethrow_exception(first);
}

namespace {

void ReportProgramFailure(const char* what) {
  std::fprintf(stderr, "Vorn: программа остановлена из-за ошибки: %s\n", what && *what ? what : "неизвестная ошибка");
}

}  // namespace

int RunProgramGuarded(const std::function<int()>& program) {
  int code = 0;
  try {
    StartProgramUnits();
    code = program();
  } catch (const std::exception& e) {
    ReportProgramFailure(e.what());
    code = ExitFailure;
  } catch (...) {
    ReportProgramFailure(nullptr);
    code = ExitFailure;
  }
  // Whatever ended the program, its forms close (the database with them) and the units finish.
  try {
    FinishProgramUnits();
  } catch (const std::exception& e) {
    ReportProgramFailure(e.what());
    code = ExitFailure;
  } catch (...) {
    ReportProgramFailure(nullptr);
    code = ExitFailure;
  }
  return code;
}

namespace {

// The main window is the application's (the first form made through CreateForm); its creation finds the
// program's database and starts the engine beside the windows.
void BuildMainWindow() {
  Application->CreateForm(fmMain);
  if (Application->Terminated()) return;
  Application->CreateForm(fmAbout);
  Application->CreateForm(fmPassword);
  fmMain->ShowBeneathLogin();
}

}  // namespace

int RunProgram(const String& programFolder) {
  gExitCode = 0;
  TfmMain::SetProgramFolder(programFolder);
  Application->Initialize();
  Application->SetTitle(ProductTitle);
  SetProgramIcon();
  Application->SetHelpFile(HelpPageName);
  // The login dialog is the first window: building the main window takes the longest part of the start,
  // and it is built beneath the dialog once the dialog shows.
  New<TfmLogin>(Application)->ShowAtStart(&BuildMainWindow);
  if (fmLogin && !Application->Terminated()) fmLogin->BuildMainWindow();  // the dialog closed before
  if (const auto& closed = LoginClosedSeam()) closed();
  if (fmMain && !Application->Terminated()) fmMain->LoginAtStartClosed();
  if (!Application->Terminated()) Application->Run();
  // The windows close with the program: a second run in this process starts from new forms.
  for (TComponent* form : {static_cast<TComponent*>(fmLogin), static_cast<TComponent*>(fmPassword),
                           static_cast<TComponent*>(fmAbout), static_cast<TComponent*>(fmMain)})
    if (form) form->Free();
  return gExitCode;
}

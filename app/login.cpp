#include "app/login.h"

#include <chrono>
#include <thread>

#include "app/fileNames.h"
#include "app/mainForm.h"
#include "datasets/pZAZDataSet.h"
#include "db/DB.h"
#include "forms/Dialogs.h"
#include "forms/Controls.h"
#include "forms/StdCtrls.h"
#include "rtl/TypInfo.h"
#include "ui/editors/cxButtons.h"
#include "ui/editors/cxTextEdit.h"

TfmLogin* fmLogin = nullptr;

namespace {

// Posted by ShowAtStart before the dialog shows: the first message its modal loop takes.
constexpr UINT WM_BUILDMAINWINDOW = WM_APP + 1;

}  // namespace

void DiscardTypedInput() {
  MSG m;
  // Every key, button and move in the order they came (a filter by message range would stop at the first
  // one of another kind), then the characters that keys handled before put in the queue. Bounded: a key
  // held down repeats while this runs.
  for (int taken = 0; taken < 10000 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE | PM_QS_INPUT); ++taken) {
  }
  for (int taken = 0; taken < 10000 && PeekMessage(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE); ++taken) {
  }
}

void DiscardInputTypedFor(TForm* closed) {
  winapi::DiscardInputMadeBeforeHidden(closed && closed->HandleAllocated() ? closed->Handle() : nullptr);
  // The characters that keys handled by the dialog put in the queue (its Return's among them) go too; they
  // are posted, and nothing typed since has been handled.
  MSG m;
  for (int taken = 0; taken < 10000 && PeekMessage(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE | PM_QS_POSTMESSAGE);
       ++taken) {
  }
}

void SetScreenCursorBack(TCursor cursor) {
  if (cursor == crDefault) ::SetCursor(LoadCursor(nullptr, IDC_ARROW));
  Screen->SetCursor(cursor);
}

bool LoginPasswordMatches(TDataSet* options, const String& entered) {
  if (!options || !options->Active() || options->IsEmpty()) return false;
  return options->FieldByName("PASS")->AsString() == entered;
}

RTL_PUBLISHED(TfmLogin) {
  using T = TfmLogin;
  field("lbPassword", &T::lbPassword);
  field("lbWait", &T::lbWait);
  field("edPassword", &T::edPassword);
  field("cxButton1", &T::cxButton1);
  field("cxButton2", &T::cxButton2);
  method("cxButton1Click", &T::cxButton1Click);
  method("cxButton2Click", &T::cxButton2Click);
  method("FormActivate", &T::FormActivate);
  method("FormShow", &T::FormShow);
}

TfmLogin::TfmLogin(TComponent* AOwner) : TForm(AOwner) { fmLogin = this; }

void TfmLogin::BeforeDestruction() {
  if (fmLogin == this) fmLogin = nullptr;
  TForm::BeforeDestruction();
}

TModalResult TfmLogin::ShowAtStart(std::function<void()> buildMainWindow) {
  FBuildMainWindow = std::move(buildMainWindow);
  PostMessage(Handle(), WM_BUILDMAINWINDOW, 0, 0);
  return ShowModal();
}

void TfmLogin::WndProc(TMessage& Message) {
  if (Message.Msg != WM_BUILDMAINWINDOW) {
    TForm::WndProc(Message);
    return;
  }
  if (!FBuildMainWindow) return;
  // The dialog paints in full, showing that the program works, and reaches the screen before the main
  // window is built: that takes a while, and the dialog would stay blank meanwhile. The keys typed meanwhile
  // wait in the queue for the dialog: the password, and a Return that answers it once it is ready.
  if (Visible()) {
    // The password field takes the keyboard first, so that its caret shows while the main window is built
    // (the dialog's activation may reach the field only after this message).
    if (GetActiveWindow() == Handle()) FormActivate(this);
    ShowWork(LoginBuildingText, true);
  }
  BuildMainWindow();
  EndWork(false);
}

void TfmLogin::ShowWork(const String& line, bool fieldKeepsTyping) {
  const bool starting = !FWorking;
  if (starting) {
    FWorking = true;
    FCursorBeforeWork = Screen->Cursor();
    cxButton1->SetEnabled(false);
    cxButton2->SetEnabled(false);
    lbPassword->SetVisible(false);
  }
  // What is typed now is dropped: the field shows that it takes nothing (greyed, without the caret and
  // the focus frame) rather than a caret that looks ready for the keys.
  if (!fieldKeepsTyping) edPassword->SetEnabled(false);
  lbWait->SetCaption(line);
  lbWait->SetVisible(true);
  if (!Visible() || !HandleAllocated()) {
    if (starting) Screen->SetCursor(crHourGlass);
    return;
  }
  RedrawWindow(Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  MSG pending;
  PeekMessage(&pending, nullptr, 0, 0, PM_NOREMOVE);  // the display takes what was painted
  // The hourglass follows the picture, before the work: a cursor theme keeps it as a file of some megabytes
  // (every frame at every size), read in a few milliseconds that the dialog, the program's first window,
  // would otherwise wait for at the start. The display takes it at once too.
  if (starting) {
    Screen->SetCursor(crHourGlass);
    PeekMessage(&pending, nullptr, 0, 0, PM_NOREMOVE);
  }
}

void TfmLogin::EndWork(bool dropTyped) {
  if (!FWorking) return;
  if (dropTyped) DiscardTypedInput();
  FWorking = false;
  SetScreenCursorBack(FCursorBeforeWork);
  cxButton1->SetEnabled(true);
  cxButton2->SetEnabled(true);
  edPassword->SetEnabled(true);
  lbWait->SetVisible(false);
  lbPassword->SetVisible(true);
  // A disabled button that had the focus lost it: the password field has it again.
  if (Visible() && edPassword->CanFocus() && (!ActiveControl() || !ActiveControl()->Focused())) edPassword->SetFocus();
}

void TfmLogin::WaitWhileEngineStarts(TdmMain* module) {
  while (module->EngineStarting() && !Application->Terminated() && ModalResult() == mrNone) {
    if (const auto& waiting = LoginWaitSeam()) waiting();
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(m.wParam));  // for the loop that runs the dialog
        return;
      }
      // Typed while the password is checked: no answer to the dialog, nor to the window that comes next.
      if ((m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) ||
          (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
          (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK))
        continue;
      DispatchMessage(&m);
    }
    // The engine is looked at, and the window's messages handled, every few milliseconds: the wait is not
    // one of the message loop's (nothing that waits for the loop to be idle runs meanwhile).
    if (module->EngineStarting()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::function<void()>& LoginWaitSeam() {
  static std::function<void()> seam;
  return seam;
}

std::function<void()>& LoginClosedSeam() {
  static std::function<void()> seam;
  return seam;
}

void TfmLogin::BuildMainWindow() {
  if (!FBuildMainWindow) return;
  const std::function<void()> build = std::move(FBuildMainWindow);
  FBuildMainWindow = nullptr;
  build();
}

void TfmLogin::FormActivate(TObject*) {
  if (edPassword->CanFocus()) edPassword->SetFocus();
}

void TfmLogin::FormShow(TObject*) {
  // The activation that follows puts the keyboard there (FormActivate).
  edPassword->SetText(String());
}

void TfmLogin::cxButton2Click(TObject*) {
  if (FWorking) return;
  // An answer given before the main window was built (the keys typed while the program started): the
  // password is checked against the main window's data.
  if (FBuildMainWindow) ShowWork(LoginBuildingText);
  BuildMainWindow();
  TdmMain* module = fmMain ? fmMain->Module() : nullptr;
  // The password waits for the program's database, which opens once the engine started.
  if (module && module->OwnDatabasePending()) {
    if (module->EngineStarting()) {
      ShowWork(LoginEngineText);
      WaitWhileEngineStarts(module);
    }
    // Closed meanwhile (by the window manager, or the program by the session's end): no answer.
    if (ModalResult() != mrNone || Application->Terminated()) {
      EndWork(true);
      return;
    }
    if (module->OwnDatabasePending()) {
      ShowWork(LoginOpeningText);
      module->FinishOpeningOwnDatabase();
    }
  }
  EndWork(true);
  // A password is wrong only when there was one to compare with.
  if (const String refusal = module ? module->LoginRefusal() : String(); !refusal.empty()) {
    ShowMessage(WrapLongWords(Utf8Line(refusal)));
    return;
  }
  if (!LoginPasswordMatches(module ? module->qOptions : nullptr, edPassword->Text())) {
    ShowMessage(WrongPasswordMessage);
    // The next try is typed anew, not after the refused one.
    edPassword->SetText(String());
    if (edPassword->CanFocus()) edPassword->SetFocus();
    return;
  }
  if (fmMain) fmMain->LoginAccepted();
  SetModalResult(mrOk);
}

void TfmLogin::cxButton1Click(TObject*) { SetModalResult(mrCancel); }

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TfmLogin)

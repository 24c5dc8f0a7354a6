#include "app/login.h"

#include "app/fileNames.h"
#include "app/mainForm.h"
#include "datasets/pZAZDataSet.h"
#include "db/DB.h"
#include "forms/Dialogs.h"
#include "forms/StdCtrls.h"
#include "rtl/TypInfo.h"
#include "ui/editors/cxButtons.h"
#include "ui/editors/cxTextEdit.h"

TfmLogin* fmLogin = nullptr;

namespace {

// Posted by ShowAtStart before the dialog shows: the first message its modal loop takes.
constexpr UINT WM_BUILDMAINWINDOW = WM_APP + 1;

}  // namespace

bool LoginPasswordMatches(TDataSet* options, const String& entered) {
  if (!options || !options->Active() || options->IsEmpty()) return false;
  return options->FieldByName("PASS")->AsString() == entered;
}

RTL_PUBLISHED(TfmLogin) {
  using T = TfmLogin;
  field("lbPassword", &T::lbPassword);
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
  // The dialog paints in full and reaches the screen before the main window is built: that takes a while,
  // and the dialog would stay blank meanwhile.
  if (Visible()) {
    // The password field takes the keyboard first, so that its caret shows while the main window is built
    // (the dialog's activation may reach the field only after this message).
    if (GetActiveWindow() == Handle()) FormActivate(this);
    RedrawWindow(Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    MSG pending;
    PeekMessage(&pending, nullptr, 0, 0, PM_NOREMOVE);  // the display takes what was painted
  }
  BuildMainWindow();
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
  // An answer given before the main window was built (the keys typed while the program started): the
  // password is checked against the main window's data.
  BuildMainWindow();
  TdmMain* module = fmMain ? fmMain->Module() : nullptr;
  // The password waits for the program's database, which opens once the engine started.
  if (module) module->FinishOpeningOwnDatabase();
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

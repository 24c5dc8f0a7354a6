#include "app/password.h"

#include "app/dmMain.h"
#include "app/mainForm.h"
#include "datasets/pZAZDataSet.h"
#include "db/DB.h"
#include "dbaccess/pZAZDatabase.h"
#include "forms/Dialogs.h"
#include "forms/StdCtrls.h"
#include "rtl/TypInfo.h"
#include "ui/editors/cxButtons.h"
#include "ui/editors/cxTextEdit.h"

TPasswordChange ChangeLoginPassword(TdmMain* data, const String& oldPassword, const String& newPassword,
                                    const String& confirmation) {
  TPasswordChange result;
  TpZAZDataSet* options = data->qOptions;
  if (options->FieldByName("PASS")->AsString() != oldPassword) {
    result.Message = "Неверно указан старый пароль!";
  } else if (newPassword != confirmation) {
    result.Message = "Новый пароль не совпадает с подтверждением!";
  } else if (const String problem = OwnTextProblem("Новый пароль", newPassword,
                                                   OwnColumnOf(data->OwnColumns(), "OPTIONS", "PASS"));
             !problem.empty()) {
    result.Message = problem + ". Пароль не изменен.";
  } else if (!newPassword.empty() && newPassword.back() == ' ') {
    // The program's earlier versions read every text without the blanks it ends in: their login would
    // compare with the password less its last blanks, and the password as typed would never let the user
    // in there.
    result.Message = "Новый пароль оканчивается пробелом: прежние версии программы читают текст без пробелов в "
                     "конце, и войти в них с таким паролем было бы нельзя. Пароль не изменен.";
  } else {
    try {
      options->Edit();
      options->FieldByName("PASS")->SetAsString(newPassword);
      options->Post();
      data->Transaction->CommitRetaining();
      result.Changed = true;
      result.Message = "Пароль успешно изменен!";
    } catch (const Exception& e) {
      // The row goes back to what the database holds: the old password stays the one the dialog and the
      // login compare with, and the next change of the options does not post the refused one.
      if (options->State() == dsEdit) options->Cancel();
      result.Message = OwnDatabaseWriteMessage("Пароль не изменен", e);
    }
  }
  return result;
}

// ---- the dialog ---------------------------------------------------------------------------------------------

TfmPassword* fmPassword = nullptr;

RTL_PUBLISHED(TfmPassword) {
  using T = TfmPassword;
  field("Label1", &T::Label1);
  field("Label2", &T::Label2);
  field("Label3", &T::Label3);
  field("edOldPass", &T::edOldPass);
  field("edNewPass", &T::edNewPass);
  field("edNewPassConfirm", &T::edNewPassConfirm);
  field("cxButton1", &T::cxButton1);
  field("cxButton2", &T::cxButton2);
  method("cxButton1Click", &T::cxButton1Click);
  method("cxButton2Click", &T::cxButton2Click);
  method("FormShow", &T::FormShow);
}

TfmPassword::TfmPassword(TComponent* AOwner) : TForm(AOwner) { fmPassword = this; }

void TfmPassword::BeforeDestruction() {
  if (fmPassword == this) fmPassword = nullptr;
  TForm::BeforeDestruction();
}

void TfmPassword::cxButton1Click(TObject*) {
  if (!fmMain || !fmMain->Module()) return;
  const TPasswordChange change =
      ChangeLoginPassword(fmMain->Module(), edOldPass->Text(), edNewPass->Text(), edNewPassConfirm->Text());
  ShowMessage(change.Message);
  if (change.Changed) SetModalResult(mrOk);
}

void TfmPassword::cxButton2Click(TObject*) { SetModalResult(mrCancel); }

void TfmPassword::FormShow(TObject*) {
  for (TcxTextEdit* edit : {edOldPass, edNewPass, edNewPassConfirm}) edit->SetText(String());
  // The activation that follows puts the keyboard there, whichever field had it when the dialog closed.
  SetActiveControl(edOldPass);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TfmPassword)

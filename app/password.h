#pragma once
// The password dialog's change: the old password checked, the new one confirmed, then stored.
//
// The password is kept as the program has always kept it: in plain text in the OPTIONS row of the
// program's own database, which is readable by the user only.

#include "forms/Forms.h"
#include "rtl/System.h"

class TdmMain;

struct TPasswordChange {
  bool Changed = false;  // the dialog closes
  String Message;        // shown in a message box either way
};

// "OK" of the password dialog: the old password must equal the stored one exactly ("Неверно указан старый
// пароль!"), the new one its confirmation ("Новый пароль не совпадает с подтверждением!"); then the options
// row takes the new password (an empty one is stored as null), is posted and committed with retaining
// ("Пароль успешно изменен!"). A new password its column cannot hold (longer than it, a character it has
// no place for) is refused before anything is posted, naming the field and its limit; a post or commit
// that fails leaves the row as the database holds it and says why in Russian. Either way the dialog
// stays open (Changed is false).
TPasswordChange ChangeLoginPassword(TdmMain* data, const String& oldPassword, const String& newPassword,
                                    const String& confirmation);

// ---- the dialog ---------------------------------------------------------------------------------------------

class TLabel;
class TcxButton;
class TcxTextEdit;
class TfmPassword;

extern TfmPassword* fmPassword;

// "Смена пароля для входа": made once at start and reused. Every showing starts with its three fields
// empty and the keyboard in the first: what one user typed (and a change that succeeded) is never there
// for the next one at the running program.
class TfmPassword : public TForm {
  RTL_CLASS(TfmPassword, TForm)
  RTL_PUBLISHED_DECL
public:
  explicit TfmPassword(TComponent* AOwner);
  void BeforeDestruction() override;

  TLabel* Label1 = nullptr;
  TLabel* Label2 = nullptr;
  TLabel* Label3 = nullptr;
  TcxTextEdit* edOldPass = nullptr;
  TcxTextEdit* edNewPass = nullptr;
  TcxTextEdit* edNewPassConfirm = nullptr;
  TcxButton* cxButton1 = nullptr;  // "OK"
  TcxButton* cxButton2 = nullptr;  // "Отмена"

  void cxButton1Click(TObject* Sender);
  void cxButton2Click(TObject* Sender);
  void FormShow(TObject* Sender);
};

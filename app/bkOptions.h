#pragma once
// The options dialog's data: the masks of the database files, kept in the OPTIONS row.

#include "forms/Forms.h"
#include "rtl/System.h"

class TdmMain;

// The masks the dialog starts with (EXTENSION as text).
String ReadDatabaseExtensions(TdmMain* data);
// "" when the masks fit their column (EXTENSION, counted in characters as the server counts them, in a
// character set the column has; the program's database's own column when data is given); otherwise the
// message that names the field and says why. Checked before anything is stored.
String DatabaseExtensionsProblem(const String& extensions, TdmMain* data = nullptr);
// "OK": the options row takes the masks, is posted and committed with retaining. The file list shown
// is not rebuilt; the masks apply the next time a project's list is built. A failing post raises (its
// message in Russian, OwnDatabaseWriteMessage) and leaves the row as it was (not in edit state: the next
// password change posts the row as well).
void SaveDatabaseExtensions(TdmMain* data, const String& extensions);

// ---- the dialog ---------------------------------------------------------------------------------------------

class TLabel;
class TcxButton;
class TcxTextEdit;

// "Настройки": made for each showing and freed after it. Its tag is 1 after "OK", 0 after "Отмена". "OK"
// with masks that do not fit, or that the database refuses, says why and keeps the dialog open with
// nothing stored.
class TfmOptions : public TForm {
  RTL_CLASS(TfmOptions, TForm)
  RTL_PUBLISHED_DECL
public:
  explicit TfmOptions(TComponent* AOwner) : TForm(AOwner) {}

  TLabel* Label1 = nullptr;
  TcxTextEdit* edExtension = nullptr;
  TcxButton* btOK = nullptr;
  TcxButton* btCancel = nullptr;
  TdmMain* Module = nullptr;

  void btOKClick(TObject* Sender);
  void btCancelClick(TObject* Sender);
};

// The "Настройки" command: the dialog made, filled with the stored masks, shown modally and freed.
void ShowOptionsDialog(TdmMain* data);
